// The text contract of the canvases: advances that add up to the width,
// drawing that places characters at them, fit and extents, metrics, the
// ampersands of DrawText, and fonts that follow the canvas's resolution.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/canvas/Graphics.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/testing/TestCanvases.h"

namespace {
// Measures and draws text on bitmap, high-resolution, fixed-metrics and recording canvases, and
// checks the numbers and the pixels against each other. The fixture holds a 900 x 40 bitmap and,
// before each parameterised test, gives its canvas the font of the current case. Tests that
// compare two pictures call Select on the second canvas as well, since pixels can agree only when
// font, brush and background do. The plain tests after the instantiation set up canvases of their
// own.
struct TFontCase {
    const char* Name;
    int Size;
    TFontStyles Style;
};

// Lets googletest name the font of a failing case; the resolution test also streams it into its
// own messages.
std::ostream& operator<<(std::ostream& Out, const TFontCase& F) {
    return Out << F.Name << " " << F.Size << (F.Style & fsBold ? " bold" : "");
}

const TFontCase FontCases[] = {{"Arial", 8, 0},
                               {"Arial", 10, 0},
                               {"Arial", 12, fsBold},
                               {"Times New Roman", 9, 0},
                               {"Times New Roman", 14, 0},
                               {"Courier New", 8, 0},
                               {"Courier New", 10, fsBold}};

// Tests pick these by index: 1 mixes the narrowest and widest letters for the fixed-pitch check,
// and 2 is the long Cyrillic line that gets cut into pieces and blended.
const AnsiString AnsiTexts[] = {"Groups of testees", "iiiiiiiiiilllllllWWWWWW, 1234567890.",
                                "Результаты тестирования: мотиваторы и гигиенические факторы"_cp};
const WideString WideTexts[] = {u"Labour motivation \u2014 \u00ableading\u00bb scales",
                                u"Шкала 7: «Ведущая»"};

// Columns of the bitmap that hold a pixel other than white.
std::vector<int> InkColumns(TBitmap& B) {
    std::vector<int> columns;
    for (int x = 0; x < B.Width(); ++x)
        for (int y = 0; y < B.Height(); ++y)
            if (B.Pixel(x, y) != clWhite) {
                columns.push_back(x);
                break;
            }
    return columns;
}

struct QtCanvasTextTest : ::testing::TestWithParam<TFontCase> {
    void SetUp() override {
        EnsureGuiApplication();
        Select(C);
    }
    // Ends with a clear brush, so a test that fills a background sets the brush after this call
    // and clears it again before drawing text.
    void Select(TCanvas* Canvas) {
        Canvas->Font()->SetName(GetParam().Name);
        Canvas->Font()->SetSize(GetParam().Size);
        Canvas->Font()->SetStyle(GetParam().Style);
        Canvas->Font()->SetColor(clBlack);
        Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    }
    TBitmap Bitmap{900, 40};
    // Members are initialised in the order they are declared, so Bitmap has to stay above C.
    TCanvas* C = Bitmap.Canvas();
};
} // namespace

TEST_P(QtCanvasTextTest, AdvancesAddUpToTheWidthAndTheExtents) {
    // Generic, so that the same checks run on the AnsiString and WideString overloads. An ASSERT
    // inside leaves this lambda alone, and the remaining texts are still checked.
    auto check = [&](const auto& Text) {
        std::vector<int> advances = C->CharAdvances(Text);
        int width = C->TextWidth(Text);
        EXPECT_EQ(std::accumulate(advances.begin(), advances.end(), 0), width);
        // An impossible count, so a call that never writes fit is noticed.
        int fit = -1;
        std::vector<int> extents;
        TSize whole = C->TextExtentEx(Text, width, fit, &extents);
        EXPECT_EQ(whole, C->TextExtent(Text));
        EXPECT_EQ(fit, int(Text.size()));
        ASSERT_EQ(extents.size(), Text.size());
        // Extents are running sums of the advances, so the last one is the whole width.
        EXPECT_EQ(extents.back(), width);
        // A width one pixel short of a character's end leaves that character out.
        std::size_t k = Text.size() / 2;
        // For the 17 characters of "Groups of testees" k is 8: one pixel less than extents[8] lets
        // in characters 0 to 7, a fit of 8. The character at k needs an advance above zero for
        // this to hold.
        C->TextExtentEx(Text, extents[k] - 1, fit);
        EXPECT_EQ(fit, int(k)) << "the characters before it fit";
        C->TextExtentEx(Text, extents[k], fit);
        // Not an exact count, because following characters of no advance would fit in the same
        // width.
        EXPECT_GE(fit, int(k) + 1);
    };
    for (auto& t : AnsiTexts)
        check(t);
    for (auto& t : WideTexts)
        check(t);
    EXPECT_EQ(C->TextWidth(AnsiTexts[2]), C->TextWidth(AnsiToWide(AnsiTexts[2])))
        << "both forms measure alike";
}

TEST_P(QtCanvasTextTest, TextDrawnWholeLinesUpWithItsPiecesDrawnAtTheirExtents) {
    // What a text engine does: measures pieces, draws the whole line.
    const AnsiString text = AnsiTexts[2];
    C->Brush()->SetColor(clWhite);
    C->FillRect({0, 0, 900, 40});
    C->Brush()->SetStyle(TBrushStyle::bsClear);
    C->TextOut(3, 5, text);
    // TextOut moves the pen right by the text's width and leaves its height alone.
    EXPECT_EQ(C->PenPos(), Point(3 + C->TextWidth(text), 5));

    // Never filled here, so the comparison with the white-filled Bitmap also relies on a new
    // bitmap starting out white.
    TBitmap pieces(900, 40);
    TCanvas* P = pieces.Canvas();
    Select(P);
    int x = 3;
    // substr stops at the end of the text, so the last piece may be shorter: 59 characters make
    // eight pieces of 7 and one of 3.
    for (std::size_t at = 0; at < text.size(); at += 7) {
        AnsiString piece = text.substr(at, 7);
        P->TextOut(x, 5, piece);
        x += P->TextWidth(piece);
    }
    // The widths of the pieces must add up exactly; any spacing adjusted across a cut would show
    // here and shift the later pieces.
    EXPECT_EQ(x, 3 + C->TextWidth(text));
    // Counting the pixels gives one failure with the size of the damage instead of one for each
    // pixel.
    int differ = 0;
    for (int y = 0; y < 40; ++y)
        for (int cx = 0; cx < 900; ++cx)
            if (Bitmap.Pixel(cx, y) != pieces.Pixel(cx, y)) ++differ;
    EXPECT_EQ(differ, 0);
}

// Plain text on a bitmap is drawn straight; with a clip it goes through
// the painter's saved state. Both must give the same pixels, and the text
// colour must follow every change, also across other primitives' pens.
TEST_P(QtCanvasTextTest, TextWithAndWithoutAClipDrawsAlikeInItsColours) {
    auto draw = [&](TBitmap& B, bool Clipped) {
        TCanvas* canvas = B.Canvas();
        Select(canvas);
        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect({0, 0, 900, 40});
        canvas->Brush()->SetStyle(TBrushStyle::bsClear);
        canvas->SaveState();
        // The clip is the whole bitmap, so it removes nothing and only changes the way the text is
        // drawn.
        if (Clipped) canvas->IntersectClipRect({0, 0, 900, 40});
        canvas->Font()->SetColor(clRed);
        canvas->TextOut(3, 2, AnsiTexts[0]);
        // The blue line changes the pen between two red texts. It lies on row 38, outside the rows
        // 0 to 35 searched for hues below.
        canvas->Pen()->SetColor(clBlue);
        canvas->MoveTo(0, 38);
        canvas->LineTo(900, 38);
        canvas->TextOut(300, 2, WideTexts[1]);
        canvas->Font()->SetColor(clBlack);
        canvas->TextOut(600, 2, AnsiTexts[0]);
        canvas->RestoreState();
    };
    TBitmap clipped(900, 40);
    draw(Bitmap, false);
    draw(clipped, true);
    int differ = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 900; ++x)
            if (Bitmap.Pixel(x, y) != clipped.Pixel(x, y)) ++differ;
    EXPECT_EQ(differ, 0);
    // Antialiased ink is told by its hue.
    auto inked = [&](int Left, int Right, int Top, int Bottom, bool (*Hue)(int, int, int)) {
        for (int y = Top; y < Bottom; ++y)
            for (int x = Left; x < Right; ++x) {
                TColor c = Bitmap.Pixel(x, y);
                if (Hue(GetRValue(c), GetGValue(c), GetBValue(c))) return true;
            }
        return false;
    };
    // The margin of 100 accepts ink at least about half blended into white: (255, 128, 128) is
    // red, (255, 160, 160) is not. Greys have equal channels, so smoothed black text is never
    // taken for red or blue.
    auto red = [](int R, int G, int B) { return R > G + 100 && R > B + 100; };
    auto blue = [](int R, int G, int B) { return B > R + 100 && B > G + 100; };
    auto dark = [](int R, int G, int B) { return R < 100 && G < 100 && B < 100; };
    EXPECT_TRUE(inked(300, 600, 0, 36, red)) << "red again after the blue line";
    // Black text starts at x = 600, so dark pixels left of it would mean a text had ignored the
    // red set before it.
    EXPECT_FALSE(inked(0, 600, 0, 36, dark));
    EXPECT_FALSE(inked(0, 900, 0, 36, blue));
    EXPECT_TRUE(inked(600, 900, 0, 36, dark));
    EXPECT_FALSE(inked(600, 900, 0, 36, red));
}

TEST_P(QtCanvasTextTest, InkEndsWhereTheWidthSays) {
    // Each text begins and ends with a letter that has upright stems at its sides, so the ink
    // comes close to both ends of the measured width.
    for (const AnsiString& text : {AnsiString("Heading HH"), AnsiString("Motivation MIHN"), "ШКАЛА НН"_cp}) {
        C->Brush()->SetColor(clWhite);
        C->FillRect({0, 0, 900, 40});
        C->Brush()->SetStyle(TBrushStyle::bsClear);
        C->TextOut(10, 5, text);
        std::vector<int> ink = InkColumns(Bitmap);
        // Stops before front() and back() are called on an empty vector.
        ASSERT_FALSE(ink.empty()) << text;
        int right = 10 + C->TextWidth(text);
        int last = C->CharAdvances(text).back();
        EXPECT_LT(ink.back(), right) << text;
        // With a width of 100 and a last advance of 12, right is 110 and the last inked column
        // must be from 103 to 109.
        EXPECT_GE(ink.back(), right - last / 2 - 1) << text << ": a capital H fills its cell";
        EXPECT_GE(ink.front(), 10) << text;
        EXPECT_LE(ink.front(), 10 + last / 2) << text;
    }
}

TEST_P(QtCanvasTextTest, MetricsDescribeTheCell) {
    TTextMetric m = C->TextMetrics();
    EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
    EXPECT_EQ(C->TextHeight("Wg"), m.tmHeight);
    EXPECT_GT(m.tmAscent, m.tmDescent);
    EXPECT_GE(m.tmInternalLeading, 0);
    // Internal leading is counted inside the ascent, not added to the height.
    EXPECT_LT(m.tmInternalLeading, m.tmAscent);
    EXPECT_GE(m.tmExternalLeading, 0);
    EXPECT_GT(m.tmAveCharWidth, 0);
    EXPECT_GE(m.tmMaxCharWidth, m.tmAveCharWidth);
    // Wrapped in AnsiString to compare the characters; two const char pointers would compare
    // addresses.
    if (AnsiString(GetParam().Name) == "Courier New") {
        std::vector<int> advances = C->CharAdvances(AnsiTexts[1]);
        for (int a : advances)
            EXPECT_EQ(a, m.tmAveCharWidth) << "a fixed-pitch face";
    }
}

// Text on a bitmap's own painter is blended into its pixels by the canvas;
// through a clip the painter draws it. Each case must come out the same:
// over white and over colour, over other ink, cut by the bitmap's edges,
// and in more colours in turn than the canvas keeps blends of.
TEST_P(QtCanvasTextTest, TextBlendedIntoABitmapMatchesThePaintersPixels) {
    struct TPlacedText {
        int X, Y;
        TColor Color;
    };
    struct TCase {
        const char* Name;
        TColor Back;
        std::vector<TPlacedText> Texts;
    };
    // The first case returns to black and red after four other colours. The last puts text over
    // the left, right, top and bottom edges in turn.
    const TCase cases[] = {
        {"over white in six colours",
         clWhite,
         {{3, 2, clBlack},
          {150, 2, clRed},
          {300, 2, RGB(0x12, 0x34, 0xAB)},
          {450, 2, clGreen},
          {600, 2, RGB(0xC0, 0xFF, 0xEE)},
          {750, 2, clNavy},
          {3, 20, clBlack},
          {150, 20, clRed}}},
        {"over colour", RGB(0x33, 0x66, 0x99), {{3, 5, clWhite}, {300, 5, clYellow}, {600, 5, clBlack}}},
        {"over other ink", clWhite, {{3, 5, clBlack}, {4, 5, clRed}, {300, 5, clBlue}, {300, 6, clYellow}}},
        {"cut by every edge",
         clWhite,
         {{-7, 10, clBlack}, {850, 10, clBlack}, {300, -6, clRed}, {500, 30, clBlue}}},
    };
    auto draw = [&](TBitmap& B, const TCase& Case, bool Clipped) {
        TCanvas* canvas = B.Canvas();
        Select(canvas);
        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(Case.Back);
        canvas->FillRect({0, 0, 900, 40});
        canvas->Brush()->SetStyle(TBrushStyle::bsClear);
        canvas->SaveState();
        // Reaches 50 pixels past the bitmap on every side, so the text is cut by the bitmap's
        // edges in both pictures and never by the clip.
        if (Clipped) canvas->IntersectClipRect({-50, -50, 950, 90});
        for (const TPlacedText& t : Case.Texts) {
            canvas->Font()->SetColor(t.Color);
            canvas->TextOut(t.X, t.Y, AnsiTexts[2]);
        }
        canvas->RestoreState();
    };
    for (const TCase& c : cases) {
        TBitmap clipped(900, 40);
        // Bitmap serves every case; draw sets font and brush again and fills it whole, so nothing
        // of the case before remains.
        draw(Bitmap, c, false);
        draw(clipped, c, true);
        int differ = 0, inked = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 900; ++x) {
                if (Bitmap.Pixel(x, y) != clipped.Pixel(x, y)) ++differ;
                // Two empty pictures would agree as well, so some ink is required too.
                if (Bitmap.Pixel(x, y) != c.Back) ++inked;
            }
        EXPECT_EQ(differ, 0) << c.Name;
        EXPECT_GT(inked, 0) << c.Name;
    }
}

// DrawText hides a single ampersand and underlines the character after
// it, where the text drawn plainly has no line: the two pictures differ
// under that character alone. "&&" and DT_NOPREFIX show the ampersand.
TEST_P(QtCanvasTextTest, AnAmpersandUnderlinesTheCharacterItMarks) {
    struct TCase {
        const char* Name;
        AnsiString Text;
        unsigned Format;
        std::vector<AnsiString> Shown; // the lines as TextOut draws them
        // Line is an index into Shown and Marked one into that line, both after the ampersands are
        // gone. A Line of -1 expects no underline.
        int Line = -1, Marked = -1;    // the character underlined
    };
    const unsigned one = DT_SINGLELINE | DT_NOCLIP;
    const TCase cases[] = {
        {"a mark", "a&bc", one, {"abc"}, 0, 1},
        {"a mark first, in Russian", "&Файл"_cp, one, {"Файл"_cp}, 0, 0},
        {"right-aligned", "Sa&ve", one | DT_RIGHT, {"Save"}, 0, 2},
        {"a mark on the second line", "One\r\nT&wo", 0, {"One", "Two"}, 1, 1},
        {"two ampersands show one", "a&&b", one, {"a&b"}},
        {"a last ampersand marks nothing", "ab&", one, {"ab"}},
        {"without prefixes", "a&bc", one | DT_NOPREFIX, {"a&bc"}},
        {"without prefixes on two lines", "a&&b\r\n&c", DT_NOPREFIX, {"a&&b", "&c"}},
    };
    const TRect box{3, 5, 300, 80};
    const int lineHeight = C->TextHeight("Wg"), ascent = C->TextMetrics().tmAscent;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap plain(320, 85), drawn(320, 85);
        for (TBitmap* b : {&plain, &drawn}) {
            Select(b->Canvas());
            b->Canvas()->Brush()->SetStyle(TBrushStyle::bsSolid);
            b->Canvas()->Brush()->SetColor(clWhite);
            b->Canvas()->FillRect({0, 0, 320, 85});
            b->Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
        }
        // DrawText gets a copy, so box keeps its place for the plain lines below.
        TRect r = box;
        drawn.Canvas()->DrawText(c.Text, r, c.Format);
        int markLeft = 0, markRight = 0, markTop = 0;
        for (std::size_t i = 0; i < c.Shown.size(); ++i) {
            const AnsiString& line = c.Shown[i];
            const int x = (c.Format & DT_RIGHT) ? box.Right - C->TextWidth(line) : box.Left;
            const int y = box.Top + int(i) * lineHeight;
            plain.Canvas()->TextOut(x, y, line);
            if (int(i) != c.Line) continue;
            // The marked character lies between the widths of the text before it and of the text
            // including it: for "Save" with mark 2, between those of "Sa" and "Sav".
            markLeft = x + C->TextWidth(line.substr(0, std::size_t(c.Marked)));
            markRight = x + C->TextWidth(line.substr(0, std::size_t(c.Marked) + 1));
            markTop = y + ascent;
        }
        int differ = 0, astray = 0, longest = 0;
        for (int y = 0; y < 85; ++y) {
            int run = 0;
            for (int x = 0; x < 320; ++x) {
                if (drawn.Pixel(x, y) == plain.Pixel(x, y)) {
                    run = 0;
                    continue;
                }
                ++differ;
                longest = std::max(longest, ++run);
                // Astray are differing pixels beside the marked character or above the baseline,
                // which is the line's top plus the ascent.
                if (x < markLeft || x >= markRight || y < markTop) ++astray;
            }
        }
        if (c.Line < 0) {
            EXPECT_EQ(differ, 0) << "drawn as the text shown, with no line";
            continue;
        }
        EXPECT_GT(differ, 0) << "a line under the marked character";
        EXPECT_EQ(astray, 0) << "only under the marked character, below the baseline";
        // A character 9 pixels wide needs an unbroken run of 6, so scattered differing pixels do
        // not pass for a line.
        EXPECT_GE(longest, (markRight - markLeft) * 2 / 3) << "a line along the character";
    }
}

// Runs each TEST_P above once for every entry of FontCases.
INSTANTIATE_TEST_SUITE_P(Fonts, QtCanvasTextTest, ::testing::ValuesIn(FontCases));

TEST(QtCanvasTest, AtSixHundredDotsPerInchTextIsAsWideInInches) {
    // Sizes whose screen pixel height is near the exact one: an 8-point font
    // is 11 px on the screen (8.25 points), and every advance is a whole
    // pixel there, so a fixed-pitch face at a size whose advance rounds the
    // same way on every character misses by up to a few per cent.
    const TFontCase cases[] = {{"Arial", 11, 0},           {"Arial", 12, fsBold},      {"Arial", 15, 0},
                               {"Times New Roman", 10, 0}, {"Times New Roman", 15, 0}, {"Courier New", 10, 0},
                               {"Courier New", 15, fsBold}};
    EnsureGuiApplication();
    // One pixel is enough, as this canvas only measures.
    TBitmap screen(1, 1);
    TQtCanvas device(nullptr, 600);
    for (const TFontCase& f : cases) {
        for (TCanvas* c : {screen.Canvas(), static_cast<TCanvas*>(&device)}) {
            c->Font()->SetName(f.Name);
            c->Font()->SetSize(f.Size);
            c->Font()->SetStyle(f.Style);
        }
        EXPECT_EQ(device.Font()->Size(), f.Size);
        for (const AnsiString& t : {AnsiTexts[0], AnsiTexts[2]}) {
            // The expected ratio is 6.25, give or take 2 per cent: a text 100 pixels wide on the
            // screen must measure 612.5 to 637.5 on the device.
            double ratio = double(device.TextWidth(t)) / screen.Canvas()->TextWidth(t);
            EXPECT_NEAR(ratio, 600.0 / 96.0, 600.0 / 96.0 * 0.02) << f << ": " << t;
        }
        double ratio = double(device.TextWidth(WideTexts[0])) / screen.Canvas()->TextWidth(WideTexts[0]);
        EXPECT_NEAR(ratio, 600.0 / 96.0, 600.0 / 96.0 * 0.02) << f;
        ratio = double(device.TextHeight(WideTexts[0])) / screen.Canvas()->TextHeight(WideTexts[0]);
        // Heights are small whole numbers on the screen, where rounding weighs more, hence the
        // wider 10 per cent.
        EXPECT_NEAR(ratio, 600.0 / 96.0, 600.0 / 96.0 * 0.1) << f;
    }
}

TEST(QtCanvasTest, UnderlineAndStrikeOutStayOnTheirText) {
    // Hyperlinks are underlined: the line goes under the text wherever the
    // text is drawn, not off it by as much again.
    EnsureGuiApplication();
    for (TFontStyles style : {TFontStyles(fsUnderline), TFontStyles(fsStrikeOut)}) {
        TBitmap b(900, 120);
        TCanvas* c = b.Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect({0, 0, 900, 120});
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Font()->SetName("Arial");
        c->Font()->SetSize(12);
        c->Font()->SetColor(clBlack);
        c->Font()->SetStyle(style);
        const WideString text = u"подробнее link";
        // Placed away from the bitmap's edges, so a line drawn off the text still lands on the
        // bitmap and is counted as outside.
        const int x = 300, y = 40, width = c->TextWidth(text), height = c->TextHeight(text);
        c->TextOut(x, y, text);
        int inside = 0, outside = 0, longest = 0;
        for (int py = 0; py < 120; ++py) {
            int run = 0;
            for (int px = 0; px < 900; ++px) {
                if (b.Pixel(px, py) == clWhite) {
                    run = 0;
                    continue;
                }
                // The run starts anew on every row and at every white pixel, so longest is the
                // longest horizontal stretch of ink.
                longest = std::max(longest, ++run);
                bool in = px >= x && px < x + width && py >= y && py < y + height;
                ++(in ? inside : outside);
            }
        }
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0) << "ink off the text's cell";
        EXPECT_GE(longest, width * 9 / 10) << "the line runs along the whole text";
    }
}

TEST(QtCanvasTest, CharacterExtraWidensEveryCharacterAndPlacesThemApart) {
    EnsureGuiApplication();
    TBitmap b(200, 30);
    TCanvas* c = b.Canvas();
    c->Font()->SetName("Arial");
    c->Font()->SetSize(10);
    const WideString text = u"a\U0001D11Eb"; // a pair counts as one character
    int plain = c->TextWidth(text);
    c->SetTextCharacterExtra(3);
    // Four UTF-16 units but three characters, so the width grows by 3 * 3 = 9.
    EXPECT_EQ(c->TextWidth(text), plain + 3 * 3);
    std::vector<int> advances = c->CharAdvances(text);
    // Index 2 is the second half of the pair; it gets neither an advance nor the extra.
    EXPECT_EQ(advances[2], 0);
}

TEST(FontResolutionTest, AFontFollowsTheResolutionOfTheCanvasItIsSelectedInto) {
    TFixedMetricsCanvas printer(8, 11, 3, 600);
    EXPECT_EQ(printer.PixelsPerInch(), 600);
    printer.Font()->SetSize(10);
    // 10 points at 600 dots an inch are 10 * 600 / 72 = 83.3 pixels.
    EXPECT_EQ(printer.Font()->Height(), -83);
    TFont screen;
    screen.SetHeight(-11); // 8 points on the screen
    printer.SetFont(&screen);
    // 11 * 600 / 96 = 68.75 rounds to 69, while going through 8 whole points would give 67.
    EXPECT_EQ(printer.Font()->Height(), -69) << "scaled from pixels, not from whole points";
    EXPECT_EQ(screen.Height(), -11);
    TFont back;
    back.Assign(printer.Font());
    // Assigning to a font at screen resolution scales back: 69 * 96 / 600 = 11.04.
    EXPECT_EQ(back.Height(), -11);
    printer.SetPixelsPerInch(300);
    // Half of 69 is 34.5, rounded away from zero to 35; 35 * 72 / 300 = 8.4 still reads as 8
    // points.
    EXPECT_EQ(printer.Font()->Height(), -35) << "the canvas's font keeps its size in points";
    EXPECT_EQ(printer.Font()->Size(), 8);
}

TEST(FixedMetricsCanvasTest, ExactExtentsFitAndMetrics) {
    TFixedMetricsCanvas c(7, 10, 2);
    c.InternalLeading = 1;
    c.ExternalLeading = 2;
    EXPECT_EQ(c.TextMetrics(), (TTextMetric{12, 10, 2, 1, 2, 7, 7}));
    int fit = -1;
    std::vector<int> extents;
    // The size is that of the whole text, 6 * 7 by 10 + 2, whatever the limit. Two characters end
    // at 14, within 20, and the third would end at 21.
    EXPECT_EQ(c.TextExtentEx("abcdef", 20, fit, &extents), (TSize{42, 12}));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(extents, (std::vector<int>{7, 14, 21, 28, 35, 42}))
        << "every character, not only those that fit";
    c.TextExtentEx(u"a\U0001D11Eb", 14, fit, &extents);
    EXPECT_EQ(extents, (std::vector<int>{7, 14, 14, 21}));
    EXPECT_EQ(fit, 3) << "the second half of a pair goes with the first";
    // The vector still holds the four extents of the call before, so an empty text has to clear
    // it.
    c.TextExtentEx("", 5, fit, &extents);
    EXPECT_EQ(fit, 0);
    EXPECT_TRUE(extents.empty());
    c.TextExtentEx("abc", -1, fit);
    EXPECT_EQ(fit, 0);
    c.SetTextCharacterExtra(2);
    EXPECT_EQ(c.CharAdvances("ab"), (std::vector<int>{9, 9}));
    EXPECT_EQ(c.TextWidth(u"ab"), 18);
}

TEST(RecordingCanvasTest, LogsWideTextInTheProgramsCodePage) {
    TRecordingCanvas c;
    c.TextOut(1, 2, u"Шкала");
    // U+4E00 has no place in the code page and is logged as a question mark.
    c.TextRect({0, 0, 5, 5}, 3, 4, WideString(u"x\u4E00"));
    EXPECT_EQ(c.Log.at(0), "Text 1,2 '"_cp + "Шкала"_cp + "' font=Tahoma,-11, color=FF000008");
    EXPECT_EQ(c.Log.at(1), "Text 3,4 'x?' font=Tahoma,-11, color=FF000008");
    // Five characters of 8 pixels from x = 1 put the pen at 41, and the TextRect after them has
    // not moved it.
    EXPECT_EQ(c.PenPos(), Point(1 + 5 * 8, 2));
}
