// A thread of its own for the calls to an outside service that may not
// answer (the print system): the caller waits for a call with a bound while
// the windows repaint. A call that passed its bound is broken off, and each
// call after it asks the service again: on a thread of its own when the one
// broken off does not end at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// A call the service answers at once is waited for without running any
// event; one that takes longer, the windows repaint every tick meanwhile.
constexpr std::chrono::milliseconds PaintAfter(200);
constexpr std::chrono::milliseconds PaintTick(20);

// One call: its work, run on the service's thread, and what the two threads
// tell each other of it.
class TServiceCall {
public:
    using TClock = std::chrono::steady_clock;
    explicit TServiceCall(std::function<void(TServiceCall&)> Work);

    // On the service's thread: the service took part of the call (a piece
    // of a job), so its bound starts again.
    void Heard() { FHeard = TClock::now().time_since_epoch().count(); }
    TClock::time_point LastHeard() const { return TClock::time_point(TClock::duration(FHeard.load())); }
    // Nobody waits for the call any more: its bound passed, and what it
    // waits for is broken off.
    bool Abandoned() const { return FAbandoned; }
    // On the service's thread: how to break off what the call waits for
    // (a connect, a connection's wait) from another thread, set while there
    // is such a wait and cleared (nullptr) before what it breaks goes. Set
    // once the call was broken off, it breaks at once.
    void SetBreak(std::function<void()> Break);

private:
    friend class TServiceThread;
    void Break();
    std::function<void(TServiceCall&)> FWork;
    std::atomic<TClock::rep> FHeard;
    std::atomic<bool> FAbandoned{false};
    bool FDone = false; // under the thread's lock
    std::mutex FBreakLock;
    std::function<void()> FBreak;
    bool FBroken = false; // under FBreakLock
};

class TServiceThread {
public:
    TServiceThread() = default;
    TServiceThread(const TServiceThread&) = delete;
    TServiceThread& operator=(const TServiceThread&) = delete;

    // Runs Call on the service's thread and waits until it ends, or until
    // Bound passes with no word of it (Heard); false when it did not end in
    // time, and the call is then broken off. The thread starts with the
    // first call, and another takes the calls after one broken off that
    // does not end at once.
    bool Run(const std::shared_ptr<TServiceCall>& Call, std::chrono::milliseconds Bound);

private:
    // A thread's calls, the first one running; a thread left to a call
    // broken off ends with it.
    struct TWorker {
        std::deque<std::shared_ptr<TServiceCall>> Calls;
        bool Left = false;
    };
    void Loop(const std::shared_ptr<TWorker>& Worker);
    // Waits under Lock until Done, running the windows' events meanwhile,
    // or until Deadline says the time is up.
    bool WaitFor(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Done,
                 const std::function<TServiceCall::TClock::time_point()>& Deadline);
    std::mutex FLock;
    std::condition_variable FChanged;
    std::shared_ptr<TWorker> FWorker; // the one that takes the next call
};

// The thread of the print system's calls, made on first use; a process
// forked from this one gets one of its own, since the thread is not there.
TServiceThread& PrintSystemThread();

// Runs the windows' pending events but the user's input, so that they
// repaint while the GUI thread waits; nothing happens on another thread,
// while a control paints, or inside a wait that already does it.
void RunEventsWhileWaiting();
