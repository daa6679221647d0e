// Colours, the Qt canvas on a bitmap, bitmaps, and the canvases of the tests.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "platform/canvas/Graphics.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/testing/TestCanvases.h"
#include "support/TestSupport.h"

namespace {
// Gives each test a fresh 40 by 30 bitmap and its canvas. C is initialised from Bitmap, so Bitmap
// has to stay declared first. Both are built before SetUp runs, so making a bitmap and taking its
// canvas must work before the application object is ensured.
struct CanvasTest : ::testing::Test {
    void SetUp() override { EnsureGuiApplication(); }
    TBitmap Bitmap{40, 30};
    TCanvas* C = Bitmap.Canvas();
};
} // namespace

TEST(ColorTest, SystemColoursResolveOnlyWhenDrawn) {
    // A TColor keeps red in its lowest byte, so RGB(1, 2, 3) is 0x030201. An unknown system index,
    // such as 200 here, resolves to black, as clNone and clDefault do.
    struct {
        TColor In, Out;
    } cases[] = {{clRed, 0x0000FF},
                 {RGB(1, 2, 3), 0x030201},
                 {clBtnFace, RGB(0xF0, 0xF0, 0xF0)},
                 {clWindow, clWhite},
                 {clGrayText, RGB(0x6D, 0x6D, 0x6D)},
                 {clNone, clBlack},
                 {clDefault, clBlack},
                 {clSystemColor | 200, clBlack}};
    for (auto& c : cases)
        EXPECT_EQ(ColorToRGB(c.In), c.Out) << std::hex << c.In;
}

TEST_F(CanvasTest, RectangleAndLinesLeaveOutRightBottomAndEndPoint) {
    C->Brush()->SetColor(clWhite);
    C->FillRect({0, 0, 40, 30});
    C->Pen()->SetColor(clRed);
    C->Brush()->SetColor(clBlue);
    // The right and bottom edges are exclusive: the shape covers columns 2 to 9 and rows 2 to 7,
    // with the pen on its rim and the brush inside.
    C->Rectangle(2, 2, 10, 8);
    EXPECT_EQ(Bitmap.Pixel(2, 2), clRed);
    EXPECT_EQ(Bitmap.Pixel(9, 7), clRed);
    EXPECT_EQ(Bitmap.Pixel(10, 7), clWhite);
    EXPECT_EQ(Bitmap.Pixel(9, 8), clWhite);
    EXPECT_EQ(Bitmap.Pixel(5, 5), clBlue);

    C->Pen()->SetColor(clGreen);
    C->MoveTo(20, 20);
    C->LineTo(30, 20);
    C->MoveTo(20, 22);
    // The diagonal paints (20,22), (21,23) and (22,24) and stops before (23,25).
    C->LineTo(23, 25);
    EXPECT_EQ(Bitmap.Pixel(22, 24), clGreen);
    EXPECT_EQ(Bitmap.Pixel(23, 25), clWhite);
    EXPECT_EQ(Bitmap.Pixel(20, 20), clGreen);
    EXPECT_EQ(Bitmap.Pixel(29, 20), clGreen);
    EXPECT_EQ(Bitmap.Pixel(30, 20), clWhite);
    // The pen still moves to the unpainted end point, so a following LineTo would start on that
    // pixel and close the gap.
    EXPECT_EQ(C->PenPos(), Point(23, 25));
}

// Along the middle of a dashed outline on a bitmap, the runs of ink: as
// many as the pattern draws, dots of no length with round ends included.
TEST_F(CanvasTest, ADashedOutlineDrawsEachOfItsDashes) {
    // Dashes alternates ink and gap in the path's own units, not in pen widths. The line is 28
    // long: {4, 2} repeats every 6 and starts ink at 0, 6, 12, 18 and 24, five runs. {6, 2, 1, 3}
    // repeats every 12 and starts ink at 0, 8, 12, 20 and 24, also five.
    struct {
        const char* Name;
        std::vector<double> Dashes;
        TPathEnds Ends;
        int Width, Runs;
    } cases[] = {
        {"flat dashes", {4, 2}, TPathEnds::peFlat, 2, 5},
        {"dash and dot", {6, 2, 1, 3}, TPathEnds::peFlat, 2, 5},
        {"round dots of no length", {0, 6}, TPathEnds::peRound, 3, 5},
        {"square dots of no length", {0, 6}, TPathEnds::peSquare, 3, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        C->Brush()->SetColor(clWhite);
        C->FillRect({0, 0, 40, 30});
        TCanvasPath path;
        // A y of 10.5 is the centre of pixel row 10, the row whose runs are counted below.
        path.MoveTo(3, 10.5);
        path.LineTo(31, 10.5);
        path.Ends = c.Ends;
        path.Dashes = c.Dashes;
        C->Pen()->SetColor(clBlack);
        C->Pen()->SetWidth(c.Width);
        C->DrawPath(path, false, true);
        int runs = 0;
        // A run is counted at its first inked pixel, the one with white to its left. Any colour
        // but white is ink, so softened edges belong to their dash. Column 0 has no left neighbour
        // and is tested first.
        for (int x = 0; x < 40; ++x)
            runs += Bitmap.Pixel(x, 10) != clWhite && (x == 0 || Bitmap.Pixel(x - 1, 10) == clWhite);
        EXPECT_EQ(runs, c.Runs);
    }
}

// The rectangle ends before column 12 and row 10, so the light side is column 2 and the dark side
// column 11. Without BF_MIDDLE the inside keeps the white painted before.
TEST_F(CanvasTest, EdgesDrawTheirRingsAndFillTheMiddleWhenAsked) {
    struct {
        unsigned Flags;
        TColor Middle;
    } cases[] = {{BF_RECT, clWhite}, {BF_RECT | BF_MIDDLE, ColorToRGB(clBtnFace)}};
    for (auto& c : cases) {
        // The cases share one bitmap, so each starts by wiping what the last one drew.
        C->Brush()->SetColor(clWhite);
        C->FillRect({0, 0, 40, 30});
        TRect r{2, 2, 12, 10};
        C->DrawEdge(r, BDR_RAISEDINNER, c.Flags);
        EXPECT_EQ(Bitmap.Pixel(2, 5), ColorToRGB(clBtnHighlight)) << "left side light";
        EXPECT_EQ(Bitmap.Pixel(11, 5), ColorToRGB(clBtnShadow)) << "right side dark";
        EXPECT_EQ(Bitmap.Pixel(6, 5), c.Middle);
        EXPECT_EQ(Bitmap.Pixel(12, 5), clWhite) << "nothing outside";
    }
}

TEST_F(CanvasTest, OriginAndClipApplyToEveryCall) {
    C->Brush()->SetColor(clWhite);
    C->FillRect({0, 0, 40, 30});
    C->SaveState();
    C->MoveOrigin(10, 5);
    // The clip is taken relative to the origin already moved, so it covers device columns 10 to 13
    // and rows 5 to 8. Set before the move, it would sit at the bitmap's corner.
    C->IntersectClipRect({0, 0, 4, 4});
    C->Brush()->SetColor(clRed);
    // Overshoots the clip on all four sides, so the red that remains shows the clip's exact size.
    C->FillRect({-5, -5, 20, 20});
    C->RestoreState();
    EXPECT_EQ(Bitmap.Pixel(10, 5), clRed);
    EXPECT_EQ(Bitmap.Pixel(13, 8), clRed);
    EXPECT_EQ(Bitmap.Pixel(14, 8), clWhite);
    EXPECT_EQ(Bitmap.Pixel(9, 5), clWhite);
    // The fill is red although the brush was set after SaveState: restoring brings back origin and
    // clip but leaves the brush as it was last set.
    C->FillRect({0, 0, 1, 1}); // state restored: no clip, no origin
    EXPECT_EQ(Bitmap.Pixel(0, 0), clRed);
}

TEST_F(CanvasTest, AScaleMapsLogicalLengthsIntoTheViewportUntilRestored) {
    C->Brush()->SetColor(clWhite);
    C->FillRect({0, 0, 40, 30});
    C->SaveState();
    C->MoveOrigin(4, 2);
    // 100 logical units to 10 pixels; origin moves and the clip scale too.
    C->SetScale({100, 100}, {10, 10});
    EXPECT_TRUE(C->Scaled());
    // Now in logical units: 20 and 10 become 2 and 1 pixels, which moves the origin from (4,2) to
    // (6,3). The clip of 150 units is 15 pixels, so the red covers columns 6 to 20 and rows 3 to
    // 17.
    C->MoveOrigin(20, 10);
    C->IntersectClipRect({0, 0, 150, 150});
    // The clip reads back in logical units, 150 and not 15.
    EXPECT_EQ(C->ClipRect()->Right, 150);
    C->Brush()->SetColor(clRed);
    C->FillRect({0, 0, 1000, 1000});
    C->RestoreState();
    EXPECT_FALSE(C->Scaled());
    EXPECT_EQ(Bitmap.Pixel(6, 3), clRed);
    EXPECT_EQ(Bitmap.Pixel(20, 17), clRed);
    EXPECT_EQ(Bitmap.Pixel(21, 17), clWhite);
    EXPECT_EQ(Bitmap.Pixel(5, 3), clWhite);
    // A scale of nothing is none.
    C->SetScale({0, 100}, {10, 10});
    EXPECT_FALSE(C->Scaled());

    TRecordingCanvas r;
    // 600 units map to 96 pixels, so 625 becomes 100 and 1250 becomes 200. Only the first 15
    // characters are compared, which leaves out the font details that follow the text in the log.
    r.SetScale({600, 600}, {96, 96});
    r.TextOut(625, 1250, "Hi");
    EXPECT_EQ(r.Calls("Text").at(0).substr(0, 15), "Text 100,200 'H");
}

// A page shown small: a fill thinner than a pixel once scaled keeps one
// row or column of pixels, as a line does, where it would cover no
// pixel's centre; one of a pixel or more keeps its scaled size. On a
// bitmap's canvas and on a widget's painter, which keeps its state from
// one call to the next.
TEST_F(CanvasTest, AFillScaledBelowAPixelKeepsOnePixel) {
    // Rows and Columns count the pixel rows and columns that hold red. The rule from 106 to 112
    // runs from 10.6 to 11.2 pixels and misses the centres at 10.5 and 11.5, yet must keep one
    // row. The last case has no height at all and must stay empty rather than grow to a pixel.
    struct TCase {
        const char* Name;
        TRect Fill; // logical units, 10 to a pixel
        int Rows, Columns;
    } cases[] = {
        {"a rule 0.4 px high", {0, 100, 200, 104}, 1, 20},
        {"a rule 0.6 px high", {0, 106, 200, 112}, 1, 20},
        {"a rule 0.1 px high", {0, 152, 200, 153}, 1, 20},
        {"a rule 0.9 px high across two pixels", {0, 196, 200, 205}, 1, 20},
        {"a bar 0.6 px wide", {106, 0, 112, 200}, 20, 1},
        {"a dot of 0.6 px", {56, 56, 62, 62}, 1, 1},
        {"a rule of a pixel", {0, 250, 200, 260}, 1, 20},
        {"a rule of two pixels", {0, 220, 200, 240}, 2, 20},
        {"nothing", {0, 100, 200, 100}, 0, 0},
    };
    // White goes on before the scale is set, so it covers the whole surface in pixels. The scale
    // is restored at the end because the bitmap's canvas serves the next case too.
    auto draw = [](TCanvas& Canvas, const TRect& Fill) {
        Canvas.Brush()->SetColor(clWhite);
        Canvas.FillRect({0, 0, 40, 30});
        Canvas.SaveState();
        Canvas.SetScale({100, 100}, {10, 10});
        Canvas.Brush()->SetColor(clRed);
        Canvas.FillRect(Fill);
        Canvas.RestoreState();
    };
    for (bool widget : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(widget ? "a widget's painter: " : "a bitmap: ") + c.Name);
            QImage image(40, 30, QImage::Format_RGB32);
            if (widget) {
                QPainter painter(&image);
                TQtCanvas canvas(&painter);
                // True tells the canvas that it has the painter to itself, which lets it keep the
                // painter's state between calls.
                canvas.SetPainter(&painter, true);
                draw(canvas, c.Fill);
                // The run is ended while the painter is still alive; the image is read only after
                // canvas and painter have gone out of scope.
                canvas.EndRun();
            } else {
                draw(*C, c.Fill);
            }
            // Sets keep each row and column once however many red pixels it has, so a rule of one
            // row gives 1 and 20. The two sources need their own test for red, as a QImage pixel
            // and a TColor order their channels differently.
            std::set<int> rows, columns;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    if (widget ? image.pixel(x, y) == qRgb(255, 0, 0) : Bitmap.Pixel(x, y) == clRed)
                        rows.insert(y), columns.insert(x);
            EXPECT_EQ(int(rows.size()), c.Rows);
            EXPECT_EQ(int(columns.size()), c.Columns);
        }
    }
}

// Widths depend on the fonts installed, so only their order is checked: bold against plain, and a
// Cyrillic word against its own first two letters.
TEST_F(CanvasTest, BoldTextIsWiderAndCp1251TextMeasures) {
    C->Font()->SetName("Arial");
    C->Font()->SetSize(10);
    int plain = C->TextWidth("Groups of testees");
    C->Font()->SetStyle(fsBold);
    int bold = C->TextWidth("Groups of testees");
    EXPECT_GT(bold, plain);
    EXPECT_GT(C->TextWidth("Группы"_cp), C->TextWidth("Гр"_cp));
    EXPECT_GT(C->TextHeight("Wg"), 10);
}

TEST_F(CanvasTest, TextOutPaintsInTheFontColourWithAClearBrush) {
    C->Brush()->SetColor(clWhite);
    C->FillRect({0, 0, 40, 30});
    C->Brush()->SetStyle(TBrushStyle::bsClear);
    C->Font()->SetColor(clRed);
    C->Font()->SetName("Arial");
    C->Font()->SetHeight(-20);
    C->TextOut(2, 2, "WW");
    int red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (Bitmap.Pixel(x, y) == clRed) ++red;
    // Only pure red counts, since the edges of the letters may blend with the white. The bound is
    // low because the exact number varies with the font.
    EXPECT_GT(red, 10);
    EXPECT_EQ(Bitmap.Pixel(0, 0), clWhite);
}

// Drawing calls in a row may share one open run on the bitmap's image. Resizing, reading or
// writing the bitmap directly has to end that run first, or drawing would be lost or land in the
// wrong image.
TEST_F(CanvasTest, ARunOfPrimitivesEndsWhenTheBitmapIsTouchedOtherwise) {
    C->Brush()->SetColor(clRed);
    C->FillRect({0, 0, 10, 10});
    Bitmap.SetSize(60, 40); // a new image under the open run
    C->Brush()->SetColor(clBlue);
    // Lies wholly outside the former 40 by 30 size, so it shows only if the canvas has moved on to
    // the new image.
    C->FillRect({50, 30, 60, 40});
    EXPECT_EQ(Bitmap.Pixel(5, 5), clRed);
    EXPECT_EQ(Bitmap.Pixel(55, 35), clBlue);

    TBitmap copy;
    copy.Assign(&Bitmap);
    EXPECT_EQ(copy.Pixel(55, 35), clBlue);
    // Writes the pixel without the canvas, between two of its fills; neither the pixel nor the
    // fill after it may undo the other.
    Bitmap.SetPixel(1, 1, clGreen);
    C->FillRect({2, 2, 3, 3});
    EXPECT_EQ(Bitmap.Pixel(1, 1), clGreen);
    EXPECT_EQ(Bitmap.Pixel(2, 2), clBlue);

    // Drawn onto its own canvas: the source is read before the run opens.
    C->Draw(20, 0, &Bitmap);
    // The copy is shifted 20 columns right: red from (5,5) arrives at (25,5) and green from (1,1)
    // at (21,1).
    EXPECT_EQ(Bitmap.Pixel(25, 5), clRed);
    EXPECT_EQ(Bitmap.Pixel(21, 1), clGreen);
}

// The pattern is a checkerboard, black where x + y is even. Tiles repeat every 2 pixels from the
// corner, so (4,4) shows pattern pixel (0,0) and (5,4) shows (1,0).
TEST_F(CanvasTest, PatternBrushTilesItsBitmap) {
    TBitmap pattern(2, 2);
    pattern.SetPixel(0, 0, clBlack);
    pattern.SetPixel(1, 1, clBlack);
    pattern.SetPixel(1, 0, clWhite);
    pattern.SetPixel(0, 1, clWhite);
    C->Brush()->SetBitmap(&pattern);
    C->FillRect({0, 0, 8, 8});
    EXPECT_EQ(Bitmap.Pixel(4, 4), clBlack);
    EXPECT_EQ(Bitmap.Pixel(5, 4), clWhite);
    EXPECT_EQ(Bitmap.Pixel(5, 5), clBlack);
}

TEST_F(CanvasTest, TransparentBitmapKeepsTheDestinationWhereTheKeyColourIs) {
    C->Brush()->SetColor(clBlue);
    C->FillRect({0, 0, 40, 30});
    TBitmap glyph(4, 4);
    glyph.Canvas()->Brush()->SetColor(clFuchsia);
    glyph.Canvas()->FillRect({0, 0, 4, 4});
    glyph.SetPixel(1, 1, clRed);
    glyph.Transparent = true; // automatic: the bottom-left pixel
    // Glyph pixel (1,1) lands on (11,11). Pixel (0,0) has the key colour, so the blue at (10,10)
    // stays.
    C->Draw(10, 10, &glyph);
    EXPECT_EQ(Bitmap.Pixel(11, 11), clRed);
    EXPECT_EQ(Bitmap.Pixel(10, 10), clBlue);
    // Each glyph pixel becomes 2 by 2: the red one covers columns 22 and 23 and rows 2 and 3, and
    // the key colour at (0,0) covers columns 20 and 21. The key has to hold after stretching too,
    // so the blue at (20,0) survives.
    C->StretchDraw({20, 0, 28, 8}, &glyph);
    EXPECT_EQ(Bitmap.Pixel(22, 2), clRed);
    EXPECT_EQ(Bitmap.Pixel(20, 0), clBlue);
}

// Runs one script twice, once on a painter treated as shared and once on one the canvas has alone,
// and compares the two images pixel by pixel. The shared run is the reference, so no colours are
// written down here. A new way of drawing is covered by adding a step.
TEST(QtCanvasTest, APainterTheCanvasHasAloneDrawsWhatASharedOneDraws) {
    EnsureGuiApplication();
    TBitmap picture(6, 4);
    picture.Canvas()->Brush()->SetColor(clRed);
    picture.Canvas()->FillRect({0, 0, 3, 4});
    TBitmap keyed(4, 4);
    keyed.Canvas()->Brush()->SetColor(clFuchsia);
    keyed.Canvas()->FillRect({0, 0, 4, 4});
    keyed.SetPixel(1, 1, clBlue);
    keyed.Transparent = true;
    auto text = [](TCanvas& C, TColor Color, int X, int Y, const char* Text) {
        C.Font()->SetColor(Color);
        C.TextOut(X, Y, AnsiString(Text));
    };
    // Each step leaves the canvas's state as the next one finds it, so a
    // painter that keeps its state must follow every change of origin, clip
    // and scale, and give back what a step changes for itself alone.
    const std::function<void(TCanvas&)> steps[] = {
        [](TCanvas& C) {
            C.Brush()->SetColor(clWhite);
            C.FillRect({0, 0, 160, 120});
            C.Font()->SetName("Arial");
            C.Font()->SetSize(10);
        },
        [&](TCanvas& C) { text(C, clBlack, 2, 2, "Plain"); },
        [](TCanvas& C) {
            C.Pen()->SetColor(clGreen);
            C.MoveTo(0, 20);
            C.LineTo(150, 20);
            // The pen changes style in the middle of a chain: the dotted line starts where the
            // solid one ended, at (150,20).
            C.Pen()->SetStyle(TPenStyle::psDot);
            C.LineTo(150, 60);
            C.Pen()->SetStyle(TPenStyle::psSolid);
        },
        [&](TCanvas& C) {
            C.SaveState();
            C.MoveOrigin(30, 25);
            // In device pixels the clip is columns 30 to 69 and rows 25 to 36. Both the text and
            // the line below start left of it, and the line also runs past its right side.
            C.IntersectClipRect({0, 0, 40, 12});
            C.Brush()->SetColor(clYellow);
            text(C, clRed, -5, 0, "Clipped text");
            C.Pen()->SetColor(clBlue);
            C.MoveTo(-10, 5);
            C.LineTo(60, 5);
            C.RestoreState();
        },
        [&](TCanvas& C) {
            C.Brush()->SetStyle(TBrushStyle::bsClear);
            // Row 40 is below the clip of the step before, so this text would vanish if that clip
            // were still in force.
            text(C, clNavy, 2, 40, "After the clip");
            C.Brush()->SetStyle(TBrushStyle::bsSolid);
        },
        [&](TCanvas& C) {
            C.SaveState();
            C.MoveOrigin(80, 60);
            // Two units to a pixel from the origin (80,60): the aqua fill covers columns 80 to 99
            // and rows 60 to 69, and the picture is stretched over columns 80 to 91 and rows 72 to
            // 79.
            C.SetScale({2, 2}, {1, 1});
            C.Brush()->SetColor(clAqua);
            C.FillRect({0, 0, 40, 20});
            text(C, clMaroon, 0, 0, "Half");
            C.StretchDraw({0, 24, 24, 40}, &picture);
            C.RestoreState();
        },
        [&](TCanvas& C) {
            C.Draw(4, 60, &keyed);
            C.DrawFocusRect({10, 60, 40, 70});
            // Orientation is in tenths of a degree, so 900 turns the text to run upwards. It is
            // set back to 0 right after, because the later steps expect level text.
            C.Font()->SetOrientation(900);
            text(C, clPurple, 140, 110, "Up");
            C.Font()->SetOrientation(0);
            TRect r{50, 80, 90, 92};
            // The text starts at 45, left of the rectangle's edge at 50, so its beginning is cut.
            C.TextRect(r, 45, 80, AnsiString("Cut at its rectangle"));
            C.Pen()->SetColor(clRed);
            C.Brush()->SetColor(clLime);
            C.Rectangle(100, 80, 120, 100);
            C.Ellipse(120, 80, 140, 100);
            text(C, clBlack, 2, 100, "End");
        },
        [](TCanvas& C) {
            // Lines of two pens, under two origins and two clips, the last
            // ones drawn when the painter is given back.
            for (int k = 0; k < 4; ++k) {
                // Neighbouring rows alternate in colour, so a line held back and drawn with a
                // later pen would show up in the comparison.
                C.Pen()->SetColor(k % 2 ? clRed : clBlue);
                C.MoveTo(60, 100 + k);
                C.LineTo(100, 100 + k);
            }
            C.SaveState();
            C.MoveOrigin(2, 3);
            // With the origin moved by (2,3) the clip covers device columns 62 to 81, and the
            // line, which runs from 57 to 97 on row 107, is cut at both ends.
            C.IntersectClipRect({60, 100, 80, 110});
            C.MoveTo(55, 104);
            C.LineTo(95, 104);
            C.RestoreState();
            C.MoveTo(55, 112);
            C.LineTo(95, 116);
            // The chain goes on from (95,116) with another style, so its parts cannot be drawn as
            // one polyline, yet each must start where the last one ended.
            C.Pen()->SetStyle(TPenStyle::psDash);
            C.LineTo(140, 116);
            C.Pen()->SetStyle(TPenStyle::psSolid);
            C.LineTo(150, 119);
        },
        [&](TCanvas& C) {
            // A raised border four lines wide, as tables draw theirs: light
            // sides from the outside in, dark ones from the bottom and right
            // up and in, and the corners where they meet slanted.
            const int l = 2, t = 70, r = 40, b = 95;
            C.Pen()->SetColor(clSilver);
            for (int k = 0; k < 4; ++k) {
                C.MoveTo(l + k, t + k);
                C.LineTo(r - k, t + k);
                C.MoveTo(l + k, t + k);
                C.LineTo(l + k, b - k);
            }
            C.Pen()->SetColor(clGray);
            for (int k = 0; k < 4; ++k) {
                C.MoveTo(l + k, b - k);
                C.LineTo(r - k, b - k);
                C.MoveTo(r - k, t + k);
                // Ends one past b - k because end points are left out. For k = 0 the bottom line
                // stops at column 39, so the corner (40,95) is painted by this side.
                C.LineTo(r - k, b - k + 1);
            }
            // A rule of three lines drawn right to left, and one line alone.
            C.Pen()->SetColor(clTeal);
            for (int k = 0; k < 3; ++k) {
                // Drawn leftwards, the line covers columns 150 down to 101 and leaves out 100; the
                // single line below runs the other way and covers 100 to 149. Turning a line round
                // to join it with others would shift it by a pixel.
                C.MoveTo(150, 98 + k);
                C.LineTo(100, 98 + k);
            }
            C.MoveTo(100, 104);
            C.LineTo(150, 104);
            // Cells: text inside its cell's clip, text cut by it, the
            // borders outside it.
            for (int cell = 0; cell < 2; ++cell) {
                C.SaveState();
                C.IntersectClipRect({44 + cell * 40, 72, 80 + cell * 40, 92});
                C.Brush()->SetStyle(TBrushStyle::bsClear);
                text(C, clBlack, 46 + cell * 40, 74, cell ? "Much too long" : "Fits");
                C.Brush()->SetStyle(TBrushStyle::bsSolid);
                C.RestoreState();
                C.Brush()->SetColor(clOlive);
                // The frame takes the brush's colour and lies one pixel outside the cell's clip on
                // each side, so it must come after the restore or it would be cut away.
                C.FrameRect({43 + cell * 40, 71, 81 + cell * 40, 93});
            }
        },
    };
    auto draw = [&](bool Exclusive) {
        QImage image(160, 120, QImage::Format_RGB32);
        QPainter painter(&image);
        TQtCanvas canvas(&painter);
        canvas.SetPainter(&painter, Exclusive);
        for (const auto& step : steps)
            step(canvas);
        // Taking the painter away makes the canvas draw what it still holds back, so this has to
        // come before the painter ends and the image is returned.
        canvas.SetPainter(nullptr);
        painter.end();
        return image;
    };
    QImage shared = draw(false), alone = draw(true);
    // Guards against two equally blank images: (100,85) is on the left side of the red-framed
    // rectangle, while (0,0) is background.
    EXPECT_NE(shared.pixel(100, 85), shared.pixel(0, 0)) << "the script draws";
    // An ASSERT stops at the first differing pixel instead of reporting thousands.
    for (int y = 0; y < shared.height(); ++y)
        for (int x = 0; x < shared.width(); ++x)
            ASSERT_EQ(alone.pixel(x, y), shared.pixel(x, y)) << x << "," << y;
}

TEST(FixedMetricsCanvasTest, MeasuresEveryCharacterAlike) {
    TFixedMetricsCanvas c(7, 10, 2);
    EXPECT_EQ(c.TextExtent("abcd"), (TSize{28, 12}));
    TRect r{5, 5, 100, 100};
    // DT_CALCRECT only measures: left and top stay, while right becomes 5 + 3 * 7 = 26 and bottom
    // 5 + 12 = 17.
    c.DrawText("a&bc", r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r, (TRect{5, 5, 26, 17})) << "the accelerator marker takes no room";
    TRect two{0, 0, 100, 100};
    // With DT_NOPREFIX both ampersands count, so the longer line has six characters, 42 wide; read
    // as a marker, the pair would count as one and give 35. Two lines make 24.
    c.DrawText("ab\ncdef&&", two, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(two, (TRect{0, 0, 42, 24}));
}

TEST(RecordingCanvasTest, LogsCallsInDeviceCoordinates) {
    TRecordingCanvas c;
    c.Pen()->SetColor(clGray);
    c.MoveOrigin(10, 20);
    c.MoveTo(0, 0);
    c.LineTo(5, 0);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Rectangle(1, 2, 3, 4);
    c.Font()->SetStyle(fsBold);
    c.TextOut(1, 1, "Hi");
    c.Pen()->SetStyle(TPenStyle::psClear);
    c.LineTo(9, 9); // an invisible pen draws nothing
    // The line, the rectangle and the text are logged; moves and changes of pen, brush or font are
    // not entries of their own but show in the details of the next call.
    ASSERT_EQ(c.Log.size(), 3u);
    EXPECT_EQ(c.Log[0], "Line 10,20-15,20 pen=808080");
    EXPECT_EQ(c.Log[1], "Rectangle 11,22-13,24 pen=808080 brush=clear");
    // The font colour was never set and is logged unresolved, as a system colour. Name and height
    // are the font's defaults too, with the b for bold.
    EXPECT_EQ(c.Calls("Text").at(0), "Text 11,21 'Hi' font=Tahoma,-11,b color=FF000008");
}

// Growing from 3 by 3 to 5 by 4 keeps the old pixels in place and fills the new ones white.
// Reading outside gives clNone instead of failing.
TEST(BitmapTest, ResizingKeepsPixelsAndAssignCopies) {
    EnsureGuiApplication();
    TBitmap a(3, 3);
    a.SetPixel(1, 1, clRed);
    a.SetSize(5, 4);
    EXPECT_EQ(a.Pixel(1, 1), clRed);
    EXPECT_EQ(a.Pixel(4, 3), clWhite);
    EXPECT_EQ(a.Pixel(5, 0), clNone) << "outside the bitmap";
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    b.Assign(&a);
    // Changed after the copy, to show that b has pixels of its own.
    a.SetPixel(1, 1, clBlue);
    EXPECT_EQ(b.Pixel(1, 1), clRed);
    // The automatic key is the bottom-left pixel, here (0,3), which lies in the row that resizing
    // added in white.
    EXPECT_EQ(b.TransparentColor(), clWhite);
}

// Saves one good picture, then lets three saves fail in different ways; afterwards the folder must
// hold that one file at its old size.
TEST_F(CanvasTest, SavingAPictureReplacesTheFileWholeOrNotAtAll) {
    const std::string dir = ::testing::TempDir() + "luvora-bitmap-save/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "chart.bmp";
    C->Brush()->SetColor(clRed);
    C->FillRect({0, 0, 40, 30});
    Bitmap.SaveToFile(path);
    const auto size = std::filesystem::file_size(path);
    // 40 by 30 pixels at three bytes each are 3600 bytes, and the headers come on top.
    EXPECT_GT(size, 40u * 30u * 3u);
    // The format follows from the file's extension. An unknown one is a different exception from a
    // file that cannot be written.
    EXPECT_THROW(Bitmap.SaveToFile(dir + "chart.unknownformat"), EInvalidGraphic);
    EXPECT_FALSE(std::filesystem::exists(dir + "chart.unknownformat")) << "no half-written file is left";
    // A file that cannot be written says why, for the caller to tell.
    struct TCase {
        const char* Name;
        std::string File;
        unsigned long long Limit; // a file-size limit, 0 for none
        int Error;
    };
    // The second case saves over the good file. Its limit of 1000 bytes is well below the 3600 of
    // the pixels, so the write breaks off part way, when a save straight into the file would
    // already have spoilt it.
    const TCase cases[] = {
        {"a missing folder", dir + "missing/chart.bmp", 0, ENOENT},
        {"past a file-size limit", path, 1000, EFBIG},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Held in an optional so that the limit ends with its case, whether or not the save threw;
        // the next case and the checks after the loop run without it.
        std::optional<TFileSizeLimit> limit;
        if (c.Limit) limit.emplace(c.Limit);
        try {
            Bitmap.SaveToFile(c.File);
            // Reached only if the save did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "saved";
        } catch (const EPictureFileError& e) {
            EXPECT_EQ(e.Error, c.Error) << e.Message;
        }
    }
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(FileNamesIn(dir), std::vector<std::string>{"chart.bmp"}) << "nothing of a failed save is left";
    std::filesystem::remove_all(dir);
}

// A component stream's picture is kept only if it can be written again, and
// writes the same bytes again: the bytes go back as PNG, which holds no side
// over a million pixels, while a BMP claiming such a height with its rows
// cut short still reads; and a BMP may give any resolution, negative too.
TEST(BitmapTest, AStreamPictureIsKeptOnlyIfItWritesAgain) {
    EnsureGuiApplication();
    // Builds a 24-bit BMP by hand, numbers written lowest byte first: a 14-byte file header, a
    // 40-byte info header, then the pixels.
    auto bmp = [](int32_t Width, int32_t Height, int32_t Resolution) {
        std::string out = "BM";
        auto put = [&](uint32_t V, int Bytes) {
            for (int i = 0; i < Bytes; ++i)
                out += char(V >> (8 * i));
        };
        // A row is two pixels of three bytes, padded from 6 to 8 because BMP rows end on a
        // multiple of four. The length is given since the zero bytes would otherwise end the
        // string. There are two rows whatever Height claims, which makes the tall pictures the
        // ones cut short.
        const std::string pixels =
            std::string("\0\0\xff\xff\xff\xff\0\0", 8) + std::string("\0\0\xff\xff\xff\xff\0\0", 8);
        // For these 16 bytes of pixels the file size is 70, and the pixels start at offset 54.
        put(14 + 40 + uint32_t(pixels.size()), 4), put(0, 4), put(14 + 40, 4);
        put(40, 4), put(uint32_t(Width), 4), put(uint32_t(Height), 4), put(1, 2), put(24, 2);
        put(0, 4), put(uint32_t(pixels.size()), 4), put(uint32_t(Resolution), 4),
            put(uint32_t(Resolution), 4);
        put(0, 8);
        return out + pixels;
    };
    // Wraps the picture as a component stream does: the class name and then the bytes, each behind
    // its length in four bytes, lowest first. "TBitmap" is led by 7, 0, 0, 0.
    auto stream = [](const std::string& Bytes) {
        std::string out;
        for (const std::string& part : {std::string("TBitmap"), Bytes}) {
            for (int i = 0; i < 4; ++i)
                out += char(part.size() >> (8 * i));
            out += part;
        }
        return out;
    };
    // The heights sit on either side of the limit: 1000000 is the last one kept and 1000001 the
    // first refused.
    const struct {
        const char* Name;
        int32_t Width, Height, Resolution;
        bool Kept;
    } cases[] = {
        {"two by two", 2, 2, 0, true},
        {"a million rows", 2, 1000000, 0, true},
        {"a row more than PNG holds", 2, 1000001, 0, false},
        {"a negative resolution", 2, 2, -900000000, true},
        {"a huge resolution", 2, 2, int32_t(0x7FFFFFFF), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TBitmap> read = BitmapFromStreamBytes(stream(bmp(c.Width, c.Height, c.Resolution)));
        ASSERT_EQ(read != nullptr, c.Kept);
        if (!read) continue;
        EXPECT_EQ(read->Height(), c.Height);
        // Writes the picture and reads it back, which must work for whatever was kept the first
        // time.
        std::unique_ptr<TBitmap> again = BitmapFromStreamBytes(BitmapToStreamBytes(read.get()));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Height(), c.Height);
        // Compares the second writing with the first, not with the BMP it came from, so loading
        // and saving again and again settles on the same bytes.
        EXPECT_EQ(BitmapToStreamBytes(again.get()), BitmapToStreamBytes(read.get()));
    }
}
