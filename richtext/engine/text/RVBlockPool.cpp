// The block pool's chunks, each a large page.
#include "richtext/engine/text/RVBlockPool.h"

#include <new>

#include "platform/rtl/LargePages.h"

void TRVBlockPool::NewChunk() {
    auto* chunk = static_cast<char*>(AllocateLargePages(LargePageBytes));
    if (!chunk) throw std::bad_alloc();
    FNext = chunk;
    FEnd = chunk + LargePageBytes / FBlockSize * FBlockSize;
}
