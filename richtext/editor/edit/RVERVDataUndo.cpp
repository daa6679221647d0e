// The recording state of the editing data and its undoable primitives:
// each elementary change first records, in the active list, the record that
// reverses it. The primitives neither format nor move the caret.
#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/text/RVUni.h"

namespace {

// Applies edits to the item list while keeping enough to reverse them. A caller opens a group,
// which sets UndoRecording and so decides whether records go to the undo list, the redo list or
// nowhere; the primitives called next ask GetActiveUndoList and change the document even when
// nothing is recorded. Larger primitives are built from smaller ones, so one call can leave
// several records, and their order matters because undo takes them backwards. Primitives that may
// alter the document's width report it through FullReformat, worked out only once the document has
// been formatted, and leave acting on it to the caller. Table edits share one group through a
// depth counter.
bool IsMeasured(const TCustomRVFormattedData& Data) {
    return Data.DrawItems.Count() > 0 && Data.DocumentWidth >= 0;
}

// A minimum width changed in a way that needs the whole document formatted.
bool WidthNeedsFullFormat(const TCustomRVFormattedData& Data, int Old, int New) {
    // With DocumentWidth 500, a change from 300 to 520 needs it because the content no longer
    // fits, and one from 500 to 300 needs it because this paragraph may have been what made the
    // document 500 wide. A change from 300 to 400 does not.
    return New != Old && (New > Data.DocumentWidth || Old >= Data.DocumentWidth);
}

} // namespace

// ---------------------------------------------------------------- recording

TRVUndoList* TRVEditRVData::GetActiveUndoList() const {
    // A limit of 0 turns recording off even inside an open undo group. Callers must take the null
    // result as "change without recording", not as a failure.
    if (UndoRecording == 1 && UndoList->Limit != 0) return UndoList.get();
    if (UndoRecording == 2) return RedoList.get();
    return nullptr;
}

void TRVEditRVData::Record(std::unique_ptr<TRVUndoInfo> Info) {
    // With no active list the record is destroyed here, along with whatever it owns. The
    // primitives therefore test for a list before they build a record or move an item into one.
    if (TRVUndoList* list = GetActiveUndoList()) list->AddInfo(std::move(Info));
}

void TRVEditRVData::BeginUndoGroup(uint8_t UndoType, bool MergeSubDocuments) {
    BeginUndoCustomGroup(UndoType, AnsiString(), MergeSubDocuments);
}

void TRVEditRVData::BeginUndoCustomGroup(uint8_t UndoType, const AnsiString& Caption,
                                         bool MergeSubDocuments) {
    // Runs before the caret is read and the group is opened, so the records of a cell being edited
    // come ahead of the new group.
    if (MergeSubDocuments) MergeSubDocumentUndo();
    int itemNo = GetCaretItemNo();
    int offs = GetCaretItemOffset();
    // When OpenGroup returns false, recording is off until another group is opened: the primitives
    // that follow still work but leave no records.
    UndoRecording = UndoList->OpenGroup(UndoType, Caption, itemNo, offs) ? 1 : 0;
}

void TRVEditRVData::BeginRedoGroup(uint8_t UndoType, const AnsiString& Caption) {
    int itemNo = GetCaretItemNo();
    int offs = GetCaretItemOffset();
    // The value 2 sends the records of the primitives to the redo list, so the same methods serve
    // an ordinary edit and the reversal of one.
    UndoRecording = RedoList->OpenGroup(UndoType, Caption, itemNo, offs) ? 2 : 0;
}

void TRVEditRVData::MergeSubDocumentUndo() {
    // The flag stops a second entry while a merge is running, since merging may come back to this
    // object. The guard clears it on every way out, an exception included; left set, it would
    // block all later merges.
    if (EditStates & rvesMergingSubDocUndo) return;
    EditStates |= rvesMergingSubDocUndo;
    TScopeGuard clear([&] { EditStates &= ~TRVEditStates(rvesMergingSubDocUndo); });
    // Records of an open cell go first, so undo follows the edits' order.
    TCustomRVItemInfo* item = PartialSelectedItem ? PartialSelectedItem : GetActiveSubDocumentItem();
    if (item && Editor) Editor->MergeInplaceUndo(*item);
}

TRVEditRVData& TRVEditRVData::OutermostEditData() const {
    // Falls back to this object when the outermost data is not an editing one, so the caller gets
    // a usable reference either way. The const_cast is needed because the method is const but
    // returns a modifiable object.
    auto* root = dynamic_cast<TRVEditRVData*>(GetOuterRootData());
    return root ? *root : const_cast<TRVEditRVData&>(*this);
}

void TRVEditRVData::RecordModifyItemTerminator(int ItemNo, bool Opening) {
    if (!GetActiveUndoList()) return;
    auto info = std::make_unique<TRVUndoModifyItemTerminator>();
    info->ItemNo = ItemNo;
    info->Opening = Opening;
    Record(std::move(info));
}

void TRVEditRVData::RecordReformatRange(int ItemNo, int LastAffectedItemNo, bool SuperReformat) {
    if (!GetActiveUndoList()) return;
    auto info = std::make_unique<TRVUndoReformateRange>();
    info->ItemNo = ItemNo;
    info->LastAffectedItemNo = LastAffectedItemNo;
    info->SuperReformat = SuperReformat;
    Record(std::move(info));
}

int TRVEditRVData::GetParaEndItem(int ItemNo) const {
    // Walks forward until the next item starts a paragraph or the list ends. If items 4 to 6 form
    // a paragraph and 7 starts another, 4, 5 and 6 all give 6. A list marker, too, is an item of
    // its paragraph and is counted.
    while (ItemNo + 1 < ItemCount() && !IsParaStart(ItemNo + 1))
        ++ItemNo;
    return ItemNo;
}

void TRVEditRVData::BeginTableUndoGroup() {
    // Only the outermost call opens a group; nested calls raise the depth, so their records fall
    // into the same undo step. Each call must be paired with EndTableUndoGroup, or the next table
    // edit would open no group of its own.
    if (FTableGroupDepth++ == 0) BeginUndoGroup(rvutModifyItem, true);
}

void TRVEditRVData::EndTableUndoGroup() {
    if (--FTableGroupDepth > 0) return;
    // Taken before DropEmptyGroup, which may remove the very group being examined. Requiring
    // UndoRecording to be 1 leaves out groups recorded for redo and groups that are not recorded
    // at all.
    bool changed = UndoRecording == 1 && UndoList->Last() && UndoList->Last()->Count() > 0;
    UndoList->DropEmptyGroup();
    // A change undone can no longer be redone after it.
    if (changed) ChangedEx(true);
}

void TRVEditRVData::AddTableUndo(std::unique_ptr<TRVTableUndoRecord> Info) {
    // The editor's lists know a table change as an item modified.
    Info->Kind = rvuModifyItem;
    Record(std::move(Info));
}

int TRVEditRVData::BeginTableWidthChange(int ItemNo) {
    int width = 0;
    // The result is meant to be handed back to EndTableWidthChange as OldMinWidth, so this must be
    // called before the table changes. It is 0 when the document is not formatted, and the closing
    // call then skips the comparison if that is still so.
    if (IsMeasured(*this)) MeasureItemParaMinWidth(ItemNo, width);
    return width;
}

void TRVEditRVData::EndTableWidthChange(int ItemNo, int OldMinWidth) {
    // As a scope guard, the change notice goes out after the reformat, and also when the reformat
    // is skipped or throws.
    TScopeGuard changed([&] { ChangedEx(true); });
    if (IsMeasured(*this)) ReformatAfterWidthChange(ItemNo, OldMinWidth);
}

TRVTableInplaceEditor* TRVEditRVData::CreateTableInplaceEditor(TRVTableItemInfo& Table, int ItemNo) {
    if (!Editor) return nullptr;
    // The host's caret waits after the table while a cell is edited.
    SetPartialSelectedItem(nullptr);
    // Both ends are the same position, offset 1 of the table item, which gives an empty selection
    // behind it. For an item that is not text, offset 0 is before it and 1 after it.
    StoreSelectionBounds(ItemNo, 1, ItemNo, 1);
    SelectionChanged(false);
    return Editor->CreateTableInplaceEditor(Table, ItemNo);
}

void TRVEditRVData::TableResized(int ItemNo, bool Full) {
    if (DrawItems.Count() == 0) return;
    ReformatAfterItemResize(Full, true, false, ItemNo);
}

void TRVEditRVData::Undo() {
    UndoList->Undo();
}

void TRVEditRVData::Redo() {
    RedoList->Redo();
}

// ---------------------------------------------------------------- inserting and taking items

void TRVEditRVData::InsertItemAt(int ItemNo, AnsiString& Text, std::unique_ptr<TCustomRVItemInfo> Item,
                                 bool FromUndoList) {
    // The plain pointer is kept because ownership passes to ItemList below, while the item is
    // still needed for the later calls.
    TCustomRVItemInfo* item = Item.get();
    // Must come before the text is stored: Text is passed by reference, and what the list receives
    // is the text as it stands after this call.
    item->Inserting(this, Text, false);
    item->DrawItemNo = -1;
    ItemList->InsertObject(ItemNo, Text, std::move(Item));
    item->Inserted(this, ItemNo);
    // The sequence and marker lists are given an item number, so they can be updated only once the
    // item stands at that number in ItemList.
    AddSeqInList(ItemNo);
    AddMarkerInList(ItemNo);
    if (FromUndoList) item->MovingFromUndoList(ItemNo, this);
}

std::unique_ptr<TCustomRVItemInfo> TRVEditRVData::TakeItem(int ItemNo, TRVUndoInfo* Record,
                                                           bool DeleteEntry) {
    // Without a record there is nobody to keep the item: it is freed and null is returned. With
    // DeleteEntry false the list entry stays behind without its object, so item numbers do not
    // shift; the caller must then delete the entries, as UndoableDeleteItems does.
    if (!Record) {
        FreeItem(ItemNo, false);
        if (DeleteEntry) ItemList->Delete(ItemNo);
        return nullptr;
    }
    TCustomRVItemInfo* item = &LiveItem(ItemNo);
    // The item is told while it is still in the list and ItemNo still refers to it. The sequence
    // and marker lists let go of it next, before its ownership changes.
    item->MovingToUndoList(ItemNo, this, Record);
    RemoveSeqFromList(item, false);
    RemoveMarkerFromList(item, false);
    // The item lives on in the undo record, but these pointers must refer only to items in the
    // document. Otherwise later input could reach an item that has been deleted.
    if (item == CapturedItem) CapturedItem = nullptr;
    if (item == ActiveItem) ActiveItem = nullptr;
    if (item == PartialSelectedItem) PartialSelectedItem = nullptr;
    std::unique_ptr<TCustomRVItemInfo> taken = ItemList->ReleaseObject(ItemNo);
    if (DeleteEntry) ItemList->Delete(ItemNo);
    return taken;
}

void TRVEditRVData::SetItemText(int ItemNo, AnsiString Text) {
    // The action runs on this method's own copy of the text before that copy is stored, and it is
    // the reason to change item text through here. TypeText goes to ItemList directly only for a
    // trial text that it takes back.
    DoItemAction(rviaTextModifying, &LiveItem(ItemNo), Text, this);
    ItemList->SetString(ItemNo, Text);
}

// ---------------------------------------------------------------- items

void TRVEditRVData::UndoableDeleteItem(int ItemNo, bool& FullReformat) {
    LiveItem(ItemNo);
    // Has to be measured before the deletion. When the paragraph's minimum width equals
    // DocumentWidth, it may be the one that sets that width, and the document could become
    // narrower without the item.
    FullReformat = IsMeasured(*this) && CalculateMinParaWidth(ItemNo) == DocumentWidth;
    // The checkpoint gets a record of its own ahead of the item's. Undo then puts the item back
    // first and has somewhere to attach the checkpoint.
    if (GetItem(ItemNo)->Checkpoint) UndoableDeleteCheckpoint(ItemNo);
    // The numbered items of a table's cells leave the lists at once, and
    // those after it are counted again once, not once for each.
    const bool documents = LiveItem(ItemNo).GetBoolValue(iqHasSubDocuments);
    if (documents) HoldNumbering();
    TScopeGuard numberOnce([&] {
        if (documents) ReleaseNumbering();
    });
    if (!GetActiveUndoList()) {
        TakeItem(ItemNo, nullptr);
        return;
    }
    auto info = std::make_unique<TRVUndoDeleteItemInfo>();
    TRVUndoDeleteItemInfo* record = info.get();
    record->ItemNo = ItemNo;
    record->S = GetItemText(ItemNo);
    Record(std::move(info));
    // The record already belongs to the list, and the plain pointer is used to fill it. The text
    // was copied into S earlier because TakeItem removes the list entry that holds it.
    record->Item = TakeItem(ItemNo, record);
}

void TRVEditRVData::UndoableDeleteItems(int First, int Last, bool& FullReformat) {
    FullReformat = false;
    if (Last < First) return;
    LiveItem(First);
    LiveItem(Last);
    FullReformat = IsMeasured(*this) && CalculateMinRangeWidth(First, Last) == DocumentWidth;
    // Checkpoints are removed in a pass of their own, before the record for the items is added, so
    // that undo restores the items first and their checkpoints after them.
    for (int i = Last; i >= First; --i)
        if (GetItem(i)->Checkpoint) UndoableDeleteCheckpoint(i);
    TRVUndoDeleteItemsInfo* record = nullptr;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoDeleteItemsInfo>();
        record = info.get();
        record->StartItemNo = First;
        Record(std::move(info));
    }
    // The entries go at once: a long range costs one shift of the rest, and
    // the numbered items after it are counted again once.
    HoldNumbering();
    TScopeGuard numberOnce([this] { ReleaseNumbering(); });
    for (int i = Last; i >= First; --i) {
        if (!record) {
            TakeItem(i, nullptr, false);
            continue;
        }
        AnsiString text = GetItemText(i);
        // Entries are stored from last to first: deleting items 3 to 5 stores 5, 4, 3.
        // UndoableInsertItems relies on this order. The item numbers stay valid during the loop
        // because the entries are left in place until DeleteRange.
        record->Entries.push_back({text, TakeItem(i, record, false)});
    }
    ItemList->DeleteRange(First, Last - First + 1);
}

void TRVEditRVData::UndoableInsertItem(int ItemNo, AnsiString& Text, bool& FullReformat, bool FromUndoList,
                                       std::unique_ptr<TCustomRVItemInfo> Item) {
    FullReformat = false;
    if (ItemNo < 0 || ItemNo > ItemCount()) throw EZoroZudoError(errRVItemIndex);
    int lastAffected = -1;
    // A new item that starts a paragraph, put in the middle of another, takes over the rest of
    // that paragraph. In a paragraph of items 5 to 7, inserting at 6 gives lastAffected 7; the old
    // items 6 and 7 then stand at 7 and 8, which is the range restyled after the insertion.
    if (Item->StartsParagraph() && ItemNo < ItemCount() && !IsParaStart(ItemNo))
        lastAffected = GetParaEndItem(ItemNo);
    // Taken off the item so that it can be added again at the end, through the primitive that
    // counts it, links it in order and records it. Left on the item, it would make that primitive
    // throw, since the slot would be occupied.
    std::unique_ptr<TRVCPInfo> checkpoint = std::move(Item->Checkpoint);
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoInsertItemInfo>();
        info->ItemNo = ItemNo;
        info->LastAffectedItemNo = lastAffected;
        Record(std::move(info));
    }
    // Read now because Item is moved away before the value is used.
    int paraNo = Item->ParaNo;
    {
        // A table's numbered items join the lists when all are in place.
        const bool documents = Item->GetBoolValue(iqHasSubDocuments);
        if (documents) HoldNumbering();
        TScopeGuard numberOnce([&] {
            if (documents) ReleaseNumbering();
        });
        InsertItemAt(ItemNo, Text, std::move(Item), FromUndoList);
    }
    if (lastAffected != -1) UndoableSetParaNoRange(ItemNo + 1, lastAffected + 1, FullReformat, paraNo);
    if (checkpoint) UndoableAddCheckpoint(ItemNo, std::move(checkpoint));
}

void TRVEditRVData::UndoableInsertItems(int ItemNo, std::vector<TRVUndoStringItemListInfo::TEntry>& List,
                                        bool& FullReformat, bool FromUndoList) {
    FullReformat = false;
    if (ItemNo < 0 || ItemNo > ItemCount()) throw EZoroZudoError(errRVItemIndex);
    TRVUndoInsertItemsInfo* record = nullptr;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoInsertItemsInfo>();
        record = info.get();
        record->ItemNo = ItemNo;
        record->Count = int(List.size());
        Record(std::move(info));
    }
    {
        // Numbered once, when every item is in its place.
        HoldNumbering();
        TScopeGuard numberOnce([this] { ReleaseNumbering(); });
        // Each entry goes in at the same number and pushes the earlier ones down, so List must be
        // in reverse order. Entries 5, 4, 3 inserted at 3 give first 5, then 4 5, then 3 4 5.
        for (auto& entry : List)
            InsertItemAt(ItemNo, entry.Text, std::move(entry.Item), FromUndoList);
    }
    FinishInsertItems(ItemNo, int(List.size()), FullReformat, record);
}

void TRVEditRVData::FinishInsertItems(int ItemNo, int Count, bool& FullReformat,
                                      TRVUndoInsertItemsInfo* Record) {
    FullReformat = false;
    if (Count == 0) return;
    int last = ItemNo + Count - 1;
    // When the text after the inserted items continues their last paragraph, it must take that
    // paragraph's style, as a paragraph has one style throughout. The range starts at the last
    // inserted item, which already has the style.
    if (last + 1 < ItemCount() && !IsParaStart(last + 1)) {
        int lastAffected = GetParaEndItem(last);
        if (Record) Record->LastAffectedItemNo = lastAffected;
        UndoableSetParaNoRange(last, lastAffected, FullReformat, GetItemPara(last));
    }
    for (int i = ItemNo; i <= last; ++i)
        if (GetItem(i)->Checkpoint) {
            // The checkpoint is moved out before being added again, because UndoableAddCheckpoint
            // throws on an occupied slot. Unlinking first keeps the chain free of stale neighbours
            // when it is linked at its new place.
            std::unique_ptr<TRVCPInfo> checkpoint = std::move(GetItem(i)->Checkpoint);
            UnlinkCheckpoint(checkpoint.get(), false);
            UndoableAddCheckpoint(i, std::move(checkpoint));
        }
}

// ---------------------------------------------------------------- text

void TRVEditRVData::UndoableDeleteSubstring(int ItemNo, int Index, int Count) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    AnsiString text = GetItemText(ItemNo);
    // Index counts from 1, and a Count of -1 means up to the end. In a text of 5 characters, Index
    // 3 gives 3 characters, while Index 6 gives 0 and nothing is changed or recorded.
    if (Count == -1) Count = ItemTextLength(text, item.ItemOptions) - Index + 1;
    if (Count <= 0) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoDeleteSubstringInfo>();
        info->ItemNo = ItemNo;
        info->Index = Index;
        info->S = ItemTextCopy(text, Index, Count, item.ItemOptions);
        Record(std::move(info));
    }
    DeleteCharsAt(text, Index, Count, item.ItemOptions);
    SetItemText(ItemNo, text);
}

void TRVEditRVData::UndoableInsertSubstring(int ItemNo, int Index, const AnsiString& Text) {
    if (Text.empty()) return;
    // Checked before anything is recorded, so a bad number or an item that is not text (StyleNo
    // below 0) leaves both the document and the list as they were. An empty Text returns earlier,
    // without this check.
    if (ItemNo < 0 || ItemNo >= ItemCount() || !GetItem(ItemNo) || GetItem(ItemNo)->StyleNo < 0)
        throw Exception("Undo error");
    TCustomRVItemInfo& item = *GetItem(ItemNo);
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoInsertSubstringInfo>();
        info->ItemNo = ItemNo;
        info->Index = Index;
        // Counted in characters according to the item's options, not in bytes, so that it matches
        // Index when the insertion is reversed.
        info->Length = ItemTextLength(Text, item.ItemOptions);
        Record(std::move(info));
    }
    AnsiString text = GetItemText(ItemNo);
    InsertCharsAt(Text, text, Index, item.ItemOptions);
    SetItemText(ItemNo, text);
}

void TRVEditRVData::UndoableChangeText(int ItemNo, const AnsiString& NewText) {
    LiveItem(ItemNo);
    if (GetItemText(ItemNo) == NewText) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoChangeTextInfo>();
        info->ItemNo = ItemNo;
        info->S = GetItemText(ItemNo);
        Record(std::move(info));
    }
    SetItemText(ItemNo, NewText);
}

// ---------------------------------------------------------------- paragraphs

bool TRVEditRVData::SetParaNoRange(int First, int Last, bool& FullReformat, int ParaNo) {
    FullReformat = false;
    bool measured = IsMeasured(*this);
    int old = measured ? CalculateMinParasWidth(First, Last) : 0;
    TRVStyle* style = GetRVStyle();
    bool changed = false;
    for (int i = First; i <= Last; ++i) {
        TCustomRVItemInfo& item = LiveItem(i);
        if (item.ParaNo == ParaNo) continue;
        bool protect = style && item.ParaNo >= 0 && item.ParaNo < style->ParaStyles().Count() &&
                       (style->ParaStyles().GetItem(item.ParaNo)->Options & rvpaoStyleProtect);
        // A protected style is kept, except on an item inside a paragraph whose previous item
        // already has the new style. If items 3 and 4 form a paragraph and only 4 is protected, 3
        // changes and 4 follows; if 3 is protected as well, both stay. This keeps the paragraph
        // uniform, and it depends on the loop running upwards.
        if (protect && !(i > 0 && !item.StartsParagraph() && LiveItem(i - 1).ParaNo == ParaNo)) continue;
        item.ParaNo = ParaNo;
        changed = true;
    }
    if (changed && measured) {
        int now = CalculateMinParasWidth(First, Last);
        FullReformat = now > DocumentWidth || old >= DocumentWidth;
    }
    return changed;
}

void TRVEditRVData::UndoableSetParaNoRange(int First, int Last, bool& FullReformat, int ParaNo) {
    FullReformat = false;
    if (Last < First) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoParaListInfo>();
        info->StartItemNo = First;
        // One number is stored for each item, because the range may hold different styles and
        // protection may leave some of them alone. A single old value could not restore that.
        for (int i = First; i <= Last; ++i)
            info->List.push_back(LiveItem(i).ParaNo);
        Record(std::move(info));
    }
    SetParaNoRange(First, Last, FullReformat, ParaNo);
}

bool TRVEditRVData::UndoableSetParaNoList(int First, const std::vector<int32_t>& List, bool& FullReformat) {
    FullReformat = false;
    int last = First + int(List.size()) - 1;
    if (List.empty()) return false;
    // The old styles item by item: a range of several paragraphs, some kept
    // by their protection, is restored exactly.
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoParaListInfo>();
        info->StartItemNo = First;
        for (int i = First; i <= last; ++i)
            info->List.push_back(LiveItem(i).ParaNo);
        Record(std::move(info));
    }
    bool measured = IsMeasured(*this);
    int old = measured ? CalculateMinParasWidth(First, last) : 0;
    bool changed = false;
    for (int i = 0; i < int(List.size()); ++i) {
        TCustomRVItemInfo& item = LiveItem(First + i);
        // Unlike SetParaNoRange, this does not look at style protection: the list is applied
        // exactly as given, one number for each item from First on.
        if (item.ParaNo != List[size_t(i)]) {
            item.ParaNo = List[size_t(i)];
            changed = true;
        }
    }
    if (changed && measured)
        FullReformat = WidthNeedsFullFormat(*this, old, CalculateMinParasWidth(First, last));
    return changed;
}

void TRVEditRVData::UndoableSetContinuesParagraph(int ItemNo, bool Value, bool& FullReformat, int ParaNo) {
    FullReformat = false;
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    if (item.GetBoolValue(iqFullLine)) return;
    // Only clearing a flag that is already clear stops here. Setting it on an item that already
    // continues its paragraph goes on, and gives the item and those after it the style of the item
    // before.
    if (!Value && !item.GetContinuesParagraph()) return;
    if (Value) {
        bool full = false;
        // An item that joins the previous paragraph can keep neither a line break nor a page break
        // before it. Both are removed by their own primitives first, so undo clears the joined
        // state before it restores them.
        UndoableSetLineBreakBefore(ItemNo, false, full);
        FullReformat = full;
        UndoableSetPageBreakBefore(ItemNo, false);
    }
    int lastAffected = -1;
    // The items up to the paragraph's end go along with this one. If 6 is split from a paragraph
    // of items 5 to 8, lastAffected is 8; if nothing follows in the paragraph, -1 is recorded and
    // only ItemNo itself is restyled.
    if (ItemNo + 1 < ItemCount() && !IsParaStart(ItemNo + 1)) lastAffected = GetParaEndItem(ItemNo + 1);
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoNewLineInfo>();
        info->ItemNo = ItemNo;
        info->WasContinuesParagraph = item.GetContinuesParagraph();
        info->WasParaNo = item.ParaNo;
        info->LastAffectedItemNo = lastAffected;
        Record(std::move(info));
    }
    if (lastAffected == -1) lastAffected = ItemNo;
    bool full = false;
    if (Value) {
        // Joined first, so that a protected style of the joined paragraph
        // cannot keep a style of its own inside the paragraph it joins.
        item.SetContinuesParagraph(true);
        if (ItemNo > 0) UndoableSetParaNoRange(ItemNo, lastAffected, full, LiveItem(ItemNo - 1).ParaNo);
    } else {
        // ParaNo matters only when a paragraph is split off, and -1 keeps the present style. When
        // joining, the style comes from the previous item instead.
        if (ParaNo != -1) UndoableSetParaNoRange(ItemNo, lastAffected, full, ParaNo);
        item.SetContinuesParagraph(false);
    }
    FullReformat = FullReformat || full;
}

void TRVEditRVData::UndoableSetLineBreakBefore(int ItemNo, bool Value, bool& FullReformat) {
    FullReformat = false;
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    // Asking for a line break on an item that still continues its paragraph returns here with no
    // effect. Callers that want one must first clear the flag with UndoableSetContinuesParagraph,
    // as UndoableJoinItems and Enter do.
    if (Value == (item.GetContinuesParagraph() || item.GetLineBreakBefore())) return;
    bool measured = IsMeasured(*this);
    int old = measured ? CalculateMinParaWidth(ItemNo) : 0;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoBRInfo>();
        info->ItemNo = ItemNo;
        info->WasLineBreakBefore = item.GetLineBreakBefore();
        Record(std::move(info));
    }
    item.SetLineBreakBefore(Value);
    if (measured) FullReformat = WidthNeedsFullFormat(*this, old, CalculateMinParaWidth(ItemNo));
}

void TRVEditRVData::UndoableSetPageBreakBefore(int ItemNo, bool Value) {
    // In a list paragraph the marker is the first item, so the page break belongs to it and not to
    // the text after it. The record below gets the adjusted number as well.
    if (ItemNo > 0 && LiveItem(ItemNo - 1).StyleNo == rvsListMarker) --ItemNo;
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    if (Value == (item.GetContinuesParagraph() || item.GetPageBreakBefore())) return;
    // Setting the bit clears a line break: that goes first, recorded, so
    // that undo gives the line break back.
    if (Value && item.GetLineBreakBefore()) {
        bool full = false;
        UndoableSetLineBreakBefore(ItemNo, false, full);
    }
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoPageBreakInfo>();
        info->ItemNo = ItemNo;
        info->WasPageBreakBefore = item.GetPageBreakBefore();
        Record(std::move(info));
    }
    item.SetPageBreakBefore(Value);
}

// ---------------------------------------------------------------- item properties

void TRVEditRVData::UndoableSetStyleNo(int ItemNo, int StyleNo) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    if (item.StyleNo < 0 || item.StyleNo == StyleNo) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoStyleNoInfo>();
        info->ItemNo = ItemNo;
        info->WasStyleNo = item.StyleNo;
        Record(std::move(info));
    }
    if (TRVStyle* style = GetRVStyle()) {
        // Both numbers are resolved with the item's paragraph, since the style in effect may
        // depend on it. The option is touched only when the two styles differ in Unicode.
        bool oldUnicode = style->TextStyles().GetItem(ResolveStyleNo(item.StyleNo, item.ParaNo))->Unicode;
        bool newUnicode = style->TextStyles().GetItem(ResolveStyleNo(StyleNo, item.ParaNo))->Unicode;
        if (oldUnicode != newUnicode) {
            if (newUnicode)
                item.ItemOptions |= ioUnicodeText;
            else
                item.ItemOptions &= TRVItemOptions(~ioUnicodeText);
        }
    }
    item.StyleNo = StyleNo;
}

void TRVEditRVData::UndoableSetAssociatedTextStyleNo(int ItemNo, int StyleNo) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    if (item.GetAssociatedTextStyleNo() == StyleNo) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoAssociatedTextStyleNoInfo>();
        info->ItemNo = ItemNo;
        info->WasStyleNo = item.GetAssociatedTextStyleNo();
        // For a polymorphic item typeid gives its actual class, and the object it refers to lasts
        // as long as the program, so keeping a pointer to it is fine. The record can tell by it
        // which kind of item the old value came from.
        info->ItemClass = &typeid(item);
        Record(std::move(info));
    }
    item.SetAssociatedTextStyleNo(StyleNo);
}

void TRVEditRVData::UndoableSetTag(int ItemNo, const TRVTag& Tag) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    if (item.Tag == Tag) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoTagInfo>();
        info->ItemNo = ItemNo;
        info->WasTag = DuplicateTag(item.Tag);
        info->TagsArePChars = TagsArePChars();
        Record(std::move(info));
    }
    item.Tag = DuplicateTag(Tag);
}

void TRVEditRVData::UndoableSetExtraIntProperty(int ItemNo, int Prop, int Value) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    int old;
    // A false result means that the item has no such property, so the call does nothing and leaves
    // no record. The old value is fetched by the same call.
    if (!item.GetExtraIntProperty(Prop, old) || old == Value) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoExtraIntProperty>();
        info->ItemNo = ItemNo;
        info->Prop = Prop;
        info->OldValue = old;
        info->ItemClass = &typeid(item);
        Record(std::move(info));
    }
    item.SetExtraIntProperty(Prop, Value);
    if (Prop == rvepWidth || Prop == rvepHeight || Prop == rvepAnimationInterval) item.UpdateAnimator(this);
}

void TRVEditRVData::UndoableSetExtraStrProperty(int ItemNo, int Prop, const AnsiString& Value) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    AnsiString old;
    if (!item.GetExtraStrProperty(Prop, old) || old == Value) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoExtraStrProperty>();
        info->ItemNo = ItemNo;
        info->Prop = Prop;
        info->OldValue = old;
        info->ItemClass = &typeid(item);
        Record(std::move(info));
    }
    item.SetExtraStrProperty(Prop, Value);
}

// ---------------------------------------------------------------- checkpoints

void TRVEditRVData::UndoableAddCheckpoint(int ItemNo, std::unique_ptr<TRVCPInfo> Checkpoint) {
    // Item number -1 stands for the pending checkpoint, which belongs to no item. It is included
    // in CheckpointCount but is never linked into the ordered chain.
    std::unique_ptr<TRVCPInfo>& slot = ItemNo == -1 ? PendingCheckpoint : LiveItem(ItemNo).Checkpoint;
    if (slot) throw EZoroZudoError(errRVCP);
    if (!Checkpoint) return;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoAddCPInfo>();
        info->ItemNo = ItemNo;
        Record(std::move(info));
    }
    TRVCPInfo* cp = Checkpoint.get();
    cp->Next = cp->Prev = nullptr;
    ++CheckpointCount;
    if (ItemNo == -1) {
        cp->Item = nullptr;
        slot = std::move(Checkpoint);
        return;
    }
    cp->Item = &LiveItem(ItemNo);
    slot = std::move(Checkpoint);
    InsertCheckpointInOrder(cp, ItemNo);
}

void TRVEditRVData::UndoableDeleteCheckpoint(int ItemNo) {
    std::unique_ptr<TRVCPInfo>& slot = ItemNo == -1 ? PendingCheckpoint : LiveItem(ItemNo).Checkpoint;
    if (!slot) throw EZoroZudoError(errRVCP);
    // Unlinking comes before Next and Prev are cleared, because the neighbours are found through
    // them.
    if (ItemNo != -1) UnlinkCheckpoint(slot.get(), false);
    --CheckpointCount;
    slot->Item = nullptr;
    slot->Next = slot->Prev = nullptr;
    if (GetActiveUndoList()) {
        auto info = std::make_unique<TRVUndoDeleteCPInfo>();
        info->ItemNo = ItemNo;
        info->Checkpoint = std::move(slot);
        info->TagsArePChars = TagsArePChars();
        Record(std::move(info));
    }
    // When the change is recorded, the checkpoint has already moved into the record and this does
    // nothing; otherwise it is freed here.
    slot.reset();
}

void TRVEditRVData::UndoableMoveCheckpoint(int FromItemNo, int ToItemNo) {
    const TRVCPInfo* from = LiveItem(FromItemNo).Checkpoint.get();
    if (!from) return;
    // A copy is placed on the target because deleting the original may hand it over to an undo
    // record. The move is thus recorded as an addition and a deletion, preceded by another
    // deletion if the target had a checkpoint.
    std::unique_ptr<TRVCPInfo> copy = from->CreateCopy();
    if (LiveItem(ToItemNo).Checkpoint) UndoableDeleteCheckpoint(ToItemNo);
    UndoableAddCheckpoint(ToItemNo, std::move(copy));
    UndoableDeleteCheckpoint(FromItemNo);
}

// ---------------------------------------------------------------- joining

void TRVEditRVData::UndoableJoinItems(int ItemNo) {
    TCustomRVItemInfo& first = LiveItem(ItemNo);
    TCustomRVItemInfo& second = LiveItem(ItemNo + 1);
    if (first.IsUnicode() != second.IsUnicode() && !GetItemText(ItemNo + 1).empty()) {
        // The empty item gives way to the item with text.
        bool full = false;
        // The second item takes over the first one's place in the paragraph before the first is
        // deleted. The paragraph start must come before the line break, which has no effect on an
        // item that still continues its paragraph.
        if (first.StartsParagraph()) UndoableSetContinuesParagraph(ItemNo + 1, false, full, first.ParaNo);
        if (first.GetLineBreakBefore()) UndoableSetLineBreakBefore(ItemNo + 1, true, full);
        if (first.Checkpoint && !second.Checkpoint)
            UndoableAddCheckpoint(ItemNo + 1, first.Checkpoint->CreateCopy());
        UndoableDeleteItem(ItemNo, full);
        return;
    }
    bool wasEmpty = GetItemText(ItemNo).empty();
    if (wasEmpty) UndoableSetTag(ItemNo, second.Tag);
    // Saved because the second item is gone by the time the style is applied. An empty first item
    // takes the tag and style of the second, so the joined text looks as the second item did.
    int secondStyle = second.StyleNo;
    UndoableInsertSubstring(ItemNo, ItemLength(ItemNo) + 1, GetItemText(ItemNo + 1));
    if (second.Checkpoint && !first.Checkpoint)
        UndoableAddCheckpoint(ItemNo, second.Checkpoint->CreateCopy());
    bool full = false;
    UndoableDeleteItem(ItemNo + 1, full);
    if (wasEmpty) UndoableSetStyleNo(ItemNo, secondStyle);
}

// ---------------------------------------------------------------- new text items

std::unique_ptr<TRVTextItemInfo> TRVEditRVData::CreateTextItem(const TRVTag& Tag, int ParaNo,
                                                               bool LineBreakBefore, bool ContinuesParagraph,
                                                               int StyleNo) {
    auto item = std::unique_ptr<TRVTextItemInfo>(
        static_cast<TRVTextItemInfo*>(RVTextItemClass.Create(this).release()));
    item->StyleNo = StyleNo;
    item->ParaNo = ParaNo;
    item->Tag = DuplicateTag(Tag);
    // The Unicode option has to agree with the resolved style from the start, since lengths and
    // offsets in the item's text are computed from ItemOptions. Without a style object it is not
    // set here.
    if (TRVStyle* style = GetRVStyle())
        if (style->TextStyles().GetItem(ResolveStyleNo(StyleNo, ParaNo))->Unicode)
            item->ItemOptions |= ioUnicodeText;
    item->SetContinuesParagraph(ContinuesParagraph);
    if (LineBreakBefore) item->SetLineBreakBefore(true);
    return item;
}

std::unique_ptr<TRVTextItemInfo> TRVEditRVData::CreateTextItemLike(const TRVTag& Tag,
                                                                   const TCustomRVItemInfo& Source,
                                                                   bool LineBreakBefore,
                                                                   bool ContinuesParagraph) {
    // Source decides the kind of item, while the tag and the paragraph flags come from the
    // arguments. The tag is duplicated, so the new item does not share the caller's.
    auto item = CreateTextItemFrom(Source, this);
    item->Tag = DuplicateTag(Tag);
    item->SetContinuesParagraph(ContinuesParagraph);
    if (LineBreakBefore) item->SetLineBreakBefore(true);
    return item;
}
