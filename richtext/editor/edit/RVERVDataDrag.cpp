// The caret of a drop in progress: where dropped data would go, shared by
// every drag over the control and drawn over the document.
#include "richtext/editor/edit/RVERVData.h"

void TRVEditRVData::BeginDragDropCaret() {
    if (!DragDropCaretInfo) DragDropCaretInfo = std::make_unique<TRVDragDropCaretInfo>();
    ++DragDropCaretInfo->RefCount;
}

void TRVEditRVData::EndDragDropCaret() {
    if (!DragDropCaretInfo) return;
    if (--DragDropCaretInfo->RefCount > 0) return;
    HideDragDropCaret();
    DragDropCaretInfo.reset();
}

void TRVEditRVData::HideDragDropCaret() {
    if (!DragDropCaretInfo || DragDropCaretInfo->CaretRect.IsEmpty()) return;
    InvalidateRect(DragDropCaretInfo->CaretRect);
    DragDropCaretInfo->CaretRect = TRect();
}

void TRVEditRVData::SetDragDropCaretAtPoint(int X, int Y) {
    TRVDragDropCaretInfo* info = GetDragDropCaretInfo();
    if (!info || DrawItems.Count() == 0) return;
    int d, offs;
    FindDrawItemAtPos(X + GetHOffs(), Y + GetVOffs(), false, offs, d);
    if (d < 0) return;
    int itemNo, itemOffs;
    DrawItemToItem(d, offs, itemNo, itemOffs);
    if (itemNo < 0) return;
    // The caret's line gives the x of the position; the caret itself stays.
    TRVCharPosCollection positions = std::move(CharPositions);
    int caretDrawItem = CaretDrawItem, caretIndex = CaretPosIndex;
    CaretDrawItem = d;
    BuildCaretLine(offs - 2);
    int x = DrawItems[d]->Left;
    if (const TRVCharPos* pos = CaretPosIndex >= 0 ? CurrentCharPos() : nullptr) {
        x = pos->Left + pos->CaretShift - 1;
        d = pos->DrawItem;
    }
    CharPositions = std::move(positions);
    CaretDrawItem = caretDrawItem;
    CaretPosIndex = caretIndex;
    const TRVDrawLineInfo& di = *DrawItems[d];
    TRect r{x - GetHOffs(), di.Top - GetVOffs(), x - GetHOffs() + 2, di.Top + di.Height - GetVOffs()};
    info->RVData = this;
    info->ItemNo = itemNo;
    info->ItemOffs = itemOffs;
    if (r == info->CaretRect) return;
    HideDragDropCaret();
    info->CaretRect = r;
    InvalidateRect(r);
}
