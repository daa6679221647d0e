// The band of windows a form's window lies in: a stay-on-top form is moved
// into the topmost band.
#pragma once

#include "platform/gui/Forms.h"

// Puts Form's shown window into the topmost band, above the others there,
// without activating, moving or sizing it. Nothing without a window.
void MoveToTopmostBand(TCustomForm* Form);
// Whether Form's window lies in the topmost band.
bool InTopmostBand(const TCustomForm* Form);
