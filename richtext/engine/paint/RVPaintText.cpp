// The display text of drawing items and the drawing of a piece of text in
// its state: selected, hovered, at the start or end of its item.
#include <algorithm>

#include "platform/canvas/TextPlacement.h"
#include "richtext/engine/paint/RVPaintText_p.h"
#include "richtext/engine/style/RVStyle.h"

// Cuts the visible characters of a drawing item out of its item's text and paints a run of them in
// a given state. The cache converts an item once and cuts each later piece from that copy, so it
// suits one document whose text stays unchanged meanwhile. The result lives in the cache and is
// overwritten by the next call. Draw takes such a text and positions within it, and sets the
// colours before it measures or paints.
const WideString& TRVDisplayTextCache::Get(const TCustomRVFormattedData& Data, int DrawItemNo,
                                           bool ShowSpecial) {
    const TRVDrawLineInfo& d = *Data.DrawItems[DrawItemNo];
    TRVStyle& style = *Data.GetRVStyle();
    int styleNo = Data.GetItemStyle(d.ItemNo);
    if (FItemNo != d.ItemNo) {
        FItemNo = d.ItemNo;
        FRaw.clear();
        RVItemTextToWide(Data.GetItemText(d.ItemNo), Data.GetItemOptions(d.ItemNo),
                         style.GetStyleCodePage(styleNo), FRaw);
    }
    // Offs is 1-based. Both values are clamped to the text: with 5 characters, Offs 4 and Length 3
    // give from 3 and n 2.
    std::size_t from = std::min(std::size_t(std::max(d.Offs - 1, 0)), FRaw.size());
    std::size_t n = std::min(std::size_t(std::max(d.Length, 0)), FRaw.size() - from);
    bool allCaps = style.TextStyles().GetItem(styleNo)->StyleEx & rvfsAllCaps;
    FPiece = AdjustTextForDisplay(std::u16string_view(FRaw).substr(from, n), allCaps,
                                  Data.IsDrawItemWrapEnd(DrawItemNo), ShowSpecial, false);
    return FPiece;
}

void TRVTextPiece::Draw(const WideString& Text, int From, int To, bool Selected, bool Hover) {
    const TRVDrawLineInfo& d = *Data.DrawItems[DrawItemNo];
    int n = int(Text.size());
    // To is exclusive, so n + 1 means up to the end. For 5 characters, 0 and 9 become 1 and 6; an
    // empty text gives 1 and 1, which counts as both start and end.
    From = std::clamp(From, 1, n + 1);
    To = std::clamp(To, From, n + 1);
    TRVTextDrawStates state =
        (Focused ? rvtsControlFocused : 0) | (Selected ? rvtsSelected : 0) | (Hover ? rvtsHover : 0);
    bool atStart = From == 1, atEnd = To == n + 1;
    // The position flags are worked out only when a handler is there to receive them.
    if (Style.OnDrawStyleText) {
        if (atStart) state |= rvtsDrawItemStart | (d.Offs <= 1 ? rvtsItemStart : 0);
        if (atEnd) state |= rvtsDrawItemEnd | (Data.IsDrawItemLastOfItem(DrawItemNo) ? rvtsItemEnd : 0);
    }
    // This comes before the bidirectional branch, which returns without reaching DrawStyleText and
    // passes no state on.
    Style.ApplyStyleColor(Canvas, StyleNo, state, false, rvcmColor);
    // Part of a text whose characters stand in display order: drawn where
    // they stand in the whole.
    if (!(atStart && atEnd) &&
        (Data.GetItemBiDiMode(d.ItemNo) != rvbdUnspecified || TextNeedsPlacement(Text)) &&
        DrawBiDiTextPart(d.Left + DX + d.SpaceBefore, d.Top + DY, d.Width - d.SpaceBefore, d.Height,
                         WideToRawUnicode(Text), Canvas, From, To - 1, ioUnicodeText, 0))
        return;
    std::u16string_view all(Text);
    std::u16string_view part = all.substr(std::size_t(From - 1), std::size_t(To - From));
    int left = d.Left + DX, width, spaceBefore = 0;
    // The first piece includes the space before the text in its width. A later piece starts past
    // it: with a space of 4 and 30 pixels of preceding text, left moves by 34.
    if (atStart) {
        spaceBefore = d.SpaceBefore;
        width = atEnd ? d.Width : Canvas.TextWidth(WideString(part)) + d.SpaceBefore;
    } else {
        left += d.SpaceBefore + Canvas.TextWidth(WideString(all.substr(0, std::size_t(From - 1))));
        width = Canvas.TextWidth(WideString(part));
    }
    if (Special) state |= rvtsSpecialCharacters;
    // The band goes under the text, so it is filled first, one pixel wider on either side.
    if (Selected && Lines) Canvas.FillRect(Rect(left - 1, BandTop, left + width + 1, BandBottom));
    Style.DrawStyleText(WideToRawUnicode(part), ioUnicodeText, Canvas, d.ItemNo, d.Offs + From - 1, StyleNo,
                        const_cast<TCustomRVFormattedData*>(&Data), spaceBefore, left, d.Top + DY, width,
                        d.Height, state, false, false, rvcmColor, BiDiMode);
}
