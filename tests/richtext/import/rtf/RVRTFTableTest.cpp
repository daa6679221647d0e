// Tables read from RTF: the grid's operations and checker, the column grid
// built from the rows' boundaries with merged cells, the table's look, and
// the tables kept as paragraphs until the table item exists.
#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "RVRTFTestSupport.h"
#include "richtext/import/rtf/RVRTFTableAssembler.h"

namespace {

// The grid as text: rows in brackets, cells by commas; a cell is its text,
// its spans when above 1 ("r2", "c3") and its best width after ":".
std::string GridText(const TRVRTFTableGrid& Grid) {
    std::string out;
    for (int r = 0; r < Grid.RowCount(); ++r) {
        out += "[";
        bool first = true;
        for (int c = 0; c < Grid.ColCount(); ++c) {
            const TRVRTFGridCell* cell = Grid.Cell(r, c);
            if (!cell) continue;
            if (!first) out += ",";
            first = false;
            out += Summary(*cell->Data);
            if (cell->RowSpan > 1) out += " r" + std::to_string(cell->RowSpan);
            if (cell->ColSpan > 1) out += " c" + std::to_string(cell->ColSpan);
            out += ":" + std::to_string(cell->BestWidth);
        }
        out += "]";
    }
    return out;
}

// Keeps what it is given as text instead of building anything.
class TRecordingTableBuilder : public TRVRTFTableBuilder {
public:
    std::vector<std::string> Tables;
    std::vector<TRVRTFTableProperties> Props;
    void BuildTable(TRVRTFTableGrid& Grid, int, TRVRTFTablePlacer& Placer) override {
        EXPECT_EQ(CheckRTFTableGridInvariants(Grid), "");
        Tables.push_back(GridText(Grid));
        Props.push_back(Grid.Props);
        auto item = std::make_unique<TRVTabItemInfo>(&Placer.Document());
        Placer.PlaceItem(std::move(item), AnsiString(), rtf_ts_NewPara);
    }
};

struct TTableRead {
    TRecordingTableBuilder Builder;
    TRVRTFReadResult Result;
};

std::unique_ptr<TTableRead> ReadTables(const std::string& Body, bool IgnoreTables = false) {
    auto read = std::make_unique<TTableRead>();
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &read->Builder;
    options.IgnoreTables = IgnoreTables;
    read->Result = ReadChecked("{\\rtf1{\\fonttbl{\\f0 Arial;}}" + Body + "}", options);
    EXPECT_EQ(read->Result.Code, rtf_ec_OK);
    return read;
}

std::string Row(const std::string& Defs, const std::string& Cells) {
    return "\\trowd" + Defs + Cells + "\\row";
}

// ---------------------------------------------------------------- the grid

TEST(RVRTFTableGridTest, InsertingAcrossMergedCellsGrowsThem) {
    TRVRTFDocument host;
    TRVRTFTableGrid grid(&host);
    grid.InsertCols(0, 3);
    grid.InsertRows(0, 3);
    ASSERT_TRUE(grid.MergeCells(0, 0, 1, 2));
    ASSERT_TRUE(grid.MergeCells(1, 1, 2, 1));
    grid.InsertRows(1, 1);
    EXPECT_EQ(grid.Cell(0, 0)->RowSpan, 3) << "the cell over the new row grows";
    EXPECT_EQ(grid.Cell(1, 0), nullptr);
    EXPECT_NE(grid.Cell(1, 1), nullptr);
    grid.InsertCols(2, 1);
    EXPECT_EQ(grid.Cell(2, 1)->ColSpan, 3);
    grid.SplitColumn(0);
    EXPECT_EQ(grid.Cell(0, 0)->ColSpan, 2);
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(CheckRTFTableGridInvariants(grid), "");
    EXPECT_THROW(grid.InsertRows(9, 1), EZoroZudoError);
    EXPECT_THROW(grid.Cell(0, 5), EZoroZudoError);
}

TEST(RVRTFTableGridTest, MergingMovesContentAndRefusesCrossedCells) {
    TRVRTFDocument host;
    TRVRTFTableGrid grid(&host);
    grid.InsertCols(0, 2);
    grid.InsertRows(0, 2);
    int n = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            grid.Cell(r, c)->Data->AddTextItem(AnsiString(1, char('a' + n++)), 0, 0);
            grid.Cell(r, c)->BestWidth = 10;
        }
    grid.Cell(1, 1)->BestWidth = -20;
    ASSERT_TRUE(grid.MergeCells(0, 1, 1, 2));
    EXPECT_FALSE(grid.MergeCells(0, 0, 1, 1) && grid.MergeCells(1, 0, 2, 1)) << "crosses the merged column";
    EXPECT_EQ(GridText(grid), "[a:10,b|d r2:-20][c:10]");
    ASSERT_TRUE(grid.MergeCells(0, 0, 2, 2));
    EXPECT_EQ(GridText(grid), "[a|b|d|c r2 c2:-20][]") << "content in row order; a per-cent row wins";
    EXPECT_EQ(CheckRTFTableGridInvariants(grid), "");
}

TEST(RVRTFTableGridTest, DeletingColumnsKeepsTheirContent) {
    TRVRTFDocument host;
    TRVRTFTableGrid grid(&host);
    grid.InsertCols(0, 4);
    grid.InsertRows(0, 3);
    grid.Cell(0, 2)->Data->AddTextItem("z", 0, 0);
    grid.Cell(0, 0)->Data->AddTextItem("a", 0, 0);
    ASSERT_TRUE(grid.MergeCells(1, 1, 2, 1));
    ASSERT_TRUE(grid.MergeCells(2, 0, 4, 1));
    grid.DeleteCols(2, 1);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(Summary(*grid.Cell(0, 1)->Data), "z") << "moved to the cell left of it";
    EXPECT_EQ(grid.Cell(1, 1)->ColSpan, 1);
    EXPECT_EQ(grid.Cell(2, 0)->ColSpan, 3) << "a cell across the column shrinks";
    int mr = -1, mc = -1;
    grid.GetMainCell(2, 2, mr, mc);
    EXPECT_EQ(mc, 0);
    EXPECT_EQ(CheckRTFTableGridInvariants(grid), "");
}

TEST(RVRTFTableGridTest, EmptyRowsGoAndCellsOverThemShrink) {
    struct TCase {
        const char* What;
        int Rows;
        // Top row, left column, columns, rows; on a grid of two columns.
        std::vector<std::array<int, 4>> Merges;
        const char* Grid;
        // Where the cell covering the bottom-left position sits.
        int MainRow, MainCol;
    };
    const TCase cases[] = {
        {"a row under two cells", 3, {{0, 0, 1, 2}, {0, 1, 1, 2}}, "[a|c:0,b|d:0][e:0,f:0]", 1, 0},
        {"a row under one cell across the grid", 3, {{0, 0, 2, 2}}, "[a|b|c|d c2:0][e:0,f:0]", 1, 0},
        {"two rows under one cell", 4, {{0, 0, 2, 3}}, "[a|b|c|d|e|f c2:0][g:0,h:0]", 1, 0},
        {"a cell that reaches past the empty row",
         3,
         {{0, 0, 1, 3}, {0, 1, 1, 2}},
         "[a|c|e r2:0,b|d:0][f:0]",
         0,
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRVRTFDocument host;
        TRVRTFTableGrid grid(&host);
        grid.InsertCols(0, 2);
        grid.InsertRows(0, c.Rows);
        for (int i = 0; i < 2 * c.Rows; ++i)
            grid.Cell(i / 2, i % 2)->Data->AddTextItem(AnsiString(1, char('a' + i)), 0, 0);
        for (const auto& m : c.Merges)
            ASSERT_TRUE(grid.MergeCells(m[0], m[1], m[2], m[3]));
        grid.DeleteEmptyRows();
        EXPECT_EQ(GridText(grid), c.Grid);
        EXPECT_EQ(CheckRTFTableGridInvariants(grid), "");
        int mr = -1, mc = -1;
        grid.GetMainCell(grid.RowCount() - 1, 0, mr, mc);
        EXPECT_EQ(mr, c.MainRow);
        EXPECT_EQ(mc, c.MainCol);
    }
}

// A column at which no cell starts, in any row, goes, and every cell over
// it narrows by it: cells merged across, down and both, side by side or
// apart; a column where only a cell merged down from a row above starts
// stays.
TEST(RVRTFTableGridTest, ColumnsNoCellStartsAtGoAndTheCellsOverThemNarrow) {
    struct TCase {
        const char* What;
        // Top row, left column, columns, rows; on a grid of four columns
        // and three rows.
        std::vector<std::array<int, 4>> Merges;
        std::vector<int> Removed;
        const char* Grid;
        // A position after, and where the cell covering it sits.
        std::array<int, 4> Covered;
    };
    const TCase cases[] = {
        {"none", {}, {}, "[a:0,b:0,c:0,d:0][e:0,f:0,g:0,h:0][i:0,j:0,k:0,l:0]", {2, 3, 2, 3}},
        {"one column, merged across in each row",
         {{0, 0, 2, 1}, {1, 0, 3, 1}, {2, 0, 2, 1}},
         {1},
         "[a|b:0,c:0,d:0][e|f|g c2:0,h:0][i|j:0,k:0,l:0]",
         {1, 1, 1, 0}},
        {"two columns side by side, a cell over both merged down",
         {{0, 0, 3, 1}, {1, 0, 3, 2}},
         {1, 2},
         "[a|b|c:0,d:0][e|f|g|i|j|k r2:0,h:0][l:0]",
         {2, 0, 1, 0}},
        {"columns apart, one of them where a cell merged down starts",
         {{0, 2, 2, 2}, {2, 0, 4, 1}, {0, 0, 2, 1}, {1, 0, 2, 1}},
         {1, 3},
         "[a|b:0,c|d|g|h r2:0][e|f:0][i|j|k|l c2:0]",
         {1, 1, 0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRVRTFDocument host;
        TRVRTFTableGrid grid(&host);
        grid.CheckOperations = true;
        grid.InsertCols(0, 4);
        grid.InsertRows(0, 3);
        for (int i = 0; i < 12; ++i)
            grid.Cell(i / 4, i % 4)->Data->AddTextItem(AnsiString(1, char('a' + i)), 0, 0);
        for (const auto& m : c.Merges)
            ASSERT_TRUE(grid.MergeCells(m[0], m[1], m[2], m[3]));
        EXPECT_EQ(grid.DeleteUnstartedCols(), c.Removed);
        EXPECT_EQ(grid.ColCount(), 4 - int(c.Removed.size()));
        EXPECT_EQ(GridText(grid), c.Grid);
        EXPECT_EQ(CheckRTFTableGridInvariants(grid), "");
        int mr = -1, mc = -1;
        grid.GetMainCell(c.Covered[0], c.Covered[1], mr, mc);
        EXPECT_EQ(mr, c.Covered[2]);
        EXPECT_EQ(mc, c.Covered[3]);
    }
}

// Rows whose cell boundaries differ from those above split columns at
// every row; the map of covering cells follows the spans through every
// operation the reader makes of them (each checks the grid), whether the
// rows move right or left, start outside the grid, merge cells across or
// down, or describe more cells than a row may hold. Every cell's text is
// kept, once.
TEST(RVRTFTableGridTest, TheMapFollowsEveryOperationOnStaggeredRows) {
    struct TCase {
        const char* Name;
        // Each row's cells are Width twips wide, every second row's a third
        // of it with Narrow; each row moves by Shift, more than the
        // boundaries of different rows may part and still be one.
        int Rows, Cells, Width, Shift;
        bool Narrow;
        // Every third cell merged into the one before it; every second
        // cell merged with the cell above.
        bool Across, Down;
    };
    const TCase cases[] = {
        {"each row 17 twips right", 8, 12, 100, 17, false, false, false},
        {"each row 40 twips left", 8, 12, 100, -40, false, false, false},
        {"each row right of the grid before it", 5, 3, 100, 450, false, false, false},
        {"several boundaries inside one column", 6, 12, 90, 16, true, false, false},
        {"cells merged across", 8, 12, 100, 17, false, true, false},
        {"cells merged down", 8, 12, 100, 23, false, false, true},
        {"cells merged across and down", 6, 9, 60, -19, true, true, true},
        {"more cells than a row holds", 3, RVRTFMaxCellsPerRow + 4, 30, 17, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFDocument host;
        TRVRTFTableAssembler table(&host, 96.0 / 1440, nullptr);
        table.Grid().CheckOperations = true;
        std::vector<std::string> texts;
        for (int r = 0; r < c.Rows; ++r) {
            TRVRTFRowProperties row;
            row.Left = 1000 + r * c.Shift;
            for (int i = 0; i < c.Cells; ++i) {
                TRVRTFCellProperties& cell = row.Cells.emplace_back();
                cell.RightBoundary = row.Left + (c.Narrow && r % 2 ? c.Width / 3 : c.Width) * (i + 1);
                if (c.Across && i % 3 > 0) cell.HMerge = i % 3 == 1 ? 1 : 2;
                if (c.Down && i % 2 == 0) cell.VMerge = r == 0 ? 1 : 2;
                const std::string text = "r" + std::to_string(r) + "c" + std::to_string(i);
                table.CurrentCell().AddTextItem(text.c_str(), 0, 0);
                texts.push_back(text);
                if (i + 1 < c.Cells) table.NextCell();
            }
            try {
                table.AddRow(row, false);
            } catch (const Exception& e) {
                FAIL() << "row " << r << ": " << e.Message;
            }
        }
        std::unique_ptr<TRVRTFTableGrid> grid;
        try {
            grid = table.Finish(false, false);
        } catch (const Exception& e) {
            FAIL() << "the table's end: " << e.Message;
        }
        EXPECT_EQ(CheckRTFTableGridInvariants(*grid), "");
        std::string read;
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int col = 0; col < grid->ColCount(); ++col)
                if (const TRVRTFGridCell* cell = grid->Cell(r, col)) read += "|" + Summary(*cell->Data);
        // Merged down, a cell's text goes up to the cell above it.
        std::map<std::string, int> found;
        std::string word;
        for (char ch : read + "|") {
            if (std::isalnum(static_cast<unsigned char>(ch))) {
                word += ch;
            } else if (!word.empty()) {
                ++found[word];
                word.clear();
            }
        }
        for (const std::string& text : texts)
            EXPECT_EQ(found[text], 1) << text;
    }
}

// ---------------------------------------------------------------- the column grid from RTF rows

struct TGridCase {
    const char* Name;
    std::string Body;
    std::vector<std::string> Tables;
    std::string Document;
};

class RVRTFTableGridCaseTest : public ::testing::TestWithParam<TGridCase> {};

TEST_P(RVRTFTableGridCaseTest, BuildsTheGrid) {
    const TGridCase& c = GetParam();
    auto read = ReadTables(c.Body);
    EXPECT_EQ(read->Builder.Tables, c.Tables);
    EXPECT_EQ(Summary(*read->Result.Document), c.Document);
}

const std::string Three = "\\trleft0\\cellx1000\\cellx2000\\cellx3000";
const std::string Cells3 = "\\pard\\intbl a\\cell b\\cell c\\cell";

const TGridCase GridCases[] = {
    {"OneRow", Row(Three, Cells3), {"[a:68,b:67,c:68]"}, "[tab]"},
    {"WiderSecondCell",
     Row(Three, Cells3) + Row("\\cellx1000\\cellx3000", "\\pard\\intbl d\\cell e\\cell"),
     {"[a:68,b:67,c:68][d:68,e c2:134]"},
     "[tab]"},
    {"SplitBoundary",
     Row("\\cellx1000\\cellx2000\\cellx3000", Cells3) +
         Row("\\cellx1500\\cellx3000", "\\pard\\intbl d\\cell e\\cell"),
     {"[a:68,b c2:67,c:68][d c2:101,e c2:101]"},
     "[tab]"},
    {"BoundariesWithinATwipAreShared",
     Row(Three, Cells3) + Row("\\cellx1001\\cellx1999\\cellx3000", "\\pard\\intbl d\\cell e\\cell f\\cell"),
     {"[a:68,b:67,c:68][d:68,e:67,f:68]"},
     "[tab]"},
    {"BoundariesAFewTwipsApartAreOne",
     Row("\\cellx2000\\cellx4000\\cellx6000", Cells3) +
         Row("\\cellx2005\\cellx4005\\cellx6005", "\\pard\\intbl d\\cell e\\cell f\\cell") +
         Row("\\cellx1986\\cellx3986\\cellx6014", "\\pard\\intbl g\\cell h\\cell i\\cell"),
     {"[a:134,b:135,c:134][d:134,e:135,f:134][g:134,h:135,i:134]"},
     "[tab]"},
    {"BoundariesFurtherApartSplit",
     Row("\\cellx2000\\cellx4000", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\cellx2015\\cellx4000", "\\pard\\intbl c\\cell d\\cell"),
     {"[a:134,b c2:135][c c2:135,d:134]"},
     "[tab]"},
    {"TheNearestBoundaryIsTaken",
     Row("\\cellx2000\\cellx4000", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\cellx2020\\cellx4000", "\\pard\\intbl c\\cell d\\cell") +
         Row("\\cellx2012\\cellx4000", "\\pard\\intbl e\\cell f\\cell"),
     {"[a:134,b c2:135][c c2:136,d:133][e c2:136,f:133]"},
     "[tab]"},
    // A narrow cell keeps the edge beside the boundary its neighbour takes,
    // and a narrow column a few twips off stays in line.
    {"ANarrowCellKeepsItsEdges",
     Row("\\cellx2010\\cellx4000", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\cellx2000\\cellx2010\\cellx4000", "\\pard\\intbl c\\cell d\\cell e\\cell"),
     {"[a c2:135,b:134][c:134,d:2,e:134]"},
     "[tab]"},
    {"ANarrowColumnAFewTwipsOffIsOne",
     Row("\\cellx2000\\cellx2010\\cellx4000", Cells3) +
         Row("\\cellx1994\\cellx2004\\cellx3994", "\\pard\\intbl d\\cell e\\cell f\\cell"),
     {"[a:134,b:2,c:134][d:134,e:2,f:134]"},
     "[tab]"},
    {"ShorterRowEndsInOneEmptyCell",
     Row(Three, Cells3) + Row("\\cellx1000", "\\pard\\intbl d\\cell"),
     {"[a:68,b:67,c:68][d:68, c2:134]"},
     "[tab]"},
    {"VerticalMerge",
     Row("\\clvmgf\\cellx1000\\cellx2000", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\clvmrg\\cellx1000\\cellx2000", "\\pard\\intbl \\cell d\\cell"),
     {"[a r2:68,b:67][d:67]"},
     "[tab]"},
    {"MergedDownAFewTwipsOff",
     Row("\\clvmgf\\cellx3000\\cellx6000", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\clvmrg\\cellx3005\\cellx6000", "\\pard\\intbl \\cell d\\cell"),
     {"[a r2:201,b:201][d:201]"},
     "[tab]"},
    // The cell over the continuation's start is not the one it continues.
    {"MergedDownStartingWellLeftStaysInItsRow",
     Row("\\cellx2000\\clvmgf\\cellx4000", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\cellx1960\\clvmrg\\cellx4000", "\\pard\\intbl c\\cell d\\cell"),
     {"[a c2:134,b:135][c:132,d c2:137]"},
     "[tab]"},
    // A cell merged with the cell above takes no place of another cell: a
    // cell of its row beside it keeps its text in its row and column.
    {"MergedDownRightOfACellOfItsRow",
     Row("\\clvmgf\\cellx2000", "\\pard\\intbl a\\cell") +
         Row("\\cellx1000\\clvmrg\\cellx2000", "\\pard\\intbl b\\cell\\cell"),
     {"[a c2:134][b:68,:67]"},
     "[tab]"},
    {"MergedDownBetweenCellsOfItsRow",
     Row("\\clvmgf\\cellx3000", "\\pard\\intbl a\\cell") +
         Row("\\cellx1000\\clvmrg\\cellx2000\\cellx3000", "\\pard\\intbl b\\cell\\cell c\\cell"),
     {"[a c3:201][b:68,:67,c:68]"},
     "[tab]"},
    {"MergedAcrossAfterACellMergedDown",
     Row("\\clvmgf\\cellx1000\\cellx2000", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\clvmrg\\cellx1000\\clmrg\\cellx1995", "\\pard\\intbl \\cell\\cell"),
     {"[a r2:68,b:67][:67]"},
     "[tab]"},
    {"MergedDownUnderTheNextCellAboveToo",
     Row("\\clvmgf\\cellx3000\\cellx4000", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\clvmrg\\cellx1000\\clvmrg\\cellx4000", "\\pard\\intbl \\cell\\cell"),
     {"[a c2:201,b:68][:68, c2:201]"},
     "[tab]"},
    // Each row's part of the merged cell a little off the row above.
    {"MergedDownOverThreeRowsEachALittleOff",
     Row("\\cellx1000\\clvmgf\\cellx3000\\cellx4000", "\\pard\\intbl a\\cell b\\cell c\\cell") +
         Row("\\cellx1000\\clvmrg\\cellx3030\\cellx4000", "\\pard\\intbl d\\cell\\cell e\\cell") +
         Row("\\cellx1000\\clvmrg\\cellx2950\\cellx3950", "\\pard\\intbl f\\cell\\cell g\\cell"),
     {"[a:68,b r3:134,c c2:68][d:68,e c2:68][f:68,g:64,:5]"},
     "[tab]"},
    // Rows that end short of the grid, all of whose cells are merged into
    // those above: the row goes, its empty cell beyond its end with it.
    {"RowsMergedDownWholeShortOfTheGrid",
     Row("\\trleft-60\\cellx4060", "\\pard\\intbl x\\cell") +
         Row("\\clvmgf\\cellx2000\\clvmgf\\cellx4000", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\clvmrg\\cellx2000\\clvmrg\\cellx4000", "\\pard\\intbl \\cell\\cell") +
         Row("\\clvmrg\\cellx2000\\clvmrg\\cellx4000", "\\pard\\intbl \\cell\\cell") +
         Row("\\cellx2000\\cellx4000", "\\pard\\intbl c\\cell d\\cell"),
     {"[x c4:276][:5,a:134,b:135,:5][:5,c:134,d:135,:5]"},
     "[tab]"},
    // A cell merged down a little off stays in its row where the cell after
    // it would keep less than half its width, and one under an empty cell
    // made only to fill the grid stays too.
    {"MergedDownALittleOffBesideANarrowCell",
     Row("\\clvmgf\\cellx2000\\cellx2200", "\\pard\\intbl a\\cell b\\cell") +
         Row("\\clvmrg\\cellx1900\\cellx2090", "\\pard\\intbl \\cell d\\cell"),
     {"[a c2:134,b c2:15][:128,d c2:13,:9]"},
     "[tab]"},
    {"MergedDownUnderAnEmptyCellMadeToFillTheGrid",
     Row("\\clvmgf\\cellx2000", "\\pard\\intbl a\\cell") +
         Row("\\cellx2000\\clvmrg\\cellx3000", "\\pard\\intbl b\\cell\\cell"),
     {"[a:134,:68][b:134,:68]"},
     "[tab]"},
    {"HorizontalMerge",
     Row("\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000", Cells3),
     {"[a|b:134,c:68]"},
     "[tab]"},
    // A cell merged across is as wide as its parts, which part where no
    // other row does: no column of its own comes of that.
    {"MergedAcrossABoundaryOfTheNextRow",
     Row("\\clmgf\\cellx1500\\clmrg\\cellx3000\\cellx4500", Cells3) +
         Row("\\cellx1300\\cellx3000\\cellx4500", "\\pard\\intbl d\\cell e\\cell f\\cell"),
     {"[a|b c2:201,c:101][d:88,e:114,f:101]"},
     "[tab]"},
    {"MergedAcrossABoundaryOfTheRowAbove",
     Row("\\cellx1300\\cellx3000\\cellx4500", "\\pard\\intbl d\\cell e\\cell f\\cell") +
         Row("\\clmgf\\cellx1500\\clmrg\\cellx3000\\cellx4500", Cells3),
     {"[d:88,e:114,f:101][a|b c2:201,c:101]"},
     "[tab]"},
    {"MergedAcrossThreePartsAndABoundaryOfTheNextRow",
     Row("\\clmgf\\cellx700\\clmrg\\cellx1500\\clmrg\\cellx3000", Cells3) +
         Row("\\cellx1000\\cellx3000", "\\pard\\intbl d\\cell e\\cell"),
     {"[a|b|c c2:201][d:68,e:134]"},
     "[tab]"},
    {"RowStartingLeftOfTheGrid",
     Row("\\trleft500\\cellx1000", "\\pard\\intbl a\\cell") +
         Row("\\trleft0\\cellx1000", "\\pard\\intbl b\\cell"),
     {"[:34,a:35][b c2:68]"},
     "[tab]"},
    {"LastRowEndsTheTable",
     Row("\\lastrow\\cellx1000", "\\pard\\intbl a\\cell") + Row("\\cellx1000", "\\pard\\intbl b\\cell"),
     {"[a:68]", "[b:68]"},
     "[tab]|[tab]"},
    // Cells past the row's boundaries make no column: their words go on
    // in the row's last cell, and an empty one (as LibreOffice writes rows
    // of nested tables) goes, in any row, a nested table, a note and a
    // text frame; a row of no boundaries keeps its cells.
    {"MoreCellsThanBoundaries", Row("\\cellx1000", "\\pard\\intbl a\\cell b\\cell"), {"[a|b:68]"}, "[tab]"},
    {"AnEmptyCellPastTheBoundaries",
     Row("\\cellx1000\\cellx2000", "\\pard\\intbl a\\cell b\\cell\\cell"),
     {"[a:68,b:67]"},
     "[tab]"},
    {"CellsPastTheBoundariesOfTheSecondRow",
     Row(Three, Cells3) + Row("\\cellx1000\\cellx2000", "\\pard\\intbl d\\cell e\\cell\\cell f\\cell"),
     {"[a:68,b:67,c:68][d:68,e|f:67,:68]"},
     "[tab]"},
    {"ARowDescribedAfterMoreCells",
     "\\pard\\intbl a\\cell b\\cell c\\cell\\trowd\\cellx1000\\cellx2000\\row",
     {"[a:68,b|c:67]"},
     "[tab]"},
    {"FewerCellsThanBoundaries", Row(Three, "\\pard\\intbl a\\cell b\\cell"), {"[a:68,b:67,:68]"}, "[tab]"},
    {"CellsWithoutBoundaries", Row("", "\\pard\\intbl a\\cell b\\cell"), {"[a:97,b:97]"}, "[tab]"},
    {"MoreNestedCellsThanBoundaries",
     "\\trowd\\cellx3000\\pard\\intbl a\\par\\itap2 "
     "x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}"
     "\\itap1\\cell\\row",
     {"[x|y:68]", "[a|[tab]:201]"},
     "[tab]"},
    {"MoreCellsThanBoundariesInANote",
     "\\pard t{\\footnote\\pard n\\par" + Row("\\cellx1000", "\\pard\\intbl a\\cell b\\cell") + "}\\par",
     {"[a|b:68]"},
     "t+[footnote n|[tab]]"},
    {"MoreCellsThanBoundariesInATextFrame",
     "\\pard t{\\shp{\\*\\shpinst\\shpright6000\\shpbottom2000{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt " +
         Row("\\cellx1000", "\\pard\\intbl a\\cell b\\cell") + "\\pard f\\par}}}\\par",
     {"[a|b:68]"},
     "t|[tab]|f"},
    {"UnfinishedRowFollowsAsParagraphs",
     Row("\\cellx1000", "\\pard\\intbl a\\cell") + "\\trowd\\cellx1000\\pard\\intbl b\\par c\\cell\\pard d",
     {"[a:68]"},
     "[tab]|b|c|d"},
    {"NestedTable",
     "\\trowd\\cellx3000\\pard\\intbl a\\par\\itap2 "
     "x\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}"
     "\\itap1\\cell\\row",
     {"[x:68]", "[a|[tab]:201]"},
     "[tab]"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RVRTFTableGridCaseTest, ::testing::ValuesIn(GridCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Rows sized one by one leave the parts of a merged cell further apart than
// boundaries that are one: a cell merged with the cell above that starts
// where that cell starts but ends a little off, its row narrower, wider or
// shifted (its start too), is one cell with it, as LibreOffice reads it;
// the cell beside it keeps its row. Further off it stays a cell of its row.
TEST(RVRTFTableTest, ACellMergedDownALittleOffIsOneCellWithTheCellAbove) {
    const std::string above = Row("\\trleft0\\clvmgf\\cellx2000\\cellx4000", "\\pard\\intbl a\\cell b\\cell");
    for (int off : {15, 20, 40, 80, RVRTFMergeTolerance, RVRTFMergeTolerance + 1}) {
        const std::string end = std::to_string(2000 + off), rowEnd = std::to_string(4000 + off);
        const std::pair<const char*, std::string> forms[] = {
            {"narrower", "\\clvmrg\\cellx" + std::to_string(2000 - off) + "\\cellx4000"},
            {"wider", "\\clvmrg\\cellx" + end + "\\cellx4000"},
            {"shifted", "\\clvmrg\\cellx" + end + "\\cellx" + rowEnd},
            {"shifted with its start",
             "\\trleft" + std::to_string(off) + "\\clvmrg\\cellx" + end + "\\cellx" + rowEnd},
        };
        for (const auto& [form, defs] : forms) {
            SCOPED_TRACE(std::string(form) + " by " + std::to_string(off));
            auto read = ReadTables(above + Row(defs, "\\pard\\intbl \\cell d\\cell"));
            ASSERT_EQ(read->Builder.Tables.size(), 1u);
            const std::string& grid = read->Builder.Tables[0];
            EXPECT_EQ(grid.find("r2") != std::string::npos, off <= RVRTFMergeTolerance) << grid;
            EXPECT_NE(grid.find("d", grid.find("][")), std::string::npos) << grid;
        }
    }
}

TEST(RVRTFTableTest, TheTableLookComesFromItsRows) {
    auto read = ReadTables(
        Row("\\trgaph108\\trbrdrt\\brdrs\\brdrw15\\trbrdrb\\brdrs\\brdrw15\\trpaddl60\\trpaddfl3"
            "\\trpaddr60\\trpaddfr3\\trwWidth3000\\trftsWidth3\\trhdr\\clbrdrt\\brdrs\\brdrw30\\cellx3000",
            "\\pard\\intbl a\\cell"));
    ASSERT_EQ(read->Builder.Props.size(), 1u);
    const TRVRTFTableProperties& p = read->Builder.Props[0];
    EXPECT_EQ(p.HeadingRowCount, 1);
    EXPECT_EQ(p.CellHPadding, 4);
    EXPECT_EQ(p.CellHSpacing, -1) << "no spacing in twips";
    EXPECT_EQ(p.BestWidth, 199) << "less the average border width";
    EXPECT_EQ(p.CellBorderWidth, 2);
    EXPECT_TRUE(p.VisibleBorders[rtf_side_Top]);
    EXPECT_FALSE(p.VisibleBorders[rtf_side_Left]);
    EXPECT_EQ(read->Builder.Tables, std::vector<std::string>{"[a:189]"})
        << "the width less both paddings and borders, with the pixel the next cell shares";
}

TEST(RVRTFTableTest, WidthsFromThisProgramsWriterAreTakenAsGiven) {
    auto read = ReadTables(
        Row("\\zorozudotbw300\\zorozudocbw120\\zorozudocbh40\\cellx1000\\zorozudocbw-30\\cellx2000",
            "\\pard\\intbl a\\cell b\\cell"));
    ASSERT_EQ(read->Builder.Tables.size(), 1u);
    EXPECT_EQ(read->Builder.Tables[0], "[a:120,b:-30]");
    EXPECT_EQ(read->Builder.Props[0].BestWidth, 300);

    // Rows of them that start apart: the empty cell made to fill the grid
    // takes its columns' 300 twips less the cells' padding, as the writer
    // gives a cell's width, and with the pixel it shares with the next.
    const std::string padding = "\\trpaddl60\\trpaddfl3\\trpaddr60\\trpaddfr3";
    read = ReadTables(Row(padding + "\\zorozudocbw125\\cellx2000", "\\pard\\intbl a\\cell") +
                      Row(padding + "\\trleft300\\zorozudocbw105\\cellx2000", "\\pard\\intbl b\\cell"));
    ASSERT_EQ(read->Builder.Tables.size(), 1u);
    EXPECT_EQ(read->Builder.Tables[0], "[a c2:125][:13,b:105]");
}

// A row: its start and words, then each cell's words before its right
// edge; with Stated false the words stating a width are left out, those
// that merge it kept. Each cell holds a letter.
struct TStatedCell {
    const char* Words;
    int Edge;
    const char* Merge = "";
};
std::string StatedRow(int Left, const std::string& RowWords, const std::vector<TStatedCell>& Cells,
                      bool Stated, const std::string& Para = "\\pard\\intbl ",
                      const std::string& End = "\\cell", const std::string& RowEnd = "\\row") {
    std::string defs = "\\trowd\\trgaph108\\trleft" + std::to_string(Left) + RowWords, content = Para;
    char letter = 'a';
    for (const TStatedCell& cell : Cells) {
        defs += cell.Merge + (Stated ? std::string(cell.Words) : "") + "\\cellx" + std::to_string(cell.Edge);
        content += std::string(1, letter++) + End + " ";
    }
    return End == "\\cell" ? defs + content + RowEnd : content + "{\\*\\nesttableprops" + defs + RowEnd + "}";
}

// A cell that states its width in twips (\clftsWidth3\clwWidth) takes the
// width of its boundaries, as LibreOffice reads it, whether the width it
// states agrees with them or not; beside it a cell of automatic width
// (\clftsWidth1) takes its boundaries too. Each cell's stated width,
// converted on its own, made a table of many cells wider or narrower than
// its boundaries, and a cell of automatic width beside one of a stated
// width had no width, so the table took the window. So in every row, in a
// nested table, a note, a text frame and a list item; and a cell in per
// cent, and one of automatic width after it, take their boundaries too,
// where they took the window's width.
TEST(RVRTFTableTest, CellsStatingTheirWidthTakeTheirBoundaries) {
    const std::vector<TStatedCell> agreeing = {{"\\clftsWidth3\\clwWidth1000", 1000},
                                               {"\\clftsWidth3\\clwWidth1000", 2000},
                                               {"\\clftsWidth3\\clwWidth1000", 3000}};
    // As a word processor writes a row: the first cell of a stated width,
    // the others of automatic width, from -108.
    const std::vector<TStatedCell> someCells = {
        {"\\clftsWidth3\\clwWidth1500", 1392}, {"\\clftsWidth1", 2892}, {"\\clftsWidth1", 4392}};
    const std::string wordProcessor = "\\trftsWidth1\\trautofit1";
    auto rows = [&](bool Stated) {
        return std::vector<std::pair<const char*, std::string>>{
            {"agreeing with the boundaries", StatedRow(0, "", agreeing, Stated)},
            {"wider than the boundaries",
             StatedRow(0, "", {{"\\clftsWidth3\\clwWidth2000", 1000}, {"\\clftsWidth3\\clwWidth2000", 2000}},
                       Stated)},
            {"narrower than the boundaries",
             StatedRow(0, "", {{"\\clftsWidth3\\clwWidth500", 1000}, {"\\clftsWidth3\\clwWidth500", 2000}},
                       Stated)},
            {"the first cell stating its width, the others automatic",
             StatedRow(-108, wordProcessor, someCells, Stated)},
            {"the first cell automatic, the others stating their width",
             StatedRow(0, "", {{"\\clftsWidth1", 1500}, {"\\clftsWidth3\\clwWidth1500", 3000}, {"", 4500}},
                       Stated)},
            {"merged across", StatedRow(0, "",
                                        {{"\\clftsWidth3\\clwWidth1000", 1000, "\\clmgf"},
                                         {"\\clftsWidth3\\clwWidth1000", 2000, "\\clmrg"},
                                         {"\\clftsWidth1", 3000}},
                                        Stated)},
            {"in the second row", StatedRow(0, "", agreeing, false) + StatedRow(0, "", agreeing, Stated)},
            {"in the first row",
             StatedRow(-108, wordProcessor, someCells, Stated) + StatedRow(-108, "", someCells, false)},
            {"nested", "\\trowd\\cellx6000\\pard\\intbl x\\par\\itap2 " +
                           StatedRow(-108, wordProcessor, someCells, Stated, "\\pard\\intbl\\itap2 ",
                                     "\\nestcell", "\\nestrow") +
                           "{\\nonesttables\\par}\\itap1\\cell\\row"},
            {"in a note", "\\pard t{\\footnote\\pard n\\par" +
                              StatedRow(-108, wordProcessor, someCells, Stated) + "}\\par"},
            {"in a text frame",
             "\\pard t{\\shp{\\*\\shpinst\\shpright6000\\shpbottom2000{\\sp{\\sn shapeType}{\\sv 202}}"
             "{\\shptxt " +
                 StatedRow(-108, wordProcessor, someCells, Stated) + "\\pard f\\par}}}\\par"},
            {"in a list item",
             StatedRow(-108, wordProcessor, someCells, Stated, "\\pard\\intbl\\ls1\\ilvl0 ")},
        };
    };
    const std::string lists = "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
                              "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
                              "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    const auto stated = rows(true), plain = rows(false);
    for (std::size_t i = 0; i < stated.size(); ++i) {
        SCOPED_TRACE(stated[i].first);
        auto read = ReadTables(lists + stated[i].second + "\\pard after");
        auto alone = ReadTables(lists + plain[i].second + "\\pard after");
        ASSERT_FALSE(alone->Builder.Tables.empty());
        EXPECT_EQ(read->Builder.Tables, alone->Builder.Tables);
    }

    // Cells in per cent and of automatic width after one take their
    // boundaries, as one stating its width in twips does.
    auto read = ReadTables(StatedRow(0, "",
                                     {{"\\clftsWidth2\\clwWidth2500", 1000},
                                      {"\\clftsWidth1", 2000},
                                      {"\\clftsWidth3\\clwWidth1000", 3000}},
                                     true));
    EXPECT_EQ(read->Builder.Tables, std::vector<std::string>{"[a:68,b:67,c:68]"});
}

TEST(RVRTFTableTest, LimitsKeepEveryCellsContent) {
    // More cells than a row may have: the last one takes the rest.
    std::string defs, cells;
    for (int i = 1; i <= RVRTFMaxCellsPerRow + 40; ++i) {
        defs += "\\cellx" + std::to_string(i * 100);
        cells += "c" + std::to_string(i) + "\\cell ";
    }
    auto read = ReadTables(Row(defs, "\\pard\\intbl " + cells));
    ASSERT_EQ(read->Builder.Tables.size(), 1u);
    std::string grid = read->Builder.Tables[0];
    EXPECT_EQ(std::count(grid.begin(), grid.end(), ':'), RVRTFMaxCellsPerRow);
    EXPECT_NE(grid.find("c256|c257"), std::string::npos);
    EXPECT_NE(grid.find("c296"), std::string::npos);
    // More rows than a table may have: a new table goes on.
    std::string rows;
    for (int i = 0; i <= RVRTFMaxRowsPerTable; ++i)
        rows += "\\trowd\\cellx100\\pard\\intbl r\\cell\\row";
    read = ReadTables(rows);
    EXPECT_EQ(read->Builder.Tables.size(), 2u);
}

// Rows sized one by one can part their boundaries into far more columns
// than any row has cells. A table past a grid's columns or positions is
// handed to no builder: each row becomes a paragraph of its own cells, a
// cell merged into the one before it going with that one, every word kept.
TEST(RVRTFTableTest, TablesPastAGridsLimitsBecomeTheirRowsParagraphs) {
    struct TCase {
        const char* Name;
        // Rows of Cells cells each, every row's boundaries 20 twips right of
        // the row above's, so that no two rows share one; then Narrow rows
        // of one cell on a boundary of the last of them.
        int Rows, Cells, Narrow;
        bool Paragraphs;
    };
    const TCase cases[] = {
        {"as many columns as a grid holds", 4, RVRTFMaxGridColumns / 4, 0, false},
        {"more columns than a grid holds", 5, RVRTFMaxGridColumns / 5 + 1, 0, true},
        {"more positions than a grid holds", 4, RVRTFMaxGridColumns / 4,
         int(RVRTFMaxGridPositions / RVRTFMaxGridColumns) - 3, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string body;
        std::vector<std::string> paragraphs;
        for (int r = 0; r < c.Rows + c.Narrow; ++r) {
            const int cells = r < c.Rows ? c.Cells : 1;
            std::string defs, content, paragraph;
            for (int i = 0; i < cells; ++i) {
                // The first row's second cell is merged into its first, and
                // its third is empty.
                const bool merged = r == 0 && i == 1, empty = r == 0 && i == 2;
                defs += std::string(r == 0 && i == 0 ? "\\clmgf"
                                    : merged         ? "\\clmrg"
                                                     : "") +
                        "\\cellx" + std::to_string(100 * (i + 1) + 20 * std::min(r, c.Rows - 1));
                const std::string word = "r" + std::to_string(r) + "c" + std::to_string(i);
                content += (empty ? "" : word) + "\\cell ";
                paragraph += i == 0 ? word : merged ? "/" + word : empty ? "+[tab]" : "+[tab]+" + word;
            }
            body += Row(defs, "\\pard\\intbl " + content);
            paragraphs.push_back(paragraph);
        }
        auto read = ReadTables(body + "\\pard after");
        EXPECT_EQ(read->Builder.Tables.size(), c.Paragraphs ? 0u : 1u);
        std::string expected;
        if (c.Paragraphs)
            for (const std::string& paragraph : paragraphs)
                expected += paragraph + "|";
        else
            expected = "[tab]|";
        EXPECT_EQ(Summary(*read->Result.Document), expected + "after");
    }
}

TEST(RVRTFTableTest, IgnoredTablesGiveParagraphs) {
    auto read = ReadTables(Row(Three, Cells3) + "\\pard d", true);
    EXPECT_TRUE(read->Builder.Tables.empty());
    EXPECT_EQ(Summary(*read->Result.Document), "a|b|c|d");
}

TEST(RVRTFTableTest, WithoutATableItemRowsBecomeParagraphs) {
    TRVRTFReadResult r = ReadChecked("{\\rtf1{\\fonttbl{\\f0 Arial;}}x\\par" + Row(Three, Cells3) +
                                     Row(Three, "\\pard\\intbl d\\par e\\cell\\cell f\\cell") + "\\pard y}");
    EXPECT_EQ(Summary(*r.Document), "x|a+[tab]+b+[tab]+c|d/e+[tab]+[tab]+f|y");
}

} // namespace
