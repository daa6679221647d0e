// The engine's lists and the memory stream, and the two
// similarity scores.
#include "richtext/engine/text/RVClasses.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/canvas/Graphics.h"
#include "platform/rtl/LargePages.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// Being noreturn, it lets the checks above an access end in a plain call with no value to return.
[[noreturn]] void RaiseIndexError(int Index) {
    throw EListError(Format("List index out of bounds (%d)", {Index}));
}

[[noreturn]] void RaiseCapacityError(int Value) {
    throw EListError(Format("List capacity out of bounds (%d)", {Value}));
}

const char* const kOutOfMemory = "Out of memory while expanding memory stream";

} // namespace

// ---------------------------------------------------------------- TRVList

TRVList::~TRVList() {
    // Inside the destructor no override of Clear can run, so a derived class that overrides it has
    // to release its own state in its own destructor.
    TRVList::Clear();
}

void TRVList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
}

void TRVList::SetCount(int Value) {
    if (Value < 0) throw EListError(Format("List count out of bounds (%d)", {Value}));
    // Objects go from the last slot backwards: from 5 items to 3, slot 4 is freed and then slot 3.
    // Each slot is removed before its object is destroyed, so the list never shows a pointer to a
    // freed object.
    while (Count() > Value) {
        std::unique_ptr<TObject> dropped(FItems.back());
        FItems.pop_back();
    }
    FItems.resize(std::size_t(Value), nullptr);
}

// The vector's reserve only grows, so a value between Count and the present capacity is accepted
// and changes nothing.
void TRVList::SetCapacity(int Value) {
    if (Value < Count()) RaiseCapacityError(Value);
    FItems.reserve(std::size_t(Value));
}

TObject* TRVList::Get(int Index) const {
    CheckIndex(Index);
    return FItems[std::size_t(Index)];
}

// An object may sit in one slot only: Clear deletes the pointer in every slot, so a second copy
// would be freed twice.
void TRVList::Put(int Index, TObject* Item) {
    CheckIndex(Index);
    FItems[std::size_t(Index)] = Item;
}

int TRVList::Add(TObject* Item) {
    FItems.push_back(Item);
    return Count() - 1;
}

void TRVList::Insert(int Index, TObject* Item) {
    // Index equal to Count is allowed and appends, unlike in CheckIndex.
    if (Index < 0 || Index > Count()) RaiseIndexError(Index);
    FItems.insert(FItems.begin() + Index, Item);
}

// Compares pointers, not contents; searching for nil finds the first empty slot.
int TRVList::IndexOf(const TObject* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TRVList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[std::size_t(Index1)], FItems[std::size_t(Index2)]);
}

// NewIndex is the item's place in the finished list. With A B C D, Move(0, 2) first leaves B C D
// and then gives B C A D. The last valid NewIndex equals the length of the shortened list, so the
// insertion then appends.
void TRVList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    TObject* item = FItems[std::size_t(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, item);
}

// The sort is stable, so items that compare equal keep their order. Compare must be a consistent
// ordering and must cope with nil if the list has empty slots.
void TRVList::Sort(const TCompare& Compare) {
    std::stable_sort(FItems.begin(), FItems.end(), [&](TObject* A, TObject* B) { return Compare(A, B) < 0; });
}

void TRVList::Clear() {
    // Every object is freed even when a destructor raises; the first error
    // comes out once the list is empty.
    std::vector<TObject*> items;
    // The swap empties the list before the first destructor runs, so a destructor that reaches
    // back to this list finds no half-freed items.
    items.swap(FItems);
    TFirstError errors;
    for (TObject* item : items)
        errors.Run([item] { delete item; });
    errors.RaiseIfAny();
}

void TRVList::Delete(int Index) {
    CheckIndex(Index);
    // The object is held here while its slot is erased and is destroyed on return, so its
    // destructor already sees the list without it.
    std::unique_ptr<TObject> item(FItems[std::size_t(Index)]);
    FItems.erase(FItems.begin() + Index);
}

void TRVList::DeleteNoFree(int Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

// Compare gets the item first and the key second, and returns a negative number when the item
// sorts before the key. Among several equal items any one may be returned, not necessarily the
// first. An empty list starts with hi = -1 and skips the loop.
int TRVList::BinarySearch(const void* Key, const TKeyCompare& Compare) const {
    int lo = 0, hi = Count() - 1;
    while (hi >= lo) {
        int mid = lo + (hi - lo) / 2;
        int r = Compare(FItems[std::size_t(mid)], Key);
        if (r < 0)
            lo = mid + 1;
        else if (r > 0)
            hi = mid - 1;
        else
            return mid;
    }
    return -1;
}

// ---------------------------------------------------------------- TRVIntegerList

std::unique_ptr<TRVIntegerList> TRVIntegerList::CreateFilled(int Count, int32_t Value) {
    auto list = std::make_unique<TRVIntegerList>();
    // Fill takes the value first and the count second, the reverse of this method's parameters;
    // both are integers, so a swap would compile.
    list->Fill(Value, Count);
    return list;
}

std::unique_ptr<TRVIntegerList> TRVIntegerList::CreateCopy(const TRVIntegerList& Source) {
    auto list = std::make_unique<TRVIntegerList>();
    list->Assign(Source);
    return list;
}

void TRVIntegerList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
}

void TRVIntegerList::SetCount(int Value) {
    if (Value < 0) throw EListError(Format("List count out of bounds (%d)", {Value}));
    FItems.resize(std::size_t(Value), 0);
}

void TRVIntegerList::SetCapacity(int Value) {
    if (Value < Count()) RaiseCapacityError(Value);
    FItems.reserve(std::size_t(Value));
}

int32_t TRVIntegerList::GetItem(int Index) const {
    CheckIndex(Index);
    return FItems[std::size_t(Index)];
}

void TRVIntegerList::SetItem(int Index, int32_t Value) {
    CheckIndex(Index);
    FItems[std::size_t(Index)] = Value;
}

int TRVIntegerList::Add(int32_t Value) {
    FItems.push_back(Value);
    return Count() - 1;
}

void TRVIntegerList::Insert(int Index, int32_t Value) {
    if (Index < 0 || Index > Count()) RaiseIndexError(Index);
    FItems.insert(FItems.begin() + Index, Value);
}

void TRVIntegerList::Delete(int Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

int TRVIntegerList::IndexOf(int32_t Value) const {
    auto it = std::find(FItems.begin(), FItems.end(), Value);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TRVIntegerList::Assign(const TRVIntegerList& Source) {
    // Without this test, assigning a list to itself would clear the source before it is copied.
    if (&Source == this) return;
    FItems.clear();
    FItems.reserve(Source.FItems.size());
    FItems.insert(FItems.end(), Source.FItems.begin(), Source.FItems.end());
}

// Every call scans the list from the start, so collecting n distinct values takes time
// proportional to n squared.
int TRVIntegerList::AddUnique(int32_t Value) {
    int index = IndexOf(Value);
    return index >= 0 ? index : Add(Value);
}

void TRVIntegerList::Fill(int32_t Value, int Count) {
    FItems.clear();
    // A negative Count must stop here, as the cast to size_t would turn it into a huge length.
    if (Count <= 0) return;
    FItems.assign(std::size_t(Count), Value);
}

void TRVIntegerList::Sort() {
    std::sort(FItems.begin(), FItems.end());
}

void TRVColorList::AddUniqueColor(uint32_t Color) {
    // The colour is stored with its bits unchanged, so one with the top bit set reads as a
    // negative item until it is cast back to uint32_t.
    if (Color != clNone) AddUnique(int32_t(Color));
}

// ---------------------------------------------------------------- TRVMemoryStream

TRVMemoryStream::~TRVMemoryStream() {
    Clear();
}

void TRVMemoryBlockFree::operator()(uint8_t* Block) const {
    std::free(Block);
}

// Returns the block the stream is to hold next and writes the rounded capacity back into
// NewCapacity. The old block stays in FMemory until SetCapacity replaces it, so a failed
// allocation raises with the data intact. Rounding goes up to a multiple of GrowthStep: 300000
// becomes 524288.
TRVMemoryBlock TRVMemoryStream::ReallocBlock(int64_t& NewCapacity) {
    // A request equal to Size is taken exactly, so a caller can trim the
    // block to its data.
    if (NewCapacity > 0 && NewCapacity != FSize) {
        if (NewCapacity > std::numeric_limits<int64_t>::max() - (GrowthStep - 1))
            throw EStreamError(kOutOfMemory);
        NewCapacity = (NewCapacity + (GrowthStep - 1)) & ~(GrowthStep - 1);
    }
    // This moves the present block out of FMemory; the caller must store the result back, as
    // SetCapacity does, or the data is lost.
    if (NewCapacity == FCapacity) return std::move(FMemory);
    if (NewCapacity == 0) return nullptr;
    // Matters where size_t is 32 bits: the cast below would otherwise cut the request short and
    // allocate too little.
    if (uint64_t(NewCapacity) > std::numeric_limits<std::size_t>::max()) throw EStreamError(kOutOfMemory);
    // Only the data moves; what lies past it is never read before it is
    // written or zeroed.
    std::size_t bytes = std::size_t(NewCapacity);
    TRVMemoryBlock block(
        static_cast<uint8_t*>(bytes >= LargePageBytes ? AllocateLargePages(bytes) : std::malloc(bytes)));
    if (!block) throw EStreamError(kOutOfMemory);
    if (FMemory && FSize > 0)
        std::memcpy(block.get(), FMemory.get(), std::size_t(std::min(FSize, NewCapacity)));
    return block;
}

int64_t TRVMemoryStream::GrownCapacity(int64_t Needed) const {
    // Growing by half of what is held keeps the copies of a long run of
    // writes linear in its length.
    int64_t grown = FCapacity + FCapacity / 2;
    // With 1048576 bytes held and 1048577 needed, 1572864 is asked for. With nothing held, the
    // need itself is returned and ReallocBlock rounds it up.
    return grown > Needed ? grown : Needed;
}

void TRVMemoryStream::SetCapacity(int64_t NewCapacity) {
    if (NewCapacity < 0) NewCapacity = 0;
    // Runs before any field is touched, so when it raises, the stream keeps its block, size and
    // capacity.
    TRVMemoryBlock block = ReallocBlock(NewCapacity);
    FMemory = std::move(block);
    FCapacity = FMemory ? NewCapacity : 0;
    // Data past a shrunken block is gone; Size follows only when the caller
    // sets it, but it must never point past the block.
    if (FSize > FCapacity) FSize = FCapacity;
}

void TRVMemoryStream::Clear() {
    SetCapacity(0);
    FSize = 0;
    // SetCapacity leaves the position alone, so it has to be reset here.
    FPosition = 0;
}

int64_t TRVMemoryStream::Read(void* Buffer, int64_t Count) {
    // Seek accepts any position, so one before the start or past the end is dealt with here and
    // reads nothing. With Size 10 and position 7, a request for 5 bytes returns 3.
    if (FPosition < 0 || Count < 0) return 0;
    int64_t available = FSize - FPosition;
    if (available <= 0) return 0;
    int64_t n = std::min(Count, available);
    std::memcpy(Buffer, FMemory.get() + FPosition, std::size_t(n));
    FPosition += n;
    return n;
}

// Buffer must not point into this stream's own block: WriteInPlace may replace and free that block
// before the bytes are copied.
int64_t TRVMemoryStream::Write(const void* Buffer, int64_t Count) {
    uint8_t* target = WriteInPlace(Count);
    if (!target) return 0;
    std::memcpy(target, Buffer, std::size_t(Count));
    return Count;
}

// The position and size move on at once, before the caller has filled the bytes. The pointer holds
// only until the next call that changes the capacity.
uint8_t* TRVMemoryStream::WriteInPlace(int64_t Count) {
    if (FPosition < 0 || Count < 0) return nullptr;
    // Tested by subtraction, because FPosition + Count could itself overflow.
    if (Count > std::numeric_limits<int64_t>::max() - FPosition) return nullptr;
    int64_t newEnd = FPosition + Count;
    if (newEnd <= 0) return nullptr;
    // Overwriting inside the existing data skips this branch and leaves Size as it is.
    if (newEnd > FSize) {
        if (newEnd > FCapacity) SetCapacity(GrownCapacity(newEnd));
        // A gap between the old end and the position reads as zeros.
        if (FPosition > FSize) std::memset(FMemory.get() + FSize, 0, std::size_t(FPosition - FSize));
        FSize = newEnd;
    }
    // Taken only after the capacity is settled, since growing may have moved the block.
    uint8_t* target = FMemory.get() + FPosition;
    FPosition = newEnd;
    return target;
}

// The position is not clamped: Read and WriteInPlace check it when it is used. From soEnd a
// negative Offset goes back, so -4 in a stream of 100 bytes gives 96. An unknown Origin leaves the
// position where it was.
int64_t TRVMemoryStream::Seek(int64_t Offset, int Origin) {
    switch (Origin) {
    case soBeginning:
        FPosition = Offset;
        break;
    case soCurrent:
        FPosition += Offset;
        break;
    case soEnd:
        FPosition = FSize + Offset;
        break;
    default:
        break;
    }
    return FPosition;
}

void TRVMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) NewSize = 0;
    int64_t oldPosition = FPosition;
    // Saved first because SetCapacity may lower FSize.
    int64_t oldSize = FSize;
    // A smaller size keeps the block: a stream cut and written again does
    // not move its data back and forth. Size 0 lets it go.
    if (NewSize == 0)
        SetCapacity(0);
    else if (NewSize > FCapacity)
        SetCapacity(GrownCapacity(NewSize));
    // Needed even when the block is not replaced: after a cut from 100 bytes to 40, bytes 40 to 99
    // still hold old data and would reappear on growing back.
    if (NewSize > oldSize) std::memset(FMemory.get() + oldSize, 0, std::size_t(NewSize - oldSize));
    FSize = NewSize;
    // A position beyond the new end is pulled back to it; any other stays.
    if (NewSize < oldPosition) Seek(0, soEnd);
}

// ---------------------------------------------------------------- similarity

int NumberSimilarity(int A, int B, int Weight) {
    double ratio =
        A != 0 ? 1.0 - std::abs(double(A) - double(B)) / std::abs(double(A)) : 1.0 - std::abs(double(B));
    return int(Round(ratio * Weight));
}

int ColorSimilarity(uint32_t Color1, uint32_t Color2, int Weight, int Bonus) {
    bool none1 = Color1 == clNone, none2 = Color2 == clNone;
    if (none1 && none2) return 3 * Weight + Bonus;
    // This 0 can beat a pair of real colours, whose score goes below zero as their channels
    // differ.
    if (none1 || none2) return 0;
    TColor c1 = ColorToRGB(Color1), c2 = ColorToRGB(Color2);
    int score = 0, bright1 = 0, bright2 = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int v1 = int((c1 >> shift) & 0xFF), v2 = int((c2 >> shift) & 0xFF);
        if (v1 > 64) ++bright1;
        if (v2 > 64) ++bright2;
        // Each channel takes off up to Weight, and the division drops the fraction per channel:
        // with Weight 10, a difference of 128 costs 5 and one of 20 costs nothing.
        score -= std::abs(v1 - v2) * Weight / 255;
    }
    // Only whether the counts are zero matters: Bonus is given when both colours have a channel
    // above 64 or neither has. Black and white with Weight 10 score -30 without it.
    if ((bright1 == 0) == (bright2 == 0)) score += Bonus;
    return score;
}
