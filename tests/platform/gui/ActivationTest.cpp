// Activation and the focus that goes with it: forms and the program gain
// and lose the activation with their messages, the focused control hears
// of it without entering or leaving, and a window shown without activation
// leaves the active window as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "support/QtWaits.h"

namespace {
// Logs the messages of activation and focus, with their parameters.
class TLoggingForm : public TForm {
public:
    using TForm::TForm;
    // Copies taken before the message is handled, so their Result does not hold the answer given
    // later.
    std::vector<TMessage> Seen;
    LRESULT MouseActivateAnswer = MA_ACTIVATE;
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_ACTIVATE || Message.Msg == WM_ACTIVATEAPP || Message.Msg == WM_MOUSEACTIVATE)
            Seen.push_back(Message);
        if (Message.Msg == WM_MOUSEACTIVATE) {
            // The answer is final: the message does not go on to the base class, which could
            // replace it. The two activation messages are only logged and then take their normal
            // course.
            Message.Result = MouseActivateAnswer;
            return;
        }
        TForm::WndProc(Message);
    }
};

class TField : public TCustomControl {
public:
    // The field makes the form both its owner and its parent, so creating it is enough to place
    // it, and the form frees it.
    explicit TField(TForm* Form) : TCustomControl(Form) {
        SetParent(Form);
        SetTabStop(true);
        SetBounds(10, 10, 60, 30);
        OnEnter = [this](TObject*) { Log.push_back("enter"); };
        OnExit = [this](TObject*) { Log.push_back("exit"); };
    }
    // Focus messages and enter or exit events share this one log, so their relative order can be
    // checked. Focus keeps the full messages for tests that need the parameters.
    std::vector<AnsiString> Log;
    std::vector<TMessage> Focus;
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) {
            // Logged before the base class handles the message, so an event fired during that
            // handling comes after it in the log.
            Focus.push_back(Message);
            Log.push_back(Message.Msg == WM_SETFOCUS ? "set" : "kill");
        }
        TCustomControl::WndProc(Message);
    }
};

// Handling one event may post others, so several rounds are run to let a chain of activation and
// focus changes settle.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

std::vector<AnsiString> Activations(const TLoggingForm& Form) {
    std::vector<AnsiString> out;
    for (const TMessage& m : Form.Seen) {
        // The state is in the low word of WParam, and the high word carries a separate flag, so it
        // is masked off. Activation by click and by other means both read as "on".
        if (m.Msg == WM_ACTIVATE) out.push_back((m.WParam & LowWordMask) == WA_INACTIVE ? "off" : "on");
        if (m.Msg == WM_ACTIVATEAPP) out.push_back(m.WParam ? "app on" : "app off");
    }
    return out;
}

// Two forms side by side, the first one shown and active.
struct ActivationTest : ::testing::Test {
    // The forms must be declared before the fields, whose constructors receive them as owner and
    // parent.
    TLoggingForm A{nullptr}, B{nullptr};
    TField* FieldA = new TField(&A);
    TField* FieldB = new TField(&B);
    std::vector<AnsiString> Events;
    ActivationTest() {
        // The application object is shared by all tests, so the program is made active before a
        // form is shown and expected to take the activation.
        Application->SetActive(true);
        A.SetBounds(10, 10, 200, 150);
        B.SetBounds(300, 10, 200, 150);
        for (TLoggingForm* f : {&A, &B}) {
            f->OnActivate = [this, f](TObject*) { Events.push_back(f == &A ? "A activate" : "B activate"); };
            f->OnDeactivate = [this, f](TObject*) {
                Events.push_back(f == &A ? "A deactivate" : "B deactivate");
            };
        }
        A.Show();
        EXPECT_TRUE(WaitForExposed(A.Widget()));
        FieldA->SetFocus();
        // B is still hidden. Choosing its control now decides which field receives the focus once
        // B is shown.
        B.SetActiveControl(FieldB);
        Pump();
        // Showing A and focusing its field has already logged events. Clearing them lets each test
        // compare whole logs and use index 0 for the first message it caused itself.
        Events.clear();
        A.Seen.clear();
        FieldA->Log.clear();
        FieldA->Focus.clear();
        FieldB->Log.clear();
    }
    ~ActivationTest() override {
        // Tests put handlers on the shared application object that refer to their own local
        // variables. They are removed before the forms are hidden, since that can change the
        // activation again.
        Application->OnActivate = nullptr;
        Application->OnDeactivate = nullptr;
        A.Hide();
        B.Hide();
        Pump();
        Application->SetActive(true);
    }
};
} // namespace

TEST_F(ActivationTest, ShowingAnotherFormMovesTheActivationAndTheFocus) {
    EXPECT_TRUE(A.Active());
    EXPECT_TRUE(FieldA->Focused());
    B.Show();
    Pump();
    EXPECT_EQ(Screen->ActiveForm(), &B);
    EXPECT_FALSE(A.Active());
    EXPECT_TRUE(B.Active());
    EXPECT_EQ(Activations(A), std::vector<AnsiString>{"off"});
    // LParam carries a plain number made from a pointer. Converting to the base class first gives
    // the same address as the layer uses, which could differ from that of the derived object.
    EXPECT_EQ(A.Seen[0].LParam, LPARAM(static_cast<TCustomForm*>(&B))) << "names the form that takes it";
    EXPECT_EQ(Events, (std::vector<AnsiString>{"A deactivate", "B activate"}));
    // The focus goes to the other window: no exit from the control.
    EXPECT_EQ(FieldA->Log, std::vector<AnsiString>{"kill"});
    // The two messages name each other's control: the one losing the focus learns who gains it,
    // and the one gaining it learns who lost it.
    EXPECT_EQ(FieldA->Focus[0].WParam, WPARAM(static_cast<TWinControl*>(FieldB)));
    EXPECT_EQ(FieldB->Log, std::vector<AnsiString>{"set"});
    EXPECT_EQ(FieldB->Focus[0].WParam, WPARAM(static_cast<TWinControl*>(FieldA)));
    EXPECT_EQ(A.ActiveControl(), FieldA) << "the form keeps its control";

    // Back through the window system: the focus comes back to the control.
    A.Widget()->activateWindow();
    // The request to the window system takes effect through events, so the result can be read only
    // after they are handled.
    Pump();
    EXPECT_EQ(Screen->ActiveForm(), &A);
    EXPECT_EQ(FieldA->Log, (std::vector<AnsiString>{"kill", "set"}));
    EXPECT_EQ(FieldB->Log, (std::vector<AnsiString>{"set", "kill"}));
    EXPECT_EQ(QApplication::activeWindow(), A.Widget());
}

TEST_F(ActivationTest, FocusWithinAFormEntersAndExits) {
    auto* second = new TField(&A);
    second->SetTop(50);
    second->SetFocus();
    // Within one form the exit comes before the focus is lost, and on the other side the focus
    // arrives before the enter.
    EXPECT_EQ(FieldA->Log, (std::vector<AnsiString>{"exit", "kill"}));
    EXPECT_EQ(second->Log, (std::vector<AnsiString>{"set", "enter"}));
    // A form without the activation keeps the choice for later.
    B.Show();
    Pump();
    FieldA->Log.clear();
    second->Log.clear();
    FieldA->SetFocus();
    // While B is active, A's change of control fires exit and enter at once but sends no focus
    // messages. Activating A below adds only the "set", without a second enter.
    EXPECT_EQ(second->Log, std::vector<AnsiString>{"exit"});
    EXPECT_EQ(FieldA->Log, std::vector<AnsiString>{"enter"});
    Screen->SetActiveForm(&A);
    EXPECT_EQ(FieldA->Log, (std::vector<AnsiString>{"enter", "set"}));
}

TEST_F(ActivationTest, TheProgramLosingTheActivationTellsEveryForm) {
    B.Show();
    Pump();
    A.Seen.clear();
    B.Seen.clear();
    FieldB->Log.clear();
    std::vector<AnsiString> app;
    Application->OnActivate = [&](TObject*) { app.push_back("on"); };
    Application->OnDeactivate = [&](TObject*) { app.push_back("off"); };
    // No Pump follows: the messages and events are delivered before SetActive returns, and the
    // checks rely on that.
    Application->SetActive(false);
    EXPECT_FALSE(B.Active());
    EXPECT_EQ(Screen->ActiveForm(), &B) << "the last active form keeps its place";
    EXPECT_EQ(Activations(B), (std::vector<AnsiString>{"off", "app off"}));
    // A was visible but not active, so it hears only that the program lost the activation. B had
    // it and also gets its own "off", which comes first.
    EXPECT_EQ(Activations(A), std::vector<AnsiString>{"app off"});
    EXPECT_EQ(B.Seen[0].LParam, 0) << "another program's window";
    EXPECT_EQ(FieldB->Log, std::vector<AnsiString>{"kill"});
    // No control of this program takes the focus, so the message names none.
    EXPECT_EQ(FieldB->Focus.back().WParam, 0u);
    Application->SetActive(true);
    EXPECT_TRUE(B.Active());
    // Coming back mirrors leaving: the program is reported first and then the form, whereas on the
    // way out the form went first.
    EXPECT_EQ(Activations(B), (std::vector<AnsiString>{"off", "app off", "app on", "on"}));
    EXPECT_EQ(FieldB->Log, (std::vector<AnsiString>{"kill", "set"}));
    EXPECT_EQ(app, (std::vector<AnsiString>{"off", "on"}));
}

TEST_F(ActivationTest, AWindowShownWithoutActivationLeavesTheActiveOneAsItWas) {
    B.ShowNoActivate();
    Pump();
    EXPECT_TRUE(B.Widget()->isVisible());
    EXPECT_EQ(Screen->ActiveForm(), &A);
    EXPECT_TRUE(A.Active());
    EXPECT_FALSE(B.Active());
    EXPECT_TRUE(A.Seen.empty()) << "no message of activation at all";
    EXPECT_TRUE(Events.empty());
    EXPECT_TRUE(FieldA->Log.empty()) << "the focus stayed";
    EXPECT_EQ(QApplication::activeWindow(), A.Widget());

    // A click activates it, unless it answers that it does not take it.
    B.MouseActivateAnswer = MA_NOACTIVATE;
    // The click lands on the field, yet the question whether to activate goes to the form around
    // it. The refusal leaves A active although the click was delivered.
    QTest::mouseClick(FieldB->Widget(), Qt::LeftButton);
    Pump();
    EXPECT_TRUE(A.Active());
    ASSERT_FALSE(B.Seen.empty());
    EXPECT_EQ(B.Seen.back().Msg, WM_MOUSEACTIVATE);
    B.MouseActivateAnswer = MA_ACTIVATE;
    QTest::mouseClick(FieldB->Widget(), Qt::LeftButton);
    Pump();
    EXPECT_TRUE(B.Active());
    EXPECT_EQ(Screen->ActiveForm(), &B);
}

TEST_F(ActivationTest, AWindowThatTakesNoFocusIsNeverActivated) {
    // Set before the first show. B keeps its default answer, which would accept activation on a
    // click, so only this setting holds it back.
    B.SetTakesFocus(false);
    B.Show();
    Pump();
    QTest::mouseClick(FieldB->Widget(), Qt::LeftButton);
    Pump();
    EXPECT_TRUE(B.Widget()->isVisible());
    EXPECT_TRUE(A.Active());
    EXPECT_FALSE(B.Active());
    EXPECT_TRUE(FieldA->Log.empty());
}

// Qt would give a window that shows the first control of its focus chain.
TEST(ActivationFocusTest, TheControlChosenWhileHiddenHasTheFocusWhenTheFormShows) {
    TForm form(nullptr);
    form.SetBounds(10, 10, 200, 150);
    auto* first = new TEdit(&form);
    first->SetParent(&form);
    auto* chosen = new TEdit(&form);
    chosen->SetParent(&form);
    chosen->SetTop(50);
    // The second edit is chosen so that it differs from the one Qt would pick by itself, which is
    // the first in the chain.
    ASSERT_TRUE(form.SetActiveControl(chosen));
    form.Show();
    EXPECT_TRUE(WaitForExposed(form.Widget()));
    Pump();
    EXPECT_EQ(form.ActiveControl(), chosen);
    // The layer's record and Qt's own focus are checked separately, since one could be right while
    // the other still points to the first edit.
    EXPECT_TRUE(chosen->Widget()->hasFocus());
    form.Hide();
    Pump();
}
