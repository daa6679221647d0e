// Styles in ini files: a whole style sheet through the text of an ini file
// and back, what is written for defaults, long values, fonts as text, and
// damaged values read back as defaults.
#include <gtest/gtest.h>

#include "platform/rtl/IniFiles.h"
#include "richtext/engine/RVDocumentDump.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/style/RVStyleIni.h"

namespace {

// Each style in its own section; the pattern puts a prefix before names.
void SaveSheet(TRVStyle& Style, TCustomIniFile& Ini) {
    for (int i = 0; i < Style.TextStyles().Count(); ++i)
        Style.TextStyles().GetItem(i)->WriteToIni(Ini, "Text" + IntToStr(i), "t_%s");
    for (int i = 0; i < Style.ParaStyles().Count(); ++i)
        Style.ParaStyles().GetItem(i)->WriteToIni(Ini, "Para" + IntToStr(i), "p_%s");
    // Every list style in one section, told apart by the pattern.
    for (int i = 0; i < Style.ListStyles().Count(); ++i)
        Style.ListStyles().GetItem(i)->WriteToIni(Ini, "Lists", "L" + IntToStr(i) + "%s");
}

void LoadSheet(TRVStyle& Style, TCustomIniFile& Ini) {
    // A new TRVStyle already holds its default text and paragraph styles. Without clearing them,
    // the loaded styles would be added behind the defaults and every index would be off against
    // the source sheet.
    Style.TextStyles().Clear();
    // The styles are counted by probing "Text0", "Text1" and so on, so a gap in the numbering
    // would end the load early. The arguments false and crJump are what Jump and the jump cursor
    // become when a section has no Jump key.
    for (int i = 0; Ini.SectionExists("Text" + IntToStr(i)); ++i)
        Style.TextStyles().Add()->ReadFromIni(Ini, "Text" + IntToStr(i), "t_%s", false, crJump);
    Style.ParaStyles().Clear();
    for (int i = 0; Ini.SectionExists("Para" + IntToStr(i)); ++i)
        Style.ParaStyles().Add()->ReadFromIni(Ini, "Para" + IntToStr(i), "p_%s");
    Style.ListStyles().Clear();
    // All list styles share one section, so the section's existence says nothing about their
    // number. The StyleName key of each list is probed instead: "L0StyleName", "L1StyleName",
    // until one is absent.
    for (int i = 0; Ini.ValueExists("Lists", "L" + IntToStr(i) + "StyleName"); ++i)
        Style.ListStyles().Add()->ReadFromIni(Ini, "Lists", "L" + IntToStr(i) + "%s");
}

// Adds one text style, one paragraph style and two list styles behind the defaults, so they get
// the indexes 6, 2, 0 and 1. Nearly every property gets a value other than the default, since a
// property lost in writing or reading would otherwise come back equal by chance.
void Fill(TRVStyle& Style) {
    TFontInfo* t = Style.TextStyles().Add();
    // The name holds '=', ';' and brackets, which have a meaning in ini syntax, besides letters
    // outside ASCII. It has to come back unchanged from the parsed text.
    t->StyleName = "Заголовок = 1; [x]"_cp;
    t->FontName = "Times New Roman";
    t->Size = 14;
    t->Style = fsBold | fsStrikeOut;
    t->StyleEx = rvfsAllCaps;
    t->Color = clNone;
    t->BackColor = clYellow;
    t->HoverEffects = rvheUnderline;
    t->Charset = 204;
    t->CharScale = 90;
    t->CharSpacing = -2;
    t->BiDiMode = rvbdRightToLeft;
    t->Protection = rvprStyleProtect | rvprSticking2;
    t->Options = rvteoHTMLCode;
    t->VShift = 3;
    t->SubSuperScriptType = rvsssSuperScript;
    t->UnderlineType = rvutThickDashDotDotted;
    t->UnderlineColor = clRed;
    t->NextStyleNo = 2;
    t->Unicode = true;
    t->BaseStyleNo = 0;
    t->Standard = false;
    Style.TextStyles().GetItem(4)->JumpCursor = 5; // a jump style with its own cursor

    TParaInfo* p = Style.ParaStyles().Add();
    p->StyleName = "Quote";
    p->SpaceBefore = 4;
    p->LeftIndent = 20;
    p->FirstIndent = -10;
    p->LineSpacing = 12;
    p->LineSpacingType = rvlsSpaceBetween;
    p->Alignment = rvaJustify;
    p->Options = rvpaoKeepWithNext | rvpaoNoWrap;
    p->Border().Style = rvbDouble;
    p->Border().Width = 2;
    p->Border().BorderOffsets().SetAll(3);
    p->Border().VisibleBorders().SetValues(true, false, true, false);
    p->Background().Color = clSilver;
    p->Background().BorderOffsets().Left = 7;
    // The stops are added out of order on purpose. The collection sorts by position, so 40 comes
    // before 120 in the file and in the copy.
    for (int pos : {120, 40}) {
        TRVTabInfo* tab = p->Tabs().Add();
        tab->SetPosition(pos);
        tab->Align = rvtaRight;
        tab->Leader = ".";
    }
    p->NextParaNo = 0;
    p->DefStyleNo = 1;

    for (int l = 0; l < 2; ++l) {
        TRVListInfo* list = Style.ListStyles().Add();
        list->StyleName = "List " + IntToStr(l);
        list->OneLevelPreview = l == 1;
        // Set explicitly so that the two lists have known, different ids; the second is checked as
        // 1001 after loading.
        list->SetListID(1000 + l);
        for (int i = 0; i < 3; ++i) {
            TRVListLevel* level = list->Levels().Add();
            level->ListType = i == 0 ? rvlstUnicodeBullet : rvlstDecimal;
            level->FormatString = "%" + IntToStr(i) + ":s.";
            level->LeftIndent = 24 * (i + 1);
            level->MarkerAlignment = rvmaRight;
            level->Options = rvloLevelReset;
            // Casting the loop index gives each of the three levels a different value, 0 to 2.
            level->MarkerFollow = TRVMarkerFollow(i);
            level->NoNumber = i == 0;
        }
        // Level 0 alone gets the wide string and a font of its own. Levels 1 and 2 stay without a
        // font, which lets the round trip show that reading does not give them one.
        list->Levels()[0]->FormatStringW = u"\u2022\u25E6";
        TRVMarkerFont font;
        font.SetName("Symbol");
        font.SetHeight(-13);
        font.SetStyle(fsItalic);
        font.Charset = 2;
        list->Levels()[0]->SetFont(&font);
    }
}

TEST(RVStyleIniTest, AStyleSheetComesBackThroughTheTextOfAnIniFile) {
    TRVStyle source(nullptr);
    Fill(source);
    TMemIniFile ini;
    SaveSheet(source, ini);
    // The second ini object is built from the text of the first, so quoting and parsing are part
    // of the round trip, not just the values held in memory.
    TMemIniFile read(ini.Text());
    TRVStyle copy(nullptr);
    LoadSheet(copy, read);
    // CompareStyles returns a description of the differences, so an empty string means equal, and
    // a failure prints what differs.
    EXPECT_EQ(CompareStyles(copy.TextStyles(), source.TextStyles()), "");
    EXPECT_EQ(CompareStyles(copy.ParaStyles(), source.ParaStyles()), "");
    EXPECT_EQ(CompareStyles(copy.ListStyles(), source.ListStyles()), "");
    for (TCustomRVInfos* styles :
         {(TCustomRVInfos*)&source.TextStyles(), (TCustomRVInfos*)&source.ParaStyles(),
          (TCustomRVInfos*)&source.ListStyles()}) {
        // Picks the collection of the copy that answers to the source collection, by comparing
        // addresses, so that one loop over the common base class can serve all three kinds.
        TCustomRVInfos& other = styles == &source.TextStyles()   ? (TCustomRVInfos&)copy.TextStyles()
                                : styles == &source.ParaStyles() ? (TCustomRVInfos&)copy.ParaStyles()
                                                                 : (TCustomRVInfos&)copy.ListStyles();
        for (int i = 0; i < styles->Count(); ++i) {
            EXPECT_EQ(other.InfoItems(i)->StyleName, styles->InfoItems(i)->StyleName);
            EXPECT_EQ(other.InfoItems(i)->Standard, styles->InfoItems(i)->Standard);
            EXPECT_EQ(other.InfoItems(i)->BaseStyleNo, styles->InfoItems(i)->BaseStyleNo);
        }
    }
    EXPECT_EQ(copy.ListStyles()[1]->ListID(), 1001);
    EXPECT_EQ(copy.ListStyles()[0]->Levels()[0]->FormatStringW, u"\u2022\u25E6");
    EXPECT_EQ(copy.ListStyles()[0]->Levels()[0]->Font().Charset, 2);
    EXPECT_FALSE(copy.ListStyles()[0]->Levels()[1]->HasOwnFont());
}

TEST(RVStyleIniTest, DefaultsWriteOnlyTheKeysAlwaysWritten) {
    TFontInfo text(nullptr);
    TMemIniFile ini;
    text.WriteToIni(ini, "S", "%s");
    ASSERT_EQ(ini.Sections().size(), 1u);
    std::vector<AnsiString> names;
    for (const auto& [name, value] : ini.Sections()[0].Values)
        names.push_back(name);
    // The vectors are compared with their order. Jump has to be written even when it is false,
    // because a reader that finds no Jump key puts its own default there.
    EXPECT_EQ(names, (std::vector<AnsiString>{"StyleName", "Name", "Jump"}));
}

TEST(RVStyleIniTest, ProtectionKeepsOnlyItsStoredMembersAndOldFlagsAreRead) {
    TFontInfo text(nullptr);
    // rvprStickToTop is the member that does not survive the file, while rvprStyleProtect does.
    text.Protection = rvprStyleProtect | rvprStickToTop;
    TMemIniFile ini;
    text.WriteToIni(ini, "S", "%s");
    // Added by hand after writing. On reading, "yes" here turns into rvprDoNotAutoSwitch and is
    // joined to the protection read from the other keys.
    ini.WriteString("S", "SingleSymbols", "yes");
    TFontInfo back(nullptr);
    back.ReadFromIni(ini, "S", "%s", false, crJump);
    EXPECT_EQ(back.Protection, rvprStyleProtect | rvprDoNotAutoSwitch);
}

TEST(RVStyleIniTest, ASectionWithoutJumpTakesTheReadersDefaults) {
    struct Case {
        const char* Jump; // nullptr: absent
        bool Expected;
        TCursor Cursor;
    } cases[] = {{nullptr, true, 7}, {"Yes", true, crJump}, {"no", false, crJump}, {"maybe", false, crJump}};
    for (const Case& c : cases) {
        TMemIniFile ini("[S]\nName=Arial\n");
        if (c.Jump) ini.WriteString("S", "Jump", c.Jump);
        TFontInfo text(nullptr);
        text.ReadFromIni(ini, "S", "%s", true, 7);
        EXPECT_EQ(text.Jump, c.Expected) << (c.Jump ? c.Jump : "absent");
        EXPECT_EQ(text.JumpCursor, c.Cursor) << (c.Jump ? c.Jump : "absent");
    }
}

// Each bad value falls back on its own, without spoiling its neighbours: "12abc" gives 0 and not
// 12, an empty LineSpacing gives 100, while the sound BorderWidth=3 is still taken beside the
// unknown border style 77.
TEST(RVStyleIniTest, DamagedValuesGiveTheDefaults) {
    TMemIniFile ini("[S]\n"
                    "Alignment=9\nLSType=-1\nBiDiMode=x\nSpaceBefore=12abc\nLineSpacing=\n"
                    "BorderStyle=77\nBorderWidth=3\nTabTabCount=2000000000\nTabTabTab%s0Pos=oops\n"
                    "TabTabTabPos1=30\nTabTabTabAlign1=5\n");
    TParaInfo para(nullptr);
    para.ReadFromIni(ini, "S", "%s");
    EXPECT_EQ(para.Alignment, rvaLeft);
    EXPECT_EQ(para.LineSpacingType, rvlsPercent);
    EXPECT_EQ(para.BiDiMode, rvbdUnspecified);
    EXPECT_EQ(para.SpaceBefore, 0);
    EXPECT_EQ(para.LineSpacing, 100);
    EXPECT_EQ(para.Border().Style, rvbNone);
    EXPECT_EQ(para.Border().Width, 3);
    // A count far beyond what the section holds is cut to it.
    EXPECT_LE(para.Tabs().Count(), int(ini.Sections()[0].Values.size()) + 1);
    TMemIniFile lists("[L]\nUnderlineType=99\nLevelsCount=99999\nLvl0ListType=200\nLvl0MarkerAlignment=7\n"
                      "Lvl0FormatStringW=ABC\nLvl0Font=\n");
    TRVListInfo list(nullptr);
    list.ReadFromIni(lists, "L", "%s");
    ASSERT_GE(list.Levels().Count(), 1);
    // The section holds six keys, so the bound is 6 + 1 levels, however large the stored
    // LevelsCount is. That keeps a damaged number from creating 99999 levels.
    EXPECT_LE(list.Levels().Count(), 7);
    EXPECT_EQ(list.Levels()[0]->ListType, rvlstBullet);
    EXPECT_EQ(list.Levels()[0]->MarkerAlignment, rvmaLeft);
    EXPECT_TRUE(list.Levels()[0]->FormatStringW.empty());
    // An empty Font value counts as no font at all, so the level goes on using the default one.
    EXPECT_FALSE(list.Levels()[0]->HasOwnFont());
}

TEST(RVStyleIniTest, LongValuesAreSplitIntoPiecesOf500) {
    struct Case {
        std::size_t Length;
        int Keys;
    } cases[] = {{0, 0}, {1, 1}, {500, 1}, {501, 2}, {1500, 3}};
    for (const Case& c : cases) {
        AnsiString s(c.Length, 'x');
        // The pattern repeats every 26 characters and 500 is no multiple of 26, so pieces begin
        // with different letters. Pieces joined in the wrong order would therefore give a
        // different string.
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = char('a' + i % 26);
        TMemIniFile ini;
        WriteLongString(ini, "S", "Picture", s);
        // An empty string writes no key, and then there may be no section to look into.
        int keys = ini.Sections().empty() ? 0 : int(ini.Sections()[0].Values.size());
        EXPECT_EQ(keys, c.Keys) << c.Length;
        if (c.Keys > 0) {
            EXPECT_EQ(ini.Sections()[0].Values[0].first, "Picture_0");
        }
        EXPECT_EQ(ReadLongString(ini, "S", "Picture"), s) << c.Length;
    }
}

TEST(RVStyleIniTest, FontsAsTextBothWays) {
    TRVMarkerFont font;
    font.SetName("Courier New");
    font.SetHeight(-16);
    font.SetStyle(fsBold | fsUnderline | fsStrikeOut);
    font.SetColor(clRed);
    font.Charset = 204;
    // The fields are name, height, style letters, a 0, the colour as a decimal number and the
    // character set, parted by commas.
    EXPECT_EQ(FontToString(font), "Courier New,-16,BUS,0," + IntToStr(int(clRed)) + ",204");
    TRVMarkerFont back;
    StringToFont(FontToString(font), back);
    EXPECT_TRUE(back.SameAs(font));
    // Fewer fields set fewer; letters in any case, others ignored; a field
    // that is no number leaves its value.
    TRVMarkerFont partial;
    // Here "x" leaves the height alone, "i" sets italic and "q" is passed over. The text ends
    // before the character set, which stays at 1.
    StringToFont("Arial,x,iq", partial);
    EXPECT_EQ(partial.Name(), "Arial");
    EXPECT_EQ(partial.Height(), TRVMarkerFont().Height());
    EXPECT_EQ(partial.Style(), fsItalic);
    EXPECT_EQ(partial.Charset, 1);
}

TEST(RVStyleIniTest, KeyPatterns) {
    struct Case {
        const char* Pattern;
        const char* Expected;
    } cases[] = {{"%s", "Size"}, {"T1_%s", "T1_Size"}, {"100%%_%s", "100%_Size"}, {"NoPlace", "NoPlaceSize"}};
    for (const Case& c : cases)
        EXPECT_EQ(RVIniKey(c.Pattern, "Size"), c.Expected) << c.Pattern;
}

} // namespace
