// Text search in the editing data: matches inside one item's text, found
// forward or backward from the caret or the document's edge, with letter
// case or without, whole words or any; sub-documents (table cells) are
// searched where their item stands and a match there opens them for editing.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/text/RVUni.h"

namespace {

struct TFoundText {
    // The sub-documents to open, outermost first.
    std::vector<std::pair<TCustomRVItemInfo*, std::unique_ptr<TRVStoreSubRVData>>> Path;
    TCustomRVData* Data = nullptr;
    int ItemNo = -1, Offset = 0, Length = 0;
};

class TTextFinder {
public:
    TTextFinder(const WideString& Text, const TRVTextSearchOptions& Options)
        : FText(Text), FOptions(Options) {}

    // Items of Doc from ItemNo on in the search's direction; the first one
    // only from (or before) item offset Offset, 0 meaning its whole text.
    bool FindInItems(TCustomRVData& Doc, int ItemNo, int Offset, TFoundText& Found) {
        const int step = FOptions.Forward ? 1 : -1;
        for (int i = ItemNo; i >= 0 && i < Doc.ItemCount(); i += step) {
            if (Doc.GetItemStyle(i) >= 0) {
                if (FindInText(Doc, i, i == ItemNo ? Offset : 0, Found)) return true;
            } else if (FindInSubDocuments(*Doc.GetItem(i), nullptr, Found)) {
                return true;
            }
        }
        return false;
    }

    // The sub-documents of Item after (before) Position, all without one.
    bool FindInSubDocuments(TCustomRVItemInfo& Item, std::unique_ptr<TRVStoreSubRVData> Position,
                            TFoundText& Found) {
        const TRVSubDocumentCode next = FOptions.Forward ? rvsdNext : rvsdPrev;
        TCustomRVData* sub = Position
                                 ? Item.GetSubDocument(Position, next)
                                 : Item.GetSubDocument(Position, FOptions.Forward ? rvsdFirst : rvsdLast);
        for (; sub && Position; sub = Item.GetSubDocument(Position, next)) {
            // An edited cell's items live in its editor's document.
            TCustomRVData& doc = *sub->GetRVData();
            if (doc.ItemCount() == 0) continue;
            if (FindInItems(doc, FOptions.Forward ? 0 : doc.ItemCount() - 1, 0, Found)) {
                Found.Path.emplace(Found.Path.begin(), &Item, Position->Duplicate());
                return true;
            }
        }
        return false;
    }

private:
    bool FindInText(TCustomRVData& Doc, int ItemNo, int Offset, TFoundText& Found) {
        const WideString text = RVItemTextToWide(Doc.GetItemText(ItemNo), Doc.GetItemOptions(ItemNo),
                                                 unsigned(Doc.GetStyleCodePage(Doc.GetItemStyle(ItemNo))));
        const int n = int(text.size()), m = int(FText.size());
        if (m == 0 || m > n) return false;
        if (FOptions.Forward) {
            for (int s = Offset > 0 ? Offset - 1 : 0; s + m <= n; ++s)
                if (MatchesAt(Doc, ItemNo, text, s)) return Take(Doc, ItemNo, s, Found);
        } else {
            int end = Offset > 0 ? std::min(Offset - 1, n) : n;
            for (int s = end - m; s >= 0; --s)
                if (MatchesAt(Doc, ItemNo, text, s)) return Take(Doc, ItemNo, s, Found);
        }
        return false;
    }

    bool Take(TCustomRVData& Doc, int ItemNo, int Start, TFoundText& Found) {
        Found.Data = &Doc;
        Found.ItemNo = ItemNo;
        Found.Offset = Start + 1;
        Found.Length = int(FText.size());
        return true;
    }

    bool MatchesAt(const TCustomRVData& Doc, int ItemNo, const WideString& Text, int Start) const {
        for (size_t k = 0; k < FText.size(); ++k) {
            char16_t a = Text[size_t(Start) + k], b = FText[k];
            if (a != b && (FOptions.MatchCase || RVUpperCase(a) != RVUpperCase(b))) return false;
        }
        if (!FOptions.WholeWord) return true;
        const int end = Start + int(FText.size());
        char16_t before = Start > 0 ? Text[size_t(Start - 1)] : Neighbour(Doc, ItemNo, false);
        char16_t after = end < int(Text.size()) ? Text[size_t(end)] : Neighbour(Doc, ItemNo, true);
        return IsBound(Doc, before) && IsBound(Doc, after);
    }

    static bool IsBound(const TCustomRVData& Doc, char16_t Ch) {
        return Ch == 0 || Ch == u' ' || Doc.IsDelimiterChar(Ch);
    }

    // The character of the text item that adjoins ItemNo in its paragraph
    // (0 at a paragraph's edge or next to an item that is no text): a word
    // may run on into an item of another style.
    static char16_t Neighbour(const TCustomRVData& Doc, int ItemNo, bool After) {
        int other = After ? ItemNo + 1 : ItemNo - 1;
        if (other < 0 || other >= Doc.ItemCount() || Doc.IsFromNewLine(After ? other : ItemNo)) return 0;
        if (Doc.GetItemStyle(other) < 0) return 0;
        WideString text = RVItemTextToWide(Doc.GetItemText(other), Doc.GetItemOptions(other),
                                           unsigned(Doc.GetStyleCodePage(Doc.GetItemStyle(other))));
        if (text.empty()) return 0;
        return After ? text.front() : text.back();
    }

    const WideString& FText;
    const TRVTextSearchOptions& FOptions;
};

} // namespace

bool TRVEditRVData::SearchText(const WideString& Text, const TRVTextSearchOptions& Options) {
    int itemNo = 0, offset = 0;
    GetSearchStart(Options.Forward, Options.FromEdge, itemNo, offset);
    if (itemNo < 0 || itemNo >= ItemCount()) return false;
    TTextFinder finder(Text, Options);
    TFoundText found;
    // A non-text item at the start is searched whole (its cells).
    if (!finder.FindInItems(*this, itemNo, GetItemStyle(itemNo) >= 0 ? offset : 0, found)) return false;
    return SelectFound(found.Path, found.Data, found.ItemNo, found.Offset, found.Length, Options.Forward);
}

bool TRVEditRVData::SearchTextAfter(const WideString& Text, const TRVTextSearchOptions& Options, int ItemNo,
                                    std::unique_ptr<TRVStoreSubRVData> Position) {
    if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
    TTextFinder finder(Text, Options);
    TFoundText found;
    const int next = Options.Forward ? ItemNo + 1 : ItemNo - 1;
    if (!finder.FindInSubDocuments(*GetItem(ItemNo), std::move(Position), found) &&
        !finder.FindInItems(*this, next, 0, found))
        return false;
    return SelectFound(found.Path, found.Data, found.ItemNo, found.Offset, found.Length, Options.Forward);
}

bool TRVEditRVData::SelectFound(
    std::vector<std::pair<TCustomRVItemInfo*, std::unique_ptr<TRVStoreSubRVData>>>& Path, TCustomRVData* Data,
    int ItemNo, int Offset, int Length, bool CaretAtEnd) {
    // A match in this document's own items closes the cell open in it.
    if (Path.empty() && Data == this)
        if (TCustomRVData* open = GetActiveSubDocument()) ReleaseActiveSubDocument(open);
    for (auto& [item, position] : Path)
        item->ActivateSubDocument(*position);
    // An opened cell's items went to its editor's document.
    auto* target = dynamic_cast<TRVEditRVData*>(Data->GetRVData());
    // A document that cannot be edited here shows no selection: not found.
    if (!target || target->DrawItems.Count() == 0 || ItemNo >= target->ItemCount()) return false;
    // A match that begins where a wrap cut its item begins on the next line.
    int drawItem = -1, drawOffs = 0;
    target->ItemToLaterDrawItem(ItemNo, Offset, drawItem, drawOffs);
    if (drawItem < 0) return false;
    target->SelectFoundText(drawItem, drawOffs, CaretAtEnd, Length);
    return true;
}

void TRVEditRVData::SelectFoundText(int DrawItemNo, int Offset, bool CaretAtEnd, int Length) {
    CheckLiveSpellingWord();
    DeselectPartialItems(nullptr);
    // A match in a wrapped item may end on a later line: the end goes to
    // the drawing item that holds it, never past its own.
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    int endItem = DrawItemNo, endOffs = Offset + Length;
    if (LiveItem(d.ItemNo).StyleNo >= 0)
        ItemToDrawItem(d.ItemNo, d.Offs + Offset - 1 + Length, endItem, endOffs);
    if (endItem < 0) {
        endItem = DrawItemNo;
        endOffs = DrawItemEndOffset(DrawItemNo);
    }
    SelStartDrawItem = CaretAtEnd ? DrawItemNo : endItem;
    SelStartDrawOffs = CaretAtEnd ? Offset : endOffs;
    SelEndDrawItem = CaretAtEnd ? endItem : DrawItemNo;
    SelEndDrawOffs = CaretAtEnd ? endOffs : Offset;
    InvalidateControl();
    SelectionChanged(true);
    // The selection changed above; only OnSelect is left to tell.
    TZoroZudoRVData::DoSelect();
}
