// The grid of a table read from RTF: cell documents, inserting, splitting
// and deleting rows and columns with merged cells kept whole, merging, and
// the grid's invariant checker.
#include "richtext/import/rtf/RVRTFTableGrid.h"

#include <algorithm>
#include <set>

#include "richtext/engine/items/RVTextItems.h"

bool TRVRTFCellData::HasContent() const {
    if (ItemCount() == 0) return false;
    if (ItemCount() > 1) return true;
    return GetItem(0)->StyleNo < 0 || !GetItemText(0).empty() || GetItem(0)->Checkpoint;
}

void TRVRTFGridCell::AssignProperties(const TRVRTFGridCell& Source) {
    Color = Source.Color;
    BorderColor = Source.BorderColor;
    BorderLightColor = Source.BorderLightColor;
    BestWidth = Source.BestWidth;
    BestHeight = Source.BestHeight;
    VisibleBorders = Source.VisibleBorders;
    VAlign = Source.VAlign;
}

void MoveCellContent(TCustomRVData& Source, TCustomRVData& Dest) {
    auto* cell = dynamic_cast<TRVRTFCellData*>(&Source);
    if (cell ? !cell->HasContent() : Source.ItemCount() == 0) return;
    Dest.MoveItemsFrom(&Source);
}

// ---------------------------------------------------------------- the grid

void TRVRTFTableGrid::CheckIndex(int Row, int Col) const {
    if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= FColCount) throw EZoroZudoError(errRVTableIndex);
}

TRVRTFGridCell* TRVRTFTableGrid::Cell(int Row, int Col) const {
    CheckIndex(Row, Col);
    return FRows[std::size_t(Row)][std::size_t(Col)].get();
}

void TRVRTFTableGrid::GetMainCell(int Row, int Col, int& MainRow, int& MainCol) const {
    CheckIndex(Row, Col);
    const TPosition main = FCovers[std::size_t(Row)][std::size_t(Col)];
    if (main.Row < 0 || !FRows[std::size_t(main.Row)][std::size_t(main.Col)])
        throw EZoroZudoError(errRVInternal);
    MainRow = main.Row;
    MainCol = main.Col;
}

TRVRTFGridCell& TRVRTFTableGrid::MainCell(int Row, int Col) const {
    int r, c;
    GetMainCell(Row, Col, r, c);
    return *FRows[std::size_t(r)][std::size_t(c)];
}

void TRVRTFTableGrid::MapCovers() {
    const int rows = RowCount();
    FCovers.assign(FRows.size(), std::vector<TPosition>(std::size_t(FColCount)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < FColCount; ++c)
            if (const TRVRTFGridCell* cell = FRows[std::size_t(r)][std::size_t(c)].get())
                for (int rr = r; rr < std::min(r + cell->RowSpan, rows); ++rr)
                    for (int cc = c; cc < std::min(c + cell->ColSpan, FColCount); ++cc)
                        FCovers[std::size_t(rr)][std::size_t(cc)] = {r, c};
}

void TRVRTFTableGrid::InsertRows(int Index, int Count) {
    if (Index < 0 || Index > RowCount() || Count < 0) throw EZoroZudoError(errRVTableIndex);
    const bool atEnd = Index == RowCount();
    std::vector<bool> covered(std::size_t(FColCount), false);
    if (!atEnd) {
        std::set<TRVRTFGridCell*> grown;
        for (int c = 0; c < FColCount; ++c) {
            if (FRows[std::size_t(Index)][std::size_t(c)]) continue;
            int mr, mc;
            GetMainCell(Index, c, mr, mc);
            if (mr >= Index) continue;
            TRVRTFGridCell* main = FRows[std::size_t(mr)][std::size_t(mc)].get();
            if (grown.insert(main).second) main->RowSpan += Count;
            covered[std::size_t(c)] = true;
        }
    }
    std::vector<std::vector<std::unique_ptr<TRVRTFGridCell>>> rows;
    rows.resize(std::size_t(Count));
    for (auto& row : rows) {
        row.resize(std::size_t(FColCount));
        for (int c = 0; c < FColCount; ++c)
            if (!covered[std::size_t(c)]) row[std::size_t(c)] = std::make_unique<TRVRTFGridCell>(FHost);
    }
    FRows.insert(FRows.begin() + Index, std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    if (!atEnd) {
        MapCovers();
        return;
    }
    // Rows added at the end hold only cells of their own.
    for (int r = Index; r < Index + Count; ++r) {
        std::vector<TPosition>& covers = FCovers.emplace_back(std::size_t(FColCount));
        for (int c = 0; c < FColCount; ++c)
            covers[std::size_t(c)] = {r, c};
    }
}

void TRVRTFTableGrid::InsertCols(int Index, int Count) {
    if (Index < 0 || Index > FColCount || Count < 0) throw EZoroZudoError(errRVTableIndex);
    const bool atEnd = Index == FColCount;
    std::vector<bool> covered(FRows.size(), false);
    if (!atEnd) {
        std::set<TRVRTFGridCell*> grown;
        for (int r = 0; r < RowCount(); ++r) {
            if (FRows[std::size_t(r)][std::size_t(Index)]) continue;
            int mr, mc;
            GetMainCell(r, Index, mr, mc);
            if (mc >= Index) continue;
            TRVRTFGridCell* main = FRows[std::size_t(mr)][std::size_t(mc)].get();
            if (grown.insert(main).second) main->ColSpan += Count;
            covered[std::size_t(r)] = true;
        }
    }
    for (std::size_t r = 0; r < FRows.size(); ++r) {
        auto& row = FRows[r];
        std::vector<std::unique_ptr<TRVRTFGridCell>> added;
        added.resize(std::size_t(Count));
        if (!covered[r])
            for (auto& cell : added)
                cell = std::make_unique<TRVRTFGridCell>(FHost);
        row.insert(row.begin() + Index, std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    }
    FColCount += Count;
    if (!atEnd) {
        MapCovers();
        return;
    }
    // Columns added at the right edge hold only cells of their own.
    for (int r = 0; r < RowCount(); ++r)
        for (int c = Index; c < FColCount; ++c)
            FCovers[std::size_t(r)].push_back({r, c});
}

void TRVRTFTableGrid::SplitColumn(int Col) {
    if (Col < 0 || Col >= FColCount) throw EZoroZudoError(errRVTableIndex);
    std::set<TRVRTFGridCell*> grown;
    for (int r = 0; r < RowCount(); ++r)
        if (TRVRTFGridCell* main = &MainCell(r, Col); grown.insert(main).second) ++main->ColSpan;
    for (auto& row : FRows)
        row.insert(row.begin() + Col + 1, nullptr);
    ++FColCount;
    MapCovers();
}

void TRVRTFTableGrid::DeleteCols(int Index, int Count) {
    if (Index < 0 || Index >= FColCount || Count <= 0) throw EZoroZudoError(errRVTableIndex);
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
                cell.ColSpan -= std::min(c + cell.ColSpan, end) - Index;
            } else if (c >= Index && c < end) {
                if (c + cell.ColSpan > end) {
                    // The part right of the removed columns stays.
                    cell.ColSpan = c + cell.ColSpan - end;
                    FRows[std::size_t(r)][std::size_t(end)] = std::move(slot);
                } else {
                    if (TRVRTFGridCell* keeper = keepers[std::size_t(r)])
                        MoveCellContent(*cell.Data, *keeper->Data);
                    slot.reset();
                }
            }
        }
    for (auto& row : FRows)
        row.erase(row.begin() + Index, row.begin() + end);
    FColCount -= Count;
    MapCovers();
}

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
    kept.reserve(std::size_t(rows - before[std::size_t(rows)]));
    for (int r = 0; r < rows; ++r) {
        if (before[std::size_t(r) + 1] > before[std::size_t(r)]) continue;
        for (auto& cell : FRows[std::size_t(r)])
            if (cell) {
                const int last = std::min(r + cell->RowSpan, rows);
                cell->RowSpan -= before[std::size_t(last)] - before[std::size_t(r)];
            }
        kept.push_back(std::move(FRows[std::size_t(r)]));
    }
    FRows = std::move(kept);
    MapCovers();
}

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
                r = Row + ownRows - 1;
                continue;
            }
        }
        for (int c = from; c < Col + ColCount; ++c)
            if (const TRVRTFGridCell* cell = Cell(r, c)) add(cell->BestWidth);
        if (sum < 0) {
            if (!negative || sum < best) best = sum;
            negative = true;
        } else if (!negative && sum > best) {
            best = sum;
        }
    }
    return best;
}

bool TRVRTFTableGrid::MergeCells(int Row, int Col, int ColCount, int RowCount) {
    CheckIndex(Row, Col);
    RowCount = std::min(RowCount, this->RowCount() - Row);
    ColCount = std::min(ColCount, FColCount - Col);
    if (RowCount <= 1 && ColCount <= 1) return true;
    if (RowCount <= 0 || ColCount <= 0) throw EZoroZudoError(errRVTableMerge);
    TRVRTFGridCell* main = Cell(Row, Col);
    if (!main) return false;
    if (main->RowSpan >= RowCount && main->ColSpan >= ColCount) return true;
    if (main->RowSpan > RowCount || main->ColSpan > ColCount) return false;
    // Only the positions the cell gains are looked at: the rest is its own.
    const bool inside = ForEachGained(Row, Col, RowCount, ColCount, [&](int r, int c) {
        int mr, mc;
        GetMainCell(r, c, mr, mc);
        const TRVRTFGridCell& cell = *FRows[std::size_t(mr)][std::size_t(mc)];
        return mr >= Row && mc >= Col && mr + cell.RowSpan <= Row + RowCount &&
               mc + cell.ColSpan <= Col + ColCount;
    });
    if (!inside) return false;
    main->BestWidth = MergedBestWidth(Row, Col, RowCount, ColCount);
    ForEachGained(Row, Col, RowCount, ColCount, [&](int r, int c) {
        std::unique_ptr<TRVRTFGridCell>& slot = FRows[std::size_t(r)][std::size_t(c)];
        if (slot) {
            if (slot->Data->HasContent()) {
                MoveCellContent(*slot->Data, *main->Data);
                main->Filler = false;
            }
            slot.reset();
        }
        FCovers[std::size_t(r)][std::size_t(c)] = {Row, Col};
        return true;
    });
    main->RowSpan = RowCount;
    main->ColSpan = ColCount;
    return true;
}

// ---------------------------------------------------------------- checker

AnsiString CheckRTFTableGridInvariants(const TRVRTFTableGrid& Grid) {
    int rows = Grid.RowCount(), cols = Grid.ColCount();
    std::vector<int> cover(std::size_t(rows) * std::size_t(cols), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const TRVRTFGridCell* cell = Grid.Cell(r, c);
            if (!cell) continue;
            if (!cell->Data) return Format("cell (%d, %d) has no document", {r, c});
            if (cell->RowSpan < 1 || cell->ColSpan < 1)
                return Format("cell (%d, %d) has an empty span", {r, c});
            if (r + cell->RowSpan > rows || c + cell->ColSpan > cols)
                return Format("cell (%d, %d) reaches out of the grid", {r, c});
            for (int rr = r; rr < r + cell->RowSpan; ++rr)
                for (int cc = c; cc < c + cell->ColSpan; ++cc)
                    ++cover[std::size_t(rr) * std::size_t(cols) + std::size_t(cc)];
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int n = cover[std::size_t(r) * std::size_t(cols) + std::size_t(c)];
            if (n != 1) return Format("position (%d, %d) is covered by %d cells", {r, c, n});
        }
    return AnsiString();
}
