// Items: the class registry, paragraph flags, queries, extra properties, copies and spelling marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/TestCanvases.h"
#include "richtext/engine/RVTestData.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVTextItems.h"

namespace {

// A second item class beside TTestRectItem, so that two different classes can claim the same style
// number.
class TTestOtherItem : public TRVRectItemInfo {
public:
    using TRVRectItemInfo::TRVRectItemInfo;
    TRVItemClass ClassType() const override { return TRVItemClass::Of<TTestOtherItem>(); }
};

// The message an EZoroZudoError carries, or empty when F raises nothing.
template <class F> AnsiString ErrorOf(F Call) {
    try {
        Call();
    } catch (const EZoroZudoError& e) {
        return e.Message;
    }
    return {};
}

TEST(RVItemRegistryTest, AcceptsOnlyNumbersBelowMinusNineOncePerClass) {
    const TRVItemClass rect = TRVItemClass::Of<TTestRectItem>();
    const TRVItemClass other = TRVItemClass::Of<TTestOtherItem>();
    // The rows run in order against one registry. The first -60 claims the number for rect, the
    // same pair again is accepted, and another class for it is refused. One class may hold several
    // numbers, as rect does with -60, -10 and -11. The limit lies between -9, refused, and -10,
    // accepted.
    struct Case {
        int StyleNo;
        TRVItemClass Class;
        bool Accepted;
    } cases[] = {
        {0, rect, false},  {-1, rect, false},  {-5, rect, false},   {-9, rect, false},
        {-60, rect, true}, {-60, rect, true},  {-60, other, false}, {-10, rect, true},
        {-11, rect, true}, {-12, other, true}, {-300, other, true},
    };
    for (const Case& c : cases) {
        AnsiString error = ErrorOf([&] { RegisterItemTypeClass(c.StyleNo, c.Class); });
        EXPECT_EQ(error, c.Accepted ? "" : errRVItemRangeError) << c.StyleNo;
    }
}

TEST(RVItemRegistryTest, FactoryMakesBuiltInKindsItselfAndAsksTheRegistryForOthers) {
    RegisterItemTypeClass(-310, TRVItemClass::Of<TTestOtherItem>());
    // Registering built-in numbers changes nothing the factory makes.
    RegisterItemTypeClass(-10, TRVItemClass::Of<TTestRectItem>());
    // Registrations outlive a test, and the test above gives -10 and -12 to these same classes. A
    // different class here would be refused with an exception when both tests run in one process.
    RegisterItemTypeClass(-12, TRVItemClass::Of<TTestOtherItem>());
    struct Case {
        int StyleNo;
        const std::type_info* Type; // nil: no item
    } cases[] = {
        {0, &typeid(TRVTextItemInfo)},
        {7, &typeid(TRVTextItemInfo)},
        {rvsDefStyle, &typeid(TRVTextItemInfo)},
        {rvsBreak, &typeid(TRVBreakItemInfo)},
        {rvsTab, &typeid(TRVTabItemInfo)},
        {rvsComponent, &typeid(TRVControlItemInfo)},
        {rvsCheckpoint, nullptr},
        {rvsBack, nullptr},
        {rvsVersionInfo, nullptr},
        {rvsDocProperty, nullptr},
        {-311, nullptr},
        {-310, &typeid(TTestOtherItem)},
    };
    TTestRVData data;
    for (const Case& c : cases) {
        std::unique_ptr<TCustomRVItemInfo> item = CreateItemForStyleNo(c.StyleNo, &data);
        if (!c.Type) {
            EXPECT_EQ(item, nullptr) << c.StyleNo;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.StyleNo;
        EXPECT_EQ(typeid(*item), *c.Type) << c.StyleNo;
        EXPECT_EQ(item->StyleNo, c.StyleNo);
        EXPECT_EQ(item->DrawItemNo, -1);
    }
    std::unique_ptr<TCustomRVItemInfo> hot = CreateItemForStyleNo(rvsHotPicture, &data);
    EXPECT_EQ(dynamic_cast<TTestRectItem*>(hot.get()), nullptr);
}

// Continuing a paragraph excludes both breaks: setting it clears them, and setting either break
// clears it. The two breaks can stand together. Setting a flag to false removes only that flag, so
// ioUnicodeText and the line break survive when the page break goes.
TEST(RVItemTest, ParagraphFlagsExcludeEachOther) {
    enum Flag { Continues, PageBreak, LineBreak };
    struct Case {
        // Selects a break item, which fills a line by itself. Setting its line break flag to true
        // leaves the bit clear, even if it was set before.
        bool FullLine;
        TRVItemOptions Before;
        Flag Set;
        bool Value;
        TRVItemOptions After;
    } cases[] = {
        {false, ioContinuesParagraph, PageBreak, true, ioPageBreakBefore},
        {false, ioPageBreakBefore | ioLineBreakBefore, Continues, true, ioContinuesParagraph},
        {false, ioContinuesParagraph, LineBreak, true, ioLineBreakBefore},
        {false, ioPageBreakBefore, LineBreak, true, ioPageBreakBefore | ioLineBreakBefore},
        {false, ioPageBreakBefore | ioLineBreakBefore | ioUnicodeText, PageBreak, false,
         ioLineBreakBefore | ioUnicodeText},
        {true, 0, LineBreak, true, 0},
        {true, ioLineBreakBefore, LineBreak, true, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TCustomRVItemInfo> item;
        if (c.FullLine)
            item = std::make_unique<TRVBreakItemInfo>(nullptr);
        else
            item = std::make_unique<TRVTextItemInfo>(nullptr);
        item->ItemOptions = c.Before;
        if (c.Set == Continues) item->SetContinuesParagraph(c.Value);
        if (c.Set == PageBreak) item->SetPageBreakBefore(c.Value);
        if (c.Set == LineBreak) item->SetLineBreakBefore(c.Value);
        EXPECT_EQ(item->ItemOptions, c.After) << int(c.Before) << " " << c.Set;
        // A page break alone still starts a paragraph. A line break does not, with or without a
        // page break beside it.
        EXPECT_EQ(item->StartsParagraph(), !(c.After & (ioContinuesParagraph | ioLineBreakBefore)));
    }
}

class RVItemStyleTest : public ::testing::Test {
protected:
    // The hover colors make text style 4 react to the mouse and style 5 not. Paragraph style 1
    // points to text style 4, which is where default-style text in that paragraph style ends up.
    void SetUp() override {
        Style.TextStyles().GetItem(4)->HoverColor = clRed;
        Style.TextStyles().GetItem(5)->HoverColor = clNone;
        Style.ParaStyles().GetItem(1)->DefStyleNo = 4;
    }
    TRVStyle Style{nullptr};
};

TEST_F(RVItemStyleTest, KindsAnswerTheirQueries) {
    TRVTextItemInfo plain(nullptr), jump(nullptr), jumpNoHover(nullptr), defaultJump(nullptr);
    jump.StyleNo = 4;
    jumpNoHover.StyleNo = 5;
    // It names no text style of its own and resolves through paragraph style 1 to text style 4, so
    // it must answer as jump does.
    defaultJump.StyleNo = rvsDefStyle;
    defaultJump.ParaNo = 1;
    TRVBreakItemInfo breakItem(nullptr);
    TRVTabItemInfo tab(nullptr);
    struct Case {
        const TCustomRVItemInfo* Item;
        const char* Name;
        std::vector<int> TrueQueries;   // codes 0..13
        std::vector<int> TrueQueriesEx; // codes 0..6
    } cases[] = {
        {&plain, "text", {iqValid, iqHasRVFLines, iqActsAsText, 13}, {iqxPrintViaBitmap}},
        {&jump,
         "jump text",
         {iqValid, iqHasRVFLines, iqActsAsText, 13},
         {iqxPrintViaBitmap, iqxHyperlink, iqxFocusable, iqxHoverSensitive, iqxFocusRectangle}},
        {&jumpNoHover,
         "jump text without hover effects",
         {iqValid, iqHasRVFLines, iqActsAsText, 13},
         {iqxPrintViaBitmap, iqxHyperlink, iqxFocusable, iqxFocusRectangle}},
        {&defaultJump,
         "text in its paragraph's jump style",
         {iqValid, iqHasRVFLines, iqActsAsText, 13},
         {iqxPrintViaBitmap, iqxHyperlink, iqxFocusable, iqxHoverSensitive, iqxFocusRectangle}},
        {&breakItem, "break", {iqFullLine, iqValid, iqHasRVFLines, iqActsAsText, 13}, {}},
        {&tab,
         "tab",
         {iqValid, iqHasRVFLines, iqPaintChangesFont, iqInTextOnlyOutput, iqActsAsText, 13},
         {iqxDeviceSized}},
    };
    for (const Case& c : cases) {
        for (int q = 0; q <= 13; ++q) {
            bool expected = std::find(c.TrueQueries.begin(), c.TrueQueries.end(), q) != c.TrueQueries.end();
            EXPECT_EQ(c.Item->GetBoolValue(TRVItemBoolQuery(q)), expected) << c.Name << " query " << q;
        }
        for (int q = 0; q <= 6; ++q) {
            bool expected =
                std::find(c.TrueQueriesEx.begin(), c.TrueQueriesEx.end(), q) != c.TrueQueriesEx.end();
            // Jump answers depend on the text style, so these queries need the style object. For
            // style 5, HoverColor clNone takes away only iqxHoverSensitive.
            EXPECT_EQ(c.Item->GetBoolValueEx(TRVItemBoolQueryEx(q), &Style), expected)
                << c.Name << " query " << q;
        }
    }
}

// The arrow a tab shows among special characters: a shaft up to 10 pixels
// long in the middle of the tab and a head of three strokes, at the left
// end for right-to-left text.
TEST_F(RVItemStyleTest, ATabShowsAnArrowTheWayTheTextRuns) {
    struct Case {
        const char* Name;
        int Width;
        bool RightToLeft;
        // Each entry reads "x1,y1-x2,y2". In the wide tab the shaft lies at y 7, half of the
        // height 14, and the head strokes stand at x 14, 13 and 12. Right to left they mirror
        // around the middle, x 10, to 6, 7 and 8, while the shaft stays. The arrow does not fit
        // the narrow tab: "4,7--2,7" ends at x -2, outside it.
        std::vector<AnsiString> Lines;
    } cases[] = {
        {"wide", 20, false, {"Line 15,7-4,7", "Line 14,6-14,9", "Line 13,5-13,10", "Line 12,5-12,10"}},
        {"right to left", 20, true, {"Line 15,7-4,7", "Line 6,6-6,9", "Line 7,5-7,10", "Line 8,5-8,10"}},
        {"narrow", 3, false, {"Line 4,7--2,7", "Line 3,6-3,9", "Line 2,5-2,10", "Line 1,5-1,10"}},
    };
    for (const Case& c : cases) {
        TRVTabItemInfo tab(nullptr);
        TRVDrawLineInfo draw;
        draw.Width = c.Width;
        draw.Height = 14;
        TRecordingCanvas canvas;
        tab.DrawTab(canvas, 0, 0, draw, Style, 0, rvcmColor, false, false, true, c.RightToLeft);
        std::vector<AnsiString> lines;
        for (const AnsiString& line : canvas.Calls("Line "))
            lines.push_back(line.substr(0, line.find(" pen=")));
        EXPECT_EQ(lines, c.Lines) << c.Name;
    }
}

TEST_F(RVItemStyleTest, DefaultTextStyleComesFromTheParagraphStyle) {
    TRVTabItemInfo tab(nullptr);
    // With rvsDefStyle the number comes from the paragraph style's DefStyleNo. If that is not set,
    // or there is no style object, the answer is text style 0.
    tab.TextStyleNo = rvsDefStyle;
    tab.ParaNo = 1;
    EXPECT_EQ(tab.GetActualTextStyleNo(&Style), 4);
    tab.ParaNo = 0; // DefStyleNo -1
    EXPECT_EQ(tab.GetActualTextStyleNo(&Style), 0);
    tab.ParaNo = 99; // the fallback paragraph style has none either
    EXPECT_EQ(tab.GetActualTextStyleNo(&Style), 0);
    EXPECT_EQ(tab.GetActualTextStyleNo(nullptr), 0);
    tab.TextStyleNo = 3;
    EXPECT_EQ(tab.GetActualTextStyleNo(&Style), 3);
    EXPECT_EQ(tab.GetAssociatedTextStyleNo(), 3);

    TRVTextItemInfo text(nullptr);
    text.StyleNo = rvsDefStyle;
    text.ParaNo = 1;
    // A text item keeps its text style in StyleNo itself, whereas a tab's StyleNo is its kind and
    // the text style sits in TextStyleNo.
    EXPECT_EQ(text.GetActualStyleNo(&Style), 4);
    EXPECT_EQ(TRVBreakItemInfo(nullptr).GetAssociatedTextStyleNo(), -1);
}

TEST(RVItemTest, ExtraPropertyLines) {
    struct Case {
        const char* Line;
        // VShift starts at 5 and Spacing at 1, so these values show an ignored line. An unreadable
        // number counts as 0: "vshift=abc" gives 0 and not 5. A negative spacing is raised to 0.
        // The key ends at the first "=", which leaves "a=b" as the hint. Keys are case-sensitive.
        // A line with an unknown key, no "=" or no key changes nothing.
        int VShift, Spacing;
        bool VShiftAbs, Unremovable;
        const char* Hint;
    } cases[] = {
        {"vshift=12", 12, 1, false, false, ""},   {"vshift=abc", 0, 1, false, false, ""},
        {"vshiftabs=1", 5, 1, true, false, ""},   {"spacing=-3", 5, 0, false, false, ""},
        {"unremovable=1", 5, 1, false, true, ""}, {"hint=a=b", 5, 1, false, false, "a=b"},
        {"Hint=x", 5, 1, false, false, ""},       {"width=40", 5, 1, false, false, ""},
        {"vshift", 5, 1, false, false, ""},       {"=3", 5, 1, false, false, ""},
    };
    for (const Case& c : cases) {
        TRVTabItemInfo tab(nullptr);
        tab.VShift = 5;
        tab.ReadRVFExtraProperty(c.Line);
        EXPECT_EQ(tab.VShift, c.VShift) << c.Line;
        EXPECT_EQ(tab.Spacing, c.Spacing) << c.Line;
        EXPECT_EQ(tab.VShiftAbs, c.VShiftAbs) << c.Line;
        EXPECT_EQ(tab.Unremovable, c.Unremovable) << c.Line;
        EXPECT_EQ(tab.Hint, c.Hint) << c.Line;
    }
    int value = -1;
    AnsiString text;
    TRVTextItemInfo item(nullptr);
    EXPECT_FALSE(item.GetExtraIntProperty(rvepUnremovable, value));
    EXPECT_FALSE(item.SetExtraStrProperty(rvespAlt, "x"));
    EXPECT_TRUE(item.SetExtraStrProperty(rvespHint, "tip"));
    EXPECT_TRUE(item.GetExtraStrProperty(rvespHint, text));
    EXPECT_EQ(text, "tip");
    EXPECT_EQ(ExtraItemPropertyKey(rvepMinHeightOnPage), "minheightonpage");
    EXPECT_EQ(ExtraItemPropertyKey(15), "");
    EXPECT_EQ(ExtraItemStrPropertyKey(rvespFileName), "filename");
}

TEST(RVItemTest, CopiesKeepClassPropertiesTagAndOptionallyTheCheckpoint) {
    TTestRVData data;
    auto source = TRVBreakItemInfo::CreateEx(&data, 3, brkDashed, clRed);
    source->ParaNo = 2;
    source->ItemOptions = ioPageBreakBefore;
    source->Hint = "line";
    source->Unremovable = true;
    // A tag can hold text, as here, or a number, as the checkpoint's tag does below, so
    // TagsAreEqual does the comparing.
    source->Tag = AnsiString("tag text");
    source->Checkpoint = std::make_unique<TRVCPInfo>();
    source->Checkpoint->Name = "here";
    source->Checkpoint->Persistent = true;
    source->Checkpoint->Tag = 7;

    for (bool withCheckpoint : {false, true}) {
        std::unique_ptr<TCustomRVItemInfo> copy = CreateItemCopy(*source, &data, withCheckpoint);
        auto& b = dynamic_cast<TRVBreakItemInfo&>(*copy);
        EXPECT_EQ(b.StyleNo, rvsBreak);
        EXPECT_EQ(b.ParaNo, 2);
        EXPECT_EQ(b.ItemOptions, ioPageBreakBefore);
        EXPECT_EQ(b.Hint, "line");
        EXPECT_TRUE(b.Unremovable);
        EXPECT_EQ(b.LineWidth, 3);
        EXPECT_EQ(b.BreakStyle, brkDashed);
        EXPECT_EQ(b.Color, clRed);
        EXPECT_TRUE(TagsAreEqual(b.Tag, AnsiString("tag text")));
        ASSERT_EQ(b.Checkpoint != nullptr, withCheckpoint);
        if (withCheckpoint) {
            EXPECT_EQ(b.Checkpoint->Name, "here");
            EXPECT_TRUE(b.Checkpoint->Persistent);
            EXPECT_TRUE(TagsAreEqual(b.Checkpoint->Tag, 7));
            EXPECT_EQ(b.Checkpoint->Item, nullptr);
        }
    }

    // A tab copy is measured in the same text style.
    TRVTabItemInfo tab(&data);
    tab.TextStyleNo = 3;
    tab.Spacing = 4;
    auto tabCopy = CreateItemCopy(tab, &data, false);
    EXPECT_EQ(dynamic_cast<TRVTabItemInfo&>(*tabCopy).TextStyleNo, 3);
    EXPECT_EQ(dynamic_cast<TRVTabItemInfo&>(*tabCopy).Spacing, 4);

    // Between classes only the common part is copied, never the kind.
    TRVTabItemInfo target(&data);
    // ParaNo and Unremovable are common to both classes and come across. StyleNo stays rvsTab,
    // since another kind would no longer match the object's class. A break has no Spacing to give,
    // so the tab keeps its 1.
    target.AssignProperties(*source);
    EXPECT_EQ(target.StyleNo, rvsTab);
    EXPECT_EQ(target.ParaNo, 2);
    EXPECT_TRUE(target.Unremovable);
    EXPECT_EQ(target.Spacing, 1);
}

TEST(RVItemTest, BreakAndTabAsPlainText) {
    // The width picks the character: 0 and 1 give "-", 2 and 3 give "=". The line length says how
    // often it is repeated, but 0 or a negative length still gives one character, so width 1 with
    // length -4 yields "-".
    struct Case {
        int Width;
        int LineLength;
        const char* Text;
    } cases[] = {{1, 5, "-----"}, {0, 2, "--"}, {3, 3, "==="}, {2, 0, "="}, {1, -4, "-"}};
    for (const Case& c : cases) {
        auto item = TRVBreakItemInfo::CreateEx(nullptr, uint8_t(c.Width), brkLine, clNone);
        EXPECT_EQ(item->AsText(c.LineLength, nullptr, "", "", false, false), c.Text) << c.Width;
    }
    EXPECT_EQ(TRVTabItemInfo(nullptr).AsText(80, nullptr, "", "", true, false), "\t");
    EXPECT_EQ(TRVTextItemInfo(nullptr).AsText(80, nullptr, "abc", "", false, false), "");
}

// Text items come from a pool: with more alive than one chunk holds, half
// of them freed and made again, and larger descendants among them, no two
// items share memory.
TEST(RVItemTest, PooledTextItemsKeepBlocksOfTheirOwn) {
    // It is 200 bytes larger than a plain text item, so it cannot live in a block sized for one.
    class TWideText : public TRVTextItemInfo {
    public:
        using TRVTextItemInfo::TRVTextItemInfo;
        TRVItemClass ClassType() const override { return TRVItemClass::Of<TWideText>(); }
        char Extra[200] = {};
    };
    auto make = [](int I) -> std::unique_ptr<TCustomRVItemInfo> {
        std::unique_ptr<TCustomRVItemInfo> item;
        // 97 is odd, so wide items fall on both even and odd indexes: item 97 is freed and made
        // again, item 194 stays alive throughout.
        if (I % 97 == 0) {
            auto wide = std::make_unique<TWideText>(nullptr);
            std::fill(std::begin(wide->Extra), std::end(wide->Extra), char(I));
            item = std::move(wide);
        } else {
            item = RVTextItemClass.Create(nullptr);
        }
        item->StyleNo = I;
        item->Hint = "item " + std::to_string(I);
        return item;
    };
    std::vector<std::unique_ptr<TCustomRVItemInfo>> items;
    for (int i = 0; i < 40000; ++i)
        items.push_back(make(i));
    // Freeing the odd items leaves gaps between live ones. The next loop makes new items that can
    // take those blocks while their even neighbours still hold data.
    for (int i = 1; i < 40000; i += 2)
        items[std::size_t(i)].reset();
    for (int i = 1; i < 40000; i += 2)
        items[std::size_t(i)] = make(i);
    // Checked only after everything is written: if two items shared memory, the later one would
    // have spoiled the earlier one's number, hint or fill.
    for (int i = 0; i < 40000; ++i) {
        const TCustomRVItemInfo& item = *items[std::size_t(i)];
        ASSERT_EQ(item.StyleNo, i);
        ASSERT_EQ(item.Hint, "item " + std::to_string(i));
        const auto* wide = dynamic_cast<const TWideText*>(&item);
        const auto own = [&](char c) { return c == char(i); };
        ASSERT_TRUE(!wide || std::all_of(std::begin(wide->Extra), std::end(wide->Extra), own)) << i;
    }
}

TEST(RVItemTest, MinimumWidthScalesToTheDevice) {
    TRVTabItemInfo item(nullptr);
    // The width is 20 pixels without a device. At 600 pixels per inch, against 96 for the screen,
    // that becomes 20 * 600 / 96 = 125.
    EXPECT_EQ(item.GetMinWidth(nullptr, nullptr, nullptr), 20);
    TRVScreenDeviceResolution printer;
    printer.DevicePpiX = 600;
    EXPECT_EQ(item.GetMinWidth(&printer, nullptr, nullptr), 125);
    EXPECT_EQ(item.GetHorzSpacing(), 1);
    EXPECT_EQ(TRVBreakItemInfo(nullptr).GetHorzSpacing(), 0);
}

// Marks as "start:length" joined by blanks.
AnsiString Marks(const TCustomRVItemInfo& Item) {
    AnsiString out;
    // "none" means that there is no list at all; an empty list would give an empty text. The tests
    // that expect "none" therefore also require that the list goes away with its last mark.
    if (!Item.WordPainters) return "none";
    for (int i = 0; i < Item.WordPainters->Count(); ++i) {
        TRVWordPainter* p = Item.WordPainters->Get(i);
        out += (i ? " " : "") + IntToStr(p->WordStart) + ":" + IntToStr(p->WordLength);
    }
    return out;
}

TEST(RVItemTest, SpellingMarksFollowTyping) {
    // Positions count from 1 and Text is the text before the character goes in, so Pos 3 in "ab"
    // is its end. An apostrophe holds a word together: 'c' after "ab'" changes the marked word,
    // and the mark is dropped. After "ab " it starts another word and the mark stays. A space
    // inside "abc" splits the word and drops its mark. A letter typed before "abc" moves 3:3 to
    // 4:3.
    struct Case {
        const char* Name;
        const char* Text;
        std::vector<std::pair<int, int>> Marks;
        int Pos;
        char Ch;
        const char* After;
        // The expected return value, true when a word needs checking again. A delimiter typed
        // right after a marked word keeps the mark and still asks for a check.
        bool Recheck;
    } cases[] = {
        {"letter after an apostrophe inside a marked word", "ab'", {{1, 2}}, 4, 'c', "none", true},
        {"letter after a plain end of a marked word", "ab ", {{1, 2}}, 4, 'c', "1:2", false},
        {"letter at the end of a marked word", "ab", {{1, 2}}, 3, 'c', "none", true},
        {"delimiter right after a marked word", "ab", {{1, 2}}, 3, ' ', "1:2", true},
        {"delimiter inside a marked word", "abc", {{1, 3}}, 2, ' ', "none", true},
        {"letter before a later word", "x abc", {{3, 3}}, 1, 'y', "4:3", false},
        {"letter after a typographic apostrophe", "ab\x92", {{1, 2}}, 4, 'c', "none", true},
    };
    for (const Case& c : cases) {
        TTestRVData data;
        TRVTextItemInfo item(&data);
        for (auto [start, length] : c.Marks)
            item.AddMisspelling(start, length);
        // The step through uint8_t keeps a character above 127 from being sign-extended when it is
        // widened.
        EXPECT_EQ(item.AdjustWordPaintersOnInsert(c.Pos, c.Text, char16_t(uint8_t(c.Ch)), &data), c.Recheck)
            << c.Name;
        EXPECT_EQ(Marks(item), c.After) << c.Name;
    }
}

TEST(RVItemTest, SpellingMarksFollowDeletion) {
    // The marks start as 1:2, 4:3 and 10:3. Deleting 2 characters at 2 costs the first word its
    // mark and moves the others left by 2, to 2:3 and 8:3. Deleting at 7 begins right behind the
    // second word, which ends at 6: its mark stays, 10:3 moves to 8:3 and no recheck is asked for.
    struct Case {
        int Pos, Count;
        const char* After;
        bool Recheck;
    } cases[] = {
        {2, 2, "2:3 8:3", true}, // touches the first word
        {20, 1, "1:2 4:3 10:3", false},
        {5, 1, "1:2 9:3", true},
        {7, 2, "1:2 4:3 8:3", false},
    };
    for (const Case& c : cases) {
        TRVTextItemInfo item(nullptr);
        item.AddMisspelling(1, 2);
        item.AddMisspelling(4, 3);
        item.AddMisspelling(10, 3);
        EXPECT_EQ(item.AdjustWordPaintersOnDelete(c.Pos, c.Count), c.Recheck) << c.Pos;
        EXPECT_EQ(Marks(item), c.After) << c.Pos;
    }
}

TEST(RVItemTest, SpellingMarksAreFoundAndCleared) {
    TRVTextItemInfo item(nullptr);
    item.AddMisspelling(1, 2);
    item.AddMisspelling(4, 3);
    item.AddMisspelling(9, 1);
    int start = 0, length = 0;
    // The mark 1:2 covers characters 1 and 2. FindMisspellingAt also accepts the position just
    // behind it, 3, while IsMisspelledAt wants a character inside the mark. Position 8 matches
    // nothing, because 4:3 ends at 6 and 9:1 begins later.
    EXPECT_TRUE(item.FindMisspellingAt(3, start, length));
    EXPECT_EQ(start, 1);
    EXPECT_FALSE(item.IsMisspelledAt(3));
    EXPECT_TRUE(item.IsMisspelledAt(4));
    EXPECT_FALSE(item.FindMisspellingAt(8, start, length));

    item.ItemState = rvisSpellChecked;
    // Position 5 lies inside 4:3, so that mark goes as a whole, along with the one at 9. The
    // spell-checked state is reset too, so the item no longer counts as checked.
    item.ClearWordPaintersFrom(5);
    EXPECT_EQ(Marks(item), "1:2");
    EXPECT_EQ(item.ItemState, 0);
    item.ClearMisspellings();
    EXPECT_EQ(Marks(item), "none");

    item.AddMisspelling(4, 3);
    item.ClearWordPaintersFrom(1);
    EXPECT_EQ(Marks(item), "none");
    item.AddMisspelling(4, 3);
    TTestRVData data;
    data.AddItem("abcdef", std::make_unique<TRVTextItemInfo>(&data));
    data.GetItem(0)->AddMisspelling(2, 2);
    // An item on its way to the undo list loses its marks, and the test document records the move
    // as its latest action.
    data.GetItem(0)->MovingToUndoList(0, &data, nullptr);
    EXPECT_EQ(Marks(*data.GetItem(0)), "none");
    EXPECT_EQ(data.Actions.back(), "undo abcdef");
}

} // namespace
