// Printed tables on the recording printer (600 dpi, A4, lines 88 device
// pixels high): cut between rows with the heading rows repeated, a row cut
// inside its cells, a table kept whole, footnotes of cells, the pages as
// drawn, and the tables of reports imported from their templates.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "platform/testing/RecordingPrinter.h"
#include "richtext/editor/tables/RVTablePrint.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/import/html/rvhtmlimport.h"
#include "richtext/print/control/RVPrint.h"
#include "richtext/print/pages/PrintableRV.h"
#include "support/TestSupport.h"

namespace {

class TablePrintTest : public ::testing::Test {
public:
    TablePrintTest() : Style(MakeLayoutStyle()), Source(Style.get(), &ScreenCanvas), Print(nullptr) {
        RVRegisterDocumentItemClasses();
        Source.Width = 600;
    }

    // A table whose cells hold "r<row>c<col>"; the first Heading rows say "head".
    TRVTableItemInfo& AddTable(int Rows, int Cols, int Heading = 0) {
        auto owned = std::make_unique<TRVTableItemInfo>(Rows, Cols, &Source);
        TRVTableItemInfo& table = *owned;
        Source.AddItem("", std::move(owned));
        table.HeadingRowCount = Heading;
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
                SetText(table, r, c, (r < Heading ? "head" : "r") + IntToStr(r) + "c" + IntToStr(c));
        return table;
    }
    static void SetText(TRVTableItemInfo& Table, int Row, int Col, const AnsiString& Text) {
        TRVTableCellData& cell = *Table.GetCell(Row, Col);
        cell.Clear();
        cell.AddTextItem(Text, 0, 0);
    }

    int Format() {
        Print.AssignSource(Source);
        return Print.FormatPages();
    }
    TCustomMainPtblRVData& Data() { return Print.PrintableRV->RVData(); }
    TRVTablePrintInfo& Printed(int DrawItemNo) {
        return dynamic_cast<TRVTablePrintInfo&>(*Data().DrawItems[DrawItemNo]);
    }
    int Room() const { return Print.PrintableRV->ClientHeight; }
    // The texts drawn on every printed page, in drawing order.
    std::vector<std::vector<std::string>> PrintedTexts() {
        Print.Print("Table", 1, false);
        std::vector<std::vector<std::string>> out;
        for (const std::vector<AnsiString>& page : Printer.Pages) {
            out.emplace_back();
            for (const AnsiString& line : page) {
                std::size_t a = line.find('\'');
                if (line.rfind("Text ", 0) == 0 && a != std::string::npos)
                    out.back().push_back(line.substr(a + 1, line.rfind('\'') - a - 1));
            }
        }
        return out;
    }

    struct TDrawn {
        std::string Text;
        int X, Y;
    };
    // The texts drawn on every printed page with their device positions.
    std::vector<std::vector<TDrawn>> DrawnTexts() {
        Printer.Pages.clear();
        Print.Print("Table", 1, false);
        std::vector<std::vector<TDrawn>> out;
        for (const std::vector<AnsiString>& page : Printer.Pages) {
            out.emplace_back();
            for (const AnsiString& line : page) {
                int x = 0, y = 0;
                std::size_t a = line.find('\'');
                if (line.rfind("Text ", 0) != 0 || a == std::string::npos ||
                    std::sscanf(line.c_str(), "Text %d,%d", &x, &y) != 2)
                    continue;
                out.back().push_back(TDrawn{line.substr(a + 1, line.rfind('\'') - a - 1), x, y});
            }
        }
        return out;
    }
    static const TDrawn* Find(const std::vector<TDrawn>& Page, const std::string& Text) {
        for (const TDrawn& d : Page)
            if (d.Text == Text) return &d;
        return nullptr;
    }
    // The canvas calls of every printed page.
    std::vector<std::vector<AnsiString>> PrintedPages() {
        Printer.Pages.clear();
        Print.Print("Table", 1, false);
        return Printer.Pages;
    }

    TRecordingPrinter Printer;
    TFixedMetricsCanvas ScreenCanvas;
    std::unique_ptr<TRVStyle> Style;
    TTestFormattedData Source;
    TRVPrint Print;
};

TEST_F(TablePrintTest, ALongTableIsCutBetweenRowsWithItsHeadingRowsOnEveryPage) {
    TRVTableItemInfo& table = AddTable(121, 2, 1);
    table.CellBorderWidth = 1;
    Source.AddTextItem("after", 0, 0);
    int pages = Format();
    ASSERT_GE(pages, 2);
    TRVTablePrintInfo& info = Printed(0);
    EXPECT_EQ(info.HeadingRows, 1);
    // What follows the table is laid out below it.
    EXPECT_EQ(Data().DrawItems[1]->Top, info.Top + info.Height);
    ASSERT_EQ(info.PartsList.Count(), pages);
    std::vector<int> starts;
    int next = 1;
    for (int p = 0; p < info.PartsList.Count(); ++p) {
        SCOPED_TRACE(p);
        TRVTablePrintPart& part = *info.Part(p);
        starts.push_back(part.FirstRow());
        EXPECT_EQ(part.FirstRow(), next);
        EXPECT_TRUE(part.LastRowWhole);
        EXPECT_TRUE(part.ContinuedPages.empty());
        // Every part places its first row at the same height below the heading row.
        EXPECT_EQ(part.RowYs[0], info.Part(0)->RowYs[0]);
        EXPECT_LE(part.Height, Room());
        next = part.LastRow() + 1;
        if (p + 1 < info.PartsList.Count()) {
            // The next row would not have fitted.
            int pitch = part.RowYs[1] - part.RowYs[0];
            EXPECT_GT(part.Height + pitch, Room());
            EXPECT_EQ(Data().Pages->Page(p + 2).FirstPart, p + 2);
            EXPECT_EQ(Data().Pages->Page(p + 2).FirstDrawItem, 0);
        }
    }
    EXPECT_EQ(next, 121);
    // The page starts handed back to the view name the first row of each page.
    std::vector<TRVPageStartPlace> breaks = Print.SoftPageBreaks();
    ASSERT_EQ(int(breaks.size()), pages - 1);
    for (int i = 0; i < pages - 1; ++i)
        EXPECT_EQ(breaks[std::size_t(i)].ExtraData, starts[std::size_t(i) + 1]);

    // Each printed page begins with the heading row, then its own rows in order.
    std::vector<std::vector<std::string>> texts = PrintedTexts();
    ASSERT_EQ(int(texts.size()), pages);
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        TRVTablePrintPart& part = *info.Part(p);
        std::vector<std::string> expected{"head0c0", "head0c1"};
        for (int r = part.FirstRow(); r <= part.LastRow(); ++r)
            for (int c = 0; c < 2; ++c)
                expected.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
        if (p == pages - 1) expected.push_back("after");
        EXPECT_EQ(texts[std::size_t(p)], expected);
    }
}

TEST_F(TablePrintTest, ARowTallerThanAPageIsCutInsideItsCells) {
    TRVTableItemInfo& table = AddTable(3, 2, 1);
    // Row 1: a cell of 150 lines beside a cell of one.
    TRVTableCellData& tall = *table.GetCell(1, 0);
    tall.Clear();
    for (int i = 0; i < 150; ++i)
        tall.AddTextItem("line" + IntToStr(i), 0, 0);
    int pages = Format();
    ASSERT_EQ(pages, 3);
    TRVTablePrintInfo& info = Printed(0);
    ASSERT_EQ(info.PartsList.Count(), 3);
    TRVTablePrintPart& first = *info.Part(0);
    EXPECT_EQ(first.FirstRow(), 1);
    EXPECT_EQ(first.LastRow(), 1);
    EXPECT_FALSE(first.LastRowWhole);
    // The second page shows the cut cell's page 2 and nothing of its finished neighbour.
    TRVTablePrintPart& second = *info.Part(1);
    EXPECT_EQ(second.FirstRow(), 1);
    EXPECT_EQ(second.ContinuedPages, (std::vector<int32_t>{2, 0}));
    EXPECT_TRUE(second.CutsContent());
    EXPECT_FALSE(second.LastRowWhole);
    // The last page ends the tall cell and holds the last row whole.
    TRVTablePrintPart& third = *info.Part(2);
    EXPECT_EQ(third.ContinuedPages, (std::vector<int32_t>{3, 0}));
    EXPECT_TRUE(third.LastRowWhole);
    EXPECT_EQ(third.LastRow(), 2);
    for (int p = 0; p < 2; ++p)
        EXPECT_LE(info.Part(p)->Height, Room());

    // Every line of the tall cell is printed once, in order, under the heading row.
    std::vector<std::vector<std::string>> texts = PrintedTexts();
    ASSERT_EQ(texts.size(), 3u);
    std::vector<std::string> lines;
    for (std::size_t p = 0; p < texts.size(); ++p) {
        ASSERT_GE(texts[p].size(), 2u);
        EXPECT_EQ(texts[p][0], "head0c0");
        EXPECT_EQ(texts[p][1], "head0c1");
        for (const std::string& t : texts[p])
            if (t.rfind("line", 0) == 0) lines.push_back(t);
        EXPECT_EQ(std::count(texts[p].begin(), texts[p].end(), "r1c1"), p == 0 ? 1 : 0);
    }
    ASSERT_EQ(lines.size(), 150u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(lines[std::size_t(i)], "line" + std::to_string(i));
    EXPECT_EQ(texts[2].back(), "r2c1");
}

TEST_F(TablePrintTest, CellsAreAlignedVerticallyInTheirRowsOnPaper) {
    TRVTableItemInfo& table = AddTable(1, 2);
    TRVTableCellData& tall = *table.GetCell(0, 0);
    tall.Clear();
    for (int i = 0; i < 5; ++i)
        tall.AddTextItem("line" + IntToStr(i), 0, 0);
    struct TCase {
        TRVCellVAlign Cell;
        TRVCellVAlign Row;
        int Lines; // the short cell's top below the tall cell's, in lines of the tall cell
    };
    const TCase cases[] = {
        {rvcTop, rvcVDefault, 0},    {rvcMiddle, rvcVDefault, 2},   {rvcBottom, rvcVDefault, 4},
        {rvcVDefault, rvcBottom, 4}, {rvcVDefault, rvcVDefault, 2}, {rvcTop, rvcBottom, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Cell) * 10 + int(c.Row));
        tall.VAlign = rvcTop;
        table.GetCell(0, 1)->VAlign = c.Cell;
        table.Rows[0]->VAlign = c.Row;
        ASSERT_EQ(Format(), 1);
        std::vector<std::vector<TDrawn>> pages = DrawnTexts();
        ASSERT_EQ(pages.size(), 1u);
        const TDrawn* first = Find(pages[0], "line0");
        const TDrawn* second = Find(pages[0], "line1");
        const TDrawn* shorter = Find(pages[0], "r0c1");
        ASSERT_TRUE(first && second && shorter);
        EXPECT_EQ(shorter->Y - first->Y, c.Lines * (second->Y - first->Y));
    }
}

// A cell's own padding moves its text on paper as on the screen, a side at
// a time, and its row grows by its top and bottom.
TEST_F(TablePrintTest, ACellsOwnPaddingIsPrinted) {
    TRVTableItemInfo& table = AddTable(2, 2);
    ASSERT_EQ(Format(), 1);
    std::vector<std::vector<TDrawn>> plain = DrawnTexts();
    table.GetCell(0, 0)->Padding = {20, 10, 0, 30};
    Source.Format();
    ASSERT_EQ(Format(), 1);
    std::vector<std::vector<TDrawn>> padded = DrawnTexts();
    ASSERT_TRUE(plain.size() == 1 && padded.size() == 1);
    auto moved = [&](const char* Text, int TDrawn::*Axis) {
        const TDrawn *was = Find(plain[0], Text), *is = Find(padded[0], Text);
        EXPECT_TRUE(was && is) << Text;
        return was && is ? is->*Axis - was->*Axis : 0;
    };
    // 600 dpi: 6.25 device pixels a screen pixel; the table's padding is 1.
    EXPECT_NEAR(moved("r0c0", &TDrawn::X), (20 - 1) * 6.25, 2);
    EXPECT_NEAR(moved("r0c0", &TDrawn::Y), (10 - 1) * 6.25, 2);
    EXPECT_NEAR(moved("r1c0", &TDrawn::Y), (10 + 30 - 2) * 6.25, 2);
    EXPECT_NEAR(moved("r0c1", &TDrawn::Y), 0, 2) << "a cell without its own keeps the table's";
}

TEST_F(TablePrintTest, TheRulesOfACutRowReachTheEndOfEveryPart) {
    TRVTableItemInfo& table = AddTable(3, 2, 1);
    TRVTableCellData& tall = *table.GetCell(1, 0);
    tall.Clear();
    for (int i = 0; i < 150; ++i)
        tall.AddTextItem("line" + IntToStr(i), 0, 0);
    table.VRuleWidth = 1;
    table.VRuleColor = TColor(0x123456);
    table.HRuleWidth = 1;
    table.HRuleColor = TColor(0x654321);
    table.VOutermostRule = true;
    table.HOutermostRule = true;
    ASSERT_EQ(Format(), 3);
    std::vector<std::vector<AnsiString>> pages = PrintedPages();
    std::vector<std::vector<TDrawn>> texts = DrawnTexts();
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        int textBottom = 0;
        for (const TDrawn& d : texts[p])
            textBottom = std::max(textBottom, d.Y + 88);
        std::set<int> ruleYs, columnXs;
        int columnBottom = 0;
        for (const AnsiString& line : pages[p]) {
            int x1, y1, x2, y2;
            if (std::sscanf(line.c_str(), "Line %d,%d-%d,%d", &x1, &y1, &x2, &y2) != 4) continue;
            if (line.ends_with("654321") && y1 == y2) ruleYs.insert(y1);
            if (line.ends_with("123456") && x1 == x2) {
                columnXs.insert(x1);
                columnBottom = std::max({columnBottom, y1, y2});
            }
        }
        // A rule is as many one-pixel lines side by side as it is wide on the device.
        auto rules = [](const std::set<int>& Lines) {
            std::vector<std::pair<int, int>> out;
            for (int at : Lines)
                if (!out.empty() && at == out.back().second + 1)
                    out.back().second = at;
                else
                    out.emplace_back(at, at);
            return out;
        };
        // Outer rules and one between the columns, down to the end of the part.
        EXPECT_EQ(rules(columnXs).size(), 3u);
        EXPECT_GE(columnBottom, textBottom);
        // Above the table, under the heading row, (before the last row,) below the table.
        std::vector<std::pair<int, int>> across = rules(ruleYs);
        ASSERT_EQ(across.size(), p == 2 ? 4u : 3u);
        EXPECT_GE(across.back().first, textBottom);
        const TDrawn* heading = Find(texts[p], "head0c0");
        ASSERT_TRUE(heading);
        EXPECT_GT(across[1].first, heading->Y + 88);
    }
}

TEST_F(TablePrintTest, AFootnoteMetInACutRowKeepsEveryCellAboveTheNotes) {
    TRVTableItemInfo& table = AddTable(2, 2, 1);
    for (int c = 0; c < 2; ++c) {
        TRVTableCellData& cell = *table.GetCell(1, c);
        cell.Clear();
        for (int i = 0; i < 150; ++i) {
            cell.AddTextItem("c" + IntToStr(c) + "line" + IntToStr(i), 0, 0);
            if (c == 0 && i == 10) {
                auto note = std::make_unique<TRVFootnoteItemInfo>(&cell, 0, 1, false);
                for (int n = 0; n < 4; ++n)
                    note->Document->AddTextItem("note text", 0, 0);
                cell.AddItem("", std::move(note));
            }
        }
    }
    int pages = Format();
    ASSERT_GE(pages, 3);
    ASSERT_TRUE(Data().Pages->Page(1).FootnoteList);
    std::vector<std::vector<TDrawn>> texts = DrawnTexts();
    ASSERT_EQ(int(texts.size()), pages);
    int noteTop = 1 << 30, textBottom = 0;
    std::set<std::string> lines;
    for (std::size_t p = 0; p < texts.size(); ++p)
        for (const TDrawn& d : texts[p]) {
            if (d.Text.find("line") != std::string::npos) {
                EXPECT_TRUE(lines.insert(d.Text).second) << d.Text;
            }
            if (p > 0) continue;
            if (d.Text == "note text")
                noteTop = std::min(noteTop, d.Y);
            else
                textBottom = std::max(textBottom, d.Y + 88);
        }
    EXPECT_LE(textBottom, noteTop);
    // No line is lost or printed twice when the pages are made again.
    EXPECT_EQ(lines.size(), 300u);
}

TEST_F(TablePrintTest, ARowWhoseFootnoteNoLongerFitsGoesOnWithItsNote) {
    // The first page's last rows: a note there takes the room of rows below it.
    ASSERT_EQ(
        [&] {
            AddTable(100, 1);
            return Format();
        }(),
        2);
    int lastOnFirst = Printed(0).Part(0)->LastRow();
    for (int from : {lastOnFirst, lastOnFirst - 1, lastOnFirst - 3}) {
        SCOPED_TRACE(from);
        Source.Clear();
        TRVTableItemInfo& table = AddTable(100, 1);
        TRVTableCellData& cell = *table.GetCell(from, 0);
        auto note = std::make_unique<TRVFootnoteItemInfo>(&cell, 0, 1, false);
        for (int n = 0; n < 6; ++n)
            note->Document->AddTextItem("note text", 0, 0);
        // Its reference ends the row's only line.
        note->ParaNo = -1;
        cell.AddItem("", std::move(note));
        ASSERT_EQ(Format(), 2);
        TRVTablePrintInfo& info = Printed(0);
        int page = info.Part(1)->FirstRow() <= from ? 2 : 1;
        ASSERT_TRUE(Data().Pages->Page(page).FootnoteList);
        EXPECT_FALSE(Data().Pages->Page(3 - page).FootnoteList);
        // The note stands below the text of its page and beside its row.
        std::vector<std::vector<TDrawn>> texts = DrawnTexts();
        ASSERT_EQ(texts.size(), 2u);
        const std::vector<TDrawn>& on = texts[std::size_t(page - 1)];
        ASSERT_TRUE(Find(on, "r" + std::to_string(from) + "c0"));
        int noteTop = 1 << 30, textBottom = 0;
        for (const TDrawn& d : on)
            if (d.Text == "note text")
                noteTop = std::min(noteTop, d.Y);
            else
                textBottom = std::max(textBottom, d.Y + 88);
        EXPECT_LE(textBottom, noteTop);
    }
}

TEST_F(TablePrintTest, PagesBeginningInsideACutCellAreRecordedInThatCell) {
    TRVTableItemInfo& table = AddTable(3, 2, 1);
    TRVTableCellData& tall = *table.GetCell(1, 0);
    tall.Clear();
    for (int i = 0; i < 150; ++i)
        tall.AddTextItem("line" + IntToStr(i), 0, 0);
    ASSERT_EQ(Format(), 3);
    // Printed twice: the breaks of the first time are dropped, not doubled.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RVTableClearSoftPageBreaks(Source);
        RecordItemSoftPageBreaks(Data(), Source);
        ASSERT_TRUE(tall.SoftPageBreaks);
        ASSERT_EQ(tall.SoftPageBreaks->Count(), 2);
        EXPECT_FALSE(table.GetCell(1, 1)->SoftPageBreaks);
    }
    // Each break names the cell's first line on its page.
    std::vector<std::vector<std::string>> texts = PrintedTexts();
    ASSERT_EQ(texts.size(), 3u);
    for (int b = 0; b < 2; ++b) {
        const std::vector<std::string>& page = texts[std::size_t(b) + 1];
        auto first = std::find_if(page.begin(), page.end(),
                                  [](const std::string& T) { return T.rfind("line", 0) == 0; });
        ASSERT_NE(first, page.end());
        const TRVSoftPageBreakInfo& brk = *tall.SoftPageBreaks->Get(b);
        EXPECT_EQ(tall.GetItemTextAnsi(brk.ItemNo), *first);
        EXPECT_EQ(brk.Offs, 1);
    }
    // The view's own list leaves those pages to the cell.
    EXPECT_TRUE(Print.SoftPageBreaks().empty());
}

TEST_F(TablePrintTest, HeadingRowsRepeatOnlyWhenNoCellOfTheLastReachesBelowIt) {
    struct TCase {
        int Heading;
        int MergedRow; // -1: none; else a cell of this row spans two rows
        int Expected;
    };
    const TCase cases[] = {{2, -1, 2}, {2, 1, 0}, {2, 0, 2}, {5, -1, 5}, {0, -1, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Heading * 10 + c.MergedRow);
        Source.Clear();
        TRVTableItemInfo& table = AddTable(5, 2, c.Heading);
        if (c.MergedRow >= 0) {
            ASSERT_TRUE(table.MergeCells(c.MergedRow, 0, 1, 2));
        }
        Format();
        EXPECT_EQ(Printed(0).HeadingRows, c.Expected);
    }
}

TEST_F(TablePrintTest, ARowWithAPageBreakBeforeBeginsAPageUnlessItIsTheFirstBodyRow) {
    struct TCase {
        int Heading;
        int BreakRow;
        bool RowsSplit;
        int SecondPageRow; // -1: one page
    };
    const TCase cases[] = {
        {0, 10, true, 10}, {0, 10, false, 10}, {1, 10, true, 10},
        {0, 0, true, -1},  {1, 1, true, -1},   {1, 1, false, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.BreakRow * 10 + c.Heading + (c.RowsSplit ? 100 : 0));
        Source.Clear();
        TRVTableItemInfo& table = AddTable(30, 1, c.Heading);
        if (!c.RowsSplit) table.PrintOptions &= uint8_t(~rvtoRowsSplit);
        table.Rows[c.BreakRow]->PageBreakBefore = true;
        ASSERT_EQ(Format(), c.SecondPageRow < 0 ? 1 : 2);
        if (c.SecondPageRow >= 0) {
            EXPECT_EQ(Printed(0).Part(1)->FirstRow(), c.SecondPageRow);
        }
    }
}

TEST_F(TablePrintTest, ATableThatMayNotBeCutMovesWholeToTheNextPage) {
    for (int i = 0; i < 60; ++i)
        Source.AddTextItem("text " + IntToStr(i), 0, 0);
    TRVTableItemInfo& table = AddTable(20, 2);
    table.PrintOptions &= uint8_t(~rvtoRowsSplit);
    ASSERT_EQ(Format(), 2);
    EXPECT_EQ(Data().Pages->Page(2).FirstDrawItem, 60);
    EXPECT_EQ(Printed(60).PartsList.Count(), 0);

    // With cutting allowed it begins on the first page, and all its rows are heading rows: it is whole.
    table.PrintOptions |= rvtoRowsSplit;
    ASSERT_EQ(Format(), 2);
    EXPECT_EQ(Data().Pages->Page(2).FirstDrawItem, 60);
    EXPECT_EQ(Printed(60).Part(1)->FirstRow(), Printed(60).Part(0)->LastRow() + 1);
    table.HeadingRowCount = 20;
    ASSERT_EQ(Format(), 2);
    EXPECT_EQ(Printed(60).HeadingRows, 20);
    EXPECT_EQ(Printed(60).PartsList.Count(), 0);
}

TEST_F(TablePrintTest, AFootnoteInACellStandsOnThePageOfItsRow) {
    TRVTableItemInfo& table = AddTable(100, 1);
    TRVTableCellData& cell = *table.GetCell(80, 0);
    auto note = std::make_unique<TRVFootnoteItemInfo>(&cell, 0, 1, false);
    note->Document->AddTextItem("note text", 0, 0);
    cell.AddItem("", std::move(note));
    ASSERT_EQ(Format(), 2);
    TRVTablePrintInfo& info = Printed(0);
    ASSERT_EQ(info.PartsList.Count(), 2);
    ASSERT_LE(info.Part(1)->FirstRow(), 80);
    ASSERT_TRUE(Data().Pages->Page(2).FootnoteList);
    EXPECT_FALSE(Data().Pages->Page(1).FootnoteList);
    std::vector<std::vector<std::string>> texts = PrintedTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].back(), "note text");
}

} // namespace

namespace {

// The texts of the cells of every table in Data, in reading order, without white space.
void CollectCellTexts(TCustomRVData& Data, std::vector<std::string>& Out) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        auto* table = dynamic_cast<TRVTableItemInfo*>(Data.GetItem(i));
        if (!table) continue;
        for (int r = 0; r < table->RowCount(); ++r)
            for (int c = 0; c < table->ColCount(); ++c)
                if (TRVTableCellData* cell = table->GetCell(r, c)) {
                    std::string text;
                    for (int k = 0; k < cell->ItemCount(); ++k)
                        if (cell->GetItem(k)->StyleNo >= 0) text += cell->GetItemTextAnsi(k);
                    std::erase_if(text, [](char Ch) { return Ch == ' ' || Ch == '\xA0'; });
                    if (!text.empty()) Out.push_back(text);
                    CollectCellTexts(*cell, Out);
                }
    }
}

} // namespace

TEST_F(TablePrintTest, AReportFromATemplatePrintsTheTextOfEveryTableCellInOrder) {
    for (const char* name : {"template_concl.html", "template_grcon.html", "template_dyn.html"}) {
        SCOPED_TRACE(name);
        std::string html = ReadFileBytes(SourceDir() + "/tests/fuzz/corpus/rv_html_import/" + name);
        ASSERT_FALSE(html.empty()) << name;
        Source.Clear();
        Style = std::make_unique<TRVStyle>(nullptr);
        Source.Style = Style.get();
        TRvHtmlImporter importer(nullptr);
        importer.Document = &Source;
        importer.ImportHtml(html);
        std::vector<std::string> cells;
        CollectCellTexts(Source, cells);
        ASSERT_FALSE(cells.empty());
        int pages = Format();
        ASSERT_GE(pages, 1);
        Printer.Pages.clear();
        std::string printed;
        for (const std::vector<std::string>& page : PrintedTexts())
            for (const std::string& text : page)
                printed += text;
        std::erase_if(printed, [](char Ch) { return Ch == ' ' || Ch == '\xA0'; });
        std::size_t at = 0;
        for (const std::string& cell : cells) {
            std::size_t found = printed.find(cell, at);
            ASSERT_NE(found, std::string::npos) << AnsiToUtf8(0, cell);
            at = found + cell.size();
        }
    }
}
