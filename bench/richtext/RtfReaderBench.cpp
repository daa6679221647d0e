// The RTF reader building documents from report-like files of 1 KB to
// 10 MB, beside "unrtf --text" and "pandoc -f rtf -t plain" on the same
// files in the same run: the reader as a whole command (rtf_to_text) and
// the peers as whole commands, the ratio whole command / whole command,
// the reader's in-process read printed beside it, and whether each got the
// words (the Cyrillic ones too) right. Then the memory that deep nesting
// and a large picture take, against their input, and the time drawn
// shapes whose boxes no page holds take (a few made here and the files the
// fuzzer found slow) beside the same bytes with boxes an inch square, what
// both reads give compared (goal: at most 3 times). Runs in several
// processes (median and range of each figure), the commands taking turns
// run for run inside each; exits 1 when the reader misses a word or a peer
// misses a Latin one (the peers' Cyrillic is the known difference).
//
//   bench_rtf_reader [--processes N] [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <sstream>

#include <sys/resource.h>

#include "RtfBenchFiles.h"
#include "bench/BenchRuns.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVUni.h"
#include "richtext/import/rtf/RVRTFImport.h"

// ---------------------------------------------------------------- counting allocations

namespace {
std::atomic<int64_t> Allocated{0};
std::atomic<int64_t> PeakAllocated{0};

void* Counted(void* P) {
    if (!P) throw std::bad_alloc();
    int64_t now = Allocated += int64_t(malloc_usable_size(P));
    int64_t peak = PeakAllocated.load();
    while (now > peak && !PeakAllocated.compare_exchange_weak(peak, now)) {
    }
    return P;
}
void Uncount(void* P) {
    if (!P) return;
    Allocated -= int64_t(malloc_usable_size(P));
    std::free(P);
}
} // namespace

void* operator new(std::size_t N) {
    return Counted(std::malloc(N ? N : 1));
}
void* operator new[](std::size_t N) {
    return Counted(std::malloc(N ? N : 1));
}
void* operator new(std::size_t N, std::align_val_t A) {
    return Counted(
        std::aligned_alloc(std::size_t(A), (N + std::size_t(A) - 1) / std::size_t(A) * std::size_t(A)));
}
void* operator new[](std::size_t N, std::align_val_t A) {
    return operator new(N, A);
}
void operator delete(void* P) noexcept {
    Uncount(P);
}
void operator delete[](void* P) noexcept {
    Uncount(P);
}
void operator delete(void* P, std::size_t) noexcept {
    Uncount(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    Uncount(P);
}
void operator delete(void* P, std::align_val_t) noexcept {
    Uncount(P);
}
void operator delete[](void* P, std::align_val_t) noexcept {
    Uncount(P);
}
void operator delete(void* P, std::size_t, std::align_val_t) noexcept {
    Uncount(P);
}
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept {
    Uncount(P);
}

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// The generated files, written once into a folder of the run.
class TBenchFolder {
public:
    static TBenchFolder& Get() {
        static TBenchFolder folder;
        return folder;
    }
    const TRtfBenchFile& File(int KiloBytes) {
        auto it = FFiles.find(KiloBytes);
        if (it == FFiles.end()) {
            it = FFiles.emplace(KiloBytes, MakeRtfBenchText(std::size_t(KiloBytes) * 1024)).first;
            std::ofstream(Path(KiloBytes), std::ios::binary) << it->second.Rtf;
        }
        return it->second;
    }
    std::string Path(int KiloBytes) const {
        return FFolder + "/report_" + std::to_string(KiloBytes) + "k.rtf";
    }
    const std::string& Folder() const { return FFolder; }
    ~TBenchFolder() {
        std::error_code ec;
        fs::remove_all(FFolder, ec);
    }

private:
    TBenchFolder() {
        char pattern[] = "/tmp/rtf-reader-bench-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("cannot create a folder");
        FFolder = pattern;
    }
    std::string FFolder;
    std::map<int, TRtfBenchFile> FFiles;
};

std::string ReadFile(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool HasProgram(const std::string& Name) {
    return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

// The processor time, user and system, of the children this process has
// waited for, in milliseconds.
double ChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& T) { return double(T.tv_sec) * 1000 + double(T.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A whole command: its wall and processor time per run and what it wrote last.
struct TCommandRun {
    bool Ran = false;
    std::vector<double> Milliseconds, CpuMilliseconds;
    std::string Output;
    double Median() const { return ::Median(Milliseconds); }
    void Clear() {
        Milliseconds.clear();
        CpuMilliseconds.clear();
    }
};

bool RunOnce(const std::string& Command, const std::string& Output, TCommandRun& Run) {
    const double cpu = ChildrenCpuMs();
    auto t0 = TClock::now();
    int status = std::system((Command + " >'" + Output + "' 2>/dev/null").c_str());
    double ms = std::chrono::duration<double, std::milli>(TClock::now() - t0).count();
    if (status != 0) return Run.Ran = false;
    Run.Milliseconds.push_back(ms);
    Run.CpuMilliseconds.push_back(ChildrenCpuMs() - cpu);
    return Run.Ran = true;
}

// The words of Text that are words of the files, in order.
std::vector<std::string> KnownWords(const std::string& Text, const std::set<std::string>& Known) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (Known.count(word)) words.push_back(word);
        word.clear();
    };
    // Letters of words are ASCII letters and the bytes of UTF-8 sequences;
    // what a peer makes of the rest parts them.
    for (char c : Text) {
        if (std::isalpha(uint8_t(c)) || uint8_t(c) >= 0x80)
            word += c;
        else
            flush();
    }
    flush();
    return words;
}

// The share of Words that Text holds in their order, each found after the
// one before (a peer may glue a word to what it makes of the next).
double ShareInOrder(const std::string& Text, const std::vector<std::string>& Words) {
    std::size_t at = 0, found = 0;
    for (const std::string& w : Words) {
        std::size_t p = Text.find(w, at);
        if (p == std::string::npos) continue;
        at = p + w.size();
        ++found;
    }
    return Words.empty() ? 1 : double(found) / double(Words.size());
}

std::vector<std::string> Only(const std::vector<std::string>& Words, const std::set<std::string>& Set) {
    std::vector<std::string> out;
    for (const std::string& w : Words)
        if (Set.count(w)) out.push_back(w);
    return out;
}

// One file's figures for the table after the benchmarks.
struct TReadRow {
    int KiloBytes = 0;
    double ReadMs = 0, CommandMs = 0;
    bool WordsRight = false;
    std::map<std::string, double> PeerMs;
    // The reader over unrtf, run for run: wall time, and processor time,
    // which leaves out the waits a busy machine adds to either.
    double PairRatio = 0, WorstPairRatio = 0;
    double CpuPairRatio = 0, WorstCpuPairRatio = 0;
    int Pairs = 0;
};
std::vector<TReadRow> ReadRows;
bool Disagree = false;

void BM_ReadRtfReport(benchmark::State& State) {
    const int kilobytes = int(State.range(0));
    TBenchFolder& folder = TBenchFolder::Get();
    const TRtfBenchFile& file = folder.File(kilobytes);
    const std::set<std::string> latin(RtfBenchLatinWords().begin(), RtfBenchLatinWords().end());
    const std::set<std::string> cyrillic(RtfBenchCyrillicWords().begin(), RtfBenchCyrillicWords().end());
    std::set<std::string> all = latin;
    all.insert(cyrillic.begin(), cyrillic.end());
    const std::vector<std::string> latinWords = Only(file.Words, latin);

    double readMs = 0;
    int items = 0;
    for (auto _ : State) {
        auto t0 = TClock::now();
        TRVRTFReadResult read = ReadRtfDocument(file.Rtf);
        auto t1 = TClock::now();
        State.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        readMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (read.Code != rtf_ec_OK) State.SkipWithError("the reader failed");
        items = read.Document->ItemCount();
    }
    readMs /= double(State.iterations());

    // The same file as whole commands: this program's and the peers'. The
    // reader and unrtf take turns, which goes first alternating, after a
    // round that is not counted, so that a slow moment of the machine falls
    // on both and each pair gives a ratio; pandoc, a hundred times slower,
    // runs once a file of a megabyte and more, for reference.
    const std::string path = folder.Path(kilobytes);
    const int rounds = kilobytes >= 1024 ? 5 : 9;
    const std::string oursCommand = std::string("'") + LUVORA_RTF_TO_TEXT + "' '" + path + "'";
    const std::string oursOutput = folder.Folder() + "/ours.txt";
    const bool haveUnrtf = HasProgram("unrtf");
    const std::string unrtfCommand = "unrtf --text '" + path + "'";
    const std::string unrtfOutput = folder.Folder() + "/unrtf.txt";
    TCommandRun ours, unrtf;
    std::vector<double> pairRatios, cpuPairRatios;
    for (int round = -1; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        if (oursFirst) RunOnce(oursCommand, oursOutput, ours);
        if (haveUnrtf) RunOnce(unrtfCommand, unrtfOutput, unrtf);
        if (!oursFirst) RunOnce(oursCommand, oursOutput, ours);
        if (!ours.Ran) break;
        if (round < 0) {
            ours.Clear();
            unrtf.Clear();
        } else if (unrtf.Ran) {
            pairRatios.push_back(ours.Milliseconds.back() / unrtf.Milliseconds.back());
            cpuPairRatios.push_back(ours.CpuMilliseconds.back() / unrtf.CpuMilliseconds.back());
        }
    }
    if (!ours.Ran) {
        State.SkipWithError("rtf_to_text failed");
        return;
    }
    ours.Output = ReadFile(oursOutput);
    // The reader must give every word, Cyrillic ones included.
    TReadRow row;
    row.KiloBytes = kilobytes;
    row.ReadMs = readMs;
    row.CommandMs = ours.Median();
    row.WordsRight = KnownWords(ours.Output, all) == file.Words;
    if (!row.WordsRight) {
        std::fprintf(stderr, "%d KB: rtf_to_text did not give every word\n", kilobytes);
        Disagree = true;
    }
    State.counters["words_right"] = row.WordsRight;
    State.counters["inprocess_read_ms"] = readMs;
    State.counters["command_ms"] = row.CommandMs;
    State.counters["items"] = items;
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(file.Rtf.size()));

    TCommandRun pandoc;
    const bool havePandoc = HasProgram("pandoc");
    const std::string pandocOutput = folder.Folder() + "/pandoc.txt";
    for (int i = 0; havePandoc && i < (kilobytes >= 1024 ? 1 : 3); ++i)
        if (!RunOnce("pandoc -f rtf -t plain '" + path + "'", pandocOutput, pandoc)) break;
    struct TPeer {
        const char* Name;
        bool Present;
        TCommandRun& Run;
        std::string Output;
    } peers[] = {{"unrtf", haveUnrtf, unrtf, unrtfOutput}, {"pandoc", havePandoc, pandoc, pandocOutput}};
    for (TPeer& peer : peers) {
        const std::string name = peer.Name;
        if (!peer.Present) {
            State.counters[name + "_missing"] = 1;
            continue;
        }
        if (!peer.Run.Ran) {
            State.counters[name + "_failed"] = 1;
            continue;
        }
        // Like with like: the peers give the Latin words (the share of them
        // in order); the Cyrillic ones are where they differ.
        const std::string output = ReadFile(peer.Output);
        const double latinShare = ShareInOrder(output, latinWords);
        if (latinShare < 1) {
            std::fprintf(stderr, "%d KB: %s missed Latin words (%.4f of them in order)\n", kilobytes,
                         peer.Name, latinShare);
            Disagree = true;
        }
        State.counters[name + "_latin_share"] = latinShare;
        State.counters[name + "_cyrillic_share"] = ShareInOrder(output, Only(file.Words, cyrillic));
        const double peerMs = peer.Run.Median();
        State.counters[name + "_ms"] = peerMs;
        State.counters["command_to_" + name] = row.CommandMs / peerMs;
        row.PeerMs[name] = peerMs;
    }
    if (!pairRatios.empty()) {
        row.PairRatio = Median(pairRatios);
        row.WorstPairRatio = *std::max_element(pairRatios.begin(), pairRatios.end());
        row.CpuPairRatio = Median(cpuPairRatios);
        row.WorstCpuPairRatio = *std::max_element(cpuPairRatios.begin(), cpuPairRatios.end());
        row.Pairs = int(pairRatios.size());
        for (std::size_t i = 0; i < pairRatios.size(); ++i)
            std::printf("%d KB pair %zu: rtf_to_text/unrtf %.3f wall, %.3f processor time\n", kilobytes, i,
                        pairRatios[i], cpuPairRatios[i]);
    }
    ReadRows.push_back(row);
}

// Whole command against whole command per file and peer; the in-process
// read stands beside it, outside the ratio. Against unrtf the ratio is the
// median of the interleaved pairs, its worst pair beside it.
void PrintReadTable() {
    if (ReadRows.empty()) return;
    std::printf("\n%8s %8s %10s %10s %12s %12s %12s\n", "file KB", "peer", "peer ms", "ours ms", "ours/peer",
                "worst pair", "in-process");
    std::printf("%8s %8s %10s %10s %12s %12s %12s\n", "", "", "(median)", "(median)", "(commands)", "",
                "read ms");
    for (const TReadRow& r : ReadRows) {
        const std::string file = std::to_string(r.KiloBytes) + " KB";
        Figure(file + ": rtf_to_text command ms", r.CommandMs);
        Figure(file + ": in-process read ms (not a command)", r.ReadMs);
        for (const auto& [peer, ms] : r.PeerMs) {
            const bool paired = peer == "unrtf" && r.Pairs > 0;
            const double ratio = paired ? r.PairRatio : r.CommandMs / ms;
            char worst[16] = "-";
            if (paired) std::snprintf(worst, sizeof worst, "%.3f", r.WorstPairRatio);
            std::printf("%8d %8s %10.1f %10.1f %12.3f %12s %12.1f\n", r.KiloBytes, peer.c_str(), ms,
                        r.CommandMs, ratio, worst, r.ReadMs);
            Figure(file + ": " + peer + " command ms", ms);
            Figure(file + ": rtf_to_text/" + peer + ", whole commands", ratio);
            if (paired) {
                Figure(file + ": rtf_to_text/unrtf, worst of " + std::to_string(r.Pairs) + " pairs",
                       r.WorstPairRatio);
                Figure(file + ": rtf_to_text/unrtf, processor time, median of the pairs", r.CpuPairRatio);
            }
        }
        if (r.PeerMs.empty())
            std::printf("%8d %8s %10s %10.1f %12s %12s %12.1f\n", r.KiloBytes, "-", "-", r.CommandMs, "-",
                        "-", r.ReadMs);
    }
    for (const TReadRow& r : ReadRows)
        if (r.KiloBytes == 10240 && r.Pairs > 0) {
            // Every pair is judged, on processor time: on a busy machine a
            // pair's wall time says more of what else ran than of either
            // command. The worst pair's wall time is printed beside.
            Goal("10240 KB: rtf_to_text/unrtf, processor time, worst pair", r.WorstCpuPairRatio, 0.4);
            std::printf(
                "goal: rtf_to_text at most 0.4 of unrtf on 10 MB in every one of %d interleaved "
                "pairs, processor time: worst pair %.3f (median %.3f; wall: worst %.3f, median %.3f), "
                "%s\n",
                r.Pairs, r.WorstCpuPairRatio, r.CpuPairRatio, r.WorstPairRatio, r.PairRatio,
                r.WorstCpuPairRatio <= 0.4 ? "met" : "NOT met");
        }
    std::printf("ours/peer: whole command against whole command (start, read, text out), medians of the "
                "runs; in-process read: the reader alone, for reference; %s\n",
                LoadAverage().c_str());
}
BENCHMARK(BM_ReadRtfReport)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1024)
    ->Arg(10240)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The memory a read takes at its peak beside the size of its input.
void ReportMemory(benchmark::State& State, const TRtfBenchFile& File) {
    int64_t peak = 0;
    for (auto _ : State) {
        int64_t before = Allocated.load();
        PeakAllocated = before;
        TRVRTFReadResult read = ReadRtfDocument(File.Rtf);
        peak = std::max(peak, PeakAllocated.load() - before);
        if (read.Code != rtf_ec_OK) State.SkipWithError("the reader failed");
        benchmark::DoNotOptimize(read.Document.get());
    }
    State.counters["input_bytes"] = double(File.Rtf.size());
    State.counters["peak_bytes"] = double(peak);
    State.counters["peak_to_input"] = double(peak) / double(File.Rtf.size());
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.Rtf.size()));
}

void BM_DeepNesting(benchmark::State& State) {
    static const TRtfBenchFile file = MakeRtfBenchNesting(int(State.range(0)));
    ReportMemory(State, file);
}
BENCHMARK(BM_DeepNesting)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LargePicture(benchmark::State& State) {
    static const TRtfBenchFile file = MakeRtfBenchPicture(std::size_t(State.range(0)) << 20);
    ReportMemory(State, file);
}
BENCHMARK(BM_LargePicture)->Arg(10)->Unit(benchmark::kMillisecond);

// Text around an oval, a rectangle with words and a line, each Box twips
// square, as a few bytes of a file may ask them.
std::string ShapesRtf(int Box) {
    const std::string box = "\\shpright" + std::to_string(Box) + "\\shpbottom-" + std::to_string(Box);
    auto shape = [&](int Type, const std::string& More) {
        return "{\\shp{\\*\\shpinst" + box + "{\\sp{\\sn shapeType}{\\sv " + std::to_string(Type) + "}}" +
               More + "}}";
    };
    return "{\\rtf1\\ansi before\\par " + shape(3, "") +
           shape(1, "{\\sp{\\sn gtextUNICODE}{\\sv Text}}{\\sp{\\sn fillColor}{\\sv 255}}") + shape(20, "") +
           " after\\par}";
}

constexpr int InchBox = 1440, BeyondPageBox = 99999999;

// Shapes whose boxes no page holds, each beside the same bytes with boxes
// an inch square: the shapes above, and the files the fuzzer found slow.
struct TShapesCase {
    std::string Name, Beyond, Inch;
};

const std::vector<TShapesCase>& ShapesCases() {
    static const std::vector<TShapesCase> cases = [] {
        std::vector<TShapesCase> all{{"three shapes", ShapesRtf(BeyondPageBox), ShapesRtf(InchBox)}};
        for (const char* name : {"shapes_beyond_page.rtf", "shapes_beyond_page_47f3c0e8.rtf",
                                 "shapes_beyond_page_fc095117.rtf"}) {
            std::ifstream in(std::string(LUVORA_RTF_CORPUS) + "/" + name, std::ios::binary);
            std::string beyond((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (beyond.empty()) continue;
            std::string inch = beyond;
            const std::string big = std::to_string(BeyondPageBox);
            for (std::size_t at = inch.find(big); at != std::string::npos; at = inch.find(big, at))
                inch.replace(at, big.size(), std::to_string(InchBox));
            all.push_back({name, std::move(beyond), std::move(inch)});
        }
        return all;
    }();
    return cases;
}

// The text items of a document, in order, as UTF-8.
std::string TextOf(const TCustomRVData& Data) {
    std::string text;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (item.StyleNo < 0) continue;
        const AnsiString& raw = Data.GetItemText(i);
        text +=
            WideToUtf8(item.IsUnicode()
                           ? RawUnicodeToWide(raw)
                           : RVCodePageToWide(unsigned(Data.GetStyleCodePage(Data.GetItemStyle(i))), raw)) +
            "|";
    }
    return text;
}

// By case and box: the median read and what the read gave.
std::map<std::pair<int, int>, double> ShapesReadMs;
std::map<std::pair<int, int>, std::string> ShapesOutcome;

void BM_ShapesBeyondThePage(benchmark::State& State) {
    const int index = int(State.range(0)), box = int(State.range(1));
    const TShapesCase& c = ShapesCases()[std::size_t(index)];
    const std::string& rtf = box == InchBox ? c.Inch : c.Beyond;
    State.SetLabel(c.Name);
    std::vector<double> ms;
    for (auto _ : State) {
        auto t0 = TClock::now();
        TRVRTFReadResult read = ReadRtfDocument(rtf);
        auto t1 = TClock::now();
        State.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // A sample the fuzzer cut may end in an error; both reads must end
        // alike, with the same text.
        ShapesOutcome[{index, box}] = "code " + std::to_string(int(read.Code)) + ": " +
                                      (read.Document ? TextOf(*read.Document) : std::string());
    }
    ShapesReadMs[{index, box}] = Median(ms);
    State.counters["median_ms"] = ShapesReadMs[{index, box}];
}

void ShapesArguments(benchmark::internal::Benchmark* B) {
    for (int i = 0; i < int(ShapesCases().size()); ++i)
        for (int box : {InchBox, BeyondPageBox})
            B->Args({i, box});
}
BENCHMARK(BM_ShapesBeyondThePage)
    ->Apply(ShapesArguments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void PrintShapesRatio() {
    for (int i = 0; i < int(ShapesCases().size()); ++i) {
        const std::pair<int, int> inch{i, InchBox}, beyond{i, BeyondPageBox};
        if (!ShapesReadMs.count(inch) || !ShapesReadMs.count(beyond)) continue;
        const std::string& name = ShapesCases()[std::size_t(i)].Name;
        if (ShapesOutcome[inch] != ShapesOutcome[beyond] ||
            ShapesOutcome[inch].find("before") == std::string::npos) {
            std::fprintf(stderr, "%s: the reads differ: \"%s\" and \"%s\"\n", name.c_str(),
                         ShapesOutcome[inch].c_str(), ShapesOutcome[beyond].c_str());
            Disagree = true;
        }
        const double ratio = ShapesReadMs[beyond] / ShapesReadMs[inch];
        Figure(name + ", boxes an inch square: read ms, median", ShapesReadMs[inch]);
        Figure(name + ", boxes beyond the page: read ms, median", ShapesReadMs[beyond]);
        Goal(name + ", boxes beyond the page / an inch square, read time", ratio, 3);
        std::printf(
            "\n%s: boxes beyond the page %.3f ms, an inch square %.3f ms (medians of the reads): %.2f, "
            "goal at most 3, %s; %s\n",
            name.c_str(), ShapesReadMs[beyond], ShapesReadMs[inch], ratio, ratio <= 3 ? "met" : "NOT met",
            LoadAverage().c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    if (!processes.IsChild()) return processes.Run();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintReadTable();
    PrintShapesRatio();
    return Disagree ? 1 : 0;
}
