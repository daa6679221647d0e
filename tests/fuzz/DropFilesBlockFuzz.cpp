// Fuzz target of the file-drop block reader: every input is read as a
// CF_HDROP block; the names must come from inside the block, none empty,
// and a block written from the names read back gives the same names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/gui/DropFiles.h"

namespace {

[[noreturn]] void Finding(const char* What) {
    std::fprintf(stderr, "finding: %s\n", What);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const TBytes block(Data, Data + Size);
    std::vector<AnsiString> names = FileNamesFromDropBlock(block);
    std::size_t total = 0;
    for (const AnsiString& name : names) {
        if (name.empty()) Finding("an empty name");
        total += name.size() + 1;
    }
    // UTF-16 names grow to at most three bytes a unit as UTF-8.
    if (total > 2 * Size) Finding("names longer than the block");
    bool hasZero = false;
    for (const AnsiString& name : names)
        for (char c : name)
            hasZero |= c == 0;
    if (hasZero) Finding("a zero inside a name");
    if (FileNamesFromDropBlock(DropBlock(names)) != names) Finding("written names read back differently");
    return 0;
}
