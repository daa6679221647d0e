// The document data of an editing control: the formatted document with a
// caret, the caret's line of positions, the current text and paragraph
// styles, the undo and redo lists with the recording state, and every
// undoable elementary change. It is the viewer's document data; what only
// an editor keeps is reached through TRVEditorLink, which the editor
// implements (nil: the defaults of a fresh editable editor).
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "richtext/editor/edit/RVItemResizer.h"
#include "richtext/editor/edit/RVRTFInsertion.h"
#include "richtext/editor/edit/RVUndo.h"
#include "richtext/editor/tables/RVTableUndo.h"
#include "richtext/engine/viewdata/ZoroZudoRVData.h"

class TRVFReader;

// ---- the editor's switches that the data reads (TRVEditorOptions)
using TRVEditorOptions = uint16_t;
enum TRVEditorOption : uint16_t {
    rvoClearTagOnStyleApp = 1 << 0,
    rvoCtrlJumps = 1 << 1,
    rvoDoNotWantReturns = 1 << 2,
    rvoDoNotWantShiftReturns = 1 << 3,
    rvoWantTabs = 1 << 4,
    rvoAutoSwitchLang = 1 << 5,
    rvoHideReadOnlyCaret = 1 << 6,
    rvoNoImageResize = 1 << 7,
    rvoNoCaretHighlightJumps = 1 << 8,
};
inline constexpr TRVEditorOptions RVDefaultEditorOptions = rvoCtrlJumps | rvoWantTabs;

// State of the editing data beside the engine's (EditStates).
using TRVEditStates = uint16_t;
enum TRVEditState : uint16_t {
    rvesLayoutApplying = 1 << 0,
    rvesHyperlinkHighlighted = 1 << 1,
    rvesStylesAnnounceAgain = 1 << 2,
    rvesStylesReread = 1 << 3,
    rvesMergingSubDocUndo = 1 << 4,
    rvesStyleAppReformat = 1 << 5,
    rvesControlInsertsText = 1 << 6,
    rvesBackspaceAsksChange = 1 << 7,
};

// What the editing data asks of and tells its control. The control owns
// the flags and events; the data calls these and nothing of the toolkit.
class TRVEditorLink {
public:
    virtual ~TRVEditorLink() = default;
    virtual bool IsReadOnly() const = 0;
    virtual TRVEditorOptions GetEditorOptions() const = 0;
    virtual bool IsFocused() const = 0;
    virtual bool IsDestroying() const = 0;
    virtual int GetCustomCaretInterval() const = 0;
    virtual void SetModified(bool Value) = 0;
    // The control's change notification (sets Modified, clears the redo
    // list when asked, fires OnChange).
    virtual void DoChange(bool ClearRedo) = 0;
    virtual void DoCaretMove() = 0;
    // Store the number in the data and fire the style events.
    virtual void SetCurTextStyleNo(int Value) = 0;
    virtual void SetCurParaStyleNo(int Value) = 0;
    // The system caret of the control's window, in client pixels.
    virtual void ShowSystemCaret(const TRect& Rect) = 0;
    virtual void HideSystemCaret() = 0;
    virtual void Beep() = 0;
    // Empties the undo and redo lists of the control and of the editors of
    // the cells open in it.
    virtual void ClearUndo() {}
    // OnMeasureCustomCaret and OnDrawCustomCaret: a caret the application
    // paints itself, when it assigns the drawing event.
    virtual bool HasCustomCaret() const { return false; }
    virtual void MeasureCustomCaret(TRect&) {}
    virtual void DrawCustomCaret(TCanvas&, const TRect&) {}
    // OnItemTextEdit; false when no handler is assigned.
    virtual bool ItemTextEdit(const AnsiString& OldText, TCustomRVData* RVData, int ItemNo, TRVTag& NewTag,
                              int& NewStyleNo) = 0;
    // The control's RTF reader, made on first need; nil when it has none.
    virtual TRVRTFInsertion* GetRTFReadProperties() { return nullptr; }
    // OnItemResize of the root editor, after an item was resized; a table
    // tells what it resized in Val1 and Val2.
    virtual void ItemResized(TCustomRVData* /*RVData*/, int /*ItemNo*/, int /*Val1*/, int /*Val2*/) {}
    // An editor control over a cell of Table at ItemNo, child of this
    // control; nil when the control makes none.
    virtual TRVTableInplaceEditor* CreateTableInplaceEditor(TRVTableItemInfo& /*Table*/, int /*ItemNo*/) {
        return nullptr;
    }
    // An invisible editor for a table's operations on its cells; nil for a
    // control that makes none.
    virtual std::unique_ptr<TRVTableCellEditor> CreateTableCellEditor() { return nullptr; }
    // The in-place editor of Item (an item holding an edited sub-document)
    // moves its undo records into this document.
    virtual void MergeInplaceUndo(TCustomRVItemInfo& /*Item*/) {}
    // Whether a change may start now; the control refuses with a beep.
    virtual bool AllowsChange() {
        if (!IsReadOnly()) return true;
        Beep();
        return false;
    }
};

// One caret position of the caret's line.
// How a text search runs: forward or backward, from the caret or from the
// document's edge, with letter case or without, whole words only or any.
struct TRVTextSearchOptions {
    bool Forward = true;
    bool FromEdge = false;
    bool MatchCase = false;
    bool WholeWord = false;
};

class TRVCharPos : public TObject {
public:
    int32_t Left = 0;
    int32_t DrawItem = -1;
    int32_t DrawItemOffset = -1;
    // The caret line is drawn at Left + CaretShift - 1.
    int32_t CaretShift = 0;
    // Copies a TRVCharPos's place, never its shift; ignores other sources.
    void Assign(const TObject* Source);
};

class TRVCharPosCollection {
public:
    int Count() const { return int(FItems.size()); }
    TRVCharPos& GetItem(int Index) { return *FItems.at(size_t(Index)); }
    const TRVCharPos& GetItem(int Index) const { return *FItems.at(size_t(Index)); }
    TRVCharPos& Add() { return *FItems.emplace_back(std::make_unique<TRVCharPos>()); }
    void Delete(int Index) { FItems.erase(FItems.begin() + Index); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TRVCharPos>> FItems;
};

class TRVEditRVData : public TZoroZudoRVData, public TRVTableUndoHost {
public:
    TRVEditRVData(IRVControlHost& Host, TRVEditorLink* Editor);
    ~TRVEditRVData() override;

    TRVEditorLink* Editor;
    // The caret and the partial runs of editing need true lines everywhere.
    bool CanFormatLazily() const override { return false; }
    int32_t LastSwitchableTextStyle = 0;
    TRVTag CaretTag;
    bool FirstLoadedItemPlaced = false;
    // Timer 3 of the control runs and redraws the custom caret.
    bool CustomCaretShown = false;
    TRect CaretRect;
    // Where the custom caret stands: the next paint there draws it. The
    // window keeps a back buffer, so taking the caret away is a repaint of
    // its rectangle from the document rather than saved pixels put back.
    TRect CustomCaretRect;
    bool CustomCaretDrawn = false;
    int32_t CurrentTextStyle = 0;
    int32_t CurrentParaStyle = 0;
    std::unique_ptr<TRVUndoList> UndoList;
    std::unique_ptr<TRVRedoList> RedoList;
    // 0 nowhere, 1 the undo list, 2 the redo list.
    uint8_t UndoRecording = 0;
    int32_t CaretDrawItem = -1;
    int32_t CaretPosIndex = -1;
    TRVCharPosCollection CharPositions;
    int32_t CaretHeight = 0;
    TRVEditStates EditStates = 0;

    // ---- life cycle (RVERVData.cpp)
    void ResetFormatting() override;
    void Clear() override;
    void FormatDocument(bool Preserve, bool Force, bool NoScroll, int Depth, TCanvas* Canvas, bool OnlyTail,
                        bool ItemFlagB, bool ItemFlagA) override;
    // An empty document gets one empty text item in the current styles.
    void PrepareEmptyDocument();
    int ActivateJumps(bool Force);
    void DeactivateJumps();
    void AfterFormatting() override;
    void MarkUsedStyles(TRVStyleUsageInfo& Usage) override;
    void AfterStylesDeleted(TRVStyleUsageInfo& Usage) override;
    // An open cell closed: the current styles are the cell's no more, so
    // the next caret update announces this document's again.
    void ReleaseActiveSubDocument(TCustomRVData* SubDocument) override;
    bool IsReadOnly() const { return Editor && Editor->IsReadOnly(); }
    // The control's consent to a change (beeps when refused).
    bool EditorCanChange() { return !Editor || Editor->AllowsChange(); }
    // A refusal of the document: the control's beep.
    void BeepRefusal() {
        if (Editor) Editor->Beep();
    }
    TRVEditorOptions GetEditorOptions() const {
        return Editor ? Editor->GetEditorOptions() : RVDefaultEditorOptions;
    }

    // ---- the caret's line and its display (RVERVDataCaret.cpp)
    void BuildCaretLine(int Target);
    void UpdateCaret(bool ScrollToCaret, bool KeepStyles, bool CheckResizer);
    // The usual shapes. CaretMoved: the view follows the caret, and the
    // current styles become those at its place; CaretMovedKeepingView: the
    // same where the caller scrolls the view itself; CaretAfterEdit: as
    // CaretMoved, and the handles of a picture the edit selected or left
    // are looked at again.
    void CaretMoved() { UpdateCaret(true, false, false); }
    void CaretMovedKeepingView() { UpdateCaret(false, false, false); }
    void CaretAfterEdit() { UpdateCaret(true, false, true); }
    // Puts the caret at an item position, without a selection.
    void SetCaretAt(int ItemNo, int ItemOffset);

    // ---- caret and selection queries (RVERVDataCaret.cpp)
    int GetCaretItemNo();
    int GetCaretItemOffset();
    const TRVCharPos* CurrentCharPos() const;
    bool SelectionExists() const { return SelStartDrawItem >= 0 && SelEndDrawItem >= 0; }
    // Drops the selection for an editing step, an open cell staying open;
    // with RaiseEvent the caret moves.
    void Deselect(bool RaiseEvent);
    // With RaiseEvent, a dropped selection, cells selected or an open cell
    // give the caret back.
    void Deselect(TCustomRVItemInfo* Except, bool RaiseEvent) override;
    // The caret shown again after a deselect tells its move itself.
    bool CaretMoveFollows = false;
    // The engine's selection changed (the mouse): the caret follows it.
    void DoSelect() override;
    // The editor starts its drags itself, before its data sees the press.
    bool CanStartDrag() const override { return false; }
    void GetSelectionBounds(int& StartNo, int& StartOffs, int& EndNo, int& EndOffs, bool Normalize);
    void GetSelectionDrawBounds(int& StartDrawItem, int& StartOffs, int& EndDrawItem, int& EndOffs,
                                bool Normalize);
    void GetSelectionStartDrawItem(int& DrawItem, int& Offs) const;
    void SetSelectionBounds(int StartNo, int StartOffs, int EndNo, int EndOffs);
    void SelectionChanged(bool ShowCaret) override;
    void CollapseSelectionToCaret();
    void ExtendSelectionToCaret();
    bool IsCaretAtParaStart(bool ParaOnly);
    bool IsCaretAtParaEnd(bool ParaOnly);
    bool IsCaretOnLastLine() const;
    bool IsCaretAtLineStart() const { return CaretPosIndex == 0; }
    bool IsCaretAtLineEnd() const { return CaretPosIndex == CharPositions.Count() - 1; }
    void SkipMarkerAtBound(int& ItemNo, int& Offset, bool Forward) const;
    int SkipMarkerAtCaret(bool Forward);
    int GetSingleSelectedItem();
    void SetPartialSelectedItem(TCustomRVItemInfo* Item) override;
    // A partial selection that goes moves the caret as the user sees it.
    void DeselectPartialItems(TCustomRVItemInfo* Except) override;
    void GetSearchStart(bool Forward, bool FromEdge, int& ItemNo, int& Offset);
    // Selects Length characters from Offset of a drawing item, the caret at
    // their end (CaretAtEnd) or start.
    void SelectFoundText(int DrawItemNo, int Offset, bool CaretAtEnd, int Length);

    // ---- text search. A match lies in one item's text; it is selected with
    // the caret at its far side in the search's direction, so the next search
    // goes on from there. A match in a sub-document (a table cell) opens it
    // for editing and is selected in the editor's document. False when
    // nothing was found (nothing changes then).
    bool SearchText(const WideString& Text, const TRVTextSearchOptions& Options);
    // The search after the sub-document at Position of item ItemNo (the cell
    // an open editor searched already), then past the item.
    bool SearchTextAfter(const WideString& Text, const TRVTextSearchOptions& Options, int ItemNo,
                         std::unique_ptr<TRVStoreSubRVData> Position);

    // ---- the custom caret (RVERVDataCustomCaret.cpp; the control paints
    // through OnDrawCustomCaret)
    void StartCustomCaretTimer();
    void StopCustomCaretTimer();
    // Takes the caret away and shows it again at the caret rectangle.
    void DrawCustomCaret();
    void HideCustomCaret();
    // Forgets the caret without repainting where it stood.
    void FreeCustomCaretBack() { CustomCaretDrawn = false; }
    // The application may draw its caret now: this document has the
    // keyboard, and no open cell, selected cells, resize handles or drop
    // caret stand for the caret.
    bool CustomCaretAllowed() const;
    // The document, then the custom caret over it while the timer runs.
    void PaintBuffered(TCanvas& Canvas, const TRect& Clip) override;
    bool HasNoDrawItems() const { return DrawItems.Count() == 0; }
    TPoint GetImeCaretPos() const;

    // ---- recording (RVERVDataUndo.cpp)
    TRVUndoList* GetActiveUndoList() const;
    void BeginUndoGroup(uint8_t UndoType, bool MergeSubDocuments = false);
    void BeginUndoCustomGroup(uint8_t UndoType, const AnsiString& Caption, bool MergeSubDocuments = false);
    void BeginRedoGroup(uint8_t UndoType, const AnsiString& Caption);
    void SetUndoGroupMode(bool Enter) { UndoList->SetGroupMode(Enter); }
    void MergeSubDocumentUndo();
    // The document that steps kept apart from their editor (an open cell's,
    // a command's on cells) tell of the items they free: the outermost
    // editing document, which outlives every editor of a cell inside it.
    TRVEditRVData& OutermostEditData() const;
    void RecordModifyItemTerminator(int ItemNo, bool Opening);
    void RecordReformatRange(int ItemNo, int LastAffectedItemNo, bool SuperReformat);
    int GetParaEndItem(int ItemNo) const;
    bool SetParaNoRange(int First, int Last, bool& FullReformat, int ParaNo);
    // Undo and redo of the last group, with the least re-formatting.
    bool CanUndo() const { return UndoList->Count() > 0; }
    bool CanRedo() const { return RedoList->Count() > 0; }
    void Undo();
    void Redo();

    // ---- a table item's grid operations, each one undo group
    // (RVERVDataUndo.cpp)
    bool TableUndoEnabled() const override { return UndoList->Limit != 0; }
    void BeginTableUndoGroup() override;
    void EndTableUndoGroup() override;
    void AddTableUndo(std::unique_ptr<TRVTableUndoRecord> Record) override;
    bool TableCanChange() override { return EditorCanChange(); }
    std::unique_ptr<TRVTableCellEditor> CreateTableCellEditor() override {
        return Editor ? Editor->CreateTableCellEditor() : nullptr;
    }
    int BeginTableWidthChange(int ItemNo) override;
    void EndTableWidthChange(int ItemNo, int OldMinWidth) override;
    TRVTableInplaceEditor* CreateTableInplaceEditor(TRVTableItemInfo& Table, int ItemNo) override;
    void TableResized(int ItemNo, bool Full) override;
    void TableCellChanged(bool ClearRedo) override { ChangedEx(ClearRedo); }
    void TableItemResized(int ItemNo, int Val1, int Val2) override {
        if (Editor) Editor->ItemResized(this, ItemNo, Val1, Val2);
    }
    bool TableReadOnly() const override { return IsReadOnly(); }

    // ---- the undoable primitives (RVERVDataUndo.cpp; by property name
    // RVERVDataProps.cpp); each records its reversal first
    void UndoableDeleteItem(int ItemNo, bool& FullReformat);
    void UndoableDeleteItems(int First, int Last, bool& FullReformat);
    void UndoableDeleteSubstring(int ItemNo, int Index, int Count);
    void UndoableInsertSubstring(int ItemNo, int Index, const AnsiString& Text);
    void UndoableChangeText(int ItemNo, const AnsiString& NewText);
    void UndoableInsertItem(int ItemNo, AnsiString& Text, bool& FullReformat, bool FromUndoList,
                            std::unique_ptr<TCustomRVItemInfo> Item);
    // List is in reverse document order; its items are taken.
    void UndoableInsertItems(int ItemNo, std::vector<TRVUndoStringItemListInfo::TEntry>& List,
                             bool& FullReformat, bool FromUndoList);
    void UndoableSetParaNoRange(int First, int Last, bool& FullReformat, int ParaNo);
    bool UndoableSetParaNoList(int First, const std::vector<int32_t>& List, bool& FullReformat);
    void UndoableSetStyleNo(int ItemNo, int StyleNo);
    void UndoableSetAssociatedTextStyleNo(int ItemNo, int StyleNo);
    void UndoableSetContinuesParagraph(int ItemNo, bool Value, bool& FullReformat, int ParaNo);
    void UndoableSetLineBreakBefore(int ItemNo, bool Value, bool& FullReformat);
    void UndoableSetPageBreakBefore(int ItemNo, bool Value);
    void UndoableSetTag(int ItemNo, const TRVTag& Tag);
    void UndoableSetExtraIntProperty(int ItemNo, int Prop, int Value);
    void UndoableSetExtraStrProperty(int ItemNo, int Prop, const AnsiString& Value);
    // Published properties by name, of the item or of its sub-document at
    // SubDocument (nil: the item), between the item's property hooks. A
    // record of RecordClass holds the old values; nothing is recorded or set
    // for equal values. Each answers the record it made, or nil.
    TRVUndoModifyItemProps* UndoableSetOrdProperty(int ItemNo, const TRVStoreSubRVData* SubDocument,
                                                   TRVUndoPropsClass RecordClass, bool AffectsSize,
                                                   bool AffectsWidth, int64_t Value,
                                                   const AnsiString& PropName);
    TRVUndoModifyItemProps* UndoableSetStrProperty(int ItemNo, const TRVStoreSubRVData* SubDocument,
                                                   TRVUndoPropsClass RecordClass, bool AffectsSize,
                                                   bool AffectsWidth, const AnsiString& Value,
                                                   const AnsiString& PropName);
    TRVUndoModifyItemProps*
    UndoableSetOrdProperties(int ItemNo, const TRVStoreSubRVData* SubDocument, TRVUndoPropsClass RecordClass,
                             bool AffectsSize, bool AffectsWidth,
                             const std::vector<std::pair<AnsiString, int64_t>>& Values);
    TRVUndoModifyItemProps* UndoableSetVisibleBorders(int ItemNo, const TRVStoreSubRVData* SubDocument,
                                                      bool Left, bool Top, bool Right, bool Bottom);
    void UndoableAddCheckpoint(int ItemNo, std::unique_ptr<TRVCPInfo> Checkpoint);
    void UndoableDeleteCheckpoint(int ItemNo);
    void UndoableMoveCheckpoint(int FromItemNo, int ToItemNo);
    void UndoableJoinItems(int ItemNo);
    // Plain constructors of text items, recording nothing.
    std::unique_ptr<TRVTextItemInfo> CreateTextItem(const TRVTag& Tag, int ParaNo, bool LineBreakBefore,
                                                    bool ContinuesParagraph, int StyleNo);
    std::unique_ptr<TRVTextItemInfo> CreateTextItemLike(const TRVTag& Tag, const TCustomRVItemInfo& Source,
                                                        bool LineBreakBefore, bool ContinuesParagraph);

    // ---- inserting items at the caret (RVERVDataInsert.cpp)
    // Puts Item at the caret: splits or replaces the caret's text item and
    // keeps markers, persistent checkpoints and sticking items sound; no
    // format, no caret move. Item is taken (nil afterwards); ItemNo -1 when
    // a list marker was consumed without an insertion.
    bool PlaceItemAtCaret(std::unique_ptr<TCustomRVItemInfo>& Item, AnsiString& Text, int& ListNo,
                          bool& FullReformat, int& NewCount, int& ItemNo, bool NotifyTextEdit,
                          bool InheritTag, AnsiString& SplitText);
    // The whole insertion of one item: placed, formatted, the caret moved.
    bool InsertItemAtCaret(std::unique_ptr<TCustomRVItemInfo> Item, AnsiString& Text, bool NotifyTextEdit,
                           bool CaretBeforeItem, bool InheritTag, AnsiString& SplitText);
    void InsertNewTextItem(const AnsiString& Text, int ItemNo, bool& FullReformat, bool LineBreakBefore,
                           bool ContinuesParagraph, int StyleNo, int ParaNo, const TRVTag& Tag);
    void InsertTextItemLike(const AnsiString& Text, int ItemNo, bool& FullReformat, bool LineBreakBefore,
                            bool ContinuesParagraph, const TCustomRVItemInfo& Source, const TRVTag& Tag);
    void InsertEmptyTextItem(int ItemNo, const TRVTag& Tag, bool LineBreakBefore, bool ContinuesParagraph,
                             int StyleNo, int ParaNo);

    // ---- deleting the selection (RVERVDataDelete.cpp; PlaceCaret
    // RVERVDataInsert.cpp)
    bool CanDeleteSelection();
    bool DeleteSelection();
    // Formats the paragraphs of the drawing items again, or the whole
    // document when the change asks for it and the width changed; true
    // when it formatted the whole document.
    bool ReformatAfterEdit(bool FullReformat, int FirstDrawItem, int LastDrawItem, int ItemCountDelta);
    // Gives the whole paragraph of the caret one paragraph style, recorded.
    void ApplyParaNoToCaretParagraph(int ParaNo);
    // The caret at an item position: off a list marker, its line built,
    // shown; the current styles follow it unless KeepStyles.
    void PlaceCaret(int ItemNo, int ItemOffset, bool KeepStyles, bool CheckResizer = false);

    // ---- typing and Enter (RVERVDataTyping.cpp)
    // One typed character (raw: one byte, two for a Unicode style).
    void TypeText(const AnsiString& Text, char Key);
    bool PressEnter(bool LineBreak, bool SkipListExit);

    // ---- Delete and Backspace (nothing selected; RVERVDataBackspace.cpp);
    // each answers whether it changed the document: a refusal, nothing to
    // delete and a mere caret move leave it as it was
    bool PressBackspace(bool ByWord, bool FromDelete, bool AtDrawItemEnd);
    bool PressDelete(bool ByWord, bool Repeated);
    bool IsEmptyTextItem(int ItemNo) const;

    // ---- caret movement (RVERVDataMove.cpp); each answers whether the caret
    // stood at the document's edge in the direction of the move
    bool MoveCaretLeft(bool Shift, bool Ctrl);
    bool MoveCaretRight(bool Shift, bool Ctrl);
    bool MoveCaretUp(bool Shift, bool Ctrl);
    bool MoveCaretDown(bool Shift, bool Ctrl);
    // An item under the caret's x on the next line (a table) may take it.
    bool EnterDrawItem(int DrawItemNo, int X, int From, bool Shift, bool Ctrl);
    bool MoveCaretHome(bool ToDocumentStart);
    bool MoveCaretEnd(bool ToDocumentEnd);
    bool MoveCaretPageUp();
    bool MoveCaretPageDown();
    void MoveCaretParaUp();
    void MoveCaretParaDown();
    // A word starts between characters Index - 1 and Index of a text.
    bool IsWordBoundary(const AnsiString& Text, int Index, TRVItemOptions Options) const;

    // ---- applying styles (RVERVDataStyles.cpp)
    // The control's conversion: the new style for an old one (a text style,
    // or a paragraph style when AppliedToText is false and the call is
    // about paragraphs). Nil: UserData is the new style.
    using TRVStyleConversion = std::function<void(int StyleNo, int ParaNo, int UserData, bool AppliedToText,
                                                  int& NewStyleNo, bool ToWholeParagraphs)>;
    TRVStyleConversion CurStyleConversion;
    int ConvertStyle(int StyleNo, int ParaNo, int UserData, bool AppliedToText, bool ToWholeParagraphs);
    // Text stored for one style, as the kind (ANSI or UTF-16) of another.
    AnsiString TextInStyleKind(const AnsiString& Text, bool Unicode, int OldStyle, int NewStyle,
                               int ParaNo) const;
    void ConvertWholeItem(int ItemNo, int UserData, bool ToWholeParagraphs);
    // Mode: what items with sub-documents repeat inside (0 paragraph style,
    // 1 text style, 2 and 3 the user's conversions, 4 and 5 templates).
    void ApplyTextStyleToSelection(int UserData, uint8_t Mode, bool ToWholeParagraphs);
    void ApplyParaStyleToSelection(int UserData, uint8_t Mode);

    // ---- hooks of saving, styles and item texts (RVERVData.cpp)
    void Changed() { ChangedEx(true); }
    void ChangedEx(bool ClearRedo);
    void SetCurTextStyle(int StyleNo);
    void SetCurParaStyle(int ParaNo);
    int GetResolvedCurTextStyle() const { return ResolveStyleNo(CurrentTextStyle, CurrentParaStyle); }
    void ClearCaretTag() { CaretTag = 0; }
    void RememberCaretTag();
    bool DoItemTextEdit(const AnsiString& OldText, int ItemNo);
    // ---- live spelling of the outermost document, told of each edit
    // (RVERVData.cpp)
    // Item ItemNo is checked again; with ClearMarks its marks from Offset on
    // go at once.
    void RecheckLiveSpellingFrom(int ItemNo, int Offset, bool ClearMarks);
    // The word being typed at the caret is checked once the caret leaves it.
    void CheckLiveSpellingWord();
    void LiveSpellingTextInserted(int ItemNo, int Pos, char16_t Ch);
    void LiveSpellingTextDeleted(int ItemNo, int Pos, int Count);
    // The outermost document's checking when it runs, else nil.
    TRVLiveSpelling* RootLiveSpelling() const;
    bool DoItemTextEditGrouped(const AnsiString& OldText, int ItemNo, uint8_t UndoType);
    bool HasPersistentCheckpoint(int ItemNo) const;
    bool ParaHasPersistentCheckpoint(int ItemNo) const;
    bool MovePersistentCheckpoint(int ItemNo, bool Backward);
    bool SaveRtf(TStream& Stream, const AnsiString& Path, bool SelectionOnly, int Level, TColor Color,
                 TRVRTFTables* Tables, bool CompleteDocument) override;
    bool SaveHtml(TStream& Stream, const AnsiString& Path, const AnsiString& Title,
                  const AnsiString& ImagesPrefix, TRVHtmlSaveOptions Options, TColor Color, int& ImageSaveNo,
                  int LeftMargin, int TopMargin, int RightMargin, int BottomMargin,
                  const TRVBackground* Background, TRVList* Bullets) override;
    bool SaveHtmlCss(TStream& Stream, const AnsiString& Path, const AnsiString& Title,
                     const AnsiString& ImagesPrefix, const AnsiString& ExtraStyles,
                     const AnsiString& ExternalCSS, const AnsiString& CPPrefix, TRVHtmlSaveOptions Options,
                     TColor Color, TColor& CurrentFileColor, int& ImageSaveNo, int LeftMargin, int TopMargin,
                     int RightMargin, int BottomMargin, const TRVBackground* Background,
                     TRVList* Bullets) override;

    // ---- inserting documents (RVERVDataInsertRvf.cpp) and plain text
    // (RVERVDataInsertText.cpp) at the caret (the control opens the undo
    // group and deletes the selection first)
    // RVF or RTF from the stream's position; false when the data was
    // damaged or an item was refused (what went in stays, undoable).
    bool InsertRvfAtCaret(TStream& Stream);
    bool InsertRtfAtCaret(TStream& Stream);
    // The two halves of InsertRvfAtCaret: RVF read whole before anything
    // changes (null when the reader refuses it, the document as it was),
    // then put in at the caret, where the caller may have made room since.
    std::unique_ptr<TRVFReader> ReadRvfForInsertion(TStream& Stream);
    bool InsertReadRvf(TRVFReader& Read);
    // Each reader's first item: at the caret when editing, else at Index.
    bool InsertLoadedItem(int& Index, AnsiString& Text, std::unique_ptr<TCustomRVItemInfo>& Item,
                          bool EditingMode, bool& FullReformat, bool& Left);
    // Joins the inserted items Before..Last with each other and with their
    // neighbours; CaretOffset follows the end of Last.
    void JoinInsertedItems(int& Before, int& Last, int& CaretOffset, int& Delta);
    // Lists and sequences counted in a range, for renumbering what follows.
    struct TRVNumbering {
        std::vector<int> ListNumbers;
        std::vector<AnsiString> SeqNames;
        int MarkerIndex = -1;
        int SeqIndex = -1;
        int RangeEnd = -1;
    };
    TRVNumbering CollectNumbering(int First, int Last, bool ForDeletion);
    void RenumberFollowing(const TRVNumbering& Numbering);
    void UpdateNumberingAfter(int First, int Last);
    // After a deletion the counters of the deleted range count on from the
    // paragraph of CaretItem.
    void RenumberAfterDeletion(TRVNumbering& Numbering, int CaretItem);
    // The marker of ItemNo's paragraph copied to InsertAt, recorded or not.
    bool InsertListMarkerCopy(int ItemNo, int InsertAt, bool Undoable, bool& FullReformat);
    // Text in the current styles: a paragraph a line; ANSI, or raw UTF-16.
    void InsertText(const AnsiString& Text, bool InheritTag, bool CaretBefore);
    void InsertTextW(const AnsiString& Text, bool InheritTag, bool CaretBefore);
    // ANSI text from the stream's position or a file; false on any error.
    bool InsertTextFromStream(TStream& Stream, bool Oem, bool InheritTag);
    bool InsertTextFromFile(const AnsiString& FileName, bool Oem, bool InheritTag);

private:
    // Records items ItemNo..ItemNo + Count - 1, already in the list, as one
    // insertion; answers whether the following paragraph changed.
    bool RecordInsertedRange(int ItemNo, int Count);
    // Moves the items read behind the last one (from StageAt on) to the
    // caret: the first through InsertLoadedItem, the rest after it at once.
    bool PlaceStagedItems(int StageAt, int& Before, int& Count, bool& FullReformat);
    // No checkpoint was pending before the reading.
    bool StagedPendingCheckpoint = false;
    bool FinishDocumentInsertion(bool ReadOk, int Before, int Count, int Delta, bool ReaderFull,
                                 int FirstDraw, int LastDraw);
    void InsertTextPieces(const AnsiString& Text, bool Unicode, bool InheritTag, bool CaretBefore);

public:
    // ---- resizing pictures with the mouse (RVERVDataResize.cpp)
    // The handles of the single selected resizable item, or nil.
    std::unique_ptr<TRVItemResizer> Resizer;
    // The dragged frame is drawn over the document.
    bool ResizeFrameShown = false;
    void UpdateResizer();
    void RefreshResizer();
    int GetResizableSelectedDrawItem();
    bool GetResizeHandleAt(int X, int Y, int& Handle);
    // Escape during a handle drag; true when it cancelled one.
    bool CancelResize();
    // One undoable size change; Width and Height are the frame's.
    void ResizeItem(int ItemNo, int Width, int Height);
    // The control of the control item at ItemNo takes the size; the item's
    // paragraph is formatted again with Reformat.
    void SetControlSize(int ItemNo, int Width, bool Reformat, int Height);
    void UndoableResizeControl(int ItemNo, int Width, int Height, bool Reformat);
    // The hosted control whose bounds this data is setting now, else nil:
    // its own resize is not a change of the document.
    TComponent* ResizingControl = nullptr;
    void ReformatAfterItemResize(bool Full, bool KeepSelection, bool ShowCaret, int ItemNo);
    void MeasureItemParaMinWidth(int ItemNo, int& Width) const;
    void ReformatAfterWidthChange(int ItemNo, int OldMinWidth);
    void ToggleOverlay();
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The editor control follows a clicked hyperlink itself (its areas
    // move with every partial format).
    bool IsAssigned(TRVDataEvent Event) const override {
        return Event != rveJump && TZoroZudoRVData::IsAssigned(Event);
    }
    void DrawAfterPaint(TCanvas& Canvas, int OffsX, int LastDrawItem, int FirstDrawItem, int OffsY) override;

    // ---- the caret of a drop in progress (RVERVDataDrag.cpp; counted: every
    // drag inside the control holds one reference)
    struct TRVDragDropCaretInfo {
        TCustomRVFormattedData* RVData = nullptr;
        int ItemNo = -1;
        int ItemOffs = 0;
        // Client pixels; empty while not shown.
        TRect CaretRect;
        int RefCount = 0;
    };
    std::unique_ptr<TRVDragDropCaretInfo> DragDropCaretInfo;
    // This document's drop caret, else the outer root's (a drop over the
    // document an open cell stands in).
    TRVDragDropCaretInfo* GetDragDropCaretInfo() const;
    void BeginDragDropCaret();
    void EndDragDropCaret();
    // Moves the drop caret to the position nearest a client point.
    void SetDragDropCaretAtPoint(int X, int Y);
    void HideDragDropCaret();

private:
    // A record goes into the active list; nothing without one.
    // ---- the primitives' own steps (RVERVDataUndo.cpp) and the caret line's
    // (RVERVDataCaret.cpp)
    void Record(std::unique_ptr<TRVUndoInfo> Info);
    // Inserts an item as the primitives do: hooks, lists, from the undo list.
    void InsertItemAt(int ItemNo, AnsiString& Text, std::unique_ptr<TCustomRVItemInfo> Item,
                      bool FromUndoList);
    // Takes an item out of the list for a record (nil record: frees it);
    // without DeleteEntry its empty entry stays for the caller to remove.
    std::unique_ptr<TCustomRVItemInfo> TakeItem(int ItemNo, TRVUndoInfo* Record, bool DeleteEntry = true);
    void FinishInsertItems(int ItemNo, int Count, bool& FullReformat, TRVUndoInsertItemsInfo* Record);
    void SetItemText(int ItemNo, AnsiString Text);
    void AddCaretLinePositions(int DrawItemNo, int FirstOfLine, int Target);
    bool AddComplexCaretPositions(int DrawItemNo, bool FirstOfLine, int Target);
    bool SelectFound(std::vector<std::pair<TCustomRVItemInfo*, std::unique_ptr<TRVStoreSubRVData>>>& Path,
                     TCustomRVData* Data, int ItemNo, int Offset, int Length, bool CaretAtEnd);
    WideString CaretLineText(int DrawItemNo);
    void MoveCaretOffMarker();
    // ---- the steps of the longer edits, each class in its edit's source
    class TDeletion;
    class TItemPlacement;
    class TTextPieces;
    class TStyleApplication;
    class TEnterPress;
    // ---- the steps of Backspace and Delete (RVERVDataBackspace.cpp; JoinTail
    // RVERVDataDelete.cpp, the caret's moves RVERVDataMove.cpp, the click on a
    // resizable item RVERVDataResize.cpp)
    // Each answers whether it changed the document.
    bool BackspaceCharacters(int ItemNo, int Index, int Count, int RangeFirst, int RangeLast);
    bool ReplaceByEmptyItem(int ItemNo, int RangeFirst, int RangeLast);
    bool RemoveItem(int ItemNo, int RangeFirst, int RangeLast);
    bool BackspaceAtParaStart(int ItemNo, int RangeFirst, int RangeLast);
    bool DeleteAtParaEnd(int ItemNo, int RangeFirst, int RangeLast);
    // The tail of a deleted range joins the paragraph before it, unless a
    // full-line item stands between.
    void JoinTail(int ItemNo, bool& FullReformat);
    bool RemoveEmptyItemAtParaEnd(int ItemNo, bool Current, int RangeFirst, int RangeLast);
    // The caret to a drawing item and offset, off a list marker.
    void GoToDrawItem(int DrawItemNo, int Offset, bool Forward);
    // The same for a step to the next or the previous line. Where a wrap
    // cut a word, inside a text item or between two text items of it, the
    // end of the one line and the start of the other are one place in the
    // text: the step goes on by a character there (unless not StepOn), so
    // that it moves the caret in the text and a selection grows. True when
    // the two were one place.
    bool GoAcrossWrap(int DrawItemNo, int Offset, bool Forward, bool StepOn = true);
    // Two item positions are one place in the text: one offset of a text
    // item, or the end of a text item and the start of the next one of its
    // line.
    bool IsOnePlace(int ItemNo1, int Offset1, int ItemNo2, int Offset2) const;
    // Shift with a paragraph selection across a paragraph start moves by
    // paragraphs; true when it did.
    bool ParagraphSelecting(bool Shift, bool Forward);
    // A click pressed and released on one resizable item selects it.
    void SelectClickedItem(int X, int Y);
    int FPressedDrawItem = -1;
    int FTableGroupDepth = 0;
    // The running text style application's Mode, for the items with
    // sub-documents that it converts whole.
    uint8_t FStyleMode = 1;
};

// The flags of an editor's document: the viewer's, editing, with
// hyperlinks not live and no external leading.
inline constexpr uint16_t RVEditorControlFlags =
    uint16_t((RVDefaultControlFlags | rvflEdited) & ~(rvflUseJumps | rvflUseExternalLeading));

// The whole file into Stream, positioned at its start; false when it
// cannot be read.
bool ReadFileToStream(const AnsiString& FileName, TStream& Stream);
// The text of a drawing item as it is drawn, with its style applied to the
// document's canvas for measuring.
WideString RVDrawItemDisplayText(TCustomRVFormattedData& Data, int DrawItemNo);
// A new text item with Source's properties, options and tag, and no
// checkpoint.
std::unique_ptr<TRVTextItemInfo> CreateTextItemFrom(const TCustomRVItemInfo& Source, TCustomRVData* Data);
