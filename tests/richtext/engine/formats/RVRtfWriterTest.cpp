// The RTF writer: the header and tables, paragraph and character words, lists,
// fields, notes, pictures, and saves to streams and files, also beside a
// save killed midway and one under way in another process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/rtl/FileNames.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/RVSaveFile.h"
#include "richtext/engine/formats/rtf/RVRtfTables.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/import/rtf/RVRTFImport.h"
#include "support/KilledSaves.h"
#include "support/PictureSamples.h"
#include "support/TestSupport.h"

namespace {

// Builds small documents in memory, saves them as RTF and compares the text, mostly word for word,
// with what is written out here. The fixture holds one plain style and one document on it; tests
// with a table of cases make a document for each case, and a style too where a case changes it, so
// that nothing carries over from one case to the next. Para and Doc wrap an expected body in the
// fixed header and paragraph words. Later tests also read the saved text back and compare
// pictures, markers and text, and the last ones save to real files while child processes hold,
// lose or finish saves of the same file.
class RVRtfWriterTest : public ::testing::Test {
protected:
    // Must stay declared before Data, which keeps a pointer to it: members are built in this order
    // and destroyed in the reverse one, so the document goes before its style.
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TWriterTestData Data{Style.get()};
    // The list tests spell out identifiers such as \listid1001 in their expected text, so the
    // writer has to draw its numbers in a fixed sequence for as long as a test runs.
    TCountingRandomSeam Random;

    // The text of one paragraph of the plain style.
    static std::string Para(const std::string& Body) { return std::string("\r\n") + PlainPara + Body; }
    // The whole file: header, an empty list table, and the body.
    static std::string Doc(const std::string& Body, const char* Uc = "\\uc1") {
        // The closing \par ends the last paragraph and the brace ends the file's group. A body
        // that ends otherwise, such as the empty document or a selection that stops inside a
        // paragraph, cannot go through here and spells out its own ending.
        return ArialHeader() + "\r\n" + RtfGenerator + Uc + Body + "\\par}";
    }
};

// The whole file is compared, not a part of it, so any word added to the header or the body shows
// up here first.
TEST_F(RVRtfWriterTest, OneParagraphIsAWholeDocument) {
    // The second argument is the text style and the third the paragraph style. Where later tests
    // pass -1 for the paragraph, the item continues the current paragraph instead of starting one.
    Data.AddTextItem("abc", 0, 0);
    EXPECT_EQ(SaveRtfString(Data), Doc(Para("\\plain \\f0\\lang1049\\fs20 abc")));
}

// A saved empty document is a file any reader opens; an empty selection
// copies nothing, so the clipboard gets no empty RTF.
TEST_F(RVRtfWriterTest, AnEmptyDocumentIsRtfWithoutText) {
    const std::string empty = ArialHeader() + "\r\n" + RtfGenerator + "\\uc1}";
    EXPECT_EQ(SaveRtfString(Data), empty);
    TRVRTFReadResult read = ReadRtfDocument(SaveRtfString(Data));
    EXPECT_EQ(read.Code, rtf_ec_OK);
    ASSERT_TRUE(read.Document);
    // An empty string is the answer for a document with nothing wrong, so a failure prints the
    // problem itself.
    EXPECT_EQ(CheckRTFDocumentInvariants(*read.Document), "");
    // The items are not counted, only their texts joined, so a reader that gives an empty
    // paragraph for the empty file passes as well as one that gives no item.
    std::string text;
    for (int i = 0; i < read.Document->ItemCount(); ++i)
        text += read.Document->GetItemText(i);
    EXPECT_EQ(text, "");

    // No selection is set in this document. It has text on purpose, so that an empty result below
    // can come only from the empty selection.
    TSelectionData data(Style.get());
    data.AddTextItem("abc", 0, 0);
    // The second argument asks for the selection alone. Saved to a string, an empty selection
    // gives no bytes at all, not even the header.
    EXPECT_EQ(SaveRtfString(data, true), "");
    TTempFolder folder;
    const std::string name = folder.Path() + "empty.rtf";
    // The casts give both pointers the common base type, which the braced list needs to have one
    // element type.
    for (TCustomRVData* document : {static_cast<TCustomRVData*>(&Data), static_cast<TCustomRVData*>(&data)}) {
        // Here the second argument again asks for the selection, but a file has to be a valid
        // document: where the string above stays empty, the file gets the header and the closing
        // brace. Both a document without items and one with text but no selection must end up so.
        ASSERT_TRUE(document->SaveRtfFile(name, true, clWindow));
        EXPECT_EQ(ReadFileBytes(name), empty);
    }
    ASSERT_TRUE(Data.SaveRtfFile(name, false, clWindow));
    EXPECT_EQ(ReadFileBytes(name), empty);
}

// "a" and "b" share paragraph style 0, so "b" needs just a \par and inherits the rest. "c" has
// style 1, so \pard and the full set of paragraph words follow, with \qc in place of \ql. The
// character words are not repeated, as the text style stays the same.
TEST_F(RVRtfWriterTest, ParagraphPropertiesAreWrittenWhenTheyChange) {
    TParaInfo* centered = Style->ParaStyles().Add();
    centered->Alignment = rvaCenter;
    Data.AddTextItem("a", 0, 0);
    Data.AddTextItem("b", 0, 0);
    Data.AddTextItem("c", 0, 1);
    // An item that starts a new line inside its paragraph: it has the paragraph style of "c" and
    // the line break option, so \line comes before "d" instead of \par.
    auto lineBreak = std::make_unique<TRVTextItemInfo>(&Data);
    lineBreak->ItemOptions = ioLineBreakBefore;
    lineBreak->ParaNo = 1;
    Data.AddItem("d", std::move(lineBreak));
    EXPECT_EQ(SaveRtfString(Data),
              Doc(Para("\\plain \\f0\\lang1049\\fs20 a") + "\r\n\\par b" +
                  "\r\n\\par \\pard\\fi0\\li0\\qc\\ri0\\sb0\\sa0\\itap0 c" + "\r\n\\line d"));
}

TEST_F(RVRtfWriterTest, TextIsEscaped) {
    constexpr TRVRTFOptions dup = rvrtfDuplicateUnicode;
    struct Case {
        const char* Name;
        AnsiString Text;
        TRVTextOptions Options;
        TRVRTFOptions RTFOptions;
        const char* Rtf;
    } cases[] = {
        {"braces and backslash", "a{b}c\\d", 0, dup, "a\\{b\\}c\\\\d"},
        // Letters go as Unicode with the byte after them, so readers that
        // ignore the code page read them too.
        {"8-bit letters", "\xE0\xFF", 0, dup, "\\u1072 \\'e0\\u1103 \\'ff"},
        {"8-bit letters without Unicode", "\xE0\xFF", 0, 0, "\\'e0\\'ff"},
        {"bullet and no-break space", "\x95\xA0", 0, dup, "\\bullet \\~"},
        {"control characters", AnsiString("\x01", 1), 0, dup, "\\'01"},
        {"RTF code passes unchanged", "{\\b x}", rvteoRTFCode, dup, "{\\b x}"},
    };
    for (const Case& c : cases) {
        // A style for each case, since the case changes the options of text style 0 and the RTF
        // code option would otherwise stay on for what follows.
        auto style = MakePlainStyle();
        style->TextStyles()[0]->Options = c.Options;
        TWriterTestData data(style.get());
        data.RTFOptions = c.RTFOptions;
        data.AddTextItem(c.Text, 0, 0);
        EXPECT_EQ(SaveRtfString(data), Doc(Para(std::string("\\plain \\f0\\lang1049\\fs20 ") + c.Rtf),
                                           c.RTFOptions ? "\\uc1" : "\\uc0"))
            << c.Name;
    }
}

TEST_F(RVRtfWriterTest, UnicodeTextWithAndWithoutItsAnsiDuplicate) {
    Style->TextStyles()[0]->Unicode = true;
    TFontInfo* japanese = Style->TextStyles().Add();
    japanese->Unicode = true;
    // Charset 128 is Shift-JIS, which makes the fallback two bytes long: U+3042 is 12354 and its
    // bytes are 82 A0. The same charset gives the text \lang1041 and a font entry of its own,
    // though the font name is Arial again.
    japanese->Charset = 128;
    struct Case {
        const char* Name;
        TRVRTFOptions Options;
        int StyleNo;
        std::u16string Text;
        const char* Uc;
        const char* Rtf;
    } cases[] = {
        {"duplicated", rvrtfDuplicateUnicode, 0, u"\u0430", "\\uc1", "\\u1072 \\'e0"},
        {"alone", 0, 0, u"\u0430", "\\uc0", "\\u1072 "},
        {"two-byte rendering", rvrtfDuplicateUnicode, 1, u"\u3042", "\\uc1",
         "\\uc2\\u12354 \\'82\\'a0\\uc1 "},
        // A trail byte that is a backslash goes in hex like its lead byte.
        {"two-byte rendering ending in a backslash", rvrtfDuplicateUnicode, 1, u"\u30BD", "\\uc1",
         "\\uc2\\u12477 \\'83\\'5c\\uc1 "},
    };
    for (const Case& c : cases) {
        TWriterTestData data(Style.get());
        data.RTFOptions = c.Options;
        // Takes UTF-16 text, so the letter does not pass through a code page before it reaches the
        // writer.
        data.AddWideTextTag(c.Text, c.StyleNo, 0, 0);
        std::string rtf = SaveRtfString(data);
        std::string props =
            c.StyleNo == 0 ? "\\plain \\f0\\lang1049\\fs20 " : "\\plain \\f1\\lang1041\\fs20 ";
        // The font table lists the fonts of the style, not of the text: \f1 is there even when the
        // document uses text style 0 alone. It is the same for all cases, so it is looked for just
        // in those of style 0.
        std::string fonts = c.StyleNo == 0 ? "{\\f0\\fnil Arial;}{\\f1\\fnil\\fcharset128 Arial;}" : "";
        // A search and not a comparison of the whole file, because the second font makes the
        // header differ from the one Doc puts in front.
        EXPECT_NE(rtf.find(std::string(c.Uc) + "\r\n" + PlainPara + props + c.Rtf + "\\par}"),
                  std::string::npos)
            << c.Name << "\n"
            << rtf;
        if (!fonts.empty()) {
            EXPECT_NE(rtf.find(fonts), std::string::npos) << c.Name;
        }
    }
}

// A text style with Jump set turns its text into a HYPERLINK field: the target goes into the
// instruction, and the text with its character words into the result.
TEST_F(RVRtfWriterTest, HyperlinksBecomeFields) {
    Style->TextStyles()[0]->Jump = true;
    struct Case {
        const char* Name;
        // A leading # means a place in the document: it is dropped for the \l switch, and a space
        // in the name becomes an underscore, so "#A b" gives "A_b", the form in which bookmarks
        // are written too. Each backslash of a file name goes out as four, doubled once for the
        // field instruction and once more for RTF.
        AnsiString Target;
        // Two parts with a zero byte between them: the first goes before the target and the second
        // behind it. The zero is appended as a character, because inside a literal it would end
        // the string. With "\m", zero, "\o tip" the target stands between \m and \o tip.
        AnsiString Extras;
        const char* Instruction;
    } cases[] = {
        {"bookmark", "#Intro", "", "\\\\l \"Intro\" "},
        {"file with backslashes", "C:\\dir\\a.rtf", "", " \"C:\\\\\\\\dir\\\\\\\\a.rtf\" "},
        {"extras before and after", "http://x", AnsiString("\\m") + '\0' + "\\o tip",
         "\\\\m \"http://x\" \\\\o tip"},
        {"bookmark with extras", "#A b", AnsiString("\\t") + '\0', "\\\\l \\\\t \"A_b\" "},
    };
    for (const Case& c : cases) {
        TWriterTestData data(Style.get());
        data.Links[0] = {c.Target, c.Extras};
        data.AddTextItem("link", 0, 0);
        EXPECT_EQ(SaveRtfString(data),
                  Doc(Para(std::string("{\\field{\\*\\fldinst HYPERLINK ") + c.Instruction +
                           "}{\\fldrslt \\plain \\f0\\lang1049\\fs20 link}}")))
            << c.Name;
    }
}

// A checkpoint becomes a bookmark that starts and ends at the same spot. One without a name is
// called by its index among all checkpoints, named ones counted too: the third one here gets
// number 2, although it is just the second without a name.
TEST_F(RVRtfWriterTest, CheckpointsBecomeBookmarks) {
    Data.AddCheckpoint("", false, 0);
    Data.AddTextItem("a", 0, 0);
    Data.AddCheckpoint("Chapter 2", false, 0);
    Data.AddTextItem("b", 0, -1);
    Data.AddCheckpoint("", false, 0);
    Data.AddTextItem("c", 0, -1);
    // No item follows this one. It still has to be written, and before the \par that ends the
    // paragraph.
    Data.AddCheckpoint("end", false, 0);
    EXPECT_EQ(SaveRtfString(Data),
              Doc(Para("{\\*\\bkmkstart ZoroZudoCheckpoint0}{\\*\\bkmkend ZoroZudoCheckpoint0}\\plain "
                       "\\f0\\lang1049\\fs20 a"
                       "{\\*\\bkmkstart Chapter_2}{\\*\\bkmkend Chapter_2}b"
                       "{\\*\\bkmkstart ZoroZudoCheckpoint2}{\\*\\bkmkend ZoroZudoCheckpoint2}c"
                       "{\\*\\bkmkstart end}{\\*\\bkmkend end}")));
}

TEST_F(RVRtfWriterTest, LineSpacingAndBorders) {
    struct Case {
        const char* Name;
        // In per cent, written in 240ths of a line: 150 gives 240 * 150 / 100 = \sl360 with
        // \slmult1. 100 is what \pard already means, so it needs no words.
        int LineSpacing;
        TRVBorderStyle Border;
        // The negative indents are the line's full width plus the padding. A double line of
        // \brdrw15 takes 3 * 15 = 45 twips, so \li-45; the thick inside one takes 60 at \brdrw30.
        // The left and right sides name mirrored kinds, so that the thick part faces the text on
        // both.
        const char* Props;
        // Without a top line, and the space every side keeps to the border.
        bool NoTop = false;
        // In pixels. 5 gives 5 * 15 = 75 twips above and below, while at the sides it goes as 80,
        // four whole points. With a line of 15 the indents become -(80 + 15) = -95.
        int Space = 0;
        // In pixels too, and 0 still gives a line: the hairline case writes \brdrw1, and its
        // indents are -(20 + 1) = -21.
        int Width = 1;
    } cases[] = {
        {"150 percent", 150, rvbNone, "\\sl360\\slmult1\\fi0\\li0\\ql\\ri0\\sb0\\sa0"},
        {"single spacing writes nothing", 100, rvbNone, "\\fi0\\li0\\ql\\ri0\\sb0\\sa0"},
        // The text stays where the window has it, the border's line (as
        // wide as other word processors draw its kind) and padding before
        // it.
        {"thick inside border", 100, rvbThickInside,
         "\\fi0\\li-60\\ql\\ri-60\\sb0\\sa0\\brdrl\\brsp0\\brdrthtnmg\\brdrcf6\\brdrw30"
         "\\brdrt\\brsp0\\brdrthtnmg\\brdrcf6\\brdrw30\\brdrr\\brsp0\\brdrtnthmg\\brdrcf6\\brdrw30"
         "\\brdrb\\brsp0\\brdrtnthmg\\brdrcf6\\brdrw30"},
        {"double border", 100, rvbDouble,
         "\\fi0\\li-45\\ql\\ri-45\\sb0\\sa0\\brdrl\\brsp0\\brdrdb\\brdrcf6\\brdrw15"
         "\\brdrt\\brsp0\\brdrdb\\brdrcf6\\brdrw15\\brdrr\\brsp0\\brdrdb\\brdrcf6\\brdrw15"
         "\\brdrb\\brsp0\\brdrdb\\brdrcf6\\brdrw15"},
        // A side without a line keeps its space, which the others reach;
        // with none it is not written.
        {"no top line, spaces", 100, rvbSingle,
         "\\fi0\\li-95\\ql\\ri-95\\sb0\\sa0\\brdrl\\brsp80\\brdrs\\brdrcf6\\brdrw15"
         "\\brdrt\\brsp75\\brdrnone\\brdrr\\brsp80\\brdrs\\brdrcf6\\brdrw15"
         "\\brdrb\\brsp75\\brdrs\\brdrcf6\\brdrw15",
         true, 5},
        {"no top line, no spaces", 100, rvbSingle,
         "\\fi0\\li-15\\ql\\ri-15\\sb0\\sa0\\brdrl\\brsp0\\brdrs\\brdrcf6\\brdrw15"
         "\\brdrr\\brsp0\\brdrs\\brdrcf6\\brdrw15\\brdrb\\brsp0\\brdrs\\brdrcf6\\brdrw15",
         true, 0},
        // A line the window draws thinnest is a twip wide: other readers
        // draw one of no width as wide as their own default line. A pixel's
        // padding is the point that reads back as that pixel.
        {"a hairline a pixel off", 100, rvbSingle,
         "\\fi0\\li-21\\ql\\ri-21\\sb0\\sa0\\brdrl\\brsp20\\brdrs\\brdrcf6\\brdrw1"
         "\\brdrt\\brsp15\\brdrs\\brdrcf6\\brdrw1\\brdrr\\brsp20\\brdrs\\brdrcf6\\brdrw1"
         "\\brdrb\\brsp15\\brdrs\\brdrcf6\\brdrw1",
         false, 1, 0},
    };
    for (const Case& c : cases) {
        auto style = MakePlainStyle();
        TParaInfo& para = *style->ParaStyles()[0];
        para.LineSpacing = c.LineSpacing;
        para.Border().Style = c.Border;
        // Colour, width and spaces are set in the cases without a border as well, and must leave
        // no trace in the paragraph words there.
        para.Border().Color = clRed;
        para.Border().Width = c.Width;
        if (c.NoTop) para.Border().VisibleBorders().Top = false;
        para.Border().BorderOffsets().SetAll(c.Space);
        TWriterTestData data(style.get());
        data.AddTextItem("a", 0, 0);
        // Para cannot be used, as its paragraph words are fixed and these are what the case
        // varies.
        EXPECT_EQ(SaveRtfString(data),
                  Doc(std::string("\r\n\\pard") + c.Props + "\\itap0 \\plain \\f0\\lang1049\\fs20 a"))
            << c.Name;
    }
}

// Adds a list whose level i shows the numbers of all levels down to its own. The style owns the
// list; the reference returned is for callers that want to change it further.
TRVListInfo& AddNumberedList(TRVStyle& Style, int Levels) {
    TRVListInfo& list = *Style.ListStyles().Add();
    for (int i = 0; i < Levels; ++i) {
        TRVListLevel& level = *list.Levels().Add();
        level.ListType = rvlstDecimal;
        // Text 24 pixels further in at each level and the marker 24 pixels before it. At 15 twips
        // a pixel the first level gives \li360\fi-360 and the third 72 * 15 = \li1080, again with
        // \fi-360.
        level.LeftIndent = 24 * (i + 1);
        level.MarkerIndent = 24 * i;
        level.FirstIndent = 0;
        AnsiString pattern;
        // For the third level this makes "%0:s.%1:s.%2:s.", shown as "1.1.1." while every level
        // stands at its start value.
        for (int l = 0; l <= i; ++l)
            pattern += "%" + IntToStr(l) + ":s.";
        level.FormatString = pattern;
    }
    return list;
}

// A name in the style sheet cannot keep its braces, which would end the group early: "Body {text}"
// becomes "Body _text_". Text style 0 goes as \cs1 beside \s0 of the paragraph style, and text in
// it names that style as well as the full character words.
TEST_F(RVRtfWriterTest, TheStyleSheetNamesStandardStyles) {
    Style->ParaStyles()[0]->StyleName = "Normal";
    Style->TextStyles()[0]->StyleName = "Body {text}";
    // A style that is not standard stays out of the sheet, and its text "b" goes with the
    // character words alone, without \cs.
    Style->TextStyles().Add()->Standard = false;
    Data.RTFOptions |= rvrtfSaveStyleSheet;
    Data.AddTextItem("a", 0, 0);
    Data.AddTextItem("b", 1, -1);
    std::string rtf = SaveRtfString(Data);
    EXPECT_NE(rtf.find("}{\\stylesheet{\\s0\\fi0\\li0\\ql\\ri0\\sb0\\sa0 Normal;}"
                       "{\\*\\cs1\\f0\\lang1049\\fs20 Body _text_;}}\r\n"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\pard\\s0\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain \\cs1\\f0\\lang1049\\fs20 a"
                       "\\plain \\f0\\lang1049\\fs20 b\\par}"),
              std::string::npos)
        << rtf;
}

// Items are counted with the marker: 0 is the marker, 1 is "item" and 2 is "next". The selections
// start behind the marker, and the first paragraph must still be written as a list item with its
// number.
TEST_F(RVRtfWriterTest, ASelectionKeepsItsListNumberAndEndsWhereItEnds) {
    AddNumberedList(*Style, 1);
    TSelectionData data(Style.get());
    data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    data.AddTextItem("item", 0, -1);
    data.AddTextItem("next", 0, 0);
    struct Case {
        const char* Name;
        // Offsets count from 1 and stand before a character, so 2 to 4 in "item" is "te". 3 to 5
        // reaches the end of the paragraph, which adds a \par; 4 in "item" to 3 in "next" gives
        // "m" and "ne" with a \par between them and none at the end.
        int StartNo, StartOffs, EndNo, EndOffs;
        std::string Body;
    } cases[] = {
        {"inside the list paragraph", 1, 2, 1, 4,
         "\\li360\\fi-360\\jclisttab\\tx360\\ql\\ri0\\sb0\\sa0\\itap0 "
         "{\\listtext\\pard\\plain\\f0\\fs16 1.\\tab}\\ls1\\ilvl0 \\plain \\f0\\lang1049\\fs20 te}"},
        {"to a paragraph end", 1, 3, 1, 5,
         "\\li360\\fi-360\\jclisttab\\tx360\\ql\\ri0\\sb0\\sa0\\itap0 "
         "{\\listtext\\pard\\plain\\f0\\fs16 1.\\tab}\\ls1\\ilvl0 \\plain \\f0\\lang1049\\fs20 em\\par}"},
        {"into the next paragraph", 1, 4, 2, 3,
         "\\li360\\fi-360\\jclisttab\\tx360\\ql\\ri0\\sb0\\sa0\\itap0 "
         "{\\listtext\\pard\\plain\\f0\\fs16 1.\\tab}\\ls1\\ilvl0 \\plain \\f0\\lang1049\\fs20 m"
         "\r\n\\par \\plain\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain \\f0\\lang1049\\fs20 ne}"},
    };
    for (const Case& c : cases) {
        data.StartNo = c.StartNo, data.StartOffs = c.StartOffs, data.EndNo = c.EndNo,
        data.EndOffs = c.EndOffs;
        std::string rtf = SaveRtfString(data, true);
        EXPECT_EQ(rtf.substr(rtf.rfind("\\uc1") + 4), c.Body) << c.Name;
    }
}

// ---------------------------------------------------------------- lists

TEST_F(RVRtfWriterTest, AOneLevelListIsWrittenWithItsTablesAndMarker) {
    AddNumberedList(*Style, 1);
    // After the first argument come the list, the level counted from 0, the number to start from
    // and whether to restart there. The text added next has paragraph -1 to stay on the marker's
    // line.
    Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data.AddTextItem("x", 0, -1);
    Data.AddTextItem("y", 0, 0);
    // In \leveltext the first byte is the length and \'00 the place of the level's number: "1." is
    // two characters, hence \'02, and \levelnumbers gives the position 1. The visible "1." is
    // repeated in \listtext for readers that know no lists. The paragraph after the list starts
    // with \plain\pard, which drops the list's words.
    EXPECT_EQ(
        SaveRtfString(Data),
        ArialHeader() +
            "{\\*\\listtable{\\list\\listtemplateid1000\\listsimple1\r\n"
            "{\\listlevel\\levelnfc0\\leveljc0\\li360\\fi-360\\jclisttab\\tx360\\levelstartat1"
            "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\f0\\fs16}\r\n"
            "\\listid1001}\r\n}\r\n"
            "{\\*\\listoverridetable\r\n{\\listoverride\\listid1001\\listoverridecount0\\ls1}\r\n}\r\n" +
            RtfGenerator +
            "\\uc1"
            "\r\n\\pard\\li360\\fi-360\\jclisttab\\tx360\\ql\\ri0\\sb0\\sa0\\itap0 "
            "{\\listtext\\pard\\plain\\f0\\fs16 1.\\tab}\\ls1\\ilvl0 \\plain \\f0\\lang1049\\fs20 x"
            "\r\n\\par \\plain\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain \\f0\\lang1049\\fs20 "
            "y\\par}");
}

// RTF knows lists of one level or of nine. A list of three is therefore filled up with copies of
// its last level, and a marker on any level finds an entry in the table.
TEST_F(RVRtfWriterTest, AThreeLevelListWritesNineLevels) {
    AddNumberedList(*Style, 3);
    Data.ApplyListMarker(-1, 0, 2, 1, false, 0);
    Data.AddTextItem("x", 0, -1);
    std::string rtf = SaveRtfString(Data);
    // The first \listid comes right behind the levels of the first list, so the text between the
    // two positions is exactly the level entries.
    std::size_t from = rtf.find("{\\listlevel"), to = rtf.find("\\listid");
    ASSERT_NE(from, std::string::npos);
    std::string levels = rtf.substr(from, to - from);
    // Three numbers and three dots make a length of \'06, with the numbers at positions 1, 3 and
    // 5.
    const std::string third =
        "{\\listlevel\\levelnfc0\\leveljc0\\li1080\\fi-360\\jclisttab\\tx1080\\levelstartat1"
        "{\\leveltext\\'06\\'00.\\'01.\\'02.;}{\\levelnumbers\\'01\\'03\\'05;}\\f0\\fs16}\r\n";
    std::string expected = "{\\listlevel\\levelnfc0\\leveljc0\\li360\\fi-360\\jclisttab\\tx360\\levelstartat1"
                           "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\f0\\fs16}\r\n"
                           "{\\listlevel\\levelnfc0\\leveljc0\\li720\\fi-360\\jclisttab\\tx720\\levelstartat1"
                           "{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}\\f0\\fs16}\r\n";
    // The third level itself and six copies of it: 2 + 7 = 9 levels.
    for (int i = 0; i < 7; ++i)
        expected += third;
    EXPECT_EQ(levels, expected);
    EXPECT_EQ(rtf.find("\\listsimple1"), std::string::npos);
    // The unseen higher levels show their start values.
    EXPECT_NE(rtf.find("{\\listtext\\pard\\plain\\f0\\fs16 1.1.1.\\tab}\\ls1\\ilvl2 "), std::string::npos);
}

// The first marker of a list uses the list's plain override; each marker that restarts gets one
// more, which holds its start value. Overrides are numbered list by list and not in document
// order: \ls1 to \ls3 belong to the first list, and the second list gets \ls4, although its marker
// stands before the one with \ls3.
TEST_F(RVRtfWriterTest, RestartingMarkersGetListOverridesOfTheirOwn) {
    AddNumberedList(*Style, 1);
    AddNumberedList(*Style, 1);
    struct Marker {
        int ListNo;
        int StartFrom;
        bool Reset;
    } markers[] = {{0, 1, false}, {0, 5, true}, {1, 1, false}, {0, 9, true}, {0, 1, false}};
    // The last marker says start from 1 but does not restart, so it counts on from 9 and shows 10
    // under the same \ls3.
    for (const Marker& m : markers) {
        Data.ApplyListMarker(-1, m.ListNo, 0, m.StartFrom, m.Reset, 0);
        Data.AddTextItem("x", 0, -1);
    }
    std::string rtf = SaveRtfString(Data);
    // The second list has the identifier 1003 because every list draws two numbers, one for its
    // template and one for itself: 1000 and 1001, then 1002 and 1003.
    const char* overrides = "{\\*\\listoverridetable\r\n"
                            "{\\listoverride\\listid1001\\listoverridecount0\\ls1}\r\n"
                            "{\\listoverride\\listid1001\\listoverridecount1"
                            "{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls2}\r\n"
                            "{\\listoverride\\listid1001\\listoverridecount1"
                            "{\\lfolevel\\listoverridestartat\\levelstartat9}\\ls3}\r\n"
                            "{\\listoverride\\listid1003\\listoverridecount0\\ls4}\r\n}\r\n";
    EXPECT_NE(rtf.find(overrides), std::string::npos) << rtf;
    // The items after a restart name its override, as other readers number
    // each override on its own.
    const char* numbers[] = {"1.\\tab}\\ls1\\", "5.\\tab}\\ls2\\", "1.\\tab}\\ls4\\", "9.\\tab}\\ls3\\",
                             "10.\\tab}\\ls3\\"};
    std::size_t at = 0;
    for (const char* n : numbers) {
        // Each search starts where the last one ended, so the markers must also come in this
        // order. Once one is missing, the position is past the end and the later ones fail with
        // it.
        at = rtf.find(n, at);
        EXPECT_NE(at, std::string::npos) << n;
    }
}

// A marker may stand deeper than its list has levels (it shows the last
// one): the list table then holds every level RTF knows, and the marker the
// deepest of them, so that the file reads back with its markers.
TEST_F(RVRtfWriterTest, MarkersDeeperThanTheirListReadBack) {
    struct TCase {
        const char* What;
        // Levels is how many the list has, and Level the marker's own, counted from 0.
        int Levels, Level;
        bool Reset;
        // RTF's nine levels are 0 to 8, so a marker on level 12 comes back on 8, while level 1 of
        // a one-level list comes back as 1 and not as the 0 that list really has.
        int LevelRead;
    } cases[] = {
        {"a one-level list's marker on its second level", 1, 1, false, 1},
        {"and restarting there", 1, 1, true, 1},
        {"a three-level list's marker past RTF's nine levels", 3, 12, true, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<TRVStyle> style = MakePlainStyle();
        TWriterTestData data(style.get());
        AddNumberedList(*style, c.Levels);
        data.ApplyListMarker(-1, 0, 0, 1, false, 0);
        data.AddTextItem("first", 0, -1);
        // A restart takes the way through a list override of its own, which has to hold the deeper
        // level too; that is why the second case repeats the first with Reset.
        data.ApplyListMarker(-1, 0, c.Level, 4, c.Reset, 0);
        data.AddTextItem("deeper", 0, -1);
        const std::string rtf = SaveRtfString(data);
        TRVRTFReadResult read = ReadRtfDocument(rtf);
        EXPECT_EQ(read.Code, rtf_ec_OK) << rtf;
        std::vector<int> levels;
        // Texts and markers are both items, so the markers are picked out by type. Their count
        // matters as well: a marker lost on the way would leave one level instead of two.
        for (int i = 0; i < read.Document->ItemCount(); ++i)
            if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(read.Document->GetItem(i)))
                levels.push_back(marker->Level);
        EXPECT_EQ(levels, (std::vector<int>{0, c.LevelRead}));
    }
}

// Calls the level text function directly, without a document, so that patterns no list in these
// tests uses can be tried.
TEST_F(RVRtfWriterTest, LevelTextsOfAnyPatternStayWellFormed) {
    struct Case {
        const char* Name;
        TRVListType Type;
        AnsiString Pattern;
        // The length byte counts characters as shown, not as escaped: "{%0:s}" is a brace, a
        // number and a brace, so \'03 although the braces take two bytes each in the file. It is a
        // single byte, which is why a pattern stops at 255 characters, \'ff.
        std::string Text;
        // Where the level number stands in the text, counted from 1: behind "1-" it is 3, and
        // behind one brace it is 2. Empty when the pattern holds no level number.
        std::string Numbers;
        const char* Font = nullptr;
    } cases[] = {
        {"literal digits are not level numbers", rvlstDecimal, "1-%0:s", "\\'031-\\'00", "\\'03"},
        {"braces are escaped", rvlstDecimal, "{%0:s}", "\\'03\\{\\'00\\}", "\\'02"},
        {"a bullet byte carries its letter", rvlstBullet, "\xB7", "\\'01\\u183 \\'b7", ""},
        {"a symbol font's bullet its private code", rvlstBullet, "\xB7", "\\'01\\u-3913 \\'b7", "", "Symbol"},
        {"a long pattern is cut to 255", rvlstBullet, AnsiString(300, 'x'), "\\'ff" + std::string(255, 'x'),
         ""},
        {"a picture", rvlstPicture, "", "\\'00", ""},
    };
    for (const Case& c : cases) {
        TRVListLevel level(nullptr);
        level.ListType = c.Type;
        level.FormatString = c.Pattern;
        if (c.Font) {
            level.Font().SetName(c.Font);
            level.Font().Charset = 2;
        }
        AnsiString text, numbers;
        GetLevelTextRtf(level, 1251, true, text, numbers);
        EXPECT_EQ(text, c.Text) << c.Name;
        EXPECT_EQ(numbers, c.Numbers) << c.Name;
    }
}

// The rule goes in a group that brings its own \pard and ends with its own \par. So no further
// \par comes behind it, whether a paragraph follows or the file ends.
TEST_F(RVRtfWriterTest, ARuleIsOneParagraphAndKeepsItsNeighbours) {
    TParaInfo* centered = Style->ParaStyles().Add();
    centered->Alignment = rvaCenter;
    struct Case {
        const char* Name;
        bool RuleLast;
        std::string Body;
    } cases[] = {
        {"between paragraphs", false,
         "\r\n\\par {\\pard\\plain\\fs6\\brdrb\\brdrs\\brdrw15\\brdrcf0\\par}\r\n\\plain "
         "\\f0\\lang1049\\fs20 b\\par}"},
        {"last", true, "\r\n\\par {\\pard\\plain\\fs6\\brdrb\\brdrs\\brdrw15\\brdrcf0\\par}}"},
    };
    for (const Case& c : cases) {
        TWriterTestData data{Style.get()};
        data.AddTextItem("a", 0, 1);
        data.AddBreak();
        // Gives the rule the paragraph style of its neighbours. The writer then sees no change of
        // style at "b" and writes no paragraph words, which is right only because the rule's \pard
        // stays inside its group.
        data.GetItem(1)->ParaNo = 1;
        if (!c.RuleLast) data.AddTextItem("b", 0, 1);
        std::string rtf = SaveRtfString(data);
        std::string head = "\\pard\\fi0\\li0\\qc\\ri0\\sb0\\sa0\\itap0 \\plain \\f0\\lang1049\\fs20 a";
        ASSERT_NE(rtf.find(head), std::string::npos) << c.Name;
        // The paragraph after the rule stays centred: the rule's own words
        // end with its group.
        EXPECT_EQ(rtf.substr(rtf.find(head) + head.size()), c.Body) << c.Name;
    }
}

// ---------------------------------------------------------------- items

TEST_F(RVRtfWriterTest, SequencesAreSeqFields) {
    // The field holds both the instruction, from which a word processor counts again, and the
    // result as the document shows it now. With a restart at 3 the instruction gets \r 3 and the
    // result is III; decimal numbers need no format switch.
    struct Case {
        const char* Name;
        TRVSeqType Type;
        bool Reset;
        int StartFrom;
        const char* Rtf;
    } cases[] = {
        {"roman restarting", rvseqUpperRoman, true, 3,
         "{\\field{\\*\\fldinst {SEQ figure\\\\*ROMAN \\\\r 3 \\\\* MERGEFORMAT }}{\\fldrslt {III}}}"},
        {"decimal", rvseqDecimal, false, 0,
         "{\\field{\\*\\fldinst {SEQ figure \\\\* MERGEFORMAT }}{\\fldrslt {1}}}"},
        {"lower letters", rvseqLowerAlpha, false, 0,
         "{\\field{\\*\\fldinst {SEQ figure\\\\*alphabetic \\\\* MERGEFORMAT }}{\\fldrslt {a}}}"},
    };
    for (const Case& c : cases) {
        TWriterTestData data(Style.get());
        data.AddTextItem("Figure ", 0, 0);
        auto seq = std::make_unique<TRVSeqItemInfo>(&data, "figure", c.Type, 0, c.StartFrom, c.Reset);
        // Keeps the number in the paragraph of "Figure ", behind its text.
        seq->ParaNo = -1;
        data.AddItem("", std::move(seq));
        EXPECT_EQ(SaveRtfString(data), Doc(Para(std::string("\\plain \\f0\\lang1049\\fs20 Figure ") + c.Rtf)))
            << c.Name;
    }
}

// A note is written where its reference stands: \chftn for the mark, then a group with the note's
// own document in it. An endnote differs just by \ftnalt. The last paragraph of a note's body ends
// with the group and has no \par.
TEST_F(RVRtfWriterTest, NotesCarryTheirBodies) {
    auto footnote = std::make_unique<TRVFootnoteItemInfo>(&Data, 0, 1, false);
    footnote->Document->AddTextItem("body", 0, 0);
    footnote->ParaNo = 0;
    auto endnote = std::make_unique<TRVEndnoteItemInfo>(&Data, 0, 1, false);
    endnote->Document->AddTextItem("end", 0, 0);
    // Puts the endnote in the footnote's paragraph, so the two groups follow each other directly
    // in the text looked for below.
    endnote->ParaNo = -1;
    Data.AddItem("", std::move(footnote));
    Data.AddItem("", std::move(endnote));
    std::string rtf = SaveRtfString(Data);
    // \fet2 says that the file may hold footnotes and endnotes both. The separators are declared
    // for the two kinds in the header, apart from the notes.
    EXPECT_NE(rtf.find("\\fet2{\\*\\aftnsep\\pard\\plain\\chftnsep }{\\*\\aftnsepc\\pard\\plain\\chftnsepc}"
                       "\\fet2{\\*\\ftnsep\\pard\\plain\\chftnsep }{\\*\\ftnsepc\\pard\\plain\\chftnsepc}"),
              std::string::npos);
    EXPECT_NE(rtf.find(Para("\\plain \\f0\\lang1049\\fs20 \\chftn{\\footnote \r\n") + PlainPara +
                       "\\plain \\f0\\lang1049\\fs20 body}" + "\\chftn{\\footnote\\ftnalt \r\n" + PlainPara +
                       "\\plain \\f0\\lang1049\\fs20 end}\\par}"),
              std::string::npos)
        << rtf;
}

TEST_F(RVRtfWriterTest, PicturesWriteTheirWordsScalingAndData) {
    auto white = std::make_unique<TRVBitmapImage>(1, 1);
    auto picture = std::make_unique<TRVGraphicItemInfo>(&Data, std::move(white), vaBaseline);
    picture->ParaNo = 0;
    Data.AddItem("", std::move(picture));
    const std::string header = "2800000001000000010000000100180000000000040000000000000000000000"
                               "0000000000000000";
    EXPECT_EQ(SaveRtfString(Data),
              Doc(Para("{\\pict\\dibitmap0\\wbmwidthbytes1\\picw1\\pich1\\picwgoal15\\pichgoal15 " + header +
                       "FFFFFF00}")));

    struct Case {
        const char* Name;
        // The size wanted in pixels, 0 for the picture's own. The scale is a per cent of the
        // picture's 100 x 50: width 200 gives \picscalex200, and 50 x 100 gives 50 and 200. A side
        // left at 0 gets no scale word.
        int Width, Height;
        const char* Words;
    } cases[] = {
        {"wider", 200, 0,
         "{\\pict\\picscalex200\\dibitmap0\\wbmwidthbytes300\\picw100\\pich50\\picwgoal1500"
         "\\pichgoal750 "},
        {"both", 50, 100, "{\\pict\\picscalex50\\picscaley200\\dibitmap0"},
        {"own size", 0, 0, "{\\pict\\dibitmap0\\wbmwidthbytes300\\picw100\\pich50"},
    };
    for (const Case& c : cases) {
        TWriterTestData data(Style.get());
        auto item = std::make_unique<TRVGraphicItemInfo>(&data, std::make_unique<TRVBitmapImage>(100, 50),
                                                         vaBaseline);
        item->ImageWidth = c.Width;
        item->ImageHeight = c.Height;
        EXPECT_EQ(item->GetImageWidth(nullptr), c.Width ? c.Width : 100) << c.Name;
        data.AddItem("", std::move(item));
        std::string rtf = SaveRtfString(data);
        std::size_t at = rtf.find(c.Words);
        // Stops the test if the words are missing, as the search for the data below starts from
        // this position.
        ASSERT_NE(at, std::string::npos) << c.Name;
        // 40 header bytes and 50 rows of 300 bytes, two digits each.
        std::size_t data0 = rtf.find(' ', rtf.find("\\pichgoal", at)) + 1;
        // The digits run from the space behind the \pichgoal number to the closing brace: 2 * (40
        // + 15000) = 30080 of them. The size does not change with the scale, so a scaled picture
        // still goes with its own pixels.
        EXPECT_EQ(rtf.find('}', data0) - data0, std::size_t(2 * (40 + 300 * 50))) << c.Name;
    }
}

// PNG pictures and metafiles go out in the words other word processors
// read, and come back as the same files; an enhanced metafile goes as a
// Windows one unless asked otherwise, and draws the same.
TEST_F(RVRtfWriterTest, PngPicturesAndMetafilesAreWrittenAsTheyAre) {
    using namespace picture_samples;
    const std::string png = HalfClearPng(), wmf = HalfRedWmf(), emf = HalfRedEmf();
    // The writer gives its digits in capitals, and the hexadecimal compared with them is brought
    // to the same form.
    auto upper = [](std::string Hex) {
        for (char& c : Hex)
            if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
        return Hex;
    };
    // The kind of picture is found from the bytes of the file, as when a user inserts one, so
    // three kinds of graphic end up in the same kind of item.
    for (const std::string& file : {png, wmf, emf})
        Data.AddItem("", std::make_unique<TRVGraphicItemInfo>(
                             &Data, RVReadGraphic(reinterpret_cast<const uint8_t*>(file.data()), file.size()),
                             vaBaseline));
    auto readBack = [](const std::string& Rtf) {
        TRVRTFReadResult read = ReadRtfDocument(Rtf);
        EXPECT_EQ(read.Code, rtf_ec_OK);
        std::vector<std::unique_ptr<TRVGraphic>> pictures;
        // Cloned because the pictures belong to the document read, which is gone when this
        // function returns.
        for (int i = 0; i < read.Document->ItemCount(); ++i)
            pictures.push_back(read.Document->CheckItemClass<TRVGraphicItemInfo>(i).Image->Clone());
        return pictures;
    };
    auto bytes = [](const TRVGraphic& Picture) {
        TRVMemoryStream saved;
        Picture.SaveToStream(saved);
        return std::string(reinterpret_cast<const char*>(saved.Memory()), std::size_t(saved.Size()));
    };

    std::string rtf = SaveRtfString(Data);
    EXPECT_NE(rtf.find("{\\pict\\pngblip\\picw4\\pich2 " + upper(HexOf(png)) + "}"), std::string::npos);
    // Without its placeable header, its size in hundredths of a millimetre.
    EXPECT_NE(rtf.find("{\\pict\\wmetafile8\\picw2540\\pich1270 " + upper(HexOf(wmf.substr(22))) + "}"),
              std::string::npos);
    EXPECT_EQ(rtf.find("emfblip"), std::string::npos);
    std::vector<std::unique_ptr<TRVGraphic>> read = readBack(rtf);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(bytes(*read[0]), png);
    // The file is whole again, although its placeable header was left out of the RTF: the reader
    // makes it anew from the picture's words.
    EXPECT_EQ(bytes(*read[1]), wmf);
    // The cast to a reference throws if the picture came back as anything but a metafile, so the
    // test cannot go on with a wrong one.
    auto& converted = dynamic_cast<TRVMetafileImage&>(*read[2]);
    EXPECT_FALSE(converted.Enhanced());
    // The size went through whole units of the other format on its way, hence the small tolerance.
    // Its records were rewritten as well, so the drawing is compared by pixels on both halves and
    // not by bytes.
    EXPECT_NEAR(converted.MMWidth(), 2540, 2);
    std::unique_ptr<TRVBitmapImage> drawn = converted.ToBitmap();
    EXPECT_EQ(drawn->Pixel(20, 20), clRed);
    EXPECT_EQ(drawn->Pixel(70, 20), clWhite);

    // Takes just the conversion out of the default options; the enhanced file then goes out byte
    // for byte and comes back the same.
    Data.RTFOptions = RVDefaultRTFOptions & ~rvrtfSaveEMFAsWMF;
    rtf = SaveRtfString(Data);
    EXPECT_NE(rtf.find("{\\pict\\emfblip\\picw2540\\pich1270 " + upper(HexOf(emf)) + "}"), std::string::npos);
    read = readBack(rtf);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(bytes(*read[2]), emf);

    // A bitmap goes as PNG when asked and a PNG class is registered.
    TWriterTestData data(Style.get());
    auto bitmap = std::make_unique<TRVBitmapImage>(3, 2);
    bitmap->SetPixel(0, 0, clRed);
    data.AddItem("", std::make_unique<TRVGraphicItemInfo>(&data, std::move(bitmap), vaBaseline));
    data.RTFOptions = RVDefaultRTFOptions | rvrtfPNGInsteadOfBitmap;
    const std::string saved = SaveRtfString(data);
    // Just the start is compared, the signature that opens any PNG file: how the pixels are
    // compressed is left to the encoder. The pixel read back below shows that the rest is right.
    EXPECT_NE(saved.find("{\\pict\\pngblip\\picw3\\pich2 89504E47"), std::string::npos);
    read = readBack(saved);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->ToBitmap()->Pixel(0, 0), clRed);
}

// An enhanced metafile whose bitmaps declare 4000 x 4000 pixels and hold
// none goes as a Windows metafile of a few bytes, not as the pixels its
// records lack.
TEST_F(RVRtfWriterTest, MetafileBitmapsThatHoldNoPixelsAreNotWrittenAsPixels) {
    using namespace picture_samples;
    // Several counts, so that a cost for each record shows. As 24-bit pixels one such bitmap would
    // take 4000 * 4000 * 3 bytes, 48 million, and twice that in digits, while the limit below is
    // the same 4096 for 1 and for 16 records.
    for (uint32_t records : {1u, 4u, 16u}) {
        std::string bitmaps;
        for (uint32_t i = 0; i < records; ++i)
            bitmaps += EmptyBitmapRecord(4000, 4000);
        const std::string emf = EmfOf(bitmaps, records);
        TWriterTestData data(Style.get());
        data.AddItem("", std::make_unique<TRVGraphicItemInfo>(
                             &data, RVReadGraphic(reinterpret_cast<const uint8_t*>(emf.data()), emf.size()),
                             vaBaseline));
        const std::string rtf = SaveRtfString(data);
        EXPECT_NE(rtf.find("{\\pict\\wmetafile8"), std::string::npos);
        EXPECT_LT(rtf.size(), 4096u) << records << " records of " << emf.size() << " bytes";
    }
}

// An enhanced metafile asked for as a Windows one stays enhanced where its
// records keep a bitmap packed (compressed, or of fewer bits a pixel than
// the Windows one's rows): what is written keeps to the bytes the picture
// came in, not to its pixels, and reads back with what follows it.
TEST_F(RVRtfWriterTest, AMetafileOfPackedBitmapsStaysEnhancedAtAboutItsOwnSize) {
    using namespace picture_samples;
    const std::string png = OneBitPng(4096, 4096, 4096 * 4096 / 1024);
    // 256 x 256 pixels: one bit a pixel, and rows of 24 bits.
    const std::string oneBit(32 * 256, '\x0F'), wide(3 * 256 * 256, '\x40');
    struct TCase {
        const char* What;
        std::string Emf;
        // Whether the picture is expected to stay enhanced, both in the words of the file and when
        // it is read back.
        bool Enhanced;
    };
    const TCase cases[] = {
        {"a PNG of 4096 x 4096 pixels", EmfOf(PngBitmapRecord(png, 4096, 4096), 1), true},
        {"rows of one bit", EmfOf(DibBitmapRecord(256, 256, 1, oneBit, {0, 0xFFFFFF}), 1), true},
        {"rows of 24 bits", EmfOf(DibBitmapRecord(256, 256, 24, wide), 1), false},
        {"no bitmap", HalfRedEmf(), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TWriterTestData data(Style.get());
        data.AddItem("",
                     std::make_unique<TRVGraphicItemInfo>(
                         &data, RVReadGraphic(reinterpret_cast<const uint8_t*>(c.Emf.data()), c.Emf.size()),
                         vaBaseline));
        // Shows that the reader finds the end of the picture's data: if it took too much or too
        // little, this text would not come back as the second item.
        data.AddTextItem("after", 0, -1);
        const std::string rtf = SaveRtfString(data);
        EXPECT_NE(rtf.find(c.Enhanced ? "{\\pict\\emfblip\\picw2540\\pich1270 " : "{\\pict\\wmetafile8"),
                  std::string::npos);
        // Its bytes in hexadecimal, and the document's words.
        EXPECT_LT(rtf.size(), 2 * c.Emf.size() + 2048);
        TRVRTFReadResult read = ReadRtfDocument(rtf);
        ASSERT_EQ(read.Code, rtf_ec_OK);
        ASSERT_EQ(read.Document->ItemCount(), 2);
        auto& picture =
            dynamic_cast<TRVMetafileImage&>(*read.Document->CheckItemClass<TRVGraphicItemInfo>(0).Image);
        EXPECT_EQ(picture.Enhanced(), c.Enhanced);
        EXPECT_NEAR(picture.MMWidth(), 2540, 2);
        EXPECT_EQ(read.Document->GetItemTextAnsi(1), "after");
    }
}

// Copies of a report share their chart's pixels: a save compresses them
// once, and a bitmap of its own pixels (one copy changed) on its own.
TEST_F(RVRtfWriterTest, PixelsSharedByPicturesAreCompressedToPngOncePerSave) {
    // Pictures that share pixels must be recognised by the writer as the same ones, though each
    // item has a graphic object of its own.
    TRVBitmapImage chart(5, 4);
    chart.SetPixel(1, 1, clBlue);
    auto changed = std::make_unique<TRVBitmapImage>();
    changed->Assign(&chart);
    // Assign lets the copy share the chart's pixels, and this first change has to give it pixels
    // of its own. The chart must stay blue, which is checked in the three clones at the end.
    changed->SetPixel(1, 1, clRed);
    for (int i = 0; i < 3; ++i)
        Data.AddItem("", std::make_unique<TRVGraphicItemInfo>(&Data, chart.Clone(), vaBaseline));
    Data.AddItem("", std::make_unique<TRVGraphicItemInfo>(&Data, std::move(changed), vaBaseline));
    Data.RTFOptions = RVDefaultRTFOptions | rvrtfPNGInsteadOfBitmap;
    // Saved twice, because what was compressed is kept for one save only: the second has to
    // compress two bitmaps again, not none.
    for (int save = 0; save < 2; ++save) {
        // The counter runs on through the whole process, so the difference counts. The document is
        // also read back between the two readings, which must not compress anything.
        const uint64_t before = TRVPngImage::Compressions();
        TRVRTFReadResult read = ReadRtfDocument(SaveRtfString(Data));
        EXPECT_EQ(TRVPngImage::Compressions() - before, 2u) << "save " << save;
        ASSERT_EQ(read.Code, rtf_ec_OK);
        ASSERT_EQ(read.Document->ItemCount(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(read.Document->CheckItemClass<TRVGraphicItemInfo>(i).Image->ToBitmap()->Pixel(1, 1),
                      i < 3 ? clBlue : clRed)
                << i;
    }
}

TEST_F(RVRtfWriterTest, JpegPicturesAreWrittenAsTheyAre) {
    TRVBitmapImage pixels(8, 8);
    auto jpeg = std::make_unique<TRVJpegImage>();
    jpeg->CompressFrom(pixels, 90);
    // Built from the bytes the picture holds, so the test fails if the writer compresses the
    // picture a second time, which would lose quality with every save.
    std::string hex;
    for (uint8_t b : jpeg->Data())
        hex += IntToHex(b, 2);
    Data.AddItem("", std::make_unique<TRVGraphicItemInfo>(&Data, std::move(jpeg), vaBaseline));
    EXPECT_NE(SaveRtfString(Data).find("{\\pict\\jpegblip\\picw8\\pich8 " + hex + "}"), std::string::npos);
    // Without the option a picture that is no bitmap goes as a drawing of
    // it: a Windows metafile of its size.
    Data.RTFOptions = rvrtfSavePicturesBinary;
    // 8 pixels at 15 twips are the 120 of \picwgoal. With the binary option the data goes behind
    // \bin as raw bytes instead of digits.
    EXPECT_NE(SaveRtfString(Data).find("{\\pict\\wmetafile1\\picw8\\pich8\\picwgoal120\\pichgoal120 {\\bin"),
              std::string::npos);
    TRVRTFReadResult read = ReadRtfDocument(SaveRtfString(Data));
    ASSERT_EQ(read.Code, rtf_ec_OK);
    auto& drawing = read.Document->CheckItemClass<TRVGraphicItemInfo>(0);
    EXPECT_EQ(drawing.Image->GraphicClassName(), "TMetafile");
    EXPECT_EQ(drawing.GetImageWidth(nullptr), 8);
    // Asked for bitmaps, its pixels, whatever else is asked.
    for (TRVRTFOptions also : {TRVRTFOptions(0), TRVRTFOptions(rvrtfSaveEMFDefault)}) {
        Data.RTFOptions = rvrtfSavePicturesBinary | rvrtfSaveBitmapDefault | also;
        // \bin names the number of bytes that follow: a header of 40 and 8 rows of 8 * 3 = 24
        // bytes, 232 together. A wrong count would make a reader take text for picture, or picture
        // for text.
        EXPECT_NE(SaveRtfString(Data).find(
                      "{\\pict\\dibitmap0\\wbmwidthbytes24\\picw8\\pich8\\picwgoal120\\pichgoal120 "
                      "{\\bin" +
                      std::to_string(40 + 24 * 8) + " "),
                  std::string::npos);
    }
    // Asked for enhanced metafiles, a drawing of it as one, sized in 0.01 mm,
    // that reads back and draws the picture.
    Data.RTFOptions = rvrtfSavePicturesBinary | rvrtfSaveEMFDefault;
    const std::string enhanced = SaveRtfString(Data);
    // 8 pixels at 96 dpi are 8 * 2540 / 96 = 211.67 hundredths of a millimetre, rounded to 212.
    EXPECT_NE(enhanced.find("{\\pict\\emfblip\\picw212\\pich212 {\\bin"), std::string::npos)
        << enhanced.substr(0, 400);
    TRVRTFReadResult again = ReadRtfDocument(enhanced);
    ASSERT_EQ(again.Code, rtf_ec_OK);
    auto& metafile =
        dynamic_cast<TRVMetafileImage&>(*again.Document->CheckItemClass<TRVGraphicItemInfo>(0).Image);
    EXPECT_TRUE(metafile.Enhanced());
    EXPECT_NEAR(metafile.MMWidth(), 212, 1);
    const std::unique_ptr<TRVBitmapImage> shown = metafile.ToBitmap(),
                                          original =
                                              Data.CheckItemClass<TRVGraphicItemInfo>(0).Image->ToBitmap();
    // Checked before the pixels, since a picture of another size would have other pixels at the
    // same place.
    ASSERT_EQ(shown->Width(), 8);
    EXPECT_EQ(shown->Pixel(4, 4), original->Pixel(4, 4));
}

TEST_F(RVRtfWriterTest, DocumentParametersAreThePageWords) {
    Data.RTFOptions |= rvrtfSaveDocParameters;
    Data.AddTextItem("a", 0, 0);
    const std::string defaults = "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440";
    // The document has no parameters of its own yet, and the page words still come, with an A4
    // page. The view words do not, as there is no view to keep.
    EXPECT_NE(SaveRtfString(Data).find("\\deflangfe1049" + defaults + "\r\n{\\fonttbl"), std::string::npos);
    // With true the parameters are made if the document has none. Their values equal the defaults
    // above, so the page words stay the same and the zoom words are all that is added.
    Data.GetDocParameters(true);
    EXPECT_NE(
        SaveRtfString(Data).find("\\deflangfe1049" + defaults + "\\viewscale100\\viewzk0\r\n{\\fonttbl"),
        std::string::npos);
    TRVDocParameters& params = *Data.GetDocParameters(false);
    params.Orientation = poLandscape;
    params.Units = rvuMillimeters;
    // Millimetres become twips at 1440 to 25.4: 297 gives 16838, 210 gives 11906, a margin of 20
    // gives 1134 and the header's 10 gives 567.
    params.PageWidth = 297;
    params.PageHeight = 210;
    params.LeftMargin = params.RightMargin = params.TopMargin = params.BottomMargin = 20;
    params.HeaderY = 10;
    params.ZoomPercent = 75;
    params.ZoomMode = rvzmPageWidth;
    params.MirrorMargins = true;
    EXPECT_NE(
        SaveRtfString(Data).find("\\landscape\\paperw16838\\paperh11906\\margl1134\\margr1134\\margt1134"
                                 "\\margb1134\\headery567\\viewscale75\\viewzk2\\margmirror\r\n"),
        std::string::npos);
}

// The paper lies as the orientation says, however its sizes were given,
// and the text's width is what the margins leave of it.
TEST_F(RVRtfWriterTest, ThePageWordsGiveThePaperAsItLies) {
    struct TCase {
        const char* Name;
        TPrinterOrientation Orientation;
        // Landscape turns the sizes if they were given upright: 210 x 297 and 297 x 210 both write
        // a paper of 16838 by 11906.
        double Width, Height, Margin; // millimetres
        const char* Words;
        // In twips, the paper's width as it lies less both margins: 11906 - 2 * 1134 = 9638. With
        // margins of 110 millimetres it would be 11906 - 2 * 6236 = -566, and the answer is then
        // 0, never a negative width.
        int TextWidth;
    };
    const TCase cases[] = {
        {"A4", poPortrait, 210, 297, 20, "\\paperw11906\\paperh16838\\margl1134\\margr1134", 9638},
        {"landscape given across", poLandscape, 297, 210, 20,
         "\\landscape\\paperw16838\\paperh11906\\margl1134\\margr1134", 14570},
        {"landscape given upright", poLandscape, 210, 297, 20,
         "\\landscape\\paperw16838\\paperh11906\\margl1134\\margr1134", 14570},
        {"margins wider than the paper", poPortrait, 210, 297, 110,
         "\\paperw11906\\paperh16838\\margl6236\\margr6236", 0},
    };
    Data.RTFOptions |= rvrtfSaveDocParameters;
    Data.AddTextItem("a", 0, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The same parameters serve all the cases, so each one sets whatever its words depend on.
        // The margins above and below are left alone, which is why the words looked for end at
        // \margr.
        TRVDocParameters& params = *Data.GetDocParameters(true);
        params.Units = rvuMillimeters;
        params.Orientation = c.Orientation;
        params.PageWidth = c.Width;
        params.PageHeight = c.Height;
        params.LeftMargin = params.RightMargin = c.Margin;
        EXPECT_NE(SaveRtfString(Data).find(std::string("\\deflangfe1049") + c.Words), std::string::npos)
            << SaveRtfString(Data).substr(0, 200);
        EXPECT_EQ(params.GetTextWidthTwips(), c.TextWidth);
    }
    // The A4 the writer gives a document without parameters.
    EXPECT_EQ(TRVDocParameters().GetTextWidthTwips(), 11906 - 2 * 1800);
}

// Here the braces and the backslash are escaped and so kept, while a style's name has its braces
// replaced: readers look a font up by its exact name.
TEST_F(RVRtfWriterTest, FontNamesAreEscapedInTheFontTable) {
    Style->TextStyles()[0]->FontName = "Odd {Font}\\";
    Data.AddTextItem("a", 0, 0);
    EXPECT_NE(SaveRtfString(Data).find("{\\fonttbl{\\f0\\fnil Odd \\{Font\\}\\\\;}}"), std::string::npos);
}

// ---------------------------------------------------------------- failures and files

// A stream that takes only so many bytes.
class TShortStream : public TRVMemoryStream {
public:
    // How many bytes the stream still takes. A test that wants the class but not the shortage sets
    // it high.
    int64_t Room = 100;
    int64_t Write(const void* Buffer, int64_t Count) override {
        // Takes what fits and returns that count instead of throwing, as a full disk does. The
        // caller has to compare the count with what it asked for; from then on each write takes
        // nothing.
        Count = std::min(Count, Room);
        Room -= Count;
        return TRVMemoryStream::Write(Buffer, Count);
    }
};

TEST_F(RVRtfWriterTest, AFailingStreamGivesFalse) {
    Data.AddTextItem("abc", 0, 0);
    TShortStream stream;
    // The error must come back as false and not as an exception. The bytes written before it stay
    // in the stream, 100 here, so the caller has to throw them away.
    EXPECT_FALSE(Data.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    EXPECT_EQ(stream.Size(), 100);
}

// Picture data goes into a plain memory stream in place and into any other
// stream a block at a time, sixteen bytes at a time where it can: every
// length around those steps, every byte value, and a stream with data of
// its own give the same digits through either way.
TEST(RVRtfPictureDataTest, EveryStreamGetsTheSameDigits) {
    // 37 is odd, so multiplying by it runs through all 256 byte values before one repeats, and the
    // 300 bytes cover each digit pair.
    std::vector<uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 37 + 11); // every value within 256 bytes
    // 16 and 32 are whole steps, and the lengths beside them leave a rest of one byte or of
    // fifteen. 0 must write nothing and leave the stream's own bytes alone.
    for (std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 300}) {
        std::string hex;
        for (std::size_t i = 0; i < length; ++i)
            hex += IntToHex(bytes[i], 2);
        struct TCase {
            const char* Name;
            std::string Before; // the stream's bytes before the picture
            int64_t Position;
            std::string After;
        };
        // What is left of "xyz" when the digits are written over it from position 1: all of it for
        // no bytes, "z" for one byte, which is two digits, and nothing from two bytes on.
        const std::string tail = hex.size() < 3 ? std::string("xyz").substr(hex.size()) : "";
        const TCase cases[] = {
            {"empty", "", 0, hex},
            {"appended", "ab", 2, "ab" + hex},
            {"over its own data", "wxyz", 1, "w" + hex + tail},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(length) + " bytes");
            TRVMemoryStream plain;
            TShortStream derived;
            // Large enough never to run short, so that this stream differs from the plain one just
            // in its type and has to give the same result by the other way.
            derived.Room = 1 << 20;
            for (TRVMemoryStream* stream : {&plain, static_cast<TRVMemoryStream*>(&derived)}) {
                stream->WriteBuffer(c.Before.data(), int64_t(c.Before.size()));
                stream->SetPosition(c.Position);
                WriteRtfPictureData(*stream, bytes.data(), length, false);
                EXPECT_EQ(
                    std::string(reinterpret_cast<const char*>(stream->Memory()), std::size_t(stream->Size())),
                    c.After);
                // The position ends behind the digits and not at the end of the stream; the two
                // differ when the stream had longer data of its own.
                EXPECT_EQ(stream->Position(), c.Position + int64_t(hex.size()));
            }
        }
    }
    // A derived stream's own Write is obeyed: it takes what it has room for.
    TShortStream cramped;
    // 300 bytes need 600 digits and there is room for 100. Unlike the save of a document, this
    // function throws on a short write, after the first 100 digits are in.
    EXPECT_THROW(WriteRtfPictureData(cramped, bytes.data(), bytes.size(), false), EWriteError);
    EXPECT_EQ(cramped.Size(), 100);
}

// An item whose writer fails.
class TFailingItem : public TRVRectItemInfo {
public:
    using TRVRectItemInfo::TRVRectItemInfo;
    TRVItemClass ClassType() const override { return TRVItemClass::Of<TFailingItem>(); }
    void SaveRTF(TStream&, const AnsiString&, TCustomRVData*, int, const AnsiString&, int,
                 TRVRTFTables&) override {
        // Stands for any error raised in the middle of the body, when the header and earlier items
        // are already written.
        throw EWriteError("item failed");
    }
};

TEST_F(RVRtfWriterTest, AFileIsReplacedOnlyByACompleteSave) {
    TTempFolder folder;
    std::string name = folder.Path() + "report.rtf";
    std::ofstream(name) << "old";
    Data.AddTextItem("abc", 0, 0);
    ASSERT_TRUE(Data.SaveRtfFile(name, false, clWindow));
    EXPECT_EQ(ReadFileBytes(name), SaveRtfString(Data));

    // A failing item leaves the previous file, and nothing beside it.
    std::ofstream(name) << "old";
    auto bad = std::make_unique<TFailingItem>(&Data);
    // A negative style marks an item that is not text, so the writer leaves the writing to the
    // item's own SaveRTF.
    bad->StyleNo = -300;
    Data.AddItem("", std::move(bad));
    // "abc" is already written when the item fails. The save must catch the exception and answer
    // false, with the half-written part file removed.
    EXPECT_FALSE(Data.SaveRtfFile(name, false, clWindow));
    EXPECT_EQ(ReadFileBytes(name), "old");
    // Counts the entries of the folder: the report itself and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    EXPECT_FALSE(Data.SaveRtfFile(folder.Path() + "missing/report.rtf", false, clWindow));
}

// A save of the report in a process of its own, stopped midway with its
// first bytes in its part file, then killed or let finish.
class TSaveInAnotherProcess {
public:
    // Uses two pipes: the child sends a byte through one when its part file holds data, then waits
    // on the other for leave to go on. The constructor returns after that first byte, so the test
    // never has to guess how far the save has come.
    TSaveInAnotherProcess(const std::string& FileName, const std::string& Bytes) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            // Nothing may escape from the child into the test code it was forked from, or a second
            // copy of the test run would go on. For the same reason it leaves by _exit, which runs
            // neither destructors nor exit handlers.
            try {
                TRVSaveFileStream file(FileName);
                // Past the stream's buffer, so the part file holds them.
                file.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
                char byte = 1;
                // Blocks here until Finish writes its byte or a signal ends the process. Exit code
                // 2 means the talk through the pipes failed, 1 a save that threw and 0 a committed
                // file.
                if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(2);
                file.Commit();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        // The parent has closed its copies of the child's ends. That matters for the read below:
        // if the child dies early, the pipe has no writer left and the read ends with 0 instead of
        // waiting for ever.
        FGo = go[1];
        char byte = 0;
        FStarted = FPid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    // Ends a child that is still waiting, as when an assertion leaves the test early, so that no
    // process outlives the test. After Kill or Finish there is none, and just the pipe is closed.
    ~TSaveInAnotherProcess() {
        if (FPid > 0) Kill();
        if (FGo >= 0) ::close(FGo);
    }
    bool Started() const { return FStarted; }
    // SIGKILL cannot be caught, so the child has no chance to remove its part file, which is the
    // state the test wants. Needs a running child: kill with -1 would signal every process the
    // user may signal, so FPid must be positive here.
    void Kill() {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
        // The process has been waited for, and its number may be given to another one, so the
        // destructor must not signal it again.
        FPid = -1;
    }
    // Goes on to the end of the save; true when it saved.
    bool Finish() {
        const char byte = 1;
        int status = -1;
        // If the child is already gone, the byte cannot arrive; the result then is false, whatever
        // its exit code was.
        const bool told = ::write(FGo, &byte, 1) == 1;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
        return told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    // Positive only while there is a child still to be waited for.
    pid_t FPid = -1;
    int FGo = -1;
    bool FStarted = false;
};

// A save killed midway leaves its hidden part file only until the next save
// of the same file, which removes it; a save of that file still under way
// in another process keeps its own, and so do other files beside it, also
// those of a part file's shape of name that no save made.
TEST_F(RVRtfWriterTest, TheNextSaveRemovesWhatASaveKilledMidwayLeft) {
    TTempFolder folder;
    // A part file is known by a mark kept in an extended attribute, not by its name alone. Where
    // the file system keeps none, the next save has nothing to go by, so the test cannot run.
    if (!TakesUserAttributes(folder.Path()))
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    const std::string name = folder.Path() + "report.rtf";
    // Long enough to pass the stream's buffer, and of different letters, so that the file left
    // over can be told by its contents.
    const std::string killedBytes(100000, 'k'), runningBytes(100000, 'r');
    // Names close to a part file's: that of another report, ones without the dot in front or with
    // a shorter ending, and two that fit exactly, with six characters behind the dot. These last
    // two are saved only by lacking the mark.
    const std::vector<std::string> others = {".notes.rtf.a1B2c3", "report.rtf.bak", ".report.rtf.bak",
                                             ".report.rtf.backup", ".report.rtf.a1b2c3"};
    for (const std::string& other : others)
        std::ofstream(folder.Path() + other) << "the user's";
    // Part files end in six characters that change from save to save, so they are found by prefix
    // and length, with the user's files of the same shape left out.
    auto partFiles = [&] {
        std::vector<std::string> parts;
        for (const std::string& file : FileNamesIn(folder.Path()))
            if (file.rfind(".report.rtf.", 0) == 0 && file.size() == std::strlen(".report.rtf.XXXXXX") &&
                std::find(others.begin(), others.end(), file) == others.end())
                parts.push_back(file);
        return parts;
    };
    // Started before the other and kept waiting through the whole test, so the save in between
    // meets one part file in use and one abandoned.
    TSaveInAnotherProcess running(name, runningBytes);
    ASSERT_TRUE(running.Started());
    {
        TSaveInAnotherProcess killed(name, killedBytes);
        ASSERT_TRUE(killed.Started());
        killed.Kill();
    }
    ASSERT_EQ(partFiles().size(), 2u) << "the killed save left its part file";

    Data.AddTextItem("abc", 0, 0);
    ASSERT_TRUE(Data.SaveRtfFile(name, false, clWindow));
    EXPECT_EQ(ReadFileBytes(name), SaveRtfString(Data));
    // The mark has to come off when the part file takes the report's name; otherwise a later save
    // could remove the user's copy of the report as a leftover.
    EXPECT_FALSE(CarriesPartFileMark(name)) << "a copy of it would pass for a part file";
    ASSERT_EQ(partFiles().size(), 1u) << "the killed save's part file is gone, the running one's kept";
    EXPECT_EQ(ReadFileBytes(folder.Path() + partFiles()[0]), runningBytes);
    for (const std::string& other : others)
        EXPECT_EQ(ReadFileBytes(folder.Path() + other), "the user's") << other;

    // The other save ends as it began, over this one.
    ASSERT_TRUE(running.Finish());
    // The save that commits last wins, whole: its part file was untouched by the one in between
    // and replaces that one's result.
    EXPECT_EQ(ReadFileBytes(name), runningBytes);
    EXPECT_TRUE(partFiles().empty());
}

// A save of a report named in Russian killed at any system call it makes
// leaves the report as it was or whole, and nothing the next save keeps:
// its part file goes with the next save, and the saved report stays under
// whatever name the user keeps it.
TEST_F(RVRtfWriterTest, ASaveKilledAtAnySystemCallLeavesNothingTheNextSaveKeeps) {
    TTempFolder folder;
    if (!TakesUserAttributes(folder.Path()))
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    // The program takes names in its own code page and the system in another encoding, so the test
    // keeps both forms of the one name, and the folder's path is converted too.
    const AnsiString name = Utf8ToAnsi(folder.Path()) + "Отчёт.rtf"_cp;
    const std::string target = SystemFileName(name);
    // Clears and refills the one document, as it runs again and again. The flag tells the save to
    // be killed from the one that follows it, and the different texts show whose file is found.
    const auto save = [&](bool Next) {
        Data.Clear();
        Data.AddTextItem(Next ? "next" : "saved", 0, 0);
        return Data.SaveRtfFile(name, false, clWindow);
    };
    // The two whole files are worked out beforehand from the same texts that the function above
    // saves; a report found after a kill can then be compared byte for byte.
    Data.AddTextItem("saved", 0, 0);
    const std::string saved = SaveRtfString(Data);
    Data.Clear();
    Data.AddTextItem("next", 0, 0);
    const std::string next = SaveRtfString(Data);
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "over the old report" : "a new report");
        // The third argument is a user's file whose name has a part file's shape, six letters
        // behind the last dot. The first function puts the old report in place when there is to be
        // one.
        const TKilledSaves killed = CheckSavesKilledAtEveryCall(
            folder.Path(), target, folder.Path() + SystemFileName(".Отчёт.rtf.backup"_cp),
            [&] {
                if (old) std::ofstream(target) << "old";
            },
            save, saved, next);
        if (!killed.Traced) GTEST_SKIP() << "no process may trace its child here";
        EXPECT_EQ(killed.Problem, "");
        // Guards against a test that passes without testing: fewer kills would mean that the save
        // was hardly followed at all.
        EXPECT_GE(killed.Kills, 20);
        EXPECT_GT(killed.Marked, 0) << "a kill between the rename and the mark's removal";
    }
}

// A saved report may be read by those the user's umask lets read it, so that
// under umask 077 it stays the user's alone; a file it replaces keeps its
// mode.
TEST_F(RVRtfWriterTest, ASavedFileTakesTheUmaskOrKeepsTheModeOfTheFileItReplaces) {
    TTempFolder folder;
    const std::string name = folder.Path() + "report.rtf";
    Data.AddTextItem("abc", 0, 0);
    // ASSERT_TRUE returns without a value, so it needs a function that returns nothing. A failure
    // leaves just this one, and the helper goes on.
    ExpectWritesFollowTheUmask(name, "old", [&] { ASSERT_TRUE(Data.SaveRtfFile(name, false, clWindow)); });
}

} // namespace
