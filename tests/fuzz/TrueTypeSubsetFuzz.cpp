// Fuzz target of the TrueType subsetter: whatever tables a face gives, the
// subset is empty or a font file whose tables lie inside it, whose glyph
// count is the face's, and whose glyphs not kept are empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/PdfFontFile.h"

namespace {

[[noreturn]] void Broken(const char* Rule) {
    std::fprintf(stderr, "truetype subset: %s\n", Rule);
    std::abort();
}

unsigned Be16(std::string_view S, std::size_t At) {
    return At + 2 <= S.size() ? unsigned(uint8_t(S[At])) << 8 | uint8_t(S[At + 1]) : 0;
}
uint32_t Be32(std::string_view S, std::size_t At) {
    return uint32_t(Be16(S, At)) << 16 | Be16(S, At + 2);
}

// The input: each table with a two-byte length before it, in the order of
// the fields; what is left marks the glyphs drawn, a bit each.
TTrueTypeTables SplitTables(std::string_view& Bytes) {
    TTrueTypeTables t;
    for (std::string* table : {&t.Head, &t.Hhea, &t.Maxp, &t.Loca, &t.Glyf, &t.Hmtx, &t.Os2, &t.Post}) {
        const std::size_t n = std::min<std::size_t>(Be16(Bytes, 0), Bytes.size() >= 2 ? Bytes.size() - 2 : 0);
        if (Bytes.size() < 2) break;
        table->assign(Bytes.substr(2, n));
        Bytes.remove_prefix(2 + n);
    }
    return t;
}

std::string_view TableIn(std::string_view File, const char* Tag) {
    const unsigned count = Be16(File, 4);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t record = 12 + std::size_t(i) * 16;
        if (File.substr(record, 4) != std::string_view(Tag, 4)) continue;
        const uint32_t at = Be32(File, record + 8), size = Be32(File, record + 12);
        if (at > File.size() || size > File.size() - at) Broken("a table lies outside the file");
        return File.substr(at, size);
    }
    Broken("a table is missing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    const TTrueTypeTables tables = SplitTables(bytes);
    std::vector<bool> used;
    for (std::size_t i = 0; i < bytes.size() * 8; ++i)
        used.push_back((uint8_t(bytes[i / 8]) >> (i % 8)) & 1);
    const TTrueTypeInfo info = ReadTrueTypeInfo(tables);
    for (uint32_t g = 0; info.Valid && g < uint32_t(info.GlyphCount) && g < 64; ++g)
        (void)TrueTypeAdvance(tables, g);
    const std::string file = SubsetTrueType(tables, used);
    if (file.empty()) return 0;
    if (!info.Valid) Broken("a subset of a face without metrics");
    TTrueTypeTables back;
    back.Head = std::string(TableIn(file, "head"));
    back.Hhea = std::string(TableIn(file, "hhea"));
    back.Maxp = std::string(TableIn(file, "maxp"));
    back.Hmtx = std::string(TableIn(file, "hmtx"));
    back.Loca = std::string(TableIn(file, "loca"));
    back.Glyf = std::string(TableIn(file, "glyf"));
    const TTrueTypeInfo read = ReadTrueTypeInfo(back);
    if (!read.Valid || read.GlyphCount != info.GlyphCount) Broken("the subset's glyph count differs");
    if (back.Loca.size() != std::size_t(info.GlyphCount + 1) * 4) Broken("the subset's locations are short");
    for (std::size_t g = 0; g < std::size_t(info.GlyphCount); ++g) {
        const uint32_t a = Be32(back.Loca, g * 4), b = Be32(back.Loca, g * 4 + 4);
        if (b < a || b > back.Glyf.size()) Broken("a glyph lies outside its table");
        if (g < used.size() && !used[g] && b != a) Broken("a glyph not drawn was kept");
    }
    return 0;
}
