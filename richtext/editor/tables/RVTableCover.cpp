// The grid's map of main cells: for each position, how far up and left the
// cell covering it starts, mapped again only where the grid was touched,
// so that a lookup takes constant time however large a merged cell is.
#include <algorithm>
#include <climits>

#include "richtext/editor/tables/RVTable.h"

namespace {

// A position's word: rows up to its main cell in the high bits, columns
// left in the low ones; a cell's own position holds 0. A grid within the
// tables' limits always fits; a position that would not, and one no cell
// covers, hold Unknown and are walked.
constexpr int ColBits = 11;
constexpr uint32_t ColMask = (uint32_t(1) << ColBits) - 1;
constexpr uint32_t Unknown = UINT32_MAX;
static_assert(RVTableMaxCols <= int(ColMask) + 1, "a column offset fits its bits");
static_assert(RVTableMaxCells < (int64_t(1) << (32 - ColBits)) - 1, "a row offset fits its bits");

inline uint32_t Word(int Up, int Left) {
    if (Up < 0 || Left < 0 || uint32_t(Left) > ColMask || Up >= (1 << (32 - ColBits)) - 1) return Unknown;
    return uint32_t(Up) << ColBits | uint32_t(Left);
}

} // namespace

void TRVTableRows::Touch(int64_t Top, int64_t Left, int64_t Bottom, int64_t Right) const {
    auto cut = [](int64_t V) { return int(std::clamp<int64_t>(V, 0, INT32_MAX)); };
    if (Bottom <= Top || Right <= Left) return;
    if (FTop >= FBottom) {
        FTop = cut(Top), FBottom = cut(Bottom), FLeft = cut(Left), FRight = cut(Right);
        return;
    }
    FTop = std::min(FTop, cut(Top));
    FBottom = std::max(FBottom, cut(Bottom));
    FLeft = std::min(FLeft, cut(Left));
    FRight = std::max(FRight, cut(Right));
}

void TRVTableRows::ShiftTouched(int Index, int Delta) const {
    if (FTop >= FBottom) return;
    // The touched rows keep their contents: those after Index move with it.
    if (FTop > Index || (Delta > 0 && FTop == Index)) FTop = std::max(FTop + Delta, Index);
    if (FBottom > Index) FBottom = std::max(FBottom + Delta, Index);
    if (FTop >= FBottom) FTop = FBottom = FLeft = FRight = 0;
}

void TRVTableRows::EndUpdate(bool MapNow) {
    --FUpdating;
    if (MapNow) UpdateMap();
}

bool TRVTableRows::IsMapped(int Row, int Col) const {
    return FTop >= FBottom || Row < FTop || Row >= FBottom || Col < FLeft || Col >= FRight;
}

bool TRVTableRows::MappedMainCell(int Row, int Col, int& MainRow, int& MainCol) const {
    if (!IsMapped(Row, Col)) return false;
    const TRVTableRow& row = *FRows[std::size_t(Row)];
    if (Col < 0 || Col >= row.Count()) return false;
    const uint32_t word = row.FCover[std::size_t(Col)];
    if (word == Unknown) return false;
    MainRow = Row - int(word >> ColBits);
    MainCol = Col - int(word & ColMask);
    return true;
}

TRVTableCellData* TRVTableRows::MappedCell(int Row, int Col, int& MainRow, int& MainCol) const {
    if (TRVTableCellData* cell = FRows[std::size_t(Row)]->GetCell(Col)) {
        MainRow = Row;
        MainCol = Col;
        return cell;
    }
    int mr, mc;
    if (!MappedMainCell(Row, Col, mr, mc) || mr < 0 || mc < 0) return nullptr;
    const TRVTableRow& main = *FRows[std::size_t(mr)];
    TRVTableCellData* cell = mc < main.Count() ? main.GetCell(mc) : nullptr;
    // The map is a cache of the grid: a word the grid does not bear out
    // (a broken grid mapped) finds nothing, and the caller walks.
    if (!cell || int64_t(mr) + cell->RowSpan <= Row || int64_t(mc) + cell->ColSpan <= Col) return nullptr;
    MainRow = mr;
    MainCol = mc;
    return cell;
}

void TRVTableRows::UpdateMap() const {
    if (FTop >= FBottom) return;
    const int top = std::min(FTop, Count()), bottom = std::min(FBottom, Count());
    const int left = std::min(FLeft, ColCount()), right = std::min(FRight, ColCount());
    FTop = FBottom = FLeft = FRight = 0;
    if (top >= bottom || left >= right) return;
    auto width = [&](int Row) { return std::min(right, FRows[std::size_t(Row)]->Count()); };
    for (int r = top; r < bottom; ++r) {
        TRVTableRow& row = *FRows[std::size_t(r)];
        std::fill(row.FCover.begin() + std::min(left, row.Count()), row.FCover.begin() + width(r), Unknown);
    }
    // The part of a cell's rectangle inside the touched one: the rest was
    // mapped before and has not changed.
    auto paint = [&](int MainRow, int MainCol, const TRVTableCellData& Cell) {
        const int r1 = int(std::min<int64_t>(int64_t(MainRow) + Cell.RowSpan, bottom));
        const int64_t c1 = std::min<int64_t>(int64_t(MainCol) + Cell.ColSpan, right);
        for (int r = std::max(MainRow, top); r < r1; ++r) {
            TRVTableRow& row = *FRows[std::size_t(r)];
            const int end = int(std::min<int64_t>(c1, row.Count()));
            for (int c = std::max(MainCol, left); c < end; ++c)
                row.FCover[std::size_t(c)] = Word(r - MainRow, c - MainCol);
        }
    };
    // A cell that starts outside the rectangle and reaches into it covers
    // the position above its top row or left of its left column, which the
    // map still knows.
    if (top > 0)
        for (int c = left; c < width(top - 1);) {
            int mr, mc;
            const TRVTableCellData* cell = MappedCell(top - 1, c, mr, mc);
            if (!cell) {
                ++c;
                continue;
            }
            if (int64_t(mr) + cell->RowSpan > top) paint(mr, mc, *cell);
            c = int(std::max<int64_t>(c + 1, int64_t(mc) + cell->ColSpan));
        }
    if (left > 0)
        for (int r = top; r < bottom;) {
            int mr, mc;
            const TRVTableCellData* cell =
                left - 1 < FRows[std::size_t(r)]->Count() ? MappedCell(r, left - 1, mr, mc) : nullptr;
            if (!cell) {
                ++r;
                continue;
            }
            if (int64_t(mc) + cell->ColSpan > left) paint(mr, mc, *cell);
            r = int(std::max<int64_t>(r + 1, int64_t(mr) + cell->RowSpan));
        }
    for (int r = top; r < bottom; ++r) {
        const TRVTableRow& row = *FRows[std::size_t(r)];
        for (int c = left; c < width(r); ++c)
            if (const TRVTableCellData* cell = row.GetCell(c)) paint(r, c, *cell);
    }
}

int TRVTableRows::FirstMapMismatch(int Row, int Left, int Right, int MainRow, int MainCol) const {
    const TRVTableRow& row = *FRows[std::size_t(Row)];
    Right = std::min(Right, row.Count());
    for (int c = std::max(Left, 0); c < Right; ++c)
        if (row.FCover[std::size_t(c)] != Word(Row - MainRow, c - MainCol) && IsMapped(Row, c)) return c;
    return -1;
}
