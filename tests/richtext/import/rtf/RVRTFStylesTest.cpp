// Text and paragraph styles of imported RTF: the style given, the closest
// existing one, and styles added when none is equal, with borders.
#include "RVRTFTestSupport.h"

namespace {

// Reads small RTF bodies into documents and checks which text and paragraph styles the items end
// up with. In most tests ReadWith joins Header, a body and the closing brace, optionally fills the
// style sheet, reads with one mode for text and paragraphs, and returns the document for its items
// to be looked up in the sheet. Header leaves its outermost group open, so whoever uses it must
// append the brace. It fixes the numbers the bodies rely on: \f0 is Arial, \f1 Courier New and
// \cf1 red, as the empty first entry of the colour table is \cf0.
const std::string Header =
    "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}";

// Reads Body into a document whose style sheet Prepare fills, with the modes.
TRVRTFReadResult ReadWith(const std::string& Body, TRVReaderStyleMode Mode,
                          const std::function<void(TRVStyle&)>& Prepare = nullptr) {
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TextStyleMode = options.ParaStyleMode = Mode;
    options.UnicodeMode = rvruNoUnicode;
    TRVRTFReadResult result;
    result.Document = std::make_unique<TRVRTFDocument>();
    // The sheet must be filled before the load, since the closest-match mode can only choose among
    // styles that are already there.
    if (Prepare) Prepare(*result.Document->Style);
    auto stream = StreamOf(Header + Body + "}");
    result.Code = options.LoadRTFFromStream(*stream, result.Document.get());
    // The invariant check does not stop the test: a failure is reported with the body, and the
    // result is still returned.
    EXPECT_EQ(CheckRTFDocumentInvariants(*result.Document), "") << Body;
    return result;
}

TEST(RVRTFStylesTest, AddedTextStylesAreSharedByEqualText) {
    // A and B state the same formatting separately, with \pard between them. D follows C without
    // \plain, so it keeps bold and red and changes only the size.
    TRVRTFReadResult r =
        ReadWith("\\caps\\f1\\fs28 A\\par \\pard\\caps\\f1\\fs28 B\\par\\pard\\plain\\b\\cf1 C\\par \\fs0 D",
                 rvrsAddIfNeeded);
    const TRVRTFDocument& d = *r.Document;
    ASSERT_EQ(d.ItemCount(), 4);
    EXPECT_EQ(d.GetItemStyle(0), d.GetItemStyle(1)) << "one new style for equal capitals";
    const TFontInfo& caps = TextStyleOf(d, 0);
    EXPECT_EQ(caps.FontName, "Courier New");
    // \fs counts half-points: 28 gives 14.
    EXPECT_EQ(caps.Size, 14);
    EXPECT_EQ(caps.StyleEx, rvfsAllCaps);
    EXPECT_FALSE(caps.Standard);
    const TFontInfo& bold = TextStyleOf(d, 2);
    EXPECT_EQ(bold.Style, TFontStyles(fsBold));
    EXPECT_EQ(bold.Color, RGB(255, 0, 0));
    EXPECT_EQ(TextStyleOf(d, 3).Size, 1) << "\\fs0 counts as size 1";
    // Without a font table the text keeps its formatting, in the sheet's
    // first font.
    TRVRTFReadResult plain = ReadChecked("{\\rtf1\\b a\\par\\i b}");
    EXPECT_EQ(TextStyleOf(*plain.Document, 0).Style, TFontStyles(fsBold));
    // \par ends the paragraph but not the character state, so the second text adds italic to the
    // bold of the first.
    EXPECT_EQ(TextStyleOf(*plain.Document, 1).Style, TFontStyles(fsBold | fsItalic));
    EXPECT_EQ(TextStyleOf(*plain.Document, 1).FontName, plain.Document->Style->TextStyles()[0]->FontName);
}

TEST(RVRTFStylesTest, AddedParagraphStylesAreSharedByEqualParagraphs) {
    // Paragraph words last past \par until \pard, so b repeats a's formatting without stating it,
    // and c is back to the defaults.
    TRVRTFReadResult r = ReadWith("\\keepn\\qc\\li720 a\\par b\\par\\pard c", rvrsAddIfNeeded);
    const TRVRTFDocument& d = *r.Document;
    EXPECT_EQ(d.GetItemPara(0), d.GetItemPara(1));
    const TParaInfo& p = ParaStyleOf(d, 0);
    EXPECT_EQ(p.Alignment, rvaCenter);
    // Indents come in twips and are kept in pixels, 15 twips each: 720 / 15 = 48.
    EXPECT_EQ(p.LeftIndent, 48);
    EXPECT_EQ(p.Options, TRVParaOptions(rvpaoKeepWithNext));
    EXPECT_EQ(d.GetItemPara(2), 0) << "a plain paragraph is the sheet's first style";
}

// Start and end indents (\lin, \rin) are the left and the right of a
// left-to-right paragraph and the right and the left of a right-to-left
// one, wherever \rtlpar stands; the later word for a side wins. Left and
// right indents stay on their sides.
TEST(RVRTFStylesTest, StartAndEndIndentsTakeTheirParagraphsSides) {
    // Left and Right are pixels, twips / 15. In "\rtlpar\ri360\lin720" the start is the right
    // side, so \lin overrides \ri there: 720 / 15 = 48 on the right and 0 on the left. With
    // \ltrpar after \lin720 the same indent ends up on the left, so a side cannot be settled while
    // the words are still coming.
    struct TCase {
        const char* Words;
        int Left, Right;
    } cases[] = {
        {"\\lin720", 48, 0},
        {"\\rin720", 0, 48},
        {"\\li360\\lin1080", 72, 0},
        {"\\lin1080\\li360", 24, 0},
        {"\\ri360\\rin1080", 0, 72},
        {"\\rin1080\\ri360", 0, 24},
        {"\\rtlpar\\lin720\\rin360", 24, 48},
        {"\\lin720\\rin360\\rtlpar", 24, 48},
        {"\\rtlpar\\lin720\\ltrpar", 48, 0},
        {"\\rtlpar\\ri360\\lin720", 0, 48},
        {"\\rtlpar\\lin720\\ri360", 0, 24},
        {"\\rtlpar\\li360\\ri240", 24, 16},
        {"\\lin720\\pard", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Words);
        // The space ends the last control word and is not part of the text.
        TRVRTFReadResult r = ReadWith(std::string(c.Words) + " a", rvrsAddIfNeeded);
        const TParaInfo& p = ParaStyleOf(*r.Document, 0);
        EXPECT_EQ(p.LeftIndent, c.Left);
        EXPECT_EQ(p.RightIndent, c.Right);
    }
}

TEST(RVRTFStylesTest, AddedBorderWidensTheParagraph) {
    TRVRTFReadResult r = ReadWith("\\brdrb\\brdrs\\brdrw15\\brsp40\\sa20 a", rvrsAddIfNeeded);
    const TParaInfo& p = ParaStyleOf(*r.Document, 0);
    EXPECT_EQ(p.Border().Style, rvbSingle);
    EXPECT_EQ(p.Border().Width, 1);
    // The last of the four flags is the bottom side, the one \brdrb turns on.
    EXPECT_TRUE(p.Border().VisibleBorders().IsEqualToValues(false, false, false, true));
    // The padding in whole pixels of its whole points (2 pt, 2.67 px), and
    // the space after past the padding and the line, as other word
    // processors lay it out: 20 + 40 + 15 twips.
    EXPECT_EQ(p.Border().BorderOffsets().Bottom, 2);
    // 20 + 40 + 15 = 75 twips, and 75 / 15 = 5 pixels.
    EXPECT_EQ(p.SpaceAfter, 5);
}

TEST(RVRTFStylesTest, BorderConversion) {
    // Width is the pixel width of one line. \brdrw30 gives 30 / 15 = 2; \brdrth doubles its 15
    // twips to reach 2; a hairline without a width still gets 1.
    struct TCase {
        const char* Words;
        TRVBorderStyle Style;
        int Width;
        int Internal;
    } cases[] = {
        {"\\brdrs\\brdrw30", rvbSingle, 2, 0},
        {"\\brdrth\\brdrw15", rvbSingle, 2, 0},
        {"\\brdrhair", rvbSingle, 1, 0},
        {"\\brdrdb\\brdrw30", rvbDouble, 2, 3},
        {"\\brdrtriple\\brdrw30", rvbTriple, 2, 3},
        {"\\brdrtnthsg\\brdrw60", rvbThickOutside, 2, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Words);
        // \brdrt selects the top side, and the border words after it apply to that side.
        TRVRTFReadResult r = ReadWith(std::string("\\brdrt") + c.Words + " a", rvrsAddIfNeeded);
        const TRVBorder& b = ParaStyleOf(*r.Document, 0).Border();
        EXPECT_EQ(b.Style, c.Style);
        EXPECT_EQ(b.Width, c.Width);
        // The gap between lines matters only for borders of several lines, so the zeros in the
        // single-line rows are not compared.
        if (c.Style != rvbSingle) {
            EXPECT_EQ(b.InternalWidth, c.Internal);
        }
    }
}

TEST(RVRTFStylesTest, ClosestStyles) {
    auto sheet = [](TRVStyle& S) {
        // The sheet is emptied first so that the indexes expected below are fixed: 0 plain, 1
        // bold, 2 bold with overline, 3 red Courier New.
        S.TextStyles().Clear();
        TFontInfo& plain = *S.TextStyles().Add();
        plain.FontName = "Arial";
        TFontInfo& bold = *S.TextStyles().Add();
        bold.FontName = "Arial";
        bold.Style = fsBold;
        TFontInfo& boldOverline = *S.TextStyles().Add();
        boldOverline.FontName = "Arial";
        boldOverline.Style = fsBold;
        // Size 12 equals the \fs24 of the first text, so this style matches in both weight and
        // size, and only the overline counts against it.
        boldOverline.Size = 12;
        boldOverline.StyleEx = rvfsOverline;
        TFontInfo& red = *S.TextStyles().Add();
        red.FontName = "Courier New";
        red.Color = RGB(255, 0, 0);
        S.ParaStyles().Clear();
        S.ParaStyles().Add();
        S.ParaStyles().Add()->Alignment = rvaRight;
    };
    TRVRTFReadResult r =
        ReadWith("\\b\\fs24 bold\\par\\qr\\plain\\f1\\cf1 red\\par\\pard\\plain{\\field{\\*\\fldinst "
                 "HYPERLINK \"x\"}{\\fldrslt link}}",
                 rvrsUseClosest, sheet);
    const TRVRTFDocument& d = *r.Document;
    EXPECT_EQ(d.GetItemStyle(0), 1) << "the overlined style of the right size scores a quarter";
    EXPECT_EQ(d.GetItemStyle(1), 3);
    // \qr picks the right-aligned paragraph style, the second one in the sheet.
    EXPECT_EQ(d.GetItemPara(1), 1);
    EXPECT_EQ(d.GetItemStyle(2), 0) << "no hypertext style: nothing scores";
    EXPECT_EQ(d.Style->TextStyles().Count(), 4) << "nothing is added";
    // A sheet of one style always gives it.
    r = ReadWith("\\b\\i\\fs50\\cf1 x", rvrsUseClosest, [](TRVStyle& S) {
        S.TextStyles().Clear();
        S.TextStyles().Add();
    });
    // The assignment to r above replaced the document that d refers to, so from here on the
    // document must be reached through r.
    EXPECT_EQ(r.Document->GetItemStyle(0), 0);
}

TEST(RVRTFStylesTest, SpecifiedStylesAndTheFilter) {
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TextStyleMode = options.ParaStyleMode = rvrsUseSpecified;
    options.SetTextStyleNo(1);
    options.SetParaStyleNo(0);
    TRVRTFDocument data;
    // The added style gets index 1, after the one a new document's sheet starts with, and that is
    // the number given to SetTextStyleNo.
    data.Style->TextStyles().Add()->Style = fsItalic;
    auto stream = StreamOf(Header + "\\b a\\par\\qc b}");
    ASSERT_EQ(options.LoadRTFFromStream(*stream, &data), rtf_ec_OK);
    // The specified style wins over the formatting in the RTF: the text asks for bold and gets the
    // italic style, and \qc below leaves the paragraph at style 0.
    EXPECT_EQ(data.GetItemStyle(0), 1);
    EXPECT_EQ(data.GetItemStyle(1), 1);
    EXPECT_EQ(data.GetItemPara(1), 0);
    // The filter keeps styles out of a closest match.
    TRVRTFReaderProperties closest;
    SetRtfDocumentReadOptions(closest);
    closest.TextStyleMode = rvrsUseClosest;
    closest.UnicodeMode = rvruNoUnicode;
    // This read without a filter is the control: it shows that the bold style would be chosen, so
    // the different result further down is due to the filter alone.
    TRVRTFDocument unfiltered;
    unfiltered.Style->TextStyles().Add()->Style = fsBold;
    stream = StreamOf(Header + "\\b a}");
    ASSERT_EQ(closest.LoadRTFFromStream(*stream, &unfiltered), rtf_ec_OK);
    EXPECT_EQ(unfiltered.GetItemStyle(0), 1);
    // Only text style 1 is refused; paragraph styles pass through the same callback and stay
    // allowed.
    closest.OnAllowUseStyle = [](int StyleNo, bool TextStyle, bool& Allow) {
        Allow = !TextStyle || StyleNo != 1;
    };
    TRVRTFDocument data2;
    data2.Style->TextStyles().Add()->Style = fsBold;
    stream = StreamOf(Header + "\\b a}");
    ASSERT_EQ(closest.LoadRTFFromStream(*stream, &data2), rtf_ec_OK);
    // With the bold style refused, the choice falls back to style 0, although the text is bold.
    EXPECT_EQ(data2.GetItemStyle(0), 0);
}

// Each run of text gets the style of its own character state, also when
// the run before differs from it in one part only.
TEST(RVRTFStylesTest, EachRunGetsTheStyleOfItsState) {
    // Fonts and Bold hold one entry per expected item and must be equally long, as both are
    // indexed by the item number. Wingdings and Symbol are not in Header's font table: their names
    // come from the \f switch inside the SYMBOL field. In the last case two such fields stand side
    // by side and differ in nothing but font and character.
    struct TCase {
        const char* Body;
        std::vector<const char*> Fonts;
        std::vector<bool> Bold;
    } cases[] = {
        {"a{\\b b}c", {"Arial", "Arial", "Arial"}, {false, true, false}},
        {"a\\f1 b\\f0 c", {"Arial", "Courier New", "Arial"}, {false, false, false}},
        {"a{\\field{\\*\\fldinst SYMBOL 74 \\\\f \"Wingdings\" \\\\s 10}{\\fldrslt }}b",
         {"Arial", "Wingdings", "Arial"},
         {false, false, false}},
        {"a{\\field{\\*\\fldinst SYMBOL 74 \\\\f \"Wingdings\" \\\\s 10}{\\fldrslt }}"
         "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt }}",
         {"Arial", "Wingdings", "Symbol"},
         {false, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        TRVRTFReadResult r = ReadWith(c.Body, rvrsAddIfNeeded);
        const TRVRTFDocument& d = *r.Document;
        // The count has to be asserted before the loop, which would otherwise index past the
        // expected vectors if the read made extra items.
        ASSERT_EQ(d.ItemCount(), int(c.Fonts.size())) << Summary(d);
        for (int i = 0; i < d.ItemCount(); ++i) {
            EXPECT_EQ(TextStyleOf(d, i).FontName, c.Fonts[std::size_t(i)]) << "item " << i;
            EXPECT_EQ(bool(TextStyleOf(d, i).Style & fsBold), c.Bold[std::size_t(i)]) << "item " << i;
        }
    }
}

} // namespace
