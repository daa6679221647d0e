// Items a grid operation moves from cell to cell: a nested table and a
// numbered item answer the cell that holds them afterwards, not the cell
// they left (which an undo step keeps, and frees with it).
#include <gtest/gtest.h>

#include "TableTestData.h"
#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVLabelItem.h"

namespace {

// Each item of Cell that keeps its document keeps Cell.
void ExpectItemsKnowTheirCell(TRVTableCellData& Cell) {
    int found = 0;
    for (int i = 0; i < Cell.ItemCount(); ++i) {
        TCustomRVItemInfo* item = Cell.GetItem(i);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            EXPECT_EQ(table->Rows.HostData, &Cell) << "the nested table's host";
            ++found;
        } else if (auto* label = dynamic_cast<TRVLabelItemInfo*>(item)) {
            EXPECT_EQ(label->OwnerRVData, &Cell) << "the sequence's document";
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
}

} // namespace

TEST(RVTableHost, ItemsMovedByAMergeKnowTheCellThatHoldsThem) {
    TTableFixture f;
    f.Host.Undo = true;
    TRVTableItemInfo& table = f.AddTable(1, 2);
    TRVTableCellData& second = *table.GetCell(0, 1);
    second.Clear();
    second.AddItem("", std::make_unique<TRVTableItemInfo>(1, 1, &second));
    second.AddItem("", std::make_unique<TRVSeqItemInfo>(&second, "x", rvseqDecimal, 0, 1, false));
    ASSERT_TRUE(table.MergeCells(0, 0, 2, 1));
    ExpectItemsKnowTheirCell(*table.GetCell(0, 0));
    f.Host.UndoLast();
    ExpectItemsKnowTheirCell(*table.GetCell(0, 1));
    f.Host.RedoLast();
    ExpectItemsKnowTheirCell(*table.GetCell(0, 0));
}

TEST(RVTableHost, ANoteInACellFollowsItsTableIntoAnotherDocument) {
    // Both documents are roots: the note's body answers to the root of the
    // document its table went into, not to the one the table left. So does
    // a note in a table inside that body.
    for (int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        auto from = std::make_unique<TTableFixture>();
        TTableFixture to;
        TRVTableItemInfo& table = from->AddTable(1, 1);
        TRVTableCellData* cell = table.GetCell(0, 0);
        TRVFootnoteItemInfo* note = nullptr;
        for (int level = 0; level < depth; ++level) {
            if (note) {
                auto inner = std::make_unique<TRVTableItemInfo>(1, 1, note->Document.get());
                TRVTableItemInfo& placed = *inner;
                note->Document->AddItem("", std::move(inner));
                cell = placed.GetCell(0, 0);
            }
            cell->Clear();
            cell->AddItem("", std::make_unique<TRVFootnoteItemInfo>(cell, 0, 1, false));
            note = static_cast<TRVFootnoteItemInfo*>(cell->GetItem(0));
        }
        ASSERT_EQ(note->Document->MainRVData, &from->Host);
        to.Host.MoveItemsFrom(&from->Host);
        EXPECT_EQ(note->Document->MainRVData, &to.Host);
        EXPECT_EQ(CheckRVDataInvariants(to.Host), "");
        // Nothing of the document the table left is reached any more.
        from.reset();
        EXPECT_EQ(note->Document->GetRootData(), &to.Host);
    }
}

// A table answers the item of the outermost document that holds it, however
// deep in cells it lies.
TEST(RVTableHost, ATableAnswersTheItemOfTheOutermostDocumentThatHoldsIt) {
    TTableFixture f;
    f.Host.AddTextItem("a", 0, 0);
    f.Host.AddTextItem("b", 0, 0);
    TRVTableItemInfo& outer = f.AddTable(2, 2);
    TRVTableItemInfo& second = f.AddTable(1, 1);
    auto nestIn = [](TRVTableCellData& Cell, bool After) -> TRVTableItemInfo& {
        Cell.Clear();
        if (After) Cell.AddTextItem("x", 0, 0);
        auto owned = std::make_unique<TRVTableItemInfo>(1, 1, &Cell);
        TRVTableItemInfo& table = *owned;
        Cell.AddItem("", std::move(owned));
        return table;
    };
    TRVTableItemInfo& inner = nestIn(*outer.GetCell(1, 0), true);
    TRVTableItemInfo& deeper = nestIn(*inner.GetCell(0, 0), false);
    TRVTableItemInfo& inSecond = nestIn(*second.GetCell(0, 0), false);
    TRVTableItemInfo loose(1, 1, nullptr);
    struct TCase {
        const char* Name;
        const TRVTableItemInfo& Table;
        int Root;
    };
    const TCase cases[] = {
        {"a table of the document", outer, 2}, {"a table in its cell", inner, 2},
        {"two cells down", deeper, 2},         {"in the next table's cell", inSecond, 3},
        {"a table in no document", loose, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Table.GetRootItemNo(), c.Root);
    }
}
