// The reader of BMP files and of bitmaps without a file header:
// uncompressed bitmaps of 1, 4, 8, 16, 24 and 32 bits per pixel, with
// palettes and bit-field masks, into 24-bit pixels; everything malformed,
// compressed or oversized is refused.
#include <cstring>

#include "richtext/engine/items/RVGraphic.h"

namespace {

// Turns the bytes of a BMP into a 24-bit image, or throws. RVReadDib puts a 14-byte file header in
// front of a bitmap that lacks one and passes the result to RVReadBmp, so both entries share the
// same checks. RVReadBmp goes through header, dimensions, format, masks, palette and pixel extent
// in that order, because each step relies on sizes the earlier ones have established. The image is
// allocated only after its rows are known to fit in the data. A failed check leaves through
// Refuse, so no partly filled image is returned.
[[noreturn]] void Refuse(const char* Why) {
    throw EInvalidGraphic(AnsiString("Invalid bitmap: ") + Why);
}

uint32_t LE16(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8;
}

uint32_t LE32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// One channel of a bit-field mask: where it starts and how many bits it has.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    // Finds the run of ones by shifting: 0x03E0 gives Shift 5 and Bits 5. A zero mask must return
    // first, since the search for its lowest set bit would not end.
    explicit TChannel(uint32_t AMask) : Mask(AMask) {
        if (!Mask) return;
        while (!((Mask >> Shift) & 1))
            ++Shift;
        // The bound of 32 comes before the shift because shifting a 32-bit value by 32 is
        // undefined.
        while (Shift + Bits < 32 && ((Mask >> (Shift + Bits)) & 1))
            ++Bits;
    }
    // Scales the channel linearly to 0..255, rounding down: with 5 bits, 31 becomes 255 and 16
    // becomes 16 * 255 / 31 = 131. The product is 64-bit because a wide channel times 255
    // overflows 32 bits.
    uint8_t Of(uint32_t Value) const {
        if (!Bits) return 0;
        uint32_t v = (Value & Mask) >> Shift;
        uint32_t max = Bits >= 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
        return uint8_t(uint64_t(v) * 255 / max);
    }
};

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

} // namespace

std::unique_ptr<TRVBitmapImage> RVReadBmp(const uint8_t* Data, std::size_t Size) {
    constexpr std::size_t FileHeader = 14;
    // The 4 bytes beyond the file header hold the information header's size, which is read before
    // the rest of that header is checked.
    if (!Data || Size < FileHeader + 4 || Data[0] != 'B' || Data[1] != 'M') Refuse("no BMP header");
    uint32_t bitsOffset = LE32(Data + 10);
    const uint8_t* info = Data + FileHeader;
    uint32_t infoSize = LE32(info);
    // The information headers of the Windows versions that have them; the
    // old 12-byte header is not written by anything current.
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        Refuse("unknown information header");
    if (Size < FileHeader + infoSize) Refuse("truncated header");
    // Both sides are signed in the file. Holding them in 64 bits lets the most negative height be
    // negated below without overflow.
    int64_t width = int32_t(LE32(info + 4));
    int64_t height = int32_t(LE32(info + 8));
    uint32_t planes = LE16(info + 12), bitCount = LE16(info + 14);
    uint32_t compression = LE32(info + 16);
    uint32_t colorsUsed = LE32(info + 32);
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0) Refuse("empty picture");
    if (width > RVMaxPictureSide || height > RVMaxPictureSide || width * height > RVMaxPicturePixels)
        Refuse("picture too large");
    if (planes != 1) Refuse("bad plane count");
    bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (!paletted && bitCount != 16 && bitCount != 24 && bitCount != 32) Refuse("unsupported bit count");
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32)))
        Refuse("unsupported compression");

    // Masks: after a 40-byte header they follow it; larger headers hold them.
    std::size_t afterInfo = FileHeader + infoSize;
    uint32_t masks[3] = {0, 0, 0};
    if (compression == BI_BITFIELDS) {
        // Offset 40 suits both layouts: it is the first byte after a 40-byte header and lies
        // inside the larger ones. Only the first case needs a further length check and moves
        // afterInfo.
        const uint8_t* m = info + 40;
        if (infoSize == 40) {
            if (Size < afterInfo + 12) Refuse("truncated masks");
            afterInfo += 12;
        }
        for (int i = 0; i < 3; ++i)
            masks[i] = LE32(m + 4 * i);
    } else if (bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bitCount == 32) {
        // The top byte of a 32-bit pixel belongs to no mask here and is dropped.
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }

    // Zeroed, so a pixel whose index lies beyond a short palette comes out black.
    uint8_t palette[256][3] = {};
    if (paletted) {
        uint32_t maxColors = 1u << bitCount;
        uint32_t count = colorsUsed ? colorsUsed : maxColors;
        // Keeps the copy below inside the 256 entries and bounds count before it is multiplied.
        if (count > maxColors) Refuse("bad palette size");
        if (Size < afterInfo || (Size - afterInfo) / 4 < count) Refuse("truncated palette");
        // Entries take 4 bytes, of which the first 3 are kept, already in the byte order of the
        // image's pixels.
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(palette[i], Data + afterInfo + 4 * i, 3);
        afterInfo += 4 * std::size_t(count);
    }

    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, 32 bytes. A width of at least 1 makes this nonzero, which the division below needs.
    uint64_t rowBytes = ((uint64_t(width) * bitCount + 31) / 32) * 4;
    // A gap between palette and pixels is accepted, an overlap is not. Dividing the remaining
    // bytes by the row size avoids a product of untested numbers.
    if (bitsOffset < afterInfo || bitsOffset > Size || (Size - bitsOffset) / rowBytes < uint64_t(height))
        Refuse("truncated pixels");

    auto image = std::make_unique<TRVBitmapImage>(int(width), int(height));
    TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* src = Data + bitsOffset + std::size_t(row) * rowBytes;
        // A positive height means the file starts with the bottom row: of 3 rows, file row 0 goes
        // to y 2.
        int y = topDown ? int(row) : int(height - 1 - row);
        uint8_t* dest = image->ScanLine(y);
        switch (bitCount) {
        case 24:
            std::memcpy(dest, src, std::size_t(width) * 3);
            break;
        case 32:
        case 16:
            for (int64_t x = 0; x < width; ++x) {
                uint32_t v = bitCount == 32 ? LE32(src + 4 * x) : LE16(src + 2 * x);
                dest[3 * x] = blue.Of(v);
                dest[3 * x + 1] = green.Of(v);
                dest[3 * x + 2] = red.Of(v);
            }
            break;
        default: {
            int perByte = 8 / int(bitCount);
            uint32_t mask = (1u << bitCount) - 1;
            for (int64_t x = 0; x < width; ++x) {
                uint8_t byte = src[x / perByte];
                // The leftmost pixel sits in the highest bits. At 4 bits, x 0 shifts by 4 and x 1
                // by 0; at 1 bit, x 9 reads byte 1 with shift 6.
                int shift = 8 - int(bitCount) * int(x % perByte + 1);
                std::memcpy(dest + 3 * x, palette[(byte >> shift) & mask], 3);
            }
            break;
        }
        }
    }
    return image;
}

std::unique_ptr<TRVBitmapImage> RVReadDib(const uint8_t* Data, std::size_t Size) {
    constexpr std::size_t FileHeader = 14;
    if (!Data || Size < 16) Refuse("no bitmap header");
    // The pixels follow the header, the masks a 40-byte header has after it
    // and the palette, as the header itself counts them.
    uint64_t infoSize = LE32(Data), bitCount = LE16(Data + 14);
    // A field that the data is too short to hold counts as zero; RVReadBmp then refuses the
    // truncated header.
    uint64_t compression = Size >= 20 ? LE32(Data + 16) : 0, colorsUsed = Size >= 36 ? LE32(Data + 32) : 0;
    // Up to 8 bits a count of zero means a full palette; above that, only colours the header
    // counts are skipped. An 8-bit bitmap with a 40-byte header and no count has its pixels at 14
    // + 40 + 4 * 256 = 1078.
    uint64_t palette = bitCount <= 8 ? (colorsUsed ? colorsUsed : uint64_t(1) << bitCount) : colorsUsed;
    uint64_t masks = compression == BI_BITFIELDS && infoSize == 40 ? 12 : 0;
    uint64_t offset = FileHeader + infoSize + masks + 4 * palette;
    // Also guarantees that the file size and the offset fit the 4-byte fields written below.
    if (Size > 0xFFFFFFFFu - FileHeader || offset > FileHeader + Size) Refuse("truncated bitmap");
    std::vector<uint8_t> file(FileHeader + Size);
    file[0] = 'B';
    file[1] = 'M';
    // Both fields are stored lowest byte first, as LE32 reads them back.
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = uint8_t(file.size() >> (8 * i));
        file[10 + i] = uint8_t(offset >> (8 * i));
    }
    std::memcpy(file.data() + FileHeader, Data, Size);
    return RVReadBmp(file.data(), file.size());
}
