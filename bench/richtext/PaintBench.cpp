// Painting a 600 x 400 viewport of the engine's report at the top, in the
// middle and at the end of 10^5 paragraphs on the Qt canvas, beside Qt's
// text document painting the same viewport of the same text, and a hit test
// at each place, in one run. Prints medians in milliseconds and the ratios
// end / top and engine / Qt, the first paint at each place apart (the top's
// is the first of the program: no glyph drawn yet on either side), and
// checks that both viewports hold about the same ink (exit 1 when not).
// Runs in several processes and prints each ratio's median and range.
//
//   bench_richtext_paint [--paragraphs N] [--runs N] [--processes N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "QtLayoutPeer.h"
#include "richtext/engine/layout/CRVFDataCheck.h"

namespace {

constexpr int Width = 600;
constexpr int ViewHeight = 400;
// The two layouts break lines alike but not the same: the ink of the same
// viewport may differ by this much either way.
constexpr double InkTolerance = 1.25;

// The darkness of the bitmap's pixels summed, in pixels of full black, as
// the peer weighs its own.
double Ink(TCanvas& Canvas) {
    double ink = 0;
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < Width; ++x) {
            TColor c = Canvas.Pixel(x, y);
            ink += 1.0 - (GetRValue(c) * 11 + GetGValue(c) * 16 + GetBValue(c) * 5) / 32 / 255.0;
        }
    return ink;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    int paragraphs = 100000, runs = 21;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--paragraphs")) paragraphs = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    if (!processes.IsChild()) return processes.Run();
    std::vector<TReportParagraph> report = MakeReport(paragraphs);
    std::unique_ptr<TQtLayoutPeer> peer = MakeQtLayoutPeer(report);
    peer->LayOut(Width);
    auto style = ReportStyle();
    TBitmap measure(1, 1);
    TBenchData data(style.get(), measure.Canvas(), Width, ViewHeight);
    BuildReport(data, report);
    data.Format();
    if (!CheckFormattedInvariants(data).empty()) {
        std::fprintf(stderr, "the formatted report is not sound\n");
        return 1;
    }
    TBitmap view(Width, ViewHeight);
    TCanvas& canvas = *view.Canvas();
    struct TPlace {
        const char* Name;
        int Top, QtTop;
        double Paint = 0, Qt = 0, Hit = 0;
        double FirstPaint = 0, FirstQt = 0;
        double Ink = 0, QtInk = 0;
    };
    int height = data.DocumentHeight, qtHeight = int(peer->Height());
    TPlace places[] = {{"top", 0, 0},
                       {"middle", height / 2, qtHeight / 2},
                       {"end", height - ViewHeight, qtHeight - ViewHeight}};
    for (TPlace& p : places) {
        std::vector<double> paint, qt, hit;
        for (int r = 0; r < runs; ++r) {
            data.VOffs = p.Top;
            double start = NowMs();
            canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
            canvas.Brush()->SetColor(clWhite);
            canvas.FillRect(Rect(0, 0, Width, ViewHeight));
            data.PaintDocument(canvas, Rect(0, 0, Width, ViewHeight), /*PrintMode=*/false,
                               /*PaintFlag=*/false, /*OnlyWhole=*/false, /*TightStart=*/false);
            view.Image(); // ends the canvas's run: the pixels are drawn
            paint.push_back(NowMs() - start);
            qt.push_back(peer->PaintViewport(p.QtTop, Width, ViewHeight));
            start = NowMs();
            int offs, d;
            for (int k = 0; k < 100; ++k)
                data.FindDrawItemAtPos(37 + k, p.Top + 17 + k * 3, false, offs, d);
            hit.push_back((NowMs() - start) / 100);
        }
        p.Paint = Median(paint);
        p.Qt = Median(qt);
        p.Hit = Median(hit);
        p.FirstPaint = paint.front();
        p.FirstQt = qt.front();
        p.Ink = Ink(canvas);
        p.QtInk = peer->Ink();
    }
    std::printf("%d paragraphs, %d drawing items, viewport %dx%d, %d runs (medians, ms)\n", paragraphs,
                data.DrawItems.Count(), Width, ViewHeight, runs);
    std::printf("%-8s %10s %10s %8s %12s %12s %8s %12s %8s\n", "place", "engine", "Qt", "eng/Qt", "first eng",
                "first Qt", "eng/Qt", "hit test", "ink e/Q");
    bool agree = true;
    for (const TPlace& p : places) {
        double ink = p.Ink / p.QtInk;
        std::printf("%-8s %10.3f %10.3f %8.2f %12.3f %12.3f %8.2f %12.5f %8.2f\n", p.Name, p.Paint, p.Qt,
                    p.Paint / p.Qt, p.FirstPaint, p.FirstQt, p.FirstPaint / p.FirstQt, p.Hit, ink);
        Figure(std::string(p.Name) + ": paint engine/Qt, medians", p.Paint / p.Qt);
        Figure(std::string(p.Name) + ": paint engine/Qt, first", p.FirstPaint / p.FirstQt);
        if (!(ink <= InkTolerance && ink >= 1 / InkTolerance)) {
            std::fprintf(stderr, "%s: the engine's viewport holds %.0f pixels of ink, Qt's %.0f\n", p.Name,
                         p.Ink, p.QtInk);
            agree = false;
        }
    }
    std::printf("end / top: paint %.2f, hit test %.2f\n", places[2].Paint / places[0].Paint,
                places[2].Hit / places[0].Hit);
    std::printf("%s\n", LoadAverage().c_str());
    return agree ? 0 : 1;
}
