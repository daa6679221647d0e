// The RTF writer of a document: the header with its font, colour, style,
// list and list-override tables, paragraph boundaries and properties, text
// runs with their character properties, checkpoints as bookmarks and
// hyperlinks as fields; items write themselves.
#include <algorithm>
#include <memory>

#include "platform/rtl/Random.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/RVSaveFile.h"
#include "richtext/engine/formats/rtf/RVRtfBoxes.h"
#include "richtext/engine/formats/rtf/RVRtfTables.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVCodePages.h"

namespace {

constexpr const char* LineEnd = "\r\n";

// ---------------------------------------------------------------- font table

int TRVRTFFontTableFind(const std::vector<TRVRTFFontTableItem>& Items, const AnsiString& Name,
                        uint8_t Charset) {
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Charset == Charset && SameText(Items[i].FontName, Name)) return int(i);
    return -1;
}

// A font name inside the table: the characters that end or open a group
// are escaped, so any name reads back as itself.
AnsiString RtfFontName(const AnsiString& Name) {
    return RtfEscapeAnsi(Name, false, false);
}

constexpr uint8_t SymbolCharset = 2;

// 8-bit text of a single-byte code page: every letter beyond ASCII as its
// Unicode escape followed by the byte, so readers that ignore the code page
// still get the letters right and old readers get the bytes.
AnsiString AnsiTextToRtf(const AnsiString& Text, unsigned CodePage) {
    WideString wide = RVCodePageToWide(CodePage, Text);
    // A multi-byte code page keeps the plain escapes.
    if (wide.size() != Text.size()) return RtfEscapeCodePageText(Text, CodePage, true);
    AnsiString out;
    out.reserve(Text.size() * 2);
    for (std::size_t i = 0; i < Text.size(); ++i) {
        auto c = uint8_t(Text[i]);
        if (c < 0x80 || c == 0x95 || c == 0xA0) {
            out += RtfEscapeAnsi(AnsiString(1, char(c)), false, true);
        } else {
            out += "\\u" + IntToStr(int16_t(wide[i])) + " ";
            out += RtfEscapeAnsi(AnsiString(1, char(c)), false, false);
        }
    }
    return out;
}

// The language readers tag text with (spelling, hyphenation); the default
// charset stands for the document's code page.
int RtfLanguage(int Charset, unsigned CodePage) {
    constexpr int DefaultCharset = 1;
    if (Charset != DefaultCharset) return CharsetToLanguage(Charset);
    for (int charset : {0, 128, 129, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238})
        if (CharsetToCodePage(charset) == CodePage) return CharsetToLanguage(charset);
    return 0;
}

bool IsTextStyleSavedToRtf(const TFontInfo& Style) {
    return (Style.Options & rvteoRTFCode) || !(Style.Options & rvteoHTMLCode);
}

// A template or list identifier not drawn before in this save.
int32_t DrawUniqueId(TRVRTFTables& Tables) {
    for (;;) {
        auto id = int32_t(RandomInRange(0, 0x7FFFFFFE));
        if (std::find(Tables.DrawnIds.begin(), Tables.DrawnIds.end(), id) == Tables.DrawnIds.end()) {
            Tables.DrawnIds.push_back(id);
            return id;
        }
    }
}

// RTF's numbering type of a level. Word processors write headings with
// their numbering off as levels of no number; other readers show a bullet
// of their own for a bullet level, whatever its text says.
int LevelNumberFormat(const TRVListLevel& Level) {
    constexpr int Bullet = 23, NoNumber = 255;
    if (Level.IsNoNumberLevel()) return NoNumber;
    switch (Level.ListType) {
    case rvlstDecimal:
    case rvlstImageListCounter:
        return 0;
    case rvlstLowerAlpha:
        return 4;
    case rvlstUpperAlpha:
        return 3;
    case rvlstLowerRoman:
        return 2;
    case rvlstUpperRoman:
        return 1;
    default:
        return Bullet;
    }
}

// ---------------------------------------------------------------- boxes

// A box other readers see: a border with a side drawn.
bool IsBoxed(const TParaInfo& Para) {
    const TRVBorder& border = Para.Border();
    const TRVBooleanRect& sides = border.VisibleBorders();
    return border.Style != rvbNone && (sides.Left || sides.Top || sides.Right || sides.Bottom);
}

// The kind of a border's line as written (the thick kinds seen from the
// left and top).
int RtfBorderKind(const TRVBorder& Border) {
    switch (Border.Style) {
    case rvbSingle:
        return RtfBorderSingle;
    case rvbDouble:
        return RtfBorderDouble;
    case rvbTriple:
        return RtfBorderTriple;
    case rvbThickInside:
        return RtfBorderThickThinMedium;
    case rvbThickOutside:
        return RtfBorderThinThickMedium;
    default:
        return 0;
    }
}

// The room a box takes on one side in twips, as other readers and the
// RTF reader take it from what is written: the side's padding in whole
// points and its line, between the paragraph's indent or space and its
// text. The part of a point of the padding stays with the indent or space.
int BorderRoomTwips(const TRVBorder& Border, int Padding, bool Visible, const TRVRTFTables& Tables) {
    return RtfBorderRoomTwips(Visible ? RtfBorderKind(Border) : 0, RtfBorderWidth(Border, Tables), Padding);
}

// The level a list item's indents are written from: none for an item that
// keeps its own.
const TRVListLevel* IndentsLevel(const TRVMarkerItemInfo* Marker, TRVStyle* Style) {
    return Marker && !Marker->OwnIndents ? Marker->GetLevelInfo(Style) : nullptr;
}

// Where a paragraph's box starts on the left as it is written: a list
// item's indents may be its level's.
int WrittenBoxLeft(const TParaInfo& Para, const TRVListLevel* Level) {
    if (Level) return Level->LeftIndent + std::min(Level->MarkerIndent - Level->LeftIndent, 0);
    return Para.LeftIndent + std::min(Para.FirstIndent, 0);
}

// The left indent of an item with indents of its own, in twips, its box's
// room taken off: within a pixel of its level's, where both read back as
// they are (the reader takes the level's from the level's first item).
int OwnListItemLeft(int Twips, int LevelTwips, const TRVRTFTables& Tables) {
    const int half = int(Tables.TwipsPerPixel / 2);
    if (std::abs(Twips - LevelTwips) > 2 * half) return Twips;
    return std::clamp(Twips, LevelTwips - half, LevelTwips + half);
}

// How a paragraph's box meets the paragraphs above and below it: one box
// with them, or a box of another kind below it.
struct TBoxMeeting {
    bool JoinedAbove = false, JoinedBelow = false, BoxedBelow = false;
    bool operator==(const TBoxMeeting&) const = default;
};

// ---------------------------------------------------------------- the writer

// Writes one document data: the header and tables when it is the whole
// document, then its items; keeps what was written last.
class TRtfDocWriter {
public:
    TRtfDocWriter(TCustomRVData& AData, TStream& AStream, const AnsiString& APath, int ALevel,
                  TRVRTFTables& ATables)
        : Data(AData), Stream(AStream), Path(APath), Level(ALevel), Tables(ATables),
          Style(AData.GetRVStyle()), Options(AData.GetRTFOptions()) {}

    void BuildFontTable();
    // Readers decode the text by this code page; "none" means the program's.
    unsigned DocumentCodePage() const {
        int codePage = Data.GetDefCodePage();
        return codePage == 0 ? 1251u : unsigned(codePage);
    }
    void WriteHeader(TColor Color);
    void WriteSelectionListParagraph(int StartItemNo);
    void WriteItem(int ItemNo, int StartItemNo, int StartOffs, int EndItemNo, int EndOffs);
    void WriteBookmark(const TRVCPInfo& Checkpoint);
    // Superscript ends with its own word before \plain, here or in a group
    // that follows: readers that take \plain for its end drop the text
    // after it up to the next \pard. The text after it writes its style
    // again.
    void EndSuperscript() {
        if (!FSuperscript) return;
        Write("\\nosupersub");
        FSuperscript = false;
        FLastTextStyle = -1;
    }

private:
    void Write(std::string_view Text) { WriteText(Stream, Text); }
    bool SaveStyleSheet() const { return Options & rvrtfSaveStyleSheet; }
    void WriteFontTable();
    void WriteColorTable();
    void WriteStyleSheet();
    void WriteListTable();
    void WriteListOverrideTable(const std::vector<int32_t>& ListIds);
    void WriteTextProps(int StyleNo, bool InStyleSheet);
    void WriteParaProps(int ParaNo, const TRVMarkerItemInfo* Marker, bool InStyleSheet,
                        const TBoxMeeting& Meeting = {});
    void WriteBorder(const TRVBorder& Border, bool Between, const int* Paddings);
    // Whether the item ItemNo of the range from StartOffs in StartItemNo to
    // EndOffs in EndItemNo is written.
    bool Writes(int ItemNo, int StartItemNo, int StartOffs, int EndItemNo, int EndOffs) const;
    // How the paragraph that starts at ItemNo meets those above and below
    // it among the items written.
    TBoxMeeting BoxMeeting(int ItemNo, int StartItemNo, int StartOffs, int EndItemNo, int EndOffs) const;
    void StartParagraph(int ItemNo, TCustomRVItemInfo& Item, const TBoxMeeting& Meeting);
    bool StartHyperlink(int ItemNo, TCustomRVItemInfo& Item);

    TCustomRVData& Data;
    TStream& Stream;
    AnsiString Path;
    int Level;
    TRVRTFTables& Tables;
    TRVStyle* Style;
    TRVRTFOptions Options;

    int FLastParaNo = -1;
    TBoxMeeting FLastMeeting;
    int FLastTextStyle = -1;
    const TRVListLevel* FLastListLevel = nullptr;
    bool FListParagraph = false;
    // The last paragraph properties written start a page.
    bool FPageBreakBefore = false;
    int FCheckpoints = 0;
    bool FFirstParagraph = true;
    bool FSuperscript = false;
};

void TRtfDocWriter::BuildFontTable() {
    Tables.FontTable.Clear();
    Tables.StyleToFont.Clear();
    if (!Style) {
        Tables.FontTable.AddUnique("Arial", 1);
        return;
    }
    TFontInfos& texts = Style->TextStyles();
    for (int i = 0; i < texts.Count(); ++i)
        Tables.StyleToFont.Add(Tables.FontTable.AddUnique(texts[i]->FontName, texts[i]->Charset));
    TRVListInfos& lists = Style->ListStyles();
    for (int i = 0; i < lists.Count(); ++i)
        for (int l = 0; l < lists[i]->Levels().Count(); ++l) {
            TRVListLevel* level = lists[i]->Levels()[l];
            if (level->UsesFont()) Tables.FontTable.AddUnique(level->Font().Name(), level->Font().Charset);
        }
}

void TRtfDocWriter::WriteFontTable() {
    AnsiString rtf = "{\\fonttbl";
    for (int i = 0; i < Tables.FontTable.Count(); ++i) {
        const TRVRTFFontTableItem& font = Tables.FontTable.Items(i);
        rtf += "{\\f" + IntToStr(i) + "\\fnil";
        if (font.Charset != 1) rtf += "\\fcharset" + IntToStr(font.Charset);
        rtf += " " + RtfFontName(font.FontName) + ";}";
    }
    Write(rtf + "}");
}

void TRtfDocWriter::WriteColorTable() {
    AnsiString rtf = "{\\colortbl;";
    for (int i = 1; i < Tables.ColorList.Count(); ++i) {
        TColor rgb = ColorToRGB(TColor(Tables.ColorList[i]));
        rtf += "\\red" + IntToStr(GetRValue(rgb)) + "\\green" + IntToStr(GetGValue(rgb)) + "\\blue" +
               IntToStr(GetBValue(rgb)) + ";";
    }
    Write(rtf + "}");
}

void TRtfDocWriter::WriteTextProps(int StyleNo, bool InStyleSheet) {
    if (!Style) return;
    TFontInfos& texts = Style->TextStyles();
    if (StyleNo < 0 || StyleNo >= texts.Count()) StyleNo = 0;
    if (texts.Count() > 0)
        texts[StyleNo]->WriteRtf(Stream, StyleNo, Tables.ColorList, Tables.StyleToFont, Tables.TwipsPerPixel,
                                 RtfLanguage(1, DocumentCodePage()));
    AnsiString code;
    Data.DoSaveRTFExtra(rv_rtfs_TextStyle, StyleNo < texts.Count() ? texts[StyleNo] : nullptr, StyleNo, -1,
                        InStyleSheet, code);
    Write(code + " ");
}

void TRtfDocWriter::WriteBorder(const TRVBorder& Border, bool Between, const int* Paddings) {
    // Paragraphs boxed alike one under another are one box in other
    // readers too; a box of another kind below keeps its own (\\brdrbtw),
    // where those readers might take the two for alike.
    Write((Between ? AnsiString("\\brdrbtw") : AnsiString()) + RtfBorderSides(Border, Tables, Paddings));
}

void TRtfDocWriter::WriteParaProps(int ParaNo, const TRVMarkerItemInfo* Marker, bool InStyleSheet,
                                   const TBoxMeeting& Meeting) {
    if (!Style) return;
    TParaInfo& para = *Style->ParaStyles()[ParaNo];
    // A box's padding and line are written once, as the border's: other
    // word processors (and the reader) put the indents and the spaces
    // before and after (\li, \sb ...) outside the border and its padding
    // (\brsp), so each goes less the room the border takes on that side,
    // and the text stands where the window has it. Between paragraphs of
    // one box there is no padding nor line: the spaces go whole.
    const TRVBorder& border = para.Border();
    const bool bordered = IsBoxed(para);
    const TRVBooleanRect& lined = border.VisibleBorders();
    const TRVRect& offsets = border.BorderOffsets();
    auto room = [&](int Padding, bool Visible) { return BorderRoomTwips(border, Padding, Visible, Tables); };
    // The paddings in whole points where they read back so, above and
    // below only where the space there holds them.
    int paddings[4] = {RtfBorderPaddingTwips(offsets.Left, Tables), Tables.Twips(offsets.Top),
                       RtfBorderPaddingTwips(offsets.Right, Tables), Tables.Twips(offsets.Bottom)};
    auto fit = [&](int& Padding, int Offset, int Space, bool Visible, bool Joined) {
        const int whole = RtfBorderPaddingTwips(Offset, Tables);
        if (Joined || Tables.Twips(Space) >= room(whole, Visible)) Padding = whole;
    };
    fit(paddings[1], offsets.Top, para.SpaceBefore, lined.Top, Meeting.JoinedAbove);
    fit(paddings[3], offsets.Bottom, para.SpaceAfter, lined.Bottom, Meeting.JoinedBelow);
    auto less = [&](int Space, int Side, bool Visible, bool Joined = false) {
        const int twips = Tables.Twips(Space);
        return bordered && !Joined ? twips - room(paddings[Side], Visible) : twips;
    };
    AnsiString rtf;
    if (para.LineSpacingType == rvlsPercent && para.LineSpacing > 100)
        rtf += "\\sl" + IntToStr(para.LineSpacing * 240 / 100) + "\\slmult1";
    if (para.Options & rvpaoKeepLinesTogether) rtf += "\\keep";
    if (para.Options & rvpaoKeepWithNext) rtf += "\\keepn";
    const TRVListLevel* level = Marker ? Marker->GetLevelInfo(Style) : nullptr;
    int listTab = 0;
    if (level) {
        // An item a file gave indents of its own keeps them, where other
        // readers place it, and the window puts its text past its box, as
        // those readers do. Any other item is placed by its level, its box
        // round its number and text.
        const int levelLeft = level->LeftIndent, tab = level->LeftIndent + level->FirstIndent;
        if (Marker->OwnIndents) {
            rtf += "\\li" +
                   IntToStr(OwnListItemLeft(less(para.LeftIndent, 0, lined.Left), Tables.Twips(levelLeft),
                                            Tables)) +
                   "\\fi" + IntToStr(Tables.Twips(para.FirstIndent)) + "\\jclisttab\\tx" +
                   IntToStr(Tables.Twips(tab));
        } else {
            const int room = para.ListBoxRoom(false);
            rtf += "\\li" + IntToStr(Tables.Twips(levelLeft - room)) + "\\fi" +
                   IntToStr(Tables.Twips(level->MarkerIndent - levelLeft)) + "\\jclisttab\\tx" +
                   IntToStr(Tables.Twips(tab - room));
        }
        listTab = tab;
    } else {
        rtf += "\\fi" + IntToStr(Tables.Twips(para.FirstIndent)) + "\\li" +
               IntToStr(less(para.LeftIndent, 0, lined.Left));
    }
    if (!InStyleSheet) FLastListLevel = level;
    const TRVTabInfos& tabs = para.Tabs();
    for (int i = 0; i < tabs.Count(); ++i) {
        const TRVTabInfo& tab = *tabs[i];
        if (tab.Position() <= listTab) continue;
        if (tab.Align == rvtaRight) rtf += "\\tqr";
        if (tab.Align == rvtaCenter) rtf += "\\tqc";
        if (!tab.Leader.empty()) {
            switch (uint8_t(tab.Leader[0])) {
            case '-':
                rtf += "\\tlhyph";
                break;
            case '=':
                rtf += "\\tleq";
                break;
            case '_':
                rtf += "\\tlul";
                break;
            case 0xB7:
                rtf += "\\tlmdot";
                break;
            default:
                rtf += "\\tldot";
                break;
            }
        }
        rtf += "\\tx" + IntToStr(Tables.Twips(tab.Position()));
    }
    static const char* const alignments[] = {"l", "r", "c", "j"};
    rtf += AnsiString("\\q") + alignments[para.Alignment & 3] + "\\ri" +
           IntToStr(less(para.RightIndent, 2, lined.Right)) + "\\sb" +
           IntToStr(std::max(less(para.SpaceBefore, 1, lined.Top, Meeting.JoinedAbove), 0)) + "\\sa" +
           IntToStr(std::max(less(para.SpaceAfter, 3, lined.Bottom, Meeting.JoinedBelow), 0));
    if (para.BiDiMode == rvbdLeftToRight) rtf += "\\ltrpar";
    if (para.BiDiMode == rvbdRightToLeft) rtf += "\\rtlpar";
    if (para.Background().Color != clNone)
        rtf += "\\cbpat" + IntToStr(Tables.ColorIndex(para.Background().Color));
    Write(rtf);
    if (bordered) WriteBorder(border, Meeting.BoxedBelow && !Meeting.JoinedBelow, paddings);
    if (!InStyleSheet) {
        Write("\\itap" + IntToStr(Level));
        if (Level == 1) Write("\\intbl");
    }
    AnsiString code;
    Data.DoSaveRTFExtra(rv_rtfs_ParaStyle, &para, ParaNo, -1, InStyleSheet, code);
    Write(code + " ");
}

void TRtfDocWriter::WriteStyleSheet() {
    Write("{\\stylesheet");
    TParaInfos& paras = Style->ParaStyles();
    for (int i = 0; i < paras.Count(); ++i) {
        if (!paras[i]->Standard) continue;
        Write("{\\s" + IntToStr(i));
        WriteParaProps(i, nullptr, true);
        Write(RtfSafeName(paras[i]->StyleName) + ";}");
    }
    TFontInfos& texts = Style->TextStyles();
    for (int i = 0; i < texts.Count(); ++i) {
        if (!texts[i]->Standard) continue;
        Write("{\\*\\cs" + IntToStr(i + paras.Count()));
        WriteTextProps(i, true);
        Write(RtfSafeName(texts[i]->StyleName) + ";}");
    }
    Write("}");
}

void TRtfDocWriter::WriteListTable() {
    TRVListInfos* lists = Style ? &Style->ListStyles() : nullptr;
    if (!lists || lists->Count() == 0) {
        Write(LineEnd);
        return;
    }
    bool duplicate = Options & rvrtfDuplicateUnicode;
    std::vector<int32_t> listIds;
    Write("{\\*\\listtable");
    for (int i = 0; i < lists->Count(); ++i) {
        TRVListInfo& list = *(*lists)[i];
        int levelCount = list.Levels().Count();
        int written = Tables.ListLevelsWritten(i, levelCount);
        AnsiString head = "{\\list\\listtemplateid" + IntToStr(DrawUniqueId(Tables));
        if (written == 1) head += "\\listsimple1";
        WriteTextLine(Stream, head);
        for (int l = 0; l < written; ++l) {
            const TRVListLevel& level = *list.Levels()[std::min(l, levelCount - 1)];
            int format = LevelNumberFormat(level);
            static const int justification[] = {0, 2, 1};
            AnsiString rtf = "{\\listlevel\\levelnfc" + IntToStr(format) + "\\leveljc" +
                             IntToStr(justification[level.MarkerAlignment % 3]) + "\\li" +
                             IntToStr(Tables.Twips(level.LeftIndent)) + "\\fi" +
                             IntToStr(Tables.Twips(level.MarkerIndent - level.LeftIndent)) +
                             "\\jclisttab\\tx" + IntToStr(Tables.Twips(level.LeftIndent + level.FirstIndent));
            if (level.HasNumbering()) rtf += "\\levelstartat" + IntToStr(level.StartFrom);
            if (level.Options & rvloLegalStyleNumbering) rtf += "\\levellegal1";
            if (!(level.Options & rvloLevelReset)) rtf += "\\levelnorestart1";
            if (level.MarkerFollow != rvmfTab) rtf += "\\levelfollow" + IntToStr(level.MarkerFollow);
            AnsiString text, numbers;
            GetLevelTextRtf(level, unsigned(Data.GetDefCodePage()), duplicate, text, numbers);
            rtf += "{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}";
            Write(rtf);
            if (level.UsesFont())
                WriteMarkerFontRtf(Stream, const_cast<TRVListLevel&>(level).Font(), Tables, *Style);
            WriteTextLine(Stream, "}");
        }
        int32_t id = DrawUniqueId(Tables);
        listIds.push_back(id);
        WriteTextLine(Stream, "\\listid" + IntToStr(id) + "}");
    }
    WriteTextLine(Stream, "}");
    WriteListOverrideTable(listIds);
}

void TRtfDocWriter::WriteListOverrideTable(const std::vector<int32_t>& ListIds) {
    WriteTextLine(Stream, "{\\*\\listoverridetable");
    int number = 1;
    Tables.RestartOverrides.clear();
    for (std::size_t i = 0; i < ListIds.size(); ++i) {
        AnsiString id = IntToStr(ListIds[i]);
        WriteTextLine(Stream,
                      "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + IntToStr(number++) + "}");
        // Those of notes too, which the document's marker list does not
        // hold.
        for (const TRVMarkerItemInfo* marker : Tables.RestartingMarkers) {
            if (marker->ListNo != int(i)) continue;
            Tables.RestartOverrides[marker] = number;
            const int written = TRVRTFTables::ListLevelWritten(marker->Level);
            AnsiString rtf = "{\\listoverride\\listid" + id + "\\listoverridecount" + IntToStr(written + 1);
            for (int below = 0; below < written; ++below)
                rtf += "{\\lfolevel}";
            rtf += "{\\lfolevel\\listoverridestartat\\levelstartat" + IntToStr(marker->StartFrom) + "}";
            WriteTextLine(Stream, rtf + "\\ls" + IntToStr(number++) + "}");
        }
    }
    WriteTextLine(Stream, "}");
    // From counts to each list's first override number.
    int first = 1;
    for (int i = 0; i < Tables.ListOverrideCounts.Count(); ++i) {
        int count = Tables.ListOverrideCounts[i];
        Tables.ListOverrideCounts.SetItem(i, first);
        first += count;
    }
}

void TRtfDocWriter::WriteHeader(TColor) {
    unsigned codePage = DocumentCodePage();
    int language =
        Style && Style->TextStyles().Count() > 0 ? RtfLanguage(Style->TextStyles()[0]->Charset, codePage) : 0;
    Write("{\\rtf1\\ansi\\ansicpg" + IntToStr(codePage) + "\\uc1\\deff0\\deflang" + IntToStr(language) +
          "\\deflangfe" + IntToStr(language));
    TRVBiDiMode bidi = Data.GetBiDiMode();
    if (bidi == rvbdLeftToRight) Write("\\ltrdoc");
    if (bidi == rvbdRightToLeft) Write("\\rtldoc");
    if (FindFirstEndnoteInData(&Data))
        Write("\\fet2{\\*\\aftnsep\\pard\\plain\\chftnsep }{\\*\\aftnsepc\\pard\\plain\\chftnsepc}");
    if (FindFirstFootnoteInData(&Data))
        Write("\\fet2{\\*\\ftnsep\\pard\\plain\\chftnsep }{\\*\\ftnsepc\\pard\\plain\\chftnsepc}");
    if (Options & rvrtfSaveDocParameters) {
        if (TRVDocParameters* params = Data.GetDocParameters(false)) {
            params->WriteDocParametersRtf(Stream);
            Tables.PageTextWidth = params->GetTextWidthTwips();
        } else {
            WriteTextLine(Stream, "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440");
            Tables.PageTextWidth = TRVDocParameters().GetTextWidthTwips();
        }
    }
    WriteFontTable();
    WriteColorTable();
    if (SaveStyleSheet() && Style) WriteStyleSheet();
    WriteListTable();
    // A file that names its maker is read as written: without the name,
    // other readers take a run of spaces for a narrower space and a blank.
    WriteTextLine(Stream, "{\\*\\generator Luvora;}");
    Tables.ListOverridesInUse.Assign(Tables.ListOverrideCounts);
    AnsiString code;
    Data.DoSaveRTFExtra(rv_rtfs_Doc, nullptr, -1, -1, false, code);
    if (!code.empty()) WriteTextLine(Stream, code);
}

void TRtfDocWriter::WriteBookmark(const TRVCPInfo& Checkpoint) {
    AnsiString name = Checkpoint.Name.empty() ? "ZoroZudoCheckpoint" + IntToStr(FCheckpoints)
                                              : RtfBookmarkName(Checkpoint.Name);
    Write("{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}");
    ++FCheckpoints;
}

void TRtfDocWriter::WriteSelectionListParagraph(int StartItemNo) {
    int first = Data.GetFirstParaItem(StartItemNo);
    if (first == StartItemNo) return;
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(&Data.LiveItem(first));
    if (!marker) return;
    int paraNo = marker->ParaNo;
    if (SaveStyleSheet() && Style && Style->ParaStyles()[paraNo]->Standard) Write("\\s" + IntToStr(paraNo));
    WriteParaProps(paraNo, marker, false);
    marker->SaveRTF(Stream, Path, &Data, first, Data.GetItemText(first), Level, Tables);
    FLastParaNo = paraNo;
    FLastMeeting = {};
    FListParagraph = true;
    FFirstParagraph = false;
}

bool TRtfDocWriter::Writes(int ItemNo, int StartItemNo, int StartOffs, int EndItemNo, int EndOffs) const {
    if (StartItemNo == EndItemNo && Data.LiveItem(ItemNo).StyleNo >= 0) return true;
    if (Data.GetItemText(ItemNo).empty()) return true;
    return !(ItemNo == StartItemNo && StartOffs >= Data.ItemEndOffset(ItemNo)) &&
           !(ItemNo == EndItemNo && EndOffs <= Data.ItemStartOffset(ItemNo));
}

TBoxMeeting TRtfDocWriter::BoxMeeting(int ItemNo, int StartItemNo, int StartOffs, int EndItemNo,
                                      int EndOffs) const {
    TBoxMeeting meeting;
    if (!Style) return meeting;
    auto para = [&](int No) -> const TParaInfo& {
        return *Style->ParaStyles().GetItem(Data.LiveItem(No).ParaNo);
    };
    auto boxed = [&](int No) {
        return !Data.LiveItem(No).GetBoolValue(iqFullLine) && IsBoxed(para(No)) &&
               Writes(No, StartItemNo, StartOffs, EndItemNo, EndOffs);
    };
    // One box in the window (bordered alike, as wide) and in what is
    // written (a list item's indents are its level's).
    auto oneBox = [&](int Upper, int Lower) {
        const TParaInfo &upper = para(Upper), &lower = para(Lower);
        auto level = [&](int No) {
            return IndentsLevel(dynamic_cast<const TRVMarkerItemInfo*>(&Data.LiveItem(No)), Style);
        };
        return upper.Border().IsEqual(lower.Border()) &&
               upper.LeftIndent + std::min(upper.FirstIndent, 0) ==
                   lower.LeftIndent + std::min(lower.FirstIndent, 0) &&
               upper.RightIndent == lower.RightIndent &&
               WrittenBoxLeft(upper, level(Upper)) == WrittenBoxLeft(lower, level(Lower));
    };
    if (!boxed(ItemNo)) return meeting;
    if (ItemNo > StartItemNo) {
        const int above = Data.GetFirstParaItem(ItemNo - 1);
        meeting.JoinedAbove = above >= StartItemNo && boxed(above) && oneBox(above, ItemNo);
    }
    int below = ItemNo + 1;
    while (below <= EndItemNo && !Data.IsParaStart(below))
        ++below;
    if (below <= EndItemNo && boxed(below)) {
        meeting.BoxedBelow = true;
        meeting.JoinedBelow = oneBox(ItemNo, below);
    }
    return meeting;
}

void TRtfDocWriter::StartParagraph(int ItemNo, TCustomRVItemInfo& Item, const TBoxMeeting& Meeting) {
    Write(LineEnd);
    if (!Item.StartsParagraph()) {
        Write("\\line ");
        return;
    }
    bool fullLine = Item.GetBoolValue(iqFullLine);
    // A cell never starts a page, as the reader takes it.
    const bool pageBreak = Item.GetPageBreakBefore() && Level == 0;
    bool closed = Tables.ParagraphClosed;
    Tables.ParagraphClosed = false;
    if (!FFirstParagraph && !closed) {
        Write("\\par ");
        // After the paragraph's end, which keeps the superscript mark.
        EndSuperscript();
        if (FListParagraph) {
            Write("\\plain");
            FLastTextStyle = -1;
        }
    }
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(&Item);
    const TRVListLevel* level = marker ? marker->GetLevelInfo(Style) : nullptr;
    FListParagraph = marker != nullptr;
    // A break goes with the properties of the paragraph it starts: other
    // readers take a break among those of the paragraph before for an
    // item of its list. A rule or a table follows its break; a paragraph
    // starts a page by its properties (\pagebb), which the next one ends.
    if (Item.ParaNo != FLastParaNo || level != FLastListLevel || !(Meeting == FLastMeeting) || pageBreak ||
        FPageBreakBefore) {
        Write("\\pard");
        FPageBreakBefore = pageBreak && !fullLine;
        if (FPageBreakBefore) Write("\\pagebb");
        if (SaveStyleSheet() && Style && Style->ParaStyles()[Item.ParaNo]->Standard)
            Write("\\s" + IntToStr(Item.ParaNo));
        WriteParaProps(Item.ParaNo, marker, false, Meeting);
        FLastParaNo = Item.ParaNo;
        FLastMeeting = Meeting;
    }
    if (pageBreak && fullLine) Write("\\page ");
    (void)ItemNo;
}

bool TRtfDocWriter::StartHyperlink(int ItemNo, TCustomRVItemInfo& Item) {
    if (!Item.GetBoolValueEx(iqxHyperlink, Style)) return false;
    AnsiString target, extras;
    Data.DoWriteHyperlink(Item.JumpID + Data.FirstJumpNo, &Data, ItemNo, rvsfRTF, target, extras);
    if (!target.empty() && target[0] == '#') {
        target = RtfBookmarkName(target.substr(1));
        if (extras.find('\0') == AnsiString::npos)
            extras = AnsiString("\\l") + '\0' + extras;
        else
            extras = "\\l " + extras;
    } else {
        target = RtfEscapeFieldInstruction(target);
    }
    if (target.empty() && extras.empty()) return false;
    EndSuperscript();
    std::size_t zero = extras.find('\0');
    AnsiString before = zero == AnsiString::npos ? AnsiString() : extras.substr(0, zero);
    AnsiString after = zero == AnsiString::npos ? extras : extras.substr(zero + 1);
    if (before.empty() || before.back() != ' ') before += ' ';
    if (after.empty() || after.front() != ' ') after.insert(after.begin(), ' ');
    Write("{\\field{\\*\\fldinst HYPERLINK " + RtfEscapeAnsi(before, false, false) + "\"" + target + "\"" +
          RtfEscapeAnsi(after, false, false) + "}{\\fldrslt ");
    FLastTextStyle = -1;
    return true;
}

void TRtfDocWriter::WriteItem(int ItemNo, int StartItemNo, int StartOffs, int EndItemNo, int EndOffs) {
    TCustomRVItemInfo& item = Data.LiveItem(ItemNo);
    const AnsiString& text = Data.GetItemText(ItemNo);
    bool isText = item.StyleNo >= 0;
    if (!Writes(ItemNo, StartItemNo, StartOffs, EndItemNo, EndOffs)) return;
    if (!item.GetContinuesParagraph())
        StartParagraph(ItemNo, item,
                       item.StartsParagraph() ? BoxMeeting(ItemNo, StartItemNo, StartOffs, EndItemNo, EndOffs)
                                              : TBoxMeeting());
    FFirstParagraph = false;
    // A list item's text comes first, as word processors write it: others
    // take a paragraph that starts with anything else for one without a
    // number. The bookmark at its start follows it.
    const bool listText = dynamic_cast<TRVMarkerItemInfo*>(&item) != nullptr;
    if (item.Checkpoint && !listText) WriteBookmark(*item.Checkpoint);
    bool link = StartHyperlink(ItemNo, item);

    int textStyle = -1;
    if (isText) {
        int styleNo = Data.GetActualStyle(item);
        if (!Style || IsTextStyleSavedToRtf(*Style->TextStyles()[styleNo])) textStyle = styleNo;
    } else if (item.GetAssociatedTextStyleNo() >= 0) {
        textStyle = Data.ResolveStyleNo(item.GetAssociatedTextStyleNo(), item.ParaNo);
    }
    if (textStyle >= 0) {
        if (textStyle != FLastTextStyle) {
            EndSuperscript();
            Write("\\plain ");
            if (SaveStyleSheet() && Style && textStyle < Style->TextStyles().Count() &&
                Style->TextStyles()[textStyle]->Standard)
                Write("\\cs" + IntToStr(textStyle + Style->ParaStyles().Count()));
            WriteTextProps(textStyle, false);
            FLastTextStyle = textStyle;
            FSuperscript = Style && textStyle < Style->TextStyles().Count() &&
                           Style->TextStyles()[textStyle]->SubSuperScriptType == rvsssSuperScript;
        }
        AnsiString part = text;
        if (isText) {
            int from = 1, to = Data.ItemLength(ItemNo) + 1;
            if (ItemNo == StartItemNo) from = StartOffs;
            if (ItemNo == EndItemNo) to = EndOffs;
            part = ItemTextCopy(text, from, to - from, item.ItemOptions);
        }
        AnsiString saved;
        if (Data.DoSaveItemToFile(Path, &Data, ItemNo, rvsfRTF, false, saved)) {
            Write(saved);
        } else if (!isText) {
            item.SaveRTF(Stream, Path, &Data, ItemNo, text, Level, Tables);
        } else {
            bool raw = Style && (Style->TextStyles()[textStyle]->Options & rvteoRTFCode);
            unsigned codePage = unsigned(Data.GetStyleCodePage(textStyle));
            bool symbol = Style && Style->TextStyles()[textStyle]->Charset == SymbolCharset;
            if (item.IsUnicode())
                WriteRtfUnicodeText(Stream, part, codePage, Options & rvrtfDuplicateUnicode, raw);
            else if (!raw && !symbol && (Options & rvrtfDuplicateUnicode))
                Write(AnsiTextToRtf(part, codePage));
            else
                Write(raw ? RtfEscapeAnsi(part, true, true) : RtfEscapeCodePageText(part, codePage, true));
        }
    } else {
        bool rtl = Data.GetParaBiDiMode(item.ParaNo) == rvbdRightToLeft;
        if (rtl) Write("\\ltrpar");
        AnsiString saved;
        if (Data.DoSaveItemToFile(Path, &Data, ItemNo, rvsfRTF, false, saved))
            Write(saved);
        else
            item.SaveRTF(Stream, Path, &Data, ItemNo, text, Level, Tables);
        if (rtl) Write("\\rtlpar");
        FLastTextStyle = -1;
    }
    if (item.Checkpoint && listText) WriteBookmark(*item.Checkpoint);
    if (link) {
        EndSuperscript();
        Write("}}");
        FLastTextStyle = -1;
    }
}

} // namespace

// ---------------------------------------------------------------- font table

int TRVRTFFontTable::Find(const AnsiString& FontName, uint8_t Charset) const {
    return TRVRTFFontTableFind(FItems, FontName, Charset);
}

int TRVRTFFontTable::AddUnique(const AnsiString& FontName, uint8_t Charset) {
    int index = Find(FontName, Charset);
    if (index >= 0) return index;
    FItems.push_back({FontName, Charset});
    return Count() - 1;
}

int TRVRTFTables::ListLevelsWritten(int ListNo, int LevelCount) const {
    if (LevelCount <= 0) return 0;
    const bool deeper = ListNo >= 0 && ListNo < int(ListDeepestLevels.size()) &&
                        ListDeepestLevels[std::size_t(ListNo)] >= LevelCount;
    return LevelCount == 1 && !deeper ? 1 : RtfListLevels;
}

// ---------------------------------------------------------------- the document's entries

void TCustomRVData::FillRtfTables(TRVRTFTables& Tables, bool AddStyles) {
    TRVStyle* style = GetRVStyle();
    if (AddStyles) {
        Tables.ColorList.Clear();
        Tables.ListOverrideCounts.Clear();
        Tables.RestartingMarkers.clear();
        static const TColor fixed[] = {
            clWindowText,       RGB(0, 0, 0),      RGB(0, 0, 255),   RGB(0, 255, 255),   RGB(0, 255, 0),
            RGB(255, 0, 255),   RGB(255, 0, 0),    RGB(255, 255, 0), RGB(255, 255, 255), RGB(0, 0, 128),
            RGB(0, 128, 128),   RGB(0, 128, 0),    RGB(128, 0, 128), RGB(128, 0, 0),     RGB(128, 128, 0),
            RGB(128, 128, 128), RGB(192, 192, 192)};
        for (TColor color : fixed)
            Tables.ColorList.Add(int32_t(color));
        if (style) {
            TFontInfos& texts = style->TextStyles();
            for (int i = 0; i < texts.Count(); ++i) {
                TFontInfo& t = *texts[i];
                for (TColor c : {t.Color, t.BackColor, t.HoverColor, t.HoverBackColor, t.UnderlineColor,
                                 t.HoverUnderlineColor})
                    Tables.ColorList.AddUniqueColor(c);
            }
            TParaInfos& paras = style->ParaStyles();
            for (int i = 0; i < paras.Count(); ++i) {
                if (paras[i]->Border().Style != rvbNone)
                    Tables.ColorList.AddUniqueColor(paras[i]->Border().Color);
                Tables.ColorList.AddUniqueColor(paras[i]->Background().Color);
            }
            TRVListInfos& lists = style->ListStyles();
            for (int i = 0; i < lists.Count(); ++i) {
                Tables.ListOverrideCounts.Add(1);
                for (int l = 0; l < lists[i]->Levels().Count(); ++l)
                    if (lists[i]->Levels()[l]->UsesFont())
                        Tables.ColorList.AddUniqueColor(lists[i]->Levels()[l]->Font().Color());
            }
        }
    }
    for (int i = 0; i < ItemCount(); ++i)
        if (TCustomRVItemInfo& item = LiveItem(i); item.StyleNo < 0) item.FillRTFTables(Tables, this);
}

// ---------------------------------------------------------------- saving

namespace {

// The header and the word that opens the text.
void StartRtfDocument(TCustomRVData& Data, TRtfDocWriter& Writer, TStream& Stream, TColor Color) {
    Writer.WriteHeader(Color);
    WriteText(Stream, Data.GetRTFOptions() & rvrtfDuplicateUnicode ? "\\uc1" : "\\uc0");
}

void BuildRtfTables(TCustomRVData& Data, TRtfDocWriter& Writer, TRVRTFTables& Tables, TColor Color) {
    Tables.TwipsPerPixel = 1440.0 / GetScreenPixelsPerInchY();
    Writer.BuildFontTable();
    Data.FillRtfTables(Tables, true);
    if (Color != clWindow) Tables.ColorList.AddUniqueColor(Color);
}

// A document without text is still a file readers open: the header and the
// closing brace.
bool SaveEmptyRtf(TCustomRVData& Data, TStream& Stream, const AnsiString& Path, TColor Color,
                  bool WithCheckpoint) {
    try {
        TRVRTFTables tables;
        TRtfDocWriter writer(Data, Stream, Path, 0, tables);
        BuildRtfTables(Data, writer, tables, Color);
        StartRtfDocument(Data, writer, Stream, Color);
        if (WithCheckpoint && Data.PendingCheckpoint) writer.WriteBookmark(*Data.PendingCheckpoint);
        WriteText(Stream, "}");
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace

bool TCustomRVData::SaveRtf(TStream& Stream, const AnsiString& Path, bool SelectionOnly, int Level,
                            TColor Color, TRVRTFTables* Tables, bool CompleteDocument) {
    if (SelectionOnly)
        if (TCustomRVData* sub = GetActiveSubDocument())
            return sub->SaveRtf(Stream, Path, SelectionOnly, Level, Color, Tables, true);
    int startNo, startOffs, endNo, endOffs;
    bool partial;
    GetSaveRange(SelectionOnly, startNo, startOffs, endNo, endOffs, partial);
    bool top = Level == 0 && CompleteDocument;
    if (partial || startNo < 0 || startNo > endNo) {
        // An empty selection copies nothing; an empty document is still RTF.
        if (top && !SelectionOnly) return SaveEmptyRtf(*this, Stream, Path, Color, true);
        return true;
    }
    std::unique_ptr<TRVRTFTables> own;
    if (top || !Tables) {
        own = std::make_unique<TRVRTFTables>();
        Tables = own.get();
    }
    try {
        TRtfDocWriter writer(*this, Stream, Path, Level, *Tables);
        if (own) BuildRtfTables(*this, writer, *Tables, Color);
        if (top) {
            StartRtfDocument(*this, writer, Stream, Color);
            if (SelectionOnly) writer.WriteSelectionListParagraph(startNo);
        }
        for (int i = startNo; i <= endNo; ++i)
            writer.WriteItem(i, startNo, startOffs, endNo, endOffs);
        if (PendingCheckpoint) writer.WriteBookmark(*PendingCheckpoint);
        if (top) {
            bool paraEnd = !SelectionOnly || ((endNo == ItemCount() - 1 || IsParaStart(endNo + 1)) &&
                                              endOffs >= ItemEndOffset(endNo));
            // A rule ends its paragraph itself.
            bool closedByRule = Tables->ParagraphClosed && dynamic_cast<TRVBreakItemInfo*>(&LiveItem(endNo));
            if (paraEnd && !closedByRule) WriteText(Stream, "\\par");
            WriteText(Stream, "}");
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool TCustomRVData::SaveRtfFile(const AnsiString& FileName, bool SelectionOnly, TColor Color) {
    try {
        TRVSaveFileStream file(FileName);
        AnsiString path = ExtractFilePath(FileName);
        if (!SaveRtf(file, path, SelectionOnly, 0, Color, nullptr, true)) return false;
        // A file is RTF even when the selection held nothing to write.
        if (file.Position() == 0 && !SaveEmptyRtf(*this, file, path, Color, false)) return false;
        file.Commit();
        return true;
    } catch (...) {
        return false;
    }
}
