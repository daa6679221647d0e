// The viewer beside a read-only Qt text edit, in one run on the same text
// of about 1,000 pages: opening it (format and first paint of a 600 x 400
// window), scrolling to the end and painting, and a resize to 520 x 400.
// Prints the medians, each ratio viewer / Qt, and how long the viewer then
// idles until it has formatted the rest of the text in the background
// (the layout is checked after that).
//
//   bench_richtext_viewer [--runs N] [--pages N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchDocument.h"
#include "QtViewerPeer.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/engine/layout/CRVFDataCheck.h"
#include "richtext/engine/view/ZoroZudo.h"

namespace {

constexpr int Width = 600;
constexpr int Height = 400;
constexpr int NewWidth = 520;
// About a page of text a paragraph pair: 90 words, some 600 characters.
constexpr int ParagraphsPerPage = 5;
// How long a window may idle for its work in the background at most.
constexpr double MaxIdleMs = 5000;

std::vector<AnsiString> Paragraphs(int Pages) {
    std::vector<AnsiString> out;
    for (const TReportParagraph& p : MakeReport(Pages * ParagraphsPerPage)) {
        std::u16string text;
        for (const TReportRun& run : p.Runs)
            text += run.Text;
        out.push_back(WideToAnsi(text));
    }
    return out;
}

std::u16string PlainText(const std::vector<AnsiString>& Text) {
    std::u16string all;
    for (const AnsiString& p : Text)
        all += AnsiToWide(p) + u"\n";
    return all;
}

// The window shows what it holds now: the events that paint it have run.
void Paint(TZoroZudo& Viewer) {
    Application->ProcessMessages();
    Viewer.Invalidate();
    Viewer.Update();
}

// Runs the message loop until the viewer's text is formatted to the end;
// answers how long that took.
double IdleUntilFormatted(TZoroZudo& Viewer) {
    const double start = NowMs();
    while (!Viewer.RVData()->IsFormattingComplete() && NowMs() - start < MaxIdleMs) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return NowMs() - start;
}

void Check(TZoroZudo& Viewer, const char* When) {
    if (!Viewer.RVData()->IsFormattingComplete())
        std::fprintf(stderr, "%s: the text was not formatted to the end\n", When);
    AnsiString faults = CheckFormattedInvariants(*Viewer.RVData());
    if (!faults.empty()) std::fprintf(stderr, "%s: the layout is not sound: %s\n", When, faults.c_str());
}

struct TTimes {
    std::vector<double> Open, Scroll, Resize, Idle;
};

void RunViewer(const std::vector<AnsiString>& Text, TRVStyle& Style, TTimes& Times) {
    TForm form(nullptr);
    form.SetBounds(0, 0, Width, Height);
    const double start = NowMs();
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(TAlign::alClient);
    viewer->SetStyle(&Style);
    form.Show();
    for (const AnsiString& p : Text)
        viewer->RVData()->AddTextItem(p, 0, 0);
    viewer->FormatDocument();
    Paint(*viewer);
    Times.Open.push_back(NowMs() - start);

    double t = NowMs();
    viewer->Perform(WM_KEYDOWN, VK_END, 0);
    Paint(*viewer);
    Times.Scroll.push_back(NowMs() - t);

    t = NowMs();
    form.SetBounds(0, 0, NewWidth, Height);
    Paint(*viewer);
    Times.Resize.push_back(NowMs() - t);
    if (viewer->VScrollPosition() == 0) std::fprintf(stderr, "the viewer did not scroll\n");
    Times.Idle.push_back(IdleUntilFormatted(*viewer));
    Check(*viewer, "after the resize");
}

void RunQt(const std::u16string& Text, TTimes& Times) {
    auto peer = MakeQtViewerPeer(Width, Height);
    Times.Open.push_back(peer->OpenAndPaint(Text));
    Times.Scroll.push_back(peer->ScrollToEndAndPaint());
    Times.Resize.push_back(peer->ResizeAndPaint(NewWidth, Height));
    peer->Close();
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5, pages = 1000;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--pages") && i + 1 < argc)
            pages = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--pages N]\n", argv[0]);
            return 2;
        }
    }
    Application->Initialize();
    const std::vector<AnsiString> text = Paragraphs(pages);
    const std::u16string plain = PlainText(text);
    // Arial 10 points, as the Qt peer's font.
    std::unique_ptr<TRVStyle> style = ReportStyle();
    TTimes viewer, qt;
    // Alternating rounds, so that both see the same machine load.
    for (int r = 0; r < runs; ++r) {
        RunViewer(text, *style, viewer);
        RunQt(plain, qt);
    }
    std::printf("%-28s %12s %12s %8s\n", "step (ms, median)", "viewer", "QTextEdit", "ratio");
    auto row = [](const char* Name, const std::vector<double>& V, const std::vector<double>& Q) {
        const double v = Median(V), q = Median(Q);
        std::printf("%-28s %12.1f %12.1f %8.2f\n", Name, v, q, v / q);
    };
    row("open and first paint", viewer.Open, qt.Open);
    row("scroll to the end, paint", viewer.Scroll, qt.Scroll);
    row("resize, paint", viewer.Resize, qt.Resize);
    std::printf("the viewer idled %.1f ms until the rest was formatted\n", Median(viewer.Idle));
    return 0;
}
