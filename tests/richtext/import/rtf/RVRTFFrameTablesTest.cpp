// Tables in a text frame's words, as word processors write them (the row
// described after its cells or before them, the frame in a table's cell),
// read as tables in the frame's box, the box drawn round them and the
// words, as LibreOffice reads them; and positioned paragraphs read as
// frames, their list items numbered apart from the document's.
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "RVRTFTestSupport.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

// Named: the tests build as one unit, where other files' helpers share
// these names.
namespace frame_tables {

// Data as a line of words: a paragraph's words end with "/", a table is
// "{" its rows "}", a row "(" its cells ")", each cell after "|"; a box
// (a paragraph or a table whose border has a top side opens it, one with a
// bottom side closes it) stands in "[" "]", a list item's number is "#", a
// note's words stand where it stands.
std::string BoxedText(const TCustomRVData& Data, TRVStyle& Style) {
    std::string out;
    bool words = false;
    auto put = [&](const std::string& Token) { out += (out.empty() ? "" : " ") + Token; };
    auto endParagraph = [&] {
        if (words) put("/");
        words = false;
    };
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        const bool starts = i == 0 || !item.GetContinuesParagraph();
        if (starts) endParagraph();
        const TRVBorder& border = Style.ParaStyles()[Data.GetItemPara(i)]->Border();
        const bool boxed = starts && border.Style != rvbNone;
        if (boxed && border.VisibleBorders().Top) put("[");
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
            put("{");
            for (int r = 0; r < table->RowCount(); ++r) {
                put("(");
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) {
                        put("|");
                        if (const std::string inside = BoxedText(*cell, Style); !inside.empty()) put(inside);
                    }
                put(")");
            }
            put("}");
        } else if (item.StyleNo >= 0) {
            std::istringstream in(ItemUtf8(Data, i));
            for (std::string word; in >> word; words = true)
                put(word);
        } else if (dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
            put("#");
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            if (const std::string inside = BoxedText(*note->Document, Style); !inside.empty()) put(inside);
        }
        // The box closes with its last paragraph.
        const bool lastOfParagraph =
            i + 1 == Data.ItemCount() || !Data.GetItem(i + 1)->GetContinuesParagraph();
        if (lastOfParagraph && Style.ParaStyles()[Data.GetItemPara(i)]->Border().Style != rvbNone &&
            Style.ParaStyles()[Data.GetItemPara(i)]->Border().VisibleBorders().Bottom) {
            endParagraph();
            put("]");
        }
    }
    endParagraph();
    return out;
}

// The same of a flat document LibreOffice wrote: a frame with a border is a
// box, one without stands for its words alone; a note's words where it
// stands, its number left out.
std::string OfficeBoxedText(const std::string& Fodt) {
    std::set<std::string> bordered;
    const std::regex graphic(
        R"re(<style:style style:name="([^"]+)" style:family="graphic"[^>]*>([\s\S]*?)</style:style>)re");
    for (auto m = std::sregex_iterator(Fodt.begin(), Fodt.end(), graphic); m != std::sregex_iterator(); ++m) {
        const std::string props = (*m)[2];
        if (std::regex_search(props, std::regex(R"re(fo:border(-left)?="(?!none))re")))
            bordered.insert((*m)[1]);
    }
    std::string out;
    auto put = [&](const std::string& Token) { out += (out.empty() ? "" : " ") + Token; };
    // Per open paragraph or frame: 'p' a paragraph, 'n' a list item's
    // paragraph whose number waits for its first words, 'B' a frame with a
    // border, 'F' one without.
    std::vector<char> open;
    bool citation = false, item = false;
    // The program reads a frame's words as paragraphs of their own: words
    // before it end one.
    auto boxStarts = [&] {
        if (!out.empty() && std::string("/[]{}()|").find(out.back()) == std::string::npos) put("/");
        put("[");
    };
    const std::size_t body = Fodt.find("<office:body");
    const std::regex token(R"re(<(/?)([a-z:-]+)([^>]*?)(/?)>|([^<]+))re");
    for (auto m = std::sregex_iterator(Fodt.begin() + std::ptrdiff_t(std::min(body, Fodt.size())), Fodt.end(),
                                       token);
         m != std::sregex_iterator(); ++m) {
        if ((*m)[5].matched) {
            if (citation || open.empty()) continue;
            std::istringstream in(std::regex_replace(std::string((*m)[5]), std::regex("&amp;"), "&"));
            for (std::string word; in >> word;) {
                if (open.back() == 'n') {
                    put("#");
                    open.back() = 'p';
                }
                put(word);
            }
            continue;
        }
        const bool closing = (*m)[1].length() > 0, empty = (*m)[4].length() > 0;
        const std::string name = (*m)[2], attributes = (*m)[3];
        if (empty) continue;
        if (name == "draw:frame") {
            if (closing) {
                if (open.back() == 'B') put("]");
                open.pop_back();
            } else {
                std::smatch style;
                std::regex_search(attributes, style, std::regex(R"re(draw:style-name="([^"]+)")re"));
                open.push_back(bordered.count(style[1]) ? 'B' : 'F');
                if (open.back() == 'B') boxStarts();
            }
        } else if (name == "table:table") {
            put(closing ? "}" : "{");
        } else if (name == "table:table-row") {
            put(closing ? ")" : "(");
        } else if (name == "table:table-cell" && !closing) {
            put("|");
        } else if (name == "text:p" || name == "text:h") {
            if (closing) {
                open.pop_back();
                if (!out.empty() && out.back() != '/' && out.back() != '[' && out.back() != '|') put("/");
            } else {
                open.push_back(item ? 'n' : 'p');
                item = false;
            }
        } else if (name == "text:list-item") {
            item = !closing;
        } else if (name == "text:note-citation") {
            citation = !closing;
        }
    }
    return out;
}

TRVRTFReadResult ReadFrameTables(const std::string& Rtf) {
    static TRVRTFTableItemBuilder tables;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &tables;
    TRVRTFReadResult read = ReadChecked(Rtf, options);
    EXPECT_EQ(read.Code, rtf_ec_OK);
    EXPECT_EQ(options.UnshownShapes, 0);
    return read;
}

std::string SavedRtf(const TRVRTFDocument& Document) {
    TRVMemoryStream stream;
    EXPECT_TRUE(const_cast<TRVRTFDocument&>(Document).SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

const std::string Header =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s1\\outlinelevel0 heading 1;}}"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveltemplateid1\\levelstartat1"
    "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n";

// A text frame with a red line round Text.
std::string Frame(const std::string& Text) {
    return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3400\\shpbottom1132{\\sp{\\sn shapeType}{\\sv "
           "202}}"
           "{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn lineWidth}{\\sv 635}}{\\shptxt " +
           Text + "}}}";
}

std::string OfficeReading(const std::string& Folder, const std::string& Name, const std::string& Rtf) {
    std::ofstream(Folder + Name + ".rtf", std::ios::binary) << Rtf;
    if (!ConvertByOffice(Folder, Name + ".rtf", "fodt")) return {};
    return OfficeBoxedText(ReadFileBytes(Folder + Name + ".fodt"));
}

// A table in a frame's words is read as a table, also where its row is
// described after its cells, and also where the frame stands in a table's
// cell and its paragraphs carry the cell's marks: the marks before a cell
// or a row of the frame's text ends are its tables', the others the cell's
// around it. The frame's line is drawn round the table and the words, one
// box; so in the save read back, and so LibreOffice reads the file, in a
// list item and a heading too. Frames nested keep their boxes apart, and
// LibreOffice's reading of a frame in a note parts its box, so they are
// checked by the program's reading alone.
TEST(RVRTFFrameTablesTest, ATableInAFramesWordsStandsInItsBoxAsLibreOfficeReadsIt) {
    const std::string after = "\\pard\\intbl a\\cell b\\cell\\trowd\\cellx1000\\cellx2000\\row";
    const std::string before = "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row";
    const std::string item = "\\pard\\ls1\\li720\\fi-360 ";
    const std::string cell = "\\trowd\\cellx6000\\pard\\intbl ";
    const std::string table = "{ ( | a / | b / ) }";
    const struct {
        const char* Name;
        std::string Body;
        std::string Expected;
        bool AsLibreOffice = true;
    } cases[] = {
        {"the row described after its cells", Frame(after + "\\pard after\\par") + "After.\\par",
         "[ " + table + " after / ] After. /"},
        {"the row described before its cells",
         Frame("\\pard first\\par" + before + "\\pard after\\par") + "After.\\par",
         "[ first / " + table + " after / ] After. /"},
        {"in a table's cell, its paragraphs marked in the table",
         cell + Frame(after + "\\pard\\intbl after\\par") + "After.\\cell\\row",
         "{ ( | [ " + table + " after / ] After. / ) }"},
        {"in a table's cell, the row described before its cells",
         cell + Frame(before + "\\pard\\intbl after\\par") + "After.\\cell\\row",
         "{ ( | [ " + table + " after / ] After. / ) }"},
        {"the table first and last", Frame(after) + "After.\\par", "[ " + table + " ] After. /"},
        {"in a list item",
         item + "A\\par" + item + Frame(after + "\\pard after\\par") + "B\\par" + item + "C\\par",
         "# A / [ " + table + " after / ] # B / # C /"},
        {"in a heading", "\\pard\\s1\\outlinelevel0 Head " + Frame(after + "\\pard after\\par") + "ing\\par",
         "Head / [ " + table + " after / ] ing /"},
        {"in a frame",
         Frame("\\pard outer\\par " + Frame(after + "\\pard inner\\par") + "\\par\\pard end\\par") +
             "After.\\par",
         "[ outer / ] [ " + table + " inner / ] [ end / ] After. /", false},
        {"in a note", "Before{\\footnote\\pard note " + Frame(after + "\\pard after\\par") + "\\par}.\\par",
         "Before note / [ " + table + " after / ] . /", false},
        // LibreOffice joins a cell's paragraphs in a frame into one.
        {"in a table's cell, a paragraph marked in the table before the first cell",
         cell + Frame("\\pard\\intbl first\\par" + after + "\\pard\\intbl after\\par") + "After.\\cell\\row",
         "{ ( | [ { ( | first / a / | b / ) } after / ] After. / ) }", false},
        {"in a table's cell, its paragraphs marked in the table, no table of its own",
         cell + Frame("\\pard\\intbl words\\par second\\par") + "After.\\cell\\row",
         "{ ( | [ words / second / ] After. / ) }", false},
        // Its marks are the cell's, whatever the frame inside holds.
        {"in a table's cell, its paragraphs marked in the table, a table in a frame inside",
         cell + Frame("\\pard\\intbl words\\par " + Frame(after) + "\\pard\\intbl second\\par") +
             "After.\\cell\\row",
         "{ ( | [ words / ] [ " + table + " ] [ second / ] After. / ) }", false},
        // LibreOffice loses the words.
        {"a paragraph marked in the table after the last row",
         Frame(after + "\\pard\\intbl after\\par") + "After.\\par", "[ " + table + " after / ] After. /",
         false},
    };
    std::string all, expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string body = "\\pard Case.\\par " + c.Body + "\\pard\\plain\\par\\pard ";
        TRVRTFReadResult read = ReadFrameTables(Header + body + "}");
        EXPECT_EQ(BoxedText(*read.Document, *read.Document->Style), "Case. / " + c.Expected);
        TRVRTFReadResult back = ReadFrameTables(SavedRtf(*read.Document));
        EXPECT_EQ(BoxedText(*back.Document, *back.Document->Style), "Case. / " + c.Expected) << "read back";
        if (c.AsLibreOffice) {
            all += body;
            expected += (expected.empty() ? "" : " ") + std::string("Case. / ") + c.Expected;
        }
    }
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    EXPECT_EQ(OfficeReading(folder.Path(), "tables", Header + all + "}"), expected);
}

// Read without tables, a frame's table gives paragraphs of its cells' words,
// which stand in the frame's box with the others.
TEST(RVRTFFrameTablesTest, WithoutTablesAFramesCellsAreParagraphsOfItsBox) {
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.IgnoreTables = true;
    TRVRTFReadResult read =
        ReadChecked(Header +
                        Frame("\\pard first\\par\\pard\\intbl a\\cell "
                              "b\\cell\\trowd\\cellx1000\\cellx2000\\row\\pard after\\par") +
                        "After.\\par}",
                    options);
    ASSERT_EQ(read.Code, rtf_ec_OK);
    EXPECT_EQ(BoxedText(*read.Document, *read.Document->Style), "[ first / a / b / after / ] After. /");
    std::string sides;
    for (int i = 0; i < read.Document->ItemCount(); ++i)
        sides += ParaStyleOf(*read.Document, i).Border().Style != rvbNone ? "B" : "-";
    EXPECT_EQ(sides, "BBBB-") << "every paragraph of the frame in its box";
}

// Each list item's number with its first word ("1. Alpha"), in its place,
// a note's where the note stands and a table's cells' in their place.
std::string NumberedWords(const TCustomRVData& Data) {
    std::string out, number;
    bool first = false;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (i == 0 || !item.GetContinuesParagraph()) first = false;
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c))
                        if (const std::string inside = NumberedWords(*cell); !inside.empty())
                            out += (out.empty() ? "" : " ") + inside;
        } else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
            number = AnsiToUtf8(marker->DisplayString);
            first = true;
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            if (const std::string inside = NumberedWords(*note->Document); !inside.empty())
                out += (out.empty() ? "" : " ") + inside;
        } else if (item.StyleNo >= 0 && first) {
            std::istringstream in(ItemUtf8(Data, i));
            std::string word;
            in >> word;
            out += (out.empty() ? "" : " ") + number + " " + word;
            first = false;
        }
    }
    return out;
}

// The numbers LibreOffice shows before words in a PDF file it made, as
// NumberedWords gives them, sorted: its frames stand where they float (a
// number may touch its word there).
std::vector<std::string> OfficeNumberedWords(const std::string& Folder, const std::string& Pdf) {
    std::vector<std::string> out;
    const std::string text = ShellOutput("pdftotext -layout '" + Folder + Pdf + "' -");
    const std::regex pair(R"re((?:^|\s)(\d+\.|[a-z]\))\s*([A-Z]\S*))re");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pair); m != std::sregex_iterator(); ++m)
        out.push_back(std::string((*m)[1]) + " " + std::string((*m)[2]));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> SortedPairs(const std::string& Words) {
    std::vector<std::string> out;
    std::istringstream in(Words);
    for (std::string number, word; in >> number >> word;)
        out.push_back(number + " " + word);
    std::sort(out.begin(), out.end());
    return out;
}

// A positioned paragraph (\absw, \posx, \pvpara ..., as word processors
// write a frame) is a frame's text: a list item there is numbered apart
// from the document's items, which count on across it, as LibreOffice
// numbers them ("1. Fone" in its frame, "2. Beta" after it), at a second
// level too, and so are the list items of a text frame's words and of a
// positioned heading; a table's cell keeps to the document's count, also
// where its paragraph is positioned. So in the save read back. A note's
// positioned item is numbered as a frame's (LibreOffice shows no number).
TEST(RVRTFFrameTablesTest, APositionedListItemIsNumberedApartAsLibreOfficeNumbersIt) {
    const std::string head =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveltemplateid1\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4"
        "\\leveltemplateid2\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}"
        "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n";
    const std::string item = "\\pard\\ls1\\li720\\fi-360 ", sub = "\\pard\\ls1\\ilvl1\\li1440\\fi-360 ";
    const std::string at = "\\absw2400\\posx6000\\phmrg\\pvpara ";
    const std::string body =
        item + "Alpha\\par" + item + at + "Fone\\par" + item + "Beta\\par" + sub + "Sub\\par" + sub + at +
        "Ftwo\\par" + sub +
        "Subtwo\\par\\trowd\\cellx5000\\pard\\intbl\\ls1\\li720\\fi-360 Gamma\\cell\\row" + item +
        "Delta\\par" + item + "Eps " + Frame(item + "Sone\\par") + "\\par" + item + "Zeta\\par\\pard" + at +
        "Plain\\par" + item + "Eta\\par\\trowd\\cellx5000\\pard\\intbl\\ls1\\li720\\fi-360" + at +
        "Fcell\\cell\\row" + item + "Theta\\par\\pard\\s1\\outlinelevel0\\ls1\\li720\\fi-360" + at +
        "Fhead\\par" + item + "Iota\\par";
    const std::string expected = "1. Alpha 1. Fone 2. Beta a) Sub a) Ftwo b) Subtwo 3. Gamma 4. Delta 5. Eps "
                                 "2. Sone 6. Zeta 7. Eta 8. Fcell 9. Theta 3. Fhead 10. Iota";
    TRVRTFReadResult read = ReadFrameTables(head + body + "}");
    EXPECT_EQ(NumberedWords(*read.Document), expected);
    const std::string saved = SavedRtf(*read.Document);
    TRVRTFReadResult back = ReadFrameTables(saved);
    EXPECT_EQ(NumberedWords(*back.Document), expected) << "read back";
    const std::string note =
        item + "Kappa{\\footnote\\pard\\ls1\\li720\\fi-360" + at + "Fnote\\par}\\par" + item + "Lambda\\par";
    EXPECT_EQ(NumberedWords(*ReadFrameTables(head + body + note + "}").Document),
              expected + " 11. Kappa 1. Fnote 12. Lambda");

    if (!HasProgram("soffice") || !HasProgram("pdftotext"))
        GTEST_SKIP()
            << "soffice or pdftotext is missing: apt-get install libreoffice-writer-nogui poppler-utils";
    TTempFolder folder;
    for (const auto& [name, rtf] : {std::pair{"positioned", head + body + "}"}, std::pair{"saved", saved}}) {
        SCOPED_TRACE(name);
        std::ofstream(folder.Path() + name + ".rtf", std::ios::binary) << rtf;
        ASSERT_TRUE(ConvertByOffice(folder.Path(), std::string(name) + ".rtf", "pdf"));
        EXPECT_EQ(OfficeNumberedWords(folder.Path(), std::string(name) + ".pdf"), SortedPairs(expected));
    }
}

} // namespace frame_tables
