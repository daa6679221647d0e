// PNG pictures read and written through the toolkit's PNG codec, the size
// checked from the header first so that a few bytes cannot ask for a huge
// picture.
#include "platform/canvas/PngCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstring>

namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BE32(const uint8_t* P) {
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3]);
}

} // namespace

TPngWork& PngWork() {
    thread_local TPngWork work;
    return work;
}

bool IsPngData(const uint8_t* Data, std::size_t Size) {
    return Data && Size >= sizeof Signature && std::memcmp(Data, Signature, sizeof Signature) == 0;
}

TSize ReadPngSize(const uint8_t* Data, std::size_t Size, int MaxSide, int64_t MaxPixels) {
    if (!IsPngData(Data, Size)) throw EInvalidGraphic("Invalid PNG: no signature");
    // The header chunk comes first: length 13, "IHDR", width, height.
    if (Size < 33 || BE32(Data + 8) != 13 || std::memcmp(Data + 12, "IHDR", 4) != 0)
        throw EInvalidGraphic("Invalid PNG: no header");
    const uint32_t width = BE32(Data + 16), height = BE32(Data + 20);
    if (width == 0 || height == 0 || width > uint32_t(MaxSide) || height > uint32_t(MaxSide) ||
        int64_t(width) * int64_t(height) > MaxPixels)
        throw EInvalidGraphic("Invalid PNG: picture too large");
    return {int(width), int(height)};
}

int64_t PngKeptBytes(const uint8_t* Data, std::size_t Size) {
    if (!IsPngData(Data, Size) || Size < 33 || BE32(Data + 8) != 13 || std::memcmp(Data + 12, "IHDR", 4) != 0)
        return 0;
    const int64_t width = BE32(Data + 16), height = BE32(Data + 20);
    const int depth = Data[24], colour = Data[25];
    // Grey with a transparent value is read with opacity, four bytes a pixel.
    bool clear = false;
    for (std::size_t at = 33; at + 8 <= Size && !clear;) {
        const uint64_t length = BE32(Data + at);
        if (std::memcmp(Data + at + 4, "IDAT", 4) == 0) break;
        clear = std::memcmp(Data + at + 4, "tRNS", 4) == 0;
        at += 12 + length;
    }
    // Grey and colour tables of eight bits or fewer keep a byte a pixel at
    // most, one bit for one.
    if (colour == 3 || (colour == 0 && depth <= 8 && !clear)) {
        const int64_t row = depth == 1 ? (width + 31) / 32 * 4 : (width + 3) / 4 * 4;
        return row * height;
    }
    return 4 * width * height;
}

namespace {

// The picture as the toolkit decodes it, within the limits.
QImage DecodeImage(const uint8_t* Data, std::size_t Size, int MaxSide, int64_t MaxPixels) {
    const TSize size = ReadPngSize(Data, Size, MaxSide, MaxPixels);
    ++PngWork().PicturesDecoded;
    PngWork().PixelsDecoded += uint64_t(size.cx) * uint64_t(size.cy);
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.width() != size.cx || image.height() != size.cy)
        throw EInvalidGraphic("Invalid PNG: " + reader.errorString().toStdString());
    return image;
}

bool AnyTranslucent(const QImage& Image) {
    for (int y = 0; y < Image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(Image.constScanLine(y));
        for (int x = 0; x < Image.width(); ++x)
            if ((line[x] >> 24) != 0xFF) return true;
    }
    return false;
}

} // namespace

std::unique_ptr<TBitmap> ReadPngBitmap(const uint8_t* Data, std::size_t Size, int MaxSide,
                                       int64_t MaxPixels) {
    QImage image = DecodeImage(Data, Size, MaxSide, MaxPixels);
    auto bitmap = std::make_unique<TBitmap>();
    // A picture of one bit or of eight, grey or from a colour table, is
    // kept so: drawing takes it as it is, at an eighth or a quarter of the
    // memory. An opaque colour table needs no opacity.
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: {
        bool translucent = false;
        for (QRgb colour : image.colorTable())
            translucent |= qAlpha(colour) != 0xFF;
        bitmap->TakeImage(&image, translucent);
        return bitmap;
    }
    default:
        break;
    }
    // Converted in place where the toolkit can: a large picture's pixels
    // are held once, not copied through buffers made and dropped.
    bool translucent = false;
    if (image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_ARGB32);
        translucent = AnyTranslucent(image);
    }
    image.convertTo(translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    bitmap->TakeImage(&image, translucent);
    return bitmap;
}

TPngPixels ReadPng(const uint8_t* Data, std::size_t Size, int MaxSide, int64_t MaxPixels) {
    QImage image = DecodeImage(Data, Size, MaxSide, MaxPixels);
    image = image.convertToFormat(QImage::Format_ARGB32);
    TPngPixels out;
    out.Width = image.width();
    out.Height = image.height();
    out.Pixels.resize(std::size_t(out.Width) * std::size_t(out.Height));
    for (int y = 0; y < out.Height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        uint32_t* dest = out.Pixels.data() + std::size_t(y) * std::size_t(out.Width);
        std::memcpy(dest, line, std::size_t(out.Width) * sizeof(uint32_t));
        for (int x = 0; x < out.Width && !out.Translucent; ++x)
            out.Translucent = (dest[x] >> 24) != 0xFF;
    }
    return out;
}

std::vector<uint8_t> WritePng(const TPngPixels& Picture) {
    if (Picture.Width <= 0 || Picture.Height <= 0 ||
        Picture.Pixels.size() != std::size_t(Picture.Width) * std::size_t(Picture.Height))
        throw EInvalidGraphic("Cannot write an empty PNG picture");
    QImage image(Picture.Width, Picture.Height,
                 Picture.Translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < Picture.Height; ++y)
        std::memcpy(image.scanLine(y), Picture.Pixels.data() + std::size_t(y) * std::size_t(Picture.Width),
                    std::size_t(Picture.Width) * sizeof(uint32_t));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) throw EInvalidGraphic("Cannot write the PNG picture");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
