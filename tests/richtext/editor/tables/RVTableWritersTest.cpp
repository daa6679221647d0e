// The table's writers: RTF rows and cells with merged cells, borders,
// widths, nesting and the system's own words; HTML and plain text byte for
// byte on small tables.
#include <gtest/gtest.h>

#include <regex>

#include "TableTestData.h"
#include "richtext/editor/tables/RVTableHtml.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/items/RVGraphic.h"
#include "support/TestSupport.h"

namespace {

// The expectation does not stop the caller: after a failed save the bytes written so far are still
// returned, and the caller's own checks fail on them.
std::string SaveRtf(TTableHost& Host) {
    TRVMemoryStream stream;
    EXPECT_TRUE(Host.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

// The table's rows with every cell document cut down to "<doc>" and the
// shading index to "#".
std::string TableRtf(TTableHost& Host) {
    // The cut runs from the first row definition to the last "row}", an ending that \row} and
    // \nestrow} share; the 4 added is its length. Without a table the result is empty.
    std::string rtf = SaveRtf(Host);
    std::size_t from = rtf.find("{\\trowd");
    if (from == std::string::npos) from = rtf.find("{\\*\\nesttableprops");
    std::size_t to = rtf.rfind("row}");
    if (from == std::string::npos || to == std::string::npos) return "";
    std::string table = rtf.substr(from, to + 4 - from);
    // A cell document is matched as a group that opens with \pard, holds no inner braces and ends
    // in \cell or \nestcell. The covered position of a merged cell is a bare {\cell} without
    // \pard, so it stays as it is and tests can tell it from a real cell.
    table = std::regex_replace(table, std::regex("\\{[\\r\\n]*\\\\pard[^{}]*\\\\(nest)?cell\\}"),
                               "{<doc>\\$1cell}");
    // The index depends on what else is in the colour table, which these tests do not want to pin
    // down.
    return std::regex_replace(table, std::regex("clcbpat[0-9]+"), "clcbpat#");
}

} // namespace

TEST(RVTableRtf, NewTable) {
    TTableFixture f;
    f.AddTable(1, 1);
    f.Host.Format();
    // Laid out across the page a reader takes for a file naming none (624
    // px), whatever the window: a column of 616 px and its gap (paddings,
    // borders and spacing) of 6: 9330 twips. Each cell states its padding,
    // the row's left one 0.
    EXPECT_EQ(
        TableRtf(f.Host),
        "{\\trowd\\trgaph30\\trleft0\\itap1\\trpaddl0\\trpaddt15\\trpaddr15\\trpaddb15\\trpaddfl3\\trpaddft3"
        "\\trpaddfr3\\trpaddfb3\\trspdl15\\trspdr15\\trspdfl3\\trspdfr3\\trspdt15\\trspdft3\\trspdb15\\trspdf"
        "b3"
        "\\trftsWidth1\\lastrow\\zorozudotbw0\\zorozudotph1\\zorozudotpv1\\clftsWidth1\\zorozudocbw0\\zorozud"
        "ocbh0"
        "\\clcbpat#"
        "\\clpadt15\\clpadft3\\clpadl15\\clpadfl3\\clpadr15\\clpadfr3\\clpadb15\\clpadfb3\\cellx9330"
        "\\pard\\intbl\\itap1{{<doc>\\cell}}\\pard\\intbl\\itap1\\row}");
    // The shading is the table's colour; the cell's text is in the table.
    std::string rtf = SaveRtf(f.Host);
    // Looked for in the uncut RTF, because TableRtf has replaced the cell's own paragraph words
    // with "<doc>".
    EXPECT_NE(rtf.find("\\itap1\\intbl "), std::string::npos);
    // Nothing starts an empty paragraph after the table.
    EXPECT_EQ(rtf.find("\\row}\\par "), std::string::npos);
}

TEST(RVTableRtf, RowWords) {
    // Set changes a 1 by 1 table before it is laid out; Expected is a piece that must then occur
    // in the cut-down RTF, not the whole of it.
    struct TCase {
        const char* Name;
        std::function<void(TRVTableItemInfo&)> Set;
        const char* Expected;
    };
    // A pixel is 15 twips here. Spacing is halved between the two sides and a half goes to the
    // even number: 1 px gives 7.5 and so 8, 3 px give 22.5 and so 22. A negative BestWidth is a
    // per cent, written in fiftieths: -10 becomes 500 and -20 becomes 1000.
    const TCase cases[] = {
        {"odd spacing rounds up", [](TRVTableItemInfo& T) { T.CellHSpacing = 1; }, "\\trspdl8\\trspdr8"},
        {"to the even neighbour", [](TRVTableItemInfo& T) { T.CellHSpacing = 3; }, "\\trspdl22\\trspdr22"},
        {"per cent", [](TRVTableItemInfo& T) { T.BestWidth = -10; }, "\\trwWidth500\\trftsWidth2"},
        {"per cent, own word", [](TRVTableItemInfo& T) { T.BestWidth = -10; }, "\\zorozudotbw-10"},
        {"pixels with border",
         [](TRVTableItemInfo& T) {
             // 480 twips are 32 px, two more than the BestWidth of 30.
             T.BestWidth = 30;
             T.BorderWidth = 1;
         },
         "\\trwWidth480\\trftsWidth3"},
        {"autofit", [](TRVTableItemInfo& T) { T.Options |= rvtoRTFAllowAutofit; },
         "\\trftsWidth1\\trautofit1"},
        {"rows kept", [](TRVTableItemInfo& T) { T.PrintOptions = 0; }, "\\trkeep\\trkeepfollow"},
        {"heading row", [](TRVTableItemInfo& T) { T.HeadingRowCount = 1; }, "\\itap1\\trhdr"},
        {"row height", [](TRVTableItemInfo& T) { T.GetCell(0, 0)->BestHeight = 20; }, "\\trrh300"},
        {"cell pixel width", [](TRVTableItemInfo& T) { T.GetCell(0, 0)->BestWidth = 100; },
         "\\clwWidth0\\zorozudocbw100\\zorozudocbh0"},
        {"cell pixel width saved",
         [](TRVTableItemInfo& T) {
             // Without the option the same width is written as \clwWidth0 and survives only in the
             // writer's own word; with it, 100 px become 1500 twips.
             T.GetCell(0, 0)->BestWidth = 100;
             T.Options |= rvtoRTFSaveCellPixelBestWidth;
         },
         "\\clwWidth1500\\clftsWidth3"},
        {"cell per cent", [](TRVTableItemInfo& T) { T.GetCell(0, 0)->BestWidth = -20; },
         "\\clwWidth1000\\clftsWidth2"},
        {"border without its top",
         [](TRVTableItemInfo& T) {
             // The expected piece runs from the last table word through the left, right and bottom
             // borders to the first cell word, so a top border written anywhere between them would
             // break the match.
             T.BorderWidth = 1;
             T.VisibleBorders.Top = false;
         },
         "\\zorozudotpv1\\trbrdrl\\brdroutset\\brdrw15\\trbrdrr\\brdroutset\\brdrw15\\trbrdrb\\brdroutset\\br"
         "drw15"
         "\\clftsWidth1"},
        {"centred", [](TRVTableItemInfo& T) { T.Rows[0]->VAlign = rvcVDefault; }, "\\clvertalc"},
    };
    // A new host for each case, so that no setting carries over to the next one.
    for (const TCase& c : cases) {
        TTableFixture f;
        TRVTableItemInfo& table = f.AddTable(1, 1);
        c.Set(table);
        f.Host.Format();
        EXPECT_NE(TableRtf(f.Host).find(c.Expected), std::string::npos) << c.Name << "\n" << TableRtf(f.Host);
    }
}

TEST(RVTableRtf, ColourBordersUseTheColourTable) {
    TTableFixture f;
    TRVTableItemInfo& table = f.AddTable(1, 1);
    // Two pixels make the \brdrw30 searched for below.
    table.CellBorderWidth = 2;
    table.CellBorderStyle = rvtbRaisedColor;
    table.CellBorderColor = RGB(1, 2, 3);
    // The cell's own light colour is set while the dark one comes from the table, so the test also
    // covers a cell that overrides just one of the two.
    table.GetCell(0, 0)->BorderLightColor = RGB(4, 5, 6);
    f.Host.Format();
    std::string rtf = SaveRtf(f.Host);
    std::smatch m;
    // The back reference \1 requires the top side to use the same colour index as the left one;
    // the right side's index is captured separately.
    ASSERT_TRUE(std::regex_search(rtf, m,
                                  std::regex("\\\\clbrdrl\\\\brdrs\\\\brdrw30\\\\brdrcf([0-9]+)"
                                             "\\\\clbrdrt\\\\brdrs\\\\brdrw30\\\\brdrcf\\1"
                                             "\\\\clbrdrr\\\\brdrs\\\\brdrw30\\\\brdrcf([0-9]+)")));
    // The light colour on the left and top, the dark one right and bottom.
    std::size_t table0 = rtf.find("{\\colortbl;");
    std::vector<std::string> colours;
    // 11 is the length of "{\colortbl;". Skipping it also skips the empty entry for index 0, so
    // the list starts with index 1.
    std::string list = rtf.substr(table0 + 11, rtf.find('}', table0) - table0 - 11);
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(';', at);
        colours.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    // An index n in the RTF is at n - 1 in this list, because entry 0 was left out above.
    EXPECT_EQ(colours[std::size_t(std::stoi(m[1])) - 1], "\\red4\\green5\\blue6");
    EXPECT_EQ(colours[std::size_t(std::stoi(m[2])) - 1], "\\red1\\green2\\blue3");
}

// A 3-D border's light side that white paper would swallow is written in
// the border's colour; one that shows on paper stays.
TEST(RVTableRtf, ALightSideThatPaperWouldSwallowTakesTheBorderColour) {
    struct TCase {
        const char* Name;
        TRVTableBorderStyle Style;
        TColor Light;
        // Whether the light colour is expected to come through to the RTF unchanged.
        bool Kept;
    } cases[] = {
        {"raised, the screen's highlight", rvtbRaisedColor, clBtnHighlight, false},
        {"lowered, white", rvtbLoweredColor, RGB(255, 255, 255), false},
        {"lowered, near white", rvtbLoweredColor, RGB(240, 240, 232), false},
        {"lowered, grey", rvtbLoweredColor, RGB(160, 160, 160), true},
        {"raised, yellow", rvtbRaisedColor, RGB(255, 255, 0), true},
    };
    for (const TCase& c : cases) {
        TTableFixture f;
        TRVTableItemInfo& table = f.AddTable(1, 1);
        table.CellBorderWidth = 1;
        table.CellBorderStyle = c.Style;
        table.CellBorderColor = RGB(128, 128, 128);
        table.CellBorderLightColor = c.Light;
        f.Host.Format();
        const std::string rtf = SaveRtf(f.Host);
        std::smatch m;
        // The back references tie top to left and bottom to right, so the four sides come down to
        // two captured indices.
        ASSERT_TRUE(std::regex_search(rtf, m,
                                      std::regex("\\\\clbrdrl\\\\brdrs\\\\brdrw15\\\\brdrcf([0-9]+)"
                                                 "\\\\clbrdrt\\\\brdrs\\\\brdrw15\\\\brdrcf\\1"
                                                 "\\\\clbrdrr\\\\brdrs\\\\brdrw15\\\\brdrcf([0-9]+)"
                                                 "\\\\clbrdrb\\\\brdrs\\\\brdrw15\\\\brdrcf\\2")))
            << c.Name << "\n"
            << rtf;
        // Needed for the failure message alone: a raised border has its light side at the left and
        // top, a lowered one at the right and bottom.
        const bool raised = c.Style == rvtbRaisedColor;
        // When the light side takes the border's colour, both pairs point to the same entry of the
        // colour table; two different indices mean that the light colour was kept.
        EXPECT_EQ(m[1] != m[2], c.Kept)
            << c.Name << ": the " << (raised ? "left and top" : "right and bottom")
            << (c.Kept ? " keep the light colour" : " take the border's colour");
    }
}

TEST(RVTableRtf, MergedCells) {
    TTableFixture f;
    TRVTableItemInfo& table = f.AddTable(2, 3);
    // The arguments are row, column, columns spanned and rows spanned. This cell takes column 0 in
    // both rows, the next one columns 1 and 2 of row 0.
    table.MergeCells(0, 0, 1, 2);
    table.MergeCells(0, 1, 2, 1);
    table.GetCell(0, 0)->BestWidth = 50;
    // As wide as the page the save lays the table out on.
    f.Host.Width = TRVRTFTables::AssumedPageTextWidth / 15;
    f.Host.Format();
    std::string rtf = TableRtf(f.Host);
    // The columns with their gaps (paddings, borders and spacing).
    const auto& widths = table.FormatInfo.ColWidthList;
    // What a column takes beyond its content width: padding and border on both sides and one
    // spacing. The right edge of column 2 therefore lies after three widths and three gaps.
    const int gap = 2 * (table.CellHPadding + table.CellBorderWidth) + table.CellHSpacing;
    std::string cellx2 = "\\cellx" + IntToStr((widths[0] + widths[1] + widths[2] + 3 * gap) * 15);
    // The end of one row group followed by the start of the next. The text before it is row 0 with
    // its definition; the rest holds row 1.
    std::size_t row1 = rtf.find("row}{");
    ASSERT_NE(row1, std::string::npos);
    std::string first = rtf.substr(0, row1), second = rtf.substr(row1);
    // Row 0: the tall cell starts, the wide one ends at column 2's boundary.
    EXPECT_NE(first.find("\\clvmgf\\clwWidth0\\zorozudocbw50"), std::string::npos);
    EXPECT_NE(first.find(cellx2), std::string::npos);
    // Row 0 has two cells for its three columns, as the wide cell is written once; a third
    // document here would mean that its covered position was written too.
    EXPECT_EQ(first.find("<doc>\\cell}{<doc>\\cell}{<doc>"), std::string::npos);
    EXPECT_NE(first.find("{{<doc>\\cell}{<doc>\\cell}}"), std::string::npos);
    // Row 1: the covered position continues it, with no width words and an empty cell.
    EXPECT_NE(second.find("\\clvmrg\\clcbpat#"), std::string::npos);
    EXPECT_EQ(second.find("\\clvmrg\\clwWidth"), std::string::npos);
    // The bare {\cell} is the position under the tall cell: it has no \pard, so TableRtf did not
    // turn it into "<doc>".
    EXPECT_NE(second.find("{{\\cell}{<doc>\\cell}{<doc>\\cell}}"), std::string::npos);
}

TEST(RVTableRtf, NestedTable) {
    TTableFixture f;
    TRVTableItemInfo& outer = f.AddTable(1, 1);
    TRVTableCellData& cell = *outer.GetCell(0, 0);
    cell.Clear();
    // The cell is the inner table's parent as well as the document that takes ownership of it.
    cell.AddItem("", std::make_unique<TRVTableItemInfo>(1, 1, &cell));
    f.Host.Format();
    std::string rtf = SaveRtf(f.Host);
    // The nested row's cells come first, its definition ends it.
    std::size_t cells = rtf.find("\\pard\\intbl\\itap2{{");
    std::size_t inner = rtf.find("{\\*\\nesttableprops\\trowd\\trgaph30\\trleft0\\itap2");
    ASSERT_NE(cells, std::string::npos);
    ASSERT_NE(inner, std::string::npos);
    EXPECT_LT(cells, inner);
    EXPECT_NE(rtf.find("\\nestcell}}\\pard\\intbl\\itap2{\\*\\nesttableprops", cells), std::string::npos);
    // The definition alone, from its opening words to its \nestrow, so that the two searches below
    // cannot hit the cells written before it or the outer row.
    std::string nested = rtf.substr(inner, rtf.find("\\nestrow}", inner) - inner);
    EXPECT_EQ(nested.find("\\lastrow"), std::string::npos);
    EXPECT_EQ(nested.find("\\nestcell"), std::string::npos) << "no cell inside the definition";
    // The outer cell ends directly after the nested row, with no paragraph added between them.
    EXPECT_NE(rtf.find("\\nestrow}}\\cell}}"), std::string::npos);
}

TEST(RVTableRtf, ATableNeverShownIsLaidOutForThePage) {
    // There is no call of Format here, unlike in the tests above: the save has to produce the same
    // boundary as for a new table that was laid out first.
    TTableFixture f;
    f.AddTable(1, 1);
    // A column of 616 px and its gap (paddings, borders and spacing) of 6:
    // 9330 twips; the table's own border and spacing lie round them.
    const std::string rtf = SaveRtf(f.Host);
    EXPECT_NE(rtf.find("\\cellx9330"), std::string::npos) << rtf;
}

namespace {

// A host whose RTF may carry the page: with rvrtfSaveDocParameters, its
// document parameters or the writer's A4.
class TPageHost : public TTableHost {
public:
    using TTableHost::TTableHost;
    // A plain field behind the override, so that a test can save the same host first without the
    // page and then with it.
    TRVRTFOptions RTFOptions = RVDefaultRTFOptions;
    TRVRTFOptions GetRTFOptions() const override { return RTFOptions; }
};

// AddTable takes the parent document, so a table can be put into the host or into a cell of
// another table.
struct TPageFixture {
    std::unique_ptr<TRVStyle> Style = MakeLayoutStyle();
    TFixedMetricsCanvas Canvas;
    TPageHost Host{Style.get(), &Canvas};

    TPageFixture() { Host.Width = 737; } // a screen as wide as the old files' tables

    TRVTableItemInfo& AddTable(int Rows, int Cols, TCustomRVData& Parent) {
        auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, &Parent);
        // The reference stays good after the move, since only the ownership passes to Parent and
        // the table itself stays where it is.
        TRVTableItemInfo& result = *table;
        Parent.AddItem("", std::move(table));
        return result;
    }
    // A4 in millimetres with Margin on every side; Landscape lays it across.
    void SetPage(double Margin, bool Landscape = false) {
        // The page is written only with this option, so setting the parameters alone would leave
        // the RTF as before.
        RTFOptions() |= rvrtfSaveDocParameters;
        TRVDocParameters& params = *Host.GetDocParameters(true);
        params.Units = rvuMillimeters;
        // The sizes are given upright for landscape too; Orientation makes the 297 mm side the
        // width, which the landscape case below expects as 16838 twips.
        params.PageWidth = 210;
        params.PageHeight = 297;
        params.Orientation = Landscape ? poLandscape : poPortrait;
        params.LeftMargin = params.RightMargin = params.TopMargin = params.BottomMargin = Margin;
    }
    TRVRTFOptions& RTFOptions() { return Host.RTFOptions; }
    // Every \cellx value in the order written.
    std::vector<int> Cellx() {
        TRVMemoryStream stream;
        EXPECT_TRUE(Host.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        std::string rtf(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        std::vector<int> out;
        std::regex word("\\\\cellx(-?[0-9]+)");
        for (std::sregex_iterator i(rtf.begin(), rtf.end(), word), none; i != none; ++i)
            out.push_back(std::stoi((*i)[1]));
        return out;
    }
};

// Boundaries stretched by Scale, each within three pixels: the save lays
// the table out again on the page, its own border and spacing inside it.
void ExpectScaled(const std::vector<int>& Page, const std::vector<int>& Screen, double Scale) {
    // This leaves just the helper when the counts differ, which keeps the loop from reading past
    // the shorter list; the calling test goes on.
    ASSERT_EQ(Page.size(), Screen.size());
    for (std::size_t i = 0; i < Page.size(); ++i)
        EXPECT_NEAR(Page[i], Screen[i] * Scale, 45.0) << "boundary " << i;
}

} // namespace

// With the page in the RTF a table of a per cent of the width fills that
// per cent of the page's text column (A4 less its margins), so it stays
// inside the margins in other word processors; a fixed table keeps its
// width, an automatic one spreads over the page as over the window, and
// without the page a table takes the page readers assume for such a file
// ("screen" below).
TEST(RVTableRtf, TablesFitThePage) {
    // WriterA4 sets the option but no parameters, so the writer's own page is used; the last two
    // go through SetPage with margins of 20 mm.
    enum TPage { NoPage, WriterA4, A4Margins20, Landscape20 };
    struct TCase {
        const char* Name;
        TPage Page;
        int BestWidth;
        const char* Text;
        int CellWidth; // each cell's, pixels
        int LastCellx; // 0: as on screen
    };
    const char* longText = "Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
                           "incididunt ut labore et dolore magna aliqua";
    // In twips A4 is 11906 by 16838 and a 20 mm margin is 1134. The full width is then 11906 -
    // 2268 = 9638, half of it 4819, and across the page 16838 - 2268 = 14570. The writer's own
    // page has margins of 1800, which leaves 8306.
    const TCase cases[] = {
        {"no page words", NoPage, -100, "a", 0, 0},
        {"the writer's A4", WriterA4, -100, "a", 0, 11906 - 2 * 1800},
        {"100 %", A4Margins20, -100, "a", 0, 11906 - 2 * 1134},
        {"50 %", A4Margins20, -50, "a", 0, (11906 - 2 * 1134) / 2},
        {"landscape", Landscape20, -100, "a", 0, 16838 - 2 * 1134},
        {"fixed width", A4Margins20, 650, "a", 0, 0},
        {"automatic, narrow", A4Margins20, 0, "a", 100, 0},
        {"automatic, wider than the text", A4Margins20, 0, longText, 0, 11906 - 2 * 1134},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPageFixture f;
        TRVTableItemInfo& table = f.AddTable(2, 3, f.Host);
        table.BestWidth = c.BestWidth;
        for (int i = 0; i < 6; ++i) {
            SetCellText(table, i / 3, i % 3, c.Text);
            table.GetCell(i / 3, i % 3)->BestWidth = c.CellWidth;
        }
        f.Host.Format();
        // Saved before any page option is set, so this is the measure the second save is compared
        // with.
        const std::vector<int> screen = f.Cellx();
        // Two rows of three cells, each with its own boundary.
        ASSERT_EQ(screen.size(), 6u);
        if (c.Page == WriterA4) f.RTFOptions() |= rvrtfSaveDocParameters;
        if (c.Page == A4Margins20 || c.Page == Landscape20) f.SetPage(20, c.Page == Landscape20);
        const std::vector<int> page = f.Cellx();
        // Nothing may move here: the boundaries must be equal to the twip, without the tolerance
        // used below.
        if (c.LastCellx == 0) {
            EXPECT_EQ(page, screen);
            continue;
        }
        // Makes sure that the case tests something: if the first save already ended at the page's
        // edge, the check after it would pass without any stretching.
        EXPECT_NE(screen.back(), c.LastCellx);
        EXPECT_NEAR(page.back(), c.LastCellx, 45);
        // The ratio of the last boundaries is applied to the others too, so the inner columns must
        // stretch in proportion and not just the outer edge.
        ExpectScaled(page, screen, double(c.LastCellx) / screen.back());
    }
}

// A table of a per cent of its cell takes that per cent of the stretched
// cell: its boundaries stretch with the table around it.
TEST(RVTableRtf, ANestedTableStretchesWithItsCell) {
    for (int outerWidth : {-100, 650}) {
        SCOPED_TRACE(outerWidth);
        TPageFixture f;
        TRVTableItemInfo& outer = f.AddTable(1, 2, f.Host);
        outer.BestWidth = outerWidth;
        TRVTableCellData& cell = *outer.GetCell(0, 1);
        cell.Clear();
        TRVTableItemInfo& inner = f.AddTable(1, 2, cell);
        // Half of the cell, whatever its width: this is what makes the inner boundaries depend on
        // the outer table.
        inner.BestWidth = -50;
        SetCellText(inner, 0, 0, "x");
        SetCellText(inner, 0, 1, "y");
        f.Host.Format();
        const std::vector<int> screen = f.Cellx();
        ASSERT_EQ(screen.size(), 4u);
        f.SetPage(20);
        const std::vector<int> page = f.Cellx();
        // screen[1] is the outer table's right edge, because its two boundaries are written before
        // the inner ones. At 100 per cent it goes to 9638 twips; the outer table of 650 px keeps
        // its width, so the nested one must not move either.
        double scale = outerWidth < 0 ? double(11906 - 2 * 1134) / screen[1] : 1;
        ExpectScaled(page, screen, scale);
    }
}

namespace {

std::string Html(const TRVTableItemInfo& Table, TRVHtmlSaveOptions Options, bool UseCSS) {
    TRVMemoryStream stream;
    TRVTableHtmlWriter writer;
    writer.Options = Options;
    writer.UseCSS = UseCSS;
    writer.WriteDocument = [](TStream& Stream, TCustomRVData& Document, TColor, TRVHtmlSaveOptions) {
        for (int i = 0; i < Document.ItemCount(); ++i)
            WriteText(Stream, "[" + Document.GetItemText(i) + "]");
    };
    writer.Write(stream, Table);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

} // namespace

// The strings are compared whole, line ends included. An untouched cell is written as a line break
// and does not reach WriteDocument, so no brackets appear for it.
TEST(RVTableHtml, SmallTables) {
    struct TCase {
        const char* Name;
        std::function<void(TRVTableItemInfo&)> Set;
        TRVHtmlSaveOptions Options;
        bool UseCSS;
        const char* Expected;
    };
    const TCase cases[] = {
        {"new table", [](TRVTableItemInfo&) {}, 0, false,
         "<table border=0 cellpadding=1 cellspacing=2 bgcolor=\"#ffffff\">\r\n<tr valign=top>\r\n<td><br>\r\n"
         "</td>\r\n</tr>\r\n</table>\r\n"},
        {"XHTML", [](TRVTableItemInfo&) {}, rvhsXHTML, false,
         "<table border=\"0\" cellpadding=\"1\" cellspacing=\"2\" bgcolor=\"#ffffff\">\r\n<tr "
         "valign=\"top\">\r\n"
         "<td><br />\r\n</td>\r\n</tr>\r\n</table>\r\n"},
        {"per cent and pixels",
         [](TRVTableItemInfo& T) {
             // The sign picks the unit here as in RTF: -50 becomes width="50%", while the cell's
             // 300 is written as plain pixels.
             T.BestWidth = -50;
             T.GetCell(0, 0)->BestWidth = 300;
             T.GetCell(0, 0)->VAlign = rvcBottom;
         },
         0, false,
         "<table width=\"50%\" border=0 cellpadding=1 cellspacing=2 bgcolor=\"#ffffff\">\r\n<tr "
         "valign=top>\r\n"
         "<td width=300 valign=bottom><br>\r\n</td>\r\n</tr>\r\n</table>\r\n"},
        {"collapsed borders in CSS",
         [](TRVTableItemInfo& T) {
             // A spacing of -1 both ways is written as border-collapse in the style, next to
             // cellspacing=-1; clNone leaves the background colour out.
             T.CellHSpacing = T.CellVSpacing = -1;
             T.CellBorderWidth = 1;
             T.Color = clNone;
         },
         0, true,
         "<table border=1 cellpadding=1 cellspacing=-1 style=\"border-width: 0px; border-collapse: "
         "collapse;\">\r\n"
         "<tr valign=top>\r\n<td style=\"border-width : 1px; border-style: "
         "inset;\"><br>\r\n</td>\r\n</tr>\r\n"
         "</table>\r\n"},
        {"content, colours and colour borders",
         [](TRVTableItemInfo& T) {
             T.BorderStyle = rvtbColor;
             T.BorderColor = clRed;
             T.GetCell(0, 0)->Color = clWindow;
             // The text joins the empty item that a new cell already holds, hence "[][x]".
             T.GetCell(0, 0)->AddTextItem("x", 0, 0);
             // A row with the default alignment gets a bare <tr>, where the other cases have
             // valign=top.
             T.Rows[0]->VAlign = rvcVDefault;
         },
         0, false,
         "<table border=0 cellpadding=1 bordercolor=\"#ff0000\" cellspacing=2 "
         "bgcolor=\"#ffffff\">\r\n<tr>\r\n"
         "<td>[][x]</td>\r\n</tr>\r\n</table>\r\n"},
    };
    for (const TCase& c : cases) {
        // One row and one cell, without a parent document.
        TRVTableItemInfo table(nullptr);
        c.Set(table);
        EXPECT_EQ(Html(table, c.Options, c.UseCSS), c.Expected) << c.Name;
    }
}

TEST(RVTableHtml, SpansAndCoveredPositions) {
    // The merged cell is written through WriteDocument, as its "[]" shows, while the untouched
    // cell beside it gets the line break. The covered position 1 gets no <td> at all.
    TRVTableItemInfo table(1, 3, nullptr);
    table.GetCell(0, 0)->ResetContent(2, 0);
    table.MergeCells(0, 0, 2, 1);
    table.GetCell(0, 2)->Color = clRed;
    EXPECT_EQ(Html(table, 0, false),
              "<table border=0 cellpadding=1 cellspacing=2 bgcolor=\"#ffffff\">\r\n<tr valign=top>\r\n"
              "<td colspan=2>[]</td>\r\n<td bgcolor=\"#ff0000\"><br>\r\n</td>\r\n</tr>\r\n</table>\r\n");
}

TEST(RVTableText, CellsBetweenSeparators) {
    TTableFixture f;
    TRVTableItemInfo& table = f.AddTable(2, 3);
    const char* texts[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; ++i)
        SetCellText(table, i / 3, i % 3, texts[i]);
    // The merge joins both texts in one cell with a line break between them, and the covered
    // position stays in the row as an empty one.
    table.MergeCells(0, 1, 2, 1);
    EXPECT_EQ(table.AsText(80, &f.Host, "", "", false, false), "a\r\nb\r\nc\r\n\r\nd\r\ne\r\nf\r\n");
    table.TextColSeparator = "\t";
    table.TextRowSeparator = ";";
    // Row 0 has two column separators although it shows two cells: "a", tab, "b" and "c" on two
    // lines, tab, nothing for the covered position, then the row separator. By default both
    // separators are line breaks, which gives the empty line in the text above.
    EXPECT_EQ(table.AsText(80, &f.Host, "", "", false, false), "a\tb\r\nc\t;d\te\tf;");
    std::string wide = table.AsText(80, &f.Host, "", "", false, true);
    // The last argument asks for two bytes per character, low byte first. The length is given
    // because the literal holds zero bytes and would otherwise end after "a".
    EXPECT_EQ(wide.substr(0, 6), std::string("a\0\t\0b\0", 6));
}

// A Unicode document's plain text keeps what its cells say: the table
// writes its text in the output's encoding.
TEST(RVTableText, UnicodeCellTextKeepsItsLettersInAUnicodeDocument) {
    TTableFixture f;
    TFontInfo* unicode = f.Style->TextStyles().Add();
    unicode->Unicode = true;
    f.Host.AddWideTextTag(u"x", 1, 0, 0);
    TRVTableItemInfo& table = f.AddTable(1, 1);
    TRVTableCellData& cell = *table.GetCell(0, 0);
    cell.Clear();
    cell.AddWideTextTag(u"M\u0101ori", 1, 0, 0);
    TRVMemoryStream stream;
    ASSERT_TRUE(f.Host.SaveTextStream("", stream, 80, false, false, true, false));
    std::string text(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    // Five letters of two bytes each; U+0101 has the value 1 in both of its bytes.
    const std::string maori("M\0\x01\x01o\0r\0i\0", 10);
    EXPECT_NE(text.find(maori), std::string::npos);
    // A question mark in place of the second letter would mean that the text went through a
    // one-byte encoding on its way.
    EXPECT_EQ(text.find(std::string("M\0?\0", 4)), std::string::npos);
}

TEST(RVTableHtml, BackgroundPicturesGoWhereTheirLocationSays) {
    TRVBitmapImage picture(2, 2);
    struct TCase {
        const char* Name;
        bool UseCSS;
        TRVItemBackgroundStyle TableStyle, CellStyle;
        bool TablePicture, CellPicture;
        // Pieces that must each occur somewhere in the HTML; their order is not checked.
        std::vector<const char*> Pieces;
    };
    // Without CSS the picture becomes a background attribute, with CSS a style. A stretched
    // picture is written with the same position and repeat words as a centred one, a tiled one
    // starts at the left top and repeats.
    const TCase cases[] = {
        {"attributes",
         false,
         rvbsTiled,
         rvbsTiled,
         true,
         true,
         {"bgcolor=\"#ffffff\" background=\"table.png\">", "<td background=\"cell.png\">"}},
        {"a centred table in CSS",
         true,
         rvbsCentered,
         rvbsColor,
         true,
         false,
         {"background-position: center center; background-repeat: no-repeat; background-image: "
          "url('table.png'); background-color: #ffffff;",
          "<td>"}},
        {"a stretched cell",
         true,
         rvbsTiled,
         rvbsStretched,
         false,
         true,
         {"<td style=\"background-position: center center; background-repeat: no-repeat; "
          "background-image: url('cell.png');\">"}},
        {"a tiled cell in a stretched table",
         true,
         rvbsStretched,
         rvbsTiled,
         false,
         true,
         {"<td style=\"background-position: left top; background-repeat: repeat; "
          "background-image: url('cell.png');\">"}},
        {"no picture, no location", false, rvbsTiled, rvbsTiled, false, false, {"<td>"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableFixture f;
        TRVTableItemInfo& table = f.AddTable(1, 1);
        table.BackgroundStyle = c.TableStyle;
        table.GetCell(0, 0)->BackgroundStyle = c.CellStyle;
        if (c.TablePicture) table.SetBackgroundImage(&picture);
        if (c.CellPicture) table.GetCell(0, 0)->SetBackgroundImage(&picture);
        TRVMemoryStream stream;
        TRVTableHtmlWriter writer;
        writer.UseCSS = c.UseCSS;
        int asked = 0;
        writer.PictureLocation = [&](const TRVBackground&, TColor, int ItemNo, const AnsiString&,
                                     TCustomRVData& Data) {
            // The table's own background comes with an item number in the host document; anything
            // else counts as a cell's. The names returned therefore show which of the two the
            // writer was asking for.
            ++asked;
            return AnsiString(ItemNo >= 0 && &Data == &f.Host ? "table.png" : "cell.png");
        };
        writer.Write(stream, table);
        std::string html(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        for (const char* piece : c.Pieces)
            EXPECT_NE(html.find(piece), std::string::npos) << piece << "\n" << html;
        // One question for each picture that is set and none for a missing one, whatever the
        // background style says.
        EXPECT_EQ(asked, int(c.TablePicture) + int(c.CellPicture));
    }
}

TEST(RVTableHtml, ADocumentsTableWritesItsPictureBesideTheFile) {
    TTempFolder folder;
    TTableFixture f;
    TRVTableItemInfo& table = f.AddTable(1, 1);
    TRVBitmapImage picture(2, 2);
    table.GetCell(0, 0)->BackgroundStyle = rvbsTiled;
    table.GetCell(0, 0)->SetBackgroundImage(&picture);
    TRVMemoryStream stream;
    int saved = 0;
    // Here the document saves itself, with no PictureLocation set by the test, so the picture's
    // name and its file both come from the save.
    ASSERT_TRUE(
        f.Host.SaveHtml(stream, folder.Path(), "t", "img", 0, clWhite, saved, 0, 0, 0, 0, nullptr, nullptr));
    std::string html(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    std::smatch m;
    // The captured name is relative to the folder, so putting the folder in front of it must lead
    // to a file that exists.
    ASSERT_TRUE(std::regex_search(html, m, std::regex("<td background=\"([^\"]+)\">"))) << html;
    EXPECT_TRUE(FileExists(folder.Path() + m[1].str())) << m[1].str();
}
