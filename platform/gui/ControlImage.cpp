// A picture of a control as the user sees it, for printing the controls a
// document hosts.
#include "platform/gui/ControlImage.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

std::unique_ptr<TBitmap> GetControlImage(TControl* Control) {
    if (!Control) return nullptr;
    auto bitmap = std::make_unique<TBitmap>(std::max(Control->Width(), 0), std::max(Control->Height(), 0));
    auto* windowed = dynamic_cast<TWinControl*>(Control);
    if (!windowed || bitmap->Empty()) return bitmap;
    auto* image = static_cast<QImage*>(bitmap->Image());
    image->fill(Qt::white);
    QWidget* widget = windowed->Widget();
    if (!widget) return bitmap;
    // A hidden control (a document's controls wait hidden until placed)
    // is drawn all the same: the picture shows what it would look like.
    QPainter painter(image);
    widget->render(&painter, QPoint(), QRegion(0, 0, Control->Width(), Control->Height()),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return bitmap;
}
