// Drawing items, the drawing-item list in blocks with its pending-deletion
// gap and pending offsets, and the parts list of split items. The text of a
// piece is read beside the document's item list (document/RVDrawItemText.cpp).
#include "richtext/engine/lines/DLines.h"

#include <algorithm>

#include "richtext/engine/text/RVErrors.h"

// ---------------------------------------------------------------- drawing item

TRVDrawLineInfo::TRVDrawLineInfo(int ALeft, int ATop, int AWidth, int AHeight, int AItemNo,
                                 bool AFromNewLine) {
    SetData(ALeft, ATop, AItemNo, AFromNewLine);
    SetSize(AWidth, AHeight);
}

void TRVDrawLineInfo::SetData(int ALeft, int ATop, int AItemNo, bool AFromNewLine) {
    Left = ALeft;
    Top = ATop;
    ItemNo = AItemNo;
    FromNewLine = AFromNewLine ? 255 : 0;
}

void TRVDrawLineInfo::SetSize(int AWidth, int AHeight) {
    Width = AWidth;
    Height = AHeight;
}

// The base drawing item cannot be split: this and the two methods below all answer false.
bool TRVDrawLineInfo::InitSplit(const TRVScreenDeviceResolution&) {
    return false;
}

bool TRVDrawLineInfo::CanSplitFirst(int, const TRVScreenDeviceResolution&, bool, bool, bool) {
    return false;
}

bool TRVDrawLineInfo::SplitAt(int, const TRVScreenDeviceResolution&, bool, TRVFootnoteRefList*&, int&, bool) {
    return false;
}

// ---------------------------------------------------------------- the list

TRVDrawLines::~TRVDrawLines() {
    Clear();
}

void TRVDrawLines::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
}

// Adds the offsets that Shift left on a whole block to its items, then clears them so they are not
// added twice. It must run before the block's items are read, joined by others or moved to another
// block. Null slots belong to the pending-deletion gap.
void TRVDrawLines::Settle(TBlock& Block) {
    if (Block.DeltaTop == 0 && Block.DeltaItemNo == 0) return;
    for (TRVDrawLineInfo* d : Block.Lines)
        if (d) {
            d->Top += Block.DeltaTop;
            d->ItemNo += Block.DeltaItemNo;
        }
    Block.DeltaTop = Block.DeltaItemNo = 0;
}

// Finds the block that holds Index, which must be in range, and settles it. The block of the last
// lookup and the one after it are tried first, so walking the list in order needs no search.
// Otherwise, with starts 0, 5 and 9, Index 7 makes upper_bound stop at the 9, and one step back
// gives block 1. An item pointer kept across a Shift may show an old Top and ItemNo until its
// block is looked up again.
int TRVDrawLines::BlockOf(int Index) const {
    auto holds = [&](int B) {
        return B < int(FBlocks.size()) && Index >= FStarts[std::size_t(B)] &&
               Index < FStarts[std::size_t(B)] + int(FBlocks[std::size_t(B)].Lines.size());
    };
    int b = FLastBlock;
    if (!holds(b)) {
        if (holds(b + 1))
            ++b;
        else
            b = int(std::upper_bound(FStarts.begin(), FStarts.end(), Index) - FStarts.begin()) - 1;
        FLastBlock = b;
    }
    Settle(FBlocks[std::size_t(b)]);
    return b;
}

// The reference points into a block's vector, so it must not be used after an insert, a delete or
// a tidy.
TRVDrawLineInfo*& TRVDrawLines::Slot(int Index) const {
    int b = BlockOf(Index);
    return FBlocks[std::size_t(b)].Lines[std::size_t(Index - FStarts[std::size_t(b)])];
}

TRVDrawLineInfo* TRVDrawLines::GetItem(int Index) const {
    CheckIndex(Index);
    return Slot(Index);
}

void TRVDrawLines::SetItem(int Index, TRVDrawLineInfo* Item) {
    CheckIndex(Index);
    Slot(Index) = Item;
}

// One past the last index in the block of Index: for a block starting at 100 with 60 items, 130
// gives 160.
int TRVDrawLines::RunEnd(int Index) const {
    CheckIndex(Index);
    int b = BlockOf(Index);
    return FStarts[std::size_t(b)] + int(FBlocks[std::size_t(b)].Lines.size());
}

// Recomputes the starts from FromBlock on; the start of the block before it must already be right.
void TRVDrawLines::Renumber(int FromBlock) {
    int start = FromBlock > 0 ? FStarts[std::size_t(FromBlock - 1)] +
                                    int(FBlocks[std::size_t(FromBlock - 1)].Lines.size())
                              : 0;
    for (std::size_t b = std::size_t(std::max(FromBlock, 0)); b < FBlocks.size(); ++b) {
        FStarts[b] = start;
        start += int(FBlocks[b].Lines.size());
    }
}

// Keeps blocks at a workable size after a change: one above twice BlockSize is halved, an empty
// one is removed, and one below an eighth of BlockSize is merged with a neighbour. The block's
// start must be correct on entry, since a split derives the new start from it.
void TRVDrawLines::Tidy(int Block) {
    auto at = [&](int B) { return FBlocks.begin() + B; };
    TBlock& block = FBlocks[std::size_t(Block)];
    int size = int(block.Lines.size());
    if (size > 2 * BlockSize) {
        // The tail goes to a new block that does not receive this block's pending offsets, so they
        // must reach the items first.
        Settle(block);
        TBlock tail;
        tail.Lines.assign(block.Lines.begin() + size / 2, block.Lines.end());
        block.Lines.resize(std::size_t(size / 2));
        FBlocks.insert(at(Block + 1), std::move(tail));
        FStarts.insert(FStarts.begin() + Block + 1, FStarts[std::size_t(Block)] + size / 2);
    } else if (size == 0) {
        FBlocks.erase(at(Block));
        FStarts.erase(FStarts.begin() + Block);
    } else if (size < BlockSize / 8 && FBlocks.size() > 1) {
        // Into the smaller neighbour, so no block grows past splitting.
        int other = Block == 0                         ? 1
                    : Block + 1 == int(FBlocks.size()) ? Block - 1
                                                       : (FBlocks[std::size_t(Block - 1)].Lines.size() <=
                                                                  FBlocks[std::size_t(Block + 1)].Lines.size()
                                                              ? Block - 1
                                                              : Block + 1);
        int first = std::min(Block, other);
        TBlock& front = FBlocks[std::size_t(first)];
        TBlock& back = FBlocks[std::size_t(first + 1)];
        // Nothing has moved yet, so the small block may simply stay.
        if (front.Lines.size() + back.Lines.size() > std::size_t(2 * BlockSize)) return;
        // The two blocks can carry different offsets, and the joined one has room for only one
        // pair.
        Settle(front);
        Settle(back);
        front.Lines.insert(front.Lines.end(), back.Lines.begin(), back.Lines.end());
        FBlocks.erase(at(first + 1));
        FStarts.erase(FStarts.begin() + first + 1);
    }
    // Block numbers may have changed; 0 is a valid hint even for an empty list, because the lookup
    // checks it against the block count.
    FLastBlock = 0;
}

void TRVDrawLines::Add(std::unique_ptr<TRVDrawLineInfo> Item) {
    if (FBlocks.empty() || int(FBlocks.back().Lines.size()) >= BlockSize) {
        FBlocks.emplace_back();
        FStarts.push_back(FCount);
    }
    // What the block's items have yet to take is not the new item's.
    Settle(FBlocks.back());
    // Released only after push_back succeeds, so an exception there still leaves the item owned.
    FBlocks.back().Lines.push_back(Item.get());
    Item.release();
    ++FCount;
}

void TRVDrawLines::Insert(int Index, std::unique_ptr<TRVDrawLineInfo> Item) {
    // An insert at the start of the gap reuses an empty slot, so no item moves and FCount stays.
    // With a gap of 3 at 10, the item takes slot 10 and the gap becomes 2 at 11.
    if (PendingDeleteCount > 0 && Index == PendingDeleteStart) {
        Slot(Index) = Item.release();
        ++PendingDeleteStart;
        --PendingDeleteCount;
        return;
    }
    if (Index == Count()) {
        Add(std::move(Item));
        return;
    }
    CheckIndex(Index);
    int b = BlockOf(Index);
    std::vector<TRVDrawLineInfo*>& lines = FBlocks[std::size_t(b)].Lines;
    lines.insert(lines.begin() + (Index - FStarts[std::size_t(b)]), Item.get());
    Item.release();
    ++FCount;
    for (std::size_t i = std::size_t(b) + 1; i < FStarts.size(); ++i)
        ++FStarts[i];
    Tidy(b);
    // An insert before the gap moves it along.
    if (PendingDeleteCount > 0 && Index < PendingDeleteStart) ++PendingDeleteStart;
}

void TRVDrawLines::Delete(int Index) {
    CheckIndex(Index);
    // The item of a gap slot has already been deleted.
    if (InGap(Index)) return;
    TRVDrawLineInfo*& slot = Slot(Index);
    delete slot;
    slot = nullptr;
    // An item just before the gap joins it instead of being erased: with a gap of 3 at 10,
    // deleting 9 makes it 4 at 9. FCount drops only when the gap is applied.
    if (PendingDeleteCount > 0 && Index == PendingDeleteStart - 1) {
        --PendingDeleteStart;
        ++PendingDeleteCount;
        return;
    }
    int b = BlockOf(Index);
    std::vector<TRVDrawLineInfo*>& lines = FBlocks[std::size_t(b)].Lines;
    lines.erase(lines.begin() + (Index - FStarts[std::size_t(b)]));
    --FCount;
    for (std::size_t i = std::size_t(b) + 1; i < FStarts.size(); ++i)
        --FStarts[i];
    Tidy(b);
    if (PendingDeleteCount > 0 && Index < PendingDeleteStart) --PendingDeleteStart;
}

// Deletes the items First to Last, both included, but leaves their slots as a gap that Insert can
// refill. Closing an earlier gap shifts what follows it, so First and Last are positions in the
// list after that step.
void TRVDrawLines::MarkForDeletion(int First, int Last) {
    // Whatever is left of an earlier gap goes first.
    ApplyPendingDeletion();
    if (Last < First) {
        PendingDeleteStart = First;
        PendingDeleteCount = 0;
        return;
    }
    CheckIndex(First);
    CheckIndex(Last);
    for (int i = First; i <= Last; ++i) {
        TRVDrawLineInfo*& slot = Slot(i);
        delete slot;
        slot = nullptr;
    }
    PendingDeleteStart = First;
    PendingDeleteCount = Last - First + 1;
}

// Removes the slots of the gap that were not refilled, which can span several blocks.
void TRVDrawLines::ApplyPendingDeletion() {
    if (PendingDeleteCount == 0) return;
    int first = PendingDeleteStart, left = PendingDeleteCount;
    int b = BlockOf(first);
    int firstBlock = b;
    while (left > 0) {
        std::vector<TRVDrawLineInfo*>& lines = FBlocks[std::size_t(b)].Lines;
        // The starts keep their old values throughout this loop. With blocks of 100 starting at 0
        // and 100, a gap of 30 at 90 takes 10 slots from position 90 of the first and 20 from
        // position 0 of the second.
        int from = std::max(first - FStarts[std::size_t(b)], 0);
        int n = std::min(left, int(lines.size()) - from);
        lines.erase(lines.begin() + from, lines.begin() + from + n);
        left -= n;
        ++b;
    }
    FCount -= PendingDeleteCount;
    PendingDeleteCount = 0;
    // Blocks emptied by the gap go; the first and last it touched may join
    // their neighbours.
    int lastBlock = b - 1;
    // Going backwards keeps the numbers of the blocks still to be visited valid after an erase.
    for (int i = lastBlock; i >= firstBlock; --i)
        if (FBlocks[std::size_t(i)].Lines.empty()) {
            FBlocks.erase(FBlocks.begin() + i);
            FStarts.erase(FStarts.begin() + i);
            --lastBlock;
        }
    Renumber(firstBlock);
    FLastBlock = 0;
    // The later block is tidied first, so a split or merge there leaves firstBlock's number
    // usable.
    if (lastBlock > firstBlock && lastBlock < int(FBlocks.size())) Tidy(lastBlock);
    if (firstBlock < int(FBlocks.size())) Tidy(firstBlock);
    // Starts one block earlier because tidying may have merged the first block into its
    // predecessor.
    Renumber(firstBlock > 0 ? firstBlock - 1 : 0);
}

void TRVDrawLines::Clear() {
    for (TBlock& block : FBlocks)
        for (TRVDrawLineInfo* item : block.Lines)
            delete item;
    FBlocks.clear();
    FStarts.clear();
    FCount = 0;
    FLastBlock = 0;
    PendingDeleteStart = -1;
    PendingDeleteCount = 0;
}

// Moves the items from From to the end by DeltaY and their item numbers by ItemDelta. Only the
// rest of From's own block is changed at once; later blocks just add to their offsets, which keeps
// a shift near the top of a long document cheap. With blocks starting at 0, 100 and 200, a shift
// from 150 touches items 150 to 199 and leaves one offset on the third block. From at or past the
// end does nothing.
void TRVDrawLines::Shift(int From, int DeltaY, int ItemDelta) {
    if (From < 0 || From >= Count() || (DeltaY == 0 && ItemDelta == 0)) return;
    int b = BlockOf(From);
    TBlock& block = FBlocks[std::size_t(b)];
    for (std::size_t i = std::size_t(From - FStarts[std::size_t(b)]); i < block.Lines.size(); ++i)
        if (TRVDrawLineInfo* d = block.Lines[i]) {
            d->Top += DeltaY;
            d->ItemNo += ItemDelta;
        }
    for (std::size_t i = std::size_t(b) + 1; i < FBlocks.size(); ++i) {
        FBlocks[i].DeltaTop += DeltaY;
        FBlocks[i].DeltaItemNo += ItemDelta;
    }
}

// ---------------------------------------------------------------- parts

void TRVMultiDrawItemPartsList::Delete(int Index) {
    // Called for its range check, as in Replace below.
    GetItem(Index);
    FParts.erase(FParts.begin() + Index);
}

void TRVMultiDrawItemPartsList::Replace(int Index, std::unique_ptr<TRVMultiDrawItemPart> Part) {
    GetItem(Index);
    // The assignment destroys the part that was there, so pointers to it become invalid.
    FParts[std::size_t(Index)] = std::move(Part);
}

void TRVMultiDrawItemInfo::ClearParts(TRVFootnoteRefList*&, int&, bool) {
    PartsList.Clear();
}

TRVMultiDrawItemPart* TRVMultiDrawItemPartsList::GetItem(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FParts[std::size_t(Index)].get();
}
