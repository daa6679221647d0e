// Where a glyph was drawn in a painted picture: the character, in the form
// the line draws it (joined, for Arabic), is drawn alone in the same font,
// and its ink is slid along the line to the place it matches best. Shared
// by the tests that check right-to-left text against the pixels.
#pragma once

#include <climits>
#include <cstdlib>
#include <functional>

#include "platform/canvas/Graphics.h"

inline int GlyphDarkness(TColor C) {
    return 765 - GetRValue(C) - GetGValue(C) - GetBValue(C);
}

// Pixel gives the painted picture (Width wide) whose line of text has its
// top at Top; Font is the line's font. Answers the x the glyph's cell
// starts at.
inline int FindDrawnGlyph(const std::function<TColor(int X, int Y)>& Pixel, int Width, int Top,
                          const TFont& Font, char16_t Glyph) {
    constexpr int At = 40, AloneWidth = 200;
    const int height = Top + 2 * std::abs(Font.PixelSize()) + 8;
    TBitmap alone(AloneWidth, height);
    TCanvas& c = *alone.Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect(Rect(0, 0, AloneWidth, height));
    c.SetFont(const_cast<TFont*>(&Font));
    c.Font()->SetColor(clBlack);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.TextOut(At, Top, WideString(1, Glyph));
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < AloneWidth; ++x)
            if (GlyphDarkness(alone.Pixel(x, y)) > 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < left) return INT_MIN;
    int best = INT_MIN;
    long bestMismatch = LONG_MAX;
    for (int origin = At - left; origin + right - At < Width; ++origin) {
        long mismatch = 0;
        for (int y = top; y <= bottom && mismatch < bestMismatch; ++y)
            for (int x = left; x <= right; ++x)
                mismatch +=
                    std::abs(GlyphDarkness(Pixel(origin + x - At, y)) - GlyphDarkness(alone.Pixel(x, y)));
        if (mismatch < bestMismatch) bestMismatch = mismatch, best = origin;
    }
    return best;
}
