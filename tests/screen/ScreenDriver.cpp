// The screen driver: the script's thread, calls run on the GUI thread,
// waiting for what the screen shows, and X input through xdotool.
#include "ScreenDriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include <xcb/xcb.h>

#include "platform/canvas/QtCanvasSupport.h"
#include "platform/gui/Hints.h"
#include "platform/rtl/SysUtils.h"
#include "support/OutsideProgram.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {
// Set on the GUI thread by Run: false before the script's thread starts, true once Program has
// returned or thrown. The script's thread reads it to break off its waits, hence the atomic.
std::atomic<bool> gProgramEnded{false};

// The marks the driver sets on a window of its own, as the program hears
// them. The window system tells a program of events in the order they
// happened, so a mark heard means every input sent before it was heard too;
// the program then handles that input and paints over a few turns of its
// loop, which the mark waits out before it counts.
class TMarks : public QAbstractNativeEventFilter {
public:
    static constexpr const char* Property = "_LUVORA_SCREEN_MARK";
    static constexpr int Turns = 3;
    // Created but not shown; it exists to have a native window number that xprop can set a
    // property on.
    QWidget* Window = nullptr;
    // Zero means that marks cannot be heard, and Settle then returns at once. Atomic because
    // Settle reads it on the script's thread while Open and Close write it on the GUI thread.
    std::atomic<unsigned long> WindowId{0};
    // Settle raises Sent on the script's thread and waits until Heard, raised on the GUI thread,
    // has reached its number. Neither is reset between runs, so a late mark of an earlier run
    // carries a smaller number and cannot satisfy a later wait.
    std::atomic<long> Sent{0}, Heard{0};
    // Changes of the keyboard's map that the program heard of.
    std::atomic<long> MapChanges{0};

    void Open() {
        Window = new QWidget;
        // winId() makes Qt create the native window although the widget is not shown.
        WindowId = Window->winId();
        // Null when the application runs on a platform other than X11. The connection then stays
        // null, WindowId ends as 0 and the filter passes every event by.
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        FConnection = x11 ? x11->connection() : nullptr;
        if (FConnection) {
            const std::string name = Property;
            // The 0 asks the server to create the atom if it does not exist yet, so the number
            // kept here is the one xprop's later property will carry. Replies from xcb belong to
            // the caller and are freed with free, which accepts null.
            xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
                FConnection, xcb_intern_atom(FConnection, 0, uint16_t(name.size()), name.c_str()), nullptr);
            if (atom) FAtom = atom->atom;
            std::free(atom);
            const std::string xkb = "XKEYBOARD";
            if (xcb_query_extension_reply_t* extension = xcb_query_extension_reply(
                    FConnection, xcb_query_extension(FConnection, uint16_t(xkb.size()), xkb.c_str()),
                    nullptr)) {
                // The server hands out an extension's event numbers at run time, so the keyboard
                // extension's events can be told only by this one. It stays 0 where the extension
                // is missing, and the filter then skips that test.
                if (extension->present) FXkbEvent = extension->first_event;
                std::free(extension);
            }
        }
        // Without the window system's connection no mark can be heard.
        if (!FConnection || FAtom == XCB_NONE) WindowId = 0;
        qApp->installNativeEventFilter(this);
    }
    // Run calls this after the script's thread has been joined, so no Settle is still using the
    // window's number. The window is destroyed here, while the application it depends on still
    // exists.
    void Close() {
        qApp->removeNativeEventFilter(this);
        delete Window;
        Window = nullptr;
        WindowId = 0;
    }
    // Runs on the GUI thread for each native event and only listens: every path returns false, so
    // the toolkit handles the event as usual. A property notice for the driver's own window leads
    // to Heard by way of After.
    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
        if (Type != "xcb_generic_event_t" || !FConnection) return false;
        auto* event = static_cast<xcb_generic_event_t*>(Message);
        // The top bit tells that a client sent the event with SendEvent; without the mask such an
        // event would match none of the types below.
        const uint8_t type = event->response_type & 0x7f;
        // The toolkit hears of a new keyboard map through the keyboard
        // extension's map notice (its second byte), other clients through
        // the core one.
        constexpr uint8_t XkbMapNotify = 1;
        // The core notice also reports changes of the modifiers and of the pointer's buttons; the
        // request field keeps those from counting as a changed keyboard map.
        if ((type == XCB_MAPPING_NOTIFY &&
             reinterpret_cast<xcb_mapping_notify_event_t*>(event)->request == XCB_MAPPING_KEYBOARD) ||
            (FXkbEvent != 0 && type == FXkbEvent && event->pad0 == XkbMapNotify))
            ++MapChanges;
        if (type != XCB_PROPERTY_NOTIFY) return false;
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        // Tested before the property is read, because reading it is a round trip to the server and
        // other windows' properties change often.
        if (notify->window != WindowId || notify->atom != FAtom) return false;
        // The mark's value, not the count of notices: the toolkit may fold
        // notices together.
        long mark = 0;
        // Reads one 32-bit unit from offset 0 and leaves the property in place. If the read fails
        // or yields fewer than 4 bytes, mark stays 0, which cannot raise Heard.
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
                FConnection, xcb_get_property(FConnection, 0, notify->window, FAtom, XCB_ATOM_CARDINAL, 0, 1),
                nullptr)) {
            if (xcb_get_property_value_length(reply) >= 4)
                mark = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
            std::free(reply);
        }
        After(Turns, mark);
        return false;
    }

private:
    // Each call posts the next one to the end of the event queue. With Left = 3 the first queued
    // call posts Left = 2, the second posts Left = 1, and the third records the mark, so events
    // queued in between are handled first. Heard only grows: a mark lower than the one recorded
    // changes nothing.
    void After(int Left, long Mark) {
        QMetaObject::invokeMethod(
            qApp,
            [this, Left, Mark] {
                if (Left > 1)
                    After(Left - 1, Mark);
                else if (Heard < Mark)
                    Heard = Mark;
            },
            Qt::QueuedConnection);
    }
    xcb_connection_t* FConnection = nullptr;
    xcb_atom_t FAtom = XCB_NONE;
    uint8_t FXkbEvent = 0;
};
TMarks gMarks;

// The captions the hint window painted, in order, on the GUI thread.
class THintPaints : public QObject {
public:
    // One entry for each paint of the hint window, so a hint painted twice stands here twice. Read
    // is the index of the first entry that WaitForHint has not consumed. Both are used on the GUI
    // thread alone, which is why they need no lock.
    std::vector<std::string> Painted;
    std::size_t Read = 0;
    // Installed on the application, so it sees the events of all its objects; the type is tested
    // first to keep that cheap. It returns false throughout, so the paint goes on as usual.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Paint) return false;
        THintWindow* hint = Application->HintWindow();
        if (hint && hint->HandleAllocated() && Watched == hint->Widget()) Painted.push_back(hint->Caption());
        return false;
    }
};
THintPaints gHintPaints;

// Null when no modal window is open and also when the modal window is of another kind, such as a
// file dialog. It touches widgets, so it must run on the GUI thread.
QMessageBox* ShownMessageBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}
} // namespace

// Must be called on the GUI thread: Program runs right here, and the script's calls reach it
// through the event loop that Program turns. Script runs on a second thread, which is joined
// before the return. The result is Program's, or -1 if it threw.
int TScreenDriver::Run(const std::function<int()>& Program,
                       const std::function<void(TScreenDriver&)>& Script) {
    // The application exists before the script asks anything of it.
    EnsureGuiApplication();
    gProgramEnded = false;
    FStopped = false;
    // Opened before the script's thread starts, so that the script's first key or click already
    // finds a window to mark.
    gMarks.Open();
    gHintPaints.Painted.clear();
    gHintPaints.Read = 0;
    qApp->installEventFilter(&gHintPaints);
    std::thread script([&] {
        try {
            Script(*this);
        } catch (const TStop&) {
            // The stop is a way out of the script and not an error of its own, so no further
            // failure is added here.
            FStopped = true;
        } catch (...) {
            ADD_FAILURE() << "the script raised an exception";
        }
        // A last close may still be on its way; then the driver ends what
        // is left, so that no run hangs on a window that stayed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(3 * Patience());
        // With a patience of 1 this gives the program 3 seconds to end by itself. CloseEverything
        // then does nothing if it has ended.
        while (!gProgramEnded && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        CloseEverything();
    });
    int result = -1;
    try {
        result = Program();
    } catch (...) {
        ADD_FAILURE() << "the program raised an exception";
    }
    // Must come before the join. From here on this thread runs no queued calls, so a script still
    // waiting in TryOnGui or Settle gets free only by seeing this flag; without it the join could
    // wait forever.
    gProgramEnded = true;
    script.join();
    qApp->removeEventFilter(&gHintPaints);
    gMarks.Close();
    return result;
}

// Runs Fn on the GUI thread and returns when it is done, so Fn may fill the caller's local
// variables by reference. A program that has ended is a failure here; callers for which the end is
// a good outcome use TryOnGui.
void TScreenDriver::OnGui(const std::function<void()>& Fn) {
    if (!TryOnGui(Fn)) {
        ADD_FAILURE() << "the program ended while the road went on";
        throw TStop{};
    }
    // A check of the script that could not go on (an ASSERT in a step)
    // ends the road here, before its later steps fail for it.
    if (::testing::Test::HasFatalFailure()) throw TStop{};
}

// The factor by which the driver's time limits are multiplied. It is read once per process. With
// SCREEN_PATIENCE=4 a limit of 60 s becomes 240 s; an unset, zero, negative or non-numeric value
// counts as 1, and an empty SCREEN_PATIENCE falls back to TEST_PATIENCE.
double TScreenDriver::Patience() {
    static const double factor = [] {
        // The tests' own patience when the run names none for the screen.
        const char* value = std::getenv("SCREEN_PATIENCE");
        if (!value || !*value) value = std::getenv("TEST_PATIENCE");
        return double(std::max(1, value ? std::atoi(value) : 1));
    }();
    return factor;
}

// Queues Fn to the GUI thread and waits for it. True means that Fn ran, false that the program
// ended first; an exception in Fn becomes a test failure and a TStop on this thread. Call it from
// the script's thread: the GUI thread would be waiting for a call that only it can run.
bool TScreenDriver::TryOnGui(const std::function<void()>& Fn) {
    // Shared, because the queued call may outlive this function when the program ends first; both
    // sides then still hold a valid promise and flag.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    // A call the ended program never ran stays queued for the next test's
    // program, when what Fn refers to is gone: it is dropped then.
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        qApp,
        [Fn, done, abandoned] {
            if (*abandoned) return;
            // The exception is caught here because it must not pass through Qt's event loop. Only
            // the fact that there was one crosses to the script's thread, as false.
            try {
                Fn();
                done->set_value(true);
            } catch (...) {
                done->set_value(false);
            }
        },
        Qt::QueuedConnection);
    // The wait has no time limit of its own. It wakes every 100 ms just to look whether the
    // program has ended, since an ended program would leave the promise unfulfilled.
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (gProgramEnded) {
            // The GUI thread runs no event until the next program starts.
            *abandoned = true;
            return false;
        }
    if (!result.get()) {
        ADD_FAILURE() << "a look at the screen raised an exception";
        throw TStop{};
    }
    return true;
}

// Closes the window that is active when the call is made, whatever What says; What serves the
// messages. A window that is hidden or destroyed counts as closed, and so does the end of the
// program, as closing a main window may bring it about.
void TScreenDriver::CloseWindow(const std::string& What, double Seconds) {
    auto window = std::make_shared<QPointer<QWidget>>();
    // The program may hear of the focus the window system gave its window
    // later than the window system says it: a busy machine delays it.
    WaitFor("an active window to close as " + What, [] { return QApplication::activeWindow() != nullptr; });
    // The QPointer turns null when the widget is destroyed, so the looks below can tell a deleted
    // window from one still shown.
    OnGui([&] { *window = QApplication::activeWindow(); });
    Key("alt+F4");
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(Seconds * Patience());
    // A busy window manager may lose the key: it is sent again, and then
    // the window is asked as its close box asks it, so that only a window
    // that refuses to close fails. Late, and only while the window is
    // still the active one: a key sent again to a window that was closing
    // meanwhile would close the one beneath.
    int asked = 1;
    for (;;) {
        bool gone = true;
        std::string shown;
        // TryOnGui and not OnGui, because the program's end is a success here and must not be
        // recorded as a failure.
        if (!TryOnGui([&] {
                gone = !*window || !(*window)->isVisible();
                if (!gone) shown = OnScreen();
            }))
            return;
        if (gone) return;
        // With a patience of 1 the second Alt+F4 is due after 15 s and the direct close() after 30
        // s; asked is then 3 and nothing more is sent. If Seconds is below 15, the wait fails
        // before any repeat.
        if (asked < 3 && std::chrono::steady_clock::now() >
                             start + std::chrono::duration<double>(15 * asked * Patience())) {
            bool active = false;
            if (!TryOnGui([&] { active = *window && *window == QApplication::activeWindow(); })) return;
            if (++asked == 2) {
                if (active) Key("alt+F4");
            } else if (!TryOnGui([&] {
                           if (*window) (*window)->close();
                       }))
                return;
        }
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << What << " did not close within " << Seconds
                          << " s of its close request (Alt+F4); on the screen: " << shown;
            throw TStop{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void TScreenDriver::WaitFor(const std::string& What, const std::function<bool()>& Condition, double Seconds) {
    WaitFor(What, Condition, {}, Seconds);
}

// Looks about every 50 ms, each time running Condition on the GUI thread. Condition may therefore
// touch widgets and write the caller's variables, but it should return quickly. The time is
// checked after a look, so Condition is tried at least once. Seen, if given, adds its own account
// to the failure message.
void TScreenDriver::WaitFor(const std::string& What, const std::function<bool()>& Condition,
                            const std::function<std::string()>& Seen, double Seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds * Patience());
    for (;;) {
        bool holds = false;
        OnGui([&] { holds = Condition(); });
        if (holds) return;
        if (std::chrono::steady_clock::now() > until) {
            std::string shown;
            OnGui([&] { shown = (Seen ? Seen() + "; " : std::string()) + OnScreen(); });
            ADD_FAILURE() << "waited in vain for " << What << "; on the screen: " << shown;
            throw TStop{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Watches the flag instead of the screen, so it does not fail when the program ends between two
// looks, as WaitFor would.
void TScreenDriver::WaitForProgramEnd(const std::string& What, double Seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds * Patience());
    while (!gProgramEnded) {
        if (std::chrono::steady_clock::now() > until) {
            // Kept as the text if the program ends just as the limit passes, because TryOnGui then
            // does not run the call that would replace it.
            std::string shown = "the program ended meanwhile";
            TryOnGui([&] { shown = OnScreen(); });
            ADD_FAILURE() << "waited in vain for " << What << "; on the screen: " << shown;
            throw TStop{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Zero stands for a form whose window does not exist yet; WaitForFocus reads it as "not there, go
// on waiting". Call it on the GUI thread.
unsigned long TScreenDriver::WindowId(TCustomForm* Form) {
    return Form->HandleAllocated() ? (unsigned long)Form->Widget()->winId() : 0;
}

// Asks the window system, not Qt, which window gets the keys, as the two may disagree for a
// moment. Output that is not a number gives 0, which WaitForFocus does not accept as a match.
unsigned long TScreenDriver::XFocus() {
    unsigned long id = 0;
    if (std::sscanf(ShellOutput("xdotool getwindowfocus").c_str(), "%lu", &id) != 1) id = 0;
    return id;
}

// First waits until Window yields a number, then until the window system's focus is on that
// number. Window is asked again at each look, because the window may be replaced meanwhile. It
// runs on the GUI thread, while xdotool is run from the script's thread.
void TScreenDriver::WaitForFocus(const std::string& What, const std::function<unsigned long()>& Window) {
    // Keys sent before the window system gives the window the focus would
    // go elsewhere.
    WaitFor(What, [&] { return Window() != 0; });
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(60 * Patience());
    // The window manager gets 3 seconds to give the focus by itself. After that a request goes out
    // at least 3 seconds after the last: the first is windowactivate, the second windowfocus, the
    // third windowactivate again.
    auto nextActivation = start + std::chrono::seconds(3);
    int attempts = 0;
    for (;;) {
        unsigned long wanted = 0;
        OnGui([&] { wanted = Window(); });
        if (wanted != 0 && XFocus() == wanted) return;
        if (wanted != 0 && std::chrono::steady_clock::now() > nextActivation) {
            // The window manager may let the request pass on a busy
            // machine; every other time the focus is set on the window
            // directly, as a click on it would.
            const char* how = ++attempts % 2 ? "windowactivate " : "windowfocus ";
            RunOutside("xdotool " + std::string(how) + std::to_string(wanted) + " 2>/dev/null", 30);
            nextActivation = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        }
        if (std::chrono::steady_clock::now() > until) {
            std::string shown;
            OnGui([&] { shown = OnScreen(); });
            ADD_FAILURE() << "the window system never gave the focus to " << What << " (window " << wanted
                          << ", the focus on " << XFocus() << "); on the screen: " << shown;
            throw TStop{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Looks among the captions painted since the last hint that was found, so a hint painted before
// the call still counts. If A, B and C were painted, Read is 1 and C is awaited, C is found at
// index 2 and Read becomes 3; B is passed over and a later wait for it needs a new paint.
void TScreenDriver::WaitForHint(const std::string& What, const std::string& Caption) {
    std::string seen;
    WaitFor(
        What,
        [&] {
            auto& p = gHintPaints;
            const auto from = p.Painted.begin() + std::ptrdiff_t(p.Read);
            const auto found = std::find(from, p.Painted.end(), Caption);
            seen.clear();
            // Gathers the unread captions for the failure message. The comparison above uses the
            // caption as painted; only this text is turned into UTF-8.
            for (auto i = from; i != p.Painted.end(); ++i)
                seen += (seen.empty() ? "\"" : ", \"") + AnsiToUtf8(*i) + "\"";
            if (found == p.Painted.end()) return false;
            p.Read = std::size_t(found - p.Painted.begin()) + 1;
            return true;
        },
        [&] { return "the hints painted: " + (seen.empty() ? std::string("none") : seen); });
}

// Waits until a message box is active and has the focus, then returns what it said. The lambda
// fills the result anew at each look, so it describes the box that was there when the focus
// matched.
TScreenDriver::TBox TScreenDriver::WaitForMessageBox(const std::string& What) {
    TBox box;
    WaitForFocus(What, [&]() -> unsigned long {
        QMessageBox* shown = ShownMessageBox();
        if (!shown || !shown->isActiveWindow()) return 0;
        box.Text = shown->text();
        box.Title = shown->windowTitle();
        box.Icon = shown->icon();
        // Without this, each further look would add the buttons again: two looks at a box with two
        // buttons would list four.
        box.Buttons.clear();
        for (QAbstractButton* b : shown->buttons())
            box.Buttons.push_back(b->text());
        return (unsigned long)shown->winId();
    });
    // Asks for the number again, as the box may have gone since; with 0 the wait for a picture
    // returns at once.
    FirstMet(OnGui<unsigned long>([] {
                 QMessageBox* shown = ShownMessageBox();
                 return shown ? (unsigned long)shown->winId() : 0ul;
             }),
             What);
    return box;
}

// A modal window of another kind also counts as no message box, so this can return while a file
// dialog is open.
void TScreenDriver::WaitForNoMessageBox(const std::string& What) {
    WaitFor(What, [] { return ShownMessageBox() == nullptr; });
}

TCustomForm* TScreenDriver::ActiveForm() {
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    // While a modal window is open but not yet active, the form beneath may still be reported as
    // active; it is not returned, since input would not reach it.
    if (!active || (modal && modal != active)) return nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (form->HandleAllocated() && form->Widget() == active && form->Visible()) return form;
    }
    return nullptr;
}

// Tries three answers in turn: the form that is the modal window, the active form, and, if no
// window is active at all, the single form shown. Two shown forms give null, since neither could
// be preferred.
TCustomForm* TScreenDriver::ShownForm() {
    if (QWidget* modal = QApplication::activeModalWidget())
        for (int i = 0; i < Screen->FormCount(); ++i) {
            TCustomForm* form = Screen->Forms(i);
            if (form->HandleAllocated() && form->Widget() == modal && form->Visible()) return form;
        }
    if (TCustomForm* active = ActiveForm()) return active;
    // A busy window manager may leave a new window without the focus: with
    // no window active, the one form shown is the one to wait for.
    if (QApplication::activeWindow()) return nullptr;
    TCustomForm* only = nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (!form->HandleAllocated() || !form->Visible() || !form->Widget()->isVisible()) continue;
        if (only) return nullptr;
        only = form;
    }
    return only;
}

// Does nothing unless SCREEN_SHOTS names a folder. The screen is grabbed and turned into a QImage
// on the GUI thread, because a QPixmap belongs there, while a QImage can be saved on this one. The
// file is written before the check, so a picture that fails it can still be looked at.
void TScreenDriver::Picture(const std::string& Name) {
    const char* folder = std::getenv("SCREEN_SHOTS");
    if (!folder || !*folder) return;
    const QString file = QString::fromLocal8Bit(folder) + '/' + QString::fromStdString(Name) + ".png";
    QImage image;
    OnGui([&] { image = QApplication::primaryScreen()->grabWindow(0).toImage(); });
    image.save(file);
    EXPECT_FALSE(OneColour(image)) << "the picture " << Name << " is all one colour";
}

bool TScreenDriver::OneColour(const QImage& Image) {
    // A null image means that the grab failed; counting it as one colour makes the check in
    // Picture fail for it.
    if (Image.isNull()) return true;
    // This format holds each pixel as one 32-bit QRgb, which the cast of the scan lines below
    // relies on.
    const QImage pixels = Image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (line[x] != first) return false;
    }
    return true;
}

// Describes the windows for failure messages. It reads widgets, so it must run on the GUI thread.
std::string TScreenDriver::OnScreen() {
    auto describe = [](QWidget* W) {
        return W ? std::string(W->metaObject()->className()) + " \"" + W->windowTitle().toStdString() + "\""
                 : std::string("none");
    };
    TCustomForm* active = Screen->ActiveForm();
    std::string shown = "active window " + describe(QApplication::activeWindow()) + ", modal " +
                        describe(QApplication::activeModalWidget()) + ", focus " +
                        describe(QApplication::focusWidget()) + ", active form " +
                        (active ? std::string(active->Name()) : std::string("none"));
    // A message box's title says little of what went wrong; its text does.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        shown += ", saying \"" + box->text().toStdString() + "\"";
    return shown;
}

// Compares the address with those of the screen's forms and does not look into Form, which may
// already be destroyed.
bool TScreenDriver::Alive(const TCustomForm* Form) {
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i) == Form) return true;
    return false;
}

QWidget* TScreenDriver::FocusWidget() {
    return QApplication::focusWidget();
}

// Keys are split at spaces and sent in order by one xdotool run: "ctrl+a Return" becomes two key
// arguments, and a doubled space adds no empty one. Returns once the program has handled them.
void TScreenDriver::Key(const std::string& Keys) {
    const long before = gMarks.MapChanges;
    std::vector<std::string> arguments{"xdotool", "key", "--delay", "40"};
    std::size_t from = 0;
    while (from < Keys.size()) {
        std::size_t to = Keys.find(' ', from);
        if (to == std::string::npos) to = Keys.size();
        if (to > from) arguments.push_back(Keys.substr(from, to - from));
        from = to + 1;
    }
    RunTool(arguments);
    Settle();
    // Must follow Settle: a change of the map reaches the counter through the program's event
    // loop, so an earlier comparison could miss it.
    KeyMapKept(Keys, before);
}

void TScreenDriver::Type(const QString& Text) {
    const long before = gMarks.MapChanges;
    // The "--" ends the options, so a text that begins with a dash is typed and not read as an
    // option.
    RunTool({"xdotool", "type", "--delay", "100", "--", Text.toStdString()});
    Settle();
    KeyMapKept(Text.toStdString(), before);
}

// xdotool lends a spare key code to a character the map lacks, and that changes the map. The check
// is for any change since Before, so one made by another program during the sending stops the
// script too.
void TScreenDriver::KeyMapKept(const std::string& Sent, long Before) {
    if (gMarks.MapChanges == Before) return;
    ADD_FAILURE() << "the keyboard's map changed while \"" << Sent
                  << "\" was sent: a key of it has no key code on the screen's map, and one the program read "
                     "before the new map would be lost (tools/on_screen.sh gives the letters tests type keys "
                     "before the program starts)";
    throw TStop{};
}

// Compares the whole field with Text, so the field must have the focus and be empty or fully
// selected beforehand; otherwise the old text stays and the wait fails. The limit is 10 s times
// the patience.
void TScreenDriver::TypeInto(const std::string& What, const std::function<QString()>& Field,
                             const QString& Text) {
    Type(Text);
    QString held;
    WaitFor(
        What + " holding \"" + Text.toStdString() + "\" as typed",
        [&] {
            held = Field();
            return held == Text;
        },
        [&] { return What + " holds \"" + held.toStdString() + "\""; }, 10);
}

namespace {
QFileDialog* ShownFileDialog() {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

QLineEdit* NameField(QFileDialog* Dialog) {
    // The object name of the line edit in Qt's own file dialog. A null dialog gives null, so
    // callers may pass one that has been destroyed.
    return Dialog ? Dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
}

// The name field's completer shows its list of names.
bool CompleterListShown(QFileDialog* Dialog) {
    QLineEdit* edit = NameField(Dialog);
    QCompleter* completer = edit ? edit->completer() : nullptr;
    return completer && completer->popup() && completer->popup()->isVisible();
}
} // namespace

void TScreenDriver::WaitForFileDialog(const std::string& What) {
    unsigned long window = 0;
    WaitForFocus(What, [&]() -> unsigned long {
        QFileDialog* dialog = ShownFileDialog();
        // Stores the number as well as returning it, so that after the wait window holds the
        // dialog that got the focus.
        return window = dialog ? (unsigned long)dialog->winId() : 0;
    });
    WaitForPicture(window, "the picture of " + What);
}

void TScreenDriver::ConfirmFileName(const QString& Path) {
    WaitForFileDialog("the file dialog");
    // Selects the name the dialog proposes, so that typing replaces it. Without this Path would be
    // added to that name and TypeInto would fail.
    Key("ctrl+a");
    ConfirmTypedFileName(Path);
}

void TScreenDriver::ConfirmTypedFileName(const QString& Path) {
    WaitForFileDialog("the file dialog");
    QPointer<QFileDialog> dialog = OnGui<QFileDialog*>([] { return ShownFileDialog(); });
    TypeIntoNameField(dialog, Path);
    // A question about the name (replace the file?) counts as taken: it
    // comes over the dialog.
    ReturnInNameField(dialog, Path, "the file dialog stayed", [&] {
        return !dialog || !dialog->isVisible() ||
               (QApplication::activeModalWidget() && QApplication::activeModalWidget() != dialog);
    });
}

void TScreenDriver::EnterTypedFolder(const QString& Folder) {
    WaitForFileDialog("the file dialog");
    QPointer<QFileDialog> dialog = OnGui<QFileDialog*>([] { return ShownFileDialog(); });
    // Worked out before Return, because entering the folder changes directory(). From /tmp/a the
    // folder b gives /tmp/a/b; asked afterwards it would give /tmp/a/b/b and not match.
    const QString inside = OnGui<QString>([&] { return dialog->directory().absoluteFilePath(Folder); });
    TypeIntoNameField(dialog, Folder);
    ReturnInNameField(dialog, Folder, "the file dialog did not enter the folder", [&] {
        return dialog && dialog->isVisible() && dialog->directory().absolutePath() == inside;
    });
}

// Like EnterTypedFolder, but Return is pressed while the completer's list is open, where
// ReturnInNameField would first close the list with Escape. It tries once and has no repeat.
void TScreenDriver::EnterTypedFolderOverItsList(const QString& Folder) {
    WaitForFileDialog("the file dialog");
    QPointer<QFileDialog> dialog = OnGui<QFileDialog*>([] { return ShownFileDialog(); });
    const QString inside = OnGui<QString>([&] { return dialog->directory().absoluteFilePath(Folder); });
    TypeIntoNameField(dialog, Folder);
    WaitFor("the name field's list of names", [&] { return CompleterListShown(dialog); });
    Key("Return");
    WaitFor("the file dialog to enter the folder",
            [&] { return dialog && dialog->isVisible() && dialog->directory().absolutePath() == inside; });
}

bool TScreenDriver::FileNameListShown() {
    return CompleterListShown(ShownFileDialog());
}

// Starts with the file dialog open and runs two saves under a limit on the file size, one into a
// new file and one over an old one. It expects a message box after each and the dialog to come
// back both times, then leaves it with Escape. The result holds what both boxes said.
TScreenDriver::TFailedWrites TScreenDriver::WritePastSizeLimit(const std::string& Dialog,
                                                               const std::string& What,
                                                               unsigned long long Bytes, const QString& Fresh,
                                                               const QString& Old) {
    TFailedWrites boxes;
    {
        // Lives for this block alone, so the limit covers the save and its message box but not the
        // steps that follow.
        TFileSizeLimit limit(Bytes);
        ConfirmFileName(Fresh);
        boxes.Fresh = WaitForMessageBox("the failed " + What + " into a new file");
    }
    Key("Return");
    WaitForNoMessageBox("the box to close");
    WaitForFileDialog(Dialog + " again");
    {
        TFileSizeLimit limit(Bytes);
        ConfirmFileName(Old);
        WaitForMessageBox("the question before replacing");
        // "Да" is not the default.
        Key("shift+Tab");
        Key("space");
        // The box that reports the failure is a message box too, so waiting for none could miss
        // the moment between them. The text tells them apart; without this wait the next step
        // could take the question for the report.
        WaitFor("the question answered", [] {
            QMessageBox* box = ShownMessageBox();
            return !box || !box->text().contains(QString::fromUtf8("Заменить"));
        });
        boxes.Replaced = WaitForMessageBox("the failed " + What + " over the old file");
    }
    Key("Return");
    WaitForNoMessageBox("the box to close");
    WaitForFileDialog(Dialog + " once more");
    Key("Escape");
    WaitFor("the window after " + Dialog, [] { return !QApplication::activeModalWidget(); });
    return boxes;
}

void TScreenDriver::TypeIntoNameField(QFileDialog* Dialog, const QString& Text) {
    // Guards against the dialog being destroyed while the typing is awaited: the field then reads
    // as missing and no dead pointer is followed.
    QPointer<QFileDialog> dialog = Dialog;
    TypeInto(
        "the file dialog's name field",
        [&]() -> QString {
            QLineEdit* edit = NameField(dialog);
            return edit ? edit->text() : QString("<no name field>");
        },
        Text);
}

// Presses Return until Taken says that the dialog accepted it. If the completer's list opens after
// Return, it may have swallowed the key, so the list is closed and Return sent again. Taken runs
// on the GUI thread and must allow for a destroyed dialog.
void TScreenDriver::ReturnInNameField(QFileDialog* Dialog, const QString& Text, const std::string& Failure,
                                      const std::function<bool()>& Taken) {
    QPointer<QFileDialog> dialog = Dialog;
    auto field = [&]() -> QString {
        QLineEdit* edit = NameField(dialog);
        return edit ? edit->text() : QString("<no name field>");
    };
    for (int attempt = 0;; ++attempt) {
        // The completer's list takes Return for itself; Escape closes the
        // list alone, and a list never closes by itself.
        if (OnGui<bool>([&] { return CompleterListShown(dialog); })) {
            Key("Escape");
            WaitFor("the completer's list closed", [&] { return !CompleterListShown(dialog); });
        }
        // An expectation, so a wrong text is recorded as a failure but Return is still sent.
        OnGui([&] { EXPECT_EQ(field(), Text) << "the name field before Return"; });
        Key("Return");
        // The list may show meanwhile, once the folder is read.
        bool taken = false, list = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(60 * Patience());
        while (!taken && !list && std::chrono::steady_clock::now() < until) {
            OnGui([&] {
                taken = Taken();
                // The list counts only if the name was not taken, so an accepted Return is not
                // sent a second time.
                list = !taken && CompleterListShown(dialog);
            });
            if (!taken && !list) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (taken) return;
        // A list that opened allows another try, up to four in all (attempts 0 to 3). If neither
        // sign came within the limit, a further Return would not help and the script stops at
        // once.
        if (!list || attempt == 3) {
            std::string shown;
            OnGui([&] { shown = OnScreen(); });
            ADD_FAILURE() << Failure << " after Return on " << Text.toStdString()
                          << "; on the screen: " << shown;
            throw TStop{};
        }
    }
}

// Returns when the program has handled the input sent so far. It sets a numbered property on the
// driver's window and waits until the filter has heard that number. The tool that sent the input
// has finished before xprop starts, so the mark comes after the input.
void TScreenDriver::Settle() {
    // Off the window system there is nothing to wait for.
    if (gProgramEnded || gMarks.WindowId == 0 || !std::getenv("DISPLAY")) return;
    const long mark = ++gMarks.Sent;
    // The format 32c writes one 32-bit cardinal, the size and type the filter in TMarks reads
    // back.
    RunTool({"xprop", "-id", std::to_string(gMarks.WindowId.load()), "-f", TMarks::Property, "32c", "-set",
             TMarks::Property, std::to_string(mark)});
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(60 * Patience());
    while (gMarks.Heard < mark) {
        // Input that ends the program leaves nobody to hear the mark, so this is a quiet return
        // and not a failure.
        if (gProgramEnded) return;
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "the program did not handle the input sent within " << 60 * Patience() << " s";
            throw TStop{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Waits for a window's picture at the first meeting only. The number is noted before the wait, so
// later calls for the same window return at once.
void TScreenDriver::FirstMet(unsigned long Window, const std::string& What) {
    if (std::find(FMet.begin(), FMet.end(), Window) != FMet.end()) return;
    FMet.push_back(Window);
    WaitForPicture(Window, "the picture of " + What);
}

void TScreenDriver::WaitForPicture(TCustomForm* Form) {
    WaitForPicture(OnGui<unsigned long>([&] { return WindowId(Form); }),
                   "the picture of " + OnGui<std::string>([&] { return std::string(Form->Name()); }));
}

// Waits until taken.txt in the pictures' folder has a line that starts with the window's decimal
// number. Without SCREEN_SHOTS, or for window 0, there is nothing to wait for.
void TScreenDriver::WaitForPicture(unsigned long Window, const std::string& What) {
    const char* folder = std::getenv("SCREEN_SHOTS");
    if (!folder || !*folder || Window == 0) return;
    const std::string index = std::string(folder) + "/taken.txt";
    // The space ends the number, so that window 12 is not found in a line about window 123.
    const std::string prefix = std::to_string(Window) + " ";
    // A busy machine's watcher takes one window after another, each after a
    // pause for its paint.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(120 * Patience());
    for (;;) {
        // Opened afresh at each look, because the file grows meanwhile. A file that does not exist
        // yet reads as empty and the wait goes on.
        std::ifstream in(index);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) return;
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "waited in vain for " << What << " (window " << Window << ")";
            throw TStop{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void TScreenDriver::Click(TControl* Control, int X, int Y) {
    ClickAt(ScreenPoint(Control, X, Y));
}

// Both points are worked out before the button goes down, since the control may move or scroll
// during the drag. The button stays pressed across the three xdotool runs. A drag from 10,10 to
// 30,50 passes through 20,30.
void TScreenDriver::Drag(TControl* Control, QPoint From, QPoint To) {
    const QPoint from = ScreenPoint(Control, From.x(), From.y());
    const QPoint to = ScreenPoint(Control, To.x(), To.y());
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()),
             "mousedown", "1"});
    // Through a point between, as a hand moves.
    RunTool({"xdotool", "mousemove", "--sync", std::to_string((from.x() + to.x()) / 2),
             std::to_string((from.y() + to.y()) / 2)});
    RunTool(
        {"xdotool", "mousemove", "--sync", std::to_string(to.x()), std::to_string(to.y()), "mouseup", "1"});
    Settle();
}

void TScreenDriver::DoubleClick(TControl* Control, int X, int Y) {
    const QPoint at = ScreenPoint(Control, X, Y);
    // Both clicks come from one run, 80 ms apart. Two separate clicks would each wait for the
    // program and could lie too far apart to count as a double click.
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click",
             "--repeat", "2", "--delay", "80", "1"});
    Settle();
}

void TScreenDriver::RightClick(TControl* Control, int X, int Y) {
    const QPoint at = ScreenPoint(Control, X, Y);
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "3"});
    Settle();
}

// Sets the size first and then the position. Unlike the clicks it does not end with Settle, so a
// caller that needs the new layout must wait for it.
void TScreenDriver::PlaceWindow(TCustomForm* Form, QRect Bounds) {
    const std::string window = std::to_string(OnGui<unsigned long>([&] { return Form->Widget()->winId(); }));
    RunTool({"xdotool", "windowsize", "--sync", window, std::to_string(Bounds.width()),
             std::to_string(Bounds.height())});
    RunTool(
        {"xdotool", "windowmove", "--sync", window, std::to_string(Bounds.x()), std::to_string(Bounds.y())});
}

// Parses xprop's line by taking what follows the equals sign and splitting it at commas and line
// ends: "... = A, B" gives A and B. If the window lacks the property there is no equals sign and
// the list is empty.
std::vector<std::string> TScreenDriver::AllowedActions(unsigned long Window) {
    const std::string text = ShellOutput("xprop -id " + std::to_string(Window) + " _NET_WM_ALLOWED_ACTIONS");
    std::vector<std::string> actions;
    const std::size_t from = text.find('=');
    for (std::size_t at = from == std::string::npos ? text.size() : from + 1; at < text.size();) {
        std::size_t end = text.find_first_of(",\n", at);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(at, end - at);
        name.erase(0, name.find_first_not_of(' '));
        if (!name.empty()) actions.push_back(name);
        at = end + 1;
    }
    return actions;
}

QString TScreenDriver::ClipboardText() {
    // Asked from outside, the program's event loop answers while this waits.
    return QString::fromStdString(RunOutside("xclip -o -selection clipboard 2>/dev/null", 30).Output);
}

// One notch of the wheel over the middle of the control. X reports the wheel as buttons: 4 is up
// and 5 is down.
void TScreenDriver::Wheel(TControl* Control, bool Down) {
    const QPoint at = ScreenPoint(Control, -1, -1);
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click",
             Down ? "5" : "4"});
    Settle();
}

// This and the two below do not wait for the program, so a script can look at the screen in the
// middle of a gesture.
void TScreenDriver::MouseTo(QPoint At) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(At.x()), std::to_string(At.y())});
}

// The button stays down after xdotool has ended, until MouseUp releases the same one.
void TScreenDriver::MouseDown(int Button) {
    RunTool({"xdotool", "mousedown", std::to_string(Button)});
}

void TScreenDriver::MouseUp(int Button) {
    RunTool({"xdotool", "mouseup", std::to_string(Button)});
}

// Turns a point in a control into a point on the screen. A negative X or Y means the middle in
// that direction: -1,-1 on a control of 100 by 20 gives 50,10. If that control has no window and
// lies at 30,5 in its parent, the parent is asked about 80,15. Such a control must have a parent.
QPoint TScreenDriver::ScreenPoint(TControl* Control, int X, int Y) {
    QPoint at;
    OnGui([&] {
        TWinControl* host = dynamic_cast<TWinControl*>(Control);
        QPoint local(X >= 0 ? X : Control->Width() / 2, Y >= 0 ? Y : Control->Height() / 2);
        // A control without a window of its own lies in its parent's.
        if (!host) {
            host = Control->Parent();
            local += QPoint(Control->Left(), Control->Top());
        }
        at = host->Widget()->mapToGlobal(local);
    });
    return at;
}

void TScreenDriver::ClickAt(QPoint At) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(At.x()), std::to_string(At.y()), "click", "1"});
    Settle();
}

// Looks only in the active modal window, for a visible, enabled button whose text equals Text once
// the ampersands are removed: "&Yes" matches "Yes". The click goes where the button stood at the
// last look.
void TScreenDriver::ClickButton(const QString& Text) {
    QPoint at;
    WaitFor("the button " + Text.toStdString(), [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) return false;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && QString(b->text()).remove('&') == Text) {
                // A check box or radio button stretched wider than its
                // mark and text takes no click beyond them.
                const int wide = std::min(b->width(), b->sizeHint().width());
                at = b->mapToGlobal(QPoint(wide / 2, b->height() / 2));
                return true;
            }
        return false;
    });
    ClickAt(at);
}

// Find runs on the GUI thread at each look and may return null until the widget exists.
void TScreenDriver::ClickWidget(const std::string& What, const std::function<QWidget*()>& Find) {
    QPoint at;
    WaitFor(What, [&] {
        QWidget* w = Find();
        if (!w || !w->isVisible() || !w->isEnabled()) return false;
        at = w->mapToGlobal(w->rect().center());
        return true;
    });
    ClickAt(at);
}

void TScreenDriver::ChooseTab(const QString& Text) {
    QPoint at;
    WaitFor("the tab " + Text.toStdString(), [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) return false;
        for (QTabBar* bar : window->findChildren<QTabBar*>())
            for (int i = 0; bar->isVisible() && i < bar->count(); ++i)
                if (bar->isTabVisible(i) && bar->isTabEnabled(i) &&
                    QString(bar->tabText(i)).remove('&') == Text) {
                    at = bar->mapToGlobal(bar->tabRect(i).center());
                    return true;
                }
        return false;
    });
    ClickAt(at);
}

// Works in three steps: a click opens the list, a second one hits the item, and the last wait
// makes sure that the list has closed and shows the item. Find is called anew in each look.
void TScreenDriver::ChooseListItem(const std::string& What, const std::function<QComboBox*()>& Find,
                                   const QString& Item) {
    ClickWidget(What, Find);
    QPoint at;
    std::string seen;
    WaitFor(
        "the item " + Item.toStdString() + " of " + What,
        [&] {
            QComboBox* list = Find();
            QAbstractItemView* view = list ? list->view() : nullptr;
            const int index = list ? list->findText(Item) : -1;
            if (!view || !view->isVisible() || !QApplication::activePopupWidget() || index < 0) {
                seen = index < 0 ? "the list has no such item" : "the list is not dropped down";
                return false;
            }
            // The item must stand in the list's window, where a click reaches it.
            const QRect item = view->visualRect(view->model()->index(index, list->modelColumn()));
            seen = "the item is out of the list's window";
            // Nothing scrolls the list here, so an item that stays out of view ends the wait with
            // that reason.
            if (!view->viewport()->rect().contains(item.center())) return false;
            at = view->viewport()->mapToGlobal(item.center());
            return true;
        },
        [&] { return seen; });
    ClickAt(at);
    WaitFor(What + " showing " + Item.toStdString(), [&] {
        QComboBox* list = Find();
        return list && !QApplication::activePopupWidget() && list->currentText() == Item;
    });
}

void TScreenDriver::ChooseMenu(TCustomForm* Form, const QString& Menu, const QString& Item) {
    // Owner must be a QMenuBar or a QMenu: each has its own actionGeometry, which a plain QWidget
    // lacks. At is written only when the action is found.
    auto actionAt = [](QWidget* Owner, const QString& Text, QPoint& At) {
        for (QAction* a : Owner->actions()) {
            if (QString(a->text()).remove('&') != Text) continue;
            QRect r = qobject_cast<QMenuBar*>(Owner) ? static_cast<QMenuBar*>(Owner)->actionGeometry(a)
                                                     : static_cast<QMenu*>(Owner)->actionGeometry(a);
            At = Owner->mapToGlobal(r.center());
            return true;
        }
        return false;
    };
    QPoint at;
    WaitFor("the menu " + Menu.toStdString(), [&] {
        auto* bar = Form->Widget()->findChild<QMenuBar*>();
        return bar && actionAt(bar, Menu, at);
    });
    ClickAt(at);
    WaitFor("the item " + Item.toStdString(), [&] {
        // Only the menu that is open as the active popup is searched, so Item must stand directly
        // in Menu and not in a submenu.
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return popup && actionAt(popup, Item, at);
    });
    ClickAt(at);
}

// Each argument is put in single quotes, so that the shell keeps one with spaces whole. The
// failure message names the first two, so a call must pass at least two.
void TScreenDriver::RunTool(const std::vector<std::string>& Arguments) {
    std::string command;
    for (const std::string& a : Arguments)
        command += (command.empty() ? "'" : " '") + a + "'";
    const TOutsideResult run = RunOutside(command, 30, Arguments[0]);
    if (run.RanPastBound) throw TStop{};
    if (run.Exit != 0) {
        ADD_FAILURE() << Arguments[0] << " " << Arguments[1] << " failed";
        throw TStop{};
    }
}

void TScreenDriver::CloseEverything() {
    // The program is asked to end; boxes are answered as a user who wants
    // out does. One that will not end is ended here.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(15 * Patience());
    // Asks again every 200 ms, because answering one box may bring up another. The calls are
    // posted without waiting for them, as a GUI thread that hangs would hold this one too.
    while (!gProgramEnded && std::chrono::steady_clock::now() < until) {
        QMetaObject::invokeMethod(
            qApp,
            [] {
                Application->Terminate();
                if (QMessageBox* box = ShownMessageBox()) {
                    // Yes is clicked where the box offers it; any other box is dismissed by
                    // reject.
                    QAbstractButton* yes = box->button(QMessageBox::Yes);
                    if (yes)
                        yes->click();
                    else
                        box->reject();
                }
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!gProgramEnded) {
        std::fprintf(stderr, "the program did not end after the road stopped\n");
        // quick_exit does not flush the C streams, so output still held in them would be lost
        // without this.
        std::fflush(nullptr);
        // Servers the test started beside it (a print scheduler) end too.
        std::quick_exit(1);
    }
}
