// Documents built from RTF: paragraphs and lines, tabs, hidden text,
// hyperlinks, sequences, notes, bookmarks, page breaks, pictures, page
// parameters, headers and footers, and insertion into a document.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <regex>
#include <set>

#include "RVRTFTestSupport.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/document/RVDocParams.h"
#include "support/OfficeConvert.h"
#include "support/PictureSamples.h"
#include "support/TestSupport.h"

namespace {

// Writes two lowercase digits a byte, the high half first, so 0x4F gives "4f" and no bytes give an
// empty string. The text is therefore twice as long as the data, which the BinaryPicture case uses
// to get a byte count.
std::string Hex(const uint8_t* Data, std::size_t Size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < Size; ++i) {
        out += digits[Data[i] >> 4];
        out += digits[Data[i] & 15];
    }
    return out;
}

// A bitmap of the size as the data of an RTF picture (no file header).
std::string DibHex(int Width, int Height) {
    TRVBitmapImage image(Width, Height);
    image.Fill(RGB(10, 20, 30));
    TRVMemoryStream stream;
    image.SaveDibToStream(stream);
    return Hex(stream.Memory(), std::size_t(stream.Size()));
}

// The same kind of data as DibHex but as raw bytes, for \bin. It has to be as long as DibHex's
// data for the same size, because the count after \bin is taken from there. The string is built
// with its length, as the data holds zero bytes that would otherwise end it.
std::string DibBytes(int Width, int Height) {
    TRVBitmapImage image(Width, Height);
    TRVMemoryStream stream;
    image.SaveDibToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

// JPEG compression does not keep colours exactly, so the cases that use this check the class and
// size of the picture and not its pixels.
std::string JpegHex(int Width, int Height) {
    TRVBitmapImage image(Width, Height);
    image.Fill(RGB(200, 20, 30));
    TRVJpegImage jpeg;
    jpeg.CompressFrom(image, 80);
    return Hex(jpeg.Data().data(), jpeg.Data().size());
}

// Character set 204 is the Russian one of Windows and agrees with \ansicpg1251 in the headers, so
// a byte such as \'cf is read as the Cyrillic "П".
const std::string Fonts = "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\froman Times New Roman;}}";

// Body stands between the common header with its fonts and the closing brace, so it must close the
// groups it opens. Summary is the whole document expected from it.
struct TBuildCase {
    const char* Name;
    std::string Body;
    std::string Summary;
};

// Carries no state; it only lets every case run and be reported as a test of its own.
class RVRTFBuildCaseTest : public ::testing::TestWithParam<TBuildCase> {};

TEST_P(RVRTFBuildCaseTest, BuildsTheDocument) {
    const TBuildCase& c = GetParam();
    // The braces of the file are closed here, after the body.
    TRVRTFReadResult r = ReadChecked("{\\rtf1\\ansi\\ansicpg1251" + Fonts + c.Body + "}");
    EXPECT_EQ(r.Code, rtf_ec_OK);
    EXPECT_EQ(Summary(*r.Document), c.Summary);
}

// In the summaries "|" begins a paragraph, "+" joins items of one paragraph and "/" is a line
// break. So "a\par b\line c\par\par d" gives "a|b/c||d", with an empty paragraph between the last
// two bars. The array is filled at start-up, after Fonts and the functions it calls are declared
// above it.
const TBuildCase BuildCases[] = {
    {"Paragraphs", "a\\par b\\line c\\par\\par d", "a|b/c||d"},
    {"FormattingKeepsTheParagraph", "a{\\b b}c\\par", "a+b+c"},
    {"CyrillicBytes", "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2", "Привет"},
    {"CyrillicAsUnicode", "\\uc1\\u1055?\\u1088?\\u1080?", "При"},
    {"TabsAreItems", "a\\tab b", "a+[tab]+b"},
    {"BookmarkOnTheNextItem", "a{\\*\\bkmkstart m1}{\\*\\bkmkend m1}b", "a+[#m1]b"},
    {"PageBreak", "a\\par\\page b", "a|[page]b"},
    // A paragraph that starts a page by its properties, a list item too.
    {"PageBreakBefore", "a\\par\\pard\\pagebb b", "a|[page]b"},
    {"PageBreakBeforeOff", "a\\par\\pard\\pagebb0 b", "a|b"},
    {"PageBreakBeforeAListItem",
     "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}"
     "}"
     "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
     "\\pard\\ls1 a\\par\\pard\\pagebb\\ls1 b",
     "[marker 0.0 1.]+a|[page][marker 0.0 2.]+b"},
    {"Footnote", "a{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} note}b",
     "a+[footnote [ref]+ note]+b"},
    {"Endnote", "a\\chftn{\\footnote\\ftnalt\\pard\\chftn  end}b", "a+[endnote [ref]+ end]+b"},
    {"SeqField", "{\\field{\\*\\fldinst SEQ Table \\\\* ROMAN \\\\r 4}{\\fldrslt IV}} x",
     "[seq Table IV]+ x"},
    {"NotesNameGetsAMark", "{\\field{\\*\\fldinst SEQ @FOOTNOTE@}{\\fldrslt 1}}", "[seq _@FOOTNOTE@ 1]"},
    {"ObjectShowsItsResult", "{\\object\\objemb{\\*\\objdata 0102}{\\result r}}", "r"},
    {"Picture", "{\\pict\\dibitmap0\\picw3\\pich2 " + DibHex(3, 2) + "}", "[picture 3x2]"},
    {"BinaryPicture",
     "{\\pict\\dibitmap0\\bin" + std::to_string(DibHex(2, 3).size() / 2) + " " + DibBytes(2, 3) + "}",
     "[picture 2x3]"},
    {"UnusableBitmapIsShownAsInvalid", "{\\pict\\dibitmap0{\\bin48 " + std::string(48, '\0') + "}}",
     "[picture 20x20]"},
    {"Jpeg", "{\\pict\\jpegblip " + JpegHex(8, 4) + "}", "[picture 8x4]"},
    {"MetafileIsShownAsInvalid", "{\\pict\\wmetafile8\\picw100\\pich100 0102}", "[picture 20x20]"},
    {"ShapePictureWins",
     "{\\*\\shppict{\\pict\\dibitmap0 " + DibHex(2, 2) + "}}{\\nonshppict{\\pict\\wmetafile8 00}}",
     "[picture 2x2]"},
    {"AlternativeOfAPngIsRead",
     "{\\*\\shppict{\\pict\\pngblip 89504e47}}{\\nonshppict{\\pict\\dibitmap0 " + DibHex(1, 1) + "}}",
     "[picture 1x1]"},
    {"EmptyTableCellsKeepTheirParagraphs",
     "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell\\cell c\\cell\\row\\pard d",
     "a+[tab]+[tab]+c|d"},
};

// The case's name becomes part of the test's name, so names have to differ and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RVRTFBuildCaseTest, ::testing::ValuesIn(BuildCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Hidden text is left out, and the paragraph marks around it stand where
// the file puts them: a paragraph that hidden text begins is a paragraph
// of its own, one of hidden text alone keeps its mark that shows, and a
// hidden mark ends the paragraph of words that show. Where the file
// shows a mark, LibreOffice reads the file without its hidden words into
// the same lines; a paragraph whose words and mark are all hidden is left
// out, where LibreOffice keeps its mark.
TEST(RVRTFBuildTest, HiddenTextLeavesTheParagraphMarksWhereTheFilePutsThem) {
    // One list whose first level counts in decimal from 1 and puts a full stop after the number;
    // \ls1 in a body refers to it. It gives the markers "1." and "2." of the numbered case.
    const std::string list =
        "{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}}}{\\*\\listoverridetable{\\listoverride\\listid5"
        "\\listoverridecount0\\ls1}}";
    struct TCase {
        const char* Name;
        std::string Body;
        std::string Summary;
        // True unless a case says otherwise, so a new case is compared with LibreOffice by
        // default. The note and the three paragraphs hidden together with their marks turn it off.
        bool Office = true;
    } cases[] = {
        {"AtAParagraphsStart", "a\\par {\\v h}b", "a|b"},
        {"HiddenMarkAfterWordsThatShow", "a\\par {\\v hidden}b{\\v\\par}c", "a|b|c"},
        {"HiddenMarkAtAParagraphsEnd", "a{\\v\\par}b", "a|b"},
        {"AloneBeforeAMarkThatShows", "a\\par{\\v h}\\par b", "a||b"},
        {"TwoParagraphsOfItAlone", "a\\par{\\v h}\\par{\\v g}\\par b", "a|||b"},
        {"AloneBeforeALineBreak", "a\\par{\\v h}\\line b", "a|/b"},
        {"InACell",
         "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\par{\\v h}b{\\v\\par}c\\cell{\\v "
         "h}d\\cell\\row\\pard e",
         "a/b/c+[tab]+d|e"},
        {"AfterATable", "\\trowd\\cellx2000\\pard\\intbl x\\cell\\row\\pard{\\v h}y", "x|y"},
        {"AloneBeforeATable", "a\\par{\\v h}\\par\\trowd\\cellx2000\\pard\\intbl x\\cell\\row\\pard z",
         "a||x|z"},
        {"StartingANumberedItem", list + "\\pard\\ls1\\fi-360\\li720 {\\v h}one\\par two\\par\\pard z",
         "[marker 0.0 1.]+one|[marker 0.0 2.]+two|z"},
        {"InANote", "a{\\footnote\\pard x\\par{\\v h}y}b", "a+[footnote x|y]+b", false},
        {"AllOfAParagraph", "a\\par{\\v h\\par}b", "a|b", false},
        {"AllOfTheFirstParagraph", "{\\v\\par}a\\par b", "a|b", false},
        {"AllOfAParagraphBeforeATable",
         "a\\par{\\v h\\par}\\trowd\\cellx2000\\pard\\intbl x\\cell\\row\\pard z", "a|x|z", false},
    };
    // Both halves of the test wrap a body in this same header, so the reader and LibreOffice
    // differ only in the hidden words taken out for the latter.
    auto rtf = [&](const std::string& Body) { return "{\\rtf1\\ansi\\ansicpg1251" + Fonts + Body + "}"; };
    // This half needs no other program and runs before the check for one, so the summaries are
    // tested on every machine.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReadResult r = ReadChecked(rtf(c.Body));
        EXPECT_EQ(r.Code, rtf_ec_OK);
        EXPECT_EQ(Summary(*r.Document), c.Summary);
    }

    // Skipping leaves the function here, but failures recorded by the loop above still count.
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    std::vector<std::string> names;
    // Matches "{\v " and the words after it up to the next backslash or brace. "{\v h\par}"
    // becomes "{\v \par}": the word goes and the hidden mark stays. "{\v\par}" has no space after
    // \v and is left as it is.
    static const std::regex hiddenWords(R"(\{\\v [^\\{}]*)");
    // Each file is named by its case's index, which is how the converted text finds its case again
    // below. Cases not meant for comparison are written too, so that the indexes stay in step.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::ofstream(folder.Path() + std::to_string(i) + ".rtf", std::ios::binary)
            << std::regex_replace(rtf(cases[i].Body), hiddenWords, "{\\v ");
        names.push_back(std::to_string(i) + ".rtf");
    }
    // All files go through one conversion; if it gives false, the test ends before the .txt files
    // are looked for.
    if (!ConvertAllByOffice(folder.Path(), names, "txt:Text (encoded):UTF8")) return;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (!cases[i].Office) continue;
        SCOPED_TRACE(cases[i].Name);
        std::vector<std::string> office =
            OfficeLines(ReadFileBytes(folder.Path() + std::to_string(i) + ".txt"));
        // Empty lines are removed at the end of the office's text only, never between words, where
        // they stand for empty paragraphs under test. Every compared case ends in words that show,
        // so the reader's lines need no such trimming.
        while (!office.empty() && office.back().empty())
            office.pop_back();
        // The reader gets the body with its hidden words, unlike the office, so a hidden word that
        // leaked into the document would show up here.
        EXPECT_EQ(ShownLines(*ReadChecked(rtf(cases[i].Body)).Document), office);
    }
}

// The text around a note goes on after it, but the note's body begins a
// paragraph of its own: its first paragraph keeps its own look.
TEST(RVRTFBuildTest, ANotesFirstParagraphKeepsItsLook) {
    TRVRTFReadResult r = ReadChecked("{\\rtf1" + Fonts + "a{\\footnote\\pard\\qc x\\par\\pard\\qr y}b}");
    // The items are "a", the note and "b", which puts the note at index 1.
    ASSERT_EQ(r.Document->ItemCount(), 3);
    auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(r.Document->GetItem(1));
    ASSERT_TRUE(note);
    const TRVNoteData& body = *note->Document;
    // One item for each paragraph, "x" and "y", so the indexes below are those of the two
    // paragraphs.
    ASSERT_EQ(body.ItemCount(), 2);
    // The numbers in the note's body point into the style table of the document that holds the
    // note, so they are looked up there. Item 0 was written after \qc and has to be centred,
    // although "a" before the note is not.
    EXPECT_EQ(r.Document->Style->ParaStyles()[body.GetItemPara(0)]->Alignment, rvaCenter);
    EXPECT_EQ(r.Document->Style->ParaStyles()[body.GetItemPara(1)]->Alignment, rvaRight);
}

TEST(RVRTFBuildTest, SpacesInTabReplaceTabs) {
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    TRVRTFDocument data;
    // Must be set before the read, which consults it for each \tab. With 4 the tab becomes four
    // spaces inside the text, so "a" and "b" end up in one item, where the TabsAreItems case gets
    // a separate "[tab]".
    data.Style->SpacesInTab = 4;
    auto stream = StreamOf("{\\rtf1 a\\tab b}");
    ASSERT_EQ(options.LoadRTFFromStream(*stream, &data), rtf_ec_OK);
    EXPECT_EQ(Summary(data), "a    b");
}

// The base path is put only before a relative file name: "a.htm" becomes "C:\doc\a.htm", while
// "#top" and the http address stay as they are, and so does "a.htm" when BasePathLinks is off. The
// \l switch adds its bookmark after "#", \o gives the hint, and "%20" is read as a space.
TEST(RVRTFBuildTest, HyperlinkTargets) {
    struct TCase {
        const char* Instruction;
        const char* BasePath;
        bool BasePathLinks;
        const char* Target;
        const char* Hint;
    } cases[] = {
        {"HYPERLINK \"a.htm\"", "", true, "a.htm", ""},
        {"HYPERLINK \"a.htm\"", "C:\\\\doc\\\\", true, "C:\\doc\\a.htm", ""},
        {"HYPERLINK \"a.htm\"", "C:\\\\doc\\\\", false, "a.htm", ""},
        {"HYPERLINK \"#top\"", "C:\\\\doc\\\\", true, "#top", ""},
        {"HYPERLINK \\\\l \"bookmark1\"", "/doc/", true, "#bookmark1", ""},
        {"HYPERLINK \"http://x.ru/a%20b\" \\\\o \"Tip here\"", "/doc/", true, "http://x.ru/a b", "Tip here"},
        {"HYPERLINK \"b.htm\" \\\\l \"part\"", "", true, "b.htm#part", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Instruction);
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        AnsiString base = c.BasePath;
        // The paths in the table are written with doubled backslashes, as in RTF, and the option
        // wants single ones. Each pass shortens the text by one character, so the loop ends, and
        // "C:\\doc\\" comes out as "C:\doc\".
        for (std::size_t i; (i = base.find("\\\\")) != AnsiString::npos;)
            base.replace(i, 2, "\\");
        options.BasePath = base;
        options.BasePathLinks = c.BasePathLinks;
        TRVRTFReadResult r =
            ReadChecked(std::string("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\field{\\*\\fldinst ") + c.Instruction +
                            "}{\\fldrslt link}}}",
                        options);
        // The link's text is the only item, so the instruction itself must not have become text.
        ASSERT_EQ(r.Document->ItemCount(), 1);
        // A tag can hold a string or a number. get_if gives null for the wrong kind, and the
        // assertion stops the test before the pointer is read.
        const auto* target = std::get_if<AnsiString>(&r.Document->GetItemTag(0));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(*target, c.Target);
        EXPECT_EQ(r.Document->GetItem(0)->Hint, c.Hint);
        // The target alone does not make text a link; its text style has to be a jump as well.
        EXPECT_TRUE(TextStyleOf(*r.Document, 0).Jump);
    }
}

// A window's document keeps number tags: a link read into it is a link
// still, and its tag stays of the document's kind.
TEST(RVRTFBuildTest, AHyperlinkReadIntoADocumentOfNumberTagsLeavesItsTagsOfThatKind) {
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    TRVRTFDocument data;
    // These options make the document keep numbers as tags. They are set before the read, as the
    // reader has to fit the tags to them.
    data.Options = RVDefaultOptions;
    auto stream = StreamOf("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} and "
                           "{\\field{\\*\\fldinst HYPERLINK \"http://y\"}{\\fldrslt{\\pict\\dibitmap0 " +
                           DibHex(2, 2) + "}}}\\par}");
    ASSERT_EQ(options.LoadRTFFromStream(*stream, &data), rtf_ec_OK);
    EXPECT_EQ(CheckRTFDocumentInvariants(data), "");
    // The linked text, " and " and the linked picture, hence the indexes 0 and 2 for the two links
    // below.
    ASSERT_EQ(data.ItemCount(), 3);
    EXPECT_TRUE(TextStyleOf(data, 0).Jump);
    EXPECT_EQ(data.GetItem(2)->StyleNo, rvsHotPicture);
    // The tags are numbers of value 0 and not the addresses, since a string tag would break the
    // kind that the document's options promise.
    for (int i : {0, 2})
        EXPECT_EQ(data.GetItemTag(i), TRVTag(0)) << i;
}

TEST(RVRTFBuildTest, HyperlinkedPictureIsAHotPicture) {
    TRVRTFReadResult r =
        ReadChecked("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x.htm\"}{\\fldrslt{\\pict\\dibitmap0 " +
                    DibHex(2, 2) + "}}}}");
    // The picture has to be the only item: the field leaves no text beside it.
    ASSERT_EQ(r.Document->ItemCount(), 1);
    EXPECT_EQ(r.Document->GetItem(0)->StyleNo, rvsHotPicture);
    // std::get throws if the tag is not a string, so a tag of the wrong kind fails the test too.
    EXPECT_EQ(std::get<AnsiString>(r.Document->GetItemTag(0)), "x.htm");
}

TEST(RVRTFBuildTest, PictureScaleGivesTheShownSize) {
    // The two scales differ so that an exchange of width and height would be noticed: 50 percent
    // of 4 is 2, and 200 percent of 4 is 8.
    TRVRTFReadResult r = ReadChecked("{\\rtf1{\\pict\\picscalex50\\picscaley200\\dibitmap0\\picw4\\pich4 " +
                                     DibHex(4, 4) + "}}");
    auto& picture = r.Document->CheckItemClass<TRVGraphicItemInfo>(0);
    EXPECT_EQ(picture.ImageWidth, 2);
    EXPECT_EQ(picture.ImageHeight, 8);
}

// Another word processor drops a picture it cannot decode and keeps the
// text; so does the reader, showing the invalid-picture sign in its place.
TEST(RVRTFBuildTest, APictureThatCannotBeDecodedIsShownAsInvalidAndTheTextGoesOn) {
    // In the first one 100 rows of 300 bytes need 30000 bytes and only three are given, so a
    // reader that believed the stated size would read past its data.
    const char* pictures[] = {
        // a device-dependent bitmap whose data is shorter than its size
        "{\\pict\\wbitmap0\\picw100\\pich100\\wbmwidthbytes300 000000}",
        "{\\pict\\jpegblip 00112233}",
        "{\\pict\\pngblip 89504e470d0a1a0a0000000d49484452}",
        "{\\pict\\emfblip 0100000058000000}",
        "{\\pict\\wmetafile8\\picw100\\pich100 0100090000}",
    };
    for (const char* picture : pictures) {
        TRVRTFReadResult r = ReadRtfDocument(std::string("{\\rtf1 a\\par ") + picture + "b}");
        EXPECT_EQ(r.Code, rtf_ec_OK) << picture;
        // The sign has its own size of 20x20, whatever \picw and \pich say. "b" follows with "+",
        // so the failed picture did not end the paragraph.
        EXPECT_EQ(Summary(*r.Document), "a|[picture 20x20]+b") << picture;
    }
}

// Pictures as word processors write them: the class each becomes, its
// size on screen, and what it draws.
struct TRtfPictureCase {
    // Also the name of the test, through the generator given with the cases.
    const char* Name;
    std::string Body;
    const char* ClassName;
    // The size the image itself reports, in pixels. For the metafiles \picw2540 and \pich1270 are
    // hundredths of a millimetre: 25.4 mm is one inch, or 96 pixels, and half of it gives 48.
    int Width, Height;
    // Where the picture, drawn at its size, is red or green.
    TPoint Coloured;
    TColor Color;
    // While true, a metafile that holds nothing but one bitmap becomes that bitmap, at the
    // bitmap's own 2x2. The last case turns it off and gets the metafile at 96x48.
    bool ExtractBitmaps = true;
};

// GoogleTest prints a failing parameter through this operator and would otherwise dump its bytes.
// It has to stay in the namespace of the struct to be found.
std::ostream& operator<<(std::ostream& Out, const TRtfPictureCase& C) {
    return Out << C.Name;
}

using namespace picture_samples;

// Shape boxes are in twips, 15 to a pixel: the oval from 100 to 1540 by 100 to 820 is 1440 by 720
// twips, so 96x48, and its corner pixel {1, 1} lies outside the curve and stays white. Colours
// have red in the lowest byte, so 255 is red and 65280 is full green. The line without height
// still gets one row of pixels.
const TRtfPictureCase RtfPictureCases[] = {
    {"PngAlone",
     "{\\pict\\pngblip\\picw4\\pich2 " + HexOf(HalfClearPng()) + "}",
     "TPngImage",
     4,
     2,
     {0, 0},
     clRed},
    {"ShapePngBeforeItsMetafileAlternative",
     "{\\*\\shppict{\\pict\\pngblip " + HexOf(HalfClearPng()) +
         "}}{\\nonshppict{\\pict\\wmetafile8\\picw2540\\pich1270 " + HexOf(HalfRedWmfBody()) + "}}",
     "TPngImage",
     4,
     2,
     {0, 0},
     clRed},
    {"MetafileAlternativeOfAShapePictureNotRead",
     "{\\*\\shppict{\\pict\\macpict 0000}}{\\nonshppict{\\pict\\wmetafile8\\picw2540\\pich1270 " +
         HexOf(HalfRedWmfBody()) + "}}",
     "TMetafile",
     96,
     48,
     {30, 20},
     clRed},
    {"WindowsMetafileAnisotropic",
     "{\\pict\\wmetafile8\\picw2540\\pich1270 " + HexOf(HalfRedWmfBody()) + "}",
     "TMetafile",
     96,
     48,
     {30, 20},
     clRed},
    // In hundredths of millimetres upwards: the rectangle from 0 to 720
    // fills the lower part of the picture's 2540 x 1270.
    {"WindowsMetafileInHundredthsOfMillimetres",
     "{\\pict\\wmetafile3\\picw2540\\pich1270 " +
         HexOf(WmfBody(WmfRecord(0x02FC, {0, 0x00FF, 0, 0}) + WmfRecord(0x02FA, {5, 0, 0, 0, 0}) +
                       WmfRecord(0x012D, {0}) + WmfRecord(0x012D, {1}) +
                       WmfRecord(0x041B, {uint16_t(-1270), 2540, uint16_t(-600), 0}))) +
         "}",
     "TMetafile",
     96,
     48,
     {40, 40},
     clRed},
    {"EnhancedMetafile",
     "{\\pict\\emfblip\\picw2540\\pich1270 " + HexOf(HalfRedEmf()) + "}",
     "TMetafile",
     96,
     48,
     {30, 20},
     clRed},
    {"MetafileOfOneBitmapIsThatBitmap",
     "{\\pict\\wmetafile8\\picw2540\\pich1270 " + HexOf(OneBitmapWmfBody()) + "}",
     "TBitmap",
     2,
     2,
     {1, 1},
     clLime},
    // Drawing shapes written without a picture of themselves are drawn
    // from their instructions, an inch being 96 pixels here.
    {"RectangleDrawnFromItsInstructions",
     "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 1}}"
     "{\\sp{\\sn fillColor}{\\sv 255}}}}",
     "TPngImage",
     96,
     48,
     {48, 24},
     clRed},
    {"OvalDrawnInsideItsBox",
     "{\\shp{\\*\\shpinst\\shpleft100\\shptop100\\shpright1540\\shpbottom820{\\sp{\\sn shapeType}{\\sv 3}}"
     "{\\sp{\\sn fillColor}{\\sv 255}}}}",
     "TPngImage",
     96,
     48,
     {1, 1},
     clWhite},
    {"LineAlongItsBoxThatHasNoHeight",
     "{\\shp{\\*\\shpinst\\shpleft0\\shptop-1\\shpright1440\\shpbottom-1{\\sp{\\sn shapeType}{\\sv 20}}"
     "{\\sp{\\sn lineColor}{\\sv 65280}}}}",
     "TPngImage",
     96,
     1,
     {95, 0},
     clLime},
    // The picture a shape carries among its instructions is the one of its
    // result too: read once, from there.
    {"ShapeWithItsOwnPictureShowsItOnce",
     "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright60\\shpbottom30{\\sp{\\sn shapeType}{\\sv 75}}"
     "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " +
         HexOf(HalfClearPng()) + "}}}}{\\shprslt{\\pict\\pngblip\\picw4\\pich2 " + HexOf(HalfClearPng()) +
         "}}}",
     "TPngImage",
     4,
     2,
     {0, 0},
     clRed},
    {"MetafileOfOneBitmapKeptWhenAsked",
     "{\\pict\\wmetafile8\\picw2540\\pich1270 " + HexOf(OneBitmapWmfBody()) + "}",
     "TMetafile",
     96,
     48,
     {50, 20},
     clLime,
     false},
};

class RVRTFPictureCaseTest : public ::testing::TestWithParam<TRtfPictureCase> {};

TEST_P(RVRTFPictureCaseTest, ReadsThePictureAndGoesOn) {
    const TRtfPictureCase& c = GetParam();
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.ExtractMetafileBitmaps = c.ExtractBitmaps;
    // The space before "b" belongs to the text, since a group has just been closed and there is no
    // control word for it to end.
    TRVRTFReadResult r = ReadChecked("{\\rtf1 a\\par " + c.Body + " b}", options);
    ASSERT_EQ(r.Code, rtf_ec_OK);
    // "a", the picture and " b": a second picture from an alternative or a shape's result would
    // make four items, and the picture would not be sure to be at index 1.
    ASSERT_EQ(r.Document->ItemCount(), 3) << Summary(*r.Document);
    auto& picture = r.Document->CheckItemClass<TRVGraphicItemInfo>(1);
    ASSERT_TRUE(picture.Image);
    EXPECT_EQ(picture.Image->GraphicClassName(), c.ClassName);
    EXPECT_EQ(picture.Image->Width(), c.Width);
    EXPECT_EQ(picture.Image->Height(), c.Height);
    // The bitmap is as large as the expected picture, so the point of the case can be used as it
    // is.
    TBitmap drawn(c.Width, c.Height);
    picture.Image->Draw(*drawn.Canvas(), 0, 0);
    EXPECT_EQ(drawn.Pixel(c.Coloured.X, c.Coloured.Y), c.Color);
    const std::string summary = Summary(*r.Document);
    // The last four characters are the bracket that closes the picture, the "+" of the same
    // paragraph, and " b".
    EXPECT_EQ(summary.substr(summary.size() - 4), "]+ b") << "the text after the picture";
}

INSTANTIATE_TEST_SUITE_P(Cases, RVRTFPictureCaseTest, ::testing::ValuesIn(RtfPictureCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A shape of a kind not drawn here, of no size or larger than the page,
// leaves its place empty and is counted, so that a reader's caller can say
// so; the page is the file's, either way round.
TEST(RVRTFBuildTest, ShapesThatCannotBeDrawnAreCounted) {
    // The page limits apply either way round. On the page of 2000 by 3000 a shape 4000 wide is
    // left out, while one 2900 wide is drawn, as it fits the longer side. In the case of three
    // shapes the rectangle and the line without height are drawn, and kind 150 is the one counted.
    struct TCase {
        const char* Name;
        std::string Shapes;
        // Together they make up the number of shapes in the case, except for instructions outside
        // a shape, which are neither drawn nor counted.
        int Pictures, Unshown;
    } cases[] = {
        {"a kind not drawn",
         "{\\shp{\\*\\shpinst\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 4}}}}", 0, 1},
        {"no size", "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}}", 0, 1},
        {"two drawn and one not",
         "{\\shp{\\*\\shpinst\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 1}}}}"
         "{\\shp{\\*\\shpinst\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 150}}}}"
         "{\\shp{\\*\\shpinst\\shpright1440\\shpbottom0{\\sp{\\sn shapeType}{\\sv 20}}}}",
         2, 1},
        {"larger than the page",
         "{\\shp{\\*\\shpinst\\shpright99999999\\shpbottom-99999999{\\sp{\\sn shapeType}{\\sv 3}}}}"
         "{\\shp{\\*\\shpinst\\shpright1440\\shpbottom15900{\\sp{\\sn shapeType}{\\sv 1}}}}",
         0, 2},
        {"on a smaller page, and wider than it but no longer",
         "\\paperw2000\\paperh3000"
         "{\\shp{\\*\\shpinst\\shpright4000\\shpbottom1000{\\sp{\\sn shapeType}{\\sv 1}}}}"
         "{\\shp{\\*\\shpinst\\shpright2900\\shpbottom1000{\\sp{\\sn shapeType}{\\sv 1}}}}",
         1, 1},
        {"more than a few pages' pixels of shapes",
         [] {
             std::string many;
             // At 15 twips a pixel each square is 800 by 800, or 640,000 pixels. Six of them,
             // 3,840,000 pixels, are still drawn; the seventh and eighth go beyond what one read
             // may draw and are counted.
             for (int i = 0; i < 8; ++i)
                 many += "{\\shp{\\*\\shpinst\\shpright12000\\shpbottom12000{\\sp{\\sn shapeType}{\\sv 1}}}}";
             return many;
         }(),
         6, 2},
        {"instructions outside a shape",
         "{\\*\\shpinst\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 1}}}", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh object for every case: the reader leaves its count in the options, and it is
        // read from there after the read.
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        TRVRTFReadResult r = ReadChecked("{\\rtf1 a" + c.Shapes + "b\\par}", options);
        ASSERT_EQ(r.Code, rtf_ec_OK);
        int pictures = 0;
        // A shape that is not drawn must add no picture item at all, not even the sign for an
        // invalid picture, so counting the items by class is enough.
        for (int i = 0; i < r.Document->ItemCount(); ++i)
            pictures += dynamic_cast<TRVGraphicItemInfo*>(r.Document->GetItem(i)) != nullptr;
        EXPECT_EQ(pictures, c.Pictures) << Summary(*r.Document);
        EXPECT_EQ(options.UnshownShapes, c.Unshown);
        const std::string summary = Summary(*r.Document);
        EXPECT_EQ(summary.substr(summary.size() - 1), "b") << "the text after the shapes";
    }
}

// A shape of the picture-frame kind with its picture among its
// instructions ("pib"), as word processors write a picture they float.
std::string Frame(const std::string& Box, const std::string& Pict, const std::string& After = "") {
    // The three braces after Pict close the value, the property and the instructions. After then
    // stands inside the shape but outside its instructions, which is the place of a \shprslt
    // group. An empty Box gives a frame without a size.
    return "{\\shp{\\*\\shpinst" + Box + "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " + Pict +
           "}}}" + After + "}";
}
// 2440 - 1000 is 1440 twips, or 96 pixels, and 720 twips are 48. The left edge is not 0, so that a
// width taken from the right edge alone would come out wrong.
const std::string InchByHalf = "\\shpleft1000\\shptop0\\shpright2440\\shpbottom720";

// A document as Summary gives it, pictures as their class and the size
// they are shown at.
std::string ShownSummary(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        // The first item has no mark before it, although it begins a paragraph.
        if (i > 0) out += item.GetContinuesParagraph() ? "+" : "|";
        // The size is the one the item is shown at, not that of its image: a PNG of 4x2 in the
        // frame InchByHalf gives "[TPngImage 96x48]". An item without an image gives "none" where
        // the class would stand.
        if (auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&item))
            out += "[" + std::string(picture->Image ? picture->Image->GraphicClassName() : "none") + " " +
                   std::to_string(picture->GetImageWidth(nullptr)) + "x" +
                   std::to_string(picture->GetImageHeight(nullptr)) + "]";
        else
            out += ItemUtf8(Data, i);
    }
    return out;
}

// The frame's picture of every kind the reader reads is shown where the
// frame stands, as large as the frame's box (an inch is 96 pixels here),
// whatever its own size.
TEST(RVRTFBuildTest, APictureFrameShowsItsPictureAtItsBox) {
    // The pictures' own sizes differ, 4x2 for the PNG, 8x4 for the JPEG and 4x4 for the bitmap,
    // and yet each has to come out at 96x48.
    const struct {
        const char* Name;
        std::string Pict;
        const char* ClassName;
    } cases[] = {
        {"png", "{\\pict\\pngblip\\picw4\\pich2 " + HexOf(HalfClearPng()) + "}", "TPngImage"},
        {"jpeg", "{\\pict\\jpegblip\\picw8\\pich4 " + JpegHex(8, 4) + "}", "TJPEGImage"},
        {"emf", "{\\pict\\emfblip\\picw2540\\pich1270 " + HexOf(HalfRedEmf()) + "}", "TMetafile"},
        {"wmf", "{\\pict\\wmetafile8\\picw2540\\pich1270 " + HexOf(HalfRedWmfBody()) + "}", "TMetafile"},
        {"dib", "{\\pict\\dibitmap0\\picw4\\pich4 " + DibHex(4, 4) + "}", "TBitmap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        TRVRTFReadResult r = ReadChecked("{\\rtf1 a" + Frame(InchByHalf, c.Pict) + "b\\par}", options);
        ASSERT_EQ(r.Code, rtf_ec_OK);
        ASSERT_EQ(r.Document->ItemCount(), 3) << Summary(*r.Document);
        auto& picture = r.Document->CheckItemClass<TRVGraphicItemInfo>(1);
        ASSERT_TRUE(picture.Image);
        // The picture keeps the class of its format; showing it at the size of the box must not
        // turn it into another kind.
        EXPECT_EQ(picture.Image->GraphicClassName(), c.ClassName);
        // This asks the item for the size shown. The image's own width would still be 4 for the
        // PNG.
        EXPECT_EQ(picture.GetImageWidth(nullptr), 96);
        EXPECT_EQ(picture.GetImageHeight(nullptr), 48);
        EXPECT_TRUE(picture.GetContinuesParagraph()) << "anchored where it stands";
        EXPECT_EQ(ItemUtf8(*r.Document, 2), "b");
        // A frame whose picture is shown must not be counted among the shapes left out.
        EXPECT_EQ(options.UnshownShapes, 0);
    }
}

// How large a frame's picture is shown, and that it is shown once whatever
// alternatives come with it.
TEST(RVRTFBuildTest, APictureFrameIsShownOnce) {
    // Two formats, so that the class in the summary tells which of several alternatives was taken.
    const std::string png = "{\\pict\\pngblip\\picw4\\pich2 " + HexOf(HalfClearPng()) + "}";
    const std::string wmf = "{\\pict\\wmetafile8\\picw2540\\pich1270 " + HexOf(HalfRedWmfBody()) + "}";
    // The first box is 5670 - 3969 = 1701 twips wide and 850 high, so 113.4 by 56.7 pixels, shown
    // as 113x57. The goal of 900 twips scaled by 94 percent would give a height of 56, which tells
    // the two apart. Without a usable box the goal counts: 720 by 360 twips are 48x24.
    const struct {
        const char* Name;
        std::string Shape;
        // When the shape has a result with a picture, that one is shown by its own size, not the
        // frame's box: the PNG comes out as 4x2. A result without a picture falls back to the
        // frame's own.
        const char* Expected;
    } cases[] = {
        // As one word processor writes a picture of 3 x 1.5 cm scaled to
        // its frame: the frame's box, not the picture's goal, is its size.
        {"scaled to its box",
         Frame("\\shpleft3969\\shptop0\\shpright5670\\shpbottom850",
               "{\\pict\\picscalex94\\picscaley94\\picw4\\pich2\\picwgoal1800\\pichgoal900\\pngblip " +
                   HexOf(HalfClearPng()) + "}"),
         "a+[TPngImage 113x57]+b"},
        {"a box drawn from right to left", Frame("\\shpleft2440\\shptop720\\shpright1000\\shpbottom0", png),
         "a+[TPngImage 96x48]+b"},
        {"without a box, at the picture's goal",
         Frame("", "{\\pict\\pngblip\\picwgoal720\\pichgoal360 " + HexOf(HalfClearPng()) + "}"),
         "a+[TPngImage 48x24]+b"},
        {"a box larger than the page, at the picture's goal",
         Frame("\\shpright99999999\\shpbottom720",
               "{\\pict\\pngblip\\picwgoal720\\pichgoal360 " + HexOf(HalfClearPng()) + "}"),
         "a+[TPngImage 48x24]+b"},
        {"its result's picture",
         Frame(InchByHalf, png,
               "{\\shprslt{\\pict\\wmetafile8\\picw2540\\pich1270 " + HexOf(HalfRedWmfBody()) + "}}"),
         "a+[TMetafile 96x48]+b"},
        {"its result's picture and that one's alternative",
         Frame(InchByHalf, wmf, "{\\shprslt{\\*\\shppict" + png + "}{\\nonshppict" + wmf + "}}"),
         "a+[TPngImage 4x2]+b"},
        {"a result of old drawing objects only", Frame(InchByHalf, png, "{\\shprslt{\\*\\do\\dobxcolumn}}"),
         "a+[TPngImage 96x48]+b"},
        {"inside a picture's shape alternative",
         "{\\*\\shppict" + png + "}{\\nonshppict" + Frame(InchByHalf, wmf) + "}", "a+[TPngImage 4x2]+b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        TRVRTFReadResult r = ReadChecked("{\\rtf1 a" + c.Shape + "b\\par}", options);
        ASSERT_EQ(r.Code, rtf_ec_OK);
        // The whole document is compared, so a picture shown a second time would appear as another
        // bracket.
        EXPECT_EQ(ShownSummary(*r.Document), c.Expected);
        EXPECT_EQ(options.UnshownShapes, 0);
    }
}

// A frame with no picture it can show is counted as a shape not drawn;
// nothing after it is lost.
TEST(RVRTFBuildTest, APictureFrameWithoutAPictureIsCounted) {
    // Unlike a broken picture in plain text, which leaves the 20x20 sign, a broken picture in a
    // frame leaves nothing in the document but the count.
    const struct {
        const char* Name;
        std::string Shape;
    } cases[] = {
        {"no picture", Frame(InchByHalf, "")},
        {"a picture that cannot be decoded", Frame(InchByHalf, "{\\pict\\pngblip 89504e470d0a1a0a0000000d}")},
        {"a kind not read", Frame(InchByHalf, "{\\pict\\macpict 0000}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        TRVRTFReadResult r = ReadChecked("{\\rtf1 a" + c.Shape + "b\\par c\\par}", options);
        ASSERT_EQ(r.Code, rtf_ec_OK);
        // "a" and "b" stand together without a "+", so the frame left no item and did not even
        // split the text around it. The paragraph after it is read as well.
        EXPECT_EQ(ShownSummary(*r.Document), "ab|c");
        EXPECT_EQ(options.UnshownShapes, 1);
    }
}

// A drawn shape is mostly one colour: kept and written compressed, an
// ordinary rectangle is a few hundred bytes, not its pixels in hexadecimal.
TEST(RVRTFBuildTest, ADrawnShapeIsWrittenAsItsCompressedPicture) {
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    // 9000 by 6000 twips are 600 by 400 pixels at 15 twips each, the size looked for in the
    // written file.
    TRVRTFReadResult r = ReadChecked("{\\rtf1 a{\\shp{\\*\\shpinst\\shpright9000\\shpbottom6000{\\sp{\\sn "
                                     "shapeType}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 255}}}}b\\par}",
                                     options);
    ASSERT_EQ(r.Code, rtf_ec_OK);
    ASSERT_EQ(r.Document->ItemCount(), 3) << Summary(*r.Document);
    TRVMemoryStream stream;
    ASSERT_TRUE(r.Document->SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    const std::string rtf(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    // The position is only compared with npos: the PNG has to be there with its size in pixels
    // right after its kind.
    EXPECT_NE(rtf.find("\\pngblip\\picw600\\pich400"), std::string::npos);
    EXPECT_EQ(rtf.find("\\dibitmap"), std::string::npos);
    // At three bytes a pixel, 240,000 pixels would take 1,440,000 hexadecimal digits, so this
    // bound can only be met by compressed data.
    EXPECT_LT(rtf.size(), 20000u);
    // And read back, it is the same red rectangle.
    TRVRTFReadResult back = ReadChecked(rtf);
    ASSERT_EQ(back.Code, rtf_ec_OK);
    auto& picture = back.Document->CheckItemClass<TRVGraphicItemInfo>(1);
    ASSERT_TRUE(picture.Image);
    // The width is asserted first, so that the pixel looked at below is the middle of the
    // rectangle, away from its edges.
    ASSERT_EQ(picture.Image->Width(), 600);
    TBitmap drawn(600, 400);
    picture.Image->Draw(*drawn.Canvas(), 0, 0);
    EXPECT_EQ(drawn.Pixel(300, 200), clRed);
}

TEST(RVRTFBuildTest, IncludedPicturesComeOnlyFromLocalFilesWhenAllowed) {
    // The folder is removed with this object, so it has to outlive the reads below.
    TTempFolder folder;
    {
        // 5x3 differs from the 1x1 picture in the field's result, so the size in the summary tells
        // which of the two was used.
        TRVBitmapImage image(5, 3);
        TRVMemoryStream bytes;
        image.SaveToStream(bytes);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before any read.
        std::ofstream(folder.Path() + "pic.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.Memory()), std::streamsize(bytes.Size()));
    }
    // Each call reads with options of its own, so that allowing files in one read cannot carry
    // over to the next.
    auto read = [&](const std::string& Name, bool Allow) {
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.AllowIncludedPictureFiles = Allow;
        options.BasePath = folder.Path();
        return Summary(*ReadChecked("{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"" + Name +
                                        "\" \\\\* MERGEFORMAT}{\\fldrslt{\\pict\\dibitmap0 " + DibHex(1, 1) +
                                        "}}}}",
                                    options)
                            .Document);
    };
    EXPECT_EQ(read("pic.bmp", true), "[picture 5x3]") << "the picture of the result is not used";
    EXPECT_EQ(read("pic.bmp", false), "[picture 1x1]");
    // The file exists and reading is allowed, so it is the "file:" before the name that makes the
    // reader keep the result.
    EXPECT_EQ(read("file:pic.bmp", true), "[picture 1x1]") << "no URL is loaded";
    EXPECT_EQ(read("missing.bmp", true), "[picture 1x1]");
}

// A field naming what is no picture file (a pipe no program writes, a
// folder, a device, a name of nothing) leaves its result in place at once.
TEST(RVRTFBuildTest, AnIncludedPictureIsReadOnlyFromARegularFile) {
    TTempFolder folder;
    const std::string pipe = folder.Path() + "pipe";
    // Opening a pipe for reading waits until somebody opens it for writing, and nobody does here,
    // so a reader that simply opened the name would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder.Path() + "folder").c_str(), 0700), 0);
    // A link to a device that never comes to an end: a reader that went by the name, or read until
    // the end of the file, would not finish.
    ASSERT_EQ(::symlink("/dev/zero", (folder.Path() + "zeros").c_str()), 0);
    for (const char* name : {"pipe", "folder", "zeros", "missing.bmp"}) {
        SCOPED_TRACE(name);
        // The read runs in another thread so that this one can give up waiting. The launch policy
        // has to be async: a deferred call would never report ready, and the loop below would not
        // end. The thread uses name and folder by reference, and get() below waits for it before
        // they go.
        auto read = std::async(std::launch::async, [&] {
            TRVRTFReaderProperties options;
            SetRtfDocumentReadOptions(options);
            options.AllowIncludedPictureFiles = true;
            options.BasePath = folder.Path();
            TRVRTFReadResult r =
                ReadRtfDocument("{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"" + std::string(name) +
                                    "\"}{\\fldrslt{\\pict\\dibitmap0 " + DibHex(1, 1) + "}}}}",
                                options);
            return std::make_pair(r.Code, Summary(*r.Document));
        });
        // Opening the pipe for writing without blocking fails while nobody has it open for
        // reading, so the loop below tries again every 50 milliseconds until the read is done.
        if (read.wait_for(PatientBound(std::chrono::seconds(5))) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits for a writer";
            // A writer that comes and goes lets the read go on, so that the
            // test ends.
            while (read.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
        }
        // get() also passes on an exception thrown in the thread, which then fails the test here.
        const auto [code, summary] = read.get();
        EXPECT_EQ(code, rtf_ec_OK);
        EXPECT_EQ(summary, "[picture 1x1]") << "the picture of the result";
    }
}

// A picture named by many fields is read from its file once in a read, and
// every copy shows the one picture decoded once.
TEST(RVRTFBuildTest, APictureNamedManyTimesIsReadOnce) {
    TTempFolder folder;
    const std::string file = folder.Path() + "pic.png";
    {
        TPngPixels pixels;
        pixels.Width = 64, pixels.Height = 48;
        // The count has to be width times height, 64 * 48 = 3072 pixels.
        pixels.Pixels.assign(64 * 48, 0xFF2040A0u);
        const std::vector<uint8_t> png = WritePng(pixels);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // The system tells every opening of the file, whoever opens it.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch is set up after the picture has been written, so the opening made by that writing
    // is not counted.
    ASSERT_GE(watch, 0);
    // Closes the descriptor on every way out, also when a later assertion leaves the function
    // early.
    TScopeGuard closeWatch([watch] { ::close(watch); });
    // Each opening comes with its closing between, so that the system does
    // not fold equal events into one.
    ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN | IN_CLOSE), 0);
    // Enough fields that a file opened once for each would be far from the single opening
    // expected.
    constexpr int Fields = 200;
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < Fields; ++i)
        rtf += "{\\field{\\*\\fldinst INCLUDEPICTURE \"pic.png\"}{\\fldrslt x}}";
    rtf += "}";
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.AllowIncludedPictureFiles = true;
    options.BasePath = folder.Path();
    TRVRTFReadResult r = ReadChecked(rtf, options);
    ASSERT_EQ(r.Code, rtf_ec_OK);

    int openings = 0;
    // The records are read in place through a cast pointer, so the buffer has to be aligned as
    // they are.
    alignas(inotify_event) char events[64 * 1024];
    // The descriptor does not block: once the queue is empty read gives -1 and the loop ends.
    // Without that the last call would wait for events that do not come.
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Closing events are in the queue too, so only those with the opening bit are counted.
            openings += (event->mask & IN_OPEN) != 0;
            // A record is followed by len bytes of name, so the step to the next one is the header
            // and that length together.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    // Looking at the file's contents first and then opening it again to decode it would already
    // make two.
    EXPECT_EQ(openings, 1);

    // A set of addresses: pictures that share one decoded bitmap add one entry however many they
    // are.
    std::set<const TBitmap*> decoded;
    int pictures = 0;
    for (int i = 0; i < r.Document->ItemCount(); ++i)
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(r.Document->GetItem(i))) {
            ++pictures;
            ASSERT_TRUE(picture->Image);
            EXPECT_EQ(picture->Image->Width(), 64);
            decoded.insert(picture->Image->CanvasBitmap().get());
        }
    // All 200 fields have to show the picture, or a single bitmap in the set would prove little.
    EXPECT_EQ(pictures, Fields);
    EXPECT_EQ(decoded.size(), 1u);
    // If no picture had a bitmap, the set would hold one null pointer and pass the check above, so
    // null is ruled out here.
    EXPECT_NE(*decoded.begin(), nullptr);
}

TEST(RVRTFBuildTest, PageParametersOfALoadedDocument) {
    TRVRTFReadResult r =
        ReadChecked("{\\rtf1\\paperw11906\\paperh16838\\margl1134\\margr850\\margt1134\\margb1134"
                    "\\landscape\\viewscale120\\viewzk2\\margmirror\\headery709 a}");
    // With false the parameters are only looked up: null means that the document has none, as the
    // insertion test below shows.
    TRVDocParameters* params = r.Document->GetDocParameters(false);
    ASSERT_NE(params, nullptr);
    // The file counts in twips, 1440 to an inch, and the parameters are in inches: 11906 gives
    // about 8.27. The small tolerance is for the division.
    EXPECT_NEAR(params->PageWidth, 11906 / 1440.0, 1e-9);
    EXPECT_NEAR(params->LeftMargin, 1134 / 1440.0, 1e-9);
    EXPECT_NEAR(params->HeaderY, 709 / 1440.0, 1e-9);
    // The landscape flag is kept apart from the size: the width checked above is still the file's
    // \paperw and has not been exchanged with the height.
    EXPECT_EQ(params->Orientation, poLandscape);
    EXPECT_EQ(params->ZoomPercent, 120);
    EXPECT_EQ(params->ZoomMode, rvzmPageWidth);
    EXPECT_TRUE(params->MirrorMargins);
}

TEST(RVRTFBuildTest, InsertsAtAnIndexOfADocument) {
    TRVRTFDocument data;
    data.AddTextItem("before", 0, 0);
    data.AddTextItem("after", 0, 0);
    TRVRTFReaderProperties options;
    // Switched on to show that it has no effect on an insertion, although the file has a \paperw.
    options.ReadDocParameters = true;
    // Passed by reference: it says where to insert, here between "before" and "after", and returns
    // where the first item went.
    int index = 1;
    auto stream = StreamOf("{\\rtf1\\paperw1000 x\\par y\\par z}");
    ASSERT_EQ(options.ReadRTFFromStream(*stream, &data, index), rtf_ec_OK);
    EXPECT_EQ(index, 1) << "the first item placed";
    // "x", "y" and "z" take the indexes 1 to 3, and the count is one less than the items placed,
    // so that 1 + 2 = 3 is the index of the last of them.
    EXPECT_EQ(options.InsertedItemCount, 2);
    EXPECT_EQ(Summary(data), "before|x|y|z|after");
    EXPECT_EQ(data.GetDocParameters(false), nullptr) << "an insertion reads no page parameters";
    // At the end of the stream nothing is placed.
    index = 0;
    stream = StreamOf("");
    EXPECT_EQ(options.ReadRTFFromStream(*stream, &data, index), rtf_ec_OK);
    // An empty stream is no error, so the code alone does not tell a caller that something was
    // placed; the index of -1 does.
    EXPECT_EQ(index, -1);
}

TEST(RVRTFBuildTest, ARefusedItemAbortsTheRead) {
    TRVRTFDocument data;
    TRVRTFReaderProperties options;
    // Returning false refuses the item. The first one offered is refused, so the read stops before
    // anything is placed, and the second paragraph is not reached.
    options.OnInsertLoadedItem = [](TCustomRVData&, int&, AnsiString&, std::unique_ptr<TCustomRVItemInfo>&,
                                    bool, bool&, bool&) { return false; };
    int index = 0;
    auto stream = StreamOf("{\\rtf1 x\\par y}");
    EXPECT_EQ(options.ReadRTFFromStream(*stream, &data, index), rtf_ec_Aborted);
    EXPECT_EQ(data.ItemCount(), 0);
}

TEST(RVRTFBuildTest, HeaderAndFooterGoToTheirDocuments) {
    TRVRTFDocument data, header, footer;
    // Old content that the read has to replace: the header must end up as "top" alone.
    header.AddTextItem("old", 0, 0);
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    // The options hold plain pointers to the two documents, so these have to live until the read
    // is over.
    options.Header = &header;
    options.Footer = &footer;
    auto stream = StreamOf("{\\rtf1\\headery720\\footery1440{\\header top}{\\footer bottom}body}");
    ASSERT_EQ(options.LoadRTFFromStream(*stream, &data), rtf_ec_OK);
    EXPECT_EQ(Summary(data), "body");
    EXPECT_EQ(Summary(header), "top");
    EXPECT_EQ(Summary(footer), "bottom");
    // Whole millimetres here: 720 twips are half an inch or 12.7 mm, rounded to 13, and 1440 twips
    // are 25.4 mm, rounded to 25.
    EXPECT_EQ(options.HeaderY, 13);
    EXPECT_EQ(options.FooterY, 25);
    // Without documents for them, headers and footers are skipped.
    EXPECT_EQ(Summary(*ReadChecked("{\\rtf1{\\header top}body}").Document), "body");
}

TEST(RVRTFBuildTest, UnicodeModes) {
    // One letter comes as Unicode with "?" as its replacement, the other as the byte e0, which is
    // "а" in code page 1251.
    const std::string rtf = "{\\rtf1\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\uc1\\u1055?\\'e0}";
    // Without Unicode the replacement "?" is taken. In the mixed mode each letter keeps its form,
    // and as an item is either Unicode or not, they make two items. With Unicode only, the byte is
    // converted and both join in one.
    struct TCase {
        TRVReaderUnicode Mode;
        const char* Summary;
        bool FirstUnicode;
    } cases[] = {{rvruNoUnicode, "?а", false}, {rvruMixed, "П+а", true}, {rvruOnlyUnicode, "Па", true}};
    for (const TCase& c : cases) {
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.UnicodeMode = c.Mode;
        TRVRTFReadResult r = ReadChecked(rtf, options);
        EXPECT_EQ(Summary(*r.Document), c.Summary) << int(c.Mode);
        // The text alone would not show how it is stored, so the first item's kind is checked as
        // well.
        EXPECT_EQ(r.Document->GetItem(0)->IsUnicode(), c.FirstUnicode) << int(c.Mode);
    }
}

TEST(RVRTFBuildTest, TextStyleNoMustNotBeNegative) {
    TRVRTFReaderProperties options;
    EXPECT_THROW(options.SetTextStyleNo(-1), Exception);
    EXPECT_THROW(options.SetParaStyleNo(-2), Exception);
    options.SetTextStyleNo(3);
    TRVRTFReaderProperties copy;
    // Assign has to carry the style number over; the copy is asked for it and not the original.
    copy.Assign(&options);
    EXPECT_EQ(copy.TextStyleNo(), 3);
}

// Options that translate control words: the reader asks them for every
// one, hex escapes included.
class TTranslatingRtfOptions : public TRVRTFReaderProperties {
public:
    // The words in the order in which the reader asked about them, without their backslashes.
    std::vector<std::string> Seen;

protected:
    // DoDefault is left alone for other words, so the reader goes on to handle them itself. For
    // "mine" it is turned off, and Text goes into the document in place of the word.
    void TranslateKeyword(TRVRTFReader*, const AnsiString& Keyword, int, bool, AnsiString& Text,
                          bool& DoDefault) override {
        Seen.push_back(Keyword);
        if (Keyword == "mine") {
            Text = "[x]";
            DoDefault = false;
        }
    }
};

TEST(RVRTFBuildTest, DescendantOptionsTranslateEveryControlWord) {
    TTranslatingRtfOptions options;
    SetRtfDocumentReadOptions(options);
    // The options are passed as the base class but by reference, so the override is called and
    // Seen is filled in this very object.
    TRVRTFReadResult r = ReadChecked("{\\rtf1\\ansi\\ansicpg1251" + Fonts + "a\\mine b\\'e0}", options);
    EXPECT_EQ(r.Code, rtf_ec_OK);
    // The two bytes at the end are "а" in UTF-8, from \'e0. The translated text joins the words
    // around it in one item.
    EXPECT_EQ(Summary(*r.Document), "a[x]b\xD0\xB0");
    // "rtf" and "fonttbl" show that words of the header are offered too, and "'" is the name under
    // which a hex escape arrives.
    for (const char* word : {"rtf", "fonttbl", "mine", "'"})
        EXPECT_NE(std::find(options.Seen.begin(), options.Seen.end(), word), options.Seen.end()) << word;
}

} // namespace
