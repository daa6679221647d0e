// The grid operations: merging, inserting and deleting rows and columns with
// merged cells cut or grown, empty rows, clearing, refused merges, bad
// indexes, and random sequences undone and redone with the checker holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "TableDump.h"
#include "TableTestData.h"

namespace {

// A 3 x 3 table with texts "a".."i" in an editing host that keeps undo.
struct TGridFixture : TTableFixture {
    // The base class is built before this member, so AddTable can already run in the initializer
    // list; the test then reaches the table through this reference.
    TRVTableItemInfo& Table;
    TGridFixture() : Table(AddTable(3, 3)) {
        // Undo is on before the texts go in, yet SetCellText adds no record: the tests below count
        // on the first grid operation being entry 0 of UndoList.
        Host.Undo = true;
        // Texts run row by row: row 1, column 2 gives 'a' + 1 * 3 + 2, which is "f".
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                SetCellText(Table, r, c, AnsiString(1, char('a' + r * 3 + c)));
    }
};

} // namespace

// MergeCells takes row, column, number of columns, number of rows. The dump writes a merged cell
// as rows x columns, "-" for a covered position, "." for an empty cell and "|" between the items
// of one cell.
TEST(RVTableGrid, MergingMovesTextsAndUndoGivesThemBack) {
    TGridFixture f;
    ASSERT_TRUE(f.Table.MergeCells(0, 0, 2, 2));
    // The top-left cell takes in the items of the cells it covers, row by row, hence a, b, d, e
    // and not a, d, b, e.
    EXPECT_EQ(GridText(f.Table), "a|b|d|e/2x2 - c\n- - f\ng h i");
    ASSERT_EQ(f.Host.UndoList.size(), 1u);
    EXPECT_STREQ(f.Host.UndoList[0]->ClassName, "TRVUndoMerge");
    // A depth of 0 shows that each undo group the merge opened was closed again; a group left open
    // would swallow later operations.
    EXPECT_EQ(f.Host.GroupDepth, 0);
    f.Host.UndoLast();
    EXPECT_EQ(GridText(f.Table), "a b c\nd e f\ng h i");
    f.Host.RedoLast();
    EXPECT_EQ(GridText(f.Table), "a|b|d|e/2x2 - c\n- - f\ng h i");
}

// Three outcomes are kept apart: false with a beep for a rectangle that would cut a merged cell,
// true without a record when there is nothing to do, and an exception for a senseless size.
TEST(RVTableGrid, MergeRefusalsAndErrors) {
    TGridFixture f;
    int beeps = 0;
    // The hook is global and captures a local by reference, so it has to be cleared before this
    // test's frame goes away.
    RVBeepHook = [&] { ++beeps; };
    ASSERT_TRUE(f.Table.MergeCells(1, 1, 2, 2));
    // A rectangle cutting the merged cell beeps and changes nothing.
    EXPECT_FALSE(f.Table.MergeCells(0, 0, 2, 2));
    EXPECT_EQ(beeps, 1);
    // Only the top-left cell, or a covered one: nothing, silently.
    EXPECT_TRUE(f.Table.MergeCells(0, 0, 1, 1));
    EXPECT_TRUE(f.Table.MergeCells(2, 2, 1, 1));
    EXPECT_TRUE(f.Table.MergeCells(1, 1, 2, 2));
    // Zero columns is a wrong argument rather than a refusal, so it throws instead of returning
    // false.
    EXPECT_THROW(f.Table.MergeCells(0, 0, 0, 3), EZoroZudoError);
    // The one record is that of the first merge; the calls that returned true with nothing to do
    // left none.
    EXPECT_EQ(f.Host.UndoList.size(), 1u);
    RVBeepHook = nullptr;
}

// Positive widths in the top row add up: 10 + 20 = 30, more than the 5 + 5 below. A negative width
// pushes positive ones aside, so 10 and -20 give -20, while -10 and -20 add up to -30. A positive
// width in the lower row does not outweigh it either: with -10 above, 50 or 100 below still leaves
// -10.
TEST(RVTableGrid, MergedBestWidth) {
    struct TCase {
        int Widths[4];
        int Expected;
    };
    const TCase cases[] = {
        {{10, 20, 5, 5}, 30},    {{10, -20, 5, 5}, -20}, {{-10, -20, 5, 5}, -30},
        {{-10, 20, 50, 0}, -10}, {{0, 0, 0, 0}, 0},      {{-10, 30, 100, 0}, -10},
    };
    for (const TCase& c : cases) {
        // The table has no host document and nothing is merged: the width is asked for a rectangle
        // of cells that are still separate.
        TRVTableItemInfo table(2, 2, nullptr);
        // The four widths fill the 2 x 2 grid row by row: index 2 is row 1, column 0.
        for (int i = 0; i < 4; ++i)
            table.GetCell(i / 2, i % 2)->BestWidth = c.Widths[i];
        EXPECT_EQ(table.GetMergedBestWidth(0, 0, 2, 2), c.Expected) << c.Widths[0] << " " << c.Widths[1];
    }
}

// InsertRows takes the position, the number of rows and the row to copy looks from, or -1 for
// none. The source counts rows as they were before the insertion: row 2 is still "g h i" here,
// although it is row 3 afterwards.
TEST(RVTableGrid, InsertingRowsGrowsCellsAcrossTheInsertionAndCopiesLooks) {
    TGridFixture f;
    f.Table.MergeCells(0, 0, 1, 2);
    f.Table.GetCell(2, 1)->Color = clRed;
    f.Table.GetCell(2, 1)->BestHeight = 30;
    // Row 1 lies inside the tall cell over rows 0 and 1, so the cell grows from 2 to 3 rows
    // instead of being torn apart. The other two new cells are empty, because color and height are
    // copied but text is not.
    f.Table.InsertRows(1, 1, 2);
    EXPECT_EQ(GridText(f.Table), "a|d/3x1 b c\n- . .\n- e f\ng h i");
    EXPECT_EQ(f.Table.GetCell(1, 1)->Color, clRed);
    EXPECT_EQ(f.Table.GetCell(1, 1)->BestHeight, 30);
    f.Host.UndoLast();
    EXPECT_EQ(GridText(f.Table), "a|d/2x1 b c\n- e f\ng h i");
    f.Host.RedoLast();
    EXPECT_EQ(f.Table.RowCount(), 4);
}

// The new column takes its looks from column 0, whose top cell is 100 wide over two columns. The
// copy covers one column, so it gets 100 / 2 = 50.
TEST(RVTableGrid, InsertingColumnsCopiesHalfTheWidthOfAWideSource) {
    TGridFixture f;
    f.Table.GetCell(0, 0)->BestWidth = 100;
    f.Table.MergeCells(0, 0, 2, 1);
    // Position 3 equals the number of columns, which is allowed and appends at the right edge.
    f.Table.InsertCols(3, 1, 0);
    EXPECT_EQ(GridText(f.Table), "a|b/1x2 - c .\nd e f .\ng h i .");
    EXPECT_EQ(f.Table.GetCell(0, 3)->BestWidth, 50);
    // The source spans two columns, but its column span is not copied, as that would make the new
    // cell reach past the edge.
    EXPECT_EQ(f.Table.GetCell(0, 3)->ColSpan, 1);
    // Column 1 lies inside the wide cell, so it grows by the two new columns from 1x2 to 1x4,
    // while the rows below get two empty cells each.
    f.Table.InsertCols(1, 2, -1);
    EXPECT_EQ(GridText(f.Table), "a|b/1x4 - - - c .\nd . . e f .\ng . . h i .");
}

// The tall cell "e|h" starts in the deleted row and its text goes with it. The row below then has
// a position without an owner, which becomes an empty cell of its own; undo has to bring back both
// the text and the span.
TEST(RVTableGrid, DeletingRowsSplitsCellsThatReachBelow) {
    TGridFixture f;
    f.Table.MergeCells(1, 1, 1, 2);
    f.Table.DeleteRows(1, 1, false);
    EXPECT_EQ(GridText(f.Table), "a b c\ng . i");
    f.Host.UndoLast();
    EXPECT_EQ(GridText(f.Table), "a b c\nd e|h/2x1 f\ng - i");
}

// Two of the three rows under the tall cell go, its first one included. What remains is an empty
// cell that keeps the color and a height for one row out of three: 90 * 1 / 3 = 30.
TEST(RVTableGrid, DeletingTheTopRowsOfATallCellKeepsItsLook) {
    TGridFixture f;
    f.Table.GetCell(0, 0)->Color = clLime;
    f.Table.GetCell(0, 0)->BestHeight = 90;
    f.Table.MergeCells(0, 0, 1, 3);
    f.Table.DeleteRows(0, 2, false);
    EXPECT_EQ(GridText(f.Table), ". h i");
    EXPECT_EQ(f.Table.GetCell(0, 0)->Color, clLime);
    EXPECT_EQ(f.Table.GetCell(0, 0)->BestHeight, 30);
}

// Here the main cells stay and lose only covered rows or columns, so their texts survive. With
// true as the last argument the best size shrinks in proportion: 60 over three rows becomes 40
// over two, and 40 over two columns becomes 20 over one.
TEST(RVTableGrid, DeletingShortensCellsFromAboveAndLeft) {
    TGridFixture f;
    f.Table.GetCell(0, 2)->BestHeight = 60;
    f.Table.MergeCells(0, 2, 1, 3);
    f.Table.GetCell(0, 0)->BestWidth = 40;
    f.Table.MergeCells(0, 0, 2, 1);
    f.Table.DeleteRows(1, 1, true);
    EXPECT_EQ(GridText(f.Table), "a|b/1x2 - c|f|i/2x1\ng h -");
    EXPECT_EQ(f.Table.GetCell(0, 2)->BestHeight, 40);
    f.Table.DeleteCols(1, 1, true);
    EXPECT_EQ(GridText(f.Table), "a|b c|f|i/2x1\ng -");
    EXPECT_EQ(f.Table.GetCell(0, 0)->BestWidth, 20);
}

// Row 1 has nothing but positions covered from row 0, which is what makes it empty. Deleting it
// shortens the 2x3 cell to 1x3 and loses no text.
TEST(RVTableGrid, DeleteEmptyRowsShortensTheCellsOverThem) {
    TGridFixture f;
    f.Table.MergeCells(0, 0, 3, 2);
    f.Table.DeleteEmptyRows();
    EXPECT_EQ(GridText(f.Table), "a|b|c|d|e|f/1x3 - -\ng h i");
    // One record is the merge, the other the deletion; undoing the second alone brings the third
    // row back.
    EXPECT_EQ(f.Host.UndoList.size(), 2u);
    f.Host.UndoLast();
    EXPECT_EQ(f.Table.RowCount(), 3);
}

// The two lists are read in pairs, so rows {1, 2} with columns {1, 2} mean the cells (1, 1) and
// (2, 2). Their product would also have cleared "f" and "h".
TEST(RVTableGrid, ClearingCellsKeepsTheirFirstStyles) {
    TGridFixture f;
    // The reference is used again after ClearCells, so clearing must empty the cell in place and
    // not replace it.
    TRVTableCellData& cell = *f.Table.GetCell(1, 1);
    cell.Clear();
    // An empty item in style 1 comes before "y" in style 0: the style left after clearing shows
    // that the first item decides, not the one that had text.
    cell.AddTextItem("", 1, 0);
    cell.AddTextItem("y", 0, 0);
    f.Table.ClearCells({1, 2}, {1, 2});
    EXPECT_EQ(GridText(f.Table), "a b c\nd . f\ng h .");
    EXPECT_EQ(cell.LiveItem(0).StyleNo, 1);
    // Style 1 is a Unicode style: so is the emptied cell's item.
    EXPECT_EQ(CheckTableInvariants(f.Table), "");
    f.Host.UndoLast();
    EXPECT_EQ(GridText(f.Table), "a b c\nd |y f\ng h i");
}

TEST(RVTableGrid, BadIndexesChangeNothing) {
    // One table serves all the cases, which works because a call that throws must leave it as it
    // was; the grid is compared after each one.
    TGridFixture f;
    struct TCase {
        const char* Name;
        std::function<void(TRVTableItemInfo&)> Call;
    };
    const TCase cases[] = {
        {"insert rows past the end", [](TRVTableItemInfo& T) { T.InsertRows(4, 1, -1); }},
        {"insert rows, bad copy row", [](TRVTableItemInfo& T) { T.InsertRows(0, 1, 3); }},
        {"insert columns before 0", [](TRVTableItemInfo& T) { T.InsertCols(-1, 1, -1); }},
        {"delete rows from 3", [](TRVTableItemInfo& T) { T.DeleteRows(3, 1, false); }},
        {"delete no rows", [](TRVTableItemInfo& T) { T.DeleteRows(0, 0, false); }},
        {"delete more rows than there are", [](TRVTableItemInfo& T) { T.DeleteRows(0, 4, false); }},
        {"delete columns from -1", [](TRVTableItemInfo& T) { T.DeleteCols(-1, 1, false); }},
        {"merge outside", [](TRVTableItemInfo& T) { T.MergeCells(3, 0, 1, 1); }},
        {"cell property outside", [](TRVTableItemInfo& T) { T.SetCellBestWidth(5, 0, 3); }},
    };
    for (const TCase& c : cases) {
        EXPECT_THROW(c.Call(f.Table), EZoroZudoError) << c.Name;
        EXPECT_EQ(GridText(f.Table), "a b c\nd e f\ng h i") << c.Name;
    }
    // The indexes have to be checked before an undo record is begun, or a failed call would leave
    // a record of nothing.
    EXPECT_TRUE(f.Host.UndoList.empty());
}

TEST(RVTableGrid, WithoutUndoNothingIsRecorded) {
    TGridFixture f;
    f.Host.Undo = false;
    f.Table.MergeCells(0, 0, 3, 3);
    f.Table.InsertRows(0, 2, 0);
    EXPECT_TRUE(f.Host.UndoList.empty());
    EXPECT_EQ(CheckTableInvariants(f.Table), "");
}

// The part cut off gets its share by rows or columns, rounded down; the first part keeps the whole
// size, or with Decrease what is left. For 100 over three rows cut at 1, the second part gets 100
// * 2 / 3 = 66 and the first 100, or 100 - 66 = 34. Subtracting keeps the sum at 100 in spite of
// the rounding.
TEST(RVTableGrid, CutCellsShareTheirBestSizes) {
    struct TCase {
        bool Vertical;
        int At;
        bool Decrease;
        int First, Second;
        const char* ClassName;
    };
    const TCase cases[] = {
        {false, 1, false, 100, 66, "TRVUndoCellSpitHorz"}, {false, 1, true, 34, 66, "TRVUndoCellSpitHorz"},
        {false, 2, true, 67, 33, "TRVUndoCellSpitHorz"},   {true, 1, false, 60, 40, "TRVUndoCellSpitVert"},
        {true, 2, true, 40, 20, "TRVUndoCellSpitVert"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Vertical) + " at " + std::to_string(c.At));
        TGridFixture f;
        TRVTableCellData& first = *f.Table.GetCell(0, 0);
        if (c.Vertical) {
            // The size is set before the merge, so the merged cell starts from it: 60 for three
            // columns, to be shared by the cut.
            first.BestWidth = 60;
            f.Table.MergeCells(0, 0, 3, 1);
            f.Table.SplitCellVert(0, 0, c.At, c.Decrease);
            EXPECT_EQ(first.BestWidth, c.First);
            EXPECT_EQ(f.Table.GetCell(0, c.At)->BestWidth, c.Second);
            // At is an absolute column, but the cell starts at column 0, so the second part spans
            // the remaining 3 - At columns.
            EXPECT_EQ(f.Table.GetCell(0, c.At)->ColSpan, 3 - c.At);
        } else {
            first.BestHeight = 100;
            f.Table.MergeCells(0, 0, 1, 3);
            f.Table.SplitCellHorz(0, 0, c.At, c.Decrease);
            EXPECT_EQ(first.BestHeight, c.First);
            EXPECT_EQ(f.Table.GetCell(c.At, 0)->BestHeight, c.Second);
            EXPECT_EQ(f.Table.GetCell(c.At, 0)->RowSpan, 3 - c.At);
        }
        EXPECT_EQ(CheckTableInvariants(f.Table), "");
        // The merge is record 0 and the cut record 1.
        ASSERT_EQ(f.Host.UndoList.size(), 2u);
        EXPECT_STREQ(f.Host.UndoList[1]->ClassName, c.ClassName);
    }
}

// The grid holds a merged cell with text, a merged empty cell and single cells with text, so that
// each refusal has something to run into. The cases share it, and it is compared after each call.
TEST(RVTableGrid, CuttingAndFillingRefusesWhatWouldBreakTheGridOrLoseText) {
    TGridFixture f;
    f.Table.MergeCells(0, 0, 2, 2);
    // Both cells are emptied before they are merged, which leaves one merged cell shown as "." and
    // not as two joined items.
    f.Table.GetCell(2, 1)->ResetContent(0, 0);
    f.Table.GetCell(2, 2)->ResetContent(0, 0);
    f.Table.MergeCells(2, 1, 2, 1);
    // The records of the preparation are dropped, so that any record found at the end comes from a
    // call that should have been refused.
    f.Host.UndoList.clear();
    const std::string grid = "a|b|d|e/2x2 - c\n- - f\ng ./1x2 -";
    ASSERT_EQ(GridText(f.Table), grid);
    struct TCase {
        const char* Name;
        std::function<bool(TRVTableItemInfo&)> Call;
        // True for arguments that are wrong in themselves, which throw; false for valid requests
        // that the content or the merged cells forbid, which return false.
        bool Throws;
    };
    const TCase cases[] = {
        {"cut at the cell's first row",
         [](TRVTableItemInfo& T) {
             // The cut methods return no result, so a fixed true fits them to the signature. A cut
             // has to fall strictly inside the cell: for the two rows at 0 that leaves only 1, and
             // both 0 and 2 are refused.
             T.SplitCellHorz(0, 0, 0, false);
             return true;
         },
         true},
        {"cut below the cell",
         [](TRVTableItemInfo& T) {
             T.SplitCellHorz(0, 0, 2, false);
             return true;
         },
         true},
        {"cut a covered position",
         [](TRVTableItemInfo& T) {
             // Position (1, 1) lies under the cell at (0, 0); a cut must name the main cell and is
             // not passed on to it.
             T.SplitCellVert(1, 1, 1, false);
             return true;
         },
         true},
        {"cut a one-column cell",
         [](TRVTableItemInfo& T) {
             T.SplitCellVert(2, 0, 1, false);
             return true;
         },
         true},
        {"cut outside",
         [](TRVTableItemInfo& T) {
             T.SplitCellHorz(3, 0, 4, false);
             return true;
         },
         true},
        {"spread narrower", [](TRVTableItemInfo& T) { return T.SpreadOverEmptyCells(0, 0, 1); }, true},
        {"spread past the grid", [](TRVTableItemInfo& T) { return T.SpreadOverEmptyCells(2, 1, 3); }, true},
        {"spread over a merged cell", [](TRVTableItemInfo& T) { return T.SpreadOverEmptyCells(2, 0, 2); },
         false},
        {"spread a tall cell over text beside it",
         [](TRVTableItemInfo& T) { return T.SpreadOverEmptyCells(0, 0, 3); }, false},
        {"styles of a cell with text",
         [](TRVTableItemInfo& T) { return T.ChangeEmptyCellStyles(2, 0, 1, 0); }, false},
        {"a style the sheet lacks", [](TRVTableItemInfo& T) { return T.ChangeEmptyCellStyles(2, 1, 99, 0); },
         true},
        {"a paragraph style the sheet lacks",
         [](TRVTableItemInfo& T) { return T.ChangeEmptyCellStyles(2, 1, 0, -1); }, true},
    };
    for (const TCase& c : cases) {
        // The last argument of SpreadOverEmptyCells is the wanted total of columns, not an
        // addition: 3 from column 1 would end past the three columns and throws, while 3 from
        // column 0 fits but meets the text "c" and returns false.
        if (c.Throws)
            EXPECT_THROW(c.Call(f.Table), EZoroZudoError) << c.Name;
        else
            EXPECT_FALSE(c.Call(f.Table)) << c.Name;
        EXPECT_EQ(GridText(f.Table), grid) << c.Name;
    }
    EXPECT_TRUE(f.Host.UndoList.empty());
    // The same styles again: nothing to record.
    EXPECT_TRUE(f.Table.ChangeEmptyCellStyles(2, 1, 0, 0));
    EXPECT_TRUE(f.Host.UndoList.empty());
}

namespace {

// The main cell of every position, row by row, as "row,col": from the spans
// of the cells (FromMap false), or from the table's map of main cells, "?"
// where it knows none and "~" where it is not mapped.
std::string MainCells(const TRVTableItemInfo& T, bool FromMap) {
    // The two fillers differ on purpose: a position that is not mapped stays "~", which the walk
    // over the spans never writes. Equal strings therefore also prove that the whole map is
    // filled.
    std::vector<std::string> at(std::size_t(T.RowCount() * T.ColCount()), FromMap ? "~" : "?");
    auto name = [](int R, int C) { return std::to_string(R) + "," + std::to_string(C); };
    for (int r = 0; r < T.RowCount(); ++r)
        for (int c = 0; c < T.ColCount(); ++c) {
            std::string& slot = at[std::size_t(r * T.ColCount() + c)];
            int mr, mc;
            if (!FromMap) {
                // Covered positions give no cell, so each main cell writes its own name over all
                // it spans; the bounds keep a span that is too long from writing outside the
                // vector.
                if (const TRVTableCellData* cell = T.GetCell(r, c))
                    for (int rr = r; rr < r + cell->RowSpan && rr < T.RowCount(); ++rr)
                        for (int cc = c; cc < c + cell->ColSpan && cc < T.ColCount(); ++cc)
                            at[std::size_t(rr * T.ColCount() + cc)] = name(r, c);
            } else if (T.Rows.IsMapped(r, c)) {
                // A mapped position without a main cell becomes "?", the same mark the span walk
                // leaves where no cell reaches.
                slot = T.Rows.MappedMainCell(r, c, mr, mc) ? name(mr, mc) : "?";
            }
        }
    std::string out;
    for (std::size_t i = 0; i < at.size(); ++i)
        out += at[i] + (int(i % std::size_t(T.ColCount())) == T.ColCount() - 1 ? "\n" : " ");
    return out;
}

} // namespace

// Every grid operation, its undo and its redo leave the map of main cells
// mapped whole, each position pointing at the cell that covers it, so that
// a lookup needs no walk however large the merged cells are.
TEST(RVTableGrid, TheMapOfMainCellsFollowsEveryOperation) {
    // Setup prepares merged cells, with records of its own; Run is the single operation under
    // test.
    struct TCase {
        const char* Name;
        std::function<void(TRVTableItemInfo&)> Setup, Run;
    };
    auto none = [](TRVTableItemInfo&) {};
    const TCase cases[] = {
        {"a block merged", none, [](TRVTableItemInfo& T) { T.MergeCells(1, 1, 3, 2); }},
        {"merged cells merged into a larger one",
         [](TRVTableItemInfo& T) {
             // Both earlier merged cells lie wholly inside the 3 x 3 block merged next; if one
             // stuck out of it, the merge would be refused.
             T.MergeCells(0, 0, 2, 1);
             T.MergeCells(1, 0, 1, 2);
         },
         [](TRVTableItemInfo& T) { T.MergeCells(0, 0, 3, 3); }},
        {"a block unmerged", [](TRVTableItemInfo& T) { T.MergeCells(1, 1, 3, 3); },
         [](TRVTableItemInfo& T) { T.UnmergeCell(1, 1); }},
        {"rows inserted inside a tall cell", [](TRVTableItemInfo& T) { T.MergeCells(0, 1, 2, 4); },
         [](TRVTableItemInfo& T) { T.InsertRows(2, 2, -1); }},
        {"rows inserted copying a wide row", [](TRVTableItemInfo& T) { T.MergeCells(2, 0, 3, 1); },
         [](TRVTableItemInfo& T) { T.InsertRows(3, 2, 2); }},
        {"columns inserted inside a wide cell", [](TRVTableItemInfo& T) { T.MergeCells(1, 0, 4, 2); },
         [](TRVTableItemInfo& T) { T.InsertCols(2, 2, -1); }},
        {"columns inserted copying a tall column", [](TRVTableItemInfo& T) { T.MergeCells(0, 1, 1, 3); },
         [](TRVTableItemInfo& T) { T.InsertCols(0, 2, 1); }},
        {"rows deleted through a tall cell", [](TRVTableItemInfo& T) { T.MergeCells(0, 1, 2, 5); },
         [](TRVTableItemInfo& T) { T.DeleteRows(1, 2, true); }},
        {"the top rows of a tall cell deleted", [](TRVTableItemInfo& T) { T.MergeCells(1, 2, 2, 4); },
         [](TRVTableItemInfo& T) { T.DeleteRows(0, 3, false); }},
        {"columns deleted through a wide cell", [](TRVTableItemInfo& T) { T.MergeCells(1, 0, 5, 2); },
         [](TRVTableItemInfo& T) { T.DeleteCols(1, 2, true); }},
        {"the left columns of a wide cell deleted", [](TRVTableItemInfo& T) { T.MergeCells(2, 1, 4, 2); },
         [](TRVTableItemInfo& T) { T.DeleteCols(0, 3, false); }},
        {"a cell cut across", [](TRVTableItemInfo& T) { T.MergeCells(0, 0, 3, 4); },
         [](TRVTableItemInfo& T) { T.SplitCellHorz(0, 0, 2, true); }},
        {"a cell cut down", [](TRVTableItemInfo& T) { T.MergeCells(0, 0, 4, 3); },
         [](TRVTableItemInfo& T) { T.SplitCellVert(0, 0, 2, false); }},
        {"a cell spread over empty cells",
         [](TRVTableItemInfo& T) {
             T.MergeCells(1, 0, 1, 2);
             // The cell is two rows tall, so columns 1 to 3 must be empty in both rows before it
             // can spread to four columns.
             for (int c = 1; c < 4; ++c)
                 for (int r = 1; r < 3; ++r)
                     T.GetCell(r, c)->ResetContent(0, 0);
         },
         [](TRVTableItemInfo& T) { T.SpreadOverEmptyCells(1, 0, 4); }},
        {"empty rows deleted", [](TRVTableItemInfo& T) { T.MergeCells(1, 0, 5, 3); },
         [](TRVTableItemInfo& T) { T.DeleteEmptyRows(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableFixture f;
        f.Host.Undo = true;
        TRVTableItemInfo& table = f.AddTable(5, 5);
        for (int r = 0; r < 5; ++r)
            for (int col = 0; col < 5; ++col)
                SetCellText(table, r, col, IntToStr(r * 5 + col));
        c.Setup(table);
        // Counted after Setup, whose merges are recorded too.
        const std::size_t records = f.Host.UndoList.size();
        const std::string before = GridText(table);
        c.Run(table);
        // Exactly one new record proves that the operation did something and can be undone in one
        // step; otherwise the turns below would compare a grid with itself.
        ASSERT_EQ(f.Host.UndoList.size(), records + 1) << "the operation changed nothing";
        const std::string after = GridText(table);
        // The turns build on each other: the first looks at the result as it is, the second undoes
        // it, the third redoes it.
        for (const char* turn : {"done", "undone", "redone"}) {
            SCOPED_TRACE(turn);
            if (std::string(turn) == "undone") f.Host.UndoLast();
            if (std::string(turn) == "redone") f.Host.RedoLast();
            EXPECT_EQ(GridText(table), std::string(turn) == "undone" ? before : after);
            EXPECT_TRUE(table.Rows.MapIsCurrent());
            EXPECT_EQ(MainCells(table, true), MainCells(table, false));
            EXPECT_EQ(CheckTableInvariants(table), "");
        }
    }
}

// Random operations on a small grid; after every one, and after undoing and
// redoing it, the grid is sound and looks as it did.
TEST(RVTableGrid, RandomOperationsUndoAndRedo) {
    // The fixed seed makes a failure repeatable with the same build. The generator's numbers are
    // standard, but how a distribution maps them to a range, and the order of calls within one
    // argument list, may differ between compilers and libraries.
    std::mt19937 random(20261211);
    // Both ends are included, and Low must not exceed High; the guards in the cases below keep to
    // that.
    auto pick = [&](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random); };
    for (int round = 0; round < 40; ++round) {
        TTableFixture f;
        f.Host.Undo = true;
        TRVTableItemInfo& table = f.AddTable(pick(1, 4), pick(1, 4));
        int text = 0;
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.ColCount(); ++c)
                SetCellText(table, r, c, IntToStr(text++));
        std::vector<std::string> history{GridText(table)};
        // An empty table ends the round, because picking a position needs at least one row.
        for (int step = 0; step < 30 && !table.Rows.IsEmpty(); ++step) {
            int m = table.RowCount(), n = table.ColCount();
            std::string before = GridText(table);
            std::size_t records = f.Host.UndoList.size();
            std::string what;
            int mr = 0, mc = 0;
            // A random position may be covered; this turns it into its main cell and the cell's
            // row and column. Cutting needs that, as it throws for a covered position.
            TRVTableCellData* main = table.Rows.GetMainCell(pick(0, m - 1), pick(0, n - 1), mr, mc);
            ASSERT_TRUE(main);
            switch (pick(0, 11)) {
            case 0: {
                int r = pick(0, m - 1), c = pick(0, n - 1);
                what = "merge";
                // The sizes stop at the grid's edge, so the call cannot throw for reaching
                // outside, but it may still be refused for cutting a merged cell. Such steps end
                // at the check for no new record.
                table.MergeCells(r, c, pick(1, n - c), pick(1, m - r));
                break;
            }
            case 1:
                what = "unmerge";
                {
                    int r = pick(0, m - 1), c = pick(0, n - 1);
                    table.UnmergeCell(r, c);
                }
                break;
            case 2:
                what = "insert rows";
                // Position m appends below the last row, and source -1 copies no looks.
                table.InsertRows(pick(0, m), pick(1, 2), pick(-1, m - 1));
                break;
            case 3:
                what = "insert cols";
                table.InsertCols(pick(0, n), pick(1, 2), pick(-1, n - 1));
                break;
            case 4:
                what = "delete rows";
                // Deletion starts at row 1 or later, so row 0 stays and the table is not emptied.
                // The count may reach past the end, such as 2 from the last row, and this has to
                // pass without an exception.
                if (m > 1) table.DeleteRows(pick(1, m - 1), pick(1, 2), pick(0, 1));
                break;
            case 5:
                what = "delete cols";
                if (n > 1) table.DeleteCols(pick(1, n - 1), pick(1, 2), pick(0, 1));
                break;
            case 6:
                what = "delete empty rows";
                table.DeleteEmptyRows();
                break;
            case 7:
                what = "cut across";
                // A cell of one row has no place for a cut, and the range would be upside down.
                // With three rows from row 1 the cut falls at 2 or 3.
                if (main->RowSpan > 1)
                    table.SplitCellHorz(mr, mc, pick(mr + 1, mr + main->RowSpan - 1), pick(0, 1));
                break;
            case 8:
                what = "cut down";
                if (main->ColSpan > 1)
                    table.SplitCellVert(mr, mc, pick(mc + 1, mc + main->ColSpan - 1), pick(0, 1));
                break;
            case 9:
                what = "spread over empty cells";
                // The range begins at the present span, so it can ask for no change at all; text
                // or a merged cell in the way makes the call return false.
                table.SpreadOverEmptyCells(mr, mc, pick(main->ColSpan, n - mc));
                break;
            case 10:
                what = "empty cell styles";
                table.ChangeEmptyCellStyles(mr, mc, pick(0, f.Style->TextStyles().Count() - 1),
                                            pick(0, f.Style->ParaStyles().Count() - 1));
                break;
            case 11:
                what = "clear a cell";
                table.ClearCells({mr}, {mc});
                break;
            }
            SCOPED_TRACE(what + " on\n" + before);
            ASSERT_EQ(CheckTableInvariants(table), "");
            std::string after = GridText(table);
            // No record has to mean no change: an operation that altered the grid without
            // recording it would fail here.
            if (f.Host.UndoList.size() == records) {
                EXPECT_EQ(after, before);
                continue;
            }
            ASSERT_EQ(f.Host.UndoList.size(), records + 1);
            f.Host.UndoLast();
            ASSERT_EQ(CheckTableInvariants(table), "");
            ASSERT_EQ(GridText(table), before);
            // After the redo the operation stays applied, so the next step starts from its result
            // and merged cells pile up over the round.
            f.Host.RedoLast();
            ASSERT_EQ(CheckTableInvariants(table), "");
            ASSERT_EQ(GridText(table), after);
            history.push_back(after);
        }
        // Everything undone, last first, gives the start again.
        while (!f.Host.UndoList.empty())
            f.Host.UndoLast();
        // This undoes the records in one long run, where each must find the grid just as the one
        // after it left it.
        EXPECT_EQ(GridText(table), history.front());
    }
}

// The steps that empty slots, insert empty slots and absorb cells, each in
// the operation that writes it on a grid that already has merged cells:
// undone and redone twice, the grid sound and as before at every turn.
TEST(RVTableGrid, EmptySlotAndMergeStepsUndoAndRedoOnMergedGrids) {
    struct TStepCase {
        const char* Name;
        std::function<void(TRVTableItemInfo&)> Setup, Run;
        std::function<bool(const TRVTableUndoStep&)> IsStep;
        // How many steps accepted by IsStep the one record must hold; steps of other kinds are not
        // counted.
        int Steps;
    };
    auto freeEmpty = [](const TRVTableUndoStep& S) {
        return dynamic_cast<const TRVUndoFreeEmptyCell*>(&S) != nullptr;
    };
    auto insertEmpty = [](const TRVTableUndoStep& S) {
        return dynamic_cast<const TRVUndoInsertEmptyCell*>(&S) != nullptr;
    };
    auto mergeItem = [](const TRVTableUndoStep& S) {
        return dynamic_cast<const TRVUndoMergeItem*>(&S) != nullptr;
    };
    auto mergeTopLeft = [](TRVTableItemInfo& T) { T.MergeCells(0, 0, 2, 2); };
    const TStepCase cases[] = {
        {"rows inserted through a 2 x 2 cell", mergeTopLeft,
         [](TRVTableItemInfo& T) { T.InsertRows(1, 2, -1); }, freeEmpty, 1},
        {"rows copied below a tall cell", [](TRVTableItemInfo& T) { T.MergeCells(0, 1, 1, 3); },
         [](TRVTableItemInfo& T) { T.InsertRows(1, 1, 0); }, freeEmpty, 1},
        {"columns inserted through a 2 x 2 cell", mergeTopLeft,
         [](TRVTableItemInfo& T) { T.InsertCols(1, 2, -1); }, insertEmpty, 2},
        {"columns copied from a tall cell", [](TRVTableItemInfo& T) { T.MergeCells(0, 2, 1, 2); },
         [](TRVTableItemInfo& T) { T.InsertCols(3, 2, 2); }, insertEmpty, 1},
        {"a merge over a merged cell and an empty one",
         [](TRVTableItemInfo& T) {
             // The 3 x 3 merge then finds a 2 x 2 main cell and five more cells: c, f, g, h and
             // the cleared one. Each absorbed cell takes one step, the empty one included, which
             // gives 5.
             T.MergeCells(0, 0, 2, 2);
             T.ClearCells({2}, {2});
         },
         [](TRVTableItemInfo& T) { T.MergeCells(0, 0, 3, 3); }, mergeItem, 5},
        {"a merge over a wide cell", [](TRVTableItemInfo& T) { T.MergeCells(1, 1, 2, 1); },
         [](TRVTableItemInfo& T) { T.MergeCells(0, 1, 2, 2); }, mergeItem, 2},
    };
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGridFixture f;
        c.Setup(f.Table);
        ASSERT_EQ(CheckTableInvariants(f.Table), "");
        // Drops the records of Setup, so that entry 0 below is the operation itself.
        f.Host.UndoList.clear();
        const std::string before = DumpTable(f.Table, 0);
        c.Run(f.Table);
        ASSERT_EQ(f.Host.UndoList.size(), 1u);
        // This refers into the record, which UndoLast takes off the list, so the steps are counted
        // before the first undo.
        const auto& steps = f.Host.UndoList[0]->Steps;
        EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [&](const auto& S) { return c.IsStep(*S); }),
                  c.Steps);
        ASSERT_EQ(CheckTableInvariants(f.Table), "");
        const std::string after = DumpTable(f.Table, 0);
        ASSERT_NE(after, before);
        // The second round starts from a grid rebuilt by redo and not by the operation, so cells
        // and slots handed back and forth have to survive more than one exchange.
        for (int round = 0; round < 2; ++round) {
            f.Host.UndoLast();
            EXPECT_EQ(CheckTableInvariants(f.Table), "");
            EXPECT_EQ(DumpTable(f.Table, 0), before);
            f.Host.RedoLast();
            EXPECT_EQ(CheckTableInvariants(f.Table), "");
            EXPECT_EQ(DumpTable(f.Table, 0), after);
        }
    }
}
