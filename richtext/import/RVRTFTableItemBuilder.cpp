// The RTF reader's finished tables as table items.
#include "richtext/import/RVRTFTableItemBuilder.h"

#include <algorithm>
#include <memory>

#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/import/rtf/RVRTFProps.h"
#include "richtext/import/rtf/RVRTFTableAssembler.h"

static_assert(RVTableRtfColumnGap > RVRTFBoundaryTolerance,
              "boundaries the table writes apart are read apart");
static_assert(RVRTFMaxGridColumns <= RVTableMaxCols && RVRTFMaxGridPositions <= RVTableMaxCells,
              "every grid the reader makes can be a table item");

namespace {

// Sizes from outside data stay within what the layout adds up safely.
int Size(int Value) {
    return std::clamp(Value, 0, RVMaxPictureSide);
}

// A spacing of -1 lets neighbouring borders overlap.
int Spacing(int Value) {
    return std::clamp(Value, -1, RVMaxPictureSide);
}

// Pixels, or a negative per cent.
int BestSize(int Value) {
    return Value < 0 ? std::max(Value, -100) : Size(Value);
}

TRVTableBorderStyle BorderStyleOf(TRVRTFTableBorderStyle Style) {
    switch (Style) {
    case rtf_tbs_Raised:
        return rvtbRaised;
    case rtf_tbs_Lowered:
        return rvtbLowered;
    case rtf_tbs_Color:
        return rvtbColor;
    case rtf_tbs_RaisedColor:
        return rvtbRaisedColor;
    case rtf_tbs_LoweredColor:
        break;
    }
    return rvtbLoweredColor;
}

TRVCellVAlign VAlignOf(TRVRTFCellVAlign VAlign) {
    switch (VAlign) {
    case rtf_cva_Top:
        return rvcTop;
    case rtf_cva_Middle:
        return rvcMiddle;
    case rtf_cva_Bottom:
        return rvcBottom;
    case rtf_cva_Default:
        break;
    }
    return rvcVDefault;
}

void SetSides(TRVBooleanRect& Rect, const TRVRTFVisibleSides& Sides) {
    Rect.SetValues(Sides[rtf_side_Left], Sides[rtf_side_Top], Sides[rtf_side_Right], Sides[rtf_side_Bottom]);
}

void ApplyTableProperties(TRVTableItemInfo& Table, const TRVRTFTableProperties& P) {
    Table.Color = P.Color;
    Table.BorderStyle = BorderStyleOf(P.BorderStyle);
    Table.CellBorderStyle = BorderStyleOf(P.CellBorderStyle);
    Table.BorderColor = P.BorderColor;
    Table.BorderLightColor = P.BorderLightColor;
    Table.CellBorderColor = P.CellBorderColor;
    Table.CellBorderLightColor = P.CellBorderLightColor;
    Table.BorderWidth = Size(P.BorderWidth);
    Table.CellBorderWidth = Size(P.CellBorderWidth);
    Table.CellHPadding = Size(P.CellHPadding);
    Table.CellVPadding = Size(P.SinglePadding ? P.CellHPadding : P.CellVPadding);
    Table.CellHSpacing = Spacing(P.CellHSpacing);
    Table.CellVSpacing = Spacing(P.CellVSpacing);
    Table.BorderHSpacing = Spacing(P.BorderHSpacing);
    Table.BorderVSpacing = Spacing(P.BorderVSpacing);
    Table.BestWidth = BestSize(P.BestWidth);
    Table.HeadingRowCount = std::clamp(P.HeadingRowCount, 0, Table.RowCount());
    SetSides(Table.VisibleBorders, P.VisibleBorders);
    if (P.HideGridLines) Table.Options |= rvtoHideGridLines;
}

void ApplyCellProperties(TRVTableCellData& Cell, const TRVRTFGridCell& Source) {
    Cell.Color = Source.Color;
    Cell.BorderColor = Source.BorderColor;
    Cell.BorderLightColor = Source.BorderLightColor;
    Cell.BestWidth = BestSize(Source.BestWidth);
    Cell.BestHeight = Size(Source.BestHeight);
    SetSides(Cell.VisibleBorders, Source.VisibleBorders);
    Cell.VAlign = VAlignOf(Source.VAlign);
    for (std::size_t side = 0; side < 4; ++side)
        Cell.Padding[side] = Source.Padding[side] < 0 ? -1 : Size(Source.Padding[side]);
}

TRVRTFTableItemBuilder RegisteredItemBuilder;

} // namespace

void TRVRTFTableItemBuilder::BuildTable(TRVRTFTableGrid& Grid, int ParaNo, TRVRTFTablePlacer& Placer) {
    const int rows = Grid.RowCount(), cols = Grid.ColCount();
    // The reader makes no larger grid; one made otherwise becomes paragraphs.
    if (cols > RVTableMaxCols || int64_t(rows) * cols > RVTableMaxCells) {
        TRVRTFParagraphTableBuilder().BuildTable(Grid, ParaNo, Placer);
        return;
    }
    // Only the grid's cells are made, and each row of the grid goes once
    // its row of the table is made: a table of rows that split their
    // columns one by one has far more positions than cells.
    auto table = std::make_unique<TRVTableItemInfo>(0, 0, &Placer.Document());
    table->ParaNo = ParaNo;
    for (int r = 0; r < rows; ++r) {
        TRVTableRow& row = *table->Rows.AddRow(0);
        row.Reserve(cols);
        const std::vector<std::unique_ptr<TRVRTFGridCell>> sources = Grid.TakeRow(r);
        for (int c = 0; c < cols; ++c) {
            const TRVRTFGridCell* source = sources[std::size_t(c)].get();
            if (!source) continue;
            row.AddEmptySlots(c - row.Count());
            TRVTableCellData& cell = *row.AddCell();
            table->Rows.SetCellSpans(r, c, source->RowSpan, source->ColSpan);
            ApplyCellProperties(cell, *source);
            if (source->Data->ItemCount() > 0) {
                cell.Clear();
                cell.MoveItemsFrom(source->Data.get());
            }
        }
        row.AddEmptySlots(cols - row.Count());
    }
    table->Rows.UpdateMap();
    ApplyTableProperties(*table, Grid.Props);
    RVCheckTableAfterOperation(*table);
    // The cells' markers and sequences, out of the numbering since the
    // reader took them out, join it as the table is placed.
    Placer.PlaceItem(std::move(table), AnsiString(), rtf_ts_NewPara);
}

void RegisterRTFTableItemBuilder() {
    RegisterRTFTableBuilder(&RegisteredItemBuilder);
}
