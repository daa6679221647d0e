// Memory for large arenas in whole huge pages where the system has them
// free, so that filling a fresh block costs a few page faults instead of one
// per small page; otherwise in small pages mapped in at once, never waiting
// for the system to compact memory into a huge page, nor on a host that is
// slow to hand over huge pages.
#pragma once

#include <cstddef>

// The size and alignment of a large block.
constexpr size_t LargePageBytes = size_t(2) << 20;

// A block of Bytes rounded up to whole large pages, aligned to one, not
// zero-filled; nullptr when there is no memory. Freed with std::free.
void* AllocateLargePages(size_t Bytes);

// Tells how long the first touch of a huge page took: a slow one turns the
// next blocks to small pages for a while. AllocateLargePages calls it.
void NoteHugePageFault(double Milliseconds);
// True when the next block may come in huge pages, as far as their speed
// goes (whether the system has them free is asked then).
bool HugePagesAsked();
