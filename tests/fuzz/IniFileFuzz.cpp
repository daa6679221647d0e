// Fuzz target of the ini text's reader: whatever the bytes, the sections it
// gives hold only names and values the writer can carry, and their text
// reads back to the same sections.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/IniFiles.h"

namespace {

[[noreturn]] void Broken(const char* Rule) {
    std::fprintf(stderr, "ini file: %s\n", Rule);
    std::abort();
}

bool Same(const TIniSections& A, const TIniSections& B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (A[i].Name != B[i].Name || A[i].Values != B[i].Values) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    const TIniSections sections = ParseIniText(bytes);
    // Every section and value the store holds can be written again.
    TMemIniFile store;
    try {
        for (const TIniSection& s : sections)
            for (const auto& [name, value] : s.Values)
                store.WriteString(s.Name, name, value);
    } catch (const Exception&) {
        Broken("a name or value read cannot be written");
    }
    const std::string text = WriteIniText(sections);
    // Each line written comes from a line of the input, which was at least
    // as long less its line end.
    if (text.size() > 3 * Size + 16) Broken("written text too large");
    if (!Same(ParseIniText(text), sections)) Broken("written text reads back to other sections");
    return 0;
}
