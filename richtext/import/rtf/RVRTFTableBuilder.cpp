// The table builder used until the document has a table item, where each
// grid row becomes a paragraph of its cells' content separated by tabs,
// and the one the program registers.
#include "richtext/import/rtf/RVRTFTableBuilder.h"

#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"

namespace {

TRVRTFTableBuilder* RegisteredBuilder = nullptr;

// The text style of the first text item of Data, 0 when it has none.
int FirstTextStyle(const TCustomRVData& Data) {
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (const TCustomRVItemInfo* item = Data.GetItem(i); item && item->StyleNo >= 0)
            return item->StyleNo == rvsDefStyle ? 0 : item->StyleNo;
    return 0;
}

} // namespace

void RegisterRTFTableBuilder(TRVRTFTableBuilder* Builder) {
    RegisteredBuilder = Builder;
}

TRVRTFTableBuilder* RegisteredRTFTableBuilder() {
    return RegisteredBuilder;
}

void UnlistRTFCellNumbering(TCustomRVData& Data) {
    bool removed = false;
    TRVMarkerList markers;
    TRVSeqList sequences;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (TCustomRVItemInfo* item = Data.GetItem(i); item && item->StyleNo < 0) {
            Data.RemoveMarkerFromList(item, true);
            Data.RemoveSeqFromList(item, true);
            removed = true;
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) markers.Append(marker);
            if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item)) sequences.Append(seq);
        }
    // Taken out as when clearing, uncounted: the rest is counted again here
    // (once at the end of a read that holds the numbering).
    if (removed) Data.RecountNumbering();
    // The builder sees the cell's own numbers, counted as a list the cell
    // begins; the document counts them again where they are placed. They
    // leave the cell's list one by one, so that no item seems listed.
    markers.RecalcAllCounters(Data.GetRVStyle());
    sequences.RecalcAllCounters();
    for (int i = markers.Count() - 1; i >= 0; --i)
        markers.Delete(i);
    for (int i = sequences.Count() - 1; i >= 0; --i)
        sequences.Delete(i);
}

void TRVRTFParagraphTableBuilder::BuildTable(TRVRTFTableGrid& Grid, int ParaNo, TRVRTFTablePlacer& Placer) {
    for (int r = 0; r < Grid.RowCount(); ++r) {
        bool started = false;
        std::unique_ptr<TCustomRVItemInfo> emptyText;
        AnsiString emptyString;
        bool firstCell = true;
        // The marker that begins the row waits for something to stand
        // beside; with nothing, it is dropped.
        std::unique_ptr<TCustomRVItemInfo> heldMarker;
        AnsiString heldText;
        auto placeHeld = [&] {
            if (!heldMarker) return;
            Placer.PlaceItem(std::move(heldMarker), heldText, rtf_ts_NewPara);
            started = true;
        };
        for (int c = 0; c < Grid.ColCount(); ++c) {
            TRVRTFGridCell* cell = Grid.Cell(r, c);
            if (!cell) continue;
            TRVRTFCellData& data = *cell->Data;
            if (!firstCell) {
                placeHeld();
                Placer.PlaceTab(FirstTextStyle(data), ParaNo, started ? rtf_ts_ContinuePara : rtf_ts_NewPara);
                started = true;
            }
            firstCell = false;
            bool firstOfCell = true;
            // The paragraph of a dropped marker still goes on a line of its own.
            bool markerDropped = false;
            for (int i = 0; i < data.ItemCount(); ++i) {
                TCustomRVItemInfo* live = data.GetItem(i);
                if (!live) continue;
                bool startsLine = !live->GetContinuesParagraph() || markerDropped;
                AnsiString text = data.GetItemText(i);
                data.RemoveMarkerFromList(live, true);
                data.RemoveSeqFromList(live, true);
                if (live->Checkpoint) data.UnlinkCheckpoint(live->Checkpoint.get(), true);
                std::unique_ptr<TCustomRVItemInfo> item = data.ItemList->ReleaseObject(i);
                // A marker begins a paragraph; inside a row it would not.
                if (item->StyleNo == rvsListMarker) {
                    if (started || i > 0 || heldMarker) {
                        markerDropped = true;
                    } else {
                        heldMarker = std::move(item);
                        heldText = text;
                    }
                    continue;
                }
                if (item->StyleNo >= 0 && text.empty() && !item->Checkpoint) {
                    if (!emptyText) {
                        emptyText = std::move(item);
                        emptyString = text;
                    }
                    continue;
                }
                placeHeld();
                TRVRTFPosition position = !started                     ? rtf_ts_NewPara
                                          : startsLine && !firstOfCell ? rtf_ts_NewLine
                                                                       : rtf_ts_ContinuePara;
                firstOfCell = false;
                markerDropped = false;
                if (!started && item->ParaNo < 0) item->ParaNo = ParaNo;
                Placer.PlaceItem(std::move(item), text, position);
                started = true;
            }
        }
        if (heldMarker && emptyText) {
            placeHeld();
            Placer.PlaceItem(std::move(emptyText), emptyString, rtf_ts_ContinuePara);
        }
        // A row of empty cells still is a paragraph.
        if (!started && emptyText) Placer.PlaceItem(std::move(emptyText), emptyString, rtf_ts_NewPara);
    }
}
