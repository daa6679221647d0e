// The formatted document data of a control (a viewer's or an editor's top
// document): keyboard focus among the document's focusable items, Tab
// moving the focus in and out of the document, the dotted focus frame,
// painting whole into the window's back buffer, with the "Error:" text when
// the document fails to draw, and the control's mouse passed on to the
// formatted data.
#pragma once

#include <optional>

#include "richtext/engine/layout/CRVFData.h"
#include "richtext/engine/viewdata/RVControlHost.h"

// Where a move of the item focus comes from: no window of the program
// (the application was activated), the control itself (Tab pressed in it)
// or another control of the form.
enum TRVFocusSource : uint8_t { rvfsNowhere, rvfsSelf, rvfsOtherControl };

class TRVControlData : public TCustomRVFormattedData {
public:
    TRVControlData();

    // The item that holds the keyboard focus and the data that holds it
    // (this or a nested one); -1 and nil when none.
    int32_t TopLevelFocusedItemNo = -1;
    TCustomRVFormattedData* TopLevelFocusedRVData = nullptr;
    TRVTabNavigationType TabNavigation = rvtnTab;
    // Set when the control takes the focus from a click or from no window:
    // the focus change that follows does not move the item focus.
    bool SkipNextTabNavigation = false;
    // The message of the last paint that failed; empty after a good one.
    AnsiString PaintError;

    void ResetFormatting() override;
    // The selection in the native format, as the control's copy puts it
    // on the clipboard.
    bool SaveRvfSelection(TStream& Stream, TColor Color, TRVBackground* Background) override;
    // Also forgets the item focus.
    void Deselect(TCustomRVItemInfo* Except, bool RaiseEvent) override;
    // The item that held the focus at the top drops it; then the new one
    // (or the part of it that Holder names) becomes the top-level focus.
    void FocusItem(int ItemNo, TCustomRVFormattedData* Holder = nullptr, int HolderItemNo = -1) override;
    // Tab navigation: where the move comes from decides whether a focused
    // item keeps the focus and whether the control takes it itself.
    // FromControl, when given, is the control that lost the focus: when
    // an item (or a cell of a table) holds it, the move starts there.
    void FocusNextItem(bool Backward, TRVFocusSource From, TObject* FromControl = nullptr);
    // No item has the keyboard focus any more; the frame goes.
    void ForgetItemFocus();
    // Enter: the focused item acts (a hyperlink raises its jump).
    void ExecuteFocusedItem();
    void DrawFocusRect(TCanvas& Canvas);
    // Paints Clip of the client area onto Canvas, all of it before the
    // screen shows it; nothing while the document is being formatted.
    virtual void PaintBuffered(TCanvas& Canvas, const TRect& Clip);

    // ---- the mouse, in client coordinates: the control's events go on to
    // the formatted data's handling (items under the pointer, hyperlinks,
    // selection by the mouse)
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // At the last place the mouse was seen: the toolkit tells a double
    // click before the press that makes it.
    virtual void DblClick();

protected:
    // The item holding Control (or a table cell's item holding it) becomes
    // the focused one; false when no item holds it.
    bool FocusControlItem(TObject* Control);
    // The control takes the focus itself, or passes it to the next control
    // of its form; false when there is none.
    virtual void TakeFocus() {}
    virtual bool FocusLeavesDocument(bool) { return false; }
    // Whether Control is on the form of the document's control; nothing
    // when either form cannot be told.
    virtual std::optional<bool> OnControlsForm(TObject*) const { return true; }

private:
    TPoint FLastMouse{0, 0};
};
