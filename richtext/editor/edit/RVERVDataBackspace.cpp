// Backspace and Delete without a selection: a character or a word before
// the caret, an item, a list marker, a page break, or the boundary to the
// neighbouring paragraph; Delete steps over one caret position and then
// removes what it stepped over.
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/text/RVUni.h"

namespace {

// List markers are items of their own, told apart by StyleNo alone. Several branches below look at
// the item before a paragraph's first content to see whether a marker stands there.
bool IsMarker(const TCustomRVItemInfo& Item) {
    return Item.StyleNo == rvsListMarker;
}

} // namespace

// A StyleNo of zero or more means text; other items, list markers included, carry negative
// numbers. The first test therefore keeps a non-text item from counting as an empty line just
// because its text is empty.
bool TRVEditRVData::IsEmptyTextItem(int ItemNo) const {
    return LiveItem(ItemNo).StyleNo >= 0 && GetItemText(ItemNo).empty();
}

// ---------------------------------------------------------------- Backspace

bool TRVEditRVData::PressBackspace(bool ByWord, bool FromDelete, bool AtDrawItemEnd) {
    // Without a caret position or a style there is nothing to edit, and false tells the caller
    // that the document did not change. CaretDrawItem is set again from the position, since the
    // code below steps from it to neighbouring draw items.
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos || !GetRVStyle()) return false;
    CaretDrawItem = pos->DrawItem;
    const TRVDrawLineInfo& d = *DrawItems[CaretDrawItem];
    int i = d.ItemNo;
    bool text = LiveItem(i).StyleNo >= 0;
    int o = pos->DrawItemOffset;
    // Set by the call that comes back from the start of a wrapped line. If the next draw item
    // belongs to another item, the offset is moved to the real end of this text, past characters
    // the draw item may not cover. With Offs 1, Length 10 and an end offset of 12, o becomes 12,
    // so the index below is 11 and the uncovered character is the one removed.
    if (AtDrawItemEnd && CaretDrawItem + 1 < DrawItems.Count() && DrawItems[CaretDrawItem + 1]->ItemNo != i &&
        text)
        o = ItemEndOffset(i) - d.Offs + 1;
    if (IsItemParaReadOnly(i)) {
        BeepRefusal();
        return false;
    }
    // For text, turns an offset inside the draw item into one inside the whole item. A draw item
    // with Offs 11 and a caret offset of 3 gives 13, the position before character 13. Other items
    // have no such split, so their offset is used as it is.
    int itemOffset = text ? o + d.Offs - 1 : o;
    // The caret is at the left edge of its line and at the start of its item. The very first item
    // has nothing before it to delete, so only its page break can go.
    if (CaretPosIndex == 0 && (!text || itemOffset <= 1)) {
        if (i == 0) {
            if (!LiveItem(0).GetPageBreakBefore() || !EditorCanChange()) return false;
            BeginUndoGroup(rvutRemovePageBreak, true);
            UndoableSetPageBreakBefore(0, false);
            InvalidateControl();
            Changed();
            return true;
        }
        bool fullLine = LiveItem(i).GetBoolValue(iqFullLine);
        // An item that fills the line cannot share it with text, so the caret only moves left and
        // nothing is deleted. An empty text item after such an item is let through, because
        // removing that empty line joins nothing.
        if (fullLine || (LiveItem(i - 1).GetBoolValue(iqFullLine) && !IsEmptyTextItem(i))) {
            MoveCaretLeft(false, false);
            return false;
        }
    }
    int rangeFirst, rangeLast;
    GetParaBoundsOfDrawItems(CharPositions.GetItem(0).DrawItem,
                             CharPositions.GetItem(CharPositions.Count() - 1).DrawItem, rangeLast,
                             rangeFirst);
    // A marker before the item is excluded because the caret is then at the start of the list
    // paragraph's content, and BackspaceAtParaStart has to handle it by removing the marker.
    if (CaretPosIndex == 0 && LiveItem(i).GetContinuesParagraph() && itemOffset <= ItemStartOffset(i) &&
        !IsMarker(LiveItem(i - 1))) {
        // A wrapped line: the end of the line above.
        --CaretDrawItem;
        BuildCaretLine(0);
        CaretPosIndex = CharPositions.Count() - 1;
        // The caret now stands at the end of the line above, so the same key press is run again
        // from there, and AtDrawItemEnd makes it start from the true end of the text.
        // CaretAfterEdit follows even when nothing was deleted, because the caret line has already
        // been switched.
        bool changed = PressBackspace(ByWord, FromDelete, true);
        CaretAfterEdit();
        return changed;
    }
    BeginUndoGroup(rvutDelete, true);
    if (CaretPosIndex == 0 && IsCaretAtParaStart(false))
        return BackspaceAtParaStart(i, rangeFirst, rangeLast);
    if (text) {
        // Index of the character before the caret, counted from 1 within the item. With Offs 11
        // and a caret offset of 3 it is 12, one less than the caret's own offset of 13.
        int index = o + d.Offs - 2;
        const AnsiString& s = GetItemText(i);
        TRVItemOptions options = LiveItem(i).ItemOptions;
        int count = 1;
        if (ByWord) {
            int a = index;
            // Walks left until a word begins at a. In "one two" with the caret at the end, a goes
            // 7, 6, 5 and stops at the space before it, so count is 3. Trailing spaces go together
            // with the word: "one two " gives 4. A delimiter other than a space that follows a
            // word stops the walk at once and goes alone.
            while (a >= 2) {
                bool prevDelim = IsDelimiter(s, a - 1, options);
                bool delim = IsDelimiter(s, a, options);
                if ((prevDelim && !delim) || (!prevDelim && delim && !IsSpaceCharAt(s, a, options))) break;
                --a;
                ++count;
            }
        } else if (FromDelete) {
            // Delete has stepped over one caret position, which may span more than one character
            // of the string, and all of it must go. If index is 6 and the previous position starts
            // at 5, count is 2.
            count = index - (PrevCharOffset(s, i, index + 1)) + 1;
        }
        // The upper bound is held at 1 or more because std::clamp requires it not to be below the
        // lower one.
        count = std::clamp(count, 1, std::max(index, 1));
        // Removing every character would leave an empty item among its neighbours, so that case
        // goes on to the item removal below. Deleting the letter of a one-letter item takes that
        // path.
        if (count != ItemLength(i)) return BackspaceCharacters(i, index, count, rangeFirst, rangeLast);
    } else if (o != 1) {
        return false;
    }
    const TCustomRVItemInfo& item = LiveItem(i);
    // Finds out whether the item is all that its line holds, a marker not counting as content. If
    // so, an empty text item must take its place, or the line itself would vanish with the item.
    bool aloneStart = !item.GetContinuesParagraph() || (i > 0 && IsMarker(LiveItem(i - 1)));
    bool aloneEnd = i + 1 >= ItemCount() || !LiveItem(i + 1).GetContinuesParagraph();
    if (aloneStart && aloneEnd) return ReplaceByEmptyItem(i, rangeFirst, rangeLast);
    return RemoveItem(i, rangeFirst, rangeLast);
}

bool TRVEditRVData::BackspaceCharacters(int ItemNo, int Index, int Count, int RangeFirst, int RangeLast) {
    // The state is raised only around the EditorCanChange call and lowered before the answer is
    // tested, so a refusal does not leave it set.
    EditStates |= rvesBackspaceAsksChange;
    bool allowed = EditorCanChange();
    EditStates &= ~TRVEditStates(rvesBackspaceAsksChange);
    if (!allowed) return false;
    if (IsItemProtected(ItemNo, rvprModifyProtect)) {
        BeepRefusal();
        return false;
    }
    // Measured before the text shrinks. If this paragraph was at least as wide as the document, it
    // may be what set the width, and formatting its range alone would not be enough.
    int oldWidth = CalculateMinParaWidth(ItemNo);
    // The range ends at Index: with Index 7 and Count 3 it covers characters 5 to 7, and the caret
    // later lands at 5, where the gap closed.
    int first = Index - Count + 1;
    // A copy of the text before the change, because DoItemTextEdit is called after the deletion
    // and is given the old text.
    AnsiString old = GetItemText(ItemNo);
    UndoableDeleteSubstring(ItemNo, first, Count);
    DoItemTextEdit(old, ItemNo);
    LiveSpellingTextDeleted(ItemNo, first, Count);
    ReformatAfterEdit(/*FullReformat=*/oldWidth >= DocumentWidth, RangeFirst, RangeLast,
                      /*ItemCountDelta=*/0);
    PlaceCaret(ItemNo, first, false, true);
    UpdateControl();
    return true;
}

bool TRVEditRVData::ReplaceByEmptyItem(int ItemNo, int RangeFirst, int RangeLast) {
    if (!EditorCanChange()) return false;
    if (IsItemParaReadOnly(ItemNo) || IsItemProtected(ItemNo, rvprDeleteProtect)) {
        BeepRefusal();
        return false;
    }
    // This refers to the live item, so all that is needed from it is read before
    // UndoableDeleteItem below. Keep new uses of it above that call.
    const TCustomRVItemInfo& item = LiveItem(ItemNo);
    bool continues = item.GetContinuesParagraph();
    // A line of a paragraph keeps the paragraph's style.
    int paraNo = item.StartsParagraph() ? CurrentParaStyle : item.ParaNo;
    auto empty = CreateTextItem(0, paraNo, item.GetLineBreakBefore(), continues, CurrentTextStyle);
    if (item.Checkpoint) empty->Checkpoint = item.Checkpoint->CreateCopy();
    // The tag is carried over only from a text item whose style equals the current text style.
    // When the style changes or the item was not text, the empty item starts without it.
    if (GetItemStyle(ItemNo) == CurrentTextStyle && item.StyleNo >= 0) empty->Tag = DuplicateTag(item.Tag);
    empty->SetPageBreakBefore(item.GetPageBreakBefore());
    bool wasText = item.StyleNo >= 0;
    AnsiString old = GetItemText(ItemNo);
    int oldWidth = MeasureParaMinWidth(ItemNo);
    // Collected while the item is still in place, and used after formatting only if
    // ReformatAfterEdit did not report a whole reformat.
    TRVNumbering numbering = CollectNumbering(ItemNo, ItemNo, /*ForDeletion=*/true);
    bool full = false, flags = false;
    UndoableDeleteItem(ItemNo, full);
    // The same variable is handed to each undoable call, so its answer is gathered in flags after
    // each one. A full reformat asked for by the deletion is then not lost when the insertion
    // reports its own need.
    flags |= full;
    AnsiString text;
    UndoableInsertItem(ItemNo, text, full, false, std::move(empty));
    flags |= full;
    if (wasText) DoItemTextEdit(old, ItemNo);
    RecheckLiveSpellingFrom(ItemNo, 0, /*ClearMarks=*/true);
    bool whole = ReformatAfterEdit(/*FullReformat=*/flags || oldWidth >= DocumentWidth, RangeFirst, RangeLast,
                                   /*ItemCountDelta=*/0);
    PlaceCaret(ItemNo, 1, false, true);
    if (!whole) RenumberAfterDeletion(numbering, ItemNo);
    UpdateControl();
    return true;
}

bool TRVEditRVData::RemoveItem(int ItemNo, int RangeFirst, int RangeLast) {
    if (!EditorCanChange()) return false;
    // MovePersistentCheckpoint comes last on purpose: the short-circuit means it is reached only
    // once the protection tests have passed.
    if (IsItemParaReadOnly(ItemNo) || IsItemProtected(ItemNo, rvprDeleteProtect) ||
        !MovePersistentCheckpoint(ItemNo, false)) {
        BeepRefusal();
        return false;
    }
    int r = ItemNo;
    // By default the caret goes to the end of the item before, whose index and end offset hold
    // even if the following item is later joined to it. For the first item there is none, and -1
    // postpones the choice until after the deletion.
    int caretItem = r > 0 ? r - 1 : 0;
    int caretOffs = r > 0 ? ItemEndOffset(r - 1) : -1;
    const TCustomRVItemInfo& item = LiveItem(r);
    bool continued = item.GetContinuesParagraph();
    bool lineBreak = item.GetLineBreakBefore();
    bool pageBreak = item.GetPageBreakBefore();
    int oldWidth = MeasureParaMinWidth(r);
    TRVNumbering numbering = CollectNumbering(r, r, /*ForDeletion=*/true);
    bool full = false, flags = false;
    int delta = -1;
    UndoableDeleteItem(r, full);
    flags |= full;
    // The words on both sides of the removed item may be one now.
    int recheck = std::min(r, ItemCount() - 1), recheckFrom = 0;
    // After the deletion r names the item that followed. If the removed item stood in
    // mid-paragraph, its two neighbours now touch and may become one item; the total change is
    // then -2 instead of -1.
    if (r < ItemCount() && LiveItem(r).GetContinuesParagraph()) {
        if (continued && r > 0) {
            if (CanMergeItems(r - 1, &LiveItem(r - 1), false, &LiveItem(r))) {
                recheck = r - 1;
                // Taken before the join, while the left item still has its own length: this is
                // where the right-hand text will begin.
                recheckFrom = ItemLength(r - 1) + 1;
                UndoableJoinItems(r - 1);
                --delta;
            }
        } else {
            // The removed item opened the paragraph or line, so the next one must open it instead
            // and inherits its line break and page break. Without this it would run on from the
            // line above. The caret goes to its start. Removing a marker also ends up here.
            UndoableSetContinuesParagraph(r, false, full, -1);
            flags |= full;
            UndoableSetLineBreakBefore(r, lineBreak, full);
            flags |= full;
            UndoableSetPageBreakBefore(r, pageBreak);
            caretItem = r;
            caretOffs = ItemStartOffset(r);
        }
    }
    if (caretOffs < 0) caretOffs = ItemStartOffset(std::min(caretItem, ItemCount() - 1));
    RecheckLiveSpellingFrom(recheck, recheckFrom, /*ClearMarks=*/true);
    bool whole = ReformatAfterEdit(/*FullReformat=*/flags || oldWidth >= DocumentWidth, RangeFirst, RangeLast,
                                   /*ItemCountDelta=*/delta);
    PlaceCaret(caretItem, caretOffs, false, true);
    if (!whole) RenumberAfterDeletion(numbering, caretItem);
    UpdateControl();
    return true;
}

bool TRVEditRVData::BackspaceAtParaStart(int ItemNo, int RangeFirst, int RangeLast) {
    int i = ItemNo;
    // A page break is taken away before anything is joined, and it uses up the key press. Joining
    // the paragraphs takes another one.
    if (LiveItem(i).GetPageBreakBefore()) {
        if (!EditorCanChange()) return false;
        UndoableSetPageBreakBefore(i, false);
        InvalidateControl();
        Changed();
        return true;
    }
    // Backspace right behind a marker removes the marker and keeps the text: RemoveItem makes this
    // item the start of the paragraph in the marker's place.
    if (i > 0 && IsMarker(LiveItem(i - 1))) return RemoveItem(i - 1, RangeFirst, RangeLast);
    if (i == 0) return false;
    auto refused = [&](int Joined) {
        // A join changes both paragraphs, so read-only on either side refuses it, as does
        // protection of the paragraph start that would disappear.
        return IsItemParaReadOnly(i) || IsItemParaReadOnly(i - 1) ||
               IsItemProtected(Joined, rvprParaStartProtect) || ParaHasPersistentCheckpoint(Joined);
    };
    bool full = false, flags = false;
    if (IsEmptyTextItem(i)) {
        if (!EditorCanChange()) return false;
        if (IsItemProtected(i, rvprDeleteProtect) || IsItemParaReadOnly(i) || HasPersistentCheckpoint(i)) {
            BeepRefusal();
            return false;
        }
        UndoableDeleteItem(i, full);
        flags |= full;
        // Item i - 1 exists because i == 0 has already returned. From here on, index i means the
        // item that followed the deleted one, if there is one.
        RecheckLiveSpellingFrom(i - 1, 0, /*ClearMarks=*/false);
        if (i < ItemCount() && !IsParaStart(i)) {
            // Only the empty first line goes: the next line starts the
            // paragraph in its place.
            UndoableSetContinuesParagraph(i, false, full, -1);
            flags |= full;
            UndoableSetLineBreakBefore(i, false, full);
            flags |= full;
            ReformatAfterEdit(/*FullReformat=*/flags, RangeFirst, RangeLast, /*ItemCountDelta=*/-1);
            PlaceCaret(i, ItemStartOffset(i), false, true);
            UpdateControl();
            return true;
        }
        ReformatAfterEdit(/*FullReformat=*/flags, RangeFirst, RangeLast, /*ItemCountDelta=*/-1);
        PlaceCaret(i - 1, ItemEndOffset(i - 1), false, true);
        ApplyParaNoToCaretParagraph(CurrentParaStyle);
        UpdateControl();
        return true;
    }
    if (!IsEmptyTextItem(i - 1)) {
        if (!EditorCanChange()) return false;
        if (refused(i)) {
            BeepRefusal();
            return false;
        }
        // Read before the join and applied to the caret's paragraph after it, so that the result
        // has the upper paragraph's style.
        int paraNo = LiveItem(i - 1).ParaNo;
        if (CanMergeItems(i - 1, &LiveItem(i - 1), true, &LiveItem(i))) {
            // The seam is remembered before the join. With "abc" above and "def" below, length is
            // 3 and the caret goes to offset 4, before the "d".
            int length = ItemLength(i - 1);
            AnsiString old = GetItemText(i - 1);
            // The paragraphs join first, so that the joined one takes the
            // first one's style (a protected style too), then the items.
            UndoableSetContinuesParagraph(i, true, full, -1);
            UndoableJoinItems(i - 1);
            DoItemTextEdit(old, i - 1);
            RecheckLiveSpellingFrom(i - 1, length + 1, /*ClearMarks=*/true);
            FormatDrawItemRange(RangeFirst, RangeLast, false, false, -1);
            PlaceCaret(i - 1, length + 1, false, true);
        } else {
            // The two items cannot become one, for instance a text and an item that is not text.
            // The lower one only stops starting a paragraph, so no item disappears and the caret
            // stays before it.
            UndoableSetContinuesParagraph(i, true, full, -1);
            ReformatAfterEdit(/*FullReformat=*/full, RangeFirst, RangeLast, /*ItemCountDelta=*/0);
            PlaceCaret(i, ItemStartOffset(i), false, true);
        }
        ApplyParaNoToCaretParagraph(paraNo);
        UpdateControl();
        return true;
    }
    // The empty paragraph before goes.
    if (!EditorCanChange()) return false;
    // If the empty item stands beside a marker, the paragraph below will move up behind that
    // marker and stop being a paragraph of its own, so a persistent checkpoint there refuses the
    // edit too.
    if (IsItemProtected(i - 1, rvprDeleteProtect) || IsItemParaReadOnly(i) || IsItemParaReadOnly(i - 1) ||
        ParaHasPersistentCheckpoint(i - 1) ||
        (i >= 2 && IsMarker(LiveItem(i - 2)) && ParaHasPersistentCheckpoint(i))) {
        BeepRefusal();
        return false;
    }
    const TCustomRVItemInfo& empty = LiveItem(i - 1);
    // The empty item opens a paragraph, so its successor has to take over that role together with
    // any page break. This must be done before the deletion, while empty still refers to a live
    // item and i is still the right index.
    if (!empty.GetLineBreakBefore() && !empty.GetContinuesParagraph()) {
        UndoableSetLineBreakBefore(i, false, full);
        flags |= full;
        if (empty.GetPageBreakBefore()) UndoableSetPageBreakBefore(i, true);
    }
    // The marker stays, and the lower paragraph becomes its content instead of starting anew.
    if (i >= 2 && IsMarker(LiveItem(i - 2))) {
        UndoableSetContinuesParagraph(i, true, full, -1);
        flags |= full;
    }
    UndoableDeleteItem(i - 1, full);
    flags |= full;
    ReformatAfterEdit(/*FullReformat=*/flags, RangeFirst, RangeLast, /*ItemCountDelta=*/-1);
    // The item the caret was in has moved down by one index with the deletion, so this is still
    // the start of the same text.
    PlaceCaret(i - 1, ItemStartOffset(i - 1), false, true);
    UpdateControl();
    return true;
}

// ---------------------------------------------------------------- Delete

bool TRVEditRVData::PressDelete(bool ByWord, bool Repeated) {
    const TRVCharPos* pos = CurrentCharPos();
    if (!pos || !GetRVStyle()) return false;
    CaretDrawItem = pos->DrawItem;
    const TRVDrawLineInfo& d = *DrawItems[CaretDrawItem];
    int i = d.ItemNo;
    if (IsItemParaReadOnly(i)) {
        BeepRefusal();
        return false;
    }
    bool text = LiveItem(i).StyleNo >= 0;
    bool atLineEnd = CaretPosIndex == CharPositions.Count() - 1;
    // For text, true once the caret is past the last character: in an item of length 5 that is
    // offset 6. For any other item it is true except at offset 0, which the next line handles.
    bool afterItem = !text || pos->DrawItemOffset + d.Offs - 1 > ItemLength(i);
    if (!text && pos->DrawItemOffset == 0) afterItem = false;
    if (atLineEnd && afterItem) {
        bool nextFullLine = i + 1 < ItemCount() && LiveItem(i + 1).GetBoolValue(iqFullLine);
        // Nothing is pulled into the line of a full-line item, so the caret just moves right. An
        // empty line before one may still be deleted.
        if (LiveItem(i).GetBoolValue(iqFullLine) || (nextFullLine && !IsEmptyTextItem(i))) {
            MoveCaretRight(false, false);
            return false;
        }
        // At the document's end only an empty last paragraph goes.
        if (i == ItemCount() - 1) return IsEmptyTextItem(i) && PressBackspace(false, false, false);
    }
    int rangeFirst, rangeLast;
    GetParaBoundsOfDrawItems(CharPositions.GetItem(0).DrawItem,
                             CharPositions.GetItem(CharPositions.Count() - 1).DrawItem, rangeLast,
                             rangeFirst);
    // Reading item i + 1 is valid here: with the caret at the end of both line and item, the last
    // item of the document has already returned above.
    if (atLineEnd && afterItem && LiveItem(i + 1).GetContinuesParagraph()) {
        // The paragraph wraps: the start of the next line.
        ++CaretDrawItem;
        BuildCaretLine(0);
        CaretPosIndex = 0;
        // Repeated tells the inner call that the caret reached this line by wrapping, which
        // matters when it decides whether to step over a position.
        bool changed = PressDelete(ByWord, true);
        CaretAfterEdit();
        return changed;
    }
    BeginUndoGroup(rvutDelete, true);
    if (atLineEnd && afterItem) return DeleteAtParaEnd(i, rangeFirst, rangeLast);
    if (atLineEnd) {
        // Inside a text item that wraps here.
        ++CaretDrawItem;
        BuildCaretLine(0);
        CaretPosIndex = 0;
        const TRVDrawLineInfo& next = *DrawItems[CaretDrawItem];
        // If the next part starts right where this one ended, no character lies between them and
        // Delete goes on from there. Otherwise the wrap left out a character, and moving to the
        // next line has already stepped over it. With Offs 1 and Length 10, a next Offs of 12
        // means character 11 was left out, and Backspace from the new line removes it.
        bool changed = next.ItemNo == i && next.Offs <= d.Offs + d.Length
                           ? PressDelete(false, true)
                           : PressBackspace(false, true, false);
        CaretAfterEdit();
        return changed;
    }
    // Normally steps over one position, so that Backspace removes what was passed. The exception
    // is a call repeated after a wrap, where this text's first draw item starts beyond the text's
    // beginning. With Offs 2 the first character was left out, so Backspace from position 0
    // already removes it.
    if (!Repeated || (CaretDrawItem > 0 && DrawItems[CaretDrawItem - 1]->ItemNo == i) ||
        d.Offs <= ItemStartOffset(i) || !text)
        ++CaretPosIndex;
    bool changed = PressBackspace(false, true, false);
    CaretAfterEdit();
    return changed;
}

bool TRVEditRVData::DeleteAtParaEnd(int ItemNo, int RangeFirst, int RangeLast) {
    int i = ItemNo, j = i + 1;
    // An empty paragraph on either side is simply removed, so the other one keeps its own style
    // and nothing has to be joined. The caret's own empty paragraph is tried first.
    if (IsEmptyTextItem(i)) return RemoveEmptyItemAtParaEnd(i, true, RangeFirst, RangeLast);
    if (IsEmptyTextItem(j)) return RemoveEmptyItemAtParaEnd(j, false, RangeFirst, RangeLast);
    if (!EditorCanChange()) return false;
    bool jMarker = IsMarker(LiveItem(j));
    if (IsItemParaReadOnly(i) || IsItemParaReadOnly(j) || IsItemProtected(j, rvprParaStartProtect) ||
        ParaHasPersistentCheckpoint(j) || (jMarker && IsItemProtected(j, rvprDeleteProtect))) {
        BeepRefusal();
        return false;
    }
    int paraNo = LiveItem(i).ParaNo;
    // The caret ends where it began, so its offset is taken before the item grows by a join.
    int end = ItemEndOffset(i);
    bool full = false, flags = false, whole = false;
    TRVNumbering numbering;
    if (!jMarker && CanMergeItems(i, &LiveItem(i), true, &LiveItem(j))) {
        int oldWidth = CalculateMinParaWidth(i);
        AnsiString old = GetItemText(i);
        UndoableSetContinuesParagraph(j, true, full, -1);
        UndoableJoinItems(i);
        DoItemTextEdit(old, i);
        RecheckLiveSpellingFrom(i, end, /*ClearMarks=*/true);
        ReformatAfterEdit(/*FullReformat=*/oldWidth >= DocumentWidth, RangeFirst, RangeLast,
                          /*ItemCountDelta=*/-1);
    } else {
        int delta = 0;
        // The marker of the lower paragraph has no place in the middle of the joined one. Once it
        // is deleted, j names the item that stood behind it.
        if (jMarker) {
            numbering = CollectNumbering(j, j, /*ForDeletion=*/true);
            UndoableDeleteItem(j, full);
            flags |= full;
            --delta;
        }
        // A full-line item is not drawn into the upper paragraph; the caret then only returns to
        // its place.
        if (j < ItemCount() && !LiveItem(j).GetBoolValue(iqFullLine)) {
            UndoableSetContinuesParagraph(j, true, full, -1);
            flags |= full;
            // The third argument is false because the items already lie in one paragraph here; the
            // test further up passes true, as it is made before the paragraphs are joined. With
            // marker and join together, delta reaches -2.
            if (jMarker && CanMergeItems(i, &LiveItem(i), false, &LiveItem(j))) {
                UndoableJoinItems(i);
                RecheckLiveSpellingFrom(i, end, /*ClearMarks=*/true);
                --delta;
            } else if (jMarker) {
                RecheckLiveSpellingFrom(j, 0, /*ClearMarks=*/false);
            }
        }
        whole = ReformatAfterEdit(/*FullReformat=*/flags, RangeFirst, RangeLast, /*ItemCountDelta=*/delta);
    }
    PlaceCaret(i, end, false, true);
    ApplyParaNoToCaretParagraph(paraNo);
    if (!whole) RenumberAfterDeletion(numbering, i);
    UpdateControl();
    return true;
}

bool TRVEditRVData::RemoveEmptyItemAtParaEnd(int ItemNo, bool Current, int RangeFirst, int RangeLast) {
    if (!EditorCanChange()) return false;
    int x = ItemNo;
    bool markerBefore = x > 0 && IsMarker(LiveItem(x - 1));
    // When a marker stands before the empty item it may be deleted as well, so its delete
    // protection counts here too.
    if (IsItemProtected(x, rvprDeleteProtect) || IsItemParaReadOnly(x) || ParaHasPersistentCheckpoint(x) ||
        (markerBefore && IsItemProtected(x - 1, rvprDeleteProtect))) {
        BeepRefusal();
        return false;
    }
    const TCustomRVItemInfo& item = LiveItem(x);
    bool full = false, flags = false;
    if (Current && markerBefore && x + 1 < ItemCount() && LiveItem(x + 1).GetLineBreakBefore()) {
        // Only the first line of the list item is empty: the next line
        // moves up beside the marker, which stays.
        UndoableDeleteItem(x, full);
        flags |= full;
        // Index x now means the next line. Changing its line break into a continuation puts it
        // directly behind the marker.
        UndoableSetContinuesParagraph(x, true, full, -1);
        flags |= full;
        ReformatAfterEdit(/*FullReformat=*/flags, RangeFirst, RangeLast, /*ItemCountDelta=*/-1);
        PlaceCaret(x, ItemStartOffset(x), false, true);
        UpdateControl();
        return true;
    }
    // The empty item opened a paragraph, so the next item takes over the start and the page break
    // before the deletion makes item invalid.
    if (Current && x + 1 < ItemCount() && !item.GetLineBreakBefore() && !item.GetContinuesParagraph()) {
        UndoableSetLineBreakBefore(x + 1, false, full);
        flags |= full;
        if (item.GetPageBreakBefore()) UndoableSetPageBreakBefore(x + 1, true);
    }
    int delta = -1;
    TRVNumbering numbering;
    // Must come before both deletions, since the marker is one of the items that go.
    if (markerBefore) numbering = CollectNumbering(x - 1, x - 1, /*ForDeletion=*/true);
    UndoableDeleteItem(x, full);
    flags |= full;
    if (markerBefore) {
        // The higher index was deleted first, so x - 1 still names the marker. With the marker at
        // 3, the empty item at 4 and the next at 5, x ends as 3, which is where the old item 5 now
        // stands.
        UndoableDeleteItem(x - 1, full);
        flags |= full;
        --x;
        --delta;
    }
    if (ItemCount() == 0) {
        // Nothing may be left without an item: an empty paragraph stays.
        InsertEmptyTextItem(0, 0, false, false, CurrentTextStyle, CurrentParaStyle);
        ++delta;
    }
    if (x < ItemCount()) RecheckLiveSpellingFrom(x, 0, /*ClearMarks=*/false);
    bool whole = ReformatAfterEdit(/*FullReformat=*/flags, RangeFirst, RangeLast, /*ItemCountDelta=*/delta);
    // If the caret's own paragraph went, the caret goes to the start of what moved into its place.
    // If the next one went, or nothing follows, it goes to the end of the item before.
    if (Current && x < ItemCount()) {
        PlaceCaret(x, ItemStartOffset(x), false, true);
    } else {
        int before = std::max(x - 1, 0);
        PlaceCaret(before, ItemEndOffset(before), false, true);
        ApplyParaNoToCaretParagraph(CurrentParaStyle);
    }
    if (!whole) RenumberAfterDeletion(numbering, GetCaretItemNo());
    UpdateControl();
    return true;
}
