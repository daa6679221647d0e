// What a table needs to run the editor's style operations on the contents
// of its cells: an invisible editor above this folder takes a cell's items,
// runs one operation on all of them and gives them back, keeping the undo
// groups it recorded, which it later undoes or redoes in the same way.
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
