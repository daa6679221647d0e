// The invisible editor of a table's commands on cells and its document.
#include "richtext/editor/control/RVTableTemporalEditor.h"

#include <algorithm>

#include "platform/rtl/ScopeGuard.h"

namespace {

// Undo groups of one cell, held by a table's record; their records tell
// the outermost document through the list of the items they free.
class TTemporalCellUndo : public TRVTableCellUndo {
public:
    explicit TTemporalCellUndo(TRVEditRVData* Data) : List(Data) {}
    int GroupCount() const override { return List.Count(); }
    TRVUndoList List;
};

} // namespace

TCustomRVData* TRVTableTemporalEditorData::GetOuterParentData() const {
    return FHostEditor ? FHostEditor->EditData() : nullptr;
}

TCustomRVData* TRVTableTemporalEditorData::GetOuterRootData() const {
    TCustomRVData* parent = GetOuterParentData();
    return parent ? parent->GetOuterRootData() : nullptr;
}

TRVTableTemporalEditor::TRVTableTemporalEditor(TCustomZoroZudoEdit& HostEditor)
    : TCustomZoroZudoEdit(nullptr), FHostEditor(&HostEditor) {
    RecreateData();
    SetVisible(false);
    // Wide as the host, so that the cell's lines break somewhere sensible;
    // nothing of its layout is ever seen.
    SetBounds(0, 0, std::max(HostEditor.Width(), 100), std::max(HostEditor.Height(), 100));
    SetOptions(HostEditor.Options());
    EditorOptions = HostEditor.EditorOptions;
    SetStyle(HostEditor.Style());
    SetUndoLimit(HostEditor.GetUndoLimit() != 0 ? -1 : 0);
    OnStyleConversion = HostEditor.OnStyleConversion;
    OnParaStyleConversion = HostEditor.OnParaStyleConversion;
}

TRVTableTemporalEditor::~TRVTableTemporalEditor() {
    // A failed command leaves no items behind that belong to a cell.
    EditData()->UndoList->Clear();
    EditData()->RedoList->Clear();
}

std::unique_ptr<TZoroZudoRVData> TRVTableTemporalEditor::CreateData() {
    return std::make_unique<TRVTableTemporalEditorData>(ControlHost(), EditorLink(), FHostEditor);
}

void TRVTableTemporalEditor::LoadCell(TCustomRVData& Cell) {
    TRVEditRVData& data = *EditData();
    data.UndoList->Clear();
    data.RedoList->Clear();
    ClearDocument();
    data.MoveItemsFrom(&Cell);
    if (auto* cell = dynamic_cast<TCustomRVFormattedData*>(&Cell)) cell->ResetFormatting();
    FormatDocument();
    SelectAll();
}

void TRVTableTemporalEditor::UnloadCell(TCustomRVData& Cell) {
    TRVEditRVData& data = *EditData();
    data.Deselect(false);
    ResetFormatting();
    Cell.MoveItemsFrom(&data);
    if (auto* cell = dynamic_cast<TCustomRVFormattedData*>(&Cell)) cell->ResetFormatting();
}

std::unique_ptr<TRVTableCellUndo> TRVTableTemporalEditor::TakeGroups(TRVUndoList& List) {
    // The host may be a cell's editor, or another command's, that goes
    // before the table's record does.
    auto groups = std::make_unique<TTemporalCellUndo>(&FHostEditor->EditData()->OutermostEditData());
    while (std::unique_ptr<TRVUndoInfos> group = List.TakeFirstGroup())
        if (group->Count() > 0) groups->List.AppendGroup(std::move(group));
    if (groups->GroupCount() == 0) return nullptr;
    return groups;
}

std::unique_ptr<TRVTableCellUndo> TRVTableTemporalEditor::Apply(TCustomRVData& Cell, int Operation,
                                                                int Argument) {
    LoadCell(Cell);
    // The items go back into the cell also when the operation fails.
    TScopeGuard unload([&] { UnloadCell(Cell); });
    switch (Operation) {
    case rvcoParaStyle:
        ApplyParaStyle(Argument);
        break;
    case rvcoTextStyle:
        ApplyTextStyle(Argument);
        break;
    case rvcoParaStyleConversion:
        ApplyParaStyleConversion(Argument);
        break;
    case rvcoStyleConversion:
        ApplyStyleConversion(Argument);
        break;
    case rvcoParaStyleTemplate:
        ApplyParaStyleTemplate(Argument);
        break;
    case rvcoTextStyleTemplate:
        ApplyTextStyleTemplate(Argument, false);
        break;
    default:
        return nullptr;
    }
    return TakeGroups(*EditData()->UndoList);
}

std::unique_ptr<TRVTableCellUndo>
TRVTableTemporalEditor::Replay(TCustomRVData& Cell, std::unique_ptr<TRVTableCellUndo> Groups, bool Redo) {
    auto* held = dynamic_cast<TTemporalCellUndo*>(Groups.get());
    if (!held) return nullptr;
    LoadCell(Cell);
    TScopeGuard unload([&] { UnloadCell(Cell); });
    TRVEditRVData& data = *EditData();
    TRVUndoList& from = Redo ? static_cast<TRVUndoList&>(*data.RedoList) : *data.UndoList;
    TRVUndoList& to = Redo ? *data.UndoList : static_cast<TRVUndoList&>(*data.RedoList);
    int count = held->GroupCount();
    while (std::unique_ptr<TRVUndoInfos> group = held->List.TakeFirstGroup())
        from.AppendGroup(std::move(group));
    // Every group of the cell is undone, not only the last one: a command
    // that recorded several would otherwise leave a cell half restored.
    for (int i = 0; i < count && from.Count() > 0; ++i)
        Redo ? from.Redo() : from.Undo();
    return TakeGroups(to);
}
