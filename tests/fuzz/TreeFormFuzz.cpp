// Fuzz target of the tree form's reader: every input is read as a string
// tree from a component stream; a tree read must be sound, write again, and
// what it writes must read back and write the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "controls/vtree/VirtualTreesCheck.h"
#include "controls/vtree/VirtualTreesFormStream.h"

namespace {
[[noreturn]] void Finding(const char* What, const AnsiString& Detail = {}) {
    std::fprintf(stderr, "finding: %s %s\n", What, Detail.c_str());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    std::unique_ptr<TVirtualStringTree> tree;
    try {
        tree = ReadTreeForm(bytes);
    } catch (const EReadError&) {
        return 0;
    }
    if (AnsiString fault = CheckTreeInvariants(*tree, true); !fault.empty())
        Finding("an unsound tree", fault);
    try {
        std::string written = WriteTreeForm(tree.get());
        tree.reset();
        std::unique_ptr<TVirtualStringTree> again = ReadTreeForm(written);
        if (WriteTreeForm(again.get()) != written) Finding("a tree read back writes other bytes");
    } catch (const Exception& e) {
        Finding("what was read does not write and read back", e.Message);
    }
    return 0;
}
