// Resizing a picture with the mouse: the handles of the selected item, the
// mouse routed to them, the size change as one undo group, the re-format
// after an item's width changed, and what is drawn over the document.
#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/editor/edit/RVUndo.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVItem.h"

// Lets the user resize the selected item by its handles and turns the finished drag into one undo
// group. UpdateResizer builds a resizer from the selection, and RefreshResizer checks it before
// mouse and paint code uses it. A press on a handle starts the drag, moves shift the frame, and
// the release passes the final size to ResizeItem. That sets a control's bounds or a picture's
// extra width and height, then re-formats one paragraph or the whole document. The re-format keeps
// the caret as an item position and ends by building the resizer anew.
int TRVEditRVData::GetResizableSelectedDrawItem() {
    int itemNo = GetSingleSelectedItem();
    if (itemNo < 0 || GetItemStyle(itemNo) >= 0 || !LiveItem(itemNo).GetBoolValue(iqResizable)) return -1;
    int d;
    return GetItemFirstDrawItem(itemNo, d) ? d : -1;
}

// Drops the old resizer before any of the tests, so handles vanish when the document is read-only
// or the selection no longer suits.
void TRVEditRVData::UpdateResizer() {
    // TStyleApplication raises this flag around its re-format, before it has stored the selection
    // again. Handles built then would come from outdated bounds.
    if (EditStates & rvesStyleAppReformat) return;
    if (Resizer) {
        Resizer.reset();
        // Must go down with the resizer, or the first ToggleOverlay of the next drag would hide a
        // frame that isn't there.
        ResizeFrameShown = false;
        InvalidateControl();
    }
    if (IsReadOnly() || (GetEditorOptions() & rvoNoImageResize)) return;
    int d = GetResizableSelectedDrawItem();
    if (d < 0) return;
    int itemNo = DrawItems[d]->ItemNo;
    if (IsItemParaReadOnly(itemNo)) return;
    TCustomRVItemInfo& item = LiveItem(itemNo);
    Resizer = std::make_unique<TRVItemResizer>(DrawItems[d], d, &item);
    Resizer->HandlesOutside = item.GetBoolValue(iqHandlesOutside);
    InvalidateControl();
}

void TRVEditRVData::RefreshResizer() {
    if (!Resizer) return;
    // A partial re-format replaces drawing items: the resizer must still
    // show the same item through the same drawing item object.
    int d = Resizer->DrawItemNo(), itemNo = Resizer->ItemNo();
    // The range checks come first because a re-format may have left fewer drawing items or items
    // than the stored numbers.
    if (d < DrawItems.Count() && DrawItems[d] == Resizer->DrawItem() && itemNo < ItemCount() &&
        DrawItems[d]->ItemNo == itemNo && GetItem(itemNo) == Resizer->Item())
        return;
    UpdateResizer();
}

// Handle is meaningful only when the result is true.
bool TRVEditRVData::GetResizeHandleAt(int X, int Y, int& Handle) {
    RefreshResizer();
    return Resizer && Resizer->GetHandleAt(X, Y, GetHOffs(), GetVOffs(), Handle);
}

// Does nothing outside a drag, so a shown frame has to be hidden before Cancel or MouseUp ends the
// drag.
void TRVEditRVData::ToggleOverlay() {
    if (!Resizer || !Resizer->Dragging()) return;
    ResizeFrameShown = !ResizeFrameShown;
    // The window keeps a back buffer: the frame is painted with the
    // document, so showing or hiding it repaints where it stands.
    TRect r = Resizer->FrameRect(GetHOffs(), GetVOffs());
    // Grown by one pixel on each side: a frame at 10, 10, 50, 40 repaints 9, 9, 51, 41.
    InvalidateRect(TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
}

bool TRVEditRVData::CancelResize() {
    if (!Resizer || !Resizer->Dragging()) return false;
    if (ResizeFrameShown) ToggleOverlay();
    Resizer->Cancel();
    Host().SetCursor(GetNormalCursor());
    return true;
}

void TRVEditRVData::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    RefreshResizer();
    // A press taken by a handle doesn't reach the base class, so it neither moves the caret nor
    // starts a selection there.
    if (Button == TMouseButton::mbLeft && Resizer && Resizer->MouseDown(X, Y, GetHOffs(), GetVOffs())) {
        FPressedDrawItem = -1;
        ToggleOverlay();
        Host().SetCursor(crRVCross);
        return;
    }
    FPressedDrawItem = -1;
    // Kept for the release: SelectClickedItem selects an item only if press and release hit the
    // same drawing item.
    if (Button == TMouseButton::mbLeft) FPressedDrawItem = GetDrawItemAtPoint(X + GetHOffs(), Y + GetVOffs());
    TZoroZudoRVData::MouseDown(Button, Shift, X, Y);
}

void TRVEditRVData::MouseMove(TShiftState Shift, int X, int Y) {
    RefreshResizer();
    if (Resizer && Resizer->Dragging()) {
        // Hidden at the old place before the resizer moves, then shown at the new one.
        // ToggleOverlay repaints the current frame rectangle, so the order gets both places
        // repainted.
        if (ResizeFrameShown) ToggleOverlay();
        Resizer->MouseMove(Shift, X, Y, GetHOffs(), GetVOffs());
        ToggleOverlay();
        return;
    }
    int handle;
    if (Resizer && Resizer->GetHandleAt(X, Y, GetHOffs(), GetVOffs(), handle)) {
        Host().SetCursor(TRVItemResizer::GetHandleCursor(handle));
        return;
    }
    TZoroZudoRVData::MouseMove(Shift, X, Y);
}

void TRVEditRVData::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Resizer && (Resizer->Dragging() || Resizer->Cancelled())) {
        // Read before Resizer->MouseUp ends the press. After a cancelled drag the release is
        // swallowed: no resize and no click.
        bool cancelled = Resizer->Cancelled();
        if (Resizer->Dragging() && ResizeFrameShown) ToggleOverlay();
        Resizer->MouseUp();
        if (cancelled) return;
        Host().SetCursor(GetNormalCursor());
        // The number and size go by value, which matters because ResizeItem ends by replacing the
        // resizer they are read from.
        ResizeItem(Resizer->ItemNo(), Resizer->Width, Resizer->Height);
        return;
    }
    // An item that held the mouse (a table's dragged border) had the whole
    // press: it selects nothing.
    const bool captured = CapturedItem != nullptr;
    TZoroZudoRVData::MouseUp(Button, Shift, X, Y);
    if (Button == TMouseButton::mbLeft && !captured) SelectClickedItem(X, Y);
    FPressedDrawItem = -1;
}

void TRVEditRVData::SelectClickedItem(int X, int Y) {
    int d = FPressedDrawItem;
    // The document may have been formatted again since the press, so the remembered number is
    // checked against the present count before use.
    if (d < 0 || d >= DrawItems.Count() || d != GetDrawItemAtPoint(X + GetHOffs(), Y + GetVOffs())) return;
    int itemNo = DrawItems[d]->ItemNo;
    if (GetItemStyle(itemNo) >= 0 || !LiveItem(itemNo).GetBoolValue(iqResizable)) return;
    if (TCustomRVFormattedData::SelectionExists(true, false)) return;
    // A click that opened a cell or selected cells is the table's own.
    if (GetActiveSubDocument() || PartialSelectedItem) return;
    // Offsets 0 to 1 span the whole of a non-text item, which is what makes it the single selected
    // item.
    SelStartDrawItem = SelEndDrawItem = d;
    SelStartDrawOffs = 0;
    SelEndDrawOffs = 1;
    SelectionChanged(true);
    InvalidateControl();
}

void TRVEditRVData::DrawAfterPaint(TCanvas& Canvas, int OffsX, int LastDrawItem, int FirstDrawItem,
                                   int OffsY) {
    TZoroZudoRVData::DrawAfterPaint(Canvas, OffsX, LastDrawItem, FirstDrawItem, OffsY);
    if (DragDropCaretInfo && !DragDropCaretInfo->CaretRect.IsEmpty()) {
        TRect r = DragDropCaretInfo->CaretRect;
        int dx = OffsX + GetHOffs(), dy = OffsY + GetVOffs();
        Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush()->SetColor(clBlack);
        Canvas.FillRect(TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy});
    }
    RefreshResizer();
    if (!Resizer) return;
    Resizer->DrawHandles(Canvas, -OffsX, -OffsY);
    if (ResizeFrameShown && Resizer->Dragging()) Resizer->DrawResizeFrame(Canvas, -OffsX, -OffsY);
}

void TRVEditRVData::MeasureItemParaMinWidth(int ItemNo, int& Width) const {
    Width = MeasureParaMinWidth(ItemNo);
}

void TRVEditRVData::ResizeItem(int ItemNo, int Width, int Height) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    if (dynamic_cast<TRVRectItemInfo*>(&item)) {
        // The handles frame the spacing too.
        Width -= 2 * item.GetHorzSpacing();
        Height -= 2 * item.GetVertSpacing();
    }
    // A frame 8 wide around a spacing of 5 on each side would leave -2; the smallest size stored
    // is 1.
    Width = std::max(Width, 1);
    Height = std::max(Height, 1);
    if (!EditorCanChange()) return;
    BeginUndoGroup(rvutModifyItem, true);
    // Group mode makes the height and width steps join the group just opened. The guard ends it
    // even if a step throws.
    SetUndoGroupMode(true);
    {
        TScopeGuard groupMode([&] { SetUndoGroupMode(false); });
        if (dynamic_cast<TRVControlItemInfo*>(&item)) {
            UndoableResizeControl(ItemNo, Width, Height, true);
        } else {
            int oldMin;
            // Measured before the new size is stored, because ReformatAfterWidthChange compares
            // the minimum width before and after.
            MeasureItemParaMinWidth(ItemNo, oldMin);
            UndoableSetExtraIntProperty(ItemNo, rvepHeight, Height);
            UndoableSetExtraIntProperty(ItemNo, rvepWidth, Width);
            ReformatAfterWidthChange(ItemNo, oldMin);
        }
    }
    Changed();
    if (Editor) Editor->ItemResized(this, ItemNo, -1, -1);
}

void TRVEditRVData::UndoableResizeControl(int ItemNo, int Width, int Height, bool Reformat) {
    auto* item = dynamic_cast<TRVControlItemInfo*>(&LiveItem(ItemNo));
    if (!item) throw EZoroZudoError(errRVItemPropType);
    int oldWidth = item->GetImageWidth(nullptr), oldHeight = item->GetImageHeight(nullptr);
    // An unchanged size leaves no record.
    if (oldWidth == Width && oldHeight == Height) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoResizeInfo>();
        info->ItemNo = ItemNo;
        info->OldWidth = oldWidth;
        info->OldHeight = oldHeight;
        Record(std::move(info));
    }
    SetControlSize(ItemNo, Width, Reformat, Height);
}

void TRVEditRVData::SetControlSize(int ItemNo, int Width, bool Reformat, int Height) {
    auto* item = dynamic_cast<TRVControlItemInfo*>(&LiveItem(ItemNo));
    if (!item) throw EZoroZudoError(errRVItemPropType);
    int oldWidth = item->GetImageWidth(nullptr), oldHeight = item->GetImageHeight(nullptr);
    if ((oldWidth == Width && oldHeight == Height) || !item->Control || !RVControls) return;
    {
        // Set only while SetBounds runs, and cleared by the guard even if that throws.
        ResizingControl = item->Control.get();
        TScopeGuard clear([&] { ResizingControl = nullptr; });
        TRect bounds = RVControls->Bounds(item->Control.get());
        RVControls->SetBounds(item->Control.get(), bounds.Left, bounds.Top, Width, Height);
    }
    if (!Reformat || DrawItems.Count() == 0) return;
    int newMin;
    MeasureItemParaMinWidth(ItemNo, newMin);
    // The old minimum width is estimated by undoing the change in the new one. With a document
    // width of 500 and a control going from 600 to 300, newMin 300 gives 300 + 600 - 300 = 600, so
    // everything is formatted again. From 100 to 200 it gives 100, and the paragraph is enough.
    bool full = oldWidth != Width && (newMin + oldWidth - Width >= DocumentWidth || DocumentWidth < newMin);
    ReformatAfterItemResize(full, false, true, ItemNo);
    InvalidateControl();
}

void TRVEditRVData::ReformatAfterWidthChange(int ItemNo, int OldMinWidth) {
    int newMin;
    MeasureItemParaMinWidth(ItemNo, newMin);
    // Only a minimum width that reached the document width before, or exceeds it now, can alter
    // that width. With 500, a change from 300 to 450 stays in the paragraph, while 300 to 600 or
    // 600 to 300 formats everything.
    bool full = newMin != OldMinWidth && (OldMinWidth >= DocumentWidth || DocumentWidth < newMin);
    ReformatAfterItemResize(full, true, true, ItemNo);
}

// Caret and selection are saved as item positions, because formatting renumbers the drawing items.
// Without KeepSelection the selection is cleared.
void TRVEditRVData::ReformatAfterItemResize(bool Full, bool KeepSelection, bool ShowCaret, int ItemNo) {
    int caretItem = -1, caretOffs = 0;
    if (const TRVCharPos* pos = CaretDrawItem >= 0 ? CurrentCharPos() : nullptr)
        DrawItemToItem(pos->DrawItem, pos->DrawItemOffset, caretItem, caretOffs);
    bool selected = KeepSelection && SelectionExists();
    int s = 0, so = 0, e = 0, eo = 0;
    if (selected) GetSelectionItemBounds(s, e, so, eo, false);
    if (Full) {
        FormatDocument(/*Preserve=*/KeepSelection, /*Force=*/true, /*NoScroll=*/false, /*Depth=*/0,
                       GetCanvas(), /*OnlyTail=*/false, /*ItemFlagB=*/true, /*ItemFlagA=*/false);
        InvalidateControl();
    } else {
        int d = -1;
        if (caretItem == ItemNo && CaretDrawItem >= 0)
            d = CaretDrawItem;
        else
            GetItemFirstDrawItem(ItemNo, d);
        FormatParasOfDrawItems(d, d, false, 0);
        InvalidateControl();
    }
    if (selected)
        StoreSelectionBounds(s, so, e, eo);
    else
        SelStartDrawItem = SelEndDrawItem = -1;
    if (caretItem >= 0) {
        int d, offs;
        ItemToDrawItem(caretItem, caretOffs, d, offs);
        if (d >= 0) {
            CaretDrawItem = d;
            BuildCaretLine(offs - 2);
        }
    }
    // Comes after the selection is back, since the handles are chosen from it.
    UpdateResizer();
    UpdateCaret(ShowCaret, true, false);
    if (ShowCaret) UpdateControl();
}
