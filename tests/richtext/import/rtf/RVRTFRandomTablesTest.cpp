// Small random RTF tables, their rows' boundaries a little apart, their
// cells merged down and across and stating their widths or not, read by
// the program and by LibreOffice: each word lies in the same row, and
// shares its cell with the same words, in both, and each table is as wide
// in both, whatever the number of its columns; paragraphs boxed with \box,
// between the tables and in their cells, have the same sides in both.
// Padded tables whose rows part their boundaries further come out wider
// by their narrow columns' padding. Runs when LibreOffice is installed;
// skipped otherwise.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>

#include "RVRTFTestSupport.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFTableAssembler.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

// A table's words as read: for each row that holds words, the word lists
// of its cells that hold words, each sorted, sorted; the words of a cell
// merged down stand in the row it starts in. Rows without words are left
// out: whether a row of empty cells merged down goes or stays moves no word.
using TWordRows = std::vector<std::vector<std::vector<std::string>>>;

std::string RowsText(const TWordRows& Rows) {
    std::string out;
    for (const auto& row : Rows) {
        out += "[";
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += c > 0 ? "," : "";
            for (std::size_t w = 0; w < row[c].size(); ++w)
                out += (w > 0 ? " " : "") + row[c][w];
        }
        out += "]";
    }
    return out;
}

void AddWords(const std::string& Text, std::vector<std::string>& Words) {
    std::istringstream in(Text);
    for (std::string word; in >> word;)
        Words.push_back(word);
}

void AddRow(std::vector<std::vector<std::string>> Row, TWordRows& Rows) {
    for (auto& cell : Row)
        std::sort(cell.begin(), cell.end());
    Row.erase(std::remove_if(Row.begin(), Row.end(), [](const auto& Cell) { return Cell.empty(); }),
              Row.end());
    std::sort(Row.begin(), Row.end());
    if (!Row.empty()) Rows.push_back(std::move(Row));
}

TWordRows ProgramRows(const TRVTableItemInfo& Table) {
    TWordRows rows;
    for (int r = 0; r < Table.RowCount(); ++r) {
        std::vector<std::vector<std::string>> row;
        for (int c = 0; c < Table.ColCount(); ++c)
            if (const TRVTableCellData* cell = Table.GetCell(r, c)) {
                std::vector<std::string>& words = row.emplace_back();
                for (int i = 0; i < cell->ItemCount(); ++i)
                    if (cell->GetItemStyle(i) >= 0) AddWords(ItemUtf8(*cell, i), words);
            }
        AddRow(std::move(row), rows);
    }
    return rows;
}

// The tables of a flat document LibreOffice wrote, in order; words of
// tables nested in a cell count as the cell's.
std::vector<TWordRows> OfficeWordRows(const std::string& Fodt) {
    std::vector<TWordRows> tables;
    int depth = 0;
    bool inCell = false;
    std::vector<std::vector<std::string>> row;
    std::string text;
    for (std::size_t at = 0; at < Fodt.size();) {
        const std::size_t open = Fodt.find('<', at);
        if (inCell) text += Fodt.substr(at, std::min(open, Fodt.size()) - at);
        if (open == std::string::npos) break;
        const std::size_t close = Fodt.find('>', open);
        if (close == std::string::npos) break;
        const std::string tag = Fodt.substr(open + 1, close - open - 1);
        at = close + 1;
        const bool closing = tag[0] == '/', empty = tag.back() == '/';
        const std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" /", 1) - (closing ? 1 : 0));
        if (name == "text:p" || name == "text:h" || name == "text:s" || name == "text:tab" ||
            name == "text:line-break")
            text += ' ';
        if (name == "table:table") {
            if (closing)
                --depth;
            else if (!empty && depth++ == 0)
                tables.emplace_back();
        } else if (depth == 1 && name == "table:table-row" && closing) {
            AddRow(std::move(row), tables.back());
            row.clear();
        } else if (depth == 1 && name == "table:table-cell") {
            if (closing) {
                AddWords(text, row.back());
                inCell = false;
            } else if (!empty) {
                row.emplace_back();
                inCell = true;
                text.clear();
            }
        }
    }
    return tables;
}

// Whether a table's cells state their widths, as word processors write
// them: none, every cell in twips, or some in twips and the others of
// automatic width.
enum class TStating { None, Every, Some };

// A table as made: its RTF, and each row's start in twips.
struct TRandomTable {
    std::string Rtf;
    std::vector<int> Lefts;
    // A row starts or ends with a cell merged down, or with cells merged
    // across after one.
    bool EdgeMergedDown = false;
    TStating Stating = TStating::None;
};

// A paragraph border as LibreOffice writes one alike on four sides, and
// the sides it has then.
struct TBoxing {
    const char* Rtf;
    const char* Sides;
};

// Now and then a paragraph boxed, as LibreOffice writes it, or with a side
// taken off or drawn otherwise after, or boxed without a line.
TBoxing RandomBoxing(TSeries& Random) {
    static const TBoxing boxings[] = {
        {"", ""},
        {"\\box\\brdrs\\brdrw20\\brdrcf1\\brsp57", "ltrb"},
        {"\\box\\brdrs\\brdrw20\\brdrcf1\\brsp57\\brdrt\\brdrnone", "lrb"},
        {"\\box\\brdrs\\brdrw20\\brdrb\\brdrdb\\brdrw40", "ltrb"},
        {"\\box\\brdrnone", ""},
    };
    return Random.Chance(60) ? boxings[0] : boxings[1 + Random.Below(4)];
}

// A table of 2 to 5 rows of 1 to Columns cells on columns 1000 twips wide,
// each row's start and boundaries up to Jitter twips off the columns' and
// some rows ending early; cells merged down and across now and then, a cell merged
// across marked as such on the cell before it or not, and half of them
// parted from that cell half a column further right, where no other row
// has a boundary, so that the merged cell holds a boundary of other rows
// and parts where they do not. Every cell that is not merged into another
// holds a word naming its table, row and cell, but one in ten that holds
// nothing; Words gets the words. With Boxes the paragraphs of a row are
// boxed now and then, and Boxed gets their words' sides. RowLook follows
// each row's start, CellLook comes with each cell. With Stating the cells
// of a table in three state their widths, those of another in three some
// of them, the others of automatic width: the width of the columns they
// span, without the boundaries' jitter. Stating draws numbers of its own,
// so the tables are the same with it and without.
TRandomTable RandomTable(TSeries& Random, int Table, std::vector<std::string>& Words, int Columns = 4,
                         bool Boxes = false, std::map<std::string, std::string>* Boxed = nullptr,
                         const std::string& RowLook = "", const std::string& CellLook = "", int Jitter = 40,
                         TSeries* Stating = nullptr, bool FullRows = false) {
    TRandomTable table;
    if (Stating) table.Stating = TStating(Stating->Below(3));
    const int rows = 2 + Random.Below(4);
    for (int r = 0; r < rows; ++r) {
        const int cells = FullRows ? Columns : 1 + Random.Below(Columns);
        // Which of the column ends the row's cells end on.
        std::vector<int> ends(static_cast<std::size_t>(Columns));
        std::iota(ends.begin(), ends.end(), 1);
        while (int(ends.size()) > cells)
            ends.erase(ends.begin() + Random.Below(int(ends.size())));
        struct TCellPlan {
            // Half: its edge half a column right of its column's end.
            bool Down, Across, First, Head, Half;
            int Jitter;
        };
        std::vector<TCellPlan> plan(std::size_t(cells), TCellPlan{});
        for (int i = 0; i < cells; ++i) {
            TCellPlan& cell = plan[std::size_t(i)];
            cell.Down = r > 0 && Random.Chance(30);
            cell.Across = !cell.Down && i > 0 && Random.Chance(25);
            cell.First = !cell.Down && r + 1 < rows && Random.Chance(40);
            cell.Jitter = Random.Chance(50) ? Random.Below(2 * Jitter + 1) - Jitter : 0;
            if (cell.Across) {
                plan[std::size_t(i) - 1].Half = Random.Chance(50);
                plan[std::size_t(i) - 1].Head = Random.Chance(50);
            }
        }
        bool lastDown = false;
        for (int i = cells - 1; i >= 0 && (plan[std::size_t(i)].Down || plan[std::size_t(i)].Across); --i)
            lastDown = lastDown || plan[std::size_t(i)].Down;
        if (plan[0].Down || lastDown) table.EdgeMergedDown = true;
        table.Lefts.push_back(Random.Chance(20) ? Random.Below(2 * Jitter + 1) - Jitter : 0);
        std::string& rtf = table.Rtf;
        rtf += "\\trowd\\trgaph108\\trleft" + std::to_string(table.Lefts.back()) + RowLook;
        const TBoxing boxing = Boxes ? RandomBoxing(Random) : TBoxing{"", ""};
        std::string content;
        int nominal = 0;
        for (int i = 0; i < cells; ++i) {
            const TCellPlan& cell = plan[std::size_t(i)];
            if (cell.Down) rtf += "\\clvmrg";
            if (cell.Across) rtf += "\\clmrg";
            if (cell.First) rtf += "\\clvmgf";
            if (cell.Head) rtf += "\\clmgf";
            const int end = 1000 * ends[std::size_t(i)] + (cell.Half ? 500 : 0);
            if (table.Stating == TStating::Every || (table.Stating == TStating::Some && Stating->Chance(50)))
                rtf += "\\clftsWidth3\\clwWidth" + std::to_string(end - nominal);
            else if (table.Stating == TStating::Some)
                rtf += "\\clftsWidth1";
            nominal = end;
            rtf += CellLook + "\\cellx" + std::to_string(end + cell.Jitter);
            if (!cell.Down && !cell.Across && !Random.Chance(10)) {
                Words.push_back("t" + std::to_string(Table) + "r" + std::to_string(r) + "c" +
                                std::to_string(i));
                content += Words.back();
                if (Boxed) (*Boxed)[Words.back()] = boxing.Sides;
            }
            content += "\\cell ";
        }
        rtf += "\\pard\\intbl" + std::string(boxing.Rtf) + " " + content + "\\row\n";
    }
    return table;
}

// Whether each cell read holds one word at most, and each row words of one
// row of the file ("t7r2c0": row 2). Words stand only in cells merged
// neither with the one above nor with the one before, so a reading that
// is not so joins cells that the file does not merge.
bool EachCellItsOwn(const TWordRows& Rows) {
    for (const auto& row : Rows) {
        std::set<int> named;
        for (const auto& cell : row) {
            if (cell.size() > 1) return false;
            for (const std::string& word : cell)
                named.insert(std::stoi(word.substr(word.find('r') + 1)));
        }
        if (named.size() > 1) return false;
    }
    return true;
}

// The sides of a paragraph border from a paragraph's properties as
// LibreOffice writes them ("fo:border", "fo:border-left" ...): "l", "t",
// "r", "b" for those with a line.
std::string OfficeSides(const std::string& Properties) {
    static const std::regex all(R"re(fo:border="([^"]*)")re"),
        side(R"re(fo:border-(left|top|right|bottom)="([^"]*)")re");
    std::map<std::string, bool> lined;
    std::smatch m;
    if (std::regex_search(Properties, m, all))
        for (const char* name : {"left", "top", "right", "bottom"})
            lined[name] = m[1] != "none";
    for (auto it = std::sregex_iterator(Properties.begin(), Properties.end(), side);
         it != std::sregex_iterator(); ++it)
        lined[(*it)[1]] = (*it)[2] != "none";
    return std::string(lined["left"] ? "l" : "") + (lined["top"] ? "t" : "") + (lined["right"] ? "r" : "") +
           (lined["bottom"] ? "b" : "");
}

// The sides of the border of each word's paragraph in a flat document
// LibreOffice wrote, by the word.
std::map<std::string, std::string> OfficeBoxedWords(const std::string& Fodt) {
    static const std::regex style(
        R"re(<style:style style:name="([^"]+)" style:family="paragraph"[^>]*>[\s\S]*?</style:style>)re"),
        properties(R"re(<style:paragraph-properties([^>]*)>)re"),
        paragraph(R"re(<text:p text:style-name="([^"]+)"[^>/]*>([\s\S]*?)</text:p>)re"), tag("<[^>]*>");
    std::map<std::string, std::string> sides, words;
    for (auto it = std::sregex_iterator(Fodt.begin(), Fodt.end(), style); it != std::sregex_iterator();
         ++it) {
        const std::string whole = (*it)[0];
        std::smatch p;
        if (std::regex_search(whole, p, properties)) sides[(*it)[1]] = OfficeSides(p[1]);
    }
    for (auto it = std::sregex_iterator(Fodt.begin(), Fodt.end(), paragraph); it != std::sregex_iterator();
         ++it) {
        std::vector<std::string> found;
        AddWords(std::regex_replace(std::string((*it)[2]), tag, " "), found);
        for (const std::string& word : found)
            words[word] = sides[(*it)[1]];
    }
    return words;
}

// The sides of the border of each word's paragraph as the program read
// Data, its tables' cells too, by the word.
void ProgramBoxedWords(const TCustomRVData& Data, std::map<std::string, std::string>& Words) {
    TRVStyle& style = *Data.GetRVStyle();
    std::string sides;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (Data.IsParaStart(i)) {
            const TRVBorder& border = style.ParaStyles().GetItem(Data.GetItemPara(i))->Border();
            const TRVBooleanRect& v = border.VisibleBorders();
            sides = border.Style == rvbNone ? ""
                                            : std::string(v.Left ? "l" : "") + (v.Top ? "t" : "") +
                                                  (v.Right ? "r" : "") + (v.Bottom ? "b" : "");
        }
        if (Data.GetItemStyle(i) >= 0) {
            std::vector<std::string> found;
            AddWords(ItemUtf8(Data, i), found);
            for (const std::string& word : found)
                Words[word] = sides;
        } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i))) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) ProgramBoxedWords(*cell, Words);
        }
    }
}

// A family of random tables: how many, from which seed, of how many
// columns each, whether paragraphs are boxed now and then and half the
// tables have borders and padding as LibreOffice writes them, and the
// share of its tables, in per cent, whose cells LibreOffice may join (more
// cells a row, more of them beside a cell marked first of a merge across).
struct TFamily {
    uint64_t Seed;
    int Count;
    int FewestColumns, MostColumns;
    bool Boxes;
    int JoinedPercent;
};

// LibreOffice writes its padding on every cell, 55 twips a side (its words
// for the top and the left swapped), and none on the row.
const char* const LibreOfficeRowLook = "\\trpaddl0";
const char* const LibreOfficeCellLook =
    "\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clbrdrl\\brdrs\\brdrw10\\brdrcf1"
    "\\clbrdrb\\brdrs\\brdrw10\\brdrcf1\\clbrdrr\\brdrs\\brdrw10\\brdrcf1"
    "\\clpadl55\\clpadfl3\\clpadt55\\clpadft3\\clpadr55\\clpadfr3\\clpadb55\\clpadfb3";

// Reads the family's tables, each followed by a paragraph of its own, by
// the program and by LibreOffice, and compares their words, their widths
// and their paragraphs' borders; prints how many tables of each number of
// columns are as wide as LibreOffice reads them within 3 pixels.
void CompareWithLibreOffice(const TFamily& Family) {
    TSeries random(Family.Seed), stating(Family.Seed + 1);
    const int count = Family.Count;
    std::vector<TRandomTable> tables;
    std::vector<int> columns;
    std::vector<std::string> words;
    std::map<std::string, std::string> boxed;
    // A page wide enough for the widest table, which LibreOffice would
    // otherwise fit to the page.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                      "\\paperw24000\\margl720\\margr720\n";
    for (int t = 0; t < count; ++t) {
        const int span = Family.MostColumns - Family.FewestColumns;
        columns.push_back(Family.FewestColumns + (span > 0 ? random.Below(span + 1) : 0));
        // A column narrower than its cells' padding and borders is as wide
        // as they are, so the bordered tables' rows part by no more than
        // the 14 twips that make boundaries one.
        const bool bordered = Family.Boxes && random.Chance(50);
        tables.push_back(RandomTable(random, t, words, columns.back(), Family.Boxes, &boxed,
                                     bordered ? LibreOfficeRowLook : "", bordered ? LibreOfficeCellLook : "",
                                     bordered ? 7 : 40, &stating));
        const TBoxing boxing = Family.Boxes ? RandomBoxing(random) : TBoxing{"", ""};
        const std::string after = Family.Boxes ? "after" + std::to_string(t) : "table " + std::to_string(t);
        if (Family.Boxes) boxed[after] = boxing.Sides;
        rtf += tables.back().Rtf + "\\pard" + boxing.Rtf + " " + after + "\\par\n";
    }
    rtf += "}";
    TTempFolder folder;
    std::ofstream(folder.Path() + "random.rtf", std::ios::binary) << rtf;
    if (!ConvertByOffice(folder.Path(), "random.rtf", "fodt")) return;
    const std::string fodt = ReadFileBytes(folder.Path() + "random.fodt");
    const std::vector<TWordRows> office = OfficeWordRows(fodt);
    const std::vector<double> officeWidths = OfficeTableWidths(fodt);

    // Laid out in a window wider than any table, on a canvas whose letters
    // leave every word room in a cell of one column.
    const std::unique_ptr<TRVStyle> style = MakeLayoutStyle();
    TFixedMetricsCanvas canvas(4);
    TTestFormattedData document(style.get(), &canvas);
    document.Width = 1000;
    TRVRTFTableItemBuilder builder;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &builder;
    auto stream = StreamOf(rtf);
    ASSERT_EQ(options.LoadRTFFromStream(*stream, &document), rtf_ec_OK);
    EXPECT_EQ(CheckRTFDocumentInvariants(document), "");
    document.Format();
    std::vector<TWordRows> program;
    std::vector<int> widths;
    for (int i = 0; i < document.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(document.GetItem(i))) {
            EXPECT_EQ(CheckTableInvariants(*table), "");
            program.push_back(ProgramRows(*table));
            widths.push_back(table->GetWidth(nullptr));
        }
    ASSERT_EQ(program.size(), std::size_t(count));
    // Every word read once.
    std::vector<std::string> found;
    for (const TWordRows& table : program)
        for (const auto& row : table)
            for (const auto& cell : row)
                found.insert(found.end(), cell.begin(), cell.end());
    std::sort(found.begin(), found.end());
    std::sort(words.begin(), words.end());
    EXPECT_EQ(found, words);
    ASSERT_EQ(office.size(), std::size_t(count));
    ASSERT_EQ(officeWidths.size(), std::size_t(count));
    int joinedByOffice = 0;
    // By the number of columns: tables, and those within 3 pixels.
    std::map<int, std::pair<int, int>> agree;
    // The same by how the cells state their widths.
    std::map<int, std::pair<int, int>> stated;
    for (int t = 0; t < count; ++t) {
        const TRandomTable& table = tables[std::size_t(t)];
        SCOPED_TRACE("table " + std::to_string(t) + ":\n" + table.Rtf);
        // LibreOffice joins cells that the file does not merge beside a
        // cell marked first of a merge across (\clmgf): one merged across
        // on after a cell of another merge, or a cell of a row below into a
        // cell above. The program keeps each cell its own.
        if (!EachCellItsOwn(office[std::size_t(t)])) {
            ++joinedByOffice;
            EXPECT_NE(table.Rtf.find("\\clmgf"), std::string::npos)
                << "LibreOffice joined cells without \\clmgf";
            EXPECT_TRUE(EachCellItsOwn(program[std::size_t(t)])) << RowsText(program[std::size_t(t)]);
        } else {
            EXPECT_EQ(RowsText(program[std::size_t(t)]), RowsText(office[std::size_t(t)]));
        }
        // LibreOffice puts every row at the last row's start, so a row that
        // starts left of it makes the program's table wider by that much.
        // A row that starts or ends with a cell merged down takes the edge
        // of the cell above it, which may lie as far off as the rows' edges
        // part (80 twips), where LibreOffice keeps each row's own.
        const int left = *std::min_element(table.Lefts.begin(), table.Lefts.end());
        const double expected = officeWidths[std::size_t(t)] + (table.Lefts.back() - left) / 15.0;
        const double off = std::abs(widths[std::size_t(t)] - expected);
        auto& [tablesOf, within] = agree[columns[std::size_t(t)]];
        ++tablesOf;
        within += off <= 3;
        auto& [statingTables, statingWithin] = stated[int(table.Stating)];
        ++statingTables;
        statingWithin += off <= 3;
        EXPECT_LE(off, 3 + (table.EdgeMergedDown ? 80 / 15.0 : 0))
            << "the program's width " << widths[std::size_t(t)] << ", LibreOffice's "
            << officeWidths[std::size_t(t)];
    }
    for (const auto& [n, counts] : agree)
        std::printf("tables on %d columns: %d of %d within 3 px of LibreOffice's width\n", n, counts.second,
                    counts.first);
    const char* const statingNames[] = {"no cell", "every cell", "some cells"};
    for (const auto& [how, counts] : stated)
        std::printf("tables stating the width of %s: %d of %d within 3 px of LibreOffice's width\n",
                    statingNames[how], counts.second, counts.first);
    std::printf("LibreOffice joins cells the file does not merge in %d of %d tables\n", joinedByOffice,
                count);
    // LibreOffice's joins stay the exception; the rest compare.
    EXPECT_LT(joinedByOffice, count * Family.JoinedPercent / 100);
    if (!Family.Boxes) return;
    // Each word's paragraph has the sides LibreOffice gives it, and those
    // the file gives it.
    const std::map<std::string, std::string> officeBoxed = OfficeBoxedWords(fodt);
    std::map<std::string, std::string> programBoxed;
    ProgramBoxedWords(document, programBoxed);
    int boxes = 0;
    for (const auto& [word, sides] : boxed) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(officeBoxed.count(word) && programBoxed.count(word));
        EXPECT_EQ(officeBoxed.at(word), sides) << "LibreOffice";
        EXPECT_EQ(programBoxed.at(word), sides) << "the program";
        boxes += !sides.empty();
    }
    EXPECT_GT(boxes, count / 4) << "boxed paragraphs";
}

// The cells of a third of the tables state their widths, of another third
// some of them: each cell's width, converted on its own, moved such tables
// off their boundaries, and a cell of automatic width beside one stating
// its width spread its table over the window.
TEST(RVRTFRandomTablesLibreOfficeTest, WordsShareRowsAndCellsAndTablesTheirWidthsAsLibreOfficeReadsThem) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    CompareWithLibreOffice({20261216, 300, 4, 4, false, 10});
}

// Tables of 5 to 12 columns, as wide as LibreOffice reads them: their
// columns were each a part of a pixel off, which added up past 3 pixels.
// Paragraphs boxed with \box between them and in their cells, with a side
// taken off or drawn otherwise after it now and then, have the sides
// LibreOffice gives them.
TEST(RVRTFRandomTablesLibreOfficeTest, WideTablesAndBoxedParagraphsAsLibreOfficeReadsThem) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    CompareWithLibreOffice({20261217, 200, 5, 12, true, 30});
}

// Padded tables whose rows part their boundaries, read by the program and
// by LibreOffice: how much wider than LibreOffice reads them they are. The
// layout gives every column of the grid its cells' padding and borders,
// also a column between boundaries of different rows narrower than them,
// which then comes out wider than its boundaries give.
struct TPartedTable {
    // The family's parting, in twips.
    int Apart;
    TRandomTable Table;
};

// The program's width of each table less LibreOffice's, in pixels, where
// LibreOffice puts every row at the last row's start (so a row left of it
// widens the program's table by that much, which is set aside); the
// program's tables laid out in a window wider than any; and the padding
// and borders of a column, in pixels. False when LibreOffice made nothing.
bool PartedTablesWiderThanLibreOffice(const std::vector<TPartedTable>& Tables, std::vector<double>& Wider,
                                      std::vector<int>& Columns, int& Gap) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                      "\\paperw24000\\margl720\\margr720\n";
    for (std::size_t t = 0; t < Tables.size(); ++t)
        rtf += Tables[t].Table.Rtf + "\\pard table " + std::to_string(t) + "\\par\n";
    rtf += "}";
    TTempFolder folder;
    std::ofstream(folder.Path() + "parted.rtf", std::ios::binary) << rtf;
    if (!ConvertByOffice(folder.Path(), "parted.rtf", "fodt")) return false;
    const std::vector<double> office = OfficeTableWidths(ReadFileBytes(folder.Path() + "parted.fodt"));
    const std::unique_ptr<TRVStyle> style = MakeLayoutStyle();
    TFixedMetricsCanvas canvas(4);
    TTestFormattedData document(style.get(), &canvas);
    document.Width = 1000;
    TRVRTFTableItemBuilder builder;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &builder;
    auto stream = StreamOf(rtf);
    EXPECT_EQ(options.LoadRTFFromStream(*stream, &document), rtf_ec_OK);
    document.Format();
    std::vector<const TRVTableItemInfo*> tables;
    for (int i = 0; i < document.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(document.GetItem(i))) tables.push_back(table);
    EXPECT_EQ(tables.size(), Tables.size());
    EXPECT_EQ(office.size(), Tables.size());
    if (tables.size() != Tables.size() || office.size() != Tables.size()) return false;
    for (std::size_t t = 0; t < Tables.size(); ++t) {
        const std::vector<int>& lefts = Tables[t].Table.Lefts;
        Wider.push_back(tables[t]->GetWidth(nullptr) - office[t] -
                        (lefts.back() - *std::min_element(lefts.begin(), lefts.end())) / 15.0);
        Columns.push_back(tables[t]->ColCount());
        Gap = 2 * (tables[t]->CellHPadding + tables[t]->CellBorderWidth);
    }
    return true;
}

// Prints, for each parting, how many tables are more than 3 pixels wider
// than LibreOffice reads them, and by how much, and, with From, the same
// for all partings from From on.
void PrintWider(const char* How, const std::vector<TPartedTable>& Tables, const std::vector<double>& Wider,
                int From) {
    std::map<int, std::vector<double>> byParting;
    for (std::size_t t = 0; t < Tables.size(); ++t) {
        byParting[Tables[t].Apart].push_back(Wider[t]);
        if (From > 0 && Tables[t].Apart >= From) byParting[INT_MAX].push_back(Wider[t]);
    }
    for (auto& [apart, offs] : byParting) {
        std::sort(offs.begin(), offs.end());
        std::vector<double> past;
        std::copy_if(offs.begin(), offs.end(), std::back_inserter(past), [](double Off) { return Off > 3; });
        const std::string parting =
            apart == INT_MAX ? std::to_string(From) + " twips or more" : std::to_string(apart) + " twips";
        std::printf("%s %s: %d of %d tables more than 3 px wider than LibreOffice reads them, by %.0f px in "
                    "their median, at most %.0f\n",
                    How, parting.c_str(), int(past.size()), int(offs.size()),
                    past.empty() ? 0.0 : past[past.size() / 2], offs.back());
    }
}

// Tables of 5 to 12 columns 1000 twips wide with LibreOffice's padding and
// borders, 2 to 4 full rows each, a word in every cell: every boundary
// of some rows but the table's last Apart twips right of the others'.
// Rows 14 twips apart or less share their boundaries, and rows as far
// apart as a column's padding and borders or further make columns that
// hold them: those tables are as wide as LibreOffice reads them, within 3
// pixels. Rows apart by less make columns narrower than their padding
// and borders, at most that much wider each. The same family as the
// random tables of 5 to 12 columns with full rows, their boundaries up to
// Apart twips off the columns' at random, merged down and across: up to
// 7 twips off they are within 3 pixels, further off at most as much wider
// as a column's padding and borders for each column of the grid.
TEST(RVRTFRandomTablesLibreOfficeTest, PaddedRowsApartAreWiderByTheirNarrowColumnsPadding) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TSeries random(20261218);
    std::vector<TPartedTable> parted, jittered;
    std::vector<std::string> words;
    for (int apart : {14, 15, 20, 30, 45, 60, 80, 100, 120, 140, 160, 200})
        for (int t = 0; t < 15; ++t) {
            const int columns = 5 + random.Below(8), rows = 2 + random.Below(3);
            // Some rows each way.
            std::vector<bool> shifted(static_cast<std::size_t>(rows), false);
            for (int r = 0; r < rows; ++r)
                shifted[std::size_t(r)] = r == 0 || (r > 1 && random.Chance(50));
            TRandomTable table;
            for (int r = 0; r < rows; ++r) {
                table.Lefts.push_back(0);
                table.Rtf += std::string("\\trowd\\trgaph108\\trleft0") + LibreOfficeRowLook;
                std::string content;
                for (int c = 1; c <= columns; ++c) {
                    table.Rtf +=
                        std::string(LibreOfficeCellLook) + "\\cellx" +
                        std::to_string(1000 * c + (shifted[std::size_t(r)] && c < columns ? apart : 0));
                    content += "p" + std::to_string(parted.size()) + "r" + std::to_string(r) + "c" +
                               std::to_string(c) + "\\cell ";
                }
                table.Rtf += "\\pard\\intbl " + content + "\\row\n";
            }
            parted.push_back({apart, table});
        }
    for (int apart : {7, 14, 20, 40, 80, 120, 160, 200})
        for (int t = 0; t < 30; ++t)
            jittered.push_back(
                {apart, RandomTable(random, int(jittered.size()), words, 5 + random.Below(8), false, nullptr,
                                    LibreOfficeRowLook, LibreOfficeCellLook, apart, nullptr, true)});
    std::vector<double> partedWider, jitteredWider;
    std::vector<int> partedColumns, jitteredColumns;
    int gap = 0;
    if (!PartedTablesWiderThanLibreOffice(parted, partedWider, partedColumns, gap) ||
        !PartedTablesWiderThanLibreOffice(jittered, jitteredWider, jitteredColumns, gap))
        return;
    for (std::size_t t = 0; t < parted.size(); ++t) {
        const int apart = parted[t].Apart;
        SCOPED_TRACE("rows " + std::to_string(apart) + " twips apart:\n" + parted[t].Table.Rtf);
        EXPECT_GE(partedWider[t], -3);
        if (apart <= RVRTFBoundaryTolerance || apart >= 15 * gap)
            EXPECT_LE(partedWider[t], 3);
        else
            EXPECT_LE(partedWider[t], partedColumns[t] * (gap - apart / 15.0) + 3);
    }
    for (std::size_t t = 0; t < jittered.size(); ++t) {
        SCOPED_TRACE("boundaries up to " + std::to_string(jittered[t].Apart) + " twips off:\n" +
                     jittered[t].Table.Rtf);
        // A row's edge that a cell merged down takes from the cell above,
        // as the random tables above set apart.
        const double edge = jittered[t].Table.EdgeMergedDown ? 2 * jittered[t].Apart / 15.0 : 0;
        EXPECT_GE(jitteredWider[t], -3 - edge);
        EXPECT_LE(jitteredWider[t], (jittered[t].Apart <= 7 ? 0 : jitteredColumns[t] * gap) + 3 + edge);
    }
    std::printf("a column's padding and borders: %d px\n", gap);
    PrintWider("rows apart by", parted, partedWider, 0);
    PrintWider("boundaries off by up to", jittered, jitteredWider, 14);
}

} // namespace
