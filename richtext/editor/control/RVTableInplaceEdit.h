// The editor laid over an edited table cell: a borderless child of the
// host editor whose document holds the cell's items while it is open, that
// moves between cells with Tab and the caret keys, takes the press that
// opened it and lets a drag from it select cells, shares the host's
// read-only state and undo, and folds its undo steps into the host's
// history as one step each time it closes.
#pragma once

#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"

// Messages the editor posts to itself.
inline constexpr unsigned WM_RVMOVETOCELL = 0x0400 + 10;
inline constexpr unsigned WM_RVUNDOAFTERREADONLY = 0x0400 + 11;
inline constexpr unsigned WM_RVREDOAFTERREADONLY = 0x0400 + 12;
// The mouse selected several cells from inside the editor: it closes.
inline constexpr unsigned WM_RVRELEASECELL = 0x0400 + 16;
// Page Up or Page Down (WParam) in the cell: the cell closes and the host
// takes the key.
inline constexpr unsigned WM_RVPAGEHOST = 0x0400 + 18;

class TRVTableInplaceEdit;

// The editor's document: it tells the table each time it was formatted,
// and its hyperlink jumps and double-clicks are the root editor's events.
class TRVTableInplaceRVData : public TRVEditRVData {
public:
    using TRVEditRVData::TRVEditRVData;
    // Set by the editor that owns the document.
    TRVTableInplaceEdit* Editor = nullptr;
    bool AreaResized = false;
    // The edited cell: the document this one stands for.
    TCustomRVData* GetSourceRVData() const override;
    // The cell's place: notes, lists and sequences typed into an open cell
    // are numbered with the host's, and the host's checks and options reach it.
    TCustomRVData* GetOuterParentData() const override;
    TCustomRVData* GetOuterRootData() const override;
    void GetParentInfo(int& ItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) const override;
    // A printout's breaks are recorded in the cell, whose items these are.
    const TRVSoftPageBreakList* GetSoftPageBreaks() const override;
    // Links are told by the numbers they have while the cell is closed.
    void DoJump(int Id) override;
    void DoRVMouseMove(int Id) override;
    void DoItemHint(TCustomRVData* RVData, int ItemNo, const AnsiString& Default, AnsiString& Hint) override;
    void DoRVDblClick(const AnsiString& ClickedWord, int StyleNo) override;
    // An editor that may not scroll has its host scroll the rectangle
    // into view instead.
    void ShowRectangle(int Left, int Top, int Width, int Height) override;
    void DrawBackground(TCanvas& Canvas, const TRect& Rect) override;
    void SetDocumentAreaSize(int Width, int Height, bool UpdateH) override {
        TRVEditRVData::SetDocumentAreaSize(Width, Height, UpdateH);
        AreaResized = true;
    }

private:
    // Nil once the editor has left its cell.
    const TCustomRVData* EditedCell() const;
    // The number of the cell's first link in the outermost document.
    int CellFirstJumpNo() const;
};

class TRVTableInplaceEdit : public TCustomZoroZudoEdit, public TRVTableInplaceEditor {
public:
    // Made by Host for its Table at ItemNo, hidden until shown.
    TRVTableInplaceEdit(TCustomZoroZudoEdit& Host, TRVTableItemInfo& ATable, int ItemNo);
    ~TRVTableInplaceEdit() override;

    TCustomZoroZudoEdit& HostEditor;
    TRVEditRVData& HostData;
    // Nil once the editor is closed.
    TRVTableItemInfo* Table;
    TRVTableCellData* Cell = nullptr;
    int32_t TableItemNo;
    int32_t Row = -1, Col = -1;
    bool DestroyedByTable = false;
    bool VScrollAllowed = false;
    // Set by a left press until the release: the table may be selecting cells.
    bool CellSelectingFlag = false;
    // The tick of the left click that opened the editor, below 0 when
    // none: a press soon after it is a double click.
    int64_t ClickTime = -1;

    // The cell's own picture, and under a see-through cell what lies below
    // it (the table's colour or picture or the host's background), on Rect
    // of the editor's window (the canvas's origin at its corner); false
    // leaves the plain colour.
    bool DrawBackground(TCanvas& Canvas, const TRect& Rect);
    // Neither the cell nor the table paints under the editor.
    bool UseHostBackground() const;
    // The cell's own picture on Rect of the editor's window, over Color.
    void DrawCellPicture(TCanvas& Canvas, const TRVBackground& Picture, const TRect& Rect,
                         TColor Color) const;

    TRVTableInplaceRVData& InplaceData() const { return static_cast<TRVTableInplaceRVData&>(*EditData()); }
    // The editor of the outermost document, above every nested cell editor.
    TCustomZoroZudoEdit& RootEditor() const;
    // Posts Event to the root editor, which fires its own handler once
    // this editor's handler has returned; dropped when the root goes first.
    void PostToRoot(const TRVMessageData& Event) const;

    // ---- what the table asks
    TCustomRVFormattedData& Document() override { return *EditData(); }
    void SetCell(int ARow, int ACol, TRVTableCellData& ACell, int Left, int Top, int Right,
                 int Bottom) override;
    void PlaceEditor(int Left, int Top, int Width, int Height) override;
    void ShowEditor(bool ActivateJumps, bool CaretToStart, bool CaretToEnd, bool RememberClickTime) override;
    bool ReadAreaResized() override;
    bool CellSelecting() const override { return CellSelectingFlag; }
    void TakePress(int Button, unsigned Shift, int X, int Y, bool Opened, bool HostTold) override;
    void SetSelectedLook(bool Selected) override;
    bool NeedsVScroll() const override { return VScrollAllowed; }
    void MergeUndoLists(bool Closing) override;
    void Close(bool Quiet) override;
    void Detach() override;
    bool HostHasWindow() const override {
        return HostEditor.HandleAllocated() && !static_cast<const TComponent&>(HostEditor).IsDestroying();
    }

    // ---- the host's read-only state and consent
    bool GetReadOnly() const override { return HostEditor.GetReadOnly(); }
    void SetReadOnly(bool Value) override { HostEditor.SetReadOnly(Value); }
    bool CanChange(bool AllowCapture = false) override;
    void DoChange(bool ClearRedo) override;
    // The editor's own steps first; the host's once it has none.
    void Undo() override;
    void Redo() override;

protected:
    std::unique_ptr<TZoroZudoRVData> CreateData() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Click() override;
    // The end of a drag from the editor is the root editor's.
    void DoEndDrag(TObject* Target, int X, int Y) override;

private:
    // The host control gets a mouse message at a point of the editor.
    void PassToHost(unsigned Msg, TShiftState Shift, int X, int Y);
    // The item mouse events, moves and drags over the cell are the host's
    // (set after CopyEventHandlers, which leaves them out).
    void ForwardToHost();
    // A press or release over an item, posted to the host with the item of
    // the outermost document that holds the table.
    void PostItemMouse(TRVMessageKind Kind, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Point (X, Y) of the editor in Control's client coordinates.
    TPoint PointIn(const TControl& Control, int X, int Y) const;
    // The host heard of the press the editor takes, or of the move it was given.
    bool FPressTold = false;
    bool FMovePassed = false;
    bool FSelectedLook = false;
    TColor FSavedColor = clNone;
    // Frees the editor now, or once the handler running in it returns.
    void FreeSelf();
    bool RunsHandler() const override { return FHandlerDepth > 0; }
    int FHandlerDepth = 0;
    bool FClosed = false;
    bool FFreeing = false;
    bool FTypeTab = false;
};

// The steps made in an edited cell, as one step of the host: undoing it
// opens the cell again and undoes the cell's last step inside it.
class TRVUndoCellModify : public TRVUndoItemNoInfo {
public:
    TRVUndoCellModify() { Kind = rvuModifyItem; }
    int32_t Row = 0, Col = 0, CaretItemNo = 0, CaretOffs = 0;
    bool IsRedo = false;
    std::unique_ptr<TRVUndoList> Inner;
    bool NeedsFormattedDocument() const override { return true; }
    bool NeedsFormat() const override { return false; }
    void GetAffectedRange(TCustomRVData*, int&, int&) const override {}
    void UndoEdit(TRVEditRVData& Data) override;
    const TRVUndoList* HeldSteps() const override { return Inner.get(); }
};
