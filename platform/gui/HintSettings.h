// The desktop's tooltip settings: the font hints are written in and how
// tooltips appear.
#pragma once

class TFont;

// Fills Font with the screen's hint font.
void GetScreenHintFont(TFont* Font);

enum class TDesktopTooltipAnimation { None, Fade, Slide };
TDesktopTooltipAnimation DesktopTooltipAnimation();
