// The table's property setters: properties of the table and its cells read
// and written by name, each change recorded with its old value while the
// table lies in an editing document.
#include <algorithm>
#include <cstring>

#include "richtext/editor/tables/RVTable_p.h"

// Two static lists pair a property name with a getter, a normalising setter and two layout flags,
// and the functions below find their entry there by exact name. While TableState lacks
// rvtsInserted, a setter writes the field directly; otherwise it opens a recorded operation and
// hands a TRVPropertyStep to DoStep. Toggle exchanges the step's value with the stored one, so one
// object serves both directions. Composite setters wrap the single-property ones in one outer
// operation. Text fields of a cell have their own small lookup, CellString.
std::function<void()> RVBeepHook;

namespace {

// One entry of a property list. The accessors are plain function pointers, so the lambdas that
// fill them cannot capture anything.
template <class T> struct TIntProp {
    const char* Name;
    int (*Get)(const T&);
    void (*Set)(T&, int);
    // This flag and the next are merged into the current undo operation by the recording setters;
    // they do not influence the write itself.
    bool AffectsWidth;
    bool AffectsSize;
};

// Sizes that cannot be negative, and per cent widths of at most 100 %.
int NotNegative(int Value) {
    return std::max(Value, 0);
}
// Negative values are per cents, so only the lower end is limited: -250 becomes -100, while -40
// and a positive 250 pass unchanged.
int BestWidthValue(int Value) {
    return std::max(Value, -100);
}

// Builds an entry whose text name is the field's own name, so renaming a field also changes the
// name callers must pass. Store runs inside the setter, which means a direct write and a replayed
// step normalise the value alike.
#define RV_PROP(Name, Width, Size, Store)                                                                    \
    TIntProp<TRVTableItemInfo> {                                                                             \
#Name, [](const TRVTableItemInfo&                                                                    \
                      T) { return int(T.Name); }, [](TRVTableItemInfo & T,                                   \
                                                     int V) { T.Name = decltype(T.Name)(Store(V)); }, Width, \
                                                                                                   Size      \
    }
int AsIs(int Value) {
    return Value;
}

// Lookup goes by name, so the order of entries has no effect. A new entry needs the right flags,
// because the setters copy them to the undo operation without checking them.
const TIntProp<TRVTableItemInfo> TableProps[] = {
    RV_PROP(BestWidth, true, true, BestWidthValue),
    RV_PROP(BorderWidth, true, true, NotNegative),
    RV_PROP(BorderHSpacing, true, true, NotNegative),
    RV_PROP(CellBorderWidth, true, true, NotNegative),
    RV_PROP(CellHSpacing, true, true, AsIs),
    RV_PROP(CellHPadding, true, true, NotNegative),
    RV_PROP(CellVPadding, true, true, NotNegative),
    RV_PROP(BorderVSpacing, false, true, NotNegative),
    RV_PROP(CellVSpacing, false, true, AsIs),
    RV_PROP(Color, false, false, AsIs),
    RV_PROP(BorderColor, false, false, AsIs),
    RV_PROP(BorderLightColor, false, false, AsIs),
    RV_PROP(BorderStyle, false, false, AsIs),
    RV_PROP(CellBorderColor, false, false, AsIs),
    RV_PROP(CellBorderLightColor, false, false, AsIs),
    RV_PROP(CellBorderStyle, false, false, AsIs),
    RV_PROP(HeadingRowCount, false, false, NotNegative),
    RV_PROP(HRuleWidth, false, false, NotNegative),
    RV_PROP(HRuleColor, false, false, AsIs),
    RV_PROP(VRuleWidth, false, false, NotNegative),
    RV_PROP(VRuleColor, false, false, AsIs),
    RV_PROP(HOutermostRule, false, false, AsIs),
    RV_PROP(VOutermostRule, false, false, AsIs),
    RV_PROP(BackgroundStyle, false, false, AsIs),
};
#undef RV_PROP

// Here the name is given apart from the field, which may be a member path such as
// VisibleBorders.Left. The getter widens the field to int and the setter casts back to the field's
// type.
#define RV_CELL(Name, Field, Width, Size, Store)                                                             \
    TIntProp<TRVTableCellData> {                                                                             \
        Name, [](const TRVTableCellData& C) { return int(C.Field); },                                        \
            [](TRVTableCellData& C, int V) { C.Field = decltype(C.Field)(Store(V)); }, Width, Size           \
    }
const TIntProp<TRVTableCellData> CellProps[] = {
    RV_CELL("Color", Color, false, false, AsIs),
    RV_CELL("BorderColor", BorderColor, false, false, AsIs),
    RV_CELL("BorderLightColor", BorderLightColor, false, false, AsIs),
    RV_CELL("BestWidth", BestWidth, true, true, BestWidthValue),
    RV_CELL("BestHeight", BestHeight, false, true, NotNegative),
    RV_CELL("VAlign", VAlign, false, false, AsIs),
    RV_CELL("BackgroundStyle", BackgroundStyle, false, false, AsIs),
    RV_CELL("VisibleBorders.Left", VisibleBorders.Left, false, false, AsIs),
    RV_CELL("VisibleBorders.Top", VisibleBorders.Top, false, false, AsIs),
    RV_CELL("VisibleBorders.Right", VisibleBorders.Right, false, false, AsIs),
    RV_CELL("VisibleBorders.Bottom", VisibleBorders.Bottom, false, false, AsIs),
};
#undef RV_CELL

// A linear, case-sensitive search. The result points into a static list, so it stays valid for as
// long as a caller or a recorded lambda needs it; an unknown name gives null.
template <class T, std::size_t N>
const TIntProp<T>* FindProp(const TIntProp<T> (&Props)[N], const char* Name) {
    for (const TIntProp<T>& p : Props)
        if (std::strcmp(p.Name, Name) == 0) return &p;
    return nullptr;
}

// Returns the address of the cell's own string, so assigning or swapping through it changes the
// cell. Null means the name is no text property.
AnsiString* CellString(TRVTableCellData& Cell, const char* Name) {
    if (std::strcmp(Name, "Hint") == 0) return &Cell.Hint;
    if (std::strcmp(Name, "BackgroundImageFileName") == 0) return &Cell.BackgroundImageFileName;
    return nullptr;
}

} // namespace

// Writes the step's value and keeps the replaced one, so the next call reverses this one. With
// BorderWidth 3 and a step value of -5, the first call stores 0 and keeps 3; the second stores 3
// and keeps 0. A negative Row marks a property of the table itself.
void TRVPropertyStep::Toggle(TRVTableItemInfo& T) {
    if (Row < 0) {
        int old = 0;
        T.GetIntPropertyByName(Name, old);
        T.SetIntPropertyByName(Name, Value);
        Value = old;
        return;
    }
    // The cell is fetched by position on each call instead of being held by pointer. The position
    // must therefore have a cell again whenever the step runs, which ties steps to their order in
    // the history.
    TRVTableCellData& cell = *T.GetCell(Row, Col);
    if (IsString) {
        // The swap moves the old text into the step, so no separate copy of it is needed.
        std::swap(*CellString(cell, Name), Text);
        return;
    }
    const TIntProp<TRVTableCellData>* p = FindProp(CellProps, Name);
    // The old value must be read before the setter overwrites it.
    int old = p->Get(cell);
    p->Set(cell, Value);
    Value = old;
}

// On an unknown name the result is false and Value keeps what the caller put there.
bool TRVTableItemInfo::GetIntPropertyByName(const char* Name, int& Value) const {
    const TIntProp<TRVTableItemInfo>* p = FindProp(TableProps, Name);
    if (!p) return false;
    Value = p->Get(*this);
    return true;
}

// The bare write: it normalises the value but records no step and refreshes nothing. Toggle relies
// on this, since going through SetIntProperty would record a new step while replaying one.
bool TRVTableItemInfo::SetIntPropertyByName(const char* Name, int Value) {
    const TIntProp<TRVTableItemInfo>* p = FindProp(TableProps, Name);
    if (!p) return false;
    p->Set(*this, Value);
    return true;
}

// An unknown name throws before anything is changed or recorded.
void TRVTableItemInfo::SetIntProperty(const char* Name, int Value) {
    const TIntProp<TRVTableItemInfo>* p = FindProp(TableProps, Name);
    if (!p) throw EZoroZudoError(errRVInvalidProperty);
    const bool padding = std::strcmp(Name, "CellHPadding") == 0 || std::strcmp(Name, "CellVPadding") == 0;
    const bool editorLook = padding || std::strcmp(Name, "Color") == 0;
    const bool look = std::strcmp(Name, "Color") == 0 || std::strcmp(Name, "BackgroundStyle") == 0;
    if (!(TableState & rvtsInserted)) {
        p->Set(*this, Value);
        if (editorLook) RefreshInplaceEditor(padding);
        if (look) RVTableResetHostAnimations(*this);
        return;
    }
    // This has to precede RecordOperation, or the cell's own edits would land after the table's
    // change in the history.
    FoldInplaceUndo();
    RecordOperation("TRVUndoModifyItemIntProperty", [&] {
        if (FCurrentUndo) {
            // The flags are ORed in, so a property that leaves the width alone cannot clear a flag
            // set earlier in the same operation. They are set even when the value turns out to be
            // equal.
            FCurrentUndo->AffectsWidth |= p->AffectsWidth;
            FCurrentUndo->AffectsSize |= p->AffectsSize;
        }
        if (p->Get(*this) != Value) DoStep(std::make_unique<TRVPropertyStep>(-1, -1, Name, Value));
    });
    // The refresh waits until the operation has run, so that it works from the new value.
    if (editorLook) RefreshInplaceEditor(padding);
    if (look) RVTableResetHostAnimations(*this);
}

// Merges the open cell editor's undo list only at operation depth zero, with the editor not parked
// and the table in an editor; otherwise the call does nothing.
void TRVTableItemInfo::FoldInplaceUndo() {
    // The cell's own steps come before the change in the host's history.
    if (FOperationDepth == 0 && InplaceEditor && !FEditorParked && IsInEditor())
        InplaceEditor->MergeUndoLists(false);
}

void TRVTableItemInfo::SetCellPadding(int Value) {
    if (!(TableState & rvtsInserted)) {
        // The fields are written without the property list here, so the limit is applied by hand:
        // -4 gives 0 for both paddings.
        CellHPadding = CellVPadding = NotNegative(Value);
        RefreshInplaceEditor(true);
        return;
    }
    FoldInplaceUndo();
    RecordOperation("TRVUndoModifyItemIntProperty", [&] {
        SetCellHPadding(Value);
        SetCellVPadding(Value);
    });
}

void TRVTableItemInfo::SetCellIntProperty(const char* Name, int Row, int Col, int Value) {
    const TIntProp<TRVTableCellData>* p = FindProp(CellProps, Name);
    if (!p) throw EZoroZudoError(errRVInvalidProperty);
    // The range tests come first so that GetCell sees only positions within the grid. A position
    // there without a cell is refused with the same error: in a table of 2 rows, row 2 fails the
    // range test.
    if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount() || !GetCell(Row, Col))
        throw EZoroZudoError(errRVTableIndex);
    const bool look = std::strcmp(Name, "Color") == 0 || std::strcmp(Name, "BackgroundStyle") == 0;
    if (!(TableState & rvtsInserted)) {
        p->Set(*GetCell(Row, Col), Value);
        Changed();
        if (look) RVTableResetHostAnimations(*this);
        return;
    }
    RecordOperation("TRVUndoModifyCellIntProperty", [&] {
        if (FCurrentUndo) {
            FCurrentUndo->AffectsWidth |= p->AffectsWidth;
            FCurrentUndo->AffectsSize |= p->AffectsSize;
        }
        // An equal value adds no step.
        if (p->Get(*GetCell(Row, Col)) != Value)
            DoStep(std::make_unique<TRVPropertyStep>(Row, Col, Name, Value));
    });
    // The edited cell's editor shows its new colour at once.
    if (std::strcmp(Name, "Color") == 0 && Row == EditRow && Col == EditCol) RefreshInplaceEditor(false);
    if (look) RVTableResetHostAnimations(*this);
}

void TRVTableItemInfo::SetCellStrProperty(const char* Name, int Row, int Col, const AnsiString& Value) {
    if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount() || !GetCell(Row, Col))
        throw EZoroZudoError(errRVTableIndex);
    // The position is checked before the name here, so a call with both wrong reports the index
    // error, the reverse of SetCellIntProperty.
    AnsiString* field = CellString(*GetCell(Row, Col), Name);
    if (!field) throw EZoroZudoError(errRVInvalidProperty);
    if (!(TableState & rvtsInserted)) {
        *field = Value;
        Changed();
        return;
    }
    RecordOperation("TRVUndoModifyCellStrProperty", [&] {
        if (*field != Value) DoStep(std::make_unique<TRVPropertyStep>(Row, Col, Name, Value));
    });
}

void TRVTableItemInfo::SetCellVisibleBorders(bool Left, bool Top, bool Right, bool Bottom, int Row, int Col) {
    if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount() || !GetCell(Row, Col))
        throw EZoroZudoError(errRVTableIndex);
    // Leaving early keeps an operation without steps from being opened. Past this point only the
    // differing sides make steps: hiding just the top border yields one.
    if (GetCell(Row, Col)->VisibleBorders.IsEqualToValues(Left, Top, Right, Bottom)) return;
    RecordOperation("TRVUndoModifyVisibleBorders", [&] {
        SetCellIntProperty("VisibleBorders.Left", Row, Col, Left);
        SetCellIntProperty("VisibleBorders.Top", Row, Col, Top);
        SetCellIntProperty("VisibleBorders.Right", Row, Col, Right);
        SetCellIntProperty("VisibleBorders.Bottom", Row, Col, Bottom);
    });
}

void TRVTableItemInfo::AssignCellProperties(int Row, int Col, const TRVTableCellData& Source, bool CopySizes,
                                            int RowDivisor, int ColDivisor) {
    if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount() || !GetCell(Row, Col))
        throw EZoroZudoError(errRVTableIndex);
    if (!(TableState & rvtsInserted)) {
        GetCell(Row, Col)->AssignProperties(Source, CopySizes, RowDivisor, ColDivisor);
        Changed();
        return;
    }
    // Each setter compares before it records, so properties that already match the source add no
    // step, and the rest share one operation.
    RecordOperation("TRVUndoModifyCellIntProperties", [&] {
        const TRVBooleanRect& v = Source.VisibleBorders;
        SetCellVisibleBorders(v.Left, v.Top, v.Right, v.Bottom, Row, Col);
        SetCellBackgroundImage(Source.GetBackgroundImage(), Row, Col);
        SetCellStrProperty("BackgroundImageFileName", Row, Col, Source.BackgroundImageFileName);
        SetCellStrProperty("Hint", Row, Col, Source.Hint);
        SetCellIntProperty("Color", Row, Col, int(Source.Color));
        SetCellIntProperty("BorderColor", Row, Col, int(Source.BorderColor));
        SetCellIntProperty("BorderLightColor", Row, Col, int(Source.BorderLightColor));
        SetCellIntProperty("VAlign", Row, Col, Source.VAlign);
        SetCellIntProperty("BackgroundStyle", Row, Col, Source.BackgroundStyle);
        if (CopySizes) {
            // A divisor of 0 means the size is copied whole. Otherwise integer division drops the
            // fraction: 100 over 3 gives 33, and a 50 per cent width, -50, gives -16.
            SetCellIntProperty("BestWidth", Row, Col,
                               ColDivisor ? Source.BestWidth / ColDivisor : Source.BestWidth);
            SetCellIntProperty("BestHeight", Row, Col,
                               RowDivisor ? Source.BestHeight / RowDivisor : Source.BestHeight);
        }
    });
}
