// Pagination: filling one page at a time with the drawing items that fit,
// keeping lines and paragraphs together where their paragraphs ask,
// splitting items over pages, and the room footnotes take.
#include <algorithm>

#include "richtext/print/pages/PrintableRV.h"
#include "richtext/print/pages/PtblRVData.h"

namespace {

bool HasOption(TRVParaOptions Options, TRVParaOption Option) {
    return (Options & Option) != 0;
}

// The page content's top: the continued top after a split first item.
int ContentTop(const TRVPageInfo& Page) {
    // FirstPart counts from 1, and 0 means that the page begins with a whole item.
    return Page.FirstPart != 0 ? Page.ContinuedTopY : Page.TopY;
}

} // namespace

// ---------------------------------------------------------------- measures

int TCustomMultiPagePtblRVData::SpaceBefore(int DrawItemNo,
                                            const TRVScreenDeviceResolution& Resolution) const {
    // The paragraph's spacing is returned for any drawing item in it, also one in the middle of a
    // line, so callers decide where it applies.
    TRVStyle* style = GetRVStyle();
    int para = GetItemPara(DrawItems[DrawItemNo]->ItemNo);
    return ScaleYToDevice(style->ParaStyles().GetItem(para)->SpaceBefore, Resolution);
}

int TCustomMultiPagePtblRVData::SpaceAfter(int DrawItemNo,
                                           const TRVScreenDeviceResolution& Resolution) const {
    TRVStyle* style = GetRVStyle();
    int para = GetItemPara(DrawItems[DrawItemNo]->ItemNo);
    return ScaleYToDevice(style->ParaStyles().GetItem(para)->SpaceAfter, Resolution);
}

TRVParaOptions TCustomMultiPagePtblRVData::ParaOptions(int DrawItemNo) const {
    return GetRVStyle()->ParaStyles().GetItem(GetItemPara(DrawItems[DrawItemNo]->ItemNo))->Options;
}

// Walks back from the given item to the start of its line and takes the lowest bottom, so the
// caller passes the line's last item. Items at 100 with height 20 and at 95 with height 40 give
// 135, plus the space after. An index of -1, meaning nothing before, gives 0.
int TCustomMultiPagePtblRVData::LineBottom(int DrawItemNo) const {
    if (DrawItemNo < 0) return 0;
    TRVScreenDeviceResolution r = MainData()->Resolution;
    int bottom = 0;
    for (int i = DrawItemNo; i >= 0; --i) {
        const TRVDrawLineInfo& d = *DrawItems[i];
        bottom = std::max(bottom, d.Top + d.Height);
        if (d.FromNewLine) break;
    }
    return bottom + SpaceAfter(DrawItemNo, r);
}

// The counterpart of LineBottom: it walks forward, so the caller passes the item that starts the
// line. A taller item later in the line may begin higher than the first one.
int TCustomMultiPagePtblRVData::LineTop(int DrawItemNo) const {
    TRVScreenDeviceResolution r = MainData()->Resolution;
    int top = DrawItems[DrawItemNo]->Top;
    for (int i = DrawItemNo + 1; i < DrawItems.Count() && !DrawItems[i]->FromNewLine; ++i)
        top = std::min(top, DrawItems[i]->Top);
    return top - SpaceBefore(DrawItemNo, r);
}

void TCustomMultiPagePtblRVData::SetContentHeight(TRVPageInfo& Page, int Bottom) const {
    Page.ContentHeight = Bottom - ContentTop(Page);
}

// ---------------------------------------------------------------- one page

void TCustomMultiPagePtblRVData::FormatNextPage(TRVPaginationState& S, int& Height,
                                                TRVFootnoteRefList*& Footnotes, bool CountFootnotes) {
    // Each call fills the last page of the collection and, when text is left over, adds the page
    // on which the next call goes on. S carries the position between calls. Height shrinks as
    // footnotes are taken in, and a list created in Footnotes is handed on through PageCompleted.
    TRVScreenDeviceResolution r = MainData()->Resolution;
    if (!Pages) Pages = std::make_unique<TRVPageCollection>();
    if (Pages->Count() == 0) {
        TRVPageInfo& first = Pages->Add();
        first.TopY = 0;
        first.FirstDrawItem = 0;
        S.PageTop = 0;
        S.NextDrawItem = 0;
        S.StartOffset = GetFirstPageStart();
        S.Splitting = false;
    }
    int P = Pages->Count();
    // Compared at the end to learn whether a break has already closed this page.
    int pagesBefore = P;
    int count = DrawItems.Count();

    if (S.Splitting) {
        int D = S.NextDrawItem;
        auto& item = static_cast<TRVMultiDrawItemInfo&>(*DrawItems[D]);
        // Between pages S.Bottom is kept without the page height, which may differ for each call.
        // With no start offset, a space before of 10 and a space after of 15 it was left at -25,
        // and a height of 1000 makes it 975, the room for this part.
        S.Bottom += Height;
        int sb = SpaceBefore(D, r), sa = SpaceAfter(D, r);
        bool beganAtD = Pages->Page(P).FirstDrawItem == D;
        // True means that the item goes on after this page. The last part in the list then belongs
        // to the next page and the one before it to this page, hence Count() - 2 below, while
        // FirstPart takes the 1-based number of the last part.
        if (item.SplitAt(S.Bottom, r, beganAtD, Footnotes, Height, CountFootnotes)) {
            TRVPageInfo& next = Pages->Add();
            next.FirstDrawItem = D;
            next.TopY = -sb;
            next.FirstPart = item.PartsList.Count();
            TRVPageInfo& page = Pages->Page(P);
            PageCompleted(P, Footnotes);
            TRVMultiDrawItemPart* q = item.PartsList[item.PartsList.Count() - 2];
            if (beganAtD) {
                page.ContinuedTopY = item.Top + item.Height - q->Height - sb;
                // A page that begins with this item and does not finish it holds nothing but the
                // one part and its paragraph spacing.
                page.ContentHeight = q->Height + sb + sa;
            } else {
                page.ContentHeight = (q->Height + item.Top + sb + sa) - ContentTop(page);
            }
            DoFormatting(P, rvpsProceeding);
            S.StartOffset = GetNextPageStart();
            S.PageTop = 0;
            S.Bottom = S.PageTop - S.StartOffset + next.TopY - sa;
            return;
        }
        if (beganAtD) {
            TRVMultiDrawItemPart* last = item.PartsList.Last();
            // The page's top is chosen so that the items below keep their document positions. With
            // Top 500, height 3000, a last part of 700 and a space before of 10 it is 2790, and an
            // item at 3500 lands 710 down, just under the space and the part.
            S.PageTop = item.Top + item.Height - (last ? last->Height : item.Height) - sb;
            Pages->Page(P).ContinuedTopY = S.PageTop;
        }
        // The item is finished, and the loop below fills the rest of this page with the items
        // after it.
        S.NextDrawItem = D + 1;
        S.Splitting = false;
    }

    while (S.NextDrawItem < count) {
        int D = S.NextDrawItem;
        TRVDrawLineInfo& d = *DrawItems[D];
        int sb = SpaceBefore(D, r), sa = SpaceAfter(D, r);
        bool beginsAtD = Pages->Page(P).FirstDrawItem == D;
        // A page that already begins with this item has met its page break. Without that test the
        // same break would be taken again on each new page.
        bool forced =
            D > 0 && d.ItemNo != DrawItems[D - 1]->ItemNo && PageBreakBefore(d.ItemNo) && !beginsAtD;
        auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(&d);
        if (multi && multi->InitSplit(r)) {
            TRVPageInfo& page = Pages->Page(P);
            if (beginsAtD) {
                page.FirstPart = 1;
                page.TopY = -sb;
            }
            // The room left for a first part: with page top 2000, height 1000, no start offset,
            // the item at 2800 and a space after of 15, it is 185.
            S.Bottom = S.PageTop + Height - S.StartOffset - d.Top - sa;
            // An item at the top of the page is split even if its beginning does not fit, as
            // another page would offer no better place.
            if (!forced && (beginsAtD ||
                            multi->CanSplitFirst(S.Bottom, r, false, Footnotes != nullptr, CountFootnotes))) {
                S.Splitting = true;
                // The height is taken off again because the splitting branch, entered by the call
                // below, adds it at its start.
                S.Bottom -= Height;
                FormatNextPage(S, Height, Footnotes, CountFootnotes);
                return;
            }
            // True means that earlier lines had to move along with the item; the break is then
            // made in BreakPage, and the item is met again on a later page.
            if (!forced && BreakPage(S, Height, Footnotes, CountFootnotes, true, false, r)) return;
            TRVPageInfo& next = Pages->Add();
            next.FirstDrawItem = D;
            next.TopY = -sb;
            // The item starts the new page as part 1, and S.Splitting below makes the next call
            // begin in the splitting branch.
            next.FirstPart = 1;
            TRVPageInfo& cur = Pages->Page(P);
            SetContentHeight(cur, LineBottom(D - 1));
            DoFormatting(P, rvpsProceeding);
            S.PageTop = 0;
            S.StartOffset = GetNextPageStart();
            S.Bottom = S.PageTop - S.StartOffset + next.TopY - sa;
            S.Splitting = true;
            PageCompleted(P, Footnotes);
            return;
        }
        S.Bottom = d.Top + d.Height + sa;
        // An item that ends exactly at the limit still fits. A forced break goes the same way,
        // however much room is left.
        if (S.PageTop + Height - S.StartOffset < S.Bottom || forced) {
            // The item's own footnotes have not been collected yet, which BeforeNotes tells
            // BreakPage, so it does not look for them in the list.
            BreakPage(S, Height, Footnotes, CountFootnotes, false, true, r);
            break;
        }
        // Footnote text itself is not searched for further notes.
        if (!IsNoteData()) {
            auto* note = dynamic_cast<TRVFootnoteItemInfo*>(GetItem(d.ItemNo));
            TRVFootnotePtblRVData* f = note ? GetFootnoteRVData(note) : nullptr;
            // A note already in the list, for example one whose item has several drawing items,
            // must not take its height a second time.
            if (f && (!Footnotes || Footnotes->IndexOfFootnote(note) < 0)) {
                if (auto* ref = dynamic_cast<TRVFootnoteDrawItem*>(&d)) ref->FootnoteRVData = f;
                f->RefData = this;
                f->RefDrawItemNo = D;
                if (CountFootnotes) Height -= f->DocumentHeight;
                if (!Footnotes) {
                    Footnotes = new TRVFootnoteRefList;
                    // The separator's room is taken once for the page, together with the first
                    // note.
                    if (CountFootnotes) Height -= GetNoteSeparatorHeight();
                }
                Footnotes->Add(f);
            }
            if (multi) multi->CollectFootnotes(Footnotes, Height, CountFootnotes);
            // The notes have just reduced Height, so an item that fitted before may no longer do
            // so. It then moves on together with its notes, which is why BeforeNotes is false
            // here.
            if (S.PageTop + Height - S.StartOffset < S.Bottom) {
                BreakPage(S, Height, Footnotes, CountFootnotes, false, false, r);
                break;
            }
        }
        S.NextDrawItem = D + 1;
    }

    // Where a page was added, the code that added it has already completed this one. This covers
    // the last page, after which nothing follows.
    if (Pages->Count() == pagesBefore) PageCompleted(P, Footnotes);
    TRVPageInfo& page = Pages->Page(P);
    SetContentHeight(page, LineBottom(S.NextDrawItem - 1));
    SetEndY(page.ContentHeight);
    AdjustEndY(P);
    DoFormatting(P, rvpsProceeding);
}

// Decides where the next page begins when drawing item NextDrawItem does
// not fit; true when the break moved back from it.
bool TCustomMultiPagePtblRVData::BreakPage(TRVPaginationState& S, int& Height, TRVFootnoteRefList*& Footnotes,
                                           bool CountFootnotes, bool MultiPage, bool BeforeNotes,
                                           const TRVScreenDeviceResolution&) {
    int P = Pages->Count();
    int pageFirst = Pages->Page(P).FirstDrawItem;
    int count = DrawItems.Count();
    // O is the item that did not fit, n the place of the break being sought, and K the first place
    // found before keep-with-next moved it further back.
    const int O = S.NextDrawItem;
    int n = O;
    TRVParaOptions para = ParaOptions(O);
    int K = -1;
    bool movable = true;
    for (;;) {
        // Back to a line start, or a paragraph start when its lines stay together.
        int L = -1;
        for (int i = n; i >= 0; --i)
            if (DrawItems[i]->FromNewLine) {
                L = i;
                break;
            }
        if (L >= 0) {
            if (!HasOption(para, rvpaoKeepLinesTogether)) {
                n = L;
            } else {
                int i = L;
                while (i >= 0 && !(DrawItems[i]->FromNewLine && IsDrawItemParaStart(i)))
                    --i;
                n = i >= 0 ? i : L;
            }
        }
        // The search has come back to the top of the page, so the whole chain cannot be kept
        // together. The break falls back to K, or to a plain line start if no chain was followed.
        if (S.StartOffset <= 0 && L >= 0 && n <= pageFirst) {
            if (K >= 0) {
                n = K;
                movable = false;
                break;
            }
            n = L;
        }
        // If item 12 starts a paragraph and item 11 is a one-line heading kept with the next, K
        // becomes 12 and n becomes 11. The loop then checks item 10, and without that option there
        // the page breaks before 11.
        if ((S.StartOffset > 0 || (n > pageFirst && n > 0)) && n > 0 && IsDrawItemParaStart(n) &&
            HasOption(ParaOptions(n - 1), rvpaoKeepWithNext)) {
            if (K < 0) K = n;
            n = n - 1;
            para = ParaOptions(n);
            continue;
        }
        break;
    }
    (void)movable;
    // With a start offset the text begins lower than usual, and if the class allows it even the
    // page's first item may move on, as the next page may offer more room.
    if (!(S.StartOffset > 0 && AllowsBreakBeforePageStart()) && n <= pageFirst) {
        // Nothing can move: what does not fit stays, and the page ends at
        // the next line start.
        int next = count;
        for (int i = n + 1; i < count; ++i)
            if (DrawItems[i]->FromNewLine) {
                next = i;
                break;
            }
        n = next;
        if (n < O && !IsDrawItemParaStart(n))
            for (int s = n + 1; s <= O; ++s)
                if (IsDrawItemParaStart(s)) {
                    n = s - 1;
                    break;
                }
    }
    // Footnotes of what moves to the next page leave this one.
    if (n <= O) {
        if (Footnotes && !IsNoteData()) {
            for (int j = std::min(O, count - 1); j >= n; --j) {
                // The notes of the item that did not fit were not added before this call, so there
                // is nothing to take out.
                if (j == O && BeforeNotes) continue;
                if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(GetItem(DrawItems[j]->ItemNo)))
                    if (Footnotes) {
                        int k = Footnotes->IndexOfFootnote(note);
                        if (k >= 0) RemoveFromFootnoteList(Footnotes, k);
                    }
                if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[j]); multi && n != O)
                    multi->ClearParts(Footnotes, Height, CountFootnotes);
                if (CountFootnotes) Height = DrawItems[j]->Top + 1 + S.StartOffset - S.PageTop;
            }
        } else if (n < O) {
            for (int j = n; j <= O && j < count; ++j)
                if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[j]))
                    multi->ClearParts(Footnotes, Height, CountFootnotes);
        }
    }
    // No page is added when nothing is left, or when a splittable item itself begins the next
    // page, since the caller adds that one with its first part set.
    if (!(n == count || (n == O && MultiPage))) {
        // The new page's top is the top of its first line in document coordinates, less the space
        // before, and later items are measured against it.
        S.PageTop = LineTop(n);
        TRVPageInfo& next = Pages->Add();
        next.FirstDrawItem = n;
        next.TopY = S.PageTop;
        PageCompleted(P, Footnotes);
        S.StartOffset = GetNextPageStart();
        S.Splitting = false;
        SetContentHeight(Pages->Page(P), LineBottom(n - 1));
        if (MultiPage) {
            // The parts prepared for the item belonged to the place where it did not fit. It is
            // split afresh when its turn comes on a later page.
            if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[O])) multi->PartsList.Clear();
            DoFormatting(P, rvpsProceeding);
        }
    }
    S.NextDrawItem = n;
    // For a splittable item this tells the caller whether the page has been dealt with here or the
    // item must still be placed on a new page.
    return n != O;
}

// ---------------------------------------------------------------- whether a beginning fits

bool TCustomMultiPagePtblRVData::CanSplitAtStart(int DrawItemNo, int Room,
                                                 const TRVScreenDeviceResolution& Resolution, bool ListExists,
                                                 bool CountFootnotes) {
    // A trial split: the part list is emptied again before the answer is returned, so the question
    // leaves no parts behind for drawing or pagination.
    auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[DrawItemNo]);
    if (!multi) return false;
    bool answer = false;
    if (multi->InitSplit(Resolution)) {
        const TRVDrawLineInfo& d = *multi;
        answer = multi->CanSplitFirst(Room - d.Top - d.ExtraSpaceBelow - SpaceAfter(DrawItemNo, Resolution),
                                      Resolution, false, ListExists, CountFootnotes);
    }
    multi->PartsList.Clear();
    return answer;
}

// Takes off the height that the notes of one drawing item would need, without building a list.
// ListExists goes in and out so that the separator is counted once over a series of calls.
void TCustomMultiPagePtblRVData::SubtractLineFootnotes(int DrawItemNo, int& Height, bool& ListExists) {
    if (IsNoteData()) return;
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(GetItem(d.ItemNo))) {
        if (TRVFootnotePtblRVData* f = GetFootnoteRVData(note)) Height -= f->DocumentHeight;
        if (!ListExists) {
            Height -= GetNoteSeparatorHeight();
            ListExists = true;
        }
    }
    if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems[DrawItemNo])) {
        TRVScreenDeviceResolution r = MainData()->Resolution;
        // An item that can be split takes nothing off here, and the parts made by the test are
        // removed again.
        if (multi->InitSplit(r))
            multi->PartsList.Clear();
        else
            multi->SubtractFootnotesHeight(Height, ListExists);
    }
}

// Tells whether the text can begin in the given height, meaning that everything up to the first
// permitted page break fits. Height and ListExists are changed along the way when footnotes count,
// so the caller gets back the reduced values.
bool TCustomMultiPagePtblRVData::StartFitsInHeight(int& Height, bool LinesOnly,
                                                   const TRVScreenDeviceResolution& Resolution,
                                                   bool& ListExists, bool CountFootnotes) {
    int count = DrawItems.Count();
    if (count == 0) return true;
    // In this mode the height is not looked at: the answer is whether the text has a second line.
    if (LinesOnly) {
        for (int i = 1; i < count; ++i)
            if (DrawItems[i]->FromNewLine) return true;
        return false;
    }
    TRVParaOptions para = ParaOptions(0);
    auto bottomOf = [&](int i) {
        const TRVDrawLineInfo& d = *DrawItems[i];
        return d.Top + d.Height + d.ExtraSpaceBelow + SpaceAfter(i, Resolution);
    };
    if (CanSplitAtStart(0, Height, Resolution, ListExists, CountFootnotes)) return true;
    // A bottom equal to Height counts as not fitting.
    if (bottomOf(0) >= Height) return false;
    if (CountFootnotes) {
        SubtractLineFootnotes(0, Height, ListExists);
        if (bottomOf(0) >= Height) return false;
    }
    for (int i = 1; i < count; ++i) {
        // Reaching a new line means that all before it fits, so a permitted break here settles the
        // answer. With lines kept together but not with the next paragraph, a three-line paragraph
        // gives true at the start of the paragraph after it, not at its second line.
        if (DrawItems[i]->FromNewLine) {
            if (IsDrawItemParaStart(i)) {
                if (!HasOption(para, rvpaoKeepWithNext)) return true;
                // The chain goes on, and from here the next paragraph's options decide.
                para = ParaOptions(i);
            } else if (!HasOption(para, rvpaoKeepLinesTogether)) {
                return true;
            }
            if (CanSplitAtStart(i, Height, Resolution, ListExists, CountFootnotes)) return true;
        }
        if (bottomOf(i) >= Height) return false;
        if (CountFootnotes) {
            SubtractLineFootnotes(i, Height, ListExists);
            // The item's own notes have lowered the limit, so the same bottom is tested again.
            if (bottomOf(i) >= Height) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the main text

void TCustomMainPtblRVData::PageCompleted(int PageNo, TRVFootnoteRefList*& Footnotes) {
    if (!Footnotes) return;
    TRVPageInfo& page = Pages->Page(PageNo);
    // The page takes ownership of the list. The caller's pointer is cleared so that the list is
    // not deleted twice and the next page starts one of its own.
    page.FootnoteList.reset(Footnotes);
    Footnotes = nullptr;
    // The notes are placed when the list is complete, as their positions depend on all the notes
    // of the page.
    RV->PositionFootnotes(PageNo, *page.FootnoteList);
}

// Calls FormatNextPage until no drawing item is left and returns the number of pages, 0 for an
// empty text.
int TCustomMainPtblRVData::Paginate() {
    Pages->Clear();
    if (DrawItems.Count() == 0) return 0;
    DoFormatting(0, rvpsProceeding);
    TRVPaginationState state;
    while (state.NextDrawItem < DrawItems.Count()) {
        int before = state.NextDrawItem, pages = Pages->Count();
        bool splitting = state.Splitting;
        TRVFootnoteRefList* footnotes = nullptr;
        // Computed anew for each page, because FormatNextPage has lowered it by the footnotes of
        // the page before.
        int height = RV->ClientHeight - SourceTopMarginPx - SourceBottomMarginPx;
        FormatNextPage(state, height, footnotes, true);
        // A list that became a page's property has left a null pointer here, and deleting null
        // does nothing.
        delete footnotes;
        // Every page takes at least one drawing item, or a part of one.
        if (state.NextDrawItem == before && Pages->Count() == pages && state.Splitting == splitting)
            throw EZoroZudoError("Internal printing error");
    }
    return Pages->Count();
}
