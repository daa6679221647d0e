// Type 1 face files: read in their plain and segmented forms, .notdef
// numbered first as the font engine numbers it, and cut down to the glyphs
// drawn with the letter and accent an accented glyph is made of.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas/PdfType1Font.h"

namespace {

// Each byte is XORed with the high byte of a running 16-bit key, and the key then advances from
// the cipher byte just written. A decoder must therefore start from the same key and read the
// bytes in order.
std::string Encrypted(const std::string& Plain, uint16_t Key) {
    std::string out;
    uint16_t r = Key;
    for (char c : Plain) {
        const uint8_t cipher = uint8_t(uint8_t(c) ^ (r >> 8));
        out += char(cipher);
        // The sum is widened to unsigned 32 bits so the product wraps without signed overflow; the
        // cast keeps the low 16 bits.
        r = uint16_t((uint32_t(cipher) + r) * 52845u + 22719u);
    }
    return out;
}

// A glyph program: four leading bytes, then the numbers and operators.
std::string Program(const std::vector<int>& Numbers, const std::string& Operators) {
    // Four bytes to match the /lenIV 4 that Face declares.
    std::string plain(4, '\0');
    for (int n : Numbers)
        plain += char(n + 139); // -107 to 107 take one byte
    return Encrypted(plain + Operators, 4330);
}

struct TGlyph {
    std::string Name, Program;
};

// A face of Glyphs in their order, .notdef not first.
std::string Face(const std::vector<TGlyph>& Glyphs, bool Segmented) {
    const std::string clear = "%!PS-AdobeFont-1.0: Tiny 001\n/FontBBox {-10 -200 900 800} readonly def\n"
                              "/ItalicAngle -12 def\ncurrentfile eexec\n";
    // With key 55665 (0xD971) the first zero byte becomes 0xD9, not a hex digit, so the part reads
    // as binary.
    std::string priv = std::string(4, '\0') +
                       "dup /Private 8 dict dup begin /lenIV 4 def end\n"
                       "2 index /CharStrings " +
                       std::to_string(Glyphs.size()) + " dict dup begin\n";
    // The length counts the encrypted program with its leading bytes. A reader has to go by it, as
    // the binary data may hold any byte, even a space or a slash.
    for (const TGlyph& g : Glyphs)
        priv += "/" + g.Name + " " + std::to_string(g.Program.size()) + " RD " + g.Program + " ND\n";
    priv += "end\nend\nmark currentfile closefile\n";
    // Glyph programs are encrypted twice: alone with 4330, then here with everything around them.
    const std::string body = Encrypted(priv, 55665);
    std::string trailer = "\n";
    for (int i = 0; i < 8; ++i)
        trailer += std::string(64, '0') + "\n";
    trailer += "cleartomark\n";
    if (!Segmented) return clear + body + trailer;
    auto segment = [](int Type, const std::string& Data) {
        std::string s = {char(0x80), char(Type)};
        // The length goes low byte first: 300 is written 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            s += char(Data.size() >> (8 * i));
        return s + Data;
    };
    return segment(1, clear) + segment(2, body) + segment(1, trailer) + "\x80\x03";
}

// A program made of A (65) and acute (194, two bytes): seac, 12 6.
std::string AccentedProgram() {
    std::string plain(4, '\0');
    for (int n : {0, 0, 0, 65})
        plain += char(n + 139);
    // 194 is past the one-byte limit of 107: 247 opens a two-byte number worth (247 - 247) * 256 +
    // 86 + 108.
    plain += char(247), plain += char(194 - 108);
    plain += "\x0C\x06";
    return Encrypted(plain, 4330);
}

const std::string Line = Program({0, 50}, "\x0D\x0E");
// Line must stay defined above, since these globals are initialized in order.
const std::vector<TGlyph> Glyphs = {
    {"A", Line}, {".notdef", Line}, {"acute", Line}, {"Aacute", AccentedProgram()}, {"B", Line},
};

TEST(PdfType1FontTest, ReadsBothFormsWithNotdefFirst) {
    for (bool segmented : {false, true}) {
        SCOPED_TRACE(segmented ? "segmented" : "plain");
        const TType1Font font = ReadType1Font(Face(Glyphs, segmented));
        ASSERT_TRUE(font.Valid);
        // Only .notdef moves; the others keep the file's order.
        EXPECT_EQ(font.GlyphNames, (std::vector<std::string>{".notdef", "A", "acute", "Aacute", "B"}));
        EXPECT_EQ(font.BBox, (std::array<int, 4>{-10, -200, 900, 800}));
        EXPECT_EQ(font.ItalicAngle, -12);
        EXPECT_EQ(font.Clear.substr(font.Clear.size() - 6), "eexec\n");
    }
    EXPECT_FALSE(ReadType1Font("%!PS-AdobeFont-1.0 no encrypted part").Valid);
}

TEST(PdfType1FontTest, ASubsetKeepsTheGlyphsDrawnAndWhatTheyAreMadeOf) {
    const TType1Font font = ReadType1Font(Face(Glyphs, false));
    ASSERT_TRUE(font.Valid);
    struct {
        const char* Name;
        // Indexed as GlyphNames, so entry 4 is B. The shorter list below leaves B out, and .notdef
        // stays though its entry is false.
        std::vector<bool> Keep;
        std::vector<std::string> Names;
    } cases[] = {
        {"B alone", {false, false, false, false, true}, {".notdef", "B"}},
        {"the accented glyph with its letter and accent",
         {false, false, false, true},
         {".notdef", "A", "acute", "Aacute"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string subset = SubsetType1(font, c.Keep);
        ASSERT_FALSE(subset.empty());
        // The subset replaces only the encrypted part, so it is read back between the original
        // clear text and trailer.
        const TType1Font read = ReadType1Font(font.Clear + subset + font.Trailer);
        ASSERT_TRUE(read.Valid);
        EXPECT_EQ(read.GlyphNames, c.Names);
    }
}

} // namespace
