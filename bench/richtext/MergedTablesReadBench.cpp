// Reading tables from RTF into a document with table items, beside Qt's
// text document reading the same tables as HTML: a table of side 50, 100
// and 200 whose every column is one cell merged from the first row to the
// last (cells with rowspan on Qt's side); a plain table of the same sides,
// every position a cell of its own; staggered tables, whose every row
// puts its cell boundaries 3 twips right of the row above, so that the
// reader splits columns at every row (50 rows of 1000 cells, 200 of 200;
// Qt reads the same rows of cells); and rows sized one by one, which stay
// a table of many split columns: a ladder of 1000 one-cell rows whose
// edge each row puts 3 twips further (edges a few twips apart are one
// boundary), the same ladder at 20 twips a row (a column each row, a grid
// of a million positions), and 1000 rows of 10 cells whose boundaries
// part by up to 60 twips from row to row, each beside the same cells with
// one boundary each. Checks that both sides read the same words and that
// the document and its tables are sound; prints the medians, the time per
// position and the ratio to Qt, the rows sized one by one against their
// plain tables in time and in the memory the read held at its peak, then
// the medians and ranges over several processes. The goals: the merged
// table's time per position at the largest side at most 1.5 times that at
// the smallest, so the read grows no faster than the positions; the
// 3-twip ladder and the jittered rows read in at most 3 times the time and
// the memory of their plain tables.
// Exits 1 when a read fails or the sides disagree.
//
//   bench_merged_tables_read [--sides 50,100,200] [--runs N] [--plain 0|1] [--staggered 0|1]
//                            [--sized 0|1] [--processes N]
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QtHtmlPeer.h"
#include "bench/BenchRuns.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVUni.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFImport.h"

namespace {

enum TShape { shMerged, shPlain, shStaggered, shLadder, shWideLadder, shJittered };

const char* ShapeName(TShape Shape) {
    static const char* const names[] = {"merged", "plain", "stagger", "ladder", "ladder20", "jitter"};
    return names[Shape];
}

// A table of Rows rows of Cells cells.
struct TTable {
    TShape Shape;
    int Rows, Cells;
};

// The width of a staggered table's cells, and how far right each row puts
// its boundaries.
constexpr int StaggeredCellWidth = 100;
constexpr int StaggeredShift = 3;

// A ladder's cell, and how much further each row puts its edge: a few
// twips, or more than boundaries of different rows may part and be one.
constexpr int LadderWidth = 2000;
constexpr int LadderStep = 3;
constexpr int WideLadderStep = 20;

// A jittered row's cells, and how far a boundary may part from its place.
constexpr int JitteredWidth = 1000;
constexpr int JitterReach = 60;

// A boundary's offset in a jittered row: the same in every run, spread
// over the reach.
int Jitter(int Row, int Col) {
    const unsigned h = (unsigned(Row) * 2654435761u) ^ (unsigned(Col + 1) * 40503u);
    return int((h >> 7) % unsigned(2 * JitterReach + 1)) - JitterReach;
}

// The right edge of a cell in twips, before a staggered row's shift.
int CellRight(const TTable& T, int Row, int Col) {
    switch (T.Shape) {
    case shLadder:
        return LadderWidth + LadderStep * Row;
    case shWideLadder:
        return LadderWidth + WideLadderStep * Row;
    case shJittered:
        return JitteredWidth * (Col + 1) + Jitter(Row, Col);
    case shStaggered:
        return StaggeredCellWidth * (Col + 1);
    default:
        return 100 * (Col + 1);
    }
}

// The text of a cell: its column in a merged table, its position in others.
std::string CellText(TShape Shape, int Row, int Col) {
    return Shape == shMerged ? "column" + std::to_string(Col)
                             : "r" + std::to_string(Row) + "c" + std::to_string(Col);
}

// A paragraph, the table and a paragraph after it.
std::string TableRtf(const TTable& T) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\pard before\\par\n";
    for (int r = 0; r < T.Rows; ++r) {
        const bool staggered = T.Shape == shStaggered;
        const int shift = staggered ? StaggeredShift * r : 0;
        rtf += "\\trowd\\trgaph108";
        if (staggered) rtf += "\\trleft" + std::to_string(shift);
        for (int c = 0; c < T.Cells; ++c)
            rtf += std::string(T.Shape != shMerged ? ""
                               : r == 0            ? "\\clvmgf"
                                                   : "\\clvmrg") +
                   "\\cellx" + std::to_string(shift + CellRight(T, r, c));
        rtf += "\\pard\\intbl ";
        for (int c = 0; c < T.Cells; ++c)
            rtf += (T.Shape != shMerged || r == 0 ? CellText(T.Shape, r, c) : "") + "\\cell ";
        rtf += "\\row\n";
    }
    return rtf + "\\pard after\\par}";
}

std::string TableHtml(const TTable& T) {
    std::string html = "<html><body><p>before</p><table>";
    const std::string span = " rowspan=\"" + std::to_string(T.Rows) + "\"";
    for (int r = 0; r < T.Rows; ++r) {
        html += "<tr>";
        for (int c = 0; c < T.Cells; ++c)
            if (T.Shape != shMerged || r == 0)
                html += "<td" + (T.Shape == shMerged ? span : "") + ">" + CellText(T.Shape, r, c) + "</td>";
        html += "</tr>\n";
    }
    return html + "</table><p>after</p></body></html>";
}

void AddWords(const TCustomRVData& Data, std::string& Text) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) AddWords(*cell, Text);
        } else if (item.StyleNo >= 0) {
            const AnsiString& raw = Data.GetItemText(i);
            Text += " " + WideToUtf8(item.IsUnicode()
                                         ? RawUnicodeToWide(raw)
                                         : RVCodePageToWide(
                                               unsigned(Data.GetStyleCodePage(Data.GetItemStyle(i))), raw));
        }
    }
}

// Empty when the document and its tables are sound.
std::string Faults(const TCustomRVData& Data) {
    std::string faults = CheckRTFDocumentInvariants(Data);
    for (int i = 0; i < Data.ItemCount() && faults.empty(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)))
            faults = CheckTableInvariants(*table);
    return faults;
}

// The process's peak memory is measured from here on, what the C heap kept
// free given back first; its resident size now, in megabytes.
double ResetPeakMB() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

double PeakMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

struct TRow {
    TTable Table{shMerged, 0, 0};
    double Ours = 0, Qt = 0;
    // The most memory our read held at once, above what the process held
    // before it.
    double OursMB = 0;
    int OurRows = 0, OurCols = 0, QtRows = 0, QtCols = 0;
    std::size_t RtfBytes = 0;
    double Positions() const { return double(Table.Rows) * Table.Cells; }
    std::string Name() const {
        return std::string(ShapeName(Table.Shape)) + " " + std::to_string(Table.Rows) + "x" +
               std::to_string(Table.Cells);
    }
};

// Reads the table Runs times on both sides, turn about; false when a read
// fails or the sides disagree.
bool Measure(const TTable& T, int Runs, TRow& Row) {
    const std::string rtf = TableRtf(T), html = TableHtml(T);
    Row.Table = T;
    Row.RtfBytes = rtf.size();
    std::vector<double> ours, qt, oursMB;
    std::string ourText, qtText;
    auto readOnce = [&] {
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        return ReadRtfDocument(rtf, options);
    };
    // The memory a read holds at its peak, measured apart: the pages the C
    // heap gives back first are taken again by the read, which the timed
    // reads, in memory the process has, do not pay for.
    for (int run = 0; run < Runs; ++run) {
        const double before = ResetPeakMB();
        readOnce();
        oursMB.push_back(PeakMB() - before);
    }
    for (int run = 0; run < Runs; ++run) {
        const double start = NowMs();
        TRVRTFReadResult read = readOnce();
        ours.push_back(NowMs() - start);
        if (read.Code != rtf_ec_OK) {
            std::fprintf(stderr, "%s: the reader answered code %d\n", Row.Name().c_str(), int(read.Code));
            return false;
        }
        if (run == 0) {
            if (const std::string faults = Faults(*read.Document); !faults.empty()) {
                std::fprintf(stderr, "%s: %s\n", Row.Name().c_str(), faults.c_str());
                return false;
            }
            AddWords(*read.Document, ourText);
            for (int i = 0; i < read.Document->ItemCount(); ++i)
                if (auto* table = dynamic_cast<const TRVTableItemInfo*>(read.Document->GetItem(i))) {
                    Row.OurRows = table->RowCount();
                    Row.OurCols = table->ColCount();
                }
        }
        qt.push_back(QtSetHtml(html, qtText, Row.QtRows, Row.QtCols));
    }
    const std::vector<std::string> a = WordsOf(ourText), b = WordsOf(qtText);
    if (a != b) {
        PrintFirstDifference(Row.Name().c_str(), a, b);
        return false;
    }
    if (a.size() != std::size_t(T.Shape == shMerged ? T.Cells : T.Rows * T.Cells) + 2) {
        std::fprintf(stderr, "%s: %zu words read\n", Row.Name().c_str(), a.size());
        return false;
    }
    Row.Ours = Median(ours);
    Row.OursMB = Median(oursMB);
    Row.Qt = Median(qt);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    std::vector<int> sides{50, 100, 200};
    int runs = 5;
    bool plain = true, staggered = true, sized = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sides") && i + 1 < argc) {
            sides.clear();
            std::istringstream in(argv[++i]);
            for (std::string side; std::getline(in, side, ',');)
                sides.push_back(std::max(1, std::atoi(side.c_str())));
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--plain") && i + 1 < argc) {
            plain = std::atoi(argv[++i]) != 0;
        } else if (!std::strcmp(argv[i], "--staggered") && i + 1 < argc) {
            staggered = std::atoi(argv[++i]) != 0;
        } else if (!std::strcmp(argv[i], "--sized") && i + 1 < argc) {
            sized = std::atoi(argv[++i]) != 0;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--sides 50,100,200] [--runs N] [--plain 0|1] [--staggered 0|1] "
                         "[--sized 0|1] [--processes N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    std::sort(sides.begin(), sides.end());

    std::vector<TTable> tables;
    for (TShape shape : {shMerged, shPlain})
        if (shape == shMerged || plain)
            for (int side : sides)
                tables.push_back({shape, side, side});
    if (staggered) {
        tables.push_back({shStaggered, 50, 1000});
        tables.push_back({shStaggered, 200, 200});
    }
    // Each table of rows sized one by one, then the same cells with one
    // boundary each.
    const TTable sizedTables[][2] = {{{shLadder, 1000, 1}, {shPlain, 1000, 1}},
                                     {{shWideLadder, 1000, 1}, {shPlain, 1000, 1}},
                                     {{shJittered, 1000, 10}, {shPlain, 1000, 10}}};
    if (sized)
        for (const auto& pair : sizedTables)
            for (const TTable& table : pair)
                if (std::none_of(tables.begin(), tables.end(), [&](const TTable& T) {
                        return T.Shape == table.Shape && T.Rows == table.Rows && T.Cells == table.Cells;
                    }))
                    tables.push_back(table);
    std::vector<TRow> rows;
    for (const TTable& table : tables) {
        TRow row;
        if (!Measure(table, runs, row)) return 1;
        rows.push_back(row);
    }
    std::printf("%-16s %9s %11s %9s %11s %9s %13s %13s %11s %9s\n", "table", "RTF KB", "ours ms", "ours MB",
                "Qt ms", "ours/Qt", "ours us/pos", "Qt us/pos", "ours", "Qt");
    for (const TRow& r : rows) {
        std::printf("%-16s %9.0f %11.2f %9.1f %11.2f %9.3f %13.3f %13.3f %5dx%-5d %4dx%-4d\n",
                    r.Name().c_str(), double(r.RtfBytes) / 1024, r.Ours, r.OursMB, r.Qt, r.Ours / r.Qt,
                    1000 * r.Ours / r.Positions(), 1000 * r.Qt / r.Positions(), r.OurRows, r.OurCols,
                    r.QtRows, r.QtCols);
        const std::string name = r.Name() + ": ";
        Figure(name + "ours ms, median of the runs", r.Ours);
        Figure(name + "ours MB at the peak, median of the runs", r.OursMB);
        Figure(name + "Qt ms, median of the runs", r.Qt);
        Figure(name + "ours/Qt", r.Ours / r.Qt);
    }
    // The time per position at the largest side against the smallest.
    for (TShape shape : {shMerged, shPlain}) {
        const TRow *first = nullptr, *last = nullptr;
        for (const TRow& r : rows) {
            if (r.Table.Shape != shape || r.Table.Rows != r.Table.Cells) continue;
            if (!first) first = &r;
            last = &r;
        }
        if (!first || first == last) continue;
        const double scale = last->Positions() / first->Positions();
        const double ours = last->Ours / first->Ours / scale, qt = last->Qt / first->Qt / scale;
        const std::string name = std::string(ShapeName(shape)) + ": time per position, side " +
                                 std::to_string(last->Table.Rows) + " / side " +
                                 std::to_string(first->Table.Rows);
        std::printf("%s: ours %.3f, Qt %.3f\n", name.c_str(), ours, qt);
        Figure(name + ", Qt", qt);
        if (shape == shMerged)
            Goal(name + ", ours", ours, 1.5);
        else
            Figure(name + ", ours", ours);
    }
    // Rows sized one by one against the same cells with one boundary each.
    if (sized)
        for (const auto& pair : sizedTables) {
            const TRow *one = nullptr, *plainRow = nullptr;
            for (const TRow& r : rows) {
                if (r.Table.Shape == pair[0].Shape && r.Table.Rows == pair[0].Rows &&
                    r.Table.Cells == pair[0].Cells)
                    one = &r;
                if (r.Table.Shape == shPlain && r.Table.Rows == pair[1].Rows &&
                    r.Table.Cells == pair[1].Cells)
                    plainRow = &r;
            }
            if (!one || !plainRow) continue;
            const double time = one->Ours / plainRow->Ours;
            // A megabyte at least, so that a read held whole in pages the
            // process had makes no ratio of noise.
            const double memory = std::max(one->OursMB, 1.0) / std::max(plainRow->OursMB, 1.0);
            const std::string name = one->Name() + " / " + plainRow->Name();
            std::printf("%s: time %.2f, memory at the peak %.2f\n", name.c_str(), time, memory);
            // The wide ladder's grid has a thousand times the positions of
            // its plain table, which the table item holds.
            if (pair[0].Shape == shWideLadder) {
                Figure(name + ": time", time);
                Figure(name + ": memory at the peak", memory);
            } else {
                Goal(name + ": time", time, 3);
                Goal(name + ": memory at the peak", memory, 3);
            }
        }
    std::printf("%d runs a size, medians; %s\n", runs, LoadAverage().c_str());
    return 0;
}
