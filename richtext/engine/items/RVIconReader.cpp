// Icons: the reader that picks an icon file's largest image and decodes it
// through the bitmap or the PNG reader, and the icon picture kept as its
// file.
#include <cstring>

#include "platform/canvas/PngCodec.h"
#include "richtext/engine/items/RVGraphic.h"

namespace {

[[noreturn]] void RefuseIcon(const char* Why) {
    throw EInvalidGraphic(AnsiString("Invalid icon: ") + Why);
}

uint32_t IconLE16(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8;
}

uint32_t IconLE32(const uint8_t* P) {
    return IconLE16(P) | IconLE16(P + 2) << 16;
}

constexpr std::size_t DirSize = 6, EntrySize = 16, InfoSize = 40;

} // namespace

std::unique_ptr<TRVBitmapImage> RVReadIcon(const uint8_t* Data, std::size_t Size) {
    if (!Data || Size < DirSize) RefuseIcon("no icon header");
    if (IconLE16(Data) != 0 || IconLE16(Data + 2) != 1) RefuseIcon("not an icon");
    std::size_t count = IconLE16(Data + 4);
    if (count == 0 || count > (Size - DirSize) / EntrySize) RefuseIcon("truncated directory");
    // The largest image, and of equal sizes the deepest; 0 stands for 256.
    const uint8_t* best = nullptr;
    uint64_t bestArea = 0, bestDepth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* e = Data + DirSize + i * EntrySize;
        uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256, depth = IconLE16(e + 6);
        if (!best || w * h > bestArea || (w * h == bestArea && depth > bestDepth)) {
            best = e;
            bestArea = w * h;
            bestDepth = depth;
        }
    }
    uint64_t length = IconLE32(best + 8), offset = IconLE32(best + 12);
    if (offset > Size || length > Size - offset) RefuseIcon("image outside the file");
    const uint8_t* image = Data + offset;
    // Large icons keep their image as a PNG file; what it leaves out shows
    // white, as what the mask of the others leaves out.
    if (IsPngData(image, std::size_t(length)))
        return RVReadPng(image, std::size_t(length))->ToBitmapOn(clWhite);
    if (length < InfoSize || IconLE32(image) < InfoSize || IconLE32(image) > length)
        RefuseIcon("no bitmap header");
    // The header counts the colour rows and the mask rows together.
    auto doubled = int32_t(IconLE32(image + 8));
    if (doubled <= 0 || doubled % 2) RefuseIcon("bad height");
    std::vector<uint8_t> dib(image, image + length);
    uint32_t height = uint32_t(doubled / 2);
    for (int i = 0; i < 4; ++i)
        dib[8 + std::size_t(i)] = uint8_t(height >> (8 * i));
    std::unique_ptr<TRVBitmapImage> pixels = RVReadDib(dib.data(), dib.size());
    // The mask follows the colour rows, bottom row first; a set bit leaves
    // the pixel out.
    uint64_t infoSize = IconLE32(image), bitCount = IconLE16(image + 14), colorsUsed = IconLE32(image + 32);
    uint64_t palette = bitCount <= 8 ? (colorsUsed ? colorsUsed : uint64_t(1) << bitCount) : colorsUsed;
    uint64_t width = uint64_t(pixels->Width());
    uint64_t colourRow = ((width * bitCount + 31) / 32) * 4, maskRow = ((width + 31) / 32) * 4;
    uint64_t maskStart = infoSize + 4 * palette + colourRow * height;
    if (maskStart <= length && maskRow * height <= length - maskStart)
        for (uint32_t row = 0; row < height; ++row) {
            const uint8_t* bits = image + maskStart + maskRow * row;
            int y = pixels->Height() - 1 - int(row);
            for (uint64_t x = 0; x < width; ++x)
                if (bits[x / 8] & (0x80 >> (x % 8))) pixels->SetPixel(int(x), y, clWhite);
        }
    return pixels;
}

void TRVIconImage::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TRVIconImage*>(Source)) {
        if (src == this) return;
        FData = src->FData;
        FPixels = src->FPixels;
        ShareCanvasWith(*src);
        return;
    }
    TRVGraphic::Assign(Source);
}

const std::vector<uint8_t>& TRVIconImage::Data() const {
    static const std::vector<uint8_t> none;
    return FData ? *FData : none;
}

void TRVIconImage::SaveToStream(TStream& Stream) const {
    Stream.WriteBuffer(Data().data(), int64_t(Data().size()));
}

void TRVIconImage::LoadFromBytes(const uint8_t* Data, std::size_t Size) {
    std::shared_ptr<const TRVBitmapImage> pixels = RVReadIcon(Data, Size);
    FData = std::make_shared<const std::vector<uint8_t>>(Data, Data + Size);
    FPixels = std::move(pixels);
    PictureChanged();
}

bool TRVIconImage::CanvasKey(TPictureKey& Key, std::shared_ptr<const void>& Owner, int64_t& Cost) const {
    if (!FData || !FPixels) return false;
    Key = TPictureKey{0x49434F4E, 0, *FData, {}};
    Owner = FData;
    Cost = 4 * int64_t(FPixels->Width()) * FPixels->Height();
    return true;
}

std::unique_ptr<TRVGraphic> TRVIconImage::Clone() const {
    auto copy = std::make_unique<TRVIconImage>();
    copy->Assign(const_cast<TRVIconImage*>(this));
    return copy;
}

std::unique_ptr<TRVBitmapImage> TRVIconImage::ToBitmap() const {
    auto pixels = std::make_unique<TRVBitmapImage>();
    if (FPixels) pixels->Assign(const_cast<TRVBitmapImage*>(FPixels.get()));
    return pixels;
}
