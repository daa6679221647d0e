// The Qt canvas's painter and its shapes and bitmaps: on a painter opened
// by someone else, or on an image whose own painter stays open for a run of
// primitives.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/canvas/QtCanvasSupport.h"
#include "platform/canvas/QtCanvas_p.h"

namespace {
// Dash patterns, in pen widths.
constexpr qreal DashLength = 6;
constexpr qreal DashGap = 2;
constexpr qreal DotLength = 1;
constexpr qreal DotGap = 1;
// The colour bits of an ARGB pixel.
constexpr QRgb RgbMask = 0xFFFFFF;

QPen MakePen(TPen* Pen) {
    if (Pen->Style() == TPenStyle::psClear) return QPen(Qt::NoPen);
    QPen pen(QtColor(Pen->Color()));
    pen.setWidth(Pen->Width() == 1 ? 0 : Pen->Width());
    pen.setCapStyle(Qt::FlatCap);
    switch (Pen->Style()) {
    case TPenStyle::psDot:
        pen.setDashPattern({DotLength, DotGap});
        break;
    case TPenStyle::psDash:
        pen.setDashPattern({DashLength, DashGap});
        break;
    case TPenStyle::psDashDot:
        pen.setDashPattern({DashLength, DashGap, DotLength, DashGap});
        break;
    case TPenStyle::psDashDotDot:
        pen.setDashPattern({DashLength, DashGap, DotLength, DashGap, DotLength, DashGap});
        break;
    default:
        break;
    }
    return pen;
}

QBrush MakeBrush(TBrush* Brush) {
    if (Brush->Bitmap()) return QBrush(*static_cast<QImage*>(Brush->Bitmap()->Image()));
    QColor c = QtColor(Brush->Color());
    switch (Brush->Style()) {
    case TBrushStyle::bsClear:
        return QBrush(Qt::NoBrush);
    case TBrushStyle::bsHorizontal:
        return QBrush(c, Qt::HorPattern);
    case TBrushStyle::bsVertical:
        return QBrush(c, Qt::VerPattern);
    case TBrushStyle::bsFDiagonal:
        return QBrush(c, Qt::FDiagPattern);
    case TBrushStyle::bsBDiagonal:
        return QBrush(c, Qt::BDiagPattern);
    case TBrushStyle::bsCross:
        return QBrush(c, Qt::CrossPattern);
    case TBrushStyle::bsDiagCross:
        return QBrush(c, Qt::DiagCrossPattern);
    default:
        return QBrush(c);
    }
}

// One-pixel solid lines stacked side by side into a band (a rule, or one
// side of a border as wide as many lines): each row's span starts and ends
// a fixed step (-1, 0 or 1 pixels) from the span of the row drawn before,
// which lies next to it on either side. Rows run along Y for horizontal
// lines, along X for vertical ones; spans are half-open.
struct TQtLineBand {
    bool Horizontal;
    int Row0, Start0, End0;
    int RowStep = 0, StartStep = 0, EndStep = 0;
    int Rows = 1;
    QLine First;
};

// Gathers Lines into bands of two rows or more, filled as one path, and
// leaves in Lines those that make none: a PDF file then holds a border's
// side as one shape instead of a line per pixel, which it also compresses
// several times faster. Each band covers the pixels its lines would.
QPainterPath MergeLineBands(QList<QLine>& Lines) {
    std::vector<TQtLineBand> bands;
    std::vector<QLine> others;
    for (const QLine& line : std::as_const(Lines)) {
        const bool horizontal = line.y1() == line.y2(), vertical = line.x1() == line.x2();
        if (horizontal == vertical) {
            others.push_back(line);
            continue;
        }
        // Qt leaves out the greater end, whichever way the line is drawn.
        const int row = horizontal ? line.y1() : line.x1();
        const int a = horizontal ? line.x1() : line.y1(), b = horizontal ? line.x2() : line.y2();
        const int start = std::min(a, b), end = std::max(a, b);
        // Bands are drawn a row at a time: the one to go on is among the
        // last few begun.
        TQtLineBand* joined = nullptr;
        for (std::size_t i = bands.size(), seen = 0; i-- > 0 && seen < 8; ++seen) {
            TQtLineBand& band = bands[i];
            if (band.Horizontal != horizontal) continue;
            const int startStep = start - band.Start0, endStep = end - band.End0;
            if (band.Rows == 1) {
                if (std::abs(row - band.Row0) != 1 || std::abs(startStep) > 1 || std::abs(endStep) > 1)
                    continue;
                band.RowStep = row - band.Row0;
                band.StartStep = startStep;
                band.EndStep = endStep;
            } else if (row != band.Row0 + band.RowStep * band.Rows ||
                       startStep != band.StartStep * band.Rows || endStep != band.EndStep * band.Rows) {
                continue;
            }
            joined = &band;
            break;
        }
        if (joined)
            ++joined->Rows;
        else
            bands.push_back({horizontal, row, start, end, 0, 0, 0, 1, line});
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    QList<QLine> rest;
    for (const QLine& line : others)
        rest.append(line);
    for (const TQtLineBand& band : bands) {
        if (band.Rows < 2) {
            rest.append(band.First);
            continue;
        }
        // From its first row on: a band drawn upwards starts at its end.
        const int last = band.Rows - 1;
        const bool up = band.RowStep < 0;
        const int row0 = up ? band.Row0 - last : band.Row0;
        const int start0 = up ? band.Start0 + band.StartStep * last : band.Start0;
        const int end0 = up ? band.End0 + band.EndStep * last : band.End0;
        const int startStep = up ? -band.StartStep : band.StartStep,
                  endStep = up ? -band.EndStep : band.EndStep;
        // Each edge passes through the ends of every row's span at the
        // row's middle, so the pixels whose centres it holds are the lines'.
        const qreal n = band.Rows, r0 = row0, r1 = row0 + band.Rows;
        const qreal s0 = start0 - startStep * 0.5, s1 = start0 + startStep * (n - 0.5);
        const qreal e0 = end0 - endStep * 0.5, e1 = end0 + endStep * (n - 0.5);
        // Clockwise either way, so that overlapping bands add up.
        QPolygonF shape = band.Horizontal ? QPolygonF({{s0, r0}, {e0, r0}, {e1, r1}, {s1, r1}})
                                          : QPolygonF({{r0, s0}, {r1, s1}, {r1, e1}, {r0, e0}});
        path.addPolygon(shape);
        path.closeSubpath();
    }
    Lines = rest;
    return path;
}

// Pen and brush set only when they change: a PDF file writes each setting.
void UsePen(QPainter& Painter, const QPen& Pen) {
    if (Painter.pen() != Pen) Painter.setPen(Pen);
}

void UseBrush(QPainter& Painter, const QBrush& Brush) {
    if (Painter.brush() != Brush) Painter.setBrush(Brush);
}

} // namespace

void QtFillKept(QPainter& Painter, const QRectF& R, const QBrush& Brush) {
    UsePen(Painter, Qt::NoPen);
    UseBrush(Painter, Brush);
    Painter.drawRect(R);
}

bool QtStateFits(const TQtKeptState& Kept, const TQtKeptState& Wanted, const TRect& Box) {
    auto inside = [&Box](const std::optional<TRect>& Clip) {
        return !Clip || (Box.Left >= Clip->Left && Box.Top >= Clip->Top && Box.Right <= Clip->Right &&
                         Box.Bottom <= Clip->Bottom);
    };
    return Kept.Origin == Wanted.Origin && Kept.Window == Wanted.Window && Kept.Viewport == Wanted.Viewport &&
           inside(Kept.Clip) && inside(Wanted.Clip);
}

TQtCanvas::TImpl::TImpl() = default;
TQtCanvas::TImpl::~TImpl() = default;

TQtPaintScope::TQtPaintScope(QPainter* Painter, const TPoint& Origin, const std::optional<TRect>& Clip,
                             TSize Window, TSize Viewport, std::optional<TQtKeptState>* Kept,
                             const TRect* Box)
    : FPainter(Painter) {
    if (Kept) {
        TQtKeptState wanted{Origin, Clip, Window, Viewport};
        if (*Kept == wanted) return;
        if (*Kept && Box && QtStateFits(**Kept, wanted, *Box)) return;
        // The clip is in device pixels, set before the origin and scale.
        if (FPainter->testRenderHint(QPainter::Antialiasing))
            FPainter->setRenderHint(QPainter::Antialiasing, false);
        FPainter->resetTransform();
        if (Clip)
            FPainter->setClipRect(QRect(Clip->Left, Clip->Top, Clip->Width(), Clip->Height()),
                                  Qt::ReplaceClip);
        else
            FPainter->setClipping(false);
        QTransform transform = QTransform::fromTranslate(Origin.X, Origin.Y);
        if (Window != Viewport)
            transform.scale(qreal(Viewport.cx) / Window.cx, qreal(Viewport.cy) / Window.cy);
        FPainter->setTransform(transform);
        *Kept = wanted;
        return;
    }
    Isolate();
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    if (Clip)
        FPainter->setClipRect(QRect(Clip->Left, Clip->Top, Clip->Width(), Clip->Height()), Qt::IntersectClip);
    FPainter->translate(Origin.X, Origin.Y);
    if (Window != Viewport) FPainter->scale(qreal(Viewport.cx) / Window.cx, qreal(Viewport.cy) / Window.cy);
}

TQtPaintScope::~TQtPaintScope() {
    if (FSaved) FPainter->restore();
}

void TQtPaintScope::Isolate() {
    if (FSaved) return;
    FPainter->save();
    FSaved = true;
}

TQtCanvas::TQtCanvas(QPainter* Painter, int PixelsPerInch)
    : TCanvas(PixelsPerInch), FImpl(std::make_unique<TImpl>()) {
    FImpl->External = Painter;
}

TQtCanvas::TQtCanvas(QImage* Image) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Image = Image;
}

TQtCanvas::~TQtCanvas() {
    EndRun();
}

// Solid lines of one pen held back on an exclusive painter, drawn together:
// a PDF file then records one path for a border's lines instead of one each.
struct TQtPendingLines {
    QPen Pen;
    QList<QLine> Lines;
};

void TQtCanvas::SetPainter(QPainter* Painter, bool Exclusive) {
    FlushLines();
    FImpl->External = Painter;
    FImpl->Exclusive = Exclusive;
    FImpl->Kept.reset();
}

void TQtCanvas::FlushLines() {
    std::unique_ptr<TQtPendingLines> pending = std::move(FImpl->Lines);
    if (!pending || pending->Lines.isEmpty()) return;
    // The painter still holds the state the lines were given under: every
    // other primitive comes here first.
    QPainter& painter = *FImpl->External;
    // Lines of one pixel only: a wider pen's ends stand out of its band.
    if (pending->Pen.width() == 0) {
        const QPainterPath bands = MergeLineBands(pending->Lines);
        if (!bands.isEmpty()) {
            UsePen(painter, Qt::NoPen);
            UseBrush(painter, pending->Pen.color());
            painter.drawPath(bands);
        }
    }
    if (pending->Lines.isEmpty()) return;
    UsePen(painter, pending->Pen);
    painter.drawLines(pending->Lines);
}

TRect TQtCanvas::DeviceBox(TRect Logical, int Grow) const {
    InflateRect(Logical, Grow, Grow);
    const TPoint a = ToDevice(Logical.Left, Logical.Top), b = ToDevice(Logical.Right, Logical.Bottom);
    TRect box{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    // Scaled ends are rounded.
    if (Scaled()) InflateRect(box, 1, 1);
    return box;
}

std::optional<TQtKeptState>* TQtCanvas::KeptState() {
    return FImpl->External && FImpl->Exclusive ? &FImpl->Kept : nullptr;
}

void TQtCanvas::EndRun() {
    FlushLines();
    FImpl->Own.reset();
    FImpl->TextPenKept = false;
}

QPainter* TQtCanvas::Painter() {
    FlushLines();
    if (FImpl->External) return FImpl->External;
    if (FImpl->Own) return FImpl->Own.get();
    if (!FImpl->Image || FImpl->Image->isNull()) return nullptr;
    FImpl->Own = std::make_unique<QPainter>(FImpl->Image);
    return FImpl->Own.get();
}

bool TQtCanvas::DrawsScreenPixels() const {
    if (!FImpl->External) return FImpl->Image != nullptr;
    const QPaintDevice* device = FImpl->External->device();
    if (!device || device->devicePixelRatio() != 1) return false;
    const int type = device->devType();
    return type == QInternal::Image || type == QInternal::Widget || type == QInternal::Pixmap;
}

TColor TQtCanvas::Pixel(int X, int Y) {
    // The image's painter writes straight into its pixels: reading needs no
    // end of the run.
    QImage* image = FImpl->Image;
    TPoint device = ToDevice(X, Y);
    X = device.X;
    Y = device.Y;
    if (!image || X < 0 || Y < 0 || X >= image->width() || Y >= image->height()) return clNone;
    return FromQtColor(QColor(image->pixel(X, Y)));
}

void TQtCanvas::SetPixel(int X, int Y, TColor Color) {
    QPainter* painter = Painter();
    if (!painter) return;
    const TRect box = DeviceBox(Bounds(X, Y, 1, 1));
    TQtPaintScope p(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, KeptState(), &box);
    UsePen(*p, QPen(QtColor(Color), 0));
    p->drawPoint(X, Y);
}

void TQtCanvas::DoLine(TPoint A, TPoint B) {
    if (std::optional<TQtKeptState>* kept = KeptState()) {
        QPen pen = MakePen(Pen());
        // Dashes start again with every line; a path of many would run on.
        if (pen.style() == Qt::SolidLine) {
            const TRect box = DeviceBox(
                Rect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X) + 1, std::max(A.Y, B.Y) + 1),
                pen.width() / 2 + 1);
            std::unique_ptr<TQtPendingLines>& pending = FImpl->Lines;
            const TQtKeptState wanted{FOrigin, FClip, FScale.Window, FScale.Viewport};
            if (pending && (pending->Pen != pen || (*kept != wanted && !QtStateFits(**kept, wanted, box))))
                FlushLines();
            if (!pending) {
                TQtPaintScope state(FImpl->External, FOrigin, FClip, FScale.Window, FScale.Viewport, kept,
                                    &box);
                pending = std::make_unique<TQtPendingLines>();
                pending->Pen = pen;
            }
            // Qt's aliased one-pixel lines leave out the end point, as ours do.
            if (A != B) pending->Lines.append(QLine(A.X, A.Y, B.X, B.Y));
            return;
        }
    }
    QPainter* painter = Painter();
    if (!painter) return;
    const TRect box = DeviceBox(
        Rect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X) + 1, std::max(A.Y, B.Y) + 1),
        Pen()->Width() / 2 + 1);
    TQtPaintScope p(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, KeptState(), &box);
    UsePen(*p, MakePen(Pen()));
    if (A == B) return;
    // Qt's aliased one-pixel lines leave out the end point, as ours do.
    p->drawLine(A.X, A.Y, B.X, B.Y);
}

void TQtCanvas::DoFillRect(const TRect& R) {
    QPainter* painter = Painter();
    if (!painter) return;
    const TRect box = DeviceBox(R);
    std::optional<TQtKeptState>* kept = KeptState();
    TQtPaintScope p(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, kept, &box);
    QRectF rect(R.Left, R.Top, R.Width(), R.Height());
    if (Scaled() && !rect.isEmpty() && FScale.Window.cx > 0 && FScale.Window.cy > 0) {
        // Scaled down below a pixel a fill would cover no pixel's centre and
        // vanish, where a line keeps its pixel: a thin rule on a page shown
        // small keeps one pixel too.
        const qreal sx = qreal(FScale.Viewport.cx) / FScale.Window.cx;
        const qreal sy = qreal(FScale.Viewport.cy) / FScale.Window.cy;
        const QPointF centre = rect.center();
        if (sx > 0 && rect.width() * sx < 1)
            rect = QRectF(centre.x() - 0.5 / sx, rect.top(), 1 / sx, rect.height());
        if (sy > 0 && rect.height() * sy < 1)
            rect = QRectF(rect.left(), centre.y() - 0.5 / sy, rect.width(), 1 / sy);
    }
    if (kept)
        QtFillKept(*p, rect, MakeBrush(Brush()));
    else
        p->fillRect(rect, MakeBrush(Brush()));
}

void TQtCanvas::DoRectangle(const TRect& R) {
    QPainter* painter = Painter();
    if (!painter) return;
    const TRect box = DeviceBox(R, Pen()->Width() / 2 + 1);
    std::optional<TQtKeptState>* kept = KeptState();
    TQtPaintScope p(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, kept, &box);
    bool pen = Pen()->Style() != TPenStyle::psClear;
    if (Brush()->Style() != TBrushStyle::bsClear || Brush()->Bitmap()) {
        const QRect fill = pen ? QRect(R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 2)
                               : QRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
        if (kept)
            QtFillKept(*p, fill, MakeBrush(Brush()));
        else
            p->fillRect(fill, MakeBrush(Brush()));
    }
    if (pen) {
        UsePen(*p, MakePen(Pen()));
        UseBrush(*p, Qt::NoBrush);
        p->drawRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
    }
}

void TQtCanvas::DoEllipse(const TRect& R) {
    QPainter* painter = Painter();
    if (!painter) return;
    const TRect box = DeviceBox(R, Pen()->Width() / 2 + 1);
    TQtPaintScope p(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, KeptState(), &box);
    UsePen(*p, MakePen(Pen()));
    UseBrush(*p, MakeBrush(Brush()));
    p->drawEllipse(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
}

void TQtCanvas::DoRoundRect(const TRect& R, int EllipseWidth, int EllipseHeight) {
    QPainter* painter = Painter();
    if (!painter) return;
    const TRect box = DeviceBox(R, Pen()->Width() / 2 + 1);
    TQtPaintScope p(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, KeptState(), &box);
    UsePen(*p, MakePen(Pen()));
    UseBrush(*p, MakeBrush(Brush()));
    p->drawRoundedRect(QRectF(R.Left, R.Top, R.Width() - 1, R.Height() - 1), EllipseWidth / 2.0,
                       EllipseHeight / 2.0);
}

namespace {

// A path's dashes in Qt's units of the pen's width. Qt's raster drops a
// dash of no length, which with round or square ends is a dot: it gets a
// hundredth of a pixel.
QList<qreal> QtDashes(const TCanvasPath& Path, qreal Width) {
    QList<qreal> dashes;
    for (std::size_t i = 0; i < Path.Dashes.size(); ++i) {
        qreal length = std::max(Path.Dashes[i], 0.0);
        if (i % 2 == 0 && length == 0 && Path.Ends != TPathEnds::peFlat) length = 0.01;
        dashes.append(length / Width);
    }
    // An odd list repeats whole, its lengths drawn and left by turns.
    if (dashes.size() % 2) dashes += QList<qreal>(dashes);
    return dashes;
}

} // namespace

void TQtCanvas::DoPath(const TCanvasPath& Path, bool Fill, bool Stroke) {
    QPainter* painter = Painter();
    if (!painter) return;
    QPainterPath path;
    path.setFillRule(Path.Winding ? Qt::WindingFill : Qt::OddEvenFill);
    const auto& elements = Path.Elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const TCanvasPath::TElement& e = elements[i];
        switch (e.Kind) {
        case TCanvasPath::TKind::Move:
            path.moveTo(e.X, e.Y);
            break;
        case TCanvasPath::TKind::Line:
            path.lineTo(e.X, e.Y);
            break;
        case TCanvasPath::TKind::Curve:
            if (i + 2 < elements.size()) {
                path.cubicTo(e.X, e.Y, elements[i + 1].X, elements[i + 1].Y, elements[i + 2].X,
                             elements[i + 2].Y);
                i += 2;
            }
            break;
        case TCanvasPath::TKind::Close:
            path.closeSubpath();
            break;
        }
    }
    TRect logical = Path.Bounds();
    const TRect box = DeviceBox(logical, Pen()->Width() / 2 + 2);
    TQtPaintScope p(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, KeptState(), &box);
    QPen pen = Stroke ? MakePen(Pen()) : QPen(Qt::NoPen);
    if (Stroke) {
        pen.setCapStyle(Path.Ends == TPathEnds::peRound    ? Qt::RoundCap
                        : Path.Ends == TPathEnds::peSquare ? Qt::SquareCap
                                                           : Qt::FlatCap);
        pen.setJoinStyle(Path.Join == TPathJoin::pjRound   ? Qt::RoundJoin
                         : Path.Join == TPathJoin::pjBevel ? Qt::BevelJoin
                                                           : Qt::MiterJoin);
        if (!Path.Dashes.empty()) {
            // Qt counts dashes in pen widths, and a cosmetic pen has none.
            const qreal width = std::max(Pen()->Width(), 1);
            pen.setWidthF(width);
            pen.setCosmetic(false);
            pen.setDashPattern(QtDashes(Path, width));
        }
    }
    UsePen(*p, pen);
    UseBrush(*p, Fill ? MakeBrush(Brush()) : QBrush(Qt::NoBrush));
    p->drawPath(path);
}

void TQtCanvas::DoDrawBitmap(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Transparent) {
    // Taken before the painter opens: the bitmap may be this canvas's own,
    // and asking for its image ends the run. The whole image is shared, not
    // copied: a PDF file then holds a picture drawn on many pages once.
    const QImage& image = *static_cast<QImage*>(Bitmap->Image());
    QImage part = Source == TRect{0, 0, image.width(), image.height()}
                      ? image
                      : image.copy(Source.Left, Source.Top, Source.Width(), Source.Height());
    QPainter* painter = Painter();
    if (!painter) return;
    const TRect box = DeviceBox(Dest);
    TQtPaintScope p(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, KeptState(), &box);
    if (Transparent != clNone) {
        part = part.convertToFormat(QImage::Format_ARGB32);
        QRgb key = QtColor(Transparent).rgb() & RgbMask;
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if ((line[x] & RgbMask) == key) line[x] = 0;
        }
    }
    // A hint set anew is a new state in a PDF file.
    if (p->testRenderHint(QPainter::SmoothPixmapTransform))
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->drawImage(QRect(Dest.Left, Dest.Top, Dest.Width(), Dest.Height()), part);
}

void TQtCanvas::DoFocusRect(const TRect& R) {
    QPainter* painter = Painter();
    if (!painter) return;
    TQtPaintScope p(painter, FOrigin, FClip, FScale.Window, FScale.Viewport, KeptState());
    p.Isolate();
    // A painter that keeps its state may hold any brush.
    p->setBrush(Qt::NoBrush);
    QPen pen(Qt::black, 0);
    pen.setDashPattern({DotLength, DotGap});
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    pen.setColor(Qt::white);
    p->setPen(pen);
    p->drawRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
}
