// The PDF canvas and its document: each primitive drawn by it and by the Qt
// canvas on the toolkit's writer, both rasterised and compared; text read
// back word for word; faces embedded as subsets; one object per picture;
// and the document's checker on damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/canvas/PdfCanvas.h"
#include "platform/canvas/PdfDocument.h"
#include "platform/testing/QtPdfReference.h"
#include "support/TestSupport.h"

namespace {
// One device pixel a raster pixel: pages small enough to compare whole.
constexpr int PdfTestPpi = 96;
// At 96 pixels an inch the page is 240 * 96 / 72 = 320 pixels wide and 120 * 96 / 72 = 160 high.
// The drawing cases below place their figures within those bounds.
constexpr double PdfTestWidthPt = 240;
constexpr double PdfTestHeightPt = 120;

bool HavePdfTools() {
    return !ShellOutput("command -v pdftoppm && command -v pdftotext && command -v pdffonts").empty();
}

// Read in binary, so that positions in the string are byte offsets in the file. A file that cannot
// be opened gives an empty string, not an error.
std::string ReadWholeFile(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pages drawn by the PDF canvas into File; the document is checked whole.
void DrawOwnPdf(const std::string& File, int Pages, const std::function<void(TCanvas&)>& Draw) {
    TPdfDocument document(6);
    document.Open(File);
    TPdfCanvas canvas(PdfTestPpi);
    canvas.BeginDocument(&document, PdfTestWidthPt, PdfTestHeightPt);
    for (int page = 0; page < Pages; ++page) {
        // A page is ended only when another follows, and the last one is left to EndDocument. Five
        // pages make four calls of EndPage, and a single page makes none.
        if (page > 0) canvas.EndPage();
        Draw(canvas);
    }
    canvas.EndDocument();
    document.Finish(u"Проба");
    // Throws EInvariantBroken on a file the checker faults, so a test that draws through here
    // fails on a malformed file before it compares anything. It must come after Finish, which
    // completes the file.
    VerifyPdfDocument(document);
}

// Rows run from the top without padding, so the pixel at (x, y) is Pixels[y * Width + x], 0 for
// black and 255 for white.
struct TGreyPage {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Pixels;
};

// The first page in 8-bit grey at the canvas's resolution.
TGreyPage Rasterise(const std::string& Pdf) {
    const std::string base = Pdf + ".grey";
    // With -singlefile pdftoppm adds no page number to the name, so the result is exactly base +
    // ".pgm".
    ShellOutput("pdftoppm -r " + std::to_string(PdfTestPpi) + " -gray -singlefile -f 1 -l 1 '" + Pdf + "' '" +
                base + "'");
    std::istringstream in(ReadWholeFile(base + ".pgm"));
    TGreyPage page;
    std::string magic;
    int maxValue = 0;
    in >> magic >> page.Width >> page.Height >> maxValue;
    // One whitespace byte parts the header from the pixels. It is taken by hand because a
    // formatted read would also swallow leading pixels whose values happen to be those of
    // whitespace.
    in.get();
    page.Pixels.resize(std::size_t(page.Width) * std::size_t(page.Height));
    in.read(reinterpret_cast<char*>(page.Pixels.data()), std::streamsize(page.Pixels.size()));
    // If pdftoppm wrote nothing, the page comes back with no size and no pixels, and the callers'
    // checks on width or ink then fail.
    return page;
}

// Pixels of ink on one page with no ink within a pixel of them on the
// other, and the ink on either: edges may fall a pixel apart, whatever is
// drawn differently shows as many such pixels.
std::pair<int, int> UnmatchedInk(const TGreyPage& A, const TGreyPage& B) {
    // Looks at the pixel and its eight neighbours, cut off at the page's edges. Ink is any grey
    // below 128.
    auto inkNear = [](const TGreyPage& P, int X, int Y) {
        for (int y = std::max(0, Y - 1); y <= std::min(P.Height - 1, Y + 1); ++y)
            for (int x = std::max(0, X - 1); x <= std::min(P.Width - 1, X + 1); ++x)
                if (P.Pixels[std::size_t(y) * std::size_t(P.Width) + std::size_t(x)] < 128) return true;
        return false;
    };
    int ink = 0, unmatched = 0;
    for (int y = 0; y < A.Height; ++y)
        for (int x = 0; x < A.Width; ++x) {
            // The index is worked out from A's width and used for B as well, so both pages must be
            // of one size; the callers assert that first.
            const std::size_t i = std::size_t(y) * std::size_t(A.Width) + std::size_t(x);
            const bool a = A.Pixels[i] < 128, b = B.Pixels[i] < 128;
            ink += a || b;
            // A pixel counts once at most, whichever page lacks its match. A line on row 10 of one
            // page and row 11 of the other gives two rows of ink and none unmatched; on rows 10
            // and 12 both rows are unmatched.
            unmatched += (a && !inkNear(B, x, y)) || (b && !inkNear(A, x, y));
        }
    return {ink, unmatched};
}

struct TPrimitiveCase {
    const char* Name;
    std::function<void(TCanvas&)> Draw;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name and not
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& Out, const TPrimitiveCase& C) {
    return Out << C.Name;
}

// Sets the whole font, so a case depends on no default of either canvas. Cases that only want the
// font pass an empty text and then draw for themselves; the brush is left clear for them.
void PdfTestText(TCanvas& C, const char* Face, int Size, TFontStyles Style, const WideString& Text) {
    C.Font()->SetName(Face);
    C.Font()->SetSize(Size);
    C.Font()->SetStyle(Style);
    C.Font()->SetColor(clBlack);
    C.Brush()->SetStyle(TBrushStyle::bsClear);
    C.TextOut(10, 20, Text);
}

// Each Draw runs twice, once on each canvas, so it must draw the same thing every time and keep
// nothing between calls. Comparison is in grey: a colour counts as ink only if it falls below 128
// there, as red, navy and green do and yellow and silver do not.
const TPrimitiveCase PrimitiveCases[] = {
    {"lines",
     [](TCanvas& C) {
         C.MoveTo(10, 10);
         C.LineTo(300, 10);
         C.MoveTo(10, 20);
         C.LineTo(200, 140);
         C.Pen()->SetWidth(4);
         C.Pen()->SetColor(clRed);
         C.MoveTo(20, 150);
         C.LineTo(300, 150);
     }},
    {"dashed wide line",
     [](TCanvas& C) {
         C.Pen()->SetWidth(3);
         C.Pen()->SetStyle(TPenStyle::psDash);
         C.MoveTo(10, 40);
         C.LineTo(310, 40);
         C.Pen()->SetStyle(TPenStyle::psDashDot);
         C.MoveTo(10, 80);
         C.LineTo(310, 80);
     }},
    {"path with a hole, curves and round ends",
     [](TCanvas& C) {
         TCanvasPath path;
         path.MoveTo(20, 20);
         path.LineTo(200, 20);
         path.CurveTo(260, 20, 260, 140, 200, 140);
         path.LineTo(20, 140);
         path.Close();
         // The inner contour runs the same way round as the outer one, so it is a hole only under
         // the even-odd rule. The non-zero rule would count two turns inside it and fill it.
         path.MoveTo(60, 50);
         path.LineTo(160, 50);
         path.LineTo(160, 110);
         path.LineTo(60, 110);
         path.Close();
         path.Ends = TPathEnds::peRound;
         path.Join = TPathJoin::pjRound;
         C.Pen()->SetColor(clRed);
         C.Pen()->SetWidth(5);
         C.Brush()->SetColor(clNavy);
         C.DrawPath(path, true, true);
         TCanvasPath open;
         open.MoveTo(280, 20);
         open.CurveTo(320, 60, 240, 100, 300, 140);
         C.DrawPath(open, false, true);
     }},
    {"outline of flat dashes",
     [](TCanvas& C) {
         TCanvasPath path;
         path.MoveTo(10, 40);
         path.LineTo(310, 40);
         // Dash and gap take turns: 12 drawn, 4 left out, 3 drawn, 5 left out, and the pattern
         // repeats after 24.
         path.Dashes = {12, 4, 3, 5};
         C.Pen()->SetWidth(4);
         C.DrawPath(path, false, true);
     }},
    // Dashes of no length with round ends, as a dotted rule prints.
    {"outline of round dots",
     [](TCanvas& C) {
         TCanvasPath path;
         path.MoveTo(12, 60);
         path.LineTo(300, 60);
         // The round ends are all there is to see of a dash of no length: each makes a dot as wide
         // as the pen. With flat ends nothing would be drawn.
         path.Ends = TPathEnds::peRound;
         path.Dashes = {0, 12};
         C.Pen()->SetWidth(7);
         C.Pen()->SetColor(clNavy);
         C.DrawPath(path, false, true);
     }},
    {"rectangle with pen and brush",
     [](TCanvas& C) {
         C.Pen()->SetColor(clRed);
         C.Pen()->SetWidth(2);
         C.Brush()->SetColor(clNavy);
         C.Rectangle(20, 20, 200, 120);
     }},
    {"filled rectangle",
     [](TCanvas& C) {
         C.Brush()->SetColor(clGreen);
         C.FillRect(TRect{30, 30, 250, 100});
     }},
    {"cross-hatched rectangle",
     [](TCanvas& C) {
         C.Brush()->SetColor(clBlack);
         C.Brush()->SetStyle(TBrushStyle::bsDiagCross);
         C.FillRect(TRect{30, 30, 250, 130});
     }},
    {"horizontal and vertical hatches",
     [](TCanvas& C) {
         C.Brush()->SetColor(clNavy);
         C.Brush()->SetStyle(TBrushStyle::bsCross);
         C.FillRect(TRect{20, 20, 150, 140});
         C.Brush()->SetStyle(TBrushStyle::bsHorizontal);
         C.FillRect(TRect{170, 20, 230, 140});
         C.Brush()->SetStyle(TBrushStyle::bsBDiagonal);
         C.FillRect(TRect{240, 20, 300, 140});
     }},
    {"ellipse",
     [](TCanvas& C) {
         // Yellow comes to about 226 in grey, so the fill is no ink and it is the outline that is
         // compared.
         C.Brush()->SetColor(clYellow);
         C.Pen()->SetWidth(2);
         C.Ellipse(20, 20, 280, 140);
     }},
    {"rounded rectangle",
     [](TCanvas& C) {
         C.Brush()->SetColor(clSilver);
         C.RoundRect(20, 20, 280, 140, 40, 30);
     }},
    {"clipped fill",
     [](TCanvas& C) {
         C.IntersectClipRect(TRect{50, 40, 150, 90});
         C.Brush()->SetColor(clMaroon);
         // The fill covers the whole page, so the clip alone confines the ink to the 100 by 50
         // pixels from (50, 40).
         C.FillRect(TRect{0, 0, 320, 160});
     }},
    {"origin and scale",
     [](TCanvas& C) {
         C.MoveOrigin(40, 20);
         C.SetScale({2, 2}, {3, 3});
         C.Brush()->SetColor(clTeal);
         C.Rectangle(0, 0, 100, 60);
         C.MoveTo(0, 80);
         C.LineTo(150, 80);
     }},
    {"picture with a transparent colour",
     [](TCanvas& C) {
         TBitmap picture(40, 30);
         picture.Canvas()->Brush()->SetColor(clRed);
         picture.Canvas()->FillRect(TRect{0, 0, 40, 30});
         picture.Canvas()->Brush()->SetColor(clWhite);
         picture.Canvas()->FillRect(TRect{10, 10, 30, 20});
         // Red and blue are both ink in grey, so the white middle is what tells the pages apart.
         // Drawn with clWhite as the transparent colour it must show the blue below; at four times
         // the size it lies from (60, 60) to (140, 100).
         C.Brush()->SetColor(clBlue);
         C.FillRect(TRect{0, 0, 320, 160});
         C.DrawBitmapPart(TRect{20, 20, 180, 140}, &picture, TRect{0, 0, 40, 30}, clWhite);
         C.StretchDraw(TRect{200, 20, 300, 100}, &picture);
     }},
    {"Latin text",
     [](TCanvas& C) { PdfTestText(C, "Liberation Serif", 14, 0, u"Motivation report scales"); }},
    {"Cyrillic text",
     [](TCanvas& C) { PdfTestText(C, "Liberation Sans", 14, 0, u"Мотивация труда испытуемого"); }},
    {"underlined and struck-out text",
     [](TCanvas& C) { PdfTestText(C, "Liberation Sans", 16, fsUnderline | fsStrikeOut, u"Шкала 7 scale"); }},
    {"bitmap-pattern brush, shifted and scaled",
     [](TCanvas& C) {
         // Black and white squares of four pixels: the tiles must line up
         // with the toolkit's, not come out as the brush's plain colour.
         TBitmap squares(8, 8);
         // The upper left and lower right quarters are black: (1, 1) gives true == true and (5, 5)
         // false == false, while (5, 1) is white. Were one page filled plain black, the middle 2
         // by 2 of both white squares would have no ink near them on the other: 8 of a tile's 64
         // pixels, far over the fiftieth allowed.
         for (int y = 0; y < 8; ++y)
             for (int x = 0; x < 8; ++x)
                 squares.Canvas()->SetPixel(x, y, (x < 4) == (y < 4) ? clBlack : clWhite);
         C.Brush()->SetBitmap(&squares);
         // Without a pen the ellipse has no outline, and the ink is the pattern's alone.
         C.Pen()->SetStyle(TPenStyle::psClear);
         C.FillRect(Rect(10, 10, 150, 90));
         C.Ellipse(170, 10, 300, 140);
         // The origin and scale change only after two fills, so the last fill shows where the
         // tiles start and how large they come out under the new mapping.
         C.MoveOrigin(3, 5);
         C.SetScale(TSize{1, 1}, TSize{2, 2});
         C.FillRect(Rect(10, 60, 70, 100));
     }},
    {"bold italic text",
     [](TCanvas& C) { PdfTestText(C, "Liberation Serif", 16, fsBold | fsItalic, u"Ведущая шкала"); }},
    {"text on a brush",
     [](TCanvas& C) {
         PdfTestText(C, "Liberation Sans", 14, 0, u"");
         // PdfTestText left the brush clear, which would paint no ground behind the text. Yellow
         // is light and blue dark in grey, so the letters stay the ink.
         C.Brush()->SetStyle(TBrushStyle::bsSolid);
         C.Brush()->SetColor(clYellow);
         C.Font()->SetColor(clBlue);
         C.TextOut(30, 60, WideString(u"Отчёт report"));
     }},
    {"text with characters drawn as nothing",
     [](TCanvas& C) {
         PdfTestText(C, "Liberation Sans", 14, 0, u"");
         // The five letters take indices 0 to 4 and the four control characters 5 to 8. At 12 each
         // they leave a gap of 48 before the space and the 7, so a glyph drawn for them, or an
         // advance lost, moves or adds ink. The tab near the end keeps its own advance.
         const WideString text = u"Шкала\u0001\u0002\u0003\u0004 7\tscale";
         std::vector<int> advances = C.CharAdvances(text);
         // Wide enough to show where the glyphs after them land.
         for (std::size_t i = 5; i < 9; ++i)
             advances[i] = 12;
         C.TextOut(10, 40, text, advances.data());
     }},
    {"rotated text",
     [](TCanvas& C) {
         PdfTestText(C, "Liberation Sans", 14, 0, u"");
         // Orientation is in tenths of a degree anticlockwise, so 900 makes the text run straight
         // up from near the foot of the page.
         C.Font()->SetOrientation(900);
         C.TextOut(150, 150, WideString(u"Вверх up"));
     }},
};

class PdfCanvasPrimitiveTest : public ::testing::TestWithParam<TPrimitiveCase> {};

TEST_P(PdfCanvasPrimitiveTest, DrawsAsTheQtCanvasOnTheToolkitsWriter) {
    if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils rasterise the files";
    TTempFolder folder;
    const std::string own = folder.Path() + "own.pdf", theirs = folder.Path() + "qt.pdf";
    DrawOwnPdf(own, 1, GetParam().Draw);
    DrawQtPdf(theirs, PdfTestWidthPt, PdfTestHeightPt, PdfTestPpi, GetParam().Draw);
    const TGreyPage a = Rasterise(own), b = Rasterise(theirs);
    ASSERT_EQ(a.Width, b.Width);
    ASSERT_EQ(a.Height, b.Height);
    // Two failed rasterisations would be equal at nought by nought and pass the checks above.
    ASSERT_GT(a.Width, 0);
    const auto [ink, unmatched] = UnmatchedInk(a, b);
    // Two blank pages would match perfectly, so some ink is required.
    EXPECT_GT(ink, 0);
    // One pixel in fifty may be unmatched, rounded down: 1020 pixels of ink allow 20, and fewer
    // than 50 allow none.
    EXPECT_LE(unmatched, ink / 50) << "of " << ink << " pixels of ink";
}

INSTANTIATE_TEST_SUITE_P(Primitives, PdfCanvasPrimitiveTest, ::testing::ValuesIn(PrimitiveCases));

// Words holds the text as pdftotext splits it, at the spaces, in UTF-8 and from left to right;
// punctuation stays with its word.
struct TTextCase {
    const char* Face;
    WideString Text;
    std::vector<std::string> Words;
};

// Text is found again word for word and in its order, in faces embedded
// as subsets.
TEST(PdfCanvasTextTest, ReadsBackWordForWordLeftToRightFromEmbeddedSubsets) {
    if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils read the files";
    const TTextCase cases[] = {
        {"Liberation Serif", u"Motivation report, scales 1-7", {"Motivation", "report,", "scales", "1-7"}},
        {"Liberation Sans", u"Мотивация труда испытуемого", {"Мотивация", "труда", "испытуемого"}},
        {"DejaVu Sans", u"Шкала 7: «Ведущая» leading", {"Шкала", "7:", "«Ведущая»", "leading"}},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Face);
        TTempFolder folder;
        const std::string pdf = folder.Path() + "text.pdf";
        DrawOwnPdf(pdf, 1, [&](TCanvas& C) {
            C.Font()->SetName(c.Face);
            C.Font()->SetSize(11);
            // Advances of their own: the words must land where they say.
            std::vector<int> advances = C.CharAdvances(c.Text);
            for (int& a : advances)
                a += 1;
            C.TextOut(10, 30, c.Text, advances.data());
        });
        const std::string boxes = ShellOutput("pdftotext -bbox '" + pdf + "' -");
        // The first group is the word's left edge and the second its text; the other three edges
        // are skipped.
        const std::regex word("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
        std::vector<std::string> words;
        // Starts below any edge on the page, so a first word at 0 still passes.
        double last = -1;
        for (std::sregex_iterator i(boxes.begin(), boxes.end(), word), end; i != end; ++i) {
            words.push_back((*i)[2]);
            const double left = std::stod((*i)[1]);
            // Each word must start further right than the one before, which holds because every
            // case is a single line of text.
            EXPECT_GT(left, last) << (*i)[2];
            last = left;
        }
        EXPECT_EQ(words, c.Words);
        const std::string fonts = ShellOutput("pdffonts '" + pdf + "'");
        // A subset's name starts with six capitals and a plus. The three answers at the end are
        // pdffonts' columns for embedded, subset and a map to Unicode, the last of which lets the
        // text be read back.
        const std::regex line("\\n([A-Z]{6})\\+\\S+\\s+CID TrueType\\s+Identity-H\\s+yes yes yes");
        EXPECT_TRUE(std::regex_search(fonts, line)) << fonts;
    }
}

// Faces without TrueType outlines are embedded as PDF takes them, drawn as
// the toolkit's writer draws them and their text read back.
TEST(PdfCanvasTextTest, FacesWithoutTrueTypeOutlinesAreEmbeddedAndReadBack) {
    if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils read the files";
    struct {
        const char* Face;
        const char* Format; // as the installed files give it
        const char* Type;   // as pdffonts names the face embedded
        const char* Subset; // whether it is cut down to the glyphs drawn
        std::size_t Bytes;  // the file is smaller: the whole face makes 58 and 100 KB
    } cases[] = {
        {"C059", "CFF", "CID Type 0C", "yes", 30000},
        {"Nimbus Sans Narrow", "Type 1", "Type 1", "yes", 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Face);
        // The format is checked along with the face, because the type pdffonts is expected to name
        // depends on it. The same face installed in another format skips the test too.
        if (ShellOutput(std::string("fc-list '") + c.Face + "' fontformat").find(c.Format) ==
            std::string::npos)
            GTEST_SKIP() << c.Face << " is not installed: tools/test_packages.sh installs fonts-urw-base35";
        TTempFolder folder;
        const std::string own = folder.Path() + "own.pdf", theirs = folder.Path() + "qt.pdf";
        // Accented letters a face may make of a letter and an accent.
        auto draw = [&c](TCanvas& C) { PdfTestText(C, c.Face, 16, 0, u"Scales шкалы éÅ"); };
        DrawOwnPdf(own, 1, draw);
        DrawQtPdf(theirs, PdfTestWidthPt, PdfTestHeightPt, PdfTestPpi, draw);
        EXPECT_NE(ShellOutput("pdftotext '" + own + "' -").find("Scales шкалы éÅ"), std::string::npos);
        const std::string fonts = ShellOutput("pdffonts '" + own + "'");
        // Names in a PDF have no spaces, so "Nimbus Sans Narrow" is looked for as
        // "NimbusSansNarrow". The \S* before it lets a subset's prefix pass, and the one after it
        // a style such as "-Regular". The encoding is left open.
        const std::regex line(std::string("\\n\\S*") + std::regex_replace(c.Face, std::regex(" "), "") +
                              "\\S*\\s+" + c.Type + "\\s+\\S+\\s+yes\\s+" + c.Subset + "\\s");
        EXPECT_TRUE(std::regex_search(fonts, line)) << fonts;
        EXPECT_LT(ReadWholeFile(own).size(), c.Bytes);
        const TGreyPage a = Rasterise(own), b = Rasterise(theirs);
        ASSERT_EQ(a.Pixels.size(), b.Pixels.size());
        const auto [ink, unmatched] = UnmatchedInk(a, b);
        EXPECT_GT(ink, 0);
        EXPECT_LE(unmatched, ink / 50) << "of " << ink << " pixels of ink";
    }
}

// A character of a script no installed face draws is left out, and the
// text around it is written; so is text larger than the toolkit makes
// faces: for both the toolkit gives a face without a name, which once
// ended the program.
TEST(PdfCanvasTextTest, ACharacterNoFaceDrawsIsLeftOut) {
    if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils read the files";
    TTempFolder folder;
    const std::string pdf = folder.Path() + "script.pdf";
    DrawOwnPdf(pdf, 1, [](TCanvas& C) {
        PdfTestText(C, "Liberation Sans", 12, 0, u"ab\u0900\u0904cd");
        // A negative height is the size of the letters themselves, without the leading, in pixels;
        // this one is far beyond the page.
        C.Font()->SetHeight(-70000);
        C.TextOut(10, 60, WideString(u"huge"));
    });
    EXPECT_NE(ShellOutput("pdftotext '" + pdf + "' -").find("ab"), std::string::npos);
}

// The same picture on every page is one image object.
TEST(PdfCanvasPictureTest, APictureDrawnOnEveryPageIsWrittenOnce) {
    TTempFolder folder;
    const std::string pdf = folder.Path() + "pictures.pdf";
    TBitmap chart(63, 50);
    chart.Canvas()->Brush()->SetColor(clGreen);
    chart.Canvas()->FillRect(TRect{0, 0, 63, 50});
    TBitmap other(10, 10);
    // Five pages with three drawings each make fifteen, two of them of the same chart at different
    // sizes, yet there are only two different pictures.
    DrawOwnPdf(pdf, 5, [&](TCanvas& C) {
        C.StretchDraw(TRect{10, 10, 136, 110}, &chart);
        C.Draw(150, 10, &chart);
        C.Draw(250, 10, &other);
    });
    const std::string bytes = ReadWholeFile(pdf);
    std::size_t images = 0;
    // Counts in the raw bytes, which works because image dictionaries stand uncompressed in the
    // file and are written without a space between key and value. A separate mask would be an
    // image too and would be counted.
    for (std::size_t at = bytes.find("/Subtype/Image"); at != std::string::npos;
         at = bytes.find("/Subtype/Image", at + 1))
        ++images;
    EXPECT_EQ(images, 2u);
    if (HavePdfTools()) {
        // The line break after the 5 keeps a count such as 50 from matching.
        EXPECT_NE(ShellOutput("pdfinfo '" + pdf + "'").find("Pages:           5\n"), std::string::npos);
    }
}

// One canvas prints documents one after another, as a printer does: what
// it packed for one is taken again only while the picture and the glyphs
// are the same.
TEST(PdfCanvasPictureTest, PackedPicturesAndSubsetsServeTheNextDocumentOnlyWhileUnchanged) {
    if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils read the files";
    TTempFolder folder;
    // The canvas is made once, outside print, and outlives each document, so whatever it keeps
    // from one is there for the next.
    TPdfCanvas canvas(PdfTestPpi);
    TBitmap chart(40, 40);
    // Repaints the same bitmap object in place. Its address and size never change, so a canvas
    // that knew pictures by those alone would print the old colour.
    auto paint = [&](TColor Color) {
        chart.Canvas()->Brush()->SetColor(Color);
        chart.Canvas()->FillRect(TRect{0, 0, 40, 40});
    };
    auto print = [&](const std::string& Name, const char16_t* Text) {
        const std::string pdf = folder.Path() + Name;
        TPdfDocument document(6);
        document.Open(pdf);
        canvas.BeginDocument(&document, PdfTestWidthPt, PdfTestHeightPt);
        canvas.Draw(100, 60, &chart);
        PdfTestText(canvas, "Liberation Sans", 12, 0, Text);
        canvas.EndDocument();
        document.Finish(u"Проба");
        VerifyPdfDocument(document);
        return pdf;
    };
    // Grey of the picture's middle on the page, and the page's words.
    auto look = [](const std::string& Pdf) {
        const TGreyPage page = Rasterise(Pdf);
        // The picture is 40 pixels square and drawn at (100, 60), so its middle is (120, 80), well
        // below the text at (10, 20).
        const int grey = page.Pixels[std::size_t(80) * std::size_t(page.Width) + 120];
        return std::make_pair(grey, ShellOutput("pdftotext '" + Pdf + "' -"));
    };
    // The order matters, as each case is judged against what the earlier ones left in the canvas:
    // first nothing changes, then only the picture, then only the glyphs, and at last both go back
    // to what they were.
    const struct {
        const char* File;
        TColor Color;
        const char16_t* Text;
        bool Dark;
        const char* Word;
    } cases[] = {
        {"first.pdf", clBlack, u"scales", true, "scales"},
        {"again.pdf", clBlack, u"scales", true, "scales"},
        {"repainted.pdf", clWhite, u"scales", false, "scales"},
        {"other-glyphs.pdf", clWhite, u"motivation", false, "motivation"},
        {"back.pdf", clBlack, u"scales", true, "scales"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        paint(c.Color);
        const auto [grey, text] = look(print(c.File, c.Text));
        EXPECT_EQ(grey < 128, c.Dark) << grey;
        // "motivation" shares only the letter a with "scales", so a subset kept from the earlier
        // document would lack most of its glyphs.
        EXPECT_NE(text.find(c.Word), std::string::npos) << text;
    }
    // The document printed again is the same file, byte for byte, but for
    // the objects that only name it.
    const std::string first = ReadWholeFile(folder.Path() + "first.pdf"),
                      again = ReadWholeFile(folder.Path() + "again.pdf");
    // Only the lengths are compared, so whatever names the document may differ in value but not in
    // size.
    EXPECT_EQ(first.size(), again.size());
}

struct TDamageCase {
    const char* Name;
    // Damages the finished file; answers what the checker must say.
    std::function<std::string(const TPdfDocument&, std::string& Bytes)> Damage;
};

TEST(PdfDocumentTest, TheCheckerRefusesADamagedFile) {
    const TDamageCase cases[] = {
        {"an object moved",
         [](const TPdfDocument& D, std::string& Bytes) {
             // One more byte pushes this object and everything after it one place on, while the
             // recorded offsets stay. Other faults may follow from that, so the test looks for its
             // message among all those found.
             Bytes.insert(std::size_t(D.Offsets()[2]), " ");
             return std::string("is not at offset");
         }},
        {"a table entry wrong",
         [](const TPdfDocument& D, std::string& Bytes) {
             // The text searched for is the 9-byte end of entry 0, so the first 9 leads to entry 1
             // and the second to the last of its ten offset digits. 0000000015 becomes 0000000019,
             // and a final 9 becomes 8, so the digit always changes.
             const std::size_t digit = Bytes.find("65535 f \n", std::size_t(D.XrefOffset())) + 9 + 9;
             Bytes[digit] = Bytes[digit] == '9' ? '8' : '9';
             return std::string("cross-reference entry 1");
         }},
        {"the trailer pointing elsewhere",
         [](const TPdfDocument&, std::string& Bytes) {
             // The word and its line break are 10 characters, so the 1 goes in front of the
             // table's offset: 1234 would become 11234.
             const std::size_t at = Bytes.rfind("startxref\n") + 10;
             Bytes.insert(at, "1");
             return std::string("trailer");
         }},
        {"pages the tree does not count",
         [](const TPdfDocument&, std::string& Bytes) {
             const std::size_t at = Bytes.find("/Count 2>>");
             // The digit stands 7 characters after the slash. The search relies on the two pages
             // drawn below.
             Bytes[at + 7] = '3';
             return std::string("page tree");
         }},
    };
    for (const TDamageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const std::string pdf = folder.Path() + "damaged.pdf";
        TPdfDocument document(1);
        document.Open(pdf);
        TPdfCanvas canvas(PdfTestPpi);
        canvas.BeginDocument(&document, PdfTestWidthPt, PdfTestHeightPt);
        canvas.FillRect(TRect{0, 0, 10, 10});
        canvas.EndPage();
        canvas.TextOut(10, 10, WideString(u"Страница 2"));
        canvas.EndDocument();
        document.Finish(u"");
        // The file must pass while whole, or the faults found later could not be put down to the
        // damage.
        EXPECT_NO_THROW(VerifyPdfDocument(document));
        std::string bytes = ReadWholeFile(pdf);
        const std::string expected = c.Damage(document, bytes);
        // The stream is a temporary, closed at the end of this statement, so the damaged bytes are
        // on disk before the checker reads them.
        std::ofstream(pdf, std::ios::binary | std::ios::trunc) << bytes;
        TFaultList faults(8);
        CheckPdfDocument(document, faults);
        EXPECT_NE(faults.Text().find(expected), std::string::npos) << faults.Text();
        // CheckPdfDocument gathers faults in a list and VerifyPdfDocument throws; the same damage
        // must show through both.
        EXPECT_THROW(VerifyPdfDocument(document), EInvariantBroken);
    }
}

// Misuse is refused before anything wrong reaches the file.
TEST(PdfDocumentTest, ObjectsReferencedButNotWrittenOrWrittenTwiceAreRefused) {
    TTempFolder folder;
    {
        TPdfDocument document(1);
        document.Open(folder.Path() + "a.pdf");
        const int object = document.Reserve();
        document.WriteObject(object, "<<>>");
        EXPECT_THROW(document.WriteObject(object, "<<>>"), EPdfWrite);
        // Five past the only number this test was given, so it stands for an object that was never
        // reserved.
        EXPECT_THROW(document.WriteObject(object + 5, "<<>>"), EPdfWrite);
    }
    TPdfDocument document(1);
    document.Open(folder.Path() + "b.pdf");
    document.AddPage(100, 100, "");
    // The shared resources are never written here.
    EXPECT_THROW(document.Finish(u""), EPdfWrite);
    TFaultList faults(8);
    // A refused Finish must leave nothing behind that the checker would fault.
    CheckPdfDocument(document, faults);
    EXPECT_TRUE(faults.Empty()) << faults.Text();
}
} // namespace
