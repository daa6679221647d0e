// Large-page blocks: aligned allocation backed by huge pages where the system
// has them free, otherwise mapped in at once.
#include "platform/rtl/LargePages.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <sys/mman.h>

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

} // namespace

void* AllocateLargePages(size_t Bytes) {
    const size_t rounded = (Bytes + LargePageBytes - 1) / LargePageBytes * LargePageBytes;
    if (rounded < Bytes) return nullptr;
    void* memory = std::aligned_alloc(LargePageBytes, rounded);
    if (!memory) return nullptr;
    // A huge page the system must first make by moving others can take it
    // hundreds of milliseconds on a busy machine: then small pages, mapped
    // in by one call instead of a fault each. Both are only requests.
    if (TakeHugePages(long(rounded / LargePageBytes)))
        (void)madvise(memory, rounded, MADV_HUGEPAGE);
    else
        (void)madvise(memory, rounded, MADV_POPULATE_WRITE);
    return memory;
}
