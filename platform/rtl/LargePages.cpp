// Large-page blocks: aligned allocation backed by huge pages where the system
// has them free, otherwise mapped in at once.
#include "platform/rtl/LargePages.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <sys/mman.h>
#include <time.h>

namespace {

// Huge pages asked for only while this many more are free: the kernel keeps
// some for itself, and others may take theirs at the same time.
constexpr long SpareHugePages = 16;
constexpr int HugePageOrder = 9;

// The free blocks of a huge page or more the system has where a program's
// memory comes from, in huge pages; -1 when it does not say. The low zones
// keep a reserve that a program's huge page may not take, so theirs are
// not counted.
long FreeHugePages() {
    FILE* f = std::fopen("/proc/buddyinfo", "re");
    if (!f) return -1;
    long pages = 0;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // "Node 0, zone   Normal  c0 c1 ... c10": the count of free blocks per order.
        const char* p = line;
        const char* zone = p;
        for (int skip = 0; skip < 4 && *p; ++skip) {
            while (*p == ' ')
                ++p;
            zone = p;
            while (*p && *p != ' ')
                ++p;
        }
        const std::string_view name(zone, size_t(p - zone));
        if (name != "Normal" && name != "Movable") continue;
        char* end = nullptr;
        for (int order = 0;; ++order) {
            const long count = std::strtol(p, &end, 10);
            if (end == p) break;
            p = end;
            if (order >= HugePageOrder) pages += count << (order - HugePageOrder);
        }
    }
    std::fclose(f);
    return pages;
}

// Huge pages that may still be asked for before the system is asked again.
std::atomic<long> HugePageBudget{0};

bool TakeHugePages(long Pages) {
    if (HugePageBudget.fetch_sub(Pages) >= Pages) return true;
    const long free = FreeHugePages();
    HugePageBudget = free < 0 ? 0 : free - SpareHugePages;
    return HugePageBudget.fetch_sub(Pages) >= Pages;
}

// A huge page can take the system several milliseconds instead of a tenth of
// one (memory compacted for it, or a virtual machine's host backing it for
// the first time), and such pages come in runs, hundreds of milliseconds for
// a large tree; while one is asked for, every huge page is slow. After a
// slow one the next blocks come in small pages, as many as a million-row
// tree takes and twice as many after each slow one in a row, up to a limit;
// a fast one starts the count again.
constexpr double SlowHugePageMs = 3;
constexpr int FirstSmallBlocks = 64;
constexpr int MaxSmallBlocks = 512;
std::atomic<int> SmallBlocksLeft{0};
std::atomic<int> NextSmallBlocks{FirstSmallBlocks};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

void NoteHugePageFault(double Milliseconds) {
    if (Milliseconds <= SlowHugePageMs) {
        NextSmallBlocks = FirstSmallBlocks;
        return;
    }
    const int blocks = NextSmallBlocks.load();
    SmallBlocksLeft = blocks;
    NextSmallBlocks = std::min(blocks * 2, MaxSmallBlocks);
}

bool HugePagesAsked() {
    return SmallBlocksLeft.load() <= 0;
}

void* AllocateLargePages(size_t Bytes) {
    const size_t rounded = (Bytes + LargePageBytes - 1) / LargePageBytes * LargePageBytes;
    if (rounded < Bytes) return nullptr;
    void* memory = std::aligned_alloc(LargePageBytes, rounded);
    if (!memory) return nullptr;
    // A huge page the system must first make by moving others can take it
    // hundreds of milliseconds on a busy machine: then small pages, mapped
    // in by one call instead of a fault each. Both are only requests.
    if (SmallBlocksLeft.load() > 0) {
        SmallBlocksLeft.fetch_sub(1);
    } else if (TakeHugePages(long(rounded / LargePageBytes))) {
        (void)madvise(memory, rounded, MADV_HUGEPAGE);
        // The first huge page taken now, timed on this thread's processor
        // clock so that waiting for a processor does not count as slow.
        const double start = ThreadCpuMs();
        *static_cast<volatile char*>(memory) = 0;
        NoteHugePageFault(ThreadCpuMs() - start);
        return memory;
    }
    (void)madvise(memory, rounded, MADV_POPULATE_WRITE);
    return memory;
}
