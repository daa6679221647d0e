// The document data a viewer owns: its geometry, settings and events come
// from the control through IRVControlHost, its formatting results go back
// as the scrollable area (with the vertical step enlarged so that the range
// stays within 32,000 steps), and every event of the document is forwarded
// to the control's handler. The editor's data derives from it.
#pragma once

#include "richtext/engine/viewdata/RVAnimate.h"
#include "richtext/engine/viewdata/RVControlData.h"
#include "richtext/engine/viewdata/RVLiveSpelling.h"

// State bit of the data: scroll requests are dropped while it is set.
inline constexpr TRVDataStates rvstNoScroll = 0x8000;
inline constexpr TRVDataStates rvstReleasingActiveSubDocument = 0x4000;
// The highest vertical step count: thumb positions travel as 16 bits.
inline constexpr int RVMaxScrollSteps = 32000;
inline constexpr int RVDefaultScrollStep = 10;

class TZoroZudoRVData : public TRVControlData {
public:
    explicit TZoroZudoRVData(IRVControlHost& Host);
    ~TZoroZudoRVData() override;

    IRVControlHost& Host() const { return FHost; }
    const TRVControlSettings& Settings() const { return FHost.Settings(); }
    bool IsRoot() const { return GetFlags() & rvflRoot; }

    // ---- settings answered from the control
    TRVStyle* GetRVStyle() const override { return Settings().Style; }
    uint16_t GetFlags() const override { return Settings().Flags; }
    void SetFlags(uint16_t Value) override { FHost.Settings().Flags = Value; }
    TRVOptions GetOptions() const override { return Settings().Options; }
    void SetOptions(TRVOptions Value) override { FHost.Settings().Options = Value; }
    TRVRTFOptions GetRTFOptions() const override { return Settings().RTFOptions; }
    void SetRTFOptions(TRVRTFOptions Value) override { FHost.Settings().RTFOptions = Value; }
    TRVFOptions GetRVFOptions() const override { return Settings().RVFOptions; }
    void SetRVFOptions(TRVFOptions Value) override { FHost.Settings().RVFOptions = Value; }
    TRVFWarnings GetRVFWarnings() const override { return Settings().RVFWarnings; }
    void SetRVFWarnings(TRVFWarnings Value) override { FHost.Settings().RVFWarnings = Value; }
    TRVFReaderStyleMode GetRVFTextStylesReadMode() const override { return Settings().RVFTextStylesReadMode; }
    TRVFReaderStyleMode GetRVFParaStylesReadMode() const override { return Settings().RVFParaStylesReadMode; }
    bool GetWordWrap() const override;
    int GetMaxLength() const override;
    TRVBiDiMode GetBiDiMode() const override { return Settings().BiDiMode; }
    // The control's colour; clNone takes the style sheet's (the window's
    // without one).
    TColor GetColor() const override;
    AnsiString GetDelimiters() const override { return Settings().Delimiters; }
    AnsiString GetNoteText() const override;
    TStringList* GetDocProperties() const override;
    // Hosted controls join the viewer.
    TObject* GetParentControl() const override { return FHost.Sender(); }
    bool IsTopLevelDocument() const override { return true; }
    TCursor GetNormalCursor() const override { return Settings().Cursor; }
    TCPEventKind GetCPEventKind() const { return Settings().CPEventKind; }

    // ---- geometry
    int GetAreaWidth() const override { return FHost.DocumentAreaWidth(); }
    int GetAreaHeight() const override { return FHost.DocumentAreaHeight(); }
    int GetLeftMargin() const override { return Settings().LeftMargin; }
    int GetRightMargin() const override { return Settings().RightMargin; }
    int GetTopMargin() const override { return Settings().TopMargin; }
    int GetBottomMargin() const override { return Settings().BottomMargin; }
    int GetMinTextWidth() const override { return Settings().MinTextWidth; }
    int GetMaxTextWidth() const override { return Settings().MaxTextWidth; }
    int GetWidth() const override { return FHost.ClientWidth(); }
    int GetHeight() const override { return FHost.ClientHeight(); }
    int GetHOffs() const override { return FHost.HScrollPosition(); }
    int GetVOffs() const override;
    int GetVSmallStep() const override { return FHost.VSmallStep(); }
    TRVBackground* GetBackground() const override { return Settings().Background; }
    TCanvas* GetCanvas() const override { return FHost.Canvas(); }
    // A viewer shows the first screens of a long text at once.
    bool CanFormatLazily() const override { return true; }
    // Where a document shorter than the client area starts, by VAlign.
    int GetVAlignShift() const override;
    void GetOrigin(int& X, int& Y) const override;
    void GetPaintOrigin(int& X, int& Y) const { GetOrigin(X, Y); }

    // ---- formatting results and scrolling
    // Height in pixels, given to the control in steps (rounded up).
    void SetDocumentAreaSize(int Width, int Height, bool UpdateH) override;
    void AdjustVScrollUnits() override;
    void VScrollTo(int Y, bool Redraw) override;
    void HScrollTo(int X) override;
    void InvalidateRect(const TRect& R) override;
    void UpdateView() override { FHost.Update(); }
    void ShowRectangle(int Left, int Top, int Width, int Height) override;
    int GetFirstVisibleItem() const override;
    int GetLastVisibleItem() const override;

    // ---- the active sub-document, kept by the control
    TCustomRVData* GetActiveSubDocument() const override { return FHost.ActiveSubDocument(); }
    TCustomRVItemInfo* GetActiveSubDocumentItem() const override { return FHost.ActiveSubDocumentItem(); }
    void SetActiveSubDocument(TCustomRVData* SubDocument, TCustomRVItemInfo* Item) override;
    // The control forgets it, then its item is told (a table closes its
    // cell editor).
    void ReleaseActiveSubDocument(TCustomRVData* SubDocument) override;
    bool IsControlDestroying() const override { return FHost.Destroying(); }
    // Selections take the focused colours while the focus is in the
    // control or in a cell editor opened in it.
    bool IsControlFocused() const override { return FHost.FocusedWithInplaceEditor(); }

    // Also stops live spelling and clears its marks, and stops animations
    // that formatting starts.
    void Clear() override;

    // ---- picture animations (this document's, when it is the root)
    bool AllowAnimation() const override;
    void InsertAnimator(TRVAnimatorPtr& Animator) override;
    void ResetAnimations() override;
    // The window timer runs at the pace of the animator due next.
    void StartAnimation();
    void StopAnimation();
    void FreeAnimators();
    // A tick of the animation timer.
    void AnimationTimer();
    bool AnimationsRunning() const { return FAnimationsRunning; }
    TRVAnimatorList* AnimatorList() const { return FAnimatorList.get(); }
    TRVLiveSpelling& LiveSpelling() { return *FLiveSpelling; }

    // ---- events forwarded to the control
    void DoURLNeeded(int Id, AnsiString& URL) override;
    void DoProgress(TRVLongOperation Operation, TRVProgressStage Stage, uint8_t PercentDone);
    bool HasProgressHandler() const { return bool(Events().OnProgress); }
    void DoSaveRTFExtra(TRVRTFSaveArea Area, TObject* Obj, int Index1, int Index2, bool InStyleSheet,
                        AnsiString& RTFCode) override;
    void DoSaveHTMLExtra(TRVHTMLSaveArea Area, bool CSSVersion, AnsiString& HTMLCode) override;
    void DoParagraphHtmlCode(TCustomRVData* RVData, int ItemNo, bool CSSVersion, bool Opening,
                             AnsiString& HTMLCode) override;
    void DoHTMLSaveImage(TCustomRVData* RVData, int ItemNo, const AnsiString& Path, TColor BackgroundColor,
                         AnsiString& Location, bool& DoDefault) override;
    void DoSaveImage2(const TRVGraphic& Graphic, TRVSaveFormat SaveFormat, const AnsiString& Path,
                      const AnsiString& ImagePrefix, int& ImageSaveNo, AnsiString& Location,
                      bool& DoDefault) override;
    void DoReadHyperlink(const AnsiString& Target, const AnsiString& Extras, TRVLoadFormat DocFormat,
                         int& StyleNo, TRVTag& ItemTag, AnsiString& ItemName);
    void DoWriteHyperlink(int Id, TCustomRVData* RVData, int ItemNo, TRVSaveFormat SaveFormat,
                          AnsiString& Target, AnsiString& Extras) override;
    // The graphic the handler gave (nil without one); Flag takes the
    // control's ImportPictureFlag as the handler left it.
    std::unique_ptr<TRVGraphic> DoImportPicture(const AnsiString& Location, int Width, int Height,
                                                bool& Flag) override;
    void DoItemHint(TCustomRVData* RVData, int ItemNo, const AnsiString& Default, AnsiString& Hint) override;
    void DoItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, AnsiString& Text,
                      TCustomRVData* RVData) override;
    bool DoSaveItemToFile(const AnsiString& Path, TCustomRVData* RVData, int ItemNo, TRVSaveFormat SaveFormat,
                          bool Unicode, AnsiString& Text) override;
    TComponent* DoRVFImageListNeeded(int ImageListTag) override;
    std::unique_ptr<TComponent> DoRVFControlNeeded(const AnsiString& Name, const TRVTag& Tag) override;
    std::unique_ptr<TRVGraphic> DoRVFPictureNeeded(const AnsiString& Name, const TRVTag& Tag) override;
    // Only the control's own document tells, and only while it is the
    // control's top-level document (flag 0x100).
    void DoControlAction(TCustomRVData* RVData, TRVControlAction Action, int ItemNo,
                         TComponent* Control) override;
    bool DoSaveComponentToFile(const AnsiString& Path, TComponent* SaveMe, TRVSaveFormat SaveFormat,
                               AnsiString& OutStr) override;
    void DoCopy() override;
    bool HasCopyHandler() const override { return bool(Events().OnCopy); }
    IRVClipboardTarget* GetClipboard() const override { return FHost.ClipboardTarget(); }
    bool HasRVMouseUpHandler() const { return bool(Events().OnRVMouseUp); }
    bool HasRVMouseDownHandler() const { return bool(Events().OnRVMouseDown); }
    bool HasRVRightClickHandler() const { return bool(Events().OnRVRightClick); }
    bool HasJumpHandler() const { return bool(Events().OnJump); }
    bool HasRVDblClickHandler() const { return bool(Events().OnRVDblClick); }
    bool HasCheckpointVisibleHandler() const { return bool(Events().OnCheckpointVisible); }
    void DoRVMouseUp(TMouseButton Button, TShiftState Shift, int ItemNo, int X, int Y);
    void DoRVMouseDown(TMouseButton Button, TShiftState Shift, int ItemNo, int X, int Y);
    // ---- what the mouse handling of the formatted data asks the control
    bool IsAssigned(TRVDataEvent Event) const override;
    void DoRVMouseUp(TRVMouseButton Button, TRVShiftState Shift, int ItemNo, int X, int Y) override {
        DoRVMouseUp(TMouseButton(int(Button)), TShiftState(Shift), ItemNo, X, Y);
    }
    void DoRVMouseDown(TRVMouseButton Button, TRVShiftState Shift, int ItemNo, int X, int Y) override {
        DoRVMouseDown(TMouseButton(int(Button)), TShiftState(Shift), ItemNo, X, Y);
    }
    void SetCursor(TCursor Cursor) override { FHost.SetCursor(Cursor); }
    void SetControlFocus() override { FHost.SetFocus(); }
    // The selection is dragged out of the control unless the options
    // forbid it or a drag of this document runs (the outer root's answer).
    bool CanStartDrag() const override;
    void PostStartDrag() override { FHost.PostStartDrag(); }
    // A drag of the selection begins: false when one runs already or the
    // options forbid it; OkEffects gets the effects allowed (a copy).
    bool InitDragSource(uint32_t& OkEffects);
    void DoneDragSource();
    bool IsDragging() const;
    void DoRVRightClick(const AnsiString& ClickedWord, int Style, int X, int Y) override;
    void DoRVDblClick(const AnsiString& ClickedWord, int Style) override;
    void DoJump(int Id) override;
    void DoRVMouseMove(int Id) override;
    void DoSelect() override;
    void DoCheckpointVisible(TCheckpointData Checkpoint);
    // Tells the control of the checkpoint its CPEventKind makes current for
    // the view, unless it told that one last (after scrolling and
    // formatting).
    void CheckCheckpointsVisibility();
    // The control's hint becomes Text, shown at the mouse.
    void SetItemHint(const AnsiString& Text) override;

protected:
    TRVControlEvents& Events() const { return FHost.Events(); }
    void TakeFocus() override { FHost.SetFocus(); }
    bool FocusLeavesDocument(bool Backward) override { return FHost.FocusNextControl(Backward); }
    std::optional<bool> OnControlsForm(TObject* Control) const override { return FHost.OnSameForm(Control); }

private:
    IRVControlHost& FHost;
    AnsiString FLastHint;
    bool FDragging = false;
    // The data that keeps the drag state: the outer root's.
    TZoroZudoRVData* DragHolder() const;
    std::unique_ptr<TRVLiveSpelling> FLiveSpelling;
    bool FAnimationsRunning = false;
    std::unique_ptr<TRVAnimatorList> FAnimatorList;
};
