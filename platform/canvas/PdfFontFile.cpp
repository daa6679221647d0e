// TrueType faces read and cut down for embedding: their metrics, and the
// subset font file of the glyphs drawn.
#include "platform/canvas/PdfFontFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace {
// Composite glyph flags.
constexpr unsigned ArgsAreWords = 0x0001;
// At most one of this flag and the next two is acted on, tested in this order. Each tells how many
// two-byte scale numbers follow a component's arguments: one, two or four.
constexpr unsigned HaveScale = 0x0008;
constexpr unsigned MoreComponents = 0x0020;
constexpr unsigned HaveXYScale = 0x0040;
constexpr unsigned HaveTwoByTwo = 0x0080;
constexpr unsigned HaveInstructions = 0x0100;
// The contour count and the four numbers of the bounding box, two bytes each. Contour ends follow
// in a simple glyph, the first component in a composite one.
constexpr std::size_t GlyphHeader = 10;
constexpr std::size_t HeadLocFormat = 50;
constexpr std::size_t HeadCheckSum = 8;

// Reads a big-endian number. A read past the end gives 0, so where 0 has a meaning of its own the
// caller must check the size first.
unsigned U16(std::string_view S, std::size_t At) {
    if (At + 2 > S.size()) return 0;
    return unsigned(uint8_t(S[At])) << 8 | uint8_t(S[At + 1]);
}
// The narrowing keeps the sign: 0xFFFF reads as -1, and a negative contour count is what marks a
// composite glyph.
int S16(std::string_view S, std::size_t At) {
    return int16_t(uint16_t(U16(S, At)));
}
uint32_t U32(std::string_view S, std::size_t At) {
    return uint32_t(U16(S, At)) << 16 | U16(S, At + 2);
}
void Put16(std::string& S, unsigned V) {
    S += char((V >> 8) & 0xFF);
    S += char(V & 0xFF);
}
void Put32(std::string& S, uint32_t V) {
    Put16(S, V >> 16);
    Put16(S, V & 0xFFFF);
}
// Overwrites two bytes in place and never lengthens S; a place past the end is left alone.
void Set16(std::string& S, std::size_t At, unsigned V) {
    if (At + 2 > S.size()) return;
    S[At] = char((V >> 8) & 0xFF);
    S[At + 1] = char(V & 0xFF);
}

// Where glyph G lies in glyf, or an empty range.
std::pair<std::size_t, std::size_t> GlyphRange(const TTrueTypeTables& T, bool LongLoca, uint32_t G) {
    std::size_t a = 0, b = 0;
    if (LongLoca) {
        a = U32(T.Loca, G * 4);
        b = U32(T.Loca, G * 4 + 4);
    } else {
        // The short form stores half the offset, so an entry of 100 means byte 200.
        a = std::size_t(U16(T.Loca, G * 2)) * 2;
        b = std::size_t(U16(T.Loca, G * 2 + 2)) * 2;
    }
    // Equal offsets mean a glyph without an outline, such as a space. Offsets that run backwards
    // or past glyf get the same answer, and {0, 0} is a range substr accepts.
    if (b <= a || b > T.Glyf.size()) return {0, 0};
    return {a, b};
}

// Calls Take for every component of a composite glyph with where its flags
// are; answers where the components end.
template <class F> std::size_t EachComponent(std::string_view Glyph, F&& Take) {
    std::size_t at = GlyphHeader;
    for (;;) {
        if (at + 4 > Glyph.size()) return Glyph.size();
        const unsigned flags = U16(Glyph, at);
        Take(at, U16(Glyph, at + 2));
        // Flags and glyph number take four bytes, the two arguments four or two. Flags 0x0029
        // (words, one scale, more to come) thus move on by 4 + 4 + 2 = 10 bytes.
        at += 4 + ((flags & ArgsAreWords) ? 4 : 2);
        if (flags & HaveScale)
            at += 2;
        else if (flags & HaveXYScale)
            at += 4;
        else if (flags & HaveTwoByTwo)
            at += 8;
        // The last component's arguments may be cut short, so the answer is held to the glyph's
        // size.
        if (!(flags & MoreComponents)) return std::min(at, Glyph.size());
    }
}

// The glyph without its instructions: a face's hinting programs are not
// embedded, so no glyph may call them.
std::string WithoutInstructions(std::string_view Glyph) {
    if (Glyph.size() < GlyphHeader) return {};
    const int contours = S16(Glyph, 0);
    std::string out;
    if (contours >= 0) {
        // Two contours put the instruction length at 10 + 4 = 14; with 30 bytes of instructions
        // the point flags begin at 14 + 2 + 30 = 46.
        const std::size_t lengthAt = GlyphHeader + std::size_t(contours) * 2;
        const std::size_t rest = lengthAt + 2 + U16(Glyph, lengthAt);
        if (rest > Glyph.size()) return {};
        out.assign(Glyph.substr(0, lengthAt));
        // The length field has to stay, as 0: a reader expects it before the point flags.
        Put16(out, 0);
        out.append(Glyph.substr(rest));
    } else {
        out.assign(Glyph);
        // The walk reads Glyph while the flags change in out, at the same offsets. Instructions
        // follow the last component, so cutting at its end removes them, and the cleared flag
        // keeps a reader from looking for them.
        const std::size_t end = EachComponent(
            Glyph, [&](std::size_t At, unsigned) { Set16(out, At, U16(out, At) & ~HaveInstructions); });
        out.resize(end);
    }
    // Every glyph's length becomes a multiple of four, so each start written to loca is aligned as
    // well.
    while (out.size() % 4)
        out += '\0';
    return out;
}

// Adds big-endian words modulo 2^32, taking missing last bytes as zeros, so a table sums the same
// before and after padding. Bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
uint32_t CheckSum(std::string_view S) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i < S.size(); i += 4) {
        uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < S.size() ? uint8_t(S[i + k]) : 0);
        sum += word;
    }
    return sum;
}
} // namespace

TTrueTypeInfo ReadTrueTypeInfo(const TTrueTypeTables& T) {
    TTrueTypeInfo info;
    if (T.Head.size() < 54 || T.Hhea.size() < 36 || T.Maxp.size() < 6) return info;
    info.UnitsPerEm = int(U16(T.Head, 18));
    info.GlyphCount = int(U16(T.Maxp, 4));
    // hhea ends with the number of four-byte entries in hmtx. TrueTypeAdvance needs at least one,
    // and all of them present.
    if (info.UnitsPerEm < 16 || info.GlyphCount == 0 || U16(T.Hhea, 34) == 0 ||
        T.Hmtx.size() < std::size_t(U16(T.Hhea, 34)) * 4)
        return info;
    info.XMin = S16(T.Head, 36);
    info.YMin = S16(T.Head, 38);
    info.XMax = S16(T.Head, 40);
    info.YMax = S16(T.Head, 42);
    info.Ascent = S16(T.Hhea, 4);
    info.Descent = S16(T.Hhea, 6);
    // The cap height exists from version 2 of OS/2 on; otherwise it is estimated, an ascent of
    // 1900 giving 1330.
    info.CapHeight = T.Os2.size() >= 90 && U16(T.Os2, 0) >= 2 ? S16(T.Os2, 88) : info.Ascent * 7 / 10;
    if (T.Os2.size() >= 6) info.Weight = int(U16(T.Os2, 4));
    if (T.Post.size() >= 16) {
        // A signed 16.16 fixed number: 0xFFF40000 is -12 degrees.
        info.ItalicAngle = int32_t(U32(T.Post, 4)) / 65536.0;
        info.FixedPitch = U32(T.Post, 12) != 0;
    }
    info.Valid = true;
    return info;
}

int TrueTypeAdvance(const TTrueTypeTables& T, uint32_t Glyph) {
    const unsigned metrics = U16(T.Hhea, 34);
    if (metrics == 0) return 0;
    // Glyphs past the last full entry share its advance: with three entries, glyph 10 reads entry
    // 2, at byte 8.
    return int(U16(T.Hmtx, std::size_t(std::min<uint32_t>(Glyph, metrics - 1)) * 4));
}

std::string SubsetTrueType(const TTrueTypeTables& T, std::vector<bool>& Used) {
    const TTrueTypeInfo info = ReadTrueTypeInfo(T);
    if (!info.Valid || T.Glyf.empty()) return {};
    const auto count = std::size_t(info.GlyphCount);
    const bool longLoca = S16(T.Head, HeadLocFormat) == 1;
    // One entry more than there are glyphs: the last gives the end of the last glyph.
    if (T.Loca.size() < (count + 1) * (longLoca ? 4 : 2)) return {};
    Used.resize(std::max(Used.size(), count));
    Used[0] = true; // .notdef
    // Composites draw their components: those are kept too.
    std::vector<uint32_t> pending;
    for (std::size_t g = 0; g < count; ++g)
        if (Used[g]) pending.push_back(uint32_t(g));
    while (!pending.empty()) {
        const uint32_t g = pending.back();
        pending.pop_back();
        const auto [a, b] = GlyphRange(T, longLoca, g);
        const std::string_view glyph = std::string_view(T.Glyf).substr(a, b - a);
        if (glyph.size() < GlyphHeader || S16(glyph, 0) >= 0) continue;
        EachComponent(glyph, [&](std::size_t, unsigned Component) {
            if (Component < count && !Used[Component]) {
                // Marked before it is queued, so a glyph is queued once and composites that name
                // each other cannot loop.
                Used[Component] = true;
                pending.push_back(Component);
            }
        });
    }
    std::string glyf, loca;
    loca.reserve((count + 1) * 4);
    for (std::size_t g = 0; g < count; ++g) {
        // Unused glyphs get an entry too, equal to the next one. With glyph 0 of 40 bytes, 1
        // unused and 2 of 24, loca holds 0, 40, 40, 64. Numbers do not shift, so hhea, hmtx and
        // maxp go in unchanged.
        Put32(loca, uint32_t(glyf.size()));
        if (!Used[g]) continue;
        const auto [a, b] = GlyphRange(T, longLoca, uint32_t(g));
        glyf += WithoutInstructions(std::string_view(T.Glyf).substr(a, b - a));
    }
    Put32(loca, uint32_t(glyf.size()));
    std::string head = T.Head.substr(0, 54);
    // The field must be zero while the table and the file are summed; the real value is written
    // last.
    Set16(head, HeadCheckSum, 0);
    Set16(head, HeadCheckSum + 2, 0);
    // loca was written with 32-bit offsets, whatever the face had.
    Set16(head, HeadLocFormat, 1);
    // In the order of their tags, as the table directory wants them.
    const std::array<std::pair<const char*, const std::string*>, 6> tables{{{"glyf", &glyf},
                                                                            {"head", &head},
                                                                            {"hhea", &T.Hhea},
                                                                            {"hmtx", &T.Hmtx},
                                                                            {"loca", &loca},
                                                                            {"maxp", &T.Maxp}}};
    std::string file;
    Put32(file, 0x00010000);
    Put16(file, unsigned(tables.size()));
    Put16(file, 64); // searchRange for 6 tables
    // This and the values around it follow from six tables: the largest power of two within 6 is
    // 4, so 4 * 16 = 64, log2(4) = 2 and 96 - 64 = 32. Another table would need them worked out
    // again.
    Put16(file, 2);
    Put16(file, unsigned(tables.size()) * 16 - 64);
    std::size_t offset = 12 + tables.size() * 16;
    for (const auto& [tag, data] : tables) {
        file.append(tag, 4);
        Put32(file, CheckSum(*data));
        Put32(file, uint32_t(offset));
        Put32(file, uint32_t(data->size()));
        // Rounded up just as the data is padded below: head takes 54 bytes in the directory but 56
        // in the file.
        offset += (data->size() + 3) / 4 * 4;
    }
    std::size_t headAt = 0;
    for (const auto& [tag, data] : tables) {
        if (data == &head) headAt = file.size();
        file += *data;
        while (file.size() % 4)
            file += '\0';
    }
    // Chosen so that the finished file sums to 0xB1B0AFBA; the unsigned subtraction may wrap.
    const uint32_t adjustment = 0xB1B0AFBA - CheckSum(file);
    Set16(file, headAt + HeadCheckSum, adjustment >> 16);
    Set16(file, headAt + HeadCheckSum + 2, adjustment & 0xFFFF);
    return file;
}
