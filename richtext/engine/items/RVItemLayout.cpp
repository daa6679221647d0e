// The members of items that lay them out for formatting and ask the
// document holding them for its style sheet and flags: tabs, labels and
// list markers measured on the formatting canvas, and labels, breaks and
// tabs printed.
#include <algorithm>

#include "richtext/engine/items/RVItemHost.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVTextItems.h"

namespace {

// Flag bit 10 of a document: text styles may use a resolution of their own.
constexpr uint16_t FlagResolutionOverride = 0x400;

bool UsesResolutionOverride(const TCustomRVData* RVData) {
    return RVData && (ItemHostOf(RVData)->GetFlags() & FlagResolutionOverride);
}

TRVStyle* StyleOf(const TCustomRVData* RVData) {
    return RVData ? ItemHostOf(RVData)->GetRVStyle() : nullptr;
}

// Puts a marker font on Canvas, at the style sheet's own resolution where
// the document asks for it.
void ApplyMarkerFont(TCanvas& Canvas, TRVMarkerFont& Font, TRVStyle& Style, bool Override) {
    Canvas.Font()->Assign(&Font);
    int resolution = Style.TextStyles().ResolutionOverride;
    if (resolution > 0 && Override && Font.Size() > 0)
        Canvas.Font()->SetHeight(-MulDiv(Font.Size(), resolution, 72));
    Canvas.SetTextCharacterExtra(0);
}

} // namespace

// ---------------------------------------------------------------- tab

void TRVTabItemInfo::AdjustToDocWidth(int, TRVDrawLineInfo& DrawItem, bool, bool, TCanvas& Canvas,
                                      TCustomRVData* RVData, const TRVScreenDeviceResolution*, bool,
                                      int& Descent, int& HShift) {
    HShift = 0;
    Descent = 1;
    TRVStyle* style = StyleOf(RVData);
    if (!style) return;
    style->ApplyStyle(Canvas, GetActualTextStyleNo(style), rvbdUnspecified, UsesResolutionOverride(RVData),
                      nullptr, false);
    TTextMetric tm = Canvas.TextMetrics();
    Descent = tm.tmDescent;
    DrawItem.Height = tm.tmHeight;
    DrawItem.Width = 0;
}

// ---------------------------------------------------------------- label

void TRVLabelItemInfo::AdjustToDocWidth(int, TRVDrawLineInfo& DrawItem, bool, bool, TCanvas& Canvas,
                                        TCustomRVData* RVData, const TRVScreenDeviceResolution* Resolution,
                                        bool, int& Descent, int& HShift) {
    HShift = 0;
    Descent = 1;
    TRVStyle* style = StyleOf(RVData);
    if (!style) return;
    style->ApplyStyle(Canvas, TextStyleNo, rvbdUnspecified, UsesResolutionOverride(RVData), nullptr, false);
    TTextMetric tm = Canvas.TextMetrics();
    bool device = Resolution && (Resolution->ScreenPpiX != Resolution->DevicePpiX ||
                                 Resolution->ScreenPpiY != Resolution->DevicePpiY);
    AnsiString text = device ? GetTextForPrintMeasuring(RVData) : Text;
    int width = GetTextWidthW(Canvas, RVItemTextToWide(text, 0, style->GetStyleCodePage(TextStyleNo)));
    // The minimum width is the screen's; a device measures the text alone.
    if (!device) width = std::max(width, MinWidth());
    Descent = tm.tmDescent;
    DrawItem.Width = width;
    DrawItem.Height = tm.tmHeight;
    if (!device) {
        Width = width;
        Height = tm.tmHeight;
        this->Descent = tm.tmDescent;
        SizeValid = true;
    }
}

int TRVLabelItemInfo::GetPrintedTextWidth(TCanvas& Canvas, TRVDrawLineInfo* DrawItem,
                                          TCustomRVData* RVData) const {
    TRVStyle* style = StyleOf(RVData);
    if (!style) return 0;
    style->ApplyStyle(Canvas, TextStyleNo, rvbdUnspecified, UsesResolutionOverride(RVData), nullptr, false);
    return GetTextWidthW(Canvas, RVItemTextToWide(GetTextForPrinting(RVData, DrawItem), 0,
                                                  style->GetStyleCodePage(TextStyleNo)));
}

void TRVLabelItemInfo::Print(TCanvas& Canvas, int X, int Y, TCustomRVData* RVData, TObject*,
                             TRVColorMode ColorMode, int, TRVDrawLineInfo* DrawItem,
                             const TRVScreenDeviceResolution& Resolution, bool) {
    TRVStyle* style = StyleOf(RVData);
    if (!style) return;
    UpdateSize();
    TRect r{X, Y, X + ScaleXToDevice(Width, Resolution), Y + ScaleYToDevice(Height, Resolution)};
    TRVItemDrawStates state = UsesResolutionOverride(RVData) ? rvidsUseResolutionOverride : 0;
    DrawLabelText(r, Canvas, state, *style, ColorMode, GetTextForPrinting(RVData, DrawItem));
}

// ---------------------------------------------------------------- break and
// tab

void TRVBreakItemInfo::Print(TCanvas& Canvas, int X, int Y, TCustomRVData* RVData, TObject*,
                             TRVColorMode ColorMode, int, TRVDrawLineInfo* DrawItem,
                             const TRVScreenDeviceResolution& Resolution, bool) {
    TRVStyle* style = StyleOf(RVData);
    // The page lays a break out across its document's text width.
    if (style && DrawItem) PrintFullWidth(Canvas, X, X + DrawItem->Width, Y, *style, ColorMode, Resolution);
}

void TRVTabItemInfo::Print(TCanvas& Canvas, int X, int Y, TCustomRVData* RVData, TObject*,
                           TRVColorMode ColorMode, int, TRVDrawLineInfo* DrawItem,
                           const TRVScreenDeviceResolution&, bool) {
    TRVStyle* style = StyleOf(RVData);
    if (style && DrawItem)
        DrawTab(Canvas, X, Y, *DrawItem, *style, 0, ColorMode, true, UsesResolutionOverride(RVData), false);
}

// ---------------------------------------------------------------- marker

void TRVMarkerItemInfo::MeasureContent(TCanvas& Canvas, TCustomRVData* RVData,
                                       const TRVScreenDeviceResolution* Resolution, int& Width, int& Height,
                                       int& Descent) const {
    Width = Height = Descent = 0;
    TRVStyle* style = StyleOf(RVData);
    TRVListLevel* level = style ? GetLevelInfo(style) : nullptr;
    if (!level) return;
    switch (level->ListType) {
    case rvlstPicture:
    case rvlstImageList:
    case rvlstImageListCounter:
        Width = GetImageWidth(style);
        Height = GetImageHeight(style);
        if (Resolution) {
            Width = MulDiv(Width, Resolution->DevicePpiX, Resolution->ScreenPpiX);
            Height = MulDiv(Height, Resolution->DevicePpiY, Resolution->ScreenPpiY);
        }
        return;
    default:
        break;
    }
    TRVMarkerFont& font = level->Font();
    ApplyMarkerFont(Canvas, font, *style, UsesResolutionOverride(RVData));
    WideString text =
        level->ListType == rvlstUnicodeBullet
            ? level->FormatStringW
            : RVItemTextToWide(DisplayString, 0,
                               font.Charset == 1 ? style->DefCodePage : CharsetToCodePage(font.Charset));
    TTextMetric tm = Canvas.TextMetrics();
    Width = GetTextWidthW(Canvas, text);
    Height = tm.tmHeight;
    Descent = tm.tmDescent;
}

int TRVMarkerItemInfo::GetMinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas* Canvas,
                                   TCustomRVData* RVData) const {
    TRVStyle* style = StyleOf(RVData);
    TRVListLevel* level = style ? GetLevelInfo(style) : nullptr;
    if (ListNo < 0 || Level < 0 || !level || !Canvas) return 0;
    int width, height, descent;
    MeasureContent(*Canvas, RVData, Resolution, width, height, descent);
    int after = level->MarkerAlignment == rvmaLeft    ? width
                : level->MarkerAlignment == rvmaRight ? 0
                                                      : width / 2;
    return PartAfter(*Canvas, RVData, Resolution, *level, after);
}

bool TRVMarkerItemInfo::StandsAtOwnIndents(const TCustomRVData* RVData) const {
    return OwnIndents && RVData && StyleOf(RVData) && ParaNo >= 0 &&
           ParaNo < StyleOf(RVData)->ParaStyles().Count() &&
           ItemHostOf(RVData)->HostedParaBiDiMode(ParaNo) != rvbdRightToLeft;
}

int TRVMarkerItemInfo::PartAfter(TCanvas& Canvas, TCustomRVData* RVData,
                                 const TRVScreenDeviceResolution* Resolution, TRVListLevel& Level,
                                 int ContentAfter) const {
    switch (Level.MarkerFollow) {
    case rvmfNothing:
        return ContentAfter;
    case rvmfSpace: {
        // A picture's level may have no font of its own: the default one.
        TRVMarkerFont fallback;
        ApplyMarkerFont(Canvas, Level.HasOwnFont() ? Level.Font() : fallback, *StyleOf(RVData),
                        UsesResolutionOverride(RVData));
        return ContentAfter + GetTextWidthW(Canvas, u" ");
    }
    default: {
        // A tab. The room is in screen pixels and the marker measured on
        // the device: at the printer the text stands at its indent too.
        auto device = [&](int64_t Room) {
            int m = int(std::clamp<int64_t>(Room, INT32_MIN / 2, INT32_MAX / 2));
            return Resolution ? MulDiv(m, Resolution->DevicePpiX, Resolution->ScreenPpiX) : m;
        };
        if (!StandsAtOwnIndents(RVData)) {
            // Up to the list tab where the level's indents put the text.
            return std::max(ContentAfter,
                            device(int64_t(Level.LeftIndent) + Level.FirstIndent - Level.MarkerIndent));
        }
        // Up to the first stop past the number, as other word processors
        // place an item of its own indents: its indent or its level's tab
        // (where the level's text does not stand at its indent). A number
        // wider than its room has the text right after it, as the level's
        // items do; with no room at all, the default stops take it, as
        // other word processors do.
        TRVStyle& style = *StyleOf(RVData);
        const TParaInfo& para = *style.ParaStyles().GetItem(ParaNo);
        const int64_t marker = int64_t(para.LeftIndent) + para.FirstIndent;
        int best = INT32_MAX;
        bool room = false;
        auto stop = [&](int64_t Position) {
            const int at = device(Position - marker);
            room = room || Position > marker;
            if (at > ContentAfter) best = std::min(best, at);
        };
        stop(para.LeftIndent);
        if (Level.FirstIndent != 0)
            stop(int64_t(Level.LeftIndent) + Level.FirstIndent + para.ListBoxRoom(false));
        if (best != INT32_MAX) return best;
        if (room) return ContentAfter;
        const int64_t step = std::max(style.DefTabWidth, 1);
        int64_t next = (marker >= 0 ? marker / step + 1 : -((-marker) / step)) * step;
        if (next <= marker) next += step;
        for (int i = 0; i < 10000 && best == INT32_MAX; ++i, next += step)
            stop(next);
        return best == INT32_MAX ? ContentAfter : best;
    }
    }
}

void TRVMarkerItemInfo::AdjustToDocWidth(int, TRVDrawLineInfo& DrawItem, bool, bool, TCanvas& Canvas,
                                         TCustomRVData* RVData, const TRVScreenDeviceResolution* Resolution,
                                         bool, int& Descent, int& HShift) {
    HShift = 0;
    Descent = 0;
    FWidth = FHeight = FDescent = FOverhang = 0;
    DrawItem.Width = DrawItem.Height = DrawItem.SpaceBefore = 0;
    TRVStyle* style = StyleOf(RVData);
    TRVListLevel* level = style ? GetLevelInfo(style) : nullptr;
    if (ListNo < 0 || Level < 0 || !level) return;
    int width, height, descent;
    MeasureContent(Canvas, RVData, Resolution, width, height, descent);
    int before = 0, after = width;
    if (level->MarkerAlignment == rvmaRight) {
        before = width;
        after = 0;
    } else if (level->MarkerAlignment == rvmaCenter) {
        before = width - width / 2;
        after = width / 2;
    }
    bool picture = level->ListType == rvlstPicture || level->ListType == rvlstImageList ||
                   level->ListType == rvlstImageListCounter;
    after = PartAfter(Canvas, RVData, Resolution, *level, after);
    bool rtl = RVData && ItemHostOf(RVData)->HostedParaBiDiMode(ParaNo) == rvbdRightToLeft;
    int offset = 0;
    if (rtl) {
        HShift = before;
        offset = before + after - width;
    } else {
        HShift = -before;
    }
    DrawItem.Width = before + after;
    DrawItem.Height = height;
    DrawItem.SpaceBefore = offset;
    Descent = picture ? 0 : descent;
    FWidth = before + after;
    FHeight = height;
    FDescent = Descent;
    FOverhang = -HShift;
}
