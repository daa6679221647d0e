// Pictures: bitmaps written and read at every depth, icons, the class-name factory, and damaged files
// refused.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/text/RVClasses.h"

namespace {

// Returns the picture exactly as SaveToStream writes it. A std::string holds its length, so
// EXPECT_EQ on two results compares zero bytes and total size as well, which a C string comparison
// would not.
std::string Bytes(TRVGraphic& Graphic) {
    TRVMemoryStream stream;
    Graphic.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

std::vector<uint8_t> AsVector(const std::string& S) {
    return std::vector<uint8_t>(S.begin(), S.end());
}

// Writes V low byte first into bytes that must already exist, since the string is not grown: 0x28
// becomes 28 00 00 00. A call overwrites four bytes, so where a header has two 16-bit fields side
// by side one call sets both.
void Put32(std::string& S, std::size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        S[At + i] = char(V >> (8 * i));
}

// A BMP file of Width x Height with BitCount bits per pixel, the given
// palette (BGRA entries) and raw rows, bottom row first.
std::string MakeBmp(int Width, int Height, int BitCount, const std::string& Palette, const std::string& Rows,
                    uint32_t Compression = 0) {
    // 14 bytes of file header and 40 of info header, zeroed so that a field not set below reads as
    // 0. Rows are appended as given, so the caller has to pad each one to a multiple of four
    // bytes.
    std::string file(54, '\0');
    file[0] = 'B', file[1] = 'M';
    Put32(file, 2, uint32_t(54 + Palette.size() + Rows.size()));
    // The pixel offset counts the palette too: with two entries of four bytes the pixels start at
    // 54 + 8 = 62.
    Put32(file, 10, uint32_t(54 + Palette.size()));
    Put32(file, 14, 40);
    Put32(file, 18, uint32_t(Width));
    Put32(file, 22, uint32_t(Height));
    file[26] = 1;
    file[28] = char(BitCount);
    Put32(file, 30, Compression);
    // The colour count is derived from the palette's length, whatever the bytes mean. A caller
    // that passes something else in its place must reset this field afterwards.
    Put32(file, 46, uint32_t(Palette.size() / 4));
    return file + Palette + Rows;
}

TEST(RVBitmapImageTest, WritesBmpWithPaddedRowsBottomUp) {
    // The two pixels set sit in opposite corners, so swapped rows, columns or colour channels
    // would change the bytes. The four left alone are expected to be white, the colour a new
    // bitmap starts with.
    TRVBitmapImage bitmap(3, 2);
    bitmap.SetPixel(0, 0, RGB(255, 0, 0));
    bitmap.SetPixel(2, 1, RGB(0, 0, 255));
    // The pieces are built with explicit lengths because they contain zero bytes. A row is 3 * 3 =
    // 9 bytes padded to 12, so the pixels take 24 (0x18) and the file 54 + 24 = 78 (0x4E).
    std::string expected = std::string("BM") + std::string("\x4E\0\0\0", 4) + std::string(4, '\0') +
                           std::string("\x36\0\0\0", 4) + std::string("\x28\0\0\0", 4) +
                           std::string("\x03\0\0\0", 4) + std::string("\x02\0\0\0", 4) +
                           std::string("\x01\0\x18\0", 4) + std::string(4, '\0') +
                           std::string("\x18\0\0\0", 4) + std::string(16, '\0') +
                           // bottom row: white, white, blue; three bytes of padding
                           std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0\0", 12) +
                           // top row: red, white, white
                           std::string("\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0", 12);
    EXPECT_EQ(Bytes(bitmap), expected);
}

TEST(RVBitmapImageTest, ReadsEveryUncompressedDepth) {
    // Entries are blue, green, red and a spare byte, giving index 0 black, 1 white, 2 red and 3
    // blue. The paletted cases below pick their colours by these indices.
    const std::string palette = std::string("\0\0\0\0", 4) + std::string("\xFF\xFF\xFF\0", 4) +
                                std::string("\0\0\xFF\0", 4) + std::string("\xFF\0\0\0", 4);
    // Pixels are packed from the high bits down. 0xA0 is 1010 0000, so its first three bits give
    // indices 1, 0, 1; the bytes 23 10 give 2, 3, 1. The 16-bit value is 0x7C1F, with red and blue
    // at 31 and green at 0, and 31 must widen to 255 rather than to 248. In the 32-bit case the
    // fourth byte, 0xFF, must not affect the colour.
    struct Case {
        const char* Name;
        std::string File;
        std::vector<TColor> Top; // the top row, left to right
    } cases[] = {
        {"1 bit",
         MakeBmp(3, 1, 1, palette.substr(0, 8), std::string("\xA0\0\0\0", 4)),
         {clWhite, clBlack, clWhite}},
        {"4 bits", MakeBmp(3, 1, 4, palette, std::string("\x23\x10\0\0", 4)), {clRed, clBlue, clWhite}},
        {"8 bits", MakeBmp(2, 1, 8, palette, std::string("\x02\x03\0\0", 4)), {clRed, clBlue}},
        {"24 bits", MakeBmp(1, 1, 24, "", std::string("\x10\x20\x30\0", 4)), {RGB(0x30, 0x20, 0x10)}},
        {"32 bits", MakeBmp(1, 1, 32, "", std::string("\x10\x20\x30\xFF", 4)), {RGB(0x30, 0x20, 0x10)}},
        {"16 bits 5-5-5", MakeBmp(1, 1, 16, "", std::string("\x1F\x7C\0\0", 4)), {RGB(255, 0, 255)}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = AsVector(c.File);
        std::unique_ptr<TRVBitmapImage> bitmap = RVReadBmp(data.data(), data.size());
        // Stops the test on a wrong width, since the loop below would otherwise ask for pixels
        // outside the bitmap.
        ASSERT_EQ(bitmap->Width(), int(c.Top.size())) << c.Name;
        for (std::size_t x = 0; x < c.Top.size(); ++x)
            EXPECT_EQ(bitmap->Pixel(int(x), 0), c.Top[x]) << c.Name << " " << x;
    }
}

TEST(RVBitmapImageTest, ATopDownBitmapKeepsItsRowsInPlace) {
    std::string rows = std::string("\0\0\xFF\0", 4) + std::string("\xFF\0\0\0", 4); // red row, then blue
    std::string file = MakeBmp(1, 2, 24, "", rows);
    // A negative height marks the first stored row as the top one. The field holds -2 as
    // 0xFFFFFFFE, so the reader has to take it as signed and still arrive at two rows.
    Put32(file, 22, uint32_t(-2));
    std::vector<uint8_t> data = AsVector(file);
    std::unique_ptr<TRVBitmapImage> bitmap = RVReadBmp(data.data(), data.size());
    EXPECT_EQ(bitmap->Pixel(0, 0), clRed);
    EXPECT_EQ(bitmap->Pixel(0, 1), clBlue);
}

TEST(RVBitmapImageTest, ABitmapWithoutFileHeaderFindsItsPixelsAfterWhatItsHeaderCounts) {
    const std::string red32 = std::string("\0\0\xFF\0", 4);
    std::string masks(12, '\0');
    Put32(masks, 0, 0xFF0000), Put32(masks, 4, 0xFF00), Put32(masks, 8, 0xFF);
    // The three channel masks are passed as the palette because they stand in the same place,
    // right after the 40-byte header. MakeBmp then records 12 / 4 = 3 colours, which would move
    // the pixels another 12 bytes on.
    std::string bitfields = MakeBmp(1, 1, 32, masks, red32, 3);
    Put32(bitfields, 46, 0); // the masks are no palette
    struct Case {
        const char* Name;
        std::string File;
        TColor Pixel;
    } cases[] = {
        {"24 bits", MakeBmp(1, 1, 24, "", std::string("\x10\x20\x30\0", 4)), RGB(0x30, 0x20, 0x10)},
        {"8 bits, two colours used",
         MakeBmp(1, 1, 8, std::string("\0\0\0\0\0\0\xFF\0", 8), std::string("\1\0\0\0", 4)), clRed},
        {"32 bits, masks after the header", bitfields, clRed},
        {"24 bits with a colour table", MakeBmp(1, 1, 24, std::string(8, '\0'), std::string("\0\0\xFF\0", 4)),
         clRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Dropping the 14-byte file header also drops the pixel offset, so the reader must work it
        // out from the header size, masks and colour count. In the last case two unused colours
        // put the pixels at 40 + 8 = 48; reading at 40 would give black instead of red.
        std::vector<uint8_t> dib = AsVector(c.File.substr(14));
        std::unique_ptr<TRVBitmapImage> bitmap = RVReadDib(dib.data(), dib.size());
        ASSERT_EQ(bitmap->Width(), 1);
        EXPECT_EQ(bitmap->Pixel(0, 0), c.Pixel);
    }
    // A colour count beyond the block, a header cut short, nothing at all.
    std::string many = MakeBmp(1, 1, 24, "", red32).substr(14);
    // Offset 32 here is the colour count, 46 less the 14 bytes removed. At four bytes an entry
    // 0x40000000 makes exactly 2^32, which wraps to 0 in 32-bit arithmetic and would pass for an
    // empty table.
    Put32(many, 32, 0x40000000);
    for (const std::string& bad : {many, many.substr(0, 12), std::string()}) {
        std::vector<uint8_t> dib = AsVector(bad);
        EXPECT_THROW(RVReadDib(dib.data(), dib.size()), EInvalidGraphic);
    }
}

TEST(RVBitmapImageTest, SavedBitmapsReadBackAndOtherPicturesConvert) {
    TRVBitmapImage bitmap(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bitmap.SetPixel(x, y, RGB(x * 40, y * 80, 7));
    std::vector<uint8_t> data = AsVector(Bytes(bitmap));
    // No class name is given, so the reader has to recognise the format from the bytes alone; the
    // same call further down must produce a JPEG picture.
    std::unique_ptr<TRVGraphic> read = RVReadGraphic(data.data(), data.size());
    EXPECT_EQ(Bytes(*read), Bytes(bitmap));

    TRVJpegImage jpeg;
    jpeg.CompressFrom(bitmap, 100);
    std::vector<uint8_t> jpegData = jpeg.Data();
    std::unique_ptr<TRVGraphic> readJpeg = RVReadGraphic(jpegData.data(), jpegData.size());
    EXPECT_EQ(readJpeg->GraphicClassName(), "TJPEGImage");
    EXPECT_EQ(readJpeg->Width(), 5);
    EXPECT_EQ(readJpeg->Height(), 3);
    std::unique_ptr<TRVBitmapImage> pixels = readJpeg->ToBitmap();
    // Lossy, but close.
    TColor c = pixels->Pixel(4, 2);
    EXPECT_NEAR(GetRValue(c), 160, 12);
    EXPECT_NEAR(GetGValue(c), 160, 12);
}

TEST(RVBitmapImageTest, TheCanvasBitmapKeepsEveryPixelAndTransparency) {
    // An odd width, so the stored rows are padded.
    TRVBitmapImage bitmap(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bitmap.SetPixel(x, y, RGB(x * 50 + 1, y * 100 + 2, 255 - x * 7 - y));
    bitmap.Transparent = true;
    bitmap.TransparentMode = TTransparentMode::tmFixed;
    bitmap.TransparentColorValue = clRed;
    // Red and green differ by column and by row, so no two pixels are alike and a shifted row or
    // swapped channel shows. The transparent colour occurs in none of them, so it can't have been
    // picked up from a pixel.
    std::unique_ptr<TBitmap> canvasBitmap = bitmap.ToCanvasBitmap();
    ASSERT_EQ(canvasBitmap->Width(), 5);
    ASSERT_EQ(canvasBitmap->Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(canvasBitmap->Pixel(x, y), bitmap.Pixel(x, y)) << x << "," << y;
    EXPECT_TRUE(canvasBitmap->Transparent);
    EXPECT_EQ(canvasBitmap->TransparentColor(), clRed);

    TRVBitmapImage back;
    back.AssignFromCanvasBitmap(*canvasBitmap);
    EXPECT_EQ(Bytes(back), Bytes(bitmap));
}

TEST(RVGraphicSharingTest, CopiesShareTheirPixelsAndCanvasBitmapUntilOneChanges) {
    TRVBitmapImage bitmap(4, 3);
    bitmap.Fill(clRed);
    std::unique_ptr<TRVGraphic> copy = bitmap.Clone();
    auto& copied = static_cast<TRVBitmapImage&>(*copy);
    // Comparing addresses, not contents, is what proves sharing: two separate buffers with equal
    // pixels would fail here.
    EXPECT_EQ(copied.Bits().data(), bitmap.Bits().data()) << "one decoded picture";
    // Checked first because two null pointers would also compare equal in the next line.
    ASSERT_NE(bitmap.CanvasBitmap(), nullptr);
    EXPECT_EQ(copied.CanvasBitmap(), bitmap.CanvasBitmap()) << "converted for drawing once";

    // Changing either leaves the other as it was, pixels and drawing alike.
    copied.SetPixel(1, 1, clBlue);
    EXPECT_EQ(bitmap.Pixel(1, 1), clRed);
    EXPECT_EQ(bitmap.CanvasBitmap()->Pixel(1, 1), clRed);
    EXPECT_EQ(copied.CanvasBitmap()->Pixel(1, 1), clBlue);
    std::unique_ptr<TRVGraphic> second = bitmap.Clone();
    bitmap.ScanLine(0)[0] = 0;
    EXPECT_EQ(static_cast<TRVBitmapImage&>(*second).Pixel(0, 0), clRed);

    TRVJpegImage jpeg;
    jpeg.CompressFrom(bitmap, 90);
    std::unique_ptr<TRVGraphic> jpegCopy = jpeg.Clone();
    EXPECT_EQ(static_cast<TRVJpegImage&>(*jpegCopy).Data().data(), jpeg.Data().data());
    EXPECT_EQ(jpegCopy->CanvasBitmap(), jpeg.CanvasBitmap());
    // A separate copy of the bytes, not a reference, so that recompressing the clone into a buffer
    // still shared with the original would be noticed.
    const std::vector<uint8_t> before = jpeg.Data();
    static_cast<TRVJpegImage&>(*jpegCopy).CompressFrom(copied, 50);
    EXPECT_EQ(jpeg.Data(), before);
}

// A picture drawn again on the same or another device, at the same or
// another size, is converted once; a change of the picture, or of a copy
// sharing it, converts again only the one that changed, and each draws its
// own pixels.
TEST(RVGraphicSharingTest, APictureIsConvertedForDrawingOnceUntilItChanges) {
    // Draws into a new bitmap each time, so nothing can be left over from an earlier draw. At side
    // 4 the 4 x 4 picture is drawn at its own size and the pixel returned is the picture's own (1,
    // 1), the one the steps below change. Side must be at least 2.
    auto drawnAt = [](const TRVGraphic& Picture, int Side) {
        TBitmap target(Side, Side);
        Picture.StretchDraw(*target.Canvas(), {0, 0, Side, Side});
        return target.Pixel(1, 1);
    };
    // Prints the picture as a tiled background on an 8 x 8 page. The colour handed to Print is
    // white, so a red result shows that the picture itself was drawn.
    auto printBackground = [](const TRVGraphic& Picture) {
        TRVBackground back(false);
        back.AssignImage(&Picture);
        back.Style = bsTiled;
        TBitmap page(8, 8);
        back.Print(*page.Canvas(), {0, 0, 8, 8}, true, clWhite, TRVScreenDeviceResolution{}, {0, 0, 8, 8});
        return page.Pixel(1, 1);
    };
    struct TCase {
        const char* Name;
        // Draws or changes the original and its copy after both were drawn.
        std::function<void(TRVBitmapImage& Original, TRVBitmapImage& Copy)> Step;
        // Conversions counted over the whole case, including the first draw before Step. 1 means
        // the original and its copy went on using that first result; 2 means one of them was
        // converted again.
        uint64_t Conversions;
        TColor OriginalShows, CopyShows;
    };
    const TCase cases[] = {
        {"the same device and size twice",
         [&](TRVBitmapImage& O, TRVBitmapImage&) {
             drawnAt(O, 4);
             drawnAt(O, 4);
         },
         1, clRed, clRed},
        {"another size and another device",
         [&](TRVBitmapImage& O, TRVBitmapImage& C) {
             drawnAt(O, 8);
             TBitmap printer(16, 16);
             C.StretchDraw(*printer.Canvas(), {0, 0, 16, 16});
         },
         1, clRed, clRed},
        {"a background printed on two pages",
         [&](TRVBitmapImage& O, TRVBitmapImage&) {
             EXPECT_EQ(printBackground(O), clRed);
             EXPECT_EQ(printBackground(O), clRed);
         },
         1, clRed, clRed},
        {"the picture resized",
         [&](TRVBitmapImage& O, TRVBitmapImage&) {
             // Two changes in a row cost one conversion, because converting waits until the next
             // draw. The single green pixel is then stretched over the target, so it also covers
             // (1, 1).
             O.SetSize(1, 1);
             O.SetPixel(0, 0, clGreen);
         },
         2, clGreen, clRed},
        {"the picture's pixels changed",
         [&](TRVBitmapImage& O, TRVBitmapImage&) { O.SetPixel(1, 1, clBlue); }, 2, clBlue, clRed},
        {"a copy changed", [&](TRVBitmapImage&, TRVBitmapImage& C) { C.SetPixel(1, 1, clBlue); }, 2, clRed,
         clBlue},
        {"a copy's row written",
         [&](TRVBitmapImage&, TRVBitmapImage& C) {
             // Writes through the raw row pointer instead of SetPixel. Bytes 3 to 5 are the pixel
             // at x = 1 in blue, green, red order, so this makes it blue; the copy must have
             // separated from the original by the time the pointer is handed out.
             uint8_t* row = C.ScanLine(1);
             row[3] = 0xFF, row[4] = 0, row[5] = 0;
         },
         2, clRed, clBlue},
        {"other data loaded",
         [&](TRVBitmapImage& O, TRVBitmapImage&) {
             // This bitmap is filled and saved but not drawn, and it counts on the same class-wide
             // counter. The expected total of 2 therefore also requires that filling and saving
             // convert nothing.
             TRVBitmapImage green(4, 4);
             green.Fill(clGreen);
             const std::string file = Bytes(green);
             O.LoadFromBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
         },
         2, clGreen, clRed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The counter belongs to the class and keeps running between cases and tests, so only the
        // difference from here is meaningful.
        const uint64_t before = TRVBitmapImage::CanvasConversions();
        TRVBitmapImage original(4, 4);
        original.Fill(clRed);
        std::unique_ptr<TRVGraphic> copy = original.Clone();
        auto& copied = static_cast<TRVBitmapImage&>(*copy);
        EXPECT_EQ(drawnAt(original, 4), clRed);
        EXPECT_EQ(drawnAt(copied, 4), clRed);
        // Both pictures have been drawn by now, so a converted bitmap exists and is shared. A step
        // that changes one of them must part it from that bitmap without disturbing the other.
        c.Step(original, copied);
        EXPECT_EQ(drawnAt(original, 4), c.OriginalShows);
        EXPECT_EQ(drawnAt(copied, 4), c.CopyShows);
        EXPECT_EQ(drawnAt(original, 4), c.OriginalShows) << "drawn again";
        EXPECT_EQ(TRVBitmapImage::CanvasConversions() - before, c.Conversions);
    }
}

TEST(RVGraphicSharingTest, EachCopyDrawsWithItsOwnTransparency) {
    TRVBitmapImage red(2, 2);
    red.Fill(clRed);
    std::unique_ptr<TRVGraphic> copy = red.Clone();
    auto drawn = [](const TRVGraphic& Picture) {
        TBitmap target(2, 2);
        // A blue ground tells the two outcomes apart: a drawn pixel comes out red, one skipped as
        // transparent leaves blue.
        target.Canvas()->Brush()->SetColor(clBlue);
        target.Canvas()->FillRect({0, 0, 2, 2});
        Picture.StretchDraw(*target.Canvas(), {0, 0, 2, 2});
        return target.Pixel(0, 0);
    };
    EXPECT_EQ(drawn(*copy), clRed);
    // Made transparent after it was drawn once, through the bitmap it shares.
    auto& keyed = static_cast<TRVBitmapImage&>(*copy);
    // These settings are assigned directly after the copy has been drawn, with no pixel changed.
    // Drawing must take them from the picture itself and not from the shared converted bitmap, or
    // the copy would stay opaque or the original turn transparent.
    keyed.Transparent = true;
    keyed.TransparentMode = TTransparentMode::tmFixed;
    keyed.TransparentColorValue = clRed;
    EXPECT_EQ(drawn(*copy), clBlue);
    EXPECT_EQ(drawn(red), clRed);
}

TEST(RVGraphicFactoryTest, MakesPicturesByClassName) {
    for (const char* name : {"TBitmap", "TJPEGImage", "TIcon", "TMetafile", "TPngImage"}) {
        std::unique_ptr<TRVGraphic> made = RVCreateGraphic(name);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->GraphicClassName(), name);
    }
    // An unknown class name yields null rather than an exception, so callers have to test the
    // result.
    EXPECT_EQ(RVCreateGraphic("TGIFImage"), nullptr);
    EXPECT_EQ(RVPngGraphicClassName, "TPngImage") << "the PNG class is registered";
}

// ---------------------------------------------------------------- icons

struct TIconImageSpec {
    int Width, Height;
    TColor Color;
};

// An icon file of 24-bit images of one colour each, whose masks leave out
// the left column.
std::string MakeIcon(const std::vector<TIconImageSpec>& Images) {
    // A 6-byte directory header followed by 16 bytes for each image. The count, width and height
    // are written as single bytes below, so a spec must keep them under 256.
    std::string dir(6 + 16 * Images.size(), '\0');
    dir[2] = 1;
    dir[4] = char(Images.size());
    std::string data;
    for (std::size_t i = 0; i < Images.size(); ++i) {
        const TIconImageSpec& im = Images[i];
        std::string dib(40, '\0');
        Put32(dib, 0, 40);
        Put32(dib, 4, uint32_t(im.Width));
        // The stored height is doubled because the mask rows follow the colour rows in the same
        // block: an image 2 high records 4.
        Put32(dib, 8, uint32_t(2 * im.Height));
        dib[12] = 1;
        dib[14] = 24;
        // Both kinds of row are padded to four bytes. At width 3 the colours need 9 bytes and take
        // 12, while the mask needs 3 bits and takes 4 bytes.
        int colourRow = (im.Width * 3 + 3) & ~3, maskRow = ((im.Width + 31) / 32) * 4;
        for (int y = 0; y < im.Height; ++y) {
            std::string row(std::size_t(colourRow), '\0');
            for (int x = 0; x < im.Width; ++x) {
                row[std::size_t(3 * x)] = char(GetBValue(im.Color));
                row[std::size_t(3 * x + 1)] = char(GetGValue(im.Color));
                row[std::size_t(3 * x + 2)] = char(GetRValue(im.Color));
            }
            dib += row;
        }
        for (int y = 0; y < im.Height; ++y) {
            std::string row(std::size_t(maskRow), '\0');
            // The highest bit is the leftmost pixel, and a set mask bit leaves that pixel out.
            row[0] = char(0x80);
            dib += row;
        }
        char* e = dir.data() + 6 + 16 * i;
        e[0] = char(im.Width);
        e[1] = char(im.Height);
        e[4] = 1;
        e[6] = 24;
        // Put32 works on a string, so the entry is copied out, given its length and offset, and
        // put back at the same size. The offset must be computed before this image is added to
        // data: the first image of two starts at 6 + 32 = 38.
        std::string entry(dir.substr(6 + 16 * i, 16));
        Put32(entry, 8, uint32_t(dib.size()));
        Put32(entry, 12, uint32_t(6 + 16 * Images.size() + data.size()));
        dir.replace(6 + 16 * i, 16, entry);
        data += dib;
    }
    return dir + data;
}

TEST(RVIconImageTest, TheLargestImageIsShownWithItsMaskWhiteAndTheFileKept) {
    struct Case {
        const char* Name;
        std::vector<TIconImageSpec> Images;
        int Width, Height;
        TColor Color;
    };
    // The larger image is tried in both positions, so choosing simply the first or the last would
    // fail one case.
    const Case cases[] = {
        {"one image", {{3, 2, clRed}}, 3, 2, clRed},
        {"the larger of two", {{2, 2, clRed}, {4, 4, clBlue}}, 4, 4, clBlue},
        {"the larger first", {{4, 4, clBlue}, {2, 2, clRed}}, 4, 4, clBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string file = MakeIcon(c.Images);
        std::unique_ptr<TRVGraphic> icon = RVCreateGraphic("TIcon");
        icon->LoadFromBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        ASSERT_EQ(icon->Width(), c.Width);
        EXPECT_EQ(icon->Height(), c.Height);
        std::unique_ptr<TRVBitmapImage> pixels = icon->ToBitmap();
        // The right column is unmasked and shows the image's colour; the left column is masked and
        // must come out white.
        EXPECT_EQ(pixels->Pixel(c.Width - 1, 0), c.Color);
        EXPECT_EQ(pixels->Pixel(0, c.Height - 1), clWhite);
        // Saving must return the loaded file byte for byte, including the smaller image that is
        // not shown, and a clone must carry the same bytes.
        EXPECT_EQ(Bytes(*icon), file);
        EXPECT_EQ(Bytes(*icon->Clone()), file);
    }
}

TEST(RVIconImageTest, MalformedIconsAreRefusedAndLeaveThePictureAsItWas) {
    std::string good = MakeIcon({{2, 2, clRed}});
    auto with = [&](std::size_t At, uint32_t V) {
        std::string s = good;
        Put32(s, At, V);
        return s;
    };
    std::string png = good;
    // Offset 22 is where the image starts, after 6 + 16 bytes of directory. The start of a PNG
    // signature replaces the header size there.
    png.replace(22, 4, "\x89PNG");
    // Offsets 0 to 5 are the directory header, 6 to 21 its entry and 22 onward the image. Writing
    // 1 at offset 2 keeps the icon type and clears the count beside it. The whole file is 22 + 64
    // = 86 bytes, so an image offset of 86 points just past its end. A height of 3 can't be halved
    // between colours and mask.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"a cursor", with(0, 0x00020000)},
        {"no images", with(2, 0x00000001)},
        {"directory cut", good.substr(0, 20)},
        {"image past the end", with(6 + 12, uint32_t(good.size()))},
        {"length past the end", with(6 + 8, 0xFFFFFF00u)},
        {"PNG image", png},
        {"odd height", with(22 + 8, 3)},
        {"no height", with(22 + 8, 0)},
    };
    // One icon serves all the cases, so a refused file that altered it would show up at once in
    // the checks after the throw. Loading must therefore finish its checks before replacing what
    // the icon holds.
    TRVIconImage icon;
    icon.LoadFromBytes(reinterpret_cast<const uint8_t*>(good.data()), good.size());
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(icon.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     EInvalidGraphic);
        EXPECT_EQ(Bytes(icon), good);
        EXPECT_EQ(icon.Width(), 2);
    }
}

// ---------------------------------------------------------------- malformed data

// Every reader either reads soundly or raises EInvalidGraphic; nothing
// else escapes and nothing past the data is read (the sanitizer build
// checks the latter).
void ExpectReadOrRefuse(const std::vector<uint8_t>& Data, const std::string& Name) {
    try {
        std::unique_ptr<TRVGraphic> graphic = RVReadGraphic(Data.data(), Data.size());
        EXPECT_GT(graphic->Width(), 0) << Name;
        EXPECT_LE(graphic->Width(), RVMaxPictureSide) << Name;
        // Converting inside the try puts errors that appear only once the pixels are needed under
        // the same rule. The bitmap itself is not used.
        graphic->ToBitmap();
    } catch (const EInvalidGraphic&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << Name << ": " << e.what();
    }
}

TEST(RVGraphicCorpusTest, HandMadeMalformedBitmapsAreRefused) {
    // Two rows of 6 bytes padded to 8 make 16 pixel bytes and a file of 70. Cutting at 30 ends
    // inside the headers, and cutting at 60 leaves 6 of the 16 pixel bytes.
    std::string good = MakeBmp(2, 2, 24, "", std::string(16, '\x40'));
    auto with = [&](std::size_t At, uint32_t V) {
        std::string s = good;
        Put32(s, At, V);
        return s;
    };
    struct Case {
        const char* Name;
        std::string File;
    } cases[] = {
        {"empty", ""},
        {"only the magic", "BM"},
        {"cut in the header", good.substr(0, 30)},
        {"cut in the pixels", good.substr(0, 60)},
        {"zero width", with(18, 0)},
        {"negative width", with(18, uint32_t(-5))},
        {"too wide", with(18, 40000)},
        {"too many pixels",
         [&] {
             // 30000 by 30000 is 900 million pixels, about 2.7 GB at three bytes each, from a file
             // with 16 bytes of them.
             std::string s = with(18, 30000);
             Put32(s, 22, 30000);
             return s;
         }()},
        {"huge height, little data", with(22, 20000)},
        {"pixels before the header ends", with(10, 20)},
        {"pixels past the end", with(10, 0xFFFFFFF0)},
        {"unknown header size", with(14, 99)},
        {"run-length compressed", with(30, 1)},
        {"odd bit count",
         [&] {
             std::string s = good;
             s[28] = 7;
             return s;
         }()},
        {"palette larger than its depth",
         [&] {
             std::string s = MakeBmp(1, 1, 1, std::string(8, '\0'), std::string(4, '\0'));
             // One bit per pixel can address two colours, so a count of 3 contradicts the depth.
             Put32(s, 46, 3);
             return s;
         }()},
        {"palette past the end",
         [&] {
             std::string s = MakeBmp(1, 1, 8, std::string(8, '\0'), std::string(4, '\0'));
             // 256 entries would take 1024 bytes, while 12 follow the headers.
             Put32(s, 46, 256);
             return s;
         }()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = AsVector(c.File);
        EXPECT_THROW(RVReadBmp(data.data(), data.size()), EInvalidGraphic) << c.Name;
    }
}

TEST(RVGraphicCorpusTest, CutAndDamagedPicturesReadOrAreRefused) {
    TRVBitmapImage source(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            source.SetPixel(x, y, RGB(x * 30, y * 50, (x * y) % 255));
    TRVJpegImage jpeg;
    jpeg.CompressFrom(source, 75);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
        {"bmp", AsVector(Bytes(source))},
        {"paletted bmp", AsVector(MakeBmp(3, 2, 4, std::string(64, '\x33'), std::string(8, '\x12')))},
        {"jpeg", jpeg.Data()}};
    // The fixed seed makes a failing round come back on the next run. The three pictures draw from
    // one generator in turn, so adding or reordering them changes the damage done to the later
    // ones.
    std::mt19937 random(7);
    for (const auto& [name, seed] : seeds) {
        // Tries each shorter length from empty up to one byte missing.
        for (std::size_t cut = 0; cut < seed.size(); ++cut)
            ExpectReadOrRefuse(std::vector<uint8_t>(seed.begin(), seed.begin() + long(cut)),
                               name + " cut at " + std::to_string(cut));
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> damaged = seed;
            // One to four bytes are overwritten. A position may be picked twice or receive the
            // value it had, so a round can leave the picture intact, which is why reading
            // successfully is also accepted.
            int flips = 1 + int(random() % 4);
            for (int f = 0; f < flips; ++f)
                damaged[random() % damaged.size()] = uint8_t(random());
            ExpectReadOrRefuse(damaged, name + " damaged, round " + std::to_string(round));
        }
    }
}

TEST(RVGraphicCorpusTest, AJpegHeaderAskingForAHugePictureIsRefused) {
    TRVJpegImage jpeg;
    jpeg.CompressFrom(TRVBitmapImage(16, 16), 75);
    std::vector<uint8_t> data = jpeg.Data();
    // The frame header (FFC0): height and width follow the precision byte.
    for (std::size_t i = 0; i + 8 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xC0) {
            // From the marker at i come two marker bytes, two of length and one of precision, then
            // height at i + 5 and width at i + 7, high byte first. The loop's bound on i + 8 keeps
            // these writes inside the data.
            data[i + 5] = data[i + 6] = 0xFF; // height 65535
            data[i + 7] = data[i + 8] = 0xFF; // width 65535
            break;
        }
    int width = 0, height = 0;
    EXPECT_THROW(RVReadJpeg(data.data(), data.size(), width, height, nullptr), EInvalidGraphic);
    // A picture already loaded must survive the refusal, so the width checked at the end is still
    // that of the 2 x 2 one.
    TRVJpegImage target;
    target.CompressFrom(TRVBitmapImage(2, 2), 75);
    EXPECT_THROW(target.LoadFromBytes(data.data(), data.size()), EInvalidGraphic);
    EXPECT_EQ(target.Width(), 2);
}

} // namespace
