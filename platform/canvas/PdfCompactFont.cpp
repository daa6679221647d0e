// Compact (CFF) outlines cut down for embedding: the programs of the glyphs
// not drawn emptied, the top dictionary's offsets moved to match.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/canvas/PdfFontFile.h"

namespace {
// Top dictionary operators whose operand is an offset into the table.
constexpr int OpCharset = 15, OpEncoding = 16, OpCharStrings = 17, OpPrivate = 18, OpSubrs = 19;
// Two-byte operators are held as one number, 0x0C00 plus the second byte, as ReadDict builds them:
// bytes 12 30 become 0x0C1E.
constexpr int OpRos = 0x0C1E, OpFdArray = 0x0C24, OpFdSelect = 0x0C25;
// A glyph program of this single byte ends at once and draws nothing.
constexpr char EndChar = 14;

// An INDEX at At: where its items lie, and where it ends.
struct TIndex {
    // Start and length of each item, the start counted from the beginning of the whole table
    // rather than of the INDEX.
    std::vector<std::pair<std::size_t, std::size_t>> Items;
    std::size_t End = 0;
};

// Returns nothing when any part would reach past the table, so callers may take substrings of the
// items without checking again.
std::optional<TIndex> ReadIndex(std::string_view Cff, std::size_t At) {
    if (At + 2 > Cff.size()) return std::nullopt;
    const std::size_t count = std::size_t(uint8_t(Cff[At])) << 8 | uint8_t(Cff[At + 1]);
    TIndex index;
    // An empty INDEX is its two count bytes alone, with no offset size and no offsets after them.
    if (count == 0) {
        index.End = At + 2;
        return index;
    }
    if (At + 3 > Cff.size()) return std::nullopt;
    const int offSize = uint8_t(Cff[At + 2]);
    if (offSize < 1 || offSize > 4) return std::nullopt;
    // Stored offsets count from 1, so data points one byte before the first item. With At 10, two
    // items and one-byte offsets, the offsets fill 13 to 15, data is 15 and the first item, at
    // offset 1, starts at 16.
    const std::size_t offsets = At + 3, data = offsets + (count + 1) * std::size_t(offSize) - 1;
    if (offsets + (count + 1) * std::size_t(offSize) > Cff.size()) return std::nullopt;
    auto offset = [&](std::size_t I) {
        std::size_t v = 0;
        for (int k = 0; k < offSize; ++k)
            v = v << 8 | uint8_t(Cff[offsets + I * std::size_t(offSize) + std::size_t(k)]);
        return v;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = offset(i), to = offset(i + 1);
        // Offsets must start at 1 or more and never fall, otherwise the length to - from would
        // wrap around to a huge unsigned number.
        if (from < 1 || to < from || data + to > Cff.size()) return std::nullopt;
        index.Items.push_back({data + from, to - from});
    }
    index.End = data + offset(count);
    return index;
}

// The count is written in two bytes, so Items must number at most 65535; the lists passed here are
// one dictionary or the glyphs of an INDEX that ReadIndex read.
std::string WriteIndex(const std::vector<std::string_view>& Items) {
    std::string out;
    out += char(Items.size() >> 8), out += char(Items.size());
    if (Items.empty()) return out;
    // Offsets take four bytes whatever the items' size, so an INDEX's length follows from its
    // count and contents alone: a single item of n bytes gives 2 + 1 + 8 + n.
    out += char(4);
    uint32_t at = 1;
    auto put = [&](uint32_t V) {
        for (int s : {24, 16, 8, 0})
            out += char(V >> s);
    };
    put(at);
    for (std::string_view item : Items)
        put(at += uint32_t(item.size()));
    for (std::string_view item : Items)
        out += item;
    return out;
}

// One operator of a dictionary with its operands' bytes and their values.
struct TDictEntry {
    int Op = 0;
    // A view into the table read, which must outlive the entry; it lets operands that need no
    // change be copied byte for byte.
    std::string_view Operands;
    std::vector<int64_t> Values;
};

// Operands come before their operator, so values gather until an operator byte closes the entry.
// Operands left at the end without an operator are dropped.
std::optional<std::vector<TDictEntry>> ReadDict(std::string_view Dict) {
    std::vector<TDictEntry> out;
    std::size_t start = 0, i = 0;
    std::vector<int64_t> values;
    while (i < Dict.size()) {
        const int b = uint8_t(Dict[i]);
        if (b <= 21) {
            int op = b;
            std::size_t next = i + 1;
            if (b == 12) {
                if (i + 1 >= Dict.size()) return std::nullopt;
                op = 0x0C00 | uint8_t(Dict[i + 1]);
                next = i + 2;
            }
            out.push_back({op, Dict.substr(start, i - start), values});
            values.clear();
            start = i = next;
        } else if (b == 28 || b == 29) {
            const std::size_t n = b == 28 ? 2 : 4;
            // The operand's last byte is at i + n, so that index itself must lie inside the
            // dictionary.
            if (i + n >= Dict.size()) return std::nullopt;
            int64_t v = 0;
            for (std::size_t k = 1; k <= n; ++k)
                v = v << 8 | uint8_t(Dict[i + k]);
            // The narrowing cast restores the sign: bytes FF FE after a 28 collect to 65534 and
            // become -2.
            values.push_back(b == 28 ? int16_t(v) : int32_t(v));
            i += n + 1;
        } else if (b == 30) {
            // A real: nibbles up to an end nibble; no offset is one.
            ++i;
            while (i < Dict.size() && (uint8_t(Dict[i]) & 0x0F) != 0x0F && (uint8_t(Dict[i]) >> 4) != 0x0F)
                ++i;
            if (i >= Dict.size()) return std::nullopt;
            ++i;
            // The zero only holds the real's place, so that the number of operands stays right;
            // its true bytes survive in Operands.
            values.push_back(0);
        } else if (b >= 32 && b <= 246) {
            // One byte covers -107 to 107: 32 gives -107, 139 gives 0.
            values.push_back(b - 139), ++i;
        } else if (b >= 247 && b <= 254) {
            if (i + 1 >= Dict.size()) return std::nullopt;
            const int w = uint8_t(Dict[i + 1]);
            // Two bytes cover 108 to 1131 and the same range below zero: 247 0 gives 108, 250 255
            // gives 768 + 255 + 108 = 1131, and 251 0 gives -108.
            values.push_back(b <= 250 ? (b - 247) * 256 + w + 108 : -(b - 251) * 256 - w - 108);
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Takes five bytes for any value, a marker and four bytes high byte first, so a changed offset
// never changes the dictionary's size.
void PutLong(std::string& Out, int64_t V) {
    Out += char(29);
    for (int s : {24, 16, 8, 0})
        Out += char(uint32_t(V) >> s);
}
} // namespace

// Glyph numbers stay as they were, because an unused glyph keeps its place with an empty program.
// An empty result means the table could not be cut down.
std::string SubsetCompact(std::string_view Cff, const std::vector<bool>& Used) {
    if (Cff.size() < 4) return {};
    const std::size_t headerSize = uint8_t(Cff[2]);
    const auto names = ReadIndex(Cff, headerSize);
    if (!names) return {};
    const auto tops = ReadIndex(Cff, names->End);
    if (!tops || tops->Items.size() != 1) return {};
    const auto strings = ReadIndex(Cff, tops->End);
    if (!strings) return {};
    const auto globals = ReadIndex(Cff, strings->End);
    if (!globals) return {};
    // Header, names, top dictionary, strings and global subroutines end here; an offset below this
    // would point into them and is refused.
    const std::size_t rest = globals->End;
    const auto dict = ReadDict(Cff.substr(tops->Items[0].first, tops->Items[0].second));
    if (!dict) return {};
    std::optional<TIndex> programs;
    std::size_t programsAt = 0;
    int seen = 0;
    for (const TDictEntry& e : *dict) {
        // Fonts keyed by CIDs reach their private dictionaries through further offsets that are
        // not moved here, so they are turned down.
        if (e.Op == OpRos || e.Op == OpFdArray || e.Op == OpFdSelect) return {};
        if (e.Op != OpCharStrings) continue;
        if (++seen > 1 || e.Values.size() != 1 || e.Values[0] < int64_t(rest) ||
            e.Values[0] >= int64_t(Cff.size()))
            return {};
        programs = ReadIndex(Cff, programsAt = std::size_t(e.Values[0]));
    }
    if (!programs || programs->Items.empty()) return {};
    std::vector<std::string_view> kept;
    static const char endChar[] = {EndChar};
    for (std::size_t g = 0; g < programs->Items.size(); ++g) {
        const auto [at, size] = programs->Items[g];
        // Glyph 0, the one shown for missing characters, is kept whatever Used says; glyphs past
        // the end of Used count as not drawn.
        const bool used = g == 0 || (g < Used.size() && Used[g]);
        kept.push_back(used ? Cff.substr(at, size) : std::string_view(endChar, 1));
    }
    const std::string newPrograms = WriteIndex(kept);
    // Negative when the programs shrink: from 4000 bytes to 1500 it is -2500.
    const int64_t programsDelta = int64_t(newPrograms.size()) - int64_t(programs->End - programsAt);
    // The new top dictionary: every offset in five bytes, so that its size
    // is known before the offsets are; what lay after the programs moves by
    // their change of size.
    auto topDict = [&](int64_t Delta) -> std::optional<std::string> {
        // Delta is the top dictionary's own growth, which shifts everything behind it. With Delta
        // 6 and programs 2500 bytes shorter, an offset of 5200 past the programs becomes 2706,
        // while one before them only gains 6.
        auto moved = [&](int64_t V) { return V + Delta + (V >= int64_t(programs->End) ? programsDelta : 0); };
        std::string out;
        for (const TDictEntry& e : *dict) {
            // Small values name predefined charsets (0 to 2) and encodings (0 and 1) instead of
            // places in the table, so they are copied unchanged.
            const bool offset = ((e.Op == OpCharset || e.Op == OpEncoding) && e.Values.size() == 1 &&
                                 e.Values[0] > (e.Op == OpCharset ? 2 : 1)) ||
                                e.Op == OpCharStrings;
            if (offset) {
                // Nothing else lies inside the programs.
                if (e.Values.size() != 1 || e.Values[0] < int64_t(rest) ||
                    e.Values[0] >= int64_t(Cff.size()) ||
                    (e.Op != OpCharStrings && e.Values[0] >= int64_t(programsAt) &&
                     e.Values[0] < int64_t(programs->End)))
                    return std::nullopt;
                PutLong(out, moved(e.Values[0]));
            } else if (e.Op == OpPrivate) {
                // Its subroutines lie after it, counted from it: the
                // programs must not lie between.
                if (e.Values.size() != 2 || e.Values[0] < 0 || e.Values[1] < int64_t(rest) ||
                    e.Values[1] + e.Values[0] > int64_t(Cff.size()))
                    return std::nullopt;
                const int64_t at = e.Values[1], end = at + e.Values[0];
                if (at < int64_t(programs->End) && end > int64_t(programsAt)) return std::nullopt;
                const auto own = ReadDict(Cff.substr(std::size_t(at), std::size_t(e.Values[0])));
                if (!own) return std::nullopt;
                // Before the programs, inside them, or after them: a private
                // dictionary after them whose subroutines are counted back
                // into or before them would point elsewhere once they shrink.
                auto side = [&](int64_t V) {
                    return V < int64_t(programsAt) ? 0 : V < int64_t(programs->End) ? 1 : 2;
                };
                // The private dictionary is copied as it stands, so the distance to its
                // subroutines must not change; that holds only when both lie on the same side of
                // the programs.
                for (const TDictEntry& p : *own)
                    if (p.Op == OpSubrs &&
                        (p.Values.size() != 1 || p.Values[0] < 0 || side(at + p.Values[0]) != side(at)))
                        return std::nullopt;
                // The size does not change but is still rewritten in the five-byte form, together
                // with the offset that does.
                PutLong(out, e.Values[0]);
                PutLong(out, moved(e.Values[1]));
            } else {
                out += e.Operands;
            }
            if (e.Op >= 0x0C00)
                out += char(12), out += char(e.Op & 0xFF);
            else
                out += char(e.Op);
        }
        return out;
    };
    // A first pass with no shift serves only to learn the size; the second pass has the same
    // length, since offsets take five bytes in both.
    const auto sized = topDict(0);
    if (!sized) return {};
    const int64_t delta = int64_t(WriteIndex({*sized}).size()) - int64_t(tops->End - names->End);
    const auto top = topDict(delta);
    if (!top) return {};
    std::string out(Cff.substr(0, names->End));
    out += WriteIndex({*top});
    // Strings, global subroutines and whatever else lies before the programs go over unchanged,
    // which is why one Delta fits all offsets there.
    out += Cff.substr(tops->End, programsAt - tops->End);
    out += newPrograms;
    out += Cff.substr(programs->End);
    return out;
}

// A table that cannot be read also answers true, so false is given only when the first top
// dictionary was read whole and holds no such operator.
bool CompactKeyedByCids(std::string_view Cff) {
    if (Cff.size() < 4) return true;
    const auto names = ReadIndex(Cff, uint8_t(Cff[2]));
    if (!names) return true;
    const auto tops = ReadIndex(Cff, names->End);
    if (!tops || tops->Items.empty()) return true;
    const auto dict = ReadDict(Cff.substr(tops->Items[0].first, tops->Items[0].second));
    return !dict ||
           std::any_of(dict->begin(), dict->end(), [](const TDictEntry& E) { return E.Op == OpRos; });
}
