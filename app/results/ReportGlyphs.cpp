// The results windows' glyphs: a diskette, a printer, a pencil on a sheet
// and a red cross, drawn with the canvas on a transparent key colour.
#include "app/results/ReportGlyphs.h"

#include <functional>

namespace {
// The coordinates in the drawing functions are written for this size and do not scale with it.
constexpr int GlyphSize = 16;
// Left out of every glyph: the list's mask.
constexpr TColor Key = clFuchsia;
// TColor values hold blue, green and red from the high byte down: this one is a dark blue, and
// Cross below, with D2 in its lowest byte, is a red.
constexpr TColor Diskette = TColor(0x9C4A1E);
constexpr TColor Label = clWhite;
constexpr TColor Shutter = TColor(0xC8C8C8);
constexpr TColor PrinterBody = TColor(0xA07850);
constexpr TColor Light = TColor(0x00C000);
constexpr TColor Pencil = TColor(0x0090F0);
constexpr TColor Rule = TColor(0xA0A0A0);
constexpr TColor Cross = TColor(0x1E1ED2);

// The right and bottom edges are exclusive: 1, 1, 15, 15 covers pixels 1 to 14. The pen width is
// set back to 1 because Line may have left it wider.
void Box(TCanvas& C, int L, int T, int R, int B, TColor Fill, TColor Frame) {
    C.Pen()->SetWidth(1);
    C.Pen()->SetColor(Frame);
    C.Brush()->SetColor(Fill);
    C.Rectangle(L, T, R, B);
}

// A thin line leaves out its end point, so from 5 to 11 it covers pixels 5 to 10.
void Line(TCanvas& C, int X1, int Y1, int X2, int Y2, TColor Color, int Width = 1) {
    C.Pen()->SetColor(Color);
    C.Pen()->SetWidth(Width);
    C.MoveTo(X1, Y1);
    C.LineTo(X2, Y2);
}

void DrawSave(TCanvas& C) {
    Box(C, 1, 1, 15, 15, Diskette, clBlack);
    Box(C, 4, 2, 12, 8, Label, Label);
    Line(C, 5, 4, 11, 4, Rule);
    Line(C, 5, 6, 11, 6, Rule);
    Box(C, 5, 10, 11, 15, Shutter, Shutter);
    Box(C, 8, 11, 10, 14, Diskette, Diskette);
}

void DrawPrint(TCanvas& C) {
    Box(C, 4, 1, 12, 7, clWhite, clBlack);
    // Painted after the upper sheet and before the lower one, so paper seems to go in behind the
    // body and come out in front.
    Box(C, 1, 6, 15, 12, PrinterBody, clBlack);
    Box(C, 12, 8, 14, 10, Light, Light);
    Box(C, 4, 10, 12, 15, clWhite, clBlack);
    Line(C, 5, 12, 11, 12, Rule);
}

void DrawEditTest(TCanvas& C) {
    Box(C, 2, 1, 12, 15, clWhite, Rule);
    for (int y = 4; y <= 10; y += 3)
        Line(C, 4, y, 10, y, Rule);
    Line(C, 6, 12, 14, 4, Pencil, 3);
    Line(C, 4, 14, 6, 12, clBlack, 2);
}

void DrawDeleteTest(TCanvas& C) {
    Line(C, 3, 3, 14, 14, Cross, 3);
    // It starts at 13, not 14, because end points are left out: both strokes then span columns 3
    // to 13.
    Line(C, 13, 3, 2, 14, Cross, 3);
}

void AddGlyph(TImageList& List, const std::function<void(TCanvas&)>& Draw) {
    TBitmap glyph(GlyphSize, GlyphSize);
    TCanvas& c = *glyph.Canvas();
    // The whole square starts in the mask colour, so pixels that Draw leaves alone become
    // transparent. Draw must not use that colour itself.
    c.Brush()->SetColor(Key);
    c.FillRect(TRect{0, 0, GlyphSize, GlyphSize});
    Draw(c);
    List.AddMasked(&glyph, Key);
}
} // namespace

TImageList* MakeReportGlyphs(TComponent* Owner) {
    auto* list = new TImageList(Owner);
    list->SetName("ImageList1");
    list->SetSize(GlyphSize, GlyphSize);
    // A glyph's index is its place in this sequence, so it has to follow TReportGlyph.
    AddGlyph(*list, DrawSave);
    AddGlyph(*list, DrawPrint);
    AddGlyph(*list, DrawEditTest);
    AddGlyph(*list, DrawDeleteTest);
    return list;
}
