// Forms, the dialog and timer seams, the event boundary, placement and posted messages, driven through the
// controls' own methods.
#include <gtest/gtest.h>

#include <QWidget>
#include <thread>
#include <vector>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedMessageBoxes.h"

// Tests forms and the services around them, with scripted answers for the user and a manual clock
// for time, so that modal forms, message boxes and timers finish without waiting. Answers are
// queued before the call that needs them, and logs are read after it. Errors thrown in handlers
// pass through the event boundary to a message box or to Application->OnException. The later tests
// check window states and size limits on Qt widgets and pump the queue for posted messages.
// Application outlives each test, so one that sets its main form or exception handler clears it
// again.
TEST(DialogSeamTest, ScriptedAnswersFillTheFormWithoutBlocking) {
    TScriptedDialogs dialogs;
    TScriptedMessageBoxes boxes;
    TForm form(nullptr);
    form.SetName("Card_Form");
    form.SetCaption("Карточка"_cp);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->ModalResult = mrOk;
    AnsiString typed;
    // Runs inside ShowModal in the user's place, which is why the form is already modal here.
    // Clicking the button puts its mrOk into the form's ModalResult, and the value returned
    // becomes the result of ShowModal.
    dialogs.Answers.push_back([&](TCustomForm* f) {
        EXPECT_TRUE(f->Modal());
        typed = "filled";
        ok->Click(); // the user presses OK
        return f->ModalResult();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_FALSE(form.Modal());
    EXPECT_EQ(typed, "filled");
    // The only answer is used up, yet this showing is logged as well, which gives the two entries
    // checked next.
    EXPECT_EQ(form.ShowModal(), mrCancel) << "no answer left: cancelled";
    ASSERT_EQ(dialogs.Log.size(), 2u);
    EXPECT_EQ(dialogs.Log[0].FormName, "Card_Form");
    EXPECT_EQ(dialogs.Log[0].Caption, "Карточка"_cp);
    EXPECT_EQ(dialogs.Log[1].Result, mrCancel);

    boxes.Answers.push_back(IDNO);
    EXPECT_EQ(MessageBox("Удалить?"_cp, "Подтверждение удаления"_cp, MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(boxes.Log.size(), 1u);
    EXPECT_EQ(boxes.Log[0].Icon(), MB_ICONQUESTION);
}

TEST(DialogSeamTest, AVisibleFormCannotBeShownModally) {
    TScriptedDialogs dialogs;
    TForm form(nullptr);
    form.Show();
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);
    // The refusal comes before the script is consulted, so not even a log entry is made.
    EXPECT_TRUE(dialogs.Log.empty());
    form.Hide();
}

// A window asked for until the user gives the right answer would hang a
// script that ran out of answers; the seam stops it instead.
TEST(DialogSeamTest, AWindowAskedAgainAndAgainWithoutAnswersStops) {
    TScriptedDialogs dialogs;
    TForm form(nullptr);
    form.SetName("Password_Form");
    int shown = 0;
    // The loop has no limit of its own. Each cancelled showing adds one to shown, and the throw
    // comes out of ShowModal itself, so 100 showings return mrCancel and the next one ends the
    // loop.
    EXPECT_THROW(
        for (;;) {
            if (form.ShowModal() == mrOk) break;
            ++shown;
        },
        Exception);
    EXPECT_EQ(shown, 100);

    dialogs.Answers.push_back([](TCustomForm*) { return int(mrOk); });
    EXPECT_EQ(form.ShowModal(), mrOk) << "an answer starts the count again";
    // Cancelled again without a throw, because the answer just given reset the count.
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(ExceptionBoundaryTest, AnErrorInAHandlerIsShownAndTheProgramGoesOn) {
    TScriptedMessageBoxes boxes;
    Application->SetTitle("Luvora");
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    int calls = 0;
    button->OnClick = [&](TObject*) {
        ++calls;
        throw EConvertError("'abc' is not a valid integer value");
    };
    // Through the layer's own boundary, as every Qt event is delivered.
    CallAtEventBoundary(button, [&] { button->Click(); });
    // A plain standard exception takes the same route as the layer's own, with its what() text in
    // the box.
    CallAtEventBoundary(button, [&] { throw std::runtime_error("plain"); });
    CallAtEventBoundary(button, [&] { button->Click(); });
    // The second click still reaches the handler after two reported errors. Two clicks and the
    // plain exception make the three boxes below.
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(boxes.Log.size(), 3u);
    EXPECT_EQ(boxes.Log[0].Text, "'abc' is not a valid integer value");
    EXPECT_EQ(boxes.Log[0].Caption, "Luvora");
    EXPECT_EQ(boxes.Log[0].Icon(), MB_ICONERROR);
    EXPECT_EQ(boxes.Log[1].Text, "plain");

    std::vector<AnsiString> taken;
    // An installed handler takes the place of the box: taken gains one entry and the box log stays
    // at three.
    Application->OnException = [&](TObject*, const Exception& E) { taken.push_back(E.Message); };
    CallAtEventBoundary(button, [&] { button->Click(); });
    // The lambda refers to the local vector, so it must be gone from Application before the test
    // returns.
    Application->OnException = nullptr;
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_EQ(boxes.Log.size(), 3u);
}

TEST(TimerTest, ManualClockFiresDueTimersAndErrorsStayInside) {
    TManualTimers clock;
    TScriptedMessageBoxes boxes;
    TTimer timer(nullptr);
    timer.SetInterval(100);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        if (++ticks == 3) throw Exception("tick");
    };
    clock.Advance(99);
    EXPECT_EQ(ticks, 0);
    clock.Advance(1);
    EXPECT_EQ(ticks, 1);
    // The clock goes from 100 to 350 ms, passing the ticks due at 200 and 300. The third tick
    // throws, and its error lands in a message box instead of coming out of Advance.
    clock.Advance(250);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(boxes.Log.size(), 1u);
    // The tick count follows the manual clock: 99 + 1 + 250 = 350.
    EXPECT_EQ(GetTickCount(), 350);
    timer.SetEnabled(false);
    clock.Advance(1000);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(clock.Running(&timer));
}

TEST(FormTest, CloseHidesAndAsksFirst) {
    TForm form(nullptr);
    form.Show();
    bool allow = false;
    form.OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = allow; };
    form.Close();
    EXPECT_TRUE(form.Visible());
    allow = true;
    // Starts as caNone, so finding caHide afterwards shows that the form handed its default action
    // to OnClose.
    TCloseAction seen = TCloseAction::caNone;
    form.OnClose = [&](TObject*, TCloseAction& A) { seen = A; };
    form.Close();
    EXPECT_EQ(seen, TCloseAction::caHide);
    EXPECT_FALSE(form.Visible());
}

TEST(TimerTest, ATimerStopsOnTheServiceItStartedOn) {
    // Held by pointers so that the test sets the order of destruction: the inner clock goes first,
    // then the timer that was running on it, while the first clock is still there.
    auto clock = std::make_unique<TManualTimers>();
    auto outer = std::make_unique<TTimer>(nullptr);
    {
        TManualTimers inner;
        outer->SetInterval(10); // restarts on the inner clock
        EXPECT_TRUE(inner.Running(outer.get()));
        EXPECT_FALSE(clock->Running(outer.get()));
    }
    outer.reset(); // its clock is gone: nothing to stop, nothing to crash
    // The timer left this clock when it restarted on the inner one, so moving on past its 10 ms
    // interval must not touch the freed timer.
    clock->Advance(100);
}

TEST(FormTest, EnterAndEscPressTheDefaultAndCancelButtons) {
    struct {
        uint16_t Key;
        bool DefaultEnabled;
        // An empty text means that no button fires. In the third row Enter meets a disabled
        // default button and does not fall through to the cancel button.
        const char* Pressed;
    } cases[] = {
        {VK_RETURN, true, "ok"}, {VK_ESCAPE, true, "cancel"}, {VK_RETURN, false, ""}, {VK_SPACE, true, ""}};
    for (auto& c : cases) {
        TForm form(nullptr);
        AnsiString pressed;
        auto* ok = new TButton(&form);
        ok->SetParent(&form);
        ok->SetDefault(true);
        ok->SetEnabled(c.DefaultEnabled);
        ok->OnClick = [&](TObject*) { pressed += "ok"; };
        auto* cancel = new TButton(&form);
        cancel->SetParent(&form);
        cancel->Cancel = true;
        cancel->OnClick = [&](TObject*) { pressed += "cancel"; };
        LRESULT handled = form.Perform(CM_DIALOGKEY, c.Key, 0);
        EXPECT_EQ(pressed, c.Pressed) << c.Key << " " << c.DefaultEnabled;
        // The first character is nonzero only for a non-empty text, so a row's expected button
        // also tells whether the form must report the key as handled.
        EXPECT_EQ(handled != 0, *c.Pressed != 0) << c.Key << " " << c.DefaultEnabled;
    }
}

TEST(FormPlacementLayerTest, StatesAndThePlacementRecord) {
    Application->Initialize();
    TForm form(nullptr);
    form.SetBounds(20, 30, 300, 200);
    // A state chosen while hidden is the window's when it shows.
    form.SetWindowState(TWindowState::wsMaximized);
    form.Show();
    EXPECT_TRUE(form.Widget()->isMaximized());
    TWindowPlacement placement;
    ASSERT_TRUE(GetWindowPlacement(&form, placement));
    // The size of the Win32 record: three 4-byte numbers, two 8-byte points and a 16-byte
    // rectangle make 12 + 16 + 16 = 44.
    EXPECT_EQ(placement.length, 44u);
    EXPECT_EQ(placement.showCmd, SW_SHOWMAXIMIZED);
    // Still the bounds set before maximising, not those of the maximised window.
    EXPECT_EQ(placement.rcNormalPosition, Bounds(20, 30, 300, 200));
    EXPECT_EQ(placement.ptMinPosition, (TPoint{-1, -1}));

    // The normal rectangle comes back when restored; setting the record
    // changes it and the state, never the visibility.
    placement.rcNormalPosition = Bounds(40, 50, 320, 220);
    placement.showCmd = SW_SHOWNORMAL;
    placement.ptMaxPosition = {-4, -4};
    SetWindowPlacement(&form, placement);
    EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);
    EXPECT_EQ(form.BoundsRect(), Bounds(40, 50, 320, 220));
    GetWindowPlacement(&form, placement);
    // The maximised position is stored and read back even though the window is now in its normal
    // state.
    EXPECT_EQ(placement.ptMaxPosition, (TPoint{-4, -4}));
    placement.showCmd = SW_HIDE;
    SetWindowPlacement(&form, placement);
    EXPECT_TRUE(form.Visible());

    // Window commands, and the program minimised with its main form.
    Application->SetMainForm(&form);
    form.Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(Application->Minimized());
    form.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(Application->Minimized());
    // The form is a local, so Application must let go of its pointer before the test ends.
    Application->SetMainForm(nullptr);
    form.Hide();
    EXPECT_GE(Screen->MonitorCount(), 1);
    TRect work = Screen->WorkAreaRect(), whole = Screen->MonitorBounds(0);
    // The work area may equal the monitor where no panel takes up room, so it is only required not
    // to be larger.
    EXPECT_TRUE(whole.Width() >= work.Width() && whole.Height() >= work.Height());
}

TEST(FormPlacementLayerTest, SizeLimitsComeFromTheMinMaxQuestion) {
    TForm form(nullptr);
    form.Constraints()->SetMinWidth(150);
    TMinMaxInfo info = form.MinMaxInfo();
    EXPECT_EQ(info.ptMinTrackSize.X, 150);
    // A handler in the control's message method changes the answer.
    TWndMethod own = form.WindowProc();
    form.SetWindowProc([&](TMessage& Msg) {
        own(Msg);
        if (Msg.Msg == WM_GETMINMAXINFO)
            reinterpret_cast<TMinMaxInfo*>(Msg.LParam)->ptMaxTrackSize = {400, 300};
    });
    form.Show();
    // The limits are asked for again on request; this call carries the handler's 400 by 300 over
    // to the widget.
    form.UpdateSizeLimits();
    EXPECT_EQ(form.Widget()->minimumWidth(), 150);
    EXPECT_EQ(form.Widget()->maximumWidth(), 400);
    EXPECT_EQ(form.Widget()->maximumHeight(), 300);
    // Passing null brings back the control's own procedure, and with the handler gone the width
    // returns to Qt's unlimited value.
    form.SetWindowProc(nullptr);
    form.UpdateSizeLimits();
    EXPECT_EQ(form.Widget()->maximumWidth(), QWIDGETSIZE_MAX);
    form.Hide();
}

TEST(PostMessageTest, ArrivesAfterTheEventAndNeverAtAFreedControl) {
    Application->Initialize();
    struct TCounter : TWinControl {
        using TWinControl::TWinControl;
        int Got = 0;
        void WndProc(TMessage& Message) override {
            if (Message.Msg == 0x0401) ++Got;
            TWinControl::WndProc(Message);
        }
    };
    TCounter kept(nullptr);
    auto* freed = new TCounter(nullptr);
    PostMessage(&kept, 0x0401, 0, 0);
    PostMessage(freed, 0x0401, 0, 0);
    // Posting only queues the message; delivery waits until ProcessMessages runs.
    EXPECT_EQ(kept.Got, 0);
    // Freed with its message still queued. The count of kept shows that the queue was worked
    // through without a call on the deleted control.
    delete freed;
    Application->ProcessMessages();
    EXPECT_EQ(kept.Got, 1);
}

// Messages posted from other threads reach the control on the GUI thread,
// each once, whether the event loop or DispatchWaitingMessages delivers them;
// DropWaitingMessages forgets those still waiting.
TEST(PostMessageTest, FromOtherThreadsOnceEachOnTheGuiThread) {
    Application->Initialize();
    struct TThreadCounter : TWinControl {
        using TWinControl::TWinControl;
        int Got = 0;
        bool OffGuiThread = false;
        // Taken when the control is built, so the control must be created on the GUI thread, as
        // the loop below does before any poster starts.
        std::thread::id Gui = std::this_thread::get_id();
        void WndProc(TMessage& Message) override {
            if (Message.Msg == 0x0402) {
                ++Got;
                // Once set it stays set, so one delivery on a wrong thread cannot be hidden by
                // later ones on the right thread.
                OffGuiThread = OffGuiThread || std::this_thread::get_id() != Gui;
            }
            TWinControl::WndProc(Message);
        }
    };
    enum class TDelivery { EventLoop, Dispatch, Dropped };
    for (TDelivery delivery : {TDelivery::EventLoop, TDelivery::Dispatch, TDelivery::Dropped}) {
        SCOPED_TRACE(int(delivery));
        // A new target for each way of delivery starts with a count of zero and no messages left
        // over from the round before.
        TThreadCounter target(nullptr);
        std::vector<std::thread> posters;
        for (int t = 0; t < 4; ++t)
            posters.emplace_back([&target] {
                for (int k = 0; k < 50; ++k)
                    PostMessage(&target, 0x0402, 0, 0);
            });
        // Joining first means that all 4 * 50 = 200 messages are posted before the count is read;
        // it is still zero because the GUI thread has not delivered any yet.
        for (std::thread& poster : posters)
            poster.join();
        EXPECT_EQ(target.Got, 0);
        if (delivery == TDelivery::Dispatch) DispatchWaitingMessages(0x0402);
        if (delivery == TDelivery::Dropped) DropWaitingMessages(&target);
        // Runs in all three rounds. After a dispatch it must find nothing more to deliver, so the
        // count stays at 200 instead of doubling, and after a drop it must stay at zero.
        Application->ProcessMessages();
        EXPECT_EQ(target.Got, delivery == TDelivery::Dropped ? 0 : 200);
        EXPECT_FALSE(target.OffGuiThread);
    }
}
