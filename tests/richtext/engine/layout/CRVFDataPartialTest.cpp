// Partial re-formatting after edits, minimum widths, hyperlink areas, the
// font cache of a formatting run and documents laid out by their items.
#include <functional>

#include <gtest/gtest.h>

#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/layout/RVDataList.h"
#include "richtext/engine/layout/RVFontCache.h"

namespace {

using TLines = std::vector<std::string>;

// Three paragraphs wrapped into five drawing items are the starting layout. A typical test notes
// the drawing items of the item it will edit, changes the items, runs a partial format over that
// range and compares the outcome with a full format of a copy.
class RVPartialFormatTest : public ::testing::Test {
protected:
    std::unique_ptr<TRVStyle> Style = MakeLayoutStyle();
    TFixedMetricsCanvas Canvas;
    // Data is built from the two members above and points at both, so it must stay declared after
    // them: members are made in this order and destroyed in reverse.
    TTestFormattedData Data{Style.get(), &Canvas};

    void SetUp() override {
        // The canvas makes each character 8 pixels wide, so a line holds ten: "aaaa bbbb cccc"
        // with 14 breaks after "bbbb", while "dddd eeee" with 9 fits.
        Data.Width = 80;
        for (const char* text : {"aaaa bbbb cccc", "dddd eeee", "ffff gggg hhhh"})
            Data.AddTextItem(text, 0, 0);
        Data.Format();
    }
    // The drawing items an item had before an edit.
    std::pair<int, int> DrawItemsOf(int ItemNo) {
        // Both stay -1 when no drawing item shows the item. The numbers come from the last layout,
        // so a caller that inserts or deletes items must ask first, while item numbers and drawing
        // items still agree.
        int first = -1, last = -1;
        for (int i = 0; i < Data.DrawItems.Count(); ++i)
            if (Data.DrawItems[i]->ItemNo == ItemNo) {
                if (first < 0) first = i;
                last = i;
            }
        return {first, last};
    }
    // What a full format makes of the same document.
    TLines FullFormat() {
        // The copy shares style and canvas but takes over just the width and the items. Margins
        // and flags keep the defaults of a new document, so positions in a test that sets margins
        // can't be compared with it.
        TTestFormattedData copy(Style.get(), &Canvas);
        copy.Width = Data.Width;
        for (int i = 0; i < Data.ItemCount(); ++i)
            copy.AddItemAsIs(Data.GetItemText(i), CreateItemCopy(Data.LiveItem(i), &copy, false));
        copy.Format();
        // FullHeight is 0 until this has run, so tests read it after calling FullFormat.
        FullHeight = copy.DocumentHeight;
        return DrawItemTexts(copy);
    }
    int FullHeight = 0;
};

TEST_F(RVPartialFormatTest, TypingInAParagraphMovesNothingBelowWhileItsHeightStays) {
    // With these two, the last drawing item belongs to paragraph 4, beyond the neighbours of the
    // edited paragraph 1, so a partial format can leave it alone.
    Data.AddTextItem("iiii", 0, 0);
    Data.AddTextItem("jjjj", 0, 0);
    Data.Format();
    auto [first, last] = DrawItemsOf(1);
    const TRVDrawLineInfo* below = Data.DrawItems[Data.DrawItems.Count() - 1];
    // Ten characters of 8 pixels fill the width of 80 exactly, so the paragraph still takes one
    // line.
    Data.ItemList->SetString(1, "ddxdd eeee");
    // Whatever was invalidated before the edit must not count below.
    Data.Invalidated.clear();
    Data.FormatParasOfDrawItems(first, last, false, 0);
    EXPECT_EQ(DrawItemTexts(Data), FullFormat());
    EXPECT_EQ(Data.DocumentHeight, FullHeight);
    // The lines below are the same objects, where they were.
    EXPECT_EQ(Data.DrawItems[Data.DrawItems.Count() - 1], below);
    ASSERT_EQ(Data.Invalidated.size(), 1u);
    // A single rectangle that ends above the bottom of the document shows that the unchanged last
    // line was left out of the repaint.
    EXPECT_LT(Data.Invalidated[0].Bottom, Data.DocumentHeight);
    EXPECT_EQ(CheckFormattedInvariants(Data), "");
}

TEST_F(RVPartialFormatTest, AParagraphThatGrowsMovesTheRestDown) {
    auto [first, last] = DrawItemsOf(1);
    // Nineteen characters need a second line, "iiii jjjj", so everything from paragraph 2 down
    // moves by one line height of 14.
    Data.ItemList->SetString(1, "dddd eeee iiii jjjj");
    Data.FormatParasOfDrawItems(first, last, false, 0);
    EXPECT_EQ(DrawItemTexts(Data), FullFormat());
    EXPECT_EQ(Data.DocumentHeight, FullHeight);
    EXPECT_EQ(Data.AreaHeight, FullHeight);
}

// Items below an edit that adds items name their first drawing items after
// it, whether the edit adds lines or, splitting a paragraph at its line
// break, keeps their number.
TEST_F(RVPartialFormatTest, InsertedItemsRenumberTheItemsBelow) {
    struct TCase {
        const char* Name;
        bool SplitAtLineBreak;
        int LineDelta;
    };
    for (const TCase& c :
         {TCase{"two new paragraphs", false, 2}, TCase{"a split at a line break", true, 0}}) {
        SCOPED_TRACE(c.Name);
        // SetUp runs once per test, not per case, so the document is emptied and filled again by
        // hand; otherwise the second case would start from the items of the first.
        Data.Clear();
        SetUp();
        TTestFormattedData& data = Data;
        auto [first, last] = DrawItemsOf(0);
        int lines = data.DrawItems.Count(), itemDelta = 2;
        if (c.SplitAtLineBreak) {
            // "aaaa bbbb cccc" takes two lines; its second becomes a paragraph.
            ASSERT_EQ(last - first, 1);
            // The split falls where the line broke anyway: 5 drawing items before and 5 after,
            // though there is one item more. The drawing items below keep their places, yet the
            // item number in each still has to rise by 1.
            data.ItemList->SetString(0, "aaaa bbbb ");
            data.ItemList->InsertObject(1, "cccc", std::make_unique<TRVTextItemInfo>(&data));
            itemDelta = 1;
        } else {
            // Each new item is a paragraph of one line, so 5 drawing items become 7 and the first
            // drawing item of the old paragraph 1 goes from 2 to 4.
            for (int i = 1; i <= 2; ++i)
                data.ItemList->InsertObject(i, "new", std::make_unique<TRVTextItemInfo>(&data));
        }
        data.FormatParasOfDrawItems(first, last, false, itemDelta);
        EXPECT_EQ(DrawItemTexts(data), FullFormat());
        EXPECT_EQ(data.DrawItems.Count() - lines, c.LineDelta);
        // The number stored on each item is compared with the one looked up in the layout, for new
        // and shifted items alike.
        for (int i = 0; i < data.ItemCount(); ++i) {
            int d;
            ASSERT_TRUE(data.GetItemFirstDrawItem(i, d));
            EXPECT_EQ(data.LiveItem(i).DrawItemNo, d);
        }
        EXPECT_EQ(CheckFormattedInvariants(data), "");
    }
}

TEST_F(RVPartialFormatTest, DeletingTheLastParagraphShrinksTheDocument) {
    int oldHeight = Data.DocumentHeight;
    // The range begins at the paragraph that stays and runs to the old last drawing item, 2 to 4.
    // Both ends are numbers of the layout before the deletion.
    auto [first, unused] = DrawItemsOf(1);
    int last = Data.DrawItems.Count() - 1;
    (void)unused;
    Data.DeleteItems(2, 1);
    Data.Invalidated.clear();
    Data.FormatParasOfDrawItems(first, last, false, -1);
    EXPECT_EQ(DrawItemTexts(Data), FullFormat());
    EXPECT_EQ(Data.DocumentHeight, FullHeight);
    EXPECT_LT(Data.DocumentHeight, oldHeight);
    ASSERT_FALSE(Data.Invalidated.empty());
    // Two lines of 14 pixels go at the bottom. The repainted area must reach the old height, or
    // the deleted text would stay on the screen.
    EXPECT_GE(Data.Invalidated.back().Bottom, oldHeight);
}

TEST_F(RVPartialFormatTest, ARangeAtTheStartBeginsAtTheTopMargin) {
    Data.TopMargin = 9;
    Data.Format();
    auto [first, last] = DrawItemsOf(0);
    Data.ItemList->SetString(0, "a");
    // No drawing item stands before the range, so there is no earlier line to take the top from
    // and the margin has to give it.
    Data.FormatDrawItemRange(first, last, false, false, 0);
    EXPECT_EQ(Data.DrawItems[0]->Top, 9);
    // This reads as item 0, offset 1, length 1, then left and top, width and height, and N for a
    // drawing item that starts a line.
    EXPECT_EQ(DrawItemText(*Data.DrawItems[0]), "0:1+1 0,9 8x14 N");
}

TEST_F(RVPartialFormatTest, ParagraphBoundsReachOneParagraphEachWay) {
    // Drawing items: 0-1 paragraph 0, 2 paragraph 1, 3-4 paragraph 2.
    int newLast = -1, newFirst = -1;
    // The last bound comes out before the first in the argument list. Around drawing item 2 the
    // range grows to both neighbouring paragraphs.
    Data.GetParaBoundsOfDrawItems(2, 2, newLast, newFirst);
    EXPECT_EQ(newFirst, 0);
    EXPECT_EQ(newLast, 4);
    // Nothing lies above paragraph 0, so the range can grow downward only, to drawing item 2.
    Data.GetParaBoundsOfDrawItems(0, 1, newLast, newFirst);
    EXPECT_EQ(newFirst, 0);
    EXPECT_EQ(newLast, 2);
}

TEST_F(RVPartialFormatTest, HyperlinkAreasFollowAnEdit) {
    Style->TextStyles().Add()->Jump = true; // style 2
    Data.Clear();
    Data.AddTextItem("link", 2, 0);
    Data.AddTextItem("plain text here", 0, 0);
    Data.AddTextItem("second link", 2, 0);
    Data.Format();
    ASSERT_EQ(Data.Jumps.size(), 3u); // "second link" takes two lines
    // Numbers start at 0 and go by item, not by line: "second link" with 11 characters breaks in
    // two, so it has two areas but one number.
    EXPECT_EQ(Data.LiveItem(2).JumpID, 1);
    EXPECT_EQ(Data.JumpCount, 2);
    // A new hyperlink before the others numbers them on.
    auto [first, last] = DrawItemsOf(1);
    auto item = std::make_unique<TRVTextItemInfo>(&Data);
    item->StyleNo = 2;
    item->ParaNo = 0;
    // Goes between the plain text and "second link", whose number must rise from 1 to 2 although
    // its own text is untouched.
    Data.ItemList->InsertObject(2, "new", std::move(item));
    Data.FormatParasOfDrawItems(first, last, false, 1);
    EXPECT_EQ(Data.LiveItem(2).JumpID, 1);
    EXPECT_EQ(Data.LiveItem(3).JumpID, 2);
    EXPECT_EQ(Data.JumpCount, 3);
    ASSERT_EQ(Data.Jumps.size(), 4u);
    std::vector<int> numbers, drawItems;
    for (auto& jump : Data.Jumps) {
        numbers.push_back(jump->JumpNo);
        drawItems.push_back(jump->DrawItemNo);
        // The inserted line also pushes down the areas of "second link", so their drawing item
        // numbers and tops both have to follow.
        EXPECT_EQ(jump->Top, Data.DrawItems[jump->DrawItemNo]->Top);
    }
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 2}));
    EXPECT_EQ(CheckFormattedInvariants(Data), "");
    // An empty hyperlink takes no number and no area.
    Data.AddTextItem("", 2, 0);
    Data.Format();
    EXPECT_EQ(Data.LiveItem(Data.ItemCount() - 1).JumpID, -3);
    EXPECT_EQ(Data.Jumps.size(), 4u);
}

// In an editor the hyperlinks have no areas, only numbers on their items,
// which edits anywhere keep in document order.
TEST_F(RVPartialFormatTest, HyperlinkNumbersWithoutAreasFollowEdits) {
    Style->TextStyles().Add()->Jump = true; // style 2
    // Leaves out rvflUseJumps, so formatting records no areas.
    Data.Flags = rvflTrim;
    Data.Format();
    ASSERT_EQ(Data.JumpCount, 0);
    auto insertLink = [&](int ItemNo) {
        // The new item has no drawing items yet, so the range is that of the item before it.
        // ItemNo must therefore be at least 1.
        auto [first, last] = DrawItemsOf(ItemNo - 1);
        auto item = std::make_unique<TRVTextItemInfo>(&Data);
        item->StyleNo = 2;
        item->ParaNo = 0;
        Data.ItemList->InsertObject(ItemNo, "link", std::move(item));
        Data.FormatParasOfDrawItems(first, last, false, 1);
    };
    auto numbers = [&] {
        std::vector<int> out;
        for (int i = 0; i < Data.ItemCount(); ++i)
            if (Data.GetItemStyle(i) == 2) out.push_back(Data.LiveItem(i).JumpID);
        return out;
    };
    insertLink(2); // the first hyperlink of the document
    EXPECT_EQ(numbers(), (std::vector<int>{0}));
    EXPECT_EQ(Data.JumpCount, 1);
    insertLink(1); // before it: the later one numbers on
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Data.JumpCount, 2);
    // An edit after both keeps their numbers.
    int lastItem = Data.ItemCount() - 1;
    // The last paragraph shrinks to one line. One hyperlink is the paragraph just above it and the
    // other lies further up, and JumpCount must still come out as 2.
    Data.ItemList->SetString(lastItem, "ffff");
    auto [first, last] = DrawItemsOf(lastItem);
    Data.FormatParasOfDrawItems(first, last, false, 0);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Data.JumpCount, 2);
    EXPECT_EQ(DrawItemTexts(Data), FullFormat());
    EXPECT_EQ(CheckFormattedInvariants(Data), "");
}

TEST_F(RVPartialFormatTest, PositionsBetweenItemsAndDrawingItems) {
    // Item 0 "aaaa bbbb cccc" shows as "aaaa bbbb" (1+9) and "cccc" (11+4).
    int d = -1, offs = -1;
    // Offsets count from 1 in items and drawing items alike: offset 12 becomes 12 - 11 + 1 = 2 in
    // the drawing item that starts at 11, and the way back is 11 + 2 - 1 = 12.
    Data.ItemToDrawItem(0, 12, d, offs);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(offs, 2);
    int itemNo = -1, itemOffs = -1;
    Data.DrawItemToItem(1, 2, itemNo, itemOffs);
    EXPECT_EQ(itemNo, 0);
    EXPECT_EQ(itemOffs, 12);
    // A drawing item number past the end gives item -1.
    Data.DrawItemToItem(99, 1, itemNo, itemOffs);
    EXPECT_EQ(itemNo, -1);
    // The end offset is one past the four characters of "cccc".
    EXPECT_EQ(Data.DrawItemEndOffset(1), 5);
    EXPECT_TRUE(Data.IsDrawItemParaStart(2));
    EXPECT_FALSE(Data.IsDrawItemParaStart(1));
    int first, last;
    Data.GetLineDrawItemRange(1, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    // Lines are 14 high, so y 15 lies in the second one; a y below the document gives the last
    // drawing item.
    EXPECT_EQ(Data.FindDrawItemByY(15), 1);
    EXPECT_EQ(Data.FindDrawItemByY(1000), 4);
    // The selection survives a format that keeps the position.
    Data.StoreSelectionBounds(0, 12, 2, 3);
    Data.ReformatKeepingPosition();
    int startNo, endNo, startOffs, endOffs;
    Data.GetSelectionItemBounds(startNo, endNo, startOffs, endOffs, true);
    EXPECT_EQ(std::vector<int>({startNo, startOffs, endNo, endOffs}), std::vector<int>({0, 12, 2, 3}));
}

TEST(RVChangeDrawItemWidthTest, TheLineMovesAsItsAlignmentWants) {
    // The picture grows from 10 to 30. On the left-aligned line "cd" moves from 26 to 46. On the
    // right-aligned one the right edge stays at 200, so "ab" and the picture move left by 20 and
    // "cd" keeps its place.
    struct Case {
        TRVAlignment Align;
        TLines Lines;
    } cases[] = {
        {rvaLeft, {"0:1+2 0,0 16x14 N", "1:0+0 16,0 30x12", "2:1+2 46,0 16x14"}},
        {rvaRight, {"0:1+2 138,0 16x14 N", "1:0+0 154,0 30x12", "2:1+2 184,0 16x14"}},
    };
    for (const Case& c : cases) {
        auto style = MakeLayoutStyle();
        style->ParaStyles().GetItem(0)->Alignment = c.Align;
        TFixedMetricsCanvas canvas;
        TTestFormattedData data(style.get(), &canvas);
        data.AddTextItem("ab", 0, 0);
        auto picture =
            std::make_unique<TRVGraphicItemInfo>(&data, std::make_unique<TRVBitmapImage>(8, 10), vaBaseline);
        // With -1 the picture continues the paragraph of "ab", so all three items share a line and
        // there are neighbours to move.
        picture->ParaNo = -1;
        data.AddItem("", std::move(picture));
        data.AddTextItem("cd", 0, -1);
        data.Format();
        data.ChangeDrawItemWidth(1, 30);
        EXPECT_EQ(DrawItemTexts(data), c.Lines) << int(c.Align);
    }
}

// ---------------------------------------------------------------- minimum widths

TEST(RVMinWidthTest, WhatParagraphsAndDocumentsNeed) {
    auto style = MakeLayoutStyle();
    TFixedMetricsCanvas canvas;
    TTestFormattedData data(style.get(), &canvas);
    TParaInfo& noWrap = *style->ParaStyles().Add();
    noWrap.Options = rvpaoNoWrap;
    noWrap.LeftIndent = 5;
    noWrap.RightIndent = 7;
    TParaInfo& indented = *style->ParaStyles().Add();
    indented.LeftIndent = 10;
    indented.FirstIndent = 4;
    TRVListLevel& level = *style->ListStyles().Add()->Levels().Add();
    level.LeftIndent = 30;
    level.FirstIndent = 6;
    data.AddTextItem("aaaa", 0, 1);                      // 0: no wrap
    data.AddTextItem("bb", 0, -1);                       // 1
    data.AddTextItem("a long wrapping paragraph", 0, 2); // 2: widest item 20
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&data, std::make_unique<TRVBitmapImage>(48, 10), vaBaseline);
    picture->ParaNo = -1;
    data.AddItem("", std::move(picture));        // 3: 50 wide
    data.ApplyListMarker(-1, 0, 0, 1, false, 0); // 4: marker room 36
    data.AddTextItem("listed", 0, -1);           // 5
    // Without wrapping the whole paragraph must fit on one line, so "aaaa" with 32 and "bb" with
    // 16 are added up between the two indents.
    EXPECT_EQ(data.CalculateMinParaWidth(0), 5 + 32 + 16 + 7);
    // With wrapping the widest item counts, not the sum: 50 for the picture against 20 for the
    // text. The first line indent comes on top of the left one.
    EXPECT_EQ(data.CalculateMinParaWidth(2), 10 + 4 + 50);
    // Level indents (30 + 6) and the marker before the text (36).
    EXPECT_EQ(data.CalculateMinParaWidth(5), 36 + 20 + 36);
    // Several paragraphs need the largest of their minimums, here max(64, 92); the unwrapped
    // paragraph with 60 does not change that for the whole document.
    EXPECT_EQ(data.CalculateMinParasWidth(2, 5), 92);
    EXPECT_EQ(data.CalculateMinDocumentWidth(0, nullptr, nullptr), 92);
    // A default resolution must leave the width unscaled.
    TRVScreenDeviceResolution same;
    EXPECT_EQ(data.CalculateMinDocumentWidth(0, &same, &canvas), 92);
    // A range that ends before it starts holds no items and needs no width.
    EXPECT_EQ(data.CalculateMinRangeWidth(3, 2), 0);
    EXPECT_EQ(data.CalculateMinRangeWidth(0, 1), 60);
}

// A resize takes the minimum width from the run before, which must not
// outlive a change that widens it.
TEST(RVMinWidthTest, AResizeSeesTheMinimumOfTheTextAsItIsNow) {
    struct Case {
        const char* Change;
        std::function<void(TTestFormattedData&)> Make;
    } cases[] = {
        {"nothing", [](TTestFormattedData&) {}},
        {"a paragraph made unwrapped in place, then re-formatted",
         [](TTestFormattedData& D) {
             // At the default width each paragraph takes one line, so drawing item 1 shows item 1.
             // Unwrapped, its 14 characters need 112 pixels, far more than the 40 set later.
             D.GetItem(1)->ParaNo = 1;
             D.FormatParasOfDrawItems(1, 1, false, 0);
         }},
        {"an unwrapped paragraph added",
         [](TTestFormattedData& D) { D.AddTextItem("iiii jjjj kkkk", 0, 1); }},
    };
    for (const Case& c : cases) {
        auto style = MakeLayoutStyle();
        style->ParaStyles().Add()->Options = rvpaoNoWrap;
        TFixedMetricsCanvas canvas;
        auto fill = [](TTestFormattedData& D) {
            for (const char* text : {"aaaa bbbb cccc", "dddd eeee ffff", "gggg"})
                D.AddTextItem(text, 0, 0);
        };
        TTestFormattedData data(style.get(), &canvas);
        fill(data);
        data.Format();
        c.Make(data);
        data.Width = 40;
        // Force is off, so this run may reuse the minimum found by the first Format. A stale one
        // would let DocumentWidth fall short of 112 in the last two cases.
        data.FormatDocument(/*Preserve=*/true, /*Force=*/false, /*NoScroll=*/false, /*Depth=*/0, nullptr,
                            /*OnlyTail=*/false, /*ItemFlagB=*/false, /*ItemFlagA=*/false);
        TTestFormattedData fresh(style.get(), &canvas);
        fill(fresh);
        c.Make(fresh);
        fresh.Width = 40;
        fresh.Format();
        EXPECT_EQ(data.DocumentWidth, fresh.DocumentWidth) << c.Change;
        EXPECT_EQ(DrawItemTexts(data), DrawItemTexts(fresh)) << c.Change;
    }
}

// ---------------------------------------------------------------- the font cache

TEST(RVFontCacheTest, TheFastCacheAppliesEachStyleOnce) {
    struct Case {
        TRVOptions Options;
        // Ten pairs of items alternate between two styles, so neighbours never share one. The fast
        // cache applies each style once, 2 in all; without it a style is applied for each of the
        // 20 items.
        int Applied;
    } cases[] = {{rvoFastFormatting, 2}, {0, 20}};
    for (const Case& c : cases) {
        auto style = MakeLayoutStyle();
        TFixedMetricsCanvas canvas;
        TTestFormattedData data(style.get(), &canvas);
        data.Options = c.Options;
        for (int i = 0; i < 10; ++i) {
            data.AddTextItem("x", 0, -1);
            data.AddWideTextTag(u"y", 1, -1, 0);
        }
        // Counting starts here, so styles applied while items were added stay out.
        int applied = 0;
        style->OnApplyStyle = [&](TRVStyle*, TCanvas&, int, bool&) { ++applied; };
        data.Format();
        EXPECT_EQ(applied, c.Applied) << c.Options;
    }
}

TEST(RVFontCacheTest, SubAndSuperscriptsAreSmallerAndShifted) {
    auto style = MakeLayoutStyle();
    style->TextStyles().GetItem(1)->SubSuperScriptType = rvsssSuperScript;
    TFixedMetricsCanvas canvas;
    TRVFontInfoCacheFast cache(nullptr, style.get(), &canvas, false);
    TRVFontInfoCacheItem& normal = *cache.GetItem(0);
    EXPECT_EQ(normal.VerticalOffset, 0);
    EXPECT_EQ(normal.HyphenWidth, 8);
    TRVFontInfoCacheItem& super = *cache.GetItem(1);
    // 10 points at 96 pixels per inch are 13 pixels: two thirds, and 0.45 up.
    EXPECT_EQ(super.SubSuperScriptHeight, 9);
    EXPECT_EQ(super.VerticalOffset, 6);
    EXPECT_EQ(canvas.Font()->Height(), -9);
    // Asking again returns the stored entry but must also select its font again: the canvas goes
    // from -9 back to -13, or the next text would be measured in the small font.
    EXPECT_EQ(cache.GetItem(0), &normal);
    EXPECT_EQ(canvas.Font()->Height(), -13);
    // Out-of-range styles measure as the fallback style.
    EXPECT_NE(cache.GetItem(40), nullptr);
}

TEST(RVFontCacheTest, AStyleAppliedAgainOnAPrinterKeepsItsPixelHeight) {
    auto style = MakeLayoutStyle();
    style->TextStyles().GetItem(1)->Style = fsBold;
    for (int ppi : {96, 300, 600}) {
        SCOPED_TRACE(ppi);
        TFixedMetricsCanvas canvas;
        canvas.SetPixelsPerInch(ppi);
        TRVFontInfoCacheFast cache(nullptr, style.get(), &canvas, false);
        // Points become device pixels, rounded: 10 points give 13 at 96 pixels per inch, 42 at 300
        // and 83 at 600. The minus sign marks a character height.
        int height = -MulDiv(style->TextStyles().GetItem(0)->Size, ppi, 72);
        cache.GetItem(0);
        EXPECT_EQ(canvas.Font()->Height(), height);
        // Selects the bold font, so the next call has something to switch back from.
        cache.GetItem(1);
        // Back from the cache, not measured again.
        cache.GetItem(0);
        EXPECT_EQ(canvas.Font()->Height(), height);
    }
}

// ---------------------------------------------------------------- item-formatted data

// A list whose documents belong to Parent.
class TTestRow : public TRVDataList {
public:
    explicit TTestRow(TCustomRVData* AParent) : Parent(AParent) {}
    // Not owned: the parent must outlive the row, as root does below by being declared first.
    TCustomRVData* Parent;
    TCustomRVData* GetParentData() const override { return Parent; }
};

TEST(RVItemFormattedDataTest, ACellAsksItsRootAndFormatsToItsWidth) {
    TRVDataList list;
    // Add takes over the object and returns the index for Get. A plain list has no parent, so the
    // cell ends up as its own root.
    auto& cell = *list.Get(list.Add(std::make_unique<TRVItemFormattedData>(&list)));
    EXPECT_EQ(cell.GetFlags(), 0x0412);
    EXPECT_EQ(cell.GetParentData(), nullptr);
    EXPECT_EQ(cell.GetRootData(), &cell);
    EXPECT_EQ(cell.GetLastVisibleItem(), -1);
    try {
        cell.SetFlags(0);
        FAIL();
    } catch (const EZoroZudoError& e) {
        EXPECT_STREQ(e.what(), "This method is not supported for TRVItemFormattedData");
    }
    cell.ShowRectangle(0, 0, 5, 5); // a root that is no formatted data: nothing

    auto style = MakeLayoutStyle();
    TFixedMetricsCanvas canvas;
    TTestFormattedData root(style.get(), &canvas);
    TTestRow row(&root);
    auto& inRow = *row.Get(row.Add(std::make_unique<TRVItemFormattedData>(&row)));
    // Style and canvas are never set on the cell; it finds both at the root, reached through the
    // row.
    EXPECT_EQ(inRow.GetRootData(), &root);
    EXPECT_EQ(inRow.GetRVStyle(), style.get());
    EXPECT_EQ(inRow.GetCanvas(), &canvas);
    // Five characters fit in 40 pixels, so "aaaa bbbb" breaks at its space. The second line starts
    // at offset 6, because the space at 5 belongs to neither line.
    inRow.SetWidth(40);
    inRow.AddTextItem("aaaa bbbb", 0, 0);
    inRow.FormatOnOwnCanvas(false);
    EXPECT_EQ(DrawItemTexts(inRow), (TLines{"0:1+4 0,0 32x14 N", "0:6+4 0,14 32x14 N"}));
    EXPECT_EQ(inRow.DocumentHeight, 28);
    EXPECT_EQ(inRow.GetLastVisibleItem(), 0);
}

} // namespace
