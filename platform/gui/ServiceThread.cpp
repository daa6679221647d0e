// The threads of an outside service's calls, and the bounded wait for one
// that keeps the windows painting.
#include "platform/gui/ServiceThread_p.h"

#include <pthread.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <thread>

#include "platform/gui/QtEvents_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
// A call broken off ends within moments as a rule (its connection shut):
// so long the next call waits for its thread before it takes another.
constexpr std::chrono::milliseconds BrokenOffGrace(250);

bool gRunningEvents = false;
// Left to the end of the process: a call may hang on its thread until then.
TServiceThread* gPrintSystemThread = nullptr;
} // namespace

TServiceThread& PrintSystemThread() {
    static const bool forks = [] {
        return ::pthread_atfork(nullptr, nullptr, [] { gPrintSystemThread = nullptr; }) == 0;
    }();
    (void)forks;
    if (!gPrintSystemThread) gPrintSystemThread = new TServiceThread;
    return *gPrintSystemThread;
}

TServiceCall::TServiceCall(std::function<void(TServiceCall&)> Work)
    : FWork(std::move(Work)), FHeard(TClock::now().time_since_epoch().count()) {}

void TServiceCall::SetBreak(std::function<void()> Break) {
    std::lock_guard lock(FBreakLock);
    FBreak = std::move(Break);
    if (FBroken && FBreak) FBreak();
}

void TServiceCall::Break() {
    std::lock_guard lock(FBreakLock);
    FBroken = true;
    if (FBreak) FBreak();
}

void RunEventsWhileWaiting() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || gRunningEvents || ControlPainting()) return;
    gRunningEvents = true;
    TScopeGuard ran([] { gRunningEvents = false; });
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TServiceThread::WaitFor(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Done,
                             const std::function<TServiceCall::TClock::time_point()>& Deadline) {
    const auto paintFrom = TServiceCall::TClock::now() + PaintAfter;
    while (!Done()) {
        const auto now = TServiceCall::TClock::now();
        if (now >= Deadline()) return false;
        FChanged.wait_for(Lock, std::min<TServiceCall::TClock::duration>(PaintTick, Deadline() - now));
        if (Done()) break;
        if (TServiceCall::TClock::now() < paintFrom) continue;
        Lock.unlock();
        RunEventsWhileWaiting();
        Lock.lock();
    }
    return true;
}

bool TServiceThread::Run(const std::shared_ptr<TServiceCall>& Call, std::chrono::milliseconds Bound) {
    std::unique_lock lock(FLock);
    // Not behind a call broken off: the service is asked again, on another
    // thread when that one does not end.
    auto brokenOff = [](const std::shared_ptr<TWorker>& Worker) {
        return std::any_of(Worker->Calls.begin(), Worker->Calls.end(),
                           [](const std::shared_ptr<TServiceCall>& c) { return c->Abandoned(); });
    };
    if (FWorker && brokenOff(FWorker)) {
        const auto graceEnd = TServiceCall::TClock::now() + BrokenOffGrace;
        WaitFor(
            lock, [&] { return !FWorker || !brokenOff(FWorker); }, [&] { return graceEnd; });
        if (FWorker && brokenOff(FWorker)) {
            FWorker->Left = true;
            FWorker.reset();
            FChanged.notify_all();
        }
    }
    if (!FWorker) {
        FWorker = std::make_shared<TWorker>();
        // Never joined: a call may hang in it until the process ends.
        std::thread([this, worker = FWorker] { Loop(worker); }).detach();
    }
    Call->Heard();
    FWorker->Calls.push_back(Call);
    FChanged.notify_all();
    if (WaitFor(
            lock, [&] { return Call->FDone; }, [&] { return Call->LastHeard() + Bound; }))
        return true;
    Call->FAbandoned = true;
    Call->Break();
    return false;
}

void TServiceThread::Loop(const std::shared_ptr<TWorker>& Worker) {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [&] { return !Worker->Calls.empty() || Worker->Left; });
        if (Worker->Calls.empty()) return;
        std::shared_ptr<TServiceCall> call = Worker->Calls.front();
        // One given up before it began is not begun.
        if (!call->Abandoned()) {
            lock.unlock();
            try {
                call->FWork(*call);
            } catch (...) {
                // A call tells its caller through what it fills; nothing
                // may end the thread.
            }
            lock.lock();
        }
        call->FDone = true;
        Worker->Calls.pop_front();
        FChanged.notify_all();
    }
}
