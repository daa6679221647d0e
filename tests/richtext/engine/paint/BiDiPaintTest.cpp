// Right-to-left and mixed lines on the screen canvas: each glyph is found
// in the painted pixels, and the carets around it, a click on it and its
// selection must stand where it was drawn.
#include <gtest/gtest.h>

#include <climits>

#include "RVPaintTestData.h"
#include "platform/canvas/TextPlacement.h"
#include "richtext/engine/RVGlyphFinder.h"

namespace {

constexpr int LineWidth = 420, LineHeight = 40;

struct TBiDiLine {
    const char* Name;
    std::u16string Text;
    bool RightToLeft;
    // Characters (0-based) in the order they must stand from the left.
    std::vector<int> Glyphs;
    // Of those, the ones whose carets lie on their own two edges (inside a
    // run of one direction).
    std::vector<int> Interior;
};

const std::vector<TBiDiLine>& BiDiLines() {
    static const std::vector<TBiDiLine> lines = {
        // אבלגד: lamed is third, drawn third from the right.
        {"Hebrew", u"\u05D0\u05D1\u05DC\u05D2\u05D3", true, {4, 2, 0}, {2}},
        // ab אלג cd: the Hebrew word reversed inside a left-to-right line.
        {"Hebrew in a left-to-right line", u"ab \u05D0\u05DC\u05D2 cd", false, {0, 5, 4, 3, 7}, {4}},
        // بيت 12 سلم: the number reads left to right inside the Arabic, and
        // the Arabic letters are drawn joined.
        {"Arabic with digits", u"\u0628\u064A\u062A 12 \u0633\u0644\u0645", true, {9, 8, 4, 5, 1}, {8, 1}},
        // abc שלום def in a right-to-left line.
        {"a mixed line", u"abc \u05E9\u05DC\u05D5\u05DD def", true, {9, 10, 6, 5, 1}, {10, 6, 1}},
    };
    return lines;
}

// Text style 0: Arial 20 points, Unicode; paragraph 0 left to right, 1
// right to left. The selection is red under white text.
std::unique_ptr<TRVStyle> BiDiStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    style->TextStyles().Clear();
    TFontInfo& text = *style->TextStyles().Add();
    text.FontName = "Arial";
    text.Size = 20;
    text.Unicode = true;
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    style->ParaStyles().Add()->BiDiMode = rvbdRightToLeft;
    style->SelColor = clRed;
    style->SelTextColor = clWhite;
    return style;
}

// One line formatted and painted on a bitmap of the Qt canvas.
struct TPaintedLine {
    std::unique_ptr<TRVStyle> Style = BiDiStyle();
    TBitmap Picture{LineWidth, LineHeight};
    TPaintTestData Data{Style.get(), Picture.Canvas()};
    WideString Text;

    explicit TPaintedLine(const TBiDiLine& Line) : Text(Line.Text) {
        Data.Width = LineWidth;
        Data.Height = LineHeight;
        Data.AddWideTextTag(Line.Text, 0, Line.RightToLeft ? 1 : 0, 0);
        Data.Options |= rvoAllowSelection;
        Data.Format();
    }
    const TRVDrawLineInfo& Item() const { return *Data.DrawItems[0]; }
    // The style applied, as painting and hit testing apply it.
    TCanvas& Canvas() {
        Style->ApplyStyle(*Picture.Canvas(), 0, Data.GetParaBiDiMode(Data.GetItemPara(0)), false, nullptr,
                          false);
        return *Picture.Canvas();
    }
    void Paint() {
        TCanvas& c = *Picture.Canvas();
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
        c.Brush()->SetColor(clWhite);
        c.FillRect(Rect(0, 0, LineWidth, LineHeight));
        Data.PaintDocument(c, Rect(0, 0, LineWidth, LineHeight), false, false, false, false);
    }
    // The caret x of every boundary, in the line's pixels.
    std::vector<int> Carets() {
        std::vector<int> p(Text.size() + 1);
        EXPECT_TRUE(GetTextCaretPositions(Canvas(), WideToRawUnicode(Text), p.data(), ioUnicodeText, 0,
                                          Item().Width - Item().SpaceBefore));
        for (int& x : p)
            x += Item().Left + Item().SpaceBefore;
        return p;
    }
};

// Where the canvas drew character K of the line, in the form it takes there.
int FindGlyph(TPaintedLine& Line, int K) {
    std::u16string shaped;
    ShapeText(Line.Text, shaped);
    return FindDrawnGlyph([&](int X, int Y) { return Line.Picture.Pixel(X, Y); }, LineWidth, Line.Item().Top,
                          *Line.Canvas().Font(), shaped[std::size_t(K)]);
}

TEST(RVBiDiPaintTest, GlyphsStandWhereTheirCaretsClicksAndSelectionsAre) {
    for (const TBiDiLine& line : BiDiLines()) {
        SCOPED_TRACE(line.Name);
        TPaintedLine painted(line);
        ASSERT_EQ(painted.Data.DrawItems.Count(), 1);
        painted.Paint();
        std::vector<int> at;
        for (int k : line.Glyphs)
            at.push_back(FindGlyph(painted, k));
        for (std::size_t i = 1; i < at.size(); ++i)
            EXPECT_LT(at[i - 1], at[i]) << "characters " << line.Glyphs[i - 1] << " and " << line.Glyphs[i];

        TTextPlacement placement;
        painted.Canvas().CharacterPlacement(painted.Text, placement);
        const std::vector<int> carets = painted.Carets();
        for (int k : line.Interior) {
            SCOPED_TRACE("character " + std::to_string(k));
            const int x =
                at[std::size_t(std::find(line.Glyphs.begin(), line.Glyphs.end(), k) - line.Glyphs.begin())];
            const int width = placement.Advances[std::size_t(k)];
            const bool rtl = placement.RightToLeft[std::size_t(k)];
            // The caret before it stands on its reading side, the one after
            // on the other; left-to-right edges stand one pixel on.
            EXPECT_EQ(carets[std::size_t(k)], rtl ? x + width : x + 1);
            EXPECT_EQ(carets[std::size_t(k) + 1], rtl ? x : x + width + 1);

            // A click near either edge puts the caret at that edge.
            int offs = 0, d = -1;
            painted.Data.FindDrawItemAtPos(x + 1, LineHeight / 2, false, offs, d);
            EXPECT_EQ(offs, rtl ? k + 2 : k + 1) << "left edge";
            painted.Data.FindDrawItemAtPos(x + width - 2, LineHeight / 2, false, offs, d);
            EXPECT_EQ(offs, rtl ? k + 1 : k + 2) << "right edge";

            // Selected alone, it takes the red of the selection exactly
            // over its cell.
            painted.Data.SetSelectionBounds(0, k + 1, 0, k + 2);
            painted.Paint();
            int redLeft = INT_MAX, redRight = -1;
            for (int px = 0; px < LineWidth; ++px)
                if (painted.Picture.Pixel(px, painted.Item().Top + 1) == clRed)
                    redLeft = std::min(redLeft, px), redRight = std::max(redRight, px);
            EXPECT_EQ(redLeft, x);
            EXPECT_EQ(redRight, x + width - 1);
            painted.Data.SetSelectionBounds(0, 1, 0, 1);
            painted.Paint();
        }
    }
}

} // namespace
