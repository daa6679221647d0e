// Saving the report-shaped document as HTML with CSS: its text alone into
// memory, and the whole report as the file a user saves, with its chart
// written beside as JPEG (which should take nearly all the time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

#include "RVReportDocument.h"

namespace {

void BM_SaveReportTextHtml(benchmark::State& State) {
    auto style = MakeReportStyle();
    TTestRVData data(style.get());
    // Twenty reports one after the other: a few pages of text.
    for (int i = 0; i < 20; ++i)
        BuildReport(data);
    for (int i = data.ItemCount() - 1; i >= 0; --i)
        if (data.GetItemStyle(i) == rvsPicture) data.DeleteItems(i, 1);
    TRVMemoryStream stream;
    for (auto _ : State) {
        stream.SetSize(0);
        int images = 0;
        TColor current = clNone;
        if (!data.SaveHtmlCss(stream, "", "", "", "", "", "", rvhsUTF8, clWhite, current, images, 0, 0, 0, 0,
                              nullptr, nullptr))
            State.SkipWithError("save failed");
        benchmark::DoNotOptimize(stream.Memory());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * stream.Size());
    State.counters["html_bytes"] = double(stream.Size());
}
BENCHMARK(BM_SaveReportTextHtml)->Unit(benchmark::kMicrosecond);

void BM_SaveReportHtmlFile(benchmark::State& State) {
    auto style = MakeReportStyle();
    TTestRVData data(style.get());
    BuildReport(data);
    char folder[] = "/tmp/bench_html_writer_XXXXXX";
    if (!mkdtemp(folder)) {
        State.SkipWithError("no temporary folder");
        return;
    }
    std::string name = std::string(folder) + "/report.html";
    for (auto _ : State) {
        int images = 0;
        if (!data.SaveHtmlCssFile(name, "", "img", "", "", rvhsOverwriteImages, clWhite, images))
            State.SkipWithError("save failed");
    }
    std::remove(name.c_str());
    std::remove((std::string(folder) + "/img1.jpg").c_str());
    rmdir(folder);
}
BENCHMARK(BM_SaveReportHtmlFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
