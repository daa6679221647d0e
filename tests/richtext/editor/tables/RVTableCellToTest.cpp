// The cell the caret moves to from a cell: the four directions around
// merged cells, the next and previous cell across rows, the row appended
// after the last cell when the host lets it change, and the beeps.
#include <gtest/gtest.h>

#include "TableTestData.h"

namespace {

// A 3 x 3 grid where (0,1) spans two columns and (1,0) two rows:
//   a    b|c  -
//   d|g  e    f
//   -    h    i
struct TCellToFixture : TTableFixture {
    TRVTableItemInfo& Table;
    int Beeps = 0;
    TCellToFixture() : Table(AddTable(3, 3)) {
        Host.Undo = true;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                SetCellText(Table, r, c, AnsiString(1, char('a' + r * 3 + c)));
        Table.MergeCells(0, 1, 2, 1);
        Table.MergeCells(1, 0, 1, 2);
        Host.UndoList.clear();
        RVBeepHook = [this] { ++Beeps; };
    }
    ~TCellToFixture() { RVBeepHook = nullptr; }
    // "row,col" or "none".
    std::string To(int Row, int Col, int Direction, bool Quiet = false, bool AllowAppend = false) {
        int r = -9, c = -9;
        if (!Table.GetCellTo(Row, Col, Direction, r, c, Quiet, AllowAppend)) return "none";
        return std::to_string(r) + "," + std::to_string(c);
    }
};

} // namespace

TEST(RVTableCellTo, DirectionsAroundMergedCells) {
    TCellToFixture f;
    const int next = TRVTableItemInfo::rvdNextCell, prev = TRVTableItemInfo::rvdPrevCell;
    struct TCase {
        const char* Name;
        int Row, Col, Direction;
        const char* Expected;
    } cases[] = {
        {"left of the first cell", 0, 0, 0, "none"},
        {"left in a row", 1, 2, 0, "1,1"},
        {"left from column 0 goes to the row above's last cell", 1, 0, 0, "0,1"},
        {"left into a covered position finds the cell covering it", 2, 1, 0, "1,0"},
        {"up from row 0", 0, 1, 1, "none"},
        {"up into a merged cell", 1, 2, 1, "0,1"},
        {"right past a merged cell's last column wraps to the next row", 0, 1, 2, "1,0"},
        {"right skips the columns a merged cell covers", 0, 0, 2, "0,1"},
        {"right from the bottom-right cell", 2, 2, 2, "none"},
        {"down below a cell that spans two rows", 1, 0, 3, "none"},
        {"down in a column", 1, 1, 3, "2,1"},
        {"down from the last row", 2, 2, 3, "none"},
        {"next cell skips covered positions", 0, 1, next, "1,0"},
        {"next cell within a row", 2, 1, next, "2,2"},
        {"previous cell skips covered positions", 2, 1, prev, "1,2"},
        {"previous from the first cell of a row", 1, 0, prev, "0,1"},
        {"top and bottom are no cells", 1, 1, 4, "none"},
        {"an unknown direction", 1, 1, 9, "none"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(f.To(c.Row, c.Col, c.Direction, true), c.Expected) << c.Name;
    EXPECT_EQ(f.Beeps, 0);
    EXPECT_EQ(f.Table.RowCount(), 3);
}

TEST(RVTableCellTo, NextAfterTheLastCellAppendsARowWhenAllowed) {
    struct TCase {
        const char* Name;
        bool AllowAppend, CanChange, Quiet;
        const char* Expected;
        int Rows, Beeps;
    } cases[] = {
        {"appends a row like the last and moves into it", true, true, false, "3,0", 4, 0},
        {"without appending: a beep", false, true, false, "none", 3, 1},
        {"the host refuses the change: a beep", true, false, false, "none", 3, 1},
        {"quietly: no beep", false, true, true, "none", 3, 0},
    };
    for (const TCase& c : cases) {
        TCellToFixture f;
        f.Host.CanChange = c.CanChange;
        f.Host.Format();
        EXPECT_EQ(f.To(2, 2, TRVTableItemInfo::rvdNextCell, c.Quiet, c.AllowAppend), c.Expected) << c.Name;
        EXPECT_EQ(f.Table.RowCount(), c.Rows) << c.Name;
        EXPECT_EQ(f.Beeps, c.Beeps) << c.Name;
        EXPECT_EQ(CheckTableInvariants(f.Table), "") << c.Name;
        if (c.Rows == 4) {
            // The new row copies the last one's look, and one undo takes it away.
            EXPECT_EQ(GridText(f.Table), "a b|c/1x2 -\nd|g/2x1 e f\n- h i\n. . .") << c.Name;
            ASSERT_EQ(f.Host.UndoList.size(), 1u);
            f.Host.UndoLast();
            EXPECT_EQ(f.Table.RowCount(), 3);
        }
    }
    // Shift+Tab in the first cell beeps and stays.
    TCellToFixture f;
    EXPECT_EQ(f.To(0, 0, TRVTableItemInfo::rvdPrevCell), "none");
    EXPECT_EQ(f.Beeps, 1);
}
