// Tables saved as RTF and opened by LibreOffice: merged cells and borders
// come back as the same grid of texts, and a full-width table on a page
// with margins prints inside them. Runs when LibreOffice is installed
// (libreoffice-writer-nogui; pdftotext from poppler-utils for the page);
// skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "TableTestData.h"
#include "richtext/engine/document/RVDocParams.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

// The texts of the cells of the first table, row by row.
std::vector<std::vector<std::string>> HtmlGrid(const std::string& Html) {
    std::vector<std::vector<std::string>> grid;
    std::size_t table = Html.find("<table");
    std::size_t end = Html.find("</table>", table);
    if (table == std::string::npos || end == std::string::npos) return grid;
    std::string body = Html.substr(table, end - table);
    std::regex row("<tr[^>]*>([\\s\\S]*?)</tr>", std::regex::icase),
        cell("<td[^>]*>([\\s\\S]*?)</td>", std::regex::icase);
    std::regex tag("<[^>]*>"), space("^\\s+|\\s+$");
    for (std::sregex_iterator r(body.begin(), body.end(), row), none; r != none; ++r) {
        std::string inner = (*r)[1];
        std::vector<std::string> cells;
        for (std::sregex_iterator c(inner.begin(), inner.end(), cell); c != none; ++c)
            cells.push_back(std::regex_replace(std::regex_replace(std::string((*c)[1]), tag, ""), space, ""));
        grid.push_back(cells);
    }
    return grid;
}

// A host whose RTF carries its page.
class TPageRtfHost : public TTableHost {
public:
    using TTableHost::TTableHost;
    TRVRTFOptions GetRTFOptions() const override { return RVDefaultRTFOptions | rvrtfSaveDocParameters; }
};

} // namespace

// A4 with 20 mm margins and a table across the whole width, five columns,
// the last one full of words: LibreOffice prints every word between the
// margins (56.7 pt from each edge of the 595.3 pt wide page).
TEST(RVTableLibreOffice, AFullWidthTableStaysInsideTheMargins) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    if (!HasProgram("pdftotext")) GTEST_SKIP() << "pdftotext is missing: apt-get install poppler-utils";
    TTempFolder folder;
    std::unique_ptr<TRVStyle> style = MakeLayoutStyle();
    TFixedMetricsCanvas canvas;
    TPageRtfHost host(style.get(), &canvas);
    host.Width = 737; // the screen width the report's tables had in the files
    TRVDocParameters& page = *host.GetDocParameters(true);
    page.Units = rvuMillimeters;
    page.PageWidth = 210;
    page.PageHeight = 297;
    page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 20;
    auto owned = std::make_unique<TRVTableItemInfo>(3, 5, &host);
    TRVTableItemInfo& table = *owned;
    host.AddItem("", std::move(owned));
    table.BestWidth = -100;
    table.BorderWidth = 1;
    table.BorderStyle = rvtbColor;
    table.BorderColor = clBlack;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            SetCellText(table, r, c, "Scale" + IntToStr(r * 5 + c));
        SetCellText(table, r, 4,
                    "The profile matches the requirements of the position and shows high motivation "
                    "for achievement, responsibility and steady attention throughout the whole test");
    }
    host.AddTextItem("after", 0, 0);
    host.Format();
    ASSERT_TRUE(host.SaveRtfFile(folder.Path() + "page.rtf", false, clWindow));
    if (!ConvertByOffice(folder.Path(), "page.rtf", "pdf")) return;
    const std::string command =
        "cd '" + folder.Path() + "' && pdftotext -bbox page.pdf page.html >bbox.log 2>&1";
    ASSERT_EQ(RunOutside(command, 120, "pdftotext").Exit, 0) << ReadFileBytes(folder.Path() + "bbox.log");
    std::string boxes = ReadFileBytes(folder.Path() + "page.html");
    std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    const double left = 56.7, right = 595.3 - 56.7, tolerance = 1;
    int words = 0;
    double rightmost = 0;
    for (std::sregex_iterator i(boxes.begin(), boxes.end(), word), none; i != none; ++i, ++words) {
        double xMin = std::stod((*i)[1]), xMax = std::stod((*i)[2]);
        rightmost = std::max(rightmost, xMax);
        EXPECT_GE(xMin, left - tolerance) << (*i)[3];
        EXPECT_LE(xMax, right + tolerance) << (*i)[3];
    }
    std::printf("LibreOffice printed %d words, the rightmost ending at %.1f pt of %.1f\n", words, rightmost,
                right);
    EXPECT_GE(words, 15 + 3 * 20) << boxes;
    // The last column's words reach across the page, not a narrow column.
    EXPECT_GT(rightmost, right - 60) << boxes;
}

TEST(RVTableLibreOffice, ReadsTheGridOfTexts) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    TTableFixture f;
    f.Host.Width = 500;
    TRVTableItemInfo& table = f.AddTable(3, 3);
    const char* texts[] = {"Scale", "Raw", "Sten", "Anxiety", "12", "7", "Mood", "8", "5"};
    for (int i = 0; i < 9; ++i)
        SetCellText(table, i / 3, i % 3, texts[i]);
    table.BorderWidth = 1;
    table.BorderStyle = rvtbColor;
    table.BorderColor = clBlack;
    table.CellBorderWidth = 1;
    table.CellBorderStyle = rvtbColor;
    table.CellBorderColor = clNavy;
    table.GetCell(0, 0)->Color = clSilver;
    ASSERT_TRUE(table.MergeCells(0, 0, 2, 1));
    ASSERT_TRUE(table.MergeCells(1, 2, 1, 2));
    f.Host.AddTextItem("after", 0, 0);
    f.Host.Format();
    ASSERT_TRUE(f.Host.SaveRtfFile(folder.Path() + "table.rtf", false, clWindow));

    if (!ConvertByOffice(folder.Path(), "table.rtf", "html")) return;
    std::string html = ReadFileBytes(folder.Path() + "table.html");
    std::vector<std::vector<std::string>> expected{
        {"Scale\nRaw", "Sten"}, {"Anxiety", "12", "7\n5"}, {"Mood", "8"}};
    std::vector<std::vector<std::string>> grid = HtmlGrid(html);
    // LibreOffice writes each paragraph of a cell as its own element; compare
    // the texts without the white space between them.
    for (auto& row : expected)
        for (std::string& text : row)
            text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    for (auto& row : grid)
        for (std::string& text : row)
            text = std::regex_replace(text, std::regex("\\s+"), "");
    EXPECT_EQ(grid, expected) << html;
    std::printf("LibreOffice's cells:");
    for (const auto& row : grid) {
        std::printf("\n ");
        for (const std::string& text : row)
            std::printf(" [%s]", text.c_str());
    }
    std::printf("\n");
    EXPECT_TRUE(std::regex_search(html, std::regex("colspan=\"?2", std::regex::icase))) << html;
    EXPECT_TRUE(std::regex_search(html, std::regex("rowspan=\"?2", std::regex::icase))) << html;
    EXPECT_NE(html.find("after"), std::string::npos);
}

// Tables nested three deep: LibreOffice keeps the text of every level.
TEST(RVTableLibreOffice, TablesNestedThreeDeepKeepTheirText) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    TTableFixture f;
    TRVTableItemInfo& outer = f.AddTable(1, 2);
    SetCellText(outer, 0, 0, "first");
    TRVTableCellData* cell = outer.GetCell(0, 1);
    for (const char* text : {"second", "third", "fourth"}) {
        cell->Clear();
        cell->AddTextItem(text, 0, 0);
        auto nested = std::make_unique<TRVTableItemInfo>(1, 2, cell);
        TRVTableItemInfo& table = *nested;
        cell->AddItem("", std::move(nested));
        SetCellText(table, 0, 0, AnsiString(text) + "-left");
        cell = table.GetCell(0, 1);
    }
    cell->Clear();
    cell->AddTextItem("deepest", 0, 0);
    f.Host.AddTextItem("after", 0, 0);
    f.Host.Format();
    ASSERT_TRUE(f.Host.SaveRtfFile(folder.Path() + "nested.rtf", false, clWindow));
    if (!ConvertByOffice(folder.Path(), "nested.rtf", "txt:Text (encoded):UTF8")) return;
    std::string text = ReadFileBytes(folder.Path() + "nested.txt");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    for (const char* word : {"first", "second", "second-left", "third", "third-left", "fourth", "fourth-left",
                             "deepest", "after"})
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("(^|\\s)") + word + "(\\s|$)")))
            << word << " is missing:\n"
            << text;
}
