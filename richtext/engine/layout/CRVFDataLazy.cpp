// Lazy formatting: the first screens (or the screen shown after a change
// of width) formatted at once, the other paragraphs kept as
// estimated drawing items until painting, idle slices or a caller that
// needs true positions formats them by partial runs.
#include <algorithm>
#include <cmath>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/layout/CRVFData_p.h"

using namespace rvlayout;

namespace {

// The screens formatted for real at once: what is shown and what the next
// page down shows.
constexpr int ScreensAtOnce = 2;
// Below this the estimate is not worth it.
constexpr int MinLazyItems = 64;

} // namespace

int TCustomRVFormattedData::ParaEndItem(int ItemNo) const {
    const int n = ItemCount();
    while (ItemNo + 1 < n && !IsParaStart(ItemNo + 1))
        ++ItemNo;
    return ItemNo;
}

bool TCustomRVFormattedData::LazyFormattingFits(int* PlainText) const {
    TRVStyle* style = GetRVStyle();
    if (!style || !CanFormatLazily() || SharesItems() || ItemCount() < MinLazyItems ||
        (GetFlags() & (rvflPrinting | rvflShareContents)))
        return false;
    if (PlainText && *PlainText >= 0) return *PlainText != 0;
    // Plain text only: other items format documents or controls of their
    // own, and hyperlinks number their areas in order.
    bool plain = true;
    for (int i = 0; i < ItemCount() && plain; ++i) {
        const TCustomRVItemInfo& item = LiveItem(i);
        plain = item.StyleNo >= 0 && !item.GetBoolValueEx(iqxHyperlink, style);
    }
    if (PlainText) *PlainText = plain;
    return plain;
}

int TCustomRVFormattedData::FormatFirstScreens(TRVLineFormatState& State) {
    const int n = ItemCount();
    const int limit = GetTopMargin() + ScreensAtOnce * std::max(GetHeight(), 100);
    int next = 0;
    while (next < n && State.BaselineY < limit) {
        const int last = ParaEndItem(next);
        FormatItems(State, next, last);
        next = last + 1;
    }
    FinishPendingTab(State);
    const bool paraEnd = next < n || !(StateBits & rvdsParaContinuesNext);
    int y = State.BaselineY + State.LineDescent + FinishLine(State, paraEnd, State.DrawItemIndex);
    if (next > 0)
        y += ScaleY(State.Style->ParaStyles().GetItem(GetItemPara(next - 1))->SpaceAfter, State.Resolution);
    if (next >= n) return y;

    // The lines made tell a character's width and a line's height.
    int64_t chars = 0, width = 0, heights = 0, lines = 0;
    for (int i = 0; i < DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& d = *DrawItems[i];
        chars += d.Length;
        width += d.Width;
        if (d.FromNewLine) {
            ++lines;
            heights += d.Height + d.ExtraSpaceBelow;
        }
    }
    const double charWidth = chars > 0 ? std::max(double(width) / double(chars), 1.0) : 7.0;
    const int lineHeight = lines > 0 ? int(std::max<int64_t>(heights / lines, 1)) : 16;
    const int room = std::max(TextWidth, 1);
    FEstimated.assign(1, TItemRange{next, n - 1});
    for (int first = next; first < n;) {
        const int last = ParaEndItem(first);
        const TParaInfo& para = *State.Style->ParaStyles().GetItem(GetItemPara(first));
        y += ScaleY(para.SpaceBefore, State.Resolution);
        int64_t paraChars = 0;
        for (int i = first; i <= last; ++i)
            paraChars += ItemLength(i);
        const int64_t paraWidth = int64_t(std::ceil(double(paraChars) * charWidth));
        const int64_t lineCount = std::max<int64_t>((paraWidth + room - 1) / room, 1);
        const int height = StyleLength(lineCount * lineHeight);
        for (int i = first; i <= last; ++i) {
            const int itemWidth = int(std::min<int64_t>(int64_t(double(ItemLength(i)) * charWidth), room));
            auto d = std::make_unique<TRVDrawLineInfo>(State.LeftMargin, y, itemWidth, height, i,
                                                       i == first || IsFromNewLine(i));
            d->Offs = 1;
            d->Length = ItemLength(i);
            SetItemDrawItemNo(i, DrawItems.Count());
            DrawItems.Add(std::move(d));
        }
        y = SaturatedInt(int64_t(y) + height + ScaleY(para.SpaceAfter, State.Resolution));
        first = last + 1;
    }
    State.DrawItemIndex = DrawItems.Count();
    return y;
}

void TCustomRVFormattedData::RewrapAround(int AnchorItemNo, int OldTextWidth) {
    const int n = ItemCount();
    FEstimated.assign(1, TItemRange{0, n - 1});
    const int first = GetFirstParaItem(std::clamp(AnchorItemNo, 0, n - 1));
    int firstDraw;
    if (!GetItemFirstDrawItem(first, firstDraw)) {
        CompleteFormatting();
        return;
    }
    // Only the screen shown is wrapped again before it is painted; idle
    // slices do the rest. Its text reaches as far in the old lines as the
    // new width is to the old one, and a little further.
    const int64_t screen = std::max(GetHeight(), 100);
    const int64_t reach = screen * std::max(TextWidth, 1) / std::max(OldTextWidth, 1) + screen / 4;
    const int from = std::max(DrawItems[firstDraw]->Top, GetVOffs());
    int d = FindDrawItemByY(SaturatedInt(int64_t(from) + reach));
    int lineFirst, lineLast;
    GetLineDrawItemRange(std::max(d, firstDraw), lineFirst, lineLast);
    FormatEstimatedItems(first, ParaEndItem(DrawItems[lineLast]->ItemNo));
}

void TCustomRVFormattedData::UnmarkEstimated(int First, int Last) {
    std::vector<TItemRange> left;
    for (const TItemRange& r : FEstimated) {
        if (r.Last < First || r.First > Last) {
            left.push_back(r);
            continue;
        }
        if (r.First < First) left.push_back({r.First, First - 1});
        if (r.Last > Last) left.push_back({Last + 1, r.Last});
    }
    FEstimated.swap(left);
}

void TCustomRVFormattedData::FormatEstimatedItems(int First, int Last) {
    const int n = ItemCount();
    int dFirst = -1, dNext = -1;
    if (First > Last || First < 0 || Last >= n || !GetItemFirstDrawItem(First, dFirst) ||
        (Last + 1 < n && !GetItemFirstDrawItem(Last + 1, dNext))) {
        // Drawing items that do not follow the items: only a whole run
        // mends them.
        FEstimated.clear();
        FormatDocument(/*Preserve=*/false, /*Force=*/true, /*NoScroll=*/true, /*Depth=*/0, nullptr,
                       /*OnlyTail=*/false, /*ItemFlagB=*/false, /*ItemFlagA=*/false);
        return;
    }
    const int dLast = Last + 1 < n ? dNext - 1 : DrawItems.Count() - 1;
    int selStartNo, selEndNo, selStartOffs, selEndOffs;
    GetSelectionItemBounds(selStartNo, selEndNo, selStartOffs, selEndOffs, false);
    // What the view shows: its top line, or the end of the document. The
    // place asked for last is the basis while the view has not moved, so
    // that scroll steps do not add up over many runs.
    const int voffs = GetVOffs();
    const int basis = voffs == FShownVOffs && FWantedVOffs >= 0 ? FWantedVOffs : voffs;
    const bool atEnd = voffs > 0 && voffs + GetHeight() >= DocumentHeight;
    int anchorItem = -1, anchorOffs = 0, distance = 0;
    if (int top = FindDrawItemByY(voffs); top >= 0) {
        anchorItem = DrawItems[top]->ItemNo;
        anchorOffs = DrawItems[top]->Offs;
        distance = basis - DrawItems[top]->Top;
    }
    UnmarkEstimated(First, Last);
    {
        const bool was = FFormattingEstimated;
        FFormattingEstimated = true;
        TScopeGuard restore([&] { FFormattingEstimated = was; });
        FormatDrawItemRange(dFirst, dLast, false, false, 0);
    }
    StoreSelectionBounds(selStartNo, selStartOffs, selEndNo, selEndOffs);
    HoverDrawItem = -1;
    if (atEnd) {
        VScrollTo(DocumentHeight, false);
    } else if (anchorItem > Last) {
        // The top line may begin inside a wrapped item: the piece it begins.
        int d, offs;
        ItemToLaterDrawItem(anchorItem, anchorOffs, d, offs);
        if (d >= 0) {
            const int wanted = DrawItems[d]->Top + distance;
            if (wanted != voffs) VScrollTo(wanted, false);
            FWantedVOffs = wanted;
            FShownVOffs = GetVOffs();
        }
    }
}

void TCustomRVFormattedData::CompleteFormatting(int UpToItem) {
    while (!FEstimated.empty() && FEstimated.front().First <= UpToItem) {
        const TItemRange r = FEstimated.front();
        FormatEstimatedItems(r.First, UpToItem >= r.Last ? r.Last : std::min(r.Last, ParaEndItem(UpToItem)));
    }
}

bool TCustomRVFormattedData::FormatSlice(int Chars) {
    if (FEstimated.empty()) return false;
    const TItemRange r = FEstimated.front();
    int last = r.First - 1;
    int64_t chars = 0;
    while (last < r.Last && chars < Chars) {
        const int end = std::min(ParaEndItem(last + 1), r.Last);
        for (int i = last + 1; i <= end; ++i)
            chars += std::max(ItemLength(i), 1);
        last = end;
    }
    FormatEstimatedItems(r.First, last);
    return !FEstimated.empty();
}

void TCustomRVFormattedData::FormatEstimatedInView() {
    // A run changes heights and so what the view shows: a few rounds.
    for (int round = 0; round < 8 && !FEstimated.empty(); ++round) {
        const int voffs = GetVOffs();
        const int top = FindDrawItemByY(voffs);
        const int bottom = FindDrawItemByY(voffs + GetHeight());
        if (top < 0 || bottom < 0) return;
        int lineFirst, lineLast;
        GetLineDrawItemRange(bottom, lineFirst, lineLast);
        const int firstItem = GetFirstParaItem(DrawItems[top]->ItemNo);
        const int lastItem = ParaEndItem(DrawItems[lineLast]->ItemNo);
        auto r = std::find_if(FEstimated.begin(), FEstimated.end(), [&](const TItemRange& R) {
            return R.Last >= firstItem && R.First <= lastItem;
        });
        if (r == FEstimated.end()) return;
        FormatEstimatedItems(std::max(r->First, firstItem), std::min(r->Last, lastItem));
    }
}
