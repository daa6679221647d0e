// The rich-text editor control: a viewer whose document data is the
// editing data, with a read-only mode in which hyperlinks are live and
// every change is refused, the change and caret notifications, the current
// styles, the undo limit, and the caret drawn over the document while the
// control has the focus.
#pragma once

#include "platform/gui/DragDrop.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/view/ZoroZudo.h"

using TRVDragDropFormats = uint8_t;
enum TRVDragDropFormat : uint8_t {
    rvddRVF = 1 << 0,
    rvddRTF = 1 << 1,
    rvddText = 1 << 2,
    rvddUnicodeText = 1 << 3,
    rvddBitmap = 1 << 4,
    rvddMetafile = 1 << 5,
    rvddURL = 1 << 6,
    rvddFiles = 1 << 7,
};
// Every format but URLs (stored value 191).
inline constexpr TRVDragDropFormats RVDefaultDragDropFormats = 0xBF;

// What the application did with dropped files it took itself.
enum TRVDropFileAction : uint8_t { rvdfNone, rvdfInsert, rvdfLink };
// A drop's effect as the application sees it; a set holds 1 << effect.
enum TRVOleDropEffect : uint8_t { rvdeNone, rvdeCopy, rvdeMove, rvdeLink };
using TRVOleDropEffects = uint8_t;
// The drag seam's effect bits and back.
uint32_t ConvertDropEffect(TRVOleDropEffect Effect);
TRVOleDropEffects OleEffectsToSet(uint32_t Effects);

// Edit-control messages the editor answers besides the window's own.
inline constexpr unsigned EM_CANPASTE = 0x0400 + 50;
inline constexpr unsigned EM_REDO = 0x0400 + 84;
inline constexpr unsigned EM_CANREDO = 0x0400 + 85;
// Undo and redo posted by the editor to itself: the cell editor goes first.
inline constexpr unsigned WM_RVDELAYEDUNDO = 0x0400 + 13;
inline constexpr unsigned WM_RVDELAYEDREDO = 0x0400 + 14;
// Ctrl+A posted to the root editor: its cells close, then all is selected.
inline constexpr unsigned WM_RVDELAYEDSELECTALL = 0x0400 + 17;

using TRVChangingEvent = std::function<void(TObject* Sender, bool& CanEdit)>;
using TRVMeasureCustomCaretEvent = std::function<void(TObject* Sender, TRect& Rect)>;
using TRVDrawCustomCaretEvent = std::function<void(TObject* Sender, TCanvas* Canvas, const TRect& Rect)>;
using TRVPasteEvent = std::function<void(TObject* Sender, bool& DoDefault)>;
// A user's conversion of a text or paragraph style (see ApplyStyleConversion).
using TRVStyleConversionEvent =
    std::function<void(TObject* Sender, int StyleNo, int UserData, bool AppliedToText, int& NewStyleNo)>;
class TRVGraphic;
// Where the caret tried to leave the document by a key.
enum TRVGetOutDirection : uint8_t { rvdLeft, rvdUp, rvdRight, rvdDown, rvdTop, rvdBottom };
using TRVCaretGetOutEvent = std::function<void(TObject* Sender, TRVGetOutDirection Direction)>;
using TRVItemTextEditEvent =
    std::function<void(TObject* Sender, const AnsiString& OldText, TCustomRVData* RVData, int ItemNo,
                       TRVTag& NewTag, int& NewStyleNo)>;

class TCustomZoroZudoEdit : public TCustomZoroZudo, private TRVEditorLink {
public:
    explicit TCustomZoroZudoEdit(TComponent* AOwner);
    ~TCustomZoroZudoEdit() override;

    TRVEditRVData* EditData() const { return static_cast<TRVEditRVData*>(RVData()); }

    // ---- properties
    bool Modified = false;
    TRVEditorOptions EditorOptions = RVDefaultEditorOptions;
    TRVDragDropFormats AcceptDragDropFormats = RVDefaultDragDropFormats;
    int CustomCaretInterval = 0;
    virtual bool GetReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool Value);
    // Stores the flag alone (table undo).
    void SetReadOnlyFlag(bool Value) { FReadOnly = Value; }
    int GetUndoLimit() const { return EditData()->UndoList->Limit; }
    void SetUndoLimit(int Value) { EditData()->UndoList->SetLimit(Value); }
    // Any value but rvtnNone raises "Not supported in editor".
    void SetTabNavigation(TRVTabNavigationType Value);
    // The active editor's current styles.
    int CurTextStyleNo() const;
    int CurParaStyleNo() const;
    void SetCurTextStyleNo(int Value) override;
    void SetCurParaStyleNo(int Value) override;
    // Times the control beeped through the style sheet or the system.
    int BeepCount = 0;

    // ---- events
    TNotifyEvent OnChange;
    TRVChangingEvent OnChanging;
    TNotifyEvent OnCaretMove;
    TNotifyEvent OnCurTextStyleChanged;
    TNotifyEvent OnCurParaStyleChanged;
    TRVItemTextEditEvent OnItemTextEdit;
    // A caret the application paints (over the document, every
    // CustomCaretInterval milliseconds and after each key) instead of the
    // system's; OnMeasureCustomCaret may change its rectangle.
    TRVMeasureCustomCaretEvent OnMeasureCustomCaret;
    TRVDrawCustomCaretEvent OnDrawCustomCaret;

    // ---- changes
    // Whether a change may start now; refuses with a beep.
    virtual bool CanChange(bool AllowCapture = false);
    bool DoChanging();
    void DoChange(bool ClearRedo) override;
    void Change() { DoChange(true); }
    void DoCaretMove() override;
    virtual void SelectionChanging() {}
    // The open cell's editor first, then this document's lists.
    bool CanUndo() const;
    bool CanRedo() const;
    virtual void Undo();
    virtual void Redo();
    // The editor of the outermost document, above every open cell.
    TCustomZoroZudoEdit* GetRootEditor();
    // The editor of the innermost open cell; this one when none is open.
    TCustomZoroZudoEdit* GetActiveEditor();
    // The editor of the cell open in this document; nil when none is.
    TCustomZoroZudoEdit* GetInplaceEditor() const;
    // The open cell's document goes: the current styles, the cell's until
    // now, are this document's again and are announced at the next caret
    // update.
    void ReleaseActiveSubDocument(TCustomRVData* SubDocument);
    // Takes over the application's handlers of Source, the viewer's and,
    // from an editor, the editing ones; an editor's change, changing and
    // caret-out events stay this control's own.
    void CopyEventHandlers(const TCustomZoroZudo& Source);
    // The caret rectangle shown now (client pixels); empty when hidden.
    TRect ShownCaret() const { return FCaretShown ? FCaret : TRect(); }

    // Deletes the selection when there is one and changes are allowed.
    bool DeleteSelection();
    // Finds Text and selects it; with a cell open (and not from the edge)
    // the search starts in the cell and goes on past it. False when nothing
    // was found.
    bool SearchText(const WideString& Text, const TRVTextSearchOptions& Options);

    // ---- inserting at the caret, applying styles, item properties and the
    // clipboard (RVEditInsert.cpp, RVEditClipboard.cpp); each operation is
    // one undo group, refused with a beep when the document may not change
    bool InsertText(const AnsiString& Text, bool CaretBefore = false);
    // Raw UTF-16 bytes.
    bool InsertTextW(const AnsiString& Text);
    bool InsertTextFromFile(const AnsiString& FileName);
    bool InsertStringTag(const AnsiString& Text, const TRVTag& Tag);
    bool InsertTab();
    bool InsertPicture(const AnsiString& Name, std::unique_ptr<TRVGraphic> Graphic, TRVVAlign VAlign);
    // Inserted from the stream's position; true also when the insertion
    // was refused (with a beep).
    bool InsertRVFFromStream(TStream& Stream);
    bool InsertRTFFromStream(TStream& Stream);
    bool InsertRVFFromFile(const AnsiString& FileName);
    bool InsertRTFFromFile(const AnsiString& FileName);
    void ApplyTextStyle(int StyleNo);
    void ApplyStyleConversion(int UserData);
    void ApplyParaStyle(int ParaNo);
    void ApplyParaStyleConversion(int UserData);
    // A style template (negative: none) applied to the selection's text or
    // paragraphs; the styles it makes are found or added to the style sheet.
    void ApplyTextStyleTemplate(int TemplateNo, bool ToWholeParagraphs);
    void ApplyParaStyleTemplate(int TemplateNo);
    // The current text style resolved with the current paragraph style.
    int GetActualCurTextStyleNo() const;
    int GetCurItemNo() { return EditData()->GetCaretItemNo(); }
    int GetOffsetInCurItem() { return EditData()->GetCaretItemOffset(); }
    TCustomRVItemInfo* GetCurrentItem();
    bool SetItemExtraIntPropertyEd(int ItemNo, int Prop, int Value, bool AutoReformat);
    bool SetItemExtraStrPropertyEd(int ItemNo, int Prop, const AnsiString& Value, bool AutoReformat);
    bool SetCurrentItemExtraStrProperty(int Prop, const AnsiString& Value, bool AutoReformat);
    void BeginItemModify(int ItemNo, int& Data);
    void EndItemModify(int ItemNo, int Data);
    void RemoveCurrentPageBreak();
    void CutSelection();
    bool CanPaste();
    // EM_CANPASTE: format 0 is any this editor reads.
    bool CanPasteFormat(TClipFormat Format);
    void Paste();
    void BeginUndoGroup(uint8_t UndoType);
    void SetUndoGroupMode(bool GroupUndo);
    void ClearUndo() override;
    // The RTF reader of the insertions, made on first use; nil when the
    // program installed none.
    TRVRTFInsertion* RTFReadProperties() { return GetRTFReadProperties(); }
    TRVPasteEvent OnPaste;
    TRVCaretGetOutEvent OnCaretGetOut;
    TRVStyleConversionEvent OnStyleConversion;
    TRVStyleConversionEvent OnParaStyleConversion;

protected:
    std::unique_ptr<TZoroZudoRVData> CreateData() override;
    // What a descendant's document data talks to.
    TRVEditorLink* EditorLink() { return this; }
    // Editing keys, caret keys, undo and redo shortcuts.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    // Typed characters; WM_UNICHAR brings those outside the code page.
    void KeyPress(char& Key) override;
    void WndProc(TMessage& Message) override;
    void Paint() override;
    void DoEnter() override;
    void DoExit() override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // Keys, characters and the input method (RVEditKeys.cpp).
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    // A menu asked for from the keyboard opens below a misspelled word at
    // the caret.
    void AdjustPopupMenuPos(TPoint& Point) override;
    // The root's smart-popup button goes to the item at the active
    // editor's caret.
    void PlaceSmartPopup() override;
    void SwitchToUnicodeStyle();
    // The input language changed: a style like the current one in its
    // charset becomes current, added when there is none.
    void SwitchToInputCharset(uint8_t Charset);
    // Tells the input method where the caret is and in which font.
    void PlaceCompositionWindow();
    static bool IsUndoShortcut(TShiftState Shift, uint16_t Key);
    static bool IsRedoShortcut(TShiftState Shift, uint16_t Key);
    void DoVScrolled() override;
    void DoHScrolled() override;
    // Timer 3 redraws the custom caret.
    void WMTimer(unsigned Id) override;
    void BeforeScroll() override;
    // An editor keeps its vertical bar, disabled, when the text fits.
    void CreateParams() override;
    // Updates the caret from a handler of the toolkit: an invalid caret is
    // reset and reported to the top-level handler once.
    void SafeUpdateCaret(bool ScrollToCaret);

private:
    // ---- what the editing data asks
    bool IsReadOnly() const override { return GetReadOnly(); }
    TRVEditorOptions GetEditorOptions() const override { return EditorOptions; }
    bool IsFocused() const override { return Focused(); }
    bool IsDestroying() const override { return Destroying(); }
    int GetCustomCaretInterval() const override { return CustomCaretInterval; }
    void SetModified(bool Value) override { Modified = Value; }
    void ShowSystemCaret(const TRect& Rect) override;
    void HideSystemCaret() override;
    void Beep() override;
    bool ItemTextEdit(const AnsiString& OldText, TCustomRVData* RVData, int ItemNo, TRVTag& NewTag,
                      int& NewStyleNo) override;
    bool AllowsChange() override { return CanChange(false); }
    void MergeInplaceUndo(TCustomRVItemInfo& Item) override;
    // Undo or redo of this document's own lists.
    void UndoOrRedo(bool Redo);
    // The open cell's editor may stay through this document's next undo
    // (redo) step: the step changes only the cell's table, and not only
    // its other cells.
    bool NextStepKeepsCell(bool Redo) const;
    // A handler of this editor runs now: freeing it must wait.
    virtual bool RunsHandler() const { return false; }
    // Soft page breaks of the root editor, which an edit makes stale.
    void ClearRootSoftPageBreaks();
    // The editor over a table cell (RVTableInplaceEdit.cpp).
    TRVTableInplaceEditor* CreateTableInplaceEditor(TRVTableItemInfo& Table, int ItemNo) override;
    // A press in the host leaves the cell being edited.
    void CloseCellEditor();
    std::unique_ptr<TRVTableCellEditor> CreateTableCellEditor() override;
    bool HasCustomCaret() const override { return bool(OnDrawCustomCaret); }
    void MeasureCustomCaret(TRect& Rect) override;
    void DrawCustomCaret(TCanvas& Canvas, const TRect& Rect) override;
    // A caret key: the selection dropped or (Shift) extended to the caret.
    void MoveCaretByKey(uint16_t Key, TShiftState Shift);
    void TypeRaw(const AnsiString& Raw, char Key);
    // ---- insertions (RVEditInsert.cpp, RVEditClipboard.cpp)
    TRVRTFInsertion* GetRTFReadProperties() override;
    bool BeginInsertion();
    void EndInsertion();
    bool CanInsertHere();
    bool InsertDocument(TStream& Stream, bool Rtf);
    bool PasteRVF();
    bool PasteRTF();
    bool PasteTextW();
    bool PasteText();
    // The bitmap on the clipboard, named after the clipboard's text when
    // asked.
    bool PasteBitmap(bool TextAsName);
    bool PasteMetafile(bool TextAsName);
    // The pictures among the files on the clipboard, each keeping its file
    // name, in one undo group; true when any went in.
    bool PasteGraphicFiles(bool FileNamesAsNames);
    AnsiString GetHTMLSourceURL();
    // Keys that need the Unicode path (RVEditKeys.cpp).
    void TypeUnicodeChar(char16_t Ch);
    std::unique_ptr<TRVRTFInsertion> FRTFReadProperties;

    bool FReadOnly = false;
    bool FCaretShown = false;
    bool FCaretErrorReported = false;
    TRect FCaret;

    // ---- resizing pictures with the mouse (RVEditResize.cpp)
public:
    // After a picture was resized with the mouse; Val1 and Val2 are -1.
    std::function<void(TCustomZoroZudoEdit* Sender, TCustomRVData* RVData, int ItemNo, int Val1, int Val2)>
        OnItemResize;

    // Every editor from the root down the open cells paints now.
    void RefreshAll();

private:
    void ItemResized(TCustomRVData* RVData, int ItemNo, int Val1, int Val2) override;

    // ---- dragging the selection and dropping data (RVEditDragDrop.cpp)
public:
    // What the drop target asks; points in client pixels.
    bool OleCanAcceptFormat(TClipFormat Format) const;
    bool OleCanDropAt(int X, int Y);
    bool OleCanDragOverAt(int X, int Y);
    // Accepted: the drag had taken a drop caret.
    void OleDragLeave(bool Accepted = true);
    // Inserts what was dropped at the drop caret; the effect performed.
    uint32_t OleDrop(IDataObject& Data, bool Move, uint32_t Allowed, int X, int Y, unsigned KeyState);
    // A drag of the selection started in this control runs.
    bool IsDragging() const { return bool(FDragData); }
    // Drags the selection through the drag seam; the effect performed. A
    // move elsewhere deletes the selection afterwards.
    uint32_t DragSelection();
    // Wraps the rendering of a dragged selection: the window may give its
    // items other sizes for that time.
    std::function<void(const std::function<void()>& Render)> OnRenderDrag;
    // While something is dragged over: -1 scrolls up, 1 down, 0 not.
    int DropScrollDirection() const { return FDropScroll; }
    // Points of these events are the root editor's. With DoDefault false
    // the application has inserted the data itself.
    std::function<void(TCustomZoroZudoEdit* Sender, IDataObject* DataObject, TShiftState Shift, int X, int Y,
                       TRVOleDropEffects PossibleDropEffects, TRVOleDropEffect& DropEffect, bool& DoDefault)>
        OnOleDrop;
    std::function<void(TCustomZoroZudoEdit* Sender, IDataObject* DataObject, TShiftState Shift, int X, int Y,
                       TRVOleDropEffects PossibleDropEffects, TRVOleDropEffect& DropEffect)>
        OnOleDragEnter;
    std::function<void(TCustomZoroZudoEdit* Sender, TShiftState Shift, int X, int Y,
                       TRVOleDropEffects PossibleDropEffects, TRVOleDropEffect& DropEffect)>
        OnOleDragOver;
    TNotifyEvent OnOleDragLeave;
    // Dropped files; DoDefault false: the application took them as FileAction says.
    std::function<void(TCustomZoroZudoEdit* Sender, const std::vector<AnsiString>& Files,
                       TRVDropFileAction& FileAction, bool& DoDefault)>
        OnDropFiles;
    // The drop target's notices; Effect is the effect chosen so far.
    void OleDragEnter(IDataObject& Data, unsigned KeyState, uint32_t& Effect, uint32_t Allowed, int X, int Y);
    void OleDragOver(unsigned KeyState, uint32_t& Effect, uint32_t Allowed, int X, int Y);

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void WidgetCreated() override;
    // A press inside the selection that never moved far enough to drag is
    // played as a click at the release; false when none was pending.
    bool FinishPendingDrag(TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    // A press inside the selection starts a drag of it.
    bool PressStartsDrag(int X, int Y);
    TClipFormat ChooseDragFormat() const;
    bool InsertDroppedData(IDataObject& Data, TClipFormat Format, bool Move, unsigned KeyState, int X, int Y,
                           uint32_t Allowed, uint32_t& Effect);
    bool InsertDroppedFormat(IDataObject& Data, TClipFormat Format);
    bool InsertDroppedFiles(IDataObject& Data);
    bool InsertDroppedURL(IDataObject& Data);
    // A point of this editor in the root editor's client area.
    TPoint RootPoint(int X, int Y);
    bool FDropRedrawOff = false;
    bool InsertDroppedFile(const AnsiString& FileName);
    void BeginDropInsertion();
    void EndDropInsertion();
    // The auto-scroll tick of a drag over the control; false when none runs.
    bool DropScrollTick();

    std::shared_ptr<IDataObject> FDragData;
    std::shared_ptr<IDropTarget> FDropTarget;
    // The drag source deletes the moved selection unless the drop did.
    bool FDragMoveDeletes = false;
    // A press inside the selection waits here for a move or a release.
    bool FPendingDrag = false;
    TPoint FPendingDragFrom;
    bool FDropGroupOpen = false;
    // A move within this control inserts its copy first and then deletes
    // its source, in one undo group.
    bool FDropMoving = false;
    bool FDropInserting = false;
    int FDropItemNo = -1;
    int FDropItemOffs = 0;
    bool FDropAtItemStart = false;
    int FDropScroll = 0;
};

// The editor with its properties published; nothing more.
class TZoroZudoEdit : public TCustomZoroZudoEdit {
public:
    using TCustomZoroZudoEdit::TCustomZoroZudoEdit;
};
