// Making a million rows and painting them first, the tree beside a tree view
// over a minimal item model with the same rows and three text columns, each
// in a fresh process of its own so that both take memory the process never
// had; then the same again, cleared, in the memory it gave back. The two take
// turns round by round (which goes first alternating) and every round's
// ratio is judged, on processor time, so that a busy machine's waits do not
// count; wall times are printed beside. --load N runs N processes beside
// that fill and give back memory all the time, as builds on a shared
// machine do. Qt stays in this program.
//
//   bench_vtree_first_paint [--rounds N] [--rows N] [--load N] [--goal R]
#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchRuns.h"
#include "bench/vtree/PaintTestees.h"
#include "controls/vtree/VirtualStringTree.h"
#include "platform/canvas/Graphics.h"

namespace {

// Rows made before the clock, so that fonts and the painting path are set up
// on both sides and the clock sees the rows alone.
constexpr int WarmUpRows = 20;
constexpr int WarmRounds = 3;
// What one memory-load process fills and gives back, over and over.
constexpr size_t LoadBytes = size_t(256) << 20;

struct TTreeSide {
    TBenchView View;
    TVirtualStringTree Tree{nullptr};
    TBitmap Target{ViewWidth, ViewHeight};
    TTreeSide() { SetUpPaintTree(Tree, View); }
    void SetRows(int Rows) { Tree.SetRootNodeCount(uint32_t(Rows)); }
    void Paint() {
        const int top = int(-Tree.OffsetY());
        Tree.PaintTree(Target.Canvas(), TRect{0, top, ViewWidth, top + ViewHeight}, {0, 0},
                       WindowPaintOptions);
    }
    // The text of the top row's first cell as painted, to check both sides agree.
    std::string TopText() {
        WideString text = Tree.GetCellText(Tree.GetFirst(), 0);
        return WideToUtf8(text);
    }
    uint32_t RowCount() { return Tree.GetRootNodeCount(); }
};

struct TQtSide {
    TMinimalModel Model;
    QTreeView View;
    QImage Target{ViewWidth, ViewHeight, QImage::Format_RGB32};
    TQtSide() { SetUpPaintView(View, Model); }
    void SetRows(int Rows) { Model.SetRows(Rows); }
    void Paint() {
        QPainter painter(&Target);
        View.viewport()->render(&painter);
    }
    std::string TopText() { return Model.index(0, 0, {}).data().toString().toStdString(); }
    uint32_t RowCount() { return uint32_t(Model.Rows); }
};

// One side's figures: processor and wall ms, fresh and the warm median, and
// the page faults of the fresh round.
struct TSideRun {
    double FreshCpu = 0, FreshWall = 0, WarmCpu = 0, WarmWall = 0;
    long FreshFaults = 0;
    bool Ok = false;
};

template <class TSide> int RunSide(int Rows) {
    TSide side;
    side.SetRows(WarmUpRows);
    side.Paint();
    side.SetRows(0);
    TSideRun run;
    auto round = [&](double& Cpu, double& Wall) {
        const double cpu = ThreadCpuMs(), wall = NowMs();
        side.SetRows(Rows);
        side.Paint();
        Cpu = ThreadCpuMs() - cpu;
        Wall = NowMs() - wall;
    };
    const long faults = PageFaults();
    round(run.FreshCpu, run.FreshWall);
    run.FreshFaults = PageFaults() - faults;
    const std::string top = side.TopText();
    const bool right = side.RowCount() == uint32_t(Rows) && top == "Cell 0,0";
    std::vector<double> cpu, wall;
    for (int i = 0; i < WarmRounds; ++i) {
        side.SetRows(0);
        double c, w;
        round(c, w);
        cpu.push_back(c);
        wall.push_back(w);
    }
    run.WarmCpu = Median(cpu);
    run.WarmWall = Median(wall);
    std::printf("%.4f %.4f %.4f %.4f %ld %d\n", run.FreshCpu, run.FreshWall, run.WarmCpu, run.WarmWall,
                run.FreshFaults, right ? 1 : 0);
    return right ? 0 : 3;
}

bool Spawn(const std::string& Self, const char* Side, int Rows, TSideRun& Run) {
    const std::string command = "'" + Self + "' --side " + Side + " --rows " + std::to_string(Rows);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    int right = 0;
    const int read = std::fscanf(pipe, "%lf %lf %lf %lf %ld %d", &Run.FreshCpu, &Run.FreshWall, &Run.WarmCpu,
                                 &Run.WarmWall, &Run.FreshFaults, &right);
    Run.Ok = pclose(pipe) == 0 && read == 6 && right == 1;
    return Run.Ok;
}

// A process that fills LoadBytes of new memory and gives it back, until killed.
pid_t StartMemoryLoad() {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const long page = sysconf(_SC_PAGESIZE);
    for (;;) {
        void* block = mmap(nullptr, LoadBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) _exit(1);
        for (size_t at = 0; at < LoadBytes; at += size_t(page))
            static_cast<volatile char*>(block)[at] = 1;
        munmap(block, LoadBytes);
    }
}

std::string SelfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "";
    path[n] = 0;
    return path;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 9, rows = 1000000, load = 0;
    double goal = 0.7;
    std::string side;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else if (key == "--rows")
            rows = std::atoi(argv[i + 1]);
        else if (key == "--load")
            load = std::atoi(argv[i + 1]);
        else if (key == "--goal")
            goal = std::atof(argv[i + 1]);
        else if (key == "--side")
            side = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (side == "tree") return RunSide<TTreeSide>(rows);
    if (side == "qt") {
        static int qtArgc = 1;
        static char name[] = "bench";
        static char* qtArgv[] = {name, nullptr};
        QApplication app(qtArgc, qtArgv);
        return RunSide<TQtSide>(rows);
    }

    const std::string self = SelfPath();
    std::vector<pid_t> loads;
    for (int i = 0; i < load; ++i)
        loads.push_back(StartMemoryLoad());
    // The rounds see the load going on, not its first fill of memory.
    if (load > 0) sleep(2);
    std::printf("%d rows, create and first paint, each side in a fresh process per round, %d memory-load "
                "processes beside; %s\n",
                rows, load, LoadAverage().c_str());
    std::printf("%5s %12s %12s %8s %12s %12s %8s %10s %10s\n", "round", "tree fresh", "qt fresh", "ratio",
                "tree warm", "qt warm", "ratio", "tree wall", "qt wall");
    std::printf("%5s %12s %12s %8s %12s %12s %8s %10s %10s\n", "", "cpu ms", "cpu ms", "", "cpu ms", "cpu ms",
                "", "fresh ms", "fresh ms");
    std::vector<double> treeFresh, qtFresh, freshRatios, treeWarm, qtWarm, warmRatios, wallRatios;
    std::vector<double> treeFaults, qtFaults;
    bool failed = false;
    for (int r = 0; r < rounds && !failed; ++r) {
        TSideRun tree, qt;
        const bool treeFirst = r % 2 == 0;
        bool ok = treeFirst ? Spawn(self, "tree", rows, tree) && Spawn(self, "qt", rows, qt)
                            : Spawn(self, "qt", rows, qt) && Spawn(self, "tree", rows, tree);
        if (!ok) {
            std::fprintf(stderr, "round %d: a side failed or painted other rows\n", r);
            failed = true;
            break;
        }
        treeFresh.push_back(tree.FreshCpu);
        qtFresh.push_back(qt.FreshCpu);
        freshRatios.push_back(tree.FreshCpu / qt.FreshCpu);
        treeWarm.push_back(tree.WarmCpu);
        qtWarm.push_back(qt.WarmCpu);
        warmRatios.push_back(tree.WarmCpu / qt.WarmCpu);
        wallRatios.push_back(tree.FreshWall / qt.FreshWall);
        treeFaults.push_back(double(tree.FreshFaults));
        qtFaults.push_back(double(qt.FreshFaults));
        std::printf("%5d %12.2f %12.2f %8.3f %12.2f %12.2f %8.3f %10.2f %10.2f\n", r, tree.FreshCpu,
                    qt.FreshCpu, freshRatios.back(), tree.WarmCpu, qt.WarmCpu, warmRatios.back(),
                    tree.FreshWall, qt.FreshWall);
        std::fflush(stdout);
    }
    for (pid_t pid : loads) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (failed || freshRatios.empty()) return 1;
    auto line = [](const char* What, const std::vector<double>& V) {
        const TSpread s = SpreadOf(V);
        std::printf("%-34s %10.3f (%.3f-%.3f)\n", What, s.Median, s.Min, s.Max);
    };
    std::printf("\nmedians (range) over %zu rounds; %s\n", freshRatios.size(), LoadAverage().c_str());
    line("tree fresh, cpu ms", treeFresh);
    line("tree view fresh, cpu ms", qtFresh);
    line("tree / tree view, fresh", freshRatios);
    line("tree warm, cpu ms", treeWarm);
    line("tree view warm, cpu ms", qtWarm);
    line("tree / tree view, warm", warmRatios);
    line("tree / tree view, fresh wall", wallRatios);
    line("tree page faults, fresh", treeFaults);
    line("tree view page faults, fresh", qtFaults);
    const double worstFresh = *std::max_element(freshRatios.begin(), freshRatios.end());
    const double worstWarm = *std::max_element(warmRatios.begin(), warmRatios.end());
    const bool met = worstFresh <= goal && worstWarm <= goal;
    std::printf("goal: the tree at most %.2f of the tree view in every round, fresh and warm: worst round "
                "%.3f fresh, %.3f warm: %s\n",
                goal, worstFresh, worstWarm, met ? "met" : "NOT met");
    return met ? 0 : 3;
}
