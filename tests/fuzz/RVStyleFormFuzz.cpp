// Fuzz target of the style sheet form's reader: every input is read as a
// style sheet from a component stream; a style sheet read must write
// again, and what it writes must read back and write the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "richtext/engine/formats/rvf/RVStyleForm.h"

namespace {
[[noreturn]] void StyleFinding(const char* What, const AnsiString& Detail = {}) {
    std::fprintf(stderr, "finding: %s %s\n", What, Detail.c_str());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    std::unique_ptr<TRVStyle> style;
    try {
        style = ReadStyleForm(bytes);
    } catch (const EReadError&) {
        return 0;
    }
    try {
        std::string written = WriteStyleForm(style.get());
        style.reset();
        std::unique_ptr<TRVStyle> again = ReadStyleForm(written);
        if (WriteStyleForm(again.get()) != written)
            StyleFinding("a style sheet read back writes other bytes");
    } catch (const Exception& e) {
        StyleFinding("what was read does not write and read back", e.Message);
    }
    return 0;
}
