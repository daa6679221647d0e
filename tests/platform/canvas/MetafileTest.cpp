// Metafiles: a drawing of our own turned into a Windows and an enhanced
// metafile by an office program, played on a bitmap and into our PDF writer
// and compared with that program's own picture of the drawing, its text
// read back from the PDF; hand-made records of the mappings, transforms,
// clips and shapes documents use; damaged files refused or drawn up to the
// fault; and the bitmap a metafile of one bitmap carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/canvas/EmfCanvas.h"
#include "platform/canvas/Metafile.h"
#include "platform/canvas/MetafileRecorder_p.h"
#include "platform/canvas/PdfCanvas.h"
#include "platform/canvas/PdfDocument.h"
#include "platform/canvas/PngCodec.h"
#include "platform/canvas/WmfCanvas.h"
#include "support/OfficeConvert.h"
#include "support/PictureSamples.h"
#include "support/TestSupport.h"

namespace {

// ---------------------------------------------------------------- building files

std::string Base64(const std::vector<uint8_t>& Data) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < Data.size(); i += 3) {
        const uint32_t n = uint32_t(Data[i]) << 16 | (i + 1 < Data.size() ? uint32_t(Data[i + 1]) << 8 : 0) |
                           (i + 2 < Data.size() ? Data[i + 2] : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < Data.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < Data.size() ? digits[n & 63] : '=';
    }
    return out;
}

// The drawing: shapes, Cyrillic and Latin text and a bitmap of four
// squares, in an 800 x 600 view on an 8 x 6 cm page.
std::string Drawing() {
    TPngPixels squares;
    squares.Width = squares.Height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            squares.Pixels.push_back((x < 4) == (y < 4) ? 0xFFFF0000u : 0xFF0080FFu);
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="8cm" height="6cm" viewBox="0 0 800 600">
<rect x="40" y="40" width="300" height="160" fill="#3060c0" stroke="#000000" stroke-width="6"/>
<ellipse cx="560" cy="130" rx="180" ry="90" fill="#e03020" stroke="#004000" stroke-width="6"/>
<polygon points="60,560 200,280 340,560" fill="#20a040"/>
<line x1="400" y1="250" x2="760" y2="250" stroke="#800080" stroke-width="14"/>
<text x="400" y="330" font-family="Liberation Sans" font-size="48" fill="#000000">Привет, мир</text>
<text x="400" y="400" font-family="Liberation Serif" font-size="48" fill="#000080">Hello Latin</text>
<image x="420" y="430" width="320" height="140" preserveAspectRatio="none" xlink:href="data:image/png;base64,)" +
           Base64(WritePng(squares)) + R"("/>
</svg>
)";
}

// Places inside the drawing (its view's units) and the colour there.
struct TSample {
    const char* What;
    int X, Y;
    TColor Color;
};
const TSample Samples[] = {
    {"rectangle", 190, 120, RGB(0x30, 0x60, 0xC0)},
    {"ellipse", 560, 130, RGB(0xE0, 0x30, 0x20)},
    {"triangle", 200, 470, RGB(0x20, 0xA0, 0x40)},
    {"line", 580, 250, RGB(0x80, 0, 0x80)},
    {"bitmap, red square", 480, 460, clRed},
    {"bitmap, blue square", 690, 460, RGB(0, 0x80, 0xFF)},
    {"bitmap, lower red", 690, 545, clRed},
    {"paper", 380, 560, clWhite},
    {"paper", 760, 40, clWhite},
};

// An image's pixels as colours, rows from the top.
struct TPixels {
    int Width = 0, Height = 0;
    std::vector<TColor> Colors;
    TColor At(int X, int Y) const { return Colors[std::size_t(Y) * std::size_t(Width) + std::size_t(X)]; }
};

TPixels FromBitmap(TBitmap& Bitmap) {
    TPixels out{Bitmap.Width(), Bitmap.Height(), {}};
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
            out.Colors.push_back(Bitmap.Pixel(x, y));
    return out;
}

TPixels FromPng(const std::string& File) {
    const std::string bytes = ReadFileBytes(File);
    const TPngPixels png =
        ReadPng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 10000, 1 << 26);
    TPixels out{png.Width, png.Height, {}};
    for (uint32_t p : png.Pixels) {
        // On white, as the page shows it.
        const uint32_t a = p >> 24;
        auto channel = [&](int Shift) { return int(((p >> Shift & 0xFF) * a + 255 * (255 - a)) / 255); };
        out.Colors.push_back(RGB(channel(16), channel(8), channel(0)));
    }
    return out;
}

// The first page of a PDF file at 96 pixels an inch.
TPixels FromPdf(const std::string& Pdf) {
    ShellOutput("pdftoppm -r 96 -png -singlefile '" + Pdf + "' '" + Pdf + "'");
    return FromPng(Pdf + ".png");
}

bool Near(TColor A, TColor B, int Tolerance) {
    return std::abs(GetRValue(A) - GetRValue(B)) <= Tolerance &&
           std::abs(GetGValue(A) - GetGValue(B)) <= Tolerance &&
           std::abs(GetBValue(A) - GetBValue(B)) <= Tolerance;
}

int Grey(TColor C) {
    return (GetRValue(C) * 30 + GetGValue(C) * 59 + GetBValue(C) * 11) / 100;
}

// The mean difference of grey levels over blocks of 6 x 6 pixels: edges
// smoothed one way and not the other differ little, a shape out of place
// or missing a lot.
double BlockDifference(const TPixels& A, const TPixels& B) {
    constexpr int Block = 6;
    double sum = 0;
    int blocks = 0;
    for (int by = 0; by + Block <= std::min(A.Height, B.Height); by += Block)
        for (int bx = 0; bx + Block <= std::min(A.Width, B.Width); bx += Block) {
            int a = 0, b = 0;
            for (int y = by; y < by + Block; ++y)
                for (int x = bx; x < bx + Block; ++x)
                    a += Grey(A.At(x, y)), b += Grey(B.At(x, y));
            sum += std::abs(a - b) / double(Block * Block);
            ++blocks;
        }
    return blocks ? sum / blocks : 255;
}

// Dark pixels inside a box of the drawing's units: text drawn there.
int Ink(const TPixels& P, int L, int T, int R, int B) {
    int ink = 0;
    for (int y = T * P.Height / 600; y < B * P.Height / 600; ++y)
        for (int x = L * P.Width / 800; x < R * P.Width / 800; ++x)
            ink += Grey(P.At(x, y)) < 100;
    return ink;
}

// The drawing converted by the office program into a metafile of the kind
// the test is given and into its own picture of the page; each kind has a
// profile of its own, so that the two run side by side.
class MetafileOfficeTest : public ::testing::TestWithParam<const char*> {
protected:
    static bool HasOffice() { return HasProgram("soffice") && HasProgram("pdftotext"); }
    bool Convert() {
        std::ofstream(Folder.Path() + "drawing.svg") << Drawing();
        for (const char* kind : {GetParam(), "png"})
            if (!ConvertByOffice(Folder.Path(), "drawing.svg", kind)) return false;
        return true;
    }
    TTempFolder Folder;
};

// The office program's metafile is the drawing's bounds, centred on its
// page: where it lies on the page's picture.
TRect PlaceOnPage(const TMetafile& Metafile, int Width, int Height, int PixelsPerInch) {
    const double w = Metafile.MMWidth() * PixelsPerInch / 2540.0,
                 h = Metafile.MMHeight() * PixelsPerInch / 2540.0;
    const int l = int(std::lround((Width - w) / 2)), t = int(std::lround((Height - h) / 2));
    return Rect(l, t, l + int(std::lround(w)), t + int(std::lround(h)));
}

void ExpectLikeTheOffice(const TPixels& Ours, const TPixels& Office, const std::string& Where) {
    ASSERT_EQ(Ours.Width, Office.Width) << Where;
    ASSERT_EQ(Ours.Height, Office.Height) << Where;
    for (const TSample& s : Samples) {
        const int x = s.X * Ours.Width / 800, y = s.Y * Ours.Height / 600;
        EXPECT_TRUE(Near(Office.At(x, y), s.Color, 24)) << Where << ": the office program's " << s.What;
        EXPECT_TRUE(Near(Ours.At(x, y), s.Color, 24))
            << Where << ": our " << s.What << " is " << std::hex << Ours.At(x, y);
    }
    // Edges smoothed by one program and not the other stay well under
    // this; a shape missing or out of place passes it.
    EXPECT_LT(BlockDifference(Ours, Office), 10.0) << Where;
    // Both lines of text are drawn where the office program draws them.
    for (int top : {280, 350}) {
        const int ours = Ink(Ours, 400, top, 760, top + 60), office = Ink(Office, 400, top, 760, top + 60);
        EXPECT_GT(ours, office / 2) << Where << ": text at " << top;
        EXPECT_LT(ours, office * 2) << Where << ": text at " << top;
    }
}

void ExpectTheOfficeDrawsItAsWe(const std::string& File);

TEST_P(MetafileOfficeTest, DrawsAsTheOfficeProgramOnABitmapAndInThePdfWriter) {
    if (!HasOffice()) GTEST_SKIP() << "soffice or pdftotext is missing: tools/test_packages.sh installs them";
    if (!Convert()) return;
    const std::string bytes = ReadFileBytes(Folder.Path() + "drawing." + GetParam());
    ASSERT_FALSE(bytes.empty()) << ReadFileBytes(Folder.Path() + "convert.log");
    std::shared_ptr<const TMetafile> metafile =
        TMetafile::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(CheckMetafileInvariants(*metafile), "");
    EXPECT_EQ(metafile->Enhanced(), std::string(GetParam()) == "emf");
    // The drawing's bounds: most of the 8 x 6 cm page.
    EXPECT_GT(metafile->MMWidth(), 7000);
    EXPECT_LE(metafile->MMWidth(), 8000);
    EXPECT_GT(metafile->MMHeight(), 5000);
    EXPECT_LE(metafile->MMHeight(), 6000);
    const TPixels office = FromPng(Folder.Path() + "drawing.png");
    ASSERT_GT(office.Width, 0);

    TBitmap bitmap(office.Width, office.Height);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(Rect(0, 0, office.Width, office.Height));
    metafile->Play(*bitmap.Canvas(), PlaceOnPage(*metafile, office.Width, office.Height, 96));
    ExpectLikeTheOffice(FromBitmap(bitmap), office, std::string("bitmap of ") + GetParam());

    // The same into our PDF writer, at the printer's resolution.
    const std::string pdf = Folder.Path() + "ours-" + GetParam() + ".pdf";
    {
        TPdfDocument document(6);
        document.Open(pdf);
        TPdfCanvas canvas(600);
        canvas.BeginDocument(&document, office.Width * 0.75, office.Height * 0.75);
        metafile->Play(canvas,
                       PlaceOnPage(*metafile, office.Width * 600 / 96, office.Height * 600 / 96, 600));
        canvas.EndDocument();
        document.Finish(u"");
        VerifyPdfDocument(document);
    }
    ExpectLikeTheOffice(FromPdf(pdf), office, std::string("PDF of ") + GetParam());

    // Recorded into a Windows metafile of our own, for readers that take no
    // other kind, it still draws the same.
    const int twipsWide = metafile->MMWidth() * 1440 / 2540, twipsHigh = metafile->MMHeight() * 1440 / 2540;
    TWmfCanvas recorder(twipsWide, twipsHigh, 1440);
    metafile->Play(recorder, Rect(0, 0, twipsWide, twipsHigh));
    const std::vector<uint8_t> recorded = recorder.Finish();
    std::shared_ptr<const TMetafile> windows = TMetafile::Read(recorded.data(), recorded.size());
    EXPECT_EQ(CheckMetafileInvariants(*windows), "");
    EXPECT_NEAR(windows->MMWidth(), metafile->MMWidth(), 2);
    TBitmap again(office.Width, office.Height);
    again.Canvas()->Brush()->SetColor(clWhite);
    again.Canvas()->FillRect(Rect(0, 0, office.Width, office.Height));
    windows->Play(*again.Canvas(), PlaceOnPage(*windows, office.Width, office.Height, 96));
    ExpectLikeTheOffice(FromBitmap(again), office, std::string("our Windows metafile of ") + GetParam());

    // Recorded into an enhanced metafile of our own, it draws the same, by
    // us and by the office program.
    TEmfCanvas enhancedRecorder(twipsWide, twipsHigh, 1440);
    metafile->Play(enhancedRecorder, Rect(0, 0, twipsWide, twipsHigh));
    const std::vector<uint8_t> ours = enhancedRecorder.Finish();
    std::shared_ptr<const TMetafile> enhanced = TMetafile::Read(ours.data(), ours.size());
    EXPECT_EQ(CheckMetafileInvariants(*enhanced), "");
    EXPECT_TRUE(enhanced->Enhanced());
    EXPECT_NEAR(enhanced->MMWidth(), metafile->MMWidth(), 2);
    TBitmap third(office.Width, office.Height);
    third.Canvas()->Brush()->SetColor(clWhite);
    third.Canvas()->FillRect(Rect(0, 0, office.Width, office.Height));
    enhanced->Play(*third.Canvas(), PlaceOnPage(*enhanced, office.Width, office.Height, 96));
    ExpectLikeTheOffice(FromBitmap(third), office, std::string("our enhanced metafile of ") + GetParam());
    ExpectTheOfficeDrawsItAsWe(std::string(ours.begin(), ours.end()));
    const std::string text = ShellOutput("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Привет, мир"), std::string::npos) << text;
    EXPECT_NE(text.find("Hello Latin"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Kinds, MetafileOfficeTest, ::testing::Values("wmf", "emf"));

// Both recorders write a brush as the formats number its styles and hatches.
TEST(MetafileRecorderTest, BrushesAreWrittenAsTheFormatsNumberThem) {
    const struct {
        TBrushStyle Brush;
        bool Fill;
        int Style, Hatch;
    } cases[] = {{TBrushStyle::bsSolid, true, 0, 0},     {TBrushStyle::bsClear, true, 1, 0},
                 {TBrushStyle::bsSolid, false, 1, 0},    {TBrushStyle::bsHorizontal, true, 2, 0},
                 {TBrushStyle::bsVertical, true, 2, 1},  {TBrushStyle::bsFDiagonal, true, 2, 2},
                 {TBrushStyle::bsBDiagonal, true, 2, 3}, {TBrushStyle::bsCross, true, 2, 4},
                 {TBrushStyle::bsDiagCross, true, 2, 5}, {TBrushStyle::bsCross, false, 1, 0}};
    for (const auto& c : cases) {
        TBrush brush;
        brush.SetStyle(c.Brush);
        int style = -1, hatch = -1;
        MfBrushStyle(brush, c.Fill, style, hatch);
        EXPECT_EQ(style, c.Style) << int(c.Brush) << " fill " << c.Fill;
        EXPECT_EQ(hatch, c.Hatch) << int(c.Brush) << " fill " << c.Fill;
    }
}

// A star filled by the winding rule has its middle filled, also when a
// change of clip between two stars restores the state the fill mode was set
// in: both recorders say the mode again after it.
TEST(MetafileRecorderTest, AWindingFillKeepsItsRuleAcrossAClipChange) {
    auto star = [](double Left) {
        TCanvasPath path;
        path.Winding = true;
        const double points[][2] = {{50, 5}, {79, 95}, {2, 39}, {98, 39}, {21, 95}};
        path.MoveTo(Left + points[0][0], points[0][1]);
        for (int i = 1; i < 5; ++i)
            path.LineTo(Left + points[i][0], points[i][1]);
        path.Close();
        return path;
    };
    auto draw = [&](TCanvas& C) {
        C.Brush()->SetColor(clBlack);
        for (int i = 0; i < 2; ++i) {
            C.ResetClip();
            C.IntersectClipRect(Rect(i * 100, 0, i * 100 + 100, 100));
            C.DrawPath(star(i * 100), true, false);
        }
    };
    auto middles = [](const std::vector<uint8_t>& File) {
        std::shared_ptr<const TMetafile> metafile = TMetafile::Read(File.data(), File.size());
        EXPECT_EQ(CheckMetafileInvariants(*metafile), "");
        TBitmap bitmap(200, 100);
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(Rect(0, 0, 200, 100));
        metafile->Play(*bitmap.Canvas(), Rect(0, 0, 200, 100));
        const TPixels p = FromBitmap(bitmap);
        return std::pair{Grey(p.At(50, 55)), Grey(p.At(150, 55))};
    };
    TWmfCanvas windows(200, 100, 96);
    draw(windows);
    TEmfCanvas enhanced(200, 100, 96);
    draw(enhanced);
    for (const auto& [name, file] :
         {std::pair{"Windows", windows.Finish()}, std::pair{"enhanced", enhanced.Finish()}}) {
        SCOPED_TRACE(name);
        const auto [first, second] = middles(file);
        EXPECT_LT(first, 100) << "the first star's middle";
        EXPECT_LT(second, 100) << "the second star's middle";
    }
}

// ---------------------------------------------------------------- hand-made records

void Put16(std::string& S, int V) {
    S += char(V & 0xFF);
    S += char((V >> 8) & 0xFF);
}
void Put32(std::string& S, int64_t V) {
    Put16(S, int(V & 0xFFFF));
    Put16(S, int((V >> 16) & 0xFFFF));
}

// A Windows metafile record of 16-bit words.
std::string Wmf(int Function, std::initializer_list<int> Words) {
    std::string r;
    Put32(r, 3 + int64_t(Words.size()));
    Put16(r, Function);
    for (int w : Words)
        Put16(r, w);
    return r;
}

// A placeable Windows metafile of Records with the box Left, Top, Right,
// Bottom at 1440 units an inch.
std::string WmfFile(const std::string& Records, int L, int T, int R, int B) {
    const std::string body = Records + Wmf(0, {});
    std::string header;
    Put16(header, 1), Put16(header, 9), Put16(header, 0x300);
    Put32(header, int64_t(18 + body.size()) / 2);
    Put16(header, 4), Put32(header, 50), Put16(header, 0);
    std::string placeable;
    Put32(placeable, 0x9AC6CDD7);
    Put16(placeable, 0), Put16(placeable, L), Put16(placeable, T), Put16(placeable, R), Put16(placeable, B);
    Put16(placeable, 1440), Put32(placeable, 0);
    int sum = 0;
    for (std::size_t i = 0; i < placeable.size(); i += 2)
        sum ^= uint8_t(placeable[i]) | uint8_t(placeable[i + 1]) << 8;
    Put16(placeable, sum);
    return placeable + header + body;
}

std::string Emf(int Type, std::initializer_list<int64_t> Values) {
    std::string r;
    Put32(r, Type);
    Put32(r, 8 + 4 * int64_t(Values.size()));
    for (int64_t v : Values)
        Put32(r, v);
    return r;
}

// A record of a transform's six numbers.
std::string EmfTransform(int Type, std::initializer_list<float> Values) {
    std::string r;
    Put32(r, Type);
    Put32(r, 8 + 4 * int64_t(Values.size()));
    for (float v : Values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put32(r, bits);
    }
    return r;
}

// An enhanced metafile whose frame is 100 x 100 mm on a reference device
// of 1000 x 1000 pixels.
std::string EmfFile(const std::string& Records) {
    const std::string body = Records + Emf(14, {0, 16, 20});
    int records = 1;
    for (std::size_t at = 0; at + 8 <= body.size(); ++records)
        at += uint8_t(body[at + 4]) | uint8_t(body[at + 5]) << 8 | uint8_t(body[at + 6]) << 16;
    std::string h;
    Put32(h, 1), Put32(h, 88);
    for (int v : {0, 0, 999, 999, 0, 0, 10000, 10000})
        Put32(h, v);
    Put32(h, 0x464D4520), Put32(h, 0x10000), Put32(h, int64_t(88 + body.size())), Put32(h, records);
    Put16(h, 4), Put16(h, 0), Put32(h, 0), Put32(h, 0), Put32(h, 0);
    for (int v : {1000, 1000, 100, 100})
        Put32(h, v);
    return h + body;
}

// Brushes and pens of Windows metafiles: a red brush and a null pen made
// and selected.
std::string WmfRedNoPen() {
    return Wmf(0x02FC, {0, 0x00FF, 0, 0}) + Wmf(0x02FA, {5, 0, 0, 0, 0}) + Wmf(0x012D, {0}) +
           Wmf(0x012D, {1});
}
std::string EmfRedNoPen() {
    return Emf(39, {1, 0, 0x0000FF, 0}) + Emf(37, {1}) + Emf(37, {0x80000008});
}

// A triangle standing on the picture's bottom edge made the clip in Mode
// (5 replaces the clip, 4 takes the shape out of it).
std::string TriangleClipPath(int Mode) {
    return Emf(59, {}) + Emf(27, {500, 0}) + Emf(54, {1000, 1000}) + Emf(54, {0, 1000}) + Emf(61, {}) +
           Emf(60, {}) + Emf(67, {Mode});
}

struct TRecordCase {
    const char* Name;
    std::string File;
    // Red at each of these, of a 100 x 100 destination, white at the others.
    std::vector<TPoint> Red, White;
};

std::ostream& operator<<(std::ostream& Out, const TRecordCase& C) {
    return Out << C.Name;
}

const TRecordCase RecordCases[] = {
    {"a window upwards turns the picture over",
     WmfFile(WmfRedNoPen() + Wmf(0x020B, {100, 0}) + Wmf(0x020C, {-100, 100}) +
                 Wmf(0x041B, {50, 100, 100, 0}),
             0, 0, 100, 100),
     {{50, 10}, {50, 40}},
     {{50, 60}, {50, 90}}},
    {"the records' window replaces the box",
     WmfFile(WmfRedNoPen() + Wmf(0x020C, {1000, 1000}) + Wmf(0x041B, {1000, 500, 0, 0}), 0, 0, 100, 100),
     {{10, 50}, {40, 90}},
     {{60, 50}, {90, 10}}},
    {"an isotropic window keeps its shape",
     WmfFile(WmfRedNoPen() + Wmf(0x0103, {7}) + Wmf(0x020C, {100, 200}) + Wmf(0x041B, {100, 200, 0, 0}), 0, 0,
             100, 100),
     {{10, 10}, {90, 40}},
     {{50, 60}, {50, 90}}},
    {"clip rectangles intersect and exclude",
     WmfFile(WmfRedNoPen() + Wmf(0x0416, {80, 80, 20, 20}) + Wmf(0x0415, {60, 60, 40, 40}) +
                 Wmf(0x041B, {100, 100, 0, 0}),
             0, 0, 100, 100),
     {{30, 30}, {70, 70}, {30, 70}},
     {{10, 10}, {50, 50}, {90, 90}}},
    {"a saved state takes its clip back",
     WmfFile(WmfRedNoPen() + Wmf(0x001E, {}) + Wmf(0x0416, {10, 10, 0, 0}) + Wmf(0x0127, {-1}) +
                 Wmf(0x041B, {100, 100, 0, 0}),
             0, 0, 100, 100),
     {{50, 50}, {90, 90}},
     {}},
    {"a pie is the quarter between its radials",
     WmfFile(WmfRedNoPen() + Wmf(0x081A, {0, 50, 50, 100, 100, 100, 0, 0}), 0, 0, 100, 100),
     {{70, 30}},
     {{30, 30}, {30, 70}, {70, 70}}},
    {"a polygon with a hole fills alternately",
     WmfFile(WmfRedNoPen() +
                 Wmf(0x0538, {2, 4, 4, 0, 0, 100, 0, 100, 100, 0, 100, 30, 30, 70, 30, 70, 70, 30, 70}),
             0, 0, 100, 100),
     {{10, 10}, {90, 50}},
     {{50, 50}}},
    {"an enhanced metafile in hundredths of millimetres, upwards",
     EmfFile(EmfRedNoPen() + Emf(17, {3}) + Emf(43, {0, -5000, 10000, -10000})),
     {{50, 60}, {50, 90}},
     {{50, 40}}},
    {"a world transform halves the picture",
     EmfFile(EmfRedNoPen() + EmfTransform(35, {0.5f, 0, 0, 0.5f, 0, 0}) + Emf(43, {0, 0, 1000, 1000})),
     {{25, 25}, {45, 45}},
     {{75, 75}, {25, 75}}},
    {"a filled path of lines",
     EmfFile(EmfRedNoPen() + Emf(59, {}) + Emf(27, {0, 0}) + Emf(54, {1000, 0}) + Emf(54, {1000, 1000}) +
             Emf(61, {}) + Emf(60, {}) + Emf(62, {0, 0, 1000, 1000})),
     {{90, 50}, {60, 20}},
     {{10, 50}, {40, 80}}},
    {"a path selected as the clip clips to its shape",
     EmfFile(EmfRedNoPen() + TriangleClipPath(5) + Emf(43, {0, 0, 1000, 1000})),
     {{50, 50}, {50, 90}, {20, 90}},
     {{10, 10}, {90, 10}, {20, 40}}},
    {"a clip path of curves keeps to the curves",
     EmfFile(EmfRedNoPen() + Emf(59, {}) + Emf(42, {0, 0, 1000, 1000}) + Emf(60, {}) + Emf(67, {5}) +
             Emf(43, {0, 0, 1000, 1000})),
     {{50, 50}, {50, 5}, {5, 50}},
     {{5, 5}, {95, 95}, {10, 90}}},
    {"a path taken out of the clip leaves its shape",
     EmfFile(EmfRedNoPen() + TriangleClipPath(4) + Emf(43, {0, 0, 1000, 1000})),
     {{10, 10}, {90, 10}, {20, 40}},
     {{50, 50}, {50, 90}, {20, 90}}},
    {"a region selected as the clip in device units",
     EmfFile(EmfRedNoPen() + Emf(75, {48, 5, 32, 1, 1, 16, 0, 0, 500, 1000, 0, 0, 500, 1000}) +
             Emf(43, {0, 0, 1000, 1000})),
     {{20, 50}},
     {{80, 50}}},
};

class MetafileRecordTest : public ::testing::TestWithParam<TRecordCase> {};

TEST_P(MetafileRecordTest, DrawsWhereTheRecordsSay) {
    const TRecordCase& c = GetParam();
    std::shared_ptr<const TMetafile> metafile =
        TMetafile::Read(reinterpret_cast<const uint8_t*>(c.File.data()), c.File.size());
    EXPECT_EQ(CheckMetafileInvariants(*metafile), "");
    TBitmap bitmap(100, 100);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(Rect(0, 0, 100, 100));
    metafile->Play(*bitmap.Canvas(), Rect(0, 0, 100, 100));
    for (const TPoint& p : c.Red)
        EXPECT_EQ(bitmap.Pixel(p.X, p.Y), clRed) << p.X << "," << p.Y;
    for (const TPoint& p : c.White)
        EXPECT_EQ(bitmap.Pixel(p.X, p.Y), clWhite) << p.X << "," << p.Y;
}

INSTANTIATE_TEST_SUITE_P(Cases, MetafileRecordTest, ::testing::ValuesIn(RecordCases));

// Hand-made enhanced metafiles of what the drawing above cannot carry,
// drawn by the office program on its page and by us on a bitmap of the same
// size: the pixels that differ much are few.
struct TOfficeRecordCase {
    const char* Name;
    std::string File;
};

std::ostream& operator<<(std::ostream& Out, const TOfficeRecordCase& C) {
    return Out << C.Name;
}

const TOfficeRecordCase OfficeRecordCases[] = {
    {"a path selected as the clip",
     EmfFile(EmfRedNoPen() + TriangleClipPath(5) + Emf(43, {0, 0, 1000, 1000}))},
};

class MetafileOfficeRecordTest : public ::testing::TestWithParam<TOfficeRecordCase> {};

// File converted by the office program onto its page and played by us on a
// bitmap of the same size: the pixels that differ much are few.
void ExpectTheOfficeDrawsItAsWe(const std::string& File) {
    TTempFolder folder;
    std::ofstream(folder.Path() + "picture.emf", std::ios::binary) << File;
    if (!ConvertByOffice(folder.Path(), "picture.emf", "png")) return;
    const TPixels office = FromPng(folder.Path() + "picture.png");
    ASSERT_GT(office.Width, 0);
    std::shared_ptr<const TMetafile> metafile =
        TMetafile::Read(reinterpret_cast<const uint8_t*>(File.data()), File.size());
    TBitmap bitmap(office.Width, office.Height);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(Rect(0, 0, office.Width, office.Height));
    const TRect place = PlaceOnPage(*metafile, office.Width, office.Height, 96);
    metafile->Play(*bitmap.Canvas(), place);
    const TPixels ours = FromBitmap(bitmap);
    int differ = 0, inkOurs = 0, inkOffice = 0;
    for (int y = place.Top; y < place.Bottom; ++y)
        for (int x = place.Left; x < place.Right; ++x) {
            differ += std::abs(Grey(ours.At(x, y)) - Grey(office.At(x, y))) > 60;
            inkOurs += Grey(ours.At(x, y)) < 200, inkOffice += Grey(office.At(x, y)) < 200;
        }
    EXPECT_GT(inkOffice, place.Width() * place.Height() / 50) << "the office program drew little";
    // Edges smoothed by one program and not the other stay under this.
    EXPECT_LT(differ, inkOffice / 10) << "ink: ours " << inkOurs << ", the office program's " << inkOffice;
}

TEST_P(MetafileOfficeRecordTest, DrawsAsTheOfficeProgram) {
    if (!HasProgram("soffice")) GTEST_SKIP() << "soffice is missing: tools/test_packages.sh installs it";
    ExpectTheOfficeDrawsItAsWe(GetParam().File);
}

INSTANTIATE_TEST_SUITE_P(Cases, MetafileOfficeRecordTest, ::testing::ValuesIn(OfficeRecordCases));

std::shared_ptr<const TMetafile> ReadString(const std::string& S);

// ---------------------------------------------------------------- glyph numbers

// A font record of Name, Height logical units high, made and selected.
std::string EmfFont(const std::u16string& Name, int Height) {
    std::string r;
    Put32(r, 82), Put32(r, 8 + 4 + 92), Put32(r, 1);
    for (int v : {Height, 0, 0, 0, 400})
        Put32(r, v);
    r += std::string("\0\0\0\xCC\0\0\0\0", 8);
    for (std::size_t i = 0; i < 32; ++i)
        Put16(r, i < Name.size() ? Name[i] : 0);
    return r + Emf(37, {1});
}

// A wide text record at X, Y of Units (characters, or glyph numbers with
// Options 0x10) with their advances.
std::string EmfText(int X, int Y, const std::vector<int>& Units, const std::vector<int>& Advances,
                    int Options) {
    std::string units;
    for (int u : Units)
        Put16(units, u);
    if (units.size() % 4) units += std::string(2, '\0');
    std::string r;
    Put32(r, 84), Put32(r, 8 + 68 + int64_t(units.size() + 4 * Advances.size()));
    for (int v : {0, 0, 0, 0, 1, 0, 0, X, Y, int(Units.size()), 76, Options, 0, 0, 0, 0})
        Put32(r, v);
    Put32(r, 76 + int64_t(units.size()));
    r += units;
    for (int a : Advances)
        Put32(r, a);
    return r;
}

// "Hello Жук" in the glyph numbers of the installed Liberation Sans and in
// characters, each with its advances.
const std::vector<int> HelloGlyphs = {43, 72, 79, 79, 82, 3, 967, 1012, 1003};
const std::vector<int> HelloCharacters = {'H', 'e', 'l', 'l', 'o', ' ', 0x416, 0x443, 0x43A};
const std::vector<int> HelloAdvances = {144, 111, 44, 44, 111, 56, 180, 100, 110};

std::string HelloFile(const std::u16string& Face, const std::vector<int>& Units, int Options) {
    return EmfFile(EmfFont(Face, -200) + Emf(22, {0}) + EmfText(50, 300, Units, HelloAdvances, Options));
}

// The same in a Windows metafile: a Cyrillic font, the characters in its
// code page, glyph numbers a word each.
std::string HelloWindowsFile(const std::u16string& Face, const std::vector<int>& Units, int Options) {
    std::string bytes = std::string(8, '\0') + std::string(32, '\0');
    bytes[3] = char(204);
    for (std::size_t i = 0; i < Face.size() && i < 31; ++i)
        bytes[8 + i] = char(Face[i]);
    std::vector<int> font = {-200, 0, 0, 0, 400};
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        font.push_back(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    std::vector<int> text = {300, 50, int(Units.size()), Options};
    if (Options & 0x10) {
        text.insert(text.end(), Units.begin(), Units.end());
    } else {
        std::string ansi;
        for (int u : Units)
            ansi += char(u < 0x80 ? u : u == 0x416 ? 0xC6 : u == 0x443 ? 0xF3 : 0xEA);
        if (ansi.size() % 2) ansi += '\0';
        for (std::size_t i = 0; i < ansi.size(); i += 2)
            text.push_back(uint8_t(ansi[i]) | uint8_t(ansi[i + 1]) << 8);
    }
    text.insert(text.end(), HelloAdvances.begin(), HelloAdvances.end());
    auto record = [](int Function, const std::vector<int>& Words) {
        std::string r;
        Put32(r, 3 + int64_t(Words.size()));
        Put16(r, Function);
        for (int w : Words)
            Put16(r, w);
        return r;
    };
    return WmfFile(record(0x02FB, font) + Wmf(0x012D, {0}) + Wmf(0x0102, {1}) + record(0x0A32, text), 0, 0,
                   1000, 1000);
}

TPixels Played(const std::string& File) {
    std::shared_ptr<const TMetafile> metafile = ReadString(File);
    TBitmap bitmap(400, 400);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(Rect(0, 0, 400, 400));
    metafile->Play(*bitmap.Canvas(), Rect(0, 0, 400, 400));
    return FromBitmap(bitmap);
}

int Ink(const TPixels& P) {
    return Ink(P, 0, 0, 800, 600);
}

// Both kinds of metafile, the glyph numbers drawn as the characters are, and
// into the PDF writer as text that reads back.
TEST(MetafileGlyphTest, GlyphNumbersOfAnInstalledFaceDrawItsCharacters) {
    for (auto* file : {&HelloFile, &HelloWindowsFile}) {
        SCOPED_TRACE(file == &HelloFile ? "enhanced" : "Windows");
        const TPixels characters = Played((*file)(u"Liberation Sans", HelloCharacters, 0));
        const TPixels glyphs = Played((*file)(u"Liberation Sans", HelloGlyphs, 0x10));
        ASSERT_GT(Ink(characters), 500);
        EXPECT_EQ(glyphs.Colors, characters.Colors);

        TTempFolder folder;
        const std::string pdf = folder.Path() + "glyphs.pdf";
        {
            TPdfDocument document(6);
            document.Open(pdf);
            TPdfCanvas canvas(600);
            canvas.BeginDocument(&document, 300, 300);
            ReadString((*file)(u"Liberation Sans", HelloGlyphs, 0x10))->Play(canvas, Rect(0, 0, 2400, 2400));
            canvas.EndDocument();
            document.Finish(u"");
            VerifyPdfDocument(document);
        }
        const std::string text = ShellOutput("pdftotext '" + pdf + "' -");
        EXPECT_NE(text.find("Hello Жук"), std::string::npos) << text;
        // Another face's glyphs under the same numbers would be other
        // letters: a face not installed draws nothing.
        EXPECT_EQ(Ink(Played((*file)(u"No Such Face Here", HelloGlyphs, 0x10))), 0);
    }
}

// Dark pixels in the columns From to To of a played picture.
int InkInColumns(const TPixels& P, int From, int To) {
    int ink = 0;
    for (int y = 0; y < P.Height; ++y)
        for (int x = From; x < To; ++x)
            ink += Grey(P.At(x, y)) < 100;
    return ink;
}

// A glyph no character draws (2400 of Liberation Sans, 54 units of 100
// wide) is drawn as its outline where the advances put it, and the
// characters after it move on by its advance.
TEST(MetafileGlyphTest, GlyphsNoCharacterDrawsAreDrawnAsOutlines) {
    auto file = [](const std::vector<int>& Units, const std::vector<int>& Advances, int X, int Options) {
        return EmfFile(EmfFont(u"Liberation Sans", -200) + Emf(22, {0}) +
                       EmfText(X, 300, Units, Advances, Options));
    };
    // After an H: ink beyond the H's advance, at 0.4 pixels a unit.
    const TPixels alone = Played(file({43}, {144}, 50, 0x10));
    const TPixels after = Played(file({43, 2400}, {144, 111}, 50, 0x10));
    EXPECT_EQ(InkInColumns(alone, 80, 130), 0);
    EXPECT_GT(InkInColumns(after, 80, 130), 100);
    EXPECT_EQ(InkInColumns(after, 0, 78), InkInColumns(alone, 0, 78));
    // On the H's baseline and as tall: both stand on it, cap-high.
    auto rows = [](const TPixels& P, int From, int To) {
        int top = P.Height, bottom = -1;
        for (int y = 0; y < P.Height; ++y)
            for (int x = From; x < To; ++x)
                if (Grey(P.At(x, y)) < 100) top = std::min(top, y), bottom = std::max(bottom, y);
        return std::pair{top, bottom};
    };
    const auto [hTop, hBottom] = rows(after, 0, 78);
    const auto [gTop, gBottom] = rows(after, 80, 130);
    EXPECT_NEAR(gBottom, hBottom, 2);
    EXPECT_NEAR(gTop, hTop, 3);
    // First: the characters stand where they would with the glyph's room
    // before them.
    const TPixels first = Played(file({2400, 43, 72, 79, 79, 82}, {111, 144, 111, 44, 44, 111}, 50, 0x10));
    const TPixels moved = Played(file({'H', 'e', 'l', 'l', 'o'}, {144, 111, 44, 44, 111}, 161, 0));
    EXPECT_GT(InkInColumns(first, 10, 62), 100);
    for (int y = 0; y < first.Height; ++y)
        for (int x = 62; x < first.Width; ++x)
            ASSERT_EQ(first.At(x, y), moved.At(x, y)) << x << "," << y;
}

// ---------------------------------------------------------------- damaged files

std::shared_ptr<const TMetafile> ReadString(const std::string& S) {
    return TMetafile::Read(reinterpret_cast<const uint8_t*>(S.data()), S.size());
}

TEST(MetafileDamageTest, AFileCutShortIsDrawnUpToTheFault) {
    const std::string red = WmfRedNoPen() + Wmf(0x041B, {50, 100, 0, 0});
    const std::string whole = WmfFile(red + Wmf(0x041B, {100, 100, 50, 0}), 0, 0, 100, 100);
    struct {
        const char* Name;
        std::string File;
    } cases[] = {
        {"cut inside the second rectangle", whole.substr(0, whole.size() - 10)},
        {"a record longer than the file",
         whole.substr(0, whole.size() - 20) + std::string("\xFF\xFF\xFF\x7F\x1B\x04", 6)},
        {"a record of no length", whole.substr(0, whole.size() - 20) + std::string(6, '\0')},
    };
    for (const auto& c : cases) {
        std::shared_ptr<const TMetafile> metafile = ReadString(c.File);
        EXPECT_EQ(CheckMetafileInvariants(*metafile), "") << c.Name;
        TBitmap bitmap(100, 100);
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(Rect(0, 0, 100, 100));
        metafile->Play(*bitmap.Canvas(), Rect(0, 0, 100, 100));
        EXPECT_EQ(bitmap.Pixel(50, 20), clRed) << c.Name << ": the records before the fault";
        EXPECT_EQ(bitmap.Pixel(50, 80), clWhite) << c.Name << ": nothing after it";
    }
}

TEST(MetafileDamageTest, WhatIsNoMetafileOrHasNoSizeIsRefused) {
    const std::string emf = EmfFile(EmfRedNoPen());
    std::string badSignature = emf;
    badSignature[40] = 'X';
    std::string shortHeader = emf;
    shortHeader[4] = 40;
    const std::string cases[] = {
        "",
        "BM not a metafile at all",
        badSignature,
        shortHeader,
        emf.substr(0, 60),
        WmfFile(WmfRedNoPen(), 0, 0, 0, 100),
        WmfFile(WmfRedNoPen(), 0, 0, 100, 100).substr(0, 30),
    };
    for (const std::string& c : cases)
        EXPECT_THROW(ReadString(c), EInvalidGraphic) << c.size();
    std::string huge(MetafileMaxBytes + 1, '\0');
    huge.replace(0, emf.size(), emf);
    EXPECT_THROW(ReadString(huge), EInvalidGraphic) << "past the size limit";
}

TEST(MetafileDamageTest, ATinyBoxAtManyUnitsAnInchStillHasASize) {
    std::string file = WmfFile(WmfRedNoPen(), 0, 0, 1, 1);
    // Units per inch in the placeable header, its checksum made again.
    file[14] = char(0xFF), file[15] = char(0xFF);
    int sum = 0;
    for (std::size_t i = 0; i < 20; i += 2)
        sum ^= uint8_t(file[i]) | uint8_t(file[i + 1]) << 8;
    file[20] = char(sum & 0xFF), file[21] = char(sum >> 8);
    std::shared_ptr<const TMetafile> metafile = ReadString(file);
    EXPECT_EQ(CheckMetafileInvariants(*metafile), "");
    EXPECT_GE(metafile->MMWidth(), 1);
    EXPECT_GE(metafile->Width(), 1);
}

TEST(MetafileDamageTest, TheCanvasIsLeftAsItWas) {
    const std::string file =
        EmfFile(EmfRedNoPen() + Emf(33, {}) + Emf(30, {0, 0, 10, 10}) +
                Emf(82, {3, -40, 0, 900, 0, 700, 0x00CC0000}) + Emf(37, {3}) + Emf(43, {0, 0, 1000, 1000}));
    TBitmap bitmap(100, 100);
    TCanvas& canvas = *bitmap.Canvas();
    canvas.IntersectClipRect(Rect(5, 5, 95, 95));
    canvas.Font()->SetName("Tahoma");
    canvas.Brush()->SetColor(clBlue);
    ReadString(file)->Play(canvas, Rect(0, 0, 100, 100));
    EXPECT_EQ(canvas.ClipRect(), std::optional<TRect>(Rect(5, 5, 95, 95)));
    EXPECT_EQ(canvas.Font()->Name(), "Tahoma");
    EXPECT_EQ(canvas.Brush()->Color(), clBlue);
    EXPECT_EQ(bitmap.Pixel(2, 2), clWhite) << "nothing outside the clip the canvas had";
}

// ---------------------------------------------------------------- one bitmap

std::string Dib2x2() {
    std::string dib;
    for (int v : {40, 2, 2})
        Put32(dib, v);
    Put16(dib, 1), Put16(dib, 24);
    for (int i = 0; i < 6; ++i)
        Put32(dib, 0);
    for (int row = 0; row < 2; ++row)
        dib += std::string("\x00\xFF\x00\x00\xFF\x00", 6) + std::string(2, '\0');
    return dib;
}

TEST(MetafileBitmapTest, AMetafileOfOneBitmapGivesThatBitmap) {
    auto stretchDib = [] {
        std::string r = Wmf(0x0f43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 2, 2, 0, 0});
        r += Dib2x2();
        r[0] = char(r.size() / 2);
        return r;
    };
    const std::string setup = Wmf(0x020B, {0, 0}) + Wmf(0x020C, {2, 2}) + Wmf(0x001E, {});
    struct {
        const char* Name;
        std::string File;
        bool OneBitmap;
    } cases[] = {
        {"mapping, state and one bitmap", WmfFile(setup + stretchDib() + Wmf(0x0127, {-1}), 0, 0, 2, 2),
         true},
        {"two bitmaps", WmfFile(setup + stretchDib() + stretchDib(), 0, 0, 2, 2), false},
        {"a rectangle beside it", WmfFile(setup + stretchDib() + Wmf(0x041B, {1, 1, 0, 0}), 0, 0, 2, 2),
         false},
        {"no bitmap", WmfFile(setup, 0, 0, 2, 2), false},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> dib = ReadString(c.File)->OnlyBitmap();
        EXPECT_EQ(!dib.empty(), c.OneBitmap) << c.Name;
        if (c.OneBitmap) {
            EXPECT_EQ(std::string(dib.begin(), dib.end()), Dib2x2()) << c.Name;
        }
    }
    // Played, the bitmap fills the picture.
    TBitmap bitmap(10, 10);
    ReadString(cases[0].File)->Play(*bitmap.Canvas(), Rect(0, 0, 10, 10));
    EXPECT_EQ(bitmap.Pixel(5, 5), clLime);
}

// A bitmap whose record holds fewer rows than its header says: the rows
// missing are black, not whatever the memory held before (which a print
// would carry into its file).
TEST(MetafileBitmapTest, ABitmapShortOfItsRowsDrawsTheMissingRowsBlack) {
    constexpr int Side = 8, RowBytes = Side * 3;
    std::string dib;
    for (int v : {40, Side, Side})
        Put32(dib, v);
    Put16(dib, 1), Put16(dib, 24);
    for (int i = 0; i < 6; ++i)
        Put32(dib, 0);
    // Only the bottom row, in lime.
    for (int x = 0; x < Side; ++x)
        dib += std::string("\x00\xFF\x00", 3);
    std::string record = Wmf(0x0f43, {0x0020, 0x00CC, 0, Side, Side, 0, 0, Side, Side, 0, 0}) + dib;
    record[0] = char(record.size() / 2);
    const std::string file =
        WmfFile(Wmf(0x020B, {0, 0}) + Wmf(0x020C, {Side, Side}) + record, 0, 0, Side, Side);
    std::shared_ptr<const TMetafile> metafile = ReadString(file);
    // Blocks of the size the picture's pixels take, freed full of white,
    // so that pixels left unread show.
    for (int size : {RowBytes * Side, Side * Side * 4}) {
        std::vector<std::unique_ptr<uint8_t[]>> dirt;
        for (int i = 0; i < 16; ++i) {
            dirt.emplace_back(new uint8_t[std::size_t(size)]);
            std::fill_n(dirt.back().get(), size, uint8_t(0xFF));
        }
    }
    TBitmap bitmap(Side, Side);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(Rect(0, 0, Side, Side));
    metafile->Play(*bitmap.Canvas(), Rect(0, 0, Side, Side));
    for (int x = 0; x < Side; ++x) {
        EXPECT_EQ(bitmap.Pixel(x, Side - 1), clLime) << "the row the record holds, at " << x;
        for (int y = 0; y < Side - 1; ++y)
            ASSERT_EQ(bitmap.Pixel(x, y), clBlack) << "a missing row, at " << x << ", " << y;
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------- costs

// An enhanced metafile's StretchDIBits record of a bitmap Width x Height
// whose header gives Compression and whose data is Bits, drawn over the
// whole picture.
std::string EmfStretchDib(int Width, int Height, int BitCount, int Compression, const std::string& Bits) {
    std::string r = Emf(81, {0, 0, 999, 999, 0, 0, 0, 0, Width, Height, 80, 40, 120, int64_t(Bits.size()), 0,
                             0x00CC0020, 1000, 1000});
    for (int v : {40, Width, Height})
        Put32(r, v);
    Put16(r, 1), Put16(r, BitCount), Put32(r, Compression);
    for (int i = 0; i < 5; ++i)
        Put32(r, 0);
    r += Bits + std::string((4 - Bits.size() % 4) % 4, '\0');
    std::string size;
    Put32(size, int64_t(r.size()));
    r.replace(4, 4, size);
    return r;
}

// A white PNG of Side x Side pixels of one bit each: a few kilobytes.
std::string BlankPng(int Side) {
    return picture_samples::GreyPng(uint32_t(Side), uint32_t(Side), 1,
                                    [&](uint32_t) { return std::string(std::size_t(Side / 8), '\xFF'); });
}

std::string Repeated(const std::string& S, int Times) {
    std::string out;
    for (int i = 0; i < Times; ++i)
        out += S;
    return out;
}

// A bitmap record that declares 4000 x 4000 pixels and holds next to none
// is drawn as nothing, and nothing is decoded for it: the pixels missing
// would cost seconds a record on every play.
TEST(MetafileCostTest, ABitmapFarShortOfItsSizeDrawsNothingAndDecodesNothing) {
    const struct {
        const char* Name;
        std::string Record;
    } kinds[] = {
        {"pixels missing", EmfStretchDib(4000, 4000, 24, 0, "")},
        {"run lengths that end at once", EmfStretchDib(4000, 4000, 8, 1, std::string("\0\1", 2))},
        {"a PNG picture of 4096 x 4096 pixels in a few kilobytes",
         EmfStretchDib(4096, 4096, 0, 5, BlankPng(4096))},
        {"the same picture behind a header of 16 x 16 pixels", EmfStretchDib(16, 16, 0, 5, BlankPng(4096))},
    };
    for (const auto& kind : kinds)
        for (int records : {1, 4, 16}) {
            SCOPED_TRACE(std::string(kind.Name) + ", " + std::to_string(records) + " records");
            std::shared_ptr<const TMetafile> metafile = ReadString(EmfFile(Repeated(kind.Record, records)));
            const TMetafileWork before = MetafileWork();
            TBitmap bitmap(20, 20);
            bitmap.Canvas()->Brush()->SetColor(clWhite);
            bitmap.Canvas()->FillRect(Rect(0, 0, 20, 20));
            for (int play = 0; play < 2; ++play)
                metafile->Play(*bitmap.Canvas(), Rect(0, 0, 20, 20));
            EXPECT_EQ(bitmap.Pixel(10, 10), clWhite);
            EXPECT_EQ(MetafileWork().PixelsDecoded - before.PixelsDecoded, 0u);
        }
}

// A record's bitmap is decoded on the first play alone, also when it is
// drawn mirrored or its record repeats, and the next plays, which keep it,
// draw it the same.
TEST(MetafileCostTest, EachBitmapIsDecodedOnceHoweverOftenItIsDrawn) {
    std::string lime;
    for (int row = 0; row < 2; ++row)
        lime += std::string("\x00\xFF\x00\x00\xFF\x00", 6) + std::string(2, '\0');
    std::string mirrored = EmfStretchDib(2, 2, 24, 0, lime);
    // The destination's width, negative.
    mirrored.replace(72, 4, std::string("\x18\xFC\xFF\xFF", 4));
    mirrored.replace(24, 4, std::string("\xE8\x03\x00\x00", 4));
    for (const std::string& record : {EmfStretchDib(2, 2, 24, 0, lime), mirrored})
        for (int records : {1, 4, 16}) {
            std::shared_ptr<const TMetafile> metafile = ReadString(EmfFile(Repeated(record, records)));
            const TMetafileWork before = MetafileWork();
            TPictureKeep keep;
            for (int play = 0; play < 3; ++play) {
                TBitmap bitmap(20, 20);
                metafile->Play(*bitmap.Canvas(), Rect(0, 0, 20, 20), &keep);
                EXPECT_EQ(bitmap.Pixel(10, 10), clLime) << records << " records, play " << play;
            }
            EXPECT_EQ(MetafileWork().BitmapsDecoded - before.BitmapsDecoded, 1u) << records << " records";
        }
    // Records whose headers match but whose pixels differ are two bitmaps.
    std::string red;
    for (int row = 0; row < 2; ++row)
        red += std::string("\x00\x00\xFF\x00\x00\xFF", 6) + std::string(2, '\0');
    std::string rightHalf = EmfStretchDib(2, 2, 24, 0, red);
    rightHalf.replace(24, 4, std::string("\xF4\x01\x00\x00", 4));
    rightHalf.replace(72, 4, std::string("\xF4\x01\x00\x00", 4));
    std::shared_ptr<const TMetafile> both = ReadString(EmfFile(EmfStretchDib(2, 2, 24, 0, lime) + rightHalf));
    const TMetafileWork before = MetafileWork();
    TBitmap bitmap(20, 20);
    both->Play(*bitmap.Canvas(), Rect(0, 0, 20, 20));
    EXPECT_EQ(bitmap.Pixel(4, 10), clLime);
    EXPECT_EQ(bitmap.Pixel(15, 10), clRed);
    EXPECT_EQ(MetafileWork().BitmapsDecoded - before.BitmapsDecoded, 2u);
}

// A picture played on white at Side x Side pixels.
TPixels Played(const TMetafile& Metafile, int Side, TPictureKeep* Keep = nullptr) {
    TBitmap bitmap(Side, Side);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(Rect(0, 0, Side, Side));
    Metafile.Play(*bitmap.Canvas(), Rect(0, 0, Side, Side), Keep);
    return FromBitmap(bitmap);
}

// The clip a path makes is banded on the picture's first play; a window
// painting it again as it scrolls, which keeps it, takes it as it was, and
// one drawing it at another size bands it for that size.
TEST(MetafileCostTest, AClipPathIsBandedOncePerPicture) {
    // A red square under a star of many points.
    std::string star = Emf(59, {}) + Emf(27, {500, 50});
    constexpr int Points = 256;
    for (int i = 1; i < 2 * Points; ++i) {
        const double angle = std::numbers::pi * i / Points, radius = i % 2 ? 250 : 450;
        star += Emf(
            54, {500 + std::lround(radius * std::sin(angle)), 500 - std::lround(radius * std::cos(angle))});
    }
    star += Emf(61, {}) + Emf(60, {}) + Emf(67, {5});
    const std::string file = EmfFile(EmfRedNoPen() + star + Emf(43, {0, 0, 1000, 1000}));
    std::shared_ptr<const TMetafile> metafile = ReadString(file);
    TPictureKeep keep;
    uint64_t bands = MetafileWork().ClipBands;
    const TPixels first = Played(*metafile, 200, &keep);
    EXPECT_GT(MetafileWork().ClipBands - bands, 0u);
    EXPECT_EQ(first.At(100, 100), clRed);
    EXPECT_EQ(first.At(10, 10), clWhite);
    bands = MetafileWork().ClipBands;
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_EQ(Played(*metafile, 200, &keep).Colors, first.Colors) << "paint " << paint;
    EXPECT_EQ(MetafileWork().ClipBands - bands, 0u) << "the same size painted again";
    bands = MetafileWork().ClipBands;
    const TPixels smaller = Played(*metafile, 120, &keep);
    EXPECT_GT(MetafileWork().ClipBands - bands, 0u) << "another size is banded for itself";
    EXPECT_EQ(smaller.Colors, Played(*ReadString(file), 120).Colors);
}

// Bitmaps larger than a scanned page that a metafile repeats, as a picture
// stamped many times: one play decodes the bitmap of equal records once,
// and plays that keep it decode it once for all while their store has room
// for it, which it never passes, at the depth of its file.
TEST(MetafileCostTest, RepeatedBitmapsOfAnySizeAreDecodedOnceForWhatKeepsThem) {
    constexpr int Width = 4097, Height = 4096;
    const std::string png = picture_samples::OneBitPng(Width, Height, Width * Height / 1024);
    std::shared_ptr<const TMetafile> metafile =
        ReadString(EmfFile(Repeated(EmfStretchDib(Width, Height, 0, 5, png), 16)));
    // Kept at one bit a pixel.
    constexpr int64_t Decoded = int64_t(Width + 31) / 32 * 4 * Height;
    const struct {
        const char* What;
        int64_t Budget; // none without a keep
        uint64_t Decodes;
    } cases[] = {
        {"kept in a store with room for it", 2 * Decoded, 1},
        {"kept in a store without room for it", Decoded / 2, 3},
        {"not kept", -1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<TPictureKeep> keep =
            c.Budget < 0 ? nullptr : std::make_unique<TPictureKeep>(TPictureStore(c.Budget));
        const TMetafileWork before = MetafileWork();
        for (int play = 0; play < 3; ++play) {
            TBitmap bitmap(40, 40);
            metafile->Play(*bitmap.Canvas(), Rect(0, 0, 40, 40), keep.get());
            EXPECT_EQ(bitmap.Pixel(20, 5), clBlack) << "play " << play;
            EXPECT_EQ(bitmap.Pixel(20, 35), clWhite) << "play " << play;
            if (keep) {
                EXPECT_LE(keep->Store().Held(), keep->Store().Budget());
            }
            if (keep && c.Decodes == 1) {
                EXPECT_EQ(keep->Store().Held(), Decoded) << "one bitmap at one bit a pixel";
            }
        }
        EXPECT_EQ(MetafileWork().BitmapsDecoded - before.BitmapsDecoded, c.Decodes);
    }
}

// Clip paths each a little different, more than the file's bytes would
// hold as regions: a play that keeps them bands each once, and the plays
// after it band nothing.
TEST(MetafileCostTest, ManyClipPathsAreBandedOnceForWhatKeepsThem) {
    std::string records = EmfRedNoPen();
    constexpr int Clips = 200, Edges = 100;
    for (int k = 0; k < Clips; ++k) {
        records += Emf(59, {}) + Emf(27, {500 + 300 + k % 13, 500});
        for (int i = 1; i < Edges; ++i) {
            const double angle = 2 * std::numbers::pi * i / Edges, radius = i % 2 ? 150 + k % 17 : 300;
            records += Emf(54, {500 + std::lround(radius * std::cos(angle)),
                                500 - std::lround(radius * std::sin(angle))});
        }
        records += Emf(61, {}) + Emf(60, {}) + Emf(67, {5}) + Emf(43, {0, 0, 1000, 1000});
    }
    std::shared_ptr<const TMetafile> metafile = ReadString(EmfFile(records));
    TPictureKeep keep;
    uint64_t bands = MetafileWork().ClipBands;
    const TPixels first = Played(*metafile, 200, &keep);
    EXPECT_GT(MetafileWork().ClipBands - bands, uint64_t(Clips));
    EXPECT_EQ(first.At(100, 100), clRed);
    EXPECT_EQ(first.At(3, 3), clWhite);
    bands = MetafileWork().ClipBands;
    EXPECT_EQ(Played(*metafile, 200, &keep).Colors, first.Colors);
    EXPECT_EQ(MetafileWork().ClipBands - bands, 0u);
}

// A Windows metafile fills the first free slot of its object table without
// searching it from the start for each object: the work follows the
// objects' count, not its square.
TEST(MetafileCostTest, ObjectsTakeTheFirstFreeSlotInTimeOfTheirCount) {
    // A null pen, three brushes; the second and first deleted and their
    // slots filled again in that order, then one more after the rest.
    auto brush = [](int Lo, int Hi) { return Wmf(0x02FC, {0, Lo, Hi, 0}); };
    const std::string slots = Wmf(0x02FA, {5, 0, 0, 0, 0}) + Wmf(0x012D, {0}) + brush(0x00FF, 0) +
                              brush(0, 0x00FF) + brush(0xFF00, 0) + Wmf(0x01F0, {2}) + brush(0xFFFF, 0) +
                              Wmf(0x01F0, {1}) + brush(0xFF00, 0x00FF) + brush(0x00FF, 0x00FF);
    const std::string draw =
        Wmf(0x012D, {2}) + Wmf(0x041B, {100, 50, 0, 0}) + Wmf(0x012D, {4}) + Wmf(0x041B, {100, 100, 0, 50});
    TBitmap bitmap(100, 100);
    ReadString(WmfFile(slots + draw, 0, 0, 100, 100))->Play(*bitmap.Canvas(), Rect(0, 0, 100, 100));
    EXPECT_EQ(bitmap.Pixel(25, 50), clYellow) << "the slot deleted first is filled first";
    EXPECT_EQ(bitmap.Pixel(75, 50), clFuchsia) << "past the slots in use";

    for (bool deleted : {false, true})
        for (int objects : {1024, 4096, 16384}) {
            std::string records;
            for (int i = 0; i < objects; ++i)
                records += Wmf(0x02FA, {0, 1, 0, i & 0xFF, 0}) + (deleted ? Wmf(0x01F0, {0}) : "");
            std::shared_ptr<const TMetafile> metafile = ReadString(WmfFile(records, 0, 0, 100, 100));
            const TMetafileWork before = MetafileWork();
            TBitmap small(10, 10);
            metafile->Play(*small.Canvas(), Rect(0, 0, 10, 10));
            EXPECT_LE(MetafileWork().SlotsSearched - before.SlotsSearched, uint64_t(objects))
                << objects << (deleted ? " objects each deleted" : " objects kept");
        }
}

} // namespace
