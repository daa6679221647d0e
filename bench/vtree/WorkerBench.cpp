// The position cache after a structural change, built by the background
// worker beside the queries' own lazy build: the time from the change to the
// first look-up answered, and the GUI thread's own processor time for it.
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchRuns.h"
#include "controls/vtree/VirtualTrees.h"
#include "controls/vtree/VirtualTreesCheck.h"
#include "controls/vtree/VirtualTreesWorker.h"

namespace {

constexpr int Rounds = 15;
// A row near the end, so the look-up reaches past almost every entry.
constexpr uint32_t RowsFromEnd = 997;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class TWorkerBenchTree : public TBaseVirtualTree {
public:
    TWorkerBenchTree() : TBaseVirtualTree(nullptr) {}
    bool UsesCache() const { return TreeStates().Contains(tsUseCache); }
};

// Answers the worker's state changes until it has let the tree go, as an
// idle event loop would.
void AnswerWorkerUntilIdle(TBaseVirtualTree& Tree) {
    TWorkerThread* worker = WorkerThread();
    if (!worker) return;
    while (worker->Queued(&Tree) || worker->CurrentTree() == &Tree) {
        DispatchWaitingMessages(WM_TREESTATECHANGE);
        if (!worker->Queued(&Tree) && worker->CurrentTree() != &Tree) break;
        worker->WaitForProgress();
    }
    DispatchWaitingMessages(WM_TREESTATECHANGE);
}

enum class TMode { Lazy, WorkerAtOnce, WorkerIdle };
const char* const ModeNames[] = {"lazy", "worker, look-up at once", "worker, look-up after it"};

struct TRound {
    double WallMs, GuiCpuMs;
};

TRound OneRound(TWorkerBenchTree& Tree, TMode Mode) {
    const double wall = NowMs(), cpu = ThreadCpuMs();
    // The change: a leaf near the top goes, so every later entry moves.
    Tree.DeleteNode(Tree.GetFirst());
    if (Mode == TMode::WorkerIdle) AnswerWorkerUntilIdle(Tree);
    const int y = int((Tree.GetRootNodeCount() - RowsFromEnd) * Tree.DefaultNodeHeight()) + 1;
    int top = 0;
    PVirtualNode node = Tree.GetNodeAt(0, y, false, top);
    TRound r{NowMs() - wall, ThreadCpuMs() - cpu};
    if (!node || node->Index != Tree.GetRootNodeCount() - RowsFromEnd) std::fprintf(stderr, "wrong row\n");
    return r;
}

void RunSize(uint32_t Nodes, TMode Mode) {
    SetTreeWorkerEnabled(Mode != TMode::Lazy);
    std::vector<double> wall, cpu;
    {
        TWorkerBenchTree tree;
        tree.SetRootNodeCount(Nodes + Rounds + 1);
        AnswerWorkerUntilIdle(tree);
        int top = 0;
        tree.GetNodeAt(0, 1, false, top);
        for (int k = 0; k < Rounds; ++k) {
            TRound r = OneRound(tree, Mode);
            wall.push_back(r.WallMs);
            cpu.push_back(r.GuiCpuMs);
            // The next change starts from a cache in use, as after a pause.
            AnswerWorkerUntilIdle(tree);
            tree.GetNodeAt(0, 1, false, top);
        }
        AnswerWorkerUntilIdle(tree);
        if (!CheckTreeInvariants(tree).empty()) std::fprintf(stderr, "tree broken\n");
    }
    SetTreeWorkerEnabled(false);
    const std::string name = std::to_string(Nodes) + " nodes, " + ModeNames[int(Mode)];
    std::printf("%-44s change to look-up %9.3f ms, GUI thread %9.3f ms\n", name.c_str(), Median(wall),
                Median(cpu));
    Figure(name + ": change to look-up, ms", Median(wall));
    Figure(name + ": GUI thread, ms", Median(cpu));
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    if (!processes.IsChild()) {
        std::printf("%s\n", LoadAverage().c_str());
        int code = processes.Run();
        std::printf("%s\n", LoadAverage().c_str());
        return code;
    }
    for (uint32_t nodes : {10000u, 100000u, 1000000u})
        for (TMode mode : {TMode::Lazy, TMode::WorkerAtOnce, TMode::WorkerIdle})
            RunSize(nodes, mode);
    return 0;
}
