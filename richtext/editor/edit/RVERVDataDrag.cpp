// The caret of a drop in progress: where dropped data would go, shared by
// every drag over the control and drawn over the document.
#include <algorithm>
#include <vector>

#include "platform/canvas/TextPlacement.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/text/RVUni.h"

TRVEditRVData::TRVDragDropCaretInfo* TRVEditRVData::GetDragDropCaretInfo() const {
    if (DragDropCaretInfo) return DragDropCaretInfo.get();
    auto* root = dynamic_cast<const TRVEditRVData*>(GetOuterRootData());
    return root && root != this ? root->DragDropCaretInfo.get() : nullptr;
}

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

namespace {

// The sub-document under the point X, Y of Data (its document pixels) on
// drawing item D, with the point moved into the sub-document's pixels; nil
// when the item has none there.
TCustomRVFormattedData* SubDocumentAt(TCustomRVFormattedData& Data, int D, int& X, int& Y) {
    const TRVDrawLineInfo& d = *Data.DrawItems[D];
    auto* sub = dynamic_cast<TCustomRVFormattedData*>(
        Data.LiveItem(d.ItemNo).GetSubDocumentAt(X - d.Left, Y - d.Top));
    if (!sub || sub->DrawItems.Count() == 0) return nullptr;
    int hostX, hostY, subX, subY;
    Data.GetOrigin(hostX, hostY);
    sub->GetOrigin(subX, subY);
    X += hostX - subX;
    Y += hostY - subY;
    return sub;
}

// The x of the drop caret at offset Offs of drawing item D, in the pixels
// of the document that holds it, whichever document that is: an edge of a
// non-text item (the one the position lies beyond), else the boundary of
// the characters before Offs where the text is drawn, as the hit test
// measures it.
int DropCaretX(TCustomRVFormattedData& Data, int D, int Offs) {
    const TRVDrawLineInfo& d = *Data.DrawItems[D];
    if (Data.GetItemStyle(d.ItemNo) < 0) {
        // A right-to-left paragraph draws what follows an item on its left.
        const bool after =
            (Offs > 0) != (Data.GetParaBiDiMode(Data.GetItemPara(d.ItemNo)) == rvbdRightToLeft);
        return after ? d.Left + d.Width : d.Left;
    }
    const WideString text = RVDrawItemDisplayText(Data, D);
    const int count = std::clamp(Offs - 1, 0, int(text.size()));
    const int x = d.Left + d.SpaceBefore;
    TCanvas* canvas = Data.GetCanvas();
    if (!canvas || text.empty()) return x;
    if (Data.GetItemBiDiMode(d.ItemNo) != rvbdUnspecified || TextNeedsPlacement(text)) {
        std::vector<int> positions(text.size() + 1, 0);
        if (GetTextCaretPositions(*canvas, WideToRawUnicode(text), positions.data(), ioUnicodeText, 0,
                                  d.Width - d.SpaceBefore))
            return x + positions[size_t(count)];
    }
    std::vector<int> advances(text.size(), 0);
    canvas->CharAdvances(text, advances.data());
    int width = 0;
    for (int i = 0; i < count; ++i)
        width += advances[size_t(i)];
    return x + width;
}

} // namespace

void TRVEditRVData::SetDragDropCaretAtPoint(int X, int Y) {
    TRVDragDropCaretInfo* info = GetDragDropCaretInfo();
    if (!info || DrawItems.Count() == 0) return;
    int x = X + GetHOffs(), y = Y + GetVOffs();
    int d, offs;
    FindDrawItemAtPos(x, y, false, offs, d);
    if (d < 0) return;
    // A closed cell under the point holds the position, down to the
    // innermost one.
    TCustomRVFormattedData* holder = this;
    while (TCustomRVFormattedData* sub = SubDocumentAt(*holder, d, x, y)) {
        int subDraw, subOffs;
        sub->FindDrawItemAtPos(x, y, false, subOffs, subDraw);
        if (subDraw < 0) break;
        holder = sub;
        d = subDraw;
        offs = subOffs;
    }
    int itemNo, itemOffs;
    holder->DrawItemToItem(d, offs, itemNo, itemOffs);
    if (itemNo < 0) return;
    const int caretX = DropCaretX(*holder, d, offs);
    // From the holder's pixels to this document's client pixels.
    int holderX, holderY, ownX, ownY;
    holder->GetOrigin(holderX, holderY);
    GetOrigin(ownX, ownY);
    int dx = holderX - ownX - GetHOffs(), dy = holderY - ownY - GetVOffs();
    const TRVDrawLineInfo& di = *holder->DrawItems[d];
    TRect r{caretX + dx, di.Top + dy, caretX + dx + 2, di.Top + di.Height + dy};
    info->RVData = holder;
    info->ItemNo = itemNo;
    info->ItemOffs = itemOffs;
    if (r == info->CaretRect) return;
    HideDragDropCaret();
    info->CaretRect = r;
    InvalidateRect(r);
}
