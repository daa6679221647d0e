// The mouse on a table through its host document's mouse handling: hit
// tests, cursors, selecting cells by dragging and rows and columns from the
// edges, dragging borders into new cell sizes that one undo takes back, and
// the selected cells painted in the selection colour.
#include <gtest/gtest.h>

#include <cstdio>

#include "TableTestData.h"

namespace {

// A paragraph above a Rows x Cols table of 100 px columns in a host that
// records undo; coordinates of the helpers are the table's own.
struct TMouseFixture : TTableFixture {
    // The host holds the table; this pointer only reaches it. Tests compare it with the host's
    // PartialSelectedItem to see which item the mouse has hold of.
    TRVTableItemInfo* Table;
    // With FixedColumns each cell asks for 100 px, so three columns lay out at lefts 2, 106 and
    // 210 in a table 314 px wide: four 2 px spacings and three columns of 100 px plus 1 px padding
    // on each side. Without it the columns have no widths of their own and share the host's width.
    explicit TMouseFixture(int Rows = 3, int Cols = 3, bool FixedColumns = true) {
        Host.Width = 500;
        Host.Height = 300;
        Host.Undo = true;
        Host.AddTextItem("above", 0, 0);
        Table = &AddTable(Rows, Cols);
        if (FixedColumns)
            for (int r = 0; r < Rows; ++r)
                for (int c = 0; c < Cols; ++c)
                    Table->GetCell(r, c)->BestWidth = 100;
        // Formatting comes last because Left, Top and Centre read the finished layout. A test that
        // merges cells or sets text afterwards has to format again before it uses them.
        Host.Format();
    }
    // Draw item 1 is the table only while the paragraph above it takes exactly one draw item. Text
    // long enough to wrap would shift the index.
    int Left() const { return Host.DrawItems[1]->Left; }
    int Top() const { return Host.DrawItems[1]->Top; }
    // The shift state of a press includes the pressed button, so it is added here. Any button
    // other than the left one is reported as the right one.
    void Down(int X, int Y, TRVShiftState Shift = 0, TRVMouseButton Button = rvmbLeft) {
        Host.MouseDown(Button, Shift | (Button == rvmbLeft ? rvshift::Left : rvshift::Right), Left() + X,
                       Top() + Y);
    }
    // The default is a move with the left button held. Pass 0 to move the mouse with no button
    // down.
    void Move(int X, int Y, TRVShiftState Shift = rvshift::Left) {
        Host.MouseMove(Shift, Left() + X, Top() + Y);
    }
    // The button is already released at this point, so its bit is not in the shift state.
    void Up(int X, int Y, TRVShiftState Shift = 0, TRVMouseButton Button = rvmbLeft) {
        Host.MouseUp(Button, Shift, Left() + X, Top() + Y);
    }
    // The whole drag is a single move straight to the end point; nothing in between is reported.
    // Shift stays held through press, move and release.
    void Drag(int X1, int Y1, int X2, int Y2, TRVShiftState Shift = 0) {
        Down(X1, Y1, Shift);
        Move(X2, Y2, rvshift::Left | Shift);
        Up(X2, Y2, Shift);
    }
    // The middle of a laid out cell: (1,1) of the default table gives 106 + 102 / 2 = 157 across
    // and 20 + 16 / 2 = 28 down. The position must hold a cell, since GetCell returns null for one
    // covered by a merged cell.
    TPoint Centre(int Row, int Col) const {
        const TRVTableCellData& cell = *Table->GetCell(Row, Col);
        return TPoint{cell.CellLeft + cell.CellWidth / 2, cell.CellTop + cell.CellHeight / 2};
    }
    // "top,left rowsxcols" or "none".
    std::string Selection() {
        int top, left, rows, cols;
        // Only a rectangle of cells counts. Text selected inside a single cell also gives "none".
        if (!Table->GetSelectionBounds(false, top, left, rows, cols)) return "none";
        return std::to_string(top) + "," + std::to_string(left) + " " + std::to_string(rows) + "x" +
               std::to_string(cols);
    }
    // Laid out widths without the padding: a cell whose CellWidth is 102 appears here as 100.
    std::string Widths() const {
        std::string out;
        for (int w : Table->FormatInfo.ColWidthList)
            out += (out.empty() ? "" : " ") + std::to_string(w);
        return out;
    }
    // Like the widths, these leave out the padding: a row with one line of text is 14 here, while
    // its cells are 16 high.
    std::string Heights() const {
        std::string out;
        for (int h : Table->FormatInfo.RowHeightList)
            out += (out.empty() ? "" : " ") + std::to_string(h);
        return out;
    }
    // Every cell's best width and height.
    std::string BestSizes() const {
        // These are the sizes the cells ask for, not those the layout gave them: 0 is no wish and
        // a negative width is per cent. Positions covered by a merged cell hold null and are
        // skipped.
        std::string out;
        for (int r = 0; r < Table->RowCount(); ++r)
            for (int c = 0; c < Table->ColCount(); ++c)
                if (const TRVTableCellData* cell = Table->GetCell(r, c))
                    out += std::to_string(cell->BestWidth) + "/" + std::to_string(cell->BestHeight) + " ";
        return out;
    }
};

// At least six upper-case digits, to match the brush colour in the recorded canvas calls. A 32-bit
// value needs at most eight, which the buffer holds.
std::string Hex(TColor Color) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", unsigned(Color));
    return buf;
}

} // namespace

TEST(RVTableMouse, HitTests) {
    TMouseFixture f(2, 3);
    f.Table->MergeCells(0, 1, 2, 1); // (0,1) spans two columns
    f.Host.Format();
    const auto& L = f.Table->FormatInfo;
    // A border's position is the pixel just before the left of the column that follows it, here
    // 105 and 209.
    int border1 = L.ColLeftList[1] - 1, border2 = L.ColLeftList[2] - 1;
    struct TCell {
        const char* Name;
        int X, Y;
        int Row, Col; // -1: no cell
    };
    const TCell cells[] = {
        {"inside the first cell", 50, 10, 0, 0},
        {"inside the second row", 50, L.RowTopList[1] + 5, 1, 0},
        {"in a merged cell's second column", L.ColLeftList[2] + 10, 10, 0, 1},
        {"on the spacing between columns", border1, L.RowTopList[1] + 5, -1, -1},
        {"on a cell's outer pixel", L.ColLeftList[0], 10, -1, -1},
        {"on the table's left edge", 0, 10, -1, -1},
        {"below the table", 50, L.TotalHeight + 3, -1, -1},
    };
    for (const TCell& c : cells) {
        // The start values are no valid answer, so a hit that failed to write its row and column
        // would show up.
        int row = -9, col = -9;
        bool found = f.Table->FindCellAt(c.X, c.Y, row, col);
        EXPECT_EQ(found, c.Row >= 0) << c.Name;
        if (found) {
            EXPECT_EQ(std::make_pair(row, col), std::make_pair(c.Row, c.Col)) << c.Name;
        }
        // The cached answer agrees, also after a hit elsewhere.
        int cr = -9, cc = -9;
        EXPECT_EQ(f.Table->CellAt(c.X, c.Y, cr, cc), found) << c.Name;
        if (found) {
            EXPECT_EQ(std::make_pair(cr, cc), std::make_pair(c.Row, c.Col)) << c.Name;
        }
    }

    struct TBorder {
        int X;
        int Border, LinePos, Pos;
    };
    // LinePos is the left of the column that ends at the border, so the distance from it to the
    // mouse gives the dragged width. The table's left edge has no such column and reports -1. A
    // border is also hit a few pixels off its exact place, as at 3 and border1 + 2.
    const TBorder borders[] = {
        {-1, -1, 0, 0},
        {0, 0, -1, 1},
        {3, 0, -1, 1},
        {50, -1, 0, 0},
        {border1, 1, L.ColLeftList[0], border1},
        {border1 + 2, 1, L.ColLeftList[0], border1},
        {border2, 2, L.ColLeftList[1], border2},
        {L.TotalWidth - 1, 3, L.ColLeftList[2], L.TotalWidth - 1},
        {L.TotalWidth + 1, -1, 0, 0},
    };
    for (const TBorder& b : borders) {
        int line = 0, pos = 0;
        EXPECT_EQ(f.Table->ColumnBorderAt(b.X, line, pos), b.Border) << b.X;
        // The two positions are compared only on a hit; without one their content means nothing
        // here.
        if (b.Border >= 0) {
            EXPECT_EQ(std::make_pair(line, pos), std::make_pair(b.LinePos, b.Pos)) << b.X;
        }
    }
    int line = 0, pos = 0;
    // RowBorderAt counts the same way: the border above row 1 is 1 and its line starts at row 0's
    // top. The bottom edge of the two rows is border 2.
    EXPECT_EQ(f.Table->RowBorderAt(L.RowTopList[1] - 1, line, pos), 1);
    EXPECT_EQ(line, L.RowTopList[0]);
    EXPECT_EQ(f.Table->RowBorderAt(L.TotalHeight - 1, line, pos), 2);
}

TEST(RVTableMouse, DraggingAcrossCellsSelectsTheirRectangle) {
    struct TCase {
        const char* Name;
        bool Merge; // (0,0) spans two rows
        TPoint From, To;
        std::string Expected;
    };
    // In From and To, X is the row and Y is the column. The rectangle runs from the smaller to the
    // larger of each: {2, 2} to {1, 0} covers rows 1 to 2 and columns 0 to 2, hence "1,0 2x3". A
    // merged cell at an end brings in all the rows it spans.
    const TCase cases[] = {
        {"one cell", false, {0, 0}, {0, 0}, "none"},
        {"four cells", false, {0, 0}, {1, 1}, "0,0 2x2"},
        {"backwards", false, {2, 2}, {1, 0}, "1,0 2x3"},
        {"a row", false, {1, 0}, {1, 2}, "1,0 1x3"},
        {"onto a merged cell", true, {1, 1}, {0, 0}, "0,0 2x2"},
    };
    for (const TCase& c : cases) {
        TMouseFixture f;
        if (c.Merge) {
            f.Table->MergeCells(0, 0, 1, 2);
            f.Host.Format();
        }
        TPoint from = f.Centre(c.From.X, c.From.Y), to = f.Centre(c.To.X, c.To.Y);
        f.Drag(from.X, from.Y, to.X, to.Y);
        EXPECT_EQ(f.Selection(), c.Expected) << c.Name;
        // Even a drag that stays in one cell makes the table the host's partially selected item,
        // although no cell rectangle exists.
        EXPECT_EQ(f.Host.PartialSelectedItem, f.Table) << c.Name;
        EXPECT_EQ(bool(f.Table->TableState & rvtsSelExists), c.Expected != "none") << c.Name;
        EXPECT_FALSE(f.Table->MouseSelecting) << c.Name;
        EXPECT_EQ(CheckTableInvariants(*f.Table), "") << c.Name;
    }

    // Back to the anchor: the rectangle is gone.
    TMouseFixture f;
    TPoint a = f.Centre(0, 0), b = f.Centre(1, 1);
    f.Down(a.X, a.Y);
    f.Move(b.X, b.Y);
    EXPECT_EQ(f.Selection(), "0,0 2x2");
    EXPECT_TRUE(f.Table->IsCellSelected(1, 1));
    EXPECT_FALSE(f.Table->IsCellSelected(2, 0));
    f.Move(a.X, a.Y);
    // The button is still held here, so the rectangle has to vanish during the move and not only
    // on release.
    EXPECT_EQ(f.Selection(), "none");
    f.Up(a.X, a.Y);

    // A move without the button held extends nothing.
    f.Drag(a.X, a.Y, b.X, b.Y);
    f.Move(f.Centre(2, 2).X, f.Centre(2, 2).Y, 0);
    EXPECT_EQ(f.Selection(), "0,0 2x2");
}

TEST(RVTableMouse, WhatAPressKeepsOrDrops) {
    TMouseFixture f;
    TPoint a = f.Centre(0, 0), b = f.Centre(1, 1);
    f.Drag(a.X, a.Y, b.X, b.Y);
    // A right click in a selected cell keeps the selection for a menu.
    f.Down(b.X, b.Y, 0, rvmbRight);
    f.Up(b.X, b.Y, 0, rvmbRight);
    EXPECT_EQ(f.Selection(), "0,0 2x2");
    // Right after a double click selected a word, a press does nothing.
    f.Host.StateBits |= rvstJustSelectedWord;
    TPoint c = f.Centre(2, 2);
    f.Down(c.X, c.Y);
    EXPECT_EQ(f.Selection(), "0,0 2x2");
    f.Host.StateBits &= ~TRVDataStates(rvstJustSelectedWord);
    // A click on the text above drops the cells and lets the host type again.
    f.Host.MouseDown(rvmbLeft, rvshift::Left, 2, 2);
    f.Host.MouseUp(rvmbLeft, 0, 2, 2);
    EXPECT_EQ(f.Selection(), "none");
    EXPECT_EQ(f.Host.PartialSelectedItem, nullptr);
    // The anchor has to go with the rectangle, or a later drag could extend from a cell that is no
    // longer selected.
    EXPECT_EQ(f.Table->SelAnchorRow, -1);
}

TEST(RVTableMouse, RowsAndColumnsFromTheEdges) {
    struct TCase {
        const char* Name;
        TRVTableOptions Drop; // options taken away
        int X, Y;             // -1: the middle of row 1 or column 2
        std::string Expected;
    };
    const TCase cases[] = {
        {"left edge", 0, 0, -1, "1,0 1x3"},
        {"top edge", 0, -1, 0, "0,2 3x1"},
        {"top edge in the spacing between columns", 0, -2, 0, "none"},
        {"left edge without row selection", rvtoRowSelect, 0, -1, "none"},
        {"top edge without column selection", rvtoColSelect, -1, 0, "none"},
    };
    for (const TCase& c : cases) {
        TMouseFixture f;
        // A Drop of 0 leaves the options as they are. They are changed before the press, which is
        // when the edge is looked up.
        f.Table->Options &= TRVTableOptions(~c.Drop);
        const auto& L = f.Table->FormatInfo;
        // -2 stands for the spacing pixel before column 2, at 209, where the top edge belongs to
        // no column.
        int x = c.X == -1 ? f.Centre(0, 2).X : c.X == -2 ? L.ColLeftList[2] - 1 : c.X;
        int y = c.Y == -1 ? f.Centre(1, 0).Y : c.Y;
        f.Down(x, y);
        f.Up(x, y);
        EXPECT_EQ(f.Selection(), c.Expected) << c.Name;
        EXPECT_EQ(CheckTableInvariants(*f.Table), "") << c.Name;
    }
}

TEST(RVTableMouse, CursorsOverEdgesAndBorders) {
    TMouseFixture f;
    const auto& L = f.Table->FormatInfo;
    int row1 = f.Centre(1, 0).Y, col1 = f.Centre(0, 1).X;
    struct TCase {
        const char* Name;
        TRVTableOptions Drop;
        int X, Y;
        TCursor Expected;
    };
    const TCase cases[] = {
        {"left edge", 0, 0, row1, 104},
        {"top edge", 0, col1, 0, 105},
        {"column border", 0, L.ColLeftList[1] - 1, row1, -14},
        {"right edge", 0, L.TotalWidth - 1, row1, -14},
        {"row border", 0, col1, L.RowTopList[1] - 1, -15},
        {"column border without sizing", rvtoColSizing, L.ColLeftList[1] - 1, row1, -2},
        {"left edge without row selection", rvtoRowSelect, 0, row1, -2},
    };
    for (const TCase& c : cases) {
        // The cases share one table, so each starts from the options of a newly made one;
        // otherwise an option dropped by one case would stay dropped in the next.
        f.Table->Options = TRVTableOptions(TRVTableItemInfo(nullptr).Options & ~c.Drop);
        // The cursor is reset first, so that one left by the previous case cannot pass for the
        // answer.
        f.Host.Cursor = crRVDefault;
        f.Move(c.X, c.Y, 0);
        EXPECT_EQ(f.Host.Cursor, c.Expected) << c.Name;
    }

    // In a document that is not edited, borders are not for dragging.
    TTableFixture g;
    TTestFormattedData viewer(g.Style.get(), &g.Canvas);
    auto owned = std::make_unique<TRVTableItemInfo>(3, 3, &viewer);
    TRVTableItemInfo& table = *owned;
    viewer.AddItem("", std::move(owned));
    viewer.Format();
    int line, pos;
    // The border itself is found in the viewer too. That no drag starts below is therefore due to
    // the document and not to a missed position.
    ASSERT_EQ(table.ColumnBorderAt(table.FormatInfo.ColLeftList[1] - 1, line, pos), 1);
    EXPECT_TRUE(table.MouseMove(0, table.FormatInfo.ColLeftList[1] - 1, table.FormatInfo.RowTopList[1] + 3, 0,
                                &viewer));
    table.MouseDown(rvmbLeft, rvshift::Left, table.FormatInfo.ColLeftList[1] - 1, 5, 0, &viewer);
    EXPECT_FALSE(viewer.IsOverlayRegistered());
}

TEST(RVTableMouse, DraggingBordersResizesAndOneUndoRestores) {
    struct TCase {
        const char* Name;
        bool Row;
        int Border; // its index
        int Delta;  // how far it is dragged
        bool Shift;
        std::string Expected; // widths or heights
        bool Records = true;  // false: the sizes were already so
    };
    // Moving an inner border by 20 turns 100 100 into 120 80, so the borders further right stay
    // put. The drag by -150 stops at 20, the least width of wrapping text, and the neighbour gets
    // only the 80 px really taken. The row already at its text's height changes nothing and so
    // records no undo.
    const TCase cases[] = {
        {"column wider, the next keeps its right border", false, 1, 20, false, "120 80 100"},
        {"column narrower", false, 2, -30, false, "100 70 130"},
        {"with Shift only the dragged column", false, 1, 20, true, "120 100 100"},
        {"the right edge", false, 3, 30, false, "100 100 130"},
        {"a column no narrower than its text", false, 1, -150, false, "20 180 100"},
        {"row taller", true, 1, 20, false, "34 14 14"},
        {"row no lower than its text", true, 1, -30, false, "14 14 14", false},
        {"the bottom edge", true, 3, 6, false, "14 14 20"},
    };
    for (const TCase& c : cases) {
        TMouseFixture f;
        SetCellText(*f.Table, 0, 0, "a");
        f.Host.Format();
        std::string widths = f.Widths(), heights = f.Heights(), sizes = f.BestSizes();
        const auto& L = f.Table->FormatInfo;
        int line, pos;
        int x = f.Centre(1, 1).X, y = f.Centre(1, 1).Y;
        if (c.Row) {
            // The last border has no row after it to take a position from, so it lies on the
            // table's last pixel. The columns below work alike.
            y = c.Border < f.Table->RowCount() ? L.RowTopList[std::size_t(c.Border)] - 1 : L.TotalHeight - 1;
            ASSERT_EQ(f.Table->RowBorderAt(y, line, pos), c.Border) << c.Name;
            f.Drag(x, y, x, y + c.Delta);
        } else {
            x = c.Border < f.Table->ColCount() ? L.ColLeftList[std::size_t(c.Border)] - 1 : L.TotalWidth - 1;
            // This makes sure that the press lands on the intended border before the drag is
            // judged.
            ASSERT_EQ(f.Table->ColumnBorderAt(x, line, pos), c.Border) << c.Name;
            f.Drag(x, y, x + c.Delta, y, c.Shift ? rvshift::Shift : 0);
        }
        // The release has to remove the dragged line and free the mouse, or later moves would
        // still go to the table.
        EXPECT_FALSE(f.Host.IsOverlayRegistered()) << c.Name;
        EXPECT_EQ(f.Host.CapturedItem, nullptr) << c.Name;
        EXPECT_EQ(c.Row ? f.Heights() : f.Widths(), c.Expected) << c.Name;
        EXPECT_EQ(CheckTableInvariants(*f.Table), "") << c.Name;
        // One drag changes cells in several rows and often two columns, yet it is a single undo
        // entry. Building the table and setting its text leave none.
        ASSERT_EQ(f.Host.UndoList.size(), c.Records ? 1u : 0u) << c.Name;
        if (c.Records) f.Host.UndoLast();
        // The layout is made anew from the restored best sizes, so the widths and heights compared
        // below show that nothing of the drag is left.
        f.Host.Format();
        EXPECT_EQ(f.BestSizes(), sizes) << c.Name;
        EXPECT_EQ(f.Widths(), widths) << c.Name;
        EXPECT_EQ(f.Heights(), heights) << c.Name;
        EXPECT_EQ(CheckTableInvariants(*f.Table), "") << c.Name;
    }
}

TEST(RVTableMouse, BorderDragDetails) {
    // The line follows the mouse over the host while the border is dragged.
    TMouseFixture f;
    const auto& L = f.Table->FormatInfo;
    int x = L.ColLeftList[1] - 1, y = f.Centre(1, 1).Y;
    f.Down(x, y);
    EXPECT_TRUE(f.Host.IsOverlayRegistered());
    f.Move(x + 25, y);
    TRecordingCanvas canvas;
    f.Host.PaintDocument(canvas, TRect(0, 0, 500, 300), false, true, false, false);
    // The line is drawn in host coordinates at the mouse's place and starts at the host's top, not
    // at the table's.
    std::string line = "Line " + std::to_string(f.Left() + x + 25) + ",0-";
    EXPECT_EQ(canvas.Calls(line.c_str()).size(), 1u);
    // Released where it began: nothing changes.
    f.Up(x, y);
    EXPECT_TRUE(f.Host.UndoList.empty());
    EXPECT_FALSE(f.Host.IsOverlayRegistered());

    // An editor that refuses changes keeps the widths.
    f.Host.CanChange = false;
    f.Drag(x, y, x + 20, y);
    EXPECT_EQ(f.Widths(), "100 100 100");
    EXPECT_TRUE(f.Host.UndoList.empty());

    // A per cent column stays per cent; its neighbour is left alone.
    TMouseFixture p(2, 3, false);
    for (int r = 0; r < 2; ++r)
        p.Table->GetCell(r, 0)->BestWidth = -20;
    p.Host.Format();
    const auto& PL = p.Table->FormatInfo;
    // The press is in row 0, so the checks on row 1 show that the drag and its undo reach the
    // whole column.
    int px = PL.ColLeftList[1] - 1, py = p.Centre(0, 0).Y;
    int total = PL.TotalWidth;
    p.Drag(px, py, px + total / 10, py);
    for (int r = 0; r < 2; ++r) {
        // Per cent widths are negative, so a wider column has a smaller number: a drag outwards by
        // a tenth of the table takes it below -20.
        EXPECT_LT(p.Table->GetCell(r, 0)->BestWidth, -20);
        EXPECT_EQ(p.Table->GetCell(r, 0)->BestWidth, p.Table->GetCell(0, 0)->BestWidth);
        EXPECT_EQ(p.Table->GetCell(r, 1)->BestWidth, 0);
    }
    p.Host.UndoLast();
    EXPECT_EQ(p.Table->GetCell(1, 0)->BestWidth, -20);
}

TEST(RVTableMouse, SelectedCellsArePaintedInTheSelectionColour) {
    TMouseFixture f(2, 2);
    // The last two numbers are how many columns and rows to add to the first cell: 1 and 0 select
    // (0,0) and (0,1).
    f.Table->SelectCells(0, 0, 1, 0);
    TRecordingCanvas canvas;
    f.Host.PaintDocument(canvas, TRect(0, 0, 500, 300), false, true, false, false);
    auto fills = [&](int Row, int Col) {
        const TRVTableCellData& cell = *f.Table->GetCell(Row, Col);
        std::string call = "Fill " + std::to_string(f.Left() + cell.CellLeft) + "," +
                           std::to_string(f.Top() + cell.CellTop) + "-";
        std::size_t n = 0;
        // Counts only fills that begin at the cell's top left corner with the selection colour.
        // Exactly one is expected, so a selected cell painted twice fails as well.
        for (const AnsiString& c : canvas.Calls(call.c_str()))
            n += c.find("brush=" + Hex(f.Style->SelColor)) != AnsiString::npos;
        return n;
    };
    EXPECT_EQ(fills(0, 0), 1u);
    EXPECT_EQ(fills(0, 1), 1u);
    EXPECT_EQ(fills(1, 0), 0u);
    EXPECT_EQ(fills(1, 1), 0u);
}

// Inside one cell the press, moves and release reach the cell's document,
// which selects its text at the cell's own place in the table.
TEST(RVTableMouse, ACellSelectsItsOwnText) {
    TMouseFixture f;
    SetCellText(*f.Table, 1, 1, "abcdef");
    f.Host.Format();
    TRVTableCellData& cell = *f.Table->GetCell(1, 1);
    // The left edge of the cell's text. At 8 px a character, x + 8 lies after "a" and x + 32 after
    // "d", which selects "bcd".
    int x = cell.CellLeft + f.Table->CellHPadding, y = cell.CellTop + cell.CellHeight / 2;
    f.Drag(x + 8, y, x + 32, y);
    EXPECT_EQ(f.Selection(), "none");
    EXPECT_EQ(cell.GetSelText(false), "bcd");
    // Dragging on into the next cell selects both cells.
    f.Down(x + 8, y);
    // Crossing into another cell turns the text selection into a cell rectangle that includes the
    // cell where the press began.
    f.Move(f.Centre(1, 2).X, y);
    f.Up(f.Centre(1, 2).X, y);
    EXPECT_EQ(f.Selection(), "1,1 1x2");
}
