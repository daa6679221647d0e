// HTML of web pages and other programs: text outside the document's code
// page, the page's own charset, table captions, and list items that hold
// blocks and line breaks.
#include "HtmlTestSupport.h"
#include "richtext/engine/text/RVCodePages.h"

namespace {

// A document as its words: paragraphs by "|", lines by "/", a list marker
// as "*", a table as its cells in brackets.
std::string HtmlWords(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo* item = Data.GetItem(i);
        if (i > 0 && Data.IsParaStart(i)) out += "|";
        if (i > 0 && !Data.IsParaStart(i) && item->GetLineBreakBefore()) out += "/";
        if (dynamic_cast<const TRVMarkerItemInfo*>(item)) {
            out += "* ";
        } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
            out += "[";
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c))
                        out += (r + c > 0 ? ";" : "") + HtmlWords(*cell);
            out += "]";
        } else if (item->StyleNo >= 0) {
            const AnsiString& text = Data.GetItemText(i);
            out += item->IsUnicode()
                       ? WideToUtf8(RawUnicodeToWide(text))
                       : WideToUtf8(RVCodePageToWide(unsigned(Data.GetStyleCodePage(item->StyleNo)), text));
        }
    }
    return out;
}

struct THtmlForeignCase {
    const char* Name;
    std::string Html;
    // -1: the entry point's own settings; else the importer's encoding.
    int Encoding;
    std::string Words;
};

class HtmlForeignTest : public ::testing::TestWithParam<THtmlForeignCase> {};

TEST_P(HtmlForeignTest, ReadsAsABrowserShowsIt) {
    const THtmlForeignCase& c = GetParam();
    TRvHtmlImporter importer(nullptr);
    if (c.Encoding >= 0) importer.Encoding = TRVHTMLEncoding(c.Encoding);
    TRVHtmlReadResult read = c.Encoding >= 0 ? ReadHtmlDocument(c.Html, importer) : ReadHtmlDocument(c.Html);
    EXPECT_EQ(read.Error, "");
    EXPECT_EQ(CheckHtmlDocumentInvariants(*read.Document), "");
    EXPECT_EQ(HtmlWords(*read.Document), c.Words);
    for (const AnsiString& warning : read.Warnings)
        EXPECT_EQ(warning.find("caption"), AnsiString::npos) << warning;
}

const THtmlForeignCase HtmlForeignCases[] = {
    {"TextOutsideTheCodePage", "<meta charset=\"utf-8\"><p>café Māori</p>", rvhtmleUTF8, "café Māori"},
    {"ThePagesOwnCharset", "<meta charset=\"utf-8\"><p>café Māori</p>", -1, "café Māori"},
    {"ThePagesOwnCodePage",
     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"><p>caf\xe9</p>", -1,
     "café"},
    {"Caption", "<table><caption>Cap text</caption><tr><td>a</td></tr></table>", rvhtmleANSI, "Cap text|[a]"},
    // Cells with list items numbered in the lists of the document the
    // caption goes into, before their table was in it.
    {"ACaptionAfterListItemsInCells", "<table><td><ul>(</tr><ul><caption>\xFF", rvhtmleANSI, "* я|[* (]"},
    {"DivsInAListItem", "<ul><li><div>Science</div><div>Associated Press</div></li></ul>", rvhtmleANSI,
     "* Science/Associated Press"},
    {"ParagraphsAndLinesInListItems", "<ul><li><p>a</p><p>b</p></li></ul><ol><li>c<br>d</li><li>e</li></ol>",
     rvhtmleANSI, "* a/b|* c/d|* e"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HtmlForeignTest, ::testing::ValuesIn(HtmlForeignCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
