// Whole documents inserted at the caret: the native format and RTF read
// through the readers' editing mode, the inserted range recorded as one
// undo entry and joined with its neighbours, the least re-format, and the
// list markers and sequences that follow renumbered.
#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// From the stream's position to its end.
AnsiString ReadRestOf(TStream& Stream) {
    int64_t rest = Stream.Size() - Stream.Position();
    AnsiString bytes;
    if (rest <= 0) return bytes;
    bytes.resize(size_t(rest));
    Stream.ReadBuffer(bytes.data(), rest);
    return bytes;
}

// Streams larger than this tell the application's progress handler.
constexpr int64_t ProgressThreshold = 256 * 1024;

} // namespace

// ---------------------------------------------------------------- readers

bool TRVEditRVData::InsertLoadedItem(int& Index, AnsiString& Text, std::unique_ptr<TCustomRVItemInfo>& Item,
                                     bool EditingMode, bool& FullReformat, bool& Left) {
    FullReformat = false;
    Left = false;
    if (!EditingMode) {
        Index = std::clamp(Index, 0, ItemCount());
        TCustomRVItemInfo* item = Item.get();
        item->Inserting(this, Text, false);
        ItemList->InsertObject(Index, Text, std::move(Item));
        item->Inserted(this, Index);
        AddSeqInList(Index);
        AddMarkerInList(Index);
        Left = true;
        return true;
    }
    int listNo, newCount, itemNo;
    AnsiString splitText;
    bool placed =
        PlaceItemAtCaret(Item, Text, listNo, FullReformat, newCount, itemNo, false, false, splitText);
    FirstLoadedItemPlaced = true;
    if (!placed) {
        BeepRefusal();
        return false;
    }
    Index = itemNo;
    Left = itemNo >= 0;
    return true;
}

bool TRVEditRVData::InsertRvfAtCaret(TStream& Stream) {
    std::unique_ptr<TRVFReader> read = ReadRvfForInsertion(Stream);
    return read && InsertReadRvf(*read);
}

std::unique_ptr<TRVFReader> TRVEditRVData::ReadRvfForInsertion(TStream& Stream) {
    AnsiString bytes = ReadRestOf(Stream);
    bool progress = HasProgressHandler() && int64_t(bytes.size()) > ProgressThreshold;
    if (progress) DoProgress(rvloLoading, rvpstgStarting, 0);
    TScopeGuard done([&] {
        if (progress) DoProgress(rvloLoading, rvpstgEnding, 100);
    });
    // Read behind the last item, then moved to the caret in one go.
    return RVReadRvfHeld(bytes, *this, ItemCount(), false);
}

bool TRVEditRVData::InsertReadRvf(TRVFReader& Read) {
    int firstDraw = 0, lastDraw = -1;
    if (DrawItems.Count() > 0) GetParaBoundsOfDrawItems(CaretDrawItem, CaretDrawItem, lastDraw, firstDraw);
    BeginUndoGroup(rvutInsert, true);
    int countBefore = ItemCount();
    FirstLoadedItemPlaced = false;
    StagedPendingCheckpoint = !PendingCheckpoint;
    int stageAt = ItemCount();
    TColor color = clNone;
    Read.Commit(stageAt, nullptr, color);
    int before = -1, count = 0;
    bool full = false;
    bool ok = PlaceStagedItems(countBefore, before, count, full);
    if (!FirstLoadedItemPlaced) return ok;
    return FinishDocumentInsertion(ok, before, count, ItemCount() - countBefore, full, firstDraw, lastDraw);
}

bool TRVEditRVData::InsertRtfAtCaret(TStream& Stream) {
    if (Stream.Position() >= Stream.Size()) return true;
    TRVRTFInsertion* reader = Editor ? Editor->GetRTFReadProperties() : nullptr;
    if (!reader) return false;
    int firstDraw = 0, lastDraw = -1;
    if (DrawItems.Count() > 0) GetParaBoundsOfDrawItems(CaretDrawItem, CaretDrawItem, lastDraw, firstDraw);
    BeginUndoGroup(rvutInsert, true);
    int countBefore = ItemCount();
    FirstLoadedItemPlaced = false;
    StagedPendingCheckpoint = !PendingCheckpoint;
    bool progress = HasProgressHandler() && Stream.Size() - Stream.Position() > ProgressThreshold;
    if (progress) {
        DoProgress(rvloLoading, rvpstgStarting, 0);
        reader->OnProgress = [this](int, int Percent) {
            DoProgress(rvloLoading, rvpstgRunning, uint8_t(std::clamp(Percent, 0, 100)));
        };
    }
    int code = 0;
    int before = -1, count = 0;
    bool full = false, placed = true;
    {
        // Numbered once, when the items are in their places.
        HoldNumbering();
        TScopeGuard numberOnce([this] { ReleaseNumbering(); });
        {
            TScopeGuard done([&] {
                reader->OnProgress = nullptr;
                if (progress) DoProgress(rvloLoading, rvpstgEnding, 100);
            });
            // Read behind the last item, then moved to the caret in one go.
            int stageAt = countBefore, staged = 0;
            bool stagedFull = false;
            code = reader->ReadAtIndex(
                Stream, *this, stageAt,
                [this](int& Index, AnsiString& Text, std::unique_ptr<TCustomRVItemInfo>& Item, bool& Full,
                       bool& Left) { return InsertLoadedItem(Index, Text, Item, false, Full, Left); },
                staged, stagedFull);
        }
        if (ItemCount() == countBefore) return code == 0;
        placed = PlaceStagedItems(countBefore, before, count, full);
    }
    if (before < 0) return code == 0 && placed;
    return FinishDocumentInsertion(code == 0 && placed, before, count, ItemCount() - countBefore, full,
                                   firstDraw, lastDraw);
}

bool TRVEditRVData::PlaceStagedItems(int StageAt, int& Before, int& Count, bool& FullReformat) {
    Before = -1;
    Count = 0;
    FullReformat = false;
    // A checkpoint after the last item read has no item to stay with.
    if (PendingCheckpoint && StagedPendingCheckpoint) FreeCheckpoint(PendingCheckpoint, false, true);
    int staged = ItemCount() - StageAt;
    if (staged <= 0) return true;
    // Alike neighbours after the first item join while they lie behind the
    // document, unrecorded: the insertion's record takes the joined items.
    // Inside items first, while no entry is empty: a join there checks the
    // whole document in a checking build.
    for (int i = ItemCount() - 1; i >= StageAt + 2; --i)
        if (GetItem(i)->StyleNo < 0) MergeItemsInSubDocuments(i);
    // From the end, so that a freed item (its entry left empty) is never
    // looked at again.
    for (int i = ItemCount() - 1; i >= StageAt + 2; --i) {
        if (!CanMergeItems(i - 1, GetItem(i - 1), false, GetItem(i))) continue;
        TCustomRVItemInfo& first = LiveItem(i - 1);
        TCustomRVItemInfo& second = LiveItem(i);
        AnsiString t1 = GetItemText(i - 1);
        const AnsiString& t2 = GetItemText(i);
        if (t1.empty() && !t2.empty()) {
            first.StyleNo = second.StyleNo;
            first.ItemOptions =
                TRVItemOptions((first.ItemOptions & ~ioUnicodeText) | (second.ItemOptions & ioUnicodeText));
        }
        if (t1.empty() && second.Checkpoint && !first.Checkpoint) {
            first.Checkpoint = std::move(second.Checkpoint);
            first.Checkpoint->Item = &first;
        }
        ItemList->SetString(i - 1, t1 + t2);
        FreeItem(i, false);
    }
    // The lists are made anew once every item is in its place, also when the
    // first is refused, not as each comes or goes.
    HoldNumbering();
    TScopeGuard numberOnce([this] { ReleaseNumbering(); });
    // Out of the lists and the checkpoint chain: they go back with the items.
    // From the end, where the lists hold them: nothing after them moves up.
    for (int i = ItemCount() - 1; i >= StageAt; --i) {
        if (!GetItem(i)) continue;
        TCustomRVItemInfo& item = LiveItem(i);
        if (item.StyleNo < 0) {
            RemoveSeqFromList(&item, true);
            RemoveMarkerFromList(&item, true);
            // Numbered items placed below, and those inside tables, join
            // the lists when the hold ends.
            RebuildNumberingLists();
        }
    }
    for (int i = StageAt; i < ItemCount(); ++i) {
        if (!GetItem(i)) continue;
        if (TRVCPInfo* cp = LiveItem(i).Checkpoint.get()) {
            bool linked = CheckpointHead == cp || (cp->Prev && cp->Prev->Next == cp);
            UnlinkCheckpoint(cp, linked);
        }
    }
    std::vector<TRVItemList::TMovedEntry> entries = ItemList->TakeRange(StageAt, staged);
    std::erase_if(entries, [](const TRVItemList::TMovedEntry& E) { return !E.Item; });
    size_t next = 0;
    // The first item that stays goes in as a typed item would.
    int readList = -1;
    while (next < entries.size() && Before < 0) {
        TRVItemList::TMovedEntry& e = entries[next++];
        auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(e.Item.get());
        readList = marker ? marker->ListNo : -1;
        int index = StageAt;
        bool full = false, left = false;
        if (!InsertLoadedItem(index, e.Text, e.Item, true, full, left)) return false;
        FullReformat = FullReformat || full;
        if (left) Before = index;
    }
    if (Before < 0) return true;
    // A first list item that went on with the list before the caret takes
    // the rest of its list along.
    if (auto* placed = dynamic_cast<const TRVMarkerItemInfo*>(GetItem(Before));
        placed && readList >= 0 && placed->ListNo != readList)
        for (size_t i = next; i < entries.size(); ++i)
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(entries[i].Item.get());
                marker && marker->ListNo == readList)
                marker->ListNo = placed->ListNo;
    std::vector<TRVItemList::TMovedEntry> rest;
    rest.reserve(entries.size() - next);
    int paraNo = LiveItem(Before).ParaNo;
    bool afterFullLine = LiveItem(Before).GetBoolValue(iqFullLine);
    for (; next < entries.size(); ++next) {
        TCustomRVItemInfo& item = *entries[next].Item;
        // Continuations take the style of the paragraph they join; nothing
        // continues a full-line item.
        if (afterFullLine || item.GetBoolValue(iqFullLine)) {
            item.SetContinuesParagraph(false);
            item.SetLineBreakBefore(false);
        }
        if (!item.StartsParagraph()) item.ParaNo = paraNo;
        paraNo = item.ParaNo;
        afterFullLine = item.GetBoolValue(iqFullLine);
        rest.push_back(std::move(entries[next]));
    }
    Count = int(rest.size());
    ItemList->InsertRange(Before + 1, rest);
    for (int i = Before + 1; i <= Before + Count; ++i) {
        TCustomRVItemInfo& item = LiveItem(i);
        item.DrawItemNo = -1;
        item.Inserted(this, i);
    }
    return true;
}

bool TRVEditRVData::RecordInsertedRange(int ItemNo, int Count) {
    if (Count <= 0) return false;
    TRVUndoInsertItemsInfo* record = nullptr;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoInsertItemsInfo>();
        record = info.get();
        record->ItemNo = ItemNo;
        record->Count = Count;
        Record(std::move(info));
    }
    bool full = false;
    FinishInsertItems(ItemNo, Count, full, record);
    return full;
}

bool TRVEditRVData::FinishDocumentInsertion(bool ReadOk, int Before, int Count, int Delta, bool ReaderFull,
                                            int FirstDraw, int LastDraw) {
    if (!ReadOk) {
        // What went in stays, and stays undoable: the items placed after the
        // first are recorded like those of a whole reading.
        if (Before >= 0 && Count > 0)
            RecordInsertedRange(Before + 1, std::min(Count, ItemCount() - Before - 1));
        // Nothing continues a full-line item the reading broke off after.
        if (const int last = Before + std::max(std::min(Count, ItemCount() - Before - 1), 0);
            Before >= 0 && last + 1 < ItemCount() && LiveItem(last).GetBoolValue(iqFullLine) &&
            !IsParaStart(last + 1)) {
            bool full = false;
            UndoableSetContinuesParagraph(last + 1, false, full, -1);
        }
        Format();
        InvalidateControl();
        BeepRefusal();
        return false;
    }
    int last = Before + Count;
    if (last >= ItemCount()) {
        Format();
        InvalidateControl();
        return true;
    }
    int caretOffset = ItemEndOffset(last);
    bool paraChanged = RecordInsertedRange(Before + 1, Count);
    Before = std::max(Before, 0);
    bool full =
        ReaderFull || paraChanged || LastDraw < 0 || CalculateMinRangeWidth(Before, last) > DocumentWidth;
    JoinInsertedItems(Before, last, caretOffset, Delta);
    if (full) {
        Format();
        InvalidateControl();
    } else {
        FormatDrawItemRange(FirstDraw, LastDraw, false, false, Delta);
    }
    last = std::clamp(last, 0, ItemCount() - 1);
    caretOffset = std::clamp(caretOffset, ItemStartOffset(last), ItemEndOffset(last));
    int drawItem, drawOffs;
    ItemToDrawItem(last, caretOffset, drawItem, drawOffs);
    if (drawItem >= 0) {
        CaretDrawItem = drawItem;
        BuildCaretLine(drawOffs - 2);
        CaretAfterEdit();
    }
    if (!full) UpdateNumberingAfter(Before, last);
    return true;
}

// ---------------------------------------------------------------- joining

void TRVEditRVData::JoinInsertedItems(int& Before, int& Last, int& CaretOffset, int& Delta) {
    bool full = false;
    auto canMerge = [this](int ItemNo) {
        return ItemNo >= 0 && ItemNo + 1 < ItemCount() &&
               CanMergeItems(ItemNo, GetItem(ItemNo), false, GetItem(ItemNo + 1));
    };
    // The tail seam.
    if (Last + 1 < ItemCount()) {
        if (canMerge(Last)) {
            UndoableJoinItems(Last);
            LiveItem(Last).ClearWordPaintersFrom(0);
            --Delta;
        } else if (LiveItem(Last).GetBoolValue(iqFullLine) && !IsParaStart(Last + 1)) {
            UndoableSetContinuesParagraph(Last + 1, false, full, -1);
        }
    }
    // Inner pairs from the end; the caret keeps to the end of the last item
    // while everything after it joins.
    bool growing = true;
    for (int i = Last; i > Before; --i) {
        MergeItemsInSubDocuments(i);
        if (canMerge(i - 1)) {
            if (growing) CaretOffset += ItemLength(i - 1);
            UndoableJoinItems(i - 1);
            --Last;
            --Delta;
        } else {
            growing = false;
        }
    }
    if (Before >= 0 && Before < ItemCount()) MergeItemsInSubDocuments(Before);
    if (Before <= 0) return;
    // The head seam.
    if (canMerge(Before - 1)) {
        if (growing) CaretOffset += ItemLength(Before - 1);
        int length = ItemLength(Before - 1);
        UndoableJoinItems(Before - 1);
        LiveItem(Before - 1).ClearWordPaintersFrom(length);
        --Last;
        --Delta;
        return;
    }
    const TCustomRVItemInfo& b = LiveItem(Before);
    if (b.StyleNo >= 0 && GetItemText(Before).empty() && b.GetContinuesParagraph() &&
        LiveItem(Before - 1).StyleNo != rvsListMarker) {
        bool wasLast = Before == ItemCount() - 1;
        bool caretOnIt = Last == Before;
        UndoableDeleteItem(Before, full);
        --Last;
        --Delta;
        if (wasLast) --Before;
        if (caretOnIt) CaretOffset = ItemEndOffset(Last);
        if (Before < ItemCount()) LiveItem(Before).ClearWordPaintersFrom(0);
    }
}

// ---------------------------------------------------------------- numbering

TRVEditRVData::TRVNumbering TRVEditRVData::CollectNumbering(int First, int Last, bool ForDeletion) {
    TRVNumbering n;
    if (First < 0 || ItemCount() == 0) return n;
    TRVMarkerList* markers = GetMarkerList(false);
    TRVSeqList* seqs = GetSeqList(false);
    if (!markers && !seqs) return n;
    First = std::clamp(First, 0, ItemCount() - 1);
    Last = std::clamp(Last, First, ItemCount() - 1);
    ExpandToParas(First, Last, First, Last);
    TRVStyle* style = GetRVStyle();
    bool markerSeen = false, seqSeen = false;
    for (int i = First; i <= Last; ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item); marker && markers) {
            if (marker->ListNo < 0 || !style || marker->ListNo >= style->ListStyles().Count() ||
                !style->ListStyles().GetItem(marker->ListNo)->HasTextCounter())
                continue;
            if (std::find(n.ListNumbers.begin(), n.ListNumbers.end(), marker->ListNo) == n.ListNumbers.end())
                n.ListNumbers.push_back(marker->ListNo);
            if (!ForDeletion || !markerSeen) n.MarkerIndex = marker->GetIndexInList(markers);
            markerSeen = true;
        } else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item); seq && seqs) {
            AnsiString name = AnsiLowerCase(seq->SeqName);
            auto at = std::lower_bound(n.SeqNames.begin(), n.SeqNames.end(), name);
            if (at == n.SeqNames.end() || *at != name) n.SeqNames.insert(at, name);
            if (!ForDeletion || !seqSeen) n.SeqIndex = seq->GetIndexInList(seqs);
            seqSeen = true;
        }
    }
    if (ForDeletion) {
        if (n.MarkerIndex >= 0) --n.MarkerIndex;
        if (n.SeqIndex >= 0) --n.SeqIndex;
    }
    n.RangeEnd = Last;
    return n;
}

void TRVEditRVData::RenumberFollowing(const TRVNumbering& Numbering) {
    TRVMarkerList* markers = GetMarkerList(false);
    TRVSeqList* seqs = GetSeqList(false);
    if ((!markers && !seqs) || (Numbering.ListNumbers.empty() && Numbering.SeqNames.empty())) return;
    int b = -1, c = -1;
    bool outside = false;
    // The item of this document holding Counter after the range; a counter
    // before it has nothing after it to renumber.
    auto locate = [&](TCustomRVItemInfo* Counter, int& At) {
        At = FindItemContaining(Numbering.RangeEnd + 1, Counter);
        if (At < 0 && FindItemContaining(0, Counter) < 0) outside = true;
    };
    if (markers && !Numbering.ListNumbers.empty()) {
        // The last marker of the lists, counting from the range on.
        int m = -1;
        for (int i = markers->Count() - 1; i > Numbering.MarkerIndex && i >= 0; --i)
            if (std::find(Numbering.ListNumbers.begin(), Numbering.ListNumbers.end(),
                          markers->Items(i)->ListNo) != Numbering.ListNumbers.end()) {
                m = i;
                break;
            }
        if (m >= 0) locate(markers->Items(m), b);
    }
    if (!outside && seqs && !Numbering.SeqNames.empty()) {
        int s = -1;
        for (int i = seqs->Count() - 1; i > Numbering.SeqIndex && i >= 0; --i)
            if (std::binary_search(Numbering.SeqNames.begin(), Numbering.SeqNames.end(),
                                   AnsiLowerCase(seqs->Items(i)->SeqName))) {
                s = i;
                break;
            }
        if (s >= 0) locate(seqs->Items(s), c);
    }
    if (outside) {
        // A counter in another document of the tree: the whole outer one.
        TCustomRVData* root = GetOuterRootData();
        if (auto* formatted = dynamic_cast<TCustomRVFormattedData*>(root)) {
            formatted->Format();
            formatted->InvalidateControl();
        }
        RecordReformatRange(-1, -1, true);
        return;
    }
    int e = std::max(b, c);
    if (e < 0 || Numbering.RangeEnd + 1 >= ItemCount()) return;
    int first, last;
    ExpandToParas(Numbering.RangeEnd + 1, e, first, last);
    int firstDraw;
    if (!GetItemFirstDrawItem(first, firstDraw)) return;
    int lastDraw, lastOffs;
    ItemToDrawItem(last, ItemEndOffset(last), lastDraw, lastOffs);
    if (lastDraw < 0) lastDraw = GetItemLastDrawItem(last);
    // Undo formats the same paragraphs again: its records name items.
    RecordReformatRange(first, last, false);
    FormatDrawItemRange(firstDraw, lastDraw, false, false, 0);
}

void TRVEditRVData::UpdateNumberingAfter(int First, int Last) {
    RenumberFollowing(CollectNumbering(First, Last, false));
}

void TRVEditRVData::RenumberAfterDeletion(TRVNumbering& Numbering, int CaretItem) {
    if (ItemCount() == 0 || (Numbering.ListNumbers.empty() && Numbering.SeqNames.empty())) return;
    // The range's own paragraphs are gone or joined: what follows the
    // caret's paragraph start counts on.
    Numbering.RangeEnd = GetFirstParaItem(std::clamp(CaretItem, 0, ItemCount() - 1));
    RenumberFollowing(Numbering);
}

bool TRVEditRVData::InsertListMarkerCopy(int ItemNo, int InsertAt, bool Undoable, bool& FullReformat) {
    FullReformat = false;
    if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
    auto* source = dynamic_cast<TRVMarkerItemInfo*>(GetItem(GetFirstParaItem(ItemNo)));
    if (!source) return false;
    auto marker = std::make_unique<TRVMarkerItemInfo>(this);
    marker->AssignProperties(*source);
    marker->ItemOptions = 0;
    marker->Reset = false;
    marker->Checkpoint.reset();
    marker->ParaNo = source->ParaNo;
    AnsiString text;
    if (Undoable) {
        UndoableInsertItem(InsertAt, text, FullReformat, false, std::move(marker));
    } else {
        TCustomRVItemInfo* item = marker.get();
        item->Inserting(this, text, false);
        ItemList->InsertObject(InsertAt, text, std::move(marker));
        item->Inserted(this, InsertAt);
        AddMarkerInList(InsertAt);
    }
    return true;
}
