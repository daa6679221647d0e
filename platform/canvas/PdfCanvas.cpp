// The PDF canvas's document and pages, its clip and colours, and its
// shapes and pictures.
#include <QImage>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/canvas/PdfCanvas_p.h"

namespace {
// Dash patterns in pen widths, as the Qt canvas draws them.
const char* DashPattern(TPenStyle Style) {
    switch (Style) {
    case TPenStyle::psDot:
        return "1 1";
    case TPenStyle::psDash:
        return "6 2";
    case TPenStyle::psDashDot:
        return "6 2 1 2";
    case TPenStyle::psDashDotDot:
        return "6 2 1 2 1 2";
    // A null pattern means an unbroken line. UsePen turns away psClear before it asks, so the
    // clear style does not arrive here from there.
    default:
        return nullptr;
    }
}

// Bezier control points of a quarter ellipse, as a share of its radius.
constexpr double Kappa = 0.5522847498;
// The spacing of hatch lines in device pixels, as the toolkit's patterns.
constexpr int HatchStep = 8;

// Writes the colour as three shares of 1 followed by the operator, so a component of 128 comes out
// as 0.502. Op picks what the colour is for: "RG" sets the stroke colour and "rg" the fill colour.
// The callers keep d.Stroke and d.Fill in step; nothing is remembered here.
void PutColor(std::string& Out, TColor Color, const char* Op) {
    const TColor rgb = ColorToRGB(Color);
    PdfPut(Out, GetRValue(rgb) / 255.0);
    PdfPut(Out, GetGValue(rgb) / 255.0);
    PdfPut(Out, GetBValue(rgb) / 255.0);
    Out += Op;
    Out += '\n';
}

// Starts at the rightmost point and goes round in four curves by way of the bottom, the left and
// the top, y growing downwards. The path is closed but not painted, so the caller can fill it and
// then stroke the same text. For L = 0 and R = 100, cx and rx are 50 and the control points lie
// 27.614 from the centre line.
void PutEllipse(std::string& Out, double L, double T, double R, double B) {
    const double cx = (L + R) / 2, cy = (T + B) / 2, rx = (R - L) / 2, ry = (B - T) / 2;
    const double kx = rx * Kappa, ky = ry * Kappa;
    auto pt = [&](double X, double Y) {
        PdfPut(Out, X);
        PdfPut(Out, Y);
    };
    pt(cx + rx, cy);
    Out += "m ";
    pt(cx + rx, cy + ky), pt(cx + kx, cy + ry), pt(cx, cy + ry);
    Out += "c ";
    pt(cx - kx, cy + ry), pt(cx - rx, cy + ky), pt(cx - rx, cy);
    Out += "c ";
    pt(cx - rx, cy - ky), pt(cx - kx, cy - ry), pt(cx, cy - ry);
    Out += "c ";
    pt(cx + kx, cy - ry), pt(cx + rx, cy - ky), pt(cx + rx, cy);
    Out += "c h\n";
}

// Appends a closed, unpainted outline, clockwise from the left end of the top edge. Radii are cut
// to half the side, so two corners at most meet and do not overlap; a radius of zero or less in
// either direction gives a plain rectangle.
void PutRoundRect(std::string& Out, double L, double T, double R, double B, double Rx, double Ry) {
    Rx = std::min(Rx, (R - L) / 2);
    Ry = std::min(Ry, (B - T) / 2);
    if (Rx <= 0 || Ry <= 0) {
        PdfPut(Out, L), PdfPut(Out, T), PdfPut(Out, R - L), PdfPut(Out, B - T);
        Out += "re\n";
        return;
    }
    // These are distances from the corner, not from the centre of the arc: with Rx = 10, kx is
    // 4.477, so the first control point of the top right corner sits at R - 4.477.
    const double kx = Rx * (1 - Kappa), ky = Ry * (1 - Kappa);
    auto pt = [&](double X, double Y) {
        PdfPut(Out, X);
        PdfPut(Out, Y);
    };
    pt(L + Rx, T), Out += "m ";
    pt(R - Rx, T), Out += "l ";
    pt(R - kx, T), pt(R, T + ky), pt(R, T + Ry), Out += "c ";
    pt(R, B - Ry), Out += "l ";
    pt(R, B - ky), pt(R - kx, B), pt(R - Rx, B), Out += "c ";
    pt(L + Rx, B), Out += "l ";
    pt(L + kx, B), pt(L, B - ky), pt(L, B - Ry), Out += "c ";
    pt(L, T + Ry), Out += "l ";
    pt(L, T + ky), pt(L + kx, T), pt(L + Rx, T), Out += "c h\n";
}
} // namespace

// Writes a number and a trailing space, so operands and operators can be appended one after the
// other without further separators. For -1.25, milli is -1250: the sign goes out first, then 1,
// then the fraction 250 without its last zero, giving "-1.25 ". The value times 1000 has to fit a
// long long.
void PdfPut(std::string& Out, double V) {
    // Thousandths of a device pixel are finer than any printer: written by
    // hand, as formatting through the C library costs a text run its time.
    long long milli = std::llround(V * 1000);
    // The sign is taken after rounding, so -0.0002 becomes a plain 0 and not "-0".
    if (milli < 0) {
        Out += '-';
        milli = -milli;
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, milli / 1000).ptr;
    Out.append(digits, end);
    // A whole number gets no decimal point. Since frac is not zero here, one of the three digits
    // is not '0', and the loop that drops trailing zeros stops before n reaches 0.
    if (int frac = int(milli % 1000); frac != 0) {
        char tail[4] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10), 0};
        std::size_t n = 3;
        while (tail[n - 1] == '0')
            --n;
        Out += '.';
        Out.append(tail, n);
    }
    Out += ' ';
}

TPdfCanvas::TPdfCanvas(int PixelsPerInch)
    : TCanvas(PixelsPerInch), FImpl(std::make_unique<TImpl>(PixelsPerInch)) {}

TPdfCanvas::~TPdfCanvas() = default;

void TPdfCanvas::BeginDocument(TPdfDocument* Document, double WidthPt, double HeightPt) {
    TImpl& d = *FImpl;
    d.Document = Document;
    d.WidthPt = WidthPt;
    d.HeightPt = HeightPt;
    // Images and Patterns hold object numbers that mean something in one document alone, so they
    // must be emptied before another is drawn. The packed pictures and their sums are left in
    // place: they go by pixels and compression level, and can serve the next document too.
    d.Page.clear();
    d.PageStarted = false;
    d.Images.clear();
    d.Patterns.clear();
    d.PendingStreams.clear();
    d.NextResource = 0;
    d.ForgetDocumentFonts();
}

// Drawing methods get their buffer here before they write anything. The first call on a page
// writes the transform, and a call that finds another clip than the one in force switches to it.
// Text appended to the result therefore lands in the right space and under the right clip. The
// buffer is emptied by EndPage.
std::string* TPdfCanvas::Content(const std::optional<TRect>& Extra) {
    TImpl& d = *FImpl;
    if (!d.Document) return nullptr;
    if (!d.PageStarted) {
        d.PageStarted = true;
        d.Page.clear();
        d.ResetPageState();
        // Device pixels from the top-left, as the canvas draws.
        const double scale = double(PointsPerInch) / PixelsPerInch();
        // PDF puts the origin at the bottom left with y upwards. The matrix scales pixels to
        // points, flips y and moves the origin to the top: at 96 pixels an inch the scale is 0.75,
        // so y = 0 lands at HeightPt and y = 100 lies 75 points below it.
        PdfPut(d.Page, scale);
        d.Page += "0 0 ";
        PdfPut(d.Page, -scale);
        d.Page += "0 ";
        PdfPut(d.Page, d.HeightPt);
        d.Page += "cm\n";
        // Cosmetic lines are a device pixel; flat caps, as the Qt canvas.
        d.Page += "0 J 0 j\n";
    }
    std::optional<TRect> clip = FClip;
    if (Extra) {
        if (clip) {
            TRect both;
            // When the two clips do not meet, an empty rectangle takes their place. Leaving the
            // clip unset would let the drawing show everywhere.
            if (!IntersectRect(both, *clip, *Extra))
                both = TRect{Extra->Left, Extra->Top, Extra->Left, Extra->Top};
            clip = both;
        } else {
            clip = Extra;
        }
    }
    // A PDF clip can be narrowed but not widened, so a change of clip first goes back with Q to
    // the state before the old one and then opens a new q. Q also takes back the colours, width
    // and dashes set since that q, which is why the remembered state is reset with it.
    if (clip != d.Clip) {
        if (d.ClipOpen) {
            d.Page += "Q\n";
            d.ResetPageState();
        }
        if (clip) {
            d.Page += "q ";
            PdfPut(d.Page, clip->Left);
            PdfPut(d.Page, clip->Top);
            PdfPut(d.Page, std::max(0, clip->Width()));
            PdfPut(d.Page, std::max(0, clip->Height()));
            d.Page += "re W n\n";
            d.ClipOpen = true;
            d.Clip = clip;
        }
    }
    return &d.Page;
}

// The origin is added in device pixels, after scaling: with a viewport of 200 over a window of 100
// and an origin of 30, logical 10 lands at 10 * 2 + 30 = 50. Neither window extent may be zero.
void TPdfCanvas::DeviceMap(double& Ox, double& Oy, double& Sx, double& Sy) const {
    Ox = FOrigin.X;
    Oy = FOrigin.Y;
    Sx = double(FScale.Viewport.cx) / FScale.Window.cx;
    Sy = double(FScale.Viewport.cy) / FScale.Window.cy;
}

void TPdfCanvas::EndPage() {
    TImpl& d = *FImpl;
    if (!d.Document) return;
    // This call also writes the page transform if nothing was drawn, and may open a clip, so it
    // has to come before the test of ClipOpen.
    Content(); // an empty page is a page too
    if (d.ClipOpen) d.Page += "Q\n";
    // Pictures and patterns were given their object numbers while the page was drawn, so the
    // content could already name them; their data goes into the document here, ahead of the page.
    for (TImpl::TPendingStream& stream : d.PendingStreams)
        d.Document->WritePackedStream(stream.Object, stream.Dict, stream.Data);
    d.PendingStreams.clear();
    d.Document->AddPage(d.WidthPt, d.HeightPt, d.Page);
    d.Page.clear();
    d.PageStarted = false;
}

void TPdfCanvas::EndDocument() {
    TImpl& d = *FImpl;
    if (!d.Document) return;
    // This ends a page without condition, and EndPage starts one if none is open. A caller that
    // has just called EndPage itself gets an empty page at the end. Fonts follow when no more text
    // can be drawn.
    EndPage();
    WriteFonts();
    d.Document = nullptr;
}

void TPdfCanvas::AbandonDocument() {
    // Without a document Content returns nullptr, so later drawing calls return without effect
    // until the next BeginDocument.
    FImpl->Document = nullptr;
    FImpl->PendingStreams.clear();
    FImpl->Page.clear();
    FImpl->PageStarted = false;
}

// Writes just those settings that differ from what the page already has, as remembered in Stroke,
// LineWidth and Dash. Anything else that writes them to the page must update these fields, or a
// later stroke will be drawn with the wrong pen. Call it before the path is begun: PDF allows no
// state operators between a path and its painting.
bool TPdfCanvas::UsePen(std::string& Out) {
    TImpl& d = *FImpl;
    if (Pen()->Style() == TPenStyle::psClear) return false;
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    // A one-pixel pen is a device pixel whatever the scale, as Qt's
    // cosmetic pen.
    const double width = Pen()->Width() <= 1 ? 1 : Pen()->Width() * std::sqrt(sx * sy);
    if (d.Stroke != Pen()->Color()) {
        PutColor(Out, Pen()->Color(), "RG");
        d.Stroke = Pen()->Color();
    }
    if (d.LineWidth != width) {
        PdfPut(Out, width);
        Out += "w\n";
        d.LineWidth = width;
    }
    // "[]0" is the unbroken line. Otherwise the pattern's lengths are multiplied by the device
    // width, so psDash at width 2 gives "[12 4 ]0"; strtod skips the blank before a number and
    // leaves p behind it, until the end of the string.
    std::string dash = "[]0";
    if (const char* pattern = DashPattern(Pen()->Style())) {
        dash = "[";
        const char* p = pattern;
        while (*p) {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            PdfPut(dash, v * width);
            p = end;
        }
        dash += "]0";
    }
    if (dash != d.Dash) {
        Out += dash + " d\n";
        d.Dash = dash;
    }
    return true;
}

// Path comes as separate text, so that colours can be written ahead of it and it can serve as a
// clip for hatches. Box is used for placing hatch lines and does not limit solid or bitmap fills.
// Content must have been called first, since d.Clip is taken as the clip in force.
void TPdfCanvas::FillWithBrush(std::string& Out, const std::string& Path, const TRect& Box, bool EvenOdd) {
    TImpl& d = *FImpl;
    const TBrushStyle style = Brush()->Style();
    // A bitmap wins over the style, so a clear brush that has one still paints.
    if (style == TBrushStyle::bsClear && !Brush()->Bitmap()) return;
    if (Brush()->Bitmap()) {
        double ox, oy, sx, sy;
        DeviceMap(ox, oy, sx, sy);
        // The result is 0 for a bitmap with no pixels, and the fill then goes on below as a solid
        // one in the brush's colour.
        if (const int pattern = PdfPatternObject(d, Brush()->Bitmap(), ox, oy, sx, sy, PixelsPerInch())) {
            Out += "/Pattern cs /P" + std::to_string(pattern) + " scn ";
            Out += Path;
            Out += EvenOdd ? "f*\n" : "f\n";
            // The fill colour space is now Pattern, so no plain colour is in force; forgetting it
            // makes the next solid fill write its "rg" again.
            d.Fill = clNone;
            return;
        }
    }
    if (d.Fill != Brush()->Color()) {
        PutColor(Out, Brush()->Color(), "rg");
        d.Fill = Brush()->Color();
    }
    if (style == TBrushStyle::bsSolid || Brush()->Bitmap()) {
        Out += Path;
        Out += EvenOdd ? "f*\n" : "f\n";
        return;
    }
    // Hatches: lines a device pixel wide at the pattern's spacing, inside
    // the shape, aligned to the page as the toolkit's patterns are.
    Out += "q ";
    Out += Path;
    Out += EvenOdd ? "W* n\n" : "W n\n";
    // The colour is set inside the q, so d.Stroke is not given the new value here: it would be out
    // of date after the Q.
    if (d.Stroke != Brush()->Color()) PutColor(Out, Brush()->Color(), "RG");
    Out += "1 w []0 d\n";
    auto line = [&](double X1, double Y1, double X2, double Y2) {
        PdfPut(Out, X1), PdfPut(Out, Y1), Out += "m ";
        PdfPut(Out, X2), PdfPut(Out, Y2), Out += "l\n";
    };
    // Lines beyond the page or the clip would show nothing: a shape far
    // larger than the page gets as many lines as the page holds.
    TRect box = Box;
    // The page in device pixels, rounded up so that a part of a pixel at the edge still counts:
    // 595 points at 600 pixels an inch is 4958.33, hence 4959.
    const TRect page{0, 0, int(std::ceil(d.WidthPt * PixelsPerInch() / PointsPerInch)),
                     int(std::ceil(d.HeightPt * PixelsPerInch() / PointsPerInch))};
    if (!IntersectRect(box, box, page) || (d.Clip && !IntersectRect(box, box, *d.Clip))) box = TRect{};
    const int l = box.Left - 1, t = box.Top - 1, r = box.Right + 1, b = box.Bottom + 1;
    // Rounds down to a multiple of HatchStep for negative values too, where % alone would round
    // towards zero: 13 gives 8, and -3 gives -8 instead of 0. Lines start from such multiples and
    // not from the shape's edge, so the hatches of neighbouring shapes join up.
    auto down = [](int V) { return V - ((V % HatchStep) + HatchStep) % HatchStep; };
    const bool horizontal = style == TBrushStyle::bsHorizontal || style == TBrushStyle::bsCross;
    const bool vertical = style == TBrushStyle::bsVertical || style == TBrushStyle::bsCross;
    const bool forward = style == TBrushStyle::bsFDiagonal || style == TBrushStyle::bsDiagCross;
    const bool backward = style == TBrushStyle::bsBDiagonal || style == TBrushStyle::bsDiagCross;

    // Width plus height is enough for a diagonal that starts on the top edge's line to run past
    // the far side of the box; the clip cuts off the rest.
    const int span = (r - l) + (b - t);
    // The lines pass half a cell from the page's corner.
    constexpr int half = HatchStep / 2;
    // With t = 13, down gives 8 and the first line is at 12.5. The added 0.5 centres a line one
    // pixel wide on its row, so it covers that row and not halves of two.
    if (horizontal)
        for (int y = down(t) + half; y <= b; y += HatchStep)
            line(l, y + 0.5, r, y + 0.5);
    if (vertical)
        for (int x = down(l) + half; x <= r; x += HatchStep)
            line(x + 0.5, t, x + 0.5, b);
    // Within the box x - y runs from l - b to r - t. For l = 0, t = 0, r = 16, b = 8 the span is
    // 24 and the first k is -8 + 4 = -4, a line from (-4, 0) to (20, 24).
    if (forward) // falling to the right: x - y constant
        for (int k = down(l - b) + half; k <= r - t; k += HatchStep)
            line(k + t, t, k + t + span, t + span);
    if (backward) // rising to the right: x + y constant
        for (int k = down(l + t) + half; k <= r + b + span; k += HatchStep)
            line(k - t, t, k - t - span, t + span);
    Out += "S Q\n";
    // Q gave back the colours and widths of before; the clip stays.
    d.Fill = d.Stroke = clNone;
    d.LineWidth = -1;
    d.Dash = "[]0";
}

// A line between equal points draws nothing, though Content has by then started the page.
void TPdfCanvas::DoLine(TPoint A, TPoint B) {
    std::string* out = Content();
    if (!out || A == B) return;
    if (!UsePen(*out)) return;
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    PdfPut(*out, ox + A.X * sx), PdfPut(*out, oy + A.Y * sy), *out += "m ";
    PdfPut(*out, ox + B.X * sx), PdfPut(*out, oy + B.Y * sy), *out += "l S\n";
}

void TPdfCanvas::DoFillRect(const TRect& R) {
    std::string* out = Content();
    if (!out || R.IsEmpty()) return;
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    std::string path;
    PdfPut(path, ox + R.Left * sx), PdfPut(path, oy + R.Top * sy);
    PdfPut(path, R.Width() * sx), PdfPut(path, R.Height() * sy);
    path += "re ";
    // The box is in whole device pixels with one added at the right and bottom, to make up for the
    // fraction int() cuts off: an edge at 20.4 gives 21.
    FillWithBrush(*out, path,
                  TRect{int(ox + R.Left * sx), int(oy + R.Top * sy), int(ox + R.Right * sx) + 1,
                        int(oy + R.Bottom * sy) + 1});
}

// Right and Bottom lie outside the shape. For 0, 0, 10, 10 the outline runs from 0 to 9 and the
// fill from 1 to 9; with a clear pen the fill runs from 0 to 9. The outline comes after the fill
// and so lies on top of it.
void TPdfCanvas::DoRectangle(const TRect& R) {
    std::string* out = Content();
    if (!out) return;
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    const bool pen = Pen()->Style() != TPenStyle::psClear;
    // The fill lies inside the outline, as on the Qt canvas.
    const TRect fill = pen ? TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}
                           : TRect{R.Left, R.Top, R.Right - 1, R.Bottom - 1};
    // With a pen, a rectangle two units wide or less has no inside left, and just its outline is
    // drawn.
    if (!fill.IsEmpty()) {
        std::string path;
        PdfPut(path, ox + fill.Left * sx), PdfPut(path, oy + fill.Top * sy);
        PdfPut(path, fill.Width() * sx), PdfPut(path, fill.Height() * sy);
        path += "re ";
        FillWithBrush(*out, path,
                      TRect{int(ox + fill.Left * sx), int(oy + fill.Top * sy), int(ox + fill.Right * sx) + 1,
                            int(oy + fill.Bottom * sy) + 1});
    }
    if (pen && UsePen(*out)) {
        PdfPut(*out, ox + R.Left * sx), PdfPut(*out, oy + R.Top * sy);
        PdfPut(*out, (R.Width() - 1) * sx), PdfPut(*out, (R.Height() - 1) * sy);
        *out += "re S\n";
    }
}

void TPdfCanvas::DoEllipse(const TRect& R) {
    std::string* out = Content();
    if (!out) return;
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    std::string path;
    const double l = ox + R.Left * sx, t = oy + R.Top * sy, r = ox + (R.Right - 1) * sx,
                 b = oy + (R.Bottom - 1) * sy;
    // One path text serves both the fill and the stroke. FillWithBrush uses it up with its
    // painting operator, so it is written again for the outline.
    PutEllipse(path, l, t, r, b);
    FillWithBrush(*out, path, TRect{int(l), int(t), int(r) + 1, int(b) + 1});
    if (UsePen(*out)) *out += path + "S\n";
}

void TPdfCanvas::DoRoundRect(const TRect& R, int EllipseWidth, int EllipseHeight) {
    std::string* out = Content();
    if (!out) return;
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    std::string path;
    const double l = ox + R.Left * sx, t = oy + R.Top * sy, r = ox + (R.Right - 1) * sx,
                 b = oy + (R.Bottom - 1) * sy;
    // EllipseWidth and EllipseHeight are whole diameters, halved here to radii and scaled: a width
    // of 20 at scale 2 gives a radius of 20 device pixels.
    PutRoundRect(path, l, t, r, b, EllipseWidth / 2.0 * sx, EllipseHeight / 2.0 * sy);
    FillWithBrush(*out, path, TRect{int(l), int(t), int(r) + 1, int(b) + 1});
    if (UsePen(*out)) *out += path + "S\n";
}

// Turns the elements into one device path while gathering their bounds, then fills and strokes it.
// Control points count towards the bounds too; a Bezier curve stays within the hull of its points,
// so the box cannot be too small for it.
void TPdfCanvas::DoPath(const TCanvasPath& Path, bool Fill, bool Stroke) {
    std::string* out = Content();
    if (!out) return;
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    std::string path;
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    auto pt = [&](const TCanvasPath::TElement& E) {
        const double x = ox + E.X * sx, y = oy + E.Y * sy;
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        PdfPut(path, x);
        PdfPut(path, y);
    };
    const auto& elements = Path.Elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const TCanvasPath::TElement& e = elements[i];
        switch (e.Kind) {
        case TCanvasPath::TKind::Move:
            pt(e), path += "m ";
            break;
        case TCanvasPath::TKind::Line:
            pt(e), path += "l ";
            break;
        case TCanvasPath::TKind::Curve:
            // A curve takes three elements in a row: two control points and the end point. The two
            // after this one are skipped by hand, and a curve with fewer left writes nothing.
            if (i + 2 < elements.size()) {
                pt(e), pt(elements[i + 1]), pt(elements[i + 2]), path += "c ";
                i += 2;
            }
            break;
        case TCanvasPath::TKind::Close:
            path += "h ";
            break;
        }
    }
    if (path.empty()) return;
    if (Fill) {
        // A path of nothing but Close elements leaves the bounds at their starting 1e300, which no
        // int can hold; the clamp keeps the conversion defined, with room for the 1 added to the
        // right and bottom.
        const auto whole = [](double V) { return int(std::clamp(V, -1e9, 1e9)); };
        FillWithBrush(*out, path, TRect{whole(l), whole(t), whole(r) + 1, whole(b) + 1}, !Path.Winding);
    }
    if (Stroke && UsePen(*out)) {
        // PDF's own numbers: cap 0 is flat, 1 round, 2 square; join 0 is mitred, 1 round, 2
        // bevelled.
        const int ends = Path.Ends == TPathEnds::peRound ? 1 : Path.Ends == TPathEnds::peSquare ? 2 : 0;
        const int join = Path.Join == TPathJoin::pjRound ? 1 : Path.Join == TPathJoin::pjBevel ? 2 : 0;
        std::string dashes;
        if (!Path.Dashes.empty()) {
            // As wide and long as asked whatever the scale: a one-pixel pen
            // is not a device pixel here.
            const double scale = std::sqrt(sx * sy);
            // The path's own dashes replace the pen's and are logical lengths, not multiples of
            // the width. A pen of 2 with dashes 3 and 1 at scale 2 gives "4 w [6 2 ]0 d ".
            PdfPut(dashes, std::max(Pen()->Width(), 1) * scale);
            dashes += "w [";
            bool drawn = false;
            for (std::size_t i = 0; i < Path.Dashes.size(); ++i) {
                double length = std::max(Path.Dashes[i], 0.0) * scale;
                // Some readers drop a dash of no length, which with round
                // or square ends is a dot.
                if (i % 2 == 0 && length == 0 && ends) length = 0.01;
                drawn = drawn || (i % 2 == 0 && length > 0);
                PdfPut(dashes, length);
            }
            dashes += "]0 d ";
            // Nothing but gaps draws nothing (and is no pattern to a reader).
            if (!drawn) return;
        }
        // The page's own ends, joins and dashes are flat, mitred and none:
        // others only for this outline.
        const bool own = ends || join || !dashes.empty();
        // UsePen has written its settings before this q, so they outlast the Q and match what is
        // remembered. Width, dashes, ends and joins set inside it end with the outline, and need
        // no record.
        if (own) *out += "q ";
        if (ends) *out += std::to_string(ends) + " J ";
        if (join) *out += std::to_string(join) + " j ";
        *out += dashes + path + "S\n";
        if (own) *out += "Q\n";
    }
}

void TPdfCanvas::DoFocusRect(const TRect& R) {
    // On paper the toolkit's inverting dots come out as white dots.
    std::string* out = Content();
    if (!out || R.IsEmpty()) return;
    TImpl& d = *FImpl;
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    *out += "1 1 1 RG 1 w [1 1]0 d ";
    // The operators above went straight to the page outside any q of their own, so the remembered
    // pen is brought in line with them; the next UsePen then sees what it has to change.
    d.Stroke = clWhite;
    d.LineWidth = 1;
    d.Dash = "[1 1]0";
    PdfPut(*out, ox + R.Left * sx), PdfPut(*out, oy + R.Top * sy);
    PdfPut(*out, (R.Width() - 1) * sx), PdfPut(*out, (R.Height() - 1) * sy);
    *out += "re S\n";
}

namespace {
// Two 64-bit sums of Size bytes, different enough that two pictures that
// differ never share both.
std::pair<uint64_t, uint64_t> PixelSum(const uchar* Data, std::size_t Size,
                                       std::pair<uint64_t, uint64_t> Sum) {
    // Sum carries on from earlier data, which lets a picture be summed row by row with the order
    // of the rows counting. Whole words go first and the rest byte by byte: a row of 12 bytes is
    // one word and four bytes. The shifts bring high bits down, as multiplying carries changes
    // upwards alone.
    auto [a, b] = Sum;
    std::size_t i = 0;
    for (; i + 8 <= Size; i += 8) {
        uint64_t word;
        // Copying the word avoids reading it through a pointer that may not be aligned for it.
        std::memcpy(&word, Data + i, 8);
        a = (a ^ word) * 0x100000001b3ull;
        a ^= a >> 29;
        b = (b + word) * 0x9e3779b97f4a7c15ull;
        b ^= b >> 32;
    }
    for (; i < Size; ++i) {
        a = (a ^ Data[i]) * 0x100000001b3ull;
        b = (b + Data[i]) * 0x9e3779b97f4a7c15ull;
    }
    return {a, b};
}

// 8 MiB of packed data, the limit PackedPicture keeps to by dropping the oldest pictures.
constexpr std::size_t KeptPackedBytes = 8 << 20;
constexpr std::size_t KeptPictureSums = 256;

using TImpl = TPdfCanvas::TImpl;

// The packed samples of Rgb, the picture Key names, for the document being
// drawn: kept ones when the same pixels were packed at its level before.
const TImpl::TPackedPicture& PackedPicture(TImpl& d, const QImage& Rgb, const TImpl::TImageKey& Key) {
    // Two lookups in a row: the image's key and part lead to a sum of its pixels, and the sum
    // leads to the packed data. Equal pixels in different images are thus packed once. The
    // returned reference points into the cache and may be gone after the next call, so its data
    // must be copied before then.
    const int level = d.Document->CompressionLevel();
    const bool hasAlpha = Rgb.format() == QImage::Format_ARGB32;
    const std::size_t w = std::size_t(Rgb.width()), h = std::size_t(Rgb.height());
    // The pixels' sum, once per image and part: an image that changes gets
    // a new key from the toolkit.
    const auto part = std::make_tuple(std::get<0>(Key), std::get<1>(Key), std::get<2>(Key), std::get<3>(Key),
                                      std::get<4>(Key));
    // The transparent colour is left out of this key, as it changes the picture's dictionary and
    // not its samples.
    auto known = d.PictureSums.find(part);
    TImpl::TPictureSum sum;
    if (known != d.PictureSums.end() && std::get<5>(known->second) == level) {
        sum = known->second;
    } else {
        std::pair<uint64_t, uint64_t> s{0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
        for (std::size_t y = 0; y < h; ++y)
            s = PixelSum(Rgb.constScanLine(int(y)), w * 4, s);
        // Size, alpha and level are part of the identity: a 2 x 8 and a 4 x 4 picture can have the
        // same bytes, and the packed data depends on the level.
        sum = {s.first, s.second, int(w), int(h), hasAlpha, level};
        // A full table is emptied outright; a lost sum costs another pass over the pixels, not
        // another packing.
        if (d.PictureSums.size() >= KeptPictureSums) d.PictureSums.clear();
        d.PictureSums[part] = sum;
    }
    if (auto it = d.PackedPictures.find(sum); it != d.PackedPictures.end()) return it->second;

    // Buffers kept from picture to picture: a chart's pixels would
    // otherwise be fresh memory from the system every time.
    std::string& pixels = d.Pixels;
    std::string& alpha = d.Alpha;
    pixels.resize(w * h * 3);
    if (hasAlpha) alpha.resize(w * h);
    bool translucent = false;
    char* to = pixels.data();
    for (std::size_t y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(Rgb.constScanLine(int(y)));
        for (std::size_t x = 0; x < w; ++x) {
            const QRgb p = line[x];
            *to++ = char(qRed(p));
            *to++ = char(qGreen(p));
            *to++ = char(qBlue(p));
        }
        // PDF keeps alpha in a picture of its own, so it is gathered apart from the colours. If no
        // pixel is below 0xFF the picture counts as opaque and gets no mask.
        if (hasAlpha)
            for (std::size_t x = 0; x < w; ++x) {
                alpha[y * w + x] = char(qAlpha(line[x]));
                translucent = translucent || qAlpha(line[x]) != 0xFF;
            }
    }
    TImpl::TPackedPicture packed;
    packed.Translucent = translucent;
    if (translucent) packed.Alpha = std::string(d.Document->Packed(alpha));
    packed.Pixels = std::string(d.Document->Packed(pixels));
    // Oldest first, whether used since or not, until the new picture fits. One larger than the
    // whole limit empties the cache and is then kept alone. PackedOrder and PackedPictures must
    // hold the same sums, since the lookup is used without a check.
    while (!d.PackedOrder.empty() &&
           d.PackedBytes + packed.Pixels.size() + packed.Alpha.size() > KeptPackedBytes) {
        auto old = d.PackedPictures.find(d.PackedOrder.front());
        d.PackedBytes -= old->second.Pixels.size() + old->second.Alpha.size();
        d.PackedPictures.erase(old);
        d.PackedOrder.pop_front();
    }
    // The sizes are added before the move below, which takes the strings away.
    d.PackedBytes += packed.Pixels.size() + packed.Alpha.size();
    d.PackedOrder.push_back(sum);
    return d.PackedPictures[sum] = std::move(packed);
}
} // namespace

namespace {
// The image object of Bitmap's part Source, written with the page that
// first draws it; 0 when the part is empty.
int ImageObject(TImpl& d, TBitmap* Bitmap, const TRect& Source, TColor Transparent) {
    const QImage& image = *static_cast<QImage*>(Bitmap->Image());
    TRect part = Source;
    part.Left = std::max(0, part.Left);
    part.Top = std::max(0, part.Top);
    part.Right = std::min(image.width(), part.Right);
    part.Bottom = std::min(image.height(), part.Bottom);
    if (part.IsEmpty()) return 0;
    // The transparent colour is resolved to RGB first, so two names for one colour share an
    // object, while clNone stays apart as "no such colour".
    const auto key = std::make_tuple(int64_t(image.cacheKey()), part.Left, part.Top, part.Right, part.Bottom,
                                     Transparent == clNone ? clNone : ColorToRGB(Transparent));
    // A new entry starts at 0, meaning not yet written, and the reference is filled in at the end;
    // nothing called in between may remove entries from d.Images.
    int& object = d.Images[key];
    if (object == 0) {
        // Written once, when first drawn: the same chart on every page is
        // one object.
        // The whole picture in a plain format is read where it is.
        const bool whole =
            part == TRect{0, 0, image.width(), image.height()} &&
            (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
        const QImage rgb = whole ? image
                                 : image.copy(part.Left, part.Top, part.Width(), part.Height())
                                       .convertToFormat(QImage::Format_ARGB32);
        const TImpl::TPackedPicture& packed = PackedPicture(d, rgb, key);
        std::string dict = "/Type/XObject/Subtype/Image/Width " + std::to_string(rgb.width()) + "/Height " +
                           std::to_string(rgb.height()) + "/ColorSpace/DeviceRGB/BitsPerComponent 8";
        if (packed.Translucent) {
            // The mask needs its number now, because the picture's dictionary has to refer to it;
            // its data waits with the other streams for EndPage.
            const int mask = d.Document->Reserve();
            d.PendingStreams.push_back({mask,
                                        "/Type/XObject/Subtype/Image/Width " + std::to_string(rgb.width()) +
                                            "/Height " + std::to_string(rgb.height()) +
                                            "/ColorSpace/DeviceGray/BitsPerComponent 8",
                                        packed.Alpha});
            dict += "/SMask " + d.Document->Ref(mask);
        }
        const TColor key_ = std::get<5>(key);
        if (key_ != clNone) {
            // Pixels of the transparent colour leave the page as it was.
            const int r = GetRValue(key_), g = GetGValue(key_), b = GetBValue(key_);
            // A lowest and a highest value for each component, here the same: red 255, green 0,
            // blue 255 gives "/Mask[255 255 0 0 255 255]", which hides just that exact colour.
            dict += "/Mask[" + std::to_string(r) + " " + std::to_string(r) + " " + std::to_string(g) + " " +
                    std::to_string(g) + " " + std::to_string(b) + " " + std::to_string(b) + "]";
        }
        object = d.Document->Reserve();
        d.PendingStreams.push_back({object, std::move(dict), packed.Pixels});
    }
    return object;
}
} // namespace

int PdfPatternObject(TImpl& d, TBitmap* Bitmap, double Ox, double Oy, double Sx, double Sy,
                     int PixelsPerInch) {
    const QImage& image = *static_cast<QImage*>(Bitmap->Image());
    if (image.isNull()) return 0;
    // Origin and scale belong to the key because they are written into the pattern's matrix: the
    // same bitmap under another mapping needs a pattern of its own.
    const auto key = std::make_tuple(int64_t(image.cacheKey()), Ox, Oy, Sx, Sy);
    int& object = d.Patterns[key];
    if (object != 0) return object;
    const int picture = ImageObject(d, Bitmap, TRect{0, 0, image.width(), image.height()}, clNone);
    if (picture == 0) return 0;
    // A bitmap pixel a logical unit, tiled from the logical origin, as the
    // Qt canvas tiles it; the pattern's space is the page's own.
    const double scale = double(PointsPerInch) / PixelsPerInch;
    const std::string w = std::to_string(image.width()), h = std::to_string(image.height());
    std::string dict = "/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 " + w + " " + h +
                       "]/XStep " + w + "/YStep " + h + "/Matrix[";
    // A pattern's matrix does not pass through the transform Content wrote, so scaling and flip
    // are repeated here. At 96 pixels an inch, scale 1, origin 40, 40 and a height of 842 it reads
    // 0.75 0 0 -0.75 30 812.
    PdfPut(dict, scale * Sx), dict += "0 0 ", PdfPut(dict, -scale * Sy);
    PdfPut(dict, scale * Ox), PdfPut(dict, d.HeightPt - scale * Oy);
    dict += "]/Resources<</XObject<</Im" + std::to_string(picture) + " " + d.Document->Ref(picture) + ">>>>";
    const std::string content =
        "q " + w + " 0 0 -" + h + " 0 " + h + " cm /Im" + std::to_string(picture) + " Do Q";
    object = d.Document->Reserve();
    d.PendingStreams.push_back({object, std::move(dict), std::string(d.Document->Packed(content))});
    return object;
}

void TPdfCanvas::DoDrawBitmap(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Transparent) {
    TImpl& d = *FImpl;
    if (!d.Document || !Bitmap || Dest.IsEmpty()) return;
    const int object = ImageObject(d, Bitmap, Source, Transparent);
    if (object == 0) return;
    // This cannot be nullptr here, as the document was tested above.
    std::string* out = Content();
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    *out += "q ";
    // Stretches the image's unit square over Dest, top side up: for 10, 20, 110, 70 the matrix is
    // 100 0 0 -50 10 70, and the image's top at y = 1 lands on 20. The q and Q around it keep the
    // matrix from later drawing and leave the remembered pen and brush valid.
    PdfPut(*out, Dest.Width() * sx);
    *out += "0 0 ";
    PdfPut(*out, -Dest.Height() * sy);
    PdfPut(*out, ox + Dest.Left * sx);
    PdfPut(*out, oy + Dest.Bottom * sy);
    *out += "cm /Im" + std::to_string(object) + " Do Q\n";
}
