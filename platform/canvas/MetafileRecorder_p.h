// What the two metafile recorders share: a path flattened into figures of
// device units, the style numbers of pens and brushes, text advances and a
// bitmap as a device-independent one; each writes its own records.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/canvas/Graphics.h"
#include "platform/canvas/Metafile_p.h"

// A path's figures as straight pieces; Closed[f] when figure f is closed.
struct TMfFigures {
    std::vector<std::vector<TMfPoint>> Points;
    std::vector<bool> Closed;
};

// Path with each point at OriginX + X * ScaleX, OriginY + Y * ScaleY and its
// curves cut into straight pieces.
TMfFigures MfFlattenPath(const TCanvasPath& Path, double OriginX, double OriginY, double ScaleX,
                         double ScaleY);

// The pen style number both formats use: 5, no pen, unless Stroke and the
// pen draws.
int MfPenStyle(const TPen& Pen, bool Stroke);

// The brush style and hatch numbers both formats use: style 1, no brush,
// unless Fill and the brush paints.
void MfBrushStyle(const TBrush& Brush, bool Fill, int& Style, int& Hatch);

// Each of Count advances times Scale, as steps between the rounded sums, so
// that rounding never adds up along a line.
std::vector<int> MfAdvanceSteps(const int* Advances, std::size_t Count, double Scale);

// A part of a bitmap as 24-bit rows, bottom first, over white: the formats
// hold no opacity.
struct TMfDib {
    int Width = 0, Height = 0;
    std::string Header; // the 40-byte info header
    std::string Bits;
};

// Source's part of Bitmap; false where Source misses the bitmap.
bool MfDib(TBitmap& Bitmap, const TRect& Source, TMfDib& Dib);
