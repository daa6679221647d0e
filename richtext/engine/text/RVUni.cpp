// Item text operations, conversions through the code-page service, charset
// tables, measuring, display text and the line-breaking rule; the classes
// of characters come from ICU's Unicode data.
#include "richtext/engine/text/RVUni.h"

#include <algorithm>
#include <cstring>
#include <unicode/uchar.h>
#include <vector>

#include "platform/canvas/InputLocale.h"
#include "platform/canvas/TextPlacement.h"
#include "platform/win/CodePages.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVErrors.h"

// Works on item text, which sits in an AnsiString as code-page bytes or, when Options has
// ioUnicodeText, as UTF-16 units with the low byte first. The item functions count characters from
// 1 and edit the bytes directly; measuring, caret placement and drawing first widen the text
// through RVItemTextToWide and then ask the canvas. Zero-width characters get no room there, so
// widths, carets and clipping agree. Line breaking sorts characters into classes with ICU and
// looks neighbours up in one table. ShownSpecialCharacters is shared state that
// AdjustTextForDisplay reads for soft hyphens.
TRVSpecialCharacters ShownSpecialCharacters =
    sscSpace | sscNonBreakingSpace | sscParagraphMark | sscSoftHyphen;

namespace {

bool IsUnicode(TRVItemOptions Options) {
    return Options & ioUnicodeText;
}

// Raw UTF-16 has two bytes per unit; UnitAt reads both without a check, so odd lengths have to be
// stopped here first.
void CheckRawLength(const AnsiString& Raw) {
    if (Raw.size() % 2 != 0) RaiseUnicodeError();
}

// The bytes of a 1-based character range of Text, clipped to the text.
std::pair<std::size_t, std::size_t> ByteRange(const AnsiString& Text, int Index, int Count, bool Unicode) {
    std::size_t unit = Unicode ? 2 : 1;
    if (Index < 1) {
        // The part of the range before the first character is cut from the count: Index -1 with
        // Count 4 means characters -1..2 and becomes Index 1 with Count 2.
        Count += Index - 1;
        Index = 1;
    }
    if (Count <= 0) return {0, 0};
    std::size_t start = std::size_t(Index - 1) * unit;
    // A start past the end is moved to the end with no length, because substr and erase throw for
    // a position beyond the text.
    if (start >= Text.size()) return {Text.size(), 0};
    std::size_t length = std::min(std::size_t(Count) * unit, Text.size() - start);
    return {start, length};
}

char16_t UnitAt(const AnsiString& Raw, std::size_t Index) {
    // The casts to uint8_t matter: a signed char from 0x80 up would spread its sign into the high
    // byte.
    return char16_t(uint8_t(Raw[2 * Index]) | uint8_t(Raw[2 * Index + 1]) << 8);
}

// The row is the class before a possible break and the column the class after it, in the same
// order as the rows, so the values of TRVLineBreakClass must keep that order. 0 allows a break, 1
// allows it when spaces stand between the two, and 2 forbids it.
const uint8_t kPairs[20][20] = {
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}, // OP
    {0, 2, 1, 1, 2, 2, 2, 2, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // CL
    {2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1}, // QU
    {1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1}, // GL
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // NS
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // EX
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // SY
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // IS
    {1, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 2, 1}, // PR
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // PO
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1}, // NU
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1}, // AL
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1}, // ID
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1}, // IN
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // HY
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1}, // BA
    {1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1}, // BB
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 1}, // B2
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1}, // ZW
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1}, // CM
};

// Right edges of the characters of Text drawn one after the other.
std::vector<int> RightEdges(TCanvas& Canvas, std::u16string_view Text) {
    std::vector<int> right(Text.size());
    GetTextAdvancesW(Canvas, Text, right.data());
    int x = 0;
    // Turns widths into running sums in place: 5, 0, 7 becomes 5, 5, 12.
    for (int& r : right)
        r = x += r;
    return right;
}

} // namespace

// ---------------------------------------------------------------- item text

int ItemTextLength(const AnsiString& Text, TRVItemOptions Options) {
    // Counts storage units: a surrogate pair counts as two, and so does a two-byte character of a
    // code page.
    return IsUnicode(Options) ? int(Text.size() / 2) : int(Text.size());
}

AnsiString ItemTextCopy(const AnsiString& Text, int From, int Count, TRVItemOptions Options) {
    auto [start, length] = ByteRange(Text, From, Count, IsUnicode(Options));
    return Text.substr(start, length);
}

// An index outside the text gives false, so callers may ask about the neighbours of the first and
// last characters. A non-breaking space does not count as a space.
bool IsSpaceCharAt(const AnsiString& Text, int Index, TRVItemOptions Options) {
    if (Index < 1 || Index > ItemTextLength(Text, Options)) return false;
    if (IsUnicode(Options)) return UnitAt(Text, std::size_t(Index - 1)) == u' ';
    return Text[std::size_t(Index - 1)] == ' ';
}

void DeleteCharsAt(AnsiString& Text, int Index, int Count, TRVItemOptions Options) {
    auto [start, length] = ByteRange(Text, Index, Count, IsUnicode(Options));
    Text.erase(start, length);
}

void InsertCharsAt(const AnsiString& Piece, AnsiString& Text, int Index, TRVItemOptions Options) {
    std::size_t unit = IsUnicode(Options) ? 2 : 1;
    // An index below 1 inserts at the start and one past the end appends. Piece goes in as bytes,
    // so it must be in the same form as Text.
    std::size_t at = Index < 1 ? 0 : std::min(std::size_t(Index - 1) * unit, Text.size());
    Text.insert(at, Piece);
}

// ---------------------------------------------------------------- conversions

AnsiString AnsiToRawUnicode(unsigned CodePage, const AnsiString& Ansi) {
    if (Ansi.empty()) return AnsiString();
    return WideToRawUnicode(RVCodePageToWide(CodePage, Ansi));
}

AnsiString RawUnicodeToAnsi(unsigned CodePage, const AnsiString& Raw) {
    if (Raw.empty()) return AnsiString();
    return RVWideToCodePage(CodePage, RawUnicodeToWide(Raw));
}

std::string AnsiToUtf8(unsigned CodePage, const AnsiString& Ansi) {
    if (Ansi.empty()) return std::string();
    return WideToUtf8(RVCodePageToWide(CodePage, Ansi));
}

// Raises for an odd number of bytes; an empty string gives an empty result.
WideString RawUnicodeToWide(const AnsiString& Raw) {
    CheckRawLength(Raw);
    WideString wide(Raw.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = UnitAt(Raw, i);
    return wide;
}

AnsiString WideToRawUnicode(std::u16string_view Wide) {
    AnsiString raw(Wide.size() * 2, '\0');
    for (std::size_t i = 0; i < Wide.size(); ++i) {
        raw[2 * i] = char(Wide[i] & 0xFF);
        raw[2 * i + 1] = char(Wide[i] >> 8);
    }
    return raw;
}

// Count is in 16-bit units and not in bytes; the buffer must hold 2 * Count bytes.
void SwapByteOrder(void* Buffer, int Count) {
    auto* bytes = static_cast<uint8_t*>(Buffer);
    for (int i = 0; i < Count; ++i)
        std::swap(bytes[2 * i], bytes[2 * i + 1]);
}

// Count is in units here too, so passing the mark moves the pointer by 2 and the count by 1. Both
// are the caller's own variables, and text without a mark leaves them as they are.
void SkipUnicodeByteOrderMark(uint8_t*& Buffer, int& Count) {
    if (Count <= 0) return;
    unsigned unit = unsigned(Buffer[0]) | unsigned(Buffer[1]) << 8;
    if (unit == 0xFEFF) {
        Buffer += 2;
        --Count;
    } else if (unit == 0xFFFE) {
        // The mark reads as 0xFFFE when its bytes stand high byte first, and so does the text
        // after it. That text is swapped in the caller's buffer, which must therefore be writable.
        Buffer += 2;
        --Count;
        SwapByteOrder(Buffer, Count);
    }
}

const char16_t* FindWideChar(const char16_t* Buffer, char16_t Ch, int Count) {
    for (int i = 0; i < Count; ++i)
        if (Buffer[i] == Ch) return Buffer + i;
    return nullptr;
}

bool CanConvertUnicodeToCodePage(unsigned, const AnsiString&) {
    return false;
}

AnsiString KeyboardAnsiToRawUnicode(const AnsiString& Ansi) {
    // The layer hands typed characters over in the program's code page,
    // whatever the input language; other characters come as UTF-16.
    return AnsiToRawUnicode(RVProgramCodePage, Ansi);
}

// ---------------------------------------------------------------- code pages

unsigned CharsetToCodePage(int Charset) {
    // The Mac and OEM sets are the system's own Mac and OEM code pages.
    if (Charset == 77) return 2;
    // 1 stands for the system's OEM code page here, as 2 does for the Mac one; the remaining
    // charsets go to CharsetCodePage.
    return Charset == 255 ? 1 : CharsetCodePage(Charset);
}

// The results are language identifiers as MakeLangId builds them. The charsets listed with 0 get
// no language, and an unlisted charset gives 1024, which is MakeLangId(0, 1).
int CharsetToLanguage(int Charset) {
    switch (Charset) {
    case 0:
        return 1033;
    case 128:
        return 1041;
    case 129:
        return 1042;
    case 130:
        return 2066;
    case 134:
        return 2052;
    case 136:
        return 1028;
    case 161:
        return 1032;
    case 162:
        return 1055;
    case 163:
        return 1066;
    case 177:
        return 1037;
    case 204:
        return 1049;
    case 222:
        return 1054;
    case 1:
    case 178:
    case 186:
    case 238:
        return 0;
    default:
        return 1024;
    }
}

int MakeLangId(int PrimaryLanguage, int SubLanguage) {
    // The primary language takes the low 10 bits: 25 with sublanguage 1 gives 1024 + 25 = 1049.
    return (SubLanguage << 10) | PrimaryLanguage;
}

int MakeLocaleId(int LanguageId, int SortId) {
    // The mask keeps a language value wider than 16 bits from running into the sort order above
    // it.
    return (SortId << 16) | (LanguageId & 0xFFFF);
}

int LanguageToLocale(int PrimaryLanguage) {
    return MakeLocaleId(MakeLangId(PrimaryLanguage, 1), 0);
}

// The program's own language when the input method names none it knows.
unsigned GetKeyboardCodePage() {
    int language = 0;
    unsigned codePage = 0;
    return InputLanguage(language, codePage) ? codePage : RVProgramCodePage;
}

int GetKeyboardLanguage() {
    int language = 0;
    unsigned codePage = 0;
    // The fallback 0x0419 is 1049, the value CharsetToLanguage gives for charset 204.
    return InputLanguage(language, codePage) ? language : 0x0419;
}

// ---------------------------------------------------------------- measuring

bool IsZeroWidthChar(char16_t Ch) {
    // U+200B is also the filler for the further bytes of a multi-byte character, so giving it no
    // width makes such a character count once.
    return Ch == 0x200B || Ch == 0x200D || Ch == 0x2060;
}

// Advances must have room for one value per unit of Text and is left untouched when Text is empty.
// The canvas's widths are corrected before they are added up, so the sum matches the array.
int GetTextAdvancesW(TCanvas& Canvas, std::u16string_view Text, int* Advances) {
    if (Text.empty()) return 0;
    Canvas.CharAdvances(Text, Advances);
    int sum = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (IsZeroWidthChar(Text[i])) Advances[i] = 0;
        sum += Advances[i];
    }
    return sum;
}

int GetTextWidthW(TCanvas& Canvas, std::u16string_view Text) {
    // Texts up to this length are measured in a buffer on the stack, which saves an allocation for
    // each short piece.
    constexpr std::size_t Short = 256;
    if (Text.size() <= Short) {
        int advances[Short];
        return GetTextAdvancesW(Canvas, Text, advances);
    }
    std::vector<int> advances(Text.size());
    return GetTextAdvancesW(Canvas, Text, advances.data());
}

void RVItemTextToWide(const AnsiString& Text, TRVItemOptions Options, unsigned CodePage, WideString& Out) {
    if (!IsUnicode(Options)) {
        RVCodePageToWidePerByte(CodePage, Text, Out);
        return;
    }
    // Checked before Out grows, so a failure leaves Out as it was.
    CheckRawLength(Text);
    // Unicode text is added after what Out already holds.
    std::size_t at = Out.size();
    Out.resize(at + Text.size() / 2);
    for (std::size_t i = 0; i < Text.size() / 2; ++i)
        Out[at + i] = UnitAt(Text, i);
}

WideString RVItemTextToWide(const AnsiString& Text, TRVItemOptions Options, unsigned CodePage) {
    WideString out;
    RVItemTextToWide(Text, Options, CodePage, out);
    return out;
}

int GetItemTextWidth(const AnsiString& Text, TCanvas& Canvas, TRVItemOptions Options, unsigned CodePage) {
    return GetTextWidthW(Canvas, RVItemTextToWide(Text, Options, CodePage));
}

void GetTextExtentEx(TCanvas& Canvas, const AnsiString& Text, int MaxWidth, int& Fit, int* Positions,
                     TRVItemOptions Options, unsigned CodePage) {
    std::vector<int> right = RightEdges(Canvas, RVItemTextToWide(Text, Options, CodePage));
    Fit = 0;
    // Stops at the first character whose right edge lies beyond MaxWidth; an edge exactly on it
    // still fits. Widths 10, 10, 10 with MaxWidth 25 give Fit = 2 and positions 10 and 20.
    // Positions may be null, and entries from Fit on are not written.
    while (Fit < int(right.size()) && right[std::size_t(Fit)] <= MaxWidth) {
        if (Positions) Positions[Fit] = right[std::size_t(Fit)];
        ++Fit;
    }
}

namespace {

// The canvas's placement of Text, zero-width characters taking no room;
// false when its width is not within a pixel of ExpectedWidth (the text
// was laid out otherwise) or the font has no height.
bool PlaceText(TCanvas& Canvas, std::u16string_view Text, int ExpectedWidth, TTextPlacement& Placement) {
    Canvas.CharacterPlacement(Text, Placement);
    int width = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (IsZeroWidthChar(Text[i])) Placement.Advances[i] = 0;
        width += Placement.Advances[i];
    }
    // The canvas's own total would still count the zero-width characters, so it is replaced by the
    // corrected sum.
    Placement.Width = width;
    // Empty text gets height 0 and so makes the function return false.
    const int height = Text.empty() ? 0 : Canvas.TextMetrics().tmHeight;
    return std::abs(width - ExpectedWidth) <= 1 && height >= 1;
}

} // namespace

bool GetTextCaretPositions(TCanvas& Canvas, const AnsiString& Text, int* Positions, TRVItemOptions Options,
                           unsigned CodePage, int ExpectedWidth) {
    int length = ItemTextLength(Text, Options);
    // Positions needs one entry more than there are characters: entry k is the caret after k
    // characters, entry 0 the one before the first. On failure the entries stay at -1.
    std::fill(Positions, Positions + length + 1, -1);
    const WideString wide = RVItemTextToWide(Text, Options, CodePage);
    TTextPlacement placement;
    if (!PlaceText(Canvas, wide, ExpectedWidth, placement)) return false;
    // The placement has one entry per unit of the wide text, so a shorter conversion must limit
    // the loop.
    length = std::min(length, int(wide.size()));
    // A caret stands before a character on its reading side: the right
    // edge of a right-to-left one.
    bool gap = false;
    int x = 0;
    for (int j = 0; j < length; ++j) {
        // Order lists character indexes from left to right on screen, while Positions is indexed
        // in reading order. Two right-to-left characters of widths 10 and 8 come as 1, 0: the
        // first step sets Positions[2] = 0, the second Positions[1] = 8 and Positions[0] = 8 + 10
        // = 18.
        const int p = placement.Order[std::size_t(j)];
        if (p < 0 || p >= length) {
            gap = true;
            continue;
        }
        const int w = placement.Advances[std::size_t(p)];
        if (placement.RightToLeft[std::size_t(p)]) {
            Positions[p + 1] = x;
            if (p == 0) Positions[0] = x + w;
        } else {
            // After a left-to-right character the caret stands one pixel past its right edge:
            // widths 10 and 8 give 0, 11, 19.
            Positions[p + 1] = x + w + 1;
            if (p == 0) Positions[0] = x;
        }
        x += w;
    }
    // Characters without a usable place in Order still hold -1 and take the caret of the one
    // before them. Going upwards lets a row of them all take the same value.
    if (gap)
        for (int k = 0; k <= length; ++k)
            if (Positions[k] < 0) Positions[k] = k > 0 ? Positions[k - 1] : 0;
    return true;
}

bool GetBiDiCharRange(TCanvas& Canvas, const AnsiString& Text, int Index, int Count, TRVItemOptions Options,
                      unsigned CodePage, int ExpectedWidth, int& Left, int& Right) {
    int length = ItemTextLength(Text, Options);
    // Count may be 0, which gives the single caret before Index. The check also keeps both lookups
    // below inside the array.
    if (Index < 1 || Count < 0 || Index + Count - 1 > length) return false;
    std::vector<int> positions(std::size_t(length) + 1);
    if (!GetTextCaretPositions(Canvas, Text, positions.data(), Options, CodePage, ExpectedWidth))
        return false;
    Left = positions[std::size_t(Index - 1)];
    Right = positions[std::size_t(Index + Count - 1)];
    // In right-to-left text the later caret lies further left: with carets 18, 8, 0 the first
    // character gives 18 and 8, returned as Left = 8 and Right = 18.
    if (Right < Left) std::swap(Left, Right);
    return true;
}

bool DrawBiDiTextPart(int X, int Y, int ExpectedWidth, int Height, const AnsiString& Text, TCanvas& Canvas,
                      int First, int Last, TRVItemOptions Options, unsigned CodePage) {
    const WideString wide = RVItemTextToWide(Text, Options, CodePage);
    TTextPlacement placement;
    if (!PlaceText(Canvas, wide, ExpectedWidth, placement)) return false;
    const int n = int(wide.size());
    // The cells of the characters First..Last, joined where they stand side
    // by side: the whole text is drawn clipped to each stretch.
    std::vector<TRect> stretches;
    int x = 0;
    for (int j = 0; j < n; ++j) {
        const int p = placement.Order[std::size_t(j)];
        const int w = placement.Advances[std::size_t(p)];
        // First and Last count from 1 and are both included. Neighbours in the text can be apart
        // on screen when directions mix, so one range may give several stretches.
        if (p + 1 >= First && p + 1 <= Last && w > 0) {
            if (!stretches.empty() && stretches.back().Right == X + x)
                stretches.back().Right += w;
            else
                stretches.push_back(Rect(X + x, Y, X + x + w, Y + Height));
        }
        x += w;
    }
    // Only this copy loses the zero-width characters. The loop above needed them in wide, since
    // First, Last and the placement count them.
    WideString shown = wide;
    std::erase_if(shown, IsZeroWidthChar);
    TBrush& brush = *Canvas.Brush();
    const TBrushStyle style = brush.Style();
    for (const TRect& r : stretches) {
        // Opaque: the stretch takes the brush, then the text over it.
        if (style != TBrushStyle::bsClear) Canvas.FillRect(r);
        brush.SetStyle(TBrushStyle::bsClear);
        Canvas.TextRect(r, X, Y, shown);
        // Put back after each stretch, so that the next FillRect has its brush and the caller
        // finds the canvas as it was.
        brush.SetStyle(style);
    }
    return true;
}

// ---------------------------------------------------------------- display text

char16_t RVUpperCase(char16_t Ch) {
    // ASCII is answered without asking ICU.
    if (Ch < 0x80) return Ch >= u'a' && Ch <= u'z' ? char16_t(Ch - 32) : Ch;
    // Half of a surrogate pair has no case of its own, so characters beyond U+FFFF keep theirs.
    if (Ch >= 0xD800 && Ch <= 0xDFFF) return Ch;
    UChar32 upper = u_toupper(Ch);
    // One unit has to stay one unit so that character indexes still match; a result that would
    // need a pair is dropped in favour of the original character.
    return upper <= 0xFFFF ? char16_t(upper) : Ch;
}

WideString AdjustTextForDisplay(std::u16string_view Text, bool AllCaps, bool EndsLine,
                                bool ShowSpecialCharacters, bool StripZeroWidth) {
    WideString wide(Text);
    if (AllCaps)
        for (char16_t& c : wide)
            c = RVUpperCase(c);
    // The caller's switch and the shared setting must both be on for soft hyphens to be shown.
    bool showHyphens = ShowSpecialCharacters && (ShownSpecialCharacters & sscSoftHyphen);
    std::size_t last = wide.size();
    // A soft hyphen that ends a line is drawn as a hyphen.
    if (EndsLine && !showHyphens && last > 0) --last;
    for (std::size_t i = 0; i < last; ++i)
        if (wide[i] == 0x00AD) wide[i] = showHyphens ? char16_t(0x00AC) : char16_t(0x200B);
    // Has to come last, because hidden soft hyphens have just become U+200B and go away here too.
    // Until this step the length equals that of Text.
    if (StripZeroWidth) std::erase_if(wide, IsZeroWidthChar);
    return wide;
}

// ---------------------------------------------------------------- line breaking

TRVLineBreakClass LineBreakClass(char16_t Ch) {
    // Classes of today's Unicode data folded to the twenty the pair table
    // knows: later splits go back to the class they came from.
    switch (u_getIntPropertyValue(UChar32(Ch), UCHAR_LINE_BREAK)) {
    case U_LB_OPEN_PUNCTUATION:
        return rvlbOP;
    case U_LB_CLOSE_PUNCTUATION:
    case U_LB_CLOSE_PARENTHESIS:
        return rvlbCL;
    case U_LB_QUOTATION:
        return rvlbQU;
    case U_LB_GLUE:
    case U_LB_WORD_JOINER:
        return rvlbGL;
    case U_LB_NONSTARTER:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
        return rvlbNS;
    case U_LB_EXCLAMATION:
        return rvlbEX;
    case U_LB_BREAK_SYMBOLS:
        return rvlbSY;
    case U_LB_INFIX_NUMERIC:
        return rvlbIS;
    case U_LB_PREFIX_NUMERIC:
        return rvlbPR;
    case U_LB_POSTFIX_NUMERIC:
        return rvlbPO;
    case U_LB_NUMERIC:
        return rvlbNU;
    // Hangul syllables and their parts are treated like ideographs, so a break between two of them
    // is allowed without a space.
    case U_LB_IDEOGRAPHIC:
    case U_LB_H2:
    case U_LB_H3:
    case U_LB_JL:
    case U_LB_JV:
    case U_LB_JT:
    case U_LB_E_BASE:
    case U_LB_E_MODIFIER:
        return rvlbID;
    case U_LB_INSEPARABLE:
        return rvlbIN;
    case U_LB_HYPHEN:
        return rvlbHY;
    case U_LB_BREAK_AFTER:
        return rvlbBA;
    case U_LB_BREAK_BEFORE:
        return rvlbBB;
    case U_LB_BREAK_BOTH:
        return rvlbB2;
    case U_LB_ZWSPACE:
        return rvlbZW;
    case U_LB_COMBINING_MARK:
    case U_LB_ZWJ:
    case U_LB_NEXT_LINE:
        return rvlbCM;
    default:
        return rvlbAL; // spaces, line ends, ambiguous, complex and unknown
    }
}

// Gives the raw table value; a 1 still needs a space between the two characters, which the caller
// has to check.
int LineBreakPair(TRVLineBreakClass Before, TRVLineBreakClass After) {
    return kPairs[Before][After];
}

// Searches backwards from Index, counted from 0, and returns the last character that stays before
// the break, or -1 if there is none. In "ab cd" with Index 4, "c" and "d" may not be parted; "b"
// and "c" give 1 with a space between, so the break is allowed and the result is 2, the space.
int CanBreakBetween(std::u16string_view Text, int Index, bool SkipSpaceAtIndex) {
    if (Index < 0 || Index >= int(Text.size())) return -1;
    auto at = [&](int i) { return Text[std::size_t(i)]; };
    if (at(Index) == u' ' && SkipSpaceAtIndex) {
        // The character before the space takes over as the end of the search, so in "ab cd " Index
        // 5 gives the same result as Index 4.
        --Index;
        if (Index <= 0) return -1;
    }
    TRVLineBreakClass after = LineBreakClass(at(Index));
    for (int i = Index - 1; i >= 0; --i) {
        // Spaces have no say in the pair: after keeps the class of the character that follows
        // them.
        if (at(i) == u' ') continue;
        TRVLineBreakClass before = LineBreakClass(at(i));
        int v = kPairs[before][after];
        // A value of 1 asks for a space; when the next character is none, the pair holds together.
        if (v == 1 && at(i + 1) != u' ') v = 2;
        if (v < 2) {
            // Spaces at the break stay with the part before it, so the next line does not begin
            // with them.
            while (i + 1 < Index && at(i + 1) == u' ')
                ++i;
            return i;
        }
        after = before;
    }
    return -1;
}
