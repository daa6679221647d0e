// How much of the heap an action repeated many times keeps: the bytes in use
// in the main thread's part of the C heap, read as the lowest of several
// runs so that what a run holds for a moment does not count; and the most
// memory the process held at once while an action ran.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Bytes in use in the C heap's main arena, which the program's main thread
// allocates from. Qt's painting threads and the database's threads have
// arenas of their own, whose size follows how they were scheduled.
std::size_t MainArenaInUse();

// Whether MainArenaInUse sees the program's allocations: not under a
// sanitizer, whose allocator replaces the C heap's.
bool MainArenaIsMeasurable();

struct THeapGrowth {
    // The lowest heap over the first and the last runs measured.
    std::size_t FirstFloor = 0;
    std::size_t LastFloor = 0;
    // Runs between the two.
    int Runs = 0;
    // Bytes each run kept, on average; below 0 when the heap shrank.
    double PerRun() const { return (double(LastFloor) - double(FirstFloor)) / Runs; }
};

// Runs Act Warm times, for the caches that fill once, then Runs times,
// reading the heap after each. A leak raises the heap after every run;
// what a run holds for a moment (a timer's work, a cache not yet given
// back) only raises some readings, so the lowest reading of the first and
// of the last eighth of the runs are compared.
THeapGrowth MeasureHeapGrowth(const std::function<void()>& Act, int Warm, int Runs);

// The most memory the process held in its pages at once since this was
// made, above what it held then: the kernel's high-water mark, reset when
// made, after what the C heap kept free was given back, so that memory
// taken again from it is seen. Pictures' pixels, which the heap's arenas do
// not hold, count too.
class TPeakResident {
public:
    TPeakResident();
    // Whether the mark could be reset: not in a process that may not write
    // its own clear_refs, nor under a sanitizer, whose allocator keeps
    // freed memory.
    bool Measurable() const { return FStart >= 0; }
    int64_t Bytes() const;

private:
    int64_t FStart = -1;
};
