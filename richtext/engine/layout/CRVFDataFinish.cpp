// Line finishing: right and centre tabs, alignment and justification, line
// spacing, items aligned to the line box, the visual order of right-to-left
// lines, and a drawing item's width changed after formatting.
#include <algorithm>
#include <unicode/uchar.h>

#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/layout/CRVFData_p.h"

using namespace rvlayout;

// Widens the waiting tab so that the pieces placed after it end at the tab position, or are
// centred on it. This has to wait until those pieces are placed, because their total width decides
// the shift.
void TCustomRVFormattedData::FinishPendingTab(TRVLineFormatState& State) {
    if (State.PendingTab < 0) return;
    int tabNo = State.PendingTab;
    // Cleared before the early exits below, so that a tab is never finished twice.
    State.PendingTab = -1;
    if (tabNo >= State.DrawItemIndex) return;
    // A tab position beyond the right edge of the line is pulled back to that edge.
    int position = std::min(State.PendingTabPos, State.LineWidth + State.LineLeft);
    const TRVDrawLineInfo& last = *DrawItems[State.DrawItemIndex - 1];
    TRVDrawLineInfo& tab = *DrawItems[tabNo];
    int end = last.Left + last.Width;
    // With the position at 200, the tab ending at 50 and the text after it ending at 90, right
    // alignment shifts by 110. Centring shifts by (400 - 50 - 90) / 2 = 130, which puts the text
    // at 180 to 220.
    int shift =
        State.PendingTabAlign == 1 ? position - end : (2 * position - (tab.Left + tab.Width) - end) / 2;
    // Text that already reaches past the position leaves the tab at the width it has.
    if (shift <= 0) return;
    tab.Width += shift;
    for (int i = tabNo + 1; i < State.DrawItemIndex; ++i)
        DrawItems[i]->Left += shift;
    // The next piece is placed from X, so X must move along with the pieces.
    State.X += shift;
}

// Settles the line from State.LineStart to Count - 1 and returns how far the next line must move
// from this line's baseline plus descent. Vertical alignment comes first, since spacing and the
// final bottom are measured from the tops it sets; reordering comes after the horizontal steps,
// since it reads their final positions and widths.
int TCustomRVFormattedData::FinishLine(TRVLineFormatState& State, bool IsParaEnd, int Count) {
    // The first call comes before there is a line to finish, so it only clears the flag.
    if (State.IsFirstLine) {
        State.IsFirstLine = false;
        return 0;
    }
    int first = State.LineStart, last = Count - 1;
    if (last < first || last < 0) return 0;
    const TRVDrawLineInfo& lastItem = *DrawItems[last];
    if (LiveItem(lastItem.ItemNo).GetBoolValue(iqFullLine)) return 0;
    TRVStyle& style = *State.Style;
    int paraNo = GetItemPara(lastItem.ItemNo);
    const TParaInfo& para = *style.ParaStyles().GetItem(paraNo);
    TRVBiDiMode bidi = GetParaBiDiMode(paraNo);
    TRVAlignment align = para.Alignment;
    // A paragraph with a set direction is never stretched; its justified lines are laid out as
    // left aligned.
    if (align == rvaJustify && bidi != rvbdUnspecified) align = rvaLeft;
    bool justified = align == rvaJustify && !IsParaEnd;
    int free = 0;
    if (align != rvaLeft && !(align == rvaJustify && IsParaEnd)) {
        // For a line that starts at 10, is 300 wide and has its last piece ending at 210, 100 is
        // free. Right alignment keeps a negative value, which moves an overlong line left to end
        // at the edge, while centring stops at 0.
        free = SaturatedInt(int64_t(State.LineWidth) + State.LineLeft -
                            (int64_t(lastItem.Left) + lastItem.Width));
        if (align == rvaCenter) free = std::max(free / 2, 0);
    }
    if (State.HasLineAlignedItems) AlignLineItems(State, first, last);
    int64_t s = 0;
    if (para.LineSpacingType == rvlsSpaceBetween && para.LineSpacing >= 0) {
        s = ScaleY(para.LineSpacing, State.Resolution);
    } else if (para.LineSpacingType == rvlsPercent && para.LineSpacing != 100 && para.LineSpacing >= 50) {
        int top = INT32_MAX, bottom = INT32_MIN;
        for (int i = first; i <= last; ++i) {
            const TRVDrawLineInfo& d = *DrawItems[i];
            // Percent spacing depends on the text alone, so a tall picture does not enlarge it.
            // Text 20 high at 150 percent adds 10, and at 80 percent takes away 4.
            if (GetItemStyle(d.ItemNo) < 0) continue;
            top = std::min(top, d.Top);
            bottom = std::max(bottom, d.Top + d.Height);
        }
        // Without text pieces top stays above bottom, and the spacing remains 0.
        if (top <= bottom) s = (int64_t(bottom) - top) * (int64_t(para.LineSpacing) - 100) / 100;
    }
    int spacing = StyleLength(s);
    if (spacing != 0)
        for (int i = first; i <= last; ++i)
            DrawItems[i]->ExtraSpaceBelow = spacing;
    if (!justified) {
        if (free != 0)
            for (int i = first; i <= last; ++i)
                DrawItems[i]->Left += free;
    } else if (last > first && free > 0) {
        // The gaps after the line's last tab (or after its first piece) grow.
        int start = first + 1;
        for (int i = last; i >= first; --i)
            if (GetItemStyle(DrawItems[i]->ItemNo) == rvsTab) {
                start = i + 1;
                break;
            }
        int k = 0;
        for (int i = start; i <= last; ++i) {
            const TRVDrawLineInfo& d = *DrawItems[i];
            // A gap is a piece that begins with a space; spaces further inside a piece are not
            // stretched.
            if (d.Length > 0 && GetItemStyle(d.ItemNo) >= 0 && CharAt(d.ItemNo, d.Offs) == u' ') ++k;
        }
        for (int i = start; i <= last && k > 0; ++i) {
            TRVDrawLineInfo& d = *DrawItems[i];
            if (!(d.Length > 0 && GetItemStyle(d.ItemNo) >= 0 && CharAt(d.ItemNo, d.Offs) == u' ')) continue;
            // Dividing what is left by the gaps that are left loses nothing to rounding: 10 over
            // three gaps gives 3, 3 and 4.
            int share = free / k;
            d.SpaceBefore += share;
            d.Width += share;
            free -= share;
            --k;
        }
        for (int i = first + 1; i <= last; ++i)
            DrawItems[i]->Left = DrawItems[i - 1]->Left + DrawItems[i - 1]->Width;
    }
    ReorderBiDiLine(State, first, last);
    // The next line begins right below the lowest piece of this one, its
    // spacing included: the spacing and what aligned items add, and never
    // a descent that no piece reaches. A partial re-format, which knows
    // only the pieces, starts from the same place.
    int64_t bottom = INT64_MIN;
    for (int i = first; i <= last; ++i) {
        const TRVDrawLineInfo& d = *DrawItems[i];
        bottom = std::max(bottom, int64_t(d.Top) + d.Height + d.ExtraSpaceBelow);
    }
    // With the baseline at 100, a descent of 5 and the lowest piece ending at 115, the result is
    // 10. It is negative when no piece reaches the descent.
    return SaturatedInt(bottom - (int64_t(State.BaselineY) + State.LineDescent));
}

// Places items aligned to the line box against the box that the other pieces make, then returns
// how far the line reaches below that box.
int TCustomRVFormattedData::AlignLineItems(TRVLineFormatState& State, int First, int Last) {
    // The comparison relies on the box alignments standing from vaAbsTop onwards in the enum.
    // Everything else is reported as vaBaseline, which here means that the piece helps to make the
    // box.
    auto aligned = [&](int i) -> TRVVAlign {
        auto* rect = dynamic_cast<const TRVRectItemInfo*>(&LiveItem(DrawItems[i]->ItemNo));
        return rect && rect->VAlign >= vaAbsTop ? rect->VAlign : vaBaseline;
    };
    int boxTop = INT32_MAX, boxBottom = INT32_MIN;
    for (int i = First; i <= Last; ++i) {
        if (aligned(i) != vaBaseline) continue;
        boxTop = std::min(boxTop, DrawItems[i]->Top);
        boxBottom = std::max(boxBottom, DrawItems[i]->Top + DrawItems[i]->Height);
    }
    if (boxTop > boxBottom) {
        // Only aligned items: the box the line's baseline made.
        boxTop = State.BaselineY - State.LineAscent;
        boxBottom = State.BaselineY + State.LineDescent;
    }
    int overshoot = 0;
    for (int i = First; i <= Last; ++i) {
        TRVDrawLineInfo& d = *DrawItems[i];
        switch (aligned(i)) {
        case vaAbsTop:
            d.Top = boxTop;
            break;
        case vaAbsBottom:
            d.Top = boxBottom - d.Height;
            break;
        case vaAbsMiddle: {
            // Rounded down, so that a line moved by a partial re-format
            // keeps its items where a full format puts them.
            int sum = boxTop + boxBottom - d.Height;
            // Plain division rounds towards zero: a sum of -3 would give -1, while this gives -2.
            d.Top = sum >= 0 ? sum / 2 : -((1 - sum) / 2);
            break;
        }
        default:
            continue;
        }
        // An item taller than the box can stick out above it. With a box from 0 to 20, a
        // bottom-aligned item 30 high gets top -10, so the whole line moves down by 10 and the
        // method returns 10.
        overshoot = std::max(overshoot, boxTop - d.Top);
    }
    int lowest = INT32_MIN;
    for (int i = First; i <= Last; ++i) {
        DrawItems[i]->Top += overshoot;
        lowest = std::max(lowest, DrawItems[i]->Top + DrawItems[i]->Height);
    }
    return std::max(lowest - boxBottom, 0);
}

namespace {

// The direction of a character: 1 left to right, 2 right to left, 0 neither.
int CharDirection(char16_t Ch) {
    switch (u_charDirection(Ch)) {
    case U_LEFT_TO_RIGHT:
        return 1;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
        return 2;
    // Digits, spaces and punctuation end up here, and the caller picks a direction for them.
    default:
        return 0;
    }
}

} // namespace

void TCustomRVFormattedData::ReorderBiDiLine(TRVLineFormatState& State, int First, int Last) {
    const TRVDrawLineInfo& firstItem = *DrawItems[First];
    int paraNo = GetItemPara(firstItem.ItemNo);
    TRVBiDiMode mode = GetParaBiDiMode(paraNo);
    if (mode == rvbdUnspecified) return;
    int paraDir = mode == rvbdRightToLeft ? 2 : 1;
    // The first line of a right-to-left paragraph keeps its first indent on
    // the right, or its marker's overhang.
    if (mode == rvbdRightToLeft && firstItem.Offs <= 1 &&
        !LiveItem(firstItem.ItemNo).GetContinuesParagraph()) {
        int shift = 0;
        if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&LiveItem(firstItem.ItemNo)))
            shift = ScaleX(marker->GetLeftOverhang(State.Style), State.Resolution);
        else
            shift = -ScaleX(State.Style->ParaStyles().GetItem(paraNo)->FirstIndent, State.Resolution);
        // A negative first indent reaches no further right than the text.
        if (KeepsLinesInside()) shift = std::min(shift, State.ParaRightIndent);
        if (shift != 0)
            for (int i = First; i <= Last; ++i)
                DrawItems[i]->Left += shift;
    }
    // Even a line of one piece needs the shift above, so this exit must stay below it.
    if (Last == First) return;
    std::vector<int> dirs;
    int prevLastDir = 0;
    for (int i = First; i <= Last; ++i) {
        const TRVDrawLineInfo& d = *DrawItems[i];
        // Pieces without characters, such as pictures and tabs, follow the paragraph's direction.
        int firstDir = paraDir, lastDir = paraDir;
        if (d.Length > 0 && GetItemStyle(d.ItemNo) >= 0) {
            int styleDir = State.Style->TextStyles().GetItem(GetItemStyle(d.ItemNo))->BiDiMode;
            auto dirOf = [&](int Offs) {
                int dir = CharDirection(CharAt(d.ItemNo, Offs));
                if (dir == 0)
                    dir = styleDir == rvbdRightToLeft ? 2 : styleDir == rvbdLeftToRight ? 1 : paraDir;
                return dir;
            };
            firstDir = dirOf(d.Offs);
            lastDir = dirOf(d.Offs + d.Length - 1);
        }
        // A piece takes its own direction only if it starts in the direction in which the piece
        // before it ended; otherwise it counts as the paragraph's. In a right-to-left paragraph,
        // pieces running right, left, left, right to left in turn need this to anchor the inner
        // run.
        int dir = i > First && firstDir == prevLastDir ? firstDir : paraDir;
        dirs.push_back(dir);
        prevLastDir = lastDir;
    }
    // The visual order: runs of the other direction are reversed in place.
    std::vector<int> order;
    int insertAt = 0;
    for (int i = First; i <= Last; ++i) {
        int dir = dirs[std::size_t(i - First)];
        if (paraDir == 1) {
            if (dir == 1) {
                order.push_back(i);
                insertAt = int(order.size());
            } else {
                order.insert(order.begin() + insertAt, i);
            }
        } else if (dir == 2) {
            // Each piece in the paragraph's direction goes to the far left, and the pieces of an
            // opposite run line up just after it. Directions 2, 2, 1, 2 give the order 3, 1, 2, 0.
            order.insert(order.begin(), i);
            insertAt = 1;
        } else {
            order.insert(order.begin() + insertAt, i);
            ++insertAt;
        }
    }
    // The gaps must be read before the loop below overwrites Left. Each gap travels with its
    // piece, so the line keeps its total width and its left edge.
    std::vector<int> gaps(std::size_t(Last - First + 1), 0);
    for (int i = First + 1; i <= Last; ++i)
        gaps[std::size_t(i - First)] =
            DrawItems[i]->Left - (DrawItems[i - 1]->Left + DrawItems[i - 1]->Width);
    int x = DrawItems[First]->Left;
    for (int i : order) {
        x += gaps[std::size_t(i - First)];
        DrawItems[i]->Left = x;
        x += DrawItems[i]->Width;
    }
}

// Changes one width without formatting the line again; the paragraph's alignment decides which
// neighbours move.
void TCustomRVFormattedData::ChangeDrawItemWidth(int DrawItemNo, int NewWidth) {
    TRVDrawLineInfo& item = *DrawItems[DrawItemNo];
    int d = NewWidth - item.Width;
    if (d == 0) return;
    FWidthFree = {};
    int first, last;
    GetLineDrawItemRange(DrawItemNo, first, last);
    TRVStyle* style = GetRVStyle();
    TRVAlignment align = style ? style->ParaStyles().GetItem(GetItemPara(item.ItemNo))->Alignment : rvaLeft;
    item.Width = NewWidth;
    if (align == rvaRight) {
        // The right edge stays fixed: this piece and those before it move left by the growth, and
        // the ones after it stay.
        for (int i = first; i <= DrawItemNo; ++i)
            DrawItems[i]->Left -= d;
        return;
    }
    if (align == rvaJustify) {
        // The justification space of the line gives the width back first;
        // its pieces stand one after the other.
        int k = 0;
        for (int i = first; i <= last; ++i)
            if (DrawItems[i]->SpaceBefore > 0) ++k;
        // Only growth takes space back. For a growth of 10 over three gaps each gives up to 3, and
        // the line becomes at least 1 longer.
        int share = k > 0 && d > 0 ? d / k : 0;
        for (int i = first; i <= last; ++i) {
            TRVDrawLineInfo& p = *DrawItems[i];
            int give = std::min(p.SpaceBefore, share);
            if (give <= 0) continue;
            p.SpaceBefore -= give;
            // SpaceBefore is counted in Width, so both must shrink together.
            p.Width -= give;
        }
        for (int i = first + 1; i <= last; ++i)
            DrawItems[i]->Left = DrawItems[i - 1]->Left + DrawItems[i - 1]->Width;
        return;
    }
    for (int i = DrawItemNo + 1; i <= last; ++i)
        DrawItems[i]->Left += d;
}
