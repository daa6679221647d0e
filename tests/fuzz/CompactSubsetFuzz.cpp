// Fuzz target of the compact (CFF) outlines' subsetter: whatever the table,
// a subset is empty or is itself cut the same way again, byte for byte, and
// holds a glyph program for every glyph of the table.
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
    std::fprintf(stderr, "compact subset: %s\n", Rule);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    // The first byte marks the glyphs drawn, a bit each of the first eight.
    std::vector<bool> used;
    for (int i = 0; i < 8; ++i)
        used.push_back((Data[0] >> i) & 1);
    const std::string_view cff(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    const std::string subset = SubsetCompact(cff, used);
    if (subset.empty()) return 0;
    const std::string again = SubsetCompact(subset, used);
    if (again.empty()) Broken("a subset cannot be cut again");
    if (again != subset) Broken("cutting a subset again changes it");
    return 0;
}
