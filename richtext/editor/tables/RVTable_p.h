// What the table's sources share: running an operation as one recorded
// change, and the step that changes a property by name.
#pragma once

#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"

inline bool InGrid(const TRVTableItemInfo& T, int Row, int Col) {
    return Row >= 0 && Col >= 0 && Row < T.RowCount() && Col < T.ColCount();
}

// After a colour or a background of the table or a cell changed: animated
// pictures over it start again from the new look.
inline void RVTableResetHostAnimations(const TRVTableItemInfo& T) {
    if (auto* host = dynamic_cast<TCustomRVFormattedData*>(T.Rows.HostData)) host->ResetAnimations();
}

// Draws the table's rules in Table: the vertical ones from column FirstCol
// on, a horizontal one above each of RowTops (the tops of the rows' cell
// boxes) and the outermost ones, the top one only with TopRule.
void RVDrawTableRules(TCanvas& Canvas, const TRVTableItemInfo& T, const TRect& Table, const TRect& Clip,
                      int FirstCol, const TRVTableItemFormattingInfo& L, const std::vector<int>& RowTops,
                      bool TopRule, TRVColorMode ColorMode);

// While one lives on a thread, the content of each table is measured once
// for every layout and minimal width that asks for it: a save lays each
// table out again, and each such layout measures the tables nested in it,
// so that without it a table nested N deep is measured N times. Only what
// nothing changes meanwhile may hold one (a save); the outermost one ends
// the measures.
class TRVTableMeasureOnce {
public:
    TRVTableMeasureOnce();
    ~TRVTableMeasureOnce();
    TRVTableMeasureOnce(const TRVTableMeasureOnce&) = delete;
    TRVTableMeasureOnce& operator=(const TRVTableMeasureOnce&) = delete;

private:
    bool FOutermost;
};

template <class F> void TRVTableItemInfo::RecordOperation(const char* ClassName, F Operation) {
    TRVTableUndoHost* host = nullptr;
    if (FOperationDepth == 0) {
        host = GetUndoItemNo() >= 0 ? UndoHost() : nullptr;
        if (host) {
            FCurrentUndo = std::make_unique<TRVTableUndoRecord>(*this, ClassName);
            host->BeginTableUndoGroup();
        }
    }
    ++FOperationDepth;
    Rows.BeginUpdate();
    // An operation that starts on a mapped grid ends on a whole one, mapped
    // then for the lookups of the operation around it; a failed one leaves
    // the mapping to the next lookup after the outermost.
    const bool mapped = Rows.MapIsCurrent();
    bool updating = true;
    TScopeGuard finish([&] {
        if (updating) Rows.EndUpdate(false);
        if (--FOperationDepth > 0) return;
        std::unique_ptr<TRVTableUndoRecord> record = std::move(FCurrentUndo);
        if (host) {
            TScopeGuard close([&] { host->EndTableUndoGroup(); });
            if (!record->Steps.empty()) host->AddTableUndo(std::move(record));
        }
        Changed();
    });
    Operation();
    updating = false;
    Rows.EndUpdate(mapped || FOperationDepth == 1);
    if (FOperationDepth == 1) RVCheckTableAfterOperation(*this);
}

// Holds the numbering of the document around T while cells and their items
// leave the grid and come back: what leaves the lists leaves at once, what
// comes back joins when the hold ends, in one walk of a whole grid. Nil
// for a table in no document, whose cells keep their own lists.
inline TCustomRVData* HoldTableNumbering(const TRVTableItemInfo& T) {
    TCustomRVData* host = T.Rows.HostData;
    if (host) host->HoldNumbering();
    return host;
}

template <class F> void TRVTableItemInfo::RecordGridOperation(const char* ClassName, F Operation) {
    TCustomRVData* numbering = HoldTableNumbering(*this);
    TScopeGuard release([&] {
        if (numbering) numbering->ReleaseNumbering();
    });
    RecordOperation(ClassName, Operation);
}

// Swaps a table property (Row -1) or a cell property with the value held.
class TRVPropertyStep : public TRVTableUndoStep {
public:
    TRVPropertyStep(int ARow, int ACol, const char* AName, int AValue)
        : Row(ARow), Col(ACol), Name(AName), Value(AValue) {}
    TRVPropertyStep(int ARow, int ACol, const char* AName, AnsiString AText)
        : Row(ARow), Col(ACol), Name(AName), IsString(true), Text(std::move(AText)) {}
    void Toggle(TRVTableItemInfo& T) override;
    bool OnlyOtherCells(int ARow, int ACol) const override {
        return Row >= 0 && (Row != ARow || Col != ACol);
    }
    int Row, Col;
    const char* Name;
    int Value = 0;
    bool IsString = false;
    AnsiString Text;
};
