// Text, number-text and rectangle helpers of the storage and controls.
#include "util/JvJCLUtils.h"

#include <algorithm>
#include <cstdlib>

#include "util/JclAnsiStrings.h"
#include "util/JclUnitVersioning.h"

// Small helpers for text, numbers, colourless hex codes and rectangles, which hold no state of
// their own. Word lookup finds a start position first and then cuts the word from it, and number
// texts are trimmed, have their separators unified and are then filtered. The hex functions turn
// bytes into digits under a repeating key and back; the throwing decoder is a wrapper round the
// one that returns false.
bool VariantIsInteger(uint16_t VarType) {
    switch (VarType) {
    case 2:
    case 3:
    case 16:
    case 17:
    case 18:
    case 19:
        return true;
    default:
        return false;
    }
}

bool VariantIsInteger(const Variant& V) {
    if (!V.IsInteger()) return false;
    int64_t v = V.AsInt64();
    // Covers the signed and the unsigned 32-bit range together: -1 and 4294967295 pass, 4294967296
    // does not.
    return v >= INT32_MIN && v <= int64_t(UINT32_MAX);
}

AnsiString ReplaceAllText(const AnsiString& Text, const AnsiString& Old, const AnsiString& New) {
    if (Old.empty()) return Text;
    AnsiString out = Text;
    ReplaceSubstrings(out, Old, New, ReplaceAll);
    return out;
}

AnsiString TrimLeadingSpaces(const AnsiString& Text) {
    // Only the space character is trimmed; tabs and line ends stay.
    std::size_t b = Text.find_first_not_of(' ');
    return b == AnsiString::npos ? AnsiString() : Text.substr(b);
}

AnsiString TrimTrailingSpaces(const AnsiString& Text) {
    std::size_t e = Text.find_last_not_of(' ');
    return e == AnsiString::npos ? AnsiString() : Text.substr(0, e + 1);
}

AnsiString TrimSpaces(const AnsiString& Text) {
    return TrimLeadingSpaces(TrimTrailingSpaces(Text));
}

// Positions count from 1, leaving 0 for no such word. In "a, b" with comma and space as
// delimiters, word 2 starts at 4.
int NthWordStart(int N, const AnsiString& Text, const TSysCharSet& Delimiters) {
    if (N <= 0) return 0;
    int count = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // A word starts where a delimiter or the start of the text comes before it, so a run of
        // delimiters separates only once and yields no empty words.
        bool starts = !Delimiters.count(Text[i]) && (i == 0 || Delimiters.count(Text[i - 1]));
        if (starts && ++count == N) return int(i) + 1;
    }
    return 0;
}

AnsiString NthWord(int N, const AnsiString& Text, const TSysCharSet& Delimiters) {
    int start = NthWordStart(N, Text, Delimiters);
    if (!start) return AnsiString();
    std::size_t end = std::size_t(start) - 1;
    while (end < Text.size() && !Delimiters.count(Text[end]))
        ++end;
    return Text.substr(std::size_t(start) - 1, end - std::size_t(start) + 1);
}

AnsiString NormalizeNumberText(const AnsiString& Text, const TFormatSettings& Settings) {
    const char d = Settings.DecimalSeparator, t = Settings.ThousandSeparator;
    AnsiString s = TrimSpaces(Text);
    // Thousand separators go first: with '.' for thousands and ',' for decimals, "1.234,5" becomes
    // "1234,5". When both are the same character, removing it would lose the decimal separator
    // too.
    if (d != t) s.erase(std::remove(s.begin(), s.end(), t), s.end());
    // A point or comma that has no role in these settings is taken as the decimal separator: with
    // ',' for decimals and a space for thousands, "1.5" becomes "1,5".
    if (d != '.' && t != '.')
        for (char& c : s)
            if (c == '.') c = d;
    if (d != ',' && t != ',')
        for (char& c : s)
            if (c == ',') c = d;
    AnsiString out;
    for (char c : s)
        if (c == '+' || c == '-' || (c >= '0' && c <= '9') || c == d || c == t) out += c;
    // The result is not empty: a text without usable characters gives "0", and a lone minus keeps
    // its sign as "-0".
    if (out.empty()) return "0";
    if (out == "-") return "-0";
    return out;
}

AnsiString NormalizeNumberText(const AnsiString& Text) {
    return NormalizeNumberText(Text, FormatSettings);
}

AnsiString XorHexEncode(const AnsiString& Key, const AnsiString& Text) {
    static const char digits[] = "0123456789abcdef";
    AnsiString out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(Text[i]);
        // The key repeats along the text, and an empty key leaves plain hexadecimal. Key "K" (4b)
        // and text "A" (41) give "0a".
        if (!Key.empty()) b ^= static_cast<unsigned char>(Key[i % Key.size()]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

namespace {
int Hex(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}
} // namespace

bool TryXorHexDecode(const AnsiString& Key, const AnsiString& Code, AnsiString& Text) {
    // Cleared at the start and filled only at the end, so a refused code leaves Text empty, not
    // half decoded. An empty code is valid and decodes to an empty text.
    Text.clear();
    if (Code.size() % 2) return false;
    AnsiString out;
    for (std::size_t i = 0; i < Code.size() / 2; ++i) {
        int hi = Hex(Code[2 * i]), lo = Hex(Code[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        unsigned char b = static_cast<unsigned char>(hi * 16 + lo);
        if (!Key.empty()) b ^= static_cast<unsigned char>(Key[i % Key.size()]);
        out += char(b);
    }
    Text = out;
    return true;
}

AnsiString XorHexDecode(const AnsiString& Key, const AnsiString& Code) {
    AnsiString text;
    if (!TryXorHexDecode(Key, Code, text))
        throw EConvertError(Format("'%s' is not a valid hexadecimal code", {Code}));
    return text;
}

int AbsRectWidth(const TRect& R) {
    // The absolute value gives a proper width for a rectangle whose left and right are swapped as
    // well.
    return std::abs(R.Right - R.Left);
}
int AbsRectHeight(const TRect& R) {
    return std::abs(R.Bottom - R.Top);
}

bool BitBltForward(TCanvas* Dest, int X, int Y, int Width, int Height, TBitmap* Source, int XSrc, int YSrc,
                   unsigned Rop) {
    // A missing canvas or bitmap is refused in the same way as another raster operation, before
    // anything is drawn.
    if (!Dest || !Source || Rop != SRCCOPY) return false;
    Dest->DrawBitmapPart(Bounds(X, Y, Width, Height), Source, Bounds(XSrc, YSrc, Width, Height));
    return true;
}

LIBRARY_UNIT_VERSION("util/JvJCLUtils.cpp", "1", "2026-12-10", "JvLib\\run")
