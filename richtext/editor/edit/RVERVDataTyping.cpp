// Typing one character at the caret (extending the caret's text item, with
// keystrokes merged into one undo step, or starting a new item) and Enter:
// a new paragraph or a line break, with list items continued or left.
#include <memory>

#include "richtext/editor/edit/RVERVData.h"

namespace {

bool IsMarker(const TCustomRVItemInfo& Item) {
    return Item.StyleNo == rvsListMarker;
}

} // namespace

// ---------------------------------------------------------------- typing

void TRVEditRVData::TypeText(const AnsiString& Text, char Key) {
    (void)Key; // the live spell check is not built; it would take the key
    TRVStyle* style = GetRVStyle();
    const TRVCharPos* pos = CurrentCharPos();
    if (!style || PartialSelectedItem || !CanDeleteSelection() || !pos || Text.empty()) {
        BeepRefusal();
        return;
    }
    CaretDrawItem = pos->DrawItem;
    int drawItem = CaretDrawItem;
    int itemNo = DrawItems[drawItem]->ItemNo;
    int mode = 1;
    if (IsItemParaReadOnly(itemNo)) {
        BeepRefusal();
        return;
    }
    int offs = pos->DrawItemOffset - 1;
    bool newItem = false;
    bool raised = false;
    const TCustomRVItemInfo* item = &LiveItem(itemNo);
    if (item->StyleNo == CurrentTextStyle) {
        // the caret's own item
    } else {
        bool after = item->StyleNo < 0 ? pos->DrawItemOffset == 1
                                       : DrawItems[drawItem]->Offs + offs > ItemLength(itemNo);
        if (!after || drawItem == DrawItems.Count() - 1) {
            newItem = true;
        } else {
            ++drawItem;
            itemNo = DrawItems[drawItem]->ItemNo;
            item = &LiveItem(itemNo);
            mode = 2;
            offs = 1;
            if (item->GetContinuesParagraph() && item->StyleNo == CurrentTextStyle) {
                ++CaretPosIndex;
                raised = true;
            } else {
                newItem = true;
            }
        }
    }
    if (!newItem) {
        int resolved = GetItemStyle(itemNo);
        TRVProtectOptions protection = style->TextStyles().GetItem(resolved)->Protection;
        int p = DrawItems[drawItem]->Offs + offs + 1 - mode;
        if (protection & rvprConcateProtect) {
            newItem = true;
        } else if (protection & rvprModifyProtect) {
            if (ItemStartOffset(itemNo) >= p || ItemEndOffset(itemNo) <= p) {
                newItem = true;
            } else {
                if (raised) --CaretPosIndex;
                BeepRefusal();
                return;
            }
        }
        if (newItem && raised) --CaretPosIndex;
    }
    if (newItem) {
        if (!EditorCanChange()) return;
        BeginUndoGroup(rvutInsert, true);
        auto fresh = CreateTextItem(0, CurrentParaStyle, false, false, CurrentTextStyle);
        AnsiString text = Text, split;
        InsertItemAtCaret(std::move(fresh), text, true, false, true, split);
        RefreshControl();
        Changed();
        return;
    }
    int n = itemNo;
    int position = DrawItems[drawItem]->Offs + offs;
    int insPos = position + 1 - mode;
    AnsiString s = GetItemText(n);
    TCustomRVItemInfo& target = LiveItem(n);
    // The first character of an empty paragraph gives it the current
    // paragraph style; a change of style is recorded, so the keystroke is a
    // step of its own.
    bool restyle = s.empty() && target.ParaNo != CurrentParaStyle;
    AnsiString t = s;
    InsertCharsAt(Text, t, insPos, target.ItemOptions);
    ItemList->SetString(n, t);
    bool handled = false;
    try {
        handled = DoItemTextEditGrouped(s, n, rvutTyping);
    } catch (...) {
        ItemList->SetString(n, s);
        throw;
    }
    ItemList->SetString(n, s);
    if (handled || restyle) {
        if (!handled) BeginUndoGroup(rvutMiscTyping, true);
        if (restyle) {
            int first, last;
            ExpandToParas(n, n, first, last);
            bool full = false;
            UndoableSetParaNoRange(first, last, full, CurrentParaStyle);
        }
        UndoableInsertSubstring(n, insPos, Text);
        RecheckLiveSpellingFrom(n, 1, false);
    } else {
        UndoList->AddTyping(n, insPos, target.IsUnicode());
        SetItemText(n, t);
        char16_t unit = target.IsUnicode() && Text.size() >= 2
                            ? char16_t(uint8_t(Text[0]) | uint8_t(Text[1]) << 8)
                            : char16_t(uint8_t(Key));
        LiveSpellingTextInserted(n, insPos, unit);
    }
    if (CalculateMinParaWidth(n) > DocumentWidth || restyle) {
        Format();
        InvalidateControl();
    } else {
        FormatParasOfDrawItems(CharPositions.GetItem(0).DrawItem,
                               CharPositions.GetItem(CharPositions.Count() - 1).DrawItem, false, 0);
    }
    int caretDraw, caretOffs;
    ItemToDrawItem(n, insPos + ItemTextLength(Text, target.ItemOptions), caretDraw, caretOffs);
    CaretDrawItem = caretDraw;
    BuildCaretLine(caretOffs - 2);
    UpdateCaret(true, false, false);
    UpdateControl();
    Changed();
}

// ---------------------------------------------------------------- Enter

// One press of Enter, its steps in the order they run: the caret's item and
// line taken, then at a paragraph's edge an empty item inserted beside the
// caret's (or an empty list item leaving the list), inside a paragraph the
// paragraph broken before an item or the caret's text item cut in two; then
// the re-format and the caret on the new line.
class TRVEditRVData::TEnterPress {
public:
    TEnterPress(TRVEditRVData& Data, bool LineBreak, bool SkipListExit)
        : D(Data), LineBreak(LineBreak), SkipListExit(SkipListExit) {}

    bool Run() {
        if (!TakeCaret()) return false;
        if (D.IsParaOptionSet(P, rvpaoDoNotWantReturns) || (LineBreak && ReadOnly)) return Refuse();
        // No line of a paragraph begins at or after a break or a table.
        if (D.LiveItem(I).GetBoolValue(iqFullLine)) LineBreak = false;
        TakeLine();
        return WideStart || WideEnd ? AtParagraphEdge() : InsideParagraph();
    }

private:
    bool Refuse() {
        D.BeepRefusal();
        return false;
    }

    // False, without a refusal, when there is no caret or no style.
    bool TakeCaret() {
        Pos = D.CurrentCharPos();
        Style = D.GetRVStyle();
        if (!Pos || !Style) return false;
        D.CaretDrawItem = Pos->DrawItem;
        Draw = D.DrawItems[D.CaretDrawItem];
        I = Draw->ItemNo;
        P = D.LiveItem(I).ParaNo;
        ReadOnly = D.IsParaOptionSet(P, rvpaoReadOnly);
        return true;
    }

    // The caret's line and paragraph, taken before anything changes.
    void TakeLine() {
        LineFirst = D.CharPositions.GetItem(0).DrawItem;
        LineLast = D.CharPositions.GetItem(D.CharPositions.Count() - 1).DrawItem;
        AtLineEnd = D.CaretPosIndex == D.CharPositions.Count() - 1;
        int firstOfLine, lastOfLine;
        D.GetLineDrawItemRange(D.CaretDrawItem, firstOfLine, lastOfLine);
        LineStartsWithMarker = IsMarker(D.LiveItem(D.DrawItems[firstOfLine]->ItemNo));
        WideStart = D.IsCaretAtParaStart(false);
        WideEnd = D.IsCaretAtParaEnd(false);
        D.GetParaBoundsOfDrawItems(LineFirst, LineLast, RangeLast, RangeFirst);
    }

    // ---- at a paragraph's edge: a new empty item

    bool AtParagraphEdge() {
        if (ReadOnly) {
            bool realStart = D.IsCaretAtParaStart(true), realEnd = D.IsCaretAtParaEnd(true);
            if (!(realStart || realEnd)) return Refuse();
        }
        D.BeginUndoGroup(rvutMiscTyping, true);
        if (D.IsItemProtected(I, rvprParaStartProtect)) return Refuse();
        Item = &D.LiveItem(I);
        if (!LineBreak && !SkipListExit && Item->StyleNo >= 0 && D.GetItemText(I).empty() && I > 0 &&
            IsMarker(D.LiveItem(I - 1))) {
            // An empty list item leaves the list.
            D.PressBackspace(false, false, false);
            return D.PressEnter(false, true);
        }
        TakeNextStyles();
        MakeEmptyItem();
        InsertEmptyItem();
        D.FormatParasOfDrawItems(LineFirst, LineLast, false, Inserted);
        return PutCaret();
    }

    // At a paragraph's end the styles' successors become current.
    void TakeNextStyles() {
        if (AtLineEnd && D.GetItemStyle(I) == D.CurrentTextStyle) {
            int next = Style->TextStyles().GetItem(D.GetResolvedCurTextStyle())->NextStyleNo;
            if (next != -1) D.SetCurTextStyle(next);
        }
        if (!LineBreak && (I + 1 >= D.ItemCount() || !D.LiveItem(I + 1).GetLineBreakBefore())) {
            int nextPara = Style->ParaStyles().GetItem(P)->NextParaNo;
            if (ReadOnly || (AtLineEnd && nextPara != -1)) D.SetCurParaStyle(nextPara < 0 ? 0 : nextPara);
        }
    }

    void MakeEmptyItem() {
        int resolved = D.GetResolvedCurTextStyle();
        int styleNo =
            (Style->TextStyles().GetItem(resolved)->Protection & rvprModifyProtect) ? 0 : D.CurrentTextStyle;
        New = D.CreateTextItem(0, D.CurrentParaStyle, false, false, styleNo);
        if (LineBreak) {
            New->ParaNo = Item->ParaNo;
            if (D.CaretPosIndex > 0 || D.CharPositions.Count() == 1) {
                New->SetLineBreakBefore(true);
            } else {
                New->SetLineBreakBefore(Item->GetLineBreakBefore());
                bool full = false;
                D.UndoableSetLineBreakBefore(I, true, full);
            }
        }
        if (D.GetItemStyle(I) == New->StyleNo && Item->StyleNo >= 0) {
            New->Tag = DuplicateTag(Item->Tag);
            New->Hint = Item->Hint;
        }
    }

    // After the caret's item at the line's end, else before it; a list
    // item's marker is copied for the new paragraph.
    void InsertEmptyItem() {
        int insertAt;
        Inserted = 1;
        bool full = false;
        if (AtLineEnd) {
            insertAt = I + 1;
            if (!LineBreak && New->ParaNo == Item->ParaNo &&
                D.InsertListMarkerCopy(I, I + 1, /*Undoable=*/true, full)) {
                New->SetContinuesParagraph(true);
                MarkerCopy = I + 1;
                ++insertAt;
                ++Inserted;
            }
            CaretItem = insertAt;
        } else {
            insertAt = I;
            CaretItem = I;
            if (LineBreak && LineStartsWithMarker) {
                New->SetLineBreakBefore(false);
                New->SetContinuesParagraph(true);
                D.UndoableSetContinuesParagraph(I, false, full, -1);
                D.UndoableSetLineBreakBefore(I, true, full);
            } else if (!LineBreak) {
                if (LineStartsWithMarker) {
                    New->SetContinuesParagraph(true);
                    New->ParaNo = D.LiveItem(I - 1).ParaNo;
                }
                if (D.InsertListMarkerCopy(I, I, /*Undoable=*/true, full)) {
                    D.UndoableSetContinuesParagraph(I + 1, true, full, -1);
                    // The empty item goes before the copy.
                    MarkerCopy = I + 1;
                    ++CaretItem;
                    ++Inserted;
                }
            }
            ++CaretItem;
        }
        if (New->GetContinuesParagraph() && insertAt > 0) New->ParaNo = D.LiveItem(insertAt - 1).ParaNo;
        AnsiString empty;
        D.UndoableInsertItem(insertAt, empty, full, false, std::move(New));
        if (!AtLineEnd && D.LiveItem(CaretItem).Checkpoint) D.UndoableMoveCheckpoint(CaretItem, insertAt);
        D.RecheckLiveSpellingFrom(insertAt, 0, /*ClearMarks=*/true);
    }

    // ---- inside a paragraph: a break before an item, or a text item cut

    bool InsideParagraph() {
        if (ReadOnly) return Refuse();
        D.BeginUndoGroup(rvutMiscTyping, true);
        int oldWidth = D.CalculateMinParaWidth(I);
        bool noWrap = D.IsParaOptionSet(P, rvpaoNoWrap) || !D.GetWordWrap();
        bool text = D.LiveItem(I).StyleNo >= 0;
        int o = text ? Pos->DrawItemOffset + Draw->Offs - 1 : Pos->DrawItemOffset;
        bool done;
        if ((!text && Pos->DrawItemOffset == 0) || (text && o <= D.ItemStartOffset(I)))
            done = BreakBefore(I);
        else if (text && o <= D.ItemLength(I))
            done = CutTextItem(o);
        else
            done = BreakBefore(I + 1);
        if (!done) return Refuse();
        D.ReformatAfterEdit(/*FullReformat=*/(noWrap && oldWidth >= D.DocumentWidth) || FullReformat,
                            RangeFirst, RangeLast, /*ItemCountDelta=*/Inserted);
        return PutCaret();
    }

    void NoteFull() { FullReformat |= Full; }

    // Item ItemNo starts a paragraph (a list item with a copy of the
    // previous marker) or, for a line break, a line.
    bool BreakBefore(int ItemNo) {
        if (ItemNo >= D.ItemCount() || D.IsItemProtected(ItemNo, rvprParaStartProtect)) return false;
        if (LineBreak) {
            D.UndoableSetContinuesParagraph(ItemNo, false, Full, -1);
            NoteFull();
            D.UndoableSetLineBreakBefore(ItemNo, true, Full);
            NoteFull();
        } else if (D.InsertListMarkerCopy(ItemNo - 1, ItemNo, /*Undoable=*/true, Full)) {
            NoteFull();
            MarkerCopy = ItemNo;
            Inserted = 1;
        } else {
            D.UndoableSetContinuesParagraph(ItemNo, false, Full, -1);
            NoteFull();
        }
        CaretItem = ItemNo + Inserted;
        // The item starts a line of its own: its first word is checked again.
        D.RecheckLiveSpellingFrom(CaretItem, 0, /*ClearMarks=*/false);
        return true;
    }

    // The text after the caret goes to a new item of the same kind.
    bool CutTextItem(int Offset) {
        if (D.IsItemProtected(I, rvprParaStartProtect) || D.IsItemProtected(I, rvprModifyProtect))
            return false;
        AnsiString old = D.GetItemText(I);
        AnsiString tail = ItemTextCopy(old, Offset, D.ItemLength(I) - Offset + 1, D.LiveItem(I).ItemOptions);
        D.UndoableDeleteSubstring(I, Offset, -1);
        auto t = CreateTextItemFrom(D.LiveItem(I), &D);
        t->SetContinuesParagraph(false);
        D.DoItemTextEdit(old, I);
        int at = I + 1;
        if (LineBreak) {
            t->SetLineBreakBefore(true);
        } else if (D.InsertListMarkerCopy(I, I + 1, /*Undoable=*/true, Full)) {
            NoteFull();
            t->SetContinuesParagraph(true);
            MarkerCopy = I + 1;
            ++at;
            ++Inserted;
        }
        D.UndoableInsertItem(at, tail, Full, false, std::move(t));
        NoteFull();
        ++Inserted;
        D.DoItemTextEdit(old, at);
        // Both halves of the split word are words of their own now.
        D.RecheckLiveSpellingFrom(I, 0, true);
        D.RecheckLiveSpellingFrom(at, 0, true);
        CaretItem = at;
        return true;
    }

    // The caret on the new line; a new list item renumbers the items
    // after it, whose markers may change width.
    bool PutCaret() {
        D.PlaceCaret(CaretItem, D.ItemStartOffset(CaretItem), false);
        D.UpdateNumberingAfter(MarkerCopy, MarkerCopy);
        D.UpdateControl();
        return true;
    }

    TRVEditRVData& D;
    bool LineBreak, SkipListExit;
    const TRVCharPos* Pos = nullptr;
    TRVStyle* Style = nullptr;
    const TRVDrawLineInfo* Draw = nullptr;
    int I = 0, P = 0;
    bool ReadOnly = false;
    // the caret's line
    int LineFirst = 0, LineLast = 0, RangeFirst = 0, RangeLast = 0;
    bool AtLineEnd = false, LineStartsWithMarker = false, WideStart = false, WideEnd = false;
    // the caret's item at a paragraph's edge and the empty item for it
    TCustomRVItemInfo* Item = nullptr;
    std::unique_ptr<TCustomRVItemInfo> New;
    // what was inserted, where the caret goes, and whether a step asked
    // for a full re-format
    int Inserted = 0, CaretItem = 0;
    // The copy of a list marker that starts the new paragraph, or -1.
    int MarkerCopy = -1;
    bool Full = false, FullReformat = false;
};

bool TRVEditRVData::PressEnter(bool LineBreak, bool SkipListExit) {
    return TEnterPress(*this, LineBreak, SkipListExit).Run();
}
