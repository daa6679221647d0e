// The HTML importer: the testee report of the testing core (with its 630 x
// 504 chart) and 1, 10 and 100 report units (a heading, paragraphs with
// bold and italic runs, a list, a 5 x 10 table and a picture) imported and
// formatted, beside Qt's text document reading and laying out the same
// HTML, in one run: a fresh importer and document each round on both sides.
// Prints each side's first round and warm medians with the ratio engine /
// Qt, then the same over several processes (median and range); exits 1
// when the two documents' plain texts differ beyond the known differences.
// Then the steadiness of each phase: the testee report copied 100 times,
// read and laid out in rounds of one process, each phase's wall and
// processor time and page faults a round on both sides, and the spread of
// the later rounds (range over median). --give-back hands the heap's free
// memory back to the system before each phase, as a print that freed much
// does, so that each phase faults its memory in again.
//
//   bench_html_import [--runs N] [--steady-rounds N] [--copies N] [--steady-only]
//                     [--give-back] [--processes N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "QtHtmlPeer.h"
#include "bench/BenchDatabases.h"
#include "core/Calc_Unit.h"
#include "core/DataMod.h"
#include "platform/win/Module.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/html/rvhtmlimport.h"

namespace {

constexpr int Width = 600;

void WriteBmp(const std::string& Path, int W, int H) {
    TRVBitmapImage image(W, H);
    image.Fill(clWhite);
    TRVMemoryStream stream;
    image.SaveToStream(stream);
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
}

// Units of the kind of report the peer harness builds.
std::string ReportUnits(int Units, const std::string& Picture) {
    std::string html;
    for (int u = 0; u < Units; ++u) {
        std::string n = std::to_string(u + 1);
        html += "<h2>Section " + n + "</h2>\n";
        for (int p = 0; p < 3; ++p)
            html += "<p>The motivation of unit " + n +
                    " is described here with <b>bold words</b> and "
                    "<i>italic remarks</i>, followed by plain text that wraps over more than one line "
                    "of the page so that the layout has some work to do.</p>\n";
        html += "<ul>";
        for (int i = 0; i < 4; ++i)
            html += "<li><b>Scale " + std::to_string(i) + ".</b> a leading motive<br></li>";
        html += "</ul>\n<table border=\"1\" cellpadding=\"4\" width=\"100%\">";
        for (int r = 0; r < 10; ++r) {
            html += "<tr>";
            for (int c = 0; c < 5; ++c)
                html += "<td>cell " + std::to_string(r) + "." + std::to_string(c) + "</td>";
            html += "</tr>";
        }
        html += "</table>\n<p align=\"center\"><img src=\"" + Picture + "\"></p>\n";
    }
    return html;
}

// What the two sides are known to write differently in their plain text:
// the engine writes a list's bullet ("*", "o") and a horizontal rule (a line of
// dashes), Qt's plain text has neither; Qt stands a picture for U+FFFC, the
// engine has nothing. White space (line breaks between paragraphs and table
// cells, non-breaking spaces) is compared as word breaks.
const std::u16string KnownDifferences = u"\u2022\u00b7\ufffc";

struct TRow {
    std::string Name;
    std::vector<double> Engine, Qt;
    bool TextsAgree = true;
};

// A fresh importer and document, as Qt's side gets a fresh document; both
// are let go of outside the clock, as on Qt's side.
double ImportAndFormat(const std::string& Html, TCanvas& Canvas, std::string& PlainText,
                       std::string& Warning) {
    TRVStyle style(nullptr);
    const double start = NowMs();
    auto data = std::make_unique<TBenchData>(&style, &Canvas);
    data->Options = RVDefaultOptions | rvoTagsArePChars;
    auto importer = std::make_unique<TRvHtmlImporter>(nullptr);
    importer->Document = data.get();
    importer->ImportHtml(Html);
    data->Format();
    const double ms = NowMs() - start;
    if (!importer->Warnings.empty()) Warning = importer->Warnings[0];
    TRVMemoryStream text;
    data->SaveTextStream("", text, 80, false, false, true, false);
    WideString wide(std::size_t(text.Size() / 2), u'\0');
    std::memcpy(wide.data(), text.Memory(), wide.size() * 2);
    PlainText = WideToUtf8(wide);
    return ms;
}

// Rounds alternate which side goes first, so that both meet fresh and warm
// memory alike; the first round of each is kept apart from the rest.
TRow Measure(const std::string& Name, const std::string& Cp1251Html, const std::string& Utf8Html, int Runs,
             TCanvas& Canvas) {
    TRow row;
    row.Name = Name;
    for (int run = 0; run < Runs; ++run) {
        std::string engineText, qtText, warning;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (run % 2 == 0))
                row.Engine.push_back(ImportAndFormat(Cp1251Html, Canvas, engineText, warning));
            else
                row.Qt.push_back(QtSetHtmlAndLayOut(Utf8Html, Width, qtText));
        }
        if (!warning.empty() && run == 0) std::fprintf(stderr, "%s: %s\n", Name.c_str(), warning.c_str());
        if (run == 0) {
            const std::vector<std::string> engineWords =
                WithoutMarkersAndRules(WordsOf(engineText, KnownDifferences));
            const std::vector<std::string> qtWords =
                WithoutMarkersAndRules(WordsOf(qtText, KnownDifferences));
            row.TextsAgree = engineWords == qtWords;
            if (!row.TextsAgree)
                PrintFirstDifference((Name + ": the plain texts differ (engine, then Qt)").c_str(),
                                     engineWords, qtWords);
        }
    }
    return row;
}

std::vector<double> Warm(const std::vector<double>& V) {
    return V.size() > 1 ? std::vector<double>(V.begin() + 1, V.end()) : V;
}

// One phase's wall and processor time and page faults, a round each.
struct TPhaseRounds {
    const char* Name;
    std::vector<double> Ms, CpuMs, Faults;
};

// The heap's bytes in use, for what a document holds once read.
double HeapInUseKb() {
    return double(mallinfo2().uordblks) / 1024;
}

// Reading the HTML and laying it out, timed apart on both sides in rounds
// of one process, each side first every other round.
std::vector<TPhaseRounds> MeasurePhases(const std::string& Cp1251Html, const std::string& Utf8Html,
                                        int Rounds, TCanvas& Canvas, bool GiveBack,
                                        std::vector<double>& DocumentKb) {
    std::vector<TPhaseRounds> phases{{"engine import", {}, {}, {}},
                                     {"engine format", {}, {}, {}},
                                     {"qt setHtml", {}, {}, {}},
                                     {"qt layout", {}, {}, {}}};
    auto add = [&](int Phase, double Ms, double CpuMs, long Faults) {
        phases[std::size_t(Phase)].Ms.push_back(Ms);
        phases[std::size_t(Phase)].CpuMs.push_back(CpuMs);
        phases[std::size_t(Phase)].Faults.push_back(double(Faults));
    };
    for (int round = 0; round < Rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            if (GiveBack) malloc_trim(0);
            if ((side == 0) == (round % 2 == 0)) {
                TRVStyle style(nullptr);
                const double heap = HeapInUseKb();
                long faults = PageFaults();
                double cpu = ThreadCpuMs(), start = NowMs();
                auto data = std::make_unique<TBenchData>(&style, &Canvas);
                data->Options = RVDefaultOptions | rvoTagsArePChars;
                auto importer = std::make_unique<TRvHtmlImporter>(nullptr);
                importer->Document = data.get();
                importer->ImportHtml(Cp1251Html);
                add(0, NowMs() - start, ThreadCpuMs() - cpu, PageFaults() - faults);
                importer.reset();
                DocumentKb.push_back(HeapInUseKb() - heap);
                if (GiveBack) malloc_trim(0);
                faults = PageFaults();
                cpu = ThreadCpuMs();
                start = NowMs();
                data->Format();
                add(1, NowMs() - start, ThreadCpuMs() - cpu, PageFaults() - faults);
            } else {
                const TQtHtmlPhases qt = QtSetHtmlAndLayOutPhases(Utf8Html, Width, GiveBack);
                add(2, qt.ReadMs, qt.ReadCpuMs, qt.ReadFaults);
                add(3, qt.LayOutMs, qt.LayOutCpuMs, qt.LayOutFaults);
            }
        }
    }
    return phases;
}

void PrintPhases(const std::string& Name, const std::vector<TPhaseRounds>& Phases,
                 const std::vector<double>& DocumentKb) {
    std::printf("\n%s, rounds of one process: wall ms / processor ms (page faults)\n%6s", Name.c_str(),
                "round");
    for (const TPhaseRounds& p : Phases)
        std::printf(" %26s", p.Name);
    std::printf("\n");
    for (std::size_t r = 0; r < Phases[0].Ms.size(); ++r) {
        std::printf("%6zu", r + 1);
        for (const TPhaseRounds& p : Phases)
            std::printf(" %8.1f / %6.1f (%6.0f)", p.Ms[r], p.CpuMs[r], p.Faults[r]);
        std::printf("\n");
    }
    std::printf("%-16s %9s %9s %9s %9s %10s %10s %12s\n", "after the first", "min ms", "median", "max ms",
                "spread", "cpu median", "cpu spread", "faults/round");
    for (const TPhaseRounds& p : Phases) {
        const TSpread t = SpreadOf(Warm(p.Ms)), c = SpreadOf(Warm(p.CpuMs));
        const double spread = (t.Max - t.Min) / t.Median, cpuSpread = (c.Max - c.Min) / c.Median,
                     faults = Median(Warm(p.Faults));
        std::printf("%-16s %9.1f %9.1f %9.1f %9.3f %10.1f %10.3f %12.0f\n", p.Name, t.Min, t.Median, t.Max,
                    spread, c.Median, cpuSpread, faults);
        Figure(Name + ": " + p.Name + " spread (range/median)", spread);
        Figure(Name + ": " + p.Name + " processor time spread", cpuSpread);
        Figure(Name + ": " + p.Name + " ms, median", t.Median);
        Figure(Name + ": " + p.Name + " page faults a round, median", faults);
    }
    const double documentKb = Median(DocumentKb);
    std::printf("the engine's document holds %.0f KB of the heap once read\n", documentKb);
    Figure(Name + ": engine document KB on the heap", documentKb);
    std::printf("spread: (max - min) / median over the rounds after the first; processor time: the "
                "thread's own, which other processes' load leaves out; %s\n",
                LoadAverage().c_str());
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    int runs = 15, steadyRounds = 11, copies = 100;
    bool steadyOnly = false, giveBack = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--steady-rounds") && i + 1 < argc) {
            steadyRounds = std::max(2, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--copies") && i + 1 < argc) {
            copies = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--steady-only")) {
            steadyOnly = true;
        } else if (!std::strcmp(argv[i], "--give-back")) {
            giveBack = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--steady-rounds N] [--copies N] [--steady-only] "
                         "[--give-back] [--processes N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    std::string error;
    std::filesystem::path folder = CopyBuildDatabases("luvora-html-bench", LUVORA_DB_DIR, error);
    if (folder.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
    SetModuleFileNameOverride((folder / "luvora").string());
    std::string charts = folder.string() + "/";
    WriteBmp(charts + "TmpLuvChart.bmp", 630, 504);
    WriteBmp(charts + "picture.bmp", 200, 150);
    AnsiString testee;
    {
        auto dm = std::make_unique<TMain_DataModule>(nullptr);
        if (dm->StartupFailed()) {
            std::fprintf(stderr, "the data module did not start\n");
            return 1;
        }
        TUser u;
        u.FIO = Utf8ToAnsi("Иванов Иван Иванович");
        u.AGE = 41;
        u.Job = Utf8ToAnsi("Завод");
        TTestData t;
        t.DATETEST = 45000;
        t.TESTDURATION = 1500;
        TTestResult r;
        r.SetAnswers("3333131444333331113444311134");
        r.BuildReport(u, t, charts, testee);
    }
    // The engine measures on the Qt canvas of a bitmap, as a view paints.
    TBitmap bitmap(1, 1);
    TCanvas& canvas = *bitmap.Canvas();
    std::vector<TRow> rows;
    // The program's own report is the main case.
    if (!steadyOnly) rows.push_back(Measure("testee report", testee, AnsiToUtf8(testee), runs, canvas));
    for (int units : {1, 10, 100}) {
        if (steadyOnly) break;
        std::string html = ReportUnits(units, charts + "picture.bmp");
        rows.push_back(Measure(std::to_string(units) + (units == 1 ? " unit" : " units"), html, html,
                               units == 100 ? std::min(runs, 7) : runs, canvas));
    }
    std::printf("%-14s %11s %11s %11s %11s %9s %9s %6s\n", "document", "engine 1st", "qt 1st", "engine ms",
                "qt ms", "1st ratio", "ratio", "text");
    bool agree = true;
    for (const TRow& r : rows) {
        const double e1 = r.Engine[0], q1 = r.Qt[0], e = Median(Warm(r.Engine)), q = Median(Warm(r.Qt));
        std::printf("%-14s %11.2f %11.2f %11.2f %11.2f %9.3f %9.3f %6s\n", r.Name.c_str(), e1, q1, e, q,
                    e1 / q1, e / q, r.TextsAgree ? "same" : "DIFFER");
        Figure(r.Name + ": engine ms, first round", e1);
        Figure(r.Name + ": qt ms, first round", q1);
        Figure(r.Name + ": engine/qt, first round", e1 / q1);
        Figure(r.Name + ": engine ms, warm median", e);
        Figure(r.Name + ": qt ms, warm median", q);
        Figure(r.Name + ": engine/qt, warm medians", e / q);
        agree = agree && r.TextsAgree;
    }
    std::printf("first: each side's first round (fresh document and importer each round); ms: warm "
                "medians; %s\n",
                LoadAverage().c_str());
    {
        // The report is a fragment without html or body: copies follow each other.
        AnsiString copied;
        for (int c = 0; c < copies; ++c)
            copied += testee;
        std::vector<double> documentKb;
        const std::vector<TPhaseRounds> phases =
            MeasurePhases(copied, AnsiToUtf8(copied), steadyRounds, canvas, giveBack, documentKb);
        PrintPhases("report x" + std::to_string(copies), phases, documentKb);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return agree ? 0 : 1;
}
