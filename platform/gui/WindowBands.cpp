// Moving a form's window into the topmost band through its widget's flags.
#include "platform/gui/WindowBands.h"

#include <QWidget>

void MoveToTopmostBand(TCustomForm* Form) {
    if (!Form || !Form->HandleAllocated()) return;
    QWidget* w = Form->Widget();
    if (!(w->windowFlags() & Qt::WindowStaysOnTopHint)) {
        // New flags hide the window: it comes back where it was, inactive.
        const bool visible = w->isVisible();
        const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (visible) w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }
    if (w->isVisible()) w->raise();
}

bool InTopmostBand(const TCustomForm* Form) {
    return Form && Form->HandleAllocated() && (Form->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
}
