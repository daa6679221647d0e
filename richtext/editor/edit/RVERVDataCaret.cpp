// The caret of the editing data: the table of caret positions of its line,
// the caret's display with the current styles and hyperlink highlight, and
// the selection and caret queries that answer with the caret when nothing
// is selected.
#include <algorithm>

#include "platform/canvas/TextPlacement.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/text/RVUni.h"

namespace {

// Width and limits of the system caret.
constexpr int CaretWidth = 1;
constexpr int CaretExtraHeight = 0;
constexpr int MaxCaretHeight = 1000;
// What CaretPosIndex holds when no position matched the target.
constexpr int NoCaretMatch = 100000;

// UTF-16 writes a character above U+FFFF as a high half followed by a low half: U+1F600 is D83D
// DE00. The caret code tests for both halves in that order, so a stray half still counts as a
// character of its own.
bool IsHighSurrogate(char16_t Ch) {
    return Ch >= 0xD800 && Ch <= 0xDBFF;
}
bool IsLowSurrogate(char16_t Ch) {
    return Ch >= 0xDC00 && Ch <= 0xDFFF;
}

} // namespace

// Null covers both a caret that is not set (-1) and one that matched nothing (NoCaretMatch), as
// long as the table is shorter than that. The pointer leads into CharPositions, so use it before
// the next BuildCaretLine, which clears the table.
const TRVCharPos* TRVEditRVData::CurrentCharPos() const {
    if (CaretPosIndex < 0 || CaretPosIndex >= CharPositions.Count()) return nullptr;
    return &CharPositions.GetItem(CaretPosIndex);
}

// ---------------------------------------------------------------- the caret's line

void TRVEditRVData::BuildCaretLine(int Target) {
    // Target is the wanted offset in the drawing item minus 2, so that it equals the index of the
    // character the caret stands after. In a text piece whose offsets start at 1, offset 3 gives
    // Target 1, the caret behind the second character, and the start gives -1. Callers therefore
    // pass "offset - 2", and a negative Target means the start of the piece.
    CharPositions.Clear();
    if (CaretDrawItem < 0 || CaretDrawItem >= DrawItems.Count()) {
        CaretDrawItem = -1;
        CaretPosIndex = -1;
        return;
    }
    // The index stays out of range unless one of the pieces below claims the target. UpdateCaret
    // takes that as a broken caret, repairs it and throws.
    CaretPosIndex = NoCaretMatch;
    int first, last;
    GetLineDrawItemRange(CaretDrawItem, first, last);
    if (LiveItem(DrawItems[first]->ItemNo).StyleNo == rvsListMarker) {
        // Where a marker shares its line with other items, a caret asked for on it goes to the
        // start of the item behind it. Target has to be computed again, since the old value
        // counted within the marker.
        if (CaretDrawItem == first && first + 1 < DrawItems.Count()) {
            CaretDrawItem = first + 1;
            Target = DrawItemStartOffset(CaretDrawItem) - 2;
            if (CaretDrawItem > last) GetLineDrawItemRange(CaretDrawItem, first, last);
        }
        if (first < last) ++first;
    }
    // The pieces are added in drawing order and each may set CaretPosIndex, so a later match
    // overrides an earlier one. The end of one piece and the start of the next share a single
    // position, and the tests in the methods that add positions rely on this order.
    for (int i = first; i <= last; ++i)
        AddCaretLinePositions(i, first, Target);
}

// The text of a drawing item as it is drawn, with its style applied to the
// canvas (when there is one) for measuring.
WideString TRVEditRVData::CaretLineText(int DrawItemNo) {
    return RVDrawItemDisplayText(*this, DrawItemNo);
}

// Besides returning the text, this leaves the item's style applied to the canvas. Callers that
// measure must call it first and measure before another style is applied, or the widths belong to
// the wrong font. Without a canvas or a style collection the text is still returned.
WideString RVDrawItemDisplayText(TCustomRVFormattedData& Data, int DrawItemNo) {
    const TRVDrawLineInfo& d = *Data.DrawItems[DrawItemNo];
    const TCustomRVItemInfo& item = Data.LiveItem(d.ItemNo);
    TRVStyle* style = Data.GetRVStyle();
    TCanvas* canvas = Data.GetCanvas();
    int styleNo = Data.GetActualStyle(item);
    AnsiString raw = Data.DrawItems.GetDrawItemText(DrawItemNo, *Data.ItemList);
    WideString wide = RVItemTextToWide(raw, item.ItemOptions, Data.GetStyleCodePage(styleNo));
    bool allCaps = style && (style->TextStyles().GetItem(styleNo)->StyleEx & rvfsAllCaps);
    int lineFirst, lineLast;
    Data.GetLineDrawItemRange(DrawItemNo, lineFirst, lineLast);
    if (canvas && style)
        style->ApplyStyle(*canvas, styleNo, Data.GetParaBiDiMode(item.ParaNo), false, nullptr, false);
    // The display text depends on whether the piece is the last of its line, which is why the
    // line's range is looked up above.
    return AdjustTextForDisplay(wide, allCaps, DrawItemNo == lineLast,
                                Data.GetOptions() & rvoShowSpecialCharacters, false);
}

// Complex-script placement of a text piece: one position at each character
// boundary where the display order puts it, so carets in right-to-left runs
// stand where the characters are drawn. False when the placement does not
// match the piece's width (plain measuring is used then).
bool TRVEditRVData::AddComplexCaretPositions(int DrawItemNo, bool FirstOfLine, int Target) {
    TCanvas* canvas = GetCanvas();
    if (!canvas || !GetRVStyle()) return false;
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    const TCustomRVItemInfo& item = LiveItem(d.ItemNo);
    // Fetching the text also selects the font that GetTextCaretPositions measures with, so this
    // has to come first.
    WideString shown = CaretLineText(DrawItemNo);
    const int n = int(shown.size());
    // One entry more than there are characters: entry k is the place before character k, and entry
    // n is the end of the piece.
    std::vector<int> p(size_t(n) + 1, 0);
    // Failure is reported before anything is added to CharPositions, so the plain measuring in
    // AddCaretLinePositions can start over without leaving duplicates.
    if (!GetTextCaretPositions(*canvas, WideToRawUnicode(shown), p.data(), ioUnicodeText, 0,
                               d.Width - d.SpaceBefore))
        return false;
    // Boundaries: character starts (a surrogate pair is one character) and
    // the end.
    std::vector<int> bounds;
    for (int k = 0; k < n; ++k) {
        bounds.push_back(k);
        if (item.IsUnicode() && k + 1 < n && IsHighSurrogate(shown[size_t(k)]) &&
            IsLowSurrogate(shown[size_t(k + 1)]))
            ++k;
    }
    bounds.push_back(n);
    const bool isCaret = DrawItemNo == CaretDrawItem;
    // A target inside a character takes the boundary before it, or after it
    // where the boundary before belongs to the piece on the left.
    int wanted = -1;
    // Target + 1 is the wanted boundary as a zero-based index. With a surrogate pair at the front
    // the boundaries are 0, 2 and so on. Target 0 then asks for index 1, inside the pair, and gets
    // 0 when the piece opens the line. Otherwise it gets 2, because boundary 0 is not added for
    // such a piece.
    if (isCaret)
        for (size_t b = 0; b < bounds.size(); ++b)
            if (bounds[b] <= Target + 1 && (b + 1 == bounds.size() || Target + 1 < bounds[b + 1])) {
                wanted = bounds[b];
                if (wanted == 0 && !FirstOfLine && Target + 1 > 0 && b + 1 < bounds.size())
                    wanted = bounds[b + 1];
                break;
            }
    for (int k : bounds) {
        // The end position of the piece before it already stands for this place. A second entry
        // would make the caret stop twice at the same spot.
        if (k == 0 && !FirstOfLine) continue;
        TRVCharPos& pos = CharPositions.Add();
        pos.Left = p[size_t(k)] + d.Left + d.SpaceBefore;
        pos.DrawItem = DrawItemNo;
        pos.DrawItemOffset = k + 1;
        // The shift is added to Left and then 1 is subtracted when the caret is shown: 0 puts it
        // one pixel before Left, 1 exactly on it and 2 one pixel after.
        pos.CaretShift = 0;
        int index = CharPositions.Count() - 1;
        // Three ways to be the caret's position: the boundary found above, the end of the piece
        // just before the caret's piece when the caret is wanted at that piece's start, or the end
        // of the caret's own piece when the target lies at or past it.
        if ((isCaret && k == wanted) || (DrawItemNo == CaretDrawItem - 1 && Target < 0 && k == n) ||
            (isCaret && Target > n - 2 && k == n))
            CaretPosIndex = index;
    }
    return true;
}

// One drawing item's positions: complex-script placement for items with a
// BiDi mode, else plain measuring, where every text item is measured as
// left-to-right text and right-to-left paragraphs swap the edges of other
// items.
void TRVEditRVData::AddCaretLinePositions(int DrawItemNo, int FirstOfLine, int Target) {
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    const TCustomRVItemInfo& item = LiveItem(d.ItemNo);
    bool text = item.StyleNo >= 0;
    // An empty text item gets just one position, its end, which the last step adds. A start
    // position as well would give two stops in an item with nothing between them.
    bool emptyText = text && GetItemText(d.ItemNo).empty();
    // Text the canvas draws in display order (right-to-left characters in
    // it, or a direction of its own) takes its carets from the placement.
    if (text && !emptyText && d.Length > 0 &&
        (GetItemBiDiMode(d.ItemNo) != rvbdUnspecified || TextNeedsPlacement(CaretLineText(DrawItemNo))) &&
        AddComplexCaretPositions(DrawItemNo, DrawItemNo == FirstOfLine, Target))
        return;
    bool rtl = GetParaBiDiMode(item.ParaNo) == rvbdRightToLeft;
    bool isCaret = DrawItemNo == CaretDrawItem;
    auto add = [&](int Left, int Offset, int Shift) {
        TRVCharPos& pos = CharPositions.Add();
        pos.Left = Left;
        pos.DrawItem = DrawItemNo;
        pos.DrawItemOffset = Offset;
        pos.CaretShift = Shift;
        return CharPositions.Count() - 1;
    };
    if (DrawItemNo == FirstOfLine && !emptyText) {
        // Only the first piece of a line has a start position of its own. In a right-to-left
        // paragraph the start of a non-text item is its right edge, and the end position further
        // down takes the left edge.
        int index = !text && rtl ? add(d.Left + d.Width, 0, 2) : add(d.Left, text ? 1 : 0, 1);
        if (isCaret && Target < 0) CaretPosIndex = index;
    }
    int n = 0;
    bool endIsCaret = false;
    if (text && !emptyText && d.Length > 0) {
        TCanvas* canvas = GetCanvas();
        // This call also applies the style to the canvas, so it must precede GetTextAdvancesW.
        WideString shown = CaretLineText(DrawItemNo);
        std::vector<int> p(shown.size() + 2, 0);
        // Without a canvas or a style the widths stay zero: the positions still exist with correct
        // offsets, but they all fall on the left edge of the text.
        if (canvas && GetRVStyle()) GetTextAdvancesW(*canvas, shown, p.data());
        // Turns widths into running totals, so that p[k] is the right edge of character k. Widths
        // 7, 5 and 6 become 7, 12 and 18.
        for (size_t k = 1; k < shown.size(); ++k)
            p[k] += p[k - 1];
        int x0 = d.Left + d.SpaceBefore;
        n = int(shown.size());
        if (item.IsUnicode()) {
            for (int k = 0; k < n;) {
                int next = k + 1;
                if (next < n && IsHighSurrogate(shown[size_t(k)]) && IsLowSurrogate(shown[size_t(next)]))
                    ++next;
                // A target inside a surrogate pair counts as the pair itself, so the caret lands
                // behind the pair and never between its halves. For a pair at 0 and 1, targets 0
                // and 1 both lead to offset 3.
                bool match = isCaret && (k == Target || (Target > k && Target < next));
                // The end position below stands for the last character.
                if (next >= n) {
                    endIsCaret = endIsCaret || match;
                    break;
                }
                int index = next > k + 1 ? add(p[size_t(next - 1)] + x0, next + 1, 1)
                                         : add(p[size_t(k)] + x0, k + 2, 1);
                if (match) CaretPosIndex = index;
                k = next;
            }
        } else {
            // The last character is left out because the end position below stands for it, placed
            // by the width of the drawing item and not by the measured total. Three characters
            // give offsets 2 and 3 here, and the end follows separately.
            for (int j = 0; j <= n - 2; ++j) {
                int index = add(p[size_t(j)] + x0, j + 2, 1);
                if (isCaret && j == Target) CaretPosIndex = index;
            }
        }
    }
    int endOffset = DrawItemEndOffset(DrawItemNo);
    int index;
    if (!text && rtl)
        index = add(d.Left, endOffset, 1);
    else
        index = add(d.Left + d.Width, endOffset, text ? 1 : 2);
    // n is 0 for anything but measured text, so for a non-text item Target -1 (offset 1) passes
    // the second test and selects the end, overriding the start chosen above. Target -2 (offset 0)
    // fails it and keeps the start. The first test gives the caret the end of the previous piece
    // when its own piece has no start position.
    if ((DrawItemNo == CaretDrawItem - 1 && Target < 0) || (isCaret && Target > n - 2) || endIsCaret)
        CaretPosIndex = index;
}

void TRVEditRVData::MoveCaretOffMarker() {
    if (CaretDrawItem >= 0 && CaretDrawItem + 1 < DrawItems.Count() &&
        LiveItem(DrawItems[CaretDrawItem]->ItemNo).StyleNo == rvsListMarker)
        ++CaretDrawItem;
}

void TRVEditRVData::UpdateCaret(bool ScrollToCaret, bool KeepStyles, bool CheckResizer) {
    // While the layout is being applied the drawing items and the position table may not agree, so
    // nothing is shown, scrolled or reported.
    if (EditStates & rvesLayoutApplying) return;
    if (CheckResizer) {
        RefreshResizer();
        UpdateView();
    }
    // True only with an Editor present, which is why the calls guarded by this flag need no null
    // test of their own.
    bool focused = Editor && Editor->IsFocused();
    auto caretMove = [&] {
        if (Editor && !Editor->IsDestroying()) Editor->DoCaretMove();
    };
    // Here something else holds the place of the caret: a partly selected item, an open inner
    // document or a complete selection. The system caret goes away, but the application is still
    // told of the move.
    if (PartialSelectedItem || GetActiveSubDocument() || (StateBits & rvstCompletelySelected)) {
        if (Editor) Editor->HideSystemCaret();
        caretMove();
        return;
    }
    int h = 0, x = 0, y = 0;
    const TRVDrawLineInfo* d = nullptr;
    if (CaretDrawItem != -1) {
        // This also catches NoCaretMatch. The exception still reaches the caller, but by then the
        // caret has been put back at the start of the document.
        if (CaretPosIndex < 0 || CaretPosIndex >= CharPositions.Count()) {
            // Reset first, so that the next update finds a sound caret.
            CaretDrawItem = DrawItems.Count() > 0 ? 0 : -1;
            CaretPosIndex = 0;
            MoveCaretOffMarker();
            if (CaretDrawItem >= 0) BuildCaretLine(DrawItemStartOffset(CaretDrawItem) - 2);
            throw EZoroZudoError(errRVCaretPos);
        }
        const TRVCharPos& pos = CharPositions.GetItem(CaretPosIndex);
        // The position may belong to the piece before the one asked for, as at the seam of two
        // pieces, so the drawing item follows the position. Everything below works with this
        // item's height, paragraph and style.
        CaretDrawItem = pos.DrawItem;
        d = DrawItems[CaretDrawItem];
        h = std::min(d->Height + 2, MaxCaretHeight);
        x = pos.Left + pos.CaretShift - 1;
        y = d->Top - 1;
    }
    // CaretHeight still holds the value of the previous update at this point: a caret that was
    // shown is hidden before the new one is placed.
    if (CaretHeight != 0 && focused) Editor->HideSystemCaret();
    bool hidden = IsReadOnly() && (GetEditorOptions() & rvoHideReadOnlyCaret);
    // The handles of a selected picture, or a drop caret, stand for the caret.
    bool standIn = Resizer || GetDragDropCaretInfo();
    if (standIn && focused) Editor->HideSystemCaret();
    if (CustomCaretDrawn && !CustomCaretAllowed()) HideCustomCaret();
    if (h != 0 && !hidden && focused && !standIn) {
        int left = x - GetHOffs() - CaretWidth / 2;
        // The rectangle is aligned to the bottom of the item, which matters once the height is
        // capped. An item at Top 0 with Height 1200 gives h = 1000 and y = -1, so the caret runs
        // from 200 to 1200 when the view is not scrolled.
        int top = y + d->Height + 1 - GetVOffs() - CaretExtraHeight - h;
        CaretRect = TRect{left, top, left + CaretWidth, top + h + 2 * CaretExtraHeight};
        // With an interval of 1 or more the editor uses its custom caret. CaretRect is stored in
        // either case, but the system caret stays hidden.
        if (Editor->GetCustomCaretInterval() < 1) Editor->ShowSystemCaret(CaretRect);
    }
    CaretHeight = h;
    if (CaretDrawItem != -1) {
        TRVStyle* style = GetRVStyle();
        TCustomRVItemInfo& item = LiveItem(d->ItemNo);
        if (!KeepStyles) SetCurParaStyle(item.ParaNo);
        if (item.GetBoolValueEx(iqxCurrentItemFrame, style)) {
            ActiveItem = &item;
            InvalidateRect(TRect{0, 0, GetWidth(), GetHeight()});
        } else if (ActiveItem) {
            ActiveItem = nullptr;
            InvalidateRect(TRect{0, 0, GetWidth(), GetHeight()});
        }
        // Backwards selections end at the caret: the next piece gives the style.
        TCustomRVItemInfo* s = &item;
        // Seen from the selection, its moving end lies before its fixed one, either in an earlier
        // drawing item or at a smaller offset in the same one.
        bool backwards =
            SelectionExists() && (SelEndDrawItem < SelStartDrawItem ||
                                  (SelEndDrawItem == SelStartDrawItem && SelEndDrawOffs < SelStartDrawOffs));
        const TRVCharPos& pos = CharPositions.GetItem(CaretPosIndex);
        // The start of a piece inside a line is stored as the end of the piece before it.
        // Selecting a bold word backwards therefore leaves the caret on the plain text in front,
        // and without this step that plain style would become current. A next item that starts a
        // paragraph is not taken.
        if (backwards && pos.DrawItemOffset == DrawItemEndOffset(CaretDrawItem) &&
            CaretDrawItem + 1 < DrawItems.Count() && !IsParaStart(DrawItems[CaretDrawItem + 1]->ItemNo))
            s = &LiveItem(DrawItems[CaretDrawItem + 1]->ItemNo);
        if (!KeepStyles && style) {
            // The style to make current is the number stored in the item, while the protection is
            // checked on the style that number resolves to in this paragraph.
            int take = -1, test = -1;
            if (s->StyleNo >= 0) {
                take = s->StyleNo;
                test = GetActualStyle(*s);
            } else if (s->GetAssociatedTextStyleNo() >= 0 && s->GetBoolValue(iqActsAsText)) {
                take = s->GetAssociatedTextStyleNo();
                test = ResolveStyleNo(take, s->ParaNo);
            }
            if (take >= 0) {
                auto noSwitch = [&](int StyleNo) {
                    return bool(style->TextStyles().GetItem(StyleNo)->Protection & rvprDoNotAutoSwitch);
                };
                // Moving the caret into a style marked against automatic switching returns to the
                // last style that allowed it. If that one no longer allows it either, the current
                // style is left alone.
                if (noSwitch(test)) {
                    if (!noSwitch(ResolveStyleNo(LastSwitchableTextStyle, s->ParaNo)))
                        SetCurTextStyle(LastSwitchableTextStyle);
                } else {
                    SetCurTextStyle(take);
                    LastSwitchableTextStyle = take;
                }
            }
        }
        // The highlight follows the same item that gave the style, so a link selected backwards
        // lights up although the caret's own piece is the one before it.
        if (s->GetBoolValueEx(iqxHoverSensitive, style) && !(GetEditorOptions() & rvoNoCaretHighlightJumps)) {
            HoverJumpNo = s->JumpID;
            HoverJumpData = this;
            EditStates |= rvesHyperlinkHighlighted;
            InvalidateRect(TRect{0, 0, GetWidth(), GetHeight()});
        } else if (EditStates & rvesHyperlinkHighlighted) {
            HoverJumpNo = -1;
            EditStates &= ~TRVEditStates(rvesHyperlinkHighlighted);
            InvalidateRect(TRect{0, 0, GetWidth(), GetHeight()});
        }
    }
    if (ScrollToCaret && CaretHeight != 0 && !Resizer) ShowRectangle(x, y, 5, CaretHeight);
    caretMove();
}

void TRVEditRVData::SetCaretAt(int ItemNo, int ItemOffset) {
    if (DrawItems.Count() == 0 || ItemCount() == 0) return;
    // Out-of-range arguments are moved to the nearest valid place, so (-5, 0) becomes the start of
    // the first item. The item must be clamped first, since the offset limits depend on it.
    ItemNo = std::clamp(ItemNo, 0, ItemCount() - 1);
    ItemOffset = std::clamp(ItemOffset, ItemStartOffset(ItemNo), ItemEndOffset(ItemNo));
    int drawItem, drawOffs;
    ItemToDrawItem(ItemNo, ItemOffset, drawItem, drawOffs);
    if (drawItem < 0) {
        drawItem = 0;
        drawOffs = DrawItemStartOffset(0);
    }
    CaretDrawItem = drawItem;
    BuildCaretLine(drawOffs - 2);
    CaretMoved();
}

TPoint TRVEditRVData::GetImeCaretPos() const {
    const TRVCharPos* pos = CurrentCharPos();
    // The same point as in UpdateCaret, less the scroll offsets. Without a valid position the
    // answer is the corner of the view.
    if (!pos) return TPoint{0, 0};
    return TPoint{pos->Left + pos->CaretShift - GetHOffs() - 1,
                  DrawItems[pos->DrawItem]->Top - GetVOffs() - 1};
}

// ---------------------------------------------------------------- caret queries

int TRVEditRVData::GetCaretItemNo() {
    PrepareEmptyDocument();
    // A partly selected item comes before an open inner document, and both come before the caret's
    // own drawing item. The answer is -1 when none of them applies.
    if (PartialSelectedItem) return GetItemNo(PartialSelectedItem);
    if (TCustomRVItemInfo* active = GetActiveSubDocumentItem()) return GetItemNo(active);
    if (CaretDrawItem < 0 || CaretDrawItem >= DrawItems.Count()) return -1;
    return DrawItems[CaretDrawItem]->ItemNo;
}

int TRVEditRVData::GetCaretItemOffset() {
    PrepareEmptyDocument();
    if (PartialSelectedItem) return 1;
    if (CaretDrawItem < 0 || CaretDrawItem >= DrawItems.Count()) return -1;
    const TRVCharPos* pos = CurrentCharPos();
    const TRVDrawLineInfo& d = *DrawItems[CaretDrawItem];
    int offset = pos ? pos->DrawItemOffset : DrawItemStartOffset(CaretDrawItem);
    if (LiveItem(d.ItemNo).StyleNo < 0) return offset;
    // Text offsets count from the start of the item, not of the drawn piece. In a piece that
    // begins at character 11, position offset 3 is item offset 13. Other items are not split this
    // way and keep their offset.
    return d.Offs + offset - 1;
}

void TRVEditRVData::Deselect(bool RaiseEvent) {
    // Taken before the selection goes, since afterwards there is no telling whether there was one.
    // The event is skipped when nothing was selected.
    bool had = SelectionExists();
    DeselectKeepingSubDocument(nullptr, false);
    // The handles of a selected picture go with its selection.
    if (Resizer) UpdateResizer();
    if (RaiseEvent && had && Editor && !Editor->IsDestroying()) Editor->DoCaretMove();
}

void TRVEditRVData::Deselect(TCustomRVItemInfo* Except, bool RaiseEvent) {
    // Keeps a nested call, made while a deselection is already running, from starting another one.
    if (StateBits & rvstDeselecting) return;
    TCustomRVItemInfo* active = GetActiveSubDocumentItem();
    // A collapsed selection, with both ends at one place, does not count as something dropped, and
    // neither does the item the caller wants to keep.
    const bool dropping =
        (SelectionExists() && (SelStartDrawItem != SelEndDrawItem || SelStartDrawOffs != SelEndDrawOffs)) ||
        (PartialSelectedItem && PartialSelectedItem != Except) ||
        (active && active != Except && !(StateBits & rvstKeepActiveSubDocument));
    // What went may have hidden the caret; a document being cleared has none.
    const bool showCaret = RaiseEvent && dropping && !(StateBits & rvdsClearing) && DrawItems.Count() > 0;
    {
        const bool follows = CaretMoveFollows;
        // Tells DeselectPartialItems, which the inherited deselection may reach, to stay silent
        // because SelectionChanged reports the caret's move below. Otherwise the application would
        // hear of the same move twice. The guard puts the old value back even if an exception
        // passes through.
        CaretMoveFollows = showCaret;
        TScopeGuard restore([&] { CaretMoveFollows = follows; });
        TZoroZudoRVData::Deselect(Except, false);
    }
    if (!RaiseEvent) return;
    if (showCaret) SelectionChanged(true);
    DoSelect();
}

void TRVEditRVData::DoSelect() {
    // A picture's selection removed takes its handles with it and gives the
    // caret back.
    if (SelEndDrawItem >= 0 || Resizer) SelectionChanged(true);
    TZoroZudoRVData::DoSelect();
}

void TRVEditRVData::GetSelectionBounds(int& StartNo, int& StartOffs, int& EndNo, int& EndOffs,
                                       bool Normalize) {
    if (SelectionExists()) {
        GetSelectionItemBounds(StartNo, EndNo, StartOffs, EndOffs, Normalize);
        return;
    }
    // Without a selection both ends are the caret, so callers can treat it as an empty range. They
    // must be ready for -1 when there is no caret.
    StartNo = EndNo = GetCaretItemNo();
    StartOffs = EndOffs = GetCaretItemOffset();
}

void TRVEditRVData::GetSelectionDrawBounds(int& StartDrawItem, int& StartOffs, int& EndDrawItem, int& EndOffs,
                                           bool Normalize) {
    if (SelectionExists()) {
        StartDrawItem = SelStartDrawItem;
        StartOffs = SelStartDrawOffs;
        EndDrawItem = SelEndDrawItem;
        EndOffs = SelEndDrawOffs;
        // Unnormalized bounds keep the direction of the selection, with the end where the caret
        // is. Normalizing swaps both ends so that the start comes first in the document.
        if (Normalize &&
            (EndDrawItem < StartDrawItem || (EndDrawItem == StartDrawItem && EndOffs < StartOffs))) {
            std::swap(StartDrawItem, EndDrawItem);
            std::swap(StartOffs, EndOffs);
        }
        return;
    }
    StartDrawItem = EndDrawItem = CaretDrawItem;
    const TRVCharPos* pos = CurrentCharPos();
    StartOffs = EndOffs = CaretDrawItem < 0 || !pos ? -1 : pos->DrawItemOffset;
}

void TRVEditRVData::GetSelectionStartDrawItem(int& DrawItem, int& Offs) const {
    DrawItem = SelStartDrawItem;
    Offs = SelStartDrawOffs;
    // The fallback takes the position's own drawing item, which at a seam can be the one before
    // CaretDrawItem. Item and offset must come from the same entry to fit together.
    if (DrawItem == -1 && CaretDrawItem != -1)
        if (const TRVCharPos* pos = CurrentCharPos()) {
            DrawItem = pos->DrawItem;
            Offs = pos->DrawItemOffset;
        }
}

void TRVEditRVData::SetSelectionBounds(int StartNo, int StartOffs, int EndNo, int EndOffs) {
    StoreSelectionBounds(StartNo, StartOffs, EndNo, EndOffs);
    SelectionChanged(true);
}

void TRVEditRVData::SelectionChanged(bool ShowCaret) {
    // A selection may not end on a list marker that has an item behind it. The end moves to the
    // start of that item before the caret is placed there.
    if (SelEndDrawItem >= 0 && SelEndDrawItem + 1 < DrawItems.Count() &&
        LiveItem(DrawItems[SelEndDrawItem]->ItemNo).StyleNo == rvsListMarker) {
        ++SelEndDrawItem;
        SelEndDrawOffs = DrawItemStartOffset(SelEndDrawItem);
    }
    // The caret always follows the end of the selection. The table has to be rebuilt before
    // UpdateCaret, which reads CaretPosIndex from it.
    if (SelEndDrawItem >= 0) {
        CaretDrawItem = SelEndDrawItem;
        BuildCaretLine(SelEndDrawOffs - 2);
    }
    UpdateResizer();
    UpdateCaret(ShowCaret, /*KeepStyles=*/false, /*CheckResizer=*/false);
}

void TRVEditRVData::CollapseSelectionToCaret() {
    // A real selection is left as it is. Otherwise both ends are set to the caret, which gives
    // ExtendSelectionToCaret a fixed end to start from.
    if (SelectionExists() && !(SelStartDrawItem == SelEndDrawItem && SelStartDrawOffs == SelEndDrawOffs))
        return;
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return;
    SelStartDrawItem = SelEndDrawItem = pos->DrawItem;
    SelStartDrawOffs = SelEndDrawOffs = pos->DrawItemOffset;
}

void TRVEditRVData::ExtendSelectionToCaret() {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return;
    // The first call fixes the start at the caret. Later calls move only the end, until paragraph
    // mode widens both.
    if (SelStartDrawItem < 0) {
        SelStartDrawItem = pos->DrawItem;
        SelStartDrawOffs = pos->DrawItemOffset;
    }
    SelEndDrawItem = pos->DrawItem;
    SelEndDrawOffs = pos->DrawItemOffset;
    TRVStyle* style = GetRVStyle();
    if (style && style->SelectionMode == rvsmParagraph) {
        bool forward = SelEndDrawItem > SelStartDrawItem ||
                       (SelEndDrawItem == SelStartDrawItem && SelEndDrawOffs >= SelStartDrawOffs);
        // The references name the upper and lower end whichever way the selection runs, so
        // widening to whole paragraphs keeps its direction. In a backwards selection lo is the
        // end, and SelectionChanged then takes the caret to the start of the paragraph.
        int& lo = forward ? SelStartDrawItem : SelEndDrawItem;
        int& loOffs = forward ? SelStartDrawOffs : SelEndDrawOffs;
        int& hi = forward ? SelEndDrawItem : SelStartDrawItem;
        int& hiOffs = forward ? SelEndDrawOffs : SelStartDrawOffs;
        while (lo > 0 && !IsDrawItemParaStart(lo))
            --lo;
        while (hi + 1 < DrawItems.Count() && !IsDrawItemParaStart(hi + 1))
            ++hi;
        loOffs = DrawItemStartOffset(lo);
        hiOffs = DrawItemEndOffset(hi);
    }
    SelectionChanged(true);
    // The application hears of a selection made with the keys as of one
    // made with the mouse, from the outermost editor also in an open cell.
    auto* root = dynamic_cast<TZoroZudoRVData*>(GetOuterRootData());
    (root ? root : this)->TZoroZudoRVData::DoSelect();
}

bool TRVEditRVData::IsCaretAtParaStart(bool ParaOnly) {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return false;
    CaretDrawItem = pos->DrawItem;
    if (CaretPosIndex != 0) return false;
    const TRVDrawLineInfo& d = *DrawItems[CaretDrawItem];
    const TCustomRVItemInfo& item = LiveItem(d.ItemNo);
    // The offset within the item tells the item's start from a wrapped line's start. A second line
    // beginning at character 41 gives 1 + 41 - 1 = 41, past the item's start, so it is no
    // paragraph start.
    int offset = CharPositions.GetItem(0).DrawItemOffset + (item.StyleNo >= 0 ? d.Offs : 1) - 1;
    if (offset > ItemStartOffset(d.ItemNo)) return false;
    // The item right behind a list marker continues the marker's paragraph, but for the caret it
    // is the paragraph's start. With ParaOnly, a line begun by a mere line break does not count.
    bool result =
        !item.GetContinuesParagraph() || (d.ItemNo > 0 && LiveItem(d.ItemNo - 1).StyleNo == rvsListMarker);
    if (result && ParaOnly && item.GetLineBreakBefore()) return false;
    return result;
}

bool TRVEditRVData::IsCaretAtParaEnd(bool ParaOnly) {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos) return false;
    CaretDrawItem = pos->DrawItem;
    const TRVDrawLineInfo& d = *DrawItems[CaretDrawItem];
    const TCustomRVItemInfo& item = LiveItem(d.ItemNo);
    if (CaretPosIndex != CharPositions.Count() - 1) return false;
    // The end of a text item lies one past its length. In an item of 5 characters offset 6 passes
    // and 5 does not, so the end of a wrapped line within an item is refused.
    if (item.StyleNo >= 0 && d.Offs + pos->DrawItemOffset - 1 <= ItemLength(d.ItemNo)) return false;
    if (d.ItemNo == ItemCount() - 1) return true;
    const TCustomRVItemInfo& next = LiveItem(d.ItemNo + 1);
    if (ParaOnly && next.GetLineBreakBefore()) return false;
    return next.StartsParagraph() || next.GetLineBreakBefore();
}

bool TRVEditRVData::IsCaretOnLastLine() const {
    if (CaretDrawItem < 0) return false;
    int first, last;
    GetLineDrawItemRange(CaretDrawItem, first, last);
    return last == DrawItems.Count() - 1;
}

void TRVEditRVData::SkipMarkerAtBound(int& ItemNo, int& Offset, bool Forward) const {
    if (ItemNo < 0 || ItemNo >= ItemCount() || LiveItem(ItemNo).StyleNo != rvsListMarker) return;
    // Offset 1 is the place behind the marker, so the bound goes on to the next item even when
    // searching backwards. A marker that is the last item leaves the bound unchanged when going
    // forward.
    if (Offset == 1 || Forward || ItemNo == 0) {
        if (ItemNo + 1 < ItemCount()) {
            ++ItemNo;
            Offset = ItemStartOffset(ItemNo);
        }
    } else {
        --ItemNo;
        Offset = ItemEndOffset(ItemNo);
    }
}

int TRVEditRVData::SkipMarkerAtCaret(bool Forward) {
    // Returns the offset to use in the drawing item the caret ends up in, or -1 without a valid
    // position. Only CaretDrawItem changes here. The position table is not rebuilt, so the
    // returned offset is what places the caret.
    if (CaretDrawItem < 0 || LiveItem(DrawItems[CaretDrawItem]->ItemNo).StyleNo != rvsListMarker)
        return CurrentCharPos() ? CurrentCharPos()->DrawItemOffset : -1;
    if (CaretDrawItem == 0 || Forward) {
        if (CaretDrawItem + 1 >= DrawItems.Count()) return DrawItemEndOffset(CaretDrawItem);
        ++CaretDrawItem;
        return DrawItemStartOffset(CaretDrawItem);
    }
    --CaretDrawItem;
    return DrawItemEndOffset(CaretDrawItem);
}

int TRVEditRVData::GetSingleSelectedItem() {
    if (SelStartDrawItem < 0 || SelEndDrawItem < 0) return -1;
    int startNo, startOffs, endNo, endOffs;
    GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    // Ends that merely touch a neighbour are drawn in first. A selection from the end of item 3 to
    // the start of item 5 becomes the whole of item 4, which is the answer. Anything that covers
    // only a part of an item, or more than one, gives -1.
    if (startOffs >= ItemEndOffset(startNo)) {
        if (startNo + 1 >= ItemCount()) return -1;
        ++startNo;
        startOffs = ItemStartOffset(startNo);
    }
    if (endOffs <= ItemStartOffset(endNo)) {
        if (endNo == 0) return -1;
        --endNo;
        endOffs = ItemEndOffset(endNo);
    }
    if (startNo != endNo) return -1;
    return startOffs == ItemStartOffset(startNo) && endOffs == ItemEndOffset(startNo) ? startNo : -1;
}

void TRVEditRVData::SetPartialSelectedItem(TCustomRVItemInfo* Item) {
    // Compared before the inherited call replaces the pointer. GetCaretItemNo answers with the
    // partly selected item, so a change of it is a caret move to the application.
    bool changed = Item != PartialSelectedItem;
    TCustomRVFormattedData::SetPartialSelectedItem(Item);
    if (changed && Editor && !Editor->IsDestroying()) Editor->DoCaretMove();
}

void TRVEditRVData::DeselectPartialItems(TCustomRVItemInfo* Except) {
    // Noted before the inherited call, which may clear the pointer. Nothing is reported when only
    // the excepted item was selected.
    bool had = PartialSelectedItem && PartialSelectedItem != Except;
    TCustomRVFormattedData::DeselectPartialItems(Except);
    if (!had || CaretMoveFollows || !Editor || Editor->IsDestroying()) return;
    // Nothing is told while a document of the chain is being cleared.
    for (const TCustomRVData* data = this; data; data = data->GetParentData())
        if (data->StateBits & rvdsClearing) return;
    Editor->DoCaretMove();
}

void TRVEditRVData::GetSearchStart(bool Forward, bool FromEdge, int& ItemNo, int& Offset) {
    if (FromEdge) {
        if (Forward) {
            ItemNo = 0;
            Offset = ItemCount() > 0 ? ItemStartOffset(0) : 0;
        } else {
            ItemNo = ItemCount() - 1;
            // Backwards from the edge the offset lies one past the last item's end. In an empty
            // document the item is -1 and the offset 0.
            Offset = ItemNo >= 0 ? ItemEndOffset(ItemNo) + 1 : 0;
        }
        return;
    }
    ItemNo = GetCaretItemNo();
    Offset = GetCaretItemOffset();
    if (ItemNo < 0) return;
    if (Forward) {
        // At the end of an item nothing is left to search in it, so the search starts with the
        // next one. From the last item this gives ItemCount() with the offset unchanged, and going
        // backwards from the first gives -1, so callers must check the item's range before using
        // the offset.
        if (Offset >= ItemEndOffset(ItemNo)) {
            ++ItemNo;
            if (ItemNo < ItemCount()) Offset = ItemStartOffset(ItemNo);
        }
    } else if (Offset <= ItemStartOffset(ItemNo)) {
        --ItemNo;
        if (ItemNo >= 0) Offset = ItemEndOffset(ItemNo);
    }
}
