// A TrueType face cut down to the glyphs a document draws: the glyph ids
// stay, the glyphs not drawn are left empty, hinting goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The tables of a TrueType face a subset is made from, as the font gives
// them; a table the face lacks is empty.
struct TTrueTypeTables {
    std::string Head, Hhea, Maxp, Loca, Glyf, Hmtx, Os2, Post;
};

// What a face's tables say about it, in its own units; Valid is false when
// its metric tables are too short or inconsistent to use.
struct TTrueTypeInfo {
    bool Valid = false;
    int UnitsPerEm = 1000;
    int GlyphCount = 0;
    int XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    int Ascent = 0, Descent = 0, CapHeight = 0;
    double ItalicAngle = 0;
    bool FixedPitch = false;
    int Weight = 400;
};

TTrueTypeInfo ReadTrueTypeInfo(const TTrueTypeTables& Tables);
// The advance of Glyph in the face's units (hmtx), 0 for one it lacks.
int TrueTypeAdvance(const TTrueTypeTables& Tables, uint32_t Glyph);
// The font file of a subset holding the glyphs Used marks (index: glyph
// id), with the glyphs their composites take added to Used; empty when the
// tables cannot make one (no TrueType outlines).
std::string SubsetTrueType(const TTrueTypeTables& Tables, std::vector<bool>& Used);

// The compact (CFF) outlines of a name-keyed face with the programs of the
// glyphs Used does not mark (index: glyph number) emptied, so that the
// glyph numbers stay; empty when the table cannot be cut (damaged, or keyed
// by CIDs), so that it goes whole.
std::string SubsetCompact(std::string_view Cff, const std::vector<bool>& Used);
// Whether compact outlines are keyed by CIDs rather than glyph numbers, or
// cannot be read far enough to tell.
bool CompactKeyedByCids(std::string_view Cff);
