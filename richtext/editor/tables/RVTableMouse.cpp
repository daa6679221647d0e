// The mouse on a table: which cell or border a point hits, cursors, passing
// events to a cell's document, selecting cells, rows and columns, and
// dragging a column or row border with its line over the host.
#include <algorithm>
#include <cstdlib>

#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/layout/CRVFData.h"

namespace {

// The platform's cursor numbers; the table loads 104 and 105 itself.
constexpr TCursor crRVHSplit = -14;
constexpr TCursor crRVVSplit = -15;
constexpr TCursor crRVRowSelect = 104;
constexpr TCursor crRVColSelect = 105;

// The reach is half the span but at least 2, both ends included, so a border of zero or one pixel
// can still be grabbed. With Span 1 and Pos 50, any V from 48 to 52 hits.
bool Near(int V, int Pos, int Span) {
    return std::abs(V - Pos) <= std::max(Span / 2, 2);
}

// Events reach a cell's document only inside its paddings.
bool InContent(const TRVTableCellData& Cell, int X, int Y) {
    return X >= Cell.CellLeft + Cell.PaddingOf(rvcsLeft) &&
           X < Cell.CellLeft + Cell.CellWidth - Cell.PaddingOf(rvcsRight) &&
           Y >= Cell.CellTop + Cell.PaddingOf(rvcsTop) &&
           Y < Cell.CellTop + Cell.CellHeight - Cell.PaddingOf(rvcsBottom);
}

// Leaves out a one-pixel rim, which counts as border rather than cell. A cell at left 10 with
// width 20 takes X from 11 to 28.
bool InInsetBox(const TRVTableCellData& Cell, int X, int Y) {
    return X >= Cell.CellLeft + 1 && X < Cell.CellLeft + Cell.CellWidth - 1 && Y >= Cell.CellTop + 1 &&
           Y < Cell.CellTop + Cell.CellHeight - 1;
}

// The border near V among the lefts (tops) of the columns (rows).
int BorderAt(int V, int Total, int Outer, int Inner, const std::vector<int32_t>& Starts, int& LinePos,
             int& BorderPos) {
    // Every return of -1 leaves LinePos and BorderPos unset, so callers may read them only after
    // an index of 0 or more.
    if (V < 0 || V > Total || Starts.empty()) return -1;
    // The near outer edge is index 0. No column or row lies in front of it, hence LinePos -1.
    if (Near(V, Outer / 2, Outer)) {
        LinePos = -1;
        BorderPos = Outer / 2;
        return 0;
    }
    int n = int(Starts.size());
    if (Near(V, Total - Outer / 2, Outer)) {
        LinePos = Starts[std::size_t(n - 1)];
        BorderPos = Total - Outer / 2;
        return n;
    }
    // Border k lies between k - 1 and k, and LinePos is the start of k - 1, the limit for a drag.
    // With a start at 50 and Inner 3 the hit is centred on 49 and BorderPos is 48. Where columns
    // are so narrow that two borders are in reach, the lower index wins.
    for (int k = 1; k < n; ++k)
        if (Near(V, Starts[std::size_t(k)] - Inner / 2, Inner)) {
            LinePos = Starts[std::size_t(k - 1)];
            BorderPos = Starts[std::size_t(k)] - (Inner + 1) / 2;
            return k;
        }
    return -1;
}

bool EditingRoot(const TRVTableItemInfo& T) {
    return T.Rows.HostData && dynamic_cast<TRVTableUndoHost*>(T.Rows.HostData->GetRootData());
}

// Shows the link Id of the cell at (Row, Col) hovered (-1: none), and the
// one shown before as it is.
void ShowCellJumpHover(TRVTableItemInfo& T, int Row, int Col, int Id) {
    // Row is tested before the cell is read, because -1 is no valid index for GetCell.
    if (T.HoverJumpRow == Row && T.HoverJumpCol == Col && (Row < 0 || T.GetCell(Row, Col)->HoverJumpNo == Id))
        return;
    // The remembered position may lie outside the grid by now, or be -1 when nothing was hovered,
    // so it is checked before use.
    TRVTableCellData* old =
        InGrid(T, T.HoverJumpRow, T.HoverJumpCol) ? T.GetCell(T.HoverJumpRow, T.HoverJumpCol) : nullptr;
    if (old) {
        old->StateBits &= ~TRVDataStates(rvstDrawHover);
        old->HoverJumpNo = -1;
        old->InvalidateControl();
    }
    T.HoverJumpRow = Row;
    T.HoverJumpCol = Col;
    // The host's event tells which link the pointer is over, -1 none.
    if (Row < 0) {
        // The -1 goes out only when the pointer leaves links altogether. Going straight from one
        // link to another raises just the new cell's event.
        if (old) old->DoRVMouseMove(-1);
        return;
    }
    TRVTableCellData& cell = *T.GetCell(Row, Col);
    cell.HoverJumpNo = Id;
    cell.StateBits |= rvstDrawHover;
    cell.InvalidateControl();
    // Id counts within the cell, while the event takes a number that runs on across cells: with
    // FirstJumpNo 5, link 2 is reported as 7.
    cell.DoRVMouseMove(cell.FirstJumpNo + Id);
}

} // namespace

// Works on the finished layout: if the lists of tops and lefts don't match the row and column
// counts, no cell is found.
bool TRVTableItemInfo::FindCellAt(int X, int Y, int& Row, int& Col) const {
    const TRVTableItemFormattingInfo& L = FormatInfo;
    if (Rows.IsEmpty() || L.RowTopList.size() != std::size_t(RowCount()) ||
        L.ColLeftList.size() != std::size_t(ColCount()) || !GetCell(0, 0))
        return false;
    // The first cell's offset is the width of the outer frame and is applied to the far sides too.
    // With left 5 and TotalWidth 200, X from 6 to 193 goes on to the search.
    int left = GetCell(0, 0)->CellLeft, top = GetCell(0, 0)->CellTop;
    if (X < left + 1 || Y < top + 1 || X >= L.TotalWidth - left - 1 || Y >= L.TotalHeight - top - 1)
        return false;
    // The last row and column are the default, as no later start can end them. With tops 5, 25,
    // 45, a Y of 30 stops at row 1, since 45 is the first following top beyond it; 60 stays with
    // row 2.
    int row = RowCount() - 1, col = ColCount() - 1;
    for (int r = 0; r + 1 < RowCount(); ++r)
        if (L.RowTopList[std::size_t(r + 1)] > Y) {
            row = r;
            break;
        }
    for (int c = 0; c + 1 < ColCount(); ++c)
        if (L.ColLeftList[std::size_t(c + 1)] > X) {
            col = c;
            break;
        }
    // A place covered by a merged cell is traced to its main cell, and the point is tested against
    // that cell's whole box. Row and Col may therefore be changed even when the result is false.
    TRVTableCellData* cell = Rows.GetMainCell(row, col, Row, Col);
    return cell && InInsetBox(*cell, X, Y);
}

// Tries the cell of the last hit before searching the grid. The indices are checked against the
// current counts, since rows or columns may have gone since then. A miss leaves the remembered
// cell as it was.
bool TRVTableItemInfo::CellAt(int X, int Y, int& Row, int& Col) {
    if (HitRow >= 0 && HitCol >= 0 && HitRow < RowCount() && HitCol < ColCount()) {
        TRVTableCellData* cell = GetCell(HitRow, HitCol);
        if (cell && InInsetBox(*cell, X, Y)) {
            Row = HitRow;
            Col = HitCol;
            return true;
        }
    }
    if (!FindCellAt(X, Y, Row, Col)) return false;
    HitRow = Row;
    HitCol = Col;
    return true;
}

// Gives 0 for the left edge, the column count for the right edge, k for the border in front of
// column k, and -1 for none. With BorderWidth 1, BorderHSpacing 2 and CellBorderWidth 1 the outer
// span is 4, so X from 0 to 4 hits the left edge.
int TRVTableItemInfo::ColumnBorderAt(int X, int& LinePos, int& BorderPos) const {
    return BorderAt(X, FormatInfo.TotalWidth, BorderWidth + BorderHSpacing + CellBorderWidth,
                    2 * CellBorderWidth + CellHSpacing, FormatInfo.ColLeftList, LinePos, BorderPos);
}

int TRVTableItemInfo::RowBorderAt(int Y, int& LinePos, int& BorderPos) const {
    return BorderAt(Y, FormatInfo.TotalHeight, BorderWidth + BorderVSpacing + CellBorderWidth,
                    2 * CellBorderWidth + CellVSpacing, FormatInfo.RowTopList, LinePos, BorderPos);
}

// ---------------------------------------------------------------- hyperlinks in cells

bool TRVTableItemInfo::CellJumpAt(int X, int Y, int& Row, int& Col, int& JumpId) {
    // Links are live where the outermost document's are (a viewer, a
    // read-only editor's cell editor).
    TCustomRVData* root = Rows.HostData ? Rows.HostData->GetRootData() : nullptr;
    // CellAt fills Row and Col before the later tests, so they can be set on a false result.
    // JumpId is written only on success.
    if (!root || !(root->GetFlags() & rvflUseJumps) || !CellAt(X, Y, Row, Col)) return false;
    TRVTableCellData& cell = *GetCell(Row, Col);
    TRVStyle* style = cell.GetRVStyle();
    // A cell whose data is held elsewhere, as when its editor is open, offers no links here.
    if (!style || cell.GetRVData() != &cell || !InContent(cell, X, Y)) return false;
    // The point is moved from table to cell document coordinates. With X 60, CellLeft 40 and a
    // left padding of 5 the document sees 15; vertically the shift of the content inside the cell
    // comes off as well.
    int d = cell.GetDrawItemAtPoint(X - cell.CellLeft - cell.PaddingOf(rvcsLeft),
                                    Y - cell.CellTop - cell.PaddingOf(rvcsTop) - cell.GetVShift());
    if (d < 0 || d >= cell.DrawItems.Count() || cell.DrawItems[d]->ItemNo >= cell.ItemCount()) return false;
    const TCustomRVItemInfo& item = cell.LiveItem(cell.DrawItems[d]->ItemNo);
    // Text is a link through its text style, other items through their own property. Either way a
    // negative JumpID means that no number was given.
    bool link = item.StyleNo >= 0 ? style->TextStyles().GetItem(cell.GetActualStyle(item))->Jump
                                  : item.GetBoolValueEx(iqxHyperlink, style);
    if (!link || item.JumpID < 0) return false;
    JumpId = item.JumpID;
    return true;
}

namespace {

// The links of T's cells before Stop (all without it). A cell's layout
// numbers the tables nested in it too; those of an open cell are its
// editor's.
int LinksOfCells(const TRVTableItemInfo& T, const TRVTableCellData* Stop) {
    int n = 0;
    for (int r = 0; r < T.RowCount(); ++r)
        for (int c = 0; c < T.ColCount(); ++c)
            if (const TRVTableCellData* cell = T.GetCell(r, c)) {
                // Stop is tested before its links are added, so the result is the number of links
                // in front of that cell, row by row.
                if (cell == Stop) return n;
                if (auto* data = dynamic_cast<const TCustomRVFormattedData*>(cell->GetRVData()))
                    n += data->JumpCount;
            }
    return n;
}

} // namespace

// Adds to the caller's running count and does not reset it.
void TRVTableItemInfo::CollectJumps(int& JumpNo) const {
    JumpNo += LinksOfCells(*this, nullptr);
}

// Links ahead of the table in the host plus those of the earlier cells: 3 and 2 make 5, the number
// of this cell's first link. Without a formatted host the base is 0.
int TRVTableItemInfo::CellJumpBase(const TRVTableCellData& Cell) const {
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    if (!host) return 0;
    return host->JumpsBefore(GetItemNo()) + LinksOfCells(*this, &Cell);
}

TCustomRVData* TRVTableItemInfo::GetSubDocumentAt(int X, int Y) {
    int row, col;
    return CellAt(X, Y, row, col) ? GetCell(row, col) : nullptr;
}

void TRVTableItemInfo::ResizeLineCallback(TCanvas& Canvas, const TPoint& Origin, int X, int Y) const {
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    if (!host) return;
    Canvas.Pen()->SetWidth(1);
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
    Canvas.Pen()->SetColor(clWindowText);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    // The line never goes before the column (row) in front of the border.
    if (TableState & rvtsResizingCol) {
        // ResizeLinePos is relative to the table, so the table's place in the document is added
        // and the scroll offset taken off before comparing. With DocLeft 10, no scrolling and
        // ResizeLinePos 50, a pointer at 30 still draws the line at 60.
        int x = std::max(X, DocLeft - host->GetHOffs() + ResizeLinePos) + Origin.X;
        Canvas.MoveTo(x, Origin.Y);
        Canvas.LineTo(x, Origin.Y + host->GetHeight());
    } else {
        int y = std::max(Y, DocTop - host->GetVOffs() + ResizeLinePos) + Origin.Y;
        Canvas.MoveTo(Origin.X, y);
        Canvas.LineTo(Origin.X + host->GetWidth(), y);
    }
}

bool TRVTableItemInfo::MouseMove(TRVShiftState Shift, int X, int Y, int, TCustomRVData* RVData) {
    auto* host = dynamic_cast<TCustomRVFormattedData*>(RVData);
    // While a border is dragged the overlay is registered, and the move is left to the host.
    if (!host || Rows.IsEmpty() || host->IsOverlayRegistered()) return false;
    ClientLeft = ClientTop = 0;
    if (BusyCount > 0) return true;
    int row, col;
    if (CellAt(X, Y, row, col)) {
        bool selecting = MouseSelecting && (Shift & rvshift::Left) && SelAnchorRow >= 0;
        if (selecting) {
            // The deltas are signed. From an anchor at row 2, column 1, a pointer at row 0, column
            // 3 gives -2 and 2. Back in the anchor cell both are 0 and the cell selection ends, so
            // moves reach the cell's document again.
            int rowDelta = row - SelAnchorRow, colDelta = col - SelAnchorCol;
            if (rowDelta || colDelta)
                TableState |= rvtsSelExists;
            else
                TableState &= uint16_t(~rvtsSelExists);
            // Many moves arrive within one cell, so marking and repainting wait until the range
            // really changes.
            if (rowDelta != SelRowDelta || colDelta != SelColDelta) {
                SelRowDelta = rowDelta;
                SelColDelta = colDelta;
                MarkSelectedCells();
                host->InvalidateControl();
                if (InplaceEditor) InplaceEditor->SetSelectedLook(TableState & rvtsSelExists);
            }
        }
        TRVTableCellData& cell = *GetCell(row, col);
        // Once whole cells are selected the document under the pointer gets no moves, otherwise it
        // would select its text at the same time.
        if (!(selecting && (TableState & rvtsSelExists)) && InContent(cell, X, Y))
            cell.MouseMove(Shift, X, Y);
        int jr, jc, id;
        bool link = !selecting && CellJumpAt(X, Y, jr, jc, id);
        ShowCellJumpHover(*this, link ? jr : -1, link ? jc : -1, link ? id : -1);
        if (link) {
            host->SetCursor(host->GetRVStyle()->JumpCursor);
        } else if (HoverJumpRow >= 0) {
            host->SetCursor(host->GetNormalCursor());
        }
        return true;
    }
    ShowCellJumpHover(*this, -1, -1, -1);
    bool allowSelection = host->GetOptions() & rvoAllowSelection;
    bool editingRoot = EditingRoot(*this);
    int linePos, borderPos;
    // Only the indices are used here; the second call may overwrite the positions of the first.
    int colBorder = ColumnBorderAt(X, linePos, borderPos), rowBorder = RowBorderAt(Y, linePos, borderPos);
    TCursor cursor = crRVArrow;
    // Index 0 is a selecting edge and needs only permission to select. Higher indices are for
    // sizing and need a root that can take the table's undo. Column borders are asked first, so
    // they win where both are in reach.
    if (colBorder == 0 && (Options & rvtoRowSelect) && allowSelection)
        cursor = crRVRowSelect;
    else if (colBorder > 0 && (Options & rvtoColSizing) && editingRoot)
        cursor = crRVHSplit;
    else if (rowBorder == 0 && (Options & rvtoColSelect) && allowSelection)
        cursor = crRVColSelect;
    else if (rowBorder > 0 && (Options & rvtoRowSizing) && editingRoot)
        cursor = crRVVSplit;
    host->SetCursor(cursor);
    return true;
}

bool TRVTableItemInfo::MouseDown(TRVMouseButton Button, TRVShiftState Shift, int X, int Y, int ItemNo,
                                 TCustomRVData* RVData) {
    auto* host = dynamic_cast<TCustomRVFormattedData*>(RVData);
    if (!host) return false;
    if (Rows.IsEmpty() || BusyCount > 0 || (host->StateBits & rvstJustSelectedWord)) return true;
    int row, col;
    bool overCell = CellAt(X, Y, row, col);
    if (overCell && IsInEditor() && (Options & rvtoEditing) && (Button == rvmbLeft || Button == rvmbRight)) {
        // The selection stays for a context menu.
        if (Button == rvmbRight && (IsCellSelected(row, col) || IsInHostSelection())) return true;
        // True means the click has been dealt with by opening the editor; on false the cell itself
        // gets the press below.
        if (OpenCellEditorOnClick(row, col, Button, Shift, X, Y)) return true;
    }
    if (overCell) {
        ClientLeft = ClientTop = 0;
        if (IsInEditor()) host->SetControlFocus();
        if (Button == rvmbLeft) {
            EditRow = row;
            EditCol = col;
        }
        TRVTableCellData& cell = *GetCell(row, col);
        // DownJumpId is what tells MouseUp whether a link was pressed, since the row and column
        // can be filled without one. It must be reset on each press or an old link could match.
        DownJumpRow = DownJumpCol = DownJumpId = -1;
        if (Button == rvmbLeft) CellJumpAt(X, Y, DownJumpRow, DownJumpCol, DownJumpId);
        if (InContent(cell, X, Y)) cell.MouseDown(Button, Shift, X, Y);
        if (Button == rvmbLeft && StartCellSelection(row, col)) host->InvalidateControl();
        return true;
    }
    const TRVTableOptions edges = rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect;
    if (Button != rvmbLeft || !(Options & edges)) {
        if (IsInEditor()) host->SetControlFocus();
        return true;
    }
    bool colSizing = (Options & rvtoColSizing) && IsInEditor();
    bool rowSizing = (Options & rvtoRowSizing) && IsInEditor();
    int colBorder = -1, rowBorder = -1, linePos = 0, borderPos = 0;
    // Must run right after the lookup of its own border: linePos and borderPos are captured by
    // reference, and the next lookup may overwrite them.
    auto startDrag = [&](int Index, int Pos, bool Column) {
        ResizeIndex = Index;
        ResizeLinePos = linePos;
        // Keeps the distance from pointer to border, so that the border doesn't jump by it on
        // release. A border at 100 pressed at 102 gives -2.
        ResizeGrab = borderPos - Pos;
        // Needed before the overlay is registered, because the start point below and the line's
        // drawing both use DocLeft and DocTop.
        host->GetItemCoords(ItemNo, DocLeft, DocTop);
        // Shift is taken at the press and kept in the state; MouseUp reads it from there, not from
        // the keys held at the release.
        if (Shift & rvshift::Shift)
            TableState |= rvtsResizeShift;
        else
            TableState &= uint16_t(~rvtsResizeShift);
        if (Column)
            TableState |= rvtsResizingCol;
        else
            TableState &= uint16_t(~rvtsResizingCol);
        // Moves and the release reach the table wherever the pointer goes.
        host->CapturedItem = this;
        // The overlay holds a bare pointer to this table, so it must be unregistered before the
        // table is destroyed.
        host->RegisterOverlay([this](TCanvas& Canvas, const TPoint& Origin, int LX,
                                     int LY) { ResizeLineCallback(Canvas, Origin, LX, LY); },
                              DocLeft + X - host->GetHOffs(), DocTop + Y - host->GetVOffs());
    };
    // Columns come first and return at once, so where a column and a row border cross, the column
    // is dragged.
    if (colSizing || (Options & rvtoRowSelect)) {
        colBorder = ColumnBorderAt(X, linePos, borderPos);
        ResizeStart = X;
        if (colBorder > 0 && colSizing) {
            startDrag(colBorder, X, true);
            return true;
        }
    }
    if (rowSizing || (Options & rvtoColSelect)) {
        rowBorder = RowBorderAt(Y, linePos, borderPos);
        ResizeStart = Y;
        if (rowBorder > 0 && rowSizing) {
            startDrag(rowBorder, Y, false);
            return true;
        }
    }
    if (rowBorder == 0 && (Options & rvtoColSelect)) {
        // ColAt may find no column at this X; then the press selects nothing.
        if (int c = ColAt(X); c >= 0) SelectCols(c, 1);
    } else if (colBorder == 0 && (Options & rvtoRowSelect)) {
        if (int r = RowAt(Y); r >= 0) SelectRows(r, 1);
    }
    host->GetItemCoords(ItemNo, DocLeft, DocTop);
    return true;
}

bool TRVTableItemInfo::MouseUp(TRVMouseButton Button, TRVShiftState Shift, int X, int Y, int ItemNo,
                               TCustomRVData* RVData) {
    auto* host = dynamic_cast<TCustomRVFormattedData*>(RVData);
    if (!host) return false;
    if (Rows.IsEmpty() || BusyCount > 0) return true;
    ClientLeft = ClientTop = 0;
    if (Button == rvmbLeft && host->CapturedItem == this && host->IsOverlayRegistered()) {
        // The overlay and the capture are released before anything is resized, and also when the
        // change is refused, so that the host isn't left in a drag.
        host->UnregisterOverlay();
        host->CapturedItem = nullptr;
        TRVTableUndoHost* undoHost = UndoHost();
        if (undoHost && undoHost->TableCanChange()) {
            if (TableState & rvtsResizingCol) {
                // A release at the starting point changes nothing. Border k sizes column k - 1,
                // and its new width runs from that column's start. With the grab of -2, a release
                // at 132 and ResizeLinePos 40, the width is 90.
                if (X != ResizeStart)
                    ResizeColumn(ResizeIndex - 1, X + ResizeGrab - ResizeLinePos,
                                 TableState & rvtsResizeShift);
            } else if (Y != ResizeStart) {
                ResizeRow(ResizeIndex - 1, Y + ResizeGrab - ResizeLinePos);
            }
        }
        ResizeIndex = -1;
        return true;
    }
    int row, col;
    if (Button == rvmbLeft) {
        // An open editor holds the cell's items and took the release itself.
        if (InplaceEditor) {
            // nothing for the cells
        } else if (MouseSelecting) {
            // The release goes to the cell where the selection began, wherever the pointer is now,
            // so that the document which got the press also gets its end. The anchor is checked
            // against the grid first.
            int ar, ac;
            if (SelAnchorRow >= 0 && SelAnchorRow < RowCount() && SelAnchorCol >= 0 &&
                SelAnchorCol < ColCount())
                if (TRVTableCellData* anchor = Rows.GetMainCell(SelAnchorRow, SelAnchorCol, ar, ac))
                    anchor->MouseUp(Button, Shift, X, Y);
        } else if (CellAt(X, Y, row, col) && InContent(*GetCell(row, col), X, Y)) {
            GetCell(row, col)->MouseUp(Button, Shift, X, Y);
        }
        // Reset only now, because the choice of the receiving cell above depends on it.
        MouseSelecting = false;
        // A click on a cell's link, released where it was pressed, is the
        // host's jump; a selection made meanwhile is not a click.
        int jr, jc, id;
        const bool clicked = DownJumpId >= 0 && !InplaceEditor && !(TableState & rvtsSelExists) &&
                             CellJumpAt(X, Y, jr, jc, id) && jr == DownJumpRow && jc == DownJumpCol &&
                             id == DownJumpId;
        // Cleared before the jump is raised, so that no later release can repeat it.
        DownJumpRow = DownJumpCol = DownJumpId = -1;
        if (clicked) {
            TRVTableCellData& cell = *GetCell(jr, jc);
            // Text selected inside the cell also means a drag and not a click, which the table's
            // own selection flag doesn't show.
            bool selected = cell.SelectionExists(false, false);
            if (!selected && cell.IsAssigned(rveJump)) cell.DoJump(cell.FirstJumpNo + id);
        }
        return true;
    }
    if (!CellAt(X, Y, row, col)) return true;
    TRVTableCellData& cell = *GetCell(row, col);
    if (InContent(cell, X, Y)) cell.MouseUp(Button, Shift, X, Y);
    // A right click keeps a selection it may be meant for: selected cells, a host selection around
    // the table, text selected in the edited cell, or an active item inside the cell.
    if (Button == rvmbRight && (host->GetOptions() & rvoRClickDeselects) && !IsCellSelected(row, col) &&
        !IsInHostSelection() && !(row == EditRow && col == EditCol && cell.SelectionExists(false, false)) &&
        !cell.GetActiveSubDocumentItem()) {
        // Both ends are set to the same place behind the table, which leaves an empty selection
        // there.
        int end = host->ItemEndOffset(ItemNo);
        host->SetSelectionBounds(ItemNo, end, ItemNo, end);
        host->InvalidateControl();
    }
    return true;
}
