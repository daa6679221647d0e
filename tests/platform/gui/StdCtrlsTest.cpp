// The standard controls through the layer: check and radio boxes, edits and
// memos, combo and list boxes, and what Enter and Escape press in a window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <chrono>

#include "platform/gui/ActnList.h"
#include "platform/gui/ControlImage.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "support/QtWaits.h"
#include "support/TestSupport.h"

namespace {
// The same control is passed to the constructor and set as the parent. The tests for radio buttons
// rely on this, as the parent decides which buttons form a group.
template <class T> T* Put(TWinControl* Parent) {
    auto* c = new T(Parent);
    c->SetParent(Parent);
    return c;
}
} // namespace

TEST(CheckBoxTest, CodeAndUserChangesClickAndGreyedNeedsAllowGrayed) {
    TForm form(nullptr);
    auto* box = Put<TCheckBox>(&form);
    // Traced to the end: checking gives 1, checking again nothing, greying 2, unchecking 3, and
    // the user's click 4. Changes made in code count just like the user's.
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    box->SetChecked(true);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 1);
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1) << "no change, no click";
    box->SetState(TCheckBoxState::cbGrayed);
    // Grey is a third state and does not read as checked, though it differs from unchecked: the
    // SetChecked(false) that follows is a change and clicks.
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(box->State(), TCheckBoxState::cbGrayed);
    box->SetChecked(false);
    // The user's click on the widget toggles and clicks once.
    QTest::mouseClick(box->Widget(), Qt::LeftButton, {}, QPoint(5, box->Height() / 2));
    QApplication::processEvents();
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 4);
}

TEST(RadioButtonTest, CheckingOneUnchecksItsSiblingsOnly) {
    TForm form(nullptr);
    auto* a = Put<TRadioButton>(&form);
    auto* b = Put<TRadioButton>(&form);
    auto* panel = Put<TPanel>(&form);
    auto* c = Put<TRadioButton>(panel);
    a->SetChecked(true);
    c->SetChecked(true);
    // Checked last, so it has to clear a, which shares its parent, and leave c, which sits in the
    // panel.
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(c->Checked()) << "another parent is another group";

    auto* group = Put<TRadioGroup>(&form);
    group->Items()->Add("one");
    group->Items()->Add("two");
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    group->SetItemIndex(1);
    EXPECT_TRUE(group->Buttons(1)->Checked());
    // Goes through the button and not the group, so the group must follow its buttons: the index
    // moves to 0 and the other button is cleared.
    group->Buttons(0)->SetChecked(true);
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_FALSE(group->Buttons(1)->Checked());
    group->SetItemIndex(-1);
    EXPECT_FALSE(group->Buttons(0)->Checked());
    // One click for SetItemIndex(1) and one for checking button 0. The change from one button to
    // another counts once, although two buttons change state.
    EXPECT_EQ(clicks, 2) << "clearing the choice fires nothing";
}

TEST(EditTest, TextChangesAndTheUsersTyping) {
    TForm form(nullptr);
    auto* edit = Put<TEdit>(&form);
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    edit->SetText("abc");
    EXPECT_EQ(changes, 1);
    // Modified tells of the user's changes: text set in code fires OnChange but leaves the flag
    // down, and the typing below raises it.
    EXPECT_FALSE(edit->Modified());
    // Positions count from 0, so start 1 with length 1 picks the "b" of "abc", and writing SelText
    // puts "XY" in its place.
    edit->SetSelStart(1);
    edit->SetSelLength(1);
    EXPECT_EQ(edit->SelText(), "b");
    edit->SetSelText("XY");
    EXPECT_EQ(edit->Text(), "aXYc");

    edit->SetMaxLength(5);
    edit->SetCharCase(TEditCharCase::ecUpperCase);
    // The typing replaces the selected text, so the limit of 5 applies to the new characters
    // alone: "hello" fits and the rest is dropped.
    edit->SelectAll();
    QTest::keyClicks(edit->Widget(), "hello world");
    QApplication::processEvents();
    EXPECT_EQ(edit->Text(), "HELLO");
    EXPECT_TRUE(edit->Modified());

    // The length limit of 5 is still set, yet it binds only typing. The upper case applies to text
    // set in code as well.
    edit->SetText("Кириллица вне предела"_cp);
    EXPECT_EQ(edit->Text(), "КИРИЛЛИЦА ВНЕ ПРЕДЕЛА"_cp) << "kept whole when set in code";
    edit->SetReadOnly(true);
    // With everything selected, a key that got through would replace the whole text, so the check
    // cannot miss it.
    edit->SelectAll();
    QTest::keyClicks(edit->Widget(), "x");
    QApplication::processEvents();
    EXPECT_EQ(edit->Text(), "КИРИЛЛИЦА ВНЕ ПРЕДЕЛА"_cp);
}

TEST(EditTest, CharactersOutsideTheCodePageAreRefusedWhenAsked) {
    TForm form(nullptr);
    auto* edit = Put<TEdit>(&form);
    int refused = 0;
    // Sends each character as the text of a key press with key code 0, so no key has to exist for
    // it. Events are processed once after the last character, which makes one call of this helper
    // one batch of input.
    auto type = [&](const char* Utf8) {
        for (QChar c : QString::fromUtf8(Utf8)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit->Widget(), &press);
        }
        QApplication::processEvents();
    };
    type("a中");
    EXPECT_EQ(edit->Text(), "a?") << "unasked: the code page's \"?\"";

    // Empties the edit before the handler is set. From here on a character that does not fit is
    // left out instead of becoming a question mark.
    edit->SetText("");
    edit->OnRefusedCharacters = [&](TObject* Sender) {
        EXPECT_EQ(Sender, edit);
        ++refused;
    };
    // Two of the four characters are refused, the second and the third, and the other two stay in
    // order. The notice belongs to the batch, hence 1 and not 2.
    type("жé中ё");
    EXPECT_EQ(edit->Text(), "жё"_cp);
    EXPECT_EQ(refused, 1) << "one notice for what came in at once";
    // Typing drops only the characters that do not fit, but a paste is all or nothing: the two
    // good letters in front must not arrive either.
    QApplication::clipboard()->setText(QString::fromUtf8("ок中"));
    edit->PasteFromClipboard();
    QApplication::processEvents();
    EXPECT_EQ(edit->Text(), "жё"_cp) << "a paste with such a character is refused whole";
    EXPECT_EQ(refused, 2);
    edit->SetText("");
    // The refusal may not be decided by finding a "?" in the converted text, as that would also
    // turn away one the user typed.
    type("?");
    EXPECT_EQ(edit->Text(), "?") << "a question mark of its own is a character like any other";
    EXPECT_EQ(refused, 2);
}

TEST(MemoTest, LinesAndTextAgree) {
    TForm form(nullptr);
    auto* memo = Put<TMemo>(&form);
    memo->Lines()->Add("первая"_cp);
    memo->Lines()->Add("second");
    // Lines are joined by a carriage return and line feed, with none after the last line.
    EXPECT_EQ(memo->Text(), "первая\r\nsecond"_cp);
    // A lone line feed ends a line just as the pair does, so this text makes three lines.
    memo->SetText("a\r\nb\nc");
    ASSERT_EQ(memo->Lines()->Count(), 3);
    EXPECT_EQ(memo->Lines()->Strings(2), "c");
    memo->Lines()->Delete(0);
    EXPECT_EQ(memo->Lines()->Strings(0), "b");
    memo->Lines()->Clear();
    EXPECT_EQ(memo->Text(), "");
}

TEST(ComboBoxTest, ChoicesInCodeAndByTheUser) {
    TForm form(nullptr);
    auto* combo = Put<TComboBox>(&form);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    // The third item is empty on purpose: it is a choice like the others, and the last step of
    // this test lands on it.
    for (const AnsiString& s : {"муж."_cp, "жен."_cp, AnsiString()})
        combo->Items()->Add(s);
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "жен."_cp);
    EXPECT_EQ(changes, 0) << "setting ItemIndex fires nothing";
    combo->SetItemIndex(7);
    EXPECT_EQ(combo->ItemIndex(), -1) << "out of range: nothing chosen";
    combo->SetItemIndex(0);
    // Two items remain. The choice is dropped and does not slide to the item that moved up into
    // place 0.
    combo->Items()->Delete(0);
    EXPECT_EQ(combo->ItemIndex(), -1) << "the chosen item went";
    combo->SetItemIndex(0);
    // The chosen item moves from 0 to 1 as the new one goes in before it, and the index has to
    // follow.
    combo->Items()->Insert(0, "new");
    EXPECT_EQ(combo->ItemIndex(), 1) << "the choice stays on its item";
    // The user picks in the widget.
    combo->HandleNeeded();
    // Moves from 1 to 2, the empty item. This is the only change that fires OnChange; all the
    // earlier ones were made in code.
    QTest::keyClick(combo->Widget(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(changes, 1);
}

// The press that drops the list down gets its release in the list, never
// in the combo box: however the list closes, the next click on a button of
// the window is the button's.
TEST(ComboBoxTest, TheFirstClickAfterTheListClosedReachesTheButton) {
    // The three ways a user closes the list: giving up, choosing with the keyboard, and choosing
    // with the mouse.
    enum class TClose { Escape, Keys, Mouse };
    for (TClose how : {TClose::Escape, TClose::Keys, TClose::Mouse}) {
        SCOPED_TRACE(int(how));
        Application->SetActive(true);
        TForm form(nullptr);
        form.SetBounds(40, 40, 400, 120);
        auto* combo = Put<TComboBox>(&form);
        combo->SetStyle(TComboBoxStyle::csDropDownList);
        combo->SetBounds(10, 10, 150, 21);
        for (const char* s : {"12.12.2026", "13.12.2026", "14.12.2026"})
            combo->Items()->Add(s);
        combo->SetItemIndex(0);
        auto* list = new TActionList(&form);
        auto* remove = new TAction(&form);
        remove->SetActionList(list);
        remove->SetCaption("Удалить"_cp);
        remove->SetHint("Удалить результаты тестирования"_cp);
        int runs = 0;
        remove->OnExecute = [&](TObject*) { ++runs; };
        auto* button = Put<TButton>(&form);
        button->SetBounds(200, 10, 80, 25);
        button->SetAction(remove);
        button->SetShowHint(true);
        form.Show();
        ASSERT_TRUE(WaitForExposed(form.Widget()));
        // A press alone, with no release sent to the combo box. That unmatched press is the state
        // under test: a combo box still waiting for its release could swallow the later click.
        QTest::mousePress(combo->Widget(), Qt::LeftButton, {}, QPoint(20, 10));
        QApplication::processEvents();
        // The cast holds because the widget behind this control is a QComboBox; its view is the
        // list that drops down.
        auto* view = static_cast<QComboBox*>(combo->Widget())->view();
        ASSERT_TRUE(view->isVisible()) << "the list dropped down";
        // Row 2 is the third item, the one both choosing ways pick.
        const QModelIndex last = view->model()->index(2, 0);
        switch (how) {
        case TClose::Escape:
            QTest::keyClick(view, Qt::Key_Escape);
            break;
        case TClose::Keys:
            // Moving to the row only highlights it; the Return that follows makes the choice and
            // closes the list.
            view->setCurrentIndex(last);
            QTest::keyClick(view, Qt::Key_Return);
            break;
        case TClose::Mouse:
            // The list takes no click until a timer of a double click's time
            // has ticked, which a busy machine delivers late: clicked again
            // until it takes one.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
                    return !view->isVisible();
                },
                int(PatientBound(std::chrono::seconds(10)).count())));
            break;
        }
        QApplication::processEvents();
        ASSERT_FALSE(view->isVisible()) << "the list closed up";
        // Escape keeps the item chosen before the list opened, while the other two ways must have
        // taken row 2. This shows that the list closed for the intended reason.
        EXPECT_EQ(combo->ItemIndex(), how == TClose::Escape ? 0 : 2);
        QTest::mouseClick(button->Widget(), Qt::LeftButton, {}, QPoint(10, 10));
        QApplication::processEvents();
        EXPECT_EQ(runs, 1) << "the first click on the button";
        // No control may still hold the mouse once the click is over, or later clicks would go to
        // the wrong place.
        EXPECT_EQ(GetCaptureControl(), nullptr);
        form.Hide();
    }
}

TEST(ListBoxTest, ItemsAndChoice) {
    TForm form(nullptr);
    auto* list = Put<TListBox>(&form);
    list->Items()->Add("a");
    list->Items()->Add("b");
    list->SetItemIndex(1);
    EXPECT_EQ(list->ItemIndex(), 1);
    list->Items()->Delete(1);
    EXPECT_EQ(list->ItemIndex(), -1);
    // One item is left, so 5 is out of range and leaves nothing chosen, as in the combo box.
    list->SetItemIndex(5);
    EXPECT_EQ(list->ItemIndex(), -1);
    list->Clear();
    EXPECT_EQ(list->Items()->Count(), 0);
}

// A shown window: Enter presses the default button unless the focused
// control takes Enter itself; Escape the cancel button.
struct DialogKeysTest : ::testing::Test {
    void SetUp() override {
        Form.SetBounds(0, 0, 400, 300);
        Ok->SetDefault(true);
        // The handlers append to Pressed and do not overwrite it, so a key that presses two
        // buttons, or one button twice, shows in the text.
        Ok->OnClick = [this](TObject*) { Pressed += "ok"; };
        Cancel->Cancel = true;
        Cancel->OnClick = [this](TObject*) { Pressed += "cancel"; };
        Edit->SetBounds(10, 10, 100, 21);
        Memo->SetBounds(10, 40, 100, 80);
        Ok->SetBounds(10, 200, 75, 25);
        Cancel->SetBounds(100, 200, 75, 25);
        Form.Show();
        QApplication::processEvents();
    }
    void TearDown() override { Form.Hide(); }
    // Events are processed between setting the focus and sending the key, so that the focus has
    // settled before the window decides who gets the key.
    void Press(TWinControl* Focused, Qt::Key Key) {
        Focused->SetFocus();
        QApplication::processEvents();
        QTest::keyClick(Focused->Widget(), Key);
        QApplication::processEvents();
    }
    // Declared ahead of the controls, because members are initialised in order of declaration and
    // each Put below needs the form to exist.
    TForm Form{nullptr};
    TEdit* Edit = Put<TEdit>(&Form);
    TMemo* Memo = Put<TMemo>(&Form);
    TButton* Ok = Put<TButton>(&Form);
    TButton* Cancel = Put<TButton>(&Form);
    AnsiString Pressed;
};

// The memo keeps Return only while WantReturns is set; otherwise the key goes to the default
// button. A focused button takes Return for itself, so the cancel button wins over the default
// one. Escape cancels even from a memo that wants returns.
TEST_F(DialogKeysTest, EnterAndEscapeFollowTheFocusedControl) {
    struct {
        int Focus; // 0 edit, 1 memo, 2 cancel button
        Qt::Key Key;
        bool MemoWantsReturns;
        const char* Pressed;
    } cases[] = {
        {0, Qt::Key_Return, true, "ok"},     {0, Qt::Key_Enter, true, "ok"},
        {0, Qt::Key_Escape, true, "cancel"}, {1, Qt::Key_Return, true, ""},
        {1, Qt::Key_Return, false, "ok"},    {1, Qt::Key_Escape, true, "cancel"},
        {2, Qt::Key_Return, true, "cancel"},
    };
    for (auto& c : cases) {
        Pressed = "";
        Memo->SetText("");
        Memo->WantReturns = c.MemoWantsReturns;
        TWinControl* focus[] = {Edit, Memo, Cancel};
        Press(focus[c.Focus], c.Key);
        EXPECT_EQ(Pressed, c.Pressed) << c.Focus << " " << c.Key;
        // Checks the text as well as the button: with WantReturns the line break must be there,
        // and without it the key must not both press the button and break the line.
        if (c.Focus == 1 && c.Key == Qt::Key_Return) {
            EXPECT_EQ(Memo->Text().find('\n') != AnsiString::npos, c.MemoWantsReturns)
                << "the memo got its line break";
        }
    }
}

TEST_F(DialogKeysTest, AModalResultOfAButtonEndsTheWindowUnlessItRefuses) {
    Ok->ModalResult = mrOk;
    bool canClose = false;
    // Holds canClose by reference, so changing the variable later changes the answer without a new
    // handler.
    Form.OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = canClose; };
    // The click only stores the button's result in the form. CloseModal then asks OnCloseQuery,
    // and a refusal sets the result back to mrNone.
    Ok->Click();
    EXPECT_EQ(Form.ModalResult(), mrOk);
    Form.CloseModal();
    EXPECT_EQ(Form.ModalResult(), mrNone) << "refused: the window stays";
    canClose = true;
    // The refusal wiped the result, so the button has to be clicked again before the window can
    // close with mrOk.
    Ok->Click();
    Form.CloseModal();
    EXPECT_EQ(Form.ModalResult(), mrOk);
}

TEST_F(DialogKeysTest, OneButtonCanBeDefaultAndCancel) {
    // Escape must find a single cancel button, so the flag moves from one button to the other.
    Cancel->Cancel = false;
    Ok->Cancel = true;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        Pressed = "";
        Press(Edit, key);
        EXPECT_EQ(Pressed, "ok") << key;
    }
}

TEST_F(DialogKeysTest, AnEscapeShortcutComesBeforeTheCancelButtonWhileItsActionIsEnabled) {
    auto* list = new TActionList(&Form);
    auto* back = new TAction(&Form);
    back->SetActionList(list);
    back->SetShortCut(ShortCut(VK_ESCAPE, 0));
    back->OnExecute = [this](TObject*) { Pressed += "back"; };
    // While enabled, the action uses the key up: the text is "back" alone, without "cancel" after
    // it. Once disabled, it lets the key pass on to the cancel button.
    for (bool enabled : {true, false}) {
        Pressed = "";
        back->SetEnabled(enabled);
        Press(Edit, Qt::Key_Escape);
        EXPECT_EQ(Pressed, enabled ? "back" : "cancel");
    }
}

namespace {
// An edit that counts its frame paints and may draw a frame of its own.
struct TFramedEdit : TEdit {
    using TEdit::TEdit;
    bool Frame = false;
    int FramePaints = 0;
    bool PaintsFrameOverWidget() const override { return Frame; }
    void WndProc(TMessage& Message) override {
        // Counts only frame paints with a WParam other than zero, and passes each message on, so
        // counting does not change how the edit behaves.
        if (Message.Msg == WM_NCPAINT && Message.WParam) ++FramePaints;
        TEdit::WndProc(Message);
    }
};
} // namespace

// A standard widget paints itself; its control hears a frame paint after it
// only when it draws a frame over that painting.
TEST(StandardWidgetPaintTest, AFramePaintFollowsOnlyWhenTheControlDrawsAFrame) {
    for (bool frame : {false, true}) {
        SCOPED_TRACE(frame);
        TForm form(nullptr);
        form.SetBounds(40, 40, 200, 100);
        auto* edit = Put<TFramedEdit>(&form);
        edit->SetBounds(10, 10, 80, 24);
        edit->Frame = frame;
        form.Show();
        // Leaves out the frame paints from showing the window; only those caused by taking the
        // images count.
        edit->FramePaints = 0;
        // Each image makes the widget paint itself. With a frame, at least one frame paint must
        // follow each time, and further ones do no harm; without a frame, even a single one is
        // wrong.
        for (int i = 0; i < 3; ++i)
            GetControlImage(edit);
        if (frame)
            EXPECT_GE(edit->FramePaints, 3);
        else
            EXPECT_EQ(edit->FramePaints, 0);
    }
}
