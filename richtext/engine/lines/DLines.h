// Drawing lines: the pieces of items that formatting places on lines, the
// list that holds them in reading order with its pending-deletion gap, and
// the drawing item of an item that printing may split over pages, with its
// parts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVFuncs.h"
#include "richtext/engine/text/RVUni.h"

class TRVFootnoteRefList; // footnotes met while paginating (printing)
class TRVItemList;        // a document's item strings (document/)
class TCustomRVItemInfo;

// One piece of an item on one line: a whole non-text item, or a run of the
// characters of a text item. Lengths are pixels of the canvas the document
// was formatted on.
class TRVDrawLineInfo : public TObject {
public:
    TRVDrawLineInfo() = default;
    TRVDrawLineInfo(int ALeft, int ATop, int AWidth, int AHeight, int AItemNo, bool AFromNewLine);

    // Pixels of justification space at the start of the piece (in Width).
    int32_t SpaceBefore = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ItemNo = 0;
    // 1-based first character and character count; 0 for non-text items.
    int32_t Offs = 0;
    int32_t Length = 0;
    // Line spacing below the line; the same on every piece of a line.
    int32_t ExtraSpaceBelow = 0;
    // 255 for a piece that begins a line; any non-zero value means so.
    uint8_t FromNewLine = 0;

    virtual void SetData(int ALeft, int ATop, int AItemNo, bool AFromNewLine);
    virtual void SetSize(int AWidth, int AHeight);

    // Splitting over printed pages; a plain piece never splits. Room and
    // heights are device pixels.
    virtual bool InitSplit(const TRVScreenDeviceResolution& Resolution);
    virtual bool CanSplitFirst(int Room, const TRVScreenDeviceResolution& Resolution, bool ItemStartsPage,
                               bool ListExists, bool CountFootnotes);
    virtual bool SplitAt(int Room, const TRVScreenDeviceResolution& Resolution, bool FirstOnPage,
                         TRVFootnoteRefList*& Footnotes, int& Height, bool CountFootnotes);
};

// The drawing items of a document in reading order, owned. Partial
// re-formatting frees a stretch of them at once and fills the freed slots
// (the pending gap) before the list grows. They are kept in blocks of a few
// hundred, so an insertion moves one block, and a shift of everything below
// an edit updates one block and leaves the others a pending offset that
// their items take when next read.
class TRVDrawLines {
public:
    TRVDrawLines() = default;
    ~TRVDrawLines();
    TRVDrawLines(const TRVDrawLines&) = delete;
    TRVDrawLines& operator=(const TRVDrawLines&) = delete;

    int Count() const { return FCount; }
    // Index errors raise "List index out of bounds (%d)".
    TRVDrawLineInfo* GetItem(int Index) const;
    TRVDrawLineInfo* operator[](int Index) const { return GetItem(Index); }
    // Replaces the slot only: the old object is the caller's.
    void SetItem(int Index, TRVDrawLineInfo* Item);
    void Add(std::unique_ptr<TRVDrawLineInfo> Item);
    // Into the first slot of the gap when there is one, else an ordinary
    // insert.
    void Insert(int Index, std::unique_ptr<TRVDrawLineInfo> Item);
    // Frees the item; without a gap its slot goes, with one it joins it.
    void Delete(int Index);
    // Frees items First..Last; their slots become the gap.
    void MarkForDeletion(int First, int Last);
    // Removes what is left of the gap.
    void ApplyPendingDeletion();
    void Clear();
    // Moves the items from From on down by DeltaY and renumbers their items
    // by ItemDelta. Items before RunEnd(From) change now, later ones when
    // they are next read.
    void Shift(int From, int DeltaY, int ItemDelta);
    // The end of the run of items stored together with Index.
    int RunEnd(int Index) const;

    int32_t PendingDeleteStart = -1;
    int32_t PendingDeleteCount = 0;

    // The characters a text piece shows, in the item's encoding.
    AnsiString GetDrawItemText(int Index, const TRVItemList& Items) const;
    // Count characters from From (1-based within the piece), never past its end.
    AnsiString GetDrawItemTextPart(int Index, const TRVItemList& Items, int From, int Count) const;

private:
    // Appending fills a block to this size; an insertion splits a block
    // twice as large.
    static constexpr int BlockSize = 512;
    struct TBlock {
        // Slots in the gap hold nil.
        std::vector<TRVDrawLineInfo*> Lines;
        // What every item of the block has yet to take.
        int32_t DeltaTop = 0;
        int32_t DeltaItemNo = 0;
    };

    void CheckIndex(int Index) const;
    bool InGap(int Index) const {
        return PendingDeleteCount > 0 && Index >= PendingDeleteStart &&
               Index < PendingDeleteStart + PendingDeleteCount;
    }
    // The block that holds Index (a valid index), its offsets applied.
    int BlockOf(int Index) const;
    TRVDrawLineInfo*& Slot(int Index) const;
    static void Settle(TBlock& Block);
    void Renumber(int FromBlock);
    // Splits an oversized block, drops an empty one, joins a small one to
    // its neighbour.
    void Tidy(int Block);

    mutable std::vector<TBlock> FBlocks;
    // The index of each block's first item.
    std::vector<int32_t> FStarts;
    int32_t FCount = 0;
    // Reading goes mostly in order: the last block found is tried first.
    mutable int32_t FLastBlock = 0;
};

// One page's part of a split item. Heights are device pixels.
class TRVMultiDrawItemPart : public TObject {
public:
    int32_t Height = 0;
    // The height of the content the part shows (pictures: screen pixels).
    virtual int GetPartImageHeight() const { return 0; }
    // What a soft page break at the start of this part records; -1: none.
    virtual int GetPageBreakExtra() const { return -1; }
    // Whether the break before this part cuts through sub-documents.
    virtual bool CutsContent() const { return false; }
    // Lets the item record the soft page breaks this part makes.
    virtual void RecordSoftPageBreaks(TRVDrawLineInfo*, TCustomRVItemInfo*) {}
};

// The parts of a split item, owned, in page order.
class TRVMultiDrawItemPartsList {
public:
    int Count() const { return int(FParts.size()); }
    TRVMultiDrawItemPart* GetItem(int Index) const;
    TRVMultiDrawItemPart* operator[](int Index) const { return GetItem(Index); }
    TRVMultiDrawItemPart* Last() const { return FParts.empty() ? nullptr : FParts.back().get(); }
    // A nil entry stands at the end while a split is in progress.
    void Add(std::unique_ptr<TRVMultiDrawItemPart> Part) { FParts.push_back(std::move(Part)); }
    void Delete(int Index);
    void Replace(int Index, std::unique_ptr<TRVMultiDrawItemPart> Part);
    void Clear() { FParts.clear(); }

private:
    std::vector<std::unique_ptr<TRVMultiDrawItemPart>> FParts;
};

// The drawing item of an item that printing may split over pages; its size
// is that of the whole item at the device, set by its creator.
class TRVMultiDrawItemInfo : public TRVDrawLineInfo {
public:
    TRVMultiDrawItemPartsList PartsList;

    // Pagination takes parts back and counts the footnotes inside the item
    // (tables); Height is the room of the page being filled.
    virtual void ClearParts(TRVFootnoteRefList*& Footnotes, int& Height, bool CountFootnotes);
    virtual void RemoveLastPart(TRVFootnoteRefList*&, int&, bool) {}
    virtual void CollectFootnotes(TRVFootnoteRefList*&, int&, bool) {}
    virtual void SubtractFootnotesHeight(int&, bool&) {}
    virtual void RemoveFootnotes(TRVFootnoteRefList*&, int&, bool) {}
};

// Where a printed page begins: an item and the offset in it, and for a page
// that begins inside a split item the value its page part gives (-1: none).
class TRVSoftPageBreakInfo : public TObject {
public:
    int32_t ItemNo = 0;
    int32_t Offs = 0;
    int32_t ExtraData = -1;
};

// The soft page breaks of a document in page order, owned.
class TRVSoftPageBreakList : public TRVList {
public:
    TRVSoftPageBreakInfo* Get(int Index) const {
        return static_cast<TRVSoftPageBreakInfo*>(TRVList::Get(Index));
    }
};
