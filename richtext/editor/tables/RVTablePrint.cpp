// The table's printing drawing item: its making with the printable cell
// copies and heading rows, the footnotes of its cells, and the drawing of
// the whole table or of one part with its heading rows.
#include "richtext/editor/tables/RVTablePrint.h"

#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/print/pages/PrintableRV.h"

// Prints tables through a drawing item that holds a printable copy of each cell and can draw the
// table whole or in parts across pages. CreatePrintingDrawItem makes that item for a printout, and
// Print hands the work to its Paint, which places the heading rows first and then the rows of the
// part. The footnote methods let the page layout ask what the notes in a range of rows cost, and
// add them to or take them off a page's list. After pagination, the places where cells were cut
// can be recorded in the table as soft page breaks. The item refers to the table and its cells, so
// these must outlive it.
TColor RVTablePrintCellColor(const TRVTableItemInfo& Table, const TRVTableCellData& Cell) {
    return Table.GetEffectiveCellColor(Cell);
}

// A table split over pages needs printable cell copies, which can be made only under a printable
// parent. Any other document gets the base class's item, and Print recognises that case by the
// item's type.
std::unique_ptr<TRVDrawLineInfo>
TRVTableItemInfo::CreatePrintingDrawItem(TCustomRVData* RVData, const TRVScreenDeviceResolution& Resolution) {
    auto* parent = dynamic_cast<TCustomPrintableRVData*>(RVData);
    if (!parent) return TRVFullLineItemInfo::CreatePrintingDrawItem(RVData, Resolution);
    return std::make_unique<TRVTablePrintInfo>(*this, *parent, Resolution);
}

void TRVTableItemInfo::Print(TCanvas& Canvas, int X, int Y, TCustomRVData* RVData, TObject*,
                             TRVColorMode ColorMode, int PartIndex, TRVDrawLineInfo* DrawItem,
                             const TRVScreenDeviceResolution&, bool Preview) {
    if (auto* printed = dynamic_cast<TRVTablePrintInfo*>(DrawItem))
        printed->Paint(Canvas, X, Y, PartIndex, ColorMode, Preview);
    else if (PartIndex <= 0)
        // Laid out by a document that is no printout: the table prints whole.
        PrintWhole(Canvas, X, Y, RVData, ColorMode);
}

// ContinuedPages holds, for a column, the page of the cell's content that this part starts with. A
// page above 1 means that earlier content stands in a previous part. An empty list cuts nothing.
bool TRVTablePrintPart::CutsContent() const {
    return std::any_of(ContinuedPages.begin(), ContinuedPages.end(), [](int32_t Page) { return Page > 1; });
}

// Turns the page starts of this part into breaks in the live cells. With pages 1 and 3 for two
// columns, the first gets no break and the second gets one where its third page begins. The checks
// at the top reject a table whose columns or rows no longer fit the part.
void TRVTablePrintPart::RecordSoftPageBreaks(TRVDrawLineInfo* DrawItem, TCustomRVItemInfo* Item) {
    auto* info = dynamic_cast<TRVTablePrintInfo*>(DrawItem);
    auto* table = dynamic_cast<TRVTableItemInfo*>(Item);
    if (!info || !table || table->ColCount() != int(ContinuedPages.size()) || FirstRow() >= table->RowCount())
        return;
    for (int c = 0; c < table->ColCount(); ++c) {
        int page = ContinuedPages[std::size_t(c)], mr, mc;
        TRVTableCellData* cell = table->Rows.GetMainCell(FirstRow(), c, mr, mc);
        // A cell merged over several columns is taken at its own main column alone, so its break
        // is recorded once.
        TCellPtblRVData* D = cell && mc == c ? info->CellData(mr, mc) : nullptr;
        if (page < 2 || !D || page > D->PageCount()) continue;
        int first = D->Pages->Page(page).FirstDrawItem;
        auto brk = std::make_unique<TRVSoftPageBreakInfo>();
        // Breaks are kept as an item number and an offset, because the draw items of the printable
        // copy mean nothing to the live document.
        D->DrawItemToItem(first, D->DrawItemStartOffset(first), brk->ItemNo, brk->Offs);
        // The cell may have lost items since the printout was laid out. A position that no longer
        // exists is dropped, and the unique pointer frees the break.
        if (brk->ItemNo < 0 || brk->ItemNo >= cell->GetRVData()->ItemCount()) continue;
        if (!cell->SoftPageBreaks) cell->SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
        // The break is released to the list, which is made when the first break arrives, so cells
        // without cuts carry no list.
        cell->SoftPageBreaks->Add(brk.release());
    }
}

void TRVTableItemInfo::ClearSoftPageBreaks() {
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c)) cell->ClearSoftPageBreaks();
}

// Gives the height at which a break before row Index falls. With tops 2, 22 and 42 and a total
// height of 64, index 1 gives 22 and index 3 gives 64. A negative index gives the table's top.
int TRVTableItemInfo::GetSoftPageBreakOffset(int Index) const {
    const std::vector<int32_t>& tops = FormatInfo.RowTopList;
    if (Index < 0) return 0;
    return std::size_t(Index) < tops.size() ? tops[std::size_t(Index)] : FormatInfo.TotalHeight;
}

// Climbs from the table's host through its parents until a document has no parent item, keeping
// the last item number found. For a table that is item 4 in a cell of a table that is itself item
// 7 of the main document, the result is 7.
int TRVTableItemInfo::GetRootItemNo() const {
    int index = GetItemNo();
    for (const TCustomRVData* data = Rows.HostData; data;) {
        int parentItem = -1;
        std::unique_ptr<TRVStoreSubRVData> location;
        data->GetParentInfo(parentItem, location);
        if (parentItem < 0) break;
        index = parentItem;
        data = data->GetOuterParentData();
    }
    return index;
}

// Clears a document and, by calling itself on the cells' documents, tables nested to any depth.
// Items that are not tables and positions covered by merged cells are passed over.
void RVTableClearSoftPageBreaks(TCustomRVData& Data) {
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(Data.GetItem(i)))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        cell->SoftPageBreaks.reset();
                        // An open cell's items, nested tables among them, are its editor's.
                        RVTableClearSoftPageBreaks(*cell->GetRVData());
                    }
}

// ---------------------------------------------------------------- making

TRVTablePrintInfo::TRVTablePrintInfo(TRVTableItemInfo& ATable, TCustomPrintableRVData& AParent,
                                     const TRVScreenDeviceResolution& AResolution)
    : Resolution(AResolution), Table(ATable) {
    int rows = Table.RowCount(), cols = Table.ColCount();
    // Heading rows repeat only when no cell of the last one reaches below it.
    int h = std::min(Table.HeadingRowCount, rows);
    if (h > 0)
        for (int c = 0; c < cols; ++c) {
            int mr, mc;
            TRVTableCellData* cell = Table.Rows.GetMainCell(h - 1, c, mr, mc);
            if (cell && mr + cell->RowSpan > h) {
                h = 0;
                break;
            }
        }
    // A negative count in the table would otherwise reach the loops in Paint that run over the
    // heading rows.
    HeadingRows = std::max(h, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            TRVTableCellData* cell = Table.GetCell(r, c);
            std::unique_ptr<TCellPtblRVData> data;
            if (cell) {
                // An edited cell prints what its editor holds.
                data = std::make_unique<TCellPtblRVData>(AParent.RV, &AParent, cell->GetRVData());
                data->Color = RVTablePrintCellColor(Table, *cell);
                data->NoBackground = true;
                // A cell picture lets the table draw what lies under its items.
                TRVBackground* picture = cell->GetCellBackground();
                data->Transparent = cell->Color == clNone || (picture && picture->HasVisibleImage());
            }
            // Covered positions are stored as null, so both lists have one entry per row and
            // column, in row order, and stay in step. PrintCells borrows the pointer, so it has to
            // be taken before the move that gives ownership to Cells.
            PrintLayout.PrintCells.push_back(data.get());
            Cells.push_back(std::move(data));
        }
}

// Gives the line where a row begins, its cell border included. For the row after the last it gives
// the place where another row would start: with a height of 100, border 2, outer spacing 3 and
// cell spacing 4, that is 100 - 5 + 4 = 99. Callers can therefore subtract spacing and border in
// both cases to get the bottom of the row above.
int TRVTablePrintInfo::Edge(int Row) const {
    const TRVTableItemFormattingInfo& L = PrintLayout;
    const TRVScreenDeviceResolution& r = Resolution;
    if (Row < int(L.RowTopList.size()))
        return L.RowTopList[std::size_t(Row)] - ScaleYToDevice(Table.CellBorderWidth, r);
    return L.TotalHeight - ScaleYToDevice(Table.BorderWidth + Table.BorderVSpacing, r) +
           ScaleYToDevice(Table.CellVSpacing, r);
}

// ---------------------------------------------------------------- footnotes of cells

namespace {

// Calls Visit for every footnote drawn in D and Nested for every split item.
template <class FVisit, class FNested>
void EachFootnote(TCustomMultiPagePtblRVData& D, int From, int To, FVisit Visit, FNested Nested) {
    // The text of a note is not searched for further notes.
    if (D.IsNoteData()) return;
    // From and To are held to the existing draw items, so a range that is out of bounds or empty
    // visits nothing.
    for (int i = std::max(From, 0); i <= To && i < D.DrawItems.Count(); ++i) {
        TRVDrawLineInfo* d = D.DrawItems[i];
        if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(D.GetItem(d->ItemNo)))
            if (TRVFootnotePtblRVData* f = D.GetFootnoteRVData(note)) Visit(note, f, d, i);
        if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(d)) Nested(*multi);
    }
}

} // namespace

// Works out what the notes of some rows would cost without changing any list. Notes already on the
// page or met earlier in these rows count nothing. A null list means that the page has no notes
// yet, so the first one also brings the separator: notes of 10 and 20 with a separator of 5 give
// 35, and 30 if a list exists.
int TRVTablePrintInfo::RowsFootnotesHeight(int First, int Last, const TRVFootnoteRefList* Footnotes) const {
    int height = 0;
    bool listExists = Footnotes != nullptr;
    // Needed beside the page's list, since that list is not changed here and a note drawn in two
    // places would be counted twice.
    std::vector<const TRVFootnoteItemInfo*> seen;
    for (int r = First; r <= Last; ++r)
        for (int c = 0; c < Table.ColCount(); ++c)
            if (TCellPtblRVData* D = CellData(r, c))
                EachFootnote(
                    *D, 0, D->DrawItems.Count() - 1,
                    [&](const TRVFootnoteItemInfo* Note, TRVFootnotePtblRVData* F, TRVDrawLineInfo*, int) {
                        if ((Footnotes && Footnotes->IndexOfFootnote(Note) >= 0) ||
                            std::find(seen.begin(), seen.end(), Note) != seen.end())
                            return;
                        seen.push_back(Note);
                        height += F->DocumentHeight;
                        if (!listExists) {
                            height += D->GetNoteSeparatorHeight();
                            listExists = true;
                        }
                    },
                    [&](TRVMultiDrawItemInfo& Multi) { Multi.SubtractFootnotesHeight(height, listExists); });
    return height;
}

// Puts the notes of some rows on the page and, if asked, takes their height from the space left.
// From 500, notes of 20 and 30 with a separator of 5 for a new list leave 445. The list is made at
// the first note found and left to the caller through the reference, so a page without notes keeps
// a null pointer.
void TRVTablePrintInfo::CollectRowsFootnotes(int First, int Last, TRVFootnoteRefList*& Footnotes, int& Height,
                                             bool CountFootnotes) {
    for (int r = First; r <= Last; ++r)
        for (int c = 0; c < Table.ColCount(); ++c)
            if (TCellPtblRVData* D = CellData(r, c))
                EachFootnote(
                    *D, 0, D->DrawItems.Count() - 1,
                    [&](const TRVFootnoteItemInfo* Note, TRVFootnotePtblRVData* F, TRVDrawLineInfo* Draw,
                        int Index) {
                        // A note already listed keeps its first reference, and its height is not
                        // taken twice.
                        if (Footnotes && Footnotes->IndexOfFootnote(Note) >= 0) return;
                        if (auto* ref = dynamic_cast<TRVFootnoteDrawItem*>(Draw)) ref->FootnoteRVData = F;
                        // The note remembers the cell and the draw item that refer to it. The
                        // index is one of that cell's own draw items, so the two have to be set as
                        // a pair.
                        F->RefData = D;
                        F->RefDrawItemNo = Index;
                        if (CountFootnotes) Height -= F->DocumentHeight;
                        if (!Footnotes) {
                            Footnotes = new TRVFootnoteRefList;
                            if (CountFootnotes) Height -= D->GetNoteSeparatorHeight();
                        }
                        Footnotes->Add(F);
                    },
                    [&](TRVMultiDrawItemInfo& Multi) {
                        Multi.CollectFootnotes(Footnotes, Height, CountFootnotes);
                    });
}

// The reverse of collecting, for the draw items from From onward, as when the rest of a cell moves
// to another page. Notes that are not in the list are left alone, so no height is given back that
// was not taken.
void TRVTablePrintInfo::RemoveCellFootnotes(TCustomMultiPagePtblRVData& D, int From,
                                            TRVFootnoteRefList*& Footnotes, int& Height,
                                            bool CountFootnotes) {
    EachFootnote(
        D, From, D.DrawItems.Count() - 1,
        [&](const TRVFootnoteItemInfo* Note, TRVFootnotePtblRVData* F, TRVDrawLineInfo*, int) {
            int k = Footnotes ? Footnotes->IndexOfFootnote(Note) : -1;
            if (k < 0) return;
            if (CountFootnotes) Height += F->DocumentHeight;
            // The separator goes with the last note.
            if (RemoveFromFootnoteList(Footnotes, k) && CountFootnotes) Height += D.GetNoteSeparatorHeight();
        },
        [&](TRVMultiDrawItemInfo& Multi) { Multi.ClearParts(Footnotes, Height, CountFootnotes); });
}

void TRVTablePrintInfo::CollectFootnotes(TRVFootnoteRefList*& Footnotes, int& Height, bool CountFootnotes) {
    CollectRowsFootnotes(0, Table.RowCount() - 1, Footnotes, Height, CountFootnotes);
}

void TRVTablePrintInfo::SubtractFootnotesHeight(int& Height, bool& ListExists) {
    TRVFootnoteRefList none;
    // The empty list says that the page already has its separator without excluding any note. A
    // null pointer makes the count add one.
    int h = RowsFootnotesHeight(0, Table.RowCount() - 1, ListExists ? &none : nullptr);
    if (h > 0) ListExists = true;
    Height -= h;
}

void TRVTablePrintInfo::RemoveFootnotes(TRVFootnoteRefList*& Footnotes, int&, bool) {
    // No height is given back: the caller recounts its page.
    int ignored = 0;
    // The null entries belong to positions covered by merged cells.
    for (auto& D : Cells)
        if (D) RemoveCellFootnotes(*D, 0, Footnotes, ignored, false);
}

// ---------------------------------------------------------------- drawing

void TRVTablePrintInfo::Paint(TCanvas& Canvas, int X, int Y, int PartIndex, TRVColorMode ColorMode,
                              bool Preview) {
    const TRVTableItemFormattingInfo& L = PrintLayout;
    TRVTableItemInfo& T = Table;
    // A layout that no longer fits the table's rows and columns is not drawn, as the lists below
    // are indexed by them.
    if (T.Rows.IsEmpty() || L.RowTopList.size() != std::size_t(T.RowCount()) ||
        L.ColLeftList.size() != std::size_t(T.ColCount()))
        return;
    const TRVScreenDeviceResolution* saved = T.DeviceScale;
    // While this is set, the table's own scaling and drawing methods work in the printer's
    // resolution. The guard puts the former value back at whichever return the method leaves by.
    T.DeviceScale = &Resolution;
    TScopeGuard restore([&] { T.DeviceScale = saved; });
    FPaintTop = Y;
    // An index outside the list, such as -1, selects no part, and the whole table is drawn at its
    // layout positions.
    TRVTablePrintPart* part = PartIndex >= 0 && PartIndex < PartsList.Count() ? Part(PartIndex) : nullptr;
    int height = part ? part->Height : L.TotalHeight;
    TRect table{X, Y, X + L.TotalWidth, Y + height};
    // One pixel wider than the table on all sides, so the outer borders pass the clip tests and no
    // row is skipped.
    TRect clip{table.Left - 1, table.Top - 1, table.Right + 1, table.Bottom + 1};

    TRVBackground* picture = T.GetTableBackground();
    if (T.Color != clNone || (picture && picture->HasVisibleImage()))
        T.DrawBackground(Canvas, picture, table, table, T.PrintedColor(T.Color, ColorMode), true);
    Canvas.Pen()->SetWidth(1);
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
    int bw = ScaleYToDevice(T.CellBorderWidth, Resolution);
    // A rule above every printed row but the first, at the rows' places on this page.
    std::vector<int> ruleTops;
    // For a part, just the heading rows stand where the layout has them. The other rows are moved
    // and take their places from RowYs.
    int placed = part ? HeadingRows : T.RowCount();
    for (int r = 1; r < placed; ++r)
        ruleTops.push_back(Y + L.RowTopList[std::size_t(r)]);
    // RowYs has one entry more than the part has rows, the last being the lower end, so that one
    // gets no rule. The first row gets one only if heading rows stand above it. The entries are
    // border edges, and adding bw makes them row tops like those of the layout.
    if (part)
        for (std::size_t i = 0; i + 1 < part->RowYs.size(); ++i)
            if (i > 0 || HeadingRows > 0) ruleTops.push_back(Y + part->RowYs[i] + bw);
    RVDrawTableRules(Canvas, T, table, clip, 0, L, ruleTops, true, ColorMode);
    TColor hostColor = T.Rows.HostData ? T.Rows.HostData->GetColor() : clNone;
    T.DrawBorder(Canvas, table.Left, table.Top, table.Right, table.Bottom, T.BorderWidth, T.BorderColor,
                 T.BorderLightColor, hostColor, T.BorderStyle, -1, -1, T.VisibleBorders, clip, ColorMode,
                 true, false, false);

    int sv = ScaleYToDevice(T.CellVSpacing, Resolution);
    // The rows at their places in the layout: all of them, or the heading rows.
    for (int r = 0; r < placed; ++r)
        for (int c = 0; c < T.ColCount(); ++c)
            if (TRVTableCellData* cell = T.GetCell(r, c))
                PaintCell(Canvas, r, c, X, Y + L.RowTopList[std::size_t(r)],
                          Y + Edge(std::min(r + cell->RowSpan, T.RowCount())) - sv - bw, 1, clip, ColorMode,
                          Preview);
    if (!part || part->RowNumbers.size() < 2) return;
    int first = part->FirstRow(), last = part->LastRow();
    // Row numbers are those of the table, so they are shifted by the part's first row. The lookup
    // for end + 1 below reaches the closing entry.
    auto rowY = [&](int Row) { return part->RowYs[std::size_t(Row - first)]; };
    for (int b = first; b <= last; ++b)
        for (int c = 0; c < T.ColCount(); ++c) {
            int mr = b, mc = c;
            // In the first row a cell may have started in an earlier part, so its main cell is
            // looked up and drawn again from here. Later rows take just the cells that start in
            // them.
            TRVTableCellData* cell = b == first ? T.Rows.GetMainCell(b, c, mr, mc) : T.GetCell(b, c);
            if (!cell || mc != c) continue;
            // The cell is cut at the end of the part. One that starts in row 3 and spans 4 rows
            // would end in row 6, but in a part whose last row is 5 it ends there.
            int end = std::min(mr + cell->RowSpan - 1, last);
            int page =
                b == first && !part->ContinuedPages.empty() ? part->ContinuedPages[std::size_t(mc)] : 1;
            // Top is the row being drawn, not the row where the cell starts, which may be on an
            // earlier page. Page picks the content to continue with; cells starting in a later row
            // begin at page 1.
            PaintCell(Canvas, mr, mc, X, Y + rowY(b) + bw, Y + rowY(end + 1) - sv - bw, page, clip, ColorMode,
                      Preview);
        }
}

void TRVTablePrintInfo::PaintCell(TCanvas& Canvas, int Row, int Col, int X, int Top, int Bottom, int Page,
                                  const TRect& Clip, TRVColorMode ColorMode, bool Preview) {
    TRVTableItemInfo& T = Table;
    TRVTableCellData& cell = *T.GetCell(Row, Col);
    TCellPtblRVData* D = CellData(Row, Col);
    const int padLeft = ScaleXToDevice(cell.PaddingOf(rvcsLeft), Resolution),
              padRight = ScaleXToDevice(cell.PaddingOf(rvcsRight), Resolution),
              padTop = ScaleYToDevice(cell.PaddingOf(rvcsTop), Resolution),
              padBottom = ScaleYToDevice(cell.PaddingOf(rvcsBottom), Resolution);
    int left = X + PrintLayout.ColLeftList[std::size_t(Col)];
    // The printable copy's width leaves out the padding, so both sides are added back to get the
    // box.
    int width =
        D ? D->Width + padLeft + padRight
          : PrintLayout.ColWidthList[std::size_t(Col)] + 2 * ScaleXToDevice(T.CellHPadding, Resolution);
    // A part too short for the borders and spacing could put the bottom above the top. The maximum
    // makes such a box empty instead of inverted.
    TRect box{left, Top, left + width, std::max(Bottom, Top)};
    TRVBackground* picture = cell.GetCellBackground();
    if (cell.Color != clNone || (picture && picture->HasVisibleImage())) {
        TRect back = box;
        if (T.Options & rvtoCellBelowBorders) {
            int bx = ScaleXToDevice(T.CellBorderWidth, Resolution),
                by = ScaleYToDevice(T.CellBorderWidth, Resolution);
            back = TRect{back.Left - bx, back.Top - by, back.Right + bx, back.Bottom + by};
        }
        T.DrawBackground(Canvas, picture, back, box, T.PrintedColor(cell.Color, ColorMode), true);
    }
    // A cell whose text ended on an earlier page has no such page. It still gets its ground and
    // border, so the row looks complete.
    if (D && Page >= 1 && D->HasPage(Page)) {
        Canvas.SaveState();
        // Items printed through bitmaps ask the table what lies under them.
        T.PrintingCell.Cell = &cell;
        // The box is stored in screen units relative to the table's left and to the top of what is
        // being painted. It holds only while this cell is drawn, and the guard clears it together
        // with the canvas state.
        T.PrintingCell.Box = TRect{
            ScaleXToScreen(box.Left - X, Resolution), ScaleYToScreen(box.Top - FPaintTop, Resolution),
            ScaleXToScreen(box.Right - X, Resolution), ScaleYToScreen(box.Bottom - FPaintTop, Resolution)};
        TScopeGuard back([&] {
            T.PrintingCell = {};
            Canvas.RestoreState();
        });
        Canvas.IntersectClipRect(box);
        // Aligned in the box as on screen; content taller than the box
        // keeps its top, so clipping never hides the beginning.
        int content = D->Pages ? D->Pages->Page(Page).ContentHeight : D->DocumentHeight;
        // In a box 100 high with padding of 5 above and below, content of 40 leaves 50 to spare:
        // middle alignment moves it down by 25, bottom alignment by 50.
        int spare = std::max(box.Bottom - box.Top - padTop - padBottom - content, 0);
        TRVCellVAlign align = cell.GetRealVAlign();
        int shift = align == rvcMiddle ? spare / 2 : align == rvcBottom ? spare : 0;
        D->DX = X;
        // Subtracting D->Top removes the place the cell's document has in the full layout, so that
        // its content starts at this box's upper padding plus the shift, on whatever page the row
        // ends up.
        D->DY = Top + padTop - D->Top + shift;
        D->DrawPage(Page, Canvas, Preview, D->RV->PreviewCorrection);
    }
    int b = ScaleYToDevice(T.CellBorderWidth, Resolution);
    // Drawn after the guard has lifted the clip, as the border lies outside the box. The last two
    // arguments switch off the editing look and the grid lines.
    T.DrawBorder(Canvas, box.Left - b, box.Top - b, box.Right + b, box.Bottom + b, T.CellBorderWidth,
                 cell.BorderColor != clNone ? cell.BorderColor : T.CellBorderColor,
                 cell.BorderLightColor != clNone ? cell.BorderLightColor : T.CellBorderLightColor, T.Color,
                 T.CellBorderStyle, Row, Col, cell.VisibleBorders, Clip, ColorMode, true, false, false);
}
