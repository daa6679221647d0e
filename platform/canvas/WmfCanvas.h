// A canvas that records what is drawn on it as a Windows metafile: how an
// enhanced metafile, or any other picture, is written for readers that
// take only Windows metafiles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas/Graphics.h"

// Lengths are the metafile's units, PixelsPerInch of them an inch, with
// the top-left at 0, 0; text is measured as the Qt canvas measures it.
// Coordinates beyond the 16 bits a Windows metafile holds are cut there.
class TWmfCanvas : public TCanvas {
public:
    TWmfCanvas(int Width, int Height, int PixelsPerInch);
    ~TWmfCanvas() override;
    // The file: a placeable header of the Width x Height box, the header
    // and the records drawn so far.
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
    std::unique_ptr<TImpl> FImpl;
};
