// The viewer's side of IRVControlHost, shared by the viewer's sources.
#pragma once

#include <map>

#include "platform/gui/ExtCtrls.h"
#include "richtext/engine/view/ZoroZudo.h"

// Copies of the document go to the layer's clipboard, within the batch the
// viewer opened.
class TRVViewerClipboard : public IRVClipboardTarget {
public:
    void Clear() override;
    void SetText(const AnsiString& Text) override;
    void SetUnicodeText(const WideString& Text) override;
    void SetFormat(const AnsiString& FormatName, const AnsiString& Bytes) override;
    void SetPicture(const TRVGraphic& Picture) override;
};

// Adapter through which the engine reaches the viewer without knowing its class. Most members
// forward straight to the viewer and keep no state here; what the host holds itself is its timers
// and the clipboard target.
class TRVViewerHost : public IRVControlHost {
public:
    // Keeps a reference only, so the viewer must outlive the host.
    explicit TRVViewerHost(TCustomZoroZudo& Viewer) : FViewer(Viewer) {}

    // Returns the viewer's own settings by reference, so a change made through it takes effect on
    // the viewer itself.
    TRVControlSettings& Settings() override { return FViewer.FSettings; }
    // The viewer itself implements the event interface, so events and Sender() lead to the same
    // object.
    TRVControlEvents& Events() override { return FViewer; }
    TObject* Sender() override { return &FViewer; }
    bool HasWindow() const override { return FViewer.HandleAllocated(); }
    bool Destroying() const override { return FViewer.IsDestroying(); }
    int ClientWidth() const override { return FViewer.ClientWidth(); }
    int ClientHeight() const override { return FViewer.ClientHeight(); }
    int HScrollPosition() const override { return FViewer.HScrollPosition(); }
    int VScrollPosition() const override { return FViewer.VScrollPosition(); }
    int VSmallStep() const override { return FViewer.VSmallStep(); }
    int DocumentAreaWidth() const override { return FViewer.DocumentAreaWidth(); }
    int DocumentAreaHeight() const override { return FViewer.DocumentAreaHeight(); }
    bool VScrollVisible() const override { return FViewer.VScrollVisible(); }
    void UpdateScrollBars(int Width, int Height, bool UpdateH, bool DisableNoScroll) override {
        FViewer.UpdateScrollBars(Width, Height, UpdateH, DisableNoScroll);
    }
    void VScrollTo(int Position, bool Redraw) override { FViewer.VScrollTo(Position, Redraw); }
    void HScrollTo(int Position) override { FViewer.HScrollTo(Position); }
    void SetVSmallStep(int Value) override { FViewer.SetVSmallStep(Value); }
    TCanvas* Canvas() override { return FViewer.Canvas(); }
    void Invalidate() override { FViewer.Invalidate(); }
    void InvalidateRect(const TRect& R) override { FViewer.InvalidateRect(R); }
    void Update() override { FViewer.Update(); }
    // A request made while the viewer cannot take the focus is dropped silently; callers must not
    // assume that the focus has moved.
    void SetFocus() override {
        if (FViewer.CanFocus()) FViewer.SetFocus();
    }
    bool FocusNextControl(bool Backward) override;
    // Has three outcomes: true, false, or an empty optional when there is no answer. Test for a
    // value before reading it.
    std::optional<bool> OnSameForm(TObject* Control) const override;
    void SetCursor(TCursor Cursor) override { FViewer.SetCursor(Cursor); }
    void ShowHint(const AnsiString& Text) override;
    // Id is the key in FTimers, so one host can hold at most one timer per id, and KillTimer must
    // be given the same id.
    void SetTimer(unsigned Id, unsigned Milliseconds) override;
    void KillTimer(unsigned Id) override;
    // The target is a member of the host: the caller must not free it or use it after the host is
    // gone.
    IRVClipboardTarget* ClipboardTarget() const override { return &FClipboard; }
    // Posted, not sent: the call returns at once and the drag starts when the message loop reaches
    // the message, after the current handler has finished.
    void PostStartDrag() override { PostMessage(&FViewer, WM_RVSTARTOLEDRAG, 0, 0); }
    TCustomRVData* ActiveSubDocument() const override { return FViewer.ActiveSubDocument(); }
    TCustomRVItemInfo* ActiveSubDocumentItem() const override { return FViewer.ActiveSubDocumentItem(); }
    // The subdocument and the item that holds it are handed over together, so that the two getters
    // above describe the same place.
    void SetActiveSubDocument(TCustomRVData* SubDocument, TCustomRVItemInfo* Item) override {
        FViewer.SetActiveSubDocument(SubDocument, Item);
    }
    void ReleaseActiveSubDocument(TCustomRVData* SubDocument) override {
        FViewer.ReleaseActiveSubDocument(SubDocument);
    }
    bool FocusedWithInplaceEditor() const override { return FViewer.FocusedWithInplaceEditor(); }

private:
    TCustomZoroZudo& FViewer;
    // Window timers on the timer seam: a Qt timer on screen, the manual
    // clock in tests.
    std::map<unsigned, std::unique_ptr<TTimer>> FTimers;
    // Mutable because ClipboardTarget() is const yet hands out a pointer through which the target
    // can be changed.
    mutable TRVViewerClipboard FClipboard;
};
