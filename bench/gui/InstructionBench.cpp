// Reading the instruction file: the RTF reader on one long paragraph beside
// the run building it once did (every character copied the run so far to
// compare formats, so time grew with the square of the paragraph); files of
// the largest size the instruction window takes, and paragraphs of 10^3 to
// 10^5 runs, read into the shown rich-text box and laid out whole, beside
// Qt's own text box reading the same text from a file of its own (plain
// text, or HTML for rich text), converting it and laying it out, both
// inside the clock; and the costliest files within the window's limits.
// Each pair checks that both show the same text (and the same bold text);
// the counters give both times and their ratio. Runs in several processes
// and prints each ratio's median and range over them; exits 1 when a pair
// disagrees.
//
//   bench_gui [--processes N] [--benchmark_...]
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchRuns.h"
#include "bench/gui/QtInstructionPeer.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/RtfReader.h"

namespace {

using TClock = std::chrono::steady_clock;

// Set when the two sides of a pair give other texts; the process exits 1.
bool Disagreed = false;
// Each pair's ratio from the benchmark's last call of it (the earlier calls
// only find how many iterations to run), given as figures at the end.
std::map<std::string, double> Ratios;

double Milliseconds(TClock::time_point From, TClock::time_point To) {
    return std::chrono::duration<double, std::milli>(To - From).count();
}

// Words of Latin and Cyrillic letters (as code page 1251 bytes) in one line.
std::string LongLine(std::size_t Bytes) {
    static const char words[] = "the testee reads \xf2\xe5\xea\xf1\xf2 and goes on ";
    std::string text;
    text.reserve(Bytes);
    while (text.size() < Bytes)
        text.append(words, std::min(sizeof words - 1, Bytes - text.size()));
    return text;
}

std::string RtfParagraph(const std::string& Text) {
    return "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\fs24 " + Text + "\\par}";
}

// The peer: the reader's run building as it was, for the text of a one-run
// paragraph (no control words in it): a run made for every character and
// compared with a copy of the last run, text and all.
WideString OldRunBuilding(const std::string& Text) {
    std::vector<TRtfRun> runs;
    for (const char c : Text) {
        const WideString decoded = AnsiToWide(std::string_view(&c, 1));
        TRtfRun run;
        run.FontName = "Arial";
        run.FontSize = 24;
        if (!runs.empty()) {
            TRtfRun last = runs.back();
            last.Text.clear();
            if (last == run) {
                runs.back().Text += decoded;
                continue;
            }
        }
        run.Text = decoded;
        runs.push_back(std::move(run));
    }
    WideString out;
    for (const TRtfRun& r : runs)
        out += r.Text;
    return out + u"\n";
}

// One paragraph of range(0) KB, read by the reader and, when range(1) is 1,
// by the old run building.
void ReadOneParagraph(benchmark::State& State) {
    const std::string text = LongLine(std::size_t(State.range(0)) * 1024);
    const std::string rtf = RtfParagraph(text);
    const bool withPeer = State.range(1) == 1;
    double reader = 0, peer = 0;
    for (auto _ : State) {
        const auto t0 = TClock::now();
        const TRtfDocument doc = ReadRtf(rtf);
        const auto t1 = TClock::now();
        const WideString old = withPeer ? OldRunBuilding(text) : WideString();
        const auto t2 = TClock::now();
        reader += Milliseconds(t0, t1);
        peer += Milliseconds(t1, t2);
        if (doc.Paragraphs.size() != 1 || doc.Paragraphs[0].Runs.size() != 1 ||
            (withPeer && doc.Text() != old)) {
            Disagreed = true;
            State.SkipWithError("the reader and its peer disagree");
            return;
        }
    }
    const double n = double(State.iterations());
    State.counters["reader_ms"] = reader / n;
    if (withPeer) {
        State.counters["peer_ms"] = peer / n;
        State.counters["ratio"] = peer > 0 ? reader / peer : 0;
        Ratios["one paragraph of " + std::to_string(State.range(0)) + " KB: reader/old building"] =
            peer > 0 ? reader / peer : 0;
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(rtf.size()));
}
// The old building takes half a minute for 1 MB: beyond 256 KB the reader
// runs alone.
BENCHMARK(ReadOneParagraph)
    ->Args({64, 1})
    ->Args({256, 1})
    ->Args({1024, 0})
    ->Args({10240, 0})
    ->ArgNames({"KB", "peer"})
    ->Unit(benchmark::kMillisecond);

// A file in a folder of its own below the current directory, and the same
// text in the peer's format beside it.
class TBenchFile {
public:
    explicit TBenchFile(const std::string& Bytes, const std::string& PeerBytes = std::string()) {
        char pattern[] = "instruction-bench-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("cannot create a folder");
        FFolder = std::filesystem::absolute(pattern).string();
        std::ofstream(Name(), std::ios::binary) << Bytes;
        if (!PeerBytes.empty()) std::ofstream(PeerName(), std::ios::binary) << PeerBytes;
    }
    ~TBenchFile() {
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
    }
    std::string Name() const { return FFolder + "/Instr.rtf"; }
    std::string PeerName() const { return FFolder + "/Instr.html"; }

private:
    std::string FFolder;
};

// Lines of one character, Bytes in all with the line ends between them.
std::string ShortLines(std::size_t Bytes) {
    std::string text;
    text.reserve(Bytes);
    while (text.size() + 2 <= Bytes)
        text += text.empty() ? "a" : "\na";
    return text;
}

// Text of code page 1251 as the paragraph of an HTML page.
std::string HtmlParagraph(const std::string& Text) {
    return "<html><body><p>" + WideToUtf8(AnsiToWide(Text)) + "</p></body></html>";
}

// A box made and shown as the instruction window's.
struct TBox {
    TForm Form{nullptr};
    TRichEdit* Rich;
    QWidget* Edit;
    TBox() {
        Form.SetBounds(0, 0, 556, 514);
        Rich = new TRichEdit(&Form);
        Rich->SetParent(&Form);
        Rich->SetBounds(8, 8, 540, 460);
        Rich->SetReadOnly(true);
        Form.Show();
        Edit = Rich->Widget();
    }
    void LoadAndLayOut(const std::string& File, const TRichEditLimits& Limits = {}) {
        Rich->LoadFromFile(File, Limits);
        LayOutTextBox(Edit);
    }
};

constexpr std::size_t kTenMegabytes = (10 << 20) - 200;

// Reads a file into a shown rich-text box and the same text, from the
// peer's file, into a shown Qt text box, each laid out whole; both read and
// convert their file inside the clock. Both must show Expected and the same
// bold text. Gives the ratio of the box's time to Qt's, or 0 when they
// disagree.
double LoadBoth(benchmark::State& State, const TBenchFile& File, TQtTextBoxPeer::TFormat PeerFormat,
                const std::u16string& Expected, bool WithPeer = true) {
    double box = 0, peer = 0;
    for (auto _ : State) {
        TBox rich;
        TQtTextBoxPeer qt;
        const auto t0 = TClock::now();
        rich.LoadAndLayOut(File.Name());
        const auto t1 = TClock::now();
        if (WithPeer)
            qt.ShowFile(PeerFormat == TQtTextBoxPeer::TFormat::Html ? File.PeerName() : File.Name(),
                        PeerFormat);
        const auto t2 = TClock::now();
        box += Milliseconds(t0, t1);
        peer += Milliseconds(t1, t2);
        if (TextBoxText(rich.Edit) != Expected ||
            (WithPeer && (TextBoxText(qt.Box()) != Expected ||
                          TextBoxBoldText(qt.Box()) != TextBoxBoldText(rich.Edit)))) {
            Disagreed = true;
            State.SkipWithError("the boxes show other texts");
            return 0;
        }
    }
    const double n = double(State.iterations());
    State.counters["box_ms"] = box / n;
    if (!WithPeer) return 0;
    State.counters["qt_ms"] = peer / n;
    State.counters["ratio"] = peer > 0 ? box / peer : 0;
    return peer > 0 ? box / peer : 0;
}

// A file read into the box: 10 MB of one line of plain text (range 0 = 0)
// or of one RTF paragraph (1, Qt reading it as HTML), or 1 MB of plain
// lines of one letter (2).
void LoadIntoTheBox(benchmark::State& State) {
    const int kind = int(State.range(0));
    std::string text = kind == 2 ? ShortLines(1 << 20) : LongLine(kTenMegabytes);
    // HTML drops a paragraph's closing space.
    while (kind == 1 && text.back() == ' ')
        text.pop_back();
    const TBenchFile file(kind == 1 ? RtfParagraph(text) : text, kind == 1 ? HtmlParagraph(text) : "");
    const double ratio =
        LoadBoth(State, file, kind == 1 ? TQtTextBoxPeer::TFormat::Html : TQtTextBoxPeer::TFormat::Plain1251,
                 AnsiToWide(text));
    if (ratio > 0) Ratios["file kind " + std::to_string(kind) + ": box/QTextEdit"] = ratio;
}
BENCHMARK(LoadIntoTheBox)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("kind")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// One paragraph of range(0) runs, alternately plain and bold: words each
// in a run of its own, as other programs export them (range 1 = 0), or
// letters with no break between them (1). The box reads it as RTF, Qt's
// box as HTML. On the letters Qt's own layout grows with the square of the
// paragraph (a minute at 10^5), so from 10^5 on the box runs alone there.
void ShowManyRuns(benchmark::State& State) {
    const int runs = int(State.range(0));
    const bool letters = State.range(1) == 1;
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\fs24 ";
    std::string html = "<html><body><p>";
    std::string text;
    for (int i = 0; i < runs; ++i) {
        const bool bold = i % 2 == 1;
        std::string run = letters ? (bold ? "a" : "b") : i + 1 < runs ? "word " : "word";
        text += run;
        rtf += bold ? "{\\b " + run + "}" : run;
        html += bold ? "<b>" + run + "</b>" : run;
    }
    const TBenchFile file(rtf + "\\par}", html + "</p></body></html>");
    const bool withPeer = !letters || runs < 100000;
    const double ratio = LoadBoth(State, file, TQtTextBoxPeer::TFormat::Html, AnsiToWide(text), withPeer);
    if (ratio > 0)
        Ratios[std::to_string(runs) + (letters ? " runs of letters" : " runs of words") + ": box/QTextEdit"] =
            ratio;
}
BENCHMARK(ShowManyRuns)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"runs", "letters"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The costliest files of 10 MB for the box, loaded within the instruction
// window's limits (10 MB, 50,000 paragraphs and runs): plain lines of one
// letter (range 0 = 0), an RTF paragraph whose every letter changes the
// formatting (1), and empty RTF paragraphs (2). Each is cut, and the time
// is what the window takes to open on it. No peer: a box shows them all
// only after minutes.
void LoadWithinTheLimits(benchmark::State& State) {
    const int kind = int(State.range(0));
    std::string bytes;
    if (kind == 0) {
        bytes = ShortLines(kTenMegabytes);
    } else {
        bytes = "{\\rtf1 ";
        const char* part = kind == 1 ? "\\b a\\b0 b" : "\\par ";
        while (bytes.size() + 16 < kTenMegabytes)
            bytes += part;
        bytes += "}";
    }
    const TBenchFile file(bytes);
    for (auto _ : State) {
        TBox rich;
        rich.LoadAndLayOut(file.Name(), {int64_t(10) << 20, 50000});
        if (rich.Rich->Document().Cut != TRtfCut::rcLength) {
            State.SkipWithError("the file was not cut");
            return;
        }
    }
}
BENCHMARK(LoadWithinTheLimits)->Arg(0)->Arg(1)->Arg(2)->ArgName("kind")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    if (!processes.IsChild()) return processes.Run();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, ratio] : Ratios)
        Figure(name, ratio);
    std::printf("%s\n", LoadAverage().c_str());
    return Disagreed ? 1 : 0;
}
