// The members of labels, sequences and list markers that ask the document
// holding them: binding to it, its style sheet and flags, measuring, and
// entering or leaving the document's numbering lists around undo.
#include <algorithm>

#include "richtext/engine/items/RVItemHost.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"

namespace {

// Flag bit 10 of a document: text styles may use a resolution of their own.
constexpr uint16_t FlagResolutionOverride = 0x400;

// A null document counts as not allowing it, so an item can be built before it has a document.
bool UsesResolutionOverride(const TCustomRVData* RVData) {
    return RVData && (ItemHostOf(RVData)->GetFlags() & FlagResolutionOverride);
}

} // namespace

// ---------------------------------------------------------------- label

TRVLabelItemInfo::TRVLabelItemInfo(TCustomRVData* RVData) : TRVRectItemInfo(RVData) {
    StyleNo = rvsLabel;
    // A virtual call inside a constructor runs this class's version, even while a sequence is
    // being built.
    SetOwnerRVData(RVData);
    UseResolutionOverride = UsesResolutionOverride(RVData);
}

TRVLabelItemInfo::TRVLabelItemInfo(TCustomRVData* RVData, int ATextStyleNo, const AnsiString& AText)
    : TRVLabelItemInfo(RVData) {
    VAlign = vaBaseline;
    TextStyleNo = ATextStyleNo;
    Text = AText;
}

TRVStyle* TRVLabelItemInfo::GetRVStyle() const {
    return OwnerRVData ? ItemHostOf(OwnerRVData)->GetRVStyle() : nullptr;
}

void TRVLabelItemInfo::UpdateSize() {
    TRVStyle* style = GetRVStyle();
    // Without a style sheet the old size stands and a later query tries again. SizeValid has to be
    // cleared when the text or its font changes, or the stale size is returned.
    if (!style || SizeValid) return;
    // Only a canvas to measure on is wanted; nothing is drawn on this one-pixel bitmap.
    TBitmap screen(1, 1);
    TCanvas& canvas = *screen.Canvas();
    style->ApplyStyle(canvas, TextStyleNo, rvbdUnspecified, UseResolutionOverride, nullptr, false);
    // Empty text is measured as a space to get a line's height, yet adds no width: with FMinWidth
    // 40 the label ends 40 wide and as high as a space.
    TSize extent = canvas.TextExtent(Text.empty() ? AnsiString(" ") : Text);
    Height = extent.cy;
    Descent = 0;
    Width = std::max(Text.empty() ? 0 : extent.cx, FMinWidth);
    SizeValid = true;
}

// Measures on the screen and scales afterwards: 48 pixels at 96 per inch become 300 on a device
// with 600. A null Resolution leaves screen pixels.
int TRVLabelItemInfo::GetMinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas*,
                                  TCustomRVData*) const {
    const_cast<TRVLabelItemInfo*>(this)->UpdateSize();
    // Matters when UpdateSize had no style sheet to measure with and Width is still below the
    // minimum.
    int width = std::max(Width, FMinWidth);
    return Resolution ? MulDiv(width, Resolution->DevicePpiX, Resolution->ScreenPpiX) : width;
}

int TRVLabelItemInfo::GetWidth(TRVStyle*) const {
    const_cast<TRVLabelItemInfo*>(this)->UpdateSize();
    return Width;
}

int TRVLabelItemInfo::GetHeight(TRVStyle*) const {
    const_cast<TRVLabelItemInfo*>(this)->UpdateSize();
    return Height;
}

void TRVLabelItemInfo::Inserted(TCustomRVData* RVData, int) {
    // With no document the label keeps the owner and the flag it had.
    if (!RVData) return;
    SetOwnerRVData(RVData);
    UseResolutionOverride = UsesResolutionOverride(RVData);
}

void TRVLabelItemInfo::MovingToUndoList(int ItemNo, TCustomRVData* RVData, TRVUndoInfo* ContainerUndoItem) {
    TRVRectItemInfo::MovingToUndoList(ItemNo, RVData, ContainerUndoItem);
    // In the undo list the label belongs to the list's document.
    if (ContainerUndoItem) SetOwnerRVData(ContainerUndoItem->GetRVData());
}

void TRVLabelItemInfo::MovingFromUndoList(int ItemNo, TCustomRVData* RVData) {
    TRVRectItemInfo::MovingFromUndoList(ItemNo, RVData);
    SetOwnerRVData(RVData);
}

// ---------------------------------------------------------------- sequence

TRVSeqItemInfo::TRVSeqItemInfo(TCustomRVData* RVData) : TRVLabelItemInfo(RVData) {
    StyleNo = rvsSequence;
}

TRVSeqItemInfo::TRVSeqItemInfo(TCustomRVData* RVData, const AnsiString& ASeqName, TRVSeqType ANumberType,
                               int ATextStyleNo, int AStartFrom, bool AReset)
    : TRVLabelItemInfo(RVData, ATextStyleNo, AnsiString()) {
    // Replaces the rvsLabel stored by the label constructor. Text stays empty until UpdateText
    // writes the counter into it.
    StyleNo = rvsSequence;
    StartFrom = AStartFrom;
    Reset = AReset;
    // Items are counted together by name, so those created here without one share a single count
    // within a list.
    SeqName = ASeqName.empty() ? AnsiString("tzorozudo") : ASeqName;
    SetNumberType(ANumberType);
}

void TRVSeqItemInfo::MovingToUndoList(int ItemNo, TCustomRVData* RVData, TRVUndoInfo* ContainerUndoItem) {
    TRVLabelItemInfo::MovingToUndoList(ItemNo, RVData, ContainerUndoItem);
    if (RVData) ItemHostOf(RVData)->SequenceLeavesNumbering(this);
}

// Leaving the numbering names the item by pointer, joining it by number, so ItemNo must be the
// item's place in RVData by now.
void TRVSeqItemInfo::MovingFromUndoList(int ItemNo, TCustomRVData* RVData) {
    // The owner is restored first, so that measuring during the join already finds the document's
    // style sheet.
    TRVLabelItemInfo::MovingFromUndoList(ItemNo, RVData);
    if (RVData) ItemHostOf(RVData)->SequenceJoinsNumbering(ItemNo);
}

// ---------------------------------------------------------------- marker

void TRVMarkerItemInfo::MovingToUndoList(int ItemNo, TCustomRVData* RVData, TRVUndoInfo* ContainerUndoItem) {
    TRVRectItemInfo::MovingToUndoList(ItemNo, RVData, ContainerUndoItem);
    if (RVData) ItemHostOf(RVData)->MarkerLeavesNumbering(this);
}

void TRVMarkerItemInfo::MovingFromUndoList(int ItemNo, TCustomRVData* RVData) {
    TRVRectItemInfo::MovingFromUndoList(ItemNo, RVData);
    if (RVData) ItemHostOf(RVData)->MarkerJoinsNumbering(ItemNo);
}
