// String utilities: suffixes, parts, case-insensitive finding and splitting.
#include <gtest/gtest.h>

#include "util/JclBase.h"
#include "util/JclStrings.h"
#include "util/JvJCLUtils.h"

namespace {

// Checks the text helpers with literal inputs and exact results, one test per group of functions,
// with no state shared between tests. Items copies a string list into a vector so that a split
// result can be compared as a whole, including its empty entries. Positions passed to and returned
// by the search and word functions count from 1, and 0 stands for nothing found, while CopyCharsAt
// counts from 0. Functions that edit their argument, such as TrimAtNul and SplitToList, get a
// filled variable first, so that leftovers would show.
std::vector<AnsiString> Items(const TStrings& L) {
    std::vector<AnsiString> v;
    for (int i = 0; i < L.Count(); ++i)
        v.push_back(L.Strings(i));
    return v;
}

TEST(JclStringsTest, SuffixesPartsAndCounts) {
    EXPECT_EQ(EnsureSuffix("\\", "Software"), "Software\\");
    EXPECT_EQ(EnsureSuffix("\\", "Software\\"), "Software\\");
    EXPECT_EQ(EnsureSuffix("", "a"), "a");
    // The suffix comes first in the call. "bc" is merely the tail of "abc", not the whole of it,
    // so all three characters are appended.
    EXPECT_EQ(EnsureSuffix("abc", "bc"), "bcabc");
    EXPECT_EQ(LeftPart("abc", 2), "ab");
    EXPECT_EQ(LeftPart("abc", 9), "abc");
    EXPECT_EQ(LeftPart("abc", -1), "");
    // The start counts from 1: 2 leaves "bc", 0 is taken as the beginning, and 4, one past the
    // end, leaves nothing.
    EXPECT_EQ(RestFrom("abc", 2), "bc");
    EXPECT_EQ(RestFrom("abc", 0), "abc");
    EXPECT_EQ(RestFrom("abc", 4), "");
    // The length is given because the text has a NUL inside; without it the constructor would stop
    // after "ab" and the trim would have nothing to do.
    AnsiString t("ab\0cd", 5);
    TrimAtNul(t);
    EXPECT_EQ(t, "ab");
    EXPECT_EQ(NulTerminatedLength("abc"), 3u);
    EXPECT_EQ(NulTerminatedLength(nullptr), 0u);
    EXPECT_EQ(CountChar("a,b,,c", ','), 3);
    EXPECT_EQ(RepeatChar('x', 3), "xxx");
    EXPECT_EQ(RepeatChar('x', -2), "");
    EXPECT_EQ(DeleteAllChars("1 234 5", ' '), "12345");
}

TEST(JclStringsTest, FindTextNoCase) {
    struct Case {
        AnsiString Sub, Text;
        int Start, Expected;
    };
    // The hit at 6 follows the five characters of "Root\", and a start of 7 is already past it.
    // The Cyrillic hit at 5 counts one position per letter, so both texts must be in the
    // single-byte code page. An empty text on either side and a start of 0 find nothing.
    const Case cases[] = {
        {"%form_name%", "Root\\%FORM_NAME%\\x", 1, 6},
        {"%form_name%", "Root\\%FORM_NAME%\\x", 7, 0},
        {"Иван"_cp, "гр. ИВАНОВ"_cp, 1, 5},
        {"", "abc", 1, 0},
        {"a", "", 1, 0},
        {"b", "abc", 0, 0},
        {"abcd", "abc", 1, 0},
        {"c", "abc", 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTextNoCase(c.Sub, c.Text, c.Start), c.Expected) << c.Sub << " in " << c.Text;
}

TEST(JclStringsTest, SplitToList) {
    TStringList list;
    // This entry must be gone after the first split, which shows that the list is replaced and not
    // extended.
    list.Add("old");
    SplitToList("a,,b,", ",", list, false);
    EXPECT_EQ(Items(list), (std::vector<AnsiString>{"a", "b"}));
    // Keeping empty parts keeps the one between the two commas, but the separator at the end adds
    // no last empty part.
    SplitToList("a,,b,", ",", list, true);
    EXPECT_EQ(Items(list), (std::vector<AnsiString>{"a", "", "b"}));
    SplitToList("a::b", "::", list, false);
    EXPECT_EQ(Items(list), (std::vector<AnsiString>{"a", "b"}));
    SplitToList("", ",", list, true);
    EXPECT_EQ(list.Count(), 0);
    // A count other than zero would mean that a split began an update of the list without ending
    // it.
    EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(JclStringsTest, CopyCharsAtChecksItsBounds) {
    AnsiString dest = "......";
    // Both offsets count from 0: three characters from index 2, "cde", land on indexes 1 to 3.
    CopyCharsAt("abcdef", 2, dest, 1, 3);
    EXPECT_EQ(dest, ".cde..");
    // Index 1 plus 3 characters needs four in a source of three; in the next call 5 plus 2 exceeds
    // the six of the target. The target is compared afterwards to show that a refused copy changes
    // nothing.
    EXPECT_THROW(CopyCharsAt("abc", 1, dest, 0, 3), EJclError);
    EXPECT_THROW(CopyCharsAt("abc", 0, dest, 5, 2), EJclError);
    EXPECT_EQ(dest, ".cde..");
}

TEST(JvJCLUtilsTest, WordsTrimsAndReplacement) {
    const TSysCharSet comma{','};
    EXPECT_EQ(NthWord(2, "10,20,30,40", comma), "20");
    EXPECT_EQ(NthWord(5, "10,20,30,40", comma), "");
    // Separators in a row count as one gap, so the first word is "x" and the second starts at
    // position 6.
    EXPECT_EQ(NthWord(1, ",,x,,y", comma), "x");
    EXPECT_EQ(NthWordStart(2, ",,x,,y", comma), 6);
    EXPECT_EQ(NthWordStart(0, "a", comma), 0);
    // Only blanks are trimmed. The tab stops the trimming from the right, so the blank before it
    // stays too.
    EXPECT_EQ(TrimSpaces("  a b \t "), "a b \t");
    EXPECT_EQ(TrimLeadingSpaces("\t a"), "\t a");
    EXPECT_EQ(TrimTrailingSpaces("a  "), "a");
    // Replaced text is not searched again: the first "aa" becomes "a", the last "a" stays, and the
    // result is "aa" and not "a".
    EXPECT_EQ(ReplaceAllText("aaa", "aa", "a"), "aa");
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAllText("a.b.c", ".", "::"), "a::b::c");
}

TEST(JvJCLUtilsTest, NormalizeNumberText) {
    TFormatSettings ru;
    ru.DecimalSeparator = ',';
    ru.ThousandSeparator = ' ';
    TFormatSettings en;
    en.DecimalSeparator = '.';
    en.ThousandSeparator = ',';
    struct Case {
        AnsiString Text;
        // A reference, so ru and en have to be declared before the table and outlive it.
        const TFormatSettings& Settings;
        AnsiString Expected;
    };
    // Characters that belong to no number are dropped, a dot becomes the decimal separator under
    // ru, and a text without digits gets a 0, after its sign if it has one.
    const Case cases[] = {
        {"1 234.5", ru, "1234,5"}, {"", ru, "0"},          {"   ", ru, "0"},
        {"-", ru, "-0"},           {"1a2b,3", ru, "12,3"}, {"1,234.5", en, "1234.5"},
        {"+7", en, "+7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeNumberText(c.Text, c.Settings), c.Expected) << c.Text;
}

TEST(JvJCLUtilsTest, XorHexCoderRoundTrips) {
    const AnsiString texts[] = {"", "abc", AnsiString("\0\xFF\x10", 3), "Пароль"_cp};
    for (const AnsiString& key : {AnsiString(), AnsiString("k"), AnsiString("longer key")})
        for (const AnsiString& text : texts) {
            AnsiString code = XorHexEncode(key, text);
            EXPECT_EQ(code.size(), text.size() * 2);
            EXPECT_EQ(XorHexDecode(key, code), text);
        }
    EXPECT_EQ(XorHexEncode("", "AB"), "4142");
    EXPECT_EQ(XorHexDecode("", "4142"), "AB");
    // The three ways to fail: characters that are no hex digits, an odd number of digits, and a
    // blank in a digit's place.
    for (const AnsiString bad : {"41zz", "414", "4 "}) {
        EXPECT_THROW(XorHexDecode("", bad), EConvertError) << bad;
        // Filled beforehand to show that a failed decode clears the result.
        AnsiString text = "x";
        EXPECT_FALSE(TryXorHexDecode("k", bad, text)) << bad;
        EXPECT_EQ(text, "");
    }
}

TEST(JvJCLUtilsTest, IntegerVariantsAndRectangles) {
    for (uint16_t code : {2, 3, 16, 17, 18, 19})
        EXPECT_TRUE(VariantIsInteger(code)) << code;
    for (uint16_t code : {0, 4, 5, 11, 20, 21, 0x2003, 0x4003})
        EXPECT_FALSE(VariantIsInteger(code)) << code;
    EXPECT_TRUE(VariantIsInteger(Variant(5)));
    EXPECT_FALSE(VariantIsInteger(Variant(int64_t(1) << 40)));
    EXPECT_FALSE(VariantIsInteger(Variant(2.0)));
    // The edges are given in reverse order: 4 - 10 is -6, and the width is 6.
    EXPECT_EQ(AbsRectWidth(Rect(10, 0, 4, 0)), 6);
    EXPECT_EQ(AbsRectHeight(Rect(0, 3, 0, 10)), 7);
}

TEST(JvJCLUtilsTest, BitBltForwardCopiesABlock) {
    TBitmap source(4, 4), dest(6, 6);
    source.Canvas()->Brush()->SetColor(clRed);
    source.Canvas()->FillRect({0, 0, 4, 4});
    source.SetPixel(1, 1, clBlue);
    dest.Canvas()->Brush()->SetColor(clWhite);
    dest.Canvas()->FillRect({0, 0, 6, 6});
    EXPECT_FALSE(BitBltForward(dest.Canvas(), 0, 0, 2, 2, &source, 0, 0, 0x00EE0086)) << "only a plain copy";
    EXPECT_EQ(dest.Pixel(0, 0), ColorToRGB(clWhite));
    // Source pixel (1,1) goes to (3,2) and source pixel (2,2) to (4,3), so the blue dot must
    // appear at the block's top left corner.
    EXPECT_TRUE(BitBltForward(dest.Canvas(), 3, 2, 2, 2, &source, 1, 1, SRCCOPY));
    EXPECT_EQ(dest.Pixel(3, 2), ColorToRGB(clBlue));
    EXPECT_EQ(dest.Pixel(4, 3), ColorToRGB(clRed));
    EXPECT_EQ(dest.Pixel(5, 4), ColorToRGB(clWhite)) << "nothing beyond the block";
    EXPECT_EQ(dest.Pixel(2, 2), ColorToRGB(clWhite));
}

} // namespace
