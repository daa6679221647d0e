// Controls hosted in table cells: placed in their cell when the document
// is placed, moved by scrolling, leaving and rejoining the editor with
// their table, and told to the editor from the cell, or from the undo
// record that holds a detached cell; a control freed with its undo step is
// destroyed in the undo list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVControlItem.h"
#include "support/QtWaits.h"

namespace {

// Runs a fixed number of rounds, so that events posted while earlier ones are handled are
// delivered too.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// An undo record that only knows its document.
class TRecordOf : public TRVUndoInfo {
public:
    // Keeps a bare pointer, so the document must outlive the record.
    explicit TRecordOf(TCustomRVData* AData) : Data(AData) {}
    TCustomRVData* Data;
    TCustomRVData* GetRVData() const override { return Data; }
    void Undo(TCustomRVData*) override {}
};

// An editor holding 40 lines, a 2 x 2 table whose cell (1, 1) holds a
// button after a word, and a last line.
struct TTableControlFixture {
    // Members are destroyed in reverse order: the form goes before this style, which the editor
    // knows only by a bare pointer.
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;
    // Table, Item and Button own nothing. They point into the document and its cell, and dangle
    // once the item concerned is deleted.
    TRVTableItemInfo* Table = nullptr;
    TRVControlItemInfo* Item = nullptr;
    TButton* Button = nullptr;

    TTableControlFixture() {
        RegisterTableItemClass();
        Form.SetBounds(40, 40, 600, 400);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        for (int i = 0; i < 40; ++i)
            Data().AddTextItem("Line " + IntToStr(i), 0, 0);
        auto table = std::make_unique<TRVTableItemInfo>(2, 2, &Data());
        // The two paddings differ, so a mix-up of the horizontal and the vertical one shows in the
        // expected position.
        table->CellHPadding = 4;
        table->CellVPadding = 3;
        TRVTableCellData& cell = *table->GetCell(1, 1);
        // Emptied first so that "word" is item 0 and the button item 1, the number the tests use
        // for it.
        cell.Clear();
        cell.AddTextItem("word", 0, 0);
        auto item = std::make_unique<TRVControlItemInfo>(&cell);
        auto button = std::make_unique<TButton>(nullptr);
        button->SetCaption("In a cell");
        button->SetBounds(0, 0, 70, 20);
        Button = button.get();
        item->Control = std::move(button);
        // -1 continues the paragraph of the item before, which keeps the button behind "word"
        // instead of starting a new paragraph.
        item->ParaNo = -1;
        Item = item.get();
        cell.AddItem("button", std::move(item));
        Table = table.get();
        Data().AddItem("", std::move(table));
        Data().AddTextItem("after", 0, 0);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        Pump();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    TRVTableCellData& Cell() const { return *Table->GetCell(1, 1); }
    // Where the button belongs in the editor's client area.
    TPoint Expected() const {
        // Drawing items are numbered per document: t counts in the editor's document, d in the
        // cell's own.
        int t = -1, d = -1;
        EXPECT_TRUE(Data().GetItemFirstDrawItem(Data().GetItemNo(Table), t));
        EXPECT_TRUE(Cell().GetItemFirstDrawItem(1, d));
        const TRVDrawLineInfo& table = *Data().DrawItems[t];
        const TRVDrawLineInfo& item = *Cell().DrawItems[d];
        // Cell coordinates are relative to the cell, so the table's place, the padding and the
        // cell's offset are added and the scroll offset is taken off. With GetVOffs() greater by
        // 10, the expected top is 10 smaller.
        return TPoint{table.Left - Data().GetHOffs() + Table->CellHPadding + Cell().CellLeft + item.Left +
                          Item->Spacing,
                      table.Top - Data().GetVOffs() + Table->CellVPadding + Cell().CellTop +
                          Cell().GetVShift() + item.Top + Item->Spacing};
    }
};

TEST(RVTableControls, AControlIsPlacedInItsCellAndScrollsWithIt) {
    TTableControlFixture f;
    ASSERT_EQ(f.Button->Parent(), f.Editor) << "the cell's control joins the editor";
    EXPECT_TRUE(f.Button->Visible());
    TPoint at = f.Expected();
    // With an offset of 0, a placement that ignored the cell's column would pass the next check
    // unnoticed.
    EXPECT_GT(f.Cell().CellLeft, 0);
    EXPECT_EQ(f.Button->Left(), at.X);
    EXPECT_EQ(f.Button->Top(), at.Y);

    f.Editor->ScrollTo(200);
    Pump();
    // Without a real scroll the next comparison would only repeat the one above.
    ASSERT_GT(f.Data().GetVOffs(), 0);
    EXPECT_EQ(f.Button->Top(), f.Expected().Y);
    EXPECT_EQ(f.Button->Widget()->geometry().top(), f.Button->Top());

    // A narrower window narrows the table and moves the cell with it.
    int left = f.Button->Left();
    f.Form.SetBounds(40, 40, 450, 400);
    Pump();
    EXPECT_LT(f.Button->Left(), left);
    EXPECT_EQ(f.Button->Left(), f.Expected().X);

    // Hidden through its item, it stays hidden when placed.
    f.Cell().SetItemExtraIntProperty(1, rvepVisible, 0);
    f.Editor->FormatDocument();
    EXPECT_FALSE(f.Button->Visible());
}

TEST(RVTableControls, AControlLeavesAndRejoinsWithItsTable) {
    TTableControlFixture f;
    std::vector<AnsiString> log;
    // The action's value indexes the names, so their order has to match the enumeration.
    f.Editor->OnControlAction = [&](TObject*, TRVControlAction Action, int ItemNo, TComponent*& Ctrl) {
        static const char* const names[] = {"after load",      "destroy",     "to undo",   "from undo",
                                            "destroy in undo", "before save", "after save"};
        EXPECT_EQ(Ctrl, f.Button);
        log.push_back(AnsiString(names[Action]) + " " + IntToStr(ItemNo));
    };
    int tableNo = f.Data().GetItemNo(f.Table);
    // Declared after the fixture and so destroyed before it, which is why the table is moved back
    // out of the undo list before the test ends.
    TRecordOf record(&f.Data());
    f.Table->MovingToUndoList(tableNo, &f.Data(), &record);
    EXPECT_EQ(f.Button->Parent(), nullptr);
    f.Table->MovingFromUndoList(tableNo, &f.Data());
    EXPECT_EQ(f.Button->Parent(), f.Editor);
    EXPECT_EQ(log, (std::vector<AnsiString>{"to undo 1", "from undo 1"})) << "numbered in the cell";

    // Freed while its cell waits in an undo record.
    log.clear();
    f.Table->MovingToUndoList(tableNo, &f.Data(), &record);
    f.Cell().DeleteItems(1, 1);
    // The freed control is reported with -1 in place of an item number. From here on f.Button
    // dangles.
    EXPECT_EQ(log, (std::vector<AnsiString>{"to undo 1", "destroy in undo -1"}));
    f.Table->MovingFromUndoList(tableNo, &f.Data());
    // The handler refers to the local log, which is destroyed before the fixture. Left in place,
    // it could be called with a dead log while the editor is torn down.
    f.Editor->OnControlAction = nullptr;
}

TEST(RVTableControls, ADeletedControlFreedWithItsUndoStepIsDestroyedInTheUndoList) {
    TTableControlFixture f;
    f.Data().AddTextItem("tail", 0, 0);
    auto item = std::make_unique<TRVControlItemInfo>(&f.Data());
    auto button = std::make_unique<TButton>(nullptr);
    TButton* b = button.get();
    item->Control = std::move(button);
    item->ParaNo = -1;
    f.Data().AddItem("loose", std::move(item));
    f.Editor->FormatDocument();
    std::vector<AnsiString> log;
    f.Editor->OnControlAction = [&](TObject*, TRVControlAction Action, int ItemNo, TComponent*& Ctrl) {
        // Only the loose button may be reported; an action for the one in the table cell would
        // fail here.
        EXPECT_EQ(Ctrl, b);
        log.push_back(IntToStr(int(Action)) + " " + IntToStr(ItemNo));
    };
    int itemNo = f.Data().ItemCount() - 1;
    // For an item that is not text, offset 0 lies before it and 1 after it, so this selects
    // exactly the button.
    f.Editor->SetSelectionBounds(itemNo, 0, itemNo, 1);
    ASSERT_TRUE(f.Editor->DeleteSelection());
    EXPECT_EQ(b->Parent(), nullptr) << "the control waits in the undo list without a parent";
    f.Editor->ClearUndo();
    // The move carries the number the item had in the document, the destruction -1. ClearUndo has
    // freed the button, so b must not be used any more.
    EXPECT_EQ(log, (std::vector<AnsiString>{IntToStr(int(rvcaMoveToUndoList)) + " " + IntToStr(itemNo),
                                            IntToStr(int(rvcaDestroyInUndoList)) + " -1"}));
    f.Editor->OnControlAction = nullptr;
}

} // namespace
