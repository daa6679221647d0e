// List items, notes, numbered sequences and bookmarks freed in any order,
// in the document and in table cells, or taken out of the document with the
// rows, columns and cells of a table and brought back by undo: the lists
// keep the rest in document order, numbered as a recount numbers them, and
// each document's bookmarks stay chained to its own items; a document
// cleared whole keeps no list, and one filled again numbers from 1.
#include <gtest/gtest.h>

#include <functional>

#include "TableTestData.h"
#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"

namespace {

// Six list items "a" to "f", each bookmarked with its text and followed by
// a note (a, c, e) or a sequence item "fig" (b, d, f): a and b in the
// document, c and d in the two rows of a table, e and f in the document
// after it. The notes' bodies hold a bookmarked list item each.
class RVFreedNumberingTest : public ::testing::Test {
protected:
    TTableFixture F;
    TRVTableItemInfo* Table = nullptr;
    std::vector<TRVFootnoteItemInfo*> Notes;

    void SetUp() override {
        TRVListLevel& level = *F.Style->ListStyles().Add()->Levels().Add();
        level.ListType = rvlstDecimal;
        level.FormatString = "%0:s.";
        AddUnit(F.Host, "a", true);
        AddUnit(F.Host, "b", false);
        Table = &F.AddTable(2, 1);
        for (int r = 0; r < 2; ++r) {
            Table->GetCell(r, 0)->Clear();
            AddUnit(*Table->GetCell(r, 0), r == 0 ? "c" : "d", r == 0);
        }
        AddUnit(F.Host, "e", true);
        AddUnit(F.Host, "f", false);
    }

    void AddUnit(TCustomRVData& Data, const AnsiString& Text, bool Note) {
        Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
        Data.AddCheckpoint(Text, false, 0);
        Data.AddTextItem(Text, 0, -1);
        std::unique_ptr<TCustomRVItemInfo> item;
        if (Note) {
            auto note = std::make_unique<TRVFootnoteItemInfo>(&Data, 0, 1, false);
            note->Document->ApplyListMarker(-1, 0, 0, 1, false, 0);
            note->Document->AddCheckpoint("in " + Text, false, 0);
            note->Document->AddTextItem("in " + Text, 0, -1);
            Notes.push_back(note.get());
            item = std::move(note);
        } else {
            item = std::make_unique<TRVSeqItemInfo>(&Data, "fig", rvseqDecimal, 0, 1, false);
        }
        item->ParaNo = -1;
        Data.AddItem("", std::move(item));
    }

    // The host's item index of the list item with Text.
    int UnitOf(const AnsiString& Text) {
        for (int i = 0; i + 1 < F.Host.ItemCount(); ++i)
            if (F.Host.GetItemText(i + 1) == Text && dynamic_cast<TRVMarkerItemInfo*>(F.Host.GetItem(i)))
                return i;
        ADD_FAILURE() << "no unit " << Text;
        return 0;
    }
    void DeleteUnit(const AnsiString& Text) { F.Host.DeleteItems(UnitOf(Text), 3); }

    // The markers' texts, then the sequence list: "n" for a note, "f" for
    // a figure, with its number.
    std::string Numbers(TCustomRVData& Data) {
        std::string out;
        if (TRVMarkerList* markers = Data.GetMarkerList(false))
            for (int i = 0; i < markers->Count(); ++i)
                out += markers->Items(i)->DisplayString + " ";
        out += "/";
        if (TRVSeqList* sequences = Data.GetSeqList(false))
            for (int i = 0; i < sequences->Count(); ++i) {
                TRVSeqItemInfo* item = sequences->Items(i);
                out += std::string(" ") + (item->SeqName == "fig" ? "f" : "n") + item->Text;
            }
        return out;
    }

    // The bookmarks of Data and the documents inside its items, each
    // document's read along its chain, in document order; one after a
    // document's last item in brackets.
    static std::string Marks(const TCustomRVData& Data) {
        std::string out;
        const TRVCPInfo* cp = Data.CheckpointHead;
        for (int i = 0; i < Data.ItemCount(); ++i) {
            for (; cp && cp->Item == Data.GetItem(i); cp = cp->Next)
                out += std::string(cp->Name) + " ";
            std::unique_ptr<TRVStoreSubRVData> position;
            for (TCustomRVData* sub = Data.GetItem(i)->GetSubDocument(position, rvsdFirst); sub;
                 sub = Data.GetItem(i)->GetSubDocument(position, rvsdNext))
                out += Marks(*sub);
        }
        if (Data.PendingCheckpoint) out += "(" + std::string(Data.PendingCheckpoint->Name) + ") ";
        return out;
    }
};

TEST_F(RVFreedNumberingTest, WhatIsLeftStaysInOrderAndNumbered) {
    struct TCase {
        const char* Name;
        std::function<void()> Free;
        std::string Numbers;
    };
    const TCase cases[] = {
        {"nothing freed", [] {}, "1. 2. 3. 4. 5. 6. / n1 f1 n2 f2 n3 f3"},
        {"the first unit", [this] { DeleteUnit("a"); }, "1. 2. 3. 4. 5. / f1 n1 f2 n2 f3"},
        {"the last unit", [this] { DeleteUnit("f"); }, "1. 2. 3. 4. 5. / n1 f1 n2 f2 n3"},
        {"a unit after the table", [this] { DeleteUnit("e"); }, "1. 2. 3. 4. 5. / n1 f1 n2 f2 f3"},
        {"front to back",
         [this] {
             for (const char* unit : {"a", "b", "e"})
                 DeleteUnit(unit);
         },
         "1. 2. 3. / n1 f1 f2"},
        {"back to front",
         [this] {
             for (const char* unit : {"f", "e", "b", "a"})
                 DeleteUnit(unit);
         },
         "1. 2. / n1 f1"},
        {"middle out",
         [this] {
             for (const char* unit : {"b", "e", "a", "f"})
                 DeleteUnit(unit);
         },
         "1. 2. / n1 f1"},
        {"a range from the second unit over the table",
         [this] { F.Host.DeleteItems(UnitOf("b"), UnitOf("e") - UnitOf("b")); }, "1. 2. 3. / n1 n2 f1"},
        {"the table", [this] { F.Host.DeleteItems(F.Host.GetItemNo(Table), 1); },
         "1. 2. 3. 4. / n1 f1 n2 f2"},
        {"the table, then the unit before it",
         [this] {
             F.Host.DeleteItems(F.Host.GetItemNo(Table), 1);
             DeleteUnit("b");
         },
         "1. 2. 3. / n1 n2 f1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        F.Host.Clear();
        Notes.clear();
        SetUp();
        c.Free();
        EXPECT_EQ(Numbers(F.Host), c.Numbers);
        EXPECT_EQ(CheckRVDataInvariants(F.Host), "");
    }
}

// Rows, columns and cells that leave the grid, freed or kept for undo, take
// their items out of the lists and their bookmarks out of their documents;
// undo brings them back in their places and redo takes them out again, one
// operation after another, each time numbered again. A bookmark linked into
// the table once the records are gone joins a sound chain.
TEST_F(RVFreedNumberingTest, CellsLeavingTheGridLeaveTheListsUntilUndoBringsThemBack) {
    // A second column whose first cell holds a unit "x" with a note, which
    // lies between c and d in the document.
    auto secondColumn = [this] {
        Table->InsertCols(1, 1, -1, false);
        Table->GetCell(0, 1)->Clear();
        AddUnit(*Table->GetCell(0, 1), "x", true);
    };
    const std::string all = "1. 2. 3. 4. 5. 6. / n1 f1 n2 f2 n3 f3";
    struct TCase {
        const char* Name;
        std::function<void()> Prepare;
        std::function<void()> Change;
        std::string Numbers;
        std::string Marks;
        // Refused, the operation records nothing.
        bool Refused = false;
    };
    const TCase cases[] = {
        {"the first row", nullptr, [this] { Table->DeleteRows(0, 1, false); },
         "1. 2. 3. 4. 5. / n1 f1 f2 n2 f3", "a b d e f "},
        {"the last row", nullptr, [this] { Table->DeleteRows(1, 1, false); },
         "1. 2. 3. 4. 5. / n1 f1 n2 n3 f2", "a b c e f "},
        {"every row", nullptr, [this] { Table->DeleteRows(0, 2, false); }, "1. 2. 3. 4. / n1 f1 n2 f2",
         "a b e f "},
        {"the only column", nullptr, [this] { Table->DeleteCols(0, 1, false); }, "1. 2. 3. 4. / n1 f1 n2 f2",
         "a b e f "},
        {"the first of two columns", secondColumn, [this] { Table->DeleteCols(0, 1, false); },
         "1. 2. 3. 4. 5. / n1 f1 n2 n3 f2", "a b x e f "},
        {"the second of two columns", secondColumn, [this] { Table->DeleteCols(1, 1, false); }, all,
         "a b c d e f "},
        {"the first row of a cell spanning both", [this] { Table->MergeCells(0, 0, 1, 2); },
         [this] { Table->DeleteRows(0, 1, false); }, "1. 2. 3. 4. / n1 f1 n2 f2", "a b e f "},
        {"a row holding a table with a unit",
         [this] {
             TRVTableCellData& cell = *Table->GetCell(1, 0);
             cell.AddItem("", std::make_unique<TRVTableItemInfo>(1, 1, &cell));
             auto* nested = static_cast<TRVTableItemInfo*>(cell.GetItem(cell.ItemCount() - 1));
             nested->GetCell(0, 0)->Clear();
             AddUnit(*nested->GetCell(0, 0), "y", false);
         },
         [this] { Table->DeleteRows(1, 1, false); }, "1. 2. 3. 4. 5. / n1 f1 n2 n3 f2", "a b c e f "},
        {"a cell cleared", nullptr, [this] { Table->ClearCells({0}, {0}); },
         "1. 2. 3. 4. 5. / n1 f1 f2 n2 f3", "a b d e f "},
        // d moves into the first cell, before x.
        {"cells merged over another column", secondColumn, [this] { Table->MergeCells(0, 0, 1, 2); },
         "1. 2. 3. 4. 5. 6. 7. / n1 f1 n2 f2 n3 n4 f3", "a b c d x e f "},
        // An empty cell holding only a bookmark still holds something.
        {"a cell holding only a bookmark merged",
         [&] {
             secondColumn();
             TRVTableCellData& cell = *Table->GetCell(1, 1);
             cell.Clear();
             cell.AddCheckpoint("z", false, 0);
             cell.AddTextItem("", 0, 0);
         },
         [this] { Table->MergeCells(0, 1, 1, 2); }, "1. 2. 3. 4. 5. 6. 7. / n1 f1 n2 n3 f2 n4 f3",
         "a b c x z d e f "},
        {"a cell holding only a bookmark after its last item merged",
         [&] {
             secondColumn();
             TRVTableCellData& cell = *Table->GetCell(1, 1);
             cell.Clear();
             cell.AddTextItem("", 0, 0);
             cell.AddCheckpoint("z", false, 0);
         },
         [this] { Table->MergeCells(0, 1, 1, 2); }, "1. 2. 3. 4. 5. 6. 7. / n1 f1 n2 n3 f2 n4 f3",
         "a b c x (z) d e f "},
        {"an empty cell spread over a cell holding only a bookmark",
         [&] {
             secondColumn();
             TRVTableCellData& cell = *Table->GetCell(1, 1);
             cell.Clear();
             cell.AddCheckpoint("z", false, 0);
             cell.AddTextItem("", 0, 0);
             Table->GetCell(1, 0)->ResetContent(0, 0);
         },
         [this] { EXPECT_FALSE(Table->SpreadOverEmptyCells(1, 0, 2)); },
         "1. 2. 3. 4. 5. 6. / n1 f1 n2 n3 n4 f2", "a b c x z e f ", true},
        {"the styles of a cell holding only bookmarks changed",
         [this] {
             TRVTableCellData& cell = *Table->GetCell(1, 0);
             cell.Clear();
             cell.AddCheckpoint("y", false, 0);
             cell.AddTextItem("", 0, 0);
             cell.AddCheckpoint("z", false, 0);
         },
         [this] { EXPECT_TRUE(Table->ChangeEmptyCellStyles(1, 0, 1, 0)); }, "1. 2. 3. 4. 5. / n1 f1 n2 n3 f2",
         "a b c y (z) e f "},
        {"a merged cell cut across", [this] { Table->MergeCells(0, 0, 1, 2); },
         [this] { Table->SplitCellHorz(0, 0, 1, false); }, all, "a b c d e f "},
        {"a merged cell unmerged", [this] { Table->MergeCells(0, 0, 1, 2); },
         [this] { Table->UnmergeCell(0, 0); }, all, "a b c d e f "},
        {"rows inserted as copies", nullptr, [this] { Table->InsertRows(1, 2, 0, false); }, all,
         "a b c d e f "},
        {"a column inserted as a copy", nullptr, [this] { Table->InsertCols(0, 1, 0, false); }, all,
         "a b c d e f "},
        {"merged, cut, unmerged, deleted and cleared in turn", secondColumn,
         [this] {
             Table->MergeCells(0, 0, 2, 2);
             Table->SplitCellVert(0, 0, 1, false);
             Table->UnmergeCell(0, 0);
             Table->DeleteRows(1, 1, false);
             Table->ClearCells({0, 0}, {0, 1});
         },
         "1. 2. 3. 4. / n1 f1 n2 f2", "a b e f "},
    };
    for (const TCase& c : cases)
        for (bool undo : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (undo ? ", kept for undo" : ", freed"));
            F.Host.Undo = false;
            F.Host.UndoList.clear();
            F.Host.RedoList.clear();
            F.Host.Clear();
            Notes.clear();
            SetUp();
            if (c.Prepare) c.Prepare();
            const std::string before = Numbers(F.Host), marksBefore = Marks(F.Host);
            ASSERT_EQ(CheckRVDataInvariants(F.Host), "");
            F.Host.Undo = undo;
            c.Change();
            EXPECT_EQ(Numbers(F.Host), c.Numbers);
            EXPECT_EQ(Marks(F.Host), c.Marks);
            EXPECT_EQ(CheckRVDataInvariants(F.Host), "");
            const std::size_t steps = F.Host.UndoList.size();
            EXPECT_EQ(steps > 0, undo && !c.Refused) << "operations recorded";
            for (int round = 0; undo && round < 2; ++round) {
                for (std::size_t i = 0; i < steps; ++i) {
                    F.Host.UndoLast();
                    EXPECT_EQ(CheckRVDataInvariants(F.Host), "") << "undone " << i + 1;
                }
                EXPECT_EQ(Numbers(F.Host), before) << "undone";
                EXPECT_EQ(Marks(F.Host), marksBefore) << "undone";
                for (std::size_t i = 0; i < steps; ++i) {
                    F.Host.RedoLast();
                    EXPECT_EQ(CheckRVDataInvariants(F.Host), "") << "redone " << i + 1;
                }
                EXPECT_EQ(Numbers(F.Host), c.Numbers) << "redone";
                EXPECT_EQ(Marks(F.Host), c.Marks) << "redone";
            }
            // What the records kept goes with them.
            F.Host.UndoList.clear();
            F.Host.RedoList.clear();
            F.Host.Undo = false;
            if (TRVTableCellData* first =
                    Table->RowCount() && Table->ColCount() ? Table->GetCell(0, 0) : nullptr) {
                first->AddCheckpoint("late", false, 0);
                first->AddTextItem("late", 0, 0);
                EXPECT_EQ(CheckRVDataInvariants(F.Host), "") << "a bookmark linked afterwards";
            }
        }
    F.Host.UndoList.clear();
}

TEST_F(RVFreedNumberingTest, ADocumentClearedWholeKeepsNoListAndNumbersAgainFromOne) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "under a hold" : "without a hold");
        if (held) {
            SetUp();
            F.Host.HoldNumbering();
        }
        F.Host.Clear();
        EXPECT_EQ(F.Host.GetMarkerList(false), nullptr);
        EXPECT_EQ(F.Host.GetSeqList(false), nullptr);
        if (held) F.Host.ReleaseNumbering();
        AddUnit(F.Host, "x", true);
        AddUnit(F.Host, "y", false);
        EXPECT_EQ(Numbers(F.Host), "1. 2. / n1 f1");
        EXPECT_EQ(CheckRVDataInvariants(F.Host), "");
        F.Host.Clear();
    }
}

TEST_F(RVFreedNumberingTest, ANoteBodyClearedLeavesTheDocumentsListsAlone) {
    TRVNoteData& body = *Notes[1]->Document;
    EXPECT_EQ(Numbers(body), "1. /");
    body.Clear();
    EXPECT_EQ(body.GetMarkerList(false), nullptr);
    EXPECT_EQ(Numbers(F.Host), "1. 2. 3. 4. 5. 6. / n1 f1 n2 f2 n3 f3");
    EXPECT_EQ(CheckRVDataInvariants(F.Host), "");
}

} // namespace
