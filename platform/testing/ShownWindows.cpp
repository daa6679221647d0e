// Waiting for a shown window to be exposed on the screen.
#include "platform/testing/ShownWindows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

// Runs the event loop in short passes until a window is exposed or painted, or a deadline passes.
// The first function just polls the window's state; the second puts a TPaintWatch on both the
// widget and its native window and reads the time it noted.
bool WaitUntilExposed(TWinControl* Control, int TimeoutMs) {
    QWidget* widget = Control->Widget();
    const QDeadlineTimer deadline(TimeoutMs);
    // The handle is asked for each time, since the native window may be created only while the
    // loop runs.
    auto exposed = [widget] { return widget->windowHandle() && widget->windowHandle()->isExposed(); };
    while (!exposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return exposed();
}

namespace {
// Hands the window's expose and update events on itself, so that it sees
// when the paint they cause has ended, before the loop goes on.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(QWidget* Widget) : FWidget(Widget) {}
    std::chrono::steady_clock::time_point Ended{};

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // Once the time is noted, later paints pass through untouched.
        if (Ended != std::chrono::steady_clock::time_point{}) return false;
        if (Watched == FWidget) {
            if (Event->type() == QEvent::Paint) FPainted = true;
            return false;
        }
        // While an event is being handed on, nested ones go their normal way.
        if (FHanding || (Event->type() != QEvent::Expose && Event->type() != QEvent::UpdateRequest))
            return false;
        FHanding = true;
        // Calling event() directly returns only when the handling is over; a paint within it
        // reaches this filter through FWidget and sets FPainted.
        Watched->event(Event);
        FHanding = false;
        // An expose that painted nothing does not count.
        if (FPainted) Ended = std::chrono::steady_clock::now();
        // The window has already had the event, so it must not be delivered again.
        return true;
    }

private:
    QWidget* FWidget;
    bool FHanding = false;
    bool FPainted = false;
};
} // namespace

std::chrono::steady_clock::time_point WaitUntilPainted(TWinControl* Control, int TimeoutMs) {
    QWidget* widget = Control->Widget()->window();
    // Guarded, because the events run below may destroy the window.
    QPointer<QWindow> window = widget->windowHandle();
    if (!window) return {};
    TPaintWatch watch(widget);
    window->installEventFilter(&watch);
    widget->installEventFilter(&watch);
    const QDeadlineTimer deadline(TimeoutMs);
    while (watch.Ended == std::chrono::steady_clock::time_point{} && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (window) window->removeEventFilter(&watch);
    widget->removeEventFilter(&watch);
    return watch.Ended;
}
