// The HTML importer: the testee report of the testing core (with its 630 x
// 504 chart) and 1, 10 and 100 report units (a heading, paragraphs with
// bold and italic runs, a list, a 5 x 10 table and a picture) imported and
// formatted, beside Qt's text document reading and laying out the same
// HTML, in one run: a fresh importer and document each round on both sides.
// Prints each side's first round and warm medians with the ratio engine /
// Qt, then the same over several processes (median and range); exits 1
// when the two documents' plain texts differ beyond the known differences.
//
//   bench_html_import [--runs N] [--processes N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--processes N]\n", argv[0]);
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
    rows.push_back(Measure("testee report", testee, AnsiToUtf8(testee), runs, canvas));
    for (int units : {1, 10, 100}) {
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
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return agree ? 0 : 1;
}
