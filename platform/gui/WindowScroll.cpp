// Scrolling part of a control's window through its widget.
#include "platform/gui/WindowScroll.h"

#include <QWidget>

void ScrollWindowPart(TWinControl* Control, int DX, int DY, const TRect& R) {
    if (!Control->HandleAllocated() || (DX == 0 && DY == 0) || R.IsEmpty()) return;
    Control->Widget()->scroll(DX, DY, QRect(R.Left, R.Top, R.Width(), R.Height()));
}
