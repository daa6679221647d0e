// The history of a cell open one, two and three tables deep, with a step
// typed there and undone, so that the cell's redo list holds an item: the
// host's steps that go on from there (clearing, loading, redoing, closing
// the cell, deleting the table, typing again, closing the window) keep the
// document and both histories sound, and undo back to the start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "RVTableFormFixture.h"
#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVTableInplaceEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVWriterTestData.h"
#include "support/QtWaits.h"

namespace {

// Items split by "|", a table as [its first cell], an open cell as its
// editor's document.
std::string CellHistoryText(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (i > 0) out += '|';
        if (const auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)))
            out += "[" + CellHistoryText(*table->GetCell(0, 0)->GetRVData()) + "]";
        else
            out += Data.GetItemText(i);
    }
    return out;
}

// "before", what Fill adds, "after", in an editor on a form that keeps
// undo; text style 1 is bold.
struct TCellHistoryWindow {
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;
    // The table whose cell is opened, and the document before that.
    TRVTableItemInfo* Innermost = nullptr;
    TRVMemoryStream Start;

    explicit TCellHistoryWindow(const std::function<void(TCustomRVData&)>& Fill) {
        RegisterTableItemClass();
        Style->TextStyles().Add()->Style = fsBold;
        Form.SetBounds(40, 40, 600, 400);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        Data().AddTextItem("before", 0, 0);
        Fill(Data());
        Data().AddTextItem("after", 0, 0);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        PumpTableForm();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    std::string Text() const { return CellHistoryText(Data()); }
    // The innermost open cell's editor, the host itself with none.
    TCustomZoroZudoEdit& Open() const { return *Editor->GetActiveEditor(); }
    void Keys(const char* Text) {
        QTest::keyClicks(Open().Widget(), Text);
        PumpTableForm();
    }
    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(Open().Widget(), Key, Modifiers);
        PumpTableForm();
    }
    void ExpectSound(const std::string& When) {
        SCOPED_TRACE(When);
        EXPECT_EQ(CheckEditInvariants(Data()), "");
        if (&Open() != Editor) {
            EXPECT_EQ(CheckEditInvariants(*Open().EditData()), "");
        }
    }
    // Undoes every step the host and its open cells hold, one at a time.
    void UndoAll() {
        for (int i = 0; i < 20 && Editor->CanUndo(); ++i) {
            Editor->Undo();
            PumpTableForm();
            ExpectSound("undoing step " + std::to_string(i));
        }
        EXPECT_FALSE(Editor->CanUndo());
    }
};

std::string NestedText(int Depth, const std::string& Inner) {
    std::string out = Inner;
    for (int d = 0; d < Depth; ++d)
        out = "[" + out + "]";
    return "before|" + out + "|after";
}

// Appends a table of one cell and gives the cell, emptied.
TRVTableCellData& AddOneCellTable(TCustomRVData& Data, TRVTableItemInfo** Table = nullptr) {
    auto table = std::make_unique<TRVTableItemInfo>(1, 1, &Data);
    TRVTableCellData& cell = *table->GetCell(0, 0);
    if (Table) *Table = table.get();
    Data.AddItem("", std::move(table));
    cell.Clear();
    return cell;
}

} // namespace

TEST(RVTableCellHistory, StepsAfterAnUndoneStepOfANestedOpenCellKeepTheHistorySound) {
    struct TCase {
        const char* Name;
        std::function<void(std::unique_ptr<TCellHistoryWindow>&)> Step;
        // The innermost cell after the step ("" for a document cleared,
        // "-" for a closed window, "no table" for the table deleted).
        const char* Cell;
        // The history undoes back to the start.
        bool UndoesToStart;
    } cases[] = {
        {"the document cleared",
         [](auto& W) {
             W->Editor->ClearDocument();
             W->Editor->FormatDocument();
         },
         "", false},
        {"another document loaded",
         [](auto& W) {
             W->Start.SetPosition(0);
             EXPECT_TRUE(W->Editor->LoadRvf(W->Start));
             W->Editor->FormatDocument();
         },
         "deep", false},
        {"the window closed", [](auto& W) { W.reset(); }, "-", false},
        {"redone from the host",
         [](auto& W) {
             W->Editor->Redo();
             PumpTableForm();
             W->Editor->Redo();
             PumpTableForm();
         },
         "deepx|y", true},
        {"the cell closed, then redone",
         [](auto& W) {
             W->Innermost->DestroyInplaceEditor(true);
             PumpTableForm();
             for (int i = 0; i < 2; ++i) {
                 W->Editor->Redo();
                 PumpTableForm();
             }
         },
         "deepx|y", true},
        {"the cell closed, then the document cleared",
         [](auto& W) {
             W->Innermost->DestroyInplaceEditor(true);
             PumpTableForm();
             W->Editor->ClearDocument();
             W->Editor->FormatDocument();
         },
         "", false},
        {"the table deleted",
         [](auto& W) {
             W->Editor->SetSelectionBounds(1, 0, 1, 1);
             PumpTableForm();
             EXPECT_TRUE(W->Editor->DeleteSelection());
             PumpTableForm();
         },
         "no table", true},
        {"typed again",
         [](auto& W) {
             W->Keys("z");
             EXPECT_FALSE(W->Editor->CanRedo());
         },
         "deepxz", true},
    };
    for (int depth : {1, 2, 3})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(depth) + " deep");
            TRVTableItemInfo* innermost = nullptr;
            auto w = std::make_unique<TCellHistoryWindow>([&](TCustomRVData& Data) {
                TCustomRVData* into = &Data;
                for (int d = 0; d < depth; ++d)
                    into = &AddOneCellTable(*into, &innermost);
                into->AddTextItem("deep", 0, 0);
            });
            w->Innermost = innermost;
            ASSERT_TRUE(w->Editor->SaveRvf(w->Start, false));
            innermost->EditCell(0, 0);
            PumpTableForm();
            ASSERT_NE(&w->Open(), w->Editor);
            w->Open().EditData()->SetCaretAt(0, w->Open().EditData()->ItemEndOffset(0));
            // Enter's step, undone, leaves an item in the cell's redo list.
            w->Keys("x");
            w->Key(Qt::Key_Return);
            w->Keys("y");
            ASSERT_EQ(w->Text(), NestedText(depth, "deepx|y"));
            w->Key(Qt::Key_Z, Qt::ControlModifier);
            w->Key(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(w->Text(), NestedText(depth, "deepx"));
            ASSERT_TRUE(w->Editor->CanRedo());
            c.Step(w);
            if (!w) continue;
            const std::string cell = c.Cell;
            EXPECT_EQ(w->Text(), cell.empty()         ? ""
                                 : cell == "no table" ? "before||after"
                                                      : NestedText(depth, cell));
            w->ExpectSound("after the step");
            if (!c.UndoesToStart) {
                EXPECT_FALSE(w->Editor->CanUndo());
                EXPECT_FALSE(w->Editor->CanRedo());
                continue;
            }
            w->UndoAll();
            EXPECT_EQ(w->Text(), NestedText(depth, "deep"));
            // The window closes with every step in its redo list.
            EXPECT_TRUE(w->Editor->CanRedo());
        }
}

// A text style applied to a cell that holds a table, in the host or in an
// open cell: the cell's steps and the nested table's, which invisible
// editors recorded, outlive those editors and the open cell's.
TEST(RVTableCellHistory, ACommandOnACellHoldingATableKeepsItsStepsSoundAfterItsEditorsGo) {
    struct TCase {
        const char* Name;
        std::function<void(std::unique_ptr<TCellHistoryWindow>&)> Step;
    } cases[] = {
        {"the document cleared",
         [](auto& W) {
             W->Editor->ClearDocument();
             W->Editor->FormatDocument();
         }},
        {"undone, redone and undone, then the document cleared",
         [](auto& W) {
             W->Editor->Undo();
             PumpTableForm();
             EXPECT_NE(W->Text().find("a|b|[c|d]"), std::string::npos) << W->Text();
             W->Editor->Redo();
             PumpTableForm();
             EXPECT_NE(W->Text().find("ab|[cd]"), std::string::npos) << W->Text();
             W->Editor->Undo();
             PumpTableForm();
             W->ExpectSound("undone again");
             W->Editor->ClearDocument();
             W->Editor->FormatDocument();
         }},
        {"the window closed", [](auto& W) { W.reset(); }},
    };
    for (bool inOpenCell : {false, true})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (inOpenCell ? ", in an open cell" : ", in the host"));
            TRVTableItemInfo *outer = nullptr, *commanded = nullptr;
            auto w = std::make_unique<TCellHistoryWindow>([&](TCustomRVData& Data) {
                TCustomRVData* into = inOpenCell ? &AddOneCellTable(Data, &outer) : &Data;
                // "a" and a bold "b" in one paragraph, and a table of "c"
                // and a bold "d": the style joins each pair.
                TRVTableCellData& cell = AddOneCellTable(*into, &commanded);
                cell.AddTextItem("a", 0, 0);
                cell.AddTextItem("b", 1, -1);
                TRVTableCellData& nested = AddOneCellTable(cell);
                nested.AddTextItem("c", 0, 0);
                nested.AddTextItem("d", 1, -1);
            });
            if (outer) {
                outer->EditCell(0, 0);
                PumpTableForm();
                ASSERT_NE(&w->Open(), w->Editor);
            }
            commanded->SelectCells(0, 0, 0, 0);
            w->Open().ApplyTextStyle(1);
            PumpTableForm();
            const std::string applied = "[ab|[cd]]";
            ASSERT_EQ(w->Text(), inOpenCell ? NestedText(1, applied) : NestedText(0, applied));
            w->ExpectSound("applied");
            c.Step(w);
            if (!w) continue;
            EXPECT_EQ(w->Text(), "");
            w->ExpectSound("after the step");
            EXPECT_FALSE(w->Editor->CanUndo());
        }
}

// A row's deletion holds the row out of its table, and the table's
// deletion after it holds the table out of the document: freeing the
// steps (the document cleared, the window closed) frees the row, which
// tells its table of its items, before the table.
TEST(RVTableCellHistory, ATablesStepsGoBeforeTheStepThatHoldsTheTable) {
    struct TEnd {
        const char* Name;
        std::function<void(std::unique_ptr<TCellHistoryWindow>&)> Run;
    } ends[] = {
        {"the document cleared",
         [](auto& W) {
             W->Editor->ClearDocument();
             W->Editor->FormatDocument();
             EXPECT_EQ(W->Text(), "");
             W->ExpectSound("cleared");
         }},
        {"the window closed", [](auto& W) { W.reset(); }},
    };
    for (const TEnd& e : ends) {
        SCOPED_TRACE(e.Name);
        TRVTableItemInfo* table = nullptr;
        auto w = std::make_unique<TCellHistoryWindow>([&](TCustomRVData& Data) {
            auto owned = std::make_unique<TRVTableItemInfo>(2, 2, &Data);
            table = owned.get();
            Data.AddItem("", std::move(owned));
        });
        table->DeleteRows(0, 1, false);
        w->Editor->SetSelectionBounds(1, 0, 1, 1);
        EXPECT_TRUE(w->Editor->DeleteSelection());
        PumpTableForm();
        EXPECT_EQ(w->Text(), "before||after");
        w->ExpectSound("the table deleted");
        e.Run(w);
    }
}
