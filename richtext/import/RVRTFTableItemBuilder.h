// The builder that turns a table read from RTF into a table item, and its
// registration as the builder of every RTF read.
#pragma once

#include "richtext/import/rtf/RVRTFTableBuilder.h"

// Rows, columns, merged cells, sizes, borders, colours, paddings and
// vertical alignment of the grid become those of one table item; the
// cells' items move into its cells. A grid too large for a table item
// goes on as paragraphs.
class TRVRTFTableItemBuilder : public TRVRTFTableBuilder {
public:
    void BuildTable(TRVRTFTableGrid& Grid, int ParaNo, TRVRTFTablePlacer& Placer) override;
};

// Makes every RTF read that names no builder of its own build table items;
// the program calls it at start-up, after registering the table item.
void RegisterRTFTableItemBuilder();
