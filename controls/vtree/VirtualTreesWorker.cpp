// The position-cache worker: its queue, its loop and the blocking state
// changes it sends to the tree it works on.
#include "controls/vtree/VirtualTreesWorker.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

#include "controls/vtree/VirtualTrees.h"

namespace {

TWorkerThread* gWorker = nullptr;
std::unique_ptr<TEvent> gWorkEvent;
bool gWorkerEnabled = false;
std::function<void(TBaseVirtualTree*)> gValidationHook;

} // namespace

unsigned TreeStatesToBits(TVirtualTreeStates States) {
    unsigned bits = 0;
    if (States.Contains(tsStopValidation)) bits |= TreeStateBits::StopValidation;
    if (States.Contains(tsUseCache)) bits |= TreeStateBits::UseCache;
    if (States.Contains(tsValidating)) bits |= TreeStateBits::Validating;
    if (States.Contains(tsValidationNeeded)) bits |= TreeStateBits::ValidationNeeded;
    return bits;
}

TVirtualTreeStates TreeStatesFromBits(unsigned Bits) {
    TVirtualTreeStates states;
    if (Bits & TreeStateBits::StopValidation) states.Include(tsStopValidation);
    if (Bits & TreeStateBits::UseCache) states.Include(tsUseCache);
    if (Bits & TreeStateBits::Validating) states.Include(tsValidating);
    if (Bits & TreeStateBits::ValidationNeeded) states.Include(tsValidationNeeded);
    return states;
}

TWorkerThread::TWorkerThread() = default;

TWorkerThread::~TWorkerThread() {
    Terminate();
    if (gWorkEvent) gWorkEvent->SetEvent();
    WaitFor();
}

void TWorkerThread::AddTree(TBaseVirtualTree* Tree) {
    Tree->DoStateChange({}, {tsStopValidation});
    TCriticalSectionLock hold(FListLock);
    if (std::find(FWaiterList.begin(), FWaiterList.end(), Tree) == FWaiterList.end())
        FWaiterList.push_back(Tree);
}

void TWorkerThread::RemoveTree(TBaseVirtualTree* Tree) {
    TCriticalSectionLock hold(FListLock);
    FWaiterList.erase(std::remove(FWaiterList.begin(), FWaiterList.end(), Tree), FWaiterList.end());
}

bool TWorkerThread::RemoveTreeUnlessCurrent(TBaseVirtualTree* Tree) {
    // The worker takes a tree under this lock, so no tree slips between the test and the removal.
    TCriticalSectionLock hold(FListLock);
    if (CurrentTree() == Tree) return false;
    FWaiterList.erase(std::remove(FWaiterList.begin(), FWaiterList.end(), Tree), FWaiterList.end());
    return true;
}

bool TWorkerThread::Queued(TBaseVirtualTree* Tree) {
    TCriticalSectionLock hold(FListLock);
    return std::find(FWaiterList.begin(), FWaiterList.end(), Tree) != FWaiterList.end();
}

void TWorkerThread::ChangeTreeStates(TVirtualTreeStates Enter, TVirtualTreeStates Leave) {
    TBaseVirtualTree* tree = CurrentTree();
    if (!tree) return;
    // A blocking send: states change on the GUI thread only, and the tree
    // lives on until the worker lets it go, since it waits for that before dying.
    PostMessage(tree, WM_TREESTATECHANGE, WPARAM(TreeStatesToBits(Enter)), LPARAM(TreeStatesToBits(Leave)));
    FProgress.SetEvent();
    FAnswered.WaitFor();
}

void TWorkerThread::ValidateTree(TBaseVirtualTree* Tree) {
    TVirtualTreeStates enter;
    try {
        ChangeTreeStates({tsValidating}, {tsUseCache});
        if (gValidationHook && !Tree->ValidationStopped()) gValidationHook(Tree);
        // The tree's own walk, not an override: a derived part may be
        // destroyed already while the base waits for the worker to let go.
        if (!Tree->ValidationStopped() && Tree->TBaseVirtualTree::DoValidateCache())
            enter.Include(tsUseCache);
    } catch (...) {
        // A failing height getter leaves the cache unused; the worker serves the other trees.
        enter = {};
    }
    TVirtualTreeStates leave{tsStopValidation, tsValidating};
    if (enter.Contains(tsUseCache)) leave.Include(tsValidationNeeded);
    ChangeTreeStates(enter, leave);
}

void TWorkerThread::Execute() {
    while (!Terminated()) {
        gWorkEvent->WaitFor();
        if (Terminated()) break;
        TBaseVirtualTree* tree = nullptr;
        {
            TCriticalSectionLock hold(FListLock);
            if (!FWaiterList.empty()) {
                tree = FWaiterList.front();
                FWaiterList.pop_front();
                if (!FWaiterList.empty()) gWorkEvent->SetEvent();
            }
            FCurrentTree.store(tree, std::memory_order_release);
        }
        if (!tree) continue;
        ValidateTree(tree);
        FCurrentTree.store(nullptr, std::memory_order_release);
        FProgress.SetEvent();
    }
}

TWorkerThread* WorkerThread() {
    return gWorker;
}

TEvent* WorkEvent() {
    return gWorkEvent.get();
}

bool OnTreeWorkerThread() {
    // gWorker is set before the thread starts and cleared after it ended.
    return gWorker && std::this_thread::get_id() == gWorker->ThreadID();
}

void AttachWorkerThread() {
    if (!gWorker) {
        gWorkEvent = std::make_unique<TEvent>(false, false);
        gWorker = new TWorkerThread();
        gWorker->Start();
    }
    gWorker->AddRef();
}

void DetachWorkerThread(TBaseVirtualTree* Tree) {
    if (!gWorker) return;
    const int32_t left = gWorker->Release();
    Tree->InterruptValidation();
    if (left == 0) {
        std::unique_ptr<TWorkerThread> worker(gWorker);
        gWorker = nullptr;
        worker.reset();
        gWorkEvent.reset();
    }
}

void SetWorkerValidationHook(std::function<void(TBaseVirtualTree*)> Hook) {
    gValidationHook = std::move(Hook);
}

void SetTreeWorkerEnabled(bool Enabled) {
    gWorkerEnabled = Enabled;
}

bool TreeWorkerEnabled() {
    return gWorkerEnabled;
}
