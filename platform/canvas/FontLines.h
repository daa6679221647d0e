// The lines a font draws itself (its underline and its strike-out), as the
// font's own design gives them.
#pragma once

#include "platform/canvas/Graphics.h"

// Pixels of the font's device. Positions are measured up from the
// baseline: an underline below it has a negative position.
struct TFontLineMetrics {
    int Ascent = 0;
    int UnderlinePosition = 0;
    int UnderlineThickness = 0;
    int StrikeOutPosition = 0;
    int StrikeOutThickness = 0;
};

// False when the font gives no lines of its own.
bool GetFontLineMetrics(const TFont& Font, TFontLineMetrics& Metrics);
