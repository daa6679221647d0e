// The tree's colours, its scroll-bar options and the list of clipboard
// formats it offers, admitted by the process-wide registry.
#include "controls/vtree/VirtualTreesColors.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The order is the index order of the accessors in TVTColors, so entry 0 is DisabledColor and
// entry 8, clWindowText, is HotColor. A new colour needs its entry here, a larger Count and an
// accessor with the same index.
constexpr TColor DefaultColors[TVTColors::Count] = {
    clBtnShadow,  clHighlight, clHighlight, clHighlight, clBtnFace,   clBtnShadow, clBtnFace,   clBtnFace,
    clWindowText, clHighlight, clBtnFace,   clHighlight, clHighlight, clHighlight, clBtnShadow,
};

// These two must stay equal to the indices that TreeLineColor() and BorderColor() read.
constexpr int TreeLineColorIndex = 5;
constexpr int BorderColorIndex = 7;

} // namespace

// ---- Colours -----------------------------------------------------------------------------

TVTColors::TVTColors(TBaseVirtualTree* AOwner) : FOwner(AOwner) {
    std::copy(std::begin(DefaultColors), std::end(DefaultColors), FColors);
}

void TVTColors::SetColor(int Index, TColor Value) {
    if (Index < 0 || Index >= Count || FColors[Index] == Value) return;
    FColors[Index] = Value;
    // The value is kept even so; without a window there is nothing to repaint yet.
    if (FOwner->IsLoading() || !FOwner->HandleAllocated()) return;
    // The tree-line colour also outlines the buttons, kept as bitmaps.
    if (Index == TreeLineColorIndex) FOwner->PrepareButtonBitmaps(true, false);
    if (Index == BorderColorIndex)
        FOwner->FView->RedrawFrame();
    else
        FOwner->FView->Invalidate();
}

void TVTColors::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TVTColors*>(Source);
    if (!source) {
        // The cast gives null for a source of another class and for a null source, so both end up
        // here.
        TPersistent::Assign(Source);
        return;
    }
    // Copied in one go instead of through SetColor, so that fifteen changes cost one repaint, or
    // none inside an update block.
    std::copy(std::begin(source->FColors), std::end(source->FColors), FColors);
    if (FOwner->UpdateCount() == 0) FOwner->InvalidateView();
}

// ---- Scroll-bar options ------------------------------------------------------------------

TScrollBarOptions::TScrollBarOptions(TBaseVirtualTree* AOwner) : FOwner(AOwner) {}

void TScrollBarOptions::SetAlwaysVisible(bool Value) {
    if (Value == FAlwaysVisible) return;
    FAlwaysVisible = Value;
    if (!FOwner->IsLoading() && FOwner->HandleAllocated()) FOwner->FView->RecreateWindow();
}

void TScrollBarOptions::SetScrollBars(TScrollStyle Value) {
    if (Value == FScrollBars) return;
    FScrollBars = Value;
    if (!FOwner->IsLoading() && FOwner->HandleAllocated()) FOwner->FView->RecreateWindow();
}

void TScrollBarOptions::SetScrollBarStyle(TScrollBarStyle Value) {
    FScrollBarStyle = Value;
}

void TScrollBarOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TScrollBarOptions*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // The setters compare first, so equal values do not recreate the window; the increments need
    // no window work and are plain copies.
    SetAlwaysVisible(source->FAlwaysVisible);
    HorizontalIncrement = source->HorizontalIncrement;
    SetScrollBars(source->FScrollBars);
    SetScrollBarStyle(source->FScrollBarStyle);
    VerticalIncrement = source->VerticalIncrement;
}

// ---- Clipboard formats -------------------------------------------------------------------

TClipboardFormats::TClipboardFormats(TBaseVirtualTree* AOwner) : FOwner(AOwner) {
    SetSorted(true);
}

bool TClipboardFormats::Admitted(const AnsiString& S) const {
    TClipFormat format;
    const TClipboardFormatListEntry* entry = ClipboardFormatRegistry().FindByDescription(S, format);
    // The test function is checked before the call because calling an empty std::function throws.
    return entry && entry->TreeClass && entry->TreeClass(FOwner);
}

// A name already in the list gives its existing index and adds nothing.
int TClipboardFormats::Add(const AnsiString& S) {
    if (!Admitted(S)) return -1;
    int index;
    if (Find(S, index)) return index;
    return TStringList::Add(S);
}

void TClipboardFormats::Insert(int Index, const AnsiString& S, TObject* Object) {
    // A name that is not admitted is dropped quietly; an admitted one raises, because in a sorted
    // list the caller cannot choose the place.
    if (!Admitted(S)) return;
    (void)Index;
    (void)Object;
    throw EStringListError("Operation not allowed on sorted list");
}

// ---- The tree's setters ------------------------------------------------------------------

void TBaseVirtualTree::SetColors(TVTColors* Value) {
    FColors->Assign(Value);
}

void TBaseVirtualTree::SetScrollBarOptions(TScrollBarOptions* Value) {
    FScrollBarOptions->Assign(Value);
}

void TBaseVirtualTree::SetClipboardFormats(TClipboardFormats* Value) {
    // Rebuilt through Add, so names not registered for this tree's class fall out and the result
    // can be shorter than Value. A null Value leaves the list empty.
    FClipboardFormats->Clear();
    for (int i = 0; Value && i < Value->Count(); ++i)
        FClipboardFormats->Add(Value->Strings(i));
}

void TBaseVirtualTree::CreateParts() {
    // The setters above dereference these parts, so this must have run before any of them is
    // called.
    FColors = std::make_unique<TVTColors>(this);
    FScrollBarOptions = std::make_unique<TScrollBarOptions>(this);
    FClipboardFormats = std::make_unique<TClipboardFormats>(this);
    FCheckImages = GetCheckImageListFor(FCheckImageKind);
}
