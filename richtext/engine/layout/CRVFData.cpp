// The formatted document's life and state: construction, forgetting the
// layout, the font cache of a run, the whole-document formatting run,
// hyperlink areas and the lookups between items and drawing items.
#include "richtext/engine/layout/CRVFData.h"

#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/layout/CRVFDataCheck.h"
#include "richtext/engine/layout/CRVFData_p.h"
#include "richtext/engine/style/RVStyle.h"

using namespace rvlayout;

// Turns a document's items into drawing items, the placed pieces that make up its lines, and keeps
// the two in step. FormatDocument leads through FormatRun to TWholeRun, which notes the selection
// and the place shown, works out the widths, makes the lines, sizes the area and puts the place
// and selection back. Sub-documents turn to the outer root for the shared font cache and for
// animations. Drawing item numbers hold just until the next format, so what must outlast one is
// kept as item numbers and offsets and converted by the lookups at the end.
bool RVWrapAnywhere = false;
bool RVFitByExtentEx = false;

// ---------------------------------------------------------------- life

TCustomRVFormattedData::TCustomRVFormattedData() = default;

TCustomRVFormattedData::~TCustomRVFormattedData() {
    // Items may still ask the layout while they go; it goes first.
    DrawItems.Clear();
    Jumps.clear();
}

// Drops what refers to drawing items by number or pointer, together with the drawing items, so
// that nothing names a piece that is gone. The items themselves stay.
void TCustomRVFormattedData::ResetFormatting() {
    DrawItems.Clear();
    ClearJumps();
    // The hover bit is in the data that HoverJumpData points to, which may be a sub-document, so
    // it is cleared before the pointer is dropped.
    if (HoverJumpData) HoverJumpData->StateBits &= ~TRVDataStates(rvstDrawHover);
    HoverJumpNo = DownJumpNo = -1;
    HoverJumpData = nullptr;
    LastVisibleCheckpoint = nullptr;
    JumpCount = 0;
    ActiveItem = CapturedItem = nullptr;
    HoverDrawItem = DownDrawItem = -1;
    StateBits &= ~TRVDataStates(rvstMouseSelecting | rvstLineSelection | rvstDrawHover);
    LastFormattedItem = -1;
    FEstimated.clear();
    // With no lines left the document is as high as its two margins.
    DocumentHeight = GetTopMargin() + GetBottomMargin();
    // Items that belong to another document keep the numbers they have there.
    if (FreesItems())
        for (int i = 0; i < ItemCount(); ++i)
            if (TCustomRVItemInfo* item = GetItem(i)) item->DrawItemNo = -1;
}

void TCustomRVFormattedData::Clear() {
    // A Clear called from within another must leave the bit set for the outer one, so just the
    // call that set it takes it away.
    bool wasClearing = StateBits & rvdsClearing;
    StateBits |= rvdsClearing;
    TScopeGuard restore([&] {
        if (!wasClearing) StateBits &= ~TRVDataStates(rvdsClearing);
    });
    // Breaks of the old document would be drawn at places in the new one.
    ClearSoftPageBreaks();
    // Only a selection that goes is news to the control.
    const bool selected = SelStartDrawItem >= 0 || PartialSelectedItem;
    Deselect(nullptr, selected);
    // The layout goes before the items, as its drawing items refer to them by number.
    ResetFormatting();
    TCustomRVData::Clear();
}

// The result tells whether there were breaks to drop. While the items are moved out nothing is
// touched, and the breaks stay.
bool TCustomRVFormattedData::ClearSoftPageBreaks() {
    if ((StateBits & rvdsItemsMovedOut) || !SoftPageBreaks) return false;
    SoftPageBreaks.reset();
    for (int i = 0; i < ItemCount(); ++i)
        if (TCustomRVItemInfo* item = GetItem(i)) item->ClearSoftPageBreaks();
    return true;
}

void TCustomRVFormattedData::DeleteItems(int Index, int Count) {
    // The open cell of a table that goes is closed before its table is
    // freed; other steps go on in it.
    bool activeGoes = false;
    if (TCustomRVItemInfo* active = GetActiveSubDocumentItem())
        for (int i = std::max(Index, 0); i < std::min(Index + std::max(Count, 0), ItemCount()); ++i)
            activeGoes = activeGoes || GetItem(i) == active;
    if (activeGoes)
        Deselect(nullptr, false);
    else
        DeselectKeepingSubDocument(nullptr, false);
    // These numbers belong to the layout from before the deletion and could name other content
    // afterwards.
    SelStartDrawItem = SelEndDrawItem = -1;
    SelStartDrawOffs = SelEndDrawOffs = 0;
    // The estimates name items by number; the next format makes new ones.
    FEstimated.clear();
    TCustomRVData::DeleteItems(Index, Count);
}

// The pointers to the item are compared and dropped while it still exists; after the move below,
// Item is empty and the comparisons would find nothing.
void TCustomRVFormattedData::FreeItemObject(std::unique_ptr<TCustomRVItemInfo> Item, bool Clearing) {
    if (Item.get() == CapturedItem) {
        // Its overlay draws through the item.
        CapturedItem = nullptr;
        UnregisterOverlay();
    }
    if (Item.get() == ActiveItem) ActiveItem = nullptr;
    if (Item.get() == PartialSelectedItem) PartialSelectedItem = nullptr;
    TCustomRVData::FreeItemObject(std::move(Item), Clearing);
}

namespace {
// The document of the editor open over this document's active cell; nil
// when none is open.
TCustomRVData* InplaceEditedDocument(const TCustomRVData& Data) {
    auto* active = dynamic_cast<TCustomRVFormattedData*>(Data.GetActiveSubDocument());
    if (!active || !active->GetInplaceEditor()) return nullptr;
    TCustomRVData* edited = active->GetRVData();
    // When the cell answers with itself, its own items are the current ones and there is no second
    // document to visit.
    return edited != active ? edited : nullptr;
}
} // namespace

// Text being edited in a cell lives in the editor's document. Without this step a style used just
// there would count as unused and could be deleted.
void TCustomRVFormattedData::MarkUsedStyles(TRVStyleUsageInfo& Usage) {
    TCustomRVData::MarkUsedStyles(Usage);
    if (TCustomRVData* edited = InplaceEditedDocument(*this)) edited->MarkUsedStyles(Usage);
}

void TCustomRVFormattedData::AfterStylesDeleted(TRVStyleUsageInfo& Usage) {
    // Passes the record to the same document that MarkUsedStyles added, whose items refer to the
    // deleted styles too.
    if (TCustomRVData* edited = InplaceEditedDocument(*this)) edited->AfterStylesDeleted(Usage);
}

// ---------------------------------------------------------------- geometry

void TCustomRVFormattedData::GetDeviceScaling(TCanvas& Canvas, TRVScreenDeviceResolution& Resolution) const {
    FillScreenDeviceResolution(Resolution, Canvas);
}

bool TCustomRVFormattedData::GetContinuedListLevel(int& ListNo, int& Level) const {
    // -1 in both tells the caller that no list is continued from outside this document.
    ListNo = Level = -1;
    return false;
}

void TCustomRVFormattedData::GetOrigin(int& X, int& Y) const {
    X = Y = 0;
}

// Animations belong to the control's own document: a sub-document asks it.
bool TCustomRVFormattedData::AllowAnimation() const {
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetOuterRootData());
    // The test against this ends the chain: a root that does not answer for itself allows no
    // animation, where asking again would recurse without end.
    return root && root != this && root->AllowAnimation();
}

void TCustomRVFormattedData::InsertAnimator(TRVAnimatorPtr& Animator) {
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetOuterRootData());
    if (root && root != this)
        root->InsertAnimator(Animator);
    else
        Animator.reset();
}

void TCustomRVFormattedData::ResetAnimations() {
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetOuterRootData());
    if (root && root != this) root->ResetAnimations();
}

TCanvas* TCustomRVFormattedData::GetCanvas() const {
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    // A root that has no canvas of its own gives nil, and FormatRun then leaves without
    // formatting.
    return root && root != this ? root->GetCanvas() : nullptr;
}

void TCustomRVFormattedData::ScaleMargins(TRVLineFormatState& State) const {
    State.LeftMargin = ScaleX(GetLeftMargin(), State.Resolution);
}

bool TCustomRVFormattedData::ParaWraps(int ParaNo) const {
    TRVStyle* style = GetRVStyle();
    bool noWrap = style && (style->ParaStyles().GetItem(ParaNo)->Options & rvpaoNoWrap);
    // Both must agree: the paragraph style must not forbid wrapping, and the document must have it
    // turned on.
    return !noWrap && GetWordWrap();
}

// ---------------------------------------------------------------- the font cache

void TCustomRVFormattedData::CreateFontInfoCache(TCanvas& Canvas) {
    // The outer root keeps the cache of its run for its sub-documents.
    if (GetOuterRootData() != this || !GetRVStyle()) return;
    // The old cache has to go first. GetFontInfoCache would otherwise hand it back for the same
    // canvas, and the next line would reset the pointer to the object it already holds, which
    // frees it and keeps a dangling pointer.
    FOwnFontInfoCache.reset();
    FOwnFontInfoCache.reset(GetFontInfoCache(Canvas, this));
}

// The result is either the root's shared cache or a new one that belongs to the caller. Callers
// need not know which, but must hand it to DestroyFontInfoCache of the same document.
TRVFontInfoCache* TCustomRVFormattedData::GetFontInfoCache(TCanvas& Canvas, TCustomRVFormattedData* Owner) {
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetOuterRootData());
    if (root && root != this) return root->GetFontInfoCache(Canvas, Owner);
    // A cache serves one canvas; for another, a printer's for example, a separate one is made
    // below.
    if (FOwnFontInfoCache && FOwnFontInfoCache->Canvas == &Canvas) return FOwnFontInfoCache.get();
    TRVStyle* style = Owner->GetRVStyle();
    bool customPpi = Owner->GetFlags() & rvflCanUseCustomPPI;
    if (Owner->GetOptions() & rvoFastFormatting)
        return new TRVFontInfoCacheFast(Owner, style, &Canvas, customPpi);
    return new TRVFontInfoCacheLowResource(Owner, style, &Canvas, customPpi);
}

// Three cases: the root drops its shared cache, a sub-document just forgets the shared one because
// the root's run still uses it, and a cache made for one caller is deleted. The caller's pointer
// becomes nil in each.
void TCustomRVFormattedData::DestroyFontInfoCache(TRVFontInfoCache*& Cache) {
    if (!Cache) return;
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetOuterRootData());
    bool shared = root && root->FOwnFontInfoCache.get() == Cache;
    if (shared && root == this)
        FOwnFontInfoCache.reset();
    else if (!shared)
        delete Cache;
    Cache = nullptr;
}

// ---------------------------------------------------------------- formatting run

void TCustomRVFormattedData::FormatOnOwnCanvas(bool ItemFlagB) {
    // Forced and without Preserve, so the lines are made again and neither selection nor scroll
    // position is carried over.
    FormatDocument(false, true, false, 0, GetCanvas(), false, ItemFlagB, false);
}

void TCustomRVFormattedData::FormatDocument(bool Preserve, bool Force, bool NoScroll, int Depth,
                                            TCanvas* Canvas, bool OnlyTail, bool ItemFlagB, bool ItemFlagA) {
    // Taken before the run, which changes these states. A nested call sees a layout that is still
    // being made, so just the outermost one has it checked.
    bool top = Depth == 0 && !InAreaSizeUpdate && !(StateBits & rvstFormatting);
    FormatRun(Preserve, Force, NoScroll, Depth, Canvas, OnlyTail, ItemFlagB, ItemFlagA);
    if (top) RVCheckLayoutAfterOperation(*this);
}

// One run over the whole document (or the items appended since the last):
// the widths of the text, the lines made again (or estimated past the
// first screens, or rewrapped around the place shown), the area's size,
// and the selection and the place shown kept.
class TCustomRVFormattedData::TWholeRun {
public:
    TWholeRun(TCustomRVFormattedData& Data, TRVStyle& Style, TCanvas& Canvas, int Depth, bool Preserve,
              bool Force, bool NoScroll, bool OnlyTail, bool ItemFlagB, bool ItemFlagA)
        : D(Data), Style(Style), Canvas(Canvas), Depth(Depth), Outermost(Depth == 0), Preserve(Preserve),
          Force(Force), NoScroll(NoScroll), OnlyTail(OnlyTail), ItemFlagB(ItemFlagB), ItemFlagA(ItemFlagA) {}

    void Run() {
        if (Outermost) D.BeginFormatting();
        // Runs on leaving by an exception as well, so that the document does not stay in the
        // formatting state. The second run for a new client size leaves this to the first.
        TScopeGuard finish([&] {
            if (!Outermost) return;
            D.EndFormatting();
            D.LastFormattedItem = D.ItemCount() - 1;
            D.Formatted(0, D.ItemCount() - 1, false);
            D.AfterFormatting();
        });
        KeepPlace();
        TakeWidths();
        // With unchanged widths the present lines are still right. TakeWidths has to come before,
        // as it saves the old widths and sets the new ones.
        bool skip = !Force && Preserve && D.DocumentWidth == OldDocumentWidth && D.TextWidth == OldTextWidth;
        bool lazy = !skip && !OnlyTail &&
                    D.LazyFormattingFits(D.FWidthFree.Known ? &D.FWidthFree.PlainText : nullptr);
        if (Rewraps(lazy)) {
            D.FFormattingEstimated = true;
            // The flag holds for the rewrapping alone and is cleared even if that fails.
            TScopeGuard restore([&] { D.FFormattingEstimated = false; });
            D.RewrapAround(AnchorItemNo, OldTextWidth);
        } else if (!skip) {
            MakeLines(lazy);
        }
        SizeArea();
        // The place was noted by the outermost run, so that run puts it back, after the second run
        // has made the final lines.
        if (!Outermost) return;
        RestorePlace();
    }

private:
    TCustomRVFormattedData& D;
    TRVStyle& Style;
    TCanvas& Canvas;
    const int Depth;
    const bool Outermost; // not the run again for a new client size
    const bool Preserve, Force, NoScroll, OnlyTail, ItemFlagB, ItemFlagA;
    int SelStartNo = -1, SelEndNo = -1, SelStartOffs = 0, SelEndOffs = 0;
    int KeptItemNo = -1, KeptDistance = 0, KeptVOffs = 0;
    TRVLineFormatState State;
    int FirstToFormat = 0;
    int OldDocumentWidth = 0, OldTextWidth = 0;
    int AnchorItemNo = -1;

    // The selection, and the item at the top of the view with how far into
    // it the view begins.
    void KeepPlace() {
        if (Preserve && Outermost) {
            // Kept as item numbers and offsets, since the drawing items are about to be replaced.
            // An unset selection is kept as item -1.
            D.GetSelectionItemBounds(SelStartNo, SelEndNo, SelStartOffs, SelEndOffs, false);
            if (!NoScroll) {
                int d = D.FindDrawItemByY(D.GetVOffs());
                if (d >= 0) {
                    KeptItemNo = D.DrawItems[d]->ItemNo;
                    int first;
                    if (D.GetItemFirstDrawItem(KeptItemNo, first))
                        KeptDistance = D.GetVOffs() - D.DrawItems[first]->Top;
                }
            }
        }
        if (OnlyTail) KeptVOffs = D.GetVOffs();
    }

    void TakeWidths() {
        State.Canvas = &Canvas;
        State.Style = &Style;
        State.Flags = D.GetFlags();
        D.GetDeviceScaling(Canvas, State.Resolution);
        D.ScaleMargins(State);
        int rightMargin = ScaleX(D.GetRightMargin(), State.Resolution);
        int minTextWidth = ScaleX(D.GetMinTextWidth(), State.Resolution);
        // A tail run starts after the last formatted item: with items up to 9 done, at item 10.
        FirstToFormat = OnlyTail ? D.LastFormattedItem + 1 : 0;
        OldDocumentWidth = D.DocumentWidth;
        OldTextWidth = D.TextWidth;
        // MinDocumentWidth reads the resolution and FirstToFormat, so both are set above. In an
        // area 600 wide with margins of 10 on both sides, 580 is left; content that needs 700
        // makes the document 700 wide, and the view then scrolls sideways.
        D.DocumentWidth = std::max(D.GetWidth() - State.LeftMargin - rightMargin, MinDocumentWidth());
        D.DocumentWidth = std::max(D.DocumentWidth, minTextWidth);
        if (D.GetOptions() & rvoClientTextWidth) {
            // Text wraps at the visible width even if wider content has stretched the document:
            // 580 in the example above, while the document is 700.
            D.TextWidth = std::max(D.GetWidth() - State.LeftMargin - rightMargin, minTextWidth);
        } else {
            int maxTextWidth = ScaleX(D.GetMaxTextWidth(), State.Resolution);
            // A maximum of 0 or less means no limit, and one wider than the document has no
            // effect.
            D.TextWidth = maxTextWidth > 0 && maxTextWidth < D.DocumentWidth ? maxTextWidth : D.DocumentWidth;
        }
    }

    // A run for a new width alone (not forced) takes the minimum from the
    // run before while the items, the canvas and its resolution are the same.
    int MinDocumentWidth() {
        TWidthFreeFacts& facts = D.FWidthFree;
        const uint64_t version = D.ItemList->Version();
        if (!Force && !OnlyTail && facts.Holds(version, &Canvas, State.Resolution))
            return facts.MinDocumentWidth;
        const int width = D.CalculateMinDocumentWidth(FirstToFormat, &State.Resolution, &Canvas);
        // The old facts are emptied before new ones are filled in, so a tail run, whose minimum
        // covers the appended items alone, leaves none that could pass for the whole document's.
        facts = {};
        if (FirstToFormat == 0) {
            facts.Known = true;
            facts.ItemsVersion = version;
            facts.Canvas = &Canvas;
            facts.Resolution = State.Resolution;
            facts.MinDocumentWidth = width;
        }
        return width;
    }

    // After a change of width the lines there are stay as estimates around
    // the screens formatted again.
    bool Rewraps(bool Lazy) {
        AnchorItemNo = KeptItemNo;
        // KeepPlace notes no item when NoScroll is set or in the second run, yet the rewrapping
        // needs one to work around, so the top of the view is looked up here.
        if (Lazy && Preserve && AnchorItemNo < 0)
            if (int d = D.FindDrawItemByY(D.GetVOffs()); d >= 0) AnchorItemNo = D.DrawItems[d]->ItemNo;
        // The old lines can serve as estimates just when they reach the last item and none are
        // waiting to be deleted.
        return Lazy && Preserve && AnchorItemNo >= 0 && D.DrawItems.PendingDeleteCount == 0 &&
               D.DrawItems.Count() > 0 && D.LastFormattedItem == D.ItemCount() - 1 &&
               D.DrawItems[D.DrawItems.Count() - 1]->ItemNo == D.ItemCount() - 1;
    }

    void MakeLines(bool Lazy) {
        if (OnlyTail) {
            // The last run ended by adding the final paragraph's space and the bottom margin. Both
            // come off again, or they would lie between the old and the new text: height 1000 with
            // margin 10 and space 6 continues at 984.
            State.BaselineY = D.DocumentHeight - D.GetBottomMargin();
            if (D.LastFormattedItem >= 0)
                State.BaselineY -=
                    ScaleY(Style.ParaStyles().GetItem(D.GetItemPara(D.LastFormattedItem))->SpaceAfter,
                           State.Resolution);
            // The run goes on where the last one stopped.
            D.DrawItems.ApplyPendingDeletion();
        } else {
            D.ResetFormatting();
            State.BaselineY = D.GetTopMargin();
        }
        State.DrawItemIndex = D.DrawItems.Count();
        State.MaxLength = D.GetMaxLength();
        State.WordWrap = D.GetWordWrap();
        State.ItemFlagA = ItemFlagA;
        State.ItemFlagB = ItemFlagB;
        State.JumpTarget = &D.Jumps;
        // Links in the tail are numbered on from those already there.
        State.JumpCount = OnlyTail ? D.JumpCount : 0;
        // At the outer root this sets up the shared cache, which formatting of sub-documents then
        // finds through GetFontInfoCache. In a sub-document it does nothing.
        D.CreateFontInfoCache(Canvas);
        State.FontCache = D.GetFontInfoCache(Canvas, &D);
        TRVFontInfoCache* cache = State.FontCache;
        // Gives the cache back on any way out, including an exception in the middle of formatting.
        TScopeGuard releaseCache([&] { D.DestroyFontInfoCache(cache); });
        if (Lazy)
            D.DocumentHeight = D.GetBottomMargin() + D.FormatFirstScreens(State);
        else
            FormatAllItems();
        D.JumpCount = State.JumpCount;
        D.AdjustVScrollUnits();
        // AddJump leaves the positions of link areas open; they can be filled in once the drawing
        // items are placed.
        D.AdjustJumpsCoords();
    }

    void FormatAllItems() {
        D.FormatItems(State, FirstToFormat, D.ItemCount() - 1);
        // A tab still waiting for the text after it is settled first, as its width belongs to the
        // last line that FinishLine closes.
        D.FinishPendingTab(State);
        int extra = D.FinishLine(State, !(D.StateBits & rvdsParaContinuesNext), State.DrawItemIndex);
        // The bottom margin and the last paragraph's space are added here, and a later tail run
        // takes the same two off again.
        D.DocumentHeight = D.GetBottomMargin() + State.BaselineY + State.LineDescent + extra;
        if (D.ItemCount() > 0)
            D.DocumentHeight += ScaleY(
                Style.ParaStyles().GetItem(D.GetItemPara(D.ItemCount() - 1))->SpaceAfter, State.Resolution);
    }

    void SizeArea() {
        int oldWidth = D.GetWidth(), oldHeight = D.GetHeight();
        // Setting the area's size can make the control ask for a format from inside this call.
        // FormatRun sees the flag, clears it and returns, so the lines are not made twice.
        D.InAreaSizeUpdate = true;
        {
            TScopeGuard clear([&] { D.InAreaSizeUpdate = false; });
            D.SetDocumentAreaSize(D.GetLeftMargin() + D.DocumentWidth + D.GetRightMargin(), D.DocumentHeight,
                                  true);
        }
        if (D.GetWidth() == oldWidth && D.GetHeight() == oldHeight) return;
        // A scroll bar came or went: once more for the new client size.
        D.EndFormatting();
        TScopeGuard again([&] {
            if (Outermost) D.BeginFormatting();
        });
        // Depth bounds the repetition: the run at depth 0 can start one at depth 1, and a call at
        // depth 2 is refused by FormatRun. A scroll bar that comes and goes by turns thus cannot
        // loop.
        D.FormatDocument(Preserve, Force, false, Depth + 1, &Canvas, false, ItemFlagB, ItemFlagA);
    }

    void RestorePlace() {
        if (Preserve && !NoScroll) {
            int first;
            // The item may be gone or have no drawing item now; the view then goes to the top.
            if (KeptItemNo >= 0 && KeptItemNo < D.ItemCount() && D.GetItemFirstDrawItem(KeptItemNo, first))
                D.VScrollTo(D.DrawItems[first]->Top + KeptDistance, false);
            else
                D.VScrollTo(0, false);
        }
        D.PlaceControls();
        // Appending keeps the old position unless the option asks to follow the new text to the
        // end.
        if (OnlyTail) D.VScrollTo((D.GetOptions() & rvoScrollToEnd) ? D.DocumentHeight : KeptVOffs, false);
        // Translates the kept items and offsets into the drawing items of the new layout.
        if (Preserve) D.StoreSelectionBounds(SelStartNo, SelStartOffs, SelEndNo, SelEndOffs);
    }
};

void TCustomRVFormattedData::FormatRun(bool Preserve, bool Force, bool NoScroll, int Depth, TCanvas* Canvas,
                                       bool OnlyTail, bool ItemFlagB, bool ItemFlagA) {
    // This call came from the area's change of size inside SizeArea, which compares the sizes
    // itself and runs again if needed.
    if (InAreaSizeUpdate) {
        InAreaSizeUpdate = false;
        return;
    }
    TRVStyle* style = GetRVStyle();
    if (Depth > 1 || !style || (StateBits & rvstFormatting)) return;
    // Nothing was appended since the last run, so its lines stand.
    if (OnlyTail && LastFormattedItem == ItemCount() - 1) return;
    // Appended items that continue the last paragraph need it all again.
    if (OnlyTail && (LastFormattedItem < 0 || !IsFromNewLine(LastFormattedItem + 1))) OnlyTail = false;
    if (!Canvas) Canvas = GetCanvas();
    if (!Canvas) return;
    TWholeRun(*this, *style, *Canvas, Depth, Preserve, Force, NoScroll, OnlyTail, ItemFlagB, ItemFlagA).Run();
}

void TCustomRVFormattedData::FormatItems(TRVLineFormatState& State, int FirstItemNo, int LastItemNo) {
    TRVStyle* style = State.Style;
    for (int i = FirstItemNo; i <= LastItemNo; ++i) {
        const TCustomRVItemInfo& item = LiveItem(i);
        // Remembers where the current paragraph begins for the line code that reads the state.
        if (item.StartsParagraph()) State.FirstParaItem = i;
        // Justified text goes through a routine of its own. Other items are given as one part from
        // offset 0, with length 0 for those that are not text.
        if (item.StyleNo >= 0 && style->ParaStyles().GetItem(item.ParaNo)->Alignment == rvaJustify)
            FormatJustifiedText(State, i);
        else
            FormatItemPart(State, i, 0, item.StyleNo >= 0 ? ItemLength(i) : 0);
    }
}

// ---------------------------------------------------------------- hyperlink areas

void TCustomRVFormattedData::ClearJumps() {
    Jumps.clear();
}

// Finds the first free link number before ItemNo by walking back to the nearest link item and
// adding the links inside the items passed on the way. A nearest link numbered 4 with a table of 2
// links after it gives 4 + 1 + 2 = 7.
int TCustomRVFormattedData::JumpsBefore(int ItemNo) const {
    TRVStyle* style = GetRVStyle();
    int owned = 0;
    for (int i = ItemNo - 1; i >= 0; --i) {
        const TCustomRVItemInfo& item = LiveItem(i);
        if (item.JumpID >= 0 && item.GetBoolValueEx(iqxHyperlink, style)) return item.JumpID + 1 + owned;
        item.CollectJumps(owned);
    }
    return owned;
}

// Link areas follow their drawing items, moved by the document's origin and its vertical
// alignment. DrawItemNo must name a piece of the present layout, so this runs after the lines are
// made.
void TCustomRVFormattedData::AdjustJumpsCoords() {
    int x, y;
    GetOrigin(x, y);
    int shift = GetVAlignShift();
    for (auto& jump : Jumps) {
        const TRVDrawLineInfo& d = *DrawItems[jump->DrawItemNo];
        jump->Left = d.Left + x;
        jump->Top = d.Top + y - shift;
    }
}

void TCustomRVFormattedData::AddJump(TRVLineFormatState& State, int DrawItemNo, int JumpNo, TCursor Cursor) {
    auto jump = std::make_unique<TRVJumpInfo>();
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    jump->Data = this;
    jump->Width = d.Width;
    jump->Height = d.Height;
    jump->JumpNo = JumpNo;
    jump->DrawItemNo = DrawItemNo;
    jump->Cursor = Cursor;
    // Goes to the list the state names, which lets a run collect its links apart from Jumps. Left
    // and Top are set later by AdjustJumpsCoords.
    State.JumpTarget->push_back(std::move(jump));
}

void TCustomRVFormattedData::PlaceControls() {
    if ((GetFlags() & rvflNoControls) || (StateBits & rvstNoControlsPlacing)) return;
    TObject* host = GetParentControl();
    // A host without child controls has nothing to move, which spares the walk over the drawing
    // items of a long document.
    if (!RVControls || !host || !RVControls->HasChildren(host)) return;
    for (int i = 0; i < DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& d = *DrawItems[i];
        TCustomRVItemInfo& item = LiveItem(d.ItemNo);
        // Positions in the layout count from the top of the document, those of controls from the
        // view, so the scroll offsets are taken off.
        if (item.StyleNo < 0)
            if (auto* rect = dynamic_cast<TRVNonTextItemInfo*>(&item))
                rect->PlaceAt(d.Left - GetHOffs(), d.Top - GetVOffs(), true);
    }
}

// ---------------------------------------------------------------- items and drawing items

void TCustomRVFormattedData::SetItemDrawItemNo(int ItemNo, int DrawItemNo) {
    // Items shared with another document keep that document's numbers.
    if (!SharesItems()) LiveItem(ItemNo).DrawItemNo = DrawItemNo;
}

int TCustomRVFormattedData::DrawItemStartOffset(int DrawItemNo) const {
    // Text offsets count from 1, before the first character; other items have 0 before them and 1
    // after.
    return GetItemStyle(DrawItems[DrawItemNo]->ItemNo) >= 0 ? 1 : 0;
}

int TCustomRVFormattedData::DrawItemEndOffset(int DrawItemNo) const {
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    // A text piece of 5 characters ends at offset 6, after its last character.
    return GetItemStyle(d.ItemNo) >= 0 ? d.Length + 1 : 1;
}

bool TCustomRVFormattedData::IsDrawItemParaStart(int DrawItemNo) const {
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    // A wrapped piece also begins a line, but its Offs is above 1, so just the item's first piece
    // qualifies.
    return d.FromNewLine && d.Offs <= 1 && IsParaStart(d.ItemNo);
}

bool TCustomRVFormattedData::GetItemFirstDrawItem(int ItemNo, int& DrawItemNo) const {
    DrawItemNo = -1;
    if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
    int count = DrawItems.Count();
    // The stored number may be out of date below an edit that changed how
    // many drawing items there are; it holds when it names the first one.
    int stored = LiveItem(ItemNo).DrawItemNo;
    if (stored >= 0 && stored < count && DrawItems[stored] && DrawItems[stored]->ItemNo == ItemNo &&
        (stored == 0 || DrawItems[stored - 1]->ItemNo != ItemNo)) {
        DrawItemNo = stored;
        return true;
    }
    // Drawing items follow their items in order.
    int lo = 0, hi = count;
    // Finds the first drawing item whose item number is not below ItemNo. An item without drawing
    // items ends at a later item's piece or past the end, and the result is then false.
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (DrawItems[mid]->ItemNo < ItemNo)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < count && DrawItems[lo]->ItemNo == ItemNo) {
        DrawItemNo = lo;
        // Found once, found at once next time.
        const_cast<TCustomRVFormattedData*>(this)->SetItemDrawItemNo(ItemNo, lo);
    }
    return DrawItemNo >= 0;
}

bool TCustomRVFormattedData::GetItemCoords(int ItemNo, int& Left, int& Top) const {
    // True positions down to the item.
    if (!IsFormattingComplete()) const_cast<TCustomRVFormattedData*>(this)->CompleteFormatting(ItemNo);
    int d;
    if (!GetItemFirstDrawItem(ItemNo, d)) return false;
    Left = DrawItems[d]->Left;
    Top = DrawItems[d]->Top;
    return true;
}

// Widens from any piece to the whole line: back to the piece that begins it, and on to the last
// one before the next line begins.
void TCustomRVFormattedData::GetLineDrawItemRange(int DrawItemNo, int& First, int& Last) const {
    First = DrawItemNo;
    while (First > 0 && !DrawItems[First]->FromNewLine)
        --First;
    Last = DrawItemNo;
    while (Last + 1 < DrawItems.Count() && !DrawItems[Last + 1]->FromNewLine)
        ++Last;
}

void TCustomRVFormattedData::ItemToDrawItem(int ItemNo, int ItemOffset, int& DrawItemNo,
                                            int& DrawItemOffset) const {
    DrawItemNo = -1;
    DrawItemOffset = 0;
    if (ItemNo < 0 || !GetItemFirstDrawItem(ItemNo, DrawItemNo)) return;
    if (GetItemStyle(ItemNo) < 0) {
        // Items that are not text have a single set of offsets, so the offset passes through
        // unchanged.
        DrawItemOffset = ItemOffset;
        return;
    }
    // On to the next piece only past this one's end: a space skipped at the
    // wrap lies between the two, and the offset after it starts the next.
    while (DrawItemNo + 1 < DrawItems.Count() && DrawItems[DrawItemNo + 1]->ItemNo == ItemNo &&
           DrawItems[DrawItemNo + 1]->Offs <= ItemOffset &&
           ItemOffset > DrawItems[DrawItemNo]->Offs + DrawItems[DrawItemNo]->Length)
        ++DrawItemNo;
    // Offs is the 1-based place of the piece's first character in the item. A piece from 12 turns
    // item offset 14 into 3. If the piece before has characters 1 to 10, offset 11 stays at its
    // end and 12 is offset 1 of the next.
    DrawItemOffset = ItemOffset - DrawItems[DrawItemNo]->Offs + 1;
}

// An offset at a wrap without a skipped space is both the end of one piece and the start of the
// next. ItemToDrawItem picks the earlier piece and this one the later, as for a caret at the start
// of a line.
void TCustomRVFormattedData::ItemToLaterDrawItem(int ItemNo, int ItemOffset, int& DrawItemNo,
                                                 int& DrawItemOffset) const {
    ItemToDrawItem(ItemNo, ItemOffset, DrawItemNo, DrawItemOffset);
    if (DrawItemNo < 0 || DrawItemNo + 1 >= DrawItems.Count() || GetItemStyle(ItemNo) < 0) return;
    const TRVDrawLineInfo& next = *DrawItems[DrawItemNo + 1];
    if (next.ItemNo == ItemNo && next.Offs == ItemOffset) {
        ++DrawItemNo;
        DrawItemOffset = 1;
    }
}

void TCustomRVFormattedData::DrawItemToItem(int DrawItemNo, int DrawItemOffset, int& ItemNo,
                                            int& ItemOffset) const {
    if (DrawItemNo < 0 || DrawItemNo >= DrawItems.Count()) {
        ItemNo = -1;
        ItemOffset = 0;
        return;
    }
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    ItemNo = d.ItemNo;
    // The reverse of ItemToDrawItem: offset 3 in a piece from 12 is item offset 12 + 3 - 1 = 14.
    ItemOffset = GetItemStyle(ItemNo) >= 0 ? d.Offs + DrawItemOffset - 1 : DrawItemOffset;
}

// Gives the first drawing item of the line at Y, or -1 in an empty layout. A Y below the last line
// gives that line.
int TCustomRVFormattedData::FindDrawItemByY(int Y) const {
    int count = DrawItems.Count();
    if (count == 0) return -1;
    // Lines come in order: the first drawing item whose bottom lies below Y.
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const TRVDrawLineInfo& d = *DrawItems[mid];
        if (d.Top + d.Height <= Y)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= count) lo = count - 1;
    // The search can stop at a piece in the middle of a line, so it goes back to the one that
    // begins it.
    while (lo > 0 && !DrawItems[lo]->FromNewLine)
        --lo;
    return lo;
}

void TCustomRVFormattedData::GetSelectionItemBounds(int& StartNo, int& EndNo, int& StartOffs, int& EndOffs,
                                                    bool Normalize) const {
    DrawItemToItem(SelStartDrawItem, SelStartDrawOffs, StartNo, StartOffs);
    DrawItemToItem(SelEndDrawItem, SelEndDrawOffs, EndNo, EndOffs);
    // A selection made backwards has its start after its end. Number and offset change places
    // together, and without Normalize the direction is kept.
    if (Normalize && (StartNo > EndNo || (StartNo == EndNo && StartOffs > EndOffs))) {
        std::swap(StartNo, EndNo);
        std::swap(StartOffs, EndOffs);
    }
}

// An item number of -1, or one no longer in the document, leaves that end unset at -1.
void TCustomRVFormattedData::StoreSelectionBounds(int StartNo, int StartOffs, int EndNo, int EndOffs) {
    ItemToDrawItem(StartNo, StartOffs, SelStartDrawItem, SelStartDrawOffs);
    ItemToDrawItem(EndNo, EndOffs, SelEndDrawItem, SelEndDrawOffs);
}

void TCustomRVFormattedData::CallRepaintRectHook(TObject* Sender, int Kind, const TRect* Rect) const {
    // The hook is kept at the outer root, so a repaint in a sub-document is reported there with
    // the Sender it was given.
    const auto* root = dynamic_cast<const TCustomRVFormattedData*>(GetOuterRootData());
    if (root && root->RepaintRectHook) root->RepaintRectHook(Sender, Kind, Rect);
}
