// The table's multi-cell selection: the anchor and the deltas to its other
// corner, the rectangle they span with merged cells, and the host's part.
#include <algorithm>

#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/layout/CRVFData.h"

namespace {

TCustomRVFormattedData* FormattedHost(const TRVTableItemInfo& T) {
    return dynamic_cast<TCustomRVFormattedData*>(T.Rows.HostData);
}

// The rectangle [Top, Bottom) x [Left, Right) of the selection's two main
// cells; false without a selection or when a grid change left the corners
// outside the grid.
bool SelectionRect(const TRVTableItemInfo& T, int& Top, int& Left, int& Bottom, int& Right) {
    if (!(T.TableState & rvtsSelExists)) return false;
    int endRow = T.SelAnchorRow + T.SelRowDelta, endCol = T.SelAnchorCol + T.SelColDelta;
    if (!InGrid(T, T.SelAnchorRow, T.SelAnchorCol) || !InGrid(T, endRow, endCol)) return false;
    int r1, c1, r2, c2;
    TRVTableCellData* a = T.Rows.GetMainCell(T.SelAnchorRow, T.SelAnchorCol, r1, c1);
    TRVTableCellData* b = T.Rows.GetMainCell(endRow, endCol, r2, c2);
    if (!a || !b) return false;
    Top = std::min(r1, r2);
    Left = std::min(c1, c2);
    Bottom = std::max(r1 + a->RowSpan, r2 + b->RowSpan);
    Right = std::max(c1 + a->ColSpan, c2 + b->ColSpan);
    return true;
}

} // namespace

bool TRVTableItemInfo::IsCellSelected(int Row, int Col) const {
    int top, left, bottom, right, mr, mc;
    if (!SelectionRect(*this, top, left, bottom, right) || !InGrid(*this, Row, Col)) return false;
    TRVTableCellData* cell = Rows.GetMainCell(Row, Col, mr, mc);
    return cell && mr < bottom && top < mr + cell->RowSpan && mc < right && left < mc + cell->ColSpan;
}

bool TRVTableItemInfo::GetSelectionBounds(bool IncludeEditedCell, int& TopRow, int& LeftCol, int& NRows,
                                          int& NCols) {
    int top, left, bottom, right;
    if ((TableState & rvtsSelExists) && !SelectionRect(*this, top, left, bottom, right)) {
        TableState &= uint16_t(~rvtsSelExists);
        MouseSelecting = false;
    }
    if (!(TableState & rvtsSelExists)) {
        // Only an in-place editor's cell counts here, and none exists yet.
        (void)IncludeEditedCell;
        return false;
    }
    TopRow = top;
    LeftCol = left;
    NRows = bottom - top;
    NCols = right - left;
    return true;
}

bool TRVTableItemInfo::GetNormalizedSelectionBounds(bool IncludeEditedCell, int& TopRow, int& LeftCol,
                                                    int& NRows, int& NCols) {
    if (!GetSelectionBounds(IncludeEditedCell, TopRow, LeftCol, NRows, NCols)) return false;
    int top = TopRow, left = LeftCol, bottom = TopRow + NRows, right = LeftCol + NCols;
    // Widened until no merged cell crosses an edge: one pass along the
    // corners' rows and columns can leave a cell cut that a later widening met.
    for (bool grown = true; grown;) {
        grown = false;
        auto take = [&](int Row, int Col) {
            int mr, mc;
            TRVTableCellData* cell = Rows.GetMainCell(Row, Col, mr, mc);
            if (!cell) return;
            int t = std::min(top, mr), l = std::min(left, mc);
            int b = std::max(bottom, mr + cell->RowSpan), r = std::max(right, mc + cell->ColSpan);
            if (t != top || l != left || b != bottom || r != right) grown = true;
            top = t, left = l, bottom = b, right = r;
        };
        for (int c = left; c < right; ++c) {
            take(top, c);
            take(bottom - 1, c);
        }
        for (int r = top; r < bottom; ++r) {
            take(r, left);
            take(r, right - 1);
        }
    }
    TopRow = top;
    LeftCol = left;
    NRows = bottom - top;
    NCols = right - left;
    return true;
}

void TRVTableItemInfo::MarkSelectedCells() {
    int ar = -1, ac = -1;
    if (InGrid(*this, SelAnchorRow, SelAnchorCol)) Rows.GetMainCell(SelAnchorRow, SelAnchorCol, ar, ac);
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c) {
            TRVTableCellData* cell = GetCell(r, c);
            if (!cell || IsCellSelected(r, c) || (r == ar && c == ac)) continue;
            // A cell left out of the rectangle keeps no text selection of its own.
            if (cell->SelStartDrawItem >= 0) cell->Deselect(nullptr, false);
        }
}

bool TRVTableItemInfo::StartCellSelection(int Row, int Col) {
    TCustomRVFormattedData* host = FormattedHost(*this);
    if (!host || !(host->GetOptions() & rvoAllowSelection) || (Options & rvtoNoCellSelect) ||
        !InGrid(*this, Row, Col))
        return false;
    SelAnchorRow = Row;
    SelAnchorCol = Col;
    SelRowDelta = SelColDelta = 0;
    TableState &= uint16_t(~rvtsSelExists);
    host->SetPartialSelectedItem(this);
    host->GetItemCoords(GetItemNo(), DocLeft, DocTop);
    MarkSelectedCells();
    MouseSelecting = true;
    return true;
}

void TRVTableItemInfo::SelectCells(int AnchorRow, int AnchorCol, int ColDelta, int RowDelta) {
    if (!(TableState & rvtsInserted)) return;
    TCustomRVFormattedData* host = FormattedHost(*this);
    if (!host || !(host->GetOptions() & rvoAllowSelection)) return;
    // Corners outside the grid select nothing rather than a stale rectangle.
    if (!InGrid(*this, AnchorRow, AnchorCol) || !InGrid(*this, AnchorRow + RowDelta, AnchorCol + ColDelta))
        return;
    host->SetPartialSelectedItem(this);
    TableState |= rvtsSelExists;
    SelAnchorRow = AnchorRow;
    SelAnchorCol = AnchorCol;
    SelRowDelta = RowDelta;
    SelColDelta = ColDelta;
    MarkSelectedCells();
    host->InvalidateControl();
    host->DoSelect();
}

void TRVTableItemInfo::DeselectCells() {
    TableState &= uint16_t(~rvtsSelExists);
    SelAnchorRow = SelAnchorCol = -1;
    SelRowDelta = SelColDelta = 0;
    MouseSelecting = false;
    MarkSelectedCells();
    // An open editor's cell stays named: its items go back there.
    if (!InplaceEditor) EditRow = EditCol = -1;
    TCustomRVFormattedData* host = FormattedHost(*this);
    if (!host) return;
    // The host refuses typing while it thinks the cells are selected.
    if (host->PartialSelectedItem == this) host->SetPartialSelectedItem(nullptr);
    host->InvalidateControl();
    host->DoSelect();
}

bool TRVTableItemInfo::IsInHostSelection() const {
    TCustomRVFormattedData* host = FormattedHost(*this);
    int itemNo = GetItemNo();
    if (!host || itemNo < 0) return false;
    int startNo, endNo, startOffs, endOffs;
    host->GetSelectionItemBounds(startNo, endNo, startOffs, endOffs, true);
    if (startNo < 0 || endNo < 0) return false;
    return (startNo < itemNo || (startNo == itemNo && startOffs == 0)) &&
           (endNo > itemNo || (endNo == itemNo && endOffs == 1));
}
