// The pictures benchmark's peer: a clip path and a PNG picture painted by
// QPainter on a QImage.
#include "QtPicturesPeer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstring>

namespace {

TPeerPixels PixelsOf(const QImage& Image) {
    const QImage argb = Image.convertToFormat(QImage::Format_ARGB32);
    TPeerPixels out(std::size_t(argb.width()) * std::size_t(argb.height()));
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(out.data() + std::size_t(y) * std::size_t(argb.width()), argb.constScanLine(y),
                    std::size_t(argb.width()) * 4);
    return out;
}

} // namespace

TPeerPixels QtPaintClipped(const std::vector<std::pair<double, double>>& Polygon, int Side) {
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPolygonF polygon;
    for (const auto& [x, y] : Polygon)
        polygon << QPointF(x * Side / 1000, y * Side / 1000);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    QPainter painter(&image);
    painter.setClipPath(path);
    painter.fillRect(QRect(0, 0, Side, Side), Qt::red);
    painter.end();
    return PixelsOf(image);
}

TPeerPixels QtPaintPng(const std::vector<uint8_t>& Png, int Side, int Times) {
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage picture = QImage::fromData(Png.data(), int(Png.size()), "PNG");
    QPainter painter(&image);
    for (int i = 0; i < Times; ++i)
        painter.drawImage(QRect(0, 0, Side, Side), picture);
    painter.end();
    return PixelsOf(image);
}
