// The position-cache worker: structure changes while it validates, trees
// destroyed under it, several trees queued, and its end with the last tree.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/vtree/VirtualTreesWorker.h"
#include "platform/rtl/Threads.h"
#include "support/TestSupport.h"
#include "tests/controls/vtree/TreeHarness.h"

namespace {

class TWorkerTestTree : public TTestTree {
public:
    using TBaseVirtualTree::FVisibleCount;
    using TBaseVirtualTree::ValidateCache;
    using TBaseVirtualTree::ValidationStopped;
};

// Holds the worker at the start of one tree's next validation, until the
// GUI thread interrupts it or lets it go, and records the order of the
// trees the worker validated. It outlives the trees.
struct TWorkerHold {
    std::atomic<TBaseVirtualTree*> Target{nullptr};
    TEvent Entered{true, false};
    TEvent Go{true, false};
    std::mutex Lock;
    std::vector<TBaseVirtualTree*> Order;

    std::vector<TBaseVirtualTree*> OrderSeen() {
        std::lock_guard<std::mutex> hold(Lock);
        return Order;
    }
    void Hold(TBaseVirtualTree& Tree) {
        Entered.ResetEvent();
        Go.ResetEvent();
        Target = &Tree;
    }
    void OnWorker(TBaseVirtualTree* Tree) {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Order.push_back(Tree);
        }
        TBaseVirtualTree* target = Tree;
        if (!Target.compare_exchange_strong(target, nullptr)) return;
        Entered.SetEvent();
        // The tree may be inside its destructor by now, past its derived
        // part, so the check goes through the base class: no downcast.
        constexpr auto stopped = &TWorkerTestTree::ValidationStopped;
        while (!(Tree->*stopped)() && Go.WaitFor(1) == TWaitResult::wrTimeout) {
        }
    }
};

// Answers the worker's state changes until it has nothing of Tree left to do.
void WaitForTreeWorker(TBaseVirtualTree& Tree) {
    TWorkerThread* worker = WorkerThread();
    ASSERT_NE(worker, nullptr);
    // The queue is read first: a tree leaves it only to become the current one.
    while (worker->Queued(&Tree) || worker->CurrentTree() == &Tree) {
        DispatchWaitingMessages(WM_TREESTATECHANGE);
        if (!worker->Queued(&Tree) && worker->CurrentTree() != &Tree) break;
        worker->WaitForProgress();
    }
    DispatchWaitingMessages(WM_TREESTATECHANGE);
}

// The worker enters a validation only once its first state change is
// answered here.
bool WorkerEntered(TEvent& Entered) {
    const auto until = std::chrono::steady_clock::now() + PatientBound(std::chrono::seconds(10));
    do {
        DispatchWaitingMessages(WM_TREESTATECHANGE);
        if (Entered.WaitFor(1) == TWaitResult::wrSignaled) return true;
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// Every CacheThreshold-th visible row with its top, computed by walking the rows.
std::string CacheAgainstWalk(TWorkerTestTree& Tree) {
    if (!Tree.TreeStates().Contains(tsUseCache)) return "cache not in use";
    TCache expected;
    uint64_t top = 0;
    uint32_t n = 0;
    for (PVirtualNode node = Tree.GetFirstVisibleNoInit(); node; node = Tree.GetNextVisibleNoInit(node)) {
        if (n++ % CacheThreshold == 0) expected.push_back({node, top});
        top += node->NodeHeight;
    }
    const TCache& cache = Tree.FPositionCache;
    if (cache.size() != expected.size())
        return "entries " + std::to_string(cache.size()) + ", walk " + std::to_string(expected.size());
    for (size_t k = 0; k < cache.size(); ++k)
        if (cache[k].Node != expected[k].Node || cache[k].AbsoluteTop != expected[k].AbsoluteTop)
            return "entry " + std::to_string(k) + " differs";
    return CheckTreeInvariants(Tree);
}

class TreeWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWorkerValidationHook([this](TBaseVirtualTree* Tree) { Holder.OnWorker(Tree); });
        SetTreeWorkerEnabled(true);
    }
    void TearDown() override {
        SetTreeWorkerEnabled(false);
        EXPECT_EQ(WorkerThread(), nullptr);
        SetWorkerValidationHook(nullptr);
    }
    TWorkerHold Holder;
};

struct TChangeCase {
    const char* Name;
    std::function<void(TWorkerTestTree&)> Change;
};

// Each change arrives while the worker is inside the tree's validation;
// afterwards the worker validates again and its cache matches a walk.
TEST_F(TreeWorkerTest, ChangesWhileTheWorkerValidates) {
    const TChangeCase cases[] = {
        {"root count", [](TWorkerTestTree& t) { t.SetRootNodeCount(7000); }},
        {"leaf deleted", [](TWorkerTestTree& t) { t.DeleteNode(t.GetFirst()); }},
        {"expanded", [](TWorkerTestTree& t) { t.ToggleNode(t.GetFirst()); }},
        {"height", [](TWorkerTestTree& t) { t.SetNodeHeight(t.GetLast(), 40); }},
        {"moved", [](TWorkerTestTree& t) { t.MoveTo(t.GetLast(), t.GetFirst(), amInsertBefore, false); }},
        {"sorted", [](TWorkerTestTree& t) { t.SortTree(0, sdDescending); }},
        {"update block",
         [](TWorkerTestTree& t) {
             t.BeginUpdate();
             t.DeleteNode(t.GetLast());
             t.SetRootNodeCount(t.GetRootNodeCount() + 2);
             t.EndUpdate();
         }},
        {"cleared", [](TWorkerTestTree& t) { t.Clear(); }},
    };
    for (const TChangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWorkerTestTree tree;
        tree.OnInitNode = [](TBaseVirtualTree* t, PVirtualNode, PVirtualNode Node,
                             TVirtualNodeInitStates& States) {
            if (Node->Index == 0 && t->GetNodeLevel(Node) == 0) States.Include(ivsHasChildren);
        };
        tree.OnInitChildren = [](TBaseVirtualTree*, PVirtualNode, uint32_t& Count) { Count = 3000; };
        tree.SetRootNodeCount(5000);
        WaitForTreeWorker(tree);
        Holder.Hold(tree);
        tree.InvalidateCache();
        tree.ValidateCache();
        ASSERT_TRUE(WorkerEntered(Holder.Entered));
        c.Change(tree);
        // A change that queued nothing (fewer rows) leaves the tree to the queries.
        tree.ValidateCache();
        WaitForTreeWorker(tree);
        EXPECT_FALSE(tree.TreeStates().Contains(tsValidating));
        if (tree.FVisibleCount > CacheThreshold) {
            EXPECT_FALSE(tree.TreeStates().Contains(tsStopValidation));
            EXPECT_EQ(CacheAgainstWalk(tree), "");
        } else {
            EXPECT_FALSE(tree.TreeStates().Contains(tsUseCache));
        }
        EXPECT_EQ(CheckTreeInvariants(tree), "");
    }
}

// A look-up while the worker holds the tree takes the tree back and builds
// what it needs; the answer is the walk's.
TEST_F(TreeWorkerTest, ALookUpDuringValidationAnswersFromTheRows) {
    TWorkerTestTree tree;
    tree.SetRootNodeCount(9000);
    WaitForTreeWorker(tree);
    Holder.Hold(tree);
    tree.InvalidateCache();
    tree.ValidateCache();
    ASSERT_TRUE(WorkerEntered(Holder.Entered));
    int top = 0;
    const int y = int(7001 * tree.DefaultNodeHeight()) + 1;
    PVirtualNode node = tree.GetNodeAt(0, y, false, top);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Index, 7001u);
    EXPECT_EQ(top, int(7001 * tree.DefaultNodeHeight()));
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

// Destroying a tree the worker is at waits for it to let go; another
// attached tree keeps the worker.
TEST_F(TreeWorkerTest, ATreeDestroyedDuringValidation) {
    TWorkerTestTree other;
    auto tree = std::make_unique<TWorkerTestTree>();
    tree->SetRootNodeCount(6000);
    WaitForTreeWorker(*tree);
    ASSERT_NE(WorkerThread(), nullptr);
    EXPECT_EQ(WorkerThread()->RefCount(), 2);
    Holder.Hold(*tree);
    tree->InvalidateCache();
    tree->ValidateCache();
    ASSERT_TRUE(WorkerEntered(Holder.Entered));
    tree.reset();
    ASSERT_NE(WorkerThread(), nullptr);
    EXPECT_EQ(WorkerThread()->CurrentTree(), nullptr);
    EXPECT_EQ(WorkerThread()->RefCount(), 1);
    other.SetRootNodeCount(4500);
    WaitForTreeWorker(other);
    EXPECT_EQ(CacheAgainstWalk(other), "");
}

// Trees are validated first in, first out, each once per request.
TEST_F(TreeWorkerTest, TwoTreesQueued) {
    TWorkerTestTree first, second;
    first.SetRootNodeCount(8000);
    second.SetRootNodeCount(3000);
    WaitForTreeWorker(first);
    WaitForTreeWorker(second);
    {
        std::lock_guard<std::mutex> hold(Holder.Lock);
        Holder.Order.clear();
    }
    // The first is held so that the second waits in the queue behind it.
    Holder.Hold(first);
    first.InvalidateCache();
    first.ValidateCache();
    ASSERT_TRUE(WorkerEntered(Holder.Entered));
    second.InvalidateCache();
    second.ValidateCache();
    second.ValidateCache();
    EXPECT_TRUE(WorkerThread()->Queued(&second));
    Holder.Go.SetEvent();
    WaitForTreeWorker(first);
    WaitForTreeWorker(second);
    EXPECT_EQ(Holder.OrderSeen(), (std::vector<TBaseVirtualTree*>{&first, &second}));
    EXPECT_EQ(CacheAgainstWalk(first), "");
    EXPECT_EQ(CacheAgainstWalk(second), "");
}

// The last tree detached ends the thread; the next tree starts a new one.
TEST_F(TreeWorkerTest, TheLastTreeEndsTheWorker) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto a = std::make_unique<TWorkerTestTree>();
        auto b = std::make_unique<TWorkerTestTree>();
        ASSERT_NE(WorkerThread(), nullptr);
        EXPECT_EQ(WorkerThread()->RefCount(), 2);
        a->SetRootNodeCount(2500);
        b->SetRootNodeCount(2500);
        a.reset();
        EXPECT_NE(WorkerThread(), nullptr);
        b.reset();
        EXPECT_EQ(WorkerThread(), nullptr);
    }
}

} // namespace
