// Cutting a printed table over pages: whole rows while they fit below the
// heading rows, then a row cut inside itself by paginating its cells one
// page at a time, the parts that pagination takes back, and the cells'
// pages made and undone with the footnotes they hold.
#include <algorithm>

#include "richtext/editor/tables/RVTablePrint.h"

namespace {

// Device heights of the table's spacings.
struct TMeasures {
    int BT; // below the last row: the table's border and spacing, less one cell spacing
    int CP; // around a cell's content: its paddings, borders and one cell spacing
};

TMeasures MeasuresOf(const TRVTableItemInfo& T, const TRVScreenDeviceResolution& r) {
    int tb = ScaleYToDevice(T.BorderWidth + T.BorderVSpacing, r);
    int sv = ScaleYToDevice(T.CellVSpacing, r);
    int pb = 2 * ScaleYToDevice(T.CellVPadding + T.CellBorderWidth, r);
    return TMeasures{tb - sv, pb + sv};
}

} // namespace

// ---------------------------------------------------------------- cell pages

bool TRVTablePrintInfo::FormatNextCellPage(TCellPtblRVData& D, int& Room, TRVFootnoteRefList*& Footnotes,
                                           bool CountFootnotes) {
    if (D.Pages && D.AllFormatted()) return false;
    if (D.DrawItems.Count() == 0) {
        D.EndY = 0;
        return false;
    }
    if (!D.Pages) {
        D.Pages = std::make_unique<TRVPageCollection>();
        D.PagesMade = 0;
        D.State = TRVPaginationState{};
    }
    D.Saved = D.State;
    D.SavedEndY = D.EndY;
    D.SavedPageCount = D.Pages->Count();
    D.FormatNextPage(D.State, Room, Footnotes, CountFootnotes);
    ++D.PagesMade;
    return true;
}

void TRVTablePrintInfo::UndoLastCellPage(TCellPtblRVData& D, TRVFootnoteRefList*& Footnotes, int& Height,
                                         bool CountFootnotes) {
    if (!D.Pages) return;
    if (D.PagesMade <= 1) {
        ResetCellPages(D, Footnotes, Height, CountFootnotes);
        return;
    }
    RemoveCellFootnotes(D, D.Saved.NextDrawItem, Footnotes, Height, CountFootnotes);
    D.State = D.Saved;
    D.EndY = D.SavedEndY;
    D.Pages->Truncate(D.SavedPageCount);
    --D.PagesMade;
}

void TRVTablePrintInfo::ResetCellPages(TCellPtblRVData& D, TRVFootnoteRefList*& Footnotes, int& Height,
                                       bool CountFootnotes) {
    RemoveCellFootnotes(D, 0, Footnotes, Height, CountFootnotes);
    D.Pages.reset();
    D.State = TRVPaginationState{};
    D.PagesMade = 0;
    D.EndY = 0;
}

// ---------------------------------------------------------------- splitting

bool TRVTablePrintInfo::InitSplit(const TRVScreenDeviceResolution&) {
    int rows = Table.RowCount();
    if (HeadingRows >= rows) return false;
    if (!(Table.PrintOptions & rvtoRowsSplit)) {
        bool forced = false;
        for (int r = Table.HeadingRowCount + 1; r < rows && !forced; ++r)
            forced = r > 0 && Table.Rows[r]->PageBreakBefore;
        if (!forced) return false;
    }
    PartsList.Add(nullptr);
    return true;
}

bool TRVTablePrintInfo::CanSplitFirst(int Room, const TRVScreenDeviceResolution& r, bool ItemStartsPage,
                                      bool ListExists, bool CountFootnotes) {
    if (PartsList.Count() == 0) return false;
    TMeasures m = MeasuresOf(Table, r);
    int b = HeadingRows;
    int R = Room - m.BT;
    if (CountFootnotes && HeadingRows > 0) {
        TRVFootnoteRefList none;
        R -= RowsFootnotesHeight(0, HeadingRows - 1, ListExists ? &none : nullptr);
    }
    int T0 = Edge(HeadingRows);
    if (T0 + Edge(b + 1) - Edge(b) <= R) return true;
    int room = R - T0 - m.CP;
    for (int c = 0; c < Table.ColCount(); ++c) {
        TRVTableCellData* cell = Table.GetCell(b, c);
        if (!cell) continue;
        if (!ItemStartsPage && ScaleYToDevice(cell->BestHeight, r) > room) return false;
        if (TCellPtblRVData* D = CellData(b, c)) {
            int rr = room;
            bool exists = ListExists;
            if (!D->StartFitsInHeight(rr, ItemStartsPage, r, exists, false)) return false;
        }
    }
    return true;
}

// One page's part of a printed table: the rows that fit whole, then a row
// cut inside itself by paginating its cells, and the cells of several rows
// that go on past the page.
class TRVTablePrintInfo::TPageSplit {
public:
    TPageSplit(TRVTablePrintInfo& Info, int Room, const TRVScreenDeviceResolution& Resolution,
               TRVFootnoteRefList*& Footnotes, int& Height, bool CountFootnotes)
        : I(Info), Table(Info.Table), Res(Resolution), Footnotes(Footnotes), Height(Height),
          CountFootnotes(CountFootnotes), M(MeasuresOf(Info.Table, Resolution)), Room(Room),
          Rows(Info.Table.RowCount()), Cols(Info.Table.ColCount()) {}

    bool Run() {
        if (I.PartsList.Count() == 0 || I.PartsList.Last() != nullptr) throw EZoroZudoError(errRVPrint);
        TakeFirstRow();
        if (Row >= Rows) return DropOpenPart();
        TakeHeadingFootnotes();
        Limit = Room - M.BT;
        OpenPart();
        PlaceRows();
        NoteCellsGoingOn();
        P->Height = P->RowYs.back() + M.BT;
        if (P->LastRowWhole && Row >= Rows) return DropOpenPart();
        return true;
    }

private:
    TRVTablePrintInfo& I;
    TRVTableItemInfo& Table;
    const TRVScreenDeviceResolution& Res;
    TRVFootnoteRefList*& Footnotes;
    int& Height;
    bool CountFootnotes;
    TMeasures M;
    int Room;
    int Rows, Cols;
    TRVTablePrintPart* Prev = nullptr;
    TRVTablePrintPart* P = nullptr; // the part being made
    int Row = 0;                    // the row being placed
    int FirstRow = 0;
    int Placed = 0; // rows placed in the part
    int Limit = 0;  // where the rows must end on the page
    bool Continued = false;

    // A row cut over pages: where it begins and ends, and each cell's page
    // on the next part.
    struct TRowCut {
        int Y = 0;
        int Bottom = 0;
        bool Whole = true;
        std::vector<int32_t> Next;
        std::vector<TCellPtblRVData*> Made;
    };

    void TakeFirstRow() {
        Prev = I.PartsList.Count() >= 2 ? I.Part(I.PartsList.Count() - 2) : nullptr;
        Row = Prev ? Prev->LastRow() + (Prev->LastRowWhole ? 1 : 0) : I.HeadingRows;
    }

    bool DropOpenPart() {
        I.PartsList.Delete(I.PartsList.Count() - 1);
        return false;
    }

    // The heading rows' footnotes take room on the first page only.
    void TakeHeadingFootnotes() {
        if (Prev || I.HeadingRows <= 0) return;
        int before = Height;
        I.CollectRowsFootnotes(0, I.HeadingRows - 1, Footnotes, Height, CountFootnotes);
        Room -= before - Height;
    }

    void OpenPart() {
        auto made = std::make_unique<TRVTablePrintPart>();
        P = made.get();
        P->HeadingRowsHeight =
            I.PrintLayout.RowTopList[std::size_t(I.HeadingRows)] - I.PrintLayout.RowTopList[0];
        if (Prev) P->ContinuedPages = std::move(Prev->NextPages), Prev->NextPages.clear();
        I.PartsList.Replace(I.PartsList.Count() - 1, std::move(made));
        I.PartsList.Add(nullptr);
        FirstRow = Row;
        Continued = !P->ContinuedPages.empty();
        P->RowYs = {I.Edge(I.HeadingRows)};
        P->RowNumbers = {Row};
        P->LastRowWhole = true;
    }

    void PlaceRows() {
        while (Row < Rows) {
            int y = P->RowYs[std::size_t(Placed)];
            if (Placed > 0 && Table.Rows[Row]->PageBreakBefore) break;
            if (!(Placed == 0 && Continued)) {
                if (PlaceWholeRow(y)) {
                    ++Placed;
                    ++Row;
                    continue;
                }
                // A row that cannot begin in the room goes to the next page whole.
                if (Placed > 0 && !CanStart(Row, Limit - y - M.CP)) break;
            }
            if (!CutRow()) {
                P->LastRowWhole = false;
                break;
            }
            ++Placed;
            ++Row;
        }
    }

    // False when the row and its footnotes do not fit below Y.
    bool PlaceWholeRow(int Y) {
        int pitch = I.Edge(Row + 1) - I.Edge(Row);
        int notes = CountFootnotes ? I.RowsFootnotesHeight(Row, Row, Footnotes) : 0;
        if (Y + pitch > Limit - notes) return false;
        int before = Height;
        I.CollectRowsFootnotes(Row, Row, Footnotes, Height, CountFootnotes);
        Limit -= before - Height;
        EndRowAt(Y + pitch);
        return true;
    }

    void EndRowAt(int Y) {
        P->RowYs.resize(std::size_t(Placed + 1));
        P->RowNumbers.resize(std::size_t(Placed + 1));
        P->RowYs.push_back(Y);
        P->RowNumbers.push_back(Row + 1);
    }

    bool CanStart(int ARow, int ARoom) const {
        for (int c = 0; c < Cols; ++c) {
            TRVTableCellData* cell = Table.GetCell(ARow, c);
            if (!cell) continue;
            if (ScaleYToDevice(cell->BestHeight, Res) > ARoom) return false;
            if (TCellPtblRVData* D = I.CellData(ARow, c)) {
                int rr = ARoom;
                bool exists = Footnotes != nullptr;
                if (!D->StartFitsInHeight(rr, false, Res, exists, false)) return false;
            }
        }
        return true;
    }

    // Walks the cells covering ARow from the last column to the first.
    template <class F> void EachCovering(int ARow, F Visit) {
        for (int c = Cols - 1; c >= 0;) {
            int mr, mc;
            TRVTableCellData* cell = Table.Rows.GetMainCell(ARow, c, mr, mc);
            c = mc - 1;
            if (cell) Visit(*cell, mr, mc);
        }
    }

    int TopOf(int MainRow) const {
        return MainRow >= FirstRow ? P->RowYs[std::size_t(MainRow - FirstRow)] : P->RowYs[0];
    }

    // Places what of the row fits, paginating its cells; true when the row
    // ends here. Footnotes met in the cells' pages take their room first:
    // the pages made before they were met are made again in the smaller
    // room, so no cell runs into the notes below the text.
    bool CutRow() {
        TRowCut cut;
        cut.Y = P->RowYs[std::size_t(Placed)];
        if (PlaceCutCells(cut, CountFootnotes)) {
            // Their room stays taken; only the pages are made again.
            int ignored = 0;
            for (auto it = cut.Made.rbegin(); it != cut.Made.rend(); ++it)
                I.UndoLastCellPage(**it, Footnotes, ignored, false);
            cut.Made.clear();
            PlaceCutCells(cut, false);
        }
        EndRowAt(cut.Whole ? cut.Bottom : std::max(Limit, cut.Y + M.CP));
        if (!cut.Whole) P->NextPages = std::move(cut.Next);
        return cut.Whole;
    }

    // True when footnotes took room from pages made before them.
    bool PlaceCutCells(TRowCut& Cut, bool Count) {
        Cut.Bottom = Cut.Y + M.CP;
        Cut.Whole = true;
        Cut.Next.assign(std::size_t(Cols), 0);
        bool stale = false;
        EachCovering(Row, [&](TRVTableCellData& Cell, int mr, int mc) {
            if (PlaceCutCell(Cut, Cell, mr, mc, Count)) stale = true;
        });
        return stale;
    }

    bool PlaceCutCell(TRowCut& Cut, TRVTableCellData& Cell, int MainRow, int MainCol, bool Count) {
        int page = 1;
        if (Placed == 0 && Continued) page = P->ContinuedPages[std::size_t(MainCol)];
        if (page < 1) return false;
        int top = TopOf(MainRow);
        int room = Limit - top - M.CP;
        int fixed = ScaleYToDevice(Cell.BestHeight, Res);
        int h = std::min(fixed, std::max(room, 0));
        TCellPtblRVData* D = I.CellData(MainRow, MainCol);
        bool ignoreContent = (Table.Options & rvtoIgnoreContentHeight) && Cell.BestHeight > 0;
        bool stale = false;
        if (D && !ignoreContent) {
            if (D->PagesMade < page) {
                int rr = room;
                if (I.FormatNextCellPage(*D, rr, Footnotes, Count)) Cut.Made.push_back(D);
                // The cell's footnotes take room from the page and the table.
                stale = rr < room && Cut.Made.size() > 1;
                Height -= room - rr;
                Limit -= room - rr;
            }
            if (D->AllFormatted()) {
                h = std::max(h, int(D->EndY));
            } else {
                Cut.Whole = false;
                Cut.Next[std::size_t(MainCol)] = D->PagesMade + 1;
                h = room;
            }
        }
        Cut.Bottom = std::max(Cut.Bottom, top + h + M.CP);
        return stale;
    }

    // Cells of several rows that go on past a page ending after a whole row.
    void NoteCellsGoingOn() {
        if (!P->LastRowWhole || Row >= Rows) return;
        bool crossing = false;
        std::vector<int32_t> next(std::size_t(Cols), 1);
        EachCovering(Row, [&](TRVTableCellData&, int mr, int mc) {
            if (mr >= Row) return;
            crossing = true;
            TCellPtblRVData* D = I.CellData(mr, mc);
            if (!D) {
                next[std::size_t(mc)] = 0;
                return;
            }
            if (D->PagesMade == 0) {
                int rr = P->RowYs.back() - TopOf(mr) - M.CP;
                I.FormatNextCellPage(*D, rr, Footnotes, false);
            }
            next[std::size_t(mc)] = D->AllFormatted() ? 0 : D->PagesMade + 1;
        });
        if (crossing) P->NextPages = std::move(next);
    }
};

bool TRVTablePrintInfo::SplitAt(int Room, const TRVScreenDeviceResolution& r, bool,
                                TRVFootnoteRefList*& Footnotes, int& Height, bool CountFootnotes) {
    return TPageSplit(*this, Room, r, Footnotes, Height, CountFootnotes).Run();
}

// ---------------------------------------------------------------- taking parts back

void TRVTablePrintInfo::ClearParts(TRVFootnoteRefList*& Footnotes, int& Height, bool CountFootnotes) {
    if (PartsList.Count() == 0) {
        if (Footnotes) RemoveFootnotes(Footnotes, Height, CountFootnotes);
        return;
    }
    for (auto& D : Cells)
        if (D) ResetCellPages(*D, Footnotes, Height, CountFootnotes);
    PartsList.Clear();
}

void TRVTablePrintInfo::RemoveLastPart(TRVFootnoteRefList*& Footnotes, int& Height, bool CountFootnotes) {
    if (PartsList.Count() == 0) {
        RemoveFootnotes(Footnotes, Height, CountFootnotes);
        return;
    }
    int i = PartsList.Count() - 1;
    while (i >= 0 && !PartsList[i])
        --i;
    if (i < 0) return;
    TRVTablePrintPart& P = *Part(i);
    int first = P.FirstRow();
    if (!P.ContinuedPages.empty()) {
        for (int c = 0; c < Table.ColCount(); ++c) {
            if (P.ContinuedPages[std::size_t(c)] <= 0) continue;
            int mr, mc;
            if (Table.Rows.GetMainCell(first, c, mr, mc) && mc == c)
                if (TCellPtblRVData* D = CellData(mr, mc))
                    UndoLastCellPage(*D, Footnotes, Height, CountFootnotes);
        }
        ++first;
    }
    for (int row = first; row <= P.LastRow(); ++row)
        for (int c = 0; c < Table.ColCount(); ++c)
            if (TCellPtblRVData* D = CellData(row, c)) ResetCellPages(*D, Footnotes, Height, CountFootnotes);
    PartsList.Delete(i);
}
