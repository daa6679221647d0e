// Reading a table of side 50, 100 and 200 whose every column is one cell
// merged from the first row to the last, as RTF into a document with table
// items, beside Qt's text document reading the same table as HTML (cells
// with rowspan); a plain table of the same sides, every position a cell of
// its own, stands beside for reference. Checks that both sides read the
// same words and that the document and its tables are sound; prints the
// medians, the time per position and the ratio to Qt, then the medians and
// ranges over several processes. The goal: the merged table's time per
// position at the largest side at most 1.5 times that at the smallest, so
// the read grows no faster than the positions. Exits 1 when a read fails
// or the sides disagree.
//
//   bench_merged_tables_read [--sides 50,100,200] [--runs N] [--plain 0|1] [--processes N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The text of a cell: its column in a merged table, its position in a plain one.
std::string CellText(bool Merged, int Row, int Col) {
    return Merged ? "column" + std::to_string(Col) : "r" + std::to_string(Row) + "c" + std::to_string(Col);
}

// A paragraph, the table and a paragraph after it.
std::string TableRtf(int Side, bool Merged) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\pard before\\par\n";
    for (int r = 0; r < Side; ++r) {
        rtf += "\\trowd\\trgaph108";
        for (int c = 0; c < Side; ++c)
            rtf += std::string(!Merged  ? ""
                               : r == 0 ? "\\clvmgf"
                                        : "\\clvmrg") +
                   "\\cellx" + std::to_string(100 * (c + 1));
        rtf += "\\pard\\intbl ";
        for (int c = 0; c < Side; ++c)
            rtf += (!Merged || r == 0 ? CellText(Merged, r, c) : "") + "\\cell ";
        rtf += "\\row\n";
    }
    return rtf + "\\pard after\\par}";
}

std::string TableHtml(int Side, bool Merged) {
    std::string html = "<html><body><p>before</p><table>";
    const std::string span = " rowspan=\"" + std::to_string(Side) + "\"";
    for (int r = 0; r < Side; ++r) {
        html += "<tr>";
        for (int c = 0; c < Side; ++c)
            if (!Merged || r == 0)
                html += "<td" + (Merged ? span : "") + ">" + CellText(Merged, r, c) + "</td>";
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

struct TRow {
    int Side = 0;
    bool Merged = false;
    double Ours = 0, Qt = 0;
    int OurRows = 0, OurCols = 0, QtRows = 0, QtCols = 0;
    std::size_t RtfBytes = 0;
};

// Reads the table Runs times on both sides, turn about; false when a read
// fails or the sides disagree.
bool Measure(int Side, bool Merged, int Runs, TRow& Row) {
    const std::string rtf = TableRtf(Side, Merged), html = TableHtml(Side, Merged);
    Row.Side = Side;
    Row.Merged = Merged;
    Row.RtfBytes = rtf.size();
    std::vector<double> ours, qt;
    std::string ourText, qtText;
    for (int run = 0; run < Runs; ++run) {
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        const double start = NowMs();
        TRVRTFReadResult read = ReadRtfDocument(rtf, options);
        ours.push_back(NowMs() - start);
        if (read.Code != rtf_ec_OK) {
            std::fprintf(stderr, "side %d: the reader answered code %d\n", Side, int(read.Code));
            return false;
        }
        if (run == 0) {
            if (const std::string faults = Faults(*read.Document); !faults.empty()) {
                std::fprintf(stderr, "side %d: %s\n", Side, faults.c_str());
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
        PrintFirstDifference(Merged ? "merged table" : "plain table", a, b);
        return false;
    }
    if (a.size() != std::size_t(Merged ? Side : Side * Side) + 2) {
        std::fprintf(stderr, "side %d: %zu words read\n", Side, a.size());
        return false;
    }
    Row.Ours = Median(ours);
    Row.Qt = Median(qt);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    std::vector<int> sides{50, 100, 200};
    int runs = 5;
    bool plain = true;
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
        } else {
            std::fprintf(stderr, "usage: %s [--sides 50,100,200] [--runs N] [--plain 0|1] [--processes N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    std::sort(sides.begin(), sides.end());

    std::vector<TRow> rows;
    for (bool merged : {true, false}) {
        if (!merged && !plain) continue;
        for (int side : sides) {
            TRow row;
            if (!Measure(side, merged, runs, row)) return 1;
            rows.push_back(row);
        }
    }
    std::printf("%-7s %5s %9s %11s %11s %9s %13s %13s %9s %9s\n", "table", "side", "RTF KB", "ours ms",
                "Qt ms", "ours/Qt", "ours us/pos", "Qt us/pos", "ours", "Qt");
    for (const TRow& r : rows) {
        const double positions = double(r.Side) * r.Side;
        const std::string kind = r.Merged ? "merged" : "plain";
        std::printf("%-7s %5d %9.0f %11.2f %11.2f %9.3f %13.3f %13.3f %4dx%-4d %4dx%-4d\n", kind.c_str(),
                    r.Side, double(r.RtfBytes) / 1024, r.Ours, r.Qt, r.Ours / r.Qt, 1000 * r.Ours / positions,
                    1000 * r.Qt / positions, r.OurRows, r.OurCols, r.QtRows, r.QtCols);
        const std::string name = kind + " " + std::to_string(r.Side) + ": ";
        Figure(name + "ours ms, median of the runs", r.Ours);
        Figure(name + "Qt ms, median of the runs", r.Qt);
        Figure(name + "ours/Qt", r.Ours / r.Qt);
    }
    // The time per position at the largest side against the smallest.
    for (bool merged : {true, false}) {
        const TRow *first = nullptr, *last = nullptr;
        for (const TRow& r : rows) {
            if (r.Merged != merged) continue;
            if (!first) first = &r;
            last = &r;
        }
        if (!first || first == last) continue;
        const double scale = double(last->Side) * last->Side / (double(first->Side) * first->Side);
        const double ours = last->Ours / first->Ours / scale, qt = last->Qt / first->Qt / scale;
        const std::string name = std::string(merged ? "merged" : "plain") + ": time per position, side " +
                                 std::to_string(last->Side) + " / side " + std::to_string(first->Side);
        std::printf("%s: ours %.3f, Qt %.3f\n", name.c_str(), ours, qt);
        Figure(name + ", Qt", qt);
        if (merged)
            Goal(name + ", ours", ours, 1.5);
        else
            Figure(name + ", ours", ours);
    }
    std::printf("%d runs a size, medians; %s\n", runs, LoadAverage().c_str());
    return 0;
}
