// Resetting, copying and completing the RTF reader's formatting records.
#include "richtext/import/rtf/RVRTFProps.h"

#include <algorithm>

// Keeps the RTF reader's formatting records consistent while words edit them one at a time. The
// side indents are worked out again from the four stored indent words at each change, so it does
// not matter whether the direction word comes before or after them. While tabs are read, the list
// carries one unfinished entry at its end; Finalise drops it, and also folds the shading into the
// background. Finalise clears or flags what it has used, so a second call on the same state
// changes nothing.
bool TRVRTFParaBorder::AnyPresent() const {
    return std::any_of(Sides.begin(), Sides.end(), [](const TRVRTFBorderSide& S) { return S.Type != 0; });
}

void TRVRTFCharProperties::Reset(int ALanguage, int AFontIndex) {
    *this = TRVRTFCharProperties();
    Language = ALanguage;
    FontIndex = AFontIndex;
}

void TRVRTFMarkerProperties::CopyFrom(const TRVRTFMarkerProperties& Source, bool Inherit) {
    NumberType = Source.NumberType;
    Alignment = Source.Alignment;
    Indent = Source.Indent;
    Space = Source.Space;
    Start = Source.Start;
    Fixed = Source.Fixed;
    TextBefore = Source.TextBefore;
    TextAfter = Source.TextAfter;
    Hanging = Source.Hanging;
    if (!Inherit) {
        FontIndex = Source.FontIndex;
        FontStyle = Source.FontStyle;
        Color = Source.Color;
        FontSize = Source.FontSize;
        Level = Source.Level;
        return;
    }
    if (!(Source.Fixed & rtf_fixed_Color)) Color = Source.Color;
    if (!(Source.Fixed & rtf_fixed_Font)) FontIndex = Source.FontIndex;
    if (!(Source.Fixed & rtf_fixed_Size)) FontSize = Source.FontSize;
    FontStyle = Source.FontStyle;
}

void TRVRTFParaProperties::Reset() {
    // The assignment below wipes the whole record, so the table words are saved first.
    // KeepTableLevel is set again with them and therefore outlasts later resets too.
    bool keepLevel = KeepTableLevel;
    int32_t level = TableLevel;
    bool inTable = InTable;
    *this = TRVRTFParaProperties();
    if (keepLevel) {
        KeepTableLevel = true;
        TableLevel = level;
        InTable = inTable;
    }
}

void TRVRTFParaProperties::SetIndent(int Word, int32_t Twips) {
    // A count run out keeps the last word the latest.
    if (IndentWordCount < UINT32_MAX) ++IndentWordCount;
    // The mask keeps the index inside the four entries. Counting starts at 1, so an At of 0 still
    // means the word never came.
    IndentWords[std::size_t(Word & 3)] = {Twips, IndentWordCount};
    SetRightToLeft(RightToLeft);
}

void TRVRTFParaProperties::SetRightToLeft(bool Value) {
    RightToLeft = Value;
    // Example: Start 720 came first, then Left 360. Left to right, the left indent is 360, the
    // later word. Right to left, Start names the right side, so the right indent becomes 720 and
    // the left stays 360.
    auto later = [](const TIndentWord& A, const TIndentWord& B) { return A.At >= B.At ? A : B; };
    const TIndentWord& start = IndentWords[rtf_indent_Start];
    const TIndentWord& end = IndentWords[rtf_indent_End];
    const TIndentWord left = later(IndentWords[rtf_indent_Left], RightToLeft ? end : start);
    const TIndentWord right = later(IndentWords[rtf_indent_Right], RightToLeft ? start : end);
    LeftIndent = left.Value;
    RightIndent = right.Value;
}

TRVRTFParaBorder& TRVRTFParaProperties::EditBorder() {
    FrameLine = false;
    if (!Border) Border.emplace();
    return *Border;
}

TRVRTFTab& TRVRTFParaProperties::TabBeingBuilt() {
    // Words after the tabs were completed start a tab of their own rather
    // than change the last complete one.
    if (Tabs.empty() || TabsFinalised) {
        Tabs.emplace_back();
        TabsFinalised = false;
    }
    return Tabs.back();
}

void TRVRTFParaProperties::CompleteTab(int32_t Position) {
    TabBeingBuilt().Position = Position;
    // Beyond the limit the last tab is built again in place.
    if (int(Tabs.size()) <= RVRTFMaxTabs)
        Tabs.emplace_back();
    else
        Tabs.back() = TRVRTFTab();
}

TColor BlendShading(TColor Background, TColor Pattern, int Shading) {
    if (Background == clNone) Background = 0xFFFFFF;
    // The clamp keeps each blended channel within 0..255. A white channel with a black pattern at
    // 2500 gives 255 * 7500 / 10000 = 191.
    Shading = std::clamp(Shading, 0, 10000);
    auto channel = [&](int Shift) {
        int b = int((Background >> Shift) & 0xFF), p = int((Pattern >> Shift) & 0xFF);
        return TColor((b * (10000 - Shading) + p * Shading) / 10000) << Shift;
    };
    return channel(0) | channel(8) | channel(16);
}

void TRVRTFParaProperties::Finalise() {
    if (Shading != 0) {
        Background = BlendShading(Background, PatternColor, Shading);
        Shading = 0;
    }
    if (!Tabs.empty() && !TabsFinalised) {
        Tabs.pop_back();
        // Walking backwards lets erase shift only entries already visited. With several list tabs,
        // the first in the list sets the position last and so wins.
        for (int i = int(Tabs.size()) - 1; i >= 0; --i)
            if (Tabs[std::size_t(i)].ListTab) {
                ListTabPosition = Tabs[std::size_t(i)].Position;
                Tabs.erase(Tabs.begin() + i);
            }
        TabsFinalised = true;
    }
}

TRVRTFMarkerProperties& TRVRTFSectionProperties::EditDefaultNumbering(int Level) {
    // Levels 1..11 map to entries 0..10; at() throws for a level outside them.
    if (DefaultNumbering.empty()) DefaultNumbering.resize(11);
    return DefaultNumbering.at(std::size_t(Level - 1));
}

void TRVRTFRowProperties::Reset() {
    WidthInPercent = LastRow = EngineUnits = false;
    Gap = Left = Height = BestWidth = 0;
    Border.Reset();
    CurrentBorderSide = 0;
    // One cell is there from the start, so LastCell has something to return.
    Cells.assign(1, TRVRTFCellProperties());
    ShadingPending = TrailingCell = true;
    Padding = {};
    PaddingInTwips = {};
    Spacing = {};
    SpacingInTwips = {};
}
