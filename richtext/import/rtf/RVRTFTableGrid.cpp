// The grid of a table read from RTF: cell documents, inserting, splitting
// and deleting rows and columns with merged cells kept whole, merging, and
// the grid's invariant checker.
#include "richtext/import/rtf/RVRTFTableGrid.h"

#include <algorithm>
#include <set>

#include "richtext/engine/items/RVTextItems.h"

// A lone text item with no text and no checkpoint counts as no content, so a cell holding just its
// empty paragraph is treated like one without items. A second item, a non-text item (StyleNo below
// 0) or a checkpoint makes it content.
bool TRVRTFCellData::HasContent() const {
    if (ItemCount() == 0) return false;
    if (ItemCount() > 1) return true;
    return GetItem(0)->StyleNo < 0 || !GetItemText(0).empty() || GetItem(0)->Checkpoint;
}

// Copies how the cell looks and its wanted size. RowSpan, ColSpan, Data and Filler stay as they
// are, because the first two belong to the cell's place in the grid and a changed span would no
// longer agree with FCovers.
void TRVRTFGridCell::AssignProperties(const TRVRTFGridCell& Source) {
    Color = Source.Color;
    BorderColor = Source.BorderColor;
    BorderLightColor = Source.BorderLightColor;
    BestWidth = Source.BestWidth;
    BestHeight = Source.BestHeight;
    VisibleBorders = Source.VisibleBorders;
    VAlign = Source.VAlign;
    PaddingTwips = Source.PaddingTwips;
    Padding = Source.Padding;
}

// A cell document that holds only an empty paragraph is left alone, so merging or deleting empty
// cells adds no blank paragraphs to Dest. For a Source that is not a cell document, one item of
// whatever kind is enough to move.
void MoveCellContent(TCustomRVData& Source, TCustomRVData& Dest) {
    auto* cell = dynamic_cast<TRVRTFCellData*>(&Source);
    if (cell ? !cell->HasContent() : Source.ItemCount() == 0) return;
    Dest.MoveItemsFrom(&Source);
}

// ---------------------------------------------------------------- the grid

void TRVRTFTableGrid::CheckIndex(int Row, int Col) const {
    // The test against the row's own size catches rows handed out by TakeRow: they still count in
    // RowCount but hold no slots, so without it Cell would read past the end of an empty vector.
    if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= FColCount ||
        std::size_t(Col) >= FRows[std::size_t(Row)].size())
        throw EZoroZudoError(errRVTableIndex);
}

// Returns null for a position that a cell starting elsewhere covers; GetMainCell finds that cell.
// The grid keeps ownership.
TRVRTFGridCell* TRVRTFTableGrid::Cell(int Row, int Col) const {
    CheckIndex(Row, Col);
    return FRows[std::size_t(Row)][std::size_t(Col)].get();
}

// Finds the cell over a position without a search: FCovers stores how many rows up and columns
// left that cell starts. At (5, 3) an offset of {2, 1} gives the cell at (3, 2). Operations that
// move cells or change spans must therefore update the map too.
void TRVRTFTableGrid::GetMainCell(int Row, int Col, int& MainRow, int& MainCol) const {
    CheckIndex(Row, Col);
    const TOffset cover = FCovers[std::size_t(Row)][std::size_t(Col)];
    const int mr = Row - cover.Up, mc = Col - cover.Left;
    // The offset is checked before it is used. The cell may start in a row that TakeRow has
    // already handed out while rows below still point up at it. MainRow and MainCol are set only
    // on success.
    if (cover.Up < 0 || cover.Left < 0 || mr < 0 || mc < 0 || RowTaken(mr) ||
        !FRows[std::size_t(mr)][std::size_t(mc)])
        throw EZoroZudoError(errRVInternal);
    MainRow = mr;
    MainCol = mc;
}

TRVRTFGridCell& TRVRTFTableGrid::MainCell(int Row, int Col) const {
    int r, c;
    GetMainCell(Row, Col, r, c);
    return *FRows[std::size_t(r)][std::size_t(c)];
}

// Does nothing unless CheckOperations is set, since the checker walks all positions of the grid.
// Operations call it last, when slots, spans and map should agree again.
void TRVRTFTableGrid::CheckAfterOperation() const {
    if (!CheckOperations) return;
    if (const AnsiString faults = CheckRTFTableGridInvariants(*this); !faults.empty())
        throw EZoroZudoError("RTF table grid invariants broken: " + faults);
}

// Rebuilds FCovers for rows Top..Bottom-1 and columns Left..Right-1 from the cells' spans. The
// spans must be final, and the map just above and just left of the region must still be right,
// because cells reaching in from outside are found through it.
void TRVRTFTableGrid::MapRegion(int Top, int Left, int Bottom, int Right) {
    Bottom = std::min(Bottom, RowCount());
    Right = std::min(Right, FColCount);
    if (Top >= Bottom || Left >= Right) return;
    // The part of a cell's rectangle inside the region.
    auto paint = [&](int MainRow, int MainCol) {
        const TRVRTFGridCell& cell = *FRows[std::size_t(MainRow)][std::size_t(MainCol)];
        // The rectangle is cut at the region's edges, but the offsets are still counted from the
        // cell's real start, so a cell that begins outside gets the right distances inside.
        const int r1 = std::min(MainRow + cell.RowSpan, Bottom), c1 = std::min(MainCol + cell.ColSpan, Right);
        for (int r = std::max(MainRow, Top); r < r1; ++r)
            for (int c = std::max(MainCol, Left); c < c1; ++c)
                FCovers[std::size_t(r)][std::size_t(c)] = {r - MainRow, c - MainCol};
    };
    // A cell that starts above or left of the region and reaches into it
    // covers the position above its top row or left of its left column,
    // which the map still knows.
    if (Top > 0)
        for (int c = Left; c < Right;) {
            int mr, mc;
            GetMainCell(Top - 1, c, mr, mc);
            const TRVRTFGridCell& cell = *FRows[std::size_t(mr)][std::size_t(mc)];
            if (mr + cell.RowSpan > Top) paint(mr, mc);
            // Jumps past the whole width of the cell just handled, so a wide cell is painted once.
            // For a cell at column 2 with ColSpan 3 the next column looked at is 5.
            c = std::max(c + 1, mc + cell.ColSpan);
        }
    if (Left > 0)
        for (int r = Top; r < Bottom;) {
            int mr, mc;
            GetMainCell(r, Left - 1, mr, mc);
            const TRVRTFGridCell& cell = *FRows[std::size_t(mr)][std::size_t(mc)];
            if (mc + cell.ColSpan > Left) paint(mr, mc);
            r = std::max(r + 1, mr + cell.RowSpan);
        }
    for (int r = Top; r < Bottom; ++r)
        for (int c = Left; c < Right; ++c)
            if (FRows[std::size_t(r)][std::size_t(c)]) paint(r, c);
}

// Index may equal RowCount, which appends rows of single cells. Inside the grid, a cell that
// starts above Index and reaches over it grows instead of being cut. Take a cell at row 1 with
// RowSpan 3, and two rows inserted at 2: its RowSpan becomes 5, and the new rows 2 and 3 get Up 1
// and 2.
void TRVRTFTableGrid::InsertRows(int Index, int Count) {
    if (Index < 0 || Index > RowCount() || Count < 0) throw EZoroZudoError(errRVTableIndex);
    // Per column, how far up and left the cell over the new rows starts
    // (Up -1: the column gets new cells); and the cells that grow.
    std::vector<TOffset> over(std::size_t(FColCount), TOffset{-1, 0});
    std::vector<TPosition> grown;
    if (Index < RowCount())
        for (int c = 0; c < FColCount; ++c) {
            if (FRows[std::size_t(Index)][std::size_t(c)]) continue;
            int mr, mc;
            GetMainCell(Index, c, mr, mc);
            // A cell that starts in row Index itself is merely wide here and moves down whole, so
            // the new rows get single cells over its columns.
            if (mr >= Index) continue;
            // Each cell grows once: at its own column.
            if (c == mc) {
                FRows[std::size_t(mr)][std::size_t(mc)]->RowSpan += Count;
                grown.push_back({mr, mc});
            }
            over[std::size_t(c)] = {Index - mr, c - mc};
        }
    std::vector<std::vector<std::unique_ptr<TRVRTFGridCell>>> rows;
    std::vector<std::vector<TOffset>> covers;
    rows.resize(std::size_t(Count));
    covers.resize(std::size_t(Count));
    for (int k = 0; k < Count; ++k) {
        auto& row = rows[std::size_t(k)];
        auto& cover = covers[std::size_t(k)];
        row.resize(std::size_t(FColCount));
        cover.resize(std::size_t(FColCount));
        for (int c = 0; c < FColCount; ++c)
            if (const TOffset o = over[std::size_t(c)]; o.Up >= 0)
                cover[std::size_t(c)] = {o.Up + k, o.Left};
            else
                row[std::size_t(c)] = std::make_unique<TRVRTFGridCell>(FHost);
    }
    // The slots own their cells through unique_ptr and cannot be copied, hence the move iterators.
    // FRows and FCovers must receive the same rows at the same place, as they are read with the
    // same indexes.
    FRows.insert(FRows.begin() + Index, std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    FCovers.insert(FCovers.begin() + Index, std::make_move_iterator(covers.begin()),
                   std::make_move_iterator(covers.end()));
    // Below the new rows, a grown cell starts Count rows further up.
    for (const TPosition& main : grown) {
        const TRVRTFGridCell& cell = *FRows[std::size_t(main.Row)][std::size_t(main.Col)];
        // RowSpan already includes the new rows, so this loop ends at the cell's new bottom. In
        // the example above, the old row 2 is now row 4 and its Up goes from 1 to 3.
        for (int r = Index + Count; r < main.Row + cell.RowSpan; ++r)
            for (int c = main.Col; c < main.Col + cell.ColSpan; ++c)
                FCovers[std::size_t(r)][std::size_t(c)].Up += Count;
    }
    CheckAfterOperation();
}

// Adds one row at the bottom, described by the columns where new cells start and those where a
// cell of the row above grows down. Both lists must be ascending. Each run reaches to the next
// start or the right edge: with 5 columns, Starts {0, 3} and Grown {2} give a new cell over 0..1,
// a grown one over 2 and a new one over 3..4. Faulty lists throw before the grid is changed.
void TRVRTFTableGrid::AppendRow(const std::vector<int>& Starts, const std::vector<int>& Grown) {
    const int R = RowCount();
    // The runs in column order: a new cell (true) or a cell that grows.
    std::vector<std::pair<int, bool>> runs;
    runs.reserve(Starts.size() + Grown.size());
    for (std::size_t s = 0, g = 0; s < Starts.size() || g < Grown.size();)
        if (g == Grown.size() || (s < Starts.size() && Starts[s] < Grown[g]))
            runs.push_back({Starts[s++], true});
        else
            runs.push_back({Grown[g++], false});
    const int n = int(runs.size());
    // The runs must cover the whole row, so the first starts at column 0 and the last inside the
    // grid. No runs at all are accepted only for a grid without columns.
    if (n == 0 ? FColCount > 0 : runs[0].first != 0 || runs[std::size_t(n - 1)].first >= FColCount)
        throw EZoroZudoError(errRVTableIndex);
    // A column named twice, in one list or in both, ends up as two equal neighbours here and is
    // refused, as is a list out of order.
    for (int i = 1; i < n; ++i)
        if (runs[std::size_t(i)].first <= runs[std::size_t(i - 1)].first)
            throw EZoroZudoError(errRVTableIndex);
    // A cell grows only when it ends on the row above, over just the
    // columns it covers there.
    std::vector<int> grownRows(std::size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        if (runs[std::size_t(i)].second) continue;
        const int start = runs[std::size_t(i)].first,
                  end = i + 1 < n ? runs[std::size_t(i + 1)].first : FColCount;
        if (R == 0) throw EZoroZudoError(errRVTableIndex);
        int mr, mc;
        GetMainCell(R - 1, start, mr, mc);
        const TRVRTFGridCell& cell = *FRows[std::size_t(mr)][std::size_t(mc)];
        // The run must match the cell's left edge, its right edge and its bottom. Growing a cell
        // under only part of its width would make it something other than a rectangle.
        if (mc != start || mc + cell.ColSpan != end || mr + cell.RowSpan != R)
            throw EZoroZudoError(errRVTableIndex);
        grownRows[std::size_t(i)] = mr;
    }
    std::vector<std::unique_ptr<TRVRTFGridCell>> row;
    std::vector<TOffset> covers;
    row.resize(std::size_t(FColCount));
    covers.resize(std::size_t(FColCount));
    // From here on nothing is refused. Only the first slot of a new run gets a cell; the other
    // slots stay null and point back to it through the map.
    for (int i = 0; i < n; ++i) {
        const int start = runs[std::size_t(i)].first,
                  end = i + 1 < n ? runs[std::size_t(i + 1)].first : FColCount;
        if (runs[std::size_t(i)].second) {
            auto& cell = row[std::size_t(start)] = std::make_unique<TRVRTFGridCell>(FHost);
            cell->ColSpan = end - start;
            for (int c = start + 1; c < end; ++c)
                covers[std::size_t(c)] = {0, c - start};
        } else {
            const int mr = grownRows[std::size_t(i)];
            ++FRows[std::size_t(mr)][std::size_t(start)]->RowSpan;
            for (int c = start; c < end; ++c)
                covers[std::size_t(c)] = {R - mr, c - start};
        }
    }
    FRows.push_back(std::move(row));
    FCovers.push_back(std::move(covers));
    CheckAfterOperation();
}

// Allowed only while there are no rows, since existing rows would keep slots for the old number of
// columns.
void TRVRTFTableGrid::SetColCount(int Count) {
    if (RowCount() > 0 || Count < 0) throw EZoroZudoError(errRVTableIndex);
    FColCount = Count;
}

// The counterpart of InsertRows for columns: cells that start left of Index and reach over it
// widen, and other rows get single cells. With a cell at column 1 of ColSpan 2 and one column
// inserted at 2, ColSpan becomes 3, the new column gets Left 1, and the old column 2, now 3, goes
// from Left 1 to 2.
void TRVRTFTableGrid::InsertCols(int Index, int Count) {
    if (Index < 0 || Index > FColCount || Count < 0) throw EZoroZudoError(errRVTableIndex);
    std::vector<TOffset> over(FRows.size(), TOffset{-1, 0});
    std::vector<TPosition> grown;
    if (Index < FColCount)
        for (int r = 0; r < RowCount(); ++r) {
            if (FRows[std::size_t(r)][std::size_t(Index)]) continue;
            int mr, mc;
            GetMainCell(r, Index, mr, mc);
            // The cell over this position starts in column Index, in a row above, so it shifts
            // right whole and this row gets new cells left of it.
            if (mc >= Index) continue;
            // Each cell grows once: in its own row.
            if (r == mr) {
                FRows[std::size_t(mr)][std::size_t(mc)]->ColSpan += Count;
                grown.push_back({mr, mc});
            }
            over[std::size_t(r)] = {r - mr, Index - mc};
        }
    for (std::size_t r = 0; r < FRows.size(); ++r) {
        const TOffset o = over[r];
        auto& row = FRows[r];
        std::vector<std::unique_ptr<TRVRTFGridCell>> added;
        std::vector<TOffset> covers;
        added.resize(std::size_t(Count));
        covers.resize(std::size_t(Count));
        for (int k = 0; k < Count; ++k)
            if (o.Up >= 0)
                covers[std::size_t(k)] = {o.Up, o.Left + k};
            else
                added[std::size_t(k)] = std::make_unique<TRVRTFGridCell>(FHost);
        row.insert(row.begin() + Index, std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
        FCovers[r].insert(FCovers[r].begin() + Index, covers.begin(), covers.end());
    }
    FColCount += Count;
    // Right of the new columns, a grown cell starts Count columns further left.
    for (const TPosition& main : grown) {
        const TRVRTFGridCell& cell = *FRows[std::size_t(main.Row)][std::size_t(main.Col)];
        for (int r = main.Row; r < main.Row + cell.RowSpan; ++r)
            for (int c = Index + Count; c < main.Col + cell.ColSpan; ++c)
                FCovers[std::size_t(r)][std::size_t(c)].Left += Count;
    }
    CheckAfterOperation();
}

// Divides columns without making cells: each entry of Cols adds one column right of the one it
// names, and the cell over that column widens to cover it. Cols must be ascending and may repeat a
// column to split it several times. InsertCols, in contrast, puts new cells where no cell reaches
// across.
void TRVRTFTableGrid::SplitColumns(const std::vector<int>& Cols) {
    if (Cols.empty()) return;
    for (std::size_t i = 0; i < Cols.size(); ++i)
        if (Cols[i] < 0 || Cols[i] >= FColCount || (i > 0 && Cols[i] < Cols[i - 1]))
            throw EZoroZudoError(errRVTableIndex);
    const int cols = FColCount, added = int(Cols.size());
    // How many columns come right of each column, and where each column
    // goes (at cols: the new right edge).
    std::vector<int> after(std::size_t(cols), 0), to(std::size_t(cols) + 1);
    for (int c : Cols)
        ++after[std::size_t(c)];
    // For 3 columns and Cols {0, 0, 2}, after is {2, 0, 1} and to becomes {0, 3, 4, 6}: a single
    // cell in column 0 then spans to[1] - to[0] = 3 columns.
    for (int c = 0, shift = 0; c <= cols; ++c) {
        to[std::size_t(c)] = c + shift;
        if (c < cols) shift += after[std::size_t(c)];
    }
    // Each row is moved right to left in place; the new positions are
    // covered by the cell over the column left of them.
    for (int r = 0; r < RowCount(); ++r) {
        auto& row = FRows[std::size_t(r)];
        auto& covers = FCovers[std::size_t(r)];
        row.resize(std::size_t(cols + added));
        covers.resize(std::size_t(cols + added));
        // Columns only move right, so going from the right end overwrites no slot or offset that
        // is still to be read.
        for (int c = cols - 1; c >= 0; --c) {
            const TOffset cover = covers[std::size_t(c)];
            const int dest = to[std::size_t(c)], main = to[std::size_t(c - cover.Left)];
            // The new span is the distance between the moved left and right edges, which takes in
            // all columns added under the cell. A cell that ends at the right edge reads to[cols],
            // the reason for the extra entry.
            if (TRVRTFGridCell* cell = row[std::size_t(c)].get())
                cell->ColSpan = to[std::size_t(c + cell->ColSpan)] - dest;
            for (int j = after[std::size_t(c)]; j > 0; --j) {
                row[std::size_t(dest + j)].reset();
                covers[std::size_t(dest + j)] = {cover.Up, dest + j - main};
            }
            if (dest != c) row[std::size_t(dest)] = std::move(row[std::size_t(c)]);
            covers[std::size_t(dest)] = {cover.Up, dest - main};
        }
    }
    FColCount += added;
    CheckAfterOperation();
}

// Removes columns without losing text: a cell that lies wholly in them gives its content to a
// neighbour in its row, and one that reaches out of them is narrowed. When all columns go there is
// no neighbour, and the content is freed with the cells.
void TRVRTFTableGrid::DeleteCols(int Index, int Count) {
    if (Index < 0 || Index >= FColCount || Count <= 0) throw EZoroZudoError(errRVTableIndex);
    // Count is limited before it is added to Index, so a huge Count meaning "to the end" cannot
    // overflow.
    Count = std::min(Count, FColCount - Index);
    const int end = Index + Count;
    // The cell of each row that takes the content of removed cells: the one
    // left of them, or else the one right of them. Cells move below, so
    // they are found first.
    std::vector<TRVRTFGridCell*> keepers(FRows.size(), nullptr);
    for (int r = 0; r < RowCount(); ++r)
        if (Index > 0)
            keepers[std::size_t(r)] = &MainCell(r, Index - 1);
        else if (end < FColCount)
            keepers[std::size_t(r)] = &MainCell(r, end);
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < FColCount; ++c) {
            std::unique_ptr<TRVRTFGridCell>& slot = FRows[std::size_t(r)][std::size_t(c)];
            if (!slot) continue;
            TRVRTFGridCell& cell = *slot;
            if (c < Index && c + cell.ColSpan > Index) {
                // Takes off only the columns that are both covered and removed. With columns 2 and
                // 3 removed, a cell at column 1 with ColSpan 2 loses one, and one with ColSpan 5
                // loses two and keeps 3.
                cell.ColSpan -= std::min(c + cell.ColSpan, end) - Index;
            } else if (c >= Index && c < end) {
                if (c + cell.ColSpan > end) {
                    // The part right of the removed columns stays.
                    cell.ColSpan = c + cell.ColSpan - end;
                    // The slot at end is null, because this cell covered it, so the move displaces
                    // nothing. The cell itself stays at the same address, which keeps the pointers
                    // in keepers valid.
                    FRows[std::size_t(r)][std::size_t(end)] = std::move(slot);
                } else {
                    if (TRVRTFGridCell* keeper = keepers[std::size_t(r)])
                        MoveCellContent(*cell.Data, *keeper->Data);
                    slot.reset();
                }
            }
        }
    // The slots to be erased are null by now: their cells were moved to end or freed above.
    for (auto& row : FRows)
        row.erase(row.begin() + Index, row.begin() + end);
    for (auto& covers : FCovers)
        covers.erase(covers.begin() + Index, covers.begin() + end);
    FColCount -= Count;
    // Left of the removed columns nothing moved.
    MapRegion(0, Index, RowCount(), FColCount);
    CheckAfterOperation();
}

// Drops columns in which no cell starts; they only widen cells that begin further left, so no
// content is touched. Returns the removed columns, ascending and numbered as before the call. A
// grid without rows is left alone, as there no column would show a start.
std::vector<int> TRVRTFTableGrid::DeleteUnstartedCols() {
    std::vector<int> removed;
    const int cols = FColCount;
    if (RowCount() == 0) return removed;
    // to[c]: the column that column c becomes, the one left of it for a
    // column removed; at cols: the new right edge.
    std::vector<int> to(std::size_t(cols) + 1);
    for (int c = 0; c <= cols; ++c) {
        bool starts = c == 0 || c == cols;
        // A Left of 0 means the cell over this position starts in column c, even if it starts in a
        // row above. One such row is enough to keep the column.
        for (int r = 0; r < RowCount() && !starts; ++r)
            starts = FCovers[std::size_t(r)][std::size_t(c)].Left == 0;
        if (!starts) removed.push_back(c);
        // With 4 columns of which column 2 goes, to is {0, 1, 1, 2, 3}. A cell at column 1 with
        // ColSpan 2 then gets to[3] - to[1] = 1.
        to[std::size_t(c)] = c - int(removed.size());
    }
    if (removed.empty()) return removed;
    // Each row moves left in place; a cell starts only at a column kept.
    for (int r = 0; r < RowCount(); ++r) {
        auto& row = FRows[std::size_t(r)];
        auto& covers = FCovers[std::size_t(r)];
        int prev = -1;
        for (int c = 0; c < cols; ++c) {
            const int dest = to[std::size_t(c)];
            // A removed column has the same target as the one before it. It holds no cell, and its
            // offset must not overwrite the one just written there.
            if (dest == prev) continue;
            prev = dest;
            const TOffset cover = covers[std::size_t(c)];
            if (TRVRTFGridCell* cell = row[std::size_t(c)].get())
                cell->ColSpan = to[std::size_t(c + cell->ColSpan)] - dest;
            if (dest != c) row[std::size_t(dest)] = std::move(row[std::size_t(c)]);
            covers[std::size_t(dest)] = {cover.Up, dest - to[std::size_t(c - cover.Left)]};
        }
        row.resize(std::size_t(to[std::size_t(cols)]));
        covers.resize(std::size_t(to[std::size_t(cols)]));
    }
    FColCount = to[std::size_t(cols)];
    CheckAfterOperation();
    return removed;
}

// Removes rows in which no cell starts, each of them covered by cells from above, and shortens
// those cells by the rows they lose.
void TRVRTFTableGrid::DeleteEmptyRows() {
    const int rows = RowCount();
    // before[r]: how many empty rows lie above row r.
    std::vector<int> before(std::size_t(rows) + 1, 0);
    for (int r = 0; r < rows; ++r) {
        const auto& row = FRows[std::size_t(r)];
        const bool empty =
            std::none_of(row.begin(), row.end(), [](const auto& Cell) { return Cell != nullptr; });
        before[std::size_t(r) + 1] = before[std::size_t(r)] + (empty ? 1 : 0);
    }
    if (before[std::size_t(rows)] == 0) return;
    // Every cell over an empty row loses it; no cell starts on one.
    std::vector<std::vector<std::unique_ptr<TRVRTFGridCell>>> kept;
    std::vector<std::vector<TOffset>> keptCovers;
    kept.reserve(std::size_t(rows - before[std::size_t(rows)]));
    keptCovers.reserve(kept.capacity());
    int firstEmpty = -1;
    for (int r = 0; r < rows; ++r) {
        if (before[std::size_t(r) + 1] > before[std::size_t(r)]) {
            if (firstEmpty < 0) firstEmpty = r;
            continue;
        }
        for (auto& cell : FRows[std::size_t(r)])
            if (cell) {
                const int last = std::min(r + cell->RowSpan, rows);
                // The difference of the two counts is the number of empty rows under the cell. A
                // cell at row 1 with RowSpan 4 over empty rows 2 and 4 has before[5] - before[1] =
                // 2 and keeps a RowSpan of 2.
                cell->RowSpan -= before[std::size_t(last)] - before[std::size_t(r)];
            }
        kept.push_back(std::move(FRows[std::size_t(r)]));
        keptCovers.push_back(std::move(FCovers[std::size_t(r)]));
    }
    FRows = std::move(kept);
    FCovers = std::move(keptCovers);
    // Above the first removed row nothing moved.
    MapRegion(firstEmpty, 0, RowCount(), FColCount);
    CheckAfterOperation();
}

// Visits the positions of the rectangle at (Row, Col) that its cell does not cover yet: first
// those right of it beside its own rows, then the full rows below. A cell of 1 row and 2 columns
// growing to 3 by 3 gives 1 + 6 = 7 visits. Stops and returns false as soon as Visit does.
template <class TVisit>
bool TRVRTFTableGrid::ForEachGained(int Row, int Col, int RowCount, int ColCount, TVisit Visit) const {
    const TRVRTFGridCell& main = *FRows[std::size_t(Row)][std::size_t(Col)];
    const int ownRows = std::min(main.RowSpan, RowCount), ownCols = std::min(main.ColSpan, ColCount);
    if (ownCols < ColCount)
        for (int r = Row; r < Row + ownRows; ++r)
            for (int c = Col + ownCols; c < Col + ColCount; ++c)
                if (!Visit(r, c)) return false;
    for (int r = Row + ownRows; r < Row + RowCount; ++r)
        for (int c = Col; c < Col + ColCount; ++c)
            if (!Visit(r, c)) return false;
    return true;
}

// The width a merged cell takes: the largest row sum of the widths of the cells that start in the
// rectangle. Negative widths take precedence over the others, both within a row and between rows.
// Must run while the cells to be merged still exist and the first cell has its old spans.
int TRVRTFTableGrid::MergedBestWidth(int Row, int Col, int RowCount, int ColCount) const {
    int best = 0;
    bool negative = false;
    // The positions a merged cell at (Row, Col) covers hold no cell, so the
    // rows it fills alone add nothing.
    const TRVRTFGridCell* first = Cell(Row, Col);
    const int ownRows = first ? std::min(first->RowSpan, RowCount) : 0;
    const int ownCols = first ? std::min(first->ColSpan, ColCount) : 0;
    for (int r = Row; r < Row + RowCount; ++r) {
        int sum = 0;
        // Once a negative width is met, the positive ones of the row no longer count, whichever
        // side they are on: 100, -30, 50, -20 add up to -50.
        auto add = [&sum](int W) {
            if (W < 0)
                sum = sum > 0 ? W : sum + W;
            else if (sum >= 0)
                sum += W;
        };
        int from = Col;
        if (r < Row + ownRows) {
            from = Col + ownCols;
            if (r == Row) {
                add(first->BestWidth);
            } else if (from == Col + ColCount) {
                // The first cell fills these rows from side to side, so the loop goes on below its
                // last one. This keeps repeated downward merges of a tall cell from walking its
                // rows again.
                r = Row + ownRows - 1;
                continue;
            }
        }
        for (int c = from; c < Col + ColCount; ++c)
            if (const TRVRTFGridCell* cell = Cell(r, c)) add(cell->BestWidth);
        if (sum < 0) {
            // Among rows with negative sums the one furthest from zero wins, and rows with
            // positive sums are then ignored: 300, -50 and -80 give -80.
            if (!negative || sum < best) best = sum;
            negative = true;
        } else if (!negative && sum > best) {
            best = sum;
        }
    }
    return best;
}

// Makes the cell at (Row, Col) cover the given rectangle, cut to the grid. Note the argument
// order: columns before rows, unlike the helpers above. Returns false, with the grid unchanged,
// when the position holds no cell or the rectangle would cut through one; returns true when there
// is nothing to do.
bool TRVRTFTableGrid::MergeCells(int Row, int Col, int ColCount, int RowCount) {
    CheckIndex(Row, Col);
    RowCount = std::min(RowCount, this->RowCount() - Row);
    ColCount = std::min(ColCount, FColCount - Col);
    if (RowCount <= 1 && ColCount <= 1) return true;
    if (RowCount <= 0 || ColCount <= 0) throw EZoroZudoError(errRVTableMerge);
    TRVRTFGridCell* main = Cell(Row, Col);
    if (!main) return false;
    if (main->RowSpan >= RowCount && main->ColSpan >= ColCount) return true;
    // Merging never shrinks a cell: one of 3 rows and 1 column cannot become 2 by 2.
    if (main->RowSpan > RowCount || main->ColSpan > ColCount) return false;
    // Only the positions the cell gains are looked at: the rest is its own.
    const bool inside = ForEachGained(Row, Col, RowCount, ColCount, [&](int r, int c) {
        int mr, mc;
        GetMainCell(r, c, mr, mc);
        const TRVRTFGridCell& cell = *FRows[std::size_t(mr)][std::size_t(mc)];
        // A cell reached by the rectangle must lie wholly inside it. This pass only reads, so a
        // refusal leaves no half-merged cells.
        return mr >= Row && mc >= Col && mr + cell.RowSpan <= Row + RowCount &&
               mc + cell.ColSpan <= Col + ColCount;
    });
    if (!inside) return false;
    // Worked out before the pass below frees the cells whose widths it adds up.
    main->BestWidth = MergedBestWidth(Row, Col, RowCount, ColCount);
    ForEachGained(Row, Col, RowCount, ColCount, [&](int r, int c) {
        std::unique_ptr<TRVRTFGridCell>& slot = FRows[std::size_t(r)][std::size_t(c)];
        if (slot) {
            if (slot->Data->HasContent()) {
                MoveCellContent(*slot->Data, *main->Data);
                // The cell now holds content that came from another cell, so it no longer counts
                // as a filler. Merging empty cells leaves the mark as it was.
                main->Filler = false;
            }
            slot.reset();
        }
        FCovers[std::size_t(r)][std::size_t(c)] = {r - Row, c - Col};
        return true;
    });
    main->RowSpan = RowCount;
    main->ColSpan = ColCount;
    CheckAfterOperation();
    return true;
}

// Hands the cells of one row to the caller, who then owns them. The row stays in the count, so
// other rows keep their indexes, but reading its positions throws, and so does GetMainCell for a
// position below that one of these cells covers. A row can be taken once.
std::vector<std::unique_ptr<TRVRTFGridCell>> TRVRTFTableGrid::TakeRow(int Row) {
    if (Row < 0 || Row >= RowCount() || RowTaken(Row)) throw EZoroZudoError(errRVTableIndex);
    std::vector<std::unique_ptr<TRVRTFGridCell>> cells;
    cells.swap(FRows[std::size_t(Row)]);
    // Swapping with a temporary gives the row's memory back at once, which clear would not have to
    // do.
    std::vector<TOffset>().swap(FCovers[std::size_t(Row)]);
    return cells;
}

// ---------------------------------------------------------------- checker

AnsiString CheckRTFTableGridInvariants(const TRVRTFTableGrid& Grid) {
    int rows = Grid.RowCount(), cols = Grid.ColCount();
    // Comes first because Cell throws for the positions of a taken row.
    for (int r = 0; r < rows; ++r)
        if (Grid.RowTaken(r)) return Format("row %d was handed to a builder", {r});
    auto at = [cols](int R, int C) { return std::size_t(R) * std::size_t(cols) + std::size_t(C); };
    std::vector<int> cover(std::size_t(rows) * std::size_t(cols), 0);
    // Of each position, the cell whose spans cover it.
    std::vector<std::pair<int, int>> owner(cover.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const TRVRTFGridCell* cell = Grid.Cell(r, c);
            if (!cell) continue;
            if (!cell->Data) return Format("cell (%d, %d) has no document", {r, c});
            if (cell->RowSpan < 1 || cell->ColSpan < 1)
                return Format("cell (%d, %d) has an empty span", {r, c});
            // Must precede the counting below, which would otherwise write outside cover and
            // owner.
            if (r + cell->RowSpan > rows || c + cell->ColSpan > cols)
                return Format("cell (%d, %d) reaches out of the grid", {r, c});
            for (int rr = r; rr < r + cell->RowSpan; ++rr)
                for (int cc = c; cc < c + cell->ColSpan; ++cc) {
                    ++cover[at(rr, cc)];
                    owner[at(rr, cc)] = {r, c};
                }
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int n = cover[at(r, c)];
            // 0 is a hole that no cell covers, 2 or more means overlapping cells. After this pass
            // each entry of owner names the one cell over its position.
            if (n != 1) return Format("position (%d, %d) is covered by %d cells", {r, c, n});
        }
    // The map of covering cells agrees with the spans.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int mr = -1, mc = -1;
            try {
                Grid.GetMainCell(r, c, mr, mc);
            } catch (const EZoroZudoError&) {
                // A broken offset makes GetMainCell throw; caught here, it becomes a text that
                // tells the position.
                return Format("the map finds no cell over (%d, %d)", {r, c});
            }
            const auto [sr, sc] = owner[at(r, c)];
            if (mr != sr || mc != sc)
                return Format("the map puts the cell over (%d, %d) at (%d, %d), not (%d, %d)",
                              {r, c, mr, mc, sr, sc});
        }
    return AnsiString();
}
