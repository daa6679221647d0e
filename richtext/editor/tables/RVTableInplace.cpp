// Editing a cell in place: opening the editor over a cell, placing it,
// growing the cell with its text, moving between cells (appending a row
// after the last one) and closing it with its items back in the cell.
#include <algorithm>

#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/layout/CRVFData.h"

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

// ---------------------------------------------------------------- opening and closing

bool TRVTableItemInfo::DoCellEditing(int Row, int Col, bool Automatic) {
    bool allow = true;
    if (OnCellEditing) OnCellEditing(this, Row, Col, Automatic, allow);
    return allow;
}

TRVTableInplaceEditor* TRVTableItemInfo::GetEditedCell(int& Row, int& Col) const {
    Row = InplaceEditor ? EditRow : -1;
    Col = InplaceEditor ? EditCol : -1;
    return InplaceEditor;
}

TObject* TRVTableCellData::GetInplaceEditor() const {
    const TRVTableItemInfo* table = GetTable();
    const TCustomRVFormattedData* edited = table ? table->EditedDocument(*this) : nullptr;
    return edited ? edited->GetParentControl() : nullptr;
}

const TCustomRVFormattedData* TRVTableItemInfo::EditedDocument(const TRVTableCellData& Cell) const {
    if (!InplaceEditor || FEditorParked || EditRow < 0 || EditCol < 0 || EditRow >= RowCount() ||
        EditCol >= ColCount() || GetCell(EditRow, EditCol) != &Cell)
        return nullptr;
    return &InplaceEditor->Document();
}

int TRVTableItemInfo::CellTextHeight(const TRVTableCellData& Cell) const {
    // Until its items have moved the cell still measures its own text. The
    // editor holds the paddings as its margins.
    const TCustomRVFormattedData* edited = Cell.ItemCount() == 0 ? EditedDocument(Cell) : nullptr;
    return edited ? edited->DocumentHeight - edited->GetTopMargin() - edited->GetBottomMargin()
                  : Cell.DocumentHeight;
}

bool TRVTableItemInfo::OpenCellEditorOnClick(int Row, int Col, TRVMouseButton Button, TRVShiftState Shift,
                                             int X, int Y) {
    // The host tells of a press only while none of its cells is open.
    const bool hostTold = !InplaceEditor;
    // Ctrl held makes the cell's hyperlinks live at once.
    const bool opened = !InplaceEditor || EditRow != Row || EditCol != Col;
    if (opened)
        CreateInplaceEditor(-1, Row, Col, Shift & rvshift::Ctrl, false, true, Button == rvmbLeft, false);
    if (!InplaceEditor || EditRow != Row || EditCol != Col) return InplaceEditor != nullptr;
    // The press places the caret (or starts a selection) where it fell.
    const TRVTableCellData& cell = *GetCell(Row, Col);
    InplaceEditor->TakePress(int(Button), Shift, X - cell.CellLeft, Y - cell.CellTop - cell.GetVShift(),
                             opened, hostTold);
    return true;
}

void TRVTableItemInfo::EditCellEx(int Row, int Col, bool Unconditional) {
    if (!(TableState & rvtsInserted)) return;
    if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount() || !GetCell(Row, Col))
        throw EZoroZudoError(errRVTableIndex);
    // A viewer keeps the cell as its current one without an editor.
    if (!(TableState & rvtsEditMode)) {
        if (auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData))
            host->SetActiveSubDocument(GetCell(Row, Col), this);
        EditRow = Row;
        EditCol = Col;
        return;
    }
    if (!Unconditional && !(Options & rvtoEditing)) return;
    // A table in a cell that is not edited opens that cell first, which
    // moves the table into the outer editor's document.
    if (auto* hostCell = dynamic_cast<TRVTableCellData*>(Rows.HostData)) {
        TRVTableItemInfo* outer = hostCell->GetTable();
        int row = -1, col = -1;
        if (outer) outer->FindCell(hostCell, row, col);
        if (row < 0) throw EZoroZudoError(errRVInternal);
        outer->EditCellEx(row, col, Unconditional);
    }
    if (!dynamic_cast<TRVTableCellData*>(Rows.HostData))
        CreateInplaceEditor(-1, Row, Col, false, true, false, false, Unconditional);
}

void TRVTableItemInfo::RefreshInplaceEditor(bool PaddingChanged) {
    if (!InplaceEditor || FEditorParked || !InGrid(*this, EditRow, EditCol)) return;
    TRVTableCellData* cell = GetCell(EditRow, EditCol);
    if (!cell) return;
    // The editor formats again with the new margins when placed next.
    if (PaddingChanged) TableState |= rvtsInplacePaddingChanged;
    InplaceEditor->SetCell(EditRow, EditCol, *cell, cell->PaddingOf(rvcsLeft), cell->PaddingOf(rvcsTop),
                           cell->PaddingOf(rvcsRight), cell->PaddingOf(rvcsBottom));
}

void TRVTableItemInfo::CreateInplaceEditor(int ItemNo, int Row, int Col, bool ActivateJumps,
                                           bool CaretToStart, bool CaretToEnd, bool RememberClickTime,
                                           bool Force) {
    TRVTableUndoHost* undoHost = UndoHost();
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    if (!(TableState & rvtsInserted) || !undoHost || !host) return;
    if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount() || !GetCell(Row, Col))
        throw EZoroZudoError(errRVTableIndex);
    if (!Force && !DoCellEditing(Row, Col, false)) return;
    // Links of a read-only cell are live at once, as the host's are.
    if (undoHost->TableReadOnly()) ActivateJumps = true;
    if (ItemNo < 0) ItemNo = GetItemNo();
    DestroyInplaceEditor(true);
    DeselectCells();
    TRVTableCellData& cell = *GetCell(Row, Col);
    EditorParaWidth = host->MeasureParaMinWidth(ItemNo);
    TRVTableInplaceEditor* editor = undoHost->CreateTableInplaceEditor(*this, ItemNo);
    if (!editor) return;
    int left = 0, top = 0;
    host->GetItemCoords(ItemNo, left, top);
    ClientLeft = left - host->GetHOffs();
    ClientTop = top - host->GetVOffs();
    // Taken while the cell still holds its text: the editor lies where the
    // text was painted.
    int vshift = cell.GetVShift();
    // The cell's document is the editor's before the items move, so that
    // the notes, markers and sequences among them stay in the lists of the
    // document around the table; they are in the cell or in the editor,
    // never both.
    InplaceEditor = editor;
    EditRow = Row;
    EditCol = Col;
    editor->SetCell(Row, Col, cell, cell.PaddingOf(rvcsLeft), cell.PaddingOf(rvcsTop),
                    cell.PaddingOf(rvcsRight), cell.PaddingOf(rvcsBottom));
    editor->Document().MoveItemsFrom(&cell);
    PlaceInplaceEditor(ClientLeft + cell.CellLeft, ClientTop + cell.CellTop + vshift, cell.CellWidth,
                       cell.CellHeight - vshift);
    EditorMinWidth = editor->Document().CalculateMinDocumentWidth(0, nullptr, nullptr);
    editor->ShowEditor(ActivateJumps, CaretToStart, CaretToEnd, RememberClickTime);
}

void TRVTableItemInfo::PlaceInplaceEditor(int Left, int Top, int Width, int Height) {
    if (!InplaceEditor) return;
    // Taller cells scroll inside their editor.
    InplaceEditor->PlaceEditor(Left, Top, Width, std::min(Height, 10000));
    TableState &= uint16_t(~rvtsInplacePaddingChanged);
}

void TRVTableItemInfo::DestroyInplaceEditor(bool RestoreFocus) {
    if (!InplaceEditor) return;
    TRVTableInplaceEditor* editor = InplaceEditor;
    // Closing calls InplaceEditorClosed, which forgets the editor.
    editor->Close(!RestoreFocus);
    InplaceEditor = nullptr;
}

void TRVTableItemInfo::InplaceEditorClosed(bool DestroyedByTable) {
    TRVTableInplaceEditor* editor = InplaceEditor;
    if (!editor) return;
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    bool quiet = DestroyedByTable || !editor->HostHasWindow() || !host;
    int row = EditRow, col = EditCol;
    editor->MergeUndoLists(true);
    TCustomRVFormattedData& doc = editor->Document();
    int s = 0, so = 0, e = 0, eo = 0;
    doc.GetSelectionItemBounds(s, e, so, eo, false);
    bool hadSelection = doc.DrawItems.Count() > 0;
    InplaceEditor = nullptr;
    TRVTableCellData* cell =
        row >= 0 && col >= 0 && row < RowCount() && col < ColCount() ? GetCell(row, col) : nullptr;
    if (cell) {
        cell->MoveItemsFrom(&doc);
        if (cell->ItemCount() == 0) cell->AddTextItem("", 0, 0);
    }
    if (!quiet && cell) {
        Changed();
        int itemNo = GetItemNo();
        if (TRVTableUndoHost* undoHost = UndoHost(); undoHost && itemNo >= 0)
            undoHost->TableResized(itemNo, false);
        if (hadSelection && s < cell->ItemCount() && e < cell->ItemCount() && cell->DrawItems.Count() > 0)
            cell->SetSelectionBounds(s, so, e, eo);
        host->InvalidateControl();
    }
    if (OnCellEndEdit) OnCellEndEdit(this, row, col, quiet);
}

void TRVTableItemInfo::InplaceEditorChanged(bool ClearRedo) {
    TRVTableUndoHost* undoHost = UndoHost();
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    if (!(TableState & rvtsResizingInplace) && InplaceEditor && host && undoHost &&
        InplaceEditor->ReadAreaResized()) {
        TableState |= rvtsResizingInplace;
        TScopeGuard clear([&] { TableState &= uint16_t(~rvtsResizingInplace); });
        int itemNo = GetItemNo();
        bool full = false;
        int w = InplaceEditor->Document().CalculateMinDocumentWidth(0, nullptr, nullptr);
        if (w != EditorMinWidth) {
            EditorMinWidth = w;
            int e = host->MeasureParaMinWidth(itemNo);
            full = !(e == EditorParaWidth ||
                     (host->DocumentWidth >= e && EditorParaWidth < host->DocumentWidth));
            EditorParaWidth = e;
        }
        Changed();
        undoHost->TableResized(itemNo, full);
        // The new layout moves the editor with its cell.
        if (InplaceEditor && EditRow >= 0 && EditRow < RowCount() && EditCol >= 0 && EditCol < ColCount())
            if (TRVTableCellData* cell = GetCell(EditRow, EditCol)) {
                int left = 0, top = 0;
                host->GetItemCoords(itemNo, left, top);
                ClientLeft = left - host->GetHOffs();
                ClientTop = top - host->GetVOffs();
                int vshift = cell->GetVShift();
                PlaceInplaceEditor(ClientLeft + cell->CellLeft, ClientTop + cell->CellTop + vshift,
                                   cell->CellWidth, cell->CellHeight - vshift);
                InplaceEditor->ReadAreaResized();
            }
    }
    if ((TableState & rvtsInserted) && undoHost) undoHost->TableCellChanged(ClearRedo);
}

TRVTableCellData* TRVTableItemInfo::ParkInplaceEditor() {
    if (!InplaceEditor || FEditorParked || !InGrid(*this, EditRow, EditCol)) return nullptr;
    TRVTableCellData* cell = GetCell(EditRow, EditCol);
    if (!cell) return nullptr;
    TCustomRVFormattedData& doc = InplaceEditor->Document();
    doc.GetSelectionItemBounds(FParkedSel[0], FParkedSel[2], FParkedSel[1], FParkedSel[3], false);
    cell->MoveItemsFrom(&doc);
    FEditorParked = true;
    return cell;
}

void TRVTableItemInfo::UnparkInplaceEditor(TRVTableCellData* Cell) {
    if (!FEditorParked) return;
    FEditorParked = false;
    if (!InplaceEditor || !Cell) return;
    int row, col;
    FindCell(Cell, row, col);
    if (row < 0) {
        // The cell went into an undo record: its editor goes too, with
        // nothing left to fold into the host's history.
        TRVTableInplaceEditor* editor = InplaceEditor;
        InplaceEditor = nullptr;
        int oldRow = EditRow, oldCol = EditCol;
        EditRow = EditCol = -1;
        editor->Detach();
        if (auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData))
            host->ReleaseActiveSubDocument(Cell);
        if (OnCellEndEdit) OnCellEndEdit(this, oldRow, oldCol, true);
        return;
    }
    EditRow = row;
    EditCol = col;
    // An undone padding or colour reaches the editor as a set one does.
    RefreshInplaceEditor(true);
    TCustomRVFormattedData& doc = InplaceEditor->Document();
    doc.MoveItemsFrom(Cell);
    doc.FormatOnOwnCanvas(false);
    int s = FParkedSel[0], so = FParkedSel[1], e = FParkedSel[2], eo = FParkedSel[3];
    if (doc.DrawItems.Count() == 0 || doc.ItemCount() == 0) return;
    // The undone step may have changed the cell's items under the caret.
    if (s < 0 || e < 0 || s >= doc.ItemCount() || e >= doc.ItemCount() || so < doc.ItemStartOffset(s) ||
        so > doc.ItemEndOffset(s) || eo < doc.ItemStartOffset(e) || eo > doc.ItemEndOffset(e)) {
        s = e = 0;
        so = eo = doc.ItemStartOffset(0);
    }
    doc.SetSelectionBounds(s, so, e, eo);
}

void TRVTableItemInfo::MoveFromEditedCell(int Direction) {
    // Every branch closes the editor: nothing of it is used afterwards.
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    int itemNo = GetItemNo();
    int row = EditRow, col = EditCol;
    if (!InplaceEditor || !host || itemNo < 0) return;
    auto leave = [&](int ItemNo, int Offset) {
        DestroyInplaceEditor(true);
        host->SetSelectionBounds(ItemNo, Offset, ItemNo, Offset);
        host->SetControlFocus();
        host->InvalidateControl();
    };
    if (Direction == 4) {
        leave(0, host->ItemStartOffset(0));
        return;
    }
    if (Direction == 5) {
        int last = host->ItemCount() - 1;
        leave(last, host->ItemEndOffset(last));
        return;
    }
    int newRow, newCol;
    if (GetCellTo(row, col, Direction, newRow, newCol, false, RVTableAppendRowOnTab)) {
        bool toStart = Direction == 2 || Direction == 3 || Direction == rvdNextCell;
        CreateInplaceEditor(itemNo, newRow, newCol, false, toStart, !toStart, false, false);
        return;
    }
    if (Direction == 0 || Direction == 1)
        leave(itemNo, 0);
    else if (Direction == 2 || Direction == 3)
        leave(itemNo, 1);
}
