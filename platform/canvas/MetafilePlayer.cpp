// The metafile player's common part: the mapping from logical units to the
// canvas, the device context saved and restored, objects, shapes and arcs
// as paths, the open path, clip regions, text and bitmaps, all drawn
// through the canvas so that every kind of canvas shows them alike.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <numbers>

#include "platform/canvas/Metafile_p.h"
#include "platform/canvas/PngCodec.h"

namespace {

// Coordinates beyond this are off any page: kept finite for the canvas.
constexpr double Far = 1e7;
// Nested saves a file may keep, and the pieces a clip may have.
constexpr std::size_t MaxSavedStates = 1024;
// Limit turns a region with more pieces than this into one box, and FromPath tries wider bands
// when it passes this number. Emit paints once for each piece, so this also bounds how often one
// record is painted.
constexpr std::size_t MaxRegionRects = 256;
// The sides and pixels of a bitmap drawn from a metafile.
constexpr int MaxBitmapSide = 32767;
// This is 67108864 pixels. At four bytes each that makes 256 MiB, which is what PlayKeepBytes
// works out to, so one bitmap of the largest size fits the play's own store.
constexpr int64_t MaxBitmapPixels = int64_t(1) << 26;
// A bitmap whose record holds far less than its header says is damage:
// the rows missing would be made of nothing but the work of padding them.
// Uncompressed rows may be short by at most this ratio and slack ...
constexpr uint64_t MaxShortRatio = 16;
// The slack lets small bitmaps through whatever their record holds: rows of up to 4096 bytes in
// all pass even with no bytes behind them.
constexpr uint64_t ShortSlack = 4096;
// ... and compressed data may give at most this many pixels a byte.
constexpr int64_t MaxPixelsPerByte = 1024;
// Up to 65536 pixels, such as 256 by 256, pass however few compressed bytes there are.
constexpr int64_t PixelsSlack = 65536;
// What one play keeps of its own for records and paths that repeat: the
// largest bitmap it may draw. Past that a bitmap is decoded, drawn and let
// go.
constexpr int64_t PlayKeepBytes = 4 * MaxBitmapPixels;
// The keys of the store's places: records' bitmaps without and with their
// own opacity, brushes' patterns, clip paths.
constexpr uint32_t DibKind = 0x44494230, AlphaDibKind = 0x44494231, PatternKind = 0x50415454,
                   ClipKind = 0x434C4950;
// What a clip region kept takes at most.
constexpr int64_t ClipCost = int64_t(sizeof(TMfRegion) + (MaxRegionRects + 1) * sizeof(TRect) + 64);

// Words mixed two unrelated ways: a clip region is known by both hashes.
struct TMixer {
    // A and B start from different values and go through different multiplications and shifts, so
    // two inputs that happen to agree in one are unlikely to agree in the other as well.
    uint64_t A = 0xCBF29CE484222325ull, B = 0x9E3779B97F4A7C15ull;
    // Each word is mixed into what the earlier words left, so the order counts: the same points in
    // another order give another result.
    void Add(uint64_t V) {
        A = (A ^ V) * 0x100000001B3ull;
        A ^= A >> 29;
        B = std::rotl(B ^ (V * 0xBF58476D1CE4E5B9ull), 27) * 0x94D049BB133111EBull;
    }
    // The bit pattern is mixed, not the numeric value. Zero and minus zero therefore count as
    // different, which at worst costs a second region for an equal path.
    void Add(double V) { Add(std::bit_cast<uint64_t>(V)); }
};

// Whether a bitmap read is drawn at the depth it was read with.
bool KeptAsRead(const QImage& Image) {
    // These formats take one byte a pixel or less. ReadDib converts the others to 32 bits, and
    // DibCost counts on the same split when it works out the memory before decoding.
    switch (Image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
        return true;
    default:
        return false;
    }
}

// Infinity and NaN become 0 and the rest is held within plus or minus Far, so the result can be
// rounded to an int without overflow.
double Finite(double V) {
    return std::isfinite(V) ? std::clamp(V, -Far, Far) : 0;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int Whole(double V) {
    return int(std::lround(Finite(V)));
}

// Accepts corners in either order, as a mirrored mapping delivers them: (10, 5, 2, 8) becomes left
// 2, top 5, right 10, bottom 8.
TRect Normalised(double L, double T, double R, double B) {
    return {Whole(std::min(L, R)), Whole(std::min(T, B)), Whole(std::max(L, R)), Whole(std::max(T, B))};
}

// Subtracts B from A into Out: up to four pieces.
void SubtractRect(const TRect& A, const TRect& B, std::vector<TRect>& Out) {
    // What is left of A is cut into full-width strips above and below the overlap, then the parts
    // beside it at the overlap's height, so the pieces do not overlap. Taking {3,3,6,6} from
    // {0,0,10,10} leaves {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
    TRect both;
    if (!IntersectRect(both, A, B)) {
        Out.push_back(A);
        return;
    }
    if (A.Top < both.Top) Out.push_back({A.Left, A.Top, A.Right, both.Top});
    if (both.Bottom < A.Bottom) Out.push_back({A.Left, both.Bottom, A.Right, A.Bottom});
    if (A.Left < both.Left) Out.push_back({A.Left, both.Top, both.Left, both.Bottom});
    if (both.Right < A.Right) Out.push_back({both.Right, both.Top, A.Right, both.Bottom});
}

// The code page of a font's character set.
const char* CharsetEncoding(int Charset) {
    // The result is an encoding name for iconv_open in DecodeAnsi. Sets not listed, among them the
    // plain Western one, are read as CP1252.
    switch (Charset) {
    case 204:
        return "CP1251";
    case 238:
        return "CP1250";
    case 161:
        return "CP1253";
    case 162:
        return "CP1254";
    case 177:
        return "CP1255";
    case 178:
        return "CP1256";
    case 186:
        return "CP1257";
    case 163:
        return "CP1258";
    case 222:
        return "CP874";
    case 128:
        return "CP932";
    case 134:
        return "CP936";
    case 129:
        return "CP949";
    case 136:
        return "CP950";
    case 255:
        return "CP437";
    default:
        return "CP1252";
    }
}

} // namespace

// The bits are copied rather than the pointer cast, which keeps to the aliasing rules. NaN and
// infinity are read as 0 so that they do not spread through the transforms built from these
// values.
float TMfRecord::F32(std::size_t At) const {
    const uint32_t bits = U32(At);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) ? value : 0.0f;
}

// Applies this transform first and N after it, and the order matters: doubling and then moving by
// 10 takes x = 3 to 16, while moving first and then doubling takes it to 26.
TMfTransform TMfTransform::Then(const TMfTransform& N) const {
    TMfTransform r;
    r.M11 = M11 * N.M11 + M12 * N.M21;
    r.M12 = M11 * N.M12 + M12 * N.M22;
    r.M21 = M21 * N.M11 + M22 * N.M21;
    r.M22 = M21 * N.M12 + M22 * N.M22;
    r.Dx = Dx * N.M11 + Dy * N.M21 + N.Dx;
    r.Dy = Dx * N.M12 + Dy * N.M22 + N.Dy;
    return r;
}

// ---------------------------------------------------------------- regions

TMfRegion TMfRegion::Intersect(const TMfRegion& A, const TMfRegion& B) {
    // Every piece of A is met with every piece of B. Where neither region overlaps itself, neither
    // does the result. An empty region on either side gives an empty one, which as a clip lets
    // nothing through.
    TMfRegion out;
    for (const TRect& a : A.Rects)
        for (const TRect& b : B.Rects) {
            TRect both;
            if (IntersectRect(both, a, b)) out.Rects.push_back(both);
        }
    out.Limit();
    return out;
}

TMfRegion TMfRegion::Subtract(const TMfRegion& A, const TMfRegion& B) {
    // Each rectangle of B is cut out of whatever the earlier ones left, so the pieces can multiply
    // with every round.
    std::vector<TRect> pieces = A.Rects;
    for (const TRect& b : B.Rects) {
        std::vector<TRect> next;
        for (const TRect& p : pieces)
            SubtractRect(p, b, next);
        pieces.swap(next);
        // Past the limit the result becomes a bounding box in Limit anyway, so further cutting
        // would be work for nothing.
        if (pieces.size() > MaxRegionRects) break;
    }
    TMfRegion out{std::move(pieces)};
    out.Limit();
    return out;
}

TMfRegion TMfRegion::Unite(const TMfRegion& A, const TMfRegion& B) {
    // Only the part of B outside A is added to A's pieces. Emit paints once for each piece, so
    // pieces lying over each other would be painted twice, which shows with half-transparent
    // pictures.
    TMfRegion out = Subtract(B, A);
    out.Rects.insert(out.Rects.end(), A.Rects.begin(), A.Rects.end());
    out.Limit();
    return out;
}

// Keeps the piece count bounded by giving up precision: the bounding box covers all the pieces, so
// a region reduced here lets more through than the exact one, not less.
void TMfRegion::Limit() {
    if (Rects.size() <= MaxRegionRects) return;
    // Reached only with more than MaxRegionRects pieces, so Rects[0] exists.
    TRect bounds = Rects[0];
    for (const TRect& r : Rects) {
        bounds.Left = std::min(bounds.Left, r.Left), bounds.Top = std::min(bounds.Top, r.Top);
        bounds.Right = std::max(bounds.Right, r.Right), bounds.Bottom = std::max(bounds.Bottom, r.Bottom);
    }
    Rects = {bounds};
}

TMfRegion TMfRegion::FromPath(const TCanvasPath& Path, bool Winding) {
    // The figures as straight edges, each closed, curves in even steps.
    struct TEdge {
        double X0, Y0, X1, Y1;
    };
    // The path becomes edges, the edges become crossings with the middle line of each horizontal
    // band, and the stretches between crossings that lie inside become rectangles. Wherever the
    // shape proves too rich, the path's bounding box is returned in its place.
    std::vector<TEdge> edges;
    constexpr std::size_t MaxEdges = std::size_t(1) << 16;
    const auto& e = Path.Elements();
    TMfPoint start, at;
    bool open = false;
    // A horizontal edge crosses no band's middle and would divide by zero where the crossing is
    // worked out, so it is left out. The current point still moves, since the next edge starts
    // there.
    auto add = [&](double X, double Y) {
        if (edges.size() < MaxEdges && Y != at.Y) edges.push_back({at.X, at.Y, X, Y});
        at = {X, Y};
    };
    // A figure left open is closed by a straight edge to its start, because inside and outside are
    // only defined for closed outlines.
    auto close = [&] {
        if (open) add(start.X, start.Y);
        open = false;
    };
    for (std::size_t i = 0; i < e.size(); ++i) {
        switch (e[i].Kind) {
        case TCanvasPath::TKind::Move:
            // A new figure closes the one before it, even when the path had no Close element for
            // it.
            close();
            start = at = {e[i].X, e[i].Y};
            open = true;
            break;
        case TCanvasPath::TKind::Line:
            add(e[i].X, e[i].Y);
            break;
        case TCanvasPath::TKind::Curve: {
            // A curve takes three elements, two control points and the end point. One cut short at
            // the end of the path adds nothing.
            if (i + 2 >= e.size()) break;
            // Taken by value, since add moves the current point with every step while the formula
            // needs the curve's start throughout.
            const TMfPoint p0 = at;
            constexpr int Steps = 16;
            // At k = 16 t is exactly 1, so the last step lands on the curve's end point and the
            // next edge joins without a gap.
            for (int k = 1; k <= Steps; ++k) {
                const double t = double(k) / Steps, u = 1 - t;
                add(u * u * u * p0.X + 3 * u * u * t * e[i].X + 3 * u * t * t * e[i + 1].X +
                        t * t * t * e[i + 2].X,
                    u * u * u * p0.Y + 3 * u * u * t * e[i].Y + 3 * u * t * t * e[i + 1].Y +
                        t * t * t * e[i + 2].Y);
            }
            // Steps over two of the curve's elements; the loop itself steps over the third.
            i += 2;
            break;
        }
        case TCanvasPath::TKind::Close:
            close();
            // Lines that follow a Close without a Move start at the closed figure's start point,
            // and open = true makes sure that they are closed in their turn.
            at = start;
            open = true;
            break;
        }
    }
    // The last figure has no Move after it to close it.
    close();
    const TRect box = Path.Bounds();
    // A path without area gives an empty region, so taking it as the clip hides everything rather
    // than nothing.
    if (edges.empty() || box.IsEmpty()) return {};
    // A figure too rich for a region of few pieces clips to its box.
    if (edges.size() >= MaxEdges) return TMfRegion{{box}};
    // Rows in bands, each cut where the figures cross its middle; when the
    // pieces are too many, wider bands. Each edge is met only in the bands
    // it spans, and a figure crossing them too often clips to its box.
    constexpr std::size_t MaxCrossings = std::size_t(1) << 20;
    // Canvas rows, at least one, since an empty box has already returned.
    const int rows = box.Height();
    // Each try halves the band count, from 128 for a tall shape down to 1. The band borders are
    // whole rows: 300 rows in 128 bands start with rows 0 to 2, 2 to 4 and 4 to 7, each band
    // beginning where the last ended.
    for (int bands = std::min(rows, 128); bands >= 1; bands /= 2) {
        std::vector<double> middles(static_cast<std::size_t>(bands));
        for (int b = 0; b < bands; ++b)
            middles[std::size_t(b)] =
                box.Top + (int64_t(rows) * b / bands + int64_t(rows) * (b + 1) / bands) / 2.0;
        // Counts the bands cut, including those of tries given up.
        MetafileWork().ClipBands += uint64_t(bands);
        std::vector<std::vector<std::pair<double, int>>> crossings(static_cast<std::size_t>(bands));
        std::size_t total = 0;
        // The middles grow from band to band, so a binary search finds the ones an edge spans, and
        // short edges cost little however many bands there are.
        for (const TEdge& edge : edges) {
            const bool down = edge.Y1 > edge.Y0;
            const double y0 = down ? edge.Y0 : edge.Y1, y1 = down ? edge.Y1 : edge.Y0;
            // An edge takes the middles from its upper end up to, but not including, its lower
            // end. With a middle at 5, edges running from 0 to 5 and from 5 to 10 give one
            // crossing, not two; counting both would turn the rest of the row inside out.
            const auto first = std::lower_bound(middles.begin(), middles.end(), y0);
            const auto last = std::lower_bound(first, middles.end(), y1);
            total += std::size_t(last - first);
            // The count starts afresh for each band height, but passing it ends the whole search
            // with the box instead of trying wider bands.
            if (total > MaxCrossings) return TMfRegion{{box}};
            for (auto m = first; m != last; ++m) {
                // The x where the edge meets the middle. The divisor is not zero, since add left
                // horizontal edges out.
                const double x = edge.X0 + (*m - edge.Y0) * (edge.X1 - edge.X0) / (edge.Y1 - edge.Y0);
                crossings[std::size_t(m - middles.begin())].push_back({x, down ? 1 : -1});
            }
        }
        TMfRegion out;
        std::vector<TRect> above;
        bool tooMany = false;
        for (int b = 0; b < bands && !tooMany; ++b) {
            const int top = box.Top + int(int64_t(rows) * b / bands),
                      bottom = box.Top + int(int64_t(rows) * (b + 1) / bands);
            // Crossings were collected edge by edge, so they must be sorted from left to right
            // before inside and outside can be told apart.
            auto& cuts = crossings[std::size_t(b)];
            std::sort(cuts.begin(), cuts.end());
            std::vector<TRect> row;
            int winding = 0;
            for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
                // With winding the directions are summed, otherwise the crossings are counted. For
                // two nested squares drawn the same way round, cut at 0, 2, 8 and 10, the sums are
                // 1, 2, 1 and all of 0 to 10 is inside; the counts are 1, 2, 3, so only 0 to 2 and
                // 8 to 10 are.
                winding += Winding ? cuts[c].second : 1;
                const bool inside = Winding ? winding != 0 : (winding & 1) != 0;
                const int l = Whole(cuts[c].first), r = Whole(cuts[c + 1].first);
                // Stretches that round to no width are dropped, so no empty rectangle enters the
                // region.
                if (!inside || r <= l) continue;
                // Stretches that touch become one piece. Winding gives such neighbours wherever
                // figures overlap, and unjoined they would use up the piece limit.
                if (!row.empty() && row.back().Right == l)
                    row.back().Right = r;
                else
                    row.push_back({l, top, r, bottom});
            }
            // A band cut as the one above it lengthens that one's pieces.
            const bool same =
                row.size() == above.size() &&
                std::equal(row.begin(), row.end(), above.begin(), [](const TRect& A, const TRect& B) {
                    return A.Left == B.Left && A.Right == B.Right;
                });
            // The last pieces in out are those of the band above, which either were added there or
            // were lengthened. Only their bottom moves: a plain rectangle 100 rows high is cut in
            // 100 bands and still ends as one piece.
            if (same && !row.empty()) {
                for (std::size_t k = out.Rects.size() - row.size(); k < out.Rects.size(); ++k)
                    out.Rects[k].Bottom = bottom;
            } else {
                out.Rects.insert(out.Rects.end(), row.begin(), row.end());
            }
            above = std::move(row);
            // Leaves the band loop early; the outer loop then starts over with wider bands.
            tooMany = out.Rects.size() > MaxRegionRects;
        }
        if (!tooMany) return out;
    }
    // Even a single band gave too many pieces.
    return TMfRegion{{box}};
}

// ---------------------------------------------------------------- mapping

TMetafilePlayer::TMetafilePlayer(const TMetafile& Metafile, TCanvas& Canvas, const TRect& Dest,
                                 TPictureKeep* Keep)
    : M(Metafile), FCanvas(Canvas), FDest(Dest), FKeep(Keep), FPlayKeep(TPictureStore(PlayKeepBytes)) {
    // An enhanced metafile keeps its own mapping in S and is fitted to the destination by FKx,
    // FKy, FOx and FOy afterwards. A frame from 0 to 200 drawn from 100 to 200 gives FKx = 0.5 and
    // FOx = 100, so 200 lands on 200.
    if (M.Enhanced()) {
        double l, t, r, b;
        M.Frame(l, t, r, b);
        // A frame without width keeps scale 1 instead of dividing by zero.
        FKx = (r - l) != 0 ? Dest.Width() / (r - l) : 1;
        FKy = (b - t) != 0 ? Dest.Height() / (b - t) : 1;
        FOx = Dest.Left - l * FKx;
        FOy = Dest.Top - t * FKy;
        S.MapMode = mmText;
    } else {
        // The placeable header's box fills the destination; the records'
        // own window replaces it.
        const TRect& box = M.Box();
        // Here the destination is the viewport itself, so window records in the file change what
        // is shown while the result still fills the destination.
        S.MapMode = mmAnisotropic;
        S.WindowOrg = {double(box.Left), double(box.Top)};
        S.WindowExt = {double(box.Right - box.Left), double(box.Bottom - box.Top)};
        S.ViewportOrg = {double(Dest.Left), double(Dest.Top)};
        S.ViewportExt = {double(Dest.Width()), double(Dest.Height())};
    }
}

// The last step of Map. Limiting the point here keeps extreme records from passing huge or
// undefined coordinates on to paths and rectangles.
TMfPoint TMetafilePlayer::MapDevice(double X, double Y) const {
    return {Finite(X * FKx + FOx), Finite(Y * FKy + FOy)};
}

// The order is fixed: world transform, then window to viewport by the map mode, then device to
// canvas in MapDevice. The result is not rounded, so curves and widths keep their fractions.
TMfPoint TMetafilePlayer::Map(double X, double Y) const {
    const TMfPoint page = S.World.Apply(X, Y);
    double sx = 1, sy = 1;
    switch (S.MapMode) {
    case mmIsotropic:
    case mmAnisotropic: {
        // An extent of zero counts as scale 1, so a file that sets it neither divides by zero nor
        // collapses the drawing.
        sx = S.WindowExt.X != 0 ? S.ViewportExt.X / S.WindowExt.X : 1;
        sy = S.WindowExt.Y != 0 ? S.ViewportExt.Y / S.WindowExt.Y : 1;
        // The smaller scale serves both axes, each keeping its own sign. Window 100 by 100 with
        // viewport 200 by -300 gives 2 and -3, which become 2 and -2.
        if (S.MapMode == mmIsotropic) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -m : m;
            sy = sy < 0 ? -m : m;
        }
        break;
    }
    case mmText:
        break;
    default: {
        // Fixed units upwards: their size on the reference device.
        const uint8_t* h = M.Data().data();
        // The reference device's size in pixels and in millimetres, from an enhanced metafile's
        // header. SetMapMode keeps the other kind of metafile out of these modes, since its bytes
        // mean something else here.
        const double devX = MfI32(h + 72), devY = MfI32(h + 76), mmX = MfI32(h + 80), mmY = MfI32(h + 84);
        // The length of one logical unit in millimetres.
        const double mm = S.MapMode == mmLoMetric    ? 0.1
                          : S.MapMode == mmHiMetric  ? 0.01
                          : S.MapMode == mmLoEnglish ? 0.254
                          : S.MapMode == mmHiEnglish ? 0.0254
                                                     : 25.4 / 1440;
        // For a device of 1920 pixels over 480 mm, a unit of 0.1 mm is 0.1 * 1920 / 480 = 0.4
        // pixels. A device without a size falls back to one pixel a unit.
        sx = mmX > 0 ? mm * devX / mmX : 1;
        // Negative, because y grows upwards in these modes and downwards on the canvas.
        sy = mmY > 0 ? -mm * devY / mmY : -1;
        break;
    }
    }
    const double dx = (page.X - S.WindowOrg.X) * sx + S.ViewportOrg.X;
    const double dy = (page.Y - S.WindowOrg.Y) * sy + S.ViewportOrg.Y;
    return MapDevice(dx, dy);
}

// Measured between two mapped points, so offsets cancel out and rotation does not matter: if 1000
// units land 300 across and 400 down, the scale is 0.5. It is not negative even where the mapping
// mirrors.
double TMetafilePlayer::ScaleX() const {
    const TMfPoint a = Map(0, 0), b = Map(1000, 0);
    return std::hypot(b.X - a.X, b.Y - a.Y) / 1000;
}

// The same along y. The two differ when the picture is stretched, which is why pens take their
// average while text uses each for its own direction.
double TMetafilePlayer::ScaleY() const {
    const TMfPoint a = Map(0, 0), b = Map(0, 1000);
    return std::hypot(b.X - a.X, b.Y - a.Y) / 1000;
}

void TMetafilePlayer::SetMapMode(int Mode) {
    // Modes outside the known range leave the mapping as it was.
    if (Mode < mmText || Mode > mmAnisotropic) return;
    // A Windows metafile is mapped by its box whatever it asks: the device
    // it would draw on is the destination.
    if (!M.Enhanced()) {
        if (Mode == mmIsotropic || Mode == mmAnisotropic) S.MapMode = Mode;
        return;
    }
    S.MapMode = Mode;
}

// ---------------------------------------------------------------- running

void TMetafilePlayer::Run() {
    // Paired with RestoreState at the end, which also takes back the clip set below.
    FCanvas.SaveState();
    // The canvas's tools as they were afterwards, whatever the file did.
    TFont font;
    // Copies of the tools, taken before the first record; playing changes the canvas's own font,
    // pen and brush in place.
    font.Assign(FCanvas.Font());
    TPen pen;
    pen.Assign(FCanvas.Pen());
    TBrush brush;
    brush.Assign(FCanvas.Brush());
    // The destination may run backwards for a mirrored picture, while a clip rectangle needs its
    // sides in order.
    FCanvas.IntersectClipRect(TRect{std::min(FDest.Left, FDest.Right), std::min(FDest.Top, FDest.Bottom),
                                    std::max(FDest.Left, FDest.Right), std::max(FDest.Top, FDest.Bottom)});
    // Records must play in file order, since each may change the state, the objects or the open
    // path the next ones rely on.
    for (const TMetafileRecord& r : M.Records()) {
        TMfRecord record(M.Data().data() + r.Offset, r.Size);
        try {
            if (M.Enhanced())
                PlayEmf(r.Type, record);
            else
                PlayWmf(r.Type, record);
        } catch (const Exception&) {
            // A record the canvas could not draw: the rest still can.
        }
    }
    FCanvas.Font()->Assign(&font);
    FCanvas.Pen()->Assign(&pen);
    FCanvas.Brush()->Assign(&brush);
    FCanvas.RestoreState();
}

void TMetafilePlayer::SaveDC() {
    // S is copied whole. The object table and the open path are not part of it, so neither goes
    // back with RestoreDC. Saves past the limit are dropped silently.
    if (FSaved.size() < MaxSavedStates) FSaved.push_back(S);
}

void TMetafilePlayer::RestoreDC(int Which) {
    // Negative: relative to the last save; positive: the save of that
    // number, counting from 1.
    std::size_t keep;
    // With three saves, -1 and 3 both mean the newest, at index 2, while -3 and 1 mean the oldest,
    // at index 0. A number beyond the saves is ignored.
    if (Which < 0) {
        // Negated in 64 bits, because the smallest int has no positive counterpart in 32.
        if (std::size_t(-int64_t(Which)) > FSaved.size()) return;
        keep = FSaved.size() - std::size_t(-int64_t(Which));
    } else {
        if (Which == 0 || std::size_t(Which) > FSaved.size()) return;
        keep = std::size_t(Which) - 1;
    }
    // The state is copied out first; the resize then drops the save just restored together with
    // the later ones.
    S = FSaved[keep];
    FSaved.resize(keep);
}

// ---------------------------------------------------------------- objects

int TMetafilePlayer::AddObject(TMfObject Object) {
    // Searching from the start each time would make a file of many objects
    // cost the square of their count.
    for (std::size_t i = FFreeFrom; i < Objects.size(); ++i) {
        // Counted so that the cost of searching can be measured.
        ++MetafileWork().SlotsSearched;
        if (Objects[i].Kind == TMfObject::TKind::None) {
            Objects[i] = std::move(Object);
            // No slot below FFreeFrom is free. That makes it right to start there and still find
            // the lowest free slot, which matters because Windows metafiles name their objects by
            // that rule.
            FFreeFrom = i + 1;
            return int(i);
        }
    }
    FFreeFrom = Objects.size();
    // A full table gives -1 and the object is not kept.
    if (Objects.size() >= 65535) return -1;
    Objects.push_back(std::move(Object));
    FFreeFrom = Objects.size();
    return int(Objects.size()) - 1;
}

void TMetafilePlayer::DeleteObject(std::size_t Index) {
    // An index outside the table is ignored.
    if (Index >= Objects.size()) return;
    Objects[Index] = TMfObject{};
    // Moves the search start back to the freed slot when that is lower. After slots 3 and 1 are
    // deleted the next object takes 1 and the one after it takes 3.
    FFreeFrom = std::min(FFreeFrom, Index);
}

void TMetafilePlayer::SelectObject(const TMfObject& Object) {
    // The tool is put into the state by value, so deleting or replacing the object later does not
    // change what is being drawn with.
    switch (Object.Kind) {
    case TMfObject::TKind::Pen:
        S.Pen = Object.Pen;
        break;
    case TMfObject::TKind::Brush:
        S.Brush = Object.Brush;
        break;
    case TMfObject::TKind::Font:
        S.Font = Object.Font;
        break;
    case TMfObject::TKind::Region:
        // A Windows metafile's region in logical units becomes the clip.
        {
            // The region is mapped as the mapping stands now; changes made to it later do not move
            // the clip.
            TMfRegion region;
            for (const TRect& r : Object.Region.Rects) {
                const TMfPoint a = Map(r.Left, r.Top), b = Map(r.Right, r.Bottom);
                region.Rects.push_back(Normalised(a.X, a.Y, b.X, b.Y));
            }
            // Mode 5 replaces the clip instead of narrowing it.
            CombineClip(region, 5);
        }
        break;
    default:
        break;
    }
}

void TMetafilePlayer::SelectStock(uint32_t Index) {
    switch (Index) {
    case 0: // white, light grey, grey, dark grey, black brushes
    case 1:
    case 2:
    case 3:
    case 4: {
        // From white to black in the order of the stock numbers 0 to 4, so Index can be used
        // directly.
        static constexpr uint8_t grey[] = {255, 192, 128, 64, 0};
        S.Brush = TMfBrush{0, 0, RGB(grey[Index], grey[Index], grey[Index]), nullptr};
        break;
    }
    case 5:
        // Style 1 makes ApplyBrush clear the brush: shapes are drawn without a fill.
        S.Brush = TMfBrush{1, 0, clWhite, nullptr};
        break;
    case 6:
        S.Pen = TMfPen{0, 0, clWhite};
        break;
    case 7:
        S.Pen = TMfPen{0, 0, clBlack};
        break;
    case 8:
        // Style 5 makes ApplyPen clear the pen: shapes are drawn without an outline.
        S.Pen = TMfPen{5, 0, clBlack};
        break;
    case 10:
    case 11:
    case 16:
        // Everything but the name goes back to the defaults, so no size or weight of the font
        // before remains.
        S.Font = TMfFont{};
        S.Font.Name = "Courier New";
        break;
    case 12:
    case 13:
    case 14:
    case 17:
        S.Font = TMfFont{};
        break;
    // Other numbers leave the tools as they are.
    default:
        break;
    }
}

// ---------------------------------------------------------------- drawing

void TMetafilePlayer::Emit(const std::function<void()>& Paint) {
    // Without a clip Paint runs once; with one it runs for each piece, narrowed to that piece, and
    // for an empty clip not at all. Paint must therefore give the same picture each time and must
    // not move the player's state on.
    if (!S.Clip) {
        Paint();
        return;
    }
    for (const TRect& r : S.Clip->Rects) {
        FCanvas.SaveState();
        FCanvas.IntersectClipRect(r);
        Paint();
        FCanvas.RestoreState();
    }
}

void TMetafilePlayer::ApplyPen(TCanvasPath& Path) {
    // Colour, style and width go to the canvas's pen, while line ends and joins belong to the
    // path, which is why the caller passes a path it may change.
    TPen& pen = *FCanvas.Pen();
    // The style word holds several fields: the low four bits are the dash style, the next groups,
    // masked below, the ends and joins.
    const int style = S.Pen.Style & 0x0F;
    pen.SetColor(S.Pen.Color);
    pen.SetStyle(style == 5   ? TPenStyle::psClear
                 : style == 1 ? TPenStyle::psDash
                 : style == 2 ? TPenStyle::psDot
                 : style == 3 ? TPenStyle::psDashDot
                 : style == 4 ? TPenStyle::psDashDotDot
                 : style == 8 ? TPenStyle::psDot
                              : TPenStyle::psSolid);
    // A pen has one width, so the average of both scales is taken: width 10 at scales 0.5 and 0.3
    // gives 4.
    const double width = S.Pen.Width * (ScaleX() + ScaleY()) / 2;
    // At least 1, so a pen of width 0 or one scaled down to nothing still draws a thin line.
    pen.SetWidth(std::clamp(int(std::lround(width)), 1, 10000));
    // Wide pens end and turn as the file says, round unless it says else.
    if (width > 1.5) {
        const int ends = S.Pen.Style & 0x0F00, join = S.Pen.Style & 0xF000;
        Path.Ends = ends == 0x100   ? TPathEnds::peSquare
                    : ends == 0x200 ? TPathEnds::peFlat
                                    : TPathEnds::peRound;
        Path.Join = join == 0x1000   ? TPathJoin::pjBevel
                    : join == 0x2000 ? TPathJoin::pjMiter
                                     : TPathJoin::pjRound;
    }
}

void TMetafilePlayer::ApplyBrush() {
    TBrush& brush = *FCanvas.Brush();
    // A pattern left by an earlier shape would otherwise still be there under a plain colour.
    brush.SetBitmap(nullptr);
    switch (S.Brush.Style) {
    case 1:
        brush.SetStyle(TBrushStyle::bsClear);
        return;
    case 2: {
        static constexpr TBrushStyle hatches[] = {TBrushStyle::bsHorizontal, TBrushStyle::bsVertical,
                                                  TBrushStyle::bsFDiagonal,  TBrushStyle::bsBDiagonal,
                                                  TBrushStyle::bsCross,      TBrushStyle::bsDiagCross};
        brush.SetColor(S.Brush.Color);
        // A hatch number outside the table is filled solid in the brush's colour.
        brush.SetStyle(S.Brush.Hatch >= 0 && S.Brush.Hatch < 6 ? hatches[S.Brush.Hatch]
                                                               : TBrushStyle::bsSolid);
        return;
    }
    default:
        brush.SetColor(S.Brush.Color);
        brush.SetStyle(TBrushStyle::bsSolid);
        // The canvas's brush gets a bare pointer; the pattern still belongs to S.Brush.
        if (S.Brush.Pattern) brush.SetBitmap(S.Brush.Pattern.get());
        return;
    }
}

void TMetafilePlayer::Draw(const TCanvasPath& Path, bool Fill, bool Stroke) {
    // Returns before the canvas's tools are touched.
    if (Path.Empty()) return;
    // A copy, because the fill rule and the line ends are set on it, while the caller may pass its
    // own path as constant.
    TCanvasPath path = Path;
    path.Winding = S.PolyFill == 2;
    ApplyPen(path);
    ApplyBrush();
    Emit([&] {
        // A hatch on an opaque background: the background first.
        if (Fill && S.Brush.Style == 2 && S.Opaque) {
            // This may run once for each clip piece, so the hatch and its colour are put back at
            // the end for the drawing below and for the next piece.
            TBrush& brush = *FCanvas.Brush();
            const TBrushStyle hatch = brush.Style();
            brush.SetColor(S.BackColor);
            brush.SetStyle(TBrushStyle::bsSolid);
            FCanvas.DrawPath(path, true, false);
            brush.SetColor(S.Brush.Color);
            brush.SetStyle(hatch);
        }
        FCanvas.DrawPath(path, Fill, Stroke);
    });
}

TMfPoint TMetafilePlayer::Current() const {
    return S.Position;
}

void TMetafilePlayer::AddToPath(const TCanvasPath& Piece) {
    // Looked at before a piece is added, so a piece goes in whole or not at all and no curve is
    // cut in the middle.
    if (FPath.Elements().size() > 4 * MetafileMaxRecords) return;
    const auto& e = Piece.Elements();
    for (std::size_t i = 0; i < e.size(); ++i) {
        switch (e[i].Kind) {
        case TCanvasPath::TKind::Move:
            FPath.MoveTo(e[i].X, e[i].Y);
            break;
        case TCanvasPath::TKind::Line:
            FPath.LineTo(e[i].X, e[i].Y);
            break;
        case TCanvasPath::TKind::Curve:
            // The curve's three elements are taken together. Seen one by one, its control points
            // would be read as the start of further curves.
            if (i + 2 < e.size()) {
                FPath.CurveTo(e[i].X, e[i].Y, e[i + 1].X, e[i + 1].Y, e[i + 2].X, e[i + 2].Y);
                i += 2;
            }
            break;
        case TCanvasPath::TKind::Close:
            FPath.Close();
            break;
        }
    }
}

namespace {

// Maps a path built in logical units to the canvas: the mapping is affine,
// so curves stay curves.
TCanvasPath MapPath(const TMetafilePlayer& P, const TCanvasPath& Logical) {
    // Shapes are built in logical units and mapped point by point here, so a rotated or skewed
    // mapping turns a rectangle or an ellipse into the right slanted outline.
    TCanvasPath out;
    const auto& e = Logical.Elements();
    for (std::size_t i = 0; i < e.size(); ++i) {
        const TMfPoint p = P.Map(e[i].X, e[i].Y);
        switch (e[i].Kind) {
        case TCanvasPath::TKind::Move:
            out.MoveTo(p.X, p.Y);
            break;
        case TCanvasPath::TKind::Line:
            out.LineTo(p.X, p.Y);
            break;
        case TCanvasPath::TKind::Curve:
            if (i + 2 < e.size()) {
                const TMfPoint b = P.Map(e[i + 1].X, e[i + 1].Y), c = P.Map(e[i + 2].X, e[i + 2].Y);
                out.CurveTo(p.X, p.Y, b.X, b.Y, c.X, c.Y);
                i += 2;
            }
            break;
        case TCanvasPath::TKind::Close:
            out.Close();
            break;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- shapes

void TMetafilePlayer::MoveTo(double X, double Y) {
    S.Position = {X, Y};
    // The open path holds canvas points, mapped as they are added, while the position stays
    // logical. A mapping changed halfway thus affects only the points that follow.
    if (FPathOpen) {
        const TMfPoint p = Map(X, Y);
        FPath.MoveTo(p.X, p.Y);
    }
}

void TMetafilePlayer::LineTo(double X, double Y) {
    TCanvasPath line;
    line.MoveTo(S.Position.X, S.Position.Y);
    line.LineTo(X, Y);
    // Moved only after the line has taken the old position as its start.
    S.Position = {X, Y};
    const TCanvasPath mapped = MapPath(*this, line);
    if (FPathOpen) {
        // After BeginPath there may have been no move yet, so the figure starts at the position.
        if (FPath.Empty()) FPath.MoveTo(mapped.Elements()[0].X, mapped.Elements()[0].Y);
        FPath.LineTo(mapped.Elements()[1].X, mapped.Elements()[1].Y);
        return;
    }
    Draw(mapped, false, true);
}

void TMetafilePlayer::Polyline(const std::vector<TMfPoint>& Points, bool FromPosition) {
    if (Points.empty()) return;
    TCanvasPath path;
    // From the position, the first point is already the end of a line; otherwise it is the start
    // of the figure. The loop below begins at 0 or 1 to match.
    if (FromPosition)
        path.MoveTo(S.Position.X, S.Position.Y);
    else
        path.MoveTo(Points[0].X, Points[0].Y);
    for (std::size_t i = FromPosition ? 0 : 1; i < Points.size(); ++i)
        path.LineTo(Points[i].X, Points[i].Y);
    if (FromPosition) S.Position = Points.back();
    const TCanvasPath mapped = MapPath(*this, path);
    if (FPathOpen) {
        // Lines drawn from the position go on the open figure.
        if (FromPosition && !FPath.Empty()) {
            const auto& e = mapped.Elements();
            for (std::size_t i = 1; i < e.size(); ++i)
                FPath.LineTo(e[i].X, e[i].Y);
        } else {
            AddToPath(mapped);
        }
        return;
    }
    Draw(mapped, false, true);
}

void TMetafilePlayer::PolyBezier(const std::vector<TMfPoint>& Points, bool FromPosition) {
    if (Points.empty()) return;
    TCanvasPath path;
    std::size_t i = 0;
    if (FromPosition) {
        path.MoveTo(S.Position.X, S.Position.Y);
    } else {
        path.MoveTo(Points[0].X, Points[0].Y);
        i = 1;
    }
    // Three points make a curve: seven points without the position are a start and two curves. One
    // or two left over at the end draw nothing.
    for (; i + 2 < Points.size(); i += 3)
        path.CurveTo(Points[i].X, Points[i].Y, Points[i + 1].X, Points[i + 1].Y, Points[i + 2].X,
                     Points[i + 2].Y);
    if (FromPosition) S.Position = Points.back();
    const TCanvasPath mapped = MapPath(*this, path);
    if (FPathOpen) {
        if (FromPosition && !FPath.Empty()) {
            const auto& e = mapped.Elements();
            // Element 0 is the move, which the open figure does not need; after it each curve
            // takes three elements.
            for (std::size_t k = 1; k + 2 < e.size(); k += 3)
                FPath.CurveTo(e[k].X, e[k].Y, e[k + 1].X, e[k + 1].Y, e[k + 2].X, e[k + 2].Y);
        } else {
            AddToPath(mapped);
        }
        return;
    }
    Draw(mapped, false, true);
}

void TMetafilePlayer::PolyPolygon(const std::vector<TMfPoint>& Points, const std::vector<uint32_t>& Counts) {
    TCanvasPath path;
    std::size_t at = 0;
    for (uint32_t count : Counts) {
        // Compared with what is left, not added up, so a huge count from the file cannot overflow.
        // The figures read before it are still drawn.
        if (count > Points.size() - at) break;
        // A figure of fewer than two points is not drawn, but its points are still stepped over so
        // that the next figure starts at its own.
        if (count >= 2) {
            path.MoveTo(Points[at].X, Points[at].Y);
            for (std::size_t i = 1; i < count; ++i)
                path.LineTo(Points[at + i].X, Points[at + i].Y);
            path.Close();
        }
        at += count;
    }
    // All figures go in one path, because the fill rule works across them: drawn one at a time, an
    // inner polygon would be filled instead of leaving a hole.
    const TCanvasPath mapped = MapPath(*this, path);
    if (FPathOpen)
        AddToPath(mapped);
    else
        Draw(mapped, true, true);
}

void TMetafilePlayer::PolyPolyline(const std::vector<TMfPoint>& Points, const std::vector<uint32_t>& Counts) {
    // Walks the counts as PolyPolygon does, but leaves the figures open and draws only their
    // lines.
    TCanvasPath path;
    std::size_t at = 0;
    for (uint32_t count : Counts) {
        if (count > Points.size() - at) break;
        if (count >= 2) {
            path.MoveTo(Points[at].X, Points[at].Y);
            for (std::size_t i = 1; i < count; ++i)
                path.LineTo(Points[at + i].X, Points[at + i].Y);
        }
        at += count;
    }
    const TCanvasPath mapped = MapPath(*this, path);
    if (FPathOpen)
        AddToPath(mapped);
    else
        Draw(mapped, false, true);
}

void TMetafilePlayer::Rectangle(double L, double T, double R, double B) {
    // Built from four corners instead of a canvas rectangle, so it stays right under a world
    // transform that rotates.
    TCanvasPath path;
    path.MoveTo(L, T);
    path.LineTo(R, T);
    path.LineTo(R, B);
    path.LineTo(L, B);
    path.Close();
    const TCanvasPath mapped = MapPath(*this, path);
    if (FPathOpen)
        AddToPath(mapped);
    else
        Draw(mapped, true, true);
}

namespace {

// Bezier pieces of the ellipse around (Cx, Cy) from angle A, Sweep on
// (radians, counter-clockwise with y growing downwards).
void EllipseArc(TCanvasPath& Path, double Cx, double Cy, double Rx, double Ry, double A, double Sweep,
                bool Connect) {
    // The sine is subtracted because y grows downwards: a quarter turn from the right-hand side is
    // the top of the ellipse.
    auto at = [&](double T) { return TMfPoint{Cx + Rx * std::cos(T), Cy - Ry * std::sin(T)}; };
    const TMfPoint start = at(A);
    // Connect draws a line from the path's current point to the start of the arc; otherwise a new
    // figure begins there.
    if (Connect)
        Path.LineTo(start.X, start.Y);
    else
        Path.MoveTo(start.X, start.Y);
    // One piece for each quarter turn begun: half a turn takes 2, a full one 4. The tiny amount
    // taken off keeps rounding from making an exact quarter into two pieces. Sweeps beyond a full
    // turn are not meant to come here.
    const int pieces = std::clamp(int(std::ceil(std::abs(Sweep) / (std::numbers::pi / 2) - 1e-9)), 1, 4);
    const double step = Sweep / pieces;
    // The length of the control arms that makes a cubic follow an arc, about 0.5523 for a quarter
    // turn. It turns negative with the sweep, so the same formula serves both directions.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double a = A + i * step, b = a + step;
        const TMfPoint p0 = at(a), p3 = at(b);
        // The directions in which the ellipse runs at the two ends. Putting the control points
        // along them makes neighbouring pieces meet without a corner.
        const TMfPoint d0{-Rx * std::sin(a), -Ry * std::cos(a)}, d3{-Rx * std::sin(b), -Ry * std::cos(b)};
        Path.CurveTo(p0.X + k * d0.X, p0.Y + k * d0.Y, p3.X - k * d3.X, p3.Y - k * d3.Y, p3.X, p3.Y);
    }
}

} // namespace

void TMetafilePlayer::RoundRect(double L, double T, double R, double B, double W, double H) {
    // Put in order first, since the corner sizes below are limited by half the sides and would
    // come out negative.
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    // W and H are the full size of the corner ellipse. On a box of 100 by 40 with W and H of 60
    // the radii are 30 and 20, the second held to half the height.
    const double rx = std::min(std::abs(W) / 2, (R - L) / 2), ry = std::min(std::abs(H) / 2, (B - T) / 2);
    if (rx <= 0 || ry <= 0) {
        Rectangle(L, T, R, B);
        return;
    }
    constexpr double pi = std::numbers::pi;
    TCanvasPath path;
    // Corners from the top right, counter-clockwise. The connecting lines of the next three arcs
    // make the top, left and bottom sides, and Close makes the right one, so the order of the
    // calls matters.
    EllipseArc(path, R - rx, T + ry, rx, ry, 0, pi / 2, false);
    EllipseArc(path, L + rx, T + ry, rx, ry, pi / 2, pi / 2, true);
    EllipseArc(path, L + rx, B - ry, rx, ry, pi, pi / 2, true);
    EllipseArc(path, R - rx, B - ry, rx, ry, 3 * pi / 2, pi / 2, true);
    path.Close();
    const TCanvasPath mapped = MapPath(*this, path);
    if (FPathOpen)
        AddToPath(mapped);
    else
        Draw(mapped, true, true);
}

void TMetafilePlayer::Ellipse(double L, double T, double R, double B) {
    TCanvasPath path;
    // One full turn from the right-hand side. Half sizes are made positive, so a box given
    // backwards draws the same ellipse.
    EllipseArc(path, (L + R) / 2, (T + B) / 2, std::abs(R - L) / 2, std::abs(B - T) / 2, 0,
               2 * std::numbers::pi, false);
    path.Close();
    const TCanvasPath mapped = MapPath(*this, path);
    if (FPathOpen)
        AddToPath(mapped);
    else
        Draw(mapped, true, true);
}

void TMetafilePlayer::Arc(TArcKind Kind, double L, double T, double R, double B, double XS, double YS,
                          double XE, double YE) {
    const double cx = (L + R) / 2, cy = (T + B) / 2, rx = std::abs(R - L) / 2, ry = std::abs(B - T) / 2;
    // A flat box has no angles to work out, and the divisions below need both radii above zero.
    if (rx <= 0 || ry <= 0) return;
    // The radials' angles on the ellipse, counter-clockwise as drawn.
    const double a = std::atan2(-(YS - cy) / ry, (XS - cx) / rx),
                 b = std::atan2(-(YE - cy) / ry, (XE - cx) / rx);
    constexpr double turn = 2 * std::numbers::pi;
    // Measured in the drawing direction and brought into the range above zero up to a full turn.
    // Counter-clockwise from 10 to -10 degrees is -20, which becomes 340. Equal angles give the
    // whole ellipse rather than nothing.
    double sweep = S.Clockwise ? a - b : b - a;
    sweep = std::fmod(sweep, turn);
    if (sweep <= 1e-12) sweep += turn;
    // EllipseArc takes a clockwise arc as a negative sweep.
    if (S.Clockwise) sweep = -sweep;
    TCanvasPath path;
    // A pie starts at the centre and ArcTo at the position; for both the arc is then joined on
    // with a line.
    if (Kind == TArcKind::Pie) path.MoveTo(cx, cy);
    if (Kind == TArcKind::ArcTo) path.MoveTo(S.Position.X, S.Position.Y);
    EllipseArc(path, cx, cy, rx, ry, a, sweep, Kind == TArcKind::Pie || Kind == TArcKind::ArcTo);
    if (Kind == TArcKind::Chord || Kind == TArcKind::Pie) path.Close();
    // The last element is the end point of the last curve, and the path is still in logical units
    // here, as the position must be.
    if (Kind == TArcKind::ArcTo) {
        const auto& e = path.Elements().back();
        S.Position = {e.X, e.Y};
    }
    const bool closed = Kind == TArcKind::Chord || Kind == TArcKind::Pie;
    const TCanvasPath mapped = MapPath(*this, path);
    if (FPathOpen)
        AddToPath(mapped);
    else
        Draw(mapped, closed, true);
}

void TMetafilePlayer::AngleArc(double X, double Y, double Radius, double Start, double Sweep) {
    constexpr double degree = std::numbers::pi / 180;
    TCanvasPath path;
    // A line leads from the position to the start of the arc.
    path.MoveTo(S.Position.X, S.Position.Y);
    // Angles come in degrees, counter-clockwise when positive. The sweep is held to one turn, as
    // EllipseArc has at most four quarter pieces to cover it.
    EllipseArc(path, X, Y, std::abs(Radius), std::abs(Radius), Start * degree,
               std::clamp(Sweep, -360.0, 360.0) * degree, true);
    const auto& e = path.Elements().back();
    S.Position = {e.X, e.Y};
    const TCanvasPath mapped = MapPath(*this, path);
    if (FPathOpen)
        AddToPath(mapped);
    else
        Draw(mapped, false, true);
}

void TMetafilePlayer::FillLogicalRect(double L, double T, double R, double B, const TMfBrush& Brush) {
    // Draws at once even while a path is open, since it serves bitmap records and not shapes. It
    // has no outline, and the state's brush is exchanged only for the length of the call.
    TCanvasPath path;
    path.MoveTo(L, T);
    path.LineTo(R, T);
    path.LineTo(R, B);
    path.LineTo(L, B);
    path.Close();
    const TMfBrush saved = S.Brush;
    S.Brush = Brush;
    Draw(MapPath(*this, path), true, false);
    S.Brush = saved;
}

// ---------------------------------------------------------------- paths

void TMetafilePlayer::BeginPath() {
    // Anything left of an earlier path is thrown away.
    FPath.Clear();
    FPathOpen = true;
}

void TMetafilePlayer::CloseFigure() {
    if (FPathOpen) FPath.Close();
}

void TMetafilePlayer::DrawOpenPath(bool Fill, bool Stroke) {
    // The path is finished before it is drawn, so records that follow draw directly again. Its
    // points are canvas points already and are not mapped a second time.
    FPathOpen = false;
    Draw(FPath, Fill, Stroke);
    FPath.Clear();
}

void TMetafilePlayer::ClipToPath(int Mode) {
    // An empty path leaves the clip as it is, although the path is finished all the same.
    FPathOpen = false;
    // The shape as pieces of rows, as regions are kept.
    if (!FPath.Empty()) CombineClip(PathRegion(FPath, S.PolyFill == 2), Mode);
    FPath.Clear();
}

TMfRegion TMetafilePlayer::PathRegion(const TCanvasPath& Path, bool Winding) {
    // A page repainted as it scrolls plays the same paths each time;
    // banding a rich one costs far more than the rest of the play.
    TMixer mix;
    for (const TCanvasPath::TElement& e : Path.Elements()) {
        // The kind is mixed in with the coordinates, so a move and a line to the same point give
        // different keys.
        mix.Add(uint64_t(e.Kind));
        mix.Add(e.X);
        mix.Add(e.Y);
    }
    // Three words of eight bytes and one byte for the fill rule. The rule must be part of the key,
    // as the same outline can give another region under the other one.
    uint8_t key[25];
    const uint64_t parts[3] = {mix.A, mix.B, uint64_t(Path.Elements().size())};
    std::memcpy(key, parts, sizeof parts);
    key[24] = Winding;
    // The key lies in a local array, not in the metafile's bytes, hence false: the store must not
    // rely on it after this call.
    const TPictureStore::THold place = Place(TPictureKey{ClipKind, 0, key, {}}, ClipCost, false);
    // With no room to keep it, the region is worked out for this use alone.
    if (!place) return TMfRegion::FromPath(Path, Winding);
    const std::shared_ptr<TMfRegion> region = place->Get<TMfRegion>(
        [&] { return std::make_shared<TMfRegion>(TMfRegion::FromPath(Path, Winding)); });
    // Returned by value, so that what the caller does with the clip leaves the kept region alone.
    return *region;
}

// ---------------------------------------------------------------- clipping

void TMetafilePlayer::CombineClip(const TMfRegion& Region, int Mode) {
    const TRect dest = Normalised(FDest.Left, FDest.Top, FDest.Right, FDest.Bottom);
    // With no clip set, the whole destination counts as the current one, so subtracting from it or
    // combining with it has something to work on.
    const TMfRegion current = S.Clip ? *S.Clip : TMfRegion{{dest}};
    switch (Mode) {
    case 1: // and
        S.Clip = TMfRegion::Intersect(current, Region);
        break;
    case 2: // or
        S.Clip = TMfRegion::Unite(current, Region);
        break;
    case 3: // exclusive or
        // The parts that belong to only one of the two regions.
        S.Clip = TMfRegion::Unite(TMfRegion::Subtract(current, Region), TMfRegion::Subtract(Region, current));
        break;
    case 4: // difference
        S.Clip = TMfRegion::Subtract(current, Region);
        break;
    case 5: // copy
        // The old clip is not used. Cutting to the destination keeps the pieces to what can be
        // seen.
        S.Clip = TMfRegion::Intersect(TMfRegion{{dest}}, Region);
        break;
    default:
        break;
    }
}

void TMetafilePlayer::IntersectClipLogical(double L, double T, double R, double B) {
    // The corners are mapped and rounded to whole canvas units, so the clip does not move if the
    // mapping changes later.
    const TMfPoint a = Map(L, T), b = Map(R, B);
    CombineClip(TMfRegion{{Normalised(a.X, a.Y, b.X, b.Y)}}, 1);
}

void TMetafilePlayer::ExcludeClipLogical(double L, double T, double R, double B) {
    // Mode 4 takes the rectangle out of the current clip; with none set, out of the destination.
    const TMfPoint a = Map(L, T), b = Map(R, B);
    CombineClip(TMfRegion{{Normalised(a.X, a.Y, b.X, b.Y)}}, 4);
}

// ---------------------------------------------------------------- text

std::u16string TMetafilePlayer::DecodeAnsi(const uint8_t* Text, std::size_t Size) const {
    std::u16string out;
    if (!Text || Size == 0) return out;
    // This set goes through the toolkit's own table, one character a byte, without opening a
    // converter.
    if (S.Font.Charset == 204) {
        out.reserve(Size);
        for (std::size_t i = 0; i < Size; ++i)
            out += Cp1251ToUnicode(Text[i]);
        return out;
    }
    if (S.Font.Charset == 2) {
        // Symbol fonts: their characters sit in the private area.
        for (std::size_t i = 0; i < Size; ++i)
            out += char16_t(0xF000 + Text[i]);
        return out;
    }
    iconv_t cd = iconv_open("UTF-16LE", CharsetEncoding(S.Font.Charset));
    // Without a converter each byte becomes the character of the same number, so plain ASCII text
    // still reads right.
    if (cd == iconv_t(-1)) {
        for (std::size_t i = 0; i < Size; ++i)
            out += char16_t(Text[i]);
        return out;
    }
    // Four bytes of room for each byte of text. Should the output still fill up, the loop below
    // goes on with the rest of the input.
    std::vector<char> in(Text, Text + Size), buffer(Size * 4 + 4);
    char* src = in.data();
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        const std::size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const std::size_t bytes = buffer.size() - dstLeft;
        // Pairs are put together low byte first, as the encoding asked for gives them, whatever
        // the byte order of the machine.
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            out += char16_t(uint8_t(buffer[i]) | uint8_t(buffer[i + 1]) << 8);
        // A byte is given up only when a whole call produced nothing. For a good byte, a bad one
        // and a good one, the first call gives a character and stops, the second gives nothing and
        // adds the question mark, the third reads the rest. Skipping it also makes sure that the
        // loop ends.
        if (done == std::size_t(-1) && srcLeft > 0 && bytes == 0) {
            // A byte the code page lacks.
            out += u'?';
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    return out;
}

void TMetafilePlayer::Text(double X, double Y, const std::u16string& Text,
                           const std::vector<double>& Advances, int Options, const double* OptionRect,
                           const TMfGlyphOutlines* Outlines) {
    constexpr int EtoOpaque = 2, EtoClipped = 4;
    // The font is set completely before anything is measured, because the width and metrics taken
    // below are those of the canvas's current font.
    TFont& font = *FCanvas.Font();
    const AnsiString name = !S.Font.WideName.empty() ? WideToAnsi(S.Font.WideName) : S.Font.Name;
    font.SetName(name.empty() ? AnsiString("Arial") : name);
    const double scaleY = ScaleY(), scaleX = ScaleX();
    // No document's text is taller than a few inches on any printer.
    constexpr double TallestFont = 4096;
    // The sign is kept: a negative height is that of the em, a positive one that of the whole
    // cell, which matters for the outlines below. The clamp comes before the rounding so that the
    // value fits an int.
    int height = int(std::lround(std::clamp(S.Font.Height * scaleY, -TallestFont, TallestFont)));
    // A height of 0, whether asked for or reached by rounding, falls back to an em of 16 units
    // scaled to the destination, at least 1.
    if (height == 0) height = -std::max(1, int(std::lround(16 * std::abs(FKy))));
    font.SetHeight(height);
    // A width of 0 is passed on as it is and means the font's natural width; another is held to at
    // least 1, so that rounding does not turn it into that meaning.
    font.SetWidth(S.Font.Width ? std::clamp(int(std::lround(S.Font.Width * scaleX)), 1, int(TallestFont))
                               : 0);
    TFontStyles style = 0;
    if (S.Font.Weight >= 600) style |= fsBold;
    if (S.Font.Italic) style |= fsItalic;
    if (S.Font.Underline) style |= fsUnderline;
    if (S.Font.StrikeOut) style |= fsStrikeOut;
    font.SetStyle(style);
    font.SetColor(S.TextColor);
    // Tenths of a degree, so 3600 is a full turn.
    const int angle = S.Font.Escapement % 3600;
    font.SetOrientation(angle);

    // With the lowest alignment bit set the text starts at the current position and the record's
    // point is not used.
    TMfPoint logical = (S.TextAlign & 1) ? S.Position : TMfPoint{X, Y};
    const TMfPoint at = Map(logical.X, logical.Y);
    // Advances in canvas units, each rounded where its sum falls.
    std::vector<int> advances;
    int width = 0;
    // Too few advances for the characters are not used at all; the canvas then spaces and measures
    // the text itself.
    if (!Advances.empty() && Advances.size() >= Text.size()) {
        advances.resize(Text.size());
        double sum = 0;
        int placed = 0;
        for (std::size_t i = 0; i < Text.size(); ++i) {
            // Rounding the running sum keeps the error from building up: three advances of 2.4 end
            // at 2, 5 and 7 and become 2, 3 and 2. Rounded one by one they would make 6 instead of
            // 7.
            sum += Advances[i] * scaleX;
            const int next = int(std::lround(std::clamp(sum, -1e7, 1e7)));
            advances[i] = next - placed;
            placed = next;
        }
        width = placed;
    } else if (!Text.empty()) {
        width = FCanvas.TextWidth(WideString(Text));
    }
    // Glyphs drawn as outlines before the first character move it on.
    const int lead = Outlines ? Whole(Outlines->Lead * scaleX) : 0;
    width += lead;
    const TTextMetric metric = FCanvas.TextMetrics();
    double ox = 0, oy = 0;
    // The value for centring contains the bit for right alignment, so it must be tested first; the
    // same holds for the baseline and the bottom below.
    if ((S.TextAlign & 6) == 6)
        ox = -width / 2.0;
    else if (S.TextAlign & 2)
        ox = -width;
    if ((S.TextAlign & 24) == 24)
        oy = -metric.tmAscent;
    else if (S.TextAlign & 8)
        oy = -metric.tmHeight;
    const double theta = angle / 10.0 * std::numbers::pi / 180;
    // The alignment offset is turned with the text. Right-aligned text 100 wide at 90 degrees
    // starts 100 units below its point and runs up to it.
    const double x = at.X + ox * std::cos(theta) + oy * std::sin(theta);
    const double y = at.Y - ox * std::sin(theta) + oy * std::cos(theta);
    // The characters start after the leading outlines, while x and y stay at the start of the
    // whole run.
    const double tx = x + lead * std::cos(theta), ty = y - lead * std::sin(theta);
    // Done here and not while painting, since Emit may paint several times and the position must
    // move on once. The width goes back to logical units; a scale of zero leaves it in place.
    if (S.TextAlign & 1) {
        const double logicalWidth = scaleX > 0 ? width / scaleX : 0;
        S.Position.X += logicalWidth;
    }
    Emit([&] {
        std::optional<TRect> box;
        if (OptionRect) {
            const TMfPoint a = Map(OptionRect[0], OptionRect[1]), b = Map(OptionRect[2], OptionRect[3]);
            box = Normalised(a.X, a.Y, b.X, b.Y);
        }
        TBrush& brush = *FCanvas.Brush();
        // Keeps a shape's pattern from filling the background of the text.
        brush.SetBitmap(nullptr);
        // The rectangle is filled before the text is clipped and drawn, so it lies under the
        // characters.
        if ((Options & EtoOpaque) && box) {
            FCanvas.Pen()->SetStyle(TPenStyle::psClear);
            brush.SetColor(S.BackColor);
            brush.SetStyle(TBrushStyle::bsSolid);
            FCanvas.FillRect(*box);
        }
        const bool clipped = (Options & EtoClipped) && box;
        if (clipped) {
            FCanvas.SaveState();
            FCanvas.IntersectClipRect(*box);
        }
        // An opaque background behind the characters alone.
        if (S.Opaque && !(Options & EtoOpaque)) {
            brush.SetColor(S.BackColor);
            brush.SetStyle(TBrushStyle::bsSolid);
        } else {
            brush.SetStyle(TBrushStyle::bsClear);
        }
        if (!Text.empty()) {
            // The advances hold one entry for each character of Text, as sized above.
            if (!advances.empty())
                FCanvas.TextOut(Whole(tx), Whole(ty), WideString(Text), advances.data());
            else
                FCanvas.TextOut(Whole(tx), Whole(ty), WideString(Text));
        }
        if (Outlines && !Outlines->Glyphs.empty()) {
            // On the baseline, an em of the font's height high.
            const double em = font.Height() < 0 ? -font.Height() : metric.tmHeight - metric.tmInternalLeading;
            // From the top of the text down to the baseline, at right angles to the writing: at
            // angle 0 that is (x, y + ascent). It starts from x rather than tx, because the glyph
            // offsets already count the leading ones.
            const double bx = x + metric.tmAscent * std::sin(theta),
                         by = y + metric.tmAscent * std::cos(theta);
            brush.SetColor(S.TextColor);
            brush.SetStyle(TBrushStyle::bsSolid);
            FCanvas.Pen()->SetStyle(TPenStyle::psClear);
            for (const auto& [offset, glyph] : Outlines->Glyphs) {
                // Offsets are in logical units like the advances, and run along the turned
                // baseline.
                const double along = offset * scaleX;
                const TCanvasPath path = GlyphOutline(glyph, em, bx + along * std::cos(theta),
                                                      by - along * std::sin(theta), theta);
                if (!path.Empty()) FCanvas.DrawPath(path, true, false);
            }
        }
        if (clipped) FCanvas.RestoreState();
    });
}

// ---------------------------------------------------------------- bitmaps

bool MfReadDibHeader(const uint8_t* Bmi, std::size_t BmiSize, TMfDibHeader& Header) {
    if (!Bmi || BmiSize < 12) return false;
    // The first word gives the header's own size and so its layout; it must fit in the bytes there
    // are before more is read.
    const uint32_t headerSize = MfLE32(Bmi);
    if (headerSize < 12 || headerSize > BmiSize) return false;
    Header = {};
    // The short header has 16-bit sides and no compression field, which therefore stays at the
    // default.
    if (headerSize == 12) {
        Header.Width = MfLE16(Bmi + 4), Header.Height = MfI16(Bmi + 6), Header.BitCount = MfLE16(Bmi + 10);
    } else {
        // Sizes between the two layouts are refused; from 40 bytes on, the fields read here are
        // sure to be there.
        if (headerSize < 40) return false;
        Header.Width = MfI32(Bmi + 4), Header.Height = MfI32(Bmi + 8), Header.BitCount = MfLE16(Bmi + 14);
        Header.Compression = MfLE32(Bmi + 16);
    }
    // Taken in 64 bits, since the product of two sides from a file may not fit in 32. Later sums
    // rely on these limits too: they keep the pixel count times four well within an int64_t.
    const int64_t width = Header.Width, rows = Header.Rows();
    return width > 0 && rows > 0 && width <= MaxBitmapSide && rows <= MaxBitmapSide &&
           width * rows <= MaxBitmapPixels;
}

bool MfDibBitsSuffice(const TMfDibHeader& Header, std::size_t BitsSize) {
    // Expects a header that MfReadDibHeader accepted, whose sides are limited.
    const int64_t pixels = Header.Width * Header.Rows();
    // At 1000 by 1000 pixels, compressed data must be at least 913 bytes long: 913 * 1024 + 65536
    // is just above the million.
    if (!Header.Plain())
        return pixels <= MaxPixelsPerByte * int64_t(std::min<std::size_t>(BitsSize, INT32_MAX)) + PixelsSlack;
    // Rows are padded to four bytes: 10 pixels of 24 bits are 30 bytes and take 32.
    const uint64_t rowBytes = (uint64_t(Header.Width) * Header.BitCount + 31) / 32 * 4;
    // For 100 by 100 pixels of 24 bits the rows take 30000 bytes, and 1619 are enough to pass: 16
    // * 1619 + 4096 = 30000.
    return rowBytes * uint64_t(Header.Rows()) <= MaxShortRatio * BitsSize + ShortSlack;
}

std::shared_ptr<TBitmap> TMetafilePlayer::ReadDib(const uint8_t* Bmi, std::size_t BmiSize,
                                                  const uint8_t* Bits, std::size_t BitsSize, bool Alpha,
                                                  bool Wide) {
    TMfDibHeader header;
    // Both checks come before any decoding or large allocation. Here and below null means that
    // there is nothing to draw.
    if (!MfReadDibHeader(Bmi, BmiSize, header) || !MfDibBitsSuffice(header, BitsSize)) return nullptr;
    const int64_t width = header.Width, height = header.Height, rows = header.Rows();
    const uint32_t bitCount = header.BitCount, compression = header.Compression;
    const bool plain = header.Plain();
    const uint64_t rowBytes = (uint64_t(width) * bitCount + 31) / 32 * 4;
    QImage image;
    if (compression == 4 || compression == 5) {
        // A JPEG or PNG file as the pixels, no larger than the header says:
        // the limits above hold for what is decoded, not only for the header.
        QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(Bits),
                                                  qsizetype(std::min<std::size_t>(BitsSize, INT32_MAX)));
        // The byte array refers to the record's bytes without copying them, so it must not outlive
        // them; it is used only within this branch.
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, compression == 4 ? "jpg" : "png");
        // Without this a JPEG's orientation mark could swap its sides, which would then no longer
        // match the size checked.
        reader.setAutoTransform(false);
        // The size comes from the picture's own header, before its pixels are decoded, so one that
        // is too large costs nothing.
        const QSize size = reader.size();
        if (!size.isValid() || size.width() <= 0 || size.height() <= 0 || size.width() > width ||
            size.height() > rows)
            return nullptr;
        ++MetafileWork().BitmapsDecoded;
        MetafileWork().PixelsDecoded += uint64_t(size.width()) * uint64_t(size.height());
        // Checked again on the decoded image, since the first check only had the size the picture
        // announced.
        if (!reader.read(&image) || image.width() > width || image.height() > rows) return nullptr;
    } else if (Alpha && bitCount == 32 && compression == 0) {
        // Premultiplied blue, green, red and opacity, rows from the bottom.
        const std::size_t rowBytes = std::size_t(width) * 4;
        // Unlike plain rows further down, missing ones are not filled in here: the copy below
        // reads every row from the record.
        if (BitsSize / rowBytes < std::size_t(rows)) return nullptr;
        ++MetafileWork().BitmapsDecoded;
        MetafileWork().PixelsDecoded += uint64_t(width * rows);
        image = QImage(int(width), int(rows), QImage::Format_ARGB32_Premultiplied);
        for (int64_t y = 0; y < rows; ++y) {
            // A negative height means that rows are stored from the top. Otherwise the last stored
            // row is the top one: of 3 rows, y = 0 reads row 2.
            const uint8_t* src = Bits + rowBytes * std::size_t(height < 0 ? y : rows - 1 - y);
            auto* dest = reinterpret_cast<uint32_t*>(image.scanLine(int(y)));
            for (int64_t x = 0; x < width; ++x, src += 4) {
                const uint8_t a = src[3];
                // In a premultiplied format no colour may exceed the opacity, so larger ones are
                // lowered to it: red 200 at opacity 100 becomes 100.
                dest[x] = uint32_t(a) << 24 | uint32_t(std::min(src[2], a)) << 16 |
                          uint32_t(std::min(src[1], a)) << 8 | std::min(src[0], a);
            }
        }
    } else {
        // The toolkit's bitmap reader, behind a file header. Rows the
        // record lacks are read as zeros: the reader leaves them as whatever
        // the memory held, which would then be printed.
        uint64_t bitsSize = BitsSize;
        // Only for uncompressed rows is the full length known from the header; compressed data is
        // passed on as long as it is.
        if (plain) bitsSize = std::max(bitsSize, rowBytes * uint64_t(rows));
        QByteArray file(14, '\0');
        file[0] = 'B', file[1] = 'M';
        const uint64_t total = 14 + uint64_t(BmiSize) + bitsSize;
        // Checked before the buffer grows to this size.
        if (total > MetafileMaxBytes) return nullptr;
        // The file header names the whole size at byte 2 and the start of the pixels at byte 10,
        // which is right after the bitmap's header and colour table.
        MfPutLE32(reinterpret_cast<uint8_t*>(file.data()) + 2, uint32_t(total));
        MfPutLE32(reinterpret_cast<uint8_t*>(file.data()) + 10, uint32_t(14 + BmiSize));
        file.append(reinterpret_cast<const char*>(Bmi), qsizetype(BmiSize));
        file.append(reinterpret_cast<const char*>(Bits), qsizetype(BitsSize));
        file.append(qsizetype(bitsSize - BitsSize), '\0');
        ++MetafileWork().BitmapsDecoded;
        MetafileWork().PixelsDecoded += uint64_t(width * rows);
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        if (!reader.read(&image)) return nullptr;
    }
    if (image.isNull()) return nullptr;
    auto bitmap = std::make_shared<TBitmap>();
    // Asked before the conversion, which has to choose between a format with opacity and one
    // without.
    const bool alpha = image.hasAlphaChannel();
    // One bit or eight a pixel is drawn as it is, at an eighth or a quarter
    // of the memory; a brush's pattern is painted from 32 bits.
    if (Wide || !KeptAsRead(image)) image.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    bitmap->TakeImage(&image, alpha);
    return bitmap;
}

TPictureStore::THold TMetafilePlayer::Place(const TPictureKey& Key, int64_t Cost, bool InRecords) {
    // A key in the records' bytes is kept by the metafile, whose bytes they
    // are; another is copied.
    const std::shared_ptr<const void> owner = InRecords ? M.weak_from_this().lock() : nullptr;
    // The keep handed in from outside is tried first, as it can serve later plays; the player's
    // own serves repeats within this one.
    for (TPictureKeep* keep : {FKeep, &FPlayKeep}) {
        // FKeep may be null, when the caller keeps nothing between plays.
        if (!keep) continue;
        if (TPictureStore::THold place = keep->Store().Hold(Key, Cost, owner)) {
            keep->Keep(place);
            return place;
        }
    }
    // Neither store took it, so the caller must make the object for this use and let it go.
    return nullptr;
}

int64_t TMetafilePlayer::DibCost(const uint8_t* Bmi, std::size_t BmiSize, const uint8_t* Bits,
                                 std::size_t BitsSize, bool Wide) {
    // Works out the memory a bitmap will take without decoding it, so the store can decide first.
    // It must follow ReadDib's choice of format. 0 means an unreadable header.
    TMfDibHeader header;
    if (!MfReadDibHeader(Bmi, BmiSize, header)) return 0;
    const int64_t width = header.Width, rows = header.Rows();
    const uint32_t bitCount = header.BitCount, compression = header.Compression;
    // The cost at 32 bits a pixel, and the most that is assumed for any bitmap.
    const int64_t wide = 4 * width * rows;
    if (Wide) return wide;
    // As ReadDib keeps them: a PNG file at the depth its header gives, a
    // bitmap of one bit or of up to eight at one bit or a byte a pixel.
    if (compression == 5 && Bits) {
        // The picture's own header may promise more than the record's; ReadDib refuses a larger
        // one, so the cost stops at the record's size.
        const int64_t png = PngKeptBytes(Bits, BitsSize);
        return png > 0 ? std::min(png, wide) : wide;
    }
    if (compression == 4) return wide;
    // Rows are padded to four bytes: 100 pixels take 16 bytes at one bit.
    if (bitCount == 1) return (width + 31) / 32 * 4 * rows;
    // Four-bit bitmaps are counted at a byte a pixel too, as they are kept that way: 100 pixels
    // take 100 bytes.
    if (bitCount == 4 || bitCount == 8) return (width + 3) / 4 * 4 * rows;
    return wide;
}

std::shared_ptr<TBitmap> TMetafilePlayer::RecordDib(const uint8_t* Bmi, std::size_t BmiSize,
                                                    const uint8_t* Bits, std::size_t BitsSize, bool Alpha,
                                                    bool Pattern) {
    const int64_t cost = DibCost(Bmi, BmiSize, Bits, BitsSize, Pattern);
    // Without a readable header there is nothing to decode or to look up.
    if (cost <= 0) return nullptr;
    // A picture pasted many times repeats its record: decoded once.
    const TPictureKey key{Pattern ? PatternKind
                          : Alpha ? AlphaDibKind
                                  : DibKind,
                          0,
                          {Bmi, BmiSize},
                          {Bits, BitsSize}};
    // Bmi and Bits point into the metafile's records, hence true: the key can refer to them
    // instead of a copy.
    const TPictureStore::THold place = Place(key, cost, true);
    if (!place) return ReadDib(Bmi, BmiSize, Bits, BitsSize, Alpha, Pattern);
    return place->Get<TBitmap>([&] { return ReadDib(Bmi, BmiSize, Bits, BitsSize, Alpha, Pattern); });
}

void TMetafilePlayer::Bitmap(const uint8_t* Bmi, std::size_t BmiSize, const uint8_t* Bits,
                             std::size_t BitsSize, double XD, double YD, double WD, double HD, double XS,
                             double YS, double WS, double HS, uint32_t Rop, bool Alpha) {
    // The opposite corners, mapped separately: a and b show below whether an axis runs backwards,
    // which the ordered rectangle no longer tells.
    const TMfPoint a = Map(XD, YD), b = Map(XD + WD, YD + HD);
    const TRect dest = Normalised(a.X, a.Y, b.X, b.Y);
    if (dest.IsEmpty()) return;
    if (!Bmi || BmiSize == 0) {
        // No source: the brush, black or white.
        TMfBrush brush = S.Brush;
        // Three operations need no source: one fills black, one white, and one with the current
        // brush. The others are skipped.
        if (Rop == 0x00000042)
            brush = TMfBrush{0, 0, clBlack, nullptr};
        else if (Rop == 0x00FF0062)
            brush = TMfBrush{0, 0, clWhite, nullptr};
        else if (Rop != 0x00F00021)
            return;
        FillLogicalRect(XD, YD, XD + WD, YD + HD, brush);
        return;
    }
    std::shared_ptr<TBitmap> bitmap = RecordDib(Bmi, BmiSize, Bits, BitsSize, Alpha);
    if (!bitmap) return;
    const QImage& image = *static_cast<const QImage*>(bitmap->Image());
    // A negative source size means that it is read backwards. The rectangle is put in order here,
    // and the sign is used for the mirroring below.
    TRect source = Normalised(XS, YS, XS + WS, YS + HS);
    // A source without a size stands for the whole bitmap.
    if (WS == 0 || HS == 0) source = {0, 0, image.width(), image.height()};
    TRect whole{0, 0, image.width(), image.height()};
    // A source wholly outside the bitmap draws nothing.
    if (!IntersectRect(source, source, whole)) return;
    // Drawn mirrored where the destination runs backwards, from a copy: the
    // decoded bitmap serves the next play too.
    const bool flipX = (b.X < a.X) != (WS < 0), flipY = (b.Y < a.Y) != (HS < 0);
    if (flipX || flipY) {
        auto mirrored = std::make_shared<TBitmap>();
        mirrored->SetAlphaChannel(bitmap->AlphaChannel());
        *static_cast<QImage*>(mirrored->Image()) =
            image.copy(source.Left, source.Top, source.Width(), source.Height()).mirrored(flipX, flipY);
        // The first bitmap may be freed here, and image refers into it, so the size after this is
        // read from the new one. The copy holds only the source part, which therefore now starts
        // at 0, 0.
        bitmap = std::move(mirrored);
        source = {0, 0, bitmap->Width(), bitmap->Height()};
    }
    // A mask drawn with "and" leaves white alone; an image drawn with "or"
    // leaves black alone.
    TColor transparent = clNone;
    if (Rop == 0x008800C6)
        transparent = clWhite;
    else if (Rop == 0x00EE0086)
        transparent = clBlack;
    // The raw pointer is good for the call, as bitmap holds its share until Emit has painted all
    // the pieces.
    Emit([&] { FCanvas.DrawBitmapPart(dest, bitmap.get(), source, transparent); });
}
