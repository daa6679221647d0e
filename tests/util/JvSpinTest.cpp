// The spin edit and its spin button on a shown window: typing, leaving the
// field, Enter, spinning by keys, wheel and button, the repeat timer, the
// range and its checks, and the bitmap sets the buttons share.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <limits>
#include <string>

#include "platform/gui/StdCtrls.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/ScriptedMessageBoxes.h"
#include "util/JvSpin.h"
#include "util/JvThemes.h"

namespace {
// The testee card's age: whole years from 12 to 120, 20 to start with.
struct JvSpinEditTest : ::testing::Test {
    // Records message boxes in Log instead of leaving them waiting for a click. Declared before
    // Form, it outlives the form and its controls.
    TScriptedMessageBoxes Boxes;
    TForm Form{nullptr};
    // Form owns this control and the two below, so they go with it. Their initialisers use its
    // address, so Form has to be declared first.
    TJvSpinEdit* Age = new TJvSpinEdit(&Form);
    TEdit* Other = new TEdit(&Form);
    TButton* Ok = new TButton(&Form);
    int Changes = 0;
    // -1 lies outside the range of 12 to 120, so it means that the OK button has not been clicked.
    double OkSaw = -1;

    JvSpinEditTest() {
        // These settings are global and other tests change them, so they are set anew before a
        // value is turned into text.
        FormatSettings.DecimalSeparator = ',';
        FormatSettings.ThousandSeparator = ' ';
        Application->Initialize();
        Form.SetBounds(0, 0, 300, 200);
        Age->SetParent(&Form);
        Age->SetBounds(10, 10, 80, 21);
        Age->SetAlignment(taRightJustify);
        Age->SetButtonKind(TSpinButtonKind::bkClassic);
        Age->SetMaxValue(120);
        Age->SetMinValue(12);
        Age->SetValue(20);
        // Attached after the limits and the value are set, so Changes starts at 0 with 20 in the
        // field.
        Age->OnChange = [this](TObject*) { ++Changes; };
        Other->SetParent(&Form);
        Other->SetBounds(10, 50, 80, 21);
        Ok->SetParent(&Form);
        Ok->SetBounds(10, 90, 80, 25);
        // As the default button it is clicked by Enter in the edit; OkSaw then holds the value the
        // edit had at that moment.
        Ok->SetDefault(true);
        Ok->OnClick = [this](TObject*) { OkSaw = Age->Value(); };
        Form.Show();
        // The focus is set once the window is shown, and the pending events are run so that a test
        // starts with the edit active.
        Form.SetActiveControl(Age);
        QApplication::processEvents();
    }
    ~JvSpinEditTest() override { Form.Hide(); }

    // Sends the keys to the Qt widget, so they take the path of real typing with its key filter,
    // unlike SetText.
    void Type(const char* Keys) {
        QTest::keyClicks(Age->Widget(), Keys);
        QApplication::processEvents();
    }
    void Key(Qt::Key K) {
        QTest::keyClick(Age->Widget(), K);
        QApplication::processEvents();
    }
    // Moves the focus to the other edit, which sets off the exit handling: cropping, reformatting
    // or a message. The focus may come back to Age afterwards.
    void Leave() {
        Form.SetActiveControl(Other);
        QApplication::processEvents();
    }
};
} // namespace

TEST_F(JvSpinEditTest, TypingStaysAsTypedUntilTheFieldIsLeft) {
    struct TCase {
        const char* Typed;
        const char* Shown;
        double Value;
    } cases[] = {
        {"25", "25", 25},
        {"5", "12", 12},
        {"500", "120", 120},
        {"0025", "25", 25},
        {"99999999999999999999", "120", 120},
    };
    // Selecting all makes the typed text replace the result of the round before. 5 is below 12 and
    // 500 above 120, so leaving crops them; "0025" is in range but is rewritten as 25. The long
    // run of nines is too big for a 64-bit integer and must still end at 120, not at the lowest
    // value.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        Form.SetActiveControl(Age);
        Age->SelectAll();
        Type(c.Typed);
        EXPECT_EQ(Age->Text(), c.Typed) << "nothing is rewritten while typing";
        Leave();
        EXPECT_EQ(Age->Text(), c.Shown);
        EXPECT_EQ(Age->Value(), c.Value);
    }
    // Emptied, it takes the lowest age once left.
    Form.SetActiveControl(Age);
    // With everything selected, one Delete empties the field.
    Age->SelectAll();
    Key(Qt::Key_Delete);
    EXPECT_EQ(Age->Text(), "");
    Leave();
    EXPECT_EQ(Age->Text(), "12");
}

TEST_F(JvSpinEditTest, OnChangeTellsOfRealChangesOfTheValue) {
    Age->SelectAll();
    // The first digit replaces the selected 20 and the second extends it. The event fires for the
    // 2 as well, though it is below the lower limit while typing.
    Type("25");
    EXPECT_EQ(Changes, 2) << "2, then 25";
    Leave();
    EXPECT_EQ(Changes, 2) << "25 is in range: the text stays";
    Age->SetValue(25);
    EXPECT_EQ(Changes, 2) << "the value it has";
    Age->SetValue(30);
    EXPECT_EQ(Changes, 3);
    // Spinning at the limit changes nothing; the half's event still fires.
    Age->SetValue(120);
    int tops = 0;
    Age->OnTopClick = [&](TObject*) { ++tops; };
    // Taken after SetValue(120), which itself counts as a change from 30.
    int before = Changes;
    Age->SpinUp();
    EXPECT_EQ(Changes, before);
    EXPECT_EQ(tops, 1);
    EXPECT_EQ(Age->Text(), "120");
}

TEST_F(JvSpinEditTest, EnterAndSpinningUseTheValueInRange) {
    Age->SelectAll();
    // Enter has to bring the 5 into range before the default button is clicked; otherwise OkSaw
    // would be 5.
    Type("5");
    Key(Qt::Key_Return);
    EXPECT_EQ(Age->Text(), "12");
    EXPECT_EQ(OkSaw, 12) << "the default button sees the value in range";
    Age->SelectAll();
    // The typed 5 is first raised to 12 and then stepped to 13. Stepping first would give 6, which
    // crops to 12.
    Type("5");
    Key(Qt::Key_Up);
    EXPECT_EQ(Age->Text(), "13") << "from the lowest age, one up";
    // 13 goes to 12, and the second step stays there because 12 is the lower limit.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Age->Text(), "12");
    EXPECT_TRUE(Age->Modified());
    // The wheel spins too, and is always taken.
    TPoint at = Age->ClientToScreen({5, 5});
    // WM_MOUSEWHEEL carries screen coordinates, hence the converted point, and the signed turn in
    // the high word of wParam. The result 1 says the message was handled.
    EXPECT_EQ(Age->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(at.X, at.Y)), 1);
    EXPECT_EQ(Age->Value(), 13);
    Age->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(at.X, at.Y));
    EXPECT_EQ(Age->Value(), 12);
}

TEST_F(JvSpinEditTest, TheWheelOverTheTextSpinsAndGoesNoFurther) {
    int parentWheels = 0;
    // The form's handler would hear any notch that the edit passed on to its parent.
    Form.OnMouseWheel = [&](TObject*, TShiftState, int, const TPoint&, bool&) { ++parentWheels; };
    // The wheel turned over the digits, not over the buttons.
    const QPoint over(5, Age->Height() / 2);
    // Two notches up and one down: 20, 21, 22, 21. Each one changes the value, which makes three
    // events.
    for (int delta : {WHEEL_DELTA, WHEEL_DELTA, -WHEEL_DELTA}) {
        // Qt wants the point in widget and in global coordinates; the turn is the vertical part of
        // the angle delta.
        QWheelEvent e(QPointF(over), QPointF(Age->Widget()->mapToGlobal(over)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Goes through Qt's own event delivery, where an event that is not accepted moves on to
        // the parent widget. Perform in the test above skips that path.
        QApplication::sendEvent(Age->Widget(), &e);
        QApplication::processEvents();
    }
    EXPECT_EQ(Age->Value(), 21);
    EXPECT_EQ(Changes, 3);
    EXPECT_EQ(parentWheels, 0) << "the spin edit took every notch";
}

// With a border the buttons sit inside the edit's frame, which shows around
// them: the classic pair narrow, the diagonal one square. Without one the
// edit draws no frame and the buttons fill its side.
TEST_F(JvSpinEditTest, TheButtonsLieInsideTheEditsFrameOrFillItsSideWithoutOne) {
    // The expected places are computed from the edit's real size and the default button width, so
    // no fixed pixel numbers are needed.
    const int W = Age->Width(), H = Age->Height(), B = TJvCustomSpinEdit::DefaultSpinButtonWidth();
    struct TCase {
        TBorderStyle Border;
        TSpinButtonKind Kind;
        TRect Container;
    };
    // Framed, both kinds end at W - 2: the classic pair starts at W - B - 2 and is B wide, the
    // diagonal one starts at W - H + 1 and is H - 3 wide. With a size of 80 by 21 the diagonal one
    // spans 60 to 78. Unframed, both end at W and take the full height.
    for (TCase c :
         {TCase{TBorderStyle::bsSingle, TSpinButtonKind::bkClassic, Bounds(W - B - 2, 1, B, H - 3)},
          TCase{TBorderStyle::bsSingle, TSpinButtonKind::bkDiagonal, Bounds(W - H + 1, 1, H - 3, H - 3)},
          TCase{TBorderStyle::bsNone, TSpinButtonKind::bkClassic, Bounds(W - B, 0, B, H)},
          TCase{TBorderStyle::bsNone, TSpinButtonKind::bkDiagonal, Bounds(W - H, 0, H, H)}}) {
        SCOPED_TRACE(std::to_string(int(c.Border)) + " " + std::to_string(int(c.Kind)));
        // The border last: the edit hears of it and lays its buttons out again.
        Age->SetButtonKind(c.Kind);
        Age->SetBorderStyle(c.Border);
        QApplication::processEvents();
        // The frame is drawn by the Qt line edit, so the border is checked on that widget and not
        // only on the control.
        auto* line = qobject_cast<QLineEdit*>(Age->Widget());
        ASSERT_NE(nullptr, line);
        EXPECT_EQ(c.Border == TBorderStyle::bsSingle, line->hasFrame());
        EXPECT_EQ(c.Kind, Age->EffectiveButtonKind());
        ASSERT_NE(nullptr, Age->ButtonContainer());
        EXPECT_EQ(c.Container, Age->ButtonContainer()->BoundsRect());
        // Inside its container the spin button leaves one pixel free at the left and the top and
        // reaches the right and bottom edges.
        EXPECT_EQ(Bounds(1, 1, c.Container.Width() - 1, c.Container.Height() - 1),
                  Age->SpinButton()->BoundsRect());
        EXPECT_EQ(Age->SpinButtonWidth(), Age->RightTextMargin()) << "the text keeps clear of them";
        if (c.Border == TBorderStyle::bsSingle) {
            // Right is exclusive, so a value of W - 2 leaves the last two pixel columns to the
            // frame.
            EXPECT_LE(Age->ButtonContainer()->BoundsRect().Right, W - 2) << "the frame's right edge shows";
        }
    }
}

// Right to left the buttons and the text's free margin move to the left
// edge, and back when the window reads left to right again.
TEST_F(JvSpinEditTest, RightToLeftTheButtonsLieAtTheLeftEdge) {
    const int W = Age->Width(), H = Age->Height(), B = TJvCustomSpinEdit::DefaultSpinButtonWidth();
    struct TCase {
        TBorderStyle Border;
        TSpinButtonKind Kind;
        // The places expected in each reading direction. Only the left edge and the width may
        // differ; top and height stay the same.
        TRect RightToLeft, LeftToRight;
    };
    constexpr TBorderStyle framed = TBorderStyle::bsSingle, frameless = TBorderStyle::bsNone;
    // Right to left a pair of either kind is as wide as it is high.
    for (TCase c :
         {TCase{framed, TSpinButtonKind::bkClassic, Bounds(1, 1, H - 3, H - 3),
                Bounds(W - B - 2, 1, B, H - 3)},
          TCase{framed, TSpinButtonKind::bkDiagonal, Bounds(1, 1, H - 3, H - 3),
                Bounds(W - H + 1, 1, H - 3, H - 3)},
          TCase{framed, TSpinButtonKind::bkStandard, Bounds(0, 0, B, H), Bounds(W - B, 0, B, H)},
          TCase{frameless, TSpinButtonKind::bkClassic, Bounds(0, 0, H, H), Bounds(W - B, 0, B, H)},
          TCase{frameless, TSpinButtonKind::bkDiagonal, Bounds(0, 0, H, H), Bounds(W - H, 0, H, H)}}) {
        SCOPED_TRACE(std::to_string(int(c.Border)) + " " + std::to_string(int(c.Kind)));
        Age->SetBorderStyle(c.Border);
        Age->SetButtonKind(c.Kind);
        // The standard kind uses an up-down control and the other kinds a container, so the lambda
        // asks the one in use. It reads the place anew at each call.
        auto buttons = [&] {
            return c.Kind == TSpinButtonKind::bkStandard ? Age->UpDown()->BoundsRect()
                                                         : Age->ButtonContainer()->BoundsRect();
        };
        // The direction is set on the form's widget, and Qt passes it on to the children that have
        // none of their own. The edit has to react to that change by itself.
        Form.Widget()->setLayoutDirection(Qt::RightToLeft);
        QApplication::processEvents();
        EXPECT_EQ(c.RightToLeft, buttons());
        // The side with the buttons reserves their width and the other side reserves nothing, so
        // both margins have to swap together.
        EXPECT_EQ(Age->SpinButtonWidth(), Age->LeftTextMargin());
        EXPECT_EQ(0, Age->RightTextMargin());
        // Buttons tied to the right edge would move by 20 here. The old width is put back because
        // the left-to-right places were computed from W.
        Age->SetWidth(W + 20);
        EXPECT_EQ(c.RightToLeft, buttons()) << "a new width keeps them at the left";
        Age->SetWidth(W);
        // Also puts the direction back for the next case, since all cases share one form.
        Form.Widget()->setLayoutDirection(Qt::LeftToRight);
        QApplication::processEvents();
        EXPECT_EQ(c.LeftToRight, buttons());
        EXPECT_EQ(0, Age->LeftTextMargin());
        EXPECT_EQ(Age->SpinButtonWidth(), Age->RightTextMargin());
    }
}

TEST_F(JvSpinEditTest, AnEmptyFieldStaysEmptyWhereNoValueIsAllowed) {
    // Without this the emptied field would show 12 once left, as in the typing test.
    Age->SetAllowEmpty(true);
    Age->SelectAll();
    Key(Qt::Key_Backspace);
    Leave();
    EXPECT_EQ(Age->Text(), "");
    EXPECT_EQ(Age->Value(), 12) << "an empty text reads as the lowest value";
    // A value set from code still replaces the empty text.
    Age->SetValue(40);
    EXPECT_EQ(Age->Text(), "40");
}

TEST_F(JvSpinEditTest, LeavingWithoutCroppingShowsTheRangeAndStaysInTheField) {
    // Only the check on exit is asked for, not cropping, so 500 stays in the field and the user is
    // told the range.
    Age->SetCheckOptions(coCheckOnExit);
    Age->SelectAll();
    Type("500");
    Leave();
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text, "Value must be between 12 and 120");
    EXPECT_EQ(Age->Text(), "500");
    // The focus is checked only after the queued messages have run, because the edit comes back
    // after the exit that Leave caused.
    Application->ProcessMessages();
    EXPECT_EQ(Form.ActiveControl(), Age);
    // The first argument chooses the outcome for a value out of range: true raises ERangeError,
    // false returns the nearest limit, here 120 for 121.
    EXPECT_THROW(Age->ValidateValueRange(true, 121), ERangeError);
    EXPECT_EQ(Age->ValidateValueRange(false, 121), 120);
}

TEST_F(JvSpinEditTest, AFieldThatCannotBeTypedIntoChangesOnlyBySpinning) {
    Age->SetEditorEnabled(false);
    // The beep counter is global and keeps counting over tests, so only the difference means
    // something.
    int beeps = BeepCount();
    Age->SelectAll();
    Type("7");
    Key(Qt::Key_Delete);
    EXPECT_EQ(Age->Text(), "20");
    EXPECT_EQ(BeepCount(), beeps + 1) << "one beep for the refused digit";
    // The digit is still refused, just silently.
    Age->SetBeepOnError(false);
    Type("7");
    EXPECT_EQ(BeepCount(), beeps + 1);
    // A locked editor stops typing but not spinning, so 20 becomes 21.
    Key(Qt::Key_Up);
    EXPECT_EQ(Age->Text(), "21");
    // A paste arrives as a message and not as a key, so refusing keys alone would not stop it.
    Age->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(Age->Text(), "21");
}

TEST(JvSpinEditValueTest, DerivedChecksAndConversions) {
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = ' ';
    // Has neither owner nor parent; limits and conversions have to work without a window.
    TJvSpinEdit edit(nullptr);
    EXPECT_EQ(edit.Text(), "0");
    EXPECT_FALSE(edit.HasRangeLimits());
    // One limit is enough to switch on both checks, so the lower limit counts too while it is
    // still 0.
    edit.SetMaxValue(120);
    EXPECT_TRUE(edit.CheckMaxValue());
    EXPECT_TRUE(edit.CheckMinValue()) << "a form file setting only the limits is range-limited";
    // The value was 0, so raising the lower limit to 12 moves the value along, and the text below
    // reads 12 without a call to SetValue.
    edit.SetMinValue(12);
    EXPECT_EQ(edit.ClampValue(5), 12);
    EXPECT_EQ(edit.ClampValue(500), 120);
    EXPECT_EQ(edit.Text(), "12");

    // Floats: thousands in the number format, and back.
    TJvSpinEdit years(nullptr);
    // The value type comes before the value, since a whole-number edit would not keep the .5.
    years.SetValueType(TValueType::vtFloat);
    years.SetThousands(true);
    years.SetDecimal(1);
    years.SetValue(1234.5);
    EXPECT_EQ(years.Text(), "1 234,5");
    EXPECT_EQ(years.Value(), 1234.5);
    // The conversion cuts towards zero; rounding down or to the nearest would give -3.
    years.SetValue(-2.7);
    EXPECT_EQ(years.GetValueAsInteger(), -2);
    // In C++ the cast of a double outside the integer's range is undefined, so the value must be
    // limited before it is converted.
    years.SetValue(1e30);
    EXPECT_EQ(years.GetValueAsInteger(), std::numeric_limits<int64_t>::max()) << "saturates";
    // Two decimal separators make no number, and with no limits set the lowest value is 0.
    years.SetText("1,2,3");
    EXPECT_EQ(years.Value(), 0) << "an unreadable text is the lowest value";
    // The quoted y is literal text. Reading the value back has to get past it, or "3,50 y" would
    // count as unreadable.
    years.SetDisplayFormat("0.00 'y'");
    years.SetValue(3.5);
    EXPECT_EQ(years.Text(), "3,50 y");
    EXPECT_EQ(years.Value(), 3.5);

    // Whole numbers far beyond 64 bits saturate instead of falling to the
    // lowest value.
    TJvSpinEdit count(nullptr);
    count.SetValue(1e30);
    EXPECT_EQ(count.Text(), "9223372036854775807");
    EXPECT_EQ(count.GetValueAsInteger(), std::numeric_limits<int64_t>::max());

    TJvSpinEdit hex(nullptr);
    // Set while fractions are still possible; the switch to hex then has to make it whole. By the
    // same rule 3.5 would become 4.
    hex.SetIncrement(2.5);
    hex.SetValueType(TValueType::vtHex);
    EXPECT_EQ(hex.Increment(), 2) << "whole steps, halves to even";
    hex.SetValue(255);
    EXPECT_EQ(hex.Text(), "FF");
    // Reading accepts small letters although the edit writes capitals: 1a is 16 + 10 = 26.
    hex.SetText("1a");
    EXPECT_EQ(hex.Value(), 26);
    hex.SetText("xyz");
    EXPECT_EQ(hex.Value(), 0);
}

TEST_F(JvSpinEditTest, TheDecimalSeparatorIsKeptAndTypedOnce) {
    Age->SetValueType(TValueType::vtFloat);
    Age->SetDecimal(1);
    Age->SetValue(20.5);
    ASSERT_EQ(Age->Text(), "20,5");
    // The caret goes to the start, so a point that was really inserted would show as ",20,5" and
    // not go unnoticed.
    Age->SetSelStart(0);
    Type(".");
    EXPECT_EQ(Age->Text(), "20,5");
    EXPECT_EQ(Age->SelStart(), 3) << "only behind the separator it has";
    // At position 3 the character before the caret is the separator. Backspace steps over it to 2
    // and deletes nothing; Delete then steps the other way, back to 3.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Age->Text(), "20,5");
    EXPECT_EQ(Age->SelStart(), 2);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Age->Text(), "20,5");
    EXPECT_EQ(Age->SelStart(), 3);
    // The selection covers the old separator, which goes with the replaced text, so a new one may
    // be typed.
    Age->SelectAll();
    Type("3.7");
    EXPECT_EQ(Age->Text(), "3,7") << "a point types the locale's separator";
}

// The testee card's seniority: a comma or a point typed is the decimal
// separator of the format settings in force, and the number reads back as
// typed; a text that reads as no number is told, and stays, never stored
// as another value.
TEST_F(JvSpinEditTest, ANumberReadsWithTheSeparatorInForceAndOneItCannotReadIsTold) {
    Age->SetValueType(TValueType::vtFloat);
    Age->SetDecimal(1);
    Age->SetThousands(true);
    Age->SetMinValue(0);
    Age->SetMaxValue(100);
    struct {
        char Decimal;
        const char* Typed;
        const char* Shown;
        double Value;
    } cases[] = {{',', "7,5", "7,5", 7.5}, {',', "7.5", "7,5", 7.5},    {',', "8", "8,0", 8},
                 {'.', "7.5", "7.5", 7.5}, {'.', "12,5", "12.5", 12.5}, {'.', "8", "8.0", 8}};
    // Whichever of the two signs is typed, the one in force appears: "7.5" shows as 7,5 under a
    // comma and "12,5" as 12.5 under a point. One decimal is set, so a bare 8 is filled up to 8,0
    // or 8.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.Decimal) + " " + c.Typed);
        // Changed while the edit exists, so the edit has to look the separator up when it needs it
        // and not keep the one it was created with.
        FormatSettings.DecimalSeparator = c.Decimal;
        Form.SetActiveControl(Age);
        Age->SelectAll();
        Type(c.Typed);
        Leave();
        EXPECT_EQ(Age->Text(), c.Shown);
        EXPECT_DOUBLE_EQ(Age->Value(), c.Value);
    }
    // None of the six inputs may count as unreadable.
    EXPECT_TRUE(Boxes.Log.empty());

    // Pasted from elsewhere: left, and with Enter.
    FormatSettings.DecimalSeparator = ',';
    Form.SetActiveControl(Age);
    // Put in from code because the key filter would not let a second separator through.
    Age->SetText("1,2,3");
    Leave();
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text,
              "Не удалось прочитать число \"1,2,3\". Целую и дробную части числа разделяет знак \",\"."_cp);
    EXPECT_EQ(Age->Text(), "1,2,3") << "the text is kept for the user to mend";
    // As with the range message, the way back into the field is done only once the queue has run.
    Application->ProcessMessages();
    EXPECT_EQ(Form.ActiveControl(), Age);
    // Reset so that the check below tells about this Enter alone.
    OkSaw = -1;
    Key(Qt::Key_Return);
    // The second message comes from Enter. The failed commit also keeps the key from reaching the
    // default button.
    EXPECT_EQ(Boxes.Log.size(), 2u);
    EXPECT_EQ(OkSaw, -1) << "the default button never saw a value";
    // Called from code, the same failure is raised as an exception, and the text again stays as it
    // was.
    EXPECT_THROW(Age->CommitValue(), EConvertError);
    EXPECT_EQ(Age->Text(), "1,2,3");
}

namespace {
// A spin button alone in a window, pressed through the window's widget.
struct JvSpinButtonTest : ::testing::Test {
    // Time moves only when Advance is called, so the repeat can be checked to the exact tick
    // without waiting. Declared before Form, it is there for the button's timers from start to
    // end.
    TManualTimers Timers;
    TForm Form{nullptr};
    TJvSpinButton* Button = new TJvSpinButton(&Form);
    int Tops = 0, Bottoms = 0;
    JvSpinButtonTest() {
        Form.SetBounds(0, 0, 200, 100);
        Button->SetParent(&Form);
        Button->SetBounds(10, 10, 20, 20);
        Button->OnTopClick = [this](TObject*) { ++Tops; };
        Button->OnBottomClick = [this](TObject*) { ++Bottoms; };
        Form.Show();
    }
    ~JvSpinButtonTest() override { Form.Hide(); }
    // X and Y count from the button's corner and are shifted by its place, because the button has
    // no widget of its own here and the form's widget gets the event. Held names the buttons still
    // down after the event, so a release passes none.
    void Mouse(QEvent::Type Type, int X, int Y, Qt::MouseButtons Held) {
        QPointF at(Button->Left() + X, Button->Top() + Y);
        QMouseEvent e(Type, at, Form.Widget()->mapToGlobal(at), Qt::LeftButton, Held, Qt::NoModifier);
        QApplication::sendEvent(Form.Widget(), &e);
    }
};
} // namespace

TEST_F(JvSpinButtonTest, HoldingAHalfRepeatsItsClickWhileTheMouseIsOverIt) {
    // The click fires on the press itself, before any timer runs. PressedHalf is 1 for the top
    // half and 0 while no half is held down.
    Mouse(QEvent::MouseButtonPress, 3, 3, Qt::LeftButton);
    EXPECT_EQ(Tops, 1);
    EXPECT_EQ(Button->PressedHalf(), 1);
    // The first repeat is due at 400, so one tick earlier nothing may happen; later ones follow
    // every 100.
    Timers.Advance(399);
    EXPECT_EQ(Tops, 1);
    Timers.Advance(1);
    EXPECT_EQ(Tops, 2);
    Timers.Advance(100);
    EXPECT_EQ(Tops, 3);
    // Off the button: nothing repeats until the mouse is back over the half.
    Mouse(QEvent::MouseMove, 60, 60, Qt::LeftButton);
    EXPECT_EQ(Button->PressedHalf(), 0);
    // Three repeat periods pass without a click while the mouse is away.
    Timers.Advance(300);
    EXPECT_EQ(Tops, 3);
    Mouse(QEvent::MouseMove, 17, 17, Qt::LeftButton);
    EXPECT_EQ(Button->PressedHalf(), 0) << "the other half does not count";
    // Back over the half that was pressed, the repeat goes on within 100; the first wait of 400 is
    // not served again.
    Mouse(QEvent::MouseMove, 2, 2, Qt::LeftButton);
    Timers.Advance(100);
    EXPECT_EQ(Tops, 4);
    // The release ends the repeat, so the long advance after it adds nothing.
    Mouse(QEvent::MouseButtonRelease, 2, 2, Qt::NoButton);
    Timers.Advance(500);
    EXPECT_EQ(Tops, 4);
    EXPECT_EQ(Bottoms, 0);
    // A press and release on the bottom half make one click, not two.
    Mouse(QEvent::MouseButtonPress, 17, 17, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, 17, 17, Qt::NoButton);
    EXPECT_EQ(Bottoms, 1);
}

TEST(JvSpinButtonHalvesTest, WhichHalfAPointIsIn) {
    TJvSpinButton button(nullptr);
    // With 20 by 10 the default style splits along the diagonal from bottom left to top right.
    // (10, 5) lies on that line and counts as top, (10, 6) is just below it. The classic style
    // splits at half the height whatever the X: row 5 is top, row 6 bottom.
    button.SetBounds(0, 0, 20, 10);
    struct TCase {
        TJvSpinButtonStyle Style;
        TPoint P;
        bool Bottom;
    } cases[] = {
        {TJvSpinButtonStyle::sbsDefault, {1, 1}, false},  {TJvSpinButtonStyle::sbsDefault, {18, 8}, true},
        {TJvSpinButtonStyle::sbsDefault, {10, 6}, true},  {TJvSpinButtonStyle::sbsDefault, {10, 5}, false},
        {TJvSpinButtonStyle::sbsClassic, {19, 5}, false}, {TJvSpinButtonStyle::sbsClassic, {0, 6}, true},
    };
    for (const TCase& c : cases) {
        button.SetButtonStyle(c.Style);
        EXPECT_EQ(button.IsInBottomHalf(c.P), c.Bottom) << c.P.X << "," << c.P.Y;
    }
    // No size, no halves: nothing divides by zero.
    button.SetBounds(0, 0, 0, 0);
    EXPECT_FALSE(button.IsInBottomHalf({0, 0}));
    // Painting and pressing at size zero have no result to compare; they only have to come
    // through.
    TBitmap canvas(4, 4);
    button.PaintTo(canvas.Canvas(), 0, 0);
    button.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    button.Perform(WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
}

TEST(JvSpinButtonBitmapsTest, ButtonsOfOneLookShareAPictureSetDrawnAgainAfterAColourChange) {
    TForm form(nullptr);
    TBitmap target(40, 40);
    auto* a = new TJvSpinButton(&form);
    auto* b = new TJvSpinButton(&form);
    // The picture set is looked at after painting. Both buttons have the same size and style and
    // no glyph, so they end up with one set and two users.
    for (auto* button : {a, b}) {
        button->SetParent(&form);
        button->PaintTo(target.Canvas(), 0, 0);
    }
    ASSERT_NE(a->BitmapSet(), nullptr);
    EXPECT_EQ(a->BitmapSet(), b->BitmapSet());
    EXPECT_EQ(a->BitmapSet()->UserCount(), 2);
    TSpinButtonBitmaps* shared = a->BitmapSet();
    // Read before the colour change, so the check counts only the drawing it causes. The first
    // paint draws the shared set again and the second finds it ready.
    int draws = shared->DrawCount();
    NotifySysColorChange();
    a->PaintTo(target.Canvas(), 0, 0);
    b->PaintTo(target.Canvas(), 0, 0);
    EXPECT_EQ(shared->DrawCount(), draws + 1) << "the whole set once";

    // A glyph moves a button to another set.
    TBitmap glyph(6, 6);
    b->SetUpGlyph(&glyph);
    // Painted again so that the button has its new set in place. The old set then has one user
    // left, and the manager holds two sets.
    b->PaintTo(target.Canvas(), 0, 0);
    EXPECT_NE(a->BitmapSet(), b->BitmapSet());
    EXPECT_EQ(a->BitmapSet()->UserCount(), 1);
    // The manager serves the whole program, so 2 also means that no sets are left over from
    // buttons destroyed in earlier tests.
    EXPECT_EQ(SpinBitmapsManager()->Count(), 2);
    int index = 0;
    EXPECT_TRUE(SpinBitmapsManager()->Find(20, 20, TJvSpinButtonStyle::sbsDefault, true, index));
    // This query differs from the one above in both the height and the flag, and no set fits it.
    EXPECT_FALSE(SpinBitmapsManager()->Find(20, 21, TJvSpinButtonStyle::sbsDefault, false, index));
}

TEST(JvSpinButtonBitmapsTest, TheClassicLookWithoutThemes) {
    // Switched off before the first paint, because the set is drawn for the look in force at that
    // time.
    CurrentThemeServices()->SetThemesEnabled(false);
    TJvSpinButton button(nullptr);
    button.SetButtonStyle(TJvSpinButtonStyle::sbsClassic);
    // Two halves of ten rows with column 7 in the middle. The up triangle runs from its tip at (7,
    // 3) to row 6, growing by one pixel a side per row, which puts its left corner at column 4.
    // The down one mirrors this from row 13 to its tip at (7, 16).
    button.SetBounds(0, 0, 15, 20);
    TBitmap target(15, 20);
    button.PaintTo(target.Canvas(), 0, 0);
    // The setting is global, so it goes back on before the checks, which read only the finished
    // bitmap and set.
    CurrentThemeServices()->SetThemesEnabled(true);
    // The up triangle's tip, centred in the top half; the down one's lowest
    // row in the bottom half.
    EXPECT_EQ(target.Pixel(7, 3), ColorToRGB(clBlack));
    EXPECT_EQ(target.Pixel(4, 6), ColorToRGB(clBlack)) << "the up triangle's base row";
    EXPECT_EQ(target.Pixel(4, 13), ColorToRGB(clBlack)) << "the down triangle's base row";
    EXPECT_EQ(target.Pixel(7, 16), ColorToRGB(clBlack));
    EXPECT_EQ(target.Pixel(1, 3), ColorToRGB(clBtnHighlight)) << "both halves raised";
    EXPECT_EQ(target.Pixel(1, 12), ColorToRGB(clBtnHighlight));
    EXPECT_FALSE(button.BitmapSet()->IsThemed());
    // The classic look has no picture for a half under the mouse, so that place in the set stays
    // empty.
    EXPECT_TRUE(button.BitmapSet()->Bitmap(TSpinButtonBitmaps::sTopHot)->Empty());
}
