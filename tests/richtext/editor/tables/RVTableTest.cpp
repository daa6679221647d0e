// The table's model: defaults, the main cell of a position, alignment,
// content, owners, scaling, colours, copies and the checker's findings.
#include <gtest/gtest.h>

#include <functional>

#include "TableTestData.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVLabelItem.h"

TEST(RVTable, NewTableHasOneTopAlignedCellAndItsDefaults) {
    TRVTableItemInfo table(nullptr);
    EXPECT_EQ(table.StyleNo, rvsTable);
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.ColCount(), 1);
    // The reference is taken without a null check, which holds because GetCell gives null only for
    // a position covered by another cell, and the single position of a new table is its own main
    // cell.
    TRVTableCellData& cell = *table.GetCell(0, 0);
    EXPECT_EQ(cell.RowSpan, 1);
    EXPECT_EQ(cell.ColSpan, 1);
    EXPECT_EQ(cell.VAlign, rvcVDefault);
    // The cell's own rvcVDefault defers to its row, and the row of a new table resolves to top. A
    // row that is itself rvcVDefault would give rvcMiddle, as RealVerticalAlignment shows.
    EXPECT_EQ(cell.GetRealVAlign(), rvcTop);
    EXPECT_EQ(cell.ItemCount(), 1);
    // Compared for equality rather than masked, so a new table must have this state and no other
    // bit. Adding the table to a document later clears it.
    EXPECT_EQ(table.TableState, rvtsJustCreated);
    EXPECT_EQ(table.Color, clWindow);
    EXPECT_EQ(table.CellBorderStyle, rvtbLowered);
    EXPECT_EQ(table.GetCellPadding(), 1);
    // A table is a full line that changes the font while painting, writes
    // its text in the output's encoding (also in text-only output), holds
    // documents and is a block in HTML; it has no picture's resize handles.
    for (TRVItemBoolQuery q : {iqFullLine, iqPaintChangesFont, iqTextInOutputEncoding, iqInTextOnlyOutput,
                               iqHasSubDocuments, iqHtmlBlock})
        EXPECT_TRUE(table.GetBoolValue(q)) << "question " << q;
    for (TRVItemBoolQuery q : {iqOwnsControlsDirectly, iqResizable, iqHandlesOutside, iqClickSelects})
        EXPECT_FALSE(table.GetBoolValue(q)) << "question " << q;
    EXPECT_FALSE(table.GetBoolValueEx(iqxPrintViaBitmap, nullptr));
    EXPECT_EQ(CheckTableInvariants(table), "");
}

TEST(RVTable, MainCellOfCoveredPositions) {
    TRVTableItemInfo table(3, 3, nullptr);
    ASSERT_TRUE(table.MergeCells(0, 0, 2, 2));
    EXPECT_EQ(table.GetCell(1, 1), nullptr);
    int mr, mc;
    EXPECT_EQ(table.Rows.GetMainCell(1, 1, mr, mc), table.GetCell(0, 0));
    EXPECT_EQ(mr, 0);
    EXPECT_EQ(mc, 0);
    // (1, 2) lies just right of the merged block and (2, 1) just below it. Both must be their own
    // main cells, which catches a span that reaches one column or row too far.
    EXPECT_EQ(table.Rows.GetMainCell(1, 2, mr, mc), table.GetCell(1, 2));
    EXPECT_EQ(mr, 1);
    EXPECT_EQ(mc, 2);
    EXPECT_EQ(table.Rows.GetMainCell(2, 1, mr, mc), table.GetCell(2, 1));
    int row, col;
    table.FindCell(table.GetCell(2, 2), row, col);
    // Row and column are packed into one number, so a single comparison checks both: row 2, column
    // 2 gives 22.
    EXPECT_EQ(row * 10 + col, 22);
    TRVTableCellData stranger(nullptr);
    // A cell that is not in the grid is reported through row -1, so callers have to test row
    // before using the position.
    table.FindCell(&stranger, row, col);
    EXPECT_EQ(row, -1);
}

TEST(RVTable, RealVerticalAlignment) {
    TRVTableItemInfo table(1, 2, nullptr);
    table.Rows[0]->VAlign = rvcVDefault;
    // Neither the cell nor its row names an alignment here, so the last fallback, middle, applies.
    // The lookup goes from cell to row to this fallback, and the first explicit value wins.
    EXPECT_EQ(table.GetCell(0, 0)->GetRealVAlign(), rvcMiddle);
    table.Rows[0]->VAlign = rvcBottom;
    EXPECT_EQ(table.GetCell(0, 0)->GetRealVAlign(), rvcBottom);
    table.GetCell(0, 1)->VAlign = rvcTop;
    EXPECT_EQ(table.GetCell(0, 1)->GetRealVAlign(), rvcTop);
}

TEST(RVTable, HasContent) {
    struct TCase {
        const char* Name;
        std::function<void(TRVTableCellData&)> Fill;
        // The results expected from HasContent(false) and HasContent(true), in that order. They
        // differ in one case: a lone empty text in style 1 is no content for false but is content
        // for true.
        bool Plain, IgnoringStyles;
    };
    const TCase cases[] = {
        {"new cell", [](TRVTableCellData&) {}, false, false},
        {"no items", [](TRVTableCellData& C) { C.Clear(); }, false, false},
        {"text", [](TRVTableCellData& C) { C.ResetContent(0, 0), C.Clear(), C.AddTextItem("a", 0, 0); }, true,
         true},
        {"empty text in style 1", [](TRVTableCellData& C) { C.ResetContent(1, 0); }, false, true},
        {"two empty items", [](TRVTableCellData& C) { C.AddTextItem("", 0, 0); }, true, true},
        {"a break", [](TRVTableCellData& C) { C.Clear(), C.AddBreak(); }, true, true},
    };
    TTableFixture f;
    TRVTableItemInfo& table = f.AddTable(1, 1);
    for (const TCase& c : cases) {
        TRVTableCellData& cell = *table.GetCell(0, 0);
        // The same cell serves all cases, so it is brought back to one empty text in style 0
        // before each Fill. The "two empty items" case relies on this: it adds only the second
        // item.
        cell.ResetContent(0, 0);
        c.Fill(cell);
        EXPECT_EQ(cell.HasContent(false), c.Plain) << c.Name;
        EXPECT_EQ(cell.HasContent(true), c.IgnoringStyles) << c.Name;
    }
}

TEST(RVTable, OwnersAndDetachedCells) {
    TTableFixture f;
    TRVTableItemInfo& table = f.AddTable(2, 2);
    TRVTableCellData& cell = *table.GetCell(1, 0);
    EXPECT_EQ(cell.GetTable(), &table);
    EXPECT_EQ(cell.GetParentData(), &f.Host);
    EXPECT_EQ(cell.GetRVStyle(), f.Style.get());
    EXPECT_TRUE(table.TableState & rvtsInserted);
    EXPECT_EQ(table.GetItemNo(), 0);
    int itemNo;
    std::unique_ptr<TRVStoreSubRVData> where;
    cell.GetParentInfo(itemNo, where);
    EXPECT_EQ(itemNo, 0);
    auto* location = dynamic_cast<TRVTableStoreSubRVData*>(where.get());
    ASSERT_NE(location, nullptr);
    // Row 1, column 0 packs to 10, so the stored location must name the cell's place in the grid
    // as well as the table's item number.
    EXPECT_EQ(location->Row * 10 + location->Col, 10);
    // Held by an undo record, the cell belongs to no table.
    f.Host.Undo = true;
    // With Undo on, the removed row goes into an undo record instead of being destroyed. That is
    // what keeps the reference cell valid for the checks that follow.
    table.DeleteRows(1, 1, false);
    EXPECT_EQ(f.Host.UndoList.size(), 1u);
    EXPECT_EQ(cell.GetTable(), nullptr);
    EXPECT_NE(cell.UndoOwner, nullptr);
    f.Host.UndoLast();
    EXPECT_EQ(cell.GetTable(), &table);
    // Addresses are compared: undo must put back the very same cell object, not an equal copy, or
    // pointers held elsewhere to the cell would go stale.
    EXPECT_EQ(table.GetCell(1, 0), &cell);
}

TEST(RVTable, ScalesToTheDevice) {
    TRVTableItemInfo table(nullptr);
    EXPECT_EQ(table.ScaleX(10), 10);
    TRVScreenDeviceResolution r;
    r.DevicePpiX = r.DevicePpiY = 600;
    table.DeviceScale = &r;
    // At 600 pixels per inch against 96 the factor is 6.25, so 10 becomes 62.5 and must round up
    // to 63. Truncating or rounding halves to even would give 62. In the next check 3 becomes
    // 18.75, so 19.
    EXPECT_EQ(table.ScaleX(10), 63);
    EXPECT_EQ(table.ScaleY(3), 19);
}

TEST(RVTable, EffectiveColours) {
    TTableFixture f;
    TRVTableItemInfo& table = f.AddTable(1, 1);
    TRVTableCellData& cell = *table.GetCell(0, 0);
    table.Color = clNone;
    // Neither the cell nor the table has a colour, so the lookup falls through to the document's.
    // The cell counts as fully transparent although an effective colour is still returned.
    EXPECT_EQ(table.GetEffectiveCellColor(cell), f.Host.GetColor());
    EXPECT_TRUE(table.IsCellFullyTransparent(cell));
    table.Color = clYellow;
    EXPECT_EQ(table.GetEffectiveCellColor(cell), clYellow);
    EXPECT_FALSE(table.IsCellFullyTransparent(cell));
    cell.Color = clRed;
    EXPECT_EQ(cell.GetColor(), clRed);
}

TEST(RVTable, RegisteredForItsStyleNumber) {
    RegisterTableItemClass();
    auto item = CreateItemForStyleNo(rvsTable, nullptr);
    // A dynamic_cast of a null pointer is null too, so this one check covers both an unregistered
    // style number and an item of the wrong class. It is fatal because the next step dereferences
    // item.
    ASSERT_NE(dynamic_cast<TRVTableItemInfo*>(item.get()), nullptr);
    auto copy = CreateItemCopy(*item, nullptr, false);
    EXPECT_NE(dynamic_cast<TRVTableItemInfo*>(copy.get()), nullptr);
}

namespace {

// A 2 x 3 table with a merged cell, texts, and a look of its own.
std::unique_ptr<TRVTableItemInfo> MakeCopySourceTable(TCustomRVData* Data) {
    // Data must be the document that will hold the table: the host, a note's body or an outer
    // cell, depending on the copy path.
    auto table = std::make_unique<TRVTableItemInfo>(2, 3, Data);
    const char* texts[] = {"a", "", "b", "c", "d", "e"};
    for (int i = 0; i < 6; ++i)
        SetCellText(*table, i / 3, i % 3, texts[i]);
    // Joins (0, 0) and (0, 1), as the third argument counts columns and the fourth rows. The text
    // at (0, 1) is empty, so the merged cell still reads just "a".
    table->MergeCells(0, 0, 2, 1);
    table->Color = clYellow;
    table->BorderWidth = 3;
    table->CellHPadding = 5;
    table->HeadingRowCount = 1;
    table->Rows[1]->PageBreakBefore = true;
    table->GetCell(0, 2)->Color = clRed;
    table->GetCell(0, 2)->Hint = "tip";
    table->GetCell(1, 1)->BestWidth = 40;
    return table;
}

} // namespace

TEST(RVTable, CopiesKeepTheGridTheCellsAndTheLook) {
    RegisterTableItemClass();
    struct TCopyPath {
        const char* Name;
        // Copies a host item holding Source; gives the copied table.
        std::function<TRVTableItemInfo*(TTableFixture&, std::unique_ptr<TCustomRVItemInfo>&)> Copy;
    } paths[] = {
        {"the table itself",
         [](TTableFixture& F, std::unique_ptr<TCustomRVItemInfo>& Out) {
             // The source is destroyed when the lambda returns, so whatever is read from the copy
             // afterwards must belong to the copy itself.
             auto source = MakeCopySourceTable(&F.Host);
             Out = CreateItemCopy(*source, &F.Host, false);
             return dynamic_cast<TRVTableItemInfo*>(Out.get());
         }},
        {"a table in a note's body",
         [](TTableFixture& F, std::unique_ptr<TCustomRVItemInfo>& Out) {
             TRVFootnoteItemInfo note(&F.Host, 0, 1, false);
             note.Document->AddItem("", MakeCopySourceTable(note.Document.get()));
             Out = CreateItemCopy(note, &F.Host, false);
             auto& copied = static_cast<TRVFootnoteItemInfo&>(*Out);
             return copied.Document->ItemCount() == 1
                        ? dynamic_cast<TRVTableItemInfo*>(&copied.Document->LiveItem(0))
                        : nullptr;
         }},
        {"a table nested in a cell",
         [](TTableFixture& F, std::unique_ptr<TCustomRVItemInfo>& Out) {
             TRVTableItemInfo outer(1, 1, &F.Host);
             TRVTableCellData& cell = *outer.GetCell(0, 0);
             // Removes the item a new cell starts with, so that the nested table is the only item,
             // at index 0, where the copy is looked up below.
             cell.Clear();
             cell.AddItem("", MakeCopySourceTable(&cell));
             Out = CreateItemCopy(outer, &F.Host, false);
             TRVTableCellData& copied = *static_cast<TRVTableItemInfo&>(*Out).GetCell(0, 0);
             return copied.ItemCount() == 1 ? dynamic_cast<TRVTableItemInfo*>(&copied.LiveItem(0)) : nullptr;
         }},
    };
    for (const TCopyPath& path : paths) {
        SCOPED_TRACE(path.Name);
        TTableFixture f;
        std::unique_ptr<TCustomRVItemInfo> item;
        TRVTableItemInfo* copy = path.Copy(f, item);
        ASSERT_NE(copy, nullptr);
        // In this notation "a/1x2" is a cell one row high and two columns wide, "-" is a position
        // it covers, and the line break separates the rows.
        EXPECT_EQ(GridText(*copy), "a/1x2 - b\nc d e");
        EXPECT_EQ(copy->Color, clYellow);
        EXPECT_EQ(copy->BorderWidth, 3);
        EXPECT_EQ(copy->CellHPadding, 5);
        EXPECT_EQ(copy->HeadingRowCount, 1);
        EXPECT_TRUE(copy->Rows[1]->PageBreakBefore);
        EXPECT_EQ(copy->GetCell(0, 2)->Color, clRed);
        EXPECT_EQ(copy->GetCell(0, 2)->Hint, "tip");
        EXPECT_EQ(copy->GetCell(1, 1)->BestWidth, 40);
        EXPECT_EQ(CheckTableInvariants(*copy), "");
        // Ownership moves to the host only after the copy's own checks, so that the document
        // checker can then examine the copied item in its place.
        f.Host.AddItem("", std::move(item));
        EXPECT_EQ(CheckRVDataInvariants(f.Host), "");
    }
}

TEST(RVTable, OversizedGridsAreRefused) {
    EXPECT_THROW(TRVTableItemInfo(1, RVTableMaxCols + 1, nullptr), EZoroZudoError);
    EXPECT_THROW(TRVTableItemInfo(2000, 600, nullptr), EZoroZudoError);
    // A table exactly at the column limit is accepted, so the limit is inclusive. The refused
    // insertion that follows must leave the column count as it was.
    TRVTableItemInfo table(1, RVTableMaxCols, nullptr);
    EXPECT_THROW(table.InsertCols(0, 1, -1), EZoroZudoError);
    EXPECT_EQ(table.ColCount(), RVTableMaxCols);
}

TEST(RVTable, CheckerNamesBrokenGrids) {
    TRVTableItemInfo table(2, 2, nullptr);
    // The span is written directly, without MergeCells, so the cell at (0, 1) stays in its slot
    // and that position now has two claimants. Each break is undone before the next, so every
    // message comes from its own fault.
    table.GetCell(0, 0)->ColSpan = 2;
    EXPECT_NE(CheckTableInvariants(table).find("covered twice"), AnsiString::npos);
    table.GetCell(0, 0)->ColSpan = 1;
    std::unique_ptr<TRVTableCellData> none;
    // SwapCell exchanges the slot with the pointer: none now holds the cell and (1, 1) is empty
    // with no span over it. The same call again puts the cell back.
    table.Rows[1]->SwapCell(1, none);
    EXPECT_NE(CheckTableInvariants(table).find("covered by no cell"), AnsiString::npos);
    table.Rows[1]->SwapCell(1, none);
    // Row 1 now has a third slot while the table has two columns, which is the count the checker
    // reports.
    table.Rows[1]->InsertEmptySlot(2);
    EXPECT_NE(CheckTableInvariants(table).find("has 3 entries"), AnsiString::npos);
    // A span written behind the map's back: the grid is whole again, but the
    // map still knows no cell over the position it emptied.
    TRVTableItemInfo merged(2, 2, nullptr);
    std::unique_ptr<TRVTableCellData> taken; // goes before the table it came from
    merged.Rows[0]->SwapCell(1, taken);
    // The order matters: the map is rebuilt while (0, 1) is empty and uncovered, and the span is
    // widened only afterwards, so the map is out of date by the time the checker runs.
    merged.Rows.UpdateMap();
    merged.GetCell(0, 0)->ColSpan = 2;
    EXPECT_EQ(CheckTableInvariants(merged), "the map knows no main cell of (0, 1)");
    // The lookup does not trust it: it walks to the cell.
    int mr, mc;
    EXPECT_EQ(merged.Rows.GetMainCell(0, 1, mr, mc), merged.GetCell(0, 0));
    EXPECT_EQ(mr * 10 + mc, 0);
}

TEST(RVTable, InsertingGivesEmptyCellsAnItemAndTellsTheirItemsOnce) {
    TTableFixture f;
    auto owned = std::make_unique<TRVTableItemInfo>(1, 2, nullptr);
    // Moving the unique_ptr hands over ownership without moving the table object, so this
    // reference stays valid once the host owns the table.
    TRVTableItemInfo& table = *owned;
    // Leaves the cell with no items at all. Adding the table to the host has to give it one, as
    // the checks below expect.
    table.GetCell(0, 1)->Clear();
    // Set before AddItem, so the host is already a root document when the table is inserted.
    f.Host.Flags |= rvflRoot;
    f.Host.AddItem("", std::move(owned));
    EXPECT_EQ(table.GetCell(0, 1)->ItemCount(), 1);
    EXPECT_EQ(table.Rows.HostData, &f.Host);
    EXPECT_TRUE(table.TableState & rvtsInserted);
    EXPECT_TRUE(table.TableState & rvtsEditMode);
    EXPECT_FALSE(table.TableState & rvtsJustCreated);
    EXPECT_EQ(CheckTableInvariants(table), "");
}

TEST(RVTable, SubDocumentsInReadingOrder) {
    TRVTableItemInfo table(2, 2, nullptr);
    table.MergeCells(0, 0, 2, 1);
    std::unique_ptr<TRVStoreSubRVData> at;
    // The variable at carries the position between calls: rvsdFirst and rvsdLast set it, and
    // rvsdNext and rvsdPrev move on from it. The merged (0, 0) is visited once, and its covered
    // neighbour (0, 1) is skipped.
    EXPECT_EQ(table.GetSubDocument(at, rvsdFirst), table.GetCell(0, 0));
    EXPECT_EQ(table.GetSubDocument(at, rvsdNext), table.GetCell(1, 0));
    EXPECT_EQ(table.GetSubDocument(at, rvsdNext), table.GetCell(1, 1));
    EXPECT_EQ(table.GetSubDocument(at, rvsdNext), nullptr);
    EXPECT_EQ(table.GetSubDocument(at, rvsdLast), table.GetCell(1, 1));
    EXPECT_EQ(table.GetSubDocument(at, rvsdPrev), table.GetCell(1, 0));
    // Runs of covered positions, of cells from the left and from above,
    // passed over both ways.
    TRVTableItemInfo wide(4, 6, nullptr);
    // The merges cover columns 1 to 4 of row 0, columns 0 to 2 of rows 1 to 3, and columns 4 and 5
    // of rows 2 and 3. Ten cells remain: 3, 4, 2 and 1 by row.
    ASSERT_TRUE(wide.MergeCells(0, 1, 4, 1));
    ASSERT_TRUE(wide.MergeCells(1, 0, 3, 3));
    ASSERT_TRUE(wide.MergeCells(2, 4, 2, 2));
    std::vector<const TCustomRVData*> order;
    // The expected order is built independently of GetSubDocument: row by row, left to right,
    // leaving out covered positions, for which GetCell gives null.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            if (const TRVTableCellData* cell = wide.GetCell(r, c)) order.push_back(cell);
    std::vector<const TCustomRVData*> forward, backward;
    for (TCustomRVData* d = wide.GetSubDocument(at, rvsdFirst); d; d = wide.GetSubDocument(at, rvsdNext))
        forward.push_back(d);
    for (TCustomRVData* d = wide.GetSubDocument(at, rvsdLast); d; d = wide.GetSubDocument(at, rvsdPrev))
        backward.insert(backward.begin(), d);
    EXPECT_EQ(forward, order);
    EXPECT_EQ(backward, order);
}

// A table filled before it has its place (as importers fill one) numbers
// the sequences of its cells where the cells stand in the document.
TEST(RVTable, SequencesInCellsCountInDocumentOrder) {
    TTableFixture f;
    f.Host.AddItem("", std::make_unique<TRVSeqItemInfo>(&f.Host, "n", rvseqDecimal, 0, 0, false));
    auto table = std::make_unique<TRVTableItemInfo>(1, 2, &f.Host);
    TRVTableCellData& cell = *table->GetCell(0, 1);
    cell.Clear();
    // The sequence item goes into the cell while the table is still outside the host, so its place
    // between the two outer items of sequence "n" is settled only when the table is added.
    cell.AddItem("", std::make_unique<TRVSeqItemInfo>(&cell, "n", rvseqDecimal, 0, 0, false));
    f.Host.AddItem("", std::move(table));
    f.Host.AddItem("", std::make_unique<TRVSeqItemInfo>(&f.Host, "n", rvseqDecimal, 0, 0, false));
    // No number is read here directly: the test relies on the document checker to find a sequence
    // that is out of order across the host and the cell.
    EXPECT_EQ(CheckRVDataInvariants(f.Host), "");
}
