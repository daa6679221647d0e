// A printed page saved in the native format holds its own part of a table
// cut over pages: the heading rows, the page's rows, and of a cell cut
// inside, the lines printed on that page.
#include <gtest/gtest.h>

#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTablePrint.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/print/control/RVPrint.h"
#include "richtext/print/pages/PrintableRV.h"
#include "support/TestSupport.h"

namespace {

// Fills a table with cell texts that name their row and column, formats it for print, saves single
// pages in the native format and reads each back into a fresh document. AddPagedTable builds the
// source, Print lays out its pages, and SavedPageTable turns a saved page into strings to compare.
// A page can be saved only after AssignSource and then FormatPages have run. The last test builds
// its own document for each case and checks the saved cell's flags instead of its text.
class TablePageRvfTest : public ::testing::Test {
public:
    TablePageRvfTest() : Style(MakeLayoutStyle()), Source(Style.get(), &Screen), Print(nullptr) {
        RVRegisterDocumentItemClasses();
        RegisterTableItemClass();
        Source.Width = 600;
    }
    TRVTableItemInfo& AddPagedTable(int Rows, int Cols, int Heading) {
        auto owned = std::make_unique<TRVTableItemInfo>(Rows, Cols, &Source);
        TRVTableItemInfo& table = *owned;
        // Ownership passes to Source here, so the reference taken above stays usable only as long
        // as Source keeps the item.
        Source.AddItem("", std::move(owned));
        table.HeadingRowCount = Heading;
        // Body rows keep their number in the whole table: with one heading row, row 0 reads
        // "head0c0" and the next "r1c0". A saved page therefore shows which source rows it took.
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c) {
                TRVTableCellData& cell = *table.GetCell(r, c);
                cell.Clear();
                cell.AddTextItem((r < Heading ? "head" : "r") + IntToStr(r) + "c" + IntToStr(c), 0, 0);
            }
        return table;
    }
    // The table read back from page PageNo: its rows, cells split by "|",
    // a cell's items joined by "+".
    std::vector<std::string> SavedPageTable(int PageNo) {
        TRVMemoryStream stream;
        EXPECT_TRUE(Print.PrintableRV->RVData().SavePageRVF(stream, PageNo, nullptr, clNone));
        // Saving leaves the position at the end of the data, so without the rewind there would be
        // nothing to read.
        stream.SetPosition(0);
        TTestFormattedData read(Style.get(), &Screen);
        TColor color = clNone;
        EXPECT_TRUE(read.LoadRvf(stream, color, nullptr));
        std::vector<std::string> rows;
        for (int i = 0; i < read.ItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(read.GetItem(i))) {
                EXPECT_EQ(CheckTableInvariants(*table), "");
                for (int r = 0; r < table->RowCount(); ++r) {
                    std::string row;
                    for (int c = 0; c < table->ColCount(); ++c) {
                        if (c) row += "|";
                        // A place without a cell adds no text but keeps its bar, so the later
                        // columns still line up.
                        if (const TRVTableCellData* cell = table->GetCell(r, c))
                            for (int k = 0; k < cell->ItemCount(); ++k)
                                row += (k ? "+" : "") + cell->GetItemText(k);
                    }
                    rows.push_back(row);
                }
            }
        return rows;
    }
    // Source is built from Style and Screen, so both are declared before it. Destruction runs the
    // other way: Print goes first, then Source, while the style and canvas still exist.
    TFixedMetricsCanvas Screen;
    std::unique_ptr<TRVStyle> Style;
    TTestFormattedData Source;
    TRVPrint Print;
};

} // namespace

TEST_F(TablePageRvfTest, APageHoldsTheHeadingRowsAndItsOwnRows) {
    AddPagedTable(121, 2, 1);
    Print.AssignSource(Source);
    int pages = Print.FormatPages();
    ASSERT_GE(pages, 3);
    // The table is the only item in Source, hence draw item 0. The cast to a reference throws if
    // that item is of another type.
    auto& printed = dynamic_cast<TRVTablePrintInfo&>(*Print.PrintableRV->RVData().DrawItems[0]);
    // With at least three pages these are the first page, one with a cut on both sides, and the
    // last.
    for (int page : {1, 2, pages}) {
        SCOPED_TRACE(page);
        // Pages count from 1 and parts from 0, so page 2 is compared with part 1.
        const TRVTablePrintPart& part = *printed.Part(page - 1);
        std::vector<std::string> expected{"head0c0|head0c1"};
        // LastRow is inclusive. A part holding rows 1 to 3 expects the heading row and then
        // "r1c0|r1c1" to "r3c0|r3c1".
        for (int r = part.FirstRow(); r <= part.LastRow(); ++r)
            expected.push_back("r" + std::to_string(r) + "c0|r" + std::to_string(r) + "c1");
        EXPECT_EQ(SavedPageTable(page), expected);
    }
}

TEST_F(TablePageRvfTest, ACellCutInsideKeepsTheLinesPrintedOnThePage) {
    TRVTableItemInfo& table = AddPagedTable(3, 2, 1);
    TRVTableCellData& tall = *table.GetCell(1, 0);
    tall.Clear();
    for (int i = 0; i < 150; ++i)
        tall.AddTextItem("line" + IntToStr(i), 0, 0);
    Print.AssignSource(Source);
    ASSERT_EQ(Print.FormatPages(), 3);
    // Each page's part of the tall cell, in order, add up to the whole cell;
    // its short neighbour is on the first page only.
    std::string lines;
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        std::vector<std::string> rows = SavedPageTable(page);
        // Row 0 is the repeated heading and row 1 the piece of the cut row. Stopping here keeps
        // rows[1] below from reading past the end.
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0], "head0c0|head0c1");
        std::size_t bar = rows[1].find('|');
        ASSERT_NE(bar, std::string::npos);
        std::string cell = rows[1].substr(0, bar), right = rows[1].substr(bar + 1);
        EXPECT_EQ(right, page == 1 ? "r1c1" : "");
        EXPECT_LT(cell.size(), tall.ItemCount() * 8u) << "not the whole cell";
        // Joining the pieces with the same "+" that separates items makes a page boundary look
        // like any other item boundary. A line lost, repeated or out of order at a cut then shows
        // in the final comparison.
        lines += (lines.empty() ? "" : "+") + cell;
        // Pages 1 and 2 hold the heading and a piece of row 1; page 3 also has room for row 2
        // after the tall cell ends.
        EXPECT_EQ(rows.size(), page == 3 ? 3u : 2u);
    }
    std::string whole;
    for (int i = 0; i < 150; ++i)
        whole += (i ? "+line" : "line") + std::to_string(i);
    EXPECT_EQ(lines, whole);
}

// The uncut case: no heading row and a single page, so the saved table must equal the source with
// nothing added or left out.
TEST_F(TablePageRvfTest, ATableOnOnePageIsSavedWhole) {
    AddPagedTable(2, 2, 0);
    Print.AssignSource(Source);
    ASSERT_EQ(Print.FormatPages(), 1);
    EXPECT_EQ(SavedPageTable(1), (std::vector<std::string>{"r0c0|r0c1", "r1c0|r1c1"}));
}

// A cell cut over pages writes, with each page's part, whether that part
// begins or ends inside a paragraph; a document read with its layout takes
// that into the cell, one read without it does not.
TEST_F(TablePageRvfTest, ACutCellWritesWhereItsPageCutItsParagraphs) {
    struct TCase {
        const char* Name;
        bool OneParagraph;
        int Page; // 0: the last
        // Starts means the page's part begins in the middle of a paragraph, Ends that its last
        // paragraph goes on to the next page.
        bool Starts, Ends;
    };
    // Separate lines are paragraphs of their own, so a cut between them sets neither flag. A
    // single long paragraph is open at the end on the first page, at both sides on a middle one
    // and at the start on the last.
    const TCase cases[] = {
        {"lines, first page", false, 1, false, false},
        {"lines, middle page", false, 2, false, false},
        {"one paragraph, first page", true, 1, false, true},
        {"one paragraph, middle page", true, 2, true, true},
        {"one paragraph, last page", true, 0, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestFormattedData source(Style.get(), &Screen);
        source.Width = 600;
        auto owned = std::make_unique<TRVTableItemInfo>(3, 2, &source);
        TRVTableItemInfo& table = *owned;
        source.AddItem("", std::move(owned));
        table.HeadingRowCount = 1;
        TRVTableCellData& tall = *table.GetCell(1, 0);
        tall.Clear();
        if (c.OneParagraph) {
            // One item of 1200 words has no paragraph break, so each page cut has to fall inside
            // the paragraph.
            std::string words;
            for (int i = 0; i < 1200; ++i)
                words += "word" + std::to_string(i) + " ";
            tall.AddTextItem(words, 0, 0);
        } else {
            for (int i = 0; i < 150; ++i)
                tall.AddTextItem("line" + IntToStr(i), 0, 0);
        }
        TRVPrint print(nullptr);
        print.AssignSource(source);
        const int pages = print.FormatPages();
        ASSERT_GE(pages, 3);
        TRVMemoryStream stream;
        ASSERT_TRUE(
            print.PrintableRV->RVData().SavePageRVF(stream, c.Page ? c.Page : pages, nullptr, clNone));
        // The length is passed explicitly because the stream may hold zero bytes, which would
        // otherwise end the string early.
        const std::string bytes(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        // The block is expected in all five cases, including those where both flags are false.
        EXPECT_NE(bytes.find("-9 2 0 0 2 0 3\r\n"), std::string::npos) << "the cell's layout block";
        // The same bytes are read twice into new documents, so a difference in the flags can come
        // only from the load option.
        for (bool withLayout : {true, false}) {
            SCOPED_TRACE(withLayout ? "read with the layout" : "read without it");
            stream.SetPosition(0);
            TTestFormattedData read(Style.get(), &Screen);
            if (withLayout) read.SetRVFOptions(read.GetRVFOptions() | rvfoLoadLayout);
            TColor color = clNone;
            ASSERT_TRUE(read.LoadRvf(stream, color, nullptr));
            TRVTableItemInfo* saved =
                read.ItemCount() > 0 ? dynamic_cast<TRVTableItemInfo*>(read.GetItem(0)) : nullptr;
            ASSERT_TRUE(saved);
            ASSERT_GE(saved->RowCount(), 2);
            // Row 0 is the repeated heading, so the cut row is row 1 on whichever page was saved.
            const TRVTableCellData& cell = *saved->GetCell(1, 0);
            // Without the layout option both flags must stay clear, even for a cell that was cut
            // inside a paragraph.
            EXPECT_EQ(bool(cell.StateBits & rvdsContinuesPrevPara), withLayout && c.Starts);
            EXPECT_EQ(bool(cell.StateBits & rvdsParaContinuesNext), withLayout && c.Ends);
            EXPECT_EQ(CheckTableInvariants(*saved), "");
        }
    }
}
