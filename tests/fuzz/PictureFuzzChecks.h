// What the picture readers' fuzz targets ask of every picture read: a size
// within the limits and, for a bitmap, rows that fill its pixel store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "richtext/engine/items/RVGraphic.h"

// Says which rule of Reader's target broke and stops, so that the fuzzer
// keeps the input.
[[noreturn]] inline void BrokenPicture(const char* Reader, const char* Rule) {
    std::fprintf(stderr, "%s reader: %s\n", Reader, Rule);
    std::abort();
}

inline void CheckPictureSize(const char* Reader, int Width, int Height) {
    if (Width <= 0 || Height <= 0 || Width > RVMaxPictureSide || Height > RVMaxPictureSide ||
        int64_t(Width) * Height > RVMaxPicturePixels)
        BrokenPicture(Reader, "a picture outside the size limits");
}

inline void CheckBitmapRead(const char* Reader, const TRVBitmapImage& Bitmap) {
    CheckPictureSize(Reader, Bitmap.Width(), Bitmap.Height());
    if (Bitmap.Bits().size() != std::size_t(Bitmap.RowBytes()) * std::size_t(Bitmap.Height()))
        BrokenPicture(Reader, "rows that do not fill the pixel store");
}
