// Everything a table keeps, written out property by property and cell by
// cell, nested tables included, for comparing two tables.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/text/RVClasses.h"

// Turns a table into text, so that two tables can be compared as strings. DumpTable writes the
// table's own properties, then its rows and cells, and hands the content of a cell to DumpDoc,
// which lists the items and calls DumpTable again for a table among them. The recursion ends at
// cells that hold no table, and only Depth is carried down, for the indentation. The names below
// are looked up at run time and printed in this order.
inline const char* const TableIntProps[] = {
    "BestWidth",       "BorderWidth",      "BorderHSpacing", "CellBorderWidth", "CellHSpacing",
    "CellHPadding",    "CellVPadding",     "BorderVSpacing", "CellVSpacing",    "Color",
    "BorderColor",     "BorderLightColor", "BorderStyle",    "CellBorderColor", "CellBorderLightColor",
    "CellBorderStyle", "HeadingRowCount",  "HRuleWidth",     "HRuleColor",      "VRuleWidth",
    "VRuleColor",      "HOutermostRule",   "VOutermostRule", "BackgroundStyle",
};

// Keeps one position per side, so left and bottom alone give "L--B". The empty std::string comes
// first because two string literals can't be joined with +.
inline std::string Sides(const TRVBooleanRect& R) {
    return std::string() + (R.Left ? "L" : "-") + (R.Top ? "T" : "-") + (R.Right ? "R" : "-") +
           (R.Bottom ? "B" : "-");
}

// Declared ahead because DumpTable and DumpDoc call each other.
inline std::string DumpDoc(const TCustomRVData& Data, int Depth);

// A background picture: its class, size and a digest of its bytes.
inline std::string DumpPicture(const TRVGraphic* Picture) {
    if (!Picture) return "none";
    TRVMemoryStream stream;
    Picture->SaveToStream(stream);
    // The view only borrows the stream's memory, so the stream must outlive it and stay unchanged.
    std::string_view bytes(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    // std::hash promises equal results only within one run of the program, so compare dumps made
    // in the same run and don't store them as expected text.
    return std::string(Picture->GraphicClassName()) + " " + std::to_string(Picture->Width()) + "x" +
           std::to_string(Picture->Height()) + " #" + std::to_string(std::hash<std::string_view>()(bytes));
}

// Everything the record keeps of a table, nested tables included.
inline std::string DumpTable(const TRVTableItemInfo& T, int Depth) {
    std::string out = "table " + std::to_string(T.RowCount()) + "x" + std::to_string(T.ColCount());
    for (const char* name : TableIntProps) {
        // Reset for each name, so a lookup that sets nothing prints 0 and not the previous
        // property's value.
        int v = 0;
        T.GetIntPropertyByName(name, v);
        out += " " + std::string(name) + "=" + std::to_string(v);
    }
    out += " options=" + std::to_string(T.Options) + "/" + std::to_string(T.PrintOptions) +
           " sides=" + Sides(T.VisibleBorders) + " sep=[" + T.TextRowSeparator + "|" + T.TextColSeparator +
           "] file=" + T.BackgroundFileName + " picture=" + DumpPicture(T.GetBackgroundImage()) + "\n";
    for (int r = 0; r < T.RowCount(); ++r) {
        out += " row " + std::to_string(r) + " valign=" + std::to_string(T.Rows[r]->VAlign) +
               " break=" + std::to_string(T.Rows[r]->PageBreakBefore) + "\n";
        for (int c = 0; c < T.ColCount(); ++c) {
            const TRVTableCellData* cell = T.GetCell(r, c);
            // A position without a cell of its own prints nothing; the spans of the printed cells,
            // rows before columns, still tell such grids apart.
            if (!cell) continue;
            out += "  cell " + std::to_string(r) + "," + std::to_string(c) + " span " +
                   std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) +
                   " colors=" + std::to_string(cell->Color) + "/" + std::to_string(cell->BorderColor) + "/" +
                   std::to_string(cell->BorderLightColor) + " best=" + std::to_string(cell->BestWidth) + "/" +
                   std::to_string(cell->BestHeight) + " sides=" + Sides(cell->VisibleBorders) +
                   " valign=" + std::to_string(cell->VAlign) +
                   " back=" + std::to_string(cell->BackgroundStyle) + ":" + cell->BackgroundImageFileName +
                   ":" + DumpPicture(cell->GetBackgroundImage()) + " hint=" + cell->Hint +
                   (cell->HasOwnPadding()
                        ? " padding=" + std::to_string(cell->Padding[0]) + "," +
                              std::to_string(cell->Padding[1]) + "," + std::to_string(cell->Padding[2]) +
                              "," + std::to_string(cell->Padding[3])
                        : std::string()) +
                   "\n" + DumpDoc(*cell, Depth + 1);
        }
    }
    return out;
}

inline std::string DumpDoc(const TCustomRVData& Data, int Depth) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = Data.LiveItem(i);
        // Two spaces per level: at Depth 1 an item "a" of style 0 and paragraph 0 gives "  0/0
        // [a]".
        out += std::string(std::size_t(Depth) * 2, ' ') + std::to_string(item.StyleNo) + "/" +
               std::to_string(item.ParaNo) + " [" + Data.GetItemText(i) + "]\n";
        // The cast gives null for other kinds of item. Depth goes on unchanged, as DumpTable adds
        // the level for its cells.
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) out += DumpTable(*table, Depth);
    }
    return out;
}
