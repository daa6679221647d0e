// The canvas's own logic over its primitives: pen position, shapes, text
// measured and placed by character advances, text layout for DrawText
// (an ampersand underlining the character it marks), edges, bitmaps,
// resolution, and the origin and clip it keeps.
#include "platform/canvas/Graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/canvas/FontLines.h"
#include "platform/canvas/TextPlacement.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
// Texts up to this many characters are measured without the heap.
constexpr std::size_t ShortText = 256;

// Room for N values: on the stack for short texts.
template <typename T> class TScratch {
public:
    // N is compared with the fixed array's size, so 256 values still fit on the stack and 257 go
    // to the heap. The array is left uninitialised, so callers must write a value before they read
    // it.
    explicit TScratch(std::size_t N) {
        if (N > FLocal.size()) FHeap.resize(N);
    }
    // An empty heap vector means the local array is in use. The pointer stays good only while this
    // object lives.
    T* Data() { return FHeap.empty() ? FLocal.data() : FHeap.data(); }

private:
    std::array<T, ShortText> FLocal;
    std::vector<T> FHeap;
};

// CP1251 text as UTF-16: one unit for every byte.
class TWideText {
public:
    // One byte becomes exactly one unit, so an index into the CP1251 string is also an index into
    // the UTF-16 text. DrawText relies on that when it passes positions found by StripHotkey to
    // UnderlineMarked.
    explicit TWideText(const AnsiString& Text) : FUnits(Text.size()), FSize(Text.size()) {
        char16_t* out = FUnits.Data();
        for (std::size_t i = 0; i < FSize; ++i)
            out[i] = Cp1251ToUnicode(static_cast<unsigned char>(Text[i]));
    }
    // The view points into this object's own buffer. A temporary passed straight to a call lasts
    // until that call ends; a view kept longer would dangle.
    operator std::u16string_view() { return {FUnits.Data(), FSize}; }

private:
    TScratch<char16_t> FUnits;
    std::size_t FSize;
};

bool IsLowSurrogate(char16_t C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}
} // namespace

// Marked receives positions in the stripped text, not in the source. "A&&B &C" gives "A&B C" with
// Marked = {4}: the doubled ampersand yields one plain '&', and the single one vanishes and marks
// the C. A lone ampersand at the very end is dropped and marks nothing.
AnsiString StripHotkey(const AnsiString& Text, std::vector<std::size_t>& Marked) {
    AnsiString out;
    Marked.clear();
    bool marks = false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '&') {
            // The pair is tested before the single mark, and both characters are consumed here. In
            // "&&&X" the first two give '&' and the third marks X.
            if (i + 1 < Text.size() && Text[i + 1] == '&') {
                out += '&', ++i;
                continue;
            }
            marks = true;
            continue;
        }
        if (marks) Marked.push_back(out.size());
        marks = false;
        out += Text[i];
    }
    return out;
}

AnsiString StripHotkey(const AnsiString& Text) {
    std::vector<std::size_t> marked;
    return StripHotkey(Text, marked);
}

// A resolution of zero or less falls back to ScreenPixelsPerInch, which keeps the divisor in
// SetPixelsPerInch positive. The font is given the value after that choice.
TCanvas::TCanvas(int PixelsPerInch)
    : FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()),
      FPixelsPerInch(PixelsPerInch > 0 ? PixelsPerInch : ScreenPixelsPerInch) {
    FFont->SetPixelsPerInch(FPixelsPerInch);
}

TCanvas::~TCanvas() = default;

void TCanvas::MoveTo(int X, int Y) {
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y) {
    // A clear pen draws nothing, yet the position below still moves, so a chain of LineTo calls
    // keeps its shape whatever the pen style.
    if (FPen->Style() != TPenStyle::psClear) DoLine(FPenPos, {X, Y});
    FPenPos = {X, Y};
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
    if (Points.empty()) return;
    // The segments are drawn through MoveTo and LineTo, which move the pen, so its position is
    // saved here and put back at the end. A single point draws nothing.
    TPoint saved = FPenPos;
    MoveTo(Points[0].X, Points[0].Y);
    for (std::size_t i = 1; i < Points.size(); ++i)
        LineTo(Points[i].X, Points[i].Y);
    FPenPos = saved;
}

void TCanvas::FillRect(const TRect& R) {
    if (R.IsEmpty() || FBrush->Style() == TBrushStyle::bsClear) return;
    DoFillRect(R);
}

void TCanvas::FrameRect(const TRect& R) {
    if (R.IsEmpty()) return;
    // The frame is four strips one pixel thick, painted with the brush and not the pen. Right and
    // bottom are exclusive, hence the - 1 on those sides.
    FillRect({R.Left, R.Top, R.Right, R.Top + 1});
    FillRect({R.Left, R.Bottom - 1, R.Right, R.Bottom});
    FillRect({R.Left, R.Top, R.Left + 1, R.Bottom});
    FillRect({R.Right - 1, R.Top, R.Right, R.Bottom});
}

void TCanvas::Rectangle(int L, int T, int R, int B) {
    // Corners may come in either order; they are sorted before the size test, so only a truly
    // empty rectangle is dropped.
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (R - L < 1 || B - T < 1) return;
    DoRectangle({L, T, R, B});
}

void TCanvas::Ellipse(int L, int T, int R, int B) {
    if (R - L < 1 || B - T < 1) return;
    DoEllipse({L, T, R, B});
}

void TCanvas::RoundRect(int L, int T, int R, int B, int EllipseWidth, int EllipseHeight) {
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (R - L < 1 || B - T < 1) return;
    DoRoundRect({L, T, R, B}, std::max(0, EllipseWidth), std::max(0, EllipseHeight));
}

void TCanvasPath::LineTo(double X, double Y) {
    // The first point of an empty path becomes a Move, so a path built from LineTo calls alone
    // still has a starting point.
    FElements.push_back({FElements.empty() ? TKind::Move : TKind::Line, X, Y});
}

// One curve is stored as three consecutive Curve elements: two control points, then the end point.
// On an empty path the first control point also serves as the start.
void TCanvasPath::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    if (FElements.empty()) FElements.push_back({TKind::Move, X1, Y1});
    FElements.push_back({TKind::Curve, X1, Y1});
    FElements.push_back({TKind::Curve, X2, Y2});
    FElements.push_back({TKind::Curve, X3, Y3});
}

void TCanvasPath::Close() {
    // A second Close in a row is ignored. The element repeats the coordinates of the last point,
    // not of the start of the figure; DoPath remembers the start itself.
    if (!FElements.empty() && FElements.back().Kind != TKind::Close)
        FElements.push_back({TKind::Close, FElements.back().X, FElements.back().Y});
}

// Control points count too, so the box may be larger than the curve drawn. Pen width is not
// included.
TRect TCanvasPath::Bounds() const {
    if (FElements.empty()) return {};
    double l = FElements[0].X, t = FElements[0].Y, r = l, b = t;
    for (const TElement& e : FElements) {
        l = std::min(l, e.X), t = std::min(t, e.Y);
        r = std::max(r, e.X), b = std::max(b, e.Y);
    }
    // Clamping comes before the conversion because a double outside the range of int has no
    // defined result. The limit also leaves room for the + 1 below.
    auto whole = [](double V) { return int(std::clamp(V, -1e9, 1e9)); };
    // Rounding goes outwards, and 1 is added because right and bottom are exclusive: x from 0.2 to
    // 10.5 gives Left 0 and Right 12.
    return {whole(std::floor(l)), whole(std::floor(t)), whole(std::ceil(r)) + 1, whole(std::ceil(b)) + 1};
}

void TCanvas::DrawPath(const TCanvasPath& Path, bool Fill, bool Stroke) {
    if (Path.Empty()) return;
    // A clear brush still fills when it carries a bitmap.
    Fill = Fill && (FBrush->Style() != TBrushStyle::bsClear || FBrush->Bitmap());
    Stroke = Stroke && FPen->Style() != TPenStyle::psClear;
    if (Fill || Stroke) DoPath(Path, Fill, Stroke);
}

// This body only strokes, ignoring the fill flag, and joins the points of a curve with straight
// segments, control points included.
void TCanvas::DoPath(const TCanvasPath& Path, bool, bool Stroke) {
    if (!Stroke) return;
    auto point = [](const TCanvasPath::TElement& E) {
        return TPoint{int(std::lround(std::clamp(E.X, -1e9, 1e9))),
                      int(std::lround(std::clamp(E.Y, -1e9, 1e9)))};
    };
    TPoint start, at;
    for (const TCanvasPath::TElement& e : Path.Elements()) {
        const TPoint p = point(e);
        switch (e.Kind) {
        case TCanvasPath::TKind::Move:
            start = at = p;
            break;
        case TCanvasPath::TKind::Close:
            // The closing line goes to the point of the last Move, not to the coordinates stored
            // in the Close element. Elements that follow continue from that start.
            if (at != start) DoLine(at, start);
            at = start;
            break;
        default:
            // Points that round to the same pixel produce no line.
            if (at != p) DoLine(at, p);
            at = p;
            break;
        }
    }
}

void TCanvas::SetPixelsPerInch(int Value) {
    if (Value <= 0 || Value == FPixelsPerInch) return;
    // The height is scaled by the ratio of the new resolution to the old, so FPixelsPerInch must
    // keep its old value until this is done. A height of -11 at 96 becomes -22 at 192.
    FFont->SetHeight(MulDiv(FFont->Height(), Value, FPixelsPerInch));
    FFont->SetPixelsPerInch(Value);
    FPixelsPerInch = Value;
}

// Fills Out with one advance per unit of Text, in logical order, and returns their sum. Out must
// have room for Text.size() values; empty text leaves it untouched. With a character extra of 2, a
// surrogate pair measured as 10 and 0 becomes 12 and 0.
int TCanvas::Advances(std::u16string_view Text, int* Out) {
    if (Text.empty()) return 0;
    // Joined Arabic letters are measured in the forms they are drawn in.
    std::u16string shaped;
    const bool joined = TextNeedsPlacement(Text) && ShapeText(Text, shaped);
    DoCharAdvances(joined ? std::u16string_view(shaped) : Text, Out);
    int sum = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // This cell was swallowed by a ligature. It gets no width and no character extra, matching
        // DrawPlaced, which leaves it out of the drawn text.
        if (joined && shaped[i] == EmptyCell && Text[i] != EmptyCell) {
            Out[i] = 0;
            continue;
        }
        // The second unit of a pair belongs to the character before it.
        if (FCharacterExtra != 0 && !IsLowSurrogate(Text[i])) Out[i] += FCharacterExtra;
        sum += Out[i];
    }
    return sum;
}

int TCanvas::DrawTextAt(int X, int Y, std::u16string_view Text, const TRect* Clip) {
    TScratch<int> advances(Text.size());
    // The same advances serve for measuring and drawing, so the returned width agrees with where
    // the glyphs are put.
    int width = Advances(Text, advances.Data());
    DrawPlaced(X, Y, Text, advances.Data(), Clip);
    return width;
}

void TCanvas::DrawPlaced(int X, int Y, std::u16string_view Text, const int* Advances, const TRect* Clip) {
    const bool rightToLeft = FTextAlign & TA_RTLREADING;
    // Plain left-to-right text skips shaping and reordering. The reading flag alone forces the
    // long way, since it changes the order even of text that needs no placement otherwise.
    if (Text.empty() || (!rightToLeft && !TextNeedsPlacement(Text))) {
        DoText(X, Y, Text, Advances, Clip);
        return;
    }
    std::u16string shaped;
    ShapeText(Text, shaped);
    std::vector<int> order;
    std::vector<uint8_t> levels;
    DisplayOrder(Text, rightToLeft, order, levels);
    std::u16string visual;
    std::vector<int> advances;
    visual.reserve(Text.size());
    advances.reserve(Text.size());
    // Each p is the logical index of the character at the next place from the left. Text and
    // advances are picked by it together, so order {2, 1, 0} turns advances {5, 6, 7} into {7, 6,
    // 5}.
    for (int p : order) {
        const std::size_t i = std::size_t(p);
        // A cell a ligature took over draws nothing and takes no room.
        if (shaped[i] == EmptyCell && Text[i] != EmptyCell) continue;
        // An odd level means the character runs right to left, where brackets and the like are
        // drawn mirrored.
        visual += levels[i] & 1 ? MirroredChar(shaped[i]) : shaped[i];
        advances.push_back(Advances[i]);
    }
    DoText(X, Y, visual, advances.data(), Clip);
}

// X and Y must be those the text was drawn with. Marked holds logical indices, each below the
// length of Text.
void TCanvas::UnderlineMarked(int X, int Y, std::u16string_view Text, const std::vector<std::size_t>& Marked,
                              const TRect* Clip) {
    TTextPlacement placement;
    CharacterPlacement(Text, placement);
    std::vector<int> left(Text.size(), X);
    int x = X;
    // The walk goes in visual order but stores by logical index. With X = 100, order {1, 0} and
    // advances {5, 7}, character 1 starts at 100 and character 0 at 107.
    for (int p : placement.Order) {
        left[std::size_t(p)] = x;
        x += placement.Advances[std::size_t(p)];
    }
    // The line of the font's own underline; a font that tells none gets a
    // line of a pixel just below the baseline.
    TFontLineMetrics lines;
    int below = 1, thickness = 1;
    if (GetFontLineMetrics(*FFont, lines)) {
        // The font's position is negative below the baseline while Y grows downwards, so it is
        // negated: -2 becomes 2 pixels below. Both values are kept at 1 or more so the line stays
        // visible and clear of the baseline.
        below = std::max(1, -lines.UnderlinePosition);
        thickness = std::max(1, lines.UnderlineThickness);
    }
    const int top = Y + TextMetrics().tmAscent + below;
    const TColor color = FBrush->Color();
    const TBrushStyle style = FBrush->Style();
    TScopeGuard restore([&] {
        FBrush->SetColor(color);
        FBrush->SetStyle(style);
    });
    // FillRect paints nothing with a clear brush, so the style is made solid for the underline.
    FBrush->SetStyle(TBrushStyle::bsSolid);
    FBrush->SetColor(FFont->Color());
    for (std::size_t i : Marked) {
        TRect line{left[i], top, left[i] + placement.Advances[i], top + thickness};
        // A mark wholly outside the clip leaves an empty rectangle, which FillRect skips.
        if (Clip) IntersectRect(line, line, *Clip);
        FillRect(line);
    }
}

// Advances and RightToLeft are indexed by logical position, while Order lists logical positions
// from left to right.
void TCanvas::CharacterPlacement(std::u16string_view Text, TTextPlacement& Placement) {
    const std::size_t n = Text.size();
    Placement.Advances.assign(n, 0);
    Placement.Width = Advances(Text, Placement.Advances.data());
    std::vector<uint8_t> levels;
    DisplayOrder(Text, FTextAlign & TA_RTLREADING, Placement.Order, levels);
    Placement.RightToLeft.assign(n, false);
    for (std::size_t i = 0; i < n; ++i)
        Placement.RightToLeft[i] = levels[i] & 1;
}

void TCanvas::TextOut(int X, int Y, const AnsiString& Text) {
    FPenPos = {X + DrawTextAt(X, Y, TWideText(Text), nullptr), Y};
}

void TCanvas::TextOut(int X, int Y, const WideString& Text) {
    FPenPos = {X + DrawTextAt(X, Y, Text, nullptr), Y};
}

// The caller's advances are used as given, without the character extra, and there must be one for
// every unit of Text.
void TCanvas::TextOut(int X, int Y, const WideString& Text, const int* Advances) {
    int width = 0;
    for (std::size_t i = 0; i < Text.size(); ++i)
        width += Advances[i];
    DrawPlaced(X, Y, Text, Advances, nullptr);
    FPenPos = {X + width, Y};
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const AnsiString& Text) {
    // Unlike TextOut, drawing into a rectangle leaves the pen position alone.
    DrawTextAt(X, Y, TWideText(Text), &R);
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const WideString& Text) {
    DrawTextAt(X, Y, Text, &R);
}

TSize TCanvas::TextExtent(const AnsiString& Text) {
    TWideText wide(Text);
    TScratch<int> advances(Text.size());
    // The height comes from the font, not the characters, so empty text measures zero wide but a
    // full line high.
    return {Advances(wide, advances.Data()), TextMetrics().tmHeight};
}

TSize TCanvas::TextExtent(const WideString& Text) {
    TScratch<int> advances(Text.size());
    return {Advances(Text, advances.Data()), TextMetrics().tmHeight};
}

std::vector<int> TCanvas::CharAdvances(const AnsiString& Text) {
    std::vector<int> out(Text.size());
    Advances(TWideText(Text), out.data());
    return out;
}

std::vector<int> TCanvas::CharAdvances(const WideString& Text) {
    std::vector<int> out(Text.size());
    Advances(Text, out.data());
    return out;
}

int TCanvas::CharAdvances(std::u16string_view Text, int* Out) {
    return Advances(Text, Out);
}

TSize TCanvas::TextExtentEx(const AnsiString& Text, int MaxWidth, int& Fit, std::vector<int>* Extents) {
    return TextExtentEx(AnsiToWide(Text), MaxWidth, Fit, Extents);
}

// The advances are turned into running totals in place. For {5, 6, 7} and a MaxWidth of 12 the
// extents are {5, 11, 18}, Fit is 2 and the returned width is 18, the whole text and not only the
// part that fits.
TSize TCanvas::TextExtentEx(const WideString& Text, int MaxWidth, int& Fit, std::vector<int>* Extents) {
    std::vector<int> local;
    std::vector<int>& extents = Extents ? *Extents : local;
    extents.resize(Text.size());
    Advances(Text, extents.data());
    Fit = 0;
    int x = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        x += extents[i];
        extents[i] = x;
        // Fit grows only while every earlier character fitted, so it counts an unbroken run from
        // the start even if a later total drops back under the limit.
        if (x <= MaxWidth && Fit == int(i)) ++Fit;
    }
    return {x, TextMetrics().tmHeight};
}

TTextMetric TCanvas::TextMetrics() {
    return DoTextMetrics();
}

int TCanvas::DrawText(const AnsiString& Text, TRect& R, unsigned Format) {
    std::vector<AnsiString> lines;
    if (Format & DT_SINGLELINE) {
        lines.push_back(Text);
    } else {
        std::size_t start = 0;
        // The loop yields at least one line, even for empty text, and a trailing newline adds an
        // empty one: "a\r\nb\n" gives "a", "b" and "", three lines of height.
        while (true) {
            std::size_t nl = Text.find('\n', start);
            AnsiString line = Text.substr(start, nl == AnsiString::npos ? AnsiString::npos : nl - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            if (nl == AnsiString::npos) break;
            start = nl + 1;
        }
    }
    // Each line as shown, with the characters its ampersands mark.
    std::vector<std::vector<std::size_t>> marked(lines.size());
    // Ampersands are removed before measuring, so they add nothing to the widths used for layout
    // and DT_CALCRECT.
    if (!(Format & DT_NOPREFIX))
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i] = StripHotkey(lines[i], marked[i]);
    int lineHeight = TextExtent("Wg").cy;
    int width = 0;
    for (auto& l : lines)
        width = std::max(width, TextExtent(l).cx);
    int height = lineHeight * int(lines.size());
    // Only the right and bottom edges change, and nothing is drawn.
    if (Format & DT_CALCRECT) {
        R.Right = R.Left + width;
        R.Bottom = R.Top + height;
        return height;
    }
    int y = R.Top;
    // Vertical alignment applies to single-line text only; several lines start at the top. A
    // 16-pixel line centred in a height of 30 starts 7 below R.Top.
    if (Format & DT_SINGLELINE) {
        if (Format & DT_VCENTER)
            y = R.Top + (R.Height() - lineHeight) / 2;
        else if (Format & DT_BOTTOM)
            y = R.Bottom - lineHeight;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int w = TextExtent(lines[i]).cx;
        int x = R.Left;
        // Centring wins when both flags are set. A line wider than R starts to the left of it and
        // is cut by the clip unless DT_NOCLIP is given.
        if (Format & DT_CENTER)
            x = R.Left + (R.Width() - w) / 2;
        else if (Format & DT_RIGHT)
            x = R.Right - w;
        const TRect* clip = (Format & DT_NOCLIP) ? nullptr : &R;
        // The wide text is a named object because both calls below view its buffer.
        TWideText line(lines[i]);
        DrawTextAt(x, y, line, clip);
        if (!marked[i].empty()) UnderlineMarked(x, y, line, marked[i], clip);
        y += lineHeight;
    }
    return height;
}

void TCanvas::Draw(int X, int Y, TBitmap* Bitmap) {
    if (!Bitmap || Bitmap->Empty()) return;
    TRect all{0, 0, Bitmap->Width(), Bitmap->Height()};
    DoDrawBitmap(Bounds(X, Y, all.Right, all.Bottom), Bitmap, all,
                 Bitmap->Transparent ? Bitmap->TransparentColor() : clNone);
}

void TCanvas::StretchDraw(const TRect& Dest, TBitmap* Bitmap) {
    if (!Bitmap || Bitmap->Empty() || Dest.IsEmpty()) return;
    DoDrawBitmap(Dest, Bitmap, {0, 0, Bitmap->Width(), Bitmap->Height()},
                 Bitmap->Transparent ? Bitmap->TransparentColor() : clNone);
}

// The transparent colour is the caller's; the bitmap's own Transparent setting is not consulted
// here.
void TCanvas::DrawBitmapPart(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Transparent) {
    if (!Bitmap || Bitmap->Empty() || Dest.IsEmpty() || Source.IsEmpty()) return;
    DoDrawBitmap(Dest, Bitmap, Source, Transparent);
}

void TCanvas::DrawFocusRect(const TRect& R) {
    if (!R.IsEmpty()) DoFocusRect(R);
}

void TCanvas::DrawEdge(TRect& R, unsigned Edge, unsigned Flags) {
    // Outer ring first, then the inner one, each side in its light or dark
    // colour. Soft edges swap the rings' top-left colours, so that the
    // brightest (raised) or darkest (sunken) line lies outside; flat and
    // mono edges draw each ring in one colour all round.
    struct TRing {
        unsigned Raised, Sunken;
        TColor Light, Dark, SunkLight, SunkDark, SoftLight, SoftDark, Flat, Mono;
    };
    const TRing rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, cl3DLight, cl3DDkShadow, clBtnHighlight,
                             clBtnShadow, clBtnHighlight, cl3DDkShadow, clBtnShadow, clWindowFrame},
                            {BDR_RAISEDINNER, BDR_SUNKENINNER, clBtnHighlight, clBtnShadow, cl3DLight,
                             cl3DDkShadow, cl3DLight, clBtnShadow, clBtnFace, clWindow}};
    TRect r = R;
    TColor savedBrush = FBrush->Color();
    TBrushStyle savedStyle = FBrush->Style();
    for (const TRing& ring : rings) {
        bool raised = Edge & ring.Raised, sunken = Edge & ring.Sunken;
        // An absent ring takes no room, so an inner ring alone is drawn right at the edge of R.
        if (!raised && !sunken) continue;
        TColor topLeft = raised ? ring.Light : ring.SunkDark;
        TColor bottomRight = raised ? ring.Dark : ring.SunkLight;
        if (Flags & BF_SOFT) topLeft = raised ? ring.SoftLight : ring.SoftDark;
        // Mono wins over flat, and both override the soft colour chosen just above.
        if (Flags & (BF_FLAT | BF_MONO)) topLeft = bottomRight = Flags & BF_MONO ? ring.Mono : ring.Flat;
        FBrush->SetColor(topLeft);
        if (Flags & BF_LEFT) FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
        if (Flags & BF_TOP) FillRect({r.Left, r.Top, r.Right, r.Top + 1});
        // Right and bottom are painted after left and top, so the corners they share take the
        // bottom-right colour.
        FBrush->SetColor(bottomRight);
        if (Flags & BF_RIGHT) FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
        if (Flags & BF_BOTTOM) FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
        // Only the requested sides move inwards. With both rings and all four sides, a 10 by 10
        // rectangle leaves 2..8 each way for the middle fill and for BF_ADJUST.
        if (Flags & BF_LEFT) ++r.Left;
        if (Flags & BF_TOP) ++r.Top;
        if (Flags & BF_RIGHT) --r.Right;
        if (Flags & BF_BOTTOM) --r.Bottom;
    }
    if (Flags & BF_MIDDLE) {
        FBrush->SetColor(clBtnFace);
        FillRect(r);
    }
    FBrush->SetColor(savedBrush);
    FBrush->SetStyle(savedStyle);
    if (Flags & BF_ADJUST) R = r;
}

// No pixel is read here: clNone is the answer for every point.
TColor TCanvas::Pixel(int, int) {
    return clNone;
}
void TCanvas::SetPixel(int, int, TColor) {}

// The shift is given in logical units and added in device units. With a window of 100 and a
// viewport of 200, DX = 5 moves the origin by 10. A later SetScale does not rescale the origin.
void TCanvas::MoveOrigin(int DX, int DY) {
    FOrigin.X += MulDiv(DX, FScale.Viewport.cx, FScale.Window.cx);
    FOrigin.Y += MulDiv(DY, FScale.Viewport.cy, FScale.Window.cy);
}

void TCanvas::SetScale(TSize Window, TSize Viewport) {
    // All four extents must be positive, as each serves as a divisor in ToDevice or ClipRect;
    // otherwise the scale returns to its default.
    if (Window.cx <= 0 || Window.cy <= 0 || Viewport.cx <= 0 || Viewport.cy <= 0)
        FScale = {};
    else
        FScale = {Window, Viewport};
}

TPoint TCanvas::ToDevice(int X, int Y) const {
    return {FOrigin.X + MulDiv(X, FScale.Viewport.cx, FScale.Window.cx),
            FOrigin.Y + MulDiv(Y, FScale.Viewport.cy, FScale.Window.cy)};
}

// The clip is kept in device units, so later changes of origin or scale do not move it. Repeated
// calls can only narrow it; ResetClip or RestoreState widens it again.
void TCanvas::IntersectClipRect(const TRect& R) {
    TPoint topLeft = ToDevice(R.Left, R.Top), bottomRight = ToDevice(R.Right, R.Bottom);
    TRect device{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
    if (FClip) {
        TRect both;
        IntersectRect(both, *FClip, device);
        FClip = both;
    } else {
        FClip = device;
    }
}

void TCanvas::ResetClip() {
    // No clip at all differs from an empty clip rectangle, which lets nothing through.
    FClip.reset();
}

std::optional<TRect> TCanvas::ClipRect() const {
    if (!FClip) return std::nullopt;
    TRect r = *FClip;
    // This undoes ToDevice in reverse order, origin first and then scale: with origin 10, window
    // 100 and viewport 200, a device edge at 30 becomes 20 and then 10.
    OffsetRect(r, -FOrigin.X, -FOrigin.Y);
    if (!Scaled()) return r;
    return TRect{MulDiv(r.Left, FScale.Window.cx, FScale.Viewport.cx),
                 MulDiv(r.Top, FScale.Window.cy, FScale.Viewport.cy),
                 MulDiv(r.Right, FScale.Window.cx, FScale.Viewport.cx),
                 MulDiv(r.Bottom, FScale.Window.cy, FScale.Viewport.cy)};
}

void TCanvas::SaveState() {
    // Only origin, clip and scale are saved. Pen, brush, font and pen position are not, so callers
    // restore those themselves.
    FStates.push_back({FOrigin, FClip, FScale});
}

void TCanvas::RestoreState() {
    // A restore without a matching save changes nothing. Nested saves come back last first.
    if (FStates.empty()) return;
    FOrigin = FStates.back().Origin;
    FClip = FStates.back().Clip;
    FScale = FStates.back().Scale;
    FStates.pop_back();
}
