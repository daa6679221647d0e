// The shaped picture window: a frameless tool window masked to the
// picture's opaque runs.
#include "platform/gui/ShapedWindows.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <utility>

#include "platform/canvas/QtCanvasSupport.h"
#include "platform/gui/QtSupport_p.h"

namespace {

// The picture is held by value and drawn unscaled at the origin. The size is fixed to the
// picture's, so widget coordinates equal picture coordinates and a mask built from the pixels fits
// without any offset.
class TShapedWidget : public QWidget {
public:
    explicit TShapedWidget(QImage Picture)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::WindowTransparentForInput),
          FPicture(std::move(Picture)) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(FPicture.size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, FPicture);
    }

private:
    QImage FPicture;
};

} // namespace

struct TShapedWindow::TImpl {
    std::unique_ptr<TShapedWidget> Widget;
};

// Each row is scanned by skipping key pixels, then walking to the end of the run that follows. In
// a row 6 wide with pixels 2 to 4 opaque, start is 2 and x stops at 5, giving TRect{2, y, 5, y +
// 1} and a QRect 3 wide. The trailing key pixel then leaves start and x both at 6, and the x >
// start test drops that empty run.
TShapedWindow::TShapedWindow(const AnsiString& Name, const TBitmap& Picture, TColor Transparent)
    : FImpl(std::make_unique<TImpl>()) {
    const TColor key = ColorToRGB(Transparent);
    QRegion region;
    for (int y = 0; y < Picture.Height(); ++y) {
        int x = 0;
        while (x < Picture.Width()) {
            while (x < Picture.Width() && Picture.Pixel(x, y) == key)
                ++x;
            const int start = x;
            while (x < Picture.Width() && Picture.Pixel(x, y) != key)
                ++x;
            if (x > start) {
                FRegion.push_back(TRect{start, y, x, y + 1});
                region += QRect(start, y, x - start, 1);
            }
        }
    }
    // Qt needs its application object before the first QWidget is constructed, so this must come
    // before the widget is made.
    EnsureQtApplication();
    // The deep copy gives the widget its own pixels, so the window doesn't depend on Picture after
    // the constructor returns.
    FImpl->Widget = std::make_unique<TShapedWidget>(static_cast<const QImage*>(Picture.Image())->copy());
    FImpl->Widget->setObjectName(QtString(Name));
    FImpl->Widget->setMask(region);
}

TShapedWindow::~TShapedWindow() = default;

void TShapedWindow::ShowCentredAt(TPoint Centre) {
    QWidget* w = FImpl->Widget.get();
    w->move(Centre.X - w->width() / 2, Centre.Y - w->height() / 2);
    w->show();
}
