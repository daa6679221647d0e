// Editing a cell in place: opening a cell from code and finding the cell
// that the caret moves to from a cell, appending a row after the last one.
#include "richtext/editor/tables/RVTable_p.h"

bool RVTableAppendRowOnTab = true;

namespace {

void SystemBeep() {
    if (RVBeepHook) RVBeepHook();
}

// The first position after (Row, Col), in reading order, that holds a cell.
bool NextCell(const TRVTableItemInfo& T, int Row, int Col, int& NewRow, int& NewCol) {
    for (int r = Row, c = Col + 1; r < T.RowCount(); ++r, c = 0)
        for (; c < T.ColCount(); ++c)
            if (T.GetCell(r, c)) {
                NewRow = r;
                NewCol = c;
                return true;
            }
    return false;
}

bool PrevCell(const TRVTableItemInfo& T, int Row, int Col, int& NewRow, int& NewCol) {
    for (int r = Row, c = Col - 1; r >= 0; --r, c = T.ColCount() - 1)
        for (; c >= 0; --c)
            if (T.GetCell(r, c)) {
                NewRow = r;
                NewCol = c;
                return true;
            }
    return false;
}

} // namespace

bool TRVTableItemInfo::GetCellTo(int Row, int Col, int Direction, int& NewRow, int& NewCol, bool Quiet,
                                 bool AllowAppend) {
    if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount() || !GetCell(Row, Col)) return false;
    const TRVTableCellData& cell = *GetCell(Row, Col);
    switch (Direction) {
    case 0: // left
        if (Row == 0 && Col == 0) return false;
        if (Col == 0) return GetCellTo(Row, Col, rvdPrevCell, NewRow, NewCol, true, false);
        return Rows.GetMainCell(Row, Col - 1, NewRow, NewCol) != nullptr;
    case 1: // up
        return Row > 0 && Rows.GetMainCell(Row - 1, Col, NewRow, NewCol) != nullptr;
    case 2: // right
        if (Col + cell.ColSpan >= ColCount() && Row + cell.RowSpan >= RowCount()) return false;
        if (Col + cell.ColSpan >= ColCount())
            return GetCellTo(Row, Col, rvdNextCell, NewRow, NewCol, true, false);
        return Rows.GetMainCell(Row, Col + cell.ColSpan, NewRow, NewCol) != nullptr;
    case 3: // down
        return Row + cell.RowSpan < RowCount() &&
               Rows.GetMainCell(Row + cell.RowSpan, Col, NewRow, NewCol) != nullptr;
    case rvdNextCell: {
        if (NextCell(*this, Row, Col, NewRow, NewCol)) return true;
        TRVTableUndoHost* host = UndoHost();
        if ((TableState & rvtsInserted) && host && AllowAppend && host->TableCanChange()) {
            int itemNo = GetItemNo();
            int oldWidth = host->BeginTableWidthChange(itemNo);
            {
                TScopeGuard reformat([&] { host->EndTableWidthChange(itemNo, oldWidth); });
                InsertRows(RowCount(), 1, RowCount() - 1);
            }
            return GetCellTo(Row, Col, rvdNextCell, NewRow, NewCol, Quiet, false);
        }
        if (!Quiet) SystemBeep();
        return false;
    }
    case rvdPrevCell:
        if (PrevCell(*this, Row, Col, NewRow, NewCol)) return true;
        if (!Quiet) SystemBeep();
        return false;
    default:
        return false;
    }
}

void TRVTableItemInfo::EditCellEx(int Row, int Col, bool Unconditional) {
    if (!(TableState & rvtsInserted)) return;
    if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount() || !GetCell(Row, Col))
        throw EZoroZudoError(errRVTableIndex);
    if (!Unconditional && !(Options & rvtoEditing)) return;
    // Until the in-place editor opens it, the cell is only remembered.
    EditRow = Row;
    EditCol = Col;
}
