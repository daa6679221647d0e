// The table's cells as sub-documents (the first, last, next and previous
// cell and those at the selection's ends), and the commands on cells: a
// style operation run in each selected cell through an invisible editor,
// and clearing the selected cells, each one undo step.
#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/layout/CRVFData.h"
#include "richtext/engine/viewdata/ZoroZudoRVData.h"

namespace {

// The next position holding a cell after (Row, Col) in reading order, or
// before it; false when there is none. A run of covered positions is
// passed over in one step, to the edge of the cell covering it.
bool NextCell(const TRVTableItemInfo& T, int& Row, int& Col) {
    const int rows = T.RowCount(), cols = T.ColCount();
    for (int r = Row, c = Col + 1; r < rows; ++r, c = 0) {
        const TRVTableRow& row = *T.Rows[r];
        while (c < cols) {
            if (row.GetCell(c)) {
                Row = r;
                Col = c;
                return true;
            }
            int mr, mc;
            const TRVTableCellData* main =
                c + 1 < cols && !row.GetCell(c + 1) ? T.Rows.GetMainCell(r, c, mr, mc) : nullptr;
            c = main ? mc + main->ColSpan : c + 1;
        }
    }
    return false;
}

bool PrevCell(const TRVTableItemInfo& T, int& Row, int& Col) {
    for (int r = Row, c = Col - 1; r >= 0; --r, c = T.ColCount() - 1) {
        const TRVTableRow& row = *T.Rows[r];
        while (c >= 0) {
            if (row.GetCell(c)) {
                Row = r;
                Col = c;
                return true;
            }
            // To the cell's own position when it starts in this row.
            int mr, mc;
            const bool run = c > 0 && !row.GetCell(c - 1) && T.Rows.GetMainCell(r, c, mr, mc);
            c = run ? (mr == r ? mc : mc - 1) : c - 1;
        }
    }
    return false;
}

bool AllowsCellEditing(TRVTableItemInfo& T, int Row, int Col) {
    bool allow = true;
    if (T.OnCellEditing) T.OnCellEditing(&T, Row, Col, true, allow);
    return allow;
}

bool HasDeleteProtectedItems(const TRVTableCellData& Cell) {
    for (int i = 0; i < Cell.ItemCount(); ++i)
        if (Cell.IsItemProtected(i, rvprDeleteProtect)) return true;
    return false;
}

// The editor's undo groups of the cells that one command changed: undone
// and redone cell by cell in an invisible editor.
class TMultiCellsStep : public TRVTableUndoStep {
public:
    struct TEntry {
        int Row, Col;
        std::unique_ptr<TRVTableCellUndo> Groups;
    };
    std::vector<TEntry> Entries;

    void Toggle(TRVTableItemInfo& T) override {
        std::unique_ptr<TRVTableCellEditor> editor = T.CreateTemporalEditor();
        if (!editor) throw EZoroZudoError(errRVInternal);
        for (TEntry& entry : Entries) {
            TRVTableCellData* cell =
                InGrid(T, entry.Row, entry.Col) ? T.GetCell(entry.Row, entry.Col) : nullptr;
            if (!cell) throw EZoroZudoError(errRVInternal);
            entry.Groups = editor->Replay(*cell, std::move(entry.Groups), FUndone);
        }
        FUndone = !FUndone;
    }
    bool OnlyOtherCells(int Row, int Col) const override {
        for (const TEntry& entry : Entries)
            if (entry.Row == Row && entry.Col == Col) return false;
        return true;
    }

private:
    bool FUndone = false;
};

} // namespace

// ---------------------------------------------------------------- remembered cells

void TRVTableItemInfo::ValidateFocusCell() {
    if (!InGrid(*this, FocusRow, FocusCol)) FocusRow = FocusCol = -1;
}

void TRVTableItemInfo::ValidateEditCell() {
    if (!InGrid(*this, EditRow, EditCol)) {
        EditRow = EditCol = -1;
        return;
    }
    int row, col;
    if (Rows.GetMainCell(EditRow, EditCol, row, col)) {
        EditRow = row;
        EditCol = col;
    }
}

// ---------------------------------------------------------------- sub-documents

TCustomRVData* TRVTableItemInfo::GetSubDocument(std::unique_ptr<TRVStoreSubRVData>& Position,
                                                TRVSubDocumentCode Code) {
    if (Rows.IsEmpty()) return nullptr;
    auto answer = [&](int Row, int Col) -> TCustomRVData* {
        Position = std::make_unique<TRVTableStoreSubRVData>(Row, Col);
        return GetCell(Row, Col)->GetRVData();
    };
    switch (Code) {
    case rvsdFirst:
        return answer(0, 0);
    case rvsdLast: {
        int row = RowCount() - 1, col = ColCount() - 1;
        if (!GetCell(row, col) && !PrevCell(*this, row, col)) return nullptr;
        return answer(row, col);
    }
    case rvsdSelectionEnd:
    case rvsdSelectionStart: {
        int top, left, rows, cols;
        if (GetSelectionBounds(true, top, left, rows, cols)) {
            int row = top, col = left;
            if (Code == rvsdSelectionEnd) {
                row += rows - 1;
                col += cols - 1;
            }
            int mainRow, mainCol;
            if (!Rows.GetMainCell(row, col, mainRow, mainCol)) return nullptr;
            return answer(mainRow, mainCol);
        }
        ValidateEditCell();
        if (EditRow < 0) {
            Position.reset();
            return nullptr;
        }
        return answer(EditRow, EditCol);
    }
    case rvsdNext:
    case rvsdPrev: {
        auto* at = dynamic_cast<TRVTableStoreSubRVData*>(Position.get());
        if (!at) return nullptr;
        int row = at->Row, col = at->Col;
        if (!(Code == rvsdNext ? NextCell(*this, row, col) : PrevCell(*this, row, col))) return nullptr;
        at->Row = row;
        at->Col = col;
        return GetCell(row, col)->GetRVData();
    }
    }
    return nullptr;
}

// ---------------------------------------------------------------- commands on cells

bool TRVTableItemInfo::CanChange() const {
    TRVTableUndoHost* host = UndoHost();
    return (TableState & rvtsInserted) && host && host->TableCanChange();
}

std::unique_ptr<TRVTableCellEditor> TRVTableItemInfo::CreateTemporalEditor() const {
    TRVTableUndoHost* host = UndoHost();
    return host ? host->CreateTableCellEditor() : nullptr;
}

void TRVTableItemInfo::RecheckLiveSpelling() {
    int itemNo = GetItemNo();
    if (itemNo < 0) return;
    if (auto* root = dynamic_cast<TZoroZudoRVData*>(Rows.HostData->GetOuterRootData()))
        root->LiveSpelling().RecheckFrom(*Rows.HostData, itemNo);
}

void TRVTableItemInfo::ApplyToCells(int Operation, int Argument, bool SelectedOnly) {
    if (!(Options & rvtoEditing)) return;
    int top, left, rows, cols;
    if (SelectedOnly && (!GetSelectionBounds(false, top, left, rows, cols) || !CanChange())) return;
    std::unique_ptr<TRVTableCellEditor> editor = CreateTemporalEditor();
    if (!editor) return;
    // The cells' items are operated on where they are: an open cell first
    // takes its own back.
    BeginGridOperation();
    // A command on the selected cells formats the host again itself; the
    // editor operation that runs it over all cells does that for it.
    TRVTableUndoHost* host = SelectedOnly ? UndoHost() : nullptr;
    int itemNo = GetItemNo();
    int oldWidth = host ? host->BeginTableWidthChange(itemNo) : 0;
    // Without undo nothing tells whether a cell changed: the host is
    // formatted again anyway.
    bool changed = host && !host->TableUndoEnabled();
    TScopeGuard reformat([&] {
        if (host && changed) host->EndTableWidthChange(itemNo, oldWidth);
    });
    RecordOperation("TRVUndoMultiCellsModify", [&] {
        auto step = std::make_unique<TMultiCellsStep>();
        for (int r = 0; r < RowCount(); ++r)
            for (int c = 0; c < ColCount(); ++c) {
                TRVTableCellData* cell = GetCell(r, c);
                if (!cell || (SelectedOnly && !IsCellSelected(r, c)) || !AllowsCellEditing(*this, r, c))
                    continue;
                std::unique_ptr<TRVTableCellUndo> groups = editor->Apply(*cell, Operation, Argument);
                if (!groups || groups->GroupCount() == 0) continue;
                changed = true;
                step->Entries.push_back({r, c, std::move(groups)});
            }
        if (!step->Entries.empty() && CurrentUndo()) CurrentUndo()->Steps.push_back(std::move(step));
    });
    if (Operation == rvcoTextStyle || Operation == rvcoStyleConversion || Operation == rvcoTextStyleTemplate)
        RecheckLiveSpelling();
}

bool TRVTableItemInfo::CanDeletePartiallySelected() {
    if (!(Options & rvtoEditing)) return false;
    int top, left, rows, cols;
    if (!GetSelectionBounds(false, top, left, rows, cols) || !IsInEditor()) return true;
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c);
                cell && IsCellSelected(r, c) && HasDeleteProtectedItems(*cell))
                return false;
    return true;
}

bool TRVTableItemInfo::DeletePartiallySelected() {
    int top, left, rows, cols;
    if (!GetSelectionBounds(false, top, left, rows, cols) || !CanChange()) return false;
    std::vector<int> rowList, colList;
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (GetCell(r, c) && IsCellSelected(r, c) && AllowsCellEditing(*this, r, c)) {
                rowList.push_back(r);
                colList.push_back(c);
            }
    if (rowList.empty()) return false;
    TRVTableUndoHost* host = UndoHost();
    int itemNo = GetItemNo();
    int oldWidth = host->BeginTableWidthChange(itemNo);
    TScopeGuard after([&] {
        host->EndTableWidthChange(itemNo, oldWidth);
        RecheckLiveSpelling();
    });
    ClearCells(rowList, colList);
    return true;
}
