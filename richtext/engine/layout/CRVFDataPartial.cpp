// Partial re-formatting: the drawing items of the paragraphs around an edit
// rebuilt in the pending gap, everything below moved, hyperlink areas kept
// in step; and the minimum widths that paragraphs, ranges and documents
// need.
#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/layout/CRVFDataCheck.h"
#include "richtext/engine/layout/CRVFData_p.h"

using namespace rvlayout;

// ---------------------------------------------------------------- ranges

void TCustomRVFormattedData::GetParaBoundsOfDrawItems(int First, int Last, int& NewLast,
                                                      int& NewFirst) const {
    // Widens the range by one whole paragraph on either side. With paragraphs starting at drawing
    // items 0, 3, 5, 8 and 10 of 12, First = Last = 6 gives NewFirst 3 and NewLast 9. Out-of-range
    // input is clamped, and an empty list yields 0..0, which is not a usable index. Note that
    // NewLast comes before NewFirst in the parameter list.
    int count = DrawItems.Count();
    NewFirst = std::clamp(First, 0, std::max(count - 1, 0));
    while (NewFirst > 0 && !IsDrawItemParaStart(NewFirst))
        --NewFirst;
    if (NewFirst > 0) {
        // NewFirst stands on a paragraph start here, so it has to step off before the search for
        // the previous start can move.
        --NewFirst;
        while (NewFirst > 0 && !IsDrawItemParaStart(NewFirst))
            --NewFirst;
    }
    NewLast = std::clamp(Last, 0, std::max(count - 1, 0));
    int i = NewLast + 1;
    // The rest of Last's paragraph, then the whole next one.
    while (i < count && !IsDrawItemParaStart(i))
        ++i;
    // Steps over the start of the next paragraph; otherwise the loop below would stop at once and
    // leave that paragraph out.
    if (i < count) ++i;
    while (i < count && !IsDrawItemParaStart(i))
        ++i;
    NewLast = i - 1;
}

void TCustomRVFormattedData::FormatParasOfDrawItems(int First, int Last, bool UpdateView, int ItemDelta) {
    int count = DrawItems.Count();
    if (count == 0) {
        FormatDocument(/*Preserve=*/false, /*Force=*/true, /*NoScroll=*/true, /*Depth=*/0, nullptr,
                       /*OnlyTail=*/false, /*ItemFlagB=*/false, /*ItemFlagA=*/false);
        return;
    }
    // The drawing items still describe the layout before the edit, while the item list is already
    // the new one. ItemDelta is what turns an old item number behind the edit into a new one.
    First = std::clamp(First, 0, count - 1);
    Last = std::clamp(Last, First, count - 1);
    // Goes back to the first drawing item of an item that begins a new line. The item number is
    // capped because the list may now be shorter than the drawing items say.
    while (First > 0 && (DrawItems[First - 1]->ItemNo == DrawItems[First]->ItemNo ||
                         !IsFromNewLine(std::min(DrawItems[First]->ItemNo, ItemCount() - 1))))
        --First;
    while (First > 0 && !DrawItems[First]->FromNewLine)
        --First;
    int lastItem = DrawItems[Last]->ItemNo + ItemDelta;
    // Too close to the end to leave a remainder: with 11 items, a last item 7 and ItemDelta 2 give
    // 9, and 9 >= 9 takes the range to the last drawing item.
    if (lastItem >= ItemCount() - 2) {
        Last = count - 1;
    } else {
        int item = DrawItems[Last]->ItemNo;
        int i = Last + 1;
        while (i < count && DrawItems[i]->ItemNo == item)
            ++i;
        // Takes in the following items for as long as they continue the paragraph, since a change
        // earlier in a paragraph can move its later line breaks. A translated number outside the
        // list ends the walk.
        while (i < count) {
            int itemNo = DrawItems[i]->ItemNo + ItemDelta;
            if (itemNo < 0 || itemNo >= ItemCount() || !LiveItem(itemNo).GetContinuesParagraph()) break;
            ++i;
        }
        // i is the first drawing item not needed. If it is also the very last one it is taken
        // along: of 10 drawing items, i = 9 gives Last 9, while i = 6 gives Last 5.
        Last = i >= count ? count - 1 : (i == count - 1 ? i : i - 1);
    }
    FormatDrawItemRange(First, Last, UpdateView, false, ItemDelta);
}

// ---------------------------------------------------------------- the partial run

// One partial run: the drawing items of drawing items First..Last made
// again in their place, the hyperlink areas of the range replaced and the
// later ones renumbered, and everything below moved by what the range grew.
class TCustomRVFormattedData::TPartialRun {
public:
    // First and Last must be valid indexes with First <= Last; FormatDrawItemRange checks this.
    // OldCount is read here, before formatting changes the list, because CountDelta is measured
    // against it.
    TPartialRun(TCustomRVFormattedData& Data, int First, int Last, int ItemDelta, TRVStyle& Style,
                TCanvas& Canvas)
        : D(Data), First(First), Last(Last), ItemDelta(ItemDelta), Style(Style), Canvas(Canvas),
          OldCount(Data.DrawItems.Count()) {}

    // The order of the steps matters. The first three read the old drawing items and areas, which
    // FormatRange and ReplaceJumps then replace. TakeBottom supplies CountDelta, RangeEnd and
    // NewBottom for the two steps after it, and ReplaceJumps expects the drawing items below to
    // carry their old item numbers, so it runs before MoveWhatFollows.
    void Run(bool UpdateView, bool ItemFlagA) {
        // An edit may change what the width does not decide.
        if (!D.FFormattingEstimated) D.FWidthFree = {};
        TakeItems();
        TakeTops();
        TakeJumps();
        FormatRange(ItemFlagA);
        TakeBottom();
        ReplaceJumps();
        MoveWhatFollows();
        D.PlaceControls();
        D.LastFormattedItem = D.ItemCount() - 1;
        D.InvalidateRect(Invalid);
        if (UpdateView) D.UpdateView();
        D.Formatted(FirstItem, LastItem, true);
        RVCheckLayoutAfterOperation(D);
    }

private:
    using TJumpIt = std::vector<std::unique_ptr<TRVJumpInfo>>::iterator;
    TCustomRVFormattedData& D;
    int First, Last, ItemDelta;
    TRVStyle& Style;
    TCanvas& Canvas;
    int OldCount;
    // Item numbers of the range in the new item list. LastItem below FirstItem means that no item
    // is left to format.
    int FirstItem = 0, LastItem = 0;
    bool ReachesEnd = false;
    int Top = 0;
    int OldNextTop = 0; // the top of the first line after the range
    TRect Invalid;
    bool UseJumps = false;
    // Iterators into D.Jumps, so nothing may be added to or removed from that list until
    // ReplaceJumps has used them.
    TJumpIt FirstJump, AfterJumps;
    // JumpBase is the number the range's first hyperlink gets; OldNextJumpNo is the number that
    // came first after the range before the run.
    int JumpBase = 0, OldNextJumpNo = 0;
    std::vector<std::unique_ptr<TRVJumpInfo>> Fresh;
    TRVLineFormatState State;
    int NewBottom = 0;
    int RangeEnd = 0; // the first drawing item after the range
    int CountDelta = 0;

    // When every item of the range went (its first was the document's
    // first), nothing is formatted and the rest moves up.
    void TakeItems() {
        FirstItem = std::clamp(D.DrawItems[First]->ItemNo, 0, std::max(D.ItemCount() - 1, 0));
        // Had the range held items 0 to 2 and all three gone, this gives 2 - 3 = -1, below
        // FirstItem 0, and FormatRange then skips FormatItems.
        LastItem = std::min(D.DrawItems[Last]->ItemNo + ItemDelta, D.ItemCount() - 1);
        if (D.FEstimated.empty() || D.FFormattingEstimated) return;
        // The range is formatted for real; estimates below it keep their
        // items under their new numbers.
        int oldLastItem = D.DrawItems[Last]->ItemNo;
        // Uses the old last number, because the estimated ranges are still in old numbers until
        // the loop below shifts them.
        D.UnmarkEstimated(FirstItem, oldLastItem);
        for (TItemRange& r : D.FEstimated)
            if (r.First > oldLastItem) {
                r.First += ItemDelta;
                r.Last += ItemDelta;
            }
    }

    void TakeTops() {
        ReachesEnd = Last == OldCount - 1;
        Top = D.GetTopMargin();
        if (First > 0) {
            int lineFirst, lineLast;
            // Drawing items of one line can differ in top and height, so the lowest bottom of the
            // whole line counts: 100 + 20 and 104 + 22 give a Top of 126.
            D.GetLineDrawItemRange(First - 1, lineFirst, lineLast);
            for (int i = lineFirst; i <= lineLast; ++i) {
                const TRVDrawLineInfo& d = *D.DrawItems[i];
                Top = std::max(Top, d.Top + d.Height + d.ExtraSpaceBelow);
            }
        }
        if (!ReachesEnd) {
            // Finds the highest top in the first line after the range. Its first drawing item is
            // taken whatever its FromNewLine says; the next one with the flag set ends the line.
            OldNextTop = INT32_MAX;
            for (int i = Last + 1; i < OldCount && (i == Last + 1 || !D.DrawItems[i]->FromNewLine); ++i)
                OldNextTop = std::min(OldNextTop, D.DrawItems[i]->Top);
        }
        // In view coordinates, hence the subtraction of the scroll offset, with 10 units to spare
        // above. The bottom stays 0 until TakeBottom knows it.
        Invalid = TRect{0, Top - D.GetVOffs() - 10, D.GetWidth(), 0};
    }

    // Hyperlink areas of the range go; the run numbers on from the areas
    // before it.
    void TakeJumps() {
        UseJumps = D.GetFlags() & rvflUseJumps;
        // The binary searches need D.Jumps sorted by DrawItemNo. With areas at drawing items 2, 5,
        // 5 and 9 and a range of 4..7, FirstJump is the first 5 and AfterJumps is the 9.
        FirstJump = std::lower_bound(D.Jumps.begin(), D.Jumps.end(), First,
                                     [](const auto& J, int N) { return J->DrawItemNo < N; });
        AfterJumps = std::lower_bound(FirstJump, D.Jumps.end(), Last + 1,
                                      [](const auto& J, int N) { return J->DrawItemNo < N; });
        OldNextJumpNo = D.JumpCount;
        // Only numbered hyperlinks are looked for: without any, the walks
        // over every item on both sides would cost each keystroke for nothing.
        if (D.JumpCount == 0) return;
        // Tables between them and the range hold numbers of their own.
        JumpBase = D.JumpsBefore(FirstItem);
        // Finds the first numbered hyperlink after the range and subtracts the numbers held by the
        // items in between. If that link has JumpID 8 and the items before it hold 3, the numbers
        // after the range began at 5.
        int owned = 0;
        for (int i = LastItem + 1; i < D.ItemCount(); ++i) {
            if (IsNumberedHyperlink(i)) {
                OldNextJumpNo = D.LiveItem(i).JumpID - owned;
                return;
            }
            D.LiveItem(i).CollectJumps(owned);
        }
        // No numbered hyperlink follows, so the count is taken back from the total instead.
        OldNextJumpNo = D.JumpCount - owned;
    }

    bool IsNumberedHyperlink(int ItemNo) const {
        return D.LiveItem(ItemNo).GetBoolValueEx(iqxHyperlink, &Style) && D.LiveItem(ItemNo).JumpID >= 0;
    }

    void FormatRange(bool ItemFlagA) {
        State.Canvas = &Canvas;
        State.Style = &Style;
        State.Flags = D.GetFlags();
        D.GetDeviceScaling(Canvas, State.Resolution);
        D.ScaleMargins(State);
        State.BaselineY = Top;
        State.DrawItemIndex = First;
        State.MaxLength = D.GetMaxLength();
        State.WordWrap = D.GetWordWrap();
        State.ItemFlagA = ItemFlagA;
        State.ItemFlagB = false;
        // New areas are gathered apart from D.Jumps, which keeps FirstJump and AfterJumps valid
        // while formatting.
        State.JumpTarget = &Fresh;
        State.JumpCount = JumpBase;
        D.DrawItems.MarkForDeletion(First, Last);
        D.CreateFontInfoCache(Canvas);
        State.FontCache = D.GetFontInfoCache(Canvas, &D);
        int extra = 0;
        {
            TRVFontInfoCache* cache = State.FontCache;
            // The guards run in reverse order, also when formatting throws: first the old drawing
            // items are purged, then the font cache is released. After this block
            // DrawItems.Count() is the final count that TakeBottom relies on.
            TScopeGuard releaseCache([&] { D.DestroyFontInfoCache(cache); });
            TScopeGuard purge([&] { D.DrawItems.ApplyPendingDeletion(); });
            if (LastItem >= FirstItem) D.FormatItems(State, FirstItem, LastItem);
            D.FinishPendingTab(State);
            // The last line ends its paragraph unless the range reaches the end of the document
            // and the paragraph is flagged as continuing beyond it.
            bool paraEnd = LastItem < D.ItemCount() - 1 || !(D.StateBits & rvdsParaContinuesNext);
            // Brings an empty range to exactly one below FirstItem, so that LastItem + 1 in the
            // later steps is the first item that remains.
            if (LastItem < FirstItem) LastItem = FirstItem - 1;
            extra = D.FinishLine(State, paraEnd, State.DrawItemIndex);
        }
        State.BaselineY += extra + State.FinishedLineExtra;
    }

    // The range's bottom with the spacing to the paragraph after it.
    void TakeBottom() {
        // Three cases: at the end of the document the paragraph's SpaceAfter is added; before a
        // new paragraph the spacing between the two, plus the SpaceBefore of paragraph style 0 if
        // a break follows; and if the next item continues the paragraph, nothing.
        int nextItem = LastItem + 1;
        if (nextItem >= D.ItemCount()) {
            if (LastItem >= 0)
                State.LineDescent +=
                    ScaleY(Style.ParaStyles().GetItem(D.GetItemPara(LastItem))->SpaceAfter, State.Resolution);
        } else if (D.LiveItem(nextItem).StartsParagraph()) {
            State.LineDescent += D.SpacingBefore(State, nextItem);
            if (D.LiveItem(nextItem).StyleNo == rvsBreak)
                State.LineDescent += ScaleY(Style.ParaStyles().GetItem(0)->SpaceBefore, State.Resolution);
        }
        NewBottom = State.BaselineY + State.LineDescent;
        RangeEnd = State.DrawItemIndex;
        // Replacing 3 drawing items by 5 in a list of 40 leaves 42, a CountDelta of 2.
        CountDelta = D.DrawItems.Count() - OldCount;
        Invalid.Bottom = NewBottom - D.GetVOffs() + 10;
    }

    // Hyperlink areas: the range's new ones in place of the old, the later
    // ones renumbered and moved.
    void ReplaceJumps() {
        // If the range starts at number 4 and now holds 3 hyperlinks, State.JumpCount is 7; if the
        // next one used to be 6, all later numbers go up by 1.
        int numberDelta = State.JumpCount - OldNextJumpNo;
        // Kept as an index because the erase and the inserts invalidate iterators.
        std::size_t at = std::size_t(FirstJump - D.Jumps.begin());
        D.Jumps.erase(FirstJump, AfterJumps);
        for (auto& jump : Fresh)
            D.Jumps.insert(D.Jumps.begin() + std::ptrdiff_t(at++), std::move(jump));
        // A hyperlink item spread over several lines has several areas in a row; remembering the
        // item keeps its JumpID from being moved once per area.
        const TCustomRVItemInfo* lastRenumbered = nullptr;
        for (std::size_t j = at; j < D.Jumps.size(); ++j) {
            TRVJumpInfo& jump = *D.Jumps[j];
            jump.DrawItemNo += CountDelta;
            if (numberDelta == 0) continue;
            jump.JumpNo += numberDelta;
            // The area's index already fits the new list, but the drawing item found there still
            // has its old item number, so ItemDelta is added.
            TCustomRVItemInfo& item = D.LiveItem(D.DrawItems[jump.DrawItemNo]->ItemNo + ItemDelta);
            if (&item != lastRenumbered) item.JumpID += numberDelta;
            lastRenumbered = &item;
        }
        // Without rvflUseJumps the numbers are corrected by walking the items themselves rather
        // than their areas.
        if (numberDelta != 0 && !UseJumps)
            for (int i = LastItem + 1; i < D.ItemCount(); ++i)
                if (IsNumberedHyperlink(i)) D.LiveItem(i).JumpID += numberDelta;
        D.JumpCount += numberDelta;
    }

    void MoveWhatFollows() {
        int oldHeight = D.DocumentHeight;
        if (ReachesEnd || RangeEnd >= D.DrawItems.Count()) {
            D.DocumentHeight = D.GetBottomMargin() + NewBottom;
        } else {
            // If the next line stood at 300 and the range now ends at 318, everything below moves
            // down by 18; a negative value moves it up.
            int deltaY = NewBottom - OldNextTop;
            if (ItemDelta != 0 || CountDelta != 0 || deltaY != 0)
                D.ShiftDrawItemsBelow(RangeEnd, deltaY, ItemDelta, CountDelta);
            D.DocumentHeight += deltaY;
            if (deltaY != 0) Invalid.Bottom = std::max(Invalid.Bottom, D.DocumentHeight - D.GetVOffs() + 10);
        }
        D.AdjustJumpsCoords();
        if (D.DocumentHeight == oldHeight) return;
        // When the document got shorter, the strip where its old end was drawn must be repainted
        // too.
        Invalid.Bottom = std::max(Invalid.Bottom, oldHeight - D.GetBottomMargin() - D.GetVOffs() + 10);
        D.AdjustVScrollUnits();
        D.InAreaSizeUpdate = true;
        TScopeGuard clear([&] { D.InAreaSizeUpdate = false; });
        D.SetDocumentAreaSize(D.GetAreaWidth(), D.DocumentHeight, false);
    }
};

void TCustomRVFormattedData::FormatDrawItemRange(int First, int Last, bool UpdateView, bool ItemFlagA,
                                                 int ItemDelta) {
    TRVStyle* style = GetRVStyle();
    TCanvas* canvas = GetCanvas();
    int oldCount = DrawItems.Count();
    // Does nothing without a style or canvas, or while a format is under way, except when that is
    // the pass over estimated items.
    if (!style || !canvas || ((StateBits & rvstFormatting) && !FFormattingEstimated)) return;
    if (oldCount == 0 || First < 0 || Last >= oldCount || First > Last) {
        FormatDocument(/*Preserve=*/false, /*Force=*/true, /*NoScroll=*/true, /*Depth=*/0, canvas,
                       /*OnlyTail=*/false, /*ItemFlagB=*/false, /*ItemFlagA=*/ItemFlagA);
        return;
    }
    TCustomRVData* outer = GetOuterRootData();
    // The previous state of the flag is put back rather than cleared, so a run nested in another
    // one does not end the outer run's mark.
    TRVDataStates outerState = outer->StateBits & rvstFormattingPart;
    outer->StateBits |= rvstFormattingPart;
    TScopeGuard restoreOuter(
        [&] { outer->StateBits = (outer->StateBits & ~TRVDataStates(rvstFormattingPart)) | outerState; });
    TPartialRun(*this, First, Last, ItemDelta, *style, *canvas).Run(UpdateView, ItemFlagA);
}

void TCustomRVFormattedData::ShiftDrawItemsBelow(int From, int DeltaY, int ItemDelta, int CountDelta) {
    // Every later line moves, most of them when next read. The items keep
    // the numbers of their first drawing items unless the range changed how
    // many there are; then those of the lines moved at once are set here and
    // the others are corrected when next looked up.
    DrawItems.Shift(From, DeltaY, ItemDelta);
    if (CountDelta == 0 || SharesItems() || From >= DrawItems.Count()) return;
    // Only the drawing items that Shift has already moved are walked; their item numbers are new
    // by now and can index the item list. From must be the first drawing item of its item, or
    // DrawItemNo would point into the middle of it.
    int end = DrawItems.RunEnd(From);
    int lastItemNo = -1;
    for (int i = From; i < end; ++i) {
        int itemNo = DrawItems[i]->ItemNo;
        if (itemNo == lastItemNo) continue;
        lastItemNo = itemNo;
        ItemList->Objects(itemNo)->DrawItemNo = i;
    }
}

// ---------------------------------------------------------------- minimum widths

void TCustomRVFormattedData::MinLineIndents(int ItemNo, const TRVScreenDeviceResolution* Resolution,
                                            int& Indent) const {
    TRVStyle* style = GetRVStyle();
    Indent = 0;
    if (!style) return;
    const TCustomRVItemInfo& item = LiveItem(ItemNo);
    const TParaInfo& para = *style->ParaStyles().GetItem(item.ParaNo);
    // List indents come from the marker at the paragraph's start or, for a paragraph continued
    // from before this document, from the level it carries over. The list number is checked
    // against the list styles first.
    int first = GetFirstParaItem(ItemNo);
    const TRVListLevel* level = nullptr;
    const auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&LiveItem(first));
    if (marker) level = marker->GetLevelInfo(style);
    if (!level && first == 0 && (StateBits & rvdsContinuesPrevPara)) {
        int listNo, levelNo;
        if (GetContinuedListLevel(listNo, levelNo) && listNo >= 0 && listNo < style->ListStyles().Count())
            level = style->ListStyles().GetItem(listNo)->GetLevelInfo(levelNo);
    }
    // The narrowest line's indents on the level's or the paragraph's side,
    // and on the other.
    int64_t own, other;
    if (level && marker && marker->StandsAtOwnIndents(this)) {
        // A positive first-line indent makes the first line the narrowest, a negative one leaves
        // that to the other lines: LeftIndent 24 gives 36 with FirstIndent 12, but 24 with -12.
        own = int64_t(para.LeftIndent) + std::max(para.FirstIndent, 0);
        other = para.RightIndent;
    } else if (level) {
        bool rtl = GetParaBiDiMode(item.ParaNo) == rvbdRightToLeft;
        own = int64_t(level->LeftIndent) + std::max(level->FirstIndent, 0) +
              (marker && marker->OwnIndents ? para.ListBoxRoom(rtl) : 0);
        // The level's indent replaces the paragraph's on the leading side, so the paragraph
        // contributes its opposite side: the left one in right-to-left text.
        other = rtl ? para.LeftIndent : para.RightIndent;
    } else {
        own = para.LeftIndent;
        other = para.RightIndent;
        if (para.FirstIndent >= 1 && !item.GetBoolValue(iqFullLine)) own += para.FirstIndent;
    }
    if (KeepsLinesInside()) {
        // Negative indents would let lines stick out. Each side is limited by itself, so -10 and
        // 30 give 30, not 20.
        own = std::max<int64_t>(own, 0);
        other = std::max<int64_t>(other, 0);
    }
    const int64_t indent = own + other;
    Indent = Resolution ? ScaleX(indent, *Resolution) : StyleLength(indent);
}

int TCustomRVFormattedData::MinLineWidth(int ItemNo, int& FirstParaItem, TCanvas& Canvas,
                                         const TRVScreenDeviceResolution* Resolution) const {
    TRVStyle* style = GetRVStyle();
    if (!style) return 0;
    int first, last;
    ExpandToLines(ItemNo, ItemNo, first, last);
    // FirstParaItem is written only when the line starts a paragraph; otherwise the caller's value
    // stays.
    if (IsParaStart(first)) FirstParaItem = first;
    int indent;
    MinLineIndents(first, Resolution, indent);
    auto& self = const_cast<TCustomRVFormattedData&>(*this);
    auto itemMinWidth = [&](int i) {
        const TCustomRVItemInfo& item = LiveItem(i);
        return item.GetMinWidth(Resolution, &Canvas, &self);
    };
    // A line that cannot wrap needs the full width of everything on it. Text is measured after its
    // style is applied, which changes the canvas's settings. The 64-bit sum is limited to the int
    // range at the end.
    if (!ParaWraps(GetItemPara(first))) {
        int64_t sum = indent;
        for (int i = first; i <= last; ++i) {
            const TCustomRVItemInfo& item = LiveItem(i);
            if (item.StyleNo < 0) {
                sum += itemMinWidth(i);
                continue;
            }
            int styleNo = GetActualStyle(item);
            style->ApplyStyle(Canvas, styleNo, GetParaBiDiMode(item.ParaNo), GetFlags() & rvflCanUseCustomPPI,
                              nullptr, false);
            sum +=
                GetItemTextWidth(GetItemText(i), Canvas, item.ItemOptions, style->GetStyleCodePage(styleNo));
        }
        return SaturatedInt(sum);
    }
    // A wrapping line needs room for its widest item alone, but a list marker stays beside the
    // item after it. With indent 20, marker 15, text 60 and a picture of 90, the candidates are
    // 35, 95 and 110, so the result is 110.
    int64_t widest = 0;
    for (int i = first; i <= last; ++i) {
        int64_t width = int64_t(indent) + itemMinWidth(i);
        if (i > first && LiveItem(i - 1).StyleNo == rvsListMarker) width += itemMinWidth(i - 1);
        widest = std::max(widest, width);
    }
    return SaturatedInt(widest);
}

int TCustomRVFormattedData::CalculateMinParaWidth(int ItemNo) const {
    TCanvas* canvas = GetCanvas();
    if (!canvas || ItemNo < 0 || ItemNo >= ItemCount()) return 0;
    int firstPara = -1;
    return MinLineWidth(ItemNo, firstPara, *canvas, nullptr);
}

int TCustomRVFormattedData::CalculateMinParasWidth(int First, int Last) const {
    TCanvas* canvas = GetCanvas();
    if (!canvas || ItemCount() == 0) return 0;
    First = std::clamp(First, 0, ItemCount() - 1);
    // A Last before First is raised to First, so a reversed range is measured as the lines of
    // First; CalculateMinRangeWidth returns 0 for it instead.
    Last = std::clamp(Last, First, ItemCount() - 1);
    int from, to;
    ExpandToLines(First, Last, from, to);
    int widest = 0, firstPara = -1;
    // Measures once per line, at its first item, since MinLineWidth covers the whole line
    // whichever of its items it is given.
    for (int i = from; i <= to; ++i)
        if (i == from || IsFromNewLine(i))
            widest = std::max(widest, MinLineWidth(i, firstPara, *canvas, nullptr));
    return widest;
}

int TCustomRVFormattedData::CalculateMinRangeWidth(int First, int Last) const {
    if (Last < First || ItemCount() == 0) return 0;
    TCanvas* canvas = GetCanvas();
    if (!canvas) return 0;
    // Lines cut by the range count as whole lines: a line's minimum does
    // not grow with what it holds when it wraps, and a line that does not
    // wrap keeps all of it.
    return CalculateMinParasWidth(First, Last);
}

int TCustomRVFormattedData::CalculateMinDocumentWidth(int From, const TRVScreenDeviceResolution* Resolution,
                                                      TCanvas* Canvas) const {
    if (!Canvas) Canvas = GetCanvas();
    if (!Canvas || From >= ItemCount()) return 0;
    // Equal screen and device resolutions need no scaling, so the widths are taken as in the calls
    // without a resolution.
    if (Resolution && Resolution->ScreenPpiX == Resolution->DevicePpiX &&
        Resolution->ScreenPpiY == Resolution->DevicePpiY)
        Resolution = nullptr;
    From = std::max(From, 0);
    int from, to;
    ExpandToLines(From, ItemCount() - 1, from, to);
    int widest = 0, firstPara = -1;
    for (int i = from; i <= to; ++i)
        if (i == from || IsFromNewLine(i))
            widest = std::max(widest, MinLineWidth(i, firstPara, *Canvas, Resolution));
    return widest;
}
