// What a table needs of an editing document to record undo: the document
// data that holds the table implements this interface (the editor, above
// this folder), and the table hands it records that reverse themselves.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "richtext/editor/tables/RVTableCellEditor.h"
#include "richtext/engine/items/RVUndoInfo.h"

class TRVTableItemInfo;
class TRVTableCellData;
class TCustomRVFormattedData;

// The editor control laid over an edited cell (a control above this
// folder). While it is open the cell's items live in its document.
class TRVTableInplaceEditor {
public:
    // The table frees an editor only through Close.
    virtual TCustomRVFormattedData& Document() = 0;
    // Takes the cell's paddings as margins and formats its document.
    virtual void SetCell(int Row, int Col, TRVTableCellData& Cell, int Left, int Top, int Right,
                         int Bottom) = 0;
    virtual void PlaceEditor(int Left, int Top, int Width, int Height) = 0;
    // Shows the editor with the caret placed, as the active control.
    virtual void ShowEditor(bool ActivateJumps, bool CaretToStart, bool CaretToEnd,
                            bool RememberClickTime) = 0;
    // Whether the document was formatted since the last question.
    virtual bool ReadAreaResized() = 0;
    // A left press in the editor is selecting over cells.
    virtual bool CellSelecting() const = 0;
    // The press that opened the editor (or fell on its cell), at a point of
    // the cell's box; Button and Shift have the formatted data's values.
    // The editor takes the mouse until the release when the host held it.
    // Opened: the press opened the editor, which then tells of its styles.
    // HostTold: the host fired its item mouse-down event for the press.
    virtual void TakePress(int /*Button*/, unsigned /*Shift*/, int /*X*/, int /*Y*/, bool /*Opened*/,
                           bool /*HostTold*/) {}
    // Shown as a part of the cells selected around it, or as itself.
    virtual void SetSelectedLook(bool /*Selected*/) {}
    // Its text is taller than the cell, so it scrolls.
    virtual bool NeedsVScroll() const { return false; }
    // Folds its undo and redo steps into the host's lists, one step each.
    virtual void MergeUndoLists(bool Closing) = 0;
    // Runs the closing (the table's InplaceEditorClosed among it) and frees
    // the editor, once its own handler has returned when one runs. Quiet:
    // nothing is formatted and the focus stays.
    virtual void Close(bool Quiet) = 0;
    // The table goes away with the editor open: the editor forgets it.
    virtual void Detach() = 0;
    // The host control has a window.
    virtual bool HostHasWindow() const = 0;

protected:
    ~TRVTableInplaceEditor() = default;
};

// The undo group kind of every table change.
inline constexpr int rvutTable = 13;

// One step of a table change that undoes itself: running it again after an
// undo redoes it. Steps swap what they hold with what the table holds.
class TRVTableUndoStep {
public:
    virtual ~TRVTableUndoStep() = default;
    virtual void Toggle(TRVTableItemInfo& Table) = 0;
    // The step changes only cells other than (Row, Col); a step on the
    // table or its grid changes the cell's place too and answers false.
    virtual bool OnlyOtherCells(int /*Row*/, int /*Col*/) const { return false; }
};

// Frees the cells of a rectangle and leaves its slots empty (Direction
// true), or fills the slots with cells again. The freed cells are kept, so
// a redo gives back the very cells the operation made.
class TRVUndoFreeEmptyCell : public TRVTableUndoStep {
public:
    TRVUndoFreeEmptyCell(int ARow, int ACol, int AColCount, int ARowCount);
    ~TRVUndoFreeEmptyCell() override;
    void Toggle(TRVTableItemInfo& Table) override;
    bool Direction = true;
    int Row, Col, ColCount, RowCount;

private:
    std::vector<std::unique_ptr<TRVTableCellData>> FHeld;
};

// Inserts ColCount empty slots at Col in each of RowCount rows from Row
// (Direction true), or deletes them.
class TRVUndoInsertEmptyCell : public TRVTableUndoStep {
public:
    TRVUndoInsertEmptyCell(int ARow, int ACol, int AColCount, int ARowCount)
        : Row(ARow), Col(ACol), ColCount(AColCount), RowCount(ARowCount) {}
    void Toggle(TRVTableItemInfo& Table) override;
    bool Direction = true;
    int Row, Col, ColCount, RowCount;
};

// One cell absorbed by a merge into the main cell at (MainRow, MainCol):
// its ItemCount items go to the end of the main cell and the cell is
// detached, its slot emptied; toggled again, it takes its items back.
class TRVUndoMergeItem : public TRVTableUndoStep {
public:
    TRVUndoMergeItem(int AMainRow, int AMainCol, int ARow, int ACol, int AItemCount);
    ~TRVUndoMergeItem() override;
    void Toggle(TRVTableItemInfo& Table) override;
    int MainRow, MainCol, Row, Col, ItemCount;
    // Set while the cell is merged away.
    std::unique_ptr<TRVTableCellData> Cell;
    // The cell's bookmark after its last item went to the main cell.
    bool PendingMoved = false;
};

// A recorded table change: its steps, undone last first and redone in order.
class TRVTableUndoRecord : public TRVUndoInfo {
public:
    TRVTableUndoRecord(TRVTableItemInfo& ATable, const char* AClassName)
        : Table(ATable), ClassName(AClassName) {
        Kind = rvutTable;
    }
    TRVTableItemInfo& Table;
    // The kind of change, for the editor's lists ("TRVUndoMerge", ...).
    const char* ClassName;
    // A property change that can make the table narrower (full format) or
    // change its layout at all.
    bool AffectsWidth = false;
    bool AffectsSize = false;
    std::vector<std::unique_ptr<TRVTableUndoStep>> Steps;

    TCustomRVData* GetRVData() const override;
    // Undoes the change when it is done, redoes it when it is undone.
    void Undo(TCustomRVData* RVData) override;
    bool NeedsFullFormatBefore(TCustomRVData*) const override { return AffectsWidth; }
    void GetAffectedRange(TCustomRVData*, int& First, int& Last) const override;
    bool IsUndone() const { return FUndone; }
    // Every step changes only cells other than (Row, Col).
    bool OnlyOtherCells(int Row, int Col) const;

private:
    bool FUndone = false;
};

// Implemented by the editing document data that holds a table.
class TRVTableUndoHost {
public:
    virtual ~TRVTableUndoHost() = default;
    // False when the editor keeps no undo (its undo limit is 0).
    virtual bool TableUndoEnabled() const = 0;
    // An invisible editor that runs editor operations on cells; nil when
    // the document belongs to no editor control.
    virtual std::unique_ptr<TRVTableCellEditor> CreateTableCellEditor() { return nullptr; }
    // Brackets the records of one table operation into one undo group of
    // kind rvutTable; groups nest.
    virtual void BeginTableUndoGroup() = 0;
    virtual void EndTableUndoGroup() = 0;
    // Takes a change already made; undoing it later calls Record->Undo.
    virtual void AddTableUndo(std::unique_ptr<TRVTableUndoRecord> Record) = 0;
    // Whether the editor lets a change from the mouse happen (a dragged border).
    virtual bool TableCanChange() { return true; }
    // Brackets a change of the table at ItemNo that may change its
    // paragraph's minimal width: the host is formatted again afterwards
    // (wholly when that width matters) and told that it changed.
    virtual int BeginTableWidthChange(int /*ItemNo*/) { return 0; }
    virtual void EndTableWidthChange(int /*ItemNo*/, int /*OldMinWidth*/) {}

    // ---- in-place cell editing
    // A new editor over a cell of Table at ItemNo, made by the host's
    // control with its options and events; nil when the host has no
    // control. The host's caret goes after the table.
    virtual TRVTableInplaceEditor* CreateTableInplaceEditor(TRVTableItemInfo& /*Table*/, int /*ItemNo*/) {
        return nullptr;
    }
    // The table at ItemNo changed its size: the host is formatted again,
    // wholly with Full, keeping its selection and not scrolling.
    virtual void TableResized(int /*ItemNo*/, bool /*Full*/) {}
    // The edited cell's document changed (Flag: the redo list is cleared).
    virtual void TableCellChanged(bool /*ClearRedo*/) {}
    // A dragged border resized the table at ItemNo: the editor's item
    // resize event.
    // Val1 and Val2: 1 and the column after a column's border was dragged,
    // 0 and the row after a row's.
    virtual void TableItemResized(int /*ItemNo*/, int /*Val1*/, int /*Val2*/) {}
    // The editor is read-only: its tables show no grid lines.
    virtual bool TableReadOnly() const { return false; }
};
