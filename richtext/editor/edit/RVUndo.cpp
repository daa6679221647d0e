// The undo records, the groups with their least re-formatting after an
// undo, and the lists with the typing merge and the limit.
#include "richtext/editor/edit/RVUndo.h"

#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/text/RVUni.h"

// ---------------------------------------------------------------- records

TCustomRVData* TRVEditUndoInfo::GetRVData() const {
    // The owning list is the record's link to its document, set when a group or record enters a
    // list; a record held by no list answers nil.
    return List ? List->RVData : nullptr;
}

// Entry point used by PerformUndo: narrows the document to the editing class, then leaves the
// change itself to the record's own UndoEdit.
void TRVEditUndoInfo::Undo(TCustomRVData* RVData) {
    UndoEdit(EditData(RVData));
}

TRVEditRVData& TRVEditUndoInfo::EditData(TCustomRVData* RVData) {
    auto* data = dynamic_cast<TRVEditRVData*>(RVData);
    // A nil pointer fails the cast too, so both a missing and a foreign document end in the
    // mismatch that TRVUndoList::Run catches.
    if (!data) throw ERVUndoMismatch(errRVInternal);
    return *data;
}

void TRVUndoItemNoInfo::GetAffectedRange(TCustomRVData*, int& First, int& Last) const {
    // First and Last stay as the caller set them. PerformUndo presets both to -1, so such a record
    // adds nothing to the touched range.
    if (ItemNo < 0) return;
    First = ItemNo;
    Last = LastAffectedItemNo >= 0 ? LastAffectedItemNo : ItemNo;
}

void TRVUndoItemNoInfo::CheckItemNo(TRVEditRVData& Data) const {
    // Checked before the index is used: a stale record raises here while the document is still
    // unchanged by it.
    if (ItemNo < 0 || ItemNo >= Data.ItemCount() || !Data.GetItem(ItemNo))
        throw ERVUndoMismatch(errRVInternal);
}

void TRVUndoItemNoInfo::CheckTextItem(TRVEditRVData& Data) const {
    CheckItemNo(Data);
    if (Data.GetItem(ItemNo)->StyleNo < 0) throw ERVUndoMismatch(errRVInternal);
}

namespace {

// The item may stand anywhere from the first place to after the last item.
void CheckInsertPlace(TRVEditRVData& Data, int ItemNo) {
    if (ItemNo < 0 || ItemNo > Data.ItemCount()) throw ERVUndoMismatch(errRVInternal);
}

void CheckItemClass(TRVEditRVData& Data, int ItemNo, const std::type_info* Class) {
    // An index outside the document gives a nil item and so raises like a wrong class. The typeid
    // comparison is exact, so an item of a derived class fails as well; a nil Class accepts every
    // item.
    const TCustomRVItemInfo* item = ItemNo >= 0 && ItemNo < Data.ItemCount() ? Data.GetItem(ItemNo) : nullptr;
    if (!item || (Class && typeid(*item) != *Class)) throw ERVUndoMismatch(errRVInternal);
}

bool Formatted(const TRVEditRVData& Data) {
    // Widths mean something only after a format. Without drawing items the width questions answer
    // false, and PerformUndo formats the whole document anyway if a format is needed.
    return Data.DrawItems.Count() > 0 && Data.DocumentWidth >= 0;
}

int ParaWidth(TRVEditRVData& Data, int ItemNo) {
    // Answering 0 instead of raising lets the width questions be asked after an undo has removed
    // the item, when ItemNo may lie past the end.
    if (!Formatted(Data) || ItemNo < 0 || ItemNo >= Data.ItemCount()) return 0;
    return Data.CalculateMinParaWidth(ItemNo);
}

// Tells the owner and frees an item that a record held.
void FreeUndoItem(TRVEditRVData* Data, std::unique_ptr<TCustomRVItemInfo> Item) {
    // Nothing is held, so there is nobody to tell about.
    if (!Item) return;
    if (Data) {
        AnsiString text;
        // Both notices go out while the item is alive; it dies when the parameter leaves scope.
        // Without Data it is freed with no notice.
        Data->DoItemAction(rviaDestroying, Item.get(), text, Data);
        Data->NotifyControlAction(Data, rvcaDestroyInUndoList, Item.get(), -1);
    }
}

} // namespace

void TRVUndoWidthTest::StoreWidth(TRVEditRVData& Data, int ItemNo) {
    // Must run before the text or style changes, since WidthChanged compares against this value
    // afterwards.
    OldWidth = ParaWidth(Data, ItemNo);
}

bool TRVUndoWidthTest::WidthChanged(TRVEditRVData& Data, int ItemNo) const {
    if (!Formatted(Data)) return false;
    int now = ParaWidth(Data, ItemNo);
    // A changed paragraph matters when it was as wide as the document and may have set its width,
    // or when it now exceeds it. With DocumentWidth 500: 500 to 480 is true, 300 to 520 is true,
    // 300 to 450 is false.
    return now != OldWidth && (OldWidth >= Data.DocumentWidth || now > Data.DocumentWidth);
}

TRVUndoItemInfo::~TRVUndoItemInfo() {
    FreeUndoItem(List ? List->RVData : nullptr, std::move(Item));
}

void TRVUndoDeleteItemInfo::UndoEdit(TRVEditRVData& Data) {
    CheckInsertPlace(Data, ItemNo);
    // Without its item the record has nothing to give back, so it raises before the document is
    // touched.
    if (!Item) throw ERVUndoMismatch(errRVInternal);
    AnsiString text = S;
    Data.UndoableInsertItem(ItemNo, text, FFullReformat, true, std::move(Item));
}

bool TRVUndoDeleteItemInfo::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    auto& data = EditData(RVData);
    // Asked after UndoEdit, when the item is back at ItemNo and its paragraph can be measured. A
    // paragraph exactly as wide as the document still fits.
    return FFullReformat || (Formatted(data) && ParaWidth(data, ItemNo) > data.DocumentWidth);
}

TRVUndoStringItemListInfo::~TRVUndoStringItemListInfo() {
    for (TEntry& entry : Entries)
        FreeUndoItem(List ? List->RVData : nullptr, std::move(entry.Item));
}

void TRVUndoItemRangeInfo::GetAffectedRange(TCustomRVData*, int& First, int& Last) const {
    First = StartItemNo;
    // Before the undo the deleted items are not in the document, so the range reaches past the
    // gap: three entries at 5 give 5..8. PerformUndo clamps it to the document.
    Last = LastAffectedItemNo >= 0 ? LastAffectedItemNo : StartItemNo + int(Entries.size());
}

void TRVUndoDeleteItemsInfo::UndoEdit(TRVEditRVData& Data) {
    CheckInsertPlace(Data, StartItemNo);
    // The whole run is checked before anything is inserted, so a missing item cannot leave half of
    // it in the document.
    for (const TEntry& entry : Entries)
        if (!entry.Item) throw ERVUndoMismatch(errRVInternal);
    // Entries is emptied below, yet the item count is still asked for afterwards; FCount keeps it
    // for NeedsFullFormatAfter and GetItemCountDelta.
    FCount = int(Entries.size());
    Data.UndoableInsertItems(StartItemNo, Entries, FFullReformat, true);
    // Now the items are in the document, so the range is exact: three items from 5 end at 7.
    LastAffectedItemNo = StartItemNo + FCount - 1;
    Entries.clear();
}

bool TRVUndoDeleteItemsInfo::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    auto& data = EditData(RVData);
    if (FFullReformat) return true;
    if (!Formatted(data) || FCount == 0) return false;
    int last = std::min(StartItemNo + FCount - 1, data.ItemCount() - 1);
    return StartItemNo <= last && data.CalculateMinRangeWidth(StartItemNo, last) > data.DocumentWidth;
}

void TRVUndoDeleteSubstringInfo::UndoEdit(TRVEditRVData& Data) {
    CheckTextItem(Data);
    // The width is taken before the text goes back in, as NeedsFullFormatAfter compares with it.
    StoreWidth(Data, ItemNo);
    Data.UndoableInsertSubstring(ItemNo, Index, S);
}

bool TRVUndoDeleteSubstringInfo::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    return WidthChanged(EditData(RVData), ItemNo);
}

void TRVUndoInsertItemInfo::UndoEdit(TRVEditRVData& Data) {
    CheckItemNo(Data);
    Data.UndoableDeleteItem(ItemNo, FFullReformat);
}

bool TRVUndoInsertItemInfo::NeedsFullFormatBefore(TCustomRVData* RVData) const {
    auto& data = EditData(RVData);
    // Asked before the deletion because the item cannot be measured later. Reaching the document
    // width is enough: this paragraph may be the one that sets it, and removing the item may let
    // the document shrink.
    return Formatted(data) && ParaWidth(data, ItemNo) >= data.DocumentWidth;
}

void TRVUndoInsertItemsInfo::UndoEdit(TRVEditRVData& Data) {
    // Raises unless the whole run lies in the document; a run ending at the last item is allowed.
    if (ItemNo < 0 || Count < 0 || ItemNo + Count > Data.ItemCount()) throw ERVUndoMismatch(errRVInternal);
    Data.UndoableDeleteItems(ItemNo, ItemNo + Count - 1, FFullReformat);
}

bool TRVUndoInsertItemsInfo::NeedsFullFormatBefore(TCustomRVData* RVData) const {
    auto& data = EditData(RVData);
    // This runs ahead of UndoEdit, so a stale range answers false here and is left for UndoEdit to
    // reject.
    if (!Formatted(data) || Count <= 0 || ItemNo < 0 || ItemNo + Count > data.ItemCount()) return false;
    return data.CalculateMinRangeWidth(ItemNo, ItemNo + Count - 1) >= data.DocumentWidth;
}

void TRVUndoInsertSubstringInfo::UndoEdit(TRVEditRVData& Data) {
    CheckTextItem(Data);
    StoreWidth(Data, ItemNo);
    Data.UndoableDeleteSubstring(ItemNo, Index, Length);
}

bool TRVUndoInsertSubstringInfo::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    return WidthChanged(EditData(RVData), ItemNo);
}

void TRVUndoTypingInfo::UndoEdit(TRVEditRVData& Data) {
    CheckTextItem(Data);
    // The run is used up; IsConsumed then lets the list drop the group.
    if (Length <= 0) return;
    TCustomRVItemInfo& item = *Data.GetItem(ItemNo);
    AnsiString text = Data.GetItemText(ItemNo);
    // The last character of the run goes first. With Index 3 and Length 4, position 6 is removed
    // and Length becomes 3; the redo record then gets 3 + 3 + 1 = 7, the position after the
    // removed character.
    int pos = Index + Length - 1;
    // The character must still exist and the text must have the same encoding as when it was
    // typed, as the width of a character in bytes depends on it.
    if (pos < 1 || pos > ItemTextLength(text, item.ItemOptions) || item.IsUnicode() != Unicode)
        throw ERVUndoMismatch(errRVInternal);
    StoreWidth(Data, ItemNo);
    AnsiString removed = ItemTextCopy(text, pos, 1, item.ItemOptions);
    DeleteCharsAt(text, pos, 1, item.ItemOptions);
    --Length;
    Data.ItemList->SetString(ItemNo, text);
    Data.RedoList->AddUntyping(removed, ItemNo, Index + Length + 1);
}

void TRVRedoTypingInfo::UndoEdit(TRVEditRVData& Data) {
    CheckTextItem(Data);
    // All characters have been given back already.
    if (S.empty()) return;
    TCustomRVItemInfo& item = *Data.GetItem(ItemNo);
    AnsiString text = Data.GetItemText(ItemNo);
    int held = CharCount();
    // The place of the next character: with Index 7 and one character held it is 6, exactly where
    // the undo removed it. One past the end of the text is valid and appends.
    int pos = Index - held;
    if (pos < 1 || pos > ItemTextLength(text, item.ItemOptions) + 1 || item.IsUnicode() != Unicode)
        throw ERVUndoMismatch(errRVInternal);
    StoreWidth(Data, ItemNo);
    size_t unit = Unicode ? 2 : 1;
    // Undoing "abc" stores "c", then "cb", then "cba", so the character to give back first stands
    // at the end of S. Unicode text takes two bytes from it.
    AnsiString ch = S.substr(S.size() - unit);
    S.erase(S.size() - unit);
    InsertCharsAt(ch, text, pos, item.ItemOptions);
    Data.ItemList->SetString(ItemNo, text);
    // Typing at the same position lets the undo list join the character to the run before it, so
    // redone typing becomes one run again.
    Data.UndoList->AddTyping(ItemNo, pos, Unicode);
}

bool TRVRedoTypingInfo::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    return WidthChanged(EditData(RVData), ItemNo);
}

void TRVUndoNewLineInfo::UndoEdit(TRVEditRVData& Data) {
    CheckItemNo(Data);
    Data.UndoableSetContinuesParagraph(ItemNo, WasContinuesParagraph, FFullReformat, WasParaNo);
}

void TRVUndoBRInfo::UndoEdit(TRVEditRVData& Data) {
    CheckItemNo(Data);
    Data.UndoableSetLineBreakBefore(ItemNo, WasLineBreakBefore, FFullReformat);
}

void TRVUndoPageBreakInfo::UndoEdit(TRVEditRVData& Data) {
    CheckItemNo(Data);
    Data.UndoableSetPageBreakBefore(ItemNo, WasPageBreakBefore);
}

void TRVUndoParaInfo::UndoEdit(TRVEditRVData& Data) {
    // Checks the run that is restyled, ItemNo..ItemNo + Count - 1, before the first item is
    // changed.
    if (ItemNo < 0 || Count < 0 || ItemNo + Count > Data.ItemCount()) throw ERVUndoMismatch(errRVInternal);
    Data.UndoableSetParaNoRange(ItemNo, ItemNo + Count - 1, FFullReformat, ParaNo);
}

void TRVUndoParaInfo::GetAffectedRange(TCustomRVData*, int& First, int& Last) const {
    First = ItemNo;
    // One item past the run is included: two items from 4 give 4..6.
    Last = ItemNo + Count;
}

void TRVUndoParaListInfo::UndoEdit(TRVEditRVData& Data) {
    // List here is the vector of paragraph styles, one for each item from StartItemNo; it hides
    // the inherited pointer to the owning list.
    if (StartItemNo < 0 || StartItemNo + int(List.size()) > Data.ItemCount())
        throw ERVUndoMismatch(errRVInternal);
    Data.UndoableSetParaNoList(StartItemNo, List, FFullReformat);
}

void TRVUndoParaListInfo::GetAffectedRange(TCustomRVData*, int& First, int& Last) const {
    First = StartItemNo;
    Last = StartItemNo + int(List.size());
}

void TRVUndoStyleNoInfo::UndoEdit(TRVEditRVData& Data) {
    CheckTextItem(Data);
    StoreWidth(Data, ItemNo);
    Data.UndoableSetStyleNo(ItemNo, WasStyleNo);
}

bool TRVUndoStyleNoInfo::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    return WidthChanged(EditData(RVData), ItemNo);
}

void TRVUndoAssociatedTextStyleNoInfo::UndoEdit(TRVEditRVData& Data) {
    // Replaces the text-item check of the base class: the style belongs to an item of ItemClass,
    // which need not be text. The inherited width question still works because the width is stored
    // here too.
    CheckItemClass(Data, ItemNo, ItemClass);
    StoreWidth(Data, ItemNo);
    Data.UndoableSetAssociatedTextStyleNo(ItemNo, WasStyleNo);
}

void TRVUndoTagInfo::UndoEdit(TRVEditRVData& Data) {
    CheckItemNo(Data);
    Data.UndoableSetTag(ItemNo, WasTag);
}

void TRVUndoAddCPInfo::UndoEdit(TRVEditRVData& Data) {
    if (ItemNo != -1) CheckItemNo(Data);
    Data.UndoableDeleteCheckpoint(ItemNo);
}

void TRVUndoDeleteCPInfo::UndoEdit(TRVEditRVData& Data) {
    if (ItemNo != -1) CheckItemNo(Data);
    // The record must still own the checkpoint it gives back.
    if (!Checkpoint) throw ERVUndoMismatch(errRVInternal);
    Data.UndoableAddCheckpoint(ItemNo, std::move(Checkpoint));
}

void TRVUndoChangeTextInfo::UndoEdit(TRVEditRVData& Data) {
    CheckTextItem(Data);
    StoreWidth(Data, ItemNo);
    Data.UndoableChangeText(ItemNo, S);
}

bool TRVUndoChangeTextInfo::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    return WidthChanged(EditData(RVData), ItemNo);
}

void TRVUndoExtraIntProperty::UndoEdit(TRVEditRVData& Data) {
    CheckItemClass(Data, ItemNo, ItemClass);
    StoreWidth(Data, ItemNo);
    Data.UndoableSetExtraIntProperty(ItemNo, Prop, OldValue);
}

bool TRVUndoExtraIntProperty::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    return WidthChanged(EditData(RVData), ItemNo);
}

void TRVUndoResizeInfo::UndoEdit(TRVEditRVData& Data) {
    CheckItemClass(Data, ItemNo, nullptr);
    // Controls of derived classes are welcome, hence a cast rather than the exact class
    // comparison.
    if (!dynamic_cast<TRVControlItemInfo*>(Data.GetItem(ItemNo))) throw ERVUndoMismatch(errRVInternal);
    // Two fields are called OldWidth: this call fills the one of TRVUndoWidthTest with the
    // paragraph's width, while the one passed to the resize below is the control's own.
    StoreWidth(Data, ItemNo);
    // The undo list formats what it touched.
    Data.UndoableResizeControl(ItemNo, OldWidth, OldHeight, false);
}

bool TRVUndoResizeInfo::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    return WidthChanged(EditData(RVData), ItemNo);
}

void TRVUndoExtraStrProperty::UndoEdit(TRVEditRVData& Data) {
    CheckItemClass(Data, ItemNo, ItemClass);
    Data.UndoableSetExtraStrProperty(ItemNo, Prop, OldValue);
}

void TRVUndoReformateRange::UndoEdit(TRVEditRVData& Data) {
    Data.RecordReformatRange(ItemNo, LastAffectedItemNo, SuperReformat);
}

void TRVUndoModifyItemTerminator::UndoEdit(TRVEditRVData& Data) {
    // The other list replays its records in the opposite order, so the closing end of the bracket
    // becomes the opening one there, and the reverse.
    Data.RecordModifyItemTerminator(ItemNo, !Opening);
}

bool TRVUndoModifyItemTerminator::NeedsFullFormatBefore(TCustomRVData* RVData) const {
    auto& data = EditData(RVData);
    // Keeps the width from before the run in a const method; PerformUndo carries it from the
    // closing end to the opening one.
    const_cast<TRVUndoModifyItemTerminator*>(this)->OldWidth = ParaWidth(data, ItemNo);
    return Formatted(data) && OldWidth >= data.DocumentWidth;
}

bool TRVUndoModifyItemTerminator::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    auto& data = EditData(RVData);
    if (!Formatted(data)) return false;
    int now = ParaWidth(data, ItemNo);
    // The case of a paragraph that was already as wide as the document is covered by
    // NeedsFullFormatBefore, so growth past it is what remains to test.
    return now != OldWidth && now > data.DocumentWidth;
}

// ---------------------------------------------------------------- groups

TRVUndoInfos::~TRVUndoInfos() {
    // In the order they were made, as the list frees its groups.
    for (std::unique_ptr<TRVUndoInfo>& info : Items)
        info.reset();
}

void TRVUndoInfos::SetOwnerList(TRVUndoList* List) {
    // Records that are not TRVEditUndoInfo have no owner pointer and are passed over.
    for (auto& info : Items)
        if (auto* own = dynamic_cast<TRVEditUndoInfo*>(info.get())) own->List = List;
}

bool TRVUndoInfos::IsConsumed() const {
    TRVUndoInfo* first = First();
    if (!first) return true;
    // A typing group survives several undos, one for each character, and is finished when its run
    // is empty. Groups of other kinds are reversed whole, so a single pass consumes them.
    if (auto* typing = dynamic_cast<TRVUndoTypingInfo*>(first)) return typing->Length <= 0;
    if (auto* redo = dynamic_cast<TRVRedoTypingInfo*>(first)) return redo->S.empty();
    return true;
}

void TRVUndoInfos::Undo(TRVEditRVData& Data, bool AllowReformat) {
    // The opposite group has to be open before the records run, because the primitives they call
    // record their own reversal into it.
    Data.BeginRedoGroup(UndoType, Caption);
    PerformUndo(Data, AllowReformat);
}

void TRVUndoInfos::Redo(TRVEditRVData& Data, bool AllowReformat) {
    Data.BeginUndoCustomGroup(UndoType, Caption, false);
    PerformUndo(Data, AllowReformat);
}

namespace {

// The first drawing item of an item at or after ItemNo, found in the
// drawing items themselves (they are in item order).
int FirstDrawItemFrom(const TRVEditRVData& Data, int ItemNo) {
    // Binary search for the lower bound; the answer is Count() when no drawing item qualifies.
    // With item numbers 0, 0, 1, 3, asking for 2 gives index 3.
    int lo = 0, hi = Data.DrawItems.Count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (Data.DrawItems[mid]->ItemNo < ItemNo)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

void TRVUndoInfos::PerformUndo(TRVEditRVData& Data, bool AllowReformat) {
    if (Items.empty()) return;
    // A selection could refer to items the records are about to remove, so it goes before they
    // run.
    Data.Deselect(true);
    // First pass: what the records will touch, as items of the document as
    // it is now. A record's indexes are those of the document after the
    // records undone before it, which inserted Inserted and removed Removed
    // items: its items stand at most that far from where they are now.
    bool needsFormat = false, needsRoot = false;
    int first = -1, last = -1, delta = 0, inserted = 0, removed = 0;
    int minFirst = Data.ItemCount(), maxLast = -1;
    for (int i = Count() - 1; i >= 0; --i) {
        TRVUndoInfo& info = *Items[size_t(i)];
        needsFormat = needsFormat || info.NeedsFormat();
        needsRoot = needsRoot || info.NeedsRootFormat();
        int own = info.GetItemCountDelta();
        // Reset for every record, so one that reports no range does not inherit that of the record
        // before it.
        first = last = -1;
        info.GetAffectedRange(&Data, first, last);
        if (first >= 0) {
            // The items a record removes are part of its range.
            if (own < 0) last = std::max(last, first - own - 1);
            // If the records already counted insert 2 items, a range 10..10 may start at 8 today;
            // if they remove 3, a range 5..5 may end at 8. Both bounds err on the wide side.
            minFirst = std::min(minFirst, first - inserted);
            maxLast = std::max(maxLast, last + removed);
        }
        if (own > 0)
            inserted += own;
        else
            removed -= own;
        delta += own;
    }
    // No record named a range, so the whole document counts as touched.
    if (maxLast < 0) {
        minFirst = 0;
        maxLast = Data.ItemCount() - 1;
    }
    // The inner max keeps the upper bound at 0 for an empty document, as clamp needs its bounds in
    // order.
    minFirst = std::clamp(minFirst, 0, std::max(Data.ItemCount() - 1, 0));
    maxLast = std::clamp(maxLast, minFirst, std::max(Data.ItemCount() - 1, 0));
    int firstDraw = 0, lastDraw = Data.DrawItems.Count() - 1;
    bool formatted = Data.DrawItems.Count() > 0;
    if (formatted) {
        // Items are turned into drawing items now, while the two still match; the records below
        // change the items, and the partial format later receives these old indexes together with
        // delta.
        firstDraw = std::min(FirstDrawItemFrom(Data, minFirst), lastDraw);
        lastDraw = std::max(FirstDrawItemFrom(Data, maxLast + 1) - 1, firstDraw);
        int newFirst, newLast;
        Data.GetParaBoundsOfDrawItems(firstDraw, lastDraw, newLast, newFirst);
        firstDraw = newFirst;
        lastDraw = newLast;
    }
    // Second pass: the records, last first.
    bool fullFormat = false, inBracket = false;
    int bracketWidth = 0;
    for (int i = Count() - 1; i >= 0; --i) {
        TRVUndoInfo& info = *Items[size_t(i)];
        auto* terminator = dynamic_cast<TRVUndoModifyItemTerminator*>(&info);
        // Going backwards, the closing end is met first. The width question is asked there once,
        // then held back for the records inside until the opening end.
        if (terminator && !terminator->Opening) {
            if (!inBracket) {
                fullFormat = needsFormat && (fullFormat || info.NeedsFullFormatBefore(&Data));
                bracketWidth = terminator->OldWidth;
            }
            inBracket = true;
        } else if (!inBracket) {
            fullFormat = needsFormat && (fullFormat || info.NeedsFullFormatBefore(&Data));
        }
        if (info.NeedsFormattedDocument()) {
            Data.FormatOnOwnCanvas(false);
            needsFormat = false;
        }
        info.Undo(&Data);
        if (terminator && terminator->Opening && inBracket) {
            inBracket = false;
            // The opening end did not measure the width itself, so it receives the value taken at
            // the closing end before its own question is asked.
            terminator->OldWidth = bracketWidth;
            fullFormat = needsFormat && (fullFormat || info.NeedsFullFormatAfter(&Data));
        } else if (!inBracket) {
            fullFormat = needsFormat && (fullFormat || info.NeedsFullFormatAfter(&Data));
        }
        // A record of an item (a table's) reverses itself in place: it is
        // its own reversal in the other list.
        if (!dynamic_cast<TRVEditUndoInfo*>(&info))
            if (TRVUndoList* other = Data.GetActiveUndoList()) other->AddInfo(std::move(Items[size_t(i)]));
    }
    // Spelling marks of the touched lines are stale.
    if (Data.ItemCount() > 0) {
        int f = std::clamp(minFirst, 0, Data.ItemCount() - 1);
        // Items the undo added lie beyond the old range, so a positive delta extends it. A
        // negative one does not shorten it; the clamp keeps it inside the document.
        int l = std::clamp(maxLast + std::max(delta, 0), f, Data.ItemCount() - 1);
        Data.ExpandToLines(f, l, f, l);
        for (int i = f; i <= l; ++i)
            if (TCustomRVItemInfo* item = Data.GetItem(i)) item->ClearMisspellings();
        Data.RecheckLiveSpellingFrom(f, 0, false);
    }
    if (AllowReformat && needsFormat) {
        if (!formatted) {
            Data.Format();
        } else if (fullFormat) {
            // A paragraph crossing the width does not by itself change the document's. If the
            // least document width still equals the current one, other paragraphs keep their
            // layout and the touched ones are enough.
            int minWidth = Data.CalculateMinDocumentWidth(0, nullptr, nullptr);
            if (minWidth == Data.DocumentWidth)
                Data.FormatParasOfDrawItems(firstDraw, lastDraw, true, delta);
            else
                Data.Format();
        } else {
            Data.FormatParasOfDrawItems(firstDraw, lastDraw, true, delta);
        }
    }
    // The caret needs drawing items to stand on, and is left alone while a sub-document is being
    // edited. This comes after the format, so the position refers to the new layout.
    if (!Data.GetActiveSubDocument() && Data.DrawItems.Count() > 0) Data.SetCaretAt(CaretItemNo, CaretOffs);
    Data.InvalidateRect(TRect{0, 0, Data.GetWidth(), Data.GetHeight()});
    if (needsRoot)
        if (auto* root = dynamic_cast<TCustomRVFormattedData*>(Data.GetRootData()))
            root->FormatOnOwnCanvas(false);
}

// ---------------------------------------------------------------- lists

TRVUndoList::~TRVUndoList() {
    Clear();
}

void TRVUndoList::Clear() {
    // Oldest first: in either list a record that refers to an item (a
    // table's steps to their table) comes before the record that holds the
    // item out of the document, which frees it.
    std::vector<std::unique_ptr<TRVUndoInfos>> groups = std::move(FGroups);
    // The groups are out of the list before they die, so code reached by the notices of
    // FreeUndoItem finds it empty.
    FGroups.clear();
    for (std::unique_ptr<TRVUndoInfos>& group : groups)
        group.reset();
}

void TRVUndoList::SetLimit(int Value) {
    // Takes effect at once and keeps exactly Value groups: 5 groups with a limit of 3 lose the two
    // oldest. A negative value deletes nothing.
    Limit = Value;
    if (Limit == 0)
        Clear();
    else
        while (Limit > 0 && Count() > Limit)
            DeleteFirst();
}

void TRVUndoList::DeleteEmptyLast() {
    if (!FGroups.empty() && FGroups.back()->Items.empty()) FGroups.pop_back();
}

bool TRVUndoList::OpenGroup(uint8_t UndoType, const AnsiString& Caption, int CaretItemNo, int CaretOffs) {
    // False tells the caller that recording is off and no group was opened.
    if (Limit == 0) return false;
    // In group mode new records join the last group. A group holding just a typing run is the
    // exception, since AddInfo refuses to add to it; a new group is opened instead.
    if (GroupModeCount > 0 && !FGroups.empty()) {
        TRVUndoInfos& last = *FGroups.back();
        bool typingOnly = last.Count() == 1 && last.First()->Kind == rvuTyping;
        if (!typingOnly) return true;
    }
    AnsiString caption = Caption;
    // An unused group is replaced rather than kept: its caret and caption pass to the new group,
    // while the new UndoType wins.
    if (!FGroups.empty() && FGroups.back()->Items.empty()) {
        TRVUndoInfos& last = *FGroups.back();
        CaretItemNo = last.CaretItemNo;
        CaretOffs = last.CaretOffs;
        caption = last.Caption;
        FGroups.pop_back();
    }
    // A list over its limit (the limit was lowered) never grows.
    while (Limit > 0 && Count() >= Limit)
        DeleteFirst();
    auto group = std::make_unique<TRVUndoInfos>();
    group->UndoType = UndoType;
    group->Caption = caption;
    group->CaretItemNo = CaretItemNo;
    group->CaretOffs = CaretOffs;
    FGroups.push_back(std::move(group));
    return true;
}

void TRVUndoList::AddInfo(std::unique_ptr<TRVUndoInfo> Info) {
    if (FGroups.empty()) throw EZoroZudoError(errRVUndoEmpty);
    TRVUndoInfos& last = *FGroups.back();
    // A typing group has to keep its run as the single record, because undo and redo take
    // characters from it one at a time.
    if (last.Count() == 1 && last.First()->Kind == rvuTyping) throw EZoroZudoError(errRVUndoAdd);
    if (auto* own = dynamic_cast<TRVEditUndoInfo*>(Info.get())) own->List = this;
    last.Items.push_back(std::move(Info));
}

void TRVUndoList::AddTyping(int ItemNo, int Position, bool Unicode) {
    if (Limit == 0) return;
    // An empty group on top would hide the run that this character may continue.
    DeleteEmptyLast();
    // Joins when the character follows the run directly in the same item: a run at 3 of length 1
    // accepts position 4 and gets length 2. The caret moves along, as the next undo removes the
    // newest character.
    if (TRVUndoInfos* last = Last())
        if (auto* typing = dynamic_cast<TRVUndoTypingInfo*>(last->First());
            typing && typing->ItemNo == ItemNo && Position == typing->Index + typing->Length) {
            ++typing->Length;
            ++last->CaretOffs;
            return;
        }
    OpenGroup(rvutTyping, AnsiString(), ItemNo, Position);
    auto typing = std::make_unique<TRVUndoTypingInfo>();
    typing->ItemNo = ItemNo;
    typing->Index = Position;
    typing->Length = 1;
    typing->Unicode = Unicode;
    // The record bypasses AddInfo, so its owner is set here.
    typing->List = this;
    FGroups.back()->Items.push_back(std::move(typing));
}

void TRVUndoList::AddUntyping(const AnsiString& Text, int ItemNo, int Position) {
    if (Limit == 0) return;
    DeleteEmptyLast();
    // Undone characters come from right to left: with Index 7 and one character held, a character
    // reported at 6 continues the run. Index stays and S grows at its end.
    if (TRVUndoInfos* last = Last())
        if (auto* redo = dynamic_cast<TRVRedoTypingInfo*>(last->First());
            redo && redo->ItemNo == ItemNo && redo->Index - redo->CharCount() == Position) {
            redo->S += Text;
            --last->CaretOffs;
            return;
        }
    OpenGroup(rvutTyping, AnsiString(), ItemNo, Position);
    auto redo = std::make_unique<TRVRedoTypingInfo>();
    redo->ItemNo = ItemNo;
    redo->Index = Position;
    redo->S = Text;
    // Text is a single character here, so more than one byte means UTF-16.
    redo->Unicode = Text.size() > 1;
    redo->List = this;
    FGroups.back()->Items.push_back(std::move(redo));
}

void TRVUndoList::AppendGroup(std::unique_ptr<TRVUndoInfos> Group) {
    // The records find their document through the owning list, so they must point to this one from
    // now on. Limit is not applied here.
    Group->SetOwnerList(this);
    FGroups.push_back(std::move(Group));
}

void TRVUndoList::MoveGroupsTo(TRVUndoList& Target) {
    for (std::unique_ptr<TRVUndoInfos>& group : FGroups)
        Target.AppendGroup(std::move(group));
    FGroups.clear();
}

std::unique_ptr<TRVUndoInfos> TRVUndoList::TakeFirstGroup() {
    if (FGroups.empty()) return nullptr;
    // Ownership passes to the caller, but the records still point to this list until AppendGroup
    // gives them another.
    std::unique_ptr<TRVUndoInfos> group = std::move(FGroups.front());
    FGroups.erase(FGroups.begin());
    return group;
}

void TRVUndoList::DropEmptyGroup() {
    // In group mode an empty group stays, ready for the records still to come.
    if (GroupModeCount <= 0) DeleteEmptyLast();
}

void TRVUndoList::Undo() {
    Run(false);
}

void TRVUndoList::Redo() {
    Run(true);
}

void TRVUndoList::Run(bool AsRedo) {
    if (FGroups.empty()) throw EZoroZudoError(errRVUndoEmptyBuffer);
    // Remembered to tell afterwards whether the same group is still the last, as running the
    // records may change the lists.
    TRVUndoInfos* group = FGroups.back().get();
    try {
        if (AsRedo)
            group->Redo(*RVData, true);
        else
            group->Undo(*RVData, true);
    } catch (const ERVUndoMismatch&) {
        // The record met an item of another kind: the step is dropped, what
        // it already reversed stays, and nothing can be redone.
        if (!FGroups.empty() && FGroups.back().get() == group) FGroups.pop_back();
        RVData->RedoList->Clear();
        RVData->Format();
        return;
    }
    if (FGroups.empty() || FGroups.back().get() != group) return;
    if (group->IsConsumed())
        FGroups.pop_back();
    else
        group->CaretOffs += dynamic_cast<TRVUndoTypingInfo*>(group->First()) ? -1 : 1;
}

// ---------------------------------------------------------------- properties set by name

void TRVUndoModifyItemProps::CopyToOpposite(TRVUndoModifyItemProps& Opposite) const {
    // Both records own their location, so it is duplicated; nil stays nil and means the item
    // itself.
    Opposite.SubDocument = SubDocument ? SubDocument->Duplicate() : nullptr;
}

bool TRVUndoModifyItemProps::NeedsFullFormatBefore(TCustomRVData* RVData) const {
    if (!AffectsSize || !AffectsWidth) return false;
    auto& data = EditData(RVData);
    // Stored for NeedsFullFormatAfter, which has no other way to know the width before the change.
    FOldWidth = ParaWidth(data, ItemNo);
    return Formatted(data) && FOldWidth >= data.DocumentWidth;
}

bool TRVUndoModifyItemProps::NeedsFullFormatAfter(TCustomRVData* RVData) const {
    if (!AffectsSize || !AffectsWidth) return false;
    auto& data = EditData(RVData);
    if (!Formatted(data)) return false;
    int now = ParaWidth(data, ItemNo);
    return now != FOldWidth && now > data.DocumentWidth;
}

void TRVUndoModifyItemIntProperty::UndoEdit(TRVEditRVData& Data) {
    CheckItemNo(Data);
    TRVUndoModifyItemProps* opposite =
        IsString ? Data.UndoableSetStrProperty(ItemNo, SubDocument.get(), GetOppositeClass(), AffectsSize,
                                               AffectsWidth, StrValue, PropName)
                 : Data.UndoableSetOrdProperty(ItemNo, SubDocument.get(), GetOppositeClass(), AffectsSize,
                                               AffectsWidth, Value, PropName);
    // Nil means there is no opposite record to complete. Otherwise it receives the sub-document's
    // location, so that the reversal finds the same cell.
    if (opposite) CopyToOpposite(*opposite);
}

void TRVUndoModifyItemIntProperties::UndoEdit(TRVEditRVData& Data) {
    CheckItemNo(Data);
    TRVUndoModifyItemProps* opposite = Data.UndoableSetOrdProperties(
        ItemNo, SubDocument.get(), GetOppositeClass(), AffectsSize, AffectsWidth, Values);
    // The values are set back in one call, which yields a single opposite record for the whole
    // set.
    if (opposite) CopyToOpposite(*opposite);
}

void TRVUndoModifyVisibleBorders::UndoEdit(TRVEditRVData& Data) {
    CheckItemNo(Data);
    TRVUndoModifyItemProps* opposite =
        Data.UndoableSetVisibleBorders(ItemNo, SubDocument.get(), Left, Top, Right, Bottom);
    if (opposite) CopyToOpposite(*opposite);
}
