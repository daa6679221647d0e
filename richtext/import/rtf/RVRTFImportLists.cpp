// Lists and paragraph numbering from RTF: list styles made or found for
// the RTF list table and for old-style numbering, list markers at the
// start of numbered paragraphs, and markers completed from what their
// paragraph turned out to be.
#include <algorithm>
#include <cmath>

#include "richtext/engine/items/RVMarker.h"
#include "richtext/import/rtf/RVRTFImport_p.h"

namespace {

TRVListType MapListType(uint8_t NumberType) {
    switch (NumberType) {
    case 2:
        return rvlstLowerAlpha;
    case 3:
        return rvlstUpperAlpha;
    case 4:
        return rvlstLowerRoman;
    case 5:
        return rvlstUpperRoman;
    case 6:
    case 7:
        return rvlstBullet;
    default:
        return rvlstDecimal;
    }
}

// The marker of a list level as the list styles hold it.
struct TLevelFormat {
    TRVListType Type = rvlstDecimal;
    AnsiString Format;
    AnsiString Format2;
    WideString FormatW;
    AnsiString FontName;
    uint8_t Charset = 1;
    bool NoNumber = false;
    TRVMarkerFollow Follow = rvmfTab;
};

// At -O3 GCC 12 cannot bound the length when "%" goes in front of
// IntToStr(b) and warns that the copy may overlap; the literal and the new
// string never share storage, so the warning is the compiler's error.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TLevelFormat MakeLevelFormat(const TRVRTFListLevel97& Level, const TRVRTFFontList& Fonts) {
    TLevelFormat f;
    f.Type = MapListType(Level.NumberType);
    // A level without a number shows its text alone, as a bullet would.
    const bool numbered = Level.NumberType != 7;
    f.NoNumber = !numbered;
    f.Follow = Level.Follow <= rvmfNothing ? TRVMarkerFollow(Level.Follow) : rvmfTab;
    for (std::size_t i = 1; i < Level.LevelText.size(); ++i) {
        auto b = uint8_t(Level.LevelText[i]);
        if (b < 10 && !numbered) continue;
        if (b < 10) {
            AnsiString numbered = "%" + IntToStr(b) + ":s";
            f.Format += b == 0 ? AnsiString("%s") : numbered;
            f.Format2 += numbered;
        } else if (b == '%') {
            // A percent sign of the text is no placeholder.
            f.Format += "%%";
            f.Format2 += "%%";
        } else {
            f.Format += char(b);
            f.Format2 += char(b);
        }
    }
    int font = Level.FontIndex >= 0 && Level.FontIndex < Fonts.Count() ? Level.FontIndex : 0;
    if (Fonts.Count() > 0) {
        f.FontName = Fonts.Items(font).Name;
        f.Charset = Fonts.Items(font).Charset;
    }
    if (!Level.LevelTextW.empty() && f.Type == rvlstBullet) {
        f.Type = rvlstUnicodeBullet;
        f.FormatW = Level.LevelTextW.substr(1);
        if (!numbered) std::erase_if(f.FormatW, [](char16_t C) { return C < 10; });
        if (f.FormatW.size() == 1) {
            char16_t c = f.FormatW[0];
            bool symbol = SameText(f.FontName, "Symbol") && c >= 0xF0A1 && c <= 0xF0FE;
            bool wingdings = SameText(f.FontName, "Wingdings") && c >= 0xF021 && c <= 0xF0FF;
            if (symbol || wingdings) {
                f.Format = f.Format2 = AnsiString(1, char(c - 0xF000));
                f.Type = rvlstBullet;
            }
        }
    }
    return f;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A list style's level made from an RTF level; F is the twips-to-pixels factor.
void FillListLevel(TRVListLevel& L, const TRVRTFListLevel97& Rtf, const TLevelFormat& Fmt, double F) {
    L.ListType = Fmt.Type;
    L.FormatString = Fmt.Format;
    L.FormatStringW = Fmt.FormatW;
    L.NoNumber = Fmt.NoNumber;
    L.MarkerFollow = Fmt.Follow;
    L.MarkerAlignment = TRVMarkerAlignment(Rtf.Alignment % 3);
    TRVMarkerFont& font = L.Font();
    font.SetName(Fmt.FontName.empty() ? AnsiString("Arial") : Fmt.FontName);
    font.Charset = Fmt.Charset;
    font.SetStyle(Rtf.FontStyle);
    font.SetColor(Rtf.Color);
    font.SetSize(Rtf.FontSize);
    L.LeftIndent = int(std::lround(Rtf.LeftIndent * F));
    L.MarkerIndent = int(std::lround(Rtf.FirstIndent * F)) + L.LeftIndent;
    L.FirstIndent = Rtf.TabPosition == -1000 ? 0 : int(std::lround(Rtf.TabPosition * F)) - L.LeftIndent;
    L.StartFrom = Rtf.Start;
    if (Rtf.NoRestart) L.Options &= ~rvloLevelReset;
    if (Rtf.Legal) L.Options |= rvloLegalStyleNumbering;
}

} // namespace

void TRVRTFImportRun::UpdateMarker() {
    CompleteMarker();
}

// ---------------------------------------------------------------- list styles of the list table

void TRVRTFImportRun::BuildListStyles() {
    FListsBuilt = true;
    TRVListInfos& styles = FStyle->ListStyles();
    FListStylesBefore = styles.Count();
    const double f = FTwipsToPixels;
    std::vector<bool> chosen(std::size_t(styles.Count()), false);
    FListMap.clear();
    for (const TRVRTFList97& list : Reader->ListTable()) {
        std::vector<TLevelFormat> formats;
        for (const TRVRTFListLevel97& level : list.Levels)
            formats.push_back(MakeLevelFormat(level, Reader->FontList()));
        auto matches = [&](const TRVListInfo& Style) {
            if (Style.Levels().Count() < int(list.Levels.size())) return false;
            for (std::size_t j = 0; j < list.Levels.size(); ++j) {
                const TRVRTFListLevel97& rtf = list.Levels[j];
                const TLevelFormat& fmt = formats[j];
                TRVListLevel& l = *Style.Levels()[int(j)];
                int left = int(std::lround(rtf.LeftIndent * f));
                int first = rtf.TabPosition == -1000 ? 0 : int(std::lround(rtf.TabPosition * f)) - left;
                if (l.ListType != fmt.Type || l.StartFrom != rtf.Start ||
                    l.MarkerAlignment != rtf.Alignment || l.LeftIndent != left ||
                    l.MarkerIndent != int(std::lround(rtf.FirstIndent * f)) + left ||
                    l.FirstIndent != first || bool(l.Options & rvloLevelReset) == rtf.NoRestart ||
                    bool(l.Options & rvloLegalStyleNumbering) != rtf.Legal || l.NoNumber != fmt.NoNumber ||
                    l.MarkerFollow != fmt.Follow)
                    return false;
                TRVMarkerFont& font = l.Font();
                if (font.Style() != rtf.FontStyle || font.Color() != rtf.Color ||
                    font.Size() != rtf.FontSize || !SameText(font.Name(), fmt.FontName))
                    return false;
                if (fmt.Type == rvlstUnicodeBullet
                        ? l.FormatStringW != fmt.FormatW
                        : l.FormatString != fmt.Format && l.FormatString != fmt.Format2)
                    return false;
            }
            return true;
        };
        int found = -1;
        for (int i = 0; i < styles.Count() && found < 0; ++i)
            if ((i >= int(chosen.size()) || !chosen[std::size_t(i)]) && matches(*styles[i])) found = i;
        if (found < 0) {
            TRVListInfo& style = *styles.Add();
            style.Standard = false;
            for (std::size_t j = 0; j < list.Levels.size(); ++j)
                FillListLevel(*style.Levels().Add(), list.Levels[j], formats[j], f);
            found = styles.Count() - 1;
        }
        if (found >= int(chosen.size())) chosen.resize(std::size_t(found) + 1, false);
        chosen[std::size_t(found)] = true;
        FListMap.push_back(found);
    }
}

// A list the file lost (the override names no list of the table, or a
// later table dropped it) numbers its paragraphs with plain levels, as
// other word processors do; so does a list at a level it lacks.
TRVRTFList97& TRVRTFImportRun::ParagraphList(int OverrideIndex, int& StyleNo) {
    const std::vector<TRVRTFListOverride97>& overrides = Reader->ListOverrideTable();
    const int listIndex = OverrideIndex >= 0 && OverrideIndex < int(overrides.size())
                              ? overrides[std::size_t(OverrideIndex)].ListIndex
                              : -1;
    if (listIndex >= 0 && listIndex < int(FListMap.size()) && listIndex < int(Reader->ListTable().size())) {
        StyleNo = FListMap[std::size_t(listIndex)];
        return Reader->EditListTable()[std::size_t(listIndex)];
    }
    if (FPlainListStyle < 0) {
        FStyle->ListStyles().Add()->Standard = false;
        FPlainListStyle = FStyle->ListStyles().Count() - 1;
    }
    StyleNo = FPlainListStyle;
    return FPlainList;
}

// Plain levels up to Level for a list that lacks them: a decimal number
// and a dot, from 1. A list style found among the document's gains those
// it lacks too; its own levels stay as they were.
void TRVRTFImportRun::AddPlainLevels(TRVRTFList97& List, int StyleNo, int Level) {
    while (int(List.Levels.size()) <= Level) {
        TRVRTFListLevel97& plain = List.Levels.emplace_back();
        plain.NumberType = 1;
        plain.LevelText = {char(2), char(List.Levels.size() - 1), '.'};
        plain.LevelNumbers = {char(1), char(1)};
        plain.Plain = true;
    }
    TRVListLevelCollection& levels = FStyle->ListStyles()[StyleNo]->Levels();
    while (levels.Count() <= Level) {
        TRVRTFListLevel97& rtf = List.Levels[std::size_t(levels.Count())];
        FillListLevel(*levels.Add(), rtf, MakeLevelFormat(rtf, Reader->FontList()), FTwipsToPixels);
        rtf.StyleLevelMade = true;
    }
}

// ---------------------------------------------------------------- markers

bool TRVRTFImportRun::PlaceMarker() {
    if (Props.ParaStyleMode != rvrsAddIfNeeded || !FStyle) return false;
    const TRVRTFParaProperties& para = Reader->FinalisedPara();
    // Old-style levels go up to 11; a paragraph of a level beyond is not numbered.
    if (para.Marker && para.Marker->Level > 0 && para.Marker->Level <= 11) {
        int level = para.Marker->Level;
        if (FLevelMap.empty()) FLevelMap.assign(11, -1);
        bool reset = FLevelMap[std::size_t(level - 1)] < 0;
        auto marker = std::make_unique<TRVMarkerItemInfo>(FCurrent, -1, -1, para.Marker->Start, reset);
        marker->OwnIndents = !para.FrameLine;
        marker->ParaNo = ParaStyleAt(rtf_ts_NewPara);
        Place(std::move(marker), AnsiString(), rtf_ts_NewPara);
        FLastMarkerFromList = false;
        return true;
    }
    FLevelMap.clear();
    if (para.ListOverrideIndex < 0) return false;
    if (!FListsBuilt) BuildListStyles();
    int styleNo = -1;
    TRVRTFList97& list = ParagraphList(para.ListOverrideIndex, styleNo);
    const int level = std::clamp(para.ListLevel, 0, RVRTFMaxListLevels - 1);
    AddPlainLevels(list, styleNo, level);
    int start = 1;
    bool reset = false;
    // An override's start is for a level of the list, not for a plain one.
    const std::vector<TRVRTFListOverride97>& overrides = Reader->ListOverrideTable();
    const std::vector<TRVRTFListOverrideLevel97>* starts =
        para.ListOverrideIndex < int(overrides.size())
            ? &overrides[std::size_t(para.ListOverrideIndex)].Levels
            : nullptr;
    if (starts && para.ListLevel == level && level < int(starts->size()) &&
        !list.Levels[std::size_t(level)].Plain) {
        start = (*starts)[std::size_t(level)].Start;
        reset = (*starts)[std::size_t(level)].StartOverride &&
                FOverridesStarted.emplace(para.ListOverrideIndex, level).second;
    }
    auto marker = std::make_unique<TRVMarkerItemInfo>(FCurrent, styleNo, level, start, reset);
    // A frame's line is no box of the item's.
    marker->OwnIndents = !para.FrameLine;
    marker->ParaNo = ParaStyleAt(rtf_ts_NewPara);
    Place(std::move(marker), AnsiString(), rtf_ts_NewPara);
    FLastMarkerFromList = true;
    return true;
}

void TRVRTFImportRun::CompleteMarker() {
    if (Props.ParaStyleMode != rvrsAddIfNeeded || FLastMarker < 0 || !FLastMarkerData || !FStyle) return;
    TCustomRVData& data = *FLastMarkerData;
    int index = FLastMarker;
    FLastMarker = -1;
    if (index >= data.ItemCount()) return;
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(data.GetItem(index));
    if (!marker) return;
    const TRVRTFParaProperties& para = Reader->FinalisedPara();
    const double f = FTwipsToPixels;
    if (!FLastMarkerFromList) {
        if (!para.Marker) return;
        int listNo = OldStyleListStyle(*para.Marker, para);
        if (listNo < 0) return;
        marker->ListNo = listNo;
        marker->Level = 0;
        // Legacy writers number a list across the paragraphs between its
        // items (notes, continuations, empty lines).
        int& last = FLastOldStyleLists[std::size_t(std::clamp(para.Marker->Level, 1, 11) - 1)];
        if (marker->Reset && last == listNo) marker->Reset = false;
        last = listNo;
        data.RenumberMarkersFrom(index, true);
        return;
    }
    if (para.ListOverrideIndex < 0) return;
    marker->OwnIndents = !para.FrameLine;
    int styleNo = -1;
    TRVRTFList97& list = ParagraphList(para.ListOverrideIndex, styleNo);
    // \ilvl may have changed since the marker was placed.
    const int listLevel = std::clamp(para.ListLevel, 0, RVRTFMaxListLevels - 1);
    AddPlainLevels(list, styleNo, listLevel);
    TRVRTFListLevel97& rtf = list.Levels[std::size_t(listLevel)];
    bool madeHere = styleNo >= FListStylesBefore || rtf.StyleLevelMade;
    TRVListLevel* level = madeHere && listLevel < FStyle->ListStyles()[styleNo]->Levels().Count()
                              ? FStyle->ListStyles()[styleNo]->Levels()[listLevel]
                              : nullptr;
    if (!rtf.IndentsApplied) {
        rtf.IndentsApplied = true;
        if (level) {
            const int li = para.LeftIndent, fi = para.FirstIndent, marker = li + fi;
            // The text stands at the first stop past the number, the
            // item's indent or its list tab (the paragraph's, else its
            // level's), as other word processors put it; at its indent
            // where there is none.
            const int tab = para.ListTabPosition != -1000 ? para.ListTabPosition : rtf.TabPosition;
            int text = li;
            if (tab != -1000 && tab > marker && (li <= marker || tab < li)) text = tab;
            // Without a boxed item's box, which is the item's own: the
            // window puts the number and text of a boxed item past its box.
            level->MarkerIndent = int(std::lround(double(marker) * f));
            level->LeftIndent = int(std::lround(li * f));
            level->FirstIndent = int(std::lround(text * f)) - level->LeftIndent;
        }
    }
    if (!rtf.SizeGiven) {
        const TRVRTFCharProperties& ch = Reader->State().Char();
        if (level) {
            TRVMarkerFont& font = level->Font();
            font.SetSize(ch.Size > 0 ? ch.Size : 1);
            font.SetStyle(font.Style() | ch.Style);
            font.SetColor(ch.Color);
        }
        rtf.FontSize = ch.Size;
        rtf.SizeGiven = true;
    }
}

int TRVRTFImportRun::OldStyleListStyle(const TRVRTFMarkerProperties& Numbering,
                                       const TRVRTFParaProperties& Para) {
    const TRVRTFFontList& fonts = Reader->FontList();
    if (Numbering.FontIndex < 0 || Numbering.FontIndex >= fonts.Count() || Numbering.Level <= 0 ||
        Numbering.Level > 11)
        return -1;
    int lvl = Numbering.Level;
    if (FLevelMap.empty()) FLevelMap.assign(11, -1);
    if (lvl <= 10 && FLevelMap[std::size_t(lvl - 1)] >= 0) return FLevelMap[std::size_t(lvl - 1)];
    TRVListType type;
    AnsiString format, format2;
    if (lvl == 11 || (lvl == 10 && Numbering.NumberType == 0)) {
        type = rvlstBullet;
        format = format2 = Numbering.TextBefore;
    } else {
        type = MapListType(Numbering.NumberType == 6 ? 1 : Numbering.NumberType);
        format = Numbering.TextBefore + "%s" + Numbering.TextAfter;
        format2 = Numbering.TextBefore + "%0:s" + Numbering.TextAfter;
    }
    auto alignment = TRVMarkerAlignment(lvl == 11 ? 0 : Numbering.Alignment % 3);
    int li = ToPixels(Para.LeftIndent), fi = ToPixels(Para.FirstIndent);
    int indent = ToPixels(Numbering.Indent), space = ToPixels(Numbering.Space);
    int firstIndent =
        Numbering.Hanging ? std::max(space, fi + indent) : std::max(0, std::max(indent, space) + fi);
    int markerIndent = alignment == rvmaLeft    ? li + fi
                       : alignment == rvmaRight ? firstIndent + li
                                                : (li + fi + li + firstIndent) / 2;
    const TRVRTFFont& font = fonts.Items(Numbering.FontIndex);
    TRVListInfos& styles = FStyle->ListStyles();
    int found = -1;
    for (int i = 0; i < styles.Count() && found < 0; ++i) {
        if (styles[i]->Levels().Count() == 0) continue;
        TRVListLevel& l = *styles[i]->Levels()[0];
        TRVMarkerFont& mf = l.Font();
        if (l.ListType == type && l.MarkerAlignment == alignment && l.LeftIndent == li &&
            l.FirstIndent == firstIndent && l.MarkerIndent == markerIndent &&
            mf.Size() == Numbering.FontSize && mf.Style() == Numbering.FontStyle &&
            mf.Color() == Numbering.Color && SameText(mf.Name(), font.Name) &&
            (l.FormatString == format || l.FormatString == format2))
            found = i;
    }
    if (found < 0) {
        TRVListInfo& style = *styles.Add();
        style.Standard = false;
        TRVListLevel& l = *style.Levels().Add();
        l.ListType = type;
        l.FormatString = format;
        l.MarkerAlignment = alignment;
        l.LeftIndent = li;
        l.FirstIndent = firstIndent;
        l.MarkerIndent = markerIndent;
        TRVMarkerFont& mf = l.Font();
        mf.SetName(font.Name);
        mf.Charset = font.Charset;
        mf.SetSize(Numbering.FontSize > 0 ? Numbering.FontSize : 1);
        mf.SetStyle(Numbering.FontStyle);
        mf.SetColor(Numbering.Color);
        found = styles.Count() - 1;
    }
    FLevelMap[std::size_t(lvl - 1)] = found;
    return found;
}
