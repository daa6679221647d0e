// A dragged column or row border applied as new best widths and heights of
// the cells it bounds, one undo step, and the host laid out again.
#include <algorithm>

#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/layout/CRVFData.h"

namespace {

bool HasPercentCell(const TRVTableItemInfo& T, int Col) {
    for (int r = 0; r < T.RowCount(); ++r)
        if (TRVTableCellData* cell = T.GetCell(r, Col); cell && cell->ColSpan == 1 && cell->BestWidth < 0)
            return true;
    return false;
}

// The width the table's borders and spacings take, as its layout counts it.
int64_t HorizontalOverhead(const TRVTableItemInfo& T) {
    int64_t n = T.ColCount();
    return (n - 1) * T.CellHSpacing + 2 * (int64_t(T.BorderWidth) + T.BorderHSpacing) +
           2 * n * T.CellBorderWidth;
}

// Where the border after a column lies, as the border hit test places it.
int BorderAfter(const TRVTableItemInfo& T, int Col) {
    const TRVTableItemFormattingInfo& L = T.FormatInfo;
    if (Col + 1 < T.ColCount())
        return L.ColLeftList[std::size_t(Col + 1)] - (2 * T.CellBorderWidth + T.CellHSpacing + 1) / 2;
    return L.TotalWidth - (T.BorderWidth + T.BorderHSpacing + T.CellBorderWidth) / 2;
}

// Cells that span into Col from the left and end there.
template <class F> void ForMergedEndingAt(const TRVTableItemInfo& T, int Col, F Do) {
    for (int r = 0; r < T.RowCount(); ++r)
        for (int c = 0; c < Col; ++c)
            if (TRVTableCellData* cell = T.GetCell(r, c);
                cell && cell->ColSpan > 1 && c + cell->ColSpan - 1 == Col)
                Do(r, c, *cell);
}

} // namespace

void TRVTableItemInfo::ResizeColumn(int Col, int Width, bool Shift) {
    const TRVTableItemFormattingInfo& L = FormatInfo;
    if (Col < 0 || Col >= ColCount() || L.ColLeftList.size() != std::size_t(ColCount())) return;
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    int itemNo = GetItemNo();
    int64_t available = std::max<int64_t>(L.TotalWidth - HorizontalOverhead(*this), 1);
    // Box width W of column C (from its left to the border after it) as
    // best widths of its cells; merged cells ending there follow the
    // border. Answers the box width the column really gets.
    auto applyFixed = [&](int C, int W) {
        bool last = C == ColCount() - 1;
        int extra = 2 * CellHPadding + (last ? (BorderWidth + BorderHSpacing + CellBorderWidth + 1) / 2
                                             : CellBorderWidth + CellHSpacing / 2);
        // Never below what the cells' content needs: a border dragged past
        // it would give the next column room the layout does not take away.
        int minContent = 1;
        for (int r = 0; r < RowCount(); ++r)
            if (TRVTableCellData* cell = GetCell(r, C); cell && cell->ColSpan == 1)
                minContent = std::max(minContent, CellMinWidth(*cell, host ? host->GetCanvas() : nullptr));
        int content = std::max(W - extra, minContent);
        W = content + extra;
        int oldW = BorderAfter(*this, C) - L.ColLeftList[std::size_t(C)];
        bool single = false;
        for (int r = 0; r < RowCount(); ++r)
            if (TRVTableCellData* cell = GetCell(r, C); cell && cell->ColSpan == 1) {
                SetCellBestWidth(content, r, C);
                single = true;
            }
        ForMergedEndingAt(*this, C, [&](int R, int MC, TRVTableCellData& Cell) {
            SetCellBestWidth(single ? 0 : std::max(Cell.CellWidth + W - oldW - 2 * CellHPadding, 1), R, MC);
        });
        return W;
    };
    RecordOperation("TRVUndoModifyCellIntProperty", [&] {
        int newBorder = L.ColLeftList[std::size_t(Col)] + Width;
        if (HasPercentCell(*this, Col)) {
            bool last = Col == ColCount() - 1;
            int w = Width - (last ? (BorderWidth + BorderHSpacing + CellBorderWidth) / 2
                                  : CellBorderWidth + CellHSpacing / 2);
            int percent = int(std::min<int64_t>(int64_t(w) * -100 / available, -1));
            bool single = false;
            for (int r = 0; r < RowCount(); ++r)
                if (TRVTableCellData* cell = GetCell(r, Col); cell && cell->ColSpan == 1) {
                    SetCellBestWidth(percent, r, Col);
                    single = true;
                }
            ForMergedEndingAt(*this, Col, [&](int R, int MC, TRVTableCellData& Cell) {
                int64_t own = int64_t(newBorder - Cell.CellLeft) * -100 / available;
                SetCellBestWidth(single ? 0 : int(std::min<int64_t>(own, -1)), R, MC);
            });
            return;
        }
        // Read before the cells change: the next column keeps its right border.
        int nextRight = Col + 1 < ColCount() ? BorderAfter(*this, Col + 1) : 0;
        newBorder = L.ColLeftList[std::size_t(Col)] + applyFixed(Col, Width);
        if (!Shift && Col + 1 < ColCount() && !HasPercentCell(*this, Col + 1)) {
            int nextLeft = newBorder + (2 * CellBorderWidth + CellHSpacing + 1) / 2;
            applyFixed(Col + 1, nextRight - nextLeft);
        }
    });
    FormatInfo.TotalWidth = 0;
    if (host && itemNo >= 0) {
        host->FormatDocument(true, true, false, 0, nullptr, false, true, false);
        host->InvalidateControl();
    }
    if (OnItemResize) OnItemResize(this, 1, Col);
    if (TRVTableUndoHost* undoHost = UndoHost(); undoHost && GetItemNo() >= 0)
        undoHost->TableItemResized(GetItemNo(), 1, Col);
}

void TRVTableItemInfo::ResizeRow(int Row, int Height) {
    const TRVTableItemFormattingInfo& L = FormatInfo;
    if (Row < 0 || Row >= RowCount() || L.RowTopList.size() != std::size_t(RowCount())) return;
    bool last = Row == RowCount() - 1;
    int h = Height - 2 * CellVPadding -
            (last ? (BorderWidth + BorderVSpacing + CellBorderWidth + 1) / 2
                  : CellVSpacing / 2 + CellBorderWidth);
    int contentBottom = L.RowTopList[std::size_t(Row)] + h;
    RecordOperation("TRVUndoModifyCellIntProperty", [&] {
        bool single = false;
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(Row, c); cell && cell->RowSpan == 1) {
                SetCellBestHeight(std::max(h, 0), Row, c);
                single = true;
            }
        for (int r = 0; r < Row; ++r)
            for (int c = 0; c < ColCount(); ++c)
                if (TRVTableCellData* cell = GetCell(r, c);
                    cell && cell->RowSpan > 1 && r + cell->RowSpan - 1 == Row)
                    SetCellBestHeight(single ? 0 : std::max(contentBottom - cell->CellTop, 0), r, c);
    });
    FormatInfo.TotalWidth = 0;
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    if (host && GetItemNo() >= 0) {
        host->FormatDocument(true, true, false, 0, nullptr, false, true, false);
        host->InvalidateControl();
    }
    if (OnItemResize) OnItemResize(this, 0, Row);
    if (TRVTableUndoHost* undoHost = UndoHost(); undoHost && GetItemNo() >= 0)
        undoHost->TableItemResized(GetItemNo(), 0, Row);
}
