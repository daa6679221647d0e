// The HTML writers: exact output of small documents, spans, XHTML endings,
// UTF-8, anchors and notes, parts written apart, hostile texts, pictures
// written beside the file, and the saved report read back by the
// program's importer, by Qt's text document and by another program.
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "richtext/engine/RVReportDocument.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/import/html/rvhtmlimport.h"
#include "support/TestSupport.h"

namespace {

std::string Bytes(TRVMemoryStream& Stream) {
    return std::string(reinterpret_cast<const char*>(Stream.Memory()), std::size_t(Stream.Size()));
}

std::size_t Count(const std::string& Text, const std::string& Piece) {
    std::size_t n = 0;
    for (std::size_t at = Text.find(Piece); at != std::string::npos; at = Text.find(Piece, at + 1))
        ++n;
    return n;
}

class RVHtmlWriterTest : public ::testing::Test {
protected:
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TWriterTestData Data{Style.get()};

    // A second text style: bold.
    void AddBoldStyle() { Style->TextStyles().Add()->Style = fsBold; }

    std::string Plain(TRVHtmlSaveOptions Options = 0, const AnsiString& Title = "") {
        TRVMemoryStream stream;
        int images = 0;
        EXPECT_TRUE(
            Data.SaveHtml(stream, "", Title, "img", Options, clNone, images, 0, 0, 0, 0, nullptr, nullptr));
        return Bytes(stream);
    }
    std::string Css(TRVHtmlSaveOptions Options = 0, const AnsiString& Title = "",
                    const AnsiString& Extra = "", const AnsiString& External = "",
                    const AnsiString& CPPrefix = "") {
        TRVMemoryStream stream;
        int images = 0;
        TColor current = clNone;
        EXPECT_TRUE(Data.SaveHtmlCss(stream, "", Title, "img", Extra, External, CPPrefix, Options, clNone,
                                     current, images, 0, 0, 0, 0, nullptr, nullptr));
        return Bytes(stream);
    }
};

TEST_F(RVHtmlWriterTest, AnEmptyDocumentIsTheHeadTheStyle0FontAndTheEnd) {
    // The default charset names the program's code page.
    EXPECT_EQ(Plain(), "<html><head><title></title>\r\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-1251\">\r\n"
                       "</head>\r\n"
                       "<body leftmargin=0 topmargin=0 rightmargin=0 bottommargin=0>\r\n"
                       "<font size=2 color=\"#000000\" face=\"Arial\">\r\n"
                       "</font>\r\n"
                       "</body></html>\r\n");
    std::string css = Css();
    EXPECT_EQ(
        css.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html><head>", 0), 0u)
        << css;
    EXPECT_NE(css.find("body {\r\n  margin: 0px 0px 0px 0px;\r\n}\r\n"), std::string::npos) << css;
    EXPECT_NE(css.find("}\r\n--></style>\r\n</head>\r\n<body>\r\n\r\n</body></html>\r\n"), std::string::npos)
        << css;
}

TEST_F(RVHtmlWriterTest, WithoutAStyleSheetNothingIsWritten) {
    TWriterTestData bare;
    bare.AddTextItem("a", 0, 0);
    TRVMemoryStream stream;
    int images = 0;
    TColor current = clNone;
    EXPECT_FALSE(bare.SaveHtml(stream, "", "", "", 0, clNone, images, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(bare.SaveHtmlCss(stream, "", "", "", "", "", "", 0, clNone, current, images, 0, 0, 0, 0,
                                  nullptr, nullptr));
    EXPECT_EQ(stream.Size(), 0);
}

TEST_F(RVHtmlWriterTest, RunsOfOneStyleInAParagraphShareASpan) {
    AddBoldStyle();
    Data.AddTextItem("plain", 0, 0);
    Data.AddTextItem("one", 1, 0);
    Data.AddTextItem("two", 1, -1);
    Data.AddTextItem("three", 1, -1);
    Data.AddTextItem("next", 1, 0);
    std::string css = Css();
    // Paragraph style 0 and text style 0 need neither class nor span.
    EXPECT_NE(css.find("<p>plain</p>\r\n"), std::string::npos) << css;
    EXPECT_NE(css.find("<p><span class=rvts1>onetwothree</span></p>\r\n"), std::string::npos) << css;
    EXPECT_NE(css.find("<p><span class=rvts1>next</span></p>"), std::string::npos) << css;
    // The writer with font tags marks each run against style 0.
    std::string plain = Plain();
    EXPECT_NE(plain.find("<div>plain</div>\r\n<div><b>one</b><b>two</b><b>three</b></div>"),
              std::string::npos)
        << plain;
}

TEST_F(RVHtmlWriterTest, XhtmlClosesEveryEmptyTagAndQuotesValues) {
    AddBoldStyle();
    Data.AddTextItem("one", 1, 0);
    Data.AddTextItem("two", 0, 0);
    Data.LiveItem(1).SetLineBreakBefore(true);
    Data.AddCheckpoint("", false, 0);
    Data.AddBreak();
    std::string css = Css(rvhsXHTML, "", "", "sheet.css");
    EXPECT_EQ(css.rfind("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n<!DOCTYPE html PUBLIC "
                        "\"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
                        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n",
                        0),
              0u)
        << css;
    for (const char* tag : {"<br", "<meta", "<hr", "<link"}) {
        std::size_t n = Count(css, tag);
        EXPECT_GT(n, 0u) << tag;
        for (std::size_t at = css.find(tag); at != std::string::npos; at = css.find(tag, at + 1))
            EXPECT_EQ(css.substr(css.find('>', at) - 2, 3), " />") << tag << " at " << at << "\n" << css;
    }
    EXPECT_NE(css.find("class=\"rvts1\""), std::string::npos) << css;
    // Numbered anchors keep their bare name.
    EXPECT_NE(css.find("<a name=ZoroZudoCheckpoint0></a>"), std::string::npos) << css;
    EXPECT_EQ(css.find("<!--"), std::string::npos);
}

TEST_F(RVHtmlWriterTest, Utf8OutputWritesCyrillicAsUtf8) {
    Style->TextStyles().GetItem(0)->Charset = 204;
    Data.AddTextItem("Привет, мир"_cp, 0, 0);
    Data.AddWideTextTag(u"Ёлка", 0, 0, 0);
    for (bool css : {false, true}) {
        std::string html = css ? Css(rvhsUTF8, "Отчёт"_cp) : Plain(rvhsUTF8, "Отчёт"_cp);
        EXPECT_NE(html.find("charset=UTF-8"), std::string::npos) << html;
        EXPECT_NE(html.find("<title>Отчёт</title>"), std::string::npos) << html;
        EXPECT_NE(html.find("Привет, мир"), std::string::npos) << html;
        EXPECT_NE(html.find("Ёлка"), std::string::npos) << html;
        EXPECT_EQ(html.find("&#"), std::string::npos) << html;
    }
    // Without UTF-8 the style's charset is named and the bytes stay 8-bit.
    std::string ansi = Css();
    EXPECT_NE(ansi.find("charset=Windows-1251"), std::string::npos);
    EXPECT_NE(ansi.find(std::string("Привет, мир"_cp)), std::string::npos);
}

TEST_F(RVHtmlWriterTest, CheckpointsBecomeAnchors) {
    Data.AddCheckpoint("", false, 0);
    Data.AddTextItem("a", 0, 0);
    Data.AddCheckpoint("second", false, 0);
    Data.AddTextItem("b", 0, 0);
    Data.AddCheckpoint("end", false, 0);
    struct Case {
        const char* Name;
        bool CssWriter;
        TRVHtmlSaveOptions Options;
        AnsiString Prefix;
        std::vector<std::string> Anchors;
    } cases[] = {
        {"plain writer",
         false,
         0,
         "",
         {"<div>\r\n<a name=ZoroZudoCheckpoint0></a>\r\na</div>", "\r\n<a name=ZoroZudoCheckpoint1></a>\r\nb",
          "</font>\r\n<a name=ZoroZudoCheckpoint2></a>\r\n</body>"}},
        {"names",
         false,
         rvhsCheckpointNames,
         "",
         {"<a name=ZoroZudoCheckpoint0></a>", "<a name=\"second\"></a>", "<a name=\"end\"></a>"}},
        {"CSS writer with a prefix",
         true,
         0,
         "cp",
         {"<p><a name=cp0></a>\r\na</p>", "<a name=cp1></a>", "<a name=cp2></a>"}},
    };
    for (const Case& c : cases) {
        std::string html = c.CssWriter ? Css(c.Options, "", "", "", c.Prefix) : Plain(c.Options);
        for (const std::string& anchor : c.Anchors)
            EXPECT_NE(html.find(anchor), std::string::npos) << c.Name << "\n" << html;
    }
}

TEST_F(RVHtmlWriterTest, NotesFollowTheBodyAfterASeparator) {
    auto addNote = [&](auto Note, const char* Body) {
        Note->Document->AddTextItem(Body, 0, 0);
        Note->ParaNo = -1;
        Data.AddItem("", std::move(Note));
    };
    Data.AddTextItem("text", 0, 0);
    addNote(std::make_unique<TRVFootnoteItemInfo>(&Data, 0, 1, false), "first");
    addNote(std::make_unique<TRVFootnoteItemInfo>(&Data, 0, 1, false), "second");
    addNote(std::make_unique<TRVEndnoteItemInfo>(&Data, 0, 1, false), "last");
    std::string css = Css();
    EXPECT_NE(css.find("<a href=\"#footnote0\">1</a><a href=\"#footnote1\">2</a><a href=\"#endnote2\">i</a>"),
              std::string::npos)
        << css;
    std::string separator =
        "<hr noshade style= \"color : #c0c0c0\" width=\"30%\" align=\"left\" size=\"2\" >\r\n";
    EXPECT_EQ(Count(css, separator), 2u) << css;
    std::size_t notes = css.find(separator);
    ASSERT_NE(notes, std::string::npos);
    EXPECT_NE(css.find("<a name=\"footnote0\"></a>\r\n<p>first</p>", notes), std::string::npos) << css;
    EXPECT_NE(css.find("<a name=\"footnote1\"></a>\r\n<p>second</p>", notes), std::string::npos) << css;
    EXPECT_NE(css.find("<a name=\"endnote2\"></a>\r\n<p>last</p>", notes), std::string::npos) << css;
    // The bodies are written without a head or an end of their own.
    EXPECT_EQ(Count(css, "</body></html>"), 1u);
    EXPECT_EQ(Count(css, "<head>"), 1u);
    std::string plain = Plain();
    EXPECT_NE(plain.find("<hr noshade color=\"#c0c0c0\" width=\"30%\" align=\"left\" size=\"2\" >"),
              std::string::npos)
        << plain;
    EXPECT_EQ(Count(plain, "</body></html>"), 1u);
}

TEST_F(RVHtmlWriterTest, HeadBodyAndEndWrittenApartMakeTheWhole) {
    AddBoldStyle();
    Style->ListStyles().Add()->Levels().Add()->ListType = rvlstDecimal;
    Data.AddTextItem("a", 0, 0);
    Data.AddTextItem("b", 1, -1);
    Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data.AddTextItem("item", 0, -1);
    auto note = std::make_unique<TRVFootnoteItemInfo>(&Data, 0, 1, false);
    note->Document->AddTextItem("note", 0, 0);
    note->ParaNo = -1;
    Data.AddItem("", std::move(note));
    Data.AddCheckpoint("", false, 0);
    for (TRVHtmlSaveOptions extra : {TRVHtmlSaveOptions(0), TRVHtmlSaveOptions(rvhsXHTML | rvhsUTF8),
                                     TRVHtmlSaveOptions(rvhsInlineCSS | rvhsMarkersAsText)}) {
        EXPECT_EQ(Plain(extra | rvhsHeadOnly) + Plain(extra | rvhsBodyOnly) + Plain(extra | rvhsEndOnly),
                  Plain(extra))
            << extra;
        EXPECT_EQ(Css(extra | rvhsHeadOnly) + Css(extra | rvhsBodyOnly) + Css(extra | rvhsEndOnly),
                  Css(extra))
            << extra;
    }
}

TEST_F(RVHtmlWriterTest, ListsAreListElements) {
    TRVListInfo& list = *Style->ListStyles().Add();
    TRVListLevel& numbered = *list.Levels().Add();
    numbered.ListType = rvlstDecimal;
    numbered.LeftIndent = 24;
    numbered.FirstIndent = 12;
    list.Levels().Add()->ListType = rvlstBullet;
    Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data.AddTextItem("one", 0, -1);
    Data.ApplyListMarker(-1, 0, 1, 1, false, 0);
    Data.AddTextItem("inner", 0, -1);
    Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data.AddTextItem("two", 0, -1);
    Data.AddTextItem("after", 0, 0);
    std::string plain = Plain();
    EXPECT_NE(
        plain.find("<ol>\r\n<li value=1>one</li>\r\n<ul>\r\n<li>inner</li>\r\n</ul>\r\n<li value=2>two</li>"
                   "\r\n</ol>\r\n<div>after</div>"),
        std::string::npos)
        << plain;
    std::string css = Css();
    EXPECT_NE(css.find("<li value=2 style=\"text-indent: 12px\">two</li>"), std::string::npos) << css;
    EXPECT_NE(css.find("</ol>\r\n<p>after</p>"), std::string::npos) << css;
}

TEST_F(RVHtmlWriterTest, TextsFromTheDocumentCannotBreakTheMarkup) {
    const AnsiString hostile = "x\"><script>alert(1)</script><a b='";
    AddBoldStyle();
    Style->TextStyles().GetItem(1)->FontName = hostile;
    Style->TextStyles().GetItem(1)->Jump = true;
    Data.Links[0] = {hostile, ""};
    Data.AddTextItem(hostile, 0, 0);
    Data.AddTextItem("link", 1, 0);
    Data.LiveItem(1).JumpID = 0;
    Data.LiveItem(0).Hint = hostile;
    Data.AddCheckpoint(hostile, false, 0);
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&Data, std::make_unique<TRVBitmapImage>(2, 2), vaBaseline);
    picture->Alt = hostile;
    picture->Hint = hostile;
    picture->ImageFileName = hostile;
    Data.AddItem("", std::move(picture));
    TRVHtmlSaveOptions names = rvhsCheckpointNames | rvhsItemImageFileNames;
    struct Case {
        const char* Name;
        std::string Html;
    } cases[] = {
        {"plain", Plain(names, hostile)},
        {"CSS", Css(names, hostile, "p { }</style><script>", hostile)},
        {"inline CSS", Css(names | rvhsInlineCSS, hostile)},
        {"XHTML UTF-8", Css(names | rvhsXHTML | rvhsUTF8, hostile)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Html.find("<script"), std::string::npos) << c.Name << "\n" << c.Html;
        EXPECT_EQ(c.Html.find("</script"), std::string::npos) << c.Name;
        // Every quote outside the style sheet belongs to the markup: they
        // pair up in each tag.
        std::string markup = c.Html;
        std::size_t sheet = markup.find("<style");
        if (sheet != std::string::npos) markup.erase(sheet, markup.find("</style>") - sheet);
        for (std::size_t at = markup.find('<'); at != std::string::npos; at = markup.find('<', at + 1)) {
            std::string tag = markup.substr(at, markup.find('>', at) - at);
            EXPECT_EQ(std::count(tag.begin(), tag.end(), '"') % 2, 0) << c.Name << ": " << tag;
        }
    }
}

TEST_F(RVHtmlWriterTest, BreaksAndTabsWriteTheirOwnHtml) {
    struct Case {
        const char* Name;
        uint8_t Width;
        TRVBreakStyle BreakStyle;
        TColor Color;
        TRVHtmlSaveOptions Options;
        bool CssWriter;
        const char* Html;
    } cases[] = {
        {"no colour", 2, brkLine, clNone, 0, false, "<hr noshade size=2>"},
        {"colour", 1, brkLine, clRed, 0, false, "<hr noshade size=1 color=\"#ff0000\">"},
        {"CSS dotted", 1, brkDotted, clNone, 0, true, "<hr noshade size=1 style=\"border-style: dotted\">"},
        {"XHTML", 1, brkDashed, clBlue, rvhsXHTML, true,
         "<hr noshade=\"noshade\" size=\"1\" style=\"color : #0000ff; border-style: dashed\" />"},
    };
    for (const Case& c : cases) {
        Data.Clear();
        Data.AddBreakEx(c.Width, c.BreakStyle, c.Color, 0);
        std::string html = c.CssWriter ? Css(c.Options) : Plain(c.Options);
        EXPECT_NE(html.find(c.Html), std::string::npos) << c.Name << "\n" << html;
    }
    Data.Clear();
    Data.AddTextItem("a", 0, 0);
    auto tab = std::make_unique<TRVTabItemInfo>(&Data);
    tab->ParaNo = -1;
    Data.AddItem("", std::move(tab));
    EXPECT_NE(Css().find("<p>a &nbsp; &nbsp; &nbsp; &nbsp;</p>"), std::string::npos) << Css();
}

TEST_F(RVHtmlWriterTest, AnEmptyLineKeepsItsHeight) {
    Data.AddTextItem("a", 0, 0);
    Data.AddTextItem("", 0, 0);
    Data.AddTextItem("b", 0, 0);
    EXPECT_NE(Css().find("<p><br></p>"), std::string::npos) << Css();
}

// ---------------------------------------------------------------- files

class RVHtmlFileTest : public ::testing::Test {
protected:
    TTempFolder Folder;
    std::unique_ptr<TRVStyle> Style = MakeReportStyle();
    TTestRVData Data{Style.get()};
    std::string Name = Folder.Path() + "report.html";

    void SetUp() override { BuildReport(Data); }
    std::string SaveCss(TRVHtmlSaveOptions Options) {
        int images = 0;
        EXPECT_TRUE(Data.SaveHtmlCssFile(Name, "Отчёт"_cp, "img", "", "", Options, clWhite, images));
        return ReadFileBytes(Name);
    }
    // The document's text, paragraphs joined without their breaks.
    std::u16string DocumentText(TCustomRVData& Document) {
        std::u16string text;
        for (int i = 0; i < Document.ItemCount(); ++i)
            if (Document.LiveItem(i).StyleNo >= 0)
                text += Utf8ToWide(AnsiToUtf8(0, Document.GetItemTextAnsi(i)));
        return text;
    }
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
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    TRVJpegImage picture;
    picture.LoadFromBytes(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size());
    EXPECT_EQ(picture.Width(), 630);
    EXPECT_EQ(picture.Height(), 504);
    // A second save takes the next free name rather than overwrite.
    SaveCss(0);
    EXPECT_TRUE(std::filesystem::exists(Folder.Path() + "img2.jpg"));
    SaveCss(rvhsOverwriteImages);
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "img3.jpg"));
}

TEST_F(RVHtmlFileTest, AFailedSaveKeepsTheOldFile) {
    std::ofstream(Name) << "old";
    int images = 0;
    TTestRVData bare;
    bare.AddTextItem("a", 0, 0);
    EXPECT_FALSE(bare.SaveHtmlFile(Name, "", "img", 0, clNone, images));
    EXPECT_FALSE(bare.SaveHtmlCssFile(Name, "", "img", "", "", 0, clNone, images));
    EXPECT_EQ(ReadFileBytes(Name), "old");
    EXPECT_FALSE(Data.SaveHtmlFile(Folder.Path() + "missing/report.html", "", "img", 0, clNone, images));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}), 1);
}

TEST_F(RVHtmlFileTest, TheImporterReadsBackTheDocumentsText) {
    for (TRVHtmlSaveOptions options : {TRVHtmlSaveOptions(0), TRVHtmlSaveOptions(rvhsUTF8),
                                       TRVHtmlSaveOptions(rvhsXHTML | rvhsUTF8 | rvhsInlineCSS)}) {
        std::string html = SaveCss(options);
        TRvHtmlImporter importer(nullptr);
        importer.Encoding = (options & rvhsUTF8) ? rvhtmleUTF8 : rvhtmleANSI;
        importer.BasePath = Folder.Path();
        TRVHtmlReadResult result = ReadHtmlDocument(html, importer);
        ASSERT_TRUE(result.Error.empty()) << result.Error;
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
    ASSERT_TRUE(Data.SaveHtmlFile(Name, "", "img", 0, clWhite, images));
    TRVHtmlReadResult plain = ReadHtmlDocument(ReadFileBytes(Name));
    ASSERT_TRUE(plain.Error.empty()) << plain.Error;
    EXPECT_EQ(WideToUtf8(Letters(DocumentText(*plain.Document))), WideToUtf8(Letters(DocumentText(Data))));
}

TEST_F(RVHtmlFileTest, QtReadsTheDocumentsText) {
    std::string html = SaveCss(rvhsUTF8);
    QTextDocument qt;
    qt.setHtml(QString::fromStdString(html));
    EXPECT_EQ(WideToUtf8(Letters(qt.toPlainText().toStdU16String())),
              WideToUtf8(Letters(DocumentText(Data))));
}

bool HasProgram(const std::string& Name) {
    return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(RVHtmlFileTest, LibreOfficeReadsTheDocumentsText) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    SaveCss(0);
    const char* binary = std::getenv("LUVORA_BINARY_DIR");
    std::string profile = binary ? std::string(binary) + "/soffice-profile" : Folder.Path() + "profile";
    std::string command =
        "cd '" + Folder.Path() + "' && timeout 300 soffice -env:UserInstallation=file://" + profile +
        " --headless --infilter=\"HTML (StarWriter)\" --convert-to 'txt:Text (encoded):UTF8' --outdir '" +
        Folder.Path() + "' report.html >convert.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(Folder.Path() + "convert.log");
    std::string text = ReadFileBytes(Folder.Path() + "report.txt");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    EXPECT_EQ(WideToUtf8(Letters(Utf8ToWide(text))), WideToUtf8(Letters(DocumentText(Data)))) << text;
}

} // namespace
