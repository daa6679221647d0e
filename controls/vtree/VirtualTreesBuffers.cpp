// The growable text buffers: blocks that grow by a fixed step.
#include "controls/vtree/VirtualTreesBuffers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace VTPrivate {

template <class C, std::size_t Step, std::size_t NewLineRoom>
TTextBuffer<C, Step, NewLineRoom>::~TTextBuffer() {
    std::free(FBlock);
}

template <class C, std::size_t Step, std::size_t NewLineRoom>
void TTextBuffer<C, Step, NewLineRoom>::Grow(std::size_t Steps) {
    constexpr std::size_t limit = std::numeric_limits<std::size_t>::max() / sizeof(C);
    if (Steps > (limit - FSize) / Step) throw std::bad_alloc();
    const std::size_t grown = FSize + Steps * Step;
    if (grown > FReserved) {
        // The memory is taken half as much again each time, so that a
        // long export does not move its text at every step of the block.
        const std::size_t more = FReserved < limit / 3 * 2 ? FReserved + FReserved / 2 : limit;
        const std::size_t reserve = std::max(grown, more);
        auto* block = static_cast<C*>(std::realloc(FBlock, reserve * sizeof(C)));
        if (!block) throw std::bad_alloc();
        FBlock = block;
        FReserved = reserve;
    }
    FSize = grown;
}

template <class C, std::size_t Step, std::size_t NewLineRoom>
void TTextBuffer<C, Step, NewLineRoom>::Append(std::basic_string_view<C> Text) {
    // As many steps as leave the text less than the room: one character
    // stays free after it.
    if (Text.size() >= Room()) Grow((Text.size() - Room()) / Step + 1);
    if (!Text.empty()) std::memcpy(FBlock + FUsed, Text.data(), Text.size() * sizeof(C));
    FUsed += Text.size();
}

template <class C, std::size_t Step, std::size_t NewLineRoom>
void TTextBuffer<C, Step, NewLineRoom>::AppendNewLine() {
    if (Room() <= NewLineRoom) Grow(1);
    FBlock[FUsed++] = C('\r');
    FBlock[FUsed++] = C('\n');
}

template class TTextBuffer<char, 4096, 2>;
template class TTextBuffer<char16_t, 4096, 4>;

} // namespace VTPrivate
