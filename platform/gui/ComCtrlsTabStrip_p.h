// Sizes the tab strip's layout and its painting share.
#pragma once

namespace TabStrip {
constexpr int StripMargin = 2; // between the control's edge and the first row
constexpr int TextPadding = 6; // each side of a tab's text
constexpr int ImageGap = 3;    // between a tab's image and its text
constexpr int ScrollButtonWidth = 16;
constexpr int ArrowSize = 4; // half the height of a scroll button's arrow
// A stream may give widths, heights and margins no screen has: a tab is at
// most this long or high, and the strip's sums stop at the other bound, so
// that placing the tabs stays within int.
constexpr int MaxTabExtent = 1 << 14;
constexpr int MaxStripLength = 1 << 28;
} // namespace TabStrip
