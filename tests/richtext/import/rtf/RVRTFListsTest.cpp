// Lists and paragraph numbering from RTF: list styles made or found for
// the list table and for old-style numbering, markers and their numbers,
// and references to lists that are not there.
#include <fstream>

#include "RVRTFTestSupport.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

const std::string Fonts = "{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}";

std::string DecimalList(int Id, const std::string& Text = "\\'02\\'00.") {
    return "{\\list\\listid" + std::to_string(Id) + "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext" +
           Text +
           ";}{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01);}\\li1440}"
           "}";
}

std::string Overrides(std::initializer_list<std::pair<int, int>> IdAndNumber) {
    std::string out = "{\\*\\listoverridetable";
    for (auto [id, number] : IdAndNumber)
        out += "{\\listoverride\\listid" + std::to_string(id) + "\\listoverridecount0\\ls" +
               std::to_string(number) + "}";
    return out + "}";
}

TEST(RVRTFListsTest, ListParagraphsGetNumberedMarkers) {
    TRVRTFReadResult r =
        ReadChecked("{\\rtf1" + Fonts + "{\\*\\listtable" + DecimalList(5) + "}" + Overrides({{5, 1}}) +
                    "\\pard\\ls1\\fi-360\\li720 one\\par two\\par\\ilvl1 sub\\par\\pard end}");
    ASSERT_EQ(r.Code, rtf_ec_OK);
    EXPECT_EQ(Summary(*r.Document), "[marker 0.0 1.]+one|[marker 0.0 2.]+two|[marker 0.1 a)]+sub|end");
    TRVListInfos& lists = r.Document->Style->ListStyles();
    ASSERT_EQ(lists.Count(), 1);
    const TRVListLevel& level = *lists[0]->Levels()[0];
    EXPECT_EQ(level.ListType, rvlstDecimal);
    EXPECT_EQ(level.FormatString, "%s.");
    EXPECT_EQ(level.LeftIndent, 48);
    EXPECT_EQ(level.MarkerIndent, 24);
    EXPECT_EQ(lists[0]->Levels()[1]->ListType, rvlstLowerAlpha);
    EXPECT_EQ(lists[0]->Levels()[1]->FormatString, "%1:s)");
}

// A list's first item giving some of its indents, under a level at 0.5
// inch hanging by 0.25 with or without a list tab at 1 inch: the item's
// own indents, as LibreOffice reads them (its level's left indent beside a
// first line of its own and no right indent is none), and the level's
// number and text, the text at the first stop past the number (the
// item's list tab, else the level's, or its indent), else at its indent.
TEST(RVRTFListsTest, AFirstItemGivingPartOfItsIndentsSetsItsLevelAsOtherReadersPlaceIt) {
    struct TCase {
        const char* Words;
        bool LevelTab;
        std::string Own, Level; // left,first and marker,text in pixels
    } cases[] = {
        {"\\li720\\fi-360", false, "48,-24", "24,48"},
        {"\\fi0", false, "0,0", "0,0"},
        {"\\fi0", true, "0,0", "0,96"},
        {"\\li0", false, "0,0", "0,0"},
        {"\\lin0", false, "0,0", "0,0"},
        {"\\li720\\fi0", false, "0,0", "0,0"},
        {"\\li720", false, "0,0", "0,0"},
        {"\\li720\\fi360", false, "0,24", "24,0"},
        {"\\li720\\ri0\\fi0", false, "48,0", "48,48"},
        {"\\li720\\rin0\\fi0", false, "48,0", "48,48"},
        {"\\li720\\fi-360", true, "48,-24", "24,48"},
        {"\\li1440\\fi-360", true, "96,-24", "72,96"},
        {"\\li1080\\fi-720", true, "72,-48", "24,72"},
        {"\\li720\\fi-360\\jclisttab\\tx600", true, "48,-24", "24,40"},
        {"\\li720\\fi-360\\jclisttab\\tx200", true, "48,-24", "24,48"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Words) + (c.LevelTab ? " under a list tab" : ""));
        const std::string level =
            std::string("{\\list\\listid5{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
                        "{\\levelnumbers\\'01;}\\fi-360\\li720") +
            (c.LevelTab ? "\\jclisttab\\tx1440" : "") + "}}";
        TRVRTFReadResult r = ReadChecked("{\\rtf1" + Fonts + "{\\*\\listtable" + level + "}" +
                                         Overrides({{5, 1}}) + "\\pard\\ls1\\ilvl0" + c.Words + " one\\par}");
        ASSERT_EQ(r.Code, rtf_ec_OK);
        const TParaInfo& own = ParaStyleOf(*r.Document, 0);
        EXPECT_EQ(std::to_string(own.LeftIndent) + "," + std::to_string(own.FirstIndent), c.Own);
        const TRVListLevel& l = *r.Document->Style->ListStyles()[0]->Levels()[0];
        EXPECT_EQ(std::to_string(l.MarkerIndent) + "," + std::to_string(l.LeftIndent + l.FirstIndent),
                  c.Level);
    }
}

TEST(RVRTFListsTest, EqualListsShareAStyleOnlyAcrossReads) {
    std::string rtf = "{\\rtf1" + Fonts + "{\\*\\listtable" + DecimalList(1) + DecimalList(2) + "}" +
                      Overrides({{1, 1}, {2, 2}}) +
                      "\\pard\\ls1\\fi-360\\li720 a\\par\\pard\\ls2\\fi-360\\li720 b\\par}";
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    TRVRTFDocument data;
    auto stream = StreamOf(rtf);
    ASSERT_EQ(options.LoadRTFFromStream(*stream, &data), rtf_ec_OK);
    EXPECT_EQ(data.Style->ListStyles().Count(), 2) << "the first style is taken by the first list";
    stream = StreamOf(rtf);
    ASSERT_EQ(options.LoadRTFFromStream(*stream, &data), rtf_ec_OK);
    EXPECT_EQ(data.Style->ListStyles().Count(), 2) << "a later read finds both";
    EXPECT_EQ(CheckRTFDocumentInvariants(data), "");
}

TEST(RVRTFListsTest, LevelTextsBecomeMarkerPatterns) {
    struct TCase {
        const char* Name;
        std::string Level;
        TRVListType Type;
        AnsiString Format;
    } cases[] = {
        {"DecimalWithTwoMarks", "\\levelnfc0{\\leveltext\\'03\\'00.);}", rvlstDecimal, "%s.)"},
        {"PercentOfTheText", "\\levelnfc0{\\leveltext\\'02\\'00%;}", rvlstDecimal, "%s%%"},
        {"SymbolBullet", "\\levelnfc23\\f1{\\leveltext\\'01\\u-3913 ?;}", rvlstBullet, "\xB7"},
        {"ByteBullet", "\\levelnfc23\\f1{\\leveltext\\'01\\'b7;}", rvlstBullet, "\xB7"},
        {"UpperRoman", "\\levelnfc1{\\leveltext\\'02\\'00.;}", rvlstUpperRoman, "%s."},
        {"NoNumberKeepsItsText", "\\levelnfc255{\\leveltext\\'03\\'00\\'01);}", rvlstBullet, ")"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReadResult r = ReadChecked("{\\rtf1" + Fonts + "{\\*\\listtable{\\list\\listid9{\\listlevel" +
                                         c.Level + "}}}" + Overrides({{9, 1}}) + "\\pard\\ls1 a}");
        ASSERT_EQ(r.Document->Style->ListStyles().Count(), 1);
        const TRVListLevel& level = *r.Document->Style->ListStyles()[0]->Levels()[0];
        EXPECT_EQ(level.ListType, c.Type);
        EXPECT_EQ(level.FormatString, c.Format);
    }
}

// Headings bound to an outline list whose levels carry no number, as word
// processors write them with heading numbering off, show no number.
TEST(RVRTFListsTest, LevelsOfNoNumberShowNone) {
    TRVRTFReadResult r =
        ReadChecked(ReadFileBytes(SourceDir() + "/tests/richtext/import/rtf/headings_unnumbered.rtf"));
    ASSERT_EQ(r.Code, rtf_ec_OK);
    EXPECT_EQ(Summary(*r.Document), "[marker 0.0 ]+Введение|Опросник заполняют по порядку.|"
                                    "[marker 0.1 ]+Порядок работы|Отметьте одно утверждение из пары.|"
                                    "[marker 0.0 ]+Результаты");
    const TRVListInfo& outline = *r.Document->Style->ListStyles()[0];
    for (int i = 0; i < outline.Levels().Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(outline.Levels()[i]->HasNumbering());
        EXPECT_EQ(outline.Levels()[i]->FormatString, "");
    }
}

// What RTF says of a level that the list styles keep only for RTF (what
// follows the marker, a level of no number) is written back as it was
// read, and a level's text is written in RTF's form, its placeholders as
// the characters of their levels: the save reads back with the markers
// the original shows.
TEST(RVRTFListsTest, LevelsAreWrittenBackAsTheyWereRead) {
    struct TCase {
        const char* Name;
        std::string Level;
        const char* Marker;
        TRVMarkerFollow Follow;
        bool NoNumber;
        // The number format and the level's text as the save writes them.
        const char* Format;
        const char* Text;
    } cases[] = {
        {"NothingAfterAnEmptyMarker", "\\levelnfc255\\levelfollow2{\\leveltext\\'00;}", "", rvmfNothing, true,
         "\\levelnfc255", "{\\leveltext\\'00;}{\\levelnumbers;}"},
        {"ASpaceAfterANumber", "\\levelnfc0\\levelfollow1{\\leveltext\\'02\\'00.;}", "1.", rvmfSpace, false,
         "\\levelnfc0", "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"},
        {"NoNumberWithText", "\\levelnfc255{\\leveltext\\'07Step \\'00:;}{\\levelnumbers\\'06;}",
         "Step :", rvmfTab, true, "\\levelnfc255", "{\\leveltext\\'06Step :;}{\\levelnumbers;}"},
        {"ABulletWhoseTextHoldsANumber", "\\levelnfc23{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}", ".",
         rvmfTab, false, "\\levelnfc23", "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string summary = std::string("[marker 0.0 ") + c.Marker + "]+a";
        TRVRTFReadResult r = ReadChecked("{\\rtf1" + Fonts + "{\\*\\listtable{\\list\\listid9{\\listlevel" +
                                         c.Level + "}}}" + Overrides({{9, 1}}) + "\\pard\\ls1 a}");
        ASSERT_EQ(r.Code, rtf_ec_OK);
        EXPECT_EQ(Summary(*r.Document), summary);
        TRVMemoryStream stream;
        ASSERT_TRUE(r.Document->SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        const std::string rtf(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        const std::size_t at = rtf.find("{\\listlevel");
        ASSERT_NE(at, std::string::npos) << rtf;
        const std::string level = rtf.substr(at, rtf.find("\r\n", at) - at);
        EXPECT_EQ(level.find(std::string("{\\listlevel") + c.Format + "\\"), 0u) << level;
        EXPECT_NE(level.find(c.Text), std::string::npos) << level;
        // A tab, RTF's default, goes without saying.
        const std::size_t follow = level.find("\\levelfollow");
        EXPECT_EQ(follow == std::string::npos ? "" : level.substr(follow, 13),
                  c.Follow == rvmfTab ? "" : "\\levelfollow" + std::to_string(c.Follow))
            << level;

        TRVRTFReadResult back = ReadChecked(rtf);
        ASSERT_EQ(back.Code, rtf_ec_OK);
        EXPECT_EQ(Summary(*back.Document), summary);
        const TRVListLevel& read = *back.Document->Style->ListStyles()[0]->Levels()[0];
        EXPECT_EQ(int(read.MarkerFollow), int(c.Follow));
        EXPECT_EQ(read.NoNumber, c.NoNumber);
    }
}

TEST(RVRTFListsTest, OldStyleNumbering) {
    TRVRTFReadResult r =
        ReadChecked("{\\rtf1" + Fonts +
                    "{\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb "
                    "\\'b7}}\\fi-360\\li360 a\\par}{\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart3{\\pntxta "
                    ".}}\\fi-360\\li360 b\\par}{\\pard{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}\\fi-360\\li360 "
                    "c\\par}}");
    ASSERT_EQ(r.Code, rtf_ec_OK);
    EXPECT_EQ(Summary(*r.Document), "[marker 0.0 \xC2\xB7]+a|[marker 1.0 3.]+b|[marker 1.0 4.]+c");
    TRVListInfos& lists = r.Document->Style->ListStyles();
    ASSERT_EQ(lists.Count(), 2);
    EXPECT_EQ(lists[0]->Levels()[0]->ListType, rvlstBullet);
    EXPECT_EQ(lists[0]->Levels()[0]->FormatString, "\xB7");
    EXPECT_EQ(lists[1]->Levels()[0]->FormatString, "%s.");
}

// A legacy list counts on over the paragraphs between its items; another
// numbering after them starts its own count.
TEST(RVRTFListsTest, OldStyleNumberingCountsOnOverParagraphsBetweenItems) {
    auto item = [](const std::string& Text, const std::string& Type = "\\pnucrm") {
        return "{\\pntext\\f0 I.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1" + Type +
               "{\\pntxta .}}\\fi-360\\li720 " + Text + "\\par\\pard ";
    };
    struct TCase {
        const char* Name;
        std::string Body;
        const char* Summary;
    } cases[] = {
        {"one after another", "\\pard " + item("a") + item("b") + item("c"),
         "[marker 0.0 I.]+a|[marker 0.0 II.]+b|[marker 0.0 III.]+c"},
        {"empty lines between", "\\pard " + item("a") + "\\par " + item("b") + "\\par " + item("c"),
         "[marker 0.0 I.]+a||[marker 0.0 II.]+b||[marker 0.0 III.]+c"},
        {"a continuation between",
         "\\pard " + item("a") + "{\\*\\pn\\pnlvlcont}\\li720 more\\par\\pard " + item("b"),
         "[marker 0.0 I.]+a|more|[marker 0.0 II.]+b"},
        {"another numbering after text", "\\pard " + item("a") + "text\\par\\pard " + item("b", "\\pndec"),
         "[marker 0.0 I.]+a|text|[marker 1.0 1.]+b"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReadResult r = ReadChecked("{\\rtf1" + Fonts + c.Body + "}");
        ASSERT_EQ(r.Code, rtf_ec_OK);
        EXPECT_EQ(Summary(*r.Document), c.Summary);
    }
}

// A text frame in a list item, as LibreOffice writes one, takes no number
// and no indent of the item: the item's number goes with its words after
// the frame, or stays with those before it, when the words after go on
// under the item's first line unnumbered; an item that holds a frame alone
// keeps its number. So with old-style numbering.
TEST(RVRTFListsTest, AFrameInAListItemTakesNoNumberAndTheItemKeepsOne) {
    auto frame = [](const char* Words) {
        return "{\\field{\\*\\fldinst SHAPE }{\\fldrslt{\\shp{\\*\\shpinst\\shpright2000\\shpbottom600"
               "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\loch{" +
               std::string(Words) + "}\\par}}}}}";
    };
    const std::string lists = "{\\*\\listtable" + DecimalList(5) + "}" + Overrides({{5, 1}});
    const std::string item = "\\pard\\ls1\\fi-360\\li720 ";
    const std::string old =
        "\\pard{\\*\\pn\\pnlvlbody\\pnf0\\pnindent360\\pnstart1\\pndec{\\pntxta .}}\\fi-360\\li720 ";
    struct TCase {
        const char* Name;
        std::string Body;
        const char* Summary;
        // The item of the words after a frame that parted their paragraph.
        int GoingOn = -1;
    } cases[] = {
        {"at the item's start", item + frame("FRAME") + "a\\par " + item + "b\\par",
         "FRAME|[marker 0.0 1.]+a|[marker 0.0 2.]+b"},
        {"after words of the item", item + "a " + frame("FRAME") + "more\\par " + item + "b\\par",
         "[marker 0.0 1.]+a |FRAME|more|[marker 0.0 2.]+b", 3},
        {"alone in the item", item + frame("FRAME") + "\\par " + item + "b\\par",
         "FRAME|[marker 0.0 1.]+|[marker 0.0 2.]+b"},
        {"old-style numbering",
         old + "a\\par " + old + frame("FRAME") + "b\\par " + old + "c " + frame("F2") + "more\\par",
         "[marker 0.0 1.]+a|FRAME|[marker 0.0 2.]+b|[marker 0.0 3.]+c |F2|more", 8},
    };
    // The frame's words stand where those of a frame in a paragraph of no
    // indent do.
    TRVRTFReadResult plain = ReadChecked("{\\rtf1" + Fonts + "\\pard " + frame("FRAME") + "\\par}");
    const TParaInfo& framed = *plain.Document->Style->ParaStyles()[plain.Document->GetItemPara(0)];
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReadResult r = ReadChecked("{\\rtf1" + Fonts + lists + c.Body + "}");
        ASSERT_EQ(r.Code, rtf_ec_OK);
        EXPECT_EQ(Summary(*r.Document), c.Summary);
        TRVStyle& style = *r.Document->Style;
        const TParaInfo& frameParagraph =
            *style.ParaStyles()[r.Document->GetItemPara(c.Summary[0] == 'F' ? 0 : 2)];
        EXPECT_EQ(frameParagraph.LeftIndent, framed.LeftIndent);
        EXPECT_EQ(frameParagraph.FirstIndent, framed.FirstIndent);
        if (c.GoingOn < 0) continue;
        const TParaInfo& going = *style.ParaStyles()[r.Document->GetItemPara(c.GoingOn)];
        EXPECT_EQ(going.FirstIndent, 0);
        EXPECT_EQ(going.LeftIndent, 48);
    }
}

TEST(RVRTFListsTest, OnlyAddedStylesGetMarkers) {
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.ParaStyleMode = rvrsUseClosest;
    TRVRTFReadResult r = ReadChecked("{\\rtf1" + Fonts + "{\\*\\listtable" + DecimalList(5) + "}" +
                                         Overrides({{5, 1}}) + "\\pard\\ls1 one\\par two}",
                                     options);
    EXPECT_EQ(Summary(*r.Document), "one|two");
    // Without a list table \ls names nothing.
    EXPECT_EQ(Summary(*ReadChecked("{\\rtf1" + Fonts + "\\pard\\ls1 one}").Document), "one");
}

// A list table damaged (a stray byte where a backslash was, a word no
// reader knows), an override naming a list that is not there, paragraphs
// at levels their list lacks: the words after them are read, and the
// items are numbered as LibreOffice numbers them. A level the list lacks
// is numbered plainly from 1, and a list's levels end at a group of it
// that is none of its parts.
TEST(RVRTFListsTest, ListsTheFileDamagedNumberTheirItemsAsLibreOffice) {
    const std::string decimal =
        "\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}";
    const std::string bullet =
        "\\levelnfc23\\f1{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\fi-360\\li1440}";
    auto table = [](const std::string& Levels, const std::string& ListWord = "\\list") {
        return "{\\*\\listtable{" + ListWord + "\\listid7" + Levels + "{\\listname Mine;}}}";
    };
    const std::string overrides = "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount1"
                                  "{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls1}}";
    const std::string items = "\\pard\\ls1\\fi-360\\li720 one\\par two\\par\\ilvl1 sub\\par\\pard plain\\par";
    const std::string stray = "{\x9b";
    struct TCase {
        const char* Name;
        std::string Rtf;
        std::string Summary;
        // LibreOffice shows the text of a note apart.
        bool Office = true;
    } cases[] = {
        {"LevelWordDamaged",
         table(stray + "listlevel" + decimal + "{\\listlevel" + bullet) + overrides + items,
         "[marker 0.0 1.]+one|[marker 0.0 2.]+two|[marker 0.1 1.]+sub|plain"},
        {"LevelWordUnknown", table("{\\xlistlevel" + decimal + "{\\listlevel" + bullet) + overrides + items,
         "[marker 0.0 1.]+one|[marker 0.0 2.]+two|[marker 0.1 1.]+sub|plain"},
        {"SecondLevelWordDamaged",
         table("{\\listlevel" + decimal + stray + "listlevel" + bullet) + overrides + items,
         "[marker 0.0 5.]+one|[marker 0.0 6.]+two|[marker 0.1 1.]+sub|plain"},
        {"LevelOfAnUndamagedListLacking", table("{\\listlevel" + decimal) + overrides + items,
         "[marker 0.0 5.]+one|[marker 0.0 6.]+two|[marker 0.1 1.]+sub|plain"},
        {"ListWordDamaged",
         table("{\\listlevel" + decimal + "{\\listlevel" + bullet, "\x9blist") + overrides + items,
         "[marker 0.0 1.]+one|[marker 0.0 2.]+two|[marker 0.1 1.]+sub|plain"},
        {"OverrideWordDamaged",
         table("{\\listlevel" + decimal + "{\\listlevel" + bullet) +
             "{\\*\\listoverridetable{\x9blistoverride\\listid7\\listoverridecount0\\ls1}}" + items,
         "one|two|sub|plain"},
        {"LevelTextWordDamaged",
         table("{\\listlevel\\levelnfc0{\x9bleveltext\\'02\\'00.;}\\fi-360\\li720}") + overrides + items,
         "[marker 0.0 ]+one|[marker 0.0 ]+two|[marker 0.1 1.]+sub|plain"},
        {"LackingLevelFirst",
         table(stray + "listlevel" + decimal) + overrides +
             "\\pard\\ls1\\ilvl1\\fi-360\\li720 sub\\par\\ilvl0 one\\par two\\par\\ilvl3 deep\\par\\pard "
             "plain\\par",
         "[marker 0.1 1.]+sub|[marker 0.0 2.]+one|[marker 0.0 3.]+two|[marker 0.3 1.]+deep|plain"},
        {"InACell",
         table(stray + "listlevel" + decimal) + overrides +
             "\\trowd\\cellx4000\\pard\\intbl\\ls1\\fi-360\\li720 one\\par\\ilvl1 sub\\cell\\row\\pard "
             "plain\\par",
         "[item -60]|plain {[marker 0.0 1.]+one|[marker 0.1 1.]+sub}"},
        {"InANote",
         table(stray + "listlevel" + decimal) + overrides +
             "\\pard t{\\footnote\\pard\\ls1\\fi-360\\li720 one\\par\\ilvl1 sub\\par}\\par\\pard plain\\par",
         "t+[footnote [marker 0.0 1.]+one|[marker 0.1 1.]+sub]|plain", false},
        {"OldStyleLevelBeyondItsLevels",
         "\\pard a\\par\\pard{\\*\\pn\\pnlvl12\\pndec\\pnf0{\\pntxta .}}\\li360 "
         "b\\par\\pard{\\*\\pn\\pnlvlbody\\pndec"
         "\\pnf0\\pnstart1{\\pntxta .}}\\li360 c\\par",
         "a|b|[marker 0.0 1.]+c"},
    };
    // Tables read as tables, their cells' summaries after the document's.
    auto read = [&](const TCase& C) {
        TRVRTFTableItemBuilder tables;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &tables;
        return ReadChecked("{\\rtf1\\ansi\\ansicpg1251" + Fonts + C.Rtf + "}", options);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReadResult r = read(c);
        EXPECT_EQ(r.Code, rtf_ec_OK);
        std::string summary = Summary(*r.Document);
        for (int i = 0; i < r.Document->ItemCount(); ++i)
            if (auto* table = dynamic_cast<const TRVTableItemInfo*>(r.Document->GetItem(i)))
                summary += " {" + Summary(*table->GetCell(0, 0)) + "}";
        EXPECT_EQ(summary, c.Summary);
    }

    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::ofstream(folder.Path() + std::to_string(i) + ".rtf", std::ios::binary)
            << "{\\rtf1\\ansi\\ansicpg1251" + Fonts + cases[i].Rtf + "}";
        names.push_back(std::to_string(i) + ".rtf");
    }
    if (!ConvertAllByOffice(folder.Path(), names, "txt:Text (encoded):UTF8")) return;
    // LibreOffice puts the words of a damaged list table before the first
    // item: its lines end with the program's words.
    static const std::regex numbered(R"(^([0-9]+\.) (.*)$)");
    auto split = [](const std::string& Line) {
        std::smatch m;
        return std::regex_match(Line, m, numbered) ? std::pair(m[1].str(), m[2].str())
                                                   : std::pair(std::string(), Line);
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (!cases[i].Office) continue;
        SCOPED_TRACE(cases[i].Name);
        const std::vector<std::string> shown = ShownLines(*read(cases[i]).Document);
        std::vector<std::string> office =
            OfficeLines(ReadFileBytes(folder.Path() + std::to_string(i) + ".txt"));
        while (!office.empty() && office.back().empty())
            office.pop_back();
        ASSERT_EQ(shown.size(), office.size()) << ::testing::PrintToString(office);
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const auto [number, words] = split(shown[k]);
            const auto [officeNumber, officeWords] = split(office[k]);
            EXPECT_EQ(number, officeNumber) << office[k];
            EXPECT_TRUE(officeWords.ends_with(words)) << office[k] << " / " << shown[k];
        }
    }
}

} // namespace
