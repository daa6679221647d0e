// The editing data's life cycle (creation, clearing, formatting with the
// caret kept), its hyperlinks, and the hooks of saving, styles and item
// texts.
#include "richtext/editor/edit/RVERVData.h"

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/items/RVStyleUsage.h"

// Keeps the caret, the undo lists, the current styles and the hyperlink list of an editable
// document in step with its items. The caret is a draw item number and an index into
// CharPositions, which a new layout makes stale, so FormatDocument turns it into an item and
// offset first and looks it up again afterwards. The save methods build the hyperlink list around
// the base class's writer and drop it again. Style setters and change notices go through Editor
// when there is one and fall back to the document's own fields, while live spelling is reached
// through the outermost document.
void TRVCharPos::Assign(const TObject* Source) {
    if (auto* pos = dynamic_cast<const TRVCharPos*>(Source)) {
        Left = pos->Left;
        DrawItem = pos->DrawItem;
        DrawItemOffset = pos->DrawItemOffset;
    }
}

TRVEditRVData::TRVEditRVData(IRVControlHost& Host, TRVEditorLink* AEditor)
    : TZoroZudoRVData(Host), Editor(AEditor) {
    TabNavigation = rvtnNone;
    UndoList = std::make_unique<TRVUndoList>(this);
    RedoList = std::make_unique<TRVRedoList>(this);
}

// The lists are emptied in the body, while the document's members still exist. Left to member
// destruction, the records would call into a half-destroyed document.
TRVEditRVData::~TRVEditRVData() {
    // Records tell the document about the items they free.
    UndoList->Clear();
    RedoList->Clear();
}

// Drops what refers to draw items before the base class drops the layout. Afterwards -1 in both
// caret fields means that there is no caret position, which FormatDocument tests before it reads
// one.
void TRVEditRVData::ResetFormatting() {
    CharPositions.Clear();
    CaretDrawItem = -1;
    CaretPosIndex = -1;
    Resizer.reset();
    ResizeFrameShown = false;
    CaretTag = 0;
    EditStates &= ~TRVEditStates(rvesControlInsertsText);
    StopCustomCaretTimer();
    FreeCustomCaretBack();
    TZoroZudoRVData::ResetFormatting();
}

void TRVEditRVData::Clear() {
    TZoroZudoRVData::Clear();
    if (Editor) Editor->SetModified(false);
    UndoList->Clear();
    RedoList->Clear();
    LastSwitchableTextStyle = 0;
    SetCurTextStyle(0);
    SetCurParaStyle(0);
    // Makes the next top-level format pass KeepStyles=false to UpdateCaret. That format clears the
    // flag at its end, while a nested or skipped one returns earlier and leaves it set.
    EditStates |= rvesStylesReread;
}

// Gives an empty document one empty text item in the current styles, so that the caret has a draw
// item to stand in. Without a style sheet, or with items present, it does nothing.
void TRVEditRVData::PrepareEmptyDocument() {
    if (ItemCount() != 0 || !GetRVStyle()) return;
    AddTextItem(AnsiString(), CurrentTextStyle, CurrentParaStyle);
    Format();
    if (DrawItems.Count() > 0) {
        CaretDrawItem = 0;
        BuildCaretLine(DrawItemStartOffset(0) - 2);
        CaretPosIndex = 0;
    }
}

void TRVEditRVData::FormatDocument(bool Preserve, bool Force, bool NoScroll, int Depth, TCanvas* Canvas,
                                   bool OnlyTail, bool ItemFlagB, bool ItemFlagA) {
    if (EditStates & rvesLayoutApplying) return;
    // Runs before the area size test, so an empty document gets its item even when the format
    // itself is then skipped.
    PrepareEmptyDocument();
    // The flag swallows one call only: it is reset here, and the next call formats as usual.
    if (InAreaSizeUpdate) {
        InAreaSizeUpdate = false;
        return;
    }
    if (Depth != 0) {
        // A nested format leaves the caret as it was.
        TRVCharPosCollection positions = std::move(CharPositions);
        // Held aside together with CharPositions, because the index means nothing without the
        // collection it points into. All three are put back as they were, not recomputed.
        int drawItem = CaretDrawItem, index = CaretPosIndex;
        TZoroZudoRVData::FormatDocument(Preserve, Force, NoScroll, Depth, Canvas, OnlyTail, ItemFlagB,
                                        ItemFlagA);
        CharPositions = std::move(positions);
        CaretDrawItem = drawItem;
        CaretPosIndex = index;
        return;
    }
    bool keep = GetRVStyle();
    // The caret is carried over only when the caller asks to preserve it or formats just the tail;
    // otherwise it goes to the start of the document.
    bool keepCaret = keep && (Preserve || OnlyTail);
    int itemNo = -1, itemOffs = 0;
    if (keepCaret && CaretDrawItem >= 0 && CaretDrawItem < DrawItems.Count())
        if (const TRVCharPos* pos = CurrentCharPos()) {
            // The character position may name another draw item than CaretDrawItem, and its offset
            // counts within its own draw item, so the two are taken together.
            CaretDrawItem = pos->DrawItem;
            DrawItemToItem(CaretDrawItem, pos->DrawItemOffset, itemNo, itemOffs);
        }
    TZoroZudoRVData::FormatDocument(Preserve, Force, NoScroll, Depth, Canvas, OnlyTail, ItemFlagB, ItemFlagA);
    if (keep) {
        // An itemNo still at -1 means that no caret could be read before the format, which leads
        // to the start of the document as well. Otherwise the item and offset are mapped to the
        // new layout: a caret from draw item 7 in item 3 may now be in draw item 9, and a drawOffs
        // of 5 is handed to BuildCaretLine as 3.
        if (keepCaret && itemNo >= 0 && itemNo < ItemCount() && DrawItems.Count() > 0) {
            int drawItem, drawOffs;
            ItemToDrawItem(itemNo, itemOffs, drawItem, drawOffs);
            CaretDrawItem = drawItem;
            BuildCaretLine(drawOffs - 2);
        } else {
            // The selection goes too, since the caret does not stay where it was. With no draw
            // items the caret is left at -1.
            Deselect(false);
            if (DrawItems.Count() == 0) {
                CaretDrawItem = CaretPosIndex = -1;
                CharPositions.Clear();
            } else {
                CaretDrawItem = 0;
                BuildCaretLine(ItemStartOffset(0) - 2);
                CaretPosIndex = 0;
            }
        }
        UpdateCaret(/*ScrollToCaret=*/false, /*KeepStyles=*/!(EditStates & rvesStylesReread),
                    /*CheckResizer=*/false);
    }
    EditStates &= ~TRVEditStates(rvesStylesReread);
}

void TRVEditRVData::AfterFormatting() {
    StopCustomCaretTimer();
    StartCustomCaretTimer();
}

// ---------------------------------------------------------------- hyperlinks

int TRVEditRVData::ActivateJumps(bool Force) {
    if (!Force && IsReadOnly()) return 0;
    ClearJumps();
    TRVStyle* style = GetRVStyle();
    int counter = 0;
    // Goes over draw items, not items: a link laid out in two draw items gets two entries, each
    // with its own rectangle and both with the same JumpNo.
    for (int i = 0; i < DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& d = *DrawItems[i];
        const TCustomRVItemInfo& item = LiveItem(d.ItemNo);
        if (!item.GetBoolValueEx(iqxHyperlink, style)) continue;
        auto jump = std::make_unique<TRVJumpInfo>();
        jump->Data = this;
        jump->Left = d.Left;
        jump->Top = d.Top;
        jump->Width = d.Width;
        jump->Height = d.Height;
        jump->JumpNo = item.JumpID;
        jump->DrawItemNo = i;
        counter = std::max(counter, item.JumpID + 1);
        Jumps.push_back(std::move(jump));
    }
    SetFlags(GetFlags() | rvflUseJumps);
    EditStates &= ~TRVEditStates(rvesHyperlinkHighlighted);
    InvalidateRect(TRect{0, 0, GetWidth(), GetHeight()});
    return counter;
}

void TRVEditRVData::DeactivateJumps() {
    // Mirrors ActivateJumps(false), which does nothing in a read-only document, so a list built
    // there with Force survives a save.
    if (IsReadOnly() || !(GetFlags() & rvflUseJumps)) return;
    ClearJumps();
    SetFlags(GetFlags() & ~rvflUseJumps);
    EditStates &= ~TRVEditStates(rvesHyperlinkHighlighted);
    HoverJumpNo = -1;
    UpdateCaret(/*ScrollToCaret=*/false, /*KeepStyles=*/true, /*CheckResizer=*/false);
    InvalidateRect(TRect{0, 0, GetWidth(), GetHeight()});
}

// ---------------------------------------------------------------- styles

void TRVEditRVData::MarkUsedStyles(TRVStyleUsageInfo& Usage) {
    TZoroZudoRVData::MarkUsedStyles(Usage);
    // The styles for the next typed text count as used even when no item has them. The text style
    // is resolved first and stored back, so the number marked is the number kept; -1 is passed
    // over.
    if (CurrentTextStyle != -1) {
        CurrentTextStyle = GetResolvedCurTextStyle();
        TRVStyleUsageInfo::Mark(Usage.TextStyles, CurrentTextStyle);
    }
    if (CurrentParaStyle != -1) TRVStyleUsageInfo::Mark(Usage.ParaStyles, CurrentParaStyle);
}

void TRVEditRVData::AfterStylesDeleted(TRVStyleUsageInfo& Usage) {
    // Records hold the old style numbers, here and in the open cells.
    if (Editor) Editor->ClearUndo();
    // The document's own lists are emptied as well, which also covers a document without an
    // Editor.
    UndoList->Clear();
    RedoList->Clear();
    if (Usage.ExamineTextStyles) {
        if (CurrentTextStyle != -1)
            CurrentTextStyle = TRVStyleUsageInfo::Renumbered(Usage.TextStyles, CurrentTextStyle);
        int index = LastSwitchableTextStyle;
        // A usage entry of 0 stands for a deleted style. The marking above covers CurrentTextStyle
        // but not this index, so this one is tested and falls back to style 0.
        bool deleted = index >= 0 && index < Usage.TextStyles.Count() && Usage.TextStyles.GetItem(index) == 0;
        LastSwitchableTextStyle = deleted ? 0 : TRVStyleUsageInfo::Renumbered(Usage.TextStyles, index);
    }
    if (Usage.ExamineParaStyles && CurrentParaStyle != -1)
        CurrentParaStyle = TRVStyleUsageInfo::Renumbered(Usage.ParaStyles, CurrentParaStyle);
    if (!GetActiveSubDocument()) {
        EditStates |= rvesStylesAnnounceAgain;
        SetCurTextStyle(CurrentTextStyle);
        // Set a second time because SetCurTextStyle may have cleared it, as it does itself when
        // there is no Editor.
        EditStates |= rvesStylesAnnounceAgain;
        SetCurParaStyle(CurrentParaStyle);
        EditStates &= ~TRVEditStates(rvesStylesAnnounceAgain);
    }
    TZoroZudoRVData::AfterStylesDeleted(Usage);
}

void TRVEditRVData::ReleaseActiveSubDocument(TCustomRVData* SubDocument) {
    // Compared before the base call, which may change the active subdocument. Only the release of
    // the one that was open asks for the styles to be announced again.
    bool open = SubDocument && SubDocument == GetActiveSubDocument();
    TZoroZudoRVData::ReleaseActiveSubDocument(SubDocument);
    if (open) EditStates |= rvesStylesAnnounceAgain;
}

// With an Editor the number is handed on and this method does not store it; the field is written
// directly only without one.
void TRVEditRVData::SetCurTextStyle(int StyleNo) {
    if (Editor) {
        Editor->SetCurTextStyleNo(StyleNo);
        return;
    }
    CurrentTextStyle = StyleNo;
    EditStates &= ~TRVEditStates(rvesStylesAnnounceAgain);
}

void TRVEditRVData::SetCurParaStyle(int ParaNo) {
    if (Editor) {
        Editor->SetCurParaStyleNo(ParaNo);
        return;
    }
    CurrentParaStyle = ParaNo;
}

// ---------------------------------------------------------------- changes and item texts

void TRVEditRVData::ChangedEx(bool ClearRedo) {
    if (Editor) Editor->SetModified(true);
    if (!(EditStates & rvesControlInsertsText)) ClearCaretTag();
    if (Editor)
        Editor->DoChange(ClearRedo);
    else if (ClearRedo)
        RedoList->Clear();
}

// Keeps a copy of the tag only when the caret's item has the current text style. The earlier tag
// is cleared first, so it does not outlive an early return.
void TRVEditRVData::RememberCaretTag() {
    ClearCaretTag();
    int itemNo = GetCaretItemNo();
    if (itemNo < 0) return;
    const TCustomRVItemInfo& item = LiveItem(itemNo);
    if (item.StyleNo == CurrentTextStyle) CaretTag = DuplicateTag(item.Tag);
}

// Null when the outermost document is missing, is of another class or has its checker inactive;
// the spelling methods below then do nothing.
TRVLiveSpelling* TRVEditRVData::RootLiveSpelling() const {
    auto* root = dynamic_cast<TZoroZudoRVData*>(GetOuterRootData());
    return root && root->LiveSpelling().Active() ? &root->LiveSpelling() : nullptr;
}

// The items are this document's, also in an open cell's editor, whose
// source (the cell) is empty while it is open.
void TRVEditRVData::RecheckLiveSpellingFrom(int ItemNo, int Offset, bool ClearMarks) {
    TRVLiveSpelling* spelling = RootLiveSpelling();
    if (!spelling || ItemNo < 0 || ItemNo >= ItemCount()) return;
    // Starts one position before Offset and not below 0: offset 5 clears from 4, offset 0 from 0.
    if (ClearMarks) LiveItem(ItemNo).ClearWordPaintersFrom(std::max(Offset - 1, 0));
    spelling->RecheckFrom(*this, ItemNo);
}

void TRVEditRVData::CheckLiveSpellingWord() {
    TRVLiveSpelling* spelling = RootLiveSpelling();
    if (!spelling || CaretDrawItem < 0 || DrawItems.Count() == 0) return;
    spelling->CheckModifiedWord(*this, GetCaretItemNo());
}

void TRVEditRVData::LiveSpellingTextInserted(int ItemNo, int Pos, char16_t Ch) {
    if (TRVLiveSpelling* spelling = RootLiveSpelling()) spelling->TextInserted(*this, ItemNo, Pos, Ch);
}

void TRVEditRVData::LiveSpellingTextDeleted(int ItemNo, int Pos, int Count) {
    if (TRVLiveSpelling* spelling = RootLiveSpelling()) spelling->TextDeleted(*this, ItemNo, Pos, Count);
}

bool TRVEditRVData::DoItemTextEdit(const AnsiString& OldText, int ItemNo) {
    return DoItemTextEditGrouped(OldText, ItemNo, rvutNone);
}

// Offers the edited item's tag and style to the Editor as local copies and applies what came back
// different as undoable steps. True means that something was changed, not merely that the Editor
// answered.
bool TRVEditRVData::DoItemTextEditGrouped(const AnsiString& OldText, int ItemNo, uint8_t UndoType) {
    if (!Editor) return false;
    const TCustomRVItemInfo& item = LiveItem(ItemNo);
    TRVTag newTag = item.Tag;
    int newStyleNo = GetActualStyle(item);
    if (!Editor->ItemTextEdit(OldText, this, ItemNo, newTag, newStyleNo)) return false;
    // Both comparisons are made before either step runs, since the steps change the item they
    // read.
    bool tagChanged = !TagsAreEqual(newTag, item.Tag);
    bool styleChanged = newStyleNo != GetActualStyle(item);
    if (!tagChanged && !styleChanged) return false;
    // A group is begun only once a change is certain, so no empty one is left. With rvutNone, as
    // from DoItemTextEdit, none is begun here.
    if (UndoType != rvutNone) BeginUndoGroup(UndoType, true);
    if (tagChanged) UndoableSetTag(ItemNo, newTag);
    if (styleChanged) UndoableSetStyleNo(ItemNo, newStyleNo);
    return true;
}

bool TRVEditRVData::HasPersistentCheckpoint(int ItemNo) const {
    const TRVCPInfo* cp = LiveItem(ItemNo).Checkpoint.get();
    return cp && cp->Persistent;
}

// Looks back to the paragraph's first item, then ahead to the next paragraph start. In a paragraph
// of items 4 to 7, item 6 leads to 6, 5, 4 and then 7.
bool TRVEditRVData::ParaHasPersistentCheckpoint(int ItemNo) const {
    for (int i = ItemNo; i >= 0; --i) {
        if (HasPersistentCheckpoint(i)) return true;
        if (IsParaStart(i)) break;
    }
    for (int i = ItemNo + 1; i < ItemCount() && !IsParaStart(i); ++i)
        if (HasPersistentCheckpoint(i)) return true;
    return false;
}

// False only when there is a persistent checkpoint and no neighbour can take it; an item without
// one gives true.
bool TRVEditRVData::MovePersistentCheckpoint(int ItemNo, bool Backward) {
    if (!HasPersistentCheckpoint(ItemNo)) return true;
    int target = -1;
    // The target stays in the paragraph and must not hold a persistent checkpoint already. Forward
    // is tried first unless Backward is set, then the item before: from the last item 6 of a
    // paragraph the checkpoint goes to 5.
    if (!Backward && ItemNo + 1 < ItemCount() && !IsParaStart(ItemNo + 1) &&
        !HasPersistentCheckpoint(ItemNo + 1))
        target = ItemNo + 1;
    else if (ItemNo > 0 && !IsParaStart(ItemNo) && !HasPersistentCheckpoint(ItemNo - 1))
        target = ItemNo - 1;
    if (target < 0) return false;
    UndoableMoveCheckpoint(ItemNo, target);
    return true;
}

bool TRVEditRVData::SaveRtf(TStream& Stream, const AnsiString& Path, bool SelectionOnly, int Level,
                            TColor Color, TRVRTFTables* Tables, bool CompleteDocument) {
    if (!(GetFlags() & rvflEdited))
        return TZoroZudoRVData::SaveRtf(Stream, Path, SelectionOnly, Level, Color, Tables, CompleteDocument);
    // Writers ask hyperlinks for their targets, live or not.
    ActivateJumps(false);
    // The guard runs after the base call has returned, and also when it throws.
    TScopeGuard deactivate([&] { DeactivateJumps(); });
    return TZoroZudoRVData::SaveRtf(Stream, Path, SelectionOnly, Level, Color, Tables, CompleteDocument);
}

bool TRVEditRVData::SaveHtml(TStream& Stream, const AnsiString& Path, const AnsiString& Title,
                             const AnsiString& ImagesPrefix, TRVHtmlSaveOptions Options, TColor Color,
                             int& ImageSaveNo, int LeftMargin, int TopMargin, int RightMargin,
                             int BottomMargin, const TRVBackground* Background, TRVList* Bullets) {
    auto save = [&] {
        return TZoroZudoRVData::SaveHtml(Stream, Path, Title, ImagesPrefix, Options, Color, ImageSaveNo,
                                         LeftMargin, TopMargin, RightMargin, BottomMargin, Background,
                                         Bullets);
    };
    if (!(GetFlags() & rvflEdited)) return save();
    ActivateJumps(false);
    // Declared after ActivateJumps and before the save, so the list lasts until the writer is
    // done.
    TScopeGuard deactivate([&] { DeactivateJumps(); });
    return save();
}

bool TRVEditRVData::SaveHtmlCss(TStream& Stream, const AnsiString& Path, const AnsiString& Title,
                                const AnsiString& ImagesPrefix, const AnsiString& ExtraStyles,
                                const AnsiString& ExternalCSS, const AnsiString& CPPrefix,
                                TRVHtmlSaveOptions Options, TColor Color, TColor& CurrentFileColor,
                                int& ImageSaveNo, int LeftMargin, int TopMargin, int RightMargin,
                                int BottomMargin, const TRVBackground* Background, TRVList* Bullets) {
    auto save = [&] {
        return TZoroZudoRVData::SaveHtmlCss(Stream, Path, Title, ImagesPrefix, ExtraStyles, ExternalCSS,
                                            CPPrefix, Options, Color, CurrentFileColor, ImageSaveNo,
                                            LeftMargin, TopMargin, RightMargin, BottomMargin, Background,
                                            Bullets);
    };
    if (!(GetFlags() & rvflEdited)) return save();
    ActivateJumps(false);
    TScopeGuard deactivate([&] { DeactivateJumps(); });
    return save();
}

// The cast requires RVTextItemClass to create a TRVTextItemInfo or a class derived from it. The
// new item belongs to the caller and is not added to Data here.
std::unique_ptr<TRVTextItemInfo> CreateTextItemFrom(const TCustomRVItemInfo& Source, TCustomRVData* Data) {
    auto item = std::unique_ptr<TRVTextItemInfo>(
        static_cast<TRVTextItemInfo*>(RVTextItemClass.Create(Data).release()));
    item->AssignProperties(Source);
    // Comes after AssignProperties so that just these two options carry over, whatever that call
    // has set.
    item->ItemOptions = Source.ItemOptions & (ioContinuesParagraph | ioUnicodeText);
    // The tag is duplicated so that the two items do not share one.
    item->Tag = DuplicateTag(Source.Tag);
    // The checkpoint stays with the source item alone.
    item->Checkpoint.reset();
    return item;
}
