// Small pictures of other programs' formats that several test programs and
// benchmarks read, write and draw: a PNG with clear pixels, grey PNGs (a
// large one of one bit a pixel in a small file), Windows and enhanced
// metafiles of one red rectangle, and metafiles of one bitmap, compressed
// or as its rows.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/canvas/PngCodec.h"

namespace picture_samples {

inline void Put(std::string& S, uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i)
        S += char(V >> (8 * i));
}

inline std::string HexOf(const std::string& Bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : Bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// 4 x 2: the left half opaque red, the right half blue at half opacity.
inline std::string HalfClearPng() {
    TPngPixels pixels;
    pixels.Width = 4, pixels.Height = 2;
    for (int i = 0; i < 8; ++i)
        pixels.Pixels.push_back(i % 4 < 2 ? 0xFFFF0000u : 0x800000FFu);
    pixels.Translucent = true;
    const std::vector<uint8_t> file = WritePng(pixels);
    return std::string(file.begin(), file.end());
}

// A grey PNG of Width x Height pixels of BitDepth bits, each row's bytes
// from Row; its file at least Bytes long (a comment fills it), as a
// metafile's bitmap must hold a byte for every 1024 pixels or so.
inline std::string GreyPng(uint32_t Width, uint32_t Height, int BitDepth,
                           const std::function<std::string(uint32_t Y)>& Row, std::size_t Bytes = 0) {
    auto be32 = [](std::string& S, uint32_t V) {
        for (int shift = 24; shift >= 0; shift -= 8)
            S += char(V >> shift);
    };
    auto chunk = [&be32](const std::string& Type, const std::string& Data) {
        std::string c;
        be32(c, uint32_t(Data.size()));
        const std::string body = Type + Data;
        c += body;
        be32(c, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
        return c;
    };
    std::string rows;
    for (uint32_t y = 0; y < Height; ++y)
        rows += '\0' + Row(y);
    uLongf size = compressBound(uLong(rows.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
              uLong(rows.size()), 9);
    packed.resize(size);
    std::string header;
    be32(header, Width), be32(header, Height);
    header += char(BitDepth);
    header += std::string("\0\0\0\0", 4);
    std::string file = "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) + chunk("IDAT", packed);
    // The comment's chunk around its text, and the end's chunk.
    constexpr std::size_t Frame = 12 + 8, End = 12;
    if (file.size() + Frame + End < Bytes)
        file +=
            chunk("tEXt", std::string("Comment\0", 8) + std::string(Bytes - file.size() - Frame - End, ' '));
    return file + chunk("IEND", "");
}

// Width x Height pixels of one bit, the upper half black and the lower
// white; its file at least Bytes long.
inline std::string OneBitPng(uint32_t Width, uint32_t Height, std::size_t Bytes = 0) {
    return GreyPng(
        Width, Height, 1,
        [&](uint32_t Y) { return std::string((Width + 7) / 8, Y < Height / 2 ? '\0' : '\xFF'); }, Bytes);
}

inline std::string WmfRecord(uint16_t Function, std::initializer_list<uint16_t> Words) {
    std::string r;
    Put(r, uint32_t(3 + Words.size()), 4);
    Put(r, Function, 2);
    for (uint16_t w : Words)
        Put(r, w, 2);
    return r;
}

// A 2 x 2 bitmap of green pixels without its file header.
inline std::string GreenDib() {
    std::string dib;
    for (uint32_t v : {40u, 2u, 2u})
        Put(dib, v, 4);
    Put(dib, 1, 2), Put(dib, 24, 2);
    dib += std::string(24, '\0');
    for (int row = 0; row < 2; ++row)
        dib += std::string("\x00\xFF\x00\x00\xFF\x00\x00\x00", 8);
    return dib;
}

// A Windows metafile's header and Records (the end record added), as
// documents embed it.
inline std::string WmfBody(const std::string& Records) {
    const std::string body = Records + WmfRecord(0, {});
    std::string header;
    Put(header, 1, 2), Put(header, 9, 2), Put(header, 0x300, 2);
    Put(header, uint32_t(9 + body.size() / 2), 4);
    Put(header, 2, 2), Put(header, 32, 4), Put(header, 0, 2);
    return header + body;
}

// Its window 1440 x 720, the left half red, without a pen.
inline std::string HalfRedWmfBody() {
    return WmfBody(WmfRecord(0x020B, {0, 0}) + WmfRecord(0x020C, {720, 1440}) +
                   WmfRecord(0x02FC, {0, 0x00FF, 0, 0}) + WmfRecord(0x02FA, {5, 0, 0, 0, 0}) +
                   WmfRecord(0x012D, {0}) + WmfRecord(0x012D, {1}) + WmfRecord(0x041B, {720, 720, 0, 0}));
}

inline std::string Placeable(const std::string& Body, uint16_t Width, uint16_t Height);

// The same behind its placeable header: one inch by half an inch.
inline std::string HalfRedWmf() {
    return Placeable(HalfRedWmfBody(), 1440, 720);
}

// Placeable: Body behind the header of a Box of 1440 units an inch.
inline std::string Placeable(const std::string& Body, uint16_t Width, uint16_t Height) {
    std::string file;
    Put(file, 0x9AC6CDD7, 4);
    Put(file, 0, 2);
    for (uint16_t v : {uint16_t(0), uint16_t(0), Width, Height, uint16_t(1440)})
        Put(file, v, 2);
    Put(file, 0, 4);
    uint16_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2)
        sum ^= uint16_t(uint8_t(file[i]) | uint8_t(file[i + 1]) << 8);
    Put(file, sum, 2);
    return file + Body;
}

// Two inches by one: a red rectangle on the left and the Cyrillic word
// "Метафайл" in Arial (its bytes in code page 1251) on the right.
inline std::string LabelledWmf() {
    std::string font = WmfRecord(0x02FB, {uint16_t(-200), 0, 0, 0, 400});
    font += std::string("\x00\x00\x00\xCC\x00\x00\x00\x00", 8) + std::string("Arial\0\0\0", 8);
    font[0] = char(font.size() / 2);
    std::string text = WmfRecord(0x0521, {8});
    text += "\xCC\xE5\xF2\xE0\xF4\xE0\xE9\xEB";
    Put(text, 300, 2), Put(text, 1500, 2);
    text[0] = char(text.size() / 2);
    return Placeable(WmfBody(WmfRecord(0x020B, {0, 0}) + WmfRecord(0x020C, {1440, 2880}) +
                             WmfRecord(0x02FC, {0, 0x00FF, 0, 0}) + WmfRecord(0x02FA, {5, 0, 0, 0, 0}) +
                             font + WmfRecord(0x012D, {0}) + WmfRecord(0x012D, {1}) + WmfRecord(0x012D, {2}) +
                             WmfRecord(0x0102, {1}) + WmfRecord(0x041B, {1200, 1200, 200, 200}) + text),
                     2880, 1440);
}

// A bitmap stretched over the picture and records that draw nothing.
inline std::string OneBitmapWmfBody() {
    std::string stretch = WmfRecord(0x0f43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 720, 1440, 0, 0}) + GreenDib();
    stretch[0] = char(stretch.size() / 2);
    return WmfBody(WmfRecord(0x020B, {0, 0}) + WmfRecord(0x020C, {720, 1440}) + WmfRecord(0x001E, {}) +
                   stretch + WmfRecord(0x0127, {0xFFFF}));
}

inline std::string EmfRecord(uint32_t Type, std::initializer_list<uint32_t> Values) {
    std::string r;
    Put(r, Type, 4);
    Put(r, uint32_t(8 + 4 * Values.size()), 4);
    for (uint32_t v : Values)
        Put(r, v, 4);
    return r;
}

// An enhanced metafile of one inch by half an inch (a reference device
// of 10 pixels a millimetre) of Count Records.
inline std::string EmfOf(const std::string& Records, uint32_t Count) {
    const std::string body = Records + EmfRecord(14, {0, 16, 20});
    std::string h;
    Put(h, 1, 4), Put(h, 88, 4);
    for (uint32_t v : {0u, 0u, 253u, 126u, 0u, 0u, 2540u, 1270u})
        Put(h, v, 4);
    Put(h, 0x464D4520, 4), Put(h, 0x10000, 4), Put(h, uint32_t(88 + body.size()), 4), Put(h, Count + 2, 4);
    Put(h, 2, 2), Put(h, 0, 2), Put(h, 0, 4), Put(h, 0, 4), Put(h, 0, 4);
    for (uint32_t v : {1000u, 1000u, 100u, 100u})
        Put(h, v, 4);
    return h + body;
}

// Its left half red.
inline std::string HalfRedEmf() {
    return EmfOf(EmfRecord(39, {1, 0, 0x0000FF, 0}) + EmfRecord(37, {1}) + EmfRecord(37, {0x80000008}) +
                     EmfRecord(43, {0, 0, 127, 127}),
                 4);
}

// A record of 120 bytes that stretches a 24-bit bitmap of Width x Height
// pixels over the whole of EmfOf's picture and holds none of its pixels.
inline std::string EmptyBitmapRecord(uint32_t Width, uint32_t Height) {
    std::string r =
        EmfRecord(81, {0, 0, 253, 126, 0, 0, 0, 0, Width, Height, 80, 40, 120, 0, 0, 0x00CC0020, 254, 127});
    for (uint32_t v : {40u, Width, Height})
        Put(r, v, 4);
    Put(r, 1, 2), Put(r, 24, 2);
    for (int i = 0; i < 6; ++i)
        Put(r, 0, 4);
    std::string size;
    Put(size, uint32_t(r.size()), 4);
    return r.replace(4, 4, size);
}

// A record that stretches Png, whose header says Width x Height, over the
// whole of a picture Right x Bottom device units large, EmfOf's by default.
inline std::string PngBitmapRecord(const std::string& Png, uint32_t Width, uint32_t Height,
                                   uint32_t Right = 254, uint32_t Bottom = 127) {
    std::string r = EmfRecord(81, {0, 0, Right - 1, Bottom - 1, 0, 0, 0, 0, Width, Height, 80, 40, 120,
                                   uint32_t(Png.size()), 0, 0x00CC0020, Right, Bottom});
    for (uint32_t v : {40u, Width, Height})
        Put(r, v, 4);
    Put(r, 1, 2), Put(r, 0, 2), Put(r, 5, 4), Put(r, uint32_t(Png.size()), 4);
    for (int i = 0; i < 4; ++i)
        Put(r, 0, 4);
    r += Png + std::string((4 - Png.size() % 4) % 4, '\0');
    std::string size;
    Put(size, uint32_t(r.size()), 4);
    return r.replace(4, 4, size);
}

// A record that stretches a bitmap of Width x Height pixels of BitCount
// bits, uncompressed, over the whole of EmfOf's picture: the rows Bits, a
// bitmap of one bit or eight with the colours of Palette (each 0x00RRGGBB).
inline std::string DibBitmapRecord(uint32_t Width, uint32_t Height, uint16_t BitCount,
                                   const std::string& Bits, std::initializer_list<uint32_t> Palette = {}) {
    const uint32_t info = uint32_t(40 + 4 * Palette.size());
    std::string r = EmfRecord(81, {0, 0, 253, 126, 0, 0, 0, 0, Width, Height, 80, info, 80 + info,
                                   uint32_t(Bits.size()), 0, 0x00CC0020, 254, 127});
    for (uint32_t v : {40u, Width, Height})
        Put(r, v, 4);
    Put(r, 1, 2), Put(r, BitCount, 2), Put(r, 0, 4), Put(r, uint32_t(Bits.size()), 4);
    Put(r, 0, 4), Put(r, 0, 4), Put(r, uint32_t(Palette.size()), 4), Put(r, 0, 4);
    for (uint32_t colour : Palette)
        Put(r, colour, 4);
    r += Bits + std::string((4 - Bits.size() % 4) % 4, '\0');
    std::string size;
    Put(size, uint32_t(r.size()), 4);
    return r.replace(4, 4, size);
}

} // namespace picture_samples
