// The editor control in an offscreen window: its defaults, the read-only
// report editor that shows a document, refuses every change and follows
// its hyperlinks, and the caret it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <QApplication>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include "RVTableFormFixture.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ScrollBars.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/MemoryClipboard.h"
#include "platform/testing/ScriptedDrag.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "support/QtWaits.h"
#include "support/TestSupport.h"

namespace {

// Handling one event may post another, a repaint after a resize for instance, so a single pass
// could leave work behind. The count is fixed, which keeps a repeating timer from holding the test
// here.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The bound of a wait on the caret's timer, in milliseconds.
int CaretPatience() {
    // PatientBound works in chrono durations while QTest::qWaitFor takes an int of milliseconds,
    // hence the count and the cast. The waits end as soon as their condition holds, so the bound
    // costs time in a failing run alone.
    return int(PatientBound(std::chrono::seconds(10)).count());
}

// A form of 600 x 400 with an editor filling it: a paragraph of text, a
// hyperlink, and a second paragraph.
struct TEditorFixture {
    // Declared before Form on purpose: members are destroyed in reverse order, so the form goes
    // first and the style sheet outlives the editor, which is handed a bare pointer to it.
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    // Created with Form as its owner and never deleted by the fixture. Tests use it as long as the
    // fixture lives.
    TZoroZudoEdit* Editor;

    TEditorFixture() {
        // Becomes text style 1, after the plain style 0. The item "details" takes that number, and
        // other tests apply style 1 when they need text unlike the rest.
        TFontInfo* link = Style->TextStyles().Add();
        link->Jump = true;
        Form.SetBounds(40, 40, 600, 400);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        // The paragraph argument decides where an item goes: 0 starts a new paragraph, -1
        // continues the one before. The three calls thus give items 0 and 1 on one line and item 2
        // below, the numbers the tests pass to SetCaretAt and GetItemText.
        Data().AddTextItem("Report of the test ", 0, 0);
        Data().AddTextItem("details", 1, -1);
        Data().AddTextItem("Second paragraph", 0, 0);
        Form.Show();
        // The window is on the screen before the document is formatted, so the layout is made for
        // the size the editor really has. An EXPECT is used because a constructor can't hold an
        // ASSERT, which returns from its function.
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        Pump();
    }
    // Gives the document behind the editor, for tests that work below the control's own methods.
    // It is const and still returns a mutable reference, as the document belongs to the editor and
    // not to the fixture.
    TRVEditRVData& Data() const { return *Editor->EditData(); }
};

TEST(Editor, StartsWithItsDefaults) {
    // Neither parent nor owner: the defaults have to hold before the control has a window or a
    // style sheet.
    TZoroZudoEdit editor(nullptr);
    EXPECT_EQ(editor.GetUndoLimit(), -1);
    EXPECT_EQ(editor.EditorOptions, rvoCtrlJumps | rvoWantTabs);
    EXPECT_EQ(editor.AcceptDragDropFormats, 191);
    EXPECT_EQ(editor.Settings().Cursor, crIBeam);
    EXPECT_EQ(editor.Settings().LiveSpellingMode, rvlspOnChange);
    EXPECT_EQ(editor.TabNavigation(), rvtnNone);
    EXPECT_FALSE(editor.GetReadOnly());
    EXPECT_TRUE(editor.Settings().Flags & rvflEdited);
    EXPECT_FALSE(editor.Settings().Flags & rvflUseJumps);
    // A refused setting has to throw and also leave the old value in place, so the value is read
    // once more after the throw.
    EXPECT_THROW(editor.SetTabNavigation(rvtnTab), EZoroZudoError);
    EXPECT_EQ(editor.TabNavigation(), rvtnNone);
}

// How a control's vertical bar shows on the screen: "hidden", or visible
// and "enabled" or "disabled".
std::string VerticalBarShown(TWinControl& Control) {
    Pump();
    // findChildren searches the whole subtree, so asking a table's host also looks at the bars
    // inside an open cell editor. Qt's isVisible is true when the ancestors are shown too, so the
    // control's form must be on the screen.
    for (QScrollBar* bar : Control.Widget()->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical && bar->isVisible())
            return bar->isEnabled() ? "enabled" : "disabled";
    return "hidden";
}

// An editor's vertical bar stays on the screen, disabled, while its text
// fits: after the text grew past the window and shrank again, across
// resizes, until a caller lets it go, and when the bar is switched on
// again. A viewer lets its bar go, and so does a cell's editor, which never
// has one.
TEST(Editor, KeepsItsVerticalBarDisabledWhileTheTextFits) {
    TEditorFixture f;
    // Refills any control, editor or viewer, with a number of one-line paragraphs and lays them
    // out. The bar's state is decided from the layout, so the format has to come last.
    auto fill = [&](TCustomZoroZudo& Control, int Lines) {
        Control.ClearDocument();
        for (int i = 0; i < Lines; ++i)
            Control.RVData()->AddTextItem("Line " + AnsiString(std::to_string(i)), 0, 0);
        Control.FormatDocument();
    };
    struct TStep {
        const char* Name;
        std::function<void()> Do;
        const char* Shown;
    };
    // The steps run in order on one editor, and each starts from what the one before left. "a
    // caller's wish outlives a resize" for example relies on AlwaysVScroll being false since the
    // step above it, so a step can't be moved or dropped alone.
    const TStep steps[] = {
        {"one line in 600 x 400", [&] { fill(*f.Editor, 1); }, "disabled"},
        {"past the window", [&] { fill(*f.Editor, 100); }, "enabled"},
        {"scrolled down, then one line again",
         [&] {
             f.Editor->ScrollTo(f.Editor->VScrollMaximum());
             // An ASSERT inside a lambda leaves the lambda and not the test: were the editor not
             // scrolled, the refill would be skipped and the loop would still go on to check the
             // bar.
             ASSERT_GT(f.Editor->VScrollPosition(), 0);
             fill(*f.Editor, 1);
             // The shrunken text fits, so the old scroll position has to go back to 0, or the
             // single line would stay above the window.
             EXPECT_EQ(f.Editor->VScrollPosition(), 0);
         },
         "disabled"},
        {"a smaller window", [&] { f.Form.SetBounds(40, 40, 300, 200); }, "disabled"},
        {"a larger window", [&] { f.Form.SetBounds(40, 40, 700, 500); }, "disabled"},
        {"let go by a caller", [&] { f.Editor->AlwaysVScroll = false, f.Editor->FormatDocument(); },
         "hidden"},
        {"a caller's wish outlives a resize", [&] { f.Form.SetBounds(40, 40, 600, 400); }, "hidden"},
        {"kept again", [&] { f.Editor->AlwaysVScroll = true, f.Editor->FormatDocument(); }, "disabled"},
        {"the bar switched off", [&] { f.Editor->SetVScrollVisible(false); }, "hidden"},
        {"and on again", [&] { f.Editor->SetVScrollVisible(true); }, "disabled"},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Do();
        EXPECT_EQ(VerticalBarShown(*f.Editor), s.Shown);
        // The text is laid out beside the bar, not under it.
        const bool bar = std::string(s.Shown) != "hidden";
        // A disabled bar counts as visible here too, since it takes up its width just as an
        // enabled one does.
        EXPECT_EQ(ScrollBarVisible(f.Editor, SB_VERT), bar);
        // What the client area lacks of the widget's width must be the frame's two sides plus the
        // bar when it shows. A bar drawn over the text would leave the client width too large by
        // SM_CXVSCROLL.
        EXPECT_EQ(f.Editor->Widget()->width() - f.Editor->ClientWidth(),
                  (bar ? GetSystemMetrics(SM_CXVSCROLL) : 0) + f.Editor->NonClientFrame().Left +
                      f.Editor->NonClientFrame().Right);
    }

    TForm form(nullptr);
    form.SetBounds(40, 40, 600, 400);
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(TAlign::alClient);
    viewer->SetStyle(f.Style.get());
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    // One line, a hundred, then one again: the third round shows that the bar goes away after
    // having been there, not just that it starts hidden.
    for (int lines : {1, 100, 1}) {
        fill(*viewer, lines);
        EXPECT_EQ(VerticalBarShown(*viewer), lines == 1 ? "hidden" : "enabled") << "a viewer of " << lines;
    }

    TTableForm<TZoroZudoEdit> table(MakePlainStyle());
    table.AddTable(100, [](TRVTableCellData& Cell, int, int) { Cell.AddTextItem("cell", 0, 0); });
    table.Show();
    table.Table->EditCell(0, 0);
    PumpTableForm();
    ASSERT_NE(table.Table->InplaceEditor, nullptr);
    // The cell's editor is held under another type, so the cast gets at its widget. The search for
    // bars needs a TWinControl.
    auto* cell = dynamic_cast<TWinControl*>(table.Table->InplaceEditor);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(VerticalBarShown(*cell), "hidden");
    // The open cell sits inside the host, whose own bar must still be there, disabled, as the
    // one-row table fits.
    EXPECT_EQ(VerticalBarShown(*table.Control), "disabled");
}

TEST(Editor, AReadOnlyEditorShowsItsDocumentAndRefusesEveryChange) {
    TEditorFixture f;
    f.Editor->SetReadOnly(true);
    int changes = 0;
    f.Editor->OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(f.Data().ItemCount(), 3);
    EXPECT_GT(f.Data().DrawItems.Count(), 0);
    EXPECT_EQ(CheckEditInvariants(f.Data()), "");
    // Refused with the style sheet's beep, only when it has sound.
    EXPECT_FALSE(f.Editor->CanChange());
    EXPECT_EQ(f.Editor->BeepCount, 1);
    f.Style->UseSound = false;
    EXPECT_FALSE(f.Editor->CanChange());
    EXPECT_EQ(f.Editor->BeepCount, 1);
    // Undo beeps always and does nothing.
    f.Editor->Undo();
    EXPECT_EQ(f.Editor->BeepCount, 2);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(f.Editor->Modified);
    // Editable again, a change is allowed and OnChanging may still refuse it.
    f.Editor->SetReadOnly(false);
    EXPECT_TRUE(f.Editor->CanChange());
    // The handler answers through its reference parameter. It is set after a CanChange that
    // succeeded, so the refusal that follows can come from nothing else.
    f.Editor->OnChanging = [](TObject*, bool& CanEdit) { CanEdit = false; };
    EXPECT_FALSE(f.Editor->CanChange());
}

TEST(Editor, AReadOnlyEditorFollowsItsHyperlinksWithoutCtrl) {
    TEditorFixture f;
    std::vector<int> jumps;
    f.Editor->OnJump = [&](TObject*, int Id) { jumps.push_back(Id); };
    // Editable: the link is plain text.
    TRVEditRVData& data = f.Data();
    int d;
    // A draw item is a laid-out piece of an item and has a place in the document. Its Left and Top
    // minus the scroll offsets give window coordinates, and the 2 pixels added put the click
    // inside the link, off its edge.
    ASSERT_TRUE(data.GetItemFirstDrawItem(1, d));
    int x = data.DrawItems[d]->Left + 2 - data.GetHOffs(), y = data.DrawItems[d]->Top + 2 - data.GetVOffs();
    QTest::mouseClick(f.Editor->Widget(), Qt::LeftButton, {}, QPoint(x, y));
    Pump();
    EXPECT_TRUE(jumps.empty());
    f.Editor->SetReadOnly(true);
    // Switching the read-only state sets the flag that makes links live, and switching it back
    // clears it. The end of the test checks that second half.
    EXPECT_TRUE(data.GetFlags() & rvflUseJumps);
    QTest::mouseClick(f.Editor->Widget(), Qt::LeftButton, {}, QPoint(x, y));
    Pump();
    // Comparing the whole vector checks two things at once: the click was heard exactly once, and
    // it carried the jump number of item 1.
    EXPECT_EQ(jumps, std::vector<int>({data.LiveItem(1).JumpID}));
    f.Editor->SetReadOnly(false);
    EXPECT_FALSE(data.GetFlags() & rvflUseJumps);
}

TEST(Editor, TheFocusedEditorShowsItsCaretAndReportsItsMoves) {
    TEditorFixture f;
    int moves = 0;
    f.Editor->OnCaretMove = [&](TObject*) { ++moves; };
    f.Editor->SetFocus();
    Pump();
    ASSERT_TRUE(f.Editor->Focused());
    TRVEditRVData& data = f.Data();
    // Offsets in a text item count from 1 and name the place before that character: 4 stands
    // between "Sec" and "ond", and the end of a text of n characters is n + 1.
    data.SetCaretAt(2, 4);
    EXPECT_GT(moves, 0);
    EXPECT_EQ(data.GetCaretItemNo(), 2);
    EXPECT_EQ(data.GetCaretItemOffset(), 4);
    TRect caret = f.Editor->ShownCaret();
    EXPECT_EQ(caret.Width(), 1);
    EXPECT_EQ(caret.Height(), data.CaretHeight);
    // Hidden in a read-only editor that asks for it.
    f.Editor->EditorOptions |= rvoHideReadOnlyCaret;
    f.Editor->SetReadOnly(true);
    // No caret is reported as an empty rectangle, so a width of 0 means hidden. The option alone
    // hides nothing; the editor has to be read-only as well.
    EXPECT_EQ(f.Editor->ShownCaret().Width(), 0);
}

TEST(Editor, ChangesSetModifiedAndUndoGoesBack) {
    TEditorFixture f;
    int changes = 0;
    f.Editor->OnChange = [&](TObject*) { ++changes; };
    TRVEditRVData& data = f.Data();
    ASSERT_TRUE(f.Editor->CanChange());
    // An edit made directly on the document leaves the framing to its caller: open an undo group,
    // make the undoable change, announce it with Changed, then format. InsertText and the keys
    // need none of this from the tests.
    data.BeginUndoGroup(rvutInsert);
    data.UndoableInsertSubstring(2, 1, "The ");
    data.Changed();
    f.Editor->FormatDocument();
    EXPECT_TRUE(f.Editor->Modified);
    // Checked before Undo and Redo run, so the count covers the one announced edit and nothing
    // they may report themselves.
    EXPECT_EQ(changes, 1);
    f.Editor->Undo();
    EXPECT_EQ(data.GetItemText(2), "Second paragraph");
    EXPECT_TRUE(f.Editor->CanRedo());
    f.Editor->Redo();
    EXPECT_EQ(data.GetItemText(2), "The Second paragraph");
    // Text that reads right isn't enough after an undo and a redo, so the document's inner
    // consistency is checked as well. An empty string means that nothing is wrong.
    EXPECT_EQ(CheckEditInvariants(data), "");
    // Clearing forgets the changes and the steps.
    f.Editor->ClearDocument();
    EXPECT_FALSE(f.Editor->Modified);
    EXPECT_FALSE(f.Editor->CanUndo());
}

// The regions Qt is asked to repaint on a widget.
class TPaintRegions : public QObject {
public:
    // The union of the regions of all paint events since a test last emptied it, in the widget's
    // coordinates. Painting may come in several events, so keeping the last one alone could miss
    // the line in question.
    QRegion Painted;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(Event)->region();
        // The base class answers false, which lets the event go on to the widget. The filter
        // watches and must not swallow the paint.
        return QObject::eventFilter(Watched, Event);
    }
};

// Edits made by the program, not by keys, repaint the lines they change in
// an editor scrolled down the document.
TEST(Editor, ProgramEditsRepaintTheirLinesWhileScrolled) {
    TEditorFixture f;
    TRVEditRVData& data = f.Data();
    for (int i = 0; i < 200; ++i)
        data.AddTextItem("Line " + AnsiString(std::to_string(i)) + " of the report", 0, 0);
    f.Editor->FormatDocument();
    Pump();
    // Declared after the fixture, so it is destroyed before the editor's widget. Qt drops a
    // destroyed filter object from the widgets it watches, so it needs no removal.
    TPaintRegions regions;
    f.Editor->Widget()->installEventFilter(&regions);
    struct TCase {
        const char* Name;
        std::function<void()> Edit;
    };
    // The order matters: the undo takes back the "x" typed by the first case, and the text check
    // after the loop relies on both having run.
    const TCase cases[] = {
        {"typing", [&] { data.TypeText("x", 'x'); }},
        {"undo", [&] { f.Editor->Undo(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        data.SetCaretAt(150, 3);
        // Moving the caret to item 150 scrolls the window and repaints it. Those paints have to be
        // over before the region is emptied, or they would pass for the edit's own.
        Pump();
        ASSERT_GT(f.Editor->VScrollPosition(), 0);
        regions.Painted = QRegion();
        c.Edit();
        Pump();
        // The caret's line is repainted across the window, not the caret alone.
        TRect caret = f.Editor->ShownCaret();
        // The point lies at half the caret's height, 20 pixels from the right edge. The caret
        // stands near the line's third character, so repainting the caret's own rectangle could
        // not cover it.
        EXPECT_TRUE(
            regions.Painted.contains(QPoint(f.Editor->ClientWidth() - 20, (caret.Top + caret.Bottom) / 2)));
    }
    EXPECT_EQ(data.GetItemText(150), "Line 147 of the report");
}

TEST(Editor, KeysEditTheDocument) {
    TEditorFixture f;
    f.Editor->SetFocus();
    Pump();
    ASSERT_TRUE(f.Editor->Focused());
    TRVEditRVData& data = f.Data();
    data.SetCaretAt(2, 1);
    QWidget* w = f.Editor->Widget();
    // Typed at offset 1, so the caret ends at offset 5, before the "S". The keys below start from
    // there.
    QTest::keyClicks(w, "New ");
    Pump();
    EXPECT_EQ(data.GetItemText(2), "New Second paragraph");
    // Return splits the paragraph before "Second" and Backspace joins it again, so the text of
    // item 2 has to come back whole, in one item.
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Backspace);
    Pump();
    EXPECT_EQ(data.GetItemText(2), "New Second paragraph");
    // Shift+Right selects a character; typing replaces it.
    QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(w, "s");
    Pump();
    EXPECT_EQ(data.GetItemText(2), "New second paragraph");
    // The character, then the deletion.
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(data.GetItemText(2), "New Second paragraph");
    EXPECT_TRUE(f.Editor->Modified);
    EXPECT_EQ(CheckEditInvariants(data), "");
}

TEST(Editor, ACustomCaretIsPaintedOverTheDocumentAndFollowsTheKeys) {
    TEditorFixture f;
    int drawn = 0;
    TRect last;
    // Short enough for the timer to tick many times while the test waits. A new interval takes
    // effect with the next whole format, which is why FormatDocument follows each change of it.
    f.Editor->CustomCaretInterval = 20;
    // The handler gets the caret's rectangle and may reshape it. Here it is widened to 3 pixels,
    // which the drawing handler must then receive.
    f.Editor->OnMeasureCustomCaret = [](TObject*, TRect& R) { R.Right = R.Left + 3; };
    f.Editor->OnDrawCustomCaret = [&](TObject* Sender, TCanvas* Canvas, const TRect& R) {
        EXPECT_EQ(Sender, f.Editor);
        ++drawn;
        last = R;
        Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas->Brush()->SetColor(clRed);
        Canvas->FillRect(R);
    };
    f.Editor->FormatDocument(); // a whole format starts the timer
    f.Editor->SetFocus();
    Pump();
    TRVEditRVData& data = f.Data();
    data.SetCaretAt(2, 4);
    // A paint before the timer's next tick still draws it where it stood.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return drawn > 0 && last.Left == data.CaretRect.Left; }, CaretPatience()))
        << "the timer draws it at the caret";
    EXPECT_EQ(f.Editor->ShownCaret().Width(), 0) << "instead of the system caret";
    EXPECT_EQ(last.Width(), 3);
    // What the window shows: the caret over the text.
    QImage shown = f.Editor->Widget()->grab().toImage();
    // Left + 1 is the middle column of the 3 pixels, so the probe doesn't depend on how the edges
    // are drawn.
    EXPECT_EQ(shown.pixelColor(last.Left + 1, (last.Top + last.Bottom) / 2), QColor(Qt::red));

    // A key moves it at once, and the old place shows the document again.
    const TRect before = last;
    drawn = 0;
    // With 100 seconds between ticks the timer can't be what draws the caret next, so a drawing
    // soon after the key comes from the key itself.
    f.Editor->CustomCaretInterval = 100000;
    f.Editor->FormatDocument();
    QTest::keyClick(f.Editor->Widget(), Qt::Key_End);
    Pump();
    // Checked before the next grab, which paints the widget and so could call the handler by
    // itself.
    ASSERT_GT(drawn, 0);
    EXPECT_GT(last.Left, before.Left);
    shown = f.Editor->Widget()->grab().toImage();
    // From offset 4 the caret went to the end of the text. Red left at the old place would mean
    // that the document under the caret wasn't painted again.
    EXPECT_NE(shown.pixelColor(before.Left + 1, (before.Top + before.Bottom) / 2), QColor(Qt::red));

    // A failing handler costs the caret, nothing else.
    f.Editor->OnMeasureCustomCaret = [](TObject*, TRect&) { throw Exception("measure"); };
    drawn = 0;
    // The key must still do its work while the handler throws: nothing is drawn, yet the caret
    // arrives at offset 1, the start of the item.
    QTest::keyClick(f.Editor->Widget(), Qt::Key_Home);
    Pump();
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(data.GetCaretItemOffset(), 1);
}

} // namespace

namespace {

// The document's items in one line.
std::string EditorItems(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i)
        out += (i ? "|" : "") + Data.GetItemText(i);
    return out;
}

} // namespace

TEST(Editor, AnswersTheEditMessages) {
    TMemoryClipboard clipboard;
    const std::string start = "Report of the test |details|Second paragraph";
    const std::string edited = "of the test |details|Second paragraph";
    // Deletes "Report " as one undo step.
    auto edit = [](TEditorFixture& f) {
        f.Editor->SetSelectionBounds(0, 1, 0, 8);
        f.Editor->DeleteSelection();
    };
    // Result is what the message returns, Doc the items after it, and Beeps the beeps it caused.
    // Prepare may be null, for cases that start from the untouched fixture.
    struct TMessageCase {
        const char* Name;
        std::function<void(TEditorFixture&)> Prepare;
        unsigned Msg;
        WPARAM WParam;
        LRESULT Result;
        std::string Doc;
        int Beeps;
    } cases[] = {
        {"WM_CLEAR deletes the selection",
         [](TEditorFixture& f) { f.Editor->SetSelectionBounds(0, 1, 0, 8); }, WM_CLEAR, 0, 0, edited, 0},
        {"WM_CLEAR without a selection changes nothing", nullptr, WM_CLEAR, 0, 0, start, 0},
        {"WM_UNDO answers that it could and undoes", edit, WM_UNDO, 0, 1, start, 0},
        {"EM_UNDO the same", edit, EM_UNDO, 0, 1, start, 0},
        {"WM_UNDO with nothing to undo answers 0 and beeps", nullptr, WM_UNDO, 0, 0, start, 1},
        {"EM_REDO with nothing to redo does nothing", edit, EM_REDO, 0, 0, edited, 0},
        {"EM_REDO after an undo redoes",
         [&](TEditorFixture& f) {
             edit(f);
             f.Editor->Undo();
         },
         EM_REDO, 0, 1, edited, 0},
        {"EM_CANUNDO after an edit", edit, EM_CANUNDO, 0, 1, edited, 0},
        {"EM_CANUNDO without one", nullptr, EM_CANUNDO, 0, 0, start, 0},
        {"EM_CANREDO without an undo", edit, EM_CANREDO, 0, 0, edited, 0},
        {"the delayed undo", edit, WM_RVDELAYEDUNDO, 0, 0, start, 0},
        {"the delayed redo",
         [&](TEditorFixture& f) {
             edit(f);
             f.Editor->Undo();
         },
         WM_RVDELAYEDREDO, 0, 0, edited, 0},
        {"EM_CANPASTE any format with text there", [](TEditorFixture&) { Clipboard()->SetAsText("x"); },
         EM_CANPASTE, 0, 1, start, 0},
        {"EM_CANPASTE text", [](TEditorFixture&) { Clipboard()->SetAsText("x"); }, EM_CANPASTE, CF_TEXT, 1,
         start, 0},
        {"EM_CANPASTE a bitmap that is not there", [](TEditorFixture&) { Clipboard()->SetAsText("x"); },
         EM_CANPASTE, CF_BITMAP, 0, start, 0},
        {"EM_CANPASTE a format the editor does not read",
         [](TEditorFixture&) { Clipboard()->SetAsText("x"); }, EM_CANPASTE, 0x7777, 0, start, 0},
        {"EM_CANPASTE in a read-only editor",
         [](TEditorFixture& f) {
             Clipboard()->SetAsText("x");
             f.Editor->SetReadOnly(true);
         },
         EM_CANPASTE, 0, 0, start, 0},
    };
    for (const TMessageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        // The clipboard outlasts the fixtures, so it is emptied for each case. Text put there by
        // one case could otherwise turn the answer of a later EM_CANPASTE.
        Clipboard()->Clear();
        if (c.Prepare) c.Prepare(f);
        // Read after Prepare, so that beeps made while setting the case up don't count for the
        // message.
        int beeps = f.Editor->BeepCount;
        EXPECT_EQ(f.Editor->Perform(c.Msg, c.WParam, 0), c.Result);
        EXPECT_EQ(EditorItems(f.Data()), c.Doc);
        EXPECT_EQ(f.Editor->BeepCount - beeps, c.Beeps);
        EXPECT_EQ(CheckEditInvariants(f.Data()), "");
    }
}

TEST(Editor, CutDeletesOnlyWhatTheClipboardTook) {
    TMemoryClipboard clipboard;
    // The automatic copy formats. Each case clears all of them first and then adds its own, so the
    // editor's default options can't put anything on the clipboard unasked.
    const TRVOptions copyOptions = rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyRTF;
    struct TCutCase {
        const char* Name;
        TRVOptions Copy;
        bool CopyEvent;
        const char* Doc;
        bool TextOnClipboard;
    } cases[] = {
        {"text copied", rvoAutoCopyText, false, "of the test |details|Second paragraph", true},
        {"nothing copied keeps the selection", 0, false, "Report of the test |details|Second paragraph",
         false},
        {"the application copies in its copy event", 0, true, "of the test |details|Second paragraph", false},
    };
    for (const TCutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        Clipboard()->Clear();
        f.Editor->SetOptions((f.Editor->Options() & ~copyOptions) | c.Copy);
        // The handler does nothing: its presence is taken as the application's copy. The selection
        // is deleted while the clipboard stays without text, as the third case expects.
        if (c.CopyEvent) f.Editor->OnCopy = [](TObject*) {};
        f.Editor->SetSelectionBounds(0, 1, 0, 8);
        f.Editor->CutSelection();
        EXPECT_EQ(EditorItems(f.Data()), c.Doc);
        // Either text format will do, since the case is about whether text arrived and not about
        // its encoding.
        EXPECT_EQ(Clipboard()->HasFormat(CF_TEXT) || Clipboard()->HasFormat(CF_UNICODETEXT),
                  c.TextOnClipboard);
    }
}

TEST(Editor, AnEditDropsTheSoftPageBreaksOfAPreview) {
    TEditorFixture f;
    // An empty list is enough: the test looks at whether the pointer survives, not at the breaks
    // in it.
    f.Data().SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
    // Refused changes keep them: nothing moved.
    f.Editor->SetReadOnly(true);
    // The refused insertion comes first, while the list still exists. After the accepted one it is
    // gone and couldn't show that a refusal keeps it.
    f.Editor->InsertText("x");
    EXPECT_NE(f.Data().SoftPageBreaks, nullptr);
    f.Editor->SetReadOnly(false);
    f.Editor->InsertText("x");
    EXPECT_EQ(f.Data().SoftPageBreaks, nullptr);
    EXPECT_EQ(CheckEditInvariants(f.Data()), "");
}

namespace {

// The words of the document that carry a misspelling mark, in order.
std::string MarkedWords(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        const AnsiString text = Data.GetItemText(i);
        for (int pos = 1; pos <= int(text.size()); ++pos) {
            int start = 0, length = 0;
            if (!item.FindMisspellingAt(pos, start, length) || start != pos) continue;
            out += (out.empty() ? "" : ",") + text.substr(size_t(start - 1), size_t(length));
        }
    }
    return out;
}

// Lets the worker answer and the control's timer mark what it found, on
// the test's clock: the pause after an edit ends, a pass runs, its findings
// are marked, with rounds to spare.
void SettleSpelling(TCustomZoroZudoEdit& Editor, TManualTimers& Clock) {
    for (int i = 0; i < 4; ++i) {
        Editor.RVData()->LiveSpelling().WaitForWorker();
        Clock.Advance(RVLiveSpellingInterval);
    }
}

} // namespace

TEST(Editor, LiveSpellingFollowsTheEdits) {
    // Created before the fixture, so the test's clock is in place when the editor is made and is
    // still there when the editor is destroyed.
    TManualTimers clock;
    TEditorFixture f;
    f.Data().Clear();
    f.Data().AddTextItem("a wrod here", 0, 0);
    f.Editor->FormatDocument();
    // Stands in for a dictionary with two wrong words. Nothing in this test calls
    // StartLiveSpelling, as the default mode starts the checking at the first change.
    f.Editor->OnSpellingCheck = [](TObject*, const AnsiString& Word, int, bool& Misspelled) {
        Misspelled = Word == "wrod" || Word == "herexx";
    };
    f.Editor->SetFocus();
    Pump();
    QWidget* widget = f.Editor->Widget();
    struct TSpellStep {
        const char* Name;
        std::function<void()> Act;
        const char* Marked;
        const char* Text;
    } steps[] = {
        {"the first change starts the checking",
         [&] {
             f.Data().SetCaretAt(0, 12);
             QTest::keyClicks(widget, "x");
         },
         "wrod", "a wrod herex"},
        {"a word being typed is checked once the caret leaves it",
         [&] {
             f.Data().SetCaretAt(0, 7);
             QTest::keyClicks(widget, "s");
             QTest::keyClick(widget, Qt::Key_End);
         },
         "", "a wrods herex"},
        {"deleting a character",
         [&] {
             QTest::keyClick(widget, Qt::Key_Home);
             f.Data().SetCaretAt(0, 8);
             QTest::keyClick(widget, Qt::Key_Backspace);
             QTest::keyClick(widget, Qt::Key_End);
         },
         "wrod", "a wrod herex"},
        {"undo", [&] { QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier); }, "", "a wrods herex"},
        {"inserted text", [&] { f.Editor->InsertText(" wrod"); }, "wrod", "a wrods wrod herex"},
        {"a word being typed is not checked while typing goes on",
         [&] {
             f.Data().SetCaretAt(0, 19);
             QTest::keyClicks(widget, "x");
         },
         "wrod", "a wrods wrod herexx"},
        {"another change checks it", [&] { f.Editor->ApplyParaStyle(0); }, "wrod,herexx",
         "a wrods wrod herexx"},
    };
    for (const TSpellStep& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Act();
        SettleSpelling(*f.Editor, clock);
        EXPECT_EQ(EditorItems(f.Data()), s.Text);
        EXPECT_EQ(MarkedWords(f.Data()), s.Marked);
    }
}

TEST(Editor, AWordCutByAnItemOrAStyleLeavesTwoWordsCheckedAgain) {
    // A picture saved as the native format, for the insertion of a document.
    AnsiString rvf;
    {
        TEditorFixture source;
        source.Data().Clear();
        auto picture = std::make_unique<TRVGraphicItemInfo>(&source.Data());
        picture->Image = std::make_unique<TRVBitmapImage>(12, 8);
        source.Data().AddItemAsIs("", std::move(picture));
        source.Editor->FormatDocument();
        TRVMemoryStream stream;
        ASSERT_TRUE(source.Data().SaveRvf(stream, false, nullptr, clNone));
        rvf.assign(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    }
    // Has to come before the case that calls InsertRTFFromStream.
    RegisterRTFInsertion();
    struct TPlacedCase {
        const char* Name;
        std::function<bool(TCustomZoroZudoEdit&)> Insert;
        const char* Items;
    } cases[] = {
        {"a tab", [](TCustomZoroZudoEdit& e) { return e.InsertTab(); }, "a hello||world here"},
        {"a picture",
         [](TCustomZoroZudoEdit& e) {
             return e.InsertPicture("", std::make_unique<TRVBitmapImage>(12, 8), vaBaseline);
         },
         "a hello||world here"},
        {"a picture of a document",
         [&](TCustomZoroZudoEdit& e) {
             TRVMemoryStream stream;
             stream.WriteBuffer(rvf.data(), int64_t(rvf.size()));
             // Writing leaves the stream's position at the end, so without going back to 0 the
             // insertion would find nothing to read. The RTF case does the same.
             stream.SetPosition(0);
             return e.InsertRVFFromStream(stream);
         },
         "a hello||world here"},
        {"a tab read from RTF",
         [](TCustomZoroZudoEdit& e) {
             const std::string rtf = "{\\rtf1\\ansi\\tab}";
             TRVMemoryStream stream;
             stream.WriteBuffer(rtf.data(), int64_t(rtf.size()));
             stream.SetPosition(0);
             return e.InsertRTFFromStream(stream);
         },
         "a hello||world here"},
        {"a style given to the word's end",
         [](TCustomZoroZudoEdit& e) {
             // In "a helloworld here" the "h" stands at 3 and "world" covers 8 to 12, so the
             // selection runs from 8 to 13. The new style splits the item in three, with no item
             // put between the halves.
             e.SetSelectionBounds(0, 8, 0, 13);
             e.ApplyTextStyle(1);
             return true;
         },
         "a hello|world| here"},
    };
    for (const TPlacedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TManualTimers clock;
        TEditorFixture f;
        f.Data().Clear();
        f.Data().AddTextItem("a helloworld here", 0, 0);
        f.Editor->FormatDocument();
        f.Editor->OnSpellingCheck = [](TObject*, const AnsiString& Word, int, bool& Misspelled) {
            Misspelled = Word == "helloworld";
        };
        f.Editor->SetFocus();
        Pump();
        f.Editor->StartLiveSpelling();
        SettleSpelling(*f.Editor, clock);
        // The mark must be there before the word is cut. Without this the empty list expected at
        // the end would hold even if nothing had been checked.
        ASSERT_EQ(MarkedWords(f.Data()), "helloworld");
        // Offset 8 lies between "hello" and "world", where the insertions cut the word. The case
        // of the style sets its own selection instead.
        f.Data().SetCaretAt(0, 8);
        EXPECT_TRUE(c.Insert(*f.Editor));
        SettleSpelling(*f.Editor, clock);
        EXPECT_EQ(EditorItems(f.Data()), c.Items);
        EXPECT_EQ(MarkedWords(f.Data()), "");
        EXPECT_EQ(CheckEditInvariants(f.Data()), "");
    }
}

namespace {

// An editor that tells where its menu opens when asked from the keyboard.
class TMenuPointEdit : public TZoroZudoEdit {
public:
    using TZoroZudoEdit::TZoroZudoEdit;
    // AdjustPopupMenuPos is called through a derived class, which can also reach a protected
    // member. The point passed in is replaced by the place worked out from the caret, so the zeros
    // carry no meaning.
    TPoint KeyboardMenuPoint() {
        TPoint point{0, 0};
        AdjustPopupMenuPos(point);
        return point;
    }
};

} // namespace

// A misspelled word longer than the line wraps inside itself: a menu asked
// for from the keyboard opens below the line the caret stands on, at the end
// of the first line or the start of the second, one offset of the word.
TEST(Editor, TheKeyboardsMenuOpensBelowTheCaretsLineOfAWrappedWord) {
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    TForm form(nullptr);
    // Narrow enough that sixty "w" can't fit on one line, which forces the break inside the word.
    form.SetBounds(40, 40, 200, 200);
    auto* editor = new TMenuPointEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(TAlign::alClient);
    editor->SetStyle(style.get());
    TRVEditRVData& data = *editor->EditData();
    data.AddTextItem("a " + AnsiString(60, 'w'), 0, 0);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    editor->FormatDocument();
    editor->OnSpellingCheck = [](TObject*, const AnsiString& Word, int, bool& Misspelled) {
        Misspelled = Word.size() == 60;
    };
    editor->SetFocus();
    Pump();
    editor->StartLiveSpelling();
    // This test runs on real timers, so it polls: the condition lets the worker finish, and the
    // wait's own event handling gives the control's timer its chance to place the mark.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            data.LiveSpelling().WaitForWorker();
            return MarkedWords(data) == AnsiString(60, 'w');
        },
        CaretPatience()));
    ASSERT_GE(data.DrawItems.Count(), 3);
    const TRVDrawLineInfo& second = *data.DrawItems[1];
    const TRVDrawLineInfo& third = *data.DrawItems[2];
    // Both pieces belong to one item and the third begins exactly where the second ends, so its
    // first offset names two places on the screen: the end of one line and the start of the next.
    ASSERT_EQ(third.Offs, second.Offs + second.Length) << "wrapped inside the word";
    data.SetCaretAt(0, third.Offs);
    EXPECT_EQ(editor->KeyboardMenuPoint().Y, second.Top + second.Height - data.GetVOffs())
        << "the line's end";
    data.SetCaretAt(0, third.Offs + 1);
    // Home from one character into the third line gives the same offset as before, now shown at
    // that line's start. The offset check and the different Y together show that the menu follows
    // the line and not the offset alone.
    QTest::keyClick(editor->Widget(), Qt::Key_Home);
    ASSERT_EQ(data.GetCaretItemOffset(), third.Offs);
    EXPECT_EQ(editor->KeyboardMenuPoint().Y, third.Top + third.Height - data.GetVOffs())
        << "the next line's start";
}

namespace {

// A drag source that takes a look at the window once the mouse is over it.
class TCaretLookingSource : public TLeftButtonDropSource {
public:
    explicit TCaretLookingSource(std::function<void()> Look) : FLook(std::move(Look)) {}
    HRESULT QueryContinueDrag(bool EscapePressed, unsigned KeyState) override {
        // The drag asks at each of its steps. The scripted mouse has made a move over the editor
        // by the second, and the comparison with 2 makes the look happen once. The answer is left
        // to the base class, so looking doesn't change the drag.
        if (++FSteps == 2) FLook();
        return TLeftButtonDropSource::QueryContinueDrag(EscapePressed, KeyState);
    }

private:
    std::function<void()> FLook;
    int FSteps = 0;
};

} // namespace

TEST(Editor, NoCaretShowsWhileResizeHandlesOrADropCaretStandForIt) {
    struct TCase {
        const char* Name;
        bool Custom; // the application's caret, else the system's
        bool Drop;   // a drag over the editor, else a picture's handles
    } cases[] = {
        {"the system caret and a picture's handles", false, false},
        {"the system caret and a drop", false, true},
        {"the custom caret and a picture's handles", true, false},
        {"the custom caret and a drop", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        TRVEditRVData& data = f.Data();
        auto picture = std::make_unique<TRVGraphicItemInfo>(&data);
        picture->Image = std::make_unique<TRVBitmapImage>(40, 20);
        // The picture becomes item 3 and the empty text item 4, after the three of the fixture. An
        // empty line leaves no glyph that could be taken for the caret's colour.
        data.AddItemAsIs("", std::move(picture));
        data.AddTextItem("", 0, 0);
        int drawn = 0;
        if (c.Custom) {
            f.Editor->CustomCaretInterval = 20;
            f.Editor->OnDrawCustomCaret = [&](TObject*, TCanvas* Canvas, const TRect& R) {
                ++drawn;
                Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
                Canvas->Brush()->SetColor(clRed);
                Canvas->FillRect(R);
            };
        }
        f.Editor->FormatDocument();
        f.Editor->SetFocus();
        Pump();
        // The caret alone on the empty last line.
        data.SetCaretAt(4, 1);
        // With a custom caret ShownCaret is empty, as that reports the system's, so the place
        // comes from the document. It is kept for the whole case, and the caret has to come back
        // to this very spot.
        const TRect caret = c.Custom ? data.CaretRect : f.Editor->ShownCaret();
        ASSERT_FALSE(caret.IsEmpty());
        const QColor caretColour = c.Custom ? QColor(Qt::red) : QColor(Qt::black);
        const int midY = (caret.Top + caret.Bottom) / 2;
        auto caretShown = [&] {
            return f.Editor->Widget()->grab().toImage().pixelColor(caret.Left, midY) == caretColour;
        };
        // The custom caret moves there at its timer's next tick; a paint
        // before it draws the caret where it stood.
        ASSERT_TRUE(QTest::qWaitFor(caretShown, CaretPatience())) << "the caret before";
        auto noCaret = [&](const char* While) {
            SCOPED_TRACE(While);
            drawn = 0;
            // Six intervals of the custom caret's 20 ms timer, so a timer still drawing would be
            // caught. For the system caret the count stays 0 anyway, and the rectangle and the
            // pixel decide.
            QTest::qWait(120);
            EXPECT_EQ(drawn, 0);
            EXPECT_TRUE(f.Editor->ShownCaret().IsEmpty());
            EXPECT_FALSE(caretShown());
        };
        if (c.Drop) {
            auto block = std::make_shared<TBlockDataObject>();
            block->SetBlock(CF_TEXT, TextBlock("x"));
            TScriptedDrag drag;
            // The same place twice, so that the source is asked again while the mouse is over the
            // editor. Escape then cancels the drag, so the "x" is never dropped and the caret
            // keeps its place.
            drag.MoveTo(f.Editor, {8, 8}).MoveTo(f.Editor, {8, 8}).PressEscape();
            uint32_t effect = DROPEFFECT_NONE;
            bool looked = false;
            DoDragDrop(block, std::make_shared<TCaretLookingSource>([&] {
                           looked = true;
                           EXPECT_TRUE(data.GetDragDropCaretInfo());
                           noCaret("during the drag");
                       }),
                       DROPEFFECT_COPY, effect);
            // DoDragDrop returns after the whole script has run. If the source was never asked a
            // second time, the checks inside would have been skipped without a word, and this
            // catches it.
            EXPECT_TRUE(looked);
        } else {
            // An item that isn't text has two offsets, 0 before it and 1 after it, so this selects
            // the picture alone, which brings up its handles.
            f.Editor->SetSelectionBounds(3, 0, 3, 1);
            ASSERT_TRUE(data.Resizer);
            noCaret("with the handles shown");
            // Down drops the handles and takes the caret to the empty line below the picture, back
            // where the wait after this looks for it.
            QTest::keyClick(f.Editor->Widget(), Qt::Key_Down);
            EXPECT_FALSE(data.Resizer);
        }
        // The caret comes back.
        EXPECT_TRUE(QTest::qWaitFor(caretShown, CaretPatience())) << "the caret after";
        EXPECT_EQ(CheckEditInvariants(data), "");
    }
}

TEST(Editor, SelectionsMadeWithTheKeysAreHeard) {
    struct TCase {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Heard;
        const char* Selected;
    } cases[] = {
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, 1, "Rep"},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, 1, "Report of the test details"},
        {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, 1, nullptr},
        // Dropping the selection moves the caret only: no selection event.
        {"a caret key without Shift", Qt::Key_Right, Qt::NoModifier, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        int heard = 0;
        f.Editor->OnSelect = [&](TObject* Sender) {
            EXPECT_EQ(Sender, f.Editor);
            ++heard;
        };
        f.Editor->SetFocus();
        Pump();
        f.Editor->SetSelectionBounds(0, 1, 0, 3);
        // Selecting from the program may be heard as well, so the count starts anew just before
        // the key.
        heard = 0;
        QTest::keyClick(f.Editor->Widget(), c.Key, c.Modifiers);
        Pump();
        EXPECT_EQ(heard, c.Heard);
        int start, end;
        f.Editor->GetSelectionPositions(start, end);
        if (c.Selected) {
            EXPECT_EQ(f.Editor->GetTextRange(start, end), c.Selected);
        }
        EXPECT_EQ(CheckEditInvariants(f.Data()), "");
    }
}

TEST(Editor, TurningTheHostReadOnlyHidesTheCaretOfItsOpenCell) {
    struct TCase {
        const char* Name;
        TRVEditorOptions Options;
        bool Hidden;
    } cases[] = {
        {"with the caret hidden when read-only", RVDefaultEditorOptions | rvoHideReadOnlyCaret, true},
        {"with the caret kept", RVDefaultEditorOptions, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableForm<TZoroZudoEdit> f(MakePlainStyle());
        f.Control->EditorOptions = c.Options;
        // The trailing spaces keep the end of the text clear of glyphs: at offset 7, after all six
        // characters, a black pixel can be nothing but the caret.
        f.AddTable(120, [](TRVTableCellData& Cell, int, int) { Cell.AddTextItem("ab    ", 0, 0); });
        f.Show();
        f.Table->EditCell(0, 0);
        PumpTableForm();
        auto* cell = dynamic_cast<TCustomZoroZudoEdit*>(f.Table->InplaceEditor);
        ASSERT_TRUE(cell);
        cell->SetFocus();
        PumpTableForm();
        cell->EditData()->SetCaretAt(0, 7);
        const TRect caret = cell->ShownCaret();
        ASSERT_FALSE(caret.IsEmpty());
        // Both the reported caret and the painted pixel are asked, at the place it had when first
        // shown. A caret reported but not painted counts as not shown.
        auto caretShown = [&] {
            return !cell->ShownCaret().IsEmpty() &&
                   cell->Widget()->grab().toImage().pixelColor(caret.Left, (caret.Top + caret.Bottom) / 2) ==
                       QColor(Qt::black);
        };
        ASSERT_TRUE(caretShown());
        // Set on the host, not on the cell's editor: the open cell has to take over the change
        // while it has the focus, and give the caret back when the host is editable again.
        f.Control->SetReadOnly(true);
        PumpTableForm();
        EXPECT_EQ(caretShown(), !c.Hidden);
        f.Control->SetReadOnly(false);
        PumpTableForm();
        EXPECT_TRUE(caretShown());
        EXPECT_EQ(CheckEditInvariants(*cell->EditData()), "");
    }
}

TEST(Editor, TheStylesAreAnnouncedAgainWhenAnOpenCellCloses) {
    // The host's text in text and paragraph style 1, the cells' in 0.
    auto style = MakePlainStyle();
    // The first added style of each kind gets number 1, so the host's text differs from the cells'
    // in both numbers and a change between them can't go unnoticed.
    style->TextStyles().Add()->Style = TFontStyles(fsBold);
    style->ParaStyles().Add()->FirstIndent = 8;
    TTableForm<TZoroZudoEdit> f(std::move(style));
    f.Control->EditData()->AddTextItem("before", 1, 1);
    f.AddTable(120, [](TRVTableCellData& Cell, int, int) { Cell.AddTextItem("cell", 0, 0); });
    f.Show();
    std::vector<std::string> heard;
    f.Control->OnCurTextStyleChanged = [&](TObject*) {
        heard.push_back("text " + std::to_string(f.Control->CurTextStyleNo()));
    };
    f.Control->OnCurParaStyleChanged = [&](TObject*) {
        heard.push_back("para " + std::to_string(f.Control->CurParaStyleNo()));
    };
    f.Control->SetFocus();
    PumpTableForm();
    f.Control->EditData()->SetCaretAt(0, 3);
    heard.clear();
    f.Table->EditCell(0, 0);
    PumpTableForm();
    ASSERT_TRUE(f.Table->InplaceEditor);
    // Opening the cell may announce the cell's styles. They are dropped here, so the list holds
    // what follows the closing alone.
    heard.clear();
    f.Table->DestroyInplaceEditor(true);
    PumpTableForm();
    f.Control->EditData()->SetCaretAt(0, 3);
    // The host's numbers never changed while the cell's were current.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"para 1", "text 1"})) << "the host's styles again";
    heard.clear();
    // One character further in the same item both styles are the same, so nothing may be announced
    // a second time.
    f.Control->EditData()->SetCaretAt(0, 4);
    EXPECT_EQ(heard, std::vector<std::string>{}) << "once";
}

TEST(Editor, WordsJoinedByBackspaceOrDeleteAreCheckedForSpelling) {
    struct TJoinCase {
        const char* Name;
        bool Picture; // "hello", a picture, "world" in one paragraph; else two
        int CaretItem, CaretOffs;
        Qt::Key Key;
    } cases[] = {
        {"Backspace at a paragraph's start", false, 1, 1, Qt::Key_Backspace},
        {"Delete at a paragraph's end", false, 0, 6, Qt::Key_Delete},
        {"Backspace after a picture between them", true, 1, 1, Qt::Key_Backspace},
    };
    for (const TJoinCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TManualTimers clock;
        TEditorFixture f;
        TRVEditRVData& data = f.Data();
        data.Clear();
        data.AddTextItem("hello", 0, 0);
        if (c.Picture) {
            auto picture = std::make_unique<TRVGraphicItemInfo>(&data);
            picture->Image = std::make_unique<TRVBitmapImage>(12, 8);
            // Keeps the picture in the paragraph of "hello", as the -1 does for "world" below.
            // Deleting the picture then leaves two texts side by side in one paragraph, which join
            // into one item.
            picture->SetContinuesParagraph(true);
            data.AddItemAsIs("", std::move(picture));
        }
        data.AddTextItem("world", 0, c.Picture ? -1 : 0);
        f.Editor->FormatDocument();
        f.Editor->OnSpellingCheck = [](TObject*, const AnsiString& Word, int, bool& Misspelled) {
            Misspelled = Word == "helloworld";
        };
        f.Editor->SetFocus();
        Pump();
        f.Editor->StartLiveSpelling();
        // The two halves are checked first and neither is wrong, so the mark found at the end can
        // come from a new check of the joined word alone.
        SettleSpelling(*f.Editor, clock);
        data.SetCaretAt(c.CaretItem, c.CaretOffs);
        QTest::keyClick(f.Editor->Widget(), c.Key);
        SettleSpelling(*f.Editor, clock);
        EXPECT_EQ(EditorItems(data), "helloworld");
        EXPECT_EQ(MarkedWords(data), "helloworld");
        EXPECT_EQ(CheckEditInvariants(data), "");
    }
}

TEST(Editor, ASelectionMadeWithTheKeysInAnOpenCellIsHeardFromTheHost) {
    TTableForm<TZoroZudoEdit> f(MakePlainStyle());
    f.AddTable(120, [](TRVTableCellData& Cell, int, int) { Cell.AddTextItem("abc", 0, 0); });
    f.Show();
    std::vector<TObject*> heard;
    f.Control->OnSelect = [&](TObject* Sender) { heard.push_back(Sender); };
    f.Table->EditCell(0, 0);
    PumpTableForm();
    auto* cell = dynamic_cast<TCustomZoroZudoEdit*>(f.Table->InplaceEditor);
    ASSERT_TRUE(cell);
    cell->SetFocus();
    PumpTableForm();
    cell->EditData()->SetCaretAt(0, 1);
    // Placing the caret may be heard too, so the list is emptied before the key that makes the
    // selection.
    heard.clear();
    QTest::keyClick(cell->Widget(), Qt::Key_Right, Qt::ShiftModifier);
    PumpTableForm();
    // The key goes to the cell's widget, yet the event comes once and names the host as its
    // sender, so an application listens to one control whichever cell is open. The selection
    // itself is in the cell's document.
    EXPECT_EQ(heard, std::vector<TObject*>{f.Control});
    EXPECT_TRUE(cell->EditData()->SelectionExists());
}
