// Text, break and tab items: their queries, copying, style usage and plain
// text.
#include "richtext/engine/items/RVTextItems.h"

#include <algorithm>

#include "richtext/engine/items/RVStyleUsage.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVBlockPool.h"

// ---------------------------------------------------------------- text

namespace {

// Under the address checker every item is a heap block of its own, so that
// a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PoolTextItems = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Gives text, break and tab items their answers to the engine's queries, their copying, their
// plain text and their part in style clean-up. MarkUsedStyles and RenumberStyles work as a pair
// around a deletion of styles: the first reports the text style an item names, the second moves
// that number to its new place. Text items also take their memory from a pool when they have
// exactly the pool's block size.
constexpr bool PoolTextItems = false;
#else
constexpr bool PoolTextItems = true;
#endif
#else
constexpr bool PoolTextItems = true;
#endif

// The pool hands out blocks of one size, that of TRVTextItemInfo itself, and each thread has a
// pool of its own.
thread_local TRVBlockPool TextItemPool(sizeof(TRVTextItemInfo), alignof(TRVTextItemInfo));

} // namespace

void* TRVTextItemInfo::operator new(std::size_t Size) {
    // A descendant with more fields inherits this operator but passes its own larger size, which
    // would not fit a pool block.
    if (!PoolTextItems || Size != sizeof(TRVTextItemInfo)) return ::operator new(Size);
    return TextItemPool.Allocate();
}

void TRVTextItemInfo::operator delete(void* Block, std::size_t Size) noexcept {
    if (!Block) return;
    // The same test as in operator new, so that a block goes back to where it came from; change
    // both together.
    if (!PoolTextItems || Size != sizeof(TRVTextItemInfo))
        ::operator delete(Block);
    else
        TextItemPool.Free(Block);
}

bool TRVTextItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const {
    switch (Query) {
    case iqxHyperlink:
    case iqxFocusable:
    case iqxFocusRectangle:
    case iqxHoverSensitive: {
        // Whether text is a link is a property of its text style, so without a style sheet the
        // answer is no.
        if (!RVStyle) return false;
        int styleNo = GetActualStyleNo(RVStyle);
        bool jump = RVStyle->TextStyles().GetItem(styleNo)->Jump;
        // Hover needs both: a style that is a link and one that changes under the mouse. The other
        // three queries ask for the link alone.
        return Query == iqxHoverSensitive ? jump && RVStyle->GetHoverSensitive(styleNo) : jump;
    }
    default:
        return TCustomRVItemInfo::GetBoolValueEx(Query, RVStyle);
    }
}

void TRVTextItemInfo::MarkUsedStyles(TRVStyleUsageInfo& Usage) const {
    TCustomRVItemInfo::MarkUsedStyles(Usage);
    if (StyleNo != rvsDefStyle) TRVStyleUsageInfo::Mark(Usage.TextStyles, StyleNo);
}

void TRVTextItemInfo::RenumberStyles(const TRVStyleUsageInfo& Usage) {
    TCustomRVItemInfo::RenumberStyles(Usage);
    // rvsDefStyle is a marker and not an index into the style sheet, so it is neither marked nor
    // renumbered.
    if (StyleNo != rvsDefStyle) StyleNo = TRVStyleUsageInfo::Renumbered(Usage.TextStyles, StyleNo);
}

// ---------------------------------------------------------------- break

TRVBreakItemInfo::TRVBreakItemInfo(TCustomRVData* RVData) : TRVFullLineItemInfo(RVData) {
    // The style number also tells the kind of item: 0 and above is a text style, and kinds such as
    // this one have numbers below 0.
    StyleNo = rvsBreak;
}

std::unique_ptr<TRVBreakItemInfo> TRVBreakItemInfo::CreateEx(TCustomRVData* RVData, uint8_t ALineWidth,
                                                             TRVBreakStyle AStyle, TColor AColor) {
    auto item = std::make_unique<TRVBreakItemInfo>(RVData);
    item->LineWidth = ALineWidth;
    item->BreakStyle = AStyle;
    item->Color = AColor;
    return item;
}

void TRVBreakItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    // A source of another kind has no line to copy; the inherited properties are still taken from
    // it below.
    if (auto* src = dynamic_cast<const TRVBreakItemInfo*>(&Source)) {
        LineWidth = src->LineWidth;
        BreakStyle = src->BreakStyle;
        Color = src->Color;
    }
    TRVFullLineItemInfo::AssignProperties(Source);
}

bool TRVBreakItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const {
    return Query != iqxPrintViaBitmap && TRVFullLineItemInfo::GetBoolValueEx(Query, RVStyle);
}

AnsiString TRVBreakItemInfo::AsText(int ALineWidth, TCustomRVData*, const AnsiString&, const AnsiString&,
                                    bool, bool) const {
    // LineWidth is the item's thickness and ALineWidth the number of characters asked for.
    // Thickness 1 with a width of 20 gives 20 hyphens, thickness 2 gives 20 equals signs, and a
    // width of 0 or less still gives one character.
    return StringOfChar(LineWidth < 2 ? '-' : '=', std::max(ALineWidth, 1));
}

// ---------------------------------------------------------------- tab

TRVTabItemInfo::TRVTabItemInfo(TCustomRVData* RVData) : TRVRectItemInfo(RVData) {
    StyleNo = rvsTab;
}

// The tab's own style wins, then the default of its paragraph style, then text style 0, which also
// serves when there is no style sheet or the paragraph style names no default.
int TRVTabItemInfo::GetActualTextStyleNo(TRVStyle* RVStyle) const {
    if (TextStyleNo != rvsDefStyle) return TextStyleNo;
    if (!RVStyle) return 0;
    int def = RVStyle->ParaStyles().GetItem(ParaNo)->DefStyleNo;
    return def < 0 ? 0 : def;
}

// A copy keeps the text style the tab is measured in.
void TRVTabItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    if (auto* src = dynamic_cast<const TRVTabItemInfo*>(&Source)) {
        TextStyleNo = src->TextStyleNo;
        Leader = src->Leader;
    }
    TRVRectItemInfo::AssignProperties(Source);
}

// A tab is laid out as a rectangle but has to count as text in these queries, so they are answered
// before the rectangle's answers are asked for.
bool TRVTabItemInfo::GetBoolValue(TRVItemBoolQuery Query) const {
    switch (Query) {
    case iqPaintChangesFont:
    case iqInTextOnlyOutput:
    case iqActsAsText:
        return true;
    default:
        return TRVRectItemInfo::GetBoolValue(Query);
    }
}

bool TRVTabItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const {
    switch (Query) {
    case iqxPrintViaBitmap:
        return false;
    case iqxDeviceSized:
        return true;
    default:
        return TRVRectItemInfo::GetBoolValueEx(Query, RVStyle);
    }
}

AnsiString TRVTabItemInfo::AsText(int, TCustomRVData*, const AnsiString&, const AnsiString&, bool,
                                  bool) const {
    return "\t";
}

void TRVTabItemInfo::MarkUsedStyles(TRVStyleUsageInfo& Usage) const {
    TRVRectItemInfo::MarkUsedStyles(Usage);
    // StyleNo holds rvsTab here, so the text style the tab refers to is marked from TextStyleNo.
    if (TextStyleNo != rvsDefStyle) TRVStyleUsageInfo::Mark(Usage.TextStyles, TextStyleNo);
}

void TRVTabItemInfo::RenumberStyles(const TRVStyleUsageInfo& Usage) {
    TRVRectItemInfo::RenumberStyles(Usage);
    // Takes the same index through the finished counts; the marker for the paragraph's default
    // stays as it is.
    if (TextStyleNo != rvsDefStyle)
        TextStyleNo = TRVStyleUsageInfo::Renumbered(Usage.TextStyles, TextStyleNo);
}
