// The report saved as HTML: pictures as JPEG files beside it, a failed
// save that keeps the old file, and the text read back by the program's
// importer, by Qt's text document and by another program (run when it is
// installed: Debian package libreoffice-writer-nogui; skipped otherwise).
#include <QTextDocument>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/RVReportDocument.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/import/html/rvhtmlimport.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

// The members are built in the order of their declaration: the data takes a pointer to the style
// sheet and the name needs the folder. They are destroyed in reverse, so the sheet outlives the
// data that points to it.
class RVHtmlFileTest : public ::testing::Test {
protected:
    TTempFolder Folder;
    std::unique_ptr<TRVStyle> Style = MakeReportStyle();
    TTestRVData Data{Style.get()};
    std::string Name = Folder.Path() + "report.html";

    void SetUp() override { BuildReport(Data); }
    // Saves with the CSS writer and returns the bytes of the file. The picture count starts at 0
    // on each call, so a repeated save begins its search for a picture name at img1.jpg again. A
    // failed save is recorded, but the test goes on.
    std::string SaveCss(TRVHtmlSaveOptions Options) {
        int images = 0;
        EXPECT_TRUE(Data.SaveHtmlCssFile(Name, "Отчёт"_cp, "img", "", "", Options, clWhite, images));
        return ReadFileBytes(Name);
    }
    // The document's text, paragraphs joined without their breaks.
    std::u16string DocumentText(TCustomRVData& Document) {
        std::u16string text;
        // Only the document's own items with a text style are gathered. Pictures and other items
        // without one are skipped, and the contents of tables and notes are not entered.
        for (int i = 0; i < Document.ItemCount(); ++i)
            if (Document.LiveItem(i).StyleNo >= 0)
                text += Utf8ToWide(AnsiToUtf8(0, Document.GetItemTextAnsi(i)));
        return text;
    }
    // Drops what readers render in their own way: control characters, spaces, breaks, the
    // placeholder of an object and list bullets. "a", a line end, a bullet and "b" become "ab", so
    // the comparisons are about the letters and their order, not the layout.
    static std::u16string Letters(std::u16string Text) {
        std::erase_if(Text, [](char16_t c) {
            return c <= u' ' || c == u'\u00A0' || c == u'\uFFFC' || c == u'\u2028' || c == u'\u2022' ||
                   c == u'\u00B7';
        });
        return Text;
    }
};

TEST_F(RVHtmlFileTest, PicturesAreJpegFilesBesideTheDocument) {
    std::string html = SaveCss(0);
    EXPECT_NE(html.find("src=\"img1.jpg\""), std::string::npos) << html;
    std::string jpeg = ReadFileBytes(Folder.Path() + "img1.jpg");
    ASSERT_GT(jpeg.size(), 2u);
    // FF D8 are the two bytes that begin a JPEG file.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    TRVJpegImage picture;
    picture.LoadFromBytes(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size());
    EXPECT_EQ(picture.Width(), 630);
    EXPECT_EQ(picture.Height(), 504);
    // A second save takes the next free name rather than overwrite.
    SaveCss(0);
    EXPECT_TRUE(std::filesystem::exists(Folder.Path() + "img2.jpg"));
    // With this option the save takes img1.jpg again although it exists, so no third file appears.
    SaveCss(rvhsOverwriteImages);
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "img3.jpg"));
}

TEST_F(RVHtmlFileTest, AFailedSaveKeepsTheOldFile) {
    std::ofstream(Name) << "old";
    int images = 0;
    // This document has no style sheet, which makes both writers fail.
    TTestRVData bare;
    bare.AddTextItem("a", 0, 0);
    EXPECT_FALSE(bare.SaveHtmlFile(Name, "", "img", 0, clNone, images));
    EXPECT_FALSE(bare.SaveHtmlCssFile(Name, "", "img", "", "", 0, clNone, images));
    EXPECT_EQ(ReadFileBytes(Name), "old");
    EXPECT_FALSE(Data.SaveHtmlFile(Folder.Path() + "missing/report.html", "", "img", 0, clNone, images));
    // Just report.html is left in the folder: the failed saves leave neither a temporary file nor
    // a picture behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}), 1);
}

TEST_F(RVHtmlFileTest, TheImporterReadsBackTheDocumentsText) {
    for (TRVHtmlSaveOptions options : {TRVHtmlSaveOptions(0), TRVHtmlSaveOptions(rvhsUTF8),
                                       TRVHtmlSaveOptions(rvhsXHTML | rvhsUTF8 | rvhsInlineCSS)}) {
        std::string html = SaveCss(options);
        TRvHtmlImporter importer(nullptr);
        // The importer is told the encoding that the save used, since the same text is stored as
        // different bytes in the two cases.
        importer.Encoding = (options & rvhsUTF8) ? rvhtmleUTF8 : rvhtmleANSI;
        // The picture's src is a bare file name, which is looked up against this folder.
        importer.BasePath = Folder.Path();
        TRVHtmlReadResult result = ReadHtmlDocument(html, importer);
        ASSERT_TRUE(result.Error.empty()) << result.Error;
        // Both sides are turned into UTF-8 so that a mismatch is printed as readable text.
        EXPECT_EQ(WideToUtf8(Letters(DocumentText(*result.Document))),
                  WideToUtf8(Letters(DocumentText(Data))))
            << options;
        // The importer keeps the title in the encoding it read.
        EXPECT_EQ(importer.PageTitle, (options & rvhsUTF8) ? AnsiString("Отчёт") : "Отчёт"_cp) << options;
        int pictures = 0;
        for (int i = 0; i < result.Document->ItemCount(); ++i)
            pictures += result.Document->LiveItem(i).StyleNo == rvsPicture;
        EXPECT_EQ(pictures, 1) << options;
    }
    int images = 0;
    // The writer with font tags is read back as well, here with the importer's default settings.
    ASSERT_TRUE(Data.SaveHtmlFile(Name, "", "img", 0, clWhite, images));
    TRVHtmlReadResult plain = ReadHtmlDocument(ReadFileBytes(Name));
    ASSERT_TRUE(plain.Error.empty()) << plain.Error;
    EXPECT_EQ(WideToUtf8(Letters(DocumentText(*plain.Document))), WideToUtf8(Letters(DocumentText(Data))));
}

TEST_F(RVHtmlFileTest, XhtmlIsWellFormedXml) {
    auto note = std::make_unique<TRVFootnoteItemInfo>(&Data, 0, 1, false);
    // The characters & and < are markup in XML, so the note's body is well formed only if the
    // writer escapes them.
    note->Document->AddTextItem("a & b < c", 0, 0);
    note->ParaNo = -1;
    Data.AddItem("", std::move(note));
    Data.AddCheckpoint("end", false, 0);
    for (TRVHtmlSaveOptions options :
         {TRVHtmlSaveOptions(rvhsXHTML), TRVHtmlSaveOptions(rvhsXHTML | rvhsUTF8),
          TRVHtmlSaveOptions(rvhsXHTML | rvhsUTF8 | rvhsInlineCSS | rvhsMarkersAsText | rvhsImageSizes |
                             rvhsCheckpointNames)}) {
        std::string html = SaveCss(options);
        // The reader gets bytes and not a decoded string, so it also depends on the encoding that
        // the document declares for itself.
        QXmlStreamReader xml(QByteArray::fromStdString(html));
        // atEnd also turns true at the first error, so the loop ends on a malformed document too,
        // and hasError tells the two apart.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << options << ": " << xml.errorString().toStdString() << " at line "
                                     << xml.lineNumber() << "\n"
                                     << html;
    }
}

TEST_F(RVHtmlFileTest, QtReadsTheDocumentsText) {
    // setHtml takes text that is already decoded, and fromStdString decodes UTF-8, so the document
    // has to be saved in UTF-8 here.
    std::string html = SaveCss(rvhsUTF8);
    QTextDocument qt;
    qt.setHtml(QString::fromStdString(html));
    EXPECT_EQ(WideToUtf8(Letters(qt.toPlainText().toStdU16String())),
              WideToUtf8(Letters(DocumentText(Data))));
}

TEST_F(RVHtmlFileTest, TablesWriteTheirCellsThroughTheSameWriter) {
    auto table = std::make_unique<TRVTableItemInfo>(2, 2, &Data);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            TRVTableCellData& cell = *table->GetCell(r, c);
            // The cell is emptied first so that it holds this one text and nothing else.
            cell.Clear();
            // The row gives the letter and the column the digit: r = 1, c = 1 makes "cellb2". The
            // row also serves as the number of the text style.
            cell.AddTextItem(AnsiString("cell") + char('a' + r) + char('1' + c), r, 0);
        }
    Data.AddItem("", std::move(table));
    for (bool css : {false, true}) {
        int images = 0;
        ASSERT_TRUE(css ? Data.SaveHtmlCssFile(Name, "", "img", "", "", 0, clWhite, images)
                        : Data.SaveHtmlFile(Name, "", "img", 0, clWhite, images));
        std::string html = ReadFileBytes(Name);
        std::size_t start = html.find("<table"), end = html.find("</table>");
        ASSERT_NE(start, std::string::npos) << html;
        ASSERT_NE(end, std::string::npos) << html;
        std::string inside = html.substr(start, end - start);
        for (const char* text : {"cella1", "cella2", "cellb1", "cellb2"})
            EXPECT_NE(inside.find(text), std::string::npos) << text << "\n" << inside;
        // A cell's body comes without a document head or end of its own.
        EXPECT_EQ(inside.find("<body"), std::string::npos) << inside;
        // The cells hold neither breaks nor notes, so a rule among them could only come from
        // document parts written once too often.
        EXPECT_EQ(inside.find("<hr noshade"), std::string::npos) << inside;
        QTextDocument qt;
        qt.setHtml(QString::fromStdString(html));
        EXPECT_NE(qt.toPlainText().toStdString().find("cellb2"), std::string::npos);
    }
}

TEST_F(RVHtmlFileTest, LibreOfficeReadsTheDocumentsText) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    SaveCss(0);
    if (!ConvertByOffice(Folder.Path(), "report.html", "txt:Text (encoded):UTF8",
                         "--infilter='HTML (StarWriter)'"))
        return;
    std::string text = ReadFileBytes(Folder.Path() + "report.txt");
    // The UTF-8 signature is removed because Letters keeps it, and one extra character at the
    // start would fail the comparison.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    EXPECT_EQ(WideToUtf8(Letters(Utf8ToWide(text))), WideToUtf8(Letters(DocumentText(Data)))) << text;
}

} // namespace
