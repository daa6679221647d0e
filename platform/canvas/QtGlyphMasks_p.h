// Glyph coverage kept per font and blended straight into an image's
// pixels: text on a bitmap's own painter then skips the painter's lookups
// and checks for every glyph, and lands on the same pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QImage;
class QRawFont;

// Qt's types by their sizes: the layer's headers include no Qt.
using TQtPixel = uint32_t;

// A glyph's coverage as the raster engine draws it with its pen on a whole
// pixel: Left and Top count from the pen on the baseline.
struct TQtGlyphMask {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    // Width x Height, row by row; empty for a glyph without ink.
    std::vector<uint8_t> Coverage;
    // Each row's first and last pixel with coverage (First > Last: none).
    struct TSpan {
        uint16_t First, Last;
    };
    std::vector<TSpan> Spans;
};

// One font's masks, made on first use by drawing the glyph alone.
class TQtGlyphMasks {
public:
    TQtGlyphMasks();
    ~TQtGlyphMasks();
    // Nullptr when the glyph is not taken this way (its index is too large,
    // or its ink strays far outside its bounding box): the painter draws it.
    const TQtGlyphMask* Find(const QRawFont& Raw, uint32_t Glyph);

private:
    static constexpr std::size_t PageSize = 256;
    static constexpr std::size_t PageCount = 256;
    struct TEntry {
        enum : unsigned char { Unmade, Made, Refused } State = Unmade;
        TQtGlyphMask Mask;
    };
    using TPage = std::array<TEntry, PageSize>;
    std::array<std::unique_ptr<TPage>, PageCount> FPages;
};

// The pixels of an image that takes blended glyphs, and the pen's colour.
struct TQtGlyphTarget {
    uint8_t* Bits = nullptr;
    std::ptrdiff_t Stride = 0;
    int Width = 0, Height = 0;
    TQtPixel Color = 0;
    // The colour's blend over white at each coverage, 0 until first needed
    // (most text lies on white); good until the next GlyphTarget.
    TQtPixel* OverWhite = nullptr;
};

// Whether glyphs may be blended into Image: its format is the one whose
// blend this matches, and its pixels are its own (not shared with a copy).
bool CanBlendGlyphs(const QImage& Image);
TQtGlyphTarget GlyphTarget(QImage& Image, TQtPixel Color);
// Blends Mask in the target's colour with the pen at X, Y on the baseline,
// cut to the image.
void BlendGlyph(const TQtGlyphTarget& Target, int X, int Y, const TQtGlyphMask& Mask);
