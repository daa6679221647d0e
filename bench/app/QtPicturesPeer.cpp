// The pictures benchmark's peer: clip paths and PNG pictures read by
// QImageReader and painted by QPainter on a QImage.
#include "QtPicturesPeer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstring>

namespace {

// Packs the rows without gaps, so the pixel at (x, y) lands at index y * width + x.
TPeerPixels PixelsOf(const QImage& Image) {
    // Converting from RGB32 sets the alpha byte to 0xFF, so pure red always reads 0xFFFF0000.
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
    // The scaling stays in double, so points keep fractions of a pixel: x = 333 with Side 200
    // gives 66.6.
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
    // Decoded outside the loop, so Times multiplies the drawing alone. Data that fails to decode
    // gives a null image, which draws nothing and leaves the square white.
    const QImage picture = QImage::fromData(Png.data(), int(Png.size()), "PNG");
    QPainter painter(&image);
    for (int i = 0; i < Times; ++i)
        painter.drawImage(QRect(0, 0, Side, Side), picture);
    painter.end();
    return PixelsOf(image);
}

TPeerPixels QtPaintClips(const std::vector<std::vector<std::pair<double, double>>>& Polygons,
                         const std::vector<uint32_t>& Colours, int Side) {
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (std::size_t k = 0; k < Polygons.size(); ++k) {
        QPolygonF polygon;
        for (const auto& [x, y] : Polygons[k])
            polygon << QPointF(x * Side / 1000, y * Side / 1000);
        QPainterPath path;
        path.addPolygon(polygon);
        path.closeSubpath();
        // Replaces the clip of the polygon before; the two are not intersected.
        painter.setClipPath(path);
        // Red is the low byte: 0x00FF8000 becomes red 0, green 128, blue 255. Colours needs an
        // entry for each polygon.
        const uint32_t c = Colours[k];
        painter.fillRect(QRect(0, 0, Side, Side),
                         QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)));
    }
    painter.end();
    return PixelsOf(image);
}

void QtShowPictures(const std::vector<uint8_t>& Png, int Count, int Shown) {
    std::vector<QImage> pictures;
    // Decoded anew each turn, because copies of one QImage would share its pixels.
    for (int i = 0; i < Count; ++i)
        pictures.push_back(QImage::fromData(Png.data(), int(Png.size()), "PNG"));
    constexpr int Width = 540, Height = 470;
    QImage page(Width, Height, QImage::Format_RGB32);
    // A picture crossing a page edge is painted on both pages: with Shown 200, picture 2 spans 400
    // to 600 and is drawn at y 400 on the first page, then at -70 on the second.
    for (int top = 0; top < Count * Shown; top += Height) {
        page.fill(Qt::white);
        QPainter painter(&page);
        for (int i = 0; i < Count; ++i)
            if (i * Shown + Shown > top && i * Shown < top + Height)
                painter.drawImage(QRect(8, i * Shown - top, Shown, Shown), pictures[std::size_t(i)]);
    }
}
