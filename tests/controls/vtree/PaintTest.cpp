// Painting into images: the pixels that matter of selected rows, grid lines,
// check boxes, column colours and the header's sort glyph, the bound on
// text requests per paint, the calls a paint makes on a recording canvas,
// and the shared text and blending routines.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "TreeHarness.h"
#include "controls/vtree/VirtualStringTree.h"
#include "platform/canvas/Graphics.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Themes.h"
#include "platform/testing/TestCanvases.h"

namespace {

// A string tree shown in a test view of Width x Height.
struct TPaintFixture {
    // The view is declared before the tree, so it is destroyed after it; the tree keeps the
    // pointer given to SetView and must not outlive the view.
    TTestView View;
    TVirtualStringTree Tree{nullptr};
    // Rows are 18 pixels high in these tests, so the default height of 120 shows six whole rows
    // and 12 pixels of a seventh.
    explicit TPaintFixture(int Width = 300, int Height = 120) {
        View.Width = Width;
        View.Height = Height;
        // The view has its size before the tree meets it, and WMSize is then called by hand to
        // tell the tree, since no real window sends the message here.
        Tree.SetView(&View);
        Tree.WMSize();
    }
    // Adds Count columns of equal width and shows the header. The rows in the picture from Paint
    // still begin at y 0, because PaintTree leaves the header out; tests that need it call
    // DrawHeader.
    void AddColumns(int Count, int Width) {
        for (int i = 0; i < Count; ++i)
            Tree.Header()->Columns()->Add()->SetWidth(Width);
        Tree.Header()->SetOptions(Tree.Header()->Options() + TVTHeaderOptions{hoVisible});
    }
    // Paints the view's whole area, unscrolled unless the test set an offset, into a new bitmap
    // that the caller owns. If a handler throws during the paint, the exception passes through and
    // the bitmap is freed.
    std::unique_ptr<TBitmap> Paint() {
        auto b = std::make_unique<TBitmap>(View.Width, View.Height);
        Tree.PaintTree(b->Canvas(), TRect{0, 0, View.Width, View.Height}, {0, 0}, WindowPaintOptions);
        return b;
    }
};

// Counts the pixels of R that have exactly the colour C. R excludes its right and bottom edge, so
// TRect{99, 0, 100, 36} is a single column of 36 pixels. Nothing clips R, so it has to lie inside
// B. C goes through ColorToRGB because pixels hold plain RGB values while constants such as
// clHighlight name system colours.
int CountColour(TBitmap& B, const TRect& R, TColor C) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
            n += B.Pixel(x, y) == ColorToRGB(C);
    return n;
}

} // namespace

TEST(TreePaint, ASelectedRowShowsTheSelectionColourOfTheFocus) {
    struct TCase {
        bool Focused;
        TColor Expected;
    };
    // Each case builds its own fixture, so that focus, selection and colours of one cannot reach
    // the other.
    for (TCase c : {TCase{true, clHighlight}, TCase{false, clBtnFace}}) {
        TPaintFixture f;
        f.Tree.TreeOptions()->SetSelectionOptions({toFullRowSelect});
        f.Tree.SetRootNodeCount(3);
        // The focus has to be set before the paint, as it decides which of the two selection
        // colours is used.
        f.View.HasFocus = c.Focused;
        f.Tree.SetSelected(f.Tree.GetFirst()->NextSibling, true);
        // Both cases set this colour, so the focused one also shows that it is ignored while the
        // view has the focus.
        f.Tree.Colors()->SetColor(6, clBtnFace); // unfocused selection
        auto image = f.Paint();
        // With full row selection the fill reaches x 250, far right of the text, so no letter can
        // disturb the sample. The selected node is the second row, y 18 to 35, and 18 + 9 is its
        // middle.
        EXPECT_EQ(image->Pixel(250, 18 + 9), ColorToRGB(c.Expected)) << "focused " << c.Focused;
        EXPECT_EQ(image->Pixel(250, 9), ColorToRGB(clWindow)) << "an unselected row keeps the tree colour";
    }
}

TEST(TreePaint, VerticalGridLinesSitOnTheLastPixelOfEachColumn) {
    TPaintFixture f;
    f.AddColumns(3, 100);
    f.Tree.TreeOptions()->SetPaintOptions(f.Tree.TreeOptions()->PaintOptions() +
                                          TVTPaintOptions{toShowVertGridLines});
    f.Tree.SetRootNodeCount(2);
    auto image = f.Paint();
    const TColor grid = f.Tree.Colors()->GridLineColor();
    // Two rows give 36 pixels to look at. A dotted line colours just part of them, so the test
    // asks for more than 8 and not for an exact number, which would depend on the dots' phase.
    EXPECT_GT(CountColour(*image, TRect{99, 0, 100, 36}, grid), 8)
        << "dotted line at the column's last pixel";
    // The first column covers x 0 to 99. No grid colour at 98 or at 100 shows that the line is one
    // pixel wide and does not spill into the second column.
    EXPECT_EQ(CountColour(*image, TRect{98, 0, 99, 36}, grid), 0);
    EXPECT_EQ(CountColour(*image, TRect{100, 0, 101, 36}, grid), 0);
}

TEST(TreePaint, AHiddenColumnLeavesNoGap) {
    TPaintFixture f;
    f.AddColumns(3, 100);
    const TColor colours[3] = {clRed, clLime, clBlue};
    for (int i = 0; i < 3; ++i) {
        TVirtualTreeColumn* column = f.Tree.Header()->Columns()->GetItem(i);
        // A column with coParentColor takes the tree's colour; without it the colour set next is
        // the one painted.
        column->SetOptions(column->Options() - TVTColumnOptions{coParentColor});
        column->SetColor(colours[i]);
    }
    f.Tree.SetRootNodeCount(1);
    auto before = f.Paint();
    // The columns cover 0 to 99, 100 to 199 and 200 to 299, so x 180 samples the second; y 9 is
    // the middle of the single row.
    EXPECT_EQ(before->Pixel(180, 9), ColorToRGB(clLime));
    TVirtualTreeColumn* middle = f.Tree.Header()->Columns()->GetItem(1);
    // Hiding the middle column moves the third from 200 to 100, so x 180 turns blue and x 250 has
    // no column left over it.
    middle->SetOptions(middle->Options() - TVTColumnOptions{coVisible});
    auto after = f.Paint();
    EXPECT_EQ(after->Pixel(180, 9), ColorToRGB(clBlue)) << "the third column moved into the second's place";
    EXPECT_EQ(after->Pixel(180, 60), ColorToRGB(clBlue)) << "below the nodes too";
    EXPECT_EQ(after->Pixel(250, 60), ColorToRGB(clWindow)) << "right of the last column";
}

TEST(TreePaint, ACheckBoxShowsItsStateAndItsPressedForm) {
    // Paints one node in the given state in a fresh tree and returns two counts for the left end
    // of its row: first the colour of the check mark, second the colour that shades a pressed box.
    auto boxPixels = [](TCheckState State) {
        TPaintFixture f;
        f.Tree.TreeOptions()->SetMiscOptions(f.Tree.TreeOptions()->MiscOptions() +
                                             TVTMiscOptions{toCheckSupport});
        f.Tree.SetRootNodeCount(1);
        PVirtualNode node = f.Tree.GetFirst();
        f.Tree.SetCheckType(node, ctCheckBox);
        // The property is set first and the field then overwritten, which leaves the normal states
        // as they are and forces the pressed one in. The direct write skips whatever the setter
        // does, so it has to come after it and before the paint.
        f.Tree.SetCheckState(node, State);
        node->CheckState = uint8_t(State); // pressed forms are not set through the property
        auto image = f.Paint();
        // The box lies left of the text, after the root level's indent.
        return std::pair{CountColour(*image, TRect{0, 0, 40, 18}, clBtnText),
                         CountColour(*image, TRect{0, 0, 40, 18}, clBtnFace)};
    };
    EXPECT_EQ(boxPixels(csUncheckedNormal).first, 0);
    EXPECT_GT(boxPixels(csCheckedNormal).first, 5) << "the mark";
    // The pressed box is measured against the unpressed one, so pixels of the same colour that
    // belong to both pictures cancel out.
    EXPECT_GT(boxPixels(csUncheckedPressed).second, boxPixels(csUncheckedNormal).second)
        << "a pressed box is shaded";
}

TEST(TreePaint, TheSortGlyphShowsOnlyOnTheSortColumn) {
    TPaintFixture f;
    f.AddColumns(2, 100);
    f.Tree.Header()->SetStyle(hsXPStyle);
    f.Tree.Header()->Columns()->GetItem(0)->SetText(u"A");
    f.Tree.Header()->Columns()->GetItem(1)->SetText(u"B");
    // Draws the header afresh on each call and counts the shadow colour in each of the two
    // columns. The lambda holds the fixture by reference, so a later call sees the options changed
    // in between.
    auto header = [&] {
        TBitmap b(300, int(f.Tree.Header()->Height()));
        f.Tree.DrawHeader(b.Canvas(), TRect{0, 0, 300, b.Height()}, 0);
        return std::array{CountColour(b, TRect{0, 0, 100, b.Height()}, clBtnShadow),
                          CountColour(b, TRect{100, 0, 200, b.Height()}, clBtnShadow)};
    };
    // The baseline is needed because the buttons' own edges may use the shadow colour too; what
    // counts below is the increase.
    auto none = header();
    f.Tree.Header()->SetOptions(f.Tree.Header()->Options() + TVTHeaderOptions{hoShowSortGlyphs});
    f.Tree.Header()->SetSortColumn(1);
    auto sorted = header();
    // The unsorted column must match its baseline exactly, while the sorted one needs more than 10
    // extra pixels, enough to tell a glyph from a stray dot.
    EXPECT_EQ(sorted[0], none[0]);
    EXPECT_GT(sorted[1], none[1] + 10);
}

// The last button keeps its right border, also when it fills the header.
TEST(TreePaint, TheLastHeaderButtonKeepsItsRightBorder) {
    for (TVTHeaderStyle style : {hsXPStyle, hsFlatButtons, hsPlates}) {
        SCOPED_TRACE(int(style));
        TPaintFixture f;
        f.AddColumns(2, 100);
        f.Tree.Header()->SetStyle(style);
        // Returns the colours from top to bottom of the last column's rightmost pixels. The
        // position is worked out after the drawing on each call, because auto sizing moves it: two
        // columns of 100 end at 200, so x 199 is read, and a column stretched to a header of 300
        // is read at x 299.
        auto lastEdge = [&] {
            TBitmap b(300, int(f.Tree.Header()->Height()));
            const TRect r{0, 0, 300, b.Height()};
            f.Tree.DrawHeader(b.Canvas(), r, 0);
            const int right = f.Tree.Header()->Columns()->GetItem(1)->Left() +
                              f.Tree.Header()->Columns()->GetItem(1)->Width();
            std::vector<TColor> edge;
            for (int y = 0; y < b.Height(); ++y)
                edge.push_back(b.Pixel(right - 1, y));
            return edge;
        };
        // Taken while 100 free pixels lie right of the last button; the same strip of colours must
        // come back once the button reaches the header's end.
        const auto plain = lastEdge();
        f.Tree.Header()->SetAutoSizeIndex(1);
        f.Tree.Header()->SetOptions(f.Tree.Header()->Options() + TVTHeaderOptions{hoAutoResize});
        EXPECT_EQ(plain, lastEdge());
    }
}

// A caption lies on its button's own colour in every header style: the
// header's background shows between its letters, never a box of another
// colour behind them.
TEST(TreePaint, HeaderCaptionsLieOnTheHeadersBackground) {
    for (TVTHeaderStyle style : {hsXPStyle, hsThickButtons, hsFlatButtons, hsPlates}) {
        SCOPED_TRACE(int(style));
        TPaintFixture f;
        f.AddColumns(1, 200);
        f.Tree.Header()->SetStyle(style);
        f.Tree.Header()->SetHeight(25);
        f.Tree.Header()->Columns()->GetItem(0)->SetText(u"Ф.И.О. тестируемого");
        TBitmap b(300, 25);
        f.Tree.DrawHeader(b.Canvas(), TRect{0, 0, 300, 25}, 0);
        // The button's fill, taken from its middle right of the caption.
        const TColor fill = b.Pixel(180, 12);
        std::map<TColor, int> colours;
        // The scan stays 4 pixels inside the button to leave its borders out, and stops at x 150
        // so that the fill sample at x 180 lies outside it. It covers 17 rows of 146 pixels, 2482
        // in all.
        for (int y = 4; y < 21; ++y)
            for (int x = 4; x < 150; ++x)
                ++colours[b.Pixel(x, y)];
        int text = 0;
        // Any pixel that differs from the fill counts as text, blended letter edges included.
        for (const auto& [colour, count] : colours)
            if (colour != fill) text += count;
        EXPECT_GT(text, 30) << "the caption is drawn";
        // A box of another colour behind the letters would count as text and outweigh the fill.
        // Both counts add up to 2482, so the fill needs at least 1242 of them. Were the fill
        // missing from the map, the lookup would give 0 and the check would fail.
        EXPECT_GT(colours[fill], text) << "the caption's rectangle keeps the button's fill";
    }
}

TEST(TreePaint, TextIsAskedForVisibleCellsOnlyWhateverTheNodeCount) {
    TPaintFixture f(600, 400);
    f.AddColumns(3, 150);
    int calls = 0;
    f.Tree.OnGetText = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType, WideString& Text) {
        ++calls;
        Text = u"Cell";
    };
    f.Tree.SetRootNodeCount(1000000);
    // 400 / 18 is 22 whole rows, and the 4 pixels left over show part of one more, so 23 rows of 3
    // cells allow at most 69 requests.
    const int rows = 400 / 18 + 1;
    f.Paint();
    EXPECT_LE(calls, rows * 3);
    calls = 0;
    // A negative offset scrolls down: this puts row 500000 at the top, on a row boundary, so the
    // bound of 23 rows still holds.
    f.Tree.SetOffsetY(-int64_t(500000) * 18);
    f.Paint();
    // Without this check the upper bound would also pass if the scrolled tree painted no nodes at
    // all.
    EXPECT_GT(calls, 0);
    EXPECT_LE(calls, rows * 3);
}

TEST(TreePaint, AFailingHandlerLeavesTheTreeReadyToPaintAgain) {
    TPaintFixture f;
    f.Tree.SetRootNodeCount(3);
    bool fail = true;
    // The handler throws at its first call, in the middle of a paint; with the flag cleared it
    // leaves the text as it was given.
    f.Tree.OnGetText = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType, WideString&) {
        if (fail) throw std::runtime_error("owner");
    };
    // The owner's exception has to reach the caller with its type unchanged rather than be
    // swallowed by the paint.
    EXPECT_THROW(f.Paint(), std::runtime_error);
    // The painting state must be taken back on the way out of a failed paint as well, or the tree
    // would go on looking as if it were still painting.
    EXPECT_FALSE(f.Tree.TreeStates().Contains(tsPainting));
    fail = false;
    int painted = 0;
    // OnAfterPaint is attached after the failed paint, so a count of 1 means that the second paint
    // ran through to its end.
    f.Tree.OnAfterPaint = [&](TBaseVirtualTree*, TCanvas*) { ++painted; };
    f.Paint();
    EXPECT_EQ(painted, 1);
}

TEST(TreePaint, TreeLinesFollowTheLineImage) {
    // The using declarations make ComputeLineImage callable from the test and take over the tree's
    // constructors. No view is attached, since no picture is painted.
    struct TLines : TVirtualStringTree {
        using TVirtualStringTree::ComputeLineImage;
        using TVirtualStringTree::TVirtualStringTree;
    } tree(nullptr);
    tree.SetRootNodeCount(2);
    PVirtualNode first = tree.GetFirst();
    tree.SetChildCount(first, 2);
    tree.FullExpand();
    TLineImage image;
    // The image has one entry per level, the outermost first. The parent has a sibling below it,
    // so its line runs on through the child's row: ltTopDown. The child also has a sibling below,
    // which gives a line through with a branch to the right: ltTopDownRight.
    tree.ComputeLineImage(first->FirstChild, image);
    EXPECT_EQ(image, (TLineImage{ltTopDown, ltTopDownRight}));
    // The last child differs in its own level alone: its line ends at the branch, ltTopRight,
    // while the parent's still runs past.
    tree.ComputeLineImage(first->LastChild, image);
    EXPECT_EQ(image, (TLineImage{ltTopDown, ltTopRight}));
    // The second top-level node has no sibling below it and no parent level to draw, so a single
    // ltTopRight is left.
    tree.ComputeLineImage(first->NextSibling, image);
    EXPECT_EQ(image, (TLineImage{ltTopRight}));
    tree.TreeOptions()->SetPaintOptions(tree.TreeOptions()->PaintOptions() - TVTPaintOptions{toShowRoot});
    // The variable still holds the entry of the call before, so an empty result also shows that
    // the image is replaced and not added to.
    tree.ComputeLineImage(first, image);
    EXPECT_TRUE(image.empty()) << "top-level nodes get no level without the root";
}

// ---- Text routines -----------------------------------------------------------------------

TEST(ShortenTextTest, CutsBetweenWholeCharacters) {
    // Each unit is 8 pixels wide here, the second half of a surrogate pair excepted, so the three
    // dots of the ellipsis take 24.
    TFixedMetricsCanvas canvas(8);
    struct TCase {
        const char* Name;
        WideString Text;
        int Width;
        WideString Expected;
    };
    const WideString pair = u"\U0001F600"; // two units, the second advancing 0
    // In the first case 48 - 24 leaves room for three letters. "abcdef" is itself just 48 wide and
    // is still cut, so a caller has to check beforehand that a text is too wide. A width of 24 has
    // no room for a letter beside the dots and gives an empty text. In the last case the 24 pixels
    // left would hold "abe", but its mark needs 8 more, so the e goes with it.
    const TCase cases[] = {
        {"fits a prefix", u"abcdef", 48, u"abc..."},
        {"ellipsis alone too wide", u"abcdef", 24, u""},
        {"empty text", u"", 100, u""},
        {"no room", u"abc", 0, u""},
        {"never inside a surrogate pair", u"ab" + pair + u"cd", 8 * 2 + 24, u"ab..."},
        {"whole pair kept when it fits", u"ab" + pair + u"cd", 8 * 3 + 24, u"ab" + pair + u"..."},
        {"never before a combining mark", u"abe\u0301cd", 8 * 3 + 24, u"ab..."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShortenText(&canvas, c.Text, c.Width, 0), c.Expected) << c.Name;
}

TEST(BlendTest, BlendsBytesWithSaturation) {
    auto fill = [](TBitmap& B, TColor C) {
        B.Canvas()->Brush()->SetColor(C);
        B.Canvas()->FillRect(TRect{0, 0, B.Width(), B.Height()});
    };
    TBitmap src(4, 4), dst(4, 4);
    fill(src, RGB(200, 200, 200));
    fill(dst, RGB(100, 100, 100));
    // With alpha 0 and bias 0 the source has no weight, so 100 stays 100.
    BlendBitmaps(&src, &dst, TRect{0, 0, 4, 4}, {0, 0}, bmConstantAlpha, 0, 0);
    EXPECT_EQ(dst.Pixel(1, 1), RGB(100, 100, 100)) << "alpha 0 leaves the destination";
    // The last argument is added to each byte of the result: 100 - 150 would be -50 and is held at
    // 0 instead of wrapping round.
    BlendBitmaps(&src, &dst, TRect{0, 0, 4, 4}, {0, 0}, bmConstantAlpha, 0, -150);
    EXPECT_EQ(dst.Pixel(1, 1), RGB(0, 0, 0)) << "a bias never goes below 0";
    // The blend before turned the destination black, so it is filled again to give the next sums a
    // known start.
    fill(dst, RGB(100, 100, 100));
    // The 2 x 2 source area lands on pixels 2 and 3 in both directions. (200 * 255 + 100) shr 8 is
    // 51100 shr 8 = 199, so even the highest alpha does not quite reach the source's 200.
    BlendBitmaps(&src, &dst, TRect{0, 0, 2, 2}, {2, 2}, bmConstantAlpha, 255, 0);
    EXPECT_EQ(dst.Pixel(3, 3), RGB(199, 199, 199)) << "(s * 255 + d) shr 8";
    EXPECT_EQ(dst.Pixel(1, 1), RGB(100, 100, 100)) << "outside the target";
    // This mode takes its colour from the last argument and works without a source bitmap. Over
    // the grey of 100, (255 * 255 + 100) shr 8 is 254, and a colour byte of 0 gives 100 shr 8 = 0.
    BlendBitmaps(nullptr, &dst, TRect{0, 0, 1, 1}, {}, bmConstantAlphaAndColor, 255, int(RGB(0, 0, 255)));
    EXPECT_EQ(dst.Pixel(0, 0), RGB(0, 0, 254)) << "mode 3 with alpha 255 gives almost the colour";
}

TEST(TreePaint, EachRowIsCopiedOnceToItsPlaceAndTheRestIsFilledBelow) {
    struct TCase {
        const char* Name;
        TRect Window; // tree coordinates
        TPoint Target;
        // Each text gives the target rectangle, the source rectangle and the size of the source
        // bitmap. Three rows of 18 end at 54, so the filler below is 46 high in a window of 100,
        // cut from a bitmap one pixel larger each way. A window that begins at 9 puts the first
        // row at -9, copied whole, and ends at 91. A target of 10,20 shifts all of it by that
        // much.
        std::vector<AnsiString> Calls;
    } cases[] = {
        {"all of it",
         {0, 0, 200, 100},
         {0, 0},
         {"Bitmap 0,0-200,18 from 0,0-200,18 of 200x18", "Bitmap 0,18-200,36 from 0,0-200,18 of 200x18",
          "Bitmap 0,36-200,54 from 0,0-200,18 of 200x18", "Bitmap 0,54-200,100 from 0,0-200,46 of 201x47"}},
        {"from the middle of the first row",
         {0, 9, 200, 100},
         {0, 0},
         {"Bitmap 0,-9-200,9 from 0,0-200,18 of 200x18", "Bitmap 0,9-200,27 from 0,0-200,18 of 200x18",
          "Bitmap 0,27-200,45 from 0,0-200,18 of 200x18", "Bitmap 0,45-200,91 from 0,0-200,46 of 201x47"}},
        {"at a target point",
         {0, 0, 200, 100},
         {10, 20},
         {"Bitmap 10,20-210,38 from 0,0-200,18 of 200x18", "Bitmap 10,38-210,56 from 0,0-200,18 of 200x18",
          "Bitmap 10,56-210,74 from 0,0-200,18 of 200x18", "Bitmap 10,74-210,120 from 0,0-200,46 of 201x47"}},
    };
    for (const TCase& c : cases) {
        TPaintFixture f(200, 100);
        f.Tree.SetRootNodeCount(3);
        // This canvas keeps a log of the calls as text, so the test sees how the picture is put
        // together and not just its result.
        TRecordingCanvas canvas;
        f.Tree.PaintTree(&canvas, c.Window, c.Target, WindowPaintOptions);
        // The whole log is compared, so an extra copy, a missing one or a changed order fails too.
        EXPECT_EQ(canvas.Log, c.Calls) << c.Name;
    }
}

TEST(TreePaint, TheSelectionCurveRadiusRoundsTheSelectedCellsCorners) {
    for (bool fullRow : {true, false}) {
        SCOPED_TRACE(fullRow ? "full row" : "text only");
        // Highlighted pixels without rounding at index 0 and with a radius of 8 at index 1.
        int selected[2] = {};
        for (uint32_t radius : {0u, 8u}) {
            TPaintFixture f;
            f.Tree.TreeOptions()->SetSelectionOptions(fullRow ? TVTSelectionOptions{toFullRowSelect}
                                                              : TVTSelectionOptions{});
            // In the text-only round the selection covers just the caption, so a text of some
            // length gives it an area wide enough to lose its corners visibly.
            f.Tree.OnGetText = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType,
                                  WideString& Text) { Text = u"selected row"; };
            f.Tree.SetRootNodeCount(3);
            // An unfocused view would use another selection colour, and the counts of clHighlight
            // below would then mean nothing.
            f.View.HasFocus = true;
            f.Tree.SetSelected(f.Tree.GetFirst()->NextSibling, true);
            f.Tree.SetSelectionCurveRadius(radius);
            auto image = f.Paint();
            const TRect row{0, 18, 300, 36};
            selected[radius ? 1 : 0] = CountColour(*image, row, clHighlight);
            // Fixed points can be checked for a full row alone, as it begins at x 0; a text-only
            // selection begins further right, after the indent.
            if (fullRow) {
                // Both sides are truth values: the corner pixel is highlighted exactly when the
                // radius is 0.
                EXPECT_EQ(image->Pixel(0, 18) == ColorToRGB(clHighlight), radius == 0) << "the corner";
                EXPECT_EQ(image->Pixel(150, 27), ColorToRGB(clHighlight)) << "the middle";
            }
        }
        // Rounding has to take pixels away from the selection, yet must not make it vanish.
        EXPECT_GT(selected[0], selected[1]);
        EXPECT_GT(selected[1], 0);
    }
}

// The frame: the window's border that the border style and the 3-D look
// give, the bevel on the edges it names, and the BorderWidth ring in the
// border colour, which is all PaintBorder draws.
TEST(TreePaint, TheFrameFollowsTheBorderStyleTheBevelAndTheBorderWidth) {
    // The expected texts use the colour constants as they are, without ColorToRGB, written as
    // hexadecimal numbers in the form the canvas log has for a brush.
    const AnsiString shadow = IntToHex(clBtnShadow, 6), light = IntToHex(clBtnHighlight, 6);
    const AnsiString red = IntToHex(clRed, 6);
    struct TCase {
        const char* Name;
        TBorderStyle Style;
        bool Ctl3D;
        TBevelKind Kind;
        // Inner comes before Outer here and in the initialisers below. The lists are positional
        // and both fields have the same type, so swapped values would compile without a word.
        TBevelCut Inner, Outer;
        TBevelEdges Edges;
        // BevelWidth is the room of one cut: two cuts of width 1 take 2 pixels, a bvNone cut takes
        // none, and without a bevel kind neither counts. The line drawn stays one pixel thick even
        // where the width is 2.
        int BevelWidth, BorderWidth;
        // The window's own border as negative numbers: -2 for the sunken edge, -1 for the flat
        // line, 0 for none. Bevel and BorderWidth do not enter it.
        TSize Border;
        // Each side adds up border, bevel and ring. With a border of 2, a bevel of 2 on the left
        // and bottom and a ring of 1, left and bottom are 2 + 2 + 1 = 5, top and right 2 + 1 = 3.
        TRect Frame; // left, top, right, bottom widths
        // The bevel comes first, from the outer cut inwards, then the ring. The ring's top and
        // bottom strips run the full width and the side strips fit between them, so no pixel of it
        // is filled twice.
        std::vector<AnsiString> Calls;
    } cases[] = {
        {"sunken edge",
         TBorderStyle::bsSingle,
         true,
         TBevelKind::bkNone,
         TBevelCut::bvRaised,
         TBevelCut::bvLowered,
         beLeft | beTop | beRight | beBottom,
         1,
         0,
         {-2, -2},
         {2, 2, 2, 2},
         {}},
        {"flat line",
         TBorderStyle::bsSingle,
         false,
         TBevelKind::bkNone,
         TBevelCut::bvRaised,
         TBevelCut::bvLowered,
         beLeft | beTop | beRight | beBottom,
         1,
         0,
         {-1, -1},
         {1, 1, 1, 1},
         {}},
        {"no border",
         TBorderStyle::bsNone,
         true,
         TBevelKind::bkNone,
         TBevelCut::bvRaised,
         TBevelCut::bvLowered,
         beLeft | beTop | beRight | beBottom,
         1,
         0,
         {0, 0},
         {0, 0, 0, 0},
         {}},
        {"ring inside the edge",
         TBorderStyle::bsSingle,
         true,
         TBevelKind::bkNone,
         TBevelCut::bvRaised,
         TBevelCut::bvLowered,
         beLeft | beTop | beRight | beBottom,
         1,
         3,
         {-2, -2},
         {5, 5, 5, 5},
         {"Fill 2,2-198,5 brush=" + red, "Fill 2,95-198,98 brush=" + red, "Fill 2,5-5,95 brush=" + red,
          "Fill 195,5-198,95 brush=" + red}},
        {"both cuts all round",
         TBorderStyle::bsNone,
         true,
         TBevelKind::bkTile,
         TBevelCut::bvRaised,
         TBevelCut::bvLowered,
         beLeft | beTop | beRight | beBottom,
         1,
         0,
         {0, 0},
         {2, 2, 2, 2},
         {"Fill 0,0-1,100 brush=" + shadow, "Fill 0,0-200,1 brush=" + shadow,
          "Fill 199,0-200,100 brush=" + light, "Fill 0,99-200,100 brush=" + light,
          "Fill 1,1-2,99 brush=" + light, "Fill 1,1-199,2 brush=" + light,
          "Fill 198,1-199,99 brush=" + shadow, "Fill 1,98-199,99 brush=" + shadow}},
        {"one cut on two edges, then the ring",
         TBorderStyle::bsSingle,
         true,
         TBevelKind::bkFlat,
         TBevelCut::bvNone,
         TBevelCut::bvRaised,
         beLeft | beBottom,
         2,
         1,
         {-2, -2},
         {5, 3, 3, 5},
         // A flat bevel draws its one cut in the shadow colour all round.
         {"Fill 2,2-3,98 brush=" + shadow, "Fill 2,97-198,98 brush=" + shadow, "Fill 4,2-198,3 brush=" + red,
          "Fill 4,95-198,96 brush=" + red, "Fill 4,3-5,95 brush=" + red, "Fill 197,3-198,95 brush=" + red}},
        {"a space takes room and draws nothing",
         TBorderStyle::bsNone,
         true,
         TBevelKind::bkTile,
         TBevelCut::bvSpace,
         TBevelCut::bvNone,
         beLeft | beTop | beRight | beBottom,
         1,
         0,
         {0, 0},
         {1, 1, 1, 1},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TVirtualStringTree tree(nullptr);
        // The coordinates in the expected calls rest on this size: with a border of 2 the drawing
        // ends at 198 and 98.
        tree.SetBounds(0, 0, 200, 100);
        tree.SetBorderStyle(c.Style);
        tree.SetCtl3D(c.Ctl3D);
        tree.SetBevelKind(c.Kind);
        tree.SetBevelInner(c.Inner);
        tree.SetBevelOuter(c.Outer);
        tree.SetBevelEdges(c.Edges);
        tree.SetBevelWidth(c.BevelWidth);
        tree.SetBorderWidth(c.BorderWidth);
        // Entry 7 is the border colour that fills the ring; red keeps it apart from the bevel's
        // shadow and light.
        tree.Colors()->SetColor(7, clRed);
        EXPECT_EQ(tree.GetBorderDimensions(), c.Border);
        EXPECT_EQ(tree.NonClientFrame(), c.Frame);
        TRecordingCanvas canvas;
        tree.PaintBorder(&canvas);
        EXPECT_EQ(canvas.Log, c.Calls);
    }
}

// With a bevel of the tree standing for it, the last button of a header
// that fills the width loses its right border, except with thick buttons;
// plates frame every button whole anyway.
TEST(TreePaint, ABevelTakesTheLastHeaderButtonsRightBorder) {
    for (TVTHeaderStyle style : {hsThickButtons, hsXPStyle, hsFlatButtons, hsPlates}) {
        SCOPED_TRACE(int(style));
        TPaintFixture f;
        f.AddColumns(2, 100);
        f.Tree.Header()->SetStyle(style);
        // The last column fills the header from the start, so the bevel is all that changes
        // between the two drawings.
        f.Tree.Header()->SetAutoSizeIndex(1);
        f.Tree.Header()->SetOptions(f.Tree.Header()->Options() + TVTHeaderOptions{hoAutoResize});
        // Reads the rightmost pixels of the last button from top to bottom, at the place the
        // column has after the drawing.
        auto lastEdge = [&] {
            TBitmap b(300, int(f.Tree.Header()->Height()));
            f.Tree.DrawHeader(b.Canvas(), TRect{0, 0, 300, b.Height()}, 0);
            TVirtualTreeColumn* last = f.Tree.Header()->Columns()->GetItem(1);
            std::vector<TColor> edge;
            for (int y = 0; y < b.Height(); ++y)
                edge.push_back(b.Pixel(last->Left() + last->Width() - 1, y));
            return edge;
        };
        const auto plain = lastEdge();
        f.Tree.SetBevelKind(TBevelKind::bkTile);
        const bool loses = style == hsXPStyle || style == hsFlatButtons;
        // The edge must change for the two styles that give up their border and stay the same,
        // pixel for pixel, for the other two.
        EXPECT_EQ(plain != lastEdge(), loses);
    }
}

namespace {

// Whether Block lies somewhere in Image, pixel for pixel.
bool ContainsBlock(TBitmap& Image, TBitmap& Block) {
    // Tries each place where Block fits whole. A Block larger than Image leaves the loops without
    // a pass and gives false; one of Image's own size is compared once, at 0,0.
    for (int top = 0; top + Block.Height() <= Image.Height(); ++top)
        for (int left = 0; left + Block.Width() <= Image.Width(); ++left) {
            bool same = true;
            // The test of same in both loops ends a comparison at its first differing pixel, which
            // keeps the search over a whole picture affordable.
            for (int y = 0; same && y < Block.Height(); ++y)
                for (int x = 0; same && x < Block.Width(); ++x)
                    same = Image.Pixel(left + x, top + y) == Block.Pixel(x, y);
            if (same) return true;
        }
    return false;
}

} // namespace

// With the desktop's themes and toThemeAware the header's buttons and the
// strip past them, the check boxes and the expand buttons are the theme's
// own elements, and the sort glyph is the themed one.
TEST(TreePaint, ThemesDrawTheHeaderCheckBoxesAndButtonsThroughTheDesktopsStyle) {
    struct TCase {
        const char* Name;
        // Paints the element's tree; answers the picture.
        std::function<std::unique_ptr<TBitmap>(TPaintFixture&)> Paint;
        // The theme's own picture of the element.
        std::function<std::unique_ptr<TBitmap>(TPaintFixture&)> Expected;
    };
    // Adds the columns to the fixture it is given, so it may run once per fixture, and the
    // Expected functions that follow find the header as it was painted.
    auto header = [](TPaintFixture& f) {
        f.AddColumns(2, 100);
        auto b = std::make_unique<TBitmap>(300, int(f.Tree.Header()->Height()));
        f.Tree.DrawHeader(b->Canvas(), TRect{0, 0, 300, b->Height()}, 0);
        return b;
    };
    // Fills the background before drawing, because an element may leave some of its rectangle
    // unpainted and those pixels are compared as well.
    auto themed = [](auto Draw, int Width, int Height, TColor Background = clBtnFace) {
        auto b = std::make_unique<TBitmap>(Width, Height);
        b->Canvas()->Brush()->SetColor(Background);
        b->Canvas()->FillRect(TRect{0, 0, Width, Height});
        Draw(b->Canvas());
        return b;
    };
    const TCase cases[] = {
        {"a header button", header,
         [&](TPaintFixture& f) {
             const int height = int(f.Tree.Header()->Height());
             return themed(
                 [&](TCanvas* C) {
                     ThemeServices()->DrawElement(C, TThemedHeader::thHeaderItemNormal,
                                                  TRect{0, 0, 100, height});
                 },
                 100, height);
         }},
        {"the strip past the last button",
         [&](TPaintFixture& f) {
             // Two columns of 100 leave x 200 to 299 without a button, and that piece alone is cut
             // out for the comparison.
             auto whole = header(f);
             auto b = std::make_unique<TBitmap>(100, whole->Height());
             b->Canvas()->DrawBitmapPart(TRect{0, 0, 100, whole->Height()}, whole.get(),
                                         TRect{200, 0, 300, whole->Height()});
             return b;
         },
         [&](TPaintFixture& f) {
             const int height = int(f.Tree.Header()->Height());
             auto strip = themed(
                 [&](TCanvas* C) {
                     // The element is drawn over the full 300 pixels and cut afterwards. Drawn 100
                     // wide from the outset, it would show its left and right ends in the compared
                     // piece.
                     ThemeServices()->DrawElement(C, TThemedHeader::thHeaderItemRightNormal,
                                                  TRect{0, 0, 300, height});
                 },
                 300, height);
             auto b = std::make_unique<TBitmap>(100, height);
             b->Canvas()->DrawBitmapPart(TRect{0, 0, 100, height}, strip.get(), TRect{200, 0, 300, height});
             return b;
         }},
        {"a checked check box",
         [](TPaintFixture& f) {
             f.Tree.TreeOptions()->SetMiscOptions(f.Tree.TreeOptions()->MiscOptions() +
                                                  TVTMiscOptions{toCheckSupport});
             f.Tree.SetRootNodeCount(1);
             f.Tree.SetCheckType(f.Tree.GetFirst(), ctCheckBox);
             f.Tree.SetCheckState(f.Tree.GetFirst(), csCheckedNormal);
             return f.Paint();
         },
         [&](TPaintFixture& f) {
             return themed(
                 [&](TCanvas* C) {
                     ThemeServices()->DrawButtonPart(C, TThemedButtonPart::bpCheckBox, 5, TRect{0, 0, 17, 16},
                                                     f.Tree.Color());
                 },
                 17, 16, f.Tree.Color());
         }},
        {"an expanded node's button",
         [](TPaintFixture& f) {
             // Tree lines are switched off so that none of them can run into the 9 x 9 pixels
             // compared with the theme's glyph.
             f.Tree.TreeOptions()->SetPaintOptions(f.Tree.TreeOptions()->PaintOptions() -
                                                   TVTPaintOptions{toShowTreeLines});
             f.Tree.SetRootNodeCount(1);
             // The node needs a child, since without one it would have no expand button to paint.
             f.Tree.SetChildCount(f.Tree.GetFirst(), 1);
             f.Tree.FullExpand(f.Tree.GetFirst());
             return f.Paint();
         },
         [&](TPaintFixture& f) {
             return themed(
                 [&](TCanvas* C) {
                     ThemeServices()->DrawElement(C, TThemedTreeview::ttGlyphOpened, TRect{0, 0, 9, 9},
                                                  ColorToRGB(f.Tree.Color()));
                 },
                 9, 9, f.Tree.Color());
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The second pass shows that the match is no accident: with toThemeAware off, the theme's
        // picture must not turn up anywhere.
        for (bool aware : {true, false}) {
            TPaintFixture f;
            TVTPaintOptions options = f.Tree.TreeOptions()->PaintOptions();
            f.Tree.TreeOptions()->SetPaintOptions(aware ? options + TVTPaintOptions{toThemeAware}
                                                        : options - TVTPaintOptions{toThemeAware});
            // The option is set first and the message sent afterwards, so that the tree settles
            // tsUseThemes with the new option in force.
            f.Tree.WMThemeChanged();
            EXPECT_EQ(f.Tree.TreeStates().Contains(tsUseThemes), aware);
            // Paint has to run before Expected, which reads the header's height and the tree's
            // colour from the same fixture. Two statements fix that order, which the arguments of
            // a single call would not.
            auto picture = c.Paint(f);
            auto expected = c.Expected(f);
            EXPECT_EQ(ContainsBlock(*picture, *expected), aware) << (aware ? "themed" : "classic");
        }
    }
}

TEST(TreePaint, TheThemedSortGlyphIsTheThemesAndTreesFollowTheDesktopsSwitch) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "themes on" : "themes off");
        // The switch belongs to the shared theme service and not to the tree, so it reaches beyond
        // this test until it is set back.
        ThemeServices()->SetThemesEnabled(enabled);
        TPaintFixture f;
        f.Tree.WMThemeChanged();
        // Set back before anything is painted, so later tests find themes on. The tree keeps what
        // it learned from WMThemeChanged, which is why the check below still expects the earlier
        // value.
        ThemeServices()->SetThemesEnabled(true);
        EXPECT_EQ(f.Tree.TreeStates().Contains(tsUseThemes), enabled);
        f.AddColumns(2, 100);
        f.Tree.Header()->SetStyle(hsXPStyle);
        // Pixels of the themed and of the classic glyph's colour in the
        // second column.
        auto glyphColours = [&] {
            TBitmap b(300, int(f.Tree.Header()->Height()));
            f.Tree.DrawHeader(b.Canvas(), TRect{0, 0, 300, b.Height()}, 0);
            const TRect column{100, 0, 200, b.Height()};
            return std::pair{CountColour(b, column, RGB(172, 168, 153)), CountColour(b, column, clBtnShadow)};
        };
        // Borders and captions may contain either colour, so the counts without a glyph serve as
        // the baseline for both.
        const auto unsorted = glyphColours();
        f.Tree.Header()->SetOptions(f.Tree.Header()->Options() + TVTHeaderOptions{hoShowSortGlyphs});
        f.Tree.Header()->SetSortColumn(1);
        const auto sorted = glyphColours();
        // Exactly one of the two colours may grow by more than 10 pixels: the themed one with
        // themes on, the classic shadow with themes off. This also rules out that both glyphs are
        // drawn over each other.
        EXPECT_EQ(sorted.first > unsorted.first + 10, enabled);
        EXPECT_EQ(sorted.second > unsorted.second + 10, !enabled);
    }
}
