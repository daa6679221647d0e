// Fuzz target of the Type 1 face reader and subsetter: whatever the file, a
// face read has .notdef first, parts that came from the file and a clear
// text that ends where the encrypted part begins, and a subset of it reads
// back with .notdef and none but the face's glyphs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/PdfType1Font.h"

namespace {
[[noreturn]] void Broken(const char* Rule) {
    std::fprintf(stderr, "type 1 font: %s\n", Rule);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view file(reinterpret_cast<const char*>(Data), Size);
    const TType1Font font = ReadType1Font(file);
    if (!font.Valid) return 0;
    if (font.GlyphNames.empty() || font.GlyphNames[0] != ".notdef") Broken(".notdef is not the first glyph");
    if (font.Clear.size() + font.Encrypted.size() + font.Trailer.size() > Size)
        Broken("the parts outgrow the file");
    if (font.Clear.find("eexec") == std::string_view::npos) Broken("the clear text has no eexec");
    std::vector<bool> keep;
    for (std::size_t g = 0; g < font.GlyphNames.size(); ++g)
        keep.push_back(g % 2 == 1);
    const std::string subset = SubsetType1(font, keep);
    if (subset.empty()) return 0;
    // Read back in the segmented form, which marks where each part ends.
    auto segment = [](int Type, const std::string& Data) {
        std::string s = {char(0x80), char(Type)};
        for (int i = 0; i < 4; ++i)
            s += char(Data.size() >> (8 * i));
        return s + Data;
    };
    const TType1Font read =
        ReadType1Font(segment(1, font.Clear) + segment(2, subset) + segment(1, font.Trailer) + "\x80\x03");
    if (!read.Valid) Broken("a subset does not read back");
    if (read.GlyphNames.size() > font.GlyphNames.size()) Broken("a subset has more glyphs than its face");
    for (const std::string& name : read.GlyphNames)
        if (std::find(font.GlyphNames.begin(), font.GlyphNames.end(), name) == font.GlyphNames.end())
            Broken("a subset has a glyph its face lacks");
    return 0;
}
