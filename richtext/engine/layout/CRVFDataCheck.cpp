// The layout's invariant checker and its call after formatting runs in
// checking builds.
#include "richtext/engine/layout/CRVFDataCheck.h"

#include "platform/rtl/FaultList.h"
#include "richtext/engine/document/CRVDataCheck.h"

namespace {

// Enough to see a fault and what it dragged along.
constexpr int MaxLayoutFaults = 5;

} // namespace

// One pass over the drawing items carries three things from step to step: the item last seen, the
// offset at which its next piece should begin, and the top of the current line. An empty result
// means that no test failed.
AnsiString CheckFormattedInvariants(const TCustomRVFormattedData& Data) {
    TFaultList faults(MaxLayoutFaults);
    const TRVDrawLines& lines = Data.DrawItems;
    if (lines.PendingDeleteCount != 0) faults.Add("a pending gap is left in the drawing items");
    int count = lines.Count();
    if (count == 0) {
        if (Data.LastFormattedItem >= 0 && Data.ItemCount() > 0)
            faults.Add("formatted items have no drawing items");
        return faults.Text();
    }
    // Characters From..To - 1 of a text item that no piece shows: only the
    // spaces that wrapping leaves to neither line, two at most.
    auto skipped = [&](int ItemNo, int From, int To) {
        // To is exclusive, so an empty range passes. A reversed range passes too, so overlaps and
        // overruns need their own tests on the offsets.
        if (To - From > 2) return false;
        const AnsiString& text = Data.GetItemText(ItemNo);
        TRVItemOptions options = Data.LiveItem(ItemNo).ItemOptions;
        for (int c = From; c < To; ++c)
            if (!IsSpaceCharAt(text, c, options)) return false;
        return true;
    };
    // Starting from -1 makes item 0 the one expected first, and INT32_MIN accepts whatever top the
    // first line has.
    int prevItem = -1, expectedOffs = 0, lineTop = INT32_MIN;
    for (int i = 0; i < count && !faults.Full(); ++i) {
        const TRVDrawLineInfo* d = lines.GetItem(i);
        if (!d) {
            faults.Add(Format("drawing item %d is nil", {i}));
            continue;
        }
        if (d->ItemNo < 0 || d->ItemNo >= Data.ItemCount()) {
            faults.Add(Format("drawing item %d shows item %d of %d", {i, d->ItemNo, Data.ItemCount()}));
            continue;
        }
        if (i == 0 && !d->FromNewLine) faults.Add("the first drawing item begins no line");
        if (d->FromNewLine) {
            if (d->Top < lineTop)
                faults.Add(Format("line at drawing item %d lies above the line before", {i}));
            lineTop = d->Top;
        }
        const TCustomRVItemInfo& item = Data.LiveItem(d->ItemNo);
        bool text = Data.GetItemStyle(d->ItemNo) >= 0;
        if (d->ItemNo != prevItem) {
            if (d->ItemNo != prevItem + 1)
                faults.Add(Format("items %d to %d have no drawing items", {prevItem + 1, d->ItemNo - 1}));
            if (!item.GetContinuesParagraph() && !d->FromNewLine)
                faults.Add(Format("item %d begins a line but its drawing item %d does not", {d->ItemNo, i}));
            // The number an item keeps may be out of date, but one that
            // looks right (it names a drawing item of the item with none
            // of the item before it) must be right.
            int stored = item.DrawItemNo;
            auto shows = [&](int D) { return lines.GetItem(D) && lines.GetItem(D)->ItemNo == d->ItemNo; };
            // The range tests must precede shows, which indexes the list with the stored number,
            // and stored == 0 keeps stored - 1 from becoming -1. If drawing items 5 and 6 show one
            // item, a stored 6 is let pass because 5 shows that item too.
            if (!Data.SharesItems() && stored != i && stored >= 0 && stored < count && shows(stored) &&
                (stored == 0 || !shows(stored - 1)))
                faults.Add(Format("item %d names drawing item %d, not %d", {d->ItemNo, stored, i}));
            if (text && (d->Offs < 1 || !skipped(d->ItemNo, 1, d->Offs)))
                faults.Add(Format("item %d begins at character %d", {d->ItemNo, d->Offs}));
            // The end of an item can be judged only when the next one appears. expectedOffs is one
            // past the last character shown: for a text of 10 characters shown up to 8 it is 9,
            // and characters 9 and 10 must be spaces.
            if (prevItem >= 0 && Data.GetItemStyle(prevItem) >= 0 &&
                !skipped(prevItem, expectedOffs, Data.ItemLength(prevItem) + 1))
                faults.Add(Format("item %d ends at character %d of %d",
                                  {prevItem, expectedOffs - 1, Data.ItemLength(prevItem)}));
            prevItem = d->ItemNo;
        } else if (text) {
            // After a piece at 1 with 5 characters, the next may begin at 6, or at 7 or 8 if it
            // passes over spaces. A smaller offset would show characters twice.
            if (d->Offs < expectedOffs || !skipped(d->ItemNo, expectedOffs, d->Offs))
                faults.Add(Format("drawing item %d of item %d begins at %d, not %d",
                                  {i, d->ItemNo, d->Offs, expectedOffs}));
        } else {
            faults.Add(Format("non-text item %d has more than one drawing item", {d->ItemNo}));
        }
        if (text) {
            // Offsets count from 1, so a piece may end at ItemLength + 1 at most; an empty item
            // with Offs 1 and Length 0 passes.
            if (d->Length < 0 || d->Offs + d->Length > Data.ItemLength(d->ItemNo) + 1)
                faults.Add(Format("drawing item %d runs past its item's text", {i}));
            expectedOffs = d->Offs + d->Length;
        } else if (d->Offs != 0 || d->Length != 0) {
            faults.Add(Format("drawing item %d of a non-text item has characters", {i}));
        }
        if (d->Width < 0 || d->Height < 0) faults.Add(Format("drawing item %d has a negative size", {i}));
    }
    // A full list may have ended the loop early, and an unfinished walk would look like missing
    // items here.
    if (!faults.Full()) {
        int last = lines.GetItem(count - 1) ? lines.GetItem(count - 1)->ItemNo : -1;
        if (last != Data.ItemCount() - 1 && Data.LastFormattedItem == Data.ItemCount() - 1)
            faults.Add(Format("items after %d have no drawing items", {last}));
        // No later item follows to trigger the end test in the loop, so the last item gets it
        // here.
        if (last >= 0 && last < Data.ItemCount() && Data.GetItemStyle(last) >= 0 &&
            !skipped(last, expectedOffs, Data.ItemLength(last) + 1))
            faults.Add(Format("item %d ends at character %d of %d",
                              {last, expectedOffs - 1, Data.ItemLength(last)}));
    }
    int prevDrawItem = -1;
    for (const auto& jump : Data.Jumps) {
        // Equal numbers pass, so several areas may name the same drawing item.
        if (jump->DrawItemNo < prevDrawItem || jump->DrawItemNo >= count) {
            faults.Add(Format("hyperlink area %d is out of order", {jump->JumpNo}));
            break;
        }
        prevDrawItem = jump->DrawItemNo;
    }
    return faults.Text();
}

void RVCheckLayoutAfterOperation(const TCustomRVFormattedData& Data) {
    if (!RVChecksInvariants()) return;
    RVCheckAfterOperation(Data);
    AnsiString faults = CheckFormattedInvariants(Data);
    if (!faults.empty()) throw EZoroZudoError("Layout invariants broken: " + faults);
}
