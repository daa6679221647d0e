// A viewer or an editor in an offscreen form with a 2 x 2 table in its
// document, shared by the tests of cells edited in place and of the focus
// moving through cells.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/Forms.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/style/RVStyle.h"

// Lets the form's queued events run.
inline void PumpTableForm() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The texts of a document's items, joined by "|".
inline std::string JoinedItemTexts(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i)
        out += (i ? "|" : "") + Data.GetItemText(i);
    return out;
}

// A form of 600 x 400 with a control of class TControl filling it. The test
// fills the document (AddTable for the table) and then calls Show, which
// formats it once the form is on the screen.
template <class TControl> struct TTableForm {
    std::unique_ptr<TRVStyle> Style;
    TForm Form{nullptr};
    TControl* Control;
    TRVTableItemInfo* Table = nullptr;

    explicit TTableForm(std::unique_ptr<TRVStyle> AStyle) : Style(std::move(AStyle)) {
        Form.SetBounds(40, 40, 600, 400);
        Control = new TControl(&Form);
        Control->SetParent(&Form);
        Control->SetAlign(TAlign::alClient);
        Control->SetStyle(Style.get());
    }
    // Appends a 2 x 2 table with cells BestWidth wide; Fill fills each
    // cleared cell.
    void AddTable(int BestWidth, const std::function<void(TRVTableCellData& Cell, int Row, int Col)>& Fill) {
        auto table = std::make_unique<TRVTableItemInfo>(2, 2, Control->RVData());
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                TRVTableCellData& cell = *table->GetCell(r, c);
                cell.Clear();
                Fill(cell, r, c);
                cell.BestWidth = BestWidth;
            }
        Table = table.get();
        Control->RVData()->AddItem("", std::move(table));
    }
    void Show() {
        Form.Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.Widget()));
        Control->FormatDocument();
        PumpTableForm();
    }
};
