// Caret movement by the arrow, Home, End, PageUp and PageDown keys: steps
// through the caret's line of positions, by characters or words, to other
// lines at the same x, and by paragraphs while a paragraph selection grows.
#include "richtext/editor/edit/RVERVData.h"

#include <utility>

#include "richtext/engine/text/RVUni.h"

namespace {

bool IsMarker(const TCustomRVItemInfo& Item) {
    return Item.StyleNo == rvsListMarker;
}

} // namespace

// A boundary lies before Index where a word starts, or where a word meets a delimiter that is not
// a space. The end of a word before a space does not count, so word steps run over the space to
// the next word. With comma and space as delimiters, "ab, cd" has boundaries at 3 (the comma) and
// 5 (the c), but not at 4.
bool TRVEditRVData::IsWordBoundary(const AnsiString& Text, int Index, TRVItemOptions Options) const {
    // Between characters Index - 1 and Index (1-based).
    bool prev = IsDelimiter(Text, Index - 1, Options);
    bool cur = IsDelimiter(Text, Index, Options);
    return (prev && !cur) || (!prev && cur && !IsSpaceCharAt(Text, Index, Options));
}

// Puts the caret in a drawing item and rebuilds its line of positions. A list marker is no place
// for the caret, so it is skipped in the direction of travel: forward to the start of the next
// item, backward to the end of the one before. A marker that is the very first drawing item is
// left forward whatever the direction, and one that is the last is left backward.
void TRVEditRVData::GoToDrawItem(int DrawItemNo, int Offset, bool Forward) {
    CaretDrawItem = DrawItemNo;
    if (IsMarker(LiveItem(DrawItems[CaretDrawItem]->ItemNo))) {
        if ((Forward || CaretDrawItem == 0) && CaretDrawItem + 1 < DrawItems.Count()) {
            ++CaretDrawItem;
            Offset = DrawItemStartOffset(CaretDrawItem);
        } else if (CaretDrawItem > 0) {
            --CaretDrawItem;
            Offset = DrawItemEndOffset(CaretDrawItem);
        }
    }
    BuildCaretLine(Offset - 2);
}

// Tells whether two item positions are the same place in running text, though they may be drawn on
// different lines. Sorting the pair first lets the two be given in either order, and one test of
// ItemNo1 then covers a negative number in both.
bool TRVEditRVData::IsOnePlace(int ItemNo1, int Offset1, int ItemNo2, int Offset2) const {
    if (ItemNo1 > ItemNo2) {
        std::swap(ItemNo1, ItemNo2);
        std::swap(Offset1, Offset2);
    }
    // A picture or a tab is no part of a word.
    if (ItemNo1 < 0 || GetItemStyle(ItemNo1) < 0 || GetItemStyle(ItemNo2) < 0) return false;
    // Within one item only equal offsets match. Across items, the end of one and the start of the
    // next match: with item 4 holding "abc", offset 4 there and offset 1 in item 5 are one place
    // unless a break stands between.
    if (ItemNo1 == ItemNo2) return Offset1 == Offset2;
    // Nor is a paragraph's or a line's break between two items.
    return ItemNo2 == ItemNo1 + 1 && Offset1 == ItemEndOffset(ItemNo1) &&
           Offset2 == ItemStartOffset(ItemNo2) && !IsFromNewLine(ItemNo2) &&
           !LiveItem(ItemNo2).GetLineBreakBefore();
}

// Takes the caret over a line's edge and returns true when the text position did not change, which
// happens when a wrap cuts the text between two characters. With StepOn the caret then goes one
// position further, so that a key press does more than change lines.
bool TRVEditRVData::GoAcrossWrap(int DrawItemNo, int Offset, bool Forward, bool StepOn) {
    // The old place is kept as item and offset because GoToDrawItem rebuilds the line's positions,
    // after which the old position can't be compared.
    int fromNo = -1, fromOffs = 0;
    if (const TRVCharPos* pos = CurrentCharPos())
        DrawItemToItem(pos->DrawItem, pos->DrawItemOffset, fromNo, fromOffs);
    GoToDrawItem(DrawItemNo, Offset, Forward);
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos || fromNo < 0) return false;
    int toNo, toOffs;
    DrawItemToItem(pos->DrawItem, pos->DrawItemOffset, toNo, toOffs);
    if (!IsOnePlace(fromNo, fromOffs, toNo, toOffs)) return false;
    if (!StepOn) return true;
    // The step stays within the new line; a line with a single position leaves the caret where it
    // is.
    if (Forward && CaretPosIndex + 1 < CharPositions.Count())
        ++CaretPosIndex;
    else if (!Forward && CaretPosIndex > 0)
        --CaretPosIndex;
    return true;
}

// When this returns true it has already moved the caret by a paragraph, CaretMoved included, so
// callers must return at once without a step of their own. It applies only once the selection
// spans a paragraph break; until then the keys move as usual.
bool TRVEditRVData::ParagraphSelecting(bool Shift, bool Forward) {
    TRVStyle* style = GetRVStyle();
    if (!style || style->SelectionMode != rvsmParagraph || !Shift || !SelectionExists() ||
        !SelectionHasParaBreak())
        return false;
    if (Forward)
        MoveCaretParaDown();
    else
        MoveCaretParaUp();
    return true;
}

// Returns true only when the caret is at the start of the document and can't go further left;
// false covers both a move made and no move at all.
bool TRVEditRVData::MoveCaretLeft(bool Shift, bool Ctrl) {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return false;
    if (ParagraphSelecting(Shift, false)) return false;
    const TRVDrawLineInfo& d = *DrawItems[pos->DrawItem];
    int i = d.ItemNo;
    bool text = LiveItem(i).StyleNo >= 0;
    // Characters of the item before the caret. Offsets are 1-based both in the drawing item and in
    // the item: a drawing item starting at character 11 with the caret at its offset 3 gives 12.
    int before = pos->DrawItemOffset + d.Offs - 2;
    bool result = false;
    if (Ctrl && text && before > 0) {
        const AnsiString& s = GetItemText(i);
        TRVItemOptions options = LiveItem(i).ItemOptions;
        int count = 1;
        // Looks back for the nearest boundary, stopping at the item's start at the latest. For "ab
        // cd" with the caret at the end, before is 5; index 5 is no boundary, index 4 is, so count
        // ends as 2 and the caret goes before the c. As count stays below before, the index tested
        // is at least 2 and has a character in front of it.
        while (count < before && !IsWordBoundary(s, before - count + 1, options))
            ++count;
        // There are only CaretPosIndex positions to the left on this line, so a larger count means
        // that the word began on an earlier line. The target is then found by its item offset
        // instead.
        if (count > CaretPosIndex) {
            // A word that begins where a wrap cut its item begins a line.
            int drawItem, drawOffs;
            ItemToLaterDrawItem(i, before - count + 1, drawItem, drawOffs);
            GoToDrawItem(drawItem, drawOffs, false);
        } else {
            CaretPosIndex -= count;
        }
    } else if (IsCaretAtLineStart()) {
        if (CaretDrawItem == 0) return true;
        int first, last;
        GetLineDrawItemRange(pos->DrawItem, first, last);
        int target = first - 1;
        if (target < 0) return true;
        // Nothing but the first list marker lies before this line, so this too is the start of the
        // document.
        if (target == 0 && IsMarker(LiveItem(0))) return true;
        // A word step from a line that goes on with the word of the line
        // above steps as from the end of that line.
        if (GoAcrossWrap(target, DrawItemEndOffset(target), false, !Ctrl) && Ctrl)
            return MoveCaretLeft(Shift, Ctrl);
    } else {
        // A table takes the caret into its last cell.
        if (!Shift && !Ctrl && LiveItem(i).EnterItem(1, 0)) return result;
        --CaretPosIndex;
    }
    CaretMoved();
    return result;
}

// Returns true only when the caret is at the end of the document's last line.
bool TRVEditRVData::MoveCaretRight(bool Shift, bool Ctrl) {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return false;
    if (ParagraphSelecting(Shift, true)) return false;
    int first, last;
    GetLineDrawItemRange(pos->DrawItem, first, last);
    bool lastLine = last == DrawItems.Count() - 1;
    // A word step first goes one position on, over a line's edge if need be, and then scans from
    // there. This keeps a caret already standing on a boundary from staying there.
    if (Ctrl) {
        if (CaretPosIndex + 1 < CharPositions.Count()) {
            ++CaretPosIndex;
        } else {
            if (lastLine) return true;
            GoAcrossWrap(last + 1, DrawItemStartOffset(last + 1), true);
        }
        // Read only now, since crossing to the next line has rebuilt the positions.
        const TRVCharPos& p = CharPositions.GetItem(CaretPosIndex);
        const TRVDrawLineInfo& d = *DrawItems[p.DrawItem];
        int i = d.ItemNo;
        if (LiveItem(i).StyleNo >= 0) {
            int o = p.DrawItemOffset + d.Offs - 1;
            int length = ItemLength(i);
            // At offset 1 or past the last character the first step has already reached an edge of
            // the item, and the word step ends there.
            if (o > 1 && o <= length) {
                const AnsiString& s = GetItemText(i);
                TRVItemOptions options = LiveItem(i).ItemOptions;
                int count = 0;
                for (int k = o; k <= length; ++k) {
                    // IsWordBoundary sees no boundary between two delimiters, so the first
                    // character after a space is tested apart. This makes the step stop before the
                    // bracket in "a (b". In "ab cd" from before the a, o is 2, the scan passes 2
                    // and 3 and stops at 4, so count is 2.
                    bool afterSpace = IsSpaceCharAt(s, k - 1, options) && !IsSpaceCharAt(s, k, options);
                    if (afterSpace || IsWordBoundary(s, k, options)) break;
                    ++count;
                }
                // Positions can be counted off only within this drawing item. Where the word runs
                // on past a wrap, the target is looked up by its item offset o + count.
                if (CaretPosIndex + count < CharPositions.Count() &&
                    CharPositions.GetItem(CaretPosIndex + count).DrawItem == p.DrawItem) {
                    CaretPosIndex += count;
                } else {
                    int drawItem, drawOffs;
                    ItemToLaterDrawItem(i, o + count, drawItem, drawOffs);
                    GoToDrawItem(drawItem, drawOffs, true);
                }
            }
        }
    } else if (IsCaretAtLineEnd()) {
        if (lastLine) return true;
        GoAcrossWrap(last + 1, DrawItemStartOffset(last + 1), true);
    } else {
        // A table takes the caret into its first cell.
        const TRVCharPos& next = CharPositions.GetItem(CaretPosIndex + 1);
        // The item asked is that of the position about to be stepped onto, while MoveCaretLeft
        // asks that of the position being left.
        if (!Shift && !Ctrl && LiveItem(DrawItems[next.DrawItem]->ItemNo).EnterItem(0, 0)) return false;
        ++CaretPosIndex;
    }
    CaretMoved();
    return false;
}

// The caret comes onto the item of a drawing item from above (From 2) or
// below (3) at x; true when the item took it (a table opens a cell).
bool TRVEditRVData::EnterDrawItem(int DrawItemNo, int X, int From, bool Shift, bool Ctrl) {
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    if (Shift || Ctrl || X < d.Left || X >= d.Left + d.Width) return false;
    return LiveItem(d.ItemNo).EnterItem(From, X - d.Left);
}

// On the first line the caret has nowhere to go: the view scrolls to the top, and with Shift the
// selection first grows to the line's start. That case and only that returns true. The test comes
// before ParagraphSelecting, so a paragraph selection also ends this way at the top.
bool TRVEditRVData::MoveCaretUp(bool Shift, bool Ctrl) {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return false;
    int a = CharPositions.GetItem(0).DrawItem;
    int first, last;
    GetLineDrawItemRange(a, first, last);
    int above = first - 1;
    if (above < 0) {
        if (!Shift || CaretPosIndex == 0) {
            VScrollTo(0, true);
        } else {
            CaretPosIndex = 0;
            CaretMoved();
        }
        return true;
    }
    if (ParagraphSelecting(Shift, false)) return false;
    int x = pos->Left;
    int offs, drawItem;
    // One unit below the top of the line above is a point inside that line, at the caret's own x.
    FindDrawItemAtPos(x, DrawItems[above]->Top + 1, false, offs, drawItem);
    if (drawItem < 0) return false;
    if (EnterDrawItem(drawItem, x, 3, Shift, Ctrl)) return false;
    GoToDrawItem(drawItem, offs, false);
    CaretMoved();
    return false;
}

bool TRVEditRVData::MoveCaretDown(bool Shift, bool Ctrl) {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return false;
    int first, last;
    GetLineDrawItemRange(pos->DrawItem, first, last);
    if (last == DrawItems.Count() - 1) {
        if (!Shift || CaretPosIndex == CharPositions.Count() - 1) {
            VScrollTo(DocumentHeight, true);
        } else {
            CaretPosIndex = CharPositions.Count() - 1;
            CaretMoved();
        }
        return true;
    }
    if (ParagraphSelecting(Shift, true)) return false;
    int x = pos->Left;
    int offs, drawItem;
    FindDrawItemAtPos(x, DrawItems[last + 1]->Top + 1, false, offs, drawItem);
    if (drawItem < 0) return false;
    if (EnterDrawItem(drawItem, x, 2, Shift, Ctrl)) return false;
    GoToDrawItem(drawItem, offs, true);
    CaretMoved();
    return false;
}

// Returns its argument whether or not the caret could move.
bool TRVEditRVData::MoveCaretHome(bool ToDocumentStart) {
    if (DrawItems.Count() == 0 || !CurrentCharPos()) return ToDocumentStart;
    if (ToDocumentStart) {
        CaretDrawItem = 0;
        BuildCaretLine(ItemStartOffset(0) - 2);
    }
    CaretPosIndex = 0;
    // A line can hold several drawing items, and the first may be a marker, so the caret's item is
    // read back from the position it now has.
    CaretDrawItem = CharPositions.GetItem(0).DrawItem;
    CaretMoved();
    return ToDocumentStart;
}

bool TRVEditRVData::MoveCaretEnd(bool ToDocumentEnd) {
    if (DrawItems.Count() == 0 || !CurrentCharPos()) return ToDocumentEnd;
    if (ToDocumentEnd) {
        CaretDrawItem = DrawItems.Count() - 1;
        // The offset passed does not matter here, since CaretPosIndex is set to the last position
        // right after.
        BuildCaretLine(0);
    }
    CaretPosIndex = CharPositions.Count() - 1;
    CaretDrawItem = CharPositions.GetItem(CaretPosIndex).DrawItem;
    CaretMoved();
    return ToDocumentEnd;
}

// The page keys move the view by the line 3/4 of it away. An item taller
// than that may stand there: the view then stops at the line beyond the
// item when that line is in sight, or else moves by 3/4 of itself into the
// item, so no line goes by unseen.

bool TRVEditRVData::MoveCaretPageUp() {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return false;
    int x = pos->Left;
    int h = GetHeight();
    int top = GetVOffs();
    int y = top - h * 3 / 4;
    int first, last;
    GetLineDrawItemRange(CaretDrawItem, first, last);
    const TRVDrawLineInfo& caretLine = *DrawItems[last];
    // This branch is for a caret line that reaches below the top of the view; with the caret
    // further up, the search below starts from y directly.
    if (y > 0 && caretLine.Top + caretLine.Height > top) {
        int offs, drawItem;
        FindDrawItemAtPos(x, y, false, offs, drawItem);
        // The caret's own line is so tall that it covers y, so the line above it is tried instead.
        if (drawItem >= first && first > 0)
            FindDrawItemAtPos(x, DrawItems[first - 1]->Top + 1, false, offs, drawItem);
        if (drawItem >= 0 && drawItem < first) {
            // The line found begins more than a whole view higher, and going there would skip what
            // lies between. With top 1000 and h 400, y is 700 and the limit 600: a line at 480 is
            // too far, so the view goes to 700 and the caret to whatever stands there.
            if (DrawItems[drawItem]->Top < top - h) {
                FindDrawItemAtPos(x, y, false, offs, drawItem);
                GoToDrawItem(drawItem, offs, false);
                CaretMovedKeepingView();
                VScrollTo(y, true);
            } else {
                GoToDrawItem(drawItem, offs, false);
                CaretMoved();
            }
            return false;
        }
    }
    while (y > 0) {
        int offs, drawItem;
        FindDrawItemAtPos(x, y, false, offs, drawItem);
        // Only an item before the caret's counts, so the key can't leave the caret in place or
        // send it down.
        if (drawItem >= 0 && drawItem < CaretDrawItem) {
            GoToDrawItem(drawItem, offs, false);
            CaretMoved();
            return false;
        }
        // The step is at least 1, or a view of height 0 or 1 would loop forever.
        y -= std::max(h / 2, 1);
    }
    MoveCaretHome(true);
    return false;
}

bool TRVEditRVData::MoveCaretPageDown() {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return false;
    int x = pos->Left;
    int h = GetHeight();
    int top = GetVOffs();
    int y = top + h * 3 / 4;
    int first, last;
    GetLineDrawItemRange(CaretDrawItem, first, last);
    if (y < DocumentHeight && DrawItems[first]->Top < top + h) {
        int offs, drawItem;
        FindDrawItemAtPos(x, y, false, offs, drawItem);
        // The point y still falls on the caret's line or above it, so the target becomes the line
        // after it, or none at the document's end.
        if (drawItem >= 0 && drawItem <= last) {
            drawItem = -1;
            if (last + 1 < DrawItems.Count())
                FindDrawItemAtPos(x, DrawItems[last + 1]->Top + 1, false, offs, drawItem);
        } else if (drawItem >= 0 && DrawItems[drawItem]->Top <= top) {
            // A tall item from above the view down past y.
            int itemFirst, itemLast;
            GetLineDrawItemRange(drawItem, itemFirst, itemLast);
            drawItem = -1;
            if (itemLast + 1 < DrawItems.Count())
                FindDrawItemAtPos(x, DrawItems[itemLast + 1]->Top + 1, false, offs, drawItem);
        }
        // The target must begin below the top of the view, so that the view really advances, and
        // no lower than its bottom, so that nothing is skipped. With top 1000 and h 400, a line at
        // 1350 is taken; one at 1600 is not, and the view moves to y, 1300, instead.
        if (drawItem >= 0 && DrawItems[drawItem]->Top > top && DrawItems[drawItem]->Top <= top + h) {
            GoToDrawItem(drawItem, offs, true);
            CaretMovedKeepingView();
            // CaretDrawItem is used rather than drawItem, as GoToDrawItem may have stepped off a
            // marker. The scroll comes after CaretMovedKeepingView, so the view's place is set
            // here alone.
            VScrollTo(DrawItems[CaretDrawItem]->Top, true);
            return false;
        }
        if (top + h < DocumentHeight) {
            FindDrawItemAtPos(x, y, false, offs, drawItem);
            if (drawItem >= 0) {
                GoToDrawItem(drawItem, offs, true);
                CaretMovedKeepingView();
                VScrollTo(y, true);
                return false;
            }
        }
    }
    // Reached when the caret's line is out of view below, or when no target was accepted above. It
    // probes downward by half views for an item after the caret's, and failing that goes to the
    // document's end.
    while (y < DocumentHeight) {
        int offs, drawItem;
        FindDrawItemAtPos(x, y, false, offs, drawItem);
        if (drawItem > CaretDrawItem) {
            GoToDrawItem(drawItem, offs, true);
            CaretMovedKeepingView();
            VScrollTo(DrawItems[CaretDrawItem]->Top, true);
            return false;
        }
        y += std::max(h / 2, 1);
    }
    MoveCaretEnd(true);
    return false;
}

// Goes to the start of the paragraph before the caret's, even from the middle of a paragraph. With
// paragraphs starting at drawing items 0, 3 and 7 and the caret in 8, n goes to 7, then 6, then 3.
// In the first paragraph it ends at 0.
void TRVEditRVData::MoveCaretParaUp() {
    if (CaretDrawItem < 0) return;
    int n = CaretDrawItem;
    while (n > 0 && !IsDrawItemParaStart(n))
        --n;
    if (n > 0) --n;
    while (n > 0 && !IsDrawItemParaStart(n))
        --n;
    GoToDrawItem(n, DrawItemStartOffset(n), false);
    CaretMoved();
}

// Goes to the end of the paragraph after the caret's, so a growing selection takes in whole
// paragraphs. With starts at 0, 3 and 7 and the caret in 1, n goes to 2, then 3, then 6. In the
// last paragraph it ends at the last drawing item.
void TRVEditRVData::MoveCaretParaDown() {
    if (CaretDrawItem < 0) return;
    int n = CaretDrawItem, count = DrawItems.Count();
    while (n + 1 < count && !IsDrawItemParaStart(n + 1))
        ++n;
    if (n + 1 < count) ++n;
    while (n + 1 < count && !IsDrawItemParaStart(n + 1))
        ++n;
    GoToDrawItem(n, DrawItemEndOffset(n), true);
    CaretMoved();
}
