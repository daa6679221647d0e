// Applying text and paragraph styles to the selection: text items cut so
// that the selected characters stand alone, each piece converted by the
// control's conversion routine, alike neighbours joined again, the touched
// paragraphs restyled, and the selection kept on the same characters.
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/text/RVUni.h"

namespace {

// A selection bound as an item position.
struct TBound {
    int ItemNo = 0;
    int Offs = 0;
};

// Runs an item's repetition of a style application inside its cells as
// part of the undo group that is open.
void ApplyInsideItem(TRVEditRVData& Data, TCustomRVItemInfo& Item, int UserData, int Mode) {
    auto* cells = dynamic_cast<TRVCellsCommands*>(&Item);
    if (!cells) return;
    // Group mode makes the steps taken in the cells join the open group; the guard ends it even if
    // a cell throws.
    Data.SetUndoGroupMode(true);
    TScopeGuard leave([&] { Data.SetUndoGroupMode(false); });
    cells->ApplyStyleConversionToSubDocuments(UserData, false, Mode);
}

} // namespace

// Used for text and paragraph styles alike. The result starts as StyleNo, so a routine that leaves
// it alone changes nothing; with no routine set, UserData is itself the new style number.
int TRVEditRVData::ConvertStyle(int StyleNo, int ParaNo, int UserData, bool AppliedToText,
                                bool ToWholeParagraphs) {
    int result = StyleNo;
    if (CurStyleConversion)
        CurStyleConversion(StyleNo, ParaNo, UserData, AppliedToText, result, ToWholeParagraphs);
    else
        result = UserData;
    return result;
}

// Item text is stored as raw bytes, Unicode or in a code page, and must match the style it is
// shown in. Text that already matches, or is empty, comes back as it is; without a style sheet the
// new style counts as not Unicode.
AnsiString TRVEditRVData::TextInStyleKind(const AnsiString& Text, bool Unicode, int OldStyle, int NewStyle,
                                          int ParaNo) const {
    TRVStyle* style = GetRVStyle();
    bool newUnicode = style && style->TextStyles().GetItem(ResolveStyleNo(NewStyle, ParaNo))->Unicode;
    if (Unicode == newUnicode || Text.empty()) return Text;
    if (Unicode) return RawUnicodeToAnsi(unsigned(GetStyleCodePage(ResolveStyleNo(NewStyle, ParaNo))), Text);
    // Here the old style's code page is the right one, because the bytes were written in it. The
    // other direction uses the new style's page, in which they will be read.
    return AnsiToRawUnicode(unsigned(GetStyleCodePage(OldStyle)), Text);
}

// A text item is converted itself. Any other item repeats the application in its cells, if it has
// them, and converts the text style associated with it when there is one.
void TRVEditRVData::ConvertWholeItem(int ItemNo, int UserData, bool ToWholeParagraphs) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    if (item.StyleNo < 0) {
        ApplyInsideItem(*this, item, UserData, FStyleMode);
        int associated = item.GetAssociatedTextStyleNo();
        if (associated >= 0) {
            int converted = ConvertStyle(associated, item.ParaNo, UserData, true, ToWholeParagraphs);
            UndoableSetAssociatedTextStyleNo(ItemNo, converted);
        }
        return;
    }
    int actual = GetActualStyle(item);
    int converted = ConvertStyle(actual, item.ParaNo, UserData, true, ToWholeParagraphs);
    // Compared with the stored number, not the resolved one: an item whose stored style only
    // resolves to the result still gets the explicit number.
    if (converted == item.StyleNo) return;
    if (GetEditorOptions() & rvoClearTagOnStyleApp) UndoableSetTag(ItemNo, 0);
    // Worked out while the item still has its old style, since IsUnicode describes the text as it
    // is stored now.
    AnsiString text = TextInStyleKind(GetItemText(ItemNo), item.IsUnicode(), actual, converted, item.ParaNo);
    if (text != GetItemText(ItemNo)) UndoableChangeText(ItemNo, text);
    UndoableSetStyleNo(ItemNo, converted);
}

// One application of a text style to the selection, its steps in the order
// they run: the bounds (widened to whole paragraphs when asked), the end
// item, the items between and the start item converted (a text item cut
// so that only its selected characters change), alike neighbours joined,
// and the re-format with the selection kept on the same characters.
class TRVEditRVData::TStyleApplication {
public:
    TStyleApplication(TRVEditRVData& Data, int UserData, bool ToWholeParagraphs)
        : D(Data), UserData(UserData), ToWholeParagraphs(ToWholeParagraphs) {}

    // TakeBounds must come first, as it measures the width and the drawing item range before any
    // item changes. Joining waits until all pieces are converted, because only then is it known
    // which neighbours are alike.
    void Run(bool Selected, int NewCurrent) {
        D.BeginUndoGroup(rvutStyleNo, true);
        TakeBounds(Selected);
        if (StartNo == EndNo)
            ConvertWithin(StartNo);
        else
            ConvertAcross();
        JoinAlikeNeighbours();
        Finish(NewCurrent);
    }

private:
    void TakeBounds(bool Selected) {
        int firstDraw, firstDrawOffs, lastDraw, lastDrawOffs;
        D.GetSelectionDrawBounds(/*StartDrawItem=*/firstDraw, /*StartOffs=*/firstDrawOffs,
                                 /*EndDrawItem=*/lastDraw, /*EndOffs=*/lastDrawOffs, /*Normalize=*/true);
        // Read from the raw selection fields, since the bounds fetched around it are normalized. A
        // start at offset 3 and an end at offset 1 of the same drawing item is a backward
        // selection.
        Backwards =
            Selected && (D.SelEndDrawItem < D.SelStartDrawItem ||
                         (D.SelEndDrawItem == D.SelStartDrawItem && D.SelEndDrawOffs < D.SelStartDrawOffs));
        D.GetSelectionBounds(StartNo, StartOffs, EndNo, EndOffs, true);
        // From here there are two ranges: StartNo to EndNo is what gets converted and may widen to
        // whole paragraphs, while SelStart and SelEnd stay on the characters the user selected.
        SelStart = {StartNo, StartOffs};
        SelEnd = {EndNo, EndOffs};
        if (ToWholeParagraphs) {
            int first, last;
            D.ExpandToParas(StartNo, EndNo, first, last);
            StartNo = first;
            StartOffs = D.ItemStartOffset(StartNo);
            EndNo = last;
            EndOffs = D.ItemEndOffset(EndNo);
        }
        // The width before the change, which Finish compares with the width after it.
        OldWidth = D.CalculateMinParasWidth(StartNo, EndNo);
        D.GetParaBoundsOfDrawItems(firstDraw, lastDraw, RangeLast, RangeFirst);
    }

    // An item protected this way is never cut: even if it is partly selected, the callers convert
    // it whole.
    bool SplitProtected(int ItemNo) const { return D.IsItemProtected(ItemNo, rvprStyleSplitProtect); }

    // The selection lies in the one item X.
    void ConvertWithin(int X) {
        bool text = D.LiveItem(X).StyleNo >= 0;
        // EndOffs is the position after the last selected character. In "abcdef" a selection from
        // 1 to 4 is the head "abc", from 4 to 7 the tail "def", and from 3 to 5 the middle "cd".
        bool atStart = StartOffs <= D.ItemStartOffset(X), atEnd = EndOffs >= D.ItemEndOffset(X);
        if (!text || SplitProtected(X) || (atStart && atEnd))
            D.ConvertWholeItem(X, UserData, ToWholeParagraphs);
        else if (atStart)
            ConvertHead(X, EndOffs);
        else if (atEnd)
            ConvertTail(X, StartOffs, true);
        else
            ConvertMiddle(X, StartOffs, EndOffs);
    }

    // From the end item back to the start item, so that earlier indexes
    // stay valid.
    void ConvertAcross() {
        // A text item in which the selection ends at the very start has no selected characters, so
        // neither branch touches it.
        bool endText = D.LiveItem(EndNo).StyleNo >= 0;
        if (!endText || SplitProtected(EndNo) || EndOffs >= D.ItemEndOffset(EndNo))
            D.ConvertWholeItem(EndNo, UserData, ToWholeParagraphs);
        else if (EndOffs > D.ItemStartOffset(EndNo))
            ConvertHead(EndNo, EndOffs);
        // A cut in the end item inserts at EndNo or later, so the numbers from EndNo - 1 down
        // still name the same items.
        for (int k = EndNo - 1; k > StartNo; --k)
            D.ConvertWholeItem(k, UserData, ToWholeParagraphs);
        bool startText = D.LiveItem(StartNo).StyleNo >= 0;
        // A non-text start item is converted only if the selection begins before it. A selection
        // that begins behind it leaves it alone.
        if (!startText) {
            if (StartOffs <= D.ItemStartOffset(StartNo))
                D.ConvertWholeItem(StartNo, UserData, ToWholeParagraphs);
        } else if (SplitProtected(StartNo) || StartOffs <= D.ItemStartOffset(StartNo)) {
            D.ConvertWholeItem(StartNo, UserData, ToWholeParagraphs);
        } else if (StartOffs < D.ItemEndOffset(StartNo)) {
            // Reached only if at least one character is selected; a start bound at the item's end
            // converts nothing here.
            ConvertTail(StartNo, StartOffs, false);
        }
    }

    // The style the conversion gives to X's characters.
    int ConvertedStyle(const TCustomRVItemInfo& X) {
        return D.ConvertStyle(D.GetActualStyle(X), X.ParaNo, UserData, true, ToWholeParagraphs);
    }

    // Each piece gets a duplicate of the tag of its own, or none when the editor clears tags on
    // styling.
    TRVTag TagFor(const TCustomRVItemInfo& X) const {
        if (D.GetEditorOptions() & rvoClearTagOnStyleApp) return 0;
        return DuplicateTag(X.Tag);
    }

    // X must still have its old style here, because its kind and code page tell how to read Raw.
    // The insertion reports in Full whether a full re-format is needed, and Delta counts the added
    // item.
    void InsertPiece(int At, const AnsiString& Raw, const TCustomRVItemInfo& X, int NewStyle, bool LineBreak,
                     bool Continues, const TRVTag& Tag) {
        AnsiString text = D.TextInStyleKind(Raw, X.IsUnicode(), D.GetActualStyle(X), NewStyle, X.ParaNo);
        auto piece = D.CreateTextItem(Tag, X.ParaNo, LineBreak, Continues, NewStyle);
        D.UndoableInsertItem(At, text, Full, false, std::move(piece));
        ++Delta;
    }

    // Characters 1 .. E - 1 of X take the new style.
    void ConvertHead(int X, int E) {
        // The head is copied, deleted from X and inserted in front, so the old item becomes X + 1.
        // With "abcdef" and E = 4, item X is now "abc" in the new style and X + 1 keeps "def".
        TCustomRVItemInfo& item = D.LiveItem(X);
        int converted = ConvertedStyle(item);
        if (converted == item.StyleNo) return;
        AnsiString head = ItemTextCopy(D.GetItemText(X), 1, E - 1, item.ItemOptions);
        D.UndoableDeleteSubstring(X, 1, E - 1);
        if (head.empty()) return;
        // Read before the insertion; the break belongs in front of the paragraph's first piece and
        // is set on it below.
        bool pageBreak = item.GetPageBreakBefore();
        InsertPiece(X, head, item, converted, item.GetLineBreakBefore(), item.GetContinuesParagraph(),
                    TagFor(item));
        // The checkpoint stood before the first character, which is now in X.
        if (D.LiveItem(X + 1).Checkpoint) D.UndoableMoveCheckpoint(X + 1, X);
        // Without this the rest would keep the old item's paragraph start and begin a new line.
        D.UndoableSetContinuesParagraph(X + 1, true, Full, -1);
        if (pageBreak) D.UndoableSetPageBreakBefore(X, true);
        if (SelStart.ItemNo > X) ++SelStart.ItemNo;
        SelEnd = {X, D.ItemEndOffset(X)};
    }

    // Characters S .. end of X take the new style.
    void ConvertTail(int X, int S, bool Alone) {
        // The mirror of ConvertHead: X keeps its place and its first characters, and the piece
        // goes in at X + 1. With "abcdef" and S = 4 the length is 6 - 4 + 1 = 3, giving "def". The
        // piece continues the paragraph, so no break or checkpoint has to move.
        TCustomRVItemInfo& item = D.LiveItem(X);
        int converted = ConvertedStyle(item);
        if (converted == item.StyleNo) return;
        AnsiString tail = ItemTextCopy(D.GetItemText(X), S, D.ItemLength(X) - S + 1, item.ItemOptions);
        D.UndoableDeleteSubstring(X, S, -1);
        if (tail.empty()) return;
        InsertPiece(X + 1, tail, item, converted, false, true, TagFor(item));
        SelStart = {X + 1, D.ItemStartOffset(X + 1)};
        // Alone means that the selection also ends in X, so its end moves into the piece.
        // Otherwise the end lies in a later item, which the insertion pushed one further.
        if (Alone)
            SelEnd = {X + 1, D.ItemEndOffset(X + 1)};
        else
            ++SelEnd.ItemNo;
    }

    // Characters S .. E - 1 of X take the new style: X becomes three items.
    void ConvertMiddle(int X, int S, int E) {
        TCustomRVItemInfo& item = D.LiveItem(X);
        int converted = ConvertedStyle(item);
        // Checked before the cuts, so a style that stays the same doesn't split the item.
        if (converted == item.StyleNo) return;
        AnsiString text = D.GetItemText(X);
        // With "abcdef", S = 3 and E = 5, head is "ab" and tail is "ef", which leaves "cd" in the
        // item.
        AnsiString head = ItemTextCopy(text, 1, S - 1, item.ItemOptions);
        AnsiString tail = ItemTextCopy(text, E, D.ItemLength(X) - E + 1, item.ItemOptions);
        // The tail is removed first; removing the head first would shift the offset E.
        D.UndoableDeleteSubstring(X, E, -1);
        D.UndoableDeleteSubstring(X, 1, S - 1);
        // The outer pieces are inserted with the old style and tag. The tail goes in behind X and
        // then the head at X, so the selected middle ends up at X + 1.
        D.InsertTextItemLike(tail, X + 1, Full, false, true, item, item.Tag);
        ++Delta;
        bool pageBreak = item.GetPageBreakBefore();
        D.InsertTextItemLike(head, X, Full, item.GetLineBreakBefore(), item.GetContinuesParagraph(), item,
                             item.Tag);
        ++Delta;
        if (D.LiveItem(X + 1).Checkpoint) D.UndoableMoveCheckpoint(X + 1, X);
        D.UndoableSetContinuesParagraph(X + 1, true, Full, -1);
        if (pageBreak) D.UndoableSetPageBreakBefore(X, true);
        // The middle is now an item of its own, so the whole-item conversion deals with its tag,
        // text encoding and style.
        D.ConvertWholeItem(X + 1, UserData, ToWholeParagraphs);
        SelStart = {X + 1, D.ItemStartOffset(X + 1)};
        SelEnd = {X + 1, D.ItemEndOffset(X + 1)};
    }

    // Alike neighbours become one item again; the bounds follow the text.
    void JoinAlikeNeighbours() {
        int lo = ToWholeParagraphs ? StartNo : SelStart.ItemNo;
        int hi = ToWholeParagraphs ? EndNo + Delta : SelEnd.ItemNo;
        // One more item on each side is included, because a converted piece may now match a
        // neighbour outside the selection.
        lo = std::max(lo - 1, 0);
        hi = std::min(hi + 1, D.ItemCount() - 1);
        // The words of the pieces are checked again, joined or not.
        D.RecheckLiveSpellingFrom(lo, 0, /*ClearMarks=*/true);
        // Runs downwards, so that joining k into k - 1 leaves the numbers still to be visited
        // unchanged.
        for (int k = hi; k > lo; --k) {
            D.LiveItem(k).ClearWordPaintersFrom(0);
            if (!D.CanMergeItems(k - 1, &D.LiveItem(k - 1), false, &D.LiveItem(k))) continue;
            int before = D.ItemLength(k - 1);
            // When the two differ in kind and the first is empty, it is the second item's text
            // that remains, so offsets in it need no shift.
            bool firstGoes = D.LiveItem(k - 1).IsUnicode() != D.LiveItem(k).IsUnicode() &&
                             !D.GetItemText(k).empty() && D.GetItemText(k - 1).empty();
            for (TBound* b : {&SelStart, &SelEnd}) {
                // A bound in the joined item moves to k - 1 and counts the characters now before
                // it. With "ab" and "cd", offset 2 in "cd" becomes 2 + 2 = 4 in "abcd". Bounds in
                // later items only drop by one item.
                if (b->ItemNo == k) {
                    b->ItemNo = k - 1;
                    if (!firstGoes) b->Offs += before;
                } else if (b->ItemNo > k) {
                    --b->ItemNo;
                } else if (b->ItemNo == k - 1 && firstGoes) {
                    b->Offs = D.ItemStartOffset(k);
                }
            }
            D.UndoableJoinItems(k - 1);
            --Delta;
        }
    }

    void Finish(int NewCurrent) {
        int newWidth = D.CalculateMinParasWidth(std::min(SelStart.ItemNo, D.ItemCount() - 1),
                                                std::min(SelEnd.ItemNo, D.ItemCount() - 1));
        // Keeps UpdateResizer idle until the re-format is over; the selection still has its old
        // drawing item numbers during it.
        D.EditStates |= rvesStyleAppReformat;
        // Everything is formatted again if the minimum width changed and reached the document
        // width before or after. With a document width of 500, going from 300 to 320 leaves the
        // choice to Full, while 300 to 520 forces it.
        D.ReformatAfterEdit(
            /*FullReformat=*/newWidth != OldWidth &&
                    (newWidth >= D.DocumentWidth || OldWidth >= D.DocumentWidth)
                ? true
                : Full,
            RangeFirst, RangeLast, /*ItemCountDelta=*/Delta);
        D.EditStates &= ~TRVEditStates(rvesStyleAppReformat);
        // The bounds are swapped for a backward selection, so the caret stays at the end where the
        // user left it.
        if (Backwards)
            D.StoreSelectionBounds(SelEnd.ItemNo, SelEnd.Offs, SelStart.ItemNo, SelStart.Offs);
        else
            D.StoreSelectionBounds(SelStart.ItemNo, SelStart.Offs, SelEnd.ItemNo, SelEnd.Offs);
        if (D.SelEndDrawItem >= 0) {
            D.CaretDrawItem = D.SelEndDrawItem;
            D.BuildCaretLine(D.SelEndDrawOffs - 2);
        }
        D.SetCurTextStyle(NewCurrent);
        D.UpdateCaret(true, true, true);
        D.InvalidateControl();
        D.UpdateControl();
        // A conversion that changed nothing leaves no step to undo.
        if (TRVUndoInfos* group = D.UndoList->Last(); group && group->Count() == 0 && D.UndoRecording == 1) {
            // Returns before Changed, so an application without effect isn't reported as a change.
            D.UndoList->DropEmptyGroup();
            return;
        }
        D.Changed();
    }

    TRVEditRVData& D;
    const int UserData;
    const bool ToWholeParagraphs;
    bool Backwards = false;
    // The items converted, and the selection as it moves with the text.
    int StartNo = 0, StartOffs = 0, EndNo = 0, EndOffs = 0;
    // Moved by each cut and join so that they stay on the same characters; Finish turns them back
    // into drawing positions.
    TBound SelStart, SelEnd;
    int OldWidth = 0;
    // The drawing items of the touched paragraphs.
    int RangeFirst = 0, RangeLast = 0;
    // Items added less items joined.
    int Delta = 0;
    // What the last primitive that tells reported.
    bool Full = false;
};

void TRVEditRVData::ApplyTextStyleToSelection(int UserData, uint8_t Mode, bool ToWholeParagraphs) {
    // While an item holds a selection of its own parts, the style goes to that item alone and the
    // document's own selection isn't looked at.
    if (PartialSelectedItem) {
        if (auto* cells = dynamic_cast<TRVCellsCommands*>(PartialSelectedItem))
            cells->ApplyStyleConversionToSubDocuments(UserData, true, Mode);
        return;
    }
    TRVStyle* style = GetRVStyle();
    if (!style || DrawItems.Count() == 0) return;
    // Items with sub-documents repeat the application inside them.
    uint8_t savedMode = FStyleMode;
    // ConvertWholeItem reads the mode from this field to pass it on to cells. The guard puts the
    // previous value back on every way out.
    FStyleMode = Mode;
    TScopeGuard restoreMode([&] { FStyleMode = savedMode; });
    if (!(style->TextStyles().GetItem(GetResolvedCurTextStyle())->Protection & rvprDoNotAutoSwitch))
        LastSwitchableTextStyle = CurrentTextStyle;
    // Converted apart from the selected text, with AppliedToText false, so the conversion routine
    // can tell the style for typing from the style of existing characters.
    int newCurrent = ConvertStyle(CurrentTextStyle, CurrentParaStyle, UserData, false, ToWholeParagraphs);
    bool selected =
        SelectionExists() && !(SelStartDrawItem == SelEndDrawItem && SelStartDrawOffs == SelEndDrawOffs);
    // With only a caret, the style for further typing changes and the text stays as it is. The
    // exception is an empty text item, which takes the style itself as an undoable step.
    if (!ToWholeParagraphs && !selected) {
        int itemNo = GetCaretItemNo();
        if (itemNo >= 0 && IsEmptyTextItem(itemNo)) {
            BeginUndoGroup(rvutStyleNo, true);
            ConvertWholeItem(itemNo, UserData, ToWholeParagraphs);
            FormatParasOfDrawItems(CaretDrawItem, CaretDrawItem, false, 0);
            SetCurTextStyle(newCurrent);
            PlaceCaret(itemNo, 1, true, true);
            Changed();
        }
        SetCurTextStyle(newCurrent);
        return;
    }
    TStyleApplication(*this, UserData, ToWholeParagraphs).Run(selected, newCurrent);
}

// In mode 0 UserData is the paragraph style number for the whole range. In other modes each item's
// paragraph style goes through ConvertStyle. Either way the change covers whole paragraphs, even
// if only part of one is selected.
void TRVEditRVData::ApplyParaStyleToSelection(int UserData, uint8_t Mode) {
    if (PartialSelectedItem) {
        if (auto* cells = dynamic_cast<TRVCellsCommands*>(PartialSelectedItem))
            cells->ApplyStyleConversionToSubDocuments(UserData, true, Mode);
        return;
    }
    if (DrawItems.Count() == 0) return;
    int firstDraw, firstOffs, lastDraw, lastOffs;
    GetSelectionDrawBounds(/*StartDrawItem=*/firstDraw, /*StartOffs=*/firstOffs, /*EndDrawItem=*/lastDraw,
                           /*EndOffs=*/lastOffs, /*Normalize=*/true);
    if (firstDraw < 0 || lastDraw < 0) return;
    // Caret and selection are saved as item positions, because the formatting below replaces the
    // drawing items.
    int caretItem = GetCaretItemNo(), caretOffs = GetCaretItemOffset();
    bool selected = SelectionExists();
    int s = 0, so = 0, e = 0, eo = 0;
    // Unnormalized: the direction survives.
    if (selected) GetSelectionItemBounds(s, e, so, eo, false);
    // The items whose cells repeat the application: a bound that only
    // touches an item's edge leaves it out.
    int subFirst = DrawItems[firstDraw]->ItemNo, subLast = DrawItems[lastDraw]->ItemNo;
    if (selected) {
        // If the selection ends right before a table, lastOffs equals that item's start offset,
        // subLast drops to the item before it and the table's cells stay as they are.
        if (firstOffs >= DrawItemEndOffset(firstDraw)) ++subFirst;
        if (lastOffs <= DrawItemStartOffset(lastDraw)) --subLast;
    }
    int first, last;
    ExpandToParas(DrawItems[firstDraw]->ItemNo, DrawItems[lastDraw]->ItemNo, first, last);
    bool full = false, changed = false;
    if (Mode == 0) {
        // Looks for a first difference, so a range that already has the style leaves no undo step.
        for (int i = first; i <= last && !changed; ++i)
            changed = LiveItem(i).ParaNo != UserData;
        if (changed) UndoableSetParaNoRange(first, last, full, UserData);
    } else {
        std::vector<int32_t> list;
        for (int i = first; i <= last; ++i) {
            int paraNo = LiveItem(i).ParaNo;
            list.push_back(ConvertStyle(paraNo, paraNo, UserData, false, true));
        }
        changed = UndoableSetParaNoList(first, list, full);
    }
    // Counts the steps in the last undo group. A higher count after the loop shows that cells
    // recorded something, although no paragraph number outside them changed.
    auto recorded = [&] { return UndoList->Last() ? UndoList->Last()->Count() : 0; };
    int before = recorded();
    for (int i = std::max(subFirst, 0); i <= subLast && i < ItemCount(); ++i)
        ApplyInsideItem(*this, LiveItem(i), UserData, Mode);
    // Cells that changed need their paragraph formatted again too.
    if (recorded() != before) changed = true;
    if (changed) {
        if (full) {
            Format();
        } else {
            // Without a full re-format, the drawing items from the first item's first to the last
            // item's last cover the touched paragraphs.
            int a, b;
            GetItemFirstDrawItem(first, a);
            b = GetItemLastDrawItem(last);
            FormatParasOfDrawItems(a, b, false, 0);
        }
        // Comes after the formatting, because the item positions are turned into drawing items as
        // they now stand.
        if (selected) StoreSelectionBounds(s, so, e, eo);
        InvalidateControl();
        if (caretItem >= 0) {
            int drawItem, drawOffs;
            ItemToDrawItem(caretItem, caretOffs, drawItem, drawOffs);
            if (drawItem >= 0) {
                CaretDrawItem = drawItem;
                BuildCaretLine(drawOffs - 2);
            }
        }
    }
    UpdateCaret(true, false, true);
    Changed();
}
