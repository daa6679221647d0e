// Patterned rules and tab leaders on paper beside their plain peers: 2,000
// breaks of each style (solid, dotted, dashed, rectangle; widths 1 to 5 by
// turns) and 2,000 lines whose tab draws a leader of dots beside the same
// lines with the dots as a run of text, each document printed through the
// print component into a PDF file. Building the documents is not timed;
// the clock (processor time of the thread) runs from pagination to the file
// written. The documents are
// printed by turns in each round (--runs of them). Prints per document the
// pages, the file's bytes and the median time, with the ratios of bytes and
// time to the peer: solid breaks for the patterned ones, the text runs for
// the leaders. Goal: every time at most 1.5 times the peer's and every
// file at most twice its bytes (a patterned rule writes its pattern beside
// its ends), in every process. Runs in
// several processes and prints each ratio's median and range over them;
// exits 1 when a document's pages differ from its peer's.
//
//   bench_rules_print [--count 2000] [--runs N] [--processes N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "ReportPrinting.h"
#include "bench/BenchRuns.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Printers.h"
#include "richtext/engine/items/RVTextItems.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/print/control/RVPrint.h"

namespace {

constexpr int kMarginMm = 20;
constexpr double kTimeGoal = 1.5, kBytesGoal = 2;
// The tab stop of the leaders' lines, in screen pixels.
constexpr int kTabAt = 400;

// Arial 10 points; paragraph style 1 holds the tab stop with its leader.
std::unique_ptr<TRVStyle> RulesStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    style->TextStyles().Clear();
    TFontInfo& text = *style->TextStyles().Add();
    text.FontName = "Arial";
    text.Size = 10;
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    TRVTabInfo& tab = *style->ParaStyles().Add()->Tabs().Add();
    tab.SetPosition(kTabAt);
    tab.Leader = ".";
    return style;
}

struct TDocument {
    std::string Name;
    // The document it is measured beside; empty for a peer.
    std::string Peer;
    std::function<void(TCustomRVData&)> Build;
};

std::function<void(TCustomRVData&)> Breaks(int Count, TRVBreakStyle Style) {
    return [=](TCustomRVData& Data) {
        for (int i = 0; i < Count; ++i)
            Data.AddBreakEx(uint8_t(1 + i % 5), Style, clNone, 0);
    };
}

// As many dots as the leader of a line draws: the tab's width in dots, less
// one at each end.
int LeaderDots(TRVStyle& Style) {
    TBitmap measure(1, 1);
    TCanvas& canvas = *measure.Canvas();
    Style.ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
    return std::max((kTabAt - canvas.TextWidth(AnsiString("Name"))) / canvas.TextWidth(AnsiString(".")) - 2,
                    1);
}

std::vector<TDocument> Documents(int Count, int Dots) {
    return {
        {"solid breaks", "", Breaks(Count, brkLine)},
        {"dotted breaks", "solid breaks", Breaks(Count, brkDotted)},
        {"dashed breaks", "solid breaks", Breaks(Count, brkDashed)},
        {"rectangle breaks", "solid breaks", Breaks(Count, brkRectangle)},
        {"dots as text", "",
         [=](TCustomRVData& Data) {
             for (int i = 0; i < Count; ++i) {
                 Data.AddTextItem("Name", 0, 0);
                 Data.AddTextItem(AnsiString(std::size_t(Dots), '.'), 0, -1);
                 Data.AddTextItem("Value", 0, -1);
             }
         }},
        {"tab leaders", "dots as text",
         [=](TCustomRVData& Data) {
             for (int i = 0; i < Count; ++i) {
                 Data.AddTextItem("Name", 0, 1);
                 auto tab = std::make_unique<TRVTabItemInfo>(&Data);
                 tab->ParaNo = -1;
                 Data.AddItem("", std::move(tab));
                 Data.AddTextItem("Value", 0, -1);
             }
         }},
    };
}

struct TPrinted {
    int Pages = 0;
    std::uintmax_t Bytes = 0;
    std::vector<double> Ms;
};

// Source printed into the file Pdf: its pages, the processor time into Ms.
int PrintToPdf(TSourceData& Source, const std::string& Pdf, double& Ms) {
    TPrinter& printer = *Printer();
    printer.SetFileName(Pdf);
    const double t0 = ThreadCpuMs();
    int pages = 0;
    {
        TRVPrint print(nullptr);
        print.SetMarginsMM(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
        print.AssignSource(Source);
        pages = print.FormatPages();
        print.Print("Rules", 1, false);
    }
    Ms = ThreadCpuMs() - t0;
    printer.SetFileName("");
    return pages;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    int count = 2000, runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc) {
            count = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--count 2000] [--runs N] [--processes N]\n", argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    Application->Initialize();
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/bench_rules_print." + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    std::unique_ptr<TRVStyle> style = RulesStyle();
    const std::vector<TDocument> documents = Documents(count, LeaderDots(*style));
    std::vector<std::unique_ptr<TSourceData>> sources;
    for (const TDocument& d : documents) {
        sources.push_back(std::make_unique<TSourceData>(style.get()));
        d.Build(*sources.back());
    }
    std::map<std::string, TPrinted> printed;
    // The first round warms fonts and the printer up, and is not counted.
    for (int round = 0; round <= runs; ++round)
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const std::string pdf = folder + "/" + std::to_string(i) + ".pdf";
            double ms = 0;
            TPrinted& p = printed[documents[i].Name];
            p.Pages = PrintToPdf(*sources[i], pdf, ms);
            std::error_code error;
            p.Bytes = std::filesystem::file_size(pdf, error);
            if (round > 0) p.Ms.push_back(ms);
        }
    std::filesystem::remove_all(folder);

    int exitCode = 0;
    std::printf("%-17s %6s %12s %10s %13s %12s\n", "document", "pages", "bytes", "CPU ms", "bytes / peer",
                "ms / peer");
    for (const TDocument& d : documents) {
        const TPrinted& p = printed[d.Name];
        const double ms = Median(p.Ms);
        std::printf("%-17s %6d %12ju %10.1f", d.Name.c_str(), p.Pages, p.Bytes, ms);
        double bytes = 0, time = 0;
        if (!d.Peer.empty()) {
            const TPrinted& peer = printed[d.Peer];
            bytes = double(p.Bytes) / double(std::max<std::uintmax_t>(peer.Bytes, 1));
            time = ms / std::max(Median(peer.Ms), 1e-3);
            std::printf(" %13.2f %12.2f", bytes, time);
            if (p.Pages != peer.Pages) {
                std::printf("  pages differ from the peer's");
                exitCode = 1;
            }
        }
        std::printf("\n");
        Figure(d.Name + ": processor ms, median", ms);
        Figure(d.Name + ": KB", p.Bytes / 1024.0);
        if (!d.Peer.empty()) {
            Goal(d.Name + ": bytes / " + d.Peer, bytes, kBytesGoal);
            Goal(d.Name + ": time / " + d.Peer, time, kTimeGoal);
        }
    }
    std::printf("%d breaks or lines a document, %d rounds, medians; %s\n", count, runs,
                LoadAverage().c_str());
    return exitCode;
}
