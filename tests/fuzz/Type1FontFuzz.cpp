// Fuzz target of the Type 1 face reader: whatever the file, a face read has
// .notdef first, parts that came from the file, and a clear text that ends
// where the encrypted part begins.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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
    return 0;
}
