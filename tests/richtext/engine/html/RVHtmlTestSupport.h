// What the HTML writer tests share: the bytes of a stream and counting
// pieces of a text.
#pragma once

#include <string>

#include "richtext/engine/text/RVClasses.h"

inline std::string Bytes(TRVMemoryStream& Stream) {
    return std::string(reinterpret_cast<const char*>(Stream.Memory()), std::size_t(Stream.Size()));
}

inline std::size_t Count(const std::string& Text, const std::string& Piece) {
    std::size_t n = 0;
    for (std::size_t at = Text.find(Piece); at != std::string::npos; at = Text.find(Piece, at + 1))
        ++n;
    return n;
}
