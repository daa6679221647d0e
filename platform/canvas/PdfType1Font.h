// Type 1 face files read for embedding: the three parts PDF takes them in,
// the names of their glyphs in the order the font engine numbers them, and
// the encrypted part cut down to the glyphs a document draws.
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

    // The encrypted part decrypted, where the glyph programs' entries lie
    // in it (as GlyphNames), and where the entries begin and end.
    std::string Private;
    struct TEntry {
        std::size_t Start = 0, End = 0, Data = 0, Size = 0;
    };
    std::vector<TEntry> Entries;
    std::size_t EntriesBegin = 0, EntriesEnd = 0;
    int LenIV = 4;
};

// A face file in the segmented binary form or the plain form (encrypted
// part in binary or hexadecimal); Valid is false for anything else.
TType1Font ReadType1Font(std::string_view File);

// The encrypted part holding only the glyphs Keep marks (index: glyph
// number), .notdef and the letters and accents the kept accented glyphs
// are made of; empty when they cannot all be found, so that the face goes
// whole.
std::string SubsetType1(const TType1Font& Font, std::vector<bool> Keep);
