// The table's invariant checker.
#include "richtext/editor/tables/RVTableCheck.h"

#include <vector>

#include "platform/rtl/FaultList.h"
#include "richtext/engine/document/CRVDataCheck.h"

// Returns an empty string when no fault was found. The grid is checked first, by marking the
// positions each cell spans, and the map of main cells only if the grid has no faults.
AnsiString CheckTableInvariants(const TRVTableItemInfo& Table, TRVStyleNumbersCheck Styles) {
    TFaultList found(4);
    auto report = [&](const AnsiString& Text) { found.Add(Text); };
    auto at = [](int R, int C) { return "(" + IntToStr(R) + ", " + IntToStr(C) + ")"; };
    const TRVTableRows& rows = Table.Rows;
    int rowCount = rows.Count(), colCount = rows.ColCount();
    if (rows.Table != &Table) report("the row list belongs to another table");
    // Whether a cell covers each position yet.
    std::vector<uint8_t> covered(std::size_t(rowCount) * std::size_t(colCount), 0);
    for (int r = 0; r < rowCount; ++r) {
        const TRVTableRow& row = *rows[r];
        if (row.Count() != colCount) {
            report("row " + IntToStr(r) + " has " + IntToStr(row.Count()) + " entries, row 0 " +
                   IntToStr(colCount));
            // A row of another length is not read any further, because the loop below indexes it
            // up to colCount.
            continue;
        }
        if (row.Owner != &rows) report("row " + IntToStr(r) + " has another owner");
        for (int c = 0; c < colCount; ++c) {
            const TRVTableCellData* cell = row.GetCell(c);
            if (!cell) continue;
            if (cell->RowSpan < 1 || cell->ColSpan < 1) {
                report("cell " + at(r, c) + " spans " + IntToStr(cell->RowSpan) + "x" +
                       IntToStr(cell->ColSpan));
                continue;
            }
            if (cell->OwnerRow() != &row || cell->UndoOwner)
                report("cell " + at(r, c) + " has another owner");
            // The sums are done in 64 bits, since a huge broken span would overflow an int.
            // Skipping the cell also keeps the marking loop inside covered.
            if (int64_t(r) + cell->RowSpan > rowCount || int64_t(c) + cell->ColSpan > colCount) {
                report("cell " + at(r, c) + " reaches out of the grid");
                continue;
            }
            for (int rr = r; rr < r + cell->RowSpan; ++rr) {
                const TRVTableRow& under = *rows[rr];
                const bool whole = under.Count() == colCount;
                // The marks are stored row by row: with 3 columns, position (2, 1) is element 7.
                uint8_t* slot = &covered[std::size_t(rr) * std::size_t(colCount)];
                for (int cc = c; cc < c + cell->ColSpan; ++cc) {
                    if (slot[cc]) report("position " + at(rr, cc) + " is covered twice");
                    slot[cc] = 1;
                    // A cell's own position is exempt. If (0, 0) spans two columns and (0, 1) also
                    // holds a cell, this reports (0, 1) now, and the line above reports it again
                    // when that cell is reached.
                    if (whole && (rr != r || cc != c) && under.GetCell(cc))
                        report("position " + at(rr, cc) + " holds a cell under the cell of " + at(r, c));
                }
            }
            // -1 is an accepted padding, so -2 is the first value reported.
            for (int32_t padding : cell->Padding)
                if (padding < -1) report("cell " + at(r, c) + " has a padding of " + IntToStr(padding));
            AnsiString doc = CheckRVDataInvariants(*cell, Styles);
            if (!doc.empty()) report("cell " + at(r, c) + ": " + doc);
        }
    }
    // Positions in rows of the wrong length are left out here, as those rows were already
    // reported.
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < colCount; ++c)
            if (!covered[std::size_t(r) * std::size_t(colCount) + std::size_t(c)] &&
                rows[r]->Count() == colCount)
                report("position " + at(r, c) + " is covered by no cell");
    // The map check reads every row up to colCount and trusts the spans, so it must not run on a
    // grid with faults.
    if (!found.Empty()) return found.Text();
    // The map of main cells, of a whole grid: what a lookup outside a change
    // would find mapped, every position pointing at the cell that covers it.
    if (!rows.Updating()) rows.UpdateMap();
    for (int r = 0; r < rowCount && !found.Full(); ++r)
        for (int c = 0; c < colCount; ++c) {
            const TRVTableCellData* cell = rows[r]->GetCell(c);
            if (!cell) continue;
            // For each row the cell spans, the search restarts one column after the last mismatch,
            // until it returns a negative column or the list is full.
            for (int rr = r; rr < r + cell->RowSpan; ++rr)
                for (int cc = rows.FirstMapMismatch(rr, c, c + cell->ColSpan, r, c); cc >= 0 && !found.Full();
                     cc = rows.FirstMapMismatch(rr, cc + 1, c + cell->ColSpan, r, c)) {
                    int mr, mc;
                    if (!rows.MappedMainCell(rr, cc, mr, mc))
                        report("the map knows no main cell of " + at(rr, cc));
                    else
                        report("the map puts the main cell of " + at(rr, cc) + " at " + at(mr, mc) +
                               ", not " + at(r, c));
                }
        }
    return found.Text();
}

// Does nothing unless invariant checks are switched on. The exception only reports the broken
// state; the table is left as it is.
void RVCheckTableAfterOperation(const TRVTableItemInfo& Table) {
    if (!RVChecksInvariants()) return;
    AnsiString problems = CheckTableInvariants(Table);
    if (!problems.empty()) throw EZoroZudoError("Table invariants broken: " + problems);
}
