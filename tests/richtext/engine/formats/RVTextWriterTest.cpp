// The plain-text writer in both encodings, and the document parameters' lines.
#include <gtest/gtest.h>

#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/items/RVPictures.h"
#include "support/TestSupport.h"

namespace {

// Widens ASCII text to UTF-16 with the low byte first: "a" becomes the bytes 61 00. The braces in
// the loop build a string of exactly two characters, so the zero byte is kept and does not end the
// text.
std::string Wide(const std::string& Ascii) {
    std::string out;
    for (char c : Ascii)
        out += std::string{c, '\0'};
    return out;
}

TEST(RVTextWriterTest, ParagraphsAndLineBreaksEndLines) {
    auto style = MakePlainStyle();
    TSelectionData data(style.get());
    data.AddTextItem("a", 0, 0);
    data.AddTextItem("b", 0, 0);
    // A third argument of 0 starts a new paragraph and -1 continues the current one. The break
    // stands between paragraphs, so none follows the last.
    EXPECT_EQ(SaveTextString(data, false, false), "a\r\nb");
    // The first flag chooses UTF-16 output and the second puts the signature FF FE in front of it.
    EXPECT_EQ(SaveTextString(data, true, true), "\xFF\xFE" + Wide("a\r\nb"));
    auto lineBreak = std::make_unique<TRVTextItemInfo>(&data);
    lineBreak->ItemOptions = ioLineBreakBefore;
    data.AddItem("c", std::move(lineBreak));
    // The item stays a line break inside the paragraph, and in plain text it ends the line with
    // the same two characters as a paragraph does.
    data.GetItem(2)->SetPageBreakBefore(false);
    EXPECT_EQ(SaveTextString(data, false, false), "a\r\nb\r\nc");
}

TEST(RVTextWriterTest, TextIsConvertedToTheOutputEncoding) {
    auto style = MakePlainStyle();
    TFontInfo* unicode = style->TextStyles().Add();
    unicode->Unicode = true;
    TSelectionData data(style.get());
    data.AddTextItem("\xE0", 0, 0);
    data.AddWideTextTag(u"\u0431\u4E00", 1, -1, 0);
    // The wide item is converted character by character: U+0431 has the place E1 in the code page,
    // while U+4E00 has none and becomes "?".
    EXPECT_EQ(SaveTextString(data, false, false), "\xE0\xE1?");
    // The length 6 is given because the fifth byte is zero and would otherwise end the literal.
    EXPECT_EQ(SaveTextString(data, true, false), std::string("\x30\x04\x31\x04\x00\x4E", 6));
}

TEST(RVTextWriterTest, TextOnlySkipsPicturesButNotTabs) {
    auto style = MakePlainStyle();
    TSelectionData data(style.get());
    data.AddTextItem("a", 0, 0);
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&data, std::make_unique<TRVBitmapImage>(1, 1), vaBaseline);
    picture->ParaNo = -1;
    data.AddItem("", std::move(picture));
    auto tab = std::make_unique<TRVTabItemInfo>(&data);
    tab->ParaNo = -1;
    data.AddItem("", std::move(tab));
    data.AddTextItem("b", 0, -1);
    EXPECT_EQ(SaveTextString(data, false, false, true), "a\tb");
    data.AddBreak();
    // The picture writes nothing here either, and the break becomes a line of ten hyphens.
    EXPECT_EQ(SaveTextString(data, false, false), "a\tb\r\n----------");
}

TEST(RVTextWriterTest, ASelectionWritesItsPartsAndItsListNumber) {
    auto style = MakePlainStyle();
    TRVListLevel& level = *style->ListStyles().Add()->Levels().Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";
    TSelectionData data(style.get());
    data.AddTextItem("first", 0, 0);
    // The marker is appended as item 1, so "second" is item 2 in the cases below.
    data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    data.AddTextItem("second", 0, -1);
    // Offsets count from 1 and the end is exclusive: from 3 in "first" gives "rst", and up to 4 in
    // "second" gives "sec". A selection that starts inside a list paragraph still gets its number,
    // and an empty one gives nothing.
    struct Case {
        int StartNo, StartOffs, EndNo, EndOffs;
        std::string Text;
    } cases[] = {
        {0, 3, 2, 4, "rst\r\n1. sec"},
        {2, 2, 2, 5, "1. eco"},
        {1, 0, 1, 1, "1. "},
        {0, 2, 0, 2, ""},
    };
    for (const Case& c : cases) {
        data.StartNo = c.StartNo, data.StartOffs = c.StartOffs, data.EndNo = c.EndNo,
        data.EndOffs = c.EndOffs;
        EXPECT_EQ(SaveTextString(data, false, false, false, true), c.Text) << c.StartNo << " " << c.StartOffs;
    }
}

TEST(RVTextWriterTest, EmptyDocumentsWriteNothingNotEvenTheSignature) {
    TSelectionData data(nullptr);
    EXPECT_EQ(SaveTextString(data, true, true), "");
}

TEST(RVTextWriterTest, FilesAreWrittenInBothEncodings) {
    TTempFolder folder;
    auto style = MakePlainStyle();
    TSelectionData data(style.get());
    data.AddTextItem("a", 0, 0);
    data.AddTextItem("b", 0, 0);
    ASSERT_TRUE(data.SaveTextFile(folder.Path() + "a.txt", 80, false));
    EXPECT_EQ(ReadFileBytes(folder.Path() + "a.txt"), "a\r\nb");
    ASSERT_TRUE(data.SaveTextFile(folder.Path() + "a.txt", 80, true));
    EXPECT_EQ(ReadFileBytes(folder.Path() + "a.txt"), std::string("\xFF\xFE") + Wide("a\r\nb"));
    EXPECT_FALSE(data.SaveTextFile(folder.Path() + "none/a.txt", 80, true));
}

// ---------------------------------------------------------------- document parameters

std::string RvfLines(const TRVDocParameters& Params) {
    TRVMemoryStream stream;
    Params.WriteDocParametersRvf(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

TEST(RVDocParametersTest, OnlyValuesOtherThanTheDefaultsAreStored) {
    TRVDocParameters params;
    EXPECT_EQ(RvfLines(params), "");
    EXPECT_TRUE(params.AreAllValuesDefault());
    params.Orientation = poLandscape;
    EXPECT_EQ(RvfLines(params), "Orientation=1\r\n");
    params.Reset();
    params.Units = rvuMillimeters;
    params.PageWidth = 210;
    params.PageHeight = 297;
    // The lines come in the writer's own order, not in that of the assignments.
    EXPECT_EQ(RvfLines(params), "Units=2\r\nPageHeight=297\r\nPageWidth=210\r\n");
    EXPECT_EQ(params.GetRVFLineCount(), 3);
    // 210 mm / 25.4 * 1440 is 11905.51, rounded to 11906. The default width of 8.2677 inches gives
    // the same after the reset.
    EXPECT_EQ(params.ToTwips(210), 11906);
    params.Reset();
    EXPECT_EQ(params.ToTwips(params.PageWidth), 11906);
    params.Units = rvuPixels;
    EXPECT_EQ(UnitsPerInch(rvuPixels), 96);
    params.ZoomMode = rvzmFullPage;
    params.MirrorMargins = true;
    // ZoomMode=0 is written because the test is against the default, not against zero. Changing
    // the units leaves the page width alone, so it has no line.
    EXPECT_EQ(RvfLines(params), "Units=4\r\nZoomMode=0\r\nMirrorMargins=1\r\n");
}

TEST(RVDocParametersTest, ReadsLinesWhateverTheLocale) {
    TFormatSettings saved = FormatSettings;
    // With a comma as the separator, "1.5" reads correctly only if the reader and writer ignore
    // this global.
    FormatSettings.DecimalSeparator = ',';
    TRVDocParameters params;
    params.ReadDocParameterRvf("LeftMargin=1.5");
    EXPECT_DOUBLE_EQ(params.LeftMargin, 1.5);
    EXPECT_EQ(RvfLines(params), "LeftMargin=1.5\r\n");
    params.ReadDocParameterRvf("MirrorMargins=yes");
    EXPECT_TRUE(params.MirrorMargins);
    params.ReadDocParameterRvf("MirrorMargins=0");
    EXPECT_FALSE(params.MirrorMargins);
    // A name that is not known and a line without "=" are both passed over without an error.
    params.ReadDocParameterRvf("Colour=red");
    params.ReadDocParameterRvf("PageWidth");
    EXPECT_DOUBLE_EQ(params.PageWidth, 8.2677165354);
    // A value that is no number throws before the field is changed.
    EXPECT_THROW(params.ReadDocParameterRvf("TopMargin=wide"), EConvertError);
    EXPECT_DOUBLE_EQ(params.TopMargin, 1);
    // The settings are global, so they are put back for the tests that run later. A failed EXPECT
    // does not leave the test and still reaches this line.
    FormatSettings = saved;
}

} // namespace
