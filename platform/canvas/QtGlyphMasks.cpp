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

// Black on white: what a pixel lost of its white is the glyph's coverage
// there. False when the ink reaches the scratch's edge.
bool TakeMask(const QRawFont& Raw, quint32 Glyph, int Margin, TQtGlyphMask& Mask) {
    const QRectF box = Raw.boundingRect(Glyph);
    const int ox = Margin - qFloor(box.left()), oy = Margin - qFloor(box.top());
    const int width = qCeil(box.width()) + 2 * Margin, height = qCeil(box.height()) + 2 * Margin;
    QImage scratch(width, height, QImage::Format_RGB32);
    scratch.fill(Qt::white);
    {
        QPainter painter(&scratch);
        painter.setPen(Qt::black);
        QGlyphRun run;
        run.setRawFont(Raw);
        const QPointF origin(0, 0);
        run.setRawData(&Glyph, &origin, 1);
        painter.drawGlyphRun(QPointF(ox, oy), run);
    }
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (qBlue(line[x]) != Opaque) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    Mask = TQtGlyphMask{};
    if (right < 0) return true;
    // Spans count in 16 bits.
    if (right - left >= UINT16_MAX) return false;
    if (left == 0 || top == 0 || right == width - 1 || bottom == height - 1) return false;
    Mask.Left = left - ox;
    Mask.Top = top - oy;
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
    return true;
}
} // namespace

TQtGlyphMasks::TQtGlyphMasks() = default;
TQtGlyphMasks::~TQtGlyphMasks() = default;

const TQtGlyphMask* TQtGlyphMasks::Find(const QRawFont& Raw, quint32 Glyph) {
    if (Glyph >= PageSize * PageCount) return nullptr;
    std::unique_ptr<TPage>& page = FPages[Glyph / PageSize];
    if (!page) page = std::make_unique<TPage>();
    TEntry& entry = (*page)[Glyph % PageSize];
    if (entry.State == TEntry::Unmade) {
        entry.State = TEntry::Refused;
        for (int margin : Margins)
            if (TakeMask(Raw, Glyph, margin, entry.Mask)) {
                entry.State = TEntry::Made;
                break;
            }
    }
    return entry.State == TEntry::Made ? &entry.Mask : nullptr;
}

bool CanBlendGlyphs(const QImage& Image) {
    return Image.format() == QImage::Format_RGB32 && Image.isDetached();
}

TQtGlyphTarget GlyphTarget(QImage& Image, QRgb Color) {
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
