// The common controls through the layer: pages, the status bar, tool buttons
// with actions, the date picker and the rich-text box reading files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Hints.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/ManualTimers.h"
#include "support/QtWaits.h"

namespace {
// Parent is passed twice, once to the constructor and once to SetParent, so the new control has
// its parent set before the caller gets the typed pointer.
template <class T> T* Put(TWinControl* Parent) {
    auto* c = new T(Parent);
    c->SetParent(Parent);
    return c;
}

// The user's click on the control's widget.
void ClickWidget(TWinControl* Control) {
    // The point is in the widget's own coordinates, so the click lands near its corner however the
    // control is placed. Pending events are then run, so that the caller can check the outcome at
    // once.
    QTest::mouseClick(Control->Widget(), Qt::LeftButton, {}, QPoint(3, 3));
    QApplication::processEvents();
}

// A file in the temporary folder, gone at the end of the test.
struct TTempFile {
    explicit TTempFile(const std::string& Bytes) {
        // The object's own address makes the name, so two files alive in the same test can't
        // overwrite each other.
        Name = ::testing::TempDir() + "luvora_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".rtf";
        // Binary mode keeps the bytes as given, which matters to the tests that count them. The
        // unnamed stream is closed at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(Name, std::ios::binary) << Bytes;
    }
    ~TTempFile() { std::remove(Name.c_str()); }
    std::string Name;
};
} // namespace

TEST(PageControlTest, PagesTabsAndSwitching) {
    TForm form(nullptr);
    auto* pages = Put<TPageControl>(&form);
    TTabSheet* sheets[3];
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(&form);
        sheets[i]->SetPageControl(pages);
        sheets[i]->SetCaption(AnsiString("Page ") + char('1' + i));
    }
    ASSERT_EQ(pages->PageCount(), 3);
    pages->SetActivePage(sheets[0]);
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    // Hiding a tab takes it out of the tab numbering: the hidden sheet answers -1 and the third
    // sheet moves from tab 2 to tab 1.
    sheets[1]->SetTabVisible(false);
    EXPECT_EQ(sheets[1]->TabIndex(), -1);
    EXPECT_EQ(sheets[2]->TabIndex(), 1);
    EXPECT_EQ(pages->FindNextPage(sheets[0], true), sheets[2]) << "hidden tabs are passed";
    EXPECT_EQ(pages->FindNextPage(sheets[2], true), sheets[0]) << "wraps";
    EXPECT_EQ(pages->FindNextPage(sheets[0], false), sheets[2]);
    // Going forward from page 0 passes the hidden page 1 and stops at page 2. The page index still
    // counts the hidden sheet, so it is 2 here while the tab index of the same sheet is 1.
    pages->SelectNextPage(true);
    EXPECT_EQ(pages->ActivePageIndex(), 2);
    EXPECT_TRUE(sheets[2]->Visible());
    EXPECT_FALSE(sheets[0]->Visible());

    TPageControl other(nullptr);
    auto* foreign = new TTabSheet(&other);
    foreign->SetPageControl(&other);
    pages->SetActivePage(foreign);
    EXPECT_EQ(pages->ActivePage(), sheets[2]) << "another control's page is ignored";

    // The order becomes third, first, second. Moving the active sheet to the front also sets up
    // the deletion below, which removes the page that is showing.
    sheets[2]->SetPageIndex(0);
    EXPECT_EQ(pages->Pages(0), sheets[2]);
    delete sheets[2];
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_NE(pages->ActivePage(), nullptr) << "another page shows when the active one goes";
}

TEST(StatusBarTest, PanelsShareTheBarAndTheLastReachesTheEdge) {
    TForm form(nullptr);
    auto* bar = Put<TStatusBar>(&form);
    bar->SetBounds(0, 0, 300, 19);
    // The client size is read from the bar instead of being written out, because the last panel is
    // measured against the client edge and not against the 300 by 19 bounds.
    const int right = bar->ClientWidth(), bottom = bar->ClientHeight();
    bar->Panels()->Add()->SetWidth(100);
    bar->Panels()->Add()->SetWidth(50);
    bar->Panels()->Add()->SetWidth(20);
    bar->Panels()->Items(1)->SetText("Записей: 10"_cp);
    // Each panel starts where the one before it ends: 0 to 100, then 100 to 150. The third asks
    // for 20 but gets everything from 150 to the right edge.
    EXPECT_EQ(bar->PanelRect(0), TRect(0, 0, 100, bottom));
    EXPECT_EQ(bar->PanelRect(1), TRect(100, 0, 150, bottom));
    EXPECT_EQ(bar->PanelRect(2), TRect(150, 0, right, bottom));
    EXPECT_EQ(bar->Panels()->Items(1)->Index(), 1);
    // The later panels move down one index and to the left. The one with the text is now panel 0,
    // and since another still follows it, it keeps its width of 50.
    bar->Panels()->Delete(0);
    EXPECT_EQ(bar->PanelRect(0), TRect(0, 0, 50, bottom));
    EXPECT_EQ(bar->Panels()->Items(0)->Text(), "Записей: 10"_cp);
    // In simple mode the first rectangle covers the whole client area, although two panels are
    // still in the collection.
    bar->SetSimplePanel(true);
    bar->SetSimpleText("busy");
    EXPECT_EQ(bar->PanelRect(0), TRect(0, 0, right, bottom));
    bar->HandleNeeded(); // the widget shows what was set before it
    bar->SetSimplePanel(false);
    bar->Panels()->Clear();
    EXPECT_EQ(bar->Panels()->Count(), 0);
}

TEST(ToolBarTest, ButtonsFollowTheirActionAndRunIt) {
    TForm form(nullptr);
    auto* list = new TActionList(&form);
    auto* action = new TAction(&form);
    action->SetActionList(list);
    action->SetCaption("Удалить"_cp);
    action->SetImageIndex(3);
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    auto* bar = Put<TToolBar>(&form);
    // This button gets no action. It stands before the tested one, so that the index of 1 and the
    // later move to the left edge mean something.
    auto* first = Put<TToolButton>(bar);
    auto* button = Put<TToolButton>(bar);
    button->SetAction(action);
    EXPECT_EQ(bar->ButtonCount(), 2);
    EXPECT_EQ(bar->Buttons(1), button);
    EXPECT_EQ(button->Caption(), "Удалить"_cp);
    EXPECT_EQ(button->ImageIndex(), 3);
    ClickWidget(button);
    EXPECT_EQ(runs, 1);
    // These changes go to the action alone after it was linked. The button must pick them up
    // without a second SetAction.
    action->SetEnabled(false);
    action->SetImageIndex(5);
    EXPECT_FALSE(button->Enabled());
    EXPECT_EQ(button->ImageIndex(), 5);
    // Laid out left to right; a hidden button takes no room.
    bar->Rearrange();
    EXPECT_LT(first->Left(), button->Left());
    // With the first button hidden the second has to close the gap and start at 0, where before it
    // stood to the right of it.
    first->SetVisible(false);
    bar->Rearrange();
    EXPECT_EQ(button->Left(), 0);
    // Deleting a button must also take it out of the bar's list, or the count would stay at 2.
    delete first;
    EXPECT_EQ(bar->ButtonCount(), 1);

    auto* check = Put<TToolButton>(bar);
    check->SetStyle(TToolButtonStyle::tbsCheck);
    // A check button stays down after the mouse is released, so the state can be read once the
    // click is over.
    ClickWidget(check);
    EXPECT_TRUE(check->Down());
}

// Each button added to a bar makes its own icon; the buttons already there
// keep theirs, so filling a bar costs as many icons per button however
// long it grows.
TEST(ToolBarTest, FillingABarMakesTheSameIconsPerButtonAtAnyLength) {
    std::vector<double> perButton;
    // Two lengths are needed to see growth. If each addition rebuilt the icons of all buttons
    // present, 4 buttons would cost 1+2+3+4 = 10, or 2.5 each, and 16 would cost 136, or 8.5 each.
    for (int count : {4, 16}) {
        TForm form(nullptr);
        form.HandleNeeded();
        auto* images = new TImageList(&form);
        TBitmap image(16, 16);
        images->Add(&image);
        auto* list = new TActionList(&form);
        auto* bar = Put<TToolBar>(&form);
        bar->SetImages(images);
        // The counter belongs to the class and carries on from one bar to the next, so only
        // differences between two readings are used.
        const uint64_t before = TToolBar::IconsMade();
        for (int i = 0; i < count; ++i) {
            auto* action = new TAction(&form);
            action->SetActionList(list);
            action->SetCaption("Действие"_cp);
            action->SetImageIndex(0);
            Put<TToolButton>(bar)->SetAction(action);
        }
        // Confirms that the last button has its widget, so the count below covers buttons that
        // were really built.
        EXPECT_TRUE(bar->Buttons(count - 1)->HandleAllocated());
        perButton.push_back(double(TToolBar::IconsMade() - before) / count);
        // What the bar gives every button changes every button's icon once.
        const uint64_t relooked = TToolBar::IconsMade();
        // For the bar of 4 this must add exactly 4 icons, and for the bar of 16 exactly 16.
        bar->SetFlat(false);
        EXPECT_EQ(TToolBar::IconsMade() - relooked, uint64_t(count));
    }
    // Without this check, two counts of zero would pass as equal.
    EXPECT_GT(perButton[0], 0);
    // Comparing doubles exactly works here because the divisors 4 and 16 are powers of two, so the
    // divisions don't round.
    EXPECT_EQ(perButton[0], perButton[1]);
}

// The mouse resting on a tool button shows its action's hint below the
// mouse, on a button with its image alone as on one with a caption, and on
// a disabled one.
TEST(ToolBarTest, TheMouseRestingOnAButtonShowsItsActionsHint) {
    // Declared before the form, so it is destroyed after it and the manual clock is in place for
    // the form's whole life.
    TManualTimers clock;
    Application->SetActive(true);
    TForm form(nullptr);
    form.SetBounds(40, 40, 300, 100);
    auto* images = new TImageList(&form);
    TBitmap image(16, 16);
    images->Add(&image);
    auto* list = new TActionList(&form);
    auto* bar = Put<TToolBar>(&form);
    bar->SetImages(images);
    bar->SetShowCaptions(true);
    bar->SetList(true);
    bar->SetShowHint(true);
    // The default for Button lets each row give just three values; the loop below fills in the
    // pointer.
    struct {
        const char* Caption;
        bool ShowCaption;
        bool Enabled;
        TToolButton* Button = nullptr;
    } buttons[] = {{"Добавить", false, true}, {"Изменить", true, true}, {"Удалить", false, false}};
    for (auto& b : buttons) {
        auto* action = new TAction(&form);
        action->SetActionList(list);
        action->SetCaption(Utf8ToAnsi(b.Caption));
        // The bar character splits the hint into a short and a long part. Only the short part may
        // appear in the window, which the caption check below relies on.
        action->SetHint(Utf8ToAnsi(b.Caption) + " тестируемого|Long"_cp);
        action->SetImageIndex(0);
        action->OnExecute = [](TObject*) {};
        action->SetEnabled(b.Enabled);
        b.Button = Put<TToolButton>(bar);
        b.Button->SetAction(action);
        b.Button->SetShowCaption(b.ShowCaption);
    }
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    // Puts the mouse down on the form first, so that going to the first button is a real move.
    QTest::mouseMove(form.Widget(), QPoint(150, 80));
    QApplication::processEvents();
    for (auto& b : buttons) {
        SCOPED_TRACE(b.Caption);
        QTest::mouseMove(b.Button->Widget(), QPoint(8, 8));
        QApplication::processEvents();
        // Time is moved on by exactly the pause before a hint, so the test doesn't have to wait
        // for it.
        clock.Advance(Application->HintPause());
        THintWindow* hint = Application->HintWindow();
        ASSERT_TRUE(hint && hint->Showing());
        EXPECT_EQ(hint->Caption(), Utf8ToAnsi(b.Caption) + " тестируемого"_cp);
        // Under the mouse, not where the window last saw it move.
        const TPoint cursor = b.Button->ClientToScreen({8, 8});
        // The window lines up with the mouse horizontally and begins 1 to 39 pixels below it, so
        // it neither covers the point nor drifts away from it.
        EXPECT_EQ(hint->Left(), cursor.X);
        EXPECT_GT(hint->Top(), cursor.Y);
        EXPECT_LT(hint->Top(), cursor.Y + 40);
        // Takes the hint down before the next round, so each button has to bring up its own.
        Application->CancelHint();
    }
    form.Hide();
}

TEST(DateTimePickerTest, DateAndTimeKeepEachOther) {
    TForm form(nullptr);
    auto* picker = Put<TDateTimePicker>(&form);
    int changes = 0;
    picker->OnChange = [&](TObject*) { ++changes; };
    // A date-time is a number of days with the time as its fraction: 13:45 is 13.75 / 24, about
    // 0.573. Setting the date must replace the whole part and leave that fraction.
    picker->SetDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 0, 0));
    picker->SetDate(EncodeDate(2025, 1, 5));
    // Adding a fraction to a large day number rounds it, so the comparison allows one millisecond.
    EXPECT_NEAR(picker->DateTime(), EncodeDate(2025, 1, 5) + EncodeTime(13, 45, 0, 0),
                EncodeTime(0, 0, 0, 1));
    picker->SetTime(EncodeTime(8, 0, 0, 0));
    EXPECT_DOUBLE_EQ(picker->Date(), EncodeDate(2025, 1, 5));
    EXPECT_NEAR(picker->Time(), EncodeTime(8, 0, 0, 0), EncodeTime(0, 0, 0, 1));
    EXPECT_EQ(changes, 0) << "code sets, the user changes";
    picker->SetFormat("dd.MM.yyyy");
    EXPECT_EQ(picker->DisplayText(), "05.01.2025");
    // Quoted text is copied as it stands, and a single d gives 5 and not 05. Only the beginning is
    // compared, because the month's short name depends on the language in use.
    picker->SetFormat("'Дата:' d MMM yy"_cp);
    EXPECT_TRUE(picker->DisplayText().starts_with("Дата: 5 "_cp)) << picker->DisplayText();
    picker->HandleNeeded();
    EXPECT_DOUBLE_EQ(picker->Date(), EncodeDate(2025, 1, 5)) << "the widget keeps the value";
}

TEST(RichEditTest, ShowsAnRtfFileOrItsPlainText) {
    TForm form(nullptr);
    auto* rich = Put<TRichEdit>(&form);
    rich->SetReadOnly(true);
    // The escapes are bytes in code page 1251 and spell the ten letters of the heading, which is
    // centred and bold.
    TTempFile rtf(
        R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}}\f0\qc\b \'c8\'ed\'f1\'f2\'f0\'f3\'ea\'f6\'e8\'ff\b0\par\pard second\par})");
    rich->LoadFromFile(rtf.Name.c_str());
    // The final \par ends the second paragraph and must not add an empty third one.
    ASSERT_EQ(rich->Lines()->Count(), 2);
    EXPECT_EQ(rich->Lines()->Strings(0), "Инструкция"_cp);
    EXPECT_EQ(rich->Document().Paragraphs.at(0).Alignment, TRtfAlignment::raCenter);
    EXPECT_TRUE(rich->Document().Paragraphs.at(0).Runs.at(0).Bold);
    // From here on the widget exists, so the next load has to replace the content of a live box.
    rich->HandleNeeded();

    // The text has no RTF header, so it is taken as plain lines, with the pair \r\n counting as
    // one break.
    TTempFile plain("line one\r\nline two");
    rich->LoadFromFile(plain.Name.c_str());
    ASSERT_EQ(rich->Lines()->Count(), 2);
    EXPECT_EQ(rich->Lines()->Strings(1), "line two");

    EXPECT_THROW(rich->LoadFromFile((::testing::TempDir() + "no_such_file.rtf").c_str()), EReadError);
    EXPECT_THROW(rich->LoadFromFile(::testing::TempDir().c_str()), EReadError) << "a folder";
    EXPECT_THROW(rich->LoadFromFile(rtf.Name.c_str(), {10}), EFileTooLarge);
    // The file has 8 + 2 + 8 = 18 bytes, so a limit of 18 still admits it: the limit is inclusive.
    EXPECT_NO_THROW(rich->LoadFromFile(plain.Name.c_str(), {18})) << "as large as it may be";
    EXPECT_EQ(rich->Lines()->Strings(1), "line two") << "a failed read keeps the text";
    EXPECT_EQ(rich->Document().Cut, TRtfCut::rcNone);

    // Each line is a paragraph and a run: three parts hold one line.
    rich->LoadFromFile(plain.Name.c_str(), {-1, 3});
    // The first line uses two parts, and the second would bring the total to four, one more than
    // the limit of 3.
    EXPECT_EQ(rich->Lines()->Count(), 1);
    // Running out of parts shortens the document and marks it, whereas a file over the byte limit
    // is refused with an exception.
    EXPECT_EQ(rich->Document().Cut, TRtfCut::rcLength);
}

// A paragraph with no break opportunity over thousands of characters (runs
// changing the format between letters) wraps within the box, and what is
// copied of it holds its text and nothing the box added.
TEST(RichEditTest, ALongStretchWithoutBreaksWrapsAndCopiesAsItsText) {
    std::string rtf = "{\\rtf1 Start ", text = "Start ";
    // Gives 6000 letters without a space, with the format changing at each one. The string text
    // grows alongside and holds what the reader should make of the RTF.
    for (int i = 0; i < 3000; ++i) {
        rtf += "{\\b x}y";
        text += "xy";
    }
    TTempFile file(rtf + " end\\par}");
    text += " end";
    TForm form(nullptr);
    form.SetClientWidth(556);
    form.SetClientHeight(514);
    auto* rich = Put<TRichEdit>(&form);
    rich->SetReadOnly(true);
    rich->SetBounds(8, 8, 540, 471);
    rich->SetScrollBars(TScrollStyle::ssVertical);
    rich->LoadFromFile(file.Name.c_str());
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    // The cast is unchecked and relies on the control's widget being a QTextEdit.
    auto* edit = static_cast<QTextEdit*>(rich->Widget());
    const QTextBlock block = edit->document()->firstBlock();
    QTextLayout* layout = block.layout();
    // Makes sure the layout has run and really wrapped; with no lines the width loop below would
    // check nothing.
    ASSERT_GT(layout->lineCount(), 10);
    for (int i = 0; i < layout->lineCount(); ++i)
        EXPECT_LE(layout->lineAt(i).naturalTextWidth(), edit->viewport()->width()) << "line " << i;

    // Positions count the characters in the box, including the zero-width spaces it added, so they
    // don't match offsets in the source text. A block's length counts its paragraph end too, hence
    // the 1 taken off.
    struct TCase {
        const char* What;
        int From, To; // positions in the box's text
    } cases[] = {
        {"all of it", 0, int(block.length()) - 1},
        {"from the middle of the stretch to its middle", 1000, 1500},
        {"from a word before the stretch into it", 2, 40},
    };
    const QString shown = edit->toPlainText();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QTextCursor selection(edit->document());
        selection.setPosition(c.From);
        selection.setPosition(c.To, QTextCursor::KeepAnchor);
        // Until this call the selection exists only in a separate cursor object and the box knows
        // nothing of it.
        edit->setTextCursor(selection);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        // The text holds no zero-width space of its own: every one shown was added.
        const QString expected = shown.mid(c.From, c.To - c.From).remove(QChar(0x200B));
        // An empty string is contained in any text, so the next check would prove nothing without
        // this one.
        EXPECT_GT(expected.size(), 10);
        EXPECT_TRUE(QString::fromStdString(text).contains(expected));
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->text(), expected);
        // Programs that paste rich text may take the HTML instead of the plain text, so it must be
        // free of the added characters as well.
        EXPECT_FALSE(copied->html().contains(QChar(0x200B)));
    }
}
