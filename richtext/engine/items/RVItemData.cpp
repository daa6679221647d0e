// The members of items that talk to the document holding them: insertion
// and undo notifications (hosted controls leave and rejoin the document's
// control), and the spelling marks' upkeep while typing,
// which asks the document for its word delimiters.
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVItemHost.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVUni.h"

// Carries an item into a document, to the undo list and back, telling the document's host at each
// step if there is one. The hosted-control overrides change the control's parent first and call
// the inherited method last. Upkeep of the spelling marks works on WordPainters alone, which is
// null when no marks are left.
void TCustomRVItemInfo::Inserting(TCustomRVData* RVData, AnsiString& Text, bool) {
    if (RVData) ItemHostOf(RVData)->DoItemAction(rviaInserting, this, Text, RVData);
}

void TCustomRVItemInfo::Inserted(TCustomRVData* RVData, int) {
    if (!RVData) return;
    UpdateAnimator(RVData);
    // DoItemAction needs a string it may change; here any change is dropped, while Inserting
    // passes on the caller's own Text.
    AnsiString text;
    ItemHostOf(RVData)->DoItemAction(rviaInserted, this, text, RVData);
}

void TCustomRVItemInfo::MovingToUndoList(int ItemNo, TCustomRVData* RVData, TRVUndoInfo*) {
    if (TRVItemHost* host = ItemHostOf(RVData)) {
        // A copy, because the host returns a const reference and the action takes a changeable
        // one.
        AnsiString text = host->HostedItemText(ItemNo);
        host->DoItemAction(rviaMovingToUndoList, this, text, RVData);
    }
    ClearMisspellings();
}

// Pos is the 1-based place where Ch goes. Returns true for a delimiter or when a mark was deleted.
bool TCustomRVItemInfo::AdjustWordPaintersOnInsert(int Pos, const AnsiString& Text, char16_t Ch,
                                                   TCustomRVData* RVData) {
    bool delimiter =
        RVData ? ItemHostOf(RVData)->IsWordDelimiter(Ch)
               : RVCodePageToWide(RVProgramCodePage, RVDefaultDelimiters).find(Ch) != WideString::npos;
    bool apostropheBefore = false;
    if (!delimiter && Pos >= 2 && Pos - 1 <= ItemTextLength(Text, ItemOptions)) {
        AnsiString before = ItemTextCopy(Text, Pos - 1, 1, ItemOptions);
        char16_t ch = IsUnicode() ? RawUnicodeToWide(before)[0] : char16_t(uint8_t(before[0]));
        // The typographic apostrophe is byte 146 in 8-bit text.
        apostropheBefore = ch == '\'' || ch == (IsUnicode() ? 0x2019 : 146);
    }
    // For a word at 5 of length 3, a delimiter at 8 leaves the mark alone, but a letter at 8
    // extends the word and deletes it. After an apostrophe at 8, a letter at 9 does so too.
    int widening = delimiter ? 0 : apostropheBefore ? 2 : 1;
    bool recheck = delimiter;
    if (!WordPainters) return recheck;
    // Backwards, so that a deletion does not shift the marks still to visit.
    for (int i = WordPainters->Count() - 1; i >= 0; --i) {
        TRVWordPainter* p = WordPainters->Get(i);
        if (Pos >= p->WordStart + p->WordLength + widening) continue;
        if (p->WordStart < Pos + (delimiter ? 0 : 1)) {
            WordPainters->Delete(i);
            recheck = true;
        } else {
            // The insertion lies wholly before the word: a blank at 5 moves a mark from 5 to 6.
            ++p->WordStart;
        }
    }
    if (WordPainters->Count() == 0) WordPainters.reset();
    return recheck;
}

// ---------------------------------------------------------------- hosted controls

void TRVControlItemInfo::Inserting(TCustomRVData* RVData, AnsiString& Text, bool Safe) {
    if (RVControls && Control) {
        RVControls->SetVisible(Control.get(), false);
        // With Safe set or no document, the control is left without a parent.
        RVControls->SetParent(Control.get(),
                              Safe || !RVData ? nullptr : ItemHostOf(RVData)->GetParentControl());
    }
    TRVRectItemInfo::Inserting(RVData, Text, Safe);
}

void TRVControlItemInfo::MovingToUndoList(int ItemNo, TCustomRVData* RVData, TRVUndoInfo* ContainerUndoItem) {
    if (RVControls && Control) RVControls->SetParent(Control.get(), nullptr);
    if (RVData) ItemHostOf(RVData)->NotifyControlAction(RVData, rvcaMoveToUndoList, this, ItemNo);
    TRVRectItemInfo::MovingToUndoList(ItemNo, RVData, ContainerUndoItem);
}

void TRVControlItemInfo::MovingFromUndoList(int ItemNo, TCustomRVData* RVData) {
    TRVItemHost* host = ItemHostOf(RVData);
    if (host) host->NotifyControlAction(RVData, rvcaMoveFromUndoList, this, ItemNo);
    // Joins the parent only after the host has been notified; without a host it stays detached.
    if (RVControls && Control && host) RVControls->SetParent(Control.get(), host->GetParentControl());
    TRVRectItemInfo::MovingFromUndoList(ItemNo, RVData);
}
