// The table's layout: minimal width, column widths in pixel, per-cent and
// automatic modes, widths of merged cells spread over their columns, row
// heights, the placement of columns, rows and cell boxes, lookups, and
// the place of the controls the cells host.
#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <tuple>

#include "richtext/editor/tables/RVTablePrint.h"
#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// MulDiv in 64 bits, rounding half away from zero; 0 for a zero divisor.
int64_t MulDiv64(int64_t Value, int64_t Numerator, int64_t Denominator) {
    if (Denominator == 0) return 0;
    __int128 p = __int128(Value) * Numerator;
    bool negative = (p < 0) != (Denominator < 0);
    __int128 a = p < 0 ? -p : p, d = Denominator < 0 ? -Denominator : Denominator;
    __int128 q = (2 * a + d) / (2 * d);
    return int64_t(negative ? -q : q);
}

int32_t Clamp32(int64_t Value) {
    return int32_t(std::clamp<int64_t>(Value, INT32_MIN / 2, INT32_MAX / 2));
}

// Per cent widths are stored negated; more than 100 % is 100 %.
int64_t PercentOf(int64_t Width, int32_t BestWidth) {
    return Width * std::min<int64_t>(-int64_t(BestWidth), 100) / 100;
}

// One run of the column-width computation.
struct TWidthRun {
    TRVTableItemInfo& T;
    std::vector<int64_t> Widths;
    std::vector<int> Marks; // 0 free, 1 fixed by pixels, 2 fixed by per cent
    int64_t Sum = 0;        // what minimum-mode spreading added goes here too
    int64_t Free = 0;
    bool AllFixed = false;

    int64_t P() const { return T.ScaleX(2 * T.CellHPadding); }
    int64_t Gap() const { return T.ScaleX(T.CellHSpacing + 2 * T.CellHPadding + 2 * T.CellBorderWidth); }

    // Spreads a needed width over columns Col..Col+Span-1.
    void Spread(int Col, int Span, int64_t Need, bool MinMode, int MaxLevel, int Depth = 0) {
        int64_t p = P();
        int64_t covered = T.ScaleX(-T.CellHSpacing - 2 * T.CellBorderWidth);
        for (int c = Col; c < Col + Span; ++c)
            covered += Gap() + Widths[std::size_t(c)];
        std::vector<int> eligible;
        if (MinMode) {
            for (int c = Col; c < Col + Span; ++c)
                eligible.push_back(c);
        } else {
            for (int level = 0; level <= MaxLevel && eligible.empty(); ++level)
                for (int c = Col; c < Col + Span; ++c)
                    if (Marks[std::size_t(c)] <= level) eligible.push_back(c);
        }
        if (covered >= Need + p || eligible.empty()) return;
        int64_t extra = Need + p - covered;
        if (!MinMode && !AllFixed) {
            extra = std::min(extra, Free);
            if (extra <= 0) return;
            Free -= extra;
        }
        int64_t d = 0;
        for (int c : eligible)
            d += std::max<int64_t>(Widths[std::size_t(c)] + p, 1);
        if (!MinMode || Depth >= 31) {
            int64_t t = d + extra;
            for (int c : eligible) {
                int64_t& w = Widths[std::size_t(c)];
                // A column of no width weighs 1 to get a share, a pixel it
                // does not have: it gives that pixel back.
                int64_t weight = std::max<int64_t>(w + p, 1);
                int64_t took = MulDiv64(weight, t, d);
                int64_t nw = std::max(took - p - (w + p > 0 ? 0 : 1), w);
                if (MinMode) Sum += nw - w;
                w = nw;
                t -= took;
                d -= weight;
                if (d <= 0) break;
            }
            return;
        }
        // Equal shares: narrow columns grow to the same width first.
        int64_t t = d + extra;
        int64_t k = int64_t(eligible.size());
        std::vector<bool> in(eligible.size(), true);
        auto share = [&] { return Round(double(t) / double(k)); };
        for (std::size_t i = 0; i < eligible.size() && k > 0 && t > 0; ++i) {
            int64_t w = Widths[std::size_t(eligible[i])];
            if (w + p >= share()) {
                in[i] = false;
                --k;
                t -= w + p;
            }
        }
        for (std::size_t i = 0; i < eligible.size() && k > 0 && t > 0; ++i) {
            if (!in[i]) continue;
            int64_t& w = Widths[std::size_t(eligible[i])];
            int64_t r = share();
            if (w + p < r) {
                Sum += r - p - w;
                w = r - p;
                t -= r;
                --k;
            }
        }
        Spread(Col, Span, Need, MinMode, MaxLevel, Depth + 1);
    }
};

// The width of Span columns from Col with the gaps between them, padding
// excluded; Q0 is the gap of all N columns together.
int64_t SpannedWidth(const TRVTableItemFormattingInfo& L, int Col, int Span, int64_t Q0, int N) {
    int64_t width = MulDiv64(Q0, Span - 1, N);
    for (int c = Col; c < Col + Span; ++c)
        width += L.ColWidthList[std::size_t(c)];
    return width;
}

// The printable copy of the cell at (Row, Col) in a printed layout.
TCellPtblRVData* PrintedCell(const TRVTableItemFormattingInfo& L, int Row, int Col) {
    if (L.PrintCells.empty()) return nullptr;
    std::size_t cols = L.ColWidthList.size();
    return static_cast<TCellPtblRVData*>(L.PrintCells[std::size_t(Row) * cols + std::size_t(Col)]);
}

} // namespace

// ---------------------------------------------------------------- measures

namespace {

// What a cell's own padding adds to the table's, across and down (less
// where it has less); 0 for a cell of the table's padding.
int OwnHPadding(const TRVTableItemInfo& T, const TRVTableCellData& Cell) {
    return Cell.PaddingOf(rvcsLeft) + Cell.PaddingOf(rvcsRight) - 2 * T.CellHPadding;
}
int OwnVPadding(const TRVTableItemInfo& T, const TRVTableCellData& Cell) {
    return Cell.PaddingOf(rvcsTop) + Cell.PaddingOf(rvcsBottom) - 2 * T.CellVPadding;
}

// A cell whose own left and right padding fill the box its width gives it
// leaves its content no room, as LibreOffice lays it out: its column keeps
// that width and the content widens and heightens nothing (the cell's clip
// hides it), where the padding widened the column and the table by itself.
bool LacksRoom(const TRVTableItemInfo& T, const TRVTableCellData& Cell) {
    const int32_t left = Cell.Padding[std::size_t(rvcsLeft)], right = Cell.Padding[std::size_t(rvcsRight)];
    if (Cell.BestWidth <= 0 || (left < 0 && right < 0)) return false;
    return int64_t(left < 0 ? T.CellHPadding : left) + (right < 0 ? T.CellHPadding : right) >=
           int64_t(Cell.BestWidth) + 2 * int64_t(T.CellHPadding);
}

} // namespace

int TRVTableItemInfo::CellMinWidth(const TRVTableCellData& Cell, TCanvas* Canvas) const {
    if (LacksRoom(*this, Cell)) return 0;
    // The columns hold the table's padding; a cell's own comes on its content.
    const int own = Cell.HasOwnPadding() ? ScaleX(OwnHPadding(*this, Cell)) : 0;
    return std::max(CellContentMinWidth(Cell, Canvas) + own, 0);
}

int TRVTableItemInfo::CellContentMinWidth(const TRVTableCellData& Cell, TCanvas* Canvas) const {
    // An edited cell is measured through its editor's document.
    const TCustomRVFormattedData* edited = EditedDocument(Cell);
    const TCustomRVData& data = edited ? static_cast<const TCustomRVData&>(*edited) : *Cell.GetRVData();
    if (data.ItemCount() == 0) return 0;
    if (data.ItemCount() == 1 && data.LiveItem(0).StyleNo >= 0 && data.GetItemText(0).empty()) {
        TRVStyle* style = data.GetRVStyle();
        if (!style) return 0;
        const TParaInfo& para = *style->ParaStyles().GetItem(data.GetItemPara(0));
        return ScaleX(para.FirstIndent + para.LeftIndent + para.RightIndent);
    }
    auto* formatted = dynamic_cast<const TCustomRVFormattedData*>(&data);
    int width = formatted ? formatted->CalculateMinDocumentWidth(0, DeviceScale, Canvas) : 0;
    return width == 0 ? 10 : width;
}

int TRVTableItemInfo::CellContentHeight(const TRVTableCellData& Cell) const {
    const int own = Cell.HasOwnPadding() ? OwnVPadding(*this, Cell) : 0;
    if ((Cell.BestHeight > 0 && (Options & rvtoIgnoreContentHeight)) || LacksRoom(*this, Cell))
        return std::max(Cell.BestHeight + own, 0);
    return std::max(std::max<int>(Cell.BestHeight, CellTextHeight(Cell)) + own, 0);
}

int64_t TRVTableItemInfo::CellLayoutHeight(const TRVTableItemFormattingInfo& L, int Row, int Col) const {
    const TRVTableCellData& cell = *GetCell(Row, Col);
    if (L.PrintCells.empty() || (cell.BestHeight > 0 && (Options & rvtoIgnoreContentHeight)) ||
        LacksRoom(*this, cell))
        return ScaleY(CellContentHeight(cell));
    const TCustomRVFormattedData* printed =
        L.PrintCells[std::size_t(Row) * std::size_t(ColCount()) + std::size_t(Col)];
    int64_t content = printed ? printed->DocumentHeight : ScaleY(cell.DocumentHeight);
    const int64_t own = cell.HasOwnPadding() ? ScaleY(OwnVPadding(*this, cell)) : 0;
    return std::max<int64_t>(std::max<int64_t>(ScaleY(cell.BestHeight), content) + own, 0);
}

bool TRVTableItemInfo::AllColumnsFixed() const {
    // Asked for each table nested in a cell each time that cell is measured:
    // the usual few columns are kept without taking memory.
    constexpr uint8_t Own = 1, FixedEnd = 2;
    const std::size_t n = std::size_t(ColCount());
    std::array<uint8_t, 32> few{};
    std::vector<uint8_t> many;
    if (n > few.size()) many.assign(n, 0);
    uint8_t* marks = n > few.size() ? many.data() : few.data();
    for (int r = 0; r < RowCount(); ++r)
        for (std::size_t c = 0; c < n; ++c)
            if (TRVTableCellData* cell = GetCell(r, int(c))) {
                marks[c] |= Own;
                if (cell->BestWidth < 0) return false;
                if (cell->BestWidth > 0) marks[c + std::size_t(cell->ColSpan) - 1] |= FixedEnd;
            }
    for (std::size_t c = 0; c < n; ++c)
        if (marks[c] != (Own | FixedEnd)) return false;
    return true;
}

namespace {

struct TColumnFacts {
    int64_t MinWidth = 0;
    int64_t PixelWidth = 0;
    bool HasPercent = false;
};

std::vector<TColumnFacts> CollectColumns(const TRVTableItemInfo& T,
                                         const std::function<int64_t(const TRVTableCellData&)>& MinOf) {
    std::vector<TColumnFacts> cols(std::size_t(T.ColCount()));
    std::vector<bool> pixelKilled(cols.size(), false);
    for (int r = 0; r < T.RowCount(); ++r)
        for (int c = 0; c < T.ColCount(); ++c) {
            TRVTableCellData* cell = T.GetCell(r, c);
            if (!cell) continue;
            TColumnFacts& f = cols[std::size_t(c)];
            if (cell->BestWidth < 0) cols[std::size_t(c + cell->ColSpan - 1)].HasPercent = true;
            if (cell->ColSpan != 1) continue;
            if (!(T.Options & rvtoIgnoreContentWidth)) f.MinWidth = std::max(f.MinWidth, MinOf(*cell));
            if (cell->BestWidth < 0) pixelKilled[std::size_t(c)] = true;
            if (cell->BestWidth > 0) f.PixelWidth = std::max<int64_t>(f.PixelWidth, cell->BestWidth);
        }
    for (std::size_t c = 0; c < cols.size(); ++c)
        if (pixelKilled[c]) cols[c].PixelWidth = 0;
    return cols;
}

int64_t ColumnPercentWidth(const TRVTableItemInfo& T, int Col, int64_t Width) {
    int64_t best = 0;
    for (int r = 0; r < T.RowCount(); ++r) {
        TRVTableCellData* cell = T.GetCell(r, Col);
        if (cell && cell->ColSpan == 1 && cell->BestWidth < 0)
            best = std::max(best, PercentOf(Width, cell->BestWidth));
    }
    return best;
}

int64_t HorizontalOverhead(const TRVTableItemInfo& T) {
    int64_t n = T.ColCount();
    return T.ScaleX(Clamp32((n - 1) * T.CellHSpacing + 2 * (int64_t(T.BorderWidth) + T.BorderHSpacing) +
                            2 * n * T.CellBorderWidth));
}

int64_t AllPaddings(const TRVTableItemInfo& T) {
    return T.ScaleX(Clamp32(2 * int64_t(T.ColCount()) * T.CellHPadding));
}

// The gaps of all columns together: paddings, cell borders and spacing.
int64_t AllColumnGaps(const TRVTableItemInfo& T) {
    return T.ScaleX(Clamp32(int64_t(T.ColCount()) *
                            (2 * (int64_t(T.CellHPadding) + T.CellBorderWidth) + T.CellHSpacing)));
}

} // namespace

int TRVTableItemInfo::GetMinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas* Canvas,
                                  TCustomRVData*) const {
    return MinWidth(Resolution, Canvas, !GivesWayToItsCell());
}

namespace {

// What the content of a table's cells needs: the columns' facts and, in
// row order, what each merged cell's content needs (none when the table
// ignores its content's width). Measuring is the costly part of finding a
// minimal width: a cell holding a table measures all of it.
struct TContentNeeds {
    std::vector<TColumnFacts> Columns;
    std::vector<int64_t> Merged;
};

TContentNeeds MeasureContent(const TRVTableItemInfo& T,
                             const std::function<int64_t(const TRVTableCellData&)>& MinOf) {
    TContentNeeds needs;
    needs.Columns = CollectColumns(T, MinOf);
    for (int r = 0; r < T.RowCount(); ++r)
        for (int c = 0; c < T.ColCount(); ++c) {
            TRVTableCellData* cell = T.GetCell(r, c);
            if (!cell || cell->ColSpan <= 1) continue;
            needs.Merged.push_back((T.Options & rvtoIgnoreContentWidth) ? 0 : MinOf(*cell));
        }
    return needs;
}

// What a measure-once scope keeps: each table's needs, by the resolution
// and canvas it was measured for.
using TMeasureKey = std::tuple<const TRVTableItemInfo*, const TRVScreenDeviceResolution*, const TCanvas*>;
thread_local std::map<TMeasureKey, TContentNeeds> MeasuredOnce;
thread_local bool MeasuringOnce = false;

// The needs of T's content measured on Canvas at T's resolution now: kept
// while a measure-once scope lives.
TContentNeeds MeasuredContent(const TRVTableItemInfo& T, const TCanvas* Canvas,
                              const std::function<int64_t(const TRVTableCellData&)>& MinOf) {
    auto measure = [&] { return MeasureContent(T, MinOf); };
    if (!MeasuringOnce) return measure();
    const TMeasureKey key{&T, T.DeviceScale, Canvas};
    if (auto found = MeasuredOnce.find(key); found != MeasuredOnce.end()) return found->second;
    TContentNeeds needs = measure();
    return MeasuredOnce.insert_or_assign(key, std::move(needs)).first->second;
}

// The minimal width the content needs, with the table's own widths
// (OwnWidths) or without them.
int MinWidthOf(TRVTableItemInfo& T, const TContentNeeds& Needs, bool OwnWidths) {
    const bool pixels = OwnWidths && T.BestWidth == 0;
    TWidthRun run{T, {}, std::vector<int>(Needs.Columns.size(), 0)};
    run.Widths.reserve(Needs.Columns.size());
    for (const TColumnFacts& f : Needs.Columns) {
        int64_t w = f.MinWidth;
        if (pixels) w = std::max<int64_t>(w, T.ScaleX(Clamp32(f.PixelWidth)));
        run.Widths.push_back(w);
        run.Sum += w;
    }
    std::size_t merged = 0;
    for (int r = 0; r < T.RowCount(); ++r)
        for (int c = 0; c < T.ColCount(); ++c) {
            TRVTableCellData* cell = T.GetCell(r, c);
            if (!cell || cell->ColSpan <= 1) continue;
            int64_t need = Needs.Merged[merged++];
            if (pixels) need = std::max<int64_t>(need, T.ScaleX(cell->BestWidth));
            run.Spread(c, cell->ColSpan, need, true, 0);
        }
    int64_t result = AllPaddings(T) + HorizontalOverhead(T) + run.Sum;
    return Clamp32(OwnWidths ? std::max<int64_t>(result, T.ScaleX(T.BestWidth)) : result);
}

} // namespace

int TRVTableItemInfo::MinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas* Canvas,
                               bool OwnWidths) const {
    auto* self = const_cast<TRVTableItemInfo*>(this);
    const TRVScreenDeviceResolution* saved = DeviceScale;
    self->DeviceScale = Resolution;
    TScopeGuard restore([&] { self->DeviceScale = saved; });
    if (Rows.IsEmpty()) return ScaleX(2 * (BorderWidth + BorderHSpacing));
    FWidthFixed = -1;
    return MinWidthOf(
        *self,
        MeasuredContent(*this, Canvas,
                        [&](const TRVTableCellData& Cell) { return CellMinWidth(Cell, Canvas); }),
        OwnWidths);
}

TRVTableMeasureOnce::TRVTableMeasureOnce() : FOutermost(!MeasuringOnce) {
    MeasuringOnce = true;
}

TRVTableMeasureOnce::~TRVTableMeasureOnce() {
    if (!FOutermost) return;
    MeasuringOnce = false;
    MeasuredOnce.clear();
}

bool TRVTableItemInfo::GivesWayToItsCell() const {
    const TCustomRVData* host = Rows.HostData;
    if (!host) return false;
    if (auto* cell = dynamic_cast<const TRVTableCellData*>(host)) {
        const TRVTableItemInfo* table = cell->GetTable();
        return table && table->WidthFixed();
    }
    // The editor of a cell tells where the cell lies.
    int itemNo = -1;
    std::unique_ptr<TRVStoreSubRVData> location;
    host->GetParentInfo(itemNo, location);
    const TCustomRVData* outer = host->GetOuterParentData();
    if (itemNo < 0 || !dynamic_cast<const TRVTableStoreSubRVData*>(location.get()) || !outer ||
        itemNo >= outer->ItemCount())
        return false;
    const auto* table = dynamic_cast<const TRVTableItemInfo*>(outer->GetItem(itemNo));
    return table && table->WidthFixed();
}

bool TRVTableItemInfo::WidthFixed() const {
    if (FWidthFixed < 0) FWidthFixed = BestWidth > 0 || (BestWidth == 0 && AllColumnsFixed());
    return FWidthFixed > 0;
}

// ---------------------------------------------------------------- the layout

void TRVTableItemInfo::AdjustToDocWidth(int DocWidth, TRVDrawLineInfo& DrawItem, bool, bool, TCanvas& Canvas,
                                        TCustomRVData*, const TRVScreenDeviceResolution*, bool, int& Descent,
                                        int& HShift) {
    Descent = HShift = 0;
    // A printout lays the table out again at the device, leaving the
    // screen's layout and cells as they are.
    if (auto* printed = dynamic_cast<TRVTablePrintInfo*>(&DrawItem)) {
        const TRVScreenDeviceResolution* saved = DeviceScale;
        DeviceScale = &printed->Resolution;
        TScopeGuard restore([&] { DeviceScale = saved; });
        printed->PrintLayout.TotalWidth = 0;
        BuildLayout(DocWidth, printed->PrintLayout, true, Canvas);
        printed->Width = printed->PrintLayout.TotalWidth;
        printed->Height = printed->PrintLayout.TotalHeight;
        return;
    }
    if (TableState & rvtsFormatInplace) {
        TableState &= uint16_t(~rvtsFormatInplace);
        FormatInfo.TotalWidth = 0;
    }
    BuildLayout(DocWidth, FormatInfo, false, Canvas);
    DrawItem.Width = FormatInfo.TotalWidth;
    DrawItem.Height = FormatInfo.TotalHeight;
}

// One layout of the table at a width: the columns' widths from their
// minimums, then per cents, pixels and what is left over, then the rows'
// heights, rows spanned by a cell growing to hold it.
class TRVTableItemInfo::TLayoutBuild {
public:
    TLayoutBuild(TRVTableItemInfo& Table, int Width, TRVTableItemFormattingInfo& Layout, TCanvas& Canvas)
        : T(Table), Width(Width), L(Layout), Canvas(Canvas),
          N(Table.ColCount()), Columns{Table, {}, std::vector<int>(std::size_t(N), 0)} {}

    void Run(bool Force) {
        if (T.Rows.IsEmpty()) return LayOutEmpty();
        TakeTarget();
        if (Target != 0 && Target == L.TotalWidth && !Force) return;
        L.Clear();
        TakeMinimums();
        if (Fixed || Columns.Sum < K) {
            if (!Fixed) {
                PercentColumns();
                PercentMergedCells();
            }
            PixelColumns();
            PixelMergedCells();
            ShareWhatIsLeft();
        } else {
            Total += Columns.Sum - K;
        }
        L.TotalWidth = Clamp32(Total);
        for (int64_t width : Columns.Widths)
            L.ColWidthList.push_back(Clamp32(width));
        T.PlaceColumns(L, Canvas);
        RowHeights();
        GrowSpannedRows();
        L.TotalHeight = Clamp32(Height);
        T.PlaceRows(L);
    }

private:
    TRVTableItemInfo& T;
    int Width;
    TRVTableItemFormattingInfo& L;
    TCanvas& Canvas;
    int N;
    TWidthRun Columns;
    std::vector<TColumnFacts> Facts;
    int64_t Target = 0;
    bool Fixed = false; // every column has a pixel width: the table takes their sum
    int64_t Total = 0;
    int64_t K = 0; // the columns' share of the target, without paddings
    int64_t V = 0; // what per cents are of
    int64_t P2 = 0;
    int64_t Height = 0;
    bool Printed = false;
    bool FMeasured = false;
    TContentNeeds FNeeds;

    void LayOutEmpty() {
        L.Clear();
        L.TotalWidth = T.ScaleX(2 * (T.BorderWidth + T.BorderHSpacing));
        L.TotalHeight = T.ScaleY(2 * (T.BorderWidth + T.BorderVSpacing));
    }

    // The content is measured once a layout, whatever asks: the target and
    // the columns' minimums, each of a table nested in a cell measuring
    // all that table holds.
    const TContentNeeds& Needs() {
        if (!FMeasured) {
            FNeeds = MeasuredContent(
                T, &Canvas, [&](const TRVTableCellData& Cell) { return T.CellMinWidth(Cell, &Canvas); });
            FMeasured = true;
        }
        return FNeeds;
    }

    int64_t MinWidth(bool OwnWidths) { return MinWidthOf(T, Needs(), OwnWidths); }

    void TakeTarget() {
        const bool allFixed = T.BestWidth == 0 && T.AllColumnsFixed();
        T.FWidthFixed = (T.BestWidth > 0 || allFixed) ? 1 : 0;
        // A table wider than the room of its cell of fixed width takes the
        // room, as LibreOffice fits it, rather than widen the outer table.
        const bool givesWay = Width > 0 && T.GivesWayToItsCell();
        auto room = [&] { return std::max<int64_t>(MinWidth(false), Width); };
        if (T.BestWidth > 0) {
            Target = T.ScaleX(T.BestWidth);
            if (givesWay && Target > Width) Target = room();
        } else if (T.BestWidth < 0) {
            Target = PercentOf(std::max(Width, 0), T.BestWidth);
        } else if (allFixed) {
            if (givesWay && MinWidth(true) > Width) {
                Target = room();
            } else {
                Target = 0;
                Fixed = true;
            }
        } else {
            Target = std::max<int64_t>(MinWidth(!T.GivesWayToItsCell()), Width);
        }
    }

    void TakeMinimums() {
        Total = Target;
        int64_t overhead = HorizontalOverhead(T), paddings = AllPaddings(T);
        K = Fixed ? 0 : Target - overhead - paddings;
        V = Fixed ? 0 : Target - overhead;
        Facts = Needs().Columns;
        Columns.AllFixed = Fixed;
        for (const TColumnFacts& f : Facts) {
            Columns.Widths.push_back(f.MinWidth);
            Columns.Sum += f.MinWidth;
        }
        // In a table of fixed columns a merged cell gets at least its pixel
        // width later; its content, when that holds it, widens no column
        // now, where equal shares would widen a narrow one.
        if (!(T.Options & rvtoIgnoreContentWidth)) {
            std::size_t merged = 0;
            EachMerged([&](TRVTableCellData& Cell, int C) {
                const int64_t need = Needs().Merged[merged++];
                if (Fixed && T.ScaleX(Cell.BestWidth) >= need) return;
                Columns.Spread(C, Cell.ColSpan, need, true, 0);
            });
        }
        P2 = T.ScaleX(2 * T.CellHPadding);
    }

    template <class F> void EachMerged(F Step) {
        for (int r = 0; r < T.RowCount(); ++r)
            for (int c = 0; c < N; ++c)
                if (TRVTableCellData* cell = T.GetCell(r, c); cell && cell->ColSpan > 1) Step(*cell, c);
    }

    void PercentColumns() {
        std::vector<int>& marks = Columns.Marks;
        std::vector<int64_t>& w = Columns.Widths;
        int64_t& f = Columns.Free;
        f = K - Columns.Sum;
        std::vector<int64_t> wanted(static_cast<std::size_t>(N));
        int64_t x = 0, d = 0;
        for (int c = 0; c < N; ++c) {
            wanted[std::size_t(c)] = std::max<int64_t>(ColumnPercentWidth(T, c, V) - P2, 0);
            if (w[std::size_t(c)] < wanted[std::size_t(c)]) {
                f += w[std::size_t(c)];
                x += w[std::size_t(c)];
                d += wanted[std::size_t(c)];
            }
        }
        if (d == 0) return;
        d = std::max(d, f);
        for (int c = 0; c < N; ++c) {
            int64_t want = wanted[std::size_t(c)];
            if (want <= 0) continue;
            int64_t old = w[std::size_t(c)];
            if (old < want) {
                int64_t share = MulDiv64(want, f, d);
                int64_t nw = std::max(std::min(share, old + f - x), old);
                if (share > 0) marks[std::size_t(c)] = 2;
                w[std::size_t(c)] = nw;
                f -= nw;
                x -= old;
                d -= want;
                if (f == 0 && x == 0) break;
            } else {
                marks[std::size_t(c)] = 2;
            }
        }
    }

    void PercentMergedCells() {
        EachMerged([&](TRVTableCellData& Cell, int C) {
            if (Cell.BestWidth >= 0 || Columns.Free <= 0) return;
            Columns.Spread(C, Cell.ColSpan, PercentOf(V, Cell.BestWidth) - P2, false, 2);
            MarkFree(C, Cell.ColSpan, 2);
        });
    }

    void MarkFree(int Col, int Span, int Mark) {
        for (int cc = Col; cc < Col + Span; ++cc)
            if (Columns.Marks[std::size_t(cc)] == 0) Columns.Marks[std::size_t(cc)] = Mark;
    }

    void PixelColumns() {
        std::vector<int>& marks = Columns.Marks;
        std::vector<int64_t>& w = Columns.Widths;
        int64_t& f = Columns.Free;
        if (Fixed) {
            for (int c = 0; c < N; ++c)
                if (marks[std::size_t(c)] == 0 && Facts[std::size_t(c)].PixelWidth > 0) {
                    marks[std::size_t(c)] = 1;
                    w[std::size_t(c)] = std::max<int64_t>(
                        w[std::size_t(c)], T.ScaleX(Clamp32(Facts[std::size_t(c)].PixelWidth)));
                }
            return;
        }
        if (f <= 0) return;
        std::vector<int64_t> weight(static_cast<std::size_t>(N), 0);
        int64_t d = 0;
        for (int c = 0; c < N; ++c)
            if (marks[std::size_t(c)] == 0 && Facts[std::size_t(c)].PixelWidth > 0) {
                marks[std::size_t(c)] = 1;
                int64_t px = T.ScaleX(Clamp32(Facts[std::size_t(c)].PixelWidth));
                if (w[std::size_t(c)] < px) {
                    f += w[std::size_t(c)];
                    weight[std::size_t(c)] = px;
                    d += px;
                }
            }
        int64_t r = std::min(f, d);
        for (int c = 0; c < N && d > 0; ++c) {
            if (!weight[std::size_t(c)]) continue;
            int64_t nw = std::max(std::min(MulDiv64(weight[std::size_t(c)], r, d), f), w[std::size_t(c)]);
            w[std::size_t(c)] = nw;
            f -= nw;
            r -= nw;
            d -= weight[std::size_t(c)];
        }
    }

    // A merged cell with one column of no width of its own settles that
    // column first, and a column it settles may leave one to the next cell:
    // rows whose boundaries part (cells 2000 twips wide, every second row
    // 100 twips right) give the narrow columns between their boundaries
    // the width those leave, where cells taken in row order would share
    // their width with a narrow column, and the rows would stand apart.
    // The other cells then spread their widths in row order.
    void PixelMergedCells() {
        auto spread = [&](TRVTableCellData& Cell, int C) {
            if (Cell.BestWidth <= 0 || !(Fixed || Columns.Free > 0)) return;
            Columns.Spread(C, Cell.ColSpan, T.ScaleX(Cell.BestWidth), false, 1);
            MarkFree(C, Cell.ColSpan, 1);
        };
        SettleColumnsOneByOne(spread);
        EachMerged(spread);
    }

    template <class F> void SettleColumnsOneByOne(F Spread) {
        struct TMerged {
            TRVTableCellData* Cell;
            int Col;
            int Free; // its columns still unmarked
        };
        std::vector<TMerged> cells;
        // The cells over each column, as indexes into cells.
        std::vector<std::vector<int>> over(static_cast<std::size_t>(N));
        EachMerged([&](TRVTableCellData& Cell, int C) {
            if (Cell.BestWidth <= 0) return;
            int free = 0;
            for (int c = C; c < C + Cell.ColSpan; ++c)
                if (Columns.Marks[std::size_t(c)] == 0) {
                    ++free;
                    over[std::size_t(c)].push_back(int(cells.size()));
                }
            cells.push_back({&Cell, C, free});
        });
        std::vector<int> ready;
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i].Free == 1) ready.push_back(int(i));
        std::vector<int> marked;
        while (!ready.empty()) {
            TMerged& m = cells[std::size_t(ready.back())];
            ready.pop_back();
            if (m.Free != 1) continue;
            marked.clear();
            for (int c = m.Col; c < m.Col + m.Cell->ColSpan; ++c)
                if (Columns.Marks[std::size_t(c)] == 0) marked.push_back(c);
            Spread(*m.Cell, m.Col);
            for (int c : marked) {
                if (Columns.Marks[std::size_t(c)] == 0) continue;
                for (int i : over[std::size_t(c)])
                    if (--cells[std::size_t(i)].Free == 1) ready.push_back(i);
                over[std::size_t(c)].clear();
            }
        }
    }

    // Columns of no width of their own share it equally; else the
    // per-cent columns (or, with pixel columns, the others) by weight.
    void ShareWhatIsLeft() {
        std::vector<int>& marks = Columns.Marks;
        std::vector<int64_t>& w = Columns.Widths;
        int64_t& f = Columns.Free;
        if (Fixed) {
            Total = HorizontalOverhead(T) + AllPaddings(T) + std::accumulate(w.begin(), w.end(), int64_t(0));
            return;
        }
        if (f <= 0) return;
        int unmarked = int(std::count(marks.begin(), marks.end(), 0));
        bool pixels = std::count(marks.begin(), marks.end(), 1) > 0;
        if (unmarked > 0) {
            for (int c = 0; c < N && f >= 1; ++c)
                if (marks[std::size_t(c)] == 0) {
                    int64_t add = f / unmarked--;
                    w[std::size_t(c)] += add;
                    f -= add;
                }
            return;
        }
        std::vector<int64_t> weight(static_cast<std::size_t>(N), 0);
        for (int c = 0; c < N; ++c) {
            const TColumnFacts& facts = Facts[std::size_t(c)];
            if (!pixels)
                weight[std::size_t(c)] =
                    facts.HasPercent ? std::max<int64_t>(ColumnPercentWidth(T, c, V) - P2, 1) : 0;
            else
                weight[std::size_t(c)] = facts.HasPercent ? 0 : std::max<int64_t>(facts.PixelWidth, 1);
        }
        int64_t sum = std::accumulate(weight.begin(), weight.end(), int64_t(0));
        for (int c = 0; c < N && f >= 1 && sum > 0; ++c) {
            int64_t wt = weight[std::size_t(c)];
            if (!wt) continue;
            int64_t add = MulDiv64(f, wt, sum);
            if (!pixels) add = std::min(add, f);
            w[std::size_t(c)] += add;
            f -= add;
            sum -= wt;
        }
    }

    // Each row as high as its tallest cell that spans no other row.
    void RowHeights() {
        int m = T.RowCount();
        int64_t q = T.CellVPadding, b = T.CellBorderWidth;
        Height = T.ScaleY(Clamp32(2 * (m * q + T.BorderWidth + T.BorderVSpacing) +
                                  (int64_t(m) - 1) * T.CellVSpacing + 2 * m * b));
        Printed = !L.PrintCells.empty();
        for (int r = 0; r < m; ++r) {
            int h = 0;
            for (int c = 0; c < N; ++c)
                if (TRVTableCellData* cell = T.GetCell(r, c); cell && cell->RowSpan <= 1)
                    h = Printed ? std::max<int>(h, Clamp32(T.CellLayoutHeight(L, r, c)))
                                : std::max(h, T.CellContentHeight(*cell));
            if (Printed)
                h = h == 0 ? T.ScaleY(10) : h;
            else
                h = T.ScaleY(h == 0 ? 10 : h);
            L.RowHeightList.push_back(h);
            Height += h;
        }
    }

    void GrowSpannedRows() {
        for (int r = 0; r < T.RowCount(); ++r)
            for (int c = 0; c < N; ++c)
                if (TRVTableCellData* cell = T.GetCell(r, c); cell && cell->RowSpan > 1)
                    GrowRowsFor(*cell, r, c);
    }

    // The rows a cell spans grow by what it lacks, the rows where no other
    // cell ends taking it first.
    void GrowRowsFor(const TRVTableCellData& Cell, int R, int C) {
        int64_t q = T.CellVPadding, b = T.CellBorderWidth;
        int64_t vgap = T.ScaleY(Clamp32(T.CellVSpacing + 2 * q + 2 * b));
        int last = R + Cell.RowSpan - 1;
        int64_t need = Printed ? T.CellLayoutHeight(L, R, C) + T.ScaleY(Clamp32(2 * q))
                               : T.ScaleY(Clamp32(T.CellContentHeight(Cell) + 2 * q));
        int64_t covered = T.ScaleY(Clamp32(-T.CellVSpacing - 2 * b));
        for (int rr = R; rr <= last; ++rr)
            covered += vgap + L.RowHeightList[std::size_t(rr)];
        if (covered >= need) return;
        int64_t extra = need - covered;
        Height += extra;
        std::vector<bool> closed(std::size_t(Cell.RowSpan), false);
        for (int rr = R; rr <= last; ++rr)
            for (int cc = 0; cc < N; ++cc)
                if (TRVTableCellData* other = T.GetCell(rr, cc); other && rr + other->RowSpan - 1 <= last)
                    closed[std::size_t(rr - R)] = true;
        bool someOpen = std::find(closed.begin(), closed.end(), false) != closed.end();
        int64_t totalH = 0;
        for (int rr = R; rr <= last; ++rr)
            if (!someOpen || !closed[std::size_t(rr - R)]) totalH += L.RowHeightList[std::size_t(rr)];
        for (int rr = R; rr <= last && totalH > 0; ++rr) {
            if (someOpen && closed[std::size_t(rr - R)]) continue;
            int64_t h = L.RowHeightList[std::size_t(rr)];
            int64_t gain = MulDiv64(h, extra, totalH);
            L.RowHeightList[std::size_t(rr)] = Clamp32(h + gain);
            extra -= gain;
            totalH -= h;
        }
    }
};

void TRVTableItemInfo::BuildLayout(int Width, TRVTableItemFormattingInfo& L, bool Force, TCanvas& Canvas) {
    if (&L == &FormatInfo) FormatWidth = Width;
    TLayoutBuild(*this, Width, L, Canvas).Run(Force);
}

std::vector<int> TRVTableItemInfo::CellWidthsAt(int Width, TCanvas& Canvas) {
    TRVTableItemFormattingInfo layout;
    BuildLayout(Width, layout, true, Canvas);
    return CellWidthsIn(layout);
}

std::vector<int> TRVTableItemInfo::CellWidthsIn(const TRVTableItemFormattingInfo& Layout) const {
    const int n = ColCount();
    std::vector<int> widths(std::size_t(RowCount()) * std::size_t(n), -1);
    if (Layout.ColWidthList.size() != std::size_t(n)) return widths;
    const int64_t q0 = AllColumnGaps(*this);
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < n; ++c)
            if (const TRVTableCellData* cell = GetCell(r, c))
                widths[std::size_t(r) * std::size_t(n) + std::size_t(c)] =
                    Clamp32(SpannedWidth(Layout, c, cell->ColSpan, q0, n));
    return widths;
}

void TRVTableItemInfo::PlaceColumns(TRVTableItemFormattingInfo& L, TCanvas& Canvas) {
    int n = ColCount();
    int64_t q0 = AllColumnGaps(*this);
    int64_t q = q0;
    int64_t x = ScaleX(BorderWidth + BorderHSpacing + CellBorderWidth);
    for (int c = 0; c < n; ++c) {
        L.ColLeftList.push_back(Clamp32(x));
        int64_t share = q / (n - c);
        x += L.ColWidthList[std::size_t(c)] + share;
        q -= share;
    }
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < n; ++c) {
            TRVTableCellData* cell = GetCell(r, c);
            if (!cell) continue;
            int64_t width = ScaleX(2 * CellHPadding) + SpannedWidth(L, c, cell->ColSpan, q0, n);
            if (&L == &FormatInfo) {
                cell->CellLeft = L.ColLeftList[std::size_t(c)];
                cell->CellWidth = Clamp32(width);
            } else if (auto* printed = PrintedCell(L, r, c)) {
                printed->Left = L.ColLeftList[std::size_t(c)] + cell->ScaledPaddingOf(rvcsLeft);
                printed->Width = std::max(
                    Clamp32(width) - ScaleX(cell->PaddingOf(rvcsLeft) + cell->PaddingOf(rvcsRight)), 1);
            }
        }
    FormatCells(L, Canvas);
}

void TRVTableItemInfo::FormatCells(TRVTableItemFormattingInfo& L, TCanvas& Canvas) {
    if (&L != &FormatInfo) {
        for (int r = 0; r < RowCount(); ++r)
            for (int c = 0; c < ColCount(); ++c)
                if (TCellPtblRVData* printed = PrintedCell(L, r, c)) {
                    printed->ResetFormatting();
                    printed->FormatDocument(false, true, true, 0, &Canvas, false, true, false);
                }
        return;
    }
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c)) {
                cell->SetWidth(std::max(cell->GetWidth(), 1));
                cell->FormatDocument(false, true, true, 0, &Canvas, false, false, false);
            }
}

void TRVTableItemInfo::PlaceRows(TRVTableItemFormattingInfo& L) {
    int m = RowCount();
    int64_t q0 = ScaleY(Clamp32(int64_t(m) * (2 * (int64_t(CellVPadding) + CellBorderWidth) + CellVSpacing)));
    int64_t q = q0;
    int64_t y = ScaleY(BorderWidth + BorderVSpacing + CellBorderWidth);
    for (int r = 0; r < m; ++r) {
        L.RowTopList.push_back(Clamp32(y));
        int64_t share = q / (m - r);
        y += L.RowHeightList[std::size_t(r)] + share;
        q -= share;
    }
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < ColCount(); ++c) {
            TRVTableCellData* cell = GetCell(r, c);
            if (!cell) continue;
            int64_t height = ScaleY(2 * CellVPadding) + MulDiv64(q0, cell->RowSpan - 1, m);
            for (int rr = r; rr < r + cell->RowSpan; ++rr)
                height += L.RowHeightList[std::size_t(rr)];
            if (&L == &FormatInfo) {
                cell->CellTop = L.RowTopList[std::size_t(r)];
                cell->CellHeight = Clamp32(height);
            } else if (TCellPtblRVData* printed = PrintedCell(L, r, c)) {
                printed->Top = L.RowTopList[std::size_t(r)] + cell->ScaledPaddingOf(rvcsTop);
                printed->Height = std::max(
                    Clamp32(height) - ScaleY(cell->PaddingOf(rvcsTop) + cell->PaddingOf(rvcsBottom)), 0);
            }
        }
}

// ---------------------------------------------------------------- lookups

int TRVTableItemInfo::ColAt(int X) const {
    const auto& left = FormatInfo.ColLeftList;
    const auto& width = FormatInfo.ColWidthList;
    for (std::size_t c = 0; c < left.size() && c < width.size(); ++c) {
        if (X < left[c]) return -1;
        if (int64_t(left[c]) + width[c] >= X) return int(c);
    }
    return -1;
}

int TRVTableItemInfo::RowAt(int Y) const {
    const auto& top = FormatInfo.RowTopList;
    const auto& height = FormatInfo.RowHeightList;
    for (std::size_t r = 0; r < top.size() && r < height.size(); ++r) {
        if (Y < top[r]) return -1;
        if (int64_t(top[r]) + height[r] >= Y) return int(r);
    }
    return -1;
}

int TRVTableItemInfo::FindInSortedList(int Value, const std::vector<int32_t>& List) {
    if (List.size() < 2) return 0;
    if (Value >= List.back()) return int(List.size()) - 1;
    auto it = std::lower_bound(List.begin(), List.end(), Value);
    return it == List.begin() ? 0 : int(it - List.begin()) - 1;
}

void TRVTableItemInfo::PlaceAt(int X, int Y, bool) {
    // The editor moves and sizes with its cell after every layout.
    if (InplaceEditor && !FEditorParked && InGrid(*this, EditRow, EditCol))
        if (TRVTableCellData* cell = GetCell(EditRow, EditCol)) {
            int vshift = cell->GetVShift();
            PlaceInplaceEditor(X + cell->CellLeft, std::clamp(Y + cell->CellTop + vshift, -10000, 10000),
                               cell->CellWidth, cell->CellHeight - vshift);
        }
    ClientLeft = X;
    ClientTop = Y;
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            // A cell edited in place lends its items to the editor, which
            // places them itself.
            if (TRVTableCellData* cell = GetCell(r, c); cell && cell->GetRVData() == cell)
                cell->PlaceControls();
}
