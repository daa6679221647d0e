// The thread object, the critical section, the event and the notice of an end.
#include "platform/rtl/Threads.h"

#include <chrono>
#include <utility>

// Runs work on background threads and passes signals and ends between threads. An exception that
// escapes Execute travels through FFatal to the caller of WaitFor. TEvent and TEndNotice change
// their flags under FLock, while TThread relies on atomic flags and the join.
TThread::~TThread() {
    if (FThread.joinable()) {
        Terminate();
        FThread.join();
    }
}

void TThread::Start() {
    // WaitFor leaves the thread unjoinable, so after it FFinished is what refuses a second run.
    if (FThread.joinable() || FFinished.load()) return;
    FThread = std::thread([this] {
        try {
            Execute();
        } catch (...) {
            FFatal = std::current_exception();
        }
        FFinished.store(true, std::memory_order_release);
    });
}

void TThread::WaitFor() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
    if (FFatal) {
        std::exception_ptr fatal = FFatal;
        // Cleared first, so a second WaitFor returns quietly.
        FFatal = nullptr;
        std::rethrow_exception(fatal);
    }
}

void TEvent::SetEvent() {
    {
        std::lock_guard<std::mutex> hold(FLock);
        FSignaled = true;
    }
    if (FManualReset)
        FChanged.notify_all();
    else
        FChanged.notify_one();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> hold(FLock);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(int Milliseconds) {
    std::unique_lock<std::mutex> hold(FLock);
    auto signaled = [this] { return FSignaled; };
    if (Milliseconds < 0)
        FChanged.wait(hold, signaled);
    else if (!FChanged.wait_for(hold, std::chrono::milliseconds(Milliseconds), signaled))
        return TWaitResult::wrTimeout;
    // Reset while the lock is held, so of two waiters woken together one gets through.
    if (!FManualReset) FSignaled = false;
    return TWaitResult::wrSignaled;
}

void TEndNotice::End() {
    std::lock_guard<std::mutex> hold(FLock);
    if (FEnded) return;
    FEnded = true;
    // FLock is held and not recursive, so the action must not call back into this notice.
    if (FAction) FAction();
}

bool TEndNotice::Ended() const {
    std::lock_guard<std::mutex> hold(FLock);
    return FEnded;
}

void TEndNotice::SetAction(std::function<void()> Action) {
    std::lock_guard<std::mutex> hold(FLock);
    FAction = std::move(Action);
    if (FEnded && FAction) FAction();
}
