// Deleting the selection of the editing document as one undoable step: the
// cut of the end items, the removal of the items between them, the join of
// the two paragraphs, an empty item kept where a paragraph would vanish,
// persistent checkpoints rescued; and the re-format that ends every edit.
#include "platform/rtl/FaultList.h"
#include "richtext/editor/edit/RVERVData.h"

namespace {

bool IsMarker(const TCustomRVItemInfo& Item) {
    return Item.StyleNo == rvsListMarker;
}

} // namespace

// One deletion of the selection, its steps in the order they run: the
// bounds moved off edges, persistent checkpoints rescued, the end item cut,
// the items between removed, the start item cut, the seam joined, and the
// re-format with the caret.
class TRVEditRVData::TDeletion {
public:
    explicit TDeletion(TRVEditRVData& Data) : D(Data) {}

    void Run() {
        D.GetSelectionBounds(StartNo, StartOffs, EndNo, EndOffs, true);
        if (StartNo == EndNo && StartOffs == EndOffs) {
            // An empty selection: nothing goes.
            D.Deselect(false);
            D.PlaceCaret(StartNo, StartOffs, true);
            return;
        }
        OpenGroup();
        MoveBoundsOffEdges();
        Numbering = D.CollectNumbering(StartNo, EndNo, /*ForDeletion=*/true);
        RescueCheckpoints();
        if (StartNo == EndNo) {
            KeepEmpty = StartNo + 1 >= D.ItemCount() || !D.LiveItem(StartNo + 1).GetContinuesParagraph();
            CutStartItem(StartOffs, EndOffs);
        } else {
            // The end item first: earlier indexes stay valid.
            CutEndItem();
            RemoveItemsBetween();
            CutStartItem(StartOffs, D.ItemEndOffset(StartNo));
        }
        JoinAtCaret();
        Finish();
    }

private:
    // What the start item was, for an empty item or the next item taking
    // its place.
    struct TRemovedItem {
        bool LineBreak, Continues, PageBreak, WasText;
        int ParaNo;
        AnsiString Text;
        std::unique_ptr<TRVCPInfo> Checkpoint;
    };

    void OpenGroup() {
        D.BeginUndoGroup(rvutDelete, true);
        int firstDraw, firstOffs, lastDraw, lastOffs;
        D.GetSelectionDrawBounds(/*StartDrawItem=*/firstDraw, /*StartOffs=*/firstOffs,
                                 /*EndDrawItem=*/lastDraw, /*EndOffs=*/lastOffs, /*Normalize=*/true);
        D.GetParaBoundsOfDrawItems(firstDraw, lastDraw, LastDrawItem, FirstDrawItem);
        int s, so, e, eo;
        D.GetSelectionBounds(s, so, e, eo, false);
        if (D.GetItemStyle(e) == D.CurrentTextStyle && D.LiveItem(e).StyleNo >= 0)
            TagToKeep = DuplicateTag(D.LiveItem(e).Tag);
        D.Deselect(false);
    }

    void MoveBoundsOffEdges() {
        if (StartNo > 0 && D.LiveItem(StartNo).GetContinuesParagraph() &&
            StartOffs <= D.ItemStartOffset(StartNo)) {
            --StartNo;
            StartOffs = D.ItemEndOffset(StartNo);
        }
        if (StartNo < EndNo && D.LiveItem(StartNo).GetBoolValue(iqFullLine) &&
            StartOffs >= D.ItemEndOffset(StartNo)) {
            // Nothing of a break or table is selected from its end: the
            // deletion starts at the paragraph after it, which stays one.
            ++StartNo;
            StartOffs = D.ItemStartOffset(StartNo);
        }
        D.SkipMarkerAtBound(StartNo, StartOffs, true);
        D.SkipMarkerAtBound(EndNo, EndOffs, true);
        if (EndNo < StartNo) EndNo = StartNo;
    }

    // Persistent checkpoints of the first paragraph go where they survive.
    void RescueCheckpoints() {
        int source = -1;
        bool paraStartMet = false;
        if (D.HasPersistentCheckpoint(StartNo) && StartOffs < D.ItemEndOffset(StartNo)) {
            source = StartNo;
        } else {
            for (int i = StartNo + 1; i < EndNo; ++i) {
                if (D.IsParaStart(i)) {
                    paraStartMet = true;
                    break;
                }
                if (D.HasPersistentCheckpoint(i)) {
                    source = i;
                    break;
                }
            }
        }
        if (source < 0 && !paraStartMet && StartNo < EndNo && !D.IsParaStart(EndNo) &&
            EndOffs >= D.ItemEndOffset(EndNo) && D.HasPersistentCheckpoint(EndNo))
            source = EndNo;
        if (source < 0) return;
        int target = (StartOffs > D.ItemStartOffset(StartNo) || StartNo == 0 || D.IsParaStart(StartNo))
                         ? StartNo
                         : StartNo - 1;
        if (source > target && !D.LiveItem(target).Checkpoint) D.UndoableMoveCheckpoint(source, target);
    }

    // The selected head of the end item goes; its kept tail joins the start
    // item's paragraph later.
    void CutEndItem() {
        WidestWidth = D.MeasureParaMinWidth(EndNo);
        if (EndOffs < D.ItemEndOffset(EndNo)) {
            if (D.LiveItem(EndNo).StyleNo >= 0 && EndOffs > 1) {
                AnsiString old = D.GetItemText(EndNo);
                D.UndoableDeleteSubstring(EndNo, 1, EndOffs - 1);
                D.DoItemTextEdit(old, EndNo);
            }
            EndTailKept = true;
            KeepEmpty = false;
        } else {
            KeepEmpty = EndNo + 1 >= D.ItemCount() || !D.LiveItem(EndNo + 1).GetContinuesParagraph();
            bool full = false;
            D.UndoableDeleteItem(EndNo, full);
            FullReformat |= full;
            ++RemovedCount;
        }
    }

    void RemoveItemsBetween() {
        if (EndNo - StartNo <= 1) return;
        WidestWidth = std::max(WidestWidth, D.CalculateMinRangeWidth(StartNo + 1, EndNo - 1));
        RemovedCount += EndNo - StartNo - 1;
        bool full = false;
        D.UndoableDeleteItems(StartNo + 1, EndNo - 1, full);
        FullReformat |= full;
    }

    // Characters From..To - 1 of the start item go: the whole item, or a
    // part of its text.
    void CutStartItem(int From, int To) {
        VERIFY(StartNo < D.ItemCount());
        WidestWidth = std::max(WidestWidth, D.MeasureParaMinWidth(StartNo));
        if (From <= D.ItemStartOffset(StartNo) && To >= D.ItemEndOffset(StartNo)) {
            RemoveStartItem();
            return;
        }
        if (D.LiveItem(StartNo).StyleNo >= 0) {
            AnsiString old = D.GetItemText(StartNo);
            D.UndoableDeleteSubstring(StartNo, From, To - From);
            D.DoItemTextEdit(old, StartNo);
        }
        CaretItem = StartNo;
        CaretOffs = From;
        if (StartNo + 1 < D.ItemCount() && EndTailKept) JoinTailAt(StartNo + 1);
    }

    void RemoveStartItem() {
        TRemovedItem removed = TakeStartItem();
        if (KeepEmpty) {
            KeepEmptyItem(removed);
        } else if (!removed.Continues && StartNo < D.ItemCount()) {
            if (!(StartNo > 0 && D.IsItemProtected(StartNo, rvprParaStartProtect)))
                NextItemTakesPlace(removed);
            CaretItem = StartNo;
            CaretOffs = D.ItemStartOffset(StartNo);
        } else if (StartNo > 0) {
            CaretItem = StartNo - 1;
            CaretOffs = D.ItemEndOffset(StartNo - 1);
            if (StartNo < D.ItemCount() && EndTailKept) JoinTailAt(StartNo);
        } else {
            CaretItem = 0;
            CaretOffs = D.ItemStartOffset(0);
        }
    }

    // Decides whether an empty item stays where the start item was, and
    // deletes the start item.
    TRemovedItem TakeStartItem() {
        const TCustomRVItemInfo& item = D.LiveItem(StartNo);
        // A kept break or table cannot join the marker: the list item keeps
        // an empty line instead of a marker alone.
        if (EndTailKept && StartNo > 0 && IsMarker(D.LiveItem(StartNo - 1)) && StartNo + 1 < D.ItemCount() &&
            D.LiveItem(StartNo + 1).GetBoolValue(iqFullLine))
            KeepEmpty = true;
        if (KeepEmpty) {
            if (item.GetContinuesParagraph()) KeepEmpty = false;
            if (StartNo > 0 && IsMarker(D.LiveItem(StartNo - 1))) KeepEmpty = true;
        }
        TRemovedItem removed{item.GetLineBreakBefore(),
                             item.GetContinuesParagraph(),
                             item.GetPageBreakBefore(),
                             item.StyleNo >= 0,
                             item.ParaNo,
                             D.GetItemText(StartNo),
                             nullptr};
        if (KeepEmpty && D.HasPersistentCheckpoint(StartNo)) {
            removed.Checkpoint = item.Checkpoint->CreateCopy();
            removed.Checkpoint->Tag = DuplicateTag(item.Checkpoint->Tag);
        }
        if (!KeepEmpty) D.MovePersistentCheckpoint(StartNo, false);
        bool full = false;
        D.UndoableDeleteItem(StartNo, full);
        FullReformat |= full;
        ++RemovedCount;
        return removed;
    }

    void KeepEmptyItem(TRemovedItem& Removed) {
        D.InsertEmptyTextItem(StartNo, TagToKeep, Removed.LineBreak, Removed.Continues, D.CurrentTextStyle,
                              Removed.ParaNo);
        TagToKeep = 0;
        if (Removed.WasText) D.DoItemTextEdit(Removed.Text, StartNo);
        if (Removed.Checkpoint) D.UndoableAddCheckpoint(StartNo, std::move(Removed.Checkpoint));
        --RemovedCount;
        CaretItem = StartNo;
        CaretOffs = 1;
    }

    // The item after the removed one starts a line or paragraph as the
    // removed item did: a line break of the item's own would leave the
    // document's first item on a line of no paragraph.
    void NextItemTakesPlace(const TRemovedItem& Removed) {
        bool full = false;
        D.UndoableSetContinuesParagraph(StartNo, false, full, Removed.ParaNo);
        FullReformat |= full;
        D.UndoableSetLineBreakBefore(StartNo, Removed.LineBreak, full);
        FullReformat |= full;
        if (Removed.LineBreak) {
            // A line of the paragraph before: its style too.
            int last = D.GetParaEndItem(StartNo);
            for (int i = StartNo; i <= last; ++i)
                if (D.LiveItem(i).ParaNo != Removed.ParaNo) {
                    D.UndoableSetParaNoRange(StartNo, last, full, Removed.ParaNo);
                    FullReformat |= full;
                    break;
                }
        }
        if (Removed.PageBreak) D.UndoableSetPageBreakBefore(StartNo, true);
    }

    void JoinTailAt(int ItemNo) {
        bool full = false;
        D.JoinTail(ItemNo, full);
        FullReformat |= full;
    }

    // Alike items at the caret become one, and a joined paragraph takes the
    // caret's paragraph style before the layout sees it.
    void JoinAtCaret() {
        if (CaretItem + 1 < D.ItemCount() &&
            D.CanMergeItems(CaretItem, &D.LiveItem(CaretItem), false, &D.LiveItem(CaretItem + 1))) {
            D.UndoableJoinItems(CaretItem);
            ++RemovedCount;
        }
        CaretItem = std::min(CaretItem, D.ItemCount() - 1);
        VERIFY(CaretItem >= 0);
        int first, last;
        D.ExpandToParas(CaretItem, CaretItem, first, last);
        int paraNo = D.LiveItem(CaretItem).ParaNo;
        for (int i = first; i <= last; ++i)
            if (D.LiveItem(i).ParaNo != paraNo) {
                bool full = false;
                D.UndoableSetParaNoRange(first, last, full, paraNo);
                FullReformat |= full;
                break;
            }
    }

    void Finish() {
        D.ReformatAfterEdit(/*FullReformat=*/FullReformat || WidestWidth >= D.DocumentWidth, FirstDrawItem,
                            LastDrawItem,
                            /*ItemCountDelta=*/-RemovedCount);
        D.PlaceCaret(CaretItem, CaretOffs, true);
        D.ApplyParaNoToCaretParagraph(D.LiveItem(CaretItem).ParaNo);
        // The text style is kept for the next key; the paragraph's is the one
        // the caret stands in.
        D.SetCurParaStyle(D.LiveItem(CaretItem).ParaNo);
        D.RenumberAfterDeletion(Numbering, CaretItem);
        D.RecheckLiveSpellingFrom(CaretItem, 0, true);
        D.UpdateControl();
        D.Changed();
        D.DoSelect();
    }

    TRVEditRVData& D;
    int StartNo = 0, StartOffs = 0, EndNo = 0, EndOffs = 0;
    // The drawing items of the touched paragraphs, formatted again.
    int FirstDrawItem = 0, LastDrawItem = 0;
    bool FullReformat = false;
    int WidestWidth = 0;
    int RemovedCount = 0;
    bool EndTailKept = false;
    bool KeepEmpty = true;
    int CaretItem = 0, CaretOffs = 0;
    TRVTag TagToKeep = 0;
    // The lists and sequences of the deleted range.
    TRVNumbering Numbering;
};

bool TRVEditRVData::ReformatAfterEdit(bool FullReformat, int FirstDrawItem, int LastDrawItem,
                                      int ItemCountDelta) {
    if (FullReformat && CalculateMinDocumentWidth(0, nullptr, nullptr) != DocumentWidth) {
        Format();
        InvalidateControl();
        return true;
    }
    FormatDrawItemRange(FirstDrawItem, LastDrawItem, false, false, ItemCountDelta);
    return false;
}

void TRVEditRVData::ApplyParaNoToCaretParagraph(int ParaNo) {
    int itemNo = GetCaretItemNo();
    if (itemNo < 0) return;
    int offs = GetCaretItemOffset();
    int first, last;
    ExpandToParas(itemNo, itemNo, first, last);
    bool differs = false;
    for (int i = first; i <= last && !differs; ++i)
        differs = LiveItem(i).ParaNo != ParaNo;
    if (!differs) return;
    bool full = false;
    UndoableSetParaNoRange(first, last, full, ParaNo);
    int firstDraw, lastDraw;
    if (full || !GetItemFirstDrawItem(first, firstDraw)) {
        Format();
        InvalidateControl();
    } else {
        lastDraw = GetItemLastDrawItem(last);
        FormatParasOfDrawItems(firstDraw, lastDraw, false, 0);
    }
    PlaceCaret(itemNo, offs, true);
}

void TRVEditRVData::JoinTail(int ItemNo, bool& FullReformat) {
    bool fullLine =
        LiveItem(ItemNo - 1).GetBoolValue(iqFullLine) || LiveItem(ItemNo).GetBoolValue(iqFullLine);
    if (!fullLine) {
        UndoableSetContinuesParagraph(ItemNo, true, FullReformat, -1);
        return;
    }
    // Nothing continues a break or a table: the tail starts a paragraph.
    UndoableSetContinuesParagraph(ItemNo, false, FullReformat, -1);
    bool full = false;
    UndoableSetLineBreakBefore(ItemNo, false, full);
    FullReformat |= full;
}

bool TRVEditRVData::CanDeleteSelection() {
    if (!SelectionExists()) {
        if (!PartialSelectedItem) return true;
        auto* cells = dynamic_cast<TRVCellsCommands*>(PartialSelectedItem);
        return cells && cells->CanDeletePartiallySelected();
    }
    if (TCustomRVData* active = GetActiveSubDocument()) {
        if (auto* edit = dynamic_cast<TRVEditRVData*>(active)) return edit->CanDeleteSelection();
        return false;
    }
    if (!GetRVStyle()) return false;
    int startNo, startOffs, endNo, endOffs;
    GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    if (startNo < 0 || endNo < 0) return true;
    for (int i = startNo + 1; i < endNo; ++i)
        if (IsItemProtected(i, rvprDeleteProtect)) return false;
    auto rangePasses = [&](int ItemNo, int From, int To) {
        int start = ItemStartOffset(ItemNo), end = ItemEndOffset(ItemNo);
        if (From == To || To <= start || From >= end) return true;
        if (LiveItem(ItemNo).StyleNo < 0) return !IsItemProtected(ItemNo, rvprDeleteProtect);
        bool whole = From <= start && To >= end;
        if (whole && IsItemProtected(ItemNo, rvprDeleteProtect)) return false;
        if (!whole && IsItemProtected(ItemNo, rvprModifyProtect)) return false;
        return true;
    };
    if (startNo == endNo) {
        if (!rangePasses(startNo, startOffs, endOffs)) return false;
    } else if (!rangePasses(startNo, startOffs, ItemEndOffset(startNo)) ||
               !rangePasses(endNo, ItemStartOffset(endNo), endOffs)) {
        return false;
    }
    if (IsItemParaReadOnly(startNo) &&
        !(!LiveItem(startNo).GetContinuesParagraph() && startOffs <= ItemStartOffset(startNo)))
        return false;
    if (IsItemParaReadOnly(endNo) &&
        !(endOffs >= ItemEndOffset(endNo) && (endNo + 1 >= ItemCount() || IsParaStart(endNo + 1))))
        return false;
    if (IsItemParaReadOnly(startNo) && startNo == endNo && startOffs == endOffs) return false;
    if (IsParaOptionSet(CurrentParaStyle, rvpaoReadOnly)) return false;
    int paraStart = -1;
    for (int i = startNo + 1; i <= endNo; ++i)
        if (IsParaStart(i)) {
            paraStart = i;
            break;
        }
    if (paraStart >= 0) {
        int last = GetParaEndItem(endNo);
        for (int i = paraStart; i <= last; ++i)
            if (HasPersistentCheckpoint(i)) return false;
    }
    return true;
}

bool TRVEditRVData::DeleteSelection() {
    if (!SelectionExists()) {
        if (PartialSelectedItem) {
            auto* cells = dynamic_cast<TRVCellsCommands*>(PartialSelectedItem);
            if (!cells || !cells->CanDeletePartiallySelected()) {
                BeepRefusal();
                return false;
            }
            cells->DeletePartiallySelected();
        }
        return true;
    }
    if (!CanDeleteSelection() || GetActiveSubDocument()) {
        BeepRefusal();
        return false;
    }
    TDeletion(*this).Run();
    return true;
}
