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

// Answers -1 for anything but a digit, which callers use both to recognise hexadecimal text and to
// skip line breaks in it.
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
    // A segment starts with 0x80 and its type. Type 3 ends the file and has no length, so it is
    // tested before the six-byte header is required. A file that just stops after a segment is
    // taken too.
    while (at + 2 <= File.size() && uint8_t(File[at]) == 0x80) {
        const int type = uint8_t(File[at + 1]);
        if (type == 3) break;
        if (at + 6 > File.size()) return false;
        // The length is little-endian, unlike the numbers inside the encrypted part: 00 10 00 00
        // means 4096 bytes.
        const std::size_t size =
            std::size_t(uint8_t(File[at + 2])) | std::size_t(uint8_t(File[at + 3])) << 8 |
            std::size_t(uint8_t(File[at + 4])) << 16 | std::size_t(uint8_t(File[at + 5])) << 24;
        at += 6;
        // Compared with what remains rather than added to at, so a huge length cannot wrap round.
        if (size > File.size() - at) return false;
        const std::string_view data = File.substr(at, size);
        at += size;
        // part only rises: 0 in the clear text, 1 in the encrypted part, 2 in the trailer.
        // Neighbouring segments of one type are joined, and ASCII counts as trailer once binary
        // data has come. Binary data after the trailer, or an unknown type, refuses the file.
        if (type == 1 && part == 0)
            Font.Clear += data;
        else if (type == 2 && part <= 1)
            Font.Encrypted += data, part = 1;
        else if (type == 1)
            Font.Trailer += data, part = 2;
        else
            return false;
    }
    // A missing trailer is accepted; the other two parts are not optional.
    return !Font.Clear.empty() && !Font.Encrypted.empty();
}

// The plain form: the clear text to "eexec" and the line end after it, the
// encrypted part, then 512 zeros and "cleartomark".
bool SplitPlain(std::string_view File, TType1Font& Font) {
    const std::size_t eexec = File.find("eexec");
    if (eexec == std::string_view::npos) return false;
    std::size_t start = eexec + 5;
    // These characters stay with the clear text, since Clear is cut at start, and the encrypted
    // bytes begin right after them.
    while (start < File.size() &&
           (File[start] == '\r' || File[start] == '\n' || File[start] == ' ' || File[start] == '\t'))
        ++start;
    // Searched from the back, as the word belongs to the end of the file. Without it, or if it
    // only stands before the encrypted part, the trailer is looked for at the file's end.
    std::size_t end = File.rfind("cleartomark");
    if (end == std::string_view::npos || end < start) end = File.size();
    // Back over the zeros and line ends of the trailer.
    std::size_t zeros = end;
    // The walk stops at start, so a file with nothing but zeros there yields an empty body, which
    // the last line refuses.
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
        // Digits are paired across line breaks, with high holding the first of a pair: "4F 3", a
        // line end and "A" give the bytes 4F 3A. A single digit left at the end is dropped.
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

// The starting keys the Type 1 format fixes for its two layers: one over the whole encrypted part,
// one over each glyph program inside it.
constexpr uint16_t EexecKey = 55665, CharStringKey = 4330;

// Each byte is XORed with the high byte of r, then r moves on with the encrypted byte. With the
// first key, 0xD971, a first byte of 0xD9 decrypts to 0. The random bytes at the front are
// decrypted too and stay in the result.
std::string Decrypt(std::string_view Data, uint16_t Key) {
    uint16_t r = Key;
    std::string out;
    out.reserve(Data.size());
    for (char c : Data) {
        const uint8_t cipher = uint8_t(c);
        out += char(cipher ^ (r >> 8));
        // The product fits in 32 unsigned bits, and only its low 16 are carried on; a wider r
        // would change every byte after this one.
        r = uint16_t((uint32_t(cipher) + r) * 52845u + 22719u);
    }
    return out;
}

// The inverse of Decrypt: r must move on with the byte written, not the plain one, for both to go
// through the same keys. No random bytes are put in front, so Plain must still have those it was
// decrypted with.
std::string Encrypt(std::string_view Plain, uint16_t Key) {
    uint16_t r = Key;
    std::string out;
    out.reserve(Plain.size());
    for (char c : Plain) {
        const uint8_t cipher = uint8_t(uint8_t(c) ^ (r >> 8));
        out += char(cipher);
        r = uint16_t((uint32_t(cipher) + r) * 52845u + 22719u);
    }
    return out;
}

// The standard encoding's names of the codes accented glyphs are made of.
const char* StandardName(int Code) {
    static const char* const ascii[] = {"space",       "exclam",
                                        "quotedbl",    "numbersign",
                                        "dollar",      "percent",
                                        "ampersand",   "quoteright",
                                        "parenleft",   "parenright",
                                        "asterisk",    "plus",
                                        "comma",       "hyphen",
                                        "period",      "slash",
                                        "zero",        "one",
                                        "two",         "three",
                                        "four",        "five",
                                        "six",         "seven",
                                        "eight",       "nine",
                                        "colon",       "semicolon",
                                        "less",        "equal",
                                        "greater",     "question",
                                        "at",          "A",
                                        "B",           "C",
                                        "D",           "E",
                                        "F",           "G",
                                        "H",           "I",
                                        "J",           "K",
                                        "L",           "M",
                                        "N",           "O",
                                        "P",           "Q",
                                        "R",           "S",
                                        "T",           "U",
                                        "V",           "W",
                                        "X",           "Y",
                                        "Z",           "bracketleft",
                                        "backslash",   "bracketright",
                                        "asciicircum", "underscore",
                                        "quoteleft",   "a",
                                        "b",           "c",
                                        "d",           "e",
                                        "f",           "g",
                                        "h",           "i",
                                        "j",           "k",
                                        "l",           "m",
                                        "n",           "o",
                                        "p",           "q",
                                        "r",           "s",
                                        "t",           "u",
                                        "v",           "w",
                                        "x",           "y",
                                        "z",           "braceleft",
                                        "bar",         "braceright",
                                        "asciitilde"};
    // The table starts at code 32, so 65 finds entry 33, "A". Codes 39 and 96 are the curved
    // quotes here, not the ASCII ones.
    if (Code >= 32 && Code <= 126) return ascii[Code - 32];
    switch (Code) {
    case 193:
        return "grave";
    case 194:
        return "acute";
    case 195:
        return "circumflex";
    case 196:
        return "tilde";
    case 197:
        return "macron";
    case 198:
        return "breve";
    case 199:
        return "dotaccent";
    case 200:
        return "dieresis";
    case 202:
        return "ring";
    case 203:
        return "cedilla";
    case 205:
        return "hungarumlaut";
    case 206:
        return "ogonek";
    case 207:
        return "caron";
    case 225:
        return "AE";
    case 232:
        return "Lslash";
    case 233:
        return "Oslash";
    case 234:
        return "OE";
    case 241:
        return "ae";
    case 245:
        return "dotlessi";
    case 248:
        return "lslash";
    case 249:
        return "oslash";
    case 250:
        return "oe";
    case 251:
        return "germandbls";
    // Codes not listed have no name here, and SubsetType1 then gives up the subset.
    default:
        return nullptr;
    }
}

// The base and accent codes of a glyph program made of two others (seac),
// or none.
bool AccentParts(std::string_view Program, int& Base, int& Accent) {
    // Only operands are followed, and no outline is drawn: numbers gather here until an operator
    // uses or clears them.
    std::vector<int64_t> stack;
    for (std::size_t i = 0; i < Program.size(); ++i) {
        const int v = uint8_t(Program[i]);
        if (v >= 32 && v <= 246) {
            // One byte covers -107 to 107; 139 stands for 0.
            stack.push_back(v - 139);
        } else if (v >= 247 && v <= 254) {
            if (++i >= Program.size()) return false;
            const int w = uint8_t(Program[i]);
            // Two bytes carry on from there: 247 0 is 108, 250 255 is 768 + 255 + 108 = 1131, and
            // 251 0 is -108.
            stack.push_back(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108);
        } else if (v == 255) {
            // Four more bytes hold a signed big-endian number. A program that ends inside any
            // number counts as having no parts.
            if (i + 4 >= Program.size()) return false;
            stack.push_back(int32_t(uint32_t(uint8_t(Program[i + 1])) << 24 |
                                    uint32_t(uint8_t(Program[i + 2])) << 16 |
                                    uint32_t(uint8_t(Program[i + 3])) << 8 | uint8_t(Program[i + 4])));
            i += 4;
        } else if (v == 12) {
            if (++i >= Program.size()) return false;
            // Operator 12 6 is seac; the last two of its operands are the codes of the base and
            // the accent, and those before them place the accent.
            if (uint8_t(Program[i]) == 6 && stack.size() >= 2) {
                Base = int(stack[stack.size() - 2]);
                Accent = int(stack.back());
                return true;
            }
            // Any other operator drops the numbers before it, so only those written after it can
            // be taken for codes.
            stack.clear();
        } else {
            stack.clear();
        }
    }
    return false;
}

// The names of the glyphs in the order of the CharStrings dictionary, and
// where each entry lies.
bool ReadGlyphNames(std::string_view Private, TType1Font& Font) {
    std::vector<std::string>& Names = Font.GlyphNames;
    std::size_t at = Private.find("/CharStrings");
    if (at == std::string_view::npos) return false;
    // Steps over the dictionary's declared size to where its entries start.
    at = Private.find("begin", at);
    if (at == std::string_view::npos) return false;
    at += 5;
    Font.EntriesBegin = at;
    auto skipSpace = [&] {
        while (at < Private.size() && IsSpace(Private[at]))
            ++at;
    };
    // Takes the characters up to the next space, or nothing at the end of the data. It must not be
    // used over a glyph's bytes, which may contain anything.
    auto token = [&] {
        skipSpace();
        const std::size_t from = at;
        while (at < Private.size() && !IsSpace(Private[at]))
            ++at;
        return Private.substr(from, at - from);
    };
    // An entry reads like "/A 120 RD", one space, 120 bytes, "ND". Running into the limit leaves
    // EntriesEnd at 0, so the check after the loop refuses the face.
    while (Names.size() < MaxGlyphs) {
        skipSpace();
        const std::size_t start = at;
        const std::string_view name = token();
        if (name.empty() || name == "end") {
            // The position of "end" itself, so that the text copied from here closes the
            // dictionary.
            Font.EntriesEnd = start;
            break;
        }
        if (name[0] != '/') return false;
        const std::string_view length = token();
        // Digits only, and at most nine of them, so the value fits even a 32-bit unsigned long.
        if (length.empty() ||
            !std::all_of(length.begin(), length.end(), [](char C) { return C >= '0' && C <= '9'; }) ||
            length.size() > 9)
            return false;
        const std::size_t n = std::strtoul(std::string(length).c_str(), nullptr, 10);
        token(); // RD or -|
        // Exactly one character is passed: the encrypted bytes may begin with a value that looks
        // like a space, and skipping it would shift the whole program.
        ++at;    // the one space before the bytes
        // The size is compared first, which keeps the subtraction from going below zero.
        if (n > Private.size() || at > Private.size() - n) return false;
        const std::size_t data = at;
        at += n;
        token(); // ND or |-
        Names.emplace_back(name.substr(1));
        // Added together with the name, so one index serves both lists. The span runs from the
        // slash to the end of the closing word; Data and Size mark the program alone.
        Font.Entries.push_back({start, at, data, n});
    }
    return !Names.empty() && Font.EntriesEnd > Font.EntriesBegin;
}

// The numbers after Key in the clear text, up to Count of them.
std::vector<double> NumbersAfter(std::string_view Clear, std::string_view Key, std::size_t Count) {
    std::vector<double> out;
    std::size_t at = Clear.find(Key);
    if (at == std::string_view::npos) return out;
    at += Key.size();
    // Copied because strtod needs a zero at the end, which a view does not promise. 200 characters
    // bound the search, and a zero byte in the text ends it early.
    const std::string rest(Clear.substr(at, std::min<std::size_t>(200, Clear.size() - at)));
    const char* p = rest.c_str();
    while (*p && out.size() < Count) {
        // Opening brackets are passed, closing ones stop the reading: "{-168 -218 1000 898}" gives
        // four numbers, and a fifth would not be found.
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

// Splits the file, decrypts its middle and reads the glyph entries, then the few numbers wanted.
// Each failure returns a new empty font, so half-filled parts never reach the caller.
TType1Font ReadType1Font(std::string_view File) {
    TType1Font font;
    const bool segmented = !File.empty() && uint8_t(File[0]) == 0x80;
    if (segmented ? !SplitSegments(File, font) : !SplitPlain(File, font)) return {};
    // Splitting by segments goes by their types alone, so the text itself is checked here for the
    // Type 1 mark and "eexec".
    if (font.Clear.find("%!") == std::string::npos || font.Clear.find("eexec") == std::string::npos)
        return {};
    // Kept whole in the font: the offsets in Entries, EntriesBegin and EntriesEnd count from its
    // first byte.
    font.Private = Decrypt(font.Encrypted, EexecKey);
    if (font.Private.size() < 4 || !ReadGlyphNames(font.Private, font)) return {};
    // The font engine numbers .notdef 0, trading places with the first.
    const auto notdef = std::find(font.GlyphNames.begin(), font.GlyphNames.end(), ".notdef");
    if (notdef == font.GlyphNames.end()) return {};
    // Entries and names must be swapped alike or they no longer match. Names A, B, .notdef become
    // .notdef, B, A, so Entries need no longer be in the file's order.
    std::iter_swap(font.Entries.begin(), font.Entries.begin() + (notdef - font.GlyphNames.begin()));
    std::iter_swap(font.GlyphNames.begin(), notdef);
    // This key stands in the encrypted part, the two below in the clear text. Without it the usual
    // 4 stays.
    const std::vector<double> lenIV = NumbersAfter(font.Private, "/lenIV", 1);
    if (!lenIV.empty()) font.LenIV = int(std::clamp(lenIV[0], -1.0, 64.0));
    // The box is taken only when all four numbers are there. They are limited while still doubles,
    // as converting one too large for an int is undefined.
    const std::vector<double> box = NumbersAfter(font.Clear, "/FontBBox", 4);
    if (box.size() == 4)
        for (std::size_t i = 0; i < 4; ++i)
            font.BBox[i] = int(std::clamp(box[i], -1e5, 1e5));
    const std::vector<double> angle = NumbersAfter(font.Clear, "/ItalicAngle", 1);
    if (!angle.empty()) font.ItalicAngle = std::clamp(angle[0], -90.0, 90.0);
    font.Valid = true;
    return font;
}

// Keep is a copy, so the marks added here stay here. A valid font has at least one glyph, so index
// 0 exists after the resize, and glyphs Keep did not reach count as not wanted.
std::string SubsetType1(const TType1Font& Font, std::vector<bool> Keep) {
    if (!Font.Valid) return {};
    Keep.resize(Font.GlyphNames.size());
    Keep[0] = true;
    // Accented glyphs made of two others keep both.
    for (std::size_t g = 0; g < Keep.size(); ++g) {
        if (!Keep[g]) continue;
        const TType1Font::TEntry& e = Font.Entries[g];
        // The programs in Private are still under their own encryption, with a key that starts
        // afresh for each glyph.
        std::string program = Decrypt(std::string_view(Font.Private).substr(e.Data, e.Size), CharStringKey);
        // The first LenIV bytes are filler, and read as a program they would pass for numbers and
        // operators.
        if (Font.LenIV > 0) program.erase(0, std::min(program.size(), std::size_t(Font.LenIV)));
        int base = 0, accent = 0;
        if (!AccentParts(program, base, accent)) continue;
        for (int code : {base, accent}) {
            const char* name = StandardName(code);
            // A part without a known name, or missing from the face, would leave the accented
            // glyph broken, so no subset is made at all.
            if (!name) return {};
            const auto part = std::find(Font.GlyphNames.begin(), Font.GlyphNames.end(), name);
            if (part == Font.GlyphNames.end()) return {};
            Keep[std::size_t(part - Font.GlyphNames.begin())] = true;
        }
    }
    // The entries kept, in the file's order.
    std::vector<const TType1Font::TEntry*> kept;
    for (std::size_t g = 0; g < Keep.size(); ++g)
        if (Keep[g]) kept.push_back(&Font.Entries[g]);
    // Index order differs from file order since .notdef changed places; Start restores it.
    std::sort(kept.begin(), kept.end(), [](auto* A, auto* B) { return A->Start < B->Start; });
    // Everything before the entries is copied as it stands, with the declared dictionary size.
    // That size may now exceed the entries kept, which PostScript allows, as it is only a
    // capacity.
    std::string plain = Font.Private.substr(0, Font.EntriesBegin);
    for (const TType1Font::TEntry* e : kept) {
        plain += '\n';
        // Copied with name, length and closing word, the program still encrypted, so neither the
        // length nor the glyph's key needs redoing.
        plain.append(Font.Private, e->Start, e->End - e->Start);
    }
    plain += '\n';
    plain.append(Font.Private, Font.EntriesEnd, std::string::npos);
    // The result is binary even where the file had hexadecimal.
    return Encrypt(plain, EexecKey);
}
