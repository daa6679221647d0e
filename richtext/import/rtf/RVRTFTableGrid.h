// Tables read from RTF before they become document items: the cell
// documents, the grid of cells with merged cells (a merged cell sits at
// its top-left position and the positions it covers hold nil), the
// table's look, and the grid's invariant checker.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/rtl/FaultList.h"
#include "richtext/engine/document/CRVData.h"
#include "richtext/import/rtf/RVRTFTypes.h"

// A cell's document while the table is read. It asks the document the
// table goes into for its style sheet, and numbers its markers and
// sequences in the lists of that document's root, as a table cell does.
class TRVRTFCellData : public TCustomRVData {
public:
    explicit TRVRTFCellData(TCustomRVData* AHost) : Host(AHost) {}
    ~TRVRTFCellData() override { Clear(); }
    TCustomRVData* Host;

    uint16_t GetFlags() const override { return 0; }
    void SetFlags(uint16_t) override {}
    TRVStyle* GetRVStyle() const override { return Host->GetRVStyle(); }
    TCustomRVData* GetParentData() const override { return Host; }
    TCustomRVData* GetRootData() const override { return Host->GetRootData(); }
    TCustomRVData* GetOuterParentData() const override { return Host; }
    TCustomRVData* GetOuterRootData() const override { return Host->GetOuterRootData(); }
    // More than one empty paragraph of text.
    bool HasContent() const;
};

enum TRVRTFCellVAlign : uint8_t { rtf_cva_Top, rtf_cva_Middle, rtf_cva_Bottom, rtf_cva_Default };
enum TRVRTFTableBorderStyle : uint8_t {
    rtf_tbs_Raised,
    rtf_tbs_Lowered,
    rtf_tbs_Color,
    rtf_tbs_RaisedColor,
    rtf_tbs_LoweredColor
};

// Sides in the order left, top, right, bottom.
using TRVRTFVisibleSides = std::array<bool, 4>;

class TRVRTFGridCell {
public:
    explicit TRVRTFGridCell(TCustomRVData* Host) : Data(std::make_unique<TRVRTFCellData>(Host)) {}

    std::unique_ptr<TRVRTFCellData> Data;
    int RowSpan = 1;
    int ColSpan = 1;
    TColor Color = clNone;
    TColor BorderColor = clNone;
    TColor BorderLightColor = clNone;
    // Pixels; negative: per cent of the table's width; 0 automatic.
    int BestWidth = 0;
    int BestHeight = 0;
    TRVRTFVisibleSides VisibleBorders{true, true, true, true};
    TRVRTFCellVAlign VAlign = rtf_cva_Default;
    // Made to fill the grid; holds nothing of the document.
    bool Filler = false;
    // The padding of each side in twips as the file gives it, the row's
    // where the cell gives none (-1: none given, as in a filler); and in
    // pixels where it differs from the table's (-1 elsewhere).
    std::array<int, 4> PaddingTwips{-1, -1, -1, -1};
    std::array<int, 4> Padding{-1, -1, -1, -1};

    // The look (not the content, not the spans).
    void AssignProperties(const TRVRTFGridCell& Source);
};

// The table's own look, as the RTF gave it.
struct TRVRTFTableProperties {
    TColor Color = clNone;
    TRVRTFTableBorderStyle BorderStyle = rtf_tbs_RaisedColor;
    TRVRTFTableBorderStyle CellBorderStyle = rtf_tbs_LoweredColor;
    TColor BorderColor = RVRTFAutoColor;
    TColor BorderLightColor = RVRTFAutoColor;
    TColor CellBorderColor = RVRTFAutoColor;
    TColor CellBorderLightColor = RVRTFAutoColor;
    int BorderWidth = 0;
    int CellBorderWidth = 0;
    // With SinglePadding only CellHPadding counts, for all four sides.
    bool SinglePadding = false;
    int CellHPadding = 1;
    int CellVPadding = 1;
    int CellHSpacing = 2;
    int CellVSpacing = 2;
    int BorderHSpacing = 2;
    int BorderVSpacing = 2;
    // Pixels; negative: per cent; 0 automatic.
    int BestWidth = 0;
    int HeadingRowCount = 0;
    TRVRTFVisibleSides VisibleBorders{true, true, true, true};
    bool HideGridLines = false;
    // Where the table's first column stands, in twips right of where the
    // text of its paragraph starts, so that the text of its last row stands
    // where other word processors put it: they put that row's box at its
    // start less its left padding, or in a cell (Nested) at its start and
    // never left of the cell's text, and every row there; here rows that
    // start left of the last one stand left of it.
    int IndentTwips = 0;
    int NestedIndentTwips = 0;
};

// The grid of a table. Every index is checked (EZoroZudoError "Invalid row
// or column index").
class TRVRTFTableGrid {
public:
    // Host: the document the table goes into, which the cells ask.
    explicit TRVRTFTableGrid(TCustomRVData* AHost) : FHost(AHost) {}

    TRVRTFTableProperties Props;
    // Each operation ends by checking the grid (EZoroZudoError naming what
    // is broken): on in checking builds, and where a test asks.
    bool CheckOperations = CheckingBuild;

    int RowCount() const { return int(FRows.size()); }
    int ColCount() const { return FColCount; }
    // Nil where a merged cell covers the position.
    TRVRTFGridCell* Cell(int Row, int Col) const;
    // Calls Visit(Cell) for each cell, row by row, left to right.
    template <class TVisit> void ForEachCell(TVisit Visit) const {
        for (const auto& row : FRows)
            for (const auto& cell : row)
                if (cell) Visit(*cell);
    }
    // The position of the cell that covers (Row, Col), kept for every
    // position, so that merging down a column of a tall table costs no
    // walk over the rows above. Each operation maps again only the
    // positions it moved or covered anew.
    void GetMainCell(int Row, int Col, int& MainRow, int& MainCol) const;
    TRVRTFGridCell& MainCell(int Row, int Col) const;

    // Count rows (columns) of new cells before Index; a merged cell across
    // Index grows over them.
    void InsertRows(int Index, int Count);
    // A row at the end whose new cells start at the columns of Starts, and
    // where the cells of the row above that start at the columns of Grown
    // (each ending on that row) reach down; each new cell reaches to the
    // next column listed in either. Both lists ascend.
    void AppendRow(const std::vector<int>& Starts, const std::vector<int>& Grown = {});
    // The columns of a grid that has no rows yet.
    void SetColCount(int Count);
    void InsertCols(int Index, int Count);
    // A new column after each column listed (ascending; one listed n times
    // gets n): every cell over it grows over them, so the rows look as
    // before. One pass over the grid for them all.
    void SplitColumns(const std::vector<int>& Cols);
    void SplitColumn(int Col) { SplitColumns({Col}); }
    // Removes columns; a merged cell that reaches into them shrinks, and
    // the content of removed cells goes to the cell left of them.
    void DeleteCols(int Index, int Count);
    // Removes the columns at which no cell starts, every cell over one
    // narrowing by it: such a column parts no row. One pass over the grid;
    // answers the columns removed, as they were numbered, ascending.
    std::vector<int> DeleteUnstartedCols();
    // Removes the rows that hold no cell of their own.
    void DeleteEmptyRows();
    // Merges the rectangle into its top-left cell: the content of the
    // others follows in row order and best widths are combined. False,
    // changing nothing, when a merged cell reaches out of the rectangle.
    // Costs the positions the cell gains, not the whole rectangle.
    bool MergeCells(int Row, int Col, int ColCount, int RowCount);
    // Best widths of a rectangle summed per row; a per-cent row wins.
    int MergedBestWidth(int Row, int Col, int RowCount, int ColCount) const;
    // Hands a builder the cells of a row (nil where covered), row by row
    // from the top, and frees the row's positions: a table item built from
    // a grid of many positions need not hold both whole at once. The grid
    // is then only to be freed.
    std::vector<std::unique_ptr<TRVRTFGridCell>> TakeRow(int Row);
    bool RowTaken(int Row) const {
        return FColCount > 0 && FRows[std::size_t(Row)].size() != std::size_t(FColCount);
    }

private:
    struct TPosition {
        int Row = -1, Col = -1;
    };
    void CheckIndex(int Row, int Col) const;
    // Calls Visit(r, c) for each position of the rectangle at (Row, Col)
    // outside the area of the cell there (which it does not leave), row
    // by row; stops at the first false.
    template <class TVisit>
    bool ForEachGained(int Row, int Col, int RowCount, int ColCount, TVisit Visit) const;
    // How far up and left of a position the cell covering it starts.
    struct TOffset {
        int Up = 0, Left = 0;
    };
    // Finds the covering cell of the positions of the rectangle anew; the
    // map outside it must be right.
    void MapRegion(int Top, int Left, int Bottom, int Right);
    void CheckAfterOperation() const;
    TCustomRVData* FHost;
    std::vector<std::vector<std::unique_ptr<TRVRTFGridCell>>> FRows;
    // For each position, where the cell that covers it sits, relative to
    // the position: inserting rows or columns moves no offset but those of
    // the cells that grow over them.
    std::vector<std::vector<TOffset>> FCovers;
    int FColCount = 0;
};

// Describes the first broken invariants of a grid (spans that overlap,
// leave the grid, or leave a position uncovered; a map of covering cells
// that disagrees with the spans), or returns empty.
AnsiString CheckRTFTableGridInvariants(const TRVRTFTableGrid& Grid);

// Moves the items of Source to the end of Dest (both cell documents of one
// table), as merging cells does.
void MoveCellContent(TCustomRVData& Source, TCustomRVData& Dest);
