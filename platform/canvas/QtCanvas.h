// The canvas on a Qt painter, for the layer's own sources: a widget paints
// through it, every bitmap's canvas is one, and so is the printer's.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/canvas/Graphics.h"

class QImage;
class QPainter;
class TQtFont;
struct TQtKeptState;

// On a painter that someone else opens (a widget's paint event, a printed
// document), or on an image, whose own painter stays open for a run of
// primitives until the image is touched otherwise. Measuring needs no
// painter: fonts and their metrics are made once per font and kept.
class TQtCanvas : public TCanvas {
public:
    explicit TQtCanvas(QPainter* Painter, int PixelsPerInch = ScreenPixelsPerInch);
    explicit TQtCanvas(QImage* Image);
    ~TQtCanvas() override;
    TColor Pixel(int X, int Y) override;
    void SetPixel(int X, int Y, TColor Color) override;
    // An image's, a widget's or a pixmap's of one device pixel a pixel.
    bool DrawsScreenPixels() const override;
    bool DashesOutlines() const override { return true; }
    // The painter later calls draw with; without one they draw nothing.
    // Exclusive: nothing else draws with it until the next call, so it may
    // keep the canvas's origin, clip and scale from one call to the next,
    // and hold lines back until the next call or EndRun.
    void SetPainter(QPainter* Painter, bool Exclusive = false);
    // Closes the image's painter, before the image is copied, replaced or
    // painted by another painter; the next primitive opens it again. Draws
    // the lines an exclusive painter holds back, before its page ends.
    void EndRun();
    // Takes Other's resolution and font, for a canvas that draws elsewhere
    // (a PDF file, a metafile) and measures its text with the faces the
    // screen measures with.
    void MeasureAs(const TCanvas& Other);

protected:
    void DoLine(TPoint A, TPoint B) override;
    void DoFillRect(const TRect& R) override;
    void DoRectangle(const TRect& R) override;
    void DoEllipse(const TRect& R) override;
    void DoRoundRect(const TRect& R, int EllipseWidth, int EllipseHeight) override;
    void DoPath(const TCanvasPath& Path, bool Fill, bool Stroke) override;
    void DoText(int X, int Y, std::u16string_view Text, const int* Advances, const TRect* Clip) override;
    void DoCharAdvances(std::u16string_view Text, int* Advances) override;
    TTextMetric DoTextMetrics() override;
    void DoDrawBitmap(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Transparent) override;
    void DoFocusRect(const TRect& R) override;

private:
    // The painter of the next primitive, or nullptr when there is nothing
    // to draw on.
    QPainter* Painter();
    // The Qt font of the canvas's font.
    TQtFont& CurrentFont();
    // Where text drawn by DoText makes its marks, in device pixels; none
    // when some of its characters come from another face.
    std::optional<TRect> InkBox(int X, int Y, std::u16string_view Text, const int* Advances, int Width);
    // What an exclusive painter holds, or nullptr when each call gives the
    // painter back as it was.
    std::optional<TQtKeptState>* KeptState();
    // The device pixels of a logical rectangle grown by Grow on every side.
    TRect DeviceBox(TRect Logical, int Grow = 0) const;
    void FlushLines();

    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
