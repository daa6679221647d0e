// The table's part in keyboard focus and caret entry: Tab through the
// focusable items of its cells, the cell made the host's active
// sub-document, the caret coming onto the table, and the editor closed
// and opened again around a border drag.
#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/layout/CRVFData.h"

// Passes the focus up one level: the cell's own bookkeeping first, then the table's. A null Holder
// means the item lies in this very cell, so the cell names itself as holder. A Holder given from
// deeper down goes on unchanged, so the outer documents learn the innermost document and its item
// number.
void TRVTableCellData::FocusItem(int ItemNo, TCustomRVFormattedData* Holder, int HolderItemNo) {
    TCustomRVFormattedData::FocusItem(ItemNo, Holder, HolderItemNo);
    TRVTableItemInfo* table = GetTable();
    if (!table) return;
    int row, col;
    table->FindCell(this, row, col);
    // A cell with no place in the grid has no position to hand on, and the chain ends here.
    if (row < 0) return;
    table->FocusCellItem(row, col, Holder ? Holder : this, Holder ? HolderItemNo : ItemNo);
}

// ---------------------------------------------------------------- focus

bool TRVTableItemInfo::MoveFocus(bool Forward, TCustomRVFormattedData*& Data, int& ItemNo) {
    // Moves the focus one focusable item on or back, starting at the remembered cell and item.
    // True leaves the item found in Data and ItemNo; false means that the table has none left in
    // this direction.
    if (Rows.IsEmpty()) return false;
    ValidateFocusCell();
    // With no focused cell, going forward starts at (0, 0), which no cell above or to the left can
    // cover. Going back starts at the cell covering the last position: in a 3 by 3 grid with a 2
    // by 2 cell at (1, 1), that is (1, 1) and not (2, 2).
    if (FocusRow < 0) {
        if (Forward) {
            FocusRow = FocusCol = 0;
        } else if (!Rows.GetMainCell(RowCount() - 1, ColCount() - 1, FocusRow, FocusCol)) {
            FocusRow = FocusCol = -1;
            return false;
        }
    }
    for (;;) {
        TRVTableCellData* cell = GetCell(FocusRow, FocusCol);
        if (cell) {
            // FocusedItemNo is both where the search begins and where its result is kept. A
            // negative result also resets the cell, so that a later visit searches it from its
            // edge.
            cell->FocusedItemNo = cell->FindNextFocusableItem(cell->FocusedItemNo, Forward, Data, ItemNo);
            if (cell->FocusedItemNo >= 0) return true;
        }
        int row, col;
        if (!GetCellTo(FocusRow, FocusCol, Forward ? rvdNextCell : rvdPrevCell, row, col, true, false)) {
            // Forgetting the position at the table's edge lets the next call start afresh from the
            // first or the last cell.
            FocusRow = FocusCol = -1;
            return false;
        }
        FocusRow = row;
        FocusCol = col;
    }
}

void TRVTableItemInfo::ClearFocus() {
    ValidateFocusCell();
    if (FocusRow >= 0)
        if (TRVTableCellData* cell = GetCell(FocusRow, FocusCol)) cell->ClearFocusedItem();
    FocusRow = FocusCol = -1;
}

// Finds the item that owns Control and makes the remembered focus match it. Items that do not own
// it are asked in turn, which is how a control in a nested table is found: the outer table then
// remembers the cell and item holding the inner one.
bool TRVTableItemInfo::AdjustFocus(TObject* Control, TCustomRVFormattedData*& Data, int& ItemNo) {
    if (!Control) return false;
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c) {
            TRVTableCellData* cell = GetCell(r, c);
            if (!cell) continue;
            for (int i = 0; i < cell->ItemCount(); ++i) {
                TCustomRVItemInfo& item = cell->LiveItem(i);
                auto* owner = dynamic_cast<TRVControlItemInfo*>(&item);
                bool owns = owner && owner->OwnsControl(dynamic_cast<const TComponent*>(Control));
                // For an owner the second test is skipped, so its AdjustFocus is not called and
                // Data and ItemNo are filled below, if the item answers iqOwnsControlsDirectly.
                // Otherwise the nested call has filled them.
                if (!owns && !item.AdjustFocus(Control, Data, ItemNo)) continue;
                FocusRow = r;
                FocusCol = c;
                cell->FocusedItemNo = i;
                if (owns && item.GetBoolValue(iqOwnsControlsDirectly)) {
                    Data = cell;
                    ItemNo = i;
                }
                return true;
            }
        }
    return false;
}

void TRVTableItemInfo::FocusCellItem(int Row, int Col, TCustomRVFormattedData* Holder, int HolderItemNo) {
    // A cell focused before in another cell loses it first.
    ValidateFocusCell();
    if (FocusRow >= 0 && (FocusRow != Row || FocusCol != Col))
        if (TRVTableCellData* old = GetCell(FocusRow, FocusCol)) old->FocusedItemNo = -1;
    // The position is stored before the host is told. When the host is itself a table cell, its
    // FocusItem repeats this in the outer table, and so on up to the outermost document.
    FocusRow = Row;
    FocusCol = Col;
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    int itemNo = GetItemNo();
    if (host && itemNo >= 0) host->FocusItem(itemNo, Holder, HolderItemNo);
}

// ---------------------------------------------------------------- the active cell

void TRVTableItemInfo::ActivateSubDocument(const TRVStoreSubRVData& Position) {
    auto* at = dynamic_cast<const TRVTableStoreSubRVData*>(&Position);
    // A position of another kind, one outside the grid and one covered by a merged cell are
    // ignored.
    if (!at || !InGrid(*this, at->Row, at->Col) || !GetCell(at->Row, at->Col)) return;
    ValidateEditCell();
    const int row = at->Row, col = at->Col;
    if (row == EditRow && col == EditCol) return;
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    const int itemNo = GetItemNo();
    if (!host || itemNo < 0) return;
    TRVTableCellData& cell = *GetCell(row, col);
    // The cell's selection is read as item numbers and offsets before anything else changes: the
    // calls below may move the items into the editor, where the cell's own draw items no longer
    // describe them.
    int s = 0, so = 0, e = 0, eo = 0;
    const bool selected = cell.SelStartDrawItem >= 0;
    if (selected) cell.GetSelectionItemBounds(s, e, so, eo, false);
    if (host->DrawItems.Count() > 0) host->SetSelectionBounds(itemNo, 1, itemNo, 1);
    host->SetActiveSubDocument(&cell, this);
    // Set after the host's call, not before: should the host deactivate this table's former cell
    // on the way, DeactivateSubDocument sets both to -1.
    EditRow = row;
    EditCol = col;
    if ((TableState & rvtsInserted) && (TableState & rvtsEditMode)) EditCell(row, col);
    // The items may live in the editor now: the selection goes there.
    TCustomRVFormattedData* doc = InplaceEditor && EditRow == row && EditCol == col
                                      ? &InplaceEditor->Document()
                                      : static_cast<TCustomRVFormattedData*>(&cell);
    // The old bounds are applied only to a formatted document that still has both items.
    if (selected && doc->DrawItems.Count() > 0 && s < doc->ItemCount() && e < doc->ItemCount())
        doc->SetSelectionBounds(s, so, e, eo);
    doc->InvalidateControl();
}

void TRVTableItemInfo::DeactivateSubDocument() {
    ValidateEditCell();
    if (EditRow >= 0) {
        // While the editor is open it holds the cell's items, so the selection to drop is the
        // editor's.
        TCustomRVFormattedData* doc = InplaceEditor ? &InplaceEditor->Document() : nullptr;
        if (!doc) doc = GetCell(EditRow, EditCol);
        if (doc) doc->Deselect(nullptr, false);
    }
    // The editor gives its items back to the cell it knows by EditRow and
    // EditCol: they are forgotten only after it closed.
    DestroyInplaceEditor(true);
    EditRow = EditCol = -1;
}

// Lets the host drop the active cell and forgets the position. Unlike DeactivateSubDocument it
// neither deselects nor closes the editor.
void TRVTableItemInfo::ReleaseActiveCell() {
    ValidateEditCell();
    if (EditRow >= 0)
        if (auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData))
            host->ReleaseActiveSubDocument(GetCell(EditRow, EditCol));
    EditRow = EditCol = -1;
}

bool TRVTableItemInfo::ActiveCellHasSelection() {
    ValidateEditCell();
    if (EditRow < 0) return false;
    TCustomRVFormattedData* doc = InplaceEditor ? &InplaceEditor->Document() : nullptr;
    if (!doc) doc = GetCell(EditRow, EditCol);
    return doc && doc->SelectionExists(true, false);
}

void TRVTableItemInfo::CacheClientCoords() {
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    int left, top;
    // When the host cannot place the item, the coordinates cached before stay.
    if (host && host->GetItemClientCoords(GetItemNo(), left, top)) {
        ClientLeft = left;
        ClientTop = top;
    }
}

// ---------------------------------------------------------------- the caret

bool TRVTableItemInfo::EnterItem(int From, int Coord) {
    // From tells where the caret comes from: 0 enters at the start of the first cell, 1 at the end
    // of the last, 2 the top row and 3 the bottom row at the column under Coord. Coord is not read
    // for 0 and 1. False means that no cell was chosen and no editor opened.
    if (Rows.IsEmpty() || !(Options & rvtoEditing)) return false;
    int row = 0, col = 0;
    bool toStart = true;
    switch (From) {
    case 0:
        break;
    case 1:
        if (!Rows.GetMainCell(RowCount() - 1, ColCount() - 1, row, col)) return false;
        toStart = false;
        break;
    case 2:
    case 3: {
        const int c = ColAt(Coord);
        if (c < 0) return false;
        if (!Rows.GetMainCell(From == 2 ? 0 : RowCount() - 1, c, row, col)) return false;
        toStart = From == 2;
        break;
    }
    default:
        return false;
    }
    CreateInplaceEditor(-1, row, col, false, toStart, !toStart, false, false);
    return true;
}

// ---------------------------------------------------------------- border drags

void TRVTableItemInfo::SuspendInplaceEditor() {
    if (!InplaceEditor) return;
    // Thrown before anything is saved or closed, so a refused call leaves the editor and
    // SavedEditPos as they were.
    if (InplaceEditor->CellSelecting()) throw ERVTableInplaceError(errRVCannotDestroyInplace);
    TCustomRVFormattedData& doc = InplaceEditor->Document();
    TSavedEditPos saved;
    // Position and selection are taken while the editor is open, since closing it hands the items
    // back to the cell.
    doc.GetSelectionItemBounds(saved.StartItemNo, saved.EndItemNo, saved.StartOffs, saved.EndOffs, false);
    saved.Row = EditRow;
    saved.Col = EditCol;
    saved.Valid = true;
    SavedEditPos = saved;
    DestroyInplaceEditor(true);
}

void TRVTableItemInfo::ResumeInplaceEditor() {
    if (!SavedEditPos.Valid) return;
    const TSavedEditPos saved = SavedEditPos;
    // Cleared at once, so that the saved position serves one resume, even when a check below
    // returns early or the creation throws.
    SavedEditPos.Valid = false;
    // The position must still hold a cell of its own, not merely lie in the grid.
    if (!InGrid(*this, saved.Row, saved.Col) || !GetCell(saved.Row, saved.Col)) return;
    CreateInplaceEditor(-1, saved.Row, saved.Col, false, true, false, false, true);
    if (!InplaceEditor) return;
    TCustomRVFormattedData& doc = InplaceEditor->Document();
    // The drag may have re-wrapped the cell but not changed its items.
    if (saved.StartItemNo >= 0 && saved.StartItemNo < doc.ItemCount() && saved.EndItemNo >= 0 &&
        saved.EndItemNo < doc.ItemCount())
        doc.SetSelectionBounds(saved.StartItemNo, saved.StartOffs, saved.EndItemNo, saved.EndOffs);
    doc.InvalidateControl();
}
