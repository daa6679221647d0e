// A viewer or an editor in an offscreen form with a 2 x 2 table in its
// document, shared by the tests of cells edited in place and of the focus
// moving through cells; a table merged into one cell and a document's text
// with its tables, for the tests that copy and move tables.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/Forms.h"
#include "richtext/editor/tables/NestedTables.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/style/RVStyle.h"
#include "support/QtWaits.h"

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

// Appends a Side x Side table merged into one cell holding Text.
inline TRVTableItemInfo& AddMergedTable(TCustomRVData& Data, int Side, const AnsiString& Text) {
    auto table = std::make_unique<TRVTableItemInfo>(Side, Side, &Data);
    EXPECT_TRUE(table->MergeCells(0, 0, Side, Side));
    TRVTableCellData& cell = *table->GetCell(0, 0);
    cell.Clear();
    cell.AddTextItem(Text, 0, 0);
    TRVTableItemInfo& added = *table;
    Data.AddItem("", std::move(table));
    return added;
}

// Paragraphs on lines; a table as [rows x columns: its cells, each as
// its document is, split by "|"].
inline std::string TextWithTables(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (i > 0 && Data.LiveItem(i).StartsParagraph()) out += '\n';
        const auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i));
        if (!table) {
            out += Data.GetItemText(i);
            continue;
        }
        out += "[" + std::to_string(table->RowCount()) + "x" + std::to_string(table->ColCount()) + ":";
        std::string cells;
        for (int r = 0; r < table->RowCount(); ++r)
            for (int c = 0; c < table->ColCount(); ++c)
                if (const TRVTableCellData* cell = table->GetCell(r, c))
                    cells += (cells.empty() ? "" : "|") + TextWithTables(*cell);
        out += cells + "]";
    }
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
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Control->FormatDocument();
        PumpTableForm();
    }
};
