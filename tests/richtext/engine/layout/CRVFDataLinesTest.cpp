// Formatting into drawing lines on the fixed-metrics canvas: exact pieces
// for wrapping, long words, soft hyphens, maximum length, breaks,
// justification, tabs, line spacing, items aligned to the line, list
// indents and the document's size.
#include <gtest/gtest.h>

#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/import/rtf/RVRTFImport.h"

namespace {

using TLines = std::vector<std::string>;

struct TLayoutCase {
    const char* Name;
    // Builds the document; may change the style sheet and the data.
    std::function<void(TTestFormattedData&, TRVStyle&)> Build;
    // Pieces in drawing order, as item:offset+length left,top widthxheight. Offsets count from 1;
    // breaks, tabs, pictures and markers show 0+0. N marks a piece that opens a line, a trailing
    // +7 is extra space below the line, and sb8 is 8 pixels added before the piece by
    // justification.
    TLines Lines;
};

// Runs the cases independently: style sheet, canvas and data are made anew for each, so a builder
// may change styles without affecting the next case. A mismatch is reported with the case's name
// and the remaining cases still run.
void RunCases(const std::vector<TLayoutCase>& Cases) {
    for (const TLayoutCase& c : Cases) {
        auto style = MakeLayoutStyle();
        TFixedMetricsCanvas canvas;
        TTestFormattedData data(style.get(), &canvas);
        // Building comes before Format, so changes to styles, width and flags made by the case are
        // in place when the lines are laid out.
        c.Build(data, *style);
        data.Format();
        EXPECT_EQ(DrawItemTexts(data), c.Lines) << c.Name;
        EXPECT_EQ(CheckFormattedInvariants(data), "") << c.Name;
    }
}

TEST(RVLineBuildingTest, WrappingTrailingSpacesAndLongWords) {
    RunCases({
        {"a space at the wrap point goes to neither line",
         [](TTestFormattedData& D, TRVStyle&) {
             // 64 pixels hold eight characters. "aaa bbb" takes 56, and the space after it would
             // fit exactly, yet the piece is 7 long and the next starts at offset 9, so offset 8
             // is in no piece.
             D.Width = 64;
             D.AddTextItem("aaa bbb ccc", 0, 0);
         },
         {"0:1+7 0,0 56x14 N", "0:9+3 0,14 24x14 N"}},
        {"without trimming it stays with the line's first piece",
         [](TTestFormattedData& D, TRVStyle&) {
             // With Flags at 0 the space is kept: 8 characters, 64 pixels. The second line is the
             // same as with trimming.
             D.Width = 64;
             D.Flags = 0;
             D.AddTextItem("aaa bbb ccc", 0, 0);
         },
         {"0:1+8 0,0 64x14 N", "0:9+3 0,14 24x14 N"}},
        {"and is cut off a piece that other pieces stand before",
         [](TTestFormattedData& D, TRVStyle&) {
             // "ab" takes 16 pixels and "cd ef" 40, which leaves 8, just enough for the space. It
             // is dropped all the same, because the piece it ends is not the first on its line.
             D.Width = 64;
             D.Flags = 0;
             D.AddTextItem("ab", 0, 0);
             D.AddTextItem("cd ef gh", 0, -1);
         },
         {"0:1+2 0,0 16x14 N", "1:1+5 16,0 40x14", "1:7+2 0,14 16x14 N"}},
        {"a word wider than the line is cut where it stops fitting",
         [](TTestFormattedData& D, TRVStyle&) {
             // 48 / 8 = 6 characters fit, so the ten-letter word is split 6 + 4.
             D.Width = 48;
             D.AddTextItem("abcdefghij", 0, 0);
         },
         {"0:1+6 0,0 48x14 N", "0:7+4 0,14 32x14 N"}},
        {"a long word moves down whole, then is cut",
         [](TTestFormattedData& D, TRVStyle&) {
             // After "xx" the word does not fit in the rest of the line, so it starts a new one at
             // offset 4 instead of filling the gap. There it is still too long: offsets 4 to 9
             // fill 48 pixels and the last four letters go below.
             D.Width = 48;
             D.AddTextItem("xx abcdefghij", 0, 0);
         },
         {"0:1+2 0,0 16x14 N", "0:4+6 0,14 48x14 N", "0:10+4 0,28 32x14 N"}},
        {"one character stays on a line too narrow for it",
         [](TTestFormattedData& D, TRVStyle&) {
             // The limit is less than one 8-pixel character. A line must still take one, or
             // wrapping would never get past the first letter.
             D.MaxTextWidth = 5;
             D.AddTextItem("ab", 0, 0);
         },
         {"0:1+1 0,0 8x14 N", "0:2+1 0,14 8x14 N"}},
        {"text after a full line moves to the next",
         [](TTestFormattedData& D, TRVStyle&) {
             // The first item fills the 40 pixels exactly. The second has paragraph -1, which
             // continues the paragraph, so its N comes from wrapping and not from a new paragraph.
             D.Width = 40;
             D.AddTextItem("abcde", 0, 0);
             D.AddTextItem("fg", 0, -1);
         },
         {"0:1+5 0,0 40x14 N", "1:1+2 0,14 16x14 N"}},
    });
}

// Where a wrap cuts a text item, the offset its two pieces share is the end
// of the first; asked for the later piece, the start of the second. After a
// space the wrap skipped, the offset starts the second either way.
TEST(RVLineBuildingTest, AnOffsetAtAWrapBelongsToTheEarlierPiece) {
    struct TCase {
        const char* Name;
        const char* Text;
        TLines Lines;
        // Item offset: the drawing item and offset, then the later ones.
        std::vector<std::pair<int, const char*>> Offsets;
    } cases[] = {
        {"a wrap inside a word",
         "abcdefghijklmno",
         {"0:1+5 0,0 40x14 N", "0:6+5 0,14 40x14 N", "0:11+5 0,28 40x14 N"},
         {{1, "0:1 0:1"}, {5, "0:5 0:5"}, {6, "0:6 1:1"}, {7, "1:2 1:2"}, {11, "1:6 2:1"}, {16, "2:6 2:6"}}},
        {"a space skipped at the wrap",
         "abcde fghij",
         {"0:1+5 0,0 40x14 N", "0:7+5 0,14 40x14 N"},
         {{6, "0:6 0:6"}, {7, "1:1 1:1"}, {12, "1:6 1:6"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto style = MakeLayoutStyle();
        TFixedMetricsCanvas canvas;
        TTestFormattedData data(style.get(), &canvas);
        // Five characters take 40 of the 44 pixels and a sixth would end at 48, so the cuts fall
        // after every fifth letter.
        data.Width = 44;
        data.AddTextItem(c.Text, 0, 0);
        data.Format();
        ASSERT_EQ(DrawItemTexts(data), c.Lines);
        // Offsets are positions between characters, from 1 to length + 1. In the first text, 6
        // lies between "e" and "f": it is the end of piece 0 (0:6) and the start of piece 1 (1:1).
        // In the second, 6 and 7 lie on either side of the skipped space, so each belongs to a
        // single piece.
        for (const auto& [offset, expected] : c.Offsets) {
            int d, o, later, laterOffs;
            data.ItemToDrawItem(0, offset, d, o);
            data.ItemToLaterDrawItem(0, offset, later, laterOffs);
            EXPECT_EQ(std::to_string(d) + ":" + std::to_string(o) + " " + std::to_string(later) + ":" +
                          std::to_string(laterOffs),
                      expected)
                << "offset " << offset;
            // Both are the offset they were made from.
            for (auto [draw, drawOffs] : {std::pair{d, o}, std::pair{later, laterOffs}}) {
                int itemNo, itemOffs;
                // The way back adds the piece's start to the offset in it, less one: 0:6 gives 1 +
                // 6 - 1 = 6 and 1:1 gives 6 + 1 - 1 = 6. Two drawing positions for one item offset
                // must therefore agree here.
                data.DrawItemToItem(draw, drawOffs, itemNo, itemOffs);
                EXPECT_EQ(itemOffs, offset);
            }
        }
    }
}

TEST(RVLineBuildingTest, SoftHyphensAndMaximumLength) {
    RunCases({
        {"a soft hyphen is a wrap point that shows a hyphen",
         [](TTestFormattedData& D, TRVStyle&) {
             // The soft hyphen counts as a character of the piece, hence length 5. At the line's
             // end it is drawn and takes 8 pixels: 4 * 8 + 8 = 40, exactly the width.
             D.Width = 40;
             D.AddWideTextTag(u"abcd\u00ADef", 1, 0, 0);
         },
         {"0:1+5 0,0 40x14 N", "0:6+2 0,14 16x14 N"}},
        {"a line never ends before a soft hyphen whose hyphen would not fit",
         [](TTestFormattedData& D, TRVStyle&) {
             // "abcde" alone would fill the line and its hyphen would end at 48, so the cut moves
             // back to after "d". The second piece has three characters but is 16 pixels wide,
             // since a soft hyphen inside a line takes no room.
             D.Width = 40;
             D.AddWideTextTag(u"abcde\u00ADf", 1, 0, 0);
         },
         {"0:1+4 0,0 32x14 N", "0:5+3 0,14 16x14 N"}},
        {"maximum length breaks long lines",
         [](TTestFormattedData& D, TRVStyle&) {
             // All 23 letters take 184 pixels and would fit the default width of 200, so the
             // breaks come from MaxLength alone: 10 + 10 + 3.
             D.MaxLength = 10;
             D.AddTextItem(AnsiString(23, 'a'), 0, 0);
         },
         {"0:1+10 0,0 80x14 N", "0:11+10 0,14 80x14 N", "0:21+3 0,28 24x14 N"}},
        {"maximum length wraps at spaces",
         [](TTestFormattedData& D, TRVStyle&) {
             // Ten characters reach just past "bbbb" and its space. The space is trimmed, which
             // leaves 9, and the next piece starts at offset 11.
             D.MaxLength = 10;
             D.AddTextItem("aaaa bbbb cccc", 0, 0);
         },
         {"0:1+9 0,0 72x14 N", "0:11+4 0,14 32x14 N"}},
        {"maximum length does not break a paragraph that does not wrap",
         [](TTestFormattedData& D, TRVStyle& S) {
             // The paragraph's no-wrap option takes precedence over MaxLength, so the line keeps
             // all 23 characters.
             D.MaxLength = 10;
             S.ParaStyles().GetItem(0)->Options = rvpaoNoWrap;
             D.AddTextItem(AnsiString(23, 'a'), 0, 0);
         },
         {"0:1+23 0,0 184x14 N"}},
        {"without word wrap lines are as long as their text",
         [](TTestFormattedData& D, TRVStyle&) {
             D.WordWrap = false;
             D.Width = 40;
             D.AddTextItem("aaa bbb ccc", 0, 0);
         },
         {"0:1+11 0,0 88x14 N"}},
    });
}

TEST(RVLineBuildingTest, BreaksParagraphsAndSpacing) {
    RunCases({
        {"a break fills a line of its own",
         [](TTestFormattedData& D, TRVStyle&) {
             D.AddTextItem("a", 0, 0);
             // The break is 11 pixels high and as wide as the text area, so the text after it
             // starts at 14 + 11 = 25.
             D.AddBreak();
             D.AddTextItem("b", 0, 0);
         },
         {"0:1+1 0,0 8x14 N", "1:0+0 0,14 200x11 N", "2:1+1 0,25 8x14 N"}},
        {"paragraph spacing and indents",
         [](TTestFormattedData& D, TRVStyle& S) {
             // This becomes paragraph style 1. The first line starts at 10 + 16 = 26 across and 14
             // + 6 = 20 down, the second at the left indent alone, 10. The next paragraph starts
             // at 20 + 2 * 14 + 4 = 52.
             TParaInfo& p = *S.ParaStyles().Add();
             p.SpaceBefore = 6;
             p.SpaceAfter = 4;
             p.LeftIndent = 10;
             p.FirstIndent = 16;
             p.RightIndent = 20;
             // The first line has 100 - 26 - 20 = 54 pixels, less than the 72 that "aaaa bbbb"
             // needs, so the paragraph wraps and shows both indents.
             D.Width = 100;
             D.AddTextItem("x", 0, 0);
             D.AddTextItem("aaaa bbbb", 0, 1);
             D.AddTextItem("y", 0, 0);
         },
         {"0:1+1 0,0 8x14 N", "1:1+4 26,20 32x14 N", "1:6+4 10,34 32x14 N", "2:1+1 0,52 8x14 N"}},
        {"a line break starts a line of the same paragraph",
         [](TTestFormattedData& D, TRVStyle&) {
             D.AddTextItem("a", 0, 0);
             auto item = std::make_unique<TRVTextItemInfo>(&D);
             item->ItemOptions = ioLineBreakBefore;
             D.AddItem("b", std::move(item));
         },
         {"0:1+1 0,0 8x14 N", "1:1+1 0,14 8x14 N"}},
        {"percentage line spacing adds below each line",
         [](TTestFormattedData& D, TRVStyle& S) {
             // 150 per cent of 14 is 21, so 7 pixels are added below a line. The last line gets
             // them too, as its +7 shows.
             S.ParaStyles().GetItem(0)->LineSpacing = 150;
             D.Width = 40;
             D.AddTextItem("aaaa bbbb", 0, 0);
         },
         {"0:1+4 0,0 32x14 N +7", "0:6+4 0,21 32x14 N +7"}},
        {"half spacing pulls the next line up",
         [](TTestFormattedData& D, TRVStyle& S) {
             // Half of 14 is 7, so the extra space is 7 - 14 = -7 and the second line starts at 7,
             // overlapping the first. The pieces themselves stay 14 high.
             S.ParaStyles().GetItem(0)->LineSpacing = 50;
             D.Width = 40;
             D.AddTextItem("aaaa bbbb", 0, 0);
         },
         {"0:1+4 0,0 32x14 N +-7", "0:6+4 0,7 32x14 N +-7"}},
        {"spacing below 50 per cent is ignored",
         [](TTestFormattedData& D, TRVStyle& S) {
             S.ParaStyles().GetItem(0)->LineSpacing = 40;
             D.Width = 40;
             D.AddTextItem("aaaa bbbb", 0, 0);
         },
         {"0:1+4 0,0 32x14 N", "0:6+4 0,14 32x14 N"}},
        {"space between lines",
         [](TTestFormattedData& D, TRVStyle& S) {
             // In this mode LineSpacing is a number of pixels and not a percentage, so a value as
             // low as 5 counts: the second line starts at 14 + 5 = 19.
             S.ParaStyles().GetItem(0)->LineSpacingType = rvlsSpaceBetween;
             S.ParaStyles().GetItem(0)->LineSpacing = 5;
             D.Width = 40;
             D.AddTextItem("aaaa bbbb", 0, 0);
         },
         {"0:1+4 0,0 32x14 N +5", "0:6+4 0,19 32x14 N +5"}},
    });
}

TEST(RVLineFinishingTest, AlignmentAndJustification) {
    auto aligned = [](TRVAlignment Align) {
        // The alignment is captured by value because the builder runs after the helper has
        // returned, when its parameter no longer exists.
        return [Align](TTestFormattedData& D, TRVStyle& S) {
            S.ParaStyles().GetItem(0)->Alignment = Align;
            // Ten characters fit, so "aa bb cc" (64 pixels) leaves 16 over: all of it on the left
            // for right alignment, 8 for centre. Justifying splits the line at its spaces, and
            // each of the two gaps gets 16 / 2 = 8. The space leads its piece, so " bb" is 24 + 8
            // = 32 wide.
            D.Width = 80;
            D.AddTextItem("aa bb cc dd", 0, 0);
        };
    };
    RunCases({
        {"right", aligned(rvaRight), {"0:1+8 16,0 64x14 N", "0:10+2 64,14 16x14 N"}},
        {"centre", aligned(rvaCenter), {"0:1+8 8,0 64x14 N", "0:10+2 32,14 16x14 N"}},
        {"justified: the gaps between words grow, the last line stays",
         aligned(rvaJustify),
         {"0:1+2 0,0 16x14 N", "0:3+3 16,0 32x14 sb8", "0:6+3 48,0 32x14 sb8", "0:10+2 0,14 16x14 N"}},
        {"seven pixels over three gaps",
         [](TTestFormattedData& D, TRVStyle& S) {
             S.ParaStyles().GetItem(0)->Alignment = rvaJustify;
             // "a b c d" takes 56 of 63 pixels. The 7 left over do not divide by three, so the
             // gaps get 2, 2 and 3 and the line still ends at exactly 63.
             D.Width = 63;
             D.AddTextItem("a b c d eeeeeee", 0, 0);
         },
         {"0:1+1 0,0 8x14 N", "0:2+2 8,0 18x14 sb2", "0:4+2 26,0 18x14 sb2", "0:6+2 44,0 19x14 sb3",
          "0:9+7 0,14 56x14 N"}},
        {"right to left: runs go from the right, left-to-right words keep their order",
         [](TTestFormattedData& D, TRVStyle& S) {
             // The Hebrew letter comes last in the text and lands leftmost, at 0. "AB" and "CD"
             // form one left-to-right run to its right, at 8 and 24. Drawing items stay in text
             // order, so N remains on "AB" although it is not the leftmost piece.
             S.ParaStyles().GetItem(0)->BiDiMode = rvbdRightToLeft;
             D.AddWideTextTag(u"AB", 1, 0, 0);
             D.AddWideTextTag(u"CD", 1, -1, 0);
             D.AddWideTextTag(u"\u05D0", 1, -1, 0);
         },
         {"0:1+2 8,0 16x14 N", "1:1+2 24,0 16x14", "2:1+1 0,0 8x14"}},
        {"a line of one piece is not reordered",
         [](TTestFormattedData& D, TRVStyle& S) {
             S.ParaStyles().GetItem(0)->BiDiMode = rvbdRightToLeft;
             D.AddWideTextTag(u"\u05D0\u05D1", 1, 0, 0);
         },
         {"0:1+2 0,0 16x14 N"}},
        {"a centred line wider than the page stays at the left",
         [](TTestFormattedData& D, TRVStyle& S) {
             // Centring 64 pixels in 40 would give (40 - 64) / 2 = -12. The line starts at 0
             // instead, so its beginning is not pushed off the left edge.
             S.ParaStyles().GetItem(0)->Alignment = rvaCenter;
             S.ParaStyles().GetItem(0)->Options = rvpaoNoWrap;
             D.Width = 40;
             D.AddTextItem("abcdefgh", 0, 0);
         },
         {"0:1+8 0,0 64x14 N"}},
    });
}

TEST(RVLineFinishingTest, RightAndCentreTabs) {
    auto tab = [](TRVTabAlign Align, int Position) {
        // Builds "x", a tab and "ab" on one line. "x" ends at 8 and "ab" is 16 wide, so with a
        // stop at 120 the text starts at 120 (left), 120 - 16 = 104 (right) or 120 - 8 = 112
        // (centre), and the tab's width is that less 8.
        return [Align, Position](TTestFormattedData& D, TRVStyle& S) {
            TRVTabInfo& t = *S.ParaStyles().GetItem(0)->Tabs().Add();
            t.SetPosition(Position);
            t.Align = Align;
            D.AddTextItem("x", 0, 0);
            auto item = std::make_unique<TRVTabItemInfo>(&D);
            // An item made by hand needs -1 set to continue the paragraph that "x" began;
            // AddTextItem takes the same value as its last argument.
            item->ParaNo = -1;
            D.AddItem("", std::move(item));
            D.AddTextItem("ab", 0, -1);
        };
    };
    // For the stop at 500 the line is only 200 wide. The tab opens a second line and is cut to 200
    // - 16 = 184, which leaves room for "ab" to end at the line's edge.
    RunCases({
        {"left", tab(rvtaLeft, 120), {"0:1+1 0,0 8x14 N", "1:0+0 8,0 112x14", "2:1+2 120,0 16x14"}},
        {"right", tab(rvtaRight, 120), {"0:1+1 0,0 8x14 N", "1:0+0 8,0 96x14", "2:1+2 104,0 16x14"}},
        {"centre", tab(rvtaCenter, 120), {"0:1+1 0,0 8x14 N", "1:0+0 8,0 104x14", "2:1+2 112,0 16x14"}},
        {"a tab beyond the line opens the next and is cut to its end",
         tab(rvtaRight, 500),
         {"0:1+1 0,0 8x14 N", "1:0+0 0,14 184x14 N", "2:1+2 184,14 16x14"}},
        {"default tab stops",
         [](TTestFormattedData& D, TRVStyle&) {
             // The paragraph defines no stops of its own. The text ends at 56 and the next default
             // stop is at 96, so the tab is 40 wide.
             D.AddTextItem("abcdefg", 0, 0);
             auto item = std::make_unique<TRVTabItemInfo>(&D);
             item->ParaNo = -1;
             D.AddItem("", std::move(item));
             D.AddTextItem("z", 0, -1);
         },
         {"0:1+7 0,0 56x14 N", "1:0+0 56,0 40x14", "2:1+1 96,0 8x14"}},
    });
}

TEST(RVLineBuildingTest, PicturesOnTheLine) {
    // Puts a picture after "ab" and then a new paragraph, whose top shows how high the picture's
    // line became. The item is two pixels larger each way than its bitmap, so the bitmap is made
    // 20 by Height - 2 to give an item 22 by Height.
    auto picture = [](TRVVAlign Align, int Height) {
        return [Align, Height](TTestFormattedData& D, TRVStyle&) {
            D.AddTextItem("ab", 0, 0);
            auto item = std::make_unique<TRVGraphicItemInfo>(
                &D, std::make_unique<TRVBitmapImage>(20, Height - 2), Align);
            item->ParaNo = -1;
            D.AddItem("", std::move(item));
            D.AddTextItem("c", 0, 0);
        };
    };
    // Text has 12 of its 14 pixels above the baseline. A picture 30 high standing on the baseline
    // puts the text at 30 - 12 = 18 and the line's end at 32. Aligned to the bottom, the text goes
    // to 30 - 14 = 16 and the line is 30 high. A picture 10 high in the middle of a text line
    // stands at (14 - 10) / 2 = 2.
    RunCases({
        {"on the baseline: the line is as high as the picture above it",
         picture(vaBaseline, 30),
         {"0:1+2 0,18 16x14 N", "1:0+0 16,0 22x30", "2:1+1 0,32 8x14 N"}},
        {"at the line's bottom: the line moves down below it",
         picture(vaAbsBottom, 30),
         {"0:1+2 0,16 16x14 N", "1:0+0 16,0 22x30", "2:1+1 0,30 8x14 N"}},
        {"at the line's top",
         picture(vaAbsTop, 30),
         {"0:1+2 0,0 16x14 N", "1:0+0 16,0 22x30", "2:1+1 0,30 8x14 N"}},
        {"in the line's middle",
         picture(vaAbsMiddle, 10),
         {"0:1+2 0,0 16x14 N", "1:0+0 16,2 22x10", "2:1+1 0,14 8x14 N"}},
        {"a picture that does not fit opens a line",
         [](TTestFormattedData& D, TRVStyle&) {
             // "abc" takes 24 pixels and the picture 22, together 46, so the picture moves to the
             // next line.
             D.Width = 40;
             D.AddTextItem("abc", 0, 0);
             auto item = std::make_unique<TRVGraphicItemInfo>(&D, std::make_unique<TRVBitmapImage>(20, 12),
                                                              vaBaseline);
             item->ParaNo = -1;
             D.AddItem("", std::move(item));
         },
         {"0:1+3 0,0 24x14 N", "1:0+0 0,14 22x14 N"}},
    });
}

TEST(RVLineBuildingTest, ListIndents) {
    // Adds a list style with a single level. Each case has a new style sheet, so it is list 0
    // there, and the marker keeps its default kind, 8 pixels wide.
    auto list = [](TRVStyle& S, int MarkerIndent, int LeftIndent, int FirstIndent) {
        TRVListLevel& level = *S.ListStyles().Add()->Levels().Add();
        level.MarkerIndent = MarkerIndent;
        level.LeftIndent = LeftIndent;
        level.FirstIndent = FirstIndent;
    };
    RunCases({
        {"the marker at its indent, the text at the left indent",
         [&](TTestFormattedData& D, TRVStyle& S) {
             list(S, 0, 24, 0);
             // The text has 64 - 24 = 40 pixels, five characters, so a word goes on each line.
             // Wrapped lines start at the left indent too, not under the marker.
             D.Width = 64;
             // The marker becomes item 0, and the text added after it with paragraph -1 is item 1
             // on the same line.
             D.ApplyListMarker(-1, 0, 0, 1, false, 0);
             D.AddTextItem("aaaa bbbb cccc", 0, -1);
         },
         {"0:0+0 0,0 24x14 N", "1:1+4 24,0 32x14", "1:6+4 24,14 32x14 N", "1:11+4 24,28 32x14 N"}},
        {"a marker indented further than the room it leaves",
         [&](TTestFormattedData& D, TRVStyle& S) {
             // The marker runs from 16 to 24, past the left indent of 20, so the text starts where
             // the marker ends.
             list(S, 16, 20, 0);
             D.ApplyListMarker(-1, 0, 0, 1, false, 0);
             D.AddTextItem("x", 0, -1);
         },
         {"0:0+0 16,0 8x14 N", "1:1+1 24,0 8x14"}},
        {"text too long after a marker keeps a character on its line",
         [&](TTestFormattedData& D, TRVStyle& S) {
             list(S, 0, 24, 0);
             // After the marker 28 - 24 = 4 pixels remain, less than a character. "a" stays there
             // all the same; otherwise the marker would stand alone on its line.
             D.MaxTextWidth = 28;
             D.ApplyListMarker(-1, 0, 0, 1, false, 0);
             D.AddTextItem("ab", 0, -1);
         },
         {"0:0+0 0,0 24x14 N", "1:1+1 24,0 8x14", "1:2+1 24,14 8x14 N"}},
    });
}

// What a level puts between its marker ("1.", 16 wide) and the text: a tab
// up to the list tab, a space of the marker's font, or nothing. Saved as RTF
// and read back, the level keeps it and the text stands where it stood.
TEST(RVLineBuildingTest, WhatFollowsAListMarker) {
    // Expected lines serve twice: for the document as built and for the one read back from RTF.
    // The marker's piece includes what follows it, so its width tells the kinds apart: for a
    // 16-pixel marker with a list tab at 40 it is 40, 24 or 16.
    struct TCase {
        const char* Name;
        TRVMarkerFollow Follow;
        TRVMarkerAlignment Alignment;
        int MarkerIndent, LeftIndent, FirstIndent;
        TLines Lines;
    } cases[] = {
        {"a tab: the text at the list tab",
         rvmfTab,
         rvmaLeft,
         0,
         40,
         0,
         {"0:0+0 0,0 40x14 N", "1:1+4 40,0 32x14"}},
        {"a tab after a marker wider than its room: the text right after it",
         rvmfTab,
         rvmaLeft,
         0,
         8,
         0,
         {"0:0+0 0,0 16x14 N", "1:1+4 16,0 32x14"}},
        {"a space: a space's width after the marker, the list tab left alone",
         rvmfSpace,
         rvmaLeft,
         0,
         40,
         0,
         {"0:0+0 0,0 24x14 N", "1:1+4 24,0 32x14"}},
        {"a space after a marker that ends at its indent",
         rvmfSpace,
         rvmaRight,
         40,
         40,
         0,
         {"0:0+0 24,0 24x14 N", "1:1+4 48,0 32x14"}},
        {"nothing: the text glued to the marker",
         rvmfNothing,
         rvmaLeft,
         0,
         40,
         0,
         {"0:0+0 0,0 16x14 N", "1:1+4 16,0 32x14"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto style = MakeLayoutStyle();
        TRVListLevel& level = *style->ListStyles().Add()->Levels().Add();
        level.ListType = rvlstDecimal;
        level.FormatString = "%0:s.";
        level.MarkerFollow = c.Follow;
        // A right-aligned marker ends at its indent: with 40 it starts at 40 - 16 = 24. The space
        // then follows the indent, which puts the text at 48.
        level.MarkerAlignment = c.Alignment;
        level.MarkerIndent = c.MarkerIndent;
        level.LeftIndent = c.LeftIndent;
        level.FirstIndent = c.FirstIndent;
        TFixedMetricsCanvas canvas;
        TTestFormattedData data(style.get(), &canvas);
        data.ApplyListMarker(-1, 0, 0, 1, false, 0);
        data.AddTextItem("abcd", 0, -1);
        data.Format();
        EXPECT_EQ(DrawItemTexts(data), c.Lines);
        EXPECT_EQ(CheckFormattedInvariants(data), "");
        // The least width counts what follows the marker as its line does.
        auto& marker = dynamic_cast<TRVMarkerItemInfo&>(data.LiveItem(0));
        EXPECT_EQ(marker.GetMinWidth(nullptr, &canvas, &data),
                  data.DrawItems[0]->Width - marker.GetLeftOverhang(style.get()));

        TRVMemoryStream rtf;
        ASSERT_TRUE(data.SaveRtf(rtf, "", false, 0, clWindow, nullptr, true));
        // Saving leaves the stream at its end, so it must be rewound before it can be read.
        rtf.SetPosition(0);
        // The copy gets a style sheet of its own. With a shared one, the level checked below could
        // be the original and not one that came through the RTF.
        auto readStyle = MakeLayoutStyle();
        TTestFormattedData read(readStyle.get(), &canvas);
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        ASSERT_EQ(options.LoadRTFFromStream(rtf, &read), rtf_ec_OK);
        // Stops the test here if the list was lost or duplicated, since the next check reads list
        // 0 directly.
        ASSERT_EQ(readStyle->ListStyles().Count(), 1);
        EXPECT_EQ(readStyle->ListStyles().GetItem(0)->Levels().GetItem(0)->MarkerFollow, c.Follow);
        read.Format();
        EXPECT_EQ(DrawItemTexts(read), c.Lines) << "read back from RTF";
    }
}

// With its text as wide as the window, which nothing past its edges can be
// scrolled to, a paragraph's negative indents count as none; elsewhere they
// reach into the margins, as on a word processor's page.
TEST(RVLineBuildingTest, NegativeIndentsInTextAsWideAsTheWindow) {
    // Makes a builder whose paragraph uses style 1, the one it adds, in a window 80 pixels wide.
    // WindowWide sets the option that makes negative indents count as none.
    auto indented = [](int Left, int First, int Right, bool WindowWide, const char* Text) {
        return [=](TTestFormattedData& D, TRVStyle& S) {
            TParaInfo& para = *S.ParaStyles().Add();
            para.LeftIndent = Left;
            para.FirstIndent = First;
            para.RightIndent = Right;
            D.Width = 80;
            if (WindowWide) D.Options |= rvoClientTextWidth;
            D.AddTextItem(Text, 0, 1);
        };
    };
    // In the first case "aaaa bbbbbb" needs 88 pixels: it would fit in 80 + 16 but wraps at 80. In
    // the third the two indents are summed before the check, -16 + 24 = 8, so the first line keeps
    // its 8 while later lines start at 0. In the last both margins are used, 112 pixels from -16,
    // and the text stays whole.
    RunCases({
        {"a negative right indent wraps at the window's edge",
         indented(0, 0, -16, true, "aaaa bbbbbb"),
         {"0:1+4 0,0 32x14 N", "0:6+6 0,14 48x14 N"}},
        {"a negative left indent and a hanging first line start at its edge",
         indented(-16, -8, 0, true, "aaaa bbbb cccc"),
         {"0:1+9 0,0 72x14 N", "0:11+4 0,14 32x14 N"}},
        {"a first line indented back from a negative left indent",
         indented(-16, 24, 0, true, "aaaa bbbb cccc"),
         {"0:1+9 8,0 72x14 N", "0:11+4 0,14 32x14 N"}},
        {"with a scrolled width the indents reach into the margins",
         indented(-16, 0, -16, false, "aaaa bbbbbb"),
         {"0:1+11 -16,0 88x14 N"}},
    });
    // The narrowest the paragraph may be is a text's least width, 20, with
    // no indents to take from it.
    auto style = MakeLayoutStyle();
    TFixedMetricsCanvas canvas;
    TTestFormattedData data(style.get(), &canvas);
    indented(-16, 0, -16, true, "aaaa")(data, *style);
    // Counting the two indents of -16 would bring the result down to -12. It does not depend on
    // the word either, which is 32 wide.
    EXPECT_EQ(data.CalculateMinParaWidth(0), 20);
}

TEST(RVFormatDocumentTest, HugeStyleLengthsAreCutNotWrappedAround) {
    auto style = MakeLayoutStyle();
    TParaInfo& para = *style->ParaStyles().GetItem(0);
    // Any two of these added as plain ints would overflow, and the first line needs left and first
    // indent together.
    para.LeftIndent = para.FirstIndent = para.RightIndent = INT32_MAX;
    para.SpaceBefore = para.SpaceAfter = INT32_MAX;
    para.LineSpacing = INT32_MAX;
    style->TextStyles().GetItem(0)->VShift = INT32_MAX;
    TFixedMetricsCanvas canvas;
    TTestFormattedData data(style.get(), &canvas);
    // Four paragraphs, so the space before and after, itself cut, also adds up down the document.
    for (int i = 0; i < 4; ++i)
        data.AddTextItem("aaaa bbbb", 0, 0);
    data.Format();
    EXPECT_EQ(CheckFormattedInvariants(data), "");
    // Everything lies below and right of where it began, within a coordinate.
    for (int i = 0; i < data.DrawItems.Count(); ++i) {
        // A sum that wrapped around would show here as a negative or zero position.
        EXPECT_GT(data.DrawItems[i]->Left, 0);
        EXPECT_GT(data.DrawItems[i]->Top, 0);
    }
    // The lengths are cut to something still large: four paragraphs must come to more than 4 *
    // 1048576 pixels, so ignoring the huge values would fail as well.
    EXPECT_GT(data.DocumentHeight, 4 * (1 << 20));
}

TEST(RVFormatDocumentTest, SizesAndWidths) {
    auto style = MakeLayoutStyle();
    TFixedMetricsCanvas canvas;
    TTestFormattedData data(style.get(), &canvas);
    data.TopMargin = 5;
    data.BottomMargin = 7;
    data.LeftMargin = data.RightMargin = 10;
    // An empty document is as high as its margins, and still says so.
    data.Format();
    EXPECT_EQ(data.DrawItems.Count(), 0);
    EXPECT_EQ(data.DocumentHeight, 12);
    EXPECT_EQ(data.AreaHeight, 12);

    // Space after counts below the last paragraph too, hence the 3 in the height checked below: 5
    // + 14 + 3 + 7 = 29.
    style->ParaStyles().GetItem(0)->SpaceAfter = 3;
    data.AddTextItem("aaaa bbbb", 0, 0);
    data.Format();
    // The default width of 200 less the two side margins of 10. The text itself needs just 72, so
    // this is the room available and not the room used.
    EXPECT_EQ(data.DocumentWidth, 180);
    EXPECT_EQ(data.TextWidth, 180);
    EXPECT_EQ(DrawItemTexts(data), (TLines{"0:1+9 10,5 72x14 N"}));
    EXPECT_EQ(data.DocumentHeight, 5 + 14 + 3 + 7);
    EXPECT_EQ(data.AreaWidth, 10 + 180 + 10);

    // Text wider than MaxTextWidth wraps there; the document keeps its width.
    data.MaxTextWidth = 40;
    data.Format();
    EXPECT_EQ(data.TextWidth, 40);
    EXPECT_EQ(data.DocumentWidth, 180);
    EXPECT_EQ(DrawItemTexts(data), (TLines{"0:1+4 10,5 32x14 N", "0:6+4 10,19 32x14 N"}));

    // Unbreakable content wider than the client makes the document wider.
    data.MaxTextWidth = 0;
    // 50 - 20 = 30 pixels are left between the margins, and MaxTextWidth at 0 sets no limit. The
    // nine characters cannot wrap, so the document grows to 9 * 8 = 72.
    data.Width = 50;
    style->ParaStyles().GetItem(0)->Options = rvpaoNoWrap;
    data.Format();
    EXPECT_EQ(data.DocumentWidth, 72);

    // Items appended later are formatted where a full format would put them.
    style->ParaStyles().GetItem(0)->Options = 0;
    data.Width = 200;
    // A tail format continues from lines already laid out, so the document must first be formatted
    // in full at the new width and options.
    data.Format();
    data.AddTextItem("cc", 0, 0);
    data.FormatDocument(/*Preserve=*/false, /*Force=*/false, /*NoScroll=*/false, /*Depth=*/0, nullptr,
                        /*OnlyTail=*/true, /*ItemFlagB=*/true, /*ItemFlagA=*/false);
    // Lines and height are copied now because the full format that follows replaces them.
    TLines tail = DrawItemTexts(data);
    int tailHeight = data.DocumentHeight;
    data.Format();
    EXPECT_EQ(tail, DrawItemTexts(data));
    EXPECT_EQ(tailHeight, data.DocumentHeight);
}

} // namespace
