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
        Source.AddItem("", std::move(owned));
        table.HeadingRowCount = Heading;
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
                        if (const TRVTableCellData* cell = table->GetCell(r, c))
                            for (int k = 0; k < cell->ItemCount(); ++k)
                                row += (k ? "+" : "") + cell->GetItemText(k);
                    }
                    rows.push_back(row);
                }
            }
        return rows;
    }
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
    auto& printed = dynamic_cast<TRVTablePrintInfo&>(*Print.PrintableRV->RVData().DrawItems[0]);
    for (int page : {1, 2, pages}) {
        SCOPED_TRACE(page);
        const TRVTablePrintPart& part = *printed.Part(page - 1);
        std::vector<std::string> expected{"head0c0|head0c1"};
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
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0], "head0c0|head0c1");
        std::size_t bar = rows[1].find('|');
        ASSERT_NE(bar, std::string::npos);
        std::string cell = rows[1].substr(0, bar), right = rows[1].substr(bar + 1);
        EXPECT_EQ(right, page == 1 ? "r1c1" : "");
        EXPECT_LT(cell.size(), tall.ItemCount() * 8u) << "not the whole cell";
        lines += (lines.empty() ? "" : "+") + cell;
        EXPECT_EQ(rows.size(), page == 3 ? 3u : 2u);
    }
    std::string whole;
    for (int i = 0; i < 150; ++i)
        whole += (i ? "+line" : "line") + std::to_string(i);
    EXPECT_EQ(lines, whole);
}

TEST_F(TablePageRvfTest, ATableOnOnePageIsSavedWhole) {
    AddPagedTable(2, 2, 0);
    Print.AssignSource(Source);
    ASSERT_EQ(Print.FormatPages(), 1);
    EXPECT_EQ(SavedPageTable(1), (std::vector<std::string>{"r0c0|r0c1", "r1c0|r1c1"}));
}
