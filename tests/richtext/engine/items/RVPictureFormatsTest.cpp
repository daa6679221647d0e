// Pictures of other programs: PNG pictures with their opacity, JPEG
// pictures in four colours, metafiles drawn at any size, and icons whose
// image is a PNG file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include <jpeglib.h>

#include "platform/canvas/PngCodec.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/text/RVClasses.h"
#include "support/PictureSamples.h"

namespace {

using namespace picture_samples;

// What the picture writes when saved. The length is passed because picture data holds zero bytes,
// so two results can be compared whole.
std::string PictureBytes(const TRVGraphic& Graphic) {
    TRVMemoryStream stream;
    Graphic.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

// The pointer is into S and is good only while that string lives unchanged, so callers keep the
// string in a variable.
const uint8_t* Raw(const std::string& S) {
    return reinterpret_cast<const uint8_t*>(S.data());
}

// Compares channel by channel, which leaves room for the rounding of a blend and for the loss in a
// JPEG.
bool Close(TColor A, TColor B, int Tolerance) {
    return std::abs(GetRValue(A) - GetRValue(B)) <= Tolerance &&
           std::abs(GetGValue(A) - GetGValue(B)) <= Tolerance &&
           std::abs(GetBValue(A) - GetBValue(B)) <= Tolerance;
}

// A bitmap of one colour to draw pictures on.
std::unique_ptr<TBitmap> Paper(int Width, int Height, TColor Color) {
    auto bitmap = std::make_unique<TBitmap>(Width, Height);
    bitmap->Canvas()->Brush()->SetColor(Color);
    bitmap->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return bitmap;
}

// ---------------------------------------------------------------- PNG

TEST(RVPngImageTest, KeepsItsFileAndDrawsWithItsOpacity) {
    // The expectations below describe the picture: four pixels by two, the left half solid red,
    // the right half blue at about half opacity.
    const std::string file = HalfClearPng();
    std::unique_ptr<TRVGraphic> read = RVReadGraphic(Raw(file), file.size());
    ASSERT_EQ(read->GraphicClassName(), "TPngImage");
    EXPECT_EQ(read->Width(), 4);
    EXPECT_EQ(read->Height(), 2);
    // Saving gives back the bytes that were read, not a new compression of the pixels, and a copy
    // does the same.
    EXPECT_EQ(PictureBytes(*read), file);
    EXPECT_EQ(PictureBytes(*read->Clone()), file);
    EXPECT_TRUE(read->MayBeTransparent());

    // Drawn on green, twice the size: the clear half lets the green show.
    std::unique_ptr<TBitmap> paper = Paper(8, 4, clLime);
    read->StretchDraw(*paper->Canvas(), Rect(0, 0, 8, 4));
    EXPECT_EQ(paper->Pixel(1, 1), clRed);
    // Column 6 at twice the size is column 3 of the picture. Half of blue over green leaves about
    // 128 of blue and 127 of green.
    EXPECT_TRUE(Close(paper->Pixel(6, 1), RGB(0, 127, 128), 2)) << std::hex << paper->Pixel(6, 1);
    // What formats without opacity take: the picture on a colour.
    std::unique_ptr<TRVBitmapImage> onYellow = read->ToBitmapOn(clYellow);
    EXPECT_EQ(onYellow->Pixel(0, 0), clRed);
    EXPECT_TRUE(Close(onYellow->Pixel(3, 1), RGB(127, 127, 128), 2));
    EXPECT_TRUE(Close(read->ToBitmap()->Pixel(3, 1), RGB(127, 127, 255), 2)) << "on white";

    // An opaque picture draws as a bitmap does, without opacity.
    TRVBitmapImage pixels(3, 2);
    pixels.SetPixel(2, 1, clNavy);
    TRVPngImage opaque;
    opaque.CompressFrom(pixels);
    EXPECT_FALSE(opaque.MayBeTransparent());
    // The assertion stops the test before the next line would dereference a missing bitmap.
    ASSERT_TRUE(opaque.CanvasBitmap());
    EXPECT_FALSE(opaque.CanvasBitmap()->AlphaChannel());
    const std::string saved = PictureBytes(opaque);
    std::unique_ptr<TRVGraphic> again = RVReadGraphic(Raw(saved), saved.size());
    EXPECT_EQ(again->ToBitmap()->Pixel(2, 1), clNavy) << "written without loss";
}

// A picture read, drawn again and again, copied, turned into a bitmap or
// read as an icon's image is decoded once, whatever its size.
TEST(RVPngImageTest, APictureIsDecodedOnce) {
    for (int side : {64, 128, 256}) {
        TPngPixels pixels;
        pixels.Width = pixels.Height = side;
        // A pixel is opacity, red, green, blue from the top byte down: solid green throughout, but
        // for a first pixel of red at half opacity, which makes the Translucent flag below true to
        // the picture.
        pixels.Pixels.assign(std::size_t(side) * std::size_t(side), 0xFF00FF00u);
        pixels.Pixels[0] = 0x80FF0000u;
        pixels.Translucent = true;
        const std::vector<uint8_t> png = WritePng(pixels);
        std::string icon;
        // The head of an icon file, each number with its size in bytes: 0, then 1 for an icon,
        // then 1 for the count of images.
        Put(icon, 0, 2), Put(icon, 1, 2), Put(icon, 1, 2);
        // Width and height of 256 are written as 0.
        icon += char(side & 0xFF), icon += char(side & 0xFF), icon += std::string(2, '\0');
        Put(icon, 1, 2), Put(icon, 32, 2);
        // The length of the PNG and where it begins: the head takes 6 bytes and the one directory
        // entry 16, which makes 22.
        Put(icon, uint32_t(png.size()), 4), Put(icon, 22, 4);
        icon += std::string(png.begin(), png.end());
        const struct {
            const char* Name;
            std::function<void()> Use;
        } uses[] = {
            {"read and drawn, copied and drawn, as a bitmap",
             [&] {
                 std::unique_ptr<TRVGraphic> read = RVReadGraphic(png.data(), png.size());
                 std::unique_ptr<TBitmap> paper = Paper(side, side, clWhite);
                 for (int i = 0; i < 3; ++i)
                     read->StretchDraw(*paper->Canvas(), Rect(0, 0, side / 2, side / 2));
                 read->Clone()->Draw(*paper->Canvas(), 0, 0);
                 // The three stretched draws fill at most the upper left quarter, so green in the
                 // far corner can only come from the copy drawn at full size.
                 EXPECT_EQ(paper->Pixel(side - 1, side - 1), clLime);
                 EXPECT_EQ(read->ToBitmapOn(clBlue)->Pixel(side - 1, 1), clLime);
             }},
            {"an icon's image",
             [&] {
                 std::unique_ptr<TRVGraphic> read = RVCreateGraphic("TIcon");
                 read->LoadFromBytes(Raw(icon), icon.size());
                 EXPECT_EQ(read->ToBitmap()->Pixel(side - 1, 1), clLime);
             }},
        };
        for (const auto& use : uses) {
            SCOPED_TRACE(std::string(use.Name) + ", side " + std::to_string(side));
            // The counters run on through the whole program, so the work of one use is the
            // difference. They are read after the sample was written and before the use reads it.
            const TPngWork before = PngWork();
            use.Use();
            EXPECT_EQ(PngWork().PicturesDecoded - before.PicturesDecoded, 1u);
            // One picture's worth of pixels, so that decoding in pieces or starting over would
            // show as well: 4096 for a side of 64.
            EXPECT_EQ(PngWork().PixelsDecoded - before.PixelsDecoded, uint64_t(side) * uint64_t(side));
        }
    }
}

// A line of /proc/self/status in kilobytes.
int64_t StatusKB(const char* Name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line counts when it starts with the name. stoll skips the blanks after it and stops before
    // the unit, so "VmRSS:   1234 kB" gives 1234.
    while (std::getline(status, line))
        if (line.rfind(Name, 0) == 0) return std::stoll(line.substr(std::strlen(Name)));
    // Reached when no line has the name, which the caller's check for a value above 0 turns into a
    // failure.
    return -1;
}

// A picture of 4096 x 4096 pixels in a small file, read and drawn, holds
// its pixels once, at the depth of its file: no copies made, filled and
// dropped on the way, which on a loaded machine cost seconds, and one bit a
// pixel for a picture of one bit.
TEST(RVPngImageTest, ALargePictureReadAndDrawnTakesTheMemoryOfItsPixelsOnce) {
    constexpr int Side = 4096;
    auto colour = [](bool Translucent) {
        TPngPixels pixels;
        pixels.Width = pixels.Height = Side;
        pixels.Pixels.assign(std::size_t(Side) * Side, 0xFF0000FFu);
        // Solid blue everywhere, then red over the left half of the upper rows. The two points
        // tested below lie in the left half, one in the red and one in the blue.
        for (int y = 0; y < Side / 2; ++y)
            std::fill_n(pixels.Pixels.begin() + std::ptrdiff_t(y) * Side, Side / 2, 0xFFFF0000u);
        pixels.Translucent = Translucent;
        // A single clear pixel at the very end is enough to make the picture translucent, and it
        // lies far from the points tested.
        if (Translucent) pixels.Pixels.back() = 0x00FFFFFFu;
        return WritePng(pixels);
    };
    const std::string oneBit = picture_samples::OneBitPng(Side, Side);
    const struct {
        const char* What;
        std::vector<uint8_t> Png;
        // What the pixels take once: 65536 for four bytes a pixel, 2048 for one bit a pixel.
        int64_t PixelsKB;
        TColor Upper, Lower; // at the left
    } cases[] = {
        {"opaque", colour(false), int64_t(Side) * Side * 4 / 1024, clRed, clBlue},
        {"with a clear pixel", colour(true), int64_t(Side) * Side * 4 / 1024, clRed, clBlue},
        {"one bit a pixel", std::vector<uint8_t>(oneBit.begin(), oneBit.end()),
         int64_t(Side) * Side / 8 / 1024, clBlack, clWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The peak measured from here on.
        std::ofstream("/proc/self/clear_refs") << "5";
        // Writing 5 to clear_refs sets the peak, VmHWM, back to the memory now resident. Read
        // right after that, this value is the base the later peak is measured from.
        const int64_t before = StatusKB("VmRSS:");
        ASSERT_GT(before, 0);
        std::unique_ptr<TRVGraphic> read = RVReadGraphic(c.Png.data(), c.Png.size());
        // The paper is a sixteenth of the picture's side, so its point (64, 64) shows the picture
        // around (1024, 1024) and (64, 192) around (1024, 3072).
        std::unique_ptr<TBitmap> paper = Paper(256, 256, clWhite);
        read->StretchDraw(*paper->Canvas(), Rect(0, 0, 256, 256));
        EXPECT_EQ(paper->Pixel(64, 64), c.Upper);
        EXPECT_EQ(paper->Pixel(64, 192), c.Lower);
        // For the four-byte pictures the limit is 65536 * 5 / 4 + 1024 = 82944, which a second
        // copy of the pixels would pass. For one bit a pixel it is 3584, far below what four bytes
        // a pixel would need.
        const int64_t peak = StatusKB("VmHWM:") - before;
        // A megabyte for what reading and drawing need besides.
        EXPECT_LE(peak, c.PixelsKB * 5 / 4 + 1024)
            << peak / 1024 << " MB for " << c.PixelsKB / 1024 << " MB of pixels";
        // The bitmap the picture keeps has exactly the size of the pixels, so a one-bit picture
        // was not widened to be drawn.
        EXPECT_EQ(read->CanvasBitmap()->MemoryBytes(), c.PixelsKB * 1024);
        // Its pixels read back at their colours, the bitmap still as deep.
        EXPECT_EQ(read->ToBitmap()->Pixel(1, 1), c.Upper);
        EXPECT_EQ(read->CanvasBitmap()->MemoryBytes(), c.PixelsKB * 1024);
    }
}

TEST(RVPngImageTest, DamagedFilesAreRefusedAndLeaveThePictureAsItWas) {
    const std::string good = HalfClearPng();
    std::string badCrc = good;
    // The last 12 bytes of a PNG are its end chunk, and the 4 before them the checksum of the
    // chunk in front. Twenty from the end is in that chunk's data, which then no longer fits its
    // checksum.
    badCrc[good.size() - 20] ^= 0x55;
    std::string huge = good;
    // Width and height stand at bytes 16 to 23, behind the 8 of the signature and the 8 that open
    // the header chunk, high byte first: 00 01 00 00 is 65536.
    huge.replace(16, 8, std::string("\x00\x01\x00\x00\x00\x01\x00\x00", 8));
    const struct {
        const char* Name;
        std::string File;
    } cases[] = {
        {"cut after the header", good.substr(0, 40)},
        {"damaged data", badCrc},
        {"a header asking for 65536 x 65536", huge},
        {"no PNG at all", "\x89PNG but not quite"},
    };
    for (const auto& c : cases) {
        TRVPngImage png;
        // A good picture is loaded first, so that after the refused file there is something to
        // compare: bytes and width must still be those of the good one.
        png.LoadFromBytes(Raw(good), good.size());
        EXPECT_THROW(png.LoadFromBytes(Raw(c.File), c.File.size()), EInvalidGraphic) << c.Name;
        EXPECT_EQ(PictureBytes(png), good) << c.Name;
        EXPECT_EQ(png.Width(), 4) << c.Name;
    }
}

// ---------------------------------------------------------------- JPEG in four colours

// An 8 x 8 JPEG whose left half holds the inks Left and right half Right
// (cyan, magenta, yellow, black as stored), in the colour space given.
std::string FourColourJpeg(J_COLOR_SPACE Space, bool AdobeMarker, const uint8_t (&Left)[4],
                           const uint8_t (&Right)[4]) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, the library allocates the memory itself and leaves it to the
    // caller to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = info.image_height = 8;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on in_color_space, so that is set first. The order after this matters
    // too: jpeg_set_colorspace replaces the colour space the defaults chose and sets
    // write_Adobe_marker by itself, so the marker is set last.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, Space);
    info.write_Adobe_marker = AdobeMarker;
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Eight pixels of four inks. The same row is written for all eight lines, so the colours
    // change only between columns 3 and 4.
    uint8_t row[32];
    for (int x = 0; x < 8; ++x)
        for (int c = 0; c < 4; ++c)
            row[4 * x + c] = x < 4 ? Left[c] : Right[c];
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and its size are final once jpeg_finish_compress has run, and the bytes must be
    // copied out before the buffer is freed.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

TEST(RVJpegImageTest, FourColourPicturesAreShownInTheirColours) {
    // Red and a middle grey, as inks and as Adobe's programs store them.
    const uint8_t red[4] = {0, 255, 255, 0}, grey[4] = {0, 0, 0, 128};
    // Inverted means 255 less the ink: black of 128 is stored as 127. Either way the grey shows as
    // 255 - 128 = 127 in each channel.
    const uint8_t redInverted[4] = {255, 0, 0, 255}, greyInverted[4] = {255, 255, 255, 127};
    const struct {
        const char* Name;
        std::string File;
    } cases[] = {
        {"Adobe's inverted CMYK", FourColourJpeg(JCS_CMYK, true, redInverted, greyInverted)},
        {"Adobe's inverted YCCK", FourColourJpeg(JCS_YCCK, true, redInverted, greyInverted)},
        {"CMYK without Adobe's marker", FourColourJpeg(JCS_CMYK, false, red, grey)},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TRVGraphic> read;
        ASSERT_NO_THROW(read = RVReadGraphic(Raw(c.File), c.File.size())) << c.Name;
        EXPECT_EQ(read->Width(), 8) << c.Name;
        std::unique_ptr<TRVBitmapImage> pixels = read->ToBitmap();
        // Columns 1 and 6 keep away from the edge in the middle, where the loss is greatest, and
        // the tolerance of 24 takes up the rest.
        EXPECT_TRUE(Close(pixels->Pixel(1, 4), clRed, 24))
            << c.Name << std::hex << " " << pixels->Pixel(1, 4);
        EXPECT_TRUE(Close(pixels->Pixel(6, 4), RGB(127, 127, 127), 24))
            << c.Name << std::hex << " " << pixels->Pixel(6, 4);
    }
}

// ---------------------------------------------------------------- metafiles

TEST(RVMetafileImageTest, ItsSizeComesFromItsMillimetresAndItDrawsAtAnySize) {
    for (const std::string& file : {HalfRedWmf(), HalfRedEmf()}) {
        std::unique_ptr<TRVGraphic> read = RVReadGraphic(Raw(file), file.size());
        ASSERT_EQ(read->GraphicClassName(), "TMetafile");
        // The cast rests on the class name asserted above.
        auto& metafile = static_cast<TRVMetafileImage&>(*read);
        const char* kind = metafile.Enhanced() ? "enhanced" : "Windows";
        EXPECT_EQ(metafile.Enhanced(), file == HalfRedEmf());
        // The size is in hundredths of a millimetre: 2540 is one inch, which gives the 96 pixels
        // expected below, and 1270 is half an inch, giving 48.
        EXPECT_EQ(metafile.MMWidth(), 2540) << kind;
        EXPECT_EQ(metafile.MMHeight(), 1270) << kind;
        EXPECT_EQ(read->Width(), 96) << kind;
        EXPECT_EQ(read->Height(), 48) << kind;
        EXPECT_TRUE(read->MayBeTransparent());
        EXPECT_EQ(PictureBytes(*read), file) << kind;
        EXPECT_EQ(PictureBytes(*read->Clone()), file) << kind;

        // Played at twice its size, not stretched from a bitmap: what it
        // leaves undrawn shows what lies under it.
        std::unique_ptr<TBitmap> paper = Paper(200, 100, clLime);
        read->StretchDraw(*paper->Canvas(), Rect(0, 0, 192, 96));
        // The red half ends at column 96 of the 192 drawn. Columns 94 and 98 lie just on either
        // side, so an edge blurred by stretching a small bitmap would show here.
        EXPECT_EQ(paper->Pixel(94, 50), clRed) << kind;
        EXPECT_EQ(paper->Pixel(98, 50), clLime) << kind;
        EXPECT_EQ(paper->Pixel(195, 50), clLime) << kind << ": nothing outside its box";
        std::unique_ptr<TRVBitmapImage> onYellow = read->ToBitmapOn(clYellow);
        EXPECT_EQ(onYellow->Width(), 96);
        EXPECT_EQ(onYellow->Pixel(20, 20), clRed) << kind;
        EXPECT_EQ(onYellow->Pixel(70, 20), clYellow) << kind;

        // Thirty bytes break off either kind of metafile early. The load must throw and, as the
        // next line checks, change nothing.
        EXPECT_THROW(read->LoadFromBytes(Raw(file), 30), EInvalidGraphic);
        EXPECT_EQ(PictureBytes(*read), file) << kind << ": a refused file leaves the picture";
    }
}

// ---------------------------------------------------------------- icons

TEST(RVIconImageTest, AnImageStoredAsPngIsReadWithItsClearPixelsWhite) {
    const std::string png = HalfClearPng();
    std::string icon;
    Put(icon, 0, 2), Put(icon, 1, 2), Put(icon, 1, 2);
    icon += char(4), icon += char(2), icon += std::string(2, '\0');
    Put(icon, 1, 2), Put(icon, 32, 2);
    // The image's length, then its place in the file: 6 bytes of head and 16 of the one directory
    // entry come before it.
    Put(icon, uint32_t(png.size()), 4), Put(icon, 22, 4);
    icon += png;
    std::unique_ptr<TRVGraphic> read = RVCreateGraphic("TIcon");
    read->LoadFromBytes(Raw(icon), icon.size());
    EXPECT_EQ(read->Width(), 4);
    EXPECT_EQ(read->Height(), 2);
    std::unique_ptr<TRVBitmapImage> pixels = read->ToBitmap();
    EXPECT_EQ(pixels->Pixel(0, 0), clRed);
    // The right half is blue at about half opacity, and on white that leaves 127 of red and green
    // beside full blue.
    EXPECT_TRUE(Close(pixels->Pixel(3, 0), RGB(127, 127, 255), 2));
    // Saving returns the icon as it was read, with the PNG still inside and not turned into plain
    // pixels.
    EXPECT_EQ(PictureBytes(*read), icon);
}

} // namespace
