// The table's grid operations: merging and unmerging cells, inserting and
// deleting rows and columns (cutting merged cells where the cut runs
// through them), deleting empty rows and clearing cells, each made of steps
// that undo and redo themselves and take the items of the cells they move
// out of the document's numbering and back.
#include <algorithm>
#include <utility>
#include <vector>

#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/items/RVLabelItem.h"

namespace {

// Moves Count items from the end of From (from index First) to the end of To.
// A nested table's host and a label's document become To: From may be freed
// with the undo step that keeps it. A bookmark leaves From's chain and joins
// the end of To's with its item. Answers whether an item that is not text
// moved: a list marker, a sequence item or a document inside one.
bool MoveItems(TCustomRVData& From, int First, int Count, TCustomRVData& To) {
    bool numbered = false;
    for (int i = First; i < First + Count; ++i) {
        AnsiString text = From.GetItemText(i);
        // Releasing an item leaves its entry in the list, so i goes on counting in the old
        // numbers. The emptied entries go together in DeleteRange after the loop.
        std::unique_ptr<TCustomRVItemInfo> item = From.ItemList->ReleaseObject(i);
        if (item->StyleNo < 0) numbered = true;
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item.get()))
            table->Rows.HostData = &To;
        else if (auto* label = dynamic_cast<TRVLabelItemInfo*>(item.get()))
            label->SetOwnerRVData(&To);
        if (std::unique_ptr<TRVCPInfo> mark = std::move(item->Checkpoint)) {
            From.UnlinkCheckpoint(mark.get(), true);
            // The item is appended just below, so To's present count is the number it will have.
            // Items come in rising order, and linking each mark after the tail keeps To's chain in
            // item order.
            mark->ItemNo = To.ItemCount();
            To.LinkCheckpoint(*item, To.CheckpointTail, mark);
            ++To.CheckpointCount;
        }
        To.ItemList->AddObject(text, std::move(item));
    }
    From.ItemList->DeleteRange(First, Count);
    return numbered;
}

// Moves the bookmark waiting after From's last item to To, when To has none.
bool MovePending(TCustomRVData& From, TCustomRVData& To) {
    // A document has room for one waiting bookmark. When To has its own, From's stays where it is,
    // and the answer tells the caller whether there is anything to move back later. The waiting
    // bookmark counts in CheckpointCount, hence both counts change.
    if (!From.PendingCheckpoint || To.PendingCheckpoint) return false;
    To.PendingCheckpoint = std::move(From.PendingCheckpoint);
    --From.CheckpointCount;
    ++To.CheckpointCount;
    return true;
}

// A bookmark is content: a cell holding one is not empty, though its only
// item is an empty text.
bool HoldsBookmark(const TRVTableCellData& Cell) {
    if (Cell.PendingCheckpoint) return true;
    for (int i = 0; i < Cell.ItemCount(); ++i)
        if (Cell.LiveItem(i).Checkpoint) return true;
    return false;
}

// Items moved between two cells of the grid stay in the document's lists,
// but no longer in its order: the lists are made again, once the hold on
// them ends. A table in no document leaves each cell lists of its own.
void RenumberMoved(TCustomRVData& A, TCustomRVData& B) {
    A.RebuildNumberingLists();
    // Two cells under one root share its lists, and a second rebuild would repeat the first.
    if (B.GetNumberingRoot() != A.GetNumberingRoot()) B.RebuildNumberingLists();
}

// The items of a cell that leaves the grid leave the document: told so when
// a record keeps the cell (list markers and sequence items leave the
// document's lists), freed where they are when nothing keeps it. No list
// keeps an item the document lost.
void LeaveDocument(TRVTableItemInfo& T, TRVTableCellData& Cell) {
    // Callers run this while the cell is still in the grid, before it is swapped out. With a
    // keeper the items stay in the cell and are told of the move; without one nothing could bring
    // them back, and they are destroyed here.
    if (TRVTableUndoRecord* keeper = T.KeepingUndo()) {
        for (int i = 0; i < Cell.ItemCount(); ++i)
            Cell.LiveItem(i).MovingToUndoList(i, &Cell, keeper);
    } else {
        Cell.Clear();
    }
}

// The items of a cell put into the grid join the document.
void JoinDocument(TRVTableCellData* Cell) {
    // A null cell is a position covered by a merged cell and has no items to tell.
    if (!Cell) return;
    for (int i = 0; i < Cell->ItemCount(); ++i)
        Cell->LiveItem(i).MovingFromUndoList(i, Cell);
}

// The bookmark after the last item goes with the items.
void SwapItems(TRVTableCellData& A, TRVTableCellData& B) {
    // Both counts are taken first, as the first move makes B longer. With 2 items in A and 3 in B,
    // the first call leaves 0 and 5, and the second takes B's leading 3 back to A, leaving 3 and
    // 2.
    int a = A.ItemCount(), b = B.ItemCount();
    MoveItems(A, 0, a, B);
    MoveItems(B, 0, b, A);
    // MoveItems does not handle the waiting bookmarks, so they are swapped here and the counts
    // corrected by the difference: if A alone had one, A's count falls by 1 and B's rises by 1.
    const int pendingA = A.PendingCheckpoint ? 1 : 0, pendingB = B.PendingCheckpoint ? 1 : 0;
    std::swap(A.PendingCheckpoint, B.PendingCheckpoint);
    A.CheckpointCount += pendingB - pendingA;
    B.CheckpointCount += pendingA - pendingB;
    // The formatting of both cells still describes the items they had before.
    A.ResetFormatting();
    B.ResetFormatting();
}

// Swaps the entry at a position with the cell held (nil takes the cell out).
class TSwapCellStep : public TRVTableUndoStep {
public:
    TSwapCellStep(int ARow, int ACol, std::unique_ptr<TRVTableCellData> ACell)
        : Row(ARow), Col(ACol), Held(std::move(ACell)) {}
    // A swap is its own inverse, so the same code does, undoes and redoes. The order matters: the
    // old cell leaves the document while it is still in the grid, and the new one joins once it is
    // there.
    void Toggle(TRVTableItemInfo& T) override {
        if (TRVTableCellData* out = T.Rows[Row]->GetCell(Col)) LeaveDocument(T, *out);
        T.Rows[Row]->SwapCell(Col, Held);
        // The cell taken out no longer belongs to a row; it is attached to the record that keeps
        // it, if there is one.
        if (Held) Held->Attach(nullptr, T.KeepingUndo());
        JoinDocument(T.Rows[Row]->GetCell(Col));
    }
    int Row, Col;
    // Owns whichever cell is not in the grid now, and is null when the position swapped was a
    // covered one.
    std::unique_ptr<TRVTableCellData> Held;
};

// Inserts the rows held at Index, or takes Count rows from Index out: the
// rows after them move once, however many go.
class TRowStep : public TRVTableUndoStep {
public:
    // A step made with a count takes rows out when first toggled; one made with rows puts them in.
    TRowStep(int AIndex, int ACount) : Index(AIndex), Count(ACount) {}
    TRowStep(int AIndex, std::vector<std::unique_ptr<TRVTableRow>> ARows)
        : Index(AIndex), Count(int(ARows.size())), Held(std::move(ARows)) {}
    void Toggle(TRVTableItemInfo& T) override {
        // Held tells the direction: rows in it are waiting to go in. The exchange leaves it empty,
        // so the next call takes the same Count rows out again.
        if (!Held.empty()) {
            T.Rows.InsertRowObjects(Index, std::exchange(Held, {}));
            for (int r = Index; r < Index + Count; ++r)
                for (int c = 0; c < T.Rows[r]->Count(); ++c)
                    JoinDocument(T.Rows[r]->GetCell(c));
            return;
        }
        // All cells leave the document before the rows leave the grid; after RemoveRows they could
        // no longer be reached by position.
        for (int r = Index; r < Index + Count; ++r)
            for (int c = 0; c < T.Rows[r]->Count(); ++c)
                if (TRVTableCellData* cell = T.Rows[r]->GetCell(c)) LeaveDocument(T, *cell);
        Held = T.Rows.RemoveRows(Index, Count);
        for (const auto& row : Held)
            for (int c = 0; c < row->Count(); ++c)
                if (TRVTableCellData* cell = row->GetCell(c)) cell->Attach(nullptr, T.KeepingUndo());
    }
    int Index, Count;
    std::vector<std::unique_ptr<TRVTableRow>> Held;
};

// Inserts an entry (a cell or nil) at a position, or takes it out.
class TSlotStep : public TRVTableUndoStep {
public:
    TSlotStep(int ARow, int ACol, std::unique_ptr<TRVTableCellData> ACell, bool AInRow)
        : Row(ARow), Col(ACol), Held(std::move(ACell)), InRow(AInRow) {}
    // Changes the length of one row. Rows differ in length until each has had its step, so the
    // callers make the same number of insertions or removals in every row of the grid.
    void Toggle(TRVTableItemInfo& T) override {
        if (!InRow) {
            T.Rows[Row]->InsertCellObject(Col, std::move(Held));
            JoinDocument(T.Rows[Row]->GetCell(Col));
        } else {
            if (TRVTableCellData* out = T.Rows[Row]->GetCell(Col)) LeaveDocument(T, *out);
            Held = T.Rows[Row]->RemoveEntry(Col);
            if (Held) Held->Attach(nullptr, T.KeepingUndo());
        }
        InRow = !InRow;
    }
    int Row, Col;
    std::unique_ptr<TRVTableCellData> Held;
    // Held cannot tell the direction here, as it is also null for a covered position, so the step
    // remembers whether its entry is in the row.
    bool InRow;
};

// Swaps one span of a main cell with the value held. Spans are set one at a time, so a cell
// changed both ways takes two steps.
class TSpanStep : public TRVTableUndoStep {
public:
    TSpanStep(int ARow, int ACol, bool ARowSpan, int AValue)
        : Row(ARow), Col(ACol), IsRowSpan(ARowSpan), Value(AValue) {}
    void Toggle(TRVTableItemInfo& T) override {
        // The position must hold a cell of its own whenever the step runs, not be covered by
        // another.
        TRVTableCellData& cell = *T.GetCell(Row, Col);
        // SpansChanged gets the spans from before the swap, which the cell itself no longer knows.
        const int rows = cell.RowSpan, cols = cell.ColSpan;
        std::swap(IsRowSpan ? cell.RowSpan : cell.ColSpan, Value);
        T.Rows.SpansChanged(Row, Col, rows, cols);
    }
    int Row, Col;
    bool IsRowSpan;
    int Value;
};

// Swaps a cell's items with those held in a detached cell.
class TContentStep : public TRVTableUndoStep {
public:
    TContentStep(int ARow, int ACol, std::unique_ptr<TRVTableCellData> AHeld)
        : Row(ARow), Col(ACol), Held(std::move(AHeld)) {}
    // The cell object stays in the grid with its spans and properties, and its items alone change
    // places. With no record to keep them, LeaveDocument has already freed the old items, and the
    // swap just brings in the new ones.
    void Toggle(TRVTableItemInfo& T) override {
        TRVTableCellData& cell = *T.GetCell(Row, Col);
        LeaveDocument(T, cell);
        SwapItems(cell, *Held);
        JoinDocument(&cell);
    }
    // True when the step leaves the cell at the given position alone.
    bool OnlyOtherCells(int ARow, int ACol) const override { return Row != ARow || Col != ACol; }
    int Row, Col;
    std::unique_ptr<TRVTableCellData> Held;
};

// The cell has no row yet; a step puts it into the grid.
std::unique_ptr<TRVTableCellData> NewDetachedCell() {
    return std::make_unique<TRVTableCellData>(nullptr);
}

// After a deletion the editor opens on the main cell at (Row, Col), cut
// to the grid, with the caret at its start.
void ReopenEditorAt(TRVTableItemInfo& T, int Row, int Col) {
    int mr, mc;
    // Clamping covers deletions at the end: with rows 3 and 4 of five gone, row 4 becomes row 2.
    // The grid must have at least one row and one column left, or the bounds of the clamp would
    // cross.
    if (T.Rows.GetMainCell(std::clamp(Row, 0, T.RowCount() - 1), std::clamp(Col, 0, T.ColCount() - 1), mr,
                           mc))
        T.CreateInplaceEditor(-1, mr, mc, false, true, false, false, false);
}

// A detached cell reaches no style sheet: its empty item takes the encoding
// of the style in the table's sheet, as an item added there would.

void ResetDetachedContent(TRVTableCellData& Cell, const TCustomRVData& Attached, int StyleNo, int ParaNo) {
    Cell.ResetContent(StyleNo, ParaNo);
    TRVStyle* style = Attached.GetRVStyle();
    // A style number outside the sheet leaves the item as ResetContent made it.
    if (style && StyleNo >= 0 && StyleNo < style->TextStyles().Count() &&
        style->TextStyles().GetItem(StyleNo)->Unicode)
        Cell.LiveItem(0).ItemOptions |= ioUnicodeText;
}

} // namespace

// ---------------------------------------------------------------- named steps

TRVUndoFreeEmptyCell::TRVUndoFreeEmptyCell(int ARow, int ACol, int AColCount, int ARowCount)
    : Row(ARow), Col(ACol), ColCount(AColCount), RowCount(ARowCount) {}

TRVUndoFreeEmptyCell::~TRVUndoFreeEmptyCell() = default;

// Takes the cells of a block out, or puts them back, leaving the positions free for a merged cell
// that covers them. FHeld is filled and read in the same row by row order: in a block 3 columns
// wide at (2, 1), the cell of (3, 2) is entry 4.
void TRVUndoFreeEmptyCell::Toggle(TRVTableItemInfo& T) {
    if (Direction) {
        FHeld.clear();
        for (int r = Row; r < Row + RowCount; ++r)
            for (int c = Col; c < Col + ColCount; ++c) {
                if (TRVTableCellData* out = T.Rows[r]->GetCell(c)) LeaveDocument(T, *out);
                std::unique_ptr<TRVTableCellData> held;
                T.Rows[r]->SwapCell(c, held);
                if (held) held->Attach(nullptr, T.KeepingUndo());
                FHeld.push_back(std::move(held));
            }
    } else {
        std::size_t i = 0;
        for (int r = Row; r < Row + RowCount; ++r)
            for (int c = Col; c < Col + ColCount; ++c, ++i) {
                // A position for which nothing was kept gets a new cell, so that after this branch
                // the whole block is filled.
                std::unique_ptr<TRVTableCellData> cell =
                    i < FHeld.size() && FHeld[i] ? std::move(FHeld[i]) : NewDetachedCell();
                T.Rows[r]->SwapCell(c, cell);
                JoinDocument(T.Rows[r]->GetCell(c));
            }
        FHeld.clear();
    }
    Direction = !Direction;
}

// Adds or removes covered positions, which hold no cell, so no items join or leave the document.
// Each removal is at Col itself, since the entries after it move left to fill the gap.
void TRVUndoInsertEmptyCell::Toggle(TRVTableItemInfo& T) {
    for (int r = Row; r < Row + RowCount; ++r)
        for (int i = 0; i < ColCount; ++i)
            if (Direction)
                T.Rows[r]->InsertEmptySlot(Col);
            else
                T.Rows[r]->RemoveEntry(Col);
    Direction = !Direction;
}

// AItemCount is how many items go to the main cell. With 0 the other cell keeps its items and
// leaves the grid with them.
TRVUndoMergeItem::TRVUndoMergeItem(int AMainRow, int AMainCol, int ARow, int ACol, int AItemCount)
    : MainRow(AMainRow), MainCol(AMainCol), Row(ARow), Col(ACol), ItemCount(AItemCount) {}

TRVUndoMergeItem::~TRVUndoMergeItem() = default;

void TRVUndoMergeItem::Toggle(TRVTableItemInfo& T) {
    // Cell is null while the other cell is in the grid and holds it while it is merged away, so it
    // gives the direction.
    const bool merging = !Cell;
    if (!merging) {
        T.Rows[Row]->SwapCell(Col, Cell);
        // The cell comes back first, as both cells are reached through the grid below. It joins
        // the document before its merged items return: those stayed in the document all along,
        // inside the main cell, and need renumbering but no joining.
        JoinDocument(T.Rows[Row]->GetCell(Col));
    }
    TRVTableCellData& main = *T.GetCell(MainRow, MainCol);
    TRVTableCellData& other = *T.GetCell(Row, Col);
    if (ItemCount > 0) {
        // Undoing takes the last ItemCount items of the main cell, so merges must be undone in
        // reverse order. If a main cell with 1 item took 2 and then 3, it has 6: the first undo
        // takes those from number 3 on, the second those from number 1 on.
        const bool numbered = merging ? MoveItems(other, 0, ItemCount, main)
                                      : MoveItems(main, main.ItemCount() - ItemCount, ItemCount, other);
        if (numbered) RenumberMoved(main, other);
        main.ResetFormatting();
        other.ResetFormatting();
    }
    if (merging)
        PendingMoved = MovePending(other, main);
    else if (PendingMoved)
        PendingMoved = !MovePending(main, other);
    if (merging) {
        // By now the merged items are in the main cell, so the ones told to leave, or freed, are
        // those left behind. The swap then leaves the position without a cell, for the main cell
        // to cover.
        LeaveDocument(T, *T.Rows[Row]->GetCell(Col));
        T.Rows[Row]->SwapCell(Col, Cell);
        Cell->Attach(nullptr, T.KeepingUndo());
    }
}

// ---------------------------------------------------------------- recording

void TRVTableItemInfo::DoStep(std::unique_ptr<TRVTableUndoStep> Step) {
    // The step is recorded after it ran, so one that throws is not in the record. With no record
    // open it is destroyed here, along with the cells it holds.
    Step->Toggle(*this);
    if (FCurrentUndo) FCurrentUndo->Steps.push_back(std::move(Step));
}

// ---------------------------------------------------------------- around grid operations

bool TRVTableItemInfo::BeginGridOperation() {
    // True for the outermost operation alone. One called from inside another, such as DeleteRows
    // from DeleteEmptyRows, gets false and leaves the closing work to its caller.
    if (FOperationDepth > 0) return false;
    // The operations move cells' items: the edited cell must hold its own.
    DestroyInplaceEditor(true);
    return true;
}

void TRVTableItemInfo::EndGridOperation() {
    RecheckLiveSpelling();
    Changed();
}

// ---------------------------------------------------------------- merging

bool TRVTableItemInfo::CanMerge(int TopRow, int LeftCol, int ColSpanCount, int RowSpanCount) const {
    // A merge is allowed when each cell touching the rectangle lies wholly inside it and there are
    // at least two of them. With rows 0 and 1 asked for, a cell at row 1 spanning 2 rows ends at
    // 3, past 2, and refuses the merge. The rectangle must already be cut to the grid.
    const TRVTableCellData* first = nullptr;
    bool several = false;
    for (int r = TopRow; r < TopRow + RowSpanCount; ++r)
        for (int c = LeftCol; c < LeftCol + ColSpanCount; ++c) {
            int mr, mc;
            const TRVTableCellData* cell = Rows.GetMainCell(r, c, mr, mc);
            if (!cell) return false;
            if (mr < TopRow || mc < LeftCol || mr + cell->RowSpan > TopRow + RowSpanCount ||
                mc + cell->ColSpan > LeftCol + ColSpanCount)
                return false;
            if (!first) first = cell;
            if (cell != first) several = true;
        }
    return several;
}

// Adds up the widths in each row and takes the widest row. A negative width beats positive ones:
// 100 and 50 give 150, 100 and -30 give -30, -30 and -40 give -70. One row with a negative sum
// decides for the whole rectangle.
int TRVTableItemInfo::GetMergedBestWidth(int TopRow, int LeftCol, int ColSpanCount, int RowSpanCount) const {
    int64_t bestPositive = 0, mostNegative = 0;
    for (int r = TopRow; r < TopRow + RowSpanCount; ++r) {
        int64_t sum = 0;
        for (int c = LeftCol; c < LeftCol + ColSpanCount; ++c) {
            const TRVTableCellData* cell = GetCell(r, c);
            if (!cell) continue;
            int v = cell->BestWidth;
            if (v > 0) {
                if (sum >= 0) sum += v;
            } else if (v < 0) {
                sum = sum > 0 ? v : sum + v;
            }
        }
        if (sum > 0) bestPositive = std::max(bestPositive, sum);
        if (sum < 0) mostNegative = std::min(mostNegative, sum);
    }
    // Negative sums stop at -100, so -70 and -60 side by side give -100 and not -130. The limit
    // for positive ones keeps the result within an int.
    int64_t result = mostNegative < 0 ? std::max<int64_t>(mostNegative, -100) : bestPositive;
    return int(std::min<int64_t>(result, INT32_MAX / 2));
}

bool TRVTableItemInfo::MergeCells(int TopRow, int LeftCol, int ColSpanCount, int RowSpanCount) {
    if (TopRow < 0 || LeftCol < 0 || TopRow >= RowCount() || LeftCol >= ColCount())
        throw EZoroZudoError(errRVTableIndex);
    // An area reaching past the grid is cut, not refused: from row 3 of a grid of 4 rows, a span
    // of 2 becomes 1. If no more than one position is left, there is nothing to merge and the
    // answer is true.
    RowSpanCount = std::min(RowSpanCount, RowCount() - TopRow);
    ColSpanCount = std::min(ColSpanCount, ColCount() - LeftCol);
    if (RowSpanCount <= 1 && ColSpanCount <= 1) return true;
    if (RowSpanCount <= 0 || ColSpanCount <= 0) throw EZoroZudoError(errRVTableMerge);
    const bool outer = BeginGridOperation();
    TRVTableCellData* main = GetCell(TopRow, LeftCol);
    // Nothing to do when the position has no cell of its own or its cell already spans the area
    // asked for.
    if (!main || (main->RowSpan >= RowSpanCount && main->ColSpan >= ColSpanCount)) return true;
    if (!CanMerge(TopRow, LeftCol, ColSpanCount, RowSpanCount)) {
        TRVStyle* style = Rows.HostData ? Rows.HostData->GetRVStyle() : nullptr;
        if (style && style->UseSound && RVBeepHook) RVBeepHook();
        return false;
    }
    RecordGridOperation("TRVUndoMerge", [&] {
        // Worked out while all the cells are still in place; the loop below takes them out.
        int merged = GetMergedBestWidth(TopRow, LeftCol, ColSpanCount, RowSpanCount);
        if (merged != main->BestWidth) SetCellIntProperty("BestWidth", TopRow, LeftCol, merged);
        // Going row by row appends the contents to the main cell in reading order. The main cell
        // itself is never taken out, so the pointer to it stays good.
        for (int r = TopRow; r < TopRow + RowSpanCount; ++r)
            for (int c = LeftCol; c < LeftCol + ColSpanCount; ++c) {
                TRVTableCellData* cell = GetCell(r, c);
                if (!cell || cell == main) continue;
                // An empty cell gives no items, so its empty text does not become a blank line in
                // the merged one. A bookmark makes even an empty text worth moving.
                const int items = cell->HasContent(false) || HoldsBookmark(*cell) ? cell->ItemCount() : 0;
                DoStep(std::make_unique<TRVUndoMergeItem>(TopRow, LeftCol, r, c, items));
            }
        // The spans grow last, once the positions they will cover hold no cells.
        DoStep(std::make_unique<TSpanStep>(TopRow, LeftCol, false, ColSpanCount));
        DoStep(std::make_unique<TSpanStep>(TopRow, LeftCol, true, RowSpanCount));
    });
    if (outer) EndGridOperation();
    return true;
}

void TRVTableItemInfo::UnmergeCell(int Row, int Col) {
    if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount()) throw EZoroZudoError(errRVTableIndex);
    TRVTableCellData* cell = GetCell(Row, Col);
    if (!cell || (cell->RowSpan == 1 && cell->ColSpan == 1)) return;
    RecordGridOperation("TRVUndoSpan", [&] {
        // The content stays in the first cell; the others come from its properties. They are put
        // in before the spans shrink, so that no position ends up without a cell.
        int rows = cell->RowSpan, cols = cell->ColSpan;
        for (int r = Row; r < Row + rows; ++r)
            for (int c = Col; c < Col + cols; ++c) {
                if (r == Row && c == Col) continue;
                auto part = NewDetachedCell();
                part->AssignProperties(*cell, true, rows, cols);
                DoStep(std::make_unique<TSwapCellStep>(r, c, std::move(part)));
            }
        DoStep(std::make_unique<TSpanStep>(Row, Col, false, 1));
        DoStep(std::make_unique<TSpanStep>(Row, Col, true, 1));
    });
}

// ---------------------------------------------------------------- rows

void TRVTableItemInfo::InsertRows(int Index, int Count, int CopyIndex, bool Select) {
    int m = RowCount(), n = ColCount();
    if (Index < 0 || Index > m || CopyIndex < -1 || CopyIndex >= m || Count <= 0)
        throw EZoroZudoError(errRVTableIndex);
    // Checked before the editor is closed or anything is changed; the sum is made in 64 bits so
    // that a large Count cannot overflow.
    CheckSize(int64_t(m) + Count, n);
    const bool outer = BeginGridOperation();
    // Not on failure: a failed operation leaves the editor closed.
    auto finish = [&] {
        if (!outer) return;
        if (Select) SelectRows(Index, Count);
        EndGridOperation();
    };
    RecordGridOperation("TRVUndoInsertTableRows", [&] {
        // Marks the columns in which a cell from above Index runs on past it. Such a cell grows by
        // Count and covers the new rows there. With Index 2, a cell at row 1 spanning 2 rows is
        // stretched; at the table's end nothing can cross.
        std::vector<bool> marked(std::size_t(n), false);
        if (Index < m)
            for (int c = n - 1; c >= 0;) {
                int mr, mc;
                TRVTableCellData* cell = Rows.GetMainCell(Index, c, mr, mc);
                if (mr < Index) {
                    for (int cc = mc; cc < mc + cell->ColSpan; ++cc)
                        marked[std::size_t(cc)] = true;
                    DoStep(std::make_unique<TSpanStep>(mr, mc, true, cell->RowSpan + Count));
                }
                // Jumping to the column left of the main cell visits a wide cell once; stepping by
                // one would stretch it again for each of its columns.
                c = mc - 1;
            }
        // CopyIndex named a row before the insertion. With Index 1 and Count 2, row 1 is found at
        // row 3 afterwards.
        if (CopyIndex >= Index) CopyIndex += Count;
        // The rows go in full, one cell in each position, and the positions under stretched cells
        // are emptied afterwards, one step for each run of marked columns.
        std::vector<std::unique_ptr<TRVTableRow>> rows;
        for (int i = 0; i < Count; ++i) {
            rows.push_back(std::make_unique<TRVTableRow>(&Rows));
            for (int c = 0; c < n; ++c)
                rows.back()->AddCell();
        }
        DoStep(std::make_unique<TRowStep>(Index, std::move(rows)));
        for (int c = 0; c < n;) {
            if (marked[std::size_t(c)]) {
                int run = 1;
                while (c + run < n && marked[std::size_t(c + run)])
                    ++run;
                DoStep(std::make_unique<TRVUndoFreeEmptyCell>(Index, c, run, Count));
                c += run;
                continue;
            }
            // Where the copied row is covered by a cell from above there is no source, and the new
            // cells stay as they were made.
            TRVTableCellData* source = CopyIndex >= 0 ? GetCell(CopyIndex, c) : nullptr;
            if (!source) {
                ++c;
                continue;
            }
            // The copy spreads as the source does, over columns free here.
            int span = 1;
            while (span < source->ColSpan && c + span < n && !marked[std::size_t(c + span)])
                ++span;
            int styleNo, paraNo;
            source->GetFirstStyles(styleNo, paraNo);
            for (int i = 0; i < Count; ++i) {
                TRVTableCellData& cell = *GetCell(Index + i, c);
                // Set without steps: these cells are part of the new rows, and undoing the row
                // step takes them out whole.
                cell.AssignProperties(*source, true, source->RowSpan, 1);
                cell.ResetContent(styleNo, paraNo);
                // The cells to the right are still new, single and empty, which is what
                // SpreadOverEmptyCells demands.
                if (span > 1) SpreadOverEmptyCells(Index + i, c, span);
            }
            c += span;
        }
    });
    finish();
}

void TRVTableItemInfo::InsertCols(int Index, int Count, int CopyIndex, bool Select) {
    int m = RowCount(), n = ColCount();
    if (Index < 0 || Index > n || CopyIndex < -1 || CopyIndex >= n || Count <= 0)
        throw EZoroZudoError(errRVTableIndex);
    CheckSize(m, int64_t(n) + Count);
    const bool outer = BeginGridOperation();
    // Not on failure: a failed operation leaves the editor closed.
    auto finish = [&] {
        if (!outer) return;
        if (Select) SelectCols(Index, Count);
        EndGridOperation();
    };
    RecordGridOperation("TRVUndoInsertTableCell", [&] {
        // Marks the rows in which a cell from left of Index runs on past it; such a cell widens by
        // Count. As in InsertRows, the walk jumps from cell to cell, so that each grows once.
        std::vector<bool> marked(std::size_t(m), false);
        if (Index < n)
            for (int r = m - 1; r >= 0;) {
                int mr, mc;
                TRVTableCellData* cell = Rows.GetMainCell(r, Index, mr, mc);
                if (mc < Index) {
                    for (int rr = mr; rr < mr + cell->RowSpan; ++rr)
                        marked[std::size_t(rr)] = true;
                    DoStep(std::make_unique<TSpanStep>(mr, mc, false, cell->ColSpan + Count));
                }
                r = mr - 1;
            }
        // Marks the rows that already have their new positions because a copy above spans them.
        std::vector<bool> done(std::size_t(m), false);
        for (int r = 0; r < m; ++r) {
            if (done[std::size_t(r)]) continue;
            if (marked[std::size_t(r)]) {
                // The widened cell covers these positions, so they get no cells.
                DoStep(std::make_unique<TRVUndoInsertEmptyCell>(r, Index, Count, 1));
                continue;
            }
            // CopyIndex needs no shift here, unlike in InsertRows: row r has not had its new
            // entries yet and still counts its columns the old way.
            TRVTableCellData* source = CopyIndex >= 0 ? GetCell(r, CopyIndex) : nullptr;
            // The copy spans the rows the source spans, as far as they are free.
            int span = 1;
            if (source)
                while (span < source->RowSpan && r + span < m && !marked[std::size_t(r + span)])
                    ++span;
            int styleNo = 0, paraNo = 0;
            if (source) source->GetFirstStyles(styleNo, paraNo);
            for (int i = 0; i < Count; ++i) {
                auto cell = NewDetachedCell();
                if (source) {
                    // The properties are given before the cell enters the grid, so the one
                    // insertion step covers them too.
                    cell->AssignProperties(*source, true, 1, source->ColSpan);
                    ResetDetachedContent(*cell, *source, styleNo, paraNo);
                    cell->RowSpan = span;
                }
                DoStep(std::make_unique<TSlotStep>(r, Index, std::move(cell), false));
            }
            // The rows below the copy get covered positions for its span. Without them they would
            // be Count entries shorter than the others.
            if (span > 1) DoStep(std::make_unique<TRVUndoInsertEmptyCell>(r + 1, Index, Count, span - 1));
            for (int rr = r + 1; rr < r + span; ++rr)
                done[std::size_t(rr)] = true;
        }
    });
    finish();
}

void TRVTableItemInfo::DeleteRows(int Index, int Count, bool DecreaseHeights) {
    if (Rows.IsEmpty()) return;
    int m = RowCount(), n = ColCount();
    // A Count too large is refused at row 0 but cut elsewhere: from row 3 of 5, a Count of 9
    // deletes 2 rows.
    if (Index < 0 || Index >= m || Count <= 0 || (Index == 0 && Count > m))
        throw EZoroZudoError(errRVTableIndex);
    Count = std::min(Count, m - Index);
    int last = Index + Count - 1;
    int editRow = -1, editCol = -1;
    // Asked before BeginGridOperation closes the editor. An edited row below the deleted ones
    // moves up with them: with rows 2 and 3 gone, row 6 becomes row 4. One among the deleted keeps
    // its number and so names the row that takes its place.
    const bool wasEditing = GetEditedCell(editRow, editCol) != nullptr;
    if (wasEditing && editRow > last) editRow -= Count;
    const bool outer = BeginGridOperation();
    if (outer) DeselectCells();
    // Not on failure: a failed operation leaves the editor closed.
    auto finish = [&] {
        if (!outer) return;
        if (!Rows.IsEmpty() && (Options & rvtoEditing))
            ReopenEditorAt(*this, wasEditing ? editRow : Index, wasEditing ? editCol : 0);
        EndGridOperation();
    };
    RecordGridOperation("TRVUndoDeleteRows", [&] {
        for (int c = n - 1; c >= 0;) {
            int mr, mc;
            TRVTableCellData* cell = Rows.GetMainCell(last, c, mr, mc);
            // A cell that starts among the deleted rows and reaches below them is cut, so that its
            // lower part survives. With rows 1 and 2 deleted, a cell on rows 1 to 4 is cut at row
            // 3; the original cell, with its items, goes with the upper part.
            if (mr >= Index && mr + cell->RowSpan - 1 > last)
                SplitCellHorz(mr, mc, last + 1, DecreaseHeights);
            c = mc - 1;
        }
        for (int c = n - 1; c >= 0;) {
            int mr, mc;
            TRVTableCellData* cell = Rows.GetMainCell(Index, c, mr, mc);
            if (mr < Index) {
                // A cell starting above loses the rows it has in the deleted block. With rows 2
                // and 3 deleted, one at row 1 spanning 5 reaches past them and keeps 5 - 2 = 3;
                // one spanning 2 ends inside and keeps 2 - 1 = 1.
                int span = mr + cell->RowSpan - 1 > last ? cell->RowSpan - Count : Index - mr;
                // The height shrinks in proportion, before the span step, since it divides by the
                // old span: 100 over 5 rows becomes 60 over 3.
                if (DecreaseHeights)
                    SetCellIntProperty("BestHeight", mr, mc,
                                       int(int64_t(span) * cell->BestHeight / cell->RowSpan));
                DoStep(std::make_unique<TSpanStep>(mr, mc, true, span));
            }
            c = mc - 1;
        }
        // After the two walks no cell crosses the top or the bottom edge of the block, so its rows
        // can go out whole.
        DoStep(std::make_unique<TRowStep>(Index, Count));
    });
    finish();
}

void TRVTableItemInfo::DeleteCols(int Index, int Count, bool DecreaseWidths) {
    if (Rows.IsEmpty()) return;
    int m = RowCount(), n = ColCount();
    if (Index < 0 || Index >= n || Count <= 0 || (Index == 0 && Count > n))
        throw EZoroZudoError(errRVTableIndex);
    Count = std::min(Count, n - Index);
    int last = Index + Count - 1;
    int editRow = -1, editCol = -1;
    const bool wasEditing = GetEditedCell(editRow, editCol) != nullptr;
    // As in DeleteRows, a column right of the deleted ones moves left by Count.
    if (wasEditing && editCol > last) editCol -= Count;
    const bool outer = BeginGridOperation();
    if (outer) DeselectCells();
    // Not on failure: a failed operation leaves the editor closed.
    auto finish = [&] {
        if (!outer) return;
        if (!Rows.IsEmpty() && (Options & rvtoEditing))
            ReopenEditorAt(*this, wasEditing ? editRow : 0, wasEditing ? editCol : Index);
        EndGridOperation();
    };
    RecordGridOperation("TRVUndoDeleteCols", [&] {
        for (int r = m - 1; r >= 0;) {
            int mr, mc;
            TRVTableCellData* cell = Rows.GetMainCell(r, last, mr, mc);
            // The same cut as for rows, here by columns: what lies right of the deleted block
            // becomes a cell of its own.
            if (mc >= Index && mc + cell->ColSpan - 1 > last) SplitCellVert(mr, mc, last + 1, DecreaseWidths);
            r = mr - 1;
        }
        for (int r = m - 1; r >= 0;) {
            int mr, mc;
            TRVTableCellData* cell = Rows.GetMainCell(r, Index, mr, mc);
            if (mc < Index) {
                // With columns 1 and 2 deleted, a cell at column 0 spanning 4 reaches past them
                // and keeps 4 - 2 = 2; one spanning 2 keeps 1.
                int span = mc + cell->ColSpan - 1 > last ? cell->ColSpan - Count : Index - mc;
                if (DecreaseWidths)
                    SetCellIntProperty("BestWidth", mr, mc,
                                       int(int64_t(span) * cell->BestWidth / cell->ColSpan));
                DoStep(std::make_unique<TSpanStep>(mr, mc, false, span));
            }
            r = mr - 1;
        }
        // A row is an object of its own but a column is not, so the entries go one by one from
        // each row. Going from right to left keeps the numbers of those still to be removed.
        for (int r = 0; r < m; ++r)
            for (int c = last; c >= Index; --c)
                DoStep(std::make_unique<TSlotStep>(r, c, nullptr, true));
    });
    finish();
}

void TRVTableItemInfo::DeleteEmptyRows() {
    const bool outer = BeginGridOperation();
    RecordGridOperation("TRVUndoDeleteRows", [&] {
        // An empty row is one wholly covered by cells from above; deleting it shortens them. Going
        // from the bottom up, a deletion does not shift the rows still to be looked at. The nested
        // DeleteRows neither selects, reopens the editor nor closes the operation by itself.
        for (int r = RowCount() - 1; r >= 0; --r) {
            bool empty = true;
            for (int c = 0; c < ColCount() && empty; ++c)
                empty = GetCell(r, c) == nullptr;
            // The heights stay: a cell losing a row that held nothing of its own keeps the height
            // it asks for.
            if (empty && ColCount() > 0) DeleteRows(r, 1, false);
        }
    });
    if (outer) EndGridOperation();
}

void TRVTableItemInfo::ClearCells(const std::vector<int>& RowList, const std::vector<int>& ColList) {
    // The lists are read in pairs, one position from each. All are checked before any cell is
    // touched, so a bad index changes nothing.
    if (RowList.size() != ColList.size()) throw EZoroZudoError(errRVTableIndex);
    for (std::size_t i = 0; i < RowList.size(); ++i)
        if (RowList[i] < 0 || RowList[i] >= RowCount() || ColList[i] < 0 || ColList[i] >= ColCount())
            throw EZoroZudoError(errRVTableIndex);
    // The cleared cells are replaced: none may lend its items to the editor.
    BeginGridOperation();
    RecordGridOperation("TRVUndoCellsClear", [&] {
        for (std::size_t i = 0; i < RowList.size(); ++i) {
            TRVTableCellData* cell = GetCell(RowList[i], ColList[i]);
            // Covered positions are passed over. A position listed twice gets a second step, which
            // swaps one empty text for another.
            if (!cell) continue;
            int styleNo, paraNo;
            // The cleared cell keeps the text and paragraph style of its first item, so typing
            // goes on in the same look.
            cell->GetFirstStyles(styleNo, paraNo);
            auto empty = NewDetachedCell();
            ResetDetachedContent(*empty, *cell, styleNo, paraNo);
            DoStep(std::make_unique<TContentStep>(RowList[i], ColList[i], std::move(empty)));
        }
    });
}

// ---------------------------------------------------------------- cutting and filling cells

void TRVTableItemInfo::SplitCellHorz(int Row, int Col, int SplitRow, bool DecreaseHeight) {
    TRVTableCellData* cell = InGrid(*this, Row, Col) ? GetCell(Row, Col) : nullptr;
    // The cut must run inside the cell and leave at least one row on each side.
    if (!cell || SplitRow <= Row || SplitRow >= Row + cell->RowSpan) throw EZoroZudoError(errRVTableIndex);
    const bool outer = BeginGridOperation();
    RecordGridOperation("TRVUndoCellSpitHorz", [&] {
        // For a cell at row 2 spanning 5 rows, cut at row 4, below is 2 + 5 - 4 = 3 and the first
        // part keeps 2. A height of 101 gives the lower part 3 * 101 / 5 = 60, rounded down, and
        // the first 41 when DecreaseHeight is set.
        int span = cell->RowSpan, below = Row + span - SplitRow;
        auto part = NewDetachedCell();
        part->AssignProperties(*cell, false, 1, 1);
        part->ColSpan = cell->ColSpan;
        part->RowSpan = below;
        part->BestHeight = int(int64_t(below) * cell->BestHeight / span);
        // What the first keeps adds up with the new share to the old height.
        if (DecreaseHeight) SetCellIntProperty("BestHeight", Row, Col, cell->BestHeight - part->BestHeight);
        // The new cell goes to a position the old one still covers; then the old span shrinks to
        // end just above it.
        DoStep(std::make_unique<TSwapCellStep>(SplitRow, Col, std::move(part)));
        DoStep(std::make_unique<TSpanStep>(Row, Col, true, span - below));
    });
    if (outer) EndGridOperation();
}

void TRVTableItemInfo::SplitCellVert(int Row, int Col, int SplitCol, bool DecreaseWidth) {
    TRVTableCellData* cell = InGrid(*this, Row, Col) ? GetCell(Row, Col) : nullptr;
    if (!cell || SplitCol <= Col || SplitCol >= Col + cell->ColSpan) throw EZoroZudoError(errRVTableIndex);
    const bool outer = BeginGridOperation();
    RecordGridOperation("TRVUndoCellSpitVert", [&] {
        // The same arithmetic by columns, and it holds for negative widths too: -50 over 5
        // columns, cut so that 2 lie right, gives -20 there and leaves -30.
        int span = cell->ColSpan, right = Col + span - SplitCol;
        auto part = NewDetachedCell();
        part->AssignProperties(*cell, false, 1, 1);
        part->RowSpan = cell->RowSpan;
        part->ColSpan = right;
        part->BestWidth = int(int64_t(right) * cell->BestWidth / span);
        if (DecreaseWidth) SetCellIntProperty("BestWidth", Row, Col, cell->BestWidth - part->BestWidth);
        DoStep(std::make_unique<TSwapCellStep>(Row, SplitCol, std::move(part)));
        DoStep(std::make_unique<TSpanStep>(Row, Col, false, span - right));
    });
    if (outer) EndGridOperation();
}

bool TRVTableItemInfo::SpreadOverEmptyCells(int Row, int Col, int Span) {
    TRVTableCellData* cell = InGrid(*this, Row, Col) ? GetCell(Row, Col) : nullptr;
    // Span is the full width wanted, counted from Col, and not the columns to add.
    if (!cell || Span < cell->ColSpan || Col + Span > ColCount()) throw EZoroZudoError(errRVTableIndex);
    // The cells freed are the cell's rows beside it; a cell spanning there,
    // or holding anything, would be lost.
    for (int r = Row; r < Row + cell->RowSpan; ++r)
        for (int c = Col + cell->ColSpan; c < Col + Span; ++c) {
            const TRVTableCellData* other = GetCell(r, c);
            // Each position must hold a single, empty cell without a bookmark. All are tested
            // before the first one is freed, so a refusal leaves the grid as it was.
            if (!other || other->RowSpan != 1 || other->ColSpan != 1 || other->HasContent(false) ||
                HoldsBookmark(*other))
                return false;
        }
    if (Span == cell->ColSpan) return true;
    const bool outer = BeginGridOperation();
    RecordGridOperation("TRVUndoSpreadOverEmptyCells", [&] {
        // The loops read the cell's old ColSpan, so the span step has to come after them.
        for (int r = Row; r < Row + cell->RowSpan; ++r)
            for (int c = Col + cell->ColSpan; c < Col + Span; ++c)
                DoStep(std::make_unique<TSwapCellStep>(r, c, nullptr));
        DoStep(std::make_unique<TSpanStep>(Row, Col, false, Span));
    });
    if (outer) EndGridOperation();
    return true;
}

bool TRVTableItemInfo::ChangeEmptyCellStyles(int Row, int Col, int StyleNo, int ParaNo) {
    TRVTableCellData* cell = InGrid(*this, Row, Col) ? GetCell(Row, Col) : nullptr;
    TRVStyle* style = Rows.HostData ? Rows.HostData->GetRVStyle() : nullptr;
    // Style numbers can be checked against the sheet only when the host has one; a negative number
    // is refused either way.
    if (!cell || StyleNo < 0 || ParaNo < 0 ||
        (style && (StyleNo >= style->TextStyles().Count() || ParaNo >= style->ParaStyles().Count())))
        throw EZoroZudoError(errRVTableIndex);
    if (cell->HasContent(false)) return false;
    const TCustomRVData& data = *cell->GetRVData();
    // A cell that already has these styles is left alone, and as this comes before
    // BeginGridOperation, an open editor stays open.
    if (data.ItemCount() == 1 && data.LiveItem(0).StyleNo == StyleNo && data.GetItemPara(0) == ParaNo)
        return true;
    const bool outer = BeginGridOperation();
    RecordGridOperation("TRVUndoChangeEmptyCellStyles", [&] {
        auto held = NewDetachedCell();
        ResetDetachedContent(*held, *cell, StyleNo, ParaNo);
        // The cell's bookmarks stay where they are.
        if (cell->ItemCount() > 0 && cell->LiveItem(0).Checkpoint)
            held->LiveItem(0).Checkpoint = cell->LiveItem(0).Checkpoint->CreateCopy();
        if (cell->PendingCheckpoint) held->PendingCheckpoint = cell->PendingCheckpoint->CreateCopy();
        // The copies were set on the item and the cell directly, so the chain that links bookmarks
        // has to be made anew before the step moves them.
        held->RelinkCheckpoints();
        DoStep(std::make_unique<TContentStep>(Row, Col, std::move(held)));
    });
    if (outer) EndGridOperation();
    return true;
}
