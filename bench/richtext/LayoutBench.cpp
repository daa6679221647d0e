// The engine's layout beside Qt's text document, in one run on the same
// report at 10^3, 10^4 and 10^5 paragraphs: a full format, a change of
// width, and one character typed in the middle (a partial re-format for the
// engine). Checks that both hold the same text in about as many lines, and
// prints the medians, the cost per paragraph, each ratio engine / Qt and
// the slowest character typed, then the ratios over several processes
// (median and range); exits 1 when the two sides disagree.
//
//   bench_richtext_layout [--sizes 1000,10000,100000] [--runs N] [--processes N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "QtLayoutPeer.h"
#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/layout/CRVFDataCheck.h"

namespace {

constexpr int Width = 600;
constexpr int NewWidth = 520;

int64_t EngineLines(const TBenchData& Data) {
    int64_t lines = 0;
    for (int i = 0; i < Data.DrawItems.Count(); ++i)
        if (Data.DrawItems[i]->FromNewLine) ++lines;
    return lines;
}

int64_t EngineCharacters(const TBenchData& Data) {
    int64_t chars = 0;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (Data.GetItemStyle(i) >= 0) chars += Data.ItemLength(i);
    return chars;
}

struct TResult {
    int Paragraphs = 0;
    double Full = 0, QtFull = 0, Width = 0, QtWidth = 0, Type = 0, QtType = 0, TypeMax = 0;
    int64_t Lines = 0, QtLines = 0;
};

bool Agree(const char* What, int64_t Engine, int64_t Qt, double Tolerance) {
    double difference = std::abs(double(Engine - Qt)) / std::max<double>(double(Qt), 1);
    if (difference <= Tolerance) return true;
    std::fprintf(stderr, "%s differ: engine %lld, Qt %lld\n", What, (long long)Engine, (long long)Qt);
    return false;
}

TResult Measure(int Paragraphs, int Runs, TCanvas& Canvas, bool& Agreed) {
    TResult r;
    r.Paragraphs = Paragraphs;
    std::vector<TReportParagraph> report = MakeReport(Paragraphs);
    auto style = ReportStyle();
    TBenchData data(style.get(), &Canvas);
    BuildReport(data, report);
    std::unique_ptr<TQtLayoutPeer> qt = MakeQtLayoutPeer(report);
    if (!Agree("characters", EngineCharacters(data), qt->Characters(), 0)) Agreed = false;

    // Full format, and Qt's first layout; then the same again.
    std::vector<double> full, qtFull;
    for (int run = 0; run < Runs; ++run) {
        data.ClientWidth = Width;
        double start = NowMs();
        data.Format();
        full.push_back(NowMs() - start);
        qtFull.push_back(qt->LayOut(Width));
        if (run + 1 < Runs) qt->LayOut(NewWidth); // the next layout starts from another width
    }
    r.Full = Median(full);
    r.QtFull = Median(qtFull);
    if (Paragraphs <= 10000) {
        AnsiString faults = CheckRVDataInvariants(data) + CheckFormattedInvariants(data);
        if (!faults.empty()) {
            std::fprintf(stderr, "the document is not sound: %s\n", faults.c_str());
            Agreed = false;
        }
    }
    r.Lines = EngineLines(data);
    r.QtLines = qt->Lines();
    if (!Agree("lines", r.Lines, r.QtLines, 0.05)) Agreed = false;

    // A change of width, as a resized window formats again.
    std::vector<double> widths, qtWidths;
    for (int run = 0; run < Runs; ++run) {
        int width = run % 2 == 0 ? NewWidth : Width;
        data.ClientWidth = width;
        double start = NowMs();
        data.FormatDocument(/*Preserve=*/true, /*Force=*/false, /*NoScroll=*/false, /*Depth=*/0, nullptr,
                            /*OnlyTail=*/false, /*ItemFlagB=*/false, /*ItemFlagA=*/false);
        widths.push_back(NowMs() - start);
        qtWidths.push_back(qt->LayOut(width));
    }
    r.Width = Median(widths);
    r.QtWidth = Median(qtWidths);

    // One character typed into paragraphs around the middle.
    std::vector<double> types, qtTypes;
    int typed = 0;
    for (int i = 0; typed < std::max(Runs, 21); ++i) {
        int paragraph = Paragraphs / 2 + i;
        // The paragraph's first text item and its drawing items.
        int itemNo = -1, seen = -1;
        for (int k = 0; k < data.ItemCount(); ++k) {
            if (data.IsParaStart(k)) ++seen;
            if (seen == paragraph && data.GetItemStyle(k) >= 0) {
                itemNo = k;
                break;
            }
            if (seen > paragraph) break;
        }
        if (itemNo < 0) continue;
        int first, last = -1;
        data.GetItemFirstDrawItem(itemNo, first);
        for (last = first; last + 1 < data.DrawItems.Count() && data.DrawItems[last + 1]->ItemNo == itemNo;)
            ++last;
        AnsiString text = data.GetItemText(itemNo);
        text.insert(text.size() / 2, "x");
        double start = NowMs();
        data.ItemList->SetString(itemNo, text);
        data.FormatParasOfDrawItems(first, last, false, 0);
        types.push_back(NowMs() - start);
        qtTypes.push_back(qt->TypeCharacter(paragraph));
        ++typed;
    }
    r.Type = Median(types);
    r.TypeMax = *std::max_element(types.begin(), types.end());
    r.QtType = Median(qtTypes);
    if (!Agree("characters after typing", EngineCharacters(data), qt->Characters(), 0)) Agreed = false;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    std::vector<int> sizes{1000, 10000, 100000};
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            sizes.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                sizes.push_back(std::atoi(item.c_str()));
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--sizes 1000,10000,100000] [--runs N] [--processes N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    // The engine measures on the Qt canvas of a bitmap, as a view paints.
    TBitmap bitmap(1, 1);
    TCanvas& canvas = *bitmap.Canvas();
    bool agreed = true;
    std::printf("%10s %10s %10s %8s %9s %10s %10s %8s %9s %9s %8s %9s %9s %9s\n", "paragraphs", "lines",
                "qt lines", "full ms", "qt ms", "full/qt", "us/para", "width ms", "qt ms", "width/qt",
                "type ms", "qt ms", "type/qt", "type max");
    for (int size : sizes) {
        // The largest size once: its measurements are long enough.
        TResult r = Measure(size, size >= 100000 ? std::min(runs, 3) : runs, canvas, agreed);
        std::printf(
            "%10d %10lld %10lld %8.1f %9.1f %10.3f %10.2f %8.1f %9.1f %9.3f %8.3f %9.3f %9.3f %9.3f\n",
            r.Paragraphs, (long long)r.Lines, (long long)r.QtLines, r.Full, r.QtFull, r.Full / r.QtFull,
            1000.0 * r.Full / r.Paragraphs, r.Width, r.QtWidth, r.Width / r.QtWidth, r.Type, r.QtType,
            r.Type / r.QtType, r.TypeMax);
        std::fflush(stdout);
        const std::string label = std::to_string(size) + " paragraphs: ";
        Figure(label + "full format engine/qt", r.Full / r.QtFull);
        Figure(label + "width change engine/qt", r.Width / r.QtWidth);
        Figure(label + "one character engine/qt", r.Type / r.QtType);
    }
    if (!agreed) {
        std::fprintf(stderr, "the engine and Qt do not agree on the report\n");
        return 1;
    }
    std::printf("%s\n", LoadAverage().c_str());
    return 0;
}
