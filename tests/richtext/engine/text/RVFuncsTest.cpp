// HTML and RTF text helpers, stream output and the graphic helpers.
#include <gtest/gtest.h>

#include "platform/testing/TestCanvases.h"
#include "richtext/engine/text/RVErrors.h"
#include "richtext/engine/text/RVFuncs.h"
#include "richtext/engine/text/RVUni.h"

namespace {

// The helpers below take Unicode text as UTF-16 bytes held in an AnsiString, two bytes to a unit.
AnsiString Raw(std::u16string_view Wide) {
    return WideToRawUnicode(Wide);
}

// HTML collapses runs of spaces, so part of a run becomes &nbsp;. In these cases no two plain
// spaces touch, and the run ends in a plain one where the line can still wrap: five spaces give
// &nbsp;, space, &nbsp;, &nbsp;, space. A single space stays as it is.
TEST(HtmlTextTest, AnsiEscapes) {
    struct Case {
        AnsiString Text, Html;
    } cases[] = {
        {"a b", "a b"},
        {"a  b", "a&nbsp; b"},
        {"a   b", "a&nbsp;&nbsp; b"},
        {"a    b", "a&nbsp; &nbsp; b"},
        {"a     b", "a&nbsp; &nbsp;&nbsp; b"},
        {"<&>", "&lt;&amp;&gt;"},
        {"&amp;", "&amp;amp;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlEscapeAnsi(c.Text, false), c.Html) << c.Text;
    // With true the text counts as HTML already, so neither the tags nor the double space change.
    EXPECT_EQ(HtmlEscapeAnsi("<b>  x", true), "<b>  x");
}

// Here a space at either end of the text becomes &nbsp;, and in a double space it is the second
// one that changes, the reverse of the 8-bit version. The surrogate pair of U+1F600 has to come
// out as one reference, 128512, not as two.
TEST(HtmlTextTest, UnicodeEscapes) {
    struct Case {
        std::u16string Text;
        AnsiString Html;
        std::string Utf8;
    } cases[] = {
        {u" a b ", "&nbsp;a b&nbsp;", "&nbsp;a b&nbsp;"},
        {u"a  b", "a &nbsp;b", "a &nbsp;b"},
        {u"\u00E9<\u00A0", "&#233;&lt;&nbsp;", "\xC3\xA9&lt;&nbsp;"},
        {u"\U0001F600", "&#128512;", "\xF0\x9F\x98\x80"},
        {u"\u044F&", "&#1103;&amp;", "\xD1\x8F&amp;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlEscapeUnicode(Raw(c.Text), false), c.Html);
        EXPECT_EQ(HtmlEscapeUnicodeUtf8(Raw(c.Text), false), c.Utf8);
    }
    // The flag turns off the escaping of markup but not the encoding of characters: the tag passes
    // through, while the accented letter still becomes a reference or UTF-8 bytes.
    EXPECT_EQ(HtmlEscapeUnicode(Raw(u"<b>\u00E9"), true), "<b>&#233;");
    EXPECT_EQ(HtmlEscapeUnicodeUtf8(Raw(u"<b>\u00E9"), true), "<b>\xC3\xA9");
    // Three bytes are not a whole number of UTF-16 units, so the text is rejected.
    EXPECT_THROW(HtmlEscapeUnicode("abc", false), EZoroZudoError);
}

TEST(HtmlTextTest, SymbolFontEntities) {
    // Symbol font bytes map to the characters they show: "a" is alpha and the quote is the "for
    // all" sign. The degree byte and the digit pass through, while 0x80 and 0x01 produce nothing.
    EXPECT_EQ(SymbolTextToHtml("a\"\xB0\xC6\x80\x01Z1"), "&alpha;&forall;\xB0&empty;&Zeta;1");
    EXPECT_EQ(SymbolTextToHtml("J\xFE"), "&#977;/");
    // U+F061 is byte 0x61 in the private-use range that symbol fonts use, so it maps like "a".
    // U+0100 is outside that range and outside the byte range, and yields nothing.
    EXPECT_EQ(SymbolTextToHtmlW(Raw(u"\uF061b\u0100")), "&alpha;&beta;");
}

TEST(HtmlTextTest, ColoursAndAttributes) {
    // TColor keeps red in its lowest byte, while HTML writes red first, so the bytes are reversed
    // on output.
    EXPECT_EQ(ColorToHtml(clRed), "#ff0000");
    EXPECT_EQ(ColorToHtml(RGB(0x12, 0xAB, 0x0F), true), "\"#12ab0f\"");
    EXPECT_EQ(ColorToHtml(clNone), "");
    // A system colour is resolved to its actual value before it is written.
    EXPECT_EQ(ColorToHtml(clWindowText), "#000000");
    EXPECT_EQ(ColorToHtmlOrTransparent(clNone), "transparent");
    EXPECT_EQ(ColorToHtmlOrTransparent(clBlue), "#0000ff");
    EXPECT_EQ(HtmlQuoteAttribute("\"x\"", rvhsXHTML), "\"x\"");
    EXPECT_EQ(HtmlQuoteAttribute("x", rvhsXHTML), "\"x\"");
    // A lone quote character does not count as a value that is already quoted, so it gets quotes
    // around it, unlike "x" with its own pair.
    EXPECT_EQ(HtmlQuoteAttribute("\"", rvhsXHTML), "\"\"\"");
    EXPECT_EQ(HtmlQuoteAttribute("x", 0), "x");
    EXPECT_EQ(HtmlBoolAttribute("noshade", rvhsXHTML), "noshade=\"noshade\"");
    EXPECT_EQ(HtmlBoolAttribute("noshade", 0), "noshade");
    EXPECT_EQ(HtmlIntAttribute(-3, rvhsXHTML), "\"-3\"");
    EXPECT_EQ(HtmlTagCloser(rvhsXHTML) + HtmlTagCloser(0), " /");
    // Byte 0xFF is U+044F in code page 1251, hence D1 8F in UTF-8. Without the UTF-8 option the
    // byte stays and just the backslash changes.
    EXPECT_EQ(FileNameToHtmlPath("a\\b\xFF", rvhsUTF8, 1251), "a/b\xD1\x8F");
    EXPECT_EQ(FileNameToHtmlPath("a\\b\xFF", 0, 1251), "a/b\xFF");
    EXPECT_EQ(CharsetToHtmlName(204), "Windows-1251");
    EXPECT_EQ(CharsetToHtmlName(99), "");
    // Sizes 1 to 6 reach up to 8, 10, 12, 14, 18 and 24 points. A value in between goes to the
    // next larger size, so 9 gives 2, and anything tried above 24 gives 7.
    struct SizeCase {
        int Points, Size;
    } sizes[] = {{8, 1}, {9, 2}, {10, 2}, {12, 3}, {14, 4}, {18, 5}, {24, 6}, {25, 7}};
    for (const SizeCase& c : sizes)
        EXPECT_EQ(HtmlFontSize(c.Points), c.Size) << c.Points;
    // The first argument picks the syntax and with it the replacements. For 1, double quotes
    // become single ones, since they would end the attribute; for 2, braces become underscores as
    // well; for 3, the text is returned bare.
    EXPECT_EQ(HintAttribute(1, "say \"hi\""), "title=\"say 'hi'\"");
    EXPECT_EQ(HintAttribute(1, "a<b>&c"), "title=\"a&lt;b&gt;&amp;c\"");
    EXPECT_EQ(HintAttribute(2, "a{b\""), "\\o \"a_b'\"");
    EXPECT_EQ(HintAttribute(3, "a\"b"), "a\"b");
    // An empty hint yields no attribute at all, not an empty title.
    EXPECT_EQ(HintAttribute(1, ""), "");
}

TEST(HtmlTextTest, MarkerFontCss) {
    TFont font;
    font.SetName("Arial");
    font.SetSize(8);
    font.SetStyle(fsBold | fsUnderline);
    font.SetColor(clRed);
    EXPECT_EQ(MarkerFontCss(font, true), "font-weight: bold; font-size: 8pt; font-family: 'Arial'; "
                                         "text-decoration: underline; color: #ff0000;");
    // The lower-case name is still recognised as the Symbol font. Its family is replaced by
    // Unicode fonts, since the marker's text is written as Unicode characters.
    font.SetName("symbol");
    font.SetStyle(fsItalic | fsUnderline | fsStrikeOut);
    EXPECT_EQ(MarkerFontCss(font, true),
              "font-style: italic; font-size: 8pt; font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', "
              "'Arial'; text-decoration: underline line-through; color: #ff0000;");
    font.SetStyle(0);
    // The false argument leaves out the family, and a plain style writes no weight, style or
    // decoration.
    EXPECT_EQ(MarkerFontCss(font, false), "font-size: 8pt; color: #ff0000;");
}

TEST(RtfTextTest, Escapes) {
    // The last flag chooses keywords such as \bullet; without it byte 0x95 is written as \'95. The
    // middle flag marks text that is RTF already, whose braces must stay unescaped.
    EXPECT_EQ(RtfEscapeAnsi("\x95\xA0\x01{a}\\\xFF", false, true), "\\bullet \\~\\'01\\{a\\}\\\\\\'ff");
    EXPECT_EQ(RtfEscapeAnsi("\x95{", true, false), "\\'95{");
    // The backslash is doubled once for the field syntax and again for RTF, which makes four. The
    // brace needs the RTF escape alone.
    EXPECT_EQ(RtfEscapeFieldInstruction("\\{"), "\\\\\\\\\\{");
    EXPECT_EQ(RtfSafeName("a{b}\\c\xFF"), "a_b__c\\'ff");
    // A bookmark name cannot hold the space or the hyphen, so both become underscores, while
    // non-ASCII bytes are written in hexadecimal.
    EXPECT_EQ(RtfBookmarkName("\xC8\xEC\xFF 1-a"), "\\'c8\\'ec\\'ff_1_a");
}

TEST(RtfTextTest, UnicodeText) {
    struct Case {
        std::u16string Text;
        unsigned CodePage;
        bool Duplicate, IsRtfCode;
        AnsiString Rtf;
    } cases[] = {
        {u"\u044F", 1251, true, false, "\\u1103 \\'ff"},
        {u"\u044F", 1251, false, false, "\\u1103 "},
        {u"\uF020", 1251, false, false, "\\u-4064 "},
        {u"\u65E5", 932, true, false, "\\uc2\\u26085 \\'93\\'fa\\uc1 "},
        {u"\u4E2D", 1251, true, false, "\\u20013 ?"},
        {u"a{\u2014\u00A0", 1251, true, false, "a\\{\\emdash \\~"},
        {u"a{\u2014", 1251, false, true, "a{\\u8212 "},
    };
    for (const Case& c : cases) {
        TRVMemoryStream stream;
        WriteRtfUnicodeText(stream, Raw(c.Text), c.CodePage, c.Duplicate, c.IsRtfCode);
        // The length is passed explicitly because the stream's memory is not null-terminated text.
        EXPECT_EQ(AnsiString(reinterpret_cast<char*>(stream.Memory()), std::size_t(stream.Size())), c.Rtf);
    }
}

TEST(TextHelpersTest, UrlsAndAddresses) {
    // Escaped line breaks stay escaped when the flag is false, and the cut "%2" at the end is
    // copied as it is.
    EXPECT_EQ(DecodeUrlEscapes("a%20b%0D%0a%25%2", false), "a b%0D%0a%%2");
    // Decoding makes a single pass: "%2541" becomes "%41" and is not decoded again to "A".
    EXPECT_EQ(DecodeUrlEscapes("a%20b%0D%0a%2541", true), "a b\r\n%41");
    EXPECT_EQ(DecodeUrlEscapes("%4g%41", false), "%4gA");
    EXPECT_FALSE(RVIsURL("www."));
    EXPECT_TRUE(RVIsURL("www.x"));
    EXPECT_TRUE(RVIsURL("MAILTO:a@b"));
    EXPECT_FALSE(RVIsURL("abc"));
    // The hook can accept text that the built-in rules refuse. It is global, so it must be cleared
    // below or it would affect later tests.
    RVIsURLHook = [](const AnsiString& Text) { return Text == "abc"; };
    EXPECT_TRUE(RVIsURL("abc"));
    RVIsURLHook = nullptr;
    EXPECT_TRUE(RVIsEmailAddress("a@b.c"));
    // The dot has to come after the at sign; one before it does not count.
    EXPECT_FALSE(RVIsEmailAddress("a.b@c"));
    EXPECT_FALSE(RVIsEmailAddress("ab.c"));
}

// Letters count like spreadsheet columns, with no zero digit: 1994 = 2 * 676 + 24 * 26 + 18, hence
// BXR. Three letters end at 26 + 676 + 17576 = 18278 and Roman numerals at 4999; larger values are
// written in decimal, which keeps the text short even for the largest int.
TEST(TextHelpersTest, CountersAreCapped) {
    struct Case {
        int Value;
        AnsiString Roman, Letters;
    } cases[] = {
        {-1, "?", ""},
        {0, "?", ""},
        {1, "I", "A"},
        {26, "XXVI", "Z"},
        {27, "XXVII", "AA"},
        {28, "XXVIII", "AB"},
        {702, "DCCII", "ZZ"},
        {703, "DCCIII", "AAA"},
        {1994, "MCMXCIV", "BXR"},
        {4000, "MMMM", "EWV"},
        {4999, "MMMMCMXCIX", "GJG"},
        {5000, "5000", "GJH"},
        {18278, "18278", "ZZZ"},
        {18279, "18279", "18279"},
        {2147483647, "2147483647", "2147483647"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntToRoman(c.Value), c.Roman) << c.Value;
        EXPECT_EQ(IntToLetters(c.Value), c.Letters) << c.Value;
    }
}

TEST(TextHelpersTest, StringsAndTags) {
    // A tab turns into a fixed number of spaces and does not advance to a tab stop, which would
    // need one space after "a" here.
    EXPECT_EQ(ExpandTabs("a\tb\t", 2), "a  b  ");
    EXPECT_EQ(ExpandTabsW(Raw(u"\tx"), 1), Raw(u" x"));
    AnsiString text;
    AppendWithSeparator(text, "a", ", ");
    // Empty text adds neither itself nor a separator, so no doubled comma appears before "b".
    AppendWithSeparator(text, "", ", ");
    AppendWithSeparator(text, "b", ", ");
    AppendWithSpace(text, "c");
    EXPECT_EQ(text, "a, b c");
    // Positions count from 1, so 0 is free to mean that the character is not among the first Count
    // ones.
    EXPECT_EQ(CharPosInBuffer("abcb", 'b', 4), 2);
    EXPECT_EQ(CharPosInBuffer("abcb", 'b', 1), 0);
    // The number 0 and the empty string both mean no tag and compare equal. Otherwise a number
    // does not match its own text.
    struct Case {
        TRVTag A, B;
        bool Equal;
    } tags[] = {{1, 1, true},
                {1, 2, false},
                {AnsiString("a"), AnsiString("a"), true},
                {AnsiString("a"), AnsiString("A"), false},
                {0, AnsiString(), true},
                {1, AnsiString("1"), false},
                {AnsiString(), AnsiString(), true}};
    for (const Case& c : tags)
        EXPECT_EQ(TagsAreEqual(c.A, c.B), c.Equal);
    TRVTag tag = AnsiString("x");
    TRVTag copy = DuplicateTag(tag);
    // Changing the original after the copy shows that the two share no string.
    std::get<AnsiString>(tag) += "y";
    EXPECT_EQ(std::get<AnsiString>(copy), "x");
}

TEST(GraphicHelpersTest, LengthsAndColours) {
    // 96 screen pixels make an inch, which is 600 device pixels across but 300 down, so the axes
    // must not be mixed up.
    TRVScreenDeviceResolution printer{96, 96, 600, 300, 0, 0};
    EXPECT_EQ(ScaleXToDevice(96, printer), 600);
    EXPECT_EQ(ScaleYToDevice(96, printer), 300);
    EXPECT_EQ(ScaleXToScreen(600, printer), 96);
    TRect r{600, 300, 1200, 600};
    ScaleRectToScreen(r, printer);
    EXPECT_EQ(r, (TRect{96, 96, 192, 192}));
    // With a left edge of 0 and an extent of 10, x = 10 is already outside; 9 is the last column.
    EXPECT_FALSE(PointInBounds(10, 0, 0, 0, 10, 5));
    EXPECT_TRUE(PointInBounds(9, 4, 0, 0, 10, 5));
    // The weights keep the three signs apart in one sum: -1 + 0 + 100 = 99.
    EXPECT_EQ(SignOf(-7) + SignOf(0) * 10 + SignOf(3) * 100, 99);
    // Rounds to the nearest integer: 2 gives 1.33 and so 1, 4 gives 2.67 and so 3, and negative
    // values mirror positive ones.
    for (auto [n, t] : {std::pair{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {-4, -3}, {0, 0}})
        EXPECT_EQ(TwoThirds(n), t) << n;
    for (auto [h, t] : {std::pair{22, 1}, {23, 2}, {37, 2}, {38, 3}})
        EXPECT_EQ(LineThicknessForHeight(h), t) << h;
    // Red weighs about 0.299 in the brightness: 0.299 * 255 = 76, or 0x4C in each channel of the
    // gray below.
    EXPECT_EQ(GrayLevel(clRed), 76);
    EXPECT_EQ(ColorToGray(clRed), TColor(0x4C4C4C));
    EXPECT_EQ(ColorToGray(clNone), clNone);
    // In black on white, text turns black unless it is white already, and clWindow must be
    // resolved first to be seen as white. clNone has to stay clNone, or a transparent background
    // would be painted. The colour mode returns system colours unresolved.
    struct Case {
        TColor Color;
        TRVColorMode Mode;
        TColor Text, Back;
    } cases[] = {
        {clBlue, rvcmBlackOnWhite, clBlack, clWhite},      {clWhite, rvcmBlackOnWhite, clWhite, clWhite},
        {clRed, rvcmBlackAndWhite, clBlack, clWhite},      {clNone, rvcmBlackAndWhite, clNone, clNone},
        {clBtnFace, rvcmPrinterColor, clSilver, clSilver}, {clWindowText, rvcmGrayScale, 0, 0},
        {clWindow, rvcmColor, clWindow, clWindow},         {clWindow, rvcmBlackOnWhite, clWhite, clWhite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyColorModeToTextColor(c.Color, c.Mode), c.Text) << std::hex << c.Color << " " << c.Mode;
        EXPECT_EQ(ApplyColorModeToBackColor(c.Color, c.Mode), c.Back) << std::hex << c.Color << " " << c.Mode;
    }
}

TEST(GraphicHelpersTest, StyledLinePatterns) {
    // Lines are centred on y = 5, so thickness 2 fills rows 4 and 5. Patterns 2 to 5 repeat dashes
    // and dots from Left, and the last piece is cut at Right: with a unit of 4, the third dash
    // starts at 8 and ends at 9 instead of 10.
    struct Case {
        int Pattern, Thickness, Left, Right, Unit;
        std::vector<AnsiString> Calls;
    } cases[] = {
        {0, 1, 0, 5, 0, {"Line 0,5-5,5 pen=0000FF"}},
        {0, 2, 0, 5, 0, {"Fill 0,4-5,6 brush=0000FF"}},
        {1, 1, 0, 5, 0, {"Fill 0,5-1,6 brush=0000FF", "Fill 2,5-3,6 brush=0000FF"}},
        {1, 3, 0, 9, 0, {"Ellipse 0,4-4,8"}},
        {2,
         1,
         0,
         9,
         4,
         {"Fill 0,5-2,6 brush=0000FF", "Fill 4,5-6,6 brush=0000FF", "Fill 8,5-9,6 brush=0000FF"}},
        {3,
         1,
         0,
         7,
         0,
         {"Fill 0,5-2,6 brush=0000FF", "Fill 3,5-5,6 brush=0000FF", "Fill 6,5-7,6 brush=0000FF"}},
        {4,
         1,
         0,
         7,
         0,
         {"Fill 0,5-2,6 brush=0000FF", "Fill 3,5-4,6 brush=0000FF", "Fill 5,5-7,6 brush=0000FF"}},
        {5,
         1,
         0,
         9,
         0,
         {"Fill 0,5-2,6 brush=0000FF", "Fill 3,5-4,6 brush=0000FF", "Fill 5,5-6,6 brush=0000FF",
          "Fill 7,5-9,6 brush=0000FF"}},
        {3, 0, 0, 2, 0, {"Fill 0,5-2,6 brush=0000FF"}}, // no thickness draws one pixel, not forever
    };
    for (const Case& c : cases) {
        TRecordingCanvas canvas;
        DrawStyledLine(canvas, clRed, c.Pattern, c.Thickness, c.Left, c.Right, 5, c.Unit);
        EXPECT_EQ(canvas.Log, c.Calls) << c.Pattern << "/" << c.Thickness;
    }
}

// A dotted underline on a 600 dpi printer: dashes of 2 screen pixels every
// 4, in the printer's pixels.
TEST(GraphicHelpersTest, StyledLinePatternsScaleToTheCanvas) {
    TRecordingCanvas printer(8, 11, 3, 600);
    // The scale is 600 / 96 = 6.25. The unit of 4 becomes 25 pixels and the dash of 2 becomes
    // 12.5, cut to 12. The dash at 50 would end at 62 and is clipped to 60.
    DrawStyledLine(printer, clRed, 2, 1, 0, 60, 5, 4);
    EXPECT_EQ(printer.Log,
              (std::vector<AnsiString>{"Fill 0,5-12,6 brush=0000FF", "Fill 25,5-37,6 brush=0000FF",
                                       "Fill 50,5-60,6 brush=0000FF"}));
}

// Just the Line variants, and OptLine when its flag is true, end the line. Text written without an
// ending is continued by the next call.
TEST(StreamOutputTest, LinesEndWithCrLf) {
    TRVMemoryStream stream;
    WriteText(stream, "a");
    WriteTextLine(stream, "b");
    WriteTextOptLine(stream, "c", false);
    WriteTextOptLine(stream, "d", true);
    EXPECT_EQ(AnsiString(reinterpret_cast<char*>(stream.Memory()), std::size_t(stream.Size())),
              "ab\r\ncd\r\n");
}

} // namespace
