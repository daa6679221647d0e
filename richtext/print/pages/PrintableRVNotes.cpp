// Footnotes and endnotes of a printout: the footnote copies made and
// measured before pagination, placed at the bottom of their pages and kept
// below the text, and the endnotes laid out after the text.
#include <algorithm>

#include "richtext/print/pages/PrintableRV.h"

// Makes, places and paginates the notes of a printout. PrepareFootnotes runs before pagination and
// fills Footnotes with a formatted copy of each footnote, sorted so that Find can search by
// halves. PositionFootnotes stacks a page's copies up from the bottom margin, and
// MoveFootnotesBelowText lowers them where the text reaches too far. FormatEndnotes comes last,
// since it starts at TextEndY and stops above the last page's footnotes.
TRVFootnotePtblRVData* TRVFootnoteList::Find(const TRVFootnoteItemInfo* Footnote) const {
    auto it =
        std::lower_bound(Items.begin(), Items.end(), Footnote,
                         [](const std::unique_ptr<TRVFootnotePtblRVData>& A, const TRVFootnoteItemInfo* B) {
                             return std::less<const void*>()(A->Footnote, B);
                         });
    return it != Items.end() && (*it)->Footnote == Footnote ? it->get() : nullptr;
}

TRVFootnotePtblRVData* TCustomPrintableRV::GetFootnoteRVData(const TRVFootnoteItemInfo* Footnote) const {
    return Footnotes ? Footnotes->Find(Footnote) : nullptr;
}

void TCustomPrintableRV::PrepareFootnotes() {
    TCustomMainPtblRVData& main = RVData();
    TCanvas& canvas = *main.PrinterCanvas;
    // Measured before the early return below, because the endnotes use this height even in a
    // document without footnotes.
    NoteSeparatorHeight = canvas.TextHeight(AnsiString("-"));
    NoteLineWidth = std::max(ScaleYToDevice(1, main.Resolution), 1);
    TCustomRVData* source = SourceData();
    TRVFootnoteItemInfo* note = source ? FindFirstFootnoteInData(source) : nullptr;
    if (!note) return;
    Footnotes = std::make_unique<TRVFootnoteList>();
    for (; note; note = FindNextFootnote(source, note)) {
        auto f = std::make_unique<TRVFootnotePtblRVData>(this, &main, note->Document.get());
        f->Footnote = note;
        f->NoBackground = true;
        f->Transparent = true;
        f->Color = clNone;
        f->Left = main.LeftMarginPx;
        // The width must be set before formatting, as the note's lines are broken to it; Left and
        // Top are provisional until PositionFootnotes.
        f->Width = main.GetPageWidth() - main.LeftMarginPx - main.RightMarginPx;
        f->Top = 0;
        f->Height = 1;
        f->FormatOnOwnCanvas(true);
        Footnotes->Items.push_back(std::move(f));
    }
    // Sorted by address, not by document order, to match Find. std::less gives a total order even
    // for unrelated pointers, which a plain < does not promise.
    std::sort(Footnotes->Items.begin(), Footnotes->Items.end(), [](const auto& A, const auto& B) {
        return std::less<const void*>()(A->Footnote, B->Footnote);
    });
}

void TCustomPrintableRV::PositionFootnotes(int PageNo, TRVFootnoteRefList& List) {
    TCustomMainPtblRVData& main = RVData();
    List.SortByNumbers();
    int b = main.GetPageHeight() - main.BottomMarginPx;
    // Goes from the last note up. With a page height of 1000, a bottom margin of 100 and notes 50
    // and 30 high, the second gets Top 870 and the first 820.
    for (int i = List.Count() - 1; i >= 0; --i) {
        TRVFootnotePtblRVData& f = *List[i];
        b -= f.DocumentHeight;
        f.Top = b;
        f.Left = main.GetPageLeft(PageNo) + ScaleXToDevice(LeftMargin, main.Resolution);
        f.NumberOnPage = i + 1;
    }
    // Numbers restarting on every page were measured as a wide number:
    // each reference takes the width of its page's number.
    TCanvas* canvas = main.PrinterCanvas;
    if (!canvas || !Style || !Style->FootnotePageReset) return;
    for (TRVFootnotePtblRVData* f : List.Items) {
        if (f->RefData && f->RefDrawItemNo >= 0 && f->RefDrawItemNo < f->RefData->DrawItems.Count()) {
            TRVDrawLineInfo* ref = f->RefData->DrawItems[f->RefDrawItemNo];
            // The width is changed only if the remembered drawing item still shows this very
            // footnote.
            if (ref->ItemNo < f->RefData->ItemCount() && &f->RefData->LiveItem(ref->ItemNo) == f->Footnote)
                f->RefData->ChangeDrawItemWidth(f->RefDrawItemNo,
                                                f->Footnote->GetPrintedTextWidth(*canvas, ref, f->RefData));
        }
        // The label repeated inside the note's own text needs the same correction as the reference
        // in the main text.
        for (int i = 0; i < f->DrawItems.Count(); ++i)
            if (auto* label = dynamic_cast<TRVNoteReferenceItemInfo*>(&f->LiveItem(f->DrawItems[i]->ItemNo)))
                f->ChangeDrawItemWidth(i, label->GetPrintedTextWidth(*canvas, f->DrawItems[i], f));
    }
}

void TCustomPrintableRV::MoveFootnotesBelowText() {
    TCustomMainPtblRVData& main = RVData();
    for (int p = 1; p <= main.PageCount(); ++p) {
        TRVPageInfo& page = main.Pages->Page(p);
        if (!page.FootnoteList || page.FootnoteList->Count() == 0) continue;
        int limit = main.TopMarginPx + main.SourceTopMarginPx + page.ContentHeight + NoteSeparatorHeight;
        // The list is sorted by number and stacked upwards, so its first note is the topmost.
        int top = (*page.FootnoteList)[0]->Top;
        if (top < limit)
            for (TRVFootnotePtblRVData* f : page.FootnoteList->Items)
                f->Top += limit - top;
    }
}

// Answers how many pages the endnotes add after the last text page. Heights here are counted from
// the top of the content, below both top margins.
int TCustomPrintableRV::FormatEndnotes() {
    TCustomMainPtblRVData& main = RVData();
    int mainPages = main.PageCount();
    if (mainPages == 0) return 0;
    int margins = main.SourceTopMarginPx + main.SourceBottomMarginPx;
    int full = main.GetPageHeight() - (margins + main.TopMarginPx + main.BottomMarginPx);
    const TRVFootnoteRefList* lastNotes = main.Pages->Page(mainPages).FootnoteList.get();
    bool lastHasNotes = lastNotes && lastNotes->Count() > 0;
    // Footnotes on the last page shorten the room. With their top at 820, a separator of 20, a top
    // margin of 100 and source margins of 20 together, 680 remains.
    int room = lastHasNotes ? (*lastNotes)[0]->Top - NoteSeparatorHeight - main.TopMarginPx - margins : full;
    TCustomRVData* source = SourceData();
    TRVEndnoteItemInfo* note = SkipEndnotes || !source ? nullptr : FindFirstEndnoteInData(source);
    if (!note) {
        // Footnotes at the bottom make the last page count as filled to its end.
        if (lastHasNotes) TextEndY = full;
        return 0;
    }
    if (Style && Style->TextStyles().Count() > 0)
        Style->ApplyStyle(*main.PrinterCanvas, 0, BiDiMode, false, nullptr, false);
    int y = NoteSeparatorHeight + TextEndY;
    Endnotes = std::make_unique<TRVEndnoteList>();
    bool pending = true;
    TRVEndnotePage pendingPage{0, 1};
    for (; note; note = FindNextEndnote(source, note)) {
        auto r = std::make_unique<TRVEndnotePtblRVData>(this, note);
        r->FormatOnOwnCanvas(true);
        int index = int(Endnotes->Items.size());
        int h = room - y;
        bool listExists = false;
        if (!r->StartFitsInHeight(h, false, main.Resolution, listExists, false)) {
            room = full;
            y = NoteSeparatorHeight;
            r->StartsOnNewPage = true;
            // Keeps entry 0 standing for the last text page when the first endnote does not fit
            // there; without it the page count and DrawPage's index would be off by one.
            if (pending) Endnotes->Pages.push_back({-1, -1});
            pending = true;
            pendingPage = {index, 1};
        }
        if (pending) {
            Endnotes->Pages.push_back(pendingPage);
            pending = false;
        }
        r->FirstPageStartY = y;
        r->NextPagesStartY = NoteSeparatorHeight;
        TRVPaginationState state;
        for (int k = 1; state.NextDrawItem < r->DrawItems.Count() || k == 1; ++k) {
            if (r->DrawItems.Count() == 0) break;
            // From its second page on a note has the full height, and each such page gets its own
            // entry.
            if (k > 1) {
                room = full;
                Endnotes->Pages.push_back({index, k});
            }
            TRVFootnoteRefList* none = nullptr;
            int height = room;
            int before = state.NextDrawItem, pages = r->PageCount();
            r->FormatNextPage(state, height, none, false);
            delete none;
            // Stops when a pass consumed no drawing item and made no page; otherwise the loop
            // would not end.
            if (state.NextDrawItem == before && r->PageCount() == pages) break;
        }
        // The next endnote goes on where this one ended; an empty one leaves the position as it
        // was.
        y = r->DrawItems.Count() ? r->EndY : y;
        Endnotes->Items.push_back(std::move(r));
    }
    TextEndY = y;
    // Entries {0,1}, {1,1} and {1,2} answer 2, as the first lies on the last text page.
    return int(Endnotes->Pages.size()) - 1;
}
