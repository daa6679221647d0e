// Documents built from HTML: text and its styles, paragraphs and breaks,
// lists, pictures, links, fonts, the style sheet of "style" elements, and
// what the importer refuses.
#include "HtmlTestSupport.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/document/RVNesting.h"
#include "support/PictureSamples.h"
#include "support/TestSupport.h"

using Items = std::vector<std::string>;

// In the expected strings a leading "|" marks an item that starts a new line, and the number after
// "s" is the item's index into the text styles. So "s1:world" continues the line of "|s0:Hello "
// in the bold style checked below.
TEST(HtmlImporter, BuildsParagraphsOfStyledText) {
    TImported a = ImportUtf8("<p>Hello <b>world</b></p>");
    EXPECT_EQ(a.Items, (Items{"|s0:Hello ", "s1:world"}));
    ASSERT_EQ(a.Style().TextStyles().Count(), 2);
    EXPECT_EQ(a.Style().TextStyles()[1]->Style, TFontStyles(fsBold));
    EXPECT_EQ(a.Style().TextStyles()[0]->FontName, "Times New Roman");
    EXPECT_EQ(a.Style().TextStyles()[0]->Size, 12);

    // Importing again into the same document gives the same numbers.
    TRvHtmlImporter importer(nullptr);
    TRVHtmlDocument document;
    importer.Document = &document;
    for (int round = 0; round < 2; ++round) {
        importer.ImportHtml("<p>Hello <b>world</b></p>");
        // What is left from round one would show here as four items instead of two, or as a third
        // text style below, so an import has to replace the document's content and reuse its style
        // numbers.
        EXPECT_EQ(DescribeItems(document), a.Items);
        EXPECT_EQ(document.Style->TextStyles().Count(), 2);
    }
}

// The source's line ends and indents before a paragraph's first text are
// not text; blanks between runs of one paragraph are.
TEST(HtmlImporter, DropsBlanksBeforeAParagraphsFirstText) {
    // The third case tells the two kinds of blank apart: the one before <b> goes, as the paragraph
    // has no text yet, so "b" starts the line; the one before "c" stays, as "b" is already there.
    const std::pair<const char*, Items> cases[] = {
        {"<ul><li> one</li><li>\n two</li></ul>", {"|marker 0.0 #1", "s0:one", "|marker 0.0 #2", "s0:two"}},
        {"<p>\n  Hello <b>world</b></p>", {"|s0:Hello ", "s1:world"}},
        {"<p>a</p>\n<p> <b>b</b> c</p>", {"|s0:a", "|s1:b", "s0: c"}},
        {"<p>a <i>b</i></p>", {"|s0:a ", "s1:b"}},
    };
    for (const auto& [html, items] : cases) {
        SCOPED_TRACE(html);
        EXPECT_EQ(ImportUtf8(html).Items, items);
    }
}

// Style numbers are handed out in order of first use and found again afterwards: in
// "x<sup>2</sup>y" the "y" is back at s0. A tag that changes no style does not split the text, so
// "a<unknown>b" stays one item. A heading brings a blank line in front of it, which is why "T" is
// the second item of its case.
TEST(HtmlImporter, ImportsEachTagOfItsTable) {
    const std::pair<const char*, Items> cases[] = {
        {"a<br><br>b", {"|s0:a", "|s0:", "|s0:b"}},
        {"<br>a", {"|s0:", "|s0:a"}},
        {"<p align=center>c</p><p>l</p>", {"|s0:c", "|s0:l"}},
        {"a<i>b</i><u>c</u><s>d</s><strong>e</strong>", {"|s0:a", "s1:b", "s2:c", "s3:d", "s4:e"}},
        {"<h1>T</h1>x", {"|s0:", "|s1:T", "|s0:x"}},
        {"a<hr>b", {"|s0:a", "|item -1", "|s0:b"}},
        {"<pre>a  b\nc</pre>", {"|s1:a  b", "|s1:", "s1:c"}},
        {"<script>x<b>y</b></script>z", {"|s0:z"}},
        {"<title>Doc</title>body", {"|s0:body"}},
        {"x<sup>2</sup>y", {"|s0:x", "s1:2", "s0:y"}},
        {"<span>a</span><span class=rvts9>b</span>", {"|s0:a", "s0:b"}},
        {"<center>c</center>", {"|s0:c"}},
        {"a<unknown>b", {"|s0:ab"}},
    };
    for (auto& [html, items] : cases)
        EXPECT_EQ(ImportUtf8(html).Items, items) << html;
}

// Alignment is kept in the paragraph style and not in the item, so the checks go from the item
// through GetItemPara to the style. The last paragraph names no alignment and must come out left,
// not take over the right of the <div> closed before it.
TEST(HtmlImporter, KeepsAlignmentsAsParagraphStyles) {
    TImported a = ImportUtf8("<p align=center>c</p><div align=right>r</div><p>l</p>");
    const TCustomRVData& d = *a.Result.Document;
    ASSERT_EQ(d.ItemCount(), 3);
    EXPECT_EQ(a.Style().ParaStyles()[d.GetItemPara(0)]->Alignment, rvaCenter);
    EXPECT_EQ(a.Style().ParaStyles()[d.GetItemPara(1)]->Alignment, rvaRight);
    EXPECT_EQ(a.Style().ParaStyles()[d.GetItemPara(2)]->Alignment, rvaLeft);
}

// A heading must not stay alone at a page's foot: it and the blank lines
// after it keep with the next paragraph that has content.
TEST(HtmlImporter, HeadingsKeepWithWhatFollows) {
    // To count the letters, list the items: "<h2>T</h2>x<br>y" gives the blank line before the
    // heading, "T", "x" and "y", hence "-k--". In the first case the blank line made by <br> after
    // the title is kept as well, which gives "--kk-".
    const std::pair<const char*, std::string> cases[] = {
        // One letter per item: k keeps with next, - does not.
        {"a<h6><p align=center>Title</p></h6><br> <p align=center>b</p>", "--kk-"},
        {"<h2>T</h2>x<br>y", "-k--"},
        {"<h2>T</h2><ul><li>i</li></ul>z", "-k---"},
        {"<h1>T</h1><table><tr><td>c</td></tr></table>", "-k-"},
    };
    for (const auto& [html, expected] : cases) {
        SCOPED_TRACE(html);
        TImported a = ImportUtf8(html);
        const TCustomRVData& d = *a.Result.Document;
        std::string kept;
        for (int i = 0; i < d.ItemCount(); ++i)
            kept += (a.Style().ParaStyles()[d.GetItemPara(i)]->Options & rvpaoKeepWithNext) ? 'k' : '-';
        // The item list is printed on failure because the letters mean nothing without knowing
        // which item each one stands for.
        EXPECT_EQ(kept, expected) << ::testing::PrintToString(a.Items);
    }
    // With the document's own styles the importer adds none.
    TRvHtmlImporter existing(nullptr);
    // The plain "x" is the measure: if the heading still made a paragraph style to keep with the
    // next one, its document would count one style more.
    existing.UseExistingStyles = true;
    EXPECT_EQ(ImportUtf8("<h2>T</h2>x", &existing).Style().ParaStyles().Count(),
              ImportUtf8("x", &existing).Style().ParaStyles().Count());
}

TEST(HtmlImporter, ChangesFonts) {
    struct TCase {
        const char* Html;
        int Size;
    };
    // Relative sizes step through the HTML sizes, not through points. The default 12 points is
    // size 3, so "+1" gives 14 and a second, nested "+1" gives 18; "+9" runs past the end of the
    // scale and stops at its largest, 36. Superscript halves 12 to 6.
    const TCase cases[] = {
        {"<font size=+1>x</font>", 14},
        {"<font size=\"+1\"><font size=+1>x</font></font>", 18},
        {"<font size=+9>x</font>", 36},
        {"<font size=1>x</font>", 8},
        {"<sup>x</sup>", 6},
        {"<h2>x</h2>", 24},
    };
    for (const TCase& c : cases) {
        TImported a = ImportUtf8(c.Html);
        const TCustomRVData& d = *a.Result.Document;
        // The last item is looked at, not the first, because a heading puts a blank line in front
        // of its text.
        EXPECT_EQ(a.Style().TextStyles()[d.GetItemStyle(d.ItemCount() - 1)]->Size, c.Size) << c.Html;
    }
    // Superscript halves an 11-point font and gives it back as 12 points.
    TRvHtmlImporter importer(nullptr);
    importer.DefaultFontSize = 11;
    TImported sup = ImportUtf8("<sup>2</sup>x", &importer);
    // Item 1 is the "x" after the closing tag. Its size is worked back from the halved one and not
    // remembered: 12 is what 11 gives when it is halved upwards to 6 and then doubled. Rounding
    // down would give 10, and a remembered size 11.
    EXPECT_EQ(sup.Style().TextStyles()[sup.Result.Document->GetItemStyle(1)]->Size, 12);
    // Repeated halving stops at one point.
    std::string subs;
    // Twelve points reach one after four halvings at the most, so twenty tags go far past the
    // point where a size without a lower limit would become zero.
    for (int i = 0; i < 20; ++i)
        subs += "<sub>";
    TImported deep = ImportUtf8(subs + "x");
    EXPECT_EQ(deep.Style().TextStyles()[deep.Result.Document->GetItemStyle(0)]->Size, 1);
    TImported face = ImportUtf8("<font face=\"Arial, Helvetica\" color=red>x</font>");
    // Of a list of faces the first name is taken, without the comma and the rest.
    EXPECT_EQ(face.Style().TextStyles()[1]->FontName, "Arial");
    EXPECT_EQ(face.Style().TextStyles()[1]->Color, clRed);
}

TEST(HtmlImporter, BuildsLists) {
    // A marker reads as list style, level and number: "0.0 #2" is the second entry on the first
    // level of list style 0. The marker starts the line, so the text after it has no "|". The <br>
    // just before </li> adds no blank line.
    TImported a = ImportUtf8("<ul><li><b>One.</b> first<br></li><li>second</li></ul>after");
    EXPECT_EQ(a.Items,
              (Items{"|marker 0.0 #1", "s1:One.", "s0: first", "|marker 0.0 #2", "s0:second", "|s0:after"}));
    ASSERT_EQ(a.Style().ListStyles().Count(), 1);
    TRVListLevel& level = *a.Style().ListStyles()[0]->Levels()[0];
    EXPECT_EQ(level.ListType, rvlstBullet);
    // The disc is the text face's bullet, so that printing embeds no
    // symbol face for it.
    EXPECT_EQ(level.FormatString, "\x95");
    EXPECT_EQ(level.Font().Name(), "Times New Roman");
    EXPECT_EQ(level.LeftIndent, 48);

    // "start" sets the first number and "value" sets the number of its own entry, from which the
    // count goes on: 3, then 7, then 8. The entries are not closed here, so a new <li> has to end
    // the one before it.
    TImported ol = ImportUtf8("<ol start=3><li>a<li value=7>b<li>c</ol>");
    EXPECT_EQ(ol.Items,
              (Items{"|marker 0.0 #3", "s0:a", "|marker 0.0 #7", "s0:b", "|marker 0.0 #8", "s0:c"}));
    EXPECT_EQ(ol.Style().ListStyles()[0]->Levels()[0]->ListType, rvlstDecimal);

    // Lists inside one another share a single list style and take one level of it for each depth,
    // so the markers keep style 0 while the level goes 0, 1, 2. The number starts again at 1 on
    // each of these levels.
    TImported nested = ImportUtf8("<ul><li>a<ul><li>b<ul><li>c</ul></ul></ul>");
    EXPECT_EQ(nested.Items,
              (Items{"|marker 0.0 #1", "s0:a", "|marker 0.1 #1", "s0:b", "|marker 0.2 #1", "s0:c"}));
    const TRVListLevelCollection& levels = nested.Style().ListStyles()[0]->Levels();
    // The lines below index levels 1 and 2, so a wrong count has to end the test here.
    ASSERT_EQ(levels.Count(), 3);
    EXPECT_EQ(levels[1]->FormatString, "o");
    EXPECT_EQ(levels[1]->Font().Name(), "Times New Roman");
    EXPECT_EQ(levels[2]->FormatString, "\xA7");

    // A list after a closed one gets a list style of its own.
    TImported two = ImportUtf8("<ul><li>a</ul><ol><li>b</ol>");
    EXPECT_EQ(two.Items, (Items{"|marker 0.0 #1", "s0:a", "|marker 1.0 #1", "s0:b"}));
}

// A hundred lists are opened and none is closed. The list style must stop growing at 32 levels,
// and the import must finish with a warning instead of failing.
TEST(HtmlImporter, CapsListNesting) {
    std::string html;
    for (int i = 0; i < 100; ++i)
        html += "<ul><li>x";
    TImported a = ImportUtf8(html);
    EXPECT_EQ(a.Style().ListStyles()[0]->Levels().Count(), 32);
    EXPECT_FALSE(a.Result.Warnings.empty());
}

TEST(HtmlImporter, LoadsPicturesFromLocalFiles) {
    TTempFolder folder;
    WriteBmp(folder.Path() + "p.bmp", 40, 30);
    TRvHtmlImporter importer(nullptr);
    importer.BasePath = folder.Path();
    // A missing side follows from the picture's 40x30: width 20 gives 20*30/40 = 15, and height 60
    // gives 60*40/30 = 80. An enormous width is cut to 32767 before the height is worked out, and
    // 32767*30/40 is 24575 in whole numbers. Without either attribute the item's own size stays
    // 0x0. The last case gives a full path, which must not have BasePath put before it.
    const std::pair<std::string, Items> cases[] = {
        {"<img src=\"p.bmp\">", {"|picture 0x0"}},
        {"<img src=\"p.bmp\" width=20>", {"|picture 20x15"}},
        {"<img src=\"p.bmp\" height=60>", {"|picture 80x60"}},
        {"<img src=\"p.bmp\" width=99999999>", {"|picture 32767x24575"}},
        {"a <img src=\"" + folder.Path() + "p.bmp\"/> b", {"|s0:a ", "picture 0x0", "s0:b"}},
    };
    for (auto& [html, items] : cases) {
        TImported a = ImportUtf8(html, &importer);
        EXPECT_EQ(a.Items, items) << html;
        // A picture that fails to load still leaves an item, so the item list alone would not show
        // the failure; the missing warning does.
        EXPECT_TRUE(a.Result.Warnings.empty()) << html;
    }
    TImported shown = ImportUtf8("<img src=\"p.bmp\" alt=\"chart\">", &importer);
    auto& item = static_cast<TRVGraphicItemInfo&>(*shown.Result.Document->GetItem(0));
    EXPECT_EQ(item.Image->Width(), 40);
    AnsiString alt, file;
    shown.Result.Document->GetItemExtraStrProperty(0, rvespAlt, alt);
    shown.Result.Document->GetItemExtraStrProperty(0, rvespFileName, file);
    EXPECT_EQ(alt, "chart");
    // The item remembers the resolved path, with BasePath in front, and not the "src" as it was
    // written.
    EXPECT_EQ(file, folder.Path() + "p.bmp");
}

// Pictures other programs write: a PNG and metafiles of both kinds come in
// as themselves.
TEST(HtmlImporter, LoadsPngPicturesAndMetafiles) {
    using namespace picture_samples;
    TTempFolder folder;
    const std::pair<const char*, std::string> files[] = {
        {"p.png", HalfClearPng()}, {"w.wmf", HalfRedWmf()}, {"e.emf", HalfRedEmf()}};
    // Binary mode keeps line end translation from altering the bytes. The stream is a temporary,
    // closed at the end of the statement, so the file is complete on disk before the import opens
    // it.
    for (const auto& [name, bytes] : files)
        std::ofstream(folder.Path() + name, std::ios::binary) << bytes;
    TRvHtmlImporter importer(nullptr);
    importer.BasePath = folder.Path();
    TImported a = ImportUtf8("<img src=\"p.png\"><img src=\"w.wmf\"><img src=\"e.emf\" width=48>", &importer);
    EXPECT_TRUE(a.Result.Warnings.empty());
    ASSERT_EQ(a.Result.Document->ItemCount(), 3);
    // The columns are the picture's class, its own width and the width set on the item. "width=48"
    // must change the last one alone: the metafile remains 96 wide and is not redrawn smaller.
    const std::tuple<const char*, int, int> expected[] = {
        {"TPngImage", 4, 0}, {"TMetafile", 96, 0}, {"TMetafile", 96, 48}};
    for (int i = 0; i < 3; ++i) {
        auto& item = static_cast<TRVGraphicItemInfo&>(*a.Result.Document->GetItem(i));
        EXPECT_EQ(item.Image->GraphicClassName(), std::get<0>(expected[i])) << i;
        EXPECT_EQ(item.Image->Width(), std::get<1>(expected[i])) << i;
        EXPECT_EQ(item.ImageWidth, std::get<2>(expected[i])) << i;
    }
}

TEST(HtmlImporter, DecodesEachPictureFileOnceForAllItsItems) {
    TTempFolder folder;
    WriteBmp(folder.Path() + "p.bmp", 40, 30);
    WriteBmp(folder.Path() + "q.bmp", 40, 30);
    TRvHtmlImporter importer(nullptr);
    importer.BasePath = folder.Path();
    TImported a = ImportUtf8("<img src=\"p.bmp\"><img src=\"p.bmp\" width=20><img src=\"q.bmp\">", &importer);
    ASSERT_EQ(a.Result.Document->ItemCount(), 3);
    // The cast to a bitmap reference throws if the item holds another kind of picture, so a wrong
    // kind ends the test instead of being read as a bitmap.
    auto picture = [&](int Item) -> TRVBitmapImage& {
        return dynamic_cast<TRVBitmapImage&>(
            *static_cast<TRVGraphicItemInfo&>(*a.Result.Document->GetItem(Item)).Image);
    };
    // Equal data pointers mean that both items use one pixel buffer. "q.bmp" is written with the
    // same size as "p.bmp", so the sharing has to go by file and not by dimensions.
    EXPECT_EQ(picture(0).Bits().data(), picture(1).Bits().data()) << "the same file at any size";
    EXPECT_NE(picture(0).Bits().data(), picture(2).Bits().data());
    // A change to one item's picture is its own.
    const TColor before = picture(1).Pixel(0, 0);
    // The shared buffer has to be copied before this write, or item 1 would change too. The new
    // colour is picked to differ from the one already there, as otherwise a write that reached
    // both items would go unnoticed.
    picture(0).SetPixel(0, 0, before == clRed ? clBlue : clRed);
    EXPECT_EQ(picture(1).Pixel(0, 0), before);
    EXPECT_TRUE(a.Result.Warnings.empty());
}

TEST(HtmlImporter, ShowsTheInvalidPictureForWhatItCannotLoad) {
    TTempFolder folder;
    std::ofstream(folder.Path() + "bad.bmp") << "not a picture";
    WriteBmp(folder.Path() + "p.bmp", 4, 4);
    for (const std::string& src :
         std::vector<std::string>{folder.Path() + "missing.bmp", folder.Path() + "bad.bmp",
                                  "file://" + folder.Path() + "p.bmp", "http://example.invalid/p.bmp"}) {
        TImported a = ImportUtf8("<img src=\"" + src + "\">");
        ASSERT_EQ(a.Items, (Items{"|picture 0x0"})) << src;
        EXPECT_EQ(static_cast<TRVGraphicItemInfo&>(*a.Result.Document->GetItem(0)).Image->Width(), 20) << src;
        ASSERT_EQ(a.Result.Warnings.size(), 1u) << src;
        EXPECT_NE(a.Result.Warnings[0].find("picture not loaded"), AnsiString::npos);
    }
}

TEST(HtmlImporter, BuildsTables) {
    TImported a = ImportUtf8("<p>before</p><table border=1 cellpadding=4 width=\"100%\">"
                             "<tr><td colspan=2><b>wide</b></td></tr>"
                             "<tr><td width=\"45%\">a</td><th>b</th></tr></table>after");
    EXPECT_EQ(a.Items, (Items{"|s0:before", "|table 2x2", "|s0:after"}));
    const TCustomRVData& d = *a.Result.Document;
    auto& table = dynamic_cast<const TRVTableItemInfo&>(*d.GetItem(1));
    EXPECT_EQ(CellItems(d, 1, 0, 0), "|s1:wide");
    // The cell covered by the colspan to its left does not exist as an object, so code that walks
    // a row must expect a null cell.
    EXPECT_EQ(CellItems(d, 1, 0, 1), "nil");
    EXPECT_EQ(table.GetCell(0, 0)->ColSpan, 2);
    EXPECT_EQ(CellItems(d, 1, 1, 0), "|s0:a");
    EXPECT_EQ(CellItems(d, 1, 1, 1), "|s1:b");
    EXPECT_EQ(table.BorderWidth, 1);
    EXPECT_EQ(table.CellBorderWidth, 1);
    EXPECT_EQ(table.CellHPadding, 4);
    // A negative width is a percentage: "100%" is held as -100 and the cell's "45%" as -45.
    EXPECT_EQ(table.BestWidth, -100);
    EXPECT_EQ(table.GetCell(1, 0)->BestWidth, -45);

    // The end of the input finishes the innermost open table and no other. With one table open the
    // table is kept; with two, the inner one goes into a cell of the outer one, which is dropped
    // with it, so the document stays empty. Spans of 9999 are cut to 64 both ways, which bounds
    // the grid a small input can ask for.
    const std::pair<const char*, Items> cases[] = {
        // Text after an unclosed table is in its last cell; the table is kept.
        {"<table><tr><td>x</table", {"|table 1x1"}},
        {"<table><tr><td>x", {"|table 1x1"}},
        // A table open further out is not added.
        {"<table><tr><td><table><tr><td>in", {}},
        {"<table><tr><td>out<table><tr><td>in</table></td></tr></table>", {"|table 1x1"}},
        // Rows grow to the widest; cells, rows and tables out of place do little.
        {"<table><tr><td>1<tr><td>2<td>3</table>", {"|table 2x2"}},
        {"<td>x</td>y", {"|s0:x", "s0:y"}},
        {"<table></table>z", {"|s0:z"}},
        {"<table><tr><td rowspan=9999 colspan=9999>x</table>", {"|table 64x64"}},
    };
    for (auto& [html, items] : cases)
        EXPECT_EQ(ImportUtf8(html).Items, items) << html;
    TImported nested = ImportUtf8("<table><tr><td>out<table><tr><td>in</table></td></tr></table>");
    // CellItems joins the items of a cell with " / ", so the inner table is seen to follow the
    // text "out" within the same cell.
    EXPECT_EQ(CellItems(*nested.Result.Document, 0, 0, 0), "|s0:out / |table 1x1");
    TImported last = ImportUtf8("<table><tr><td>x</table");
    EXPECT_EQ(CellItems(*last.Result.Document, 0, 0, 0), "|s0:x");
}

// A table's light border colour: the file's, else the buttons' highlight,
// or their face where the highlight is the window's colour, which the table
// takes, and would not show.
TEST(HtmlImporter, GivesATableALightBorderThatShows) {
    const TColor window = ColorToRGB(clWindow), highlight = ColorToRGB(clBtnHighlight);
    // The colours belong to the whole process, and the ASSERT in the loop can leave the test
    // early. The guard puts back the values read above on every way out, so later tests see the
    // colours they expect.
    TScopeGuard restore([&] {
        SetSysColor(int(clWindow & 0xFF), window);
        SetSysColor(int(clBtnHighlight & 0xFF), highlight);
    });
    struct TCase {
        const char* What;
        const char* Table;
        TColor Window, Highlight, Light;
    };
    const TCase cases[] = {
        {"a white highlight on a white window", "<table border=1>", clWhite, clWhite, clBtnFace},
        {"a grey highlight the window shares", "<table border=1>", RGB(250, 250, 250), RGB(250, 250, 250),
         clBtnFace},
        {"a highlight unlike the window", "<table border=1>", RGB(250, 240, 200), clWhite, clBtnHighlight},
        {"the file's colour", "<table border=1 bordercolorlight=\"#102030\">", clWhite, clWhite,
         RGB(0x10, 0x20, 0x30)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        SetSysColor(int(clWindow & 0xFF), c.Window);
        SetSysColor(int(clBtnHighlight & 0xFF), c.Highlight);
        TImported a = ImportUtf8(std::string(c.Table) + "<tr><td>a</td></tr></table>");
        ASSERT_EQ(a.Items, (Items{"|table 1x1"}));
        auto& table = dynamic_cast<const TRVTableItemInfo&>(*a.Result.Document->GetItem(0));
        // The system colours are compared as their symbolic constants, not as resolved RGB values:
        // the table keeps clBtnFace itself.
        EXPECT_EQ(table.BorderLightColor, c.Light);
        EXPECT_EQ(table.CellBorderLightColor, c.Light);
    }
}

TEST(HtmlImporter, MakesLinksOfJumpStyles) {
    TRvHtmlImporter importer(nullptr);
    importer.BasePath = "/base/";
    TImported a =
        ImportUtf8("<a href=\"doc.html\">go</a> on <a name=here></a>x <a href=\"http://x\">y</a>", &importer);
    const TCustomRVData& d = *a.Result.Document;
    // Both links use style 1, as they look alike; the target is in the item's tag and not in the
    // style. "on " and "x " share a style but stay two items, because the anchor between them is a
    // checkpoint on the second one.
    EXPECT_EQ(a.Items, (Items{"|s1:go", "s0: on ", "s0:x ", "s1:y"}));
    EXPECT_TRUE(a.Style().TextStyles()[1]->Jump);
    EXPECT_EQ(a.Style().TextStyles()[1]->Style, TFontStyles(fsUnderline));
    EXPECT_EQ(a.Style().TextStyles()[1]->Color, TColor(0xFF0000));
    // A relative target gets BasePath put before it, while one with a scheme, as in item 3, is
    // left as written.
    EXPECT_EQ(std::get<AnsiString>(d.GetItemTag(0)), "/base/doc.html");
    EXPECT_EQ(std::get<AnsiString>(d.GetItemTag(3)), "http://x");
    ASSERT_NE(d.GetItemCheckpoint(2), nullptr);
    EXPECT_EQ(d.GetItemCheckpoint(2)->Name, "here");
}

TEST(HtmlImporter, ReadsTheFamilysStyleSheet) {
    TImported a =
        ImportUtf8("<style><!--\nbody { font-family: 'Arial'; font-size: 10pt; color: #000080; margin: 5px; "
                   "background-color: #ffffff; }\n"
                   "span.rvts1 { font-weight: bold; color: #ff0000; }\n"
                   "p,ul,ol { margin: 2px 0px 4px 8px; }\n"
                   ".rvps1 { text-align: center; border-style: solid; }\n"
                   "--></style><p class=rvps1><span class=rvts1>red</span> plain</p>");
    EXPECT_EQ(a.Items, (Items{"|s1:red", "s0: plain"}));
    const TFontInfo& base = *a.Style().TextStyles()[0];
    EXPECT_EQ(base.FontName, "arial");
    EXPECT_EQ(base.Size, 10);
    // TColor holds blue in its high byte, so "#000080" reads as 0x800000.
    EXPECT_EQ(base.Color, TColor(0x800000));
    EXPECT_EQ(a.Style().TextStyles()[1]->Style, TFontStyles(fsBold));
    EXPECT_EQ(a.Style().TextStyles()[1]->Color, clRed);
    const TRVHtmlPageSettings& page = a.Result.Page;
    EXPECT_TRUE(page.MarginsSet);
    EXPECT_EQ(page.LeftMargin, 5);
    EXPECT_EQ(page.BottomMargin, 5);
    EXPECT_EQ(page.Color, clWhite);
    const TParaInfo& p0 = *a.Style().ParaStyles()[0];
    // The four margins are in the CSS order top, right, bottom, left: "2px 0px 4px 8px" gives 2
    // before, 4 after and 8 on the left. The single "5px" of the body went to every page side
    // checked above.
    EXPECT_EQ(p0.SpaceBefore, 2);
    EXPECT_EQ(p0.SpaceAfter, 4);
    EXPECT_EQ(p0.LeftIndent, 8);
    const TParaInfo& centred = *a.Style().ParaStyles()[a.Result.Document->GetItemPara(0)];
    EXPECT_EQ(centred.Alignment, rvaCenter);
    EXPECT_EQ(centred.Border().Style, rvbSingle);
    // The class rule says nothing of margins, so the indent of 8 shows that a class builds on the
    // rule for "p" and does not replace it.
    EXPECT_EQ(centred.LeftIndent, 8);
}

TEST(HtmlImporter, TellsWhatItCouldNotTake) {
    TImported a = ImportUtf8("<html><body><blink>x &zz; y</blink></body></html>");
    EXPECT_EQ(a.Items, (Items{"|s0:x &zz; y"}));
    // Unknown tags are reported one by one, the opening and the closing one apart, while unknown
    // entities are summed up in one line at the end.
    EXPECT_EQ(a.Result.Warnings, (std::vector<AnsiString>{"unknown tag <blink>", "unknown tag </blink>",
                                                          "1 unknown entities kept as text"}));
    EXPECT_TRUE(ImportUtf8("<html><head><title>t</title></head><body><p>x</p></body></html>")
                    .Result.Warnings.empty());
}

TEST(HtmlImporter, MapsASourceRangeToItems) {
    TRvHtmlImporter importer(nullptr);
    const std::string html = "<p>one</p><p>two</p><p>three</p>";
    // The range is given in offsets into the source, 10 to 16 here, and comes back as item
    // numbers. It covers the second paragraph alone, so both ends are item 1.
    importer.SourceSelStart = int(html.find("<p>two"));
    importer.SourceSelEnd = int(html.find("</p><p>three"));
    TImported a = ImportUtf8(html, &importer);
    EXPECT_EQ(importer.SelStartItem, 1);
    EXPECT_EQ(importer.SelEndItem, 1);
}

TEST(HtmlImporter, ReadsUtf8) {
    TRvHtmlImporter importer(nullptr);
    importer.Encoding = rvhtmleUTF8;
    TRVHtmlReadResult r = ReadHtmlDocument("\xEF\xBB\xBF<p>Привет &eacute;</p>", importer);
    ASSERT_EQ(r.Error, "");
    ASSERT_EQ(r.Document->ItemCount(), 1);
    // The byte order mark leaves no text behind. The Cyrillic letters survive the way into the
    // program's code page, while the accented letter has no place there and becomes a question
    // mark.
    EXPECT_EQ(AnsiToUtf8(0, r.Document->GetItemTextAnsi(0)), "Привет ?");
}

TEST(HtmlImporter, NeedsADocument) {
    TRvHtmlImporter importer(nullptr);
    EXPECT_THROW(importer.ImportHtml("x"), EZoroZudoError);
}

TEST(HtmlImporter, ListsInCellsNumberInTheDocument) {
    // The cell's list joins the document's numbering when its table is
    // added; a table dropped at the end of the input takes its list along.
    for (const char* html :
         {"<table><td><ul>>", "<table><tr><td><ol><li>a<li>b</ol></table>",
          "<table><tr><td><table><tr><td><ul><li>lost", "<table><td><table><td><ul>x<table"}) {
        TImported d = ImportUtf8(html);
        // The list may be null when the document has no markers, which counts as zero.
        TRVMarkerList* markers = d.Result.Document->GetMarkerList(false);
        int listed = markers ? markers->Count() : 0;
        int inCells = 0;
        for (const std::string& line : d.Items)
            inCells += line.find("table") != std::string::npos;
        // Comparing two truths lets one check serve both outcomes: where a table was kept there
        // must be markers, and where it was dropped none may be left in the document's numbering.
        EXPECT_EQ(listed > 0, inCells > 0) << html;
    }
}

// HTML read into a cell nests its tables from the cell's depth: a table
// whose cells would lie deeper than a document nests is not made, its rows
// and cells going on in the table around it, as past the importer's own
// cap.
TEST(HtmlImporter, TablesNestNoDeeperThanADocumentWhereTheHtmlGoes) {
    TRVHtmlDocument document;
    TCustomRVData* cell = &document;
    for (int level = 0; level < RVMaxNestingDepth - 1; ++level) {
        auto table = std::make_unique<TRVTableItemInfo>(1, 1, cell);
        // The cell is taken before the table is moved into the document. The move hands over
        // ownership and leaves the table where it is, so the pointer stays good for the next
        // round.
        TRVTableCellData* inner = table->GetCell(0, 0);
        cell->AddItem("", std::move(table));
        inner->Clear();
        cell = inner;
    }
    // One level is left: the cells of the outer table in the HTML reach the limit, and those of
    // the inner one would pass it. The inner row therefore becomes the outer table's second, which
    // makes it 2x1 with "a" above "b".
    ASSERT_EQ(RVNestingDepth(*cell), RVMaxNestingDepth - 1);
    TRvHtmlImporter importer(nullptr);
    importer.Document = cell;
    importer.ImportHtml("<table><tr><td>a<table><tr><td>b</td></tr></table></td></tr></table>");
    EXPECT_EQ(CheckHtmlDocumentInvariants(document), "");
    EXPECT_EQ(DescribeItems(*cell), (Items{"|table 2x1"}));
    EXPECT_EQ(CellItems(*cell, 0, 0, 0), "|s0:a");
    EXPECT_EQ(CellItems(*cell, 0, 1, 0), "|s0:b");
}
