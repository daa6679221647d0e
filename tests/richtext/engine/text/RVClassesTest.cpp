// The engine's lists, the memory stream and the similarity scores.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/canvas/Graphics.h"
#include "richtext/engine/text/RVClasses.h"

namespace {

// Counts its own destruction, so tests see which objects a list freed.
struct TCounted : TObject {
    TCounted(int V, int* Freed) : Value(V), FFreed(Freed) {}
    ~TCounted() override {
        // A null counter is allowed and leaves the object uncounted.
        if (FFreed) ++*FFreed;
    }
    int Value;
    int* FFreed;
};

// The cast is unchecked, so the entry must be a non-null TCounted.
int ValueOf(TObject* Item) {
    return static_cast<TCounted*>(Item)->Value;
}

TEST(RVListTest, ClearDeleteAndDeleteNoFreeOwnership) {
    int freed = 0;
    auto list = std::make_unique<TRVList>();
    for (int i = 0; i < 4; ++i)
        list->Add(new TCounted(i, &freed));
    // The null entry takes a slot and raises Count, but adds nothing to the counter when the list
    // goes.
    list->Add(nullptr);
    // Delete frees the entry it removes, here value 0, and the rest move down, so index 0 holds
    // value 1 afterwards.
    list->Delete(0);
    EXPECT_EQ(freed, 1);
    // The pointer must be taken before DeleteNoFree drops it from the list, or nothing could free
    // value 1 any more.
    std::unique_ptr<TObject> taken(list->Get(0));
    list->DeleteNoFree(0);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(list->Count(), 3);
    // Values 2, 3 and the null remain, so index 3 equals Count and is the first bad one. The
    // failed call must free nothing.
    EXPECT_THROW(list->Delete(3), EListError);
    EXPECT_EQ(freed, 1);
    // Destroying the list frees values 2 and 3, which takes the counter from 1 to 3. Value 1
    // belongs to taken and is counted last.
    list.reset();
    EXPECT_EQ(freed, 3);
    taken.reset();
    EXPECT_EQ(freed, 4);
}

TEST(RVListTest, BadIndexesRaiseTheListError) {
    TRVList list;
    list.Add(nullptr);
    // A try block rather than EXPECT_THROW, because the message must name the bad index. FAIL ends
    // the test if nothing is thrown.
    try {
        list.Get(5);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
    EXPECT_THROW(list.Put(-1, nullptr), EListError);
    // With one entry, inserting at 2 would leave a gap at index 1.
    EXPECT_THROW(list.Insert(2, nullptr), EListError);
    try {
        // A capacity below the current Count of 1 is refused instead of dropping the entry.
        list.SetCapacity(0);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List capacity out of bounds (0)");
    }
    // Growing the count fills the new slots, 1 and 2, with null.
    list.SetCount(3);
    EXPECT_EQ(list.Get(2), nullptr);
}

TEST(RVListTest, BinarySearch) {
    // Declared before the list: locals are destroyed in reverse order, and the list's destructor
    // still adds to this counter.
    int freed = 0;
    TRVList list;
    // Negative means the item sorts before the key, so the list has to be in ascending order. The
    // values are small enough for the subtraction not to overflow.
    auto cmp = [](TObject* Item, const void* Key) { return ValueOf(Item) - *static_cast<const int*>(Key); };
    int key = 7;
    EXPECT_EQ(list.BinarySearch(&key, cmp), -1);
    list.Add(new TCounted(7, &freed));
    EXPECT_EQ(list.BinarySearch(&key, cmp), 0);
    key = 8;
    EXPECT_EQ(list.BinarySearch(&key, cmp), -1);
    // Appended in ascending order after the 7, which keeps the list sorted for the search.
    for (int v : {9, 11, 13, 15})
        list.Add(new TCounted(v, &freed));
    for (int i = 0; i < list.Count(); ++i) {
        key = ValueOf(list.Get(i));
        EXPECT_EQ(list.BinarySearch(&key, cmp), i);
    }
    // 12 falls between 11 at index 2 and 13 at index 3; a missing key gives -1, not the place
    // where it would go.
    key = 12;
    EXPECT_EQ(list.BinarySearch(&key, cmp), -1);
}

TEST(RVIntegerListTest, AddUniqueFillAndCopies) {
    TRVIntegerList list;
    for (int v : {5, 3, 5, 3})
        list.Add(v);
    // A value already present gives the index of its first occurrence, 1 here, and the list stays
    // at four entries. The absent -2 is appended at index 4.
    EXPECT_EQ(list.AddUnique(3), 1);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.AddUnique(-2), 4);
    // Fill replaces the whole contents: the five old values give way to three nines.
    list.Fill(9, 3);
    EXPECT_EQ(list.Values(), (std::vector<int32_t>{9, 9, 9}));
    // The count comes first and the value second: (0, 4) makes an empty list, (2, 4) makes two
    // fours.
    EXPECT_EQ(TRVIntegerList::CreateFilled(0, 4)->Count(), 0);
    EXPECT_EQ(TRVIntegerList::CreateFilled(2, 4)->Values(), (std::vector<int32_t>{4, 4}));
    list.Insert(0, -1);
    list.Sort();
    EXPECT_EQ(TRVIntegerList::CreateCopy(list)->Values(), (std::vector<int32_t>{-1, 9, 9, 9}));
    EXPECT_THROW(list.GetItem(4), EListError);
    EXPECT_THROW(list.Insert(6, 0), EListError);
}

TEST(RVIntegerListTest, ColorListSkipsNoColour) {
    TRVColorList colors;
    // clNone stands for no colour, so it is dropped rather than stored as a value.
    colors.AddUniqueColor(clNone);
    EXPECT_EQ(colors.Count(), 0);
    colors.AddUniqueColor(clRed);
    colors.AddUniqueColor(clWindowText);
    colors.AddUniqueColor(clRed);
    // The second clRed is ignored and first-seen order is kept. clWindowText is stored as its own
    // value, not as the colour it resolves to.
    EXPECT_EQ(colors.Values(), (std::vector<int32_t>{int32_t(clRed), int32_t(clWindowText)}));
}

TEST(RVMemoryStreamTest, GrowsInStepsAndTrims) {
    TRVMemoryStream s;
    EXPECT_EQ(s.Memory(), nullptr);
    s.WriteBuffer("x", 1);
    EXPECT_EQ(s.Capacity(), 262144);
    EXPECT_EQ(s.Size(), 1);
    // An explicit capacity is taken exactly and is not rounded up to the growth step.
    s.SetCapacity(s.Size());
    EXPECT_EQ(s.Capacity(), 1);
    // One byte is already there, so this write needs 262146 bytes, just over one step, and the
    // capacity becomes two steps.
    std::vector<char> big(262145, 'a');
    s.WriteBuffer(big.data(), int64_t(big.size()));
    EXPECT_EQ(s.Capacity(), 2 * 262144);
    s.Clear();
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_EQ(s.Memory(), nullptr);
    EXPECT_EQ(s.Position(), 0);
}

// Counts the blocks a stream asks for and the bytes it keeps.
class TCountingStream : public TRVMemoryStream {
public:
    int Blocks = 0;

protected:
    // NewCapacity is a reference, so the base class can change the size that was asked for.
    // Counting comes first, so a request that throws is counted as well.
    TRVMemoryBlock ReallocBlock(int64_t& NewCapacity) override {
        ++Blocks;
        return TRVMemoryStream::ReallocBlock(NewCapacity);
    }
};

TEST(RVMemoryStreamTest, WritingMuchGrowsTheBlockRarely) {
    // 32 MB in small writes: growing by a fixed step would copy the data
    // over a hundred times; growing by half of the block does so a dozen.
    TCountingStream s;
    std::vector<char> chunk(4096);
    constexpr int chunks = 8192;
    for (int i = 0; i < chunks; ++i) {
        // Marks every chunk with its number modulo 256. Chunk 5000 starts with 136, which shows
        // below that its data survived the later reallocations.
        chunk[0] = char(i);
        s.WriteBuffer(chunk.data(), int64_t(chunk.size()));
    }
    EXPECT_LE(s.Blocks, 16);
    EXPECT_EQ(s.Size(), int64_t(chunks) * 4096);
    EXPECT_EQ(s.Capacity() % TRVMemoryStream::GrowthStep, 0);
    EXPECT_EQ(char(s.Memory()[4096 * 5000]), char(5000));
    // Growing by SetSize too.
    s.SetSize(0);
    // A baseline taken after the reset, so that the limit below covers this loop's blocks and not
    // those of the writes.
    int blocks = s.Blocks;
    for (int i = 1; i <= 1000; ++i)
        s.SetSize(int64_t(i) * 20000);
    EXPECT_LE(s.Blocks - blocks, 16);
    // The last size is 1000 * 20000, so this is the final byte; growth through SetSize has to
    // leave it zero.
    EXPECT_EQ(s.Memory()[19999999], 0);
}

TEST(RVMemoryStreamTest, SetSizeMovesPositionOnlyWhenCut) {
    struct Case {
        int64_t NewSize, Position;
    } cases[] = {{10, 10}, {30, 20}};
    // Position 20 is pulled back to 10 when the size drops to 10, but stays at 20 when the size
    // drops to 30.
    for (const Case& c : cases) {
        TRVMemoryStream s;
        s.SetSize(40);
        s.SetPosition(20);
        s.SetSize(c.NewSize);
        EXPECT_EQ(s.Position(), c.Position) << c.NewSize;
    }
}

TEST(RVMemoryStreamTest, SeeksOutsideTheDataTransferNothing) {
    TRVMemoryStream s;
    s.WriteBuffer("0123456789", 10);
    // Seek does not clamp: a position before the start or past the end is accepted, and reads and
    // writes there return 0.
    EXPECT_EQ(s.Seek(-5, soBeginning), -5);
    EXPECT_EQ(s.Write("abc", 3), 0);
    EXPECT_EQ(s.Size(), 10);
    EXPECT_EQ(s.Seek(5, soEnd), 15);
    char buf[4];
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_EQ(s.Seek(-3, soCurrent), 12);
    EXPECT_EQ(s.Seek(1, 7), 12); // unknown origin
    s.SetPosition(8);
    // Two bytes remain after position 8, so Read returns a short count. ReadBuffer turns the same
    // shortage into an exception.
    EXPECT_EQ(s.Read(buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
}

TEST(RVMemoryStreamTest, BytesGrownOverAreZeros) {
    TRVMemoryStream s;
    s.WriteBuffer("abcdef", 6);
    s.SetSize(2);
    s.SetSize(5); // grows back over stale bytes
    EXPECT_EQ(std::memcmp(s.Memory(), "ab\0\0\0", 5), 0);
    s.SetPosition(8); // a gap past the end
    s.WriteBuffer("z", 1);
    EXPECT_EQ(s.Size(), 9);
    // Bytes 5 to 7 were skipped by the seek and must read as zero. memcmp is needed because a
    // string comparison would stop at the first zero.
    EXPECT_EQ(std::memcmp(s.Memory(), "ab\0\0\0\0\0\0z", 9), 0);
}

TEST(RVMemoryStreamTest, HugeRequestsRaiseTheStreamError) {
    TRVMemoryStream s;
    s.WriteBuffer("abc", 3);
    try {
        // The size fits in int64_t but cannot be allocated. The old block must survive the
        // failure, as the checks after it show.
        s.SetCapacity(int64_t(1) << 62);
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Out of memory while expanding memory stream");
    }
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(std::memcmp(s.Memory(), "abc", 3), 0);
    // Position plus length would overflow int64_t here, so Write has to refuse before adding them
    // up.
    s.SetPosition(INT64_MAX - 1);
    EXPECT_EQ(s.Write("abc", 3), 0);
}

TEST(RVMemoryStreamTest, CopyFromWholeSource) {
    TRVMemoryStream a, b;
    a.WriteBuffer("hello", 5);
    // A count of 0 copies the whole source from its start, although a stands at its end after the
    // write.
    EXPECT_EQ(b.CopyFrom(a, 0), 5);
    EXPECT_EQ(std::memcmp(b.Memory(), "hello", 5), 0);
}

TEST(SimilarityTest, NumberAndColorScores) {
    // Equal numbers score the full weight, even 0 against 0, while 10 against 30 loses the full
    // weight.
    struct NumberCase {
        int A, B, Weight, Score;
    } numbers[] = {{10, 5, 100, 50}, {0, 0, 7, 7}, {10, 30, 100, -100}, {0, 2, 10, -10}, {4, 5, 2, 2}};
    for (const NumberCase& c : numbers)
        EXPECT_EQ(NumberSimilarity(c.A, c.B, c.Weight), c.Score) << c.A << " " << c.B;
    // Two clNone score highest, at 35; clNone against a real colour scores 0, neither for nor
    // against.
    struct ColorCase {
        TColor C1, C2;
        int Score;
    } colors[] = {{clBlack, clBlack, 5}, {clWhite, clBlack, -30}, {clNone, clNone, 35},
                  {clNone, clBlack, 0},  {clWhite, clWhite, 5},   {clRed, clMaroon, 5 - 4}};
    for (const ColorCase& c : colors)
        EXPECT_EQ(ColorSimilarity(c.C1, c.C2, 10, 5), c.Score) << std::hex << c.C1 << " " << c.C2;
}

} // namespace
