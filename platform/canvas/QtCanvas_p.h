// What the Qt canvas's sources share: its state, and the painter state of
// one primitive. Qt types are only named here; the sources include them.
#pragma once

#include <memory>
#include <optional>

#include "platform/canvas/QtCanvas.h"

// The origin, clip and scale a painter holds for a canvas that keeps them
// between primitives.
struct TQtKeptState {
    TPoint Origin;
    std::optional<TRect> Clip;
    TSize Window, Viewport;
    bool operator==(const TQtKeptState&) const = default;
};

struct TQtPendingLines;

struct TQtCanvas::TImpl {
    TImpl();
    ~TImpl();
    QPainter* External = nullptr;
    QImage* Image = nullptr;
    // Whether the external painter is the canvas's alone, and what it
    // holds then (nothing until the first primitive).
    bool Exclusive = false;
    std::optional<TQtKeptState> Kept;
    // Its lines not yet drawn.
    std::unique_ptr<TQtPendingLines> Lines;
    // The image's painter, open for a run of primitives.
    std::unique_ptr<QPainter> Own;
    // The pen colour direct text left on Own.
    bool TextPenKept = false;
    TColor TextPen = clNone;
    // The Qt font of the last text call, used again while the canvas's font
    // keeps its name, height, style and width.
    std::shared_ptr<TQtFont> Font;
    AnsiString FontName;
    int FontHeight = 0;
    TFontStyles FontStyle = 0;
    int FontWidth = 0;
};

class QBrush;
class QPainter;
class QRectF;

// Fills R on a painter that keeps its state: pen and brush are set only
// when they change, and not given back afterwards.
void QtFillKept(QPainter& Painter, const QRectF& R, const QBrush& Brush);

// Whether a primitive whose marks lie in Box (device pixels) looks the same
// under the state a painter keeps as under the one wanted: the same origin
// and scale, and no clip of either cuts it.
bool QtStateFits(const TQtKeptState& Kept, const TQtKeptState& Wanted, const TRect& Box);

// Applies the canvas's origin, clip and scale to the painter for one
// primitive and gives the painter back as it was afterwards. A painter that
// is the canvas's alone (Kept) instead keeps them until they change, or
// keeps its clip for a primitive inside both clips (Box: where it makes its
// marks, in device pixels): a PDF file records every state change as a new
// state, pen and brush again, and a page of table cells would be mostly
// that. There the primitive sets all it draws with (pen, brush, font), and
// calls Isolate before changing anything else.
class TQtPaintScope {
public:
    TQtPaintScope(QPainter* Painter, const TPoint& Origin, const std::optional<TRect>& Clip,
                  TSize Window = {1, 1}, TSize Viewport = {1, 1}, std::optional<TQtKeptState>* Kept = nullptr,
                  const TRect* Box = nullptr);
    ~TQtPaintScope();
    TQtPaintScope(const TQtPaintScope&) = delete;
    TQtPaintScope& operator=(const TQtPaintScope&) = delete;
    QPainter* operator->() const { return FPainter; }
    QPainter& operator*() const { return *FPainter; }
    // The painter's state is given back afterwards whatever the primitive
    // changes now.
    void Isolate();

private:
    QPainter* FPainter;
    bool FSaved = false;
};
