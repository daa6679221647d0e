// The string tree's text exports: quoting in every text variant, levels as
// separators, indent cells and tabs, escaping in HTML and RTF, the CF_HTML
// envelope's offsets, the blocks rendered for the clipboard, exports many
// buffer blocks long, and the exact bytes of every format for a small tree.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TreeHarness.h"
#include "controls/vtree/VirtualStringTree.h"
#include "controls/vtree/VirtualTreesClipboard.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// Texts by node path ("0.1") and column; a missing cell shows the path.
struct TExportFixture {
    // Declared before Tree, so it is destroyed after it. The tree is handed this view's address in
    // the constructor and may hold on to it for as long as it lives.
    TTestView View;
    TVirtualStringTree Tree{nullptr};
    // A stored empty string is not the same as no entry: the first exports an empty cell, the
    // second the node's path. Without columns the key's second half is NoColumn, not 0, so a text
    // stored under column 0 is not found by a tree that has no columns.
    std::map<std::pair<std::string, TColumnIndex>, WideString> Texts;

    TExportFixture() {
        Tree.SetView(&View);
        Tree.WMSize();
        // The handler captures this, so a fixture has to stay where it was built. A copied or
        // moved one would still read the texts of the object it came from.
        Tree.OnGetText = [this](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex Column, TVSTTextType,
                                WideString& Text) {
            auto it = Texts.find({Path(Node), Column});
            Text = it != Texts.end() ? it->second : AnsiToWide(Path(Node));
        };
    }
    // Climbs from the node to the root and puts each index in front of what is already there. The
    // second child of the first top-level node gives "1" and then "0.1". The root itself is not
    // part of the path, so passing it gives an empty string.
    std::string Path(PVirtualNode Node) {
        std::string path;
        for (; Node != Tree.RootNode(); Node = Node->Parent)
            path = std::to_string(Node->Index) + (path.empty() ? "" : "." + path);
        return path;
    }
    // A chain of Depth nodes below the first top-level node, and Roots top-level nodes.
    void Chain(int Roots, int Depth) {
        // Roots must be at least 1 when Depth is above 0, because the chain hangs below the first
        // top-level node. Chain(2, 2) makes "0", "0.0", "0.0.0" and "1", in that export order:
        // four rows on three levels.
        Tree.SetRootNodeCount(uint32_t(Roots));
        PVirtualNode node = Tree.RootNode()->FirstChild;
        for (int i = 0; i < Depth; ++i) {
            Tree.SetChildCount(node, 1);
            node = node->FirstChild;
        }
        Tree.FullExpand();
    }
    void Columns(std::initializer_list<const char16_t*> Captions) {
        for (const char16_t* caption : Captions) {
            TVirtualTreeColumn* column = Tree.Header()->Columns()->Add();
            column->SetWidth(50);
            column->SetText(caption);
        }
        // The main column is the one that shows the levels. In the expected exports the
        // separators, indent cells and tabs of a node's level stand with column 0, while the other
        // columns keep their place in each row.
        Tree.Header()->SetMainColumn(0);
    }
};

// ---- Text and CSV ------------------------------------------------------------------------

TEST(VirtualTreeExport, CellsWithASeparatorAQuoteOrALineBreakAreQuotedInEveryVariant) {
    // One cell text with the results expected from it. Tab and Csv come from the same 8-bit export
    // and differ only in the separator passed, so a text can need quotes in one and not in the
    // other.
    struct TCase {
        const char* Name;
        std::u16string Cell;
        std::string Tab; // 8-bit, tab-separated
        std::string Csv; // 8-bit, ';'
        std::u16string Unicode;
    };
    // Only the separator in use forces quotes: "a;b" is bare between tabs and quoted between
    // semicolons. Quotes and line breaks force them under either separator, and an inner quote is
    // doubled. Half a surrogate pair becomes '?' in 8-bit text and U+FFFD in Unicode text, and
    // neither replacement adds quotes.
    const std::vector<TCase> cases = {
        {"plain", u"ab", "ab", "ab", u"ab"},
        {"a tab", u"a\tb", "\"a\tb\"", "a\tb", u"\"a\tb\""},
        {"a semicolon", u"a;b", "a;b", "\"a;b\"", u"a;b"},
        {"quotes", u"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\"", u"\"say \"\"hi\"\"\""},
        {"a line break", u"one\r\ntwo", "\"one\r\ntwo\"", "\"one\r\ntwo\"", u"\"one\r\ntwo\""},
        {"a lone surrogate", u"x\xD800y", "x?y", "x?y", u"x\xFFFDy"},
    };
    for (bool withColumns : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (withColumns ? ", columns" : ", no columns"));
            TExportFixture f;
            f.Chain(1, 0);
            if (withColumns) f.Columns({u"N"});
            // The text must be stored under the column the export asks for, which is 0 with a
            // column and NoColumn without. Under the other key the handler would fall back to the
            // path "0" and the comparison would fail.
            f.Texts[{"0", withColumns ? 0 : NoColumn}] = c.Cell;
            // With columns a row of captions comes before the nodes. Without them there is no such
            // row, so the expected text starts with the cell.
            const std::string head = withColumns ? "N\r\n" : "";
            EXPECT_EQ(head + c.Tab + "\r\n", f.Tree.ExportToText(skAll, '\t'));
            EXPECT_EQ(head + c.Csv + "\r\n", f.Tree.ExportToText(skAll, ';'));
            EXPECT_EQ(AnsiToWide(head) + c.Unicode + u"\r\n", f.Tree.ExportToUnicodeText(skAll, u'\t'));
        }
    }
}

TEST(VirtualTreeExport, LevelsBecomeLeadingAndTrailingSeparators) {
    TExportFixture f;
    f.Chain(2, 2);
    // Without columns a node on level n gets n separators in front and none behind, so "0.0.0"
    // starts with two tabs and "1" with none.
    EXPECT_EQ("0\r\n\t0.0\r\n\t\t0.0.0\r\n1\r\n", f.Tree.ExportToText(skAll, '\t'));

    f.Columns({u"Name", u"Value, \"unit\""});
    f.Texts[{"0", 1}] = u"a";
    f.Texts[{"0.0", 1}] = u"b";
    f.Texts[{"0.0.0", 1}] = u"c";
    f.Texts[{"1", 1}] = u"d";
    // With columns the main column takes as many fields as there are levels, here three. A node on
    // level n leaves n of them empty before its text and the rest after it, so "0.0" becomes
    // ",0.0,," and then "b". That keeps the second column in the fourth field of every row, the
    // captions included.
    EXPECT_EQ("Name,,,\"Value, \"\"unit\"\"\"\r\n"
              "0,,,a\r\n"
              ",0.0,,b\r\n"
              ",,0.0.0,c\r\n"
              "1,,,d\r\n",
              f.Tree.ExportToText(skAll, ','));
    // Only the chosen nodes go, the levels counted among them.
    f.Tree.SetSelected(f.Tree.RootNode()->FirstChild->FirstChild, true);
    // The deepest node exported is now on level 1, so the main column shrinks from three fields to
    // two. The node keeps its own level and hence its leading tab, although its parent is not
    // exported. The caption is quoted here for the quotes it holds, as its comma is no separator
    // in this export.
    EXPECT_EQ(u"Name\t\t\"Value, \"\"unit\"\"\"\r\n\t0.0\tb\r\n",
              f.Tree.ExportToUnicodeText(skSelected, u'\t'));
}

// ---- HTML --------------------------------------------------------------------------------

std::vector<std::string> Rows(const std::string& Html) {
    // Cuts the document at the start of each node row. The text before the first row is dropped,
    // and the last piece runs to the end of the document, closing table tag included. The caption
    // row has another class and does not count as a row here.
    std::vector<std::string> rows;
    const std::string mark = " <tr class=\"default\">";
    for (size_t at = Html.find(mark); at != std::string::npos;) {
        const size_t next = Html.find(mark, at + 1);
        rows.push_back(Html.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return rows;
}

// The search goes on one character after each hit, so overlapping hits count separately: "aa" is
// found twice in "aaa".
int Count(const std::string& Text, const std::string& Part) {
    int n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++n;
    return n;
}

TEST(VirtualTreeExport, HtmlIndentsByLevelAndEscapesEveryText) {
    TExportFixture f;
    f.Chain(1, 3);
    f.Columns({u"<Name>"});
    f.Texts[{"0.0.0", 0}] = u"a<b>&\"c\"";
    // A whole surrogate pair followed by a low half on its own, so that the decoder has to tell a
    // valid low half from a stray one directly behind it.
    f.Texts[{"0", 0}] = u"\xD83D\xDE00\xDC00";
    f.Tree.Font()->SetName("Sans & \"Co\"");
    const std::string html = f.Tree.ExportToHTML(skAll, u"T&C");
    const std::vector<std::string> rows = Rows(html);
    ASSERT_EQ(4u, rows.size());
    // Level 2 of 3: two indent cells and a cell spanning the two levels below it.
    EXPECT_EQ(2, Count(rows[2], "&nbsp;</td>"));
    EXPECT_NE(std::string::npos, rows[2].find("colspan=\"2\""));
    EXPECT_NE(std::string::npos, rows[2].find(">a&lt;b&gt;&amp;&quot;c&quot;</td>"));
    // The row on the deepest level has no levels below it to cover, so its cell is one table
    // column wide and the attribute is left out.
    EXPECT_EQ(0, Count(rows[3], "colspan"));
    // A pair is one character; a low surrogate alone is replaced.
    EXPECT_NE(std::string::npos, rows[0].find(">\xF0\x9F\x98\x80\xEF\xBF\xBD</td>"));
    // Four levels give the main column four table columns, and a cell that starts on level 0 has
    // to cover all of them.
    EXPECT_NE(std::string::npos, html.find("colspan=\"4\""));
    EXPECT_NE(std::string::npos, html.find(">&lt;Name&gt;</th>"));
    EXPECT_NE(std::string::npos, html.find("caption=\"T&amp;C\""));
    EXPECT_NE(std::string::npos, html.find("Sans &amp; &quot;Co&quot;"));
    // The font's name also has to be escaped in the style sheet. With its own quotes left as they
    // are, the name would end early.
    EXPECT_EQ(std::string::npos, html.find("\"Co\""));
}

TEST(VirtualTreeExport, AnHtmlTableOfATreeWithAFrameHasABorderOneWiderThanTheRing) {
    struct TCase {
        const char* Name;
        TBorderStyle Style;
        int Width;
        std::u16string Caption;
        std::string Attributes; // between the background colour and the cell spacing
    };
    // A frame counts as one and the ring's width is added to it, so a width of 2 gives border 3.
    // Without a frame the border attributes are left out even when there is a ring. The odd runs
    // of spaces are part of the expected bytes: an empty caption still leaves a blank where it
    // would have stood.
    const TCase cases[] = {
        {"a frame", TBorderStyle::bsSingle, 0, u"", "  border=\"1\" frame=box"},
        {"a frame and a ring", TBorderStyle::bsSingle, 2, u"", "  border=\"3\" frame=box"},
        {"a frame and a caption", TBorderStyle::bsSingle, 0, u"T", " caption=\"T\" border=\"1\" frame=box"},
        {"no frame", TBorderStyle::bsNone, 2, u"", " "},
        {"no frame, a caption", TBorderStyle::bsNone, 0, u"T", " caption=\"T\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExportFixture f;
        f.Chain(1, 0);
        f.Tree.SetColor(clRed);
        f.Tree.SetBorderStyle(c.Style);
        f.Tree.SetBorderWidth(c.Width);
        const std::string html = f.Tree.ExportToHTML(skAll, c.Caption);
        const std::string open = "<table class=\"default\" bgcolor=#FF0000";
        const size_t at = html.find(open);
        ASSERT_NE(std::string::npos, at);
        // The tag is compared up to its line break, so an extra attribute or a changed order fails
        // too, not only an absent one.
        const size_t end = html.find("\r\n", at);
        EXPECT_EQ(open + c.Attributes + " cellspacing=\"0\" cellpadding=4>", html.substr(at, end - at));
    }
}

TEST(VirtualTreeExport, HtmlDeclaresItsEncodingOnceAlsoInTheEnvelope) {
    TExportFixture f;
    f.Chain(1, 0);
    const std::string charset = "<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">";
    const std::string html = f.Tree.ExportToHTML(skAll);
    // First, so that it opens the head that holds the style sheet.
    const std::string opening = charset + "\r\n<style type=\"text/css\">\r\n";
    EXPECT_EQ(opening, html.substr(0, opening.size()));
    EXPECT_EQ(1, Count(html, "charset="));

    // The envelope is rendered from the selection and the table above from all nodes. With the
    // only node selected both hold the same rows, which is what allows the comparison below.
    f.Tree.SetSelected(f.Tree.RootNode()->FirstChild, true);
    STGMEDIUM medium;
    ASSERT_EQ(S_OK, f.Tree.RenderOLEData(MakeFormatEtc(HTMLFormat()), medium, false));
    const std::string block(medium.hGlobal->begin(), medium.hGlobal->end());
    ReleaseStgMedium(medium);
    EXPECT_EQ(1, Count(block, "charset="));
    // The fragment starts at byte 269 of the block. The plain export is compared from behind its
    // charset line and the two bytes of that line's break, since the envelope brings a declaration
    // of its own.
    EXPECT_EQ(html.substr(charset.size() + 2), block.substr(269, html.size() - charset.size() - 2))
        << "the envelope holds the table as it is";
}

TEST(VirtualTreeExport, TheHtmlEnvelopeGivesTheByteOffsetsOfItsParts) {
    // An empty fragment has equal start and end offsets. The larger one moves only the two end
    // offsets, which shows that the start offsets do not depend on the content.
    for (size_t size : {size_t(0), size_t(1000)}) {
        SCOPED_TRACE(size);
        const std::string fragment(size, 'x');
        std::string html = fragment;
        WrapClipboardHTML(html);
        // Reads the eight digits behind a field's name. The colon belongs to the search, so that
        // the name is matched as a field and not as a word elsewhere in the envelope.
        auto field = [&](const std::string& Name) {
            const size_t at = html.find(Name + ":");
            return std::stoul(html.substr(at + Name.size() + 1, 8));
        };
        // The header takes 97 bytes, the markup before the fragment 172 and the markup after it
        // 32. For 1000 bytes of content that gives 97, 97 + 172 = 269, 269 + 1000 = 1269 and 1269
        // + 32 = 1301. The digits are padded with zeros to eight places, so filling in the offsets
        // does not change the length they are counted from.
        EXPECT_EQ(97u, field("StartHTML"));
        EXPECT_EQ(269u, field("StartFragment"));
        EXPECT_EQ(269u + size, field("EndFragment"));
        EXPECT_EQ(301u + size, field("EndHTML"));
        EXPECT_EQ(html.size(), field("EndHTML"));
        EXPECT_EQ("<!DOCTYPE", html.substr(97, 9));
        EXPECT_EQ(fragment, html.substr(269, size));
        EXPECT_NE(std::string::npos, html.find("charset=utf-8"));
    }
    std::string html(1000, 'x');
    WrapClipboardHTML(html);
    EXPECT_EQ("Version:1.0\r\nStartHTML:00000097\r\nEndHTML:00001301\r\nStartFragment:00000269\r\n"
              "EndFragment:00001269\r\n",
              html.substr(0, 97));
}

TEST(VirtualTreeExport, AnExportManyBlocksLongKeepsEveryRow) {
    TExportFixture f;
    f.Chain(3000, 2);
    std::string text;
    // Only the first top-level node has a chain below it, so the two deeper rows follow row 0 and
    // the other 2999 rows stand on their own.
    for (int i = 0; i < 3000; ++i) {
        text += std::to_string(i) + "\r\n";
        if (i == 0) text += "\t0.0\r\n\t\t0.0.0\r\n";
    }
    EXPECT_EQ(text, f.Tree.ExportToText(skAll, '\t'));
    EXPECT_EQ(AnsiToWide(text), f.Tree.ExportToUnicodeText(skAll, u'\t'));
    const std::string html = f.Tree.ExportToHTML(skAll);
    // 3000 top-level nodes and the two below the first make 3002 rows. The checks on the last row
    // that follow would catch an end that is cut off.
    EXPECT_EQ(3002, Count(html, " <tr class=\"default\">"));
    EXPECT_NE(std::string::npos, html.find(">2999</td> </tr>\r\n</table>"));
    const std::string rtf = f.Tree.ExportToRTF(skAll);
    EXPECT_EQ(3002, Count(rtf, "\\row"));
    // The last row spelled out: 50 is '2' and 57 is '9', so the four escapes read "2999". Then
    // come the ends of the cell, the row and the document.
    EXPECT_NE(std::string::npos, rtf.find("\\u50\\'3f\\u57\\'3f\\u57\\'3f\\u57\\'3f\\cell\\row\\pard\\par}"));
}

// ---- RTF ---------------------------------------------------------------------------------

TEST(VirtualTreeExport, RtfWritesEveryUnitAsASignedEscapeAndTabsByLevel) {
    TExportFixture f;
    f.Chain(1, 3);
    // Units from 0x8000 up are written as signed 16-bit numbers, that is less 65536: 0x8000 gives
    // -32768, 0xD83D gives 55357 - 65536 = -10179 and 0xDE00 gives -8704. The pair stays two
    // escapes, one per unit. The low half alone becomes U+FFFD first and so is written as -3.
    f.Texts[{"0", NoColumn}] = u"A\x8000\xD83D\xDE00\xDC00";
    f.Tree.Font()->SetName("Odd{Name}\\");
    const std::string rtf = f.Tree.ExportToRTF(skAll);
    EXPECT_NE(std::string::npos,
              rtf.find(" \\u65\\'3f\\u-32768\\'3f\\u-10179\\'3f\\u-8704\\'3f\\u-3\\'3f\\cell"));
    EXPECT_NE(std::string::npos, rtf.find("\\pard\\intbl\\tab\\tab  \\u48\\'3f\\u46"));
    // The result has to be 0, not just any hit: the header must open the document. Braces and
    // backslashes in the font's name are escaped, as they would otherwise open or close groups.
    EXPECT_EQ(0,
              rtf.find("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1043{\\fonttbl{\\f0 Odd\\{Name\\}\\\\;}}"));
    EXPECT_EQ(4, Count(rtf, "\\row"));
    // Groups open and close in pairs, whatever the names held.
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            // Steps over the character behind a backslash, so that an escaped brace does not count
            // as a group and the second half of an escaped backslash does not start a new escape.
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(0, depth);
}

// ---- Rendering for the clipboard ---------------------------------------------------------

TEST(VirtualTreeExport, TheTextFormatsRenderTerminatedBlocksInTheirListOrder) {
    TExportFixture f;
    f.Chain(1, 0);
    // Added in another order than the one expected below. The formats come back in an order of
    // their own, not in that of the names added here.
    f.Tree.ClipboardFormats()->Add("Plain text");
    f.Tree.ClipboardFormats()->Add("CSV");
    f.Tree.ClipboardFormats()->Add("Unicode text");
    f.Tree.ClipboardFormats()->Add("HTML Format");
    f.Tree.ClipboardFormats()->Add("Rich Text Format");
    TFormatEtcArray formats;
    f.Tree.GetNativeClipboardFormats(formats);
    std::vector<TClipFormat> order;
    for (const FORMATETC& e : formats)
        order.push_back(e.cfFormat);
    EXPECT_EQ((std::vector<TClipFormat>{HTMLFormat(), RTFFormat(), CSVFormat(), CF_UNICODETEXT, CF_TEXT}),
              order);

    f.Tree.SetSelected(f.Tree.RootNode()->FirstChild, true);
    // Returns a copy of the block's bytes, or an empty array if the medium holds no block. A block
    // rendered from nothing is not empty, as it still has its terminator.
    auto render = [&](TClipFormat Format) {
        STGMEDIUM medium;
        EXPECT_EQ(S_OK, f.Tree.RenderOLEData(MakeFormatEtc(Format), medium, false));
        return medium.hGlobal ? *medium.hGlobal : TBytes();
    };
    EXPECT_EQ((TBytes{'0', '\r', '\n', 0}), render(CF_TEXT));
    // Two bytes per unit, low byte first, and a terminator as wide as a unit. The 8-bit block
    // above ends in a single zero byte.
    EXPECT_EQ((TBytes{'0', 0, '\r', 0, '\n', 0, 0, 0}), render(CF_UNICODETEXT));
    const TBytes html = render(HTMLFormat());
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(0, html.back());
    // The digits of EndHTML start at byte 41, after 13 bytes for the version line, 20 for
    // StartHTML and 8 for the field's own name. The offset leaves out the terminator, which is why
    // it is one less than the block's size.
    EXPECT_EQ(html.size() - 1, std::stoul(std::string(html.begin() + 41, html.begin() + 49)));

    // Nothing selected: the fixed parts still go.
    f.Tree.ClearSelection();
    EXPECT_EQ((TBytes{0}), render(CF_TEXT));
    STGMEDIUM medium;
    // The tree has no bitmap to offer, and a request for one must fail instead of handing out an
    // empty block.
    EXPECT_EQ(E_FAIL, f.Tree.RenderOLEData(MakeFormatEtc(CF_BITMAP), medium, false));
}

// ---- The bytes of every format -----------------------------------------------------------

// Two levels, quotes, a tab and a separator in cells, Cyrillic, HTML's
// special characters, a character above U+7FFF, an empty cell and a cell
// painted in its own font; a second column right-aligned on its own colour.
struct TPinnedTree : TExportFixture {
    explicit TPinnedTree(bool WithColumns) {
        Chain(2, 1);
        // The same three nodes serve both layouts, and only the key of the first cell's text
        // changes. The texts for column 1 are stored either way and are not asked for when there
        // are no columns.
        const TColumnIndex name = WithColumns ? 0 : NoColumn;
        Texts = {{{"0", name}, u"a\tb \"q\""}, {{"0.0", name}, u"<&>"}, {{"1", name}, u""},
                 {{"0", 1}, u"При"},           {{"0.0", 1}, u"\x8000"}, {{"1", 1}, u"x;y"}};
        if (WithColumns) {
            Columns({u"Name", u"Зн"});
            TVirtualTreeColumn* second = Tree.Header()->Columns()->GetItem(1);
            second->SetAlignment(taRightJustify);
            second->SetColor(clYellow);
        }
        Tree.OnPaintText = [this](TBaseVirtualTree*, TCanvas* Canvas, PVirtualNode Node, TColumnIndex Column,
                                  TVSTTextType) {
            // Paints "0.0" in bold red, except in column 0. With columns that leaves the second
            // cell in its own font. Without them the only cell comes with NoColumn, passes the
            // test and is painted as well, which is why its expected RTF and HTML carry the bold
            // red.
            if (Path(Node) != "0.0" || Column == 0) return;
            Canvas->Font()->SetStyle(fsBold);
            Canvas->Font()->SetColor(clRed);
        };
    }
};

std::string Bytes(const HGLOBAL& Block) {
    return Block ? std::string(Block->begin(), Block->end()) : std::string();
}

// Lays out UTF-16 with the low byte first, as the rendered block holds it: U+0417 becomes 17 04. A
// terminator put into the text comes out as two zero bytes.
std::string Utf16Bytes(const std::u16string& Text) {
    std::string out;
    for (char16_t unit : Text) {
        out += char(unit & 0xFF);
        out += char(unit >> 8);
    }
    return out;
}

TEST(VirtualTreeExport, EveryFormatWritesTheseBytes) {
    struct TExpected {
        std::string Text, Csv;
        std::u16string Unicode;
        std::string Rtf, Html; // the HTML's texts in UTF-8
    };
    const std::string charset = "<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n";
    const std::string styles =
        "<style type=\"text/css\">\r\n"
        ".default{font: 8pt &quot;Tahoma&quot;;color:#000000;}\r\n"
        ".header{font: 8pt &quot;Tahoma&quot;;color:#000000;}\r\n"
        ".noborder{border-style:none;padding-left:4px;padding-right:4px;}\r\n"
        ".normalborder {border-top:none; border-left:none; border-right:none;"
        "border-bottom:none;padding-left:4px;padding-right:4px;}</style>\r\n"
        "<table class=\"default\" bgcolor=#FFFFFF caption=\"T\" border=\"1\" frame=box "
        "cellspacing=\"0\" cellpadding=4>\r\n";
    // The colour table starts with an empty entry, so black is colour 1 and the red set while
    // painting is colour 2.
    const std::string rtfHead =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1043{\\fonttbl{\\f0 Tahoma;}}"
        "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\\uc1\\trowd\\trgaph70";
    // Two levels make the main column two fields wide in the text formats. U+8000 does not fit the
    // 8-bit text and becomes '?', while the Unicode text keeps it. In the RTF 50 pixels become 750
    // twips, and a colour is written only where it changes: \cf2 for the red cell, and \cf1 again
    // at the next cell that has text.
    const TExpected withColumns = {
        "Name\t\tЗн\r\n"
        "\"a\tb \"\"q\"\"\"\t\tПри\r\n"
        "\t<&>\t?\r\n"
        "\t\tx;y\r\n"_cp,
        "Name;;Зн\r\n"
        "\"a\tb \"\"q\"\"\";;При\r\n"
        ";<&>;?\r\n"
        ";;\"x;y\"\r\n"_cp,
        u"Name\t\tЗн\r\n"
        u"\"a\tb \"\"q\"\"\"\t\tПри\r\n"
        u"\t<&>\t\x8000\r\n"
        u"\t\tx;y\r\n",
        rtfHead + "\\cellx750\\cellx1500"
                  "\\pard\\intbl\\f0\\cf1\\fs16 \\u78\\'3f\\u97\\'3f\\u109\\'3f\\u101\\'3f\\cell"
                  "\\qr \\u1047\\'3f\\u1085\\'3f\\cell\\row"
                  "\\pard\\intbl \\u97\\'3f\\u9\\'3f\\u98\\'3f\\u32\\'3f\\u34\\'3f\\u113\\'3f\\u34\\'3f\\cell"
                  "\\pard\\intbl\\qr \\u1055\\'3f\\u1088\\'3f\\u1080\\'3f\\cell\\row"
                  "\\pard\\intbl\\tab  \\u60\\'3f\\u38\\'3f\\u62\\'3f\\cell"
                  "\\pard\\intbl\\qr\\b\\cf2 \\u-32768\\'3f\\b0\\cell\\row"
                  "\\pard\\intbl\\cell"
                  "\\pard\\intbl\\qr\\cf1 \\u120\\'3f\\u59\\'3f\\u121\\'3f\\cell\\row"
                  "\\pard\\par}",
        charset + styles +
            "<tr class=\"header\" style=\"padding-left:4px;padding-right:4px;\">\r\n"
            "<th height=\"17px\" align=left colspan=\"2\" bgcolor=#F0F0F0 width=\"50px\">Name</th>"
            "<th height=\"17px\" align=right bgcolor=#F0F0F0 width=\"50px\">\xD0\x97\xD0\xBD</th></tr>\r\n"
            " <tr class=\"default\">\r\n"
            " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"2\">a\tb &quot;q&quot;</td>"
            " <td class=\"normalborder\"  height=\"18px\" align=right bgcolor=#FFFF00>"
            "\xD0\x9F\xD1\x80\xD0\xB8</td> </tr>\r\n"
            " <tr class=\"default\">\r\n"
            " <td height=\"18px\">&nbsp;</td>"
            " <td class=\"normalborder\"  height=\"18px\" align=left>&lt;&amp;&gt;</td>"
            " <td class=\"normalborder\"  style=\"{font: bold 8pt &quot;Tahoma&quot;;color:#FF0000;}\""
            " height=\"18px\" align=right bgcolor=#FFFF00>\xE8\x80\x80</td> </tr>\r\n"
            " <tr class=\"default\">\r\n"
            " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"2\"></td>"
            " <td class=\"normalborder\"  height=\"18px\" align=right bgcolor=#FFFF00>x;y</td> </tr>\r\n"
            "</table>",
    };
    // No caption row is written and the RTF cell has no width to give. The last node's text is
    // empty, yet its row is written in each format.
    const TExpected withoutColumns = {
        "\"a\tb \"\"q\"\"\"\r\n\t<&>\r\n\r\n",
        "\"a\tb \"\"q\"\"\"\r\n;<&>\r\n\r\n",
        u"\"a\tb \"\"q\"\"\"\r\n\t<&>\r\n\r\n",
        rtfHead + "\\cellx0"
                  "\\pard\\intbl\\f0\\cf1\\fs16 \\u97\\'3f\\u9\\'3f\\u98\\'3f\\u32\\'3f\\u34\\'3f\\u113\\'3f"
                  "\\u34\\'3f\\cell\\row"
                  "\\pard\\intbl\\tab \\b\\cf2 \\u60\\'3f\\u38\\'3f\\u62\\'3f\\b0\\cell\\row"
                  "\\pard\\intbl\\cell\\row"
                  "\\pard\\par}",
        charset + styles +
            " <tr class=\"default\">\r\n"
            " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"2\">a\tb &quot;q&quot;</td>"
            " </tr>\r\n"
            " <tr class=\"default\">\r\n"
            " <td height=\"18px\">&nbsp;</td>"
            " <td class=\"normalborder\"  style=\"{font: bold 8pt &quot;Tahoma&quot;;color:#FF0000;}\""
            " height=\"18px\" align=left>&lt;&amp;&gt;</td> </tr>\r\n"
            " <tr class=\"default\">\r\n"
            " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"2\"></td> </tr>\r\n"
            "</table>",
    };
    const char savedDecimal = FormatSettings.DecimalSeparator;
    // FormatSettings is shared by the whole program. The guard puts the old separator back on any
    // way out of the test, so that later tests do not run with this one.
    TScopeGuard restore([&] { FormatSettings.DecimalSeparator = savedDecimal; });
    FormatSettings.DecimalSeparator = ','; // the list separator is then ';'
    for (bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "columns" : "no columns");
        const TExpected& e = columns ? withColumns : withoutColumns;
        TPinnedTree f(columns);
        EXPECT_EQ(e.Text, f.Tree.ExportToText(skAll, '\t'));
        EXPECT_EQ(e.Csv, f.Tree.ExportToText(skAll, ';'));
        EXPECT_EQ(e.Unicode, f.Tree.ExportToUnicodeText(skAll, u'\t'));
        EXPECT_EQ(e.Rtf, f.Tree.ExportToRTF(skAll));
        EXPECT_EQ(e.Html, f.Tree.ExportToHTML(skAll, u"T"));

        // The clipboard's blocks: the same texts and their terminators; the
        // envelope holds the table without the declaration of its own.
        EXPECT_EQ(e.Text + '\0', Bytes(f.Tree.RenderClipboardData(CF_TEXT, skAll)));
        EXPECT_EQ(e.Csv + '\0', Bytes(f.Tree.RenderClipboardData(CSVFormat(), skAll)));
        EXPECT_EQ(Utf16Bytes(e.Unicode + u'\0'), Bytes(f.Tree.RenderClipboardData(CF_UNICODETEXT, skAll)));
        EXPECT_EQ(e.Rtf + '\0', Bytes(f.Tree.RenderClipboardData(RTFFormat(), skAll)));
        std::string envelope = e.Html.substr(charset.size());
        // The clipboard's table has no caption, so the 12 characters of the caption attribute are
        // taken out. One space goes back in their place, because an export with an empty caption
        // writes that blank.
        envelope.replace(envelope.find(" caption=\"T\""), 12, " ");
        WrapClipboardHTML(envelope);
        EXPECT_EQ(envelope + '\0', Bytes(f.Tree.RenderClipboardData(HTMLFormat(), skAll)));
    }
}

} // namespace
