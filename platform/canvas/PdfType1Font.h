// Type 1 face files read for embedding: the three parts PDF takes them in
// and the names of their glyphs in the order the font engine numbers them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct TType1Font {
    bool Valid = false;
    // The clear text up to and with "eexec", the encrypted part in binary,
    // and the zeros and "cleartomark" after it.
    std::string Clear, Encrypted, Trailer;
    // The glyph names, .notdef first as the font engine puts it.
    std::vector<std::string> GlyphNames;
    std::array<int, 4> BBox{0, 0, 0, 0};
    double ItalicAngle = 0;
};

// A face file in the segmented binary form or the plain form (encrypted
// part in binary or hexadecimal); Valid is false for anything else.
TType1Font ReadType1Font(std::string_view File);
