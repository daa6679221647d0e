// Hints: the mouse resting on a control shows its hint in the layer's hint
// window after the pause, the control may change the hint's colour, text,
// place and window, and the window never takes the activation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Hints.h"
#include "platform/testing/ManualTimers.h"
#include "support/QtWaits.h"

namespace {
// Answers the hint questions through its handlers.
class THinted : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // When this is set, CM_HINTSHOW stops here and the base class never sees it, so the handler
    // alone changes the hint's data or the result. When it is empty the message goes on to
    // TCustomControl.
    std::function<void(THintInfo&, LRESULT&)> OnHintShow;
    // A negative value leaves the pause the asker proposed; 0 or more replaces it, and 0 makes the
    // hint show at once.
    int Pause = -1;
    // The WParam of each pause question in order: 0 when no hint was showing, 1 when the mouse
    // came from a shown one.
    std::vector<WPARAM> PauseAsked;
    // Focus messages in order of arrival. The fixture empties it after its own SetFocus, so
    // whatever a test finds here came later.
    std::vector<unsigned> Focus;
    void WndProc(TMessage& Message) override {
        // Recorded only, with no return: the message must still reach the base class below.
        if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Focus.push_back(Message.Msg);
        if (Message.Msg == CM_HINTSHOWPAUSE) {
            PauseAsked.push_back(Message.WParam);
            // LParam carries the address of the asker's pause, so writing through it changes the
            // value the asker goes on with.
            if (Pause >= 0) *reinterpret_cast<int*>(Message.LParam) = Pause;
            return;
        }
        if (Message.Msg == CM_HINTSHOW && OnHintShow) {
            OnHintShow(*reinterpret_cast<THintInfo*>(Message.LParam), Message.Result);
            return;
        }
        TCustomControl::WndProc(Message);
    }
};

// The tests move the mouse over the parent's widget at points inside this control's bounds, so
// finding the control under the mouse is part of what they check.
class TSpot : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
};

// Paints itself blue at a size of its own.
class TBlueHint : public THintWindow {
public:
    using THintWindow::THintWindow;
    // The width limit, text and data are ignored, so the window is 40 by 20 whatever the caption.
    // The test recognises it by that size.
    TRect CalcHintRect(int, const AnsiString&, void*) override { return {0, 0, 40, 20}; }

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(clBlue);
        Canvas()->FillRect(ClientRect());
    }
};
THintWindow* NewBlueHint(TComponent* AOwner) {
    return new TBlueHint(AOwner);
}
// Kept at namespace scope because handlers hand out its address, which must stay valid after they
// return.
const THintWindowClass BlueHintClass{"TBlueHint", &NewBlueHint};

// Handling one event can post others, so a single pass might leave some waiting.
void Pump() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A shown form with one focused, hinted control. Pauses pass through Clock.Advance and not by
// waiting, so a test can stop one step before a pause ends. Clock is declared before Form, so it
// is built first and destroyed last.
struct HintTest : ::testing::Test {
    TManualTimers Clock;
    TForm Form{nullptr};
    THinted* Pad = new THinted(&Form);
    HintTest() {
        Application->SetActive(true);
        Form.SetBounds(40, 40, 300, 200);
        Pad->SetParent(&Form);
        Pad->SetBounds(10, 10, 200, 150);
        Pad->SetTabStop(true);
        Pad->SetHint("Pad|The pad's long hint");
        Pad->SetShowHint(true);
        Form.Show();
        // A fatal assertion returns from its function, which a constructor does not allow, so this
        // one is an EXPECT.
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Pad->SetFocus();
        Pump();
        // Drops the message that the SetFocus above caused, so that a later check for an empty
        // list covers only the test's own steps.
        Pad->Focus.clear();
    }
    // Application is shared by the tests, so a hint or a running pause is cancelled here, while
    // the form and its controls still exist.
    ~HintTest() override {
        Application->CancelHint();
        Form.Hide();
    }
    // Gives null both when there is no hint window and when there is one that is not showing, so
    // tests need a single comparison. The window is Application's; callers don't delete it.
    THintWindow* Shown() {
        THintWindow* w = Application->HintWindow();
        return w && w->Showing() ? w : nullptr;
    }
    // At is in the widget's own coordinates. The pump handles what the move set off, but the clock
    // stands still, so only a pause of 0 can end here.
    void MoveTo(QWidget* Widget, QPoint At) {
        QTest::mouseMove(Widget, At);
        Pump();
    }
};
} // namespace

TEST_F(HintTest, AHintShowsAfterThePauseBelowTheCursorAndGoesAfterAWhile) {
    MoveTo(Pad->Widget(), QPoint(30, 40));
    EXPECT_EQ(Shown(), nullptr);
    // Stopping one short of the pause and then adding 1 pins the moment the hint appears to
    // exactly HintPause.
    Clock.Advance(Application->HintPause() - 1);
    EXPECT_EQ(Shown(), nullptr);
    Clock.Advance(1);
    THintWindow* hint = Shown();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Caption(), "Pad") << "the short part";
    TPoint cursor = Pad->ClientToScreen({30, 40});
    // The left edge must match the cursor exactly, while the top need only lie somewhere below it.
    EXPECT_EQ(hint->Left(), cursor.X);
    EXPECT_GT(hint->Top(), cursor.Y);
    // The control's own position and that of the real window are kept separately, so they are
    // checked against each other.
    EXPECT_EQ(hint->Widget()->geometry().topLeft(), QPoint(hint->Left(), hint->Top()));
    EXPECT_EQ(hint->Color(), Application->HintColor());
    EXPECT_EQ(Pad->PauseAsked, std::vector<WPARAM>{0});

    // Moving on the control keeps it; it goes after the hide pause.
    MoveTo(Pad->Widget(), QPoint(35, 45));
    EXPECT_EQ(Shown(), hint);
    Clock.Advance(Application->HintHidePause());
    EXPECT_EQ(Shown(), nullptr);
    Clock.Advance(Application->HintPause());
    EXPECT_EQ(Shown(), nullptr) << "not again before the mouse leaves";
}

// The mouse goes from one tool button to the next, which report no moves of
// their own, in the orders a loaded window system delivers its moves and
// the program's timers fire between them: the second button's hint shows
// each time, and stays its whole pause from its paint on (a busy desktop
// paints it well after it was asked to show).
TEST_F(HintTest, TheNextToolButtonsHintShowsWhateverTheOrderOfMovesAndTimers) {
    auto* bar = new TToolBar(&Form);
    bar->SetParent(&Form);
    bar->SetShowHint(true);
    // Pad covers the form from 10 to 160 downwards, so the bar starts just beneath it and the two
    // don't compete for the mouse.
    bar->SetTop(160);
    auto* actions = new TActionList(&Form);
    std::vector<TToolButton*> buttons;
    for (const char* caption : {"First", "Second"}) {
        auto* action = new TAction(&Form);
        action->SetActionList(actions);
        action->SetCaption(caption);
        // The buttons get no hint directly: the text has to reach them through the action. The
        // part before the bar is the one expected below.
        action->SetHint(AnsiString(caption) + " hint|Long");
        action->OnExecute = [](TObject*) {};
        auto* button = new TToolButton(&Form);
        button->SetParent(bar);
        button->SetAction(action);
        buttons.push_back(button);
    }
    Pump();
    auto centre = [](TToolButton* B) { return B->Widget()->rect().center(); };
    // A word in place of a null pointer, so that no hint is compared and printed like any caption.
    auto caption = [&] { return Shown() ? std::string(Shown()->Caption()) : std::string("none"); };
    const int pause = Application->HintPause(), shortPause = Application->HintShortPause(),
              hidePause = Application->HintHidePause();
    struct TCase {
        const char* Order;
        std::function<void()> Replay; // from the first hint painted to the second one's
    };
    const TCase cases[] = {
        {"moves compressed into one",
         [&] {
             // One move straight to the middle. The first hint is still showing, so the short
             // pause is enough.
             MoveTo(buttons[1]->Widget(), centre(buttons[1]));
             Clock.Advance(shortPause);
         }},
        {"the hide pause ending between moves",
         [&] {
             // Three pixels aside, still on the first button, so its hint runs out there before
             // the mouse leaves.
             MoveTo(buttons[0]->Widget(), centre(buttons[0]) + QPoint(3, 0));
             Clock.Advance(hidePause);
             EXPECT_EQ(caption(), "none");
             MoveTo(buttons[1]->Widget(), QPoint(1, 8));
             MoveTo(buttons[1]->Widget(), centre(buttons[1]));
             // No hint is showing by now, so the second button's takes the full pause and not the
             // short one.
             Clock.Advance(pause);
         }},
        {"the show pause ending before the last move",
         [&] {
             // The point is just inside the button's left edge. The pause starts and ends there,
             // and the last move within the button must not take the hint away.
             MoveTo(buttons[1]->Widget(), QPoint(1, 8));
             Clock.Advance(shortPause);
             MoveTo(buttons[1]->Widget(), centre(buttons[1]));
         }},
        {"the first hint painted again while the second one's pause runs",
         [&] {
             MoveTo(buttons[1]->Widget(), centre(buttons[1]));
             // The clock has not moved since the mouse did, so this is still the first hint. Its
             // extra paint must not disturb the pause already running for the second.
             Shown()->Invalidate();
             Pump();
             Clock.Advance(shortPause);
         }},
        {"the second hint painted late",
         [&] {
             // Not MoveTo, and no pump after the clock advances: the hint is asked to show but its
             // paint is still waiting when a whole hide pause goes by. It must survive that, as
             // its time counts from the paint.
             QTest::mouseMove(buttons[1]->Widget(), centre(buttons[1]));
             Clock.Advance(shortPause);
             Clock.Advance(hidePause);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Order);
        // Each case starts alike: no hint, and the mouse on bare form at (250, 20), so that the
        // next move really enters the first button.
        Application->CancelHint();
        MoveTo(Form.Widget(), QPoint(250, 20));
        MoveTo(buttons[0]->Widget(), centre(buttons[0]));
        Clock.Advance(pause);
        ASSERT_EQ(caption(), "First hint");
        // Lets the first hint paint, since each replay starts from a painted one.
        Pump();
        c.Replay();
        EXPECT_EQ(caption(), "Second hint");
        // The second hint's paint is handled here at the latest, and the hide pause is measured
        // from it: it stays for hidePause - 1 and goes with the last 1.
        Pump();
        Clock.Advance(hidePause - 1);
        EXPECT_EQ(caption(), "Second hint");
        Clock.Advance(1);
        EXPECT_EQ(caption(), "none");
    }
}

TEST_F(HintTest, KeysAndClicksHideTheHint) {
    Pad->Pause = 0;
    MoveTo(Pad->Widget(), QPoint(30, 40));
    ASSERT_NE(Shown(), nullptr) << "a pause of 0 shows at once";
    QTest::keyClick(Pad->Widget(), Qt::Key_A);
    EXPECT_EQ(Shown(), nullptr);
    // A key hides the hint without silencing the control: a move to another point on it brings the
    // hint back, ready for the click.
    MoveTo(Pad->Widget(), QPoint(60, 40));
    ASSERT_NE(Shown(), nullptr);
    QTest::mouseClick(Pad->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    EXPECT_EQ(Shown(), nullptr);
}

TEST_F(HintTest, AGraphicControlShowsItsOwnHint) {
    auto* spot = new TSpot(&Form);
    spot->SetParent(Pad);
    spot->SetBounds(100, 100, 30, 30);
    spot->SetHint("Spot");
    spot->SetShowHint(true);
    auto* quiet = new TSpot(&Form);
    quiet->SetParent(Pad);
    quiet->SetBounds(150, 100, 30, 30);
    quiet->SetHint("never");
    quiet->SetShowHint(false);
    // Spot covers 100 to 130 both ways, so (110, 110) is on it, though the move is sent to Pad's
    // widget.
    MoveTo(Pad->Widget(), QPoint(110, 110));
    Clock.Advance(Application->HintPause());
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->Caption(), "Spot");
    // One without ShowHint gives its parent's; from a shown hint the pause
    // is the short one.
    MoveTo(Pad->Widget(), QPoint(160, 110));
    Clock.Advance(Application->HintShortPause());
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->Caption(), "Pad");
    EXPECT_EQ(Pad->PauseAsked.back(), 1u) << "told a hint was showing";
}

// A control's own ShowHint is kept whatever it shows, and the form's shows
// through only while ParentShowHint holds: what the control says and what
// the mouse resting on it brings up.
TEST_F(HintTest, AControlsOwnShowHintAndItsParentsEach) {
    struct TCase {
        const char* Name;
        std::function<void(TForm&, TControl&)> Steps;
        // Expected both of ShowHint() and of a hint really appearing over the control.
        bool Shows;
        bool Follows;
    };
    const std::vector<TCase> cases = {
        {"its own value as the form's, then not the form's",
         [](TForm& F, TControl& C) {
             F.SetShowHint(true);
             C.SetShowHint(true);
             C.SetParentShowHint(false);
         },
         true, false},
        {"its own value as the form's keeps it following the form",
         [](TForm& F, TControl& C) {
             F.SetShowHint(true);
             C.SetShowHint(true);
             // The control took the same value as the form, so it still follows: the form's false
             // shows through in spite of its own true.
             F.SetShowHint(false);
         },
         false, true},
        {"its own value shows once it leaves the form that changed",
         [](TForm& F, TControl& C) {
             F.SetShowHint(true);
             C.SetShowHint(true);
             F.SetShowHint(false);
             // Until this step the control reports the form's false. Leaving the form brings back
             // the true it was given two steps earlier.
             C.SetParentShowHint(false);
         },
         true, false},
        {"none as its own while the form shows them, then not the form's",
         [](TForm& F, TControl& C) {
             C.SetShowHint(false);
             F.SetShowHint(true);
             C.SetParentShowHint(false);
         },
         false, false},
        {"a value other than the form's leaves the form's changes out",
         [](TForm& F, TControl& C) {
             F.SetShowHint(true);
             // The value differs from the form's true, which ends the following, so the two
             // changes after it don't reach the control.
             C.SetShowHint(false);
             F.SetShowHint(false);
             F.SetShowHint(true);
         },
         false, false},
        {"the form's again after its own: the form's changes reach it",
         [](TForm& F, TControl& C) {
             C.SetShowHint(true);
             C.SetParentShowHint(true);
             F.SetShowHint(true);
         },
         true, true},
        {"the form's again after its own, the form showing none",
         [](TForm& F, TControl& C) {
             F.SetShowHint(true);
             C.SetShowHint(false);
             C.SetParentShowHint(true);
             F.SetShowHint(false);
         },
         false, true},
    };
    // The toolkit passes on no move to where the mouse already is: each
    // case rests it somewhere else.
    int restAt = 20;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new form for each case, so no setting carries over. It starts at 360, to the right of
        // the fixture's form, which ends at 340.
        TForm form(nullptr);
        form.SetBounds(360, 40, 200, 150);
        auto* own = new THinted(&form);
        own->SetParent(&form);
        own->SetBounds(10, 10, 150, 100);
        own->SetHint("Own");
        c.Steps(form, *own);
        EXPECT_EQ(own->ShowHint(), c.Shows);
        EXPECT_EQ(own->ParentShowHint(), c.Follows);
        form.Show();
        ASSERT_TRUE(WaitForExposed(form.Widget()));
        // The seven cases rest at 25, 30 and so on up to 55, all inside the control's width of
        // 150.
        MoveTo(own->Widget(), QPoint(restAt += 5, 40));
        Clock.Advance(Application->HintPause());
        THintWindow* hint = Shown();
        EXPECT_EQ(hint != nullptr, c.Shows) << "the hint over the control";
        if (hint) {
            EXPECT_EQ(hint->Caption(), "Own");
            EXPECT_TRUE(hint->Widget()->isVisible());
        }
        // Done before the form and its control are destroyed at the end of the round.
        Application->CancelHint();
        form.Hide();
    }
}

TEST_F(HintTest, TheControlChangesColourTextAndPlaceOrRefuses) {
    Pad->Pause = 0;
    Pad->OnHintShow = [](THintInfo& Info, LRESULT&) {
        Info.HintColor = clLime;
        Info.HintStr = "Changed";
        Info.HintPos = {300, 200};
        // The mouse rests at (20, 20), inside this rectangle; the later move to (120, 120) leaves
        // it.
        Info.CursorRect = {0, 0, 50, 50};
    };
    MoveTo(Pad->Widget(), QPoint(20, 20));
    THintWindow* hint = Shown();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Caption(), "Changed");
    EXPECT_EQ(hint->BoundsRect().Left, 300);
    EXPECT_EQ(hint->BoundsRect().Top, 200);
    QImage image = hint->Widget()->grab().toImage();
    // clWindowFrame names a system colour, so it is turned into real red, green and blue before
    // pixels are compared with it.
    TColor frame = ColorToRGB(clWindowFrame);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(GetRValue(frame), GetGValue(frame), GetBValue(frame)))
        << "the frame";
    EXPECT_EQ(image.pixelColor(1, image.height() / 2), QColor(Qt::green)) << "the colour the control chose";
    // Looks along the middle row for text, leaving out 3 pixels at each end so the frame doesn't
    // count. The lime background has a brightness of 255, so a pixel under 100 can only come from
    // the lettering.
    bool dark = false;
    for (int x = 3; x < image.width() - 3; ++x)
        dark = dark || image.pixelColor(x, image.height() / 2).value() < 100;
    EXPECT_TRUE(dark) << "the text is drawn";

    // Outside the rectangle the control gave, it is asked again: it refuses.
    Pad->OnHintShow = [](THintInfo&, LRESULT& Result) { Result = 1; };
    // The first handler left Result alone and its hint showed; a Result of 1 is the refusal.
    MoveTo(Pad->Widget(), QPoint(120, 120));
    EXPECT_EQ(Shown(), nullptr);
}

TEST_F(HintTest, AWindowOfItsOwnClassPaintsTheHint) {
    Pad->Pause = 0;
    Pad->OnHintShow = [](THintInfo& Info, LRESULT&) { Info.HintWindowClass = &BlueHintClass; };
    MoveTo(Pad->Widget(), QPoint(20, 20));
    // The cast gives null for a missing hint as well as for one of another class, so the assertion
    // below covers both.
    auto* hint = dynamic_cast<TBlueHint*>(Shown());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Width(), 40);
    EXPECT_EQ(hint->Height(), 20);
    QImage image = hint->Widget()->grab().toImage();
    EXPECT_EQ(image.size(), QSize(40, 20));
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::blue));
}

TEST_F(HintTest, AShownHintTakesNeitherTheActivationNorTheFocus) {
    Pad->Pause = 0;
    MoveTo(Pad->Widget(), QPoint(26, 23));
    ASSERT_NE(Shown(), nullptr);
    // A change of activation could arrive late, so events are handled once more before the checks.
    Pump();
    EXPECT_TRUE(Form.Active());
    EXPECT_EQ(Screen->ActiveForm(), &Form);
    EXPECT_EQ(QApplication::activeWindow(), Form.Widget());
    EXPECT_TRUE(Pad->Focus.empty());
    EXPECT_TRUE(Pad->Focused());
}

TEST(HintWindowTest, AHintStaysOnTheScreen) {
    THintWindow hint(nullptr);
    int w = Screen->Width(), h = Screen->Height();
    // Asked is the rectangle passed in, Shown the corner expected. On a screen 1000 wide the first
    // case asks for 990 to 1050 and must be moved to 940, which ends exactly at the edge.
    struct {
        TRect Asked;
        TPoint Shown;
    } cases[] = {
        {Bounds(w - 10, 100, 60, 20), {w - 60, 100}},
        {Bounds(100, h - 5, 60, 20), {100, h - 20}},
        {Bounds(-30, -8, 60, 20), {0, 0}},
        {Bounds(50, 60, 60, 20), {50, 60}},
    };
    for (auto& c : cases) {
        hint.ActivateHint(c.Asked, "x");
        EXPECT_EQ(TPoint(hint.Left(), hint.Top()), c.Shown) << c.Asked.Left << "," << c.Asked.Top;
        // The hint is moved to fit and never narrowed.
        EXPECT_EQ(hint.Width(), 60);
    }
    hint.ReleaseHandle();
    EXPECT_FALSE(hint.Showing());
}

TEST(HintWindowTest, ShortAndLongPartsOfAHint) {
    // Text without a bar serves as both parts, while a bar in front leaves the short part empty
    // and does not fall back to the long one.
    struct {
        const char* Hint;
        const char* Short;
        const char* Long;
    } cases[] = {{"Open|Opens a file", "Open", "Opens a file"},
                 {"Plain", "Plain", "Plain"},
                 {"|Only long", "", "Only long"}};
    for (auto& c : cases) {
        EXPECT_EQ(GetShortHint(c.Hint), c.Short);
        EXPECT_EQ(GetLongHint(c.Hint), c.Long);
    }
}
