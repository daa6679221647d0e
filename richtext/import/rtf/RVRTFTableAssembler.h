// One RTF table while it is read: the row collector that receives the
// cells of the current row, and the column grid built from the cell
// boundaries of all rows, into which the finished rows are merged, with
// merged cells where a row's cells span several grid columns.
#pragma once

#include <climits>
#include <functional>

#include "richtext/import/rtf/RVRTFProps.h"
#include "richtext/import/rtf/RVRTFTableGrid.h"

// Cell boundaries of different rows that lie this close, in twips, are
// one boundary: rows sized one by one in a word processor part by a few
// twips, which no screen shows (a pixel is 15 twips at 96 dpi), and split
// apart they would make columns of nothing and leave merged cells unmerged.
inline constexpr int RVRTFBoundaryTolerance = 14;

// A cell merged with the one above that starts where that cell starts takes
// its right edge when its own lies this close, in twips (about a character
// of text): rows sized one by one leave the parts of a merged cell a little
// further apart than boundaries that are one, and the grid has no cell of
// two widths.
inline constexpr int RVRTFMergeTolerance = 120;

// A table's indent, either way, in twips: 22 inches, the widest paper.
inline constexpr int RVRTFMaxIndent = 31680;

class TRVRTFTableAssembler {
public:
    // Host: the document the table goes into. TwipsToPixels: the reader's
    // factor. FillEmptyCell gives a cell without items its one empty
    // paragraph when the table is finished.
    TRVRTFTableAssembler(TCustomRVData* AHost, double ATwipsToPixels,
                         std::function<void(TRVRTFCellData& Cell)> AFillEmptyCell);

    // ---- the row collector
    // The cell that receives content now.
    TRVRTFCellData& CurrentCell() { return *FCollector.back(); }
    int CurrentColumn() const { return int(FCollector.size()) - 1; }
    // The current cell is complete; the next one begins.
    void NextCell();
    TRVRTFCellData& CollectedCell(int Index) { return *FCollector.at(std::size_t(Index)); }
    // The cells of the row being collected, for another table of the same
    // document to take over (the collector starts again).
    std::vector<std::unique_ptr<TRVRTFCellData>> TakeCollectedRow();
    void TakeOverRow(std::vector<std::unique_ptr<TRVRTFCellData>> Cells);

    // ---- the grid
    // Takes the collected row, described by Row, for the grid and starts a
    // new row of one cell. Heading: the row is to repeat on each page. The
    // grid is built when the table is finished.
    void AddRow(const TRVRTFRowProperties& Row, bool Heading);
    int RowsAdded() const { return FRowsAdded; }
    // The boundaries in twips, ascending: one more than grid columns.
    const std::vector<int>& Boundaries() const { return FBounds; }
    TRVRTFTableGrid& Grid() { return *FGrid; }
    // Whether the rows added make a grid of at most RVRTFMaxGridColumns
    // columns and RVRTFMaxGridPositions positions. Once they pass either,
    // boundaries are no longer kept and no grid of the table is made.
    bool FitsGrid() const { return !FRowByRow; }
    // The grid of the rows added, the table's look from what they gave;
    // empty rows removed and empty cells filled. The grid is handed over;
    // it is empty for a table that does not fit one.
    std::unique_ptr<TRVRTFTableGrid> Finish(bool UseSingleCellPadding, bool AutoHideGridLines);
    // For a table that does not fit one grid: each row added as a grid of
    // one row of its own cells (a cell merged into the one before it goes
    // with that one), empty cells filled, for the rows to become
    // paragraphs. The grids are handed over.
    std::vector<std::unique_ptr<TRVRTFTableGrid>> FinishRows();

private:
    // A row taken, until the grid is built: its edges in twips (its start,
    // each cell's right edge, the grid's first and last boundaries then)
    // and its cells' content.
    struct TRowRecord {
        TRVRTFRowProperties Props;
        bool Heading = false;
        // The cells the row places: those it describes or that got content.
        int Count = 0;
        int Left = 0, First = 0, Last = 0;
        std::vector<int> Edges;
        std::vector<std::unique_ptr<TRVRTFCellData>> Cells;
    };
    // A column made at an edge of the grid, from..to in twips, under which
    // the first Rows rows have no cells of their own.
    struct TEdgeFiller {
        int Rows, From, To;
    };
    int ToPixels(double Twips) const;
    // A cell's width: one narrower than a pixel is a pixel, not no width of
    // its own, which would let the layout give it the table's free room.
    int WidthToPixels(int Twips) const;
    // The width of the columns from boundary A to boundary B, each boundary
    // converted once: rounding each column's width on its own made a table
    // of many columns wider or narrower than its edges by a part of a
    // pixel a column. At least a pixel, as WidthToPixels.
    int SpanToPixels(int A, int B) const;
    // The column that starts at boundary X.
    int ColumnOf(int X) const;
    void BuildGrid();
    // The rows passed a grid's limits: what was kept for the grid goes.
    void GiveUpGrid();
    // The index of the boundary nearest X within RVRTFBoundaryTolerance and
    // right of Above (-1 when there is none), made when missing. Above is
    // the edge of X's row before it, as placed, and Next the one after it,
    // as given: a boundary that Next lies nearer, and Next could take no
    // other, is left to Next.
    int EnsureBoundary(int X, int Above = INT_MIN, int Next = INT_MAX);
    int BoundaryIndex(int X, int Above = INT_MIN, int Next = INT_MAX) const;
    void ResetCell(int Row, int Col);
    // A span of a row's cells as they show, from..to in twips.
    struct TShownCell {
        int From, To;
    };
    // The cell of the row above that the run of cells First.. of Row
    // (the first merged with the cell above, the rest with it, down or
    // across) fills when it starts at From: its last cell's index and the
    // span above, or a Last of -1.
    struct TRunAbove {
        int Last = -1;
        TShownCell Above{0, 0};
    };
    TRunAbove RunAbove(const TRVRTFRowProperties& Row, int First, int From) const;
    // Keeps the cells of the row just added as they show, cells merged into
    // others in those; Down[i]: cell i is the first (1) or a further (2)
    // cell of a run that fills the cell above it.
    void ShowRow(const TRowRecord& Record, const std::vector<uint8_t>& Down);
    // Merges the cell of the row record Rec (row R) at index First, merged
    // with the cell above and starting at column Col, into that cell, when
    // that cell starts there too and the merge takes no other cell of the
    // document.
    void MergeDown(const TRowRecord& Rec, int R, int First, int Col);
    // A cell's best width from its properties and its columns A..B.
    int CellBestWidth(const TRVRTFCellProperties& Props, int A, int B);
    // A cell's padding of a side in twips: its own, else its row's.
    static int CellPaddingTwips(const TRVRTFCellProperties& Props, const TRVRTFRowProperties& Row, int Side);
    // RowPadding: the row's top and bottom padding, which all its cells take.
    void ApplyCellProperties(TRVRTFGridCell& Cell, const TRVRTFCellProperties& Props,
                             const TRVRTFRowProperties& Row, const std::array<int, 4>& RowPadding, int A,
                             int B);
    // Where cells give their own padding: with ChooseTables the table's
    // from theirs (ChooseTablePadding), and each cell's that differs from
    // the table's.
    void SettleCellPaddings(bool UseSingleCellPadding, bool ChooseTables);
    // The padding most cells have, of the same left and right, top and
    // bottom; else the rows' stays.
    void ChooseTablePadding(bool UseSingleCellPadding);
    // Whether Padding pixels across (left and right) leave a cell of the
    // file no room inside its boundaries, as its width has them before the
    // table's gaps come off it: LibreOffice keeps such a cell at its
    // boundaries and shows none of its content.
    static bool LacksRoom(const TRVRTFGridCell& Cell, int64_t Padding);
    // A table's padding that leaves some cell no room goes: every column
    // holds it, and the table would be wider than its boundaries by it.
    // Each cell keeps the padding the file gives it.
    void FitTablePadding(bool UseSingleCellPadding);
    // The table's indents (TRVRTFTableProperties::IndentTwips), from its
    // last row, once its cells' padding is settled.
    void PlaceTable();
    // A cell's padding of each side in pixels.
    std::array<int, 4> PaddingPixels(const TRVRTFGridCell& Cell) const;
    void AddRowProperties(const TRVRTFRowProperties& Row, int R);

    TCustomRVData* FHost;
    double FTwipsToPixels;
    std::function<void(TRVRTFCellData& Cell)> FFillEmptyCell;
    std::vector<std::unique_ptr<TRVRTFCellData>> FCollector;
    std::unique_ptr<TRVRTFTableGrid> FGrid;
    std::vector<int> FBounds;
    std::vector<TRowRecord> FRecords;
    std::vector<TEdgeFiller> FEdgeFillers;
    // The last row's cells as they show, left to right.
    std::vector<TShownCell> FShownAbove;
    int FRowsAdded = 0;
    bool FRowByRow = false;

    // What the rows gave, for the table's look (twips).
    int FVSpacingSum = 0;
    int FFirstTopSpacing = 0;
    int FLastBottomSpacing = 0;
    int FPrevBottomSpacing = 0;
    int FHSpacingSum = 0;
    int FLRPaddingSum = 0, FLRPaddingCount = 0;
    int FTBPaddingSum = 0, FTBPaddingCount = 0;
    int FTableWidth = 0;
    int FRowBorderWidthSum = 0, FRowBorderCount = 0;
    int FCellBorderWidthSum = 0, FCellCount = 0, FCellBorderCount = 0;
    bool FHasHSpacing = false;
    bool FHasVSpacing = false;
    bool FSomeCellPadded = false;
    // The first row's padding in twips, as its cells take it.
    std::array<int, 4> FFirstRowPadding{};
    std::array<int32_t, 2> FEnginePadding{-1, -1};
    // The last row's start and left padding as other word processors take
    // them, its first cell's, in twips.
    struct {
        int Left = 0, RowPadding = 0, CellPadding = 0;
    } FLastRowPlace;
    bool FCellBorderColorsUniform = true;
    bool FEngineUnits = false;
};
