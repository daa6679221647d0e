// Tables nested each in the one cell of the table around it, as the tests
// of nesting and the native-format reader's corpus build them.
#pragma once

#include <memory>

#include "richtext/editor/tables/RVTable.h"

// Appends tables Depth deep, one cell each, the innermost holding Text.
inline void AddNestedTables(TCustomRVData& Data, int Depth, const AnsiString& Text) {
    TCustomRVData* into = &Data;
    for (int d = 0; d < Depth; ++d) {
        auto table = std::make_unique<TRVTableItemInfo>(1, 1, into);
        TRVTableCellData* cell = table->GetCell(0, 0);
        into->AddItem("", std::move(table));
        cell->Clear();
        into = cell;
    }
    into->AddTextItem(Text, 0, 0);
}
