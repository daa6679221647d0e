// What a font's own design tells beyond its glyphs: the lines it draws
// itself (its underline and its strike-out) and the size of its sub- and
// superscripts.
#pragma once

#include "platform/canvas/Graphics.h"

// Pixels of the font's device. Positions are measured up from the
// baseline: an underline below it has a negative position. The script
// sizes are the heights of the fonts sub- and superscripts take, 0 when
// the font does not say.
struct TFontLineMetrics {
    int Ascent = 0;
    int UnderlinePosition = 0;
    int UnderlineThickness = 0;
    int StrikeOutPosition = 0;
    int StrikeOutThickness = 0;
    int SubscriptSize = 0;
    int SuperscriptSize = 0;
};

// False when the font gives no lines of its own.
bool GetFontLineMetrics(const TFont& Font, TFontLineMetrics& Metrics);
