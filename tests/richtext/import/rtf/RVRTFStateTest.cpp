// The control-word table, what property words do to the reader's state,
// the tables of the document header, and the state shared between groups
// until one changes it.
#include "RVRTFTestSupport.h"
#include "richtext/import/rtf/RVRTFKeywords.h"

namespace {

// The reader's state when the first text of Body is emitted.
struct TSeen {
    // These five are copies taken while the reader stands at the text, so they outlast the groups
    // and the reader they came from.
    TRVRTFCharProperties Char;
    TRVRTFParaProperties Para;
    TRVRTFDocProperties Doc;
    // Stays empty when the reader's state has no row at the text, so a test asserts it before
    // looking inside.
    std::optional<TRVRTFRowProperties> Row;
    std::vector<TColor> Colors;
    std::vector<TRVRTFFont> Fonts;
    int32_t HeaderY = 0;
};

// Parses one small document and returns a snapshot of the reader. The closing " x" does two jobs:
// the space ends the last control word of Body, and the x is the text that sets off the snapshot.
// Body must hold no text of its own, or the snapshot is taken there, before the words that follow
// it. If no text comes, the result is a default TSeen and the check on done names the Body.
TSeen SeenAtText(const std::string& Header, const std::string& Body) {
    TSeen seen;
    bool done = false;
    TRVRTFReader reader(nullptr);
    reader.OnNewText = [&](TRVRTFReader* R, const AnsiString&, TRVRTFPosition) {
        // The handler runs for later text too; without this the last text would overwrite what the
        // first one saw.
        if (done) return;
        done = true;
        seen.Char = R->State().Char();
        // The finalised paragraph is taken rather than the raw one in the state, so shading is
        // already worked into the background colour.
        seen.Para = R->FinalisedPara();
        seen.Doc = R->State().Doc();
        if (R->State().Row()) seen.Row = *R->State().Row();
        seen.Colors = R->ColorList();
        for (int i = 0; i < R->FontList().Count(); ++i)
            seen.Fonts.push_back(R->FontList().Items(i));
        seen.HeaderY = R->HeaderY();
    };
    auto stream = StreamOf("{\\rtf1" + Header + Body + " x}");
    // Neither check stops the test, so the caller's own checks still run, on whatever was seen.
    EXPECT_EQ(reader.ParseRtfStream(*stream), rtf_ec_OK) << Body;
    EXPECT_TRUE(done) << Body;
    return seen;
}

// Entry 0 is empty and stands for the automatic colour, entry 1 is red and entry 2 blue. TColor
// keeps red in its lowest byte, so the tests expect 0x0000FF for entry 1 and 0xFF0000 for entry 2.
const char* Colors3 = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

TEST(RVRTFKeywordsTest, TheTableIsSortedAndEveryWordIsFound) {
    // Equal neighbours pass, so the order is not strict: a word could stand in the table twice.
    for (int i = 1; i < RVRTFKeywordCount; ++i)
        EXPECT_LE(RtfKeywordRecord(i - 1).Keyword, RtfKeywordRecord(i).Keyword);
    for (int i = 0; i < RVRTFKeywordCount; ++i) {
        const TRVRTFsymbol& r = RtfKeywordRecord(i);
        int found = FindRtfKeyword(r.Keyword);
        ASSERT_GE(found, 0) << r.Keyword;
        // Compares the words and not the positions, since with a repeated word the search may land
        // on the other record.
        EXPECT_EQ(RtfKeywordRecord(found).Keyword, r.Keyword);
    }
    EXPECT_EQ(FindRtfKeyword("B"), -1) << "keywords are case-sensitive";
    EXPECT_EQ(FindRtfKeyword("zzzz"), -1);
    EXPECT_EQ(FindRtfKeyword(""), -1);
    EXPECT_EQ(RtfKeywordRecord(FindRtfKeyword("pard")).Index, ipropParaReset);
}

// Sizes come in half points and halves go to the even number: \fs23 is 11.5 and gives 12, \fs21 is
// 10.5 and gives 10. A bare \fs gives 12 and a negative one 0. \cf5 lies past the three colours,
// so the colour \cf1 set stays. \highlight3 gives a colour although the table has no entry 3:
// highlight numbers do not index the document's colours.
TEST(RVRTFStateTest, CharacterWords) {
    struct TCase {
        const char* Body;
        std::function<void(const TRVRTFCharProperties&)> Check;
    } cases[] = {
        {"\\fs23", [](auto& C) { EXPECT_EQ(C.Size, 12); }},
        {"\\fs21", [](auto& C) { EXPECT_EQ(C.Size, 10); }},
        {"\\fs", [](auto& C) { EXPECT_EQ(C.Size, 12); }},
        {"\\fs-8", [](auto& C) { EXPECT_EQ(C.Size, 0); }},
        {"\\ul\\ulnone7", [](auto& C) { EXPECT_FALSE(C.Style & fsUnderline); }},
        {"\\uldb\\uld0",
         [](auto& C) {
             EXPECT_FALSE(C.Style & fsUnderline);
             EXPECT_EQ(C.UnderlineType, rvutDouble);
         }},
        {"\\ulwave99", [](auto& C) { EXPECT_EQ(C.UnderlineType, rvutNormal); }},
        {"\\cf1\\cf5", [](auto& C) { EXPECT_EQ(C.Color, TColor(0x0000FF)); }},
        {"\\cf0", [](auto& C) { EXPECT_EQ(C.Color, RVRTFAutoColor); }},
        {"\\chcbpat0", [](auto& C) { EXPECT_EQ(C.BackColor, clNone); }},
        {"\\chcbpat2", [](auto& C) { EXPECT_EQ(C.BackColor, TColor(0xFF0000)); }},
        {"\\highlight3", [](auto& C) { EXPECT_EQ(C.BackColor, TColor(0xFFFF00)); }},
        {"\\highlight2\\highlight0", [](auto& C) { EXPECT_EQ(C.BackColor, clNone); }},
        {"\\b\\i\\strike\\caps\\super\\up4",
         [](auto& C) {
             EXPECT_EQ(C.Style, TFontStyles(fsBold | fsItalic | fsStrikeOut));
             EXPECT_EQ(C.StyleEx, rvfsAllCaps);
             EXPECT_EQ(C.SubSuperScript, rvsssSuperScript);
             EXPECT_EQ(C.VShift, 4);
         }},
        {"\\b\\plain", [](auto& C) { EXPECT_EQ(C.Style, 0u); }},
        {"\\dn", [](auto& C) { EXPECT_EQ(C.VShift, -6); }},
        {"\\f1", [](auto& C) { EXPECT_EQ(C.FontIndex, 1); }},
        {"\\f9", [](auto& C) { EXPECT_EQ(C.FontIndex, 0) << "an unknown font is the default one"; }},
        {"\\charscalex50\\expndtw-20",
         [](auto& C) {
             EXPECT_EQ(C.CharScale, 50);
             EXPECT_EQ(C.CharSpacing, -20);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        // The font table defines 0 and 1 only, which is what makes \f1 a known font and \f9 an
        // unknown one.
        c.Check(SeenAtText(std::string("{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}") + Colors3, c.Body).Char);
    }
}

TEST(RVRTFStateTest, ParagraphWords) {
    struct TCase {
        const char* Body;
        std::function<void(const TRVRTFParaProperties&)> Check;
    } cases[] = {
        {"\\brdrt\\brdrs\\brdrdb",
         [](auto& P) {
             // Border is absent until a border word makes it, so it is asserted before use.
             ASSERT_TRUE(P.Border);
             // The first line type wins: \brdrdb after \brdrs leaves type 1. The width of 10 is
             // what a side has when no \brdrw is given.
             EXPECT_EQ(P.Border->Sides[rtf_side_Top].Type, 1);
             EXPECT_EQ(P.Border->Sides[rtf_side_Top].Width, 10);
         }},
        {"\\brdrb\\brdrs\\brdrw15\\brsp40\\brdrcf1",
         [](auto& P) {
             ASSERT_TRUE(P.Border);
             const TRVRTFBorderSide& s = P.Border->Sides[rtf_side_Bottom];
             EXPECT_EQ(s.Width, 15);
             EXPECT_EQ(s.Space, 40);
             EXPECT_EQ(s.Color, TColor(0x0000FF));
         }},
        {"\\tqr\\tldot\\tx1440\\tx2880",
         [](auto& P) {
             ASSERT_EQ(P.Tabs.size(), 2u);
             EXPECT_EQ(P.Tabs[0].Position, 1440);
             // \tqr and \tldot apply to the next \tx alone and are then used up, so the second tab
             // is back to alignment 0 and leader 0.
             EXPECT_EQ(P.Tabs[0].Align, 1);
             EXPECT_EQ(P.Tabs[0].Leader, 1);
             EXPECT_EQ(P.Tabs[1].Position, 2880);
             EXPECT_EQ(P.Tabs[1].Align, 0);
             EXPECT_EQ(P.Tabs[1].Leader, 0);
         }},
        {"\\fi-360\\li720\\jclisttab\\tx720\\tx2000",
         [](auto& P) {
             // The \tx720 goes to ListTabPosition and is kept out of Tabs, which leaves 2000 as
             // the only ordinary tab.
             EXPECT_EQ(P.ListTabPosition, 720);
             ASSERT_EQ(P.Tabs.size(), 1u);
             EXPECT_EQ(P.Tabs[0].Position, 2000);
         }},
        {"\\cbpat1\\shading5000\\cfpat2",
         [](auto& P) {
             // Shading counts hundredths of a percent. 5000 mixes half of blue over red, 255 / 2
             // cut to 127 or 0x7F in each, and Shading returns to 0 because it is now part of
             // Background. In the next case 2500 without colours is a quarter of black over white:
             // 255 * 0.75 is 191, or 0xBF.
             EXPECT_EQ(P.Shading, 0) << "finalised";
             EXPECT_EQ(P.Background, TColor(0x7F007F));
         }},
        {"\\shading2500", [](auto& P) { EXPECT_EQ(P.Background, TColor(0xBFBFBF)); }},
        {"\\qc\\sb120\\sa60\\keepn\\sl360\\slmult1",
         [](auto& P) {
             EXPECT_EQ(P.Alignment, rvaCenter);
             // Spacing stays in the file's own twips here; nothing is converted to pixels yet.
             EXPECT_EQ(P.SpaceBefore, 120);
             EXPECT_EQ(P.SpaceAfter, 60);
             EXPECT_TRUE(P.KeepWithNext);
             EXPECT_EQ(P.LineSpacing, 360);
         }},
        {"\\qc\\li100\\pard",
         [](auto& P) {
             EXPECT_EQ(P.Alignment, rvaLeft);
             EXPECT_EQ(P.LeftIndent, 0);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        c.Check(SeenAtText(Colors3, c.Body).Para);
    }
}

// Each side of a paragraph's border, left, top, right, bottom, as
// "type/width/space", "-" where it has no line.
std::string BorderSides(const TRVRTFParaProperties& Para) {
    std::string out;
    for (int side = 0; side < 4; ++side) {
        // The loop's numbers index Sides directly, so the printed order holds only while the
        // rtf_side_ constants run left, top, right, bottom from 0.
        const TRVRTFBorderSide* s = Para.Border ? &Para.Border->Sides[std::size_t(side)] : nullptr;
        out += side > 0 ? " " : "";
        // Type 0 means no line, and such a side prints "-" even if it has a width or a space.
        out += s && s->Type != 0
                   ? std::to_string(s->Type) + "/" + std::to_string(s->Width) + "/" + std::to_string(s->Space)
                   : "-";
    }
    return out;
}

// \box describes the four sides at once, as LibreOffice writes a paragraph
// bordered alike on all of them; a side's own word after it, or \box after
// sides, describes them afresh, as LibreOffice reads them.
TEST(RVRTFStateTest, BoxDescribesAllFourSides) {
    // A side's word clears that side before describing it. After \box with width 20,
    // \brdrb\brdrw60 gives the bottom a width but no type, hence "-", and \brdrl\brdrdash falls
    // back to width 10. The last case shows that a cell's border words leave the paragraph's
    // border alone.
    const struct {
        const char* Body;
        const char* Sides;
    } cases[] = {
        {"\\box\\brdrs\\brdrw20\\brdrcf1\\brsp57", "1/20/57 1/20/57 1/20/57 1/20/57"},
        {"\\brdrl\\brdrs\\brdrw20\\brsp57\\brdrt\\brdrs\\brdrw20\\brsp57\\brdrr\\brdrs\\brdrw20\\brsp57"
         "\\brdrb\\brdrs\\brdrw20\\brsp57",
         "1/20/57 1/20/57 1/20/57 1/20/57"},
        {"\\box\\brdrs\\brdrw20\\brsp57\\brdrb\\brdrdb\\brdrw40", "1/20/57 1/20/57 1/20/57 4/40/0"},
        {"\\box\\brdrs\\brdrw20\\brdrt\\brdrnone", "1/20/0 - 1/20/0 1/20/0"},
        {"\\box\\brdrs\\brdrw20\\brdrb\\brdrw60", "1/20/0 1/20/0 1/20/0 -"},
        {"\\box\\brdrs\\brdrw20\\brdrl\\brdrdash\\brdrr\\brdrs\\brdrw60", "6/10/0 1/20/0 1/60/0 1/20/0"},
        {"\\box\\brdrnone", "- - - -"},
        {"\\brdrt\\brdrs\\brdrw20\\box\\brdrdb\\brdrw40", "4/40/0 4/40/0 4/40/0 4/40/0"},
        {"\\brdrl\\brdrs\\brdrb\\brdrs\\box\\brdrnone", "- - - -"},
        {"\\box\\brdrs\\brdrdb", "1/10/0 1/10/0 1/10/0 1/10/0"},
        {"\\box\\brdrs\\pard", "- - - -"},
        {"\\box\\brdrs\\trowd\\clbrdrb\\brdrdb\\cellx1000", "1/10/0 1/10/0 1/10/0 1/10/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        const TSeen seen = SeenAtText(Colors3, c.Body);
        EXPECT_EQ(BorderSides(seen.Para), c.Sides);
    }
    // The space after \brdrcf1 only ends the control word and is no text, so the snapshot still
    // waits for the x.
    const TRVRTFParaProperties para =
        SeenAtText(Colors3, "\\box\\brdrs\\brdrcf1 \\brdrb\\brdrs\\brdrcf2").Para;
    ASSERT_TRUE(para.Border);
    for (int side : {rtf_side_Left, rtf_side_Top, rtf_side_Right})
        EXPECT_EQ(para.Border->Sides[std::size_t(side)].Color, TColor(0x0000FF)) << side;
    EXPECT_EQ(para.Border->Sides[rtf_side_Bottom].Color, TColor(0xFF0000));
}

TEST(RVRTFStateTest, RowAndDocumentWords) {
    TSeen seen = SeenAtText(Colors3, "\\trowd\\trrh-400\\trleft-100\\clvmgf\\clcbpat1\\cellx1000\\cellx2000");
    ASSERT_TRUE(seen.Row);
    // The sign of \trrh is dropped from Height, while a negative \trleft is kept as it is.
    EXPECT_EQ(seen.Row->Height, 400);
    EXPECT_EQ(seen.Row->Left, -100);
    // Each \cellx closes the cell described so far and opens the next, so the properties before
    // it, here \clvmgf and \clcbpat1, belong to the cell it ends.
    ASSERT_EQ(seen.Row->Cells.size(), 3u) << "two cells and the one being described";
    EXPECT_EQ(seen.Row->Cells[0].VMerge, 1);
    EXPECT_EQ(seen.Row->Cells[0].Color, TColor(0x0000FF));
    EXPECT_EQ(seen.Row->Cells[1].RightBoundary, 2000);
    seen = SeenAtText("", "\\paperh\\paperw5000\\landscape\\margl10");
    // \paperh without a number takes its default of 15840 twips, which is 11 inches.
    EXPECT_EQ(seen.Doc.PaperHeight, 15840);
    EXPECT_EQ(seen.Doc.PaperWidth, 5000);
    EXPECT_TRUE(seen.Doc.Landscape);
    EXPECT_EQ(seen.Doc.LeftMargin, 10);
    // The header distance is not restored at a group's end.
    EXPECT_EQ(SeenAtText("", "{\\headery100}").HeaderY, 100);
}

TEST(RVRTFStateTest, AccumulationsHaveLimits) {
    // Thirty tabs more than the limit, each at a position of its own, so the count cannot shrink
    // because of duplicates.
    std::string tabs;
    for (int i = 1; i <= RVRTFMaxTabs + 30; ++i)
        tabs += "\\tx" + std::to_string(i * 10);
    EXPECT_EQ(int(SeenAtText("", tabs).Para.Tabs.size()), RVRTFMaxTabs);
    std::string name(RVRTFMaxNameLength * 2, 'n');
    TSeen seen = SeenAtText("{\\fonttbl{\\f0 " + name + ";}}", "");
    ASSERT_EQ(seen.Fonts.size(), 1u);
    EXPECT_EQ(int(seen.Fonts[0].Name.size()), RVRTFMaxNameLength);
    // A long field instruction is cut, and what follows is still read.
    TReaderLog log =
        ReadEvents("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" +
                   std::string(RVRTFMaxFieldInstruction * 2, 'x') + "\"}{\\fldrslt link}} after}");
    EXPECT_EQ(log.Result, rtf_ec_OK);
    // The space after the closing brace is text, so it leads the second event.
    EXPECT_EQ(log.Events, (std::vector<std::string>{"p:link", "c: after"}));
}

TEST(RVRTFStateTest, HeaderTables) {
    TSeen seen =
        SeenAtText("{\\fonttbl{\\f0\\fcharset204 Arial Cyr;}{\\f1\\fcharset0 Times Cyr;}{\\f2\\fcharset300 "
                   "Other;}}{\\colortbl;\\red300\\green-5\\blue7;;}",
                   "");
    ASSERT_EQ(seen.Fonts.size(), 3u);
    EXPECT_EQ(seen.Fonts[0].Name, "Arial") << "the charset's ending goes";
    EXPECT_EQ(seen.Fonts[1].Name, "Times Cyr") << "another charset keeps it";
    // The ending "Cyr" is removed only where it agrees with the font's charset, 204 here and 0 in
    // this font.
    EXPECT_EQ(seen.Fonts[2].Charset, 77);
    ASSERT_GE(seen.Colors.size(), 3u);
    EXPECT_EQ(seen.Colors[0], RVRTFAutoColor);
    EXPECT_EQ(seen.Colors[1], RGB(255, 0, 7)) << "components are clamped to 0..255";
    // An entry without components is the automatic colour at any place in the table, not only at
    // index 0.
    EXPECT_EQ(seen.Colors[2], RVRTFAutoColor);
}

TEST(RVRTFStateTest, ListTables) {
    // The list tables are read from the reader itself once parsing is over, so this test keeps its
    // own reader instead of calling SeenAtText.
    TRVRTFReader reader(nullptr);
    auto stream =
        StreamOf("{\\rtf1{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc4{\\leveltext\\'02\\'00."
                 "tail;}{\\levelnumbers\\'01;}}{\\listname Mine;}}}{\\*\\listoverridetable{\\listoverride"
                 "\\listid7\\ls3{\\lfolevel\\listoverridestartat\\levelstartat5}}}\\ls3 x}");
    ASSERT_EQ(reader.ParseRtfStream(*stream), rtf_ec_OK);
    ASSERT_EQ(reader.ListTable().size(), 1u);
    const TRVRTFList97& list = reader.ListTable()[0];
    EXPECT_EQ(list.Id, 7);
    EXPECT_EQ(list.Name, "Mine;") << "the list name keeps its semicolon";
    ASSERT_EQ(list.Levels.size(), 1u);
    // The first byte, 2, counts the characters after it: the level placeholder \x00 and the full
    // stop. With the count itself that makes 3 bytes, and "tail;" is dropped. The length must be
    // passed explicitly, since the text holds a zero byte.
    EXPECT_EQ(list.Levels[0].LevelText, AnsiString("\x02\x00.", 3)) << "cut to its count";
    EXPECT_EQ(list.Levels[0].NumberType, 2);
    ASSERT_EQ(reader.ListOverrideTable().size(), 1u);
    const TRVRTFListOverride97& o = reader.ListOverrideTable()[0];
    // This is the position of the list in ListTable, found through \listid7, and not the id
    // itself.
    EXPECT_EQ(o.ListIndex, 0);
    EXPECT_EQ(o.Number, 3);
    ASSERT_EQ(o.Levels.size(), 1u);
    EXPECT_TRUE(o.Levels[0].StartOverride);
    EXPECT_EQ(o.Levels[0].Start, 5);
}

TEST(RVRTFStateTest, TablesBegunAgainInsideThemselves) {
    // A table of the header started again inside one of its entries
    // leaves the entry without its table.
    for (const char* rtf : {"{\\rtf1{\\*\\listtable{\\list{\\*\\listtable}{\\listlevel{\\leveltext x;}}}}x}",
                            "{\\rtf1{\\*\\listoverridetable{\\listoverride{\\*\\listoverridetable}{\\lfolevel"
                            "\\levelstartat2}}}x}",
                            "{\\rtf1{\\fonttbl{\\f0{\\fonttbl}\\fcharset204 a;}}x}",
                            "{\\rtf1{\\stylesheet{\\s1{\\stylesheet}\\sbasedon0 a;}}x}"}) {
        SCOPED_TRACE(rtf);
        TReaderLog log = ReadEvents(rtf);
        // Whether the document is accepted is left open; the test requires only that the reader
        // does not end in an assertion.
        EXPECT_NE(log.Result, rtf_ec_Assertion);
    }
}

TEST(RVRTFStateTest, GroupsShareStateUntilOneChangesIt) {
    TRVRTFReaderState outer;
    outer.EditChar().Size = 20;
    TRVRTFReaderState inner = outer;
    // Compares addresses, not values: the copy must point at the very same record until one side
    // edits it.
    EXPECT_EQ(&inner.Char(), &outer.Char()) << "a copy shares the record";
    // EditChar must give inner a record of its own before the write, or outer would change with
    // it.
    inner.EditChar().Size = 8;
    EXPECT_NE(&inner.Char(), &outer.Char());
    EXPECT_EQ(outer.Char().Size, 20);

    TRVRTFStateStack stack;
    for (int i = 0; i < 1000; ++i)
        stack.Push(outer);
    stack.Push(inner);
    EXPECT_EQ(stack.Depth(), 1001);
    ASSERT_NE(stack.Outer(1), nullptr);
    // Outer counts down from the innermost saved state, so Outer(1) is the one just below inner.
    EXPECT_EQ(stack.Outer(1)->Char().Size, 20);
    // With 1001 states saved, 1000 steps reach the outermost, and one more gives null rather than
    // running off the end.
    EXPECT_EQ(stack.Outer(1001), nullptr);
    EXPECT_EQ(stack.Pop().Char().Size, 8);
    // Changing the innermost of equal saved states changes it alone.
    stack.EditTop().EditChar().Size = 30;
    EXPECT_EQ(stack.Pop().Char().Size, 30);
    // Of the 1001 states two are popped, so 999 remain. They were equal to the edited one, and
    // would read 30 if the edit had reached a record they share.
    for (int i = 0; i < 999; ++i)
        EXPECT_EQ(stack.Pop().Char().Size, 20);
    EXPECT_TRUE(stack.Empty());
}

} // namespace
