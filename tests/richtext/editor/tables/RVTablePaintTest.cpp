// The table's painting: each border style on the recording canvas, grid
// lines of hidden sides, rules, backgrounds and cell text, and a report-like
// table on the Qt canvas.
#include <gtest/gtest.h>

#include "TableTestData.h"
#include "richtext/engine/items/RVPictures.h"

namespace {

// Copies the recorded calls into plain strings so that a whole drawing can be compared with an
// expected list in one EXPECT_EQ. The comparison covers order as well as content, so a painter
// that draws the same lines in another sequence fails.
std::vector<std::string> Log(const TRecordingCanvas& Canvas) {
    return std::vector<std::string>(Canvas.Log.begin(), Canvas.Log.end());
}

// A clipping rectangle far larger than the boxes painted here, so that clipping removes nothing
// unless a test passes a smaller one.
const TRect Everything{-1000, -1000, 1000, 1000};

} // namespace

// Draws the same box once for each style and compares the complete log, which pins the colour of
// each side, the insets and the drawing order together.
TEST(RVTablePaint, BorderStyles) {
    // Formats a colour the way the log writes it after "pen=": six upper-case hexadecimal digits
    // of the raw TColor value. The expected strings have to match this form exactly.
    auto hex = [](TColor C) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%06X", unsigned(C));
        return std::string(buf);
    };
    std::string light = hex(clBtnHighlight), shadow = hex(clBtnShadow), face = hex(clBtnFace);
    std::string red = hex(clRed), blue = hex(clBlue);
    // Builds the eight lines of a two-tone frame: both rings of top and left first, then both
    // rings of bottom and right. The box's right and bottom are exclusive, so its last column is 9
    // and its last row 7. The second ring starts at 1,1 and ends at 9 and 7, which puts its bottom
    // line at y 6 and its right line at x 8.
    auto frame = [](const std::string& TopLeft, const std::string& BottomRight) {
        // A box 0,0-10,8 two pixels wide: right and bottom move in by one.
        return std::vector<std::string>{
            "Line 0,0-10,0 pen=" + TopLeft,     "Line 0,0-0,8 pen=" + TopLeft,
            "Line 1,1-9,1 pen=" + TopLeft,      "Line 1,1-1,7 pen=" + TopLeft,
            "Line 0,7-10,7 pen=" + BottomRight, "Line 9,0-9,8 pen=" + BottomRight,
            "Line 1,6-9,6 pen=" + BottomRight,  "Line 8,1-8,7 pen=" + BottomRight,
        };
    };
    struct TCase {
        const char* Name;
        TRVTableBorderStyle Style;
        TColor Background;
        std::vector<std::string> Expected;
    };
    // Two rules show in these rows. On a clBtnHighlight background the light side changes to the
    // button face colour, as it would otherwise vanish into the background. In the two colour
    // styles the second colour passed, blue, is the light one: it lies top left when raised and
    // bottom right when lowered. The plain colour style uses only the first colour and goes ring
    // by ring in the order left, right, top, bottom.
    const TCase cases[] = {
        {"raised", rvtbRaised, clWindow, frame(light, shadow)},
        {"raised on highlight", rvtbRaised, clBtnHighlight, frame(face, shadow)},
        {"lowered", rvtbLowered, clWindow, frame(shadow, light)},
        {"lowered on highlight", rvtbLowered, clBtnHighlight, frame(shadow, face)},
        {"raised colour", rvtbRaisedColor, clWindow, frame(blue, red)},
        {"lowered colour", rvtbLoweredColor, clWindow, frame(red, blue)},
        {"colour",
         rvtbColor,
         clWindow,
         {"Line 0,0-0,8 pen=" + red, "Line 9,0-9,8 pen=" + red, "Line 0,0-10,0 pen=" + red,
          "Line 0,7-10,7 pen=" + red, "Line 1,1-1,7 pen=" + red, "Line 8,1-8,7 pen=" + red,
          "Line 1,1-9,1 pen=" + red, "Line 1,6-9,6 pen=" + red}},
    };
    TRVTableItemInfo table(nullptr);
    TRVBooleanRect all(true);
    for (const TCase& c : cases) {
        TRecordingCanvas canvas;
        // Row and column -1 say that the box is no cell of the table, so no neighbouring cell
        // comes into play. The last two arguments are the editable and draw-grid switches; with
        // all four sides visible and coloured, no grid line is expected here.
        table.DrawBorder(canvas, 0, 0, 10, 8, 2, clRed, clBlue, c.Background, c.Style, -1, -1, all,
                         Everything, rvcmColor, false, false, true);
        EXPECT_EQ(Log(canvas), c.Expected) << c.Name;
        EXPECT_TRUE(canvas.DrawnWithNone().empty()) << c.Name;
    }
}

// A grid line stands in for a border that isn't there, and it needs both an editable table and
// grid lines switched on. The first three cases turn off one condition at a time.
TEST(RVTablePaint, GridLinesOnlyWhereBordersAreMissingInEditableTables) {
    // With no side to draw, the grid is a single unfilled rectangle around the box rather than
    // four lines, in the button face colour.
    std::string grid = "Rectangle 0,0-10,8 pen=" + std::string([] {
                           char buf[16];
                           std::snprintf(buf, sizeof buf, "%06X", unsigned(clBtnFace));
                           return std::string(buf);
                       }()) +
                       " brush=clear";
    TRVTableItemInfo table(nullptr);
    TRVBooleanRect all(true);
    struct TCase {
        const char* Name;
        int Width;
        TColor Color;
        bool Editable, DrawGrid;
        std::vector<std::string> Expected;
    };
    // The last case separates a missing border from an invisible one: with width 1 and colour
    // clNone the border counts as present, so neither border nor grid line is drawn, although the
    // table is editable and shows its grid.
    const TCase cases[] = {
        {"no width, editable", 0, clRed, true, true, {grid}},
        {"no width, read-only", 0, clRed, false, true, {}},
        {"no width, grid lines hidden", 0, clRed, true, false, {}},
        {"colour border without colour", 1, clNone, true, true, {}},
    };
    for (const TCase& c : cases) {
        TRecordingCanvas canvas;
        table.DrawBorder(canvas, 0, 0, 10, 8, c.Width, c.Color, clBlue, clWindow, rvtbColor, -1, -1, all,
                         Everything, rvcmColor, false, c.Editable, c.DrawGrid);
        EXPECT_EQ(Log(canvas), c.Expected) << c.Name;
    }
    // A hidden side of a coloured border gets a grid line, the others their border.
    TRecordingCanvas canvas;
    // Only the top is hidden, so four lines are expected: one grid line along the top and three
    // border lines. The grid line has to come first in the log, and the top may be drawn only
    // once.
    TRVBooleanRect noTop(true);
    noTop.Top = false;
    table.DrawBorder(canvas, 0, 0, 10, 8, 1, clRed, clBlue, clWindow, rvtbColor, -1, -1, noTop, Everything,
                     rvcmColor, false, true, true);
    ASSERT_EQ(canvas.Log.size(), 4u);
    EXPECT_EQ(canvas.Log[0].substr(0, 14), "Line 0,0-10,0 ");
    EXPECT_EQ(canvas.Calls("Line 0,0-10,0").size(), 1u);
    // Nothing outside the clipping rectangle.
    TRecordingCanvas clipped;
    // The box ends at 10,8 and the clipping rectangle begins at 20,20, so they share no pixel and
    // the log has to stay empty, grid lines included.
    table.DrawBorder(clipped, 0, 0, 10, 8, 1, clRed, clBlue, clWindow, rvtbColor, -1, -1, all,
                     TRect{20, 20, 30, 30}, rvcmColor, false, true, true);
    EXPECT_TRUE(clipped.Log.empty());
}

// A hidden side gets its grid line only if the adjoining cell shows no border there. Unlike in the
// tests above, DrawBorder receives a real row and column here, because it has to look up the cell
// above.
TEST(RVTablePaint, NoGridLineUnderANeighboursVisibleBorder) {
    TRVTableItemInfo table(2, 1, nullptr);
    // A spacing of -1 makes neighbouring cells overlap by one pixel, so the upper cell's bottom
    // border and the lower cell's top share the same line.
    table.CellVSpacing = -1;
    TRVBooleanRect noTop(true);
    noTop.Top = false;
    TRecordingCanvas canvas;
    // The lower cell's hidden top lies under the upper cell's visible bottom.
    table.DrawBorder(canvas, 0, 10, 10, 20, 1, clRed, clBlue, clWindow, rvtbColor, 1, 0, noTop, Everything,
                     rvcmColor, false, true, true);
    // Three lines are the left, right and bottom borders; the top gets no grid line while the
    // upper cell's bottom is visible. Once that bottom is hidden too, the same call gives a fourth
    // line.
    EXPECT_EQ(canvas.Log.size(), 3u);
    table.GetCell(0, 0)->VisibleBorders.Bottom = false;
    canvas.Log.clear();
    table.DrawBorder(canvas, 0, 10, 10, 20, 1, clRed, clBlue, clWindow, rvtbColor, 1, 0, noTop, Everything,
                     rvcmColor, false, true, true);
    EXPECT_EQ(canvas.Log.size(), 4u);
}

// Paints a whole formatted table and checks the log layer by layer. Every expected position is the
// paint origin, 10,20, plus an offset taken from the layout, so a change in the layout moves the
// expectations along with the drawing.
TEST(RVTablePaint, TableBackgroundRulesBordersAndText) {
    TTableFixture f;
    f.Host.Width = 200;
    TRVTableItemInfo& table = f.AddTable(2, 2);
    table.Color = clYellow;
    table.CellBorderWidth = 1;
    table.CellBorderStyle = rvtbColor;
    table.CellBorderColor = clRed;
    table.VRuleWidth = 1;
    table.VRuleColor = clBlue;
    table.HRuleWidth = 2;
    table.HRuleColor = clGreen;
    table.GetCell(1, 1)->Color = clAqua;
    SetCellText(table, 0, 0, "ab");
    SetCellText(table, 1, 1, "cd");
    // Formatting has to come after all the settings and texts and before painting: it fills in
    // CellLeft, CellTop and the row and column lists on which both the painter and the checks
    // below rely.
    f.Host.Format();
    TRecordingCanvas canvas;
    // The table is painted from x 10 to 210, the 200 pixels the host was formatted for, with its
    // top at 20. Painting also stores the position in the table, which the ClientLeft check reads
    // back.
    table.PaintFullWidth(10, 210, 20, canvas, 0, *f.Style, Everything);
    EXPECT_EQ(table.ClientLeft, 10);
    EXPECT_TRUE(canvas.DrawnWithNone().empty());
    const auto& L = table.FormatInfo;
    // The table's colour under everything, the cell's own over it.
    ASSERT_FALSE(canvas.Log.empty());
    // The fill has to be the very first call, since anything painted earlier would be covered by
    // it. It spans the table's total width and height, not just the cells.
    EXPECT_EQ(
        canvas.Log[0],
        "Fill 10,20-" + IntToStr(10 + L.TotalWidth) + "," + IntToStr(20 + L.TotalHeight) + " brush=" + [] {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%06X", unsigned(clYellow));
            return AnsiString(buf);
        }());
    TRVTableCellData& cell = *table.GetCell(1, 1);
    int cx = 10 + cell.CellLeft, cy = 20 + cell.CellTop;
    // The trailing dash closes the second number, so that a top of 3, for example, doesn't also
    // match a fill starting at 35.
    EXPECT_EQ(canvas.Calls("Fill " + IntToStr(cx) + "," + IntToStr(cy) + "-").size(), 1u);
    // One vertical rule between the columns, two lines for the 2 px horizontal rule.
    int ruleX = L.ColLeftList[1] + 10 - (2 + 2 + 1) / 2;
    EXPECT_EQ(canvas.Calls("Line " + IntToStr(ruleX) + ",").size(), 1u);
    // The horizontal rule is two pixels thick and is drawn as two separate lines, at ruleY - 1 and
    // ruleY, which are three and two pixels above the second row.
    int ruleY = L.RowTopList[1] + 20 - (2 + 2 + 1) / 2;
    EXPECT_EQ(canvas.Calls("Line 10," + IntToStr(ruleY - 1)).size(), 1u);
    EXPECT_EQ(canvas.Calls("Line 10," + IntToStr(ruleY)).size(), 1u);
    // The texts at their cells' content corners.
    EXPECT_EQ(canvas
                  .Calls("Text " + IntToStr(10 + table.GetCell(0, 0)->CellLeft + 1) + "," +
                         IntToStr(20 + table.GetCell(0, 0)->CellTop + 1) + " 'ab'")
                  .size(),
              1u);
    EXPECT_EQ(canvas.Calls("Text " + IntToStr(cx + 1) + "," + IntToStr(cy + 1) + " 'cd'").size(), 1u);
    // Four cell borders of one pixel in the cell border colour.
    EXPECT_EQ(canvas.Calls("Line " + IntToStr(cx - 1) + "," + IntToStr(cy - 1)).size(), 2u);
}

// Checks real pixels instead of recorded calls. It samples single points that are clear of text
// where a colour is expected, and searches a whole cell where only the presence of ink matters.
TEST(RVTablePaint, ReportTableOnTheQtCanvas) {
    auto style = MakeLayoutStyle();
    style->TextStyles().GetItem(0)->FontName = "Arial";
    style->TextStyles().GetItem(0)->Size = 10;
    TBitmap bitmap(400, 200);
    TCanvas& canvas = *bitmap.Canvas();
    // The bitmap is filled with white first so that the pixels tested later don't depend on its
    // initial contents.
    canvas.Brush()->SetColor(clWhite);
    canvas.FillRect(TRect{0, 0, 400, 200});
    TTableHost host(style.get(), &canvas);
    host.Width = 380;
    auto owned = std::make_unique<TRVTableItemInfo>(4, 3, &host);
    // The reference is taken before the pointer is moved into the host. Moving a unique_ptr hands
    // over the same object, so the reference stays valid for as long as the host keeps the item.
    TRVTableItemInfo& table = *owned;
    host.AddItem("", std::move(owned));
    table.Color = clWhite;
    table.BorderWidth = 1;
    table.BorderStyle = rvtbColor;
    table.BorderColor = clBlack;
    table.CellBorderWidth = 1;
    table.CellBorderStyle = rvtbColor;
    table.CellBorderColor = clBlack;
    const char* texts[4][3] = {
        {"Scale", "Raw", "Sten"}, {"Anxiety", "12", "7"}, {"Mood", "8", "5"}, {"Energy", "15", "9"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            SetCellText(table, r, c, texts[r][c]);
            if (r == 0) table.GetCell(r, c)->Color = clSilver;
        }
    host.Format();
    table.PaintFullWidth(10, 390, 10, canvas, 0, *style, TRect{0, 0, 400, 200});
    TRVTableCellData& head = *table.GetCell(0, 1);
    // The heading cell's colour at its right edge, the border just outside it.
    EXPECT_EQ(ColorToRGB(bitmap.Pixel(10 + head.CellLeft + head.CellWidth - 2, 10 + head.CellTop + 2)),
              ColorToRGB(clSilver));
    EXPECT_EQ(ColorToRGB(bitmap.Pixel(10 + head.CellLeft - 1, 10 + head.CellTop + 2)), ColorToRGB(clBlack));
    // Some dark pixel of the text inside the first body cell.
    TRVTableCellData& body = *table.GetCell(1, 0);
    bool ink = false;
    // The cell's box excludes its borders, so a dark pixel found here comes from the text and not
    // from a black border line. The background is white, whose low byte is FF; anything below 80
    // counts as ink, which leaves out faint antialiased edges.
    for (int x = 0; x < body.CellWidth && !ink; ++x)
        for (int y = 0; y < body.CellHeight && !ink; ++y)
            ink = (ColorToRGB(bitmap.Pixel(10 + body.CellLeft + x, 10 + body.CellTop + y)) & 0xFF) < 0x80;
    EXPECT_TRUE(ink);
    EXPECT_EQ(CheckTableInvariants(table), "");
}

// Painted by its document, a table below a paragraph stands on its own
// line, its cells' text in it.
TEST(RVTablePaint, TheDocumentPaintsATableAtItsLine) {
    TTableFixture f;
    f.Host.AddTextItem("above", 0, 0);
    TRVTableItemInfo& table = f.AddTable(1, 1);
    SetCellText(table, 0, 0, "cell");
    f.Host.Format();
    // Draw item 0 is the paragraph and draw item 1 the table. Requiring a top above zero keeps the
    // later comparison meaningful: a table wrongly painted at the document's origin can't pass by
    // chance.
    const TRVDrawLineInfo& line = *f.Host.DrawItems[1];
    ASSERT_GT(line.Top, 0);
    TRecordingCanvas canvas;
    f.Host.PaintDocument(canvas, TRect(0, 0, 1000, 1000), false, true, false, false);
    EXPECT_EQ(table.ClientLeft, line.Left);
    EXPECT_EQ(table.ClientTop, line.Top);
    bool cell = false;
    // rfind with position 0 can match only at the start of the string, so this is a prefix test:
    // the call has to be a text call and also has to contain the cell's text.
    for (const AnsiString& call : canvas.Log)
        cell |= call.rfind("Text ", 0) == 0 && call.find("'cell'") != AnsiString::npos;
    EXPECT_TRUE(cell);
}

// Runs the same table with the option on and off. Both ways the break is present in the cell, so
// only the option decides whether a line is drawn.
TEST(RVTablePaint, APrintoutsBreakInsideACellIsShownWhereTheViewShowsPageBreaks) {
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        TTableFixture f;
        f.Host.Width = 200;
        if (shown)
            f.Host.Options |= rvoShowPageBreaks;
        else
            f.Host.Options &= ~TRVOptions(rvoShowPageBreaks);
        TRVTableItemInfo& table = f.AddTable(1, 1);
        TRVTableCellData& cell = *table.GetCell(0, 0);
        cell.Clear();
        // Each text is given paragraph style 0 and so starts a line of its own, which makes draw
        // item 2 the line of "three". Passing -1 instead would continue the line before.
        for (const char* line : {"one", "two", "three"})
            cell.AddTextItem(line, 0, 0);
        f.Host.Format();
        auto brk = std::make_unique<TRVSoftPageBreakInfo>();
        // The break names item 2 at offset 1, the start of its text, so the page begins with the
        // whole line of "three". The list is given the released pointer and from then on holds the
        // break.
        brk->ItemNo = 2;
        brk->Offs = 1;
        cell.SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
        cell.SoftPageBreaks->Add(brk.release());
        TRecordingCanvas canvas;
        table.PaintFullWidth(10, 210, 20, canvas, 0, *f.Style, Everything);
        // Just above the line of "three", across the cell's content.
        int x = 10 + cell.CellLeft + table.ScaleX(table.CellHPadding);
        // From the table's top down to the line: the cell's offset, the scaled padding, the shift
        // from vertical alignment and the line's own top within the cell. The final -1 puts the
        // mark on the pixel row above the line.
        int y = 20 + cell.CellTop + table.ScaleY(table.CellVPadding) + cell.GetVShift() +
                cell.DrawItems[2]->Top - 1;
        EXPECT_EQ(canvas.Calls("Line " + IntToStr(x) + "," + IntToStr(y) + "-").size(), shown ? 1u : 0u);
        // A break naming an item that an edit took away is passed over.
        cell.SoftPageBreaks->Get(0)->ItemNo = 9;
        TRecordingCanvas again;
        table.PaintFullWidth(10, 210, 20, again, 0, *f.Style, Everything);
        EXPECT_TRUE(again.Calls("Line " + IntToStr(x) + "," + IntToStr(y) + "-").empty());
    }
}

// On screen a cell's document paints all it holds: pictures, a paragraph's
// background, a nested table and its text, each where the cell puts it.
TEST(RVTablePaint, ACellPaintsEveryItemItHolds) {
    TTableFixture f;
    // The added style gets index 1, which the picture's ParaNo refers to below. The text "t" is
    // added with -1, so it joins the picture's paragraph and shares the yellow background.
    TParaInfo* shaded = f.Style->ParaStyles().Add();
    shaded->Background().Color = clYellow;
    TRVTableItemInfo& table = f.AddTable(1, 2);
    TRVTableCellData& first = *table.GetCell(0, 0);
    first.Clear();
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&first, std::make_unique<TRVBitmapImage>(6, 5), vaBaseline);
    picture->ParaNo = 1;
    first.AddItem("", std::move(picture));
    first.AddTextItem("t", 0, -1);
    TRVTableCellData& second = *table.GetCell(0, 1);
    // The nested table is created with the second cell as its parent, the same document it is then
    // added to. Its text is set before the move, while the local pointer still owns the table.
    auto nested = std::make_unique<TRVTableItemInfo>(1, 1, &second);
    SetCellText(*nested, 0, 0, "n");
    second.AddItem("", std::move(nested));
    f.Host.Format();
    TRecordingCanvas canvas;
    table.PaintFullWidth(10, 410, 20, canvas, 0, *f.Style, Everything);
    int x = 10 + first.CellLeft + table.CellHPadding,
        y = 20 + first.CellTop + table.CellVPadding + first.GetVShift();
    const TRVDrawLineInfo& pic = *first.DrawItems[0];
    const TCustomRVItemInfo& item = first.LiveItem(0);
    // The draw item's box includes the picture's spacing, so the bitmap itself starts further in
    // by the horizontal and vertical spacing.
    int px = x + pic.Left + item.GetHorzSpacing(), py = y + pic.Top + item.GetVertSpacing();
    EXPECT_EQ(canvas.Calls("Bitmap " + IntToStr(px) + "," + IntToStr(py) + "-").size(), 1u);
    bool shadedFill = false, nestedText = false;
    for (const AnsiString& call : canvas.Log) {
        // 00FFFF is clYellow: a TColor holds blue in its high byte and red in its low byte, so the
        // digits read blue, green, red.
        shadedFill |= call.rfind("Fill ", 0) == 0 && call.find("brush=00FFFF") != AnsiString::npos;
        nestedText |= call.rfind("Text ", 0) == 0 && call.find("'n'") != AnsiString::npos;
    }
    EXPECT_TRUE(shadedFill);
    EXPECT_TRUE(nestedText);
    EXPECT_TRUE(canvas.DrawnWithNone().empty());
}

namespace {

std::string PaintHex(TColor C) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", unsigned(C));
    return buf;
}

// An editor over a cell that only answers whether it scrolls.
class TScrollingCellEditor : public TRVTableInplaceEditor {
public:
    explicit TScrollingCellEditor(TCustomRVFormattedData& ADocument) : FDocument(ADocument) {}
    bool Scrolls = true;
    TCustomRVFormattedData& Document() override { return FDocument; }
    void SetCell(int, int, TRVTableCellData&, int, int, int, int) override {}
    void PlaceEditor(int, int, int, int) override {}
    void ShowEditor(bool, bool, bool, bool) override {}
    bool ReadAreaResized() override { return false; }
    bool CellSelecting() const override { return false; }
    bool NeedsVScroll() const override { return Scrolls; }
    void MergeUndoLists(bool) override {}
    void Close(bool) override {}
    void Detach() override {}
    bool HostHasWindow() const override { return false; }

private:
    TCustomRVFormattedData& FDocument;
};

} // namespace

// An explicit break belongs to a row and is marked at that row's top. The first row gets no mark
// even with its flag set, as no row of the table lies above it.
TEST(RVTablePaint, RowsThatBeginAPageShowTheMarkOfAnExplicitBreak) {
    struct TCase {
        const char* Name;
        bool Shown;
        int Row;
        std::size_t Marks;
    };
    const TCase cases[] = {
        {"a row inside the table", true, 2, 1},
        {"page breaks not shown", false, 2, 0},
        {"the first row never", true, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableFixture f;
        f.Host.Width = 200;
        if (c.Shown)
            f.Host.Options |= rvoShowPageBreaks;
        else
            f.Host.Options &= ~TRVOptions(rvoShowPageBreaks);
        TRVTableItemInfo& table = f.AddTable(3, 2);
        table.Rows[c.Row]->PageBreakBefore = true;
        // Fuchsia is used for nothing else here, so a pen of that colour in the log identifies the
        // mark. The count below confirms that no part of the mark appears anywhere when none is
        // expected.
        f.Style->PageBreakColor = clFuchsia;
        f.Host.Format();
        TRecordingCanvas canvas;
        table.PaintFullWidth(10, 210, 20, canvas, 0, *f.Style, Everything);
        int top = 20 + table.FormatInfo.RowTopList[std::size_t(c.Row)];
        // The mark's line runs from the table's left edge at the row's top.
        EXPECT_EQ(canvas.Calls("Line 10," + IntToStr(top) + "-").size(), c.Marks);
        std::size_t fuchsia = 0;
        for (const AnsiString& line : canvas.Log)
            fuchsia += line.find("pen=" + PaintHex(clFuchsia)) != AnsiString::npos;
        EXPECT_EQ(fuchsia > 0, c.Marks > 0);
    }
}

TEST(RVTablePaint, SelectedCellsTakeTheInactiveColourWithoutTheFocus) {
    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused);
        TTableFixture f;
        f.Host.Width = 200;
        TRVTableItemInfo& table = f.AddTable(1, 2);
        f.Style->SelColor = clRed;
        f.Style->InactiveSelColor = clGray;
        f.Host.Format();
        // Selects a single cell: row 0, column 1, extended by no rows and no columns. The focus
        // isn't part of the selection; it reaches the painter only through the draw state passed
        // below.
        table.SelectCells(0, 1, 0, 0);
        TRecordingCanvas canvas;
        table.PaintFullWidth(10, 210, 20, canvas, focused ? TRVItemDrawStates(rvidsControlFocused) : 0,
                             *f.Style, Everything);
        const TRVTableCellData& cell = *table.GetCell(0, 1);
        std::vector<AnsiString> fills =
            canvas.Calls("Fill " + IntToStr(10 + cell.CellLeft) + "," + IntToStr(20 + cell.CellTop) + "-");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_NE(fills[0].find("brush=" + PaintHex(focused ? clRed : clGray)), AnsiString::npos) << fills[0];
    }
}

TEST(RVTablePaint, ACellWhoseEditorScrollsIsHatchedFromItsCorner) {
    // The same table painted at two places: the hatch inside the edited
    // cell's box is the same wherever the box lies.
    auto hatchOf = [](int X, bool Scrolls, bool Transparent) {
        TTableFixture f;
        f.Host.Width = 200;
        TRVTableItemInfo& table = f.AddTable(1, 2);
        table.Color = clNone;
        table.CellBorderColor = clBlue;
        TRVTableCellData& cell = *table.GetCell(0, 0);
        cell.Color = Transparent ? clNone : clYellow;
        // A height of 30 leaves room for the sampled rows 2 to 17 inside the cell.
        cell.BestHeight = 30;
        f.Host.Format();
        TScrollingCellEditor editor(f.Host);
        editor.Scrolls = Scrolls;
        table.InplaceEditor = &editor;
        table.EditRow = table.EditCol = 0;
        TBitmap bitmap(240, 80);
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(TRect{0, 0, 240, 80});
        table.PaintFullWidth(X, X + 200, 10, *bitmap.Canvas(), 0, *f.Style, TRect{0, 0, 240, 80});
        // The editor is declared after the fixture and so is destroyed first. The table has to let
        // go of it here, or it would be left with a pointer to a dead object while the fixture is
        // torn down.
        table.InplaceEditor = nullptr;
        table.EditRow = table.EditCol = -1;
        std::string pixels;
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 18; ++x) {
                TColor p = ColorToRGB(bitmap.Pixel(X + cell.CellLeft + x, 10 + cell.CellTop + y));
                pixels += p == ColorToRGB(clBlue)     ? '/'
                          : p == ColorToRGB(clYellow) ? 'y'
                          : p == ColorToRGB(clWhite)  ? '.'
                                                      : '?';
            }
        return pixels;
    };
    std::string here = hatchOf(10, true, false);
    EXPECT_NE(here.find('/'), std::string::npos);
    EXPECT_NE(here.find('y'), std::string::npos) << "over the cell's colour";
    // Moving the table by three pixels must not change the sample. A hatch aligned to the canvas
    // instead of the cell would come out shifted.
    EXPECT_EQ(hatchOf(13, true, false), here);
    EXPECT_EQ(hatchOf(10, false, false).find('/'), std::string::npos) << "an editor that fits is not hatched";
    // With neither the cell nor the table coloured, the hatch is drawn straight onto what lies
    // beneath, so blue appears but no yellow.
    std::string clear = hatchOf(10, true, true);
    EXPECT_NE(clear.find('/'), std::string::npos);
    EXPECT_EQ(clear.find('y'), std::string::npos);
}

TEST(RVTablePaint, PrintedThreeDimensionalBordersWithHalftones) {
    struct TCase {
        const char* Name;
        bool Halftone;
        int DevicePpi;
        int Width;
        std::vector<std::string> TopLines;
    };
    // The top side of a box 0,0-40,40 on the device: its lines in the light colour.
    const TCase cases[] = {
        {"one pixel a device pixel",
         false,
         192,
         2,
         {"Line 0,0-40,0", "Line 1,1-39,1", "Line 2,2-38,2", "Line 3,3-37,3"}},
        {"halftones: half the lines of a wider pen, one pixel further out",
         true,
         192,
         2,
         {"Line 1,1-37,1", "Line 2,2-36,2"}},
        {"halftones at the screen's resolution", true, 96, 2, {"Line 1,1-38,1"}},
        {"a one-pixel border keeps its line", true, 96, 1, {"Line 0,0-39,0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVTableItemInfo table(nullptr);
        table.PrintOptions = c.Halftone ? TRVTablePrintOptions(rvtoHalftoneBorders) : TRVTablePrintOptions(0);
        TRVScreenDeviceResolution device;
        device.DevicePpiX = device.DevicePpiY = c.DevicePpi;
        table.DeviceScale = &device;
        TRecordingCanvas canvas;
        TRVBooleanRect all(true);
        table.DrawBorder(canvas, 0, 0, 40, 40, c.Width, clRed, clBlue, clWindow, rvtbRaisedColor, -1, -1, all,
                         Everything, rvcmColor, true, false, false);
        // The device object is declared after the table and is destroyed before it, so the table's
        // pointer to it is cleared as soon as drawing is done.
        table.DeviceScale = nullptr;
        std::vector<std::string> top;
        // The left side is drawn in the light colour as well, so colour alone isn't enough: only
        // lines whose two y values agree belong to the top. The text from " pen=" on is cut off to
        // leave just the coordinates.
        for (const AnsiString& line : canvas.Log)
            if (line.find("pen=" + PaintHex(clBlue)) != AnsiString::npos) {
                std::string l = line.substr(0, line.find(" pen="));
                int x1, y1, x2, y2;
                if (std::sscanf(l.c_str(), "Line %d,%d-%d,%d", &x1, &y1, &x2, &y2) == 4 && y1 == y2)
                    top.push_back(l);
            }
        EXPECT_EQ(top, c.TopLines);
    }
}

// A printout's page that begins between two rows of a table is marked at
// the top of its first row, not at the table's top; one that begins at an
// item is marked at its line.
TEST(RVTablePaint, APageBreakBetweenRowsIsDrawnAtItsRow) {
    TTableFixture f;
    f.Host.Width = 300;
    f.Host.Options |= rvoShowPageBreaks;
    f.Host.AddTextItem("before", 0, 0);
    TRVTableItemInfo& table = f.AddTable(4, 1);
    for (int r = 0; r < 4; ++r)
        SetCellText(table, r, 0, "row" + std::to_string(r));
    f.Host.Format();
    // Looks up the table's draw item by its item number, 1, rather than assuming that draw items
    // and items are numbered alike.
    int tableDrawItem = -1;
    for (int d = 0; d < f.Host.DrawItems.Count(); ++d)
        if (f.Host.DrawItems[d]->ItemNo == 1) tableDrawItem = d;
    ASSERT_GE(tableDrawItem, 0);
    const int tableTop = f.Host.DrawItems[tableDrawItem]->Top;
    ASSERT_EQ(table.FormatInfo.RowTopList.size(), 4u);
    struct TCase {
        const char* Name;
        int ItemNo, ExtraData, Y;
    };
    // For a table, ExtraData is the index of the row that begins the new page; -1 means the break
    // falls at the item itself. Each mark is expected one pixel above the top of its row or line.
    const TCase cases[] = {
        {"between rows 1 and 2", 1, 2, tableTop + table.FormatInfo.RowTopList[2] - 1},
        {"at the first row", 1, 0, tableTop + table.FormatInfo.RowTopList[0] - 1},
        {"at the text before", 0, -1, f.Host.DrawItems[0]->Top - 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto brk = std::make_unique<TRVSoftPageBreakInfo>();
        brk->ItemNo = c.ItemNo;
        brk->Offs = f.Host.ItemStartOffset(c.ItemNo);
        brk->ExtraData = c.ExtraData;
        f.Host.SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
        f.Host.SoftPageBreaks->Add(brk.release());
        std::vector<int> drawn;
        // The handler records where each soft break would be drawn and turns off the default
        // drawing. It is set anew for every case because it captures that case's own vector.
        f.Style->OnDrawPageBreak = [&](TRVStyle*, TCanvas&, int Y, int, TRVPageBreakType Type, TObject*,
                                       bool& DoDefault) {
            if (Type == rvpbSoftPageBreak) drawn.push_back(Y);
            DoDefault = false;
        };
        TRecordingCanvas canvas;
        f.Host.PaintDocument(canvas, TRect(0, 0, 300, 1000), false, true, false, false);
        // Comparing the whole vector also proves that the break is reported exactly once, and not
        // a second time at the table's top.
        EXPECT_EQ(drawn, std::vector<int>{c.Y});
    }
    // Below the last row, a break lies at the table's bottom.
    EXPECT_EQ(table.GetSoftPageBreakOffset(4), table.FormatInfo.TotalHeight);
}
