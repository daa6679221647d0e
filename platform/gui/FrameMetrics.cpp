// Measuring a form's frame from its window's geometry with and without it.
#include "platform/gui/FrameMetrics.h"

#include <QWidget>

bool MeasuredFrameSize(const TCustomForm* Form, TPoint& Size) {
    if (!Form || !Form->HandleAllocated()) return false;
    const QWidget* w = Form->Widget();
    if (!w->isVisible()) return false;
    const QRect inner = w->geometry(), outer = w->frameGeometry();
    const int side = inner.left() - outer.left(), bottom = outer.bottom() - inner.bottom();
    if (side <= 0 && bottom <= 0) return false;
    Size = {side, bottom};
    return true;
}
