// Labels and sequences: queries, copying, styles in use, counter texts and
// the sequence list's numbering. What asks the owning document lives with
// the document.
#include "richtext/engine/items/RVLabelItem.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/rtl/SysUtils.h"
#include "richtext/engine/items/RVStyleUsage.h"

namespace {

// The widest padding a sequence's pattern may ask, all its fields together:
// a pattern read from a file must not make every counter text megabytes long.
constexpr int MaxSeqPatternWidth = 255;

bool SeqPatternTooWide(std::string_view Pattern) {
    int total = 0;
    std::size_t i = 0;
    auto digits = [&] {
        int n = 0;
        for (; i < Pattern.size() && Pattern[i] >= '0' && Pattern[i] <= '9'; ++i)
            n = std::min(n * 10 + (Pattern[i] - '0'), MaxSeqPatternWidth + 1);
        return n;
    };
    while (i < Pattern.size()) {
        if (Pattern[i++] != '%') continue;
        if (i < Pattern.size() && Pattern[i] == '%') {
            ++i;
            continue;
        }
        // An argument index comes before its colon; the width follows it.
        std::size_t start = i;
        digits();
        if (!(i < Pattern.size() && Pattern[i] == ':'))
            i = start;
        else
            ++i;
        if (i < Pattern.size() && Pattern[i] == '-') ++i;
        total = std::min(total + digits(), MaxSeqPatternWidth + 1);
        if (total > MaxSeqPatternWidth) return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- label

void TRVLabelItemInfo::SetMinWidth(int32_t Value) {
    if (Value == FMinWidth) return;
    FMinWidth = Value;
    SizeValid = false;
}

void TRVLabelItemInfo::SetOwnerRVData(TCustomRVData* RVData) {
    OwnerRVData = RVData;
}

bool TRVLabelItemInfo::GetBoolValue(TRVItemBoolQuery Query) const {
    switch (Query) {
    case iqPaintChangesFont:
    case iqInTextOnlyOutput:
        return true;
    case iqActsAsText:
        return !ProtectTextStyleNo;
    default:
        return TRVRectItemInfo::GetBoolValue(Query);
    }
}

bool TRVLabelItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const {
    auto jump = [&] { return RVStyle && RVStyle->TextStyles().GetItem(TextStyleNo)->Jump; };
    switch (Query) {
    case iqxCurrentItemFrame:
        return RVStyle && RVStyle->FieldHighlightType == rvfhCurrent;
    case iqxPrintViaBitmap:
        return false;
    case iqxHyperlink:
    case iqxFocusable:
    case iqxFocusRectangle:
        return jump();
    case iqxHoverSensitive:
        return jump() && RVStyle->GetHoverSensitive(TextStyleNo);
    case iqxDeviceSized:
        return true;
    }
    return TRVRectItemInfo::GetBoolValueEx(Query, RVStyle);
}

void TRVLabelItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    if (auto* src = dynamic_cast<const TRVLabelItemInfo*>(&Source)) {
        TextStyleNo = src->TextStyleNo;
        Text = src->Text;
        ProtectTextStyleNo = src->ProtectTextStyleNo;
        SetMinWidth(src->FMinWidth);
        Alignment = src->Alignment;
        Cursor = src->Cursor;
    }
    TRVRectItemInfo::AssignProperties(Source);
}

void TRVLabelItemInfo::MarkUsedStyles(TRVStyleUsageInfo& Usage) const {
    TRVRectItemInfo::MarkUsedStyles(Usage);
    TRVStyleUsageInfo::Mark(Usage.TextStyles, TextStyleNo);
}

void TRVLabelItemInfo::RenumberStyles(const TRVStyleUsageInfo& Usage) {
    TRVRectItemInfo::RenumberStyles(Usage);
    TextStyleNo = TRVStyleUsageInfo::Renumbered(Usage.TextStyles, TextStyleNo);
}

// ---------------------------------------------------------------- sequence

AnsiString TRVSeqItemInfo::GetCounterText(int Value) const {
    AnsiString text;
    switch (GetNumberType()) {
    case rvseqDecimal:
        text = IntToStr(Value);
        break;
    case rvseqUpperAlpha:
        text = IntToLetters(Value);
        break;
    case rvseqLowerAlpha:
        text = AnsiLowerCase(IntToLetters(Value));
        break;
    case rvseqUpperRoman:
        text = IntToRoman(Value);
        break;
    case rvseqLowerRoman:
        text = AnsiLowerCase(IntToRoman(Value));
        break;
    }
    if (FormatString.empty()) return text;
    // The format may come from a file: one that does not format a string,
    // or pads it beyond reason, shows the bare number.
    if (SeqPatternTooWide(FormatString)) return text;
    try {
        return Format(FormatString, {text});
    } catch (const EConvertError&) {
        return text;
    }
}

void TRVSeqItemInfo::UpdateText() {
    Text = GetCounterText(Counter);
    SizeValid = false;
}

int TRVSeqItemInfo::GetIndexInList(const TRVSeqList* List) const {
    // An item no list took, or one its list gave back, is in none: a
    // reader placing thousands asks for each.
    if (!List || FIndexInList < 0) return -1;
    if (FIndexInList < List->Count() && List->Items(FIndexInList) == this) return FIndexInList;
    // Its place moved, or it is a copy: an item in another list keeps the
    // place it has there.
    const int found = List->IndexOf(this);
    if (found >= 0) FIndexInList = found;
    return found;
}

void TRVSeqItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    if (auto* src = dynamic_cast<const TRVSeqItemInfo*>(&Source)) {
        SetNumberType(src->GetNumberType());
        StartFrom = src->StartFrom;
        Reset = src->Reset;
        SeqName = src->SeqName;
        FormatString = src->FormatString;
    }
    TRVLabelItemInfo::AssignProperties(Source);
}

// ---------------------------------------------------------------- sequence list

int TRVSeqList::IndexOf(const TRVSeqItemInfo* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TRVSeqList::InsertAfter(TRVSeqItemInfo* Item, TRVSeqItemInfo* Previous) {
    int index = Previous ? Previous->GetIndexInList(this) + 1 : 0;
    FItems.insert(FItems.begin() + index, Item);
    Item->FIndexInList = index;
    return index;
}

void TRVSeqList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    FItems[std::size_t(Index)]->FIndexInList = -1;
    FItems.erase(FItems.begin() + Index);
}

void TRVSeqList::Append(TRVSeqItemInfo* Item) {
    FItems.push_back(Item);
    Item->FIndexInList = Count() - 1;
}

// Names are compared as SameText does, without a lower-case copy of each
// name at each step.
void TRVSeqList::RecalcAllCounters() {
    std::vector<const AnsiString*> done;
    for (int i = 0; i < Count(); ++i) {
        const AnsiString& name = Items(i)->SeqName;
        if (std::any_of(done.begin(), done.end(), [&](const AnsiString* N) { return SameText(*N, name); }))
            continue;
        done.push_back(&name);
        RecalcCounters(i);
    }
}

void TRVSeqList::RecalcCounters(int Index) {
    if (Index < 0 || Index >= Count()) return;
    const AnsiString name = Items(Index)->SeqName;
    // The counter of the sequence's item before Index, when there is one.
    bool counted = false;
    int previous = 0;
    for (int j = Index - 1; j >= 0 && !counted; --j)
        if (SameText(Items(j)->SeqName, name)) {
            previous = Items(j)->Counter;
            counted = true;
        }
    for (int i = Index; i < Count(); ++i) {
        TRVSeqItemInfo* item = Items(i);
        if (!SameText(item->SeqName, name)) continue;
        if (item->Reset)
            item->Counter = item->StartFrom;
        else if (!counted)
            item->Counter = 1;
        else
            // One started at the largest number stays there.
            item->Counter = previous < std::numeric_limits<int>::max() ? previous + 1 : previous;
        previous = item->Counter;
        counted = true;
        item->UpdateText();
    }
}
