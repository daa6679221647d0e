// The testee report printed onto a print queue beside another build's
// printing (--vs: this benchmark built on that tree), in fresh processes by
// turns, on a print scheduler of the benchmark's own whose raw queue writes
// each job into a file (CUPS_SERVER on its socket). Each process prints the
// report x1 several times through the print component, as the results
// window does, grey on both sides (a raw queue takes colour, and a build
// that drew it in colour would do other work); each print is timed on the
// processor (every thread of the process, user and system, so the print
// system's thread too) and on the wall clock, the first print in the fresh
// process apart from the warm ones after it. Each process gets a chart of
// its own. The jobs both sides wrote are compared: words and pages
// (pdftotext, pdfinfo), their pictures grey (pdfimages). With strace on
// the machine, one more process of each side runs under `strace -f -c`,
// and the calls of its prints are counted: poll (a look at a connection
// before a read) and recvfrom.
//
// Runs as root only (the scheduler is the print system's own cupsd);
// exits 2 when it cannot run, 1 when the sides' jobs differ, 3 when this
// build's median first or warm print takes more processor than the other's.
//
//   bench_queue_print --vs OTHER [--pairs N] [--prints N]
//   bench_queue_print --side HTML PRINTS     (one side's fresh process)
//   bench_queue_print --report FOLDER        (the report with its chart in
//                                            FOLDER, for a side run by hand)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ReportPrinting.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchRuns.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Printers.h"
#include "platform/win/Module.h"
#include "richtext/print/control/RVPrint.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr int kMarginMm = 20;
constexpr const char* kQueue = "LuvoraBench";

// The processor time of the whole process so far, user and system, in
// milliseconds.
double ProcessCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The output of Command, or nothing when it fails.
std::optional<std::string> Run(const std::string& Command) {
    FILE* pipe = ::popen((Command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

// One side's fresh process: the report in HtmlFile imported once, then
// printed Prints times onto the default queue, a line per print.
int PrintSide(const std::string& HtmlFile, int Prints) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize();
    std::ifstream in(HtmlFile, std::ios::binary);
    const AnsiString html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TRVStyle style(nullptr);
    TSourceData source(&style);
    ImportReport(source, html);
    TPrinter& printer = *Printer();
    printer.SetColorMode(TPrinterColorMode::cmGrayscale);
    for (int i = 0; i < Prints; ++i) {
        const double cpu = ProcessCpuMs(), wall = NowMs();
        TRVPrint print(nullptr);
        print.SetPreviewCorrection(true);
        print.SetClipMargins(true);
        print.SetMarginsMM(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
        print.AssignSource(source);
        const int pages = print.FormatPages();
        try {
            print.Print("Report", 1, false);
        } catch (const Exception& e) {
            std::printf("failed: %s\n", AnsiToUtf8(e.Message).c_str());
            return 1;
        }
        std::printf("print %d cpu %.2f wall %.2f pages %d\n", i, ProcessCpuMs() - cpu, NowMs() - wall, pages);
    }
    return 0;
}

// A print scheduler of the benchmark's own in Folder with a raw queue that
// writes each job into Folder/out/job.pdf; stopped with the object.
class TScheduler {
public:
    explicit TScheduler(const fs::path& Folder) : FRoot(Folder.string() + "/") {}
    ~TScheduler() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGTERM);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
    // Empty when the queue takes jobs.
    std::string Start() {
        if (::geteuid() != 0) return "the print scheduler of the benchmark's own runs as root only";
        if (!Run("command -v cupsd && command -v lpadmin && command -v lpstat"))
            return "no print scheduler here (cups-daemon, cups-client)";
        for (const char* sub : {"spool", "cache", "state", "log", "ssl", "out", "bin/backend"})
            fs::create_directories(FRoot + sub);
        for (const fs::directory_entry& e : fs::directory_iterator("/usr/lib/cups"))
            if (e.path().filename() != "backend")
                fs::create_directory_symlink(e.path(), FRoot + "bin/" + e.path().filename().string());
        const std::string backend = FRoot + "bin/backend/luvorabench";
        std::ofstream(backend)
            << "#!/bin/sh\n"
               "if [ $# -eq 0 ]; then echo 'direct luvorabench \"Unknown\" \"Bench file\"'; "
               "exit 0; fi\n"
               "out=${DEVICE_URI#luvorabench:}\n"
               "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out.part\" || exit 1\n"
               "mv \"$out.part\" \"$out\"\n";
        fs::permissions(backend, fs::perms::owner_all);
        fs::permissions(FRoot, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const std::string socket = FRoot + "cups.sock";
        std::ofstream(FRoot + "cupsd.conf") << "Listen " << socket << "\nLogLevel warn\nWebInterface No\n"
                                            << "Browsing No\nDefaultAuthType None\n"
                                            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                            << "  </Limit>\n</Policy>\n";
        std::ofstream(FRoot + "cups-files.conf")
            << "ServerRoot " << FRoot << "\nRequestRoot " << FRoot << "spool\nCacheDir " << FRoot
            << "cache\nStateDir " << FRoot << "state\nServerBin " << FRoot << "bin\n"
            << "DataDir /usr/share/cups\nAccessLog " << FRoot << "log/access_log\nErrorLog " << FRoot
            << "log/error_log\nPageLog " << FRoot << "log/page_log\nTempDir " << FRoot
            << "spool\nServerKeychain " << FRoot << "ssl\nSystemGroup root\n";
        const std::string conf = FRoot + "cupsd.conf", files = FRoot + "cups-files.conf";
        std::vector<std::string> args{"cupsd", "-f", "-c", conf, "-s", files};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&FPid, "cupsd", nullptr, nullptr, argv.data(), environ) != 0) {
            FPid = -1;
            return "the print scheduler did not start";
        }
        if (!WaitUntil([&] { return fs::exists(socket); }))
            return "the print scheduler did not open its socket";
        ::setenv("CUPS_SERVER", socket.c_str(), 1);
        const std::string queue = kQueue;
        if (!Run("lpadmin -p " + queue + " -v luvorabench:" + Job() + " -E -m raw") ||
            !Run("lpadmin -d " + queue))
            return "the print queue could not be added";
        return {};
    }
    std::string Job() const { return FRoot + "out/job.pdf"; }
    // Waits until the queue has written the jobs sent to it; false when it
    // did not within a minute.
    bool WaitForJobs() const {
        return WaitUntil([&] {
            const std::optional<std::string> jobs = Run(std::string("lpstat -o ") + kQueue);
            return jobs && jobs->empty() && fs::exists(Job());
        });
    }

private:
    template <class TDone> static bool WaitUntil(TDone Done) {
        for (int i = 0; i < 1200; ++i) {
            if (Done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string FRoot;
    pid_t FPid = -1;
};

// What one side's process printed.
struct TSideRun {
    bool Ok = false;
    std::vector<double> Cpu, Wall;
    int Pages = 0;
};

TSideRun RunSide(const std::string& Binary, const std::string& HtmlFile, int Prints,
                 const std::string& Prefix = "") {
    TSideRun run;
    const std::optional<std::string> out =
        Run(Prefix + "'" + Binary + "' --side '" + HtmlFile + "' " + std::to_string(Prints));
    if (!out) return run;
    const std::regex line(R"(print \d+ cpu ([0-9.]+) wall ([0-9.]+) pages (\d+))");
    for (std::sregex_iterator i(out->begin(), out->end(), line), end; i != end; ++i) {
        run.Cpu.push_back(std::stod((*i)[1]));
        run.Wall.push_back(std::stod((*i)[2]));
        run.Pages = std::stoi((*i)[3]);
    }
    run.Ok = int(run.Cpu.size()) == Prints;
    return run;
}

// The calls strace counted in a side's process, by name.
std::map<std::string, long> CountCalls(const std::string& Binary, const std::string& HtmlFile, int Prints,
                                       const std::string& Folder) {
    std::map<std::string, long> calls;
    const std::string file = Folder + "/strace.txt";
    if (!RunSide(Binary, HtmlFile, Prints, "strace -f -c -o '" + file + "' -e trace=poll,ppoll,recvfrom ").Ok)
        return calls;
    std::ifstream in(file);
    const std::regex row(R"(^\s*[0-9.]+\s+[0-9.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, row)) calls[m[2]] = std::stol(m[1]);
    }
    return calls;
}

std::string SpreadText(const std::vector<double>& Values) {
    const TSpread s = SpreadOf(Values);
    char text[96];
    std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", s.Median, s.Min, s.Max);
    return text;
}

// The job's words, and whether every picture in it is grey.
struct TJob {
    std::vector<std::string> Words;
    int Pages = -1;
    bool Grey = false;
};

TJob ReadJob(const std::string& Pdf) {
    TJob job;
    if (const std::optional<std::string> text = Run("pdftotext '" + Pdf + "' -")) job.Words = WordsOf(*text);
    std::smatch m;
    if (const std::optional<std::string> info = Run("pdfinfo '" + Pdf + "'");
        info && std::regex_search(*info, m, std::regex(R"(Pages:\s+(\d+))")))
        job.Pages = std::stoi(m[1]);
    if (const std::optional<std::string> images = Run("pdfimages -list '" + Pdf + "'")) {
        std::istringstream rows(*images);
        int pictures = 0, grey = 0;
        for (std::string row; std::getline(rows, row);) {
            std::istringstream fields(row);
            std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
            if (f.size() < 6 || !std::isdigit(static_cast<unsigned char>(f[0][0]))) continue;
            ++pictures;
            grey += f[5] == "gray";
        }
        job.Grey = pictures > 0 && grey == pictures;
    }
    return job;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "--side"))
        return PrintSide(argv[2], std::max(1, std::atoi(argv[3])));
    const bool reportOnly = argc == 3 && !std::strcmp(argv[1], "--report");
    std::string other;
    int pairs = 5, prints = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--vs") && i + 1 < argc) {
            other = argv[++i];
        } else if (!std::strcmp(argv[i], "--pairs") && i + 1 < argc) {
            pairs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--prints") && i + 1 < argc) {
            prints = std::max(2, std::atoi(argv[++i]));
        } else {
            other.clear();
            break;
        }
    }
    if (other.empty() && !reportOnly) {
        std::fprintf(stderr, "usage: %s --vs OTHER [--pairs N] [--prints N]\n", argv[0]);
        return 2;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string error;
    const fs::path folder = CopyBuildDatabases("bench_queue_print", LUVORA_DB_DIR, error);
    if (folder.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    struct TRemoved {
        fs::path Folder;
        ~TRemoved() {
            std::error_code ec;
            fs::remove_all(Folder, ec);
        }
    } removed{folder};
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
    SetModuleFileNameOverride((folder / "luvora").string());
    const AnsiString report = TesteeReport(folder.string() + "/", error);
    if (report.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (reportOnly) {
        const fs::path into = argv[2];
        std::ofstream(into / "report.html", std::ios::binary)
            << WithChartOfRound(report, into.string() + "/", 0);
        return 0;
    }
    TScheduler scheduler(folder / "cups");
    if (const std::string problem = scheduler.Start(); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    std::printf("%s; %d pairs of fresh processes, %d prints of the report x1 each, grey\n",
                LoadAverage().c_str(), pairs, prints);
    const std::string sides[] = {self, other};
    const char* names[] = {"this build", "the other"};
    std::vector<double> first[2], warm[2], firstWall[2], warmWall[2];
    std::optional<TJob> jobs[2];
    int round = 0;
    auto htmlOfRound = [&] {
        const std::string file = (folder / ("report-" + std::to_string(round) + ".html")).string();
        std::ofstream(file, std::ios::binary) << WithChartOfRound(report, folder.string() + "/", round);
        ++round;
        return file;
    };
    for (int pair = 0; pair < pairs; ++pair)
        for (int k = 0; k < 2; ++k) {
            // Turn about, so that neither side always runs first.
            const int side = (pair + k) % 2;
            const TSideRun run = RunSide(sides[side], htmlOfRound(), prints);
            if (!run.Ok || !scheduler.WaitForJobs()) {
                std::printf("%s: the prints FAILED\n", names[side]);
                return 1;
            }
            first[side].push_back(run.Cpu.front());
            firstWall[side].push_back(run.Wall.front());
            warm[side].insert(warm[side].end(), run.Cpu.begin() + 1, run.Cpu.end());
            warmWall[side].insert(warmWall[side].end(), run.Wall.begin() + 1, run.Wall.end());
            if (!jobs[side]) jobs[side] = ReadJob(scheduler.Job());
        }
    for (int side = 0; side < 2; ++side)
        std::printf("%s: first print %s ms of processor (wall %s), warm %s (wall %s)\n", names[side],
                    SpreadText(first[side]).c_str(), SpreadText(firstWall[side]).c_str(),
                    SpreadText(warm[side]).c_str(), SpreadText(warmWall[side]).c_str());
    const double firstRatio = Median(first[0]) / Median(first[1]);
    const double warmRatio = Median(warm[0]) / Median(warm[1]);
    std::printf("processor, this build / the other: first %.2f, warm %.2f\n", firstRatio, warmRatio);
    if (!Run("command -v strace")) {
        std::printf("calls: not counted (no strace)\n");
    } else {
        for (int side = 0; side < 2; ++side) {
            const std::map<std::string, long> calls = CountCalls(sides[side], htmlOfRound(), prints, folder);
            scheduler.WaitForJobs();
            auto count = [&](const char* Name) {
                const auto found = calls.find(Name);
                return found == calls.end() ? 0L : found->second;
            };
            std::printf("%s: %ld poll, %ld ppoll, %ld recvfrom in %d prints (strace -f -c)\n", names[side],
                        count("poll"), count("ppoll"), count("recvfrom"), prints);
        }
    }
    bool alike = jobs[0] && jobs[1] && jobs[0]->Pages > 0 && jobs[0]->Pages == jobs[1]->Pages &&
                 jobs[0]->Words == jobs[1]->Words;
    std::printf("jobs: pages %d and %d, words %s, pictures grey %s and %s\n", jobs[0] ? jobs[0]->Pages : -1,
                jobs[1] ? jobs[1]->Pages : -1, alike ? "alike" : "DIFFER",
                jobs[0] && jobs[0]->Grey ? "yes" : "NO", jobs[1] && jobs[1]->Grey ? "yes" : "NO");
    if (jobs[0] && jobs[1] && jobs[0]->Words != jobs[1]->Words)
        PrintFirstDifference("words", jobs[0]->Words, jobs[1]->Words);
    alike = alike && jobs[0]->Grey && jobs[1]->Grey;
    if (!alike) return 1;
    const bool met = firstRatio <= 1 && warmRatio <= 1;
    std::printf("goal (this build's first and warm prints within the other's processor time): %s\n",
                met ? "met" : "NOT met");
    return met ? 0 : 3;
}
