// RTF that LibreOffice writes from a report-like document reads with the
// same text, Cyrillic included, the same list numbers and the same table
// grid, and its text frames with their words. Runs when LibreOffice is
// installed (Debian package libreoffice-writer-nogui or
// libreoffice-writer); skipped otherwise.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "RVRTFTestSupport.h"
#include "platform/canvas/PngCodec.h"
#include "support/OfficeConvert.h"
#include "support/PictureSamples.h"
#include "support/TestSupport.h"

namespace {

// The grid of every table, as rows of cells with their spans.
class TGridRecorder : public TRVRTFTableBuilder {
public:
    std::vector<std::string> Grids;
    void BuildTable(TRVRTFTableGrid& Grid, int ParaNo, TRVRTFTablePlacer& Placer) override {
        EXPECT_EQ(CheckRTFTableGridInvariants(Grid), "");
        std::string text;
        for (int r = 0; r < Grid.RowCount(); ++r) {
            text += "[";
            for (int c = 0; c < Grid.ColCount(); ++c)
                if (const TRVRTFGridCell* cell = Grid.Cell(r, c))
                    text += Summary(*cell->Data) +
                            (cell->ColSpan > 1 ? "~" + std::to_string(cell->ColSpan) : "") +
                            (cell->RowSpan > 1 ? "^" + std::to_string(cell->RowSpan) : "") + ";";
            text += "]";
        }
        Grids.push_back(text);
        TRVRTFParagraphTableBuilder().BuildTable(Grid, ParaNo, Placer);
    }
};

// The text of headings_unnumbered.rtf, each heading without a marker.
const std::vector<std::string> UnnumberedHeadingsText = {"Введение", "Опросник заполняют по порядку.",
                                                         "Порядок работы",
                                                         "Отметьте одно утверждение из пары.", "Результаты"};

const char* ReportHtml = R"(<html><head><meta charset="utf-8"><title>Отчёт</title></head><body>
<h1>Результаты тестирования</h1>
<p>Испытуемый: <b>Иванов Пётр Сергеевич</b>, 34 года, <i>«Ёлочка»</i></p>
<ol><li>Высокая мотивация достижения</li><li>Склонность к сотрудничеству</li><li>Умеренная потребность</li></ol>
<ul><li>Первый пункт</li><li>Второй пункт</li></ul>
<table border="1">
<tr><td>Шкала</td><td>Балл</td><td>Стен</td></tr>
<tr><td colspan="2">Итог</td><td>7</td></tr>
<tr><td>Оплата</td><td>12</td><td>5</td></tr>
</table>
<p>Заключение: профиль соответствует требованиям должности.</p>
</body></html>
)";

TEST(RVRTFLibreOfficeTest, ReadsWhatLibreOfficeWrites) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    std::ofstream(folder.Path() + "report.html") << ReportHtml;
    if (!ConvertByOffice(folder.Path(), "report.html", "rtf", "--infilter='HTML (StarWriter)'")) return;
    std::string rtf = ReadFileBytes(folder.Path() + "report.rtf");
    ASSERT_FALSE(rtf.empty()) << ReadFileBytes(folder.Path() + "convert.log");

    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    TGridRecorder grids;
    options.TableBuilder = &grids;
    TRVRTFReadResult read = ReadChecked(rtf, options);
    ASSERT_EQ(read.Code, rtf_ec_OK);
    std::string text = Summary(*read.Document);
    EXPECT_EQ(text,
              "Результаты тестирования|Испытуемый: +Иванов Пётр Сергеевич+, 34 года, +«Ёлочка»|"
              "[marker 0.0 1.]+Высокая мотивация достижения|[marker 0.0 2.]+Склонность к сотрудничеству|"
              "[marker 0.0 3.]+Умеренная потребность|[marker 1.0 ]+Первый пункт|[marker 1.0 ]+Второй пункт|"
              "Шкала+[tab]+Балл+[tab]+Стен|Итог+[tab]+7|Оплата+[tab]+12+[tab]+5|"
              "Заключение: профиль соответствует требованиям должности.");
    EXPECT_EQ(grids.Grids, std::vector<std::string>{"[Шкала;Балл;Стен;][Итог~2;7;][Оплата;12;5;]"});
    // The bold name is bold, the heading larger than the text.
    const TRVRTFDocument& d = *read.Document;
    EXPECT_TRUE(TextStyleOf(d, 2).Style & fsBold);
    EXPECT_GT(TextStyleOf(d, 0).Size, TextStyleOf(d, 1).Size);
    ASSERT_GE(d.Style->ListStyles().Count(), 2);
    EXPECT_EQ(d.Style->ListStyles()[1]->Levels()[0]->ListType, rvlstUnicodeBullet);
}

// Headings bound to an outline list whose levels carry no number, as a word
// processor writes them with heading numbering off, are written back so
// that another word processor shows no marker before them either.
TEST(RVRTFLibreOfficeTest, UnnumberedHeadingsAreWrittenWithoutMarkers) {
    TRVRTFReadResult read =
        ReadChecked(ReadFileBytes(SourceDir() + "/tests/richtext/import/rtf/headings_unnumbered.rtf"));
    ASSERT_EQ(read.Code, rtf_ec_OK);
    TRVMemoryStream stream;
    ASSERT_TRUE(read.Document->SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    const std::string rtf(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    TRVRTFReadResult back = ReadChecked(rtf);
    ASSERT_EQ(back.Code, rtf_ec_OK);
    EXPECT_EQ(Summary(*back.Document), Summary(*read.Document));
    const TRVListInfo& outline = *back.Document->Style->ListStyles()[0];
    for (int i = 0; i < outline.Levels().Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(outline.Levels()[i]->HasNumbering());
        EXPECT_EQ(outline.Levels()[i]->FormatString, "");
    }

    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    std::ofstream(folder.Path() + "headings.rtf", std::ios::binary) << rtf;
    if (!ConvertByOffice(folder.Path(), "headings.rtf", "txt:Text (encoded):UTF8")) return;
    EXPECT_EQ(OfficeTextParagraphs(ReadFileBytes(folder.Path() + "headings.txt")), UnnumberedHeadingsText);
}

// Levels as other word processors write them: a heading of no number with
// nothing after its marker, a level of no number with text, a bullet whose
// text holds a number. The save reads with the markers of the original, in
// the program and in another word processor, whose text of the save is the
// text of the original, line for line, with the blanks that place each
// line's text.
TEST(RVRTFLibreOfficeTest, ListLevelsAreWrittenAsTheyWereRead) {
    const std::string original = ReadFileBytes(SourceDir() + "/tests/richtext/import/rtf/list_levels.rtf");
    TRVRTFReadResult read = ReadChecked(original);
    ASSERT_EQ(read.Code, rtf_ec_OK);
    const std::string markers = "[marker 0.0 ]+Введение|Текст.|[marker 1.0 Step :]+first item|"
                                "[marker 1.0 Step :]+second item|[marker 2.0 .]+bullet item|"
                                "[marker 0.0 ]+Результаты";
    EXPECT_EQ(Summary(*read.Document), markers);
    TRVMemoryStream stream;
    ASSERT_TRUE(read.Document->SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    const std::string rtf(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    TRVRTFReadResult back = ReadChecked(rtf);
    ASSERT_EQ(back.Code, rtf_ec_OK);
    EXPECT_EQ(Summary(*back.Document), markers);

    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    std::ofstream(folder.Path() + "original.rtf", std::ios::binary) << original;
    std::ofstream(folder.Path() + "saved.rtf", std::ios::binary) << rtf;
    if (!ConvertByOffice(folder.Path(), "original.rtf", "txt:Text (encoded):UTF8") ||
        !ConvertByOffice(folder.Path(), "saved.rtf", "txt:Text (encoded):UTF8"))
        return;
    const std::string expected = ReadFileBytes(folder.Path() + "original.txt");
    ASSERT_NE(expected.find("Step : first item"), std::string::npos) << expected;
    EXPECT_EQ(ReadFileBytes(folder.Path() + "saved.txt"), expected);
}
} // namespace

namespace {

// Metafiles written into RTF open in another word processor as drawings:
// a Windows metafile with Cyrillic text, and an enhanced one written as a
// Windows metafile, as the writer does by default.
TEST(RVRTFLibreOfficeTest, MetafilesWrittenOpenInAnotherWordProcessor) {
    if (!HasProgram("soffice") || !HasProgram("pdftotext") || !HasProgram("pdftoppm"))
        GTEST_SKIP() << "soffice or poppler-utils are missing: tools/test_packages.sh installs them";
    using namespace picture_samples;
    const std::string labelled = LabelledWmf();
    TRVRTFReadResult read = ReadChecked(
        "{\\rtf1\\ansi\\ansicpg1251 {\\pict\\wmetafile8\\picw5080\\pich2540 " + HexOf(labelled.substr(22)) +
        "}\\par {\\pict\\emfblip\\picw2540\\pich1270 " + HexOf(HalfRedEmf()) + "}\\par}");
    ASSERT_EQ(read.Code, rtf_ec_OK);
    TRVMemoryStream stream;
    ASSERT_TRUE(read.Document->SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    const std::string rtf(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    EXPECT_EQ(rtf.find("emfblip"), std::string::npos);
    TTempFolder folder;
    std::ofstream(folder.Path() + "pictures.rtf", std::ios::binary) << rtf;
    if (!ConvertByOffice(folder.Path(), "pictures.rtf", "pdf")) return;
    const std::string pdf = folder.Path() + "pictures.pdf";
    EXPECT_NE(ShellOutput("pdftotext '" + pdf + "' -").find("Метафайл"), std::string::npos);
    // Both red squares: 50 x 50 pixels of the first and 36 x 36 of the
    // second at this size.
    ShellOutput("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + folder.Path() + "page'");
    const std::string ppm = ReadFileBytes(folder.Path() + "page.ppm");
    int width = 0, height = 0, max = 0, used = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &max, &used), 3);
    int red = 0;
    for (std::size_t i = std::size_t(used) + 1; i + 2 < ppm.size(); i += 3)
        red += uint8_t(ppm[i]) > 200 && uint8_t(ppm[i + 1]) < 60 && uint8_t(ppm[i + 2]) < 60;
    EXPECT_GT(red, 3300) << "red pixels on the page";
}

} // namespace

namespace {

std::string Base64(const std::string& Bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < Bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(Bytes[i])) << 16;
        if (i + 1 < Bytes.size()) v |= uint32_t(uint8_t(Bytes[i + 1])) << 8;
        if (i + 2 < Bytes.size()) v |= uint8_t(Bytes[i + 2]);
        for (int k = 0; k < 4; ++k)
            out += i + std::size_t(k) <= Bytes.size() ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A red PNG of Width x Height pixels.
std::string RedPng(int Width, int Height) {
    TPngPixels pixels;
    pixels.Width = uint32_t(Width);
    pixels.Height = uint32_t(Height);
    pixels.Pixels.assign(std::size_t(Width) * std::size_t(Height), 0xFFDC0000u);
    const std::vector<uint8_t> png = WritePng(pixels);
    return std::string(png.begin(), png.end());
}

// Five text frames, anchored each way the word processor anchors one, the
// first holding a picture of 40 x 30 pixels under its words.
std::string FramesDocument() {
    const std::string picture =
        "<text:p><draw:frame text:anchor-type=\"as-char\" svg:width=\"1cm\" svg:height=\"0.75cm\">"
        "<draw:image draw:mime-type=\"image/png\"><office:binary-data>" +
        Base64(RedPng(40, 30)) + "</office:binary-data></draw:image></draw:frame></text:p>";
    std::string frames;
    const char* anchors[] = {"paragraph", "char", "as-char", "page", "paragraph"};
    for (int i = 0; i < 5; ++i) {
        const std::string page = i == 3 ? " text:anchor-page-number=\"1\" svg:x=\"2cm\" svg:y=\"10cm\"" : "";
        frames += "<text:p>Anchor " + std::to_string(i + 1) + ".<draw:frame text:anchor-type=\"" +
                  anchors[i] + "\"" + page +
                  " svg:width=\"6cm\" svg:height=\"2cm\"><draw:text-box><text:p>Words of frame " +
                  std::to_string(i + 1) + "</text:p>" + (i == 0 ? picture : "") +
                  "</draw:text-box></draw:frame></text:p>\n";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>Before.</text:p>
)" + frames +
           R"(<text:p>After.</text:p>
</office:text></office:body></office:document>
)";
}

// The words of the word processor's text frames are read as text, beside
// the picture of the first, in their frames' line, and so they stay in the
// save, which the word processor reads back with every frame's words.
TEST(RVRTFLibreOfficeTest, TextFramesKeepTheirWordsInTheTextAndTheSave) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    std::ofstream(folder.Path() + "frames.fodt") << FramesDocument();
    if (!ConvertByOffice(folder.Path(), "frames.fodt", "rtf")) return;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    TRVRTFReadResult read = ReadChecked(ReadFileBytes(folder.Path() + "frames.rtf"), options);
    ASSERT_EQ(read.Code, rtf_ec_OK);
    EXPECT_EQ(options.UnshownShapes, 0);
    // Each frame's words a paragraph of their own (the frame anchored to
    // the page comes first), the picture after the first frame's.
    const std::string text = Summary(*read.Document);
    std::vector<std::string> paragraphs;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('|', at), text.size());
        paragraphs.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (int i = 1; i <= 5; ++i)
        EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), "Words of frame " + std::to_string(i)),
                  paragraphs.end())
            << i << ": " << text;
    EXPECT_NE(text.find("Words of frame 1|[picture 40x30]|"), std::string::npos) << text;
    EXPECT_EQ(text.find("[picture", text.find("[picture") + 1), std::string::npos) << "one picture: " << text;
    // Each frame's line, black and under a pixel, is its words' border: one
    // box, which the first frame's picture closes below.
    int bordered = 0;
    for (int i = 0; i < read.Document->ItemCount(); ++i)
        if (ItemUtf8(*read.Document, i).rfind("Words of frame", 0) == 0) {
            const TRVBorder& border = ParaStyleOf(*read.Document, i).Border();
            const TRVBooleanRect& sides = border.VisibleBorders();
            bool closed = sides.Bottom;
            if (i + 1 < read.Document->ItemCount() &&
                dynamic_cast<const TRVGraphicItemInfo*>(read.Document->GetItem(i + 1))) {
                const TRVBooleanRect& below = ParaStyleOf(*read.Document, i + 1).Border().VisibleBorders();
                closed = !sides.Bottom && !below.Top && below.Bottom;
            }
            bordered += border.Style == rvbSingle && border.Color == clBlack && border.Width == 1 &&
                        sides.Left && sides.Top && sides.Right && closed;
        }
    EXPECT_EQ(bordered, 5);

    TRVMemoryStream stream;
    ASSERT_TRUE(read.Document->SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    std::ofstream(folder.Path() + "saved.rtf", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
    if (!ConvertByOffice(folder.Path(), "saved.rtf", "txt:Text (encoded):UTF8")) return;
    const std::vector<std::string> saved = OfficeTextParagraphs(ReadFileBytes(folder.Path() + "saved.txt"));
    for (int i = 1; i <= 5; ++i)
        EXPECT_NE(std::find(saved.begin(), saved.end(), "Words of frame " + std::to_string(i)), saved.end())
            << i;
    // Each frame's words are one box there too: its top and its bottom are
    // the only lines across the page, none between the first frame's words
    // and its picture.
    if (!HasProgram("pdftoppm")) return;
    if (!ConvertByOffice(folder.Path(), "saved.rtf", "pdf")) return;
    ShellOutput("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + folder.Path() + "saved.pdf' '" + folder.Path() +
                "page'");
    const std::string ppm = ReadFileBytes(folder.Path() + "page.ppm");
    int width = 0, height = 0, max = 0, used = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &max, &used), 3);
    auto dark = [&](int X, int Y) {
        const std::size_t at =
            std::size_t(used) + 1 + 3 * (std::size_t(Y) * std::size_t(width) + std::size_t(X));
        return at + 2 < ppm.size() && uint8_t(ppm[at]) < 128 && uint8_t(ppm[at + 1]) < 128 &&
               uint8_t(ppm[at + 2]) < 128;
    };
    // Rows of a dark run over half the page's width, neighbouring rows as one.
    int lines = 0;
    bool before = false;
    for (int y = 0; y < height; ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < width; ++x) {
            run = dark(x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        const bool line = longest > width / 2;
        lines += line && !before;
        before = line;
    }
    EXPECT_EQ(lines, 10);
}

} // namespace
