// Editing a table cell in place in an offscreen editor: typing into the
// cell with the cell growing, moving between cells with Tab and the caret
// keys (out of the table at its edges), closing normally and quietly, and
// one undo of the host restoring what was typed or pasted in a cell, Ctrl+A
// and the page keys acting on the host from an open cell; the
// editor control's real mouse events opening a cell where they fell,
// selecting cells (Delete and Backspace clearing them) and dragging borders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <array>
#include <functional>
#include <random>
#include <set>
#include <tuple>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/Forms.h"
#include "platform/testing/MemoryClipboard.h"
#include "richtext/editor/control/RVTableFormFixture.h"
#include "richtext/editor/control/RVTableInplaceEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/items/RVStyleUsage.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFTableBuilder.h"
#include "support/QtWaits.h"

namespace {

// "before", a 2 x 2 table of 100 px columns with "a".."d", "after", in an
// editor that keeps undo.
struct TInplaceFixture : TTableForm<TZoroZudoEdit> {
    // One entry for each OnCellEndEdit call, in call order: "1,0" for cell (1, 0) when the
    // handler's Clearing flag is false, "1,0 quiet" when it is true.
    std::vector<std::string> EndEdits;
    // Counts calls of RVBeepHook while this fixture lives. It is a separate count from the host
    // control's own BeepCount, which one case of the active editor test reads instead.
    int Beeps = 0;

    // The items go in before Show, because Show formats the document and whatever is added later
    // needs another FormatDocument. The host then holds three items: 0 is "before", 1 is the table
    // and 2 is "after", and the tests use these numbers directly. Table is null until AddTable has
    // run, so its handler can be set only after that.
    TInplaceFixture() : TTableForm(MakePlainStyle()) {
        Data().AddTextItem("before", 0, 0);
        AddTable(100, [](TRVTableCellData& Cell, int Row, int Col) {
            // The letters run row by row: cell (1, 0) gets 'a' + 1 * 2 + 0, which is 'c', and cell
            // (1, 1) gets 'd'.
            Cell.AddTextItem(AnsiString(1, char('a' + Row * 2 + Col)), 0, 0);
        });
        Data().AddTextItem("after", 0, 0);
        Table->OnCellEndEdit = [this](TRVTableItemInfo*, int Row, int Col, bool Clearing) {
            EndEdits.push_back(std::to_string(Row) + "," + std::to_string(Col) + (Clearing ? " quiet" : ""));
        };
        // The hook is not a member of the fixture, so it outlives it, while the lambda holds a
        // pointer to this fixture. Two fixtures alive at once would share the hook: the later one
        // would take all the beeps, and the first to be destroyed would clear it for both.
        RVBeepHook = [this] { ++Beeps; };
        Show();
    }
    // Drops the lambda that points to this fixture; a beep after its end would otherwise write to
    // a destroyed counter.
    ~TInplaceFixture() { RVBeepHook = nullptr; }
    TRVEditRVData& Data() const { return *Control->EditData(); }
    // Null when no cell is open. Moving to another cell can replace the editor, so ask again after
    // each key rather than keeping the pointer; a test that must follow an editor past its end
    // uses TComponentWatch.
    TRVTableInplaceEdit* Editor() const { return dynamic_cast<TRVTableInplaceEdit*>(Table->InplaceEditor); }
    // "row,col" of the edited cell, or "host item,offset" without an editor.
    std::string Where() {
        int row, col;
        if (Table->GetEditedCell(row, col)) return std::to_string(row) + "," + std::to_string(col);
        // The table is host item 1 with one caret position on each side, so "host 1,0" is the
        // caret just before the table and "host 1,1" the caret just after it.
        return "host " + std::to_string(Data().GetCaretItemNo()) + "," +
               std::to_string(Data().GetCaretItemOffset());
    }
    // Sends the key to the cell editor's own widget, then runs the queued events, as the key may
    // close this editor or open another. The ASSERT leaves only this helper, not the test that
    // called it, which goes on after the recorded failure; this is also why the helper returns
    // void.
    void Key(int QtKey, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        ASSERT_TRUE(Editor());
        QTest::keyClick(Editor()->Widget(), Qt::Key(QtKey), Modifiers);
        PumpTableForm();
    }
    // The text goes in at the cell editor's caret. After a plain EditCell the caret stands at the
    // start of the cell, so typing "xy" into "c" gives "xyc".
    void Type(const char* Text) {
        ASSERT_TRUE(Editor());
        QTest::keyClicks(Editor()->Widget(), Text);
        PumpTableForm();
    }
    // Cells row by row with spaces between them, "." for a cell without text and "|" between the
    // items of one cell. An open cell also reads as ".", since its items are in the editor, so
    // tests close the editor before they compare the whole grid. GetCell gives null for a place
    // covered by a merged cell, and such places are skipped.
    std::string Grid() const {
        std::string out;
        for (int r = 0; r < Table->RowCount(); ++r)
            for (int c = 0; c < Table->ColCount(); ++c)
                if (const TRVTableCellData* cell = Table->GetCell(r, c))
                    out += (out.empty() ? "" : " ") +
                           (JoinedItemTexts(*cell).empty() ? "." : JoinedItemTexts(*cell));
        return out;
    }
    // A point of the host's client area at (X, Y) of the table.
    QPoint AtTable(int X, int Y) const {
        // Item coordinates are counted from the start of the document, mouse events from the
        // corner of the visible area, so the scroll offsets are taken off. The item number is
        // looked up each time and stays right when items are added before the table.
        int left = 0, top = 0;
        Data().GetItemCoords(Data().GetItemNo(Table), left, top);
        return QPoint(left + X - Data().GetHOffs(), top + Y - Data().GetVOffs());
    }
    // A point of a cell's content, DX pixels from its left, at mid height.
    QPoint InCell(int Row, int Col, int DX) const {
        // The left padding is added, so DX = 1 is one pixel inside the content, just at the left
        // of the first letter. Half the cell's height is on the text line as long as the cell is
        // one line high.
        const TRVTableCellData& cell = *Table->GetCell(Row, Col);
        return AtTable(cell.CellLeft + cell.PaddingOf(rvcsLeft) + DX, cell.CellTop + cell.CellHeight / 2);
    }
    // Unlike Key, this needs no open cell: it types into the host's widget, for the states where
    // the host itself has the keys, such as several cells selected.
    void HostKey(int QtKey, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(Control->Widget(), Qt::Key(QtKey), Modifiers);
        PumpTableForm();
    }
    // Both checkers return a text that describes the first thing wrong and is empty when nothing
    // is, so a failure prints the broken rule. They look at the table and at the host's document;
    // a cell's document that is still open in an editor has to be checked by the test itself.
    void ExpectSound(const char* When) {
        SCOPED_TRACE(When);
        EXPECT_EQ(CheckTableInvariants(*Table), "");
        EXPECT_EQ(CheckEditInvariants(Data()), "");
    }
};

} // namespace

TEST(RVTableInplaceEdit, TypingIntoACellAndClosingNormallyOrQuietly) {
    // Both ways of closing have to hand the typed text back to the cell; the one difference
    // expected here is the flag that the end-edit handler receives.
    for (bool normal : {true, false}) {
        SCOPED_TRACE(normal ? "normal close" : "quiet close");
        TInplaceFixture f;
        f.Table->EditCell(1, 0);
        TRVTableInplaceEdit* editor = f.Editor();
        ASSERT_TRUE(editor);
        // The cell's items live in the editor while it is open, never in both.
        EXPECT_EQ(f.Table->GetCell(1, 0)->ItemCount(), 0);
        EXPECT_EQ(JoinedItemTexts(*editor->EditData()), "c");
        EXPECT_TRUE(editor->Visible());
        EXPECT_EQ(f.Control->ActiveSubDocument(), f.Table->GetCell(1, 0));
        f.Type("xy");
        EXPECT_EQ(JoinedItemTexts(*editor->EditData()), "xyc");
        EXPECT_TRUE(f.Control->Modified);
        f.Table->DestroyInplaceEditor(normal);
        // Checked before any events run: the table forgets its editor and the host its active cell
        // within the call itself, even if the editor object goes later.
        EXPECT_EQ(f.Table->InplaceEditor, nullptr);
        EXPECT_EQ(f.Control->ActiveSubDocument(), nullptr);
        EXPECT_EQ(f.Grid(), "a b xyc d");
        ASSERT_EQ(f.EndEdits.size(), 1u);
        EXPECT_EQ(f.EndEdits[0], normal ? "1,0" : "1,0 quiet");
        PumpTableForm();
        f.ExpectSound("after closing");
    }
}

TEST(RVTableInplaceEdit, TheCellGrowsWithItsText) {
    TInplaceFixture f;
    f.Table->EditCell(0, 0);
    ASSERT_TRUE(f.Editor());
    // Both heights are copied as numbers before typing, since the layout they come from is rebuilt
    // when the cell grows.
    int rowHeight = f.Table->FormatInfo.RowHeightList[0];
    int editorHeight = f.Editor()->Height();
    // More than a 100 px column holds on one line.
    f.Type("one two three four five six");
    EXPECT_GT(f.Table->FormatInfo.RowHeightList[0], rowHeight);
    EXPECT_GT(f.Editor()->Height(), editorHeight);
    // The editor fills the cell from the top of its content downwards: GetVShift is the part of
    // the cell above the editor, and the rest is the editor's height.
    EXPECT_EQ(f.Editor()->Height(), f.Table->GetCell(0, 0)->CellHeight - f.Table->GetCell(0, 0)->GetVShift());
    f.Table->DestroyInplaceEditor(true);
    // The words were typed at the start of the cell, so the "a" that was there ends up right
    // behind "six".
    EXPECT_EQ(f.Grid(), "one two three four five sixa b c d");
    f.ExpectSound("after closing");
}

TEST(RVTableInplaceEdit, MovingBetweenCellsAndOutOfTheTable) {
    // One key press from a given cell. Expected is compared with Where() after the key, Rows with
    // the table's row count and Beeps with the hook's count; a Tab that appends a row is the one
    // case that ends with three rows.
    struct TMove {
        const char* Name;
        int Row, Col;
        bool AtEnd; // the caret at the cell's end first
        int Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Expected;
        int Rows, Beeps;
    } moves[] = {
        {"Tab to the next cell", 0, 0, false, Qt::Key_Tab, Qt::NoModifier, "0,1", 2, 0},
        {"Tab from a row's last cell", 0, 1, false, Qt::Key_Tab, Qt::NoModifier, "1,0", 2, 0},
        {"Tab in the last cell appends a row", 1, 1, false, Qt::Key_Tab, Qt::NoModifier, "2,0", 3, 0},
        {"Shift+Tab to the previous cell", 1, 0, false, Qt::Key_Backtab, Qt::ShiftModifier, "0,1", 2, 0},
        {"Shift+Tab in the first cell beeps and stays", 0, 0, false, Qt::Key_Backtab, Qt::ShiftModifier,
         "0,0", 2, 1},
        {"Down to the row below", 0, 1, false, Qt::Key_Down, Qt::NoModifier, "1,1", 2, 0},
        {"Up to the row above", 1, 0, false, Qt::Key_Up, Qt::NoModifier, "0,0", 2, 0},
        {"Right at a cell's end", 0, 0, true, Qt::Key_Right, Qt::NoModifier, "0,1", 2, 0},
        {"Left at a cell's start", 1, 0, false, Qt::Key_Left, Qt::NoModifier, "0,1", 2, 0},
        {"Left at the first cell's start leaves before the table", 0, 0, false, Qt::Key_Left, Qt::NoModifier,
         "host 1,0", 2, 0},
        {"Right at the last cell's end leaves after the table", 1, 1, true, Qt::Key_Right, Qt::NoModifier,
         "host 1,1", 2, 0},
        {"Up from the first row leaves before the table", 0, 1, false, Qt::Key_Up, Qt::NoModifier, "host 1,0",
         2, 0},
        {"Down from the last row leaves after the table", 1, 0, false, Qt::Key_Down, Qt::NoModifier,
         "host 1,1", 2, 0},
    };
    for (const TMove& m : moves) {
        SCOPED_TRACE(m.Name);
        TInplaceFixture f;
        f.Table->EditCell(m.Row, m.Col);
        ASSERT_TRUE(f.Editor());
        // Each cell holds one letter and opens with the caret before it. Left therefore leaves the
        // cell at once, while Right would only step over the letter unless End came first.
        if (m.AtEnd) f.Key(Qt::Key_End);
        // The watch follows the editor that is open now, and its Target turns null when that
        // component is destroyed. A plain pointer could not tell a destroyed editor from a living
        // one.
        TComponentWatch old(f.Editor());
        f.Key(m.Key, m.Modifiers);
        EXPECT_EQ(f.Where(), m.Expected);
        EXPECT_EQ(f.Table->RowCount(), m.Rows);
        EXPECT_EQ(f.Beeps, m.Beeps);
        // The editor left behind is gone once its handler returned.
        PumpTableForm();
        // Only a move that really left the cell must destroy the old editor. Shift+Tab in the
        // first cell stays at "0,0", where the same editor goes on living.
        if (std::string(m.Expected) != std::to_string(m.Row) + "," + std::to_string(m.Col)) {
            EXPECT_EQ(old.Target(), nullptr);
        }
        // Tab never types a tab into a cell.
        EXPECT_EQ(f.Grid().find('\t'), std::string::npos);
        // Also reached when the caret has already gone to the host and no cell is open, so the
        // call has to do nothing in that state.
        f.Table->DestroyInplaceEditor(true);
        f.ExpectSound("after the move");
    }
}

TEST(RVTableInplaceEdit, CtrlTabTypesATab) {
    TInplaceFixture f;
    f.Table->EditCell(0, 0);
    f.Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f.Where(), "0,0");
    // The tab becomes an item of its own beside the text "a", so the cell's document now has more
    // than its one item.
    EXPECT_GT(f.Editor()->EditData()->ItemCount(), 1);
}

TEST(RVTableInplaceEdit, OneUndoOfTheHostRestoresWhatWasTypedInACell) {
    TInplaceFixture f;
    // The count is taken as a base rather than assumed to be zero, because all later checks are
    // about how many steps the cell adds to the host.
    int hostGroups = f.Data().UndoList->Count();
    f.Table->EditCell(0, 1);
    // One character: the editor undoes typing a character at a time.
    f.Type("x");
    f.Key(Qt::Key_Tab);
    // Leaving the cell folds its steps into one step of the host.
    EXPECT_EQ(f.Data().UndoList->Count(), hostGroups + 1);
    f.Table->DestroyInplaceEditor(true);
    EXPECT_EQ(f.Grid(), "a xb c d");
    // Tab opened cell (1, 0), which was then closed without a change. Such a visit must not leave
    // an empty step in the host's list, so the count is still one above the base.
    EXPECT_EQ(f.Data().UndoList->Count(), hostGroups + 1);

    f.Control->Undo();
    PumpTableForm();
    // The cell is open again with its text as it was.
    EXPECT_EQ(f.Where(), "0,1");
    ASSERT_TRUE(f.Editor());
    EXPECT_EQ(JoinedItemTexts(*f.Editor()->EditData()), "b");
    // The undo left the cell open, and Grid would show it as "."; closing it puts "b" back. As the
    // count below shows, closing after an undo must not record a new step either, which would also
    // endanger the redo tried next.
    f.Table->DestroyInplaceEditor(true);
    EXPECT_EQ(f.Grid(), "a b c d");
    EXPECT_EQ(f.Data().UndoList->Count(), hostGroups);
    f.ExpectSound("after the undo");

    // What was undone comes back with the host's redo.
    ASSERT_GT(f.Data().RedoList->Count(), 0);
    f.Control->Redo();
    PumpTableForm();
    f.Table->DestroyInplaceEditor(true);
    EXPECT_EQ(f.Grid(), "a xb c d");
    f.ExpectSound("after the redo");
}

// The styles nothing uses are deleted while a cell is open: its editor's
// current styles count as used, the undo and redo lists of the host and of
// the cell's editor are emptied (their records hold the old numbers), and
// the cell's document, its items and its current styles, takes the new
// numbers, so that typing there goes on in the style it had.
TEST(RVTableInplaceEdit, DeletingUnusedStylesRenumbersTheOpenCell) {
    // The plain style brings text style 0 and paragraph style 0. The loops add text styles 1
    // (underline), 2 (bold) and 3 (italic) and paragraph styles 1 (indent 10) and 2 (indent 20),
    // the numbers used in the rest of the test.
    auto style = MakePlainStyle();
    for (TFontStyles look : {TFontStyles(fsUnderline), TFontStyles(fsBold), TFontStyles(fsItalic)}) {
        TFontInfo& text = *style->TextStyles().Add();
        text.Style = look;
        text.Standard = false;
    }
    for (int indent : {10, 20}) {
        TParaInfo& para = *style->ParaStyles().Add();
        para.LeftIndent = indent;
        para.Standard = false;
    }
    TTableForm<TZoroZudoEdit> f(std::move(style));
    TRVEditRVData& host = *f.Control->EditData();
    host.AddTextItem("before", 0, 0);
    f.AddTable(100, [](TRVTableCellData& Cell, int Row, int Col) {
        // Cell (0, 1) is bold, in the paragraph indented by 20.
        const bool bold = Row == 0 && Col == 1;
        Cell.AddTextItem(AnsiString(1, char('a' + Row * 2 + Col)), bold ? 2 : 0, bold ? 2 : 0);
    });
    f.Show();
    // Typed into the host before the cell opens, so that the host's undo list has a record of its
    // own to lose when the styles are deleted.
    QTest::keyClicks(f.Control->Widget(), "z");
    PumpTableForm();
    f.Table->EditCell(0, 1);
    auto* editor = dynamic_cast<TRVTableInplaceEdit*>(f.Table->InplaceEditor);
    ASSERT_TRUE(editor);
    TRVEditRVData& cell = *editor->EditData();
    // These keys fill both lists of the cell's editor. "x" gives "xb", Left puts the caret before
    // the "x", "y" gives "yxb", and the undo takes the "y" back: the typing of "x" stays in the
    // undo list and the "y" waits in the redo list.
    QTest::keyClicks(editor->Widget(), "x");
    QTest::keyClick(editor->Widget(), Qt::Key_Left);
    QTest::keyClicks(editor->Widget(), "y");
    PumpTableForm();
    editor->Undo();
    PumpTableForm();
    ASSERT_EQ(JoinedItemTexts(cell), "xb");
    ASSERT_GT(host.UndoList->Count(), 0);
    ASSERT_GT(cell.UndoList->Count(), 0);
    ASSERT_GT(cell.RedoList->Count(), 0);
    // Italic is the cell's current style, which no item has.
    f.Control->SetCurTextStyleNo(3);
    ASSERT_EQ(cell.CurrentTextStyle, 3);

    TRVStyleUsageInfo usage;
    host.MarkUsedStyles(usage);
    // A mark of 1 means used: 0 by the plain letters, 2 by the bold "xb", and 3 only because it is
    // the cell editor's current style. Underline, number 1, has no user. The paragraph styles read
    // the same way, with number 1 unused.
    EXPECT_EQ(usage.TextStyles.Values(), (std::vector<int32_t>{1, 0, 1, 1}));
    EXPECT_EQ(usage.ParaStyles.Values(), (std::vector<int32_t>{1, 0, 1}));
    // Underline and the paragraph indented by 10 go.
    TRVStyleUsageInfo renumbering;
    // Turns the marks into the form RenumberItemsStyles takes: 0 for a style that goes, otherwise
    // 1 plus the number of deleted styles before it. The text marks 1, 0, 1, 1 become 1, 0, 2, 2.
    // A kept style's new number is its old one less (value - 1), so bold goes from 2 to 1 and
    // italic from 3 to 2.
    for (auto [marks, numbers] : {std::pair(&usage.TextStyles, &renumbering.TextStyles),
                                  std::pair(&usage.ParaStyles, &renumbering.ParaStyles)}) {
        int deleted = 0;
        for (int i = 0; i < marks->Count(); ++i) {
            numbers->Add((*marks)[i] ? 1 + deleted : 0);
            deleted += (*marks)[i] ? 0 : 1;
        }
    }
    // No list style is deleted here, so the marks are handed over as they are.
    renumbering.ListStyles.Assign(usage.ListStyles);
    f.Style->TextStyles().Delete(1);
    f.Style->ParaStyles().Delete(1);
    // The items are renumbered first, through the host and into the open cell. AfterStylesDeleted
    // then deals with what the items do not hold: the undo and redo records and the current
    // styles.
    host.RenumberItemsStyles(renumbering);
    host.AfterStylesDeleted(renumbering);

    EXPECT_EQ(host.UndoList->Count() + host.RedoList->Count(), 0);
    EXPECT_EQ(cell.UndoList->Count() + cell.RedoList->Count(), 0);
    EXPECT_EQ(cell.CurrentTextStyle, 2);
    EXPECT_EQ(cell.CurrentParaStyle, 1);
    EXPECT_EQ(cell.GetItemStyle(0), 1);
    EXPECT_EQ(cell.GetItemPara(0), 1);
    EXPECT_EQ(CheckEditInvariants(host), "");
    EXPECT_EQ(CheckEditInvariants(cell), "");
    EXPECT_EQ(CheckTableInvariants(*f.Table), "");
    QTest::keyClicks(editor->Widget(), "q");
    PumpTableForm();
    // The undo left the caret where "y" was.
    ASSERT_EQ(JoinedItemTexts(cell), "q|xb");
    // The typed "q" is an item of its own because its style differs from the bold "xb". Looking
    // the style up by the item's new number and finding italic shows that the number and the style
    // list still agree.
    EXPECT_EQ(f.Style->TextStyles().GetItem(cell.GetItemStyle(0))->Style, TFontStyles(fsItalic));
    EXPECT_EQ(CheckEditInvariants(cell), "");
}

TEST(RVTableInplaceEdit, AHostWithoutUndoGivesTheCellNone) {
    TInplaceFixture f;
    // Set before the cell is opened, because the cell's editor is expected to have the host's
    // limit from the moment it opens.
    f.Control->SetUndoLimit(0);
    f.Table->EditCell(0, 0);
    ASSERT_TRUE(f.Editor());
    EXPECT_EQ(f.Editor()->GetUndoLimit(), 0);
    f.Type("x");
    f.Table->DestroyInplaceEditor(true);
    EXPECT_EQ(f.Data().UndoList->Count(), 0);
    EXPECT_EQ(f.Grid(), "xa b c d");
}

// While a cell editor is open the host names it, counts its focus as its
// own, hands it Ctrl+C's copy and leaves presses on the table to it, which
// tells them to the host.
TEST(RVTableInplaceEdit, TheHostKnowsItsOpenCellEditor) {
    TInplaceFixture f;
    EXPECT_EQ(f.Control->GetInplaceEditor(), nullptr);
    int downs = 0;
    // Counts presses that the host reports, whether they reached the host itself or the editor of
    // an open cell.
    f.Control->OnRVMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int, int) { ++downs; };
    const QPoint cell = f.InCell(1, 1, 2);
    // The qualified name calls the formatted document's own version of MouseDown and skips any
    // override in the edit document, so the press goes straight to the item under the point.
    f.Data().TCustomRVFormattedData::MouseDown(rvmbLeft, rvshift::Left, cell.x(), cell.y());
    f.Data().TCustomRVFormattedData::MouseUp(rvmbLeft, 0, cell.x(), cell.y());
    PumpTableForm();
    ASSERT_EQ(f.Where(), "1,1");
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(f.Control->GetInplaceEditor(), f.Editor());
    f.Control->SetFocus();
    PumpTableForm();
    EXPECT_TRUE(f.Editor()->Focused()) << "the focus goes on to the cell";
    EXPECT_TRUE(f.Control->FocusedWithInplaceEditor());
    EXPECT_TRUE(f.Data().IsControlFocused()) << "the host paints as focused with its cell open";

    // Cell (1, 1) is open during this press on cell (0, 0). The count must rise by exactly one, to
    // 2: no report would mean that the host never heard of it, two that both the host and the cell
    // editor told it.
    const QPoint other = f.InCell(0, 0, 2);
    f.Data().TCustomRVFormattedData::MouseDown(rvmbLeft, rvshift::Left, other.x(), other.y());
    f.Data().TCustomRVFormattedData::MouseUp(rvmbLeft, 0, other.x(), other.y());
    PumpTableForm();
    EXPECT_EQ(downs, 2) << "the cell editor that took the press told it once";

    // Takes the clipboard's place for the rest of the test, so the copy below neither reads nor
    // changes what the desktop holds.
    TMemoryClipboard clipboard;
    ASSERT_TRUE(f.Editor());
    f.Editor()->SelectAll();
    f.Control->Perform(WM_COPY, 0, 0);
    PumpTableForm();
    // The test does not fix which cell is open after the second press. It asks Where() and expects
    // that cell's letter, "a" for (0, 0) and "d" otherwise.
    EXPECT_EQ(Clipboard()->AsText(), f.Where() == "0,0" ? "a" : "d");
    f.Table->DestroyInplaceEditor(true);
    EXPECT_EQ(f.Control->GetInplaceEditor(), nullptr);
}

TEST(RVTableInplaceEdit, ClickingACellOpensItAndClickingOutsideClosesIt) {
    TInplaceFixture f;
    int left = 0, top = 0;
    ASSERT_TRUE(f.Data().GetItemCoords(1, left, top));
    const TRVTableCellData& cell = *f.Table->GetCell(1, 1);
    QPoint inCell(left + cell.CellLeft + cell.CellWidth / 2, top + cell.CellTop + cell.CellHeight / 2);
    // The document's item mouse path, as the table's mouse tests drive it.
    f.Data().TCustomRVFormattedData::MouseDown(rvmbLeft, rvshift::Left, inCell.x(), inCell.y());
    f.Data().TCustomRVFormattedData::MouseUp(rvmbLeft, 0, inCell.x(), inCell.y());
    PumpTableForm();
    EXPECT_EQ(f.Where(), "1,1");
    // The table is two columns of 100 px, so x = 300 is to the right of it, and y = 5 is near the
    // top, in the line of "before". The click therefore lands on the host's own text.
    QTest::mouseClick(f.Control->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 5));
    PumpTableForm();
    EXPECT_EQ(f.Table->InplaceEditor, nullptr);
    EXPECT_EQ(f.Grid(), "a b c d");
    f.ExpectSound("after the clicks");
}

TEST(RVTableInplaceEdit, AClickInACellOpensItWithTheCaretWhereItFell) {
    struct TClick {
        const char* Name;
        int Row, Col, DX; // DX < 0: from the content's right edge
        const char* Typed;
    } clicks[] = {
        {"before the text", 0, 1, 1, "a xb c d"},
        {"after the text", 0, 1, -2, "a bx c d"},
        {"in another row", 1, 0, 1, "a b xc d"},
    };
    for (const TClick& c : clicks) {
        SCOPED_TRACE(c.Name);
        TInplaceFixture f;
        const TRVTableCellData& cell = *f.Table->GetCell(c.Row, c.Col);
        // A negative DX counts back from the right end of the content, which is the cell's width
        // less the padding on both sides. With -2 the point is two pixels inside that end, well
        // behind the single letter, so the caret must go after it.
        int dx = c.DX >= 0 ? c.DX : cell.CellWidth - 2 * f.Table->CellHPadding + c.DX;
        // A real mouse click on the host's widget. The press opens the cell and has to reach the
        // new editor as well, or the caret would not stand where the click fell; the letter typed
        // below shows the place.
        QTest::mouseClick(f.Control->Widget(), Qt::LeftButton, Qt::NoModifier, f.InCell(c.Row, c.Col, dx));
        PumpTableForm();
        EXPECT_EQ(f.Where(), std::to_string(c.Row) + "," + std::to_string(c.Col));
        ASSERT_TRUE(f.Editor());
        EXPECT_TRUE(f.Editor()->Focused());
        // The press went on to the editor: nothing of the table is selected.
        EXPECT_FALSE(f.Table->HasPartialSelection());
        EXPECT_FALSE(f.Data().TCustomRVFormattedData::SelectionExists(false, false)) << "nor the table item";
        EXPECT_EQ(GetCaptureControl(), nullptr) << "the release gave the mouse back";
        f.Type("x");
        f.Table->DestroyInplaceEditor(true);
        EXPECT_EQ(f.Grid(), c.Typed);
        f.ExpectSound("after typing");
    }
}

TEST(RVTableInplaceEdit, DraggingAcrossCellsSelectsThemAndDeleteClearsThemAsOneStep) {
    for (int key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        SCOPED_TRACE(key == Qt::Key_Delete ? "Delete" : "Backspace");
        TInplaceFixture f;
        int hostGroups = f.Data().UndoList->Count();
        QTest::mousePress(f.Control->Widget(), Qt::LeftButton, Qt::NoModifier, f.InCell(0, 0, 2));
        PumpTableForm();
        ASSERT_TRUE(f.Editor()) << "the press opened the cell";
        // The moves and the release are sent to the host's widget although a cell editor is open
        // by now. Reaching the second cell turns the drag from a selection of text within one cell
        // into a selection of whole cells.
        QTest::mouseMove(f.Control->Widget(), f.InCell(0, 1, 20));
        PumpTableForm();
        EXPECT_TRUE(f.Table->IsCellSelected(0, 0));
        EXPECT_TRUE(f.Table->IsCellSelected(0, 1));
        QTest::mouseRelease(f.Control->Widget(), Qt::LeftButton, Qt::NoModifier, f.InCell(0, 1, 20));
        PumpTableForm();
        // Two cells selected: the editor gave its cell back, the host has the keys.
        EXPECT_EQ(f.Table->InplaceEditor, nullptr);
        EXPECT_EQ(GetCaptureControl(), nullptr);
        EXPECT_TRUE(f.Control->Focused());
        for (auto [row, col, selected] : {std::tuple{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, false}})
            EXPECT_EQ(f.Table->IsCellSelected(row, col), selected) << row << "," << col;
        EXPECT_EQ(f.Grid(), "a b c d");
        EXPECT_GT(f.Table->GetCell(0, 0)->DrawItems.Count(), 0) << "the cell given back is laid out";

        f.HostKey(key);
        EXPECT_EQ(f.Grid(), ". . c d");
        // A table has no text of its own, so it shows as the empty piece between the two bars.
        // Delete has emptied the selected cells without removing the table item.
        EXPECT_EQ(JoinedItemTexts(f.Data()), "before||after") << "the table stays";
        // Two cells were cleared, yet the host gained a single step, so one Ctrl+Z below brings
        // both letters back.
        EXPECT_EQ(f.Data().UndoList->Count(), hostGroups + 1);
        f.ExpectSound("after deleting");
        f.HostKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(f.Grid(), "a b c d");
        EXPECT_EQ(f.Data().UndoList->Count(), hostGroups);
        f.ExpectSound("after the undo");
    }
}

TEST(RVTableInplaceEdit, DraggingABorderResizesAsOneUndoStep) {
    for (bool column : {true, false}) {
        SCOPED_TRACE(column ? "column border" : "row border");
        TInplaceFixture f;
        // A reference to the table's live layout, so it shows the new positions after each change.
        // The two lists on the next line are copies, kept to compare with after the drag and after
        // the undo.
        const TRVTableItemFormattingInfo& layout = f.Table->FormatInfo;
        const std::vector<int32_t> lefts = layout.ColLeftList, tops = layout.RowTopList;
        int hostGroups = f.Data().UndoList->Count();
        const TRVTableCellData& first = *f.Table->GetCell(0, 0);
        // One pixel before the start of the second column or row, halfway along the first cell.
        // That point belongs to the border between them, where a press starts resizing instead of
        // opening a cell.
        QPoint border = column ? f.AtTable(lefts[1] - 1, first.CellTop + first.CellHeight / 2)
                               : f.AtTable(first.CellLeft + first.CellWidth / 2, tops[1] - 1);
        QPoint to = border + (column ? QPoint(30, 0) : QPoint(0, 20));
        QTest::mousePress(f.Control->Widget(), Qt::LeftButton, Qt::NoModifier, border);
        QTest::mouseMove(f.Control->Widget(), to);
        QTest::mouseRelease(f.Control->Widget(), Qt::LeftButton, Qt::NoModifier, to);
        PumpTableForm();
        EXPECT_EQ(f.Table->InplaceEditor, nullptr) << "a border is no cell";
        EXPECT_EQ(f.Data().GetSingleSelectedItem(), -1) << "nor does the drag select the table";
        if (column) {
            // The second column starts exactly as far to the right as the mouse went: 30 px, with
            // no rounding. The row case below does the same with 20 px.
            EXPECT_EQ(layout.ColLeftList[1], lefts[1] + 30);
        } else {
            EXPECT_EQ(layout.RowTopList[1], tops[1] + 20);
        }
        EXPECT_EQ(f.Data().UndoList->Count(), hostGroups + 1);
        f.ExpectSound("after the drag");
        f.HostKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(layout.ColLeftList, lefts);
        EXPECT_EQ(layout.RowTopList, tops);
        EXPECT_EQ(f.Grid(), "a b c d");
        f.ExpectSound("after the undo");
    }
}

// The native format of "X" and "Y" in two paragraphs, copied from an editor.
TBytes CopiedRvf(TRVStyle* Style) {
    TMemoryClipboard own;
    TForm form(nullptr);
    auto* source = new TZoroZudoEdit(&form);
    source->SetParent(&form);
    source->SetStyle(Style);
    source->EditData()->AddTextItem("X", 0, 0);
    source->EditData()->AddTextItem("Y", 0, 0);
    form.Show();
    source->FormatDocument();
    PumpTableForm();
    source->SelectAll();
    source->CopySelection();
    HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRVF);
    return block ? *block : TBytes();
}

// Paragraphs on lines, the items of one paragraph run together.
std::string ParaText(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (i > 0 && Data.IsParaStart(i)) out += '\n';
        out += Data.GetItemText(i);
    }
    return out;
}

TEST(RVTableInplaceEdit, EachFormatPastedIntoACellStaysInItAndOneUndoTakesItBack) {
    // Comes first because the table of formats below reads ClipboardFormatRTF and
    // ClipboardFormatRVF, and copying the native block uses the latter too.
    RegisterClipboardFormats();
    RegisterRTFInsertion();
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    const std::string rtf = "{\\rtf1\\ansi X\\par Y}";
    const struct {
        const char* Name;
        TClipFormat Format;
        TBytes Block;
    } formats[] = {
        {"text", CF_TEXT, TextBlock("X\r\nY")},
        {"Unicode text", CF_UNICODETEXT, UnicodeTextBlock(u"X\r\nY")},
        {"RTF", ClipboardFormatRTF, TBytes(rtf.begin(), rtf.end())},
        {"native", ClipboardFormatRVF, CopiedRvf(style.get())},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.Name);
        ASSERT_FALSE(format.Block.empty());
        // A new clipboard for each format, filled with that one block only, so Paste cannot fall
        // back to another format and hide a failure of the one under test.
        TMemoryClipboard clipboard;
        TInplaceFixture f;
        int hostGroups = f.Data().UndoList->Count();
        Clipboard()->Open();
        Clipboard()->Clear();
        Clipboard()->SetBlock(format.Format, format.Block);
        Clipboard()->Close();
        f.Table->EditCell(1, 1);
        ASSERT_TRUE(f.Editor());
        ASSERT_TRUE(f.Editor()->CanPaste());
        f.Editor()->Paste();
        PumpTableForm();
        // The caret stood before "d". "X" becomes a paragraph of its own, and the last pasted
        // paragraph, "Y", runs on into the text that was behind the caret.
        EXPECT_EQ(ParaText(*f.Editor()->EditData()), "X\nYd");
        EXPECT_EQ(JoinedItemTexts(f.Data()), "before||after");
        f.Table->DestroyInplaceEditor(true);
        EXPECT_EQ(ParaText(*f.Table->GetCell(1, 1)), "X\nYd");
        f.ExpectSound("after the paste");
        // The paste puts two paragraphs into the cell, but once the cell is closed the host has
        // only one more step, and a single Undo must remove them all.
        EXPECT_EQ(f.Data().UndoList->Count(), hostGroups + 1);
        f.Control->Undo();
        PumpTableForm();
        f.Table->DestroyInplaceEditor(true);
        EXPECT_EQ(f.Grid(), "a b c d");
        f.ExpectSound("after the undo");
    }
}

// A picture that RTF gives by its location comes from the editor's own
// handler, in the host and in an open cell (whose editor has the host's
// handlers), and is placed where the RTF goes in.
TEST(RVTableInplaceEdit, APictureGivenByItsLocationComesFromTheEditorsHandler) {
    RegisterRTFInsertion();
    RegisterRTFTableItemBuilder();
    // The table builder is registered for the whole program, so it is taken away however the test
    // ends, also when an ASSERT returns early. Otherwise later tests would run with it.
    TScopeGuard unregister([] { RegisterRTFTableBuilder(nullptr); });
    // The field names a file and its result part is empty, so the RTF holds no picture data: a
    // picture can come only from the handler. The text has the field twice, between "x" and "y" in
    // a paragraph and after "z" in a table of one cell.
    const std::string field = "{\\field{\\*\\fldinst INCLUDEPICTURE \"logo.png\"}{\\fldrslt }}";
    const std::string rtf =
        "{\\rtf1\\ansi x" + field + "y\\par\\trowd\\cellx1000\\intbl z" + field + "\\cell\\row}";
    for (bool inCell : {false, true}) {
        SCOPED_TRACE(inCell ? "in an open cell" : "in the host");
        TInplaceFixture f;
        std::vector<std::string> asked;
        // Notes each location asked for and answers with a bitmap of 7 x 5, a size that is easy to
        // recognise among the inserted items.
        f.Control->OnImportPicture = [&asked](TObject*, const AnsiString& Location, int, int,
                                              std::unique_ptr<TRVGraphic>& Graphic) {
            asked.push_back(Location);
            Graphic = std::make_unique<TRVBitmapImage>(7, 5);
        };
        if (inCell) f.Table->EditCell(1, 1);
        TCustomZoroZudoEdit* target = inCell ? static_cast<TCustomZoroZudoEdit*>(f.Editor()) : f.Control;
        ASSERT_TRUE(target);
        TRVMemoryStream stream;
        stream.WriteBuffer(rtf.data(), int64_t(rtf.size()));
        // Writing leaves the position at the end of the stream; without going back to the start
        // the import would have nothing to read.
        stream.SetPosition(0);
        ASSERT_TRUE(target->InsertRTFFromStream(stream));
        PumpTableForm();
        EXPECT_EQ(asked, (std::vector<std::string>{"logo.png", "logo.png"}));
        // The pictures of a document and of its tables' cells.
        std::vector<std::string> pictures;
        // A std::function, so that the lambda can call itself for the cells of a table. It reads
        // only cell (0, 0), which is enough for the inserted table of one cell; the fixture's own
        // table, met in the host case, has no picture there. Each picture follows a text item
        // here, so item i - 1 exists.
        std::function<void(const TCustomRVData&, const std::string&)> collect =
            [&](const TCustomRVData& Data, const std::string& Where) {
                for (int i = 0; i < Data.ItemCount(); ++i)
                    if (auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&Data.LiveItem(i)))
                        pictures.push_back(Where + std::to_string(picture->Image->Width()) + "x" +
                                           std::to_string(picture->Image->Height()) + " after " +
                                           std::string(Data.GetItemText(i - 1)));
                    else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&Data.LiveItem(i)))
                        collect(*table->GetCell(0, 0), "in a table read: ");
            };
        collect(*target->EditData(), "");
        EXPECT_EQ(pictures, (std::vector<std::string>{"7x5 after x", "in a table read: 7x5 after z"}));
        f.ExpectSound("after the insertion");
    }
}

TEST(RVTableInplaceEdit, AnOpenedCellKeepsItsTextWhereItWasPainted) {
    struct TCase {
        const char* Name;
        bool ReadOnly;
        TRVCellVAlign VAlign;
        int Padding;
        // The cell's own padding, left, top, right and bottom.
        std::array<int32_t, 4> Own = {-1, -1, -1, -1};
    } cases[] = {
        {"top, editable", false, rvcTop, 1},
        {"middle, editable", false, rvcMiddle, 1},
        {"bottom, editable", false, rvcBottom, 4},
        {"middle, read-only, padded", true, rvcMiddle, 6},
        {"top, read-only, padded", true, rvcTop, 6},
        {"bottom, read-only", true, rvcBottom, 1},
        {"top, editable, the cell's own padding", false, rvcTop, 1, {9, 7, 2, 12}},
        {"middle, read-only, the cell's own padding", true, rvcMiddle, 4, {0, 12, 5, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInplaceFixture f;
        // Row 0 is three lines high beside the one line of cell (0, 0).
        TRVTableCellData& tall = *f.Table->GetCell(0, 1);
        tall.AddTextItem("b2", 0, 0);
        tall.AddTextItem("b3", 0, 0);
        // The padding, the alignment and the extra lines are set after the fixture has shown its
        // form, so the document must be formatted again before any cell position is read.
        f.Table->CellVPadding = f.Table->CellHPadding = c.Padding;
        f.Table->GetCell(0, 0)->VAlign = c.VAlign;
        f.Table->GetCell(0, 0)->Padding = c.Own;
        f.Control->SetReadOnly(c.ReadOnly);
        f.Control->FormatDocument();
        PumpTableForm();
        const TRVTableCellData& cell = *f.Table->GetCell(0, 0);
        // The cell must be at least half as high again as its own text. With less room the top,
        // middle and bottom cases would give almost the same position and prove little.
        ASSERT_GT(cell.CellHeight, 3 * cell.DocumentHeight / 2);
        QPoint cellAt = f.AtTable(cell.CellLeft, cell.CellTop);
        QRect cellRect(cellAt, QSize(cell.CellWidth, cell.CellHeight));
        int contentX, contentY;
        cell.GetOrigin(contentX, contentY);
        // Where the cell's text is painted before it is opened, moved from document to client
        // coordinates. It is taken now because the editor is going to take over the cell's items.
        QPoint content(contentX - f.Data().GetHOffs(), contentY - f.Data().GetVOffs());
        QImage before = f.Control->Widget()->grab().toImage();

        QTest::mouseClick(f.Control->Widget(), Qt::LeftButton, Qt::NoModifier, f.InCell(0, 0, 1));
        PumpTableForm();
        ASSERT_EQ(f.Where(), "0,0");
        TRVTableInplaceEdit* editor = f.Editor();
        ASSERT_TRUE(editor);
        // The editor's text area starts where the cell's content did and
        // the editor stays inside the cell, tall enough for its text.
        EXPECT_EQ(editor->Left() + editor->LeftMargin(), content.x());
        EXPECT_EQ(editor->Top() + editor->TopMargin(), content.y());
        EXPECT_EQ(editor->RightMargin(), cell.PaddingOf(rvcsRight));
        EXPECT_EQ(editor->BottomMargin(), cell.PaddingOf(rvcsBottom));
        EXPECT_GE(editor->Top(), cellRect.top());
        EXPECT_LE(editor->Top() + editor->Height(), cellRect.top() + cellRect.height());
        EXPECT_GE(editor->Height(), editor->EditData()->DocumentHeight);

        // The text's ink stands in the same rows and columns (the caret's
        // column aside: a dark run as tall as the line).
        QImage after = f.Control->Widget()->grab().toImage();
        // Two pixels are cut off on each side, so that the cell's border lines do not count as
        // ink.
        QRect inner = cellRect.adjusted(2, 2, -2, -2);
        auto dark = [](const QImage& Image, int X, int Y) { return qGray(Image.pixel(X, Y)) < 128; };
        // Finds the caret by comparing the two pictures. A column is the caret's when the pixels
        // that are dark only after opening number at least the text height less 2. The editor's
        // DocumentHeight counts the top and bottom padding, which are therefore subtracted.
        // Letters that stay in place are dark in both pictures and add nothing.
        std::set<int> caretColumns;
        for (int x = inner.left(); x <= inner.right(); ++x) {
            int run = 0;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                run += dark(after, x, y) && !dark(before, x, y);
            if (run >=
                editor->EditData()->DocumentHeight - cell.PaddingOf(rvcsTop) - cell.PaddingOf(rvcsBottom) - 2)
                caretColumns.insert(x);
        }
        EXPECT_LE(caretColumns.size(), 2u);
        // The smallest rectangle around all dark pixels. The box starts as a null QRect, and
        // uniting that with a pixel gives just the pixel. The caret's columns are left out of both
        // pictures, so the two boxes cover the same columns.
        auto ink = [&](const QImage& Image) {
            QRect box;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x)
                    if (!caretColumns.count(x) && dark(Image, x, y)) box |= QRect(x, y, 1, 1);
            return box;
        };
        QRect inkBefore = ink(before), inkAfter = ink(after);
        // Without ink in the first picture the comparisons below would be between empty boxes and
        // would say nothing.
        ASSERT_FALSE(inkBefore.isEmpty());
        EXPECT_EQ(inkAfter.top(), inkBefore.top());
        EXPECT_EQ(inkAfter.bottom(), inkBefore.bottom());
        EXPECT_NEAR(inkAfter.left(), inkBefore.left(), 1);
        f.Table->DestroyInplaceEditor(true);
        EXPECT_EQ(f.Grid(), "a b|b2|b3 c d");
        f.ExpectSound("after closing");
    }
}

// "before", the table, "after" in one line of the host's items.
std::string HostText(const TCustomRVData& Data) {
    std::string out;
    // The table is written as "[table]" instead of its empty text, so a table that vanished cannot
    // be mistaken for an empty text item.
    for (int i = 0; i < Data.ItemCount(); ++i)
        out +=
            (i ? "|" : "") + (dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)) ? std::string("[table]")
                                                                                     : Data.GetItemText(i));
    return out;
}

TEST(RVTableInplaceEdit, AnOpenCellIsTheActiveEditorOfItsHost) {
    using TLog = std::vector<std::string>;
    struct TCellCase {
        const char* Name;
        std::function<void(TInplaceFixture&, TLog&)> Act;
        // What the application heard and the case noted, then the text of
        // the open cell (or the grid once it closed) and the host's items.
        const char* Expected;
    } cases[] = {
        {"the root and the active editor",
         [](TInplaceFixture& f, TLog& Log) {
             // Each case writes its own findings to Log in the order it makes them; in the final
             // string they come before the events that were heard.
             Log.push_back(f.Control->GetActiveEditor() == f.Editor() ? "active cell" : "active?");
             Log.push_back(f.Editor()->GetRootEditor() == f.Control ? "root host" : "root?");
             Log.push_back(f.Editor()->GetActiveEditor() == f.Editor() ? "own active" : "own?");
         },
         "active cell,root host,own active / c / before|[table]|after"},
        {"typing in the cell is heard as a caret move", [](TInplaceFixture& f, TLog&) { f.Type("x"); },
         "caret / xc / before|[table]|after"},
        {"the host's insertion goes into the cell",
         [](TInplaceFixture& f, TLog&) { f.Control->InsertText("XYZ"); },
         "caret / XYZc / before|[table]|after"},
        {"a style set on the host is the cell's, announced by the host",
         [](TInplaceFixture& f, TLog& Log) {
             f.Control->SetCurTextStyleNo(1);
             Log.push_back("host " + std::to_string(f.Control->CurTextStyleNo()) + " cell " +
                           std::to_string(f.Editor()->EditData()->CurrentTextStyle));
         },
         "host 1 cell 1,text style by host / c / before|[table]|after"},
        {"Ctrl+V in the cell asks the host's paste event",
         [](TInplaceFixture& f, TLog&) { f.Key(Qt::Key_V, Qt::ControlModifier); },
         "caret,paste by host / c / before|[table]|after"},
        {"deleting the selection deletes the cell's",
         [](TInplaceFixture& f, TLog&) {
             f.Editor()->SelectAll();
             f.Control->DeleteSelection();
         },
         "caret / . / before|[table]|after"},
        {"clearing undo clears the cell's too",
         [](TInplaceFixture& f, TLog& Log) {
             f.Type("x");
             f.Control->ClearUndo();
             Log.push_back(f.Control->CanUndo() || f.Editor()->CanUndo() ? "can undo" : "nothing to undo");
         },
         "nothing to undo,caret / xc / before|[table]|after"},
        {"a cell's page break cannot be removed",
         [](TInplaceFixture& f, TLog& Log) {
             f.Control->RemoveCurrentPageBreak();
             Log.push_back("beeps " + std::to_string(f.Control->BeepCount));
         },
         "beeps 1 / c / before|[table]|after"},
        {"undo in the cell goes back in the order of the edits",
         [](TInplaceFixture& f, TLog& Log) {
             // The newest edit is undone first, wherever it was made. The colour came after the
             // "x", so Ctrl+Z in the cell closes the cell and takes the colour back: the log has
             // "xc" in the grid and no " red". The host's next undo then reaches the typing, opens
             // the cell again and leaves "c".
             f.Type("x");
             // The host records while the cell is open.
             f.Table->SetCellColor(clRed, 0, 0);
             f.Key(Qt::Key_Z, Qt::ControlModifier);
             PumpTableForm();
             Log.push_back(f.Where() + " " + f.Grid() +
                           (f.Table->GetCell(0, 0)->Color == clRed ? " red" : ""));
             f.Control->Undo();
             PumpTableForm();
         },
         "host 1,1 a b xc d,caret / c / before|[table]|after"},
        {"undo in a cell that has none closes it and undoes the host",
         [](TInplaceFixture& f, TLog& Log) {
             // Cell (1, 0) is closed and opened again, so its editor starts without steps, while
             // the host has the colour as its latest. Ctrl+Z in the cell then has nothing to undo
             // there and goes on to the host.
             f.Table->DestroyInplaceEditor(true);
             f.Table->SetCellColor(clRed, 0, 0);
             f.Table->EditCell(1, 0);
             f.Key(Qt::Key_Z, Qt::ControlModifier);
             PumpTableForm();
             Log.push_back(f.Where() + (f.Table->GetCell(0, 0)->Color == clRed ? " red" : ""));
         },
         "host 1,1,caret / a b c d / before|[table]|after"},
    };
    for (const TCellCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInplaceFixture f;
        // Gives the style list a second text style, number 1, which the case that sets a style on
        // the host needs.
        f.Style->TextStyles().Add();
        // A set keeps each event once and in alphabetical order. It does not matter how often the
        // caret was reported or which event came first, so "caret" stands before "paste by host"
        // in the expected text.
        std::set<std::string> heard;
        f.Control->OnCaretMove = [&](TObject*) { heard.insert("caret"); };
        f.Control->OnCurTextStyleChanged = [&](TObject* Sender) {
            heard.insert(Sender == f.Control ? "text style by host" : "text style by cell");
        };
        f.Control->OnPaste = [&](TObject* Sender, bool& DoDefault) {
            heard.insert(Sender == f.Control ? "paste by host" : "paste by cell");
            // Stops the default paste. The case checks only who raises the event, and the cell's
            // text stays "c" whatever the clipboard holds.
            DoDefault = false;
        };
        f.Table->EditCell(1, 0);
        ASSERT_TRUE(f.Editor());
        PumpTableForm();
        // Opening the cell may itself be reported as a caret move, so only what follows from the
        // case's own action is kept.
        heard.clear();
        TLog log;
        c.Act(f, log);
        std::string got;
        for (const std::string& s : log)
            got += (got.empty() ? "" : ",") + s;
        for (const std::string& s : heard)
            got += (got.empty() ? "" : ",") + s;
        // The middle part is the open cell's text, or "." when that is empty. When the action
        // closed the cell it is the whole grid, so the expected string also tells whether a cell
        // is still open.
        got += " / " + (f.Editor() ? (JoinedItemTexts(*f.Editor()->EditData()).empty()
                                          ? std::string(".")
                                          : JoinedItemTexts(*f.Editor()->EditData()))
                                   : f.Grid());
        got += " / " + HostText(f.Data());
        EXPECT_EQ(got, c.Expected);
        f.ExpectSound("after the case");
    }
}

TEST(RVTableInplaceEdit, CellsSelectedAndDeselectedAreHeardAsCaretMoves) {
    TInplaceFixture f;
    int moves = 0;
    f.Control->OnCaretMove = [&](TObject*) { ++moves; };
    f.Table->SelectRows(0, 1);
    ASSERT_EQ(f.Data().PartialSelectedItem, f.Table);
    EXPECT_EQ(moves, 1);
    f.Control->Deselect();
    EXPECT_EQ(f.Data().PartialSelectedItem, nullptr);
    EXPECT_EQ(moves, 2);
    // Clearing the document says nothing of the cells it drops.
    f.Table->SelectRows(0, 1);
    // The selection on the line before counts as a move of its own, so the counter is reset to see
    // only what ClearDocument reports.
    moves = 0;
    f.Control->ClearDocument();
    EXPECT_EQ(moves, 0);
}

// The host's Deselect takes away what hid its caret: a picture selected in
// an open cell (the cell closes with its handles), cells selected with the
// mouse; a change of direction closes an open cell as well.
TEST(RVTableInplaceEdit, DeselectDropsWhatHidTheCaretInATable) {
    // Waits for the caret instead of looking once, because it need not be on the screen at the
    // moment Deselect returns.
    auto caretShown = [](TInplaceFixture& f) {
        return QTest::qWaitFor([&] { return !f.Control->ShownCaret().IsEmpty(); },
                               PatientMs(std::chrono::seconds(10)));
    };
    {
        SCOPED_TRACE("a picture selected in an open cell");
        TInplaceFixture f;
        auto picture = std::make_unique<TRVGraphicItemInfo>(f.Table->GetCell(0, 0));
        picture->Image = std::make_unique<TRVBitmapImage>(30, 20);
        // The picture becomes item 1 of the cell, behind the text "a". The document is then
        // formatted again, as the table was laid out without it.
        f.Table->GetCell(0, 0)->AddItemAsIs("", std::move(picture));
        f.Control->FormatDocument();
        f.Table->EditCell(0, 0);
        PumpTableForm();
        ASSERT_TRUE(f.Editor());
        // From offset 0 to offset 1 of item 1, that is from just before to just after the picture.
        // This selects it alone, which brings up its handles and hides the caret.
        f.Editor()->SetSelectionBounds(1, 0, 1, 1);
        PumpTableForm();
        ASSERT_TRUE(f.Editor()->EditData()->Resizer) << "the picture's handles";
        EXPECT_TRUE(f.Editor()->ShownCaret().IsEmpty());
        f.Control->Deselect();
        PumpTableForm();
        EXPECT_EQ(f.Editor(), nullptr);
        EXPECT_EQ(f.Control->ActiveSubDocument(), nullptr);
        // One entry without " quiet": Deselect closed the cell once and in the normal way.
        EXPECT_EQ(f.EndEdits, (std::vector<std::string>{"0,0"}));
        EXPECT_TRUE(caretShown(f));
        f.ExpectSound("after Deselect");
    }
    {
        SCOPED_TRACE("cells selected with the mouse");
        TInplaceFixture f;
        QTest::mousePress(f.Control->Widget(), Qt::LeftButton, Qt::NoModifier, f.InCell(0, 0, 2));
        PumpTableForm();
        QTest::mouseMove(f.Control->Widget(), f.InCell(0, 1, 20));
        PumpTableForm();
        QTest::mouseRelease(f.Control->Widget(), Qt::LeftButton, Qt::NoModifier, f.InCell(0, 1, 20));
        PumpTableForm();
        ASSERT_TRUE(f.Table->IsCellSelected(0, 1));
        EXPECT_TRUE(f.Control->ShownCaret().IsEmpty());
        f.Control->Deselect();
        EXPECT_FALSE(f.Table->IsCellSelected(0, 1));
        EXPECT_TRUE(caretShown(f));
        f.ExpectSound("after Deselect");
    }
    {
        SCOPED_TRACE("the direction changed");
        TInplaceFixture f;
        f.Table->EditCell(1, 1);
        PumpTableForm();
        ASSERT_TRUE(f.Editor());
        f.Control->SetBiDiMode(rvbdRightToLeft);
        PumpTableForm();
        EXPECT_EQ(f.Editor(), nullptr);
        EXPECT_EQ(f.Control->ActiveSubDocument(), nullptr);
        EXPECT_EQ(f.Grid(), "a b c d");
        f.ExpectSound("after the change");
    }
}

TEST(RVTableInplaceEdit, CtrlDownInACellScrollsItsHost) {
    TInplaceFixture f;
    // The 60 lines make the document higher than the form; without them there would be nothing to
    // scroll and the position could not change.
    for (int i = 0; i < 60; ++i)
        f.Data().AddTextItem("line", 0, 0);
    f.Control->FormatDocument();
    PumpTableForm();
    f.Table->EditCell(1, 0);
    int before = f.Control->VScrollPosition();
    f.Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(f.Control->VScrollPosition(), before + 1);
    EXPECT_EQ(f.Where(), "1,0");
}

// Ctrl+A selects the whole document, with a cell open or not, and Page
// Down and Page Up in an open cell page the document the table stands in,
// as they do outside the table: 40 lines, the table, 80 lines.
TEST(RVTableInplaceEdit, CtrlAAndThePageKeysActOnTheHostFromAnOpenCell) {
    // The 40 lines above the table make it item 40 and leave a page to go up, and the 80 lines
    // below leave one to go down. The table is added between the two loops, and Show formats
    // everything once at the end.
    struct TPagingForm : TTableForm<TZoroZudoEdit> {
        TPagingForm() : TTableForm(MakePlainStyle()) {
            for (int i = 0; i < 40; ++i)
                Control->RVData()->AddTextItem("above " + IntToStr(i), 0, 0);
            AddTable(100, [](TRVTableCellData& Cell, int Row, int Col) {
                Cell.AddTextItem(AnsiString(1, char('a' + Row * 2 + Col)), 0, 0);
            });
            for (int i = 0; i < 80; ++i)
                Control->RVData()->AddTextItem("below " + IntToStr(i), 0, 0);
            Show();
        }
        TRVEditRVData& Data() const { return *Control->EditData(); }
    };
    struct TCase {
        const char* Name;
        bool Open;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
    } cases[] = {
        {"Ctrl+A in the host", false, Qt::Key_A, Qt::ControlModifier},
        {"Ctrl+A in an open cell", true, Qt::Key_A, Qt::ControlModifier},
        {"Page Down in an open cell", true, Qt::Key_PageDown, Qt::NoModifier},
        {"Page Up in an open cell", true, Qt::Key_PageUp, Qt::NoModifier},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPagingForm f;
        const int tableNo = f.Data().GetItemNo(f.Table);
        int left = 0, top = 0;
        f.Data().GetItemCoords(tableNo, left, top);
        // ScrollTo counts in scroll steps, not pixels, so the table's top is divided by the height
        // of a step; std::max keeps a step of 0 from dividing by zero. The table is then at the
        // top of the view, with text to page to on both sides.
        f.Control->ScrollTo(top / std::max(1, f.Control->VSmallStep()));
        PumpTableForm();
        if (c.Open) {
            f.Table->EditCell(0, 0);
            ASSERT_NE(f.Table->InplaceEditor, nullptr);
        }
        const int before = f.Data().GetVOffs();
        QWidget* target = c.Open ? dynamic_cast<TRVTableInplaceEdit*>(f.Table->InplaceEditor)->Widget()
                                 : f.Control->Widget();
        QTest::keyClick(target, c.Key, c.Modifiers);
        PumpTableForm();
        EXPECT_EQ(f.Table->InplaceEditor, nullptr) << "no cell stays open";
        if (c.Key == Qt::Key_A) {
            int from = 0, fromOffs = 0, to = 0, toOffs = 0;
            f.Control->GetSelectionBounds(from, fromOffs, to, toOffs);
            const int last = f.Data().ItemCount() - 1;
            // The selection may run in either direction, so both pairs are put in order before
            // they are compared with the first and the last item. The offsets on the next lines
            // are treated alike.
            EXPECT_EQ(std::minmax(from, to), std::minmax(0, last));
            EXPECT_EQ(std::minmax(fromOffs, toOffs),
                      std::minmax(f.Data().ItemStartOffset(0), f.Data().ItemEndOffset(last)));
        } else if (c.Key == Qt::Key_PageDown) {
            EXPECT_GT(f.Data().GetVOffs(), before) << "the host paged down";
            EXPECT_GT(f.Data().GetCaretItemNo(), tableNo) << "the caret below the table";
        } else {
            EXPECT_LT(f.Data().GetVOffs(), before) << "the host paged up";
            EXPECT_LT(f.Data().GetCaretItemNo(), tableNo) << "the caret above the table";
        }
        EXPECT_EQ(CheckTableInvariants(*f.Table), "");
        EXPECT_EQ(CheckEditInvariants(f.Data()), "");
    }
}

TEST(RVTableInplaceEdit, RandomStepsWithACellOpenStaySoundAndUndoToTheStart) {
    // The seed is fixed, so a failing run can be repeated with the same steps.
    std::mt19937 random(20261212);
    auto pick = [&](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random); };
    for (int round = 0; round < 6; ++round) {
        TInplaceFixture f;
        const std::string start = f.Grid() + " / " + HostText(f.Data());
        std::string trail;
        for (int step = 0; step < 24; ++step) {
            // The last step may have closed the cell, for example by an undo that went to the host
            // or by the caret leaving the table. The row is picked from the current row count
            // because Tab in the last cell appends rows; no step changes the two columns.
            if (!f.Editor()) f.Table->EditCell(pick(0, f.Table->RowCount() - 1), pick(0, 1));
            ASSERT_TRUE(f.Editor()) << trail;
            std::string what;
            switch (pick(0, 7)) {
            case 0:
                what = "type";
                f.Type(pick(0, 1) ? "ab" : "x y");
                break;
            case 1:
                what = "backspace";
                f.Key(Qt::Key_Backspace);
                break;
            case 2:
                what = "enter";
                f.Key(Qt::Key_Return);
                break;
            case 3:
                what = "host inserts";
                // Goes through the host although a cell is open, so the text must land in the
                // cell. "P\nQ" also splits the paragraph there.
                f.Control->InsertText(pick(0, 1) ? "XY" : "P\nQ");
                break;
            case 4:
                what = "undo in the cell";
                f.Key(Qt::Key_Z, Qt::ControlModifier);
                break;
            case 5:
                what = "next cell";
                f.Key(Qt::Key_Tab);
                break;
            case 6:
                what = "cell colour";
                f.Table->SetCellColor(pick(0, 1) ? clRed : clBlue, 0, pick(0, 1));
                break;
            case 7:
                what = "caret";
                f.Key(pick(0, 1) ? Qt::Key_Left : Qt::Key_End);
                break;
            }
            PumpTableForm();
            // The steps taken so far, shown with any failure, so that the sequence that led to it
            // can be read from the output.
            trail += what + ", ";
            SCOPED_TRACE(trail);
            f.ExpectSound(what.c_str());
            if (TRVTableInplaceEdit* editor = f.Editor()) {
                EXPECT_EQ(CheckEditInvariants(*editor->EditData()), "");
                EXPECT_EQ(f.Control->GetActiveEditor(), editor);
            }
        }
        SCOPED_TRACE(trail);
        // Undoes until the host has nothing left. The limit of 200 turns an undo that never runs
        // out into a failed comparison below instead of a test that hangs.
        for (int guard = 0; guard < 200 && f.Control->CanUndo(); ++guard) {
            f.Control->Undo();
            PumpTableForm();
        }
        // The last undo may have left a cell open, which Grid would show as "."; closing it gives
        // the items back before the comparison with the start. Grid lists every row, so rows
        // appended by Tab must be gone too.
        f.Table->DestroyInplaceEditor(true);
        PumpTableForm();
        f.ExpectSound("everything undone");
        EXPECT_EQ(f.Grid() + " / " + HostText(f.Data()), start);
    }
}

// Searching a host that holds a table: a match in a cell opens that cell and
// is selected in its editor; from an open cell the search goes on through the
// table's other cells and past the table; a search that finds nothing leaves
// the open cell as it was.
TEST(RVTableInplaceEdit, SearchingOpensTheCellOfAMatchAndGoesOnFromAnOpenCell) {
    struct TSearchCase {
        const char* Name;
        int OpenRow, OpenCol; // -1: none open, the caret at the host's start
        const char* Text;
        bool Forward, FromEdge;
        // "row,col" of the open cell (or "host") and the selection there as
        // "item:offset-item:offset", the caret's end last; "" when not found.
        const char* Found;
    };
    // Offsets in a text item start at 1 and the end is the position behind the last character, so
    // "0:1-0:2" is the one letter of a cell. In "after", "ft" takes characters 2 and 3, which
    // gives "2:2-2:4". A backward match ends at its start, as in "0:4-0:1" for "bef". The search
    // for "C" finds "c", so case is ignored unless asked for.
    const TSearchCase cases[] = {
        {"from the host into a cell", -1, -1, "C", true, false, "1,0 0:1-0:2"},
        {"backward from the end into the last cell", -1, -1, "d", false, true, "1,1 0:2-0:1"},
        {"from an open cell to a later cell", 0, 0, "b", true, false, "0,1 0:1-0:2"},
        {"from an open cell past the table", 1, 1, "ft", true, false, "host 2:2-2:4"},
        {"backward from an open cell to the host before the table", 0, 0, "bef", false, false,
         "host 0:4-0:1"},
        {"from the edge while a cell is open", 1, 0, "a", true, true, "0,0 0:1-0:2"},
        {"nothing found", 0, 1, "zz", true, false, ""},
    };
    for (const TSearchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInplaceFixture f;
        if (c.OpenRow >= 0) {
            f.Table->EditCell(c.OpenRow, c.OpenCol);
            PumpTableForm();
            ASSERT_TRUE(f.Editor());
        }
        const std::string before = f.Where();
        TRVTextSearchOptions options;
        options.Forward = c.Forward;
        options.FromEdge = c.FromEdge;
        const bool found = f.Control->SearchText(RVItemTextToWide(c.Text, 0, 1251), options);
        PumpTableForm();
        // An empty Found stands for a search that must fail. Then only the place is compared: the
        // same cell has to be open as before.
        EXPECT_EQ(found, *c.Found != 0);
        if (!found) {
            EXPECT_EQ(f.Where(), before);
            continue;
        }
        int row, col;
        TRVEditRVData& doc = f.Table->GetEditedCell(row, col) ? *f.Editor()->EditData() : f.Data();
        std::string where = row >= 0 ? std::to_string(row) + "," + std::to_string(col) : "host";
        int s = 0, so = 0, e = 0, eo = 0;
        // The bounds are read in the direction of the selection and not sorted, so a backward
        // match shows its caret at the front.
        if (doc.SelectionExists()) doc.GetSelectionBounds(s, so, e, eo, false);
        EXPECT_EQ(where + " " + std::to_string(s) + ":" + std::to_string(so) + "-" + std::to_string(e) + ":" +
                      std::to_string(eo),
                  c.Found);
        EXPECT_EQ(f.Control->GetActiveEditor()->EditData(), &doc);
        f.ExpectSound(c.Name);
    }
}

// With a cell open the host's smart-popup button goes to the item at the
// cell editor's caret, at the same place on screen as the item's corner.
TEST(RVTableInplaceEdit, TheSmartPopupOfAnOpenCellStandsAtItsCaretItem) {
    TInplaceFixture f;
    f.Table->EditCell(1, 1);
    PumpTableForm();
    ASSERT_TRUE(f.Editor());
    // Asked for on the cell's editor, but the button is then looked up on the host: the host owns
    // the one button, which points to the cell's document and item.
    f.Editor()->ShowSmartPopup();
    TRVSmartPopupButton* button = f.Control->SmartPopupButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(f.Editor()->SmartPopupButton(), button) << "the root document's";
    EXPECT_EQ(button->Parent(), f.Control);
    TRVEditRVData& cell = *f.Editor()->EditData();
    EXPECT_EQ(button->RVData, &cell);
    EXPECT_EQ(button->Item, cell.GetItem(cell.GetCaretItemNo()));
    // The last drawn piece of the item at the caret, whose bottom right corner is where the button
    // goes. For text wrapped over several lines this is the piece on the last line.
    const TRVDrawLineInfo& d = *cell.DrawItems[cell.GetItemLastDrawItem(cell.GetCaretItemNo())];
    const TPoint corner = f.Editor()->ClientToScreen(
        TPoint{d.Left + d.Width - cell.GetHOffs(), d.Top + d.Height - cell.GetVOffs()});
    // The button is placed within the host and the item within the cell's editor. Both points are
    // turned into screen coordinates, the only ones in which they can be compared.
    EXPECT_EQ(f.Control->ClientToScreen(TPoint{button->Left(), button->Top()}), corner);
    f.Table->DestroyInplaceEditor(true);
    PumpTableForm();
    EXPECT_EQ(CheckEditInvariants(f.Data()), "");
}

// In an open cell too, Left and Right across a wrap that falls between two
// text items of one word (a bold "abc" and a word wider than the cell) move
// the caret by a character, and Shift with them selects one.
TEST(RVTableInplaceEdit, AStepAcrossAWrapBetweenTwoItemsOfAWordMovesInTheText) {
    auto style = MakePlainStyle();
    style->TextStyles().Add()->Style = TFontStyles(fsBold);
    TTableForm<TZoroZudoEdit> f(std::move(style));
    // The -1 puts the long word into the same paragraph as "abc", where 0 would start a new one.
    // The two items thus form one word without a space, and the 60 px column is too narrow for it.
    f.AddTable(60, [](TRVTableCellData& Cell, int, int) {
        Cell.AddTextItem("abc", 1, 0);
        Cell.AddTextItem("fghijklmnopqrstuvwxyzfghijklmnopqrstuvwxyz", 0, -1);
    });
    f.Show();
    f.Table->EditCell(0, 0);
    PumpTableForm();
    auto* editor = dynamic_cast<TRVTableInplaceEdit*>(f.Table->InplaceEditor);
    ASSERT_TRUE(editor);
    TRVEditRVData& cell = *editor->EditData();
    // Makes sure that the layout is the one the test is about: the second drawn piece belongs to
    // item 1 and starts a new line. If the word wrapped elsewhere, the positions below would mean
    // something else.
    ASSERT_GE(cell.DrawItems.Count(), 2);
    ASSERT_EQ(cell.DrawItems[1]->ItemNo, 1);
    ASSERT_TRUE(cell.DrawItems[1]->FromNewLine) << "the wrap falls between the items";
    // Returns the caret as "item:offset@piece". The piece is needed because the end of "abc" (0:4)
    // and the start of the next item (1:1) are one place in the text but lie on different lines.
    auto key = [&](Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(editor->Widget(), Key, Modifiers);
        PumpTableForm();
        return std::to_string(cell.GetCaretItemNo()) + ":" + std::to_string(cell.GetCaretItemOffset()) + "@" +
               std::to_string(cell.CurrentCharPos()->DrawItem);
    };
    cell.SetCaretAt(0, 3);
    EXPECT_EQ(key(Qt::Key_End), "0:4@0");
    // Right from the end of the first line passes the "f" and lands at 1:2. A stop at 1:1 would
    // change the line but not the place in the text. Left from 1:1 passes the "c" in the same way,
    // to 0:3.
    EXPECT_EQ(key(Qt::Key_Right), "1:2@1");
    EXPECT_EQ(key(Qt::Key_Home), "1:1@1");
    EXPECT_EQ(key(Qt::Key_Left), "0:3@0");
    EXPECT_EQ(key(Qt::Key_End), "0:4@0");
    EXPECT_EQ(key(Qt::Key_Right, Qt::ShiftModifier), "1:2@1");
    EXPECT_EQ(cell.GetSelText(false), "f");
    // Home drops the selection of "f" and puts the caret at the start of the second line, so that
    // Shift+Left has to cross the wrap and select the "c".
    key(Qt::Key_Home);
    EXPECT_EQ(key(Qt::Key_Left, Qt::ShiftModifier), "0:3@0");
    EXPECT_EQ(cell.GetSelText(false), "c");
    EXPECT_EQ(CheckEditInvariants(cell), "");
}
