// The document's item list, its construction, the questions it asks its
// root, item access, freeing and deleting items, and its text helpers.
#include "richtext/engine/document/CRVData.h"
#include "richtext/engine/document/CRVDataCheck.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StringLists.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVCodePages.h"

// ---------------------------------------------------------------- item list

void TRVItemList::IndexOutOfBounds(int Index) {
    // Kept out of line so that the inline CheckIndex holds just the comparison and a call.
    throw EZoroZudoError(Format("List index out of bounds (%d)", {Index}));
}

// Index counts entries without the gap. A gap of at least Room slots is kept at its size and
// moved, while a smaller one is replaced by copying the list into a larger vector. The caller then
// fills slots from FGapStart on, or widens the gap by advancing FGapEnd, and Count() follows from
// the two bounds.
void TRVItemList::OpenGap(int Index, int Room) {
    const int gap = FGapEnd - FGapStart;
    if (gap < Room) {
        // The gap doubles the entries at least, so that loading stays linear;
        // a small first gap, as most lists (a table cell's) hold an item or two.
        const int count = Count();
        // With 10 entries, no gap and Room 1, the new gap is 10 slots and the vector holds 20, so
        // the next nine appends allocate nothing here.
        const int newGap = std::max({Room, count, 2});
        std::vector<TEntry> grown;
        // The full size is reserved before any entry moves, so the inserts and the resize below
        // stay within one allocation.
        grown.reserve(std::size_t(count + newGap));
        auto take = [&](int From, int To) {
            grown.insert(grown.end(), std::make_move_iterator(FItems.begin() + From),
                         std::make_move_iterator(FItems.begin() + To));
        };
        const int size = int(FItems.size());
        if (Index <= FGapStart) {
            take(0, Index);
            // The resize appends empty entries, and these are the new gap. The old gap's slots are
            // not taken over.
            grown.resize(std::size_t(Index + newGap));
            take(Index, FGapStart);
            take(FGapEnd, size);
        } else {
            // Index lies past the old gap, so its slot is shifted by the gap's width. With a gap
            // from 4 to 6 and Index 7, split is 6 + (7 - 4) = 9, the slot At(7) would use.
            const int split = FGapEnd + (Index - FGapStart);
            take(0, FGapStart);
            take(FGapEnd, split);
            grown.resize(std::size_t(Index + newGap));
            take(split, size);
        }
        FItems.swap(grown);
        FGapStart = Index;
        FGapEnd = Index + newGap;
        return;
    }
    // Without a gap nothing moves (moving an entry onto itself would empty it).
    if (gap == 0) {
        FGapStart = FGapEnd = Index;
        return;
    }
    if (Index < FGapStart) {
        // Entries from Index up to the gap slide to the gap's far end. With a gap from 5 to 8 and
        // Index 3, slots 3 and 4 go to 6 and 7, and the gap becomes 3 to 6. The ranges may overlap
        // with the target higher, so the move must run from the back.
        std::move_backward(FItems.begin() + Index, FItems.begin() + FGapStart, FItems.begin() + FGapEnd);
    } else if (Index > FGapStart) {
        // The opposite case: entries just after the gap slide down into it, and the target is
        // lower, so a forward move is the right order.
        std::move(FItems.begin() + FGapEnd, FItems.begin() + FGapEnd + (Index - FGapStart),
                  FItems.begin() + FGapStart);
    }
    FGapStart = Index;
    FGapEnd = Index + gap;
}

void TRVItemList::SetString(int Index, const AnsiString& S) {
    CheckIndex(Index);
    At(Index).Text = S;
    Changed();
}

void TRVItemList::AppendString(int Index, std::string_view S) {
    CheckIndex(Index);
    At(Index).Text.append(S);
    Changed();
}

// The entry itself stays with its text and a nil item, so the indices of the others hold while a
// caller frees a range one by one. The caller must remove the entry afterwards, as LiveItem raises
// for it.
std::unique_ptr<TCustomRVItemInfo> TRVItemList::ReleaseObject(int Index) {
    CheckIndex(Index);
    Changed();
    return std::move(At(Index).Item);
}

int TRVItemList::AddObject(AnsiString S, std::unique_ptr<TCustomRVItemInfo> Item) {
    const int index = Count();
    // The hint lets IndexOfObject find the item at its first comparison as long as nothing before
    // it shifts.
    if (Item) Item->ItemNoHint = index;
    OpenGap(index, 1);
    FItems[std::size_t(FGapStart++)] = {std::move(S), std::move(Item)};
    Changed();
    return index;
}

void TRVItemList::InsertObject(int Index, AnsiString S, std::unique_ptr<TCustomRVItemInfo> Item) {
    // Index equal to Count() means appending, which CheckIndex alone would reject.
    if (Index != Count()) CheckIndex(Index);
    if (Item) Item->ItemNoHint = Index;
    // S is a copy when the caller named an entry's own text, which opening
    // the gap moves.
    TEntry entry{std::move(S), std::move(Item)};
    OpenGap(Index, 1);
    FItems[std::size_t(FGapStart++)] = std::move(entry);
    Changed();
}

void TRVItemList::ReserveAt(int Index, int Room) {
    if (Index != Count()) CheckIndex(Index);
    if (Room > 0) OpenGap(Index, Room);
}

void TRVItemList::ReleaseUnusedRoom() {
    // A gap no larger than the entries, or than 16, stays for later edits. With 100 entries a gap
    // of 100 is kept and one of 101 is given back.
    if (FGapEnd - FGapStart <= std::max(Count(), 16)) return;
    FItems.erase(FItems.begin() + FGapStart, FItems.begin() + FGapEnd);
    FItems.shrink_to_fit();
    // With the gap's slots erased both bounds must meet, or Count() would subtract slots that are
    // gone.
    FGapEnd = FGapStart;
}

// Moves the gap to Index and then lets it swallow the entries one after another, so the entries
// behind the range do not move again. Ownership of the items passes to the result; a count of zero
// or less gives an empty one and leaves the version alone.
std::vector<TRVItemList::TMovedEntry> TRVItemList::TakeRange(int Index, int ACount) {
    std::vector<TMovedEntry> out;
    if (ACount <= 0) return out;
    CheckIndex(Index);
    CheckIndex(Index + ACount - 1);
    out.reserve(std::size_t(ACount));
    OpenGap(Index, 0);
    for (int i = 0; i < ACount; ++i) {
        TEntry& e = FItems[std::size_t(FGapEnd++)];
        // The exchange leaves an empty string in the slot, which now belongs to the gap and should
        // hold no text.
        out.push_back({std::exchange(e.Text, AnsiString()), std::move(e.Item)});
    }
    Changed();
    return out;
}

void TRVItemList::InsertRange(int Index, std::vector<TMovedEntry>& Entries) {
    if (Index != Count()) CheckIndex(Index);
    OpenGap(Index, int(Entries.size()));
    for (TMovedEntry& e : Entries) {
        // Entries before the gap are stored at their own index, so FGapStart is the index this
        // entry is about to get.
        if (e.Item) e.Item->ItemNoHint = FGapStart;
        FItems[std::size_t(FGapStart++)] = {std::move(e.Text), std::move(e.Item)};
    }
    Entries.clear();
    Changed();
}

// Works like TakeRange, but the items are destroyed here. Entries whose item was already released
// hold nil, which is harmless to reset.
void TRVItemList::DeleteRange(int Index, int ACount) {
    if (ACount <= 0) return;
    CheckIndex(Index);
    CheckIndex(Index + ACount - 1);
    OpenGap(Index, 0);
    // Out of the list first, then freed in order: an item that looks at
    // its document while it goes sees the list without it.
    std::vector<std::unique_ptr<TCustomRVItemInfo>> gone;
    gone.reserve(std::size_t(ACount));
    for (int i = 0; i < ACount; ++i) {
        TEntry& e = FItems[std::size_t(FGapEnd++)];
        e.Text = AnsiString();
        gone.push_back(std::move(e.Item));
    }
    Changed();
    for (auto& item : gone)
        item.reset();
}

// Compares at the hint, then one step up, one step down, and so on. With hint 5 and the item at 3
// in a list of 10, the order is 5, 6, 4, 7, 3. A hit renews the hint; an item not in the list
// costs one comparison for each entry.
int TRVItemList::IndexOfObject(const TCustomRVItemInfo* Item) const {
    if (!Item) return -1;
    int count = Count();
    // The hint may be beyond the end after deletions or come from another list, so it is brought
    // into range. An empty list gives 0, and the loop then compares nothing.
    int hint = std::clamp(Item->ItemNoHint, 0, std::max(count - 1, 0));
    auto at = [&](int i) {
        ++FSearchSteps;
        return At(i).Item.get() == Item;
    };
    for (int d = 0; hint - d >= 0 || hint + d < count; ++d) {
        if (hint + d < count && at(hint + d)) return Item->ItemNoHint = hint + d;
        if (d > 0 && hint - d >= 0 && at(hint - d)) return Item->ItemNoHint = hint - d;
    }
    return -1;
}

// ---------------------------------------------------------------- life

TCustomRVData::TCustomRVData() : FOwnItems(std::make_unique<TRVItemList>()) {
    // Before the first document exists, as the item classes' own units
    // would at start-up.
    RVRegisterDocumentItemClasses();
    ItemList = FOwnItems.get();
}

TCustomRVData::~TCustomRVData() {
    // Borrowed items belong to their own document.
    ItemList = FOwnItems.get();
    // Inside a base destructor virtual calls reach this class's versions, so SharesItems() is
    // false here and, with ItemList set back, FreesItems() lets Clear free the items.
    TCustomRVData::Clear();
}

// ---------------------------------------------------------------- the items' host

TRVItemHost* ItemHostOf(TCustomRVData* RVData) {
    return RVData;
}

const TRVItemHost* ItemHostOf(const TCustomRVData* RVData) {
    return RVData;
}

// ---------------------------------------------------------------- root questions

TRVStyle* TCustomRVData::GetRVStyle() const {
    TCustomRVData* parent = GetParentData();
    return parent ? parent->GetRVStyle() : nullptr;
}

// One store serves the whole document tree: inner documents pass the question on, and the outer
// root makes the store at the first request.
TPictureStore TCustomRVData::PictureStore() const {
    const TCustomRVData* root = GetOuterRootData();
    if (root != this) return root->PictureStore();
    if (!FPictureStore) FPictureStore = std::make_unique<TPictureStore>(RVDocumentPictureBudget);
    return *FPictureStore;
}

// The comparison with this ends the recursion: a root that does not override the method answers
// with the default. The getters below follow the same pattern.
TRVBiDiMode TCustomRVData::GetBiDiMode() const {
    TCustomRVData* root = GetRootData();
    return root != this ? root->GetBiDiMode() : rvbdUnspecified;
}

AnsiString TCustomRVData::GetDelimiters() const {
    TCustomRVData* root = GetRootData();
    return root != this ? root->GetDelimiters() : AnsiString(RVDefaultDelimiters);
}

TRVOptions TCustomRVData::GetOptions() const {
    TCustomRVData* root = GetRootData();
    return root != this ? root->GetOptions() : RVDefaultOptions;
}

// At a root of this class the value is dropped, as there is no field for it; a descendant with
// settings overrides both methods.
void TCustomRVData::SetOptions(TRVOptions Value) {
    TCustomRVData* root = GetRootData();
    if (root != this) root->SetOptions(Value);
}

// Word wrap and maximum length go to the outer root, so a document in an in-place editor follows
// the edited document.
bool TCustomRVData::GetWordWrap() const {
    TCustomRVData* root = GetOuterRootData();
    return root != this ? root->GetWordWrap() : true;
}

int TCustomRVData::GetMaxLength() const {
    TCustomRVData* root = GetOuterRootData();
    return root != this ? root->GetMaxLength() : 0;
}

void TCustomRVData::GetParentInfo(int& ItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) const {
    ItemNo = -1;
    Location.reset();
}

// ---------------------------------------------------------------- item access

TCustomRVItemInfo* TCustomRVData::GetItem(int Index) const {
    return ItemList->Objects(Index);
}

void TCustomRVData::NoLiveItem() {
    throw EZoroZudoError(errRVItemIndex);
}

AnsiString TCustomRVData::GetItemTextAnsi(int Index) const {
    const TCustomRVItemInfo& item = LiveItem(Index);
    const AnsiString& text = GetItemText(Index);
    if (item.StyleNo < 0 || !item.IsUnicode()) return text;
    return RawUnicodeToAnsi(unsigned(GetStyleCodePage(GetActualStyle(item))), text);
}

// Other numbers, the negative ones of non-text items included, pass through unchanged. For
// rvsDefStyle the paragraph style decides: a DefStyleNo of 3 gives 3, while -1 or a missing style
// sheet gives 0.
int TCustomRVData::ResolveStyleNo(int StyleNo, int ParaNo) const {
    if (StyleNo != rvsDefStyle) return StyleNo;
    TRVStyle* style = GetRVStyle();
    if (!style) return 0;
    int def = style->ParaStyles().GetItem(ParaNo)->DefStyleNo;
    return def < 0 ? 0 : def;
}

bool TCustomRVData::PageBreakBefore(int Index) const {
    if (Index < 0 || Index >= ItemCount()) throw EZoroZudoError(errRVItemIndex);
    // With a marker at 4 and text at 5, asking about 5 reads the break from item 4.
    if (Index > 0 && LiveItem(Index - 1).StyleNo == rvsListMarker)
        return LiveItem(Index - 1).GetPageBreakBefore();
    return LiveItem(Index).GetPageBreakBefore();
}

int TCustomRVData::ItemLength(int Index) const {
    const TCustomRVItemInfo& item = LiveItem(Index);
    return item.StyleNo >= 0 ? ItemTextLength(GetItemText(Index), item.ItemOptions) : 1;
}

// Offsets of a text item are positions between characters counted from 1: five characters run from
// 1 to 6, and an empty text starts and ends at 1. Any other item has 0 before it and 1 after it.
int TCustomRVData::ItemEndOffset(int Index) const {
    return LiveItem(Index).StyleNo >= 0 ? ItemLength(Index) + 1 : 1;
}

// For an empty document the result is 0, which is no valid index, so callers must still check the
// count.
void TCustomRVData::ClampItemNo(int& Index) const {
    Index = std::max(std::min(Index, ItemCount() - 1), 0);
}

bool TCustomRVData::SetItemExtraIntProperty(int Index, int Code, int Value) {
    TCustomRVItemInfo* item = &LiveItem(Index);
    bool done = item->SetExtraIntProperty(Code, Value);
    // A picture of another size or pace needs a fresh animator.
    if (done && (Code == rvepWidth || Code == rvepHeight || Code == rvepAnimationInterval))
        item->UpdateAnimator(this);
    return done;
}

bool TCustomRVData::GetItemExtraIntProperty(int Index, int Code, int& Value) const {
    return LiveItem(Index).GetExtraIntProperty(Code, Value);
}

bool TCustomRVData::SetItemExtraStrProperty(int Index, int Code, const AnsiString& Value) {
    return LiveItem(Index).SetExtraStrProperty(Code, Value);
}

bool TCustomRVData::GetItemExtraStrProperty(int Index, int Code, AnsiString& Value) const {
    return LiveItem(Index).GetExtraStrProperty(Code, Value);
}

// The most specific setting wins: text style, then paragraph style, then the document. Each level
// is skipped while it is rvbdUnspecified.
TRVBiDiMode TCustomRVData::GetItemBiDiMode(int Index) const {
    const TCustomRVItemInfo& item = LiveItem(Index);
    TRVStyle* style = GetRVStyle();
    if (item.StyleNo >= 0 && style) {
        TRVBiDiMode mode = style->TextStyles().GetItem(GetActualStyle(item))->BiDiMode;
        if (mode != rvbdUnspecified) return mode;
    }
    return GetParaBiDiMode(item.ParaNo);
}

TRVBiDiMode TCustomRVData::GetParaBiDiMode(int ParaNo) const {
    if (TRVStyle* style = GetRVStyle()) {
        TRVBiDiMode mode = style->ParaStyles().GetItem(ParaNo)->BiDiMode;
        if (mode != rvbdUnspecified) return mode;
    }
    return GetBiDiMode();
}

int TCustomRVData::GetStyleCodePage(int StyleNo) const {
    TRVStyle* style = GetRVStyle();
    if (!style) return 0;
    // Non-text items have no text style to look up, so they take the sheet's default code page.
    if (StyleNo < 0) return int(style->DefCodePage);
    return int(style->GetStyleCodePage(StyleNo));
}

int TCustomRVData::GetStyleLocale(int StyleNo) const {
    // LOCALE_USER_DEFAULT.
    constexpr int UserDefaultLocale = 0x0400;
    TRVStyle* style = GetRVStyle();
    if (!style || StyleNo < 0) return UserDefaultLocale;
    const int language = CharsetToLanguage(style->TextStyles().GetItem(StyleNo)->Charset);
    return language != 0 ? MakeLocaleId(language, 0) : UserDefaultLocale;
}

int TCustomRVData::GetDefCodePage() const {
    TRVStyle* style = GetRVStyle();
    return style ? int(style->DefCodePage) : 0;
}

// ---------------------------------------------------------------- freeing and deleting

void TCustomRVData::FreeItem(int Index, bool Clearing) {
    TCustomRVItemInfo* item = GetItem(Index);
    if (!item) return;
    // The action takes the text by reference, so it gets a copy and cannot alter the list's own
    // string.
    AnsiString text = GetItemText(Index);
    DoItemAction(rviaDestroying, item, text, this);
    // Text items are neither controls, sequences nor markers; their casts
    // were a good part of freeing a long document.
    if (item->StyleNo < 0) NotifyControlAction(this, rvcaDestroy, item, Index);
    FreeItemObject(ItemList->ReleaseObject(Index), Clearing);
}

// Owns the item, which is destroyed on return. It must leave the sequence and marker lists and the
// checkpoint chain first, as these would otherwise keep pointers to a freed object.
void TCustomRVData::FreeItemObject(std::unique_ptr<TCustomRVItemInfo> Item, bool Clearing) {
    if (!Item) return;
    if (Item->StyleNo < 0) {
        RemoveSeqFromList(Item.get(), Clearing);
        RemoveMarkerFromList(Item.get(), Clearing);
    }
    FreeCheckpoint(Item->Checkpoint, true, true);
}

namespace {

// Frees item Index even when telling the owner fails, so that no checkpoint
// of a freed item stays in the chain.
void FreeItemAnyway(TCustomRVData& Data, int Index, bool Clearing, TFirstError& Errors) {
    Errors.Run([&] { Data.FreeItem(Index, Clearing); });
    // A non-nil entry means that FreeItem failed before releasing the item. It is now freed
    // without telling the owner again; an error after the release leaves nil and nothing to do.
    if (Data.ItemList->Objects(Index))
        Errors.Run([&] { Data.FreeItemObject(Data.ItemList->ReleaseObject(Index), Clearing); });
}

} // namespace

void TCustomRVData::DeleteItems(int Index, int Count) {
    // The placeholder is a bare pointer to an item that may be about to go, so it is forgotten
    // before anything can return early.
    FMarkerPlaceholder = nullptr;
    if (!FreesItems() || Index >= ItemCount() || Count <= 0) return;
    GetItem(Index); // a negative index raises the list's error
    // A count past the end is cut: with 10 items, Index 8 and Count 5 delete items 8 and 9.
    Count = std::min(Count, ItemCount() - Index);
    TFirstError errors;
    {
        // The numbered items after the range are counted again once, not
        // once for each numbered item that goes.
        HoldNumbering();
        // Guards end in reverse order, so the numbering is released after the list update has
        // closed and the entries are gone. The recount must not meet nil items.
        TScopeGuard numberOnce([this] { ReleaseNumbering(); });
        TUpdateBracket<TRVItemList> update(*ItemList);
        // Freed entries stay as nil until DeleteRange, so i keeps naming the right item throughout
        // the loop.
        for (int i = Index; i < Index + Count; ++i)
            FreeItemAnyway(*this, i, false, errors);
        ItemList->DeleteRange(Index, Count);
    }
    // Errors wait until the range is removed and the numbering is released, so the caller gets the
    // exception with a consistent list. The check below then runs only after success.
    errors.RaiseIfAny();
    RVCheckAfterOperation(*this);
}

// Frees the items when they are this data's own, then resets checkpoints, list continuation and
// document properties in either case. Borrowed items are left untouched.
void TCustomRVData::Clear() {
    FMarkerPlaceholder = nullptr;
    // A call made while the document is already clearing must not drop the flag too early, so only
    // the outermost one takes it away.
    bool wasClearing = StateBits & rvdsClearing;
    StateBits |= rvdsClearing;
    TScopeGuard restore([&] {
        if (!wasClearing) StateBits &= ~TRVDataStates(rvdsClearing);
    });
    StateBits &= ~TRVDataStates(rvdsContinuesPrevPara | rvdsParaContinuesNext);
    ContinuedListNo = ContinuedListLevel = -1;
    TFirstError errors;
    if (FreesItems()) {
        // Every marker and sequence item of lists kept here goes with these
        // items: the lists go first, whole, instead of losing their first
        // entry once for each item freed.
        const bool ownLists = GetNumberingRoot() == this;
        if (ownLists) {
            FreeMarkerList();
            FreeSeqList();
        }
        // The count before the loop is compared with the one after it, so lists that lost nothing
        // are not counted again.
        const int numbered = ownLists ? 0 : NumberingListsCount();
        {
            TUpdateBracket<TRVItemList> update(*ItemList);
            for (int i = 0; i < ItemCount(); ++i)
                FreeItemAnyway(*this, i, true, errors);
            ItemList->Clear();
        }
        // A document inside another (a cell of a table freed alone) took
        // its items out of lists that stay, uncounted: count them once.
        if (!ownLists && NumberingListsCount() < numbered) errors.Run([&] { RecountNumberingLists(); });
    }
    // The pending checkpoint belongs to no item and is not in the chain, so it is freed without
    // unlinking.
    FreeCheckpoint(PendingCheckpoint, false, true);
    CheckpointHead = CheckpointTail = nullptr;
    CheckpointCount = 0;
    if (TStringList* props = GetDocProperties()) props->Clear();
    errors.RaiseIfAny();
}

bool TCustomRVData::FreesItems() const {
    return !SharesItems() && ItemList == FOwnItems.get();
}

// Meant for data whose SharesItems() is true. Clear then frees no items and just resets state,
// after which the list is borrowed by plain pointer: its owner must keep it alive while it is used
// here.
void TCustomRVData::ShareItemsFrom(TCustomRVData& Data) {
    if (!SharesItems()) return;
    Clear();
    ItemList = Data.ItemList;
}

// The data's own items stay in FOwnItems meanwhile, and FreesItems() is false until a call with
// nil switches back.
void TCustomRVData::UseItemsOf(TCustomRVData* Data) {
    ItemList = Data ? Data->ItemList : FOwnItems.get();
}

// ---------------------------------------------------------------- text

AnsiString TCustomRVData::ReplaceTabs(const AnsiString& Text, int StyleNo, bool Unicode) const {
    constexpr int DefaultSpacesInTab = 8;
    int spaces = DefaultSpacesInTab;
    if (TRVStyle* style = GetRVStyle()) {
        // A style sheet that asks for no spaces would lose the tab.
        if (style->SpacesInTab > 0) spaces = style->SpacesInTab;
        // With a style sheet the style decides the encoding and the argument is overridden; the
        // caller's flag counts only without one.
        Unicode = IsUnicodeStyle(StyleNo);
    }
    return Unicode ? ExpandTabsW(Text, spaces) : ExpandTabs(Text, spaces);
}

bool TCustomRVData::DelimitersContain(const AnsiString& Delimiters, char16_t Ch) {
    return RVCodePageToWide(RVProgramCodePage, Delimiters).find(Ch) != WideString::npos;
}

// Pos counts characters from 1, and a position outside the text is no delimiter. In Unicode text,
// Pos 3 reads bytes 4 and 5, low byte first, and so needs at least 6 bytes.
bool TCustomRVData::IsDelimiter(const AnsiString& Text, int Pos, TRVItemOptions ItemOptions) const {
    if (Pos < 1) return false;
    if (ItemOptions & ioUnicodeText) {
        if (std::size_t(Pos) * 2 > Text.size()) return false;
        auto lo = uint8_t(Text[std::size_t(Pos - 1) * 2]), hi = uint8_t(Text[std::size_t(Pos - 1) * 2 + 1]);
        return IsDelimiterChar(char16_t(lo | hi << 8));
    }
    if (std::size_t(Pos) > Text.size()) return false;
    // Text and delimiters are both 8-bit here, so the byte is compared directly without
    // conversion.
    return GetDelimiters().find(Text[std::size_t(Pos - 1)]) != AnsiString::npos;
}

void TCustomRVData::ReplaceNulChars(AnsiString& Text) {
    std::replace(Text.begin(), Text.end(), '\0', '?');
}

// Raw UTF-16 takes two bytes per code unit, so an odd size means a cut or wrongly encoded text.
void TCustomRVData::CheckUnicodeByteLength(const AnsiString& Text) {
    if (Text.size() % 2) RaiseUnicodeError();
}

bool TCustomRVData::IsUnicodeStyle(int StyleNo) const {
    TRVStyle* style = GetRVStyle();
    return style && style->TextStyles().GetItem(StyleNo)->Unicode;
}
