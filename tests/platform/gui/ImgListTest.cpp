// Image lists: strips cut into images, drawn masked or greyed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/canvas/Graphics.h"
#include "platform/gui/ImgList.h"

namespace {
// C is taken from Bitmap, so Bitmap must stay declared first: members are initialised in the order
// of their declaration.
struct ImageListTest : ::testing::Test {
    TBitmap Bitmap{40, 30};
    TCanvas* C = Bitmap.Canvas();
};
} // namespace

TEST_F(ImageListTest, CutsStripsAndDrawsMasked) {
    TImageList images(nullptr);
    images.SetSize(4, 4);
    // With images of 4 x 4, columns 0 to 3 become image 0 and columns 4 to 7 image 1. So the red
    // pixel (1, 1) stays at (1, 1) of image 0, and the green one (6, 2) becomes (2, 2) of image 1.
    TBitmap strip(8, 4);
    strip.Canvas()->Brush()->SetColor(clFuchsia);
    strip.Canvas()->FillRect({0, 0, 8, 4});
    strip.SetPixel(1, 1, clRed);
    strip.SetPixel(6, 2, clGreen);
    // The result is the index of the first image added, not the number of images cut.
    EXPECT_EQ(images.AddMasked(&strip, clFuchsia), 0);
    EXPECT_EQ(images.Count(), 2);
    C->Brush()->SetColor(clBlue);
    C->FillRect({0, 0, 40, 30});
    images.Draw(C, 10, 10, 1);
    EXPECT_EQ(Bitmap.Pixel(12, 12), clGreen);
    EXPECT_EQ(Bitmap.Pixel(10, 10), clBlue) << "the mask colour is transparent";
    // Image 0 drawn at (20, 10) puts its red pixel at (21, 11). The system colour goes through
    // ColorToRGB first because a bitmap holds plain colours.
    images.Draw(C, 20, 10, 0, false);
    EXPECT_EQ(Bitmap.Pixel(21, 11), ColorToRGB(clBtnShadow)) << "disabled: greyed";
    EXPECT_EQ(Bitmap.Pixel(20, 10), clBlue);
    images.Draw(C, 0, 0, 5); // past the end: nothing
    EXPECT_EQ(Bitmap.Pixel(0, 0), clBlue);
}

// A program's own pictures (a strip of two, magenta keyed) are read by the
// toolkit's reader of their format, without loading every picture plugin
// first; data of no known format is refused.
TEST(ImageListDeathTest, OwnPicturesAreReadWithoutThePicturePlugins) {
    // In this style the child process runs the test binary afresh, so plugins that other tests
    // loaded into this process do not show up in its memory map.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b,
        0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00, 0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
        0xcf, 0xf0, 0x9f, 0xa1, 0x81, 0x01, 0x00, 0x0a, 0xfd, 0x02, 0x7f, 0x5d, 0x71, 0x4d, 0xa3,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The statement runs in the child process, so its findings can only come back through stderr
    // and the exit code.
    EXPECT_EXIT(
        {
            TImageList images(nullptr);
            images.SetSize(1, 1);
            const int first = images.AddImageData(png, sizeof png);
            TBitmap shown(1, 1);
            images.Draw(shown.Canvas(), 0, 0, 1);
            std::stringstream maps;
            maps << std::ifstream("/proc/self/maps").rdbuf();
            bool refused = false;
            try {
                // The memory map was read before this attempt, so whatever the search for an
                // unknown format loads does not count.
                TBitmap none;
                LoadPictureData("not a picture", 13, &none);
            } catch (const EInvalidGraphic&) {
                refused = true;
            }
            std::fprintf(stderr, "first %d, count %d, green %d, refused %d, plugins %d\n", first,
                         images.Count(), shown.Pixel(0, 0) == TColor(0x008000), refused,
                         maps.str().find("/imageformats/") != std::string::npos);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "first 0, count 2, green 1, refused 1, plugins 0");
}
