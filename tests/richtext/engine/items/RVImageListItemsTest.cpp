// Bullets and hotspots in the native format: the image list travels by its
// tag and comes back through the reading document's owner; indexes beyond
// the list are refused or become 0; the hot index is optional. In RTF the
// image is a picture.
#include <gtest/gtest.h>

#include <map>

#include "richtext/engine/RVDocumentDump.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/items/RVBulletItems.h"

namespace {

// An image list of Count images of 16 x 12.
class TFakeImageList : public TComponent {
public:
    TFakeImageList(int ATag, int ACount) : TComponent(nullptr), Count(ACount) { Tag = ATag; }
    int Count;
};

// The fixture installs this through the global RVImageLists, so the engine asks it for counts and
// sizes. Count casts without a check: each list that reaches it must be a TFakeImageList. Drawing
// does nothing.
class TFakeImageLists : public TRVImageListAccess {
public:
    int Count(TComponent* List) const override { return static_cast<TFakeImageList*>(List)->Count; }
    TSize ImageSize(TComponent*) const override { return {16, 12}; }
    void Draw(TComponent*, TCanvas&, int, int, int, TColor) override {}
};

// A document whose owner knows image lists by tag.
class TListsData : public TWriterTestData {
public:
    using TWriterTestData::TWriterTestData;
    std::map<int, TComponent*> Lists;
    // Tags in the order the reader asked for them, repeats and unknown tags included.
    std::vector<int> Asked;
    // A null answer tells the reader that the list is unknown. The item is then dropped while the
    // read itself still succeeds, as the case with tag 4 below expects.
    TComponent* DoRVFImageListNeeded(int ImageListTag) override {
        Asked.push_back(ImageListTag);
        auto it = Lists.find(ImageListTag);
        return it == Lists.end() ? nullptr : it->second;
    }
};

// RVImageLists is global, so the fixture swaps in its own access for the length of a test and then
// puts the old pointer back. Without that it would still point to Access after the fixture is
// destroyed.
class RVImageListItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Saved = RVImageLists;
        RVImageLists = &Access;
    }
    void TearDown() override { RVImageLists = Saved; }

    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TFakeImageLists Access;
    TRVImageListAccess* Saved = nullptr;
    // Tags 5 and 9 are what the saved headers carry. With 3 and 2 images the valid indexes are 0
    // to 2 and 0 to 1.
    TFakeImageList Icons{5, 3};
    TFakeImageList Flags{9, 2};

    std::unique_ptr<TListsData> NewData() {
        auto data = std::make_unique<TListsData>(Style.get());
        data->Lists = {{5, &Icons}, {9, &Flags}};
        return data;
    }
    static bool Read(const std::string& Bytes, TCustomRVData& Data) {
        int index = 0;
        TColor color = clNone;
        return RVReadRvf(Bytes, Data, index, true, nullptr, color);
    }
    // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion cannot be used in a function that
    // returns a value. The string takes its length from the stream, so zero bytes do not cut it
    // short.
    static std::string Save(TCustomRVData& Data) {
        TRVMemoryStream stream;
        EXPECT_TRUE(Data.SaveRvf(stream, false, nullptr, clNone));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
};

TEST_F(RVImageListItemsTest, BulletsAndHotspotsComeBackInBothForms) {
    auto data = NewData();
    data->AddTextItem("before", 0, 0);
    auto bullet = std::make_unique<TRVBulletItemInfo>(data.get());
    bullet->ImageList = &Icons;
    bullet->ImageIndex = 2;
    bullet->NoHtmlSize = true;
    bullet->Alt = "a star";
    bullet->Spacing = 4;
    bullet->ParaNo = -1;
    data->AddItem("star", std::move(bullet));
    auto hotspot = std::make_unique<TRVHotspotItemInfo>(data.get());
    hotspot->ImageList = &Flags;
    hotspot->ImageIndex = 0;
    hotspot->HotImageIndex = 1;
    hotspot->Tag = 7;
    hotspot->ParaNo = -1;
    data->AddItem("flag", std::move(hotspot));
    data->AddCheckpoint("cp", false, 0);
    auto plain = std::make_unique<TRVBulletItemInfo>(data.get());
    plain->ImageList = &Flags;
    plain->ParaNo = 0;
    data->AddItem("", std::move(plain));
    for (TRVFOptions form : {TRVFOptions(0), TRVFOptions(rvfoSaveBinary)}) {
        data->SetRVFOptions(form);
        std::string bytes = Save(*data);
        // The bullet's header ends with the list's tag 5 and image index 2. The item name follows,
        // then the spacing, HTML size and alt text set above, one to a line.
        EXPECT_NE(bytes.find(" 5 2\r\nstar\r\nspacing=4\r\nnohtmlsize=1\r\nalt=a star\r\n"),
                  std::string::npos)
            << bytes;
        // Here the item's own tag 7 comes first, then list tag 9, image 0 and hot image 1.
        EXPECT_NE(bytes.find(" 7 9 0 1\r\nflag\r\n"), std::string::npos) << bytes;
        auto copy = NewData();
        ASSERT_TRUE(Read(bytes, *copy)) << bytes;
        EXPECT_EQ(CheckRVDataInvariants(*copy), "");
        EXPECT_EQ(DumpRVData(*copy), DumpRVData(*data));
        // One question for each item with an image, in document order. Both items that use Flags
        // ask for 9, so the first answer is not reused.
        EXPECT_EQ(copy->Asked, (std::vector<int>{5, 9, 9}));
        auto& hot = dynamic_cast<TRVHotspotItemInfo&>(copy->LiveItem(2));
        EXPECT_EQ(hot.ImageList, &Flags);
        // Image 0 and hot image 1 differ, and that makes the hotspot react to hover.
        EXPECT_TRUE(hot.GetBoolValueEx(iqxHoverSensitive, nullptr));
    }
}

TEST_F(RVImageListItemsTest, TheHeaderNamesAListAndIndexesWithinIt) {
    struct TCase {
        const char* Name;
        // In "-6 1 0 0 0 0 5 2" the last two numbers are list tag 5 and image index 2. A hotspot,
        // -4, may add a third number for the hot index. Icons holds 3 images, so 3 is the first
        // index out of range.
        const char* Header; // style number, then the header's extra
        TRVFOptions Options;
        bool Read;
        int Items; // 0: the item was dropped
        int Index, Hot;
        // Set for an index out of range, whether it is refused or made 0. Malformed numbers and
        // unknown lists do not set it.
        bool Warned;
    } cases[] = {
        {"bullet", "-6 1 0 0 0 0 5 1", 0, true, 1, 1, 1, false},
        {"last image", "-6 1 0 0 0 0 5 2", 0, true, 1, 2, 2, false},
        {"index at the count", "-6 1 0 0 0 0 5 3", 0, false, 0, 0, 0, true},
        {"index at the count made 0", "-6 1 0 0 0 0 5 3", rvfoConvLargeImageIdxToZero, true, 1, 0, 0, true},
        {"one number", "-6 1 0 0 0 0 5", 0, false, 0, 0, 0, false},
        {"not a number", "-6 1 0 0 0 0 5 x", 0, false, 0, 0, 0, false},
        {"a list nobody knows: dropped", "-6 1 0 0 0 0 4 1", 0, true, 0, 0, 0, false},
        {"hotspot without a hot index", "-4 1 0 0 0 0 5 1", 0, true, 1, 1, 1, false},
        {"hotspot", "-4 1 0 0 0 0 5 1 2", 0, true, 1, 1, 2, false},
        {"hot index at the count", "-4 1 0 0 0 0 5 1 3", 0, false, 0, 0, 0, true},
        {"hot index made 0", "-4 1 0 0 0 0 5 1 3", rvfoConvLargeImageIdxToZero, true, 1, 1, 0, true},
        {"malformed hot index", "-4 1 0 0 0 0 5 1 y", 0, false, 0, 0, 0, false},
    };
    for (const TCase& c : cases) {
        auto data = NewData();
        data->SetRVFOptions(c.Options);
        std::string bytes = std::string("-8 1 3\r\n") + c.Header + "\r\nname\r\n";
        EXPECT_EQ(Read(bytes, *data), c.Read) << c.Name;
        ASSERT_EQ(data->ItemCount(), c.Items) << c.Name;
        EXPECT_EQ(bool(data->GetRVFWarnings() & rvfwInvalidImageIndex), c.Warned) << c.Name;
        if (c.Items == 0) continue;
        auto& bullet = dynamic_cast<TRVBulletItemInfo&>(data->LiveItem(0));
        EXPECT_EQ(bullet.ImageIndex, c.Index) << c.Name;
        // A bullet answers with its ordinary index even when asked for the hot one. A hotspot
        // whose header has no hot index does the same, so "5 1" gives 1 for both.
        EXPECT_EQ(bullet.GetImageIndex(true), c.Hot) << c.Name;
        EXPECT_EQ(data->GetItemText(0), "name");
        if (bullet.StyleNo == rvsHotspot) {
            EXPECT_EQ(bullet.GetBoolValueEx(iqxHoverSensitive, nullptr), c.Index != c.Hot) << c.Name;
        }
    }
}

TEST_F(RVImageListItemsTest, RtfHoldsTheImageAsAPictureOnlyWhenTheListHasIt) {
    auto data = NewData();
    data->AddTextItem("before", 0, 0);
    // Of the three images in Icons, 1 exists, 3 is one past the end and -1 lies before the start.
    for (int index : {1, 3, -1}) {
        auto bullet = std::make_unique<TRVBulletItemInfo>(data.get());
        bullet->ImageList = &Icons;
        bullet->ImageIndex = index;
        bullet->ParaNo = -1;
        data->AddItem("b", std::move(bullet));
    }
    for (TRVRTFOptions binary : {TRVRTFOptions(0), TRVRTFOptions(rvrtfSavePicturesBinary)}) {
        data->RTFOptions = RVDefaultRTFOptions | binary;
        TRVMemoryStream stream;
        ASSERT_TRUE(data->SaveRtf(stream, "", false, 0, clWhite, nullptr, true));
        std::string rtf(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        std::size_t at = rtf.find("{\\pict\\dibitmap0\\wbmwidthbytes");
        ASSERT_NE(at, std::string::npos) << rtf;
        // Goal sizes are in twips, 15 to a pixel at 96 pixels per inch: 16 * 15 = 240 and 12 * 15
        // = 180.
        EXPECT_NE(rtf.find("\\picw16\\pich12\\picwgoal240\\pichgoal180 ", at), std::string::npos);
        EXPECT_EQ(rtf.find("{\\pict", at + 1), std::string::npos)
            << "one picture: indexes 3 and -1 are outside";
        EXPECT_EQ(rtf.find("\\bin"), std::string::npos) << "always hexadecimal";
    }
}

TEST_F(RVImageListItemsTest, CopyingPropertiesLeavesTheAltText) {
    TRVHotspotItemInfo source(nullptr), target(nullptr);
    source.ImageList = &Icons;
    source.ImageIndex = 1;
    source.HotImageIndex = 2;
    source.NoHtmlSize = true;
    source.Alt = "source";
    target.Alt = "target";
    target.AssignProperties(source);
    EXPECT_EQ(target.ImageList, &Icons);
    EXPECT_EQ(target.ImageIndex, 1);
    EXPECT_EQ(target.HotImageIndex, 2);
    EXPECT_TRUE(target.NoHtmlSize);
    EXPECT_EQ(target.Alt, "target");
}

} // namespace
