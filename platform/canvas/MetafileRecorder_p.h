// What the two metafile recorders share: a path flattened into figures of
// device units, the state the records have set, the style numbers of pens
// and brushes, text advances and a bitmap as a device-independent one; each
// writes its own records.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas/Graphics.h"
#include "platform/canvas/Metafile_p.h"
#include "platform/canvas/QtCanvas.h"

// What a recorder keeps besides the records' own counts: the canvas that
// measures text, the frame, and what the records have set, so that a pen,
// brush, font, clip or fill mode is written only when it changes.
struct TMfRecording {
    TMfRecording(int W, int H, int Ppi);
    TQtCanvas Measure;
    int Width, Height, Inch;
    std::string Records;
    // What the records have selected; reset when a restored state brings
    // back the one selected at the save.
    std::string Pen, Brush, Font;
    bool PenSelected = false, BrushSelected = false, FontSelected = false;
    std::optional<TRect> Clip;
    bool ClipSaved = false;
    int FillMode = 0;
};

// What selecting the object of Key in a slot that holds Current writes:
// nothing where it is selected already, else the old object's deletion
// where the slot held another, the object where it differs, and the
// selection. Current and Selected become the slot's state after them.
struct TMfObjectSteps {
    bool Delete = false, Make = false, Select = false;
};
TMfObjectSteps MfSelectObject(std::string& Current, bool& Selected, const std::string& Key);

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
