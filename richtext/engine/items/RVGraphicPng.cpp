// PNG pictures: the reader within the size limits, the picture kept as its
// file, its pixels on a background or with their opacity for drawing, and
// a bitmap written as PNG.
#include <atomic>

#include "platform/canvas/PngCodec.h"
#include "richtext/engine/items/RVGraphic.h"

namespace {

std::atomic<uint64_t> CompressionCount{0};

// The store's key of a PNG picture's bitmap.
constexpr uint32_t PngKind = 0x504E4720;

const std::vector<uint8_t>& NoPngBytes() {
    static const std::vector<uint8_t> none;
    return none;
}

// Opaque pictures draw as any bitmap, and print without a mask.
std::unique_ptr<TBitmap> DecodePng(const uint8_t* Data, std::size_t Size) {
    return ReadPngBitmap(Data, Size, RVMaxPictureSide, RVMaxPicturePixels);
}

// One channel of Pixel over Back's, by the pixel's opacity.
uint8_t Blend(uint32_t Pixel, int Shift, int Back) {
    const uint32_t alpha = Pixel >> 24, value = (Pixel >> Shift) & 0xFF;
    return uint8_t((value * alpha + uint32_t(Back) * (255 - alpha) + 127) / 255);
}

} // namespace

std::unique_ptr<TRVPngImage> RVReadPng(const uint8_t* Data, std::size_t Size) {
    auto png = std::make_unique<TRVPngImage>();
    png->LoadFromBytes(Data, Size);
    return png;
}

const std::vector<uint8_t>& TRVPngImage::Data() const {
    return FData ? *FData : NoPngBytes();
}

void TRVPngImage::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TRVPngImage*>(Source)) {
        if (src == this) return;
        FData = src->FData;
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        FTranslucent = src->FTranslucent;
        ShareCanvasWith(*src);
        return;
    }
    if (auto* graphic = dynamic_cast<TRVGraphic*>(Source)) {
        CompressFrom(*graphic->ToBitmap());
        return;
    }
    TRVGraphic::Assign(Source);
}

void TRVPngImage::SaveToStream(TStream& Stream) const {
    Stream.WriteBuffer(Data().data(), int64_t(Data().size()));
}

void TRVPngImage::LoadFromBytes(const uint8_t* Data, std::size_t Size) {
    // The pixels decoded here are drawn: a picture read and shown is
    // decoded once, and so is one whose bytes repeat a picture's held.
    auto data = std::make_shared<const std::vector<uint8_t>>(Data, Data + Size);
    TPictureStore::THold place = ReadPlace(TPictureKey{PngKind, 0, *data, {}}, data, [&] {
        return std::shared_ptr<TBitmap>(DecodePng(data->data(), data->size()));
    });
    const std::shared_ptr<TBitmap> canvas = place->Made<TBitmap>();
    FData = std::move(data);
    FWidth = canvas->Width();
    FHeight = canvas->Height();
    FTranslucent = canvas->AlphaChannel();
    PictureChanged();
    KeepReadPlace(std::move(place));
}

std::unique_ptr<TRVGraphic> TRVPngImage::Clone() const {
    auto copy = std::make_unique<TRVPngImage>();
    copy->Assign(const_cast<TRVPngImage*>(this));
    return copy;
}

std::unique_ptr<TRVBitmapImage> TRVPngImage::ToBitmapOn(TColor Back) const {
    auto bitmap = std::make_unique<TRVBitmapImage>();
    if (Data().empty()) return bitmap;
    // The bitmap it is drawn through holds its pixels, opacity and all:
    // taken from there, the picture is not decoded again, and read a row at
    // a time, it keeps its own depth.
    const std::shared_ptr<TBitmap> pixels = CanvasBitmap();
    if (!pixels) throw EInvalidGraphic("Invalid PNG: the picture cannot be decoded");
    bitmap->SetSize(pixels->Width(), pixels->Height());
    const TColor back = ColorToRGB(Back == clNone ? clWhite : Back);
    std::vector<uint32_t> row(std::size_t(pixels->Width()));
    for (int y = 0; y < pixels->Height(); ++y) {
        pixels->CopyRow(y, row.data());
        const uint32_t* p = row.data();
        uint8_t* dest = bitmap->ScanLine(y);
        for (int x = 0; x < pixels->Width(); ++x, dest += 3) {
            dest[0] = Blend(p[x], 0, GetBValue(back));
            dest[1] = Blend(p[x], 8, GetGValue(back));
            dest[2] = Blend(p[x], 16, GetRValue(back));
        }
    }
    return bitmap;
}

std::unique_ptr<TBitmap> TRVPngImage::MakeCanvasBitmap() const {
    return DecodePng(Data().data(), Data().size());
}

bool TRVPngImage::CanvasKey(TPictureKey& Key, std::shared_ptr<const void>& Owner, int64_t& Cost) const {
    if (!FData) return false;
    Key = TPictureKey{PngKind, 0, *FData, {}};
    Owner = FData;
    Cost = PngKeptBytes(FData->data(), FData->size());
    return true;
}

uint64_t TRVPngImage::Compressions() {
    return CompressionCount.load(std::memory_order_relaxed);
}

void TRVPngImage::CompressFrom(const TRVBitmapImage& Bitmap) {
    if (Bitmap.Empty()) throw EInvalidGraphic("Cannot compress an empty picture");
    CompressionCount.fetch_add(1, std::memory_order_relaxed);
    TPngPixels pixels;
    pixels.Width = Bitmap.Width();
    pixels.Height = Bitmap.Height();
    pixels.Pixels.resize(std::size_t(pixels.Width) * std::size_t(pixels.Height));
    for (int y = 0; y < pixels.Height; ++y) {
        const uint8_t* p = Bitmap.ScanLine(y);
        uint32_t* out = pixels.Pixels.data() + std::size_t(y) * std::size_t(pixels.Width);
        for (int x = 0; x < pixels.Width; ++x, p += 3)
            out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
    }
    FData = std::make_shared<const std::vector<uint8_t>>(WritePng(pixels));
    FWidth = pixels.Width;
    FHeight = pixels.Height;
    FTranslucent = false;
    PictureChanged();
}
