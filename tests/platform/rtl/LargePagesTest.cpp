// Large-page blocks: slow huge pages turn the next blocks to small pages.
#include "platform/rtl/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The huge pages, in kB, of the mapping that holds Address.
long HugeKbAt(const void* Address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(Address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = at >= from && at < to;
            continue;
        }
        if (inside && line.starts_with("AnonHugePages:")) return std::atol(line.c_str() + 14);
    }
    return -1;
}

// A block filled as the node store fills one; its huge pages in kB.
long FilledBlockHugeKb() {
    void* block = AllocateLargePages(LargePageBytes);
    if (!block) return -1;
    std::memset(block, 1, LargePageBytes);
    const long kb = HugeKbAt(block);
    std::free(block);
    return kb;
}

// The blocks until huge pages are asked again, at most Limit.
int BlocksUntilHugePagesAreAsked(int Limit) {
    int blocks = 0;
    for (; blocks < Limit && !HugePagesAsked(); ++blocks)
        std::free(AllocateLargePages(LargePageBytes));
    return blocks;
}

} // namespace

TEST(LargePagesTest, SlowHugePagesTurnTheNextBlocksToSmallPagesLongerEachTimeInARow) {
    const struct {
        const char* Name;
        std::vector<double> Faults; // before the blocks are counted
        int Blocks;                 // small blocks then
    } cases[] = {{"fast", {0.1}, 0},
                 {"just under the bound", {2.5}, 0},
                 {"one slow", {12}, 64},
                 {"two slow in a row", {12, 150}, 128},
                 {"three slow in a row", {12, 150, 9}, 256},
                 {"a fast one starts the count again", {12, 150, 0.2, 9}, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        BlocksUntilHugePagesAreAsked(1000);
        NoteHugePageFault(0.1);
        for (double ms : c.Faults)
            NoteHugePageFault(ms);
        EXPECT_EQ(HugePagesAsked(), c.Blocks == 0);
        EXPECT_EQ(BlocksUntilHugePagesAreAsked(1000), c.Blocks);
    }
}

TEST(LargePagesTest, BlocksAfterASlowHugePageTakeNoHugePage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator shares a mapping between blocks";
#endif
    BlocksUntilHugePagesAreAsked(1000);
    const long normal = FilledBlockHugeKb();
    if (normal <= 0) GTEST_SKIP() << "the system gives no huge page here";
    NoteHugePageFault(50);
    EXPECT_EQ(FilledBlockHugeKb(), 0);
    BlocksUntilHugePagesAreAsked(1000);
}
