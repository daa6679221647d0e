// Putting items into the editing document at the caret: where the item
// goes, whether it starts or continues a paragraph, the split or the
// replacement of the caret's text item, and list markers, persistent
// checkpoints and sticking items kept sound.
#include "platform/rtl/FaultList.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"

namespace {

bool IsMarker(const TCustomRVItemInfo& Item) {
    return Item.StyleNo == rvsListMarker;
}

bool HasPersistent(const TCustomRVItemInfo& Item) {
    return Item.Checkpoint && Item.Checkpoint->Persistent;
}

bool HasNoTag(const TRVTag& Tag) {
    if (const auto* n = std::get_if<int32_t>(&Tag)) return *n == 0;
    return std::get<AnsiString>(Tag).empty();
}

} // namespace

void TRVEditRVData::PlaceCaret(int ItemNo, int ItemOffset, bool KeepStyles, bool CheckResizer) {
    if (DrawItems.Count() == 0 || ItemCount() == 0) return;
    ItemNo = std::clamp(ItemNo, 0, ItemCount() - 1);
    ItemOffset = std::clamp(ItemOffset, ItemStartOffset(ItemNo), ItemEndOffset(ItemNo));
    int drawItem, drawOffs;
    ItemToDrawItem(ItemNo, ItemOffset, drawItem, drawOffs);
    if (drawItem < 0) {
        drawItem = 0;
        drawOffs = DrawItemStartOffset(0);
    }
    if (IsMarker(LiveItem(DrawItems[drawItem]->ItemNo)) && drawItem + 1 < DrawItems.Count()) {
        ++drawItem;
        drawOffs = DrawItemStartOffset(drawItem);
    }
    CaretDrawItem = drawItem;
    BuildCaretLine(drawOffs - 2);
    UpdateCaret(/*ScrollToCaret=*/true, KeepStyles, CheckResizer);
}

// ---------------------------------------------------------------- new text items

void TRVEditRVData::InsertNewTextItem(const AnsiString& Text, int ItemNo, bool& FullReformat,
                                      bool LineBreakBefore, bool ContinuesParagraph, int StyleNo, int ParaNo,
                                      const TRVTag& Tag) {
    auto item = CreateTextItem(Tag, ParaNo, LineBreakBefore, ContinuesParagraph, StyleNo);
    AnsiString text = Text;
    UndoableInsertItem(ItemNo, text, FullReformat, false, std::move(item));
}

void TRVEditRVData::InsertTextItemLike(const AnsiString& Text, int ItemNo, bool& FullReformat,
                                       bool LineBreakBefore, bool ContinuesParagraph,
                                       const TCustomRVItemInfo& Source, const TRVTag& Tag) {
    auto item = CreateTextItemLike(Tag, Source, LineBreakBefore, ContinuesParagraph);
    AnsiString text = Text;
    UndoableInsertItem(ItemNo, text, FullReformat, false, std::move(item));
}

void TRVEditRVData::InsertEmptyTextItem(int ItemNo, const TRVTag& Tag, bool LineBreakBefore,
                                        bool ContinuesParagraph, int StyleNo, int ParaNo) {
    bool full = false;
    InsertNewTextItem(AnsiString(), ItemNo, full, LineBreakBefore, ContinuesParagraph, StyleNo, ParaNo, Tag);
}

// ---------------------------------------------------------------- placing

// One item put at the caret, its steps in the order they run: the
// paragraph it joins, the place beside, inside or instead of the caret's
// item, its fit into the paragraph there, the insertion, and the
// checkpoints and paragraph style around it kept sound.
class TRVEditRVData::TItemPlacement {
public:
    TItemPlacement(TRVEditRVData& Data, std::unique_ptr<TCustomRVItemInfo>& Item, int& ListNo,
                   bool& FullReformat, int& NewCount, int& ItemNo, bool NotifyTextEdit, bool InheritTag,
                   AnsiString& SplitText)
        : D(Data), Item(Item), I(*Item), ListNo(ListNo), FullReformat(FullReformat), NewCount(NewCount),
          ItemNo(ItemNo), NotifyTextEdit(NotifyTextEdit), InheritTag(InheritTag), SplitText(SplitText) {
        TRVStyle* style = D.GetRVStyle();
        FullLine = I.GetBoolValue(iqFullLine);
        Marker = IsMarker(I);
        Persistent = HasPersistent(I);
        bool validPara = style && I.ParaNo >= 0 && I.ParaNo < style->ParaStyles().Count();
        OwnPara = !I.GetContinuesParagraph() && validPara ? I.ParaNo : -1;
        Pos = D.CurrentCharPos();
        HaveCaret = D.DrawItems.Count() > 0 && Pos;
    }

    bool Run(AnsiString& Text) {
        JoinCaretParagraph();
        if (D.IsParaOptionSet(I.ParaNo, rvpaoReadOnly)) return Refuse();
        // Nothing nests deeper than the readers take what is saved.
        if (!RVNestingFits(D, I)) return Refuse();
        if (InheritTag && I.StyleNo >= 0 && HasNoTag(I.Tag) && I.StyleNo == D.CurrentTextStyle)
            I.Tag = DuplicateTag(D.CaretTag);
        switch (FindPlace()) {
        case TPlace::Refused:
            return Refuse();
        case TPlace::Consumed:
            Item.reset();
            ItemNo = -1;
            NewCount = 0;
            return true;
        case TPlace::Found:
            break;
        }
        FitIntoParagraph();
        Insert(Text);
        KeepParagraphSound();
        D.RecheckLiveSpellingFrom(ItemNo, 0, /*ClearMarks=*/true);
        return true;
    }

private:
    enum class TPlace { Found, Refused, Consumed };

    bool Refuse() {
        Item.reset();
        return false;
    }

    // An item inside a line continues the caret's paragraph; a full-line
    // item, a persistent checkpoint's or a marker starts its own.
    void JoinCaretParagraph() {
        if (HaveCaret && !FullLine && !Persistent && !Marker) {
            I.SetContinuesParagraph(true);
            I.ParaNo = D.LiveItem(D.DrawItems[Pos->DrawItem]->ItemNo).ParaNo;
        } else {
            I.SetContinuesParagraph(false);
            I.ParaNo = D.CurrentParaStyle;
        }
    }

    TPlace FindPlace() {
        if (!HaveCaret) {
            ItemNo = D.ItemCount();
            return TPlace::Found;
        }
        const TRVDrawLineInfo& d = *D.DrawItems[Pos->DrawItem];
        int c = d.ItemNo;
        if (D.LiveItem(c).StyleNo < 0) return BesideNonTextItem(c, Pos->DrawItemOffset);
        if (!D.GetItemText(c).empty()) return InTextItem(c, d.Offs + Pos->DrawItemOffset - 1);
        return InsteadOfEmptyItem(c);
    }

    bool AfterMarker(int C) const { return C > 0 && IsMarker(D.LiveItem(C - 1)); }

    // Whether the item must not share the line of a marker at C - 1: a
    // full-line item, or a persistent checkpoint beside the marker's.
    bool KeepsOffMarker(int C) const {
        return AfterMarker(C) && (FullLine || (Persistent && HasPersistent(D.LiveItem(C - 1))));
    }

    // The item starts the line or paragraph the caret's item started.
    void TakeLineStartOf(const TCustomRVItemInfo& Caret, bool LineBreakToo) {
        I.SetContinuesParagraph(false);
        if (LineBreakToo) I.SetLineBreakBefore(Caret.GetLineBreakBefore());
        if (Caret.GetLineBreakBefore()) OwnPara = -1;
        I.SetPageBreakBefore(Caret.GetPageBreakBefore());
    }

    void MakeContinue(int C) {
        bool full = false;
        D.UndoableSetContinuesParagraph(C, true, full, -1);
        FullReformat |= full;
    }

    // A picture, break, table or other item at C: before it at offset 0,
    // else after it.
    TPlace BesideNonTextItem(int C, int Offset) {
        if (Marker) return TPlace::Consumed;
        TCustomRVItemInfo& caretItem = D.LiveItem(C);
        if (Offset != 0) {
            OwnPara = -1;
            ItemNo = C + 1;
            if (caretItem.GetBoolValue(iqFullLine)) I.SetContinuesParagraph(false);
            return TPlace::Found;
        }
        ItemNo = C;
        if (!caretItem.GetContinuesParagraph()) {
            TakeLineStartOf(caretItem, true);
            if (!caretItem.GetBoolValue(iqFullLine)) MakeContinue(C);
            return TPlace::Found;
        }
        OwnPara = -1;
        if (KeepsOffMarker(C)) {
            D.InsertEmptyTextItem(ItemNo, 0, false, true, D.CurrentTextStyle, caretItem.ParaNo);
            ++ItemNo;
            ++NewCount;
        }
        return TPlace::Found;
    }

    // A text item at C with the caret before character P: at its start,
    // after its end, or in its middle, which splits it.
    TPlace InTextItem(int C, int P) {
        if (Marker) return TPlace::Consumed;
        TCustomRVItemInfo& caretItem = D.LiveItem(C);
        if (P > 1 || (P == 1 && KeepsOffMarker(C))) {
            if (P > D.ItemLength(C)) {
                OwnPara = -1;
                ItemNo = C + 1;
                if (D.AreItemsStuck(C)) {
                    D.BeepRefusal();
                    return TPlace::Refused;
                }
                InheritFrom(C);
                return TPlace::Found;
            }
            if (D.IsItemProtected(C, rvprModifyProtect)) return TPlace::Refused;
            SplitCaretItem(C, P);
            return TPlace::Found;
        }
        ItemNo = C;
        if (D.AreItemsStuck(C - 1)) {
            D.BeepRefusal();
            return TPlace::Refused;
        }
        if (FullLine) OwnPara = -1;
        if (caretItem.GetContinuesParagraph()) {
            OwnPara = -1;
        } else if (!FullLine) {
            TakeLineStartOf(caretItem, true);
            MakeContinue(C);
        }
        InheritFrom(C);
        return TPlace::Found;
    }

    // Characters P on of the text item at C become an item of their own
    // after it; the new item goes between.
    void SplitCaretItem(int C, int P) {
        TCustomRVItemInfo& caretItem = D.LiveItem(C);
        OwnPara = -1;
        ++NewCount;
        ItemNo = C + 1;
        AnsiString old = D.GetItemText(C);
        AnsiString tail = ItemTextCopy(old, P, D.ItemLength(C) - P + 1, caretItem.ItemOptions);
        auto tailItem = CreateTextItemFrom(caretItem, &D);
        tailItem->SetContinuesParagraph(true);
        D.UndoableDeleteSubstring(C, P, -1);
        bool full = false;
        D.UndoableInsertItem(ItemNo, tail, full, false, std::move(tailItem));
        FullReformat |= full;
        // Neither half is the word that was checked: both are checked again.
        D.RecheckLiveSpellingFrom(C, P, /*ClearMarks=*/true);
        D.RecheckLiveSpellingFrom(C + 1, 0, /*ClearMarks=*/true);
        SplitText = old;
        if (NotifyTextEdit) {
            D.DoItemTextEdit(old, C);
            D.DoItemTextEdit(old, C + 1);
            SplitText.clear();
        }
        InheritFrom(C + 1);
    }

    // An empty text item at C gives its place up (with a marker before it
    // when the item is a marker too), unless the item must stay off the
    // marker before it.
    TPlace InsteadOfEmptyItem(int C) {
        if (D.AreItemsStuck(C - 1) || D.AreItemsStuck(C)) {
            D.BeepRefusal();
            return TPlace::Refused;
        }
        if (AfterMarker(C) && (FullLine || (Persistent && D.ParaHasPersistentCheckpoint(C)))) {
            ItemNo = C + 1;
            return TPlace::Found;
        }
        if (Marker) ContinuePrecedingList(C);
        const TCustomRVItemInfo& caretItem = D.LiveItem(C);
        if (!caretItem.GetContinuesParagraph())
            TakeLineStartOf(caretItem, !Marker);
        else if (!FullLine && !Marker)
            I.SetContinuesParagraph(true);
        bool full = false;
        D.UndoableDeleteItem(C, full);
        FullReformat |= full;
        ItemNo = C;
        --NewCount;
        I.ParaNo = D.CurrentParaStyle;
        if (Marker && ItemNo > 0 && IsMarker(D.LiveItem(ItemNo - 1))) {
            D.UndoableDeleteItem(ItemNo - 1, full);
            FullReformat |= full;
            --ItemNo;
            --NewCount;
        }
        return TPlace::Found;
    }

    // A numbered marker put into the empty paragraph at C counts on the
    // list of the paragraph before when that list differs from its own
    // only by its identity.
    void ContinuePrecedingList(int C) {
        auto& marker = static_cast<TRVMarkerItemInfo&>(I);
        TRVStyle* style = D.GetRVStyle();
        int lists = style ? style->ListStyles().Count() : 0;
        if (marker.ListNo < 0 || marker.ListNo >= lists || !style->ListStyles()[marker.ListNo]->HasCounter())
            return;
        int paraStart = D.GetFirstParaItem(C);
        if (paraStart <= 0) return;
        auto* before = dynamic_cast<const TRVMarkerItemInfo*>(D.GetItem(D.GetFirstParaItem(paraStart - 1)));
        if (!before || before->ListNo < 0 || before->ListNo >= lists || before->ListNo == marker.ListNo)
            return;
        if (!style->ListStyles()[before->ListNo]->SameAs(*style->ListStyles()[marker.ListNo],
                                                         /*SkipReferences=*/false, /*SkipIds=*/true))
            return;
        marker.ListNo = before->ListNo;
        ListNo = marker.ListNo;
    }

    // A text item of the same style as the one at From takes its tag.
    void InheritFrom(int From) {
        if (!InheritTag || I.StyleNo < 0 || !HasNoTag(I.Tag)) return;
        const TCustomRVItemInfo& source = D.LiveItem(From);
        if (source.StyleNo == I.StyleNo) I.Tag = DuplicateTag(source.Tag);
    }

    void FitIntoParagraph() {
        // After a list marker the item continues the marker's paragraph.
        if (ItemNo > 0 && IsMarker(D.LiveItem(ItemNo - 1)) && !FullLine) {
            I.SetContinuesParagraph(true);
            I.ParaNo = D.LiveItem(ItemNo - 1).ParaNo;
        }
        if (I.GetContinuesParagraph() && ItemNo > 0) {
            // A continuation carries its paragraph's style until OwnPara
            // says otherwise.
            if (OwnPara < 0 || OwnPara == D.LiveItem(ItemNo - 1).ParaNo)
                I.ParaNo = D.LiveItem(ItemNo - 1).ParaNo;
        } else if (I.GetContinuesParagraph()) {
            I.SetContinuesParagraph(false);
        }
        if (FullLine) {
            if (ItemNo < D.ItemCount()) StartParagraphAt(ItemNo);
            if (I.StyleNo == rvsBreak) I.ParaNo = 0;
        }
    }

    void StartParagraphAt(int At) {
        bool full = false;
        D.UndoableSetContinuesParagraph(At, false, full, -1);
        FullReformat |= full;
        D.UndoableSetLineBreakBefore(At, false, full);
        FullReformat |= full;
    }

    void Insert(AnsiString& Text) {
        IsBreak = I.StyleNo == rvsBreak;
        ParaNo = I.ParaNo;
        bool full = false;
        D.UndoableInsertItem(ItemNo, Text, full, false, std::move(Item));
        FullReformat |= full;
    }

    // A persistent checkpoint after the item moves onto it or starts a
    // paragraph, and the item's paragraph takes one style.
    void KeepParagraphSound() {
        int next = ItemNo + 1;
        if (next < D.ItemCount() && HasPersistent(D.LiveItem(next)) && !D.IsParaStart(next) && !Persistent)
            D.UndoableMoveCheckpoint(next, ItemNo);
        int target = OwnPara >= 0 ? OwnPara : -1;
        if (I.GetContinuesParagraph() && target < 0 && ItemNo > 0 && D.LiveItem(ItemNo - 1).ParaNo != ParaNo)
            target = ParaNo;
        if (target >= 0 && !IsBreak) {
            int first, last;
            D.ExpandToParas(ItemNo, ItemNo, first, last);
            bool differs = false;
            for (int i = first; i <= last && !differs; ++i)
                differs = D.LiveItem(i).ParaNo != target;
            if (differs) {
                bool full = false;
                D.UndoableSetParaNoRange(first, last, full, target);
                FullReformat |= full;
            }
        }
        if (next < D.ItemCount() && !D.IsParaStart(next) && HasPersistent(D.LiveItem(next)))
            StartParagraphAt(next);
    }

    TRVEditRVData& D;
    std::unique_ptr<TCustomRVItemInfo>& Item;
    // The item itself, also once the document holds it.
    TCustomRVItemInfo& I;
    int& ListNo;
    bool& FullReformat;
    int& NewCount;
    int& ItemNo;
    const bool NotifyTextEdit, InheritTag;
    AnsiString& SplitText;
    bool FullLine = false, Marker = false, Persistent = false;
    // The paragraph style the item asks for (-1: its paragraph's).
    int OwnPara = -1;
    const TRVCharPos* Pos = nullptr;
    bool HaveCaret = false;
    // As inserted.
    bool IsBreak = false;
    int ParaNo = 0;
};

bool TRVEditRVData::PlaceItemAtCaret(std::unique_ptr<TCustomRVItemInfo>& Item, AnsiString& Text, int& ListNo,
                                     bool& FullReformat, int& NewCount, int& ItemNo, bool NotifyTextEdit,
                                     bool InheritTag, AnsiString& SplitText) {
    SplitText.clear();
    ListNo = -1;
    FullReformat = false;
    NewCount = 1;
    ItemNo = -1;
    return TItemPlacement(*this, Item, ListNo, FullReformat, NewCount, ItemNo, NotifyTextEdit, InheritTag,
                          SplitText)
        .Run(Text);
}

bool TRVEditRVData::InsertItemAtCaret(std::unique_ptr<TCustomRVItemInfo> Item, AnsiString& Text,
                                      bool NotifyTextEdit, bool CaretBeforeItem, bool InheritTag,
                                      AnsiString& SplitText) {
    SplitText.clear();
    if (!Item) return false;
    if (Item->StyleNo != rvsBreak && !HasPersistent(*Item)) Item->ParaNo = CurrentParaStyle;
    if (PartialSelectedItem) {
        BeepRefusal();
        return false;
    }
    int lineFirst = -1, lineLast = -1;
    if (CharPositions.Count() > 0) {
        GetLineDrawItemRange(CurrentCharPos() ? CurrentCharPos()->DrawItem : CaretDrawItem, lineFirst,
                             lineLast);
    }
    int listNo, newCount, itemNo;
    bool full = false;
    if (!PlaceItemAtCaret(Item, Text, listNo, full, newCount, itemNo, NotifyTextEdit, InheritTag,
                          SplitText)) {
        BeepRefusal();
        return false;
    }
    if (itemNo < 0) return true;
    bool partial = lineFirst >= 0 && ((!full && CalculateMinParaWidth(itemNo) <= DocumentWidth) ||
                                      CalculateMinDocumentWidth(0, nullptr, nullptr) == DocumentWidth);
    if (partial) {
        FormatParasOfDrawItems(lineFirst, lineLast, false, newCount);
        // A new counter renumbers those after it, whose width may change.
        const TCustomRVItemInfo* placed = GetItem(itemNo);
        if (IsMarker(*placed) || dynamic_cast<const TRVSeqItemInfo*>(placed))
            UpdateNumberingAfter(itemNo, itemNo);
    } else {
        Format();
        InvalidateControl();
    }
    int offset = CaretBeforeItem ? ItemStartOffset(itemNo) : ItemEndOffset(itemNo);
    PlaceCaret(itemNo, offset, false);
    return true;
}
