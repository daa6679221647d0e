// The document's list markers and numbered sequences in their lists, list
// markers given to paragraphs, the page setup, and the base answers of the
// questions the writers ask.
#include <utility>

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StringLists.h"
#include "richtext/engine/document/CRVData.h"
#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"

// ---------------------------------------------------------------- the lists

// A table in a note's body is numbered with the note, not with the
// document the note lies in.
TCustomRVData* TCustomRVData::GetNumberingRoot() {
    // The parents are followed to the top before GetOuterRootData is asked, so a cell, however
    // deep its table is nested, ends at the same document as the text around that table.
    if (TCustomRVData* parent = GetParentData()) return parent->GetNumberingRoot();
    return GetOuterRootData();
}

// The list is kept in the numbering root alone, and every document below it gets that same list.
// Without Create the answer may be nullptr, which the callers take as having no markers.
TRVMarkerList* TCustomRVData::GetMarkerList(bool Create) {
    TCustomRVData* root = GetNumberingRoot();
    if (root != this) return root->GetMarkerList(Create);
    if (!FMarkerList && Create) {
        FMarkerList = std::make_unique<TRVMarkerList>();
        // The link is set only when the list is made; a list that was freed and is made again asks
        // for it anew.
        FMarkerList->PrevMarkerList = GetPrevMarkerList();
    }
    return FMarkerList.get();
}

// Whichever document is asked, the list that goes is the one shared under the numbering root, so a
// pointer got from GetMarkerList must not be used afterwards.
void TCustomRVData::FreeMarkerList() {
    TCustomRVData* root = GetNumberingRoot();
    if (root != this)
        root->FreeMarkerList();
    else
        FMarkerList.reset();
}

// Kept and shared like the markers' list, but without a link to a list before it.
TRVSeqList* TCustomRVData::GetSeqList(bool Create) {
    TCustomRVData* root = GetNumberingRoot();
    if (root != this) return root->GetSeqList(Create);
    if (!FSeqList && Create) FSeqList = std::make_unique<TRVSeqList>();
    return FSeqList.get();
}

void TCustomRVData::FreeSeqList() {
    TCustomRVData* root = GetNumberingRoot();
    if (root != this)
        root->FreeSeqList();
    else
        FSeqList.reset();
}

// The sum is of the entries, not of lists: three markers and two sequence items give 5.
int TCustomRVData::NumberingListsCount() {
    TRVMarkerList* markers = GetMarkerList(false);
    TRVSeqList* sequences = GetSeqList(false);
    return (markers ? markers->Count() : 0) + (sequences ? sequences->Count() : 0);
}

// Counts again what the lists hold now and does not look for items they lack. Under a hold it only
// leaves word that the numbering must be renewed.
void TCustomRVData::RecountNumberingLists() {
    if (NumberingPostponed()) return;
    if (TRVMarkerList* markers = GetMarkerList(false)) markers->RecalcAllCounters(GetRVStyle());
    if (TRVSeqList* sequences = GetSeqList(false)) sequences->RecalcAllCounters();
}

// Before item 0 of a cell lie the cells before it and the document around
// its table: the search goes on there.
TRVMarkerItemInfo* TCustomRVData::FindPrevMarker(int ItemNo) const {
    return FindPrevItemOfClass<TRVMarkerItemInfo>(ItemNo);
}

TRVSeqItemInfo* TCustomRVData::FindPrevSeqItem(int ItemNo) const {
    return FindPrevItemOfClass<TRVSeqItemInfo>(ItemNo);
}

// Goes from the end down to ListIndex + 1, so ListIndex itself is never the answer: with five
// markers and ListIndex 2, only 4 and 3 are looked at, and -1 searches them all. A missing list
// gives -1, as does a search that finds nothing.
int TCustomRVData::FindLastMarkerOfLists(int ListIndex, const TRVIntegerList& ListNos) {
    TRVMarkerList* list = GetMarkerList(false);
    for (int i = list ? list->Count() - 1 : -1; i > ListIndex && i >= 0; --i)
        if (ListNos.IndexOf(list->Items(i)->ListNo) >= 0) return i;
    return -1;
}

// The same search, with the same limits, by the name of the sequence.
int TCustomRVData::FindLastSeqWithName(int ListIndex, const TStringList& Names) {
    TRVSeqList* list = GetSeqList(false);
    for (int i = list ? list->Count() - 1 : -1; i > ListIndex && i >= 0; --i)
        if (Names.IndexOf(list->Items(i)->SeqName) >= 0) return i;
    return -1;
}

// The marker must already stand at ItemNo in the document, because its place in the list is found
// from the marker before it.
void TCustomRVData::AddMarkerInList(int ItemNo) {
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(ItemNo));
    if (!marker || PostponeNumbering()) return;
    TRVMarkerList* list = GetMarkerList(true);
    // PostponeNumbering may just have rebuilt a stale list from the document, this marker
    // included; without this test it would be entered twice.
    if (marker->GetIndexInList(list) >= 0) return;
    int index = list->InsertAfter(marker, FindPrevMarker(ItemNo - 1));
    list->RecalcCounters(index, GetRVStyle());
}

// Clearing leaves out the recount, which would be wasted on markers that are about to go as well.
// A list that becomes empty is freed either way.
void TCustomRVData::RemoveMarkerFromList(TCustomRVItemInfo* Item, bool Clearing) {
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(Item);
    TRVMarkerList* list = marker ? GetMarkerList(false) : nullptr;
    if (!list) return;
    int index = marker->GetIndexInList(list);
    if (index < 0) return;
    // Under a hold the list is made anew from the document when the hold
    // ends: it lets every marker go at once instead of one erase for each
    // that leaves, and so keeps none that is gone.
    if (NumberingPostponed()) {
        list->Clear();
        return;
    }
    // Noted before the marker leaves the list, since the search below still needs it.
    const int32_t listNo = marker->ListNo;
    list->Delete(index);
    if (list->Count() == 0) {
        FreeMarkerList();
    } else if (!Clearing) {
        // After the deletion, index is the place of the marker that followed the removed one.
        list->RecalcCounters(index, GetRVStyle());
        // The markers of the list it left count on from where it was, also
        // when one of another list comes first.
        for (int i = index; i < list->Count(); ++i)
            if (list->Items(i)->ListNo == listNo) {
                // At index itself the call above has done the work. Take markers of lists 1, 2, 1
                // and remove the first: index 0 now holds list 2, and list 1 is met again at 1, so
                // a second recount starts there.
                if (i > index) list->RecalcCounters(i, GetRVStyle());
                break;
            }
    }
}

// Counts again from the marker at ItemNo onwards. A marker that is not in the list is not entered,
// even when CreateList makes the list.
void TCustomRVData::RenumberMarkersFrom(int ItemNo, bool CreateList) {
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(ItemNo));
    if (!marker || PostponeNumbering()) return;
    TRVMarkerList* list = GetMarkerList(CreateList);
    if (!list) return;
    int index = marker->GetIndexInList(list);
    if (index >= 0) list->RecalcCounters(index, GetRVStyle());
}

// Answers the item number of the marker, or -1 when the paragraph takes none. Any item of the
// paragraph may be given, as the marker goes to its start; an ItemNo out of range begins a new
// paragraph at the end, and only then does ParaNo count.
int TCustomRVData::ApplyListMarker(int ItemNo, int ListNo, int ListLevel, int StartFrom, bool UseStartFrom,
                                   int ParaNo) {
    bool append = ItemNo < 0 || ItemNo >= ItemCount();
    int target = append ? ItemCount() : GetFirstParaItem(ItemNo);
    if (!append) {
        TCustomRVItemInfo& first = LiveItem(target);
        // Refused before anything has changed, so the caller has nothing to undo.
        if (first.GetBoolValue(iqFullLine)) return -1;
        if (auto* existing = dynamic_cast<TRVMarkerItemInfo*>(&first)) {
            bool otherList = existing->ListNo != ListNo;
            // A paragraph that already has a marker keeps that item and only gets new settings, so
            // no item numbers shift.
            existing->ListNo = ListNo;
            existing->Level = ListLevel;
            existing->StartFrom = StartFrom;
            existing->Reset = UseStartFrom;
            // A marker that leaves a list renumbers the markers it leaves too.
            if (otherList)
                RecountNumbering();
            else
                RenumberMarkersFrom(target, false);
            RVCheckAfterOperation(*this);
            return target;
        }
    }
    auto marker = std::make_unique<TRVMarkerItemInfo>(this, ListNo, ListLevel, StartFrom, UseStartFrom);
    AnsiString text;
    // Inserting may change the text, so it has to run before the text is stored with the item.
    marker->Inserting(this, text, false);
    if (!append) {
        TCustomRVItemInfo& first = LiveItem(target);
        marker->ParaNo = first.ParaNo;
        // The marker takes the paragraph start over, page break included.
        if (first.GetPageBreakBefore()) marker->SetPageBreakBefore(true);
        // Without this the old first item would still start a paragraph and leave the marker alone
        // in its own.
        first.SetContinuesParagraph(true);
    } else {
        // A negative ParaNo takes the paragraph style of the last item, or 0 in an empty document.
        marker->ParaNo = ParaNo >= 0 ? ParaNo : ItemCount() > 0 ? LiveItem(ItemCount() - 1).ParaNo : 0;
    }
    // Taken before the move, which leaves marker empty and hands the item to the list.
    TCustomRVItemInfo* item = marker.get();
    ItemList->InsertObject(target, text, std::move(marker));
    item->Inserted(this, target);
    AddMarkerInList(target);
    if (append) {
        // A marker never ends its paragraph: an empty text holds its place
        // until the paragraph's first item comes.
        AddTextItem("", 0, -1);
        FMarkerPlaceholder = &LiveItem(ItemCount() - 1);
    }
    RVCheckAfterOperation(*this);
    return target;
}

// Follows AddMarkerInList step by step, so here too the item must already stand at ItemNo.
void TCustomRVData::AddSeqInList(int ItemNo) {
    auto* seq = dynamic_cast<TRVSeqItemInfo*>(GetItem(ItemNo));
    if (!seq || PostponeNumbering()) return;
    TRVSeqList* list = GetSeqList(true);
    if (seq->GetIndexInList(list) >= 0) return;
    int index = list->InsertAfter(seq, FindPrevSeqItem(ItemNo - 1));
    list->RecalcCounters(index);
}

// The counterpart of RemoveMarkerFromList, with sequences told apart by name instead of by list
// number.
void TCustomRVData::RemoveSeqFromList(TCustomRVItemInfo* Item, bool Clearing) {
    auto* seq = dynamic_cast<TRVSeqItemInfo*>(Item);
    TRVSeqList* list = seq ? GetSeqList(false) : nullptr;
    if (!list) return;
    int index = seq->GetIndexInList(list);
    if (index < 0) return;
    // As the markers' list under a hold.
    if (NumberingPostponed()) {
        list->Clear();
        return;
    }
    const AnsiString name = seq->SeqName;
    list->Delete(index);
    if (list->Count() == 0) {
        FreeSeqList();
    } else if (!Clearing) {
        list->RecalcCounters(index);
        // Its sequence counts on from where it was, also when an item of
        // another comes first.
        for (int i = index; i < list->Count(); ++i)
            if (SameText(list->Items(i)->SeqName, name)) {
                // SameText ignores case, so names that differ only in case count as one sequence.
                if (i > index) list->RecalcCounters(i);
                break;
            }
    }
}

namespace {

// Markers and sequence items of Data and its sub-documents in document order.
void CollectNumbered(TCustomRVData& Data, std::vector<TRVMarkerItemInfo*>& Markers,
                     std::vector<TRVSeqItemInfo*>& Sequences) {
    // An item is entered before the content of its sub-documents, and these are walked first to
    // last. That order becomes the order of the lists, and the counters depend on it.
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo& item = Data.LiveItem(i);
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(&item)) Markers.push_back(marker);
        if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(&item)) Sequences.push_back(seq);
        // Each item starts with an empty position, which then carries the place from one
        // sub-document to the next.
        std::unique_ptr<TRVStoreSubRVData> position;
        for (TCustomRVData* sub = item.GetSubDocument(position, rvsdFirst); sub;
             sub = item.GetSubDocument(position, rvsdNext))
            CollectNumbered(*sub, Markers, Sequences);
    }
}

} // namespace

// Makes both lists of the numbering root from one walk over the document, with one recount for
// each at the end instead of one for every item entered.
void TCustomRVData::RebuildNumberingLists() {
    TCustomRVData* root = GetNumberingRoot();
    if (root != this) {
        root->RebuildNumberingLists();
        return;
    }
    if (NumberingPostponed()) return;
    // Cleared only past the test for a hold: under a hold NumberingPostponed has just set it, and
    // the lists are still to be made.
    FNumberingStale = false;
    std::vector<TRVMarkerItemInfo*> markers;
    std::vector<TRVSeqItemInfo*> sequences;
    CollectNumbered(*this, markers, sequences);
    if (markers.empty()) {
        FreeMarkerList();
    } else {
        TRVMarkerList* list = GetMarkerList(true);
        // The list object is emptied and filled again rather than replaced, so its link to the
        // previous list stays.
        list->Clear();
        for (TRVMarkerItemInfo* marker : markers)
            list->Append(marker);
        list->RecalcAllCounters(GetRVStyle());
    }
    if (sequences.empty()) {
        FreeSeqList();
    } else {
        TRVSeqList* list = GetSeqList(true);
        list->Clear();
        for (TRVSeqItemInfo* seq : sequences)
            list->Append(seq);
        list->RecalcAllCounters();
    }
}

// Loads may be nested, and only the last end rebuilds: with FItemsLoading at 2, the first end
// leaves 1 and does nothing, the second reaches 0. An end without a begin is ignored. A hold can
// still put the rebuilding off.
void TCustomRVData::EndItemsLoad() {
    if (FItemsLoading > 0 && --FItemsLoading == 0) RebuildNumberingLists();
}

// Unlike RecountNumberingLists, this goes through PostponeNumbering and so makes stale lists anew
// before it counts.
void TCustomRVData::RecountNumbering() {
    if (PostponeNumbering()) return;
    if (TRVMarkerList* markers = GetMarkerList(false)) markers->RecalcAllCounters(GetRVStyle());
    if (TRVSeqList* sequences = GetSeqList(false)) sequences->RecalcAllCounters();
}

// The count is kept in the numbering root, so a hold taken in a cell covers the whole document
// around it. Each hold needs its own ReleaseNumbering, or the lists stay postponed.
void TCustomRVData::HoldNumbering() {
    ++GetNumberingRoot()->FNumberingHolds;
}

void TCustomRVData::ReleaseNumbering() {
    TCustomRVData* root = GetNumberingRoot();
    // A release without a hold does nothing, and one inside another hold only lowers the count:
    // from 2 to 1 it returns here.
    if (root->FNumberingHolds == 0 || --root->FNumberingHolds > 0) return;
    // The flag is reset as it is read, so the next hold starts with nothing changed.
    const bool changed = std::exchange(root->FNumberingChanged, false);
    if (!changed) return;
    // A hold around this one takes over what changed.
    if (TCustomRVData* outer = root->NumberingHolder()) {
        outer->FNumberingChanged = true;
        return;
    }
    RenewNumbering(*root);
}

// Answers the outermost document with a hold, or nullptr when there is none: holder is overwritten
// at each level on the way up.
TCustomRVData* TCustomRVData::NumberingHolder() {
    // Up from the numbering root through the documents it lies in: a note's
    // body lies in the document of its note.
    TCustomRVData* holder = nullptr;
    TCustomRVData* root = GetNumberingRoot();
    // The bound on depth ends the climb even if the documents were linked in a ring.
    for (int depth = 0; root && depth <= RVMaxNestingDepth; ++depth) {
        if (root->FNumberingHolds > 0) holder = root;
        TCustomRVData* outer = root->GetOuterRootData();
        if (!outer || outer == root) break;
        TCustomRVData* next = outer->GetNumberingRoot();
        if (next == root) break;
        root = next;
    }
    return holder;
}

// This is more than a question: under a hold it marks this numbering root as stale and tells the
// holder that something changed. The two may be different documents, as when a note's body changes
// while the document around it holds. Ask it only when the numbering is really about to change.
bool TCustomRVData::NumberingPostponed() {
    TCustomRVData* holder = NumberingHolder();
    if (!holder) return false;
    GetNumberingRoot()->FNumberingStale = true;
    holder->FNumberingChanged = true;
    return true;
}

// True tells the caller to leave the lists alone. After false they may be changed at once.
bool TCustomRVData::PostponeNumbering() {
    if (NumberingPostponed()) return true;
    // Lists a hold left waiting where its end did not look (a note whose
    // body changed outside the document) are made before they are used.
    if (TCustomRVData* root = GetNumberingRoot(); root->FNumberingStale) root->RebuildNumberingLists();
    return false;
}

namespace {

// Calls Step for each note of Data and of its tables' cells, not of the
// notes' bodies.
template <class F> void ForEachNote(TCustomRVData& Data, F&& Step) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo* item = Data.GetItem(i);
        // Text items have a StyleNo of 0 or more and hold neither notes nor sub-documents.
        if (!item || item->StyleNo >= 0) continue;
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item)) Step(*note);
        std::unique_ptr<TRVStoreSubRVData> position;
        for (TCustomRVData* sub = item->GetSubDocument(position, rvsdFirst); sub;
             sub = item->GetSubDocument(position, rvsdNext))
            ForEachNote(*sub, Step);
    }
}

} // namespace

// Renews the lists of Root and then of its notes, rebuilding only those marked stale. A note is
// visited even when Root is not stale, because its body has a numbering of its own that may have
// changed alone.
void TCustomRVData::RenewNumbering(TCustomRVData& Root) {
    if (Root.FNumberingStale) Root.RebuildNumberingLists();
    ForEachNote(Root, [&](TCustomRVNoteItemInfo& Note) {
        // ForEachNote does not enter the bodies, so notes inside a note are reached through this
        // call. A body that is Root itself is passed over, as it would be renewed without end.
        if (Note.Document && Note.Document.get() != &Root) RenewNumbering(*Note.Document);
    });
}

// The outer root gives the text; a document that is its own outer root has none.
AnsiString TCustomRVData::GetNoteText() const {
    TCustomRVData* root = GetOuterRootData();
    return root != this ? root->GetNoteText() : AnsiString();
}

// ---------------------------------------------------------------- page setup

TRVDocParameters* TCustomRVData::GetDocParameters(bool Create) {
    // The page setup belongs to the root from GetRootData, not to the numbering root. Without
    // Create, nullptr means that none has been made.
    TCustomRVData* root = GetRootData();
    if (root != this) return root->GetDocParameters(Create);
    if (!FDocParameters && Create) FDocParameters = std::make_unique<TRVDocParameters>();
    return FDocParameters.get();
}

// A null Value drops the page setup. Any other is passed to Assign of the root's own object, made
// first if needed, so the root never takes over the caller's pointer; passing that very object
// changes nothing.
void TCustomRVData::SetDocParameters(const TRVDocParameters* Value) {
    TCustomRVData* root = GetRootData();
    if (root != this) {
        root->SetDocParameters(Value);
        return;
    }
    if (!Value)
        FDocParameters.reset();
    else if (Value != FDocParameters.get())
        GetDocParameters(true)->Assign(const_cast<TRVDocParameters*>(Value));
}

// ---------------------------------------------------------------- what writers ask

TRVRTFOptions TCustomRVData::GetRTFOptions() const {
    TCustomRVData* root = GetRootData();
    return root != this ? root->GetRTFOptions() : FRTFOptions;
}

// Kept once in the root, so a change made through a cell holds for the whole document.
void TCustomRVData::SetRTFOptions(TRVRTFOptions Value) {
    TCustomRVData* root = GetRootData();
    if (root != this)
        root->SetRTFOptions(Value);
    else
        FRTFOptions = Value;
}

// The base answer is the whole document, whatever the first argument: three items give 0 to 2,
// from the start offset of the first to the end offset of the last.
void TCustomRVData::GetSaveRange(bool, int& StartItemNo, int& StartOffs, int& EndItemNo, int& EndOffs,
                                 bool& PartialItem) const {
    PartialItem = false;
    if (ItemCount() == 0) {
        // An empty document has no item to name, so callers must expect -1 before they use the
        // numbers.
        StartItemNo = EndItemNo = -1;
        StartOffs = EndOffs = 0;
        return;
    }
    StartItemNo = 0;
    StartOffs = ItemStartOffset(0);
    EndItemNo = ItemCount() - 1;
    EndOffs = ItemEndOffset(EndItemNo);
}

// With no outer root to ask, false leaves Text as it came.
bool TCustomRVData::DoSaveItemToFile(const AnsiString& Path, TCustomRVData* RVData, int ItemNo,
                                     TRVSaveFormat SaveFormat, bool Unicode, AnsiString& Text) {
    TCustomRVData* root = GetOuterRootData();
    return root != this && root->DoSaveItemToFile(Path, RVData, ItemNo, SaveFormat, Unicode, Text);
}

void TCustomRVData::DoSaveRTFExtra(TRVRTFSaveArea Area, TObject* Obj, int Index1, int Index2,
                                   bool InStyleSheet, AnsiString& RTFCode) {
    TCustomRVData* root = GetOuterRootData();
    if (root != this) root->DoSaveRTFExtra(Area, Obj, Index1, Index2, InStyleSheet, RTFCode);
}

// At the outer root only the target is asked for, by Id through DoURLNeeded, and Extras stays as
// it came.
void TCustomRVData::DoWriteHyperlink(int Id, TCustomRVData* RVData, int ItemNo, TRVSaveFormat SaveFormat,
                                     AnsiString& Target, AnsiString& Extras) {
    TCustomRVData* root = GetOuterRootData();
    if (root != this)
        root->DoWriteHyperlink(Id, RVData, ItemNo, SaveFormat, Target, Extras);
    else
        DoURLNeeded(Id, Target);
}

// The base knows no addresses and leaves the target unchanged.
void TCustomRVData::DoURLNeeded(int, AnsiString&) {}
