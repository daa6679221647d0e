// What hosts of controls need beyond the controls themselves: a picture of
// a control for printing, and the standard controls known to component
// streams by class name.
#pragma once

#include <memory>

#include "platform/gui/Controls.h"

// A new bitmap of the control's size with a picture of the control and its
// children; a control without a window of its own leaves it blank.
std::unique_ptr<TBitmap> GetControlImage(TControl* Control);

// Makes the standard controls (buttons and edits) known to component
// streams by class name; once is enough.
void RegisterControlClasses();
