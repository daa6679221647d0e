// Qt's image reader and painter doing what the pictures benchmark asks of
// the instruction window, the metafile player and the PNG reader, behind an
// interface without Qt types.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Pixels 0xAARRGGBB of a square, rows from the top.
using TPeerPixels = std::vector<uint32_t>;

// A Side x Side white square with a red fill clipped to Polygon (its points
// in thousandths of the side), the clip set from the path as each paint must.
TPeerPixels QtPaintClipped(const std::vector<std::pair<double, double>>& Polygon, int Side);

// Png decoded once and drawn Times times, each stretched over the whole
// of a Side x Side white square.
TPeerPixels QtPaintPng(const std::vector<uint8_t>& Png, int Side, int Times);

// Side x Side white, filled in turn in each colour (0x00BBGGRR) clipped to
// each polygon (points in thousandths of the side).
TPeerPixels QtPaintClips(const std::vector<std::vector<std::pair<double, double>>>& Polygons,
                         const std::vector<uint32_t>& Colours, int Side);

// Png read Count times, each kept, as a reader of a document with Count
// pictures keeps them, and all painted Shown x Shown one under the other,
// page by page of a box of 540 x 470 pixels.
void QtShowPictures(const std::vector<uint8_t>& Png, int Count, int Shown);
