// Merging the rows of an RTF table into one grid: boundaries a few twips
// apart shared, the grid built once every row's boundaries are known, with
// earlier rows keeping their look over columns later rows add, cells
// spanning columns and merged with their neighbours, and the table's look
// worked out from what the rows gave.
#include "richtext/import/rtf/RVRTFTableAssembler.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// A width for cells that have content but no boundary of their own.
constexpr int DefaultCellWidth = 1440;

} // namespace

TRVRTFTableAssembler::TRVRTFTableAssembler(TCustomRVData* AHost, double ATwipsToPixels,
                                           std::function<void(TRVRTFCellData& Cell)> AFillEmptyCell)
    : FHost(AHost), FTwipsToPixels(ATwipsToPixels), FFillEmptyCell(std::move(AFillEmptyCell)),
      FGrid(std::make_unique<TRVRTFTableGrid>(AHost)) {
    FCollector.push_back(std::make_unique<TRVRTFCellData>(FHost));
}

int TRVRTFTableAssembler::ToPixels(double Twips) const {
    return int(std::lround(Twips * FTwipsToPixels));
}

int TRVRTFTableAssembler::WidthToPixels(int Twips) const {
    return Twips > 0 ? std::max(ToPixels(Twips), 1) : ToPixels(Twips);
}

int TRVRTFTableAssembler::SpanToPixels(int A, int B) const {
    return std::max(ToPixels(FBounds[std::size_t(B)]) - ToPixels(FBounds[std::size_t(A)]), 1);
}

void TRVRTFTableAssembler::NextCell() {
    if (int(FCollector.size()) < RVRTFMaxCellsPerRow) {
        FCollector.push_back(std::make_unique<TRVRTFCellData>(FHost));
        return;
    }
    // Beyond the limit the content of the last cell goes on in it, as one
    // more paragraph.
}

std::vector<std::unique_ptr<TRVRTFCellData>> TRVRTFTableAssembler::TakeCollectedRow() {
    std::vector<std::unique_ptr<TRVRTFCellData>> cells = std::move(FCollector);
    FCollector.clear();
    FCollector.push_back(std::make_unique<TRVRTFCellData>(FHost));
    return cells;
}

void TRVRTFTableAssembler::TakeOverRow(std::vector<std::unique_ptr<TRVRTFCellData>> Cells) {
    if (!Cells.empty()) FCollector = std::move(Cells);
}

int TRVRTFTableAssembler::BoundaryIndex(int X, int Above, int Next) const {
    const int64_t from = std::max<int64_t>(int64_t(X) - RVRTFBoundaryTolerance, int64_t(Above) + 1);
    // The nearest boundary from `from` to To.
    auto nearest = [&](int64_t To) {
        int best = -1;
        int64_t bestDistance = 0;
        for (auto it = std::lower_bound(FBounds.begin(), FBounds.end(), from);
             it != FBounds.end() && *it <= To; ++it) {
            const int64_t distance = std::abs(int64_t(*it) - X);
            if (best < 0 || distance < bestDistance) {
                best = int(it - FBounds.begin());
                bestDistance = distance;
            }
        }
        return best;
    };
    int best = nearest(int64_t(X) + RVRTFBoundaryTolerance);
    // A boundary that the row's next edge lies nearer, and that edge has no
    // other to take, stays that edge's: the narrow cell between them keeps
    // its own. Where the next edge has another, the row keeps in line with
    // the rows above.
    if (best >= 0 && Next > X) {
        const int b = FBounds[std::size_t(best)];
        if (std::abs(int64_t(Next) - b) < std::abs(int64_t(X) - b) && BoundaryIndex(Next, b) < 0)
            best = nearest(int64_t(b) - 1);
    }
    return best;
}

void TRVRTFTableAssembler::ResetCell(int Row, int Col) {
    TRVRTFGridCell* cell = FGrid->Cell(Row, Col);
    if (!cell) return;
    cell->VisibleBorders = {false, false, false, false};
    cell->Data->Clear();
    cell->Filler = true;
    // As wide as its columns: no width of its own would let the layout give
    // it the table's free room, spreading a table whose rows start or end
    // apart over the whole window.
    cell->BestWidth = SpanToPixels(Col, Col + cell->ColSpan);
}

int TRVRTFTableAssembler::EnsureBoundary(int X, int Above, int Next) {
    if (int index = BoundaryIndex(X, Above, Next); index >= 0) return index;
    const int k = int(std::lower_bound(FBounds.begin(), FBounds.end(), X) - FBounds.begin());
    // A column at the left or right edge: the rows read before get one
    // empty cell over it, made when the grid is built.
    if (FRowsAdded > 0 && !FBounds.empty() && (k == 0 || k == int(FBounds.size())))
        FEdgeFillers.push_back(k == 0 ? TEdgeFiller{FRowsAdded, X, FBounds.front()}
                                      : TEdgeFiller{FRowsAdded, FBounds.back(), X});
    FBounds.insert(FBounds.begin() + k, X);
    return k;
}

int TRVRTFTableAssembler::ColumnOf(int X) const {
    return int(std::lower_bound(FBounds.begin(), FBounds.end(), X) - FBounds.begin());
}

TRVRTFTableAssembler::TRunAbove TRVRTFTableAssembler::RunAbove(const TRVRTFRowProperties& Row, int First,
                                                               int From) const {
    TRunAbove run;
    const auto above = std::lower_bound(FShownAbove.begin(), FShownAbove.end(), From,
                                        [](const TShownCell& Cell, int X) { return Cell.From < X; });
    if (above == FShownAbove.end() || above->From != From) return run;
    const int64_t to = above->To;
    const int defined = int(Row.Cells.size());
    for (int j = First; j < defined; ++j) {
        const TRVRTFCellProperties& cell = Row.Cells[std::size_t(j)];
        if (j > First && cell.VMerge != 2 && cell.HMerge != 2) break;
        const int64_t e = cell.RightBoundary;
        // The cell above holds most of the run, and the cell after the run
        // keeps at least half of its width.
        bool fits = std::abs(e - to) <= RVRTFMergeTolerance && 2 * (std::min(e, to) - From) >= e - From;
        if (fits && j + 1 < defined) {
            const int64_t next = Row.Cells[std::size_t(j) + 1].RightBoundary;
            fits = next > to && 2 * (next - to) >= next - e;
        }
        if (fits) {
            run.Last = j;
            run.Above = *above;
            return run;
        }
        if (e >= to) break;
    }
    return run;
}

void TRVRTFTableAssembler::ShowRow(const TRowRecord& Record, const std::vector<uint8_t>& Down) {
    FShownAbove.clear();
    bool mergedDown = false;
    for (int i = 0; i < Record.Count; ++i) {
        const int from = i == 0 ? Record.Left : Record.Edges[std::size_t(i) - 1];
        const int to = Record.Edges[std::size_t(i)];
        const uint8_t down = Down[std::size_t(i)];
        const bool across =
            i > 0 && i < int(Record.Props.Cells.size()) && Record.Props.Cells[std::size_t(i)].HMerge == 2;
        if (down == 2 || (down == 0 && across && !mergedDown)) {
            FShownAbove.back().To = to;
        } else {
            FShownAbove.push_back({from, to});
            mergedDown = down == 1;
        }
    }
}

void TRVRTFTableAssembler::MergeDown(const TRowRecord& Rec, int R, int First, int Col) {
    int mr, mc;
    FGrid->GetMainCell(R - 1, Col, mr, mc);
    const TRVRTFGridCell& above = *FGrid->Cell(mr, mc);
    if (above.Filler || mc != Col) return;
    // The run: the cell and those after it merged with it, down or across,
    // that lie under the cell above.
    const int aboveEnd = mc + above.ColSpan;
    const int defined = std::min(Rec.Count, int(Rec.Props.Cells.size()));
    int runEnd = ColumnOf(Rec.Edges[std::size_t(First)]);
    for (int j = First + 1; j < defined; ++j) {
        const TRVRTFCellProperties& cell = Rec.Props.Cells[std::size_t(j)];
        const int e = ColumnOf(Rec.Edges[std::size_t(j)]);
        if ((cell.VMerge != 2 && cell.HMerge != 2) || e > aboveEnd) break;
        runEnd = e;
    }
    // The merged cell spans the cell above and the run; what else it takes
    // must be empty cells made to fill the grid.
    const int right = std::max(aboveEnd, runEnd);
    auto onlyFillers = [&](int Row, int From) {
        for (int c = From; c < right;) {
            int fr, fc;
            FGrid->GetMainCell(Row, c, fr, fc);
            const TRVRTFGridCell& cell = *FGrid->Cell(fr, fc);
            if (!cell.Filler) return false;
            c = fc + cell.ColSpan;
        }
        return true;
    };
    if (!onlyFillers(R, runEnd)) return;
    for (int r = mr; r < R; ++r)
        if (!onlyFillers(r, aboveEnd)) return;
    FGrid->MergeCells(mr, mc, right - mc, R - mr + 1);
}

int TRVRTFTableAssembler::CellBestWidth(const TRVRTFCellProperties& Props, int A, int B) {
    if (FEngineUnits) return Props.BestWidth;
    // A width stated in twips or in per cent is the boundaries' width, as
    // other word processors take it: converted on its own, it made a table
    // of many cells drift from its boundaries by a part of a pixel a cell,
    // and a cell of automatic width beside it got no width, which spread
    // the table over the window; in per cent it took the window's width,
    // and a save wrote that width into the file.
    return SpanToPixels(A, B);
}

int TRVRTFTableAssembler::CellPaddingTwips(const TRVRTFCellProperties& Props, const TRVRTFRowProperties& Row,
                                           int Side) {
    const auto side = std::size_t(Side);
    if (Props.Padding[side] >= 0) return Props.Padding[side];
    return Row.PaddingInTwips[side] ? std::max(Row.Padding[side], 0) : 0;
}

void TRVRTFTableAssembler::ApplyCellProperties(TRVRTFGridCell& Cell, const TRVRTFCellProperties& Props,
                                               const TRVRTFRowProperties& Row,
                                               const std::array<int, 4>& RowPadding, int A, int B) {
    ++FCellCount;
    Cell.Color = Props.Color;
    if (FEngineUnits)
        Cell.BestHeight = Props.Height;
    else if (Row.Height > 0)
        Cell.BestHeight = ToPixels(Row.Height);
    // This program's own rows keep each cell's padding as it was.
    for (int side = 0; side < 4; ++side) {
        if (Props.Padding[std::size_t(side)] >= 0) FSomeCellPadded = true;
        Cell.PaddingTwips[std::size_t(side)] =
            (side == rtf_side_Top || side == rtf_side_Bottom) && !Row.EngineUnits
                ? RowPadding[std::size_t(side)]
                : CellPaddingTwips(Props, Row, side);
    }
    const TRVRTFParaBorder& border = Props.Border;
    for (int side = 0; side < 4; ++side) {
        bool present = border.Present(side);
        if (present) {
            FCellBorderWidthSum += border.Sides[std::size_t(side)].Width;
            ++FCellBorderCount;
        }
        Cell.VisibleBorders[std::size_t(side)] = present;
    }
    auto colorOf = [&](int First, int Second) {
        if (border.Present(First)) return border.Sides[std::size_t(First)].Color;
        if (border.Present(Second)) return border.Sides[std::size_t(Second)].Color;
        return clNone;
    };
    Cell.BorderColor = colorOf(rtf_side_Left, rtf_side_Top);
    Cell.BorderLightColor = colorOf(rtf_side_Right, rtf_side_Bottom);
    if (Cell.BorderColor != clNone && Cell.BorderLightColor != clNone &&
        Cell.BorderColor != Cell.BorderLightColor)
        FCellBorderColorsUniform = false;
    Cell.BestWidth = CellBestWidth(Props, A, B);
    Cell.VAlign = Props.VAlign == 1 ? rtf_cva_Bottom : Props.VAlign == 2 ? rtf_cva_Middle : rtf_cva_Top;
}

void TRVRTFTableAssembler::AddRowProperties(const TRVRTFRowProperties& Row, int R) {
    TRVRTFTableProperties& props = FGrid->Props;
    // Rows padded apart across pad their cells apart, as cells' own
    // padding does.
    static const TRVRTFCellProperties unpadded;
    for (int side : {rtf_side_Left, rtf_side_Right}) {
        const int padding = CellPaddingTwips(unpadded, Row, side);
        if (R == 0) FFirstRowPadding[std::size_t(side)] = padding;
        if (padding != FFirstRowPadding[std::size_t(side)]) FSomeCellPadded = true;
    }
    auto spacingInTwips = [&](int Side) {
        return Row.SpacingInTwips[std::size_t(Side)] && Row.Spacing[std::size_t(Side)] >= 0;
    };
    auto spacing = [&](int Side) { return Row.Spacing[std::size_t(Side)]; };
    if (spacingInTwips(rtf_side_Top)) {
        if (R > 0)
            FVSpacingSum += spacing(rtf_side_Top);
        else
            FFirstTopSpacing = spacing(rtf_side_Top);
    }
    if (R == 0)
        for (int side : {rtf_side_Left, rtf_side_Top, rtf_side_Right})
            props.VisibleBorders[std::size_t(side)] = Row.Border.Present(side);
    props.VisibleBorders[rtf_side_Bottom] = Row.Border.Present(rtf_side_Bottom);
    FVSpacingSum += FPrevBottomSpacing;
    for (int side : {rtf_side_Left, rtf_side_Right})
        if (spacingInTwips(side) && spacing(side) > 0) FHasHSpacing = true;
    for (int side : {rtf_side_Top, rtf_side_Bottom})
        if (spacingInTwips(side) && spacing(side) > 0) FHasVSpacing = true;
    FPrevBottomSpacing = 0;
    if (spacingInTwips(rtf_side_Bottom)) FLastBottomSpacing = FPrevBottomSpacing = spacing(rtf_side_Bottom);
    for (int side : {rtf_side_Left, rtf_side_Right}) {
        if (spacingInTwips(side))
            FHSpacingSum += spacing(side);
        else
            FHSpacingSum +=
                Row.Gap - (Row.PaddingInTwips[std::size_t(side)] ? Row.Padding[std::size_t(side)] : 0);
    }
    for (int side = 0; side < 4; ++side) {
        if (Row.Border.Present(side)) {
            FRowBorderWidthSum += Row.Border.Sides[std::size_t(side)].Width;
            ++FRowBorderCount;
        }
        bool horizontal = side == rtf_side_Left || side == rtf_side_Right;
        int padding = Row.PaddingInTwips[std::size_t(side)] ? Row.Padding[std::size_t(side)] : 0;
        (horizontal ? FLRPaddingSum : FTBPaddingSum) += padding;
        ++(horizontal ? FLRPaddingCount : FTBPaddingCount);
    }
    if (Row.EngineUnits) {
        FTableWidth = Row.BestWidth;
        FEngineUnits = true;
        if (Row.EnginePadding[0] >= 0 && Row.EnginePadding[1] >= 0) FEnginePadding = Row.EnginePadding;
    } else if ((FTableWidth >= 0 && Row.BestWidth > FTableWidth) ||
               (FTableWidth <= 0 && Row.BestWidth < FTableWidth)) {
        FTableWidth = Row.BestWidth;
    }
    auto colorOf = [&](int First, int Second) {
        if (Row.Border.Present(First)) return Row.Border.Sides[std::size_t(First)].Color;
        if (Row.Border.Present(Second)) return Row.Border.Sides[std::size_t(Second)].Color;
        return clNone;
    };
    if (TColor c = colorOf(rtf_side_Left, rtf_side_Top); c != clNone) props.BorderLightColor = c;
    if (TColor c = colorOf(rtf_side_Right, rtf_side_Bottom); c != clNone) props.BorderColor = c;
}

void TRVRTFTableAssembler::AddRow(const TRVRTFRowProperties& Row, bool Heading) {
    // The cells to place: those the row describes, and in a row that
    // describes none those that got content.
    int defined = int(Row.Cells.size());
    int collected = int(FCollector.size()) - 1;
    if (FCollector.back()->HasContent()) ++collected;
    if (defined > 0 && collected > defined) {
        // Cells past the row's boundaries make no column (other word
        // processors drop them, and one writes the rows of its nested
        // tables with an empty one more): what they hold goes on in the
        // row's last cell. The emptied cells stay with the row until the
        // table is finished, as every collected cell does.
        TRVRTFCellData& last = *FCollector[std::size_t(defined) - 1];
        for (std::size_t i = std::size_t(defined); i < FCollector.size(); ++i)
            MoveCellContent(*FCollector[i], last);
        collected = defined;
    }
    int count = std::max(defined, collected);
    if (count == 0) {
        FCollector.clear();
        FCollector.push_back(std::make_unique<TRVRTFCellData>(FHost));
        return;
    }
    // Edges left to right, each at least two twips right of the one before,
    // so that every cell keeps a column of its own; an edge a few twips off
    // a boundary of the rows above is that boundary, unless the row's next
    // edge lies nearer it and has no other. The grid is built once all rows
    // are read: a row whose boundaries differ from those above then costs
    // its cells, not a pass over every row read before.
    TRowRecord record;
    record.Props = Row;
    record.Heading = Heading;
    record.Count = count;
    if (!FRowByRow) {
        // A run of cells merged with the cell above that it fills, its
        // edges taken from that cell where they lie a little off; a row
        // that begins with one may start a little off too.
        TRunAbove run;
        int runFirst = 0;
        int left = Row.Left;
        if (defined > 0 && Row.Cells[0].VMerge == 2) {
            // The start of a cell above nearest the row's start.
            auto above = std::lower_bound(FShownAbove.begin(), FShownAbove.end(), left,
                                          [](const TShownCell& Cell, int X) { return Cell.From < X; });
            if (above != FShownAbove.begin() &&
                (above == FShownAbove.end() || left - int64_t(above[-1].From) < int64_t(above->From) - left))
                --above;
            if (above != FShownAbove.end() && std::abs(int64_t(above->From) - left) <= RVRTFMergeTolerance)
                run = RunAbove(Row, 0, above->From);
            if (run.Last >= 0) left = run.Above.From;
        }
        auto nextEdge = [&](int I) {
            return I < defined ? Row.Cells[std::size_t(I)].RightBoundary : INT_MAX;
        };
        record.Left = FBounds[std::size_t(EnsureBoundary(left, INT_MIN, nextEdge(0)))];
        std::vector<uint8_t> down(std::size_t(count), 0);
        int prev = record.Left;
        int lastWidth = DefaultCellWidth;
        for (int i = 0; i < count; ++i) {
            int e = i < defined ? Row.Cells[std::size_t(i)].RightBoundary : prev + lastWidth;
            // A cell merged across into a cell of its row goes with that one.
            if (run.Last < 0 && i < defined && Row.Cells[std::size_t(i)].VMerge == 2 &&
                !(i > 0 && Row.Cells[std::size_t(i)].HMerge == 2 && down[std::size_t(i) - 1] == 0)) {
                run = RunAbove(Row, i, prev);
                runFirst = i;
            }
            if (i == run.Last) e = run.Above.To;
            e = std::max(e, prev + 2);
            lastWidth = e - prev;
            prev = FBounds[std::size_t(EnsureBoundary(e, prev, nextEdge(i + 1)))];
            record.Edges.push_back(prev);
            if (i == run.Last) {
                const int from = runFirst == 0 ? record.Left : record.Edges[std::size_t(runFirst) - 1];
                if (from == run.Above.From && prev == run.Above.To) {
                    down[std::size_t(runFirst)] = 1;
                    std::fill(down.begin() + runFirst + 1, down.begin() + i + 1, 2);
                }
                run = TRunAbove();
            }
        }
        record.First = FBounds.front();
        record.Last = FBounds.back();
        ShowRow(record, down);
    }
    if (!FRowByRow) {
        // Other word processors place the table by its last row, and its
        // text by the row's left padding, which they also take without its
        // unit, or the gap for it, and the first cell's own.
        const int own = Row.Cells.empty() ? -1 : Row.Cells.front().Padding[rtf_side_Left];
        FLastRowPlace.Left = record.Left;
        FLastRowPlace.RowPadding = Row.PaddingInTwips[rtf_side_Left] || Row.Padding[rtf_side_Left] > 0
                                       ? std::max(Row.Padding[rtf_side_Left], 0)
                                       : std::max(Row.Gap, 0);
        FLastRowPlace.CellPadding = own >= 0 ? own : FLastRowPlace.RowPadding;
    }
    record.Cells = std::move(FCollector);
    FRecords.push_back(std::move(record));
    ++FRowsAdded;
    FCollector.clear();
    FCollector.push_back(std::make_unique<TRVRTFCellData>(FHost));
    // Rows and columns only grow: past a limit, the table stays past it.
    const int64_t columns = int64_t(FBounds.size()) - 1;
    if (!FRowByRow && (columns > RVRTFMaxGridColumns || columns * FRowsAdded > RVRTFMaxGridPositions))
        GiveUpGrid();
}

void TRVRTFTableAssembler::GiveUpGrid() {
    FRowByRow = true;
    FBounds = std::vector<int>();
    FEdgeFillers = std::vector<TEdgeFiller>();
    FShownAbove = std::vector<TShownCell>();
    for (TRowRecord& rec : FRecords)
        rec.Edges = std::vector<int>();
}

void TRVRTFTableAssembler::BuildGrid() {
    if (FRecords.empty() || FRowByRow) return;
    FGrid->SetColCount(int(FBounds.size()) - 1);
    // Each column added at an edge is one empty cell over the rows read
    // before it, from the first row on.
    struct TFiller {
        int Col, Rows;
    };
    std::vector<TFiller> fillers;
    for (const TEdgeFiller& f : FEdgeFillers)
        fillers.push_back({ColumnOf(f.From), f.Rows});
    std::sort(fillers.begin(), fillers.end(),
              [](const TFiller& A, const TFiller& B) { return A.Col < B.Col; });
    static const TRVRTFCellProperties noProps;
    for (std::size_t rowIndex = 0; rowIndex < FRecords.size(); ++rowIndex) {
        TRowRecord& rec = FRecords[rowIndex];
        const TRVRTFRowProperties& Row = rec.Props;
        const int R = int(rowIndex);
        const int count = rec.Count;
        const int first = ColumnOf(rec.First), last = ColumnOf(rec.Last);
        int c0 = ColumnOf(rec.Left);
        // Word processors give every cell of a row the row's largest top
        // and bottom padding.
        std::array<int, 4> rowPadding{0, 0, 0, 0};
        for (int side : {rtf_side_Top, rtf_side_Bottom})
            for (int i = 0; i < count; ++i)
                rowPadding[std::size_t(side)] =
                    std::max(rowPadding[std::size_t(side)],
                             CellPaddingTwips(i < int(Row.Cells.size()) ? Row.Cells[std::size_t(i)] : noProps,
                                              Row, side));
        const int end = ColumnOf(rec.Edges.back());
        // The row comes with a cell where each of its cells starts, one over
        // the columns left of its start and one over those right of its
        // end; the fillers of later edge columns reach down over it. No
        // cell is made only to be merged away.
        std::vector<int> starts, grown;
        auto addFillers = [&](bool Left) {
            for (const TFiller& f : fillers)
                if (f.Rows > R && (Left ? f.Col < first : f.Col >= last))
                    (R == 0 ? starts : grown).push_back(f.Col);
        };
        addFillers(true);
        if (c0 > first) starts.push_back(first);
        starts.push_back(c0);
        for (int i = 0; i + 1 < count; ++i)
            starts.push_back(ColumnOf(rec.Edges[std::size_t(i)]));
        if (end < last) starts.push_back(end);
        addFillers(false);
        FGrid->AppendRow(starts, grown);
        AddRowProperties(Row, R);
        if (rec.Heading) FGrid->Props.HeadingRowCount = R + 1;
        if (R == 0)
            for (const TFiller& f : fillers)
                ResetCell(0, f.Col);
        const int start = c0;
        if (start > first) ResetCell(R, first);
        if (end < last) ResetCell(R, end);
        bool ownCell = false;
        for (int i = 0; i < count; ++i) {
            const TRVRTFCellProperties& props =
                i < int(Row.Cells.size()) ? Row.Cells[std::size_t(i)] : noProps;
            TRVRTFCellData* content = i < int(rec.Cells.size()) ? rec.Cells[std::size_t(i)].get() : nullptr;
            int c1 = ColumnOf(rec.Edges[std::size_t(i)]);
            if (c1 - c0 > 1) FGrid->MergeCells(R, c0, c1 - c0, 1);
            bool joined = false;
            if (props.HMerge == 2 && i > 0 && c0 > 0 && FGrid->Cell(R, c0)) {
                // Across within the row only: a cell merged down from a row
                // above keeps its width there.
                int mr, mc;
                FGrid->GetMainCell(R, c0 - 1, mr, mc);
                if (mr == R) {
                    // The part adds its width to the cell's: the merged
                    // cell is as wide as all its parts.
                    FGrid->Cell(R, c0)->BestWidth = CellBestWidth(props, c0, c1);
                    joined = FGrid->MergeCells(R, mc, c1 - mc, 1);
                }
            }
            if (!joined && props.VMerge == 2 && R > 0 && FGrid->Cell(R, c0)) MergeDown(rec, R, i, c0);
            if (TRVRTFGridCell* cell = FGrid->Cell(R, c0)) {
                ownCell = true;
                ApplyCellProperties(*cell, props, Row, rowPadding, c0, c1);
                cell->Data->Clear();
                if (content) cell->Data->MoveItemsFrom(content);
            } else if (content) {
                // Merged into a neighbour: the content goes with it.
                MoveCellContent(*content, *FGrid->MainCell(R, c0).Data);
            }
            c0 = c1;
        }
        // A row whose cells all went into cells above keeps only the empty
        // cells made to fill it beside them: each goes into such a cell of
        // the same columns above it, and the row goes as a covered row does.
        if (R > 0 && !ownCell)
            for (int col : {start > first ? first : -1, end < last ? end : -1}) {
                const TRVRTFGridCell* filler = col >= 0 ? FGrid->Cell(R, col) : nullptr;
                if (!filler) continue;
                int mr, mc;
                FGrid->GetMainCell(R - 1, col, mr, mc);
                const TRVRTFGridCell& above = *FGrid->Cell(mr, mc);
                if (above.Filler && mc == col && above.ColSpan == filler->ColSpan)
                    FGrid->MergeCells(mr, mc, above.ColSpan, R - mr + 1);
            }
        // The row's cells are placed; what is left of them goes with the row.
        rec = TRowRecord();
    }
    FRecords.clear();
    FEdgeFillers.clear();
    // A boundary only inside merged cells (a cell merged across whose parts
    // part where no other row does) is no column: one of its own would
    // have no cell ending on it to give it a width, and the layout would
    // spread the table over the window.
    const std::vector<int> removed = FGrid->DeleteUnstartedCols();
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        FBounds.erase(FBounds.begin() + *it);
}

std::vector<std::unique_ptr<TRVRTFTableGrid>> TRVRTFTableAssembler::FinishRows() {
    std::vector<std::unique_ptr<TRVRTFTableGrid>> rows;
    rows.reserve(FRecords.size());
    for (TRowRecord& rec : FRecords) {
        // The cells left after those merged into the one before them, with
        // their content in order.
        std::vector<std::unique_ptr<TRVRTFCellData>> cells;
        for (int i = 0; i < rec.Count; ++i) {
            std::unique_ptr<TRVRTFCellData> content = i < int(rec.Cells.size())
                                                          ? std::move(rec.Cells[std::size_t(i)])
                                                          : std::make_unique<TRVRTFCellData>(FHost);
            const bool merged =
                i > 0 && i < int(rec.Props.Cells.size()) && rec.Props.Cells[std::size_t(i)].HMerge == 2;
            if (merged)
                MoveCellContent(*content, *cells.back());
            else
                cells.push_back(std::move(content));
        }
        auto grid = std::make_unique<TRVRTFTableGrid>(FHost);
        std::vector<int> starts(cells.size());
        for (std::size_t c = 0; c < cells.size(); ++c)
            starts[c] = int(c);
        grid->SetColCount(int(cells.size()));
        grid->AppendRow(starts);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            TRVRTFCellData& data = *grid->Cell(0, int(c))->Data;
            data.MoveItemsFrom(cells[c].get());
            if (data.ItemCount() == 0 && FFillEmptyCell) FFillEmptyCell(data);
        }
        rows.push_back(std::move(grid));
        // What is left of the row's cells goes with the row.
        rec = TRowRecord();
    }
    FRecords.clear();
    return rows;
}

std::array<int, 4> TRVRTFTableAssembler::PaddingPixels(const TRVRTFGridCell& Cell) const {
    std::array<int, 4> pixels;
    for (std::size_t side = 0; side < 4; ++side)
        pixels[side] = ToPixels(Cell.PaddingTwips[side]);
    return pixels;
}

void TRVRTFTableAssembler::SettleCellPaddings(bool UseSingleCellPadding, bool ChooseTables) {
    TRVRTFTableProperties& props = FGrid->Props;
    if (ChooseTables) ChooseTablePadding(UseSingleCellPadding);
    const int v = props.SinglePadding ? props.CellHPadding : props.CellVPadding;
    const std::array<int, 4> table{props.CellHPadding, v, props.CellHPadding, v};
    FGrid->ForEachCell([&](TRVRTFGridCell& Cell) {
        if (Cell.Filler) return;
        if (const std::array<int, 4> own = PaddingPixels(Cell); own != table) Cell.Padding = own;
    });
}

void TRVRTFTableAssembler::ChooseTablePadding(bool UseSingleCellPadding) {
    // Word processors write the table's padding on every cell: the padding
    // the cells share goes to the table, as the rows' padding does. Where
    // cells differ, the one most of them have (of the same left and right,
    // top and bottom; the first cell's of those had as often).
    // A cell whose padding leaves it no room has no say: the table's
    // padding goes into every column.
    std::map<std::array<int, 4>, std::pair<int, int>> counts; // padding: count, first seen
    int seen = 0;
    FGrid->ForEachCell([&](const TRVRTFGridCell& Cell) {
        const std::array<int, 4> own = PaddingPixels(Cell);
        if (!Cell.Filler && !LacksRoom(Cell, own[rtf_side_Left] + own[rtf_side_Right]) &&
            own[rtf_side_Left] == own[rtf_side_Right] && own[rtf_side_Top] == own[rtf_side_Bottom] &&
            (!UseSingleCellPadding || own[rtf_side_Left] == own[rtf_side_Top]))
            ++counts.try_emplace(own, 0, seen++).first->second.first;
    });
    if (counts.empty()) return;
    const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& A, const auto& B) {
        return A.second.first != B.second.first ? A.second.first < B.second.first
                                                : A.second.second > B.second.second;
    });
    FGrid->Props.CellHPadding = most->first[rtf_side_Left];
    FGrid->Props.CellVPadding = most->first[rtf_side_Top];
}

void TRVRTFTableAssembler::PlaceTable() {
    TRVRTFTableProperties& props = FGrid->Props;
    // The program's text stands the padding it gives the last row's first
    // cell right of the row's box.
    int read = props.CellHPadding;
    const int last = FGrid->RowCount() - 1;
    for (int c = 0; last >= 0 && c < FGrid->ColCount(); ++c)
        if (const TRVRTFGridCell& cell = FGrid->MainCell(last, c); !cell.Filler) {
            if (cell.Padding[rtf_side_Left] >= 0) read = cell.Padding[rtf_side_Left];
            break;
        }
    const int64_t readTwips = FTwipsToPixels > 0 ? std::llround(read / FTwipsToPixels) : 0;
    const int64_t start = FLastRowPlace.Left, before = start - FBounds.front();
    auto indent = [&](int64_t Box) {
        return int(std::clamp<int64_t>(Box + FLastRowPlace.CellPadding - readTwips - before, -RVRTFMaxIndent,
                                       RVRTFMaxIndent));
    };
    props.IndentTwips = indent(start - FLastRowPlace.RowPadding);
    props.NestedIndentTwips = indent(std::max<int64_t>(start, 0));
}

bool TRVRTFTableAssembler::LacksRoom(const TRVRTFGridCell& Cell, int64_t Padding) {
    return !Cell.Filler && Cell.BestWidth > 0 && Padding >= Cell.BestWidth;
}

void TRVRTFTableAssembler::FitTablePadding(bool UseSingleCellPadding) {
    TRVRTFTableProperties& props = FGrid->Props;
    bool fits = true;
    FGrid->ForEachCell([&](const TRVRTFGridCell& Cell) {
        fits = fits && !LacksRoom(Cell, 2 * int64_t(props.CellHPadding));
    });
    if (fits) return;
    props.CellHPadding = 0;
    if (props.SinglePadding) props.CellVPadding = 0;
    SettleCellPaddings(UseSingleCellPadding, false);
}

std::unique_ptr<TRVRTFTableGrid> TRVRTFTableAssembler::Finish(bool UseSingleCellPadding,
                                                              bool AutoHideGridLines) {
    BuildGrid();
    TRVRTFTableProperties& props = FGrid->Props;
    const double f = FTwipsToPixels;
    auto average = [&](int Sum, int Count) { return Count > 0 ? int(std::lround(f * Sum / Count)) : 0; };
    if (FCellBorderColorsUniform) props.CellBorderStyle = rtf_tbs_Color;
    if (props.BorderColor == props.BorderLightColor) props.BorderStyle = rtf_tbs_Color;
    if (UseSingleCellPadding) {
        props.SinglePadding = true;
        props.CellHPadding = props.CellVPadding =
            average(FLRPaddingSum + FTBPaddingSum, FLRPaddingCount + FTBPaddingCount);
    } else {
        props.CellHPadding = average(FLRPaddingSum, FLRPaddingCount);
        props.CellVPadding = average(FTBPaddingSum, FTBPaddingCount);
    }
    if (FEngineUnits && FEnginePadding[0] >= 0) {
        // This program's own table: its padding as it was, each cell's
        // own where it differs.
        props.CellHPadding = FEnginePadding[0];
        props.CellVPadding = props.SinglePadding ? FEnginePadding[0] : FEnginePadding[1];
        if (FSomeCellPadded) SettleCellPaddings(UseSingleCellPadding, false);
    } else if (FSomeCellPadded) {
        SettleCellPaddings(UseSingleCellPadding, true);
    }
    if (!FEngineUnits) FitTablePadding(UseSingleCellPadding);
    int rows = FRowsAdded;
    if (FHasVSpacing) {
        if (rows > 1) props.CellVSpacing = average(FVSpacingSum, rows - 1);
        props.BorderVSpacing = int(std::lround(f * (FFirstTopSpacing + FLastBottomSpacing)));
    } else {
        props.CellVSpacing = props.BorderVSpacing = -1;
    }
    props.CellHSpacing = FHasHSpacing ? average(FHSpacingSum, rows) : -1;
    props.BorderHSpacing = props.CellHSpacing;
    if (FEngineUnits)
        props.BestWidth = FTableWidth;
    else if (FTableWidth > 0)
        props.BestWidth =
            FRowBorderCount > 0
                ? int(std::lround(f * (FTableWidth - double(FRowBorderWidthSum) / FRowBorderCount)))
                : int(std::lround(f * FTableWidth));
    // A table in per cent takes its boundaries, as other word processors
    // lay it out, not a share of the window.
    auto borderWidth = [&](int Sum, int Count, int& Width) {
        if (Count == 0) return;
        Width = average(Sum, Count);
        if (Width == 0 && std::lround(double(Sum) / Count) > 4) Width = 1;
    };
    borderWidth(FCellBorderWidthSum, FCellBorderCount, props.CellBorderWidth);
    borderWidth(FRowBorderWidthSum, FRowBorderCount, props.BorderWidth);
    // Boundaries hold a column's padding, its cell's borders and the
    // spacing after it; the layout adds them to the cell's width, so they
    // come off it here, and the columns stand where their boundaries do.
    // This program's writer gives a cell's width without them; a filler
    // took its width from its boundaries.
    const int64_t columnGap = 2 * (int64_t(props.CellHPadding) + props.CellBorderWidth) + props.CellHSpacing;
    FGrid->ForEachCell([&](TRVRTFGridCell& Cell) {
        if ((!FEngineUnits || Cell.Filler) && Cell.BestWidth > 0 && columnGap < Cell.BestWidth)
            Cell.BestWidth = int(Cell.BestWidth - columnGap);
        if (Cell.Data->ItemCount() == 0 && FFillEmptyCell) FFillEmptyCell(*Cell.Data);
    });
    if (!FHasHSpacing && !FHasVSpacing && props.BorderWidth == props.CellBorderWidth)
        props.BorderWidth = props.BorderHSpacing = props.BorderVSpacing = 0;
    if (AutoHideGridLines) props.HideGridLines = true;
    if (!FRowByRow && FRowsAdded > 0 && !FBounds.empty()) PlaceTable();
    FGrid->DeleteEmptyRows();
    auto grid = std::move(FGrid);
    FGrid = std::make_unique<TRVRTFTableGrid>(FHost);
    return grid;
}
