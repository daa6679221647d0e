// The control's document data: item focus and Tab navigation, the focus
// frame, buffered painting, and the control's mouse.
#include "richtext/engine/viewdata/RVControlData.h"

#include <algorithm>
#include <memory>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/style/RVFontInfo.h"
#include "richtext/engine/text/RVUni.h"

// Tracks which item of a control's document has the keyboard focus, moves it on Tab, paints the
// document and passes mouse events on. FocusedItemNo is an index in this document, while
// TopLevelFocusedRVData and TopLevelFocusedItemNo name the item that really holds the focus,
// perhaps inside a table cell. The three have to change together, since navigation starts from the
// first and the frame, Enter and scrolling use the other two. PaintBuffered brings the visible
// part's formatting up to date, then draws background, document and focus frame in that order.
TRVControlData::TRVControlData() = default;

bool TRVControlData::SaveRvfSelection(TStream& Stream, TColor Color, TRVBackground*) {
    return SaveRvf(Stream, true, nullptr, Color);
}

void TRVControlData::ResetFormatting() {
    // The count is tested before the inherited reset, so it tells whether the document had a
    // layout until now. FocusedItemNo is left alone here.
    if (DrawItems.Count() > 0) {
        TopLevelFocusedItemNo = -1;
        TopLevelFocusedRVData = nullptr;
    }
    TCustomRVFormattedData::ResetFormatting();
}

void TRVControlData::Deselect(TCustomRVItemInfo* Except, bool RaiseEvent) {
    // The bit stops recursion: if dropping the focus leads back to Deselect, the inner call goes
    // straight to the inherited part. The guard lives only in this block, so the bit is already
    // clear again when the inherited Deselect below runs, and it is cleared on an exception too.
    if (!(StateBits & rvstDeselecting)) {
        StateBits |= rvstDeselecting;
        TScopeGuard done([this] { StateBits &= ~TRVDataStates(rvstDeselecting); });
        ForgetItemFocus();
    }
    TCustomRVFormattedData::Deselect(Except, RaiseEvent);
}

void TRVControlData::ForgetItemFocus() {
    // Read before ClearFocusedItem, because the repaint depends on whether there was a focus
    // before the call.
    const bool focused = FocusedItemNo != -1;
    ClearFocusedItem();
    if (focused) InvalidateControl();
    TopLevelFocusedItemNo = -1;
    TopLevelFocusedRVData = nullptr;
}

void TRVControlData::FocusItem(int ItemNo, TCustomRVFormattedData* Holder, int HolderItemNo) {
    // The stored number may be out of date if items were removed, so it is checked against the
    // count before LiveItem uses it. The old item has to be told before the pair below is
    // overwritten.
    if (TopLevelFocusedRVData && TopLevelFocusedItemNo >= 0 &&
        TopLevelFocusedItemNo < TopLevelFocusedRVData->ItemCount())
        TopLevelFocusedRVData->LiveItem(TopLevelFocusedItemNo).ClearFocus();
    TCustomRVFormattedData::FocusItem(ItemNo, Holder, HolderItemNo);
    // Without a Holder the item itself is the focus: FocusItem(4) stores this and 4. FocusItem(4,
    // cell, 2) stores cell and 2, while item 4 is the one containing the cell.
    TopLevelFocusedRVData = Holder ? Holder : this;
    TopLevelFocusedItemNo = Holder ? HolderItemNo : ItemNo;
    InvalidateControl();
}

void TRVControlData::FocusNextItem(bool Backward, TRVFocusSource From, TObject* FromControl) {
    // The flag works once: the first call after it was set uses it up, whatever the source of the
    // move.
    if (SkipNextTabNavigation) {
        SkipNextTabNavigation = false;
        return;
    }
    // The focus coming from another form moves no item focus.
    if (FromControl) {
        // There are three outcomes. A control on another form ends the move; one on this form
        // stays as the starting point; when the forms cannot be told, the control is dropped and a
        // move from another control counts as one from nowhere.
        const std::optional<bool> sameForm = OnControlsForm(FromControl);
        if (sameForm && !*sameForm) return;
        if (!sameForm) {
            FromControl = nullptr;
            if (From == rvfsOtherControl) From = rvfsNowhere;
        }
    }
    // Coming back from nowhere, a document that already has a focused item keeps it.
    if (FocusedItemNo != -1 && From == rvfsNowhere) return;
    if (FromControl) FocusControlItem(FromControl);
    // Taken after FocusControlItem, so an item just found through FromControl counts as focused.
    const bool wasFocused = FocusedItemNo != -1;
    // The old frame goes with the old focus.
    if (wasFocused) InvalidateControl();
    if (TopLevelFocusedRVData && TopLevelFocusedItemNo >= 0 &&
        TopLevelFocusedItemNo < TopLevelFocusedRVData->ItemCount())
        TopLevelFocusedRVData->LiveItem(TopLevelFocusedItemNo).ClearFocus();
    TCustomRVFormattedData* data = nullptr;
    int itemNo = -1;
    // The result is the item's index in this document, or -1 when there is no further one; data
    // and itemNo receive the actual holder, which may be nested.
    const int next = FindNextFocusableItem(FocusedItemNo, !Backward, data, itemNo);
    TopLevelFocusedRVData = next == -1 ? nullptr : data;
    TopLevelFocusedItemNo = next == -1 ? -1 : itemNo;
    if (From != rvfsSelf && next == -1 && !wasFocused) {
        TakeFocus();
        return;
    }
    // When next is -1 this clears the focus, so the repeated call at the end searches from the
    // document's edge. That call then finds nothing focused beforehand and does not repeat itself
    // again.
    FocusedItemNo = next;
    if (TopLevelFocusedItemNo >= 0 && TopLevelFocusedRVData) {
        TopLevelFocusedRVData->LiveItem(TopLevelFocusedItemNo).ReceiveFocus();
        InvalidateControl();
        int first;
        if (TopLevelFocusedRVData->GetItemFirstDrawItem(TopLevelFocusedItemNo, first)) {
            const TRVDrawLineInfo& d = *TopLevelFocusedRVData->DrawItems[first];
            // A cell shows it through its root.
            TopLevelFocusedRVData->ShowRectangle(d.Left, d.Top, d.Width, d.Height);
        }
        return;
    }
    // Nothing more to focus inside: the focus goes on to the next control;
    // without one it cycles inside the document.
    if (!FocusLeavesDocument(Backward) && wasFocused) FocusNextItem(Backward, rvfsSelf);
}

// The first item that matches wins. On a match all three focus fields are replaced; without one
// they stay untouched.
bool TRVControlData::FocusControlItem(TObject* Control) {
    auto* component = dynamic_cast<const TComponent*>(Control);
    for (int i = 0; i < ItemCount(); ++i) {
        TCustomRVItemInfo& item = LiveItem(i);
        auto* owner = dynamic_cast<TRVControlItemInfo*>(&item);
        const bool owns = owner && owner->OwnsControl(component);
        TCustomRVFormattedData* data = nullptr;
        int itemNo = -1;
        // A table finds the control among its cells and focuses that cell's item.
        if (!owns && !item.AdjustFocus(Control, data, itemNo)) continue;
        ClearFocusedItem();
        FocusedItemNo = i;
        // An item that owns the control itself skips AdjustFocus, so data is still nil here and
        // the pair is emptied. The test below then fills it with this item if it holds its
        // controls directly.
        TopLevelFocusedRVData = data;
        TopLevelFocusedItemNo = data ? itemNo : -1;
        if (owns && item.GetBoolValue(iqOwnsControlsDirectly)) {
            TopLevelFocusedRVData = this;
            TopLevelFocusedItemNo = i;
        }
        InvalidateControl();
        return true;
    }
    return false;
}

void TRVControlData::ExecuteFocusedItem() {
    TCustomRVFormattedData* data = TopLevelFocusedRVData;
    const int itemNo = TopLevelFocusedItemNo;
    if (!data || itemNo < 0 || itemNo >= data->ItemCount()) return;
    // A hyperlink's JumpID counts within its own data, and FirstJumpNo shifts it to the number the
    // event gets: 10 and 2 raise jump 12. A negative JumpID takes the other branch.
    TCustomRVItemInfo& item = data->LiveItem(itemNo);
    // Hyperlinks raise their jump through the control's document; other
    // items (controls) act themselves.
    if (item.GetBoolValueEx(iqxHyperlink, data->GetRVStyle()) && item.JumpID >= 0)
        DoJump(data->FirstJumpNo + item.JumpID);
    else
        item.ExecuteJump(data);
}

void TRVControlData::DrawFocusRect(TCanvas& Canvas) {
    if (TopLevelFocusedItemNo < 0 || !TopLevelFocusedRVData) return;
    TCustomRVFormattedData& data = *TopLevelFocusedRVData;
    int first;
    if (!data.GetItemFirstDrawItem(TopLevelFocusedItemNo, first)) return;
    int x1, y1, x2, y2;
    data.GetOrigin(x1, y1);
    GetOrigin(x2, y2);
    Canvas.Font()->SetColor(clBlack);
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    // An item broken over several lines has several consecutive drawing items; each gets its own
    // frame.
    for (int i = first; i < data.DrawItems.Count() && data.DrawItems[i]->ItemNo == TopLevelFocusedItemNo;
         ++i) {
        const TRVDrawLineInfo& d = *data.DrawItems[i];
        // The frame lies one pixel outside the item. With x1 = 20, Left = 100, a scroll offset of
        // 30 and x2 = 0, the item starts at 90 and the frame at 89; a Width of 50 gives a frame 52
        // wide.
        const int left = x1 + d.Left - GetHOffs() - x2 - 1;
        const int top = y1 + d.Top - GetVOffs() - y2 - 1;
        Canvas.DrawFocusRect(Bounds(left, top, d.Width + 2, d.Height + 2));
    }
}

void TRVControlData::PaintBuffered(TCanvas& Canvas, const TRect& Clip) {
    if (StateBits & rvstFormatting) return;
    if (auto* root = dynamic_cast<TCustomRVFormattedData*>(GetOuterRootData());
        root && (root->StateBits & rvstFormattingPart))
        return;
    if (Clip.Width() <= 0 || Clip.Height() <= 0) return;
    // What the view shows is formatted for real before it is drawn.
    FormatEstimatedInView();
    DrawFocusRect(Canvas);
    PaintError.clear();
    // The window system keeps a back buffer of the window: what is drawn
    // here reaches the screen whole, so no bitmap of our own is needed.
    Canvas.SaveState();
    {
        // DrawBackground stands outside the try below, and only Exception is caught there, so the
        // guard is what restores the clip and origin when something else is thrown.
        TScopeGuard restore([&Canvas] { Canvas.RestoreState(); });
        Canvas.IntersectClipRect(Clip);
        Canvas.MoveOrigin(Clip.Left, Clip.Top);
        DrawBackground(Canvas, Clip);
        try {
            PaintDocument(Canvas, Clip, /*PrintMode=*/false, /*PaintFlag=*/false, /*OnlyWhole=*/false,
                          /*TightStart=*/false);
        } catch (const Exception& e) {
            PaintError = e.Message;
            // An exception without a message must still count as a failure: the single space keeps
            // the test below true.
            if (PaintError.empty()) PaintError.assign(1, ' ');
        }
    }
    if (!PaintError.empty()) {
        TFont* font = Canvas.Font();
        font->SetName("Arial");
        font->SetSize(10);
        font->SetColor(clRed);
        font->SetStyle(0);
        Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush()->SetColor(clWhite);
        Canvas.TextOut(0, 0, AnsiString("Error:") + PaintError);
    }
    // Drawn after the state is restored, because the frame's coordinates are not relative to Clip.
    DrawFocusRect(Canvas);
}

// ---------------------------------------------------------------- the mouse

// The toolkit's buttons and shift bits have the formatted data's values.
void TRVControlData::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // DblClick gets no coordinates and uses this point, so every mouse event has to record it.
    FLastMouse = TPoint{X, Y};
    TCustomRVFormattedData::MouseDown(TRVMouseButton(int(Button)), TRVShiftState(Shift), X, Y);
}

void TRVControlData::MouseMove(TShiftState Shift, int X, int Y) {
    FLastMouse = TPoint{X, Y};
    TCustomRVFormattedData::MouseMove(TRVShiftState(Shift), X, Y);
}

void TRVControlData::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    FLastMouse = TPoint{X, Y};
    TCustomRVFormattedData::MouseUp(TRVMouseButton(int(Button)), TRVShiftState(Shift), X, Y);
}

void TRVControlData::DblClick() {
    TCustomRVFormattedData::DblClick(FLastMouse.X, FLastMouse.Y);
}
