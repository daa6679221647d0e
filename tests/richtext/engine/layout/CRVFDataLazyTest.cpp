// Lazy formatting of long plain texts: estimated paragraphs below the first
// screens or around the top line after a change of width, formatted by the
// view, in slices or on demand, end as a full format would lay them out.
#include <gtest/gtest.h>

#include "richtext/engine/RVLayoutTestData.h"

namespace {

using TLines = std::vector<std::string>;

// A viewer's document that may format lazily, with a view that scrolls.
class TLazyData : public TTestFormattedData {
public:
    using TTestFormattedData::TTestFormattedData;
    bool Lazy = true;
    int VOffs = 0;
    bool CanFormatLazily() const override { return Lazy; }
    int GetVOffs() const override { return VOffs; }
    void VScrollTo(int Y, bool) override { VOffs = std::clamp(Y, 0, std::max(DocumentHeight - Height, 0)); }
    // A resized viewer's call: keep the top line, skip equal widths.
    void Reformat() {
        FormatDocument(/*Preserve=*/true, /*Force=*/false, /*NoScroll=*/false, /*Depth=*/0, nullptr,
                       /*OnlyTail=*/false, /*ItemFlagB=*/false, /*ItemFlagA=*/false);
    }
};

// Paragraphs of one to five lines at width 160 (20 characters a line), some
// of two items and some with an item that begins a new line in them.
void AddText(TCustomRVData& Data, int Paragraphs) {
    for (int p = 0; p < Paragraphs; ++p) {
        AnsiString text;
        for (int w = 0; w <= (p * 7) % 17; ++w)
            text += "word" + AnsiString(std::to_string(p % 10)) + " ";
        Data.AddTextItem(text, 0, 0);
        if (p % 3 == 0) Data.AddTextItem("tail of " + AnsiString(std::to_string(p)), 0, -1);
        if (p % 7 == 0) {
            Data.AddTextItem("on a new line", 0, -1);
            Data.GetItem(Data.ItemCount() - 1)->SetLineBreakBefore(true);
        }
    }
}

// Drawing items without their tops: what a line shows and how, wherever
// the estimates above put it.
std::string Shape(const TRVDrawLineInfo& D) {
    std::string text = DrawItemText(D);
    std::size_t comma = text.find(','), space = text.find(' ', comma);
    return text.substr(0, comma) + text.substr(space);
}

class RVLazyFormatTest : public ::testing::Test {
protected:
    std::unique_ptr<TRVStyle> Style = MakeLayoutStyle();
    TFixedMetricsCanvas Canvas;
    TLazyData Data{Style.get(), &Canvas};

    void SetUp() override {
        Data.Width = 160;
        Data.Height = 100;
        AddText(Data, 300);
    }
    // What a full format at Width makes of the same document.
    TLines FullFormat(int Width) {
        TLazyData copy(Style.get(), &Canvas);
        copy.Lazy = false;
        copy.Width = Width;
        copy.Height = Data.Height;
        AddText(copy, 300);
        copy.Format();
        FullHeight = copy.DocumentHeight;
        return DrawItemTexts(copy);
    }
    int FullHeight = 0;
    void ExpectFull(int Width) {
        EXPECT_TRUE(Data.IsFormattingComplete());
        EXPECT_EQ(DrawItemTexts(Data), FullFormat(Width));
        EXPECT_EQ(Data.DocumentHeight, FullHeight);
        EXPECT_EQ(CheckFormattedInvariants(Data), "");
    }
    // The lines from the first item in view to the last line in view are
    // what a full format at the data's width makes of them.
    void ExpectTrueLinesInView() {
        TLazyData copy(Style.get(), &Canvas);
        copy.Lazy = false;
        copy.Width = Data.Width;
        AddText(copy, 300);
        copy.Format();
        const int firstItem = Data.DrawItems[Data.FindDrawItemByY(Data.VOffs)]->ItemNo;
        int firstLine, lastLine, d0, copyFirst;
        Data.GetLineDrawItemRange(Data.FindDrawItemByY(Data.VOffs + Data.Height), firstLine, lastLine);
        ASSERT_TRUE(copy.GetItemFirstDrawItem(firstItem, copyFirst));
        ASSERT_TRUE(Data.GetItemFirstDrawItem(firstItem, d0));
        for (int d = d0; d <= lastLine; ++d)
            ASSERT_EQ(Shape(*Data.DrawItems[d]), Shape(*copy.DrawItems[copyFirst + d - d0])) << d;
        EXPECT_EQ(CheckFormattedInvariants(Data), "");
    }
};

TEST_F(RVLazyFormatTest, OpeningFormatsTheFirstScreensAndTheRestEndsAsAFullFormat) {
    struct TCase {
        const char* Name;
        std::function<void()> Finish;
    };
    const std::vector<TCase> cases = {
        {"on demand", [&] { Data.CompleteFormatting(); }},
        {"in slices",
         [&] {
             int slices = 0;
             while (Data.FormatSlice(500))
                 ++slices;
             EXPECT_GT(slices, 3);
         }},
        {"by the view going down, then on demand",
         [&] {
             for (Data.VOffs = 0; Data.VOffs < Data.DocumentHeight; Data.VOffs += 700)
                 Data.FormatEstimatedInView();
             Data.CompleteFormatting();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Data.VOffs = 0;
        Data.Format();
        ASSERT_FALSE(Data.IsFormattingComplete());
        // Estimates still show every character once, in order.
        EXPECT_EQ(CheckFormattedInvariants(Data), "");
        const TLines full = FullFormat(Data.Width);
        const TLines now = DrawItemTexts(Data);
        // The first screens are what a full format makes.
        int shown = 0;
        while (shown < Data.DrawItems.Count() && Data.DrawItems[shown]->Top < 2 * Data.Height)
            ++shown;
        ASSERT_GT(shown, 10);
        EXPECT_EQ(TLines(now.begin(), now.begin() + shown), TLines(full.begin(), full.begin() + shown));
        EXPECT_LT(Data.DrawItems.Count(), int(full.size()));
        c.Finish();
        ExpectFull(Data.Width);
    }
}

TEST_F(RVLazyFormatTest, TheViewShowsTrueLinesWhereverItIs) {
    Data.Format();
    for (int voffs : {Data.DocumentHeight / 2, Data.DocumentHeight / 3, Data.DocumentHeight}) {
        Data.VScrollTo(voffs, false);
        Data.FormatEstimatedInView();
        ExpectTrueLinesInView();
    }
    Data.CompleteFormatting();
    ExpectFull(Data.Width);
}

// A resized view's first paint finds the lines it shows wrapped already,
// however much the width changed either way.
TEST_F(RVLazyFormatTest, ANewWidthWrapsTheScreenShownAtOnce) {
    for (int width : {120, 80, 200, 320}) {
        SCOPED_TRACE(width);
        Data.Width = 160;
        Data.Format();
        Data.CompleteFormatting();
        Data.VScrollTo(Data.DocumentHeight / 3, false);
        Data.Width = width;
        Data.Reformat();
        EXPECT_FALSE(Data.IsFormattingComplete());
        ExpectTrueLinesInView();
    }
}

TEST_F(RVLazyFormatTest, ANewWidthKeepsTheTopLineWhileTheRestIsFormatted) {
    Data.Format();
    Data.CompleteFormatting();
    Data.VScrollTo(Data.DocumentHeight / 2 + 7, false);
    const int top = Data.FindDrawItemByY(Data.VOffs);
    const int topItem = Data.DrawItems[top]->ItemNo;
    const int inLine = Data.VOffs - Data.DrawItems[top]->Top;
    auto expectTopLine = [&](const char* When) {
        const int d = Data.FindDrawItemByY(Data.VOffs);
        EXPECT_EQ(Data.DrawItems[d]->ItemNo, topItem) << When;
        EXPECT_EQ(Data.VOffs - Data.DrawItems[d]->Top, inLine) << When;
    };
    Data.Width = 120;
    Data.Reformat();
    EXPECT_FALSE(Data.IsFormattingComplete());
    EXPECT_EQ(CheckFormattedInvariants(Data), "");
    expectTopLine("after the new width");
    while (Data.FormatSlice(400))
        ;
    expectTopLine("after the slices above the view");
    ExpectFull(120);
    // The same width again changes nothing.
    const TLines before = DrawItemTexts(Data);
    Data.Reformat();
    EXPECT_TRUE(Data.IsFormattingComplete());
    EXPECT_EQ(DrawItemTexts(Data), before);
}

// Words longer than a line are cut where they stop fitting: a top line that
// begins inside a word stays the top line, at the same distance, while the
// paragraphs above it are formatted.
TEST_F(RVLazyFormatTest, ATopLineBeginningInsideAWordStaysWhileTheRestIsFormatted) {
    Data.Clear();
    for (int p = 0; p < 300; ++p)
        Data.AddTextItem(AnsiString(std::size_t(50 + p % 7), char('a' + p % 26)), 0, 0);
    Data.Format();
    Data.CompleteFormatting();
    Data.VScrollTo(Data.DocumentHeight / 2, false);
    Data.Width = 120;
    Data.Reformat();
    ASSERT_FALSE(Data.IsFormattingComplete());
    // The view's top on a line that continues a word, a few pixels into it.
    int top = Data.FindDrawItemByY(Data.VOffs);
    while (Data.DrawItems[top]->Offs == 1)
        ++top;
    Data.VOffs = Data.DrawItems[top]->Top + 3;
    const std::string topLine = Shape(*Data.DrawItems[top]);
    while (Data.FormatSlice(400))
        ;
    const int d = Data.FindDrawItemByY(Data.VOffs);
    EXPECT_EQ(Shape(*Data.DrawItems[d]), topLine);
    EXPECT_EQ(Data.VOffs - Data.DrawItems[d]->Top, 3);
    EXPECT_EQ(CheckFormattedInvariants(Data), "");
}

TEST_F(RVLazyFormatTest, TheSelectionAndItemPositionsSurviveFormattingTheRest) {
    Data.Format();
    Data.SetSelectionBounds(250, 3, 400, 5);
    int startNo, endNo, startOffs, endOffs;
    Data.GetSelectionItemBounds(startNo, endNo, startOffs, endOffs, false);
    ASSERT_EQ(std::vector<int>({startNo, startOffs, endNo, endOffs}), std::vector<int>({250, 3, 400, 5}));
    // True coordinates of an item format down to it.
    int left, top;
    ASSERT_TRUE(Data.GetItemCoords(300, left, top));
    EXPECT_FALSE(Data.IsFormattingComplete()) << "only down to the item";
    TLazyData copy(Style.get(), &Canvas);
    copy.Lazy = false;
    copy.Width = Data.Width;
    AddText(copy, 300);
    copy.Format();
    int copyLeft, copyTop;
    copy.GetItemCoords(300, copyLeft, copyTop);
    EXPECT_EQ(std::make_pair(left, top), std::make_pair(copyLeft, copyTop));
    while (Data.FormatSlice(300))
        ;
    Data.GetSelectionItemBounds(startNo, endNo, startOffs, endOffs, false);
    EXPECT_EQ(std::vector<int>({startNo, startOffs, endNo, endOffs}), std::vector<int>({250, 3, 400, 5}));
}

TEST_F(RVLazyFormatTest, SomeDocumentsAreFormattedWhole) {
    struct TCase {
        const char* Name;
        std::function<void(TLazyData&)> Prepare;
    };
    const std::vector<TCase> cases = {
        {"a document that does not ask for it", [](TLazyData& D) { D.Lazy = false; }},
        {"a short document",
         [](TLazyData& D) {
             D.Clear();
             AddText(D, 20);
         }},
        {"a document with a non-text item", [](TLazyData& D) { D.AddBreak(); }},
        {"a document with a hyperlink",
         [this](TLazyData& D) {
             Style->TextStyles().Add()->Jump = true;
             D.AddTextItem("link", Style->TextStyles().Count() - 1, 0);
         }},
    };
    for (const TCase& c : cases) {
        TLazyData data(Style.get(), &Canvas);
        data.Width = 160;
        AddText(data, 300);
        c.Prepare(data);
        data.Format();
        EXPECT_TRUE(data.IsFormattingComplete()) << c.Name;
        EXPECT_EQ(CheckFormattedInvariants(data), "") << c.Name;
    }
}

TEST_F(RVLazyFormatTest, DeletingItemsDropsTheEstimatesUntilTheNextFormat) {
    Data.Format();
    Data.DeleteItems(10, 5);
    EXPECT_TRUE(Data.IsFormattingComplete());
    Data.FormatEstimatedInView(); // nothing left to mend from stale numbers
    Data.Format();
    Data.CompleteFormatting();
    EXPECT_EQ(CheckFormattedInvariants(Data), "");
}

} // namespace
