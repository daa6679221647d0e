// The one background thread of the process that builds the trees'
// position caches, and how trees attach to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/rtl/Threads.h"

#include "controls/vtree/VirtualTreesTypes.h"

class TBaseVirtualTree;

// Sent by the worker to a tree: WParam = states to enter, LParam = states
// to leave, each a mask of TreeStateBits.
constexpr unsigned WM_TREESTATECHANGE = 0x8020;

namespace TreeStateBits {
constexpr unsigned StopValidation = 1, UseCache = 2, Validating = 4, ValidationNeeded = 8;
} // namespace TreeStateBits

unsigned TreeStatesToBits(TVirtualTreeStates States);
TVirtualTreeStates TreeStatesFromBits(unsigned Bits);

class TWorkerThread : public TThread {
public:
    TWorkerThread();
    ~TWorkerThread() override;

    // The tree being validated, nil between trees.
    TBaseVirtualTree* CurrentTree() const { return FCurrentTree.load(std::memory_order_acquire); }
    // Queues Tree unless it is already waiting.
    void AddTree(TBaseVirtualTree* Tree);
    void RemoveTree(TBaseVirtualTree* Tree);
    // Removes Tree from the queue; false when the worker holds it, so the
    // caller has to wait for it.
    bool RemoveTreeUnlessCurrent(TBaseVirtualTree* Tree);
    bool Queued(TBaseVirtualTree* Tree);
    // The trees attached; GUI thread only.
    int32_t RefCount() const { return FRefCount; }
    int32_t AddRef() { return ++FRefCount; }
    int32_t Release() { return --FRefCount; }

    // GUI thread: the state change the worker sent has been applied.
    void StateChangeAnswered() { FAnswered.SetEvent(); }
    // GUI thread: waits until the worker has sent a message or let a tree go.
    void WaitForProgress() { FProgress.WaitFor(); }

protected:
    void Execute() override;

private:
    void ChangeTreeStates(TVirtualTreeStates Enter, TVirtualTreeStates Leave);
    void ValidateTree(TBaseVirtualTree* Tree);

    std::atomic<TBaseVirtualTree*> FCurrentTree{nullptr};
    TCriticalSection FListLock;
    std::deque<TBaseVirtualTree*> FWaiterList;
    int32_t FRefCount = 0;
    TEvent FAnswered;
    TEvent FProgress;
};

// The worker while at least one tree is attached, else nil. GUI thread only.
TWorkerThread* WorkerThread();
// The auto-reset event the worker waits on.
TEvent* WorkEvent();
// True on the worker's own thread.
bool OnTreeWorkerThread();
void AttachWorkerThread();
void DetachWorkerThread(TBaseVirtualTree* Tree);

// Runs on the worker before it walks a tree (tests and benchmarks hold
// the worker there); empty by default. Set while no worker runs.
void SetWorkerValidationHook(std::function<void(TBaseVirtualTree*)> Hook);

// Whether trees made from now on attach to the worker. Off by default: the
// tree builds its cache on the GUI thread as queries need it. The switch is
// for tests and benchmarks only: selection and check-state changes are not
// fenced against the worker, so no program tree may turn it on.
void SetTreeWorkerEnabled(bool Enabled);
bool TreeWorkerEnabled();
