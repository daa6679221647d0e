// The editor control: its defaults, read-only mode, change and caret
// notifications, current styles, undo and the caret it draws.
#include "richtext/editor/control/RVEdit.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Mask.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/control/RVTableInplaceEdit.h"
#include "richtext/editor/control/RVTableTemporalEditor.h"
#include "richtext/editor/tables/RVTablePrint.h"
#include "richtext/engine/text/RVUni.h"

// Carries out the editing side of the control between the application, the document data and any
// table cell open in it. Style, undo-group, selection-deletion and search calls go to the open
// cell's editor first, and through it to deeper cells; GetRootEditor climbs that chain and
// GetActiveEditor descends it. An edit asks CanChange before touching the data and reports through
// DoChange afterwards, which drops the redo steps, raises OnChange and wakes the spelling check.
// UndoOrRedo picks between the cell's history and this document's, closing the cell when the step
// cannot be taken around it. The data sends its caret rectangle to ShowSystemCaret, and Paint
// draws it over the text.
TCustomZoroZudoEdit::TCustomZoroZudoEdit(TComponent* AOwner) : TCustomZoroZudo(AOwner) {
    RecreateData();
    KeyboardScroll = false;
    Settings().Flags = RVEditorControlFlags;
    Settings().Cursor = crIBeam;
    Settings().LiveSpellingMode = rvlspOnChange;
    SetCursor(crIBeam);
}

TCustomZoroZudoEdit::~TCustomZoroZudoEdit() {
    // Set first, so that the methods testing Destroying() raise no events while the lists and the
    // caret timer are taken down.
    SetComponentState(csDestroying, true);
    // The data's records tell the control nothing more.
    EditData()->UndoList->Clear();
    EditData()->RedoList->Clear();
    EditData()->StopCustomCaretTimer();
    // The viewer's destructor clears the document after this part is gone.
    EditData()->Editor = nullptr;
}

void TCustomZoroZudoEdit::WMTimer(unsigned Id) {
    // Timer 1 is shared: when no drag is scrolling the control, the tick falls through to the
    // viewer's own handling.
    if (Id == 1 && DropScrollTick()) return;
    if (Id == 3)
        EditData()->DrawCustomCaret();
    else
        TCustomZoroZudo::WMTimer(Id);
}

void TCustomZoroZudoEdit::CreateParams() {
    TCustomZoroZudo::CreateParams();
    AlwaysVScroll = true;
}

void TCustomZoroZudoEdit::BeforeScroll() {
    TRVEditRVData& data = *EditData();
    if (!data.CustomCaretDrawn) return;
    // Taken away before the content moves, so that it does not move with it.
    data.HideCustomCaret();
    // Paints at once, so the caret's old place is clean before the scroll moves the pixels.
    Update();
}

void TCustomZoroZudoEdit::MeasureCustomCaret(TRect& Rect) {
    // The rectangle goes by reference and the handler may change it. The sender is the root editor
    // even when the caret stands in an open cell.
    if (OnMeasureCustomCaret) OnMeasureCustomCaret(GetRootEditor(), Rect);
}

void TCustomZoroZudoEdit::DrawCustomCaret(TCanvas& Canvas, const TRect& Rect) {
    if (OnDrawCustomCaret) OnDrawCustomCaret(GetRootEditor(), &Canvas, Rect);
}

std::unique_ptr<TZoroZudoRVData> TCustomZoroZudoEdit::CreateData() {
    // The data calls back through the link, a private base, so the conversion has to be made
    // inside the class.
    return std::make_unique<TRVEditRVData>(ControlHost(), static_cast<TRVEditorLink*>(this));
}

std::unique_ptr<TRVTableCellEditor> TCustomZoroZudoEdit::CreateTableCellEditor() {
    return std::make_unique<TRVTableTemporalEditor>(*this);
}

void TCustomZoroZudoEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    if (Value)
        EditData()->ActivateJumps(true);
    else
        EditData()->DeactivateJumps();
    // The caret shown is the innermost open cell's.
    GetActiveEditor()->SafeUpdateCaret(/*ScrollToCaret=*/false);
    Invalidate();
}

void TCustomZoroZudoEdit::SetTabNavigation(TRVTabNavigationType Value) {
    // Raised before the viewer's setter runs, so a refused value is not stored.
    if (Value != rvtnNone) throw EZoroZudoError(errRVNotSupportedInEditor);
    TCustomZoroZudo::SetTabNavigation(Value);
}

void TCustomZoroZudoEdit::SetCurTextStyleNo(int Value) {
    // With a cell open, the current style belongs to its editor; this document's own value stays
    // as it was.
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->SetCurTextStyleNo(Value);
    TRVEditRVData& data = *EditData();
    // The mark forces an announcement even for an equal value. If this document's style is 2 and
    // the cell just closed had 5, setting 2 again changes nothing here, yet the application still
    // shows 5 and must be told.
    bool announce = Value != data.CurrentTextStyle || (data.EditStates & rvesStylesAnnounceAgain);
    data.CurrentTextStyle = Value;
    // Cleared before the event, so a handler that sets the same style again does not raise it a
    // second time.
    data.EditStates &= ~TRVEditStates(rvesStylesAnnounceAgain);
    if (announce && Style() && !Destroying() && OnCurTextStyleChanged) OnCurTextStyleChanged(GetRootEditor());
}

void TCustomZoroZudoEdit::SetCurParaStyleNo(int Value) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->SetCurParaStyleNo(Value);
    TRVEditRVData& data = *EditData();
    // The mark stays for the text style, which an update of the caret
    // announces next.
    bool announce = Value != data.CurrentParaStyle || (data.EditStates & rvesStylesAnnounceAgain);
    // Stored before the event, so a handler that reads the current style gets the new one.
    data.CurrentParaStyle = Value;
    if (announce && Style() && !Destroying() && OnCurParaStyleChanged) OnCurParaStyleChanged(GetRootEditor());
}

// ---------------------------------------------------------------- the chain of open cells

TCustomZoroZudoEdit* TCustomZoroZudoEdit::GetInplaceEditor() const {
    // A dynamic_cast of nil gives nil, so having no active item and having one that is not a table
    // both end in a nil answer.
    auto* table = dynamic_cast<TRVTableItemInfo*>(ActiveSubDocumentItem());
    if (!table) return nullptr;
    auto* editor = dynamic_cast<TRVTableInplaceEdit*>(table->InplaceEditor);
    // A closing editor has let its table go.
    return editor && editor->Table == table ? editor : nullptr;
}

void TCustomZoroZudoEdit::ReleaseActiveSubDocument(TCustomRVData* SubDocument) {
    // Compared before the viewer's part runs, while the sub-document can still be the active one.
    // Releasing any other sub-document leaves the mark alone.
    if (SubDocument && SubDocument == ActiveSubDocument()) EditData()->EditStates |= rvesStylesAnnounceAgain;
    TCustomZoroZudo::ReleaseActiveSubDocument(SubDocument);
}

TCustomZoroZudoEdit* TCustomZoroZudoEdit::GetRootEditor() {
    TCustomZoroZudoEdit* editor = this;
    // For a cell open inside another cell this climbs inner cell, outer cell, document, and stops
    // at the first editor that is not a cell's.
    while (auto* cell = dynamic_cast<TRVTableInplaceEdit*>(editor))
        editor = &cell->HostEditor;
    return editor;
}

TCustomZoroZudoEdit* TCustomZoroZudoEdit::GetActiveEditor() {
    TCustomZoroZudoEdit* editor = this;
    while (TCustomZoroZudoEdit* inner = editor->GetInplaceEditor())
        editor = inner;
    return editor;
}

void TCustomZoroZudoEdit::CopyEventHandlers(const TCustomZoroZudo& Source) {
    TCustomZoroZudo::CopyEventHandlers(Source);
    auto* editor = dynamic_cast<const TCustomZoroZudoEdit*>(&Source);
    // A plain viewer as the source hands over the viewer's handlers only.
    if (!editor) return;
    // Each assignment overwrites, so an event that is empty in the source becomes empty here too.
    OnStyleConversion = editor->OnStyleConversion;
    OnParaStyleConversion = editor->OnParaStyleConversion;
    OnPaste = editor->OnPaste;
    OnItemTextEdit = editor->OnItemTextEdit;
    OnCurParaStyleChanged = editor->OnCurParaStyleChanged;
    OnCurTextStyleChanged = editor->OnCurTextStyleChanged;
    OnCaretMove = editor->OnCaretMove;
    OnDrawCustomCaret = editor->OnDrawCustomCaret;
    OnMeasureCustomCaret = editor->OnMeasureCustomCaret;
    OnItemResize = editor->OnItemResize;
    OnOleDrop = editor->OnOleDrop;
    OnOleDragEnter = editor->OnOleDragEnter;
    OnOleDragOver = editor->OnOleDragOver;
    OnOleDragLeave = editor->OnOleDragLeave;
    OnDropFiles = editor->OnDropFiles;
}

int TCustomZoroZudoEdit::CurTextStyleNo() const {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->CurTextStyleNo();
    return EditData()->CurrentTextStyle;
}

int TCustomZoroZudoEdit::CurParaStyleNo() const {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->CurParaStyleNo();
    return EditData()->CurrentParaStyle;
}

void TCustomZoroZudoEdit::BeginUndoGroup(uint8_t UndoType) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->BeginUndoGroup(UndoType);
    EditData()->BeginUndoGroup(UndoType, true);
}

void TCustomZoroZudoEdit::SetUndoGroupMode(bool GroupUndo) {
    // The call goes to whichever cell is open at that moment. A pair of calls that opens and
    // closes a group must therefore not straddle the opening or closing of a cell, or the two
    // reach different documents.
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->SetUndoGroupMode(GroupUndo);
    EditData()->SetUndoGroupMode(GroupUndo);
}

void TCustomZoroZudoEdit::MergeInplaceUndo(TCustomRVItemInfo& Item) {
    auto* table = dynamic_cast<TRVTableItemInfo*>(&Item);
    if (table && table->InplaceEditor) table->InplaceEditor->MergeUndoLists(false);
}

void TCustomZoroZudoEdit::ClearUndo() {
    // Unlike the style setters, this does not stop at the cell: the lists of each open cell below
    // are cleared and then this document's own.
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) inner->ClearUndo();
    EditData()->UndoList->Clear();
    EditData()->RedoList->Clear();
}

// ---------------------------------------------------------------- changes

bool TCustomZoroZudoEdit::DoChanging() {
    // Without a handler, or with one that leaves the value alone, the change is allowed.
    bool canEdit = true;
    if (OnChanging) OnChanging(GetRootEditor(), canEdit);
    return canEdit;
}

bool TCustomZoroZudoEdit::CanChange(bool AllowCapture) {
    TRVEditRVData& data = *EditData();
    // The application is asked last, after the control's own conditions hold, so OnChanging is not
    // raised for a change that would be refused anyway.
    if (GetReadOnly() || !Style() || (!AllowCapture && data.CapturedItem) || !DoChanging()) {
        Beep();
        return false;
    }
    // A change other than typing checks the word typed last; typing goes
    // on in it.
    TRVEditRVData& active = *GetActiveEditor()->EditData();
    // The mark may stand on this document's data or on the innermost cell's; either one is enough
    // to skip the check.
    if (!(active.EditStates & rvesBackspaceAsksChange) && !(data.EditStates & rvesBackspaceAsksChange))
        active.CheckLiveSpellingWord();
    // Done after the last possible refusal, so a refused change leaves the document and its page
    // breaks untouched.
    data.PrepareEmptyDocument();
    ClearRootSoftPageBreaks();
    return true;
}

void TCustomZoroZudoEdit::ClearRootSoftPageBreaks() {
    // Breaks a preview left stand where the pages were before the edit.
    TCustomZoroZudoEdit* root = GetRootEditor();
    TZoroZudoRVData& data = *root->RVData();
    // CanChange and DoChange both come here for one edit; the second call finds nothing left and
    // causes no further repaint.
    if (!data.SoftPageBreaks) return;
    data.SoftPageBreaks.reset();
    RVTableClearSoftPageBreaks(data);
    root->Invalidate();
}

void TCustomZoroZudoEdit::DoChange(bool ClearRedo) {
    EditData()->UpdateResizer();
    // Set before OnChange, so the handler already finds the document modified.
    Modified = true;
    // Undo and redo arrive here without passing through CanChange, so the breaks have to be
    // cleared here as well.
    ClearRootSoftPageBreaks();
    EditData()->DeactivateJumps();
    // A new edit makes the redo steps obsolete. UndoOrRedo passes false, because the step it has
    // just undone must remain redoable.
    if (ClearRedo) EditData()->RedoList->Clear();
    if (OnChange) OnChange(this);
    // Its item may have changed or gone: the application shows it again.
    HideSmartPopup();
    // Within a group the last change restarts the checking.
    TCustomZoroZudoEdit* active = GetActiveEditor();
    // The group may be open in this document or in the innermost cell, so both counts are tested.
    if (EditData()->UndoList->GroupModeCount > 0 || active->EditData()->UndoList->GroupModeCount > 0) return;
    TCustomZoroZudoEdit* root = GetRootEditor();
    // A check already under way is restarted with a delay; an idle one is started only in the
    // on-change mode, and in other modes stays idle.
    if (root->RVData()->LiveSpelling().Active())
        root->LiveSpellingRestartDelayed();
    else if (root->Settings().LiveSpellingMode == rvlspOnChange)
        root->StartLiveSpelling();
}

void TCustomZoroZudoEdit::DoCaretMove() {
    if (Destroying()) return;
    // A shown smart-popup button follows the caret.
    if (SmartPopupButton()) PlaceSmartPopup();
    if (OnCaretMove) OnCaretMove(this);
}

void TCustomZoroZudoEdit::PlaceSmartPopup() {
    TRVSmartPopupButton* button = SmartPopupButton();
    if (!button) return;
    // Up to the root and down again, so the button lands at the innermost caret whichever editor
    // of the chain makes the call.
    TRVEditRVData& data = *GetRootEditor()->GetActiveEditor()->EditData();
    button->RVData = &data;
    button->ItemNo = data.GetCaretItemNo();
    // A negative item number means no item, and the button then holds nil.
    button->Item = button->ItemNo >= 0 ? data.GetItem(button->ItemNo) : nullptr;
    PlaceSmartPopupButton();
}

bool TCustomZoroZudoEdit::CanUndo() const {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor(); inner && inner->CanUndo()) return true;
    return EditData()->CanUndo();
}

bool TCustomZoroZudoEdit::CanRedo() const {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor(); inner && inner->CanRedo()) return true;
    return EditData()->CanRedo();
}

void TCustomZoroZudoEdit::Undo() {
    UndoOrRedo(false);
}

void TCustomZoroZudoEdit::Redo() {
    UndoOrRedo(true);
}

void TCustomZoroZudoEdit::UndoOrRedo(bool Redo) {
    // A read-only editor always beeps, whatever the style sheet says.
    if (GetReadOnly()) {
        ++BeepCount;
        ::Beep();
        return;
    }
    TRVEditRVData& data = *EditData();
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        // The cell's steps come before the host's. With two steps in the cell and some in the
        // host, the first two Undo calls are passed on here and the third goes on to the host's
        // list.
        if (Redo ? inner->CanRedo() : inner->CanUndo()) {
            if (Redo)
                inner->Redo();
            else
                inner->Undo();
            return;
        }
        // With a cell open and nothing left in either history, the call ends silently; without a
        // cell the same case beeps.
        if (!(Redo ? data.CanRedo() : data.CanUndo())) return;
        // A step of the cell's own table gives the open cell its items
        // back around it, so the cell stays open; any other step needs the
        // cell's editor gone first, which waits for a handler of it to end.
        if (NextStepKeepsCell(Redo)) {
            // The cell's other list goes first into the host's history, as
            // a closing would put it, so that it keeps its order there.
            data.MergeSubDocumentUndo();
        } else {
            // The whole chain is asked, because closing this cell takes the cells open inside it
            // down too.
            for (TCustomZoroZudoEdit* cell = inner; cell; cell = cell->GetInplaceEditor())
                if (cell->RunsHandler()) {
                    // Nothing has changed yet: the message queues the same request for when the
                    // handler has returned.
                    PostMessage(this, Redo ? WM_RVDELAYEDREDO : WM_RVDELAYEDUNDO, 0, 0);
                    return;
                }
            CloseCellEditor();
        }
    } else if (!(Redo ? data.CanRedo() : data.CanUndo())) {
        data.BeepRefusal();
        return;
    }
    if (Redo)
        data.Redo();
    else
        data.Undo();
    // What was undone stays for redo.
    DoChange(false);
    // Looked up afresh, since the cell that was open before the step may be gone.
    TCustomZoroZudoEdit* active = GetActiveEditor();
    if (active->Visible() && active->CanFocus() && !active->Focused()) active->SetFocus();
}

bool TCustomZoroZudoEdit::NextStepKeepsCell(bool Redo) const {
    auto* cell = dynamic_cast<TRVTableInplaceEdit*>(GetInplaceEditor());
    int row, col;
    // Row and column are filled by GetEditedCell and mean nothing unless it returns true.
    if (!cell || !cell->Table || !cell->Table->GetEditedCell(row, col)) return false;
    // Its items move around the step: a cell open among them closes first.
    if (cell->GetInplaceEditor()) return false;
    const TRVEditRVData& data = *EditData();
    // The last group in the list is the next one to be played. The cast gives both arms of the
    // choice one type.
    const TRVUndoInfos* group = (Redo ? static_cast<TRVUndoList&>(*data.RedoList) : *data.UndoList).Last();
    if (!group) return false;
    // Every record of the group has to qualify. A group holding one record of this table and one
    // of another kind, such as a text change, returns false at the second. An empty group passes.
    for (const auto& info : group->Items) {
        if (auto* record = dynamic_cast<const TRVTableUndoRecord*>(info.get())) {
            if (&record->Table != cell->Table || record->OnlyOtherCells(row, col)) return false;
        } else if (auto* steps = dynamic_cast<const TRVUndoCellModify*>(info.get())) {
            // The range is tested before GetItem is called: with 4 items, an ItemNo of 4 is
            // refused without a lookup.
            if (steps->ItemNo < 0 || steps->ItemNo >= data.ItemCount() ||
                data.GetItem(steps->ItemNo) != cell->Table || steps->Row != row || steps->Col != col)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

void TCustomZoroZudoEdit::Beep() {
    // Without a style sheet, or with its sound off, the refusal is silent and BeepCount stays as
    // it is.
    if (Style() && Style()->UseSound) {
        ++BeepCount;
        ::Beep();
    }
}

bool TCustomZoroZudoEdit::ItemTextEdit(const AnsiString& OldText, TCustomRVData* RVData, int ItemNo,
                                       TRVTag& NewTag, int& NewStyleNo) {
    // The result tells whether a handler was there to ask, not whether it changed the tag or the
    // style.
    if (!OnItemTextEdit) return false;
    OnItemTextEdit(GetRootEditor(), OldText, RVData, ItemNo, NewTag, NewStyleNo);
    return true;
}

// ---------------------------------------------------------------- the caret

void TCustomZoroZudoEdit::ShowSystemCaret(const TRect& Rect) {
    // The old place is repainted as well as the new one, or a caret moving from x 10 to x 18 would
    // leave its first image behind.
    if (FCaretShown) InvalidateRect(FCaret);
    FCaret = Rect;
    FCaretShown = true;
    InvalidateRect(FCaret);
}

void TCustomZoroZudoEdit::HideSystemCaret() {
    if (!FCaretShown) return;
    FCaretShown = false;
    InvalidateRect(FCaret);
}

void TCustomZoroZudoEdit::SafeUpdateCaret(bool ScrollToCaret) {
    TRVEditRVData& data = *EditData();
    // Without a style sheet or a formatted layout there is no place to compute for the caret.
    if (!Style() || data.HasNoDrawItems()) return;
    try {
        data.UpdateCaret(ScrollToCaret, /*KeepStyles=*/true, /*CheckResizer=*/false);
    } catch (const EZoroZudoError&) {
        // The caret was reset before the error: report it once, go on.
        if (!FCaretErrorReported && Application) {
            // Set before the report, because showing the error can move the focus and bring a
            // caret update back here. Without an Application the mark stays clear, so a later
            // error can still be reported.
            FCaretErrorReported = true;
            Application->HandleException(this);
        }
    }
}

void TCustomZoroZudoEdit::Paint() {
    TCustomZoroZudo::Paint();
    // Drawn after the viewer's painting, so the caret lies on top. The focus is tested here too,
    // so a rectangle kept while the control is unfocused is not painted.
    if (FCaretShown && Focused()) {
        TCanvas* canvas = Canvas();
        canvas->Brush()->SetColor(clWindowText);
        canvas->FillRect(FCaret);
    }
}

void TCustomZoroZudoEdit::DoEnter() {
    TCustomZoroZudo::DoEnter();
    // Comes before the caret update, which does nothing while the document has no drawing items.
    EditData()->PrepareEmptyDocument();
    SafeUpdateCaret(/*ScrollToCaret=*/false);
    Invalidate();
}

void TCustomZoroZudoEdit::DoExit() {
    TCustomZoroZudo::DoExit();
    // The focus can leave while the control is being destroyed; its data is then left alone.
    if (Destroying()) return;
    EditData()->DeactivateJumps();
    HideSystemCaret();
}

void TCustomZoroZudoEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A pending press is played as a whole click by FinishPendingDrag, so the viewer must not
    // handle the same release again.
    if (!FinishPendingDrag(Button, Shift, X, Y)) TCustomZoroZudo::MouseUp(Button, Shift, X, Y);
    TRVEditRVData& data = *EditData();
    // Live hyperlinks (read-only, or Ctrl held) follow a left click.
    if (Button != TMouseButton::mbLeft || !(data.GetFlags() & rvflUseJumps)) return;
    // From client to document coordinates: a click at Y 20 with the view scrolled by 300 is tested
    // at 320.
    int x = X + data.GetHOffs(), y = Y + data.GetVOffs();
    // The areas' drawing items give their place after any format.
    for (const auto& jump : data.Jumps) {
        // Areas without a valid drawing item are skipped before the list is indexed.
        if (jump->DrawItemNo < 0 || jump->DrawItemNo >= data.DrawItems.Count()) continue;
        const TRVDrawLineInfo& d = *data.DrawItems[jump->DrawItemNo];
        // The right and bottom edges are excluded: Left 10 and Width 50 cover 10 to 59, so a click
        // on the border of two adjacent items hits just one.
        if (x >= d.Left && x < d.Left + d.Width && y >= d.Top && y < d.Top + d.Height) {
            // The area's number counts within this document and is shifted by its first number: 5
            // and 2 give 7. The loop ends here, since following the link may run application code
            // that alters the areas.
            data.DoJump(data.FirstJumpNo + jump->JumpNo);
            return;
        }
    }
}

void TCustomZoroZudoEdit::DoVScrolled() {
    TCustomZoroZudo::DoVScrolled();
    // The caret is kept in client pixels, so a scroll makes its rectangle stale. Asking to scroll
    // to the caret here would pull the view back and cancel the user's scroll.
    SafeUpdateCaret(/*ScrollToCaret=*/false);
}

void TCustomZoroZudoEdit::DoHScrolled() {
    TCustomZoroZudo::DoHScrolled();
    SafeUpdateCaret(/*ScrollToCaret=*/false);
}

// ---------------------------------------------------------------- keys

bool TCustomZoroZudoEdit::SearchText(const WideString& Text, const TRVTextSearchOptions& Options) {
    TRVEditRVData& data = *EditData();
    // A search from the edge ignores the open cell and covers this document from its end or start.
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor(); inner && !Options.FromEdge) {
        if (inner->SearchText(Text, Options)) return true;
        // On from the open cell: the table's other cells, then past it.
        TCustomRVItemInfo* item = data.GetActiveSubDocumentItem();
        // The position says where in the table the open cell stands, and ownership passes to
        // SearchTextAfter. If the item gives none, the plain search below takes over.
        std::unique_ptr<TRVStoreSubRVData> position;
        if (item && item->GetSubDocument(position, rvsdSelectionEnd) && position)
            return data.SearchTextAfter(Text, Options, data.GetItemNo(item), std::move(position));
    }
    return data.SearchText(Text, Options);
}

bool TCustomZoroZudoEdit::DeleteSelection() {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->DeleteSelection();
    TRVEditRVData& data = *EditData();
    // Nothing selected counts as success, so a caller can go on as after a deletion; false means
    // the selection is still there.
    if (!data.SelectionExists()) return true;
    if (!CanChange()) return false;
    bool done = data.DeleteSelection();
    // Reported only after a real deletion, so a refusal by the data neither marks the document
    // modified nor drops the redo steps.
    if (done) Change();
    return done;
}
