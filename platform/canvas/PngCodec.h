// PNG pictures through the toolkit's codec: the reader of outside PNG data,
// which checks the header's size before anything is decoded, and the
// writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas/Graphics.h"

// Pixels 0xAARRGGBB, not premultiplied, rows from the top.
struct TPngPixels {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    // Some pixel is not fully opaque.
    bool Translucent = false;
};

// Pictures ReadPng decoded on this thread, and their pixels: counted so
// that tests can hold a picture to one decoding.
struct TPngWork {
    uint64_t PicturesDecoded = 0;
    uint64_t PixelsDecoded = 0;
};
TPngWork& PngWork();

// Whether Data starts with the PNG signature.
bool IsPngData(const uint8_t* Data, std::size_t Size);
// Decodes a PNG file; a file that is not PNG, is damaged, or whose sides
// or pixel count pass the limits raises EInvalidGraphic without decoding.
TPngPixels ReadPng(const uint8_t* Data, std::size_t Size, int MaxSide, int64_t MaxPixels);
// ReadPng's picture as the bitmap that draws it, decoded straight into the
// bitmap's own pixels, at one bit or eight a pixel when the file has no
// more (grey or a colour table); it has an alpha channel when some pixel is
// not fully opaque.
std::unique_ptr<TBitmap> ReadPngBitmap(const uint8_t* Data, std::size_t Size, int MaxSide, int64_t MaxPixels);
// The size the header gives, checked as ReadPng checks it.
TSize ReadPngSize(const uint8_t* Data, std::size_t Size, int MaxSide, int64_t MaxPixels);
// The most bytes ReadPngBitmap's bitmap of the file can take, from its
// header; 0 when the header cannot be read.
int64_t PngKeptBytes(const uint8_t* Data, std::size_t Size);
// A PNG file of the pixels; raises EInvalidGraphic when they cannot be
// written.
std::vector<uint8_t> WritePng(const TPngPixels& Picture);
