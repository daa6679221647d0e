// The document's invariant checker, and its call after structural
// operations in checking builds.
#include "richtext/engine/document/CRVDataCheck.h"

#include <utility>
#include <variant>

#include "platform/rtl/FaultList.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/style/RVStyleTemplates.h"

namespace {

// Enough to see a fault and what it dragged along.
constexpr int MaxDocumentFaults = 5;

// Tags of a string-tag document are texts; of the others integers. The
// empty text and 0 both mean no tag and fit either kind.
bool TagFits(const TRVTag& Tag, bool Strings) {
    // An integer tag fits a string-tag document only when it is 0; a text tag fits an integer-tag
    // document only when it is empty.
    if (const auto* number = std::get_if<int32_t>(&Tag)) return !Strings ? true : *number == 0;
    return Strings || std::get<AnsiString>(Tag).empty();
}

// Reports items that break the paragraph, marker, tag or style rules. Any choice other than
// StyleSheet leaves style null, and the checks against the style collections are then skipped.
void CheckItems(const TCustomRVData& Data, TFaultList& Faults, TRVStyleNumbersCheck Styles) {
    TRVStyle* style = Styles == TRVStyleNumbersCheck::StyleSheet ? Data.GetRVStyle() : nullptr;
    bool stringTags = Data.TagsArePChars();
    // The style of the current paragraph, set anew at each item that starts one. An item before
    // any such start is compared with 0.
    int paraNo = 0;
    for (int i = 0; i < Data.ItemCount() && !Faults.Full(); ++i) {
        const TCustomRVItemInfo* item = Data.GetItem(i);
        if (!item) {
            Faults.Add(Format("item %d is nil", {i}));
            continue;
        }
        // Either option means the item stays in the paragraph begun before it: the first on the
        // same line, the second on a new one.
        bool inLine = item->ItemOptions & (ioContinuesParagraph | ioLineBreakBefore);
        bool fullLine = item->GetBoolValue(iqFullLine);
        if (inLine && fullLine) Faults.Add(Format("full-line item %d continues a paragraph or line", {i}));
        if (inLine && i == 0) Faults.Add("the first item continues a paragraph or line");
        if (inLine && i > 0 && Data.GetItem(i - 1) && Data.GetItem(i - 1)->GetBoolValue(iqFullLine))
            Faults.Add(Format("item %d continues the full-line item before it", {i}));
        if ((item->ItemOptions & ioPageBreakBefore) && (inLine || !Data.AllowsPageBreaks()))
            Faults.Add(Format("item %d has a page break off a paragraph start", {i}));
        // If only item 0 starts a paragraph and items 0 to 2 have paragraph styles 4, 4 and 1,
        // item 2 is reported: style 1 in a paragraph of style 4.
        if (item->StartsParagraph())
            paraNo = item->ParaNo;
        else if (item->ParaNo != paraNo)
            Faults.Add(Format("item %d has paragraph style %d in a paragraph of style %d",
                              {i, item->ParaNo, paraNo}));
        // Unicode text takes two bytes a unit, so an odd size means a unit was cut.
        if (item->StyleNo >= 0 && item->IsUnicode() && Data.GetItemText(i).size() % 2)
            Faults.Add(Format("Unicode item %d has an odd number of bytes", {i}));
        if (item->StyleNo == rvsListMarker) {
            if (inLine) Faults.Add(Format("list marker %d is inside a paragraph", {i}));
            // The last item may be a marker whose paragraph is being built.
            const TCustomRVItemInfo* next = i + 1 < Data.ItemCount() ? Data.GetItem(i + 1) : nullptr;
            // AppendItem keeps this rule by adding an empty text item after a marker that would
            // otherwise be left alone.
            if (next && !next->GetContinuesParagraph())
                Faults.Add(Format("the paragraph of list marker %d holds only the marker", {i}));
        }
        if (!TagFits(item->Tag, stringTags)) Faults.Add(Format("item %d has a tag of the other kind", {i}));
        if (!style) continue;
        int textStyles = style->TextStyles().Count();
        if (item->ParaNo < 0 || item->ParaNo >= style->ParaStyles().Count())
            Faults.Add(Format("item %d has paragraph style %d out of range", {i, item->ParaNo}));
        // rvsDefStyle is no index; it stands for the paragraph's default style and so escapes the
        // range test.
        if (item->StyleNo >= 0 && item->StyleNo != rvsDefStyle && item->StyleNo >= textStyles)
            Faults.Add(Format("item %d has text style %d out of range", {i, item->StyleNo}));
        int associated = item->GetAssociatedTextStyleNo();
        if (associated != -1 && associated != rvsDefStyle && (associated < 0 || associated >= textStyles))
            Faults.Add(Format("item %d refers to text style %d out of range", {i, associated}));
        if (item->StyleNo >= 0 && !item->IsUnicode()) {
            // A default style is resolved first. A result out of range is passed over here, since
            // GetItem needs a valid index.
            int actual = Data.GetActualStyle(*item);
            if (actual >= 0 && actual < textStyles && style->TextStyles().GetItem(actual)->Unicode)
                Faults.Add(Format("item %d holds 8-bit text in Unicode text style %d", {i, actual}));
        }
        if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(item);
            marker && (marker->ListNo < -1 || marker->ListNo >= style->ListStyles().Count()))
            Faults.Add(Format("list marker %d has list style %d out of range", {i, marker->ListNo}));
    }
}

// Counts the items that own a checkpoint first, then follows the chain and compares the two.
// Positions are asked from GetItemNo, because the cached ItemNo may be stale.
void CheckCheckpoints(const TCustomRVData& Data, TFaultList& Faults) {
    bool stringTags = Data.TagsArePChars();
    int withCheckpoint = 0;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (const TCustomRVItemInfo* item = Data.GetItem(i); item && item->Checkpoint) ++withCheckpoint;
    int linked = 0;
    int lastItemNo = -1;
    const TRVCPInfo* prev = nullptr;
    for (const TRVCPInfo* cp = Data.CheckpointHead; cp && !Faults.Full(); prev = cp, cp = cp->Next) {
        // A chain linked into a ring would never end; with three checkpoints on items, the fourth
        // step stops the walk.
        if (++linked > withCheckpoint) {
            Faults.Add("the checkpoint chain is longer than the items' checkpoints");
            return;
        }
        if (cp->Prev != prev) Faults.Add(Format("checkpoint %d links back wrongly", {linked - 1}));
        if (!TagFits(cp->Tag, stringTags))
            Faults.Add(Format("checkpoint \"%s\" has a tag of the other kind", {cp->Name}));
        int itemNo = cp->Item ? Data.GetItemNo(cp->Item) : -1;
        // Ownership must agree both ways: the checkpoint names an item of this document, and that
        // item holds this very checkpoint. The number is tested first so that a null Item is not
        // read.
        if (itemNo < 0 || cp->Item->Checkpoint.get() != cp) {
            Faults.Add(Format("checkpoint \"%s\" belongs to no item of the document", {cp->Name}));
            continue;
        }
        // Positions must rise strictly, because FindCheckpointBefore and InsertCheckpointInOrder
        // stop at the first one too far.
        if (itemNo <= lastItemNo) Faults.Add(Format("checkpoint \"%s\" is out of item order", {cp->Name}));
        lastItemNo = itemNo;
    }
    // For an empty chain prev is still null, and so must the tail be.
    if (Data.CheckpointTail != prev) Faults.Add("the checkpoint tail is not the last checkpoint");
    if (linked != withCheckpoint)
        Faults.Add(Format("%d items have checkpoints, %d are linked", {withCheckpoint, linked}));
    int expected = linked + (Data.PendingCheckpoint ? 1 : 0);
    if (Data.CheckpointCount != expected)
        Faults.Add(Format("CheckpointCount is %d, not %d", {Data.CheckpointCount, expected}));
    if (Data.PendingCheckpoint && Data.PendingCheckpoint->Item)
        Faults.Add("the pending checkpoint belongs to an item");
}

// Markers and sequence items of Data and its sub-documents in document order.
void CollectNumbered(const TCustomRVData& Data, std::vector<TRVMarkerItemInfo*>& Markers,
                     std::vector<TRVSeqItemInfo*>& Sequences) {
    // An item goes in before the contents of its sub-documents, and these before the next item.
    // The numbering lists must follow the same order, since they are compared place by place.
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo* item = Data.GetItem(i);
        if (!item) continue;
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) Markers.push_back(marker);
        if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item)) Sequences.push_back(seq);
        std::unique_ptr<TRVStoreSubRVData> position;
        for (TCustomRVData* sub = item->GetSubDocument(position, rvsdFirst); sub;
             sub = item->GetSubDocument(position, rvsdNext))
            CollectNumbered(*sub, Markers, Sequences);
    }
}

// Markers whose list styles exist, so that counting them raises nothing.
bool CountableMarkers(const TCustomRVData& Data, const std::vector<TRVMarkerItemInfo*>& Markers) {
    // Negative list numbers pass, as they index nothing; without a style sheet any other number
    // fails.
    TRVStyle* style = Data.GetRVStyle();
    for (const TRVMarkerItemInfo* m : Markers)
        if (m->ListNo >= 0 && (!style || m->ListNo >= style->ListStyles().Count())) return false;
    return true;
}

// The numbering lists of Data, which keeps them, against a walk of its tree,
// and their counters and texts against a recount (the items' own values are
// put back afterwards).
void CheckNumbering(TCustomRVData& Data, TFaultList& Faults) {
    // A held numbering is made anew when the hold ends.
    if (Data.NumberingHeld()) return;
    // Works in two stages: first the kept list must hold the same items in the same order, then
    // their values are compared. A recount is pointless when the lists already differ, so only the
    // first fault is reported.
    std::vector<TRVMarkerItemInfo*> markers;
    std::vector<TRVSeqItemInfo*> sequences;
    CollectNumbered(Data, markers, sequences);
    // No list at all counts as an empty one, which is right only if the walk found no markers.
    TRVMarkerList* markerList = Data.GetMarkerList(false);
    int listed = markerList ? markerList->Count() : 0;
    bool sameMarkers = listed == int(markers.size());
    for (int i = 0; sameMarkers && i < listed; ++i)
        sameMarkers = markerList->Items(i) == markers[std::size_t(i)];
    if (!sameMarkers) {
        Faults.Add(Format("the marker list holds %d markers, not the %d of the document in order",
                          {listed, int(markers.size())}));
    } else if (markerList && CountableMarkers(Data, markers)) {
        struct TSaved {
            int32_t Counter;
            AnsiString Text;
        };
        // The recount writes into the markers themselves, so the stored values are kept aside,
        // both to compare and to restore.
        std::vector<TSaved> saved;
        for (TRVMarkerItemInfo* m : markers)
            saved.push_back({m->Counter, m->DisplayString});
        TRVMarkerList recount;
        // Numbering may carry on from an earlier list; without this link the recount could start
        // afresh and report false differences.
        recount.PrevMarkerList = markerList->PrevMarkerList;
        for (TRVMarkerItemInfo* m : markers)
            recount.Append(m);
        recount.RecalcAllCounters(Data.GetRVStyle());
        for (std::size_t i = 0; i < markers.size(); ++i) {
            // A marker that stores 4 where the recount gives 3 is reported as counting 4, not 3. A
            // difference in the text alone is reported too, with equal numbers.
            if (markers[i]->Counter != saved[i].Counter || markers[i]->DisplayString != saved[i].Text)
                Faults.Add(Format("list marker %d of the list counts %d, not %d",
                                  {int(i), saved[i].Counter, markers[i]->Counter}));
            // Put back even when wrong: the checker reports faults but does not mend them.
            markers[i]->Counter = saved[i].Counter;
            markers[i]->DisplayString = saved[i].Text;
        }
        // The recount moved the markers' places in their list; put them back.
        for (int i = 0; i < markerList->Count(); ++i)
            markerList->Items(i)->GetIndexInList(markerList);
    }
    // Sequence items go through the same steps. Their recount takes no style sheet, so there is no
    // test like CountableMarkers.
    TRVSeqList* seqList = Data.GetSeqList(false);
    listed = seqList ? seqList->Count() : 0;
    bool sameSequences = listed == int(sequences.size());
    for (int i = 0; sameSequences && i < listed; ++i)
        sameSequences = seqList->Items(i) == sequences[std::size_t(i)];
    if (!sameSequences) {
        Faults.Add(Format("the sequence list holds %d items, not the %d of the document in order",
                          {listed, int(sequences.size())}));
    } else if (seqList) {
        std::vector<std::pair<int32_t, AnsiString>> saved;
        for (TRVSeqItemInfo* q : sequences)
            saved.emplace_back(q->Counter, q->Text);
        TRVSeqList recount;
        for (TRVSeqItemInfo* q : sequences)
            recount.Append(q);
        recount.RecalcAllCounters();
        for (std::size_t i = 0; i < sequences.size(); ++i) {
            if (sequences[i]->Counter != saved[i].first || sequences[i]->Text != saved[i].second)
                Faults.Add(Format("sequence item %d counts %d, not %d",
                                  {int(i), saved[i].first, sequences[i]->Counter}));
            sequences[i]->Counter = saved[i].first;
            sequences[i]->Text = saved[i].second;
        }
        // As with the markers, the places in the real list are set again once the temporary list
        // has been used.
        for (int i = 0; i < seqList->Count(); ++i)
            seqList->Items(i)->GetIndexInList(seqList);
    }
}

// Enumerations of the styles index tables when drawn and written, and
// style numbers index the collections.
void CheckStyles(const TRVStyle& Style, TFaultList& Faults) {
    auto& texts = const_cast<TRVStyle&>(Style).TextStyles();
    auto& paras = const_cast<TRVStyle&>(Style).ParaStyles();
    auto& lists = const_cast<TRVStyle&>(Style).ListStyles();
    // Accepts 0 to High inclusive, so High must be the last value the enumeration allows.
    auto ranged = [&](const char* Kind, int No, const char* Name, int Value, int High) {
        if (Value < 0 || Value > High) Faults.Add(Format("%s style %d has %s %d", {Kind, No, Name, Value}));
    };
    // Here -1 means no reference. With four styles, -1 to 3 pass and 4 is reported.
    auto refers = [&](const char* Kind, int No, const char* Name, int Value, int Count) {
        if (Value < -1 || Value >= Count)
            Faults.Add(Format("%s style %d has %s %d out of range", {Kind, No, Name, Value}));
    };
    for (int i = 0; i < texts.Count() && !Faults.Full(); ++i) {
        const TFontInfo& t = *texts.GetItem(i);
        ranged("text", i, "BiDiMode", t.BiDiMode, rvbdRightToLeft);
        ranged("text", i, "SubSuperScriptType", t.SubSuperScriptType, rvsssSuperScript);
        ranged("text", i, "UnderlineType", t.UnderlineType, rvutThickDashDotDotted);
        refers("text", i, "NextStyleNo", t.NextStyleNo, texts.Count());
        refers("text", i, "BaseStyleNo", t.BaseStyleNo, texts.Count());
    }
    for (int i = 0; i < paras.Count() && !Faults.Full(); ++i) {
        TParaInfo& p = *paras.GetItem(i);
        ranged("paragraph", i, "Alignment", p.Alignment, rvaJustify);
        ranged("paragraph", i, "LineSpacingType", p.LineSpacingType, rvlsSpaceBetween);
        ranged("paragraph", i, "BiDiMode", p.BiDiMode, rvbdRightToLeft);
        ranged("paragraph", i, "border Style", p.Border().Style, rvbThickOutside);
        for (int k = 0; k < p.Tabs().Count(); ++k)
            ranged("paragraph", i, "tab Align", p.Tabs().GetItem(k)->Align, rvtaCenter);
        refers("paragraph", i, "NextParaNo", p.NextParaNo, paras.Count());
        // This one indexes the text styles, not the paragraph styles: NewItemTextStyle uses it for
        // items without a style of their own.
        refers("paragraph", i, "DefStyleNo", p.DefStyleNo, texts.Count());
        refers("paragraph", i, "BaseStyleNo", p.BaseStyleNo, paras.Count());
    }
    for (int i = 0; i < lists.Count() && !Faults.Full(); ++i) {
        TRVListInfo& l = *lists.GetItem(i);
        for (int k = 0; k < l.Levels().Count(); ++k) {
            ranged("list", i, "ListType", l.Levels().GetItem(k)->ListType, rvlstUnicodeBullet);
            ranged("list", i, "MarkerAlignment", l.Levels().GetItem(k)->MarkerAlignment, rvmaCenter);
            ranged("list", i, "MarkerFollow", l.Levels().GetItem(k)->MarkerFollow, rvmfNothing);
        }
        refers("list", i, "BaseStyleNo", l.BaseStyleNo, lists.Count());
    }
    // Applying a template walks its parents: a loop would never end.
    auto& templates = const_cast<TRVStyle&>(Style).StyleTemplates();
    for (int i = 0; i < templates.Count() && !Faults.Full(); ++i) {
        TRVStyleTemplate& t = *templates.GetItem(i);
        ranged("template", i, "text UnderlineType", t.TextStyle().UnderlineType, rvutThickDashDotDotted);
        ranged("template", i, "Alignment", t.ParaStyle().Alignment, rvaJustify);
        if (TRVStyleTemplate* parent = t.Parent()) {
            // The parent is kept both as a pointer and as an id; the two must name the same
            // template.
            if (parent->Id() != t.ParentId())
                Faults.Add(Format("template %d is linked to a parent of another id", {i}));
            // Without a loop a template has fewer ancestors than there are templates. Of three
            // templates one can have two at most, so reaching a fourth step proves a loop, and the
            // limit also ends the walk.
            int steps = 0;
            for (const TRVStyleTemplate* up = parent; up && steps <= templates.Count(); up = up->Parent())
                ++steps;
            if (steps > templates.Count()) Faults.Add(Format("template %d has parents in a loop", {i}));
        }
    }
}

// Declared ahead because a note's body is checked as a tree and may itself hold notes.
void CheckTree(const TCustomRVData& Data, TFaultList& Faults, TRVStyleNumbersCheck Styles);

// Note bodies belong to their note and to the note's document; they keep
// numbering lists of their own.
void CheckNote(const TCustomRVData& Data, int ItemNo, const TCustomRVNoteItemInfo& Note, TFaultList& Faults,
               TRVStyleNumbersCheck Styles) {
    if (!Note.Document) {
        Faults.Add(Format("note %d has no body", {ItemNo}));
        return;
    }
    if (Note.Document->OwnerItem != &Note)
        Faults.Add(Format("the body of note %d belongs to another item", {ItemNo}));
    // A copy that shares items shows the notes of another document, whose bodies rightly refer to
    // that one.
    if (!Data.SharesItems() && Note.Document->MainRVData != Data.GetOuterRootData())
        Faults.Add(Format("the body of note %d refers to another document", {ItemNo}));
    // Faults found inside are labelled with the note; the earlier label comes back with Leave, so
    // each Enter needs its Leave.
    AnsiString saved = Faults.Enter(Format("body of note %d", {ItemNo}));
    CheckTree(*Note.Document, Faults, Styles);
    Faults.Leave(saved);
}

void CheckTree(const TCustomRVData& Data, TFaultList& Faults, TRVStyleNumbersCheck Styles) {
    // Checks this document's items, then its checkpoints and numbering, then goes down into note
    // bodies and sub-documents. The descent ends once the fault list is full.
    CheckItems(Data, Faults, Styles);
    // A copy that shows another document's items (a printout) keeps no
    // lists of its own for them, and their sub-documents and note bodies
    // belong to that document.
    bool own = !Data.SharesItems();
    if (own) CheckCheckpoints(Data, Faults);
    auto& data = const_cast<TCustomRVData&>(Data);
    // Sub-documents number in their root's lists, so checking those lists from the root covers
    // them all in one go.
    if (own && data.GetNumberingRoot() == &data) CheckNumbering(data, Faults);
    for (int i = 0; i < Data.ItemCount() && !Faults.Full(); ++i) {
        TCustomRVItemInfo* item = Data.GetItem(i);
        if (!item) continue;
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item))
            CheckNote(Data, i, *note, Faults, Styles);
        std::unique_ptr<TRVStoreSubRVData> position;
        int index = 0;
        for (TCustomRVData* sub = item->GetSubDocument(position, rvsdFirst); sub && !Faults.Full();
             sub = item->GetSubDocument(position, rvsdNext), ++index) {
            AnsiString saved = Faults.Enter(Format("sub-document %d of item %d", {index, i}));
            // A cell edited in place answers with its editor's document.
            if (own && sub->GetSourceRVData()->GetParentData() != &Data)
                Faults.Add("its parent is another document");
            CheckTree(*sub, Faults, Styles);
            Faults.Leave(saved);
        }
    }
}

} // namespace

// Returns the faults as text, empty when there are none. The style sheet is checked only from the
// outermost document, so checking a sub-document does not go over it again.
AnsiString CheckRVDataInvariants(const TCustomRVData& Data, TRVStyleNumbersCheck Styles) {
    TFaultList faults(MaxDocumentFaults);
    if (const TRVStyle* style = Data.GetRVStyle(); style && Data.GetOuterRootData() == &Data)
        CheckStyles(*style, faults);
    CheckTree(Data, faults, Styles);
    return faults.Text();
}

bool RVChecksInvariants() {
    return CheckingBuild;
}

namespace {

// Whether Data hangs in its root's tree. A sub-document built apart (an
// imported table before it is added) already numbers in the root's lists,
// which its items join only when it is added; the check runs then.
bool IsAttached(const TCustomRVData& Data) {
    // Climbs from Data to the root and looks for each document among the sub-documents of its
    // parent's items. A root has no parent, so the loop does not run and it counts as attached.
    const TCustomRVData* child = &Data;
    for (const TCustomRVData* parent = child->GetParentData(); parent;
         child = parent, parent = parent->GetParentData()) {
        bool found = false;
        for (int i = 0; !found && i < parent->ItemCount(); ++i) {
            TCustomRVItemInfo* item = parent->GetItem(i);
            if (!item) continue;
            std::unique_ptr<TRVStoreSubRVData> position;
            for (TCustomRVData* sub = item->GetSubDocument(position, rvsdFirst); sub && !found;
                 sub = item->GetSubDocument(position, rvsdNext))
                found = sub == child;
        }
        // One break at any height is enough: a nested sub-document may hang in its parent while
        // that parent is not yet in the root.
        if (!found) return false;
    }
    return true;
}

} // namespace

// The cheap build test comes first, since the search and the check walk whole documents.
void RVCheckAfterOperation(const TCustomRVData& Data) {
    if (!RVChecksInvariants() || !IsAttached(Data)) return;
    // Starts at the outermost document whatever part was changed, because a change in a
    // sub-document can upset numbering lists kept higher up.
    AnsiString faults = CheckRVDataInvariants(*Data.GetOuterRootData());
    // The operation is already done by now: AppendItem calls this last, so an item it added stays
    // in the document when this throws.
    if (!faults.empty()) throw EZoroZudoError("Document invariants broken: " + faults);
}
