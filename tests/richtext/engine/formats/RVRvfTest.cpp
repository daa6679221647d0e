// The native format: the writer's records and blocks, round trips of every
// item kind in both forms, the reader's repairs and refusals, and streams
// that must leave the document as it was.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/RVDocumentDump.h"
#include "richtext/engine/RVReportDocument.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/formats/RVSaveFile.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/formats/rvf/RVRvfStyles.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/style/RVStyleTemplates.h"
#include "support/PictureSamples.h"
#include "support/TestSupport.h"

namespace {

// Documents and hand-written byte strings are passed through the writer and the reader, and the
// result is compared as bytes, as text dumps or item by item. Documents built in a test are saved
// with SaveRvfString; the fixture's Load reads bytes into a target document, and ExpectRoundTrip
// joins the two and runs the invariant checker on the copy. The fixture's style sheet is shared by
// its source and by the copies that name no sheet of their own, so a read that adds styles is
// visible to later checks in that test. Small document subclasses supply pictures, image lists and
// tag options.
std::string Bytes(TRVMemoryStream& Stream) {
    return std::string(reinterpret_cast<const char*>(Stream.Memory()), std::size_t(Stream.Size()));
}

// A failed save is recorded without stopping the test, and the bytes written so far are still
// returned. ASSERT cannot be used here, because it leaves by a plain return and this function
// returns a string. No background object is passed and the colour is clNone.
std::string SaveRvfString(TCustomRVData& Data, TRVLayoutInfo* Layout = nullptr, bool SelectionOnly = false) {
    TRVMemoryStream stream;
    EXPECT_TRUE(Data.SaveRvf(stream, SelectionOnly, Layout, clNone));
    return Bytes(stream);
}

// Text styles: 0 Arial, 1 bold, 2 Unicode. Paragraph styles: 0 plain,
// 1 centred. List style 0: decimal.
std::unique_ptr<TRVStyle> MakeRvfStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    // The sheet may start with styles of its own, so the collection is emptied first; only then do
    // the loop's numbers 0, 1 and 2 match the style numbers the tests write in their records.
    style->TextStyles().Clear();
    for (int i = 0; i < 3; ++i) {
        TFontInfo& text = *style->TextStyles().Add();
        text.StyleName = i == 0 ? "Normal" : i == 1 ? "Bold \"text\"" : "Unicode";
        text.Style = i == 1 ? TFontStyles(fsBold) : TFontStyles(0);
        // Style 2 is the one Unicode style. Text read into it is widened and Unicode text read
        // into styles 0 or 1 is narrowed, which the encoding test relies on.
        text.Unicode = i == 2;
    }
    style->ParaStyles().Clear();
    style->ParaStyles().Add()->StyleName = "Body";
    TParaInfo& centred = *style->ParaStyles().Add();
    centred.StyleName = "Centred";
    centred.Alignment = rvaCenter;
    TRVListLevel& level = *style->ListStyles().Add()->Levels().Add();
    level.ListType = rvlstDecimal;
    // The pattern takes argument 0 as text and adds a full stop, so a counter shown as 3 becomes
    // "3.".
    level.FormatString = "%0:s.";
    return style;
}

// A document whose tag kind a test sets.
class TTagOptionsData : public TWriterTestData {
public:
    using TWriterTestData::TWriterTestData;
    // Both accessors work on this one field, so a test switches the tag kind with a plain
    // assignment. ExpectRoundTrip copies the value from the source, since string tags and numeric
    // tags are written differently.
    TRVOptions Options = RVDefaultOptions;
    TRVOptions GetOptions() const override { return Options; }
    void SetOptions(TRVOptions Value) override { Options = Value; }
};

class RVRvfTest : public ::testing::Test {
protected:
    // Declared before Data, which is built from this pointer. Members are destroyed in reverse
    // order, so the document goes first and does not outlive the sheet it was given.
    std::unique_ptr<TRVStyle> Style = MakeRvfStyle();
    TSelectionData Data{Style.get()};

    // Reads Bytes into a fresh document of the same style sheet.
    bool Load(const std::string& Bytes, TWriterTestData& Target, TRVLayoutInfo* Layout = nullptr) {
        TRVMemoryStream stream;
        stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
        // Writing leaves the position at the end of the stream. Without going back to 0 the reader
        // would find no bytes to read.
        stream.SetPosition(0);
        // The colour read from the stream is dropped here; tests that check it call LoadRvf
        // themselves.
        TColor color = clNone;
        return Target.LoadRvf(stream, color, Layout);
    }
    // Saves Source in the text form and then the binary form, reads each into a new document and
    // compares the dumps, so a property is covered as far as DumpRVData prints it. The ASSERT
    // inside ends this helper, not the calling test. Source is left with rvfoSaveBinary set,
    // because the binary pass comes last.
    void ExpectRoundTrip(TWriterTestData& Source) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(binary ? "binary" : "text");
            // Just the binary bit changes between passes; the options the test chose for
            // everything else stay as they were.
            Source.SetRVFOptions(binary ? Source.GetRVFOptions() | rvfoSaveBinary
                                        : Source.GetRVFOptions() & ~rvfoSaveBinary);
            std::string bytes = SaveRvfString(Source);
            TTagOptionsData copy(Style.get());
            // The copy must hold the same tag kind as the source before it reads. Otherwise a tag
            // written as quoted text would meet a document set up for another kind, and the dumps
            // could not be compared.
            copy.Options = Source.GetOptions();
            ASSERT_TRUE(Load(bytes, copy)) << bytes;
            EXPECT_EQ(CheckRVDataInvariants(copy), "");
            EXPECT_EQ(DumpRVData(copy), DumpRVData(Source));
        }
    }
};

// ---------------------------------------------------------------- records

TEST_F(RVRvfTest, OneLineParagraphsOfOneStyleShareOneRecord) {
    // With no options at all the output holds just the version line and the item records, in text
    // form, so the expected bytes can be written out in full.
    Data.SetRVFOptions(0);
    for (const char* text : {"one", "two", "three"})
        Data.AddTextItem(text, 0, 0);
    // The header reads: text style 0, three lines, paragraph style 0, options 0, save type 0, tag
    // 0. The three texts follow, one to a line. A second header would appear if an item differed
    // in any of those fields, as the tag test shows.
    EXPECT_EQ(SaveRvfString(Data), "-8 1 3\r\n0 3 0 0 0 0\r\none\r\ntwo\r\nthree\r\n");
}

TEST_F(RVRvfTest, AnEmptyDocumentWritesNothing) {
    // Even the version line is left out when there is no item to follow it.
    EXPECT_EQ(SaveRvfString(Data), "");
}

TEST_F(RVRvfTest, AnItemContinuingTheLineHasTheContinuesBit) {
    Data.SetRVFOptions(0);
    Data.AddTextItem("a", 0, 0);
    Data.AddTextItem("b", 1, -1);
    // The second header is "1 1 -1 1 0 0": text style 1, one line, paragraph -1 because the item
    // was added to the line before it, and options 1, the bit that marks a continuing item.
    EXPECT_EQ(SaveRvfString(Data), "-8 1 3\r\n0 1 0 0 0 0\r\na\r\n1 1 -1 1 0 0\r\nb\r\n");
}

TEST_F(RVRvfTest, StyleNamesAreQuotedWithInnerQuotesDoubled) {
    Data.SetRVFOptions(rvfoUseStyleNames);
    Data.AddTextItem("a", 1, 1);
    std::string bytes = SaveRvfString(Data);
    // Names take the places of the text style and paragraph style numbers, and the other fields do
    // not move. Bold "text" is enclosed in quotes and each inner quote becomes two, so the reader
    // can tell an inner quote from the closing one.
    EXPECT_EQ(bytes, "-8 1 3\r\n\"Bold \"\"text\"\"\" 1 \"Centred\" 0 0 0\r\na\r\n");
    TWriterTestData copy(Style.get());
    ASSERT_TRUE(Load(bytes, copy));
    // The names are looked up in the sheet that wrote them and give back the numbers 1 and 1.
    EXPECT_EQ(copy.GetItemStyle(0), 1);
    EXPECT_EQ(copy.GetItemPara(0), 1);
}

TEST_F(RVRvfTest, UnicodeTextEndsWithTheParagraphSeparatorInBinaryAndIsHexInText) {
    Data.AddWideTextTag(u"Жи", 2, 0, 0);
    Data.SetRVFOptions(rvfoSaveBinary);
    // Eight bytes of version line, thirteen of header and six of text make 27. The options field
    // is 8, the Unicode bit. The two letters are U+0416 and U+0438, low byte first, and the last
    // pair, 29 20, is U+2029, which ends the line in place of a carriage return and line feed.
    EXPECT_EQ(SaveRvfString(Data), std::string("-8 1 3\r\n2 1 0 8 0 0\r\n\x16\x04\x38\x04\x29\x20", 27));
    Data.SetRVFOptions(0);
    // Save type 3 marks hexadecimal Unicode. The digits are the same low-byte-first bytes, 16 04
    // 38 04, and the line now ends with an ordinary line end.
    EXPECT_EQ(SaveRvfString(Data), "-8 1 3\r\n2 1 0 8 3 0\r\n16043804\r\n");
}

TEST_F(RVRvfTest, StringTagsAreQuotedAndAnEmptyTagIsZero) {
    TTagOptionsData data(Style.get());
    data.Options |= rvoTagsArePChars;
    data.SetRVFOptions(0);
    // The empty tag, the text "0" and a text with quotes are the three cases that could be mixed
    // up: the empty one is written as a bare 0, while the text "0" keeps its quotes.
    data.AddTextItemTag("a", 0, 0, AnsiString());
    data.AddTextItemTag("b", 0, 0, AnsiString("0"));
    data.AddTextItemTag("c", 0, 0, AnsiString("say \"hi\""));
    // The three paragraphs share text and paragraph styles, yet each gets its own header, because
    // the tag is a header field and differs.
    EXPECT_EQ(SaveRvfString(data), "-8 1 3\r\n0 1 0 0 0 0\r\na\r\n0 1 0 0 0 \"0\"\r\nb\r\n"
                                   "0 1 0 0 0 \"say \"\"hi\"\"\"\r\nc\r\n");
    ExpectRoundTrip(data);
}

TEST_F(RVRvfTest, ACheckpointEndsARunAndPrecedesItsItem) {
    Data.SetRVFOptions(0);
    Data.AddTextItem("a", 0, 0);
    Data.AddCheckpoint("mark", true, 5);
    Data.AddTextItem("b", 0, 0);
    Data.AddCheckpoint("end", false, 0);
    // A checkpoint is a record of style -2 whose one line is its name, written before the item it
    // belongs to. For "mark" the sixth field is its tag, 5, and the seventh is 1 for the true
    // passed in. "end" was added after the last item, so its record closes the stream.
    EXPECT_EQ(SaveRvfString(Data), "-8 1 3\r\n0 1 0 0 0 0\r\na\r\n-2 1 0 0 0 5 1 0\r\nmark\r\n"
                                   "0 1 0 0 0 0\r\nb\r\n-2 1 0 0 0 0 0 0\r\nend\r\n");
    ExpectRoundTrip(Data);
}

// ---------------------------------------------------------------- round trips

TEST_F(RVRvfTest, EveryItemKindComesBackInBothForms) {
    // One document collects the item kinds, so their records are also read next to each other. A
    // paragraph number of -1 puts an item on the line of the one before it; 0 or 1 starts a
    // paragraph of that style.
    Data.AddTextItem("plain", 0, 0);
    Data.AddTextItemTag("tagged", 1, -1, 7);
    Data.AddWideTextTag(u"Юникод \u2603", 2, -1, 0);
    auto hinted = std::make_unique<TRVTextItemInfo>(&Data);
    hinted->StyleNo = 0;
    hinted->ParaNo = -1;
    hinted->Hint = "a \"quoted\" hint";
    Data.AddItem("hint", std::move(hinted));
    Data.AddBreakEx(3, brkDashed, clRed, 0);
    Data.AddBreak();
    auto tab = std::make_unique<TRVTabItemInfo>(&Data);
    tab->ParaNo = 1;
    tab->TextStyleNo = 1;
    Data.AddItem("", std::move(tab));
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&Data, std::make_unique<TRVBitmapImage>(7, 5), vaMiddle);
    picture->ParaNo = -1;
    // The properties are set away from plain values, so that one lost on the way can show as a
    // difference between the dumps.
    picture->ImageWidth = 20;
    picture->Alt = "chart";
    picture->ImageFileName = "c.bmp";
    picture->Resizable = false;
    picture->Spacing = 3;
    picture->VShift = -2;
    picture->Unremovable = true;
    Data.AddItem("pic", std::move(picture));
    auto hot = std::make_unique<TRVHotGraphicItemInfo>(&Data, MakeReportChart(), vaBaseline);
    hot->ParaNo = -1;
    Data.AddItem("hot", std::move(hot));
    // The marker opens the paragraph, and the text after it is added with -1 to stay on its line.
    // A marker needs an item after it in its paragraph; the reader adds an empty text where a
    // stream has none.
    Data.ApplyListMarker(-1, 0, 0, 3, true, 0);
    Data.AddTextItem("listed", 0, -1);
    auto label = std::make_unique<TRVLabelItemInfo>(&Data, 1, "Label");
    label->ParaNo = -1;
    label->SetMinWidth(40);
    label->SetAlignment(2);
    label->ProtectTextStyleNo = true;
    Data.AddItem("lbl", std::move(label));
    auto seq = std::make_unique<TRVSeqItemInfo>(&Data, "fig", rvseqUpperRoman, 0, 4, true);
    seq->ParaNo = -1;
    seq->FormatString = "(%s)";
    Data.AddItem("seq", std::move(seq));
    auto note = std::make_unique<TRVFootnoteItemInfo>(&Data, 1, 1, false);
    note->ParaNo = -1;
    // The note's own document is filled while the test still owns the note. AddItem then takes the
    // pointer by move, so note must not be used after that. The reference item comes first in the
    // inner document and the body continues its line.
    auto reference = std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 1);
    reference->Text = "1";
    note->Document->AddItem("", std::move(reference));
    note->Document->AddTextItem(" note body", 0, -1);
    note->Document->AddWideTextTag(u"и ещё", 2, 0, 0);
    Data.AddItem("fn", std::move(note));
    auto endnote = std::make_unique<TRVEndnoteItemInfo>(&Data, 0, 1, false);
    endnote->ParaNo = -1;
    endnote->Document->AddTextItem("end", 1, 0);
    Data.AddItem("en", std::move(endnote));
    Data.AddCheckpoint("last", false, 0);
    // The source must itself pass the checker before it is saved; if it did not, a failure in the
    // copy would say nothing about the format.
    ASSERT_EQ(CheckRVDataInvariants(Data), "");
    ExpectRoundTrip(Data);
}

// A file holds the same bytes as a stream, binary picture lines with their
// lengths included; the file's stream refuses to go back, which would
// leave a length unpatched.
TEST_F(RVRvfTest, AFileHoldsWhatAStreamHoldsPicturesIncluded) {
    Data.AddTextItem("before", 0, 0);
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&Data, std::make_unique<TRVBitmapImage>(7, 5), vaMiddle);
    picture->ParaNo = -1;
    Data.AddItem("pic", std::move(picture));
    Data.SetRVFOptions(Data.GetRVFOptions() | rvfoSaveBinary);
    TTempFolder temp;
    const AnsiString name = temp.Path() + "doc.rvf";
    ASSERT_TRUE(Data.SaveRvfFile(name, false, nullptr, clNone));
    // The file is compared with a memory save of the same document under the same options, so a
    // length written differently by the two routes would show as a byte difference.
    const std::string bytes = ReadFileBytes(name);
    EXPECT_EQ(bytes, SaveRvfString(Data));
    TWriterTestData copy(Style.get());
    ASSERT_TRUE(Load(bytes, copy));
    EXPECT_EQ(DumpRVData(copy), DumpRVData(Data));

    TRVSaveFileStream file(temp.Path() + "other.rvf");
    file.WriteBuffer("abcd", 4);
    // The position counts the four bytes written and can be asked for freely; it is the move back
    // to 0 that throws EWriteError.
    EXPECT_EQ(file.Position(), 4);
    EXPECT_THROW(file.SetPosition(0), EWriteError);
}

TEST_F(RVRvfTest, TheReportComesBackWithItsStylesLayoutAndProperties) {
    auto reportStyle = MakeReportStyle();
    TWriterTestData source(reportStyle.get());
    // The tests here that expect style or template blocks in the output set this flag on the
    // source document before saving.
    source.Flags |= 0x100;
    BuildReport(source);
    source.GetDocParameters(true)->LeftMargin = 1.5;
    source.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveLayout |
                         rvfoLoadLayout);
    TRVLayoutInfo layout;
    layout.LeftMargin = 11;
    layout.MaxTextWidth = 700;
    layout.BiDiMode = rvbdLeftToRight;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        source.SetRVFOptions(binary ? source.GetRVFOptions() | rvfoSaveBinary
                                    : source.GetRVFOptions() & ~rvfoSaveBinary);
        std::string bytes = SaveRvfString(source, &layout);
        // The copy starts from a new sheet rather than the report's, so styles that match
        // afterwards must have come from the stream.
        TRVStyle otherStyle(nullptr);
        TWriterTestData copy(&otherStyle);
        // The source's options include rvfoLoadLayout, and the copy needs them to take the layout
        // into readLayout.
        copy.SetRVFOptions(source.GetRVFOptions());
        TRVLayoutInfo readLayout;
        ASSERT_TRUE(Load(bytes, copy, &readLayout));
        EXPECT_EQ(CheckRVDataInvariants(copy), "");
        EXPECT_EQ(DumpRVData(copy), DumpRVData(source));
        EXPECT_EQ(CompareStyles(otherStyle.TextStyles(), reportStyle->TextStyles()), "");
        EXPECT_EQ(CompareStyles(otherStyle.ParaStyles(), reportStyle->ParaStyles()), "");
        EXPECT_EQ(CompareStyles(otherStyle.ListStyles(), reportStyle->ListStyles()), "");
        EXPECT_TRUE(readLayout.WasRead);
        EXPECT_EQ(readLayout.LeftMargin, 11);
        EXPECT_EQ(readLayout.MaxTextWidth, 700);
        EXPECT_EQ(readLayout.BiDiMode, rvbdLeftToRight);
        // Parameters are asked for with false here, unlike the true used to set them on the
        // source, and tested for null before the margin is read, so a stream that brought none
        // fails the assertion and does not crash.
        ASSERT_NE(copy.GetDocParameters(false), nullptr);
        EXPECT_DOUBLE_EQ(copy.GetDocParameters(false)->LeftMargin, 1.5);
    }
}

TEST_F(RVRvfTest, InsertingMergesTheStreamsStylesAndMapsItsNumbers) {
    TRVStyle otherStyle(nullptr);
    // Emptied so that the red style becomes number 0 of this sheet. That number clashes on purpose
    // with style 0 of the target, which is a different style.
    otherStyle.TextStyles().Clear();
    TFontInfo& red = *otherStyle.TextStyles().Add();
    red.Color = clRed;
    TWriterTestData source(&otherStyle);
    source.Flags |= 0x100;
    source.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveTextStyles);
    source.AddTextItem("red", 0, 0);
    std::string bytes = SaveRvfString(source);

    Data.AddTextItem("first", 0, 0);
    TRVMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    int index = 0;
    TColor color = clNone;
    ASSERT_TRUE(Data.InsertRvfAt(stream, index, false, nullptr, color));
    // The index is passed by reference and still names the first inserted item.
    EXPECT_EQ(index, 0);
    // The target had styles 0 to 2, so the red one is appended as number 3 and the inserted item's
    // style goes from 0 to 3. Had the numbers not been mapped, the item would show as the target's
    // "Normal".
    ASSERT_EQ(Style->TextStyles().Count(), 4);
    EXPECT_EQ(Style->TextStyles().GetItem(3)->Color, clRed);
    EXPECT_EQ(Data.GetItemText(0), "red");
    EXPECT_EQ(Data.GetItemStyle(0), 3);
    EXPECT_EQ(Data.GetItemText(1), "first");
    EXPECT_EQ(CheckRVDataInvariants(Data), "");
}

// ---------------------------------------------------------------- background

std::unique_ptr<TRVBitmapImage> MakeBackgroundTile() {
    auto tile = std::make_unique<TRVBitmapImage>(3, 2);
    tile->Fill(clYellow);
    // A single blue pixel in the last column of the last row leaves the tile without symmetry, so
    // a picture read upside down or mirrored has different bits.
    tile->SetPixel(2, 1, clBlue);
    return tile;
}

TEST_F(RVRvfTest, TheBackgroundRecordComesBackInBothForms) {
    struct Case {
        const char* Name;
        TBackgroundStyle Style;
        bool Picture;
        TBackgroundStyle ReadStyle;
        bool ReadPicture;
    };
    // The columns give the style and picture saved, then the style and picture expected. They
    // differ in one case: a picture under bsNoBitmap is not shown and does not come back, though
    // the style does.
    const Case cases[] = {
        {"tiled picture", bsTiled, true, bsTiled, true},
        {"picture in a corner", bsBottomRight, true, bsBottomRight, true},
        {"colour alone", bsNoBitmap, false, bsNoBitmap, false},
        {"picture not shown", bsNoBitmap, true, bsNoBitmap, false},
        {"style without a picture", bsCentered, false, bsCentered, false},
    };
    Data.AddTextItem("x", 0, 0);
    for (const Case& c : cases)
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (binary ? ", binary" : ", text"));
            TRVBackground background(true);
            background.Style = c.Style;
            if (c.Picture) background.AssignImage(MakeBackgroundTile(), false);
            Data.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveBack | (binary ? rvfoSaveBinary : 0));
            TRVMemoryStream stream;
            ASSERT_TRUE(Data.SaveRvf(stream, false, nullptr, &background, clRed));
            std::string bytes = Bytes(stream);
            // The background record comes straight after the version line, so it is found at
            // offset 8.
            EXPECT_EQ(bytes.find("-7 "), std::string("-8 1 3\r\n").size()) << bytes;

            TWriterTestData copy(Style.get());
            copy.SetRVFOptions(RVDefaultRVFOptions | rvfoLoadBack);
            TRVBackground read(true);
            // The reading side starts with another style and a 5 by 5 picture of its own. The
            // cases that bring no picture must therefore clear it, and old values left in place
            // would fail the checks below.
            read.Style = bsStretched;
            read.AssignImage(std::make_unique<TRVBitmapImage>(5, 5), false);
            TColor color = clNone;
            stream.SetPosition(0);
            ASSERT_TRUE(copy.LoadRvf(stream, color, nullptr, &read));
            EXPECT_EQ(color, clRed);
            EXPECT_EQ(read.Style, c.ReadStyle);
            // An absent picture is an empty image object, not a null pointer, so the object is
            // tested first and then asked whether it is empty.
            ASSERT_NE(read.GetImage(), nullptr);
            if (c.ReadPicture) {
                auto* tile = dynamic_cast<TRVBitmapImage*>(read.GetImage());
                ASSERT_NE(tile, nullptr);
                EXPECT_EQ(tile->Bits(), MakeBackgroundTile()->Bits());
            } else {
                EXPECT_TRUE(read.GetImage()->Empty());
            }
            EXPECT_EQ(DumpRVData(copy), DumpRVData(Data));
        }
}

TEST_F(RVRvfTest, TheBackgroundIsTakenOnlyWhenAskedAndOnlyFromAWholeStream) {
    Data.AddTextItem("x", 0, 0);
    TRVBackground background(true);
    background.Style = bsTiled;
    background.AssignImage(MakeBackgroundTile(), false);
    Data.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveBack);
    TRVMemoryStream stream;
    ASSERT_TRUE(Data.SaveRvf(stream, false, nullptr, &background, clRed));
    std::string whole = Bytes(stream);
    // Neither a selection nor a document without the option writes it.
    Data.StartNo = Data.EndNo = 0, Data.EndOffs = 1;
    TRVMemoryStream selection;
    ASSERT_TRUE(Data.SaveRvf(selection, true, nullptr, &background, clRed));
    EXPECT_EQ(Bytes(selection).find("-7 "), std::string::npos);
    Data.SetRVFOptions(RVDefaultRVFOptions);
    EXPECT_EQ(SaveRvfString(Data).find("-7 "), std::string::npos);

    struct Case {
        const char* Name;
        std::string Stream;
        TRVFOptions Options;
        bool Read;
        bool Taken;
    };
    // The damaged case appends a record that promises two lines and has one. The background stands
    // at the front of the stream, so it is already read when the damage is met, and it must be
    // held back until the whole stream has been read.
    const Case cases[] = {
        {"without the option", whole, RVDefaultRVFOptions, true, false},
        {"taken", whole, RVDefaultRVFOptions | rvfoLoadBack, true, true},
        {"damaged stream", whole + "0 2 0 0 0 0\r\nx\r\n", RVDefaultRVFOptions | rvfoLoadBack, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TWriterTestData copy(Style.get());
        copy.SetRVFOptions(c.Options);
        TRVBackground read(true);
        TColor color = clNone;
        TRVMemoryStream in;
        in.WriteBuffer(c.Stream.data(), int64_t(c.Stream.size()));
        in.SetPosition(0);
        EXPECT_EQ(copy.LoadRvf(in, color, nullptr, &read), c.Read);
        // When the background is not taken, colour, style and picture all keep their starting
        // values: clNone, bsNoBitmap and an empty image.
        EXPECT_EQ(color, c.Taken ? clRed : clNone);
        EXPECT_EQ(read.Style, c.Taken ? bsTiled : bsNoBitmap);
        EXPECT_EQ(read.GetImage()->Empty(), !c.Taken);
    }
    // Pasted, the stream's background is not the document's.
    TWriterTestData target(Style.get());
    target.SetRVFOptions(RVDefaultRVFOptions | rvfoLoadBack);
    target.AddTextItem("kept", 0, 0);
    TRVBackground untouched(true);
    TRVMemoryStream in;
    in.WriteBuffer(whole.data(), int64_t(whole.size()));
    in.SetPosition(0);
    // Index 1 inserts after the item "kept". The target does have rvfoLoadBack set, so it is the
    // insertion, not a missing option, that leaves the background alone.
    int index = 1;
    TColor color = clNone;
    ASSERT_TRUE(target.InsertRvfAt(in, index, false, nullptr, &untouched, color));
    EXPECT_EQ(color, clNone);
    EXPECT_TRUE(untouched.GetImage()->Empty());
}

TEST_F(RVRvfTest, ADamagedBackgroundPictureIsDroppedAndTheDocumentRead) {
    TWriterTestData copy(Style.get());
    copy.SetRVFOptions(RVDefaultRVFOptions | rvfoLoadBack);
    TRVBackground read(true);
    TColor color = clNone;
    // The record has two lines, the class name and the picture as hexadecimal. Its last two
    // fields, 2 and 255, come back as bsTiled and as the colour. The data 424D00 is valid
    // hexadecimal but holds just the two letters that open a bitmap file and one zero, so the
    // bitmap cannot be read from it.
    std::string stream = "-8 1 3\r\n-7 2 0 0 0 0 2 255\r\nTBitmap\r\n424D00\r\n0 1 0 0 0 0\r\nx\r\n";
    TRVMemoryStream in;
    in.WriteBuffer(stream.data(), int64_t(stream.size()));
    in.SetPosition(0);
    ASSERT_TRUE(copy.LoadRvf(in, color, nullptr, &read));
    EXPECT_EQ(copy.ItemCount(), 1);
    EXPECT_EQ(color, TColor(255));
    EXPECT_EQ(read.Style, bsTiled);
    EXPECT_TRUE(read.GetImage()->Empty());
    EXPECT_EQ(copy.GetRVFWarnings() & rvfwDamagedPicture, rvfwDamagedPicture);
    // Bad hexadecimal is a damaged stream.
    std::string badHex = "-8 1 3\r\n-7 2 0 0 0 0 2 255\r\nTBitmap\r\n4G\r\n";
    TRVMemoryStream bad;
    bad.WriteBuffer(badHex.data(), int64_t(badHex.size()));
    bad.SetPosition(0);
    EXPECT_FALSE(copy.LoadRvf(bad, color, nullptr, &read));
}

// ---------------------------------------------------------------- pictures

// Pictures stored by name come from here; the names asked are kept.
class TPictureByNameData : public TWriterTestData {
public:
    using TWriterTestData::TWriterTestData;
    // Maps a known name to the width of the bitmap handed out for it, so a test can tell from the
    // width which name was answered.
    std::map<AnsiString, int> Widths;
    std::vector<AnsiString> Asked;
    // The name is recorded before the lookup, so Asked also lists the names that were not found,
    // in order. An unknown name gives null; a known one gives a new bitmap one pixel high that the
    // caller owns.
    std::unique_ptr<TRVGraphic> DoRVFPictureNeeded(const AnsiString& Name, const TRVTag&) override {
        Asked.push_back(Name);
        auto it = Widths.find(Name);
        return it == Widths.end() ? nullptr : std::make_unique<TRVBitmapImage>(it->second, 1);
    }
};

TEST_F(RVRvfTest, APictureStoredByNameIsAskedForByNameThenByFileName) {
    struct Case {
        const char* Name;
        std::map<AnsiString, int> Known;
        std::vector<AnsiString> Asked;
        int Width; // 0: the item is dropped
    };
    // With "c.bmp" known, "logo" is asked for first and fails, then "c.bmp" is asked for and gives
    // width 6. With "logo" known the file name is never asked for. The source picture is 2 wide, a
    // width no case expects, so it cannot be mistaken for a picture from the map.
    const Case cases[] = {
        {"by name", {{"logo", 4}}, {"logo"}, 4},
        {"by file name", {{"c.bmp", 6}}, {"logo", "c.bmp"}, 6},
        {"unknown", {}, {"logo", "c.bmp"}, 0},
    };
    Data.AddTextItem("a", 0, 0);
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&Data, std::make_unique<TRVBitmapImage>(2, 2), vaMiddle);
    picture->ParaNo = -1;
    picture->ImageFileName = "c.bmp";
    Data.AddItem("logo", std::move(picture));
    // With the picture bodies left out, the stream keeps the item's name and file name but no
    // image data, which the search for the class name confirms.
    Data.SetRVFOptions(RVDefaultRVFOptions & ~rvfoSavePicturesBody);
    std::string bytes = SaveRvfString(Data);
    EXPECT_EQ(bytes.find("TBitmap"), std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPictureByNameData copy(Style.get());
        copy.Widths = c.Known;
        ASSERT_TRUE(Load(bytes, copy));
        EXPECT_EQ(copy.Asked, c.Asked);
        EXPECT_EQ(CheckRVDataInvariants(copy), "");
        if (c.Width == 0) {
            EXPECT_EQ(copy.ItemCount(), 1);
            // The picture item is gone, so there is nothing further to look at.
            continue;
        }
        ASSERT_EQ(copy.ItemCount(), 2);
        // A cast to a reference throws when the item is of another type, which fails the test, so
        // no null check is needed here.
        auto& read = dynamic_cast<TRVGraphicItemInfo&>(copy.LiveItem(1));
        EXPECT_EQ(read.Image->Width(), c.Width);
        EXPECT_EQ(read.ImageFileName, "c.bmp");
    }
}

TEST(RVInvalidPictureTest, TheStyleSheetsPictureIsBuiltInUntilSetAndCopied) {
    TRVStyle style(nullptr);
    ASSERT_NE(style.GetInvalidPicture(), nullptr);
    EXPECT_EQ(style.GetInvalidPicture()->Width(), 32);
    TRVBitmapImage own(5, 3);
    style.SetInvalidPicture(&own);
    // The sheet keeps a copy, so the caller's picture may be a local that goes away. Setting null
    // afterwards does not leave the sheet without a picture; it brings the built-in one back.
    EXPECT_NE(style.GetInvalidPicture(), &own);
    EXPECT_EQ(style.GetInvalidPicture()->Width(), 5);
    style.SetInvalidPicture(nullptr);
    EXPECT_EQ(style.GetInvalidPicture()->Width(), 32);
}

// A picture whose data cannot be written.
class TUnsavablePicture : public TRVBitmapImage {
public:
    TUnsavablePicture() : TRVBitmapImage(9, 9) {}
    // Two bytes are written before the throw, so the writer already has part of the picture in its
    // output and must not leave it there. The text "b" after the picture shows whether the records
    // still line up.
    void SaveToStream(TStream& Stream) const override {
        Stream.WriteBuffer("BM", 2);
        throw EInvalidGraphic("cannot save");
    }
};

TEST_F(RVRvfTest, APictureThatCannotBeReadOrWrittenBecomesTheInvalidPicture) {
    // The three sizes tell the outcomes apart: the unsavable picture is 9 wide, this one 5, and
    // the built-in one 32.
    TRVBitmapImage invalid(5, 3);
    invalid.Fill(clRed);
    Style->SetInvalidPicture(&invalid);
    Data.AddTextItem("a", 0, 0);
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&Data, std::make_unique<TUnsavablePicture>(), vaMiddle);
    picture->ParaNo = -1;
    picture->Alt = "chart";
    Data.AddItem("pic", std::move(picture));
    Data.AddTextItem("b", 0, -1);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        Data.SetRVFOptions(RVDefaultRVFOptions | (binary ? rvfoSaveBinary : 0));
        std::string bytes = SaveRvfString(Data);
        TWriterTestData copy(Style.get());
        ASSERT_TRUE(Load(bytes, copy)) << bytes;
        ASSERT_EQ(copy.ItemCount(), 3);
        auto& read = dynamic_cast<TRVGraphicItemInfo&>(copy.LiveItem(1));
        EXPECT_EQ(read.Image->Width(), 5);
        // The picture is replaced but the item's other properties stay.
        EXPECT_EQ(read.Alt, "chart");
        EXPECT_EQ(copy.GetItemText(2), "b");
    }
    // Data that does not read as its class.
    TWriterTestData copy(Style.get());
    // Three lines follow the header: the item's name, the class name and the data. The data
    // decodes to four bytes, too few for a bitmap, so the item stays with the invalid picture and
    // a warning is set.
    ASSERT_TRUE(Load("-8 1 3\r\n-3 3 0 0 0 0 0\r\npic\r\nTBitmap\r\n424D0000\r\n", copy));
    ASSERT_EQ(copy.ItemCount(), 1);
    EXPECT_EQ(dynamic_cast<TRVGraphicItemInfo&>(copy.LiveItem(0)).Image->Width(), 5);
    EXPECT_EQ(copy.GetRVFWarnings() & rvfwDamagedPicture, rvfwDamagedPicture);
}

// Pictures of other programs' formats are stored by their class name and
// come back as the same file.
TEST_F(RVRvfTest, PngPicturesAndMetafilesComeBackAsTheyWere) {
    using namespace picture_samples;
    const std::string files[] = {HalfClearPng(), HalfRedWmf(), HalfRedEmf()};
    for (const std::string& file : files) {
        auto graphic = RVReadGraphic(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        auto picture = std::make_unique<TRVGraphicItemInfo>(&Data, std::move(graphic), vaMiddle);
        // The first picture has to start a paragraph; the other two continue its line.
        picture->ParaNo = Data.ItemCount() == 0 ? 0 : -1;
        Data.AddItem("pic", std::move(picture));
    }
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        Data.SetRVFOptions(RVDefaultRVFOptions | (binary ? rvfoSaveBinary : 0));
        const std::string bytes = SaveRvfString(Data);
        EXPECT_NE(bytes.find("TPngImage"), std::string::npos);
        EXPECT_NE(bytes.find("TMetafile"), std::string::npos);
        TWriterTestData copy(Style.get());
        ASSERT_TRUE(Load(bytes, copy)) << bytes;
        ASSERT_EQ(copy.ItemCount(), 3);
        EXPECT_EQ(copy.GetRVFWarnings(), 0u);
        for (int i = 0; i < 3; ++i) {
            auto& read = dynamic_cast<TRVGraphicItemInfo&>(copy.LiveItem(i));
            TRVMemoryStream saved;
            read.Image->SaveToStream(saved);
            // Saving the picture again must give the original file byte for byte, so a picture
            // that was decoded and encoded anew would fail even if it looked the same.
            EXPECT_EQ(Bytes(saved), files[i]) << i;
        }
    }
}

// ---------------------------------------------------------------- reading

TEST_F(RVRvfTest, AStreamWithoutAVersionRecordHasNoOptionsField) {
    TWriterTestData copy(Style.get());
    // The header has five fields where later streams have six: text style 0, three lines,
    // paragraph style 1, and no options number. If the reader expected one, it would take the next
    // field for it.
    ASSERT_TRUE(Load("0 3 1 0 0\r\na\r\nb\r\nc\r\n", copy));
    ASSERT_EQ(copy.ItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(copy.IsParaStart(i));
        EXPECT_EQ(copy.GetItemPara(i), 1);
    }
}

TEST_F(RVRvfTest, LineEndsOfEveryKindAreAccepted) {
    TWriterTestData copy(Style.get());
    // The line feed ends the version line, the carriage return ends the header, the zero byte ends
    // "a", and the end of the stream ends "b". The length 22 is given because a string built from
    // the literal alone would stop at the zero byte.
    ASSERT_TRUE(Load(std::string("-8 1 3\n0 2 0 0 0 0\ra\0b", 22), copy));
    ASSERT_EQ(copy.ItemCount(), 2);
    EXPECT_EQ(copy.GetItemText(1), "b");
}

TEST_F(RVRvfTest, UnknownStyleNumbersFailOrBecomeZero) {
    struct Case {
        const char* Name;
        std::string Stream;
        bool Convert;
        bool Read;
    };
    // The sheet has text styles 0 to 2 and paragraph styles 0 and 1, so 9 is unknown as either.
    // Without conversion the load fails and "kept" stays; with it the stream's single item
    // replaces "kept". The warning is expected both ways.
    const Case cases[] = {
        {"text style, no conversion", "-8 1 3\r\n9 1 0 0 0 0\r\nx\r\n", false, false},
        {"text style, converted", "-8 1 3\r\n9 1 0 0 0 0\r\nx\r\n", true, true},
        {"paragraph style, converted", "-8 1 3\r\n0 1 9 0 0 0\r\nx\r\n", true, true},
        {"tab's text style, converted", "-8 1 3\r\n-12 0 0 0 0 0 9\r\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TWriterTestData copy(Style.get());
        copy.AddTextItem("kept", 0, 0);
        copy.SetRVFOptions(c.Convert ? rvfoConvUnknownStylesToZero : 0);
        EXPECT_EQ(Load(c.Stream, copy), c.Read);
        EXPECT_EQ(copy.GetRVFWarnings() & rvfwInvalidStyleIndex, rvfwInvalidStyleIndex);
        if (c.Read) {
            ASSERT_EQ(copy.ItemCount(), 1);
            // A tab has a negative style number that tells its kind, so its text style is asked
            // for separately. For text items the style number is itself the text style.
            EXPECT_EQ(copy.LiveItem(0).StyleNo < 0 ? copy.LiveItem(0).GetAssociatedTextStyleNo()
                                                   : copy.GetItemStyle(0),
                      0);
        } else {
            EXPECT_EQ(copy.GetItemText(0), "kept");
        }
    }
}

TEST_F(RVRvfTest, TextIsConvertedToTheEncodingOfItsStyle) {
    TWriterTestData copy(Style.get());
    // Unicode hexadecimal into the 8-bit style 0, 8-bit text into the Unicode style 2.
    ASSERT_TRUE(Load("-8 1 3\r\n0 1 0 8 3 0\r\n16043804\r\n2 1 0 0 0 0\r\nab\r\n", copy));
    EXPECT_EQ(copy.GetItemText(0), "Жи"_cp);
    EXPECT_FALSE(copy.LiveItem(0).IsUnicode());
    EXPECT_TRUE(copy.LiveItem(1).IsUnicode());
    // Widening adds a zero byte after each letter, low byte first, so "ab" becomes four bytes. The
    // length is needed because of the zeros inside.
    EXPECT_EQ(copy.GetItemText(1), std::string("a\0b\0", 4));
    // The warnings are compared as a whole, so these two must be set and no other.
    EXPECT_EQ(copy.GetRVFWarnings(), rvfwTextFromUnicode | rvfwTextToUnicode);
}

TEST_F(RVRvfTest, AStreamEndingWithAMarkerGetsAnEmptyTextAfterIt) {
    TWriterTestData copy(Style.get());
    ASSERT_TRUE(Load("-8 1 3\r\n-11 0 0 0 0 0 0 0 1 0\r\n", copy));
    ASSERT_EQ(copy.ItemCount(), 2);
    // The added text takes style 0 and follows the marker, since a marker may not be the last item
    // of its paragraph.
    EXPECT_EQ(copy.LiveItem(1).StyleNo, 0);
    EXPECT_EQ(CheckRVDataInvariants(copy), "");
}

// A line break after a full-line item, or on one, would leave the item off
// a paragraph start where none can continue.
TEST_F(RVRvfTest, NoLineBreakFollowsOrTakesAFullLineItem) {
    // The first stream puts options 6, page break and line break together, on a text after a break
    // item. The second puts the line break bit on the break item itself. The third puts it on the
    // first item, where there is no earlier line to continue.
    const char* streams[] = {
        "-8 1 3\r\n0 1 0 0 0 0\r\nbefore\r\n-1 0 0 0 0 0 \r\n0 1 0 6 0 0\r\nafter\r\n",
        "-8 1 3\r\n0 1 0 0 0 0\r\nbefore\r\n-1 0 0 4 0 0 \r\n0 1 0 0 0 0\r\nafter\r\n",
        "-8 1 3\r\n0 1 0 4 0 0\r\nfirst\r\n",
    };
    for (const char* stream : streams) {
        SCOPED_TRACE(stream);
        TWriterTestData copy(Style.get());
        ASSERT_TRUE(Load(stream, copy));
        EXPECT_EQ(CheckRVDataInvariants(copy), "");
    }
}

TEST_F(RVRvfTest, TwoCheckpointRecordsInARowKeepTheFirst) {
    TWriterTestData copy(Style.get());
    // The second checkpoint header stops after six fields where the first has eight, and both
    // forms are accepted. The later name is dropped and not counted, so one item has one
    // checkpoint.
    ASSERT_TRUE(
        Load("-8 1 3\r\n-2 1 0 0 0 0 0 0\r\nfirst\r\n-2 1 0 0 0 0\r\nsecond\r\n0 1 0 0 0 0\r\nx\r\n", copy));
    ASSERT_NE(copy.GetItemCheckpoint(0), nullptr);
    EXPECT_EQ(copy.GetItemCheckpoint(0)->Name, "first");
    EXPECT_EQ(copy.CheckpointCount, 1);
}

TEST_F(RVRvfTest, ADamagedStreamLeavesTheDocumentAndItsStylesAsTheyWere) {
    auto reportStyle = MakeReportStyle();
    TWriterTestData source(reportStyle.get());
    source.Flags |= 0x100;
    BuildReport(source);
    source.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveTextStyles | rvfoSaveParaStyles);
    std::string whole = SaveRvfString(source);
    Data.AddTextItem("kept", 0, 0);
    AnsiString before = DumpRVData(Data);
    // Counted before the damaged reads: the streams carry text styles of their own, and a read
    // that fails part way must not leave any of them in the sheet.
    int textStyles = Style->TextStyles().Count();
    // Cut inside the picture's line, and one record short of its lines.
    for (const std::string& damaged : {whole.substr(0, whole.size() / 4), whole.substr(0, whole.size() / 2),
                                       whole + "0 2 0 0 0 0\r\nx\r\n"}) {
        SCOPED_TRACE(damaged.size());
        // The load goes into Data itself, which already has content, and not into an empty copy,
        // so a change made before the damage was found would show in the dump.
        EXPECT_FALSE(Load(damaged, Data));
        EXPECT_EQ(DumpRVData(Data), before);
        EXPECT_EQ(Style->TextStyles().Count(), textStyles);
    }
}

TEST_F(RVRvfTest, LengthsBeyondTheDataAndDeepNotesAreRefused) {
    TWriterTestData copy(Style.get());
    // A binary picture line that claims more bytes than follow.
    EXPECT_FALSE(Load(std::string("-8 1 3\r\n-3 3 0 0 2 0 0\r\np\r\nTBitmap\r\n\xff\xff\xff\x7f", 36), copy));
    // Notes inside notes, deeper than any document has them.
    std::string body = "-8 1 3\r\n0 1 0 0 0 0\r\nx\r\n";
    // The body is wrapped from the inside out, one note per pass, until it is deeper than the
    // limit. The header announces eight lines: seven of text and the binary one, which holds the
    // whole document built so far.
    for (int depth = 0; depth < RVMaxNestingDepth + 2; ++depth) {
        auto n = uint32_t(body.size());
        // The length goes before the body as four bytes, lowest first. The first body is 24 bytes
        // long, so its length is 18 00 00 00 in hexadecimal.
        std::string size{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
        body = "-8 1 3\r\n-203 8 0 0 2 0 0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n1\r\nfn\r\n" + size + body;
        // After three passes the stream is still read, which shows that the wrapping is well
        // formed and that the refusal below comes from the depth.
        if (depth == 2) {
            TWriterTestData shallow(Style.get());
            EXPECT_TRUE(Load(body, shallow));
        }
    }
    EXPECT_FALSE(Load(body, copy));
    EXPECT_EQ(copy.ItemCount(), 0);
}

// Damaged style blocks: a value no style can have, which the source's
// checker refuses, reads back as the default and passes it.
TEST_F(RVRvfTest, StyleBlockValuesOutOfRangeReadAsTheDefault) {
    struct Case {
        const char* Name;
        std::function<void(TRVStyle&)> Damage;
    };
    // The style numbers are taken just past the end: the sheet has three text styles, so a default
    // text style of 3 is the first invalid one, and two paragraph styles, so a next paragraph
    // style of 2 is too.
    const Case cases[] = {
        {"underline type 13",
         [](TRVStyle& S) { S.TextStyles().GetItem(0)->UnderlineType = TRVUnderlineType(13); }},
        {"script 200",
         [](TRVStyle& S) { S.TextStyles().GetItem(1)->SubSuperScriptType = TRVSubSuperScriptType(200); }},
        {"text bidi 3", [](TRVStyle& S) { S.TextStyles().GetItem(0)->BiDiMode = TRVBiDiMode(3); }},
        {"next text style 9", [](TRVStyle& S) { S.TextStyles().GetItem(0)->NextStyleNo = 9; }},
        {"base text style -5", [](TRVStyle& S) { S.TextStyles().GetItem(0)->BaseStyleNo = -5; }},
        {"alignment 4", [](TRVStyle& S) { S.ParaStyles().GetItem(0)->Alignment = TRVAlignment(4); }},
        {"line spacing type 2",
         [](TRVStyle& S) { S.ParaStyles().GetItem(0)->LineSpacingType = TRVLineSpacingType(2); }},
        {"border style 6",
         [](TRVStyle& S) { S.ParaStyles().GetItem(0)->Border().Style = TRVBorderStyle(6); }},
        {"tab align 3", [](TRVStyle& S) { S.ParaStyles().GetItem(0)->Tabs().Add()->Align = TRVTabAlign(3); }},
        {"default text style 3", [](TRVStyle& S) { S.ParaStyles().GetItem(1)->DefStyleNo = 3; }},
        {"next paragraph style 2", [](TRVStyle& S) { S.ParaStyles().GetItem(1)->NextParaNo = 2; }},
        {"list type 10",
         [](TRVStyle& S) { S.ListStyles().GetItem(0)->Levels().GetItem(0)->ListType = TRVListType(10); }},
        {"marker alignment 3",
         [](TRVStyle& S) {
             S.ListStyles().GetItem(0)->Levels().GetItem(0)->MarkerAlignment = TRVMarkerAlignment(3);
         }},
        {"marker follow 3",
         [](TRVStyle& S) {
             S.ListStyles().GetItem(0)->Levels().GetItem(0)->MarkerFollow = TRVMarkerFollow(3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new sheet for each case keeps one damage from carrying over into the next.
        auto damaged = MakeRvfStyle();
        TWriterTestData source(damaged.get());
        source.Flags |= 0x100;
        source.AddTextItem("x", 0, 0); // before the damage, which a checking build refuses
        c.Damage(*damaged);
        // Confirms that the damage really breaks a rule of the checker. Without this a harmless
        // value would let the case pass without testing the reader.
        ASSERT_NE(CheckRVDataInvariants(source), "");
        for (bool binary : {false, true}) {
            source.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveTextStyles | rvfoSaveParaStyles |
                                 (binary ? rvfoSaveBinary : 0));
            std::string bytes = SaveRvfString(source);
            // The copy reads into a new sheet, so its styles are those of the stream and the
            // damaged sheet is not consulted.
            TRVStyle readStyle(nullptr);
            TWriterTestData copy(&readStyle);
            copy.SetRVFOptions(source.GetRVFOptions());
            ASSERT_TRUE(Load(bytes, copy));
            EXPECT_EQ(CheckRVDataInvariants(copy), "");
            // Saved as RTF, the styles index no table past its end.
            TRVMemoryStream rtf;
            EXPECT_TRUE(copy.SaveRtf(rtf, "", false, 0, clNone, nullptr, true));
        }
    }
}

// Item options and numbers that would leave a document the checker
// refuses are repaired as the items are read.
TEST_F(RVRvfTest, ItemsOffTheDocumentsRulesAreRepaired) {
    struct Case {
        const char* Name;
        std::string Stream;
        int Items;
    };
    // Options add up from 1 for continuing, 2 for page break, 4 for line break and 8 for Unicode:
    // 6 is a page break on a line break, 3 a page break on a continuing item, and -1 sets them
    // all. The marker alone gives three items from two records, because an empty text is put after
    // it before "x" starts its own paragraph.
    const Case cases[] = {
        {"page break on a line break", "-8 1 3\r\n0 1 0 0 0 0\r\na\r\n0 1 0 6 0 0\r\nb\r\n", 2},
        {"page break inside a paragraph", "-8 1 3\r\n0 1 0 0 0 0\r\na\r\n0 1 -1 3 0 0\r\nb\r\n", 2},
        {"tab of text style -6", "-8 1 3\r\n-12 0 0 0 0 0 -6\r\n", 1},
        {"marker alone in its paragraph", "-8 1 3\r\n-11 0 0 0 0 0 0 0 1 0\r\n0 1 0 0 0 0\r\nx\r\n", 3},
        {"marker inside a paragraph",
         "-8 1 3\r\n0 1 0 0 0 0\r\na\r\n-11 0 -1 0 0 0 0 0 1 0\r\n0 1 -1 0 0 0\r\nx\r\n", 3},
        {"new line naming another paragraph style",
         "-8 1 3\r\n0 1 0 0 0 0\r\na\r\n0 1 0 0 0 0\r\nb\r\n0 1 1 4 0 0\r\nc\r\n", 3},
        {"all options on a new line naming another paragraph style",
         "-8 1 3\r\n0 1 0 0 0 0\r\na\r\n0 1 0 0 0 0\r\nb\r\n0 1 1 -1 0 0\r\ncd\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TWriterTestData copy(Style.get());
        copy.SetRVFOptions(rvfoConvUnknownStylesToZero);
        ASSERT_TRUE(Load(c.Stream, copy));
        EXPECT_EQ(CheckRVDataInvariants(copy), "");
        EXPECT_EQ(copy.ItemCount(), c.Items);
    }
    // Without conversion a tab of no text style is dropped, as one of an
    // unknown number.
    TWriterTestData strict(Style.get());
    strict.SetRVFOptions(0);
    ASSERT_TRUE(Load("-8 1 3\r\n0 1 0 0 0 0\r\na\r\n-12 0 0 0 0 0 -6\r\n", strict));
    // Just the text "a" is left. The read itself succeeds, unlike that of a text item with an
    // unknown style, which fails without conversion.
    EXPECT_EQ(strict.ItemCount(), 1);
    EXPECT_EQ(strict.GetRVFWarnings() & rvfwInvalidStyleIndex, rvfwInvalidStyleIndex);
}

// A sequence's pattern is the file's own text: one that does not take the
// counter leaves the document read, the counter shown alone.
TEST_F(RVRvfTest, ASequenceWhosePatternDoesNotFitShowsItsCounter) {
    // The counter is supplied as one text argument. These patterns ask in turn for a whole number,
    // for a second argument, for argument 2, for nothing after a percent sign, and for a
    // floating-point number.
    const char* patterns[] = {"(%d)", "%s%s", "%2:s", "100%", "%f"};
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        std::string stream = "-8 1 3\r\n0 1 0 0 0 0\r\nFigure \r\n-202 10 -1 1 0 0 0\r\nfig\r\n3\r\n"
                             "1\r\n7\r\n0\r\n0\r\n0\r\nno-protect\r\nseq\r\n" +
                             std::string(pattern) + "\r\n";
        TWriterTestData copy(Style.get());
        ASSERT_TRUE(Load(stream, copy));
        EXPECT_EQ(CheckRVDataInvariants(copy), "");
        ASSERT_EQ(copy.ItemCount(), 2);
        auto* seq = dynamic_cast<TRVSeqItemInfo*>(copy.GetItem(1));
        ASSERT_NE(seq, nullptr);
        // The pattern is kept as the file had it, so saving again does not lose it. Only the shown
        // text falls back to the bare counter: 7 in small Roman numerals, "vii".
        EXPECT_EQ(seq->FormatString, pattern);
        EXPECT_EQ(seq->Text, "vii");
    }
}

// ---------------------------------------------------------------- what a save refuses or repairs

TEST_F(RVRvfTest, WhatWouldNotReadBackIsRefusedOrWrittenAsHex) {
    TWriterTestData bad(Style.get());
    // A line end closes a text line in the format, so this one item would come back as two lines.
    // The save reports failure instead of writing it.
    bad.AddTextItem("line\r\nend", 0, 0);
    TRVMemoryStream stream;
    EXPECT_FALSE(bad.SaveRvf(stream, false, nullptr, clNone));

    // A Unicode text holding the paragraph separator goes as hexadecimal
    // even in the binary form.
    Data.AddWideTextTag(u"a\u2029b", 2, 0, 0);
    // An ordinary Unicode text of the same style follows, so the binary stream has to change from
    // a hexadecimal line to a plain one between two items.
    Data.AddWideTextTag(u"plain", 2, 0, 0);
    ExpectRoundTrip(Data);
}

TEST_F(RVRvfTest, ASelectionInsideAListParagraphCarriesItsMarker) {
    Data.SetRVFOptions(0);
    Data.AddTextItem("before", 0, 0);
    Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data.AddTextItem("item text", 0, -1);
    // Item 0 is "before", item 1 the marker and item 2 the text. Offsets count from 1 and the end
    // is not included, so 6 to 10 of "item text" is "text". The selection starts inside the text,
    // and the output has no marker.
    Data.StartNo = 2, Data.StartOffs = 6, Data.EndNo = 2, Data.EndOffs = 10;
    EXPECT_EQ(SaveRvfString(Data, nullptr, true), "-8 1 3\r\n0 1 -1 1 0 0\r\ntext\r\n");
    // Now the selection starts on the marker and ends before offset 5 of the text, so the marker's
    // record is written first and "item" continues its line.
    Data.StartNo = 1, Data.StartOffs = 0;
    Data.EndOffs = 5;
    std::string bytes = SaveRvfString(Data, nullptr, true);
    EXPECT_EQ(bytes, "-8 1 3\r\n-11 0 0 0 0 0 0 0 1 0\r\n0 1 -1 1 0 0\r\nitem\r\n");
}

// ---------------------------------------------------------------- style templates

// "Normal" (Times 11), "Heading" under it (bold, centred), "Sub" under
// "Heading" (italic); text style 1 was made from "Heading".
void AddRvfTemplates(TRVStyle& Style) {
    TRVStyleTemplateCollection& t = Style.StyleTemplates();
    t.DefStyleName = "Template %d";
    TRVStyleTemplate* normal = t.Add();
    normal->SetName("Normal");
    normal->TextStyle().FontName = "Times New Roman";
    normal->TextStyle().Size = 11;
    // The mask names the properties a template sets. "Heading" and "Sub" list neither font name
    // nor size, so the values a text gets through them come from here.
    normal->ValidTextProperties = RVFontProp(rvfiFontName) | RVFontProp(rvfiSize);
    TRVStyleTemplate* heading = t.Add();
    heading->SetName("Heading");
    heading->TextStyle().Style = fsBold;
    heading->ParaStyle().Alignment = rvaCenter;
    heading->ValidTextProperties = RVFontProp(rvfiBold);
    heading->ValidParaProperties1 = TRVParaInfoProperties1(RVParaProp(rvpiAlignment));
    // Parents are linked by id, so the parent must already be in the collection and have its id
    // when the child is set up.
    heading->SetParentId(normal->Id());
    TRVStyleTemplate* sub = t.Add();
    sub->SetName("Sub");
    sub->TextStyle().Style = fsItalic;
    sub->ValidTextProperties = RVFontProp(rvfiItalic);
    sub->SetParentId(heading->Id());
    Style.TextStyles().GetItem(1)->StyleTemplateId = heading->Id();
}

TEST_F(RVRvfTest, StyleTemplatesComeBackWithTheirIdsAndParents) {
    AddRvfTemplates(*Style);
    Data.Flags |= 0x100;
    Data.AddTextItem("x", 1, 0);
    const TRVStyleTemplateCollection& source = Style->StyleTemplates();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        Data.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveTextStyles | rvfoSaveParaStyles |
                           (binary ? rvfoSaveBinary : 0));
        std::string bytes = SaveRvfString(Data);
        // Starts without the templates, so the three found later were read from the stream.
        TRVStyle readStyle(nullptr);
        TWriterTestData copy(&readStyle);
        ASSERT_TRUE(Load(bytes, copy));
        const TRVStyleTemplateCollection& read = readStyle.StyleTemplates();
        ASSERT_EQ(read.Count(), 3);
        EXPECT_EQ(read.DefStyleName, "Template %d");
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(read[i]->Name(), source[i]->Name());
            EXPECT_EQ(read[i]->Id(), source[i]->Id());
            EXPECT_EQ(read[i]->ParentId(), source[i]->ParentId());
            EXPECT_EQ(read[i]->ValidTextProperties, source[i]->ValidTextProperties);
            EXPECT_EQ(read[i]->ValidParaProperties1, source[i]->ValidParaProperties1);
        }
        EXPECT_EQ(read.NormalStyleTemplate(), read[0]);
        EXPECT_EQ(read[2]->Parent(), read[1]) << "parents are linked after reading";
        EXPECT_EQ(read[1]->Children(), std::vector<TRVStyleTemplate*>({read[2]}));
        EXPECT_EQ(readStyle.TextStyles().GetItem(1)->StyleTemplateId, read[1]->Id());
        // The chain works as it did: Sub, Heading, then Normal.
        TFontInfo font(nullptr);
        // Applying "Sub" gathers the chain: italic from itself, bold from "Heading", font name and
        // size 11 from "Normal". The alignment below is centred through "Heading", as "Sub" sets
        // no paragraph property.
        read[2]->ApplyToTextStyle(font, nullptr, true);
        EXPECT_EQ(font.Style, fsBold | fsItalic);
        EXPECT_EQ(font.FontName, "Times New Roman");
        EXPECT_EQ(font.Size, 11);
        TParaInfo para(nullptr);
        read[2]->ApplyToParaStyle(para, true);
        EXPECT_EQ(para.Alignment, rvaCenter);
    }
    // Only a whole document brings templates; an insertion keeps the sheet's.
    TRVStyle other(nullptr);
    TWriterTestData target(&other);
    target.AddTextItem("y", 0, 0);
    TRVMemoryStream stream;
    std::string bytes = SaveRvfString(Data);
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    // The templates are in these bytes, but the text goes in after "y" as an insertion, and the
    // target's sheet must still have none.
    int index = 1;
    TColor color = clNone;
    ASSERT_TRUE(target.InsertRvfAt(stream, index, false, nullptr, color));
    EXPECT_EQ(other.StyleTemplates().Count(), 0);
}

TEST_F(RVRvfTest, WithoutTemplatesNoTemplateBlockIsWritten) {
    Data.Flags |= 0x100;
    Data.AddTextItem("x", 0, 0);
    Data.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveTextStyles | rvfoSaveParaStyles);
    // This is the header the template block begins with, its last field 8 setting it apart from
    // other blocks. The options do ask for styles, so it is the empty collection that keeps the
    // block out.
    EXPECT_EQ(SaveRvfString(Data).find("-9 2 0 0 0 0 8"), std::string::npos);
}

// A damaged template block: each damage reads as a sheet whose templates
// link without a loop, so applying one ends.
TEST_F(RVRvfTest, DamagedTemplateBlocksReadSafely) {
    struct TCase {
        const char* Name;
        // Ids and parent ids of three templates as stored.
        std::vector<int> Ids, Parents;
        // Expected parent of each after reading, by index (-1: none).
        std::vector<int> Linked;
        bool KeepsFirstId = false;
    };
    // Links are made in order, and the one that would close a loop is dropped. In the loop of two,
    // 10 gets parent 20 first, so 20 may not take 10 and ends with none. With 10 taken twice, the
    // first template keeps it, so the second still finds its parent at index 0, and the third gets
    // a new id.
    const TCase cases[] = {
        {"a chain", {10, 20, 30}, {-1, 10, 20}, {-1, 0, 1}},
        {"a parent that is not there", {10, 20, 30}, {-1, 99, 10}, {-1, -1, 0}},
        {"its own parent", {10, 20, 30}, {10, -1, 30}, {-1, -1, -1}},
        {"a loop of two", {10, 20, 30}, {20, 10, -1}, {1, -1, -1}},
        {"a loop of three", {10, 20, 30}, {30, 10, 20}, {2, 0, -1}},
        {"an id taken twice", {10, 20, 10}, {-1, 10, 20}, {-1, 0, 1}, true},
        {"ids missing", {0, -4, 30}, {-1, -1, 30}, {-1, -1, -1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVStyleTemplateCollection stored(nullptr);
        for (int i = 0; i < 3; ++i) {
            TRVStyleTemplate* t = stored.Add();
            // Puts the case's id in as it stands, duplicates, zero and negative numbers included,
            // so that the block carries the damage to the reader.
            t->SetIdProp(c.Ids[size_t(i)]);
            t->SetParentId(c.Parents[size_t(i)]);
            t->ValidTextProperties = RVFontProp(rvfiBold);
        }
        // The block is written by hand: a header announcing two lines, an empty name line, and the
        // templates as hexadecimal. A text item follows, to give the document content.
        std::string stream = "-8 1 3\r\n-9 2 0 0 0 0 8\r\n\r\n" +
                             std::string(StringToHex(SaveRvfStyleTemplates(stored))) +
                             "\r\n0 1 0 0 0 0\r\nx\r\n";
        TRVStyle readStyle(nullptr);
        TWriterTestData copy(&readStyle);
        ASSERT_TRUE(Load(stream, copy));
        const TRVStyleTemplateCollection& read = readStyle.StyleTemplates();
        ASSERT_EQ(read.Count(), 3);
        std::vector<int> linked;
        for (int i = 0; i < 3; ++i)
            linked.push_back(read[i]->Parent() ? read[i]->Parent()->Index() : -1);
        EXPECT_EQ(linked, c.Linked);
        // However the ids were stored, no two templates share one after reading; parents are found
        // by id, so a shared id would be ambiguous.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < i; ++k)
                EXPECT_NE(read[i]->Id(), read[k]->Id());
        if (c.KeepsFirstId) {
            EXPECT_EQ(read[0]->Id(), 10) << "the first keeps it";
        }
        TFontInfo font(nullptr);
        // Applying a template walks up its parents, so a loop left in the links would keep this
        // from returning.
        for (int i = 0; i < 3; ++i)
            read[i]->ApplyToTextStyle(font, nullptr, true);
    }
    // Bytes that end early: the document is read, the sheet keeps its
    // templates, and the reader says so.
    AddRvfTemplates(*Style);
    AnsiString payload = SaveRvfStyleTemplates(Style->StyleTemplates());
    TWriterTestData copy(Style.get());
    // Half of the payload is cut off before it is turned into hexadecimal, so the line itself
    // decodes and the damage is met inside the template data.
    std::string cut = "-8 1 3\r\n-9 2 0 0 0 0 8\r\n\r\n" +
                      std::string(StringToHex(payload.substr(0, payload.size() / 2))) +
                      "\r\n0 1 0 0 0 0\r\nx\r\n";
    ASSERT_TRUE(Load(cut, copy));
    EXPECT_EQ(copy.ItemCount(), 1);
    // The sheet had three templates before the read and the stream carried the same three, so a
    // partial read added to them or put in their place would change the count.
    EXPECT_EQ(Style->StyleTemplates().Count(), 3);
    EXPECT_TRUE(copy.GetRVFWarnings() & rvfwStyleReadError);
    // Values out of range keep the defaults.
    TRVStyleTemplateCollection odd(nullptr);
    TRVStyleTemplate* t = odd.Add();
    t->ParaStyle().Alignment = TRVAlignment(9);
    t->TextStyle().UnderlineType = TRVUnderlineType(40);
    t->ValidParaProperties2 = 0xFFFF;
    TRVStyleTemplateCollection back(nullptr);
    LoadRvfStyleTemplates(SaveRvfStyleTemplates(odd), back);
    EXPECT_EQ(back[0]->ParaStyle().Alignment, rvaLeft);
    EXPECT_EQ(back[0]->TextStyle().UnderlineType, rvutNormal);
    // Of the sixteen bits stored, the lowest nine are kept: 0xFFFF becomes 0x1FF, and bits that
    // name no property are dropped.
    EXPECT_EQ(back[0]->ValidParaProperties2, 0x1FF);
}

// ---------------------------------------------------------------- non-text items and the Unicode bit

class TRvfBulletLists : public TRVImageListAccess {
public:
    // Four images make 0 to 3 the valid indexes. The tests save and load but do not paint, so
    // drawing does nothing.
    int Count(TComponent*) const override { return 4; }
    TSize ImageSize(TComponent*) const override { return {16, 16}; }
    void Draw(TComponent*, TCanvas&, int, int, int, TColor) override {}
};

// Every image-list tag finds one list of four images.
class TRvfBulletData : public TWriterTestData {
public:
    using TWriterTestData::TWriterTestData;
    // The list is a member of the document, so the pointer given out stays valid as long as the
    // document does, and the document remains its owner.
    TComponent List{nullptr};
    TComponent* DoRVFImageListNeeded(int) override { return &List; }
};

// A non-text item read with the Unicode bit writes its 8-bit lines under
// a header without it, so they read back as they were.
TEST_F(RVRvfTest, ANonTextItemWithTheUnicodeBitReadsBackAsWritten) {
    static TRvfBulletLists lists;
    // The image list access is a global shared with other tests. The old value is kept and put
    // back by the guard, which also runs when a failed ASSERT leaves the test early.
    TRVImageListAccess* saved = RVImageLists;
    RVImageLists = &lists;
    TScopeGuard restore([&] { RVImageLists = saved; });
    // A bullet of options 10 (Unicode, page break) with hex Unicode save type.
    const std::string stream("-8 1 3\n-6 3 1 -6 3 1 1 0\r\0\0\0"
                             "0 1 0 0 1 0\n\n",
                             41);
    TRvfBulletData read(Style.get());
    read.SetRVFOptions(rvfoConvUnknownStylesToZero | rvfoConvLargeImageIdxToZero);
    ASSERT_TRUE(Load(stream, read));
    // Two items, the bullet and the text, must be there before saving, or the count compared after
    // each round trip would mean nothing.
    ASSERT_EQ(read.ItemCount(), 2);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        read.SetRVFOptions(binary ? read.GetRVFOptions() | rvfoSaveBinary
                                  : read.GetRVFOptions() & ~rvfoSaveBinary);
        std::string bytes = SaveRvfString(read);
        TRvfBulletData copy(Style.get());
        copy.SetRVFOptions(read.GetRVFOptions());
        ASSERT_TRUE(Load(bytes, copy)) << bytes;
        EXPECT_EQ(CheckRVDataInvariants(copy), "");
        // If the header and the lines under it disagreed about the encoding, the reader would lose
        // its place and the text item after the bullet would not come back as the second item.
        EXPECT_EQ(copy.ItemCount(), 2) << bytes;
    }
}

} // namespace
