// The HTML writers: exact output of small documents, spans, XHTML endings,
// UTF-8, anchors, notes and lists, parts written apart, hostile texts, and
// the items' own HTML.
#include <gtest/gtest.h>

#include <filesystem>

#include "RVHtmlTestSupport.h"
#include "richtext/engine/RVReportDocument.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/document/RVNote.h"
#include "support/TestSupport.h"

namespace {

// Runs both writers over one small document in memory. The style sheet is declared before the
// data, which keeps a pointer to it, so it is built first and destroyed last.
class RVHtmlWriterTest : public ::testing::Test {
protected:
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TWriterTestData Data{Style.get()};

    // A second text style: bold.
    void AddBoldStyle() { Style->TextStyles().Add()->Style = fsBold; }

    // Output of the writer with font tags. Each call has its own stream and a picture count of 0,
    // so two calls on the same document can be compared byte by byte. If the save fails, the
    // failure is recorded and the part written so far is returned.
    std::string Plain(TRVHtmlSaveOptions Options = 0, const AnsiString& Title = "") {
        TRVMemoryStream stream;
        int images = 0;
        EXPECT_TRUE(
            Data.SaveHtml(stream, "", Title, "img", Options, clNone, images, 0, 0, 0, 0, nullptr, nullptr));
        return Bytes(stream);
    }
    // Output of the CSS writer, under the same terms as Plain. Extra is text for the style sheet,
    // External names a sheet to link to, and CPPrefix replaces the usual beginning of the anchor
    // names.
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
    // rfind with the position 0 can match only at the very start, so this asks whether the output
    // begins with the piece.
    EXPECT_EQ(
        css.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html><head>", 0), 0u)
        << css;
    EXPECT_NE(css.find("body {\r\n  margin: 0px 0px 0px 0px;\r\n}\r\n"), std::string::npos) << css;
    // The style sheet ends with the close of an HTML comment that wraps it, and the empty body has
    // no font element around it, unlike the other writer's.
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
    // The refusal comes before the first byte: not even the head is in the stream.
    EXPECT_EQ(stream.Size(), 0);
}

TEST_F(RVHtmlWriterTest, AnItemThatCannotBeWrittenFailsTheSave) {
    Data.AddTextItem("before", 0, 0);
    auto broken = std::make_unique<TRVTextItemInfo>(&Data);
    // The option marks the item's bytes as UTF-16. "abc" has three bytes, which is one and a half
    // units, so the text cannot be converted and the writer has to report the failure.
    broken->ItemOptions = ioUnicodeText;
    // Raw UTF-16 of odd length.
    Data.AddItemAsIs("abc", std::move(broken));
    // Each writer gets a fresh stream, so the text found below was written by that writer.
    for (bool css : {false, true}) {
        TRVMemoryStream stream;
        int images = 0;
        TColor current = clNone;
        EXPECT_FALSE(
            css ? Data.SaveHtmlCss(stream, "", "", "", "", "", "", 0, clNone, current, images, 0, 0, 0, 0,
                                   nullptr, nullptr)
                : Data.SaveHtml(stream, "", "", "", 0, clNone, images, 0, 0, 0, 0, nullptr, nullptr));
        // What was written before stays.
        EXPECT_NE(Bytes(stream).find("before"), std::string::npos) << css;
    }
}

// A document whose application adds its own HTML everywhere it may.
class THookedData : public TWriterTestData {
public:
    using TWriterTestData::TWriterTestData;
    // Area is used as an index, so the strings must stand in the order of the enumeration: end of
    // the head, attributes of the body tag, start of the body, end of the body.
    void DoSaveHTMLExtra(TRVHTMLSaveArea Area, bool CSSVersion, AnsiString& Code) override {
        static const char* const names[] = {"<!--head-->", "data-x=\"1\"", "<!--body-->", "<!--end-->"};
        (void)CSSVersion;
        Code = names[Area];
    }
    // Marks each call with a bracket and the item number it was given. The expected pieces show
    // that the opening call gets the paragraph's first item and the closing call the item after
    // its last, hence "[0" and "]1" around item 0.
    void DoParagraphHtmlCode(TCustomRVData*, int ItemNo, bool, bool Opening, AnsiString& Code) override {
        Code = (Opening ? "[" : "]") + IntToStr(ItemNo);
    }
    // Returning true puts Text in place of the item's own HTML, and false leaves the item to the
    // writer. Only item 1 is replaced, so item 0 shows the normal path beside it.
    bool DoSaveItemToFile(const AnsiString&, TCustomRVData*, int ItemNo, TRVSaveFormat Format, bool,
                          AnsiString& Text) override {
        if (Format != rvsfHTML || ItemNo != 1) return false;
        Text = "<b>mine</b>";
        return true;
    }
};

TEST_F(RVHtmlWriterTest, TheApplicationsCodeGoesWhereItBelongs) {
    THookedData data(Style.get());
    data.AddTextItem("a", 0, 0);
    data.AddTextItem("replaced", 0, 0);
    struct Case {
        const char* Name;
        bool CssWriter;
        std::vector<std::string> Pieces;
    } cases[] = {
        {"plain",
         false,
         {"<!--head--></head>\r\n", "<body data-x=\"1\" leftmargin=0", "bottommargin=0>\r\n<!--body-->",
          "[0<div>a</div>\r\n]1[1<div><b>mine</b></div>\r\n]2", "<!--end--></body></html>\r\n"}},
        {"CSS",
         true,
         {"<!--head--></head>\r\n", "<body data-x=\"1\">\r\n<!--body-->",
          "[0<p>a</p>\r\n]1[1<p><b>mine</b></p>\r\n]2", "<!--end--></body></html>\r\n"}},
    };
    for (const Case& c : cases) {
        TRVMemoryStream stream;
        int images = 0;
        TColor current = clNone;
        ASSERT_TRUE(c.CssWriter
                        ? data.SaveHtmlCss(stream, "", "", "", "", "", "", 0, clNone, current, images, 0, 0,
                                           0, 0, nullptr, nullptr)
                        : data.SaveHtml(stream, "", "", "", 0, clNone, images, 0, 0, 0, 0, nullptr, nullptr));
        std::string html = Bytes(stream);
        for (const std::string& piece : c.Pieces)
            EXPECT_NE(html.find(piece), std::string::npos) << c.Name << ": " << piece << "\n" << html;
    }
}

TEST_F(RVHtmlWriterTest, RunsOfOneStyleInAParagraphShareASpan) {
    AddBoldStyle();
    Data.AddTextItem("plain", 0, 0);
    Data.AddTextItem("one", 1, 0);
    Data.AddTextItem("two", 1, -1);
    Data.AddTextItem("three", 1, -1);
    // The text style is the same, but a new paragraph starts here, so the span has to be closed
    // and opened again.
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
    // Gives the document a line break inside a paragraph. With the anchor, the rule and the linked
    // sheet added below, each kind of tag that the loop looks for occurs.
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
        // Without this check a tag that is missing altogether would pass, because the loop below
        // would have nothing to look at.
        EXPECT_GT(n, 0u) << tag;
        // Takes the three characters that end at the tag's ">". For "<br />" the ">" is at offset
        // 5, and the three characters from offset 3 are " />".
        for (std::size_t at = css.find(tag); at != std::string::npos; at = css.find(tag, at + 1))
            EXPECT_EQ(css.substr(css.find('>', at) - 2, 3), " />") << tag << " at " << at << "\n" << css;
    }
    EXPECT_NE(css.find("class=\"rvts1\""), std::string::npos) << css;
    // Numbered anchors are quoted too: XML has no bare values.
    EXPECT_NE(css.find("<a name=\"ZoroZudoCheckpoint0\"></a>"), std::string::npos) << css;
    // An XML reader may drop comments and all they hold, so XHTML output cannot wrap its style
    // sheet in one as the HTML head does.
    EXPECT_EQ(css.find("<!--"), std::string::npos);
}

TEST_F(RVHtmlWriterTest, Utf8OutputWritesCyrillicAsUtf8) {
    Style->TextStyles().GetItem(0)->Charset = 204;
    // This text is stored as 8-bit characters and the next one as UTF-16. Both have to come out as
    // the same UTF-8.
    Data.AddTextItem("Привет, мир"_cp, 0, 0);
    Data.AddWideTextTag(u"Ёлка", 0, 0, 0);
    for (bool css : {false, true}) {
        std::string html = css ? Css(rvhsUTF8, "Отчёт"_cp) : Plain(rvhsUTF8, "Отчёт"_cp);
        EXPECT_NE(html.find("charset=UTF-8"), std::string::npos) << html;
        EXPECT_NE(html.find("<title>Отчёт</title>"), std::string::npos) << html;
        EXPECT_NE(html.find("Привет, мир"), std::string::npos) << html;
        EXPECT_NE(html.find("Ёлка"), std::string::npos) << html;
        // The letters are written as themselves, not as numeric references, which would also show
        // correctly in a browser but would hide a missed conversion.
        EXPECT_EQ(html.find("&#"), std::string::npos) << html;
    }
    // Without UTF-8 the style's charset is named and the bytes stay 8-bit.
    std::string ansi = Css();
    EXPECT_NE(ansi.find("charset=Windows-1251"), std::string::npos);
    EXPECT_NE(ansi.find(std::string("Привет, мир"_cp)), std::string::npos);
}

TEST_F(RVHtmlWriterTest, CheckpointsBecomeAnchors) {
    // A checkpoint belongs to the item that is added after it. The last one has no such item, so
    // its anchor is expected after the final paragraph.
    Data.AddCheckpoint("", false, 0);
    Data.AddTextItem("a", 0, 0);
    Data.AddCheckpoint("second", false, 0);
    Data.AddTextItem("b", 0, 0);
    Data.AddCheckpoint("end", false, 0);
    // Anchors are numbered from 0 in document order. With rvhsCheckpointNames a name replaces the
    // number, but the first checkpoint has an empty name and keeps its number.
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
        // Only the CSS writer takes a prefix, so the Prefix of the plain cases is left empty and
        // is not passed on.
        std::string html = c.CssWriter ? Css(c.Options, "", "", "", c.Prefix) : Plain(c.Options);
        for (const std::string& anchor : c.Anchors)
            EXPECT_NE(html.find(anchor), std::string::npos) << c.Name << "\n" << html;
    }
}

TEST_F(RVHtmlWriterTest, NotesFollowTheBodyAfterASeparator) {
    // The lambda takes the note by value and generically, since footnotes and endnotes are
    // different types. The body is filled in before the move, after which the document owns the
    // note. ParaNo = -1 keeps the reference in the paragraph of "text".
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
    // The visible numbers run separately for each kind, 1 and 2 for the footnotes and i for the
    // endnote. The anchors share one count, so the endnote is number 2 after footnotes 0 and 1.
    EXPECT_NE(css.find("<a href=\"#footnote0\">1</a><a href=\"#footnote1\">2</a><a href=\"#endnote2\">i</a>"),
              std::string::npos)
        << css;
    std::string separator =
        "<hr noshade style= \"color : #c0c0c0\" width=\"30%\" align=\"left\" size=\"2\" >\r\n";
    // Three notes but two separators: one stands before each kind of note, not before each note.
    EXPECT_EQ(Count(css, separator), 2u) << css;
    // The bodies are searched for from the first separator on, so a note's text written in the
    // middle of the main text would not be accepted.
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
    // The document mixes text styles, a list, a note and a last checkpoint, because these are what
    // the body has to open and close around itself.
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
        // The three parts are saved by separate calls that share no stream or picture count, and
        // joined they must equal a single save byte by byte. Anything written twice, or left out
        // at a seam, shows up as a difference. The document has no pictures, so picture numbers
        // starting again do not matter.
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
    // Level 0 is numbered and level 1 has bullets. The first indent of 12 set here is the
    // text-indent that the CSS output is checked for.
    numbered.ListType = rvlstDecimal;
    numbered.LeftIndent = 24;
    numbered.FirstIndent = 12;
    list.Levels().Add()->ListType = rvlstBullet;
    Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data.AddTextItem("one", 0, -1);
    // The third argument is the level: this marker goes one level down and the next one comes back
    // up. The inner list is closed before the second numbered item, whose number goes on to 2.
    Data.ApplyListMarker(-1, 0, 1, 1, false, 0);
    Data.AddTextItem("inner", 0, -1);
    Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data.AddTextItem("two", 0, -1);
    Data.AddBreak();
    Data.AddTextItem("after", 0, 0);
    // A rule after a list ends the list, whose last item is closed once.
    std::string plain = Plain();
    EXPECT_NE(
        plain.find("<ol>\r\n<li value=1>one</li>\r\n<ul>\r\n<li>inner</li>\r\n</ul>\r\n<li value=2>two</li>"
                   "\r\n</ol>\r\n<hr noshade size=1>\r\n<div>after</div>"),
        std::string::npos)
        << plain;
    std::string css = Css();
    EXPECT_NE(css.find("<li value=2 style=\"text-indent: 12px\">two</li>\r\n</ol>\r\n<hr noshade size=1>"),
              std::string::npos)
        << css;
    EXPECT_NE(css.find("<p>after</p>"), std::string::npos) << css;
    // There are three markers and so three closing tags. If both the rule and the end of the list
    // closed the last item, there would be four.
    EXPECT_EQ(Count(css, "</li>"), 3u) << css;
}

TEST_F(RVHtmlWriterTest, TextsFromTheDocumentCannotBreakTheMarkup) {
    // The text holds a quote and a ">" that would end an attribute and its tag, then whole
    // elements, and last an open apostrophe. Written unescaped in any of the places below, it
    // would change the structure of the page.
    const AnsiString hostile = "x\"><script>alert(1)</script><a b='";
    AddBoldStyle();
    Style->TextStyles().GetItem(1)->FontName = hostile;
    Style->TextStyles().GetItem(1)->Jump = true;
    // The second field of a link holds extra attributes that are written as markup, so it stays
    // empty here and only the target is put to the test.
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
    // Without these options the anchors would carry numbers and the picture a generated name, and
    // the hostile names would not reach the output.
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
        // The rules of the style sheet are cut out because quotes in them need not pair up within
        // a tag. The closing tag itself stays.
        if (sheet != std::string::npos) markup.erase(sheet, markup.find("</style>") - sheet);
        for (std::size_t at = markup.find('<'); at != std::string::npos; at = markup.find('<', at + 1)) {
            // Takes the text from "<" up to the next ">". Were the Alt text written as it is, the
            // piece starting at its last "<a b='" would hold the attribute's closing quote without
            // the opening one, and the count would be odd.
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
        // The document is emptied so that each case finds its own rule and not that of an earlier
        // case.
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
    // A tab becomes ordinary and non-breaking spaces in turn, because browsers shrink a run of
    // ordinary spaces to one.
    EXPECT_NE(Css().find("<p>a &nbsp; &nbsp; &nbsp; &nbsp;</p>"), std::string::npos) << Css();
}

TEST_F(RVHtmlWriterTest, ALinkWithoutTargetOrExtrasIsPlainText) {
    Style->TextStyles().Add()->Jump = true;
    Data.AddTextItem("go", 1, 0);
    Data.AddTextItem("stay", 1, 0);
    Data.LiveItem(0).JumpID = 0;
    // There is no link of the number 1, so this item has a jump style but no target and must stay
    // a plain span.
    Data.LiveItem(1).JumpID = 1;
    // The target is text and its "&" is escaped to "&amp;", while the extra attributes are markup
    // already and are written unchanged.
    Data.Links[0] = {"http://a.example/?x=1&y=2", "title=\"t\""};
    std::string css = Css();
    EXPECT_NE(css.find("<a class=rvts1 href=\"http://a.example/?x=1&amp;y=2\" title=\"t\">go</a>"),
              std::string::npos)
        << css;
    EXPECT_NE(css.find("<p><span class=rvts1>stay</span></p>"), std::string::npos) << css;
    std::string plain = Plain();
    EXPECT_NE(plain.find("<a href=\"http://a.example/?x=1&amp;y=2\" title=\"t\">go</a>"), std::string::npos)
        << plain;
    // Counting the closing tags shows that the item without a target got no anchor in this writer
    // either.
    EXPECT_EQ(Count(plain, "</a>"), 1u);
}

TEST_F(RVHtmlWriterTest, PicturesCarryTheirAttributes) {
    TTempFolder folder;
    struct Case {
        const char* Name;
        TRVVAlign VAlign;
        int Width;
        AnsiString Alt;
        TRVHtmlSaveOptions Options;
        bool CssWriter;
        const char* Html;
    } cases[] = {
        {"plain", vaBaseline, 0, "", 0, false, "<img hspace=1 vspace=1 src=\"pic1.jpg\">"},
        {"sized, aligned", vaAbsMiddle, 50, "chart", rvhsNoImageBorders, false,
         "<img align=absmiddle border=0 width=50 height=4 alt=\"chart\" hspace=1 vspace=1 src=\"pic1.jpg\">"},
        {"CSS always has alt", vaBaseline, 0, "", rvhsImageSizes, true,
         "<img width=3 height=4 alt=\"\" hspace=1 vspace=1 src=\"pic1.jpg\">"},
        {"XHTML", vaMiddle, 0, "", rvhsXHTML, true,
         "<img align=\"middle\" alt=\"\" hspace=\"1\" vspace=\"1\" src=\"pic1.jpg\" />"},
    };
    for (const Case& c : cases) {
        Data.Clear();
        auto picture =
            std::make_unique<TRVGraphicItemInfo>(&Data, std::make_unique<TRVBitmapImage>(3, 4), c.VAlign);
        picture->ImageWidth = c.Width;
        picture->Alt = c.Alt;
        Data.AddItem("", std::move(picture));
        TRVMemoryStream stream;
        // The count starts at 0 for each case, and the save is told to overwrite, so each case
        // writes pic1.jpg. Without that option the second case would find the name taken and move
        // on to pic2.jpg.
        int images = 0;
        TColor current = clNone;
        ASSERT_TRUE(c.CssWriter
                        ? Data.SaveHtmlCss(stream, folder.Path(), "", "pic", "", "", "",
                                           c.Options | rvhsOverwriteImages, clNone, current, images, 0, 0, 0,
                                           0, nullptr, nullptr)
                        : Data.SaveHtml(stream, folder.Path(), "", "pic", c.Options | rvhsOverwriteImages,
                                        clNone, images, 0, 0, 0, 0, nullptr, nullptr));
        std::string html = Bytes(stream);
        EXPECT_NE(html.find(c.Html), std::string::npos) << c.Name << "\n" << html;
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + "pic1.jpg")) << c.Name;
    }
}

TEST_F(RVHtmlWriterTest, MarkersAsTextKeepTheirBullet) {
    // The assignment destroys the sheet that Data still points to, so Data has to be given the new
    // one before anything else uses it.
    Style = MakeReportStyle();
    Data.Style = Style.get();
    Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data.AddTextItem("item", 0, -1);
    // With markers as text there is no list element: the bullet is written at the start of an
    // ordinary paragraph, in a span here and in a font element by the other writer.
    std::string css = Css(rvhsMarkersAsText);
    EXPECT_EQ(css.find("<ul"), std::string::npos) << css;
    // The Symbol bullet is written as the character it shows.
    EXPECT_NE(css.find("&#8226;</span>\r\nitem</p>"), std::string::npos) << css;
    std::string plain = Plain(rvhsMarkersAsText);
    EXPECT_NE(plain.find("<div><font face=\"Symbol\">&#8226;</font>\r\nitem</div>"), std::string::npos)
        << plain;
}

TEST_F(RVHtmlWriterTest, TheBackgroundPictureIsWrittenBesideTheDocument) {
    TTempFolder folder;
    TRVBackground background(false);
    background.Image = std::make_unique<TRVBitmapImage>(2, 2);
    // The stretched style has no direct match in this CSS: it is expected as one fixed, centred
    // picture that does not repeat.
    background.Style = bsStretched;
    TRVMemoryStream stream;
    // Both saves below share this count. The first leaves it at 1, so the second writes back2.jpg
    // even though it may overwrite files.
    int images = 0;
    TColor current = clNone;
    ASSERT_TRUE(Data.SaveHtmlCss(stream, folder.Path(), "", "back", "", "", "", 0, clWhite, current, images,
                                 0, 0, 0, 0, &background, nullptr));
    EXPECT_NE(Bytes(stream).find("  background-color: #ffffff;\r\n  background-image: url(\"back1.jpg\");\r\n"
                                 "  background-repeat: no-repeat;\r\n  background-attachment: fixed;\r\n"
                                 "  background-position: center center;\r\n}"),
              std::string::npos)
        << Bytes(stream);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "back1.jpg"));
    TRVMemoryStream plain;
    ASSERT_TRUE(Data.SaveHtml(plain, folder.Path(), "", "back", rvhsOverwriteImages, clWhite, images, 0, 0, 0,
                              0, &background, nullptr));
    EXPECT_NE(
        Bytes(plain).find("<body bgcolor=\"#ffffff\" background=\"back2.jpg\" bgproperties=fixed leftmargin"),
        std::string::npos)
        << Bytes(plain);
}

TEST_F(RVHtmlWriterTest, AnEmptyLineKeepsItsHeight) {
    Data.AddTextItem("a", 0, 0);
    // An empty text in a paragraph of its own. Browsers give an empty p element no height, so the
    // writer has to put a line break in it.
    Data.AddTextItem("", 0, 0);
    Data.AddTextItem("b", 0, 0);
    EXPECT_NE(Css().find("<p><br></p>"), std::string::npos) << Css();
}

} // namespace
