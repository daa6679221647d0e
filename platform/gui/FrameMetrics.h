// The frame the window manager draws around a form's window.
#pragma once

#include "platform/gui/Forms.h"

// The width of the frame's side and the height of its bottom edge, as the
// window manager drew them around Form's shown window; false when it drew
// none that can be measured (no window, not shown, or no frame).
bool MeasuredFrameSize(const TCustomForm* Form, TPoint& Size);
