// Small random RTF tables, their rows' boundaries a little apart and their
// cells merged down and across, read by the program and by LibreOffice: each
// word lies in the same row, and shares its cell with the same words, in
// both. Runs when LibreOffice is installed; skipped otherwise.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "RVRTFTestSupport.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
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

// Numbers from a fixed seed, the same with every standard library.
class TSeries {
public:
    explicit TSeries(uint64_t Seed) : FState(Seed) {}
    // From 0 to Count - 1.
    int Below(int Count) {
        FState = FState * 6364136223846793005u + 1442695040888963407u;
        return int((FState >> 33) % uint64_t(Count));
    }
    bool Chance(int Percent) { return Below(100) < Percent; }

private:
    uint64_t FState;
};

// A table of 2 to 5 rows of 1 to 4 cells on columns 1000 twips wide, each
// row's boundaries up to 40 twips off the columns' and some rows ending
// early; cells merged down and across now and then. Every cell that is not
// merged into another holds a word naming its table, row and cell, but one
// in ten that holds nothing; Words gets the words.
std::string RandomTable(TSeries& Random, int Table, std::vector<std::string>& Words) {
    std::string rtf;
    const int rows = 2 + Random.Below(4);
    for (int r = 0; r < rows; ++r) {
        const int cells = 1 + Random.Below(4);
        // Which of the four column ends the row's cells end on.
        std::vector<int> ends = {1, 2, 3, 4};
        while (int(ends.size()) > cells)
            ends.erase(ends.begin() + Random.Below(int(ends.size())));
        rtf += "\\trowd\\trgaph108\\trleft" + std::to_string(Random.Chance(20) ? Random.Below(81) - 40 : 0);
        std::string content;
        for (int i = 0; i < cells; ++i) {
            const bool down = r > 0 && Random.Chance(30);
            const bool across = !down && i > 0 && Random.Chance(15);
            if (down) rtf += "\\clvmrg";
            if (across) rtf += "\\clmrg";
            if (!down && r + 1 < rows && Random.Chance(40)) rtf += "\\clvmgf";
            const int jitter = Random.Chance(50) ? Random.Below(81) - 40 : 0;
            rtf += "\\cellx" + std::to_string(1000 * ends[std::size_t(i)] + jitter);
            if (!down && !across && !Random.Chance(10)) {
                Words.push_back("t" + std::to_string(Table) + "r" + std::to_string(r) + "c" +
                                std::to_string(i));
                content += Words.back();
            }
            content += "\\cell ";
        }
        rtf += "\\pard\\intbl " + content + "\\row\n";
    }
    return rtf;
}

TEST(RVRTFRandomTablesLibreOfficeTest, WordsShareRowsAndCellsAsLibreOfficeReadsThem) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TSeries random(20261216);
    const int count = 300;
    std::vector<std::string> tables, words;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\n";
    for (int t = 0; t < count; ++t) {
        tables.push_back(RandomTable(random, t, words));
        rtf += tables.back() + "\\pard table " + std::to_string(t) + "\\par\n";
    }
    rtf += "}";
    TTempFolder folder;
    std::ofstream(folder.Path() + "random.rtf", std::ios::binary) << rtf;
    if (!ConvertByOffice(folder.Path(), "random.rtf", "fodt")) return;
    const std::vector<TWordRows> office = OfficeWordRows(ReadFileBytes(folder.Path() + "random.fodt"));

    TRVRTFTableItemBuilder builder;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &builder;
    TRVRTFReadResult read = ReadChecked(rtf, options);
    ASSERT_EQ(read.Code, rtf_ec_OK);
    std::vector<TWordRows> program;
    for (int i = 0; i < read.Document->ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(read.Document->GetItem(i))) {
            EXPECT_EQ(CheckTableInvariants(*table), "");
            program.push_back(ProgramRows(*table));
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
    for (int t = 0; t < count; ++t)
        EXPECT_EQ(RowsText(program[std::size_t(t)]), RowsText(office[std::size_t(t)]))
            << "table " << t << ":\n"
            << tables[std::size_t(t)];
}

} // namespace
