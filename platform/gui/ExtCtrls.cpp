// The timer seam, the Qt timers behind it, and TTimer.
#include "platform/gui/ExtCtrls.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>
#include <map>
#include <set>

#include "platform/gui/Controls.h"
#include "platform/gui/QtSupport_p.h"

namespace {
// Runs each enabled TTimer on a timer service, which calls back its Fire when the interval has
// passed. Any change to a timer goes through Update, which stops it on the service that started it
// and starts it on the current one. Services enter themselves in a set of live ones, so a timer
// can outlast its service.
class TQtTimers : public ITimerService {
public:
    void Start(TTimer* Timer) override {
        EnsureQtApplication();
        QTimer*& t = FTimers[Timer];
        if (!t) {
            t = new QTimer();
            // The connection holds a bare pointer, so Stop must run before the TTimer dies; its
            // destructor sees to that.
            QObject::connect(t, &QTimer::timeout, [Timer] { Timer->Fire(); });
        }
        t->start(int(Timer->Interval()));
    }
    void Stop(TTimer* Timer) override {
        auto it = FTimers.find(Timer);
        if (it == FTimers.end()) return;
        it->second->stop();
        // Stop can be called from OnTimer, inside this QTimer's own signal, so the deletion waits
        // for the event loop.
        it->second->deleteLater();
        FTimers.erase(it);
    }
    int64_t TickCount() override {
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    }

private:
    std::map<TTimer*, QTimer*> FTimers;
};

ITimerService* gTimers = nullptr;

std::set<ITimerService*>& LiveServices() {
    static std::set<ITimerService*> services;
    return services;
}

ITimerService* QtTimers() {
    static TQtTimers timers;
    return &timers;
}
} // namespace

ITimerService::ITimerService() {
    LiveServices().insert(this);
}

ITimerService::~ITimerService() {
    LiveServices().erase(this);
}

bool ITimerService::Alive(ITimerService* Service) {
    // Only compares the address, so it may be asked about a destroyed service.
    return LiveServices().count(Service) != 0;
}

ITimerService* SetTimerService(ITimerService* Service) {
    ITimerService* old = gTimers;
    gTimers = Service;
    return old;
}

ITimerService* TimerService() {
    return gTimers ? gTimers : QtTimers();
}

int64_t GetTickCount() {
    return TimerService()->TickCount();
}

unsigned GetDoubleClickTime() {
    // Before the application exists the hints answer 0.
    return qGuiApp ? unsigned(QGuiApplication::styleHints()->mouseDoubleClickInterval()) : 500u;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    // The defaults are enabled and 1000 ms, so a new timer runs at once.
    Update();
}

TTimer::~TTimer() {
    if (FService && ITimerService::Alive(FService)) FService->Stop(this);
}

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Update();
}

void TTimer::SetInterval(unsigned Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    Update();
}

void TTimer::Update() {
    if (FService && ITimerService::Alive(FService)) FService->Stop(this);
    // Stays null while the timer is disabled or its interval is 0.
    FService = nullptr;
    if (FEnabled && FInterval > 0) {
        FService = TimerService();
        FService->Start(this);
    }
}

void TTimer::Fire() {
    if (!FEnabled || !OnTimer) return;
    CallAtEventBoundary(this, [this] { OnTimer(this); });
}
