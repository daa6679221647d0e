// Selection and hit testing: the position under a point, the small tests
// on drawing items, the stored selection and its expansion by words, lines
// and paragraphs, and the selected text and picture.
#include <algorithm>
#include <cstdlib>

#include "platform/canvas/TextPlacement.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/layout/CRVFData.h"
#include "richtext/engine/paint/RVPaintText_p.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVUni.h"

// ---------------------------------------------------------------- TRVSelectingInfo

void TRVSelectingInfo::InitState(uint8_t State) {
    // The start fields must be filled in before this call, as the end is made to match them: the
    // selection begins with its moving end in the anchor's word.
    EndDrawItem = StartDrawItem;
    EndOffs = StartOffs;
    EndWordFrom = StartWordFrom;
    EndWordTo = StartWordTo;
    // State 3 selects by paragraphs in SelectToPoint. Otherwise StartWordState 1 means the
    // anchor's word is taken whole and 2 that the exact anchor is back in use, while EndWordState
    // 0 snaps the moving end to whole words and 2 leaves it where the mouse is.
    if (State == 3) {
        StartWordState = EndWordState = 3;
    } else {
        StartWordState = State;
        EndWordState = 0;
    }
}

// Both edges count as inside. For a word from 5 to 9, where 9 is the position after its last
// character, offsets 5 to 9 belong to it, and BeforeStartWord and AfterStartWord share out the
// rest.
bool TRVSelectingInfo::InStartWord(int DrawItem, int Offs) const {
    return DrawItem == StartDrawItem && Offs >= StartWordFrom && Offs <= StartWordTo;
}

bool TRVSelectingInfo::BeforeStartWord(int DrawItem, int Offs) const {
    return DrawItem < StartDrawItem || (DrawItem == StartDrawItem && Offs < StartWordFrom);
}

bool TRVSelectingInfo::AfterStartWord(int DrawItem, int Offs) const {
    return DrawItem > StartDrawItem || (DrawItem == StartDrawItem && Offs > StartWordTo);
}

// Compares with the word the moving end was in at the previous mouse move, as SelectToPoint stored
// it.
bool TRVSelectingInfo::SameEndWord(int DrawItem, int From, int To) const {
    return DrawItem == EndDrawItem && From == EndWordFrom && To == EndWordTo;
}

// Tells whether the mouse turned back towards the anchor. After the anchor's word, going from
// offset 8 to 6 is a move back; before it, going from 6 to 8 is. Drawing items are not compared,
// so the caller must first know that the word is still the same.
bool TRVSelectingInfo::MovedBack(int DrawItem, int Offs) const {
    return (BeforeStartWord(DrawItem, Offs) && Offs > EndOffs) ||
           (AfterStartWord(DrawItem, Offs) && Offs < EndOffs);
}

// ---------------------------------------------------------------- tests on drawing items

int TCustomRVFormattedData::GetItemLastDrawItem(int ItemNo) const {
    int d, o;
    // The end offset of an item lies in its last drawing item. A negative item number goes on with
    // offset 0, so that no end offset is asked for it.
    ItemToDrawItem(ItemNo, ItemNo >= 0 ? ItemEndOffset(ItemNo) : 0, d, o);
    return d;
}

bool TCustomRVFormattedData::IsDrawItemItemStart(int DrawItemNo) const {
    return DrawItemNo == 0 || DrawItems[DrawItemNo - 1]->ItemNo != DrawItems[DrawItemNo]->ItemNo;
}

// Narrower than the FromNewLine field, which is also set where text wraps: this one wants the
// start of an item that begins a line in the document itself.
bool TCustomRVFormattedData::IsDrawItemFromNewLine(int DrawItemNo) const {
    return DrawItemNo == 0 ||
           (IsDrawItemItemStart(DrawItemNo) && IsFromNewLine(DrawItems[DrawItemNo]->ItemNo));
}

bool TCustomRVFormattedData::IsDrawItemParaEnd(int DrawItemNo) const {
    return DrawItemNo + 1 >= DrawItems.Count() || IsDrawItemParaStart(DrawItemNo + 1);
}

// The first item after a list marker counts as a line start too, although it stands on the
// marker's line.
bool TCustomRVFormattedData::IsDrawItemLineStart(int DrawItemNo) const {
    if (DrawItems[DrawItemNo]->FromNewLine) return true;
    return DrawItemNo > 0 && IsDrawItemItemStart(DrawItemNo) &&
           GetItemStyle(DrawItems[DrawItemNo - 1]->ItemNo) == rvsListMarker;
}

bool TCustomRVFormattedData::IsDrawItemWrapEnd(int DrawItemNo) const {
    if (DrawItemNo + 1 >= DrawItems.Count()) return false;
    const TRVDrawLineInfo& next = *DrawItems[DrawItemNo + 1];
    // A following line that starts inside an item, or with an item that does not begin a new line,
    // came from wrapping. The last drawing item of the document has nothing to wrap to.
    if (!next.FromNewLine) return false;
    return !(IsDrawItemItemStart(DrawItemNo + 1) && IsFromNewLine(next.ItemNo));
}

bool TCustomRVFormattedData::IsSpaceSkippedAfter(int DrawItemNo) const {
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    // With offset 1 and length 10 the last character shown is 10; in an item of length 10 nothing
    // can have been skipped.
    if (GetItemStyle(d.ItemNo) < 0 || d.Offs + d.Length - 1 >= ItemLength(d.ItemNo)) return false;
    if (DrawItemNo + 1 >= DrawItems.Count()) return true;
    const TRVDrawLineInfo& next = *DrawItems[DrawItemNo + 1];
    // In an item of length 20 the piece with offset 1 and length 10 should be followed by offset
    // 11. If the next one starts at 12, the layout left a character out between them.
    return next.ItemNo != d.ItemNo || next.Offs != d.Offs + d.Length;
}

// ---------------------------------------------------------------- hit testing

int TCustomRVFormattedData::GetDrawItemAtPoint(int X, int Y) const {
    int count = DrawItems.Count();
    if (count == 0) return -1;
    int lf, ll;
    GetLineDrawItemRange(FindDrawItemByY(Y), lf, ll);
    // A tall item of the line above may reach down here: look one line back.
    if (lf > 0) {
        int pf, pl;
        GetLineDrawItemRange(lf - 1, pf, pl);
        lf = pf;
    }
    // The search runs from the line above to the end of the line found, so where two items
    // overlap, the one of the upper line is returned.
    for (int i = lf; i < count && (i <= ll || !DrawItems[i]->FromNewLine); ++i) {
        const TRVDrawLineInfo& d = *DrawItems[i];
        // The right and bottom edges are excluded, so a point on the border of two neighbours
        // belongs to one of them.
        if (X >= d.Left && X < d.Left + d.Width && Y >= d.Top && Y < d.Top + d.Height) return i;
    }
    return -1;
}

// X and Y are document coordinates. Without Strict some drawing item is found whenever there is
// one; with Strict a point outside the line's items leaves -1 and offset 0.
void TCustomRVFormattedData::FindDrawItemAtPos(int X, int Y, bool Strict, int& Offs, int& DrawItemNo) {
    Offs = 0;
    DrawItemNo = -1;
    int count = DrawItems.Count();
    if (count == 0) return;
    // The line: the last drawing item whose top is not below Y.
    int found = 0;
    // With tops of 0, 0, 20, 20 and 40 and Y at 25 the search ends with lo at 4, so found is 3.
    // Tops within one line can differ, so the result serves to pick a line and the loop below
    // corrects it.
    if (Y >= DrawItems[0]->Top + DrawItems[0]->Height) {
        int lo = 0, hi = count;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (DrawItems[mid]->Top <= Y)
                lo = mid + 1;
            else
                hi = mid;
        }
        found = std::max(lo - 1, 0);
    }
    int lf, ll;
    GetLineDrawItemRange(found, lf, ll);
    // Moves down a line as long as something in the next line starts at or above Y. The first item
    // of that line is taken without looking at its FromNewLine, so the range is never empty.
    for (;;) {
        int nf = ll + 1;
        if (nf >= count) break;
        int nl = nf;
        bool reaches = false;
        for (; nl < count && (nl == nf || !DrawItems[nl]->FromNewLine); ++nl)
            reaches = reaches || DrawItems[nl]->Top <= Y;
        if (!reaches) break;
        lf = nf;
        ll = nl - 1;
    }
    // Visual order: by Left in a paragraph with a direction.
    std::vector<int> order;
    for (int i = lf; i <= ll; ++i)
        order.push_back(i);
    TRVBiDiMode bidi = GetParaBiDiMode(GetItemPara(DrawItems[lf]->ItemNo));
    // Without a direction the stored order is already taken as the visual one. The stable sort
    // keeps items with the same Left in document order.
    if (bidi != rvbdUnspecified)
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return DrawItems[a]->Left < DrawItems[b]->Left; });
    bool rtl = bidi == rvbdRightToLeft;
    int chosen = -1;
    if (Strict) {
        for (int i : order) {
            const TRVDrawLineInfo& d = *DrawItems[i];
            // Unlike in GetDrawItemAtPoint the bottom edge counts as inside, and where items
            // overlap the last match in visual order wins.
            if (X >= d.Left && X < d.Left + d.Width && Y >= d.Top && Y <= d.Top + d.Height) chosen = i;
        }
        if (chosen < 0) return;
    } else {
        // The last item that starts at or left of X is taken. A point left of the line gives the
        // first item and one right of it the last, so a click in the margin still finds a place.
        chosen = order.front();
        for (std::size_t k = 0; k < order.size(); ++k)
            if (X >= DrawItems[order[k]]->Left) chosen = order[k];
    }
    const TRVDrawLineInfo& d = *DrawItems[chosen];
    int styleNo = GetItemStyle(d.ItemNo);
    DrawItemNo = chosen;
    if (styleNo < 0) {
        bool after = X > d.Left + d.Width / 2;
        // In left-to-right text the right half gives 1, after the item, and the left half 0. In
        // right-to-left text the halves change places.
        Offs = after != rtl ? 1 : 0;
        // The caret does not stay on a list marker: the position moves to the start of what
        // follows it. A strict search still reports the marker itself.
        if (!Strict && styleNo == rvsListMarker && chosen + 1 < count) {
            DrawItemNo = chosen + 1;
            Offs = DrawItemStartOffset(DrawItemNo);
        }
        return;
    }
    TRVDisplayTextCache cache;
    const WideString& text = cache.Get(*this, chosen, GetOptions() & rvoShowSpecialCharacters);
    if (text.empty()) {
        Offs = 1;
        return;
    }
    std::vector<int> advances(text.size(), 0);
    if (TCanvas* canvas = GetCanvas()) {
        // The advances depend on the canvas font, so the drawing item's style must be applied
        // before measuring, in the same way as for painting.
        GetRVStyle()->ApplyStyle(*canvas, styleNo, GetParaBiDiMode(GetItemPara(d.ItemNo)),
                                 GetFlags() & rvflCanUseCustomPPI, nullptr, false);
        canvas->CharAdvances(text, advances.data());
    }
    int best = 0, bestDistance = std::abs(X - d.Left), x = d.Left + d.SpaceBefore;
    std::vector<int> bidiPositions;
    if (TCanvas* canvas = GetCanvas();
        canvas && (GetItemBiDiMode(d.ItemNo) != rvbdUnspecified || TextNeedsPlacement(text))) {
        // Characters are drawn in display order: the boundary nearest the
        // click is where the caret for it is drawn.
        bidiPositions.assign(text.size() + 1, 0);
        if (!GetTextCaretPositions(*canvas, WideToRawUnicode(text), bidiPositions.data(), ioUnicodeText, 0,
                                   d.Width - d.SpaceBefore))
            bidiPositions.clear();
    }
    // If the positions could not be worked out the list is empty, and the plain advances are used
    // instead.
    if (!bidiPositions.empty()) {
        bestDistance = -1;
        for (std::size_t k = 0; k < bidiPositions.size(); ++k) {
            int distance = std::abs(X - (x + bidiPositions[k]));
            if (bestDistance < 0 || distance < bestDistance) {
                best = int(k);
                bestDistance = distance;
            }
        }
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            x += advances[i];
            int distance = std::abs(X - x);
            // On a tie the later boundary wins if the mouse is already beyond it. With a
            // zero-width character both boundaries stand at 110, and a click at 112 goes after
            // that character; a click midway between 100 and 110 stays at the earlier one.
            if (distance < bestDistance || (distance == bestDistance && (rtl ? X < x : X > x))) {
                best = int(i) + 1;
                bestDistance = distance;
            }
        }
    }
    // Never between the halves of a surrogate pair.
    if (best > 0 && best < int(text.size()) && text[std::size_t(best)] >= 0xDC00 &&
        text[std::size_t(best)] <= 0xDFFF)
        ++best;
    // best counts characters from 0, offsets count from 1. The upper limit is the position after
    // the drawing item's last character, whatever the length of the displayed text.
    Offs = std::clamp(best + 1, 1, d.Length + 1);
}

bool TCustomRVFormattedData::FindItemAtPos(int X, int Y, bool Strict, int& Offs, int& ItemNo) {
    int d, o;
    // The search works on drawing items; the position is then translated into an item and an
    // offset in it.
    FindDrawItemAtPos(X, Y, Strict, o, d);
    if (d < 0) {
        ItemNo = -1;
        Offs = 0;
        return false;
    }
    DrawItemToItem(d, o, ItemNo, Offs);
    return true;
}

// ---------------------------------------------------------------- the selection

void TCustomRVFormattedData::GetSelectionDrawBounds(int& StartNo, int& EndNo, bool Normalize, int& EndOffs,
                                                    int& StartOffs) const {
    // Start is where the selection was begun and End is its moving side, so Start may come later
    // in the document. EndOffs stands before StartOffs in the parameters, which calls here mark
    // with comments.
    StartNo = SelStartDrawItem;
    StartOffs = SelStartDrawOffs;
    EndNo = SelEndDrawItem;
    EndOffs = SelEndDrawOffs;
    // A selection made upwards from drawing item 5, offset 3, to item 2, offset 7, is returned as
    // 2, 7 to 5, 3. The stored selection keeps its direction.
    if (Normalize && (StartNo > EndNo || (StartNo == EndNo && StartOffs > EndOffs))) {
        std::swap(StartNo, EndNo);
        std::swap(StartOffs, EndOffs);
    }
}

void TCustomRVFormattedData::GetSelectionStartDrawItem(int& DrawItemNo, int& Offs) {
    // An empty selection is dropped first, unless the mouse is selecting, and the result is then
    // -1 with offset 0.
    SelectionExists(true, false);
    DrawItemNo = SelStartDrawItem;
    Offs = SelStartDrawOffs;
}

void TCustomRVFormattedData::SetSelectionBounds(int StartItem, int StartOffs, int EndItem, int EndOffs) {
    // A selection inside an item and one of this document exclude each other, so the inner one is
    // let go before new bounds are stored.
    DeselectPartialItems(nullptr);
    // A position on a list marker starts at the item after it.
    auto offMarker = [&](int& Item, int& Offs) {
        // A marker that is the very last item has nothing after it, so a position there stays as
        // it is.
        if (Item >= 0 && Item + 1 < ItemCount() && GetItemStyle(Item) == rvsListMarker) {
            ++Item;
            Offs = ItemStartOffset(Item);
        }
    };
    offMarker(StartItem, StartOffs);
    offMarker(EndItem, EndOffs);
    StoreSelectionBounds(StartItem, StartOffs, EndItem, EndOffs);
    // Clamping works on the stored drawing positions, so it has to follow the storing and come
    // before anyone is told of the change.
    ClampSelectionOffsets();
    SelectionChanged(true);
    DoSelect();
}

void TCustomRVFormattedData::SelectItemPart(int ItemNo, int Offs, bool Backward, int Length) {
    DeselectPartialItems(nullptr);
    // Backward puts the anchor at the far end: offset 3 with length 4 is stored as 7 to 3, so that
    // extending the selection goes on from 3.
    if (Backward)
        StoreSelectionBounds(ItemNo, Offs + Length, ItemNo, Offs);
    else
        StoreSelectionBounds(ItemNo, Offs, ItemNo, Offs + Length);
    ClampSelectionOffsets();
    // The earlier drawing item of the two is scrolled into view. The bounds can be unset, hence
    // the check on the index.
    int drawItemNo = std::min(SelStartDrawItem, SelEndDrawItem);
    if (drawItemNo >= 0 && drawItemNo < DrawItems.Count()) {
        const TRVDrawLineInfo& d = *DrawItems[drawItemNo];
        ShowRectangle(d.Left, d.Top, d.Width, d.Height);
    }
    InvalidateControl();
    SelectionChanged(true);
    DoSelect();
}

// Chooses a starting place in three steps: the edge of the document if asked for, else the end
// bound of an existing selection, else the first or last visible item.
void TCustomRVFormattedData::GetStartPosition(bool FromStart, bool DocumentEdge, int& Offs, int& ItemNo) {
    auto edgeOf = [&](int Item) {
        ItemNo = std::max(Item, 0);
        // In an empty document item 0 does not exist, and the result is item 0 with offset 0.
        Offs = ItemNo < ItemCount() ? (FromStart ? ItemStartOffset(ItemNo) : ItemEndOffset(ItemNo)) : 0;
    };
    if (DocumentEdge) {
        edgeOf(FromStart ? 0 : ItemCount() - 1);
        return;
    }
    if (SelectionExists(false, false)) {
        int startNo, endNo, startOffs, endOffs;
        GetSelectionItemBounds(startNo, endNo, startOffs, endOffs, false);
        ItemNo = std::max(endNo, 0);
        Offs = endOffs;
        return;
    }
    edgeOf(FromStart ? GetFirstVisibleItem() : GetLastVisibleItem());
}

void TCustomRVFormattedData::SelectAll() {
    int count = DrawItems.Count();
    // Nothing to select, and no event is raised.
    if (count == 0) return;
    DeselectPartialItems(nullptr);
    SelStartDrawItem = 0;
    SelStartDrawOffs = DrawItemStartOffset(0);
    SelEndDrawItem = count - 1;
    SelEndDrawOffs = DrawItemEndOffset(count - 1);
    SelectionChanged(false);
    DoSelect();
}

// Lets go of a selection held inside an item and of an open cell, sparing Except in both cases.
// The cell also stays open under rvstKeepActiveSubDocument, which DeselectKeepingSubDocument sets,
// and while the control is being destroyed.
void TCustomRVFormattedData::DeselectPartialItems(TCustomRVItemInfo* Except) {
    if (TCustomRVItemInfo* item = PartialSelectedItem; item && item != Except) {
        // Forgotten first: the item may ask this document while it lets go.
        PartialSelectedItem = nullptr;
        item->DeselectPartial();
    }
    // An open cell left open would outlive its table when the document goes.
    TCustomRVItemInfo* active = GetActiveSubDocumentItem();
    if (active && active != Except && !(StateBits & rvstKeepActiveSubDocument) && !IsControlDestroying())
        ReleaseActiveSubDocument(GetActiveSubDocument());
}

void TCustomRVFormattedData::SetPartialSelectedItem(TCustomRVItemInfo* Item) {
    // This document's own selection, or that of another item, has to end first. Item is passed as
    // the exception so that its new inner selection survives, and no event is raised. Passing null
    // just clears the field.
    if (Item && (SelStartDrawItem >= 0 || (PartialSelectedItem && PartialSelectedItem != Item)))
        Deselect(Item, false);
    PartialSelectedItem = Item;
}

void TCustomRVFormattedData::Deselect(TCustomRVItemInfo* Except, bool RaiseEvent) {
    // Items that let go may call back into this document; the flag turns such a nested call into
    // nothing.
    if (StateBits & rvstDeselecting) return;
    StateBits |= rvstDeselecting;
    // The flag is cleared on leaving in any way, an exception included. It is still set during
    // DoSelect, so a Deselect called from there has no effect.
    TScopeGuard restore([&] { StateBits &= ~TRVDataStates(rvstDeselecting); });
    StateBits &= ~TRVDataStates(rvstMouseSelecting | rvstLineSelection);
    // The bounds are cleared before the items are told, so code called from them no longer finds a
    // selection here.
    SelStartDrawItem = SelEndDrawItem = -1;
    SelStartDrawOffs = SelEndDrawOffs = 0;
    FocusedItemNo = -1;
    DeselectPartialItems(Except);
    if (RaiseEvent) DoSelect();
}

void TCustomRVFormattedData::DeselectKeepingSubDocument(TCustomRVItemInfo* Except, bool RaiseEvent) {
    const bool wasKept = StateBits & rvstKeepActiveSubDocument;
    StateBits |= rvstKeepActiveSubDocument;
    TScopeGuard restore([&] {
        // The flag is taken back just if this call set it, so nested calls do not end the
        // protection of the outer one.
        if (!wasKept) StateBits &= ~TRVDataStates(rvstKeepActiveSubDocument);
    });
    Deselect(Except, RaiseEvent);
}

// True for a range in this document that is not empty. A selection held inside an item, with no
// bounds here, gives false.
bool TCustomRVFormattedData::SelectionExists(bool DropEmpty, bool) {
    if (SelStartDrawItem < 0 || SelEndDrawItem < 0) return false;
    if (SelStartDrawItem == SelEndDrawItem && SelStartDrawOffs == SelEndDrawOffs) {
        // The open cell holds the selection while this one is empty.
        if (DropEmpty && !(StateBits & rvstMouseSelecting))
            DeselectKeepingSubDocument(PartialSelectedItem, true);
        return false;
    }
    return true;
}

bool TCustomRVFormattedData::IsDrawPositionSelected(int DrawItemNo, int Offs, bool Inclusive) const {
    int s, e, so, eo;
    GetSelectionDrawBounds(/*StartNo=*/s, /*EndNo=*/e, /*Normalize=*/true, /*EndOffs=*/eo, /*StartOffs=*/so);
    if (s < 0 || e < 0 || (s == e && so == eo)) return false;
    // Positions are ordered by drawing item first and by offset within the same one.
    auto before = [](int A, int AO, int B, int BO) { return A < B || (A == B && AO < BO); };
    // For a selection from offset 3 to 8 of one drawing item, offsets 3 and 8 count with
    // Inclusive; without it just the positions strictly between them do.
    if (Inclusive) return !before(DrawItemNo, Offs, s, so) && !before(e, eo, DrawItemNo, Offs);
    return before(s, so, DrawItemNo, Offs) && before(DrawItemNo, Offs, e, eo);
}

bool TCustomRVFormattedData::IsPositionSelected(int ItemNo, int Offs, bool Inclusive) const {
    int d, o;
    ItemToDrawItem(ItemNo, Offs, d, o);
    return d >= 0 && IsDrawPositionSelected(d, o, Inclusive);
}

bool TCustomRVFormattedData::IsSelectionForward() const {
    // An empty selection counts as forward.
    return SelStartDrawItem < SelEndDrawItem ||
           (SelStartDrawItem == SelEndDrawItem && SelStartDrawOffs <= SelEndDrawOffs);
}

bool TCustomRVFormattedData::SelectionHasParaBreak() const {
    int s, e, so, eo;
    GetSelectionDrawBounds(/*StartNo=*/s, /*EndNo=*/e, /*Normalize=*/true, /*EndOffs=*/eo, /*StartOffs=*/so);
    if (s < 0 || e < 0) return false;
    // The search begins after the first drawing item: that one starting a paragraph means no break
    // inside the selection.
    for (int i = s + 1; i <= e; ++i)
        if (IsDrawItemParaStart(i)) return true;
    return false;
}

void TCustomRVFormattedData::ClampSelectionOffsets() {
    // The offset limits are those of a drawing item, so they can be asked for just when both
    // bounds are set.
    if (SelStartDrawItem < 0 || SelEndDrawItem < 0) return;
    SelStartDrawOffs = std::clamp(SelStartDrawOffs, DrawItemStartOffset(SelStartDrawItem),
                                  DrawItemEndOffset(SelStartDrawItem));
    SelEndDrawOffs =
        std::clamp(SelEndDrawOffs, DrawItemStartOffset(SelEndDrawItem), DrawItemEndOffset(SelEndDrawItem));
}

namespace {

// Stores the earlier and later bound back in the selection's direction.
void StoreOrdered(TCustomRVFormattedData& Data, bool Forward, int S, int SO, int E, int EO) {
    // S and E come in document order. Storing them that way for a selection made upwards would
    // turn its anchor into the moving end.
    if (!Forward) {
        std::swap(S, E);
        std::swap(SO, EO);
    }
    Data.SelStartDrawItem = S;
    Data.SelStartDrawOffs = SO;
    Data.SelEndDrawItem = E;
    Data.SelEndDrawOffs = EO;
}

} // namespace

// Returns whether the selection was widened. With OnlyIfCrossing a selection within one paragraph
// keeps its exact bounds, and it grows to whole paragraphs once it passes a paragraph break.
bool TCustomRVFormattedData::ExpandSelectionToParas(bool OnlyIfCrossing) {
    int s, e, so, eo;
    GetSelectionDrawBounds(/*StartNo=*/s, /*EndNo=*/e, /*Normalize=*/true, /*EndOffs=*/eo, /*StartOffs=*/so);
    if (s < 0 || e < 0 || (s == e && so == eo)) return false;
    if (OnlyIfCrossing && !SelectionHasParaBreak()) return false;
    // The direction has to be read before the stored bounds are overwritten.
    bool forward = IsSelectionForward();
    while (s > 0 && !IsDrawItemParaStart(s))
        --s;
    while (e + 1 < DrawItems.Count() && !IsDrawItemParaStart(e + 1))
        ++e;
    StoreOrdered(*this, forward, s, DrawItemStartOffset(s), e, DrawItemEndOffset(e));
    return true;
}

// FromAnchor first shrinks the selection to its anchor, so that just the anchor's line is
// selected. Otherwise it runs from the start of the line with the earlier bound to the end of the
// line with the later one, and keeps its direction.
void TCustomRVFormattedData::ExpandSelectionToLines(bool FromAnchor) {
    if (SelStartDrawItem < 0 || SelEndDrawItem < 0) return;
    if (FromAnchor) {
        SelEndDrawItem = SelStartDrawItem;
        SelEndDrawOffs = SelStartDrawOffs;
    }
    bool forward = IsSelectionForward();
    int s, e, so, eo;
    GetSelectionDrawBounds(/*StartNo=*/s, /*EndNo=*/e, /*Normalize=*/true, /*EndOffs=*/eo, /*StartOffs=*/so);
    int sf, sl, ef, el;
    GetLineDrawItemRange(s, sf, sl);
    GetLineDrawItemRange(e, ef, el);
    StoreOrdered(*this, forward, sf, DrawItemStartOffset(sf), el, DrawItemEndOffset(el));
}

// ---------------------------------------------------------------- words

namespace {

// The characters of a text drawing item as the item holds them.
WideString DrawItemRaw(const TCustomRVFormattedData& Data, int DrawItemNo) {
    const TRVDrawLineInfo& d = *Data.DrawItems[DrawItemNo];
    int styleNo = Data.GetItemStyle(d.ItemNo);
    WideString raw = RVItemTextToWide(Data.GetItemText(d.ItemNo), Data.GetItemOptions(d.ItemNo),
                                      Data.GetRVStyle()->GetStyleCodePage(styleNo));
    // Offsets count from 1. The start is cut to the text's length, because substr throws when it
    // begins beyond the end; a length that is too large it shortens by itself.
    std::size_t from = std::min(std::size_t(std::max(d.Offs - 1, 0)), raw.size());
    return raw.substr(from, std::size_t(std::max(d.Length, 0)));
}

} // namespace

// Inside means a word character on both sides. In "ab cd" offset 2, between a and b, is inside,
// while 3 and 4 on either side of the space are not. The edges of the drawing item count as
// outside, also where a word goes on in the next one.
bool TCustomRVFormattedData::IsInsideWord(int DrawItemNo, int Offs) const {
    if (DrawItemNo < 0 || GetItemStyle(DrawItems[DrawItemNo]->ItemNo) < 0) return false;
    WideString raw = DrawItemRaw(*this, DrawItemNo);
    if (Offs < 2 || Offs > int(raw.size())) return false;
    return !IsDelimiterChar(raw[std::size_t(Offs - 2)]) && !IsDelimiterChar(raw[std::size_t(Offs - 1)]);
}

// Spreads from Offs to the nearest delimiters, with To after the last character. In "ab cd" offset
// 5 gives From 4 and To 6. The drawing item must be a text item, which IsInsideWord checks before
// SelectToPoint comes here.
void TCustomRVFormattedData::GetWordBounds(int DrawItemNo, int Offs, int& From, int& To) const {
    WideString raw = DrawItemRaw(*this, DrawItemNo);
    int n = int(raw.size());
    From = To = std::clamp(Offs, 1, n + 1);
    while (From > 1 && !IsDelimiterChar(raw[std::size_t(From - 2)]))
        --From;
    while (To <= n && !IsDelimiterChar(raw[std::size_t(To - 1)]))
        ++To;
}

// Takes a point of the view, moves the selection's end there and returns whether the bounds
// changed, so that the caller can tell if there is anything to repaint.
bool TCustomRVFormattedData::SelectToPoint(int X, int Y) {
    int di, offs;
    FindDrawItemAtPos(X + GetHOffs(), Y + GetVOffs(), false, offs, di);
    if (di < 0) return false;
    // Kept for the comparison at the end, since several branches below change the bounds.
    int old[4] = {SelStartDrawItem, SelStartDrawOffs, SelEndDrawItem, SelEndDrawOffs};
    TRVSelectingInfo* s = SelectingInfo.get();
    if (s && s->StartWordState == 3) {
        // The anchor is taken again from the selecting info on each move, because the expansion to
        // paragraphs has shifted the stored start.
        SelStartDrawItem = s->StartDrawItem;
        SelStartDrawOffs = s->StartOffs;
        SelEndDrawItem = di;
        SelEndDrawOffs = offs;
        ExpandSelectionToParas(true);
    } else if (s) {
        bool inStart = s->InStartWord(di, offs);
        if (inStart) {
            // Back in the anchor's word: the exact click position again.
            if (s->StartWordState == 1) {
                SelStartDrawItem = s->StartDrawItem;
                SelStartDrawOffs = s->StartOffs;
                s->StartWordState = 2;
            }
        } else {
            // Out of it: the anchor's word is selected whole.
            SelStartDrawItem = s->StartDrawItem;
            // Going up, the anchor becomes the end of its word, going down its start, so the word
            // is included either way. For a word from 5 to 9 and the mouse at 2 the selection
            // starts at 9.
            SelStartDrawOffs = s->BeforeStartWord(di, offs) ? s->StartWordTo : s->StartWordFrom;
            s->StartWordState = 1;
        }
        if (!inStart) {
            // Outside the anchor's word the moving end snaps to words, but just where the mouse is
            // inside one.
            if (IsInsideWord(di, offs)) {
                int from, to;
                GetWordBounds(di, offs, from, to);
                if (s->SameEndWord(di, from, to)) {
                    // Turning back within the same word switches the snapping off, so that single
                    // characters can be given up again. It stays off until the mouse enters
                    // another word.
                    if (s->MovedBack(di, offs))
                        s->EndWordState = 2;
                    else
                        s->EndOffs = offs;
                } else {
                    // Another word is remembered as the current one, and snapping is on again.
                    s->EndDrawItem = di;
                    s->EndWordFrom = from;
                    s->EndWordTo = to;
                    s->EndOffs = offs;
                    s->EndWordState = 0;
                }
                // The far side of the word is taken: its start when selecting upwards, its end
                // when selecting downwards.
                if (s->EndWordState == 0) offs = s->BeforeStartWord(di, offs) ? from : to;
            } else {
                // Between words the remembered word is forgotten, so entering the same one again
                // counts as entering a new word.
                s->EndWordFrom = s->EndWordTo = -1;
            }
        }
        SelEndDrawItem = di;
        SelEndDrawOffs = offs;
    } else {
        SelEndDrawItem = di;
        SelEndDrawOffs = offs;
    }
    return old[0] != SelStartDrawItem || old[1] != SelStartDrawOffs || old[2] != SelEndDrawItem ||
           old[3] != SelEndDrawOffs;
}

bool TCustomRVFormattedData::SelectLinesToPoint(int X, int Y) {
    int di, offs;
    FindDrawItemAtPos(X + GetHOffs(), Y + GetVOffs(), false, offs, di);
    if (di < 0) return false;
    int old[4] = {SelStartDrawItem, SelStartDrawOffs, SelEndDrawItem, SelEndDrawOffs};
    SelEndDrawItem = di;
    SelEndDrawOffs = offs;
    // The expansion moves the anchor to an edge of its line. It stays within that line, so the
    // next move can widen from it again in either direction.
    ExpandSelectionToLines(false);
    // In paragraph mode the whole lines grow to whole paragraphs once more than one paragraph is
    // touched.
    if (GetRVStyle()->SelectionMode == rvsmParagraph) ExpandSelectionToParas(true);
    return old[0] != SelStartDrawItem || old[1] != SelStartDrawOffs || old[2] != SelEndDrawItem ||
           old[3] != SelEndDrawOffs;
}

// ---------------------------------------------------------------- what is selected

void TCustomRVFormattedData::GetSaveRange(bool SelectionOnly, int& StartItemNo, int& StartOffs,
                                          int& EndItemNo, int& EndOffs, bool& PartialItem) const {
    // The whole document is handled by the base class; the drawing positions matter for a
    // selection alone.
    if (!SelectionOnly) {
        TCustomRVData::GetSaveRange(false, StartItemNo, StartOffs, EndItemNo, EndOffs, PartialItem);
        return;
    }
    PartialItem = false;
    // A selection inside one item (cells of a table) is that item alone.
    if (PartialSelectedItem && (SelStartDrawItem < 0 || SelEndDrawItem < 0)) {
        StartItemNo = EndItemNo = GetItemNo(PartialSelectedItem);
        // If the item is not found in this document, the code falls through to the ordinary
        // bounds.
        if (StartItemNo >= 0) {
            StartOffs = ItemStartOffset(StartItemNo);
            EndOffs = ItemEndOffset(EndItemNo);
            // Tells the caller that the range names the whole item although just a part inside it
            // is selected.
            PartialItem = true;
            return;
        }
    }
    GetSelectionItemBounds(StartItemNo, EndItemNo, StartOffs, EndOffs, true);
}

AnsiString TCustomRVFormattedData::GetSelText(bool Unicode) {
    // A selection inside an item gives an empty string here, since this document has no range of
    // its own then.
    if (!SelectionExists(false, false)) return {};
    TRVMemoryStream stream;
    SaveTextStream("", stream, 80, true, false, Unicode, false);
    // The bytes are copied by count and not up to a terminator, so zero bytes within the text are
    // kept.
    return stream.Size()
               ? AnsiString(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()))
               : AnsiString();
}

// Returns the graphic held by the item, not a copy, or null when the selection is not exactly one
// picture.
const TRVGraphic* TCustomRVFormattedData::GetSelectedImage() {
    int s, e, so, eo;
    GetSelectionItemBounds(s, e, so, eo, true);
    if (s < 0 || e < 0) return nullptr;
    auto picture = [&](int ItemNo) -> const TRVGraphic* {
        // Catches -1 from below when no case matched, and also text, which is never a picture.
        if (ItemNo < 0 || ItemNo >= ItemCount() || GetItemStyle(ItemNo) >= 0) return nullptr;
        auto* graphic = dynamic_cast<TRVGraphicItemInfo*>(GetItem(ItemNo));
        return graphic ? graphic->GetGraphic() : nullptr;
    };
    // The item alone, or reached from the end of the one before or to the
    // start of the one after.
    int item = -1;
    // With a picture as item 4 the four cases are: 4 at 0 to 4 at 1; the end of 3 to 4 at 1; 4 at
    // 0 to the start of 5; and the end of 3 to the start of 5. In each of them no character of a
    // neighbour is selected.
    if (s == e && so == 0 && eo >= 1)
        item = s;
    else if (e == s + 1 && so == ItemEndOffset(s) && GetItemStyle(e) < 0 && eo >= 1)
        item = e;
    else if (e == s + 1 && so == 0 && GetItemStyle(s) < 0 && eo == ItemStartOffset(e))
        item = s;
    else if (e == s + 2 && so == ItemEndOffset(s) && eo == ItemStartOffset(e))
        item = s + 1;
    return picture(item);
}
