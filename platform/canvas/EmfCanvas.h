// A canvas that records what is drawn on it as an enhanced metafile: how a
// picture is written for readers that ask for that kind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas/Graphics.h"

// Lengths are the metafile's units, PixelsPerInch of them an inch, with
// the top-left at 0, 0; text is measured as the Qt canvas measures it and
// written as UTF-16 with each character's advance.
class TEmfCanvas : public TCanvas {
public:
    TEmfCanvas(int Width, int Height, int PixelsPerInch);
    ~TEmfCanvas() override;
    // The file: the header of the Width x Height frame, the records drawn
    // so far and the end record.
    std::vector<uint8_t> Finish();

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

public:
    struct TImpl;

private:
    void Prepare(bool Stroke, bool Fill);
    std::unique_ptr<TImpl> FImpl;
};
