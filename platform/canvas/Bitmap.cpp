// Bitmaps: a Qt image with a Qt canvas on it, loaded from and saved to BMP
// or PNG files; 32 bits a pixel, or fewer as a picture read gave them until
// something paints on it or asks for its rows. Whatever touches the image
// other than through the canvas first ends the canvas's run of primitives.
#include <QBuffer>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstring>

#include "platform/canvas/Graphics.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Streams.h"

struct TBitmap::TImpl {
    // Declared before the canvas, so the canvas's painter closes first.
    QImage Image;
    // Whether Image keeps an alpha channel (ARGB32, not premultiplied).
    bool Alpha = false;
    std::unique_ptr<TQtCanvas> Canvas;
    void EndRun() {
        if (Canvas) Canvas->EndRun();
    }
    // 32 bits a pixel, as painting and the rows' readers take them.
    void Widen() {
        const QImage::Format wide = Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        if (Image.isNull() || Image.format() == wide) return;
        EndRun();
        Image.convertTo(wide);
    }
};

TBitmap::TBitmap() : FImpl(std::make_unique<TImpl>()) {}

TBitmap::TBitmap(int Width, int Height) : TBitmap() {
    SetSize(Width, Height);
}

TBitmap::~TBitmap() = default;

void TBitmap::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        FImpl->EndRun();
        FImpl->Image = b->FImpl->Image.copy();
        FImpl->Alpha = b->FImpl->Alpha;
        Transparent = b->Transparent;
        TransparentMode = b->TransparentMode;
        TransparentColorValue = b->TransparentColorValue;
        Changed();
        return;
    }
    if (!Source) {
        FImpl->EndRun();
        FImpl->Image = QImage();
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

int TBitmap::Width() const {
    return FImpl->Image.width();
}
int TBitmap::Height() const {
    return FImpl->Image.height();
}

void TBitmap::SetSize(int Width, int Height) {
    Width = std::max(0, Width);
    Height = std::max(0, Height);
    if (Width == this->Width() && Height == this->Height()) return;
    FImpl->EndRun();
    QImage image;
    if (Width > 0 && Height > 0) {
        image = QImage(Width, Height, FImpl->Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(Qt::white);
        if (!FImpl->Image.isNull()) {
            QPainter p(&image);
            p.drawImage(0, 0, FImpl->Image);
        }
    }
    FImpl->Image = image;
    Changed();
}

TCanvas* TBitmap::Canvas() {
    FImpl->Widen();
    if (!FImpl->Canvas) FImpl->Canvas = std::make_unique<TQtCanvas>(&FImpl->Image);
    return FImpl->Canvas.get();
}

TColor TBitmap::Pixel(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return clNone;
    return FromQtColor(QColor(FImpl->Image.pixel(X, Y)));
}

void TBitmap::SetPixel(int X, int Y, TColor Color) {
    if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return;
    FImpl->EndRun();
    FImpl->Widen();
    FImpl->Image.setPixel(X, Y, QtColor(Color).rgb());
}

TColor TBitmap::TransparentColor() const {
    if (TransparentMode == TTransparentMode::tmFixed && TransparentColorValue != clNone)
        return TransparentColorValue;
    if (Empty()) return clNone;
    return Pixel(0, Height() - 1);
}

bool TBitmap::AlphaChannel() const {
    return FImpl->Alpha;
}

void TBitmap::SetAlphaChannel(bool Value) {
    if (Value == FImpl->Alpha) return;
    FImpl->EndRun();
    FImpl->Alpha = Value;
    if (!FImpl->Image.isNull())
        FImpl->Image = FImpl->Image.convertToFormat(Value ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Changed();
}

void TBitmap::LoadFromFile(const AnsiString& FileName) {
    QImage image;
    if (!image.load(QtFileName(FileName))) throw EInvalidGraphic("Cannot load the picture " + FileName);
    FImpl->EndRun();
    FImpl->Image = image.convertToFormat(FImpl->Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Changed();
}

void TBitmap::SaveToFile(const AnsiString& FileName) const {
    FImpl->EndRun();
    QByteArray format = QFileInfo(QtFileName(FileName)).suffix().toLatin1();
    if (format.isEmpty()) format = "BMP";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!FImpl->Image.save(&buffer, format.constData()))
        throw EInvalidGraphic("Cannot save the picture " + FileName);
    // Written beside the target and renamed over it, so a failed save keeps
    // the old file.
    const std::string target = SystemFileName(FileName);
    const std::size_t slash = target.rfind('/') + 1;
    const std::string pattern = target.substr(0, slash) + "." + target.substr(slash) + ".XXXXXX";
    if (const int error =
            WriteSaveFile(target, pattern, 0, std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        throw EPictureFileError("Cannot save the picture " + FileName + ": " + SysErrorMessage(error), error);
}

std::string TBitmap::SaveToBytes() const {
    FImpl->EndRun();
    if (Empty()) return std::string();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!FImpl->Image.save(&buffer, "PNG")) throw EInvalidGraphic("Cannot write the picture");
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void TBitmap::LoadFromBytes(std::string_view Bytes) {
    // Only the two formats the program writes: other decoders never see
    // bytes that came from a file.
    const char* format = Bytes.substr(0, 2) == "BM"        ? "BMP"
                         : Bytes.substr(0, 4) == "\x89PNG" ? "PNG"
                                                           : nullptr;
    QImage image;
    if (!format || Bytes.size() > std::size_t(INT32_MAX) ||
        !image.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), int(Bytes.size()), format))
        throw EInvalidGraphic("Cannot read the picture");
    // Pictures are written back as PNG, which takes no side over a million
    // pixels; a taller BMP read here could never be saved again.
    constexpr int MaxSide = 1000000;
    if (image.width() > MaxSide || image.height() > MaxSide) throw EInvalidGraphic("Cannot read the picture");
    FImpl->EndRun();
    FImpl->Alpha = image.hasAlphaChannel();
    FImpl->Image = image.convertToFormat(FImpl->Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Pictures are drawn by their pixels; a resolution taken from the bytes
    // (a BMP may give any, negative too) would not write back the same.
    const QImage plain(1, 1, FImpl->Image.format());
    FImpl->Image.setDotsPerMeterX(plain.dotsPerMeterX());
    FImpl->Image.setDotsPerMeterY(plain.dotsPerMeterY());
    Changed();
}

std::string BitmapToStreamBytes(const TBitmap* Picture) {
    if (!Picture || Picture->Empty()) return std::string();
    const std::string name = "TBitmap", data = Picture->SaveToBytes();
    std::string out;
    auto length = [&](std::size_t N) {
        for (int i = 0; i < 4; ++i)
            out += char(uint8_t(N >> (8 * i)));
    };
    length(name.size());
    out += name;
    length(data.size());
    out += data;
    return out;
}

std::unique_ptr<TBitmap> BitmapFromStreamBytes(std::string_view Bytes) {
    if (Bytes.empty()) return nullptr;
    auto length = [&](std::size_t& N) {
        if (Bytes.size() < 4) throw EReadError("A damaged picture");
        N = 0;
        for (int i = 0; i < 4; ++i)
            N |= std::size_t(uint8_t(Bytes[std::size_t(i)])) << (8 * i);
        Bytes.remove_prefix(4);
        if (N > Bytes.size()) throw EReadError("A damaged picture");
    };
    std::size_t n;
    length(n);
    const std::string_view name = Bytes.substr(0, n);
    Bytes.remove_prefix(n);
    length(n);
    if (n != Bytes.size()) throw EReadError("A damaged picture");
    if (name != "TBitmap") return nullptr;
    auto picture = std::make_unique<TBitmap>();
    try {
        picture->LoadFromBytes(Bytes);
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
    return picture->Empty() ? nullptr : std::move(picture);
}

void* TBitmap::Image() const {
    // The caller may paint on it with a painter of its own.
    FImpl->EndRun();
    return &FImpl->Image;
}

uint32_t* TBitmap::ScanLine(int Y) {
    if (Y < 0 || Y >= Height()) return nullptr;
    FImpl->EndRun();
    FImpl->Widen();
    return reinterpret_cast<uint32_t*>(FImpl->Image.scanLine(Y));
}

void TBitmap::CopyRow(int Y, uint32_t* Out) const {
    const QImage& image = FImpl->Image;
    if (Y < 0 || Y >= image.height()) return;
    FImpl->EndRun();
    if (image.depth() == 32) {
        std::memcpy(Out, image.constScanLine(Y), std::size_t(image.width()) * sizeof(uint32_t));
        return;
    }
    // One row widened: the picture keeps its own depth.
    const QImage row = image.copy(0, Y, image.width(), 1)
                           .convertToFormat(FImpl->Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::memcpy(Out, row.constScanLine(0), std::size_t(image.width()) * sizeof(uint32_t));
}

int64_t TBitmap::MemoryBytes() const {
    return int64_t(FImpl->Image.sizeInBytes());
}

void TBitmap::TakeImage(void* Image, bool Alpha) {
    FImpl->EndRun();
    FImpl->Canvas.reset();
    FImpl->Alpha = Alpha;
    FImpl->Image = std::move(*static_cast<QImage*>(Image));
    Changed();
}
