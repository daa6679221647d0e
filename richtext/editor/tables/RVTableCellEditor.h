// What a table needs to run the editor's style operations on the contents
// of its cells: an invisible editor above this folder takes a cell's items,
// runs one operation on all of them and gives them back, keeping the undo
// groups it recorded, which it later undoes or redoes in the same way; and
// the commands on cells that the editing data gives a table.
#pragma once

#include <memory>

class TCustomRVData;

// The operations on a cell's whole document, by the codes tables use.
enum TRVCellOperation : int {
    rvcoParaStyle = 0,
    rvcoTextStyle = 1,
    rvcoParaStyleConversion = 2,
    rvcoStyleConversion = 3,
    rvcoParaStyleTemplate = 4,
    rvcoTextStyleTemplate = 5,
};

// The undo groups that operations recorded in one cell's document; only the
// editor that made them reads them.
class TRVTableCellUndo {
public:
    virtual ~TRVTableCellUndo() = default;
    virtual int GroupCount() const = 0;
};

class TRVTableCellEditor {
public:
    virtual ~TRVTableCellEditor() = default;
    // Runs Operation with Argument over all of Cell's items; the groups it
    // recorded, nil when it recorded none (nothing changed, or no undo).
    virtual std::unique_ptr<TRVTableCellUndo> Apply(TCustomRVData& Cell, int Operation, int Argument) = 0;
    // Undoes every group of Groups in Cell (Redo: redoes them); the groups
    // that reverse what was done.
    virtual std::unique_ptr<TRVTableCellUndo> Replay(TCustomRVData& Cell,
                                                     std::unique_ptr<TRVTableCellUndo> Groups, bool Redo) = 0;
};

// What an item with cells does with its selected cells and with styles
// applied over it; the editing data asks the item that holds an inner
// selection (a table) through this.
class TRVCellsCommands {
public:
    virtual ~TRVCellsCommands() = default;
    // Whether the selected cells' contents may be deleted, and deleting them
    // (false when no cell was cleared: refused, or none the application lets
    // change).
    virtual bool CanDeletePartiallySelected() = 0;
    virtual bool DeletePartiallySelected() = 0;
    // Repeats a style application inside the cells (only the selected ones
    // when SelectedOnly); Mode tells which (0 paragraph style, 1 text
    // style, 2 and 3 the user's conversions, 4 and 5 templates).
    virtual void ApplyStyleConversionToSubDocuments(int UserData, bool SelectedOnly, int Mode) = 0;
};
