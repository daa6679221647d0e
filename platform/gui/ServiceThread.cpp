// The thread of an outside service's calls, and the bounded wait for one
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
// A call abandoned before may be ending just now (the service came back):
// so long the calls after it wait for it before they give up.
constexpr std::chrono::milliseconds AbandonedGrace(250);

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

TServiceCall::TServiceCall(std::function<void(TServiceCall&)> Work, bool BreakWhenAbandoned)
    : FWork(std::move(Work)), FHeard(TClock::now().time_since_epoch().count()),
      FBreakWhenAbandoned(BreakWhenAbandoned) {}

void TServiceCall::SetBreak(std::function<void()> Break) {
    std::lock_guard lock(FBreakLock);
    FBreak = std::move(Break);
}

void TServiceCall::Break() {
    std::lock_guard lock(FBreakLock);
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
    if (!FStarted) {
        // Never joined: a call may hang in it until the process ends.
        std::thread([this] { Loop(); }).detach();
        FStarted = true;
    }
    // A wait of the service's without a bound of its own (a reply that
    // stopped halfway) ends here, once nobody waited for it long enough.
    bool broken = false;
    for (const std::shared_ptr<TServiceCall>& c : FCalls)
        if (c->Abandoned() && TServiceCall::TClock::now() - c->LastHeard() >= AbandonedBound) {
            c->Break();
            broken = true;
        }
    // Not behind a call that nobody waits for any more, unless it ends now;
    // once one call was told so, the next ones are at once.
    const auto graceEnd =
        TServiceCall::TClock::now() + (FSilent && !broken ? std::chrono::milliseconds(0) : AbandonedGrace);
    auto free = [this] {
        return std::none_of(FCalls.begin(), FCalls.end(),
                            [](const std::shared_ptr<TServiceCall>& c) { return c->Abandoned(); });
    };
    if (!WaitFor(lock, free, [&] { return graceEnd; })) {
        FSilent = true;
        return false;
    }
    FSilent = false;
    Call->Heard();
    FCalls.push_back(Call);
    FChanged.notify_all();
    if (WaitFor(
            lock, [&] { return Call->FDone; }, [&] { return Call->LastHeard() + Bound; }))
        return true;
    Call->FAbandoned = true;
    if (Call->FBreakWhenAbandoned) Call->Break();
    return false;
}

void TServiceThread::Loop() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return !FCalls.empty(); });
        std::shared_ptr<TServiceCall> call = FCalls.front();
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
        FCalls.pop_front();
        FChanged.notify_all();
    }
}
