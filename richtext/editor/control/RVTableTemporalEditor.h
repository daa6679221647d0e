// The invisible editor that runs a table's style operations on the
// contents of its cells: a cell's items are moved into its document, the
// operation runs on all of them, the undo groups it recorded are taken out
// and the items go back into the cell. Undoing such a command replays the
// groups in the same way.
#pragma once

#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTableCellEditor.h"

// Its document finds its outer documents in the editor that hosts the
// table, so that style lookups answer as they do there.
class TRVTableTemporalEditorData : public TRVEditRVData {
public:
    TRVTableTemporalEditorData(IRVControlHost& Host, TRVEditorLink* Editor, TCustomZoroZudoEdit* HostEditor)
        : TRVEditRVData(Host, Editor), FHostEditor(HostEditor) {}
    TCustomRVData* GetOuterParentData() const override;
    TCustomRVData* GetOuterRootData() const override;

private:
    TCustomZoroZudoEdit* FHostEditor;
};

class TRVTableTemporalEditor : public TCustomZoroZudoEdit, public TRVTableCellEditor {
public:
    // Made for one command or one undo step; never shown. It takes the host
    // editor's options and style sheet, and keeps undo only when the host does.
    explicit TRVTableTemporalEditor(TCustomZoroZudoEdit& HostEditor);
    ~TRVTableTemporalEditor() override;

    std::unique_ptr<TRVTableCellUndo> Apply(TCustomRVData& Cell, int Operation, int Argument) override;
    std::unique_ptr<TRVTableCellUndo> Replay(TCustomRVData& Cell, std::unique_ptr<TRVTableCellUndo> Groups,
                                             bool Redo) override;

protected:
    std::unique_ptr<TZoroZudoRVData> CreateData() override;

private:
    // Moves the cell's items in, formats them and selects them all.
    void LoadCell(TCustomRVData& Cell);
    void UnloadCell(TCustomRVData& Cell);
    // Takes the groups of a list into a new holder (empty ones are dropped).
    std::unique_ptr<TRVTableCellUndo> TakeGroups(TRVUndoList& List);
    TCustomZoroZudoEdit* FHostEditor;
};
