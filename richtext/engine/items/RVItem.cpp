// The item base classes and checkpoints: paragraph flags, the text style
// an item draws with, yes/no queries, copying and extra properties.
#include "richtext/engine/items/RVItem.h"

#include "richtext/engine/items/RVStyleUsage.h"
#include "richtext/engine/style/RVStyle.h"

// ---------------------------------------------------------------- checkpoints

void TRVCPInfo::AssignFrom(const TRVCPInfo& Source) {
    // Next, Prev, Item and ItemNo keep the values they had, so assigning to a checkpoint that is
    // already attached does not move it.
    Name = Source.Name;
    RaiseEvent = Source.RaiseEvent;
    Tag = DuplicateTag(Source.Tag);
    Persistent = Source.Persistent;
}

// The copy starts from the field defaults, and AssignFrom leaves the position alone: it has no
// neighbours, no item and ItemNo -1 until someone attaches it.
std::unique_ptr<TRVCPInfo> TRVCPInfo::CreateCopy() const {
    auto copy = std::make_unique<TRVCPInfo>();
    copy->AssignFrom(*this);
    return copy;
}

// ---------------------------------------------------------------- item base

TCustomRVItemInfo::TCustomRVItemInfo(TCustomRVData*) {}

TCustomRVItemInfo::~TCustomRVItemInfo() = default;

TCursor TCustomRVItemInfo::GetJumpCursor(TRVStyle* RVStyle) const {
    return RVStyle ? RVStyle->JumpCursor : crJump;
}

// Setting the flag drops both break flags in the same assignment. Clearing it removes this flag
// alone and restores no break, so an item with no line-break flag then counts as starting a
// paragraph.
void TCustomRVItemInfo::SetContinuesParagraph(bool Value) {
    if (Value)
        ItemOptions =
            TRVItemOptions((ItemOptions | ioContinuesParagraph) & ~(ioPageBreakBefore | ioLineBreakBefore));
    else
        ItemOptions &= TRVItemOptions(~ioContinuesParagraph);
}

void TCustomRVItemInfo::SetPageBreakBefore(bool Value) {
    if (Value)
        ItemOptions =
            TRVItemOptions((ItemOptions | ioPageBreakBefore) & ~(ioContinuesParagraph | ioLineBreakBefore));
    else
        ItemOptions &= TRVItemOptions(~ioPageBreakBefore);
}

void TCustomRVItemInfo::SetLineBreakBefore(bool Value) {
    // A full-line item asked for a line break takes the else branch: the flag is cleared, and
    // ioContinuesParagraph stays as it was. The query is virtual, so the answer comes from the
    // item's actual class.
    if (Value && !GetBoolValue(iqFullLine))
        ItemOptions = TRVItemOptions((ItemOptions | ioLineBreakBefore) & ~ioContinuesParagraph);
    else
        ItemOptions &= TRVItemOptions(~ioLineBreakBefore);
}

int TCustomRVItemInfo::GetActualStyleNo(TRVStyle* RVStyle) const {
    // Any other number is returned as it stands, negative item kinds included, and needs no style
    // sheet.
    if (StyleNo != rvsDefStyle) return StyleNo;
    if (!RVStyle) return 0;
    // ParaNo must be a valid index into the paragraph styles here. A DefStyleNo of 2 gives 2, and
    // -1 gives 0.
    int def = RVStyle->ParaStyles().GetItem(ParaNo)->DefStyleNo;
    return def < 0 ? 0 : def;
}

int TCustomRVItemInfo::GetMinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas*,
                                   TCustomRVData*) const {
    constexpr int MinWidth = 20;
    // The minimum is in screen pixels and is scaled to the device: at 96 screen and 600 device
    // pixels per inch, 20 becomes 20 * 600 / 96 = 125.
    return Resolution ? MulDiv(MinWidth, Resolution->DevicePpiX, Resolution->ScreenPpiX) : MinWidth;
}

// These are the defaults a derived class starts from; an override should pass on the queries it
// does not answer itself, as TRVFullLineItemInfo does.
bool TCustomRVItemInfo::GetBoolValue(TRVItemBoolQuery Query) const {
    switch (Query) {
    case iqValid:
    case iqHasRVFLines:
    case iqActsAsText:
        return true;
    case iqFullLine:
    case iqPaintChangesFont:
    case iqTextInOutputEncoding:
    case iqInTextOnlyOutput:
    case iqOwnsControlsDirectly:
    case iqResizable:
    case iqHandlesOutside:
    case iqHasSubDocuments:
    case iqClickSelects:
    case iqHtmlBlock:
        return false;
    }
    // Reached only by a value outside the listed queries. With no default label, a compiler that
    // checks enum switches can report a newly added query.
    return true;
}

bool TCustomRVItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle*) const {
    return Query == iqxPrintViaBitmap;
}

// Leaves the bitmap untouched. A class that keeps the base answer of true for iqxPrintViaBitmap
// needs its own version to show anything that way.
bool TCustomRVItemInfo::PrintToBitmap(TBitmap&, bool, TRVColorMode, int, TRVDrawLineInfo*, TObject*) {
    return false;
}

void TCustomRVItemInfo::Print(TCanvas&, int, int, TCustomRVData*, TObject*, TRVColorMode, int,
                              TRVDrawLineInfo*, const TRVScreenDeviceResolution&, bool) {}

std::unique_ptr<TRVDrawLineInfo> TCustomRVItemInfo::CreatePrintingDrawItem(TCustomRVData*,
                                                                           const TRVScreenDeviceResolution&) {
    return std::make_unique<TRVDrawLineInfo>();
}

void TCustomRVItemInfo::AdjustToDocWidth(int, TRVDrawLineInfo&, bool, bool, TCanvas&, TCustomRVData*,
                                         const TRVScreenDeviceResolution*, bool, int& Descent, int& HShift) {
    // DrawItem is not changed, so its size stays what the caller had set.
    Descent = 1;
    HShift = 0;
}

void TCustomRVItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    // typeid compares the actual classes. Between different classes the target keeps its own
    // StyleNo, since that number also names the item's kind: a picture (-3) must not become a
    // table (-60) by taking properties from one.
    if (typeid(Source) == typeid(*this)) StyleNo = Source.StyleNo;
    ParaNo = Source.ParaNo;
    ItemOptions = Source.ItemOptions;
    Hint = Source.Hint;
}

TCustomRVData* TCustomRVItemInfo::GetSubDocument(std::unique_ptr<TRVStoreSubRVData>& Position,
                                                 TRVSubDocumentCode) {
    // A position left over from an earlier call is dropped, so the caller never holds a location
    // for an item without sub-documents.
    Position.reset();
    return nullptr;
}

AnsiString TCustomRVItemInfo::AsText(int, TCustomRVData*, const AnsiString&, const AnsiString&, bool,
                                     bool) const {
    return {};
}

void TCustomRVItemInfo::MarkUsedStyles(TRVStyleUsageInfo& Usage) const {
    TRVStyleUsageInfo::Mark(Usage.ParaStyles, ParaNo);
}

// Counterpart of MarkUsedStyles: usage has to be collected before numbers are mapped. A class that
// marks further styles must renumber the same ones here.
void TCustomRVItemInfo::RenumberStyles(const TRVStyleUsageInfo& Usage) {
    ParaNo = TRVStyleUsageInfo::Renumbered(Usage.ParaStyles, ParaNo);
}

// False means the code was not recognised. Overrides handle their own codes and pass the rest up,
// ending here.
bool TCustomRVItemInfo::SetExtraIntProperty(int, int) {
    return false;
}

bool TCustomRVItemInfo::GetExtraIntProperty(int, int&) const {
    return false;
}

bool TCustomRVItemInfo::SetExtraStrProperty(int Code, const AnsiString& Value) {
    if (Code != rvespHint) return false;
    Hint = Value;
    return true;
}

bool TCustomRVItemInfo::GetExtraStrProperty(int Code, AnsiString& Value) const {
    // Value is left untouched for a code that is not handled, so callers must test the result
    // before using it.
    if (Code != rvespHint) return false;
    Value = Hint;
    return true;
}

// ---------------------------------------------------------------- non-text, full-line, rectangle

void TRVNonTextItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    // Source may be of any item class; when it is not a non-text item, Unremovable keeps its
    // present value and only the base properties are taken.
    if (auto* src = dynamic_cast<const TRVNonTextItemInfo*>(&Source)) Unremovable = src->Unremovable;
    TCustomRVItemInfo::AssignProperties(Source);
}

bool TRVNonTextItemInfo::SetExtraIntProperty(int Code, int Value) {
    if (Code != rvepUnremovable) return TCustomRVItemInfo::SetExtraIntProperty(Code, Value);
    Unremovable = Value != 0;
    return true;
}

bool TRVNonTextItemInfo::GetExtraIntProperty(int Code, int& Value) const {
    if (Code != rvepUnremovable) return TCustomRVItemInfo::GetExtraIntProperty(Code, Value);
    // Reads back as 0 or 1, whatever number was set: 5 is stored as true and returns 1.
    Value = Unremovable;
    return true;
}

bool TRVFullLineItemInfo::GetBoolValue(TRVItemBoolQuery Query) const {
    // Answering true to iqFullLine is also what makes SetLineBreakBefore refuse the flag for these
    // items.
    return Query == iqFullLine || TRVNonTextItemInfo::GetBoolValue(Query);
}

void TRVRectItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    if (auto* src = dynamic_cast<const TRVRectItemInfo*>(&Source)) {
        MinHeightOnPage = src->MinHeightOnPage;
        VAlign = src->VAlign;
        VShift = src->VShift;
        VShiftAbs = src->VShiftAbs;
        Spacing = src->Spacing;
    }
    // Runs even when Source is no rectangle item, so the shared properties are still copied.
    TRVNonTextItemInfo::AssignProperties(Source);
}

bool TRVRectItemInfo::SetExtraIntProperty(int Code, int Value) {
    switch (Code) {
    case rvepVShift:
        VShift = Value;
        return true;
    case rvepVShiftAbs:
        VShiftAbs = Value != 0;
        return true;
    case rvepSpacing:
        // Negative spacing is stored as 0, so -3 becomes 0. The one value serves as both the
        // horizontal and the vertical spacing.
        Spacing = Value < 0 ? 0 : Value;
        return true;
    default:
        return TRVNonTextItemInfo::SetExtraIntProperty(Code, Value);
    }
}

bool TRVRectItemInfo::GetExtraIntProperty(int Code, int& Value) const {
    switch (Code) {
    case rvepVShift:
        Value = VShift;
        return true;
    case rvepVShiftAbs:
        Value = VShiftAbs;
        return true;
    case rvepSpacing:
        Value = Spacing;
        return true;
    default:
        // Codes not listed here go up the chain, where rvepUnremovable is answered; an unknown one
        // ends as false with Value unchanged.
        return TRVNonTextItemInfo::GetExtraIntProperty(Code, Value);
    }
}
