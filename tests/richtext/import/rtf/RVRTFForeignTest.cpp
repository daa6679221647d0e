// RTF as other programs and generators write it: Unicode skip counts in
// groups, files without a font table, Mac code pages, indented font
// tables, non-breaking hyphens, list overrides, lists in table cells,
// Unicode alternatives, notes in cells and page breaks inside rows.
#include <algorithm>

#include "RVRTFTestSupport.h"

namespace {

// A document as its words: paragraphs by "|", lines by "/", a tab as a
// tab, bold text between stars, a page break as "[page]"; markers show
// their numbers, notes their text in brackets.
std::string ForeignText(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (i > 0 && !item.GetContinuesParagraph()) out += item.GetLineBreakBefore() ? "/" : "|";
        if (item.GetPageBreakBefore()) out += "[page]";
        if (item.StyleNo >= 0) {
            TRVStyle* style = Data.GetRVStyle();
            bool bold = style && (style->TextStyles()[item.StyleNo]->Style & fsBold);
            out += bold ? "*" + ItemUtf8(Data, i) + "*" : ItemUtf8(Data, i);
        } else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
            out += AnsiToUtf8(marker->DisplayString) + " ";
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            out += "[" + ForeignText(*note->Document) + "]";
        } else if (item.StyleNo == rvsTab) {
            out += "\t";
        }
    }
    return out;
}

const std::string DecimalListTable =
    "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}}}";

struct TForeignCase {
    const char* Name;
    std::string Rtf;
    std::string Text;
};

class RVRTFForeignTest : public ::testing::TestWithParam<TForeignCase> {};

TEST_P(RVRTFForeignTest, ReadsAsWritten) {
    const TForeignCase& c = GetParam();
    TRVRTFReadResult r = ReadChecked(c.Rtf);
    EXPECT_EQ(r.Code, rtf_ec_OK);
    EXPECT_EQ(ForeignText(*r.Document), c.Text);
}

const TForeignCase ForeignCases[] = {
    {"SkipCountEndsWithItsGroup", "{\\rtf1\\ansi\\uc1{\\fonttbl{\\f0 Arial;}}\\f0 {\\uc2 x}\\u915GAB\\par}",
     "xΓAB"},
    {"NoSkipInAGroupEndsToo", "{\\rtf1\\ansi\\uc1{\\fonttbl{\\f0 Arial;}}\\f0 {\\uc0 x}\\u915G\\par}", "xΓ"},
    {"NoFontTableKeepsItsCodePage", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\u945?\\par}", "café α"},
    {"NoFontTableKeepsBold", "{\\rtf1\\ansi plain {\\b bold} plain2\\par}", "plain *bold* plain2"},
    {"MacCodePage", "{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f0 Times;}}\\f0 \\'80\\'8e\\par}", "Äé"},
    {"MacAlone", "{\\rtf1\\mac{\\fonttbl{\\f0 Times;}}\\f0 \\'80\\'8e\\par}", "Äé"},
    {"MacCharset", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset77 Times;}}\\f0 \\'80\\'8e\\par}", "Äé"},
    {"MacJapanese", "{\\rtf1\\mac\\ansicpg10001{\\fonttbl{\\f0 Osaka;}}\\f0 \\'82\\'a0\\par}", "あ"},
    {"MacRomanInACyrillicDocument",
     "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset77 Times;}}\\f0 caf\\'8e \\'84\\par}", "café Ñ"},
    {"MacCharsetsOfOtherScripts",
     "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset89 Times CY;}{\\f1\\fcharset85 Times GR;}"
     "{\\f2\\fcharset78 Osaka;}{\\f3\\fcharset86 Times TR;}}"
     "\\f0 \\'8f\\'f0\\'e8\\'e2\\'e5\\'f2\\par\\f1 \\'e1\\'e2\\'e7\\par\\f2 \\'82\\'a0\\par\\f3 "
     "\\'db\\'dd\\'df\\par}",
     "Привет|αβγ|あ|ğış"},
    {"IndentedFontTable", "{\\rtf1\\ansi{\\fonttbl  {\\f0 Times;}}x\\par}", "x"},
    {"NonBreakingHyphen", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 non\\_breaking\\par}", "non‑breaking"},
    {"OverrideStartsTheListOnce",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + DecimalListTable +
         "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount1"
         "{\\lfolevel\\listoverridestartat\\levelstartat1}\\ls1}}"
         "\\pard\\ls1 a\\par b\\par c\\par}",
     "1. a|2. b|3. c"},
    {"ListParagraphsInACell",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + DecimalListTable +
         "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
         "\\trowd\\cellx4000\\cellx8000\\pard\\intbl\\ls1 one\\par two\\cell three\\cell\\row}",
     "1. one/two\tthree"},
    {"UnicodeAlternativeWins",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\upr{[G]}{\\*\\ud{[\\uc0\\u915]}}}\\par}", "[Γ]"},
    {"AnsiIsWindows1252", "{\\rtf1\\ansi \\'e9t\\'e9\\par}", "été"},
    {"NotesInATable", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{{\\footnote}\\intbl\\footnote}\\par}", "[]|[]"},
    {"PageBreakInARowGroup",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx1000\\pard\\intbl a{\\page}b\\cell\\row\\pard c\\par}",
     "a/b|c"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RVRTFForeignTest, ::testing::ValuesIn(ForeignCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Keeps the text of each cell a table builder is given.
class TCellTextBuilder : public TRVRTFTableBuilder {
public:
    std::vector<std::string> Cells;
    void BuildTable(TRVRTFTableGrid& Grid, int ParaNo, TRVRTFTablePlacer& Placer) override {
        for (int r = 0; r < Grid.RowCount(); ++r)
            for (int c = 0; c < Grid.ColCount(); ++c)
                if (const TRVRTFGridCell* cell = Grid.Cell(r, c)) Cells.push_back(ForeignText(*cell->Data));
        TRVRTFParagraphTableBuilder().BuildTable(Grid, ParaNo, Placer);
    }
};

TEST(RVRTFForeignTableTest, ListParagraphsOfACellReachTheTableWhole) {
    TCellTextBuilder cells;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &cells;
    TRVRTFReadResult r =
        ReadChecked("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + DecimalListTable +
                        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
                        "\\trowd\\cellx4000\\cellx8000\\pard\\intbl\\ls1 one\\par two\\cell\\pard\\intbl "
                        "three\\cell\\row}",
                    options);
    EXPECT_EQ(r.Code, rtf_ec_OK);
    // The table numbers its markers when it is built; here each is there.
    for (std::string& cell : cells.Cells)
        std::replace_if(
            cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }, '#');
    EXPECT_EQ(cells.Cells, (std::vector<std::string>{"#. one|#. two", "three"}));
}

// Keeps the numbers of each cell a table builder is given: its markers'
// texts and its notes' numbers.
class TCellNumbersBuilder : public TRVRTFTableBuilder {
public:
    std::vector<std::string> Cells;
    void BuildTable(TRVRTFTableGrid& Grid, int ParaNo, TRVRTFTablePlacer& Placer) override {
        for (int r = 0; r < Grid.RowCount(); ++r)
            for (int c = 0; c < Grid.ColCount(); ++c)
                if (const TRVRTFGridCell* cell = Grid.Cell(r, c)) {
                    std::string numbers;
                    for (int i = 0; i < cell->Data->ItemCount(); ++i)
                        if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(cell->Data->GetItem(i)))
                            numbers += "[" + AnsiToUtf8(marker->DisplayString) + "]";
                        else if (auto* note =
                                     dynamic_cast<const TCustomRVNoteItemInfo*>(cell->Data->GetItem(i)))
                            numbers += "^" + AnsiToUtf8(note->Text);
                    Cells.push_back(numbers);
                }
        TRVRTFParagraphTableBuilder().BuildTable(Grid, ParaNo, Placer);
    }
};

// The cells a table builder is given show the numbers of their own list
// items and notes, each cell counted as a list it begins, whatever cells
// came before it; the document counts them again where they go.
TEST(RVRTFForeignTableTest, EachCellABuilderGetsIsNumberedFromItsOwnStart) {
    TCellNumbersBuilder cells;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &cells;
    TRVRTFReadResult r = ReadChecked(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + DecimalListTable +
            "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
            "\\pard\\ls1 before\\par"
            "\\trowd\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl\\ls1 one\\par\\ls1 two\\cell"
            "\\pard\\intbl\\ls1 three\\cell\\pard\\intbl x{\\footnote\\pard n}y{\\footnote\\pard "
            "m}\\cell\\row"
            "\\trowd\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl\\ls1 four\\cell\\pard\\intbl\\cell"
            "\\pard\\intbl\\ls1 five\\cell\\row\\pard\\ls1 after\\par}",
        options);
    EXPECT_EQ(r.Code, rtf_ec_OK);
    EXPECT_EQ(cells.Cells, (std::vector<std::string>{"[1.][2.]", "[1.]", "^1^2", "[1.]", "", "[1.]"}));
    // Placed as paragraphs, the items count on in the document.
    EXPECT_EQ(ForeignText(*r.Document), "1. before|2. one/two\tthree\tx[n]y[m]|3. four\t\tfive|4. after");
}

} // namespace
