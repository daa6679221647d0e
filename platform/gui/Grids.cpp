// The string grid's cells, sizes, current cell, keys and editor; its
// painting is in GridsPaint.cpp.
#include "platform/gui/Grids.h"

#include <algorithm>

#include "platform/gui/Forms.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
constexpr int DefaultGridWidth = 320;
constexpr int DefaultGridHeight = 120;
// The line after every cell.
constexpr int LineWidth = 1;
} // namespace

// TInplaceEdit

TInplaceEdit::TInplaceEdit(TStringGrid* Grid) : TCustomEdit(Grid), FGrid(Grid) {
    AutoSelect = false;
    SetVisible(false);
}

// The base class fills in the result first, then the grid's own flags are added to it. So while
// the editor has the focus it still asks for the keys the grid wants, such as Tab under goTabs.
void TInplaceEdit::Dispatch(TMessage& Message) {
    TCustomEdit::Dispatch(Message);
    if (Message.Msg == WM_GETDLGCODE) Message.Result |= FGrid->Perform(WM_GETDLGCODE, 0, 0);
}

// Keys that move between cells or concern the form go to the grid, which gets Key by reference and
// can zero it. Left, Right and F2 stay with the edit, so the arrows move the caret within the
// text.
void TInplaceEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_TAB:
        FGrid->KeyDown(Key, Shift);
        break;
    default:
        TCustomEdit::KeyDown(Key, Shift);
        break;
    }
}

void TInplaceEdit::KeyPress(char& Key) {
    FGrid->KeyPress(Key);
    if (Key) TCustomEdit::KeyPress(Key);
}

// FEditorSyncing is set while the grid itself loads text here. Without the test that text would be
// written back and reported through OnSetEditText as if the user had typed it.
void TInplaceEdit::Change() {
    TCustomEdit::Change();
    if (!FGrid->FEditorSyncing) FGrid->EditorChanged(Text());
}

// TStringGrid

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, DefaultGridWidth, DefaultGridHeight);
    SizeChanged();
}

TStringGrid::~TStringGrid() = default;

// Brings all state into line with FColCount and FRowCount. Resizing keeps the sizes and texts of
// cells that remain and gives only new ones the defaults; texts cut off by shrinking are lost.
void TStringGrid::SizeChanged() {
    FColWidths.resize(std::size_t(FColCount), FDefaultColWidth);
    FRowHeights.resize(std::size_t(FRowCount), FDefaultRowHeight);
    FCells.resize(std::size_t(FRowCount));
    for (auto& row : FCells)
        row.resize(std::size_t(FColCount));
    // The fixed counts come first because the clamps below start from them. They stay below the
    // totals, leaving at least one cell for the current position: shrinking from 5 columns to 2
    // with FFixedCols 2 and FCol 4 gives FFixedCols 1 and FCol 1.
    FFixedCols = std::min(FFixedCols, std::max(0, FColCount - 1));
    FFixedRows = std::min(FFixedRows, std::max(0, FRowCount - 1));
    FCol = std::clamp(FCol, FFixedCols, std::max(FFixedCols, FColCount - 1));
    FRow = std::clamp(FRow, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    FTopRow = std::clamp(FTopRow, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    // Scrolling comes before the editor, whose place is worked out from FTopRow.
    ShowCurrentRow();
    UpdateEditor();
    Invalidate();
}

// A grid has at least one column, and likewise one row, so FCells always has an entry for the
// current cell.
void TStringGrid::SetColCount(int Value) {
    FColCount = std::max(1, Value);
    SizeChanged();
}

void TStringGrid::SetRowCount(int Value) {
    FRowCount = std::max(1, Value);
    SizeChanged();
}

void TStringGrid::SetFixedCols(int Value) {
    if (Value < 0 || Value >= FColCount)
        throw EInvalidOperation("Fixed column count must be less than column count");
    FFixedCols = Value;
    FCol = std::max(FCol, FFixedCols);
    SizeChanged();
}

void TStringGrid::SetFixedRows(int Value) {
    if (Value < 0 || Value >= FRowCount)
        throw EInvalidOperation("Fixed row count must be less than row count");
    FFixedRows = Value;
    FRow = std::max(FRow, FFixedRows);
    SizeChanged();
    // The rows scroll from the first one after the fixed ones: a grid
    // without fixed rows shows its row 0, whatever its current row.
    FTopRow = FFixedRows;
    // SizeChanged placed the editor by the earlier FTopRow, so it has to be placed again.
    UpdateEditor();
    Invalidate();
}

// Also overwrites widths set one by one with SetColWidths.
void TStringGrid::SetDefaultColWidth(int Value) {
    FDefaultColWidth = Value;
    std::fill(FColWidths.begin(), FColWidths.end(), Value);
    SizeChanged();
}

void TStringGrid::SetDefaultRowHeight(int Value) {
    FDefaultRowHeight = Value;
    std::fill(FRowHeights.begin(), FRowHeights.end(), Value);
    SizeChanged();
}

int TStringGrid::ColWidths(int Index) const {
    return Index >= 0 && Index < FColCount ? FColWidths[std::size_t(Index)] : FDefaultColWidth;
}

void TStringGrid::SetColWidths(int Index, int Value) {
    if (Index < 0 || Index >= FColCount) return;
    FColWidths[std::size_t(Index)] = std::max(0, Value);
    UpdateEditor();
    Invalidate();
}

int TStringGrid::RowHeights(int Index) const {
    return Index >= 0 && Index < FRowCount ? FRowHeights[std::size_t(Index)] : FDefaultRowHeight;
}

void TStringGrid::SetRowHeights(int Index, int Value) {
    if (Index < 0 || Index >= FRowCount) return;
    FRowHeights[std::size_t(Index)] = std::max(0, Value);
    UpdateEditor();
    Invalidate();
}

void TStringGrid::SetOptions(TGridOptions Value) {
    FOptions = Value;
    // Editor mode is dropped with goEditing, so that setting the option again later does not by
    // itself reopen the editor.
    if (!(FOptions & goEditing)) FEditorMode = false;
    UpdateEditor();
    Invalidate();
}

// Reading outside the grid gives an empty text, whereas SetCells throws there.
AnsiString TStringGrid::Cells(int ACol, int ARow) const {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return {};
    return FCells[std::size_t(ARow)][std::size_t(ACol)];
}

void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& Value) {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount)
        throw EListError("Grid index out of range");
    FCells[std::size_t(ARow)][std::size_t(ACol)] = Value;
    // The editor is touched only when its text differs, so an OnSetEditText handler that stores
    // the same text again leaves the caret and selection alone.
    if (ACol == FCol && ARow == FRow && FEditor && FEditor->Visible() && FEditor->Text() != Value) {
        FEditorSyncing = true;
        TScopeGuard done([this] { FEditorSyncing = false; });
        FEditor->SetText(Value);
    }
    InvalidateRect(CellRect(ACol, ARow));
}

bool TStringGrid::SelectCell(int ACol, int ARow) {
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
    return can;
}

// The range test comes before SelectCell, so the handler is not asked from here about fixed cells
// or cells outside the grid. Callers rely on this and pass FRow - 1 or FCol + 1 unchecked; on
// false the current cell has not moved.
bool TStringGrid::FocusCell(int ACol, int ARow) {
    if (ACol < FFixedCols || ACol >= FColCount || ARow < FFixedRows || ARow >= FRowCount) return false;
    if (!SelectCell(ACol, ARow)) return false;
    InvalidateRect(CellRect(FCol, FRow));
    FCol = ACol;
    FRow = ARow;
    ShowCurrentRow();
    UpdateEditor();
    Invalidate();
    return true;
}

// Scrolls without moving the current cell. If that cell goes out of view its rectangle is empty
// and UpdateEditor hides the editor.
void TStringGrid::SetTopRow(int Value) {
    Value = std::clamp(Value, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    if (Value == FTopRow) return;
    FTopRow = Value;
    UpdateEditor();
    Invalidate();
}

void TStringGrid::ShowCurrentRow() {
    if (FRow < FTopRow) {
        FTopRow = FRow;
        return;
    }
    // Down until the current row's bottom is inside the client area.
    while (FTopRow < FRow) {
        // With one fixed row, all rows 20 high, a client height of 120 and FTopRow 1, row 7 is
        // reached thus: its top is 147, then 126, both outside; then 105 with bottom 125, still
        // cut off; at FTopRow 4 it spans 84 to 104 and the loop stops. A row taller than the space
        // ends up as the top row.
        TRect r = CellRect(FCol, FRow);
        if (!r.IsEmpty() && r.Bottom <= ClientHeight()) break;
        ++FTopRow;
    }
}

bool TStringGrid::TabToCell(bool Forward) {
    // Along the row, then on to the next or previous one, over the cells
    // that refuse the user.
    int c = FCol, r = FRow;
    for (;;) {
        // The search goes on from c and r, not from the current cell, so a refused cell is passed
        // over. With 3 columns, one of them fixed, forward from column 2 gives 3, which wraps to
        // column 1 of the next row; back from column 1 gives 0, which wraps to column 2 of the row
        // before.
        c += Forward ? 1 : -1;
        if (c >= FColCount) c = FFixedCols, ++r;
        if (c < FFixedCols) c = FColCount - 1, --r;
        if (r < FFixedRows || r >= FRowCount) return false;
        if (FocusCell(c, r)) return true;
    }
}

void TStringGrid::SetEditorMode(bool Value) {
    FEditorMode = Value && (FOptions & goEditing);
    UpdateEditor();
}

// goRowSelect rules the editor out even with goAlwaysShowEditor.
bool TStringGrid::CanEdit() const {
    return (FOptions & goEditing) && !(FOptions & goRowSelect) &&
           (FEditorMode || (FOptions & goAlwaysShowEditor));
}

// Makes the editor match the options, current cell, scrolling and sizes. Whatever changes one of
// these calls it afterwards, and repeated calls do no harm to a selection in an unchanged cell.
void TStringGrid::UpdateEditor() {
    if (!CanEdit()) {
        if (FEditor && FEditor->Visible()) {
            // Asked before hiding, since a hidden control cannot keep the focus; handing it to the
            // grid keeps the keyboard working there.
            bool hadFocus = FEditor->Focused();
            FEditor->SetVisible(false);
            if (hadFocus && CanFocus()) SetFocus();
        }
        // No cell has index -1, so the next showing counts as entering the cell anew.
        FEditorCol = FEditorRow = -1;
        return;
    }
    if (!FEditor) {
        FEditor = new TInplaceEdit(this);
        FEditor->SetParent(this);
    }
    // A cell entered anew has its text selected, so that what is typed
    // replaces it (a corrected score is never appended to the old one), with
    // the caret at its start, so that a long text shows its beginning.
    // Moving or resizing keeps what the user selected in the cell.
    const bool entered = FEditorCol != FCol || FEditorRow != FRow || !FEditor->Visible();
    if (entered || FEditor->Text() != Cells(FCol, FRow)) {
        FEditorSyncing = true;
        TScopeGuard done([this] { FEditorSyncing = false; });
        const AnsiString text = Cells(FCol, FRow);
        FEditor->SetText(text);
        // The selection is made backwards: for a text of 5 characters it starts at 5 with length
        // -5, which leaves the caret at 0.
        FEditor->SetSelStart(int(text.size()));
        FEditor->SetSelLength(-int(text.size()));
    }
    TRect r = CellRect(FCol, FRow);
    FEditor->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    // Only focus held by the grid itself is passed on, so a grid updated while the user is
    // elsewhere does not take the keyboard.
    bool focus = Focused();
    FEditor->SetVisible(!r.IsEmpty());
    FEditorCol = FEditor->Visible() ? FCol : -1;
    FEditorRow = FEditor->Visible() ? FRow : -1;
    if (focus && FEditor->Visible() && FEditor->CanFocus()) FEditor->SetFocus();
}

// The cell is stored before the event, so a handler that reads Cells gets the new text.
void TStringGrid::EditorChanged(const AnsiString& Value) {
    FCells[std::size_t(FRow)][std::size_t(FCol)] = Value;
    InvalidateRect(CellRect(FCol, FRow));
    if (OnSetEditText) OnSetEditText(this, FCol, FRow, Value);
}

// Gives the cell's place in the client area, without its line, or an empty rectangle if it is
// outside the grid, scrolled away or starts beyond the client area. A cell partly in view keeps
// its full size. With one fixed row, heights of 20 and FTopRow 4, row 5 lies below rows 0 and 4,
// so its top is 42 and its bottom 62.
TRect TStringGrid::CellRect(int ACol, int ARow) const {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return {};
    if (ARow >= FFixedRows && ARow < FTopRow) return {};
    int left = 0;
    for (int c = 0; c < ACol; ++c)
        left += FColWidths[std::size_t(c)] + LineWidth;
    int top = 0;
    for (int r = 0; r < FFixedRows && r < ARow; ++r)
        top += FRowHeights[std::size_t(r)] + LineWidth;
    if (ARow >= FFixedRows)
        for (int r = FTopRow; r < ARow; ++r)
            top += FRowHeights[std::size_t(r)] + LineWidth;
    if (left >= ClientWidth() || top >= ClientHeight()) return {};
    return {left, top, left + FColWidths[std::size_t(ACol)], top + FRowHeights[std::size_t(ARow)]};
}

// A cell also owns the line to its right and below it, so a click on a line still finds a cell.
// Fixed cells are found too; FocusCell refuses them.
bool TStringGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    ACol = ARow = -1;
    for (int r = 0; r < FRowCount; ++r)
        for (int c = 0; c < FColCount; ++c) {
            TRect rect = CellRect(c, r);
            if (!rect.IsEmpty() && X >= rect.Left && X < rect.Right + LineWidth && Y >= rect.Top &&
                Y < rect.Bottom + LineWidth) {
                ACol = c;
                ARow = r;
                return true;
            }
        }
    return false;
}

void TStringGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // Counts the rows from FTopRow that at least begin inside the client area, and never less than
    // 1, so a page key always aims at another row until the end is reached.
    int visibleRows = 1;
    for (int r = FTopRow + 1; r < FRowCount && !CellRect(FCol, r).IsEmpty(); ++r)
        ++visibleRows;
    switch (Key) {
    case VK_UP:
        FocusCell(FCol, FRow - 1);
        break;
    case VK_DOWN:
        FocusCell(FCol, FRow + 1);
        break;
    case VK_PRIOR:
        FocusCell(FCol, std::max(FFixedRows, FRow - visibleRows));
        break;
    case VK_NEXT:
        FocusCell(FCol, std::min(FRowCount - 1, FRow + visibleRows));
        break;
    case VK_LEFT:
        // With the editor showing, these keys do not change the cell.
        if (!FEditor || !FEditor->Visible()) FocusCell(FCol - 1, FRow);
        break;
    case VK_RIGHT:
        if (!FEditor || !FEditor->Visible()) FocusCell(FCol + 1, FRow);
        break;
    case VK_TAB:
        if ((FOptions & goTabs) && !TabToCell(!(Shift & ssShift))) {
            // Past the last cell the user may go to, Tab leaves the grid as
            // in the rest of the window. The cells asked on the way may have
            // changed what the handler allows; the current one answers again.
            SelectCell(FCol, FRow);
            // The tab order has the grid before its editor: forward from the
            // editor, back from the grid, so that neither leads back in.
            const bool forward = !(Shift & ssShift);
            if (TCustomForm* form = GetParentForm(this))
                form->SelectNext(forward && FEditor ? static_cast<TWinControl*>(FEditor) : this, forward,
                                 true);
        }
        break;
    case VK_F2:
        if (FOptions & goEditing) SetEditorMode(true);
        break;
    case VK_RETURN:
    case VK_ESCAPE:
        // Left as it is by OnKeyDown, the key is the form's: the default or
        // the cancel button.
        if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGKEY, Key, 0) != 0)
            Key = 0;
        return;
    default:
        return;
    }
    Key = 0;
}

void TStringGrid::KeyPress(char& Key) {
    TCustomControl::KeyPress(Key);
    // A character typed into the grid opens the editor with it.
    if (Key && !FEditorMode && (FOptions & goEditing) && static_cast<unsigned char>(Key) >= ' ' &&
        (!FEditor || !FEditor->Visible())) {
        // This loads the cell's old text, which the typed character then replaces. FEditorSyncing
        // is clear again by then, so the resulting change counts as the user's. If the editor
        // stays hidden, as under goRowSelect, Key is left alone.
        SetEditorMode(true);
        if (FEditor && FEditor->Visible()) {
            FEditor->SetText(AnsiString(1, Key));
            FEditor->SetSelStart(1);
            Key = 0;
        }
    }
}

void TStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The focus is taken first, so that UpdateEditor, run by FocusCell, finds the grid focused and
    // passes the focus to the editor.
    if (CanFocus()) SetFocus();
    int c, r;
    if (Button == TMouseButton::mbLeft && MouseToCell(X, Y, c, r)) FocusCell(c, r);
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TStringGrid::Resize() {
    TCustomControl::Resize();
    // A lower client area may have cut off the current row.
    ShowCurrentRow();
    UpdateEditor();
}

void TStringGrid::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Enter and Escape come here first (see KeyDown).
        Message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        if (FOptions & goEditing) Message.Result |= DLGC_WANTCHARS;
        if (FOptions & goTabs) Message.Result |= DLGC_WANTTAB;
        return;
    case CM_ENTER:
        TCustomControl::Dispatch(Message);
        // Entering the grid with its editor showing puts the keyboard straight into the cell's
        // text.
        if (FEditor && FEditor->Visible() && FEditor->CanFocus()) FEditor->SetFocus();
        return;
    default:
        break;
    }
    TCustomControl::Dispatch(Message);
}
