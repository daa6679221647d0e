// A table's grid operations in an editing document: each is one group of
// the editor's undo list, undone and redone by the editor's Undo and Redo
// with the document re-formatted and the table and editor checkers holding.
#include <gtest/gtest.h>

#include <functional>

#include "TableDump.h"
#include "TableTestData.h"
#include "richtext/editor/edit/RVEditTestData.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"

namespace {

// "before", a 3x3 table with a text in each cell, "after"; the editor keeps undo.
struct TEditorTableFixture {
    std::unique_ptr<TRVStyle> Style = MakeEditStyle();
    TFixedMetricsCanvas Canvas;
    TFakeEditor Editor;
    // Data holds pointers to the three members above, so it is declared after them: it is built
    // last of the four and destroyed first.
    TTestEditData Data{Style.get(), &Canvas, &Editor};
    // Not owned: the table belongs to Data once it has been added. The tests go on using this
    // pointer after undo and redo, so they change the table in place and never remove its item.
    TRVTableItemInfo* Table = nullptr;

    TEditorTableFixture() {
        RegisterTableItemClass();
        // Set here because the two objects refer to each other, and Data already needed the
        // editor's address when it was built.
        Editor.Data = &Data;
        Data.AddTextItem("before", 0, 0);
        auto table = std::make_unique<TRVTableItemInfo>(3, 3, &Data);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Emptied first so that each cell ends up with exactly one text. The letters run
                // row by row: cell (1, 2) gets 'a' + 5, which is "f".
                table->GetCell(r, c)->Clear();
                table->GetCell(r, c)->AddTextItem(AnsiString(1, char('a' + r * 3 + c)), 0, 0);
            }
        // Must come before the move below, which leaves the unique_ptr empty.
        Table = table.get();
        Data.AddItem("", std::move(table));
        Data.AddTextItem("after", 0, 0);
        Data.Format();
    }
    // The document as text. Two states count as equal when their dumps do, so a change shows up in
    // these tests only if the dump contains it.
    std::string State() const { return DumpDoc(Data, 0); }
    void ExpectSound(const char* When) {
        SCOPED_TRACE(When);
        EXPECT_EQ(CheckTableInvariants(*Table), "");
        EXPECT_EQ(CheckEditInvariants(Data), "");
        // Undo and redo leave the document formatted, the table's layout made.
        EXPECT_GT(Data.DrawItems.Count(), 0);
        EXPECT_FALSE(Table->FormatInfo.ColWidthList.empty());
    }
};

struct TGridCase {
    const char* Name;
    std::function<void(TRVTableItemInfo&)> Run;
};

const TGridCase GridCases[] = {
    {"insert a row", [](TRVTableItemInfo& T) { T.InsertRows(1, 1, 0); }},
    {"insert two columns", [](TRVTableItemInfo& T) { T.InsertCols(3, 2, 2); }},
    {"delete a row", [](TRVTableItemInfo& T) { T.DeleteRows(0, 1, false); }},
    {"delete a column", [](TRVTableItemInfo& T) { T.DeleteCols(1, 1, false); }},
    {"merge", [](TRVTableItemInfo& T) { T.MergeCells(0, 0, 2, 2); }},
    {"clear cells",
     [](TRVTableItemInfo& T) {
         T.ClearCells({0, 2}, {1, 2});
     }},
};

} // namespace

TEST(RVTableEditorUndo, EachGridOperationIsOneGroupUndoneAndRedone) {
    for (const TGridCase& op : GridCases) {
        SCOPED_TRACE(op.Name);
        TEditorTableFixture f;
        std::string before = f.State();
        int changes = f.Editor.Changes;
        op.Run(*f.Table);
        std::string after = f.State();
        ASSERT_NE(after, before);
        // Building the document left no group behind, so the single one here is the operation's
        // own.
        ASSERT_EQ(f.Data.UndoList->Count(), 1);
        EXPECT_EQ(f.Data.UndoList->Last()->UndoType, rvutModifyItem);
        EXPECT_GT(f.Editor.Changes, changes);
        f.Data.Format();
        // The second round undoes the group that redo put back, so it also checks that redo
        // records as well as the first run did.
        for (int round = 0; round < 2; ++round) {
            f.Data.Undo();
            EXPECT_EQ(f.State(), before);
            f.ExpectSound("undone");
            EXPECT_EQ(f.Data.UndoList->Count(), 0);
            ASSERT_EQ(f.Data.RedoList->Count(), 1);
            f.Data.Redo();
            EXPECT_EQ(f.State(), after);
            f.ExpectSound("redone");
            ASSERT_EQ(f.Data.UndoList->Count(), 1);
            EXPECT_EQ(f.Data.RedoList->Count(), 0);
        }
    }
}

TEST(RVTableEditorUndo, SplittingAMergedCellIsUndoneBackToTheMerge) {
    TEditorTableFixture f;
    // The merge is left in the undo list as a first group. That is why two are expected after the
    // split, and why one undo must stop at the merged table instead of the plain grid.
    f.Table->MergeCells(1, 1, 2, 2);
    f.Data.Format();
    std::string merged = f.State();
    f.Table->UnmergeCell(1, 1);
    std::string split = f.State();
    ASSERT_NE(split, merged);
    ASSERT_EQ(f.Data.UndoList->Count(), 2);
    f.Data.Undo();
    EXPECT_EQ(f.State(), merged);
    f.ExpectSound("split undone");
    f.Data.Redo();
    EXPECT_EQ(f.State(), split);
    f.ExpectSound("split redone");
}

TEST(RVTableEditorUndo, TypingAroundGridOperationsUndoesStepByStep) {
    TEditorTableFixture f;
    // Element i is the document after i steps. Four steps give five states, which the loops below
    // walk back to 0 and forward to 4.
    std::vector<std::string> states{f.State()};
    // Offset 6 is the end of "before", item 0.
    f.Data.SetCaretAt(0, 6);
    f.Data.TypeText("x", 'x');
    states.push_back(f.State());
    f.Table->InsertRows(3, 1, 2);
    states.push_back(f.State());
    // The last two arguments are columns, then rows: the whole first row becomes one cell.
    f.Table->MergeCells(0, 0, 3, 1);
    states.push_back(f.State());
    f.Data.Format();
    f.Data.SetCaretAt(2, 0);
    f.Data.TypeText("y", 'y');
    states.push_back(f.State());
    // The two typed letters stay groups of their own, because the table's changes lie between
    // them.
    ASSERT_EQ(f.Data.UndoList->Count(), 4);
    // Starts at 3, the state before the last step. The index is a signed int because a size_t
    // would never fall below 0 and the loop would not end.
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        f.Data.Undo();
        EXPECT_EQ(f.State(), states[size_t(i)]) << "undo to state " << i;
        f.ExpectSound("undo");
    }
    EXPECT_FALSE(f.Data.CanUndo());
    for (size_t i = 1; i < states.size(); ++i) {
        f.Data.Redo();
        EXPECT_EQ(f.State(), states[i]) << "redo to state " << i;
        f.ExpectSound("redo");
    }
    EXPECT_FALSE(f.Data.CanRedo());
    // A new table change after an undo drops what could be redone.
    f.Data.Undo();
    f.Table->DeleteRows(0, 1, false);
    EXPECT_FALSE(f.Data.CanRedo());
}

TEST(RVTableEditorUndo, AnEditorWithoutUndoRecordsNothing) {
    TEditorTableFixture f;
    // With a limit of 0 the list keeps no groups, yet the operation must still do its work, as the
    // row count of 4 shows.
    f.Data.UndoList->SetLimit(0);
    f.Table->InsertRows(0, 1, 0);
    EXPECT_EQ(f.Table->RowCount(), 4);
    EXPECT_FALSE(f.Data.CanUndo());
    EXPECT_EQ(CheckTableInvariants(*f.Table), "");
}

namespace {

// A change to the lettered 3 x 3 grid, made on a grid prepared with merged
// or emptied cells.
struct TCutCase {
    const char* Name;
    std::function<void(TRVTableItemInfo&)> Prepare;
    std::function<void(TRVTableItemInfo&)> Run;
    // Cells are split by spaces and rows by line breaks. "." is an empty cell, "-" a position
    // covered by a merged one, "|" joins the texts of merged cells, and "/2x1" gives the rows and
    // columns spanned.
    const char* Grid; // after Run
};

void EmptyCells(TRVTableItemInfo& T, std::initializer_list<std::pair<int, int>> Cells) {
    for (auto [r, c] : Cells)
        T.GetCell(r, c)->ResetContent(0, 0);
}

// In the cuts the first part keeps all the content and the rest becomes an empty cell. In the
// first case b|e|h spans three rows; cut after one, row 0 keeps b|e|h and rows 1 and 2 become
// "./2x1".
const TCutCase CutCases[] = {
    {"a three-row cell cut below its first row", [](TRVTableItemInfo& T) { T.MergeCells(0, 1, 1, 3); },
     [](TRVTableItemInfo& T) { T.SplitCellHorz(0, 1, 1, false); }, "a b|e|h c\nd ./2x1 f\ng - i"},
    {"a 3 x 2 block cut above its last row", [](TRVTableItemInfo& T) { T.MergeCells(0, 0, 2, 3); },
     [](TRVTableItemInfo& T) { T.SplitCellHorz(0, 0, 2, true); }, "a|b|d|e|g|h/2x2 - c\n- - f\n./1x2 - i"},
    {"a three-column cell cut after two", [](TRVTableItemInfo& T) { T.MergeCells(1, 0, 3, 1); },
     [](TRVTableItemInfo& T) { T.SplitCellVert(1, 0, 2, false); }, "a b c\nd|e|f/1x2 - .\ng h i"},
    {"a 2 x 2 block cut down the middle", [](TRVTableItemInfo& T) { T.MergeCells(0, 0, 2, 2); },
     [](TRVTableItemInfo& T) { T.SplitCellVert(0, 0, 1, true); }, "a|b|d|e/2x1 ./2x1 c\n- - f\ng h i"},
    {"a cell over the two empty cells of its row",
     [](TRVTableItemInfo& T) {
         // Only empty cells can be spread over, so the two to the right of "a" lose their texts
         // first.
         EmptyCells(T, {{0, 1}, {0, 2}});
     },
     [](TRVTableItemInfo& T) { EXPECT_TRUE(T.SpreadOverEmptyCells(0, 0, 3)); }, "a/1x3 - -\nd e f\ng h i"},
    {"a two-row cell over the empty cells beside it",
     [](TRVTableItemInfo& T) {
         T.MergeCells(0, 0, 1, 2);
         // Both rows of column 1 are emptied, because the cell beside them spans rows 0 and 1 and
         // needs the two free to widen.
         EmptyCells(T, {{0, 1}, {1, 1}});
     },
     [](TRVTableItemInfo& T) { EXPECT_TRUE(T.SpreadOverEmptyCells(0, 0, 2)); }, "a|d/2x2 - c\n- - f\ng h i"},
    {"a merged cell one column further",
     [](TRVTableItemInfo& T) {
         T.MergeCells(1, 0, 2, 1);
         // The 3 passed to the spread is the width to end with, not the number of columns added:
         // d|e already spans two and takes in just (1, 2).
         EmptyCells(T, {{1, 2}});
     },
     [](TRVTableItemInfo& T) { EXPECT_TRUE(T.SpreadOverEmptyCells(1, 0, 3)); }, "a b c\nd|e/1x3 - -\ng h i"},
    {"an empty cell's styles",
     [](TRVTableItemInfo& T) {
         // The grid text is the same before and after this change, so the check that the states
         // differ rests on the document's dump showing the styles.
         EmptyCells(T, {{1, 1}});
     },
     [](TRVTableItemInfo& T) { EXPECT_TRUE(T.ChangeEmptyCellStyles(1, 1, 1, 1)); }, "a b c\nd . f\ng h i"},
    {"an empty merged cell's styles",
     [](TRVTableItemInfo& T) {
         // Emptied before the merge, so that the merged cell has no texts to gather and shows as
         // one "." over 2 x 2.
         EmptyCells(T, {{1, 1}, {1, 2}, {2, 1}, {2, 2}});
         T.MergeCells(1, 1, 2, 2);
     },
     [](TRVTableItemInfo& T) { EXPECT_TRUE(T.ChangeEmptyCellStyles(1, 1, 1, 0)); },
     "a b c\nd ./2x2 -\ng - -"},
};

} // namespace

// Cutting merged cells and filling empty ones: one group of the editor's
// undo, undone and redone to the very document, both checkers holding.
TEST(RVTableEditorUndo, CuttingAndFillingCellsIsOneGroupUndoneAndRedone) {
    for (const TCutCase& op : CutCases) {
        SCOPED_TRACE(op.Name);
        TEditorTableFixture f;
        op.Prepare(*f.Table);
        // The merges made in Prepare are recorded too. Dropping them leaves the operation's group
        // as the only one, and undo then returns to the prepared grid.
        f.Data.UndoList->Clear();
        f.Data.Format();
        std::string before = f.State();
        op.Run(*f.Table);
        f.ExpectSound("done");
        std::string after = f.State();
        EXPECT_EQ(GridText(*f.Table), op.Grid);
        ASSERT_NE(after, before);
        ASSERT_EQ(f.Data.UndoList->Count(), 1);
        f.Data.Format();
        for (int round = 0; round < 2; ++round) {
            f.Data.Undo();
            EXPECT_EQ(f.State(), before);
            f.ExpectSound("undone");
            f.Data.Redo();
            EXPECT_EQ(f.State(), after);
            f.ExpectSound("redone");
        }
    }
}
