// Reading and writing the block of a drop of files.
#include "platform/gui/DropFiles.h"

#include "platform/rtl/SysUtils.h"

// Converts between a list of file names and a block with a 20-byte header followed by
// zero-terminated names. Reading bounds every access by the block's size, so a bad offset gives no
// names and an unterminated last name is still returned.
std::vector<AnsiString> FileNamesFromDropBlock(const TBytes& Block) {
    std::vector<AnsiString> names;
    constexpr std::size_t header = 20;
    if (Block.size() < header) return names;
    uint32_t offset =
        uint32_t(Block[0]) | uint32_t(Block[1]) << 8 | uint32_t(Block[2]) << 16 | uint32_t(Block[3]) << 24;
    bool wide = Block[16] || Block[17] || Block[18] || Block[19];
    std::size_t at = offset;
    while (at < Block.size()) {
        AnsiString name;
        if (wide) {
            std::u16string units;
            // Takes two bytes at a time, low byte first; an odd last byte is ignored.
            for (; at + 1 < Block.size(); at += 2) {
                char16_t unit = char16_t(Block[at] | Block[at + 1] << 8);
                if (!unit) break;
                units.push_back(unit);
            }
            at += 2;
            name = WideToUtf8(units);
        } else {
            for (; at < Block.size() && Block[at]; ++at)
                name.push_back(char(Block[at]));
            ++at;
        }
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    return names;
}

TBytes DropBlock(const std::vector<AnsiString>& FileNames) {
    TBytes block(20, 0);
    // The offset's low byte; the wide flag stays 0. Names "a" and "bc" give 20 + 2 + 3 + 1 = 26
    // bytes.
    block[0] = 20;
    for (const AnsiString& name : FileNames) {
        block.insert(block.end(), name.begin(), name.end());
        block.push_back(0);
    }
    block.push_back(0);
    return block;
}
