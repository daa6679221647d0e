// The nesting depth of documents: where a document lies, how deep an item's
// documents reach, and the check the checkers share.
#include "richtext/engine/document/RVNesting.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "richtext/engine/document/RVNote.h"

// Measures document nesting in two directions: outwards by following parents, and inwards by two
// functions that call each other, one for an item and one for a range of items. Each document
// entered lowers the limit by one, which bounds the recursion. The two checks at the end subtract
// the outward depth from the maximum and compare the inward depth with what is left.
int RVNestingDepth(const TCustomRVData& Data) {
    int depth = 0;
    for (const TCustomRVData* parent = Data.GetOuterParentData(); parent;
         parent = parent->GetOuterParentData())
        ++depth;
    return depth;
}

int RVItemNestingDepth(const TCustomRVItemInfo& Item, int Limit) {
    if (Limit < 0) return 0;
    auto& item = const_cast<TCustomRVItemInfo&>(Item);
    // A note's body is reached through Document; other items are asked for their sub-documents one
    // by one.
    if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&Item))
        return note->Document ? 1 + RVItemsNestingDepth(*note->Document, 0, -1, Limit - 1) : 1;
    std::unique_ptr<TRVStoreSubRVData> position;
    TCustomRVData* sub = item.GetSubDocument(position, rvsdFirst);
    if (!sub) return 0;
    int deepest = 0;
    // With Limit 0 the loop is not entered and the answer is 1, already over the limit, so no
    // deeper document is opened.
    for (; sub && deepest < Limit; sub = item.GetSubDocument(position, rvsdNext))
        deepest = std::max(deepest, RVItemsNestingDepth(*sub, 0, -1, Limit - 1));
    return 1 + deepest;
}

int RVItemsNestingDepth(const TCustomRVData& Data, int First, int Last, int Limit) {
    if (Last < 0 || Last >= Data.ItemCount()) Last = Data.ItemCount() - 1;
    int deepest = 0;
    for (int i = std::max(First, 0); i <= Last && deepest <= Limit; ++i)
        if (const TCustomRVItemInfo* item = Data.GetItem(i))
            deepest = std::max(deepest, RVItemNestingDepth(*item, Limit));
    return deepest;
}

bool RVNestingFits(const TCustomRVData& Data, const TCustomRVItemInfo& Item) {
    // In a document at depth 31 the room is 1: a table of plain cells fits, a table holding
    // another table does not.
    const int room = RVMaxNestingDepth - RVNestingDepth(Data);
    return room >= 0 && RVItemNestingDepth(Item, room) <= room;
}

AnsiString RVCheckNestingDepth(const TCustomRVData& Data) {
    const int depth = RVNestingDepth(Data);
    const int room = RVMaxNestingDepth - depth;
    if (room >= 0 && RVItemsNestingDepth(Data, 0, -1, room) <= room) return {};
    return Format("documents nest deeper than %d levels", {RVMaxNestingDepth});
}
