// Keyboard focus through hyperlinks of a document and of its table's cells
// (Tab and Shift+Tab, the focus frame, Enter), a cell made the active
// sub-document and released again, the caret entering a table, the editor
// closed around a border drag, and the cell editor's events replayed by the
// root editor.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QTest>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/testing/TestCanvases.h"
#include "richtext/editor/control/RVTableFormFixture.h"
#include "richtext/editor/control/RVTableInplaceEdit.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVControlItem.h"

namespace {

// Text style 1 is a hyperlink.
std::unique_ptr<TRVStyle> MakeLinkStyle() {
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    // Add appends, so the link style gets index 1 only as long as the plain style brings exactly
    // one text style.
    style->TextStyles().Add()->Jump = true;
    return style;
}

// A control (a viewer or an editor) holding: link "L1", text, a 2 x 2
// table and link "L2". Cell (0, 0) is plain, (0, 1) holds link "c01",
// (1, 0) links "c10a" and "c10b" around plain text, (1, 1) is plain.
template <class TControl> struct TFocusFixture : TTableForm<TControl> {
    using TTableForm<TControl>::Control;
    using TTableForm<TControl>::Table;

    TFocusFixture() : TTableForm<TControl>(MakeLinkStyle()) {
        RegisterTableItemClass();
        // The items are numbered 0 "L1", 1 " text", 2 the table and 3 "L2"; the tests below use
        // these numbers directly.
        Data().AddTextItem("L1", 1, 0);
        Data().AddTextItem(" text", 0, -1);
        using TItems = std::initializer_list<std::pair<const char*, int>>;
        const TItems cells[2][2] = {{{{"plain", 0}}, {{"c01", 1}}},
                                    {{{"c10a", 1}, {" and ", 0}, {"c10b", 1}}, {{"plain", 0}}}};
        this->AddTable(150, [&](TRVTableCellData& Cell, int Row, int Col) {
            bool first = true;
            for (const auto& [text, styleNo] : cells[Row][Col]) {
                // Only a cell's first item starts a paragraph. Cell (1, 0) gets "c10a" with 0,
                // then " and " and "c10b" with -1, so its three items share one paragraph as items
                // 0, 1 and 2.
                Cell.AddTextItem(text, styleNo, first ? 0 : -1);
                first = false;
            }
        });
        Data().AddTextItem("L2", 1, 0);
        this->Show();
        // Showing the form focused the control and with it the first link.
        Data().Deselect(nullptr, false);
    }
    TZoroZudoRVData& Data() const { return *Control->RVData(); }
    // Where the focus is: "L1", "L2", "cell r,c text" or "none", with the
    // table's focus cell after "/" when it has one.
    std::string Focus() const {
        const TZoroZudoRVData& data = Data();
        std::string out = "none";
        // The focused item's number counts in the document that holds it, so the host and a cell
        // are told apart before the text is looked up. With no focused document the cast yields
        // null and the answer stays "none".
        if (data.TopLevelFocusedRVData == &data && data.TopLevelFocusedItemNo >= 0) {
            out = data.GetItemText(data.TopLevelFocusedItemNo);
        } else if (auto* cell = dynamic_cast<TRVTableCellData*>(data.TopLevelFocusedRVData)) {
            int row, col;
            Table->FindCell(cell, row, col);
            out = "cell " + std::to_string(row) + "," + std::to_string(col) + " " +
                  cell->GetItemText(data.TopLevelFocusedItemNo);
        }
        // Added whatever the first part says, so a focus cell the table failed to forget shows up,
        // for example as "none /1,0", and fails the comparison.
        if (Table->FocusRow >= 0)
            out += " /" + std::to_string(Table->FocusRow) + "," + std::to_string(Table->FocusCol);
        return out;
    }
};

using TViewerFocus = TFocusFixture<TZoroZudo>;
using TEditorFocus = TFocusFixture<TZoroZudoEdit>;

} // namespace

// Each step starts from the focus the one before left, beginning with none. Cells (0, 0) and (1,
// 1) have no links and are passed over, while both links of cell (1, 0) are visited before the
// focus leaves it. The sixth step wraps from "L2" to "L1", the seventh back from "L1" to "L2".
TEST(RVTableFocus, TabAndShiftTabWalkTheLinksOfTheDocumentAndItsCells) {
    TViewerFocus f;
    struct TStep {
        bool Backward;
        const char* Expected;
    };
    // The viewer is the form's only control: past either end the focus
    // comes round to the other end of the document.
    const TStep steps[] = {
        {false, "L1"},
        {false, "cell 0,1 c01 /0,1"},
        {false, "cell 1,0 c10a /1,0"},
        {false, "cell 1,0 c10b /1,0"},
        {false, "L2"},
        {false, "L1"},
        {true, "L2"},
        {true, "cell 1,0 c10b /1,0"},
        {true, "cell 1,0 c10a /1,0"},
        {true, "cell 0,1 c01 /0,1"},
        {true, "L1"},
        {true, "L2"},
    };
    int n = 0;
    for (const TStep& step : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        f.Data().FocusNextItem(step.Backward, rvfsSelf);
        EXPECT_EQ(f.Focus(), step.Expected);
    }
    // Leaving the table forgot the focused items of its cells.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(f.Table->GetCell(r, c)->FocusedItemNo, -1) << r << "," << c;
}

TEST(RVTableFocus, DeselectingForgetsTheFocusInsideTheTable) {
    TViewerFocus f;
    // Three steps lead over "L1" and "c01" to "c10a", inside the table.
    for (int i = 0; i < 3; ++i)
        f.Data().FocusNextItem(false, rvfsSelf);
    ASSERT_EQ(f.Focus(), "cell 1,0 c10a /1,0");
    f.Data().Deselect(nullptr, false);
    EXPECT_EQ(f.Focus(), "none");
    // The cell keeps a focused item of its own, which has to be reset along with the host's.
    EXPECT_EQ(f.Table->GetCell(1, 0)->FocusedItemNo, -1);
    f.Data().FocusNextItem(false, rvfsSelf);
    EXPECT_EQ(f.Focus(), "L1") << "the next Tab starts afresh";
}

TEST(RVTableFocus, ATableWithoutLinksHasNothingToFocus) {
    TViewerFocus f;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            f.Table->GetCell(r, c)->Clear();
            f.Table->GetCell(r, c)->AddTextItem("x", 0, 0);
        }
    // MoveFocus is told whether to go forward, the opposite sense of the flag that FocusNextItem
    // takes.
    for (bool forward : {true, false}) {
        TCustomRVFormattedData* data = nullptr;
        int itemNo = -1;
        // False means no link was found in that direction; the table must not be left with a focus
        // cell from the search.
        EXPECT_FALSE(f.Table->MoveFocus(forward, data, itemNo));
        EXPECT_EQ(f.Table->FocusRow, -1);
        EXPECT_EQ(f.Table->FocusCol, -1);
    }
}

TEST(RVTableFocus, AClickedLinkInACellBecomesTheFocusOfTheDocument) {
    TViewerFocus f;
    // What a cell does when the mouse gives its item the focus.
    f.Table->GetCell(1, 0)->FocusItem(2);
    // Item 2 of the cell is "c10b". The call was made on the cell alone, so this checks that the
    // focus reaches the host and the table as well.
    EXPECT_EQ(f.Focus(), "cell 1,0 c10b /1,0");
    // This 2 is the table's number in the host; that "c10b" is also item 2 of its cell is a
    // coincidence.
    EXPECT_EQ(f.Data().FocusedItemNo, 2) << "the host's focused item is the table";
    f.Data().FocusNextItem(false, rvfsSelf);
    // Cell (1, 1) has no link, so the step after the last link of cell (1, 0) leaves the table.
    EXPECT_EQ(f.Focus(), "L2") << "Tab goes on from the clicked link";
}

TEST(RVTableFocus, TabFromAControlInACellGoesOnFromThatCell) {
    struct TCase {
        bool Backward;
        const char* Expected;
    };
    // The button sits in the last cell. Forward, no link is left in the table and "L2" follows;
    // backward, the nearest link is the last one of cell (1, 0), "c10b".
    const TCase cases[] = {{false, "L2"}, {true, "cell 1,0 c10b /1,0"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Backward ? "Shift+Tab" : "Tab");
        TViewerFocus f;
        auto item = std::make_unique<TRVControlItemInfo>(f.Table->GetCell(1, 1));
        auto button = std::make_unique<TButton>(nullptr);
        button->SetBounds(0, 0, 60, 20);
        // Taken before the item receives the button, because the control itself is later handed
        // over as the starting point.
        TButton* control = button.get();
        item->Control = std::move(button);
        f.Table->GetCell(1, 1)->AddItem("button", std::move(item));
        f.Control->FormatDocument();
        PumpTableForm();
        // Clears any focus gained so far, so that the starting place can come only from the
        // button.
        f.Data().Deselect(nullptr, false);
        // The focus comes to the viewer from the button it holds.
        f.Data().FocusNextItem(c.Backward, rvfsOtherControl, control);
        EXPECT_EQ(f.Focus(), c.Expected);
    }
}

TEST(RVTableFocus, TheFocusFrameSurroundsTheFocusedLinkInItsCell) {
    TViewerFocus f;
    f.Data().FocusNextItem(false, rvfsSelf);
    f.Data().FocusNextItem(false, rvfsSelf);
    ASSERT_EQ(f.Focus(), "cell 0,1 c01 /0,1");
    TRecordingCanvas canvas;
    f.Data().PaintBuffered(canvas, Rect(0, 0, f.Control->ClientWidth(), f.Control->ClientHeight()));
    std::vector<AnsiString> texts = canvas.Calls("Text ");
    // Finds the recorded drawing of the link by its quoted text, to have the position at which it
    // was really painted.
    auto text = std::find_if(texts.begin(), texts.end(),
                             [](const AnsiString& Line) { return Line.find("'c01'") != AnsiString::npos; });
    ASSERT_NE(text, texts.end());
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(text->c_str(), "Text %d,%d", &x, &y), 2);
    std::vector<AnsiString> frames = canvas.Calls("Focus ");
    ASSERT_FALSE(frames.empty());
    int left = 0, top = 0, right = 0, bottom = 0;
    // The last recorded frame is compared; all four numbers must be read, or the checks below
    // would work with zeros.
    ASSERT_EQ(std::sscanf(frames.back().c_str(), "Focus %d,%d-%d,%d", &left, &top, &right, &bottom), 4);
    // One pixel around the link's drawing item, where its text was drawn.
    const TRVTableCellData& cell = *f.Table->GetCell(0, 1);
    ASSERT_GT(cell.DrawItems.Count(), 0);
    EXPECT_EQ(left, x - 1);
    // One pixel on each side: a text drawn at x 30 with a width of 20 needs a frame from 29 to 51,
    // which is 22 wide.
    EXPECT_EQ(right - left, cell.DrawItems[0]->Width + 2);
    // Vertically the frame only has to contain the text's y; its exact height is left open.
    EXPECT_LE(top, y);
    EXPECT_GT(bottom, y);
}

TEST(RVTableFocus, EnterRaisesTheJumpOfTheFocusedLink) {
    TViewerFocus f;
    std::vector<int> jumps;
    f.Control->OnJump = [&](TObject*, int Id) { jumps.push_back(Id); };
    // Runs before anything is focused, which must raise no jump at all.
    f.Data().ExecuteFocusedItem();
    EXPECT_TRUE(jumps.empty()) << "nothing focused";
    f.Data().FocusNextItem(false, rvfsSelf);
    f.Data().ExecuteFocusedItem();
    // The reported id is the link's JumpID shifted by the document's FirstJumpNo; item 0 is "L1".
    EXPECT_EQ(jumps, std::vector<int>({f.Data().FirstJumpNo + f.Data().GetItem(0)->JumpID}));
}

TEST(RVTableFocus, ACellMadeTheActiveSubDocumentOfAViewer) {
    TViewerFocus f;
    TRVTableCellData* cell = f.Table->GetCell(0, 1);
    // The cell is named by its row and column, not by a pointer.
    f.Table->ActivateSubDocument(TRVTableStoreSubRVData(0, 1));
    EXPECT_EQ(f.Data().GetActiveSubDocument(), cell);
    EXPECT_EQ(f.Data().GetActiveSubDocumentItem(), f.Table);
    EXPECT_EQ(f.Table->EditRow, 0);
    EXPECT_EQ(f.Table->EditCol, 1);
    EXPECT_EQ(f.Table->InplaceEditor, nullptr) << "a viewer opens no editor";
    // The host lets it go: the table forgets it.
    f.Table->ReleaseActiveCell();
    // Host and table each record the active cell, so both are checked after the release.
    EXPECT_EQ(f.Data().GetActiveSubDocument(), nullptr);
    EXPECT_EQ(f.Table->EditRow, -1);
}

TEST(RVTableFocus, ACellMadeTheActiveSubDocumentOfAnEditorOpensItsEditor) {
    TEditorFocus f;
    TRVTableCellData* cell = f.Table->GetCell(1, 0);
    // The cell's selection comes back in the editor's document.
    cell->SetSelectionBounds(0, 1, 0, 3);
    f.Table->ActivateSubDocument(TRVTableStoreSubRVData(1, 0));
    auto* editor = dynamic_cast<TRVTableInplaceEdit*>(f.Table->InplaceEditor);
    ASSERT_TRUE(editor);
    EXPECT_EQ(f.Control->ActiveSubDocument(), cell);
    // While the editor is open, the cell's items are found in the editor's document.
    EXPECT_EQ(JoinedItemTexts(*editor->EditData()), "c10a| and |c10b");
    int s, e, so, eo;
    editor->EditData()->GetSelectionItemBounds(s, e, so, eo, true);
    // The bounds come back as both items and then both offsets. They are reordered here to item,
    // offset, item, offset, the order SetSelectionBounds takes.
    EXPECT_EQ(std::vector<int>({s, so, e, eo}), std::vector<int>({0, 1, 0, 3}));
    int hs, he, hso, heo;
    f.Data().GetSelectionItemBounds(hs, he, hso, heo, true);
    // Both ends are at offset 1 of item 2, the table: an empty selection right behind it.
    EXPECT_EQ(std::vector<int>({hs, hso, he, heo}), std::vector<int>({2, 1, 2, 1}))
        << "the host's caret after the table";

    // The active cell again changes nothing, not even its selection.
    editor->EditData()->SetSelectionBounds(2, 1, 2, 2);
    f.Table->ActivateSubDocument(TRVTableStoreSubRVData(1, 0));
    // The same object, so the editor was not closed and opened again.
    EXPECT_EQ(f.Table->InplaceEditor, editor);
    editor->EditData()->GetSelectionItemBounds(s, e, so, eo, true);
    EXPECT_EQ(std::vector<int>({s, so, e, eo}), std::vector<int>({2, 1, 2, 2}));
    EXPECT_TRUE(f.Table->ActiveCellHasSelection());

    // Another cell: the first gets its items back.
    f.Table->ActivateSubDocument(TRVTableStoreSubRVData(0, 1));
    // Lets events posted by the change of editors run before the outcome is examined.
    PumpTableForm();
    ASSERT_TRUE(f.Table->InplaceEditor);
    EXPECT_EQ(f.Table->EditRow, 0);
    EXPECT_EQ(f.Table->EditCol, 1);
    EXPECT_EQ(f.Control->ActiveSubDocument(), f.Table->GetCell(0, 1));
    EXPECT_EQ(JoinedItemTexts(*cell), "c10a| and |c10b");
    // The question concerns the cell active now, (0, 1); the selection made in the first cell's
    // editor must not carry over.
    EXPECT_FALSE(f.Table->ActiveCellHasSelection());

    // Deactivating closes the editor with the items back in their cell.
    f.Table->DeactivateSubDocument();
    PumpTableForm();
    EXPECT_EQ(f.Table->InplaceEditor, nullptr);
    EXPECT_EQ(f.Table->EditRow, -1);
    EXPECT_EQ(JoinedItemTexts(*f.Table->GetCell(0, 1)), "c01");
    // The check returns a text, and an empty one means that it found nothing to report.
    EXPECT_EQ(CheckTableInvariants(*f.Table), "");
}

TEST(RVTableFocus, ReleasingTheActiveCellOfAnEditorClosesItsEditor) {
    TEditorFocus f;
    f.Table->EditCell(1, 1);
    ASSERT_TRUE(f.Table->InplaceEditor);
    // For a viewer this call only has to forget the cell. Here an editor is open as well, and it
    // must close and hand the items back.
    f.Table->ReleaseActiveCell();
    PumpTableForm();
    EXPECT_EQ(f.Table->InplaceEditor, nullptr);
    EXPECT_EQ(f.Control->ActiveSubDocument(), nullptr);
    EXPECT_EQ(JoinedItemTexts(*f.Table->GetCell(1, 1)), "plain");
    EXPECT_EQ(CheckTableInvariants(*f.Table), "");
}

TEST(RVTableFocus, TheCaretEntersTheTableFromEachSide) {
    struct TCase {
        const char* Name;
        int From;
        int Coord; // -1: a point left of every column
        bool Entered;
        const char* Where; // "row,col start|end"
    };
    // Sides are coded 0 left, 1 right, 2 above and 3 below. From the right the caret lands in the
    // last cell although the coordinate lies in the first column, so there it does not choose the
    // column; from above and below it does.
    const TCase cases[] = {
        {"from the left", 0, 0, true, "0,0 start"},
        {"from the right", 1, 0, true, "1,1 end"},
        {"from above, second column", 2, 1, true, "0,1 start"},
        {"from below, first column", 3, 0, true, "1,0 end"},
        {"from above, no column there", 2, -1, false, ""},
        {"an unknown side", 9, 0, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFocus f;
        const TRVTableItemFormattingInfo& L = f.Table->FormatInfo;
        // Turns a column number into a point two pixels inside that column's left edge: a column
        // starting at 80 gives 82. -1 is handled apart, since it cannot serve as an index, and
        // gives a point one pixel left of the first column.
        int coord = c.Coord < 0 ? L.ColLeftList[0] - 1 : L.ColLeftList[std::size_t(c.Coord)] + 2;
        EXPECT_EQ(f.Table->EnterItem(c.From, coord), c.Entered);
        auto* editor = dynamic_cast<TRVTableInplaceEdit*>(f.Table->InplaceEditor);
        if (!c.Entered) {
            EXPECT_EQ(editor, nullptr);
            // No editor was opened, so there is no caret to examine.
            continue;
        }
        ASSERT_TRUE(editor);
        TRVEditRVData& doc = *editor->EditData();
        int last = doc.ItemCount() - 1;
        // The end is the end of the last item, which in cell (1, 0) is "c10b", item 2. Any other
        // caret position is labelled "start".
        bool atEnd = doc.GetCaretItemNo() == last && doc.GetCaretItemOffset() == doc.ItemEndOffset(last);
        std::string where =
            std::to_string(editor->Row) + "," + std::to_string(editor->Col) + (atEnd ? " end" : " start");
        EXPECT_EQ(where, c.Where);
    }
    TEditorFocus f;
    // The complement is computed as an int, so it is cast back to the width of Options; only the
    // editing bit is cleared.
    f.Table->Options &= uint16_t(~rvtoEditing);
    EXPECT_FALSE(f.Table->EnterItem(0, 0)) << "not editable";
}

TEST(RVTableFocus, TheCaretKeysOfTheHostEnterTheTable) {
    struct TCase {
        const char* Name;
        int ItemNo, Offset; // the host's caret before the key
        std::function<bool(TRVEditRVData&)> Move;
        const char* Where;
    };
    // The table is item 2, with offset 0 before it and 1 after it. Text offsets begin at 1, so in
    // "L2" 1 is the start and 3 the end. From the end, Up meets the first column and enters cell
    // (1, 0); from the start the caret is left of every column and no cell opens.
    const TCase cases[] = {
        {"Right before the table", 2, 0, [](TRVEditRVData& D) { return D.MoveCaretRight(false, false); },
         "0,0"},
        {"Left after the table", 2, 1, [](TRVEditRVData& D) { return D.MoveCaretLeft(false, false); }, "1,1"},
        {"Down from the line above", 1, 4, [](TRVEditRVData& D) { return D.MoveCaretDown(false, false); },
         "0,0"},
        {"Up from the line below", 3, 3, [](TRVEditRVData& D) { return D.MoveCaretUp(false, false); }, "1,0"},
        {"Up from the line's start, left of every column", 3, 1,
         [](TRVEditRVData& D) { return D.MoveCaretUp(false, false); }, "none"},
        {"Shift+Right selects past it", 2, 0, [](TRVEditRVData& D) { return D.MoveCaretRight(true, false); },
         "none"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new form for each case, so that a cell opened by one key cannot affect the next.
        TEditorFocus f;
        TRVEditRVData& data = *f.Control->EditData();
        data.SetCaretAt(c.ItemNo, c.Offset);
        c.Move(data);
        int row, col;
        // The call comes first in the condition and sets row and col, which are read only when it
        // returned a cell.
        std::string where = f.Table->GetEditedCell(row, col) ? std::to_string(row) + "," + std::to_string(col)
                                                             : std::string("none");
        EXPECT_EQ(where, c.Where);
    }
}

TEST(RVTableFocus, TheEditorClosesForABorderDragAndOpensAgainWithItsSelection) {
    TEditorFocus f;
    f.Table->EditCell(1, 0);
    auto* editor = dynamic_cast<TRVTableInplaceEdit*>(f.Table->InplaceEditor);
    ASSERT_TRUE(editor);
    // While it selects over cells it must stay.
    editor->CellSelectingFlag = true;
    // The refusal has to leave everything as it was: the same editor stays open and no position is
    // saved.
    EXPECT_THROW(f.Table->SuspendInplaceEditor(), ERVTableInplaceError);
    EXPECT_EQ(f.Table->InplaceEditor, editor);
    EXPECT_FALSE(f.Table->SavedEditPos.Valid);
    editor->CellSelectingFlag = false;

    // Reaches from inside the first link to inside the last, so item numbers as well as offsets
    // have to survive the closing.
    editor->EditData()->SetSelectionBounds(0, 2, 2, 3);
    f.Table->SuspendInplaceEditor();
    PumpTableForm();
    EXPECT_EQ(f.Table->InplaceEditor, nullptr);
    // The saved position stays valid until ResumeInplaceEditor uses it up.
    EXPECT_TRUE(f.Table->SavedEditPos.Valid);
    EXPECT_EQ(JoinedItemTexts(*f.Table->GetCell(1, 0)), "c10a| and |c10b");

    f.Table->ResumeInplaceEditor();
    // The editor was destroyed by the suspension, so the old pointer is dead and the new one is
    // fetched from the table.
    editor = dynamic_cast<TRVTableInplaceEdit*>(f.Table->InplaceEditor);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(f.Table->SavedEditPos.Valid);
    EXPECT_EQ(editor->Row, 1);
    EXPECT_EQ(editor->Col, 0);
    int s, e, so, eo;
    editor->EditData()->GetSelectionItemBounds(s, e, so, eo, true);
    EXPECT_EQ(std::vector<int>({s, so, e, eo}), std::vector<int>({0, 2, 2, 3}));
    f.Table->ResumeInplaceEditor();
    EXPECT_EQ(f.Table->InplaceEditor, editor) << "nothing saved: nothing happens";
}

TEST(RVTableFocus, TheCellEditorsEventsFireOnTheRootEditorLater) {
    TEditorFocus f;
    std::vector<std::string> events;
    // Marks a jump whose sender is not the root editor, so an event passed on with the cell editor
    // as sender fails the final comparison.
    f.Control->OnJump = [&](TObject* Sender, int Id) {
        events.push_back("jump " + std::to_string(Id) + (Sender == f.Control ? "" : " elsewhere"));
    };
    f.Control->OnRVDblClick = [&](TObject*, const AnsiString& Word, int Style) {
        events.push_back("dblclick " + std::string(Word) + " " + std::to_string(Style));
    };
    f.Table->EditCell(0, 1);
    auto* editor = dynamic_cast<TRVTableInplaceEdit*>(f.Table->InplaceEditor);
    ASSERT_TRUE(editor);
    // The cell's link "c01", numbered as when the cell is closed: after "L1",
    // before "L2".
    editor->InplaceData().DoJump(editor->EditData()->FirstJumpNo);
    editor->InplaceData().DoRVDblClick("c01", 1);
    EXPECT_TRUE(events.empty()) << "posted, not fired inside the editor's handler";
    // The editor may be gone before the root replays them.
    f.Table->DestroyInplaceEditor(true);
    // Delivers the posted events. The cell editor is closed by now and must not be touched through
    // the local pointer.
    PumpTableForm();
    // Links count on through the whole document: "L1" is 0 and "c01" is 1, although it is the
    // first link in its own editor. The events also arrive in the order in which they were raised.
    EXPECT_EQ(events, std::vector<std::string>({"jump 1", "dblclick c01 1"}));
}
