// The mouse in a read-only editor with mouse selection, as a report shows
// it, and in an editable one alike: a click places the caret, a drag selects across paragraphs, a double
// click selects a word, a click inside the selection clears it, a right
// click outside it deselects, and only a press that moves drags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/gui/Forms.h"
#include "platform/testing/ScriptedDrag.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "support/QtWaits.h"

namespace {

// Runs five rounds, because an event handled in one round may post another that only a later round
// delivers.
void PumpReadOnly() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The mouse options under test. The last test takes rvoAllowSelection out of this set, so that
// flag has to stay in here for its mask to change anything.
constexpr TRVOptions ReportOptions = rvoAllowSelection | rvoScrollToEnd | rvoShowPageBreaks |
                                     rvoAutoCopyText | rvoFormatInvalidate | rvoDblClickSelectsWord |
                                     rvoRClickDeselects | rvoFastFormatting;

// A shown form with a three-paragraph editor, built anew for each case so that no caret or
// selection carries over. Style is declared before Form and so is destroyed after it, which
// matters because the editor is given a bare pointer to it.
struct TReadOnlyWindow {
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;

    // Items 0, 1 and 2 are the three paragraphs, and the tests address them by these numbers.
    // Formatting comes last, after the text is added and the form is exposed, since At() reads the
    // draw items.
    explicit TReadOnlyWindow(bool ReadOnly = true) {
        RegisterClipboardFormats();
        Form.SetBounds(40, 40, 500, 300);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetBounds(0, 0, 480, 300);
        Editor->SetStyle(Style.get());
        Editor->SetReadOnly(ReadOnly);
        Editor->AcceptDragDropFormats = 0;
        Editor->SetOptions(ReportOptions);
        for (const char* p : {"Hello world", "Second line", "Third"})
            Data().AddTextItem(p, 0, 0);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        PumpReadOnly();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    QWidget* Widget() const { return Editor->Widget(); }
    // A client point just after the left edge of character Offs (1-based)
    // of a one-line item.
    QPoint At(int ItemNo, int Offs) const {
        // Index of the item's first draw item. Only that one is searched, hence the limit to
        // one-line items.
        int d;
        EXPECT_TRUE(Data().GetItemFirstDrawItem(ItemNo, d));
        const TRVDrawLineInfo& di = *Data().DrawItems[d];
        int y = di.Top + di.Height / 2;
        // Walks right along the middle of the line, in document coordinates, until the hit test
        // answers the offset after Offs. For At(0, 7) that is the first x answering 8, within the
        // "w" of "Hello world"; two pixels back it still answers 7. The scroll offsets are
        // subtracted only in the result.
        for (int x = di.Left; x < di.Left + di.Width; ++x) {
            int offs, found;
            Data().FindDrawItemAtPos(x, y, true, offs, found);
            if (found == d && offs == Offs + 1) {
                // The first x that rounds to the next position: back by a
                // little, still inside character Offs.
                return QPoint(x - 2 - Data().GetHOffs(), y - Data().GetVOffs());
            }
        }
        // The failure does not stop the test. The null point returned makes QTest use the widget's
        // centre, so later mismatches in the same case may only follow from this one.
        ADD_FAILURE() << "no character " << Offs << " in item " << ItemNo;
        return {};
    }
    // Written "item:offset", the offset counting from 1 and standing before its character. "1:12"
    // is therefore the end of "Second line", which has 11 characters.
    std::string Caret() const {
        return std::to_string(Data().GetCaretItemNo()) + ":" + std::to_string(Data().GetCaretItemOffset());
    }
    // The positions count through the whole document, so a selection over several paragraphs comes
    // back as one string with "\r" between them.
    std::string Selected() const {
        if (!Editor->SelectionExists()) return "";
        int start, end;
        Editor->GetSelectionPositions(start, end);
        return Editor->GetTextRange(start, end);
    }
};

} // namespace

TEST(ReadOnlyEditorMouse, ClicksDragsAndDoubleClicksSelectAsInADocument) {
    struct TCase {
        const char* Name;
        // Offsets 7 to 12 of "Hello world" run from before "w" to after "d".
        bool KeyboardSelection; // "world" selected first
        std::function<void(TReadOnlyWindow&)> Mouse;
        const char* Selected;
        const char* Caret;
    } cases[] = {
        {"a click places the caret", false,
         [](TReadOnlyWindow& w) { QTest::mouseClick(w.Widget(), Qt::LeftButton, {}, w.At(1, 4)); }, "",
         "1:4"},
        {"a drag selects across paragraphs", false,
         [](TReadOnlyWindow& w) {
             // Pressed at the "w" and released at the "i" of "Third". The selection grows to the
             // end of that word, so the caret is expected at offset 6, not 3.
             QTest::mousePress(w.Widget(), Qt::LeftButton, {}, w.At(0, 7));
             QTest::mouseMove(w.Widget(), w.At(1, 3));
             QTest::mouseMove(w.Widget(), w.At(2, 3));
             QTest::mouseRelease(w.Widget(), Qt::LeftButton, {}, w.At(2, 3));
         },
         // Words whole, as the style sheet's selection mode says.
         "world\rSecond line\rThird", "2:6"},
        {"a double click selects the word", false,
         [](TReadOnlyWindow& w) { QTest::mouseDClick(w.Widget(), Qt::LeftButton, {}, w.At(1, 9)); }, "line",
         "1:12"},
        {"a click inside the selection clears it and places the caret", true,
         [](TReadOnlyWindow& w) { QTest::mouseClick(w.Widget(), Qt::LeftButton, {}, w.At(0, 9)); }, "",
         "0:9"},
        {"a click outside the selection moves the caret there", true,
         [](TReadOnlyWindow& w) { QTest::mouseClick(w.Widget(), Qt::LeftButton, {}, w.At(2, 2)); }, "",
         "2:2"},
        {"a right click outside the selection deselects", true,
         [](TReadOnlyWindow& w) { QTest::mouseClick(w.Widget(), Qt::RightButton, {}, w.At(1, 2)); }, "",
         "1:2"},
    };
    // Both modes share one table of expectations, so a difference between them fails under its own
    // trace.
    for (bool readOnly : {true, false})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(readOnly ? "read-only: " : "editable: ") + c.Name);
            TReadOnlyWindow w(readOnly);
            // A drag started by mistake would end here, cancelled, at once.
            TScriptedDrag drag;
            // Set before the mouse acts, so that the press meets an existing selection.
            if (c.KeyboardSelection) w.Editor->SetSelectionBounds(0, 7, 0, 12);
            c.Mouse(w);
            PumpReadOnly();
            EXPECT_EQ(drag.Drags, 0);
            EXPECT_EQ(w.Selected(), c.Selected);
            EXPECT_EQ(w.Caret(), c.Caret);
            // The mouse must not change the text in either mode.
            EXPECT_EQ(w.Editor->GetTextRange(0, -1), "Hello world\rSecond line\rThird");
            EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        }
}

TEST(ReadOnlyEditorMouse, OnlyAPressThatMovesDragsTheSelectionAndTheTextStays) {
    TReadOnlyWindow w;
    w.Editor->SetSelectionBounds(0, 7, 0, 12);
    TScriptedDrag drag;
    // Dropped back onto itself, which a read-only editor refuses.
    QPoint from = w.At(0, 9), to = w.At(1, 3);
    // The script is laid down before the press, because the drag is already counted once the later
    // move has been handled.
    drag.MoveTo(w.Editor, {to.x(), to.y()}).ReleaseAt(w.Editor, {to.x(), to.y()});
    QTest::mousePress(w.Widget(), Qt::LeftButton, {}, from);
    // Two pixels are too few to start a drag; the count must still be 0 here.
    QTest::mouseMove(w.Widget(), from + QPoint(2, 0));
    PumpReadOnly();
    EXPECT_EQ(drag.Drags, 0);
    // The move to the next paragraph goes far enough, and exactly one drag starts.
    QTest::mouseMove(w.Widget(), to);
    PumpReadOnly();
    EXPECT_EQ(drag.Drags, 1);
    QTest::mouseRelease(w.Widget(), Qt::LeftButton, {}, to);
    PumpReadOnly();
    EXPECT_EQ(w.Editor->GetTextRange(0, -1), "Hello world\rSecond line\rThird");
    // The selection outlives the refused drop.
    EXPECT_EQ(w.Selected(), "world");
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

TEST(ReadOnlyEditorMouse, WithoutMouseSelectionAPressInsideAKeyboardSelectionDragsNothing) {
    TReadOnlyWindow w;
    // Only the mouse selection flag is cleared; the other report options stay as in the tests
    // above.
    w.Editor->SetOptions(ReportOptions & ~TRVOptions(rvoAllowSelection));
    w.Editor->SetSelectionBounds(0, 7, 0, 12);
    TScriptedDrag drag;
    // The same press and move that start a drag in the test above, here expected to start none.
    QTest::mousePress(w.Widget(), Qt::LeftButton, {}, w.At(0, 9));
    QTest::mouseMove(w.Widget(), w.At(1, 3));
    QTest::mouseRelease(w.Widget(), Qt::LeftButton, {}, w.At(1, 3));
    PumpReadOnly();
    EXPECT_EQ(drag.Drags, 0);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}
