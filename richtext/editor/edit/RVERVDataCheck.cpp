// The editing data's invariant checker.
#include "richtext/editor/edit/RVERVDataCheck.h"

#include <limits>

#include "platform/rtl/FaultList.h"
#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/layout/CRVFDataCheck.h"

namespace {

// Collects faults in an editor's state into one list and returns them as text. CheckEditInvariants
// runs the engine's document, layout and nesting checks first, then the caret check, then
// CheckList on the undo and the redo list. The helpers append to the same fault list, so a caret
// fault doesn't keep the undo lists from being checked. CheckCaret returns early where a later
// step would use an index or pointer just found bad.
void CheckCaret(const TRVEditRVData& Data, TFaultList& Out) {
    int count = Data.DrawItems.Count();
    if (count == 0) {
        if (Data.CaretDrawItem != -1) Out.Add("a caret in a document without drawing items");
        return;
    }
    if (Data.CaretDrawItem < 0 || Data.CaretDrawItem >= count) {
        Out.Add(Format("caret drawing item %d of %d", {Data.CaretDrawItem, count}));
        return;
    }
    const TRVCharPos* pos = Data.CurrentCharPos();
    if (!pos) {
        Out.Add(Format("caret position %d of %d", {Data.CaretPosIndex, Data.CharPositions.Count()}));
        return;
    }
    // A mismatch here doesn't end the check: the line below is found from CaretDrawItem, already
    // known to be in range.
    if (pos->DrawItem != Data.CaretDrawItem)
        Out.Add(Format("the caret's position is on drawing item %d, not %d",
                       {pos->DrawItem, Data.CaretDrawItem}));
    int first, last;
    Data.GetLineDrawItemRange(Data.CaretDrawItem, first, last);
    for (int i = 0; i < Data.CharPositions.Count(); ++i) {
        const TRVCharPos& p = Data.CharPositions.GetItem(i);
        // Must come before the offset and marker checks, which use p.DrawItem as an index.
        if (p.DrawItem < first || p.DrawItem > last) {
            Out.Add(Format("caret position %d lies off the caret's line", {i}));
            return;
        }
        // Both ends are allowed, as a caret may stand after the last character.
        if (p.DrawItemOffset < Data.DrawItemStartOffset(p.DrawItem) ||
            p.DrawItemOffset > Data.DrawItemEndOffset(p.DrawItem)) {
            Out.Add(
                Format("caret position %d has offset %d outside its drawing item", {i, p.DrawItemOffset}));
            return;
        }
        if (Data.LiveItem(Data.DrawItems[p.DrawItem]->ItemNo).StyleNo == rvsListMarker) {
            Out.Add(Format("caret position %d lies on a list marker", {i}));
            return;
        }
    }
}

// Walks the groups in order and calls itself for steps held inside a record.
void CheckList(const TRVUndoList& List, const char* Name, const TRVEditRVData& Outermost, TFaultList& Out) {
    for (int g = 0; g < List.Count(); ++g) {
        const TRVUndoInfos& group = *List.GetItem(g);
        for (const auto& info : group.Items) {
            auto* own = dynamic_cast<const TRVEditUndoInfo*>(info.get());
            // Records that aren't TRVEditUndoInfo have no list to compare and skip this test.
            if (own && own->List != &List) {
                Out.Add(Format("a record of %s group %d belongs to another list", {Name, g}));
                return;
            }
            if (info->Kind == rvuTyping && group.Count() != 1) {
                Out.Add(Format("%s group %d holds typing beside other records", {Name, g}));
                return;
            }
            // Steps kept apart from the editor that made them outlive it.
            if (const TRVUndoList* held = own ? own->HeldSteps() : nullptr) {
                if (held->RVData != &Outermost) {
                    Out.Add(Format("steps held in %s group %d tell another document than the outermost",
                                   {Name, g}));
                    return;
                }
                // The held list becomes List in this call, so its records must point to it and not
                // to the list around it.
                CheckList(*held, Name, Outermost, Out);
            }
        }
    }
    // A Limit of 0 or less is not enforced; with a Limit of 3, three groups pass and a fourth is
    // reported.
    if (List.Limit > 0 && List.Count() > List.Limit)
        Out.Add(Format("%s holds %d groups over its limit %d", {Name, List.Count(), List.Limit}));
}

} // namespace

AnsiString CheckEditInvariants(const TRVEditRVData& Data) {
    // Each part stops at its first fault, so all are kept.
    TFaultList out(std::numeric_limits<int>::max());
    if (AnsiString document = CheckRVDataInvariants(Data); !document.empty()) out.Add(document);
    if (AnsiString layout = CheckFormattedInvariants(Data); !layout.empty()) out.Add(layout);
    // What the editor makes its readers take back.
    if (AnsiString nesting = RVCheckNestingDepth(Data); !nesting.empty()) out.Add(nesting);
    CheckCaret(Data, out);
    // Resolved once here, so held steps at any depth are compared with the same document.
    const TRVEditRVData& outermost = Data.OutermostEditData();
    CheckList(*Data.UndoList, "the undo list", outermost, out);
    CheckList(*Data.RedoList, "the redo list", outermost, out);
    return out.Text();
}
