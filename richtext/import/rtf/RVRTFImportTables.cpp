// Tables from RTF: what the builder does at a table's start and end, at
// each cell's and each row's end, and how a finished table (or the cells
// of a row never finished) reach the document.
#include "richtext/import/rtf/RVRTFImport_p.h"

TRVRTFSubDataInfo* TRVRTFImportRun::TopTable() {
    return !FSubStack.empty() && FSubStack.back()->Table ? FSubStack.back().get() : nullptr;
}

void TRVRTFImportRun::Table(TRVRTFTableEventKind WhatHappens, bool& Processed) {
    switch (WhatHappens) {
    case rvf_tbl_TableStart:
        TableStart();
        break;
    case rvf_tbl_TableEnd:
        Processed = TableEnd(false);
        break;
    case rvf_tbl_TableForcedEnd:
        Processed = TableEnd(true);
        break;
    case rvf_tbl_RowEnd:
        RowEnd();
        break;
    case rvf_tbl_CellEnd:
        CellEnd();
        break;
    }
    FStyle = FCurrent->GetRVStyle();
}

int TRVRTFImportRun::TableParaStyle(TRVAlignment Alignment, int Indent) {
    const int base = DefaultParaStyle(Alignment);
    if (Indent == 0 || Props.ParaStyleMode != rvrsAddIfNeeded || !FStyle ||
        base >= FStyle->ParaStyles().Count())
        return base;
    TParaInfos& styles = FStyle->ParaStyles();
    TParaInfos scratch(nullptr);
    TParaInfo& wanted = *scratch.Add();
    wanted.Assign(styles[base]);
    wanted.LeftIndent = Indent;
    int result = styles.FindMatchingStyle(base, wanted, AllParaStyleProperties);
    if (result < 0) {
        TParaInfo& added = *styles.Add();
        added.Assign(&wanted);
        added.Standard = false;
        result = styles.Count() - 1;
    }
    return result;
}

void TRVRTFImportRun::FillEmptyCell(TRVRTFCellData& Cell) {
    int styleNo = EmptyCellTextStyle();
    std::unique_ptr<TCustomRVItemInfo> item = RVTextItemClass.Create(&Cell);
    item->StyleNo = styleNo;
    item->ParaNo = DefaultParaStyle(rvaLeft);
    if (FStyle && styleNo < FStyle->TextStyles().Count() && FStyle->TextStyles()[styleNo]->Unicode)
        item->ItemOptions |= ioUnicodeText;
    Cell.AddItem(AnsiString(), std::move(item));
}

void TRVRTFImportRun::TableStart() {
    AfterHidden(Reader->NextPosition());
    auto entry = std::make_unique<TRVRTFSubDataInfo>();
    entry->Document = FCurrent;
    entry->Row = FRow;
    entry->Col = FCol;
    if (FPageBreakData == FCurrent) {
        entry->PageBreak = true;
        FPageBreakData = nullptr;
    }
    entry->Table = std::make_unique<TRVRTFTableAssembler>(
        FCurrent, FTwipsToPixels, [this](TRVRTFCellData& Cell) { FillEmptyCell(Cell); });
    FRow = FCol = 0;
    FCurrent = &entry->Table->CurrentCell();
    FSubStack.push_back(std::move(entry));
}

void TRVRTFImportRun::CellEnd() {
    TRVRTFSubDataInfo* table = TopTable();
    if (!table) return;
    if (table->LastRow) {
        // The row before was the table's last: the row being collected
        // begins a new table.
        bool complete = table->RowComplete;
        std::vector<std::unique_ptr<TRVRTFCellData>> row = table->Table->TakeCollectedRow();
        table->RowComplete = true;
        TableEnd(false);
        TableStart();
        table = TopTable();
        table->Table->TakeOverRow(std::move(row));
        table->RowComplete = complete;
        FCol = table->Table->CurrentColumn();
        FCurrent = &table->Table->CurrentCell();
    }
    if (FCurrent->ItemCount() == 0) {
        // Hidden text alone leaves the cell the one empty paragraph its
        // end shows, not another after it.
        AfterHidden(rtf_ts_NewPara);
        if (FCurrent->ItemCount() == 0) NewText(AnsiString(), rtf_ts_NewPara);
        CompleteMarker();
    }
    table->Table->NextCell();
    ++FCol;
    FCurrent = &table->Table->CurrentCell();
}

void TRVRTFImportRun::RowEnd() {
    TRVRTFSubDataInfo* table = TopTable();
    if (!table) return;
    static const TRVRTFRowProperties noRow;
    const TRVRTFRowProperties* row = Reader->State().Row();
    if (!row) row = &noRow;
    table->Table->AddRow(*row, Reader->RowIsHeading());
    table->RowComplete = true;
    ++FRow;
    FCol = 0;
    // A full table goes on as a new one, as after a last row.
    table->LastRow = row->LastRow || table->Table->RowsAdded() >= RVRTFMaxRowsPerTable;
    FCurrent = &table->Table->CurrentCell();
}

void TRVRTFImportRun::MoveOutCell(TRVRTFCellData& Cell) {
    for (int i = 0; i < Cell.ItemCount(); ++i) {
        TCustomRVItemInfo* live = Cell.GetItem(i);
        if (!live) continue;
        TRVRTFPosition position = i == 0 || live->StartsParagraph() ? rtf_ts_NewPara
                                  : live->GetLineBreakBefore()      ? rtf_ts_NewLine
                                                                    : rtf_ts_ContinuePara;
        AnsiString text = Cell.GetItemText(i);
        Cell.RemoveMarkerFromList(live, true);
        Cell.RemoveSeqFromList(live, true);
        if (live->Checkpoint) Cell.UnlinkCheckpoint(live->Checkpoint.get(), true);
        PlaceItem(Cell.ItemList->ReleaseObject(i), text, position);
    }
    Cell.Clear();
}

bool TRVRTFImportRun::NestsWithin(TRVRTFTableGrid& Grid) const {
    // The table is the top of the stack: its cells lie one level below it.
    const int room = RVMaxNestingDepth - (FBaseDepth + int(FSubStack.size()));
    if (room < 0) return false;
    bool nests = true;
    Grid.ForEachCell([&](const TRVRTFGridCell& Cell) {
        nests = nests && RVItemsNestingDepth(*Cell.Data, 0, -1, room) <= room;
    });
    return nests;
}

bool TRVRTFImportRun::TableEnd(bool Forced) {
    TRVRTFSubDataInfo* table = TopTable();
    if (!table) return true;
    if (!Forced && !table->RowComplete) return false;
    // Its cells go into a table item or are moved out.
    FBoxParagraph.reset();
    // A table too large for one grid comes as a grid of each row's own
    // cells, and its rows become paragraphs whatever builder is set.
    const bool whole = table->Table->FitsGrid();
    std::vector<std::unique_ptr<TRVRTFTableGrid>> grids;
    if (whole)
        grids.push_back(table->Table->Finish(Props.UseSingleCellPadding, Props.AutoHideTableGridLines));
    else
        grids = table->Table->FinishRows();
    // A page break waiting in the last cell waits after the table instead.
    TCustomRVData* setAside = FPageBreakData == FCurrent ? table->Document : FPageBreakData;
    // So does a paragraph that hidden text began there.
    if (FHiddenBreakIn == FCurrent) FHiddenBreakIn = table->Document;
    FPageBreakData = table->PageBreak ? table->Document : nullptr;
    FCurrent = table->Document;
    FRow = table->Row;
    FCol = table->Col;
    FStyle = FCurrent->GetRVStyle();
    TRVAlignment alignment = Reader->RowAlignmentSet() ? TRVAlignment(Reader->RowAlignment() % 3) : rvaLeft;
    int paraNo = DefaultParaStyle(alignment);
    // A table of its own stands where its rows put it; centred or right
    // aligned ones take no indent, as other word processors place them.
    if (whole && grids.size() == 1 && alignment == rvaLeft) {
        const TRVRTFTableProperties& props = grids.front()->Props;
        const bool nested = dynamic_cast<TRVRTFCellData*>(FCurrent) != nullptr;
        paraNo = TableParaStyle(alignment, ToPixels(nested ? props.NestedIndentTwips : props.IndentTwips));
    }
    // A table of a text frame's words stands in the frame's box, whose
    // sides its paragraph takes; rows made paragraphs stand outside it.
    std::optional<TBoxParagraph> box;
    if (const std::optional<TRVRTFParaBorder>& border = Reader->TableBox();
        border && whole && grids.size() == 1 && FStyle && FStyle->ParaStyles().Count() > 0 &&
        Props.ParaStyleMode != rvrsUseSpecified) {
        box = TBoxParagraph{};
        box->Para.Alignment = alignment;
        box->Para.Border = *border;
        box->Para.FrameLine = Reader->TableBoxOfFrame();
    }
    // The cells may be counted in the document's numbering; none is while
    // their items move.
    for (const auto& grid : grids)
        grid->ForEachCell([](const TRVRTFGridCell& Cell) { UnlistRTFCellNumbering(*Cell.Data); });
    if (!table->RowComplete)
        for (int i = 0; i <= table->Table->CurrentColumn(); ++i)
            UnlistRTFCellNumbering(table->Table->CollectedCell(i));
    for (const auto& grid : grids) {
        if (grid->RowCount() == 0 || grid->ColCount() == 0) continue;
        TRVRTFTableBuilder* builder = nullptr;
        if (whole) builder = Props.TableBuilder ? Props.TableBuilder : RegisteredRTFTableBuilder();
        // A table whose cells would nest deeper than a document may becomes
        // the paragraphs of its cells, in the cell or document around it.
        if (!builder || !NestsWithin(*grid)) builder = &FDefaultTableBuilder;
        if (box && builder != &FDefaultTableBuilder) {
            box->ParaNo = ParaStyleFor(box->Para);
            box->Document = FCurrent;
            const int before = FCurrent == Root ? FIndex : FCurrent->ItemCount();
            builder->BuildTable(*grid, box->ParaNo, *this);
            const int after = FCurrent == Root ? FIndex : FCurrent->ItemCount();
            // The box's last paragraph closes it below.
            if (after == before + 1 && box->Para.FrameLine) {
                box->Index = before;
                FBoxParagraph = std::move(box);
            }
            continue;
        }
        builder->BuildTable(*grid, paraNo, *this);
    }
    if (!table->RowComplete) {
        // Content after the last row end follows the table as paragraphs.
        for (int i = 0; i <= table->Table->CurrentColumn(); ++i)
            MoveOutCell(table->Table->CollectedCell(i));
        FLastMarker = -1;
        FLastNoteRef = -1;
    }
    // A marker or note reference left in a cell goes with the cell.
    if (FLastMarkerData != FCurrent) FLastMarker = -1;
    if (FLastNoteRefData != FCurrent) FLastNoteRef = -1;
    FSubStack.pop_back();
    if (!FPageBreakData) FPageBreakData = setAside;
    return true;
}
