// Table properties changed by name in an editing document: each change of
// the table or of a cell is undone and redone through the editor's lists,
// the table checker holding at every step.
#include <gtest/gtest.h>

#include <functional>

#include "TableDump.h"
#include "richtext/editor/edit/RVEditTestData.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"

namespace {

// A document of three items: the text "before" at 0, a 2 by 2 table at 1 and the text "after" at
// 2, so ItemNo has to stay 1 for the undoable calls to reach the table.
struct TEditTableFixture {
    std::unique_ptr<TRVStyle> Style = MakeEditStyle();
    TFixedMetricsCanvas Canvas;
    TFakeEditor Editor;
    // Data is given pointers to the three members above it. Declared after them, it is built last
    // and destroyed first, so the order of these fields matters.
    TTestEditData Data{Style.get(), &Canvas, &Editor};
    TRVTableItemInfo* Table = nullptr;
    const int ItemNo = 1;

    TEditTableFixture() {
        RegisterTableItemClass();
        Editor.Data = &Data;
        Data.AddTextItem("before", 0, 0);
        auto table = std::make_unique<TRVTableItemInfo>(2, 2, &Data);
        // Data takes the table over in AddItem. The raw pointer is kept first because the
        // unique_ptr is empty after the move.
        Table = table.get();
        Data.AddItem("", std::move(table));
        Table->GetCell(0, 1)->Clear();
        Table->GetCell(0, 1)->AddTextItem("text", 0, 0);
        Data.AddTextItem("after", 0, 0);
        Data.Format();
    }
    // The whole document as text, so two states can be compared with a plain string comparison and
    // a failure shows both dumps.
    std::string State() const { return DumpDoc(Data, 0); }
};

// Run makes one change inside an undo group that is already open and returns the record made for
// it.
struct TPropChange {
    const char* Name;
    std::function<TRVUndoModifyItemProps*(TEditTableFixture&)> Run;
    // False adds the check that the record asks for no layout; true checks nothing either way.
    bool Formats = true;
};

// The undoable calls take the address of a place, so callers keep the result in a local variable.
// A null pointer in its stead means the table itself.
TRVTableStoreSubRVData Cell(int Row, int Col) {
    return TRVTableStoreSubRVData(Row, Col);
}

// Each entry must set something the fixture's table does not have yet: an equal value gives a null
// record, and an unchanged dump stops the test.
const TPropChange Operations[] = {
    {"table width property",
     [](TEditTableFixture& F) {
         return F.Data.UndoableSetOrdProperty(F.ItemNo, nullptr,
                                              &RVUndoPropsClass<TRVUndoModifyItemIntProperty>, true, true, 4,
                                              "BorderWidth");
     }},
    {"table colour",
     [](TEditTableFixture& F) {
         return F.Data.UndoableSetOrdProperty(F.ItemNo, nullptr,
                                              &RVUndoPropsClass<TRVUndoModifyItemIntProperty>, false, false,
                                              int64_t(clNone), "Color");
     }},
    {"table enumeration",
     [](TEditTableFixture& F) {
         return F.Data.UndoableSetOrdProperty(F.ItemNo, nullptr,
                                              &RVUndoPropsClass<TRVUndoModifyItemIntProperty>, false, false,
                                              rvtbColor, "CellBorderStyle");
     }},
    {"table side through its object property",
     [](TEditTableFixture& F) {
         // The dotted name goes through the VisibleBorders object to its Top field; 0 hides that
         // side.
         return F.Data.UndoableSetOrdProperty(F.ItemNo, nullptr,
                                              &RVUndoPropsClass<TRVUndoModifyItemIntProperty>, false, false,
                                              0, "VisibleBorders.Top");
     }},
    {"cell integer property",
     [](TEditTableFixture& F) {
         auto where = Cell(1, 0);
         return F.Data.UndoableSetOrdProperty(
             F.ItemNo, &where, &RVUndoPropsClass<TRVUndoModifyCellIntProperty>, true, true, 120, "BestWidth");
     }},
    {"cell hint",
     [](TEditTableFixture& F) {
         auto where = Cell(0, 1);
         return F.Data.UndoableSetStrProperty(F.ItemNo, &where,
                                              &RVUndoPropsClass<TRVUndoModifyCellStrProperty>, false, false,
                                              "new hint", "Hint");
     }},
    {"cell picture file name",
     [](TEditTableFixture& F) {
         auto where = Cell(1, 1);
         return F.Data.UndoableSetStrProperty(F.ItemNo, &where,
                                              &RVUndoPropsClass<TRVUndoModifyCellStrProperty>, false, false,
                                              "back.png", "BackgroundImageFileName");
     }},
    {"cell properties together",
     [](TEditTableFixture& F) {
         auto where = Cell(0, 0);
         // Four values go into a single record, so one Undo has to take all of them back together.
         return F.Data.UndoableSetOrdProperties(F.ItemNo, &where,
                                                &RVUndoPropsClass<TRVUndoModifyCellIntProperties>, true, true,
                                                {{"Color", int64_t(clYellow)},
                                                 {"VAlign", rvcBottom},
                                                 {"BestHeight", 30},
                                                 {"BorderColor", int64_t(clRed)}});
     }},
    {"table properties together",
     [](TEditTableFixture& F) {
         return F.Data.UndoableSetOrdProperties(F.ItemNo, nullptr,
                                                &RVUndoPropsClass<TRVUndoModifyItemIntProperties>, true, true,
                                                {{"CellHPadding", 5}, {"CellVSpacing", 0}});
     }},
    {"cell sides",
     [](TEditTableFixture& F) {
         auto where = Cell(1, 1);
         return F.Data.UndoableSetVisibleBorders(F.ItemNo, &where, false, true, false, true);
     },
     false},
    {"table sides",
     [](TEditTableFixture& F) {
         return F.Data.UndoableSetVisibleBorders(F.ItemNo, nullptr, true, false, true, false);
     },
     false},
};

// Both checkers return an empty string when they find nothing wrong, so comparing with "" puts
// their finding into the failure message.
void ExpectSound(TEditTableFixture& F) {
    EXPECT_EQ(CheckTableInvariants(*F.Table), "");
    EXPECT_EQ(CheckEditInvariants(F.Data), "");
}

} // namespace

// A new fixture for each operation keeps the undo lists free of earlier records, which the counts
// at the end rely on. A failed ASSERT leaves the whole test, so the operations after it are not
// run.
TEST(RVTableUndoRecords, EachChangeIsUndoneAndRedone) {
    for (const TPropChange& op : Operations) {
        SCOPED_TRACE(op.Name);
        TEditTableFixture f;
        std::string before = f.State();
        f.Data.BeginUndoGroup(rvutModifyItem);
        TRVUndoModifyItemProps* record = op.Run(f);
        ASSERT_NE(record, nullptr);
        // Drawn sides alone never ask for a new layout.
        if (!op.Formats) {
            EXPECT_FALSE(record->NeedsFormat());
        }
        // Taken before Format but compared after it, so the dump has to read the same on both
        // sides of a layout.
        std::string after = f.State();
        ASSERT_NE(after, before);
        f.Data.Format();
        ExpectSound(f);
        // The second round undoes what the first one's Redo put back, which shows that a redone
        // change can be undone again.
        for (int round = 0; round < 2; ++round) {
            f.Data.Undo();
            EXPECT_EQ(f.State(), before);
            ExpectSound(f);
            f.Data.Redo();
            EXPECT_EQ(f.State(), after);
            ExpectSound(f);
        }
        // The last step was a Redo, so the one group is back in the undo list and nothing waits in
        // the redo list.
        EXPECT_EQ(f.Data.UndoList->Count(), 1);
        EXPECT_EQ(f.Data.RedoList->Count(), 0);
    }
}

// 2 is the spacing a new table already has and its cells show their four sides, so both calls
// return null. The state is taken after them and must survive the two calls that throw.
TEST(RVTableUndoRecords, AnEqualValueRecordsNothingAndABadNameRaises) {
    TEditTableFixture f;
    f.Data.BeginUndoGroup(rvutModifyItem);
    EXPECT_EQ(f.Data.UndoableSetOrdProperty(f.ItemNo, nullptr,
                                            &RVUndoPropsClass<TRVUndoModifyItemIntProperty>, true, true, 2,
                                            "CellHSpacing"),
              nullptr);
    auto where = Cell(0, 0);
    EXPECT_EQ(f.Data.UndoableSetVisibleBorders(f.ItemNo, &where, true, true, true, true), nullptr);
    std::string before = f.State();
    EXPECT_THROW(f.Data.UndoableSetOrdProperty(f.ItemNo, nullptr,
                                               &RVUndoPropsClass<TRVUndoModifyItemIntProperty>, true, true, 1,
                                               "NoSuchProperty"),
                 EZoroZudoError);
    // A cell the table does not have.
    auto outside = Cell(5, 0);
    // The table has rows 0 and 1, so row 5 names no cell although the property name is a good one.
    EXPECT_THROW(f.Data.UndoableSetOrdProperty(f.ItemNo, &outside,
                                               &RVUndoPropsClass<TRVUndoModifyCellIntProperty>, true, true, 1,
                                               "BestWidth"),
                 EZoroZudoError);
    EXPECT_EQ(f.State(), before);
}

// The cell a record names is found again by its place: a record made for a
// cell still reaches it after the undo of later changes in other cells.
TEST(RVTableUndoRecords, ChangesInSeveralCellsUndoneInTurn) {
    TEditTableFixture f;
    // states[i] is the document after i changes, with the untouched one at 0: four entries for
    // three changes.
    std::vector<std::string> states{f.State()};
    const char* hints[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        f.Data.BeginUndoGroup(rvutModifyItem);
        // The three changes go to cells (0, 0), (0, 1) and (1, 0), each in an undo group of its
        // own.
        auto where = Cell(i / 2, i % 2);
        f.Data.UndoableSetStrProperty(f.ItemNo, &where, &RVUndoPropsClass<TRVUndoModifyCellStrProperty>,
                                      false, false, hints[i], "Hint");
        states.push_back(f.State());
    }
    // The first Undo takes back the hint "c" and must give states[2], the last one states[0]; the
    // redo loop then climbs from states[1] to states[3].
    for (int i = 3; i > 0; --i) {
        f.Data.Undo();
        EXPECT_EQ(f.State(), states[std::size_t(i - 1)]);
    }
    for (int i = 1; i <= 3; ++i) {
        f.Data.Redo();
        EXPECT_EQ(f.State(), states[std::size_t(i)]);
    }
}
