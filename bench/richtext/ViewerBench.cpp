// The viewer beside a read-only Qt text edit, in one run on the same text
// of about 1,000 pages: opening it (format and first paint of a 600 x 400
// window); then, with each side's whole text laid out before the clock
// starts, a resize to 520 x 400 at the top, scrolling to the end (both
// sides must then show the text's last line) and a resize back to 600 x
// 400 at the end, each painted. Prints the medians, each ratio viewer / Qt,
// how long the viewer idles after opening until it has formatted the rest
// of the text in the background, the resize at the end with the text
// formatted to its end on both sides (Qt formats it before painting) as a
// reference, and the same over several processes
// (median and range); exits 1 when a side does not show the last line at
// the end or the viewer's layout is not sound.
//
//   bench_richtext_viewer [--runs N] [--pages N] [--processes N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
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
// How long a window may idle for its work in the background at most, on a
// quiet machine.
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

// The same paragraphs for Qt, without an empty one after the last.
std::u16string PlainText(const std::vector<AnsiString>& Text) {
    std::u16string all;
    for (const AnsiString& p : Text)
        all += (all.empty() ? u"" : u"\n") + AnsiToWide(p);
    return all;
}

// Set when a side fails a check; the process then exits 1.
bool Failed = false;

void Fail(const char* Side, const char* What) {
    std::fprintf(stderr, "%s: %s\n", Side, What);
    Failed = true;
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
    while (!Viewer.RVData()->IsFormattingComplete() && NowMs() - start < MaxIdleMs * BenchPatience()) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return NowMs() - start;
}

void Check(TZoroZudo& Viewer, const char* When) {
    if (!Viewer.RVData()->IsFormattingComplete()) Fail(When, "the text was not formatted to the end");
    AnsiString faults = CheckFormattedInvariants(*Viewer.RVData());
    if (!faults.empty()) Fail(When, ("the layout is not sound: " + faults).c_str());
}

// True when the window shows the bottom of the text's last line; the middle
// of the text may still be estimated.
bool ShowsLastLine(TZoroZudo& Viewer) {
    TZoroZudoRVData& data = *Viewer.RVData();
    const int count = data.DrawItems.Count();
    if (count == 0) return false;
    const TRVDrawLineInfo& last = *data.DrawItems[count - 1];
    const int offset = data.GetVOffs();
    const int bottom = last.Top + last.Height;
    return last.ItemNo == data.ItemCount() - 1 && bottom > offset && bottom <= offset + data.GetHeight();
}

struct TTimes {
    std::vector<double> Open, ResizeTop, Scroll, ResizeEnd, IdleAfterOpen, IdleAfterResize,
        IdleAfterResizeEnd;
};

// A fresh viewer opened, then idle until it has formatted the rest.
void RunViewerIdle(const std::vector<AnsiString>& Text, TRVStyle& Style, TTimes& Times) {
    TForm form(nullptr);
    form.SetBounds(0, 0, Width, Height);
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(TAlign::alClient);
    viewer->SetStyle(&Style);
    form.Show();
    for (const AnsiString& p : Text)
        viewer->RVData()->AddTextItem(p, 0, 0);
    viewer->FormatDocument();
    Paint(*viewer);
    Times.IdleAfterOpen.push_back(IdleUntilFormatted(*viewer));
    Check(*viewer, "viewer, idle after opening");
}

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
    IdleUntilFormatted(*viewer);

    double t = NowMs();
    form.SetBounds(0, 0, NewWidth, Height);
    Paint(*viewer);
    Times.ResizeTop.push_back(NowMs() - t);
    Times.IdleAfterResize.push_back(IdleUntilFormatted(*viewer));
    Check(*viewer, "viewer, after the resize at the top");

    t = NowMs();
    viewer->Perform(WM_KEYDOWN, VK_END, 0);
    Paint(*viewer);
    Times.Scroll.push_back(NowMs() - t);
    if (!ShowsLastLine(*viewer)) Fail("viewer", "the last line is not shown after scrolling to the end");

    t = NowMs();
    form.SetBounds(0, 0, Width, Height);
    Paint(*viewer);
    Times.ResizeEnd.push_back(NowMs() - t);
    Times.IdleAfterResizeEnd.push_back(IdleUntilFormatted(*viewer));
    Check(*viewer, "viewer, after the resize at the end");
}

void RunQt(const std::u16string& Text, TTimes& Times) {
    auto peer = MakeQtViewerPeer(Width, Height);
    Times.Open.push_back(peer->OpenAndPaint(Text));
    peer->FinishLayout();
    Times.ResizeTop.push_back(peer->ResizeAndPaint(NewWidth, Height));
    peer->FinishLayout();
    Times.Scroll.push_back(peer->ScrollToEndAndPaint());
    if (!peer->ShowsLastLine()) Fail("QTextEdit", "the last line is not shown after scrolling to the end");
    Times.ResizeEnd.push_back(peer->ResizeAndPaint(Width, Height));
    peer->Close();
}

std::vector<double> WithoutFirst(const std::vector<double>& V) {
    return V.size() > 1 ? std::vector<double>(V.begin() + 1, V.end()) : V;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    int runs = 5, pages = 1000;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--pages") && i + 1 < argc)
            pages = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--pages N] [--processes N]\n", argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    Application->Initialize();
    const std::vector<AnsiString> text = Paragraphs(pages);
    const std::u16string plain = PlainText(text);
    // Arial 10 points, as the Qt peer's font.
    std::unique_ptr<TRVStyle> style = ReportStyle();
    TTimes viewer, qt;
    // Alternating rounds, so that both see the same machine load, each side
    // first every other round, so that both meet fresh and warm memory.
    for (int r = 0; r < runs; ++r) {
        if (r % 2 == 0) RunViewer(text, *style, viewer);
        RunQt(plain, qt);
        if (r % 2 == 1) RunViewer(text, *style, viewer);
        RunViewerIdle(text, *style, viewer);
    }
    std::printf("%-28s %10s %10s %7s %10s %10s %7s\n", "step (ms)", "viewer 1st", "Qt 1st", "ratio", "viewer",
                "QTextEdit", "ratio");
    auto row = [](const char* Name, const std::vector<double>& V, const std::vector<double>& Q) {
        const double v = Median(WithoutFirst(V)), q = Median(WithoutFirst(Q));
        std::printf("%-28s %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f\n", Name, V[0], Q[0], V[0] / Q[0], v, q,
                    v / q);
        Figure(std::string(Name) + ": viewer/Qt, first round", V[0] / Q[0]);
        Figure(std::string(Name) + ": viewer ms, warm median", v);
        Figure(std::string(Name) + ": Qt ms, warm median", q);
        Figure(std::string(Name) + ": viewer/Qt, warm medians", v / q);
    };
    row("open and first paint", viewer.Open, qt.Open);
    row("resize at the top, paint", viewer.ResizeTop, qt.ResizeTop);
    row("scroll to the end, paint", viewer.Scroll, qt.Scroll);
    row("resize at the end, paint", viewer.ResizeEnd, qt.ResizeEnd);
    for (const auto& [name, v, q] : {std::tuple{"at the top", &viewer.ResizeTop, &qt.ResizeTop},
                                     std::tuple{"at the end", &viewer.ResizeEnd, &qt.ResizeEnd}}) {
        const double ratio = Median(WithoutFirst(*v)) / Median(WithoutFirst(*q));
        Goal(std::string("the resize ") + name + ", viewer/Qt, warm medians", ratio, 0.5);
        std::printf("goal: the resize %s at most 0.5 of Qt's: %.2f, %s\n", name, ratio,
                    ratio <= 0.5 ? "met" : "NOT met");
    }
    const double afterOpen = Median(viewer.IdleAfterOpen), afterResize = Median(viewer.IdleAfterResize);
    std::printf("1st: each side's first round; then warm medians of the other %d; every step after the "
                "first paint starts with the whole text laid out on both sides; both sides showed the last "
                "line after scrolling: %s\n",
                runs - 1, Failed ? "no" : "yes");
    std::printf("the viewer idled %.1f ms after opening and %.1f ms after the resize until the rest was "
                "formatted (medians); %s\n",
                afterOpen, afterResize, LoadAverage().c_str());
    // Qt's resize at the end lays the whole text out before it paints; the
    // viewer paints first and formats the rest while idle: both to the end.
    std::vector<double> viewerToEnd;
    for (std::size_t i = 0; i < viewer.ResizeEnd.size(); ++i)
        viewerToEnd.push_back(viewer.ResizeEnd[i] + viewer.IdleAfterResizeEnd[i]);
    const double toEnd = Median(WithoutFirst(viewerToEnd)), qtEnd = Median(WithoutFirst(qt.ResizeEnd));
    std::printf("the resize at the end with the text formatted to its end on both sides: viewer %.1f ms, Qt "
                "%.1f ms, ratio %.2f (a reference)\n",
                toEnd, qtEnd, toEnd / qtEnd);
    Figure("resize at the end, formatted to the end: viewer/Qt", toEnd / qtEnd);
    Figure("viewer idle after opening until formatted, ms", afterOpen);
    Figure("viewer idle after the resize until formatted, ms", afterResize);
    return Failed ? 1 : 0;
}
