// Glyph masks taken from the raster engine's own drawing of each glyph, and
// their blend into 32-bit pixels with the raster engine's arithmetic.
#include "platform/canvas/QtGlyphMasks_p.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <array>

namespace {
// Room around a glyph's bounding box on the scratch image; ink that reaches
// the edge is taken again with the wider room, then refused.
constexpr int Margins[] = {4, 32};
constexpr int Opaque = 255;
constexpr QRgb AlphaBits = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;
// A glyph's mask is checked in this pen over this background.
constexpr QRgb CheckPen = 0xFFE0A010;
constexpr QRgb CheckBack = 0xFF3060C0;
// Colours whose blends over white are kept, replaced in turn.
constexpr std::size_t KeptColours = 4;

// x * a / 255 in each byte, rounded as the raster engine rounds.
inline QRgb ByteMul(QRgb X, uint A) {
    uint t = (X & 0xFF00FF) * A;
    t = (t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8;
    t &= 0xFF00FF;
    X = ((X >> 8) & 0xFF00FF) * A;
    X = X + ((X >> 8) & 0xFF00FF) + 0x800080;
    X &= ~0xFF00FFu;
    return X | t;
}

// The opaque colour over the pixel at coverage C; none and full coverage
// come out of the same sum.
inline QRgb Blend(QRgb Color, uint C, QRgb Pixel) {
    return ByteMul(Color, C) + ByteMul(Pixel, Opaque - C);
}

struct TOverWhite {
    QRgb Color = 0;
    std::array<QRgb, Opaque + 1> Blends{};
};

enum class TTaken { Taken, Cut, Refused };

void DrawGlyph(QImage& Scratch, const QRawFont& Raw, quint32 Glyph, QPoint At, QRgb Back, QRgb Pen) {
    Scratch.fill(Back);
    QPainter painter(&Scratch);
    painter.setPen(QColor::fromRgb(Pen));
    QGlyphRun run;
    run.setRawFont(Raw);
    const QPointF origin(0, 0);
    run.setRawData(&Glyph, &origin, 1);
    painter.drawGlyphRun(At, run);
}

// Black on white: what a pixel lost of its white is the glyph's coverage
// there. Cut when the ink reaches the scratch's edge. The mask must then
// give the painter's own pixels in another colour over another colour: a
// painter that blends otherwise (in another gamma, by colour channel, a
// glyph in colours of its own) keeps drawing its glyphs.
TTaken TakeMask(const QRawFont& Raw, quint32 Glyph, int Margin, TQtGlyphMask& Mask) {
    const QRectF box = Raw.boundingRect(Glyph);
    const QPoint origin(Margin - qFloor(box.left()), Margin - qFloor(box.top()));
    const int width = qCeil(box.width()) + 2 * Margin, height = qCeil(box.height()) + 2 * Margin;
    QImage scratch(width, height, QImage::Format_RGB32);
    DrawGlyph(scratch, Raw, Glyph, origin, White, Black);
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (line[x] == White) continue;
            if (qRed(line[x]) != qBlue(line[x]) || qGreen(line[x]) != qBlue(line[x])) return TTaken::Refused;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    Mask = TQtGlyphMask{};
    if (right < 0) return TTaken::Taken;
    if (left == 0 || top == 0 || right == width - 1 || bottom == height - 1) return TTaken::Cut;
    // Spans count in 16 bits.
    if (right - left >= UINT16_MAX) return TTaken::Refused;
    Mask.Left = left - origin.x();
    Mask.Top = top - origin.y();
    Mask.Width = right - left + 1;
    Mask.Height = bottom - top + 1;
    Mask.Coverage.reserve(std::size_t(Mask.Width) * std::size_t(Mask.Height));
    for (int y = top; y <= bottom; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        TQtGlyphMask::TSpan span{uint16_t(Mask.Width), 0};
        for (int x = left; x <= right; ++x) {
            const uchar c = uchar(Opaque - qBlue(line[x]));
            Mask.Coverage.push_back(c);
            if (c == 0) continue;
            span.First = std::min(span.First, uint16_t(x - left));
            span.Last = uint16_t(x - left);
        }
        Mask.Spans.push_back(span);
    }
    DrawGlyph(scratch, Raw, Glyph, origin, CheckBack, CheckPen);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= left && x <= right && y >= top && y <= bottom;
            const uint c =
                inside ? Mask.Coverage[std::size_t(y - top) * std::size_t(Mask.Width) + std::size_t(x - left)]
                       : 0;
            if (line[x] != Blend(CheckPen, c, CheckBack)) return TTaken::Refused;
        }
    }
    return TTaken::Taken;
}
} // namespace

TQtGlyphMasks::TQtGlyphMasks() = default;
TQtGlyphMasks::~TQtGlyphMasks() = default;

const TQtGlyphMask* TQtGlyphMasks::Find(const QRawFont& Raw, uint32_t Glyph) {
    if (Glyph >= PageSize * PageCount) return nullptr;
    std::unique_ptr<TPage>& page = FPages[Glyph / PageSize];
    if (!page) page = std::make_unique<TPage>();
    TEntry& entry = (*page)[Glyph % PageSize];
    if (entry.State == TEntry::Unmade) {
        entry.State = TEntry::Refused;
        for (int margin : Margins) {
            const TTaken taken = TakeMask(Raw, Glyph, margin, entry.Mask);
            if (taken == TTaken::Cut) continue;
            if (taken == TTaken::Taken) entry.State = TEntry::Made;
            break;
        }
        if (entry.State == TEntry::Refused) entry.Mask = TQtGlyphMask{};
    }
    return entry.State == TEntry::Made ? &entry.Mask : nullptr;
}

bool CanBlendGlyphs(const QImage& Image) {
    return Image.format() == QImage::Format_RGB32 && Image.isDetached();
}

TQtGlyphTarget GlyphTarget(QImage& Image, TQtPixel Color) {
    // Kept per thread: a bitmap may be painted off the main thread.
    thread_local std::array<TOverWhite, KeptColours> kept;
    thread_local std::size_t next = 0;
    Color |= AlphaBits;
    auto found =
        std::find_if(kept.begin(), kept.end(), [Color](const TOverWhite& k) { return k.Color == Color; });
    if (found == kept.end()) {
        found = kept.begin() + std::ptrdiff_t(next);
        next = (next + 1) % KeptColours;
        found->Color = Color;
        found->Blends.fill(0);
    }
    return {Image.bits(), Image.bytesPerLine(), Image.width(), Image.height(), Color, found->Blends.data()};
}

void BlendGlyph(const TQtGlyphTarget& Target, int X, int Y, const TQtGlyphMask& Mask) {
    const int left = X + Mask.Left, top = Y + Mask.Top;
    const int y0 = std::max(top, 0), y1 = std::min(top + Mask.Height, Target.Height);
    const QRgb color = Target.Color;
    QRgb* overWhite = Target.OverWhite;
    for (int y = y0; y < y1; ++y) {
        const std::size_t row = std::size_t(y - top);
        const TQtGlyphMask::TSpan span = Mask.Spans[row];
        // Pixels of the image, and the mask's columns under them.
        const int first = std::max(left + span.First, 0), last = std::min(left + span.Last, Target.Width - 1);
        const uchar* coverage = Mask.Coverage.data() + row * std::size_t(Mask.Width);
        auto* pixel = reinterpret_cast<QRgb*>(Target.Bits + y * Target.Stride);
        for (int x = first; x <= last; ++x) {
            const uint c = coverage[x - left];
            const QRgb p = pixel[x];
            if (p == White) {
                QRgb& blend = overWhite[c];
                if (!blend) blend = Blend(color, c, White);
                pixel[x] = blend;
            } else {
                pixel[x] = Blend(color, c, p);
            }
        }
    }
}
