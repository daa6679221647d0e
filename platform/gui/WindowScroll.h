// Moving the pixels of a part of a control's window, for controls whose
// client area does not start at the window's top-left corner.
#pragma once

#include "platform/gui/Controls.h"

// Moves the pixels inside R (window coordinates) by DX and DY and repaints
// the part uncovered; child controls stay where they are. Nothing happens
// without a window.
void ScrollWindowPart(TWinControl* Control, int DX, int DY, const TRect& R);
