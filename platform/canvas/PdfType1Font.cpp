// Type 1 face files read for embedding: split into their clear, encrypted
// and trailing parts, and the glyph names read from the decrypted part.
#include "platform/canvas/PdfType1Font.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {
// No face in use has more glyphs; a file claiming more is damaged.
constexpr std::size_t MaxGlyphs = 65535;

bool IsSpace(char C) {
    return C == ' ' || C == '\r' || C == '\n' || C == '\t' || C == '\f' || C == '\0';
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// The parts of the segmented binary form: ASCII, binary, ASCII.
bool SplitSegments(std::string_view File, TType1Font& Font) {
    std::size_t at = 0;
    int part = 0;
    while (at + 2 <= File.size() && uint8_t(File[at]) == 0x80) {
        const int type = uint8_t(File[at + 1]);
        if (type == 3) break;
        if (at + 6 > File.size()) return false;
        const std::size_t size =
            std::size_t(uint8_t(File[at + 2])) | std::size_t(uint8_t(File[at + 3])) << 8 |
            std::size_t(uint8_t(File[at + 4])) << 16 | std::size_t(uint8_t(File[at + 5])) << 24;
        at += 6;
        if (size > File.size() - at) return false;
        const std::string_view data = File.substr(at, size);
        at += size;
        if (type == 1 && part == 0)
            Font.Clear += data;
        else if (type == 2 && part <= 1)
            Font.Encrypted += data, part = 1;
        else if (type == 1)
            Font.Trailer += data, part = 2;
        else
            return false;
    }
    return !Font.Clear.empty() && !Font.Encrypted.empty();
}

// The plain form: the clear text to "eexec" and the line end after it, the
// encrypted part, then 512 zeros and "cleartomark".
bool SplitPlain(std::string_view File, TType1Font& Font) {
    const std::size_t eexec = File.find("eexec");
    if (eexec == std::string_view::npos) return false;
    std::size_t start = eexec + 5;
    while (start < File.size() &&
           (File[start] == '\r' || File[start] == '\n' || File[start] == ' ' || File[start] == '\t'))
        ++start;
    std::size_t end = File.rfind("cleartomark");
    if (end == std::string_view::npos || end < start) end = File.size();
    // Back over the zeros and line ends of the trailer.
    std::size_t zeros = end;
    while (zeros > start && (File[zeros - 1] == '0' || IsSpace(File[zeros - 1])))
        --zeros;
    Font.Clear = std::string(File.substr(0, start));
    Font.Trailer = std::string(File.substr(zeros));
    const std::string_view body = File.substr(start, zeros - start);
    // Four hexadecimal digits first: the whole part is written so.
    const bool hex = body.size() >= 4 &&
                     std::all_of(body.begin(), body.begin() + 4, [](char C) { return HexDigit(C) >= 0; });
    if (!hex) {
        Font.Encrypted = std::string(body);
    } else {
        int high = -1;
        for (char c : body) {
            const int v = HexDigit(c);
            if (v < 0) continue;
            if (high < 0) {
                high = v;
            } else {
                Font.Encrypted += char(high << 4 | v);
                high = -1;
            }
        }
    }
    return !Font.Encrypted.empty();
}

std::string Decrypt(std::string_view Data) {
    uint16_t r = 55665;
    std::string out;
    out.reserve(Data.size());
    for (char c : Data) {
        const uint8_t cipher = uint8_t(c);
        out += char(cipher ^ (r >> 8));
        r = uint16_t((uint32_t(cipher) + r) * 52845u + 22719u);
    }
    return out.size() > 4 ? out.substr(4) : std::string();
}

// The names of the glyphs in the order of the CharStrings dictionary.
bool ReadGlyphNames(std::string_view Private, std::vector<std::string>& Names) {
    std::size_t at = Private.find("/CharStrings");
    if (at == std::string_view::npos) return false;
    at = Private.find("begin", at);
    if (at == std::string_view::npos) return false;
    at += 5;
    auto skipSpace = [&] {
        while (at < Private.size() && IsSpace(Private[at]))
            ++at;
    };
    auto token = [&] {
        skipSpace();
        const std::size_t from = at;
        while (at < Private.size() && !IsSpace(Private[at]))
            ++at;
        return Private.substr(from, at - from);
    };
    while (Names.size() < MaxGlyphs) {
        const std::string_view name = token();
        if (name.empty() || name == "end") break;
        if (name[0] != '/') return false;
        const std::string_view length = token();
        if (length.empty() ||
            !std::all_of(length.begin(), length.end(), [](char C) { return C >= '0' && C <= '9'; }) ||
            length.size() > 9)
            return false;
        const std::size_t n = std::strtoul(std::string(length).c_str(), nullptr, 10);
        token(); // RD or -|
        ++at;    // the one space before the bytes
        if (n > Private.size() || at > Private.size() - n) return false;
        at += n;
        token(); // ND or |-
        Names.emplace_back(name.substr(1));
    }
    return !Names.empty();
}

// The numbers after Key in the clear text, up to Count of them.
std::vector<double> NumbersAfter(std::string_view Clear, std::string_view Key, std::size_t Count) {
    std::vector<double> out;
    std::size_t at = Clear.find(Key);
    if (at == std::string_view::npos) return out;
    at += Key.size();
    const std::string rest(Clear.substr(at, std::min<std::size_t>(200, Clear.size() - at)));
    const char* p = rest.c_str();
    while (*p && out.size() < Count) {
        while (*p == ' ' || *p == '{' || *p == '[' || *p == '\t')
            ++p;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) break;
        out.push_back(v);
        p = end;
    }
    return out;
}
} // namespace

TType1Font ReadType1Font(std::string_view File) {
    TType1Font font;
    const bool segmented = !File.empty() && uint8_t(File[0]) == 0x80;
    if (segmented ? !SplitSegments(File, font) : !SplitPlain(File, font)) return {};
    if (font.Clear.find("%!") == std::string::npos || font.Clear.find("eexec") == std::string::npos)
        return {};
    if (!ReadGlyphNames(Decrypt(font.Encrypted), font.GlyphNames)) return {};
    // The font engine numbers .notdef 0, trading places with the first.
    const auto notdef = std::find(font.GlyphNames.begin(), font.GlyphNames.end(), ".notdef");
    if (notdef == font.GlyphNames.end()) return {};
    std::iter_swap(font.GlyphNames.begin(), notdef);
    const std::vector<double> box = NumbersAfter(font.Clear, "/FontBBox", 4);
    if (box.size() == 4)
        for (std::size_t i = 0; i < 4; ++i)
            font.BBox[i] = int(std::clamp(box[i], -1e5, 1e5));
    const std::vector<double> angle = NumbersAfter(font.Clear, "/ItalicAngle", 1);
    if (!angle.empty()) font.ItalicAngle = std::clamp(angle[0], -90.0, 90.0);
    font.Valid = true;
    return font;
}
