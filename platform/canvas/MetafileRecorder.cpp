// The recorders' shared pieces: their state, path flattening, style
// numbers, advance steps and bitmaps as device-independent rows.
#include "platform/canvas/MetafileRecorder_p.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <iterator>

namespace {

// Straight pieces a curve becomes.
constexpr int CurveFlatSteps = 12;

// Appends the low Bytes bytes of V, lowest first, by shifting, so the result doesn't depend on the
// host's byte order: 40 in 4 bytes becomes 28 00 00 00 in hex.
void PutBytes(std::string& S, uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i)
        S += char(V >> (8 * i));
}

} // namespace

TMfRecording::TMfRecording(int W, int H, int Ppi)
    : Measure(static_cast<QPainter*>(nullptr), Ppi), Width(W), Height(H), Inch(Ppi) {}

// Current holds the key of the last object made, and empty means none yet. A first key "A" gives
// Make and Select, "A" again gives no steps, and "B" then gives Delete, Make and Select. If
// Selected was reset while the key stayed, only Select comes back.
TMfObjectSteps MfSelectObject(std::string& Current, bool& Selected, const std::string& Key) {
    TMfObjectSteps steps;
    if (Selected && Current == Key) return steps;
    if (Current != Key) {
        steps.Delete = !Current.empty();
        steps.Make = true;
        Current = Key;
    }
    steps.Select = true;
    Selected = true;
    return steps;
}

// Points and Closed run in parallel, one entry per figure, so each push to one is paired with a
// push to the other.
TMfFigures MfFlattenPath(const TCanvasPath& Path, double OriginX, double OriginY, double ScaleX,
                         double ScaleY) {
    const double ox = OriginX, oy = OriginY, sx = ScaleX, sy = ScaleY;
    TMfFigures result;
    auto& figures = result.Points;
    auto& closed = result.Closed;
    const auto& e = Path.Elements();
    // The current point, already scaled and offset; the next curve starts from it.
    TMfPoint at;
    for (std::size_t i = 0; i < e.size(); ++i) {
        const TMfPoint p{ox + e[i].X * sx, oy + e[i].Y * sy};
        switch (e[i].Kind) {
        case TCanvasPath::TKind::Move:
            figures.push_back({p});
            closed.push_back(false);
            break;
        case TCanvasPath::TKind::Line:
            // A line with no figure before it opens one that begins at the line's own end point.
            if (figures.empty()) figures.push_back({}), closed.push_back(false);
            figures.back().push_back(p);
            break;
        case TCanvasPath::TKind::Curve:
            // A curve takes three elements: two control points, then the end.
            if (i + 2 < e.size() && !figures.empty()) {
                const TMfPoint c1 = p, c2{ox + e[i + 1].X * sx, oy + e[i + 1].Y * sy},
                               end{ox + e[i + 2].X * sx, oy + e[i + 2].Y * sy};
                // Starts at 1 because t = 0 would only repeat the start point; the last step has t
                // = 1 and lands on the end.
                for (int k = 1; k <= CurveFlatSteps; ++k) {
                    const double t = double(k) / CurveFlatSteps, u = 1 - t;
                    figures.back().push_back(
                        {u * u * u * at.X + 3 * u * u * t * c1.X + 3 * u * t * t * c2.X + t * t * t * end.X,
                         u * u * u * at.Y + 3 * u * u * t * c1.Y + 3 * u * t * t * c2.Y + t * t * t * end.Y});
                }
                at = end;
                // Together with the loop's own increment this passes all three elements; the
                // continue keeps the first control point from becoming the current point.
                i += 2;
                continue;
            }
            break;
        case TCanvasPath::TKind::Close:
            if (!closed.empty()) closed.back() = true;
            // Closing returns the current point to the figure's start; the element's own
            // coordinates are not used.
            if (!figures.empty() && !figures.back().empty()) at = figures.back().front();
            continue;
        }
        at = p;
    }
    return result;
}

// 5 is the null pen, for no stroke or a clear pen; styles not listed fall back to 0, solid.
int MfPenStyle(const TPen& Pen, bool Stroke) {
    const bool pen = Stroke && Pen.Style() != TPenStyle::psClear;
    return !pen                                     ? 5
           : Pen.Style() == TPenStyle::psDash       ? 1
           : Pen.Style() == TPenStyle::psDot        ? 2
           : Pen.Style() == TPenStyle::psDashDot    ? 3
           : Pen.Style() == TPenStyle::psDashDotDot ? 4
                                                    : 0;
}

// Style is 0 for solid, 1 for none and 2 for hatched. A clear brush that carries a bitmap still
// counts as painted.
void MfBrushStyle(const TBrush& Brush, bool Fill, int& Style, int& Hatch) {
    const bool brush = Fill && (Brush.Style() != TBrushStyle::bsClear || Brush.Bitmap());
    Style = brush ? 0 : 1, Hatch = 0;
    // The hatched styles in the order of the formats' hatch numbers.
    constexpr TBrushStyle hatches[] = {TBrushStyle::bsHorizontal, TBrushStyle::bsVertical,
                                       TBrushStyle::bsFDiagonal,  TBrushStyle::bsBDiagonal,
                                       TBrushStyle::bsCross,      TBrushStyle::bsDiagCross};
    for (int i = 0; brush && i < int(std::size(hatches)); ++i)
        if (Brush.Style() == hatches[i]) Style = 2, Hatch = i;
}

// Rounds the running sum, not each advance, so errors don't build up. Advances 5, 5, 5 at scale
// 0.5 reach 2.5, 5 and 7.5, rounded to 3, 5 and 8, giving steps 3, 2, 3; rounding each alone would
// total 9.
std::vector<int> MfAdvanceSteps(const int* Advances, std::size_t Count, double Scale) {
    std::vector<int> steps;
    steps.reserve(Count);
    double sum = 0;
    int placed = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        sum += Advances[i] * Scale;
        const int next = int(std::lround(sum));
        steps.push_back(next - placed);
        placed = next;
    }
    return steps;
}

bool MfDib(TBitmap& Bitmap, const TRect& Source, TMfDib& Dib) {
    const QImage& image = *static_cast<QImage*>(Bitmap.Image());
    TRect part = Source;
    // Dib gets the size of the clipped part, which can be smaller than Source; with no overlap it
    // is left untouched.
    if (!IntersectRect(part, part, TRect{0, 0, image.width(), image.height()})) return false;
    QImage pixels(part.Width(), part.Height(), QImage::Format_RGB32);
    // Transparent parts of the image come out white, as the rows carry no alpha.
    pixels.fill(Qt::white);
    {
        QPainter painter(&pixels);
        painter.drawImage(0, 0, image, part.Left, part.Top, part.Width(), part.Height());
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so row is 16.
    const int w = pixels.width(), h = pixels.height(), row = (w * 3 + 3) & ~3;
    Dib.Width = w, Dib.Height = h;
    Dib.Header.clear();
    // The positive height marks the rows as bottom-up, which the loop below must match.
    PutBytes(Dib.Header, 40, 4), PutBytes(Dib.Header, uint32_t(w), 4), PutBytes(Dib.Header, uint32_t(h), 4);
    PutBytes(Dib.Header, 1, 2), PutBytes(Dib.Header, 24, 2);
    PutBytes(Dib.Header, 0, 4), PutBytes(Dib.Header, uint32_t(row * h), 4);
    // The fields so far take 24 bytes; these 16 zeros complete the 40 announced in the first one.
    Dib.Header += std::string(16, '\0');
    Dib.Bits.clear();
    Dib.Bits.reserve(std::size_t(row) * std::size_t(h));
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            Dib.Bits += char(qBlue(line[x]));
            Dib.Bits += char(qGreen(line[x]));
            Dib.Bits += char(qRed(line[x]));
        }
        Dib.Bits += std::string(std::size_t(row - w * 3), '\0');
    }
    return true;
}
