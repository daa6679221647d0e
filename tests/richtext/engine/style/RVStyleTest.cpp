// Text, paragraph and list styles, borders, the style sheet and its CSS, HTML and RTF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/StringLists.h"
#include "platform/testing/TestCanvases.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// A style sheet owned by the test, with the default styles.
class RVStyleTest : public ::testing::Test {
protected:
    std::unique_ptr<TRVStyle> FStyle = std::make_unique<TRVStyle>(nullptr);
    TFontInfos& Texts() { return FStyle->TextStyles(); }
    TParaInfos& Paras() { return FStyle->ParaStyles(); }
};

TEST_F(RVStyleTest, NewStyleSheetHasSixTextAndTwoParagraphStyles) {
    struct Case {
        const char* Name;
        TFontStyles Style;
        TColor Color;
        bool Jump;
    } cases[] = {{"Normal text", 0, clWindowText, false}, {"Heading", fsBold, clBlue, false},
                 {"Subheading", fsBold, clNavy, false},   {"Keywords", fsItalic, clMaroon, false},
                 {"Jump 1", fsUnderline, clGreen, true},  {"Jump 2", fsUnderline, clGreen, true}};
    ASSERT_EQ(Texts().Count(), 6);
    for (int i = 0; i < 6; ++i) {
        TFontInfo& s = *Texts().GetItem(i);
        EXPECT_EQ(s.StyleName, cases[i].Name);
        EXPECT_EQ(s.Style, cases[i].Style) << i;
        EXPECT_EQ(s.Color, cases[i].Color) << i;
        EXPECT_EQ(s.Jump, cases[i].Jump) << i;
        EXPECT_EQ(s.FontName, "Arial");
        EXPECT_EQ(s.Size, 10);
        // The cursor is the same for all six, also for those that are no hypertext.
        EXPECT_EQ(s.JumpCursor, 101);
        EXPECT_TRUE(s.Standard);
    }
    ASSERT_EQ(Paras().Count(), 2);
    EXPECT_EQ(Paras().GetItem(0)->StyleName, "Paragraph Style");
    EXPECT_EQ(Paras().GetItem(0)->Alignment, rvaLeft);
    EXPECT_EQ(Paras().GetItem(1)->StyleName, "Centered");
    EXPECT_EQ(Paras().GetItem(1)->Alignment, rvaCenter);
    EXPECT_EQ(FStyle->ListStyles().Count(), 0);
    TStringList names;
    Texts().AssignTo(&names);
    EXPECT_EQ(names.Count(), 6);
    EXPECT_EQ(names[5], "Jump 2");
}

TEST_F(RVStyleTest, BadStyleNumbersGiveFallbackStyles) {
    Texts().GetItem(0)->FontName = "Courier New";
    // Six styles have the numbers 0 to 5, so 6 and -1 are both bad. They give one shared object
    // that belongs to no collection, so changing it would show up for every bad number.
    TFontInfo* fallback = Texts().GetItem(6);
    EXPECT_EQ(fallback, Texts().GetItem(-1));
    EXPECT_EQ(fallback->Collection(), nullptr);
    // The fallback takes its font from style 0 as changed above, and marks itself by white text on
    // red.
    EXPECT_EQ(fallback->FontName, "Courier New");
    EXPECT_EQ(fallback->Color, clWhite);
    EXPECT_EQ(fallback->BackColor, clRed);

    TRVStyle empty(nullptr);
    empty.TextStyles().Clear();
    // With no style 0 to copy from, the fallback keeps the default font name.
    TFontInfo* bare = empty.TextStyles().GetItem(0);
    EXPECT_EQ(bare->FontName, "Arial");
    EXPECT_EQ(bare->Color, clWhite);

    TParaInfo* para = Paras().GetItem(7);
    EXPECT_EQ(para->Border().Color, clRed);
    EXPECT_EQ(para->Border().Style, rvbSingle);
    EXPECT_EQ(para->Border().Width, 2);
    EXPECT_EQ(para->Border().BorderOffsets().Top, 1);
    EXPECT_EQ(para->SpaceBefore + para->SpaceAfter + para->LeftIndent + para->RightIndent, 4);

    // A collection without a style sheet has no fallback to offer, so it raises an exception
    // instead.
    TFontInfos orphan(nullptr);
    EXPECT_THROW(orphan.GetItem(0), EConvertError);
}

TEST_F(RVStyleTest, TextStyleComparisons) {
    TFontInfo a(nullptr), b(nullptr);
    b.HoverColor = clRed;
    // Hover colours matter for hypertext alone, so the differing one is ignored here and counts as
    // soon as both styles are jumps.
    EXPECT_TRUE(a.SameAs(b, false, false));
    a.Jump = b.Jump = true;
    EXPECT_FALSE(a.SameAs(b, false, false));
    b.HoverColor = clNone;
    // The hover colours are equal again, and the font names differ in case only, which is not
    // counted as a difference.
    b.FontName = "ARIAL";
    EXPECT_TRUE(a.SameAs(b, false, false));
    EXPECT_TRUE(a.SameExcept(b, 0));
    b.Style = fsBold;
    EXPECT_FALSE(a.SameExcept(b, 0));
    // The mask names the properties that may differ; 0 above allows none.
    EXPECT_TRUE(a.SameExcept(b, RVFontProp(rvfiBold)));
    b.NextStyleNo = 3;
    EXPECT_FALSE(a.SameExcept(b, RVFontProp(rvfiBold)));
    EXPECT_TRUE(a.SameExcept(b, RVFontProp(rvfiBold) | RVFontProp(rvfiNextStyleNo)));
    b.Style = 0;
    // The bold is gone, so the one difference left is NextStyleNo. The second argument decides
    // whether such references to other styles are ignored.
    EXPECT_FALSE(a.SameAs(b, false, false));
    EXPECT_TRUE(a.SameAs(b, true, false));
    b.StyleName = "other";
    // This switch is global and shared by all tests, so it is put back below. EXPECT checks do not
    // leave the test, so that line is reached even after a failure.
    CompareStyleNames = true;
    EXPECT_FALSE(a.SameAs(b, true, false));
    CompareStyleNames = false;
}

TEST_F(RVStyleTest, AssignFromAFontKeepsHypertext) {
    TFontInfo style(nullptr);
    style.Jump = true;
    style.BackColor = clYellow;
    style.StyleName = "Link";
    TFont font;
    font.SetName("Times New Roman");
    font.SetSize(14);
    font.SetStyle(fsItalic);
    font.SetColor(clRed);
    // A font carries name, size, style and colour, and these are replaced. What a font knows
    // nothing of, such as the jump flag, the background and the style name, has to stay.
    style.Assign(&font);
    EXPECT_EQ(style.FontName, "Times New Roman");
    EXPECT_EQ(style.Size, 14);
    EXPECT_EQ(style.Style, TFontStyles(fsItalic));
    EXPECT_EQ(style.Color, clRed);
    EXPECT_TRUE(style.Jump);
    EXPECT_EQ(style.BackColor, clYellow);
    EXPECT_EQ(style.StyleName, "Link");
    TFont back;
    style.AssignTo(&back);
    EXPECT_EQ(back.Name(), "Times New Roman");
    TParaInfo para(nullptr);
    // A paragraph style has nothing to take from a font and refuses it.
    EXPECT_THROW(para.Assign(&font), EConvertError);
}

TEST_F(RVStyleTest, CopyPropertiesCopiesOnlyTheMask) {
    TFontInfo source(nullptr), target(nullptr);
    source.Style = fsBold | fsItalic;
    source.StyleEx = rvfsAllCaps;
    source.Size = 20;
    source.NextStyleNo = 4;
    // Bold and italic share one field but have separate bits in the mask, so bold is copied and
    // italic left behind. The size is not in the mask and stays at the default 10.
    target.CopyProperties(source,
                          RVFontProp(rvfiBold) | RVFontProp(rvfiAllCaps) | RVFontProp(rvfiNextStyleNo));
    EXPECT_EQ(target.Style, TFontStyles(fsBold));
    EXPECT_EQ(target.StyleEx, TRVFontStyles(rvfsAllCaps));
    EXPECT_EQ(target.Size, 10);
    EXPECT_EQ(target.NextStyleNo, -1);
}

TEST_F(RVStyleTest, MatchingStyles) {
    TFontInfo wanted(nullptr);
    wanted.Assign(Texts().GetItem(5));
    // The given number is tried first, so 5 answers with itself. Starting from 0, the search
    // returns 4, because "Jump 1" and "Jump 2" differ in their names alone.
    EXPECT_EQ(Texts().FindMatchingStyle(5, wanted, AllTextStyleProperties), 5);
    EXPECT_EQ(Texts().FindMatchingStyle(0, wanted, AllTextStyleProperties), 4); // the first equal one
    wanted.Size = 30;
    EXPECT_EQ(Texts().FindMatchingStyle(4, wanted, AllTextStyleProperties), -1);
    // Taking size out of the mask makes the changed size 30 irrelevant, and style 4 fits again.
    EXPECT_EQ(Texts().FindMatchingStyle(4, wanted, AllTextStyleProperties & ~RVFontProp(rvfiSize)), 4);

    TFontInfo* cyrillic = Texts().Add();
    cyrillic->Assign(Texts().GetItem(1));
    cyrillic->Charset = 204;
    // The call looks for a style like number 1 but with character set 204, which is the new style
    // 6. Asked for the set that style 1 already has, it returns 1 itself; for style 2 there is no
    // such twin.
    EXPECT_EQ(Texts().FindStyleWithCharset(1, 204), 6);
    EXPECT_EQ(Texts().FindStyleWithCharset(1, 1), 1);
    EXPECT_EQ(Texts().FindStyleWithCharset(2, 204), -1);
    // A Unicode style is not accepted as the twin of an 8-bit one, even though all else fits.
    cyrillic->Unicode = true;
    EXPECT_EQ(Texts().FindStyleWithCharset(1, 204), -1);
}

TEST_F(RVStyleTest, LikenessPrefersTheCloserStyle) {
    TFontInfo target(nullptr), near(nullptr), far(nullptr);
    near.Size = 11;
    far.Size = 10;
    far.Style = fsBold;
    // One point of size weighs less than a differing bold, so the style that looks nearly the same
    // wins.
    EXPECT_GT(target.Likeness(near), target.Likeness(far));
    TFontInfo same(nullptr);
    // Size 10000, VShift 1000, scale 300, spacing 1000, colours 3000 and
    // 3 x 10000 + 50000, direction, script, name, four styles, two extras,
    // "no styles", two options, charset.
    EXPECT_EQ(target.Likeness(same), 10000 + 1000 + 300 + 1000 + 3000 + 80000 + 10000 + 50000 + 10000 +
                                         200000 + 100000 + 50000 + 100000 + 50000);
    same.Protection = rvprModifyProtect;
    same.Charset = 204;
    // The full score is 665300. Differing protection takes 100000 off, and the character set keeps
    // 12500 of its 50000, since one of the two is the default set 1. That leaves 527800.
    EXPECT_EQ(target.Likeness(same), 665300 - 100000 - 50000 + 12500);
}

TEST_F(RVStyleTest, SameAsMappedTranslatesReferences) {
    TFontInfo self(nullptr), incoming(nullptr);
    self.NextStyleNo = 2;
    incoming.NextStyleNo = 0;
    TRVIntegerList mapping;
    mapping.Add(2);
    // The incoming reference 0 is looked up in the mapping first and becomes 2, which equals the
    // style's own reference.
    EXPECT_TRUE(self.SameAsMapped(incoming, mapping));
    mapping.SetItem(0, 1);
    EXPECT_FALSE(self.SameAsMapped(incoming, mapping));
    incoming.NextStyleNo = 5; // not mapped yet
    // The mapping has one entry, so reference 5 lies beyond it. It does not count as a difference,
    // but the call changes its argument: the reference is cut to -1.
    EXPECT_TRUE(self.SameAsMapped(incoming, mapping));
    EXPECT_EQ(incoming.NextStyleNo, -1);
}

TEST_F(RVStyleTest, MergingTextStylesInEachMode) {
    TRVStyle other(nullptr);
    TRVIntegerList mapping;
    // The same styles map onto themselves and add nothing.
    Texts().MergeStyles(other.TextStyles(), rvsmmMerge, mapping, nullptr);
    EXPECT_EQ(Texts().Count(), 6);
    // "Jump 2" maps to 5 and not to its twin 4, because merging tries the same number first.
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    // A new style is appended, loses Standard and has its references
    // translated.
    TFontInfo* extra = other.TextStyles().Add();
    // The new style has number 6 in the source and names itself as its next style, so its
    // reference can be translated properly only once its own new number is known.
    extra->Size = 30;
    extra->NextStyleNo = 6;
    extra->BaseStyleNo = 1;
    TFontInfo* reversed = other.TextStyles().GetItem(0);
    reversed->Style = fsBold;
    reversed->Color = clBlue; // now equal to "Heading"
    Texts().MergeStyles(other.TextStyles(), rvsmmMerge, mapping, nullptr);
    // Source style 0 now looks like "Heading" and lands on 1. The large style 6 matches nothing
    // and is appended, by chance under the same number.
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{1, 1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(Texts().Count(), 7);
    EXPECT_FALSE(Texts().GetItem(6)->Standard);
    EXPECT_EQ(Texts().GetItem(6)->NextStyleNo, 6);
    EXPECT_EQ(Texts().GetItem(6)->BaseStyleNo, 1);

    // Mapping never adds; it picks the closest of the same kind.
    TRVStyle target(nullptr);
    TRVIntegerList map;
    target.TextStyles().MergeStyles(other.TextStyles(), rvsmmMap, map, nullptr);
    EXPECT_EQ(target.TextStyles().Count(), 6);
    // In a fresh sheet "Jump 2" lands on 4, the first of two equally close styles, where merging
    // kept it at 5. The style of size 30 goes to 0, the closest plain text, and nothing is added.
    EXPECT_EQ(map.Values(), (std::vector<int32_t>{1, 1, 2, 3, 4, 4, 0}));

    // Appending adds everything and translates through the new numbers.
    target.TextStyles().MergeStyles(other.TextStyles(), rvsmmAppend, map, nullptr);
    // Six styles plus all seven of the source. The source numbers move up by 6, so style 6 becomes
    // 12, its next style follows to 12, and its base style 1 becomes 7.
    EXPECT_EQ(target.TextStyles().Count(), 13);
    EXPECT_EQ(map.GetItem(6), 12);
    EXPECT_EQ(target.TextStyles().GetItem(12)->NextStyleNo, 12);
    EXPECT_EQ(target.TextStyles().GetItem(12)->BaseStyleNo, 7);
}

TEST_F(RVStyleTest, MappingPrefersTheSameKindOfText) {
    TRVStyle source(nullptr);
    source.TextStyles().Clear();
    TFontInfo* link = source.TextStyles().Add();
    link->Jump = true; // plain otherwise: closest by look is "Normal text"
    TFontInfo* uni = source.TextStyles().Add();
    uni->Unicode = true;
    Texts().GetItem(3)->Unicode = true;
    TRVIntegerList map;
    Texts().MergeStyles(source.TextStyles(), rvsmmMap, map, nullptr);
    // The kind goes before the look: the link takes 4, the first jump style, and the Unicode text
    // takes 3, the one style made Unicode above.
    EXPECT_EQ(map.Values(), (std::vector<int32_t>{4, 3}));
    TRVStyle empty(nullptr);
    empty.TextStyles().Clear();
    empty.TextStyles().MergeStyles(source.TextStyles(), rvsmmMap, map, nullptr);
    // With no style to choose from, the mapping holds -1 for each source style.
    EXPECT_EQ(map.Values(), (std::vector<int32_t>{-1, -1}));
}

TEST_F(RVStyleTest, MergingParagraphStylesTranslatesDefaultTextStyles) {
    TRVStyle source(nullptr);
    TParaInfo* para = source.ParaStyles().Add();
    para->LeftIndent = 40;
    para->DefStyleNo = 2;
    para->NextParaNo = 0;
    TRVIntegerList textMapping, mapping;
    // Text style 2 of the source has become 3 in the target. The default text style goes through
    // this mapping, while NextParaNo goes through the paragraph mapping built by the merge itself.
    for (int v : {5, 4, 3})
        textMapping.Add(v);
    Paras().MergeStyles(source.ParaStyles(), rvsmmMerge, mapping, &textMapping);
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Paras().GetItem(2)->DefStyleNo, 3);
    EXPECT_EQ(Paras().GetItem(2)->NextParaNo, 0);

    para->DefStyleNo = 7; // beyond the text mapping
    TRVStyle target(nullptr);
    // Entry 7 does not exist among three. The exception comes after all three styles were added to
    // the two already there, and the merge does not take them out again.
    EXPECT_THROW(target.ParaStyles().MergeStyles(source.ParaStyles(), rvsmmAppend, mapping, &textMapping),
                 EListError);
    EXPECT_EQ(target.ParaStyles().Count(), 5); // what was added stays
}

TEST_F(RVStyleTest, MergingListStylesKeepsNumberedListsApart) {
    TRVStyle source(nullptr);
    for (int i = 0; i < 2; ++i) {
        TRVListInfo* list = source.ListStyles().Add();
        list->Levels().Add()->ListType = rvlstDecimal;
        // All three lists are equal down to the id, so nothing but the numbering rule can keep
        // them apart.
        list->SetListID(77);
    }
    TRVListInfo* existing = FStyle->ListStyles().Add();
    existing->Levels().Add()->ListType = rvlstDecimal;
    existing->SetListID(77);
    TRVIntegerList mapping;
    FStyle->ListStyles().MergeStyles(source.ListStyles(), rvsmmMerge, mapping, nullptr);
    // Both equal the existing list, but one numbered list claims it.
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(FStyle->ListStyles().Count(), 2);
    // The second list had to be appended as a new style, and it keeps its id 77.
    EXPECT_EQ(FStyle->ListStyles().GetItem(1)->ListID(), 77);
}

TEST_F(RVStyleTest, ParagraphStyleComparisons) {
    TParaInfo a(nullptr), b(nullptr);
    b.Options = rvpaoWidowOrphanControl;
    // The two comparisons do not look at the same things: SameAs sees the widow and orphan option,
    // while SameExcept with an empty mask passes over it.
    EXPECT_FALSE(a.SameAs(b, false, false));
    EXPECT_TRUE(a.SameExcept(b, 0));
    b.Options = 0;
    b.Tabs().Add()->SetPosition(10);
    EXPECT_FALSE(a.SameAs(b, false, false));
    EXPECT_FALSE(a.SameExcept(b, 0));
    EXPECT_TRUE(a.SameExcept(b, RVParaProp(rvpiTabs)));
    b.Tabs().Clear();
    b.Border().VisibleBorders().Left = false;
    EXPECT_FALSE(a.SameExcept(b, 0));
    // Each side of the border has its own property bit, so one hidden side can be allowed to
    // differ without allowing the rest.
    EXPECT_TRUE(a.SameExcept(b, RVParaProp(rvpiBorder_Vis_Left)));

    TParaInfo percent(nullptr), between(nullptr);
    between.LineSpacingType = rvlsSpaceBetween;
    between.LineSpacing = 0;
    TParaInfo reference(nullptr);
    // Spacing of 100 percent against a zero space between lines serves as the base. 150 percent
    // against the same style scores 20000 less, and when both use the same type, the similarity of
    // the two values is added.
    int base = reference.Likeness(between);
    percent.LineSpacing = 150;
    EXPECT_EQ(percent.Likeness(between), base - 20000);
    EXPECT_EQ(reference.Likeness(reference), base + NumberSimilarity(100, 100, 5000));

    TFontInfo text(nullptr);
    text.StyleName = "Text";
    text.Standard = false;
    TParaInfo target(nullptr);
    target.LeftIndent = 9;
    // A style of another kind shares just the common part, so name and Standard are copied and the
    // indent stays at 9.
    target.Assign(&text);
    EXPECT_EQ(target.StyleName, "Text");
    EXPECT_FALSE(target.Standard);
    EXPECT_EQ(target.LeftIndent, 9);
}

TEST_F(RVStyleTest, ParagraphMatching) {
    EXPECT_EQ(Paras().FindStyleWithAlignment(1, rvaCenter), 1);
    // The result is a style like number 1 except for the alignment. Style 0 fits, as the two
    // default paragraph styles differ in alignment and name only; none is aligned to the right.
    EXPECT_EQ(Paras().FindStyleWithAlignment(1, rvaLeft), 0);
    EXPECT_EQ(Paras().FindStyleWithAlignment(0, rvaRight), -1);
    TParaInfo copy(nullptr);
    copy.Assign(Paras().GetItem(1));
    EXPECT_EQ(Paras().FindMatchingStyle(0, copy, AllParaStyleProperties), 1);
    TParaInfo scratch(nullptr);
    scratch.CopyProperties(*Paras().GetItem(1), RVParaProp(rvpiAlignment));
    EXPECT_EQ(scratch.Alignment, rvaCenter);
}

TEST(RVBordersTest, WidthsAndDrawing) {
    TRVBorder border;
    EXPECT_EQ(border.GetTotalWidth(), 0);
    TRecordingCanvas none;
    border.DrawUnscaled(TRect{10, 10, 50, 30}, none);
    EXPECT_TRUE(none.Log.empty());

    border.Style = rvbDouble;
    border.Color = clRed;
    // Two lines of width 1 with an inner gap of 1 between them.
    EXPECT_EQ(border.GetTotalWidth(), 3);
    TRecordingCanvas canvas;
    border.DrawUnscaled(TRect{10, 10, 50, 30}, canvas);
    // A double border is two rectangles, each with four sides, and each side leaves two entries in
    // the log: 2 x 4 x 2 = 16. Entry 8 is therefore the first of the outer rectangle. Colours are
    // logged as blue, green, red, so 0000FF is red.
    ASSERT_EQ(canvas.Log.size(), 16u);
    EXPECT_EQ(canvas.Log[0], "Line 10,10-50,10 pen=0000FF");
    EXPECT_EQ(canvas.Log[8], "Line 8,8-52,8 pen=0000FF"); // two pixels further out

    border.Style = rvbThickOutside;
    // The order is left, top, right, bottom, so only the top is drawn. Two lines with two entries
    // each make 4, and the outer thick line starts at entry 2.
    border.VisibleBorders().SetValues(false, true, false, false);
    TRecordingCanvas thick;
    border.DrawUnscaled(TRect{10, 10, 50, 30}, thick);
    ASSERT_EQ(thick.Log.size(), 4u);
    EXPECT_EQ(thick.Log[2], "Line 8,8-53,8 pen=0000FF"); // one more pixel right

    struct Case {
        TRVBorderStyle Style;
        int Total;
    } totals[] = {{rvbSingle, 2}, {rvbTriple, 8}, {rvbThickInside, 7}};
    border.Width = 2;
    border.InternalWidth = 1;
    for (const Case& c : totals) {
        border.Style = c.Style;
        EXPECT_EQ(border.GetTotalWidth(), c.Total);
    }

    TRVBackgroundRect back;
    back.Color = clYellow;
    TRecordingCanvas bw;
    // In black on white a coloured background is left out altogether, not turned into another
    // colour.
    back.Draw(TRect{0, 0, 4, 4}, bw, rvcmBlackOnWhite);
    EXPECT_TRUE(bw.Log.empty());
    back.Draw(TRect{0, 0, 4, 4}, bw, rvcmColor);
    // The rectangle's right and bottom edges are meant to be covered too, so the fill reaches one
    // pixel further, to 5.
    EXPECT_EQ(bw.Log, (std::vector<AnsiString>{"Fill 0,0-5,5 brush=00FFFF"}));
}

TEST(RVBordersTest, LikenessOfBordersAndBackgrounds) {
    TRVBorder a, b;
    EXPECT_EQ(a.Likeness(b), 80000); // no side present in either
    a.Style = b.Style = rvbSingle;
    // Four sides present in both: (3000 + 1000 + 1000 + 1000) x 4 + 4 x 100.
    EXPECT_EQ(a.Likeness(b), 24400);
    b.VisibleBorders().Top = false;
    // Three sides present in both give 3 x 6000 + 300. The side that just one border shows costs
    // 20000, so the result is negative, -1700.
    EXPECT_EQ(a.Likeness(b), 18000 + 300 - 20000);
    TRVBackgroundRect x, y;
    EXPECT_EQ(x.Likeness(y), 80000 + 400);
}

TEST(RVBordersTest, TabsStaySorted) {
    TParaInfo para(nullptr);
    TRVTabInfos& tabs = para.Tabs();
    for (int p : {10, 30, 50})
        tabs.Add()->SetPosition(p);
    TRVTabInfo* last = tabs[2];
    // Moving the stop sorts the collection at once. The object itself stays and is found at index
    // 1 now, so pointers to a stop outlive the change while indexes do not.
    last->SetPosition(20);
    EXPECT_EQ(tabs[1], last);
    EXPECT_EQ(tabs[2]->Position(), 30);
    last->Align = rvtaCenter;
    last->Leader = ".";
    EXPECT_EQ(last->DisplayName(), "center at 20 (......)");
    EXPECT_EQ(tabs[0]->DisplayName(), "left at 10");
    // Unlike the style collections, the tab stops have no fallback for a bad index.
    EXPECT_THROW(tabs.GetItem(3), EListError);

    TParaInfo other(nullptr);
    other.Tabs().Add()->SetPosition(10);
    other.Tabs().Add()->SetPosition(20);
    EXPECT_FALSE(tabs.IsEqual(other.Tabs()));
    // Common prefix: 200 + 100 + 50 for the first, 200 for the second
    // (alignment and leader differ).
    EXPECT_EQ(tabs.Likeness(other.Tabs()), 350 + 200 + 800 * 2 - 400 * 3 - 400 * 2);
}

TEST(RVListInfoTest, NewLevelsAndComparisons) {
    TRVStyle style(nullptr);
    TRVListInfo* list = style.ListStyles().Add();
    TRVListLevel* level = list->Levels().Add();
    EXPECT_EQ(level->FormatString, "\xB7");
    // Font() can be read without a font of the level's own; it then gives the default, Arial of 8
    // points, and HasOwnFont stays false.
    EXPECT_FALSE(level->HasOwnFont());
    EXPECT_EQ(level->Font().Name(), "Arial");
    EXPECT_EQ(level->Font().Size(), 8);
    EXPECT_EQ(level->FirstIndent, 10);
    EXPECT_EQ(level->Options, rvloContinuous | rvloLevelReset);
    EXPECT_EQ(level->DisplayName(), "bullet 0/0/10");

    TRVListLevelCollection levels(nullptr);
    TRVListLevel* copy = levels.Add();
    copy->Assign(level);
    EXPECT_TRUE(level->SameAs(*copy));
    EXPECT_EQ(level->Likeness(*copy), 6300);
    copy->StartFrom = 5; // ignored for bullets
    EXPECT_TRUE(level->SameAs(*copy));
    copy->FirstIndent = 20;
    // SameAs ignores StartFrom for bullets, but Likeness does count it: 5 instead of 1 costs 100
    // and the changed first indent 200, so 6300 falls to 6000. With StartFrom put back it is 6100.
    EXPECT_EQ(level->Likeness(*copy), 6000);
    copy->StartFrom = 1;
    EXPECT_EQ(level->Likeness(*copy), 6100);
    copy->FirstIndent = 10;
    copy->SetFont(nullptr);
    EXPECT_TRUE(level->SameAs(*copy)); // no font and the default font are alike
    TFont bold;
    bold.SetStyle(fsBold);
    copy->SetFont(&bold);
    EXPECT_FALSE(level->SameAs(*copy));

    int id = list->ListID();
    // A list gets an id other than 0 without anyone setting it, and asking again has to give the
    // same one.
    EXPECT_NE(id, 0);
    EXPECT_EQ(list->ListID(), id);
}

TEST(RVListInfoTest, LevelsOfAListStyle) {
    TRVListInfo list(nullptr);
    // Callers have to be ready for nullptr when a list has no levels. Otherwise the number is
    // clamped: 5 gives the last level and -1 the first.
    EXPECT_EQ(list.GetLevelInfo(0), nullptr); // a list without a level
    EXPECT_FALSE(list.HasCounter());
    list.Levels().Add()->ListType = rvlstPicture;
    list.Levels().Add()->ListType = rvlstLowerRoman;
    EXPECT_EQ(list.GetLevelInfo(5), list.Levels()[1]);
    EXPECT_EQ(list.GetLevelInfo(-1), list.Levels()[0]);
    // One counting level is enough: the picture level has no counter, the lower Roman one has.
    EXPECT_TRUE(list.HasCounter());
    EXPECT_TRUE(list.HasTextCounter());
    // Ids that differ lose 50, equal previews give 100, the pair of picture levels 6300, and the
    // additional level takes 100 off.
    TRVListInfo other(nullptr);
    other.Levels().Add()->ListType = rvlstPicture;
    EXPECT_FALSE(list.SameAs(other, false, true));
    // Ids differ (50 lost), previews agree (100), one pair of levels, one
    // level more (-100).
    EXPECT_EQ(list.Likeness(other), 100 + 6300 - 100);
}

TEST(RVListInfoTest, HtmlOfLevels) {
    TRVListLevelCollection levels(nullptr);
    TRVListLevel* first = levels.Add();
    first->ListType = rvlstDecimal;
    first->LeftIndent = 24;
    // The first indent is used because the marker, at 0, stands left of the text at 24; the marker
    // is therefore placed outside.
    first->FirstIndent = 0;
    TRVMemoryStream stream;
    first->HTMLOpenTag(stream, true);
    first->HTMLCloseTag(stream);
    TRVListLevel* second = levels.Add();
    second->ListType = rvlstUpperRoman;
    second->LeftIndent = 48;
    // Here the marker stands right of the left indent. The text indent becomes 60 - 48 = 12 with
    // the marker inside, and since the tag is nested in the first list, the margin is just the
    // step from 24 to 48.
    second->MarkerIndent = 60;
    second->HTMLOpenTag(stream, true);
    TRVListLevel* bullet = levels.Add();
    bullet->HTMLOpenTag(stream, false);
    EXPECT_EQ(AnsiString(reinterpret_cast<char*>(stream.Memory()), std::size_t(stream.Size())),
              "<ol style=\"text-indent: 0px; margin-left: 24px; list-style-position: outside;\"></ol>"
              "<ol type=\"I\" style=\"text-indent: 12px; margin-left: 24px; list-style-position: inside;\">"
              "<ul>");
    // Outside of nested lists the indents are absolute. A marker left of the text gives a negative
    // text indent of 0 - 24 made up for by padding, while the second level keeps its full margin
    // of 48.
    EXPECT_EQ(first->GetIndentCSS(), "text-indent: -24px; padding-left: 24px; margin-left: 0px;");
    EXPECT_EQ(second->GetIndentCSS(), "text-indent: 12px; margin-left: 48px;");
}

TEST(RVListInfoTest, MarkerPatternsNeverFail) {
    // There are three counters. A pattern without an index takes the next one, also after an
    // explicit index: "%1:s-%s" gives 3 and then c. Index 8 is accepted but has no counter here
    // and gives nothing, while index 9 and other malformed places stay in the text as written.
    std::vector<AnsiString> counters{"2", "3", "c"};
    struct Case {
        AnsiString Pattern, Text;
    } cases[] = {
        {"%0:s.%1:s.", "2.3."}, {"%s)", "2)"},    {"%1:s-%s", "3-c"},
        {"100%%", "100%"},      {"%8:s|", "|"},   {"%d.", "%d."},
        {"%9:s", "%9:s"},       {"%", "%"},       {"%2000000000s", "%2000000000s"},
        {"a%-5s", "a%-5s"},     {"\xB7", "\xB7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMarkerPattern(c.Pattern, counters), c.Text) << c.Pattern;
    TRVListLevelCollection levels(nullptr);
    TRVListLevel* bullet = levels.Add();
    bullet->FormatString = "*%0:s*";
    // A bullet has no number to show, so the place is filled with nothing. Only the change to a
    // decimal type lets the counter in.
    EXPECT_EQ(bullet->FormatMarker(counters), "**");
    bullet->ListType = rvlstDecimal;
    EXPECT_EQ(bullet->FormatMarker(counters), "*2*");
}

TEST_F(RVStyleTest, HoverSensitivity) {
    EXPECT_FALSE(FStyle->GetHoverSensitive(4));
    // A style reacts to the mouse as soon as hovering would change its look. Any of its own hover
    // settings can do that, and so can a hover colour of the whole sheet, which also serves style
    // 0.
    Texts().GetItem(4)->HoverUnderlineColor = clRed;
    EXPECT_TRUE(FStyle->GetHoverSensitive(4));
    FStyle->HoverColor = clRed;
    EXPECT_TRUE(FStyle->GetHoverSensitive(0));
    EXPECT_EQ(FStyle->GetHoverColor(0), clRed);
    // The handler runs after the built-in decision and may overturn it.
    FStyle->OnStyleHoverSensitive = [](TRVStyle*, int, bool& Sensitive) { Sensitive = false; };
    EXPECT_FALSE(FStyle->GetHoverSensitive(0));
}

TEST_F(RVStyleTest, NextTabPositions) {
    // The fifth number shifts the origin by 10, which is why each X and most expected positions
    // are written as 10 plus a distance. Default stops lie at multiples of the width: from 50 the
    // next multiple of 48 is 96, and from 150 it is 192.
    TRVScreenDeviceResolution screen{96, 96, 96, 96, 10, 0};
    struct Case {
        const char* What;
        bool HasTab;
        int DefTabWidth, X, LeftIndent, RightIndent;
        TRVBiDiMode BiDi;
        int Position;
        TRVTabAlign Align;
        AnsiString Leader;
    } cases[] = {
        {"default stops", false, 48, 10 + 50, 0, 0, rvbdUnspecified, 10 + 96, rvtaLeft, ""},
        {"zero width acts as one", false, 0, 10 + 50, 0, 0, rvbdUnspecified, 10 + 51, rvtaLeft, ""},
        {"negative width acts as one", false, -5, 10 + 0, 0, 0, rvbdUnspecified, 10 + 1, rvtaLeft, ""},
        {"before the indent of a hanging line", true, 48, 10 + 5, 40, 0, rvbdUnspecified, 10 + 40, rvtaLeft,
         ""},
        {"a tab stop", true, 48, 10 + 70, 40, 0, rvbdUnspecified, 10 + 100, rvtaRight, "-"},
        {"past the last stop", true, 48, 10 + 150, 40, 0, rvbdUnspecified, 10 + 192, rvtaLeft, ""},
        {"before the indent, no stops", false, 48, 10 + 5, 40, 0, rvbdUnspecified, 10 + 40, rvtaLeft, ""},
        {"right to left", false, 48, 10 + 5, 30, 40, rvbdRightToLeft, 30 + 10 + 40 - 40, rvtaLeft, ""},
    };
    TParaInfo* para = Paras().GetItem(0);
    for (const Case& c : cases) {
        // All cases share paragraph style 0, so a stop left by the case before has to go first.
        para->Tabs().Clear();
        if (c.HasTab) {
            TRVTabInfo* tab = para->Tabs().Add();
            tab->SetPosition(100);
            tab->Align = rvtaRight;
            tab->Leader = "-";
        }
        FStyle->DefTabWidth = c.DefTabWidth;
        // The results start with values that no case expects, so an output that GetNextTab fails
        // to set shows up.
        int position = -1;
        AnsiString leader = "x";
        TRVTabAlign align = rvtaCenter;
        FStyle->GetNextTab(0, c.X, screen, position, leader, align, c.BiDi, c.LeftIndent, c.RightIndent);
        EXPECT_EQ(position, c.Position) << c.What;
        EXPECT_EQ(align, c.Align) << c.What;
        EXPECT_EQ(leader, c.Leader) << c.What;
    }
    // A device scale that rounds the default width to nothing still steps.
    para->Tabs().Clear();
    // A width of 1 at 96 dots per inch shrinks to about 0.1 at 10 dots and rounds to 0. The step
    // is then still at least one pixel, from 7 to 8; with no step at all, a line with a tab could
    // not move on.
    TRVScreenDeviceResolution tiny{96, 96, 10, 10, 0, 0};
    FStyle->DefTabWidth = 1;
    int position = 0;
    AnsiString leader;
    TRVTabAlign align;
    FStyle->GetNextTab(0, 7, tiny, position, leader, align, rvbdUnspecified, 0, 0);
    EXPECT_EQ(position, 8);
}

TEST_F(RVStyleTest, DrawingEntryPoints) {
    TRecordingCanvas canvas;
    FStyle->ApplyStyle(canvas, 1, rvbdUnspecified, false, nullptr, false);
    EXPECT_EQ(canvas.Font()->Name(), "Arial");
    EXPECT_EQ(canvas.Font()->Style(), TFontStyles(fsBold));
    struct Case {
        TColor Text, Back;
        TRVColorMode Mode;
        TColor Font, Brush;
        TBrushStyle BrushStyle;
    } cases[] = {
        {clNavy, clYellow, rvcmBlackAndWhite, clBlack, clWhite, TBrushStyle::bsSolid},
        {clYellow, clNavy, rvcmBlackAndWhite, clWhite, clBlack, TBrushStyle::bsSolid},
        {clWhite, clNone, rvcmBlackAndWhite, clWhite, 0, TBrushStyle::bsClear},
        {clBlue, clYellow, rvcmBlackOnWhite, clBlack, 0, TBrushStyle::bsClear},
        {clBtnFace, clNone, rvcmPrinterColor, clSilver, 0, TBrushStyle::bsClear},
    };
    for (const Case& c : cases) {
        Texts().GetItem(0)->Color = c.Text;
        Texts().GetItem(0)->BackColor = c.Back;
        FStyle->ApplyStyleColor(canvas, 0, 0, true, c.Mode);
        EXPECT_EQ(canvas.Font()->Color(), c.Font) << c.Mode;
        EXPECT_EQ(canvas.Brush()->Style(), c.BrushStyle) << c.Mode;
        // A clear brush has no colour to speak of, so the 0 in those rows is not compared.
        if (c.BrushStyle == TBrushStyle::bsSolid) {
            EXPECT_EQ(canvas.Brush()->Color(), c.Brush);
        }
    }
    // Selection in a focused control replaces the style's own colours with the system's highlight
    // pair.
    FStyle->ApplyStyleColor(canvas, 0, rvtsSelected | rvtsControlFocused, false, rvcmColor);
    EXPECT_EQ(canvas.Font()->Color(), clHighlightText);
    EXPECT_EQ(canvas.Brush()->Color(), clHighlight);

    canvas.Log.clear();
    FStyle->DrawCheckpoint(canvas, 20, 5, 0, 10, nullptr, 3, 2, true, nullptr);
    // The ellipse reaches two pixels to each side of the point 20,5, and the line is drawn at the
    // same height.
    EXPECT_EQ(canvas.Log, (std::vector<AnsiString>{"Ellipse 18,3-22,7", "Line -2,5-8,5 pen=00FF00"}));

    int calls = 0;
    FStyle->OnDrawPageBreak = [&](TRVStyle* Sender, TCanvas&, int, int, TRVPageBreakType, TObject*,
                                  bool& DoDefault) {
        ++calls;
        // ItemNo of the style sheet carries the item passed to DrawPageBreak, so the handler can
        // read it during the call.
        EXPECT_EQ(Sender->ItemNo, 9);
        DoDefault = false;
    };
    canvas.Log.clear();
    FStyle->DrawPageBreak(canvas, 5, 0, rvpbPageBreak, nullptr, nullptr, 9, 100);
    EXPECT_EQ(calls, 1);
    // The handler cleared DoDefault, so the built-in drawing must not happen at all.
    EXPECT_TRUE(canvas.Log.empty());

    Paras().GetItem(1)->Background().Color = clRed;
    // The rectangle comes by reference. The handler moves its left edge from 0 to 2 and leaves
    // DoDefault alone, so the default fill uses the changed rectangle.
    FStyle->OnDrawParaBack = [](TRVStyle*, TCanvas&, int, TRect& R, bool&) { R.Left = 2; };
    FStyle->DrawParaBack(canvas, 1, TRect{0, 0, 9, 9}, false, rvcmColor);
    EXPECT_EQ(canvas.Log, (std::vector<AnsiString>{"Fill 2,0-10,10 brush=0000FF"}));
}

// Logs the UTF-16 text every drawing call got.
class TWideTextCanvas : public TFixedMetricsCanvas {
public:
    std::vector<std::u16string> Drawn;

protected:
    void DoText(int, int, std::u16string_view Text, const int*, const TRect*) override {
        Drawn.emplace_back(Text);
    }
};

TEST_F(RVStyleTest, TextIsDrawnAsUtf16OfTheItemsEncoding) {
    struct Case {
        const char* Name;
        uint8_t Charset;
        bool StyleUnicode;
        AnsiString Text;
        TRVItemOptions Options;
        std::u16string Drawn;
    } cases[] = {
        {"8-bit text of a western style", 0, false, "caf\xE9", 0, u"caf\u00E9"},
        {"8-bit text of the default character set", 1, false, "\xE9", 0, u"\u0439"},
        // The item's own flag decides, not the style's.
        {"raw UTF-16 in an 8-bit style", 204, false, "\x65\x22\x65\x22", ioUnicodeText, u"\u2265\u2265"},
        {"8-bit text in a Unicode style", 0, true, "\xE9", 0, u"\u00E9"},
        {"zero-width characters are not drawn", 1, true, WideToRawUnicode(u"a\u200B"), ioUnicodeText, u"a"},
    };
    for (const Case& c : cases) {
        Texts().GetItem(0)->Charset = c.Charset;
        Texts().GetItem(0)->Unicode = c.StyleUnicode;
        TWideTextCanvas canvas;
        FStyle->DrawStyleText(c.Text, c.Options, canvas, 0, 1, 0, nullptr, 0, 0, 0, 40, 14, 0, false, false,
                              rvcmColor, rvbdUnspecified);
        // Stops the test before Drawn[0] is read when nothing was drawn.
        ASSERT_EQ(canvas.Drawn.size(), 1u) << c.Name;
        EXPECT_EQ(canvas.Drawn[0], c.Drawn) << c.Name;
    }
}

// A horizontal scale draws the face narrower or wider: CharScale 50 halves
// the average character width, and the next style without one is drawn
// as designed.
TEST_F(RVStyleTest, CharScaleScalesTheFontsWidth) {
    // Styles 1 and 2 become copies of style 0, so the scale is the one thing in which the widths
    // can differ.
    for (int i : {1, 2})
        Texts().GetItem(i)->Assign(Texts().GetItem(0));
    Texts().GetItem(1)->CharScale = 50;
    Texts().GetItem(2)->CharScale = 200;
    TBitmap picture(10, 10);
    TCanvas& canvas = *picture.Canvas();
    const WideString text(u"WWWW");
    FStyle->ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
    const int plain = canvas.TextWidth(text);
    const int average = canvas.TextMetrics().tmAveCharWidth;
    FStyle->ApplyStyle(canvas, 1, rvbdUnspecified, false, nullptr, false);
    EXPECT_EQ(canvas.Font()->Width(), average / 2);
    // The scaled width is a whole number of pixels, so each of the four letters may be off by a
    // little. The tolerance covers one pixel per letter here and two for the doubled width below.
    EXPECT_NEAR(canvas.TextWidth(text), plain / 2, 4);
    FStyle->ApplyStyle(canvas, 2, rvbdUnspecified, false, nullptr, false);
    EXPECT_NEAR(canvas.TextWidth(text), plain * 2, 8);
    FStyle->ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
    // Width 0 lets the font use its designed width. ApplyStyle has to set it back explicitly, or
    // the scale of the style before would stay on the canvas.
    EXPECT_EQ(canvas.Font()->Width(), 0);
    EXPECT_EQ(canvas.TextWidth(text), plain);
}

// Sub- and superscripts take the height the face's design gives them; a
// canvas whose font tells none (fixed metrics) takes two thirds.
TEST_F(RVStyleTest, ScriptsTakeTheirHeightFromTheFace) {
    struct TCase {
        const char* Font;
        int Size;
        TRVSubSuperScriptType Type;
        bool Fixed;
        int Height;
    };
    // Liberation Sans asks 1331 and DejaVu Sans 1433 of 2048 units.
    const TCase cases[] = {
        {"Arial", 10, rvsssSubscript, false, 8},        {"Arial", 10, rvsssSuperScript, false, 8},
        {"DejaVu Sans", 30, rvsssSubscript, false, 28}, {"Arial", 10, rvsssNormal, false, 0},
        {"Arial", 10, rvsssSubscript, true, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Font) + " " + std::to_string(c.Size) + (c.Fixed ? " fixed" : ""));
        TFontInfo& style = *Texts().GetItem(0);
        style.FontName = c.Font;
        style.Size = c.Size;
        // The full-size font has to be on the canvas first, since the script height is worked out
        // from the canvas's current font. With the script type already set, the font would be
        // reduced before it is measured.
        style.SubSuperScriptType = rvsssNormal;
        TBitmap picture(10, 10);
        TFixedMetricsCanvas fixed;
        TCanvas& canvas = c.Fixed ? static_cast<TCanvas&>(fixed) : *picture.Canvas();
        FStyle->ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
        style.SubSuperScriptType = c.Type;
        EXPECT_EQ(style.GetSubSuperScriptHeight(canvas), c.Height);
        FStyle->ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
        if (c.Type != rvsssNormal) {
            // A negative font height means the height of the characters without the leading inside
            // the cell.
            EXPECT_EQ(canvas.Font()->Height(), -c.Height);
        }
        // The last argument makes ApplyStyle skip the reduction, so the same style gives the full
        // height again.
        FStyle->ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, true);
        EXPECT_EQ(canvas.Font()->Height(), -MulDiv(c.Size, 96, 72)) << "scripts left alone";
    }
}

TEST_F(RVStyleTest, CharacterSpacingOnlyForTextOfNoSetDirection) {
    Texts().GetItem(0)->CharSpacing = 3;
    struct Case {
        TRVBiDiMode Style, Default;
        int Extra;
    } cases[] = {{rvbdUnspecified, rvbdUnspecified, 3},
                 {rvbdLeftToRight, rvbdUnspecified, 0},
                 {rvbdUnspecified, rvbdRightToLeft, 0}};
    for (const Case& c : cases) {
        Texts().GetItem(0)->BiDiMode = c.Style;
        TFixedMetricsCanvas canvas;
        // Plays a canvas on which an earlier right-to-left style left its reading order.
        // ApplyStyle has to replace it, not just add to it.
        canvas.SetTextAlign(TA_RTLREADING);
        FStyle->ApplyStyle(canvas, 0, c.Default, false, nullptr, false);
        // A direction set by the style or passed as the default turns the spacing off; with
        // neither, the 3 reaches the canvas.
        EXPECT_EQ(canvas.TextCharacterExtra(), c.Extra) << int(c.Style) << " " << int(c.Default);
        EXPECT_EQ(canvas.TextAlign(), c.Default == rvbdRightToLeft ? TA_RTLREADING : TA_LEFT)
            << "the reading order goes with the direction, and no earlier style's stays";
        // Spacing counts in measuring: each of three characters one wider.
        EXPECT_EQ(canvas.TextWidth(WideString(u"abc")),
                  3 * (TFixedMetricsCanvas::DefaultCharWidth + c.Extra));
    }
}

// Logs each text call as "x:text" with the positions its characters got.
class TPlacedTextCanvas : public TFixedMetricsCanvas {
public:
    std::vector<std::string> Calls;

protected:
    void DoText(int X, int, std::u16string_view Text, const int* Advances, const TRect*) override {
        std::string call = std::to_string(X) + ":";
        int x = X;
        // Each position is logged before the character's own advance is added. The advance of the
        // last character therefore does not show in the log.
        for (std::size_t i = 0; i < Text.size(); ++i) {
            call += (i ? "," : "") + std::to_string(x);
            x += Advances[i];
        }
        Calls.push_back(call);
    }
};

// Printing places the characters itself: spread over the cell the screen
// laid out (a preview's correction) or with the spacing added.
TEST_F(RVStyleTest, PrintedTextPlacesItsCharacters) {
    struct Case {
        const char* Name;
        AnsiString Text;
        int Width, Extra;
        bool Printing, Correction;
        std::vector<std::string> Calls;
    } cases[] = {
        {"spread over a wider cell", "abc", 30, 0, true, true, {"0:0,10,20"}},
        {"squeezed from the last characters", "abcd", 30, 0, true, true, {"0:0,8,16,23"}},
        {"a cell of its own width", "abc", 24, 0, true, true, {"0:0,8,16"}},
        {"one character", "a", 30, 0, true, true, {"0:0"}},
        {"spacing added", "abc", 30, 2, true, false, {"0:0,10,20"}},
        {"the screen", "abc", 30, 0, false, true, {"0:0,8,16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlacedTextCanvas canvas;
        // The spacing is put into the character positions when printing, so the canvas must not
        // add it a second time. Whatever the drawing does with this setting, it has to be back
        // afterwards.
        canvas.SetTextCharacterExtra(c.Extra);
        FStyle->DrawStyleText(c.Text, 0, canvas, 0, 1, 0, nullptr, 0, 0, 0, c.Width, 14, 0, c.Printing,
                              c.Correction, rvcmColor, rvbdUnspecified);
        EXPECT_EQ(canvas.Calls, c.Calls);
        EXPECT_EQ(canvas.TextCharacterExtra(), c.Extra) << "the spacing comes back";
    }
}

// Shown spaces and no-break spaces are marked where the text draws them:
// in a right-to-left line from the right.
TEST_F(RVStyleTest, SpecialCharactersAreMarkedWhereTheyAreDrawn) {
    struct TMarkCanvas : public TFixedMetricsCanvas {
        std::vector<std::string> Marks;

    protected:
        // The marks are drawn as texts of a single character, which tells them from the text
        // itself. The middle dot stands for a space and the degree sign for a no-break space.
        void DoText(int X, int, std::u16string_view Text, const int*, const TRect*) override {
            if (Text.size() == 1 && (Text[0] == u'\u00B7' || Text[0] == u'\u00B0'))
                Marks.push_back(std::string(Text[0] == u'\u00B7' ? "dot " : "degree ") + std::to_string(X));
        }
    };
    struct TCase {
        const char* Name;
        std::u16string Text;
        TRVBiDiMode Direction;
        std::vector<std::string> Marks;
    };
    // Every character is 8 wide and so are the marks: each at its cell.
    const TCase cases[] = {
        {"left to right", u"a b\u00A0c", rvbdUnspecified, {"dot 8", "degree 24"}},
        {"Hebrew from the right", u"\u05D0 \u05D1\u00A0\u05D2", rvbdRightToLeft, {"degree 8", "dot 24"}},
        {"a Hebrew word in a left-to-right line",
         u"ab \u05D0\u00A0\u05D1",
         rvbdUnspecified,
         {"dot 16", "degree 32"}},
    };
    Texts().GetItem(0)->Unicode = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMarkCanvas canvas;
        // ApplyStyle has to come first, because it puts the font and the reading direction on the
        // canvas that the drawing then uses.
        FStyle->ApplyStyle(canvas, 0, c.Direction, false, nullptr, false);
        FStyle->DrawStyleText(WideToRawUnicode(c.Text), ioUnicodeText, canvas, 0, 1, 0, nullptr, 0, 0, 0,
                              int(c.Text.size()) * 8, 14, rvtsSpecialCharacters, false, false, rvcmColor,
                              c.Direction);
        EXPECT_EQ(canvas.Marks, c.Marks);
        FStyle->DrawStyleText(WideToRawUnicode(c.Text), ioUnicodeText, canvas, 0, 1, 0, nullptr, 0, 0, 0,
                              int(c.Text.size()) * 8, 14, rvtsSpecialCharacters, true, false, rvcmColor,
                              c.Direction);
        // Marks is not cleared between the two calls, so equality with the same list shows that
        // the printing call added none.
        EXPECT_EQ(canvas.Marks, c.Marks) << "never on paper";
    }
}

// In a line made tall by a picture the underline stays under the text,
// where the font puts it, not at the bottom of the line.
TEST_F(RVStyleTest, UnderlinesFollowTheFontsBaseline) {
    Texts().GetItem(0)->Style = fsUnderline;
    Texts().GetItem(0)->UnderlineType = rvutThick;
    TBitmap line(40, 60);
    TCanvas& canvas = *line.Canvas();
    canvas.Brush()->SetColor(clWhite);
    // The whole picture is made white, so any other pixel found later comes from the text or its
    // underline.
    canvas.FillRect(Rect(0, 0, 40, 60));
    FStyle->ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
    FStyle->ApplyStyleColor(canvas, 0, 0, false, rvcmColor);
    FStyle->DrawStyleText("abc", 0, canvas, 0, 1, 0, nullptr, 0, 0, 0, 40, 60, 0, false, false, rvcmColor,
                          rvbdUnspecified);
    const int text = canvas.TextMetrics().tmHeight;
    int lowest = -1;
    // Rows are scanned from the top, so the last hit is the lowest one. If nothing was drawn, -1
    // remains and the first check fails.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x)
            if (line.Pixel(x, y) != clWhite) lowest = y;
    // The letters of "abc" do not reach below the baseline, so a coloured pixel at or under the
    // ascent belongs to the underline. The line is 60 high, and an underline at its bottom would
    // break the upper bound.
    EXPECT_GE(lowest, canvas.TextMetrics().tmAscent) << "an underline is drawn";
    EXPECT_LE(lowest, text + 2) << "and lies under the text";
}

TEST_F(RVStyleTest, DefaultStyleSheetCss) {
    TRVMemoryStream stream;
    // Style 0 is written in full as the rule for the whole page, and the other styles add just
    // what differs from it. "Centered" likewise consists of its alignment alone, and jump styles
    // get a selector for links besides the one for spans.
    FStyle->WriteStyleSheetCss(stream, 0);
    AnsiString css(reinterpret_cast<char*>(stream.Memory()), std::size_t(stream.Size()));
    EXPECT_EQ(css, "/* ========== Text Styles ========== */\r\n"
                   "hr { color: #000000}\r\n"
                   "body, table /* Normal text */\r\n"
                   "{\r\n"
                   " font-size: 10pt;\r\n"
                   " font-family: 'Arial';\r\n"
                   " font-style: normal;\r\n"
                   " font-weight: normal;\r\n"
                   " color: #000000;\r\n"
                   " text-decoration: none;\r\n"
                   "}\r\n"
                   "span.rvts1 /* Heading */\r\n"
                   "{\r\n"
                   " font-weight: bold;\r\n"
                   " color: #0000ff;\r\n"
                   "}\r\n"
                   "span.rvts2 /* Subheading */\r\n"
                   "{\r\n"
                   " font-weight: bold;\r\n"
                   " color: #000080;\r\n"
                   "}\r\n"
                   "span.rvts3 /* Keywords */\r\n"
                   "{\r\n"
                   " font-style: italic;\r\n"
                   " color: #800000;\r\n"
                   "}\r\n"
                   "a.rvts4, span.rvts4 /* Jump 1 */\r\n"
                   "{\r\n"
                   " color: #008000;\r\n"
                   " text-decoration: underline;\r\n"
                   "}\r\n"
                   "a.rvts5, span.rvts5 /* Jump 2 */\r\n"
                   "{\r\n"
                   " color: #008000;\r\n"
                   " text-decoration: underline;\r\n"
                   "}\r\n"
                   "/* ========== Para Styles ========== */\r\n"
                   "p,ul,ol /* Paragraph Style */\r\n"
                   "{\r\n"
                   " text-align: left;\r\n"
                   " text-indent: 0px;\r\n"
                   " padding: 0px 0px 0px 0px;\r\n"
                   " margin: 0px 0px 0px 0px;\r\n"
                   "}\r\n"
                   ".rvps1 /* Centered */\r\n"
                   "{\r\n"
                   " text-align: center;\r\n"
                   "}\r\n");
}

TEST_F(RVStyleTest, StyleSheetCssOptionsAndHover) {
    TFontInfo* link = Texts().GetItem(5);
    link->HoverColor = clRed;
    link->HoverEffects = rvheUnderline;
    link->Style = 0;
    // A style that is not Standard is written without its name as a comment, so the brace follows
    // the selector directly below.
    Texts().GetItem(2)->Standard = false;
    TRVMemoryStream stream;
    // Without a rule for style 0 or for the plain elements there is nothing to inherit from. The
    // other styles must then be complete, which is why style 2 repeats the font size and
    // "Centered" its text indent.
    FStyle->WriteStyleSheetCss(stream,
                               rvscoNoElementSelectors | rvscoSkipTextStyle0 | rvscoOmitLeftAlignment);
    AnsiString css(reinterpret_cast<char*>(stream.Memory()), std::size_t(stream.Size()));
    EXPECT_EQ(css.find("body"), AnsiString::npos);
    EXPECT_NE(css.find("span.rvts2\r\n{\r\n font-size: 10pt;"), AnsiString::npos);
    // The style itself is not underlined here, so the underline comes from the hover effect alone.
    EXPECT_NE(css.find("a.rvts5:hover { color: #ff0000; text-decoration: underline; }\r\n"),
              AnsiString::npos);
    EXPECT_NE(css.find(".rvps0 /* Paragraph Style */\r\n{\r\n text-indent: 0px;"), AnsiString::npos);
    EXPECT_NE(css.find(".rvps1 /* Centered */\r\n{\r\n text-align: center;\r\n text-indent: 0px;"),
              AnsiString::npos);
}

// Returns the declarations by which Style differs from Parent. With a null Parent all basic ones
// are written, and without Multiline they follow each other on one line, each with a space before
// it.
AnsiString TextCss(const TCustomRVFontInfo& Style, const TCustomRVFontInfo* Parent, bool Multiline = false) {
    TRVMemoryStream stream;
    Style.WriteCss(stream, Parent, false, Multiline);
    return AnsiString(reinterpret_cast<char*>(stream.Memory()), std::size_t(stream.Size()));
}

AnsiString ParaCss(const TCustomRVParaInfo& Style, const TCustomRVParaInfo* Parent) {
    TRVMemoryStream stream;
    Style.WriteCss(stream, Parent, false, false, false);
    return AnsiString(reinterpret_cast<char*>(stream.Memory()), std::size_t(stream.Size()));
}

TEST(StyleCssTest, TextStyleDeclarations) {
    TFontInfo base(nullptr), style(nullptr);
    EXPECT_EQ(TextCss(style, &base), "");
    style.Jump = true;
    // Browsers underline links by themselves, so a jump without an underline has to say so,
    // although it equals its parent in this respect.
    EXPECT_EQ(TextCss(style, &base), " text-decoration: none;");
    style.Jump = false;
    // Given in capitals to show that the case does not matter. A symbol font has no use for
    // Unicode text on a page, so a list of fonts with wide coverage is written in its place.
    style.FontName = "SYMBOL";
    style.SubSuperScriptType = rvsssSuperScript;
    style.StyleEx = rvfsAllCaps | rvfsOverline;
    style.CharSpacing = 2;
    style.BiDiMode = rvbdRightToLeft;
    // An underline with its own type and colour becomes a bottom border, so text-decoration names
    // just the strike-out and the overline. The thick dotted type gives 2 pixels. The superscript
    // brings the size from 10 down to 7 points.
    style.Style = fsUnderline | fsStrikeOut;
    style.UnderlineType = rvutThickDotted;
    style.UnderlineColor = clBlue;
    EXPECT_EQ(
        TextCss(style, &base),
        " font-size: 7pt; direction: rtl; font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial';"
        " letter-spacing: 2px; text-transform: uppercase; vertical-align: super;"
        " text-decoration: line-through overline; border-bottom: dotted 2px #0000ff;");
    EXPECT_EQ(TextCss(base, nullptr), " font-size: 10pt; font-family: 'Arial'; font-style: normal;"
                                      " font-weight: normal; color: #000000; background-color: transparent;"
                                      " text-decoration: none;");
}

TEST(StyleCssTest, ParagraphStyleDeclarations) {
    TParaInfo base(nullptr), style(nullptr);
    style.LineSpacing = 105;
    EXPECT_EQ(ParaCss(style, &base), " line-height: 1.05;");
    style.LineSpacing = 150;
    EXPECT_EQ(ParaCss(style, &base), " line-height: 1.50;");
    // The parent has a line height of 1.50, and a space between lines cannot be written as a
    // factor. The height is therefore set back to normal, so that the parent's value is not
    // inherited.
    base.LineSpacing = 150;
    style.LineSpacingType = rvlsSpaceBetween;
    style.LineSpacing = 4;
    EXPECT_EQ(ParaCss(style, &base), " line-height: normal;");
    base.LineSpacing = 100;
    style.LineSpacingType = rvlsPercent;
    style.LineSpacing = 100;

    style.Border().Style = rvbSingle;
    // A border without a colour is treated as no border, so the style still equals its parent.
    style.Border().Color = clNone;
    EXPECT_EQ(ParaCss(style, &base), "");
    style.Border().Color = clRed;
    style.Border().Style = rvbThickOutside;
    style.Border().Width = 3;
    style.Border().VisibleBorders().SetValues(false, true, true, false);
    style.Border().BorderOffsets().SetAll(2);
    style.Background().Color = clYellow;
    style.Background().BorderOffsets().Top = 5;
    style.LeftIndent = 10;
    style.Options = rvpaoNoWrap | rvpaoKeepWithNext;
    // The padding of a side is the larger of the border's and the background's offset: 5 against 2
    // at the top, 2 elsewhere. The margin is reduced by the same amount, so the text keeps its
    // place: 0 - 5 at the top and 10 - 2 = 8 on the left.
    EXPECT_EQ(ParaCss(style, &base), " white-space: nowrap; page-break-after: avoid; border-color: #ff0000;"
                                     " border-style: double; border-width: 5px; border-bottom: none;"
                                     " border-left: none; background: #ffff00; padding: 5px 2px 2px 2px;"
                                     " margin: -5px -2px -2px 8px;");
    // The other way round, everything the parent sets must be undone explicitly, since a property
    // left out would be inherited.
    EXPECT_EQ(ParaCss(base, &style),
              " white-space: normal; page-break-after: auto; border: none;"
              " background: transparent; padding: 0px 0px 0px 0px; margin: 0px 0px 0px 0px;");
}

TEST(StyleRtfTest, CharacterControlWords) {
    TRVStyle sheet(nullptr);
    TFontInfo& style = *sheet.TextStyles().GetItem(3);
    style.VShift = -30;
    style.CharSpacing = 2;
    style.CharScale = 80;
    style.Style = fsBold | fsUnderline | fsStrikeOut;
    style.UnderlineType = rvutDashDotDotted;
    style.UnderlineColor = clBlue;
    style.StyleEx = rvfsAllCaps;
    style.BiDiMode = rvbdLeftToRight;
    style.Charset = 204;
    style.BackColor = clYellow;
    TRVColorList colors;
    // The place in this list is the number in the output: blue 1 for the underline, yellow 2 for
    // the background and maroon 3 for the text, which is the colour of the default style 3.
    for (TColor c : {clBlack, clBlue, clYellow, clMaroon})
        colors.AddUniqueColor(c);
    TRVIntegerList fonts;
    // Entry 3 belongs to text style 3 and holds 2, the font number written as f2.
    for (int f : {0, 0, 0, 2})
        fonts.Add(f);
    TRVMemoryStream stream;
    // The shift of -30 percent of 10 points is 3 points down, written as 6 half-points. The
    // spacing of 2 pixels times 15 twips makes 30, and character set 204 selects the language
    // 1049.
    style.WriteRtf(stream, 3, colors, fonts, 15.0);
    EXPECT_EQ(AnsiString(reinterpret_cast<char*>(stream.Memory()), std::size_t(stream.Size())),
              "\\f2\\b\\uldashdd\\ulc1\\strike\\dn6\\charscalex80\\expndtw30\\caps\\ltrch\\lang1049\\fs20"
              "\\chcbpat2\\cf3");
    TRVMemoryStream plain;
    sheet.TextStyles().GetItem(0)->WriteRtf(plain, 0, colors, fonts, 15.0);
    // Black window text, no background and no effects need no control words, so font and size
    // remain.
    EXPECT_EQ(AnsiString(reinterpret_cast<char*>(plain.Memory()), std::size_t(plain.Size())), "\\f0\\fs20");
}

TEST(StyleHtmlTest, FontTags) {
    TFontInfo base(nullptr), style(nullptr);
    style.Style = fsBold;
    style.Color = clRed;
    style.VShift = 10;
    base.Style = fsItalic;
    // With the third argument true the tags are relative to the base: its italic has to be closed
    // before bold is opened. The closing tags undo this in reverse order and open italic again for
    // what follows.
    EXPECT_EQ(HtmlFontOpenTags(style, base, true, 0), "<font color=\"#ff0000\"></i><b><sup>");
    EXPECT_EQ(HtmlFontCloseTags(style, base, true), "</sup></b><i></font>");
    // In the absolute form nothing is taken from the base, so size and face are written and its
    // italic is not closed.
    EXPECT_EQ(HtmlFontOpenTags(style, base, false, rvhsXHTML),
              "<font size=\"2\" color=\"#ff0000\" face=\"Arial\"><b><sup>");
    EXPECT_EQ(HtmlFontCloseTags(style, base, false), "</sup></b></font>");
    EXPECT_EQ(HtmlFontCloseTags(base, base, true), "");
    TFont marker;
    marker.SetName("Wingdings");
    marker.SetSize(10);
    marker.SetColor(clWindowText);
    // Size and colour equal the base, so no font tag is needed for them. The third argument
    // decides whether the differing face is written, and the base's italic is closed in both
    // cases.
    EXPECT_EQ(MarkerFontOpenTags(marker, base, false, 0), "</i>");
    EXPECT_EQ(MarkerFontOpenTags(marker, base, true, 0), "<font face=\"Wingdings\"></i>");
}

} // namespace
