// Text on the Qt canvas: one Qt font per canvas font with its metrics,
// character advances and glyphs, made once and kept, and text drawn as
// glyphs placed at those integer advances.
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/canvas/QtCanvasSupport.h"
#include "platform/canvas/QtCanvas_p.h"
#include "platform/canvas/QtGlyphMasks_p.h"

namespace {
// A font's orientation counts tenths of a degree.
constexpr double OrientationUnitsPerDegree = 10.0;
// Advances are kept in pages of this many UTF-16 units, made on first use.
constexpr std::size_t PageSize = 256;
constexpr std::size_t PageCount = 0x10000 / PageSize;
constexpr int Unmeasured = -1;
constexpr quint32 Unlooked = 0xFFFFFFFF;
constexpr int16_t NoInk = INT16_MIN;
// Fonts made before the cache is emptied; canvases keep the ones they use.
constexpr std::size_t CacheLimit = 256;

bool IsHighSurrogate(char16_t C) {
    return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogate(char16_t C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}
} // namespace

class TQtFont {
public:
    explicit TQtFont(const TFont& Font)
        : Font(QtFont(&Font)), Metrics(this->Font), Raw(QRawFont::fromFont(this->Font)) {
        Metric.tmAscent = Metrics.ascent();
        Metric.tmDescent = Metrics.descent();
        Metric.tmHeight = Metric.tmAscent + Metric.tmDescent;
        Metric.tmInternalLeading = std::max(0, Metric.tmHeight - Font.PixelSize());
        Metric.tmExternalLeading = std::max(0, Metrics.leading());
        Metric.tmAveCharWidth = Metrics.averageCharWidth();
        Metric.tmMaxCharWidth = Metrics.maxWidth();
        Run.setRawFont(Raw);
    }

    int Advance(char16_t C) {
        auto& page = FPages[C / PageSize];
        if (!page) {
            page = std::make_unique<std::array<int, PageSize>>();
            page->fill(Unmeasured);
        }
        int& advance = (*page)[C % PageSize];
        if (advance == Unmeasured) advance = Metrics.horizontalAdvance(QChar(C));
        return advance;
    }

    // Where the first face's glyph of a character makes its marks, from the
    // glyph's origin on the baseline, in whole pixels rounded outwards;
    // nullptr when the face lacks it.
    struct TInk {
        int16_t Left = NoInk, Top = 0, Right = 0, Bottom = 0;
    };
    const TInk* Ink(char16_t C) {
        auto& page = FInkPages[C / PageSize];
        if (!page) page = std::make_unique<std::array<TInk, PageSize>>();
        TInk& ink = (*page)[C % PageSize];
        if (ink.Left == NoInk) {
            const quint32 glyph = Glyph(C);
            if (glyph == 0) return nullptr;
            const QRectF box = Raw.boundingRect(glyph);
            auto clamp = [](qreal V) { return int16_t(std::clamp<qreal>(V, INT16_MIN + 1, INT16_MAX)); };
            ink = {clamp(std::floor(box.left())), clamp(std::floor(box.top())), clamp(std::ceil(box.right())),
                   clamp(std::ceil(box.bottom()))};
        }
        return &ink;
    }

    // The first face's glyph of a character, 0 when the face lacks it.
    quint32 Glyph(char16_t C) {
        auto& page = FGlyphPages[C / PageSize];
        if (!page) {
            page = std::make_unique<std::array<quint32, PageSize>>();
            page->fill(Unlooked);
        }
        quint32& glyph = (*page)[C % PageSize];
        if (glyph == Unlooked) {
            QChar c(C);
            int count = 1;
            if (!Raw.isValid() || !Raw.glyphIndexesForChars(&c, 1, &glyph, &count) || count != 1) glyph = 0;
        }
        return glyph;
    }

    QFont Font;
    QFontMetrics Metrics;
    // The first face of the font, whose glyphs are drawn at our positions;
    // characters it lacks are drawn one by one in the face Qt falls back to.
    QRawFont Raw;
    TTextMetric Metric;
    // Reused by every text call: the glyphs point into the caller's buffers.
    QGlyphRun Run;
    // The first face's glyphs as the pixels a bitmap's own painter takes.
    TQtGlyphMasks Masks;

private:
    std::array<std::unique_ptr<std::array<int, PageSize>>, PageCount> FPages;
    std::array<std::unique_ptr<std::array<quint32, PageSize>>, PageCount> FGlyphPages;
    std::array<std::unique_ptr<std::array<TInk, PageSize>>, PageCount> FInkPages;
};

namespace {
using TFontKey = std::tuple<AnsiString, int, TFontStyles, int>;

std::shared_ptr<TQtFont> FindFont(const TFont& Font) {
    // Never destroyed: fonts must not outlive the Qt application at exit.
    static auto* cache = new std::map<TFontKey, std::shared_ptr<TQtFont>>;
    TFontKey key{Font.Name(), Font.Height(), Font.Style(), Font.Width()};
    auto found = cache->find(key);
    if (found != cache->end()) return found->second;
    if (cache->size() >= CacheLimit) cache->clear();
    auto made = std::make_shared<TQtFont>(Font);
    cache->emplace(std::move(key), made);
    return made;
}

QString ToQString(std::u16string_view Text) {
    return QString::fromUtf16(Text.data(), qsizetype(Text.size()));
}
} // namespace

TQtFont& TQtCanvas::CurrentFont() {
    TFont* font = Font();
    TImpl& d = *FImpl;
    if (!d.Font || d.FontHeight != font->Height() || d.FontStyle != font->Style() ||
        d.FontWidth != font->Width() || d.FontName != font->Name()) {
        d.Font = FindFont(*font);
        d.FontName = font->Name();
        d.FontHeight = font->Height();
        d.FontStyle = font->Style();
        d.FontWidth = font->Width();
    }
    return *d.Font;
}

std::optional<TRect> TQtCanvas::InkBox(int X, int Y, std::u16string_view Text, const int* Advances,
                                       int Width) {
    TQtFont& font = CurrentFont();
    // The cell, which a brush fills, and the decorations inside it.
    TRect box = Bounds(X, Y, Width, font.Metric.tmHeight);
    int x = X;
    const int baseline = Y + font.Metric.tmAscent;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // Characters of another face, and control characters, are drawn
        // where their marks are not known here.
        const TQtFont::TInk* ink = Text[i] >= u' ' && !IsHighSurrogate(Text[i]) && !IsLowSurrogate(Text[i])
                                       ? font.Ink(Text[i])
                                       : nullptr;
        if (!ink) {
            if (Text[i] >= u' ') return std::nullopt;
        } else if (ink->Right > ink->Left) {
            box.Left = std::min(box.Left, x + ink->Left);
            box.Right = std::max(box.Right, x + ink->Right);
            box.Top = std::min(box.Top, baseline + ink->Top);
            box.Bottom = std::max(box.Bottom, baseline + ink->Bottom);
        }
        x += Advances[i];
    }
    if (font.Font.underline()) {
        const QFontMetricsF metrics(font.Font);
        const qreal below = metrics.underlinePos() + std::max<qreal>(1, metrics.lineWidth());
        box.Bottom = std::max(box.Bottom, baseline + int(std::ceil(below)));
    }
    return DeviceBox(box, 1);
}

void TQtCanvas::MeasureAs(const TCanvas& Other) {
    if (PixelsPerInch() != Other.PixelsPerInch()) SetPixelsPerInch(Other.PixelsPerInch());
    TFont* theirs = Other.Font();
    TFont* own = Font();
    if (own->Name() != theirs->Name() || own->Height() != theirs->Height() ||
        own->Style() != theirs->Style() || own->Width() != theirs->Width())
        SetFont(theirs);
}

TTextMetric TQtCanvas::DoTextMetrics() {
    return CurrentFont().Metric;
}

void TQtCanvas::DoCharAdvances(std::u16string_view Text, int* Advances) {
    TQtFont& font = CurrentFont();
    for (std::size_t i = 0; i < Text.size(); ++i) {
        char16_t c = Text[i];
        if (IsHighSurrogate(c) && i + 1 < Text.size() && IsLowSurrogate(Text[i + 1])) {
            Advances[i] = font.Metrics.horizontalAdvance(ToQString(Text.substr(i, 2)));
            Advances[++i] = 0;
        } else {
            Advances[i] = font.Advance(c);
        }
    }
}

void TQtCanvas::DoText(int X, int Y, std::u16string_view Text, const int* Advances, const TRect* Clip) {
    QPainter* painter = Painter();
    if (!painter) return;
    TQtFont& font = CurrentFont();
    int width = 0;
    for (std::size_t i = 0; i < Text.size(); ++i)
        width += Advances[i];
    const bool rotated = Font()->Orientation() != 0;
    // An image's own painter is ours alone between primitives, and every
    // primitive sets the pen and brush it needs: plain text goes straight
    // to its place, without saving and restoring the painter for each call.
    const bool direct = painter == FImpl->Own.get() && !FClip && !Clip && !Scaled() && !rotated;
    std::optional<TQtPaintScope> scope;
    QPoint at(X + FOrigin.X, Y + FOrigin.Y);
    std::optional<TQtKeptState>* kept = KeptState();
    if (kept && !rotated && !Scaled()) {
        // On a painter that keeps its state the text's own clip joins the
        // canvas's, and neither is set when the glyphs lie inside both.
        std::optional<TRect> clip = FClip;
        if (Clip) {
            const TPoint a = ToDevice(Clip->Left, Clip->Top), b = ToDevice(Clip->Right, Clip->Bottom);
            TRect own{a.X, a.Y, b.X, b.Y};
            if (clip) {
                TRect both;
                if (!IntersectRect(both, *clip, own)) both = TRect{own.Left, own.Top, own.Left, own.Top};
                clip = both;
            } else {
                clip = own;
            }
        }
        std::optional<TRect> ink = InkBox(X, Y, Text, Advances, width);
        scope.emplace(painter, FOrigin, clip, FScale.Window, FScale.Viewport, kept, ink ? &*ink : nullptr);
        at = QPoint(X, Y);
    } else if (!direct) {
        scope.emplace(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, kept);
        if (Clip) {
            scope->Isolate();
            painter->setClipRect(QRect(Clip->Left, Clip->Top, Clip->Width(), Clip->Height()),
                                 Qt::IntersectClip);
        }
        // On a painter that keeps its state, upright text is placed by its
        // positions rather than by moving the painter, which it would undo.
        at = QPoint(X, Y);
        if (rotated || !KeptState()) {
            scope->Isolate();
            painter->translate(X, Y);
            at = QPoint(0, 0);
        }
    }
    // Fills on a painter that keeps its state set its pen and brush only
    // when they change.
    auto fill = [&](const QRectF& R, const QColor& Color) {
        if (kept)
            QtFillKept(*painter, R, Color);
        else
            painter->fillRect(R, Color);
    };
    if (rotated)
        painter->rotate(-Font()->Orientation() / OrientationUnitsPerDegree);
    else if (Brush()->Style() != TBrushStyle::bsClear)
        fill(QRect(at.x(), at.y(), width, font.Metric.tmHeight), QtColor(Brush()->Color()));
    if (Text.empty()) return;
    // Between primitives only direct text changes the pen of the image's
    // painter, so it is set again only when the colour changes. Glyphs
    // blended into the pixels need no pen.
    bool penSet = false;
    auto setPen = [&] {
        if (penSet) return;
        penSet = true;
        if (!direct || !FImpl->TextPenKept || FImpl->TextPen != Font()->Color())
            painter->setPen(QtColor(Font()->Color()));
        FImpl->TextPenKept = direct;
        FImpl->TextPen = Font()->Color();
    };
    // On a bitmap's own painter the first face's glyphs are blended straight
    // into its pixels, as the painter would blend them.
    std::optional<TQtGlyphTarget> target;
    if (direct && CanBlendGlyphs(*FImpl->Image))
        target = GlyphTarget(*FImpl->Image, QtColor(Font()->Color()).rgb());

    // The first face's glyphs go as one run at our positions; the rest (a
    // fallback face, a surrogate pair) one character at a time. Text with a
    // surrogate pair goes wholly the second way.
    static std::vector<quint32> glyphs;
    static std::vector<QPointF> positions;
    glyphs.clear();
    positions.clear();
    bool oneToOne = font.Raw.isValid() && std::none_of(Text.begin(), Text.end(), [](char16_t c) {
                        return IsHighSurrogate(c) || IsLowSurrogate(c);
                    });
    const qreal baseline = font.Metric.tmAscent;
    bool fontSet = false;
    int x = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        quint32 glyph = oneToOne ? font.Glyph(Text[i]) : 0;
        const TQtGlyphMask* mask = glyph != 0 && target ? font.Masks.Find(font.Raw, glyph) : nullptr;
        if (mask) {
            if (!mask->Coverage.empty())
                BlendGlyph(*target, at.x() + x, at.y() + font.Metric.tmAscent, *mask);
        } else if (glyph != 0) {
            glyphs.push_back(glyph);
            positions.emplace_back(x, baseline);
        } else if (!IsLowSurrogate(Text[i]) && Text[i] >= u' ') {
            setPen();
            if (!fontSet) painter->setFont(font.Font);
            fontSet = true;
            std::size_t n = IsHighSurrogate(Text[i]) && i + 1 < Text.size() ? 2 : 1;
            painter->drawText(QPointF(at.x() + x, at.y() + baseline), ToQString(Text.substr(i, n)));
        }
        x += Advances[i];
    }
    if (!glyphs.empty()) {
        setPen();
        font.Run.setRawData(glyphs.data(), positions.data(), int(glyphs.size()));
        painter->drawGlyphRun(QPointF(at), font.Run);
    }
    // A glyph run's own decorations land off the run under a translated
    // painter: the lines are drawn here, along the whole text.
    if (font.Font.underline() || font.Font.strikeOut()) {
        const QFontMetricsF metrics(font.Font);
        const qreal thickness = std::max<qreal>(1, metrics.lineWidth());
        const QColor color = QtColor(Font()->Color());
        if (font.Font.underline())
            fill(QRectF(at.x(), at.y() + baseline + metrics.underlinePos(), width, thickness), color);
        if (font.Font.strikeOut())
            fill(QRectF(at.x(), at.y() + baseline - metrics.strikeOutPos(), width, thickness), color);
    }
}
