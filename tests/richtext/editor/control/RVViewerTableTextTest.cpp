// A viewer seen as characters counts the text of its tables' cells: each
// cell after a line break of its own, one more after the table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/gui/Forms.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "support/QtWaits.h"

namespace {

// "ab", a table of one row with cells "c" and "d", then "ef".
struct TTableTextFixture {
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudo* Viewer;
    TRVTableItemInfo* Table;

    TTableTextFixture() {
        RegisterTableItemClass();
        Form.SetBounds(40, 40, 500, 300);
        Viewer = new TZoroZudo(&Form);
        Viewer->SetParent(&Form);
        Viewer->SetAlign(TAlign::alClient);
        Viewer->SetStyle(Style.get());
        TZoroZudoRVData& data = *Viewer->RVData();
        data.AddTextItem("ab", 0, 0);
        auto table = std::make_unique<TRVTableItemInfo>(1, 2, &data);
        for (int c = 0; c < 2; ++c) {
            TRVTableCellData& cell = *table->GetCell(0, c);
            cell.Clear();
            cell.AddTextItem(c == 0 ? "c" : "d", 0, 0);
        }
        Table = table.get();
        data.AddItem("", std::move(table));
        data.AddTextItem("ef", 0, 0);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Viewer->FormatDocument();
    }
};

TEST(ViewerTableText, CountsTheCellsText) {
    TTableTextFixture f;
    EXPECT_EQ(f.Viewer->GetTextRange(0, -1), "ab\r\rc\rd\r\ref");
    EXPECT_EQ(f.Viewer->GetTextRange(4, 7), "c\rd");

    // "e" after the table is where the whole text has it.
    f.Viewer->SetSelectionBounds(2, 1, 2, 2);
    int start = -1, end = -1;
    f.Viewer->GetSelectionPositions(start, end);
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 10);
    f.Viewer->SetSelectionPositions(0, 10);
    int s0, o0, s1, o1;
    f.Viewer->GetSelectionBounds(s0, o0, s1, o1);
    EXPECT_EQ(std::vector<int>({s0, o0, s1, o1}), std::vector<int>({0, 1, 2, 2}));

    // Positions in one cell select in the cell; in two documents nothing.
    f.Viewer->Deselect();
    f.Viewer->SetSelectionPositions(6, 7);
    TRVTableCellData& d = *f.Table->GetCell(0, 1);
    EXPECT_TRUE(d.SelectionExists(false, false));
    d.Deselect(nullptr, false);
    f.Viewer->SetSelectionPositions(4, 7);
    EXPECT_FALSE(f.Table->GetCell(0, 0)->SelectionExists(false, false));
    EXPECT_FALSE(f.Viewer->SelectionExists());
}

} // namespace
