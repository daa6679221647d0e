// The table's model: cells, rows, the grid with its main-cell lookup, the
// table's construction, owner lookups, colours and its item protocol.
#include "richtext/editor/tables/RVTable.h"

#include <algorithm>
#include <utility>

#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVStyleUsage.h"
#include "richtext/engine/style/RVStyle.h"

// These three are plain mutable globals, so a change to one holds for the whole process and isn't
// kept per table.
TPenStyle RVTableGridStyle = TPenStyle::psDot;
TPenStyle RVTableGridStyle2 = TPenStyle::psClear;
TColor RVTableGridColor = clBtnFace;

namespace {

// Detached cells report these flags and no parent.
TRVDataList& DetachedList() {
    // The one list is made on first use and shared by all cells without a row, so a cell's List
    // pointer is never null. Nothing that belongs to a single cell may be kept in it.
    static TRVDataList list;
    return list;
}

} // namespace

// ---------------------------------------------------------------- undo record

TCustomRVData* TRVTableUndoRecord::GetRVData() const {
    return Table.Rows.HostData;
}

// One method serves both undo and redo: FUndone tells which is due, and each step's Toggle swaps
// its state with the table's. The scope guards run in reverse order of their declaration, so the
// grid update ends first, then the table state and the editor come back, and the numbering is
// released last.
void TRVTableUndoRecord::Undo(TCustomRVData*) {
    // The items that come back are numbered once the grid is whole again.
    TCustomRVData* numbering = HoldTableNumbering(Table);
    TScopeGuard release([&] {
        if (numbering) numbering->ReleaseNumbering();
    });
    // What the steps take out of the grid stays with this record.
    TRVTableUndoRecord* replayed = std::exchange(Table.FReplayedUndo, this);
    // The previous record is put back rather than null, so a replay started inside another leaves
    // the outer one in place.
    TScopeGuard unreplay([&] { Table.FReplayedUndo = replayed; });
    // The steps meet the edited cell holding its own items.
    TRVTableCellData* edited = Table.ParkInplaceEditor();
    TScopeGuard unpark([&] { Table.UnparkInplaceEditor(edited); });
    // With rvtsInserted off, GetUndoItemNo answers -1, so table code that asks it for an undo
    // place during the replay gets none. The bit comes back with the saved state.
    uint16_t saved = Table.TableState;
    Table.TableState &= uint16_t(~rvtsInserted);
    // The saved word is written back whole, so a state bit that a step changed doesn't survive the
    // replay; only rvtsFormatInplace is added.
    TScopeGuard restore([&] { Table.TableState = uint16_t(saved | rvtsFormatInplace); });
    // The steps break the grid for a moment; it is whole after the last.
    Table.Rows.BeginUpdate();
    // This stays true only while a step may still throw. It is cleared before the normal
    // EndUpdate(true), so the guard can't end the same update a second time.
    bool updating = true;
    TScopeGuard endUpdate([&] {
        if (updating) Table.Rows.EndUpdate(false);
    });
    // Steps recorded as A, B, C are undone as C, B, A and redone as A, B, C, because each step
    // expects the grid as its neighbour left it.
    if (!FUndone)
        for (auto it = Steps.rbegin(); it != Steps.rend(); ++it)
            (*it)->Toggle(Table);
    else
        for (auto& step : Steps)
            step->Toggle(Table);
    updating = false;
    Table.Rows.EndUpdate(true);
    // The direction flips only after the last step and the end of the update, so an exception on
    // the way leaves it as it was.
    FUndone = !FUndone;
    RVCheckTableAfterOperation(Table);
}

// True only if every step says so. An empty record gives false, since it has no step to vouch for
// it.
bool TRVTableUndoRecord::OnlyOtherCells(int Row, int Col) const {
    if (Steps.empty()) return false;
    for (const auto& step : Steps)
        if (!step->OnlyOtherCells(Row, Col)) return false;
    return true;
}

// The range is the table's single item in its host. If the table has no place there, First and
// Last keep what the caller put in them, so the caller must set them beforehand.
void TRVTableUndoRecord::GetAffectedRange(TCustomRVData*, int& First, int& Last) const {
    int itemNo = Table.GetItemNo();
    if (itemNo < 0) return;
    First = Last = itemNo;
}

// ---------------------------------------------------------------- cell

TRVTableCellData::TRVTableCellData(TRVTableRow* ARow)
    : TRVItemFormattedData(ARow ? static_cast<TRVDataList*>(ARow) : &DetachedList()), FRow(ARow) {
    // A cell starts with one empty text item in style 0 and paragraph 0. AssignProperties and
    // Inserting add the same item when they find a cell with none.
    AddTextItem("", 0, 0);
}

// Clearing here, while the object is still a cell, lets virtual calls made on the way reach this
// class's overrides. From the base destructor they would no longer do so.
TRVTableCellData::~TRVTableCellData() {
    Clear();
}

// Row, parent list and undo owner change together, and a cell has either a row or an undo owner:
// Owner is ignored when Row is given. This sets only the back pointers; the row's own vector is
// the caller's concern.
void TRVTableCellData::Attach(TRVTableRow* Row, TRVUndoInfo* Owner) {
    FRow = Row;
    List = Row ? static_cast<TRVDataList*>(Row) : &DetachedList();
    UndoOwner = Row ? nullptr : Owner;
}

// Null for a cell held by an undo record, a cell with no row, and a cell whose row was taken out
// of the grid, because RemoveRows clears the row's Owner. Callers must test the result.
TRVTableItemInfo* TRVTableCellData::GetTable() const {
    if (UndoOwner || !FRow || !FRow->Owner) return nullptr;
    return FRow->Owner->Table;
}

bool TRVTableCellData::HasContent(bool IgnoreStyles) const {
    // The check reads the open editor's document when this cell is being edited, so text just
    // typed counts.
    const TCustomRVData& data = *GetRVData();
    if (data.ItemCount() > 1) return true;
    if (data.ItemCount() == 0) return false;
    const TCustomRVItemInfo& item = data.LiveItem(0);
    if (item.StyleNo < 0 || !data.GetItemText(0).empty()) return true;
    if (IgnoreStyles) return item.StyleNo != 0 || item.ParaNo != 0;
    return false;
}

// A divisor shares the size out among the parts of a split cell: BestWidth 100 with ColDivisor 2
// gives 50. Zero means no division. Spans and items aren't copied; the table's AssignProperties
// copies those itself.
void TRVTableCellData::AssignProperties(const TRVTableCellData& Source, bool CopySizes, int RowDivisor,
                                        int ColDivisor) {
    Color = Source.Color;
    BorderColor = Source.BorderColor;
    BorderLightColor = Source.BorderLightColor;
    SetVisibleBorders(Source.VisibleBorders);
    VAlign = Source.VAlign;
    BackgroundStyle = Source.BackgroundStyle;
    SetBackgroundImage(Source.GetBackgroundImage());
    BackgroundImageFileName = Source.BackgroundImageFileName;
    Hint = Source.Hint;
    Padding = Source.Padding;
    if (CopySizes) {
        BestWidth = ColDivisor ? Source.BestWidth / ColDivisor : Source.BestWidth;
        BestHeight = RowDivisor ? Source.BestHeight / RowDivisor : Source.BestHeight;
    }
}

void TRVTableCellData::AssignLayout(const TRVTableCellData& Source) {
    CellLeft = Source.CellLeft;
    CellTop = Source.CellTop;
    CellWidth = Source.CellWidth;
    CellHeight = Source.CellHeight;
}

// The first setting that isn't the default wins, from the cell to its row and then to middle. A
// cell without a row can therefore still answer.
TRVCellVAlign TRVTableCellData::GetRealVAlign() const {
    if (VAlign != rvcVDefault) return VAlign;
    if (FRow && FRow->VAlign != rvcVDefault) return FRow->VAlign;
    return rvcMiddle;
}

// The shift counts from below the top padding, which GetOrigin and GetVOffs add separately. It
// turns negative when the text is taller than the room between the paddings.
int TRVTableCellData::GetVShift() const {
    TRVTableItemInfo* table = GetTable();
    int top = PaddingOf(rvcsTop), bottom = PaddingOf(rvcsBottom);
    int h = table ? table->CellTextHeight(*this) : DocumentHeight;
    switch (GetRealVAlign()) {
    case rvcMiddle:
        // This equals half of the free room between the paddings. With CellHeight 100, text 40,
        // top 6 and bottom 10 it is (100 - 40 + 10 - 6) / 2 - 10 = 22, the same as (100 - 40 - 16)
        // / 2.
        return (CellHeight - h + bottom - top) / 2 - bottom;
    case rvcBottom:
        return CellHeight - h - top - bottom;
    default:
        return 0;
    }
}

// A negative side means the table's padding applies, while 0 is a real padding of none. Side
// indexes the array directly, so it must be one of the rvcs side values.
int TRVTableCellData::PaddingOf(int Side) const {
    if (Padding[std::size_t(Side)] >= 0) return Padding[std::size_t(Side)];
    TRVTableItemInfo* table = GetTable();
    if (!table) return 0;
    return Side == rvcsLeft || Side == rvcsRight ? table->CellHPadding : table->CellVPadding;
}

// Without a table there is no scale to go by and the answer is 0, even if the cell has a padding
// of its own.
int TRVTableCellData::ScaledPaddingOf(int Side) const {
    TRVTableItemInfo* table = GetTable();
    if (!table) return 0;
    const int padding = PaddingOf(Side);
    return Side == rvcsLeft || Side == rvcsRight ? table->ScaleX(padding) : table->ScaleY(padding);
}

void TRVTableCellData::ResetContent(int StyleNo, int ParaNo) {
    Clear();
    AddTextItem("", StyleNo, ParaNo);
}

// The paragraph comes from the first item whatever it is, the text style from the first text item
// with a zero tag and a style other than rvsDefStyle. A picture followed by text in style 3 gives
// the picture's paragraph and style 3. If no item fits, the style is 0.
void TRVTableCellData::GetFirstStyles(int& StyleNo, int& ParaNo) const {
    StyleNo = 0;
    ParaNo = ItemCount() > 0 ? GetItemPara(0) : 0;
    for (int i = 0; i < ItemCount(); ++i) {
        const TCustomRVItemInfo& item = LiveItem(i);
        if (item.StyleNo >= 0 && item.StyleNo != rvsDefStyle && TagsAreEqual(item.Tag, TRVTag(0))) {
            StyleNo = item.StyleNo;
            return;
        }
    }
}

// While a cell is edited its live items are in the editor's document, not here. Code that wants
// what the user sees must go through this method; code that reads the cell directly must close or
// park the editor first.
TCustomRVData* TRVTableCellData::GetRVData() const {
    if (TRVTableItemInfo* table = GetTable())
        if (const TCustomRVFormattedData* edited = table->EditedDocument(*this))
            return const_cast<TCustomRVFormattedData*>(edited);
    return const_cast<TRVTableCellData*>(this);
}

// This is the room left for text between the scaled paddings. It can be negative when the cell is
// narrower than both together.
int TRVTableCellData::GetWidth() const {
    return CellWidth - ScaledPaddingOf(rvcsLeft) - ScaledPaddingOf(rvcsRight);
}

int TRVTableCellData::GetHeight() const {
    return CellHeight - ScaledPaddingOf(rvcsTop) - ScaledPaddingOf(rvcsBottom);
}

TColor TRVTableCellData::GetColor() const {
    TRVTableItemInfo* table = GetTable();
    return table ? table->GetEffectiveCellColor(*this) : Color;
}

// A cell has no options of its own: it takes them from the undo owner's document, else from the
// table's host, else from the defaults.
TRVOptions TRVTableCellData::GetOptions() const {
    TCustomRVData* source = nullptr;
    if (UndoOwner)
        source = UndoOwner->GetRVData();
    else if (TRVTableItemInfo* table = GetTable())
        source = table->Rows.HostData;
    TRVOptions options = source ? source->GetOptions() : RVDefaultOptions;
    // The option is taken out whatever the source says, so a cell never inherits it from its
    // document.
    return options & ~TRVOptions(rvoClientTextWidth);
}

// The host adds its own origin first, and since a host can itself be a cell, nested tables sum up
// level by level. With host origin 0,0, the table at 10,200, the cell at 5,30, padding 2 and no
// shift, the result is 17,232.
void TRVTableCellData::GetOrigin(int& X, int& Y) const {
    X = Y = 0;
    TRVTableItemInfo* table = GetTable();
    if (!table) return;
    if (auto* host = dynamic_cast<TCustomRVFormattedData*>(table->Rows.HostData)) {
        host->GetOrigin(X, Y);
        int left = 0, top = 0;
        // While the host re-formats a range, its emptied drawing items give
        // no place yet, as during a full format.
        if (host->DrawItems.PendingDeleteCount == 0 && host->GetItemCoords(table->GetItemNo(), left, top)) {
            X += left;
            Y += top;
        }
    }
    X += CellLeft + PaddingOf(rvcsLeft);
    Y += CellTop + PaddingOf(rvcsTop) + GetVShift();
}

// The offset is the negated place of the cell's text in the client area, built on the table's
// cached ClientLeft: 10 + padding 2 + CellLeft 5 gives -17. The cache has to be refreshed after
// the table moves, as SubDocumentChanged does.
int TRVTableCellData::GetHOffs() const {
    TRVTableItemInfo* table = GetTable();
    return table ? -(table->ClientLeft + PaddingOf(rvcsLeft) + CellLeft) : 0;
}

int TRVTableCellData::GetVOffs() const {
    TRVTableItemInfo* table = GetTable();
    return table ? -(GetVShift() + table->ClientTop + PaddingOf(rvcsTop) + CellTop) : 0;
}

// In an undo record the cell has no item place to report, so the item number becomes -1 and a
// destroy is reported as rvcaDestroyInUndoList. In a live table the call goes to the host
// unchanged.
void TRVTableCellData::DoControlAction(TCustomRVData* RVData, TRVControlAction Action, int ItemNo,
                                       TComponent* Control) {
    if (UndoOwner) {
        if (TCustomRVData* data = UndoOwner->GetRVData())
            data->DoControlAction(RVData, Action == rvcaDestroy ? rvcaDestroyInUndoList : Action, -1,
                                  Control);
        return;
    }
    TRVTableItemInfo* table = GetTable();
    if (table && table->Rows.HostData) table->Rows.HostData->DoControlAction(RVData, Action, ItemNo, Control);
}

// A cell without a table reports item -1 and no location. The table's Inserted relies on that -1
// to tell that the document it went into has no place yet.
void TRVTableCellData::GetParentInfo(int& ItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) const {
    ItemNo = -1;
    Location.reset();
    TRVTableItemInfo* table = GetTable();
    if (!table) return;
    ItemNo = table->GetItemNo();
    int row, col;
    table->FindCell(this, row, col);
    Location = std::make_unique<TRVTableStoreSubRVData>(row, col);
}

void TRVTableCellData::DoItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, AnsiString& Text,
                                    TCustomRVData* RVData) {
    TCustomRVData* target = nullptr;
    if (UndoOwner)
        target = UndoOwner->GetRVData();
    else if (TRVTableItemInfo* table = GetTable())
        target = table->Rows.HostData;
    if (target) target->DoItemAction(Action, Item, Text, RVData);
}

bool TRVTableCellData::IsAssigned(TRVDataEvent Event) const {
    TRVTableItemInfo* table = GetTable();
    auto* host = table ? dynamic_cast<TCustomRVFormattedData*>(table->Rows.HostData) : nullptr;
    return host && host->IsAssigned(Event);
}

void TRVTableCellData::DoJump(int Id) {
    TRVTableItemInfo* table = GetTable();
    auto* host = table ? dynamic_cast<TCustomRVFormattedData*>(table->Rows.HostData) : nullptr;
    // The id is moved from the cell's numbering to the host's. With the host's first jump 10, the
    // cell's base 4 and its own FirstJumpNo 100, Id 102 becomes 10 + 4 + 102 - 100 = 16.
    if (host) host->DoJump(host->FirstJumpNo + table->CellJumpBase(*this) + Id - FirstJumpNo);
}

void TRVTableCellData::DoItemHint(TCustomRVData* RVData, int ItemNo, const AnsiString&, AnsiString& Hint) {
    // The parameter Hint hides the member of the same name, hence this->Hint. The cell's hint goes
    // to the base as the outer one, and the next line uses it again if the result is still empty.
    TRVItemFormattedData::DoItemHint(RVData, ItemNo, this->Hint, Hint);
    if (Hint.empty()) Hint = this->Hint;
}

void TRVTableCellData::InvalidateRect(const TRect& R) {
    TRVTableItemInfo* table = GetTable();
    // The cell's offsets already give the host control's client coordinates.
    if (auto* host = table ? dynamic_cast<TCustomRVFormattedData*>(table->Rows.HostData) : nullptr)
        host->InvalidateRect(R);
}

// The change travels outwards: the cell first, then the host, which passes it on in the same way
// when it is a cell of an outer table.
void TRVTableCellData::SubDocumentChanged() {
    TRVItemFormattedData::SubDocumentChanged();
    TRVTableItemInfo* table = GetTable();
    if (!table) return;
    if (auto* host = dynamic_cast<TCustomRVFormattedData*>(table->Rows.HostData)) host->SubDocumentChanged();
    // The mouse leaves the table's client place at the table's own corner.
    table->CacheClientCoords();
}

void TRVTableCellData::DoRVMouseMove(int Id) {
    TRVTableItemInfo* table = GetTable();
    auto* host = table ? dynamic_cast<TCustomRVFormattedData*>(table->Rows.HostData) : nullptr;
    // A negative Id means no jump and must skip the conversion, which would turn it into some
    // other number.
    if (host)
        host->DoRVMouseMove(Id < 0 ? -1 : host->FirstJumpNo + table->CellJumpBase(*this) + Id - FirstJumpNo);
}

// Order is by row, then by column, so 1,5 comes before 2,0. A location of another type compares as
// equal.
int TRVTableStoreSubRVData::Compare(const TRVStoreSubRVData& Other) const {
    auto* other = dynamic_cast<const TRVTableStoreSubRVData*>(&Other);
    if (!other) return 0;
    if (Row != other->Row) return Row < other->Row ? -1 : 1;
    return Col == other->Col ? 0 : (Col < other->Col ? -1 : 1);
}

// ---------------------------------------------------------------- row

TRVTableRow::~TRVTableRow() {
    // The cells go while the row's other members still exist, since a cell being cleared can reach
    // the host through its row and the row's Owner.
    FCells.clear();
}

TCustomRVData* TRVTableRow::GetParentData() const {
    return Owner ? Owner->HostData : nullptr;
}

// Reports the touched area as a start and an end one past the last: row 2 with Depth 3 gives 2 to
// 5. Shifted means that everything right of Col moved, so the columns run to the maximum. The sums
// are 64-bit because a large span could overflow an int. A row outside a grid reports nothing.
void TRVTableRow::Changed(int Col, bool Shifted, int Depth, int Width) {
    if (FIndex < 0 || !Owner) return;
    Owner->Touch(FIndex, Col, int64_t(FIndex) + std::max(Depth, 1),
                 Shifted ? int64_t(INT32_MAX) : int64_t(Col) + std::max(Width, 1));
}

// The old entry comes back in Cell, and either side may be null for a covered position. The
// touched area takes the larger span of the two: a 3-row cell replaced by a 1-row cell leaves two
// rows below without their cell.
void TRVTableRow::SwapCell(int Col, std::unique_ptr<TRVTableCellData>& Cell) {
    std::swap(FCells[std::size_t(Col)], Cell);
    const TRVTableCellData* in = FCells[std::size_t(Col)].get();
    const TRVTableCellData* out = Cell.get();
    Changed(Col, false, std::max(in ? in->RowSpan : 1, out ? out->RowSpan : 1),
            std::max(in ? in->ColSpan : 1, out ? out->ColSpan : 1));
    // Only the incoming cell is attached. The outgoing one still points to this row until its new
    // holder attaches it elsewhere or destroys it.
    if (FCells[std::size_t(Col)]) FCells[std::size_t(Col)]->Attach(this, nullptr);
}

// FCells and FCover run in parallel, so each method that changes the length of one must change the
// other at the same index.
TRVTableCellData* TRVTableRow::AddCell() {
    FCells.push_back(std::make_unique<TRVTableCellData>(this));
    // A cell at the end moves nothing and answers for itself.
    FCover.push_back(0);
    return FCells.back().get();
}

// Entries from Col on move one column to the right, which is why the change is reported as
// shifted. The row owns the cell; the pointer is only for use.
TRVTableCellData* TRVTableRow::InsertCell(int Col) {
    auto it = FCells.insert(FCells.begin() + Col, std::make_unique<TRVTableCellData>(this));
    FCover.insert(FCover.begin() + Col, 0);
    Changed(Col, true, 1, 1);
    return it->get();
}

// The null entry stands for a position covered by some other cell's span. Until such a span
// reaches it, the main-cell lookup finds nothing there.
void TRVTableRow::InsertEmptySlot(int Col) {
    FCells.insert(FCells.begin() + Col, nullptr);
    FCover.insert(FCover.begin() + Col, 0);
    Changed(Col, true, 1, 1);
}

void TRVTableRow::AddEmptySlots(int Count) {
    if (Count <= 0) return;
    // The parameter hides the Count method, hence this->Count(). It must be read before the
    // resize, as it is the first column that gets a new slot.
    const int col = this->Count();
    FCells.resize(FCells.size() + std::size_t(Count));
    FCover.resize(FCover.size() + std::size_t(Count), 0);
    Changed(col, true, 1, 1);
}

void TRVTableRow::InsertCellObject(int Col, std::unique_ptr<TRVTableCellData> Cell) {
    if (Cell) Cell->Attach(this, nullptr);
    // The span is read before the cell is moved into the vector, since Cell is null afterwards.
    const int depth = Cell ? Cell->RowSpan : 1;
    FCells.insert(FCells.begin() + Col, std::move(Cell));
    FCover.insert(FCover.begin() + Col, 0);
    Changed(Col, true, depth, 1);
}

// Ownership passes to the caller, and the result is null for a covered position. The cell's row
// span is reported because the rows below it lose the cell that covered them.
std::unique_ptr<TRVTableCellData> TRVTableRow::RemoveEntry(int Col) {
    std::unique_ptr<TRVTableCellData> cell = std::move(FCells[std::size_t(Col)]);
    FCells.erase(FCells.begin() + Col);
    FCover.erase(FCover.begin() + Col);
    Changed(Col, true, cell ? cell->RowSpan : 1, 1);
    return cell;
}

void TRVTableRow::Reserve(int Cols) {
    FCells.reserve(std::size_t(std::max(Cols, 0)));
    FCover.reserve(std::size_t(std::max(Cols, 0)));
}

// ---------------------------------------------------------------- rows

TRVTableRows::~TRVTableRows() {
    FRows.clear();
}

// Three ways are tried in order: the entry itself, the map of covered positions, and the walk. Row
// and Col must lie in the grid. MainRow and MainCol get the found cell's place, or -1 each when no
// cell covers the position.
TRVTableCellData* TRVTableRows::GetMainCell(int Row, int Col, int& MainRow, int& MainCol) const {
    MainRow = Row;
    MainCol = Col;
    if (TRVTableCellData* cell = FRows[std::size_t(Row)]->GetCell(Col)) return cell;
    // While the grid changes it may be broken where it was touched: those
    // positions are walked, and mapped once the change has ended.
    if (!Updating()) UpdateMap();
    if (TRVTableCellData* cell = MappedCell(Row, Col, MainRow, MainCol)) return cell;
    return WalkToMainCell(Row, Col, MainRow, MainCol);
}

// Searches left along the row, then row by row upwards, for a cell whose spans reach the position.
// For 2,2 covered by a 2x2 cell at 1,1: row 2 offers only a cell at 2,0 with span 1, which fails;
// row 1 offers 1,1, whose spans 2 exceed the distances of 1.
TRVTableCellData* TRVTableRows::WalkToMainCell(int Row, int Col, int& MainRow, int& MainCol) const {
    MainRow = Row;
    MainCol = Col;
    if (TRVTableCellData* cell = FRows[std::size_t(Row)]->GetCell(Col)) return cell;
    while (MainRow >= 0) {
        TRVTableRow& row = *FRows[std::size_t(MainRow)];
        // In the middle of a change a row may be shorter than Col. The search then starts at its
        // last entry, and an empty row gives -1 and is passed over.
        if (MainCol >= row.Count()) MainCol = row.Count() - 1;
        while (MainCol > 0 && !row.GetCell(MainCol))
            --MainCol;
        TRVTableCellData* cell = MainCol >= 0 ? row.GetCell(MainCol) : nullptr;
        // The spans must be greater than the distances, since span 1 covers only the cell's own
        // place. One candidate a row is enough: a cell further left that reached Col would overlap
        // this one.
        if (cell && cell->ColSpan > Col - MainCol && cell->RowSpan > Row - MainRow) return cell;
        MainCol = Col;
        --MainRow;
    }
    // Only a broken grid gets here; the checker names it.
    MainRow = MainCol = -1;
    return nullptr;
}

void TRVTableRows::Reset(int Rows, int Cols) {
    Clear();
    for (int r = 0; r < Rows; ++r)
        AddRow(Cols);
}

void TRVTableRows::Clear() {
    FRows.clear();
    FTop = FBottom = FLeft = FRight = 0;
}

TRVTableRow* TRVTableRows::AddRow(int Cols) {
    return InsertRow(Count(), Cols);
}

// An Index equal to Count appends. Spans of cells above that reach past Index are left as they
// are, so a caller inserting in the middle of a merged cell has to deal with them.
TRVTableRow* TRVTableRows::InsertRow(int Index, int Cols) {
    auto row = std::make_unique<TRVTableRow>(this);
    row->Reserve(Cols);
    for (int c = 0; c < Cols; ++c)
        row->AddCell();
    TRVTableRow* result = row.get();
    FRows.insert(FRows.begin() + Index, std::move(row));
    // A row of cells answers for itself; the rows after it move down.
    ShiftTouched(Index, 1);
    Renumber(Index);
    return result;
}

// Takes the rows over, with their cells, and gives them their owner again. For two rows whose
// first holds a cell with RowSpan 3, reach is max(0 + 3, 1 + 1) = 3, so one row below the inserted
// ones is touched as well.
void TRVTableRows::InsertRowObjects(int Index, std::vector<std::unique_ptr<TRVTableRow>> Rows) {
    if (Rows.empty()) return;
    const int count = int(Rows.size());
    // How far below Index the cells of the rows reach.
    int64_t reach = 0;
    for (int k = 0; k < count; ++k) {
        TRVTableRow& row = *Rows[std::size_t(k)];
        row.Owner = this;
        int depth = 1;
        for (int c = 0; c < row.Count(); ++c)
            if (TRVTableCellData* cell = row.GetCell(c)) {
                cell->Attach(&row, nullptr);
                depth = std::max(depth, cell->RowSpan);
            }
        reach = std::max(reach, int64_t(k) + depth);
    }
    FRows.insert(FRows.begin() + Index, std::make_move_iterator(Rows.begin()),
                 std::make_move_iterator(Rows.end()));
    ShiftTouched(Index, count);
    Renumber(Index);
    // What they held when they left may no longer hold; what their cells
    // cover below them is theirs again.
    Touch(Index, 0, Index + reach, INT32_MAX);
}

// Hands the rows to the caller without an owner and with index -1, so their cells find no table
// and later changes in them report nothing. Removing rows 4 and 5 when row 4 holds a 3-row cell
// gives reach 3 and touches the new row 4, which was row 6.
std::vector<std::unique_ptr<TRVTableRow>> TRVTableRows::RemoveRows(int Index, int Count) {
    std::vector<std::unique_ptr<TRVTableRow>> rows(std::make_move_iterator(FRows.begin() + Index),
                                                   std::make_move_iterator(FRows.begin() + Index + Count));
    FRows.erase(FRows.begin() + Index, FRows.begin() + Index + Count);
    // How far below Index the cells of the rows reached before they went.
    int64_t reach = 0;
    for (int k = 0; k < Count; ++k) {
        TRVTableRow& row = *rows[std::size_t(k)];
        row.Owner = nullptr;
        row.FIndex = -1;
        int depth = 1;
        for (int c = 0; c < row.Count(); ++c)
            if (const TRVTableCellData* cell = row.GetCell(c)) depth = std::max(depth, cell->RowSpan);
        reach = std::max(reach, int64_t(k) + depth);
    }
    ShiftTouched(Index, -Count);
    Renumber(Index);
    // What their cells covered below them has lost its cell.
    if (reach > Count) Touch(Index, 0, Index + reach - Count, INT32_MAX);
    return rows;
}

// Keeps each row's FIndex equal to its position, which Changed uses to report the right area. It
// must run after every insertion or removal, and before a Touch that follows.
void TRVTableRows::Renumber(int From) {
    for (std::size_t r = std::size_t(std::max(From, 0)); r < FRows.size(); ++r)
        FRows[r]->FIndex = int(r);
}

void TRVTableRows::SetCellSpans(int Row, int Col, int RowSpan, int ColSpan) {
    TRVTableCellData& cell = *FRows[std::size_t(Row)]->GetCell(Col);
    // The old spans are kept because the touched area must cover both shapes. Shrinking a cell in
    // row 2 from three rows to one uncovers rows 3 and 4, which the new span alone wouldn't reach.
    const int rows = cell.RowSpan, cols = cell.ColSpan;
    cell.RowSpan = RowSpan;
    cell.ColSpan = ColSpan;
    SpansChanged(Row, Col, rows, cols);
}

// Serves callers that have already written new spans into the cell. There must be a cell at the
// position, as it is dereferenced without a test.
void TRVTableRows::SpansChanged(int Row, int Col, int OldRowSpan, int OldColSpan) {
    const TRVTableCellData& cell = *FRows[std::size_t(Row)]->GetCell(Col);
    Touch(Row, Col, int64_t(Row) + std::max({OldRowSpan, cell.RowSpan, 1}),
          int64_t(Col) + std::max({OldColSpan, cell.ColSpan, 1}));
}

// ---------------------------------------------------------------- table

TRVTableItemInfo::TRVTableItemInfo(TCustomRVData* RVData) : TRVTableItemInfo(1, 1, RVData) {}

TRVTableItemInfo::TRVTableItemInfo(int RowCount, int ColCount, TCustomRVData* RVData)
    : TRVFullLineItemInfo(RVData), Rows(this, RVData) {
    InitDefaults(RowCount, ColCount, RVData);
    // Set once the grid stands; Inserted uses the bit to pass the insertion on to the cells' items
    // a single time.
    TableState = rvtsJustCreated;
}

TRVTableItemInfo::~TRVTableItemInfo() {
    // An editor still open goes with the table, its items with it.
    if (TRVTableInplaceEditor* editor = InplaceEditor) {
        // The pointer is cleared before Detach, so code reached from there finds no open editor in
        // this table.
        InplaceEditor = nullptr;
        editor->Detach();
    }
    ResetLayout();
    // The grid is emptied while the table still exists, because cells being destroyed can reach
    // their host through it.
    Rows.Clear();
}

void TRVTableItemInfo::InitDefaults(int RowCount, int ColCount, TCustomRVData* RVData) {
    StyleNo = rvsTable;
    Rows.HostData = RVData;
    // The size is checked before Reset, so a refused size throws without a row having been dropped
    // or built.
    CheckSize(RowCount, ColCount);
    Rows.Reset(RowCount, ColCount);
}

// The 64-bit parameters keep the product from overflowing: 100000 by 100000 is beyond an int. Rows
// have no limit of their own, only the one set by the number of cells. Zero is accepted for both.
void TRVTableItemInfo::CheckSize(int64_t RowCount, int64_t ColCount) const {
    if (RowCount < 0 || ColCount < 0) throw EZoroZudoError(errRVTableIndex);
    if (ColCount > RVTableMaxCols || RowCount * ColCount > RVTableMaxCells)
        throw EZoroZudoError(errRVTableTooLarge);
}

void TRVTableItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    auto* src = dynamic_cast<const TRVTableItemInfo*>(&Source);
    // Nothing of the table is copied from an item of another type, from itself, or while an editor
    // is open here, since Reset would destroy the cell being edited. The base part is copied in
    // each case.
    if (src && src != this && !InplaceEditor) {
        Options = src->Options;
        PrintOptions = src->PrintOptions;
        BestWidth = src->BestWidth;
        Color = src->Color;
        BackgroundStyle = src->BackgroundStyle;
        HeadingRowCount = src->HeadingRowCount;
        TextRowSeparator = src->TextRowSeparator;
        TextColSeparator = src->TextColSeparator;
        BorderWidth = src->BorderWidth;
        BorderColor = src->BorderColor;
        BorderLightColor = src->BorderLightColor;
        BorderStyle = src->BorderStyle;
        BorderVSpacing = src->BorderVSpacing;
        BorderHSpacing = src->BorderHSpacing;
        VisibleBorders.CopySides(src->VisibleBorders, true, true, true, true);
        CellBorderWidth = src->CellBorderWidth;
        CellBorderColor = src->CellBorderColor;
        CellBorderLightColor = src->CellBorderLightColor;
        CellHPadding = src->CellHPadding;
        CellVPadding = src->CellVPadding;
        CellBorderStyle = src->CellBorderStyle;
        VRuleWidth = src->VRuleWidth;
        VRuleColor = src->VRuleColor;
        HRuleWidth = src->HRuleWidth;
        HRuleColor = src->HRuleColor;
        CellVSpacing = src->CellVSpacing;
        CellHSpacing = src->CellHSpacing;
        VOutermostRule = src->VOutermostRule;
        HOutermostRule = src->HOutermostRule;
        BackgroundFileName = src->BackgroundFileName;
        // Straight to the picture: a copy outside a document records no undo.
        const TRVGraphic* image = src->GetBackgroundImage();
        ExchangeBackgroundImage(image && !image->Empty() ? image->Clone() : nullptr);
        // The layout is dropped before Reset destroys the cells it was made for.
        ResetLayout();
        Rows.Reset(src->RowCount(), src->ColCount());
        for (int r = 0; r < src->RowCount(); ++r) {
            Rows[r]->VAlign = src->Rows[r]->VAlign;
            Rows[r]->PageBreakBefore = src->Rows[r]->PageBreakBefore;
            for (int c = 0; c < src->ColCount(); ++c) {
                const TRVTableCellData* from = src->GetCell(r, c);
                if (!from) {
                    // Reset has put a cell at every position, so a null is swapped in where the
                    // source has a covered one. The surplus cell is destroyed with this variable
                    // at the end of the pass.
                    std::unique_ptr<TRVTableCellData> none;
                    Rows[r]->SwapCell(c, none);
                    continue;
                }
                TRVTableCellData& cell = *GetCell(r, c);
                cell.AssignProperties(*from, true, 1, 1);
                Rows.SetCellSpans(r, c, from->RowSpan, from->ColSpan);
                // Removes the empty item the new cell was born with; otherwise it would stand in
                // front of the copied ones.
                cell.Clear();
                // If the source cell is being edited, the copy takes the editor's current items
                // rather than those left in the cell.
                const TCustomRVData& items = *from->GetRVData();
                for (int i = 0; i < items.ItemCount(); ++i)
                    cell.AddItemAsIs(items.GetItemText(i), CreateItemCopy(items.LiveItem(i), &cell, true));
                if (cell.ItemCount() == 0) cell.AddTextItem("", 0, 0);
            }
        }
    }
    TRVFullLineItemInfo::AssignProperties(Source);
}

// Compares pointers over the whole grid and gives -1, -1 if the cell isn't found. Cell must not be
// null, as a covered position holds null and would match.
void TRVTableItemInfo::FindCell(const TRVTableCellData* Cell, int& Row, int& Col) const {
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < Rows[r]->Count(); ++c)
            if (Rows[r]->GetCell(c) == Cell) {
                Row = r;
                Col = c;
                return;
            }
    Row = Col = -1;
}

int TRVTableItemInfo::GetItemNo() const {
    TCustomRVData* host = Rows.HostData;
    if (!host) return -1;
    // The cached number is only a guess to be verified, since items inserted or removed before the
    // table shift it. With 4 cached and an item added above, item 4 is no longer this table and
    // the host is searched again.
    if (ItemNoCache >= 0 && ItemNoCache < host->ItemCount() && host->GetItem(ItemNoCache) == this)
        return ItemNoCache;
    ItemNoCache = host->GetItemNo(this);
    return ItemNoCache;
}

TRVTableUndoHost* TRVTableItemInfo::UndoHost() const {
    return dynamic_cast<TRVTableUndoHost*>(Rows.HostData);
}

bool TRVTableItemInfo::IsInEditor() const {
    return UndoHost() != nullptr;
}

// The answer -1 means that a change is not to be recorded: the table isn't in a document, its host
// keeps no table undo, or undo is switched off there. TRVTableUndoRecord::Undo brings this about
// by clearing rvtsInserted.
int TRVTableItemInfo::GetUndoItemNo() const {
    if (!(TableState & rvtsInserted)) return -1;
    TRVTableUndoHost* host = UndoHost();
    if (!host || !host->TableUndoEnabled()) return -1;
    return GetItemNo();
}

// Turns screen units into device units, rounded to the nearest: 10 at 96 screen and 300 device
// pixels per inch gives 31. Without a DeviceScale the value passes through as it is.
int TRVTableItemInfo::ScaleX(int Value) const {
    return DeviceScale ? MulDiv(Value, DeviceScale->DevicePpiX, DeviceScale->ScreenPpiX) : Value;
}

int TRVTableItemInfo::ScaleY(int Value) const {
    return DeviceScale ? MulDiv(Value, DeviceScale->DevicePpiY, DeviceScale->ScreenPpiY) : Value;
}

int TRVTableItemInfo::GetCellPadding() const {
    // Dividing by 2.0 keeps the half for Round: paddings 3 and 4 give 4, where an integer division
    // would give 3.
    return int(Round((CellHPadding + CellVPadding) / 2.0));
}

// Falls back from the table's colour to its paragraph's background, and to the document's colour
// only if asked. The result can still be clNone, so callers must expect it.
TColor TRVTableItemInfo::GetEffectiveTableColor(bool UseDocumentColor) const {
    if (Color != clNone) return Color;
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    if (!host) return clNone;
    TColor color = clNone;
    if (TRVStyle* style = host->GetRVStyle()) color = style->ParaStyles().GetItem(ParaNo)->Background().Color;
    if (color == clNone && UseDocumentColor) color = host->GetColor();
    return color;
}

TColor TRVTableItemInfo::GetEffectiveCellColor(const TRVTableCellData& Cell) const {
    if (Cell.Color != clNone) return Cell.Color;
    return GetEffectiveTableColor(true);
}

// The document's own colour isn't considered, unlike in GetEffectiveCellColor. A cell can thus
// count as fully transparent and still have an effective colour.
bool TRVTableItemInfo::IsCellFullyTransparent(const TRVTableCellData& Cell) const {
    if (Cell.Color != clNone || Color != clNone) return false;
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    if (!host) return true;
    TRVStyle* style = host->GetRVStyle();
    return !style || style->ParaStyles().GetItem(ParaNo)->Background().Color == clNone;
}

// ---------------------------------------------------------------- item protocol

bool TRVTableItemInfo::GetBoolValue(TRVItemBoolQuery Query) const {
    switch (Query) {
    case iqPaintChangesFont:
    case iqTextInOutputEncoding:
    case iqInTextOnlyOutput:
    case iqHasSubDocuments:
    case iqHtmlBlock:
        return true;
    default:
        return TRVFullLineItemInfo::GetBoolValue(Query);
    }
}

bool TRVTableItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const {
    if (Query == iqxPrintViaBitmap) return false;
    // Its drawing item has the size of the layout made for its canvas.
    if (Query == iqxDeviceSized) return true;
    return TRVFullLineItemInfo::GetBoolValueEx(Query, RVStyle);
}

void TRVTableItemInfo::Inserting(TCustomRVData* RVData, AnsiString& Text, bool Safe) {
    Rows.HostData = RVData;
    // Both bits are worked out afresh for each insertion, so a table that goes into no document
    // loses those of its former place.
    TableState &= uint16_t(~(rvtsInserted | rvtsEditMode));
    if (RVData) {
        TableState |= rvtsInserted;
        // The root is asked rather than RVData, because a table nested in a cell has that cell as
        // its host while the editor is further out.
        if (dynamic_cast<TRVTableUndoHost*>(RVData->GetRootData())) TableState |= rvtsEditMode;
    }
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c)) {
                cell->Attach(Rows[r], nullptr);
                if (cell->ItemCount() == 0) cell->AddTextItem("", 0, 0);
                cell->RefreshItemTexts(cell, Safe);
            }
    TRVFullLineItemInfo::Inserting(RVData, Text, Safe);
}

namespace {

// List markers and numbered sequences of Data and the documents inside it
// take their places in the numbering of the document the table went into:
// those that joined it before the table had a place (an importer fills a
// table's cells before it adds the table) move there, and those that never
// joined it (cells filled apart from any document) join it.
void RelistMarkers(TCustomRVData& Data) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo& item = Data.LiveItem(i);
        // A note's body answers to the root the table went into; the one it
        // left may go.
        if (auto* label = dynamic_cast<TRVLabelItemInfo*>(&item)) label->SetOwnerRVData(&Data);
        // Notes in tables inside the body answer to that root too.
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(&item)) RelistMarkers(*note->Document);
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(&item)) {
            // Removing comes first so that a marker already listed isn't entered twice; adding it
            // again by item number gives it its place.
            Data.RemoveMarkerFromList(marker, true);
            Data.AddMarkerInList(i);
        }
        if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(&item)) {
            Data.RemoveSeqFromList(seq, false);
            Data.AddSeqInList(i);
        }
        // The position is the cursor that GetSubDocument moves from one inner document to the
        // next. Each is entered through GetRVData, so a cell being edited is handled with its live
        // items.
        std::unique_ptr<TRVStoreSubRVData> position;
        for (TCustomRVData* sub = item.GetSubDocument(position, rvsdFirst); sub;
             sub = item.GetSubDocument(position, rvsdNext))
            RelistMarkers(*sub->GetRVData());
    }
}

} // namespace

void TRVTableItemInfo::Inserted(TCustomRVData* RVData, int ItemNo) {
    TRVFullLineItemInfo::Inserted(RVData, ItemNo);
    if (!RVData) return;
    // The relisting runs on every insertion, unlike the part below, which runs only for a newly
    // created table.
    std::unique_ptr<TRVStoreSubRVData> position;
    for (TCustomRVData* sub = GetSubDocument(position, rvsdFirst); sub;
         sub = GetSubDocument(position, rvsdNext))
        RelistMarkers(*sub->GetRVData());
    if (!(TableState & rvtsJustCreated)) return;
    // If the table went into a cell that has no place in a document yet, the method leaves with
    // rvtsJustCreated still set. The outer table's own insertion later calls Inserted on the items
    // of its cells, and so reaches this table again.
    if (!(RVData->GetFlags() & rvflRoot)) {
        int parentNo;
        std::unique_ptr<TRVStoreSubRVData> location;
        RVData->GetParentInfo(parentNo, location);
        if (parentNo < 0) return;
    }
    // Declared after the early returns, so the bit is cleared only once the items are really being
    // told, and also if one of them throws.
    TScopeGuard clear([&] { TableState &= uint16_t(~rvtsJustCreated); });
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c)) {
                TCustomRVData& data = *cell->GetRVData();
                for (int i = 0; i < data.ItemCount(); ++i)
                    data.LiveItem(i).Inserted(&data, i);
            }
}

void TRVTableItemInfo::MovingToUndoList(int ItemNo, TCustomRVData* RVData, TRVUndoInfo* ContainerUndoItem) {
    // The editor must go first: the loop below reads the items from the cells themselves, not from
    // an editor's document.
    DestroyInplaceEditor(false);
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c)) {
                for (int i = 0; i < cell->ItemCount(); ++i)
                    cell->LiveItem(i).MovingToUndoList(i, cell, ContainerUndoItem);
                // The cell keeps its row, but with an undo owner GetTable returns null, so from
                // here on its control and item actions go to the undo record's document.
                cell->UndoOwner = ContainerUndoItem;
            }
    // The host is let go only after the items have been told, since until a cell gets its undo
    // owner its calls still go there.
    Rows.HostData = nullptr;
    TRVFullLineItemInfo::MovingToUndoList(ItemNo, RVData, ContainerUndoItem);
}

void TRVTableItemInfo::MovingFromUndoList(int ItemNo, TCustomRVData* RVData) {
    // The reverse order of leaving: the host is set and the cell attached, which clears its undo
    // owner, before the items are told. They then find a cell that knows its table and document.
    Rows.HostData = RVData;
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c)) {
                cell->Attach(Rows[r], nullptr);
                for (int i = 0; i < cell->ItemCount(); ++i)
                    cell->LiveItem(i).MovingFromUndoList(i, cell);
            }
    TRVFullLineItemInfo::MovingFromUndoList(ItemNo, RVData);
}

void TRVTableItemInfo::MarkUsedStyles(TRVStyleUsageInfo& Usage) const {
    TRVFullLineItemInfo::MarkUsedStyles(Usage);
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c)) cell->GetRVData()->MarkItemsUsedStyles(Usage);
}

// Must reach the same items as MarkUsedStyles, including those in an open editor. An item missed
// by either would be left with a style number that no longer fits the renumbered styles.
void TRVTableItemInfo::RenumberStyles(const TRVStyleUsageInfo& Usage) {
    TRVFullLineItemInfo::RenumberStyles(Usage);
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c)) cell->GetRVData()->RenumberItemsStyles(Usage);
}

bool TRVTableItemInfo::SetExtraStrProperty(int Code, const AnsiString& Value) {
    // The file name code is answered here for the background picture and doesn't reach the base.
    // True tells the caller that the property was handled.
    if (Code != rvespFileName) return TRVFullLineItemInfo::SetExtraStrProperty(Code, Value);
    BackgroundFileName = Value;
    return true;
}

bool TRVTableItemInfo::GetExtraStrProperty(int Code, AnsiString& Value) const {
    if (Code != rvespFileName) return TRVFullLineItemInfo::GetExtraStrProperty(Code, Value);
    Value = BackgroundFileName;
    return true;
}
