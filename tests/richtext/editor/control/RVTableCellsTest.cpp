// A table in an editor: style operations run over its selected cells
// through the invisible cell editor as one undo step, clearing the
// selected cells, the cells as sub-documents, random table edits undone
// and redone with the checkers holding, and list items that leave the
// numbering with their cells.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <random>

#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/control/RVTableFormFixture.h"
#include "richtext/editor/control/RVTableTemporalEditor.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/style/RVStyleTemplates.h"

namespace {

// Text styles 0 plain, 1 bold, 2 italic; paragraph styles 0 left, 1 and 2 centred.
std::unique_ptr<TRVStyle> MakeCellStyle() {
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    style->TextStyles().Add()->Style = fsBold;
    style->TextStyles().Add()->Style = fsItalic;
    style->ParaStyles().Add()->Alignment = rvaCenter;
    style->ParaStyles().Add()->Alignment = rvaRight;
    return style;
}

// An editor holding "before", a table of one-letter cells and "after".
struct TCellsFixture {
    std::unique_ptr<TRVStyle> Style = MakeCellStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;
    TRVTableItemInfo* Table = nullptr;

    explicit TCellsFixture(int Rows = 3, int Cols = 3) {
        RegisterTableItemClass();
        Form.SetBounds(40, 40, 600, 400);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        Data().AddTextItem("before", 0, 0);
        auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, &Data());
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c) {
                table->GetCell(r, c)->Clear();
                table->GetCell(r, c)->AddTextItem(AnsiString(1, char('a' + (r * Cols + c) % 26)), 0, 0);
            }
        Table = table.get();
        Data().AddItem("", std::move(table));
        Data().AddTextItem("after", 0, 0);
        Editor->FormatDocument();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    // Each main cell as its items' "text/style/paragraph", row by row.
    std::string Cells() const {
        std::string s;
        for (int r = 0; r < Table->RowCount(); ++r) {
            for (int c = 0; c < Table->ColCount(); ++c) {
                const TRVTableCellData* cell = Table->GetCell(r, c);
                s += cell ? "" : " .";
                if (!cell) continue;
                s += " ";
                // An open cell's items are in its editor.
                const TCustomRVData& data = *cell->GetRVData();
                for (int i = 0; i < data.ItemCount(); ++i)
                    s += std::string(data.GetItemText(i)) + "/" + std::to_string(data.LiveItem(i).StyleNo) +
                         "/" + std::to_string(data.LiveItem(i).ParaNo) +
                         (i + 1 < data.ItemCount() ? "+" : "");
            }
            s += "\n";
        }
        return s;
    }
    void ExpectSound(const std::string& When) {
        SCOPED_TRACE(When);
        EXPECT_EQ(CheckTableInvariants(*Table), "");
        EXPECT_EQ(CheckEditInvariants(Data()), "");
    }
};

struct TOperationCase {
    const char* Name;
    int Operation;
    int Argument;
    // Prepares the editor (handlers, templates).
    std::function<void(TCellsFixture&)> Setup;
    // What a changed cell "x/0/0" becomes.
    std::function<std::string(TCellsFixture&, char)> Changed;
};

std::string Item(char Letter, int StyleNo, int ParaNo) {
    return std::string(1, Letter) + "/" + std::to_string(StyleNo) + "/" + std::to_string(ParaNo);
}

const TOperationCase OperationCases[] = {
    {"paragraph style", rvcoParaStyle, 1, nullptr, [](TCellsFixture&, char L) { return Item(L, 0, 1); }},
    {"text style", rvcoTextStyle, 2, nullptr, [](TCellsFixture&, char L) { return Item(L, 2, 0); }},
    {"paragraph conversion", rvcoParaStyleConversion, 2,
     [](TCellsFixture& F) {
         F.Editor->OnParaStyleConversion = [](TObject*, int, int UserData, bool, int& NewStyleNo) {
             NewStyleNo = UserData;
         };
     },
     [](TCellsFixture&, char L) { return Item(L, 0, 2); }},
    {"text conversion", rvcoStyleConversion, 1,
     [](TCellsFixture& F) {
         F.Editor->OnStyleConversion = [](TObject*, int StyleNo, int UserData, bool, int& NewStyleNo) {
             NewStyleNo = StyleNo + UserData;
         };
     },
     [](TCellsFixture&, char L) { return Item(L, 1, 0); }},
    {"paragraph template", rvcoParaStyleTemplate, 0,
     [](TCellsFixture& F) {
         TRVStyleTemplate* t = F.Style->StyleTemplates().Add();
         t->SetName("Centred");
         t->ParaStyle().Alignment = rvaCenter;
         t->ValidParaProperties1 = 1u << rvpiAlignment;
     },
     [](TCellsFixture& F, char L) {
         // The template's paragraph style, centred.
         int paraNo = F.Table->GetCell(0, 0)->LiveItem(0).ParaNo;
         EXPECT_EQ(F.Style->ParaStyles().GetItem(paraNo)->Alignment, rvaCenter);
         EXPECT_NE(paraNo, 0);
         return Item(L, 0, paraNo);
     }},
    {"text template", rvcoTextStyleTemplate, 0,
     [](TCellsFixture& F) {
         TRVStyleTemplate* t = F.Style->StyleTemplates().Add();
         t->SetName("Strong");
         t->TextStyle().Style = fsBold;
         t->ValidTextProperties = RVFontProp(rvfiBold);
     },
     [](TCellsFixture& F, char L) {
         int styleNo = F.Table->GetCell(0, 0)->LiveItem(0).StyleNo;
         EXPECT_TRUE(F.Style->TextStyles().GetItem(styleNo)->Style & fsBold);
         return Item(L, styleNo, 0);
     }},
};

} // namespace

// Over a 2 x 2 selection whose cell (1, 1) OnCellEditing refuses, each
// operation changes the other three cells as one undo step; undo gives
// every cell back and redo the change again.
TEST(RVTableCells, ApplyToCellsIsOneUndoStepOverTheSelectedCells) {
    for (const TOperationCase& op : OperationCases) {
        SCOPED_TRACE(op.Name);
        TCellsFixture f;
        if (op.Setup) op.Setup(f);
        f.Table->OnCellEditing = [](TRVTableItemInfo*, int Row, int Col, bool Automatic, bool& Allow) {
            EXPECT_TRUE(Automatic);
            if (Row == 1 && Col == 1) Allow = false;
        };
        f.Table->SelectCells(0, 0, 1, 1);
        std::string before = f.Cells();
        f.Table->ApplyToCells(op.Operation, op.Argument, true);
        std::string after = f.Cells();
        std::string expected = " " + op.Changed(f, 'a') + " " + op.Changed(f, 'b') + " c/0/0\n " +
                               op.Changed(f, 'd') + " e/0/0 f/0/0\n g/0/0 h/0/0 i/0/0\n";
        EXPECT_EQ(after, expected);
        // The host was formatted again with the table's new layout.
        EXPECT_FALSE(f.Table->TableState & rvtsFormatInplace);
        ASSERT_EQ(f.Data().UndoList->Count(), 1);
        f.ExpectSound("applied");
        f.Editor->Undo();
        EXPECT_EQ(f.Cells(), before);
        f.ExpectSound("undone");
        f.Editor->Redo();
        EXPECT_EQ(f.Cells(), after);
        f.ExpectSound("redone");
        f.Editor->Undo();
        EXPECT_EQ(f.Cells(), before);
    }
}

// All cells, and the editing data's own style operations reaching the
// table: a selection over the table repeats a paragraph style in every
// cell, and with cells selected the editor's command goes to them alone.
TEST(RVTableCells, EditorStyleOperationsReachTheCells) {
    TCellsFixture f(2, 2);
    f.Table->ApplyToCells(rvcoTextStyle, 1, false);
    EXPECT_EQ(f.Cells(), " a/1/0 b/1/0\n c/1/0 d/1/0\n");
    EXPECT_EQ(f.Data().UndoList->Count(), 1);

    f.Data().SetSelectionBounds(0, 0, 2, 5);
    f.Editor->ApplyParaStyle(2);
    EXPECT_EQ(f.Cells(), " a/1/2 b/1/2\n c/1/2 d/1/2\n");
    EXPECT_EQ(f.Data().LiveItem(0).ParaNo, 2);
    // The host's paragraphs and the cells are one step.
    EXPECT_EQ(f.Data().UndoList->Count(), 2);
    f.ExpectSound("paragraph style");
    f.Editor->Undo();
    EXPECT_EQ(f.Cells(), " a/1/0 b/1/0\n c/1/0 d/1/0\n");
    EXPECT_EQ(f.Data().LiveItem(0).ParaNo, 0);

    f.Table->SelectCells(1, 0, 1, 0);
    f.Editor->ApplyTextStyle(2);
    EXPECT_EQ(f.Cells(), " a/1/0 b/1/0\n c/2/0 d/2/0\n");
    f.ExpectSound("text style on selected cells");
}

// With the editor's undo limit 0 the cells change and nothing is recorded.
TEST(RVTableCells, NoUndoRecordWithoutUndo) {
    TCellsFixture f(2, 2);
    f.Editor->SetUndoLimit(0);
    f.Table->SelectCells(0, 0, 1, 1);
    f.Table->ApplyToCells(rvcoTextStyle, 1, true);
    EXPECT_EQ(f.Cells(), " a/1/0 b/1/0\n c/1/0 d/1/0\n");
    EXPECT_EQ(f.Data().UndoList->Count(), 0);
    f.Table->DeletePartiallySelected();
    EXPECT_EQ(f.Cells(), " /1/0 /1/0\n /1/0 /1/0\n");
    EXPECT_EQ(f.Data().UndoList->Count(), 0);
    f.ExpectSound("without undo");
}

// The temporary editor keeps undo as its host does and answers style
// lookups of outer documents as the host's document does.
TEST(RVTableCells, TemporalEditorFollowsItsHost) {
    TCellsFixture f(1, 1);
    {
        TRVTableTemporalEditor editor(*f.Editor);
        EXPECT_EQ(editor.GetUndoLimit(), -1);
        EXPECT_EQ(editor.Style(), f.Style.get());
        EXPECT_EQ(editor.RVData()->GetOuterParentData(), &f.Data());
        EXPECT_EQ(editor.RVData()->GetOuterRootData(), &f.Data());
    }
    f.Editor->SetUndoLimit(5);
    TRVTableTemporalEditor limited(*f.Editor);
    EXPECT_EQ(limited.GetUndoLimit(), -1);
    f.Editor->SetUndoLimit(0);
    TRVTableTemporalEditor none(*f.Editor);
    EXPECT_EQ(none.GetUndoLimit(), 0);
}

// Clearing the selected cells: one step that undo takes back, a cell that
// OnCellEditing refuses keeps its text, and a cell holding a protected
// item stops the deletion with a beep.
TEST(RVTableCells, DeletingTheSelectedCells) {
    TCellsFixture f(2, 2);
    EXPECT_TRUE(f.Table->CanDeletePartiallySelected()); // no selection
    f.Table->OnCellEditing = [](TRVTableItemInfo*, int Row, int Col, bool, bool& Allow) {
        Allow = !(Row == 0 && Col == 1);
    };
    f.Table->SelectCells(0, 0, 1, 1);
    std::string before = f.Cells();
    EXPECT_TRUE(f.Data().CanDeleteSelection());
    EXPECT_TRUE(f.Data().DeleteSelection());
    EXPECT_EQ(f.Cells(), " /0/0 b/0/0\n /0/0 /0/0\n");
    EXPECT_EQ(f.Data().UndoList->Count(), 1);
    f.ExpectSound("cleared");
    f.Editor->Undo();
    EXPECT_EQ(f.Cells(), before);

    f.Style->TextStyles().GetItem(1)->Protection = rvprDeleteProtect;
    f.Table->GetCell(1, 1)->LiveItem(0).StyleNo = 1;
    f.Table->SelectCells(0, 0, 1, 1);
    EXPECT_FALSE(f.Table->CanDeletePartiallySelected());
    int beeps = f.Editor->BeepCount;
    EXPECT_FALSE(f.Data().DeleteSelection());
    EXPECT_GT(f.Editor->BeepCount, beeps);
    EXPECT_EQ(f.Cells(), " a/0/0 b/0/0\n c/0/0 d/1/0\n");

    f.Table->Options &= TRVTableOptions(~rvtoEditing);
    EXPECT_FALSE(f.Table->CanDeletePartiallySelected());
}

// The sub-document codes over a table with merged cells: first, last (the
// last position covered by a merge), next and previous skipping covered
// positions, and the selection's two ends.
TEST(RVTableCells, SubDocumentsOfATableWithMergedCells) {
    TCellsFixture f(3, 3);
    TRVTableItemInfo& t = *f.Table;
    // a b c / d e f / g h i with e, f, h, i merged into e.
    ASSERT_TRUE(t.MergeCells(1, 1, 2, 2));
    std::unique_ptr<TRVStoreSubRVData> at;
    auto where = [&] {
        auto* p = dynamic_cast<TRVTableStoreSubRVData*>(at.get());
        return p ? std::to_string(p->Row) + "," + std::to_string(p->Col) : std::string("none");
    };
    struct TStep {
        TRVSubDocumentCode Code;
        const char* Position;
        int Row, Col; // the cell answered; -1: none
    };
    const TStep steps[] = {
        {rvsdFirst, "0,0", 0, 0},
        {rvsdNext, "0,1", 0, 1},
        {rvsdNext, "0,2", 0, 2},
        {rvsdNext, "1,0", 1, 0},
        {rvsdNext, "1,1", 1, 1},
        {rvsdNext, "2,0", 2, 0},
        {rvsdNext, "2,0", -1, -1},
        {rvsdLast, "2,0", 2, 0},
        {rvsdPrev, "1,1", 1, 1},
        {rvsdPrev, "1,0", 1, 0},
        {rvsdSelectionStart, "none", -1, -1},
    };
    for (const TStep& s : steps) {
        TCustomRVData* sub = t.GetSubDocument(at, s.Code);
        SCOPED_TRACE(std::to_string(int(s.Code)) + " at " + s.Position);
        EXPECT_EQ(sub, s.Row < 0 ? nullptr : t.GetCell(s.Row, s.Col)->GetRVData());
        EXPECT_EQ(where(), s.Position);
    }
    // A selection from b to the merged cell: its start is b, its end the
    // cell covering the bottom-right position.
    t.SelectCells(0, 1, 1, 2);
    EXPECT_EQ(t.GetSubDocument(at, rvsdSelectionStart), t.GetCell(0, 1)->GetRVData());
    EXPECT_EQ(where(), "0,1");
    EXPECT_EQ(t.GetSubDocument(at, rvsdSelectionEnd), t.GetCell(1, 1)->GetRVData());
    EXPECT_EQ(where(), "1,1");
    // Without a selection the cell being edited is both ends.
    t.DeselectCells();
    t.EditRow = 2;
    t.EditCol = 2;
    EXPECT_EQ(t.GetSubDocument(at, rvsdSelectionEnd), t.GetCell(1, 1)->GetRVData());
    EXPECT_EQ(where(), "1,1");
    // Positions compare by row, then column.
    EXPECT_GT(TRVTableStoreSubRVData(2, 0).Compare(TRVTableStoreSubRVData(1, 5)), 0);
    EXPECT_LT(TRVTableStoreSubRVData(1, 2).Compare(TRVTableStoreSubRVData(1, 5)), 0);
}

// Random edits of a table in an editor (merging, splitting, inserting and
// deleting rows and columns, styles applied to cells, clearing cells),
// each undone and redone by the editor: the table's and the editor's
// checkers hold after every step, and undoing everything gives the start.
TEST(RVTableCells, RandomTableEditsUndoAndRedo) {
    std::mt19937 random(20261212);
    auto pick = [&](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random); };
    for (int round = 0; round < 12; ++round) {
        TCellsFixture f(pick(1, 4), pick(1, 4));
        TRVTableItemInfo& t = *f.Table;
        std::string start = f.Cells();
        for (int step = 0; step < 16 && !t.Rows.IsEmpty(); ++step) {
            int m = t.RowCount(), n = t.ColCount();
            int r = pick(0, m - 1), c = pick(0, n - 1);
            int records = f.Data().UndoList->Count();
            std::string before = f.Cells(), what;
            switch (pick(0, 7)) {
            case 0:
                what = "merge";
                t.MergeCells(r, c, pick(1, n - c), pick(1, m - r));
                break;
            case 1:
                what = "unmerge";
                t.UnmergeCell(r, c);
                break;
            case 2:
                what = "insert rows";
                t.InsertRows(pick(0, m), pick(1, 2), pick(-1, m - 1));
                break;
            case 3:
                what = "insert cols";
                t.InsertCols(pick(0, n), pick(1, 2), pick(-1, n - 1));
                break;
            case 4:
                what = "delete rows";
                if (m > 1) t.DeleteRows(pick(1, m - 1), 1, false);
                break;
            case 5:
                what = "delete cols";
                if (n > 1) t.DeleteCols(pick(1, n - 1), 1, false);
                break;
            case 6:
                what = "style on cells";
                t.SelectCells(r, c, pick(0, n - 1 - c), pick(0, m - 1 - r));
                t.ApplyToCells(pick(0, 1), pick(0, 2), true);
                t.DeselectCells();
                break;
            case 7:
                what = "clear cells";
                t.SelectCells(r, c, pick(0, n - 1 - c), pick(0, m - 1 - r));
                t.DeletePartiallySelected();
                t.DeselectCells();
                break;
            }
            f.Editor->FormatDocument();
            std::string after = f.Cells();
            f.ExpectSound(what);
            if (f.Data().UndoList->Count() == records) {
                ASSERT_EQ(after, before) << what;
                continue;
            }
            ASSERT_EQ(f.Data().UndoList->Count(), records + 1) << what;
            f.Editor->Undo();
            f.ExpectSound(what + " undone");
            ASSERT_EQ(f.Cells(), before) << what;
            f.Editor->Redo();
            f.ExpectSound(what + " redone");
            ASSERT_EQ(f.Cells(), after) << what;
        }
        while (f.Editor->CanUndo())
            f.Editor->Undo();
        f.ExpectSound("everything undone");
        EXPECT_EQ(f.Cells(), start);
    }
}

// A table inside a cell takes the operation in its own cells too, and the
// one undo step gives both tables back.
TEST(RVTableCells, ANestedTableTakesTheOperationInItsCells) {
    TCellsFixture f(1, 2);
    TRVTableCellData& outer = *f.Table->GetCell(0, 1);
    auto inner = std::make_unique<TRVTableItemInfo>(1, 2, &outer);
    inner->GetCell(0, 0)->Clear();
    inner->GetCell(0, 0)->AddTextItem("x", 0, 0);
    TRVTableItemInfo* nested = inner.get();
    outer.AddItem("", std::move(inner));
    f.Editor->FormatDocument();
    std::string before = f.Cells();
    auto innerCells = [&] {
        return std::string(nested->GetCell(0, 0)->GetItemText(0)) + "/" +
               std::to_string(nested->GetCell(0, 0)->LiveItem(0).StyleNo) + " " +
               std::to_string(nested->GetCell(0, 1)->LiveItem(0).StyleNo);
    };
    f.Table->SelectCells(0, 0, 1, 0);
    f.Table->ApplyToCells(rvcoTextStyle, 2, true);
    EXPECT_EQ(innerCells(), "x/2 2");
    EXPECT_EQ(f.Table->GetCell(0, 0)->LiveItem(0).StyleNo, 2);
    EXPECT_EQ(f.Data().UndoList->Count(), 1);
    f.ExpectSound("applied");
    EXPECT_EQ(CheckTableInvariants(*nested), "");
    f.Editor->Undo();
    EXPECT_EQ(f.Cells(), before);
    EXPECT_EQ(innerCells(), "x/0 0");
    f.Editor->Redo();
    EXPECT_EQ(innerCells(), "x/2 2");
    f.ExpectSound("redone");
}

namespace {

// Each list item's text and number, in document order through the cells.
std::string ListItems(TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo& item = Data.LiveItem(i);
        if (const auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item))
            out += std::string(i + 1 < Data.ItemCount() ? Data.GetItemText(i + 1) : "") +
                   marker->DisplayString + " ";
        std::unique_ptr<TRVStoreSubRVData> position;
        for (TCustomRVData* sub = item.GetSubDocument(position, rvsdFirst); sub;
             sub = item.GetSubDocument(position, rvsdNext))
            out += ListItems(*sub->GetRVData());
    }
    return out;
}

} // namespace

// List items a to d, each bookmarked, in the cells of a 2 x 2 table and
// "after" it: cells that leave the grid take their items out of the
// numbering and their bookmarks out of their cells, and "after" counts on
// from what is left; merged cells count in their new order; the editor's
// undo and redo count them back and again. A bookmark linked into the first
// cell afterwards, the records freed, joins a sound chain.
TEST(RVTableCells, ListItemsLeaveTheNumberingWithTheirCells) {
    struct TCase {
        const char* Name;
        std::function<void(TCellsFixture&)> Change;
        const char* Items;
    };
    const TCase cases[] = {
        {"the first row's cells deleted with the Delete key",
         [](TCellsFixture& F) {
             F.Table->SelectCells(0, 0, 1, 0);
             QTest::keyClick(F.Editor->Widget(), Qt::Key_Delete);
         },
         "c1. d2. after3. "},
        {"the first cell cleared with the Delete key",
         [](TCellsFixture& F) {
             F.Table->SelectCells(0, 0, 0, 0);
             QTest::keyClick(F.Editor->Widget(), Qt::Key_Delete);
         },
         "b1. c2. d3. after4. "},
        {"the table deleted with the Delete key",
         [](TCellsFixture& F) {
             const int table = F.Data().GetItemNo(F.Table);
             F.Editor->SetSelectionBounds(table, 0, table, 1);
             PumpTableForm();
             QTest::keyClick(F.Editor->Widget(), Qt::Key_Delete);
         },
         "after1. "},
        {"the first row deleted", [](TCellsFixture& F) { F.Table->DeleteRows(0, 1, false); },
         "c1. d2. after3. "},
        {"the first column merged", [](TCellsFixture& F) { F.Table->MergeCells(0, 0, 1, 2); },
         "a1. c2. b3. d4. after5. "},
        {"every cell merged", [](TCellsFixture& F) { F.Table->MergeCells(0, 0, 2, 2); },
         "a1. b2. c3. d4. after5. "},
    };
    for (const TCase& c : cases)
        for (bool undo : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (undo ? "" : ", without undo"));
            TCellsFixture f(2, 2);
            if (!undo) f.Editor->SetUndoLimit(0);
            TRVListLevel& level = *f.Style->ListStyles().Add()->Levels().Add();
            level.ListType = rvlstDecimal;
            level.FormatString = "%0:s.";
            for (int r = 0; r < 2; ++r)
                for (int col = 0; col < 2; ++col) {
                    TRVTableCellData& cell = *f.Table->GetCell(r, col);
                    const AnsiString text(1, char('a' + r * 2 + col));
                    cell.Clear();
                    cell.ApplyListMarker(-1, 0, 0, 1, false, 0);
                    cell.AddCheckpoint(text, false, 0);
                    cell.AddTextItem(text, 0, -1);
                }
            f.Data().ApplyListMarker(f.Data().ItemCount() - 1, 0, 0, 1, false, 0);
            f.Form.Show();
            ASSERT_TRUE(WaitForExposed(f.Form.Widget()));
            f.Editor->SetFocus();
            f.Editor->FormatDocument();
            PumpTableForm();
            // A table deleted is the undo record's (or gone): the document
            // alone is checked then.
            auto tableIn = [&f] {
                for (int i = 0; i < f.Data().ItemCount(); ++i)
                    if (f.Data().GetItem(i) == f.Table) return true;
                return false;
            };
            auto expectSound = [&](const char* When) {
                if (tableIn())
                    f.ExpectSound(When);
                else
                    EXPECT_EQ(CheckEditInvariants(f.Data()), "") << When;
            };
            const std::string before = ListItems(f.Data());
            ASSERT_EQ(before, "a1. b2. c3. d4. after5. ");
            c.Change(f);
            PumpTableForm();
            f.Editor->FormatDocument();
            EXPECT_EQ(ListItems(f.Data()), c.Items);
            expectSound("changed");
            ASSERT_EQ(f.Data().UndoList->Count(), undo ? 1 : 0);
            if (undo) {
                f.Editor->Undo();
                EXPECT_EQ(ListItems(f.Data()), before);
                expectSound("undone");
                f.Editor->Redo();
                EXPECT_EQ(ListItems(f.Data()), c.Items);
                expectSound("redone");
                f.Editor->Undo();
                expectSound("undone again");
                f.Editor->Redo();
                expectSound("redone again");
                f.Editor->ClearUndo();
            }
            if (!tableIn()) continue;
            TRVTableCellData& first = *f.Table->GetCell(0, 0);
            first.AddCheckpoint("late", false, 0);
            first.AddTextItem("late", 0, 0);
            f.Editor->FormatDocument();
            expectSound("a bookmark linked afterwards");
        }
}
