// Line building: items and pieces of text placed on lines from left to
// right, text fitted to the free width, wrap points and soft hyphens, new
// lines with their indents and paragraph spacing, rectangle and full-line
// items, and hyperlink numbers.
#include <algorithm>
#include <unicode/uchar.h>

#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVTextItems.h"
#include "richtext/engine/layout/CRVFData_p.h"

using namespace rvlayout;

namespace {

// Moves a character count forward over the second half of a surrogate pair
// and the combining marks that belong to the character before it.
int NextBoundary(const WideString& Text, int Index) {
    // An index at either end of the text comes back unchanged. The pair is stepped over before the
    // marks, because marks may follow it: with "e" and a combining acute, index 1 becomes 2, so
    // the accent stays with its letter.
    int n = int(Text.size());
    if (Index > 0 && Index < n && IsLowSurrogate(Text[std::size_t(Index)]) &&
        IsHighSurrogate(Text[std::size_t(Index - 1)]))
        ++Index;
    while (Index > 0 && Index < n &&
           (U_GET_GC_MASK(Text[std::size_t(Index)]) & (U_GC_MN_MASK | U_GC_ME_MASK)))
        ++Index;
    return Index;
}

// Moves a character count back to the start of the character it cuts.
int PrevBoundary(const WideString& Text, int Index) {
    // Walks back over marks and half pairs in one loop, since a mark may stand behind a surrogate
    // pair. It can pass the place a piece begins at, so the caller has to check the result against
    // its own start.
    while (Index > 0 && Index < int(Text.size()) &&
           ((U_GET_GC_MASK(Text[std::size_t(Index)]) & (U_GC_MN_MASK | U_GC_ME_MASK)) ||
            (IsLowSurrogate(Text[std::size_t(Index)]) && IsHighSurrogate(Text[std::size_t(Index - 1)]))))
        --Index;
    return Index;
}

} // namespace

// ---------------------------------------------------------------- text style and text

void TCustomRVFormattedData::SelectTextStyle(TRVLineFormatState& State, int ItemNo) {
    const TCustomRVItemInfo& item = LiveItem(ItemNo);
    int style = GetActualStyle(item);
    // Two things are remembered apart: the font on the canvas and the measured text. A null
    // StyleInfo means that other code has used the font cache since, so the font is selected again
    // even if the style number is the same.
    if (style != State.CurTextStyle || !State.StyleInfo) {
        State.FontCache->LastStyleNo = State.CurTextStyle;
        State.FontCache->DefBiDiMode = GetParaBiDiMode(item.ParaNo);
        State.StyleInfo = State.FontCache->GetItem(style);
        State.CurTextStyle = style;
        State.VerticalOffset = State.StyleInfo->VerticalOffset;
        const TFontInfo& textStyle = *State.StyleInfo->TextStyle;
        const TRVScreenDeviceResolution& r = State.Resolution;
        if (textStyle.CharSpacing != 0 && (r.DevicePpiX != r.ScreenPpiX) &&
            GetItemBiDiMode(ItemNo) == rvbdUnspecified)
            State.Canvas->SetTextCharacterExtra(ScaleX(textStyle.CharSpacing, r));
    }
    // Taken on every call, before the early return, because it depends on the flags and not just
    // on a change of style.
    State.Lead = (State.Flags & rvflUseExternalLeading) ? State.StyleInfo->TextMetric.tmExternalLeading : 0;
    // A justified item comes here once for each word and again for each new line; its text is
    // converted and measured the first time and reused after that.
    if (State.TextItemNo == ItemNo) return;
    // The item's characters as shown, one unit each, and their advances.
    State.TextItemNo = ItemNo;
    State.Raw.clear();
    RVItemTextToWide(GetItemText(ItemNo), item.ItemOptions, State.StyleInfo->CodePage, State.Raw);
    bool allCaps = State.StyleInfo->TextStyle->StyleEx & rvfsAllCaps;
    // Raw keeps the real characters, which the search for spaces and soft hyphens reads; Display
    // is what is drawn, with capitals or special signs in place, and is the one measured.
    State.Display =
        AdjustTextForDisplay(State.Raw, allCaps, false, GetOptions() & rvoShowSpecialCharacters, false);
    std::size_t n = State.Display.size();
    State.Advances.resize(n);
    // One entry more than there are characters, so that a run's width is the difference of two
    // entries. Advances 5, 7, 6 give 0, 5, 12, 18, and the last two characters take 18 - 5 = 13.
    State.Prefix.resize(n + 1);
    GetTextAdvancesW(*State.Canvas, State.Display, State.Advances.data());
    State.Prefix[0] = 0;
    for (std::size_t i = 0; i < n; ++i)
        State.Prefix[i + 1] = State.Prefix[i] + State.Advances[i];
}

// How many of the N characters from Pos fit into Free pixels.
static int FitText(const TRVLineFormatState& State, int Pos, int N, int Free, bool Wraps) {
    if (N <= 0) return 0;
    // Without wrapping everything stays on the line, however far it runs past the edge.
    if (!Wraps) return N;
    int whole = PieceWidth(State, Pos, N);
    if (whole <= Free && Free >= 0) return N;
    // Binary search over the running widths; lo holds a count known to fit, or 0. With advances 5,
    // 7, 6 and 12 pixels free, 2 characters fit (12), 3 do not (18), and the answer is 2.
    int lo = 0, hi = N;
    // The largest count whose width is within the free width.
    while (lo < hi) {
        // Rounded up, or the loop would never end once hi is lo + 1 and mid fits.
        int mid = (lo + hi + 1) / 2;
        if (PieceWidth(State, Pos, mid) <= Free)
            lo = mid;
        else
            hi = mid - 1;
    }
    const WideString& raw = State.Raw;
    int hyphen = State.StyleInfo->HyphenWidth;
    // A run that ends at a soft hyphen shows a hyphen, which must fit too.
    while (lo > 0 && raw[std::size_t(Pos + lo - 1)] == SoftHyphen &&
           PieceWidth(State, Pos, lo) + hyphen > Free)
        --lo;
    // A line never ends just before a soft hyphen.
    if (lo > 0 && lo < N && raw[std::size_t(Pos + lo)] == SoftHyphen) --lo;
    int bounded = NextBoundary(raw, Pos + lo) - Pos;
    // The cut must not split a character from its marks. The longer run is taken if it still fits
    // and stays within N, otherwise the whole character is left for later.
    if (bounded != lo)
        lo = bounded <= N && PieceWidth(State, Pos, bounded) <= Free ? bounded
                                                                     : PrevBoundary(raw, Pos + lo) - Pos;
    // Going back to a boundary may lead to before Pos when the piece itself begins at a mark; that
    // counts as nothing fitting.
    return std::max(lo, 0);
}

// ---------------------------------------------------------------- placing items

void TCustomRVFormattedData::FormatItemPart(TRVLineFormatState& State, int ItemNo, int Offset, int Length) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    // Just the first part of an item can open a paragraph or a forced line. Later parts of a
    // justified item come with Offset above 0 and must not set the flag again, or each word would
    // start a line.
    if (!item.GetContinuesParagraph() && Offset == 0) {
        State.StartsNewLine = true;
        State.SkipSpace = false;
    }
    if (item.StyleNo >= 0) {
        FormatTextPart(State, ItemNo, Offset, Length);
        return;
    }
    // Text has a style number of 0 or more. Of the rest, whatever is not a rectangle item, breaks
    // included, takes a line for itself.
    if (!dynamic_cast<TRVRectItemInfo*>(&item)) {
        FormatFullLineItem(State, ItemNo);
        State.CurTextStyle = -1;
        return;
    }
    PlaceRectItem(State, ItemNo);
    // Items measure with fonts of their own on the run's canvas; no space
    // waits to be skipped behind them.
    State.CurTextStyle = -1;
    State.SkipSpace = false;
    if (item.GetBoolValueEx(iqxHyperlink, State.Style)) {
        // The item was inserted just now and the index moved past it, hence the - 1. The number is
        // used up even when no areas are collected, so numbering is the same with and without the
        // flag.
        if (State.Flags & rvflUseJumps)
            AddJump(State, State.DrawItemIndex - 1, State.JumpCount, item.GetJumpCursor(State.Style));
        item.JumpID = State.JumpCount++;
    }
}

// The space between two paragraphs is the sum of both settings, not the larger: 6 after and 10
// before give 16. They are added first and scaled once, which avoids rounding twice. The first
// item has just its own space.
int TCustomRVFormattedData::SpacingBefore(const TRVLineFormatState& State, int ItemNo) const {
    TParaInfos& paras = State.Style->ParaStyles();
    int64_t spacing = paras.GetItem(GetItemPara(ItemNo))->SpaceBefore;
    if (ItemNo > 0) spacing += paras.GetItem(GetItemPara(ItemNo - 1))->SpaceAfter;
    return ScaleY(spacing, State.Resolution);
}

void TCustomRVFormattedData::FormatFullLineItem(TRVLineFormatState& State, int ItemNo) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    // The order matters: a waiting tab is settled while its line is still open, then the line is
    // finished, and then the extra height of finished lines moves the baseline before a new top is
    // computed.
    FinishPendingTab(State);
    State.BaselineY += FinishLine(State, true, State.DrawItemIndex) + State.FinishedLineExtra;
    State.FinishedLineExtra = 0;
    // The next top is BaselineY + LineDescent, so space above a line is made by enlarging the
    // descent of the line before it.
    State.LineDescent += SpacingBefore(State, ItemNo);
    const TRVScreenDeviceResolution& r = State.Resolution;
    std::unique_ptr<TRVDrawLineInfo> drawItem;
    if (item.StyleNo == rvsBreak) {
        State.LineDescent += ScaleY(State.Style->ParaStyles().GetItem(0)->SpaceBefore, r);
        // The break is 2 * d + 1 high, with d above its middle row and d below. With d = 5,
        // baseline 100 and descent 4, its top is 104, the baseline goes to 110 and the descent is
        // 5, so the next line starts at 115, right below it.
        int d = ScaleY(5, r);
        drawItem = std::make_unique<TRVDrawLineInfo>(State.LeftMargin, State.BaselineY + State.LineDescent,
                                                     TextWidth, 2 * d + 1, ItemNo, true);
        State.BaselineY += d + State.LineDescent + 1;
        State.LineDescent = State.LineAscent = d;
    } else {
        const TParaInfo& para = *State.Style->ParaStyles().GetItem(item.ParaNo);
        int left = para.LeftIndent, right = para.RightIndent;
        if (KeepsLinesInside()) {
            left = std::max(left, 0);
            right = std::max(right, 0);
        }
        // Computed in 64 bits and then saturated, so that extreme indents cannot overflow the
        // width.
        State.LineWidth = SaturatedInt(int64_t(TextWidth) - ScaleX(int64_t(left) + right, r));
        drawItem = (State.Flags & rvflShareContents) ? item.CreatePrintingDrawItem(this, r)
                                                     : std::make_unique<TRVDrawLineInfo>();
        int descent = 0, shift = 0;
        item.AdjustToDocWidth(State.LineWidth, *drawItem, State.ItemFlagB, State.ItemFlagA, *State.Canvas,
                              this, &r, State.Flags & rvflPrinting, descent, shift);
        auto& nonText = static_cast<TRVNonTextItemInfo&>(item);
        int width = drawItem->Width, height = drawItem->Height;
        // Device-sized items have already put their final size in the drawing item; for the others
        // the size is in style units and is scaled here.
        if (!item.GetBoolValueEx(iqxDeviceSized, State.Style)) {
            width = ScaleX(nonText.GetWidth(State.Style), r);
            height = ScaleY(nonText.GetHeight(State.Style), r);
        }
        int64_t x = int64_t(ScaleX(left, r)) + State.LeftMargin;
        // A right-aligned item wider than the line sticks out to the left, while a centred one is
        // held at the left edge: with a line of 300 and an item of 400, x moves by -100 in the
        // first case and by 0 in the second.
        if (para.Alignment == rvaRight)
            x += State.LineWidth - width;
        else if (para.Alignment == rvaCenter)
            x += std::max((State.LineWidth - width) / 2, 0);
        drawItem->SetData(SaturatedInt(x + shift), State.BaselineY + State.LineDescent, ItemNo, true);
        drawItem->SetSize(width, height);
        // The baseline is put at the item's bottom edge with no descent, so whatever follows
        // starts directly under it.
        State.BaselineY += State.LineDescent + height;
        State.LineAscent = height;
        State.LineDescent = 0;
    }
    State.LineStart = State.DrawItemIndex;
    SetItemDrawItemNo(ItemNo, State.DrawItemIndex);
    DrawItems.Insert(State.DrawItemIndex++, std::move(drawItem));
    item.CollectJumps(State.JumpCount);
    State.CharsOnLine = 0;
    State.X = 0;
}

// One rectangle item (a picture, a control, a tab) placed on the current
// line, or on a new one when it does not fit; a tab takes its width from
// the tab stop it reaches.
class TCustomRVFormattedData::TRectPlacement {
public:
    // The item must be a TRVRectItemInfo, because the cast is not checked here; FormatItemPart
    // tests for it before it calls PlaceRectItem. An object serves for one placement.
    TRectPlacement(TCustomRVFormattedData& Data, TRVLineFormatState& State, int ItemNo)
        : D(Data), S(State), ItemNo(ItemNo), Item(static_cast<TRVRectItemInfo&>(Data.LiveItem(ItemNo))),
          R(State.Resolution), Style(*State.Style), IsTab(Item.StyleNo == rvsTab) {}

    // Each step needs the ones before it: the vertical shift may be a share of the height, the
    // choice of line needs the width, and the ascent is taken after a possible StartNewLine, which
    // clears HasLineAlignedItems. Position and tab width come last, when X and the line's left
    // edge are final.
    void Run() {
        MakeDrawItem();
        if (IsTab) MeasureTab();
        TakeVerticalShift();
        TakeLine();
        TakeAscent();
        int top = Stays ? StayOnLine() : OpenLine();
        int left = S.X + S.LineLeft + HShift;
        if (IsTab) ReachTabStop(left);
        DrawItem->SetData(left, top, ItemNo, !Stays);
        DrawItem->Width = Width;
        DrawItem->Height = Height;
        DrawItem->Offs = DrawItem->Length = 0;
        // X counts from the line's left edge, while the drawing item's left is a document
        // position. For a tab stop at 100, LineLeft 10 and X 30, the tab starts at 40, is 60 wide
        // and leaves X at 90, which is 100 in the document.
        S.X += Width + HShift;
        D.SetItemDrawItemNo(ItemNo, S.DrawItemIndex);
        D.DrawItems.Insert(S.DrawItemIndex++, std::move(DrawItem));
        if (Stays) ++S.CharsOnLine;
    }

private:
    TCustomRVFormattedData& D;
    TRVLineFormatState& S;
    int ItemNo;
    TRVRectItemInfo& Item;
    const TRVScreenDeviceResolution& R;
    TRVStyle& Style;
    bool IsTab;
    TRVBiDiMode BiDi = rvbdUnspecified;
    std::unique_ptr<TRVDrawLineInfo> DrawItem;
    int Descent = 0, HShift = 0, VShift = 0;
    int Width = 0, Height = 0;
    int TabPosition = 0;
    AnsiString Leader;
    TRVTabAlign TabAlign = rvtaLeft;
    // Stays false for an item that opens a paragraph or a forced line, since TakeLine tests the
    // fit just for items that continue a paragraph.
    bool Stays = false; // on the current line
    int Ascent = 0;
    bool LineAligned = false;

    void MakeDrawItem() {
        const TParaInfo& para = *Style.ParaStyles().GetItem(Item.ParaNo);
        DrawItem = (S.Flags & rvflShareContents) ? Item.CreatePrintingDrawItem(&D, R)
                                                 : std::make_unique<TRVDrawLineInfo>();
        int64_t indents = int64_t(para.LeftIndent) + para.RightIndent + para.FirstIndent;
        // The left and first-line indents are limited together, as the first line starts at their
        // sum. Left 20, first -30 and right 10 take 10 from the width here, and 0 without the
        // limit.
        if (D.KeepsLinesInside())
            indents = std::max<int64_t>(int64_t(para.LeftIndent) + para.FirstIndent, 0) +
                      std::max(para.RightIndent, 0);
        int available = SaturatedInt(int64_t(D.TextWidth) - ScaleX(indents, R));
        Item.AdjustToDocWidth(available, *DrawItem, S.ItemFlagB, S.ItemFlagA, *S.Canvas, &D, &R,
                              S.Flags & rvflPrinting, Descent, HShift);
        Width = DrawItem->Width;
        Height = DrawItem->Height;
        if (!Item.GetBoolValueEx(iqxDeviceSized, &Style)) {
            Width = ScaleX(Item.GetWidth(&Style), R);
            Height = ScaleY(Item.GetHeight(&Style), R);
            Descent = ScaleY(Descent, R);
        }
        BiDi = D.GetBiDiMode();
    }

    // X is a document position, not an offset in the line. The answer depends on the paragraph
    // indents that StartNewLine stores, so it has to be asked again after a new line.
    void NextTab(int X) {
        Style.GetNextTab(Item.ParaNo, X, R, TabPosition, Leader, TabAlign, BiDi, S.ParaLeftIndent,
                         S.ParaRightIndent);
    }

    // The width the tab takes on the current line, to learn whether it fits.
    void MeasureTab() {
        // This tab ends the text that an earlier right or centred tab was waiting for, so that one
        // is settled before X is read.
        D.FinishPendingTab(S);
        NextTab(S.X + S.LineLeft);
        Width = TabPosition - S.X - S.LineLeft;
        // A stop past the right edge keeps its full width, which makes TakeLine find that the tab
        // does not fit.
        if (TabPosition > S.LineWidth + S.LineLeft) return;
        // Text at a right tab grows back from the stop, so the tab itself may shrink to nothing
        // and needs no room of its own.
        if (TabAlign == rvtaRight)
            Width = 0;
        else if (TabAlign == rvtaCenter)
            Width = std::max((TabPosition - S.X - S.LineLeft) + (TabPosition - S.LineWidth - S.LineLeft), 0);
    }

    // An item with a text style of its own sits at that style's offset.
    void TakeVerticalShift() {
        int associated = Item.GetAssociatedTextStyleNo();
        if (associated == -1) {
            // A relative shift is a percentage of the item's scaled height: 25 with a height of 40
            // raises it by 10.
            VShift =
                Item.VShiftAbs ? ScaleY(Item.VShift, R) : StyleLength(int64_t(Height) * Item.VShift / 100);
            return;
        }
        if (associated == rvsDefStyle) associated = Item.GetActualStyleNo(&Style);
        S.FontCache->LastStyleNo = S.CurTextStyle;
        VShift = S.FontCache->GetItem(associated)->VerticalOffset;
        S.CurTextStyle = associated;
        // The cache now has the associated style selected, so the stored information no longer
        // matches; null makes the next text select its font again.
        S.StyleInfo = nullptr;
    }

    void TakeLine() {
        if (Item.GetContinuesParagraph()) {
            bool fits = S.X + Width <= S.LineWidth && !(S.MaxLength > 0 && S.CharsOnLine == S.MaxLength);
            bool afterMarker = ItemNo > 0 && D.LiveItem(ItemNo - 1).StyleNo == rvsListMarker;
            // An item directly after a list marker stays even when too wide, so that a marker is
            // not left alone on its line.
            Stays = fits || !D.ParaWraps(Item.ParaNo) || afterMarker;
        }
        if (Stays) return;
        // Cleared before StartNewLine, which reads it to tell a wrapped line from a new paragraph
        // when it chooses indents and spacing.
        if (Item.GetContinuesParagraph()) S.StartsNewLine = false;
        D.StartNewLine(S, ItemNo, Item.GetContinuesParagraph());
        // StartNewLine does not reset X; its callers do.
        S.X = 0;
        if (IsTab) NextTab(S.X + S.LineLeft);
    }

    void TakeAscent() {
        switch (Item.VAlign) {
        case vaBaseline:
            Ascent = Height - Descent;
            break;
        case vaMiddle:
            Ascent = Height / 2;
            break;
        default:
            // Ascent stays 0, so an item aligned to the line does not move the baseline by its own
            // height.
            LineAligned = true;
            S.HasLineAlignedItems = true;
            break;
        }
    }

    // Both answer the item's top.
    int StayOnLine() {
        // The line is raised first because that moves the baseline the top is measured from. With
        // baseline 100, line ascent 20 and an item of height 50 and descent 10, the baseline goes
        // to 120, the top is 80 and the line's descent is at least 10.
        D.RaiseLine(S, Ascent + VShift);
        if (!LineAligned) S.LineDescent = std::max(S.LineDescent, Height - Ascent - VShift);
        return S.BaselineY - Ascent - VShift;
    }

    int OpenLine() {
        // Height left over from finished lines is added once, by whatever opens the next line, and
        // then cleared. It must go in before the top is computed, or the new line would overlap
        // the one above.
        S.BaselineY += S.FinishedLineExtra;
        S.FinishedLineExtra = 0;
        int top = S.BaselineY + S.LineDescent;
        S.LineAscent = Ascent + VShift;
        S.BaselineY += S.LineDescent + S.LineAscent;
        S.LineDescent = LineAligned ? 0 : Height - S.LineAscent;
        S.LineStart = S.DrawItemIndex;
        return top;
    }

    // A right or centred tab waits for the text after it.
    void ReachTabStop(int Left) {
        // Asked again from the real left edge, which includes the item's shift and, after a wrap,
        // the new line's indents.
        NextTab(Left);
        static_cast<TRVTabItemInfo&>(static_cast<TCustomRVItemInfo&>(Item)).Leader = Leader;
        Width = TabPosition - Left;
        if (TabAlign == rvtaRight)
            Width = 0;
        else if (TabAlign == rvtaCenter)
            Width = std::max((TabPosition - Left) + (TabPosition - S.LineWidth - S.LineLeft), 0);
        if (TabAlign != rvtaLeft) {
            // The tab is not inserted yet; this is the index Run gives it right afterwards, so
            // nothing may be inserted in between.
            S.PendingTab = S.DrawItemIndex;
            S.PendingTabAlign = TabAlign == rvtaRight ? 1 : 2;
            S.PendingTabPos = TabPosition;
        }
        Width = std::max(Width, 0);
    }
};

void TCustomRVFormattedData::PlaceRectItem(TRVLineFormatState& State, int ItemNo) {
    TRectPlacement(*this, State, ItemNo).Run();
}

void TCustomRVFormattedData::FormatJustifiedText(TRVLineFormatState& State, int ItemNo) {
    int n = ItemLength(ItemNo);
    // An empty item still needs a drawing item, which the loop below would never make.
    if (n == 0) {
        FormatItemPart(State, ItemNo, 0, 0);
        return;
    }
    // Fills State.Raw before the loop reads it. The reference stays good over the FormatItemPart
    // calls, since they ask for the same item and its text is not converted again.
    SelectTextStyle(State, ItemNo);
    const WideString& raw = State.Raw;
    // Pieces run from a space (or the start) to the next space, so that
    // justification widens the gaps between words.
    for (int pos = 0; pos < n;) {
        // Stepping over a leading space makes every piece at least one character long, so the loop
        // ends. "ab cd  ef" is cut into "ab", " cd", " " and " ef".
        int from = raw[std::size_t(pos)] == u' ' ? pos + 1 : pos;
        int next = from;
        while (next < n && raw[std::size_t(next)] != u' ')
            ++next;
        FormatItemPart(State, ItemNo, pos, next - pos);
        pos = next;
    }
}

// Length characters of a text item from Offset broken into pieces over
// lines: each piece as much as fits, cut back to a wrap point, a word that
// does not fit moving down whole.
class TCustomRVFormattedData::TTextBreaking {
public:
    // Pos and End count from 0 in State.Raw, while drawing items store offsets that count from 1.
    TTextBreaking(TCustomRVFormattedData& Data, TRVLineFormatState& State, int ItemNo, int Offset, int Length)
        : D(Data), S(State), ItemNo(ItemNo), Offset(Offset), Item(Data.LiveItem(ItemNo)), Pos(Offset),
          End(Offset + Length) {}

    void Run() {
        D.SelectTextStyle(S, ItemNo);
        Hyperlink = Item.GetBoolValueEx(iqxHyperlink, S.Style);
        Wraps = D.ParaWraps(Item.ParaNo) && S.WordWrap;
        NewLine = Offset == 0 && !Item.GetContinuesParagraph();
        if (Pos == End) return PlaceEmpty();
        while (Pos < End) {
            bool justOpened = NewLine;
            if (NewLine) OpenLine();
            int count;
            bool skipAfter = false;
            // Nothing was consumed, so the same characters are tried again on a fresh line. There
            // TakePiece must take at least one, which keeps the loop from running forever.
            if (!TakePiece(justOpened, count, skipAfter)) {
                MoveDown();
                continue;
            }
            Place(Pos, count, justOpened);
            Pos += count;
            // The space at the wrap point goes to neither line; the next line
            // learns that it went when it was this piece's last character. A
            // piece placed without one leaves no space to skip behind it.
            S.SkipSpace = false;
            if (skipAfter && Pos < End) {
                ++Pos;
                S.SkipSpace = Pos >= End;
            }
            // Every further piece of this call begins a line.
            NewLine = true;
            S.StartsNewLine = false;
        }
        // The number is used up after the first part, so pieces of that part use JumpCount, and
        // later parts of the same item use JumpCount - 1; both give the same number.
        if (Hyperlink && Offset == 0) Item.JumpID = S.JumpCount++;
    }

private:
    TCustomRVFormattedData& D;
    TRVLineFormatState& S;
    int ItemNo, Offset;
    TCustomRVItemInfo& Item;
    int Pos, End;
    bool Hyperlink = false;
    bool Wraps = false;
    bool NewLine = false;
    bool FirstPiece = true;

    // A zero-length piece gives an empty item a place and a height on the line. It gets no
    // hyperlink area and takes no number from the counter.
    void PlaceEmpty() {
        if (NewLine) {
            D.StartNewLine(S, ItemNo, !S.StartsNewLine);
            S.X = 0;
            S.SkipSpace = false;
        }
        Place(Offset, 0, NewLine);
        S.SkipSpace = false;
        if (Hyperlink) Item.JumpID = -3;
    }

    void OpenLine() {
        D.StartNewLine(S, ItemNo, !S.StartsNewLine);
        // Measuring another item's trimmed space may have changed the font.
        D.SelectTextStyle(S, ItemNo);
        S.X = 0;
        // One space is dropped at each wrap. If the end of the line above already gave one up,
        // SkipSpace is set and this one stays. The test for more than one character left keeps the
        // piece from becoming empty.
        if ((S.Flags & rvflTrim) && !S.SkipSpace && !S.StartsNewLine && End - Pos > 1 &&
            S.Raw[std::size_t(Pos)] == u' ')
            ++Pos;
        S.SkipSpace = false;
    }

    void MoveDown() {
        // Places nothing; it just makes the next pass of the loop open a line, as a wrapped one
        // and not as a new paragraph.
        S.X = 0;
        S.StartsNewLine = false;
        NewLine = true;
    }

    // The characters from Pos that go on this line; false when they move
    // down to the next line instead: nothing fits, or the word does not.
    // A line that was just opened, or follows a list marker, takes at least
    // one character.
    bool TakePiece(bool JustOpened, int& Count, bool& SkipAfter) {
        int n = End - Pos;
        bool afterMarker = Pos == 0 && ItemNo > 0 && D.LiveItem(ItemNo - 1).StyleNo == rvsListMarker;
        bool mayMove = !JustOpened && !afterMarker;
        Count = FittingCount(n);
        if (Count == 0) {
            if (mayMove) return false;
            // Even in a line too narrow for it, one character goes in together with its marks or
            // second half, but never past the end of the part.
            Count = std::min(NextBoundary(S.Raw, Pos + 1) - Pos, n);
        }
        // A wrap point is looked for just when the text was cut short, so Count is below n and the
        // character after the piece can be read.
        if (Count < n && !RVWrapAnywhere && Wraps) return CutAtWrap(n, mayMove, Count, SkipAfter);
        return true;
    }

    int FittingCount(int N) const {
        if (S.MaxLength > 0 && S.CharsOnLine >= S.MaxLength && Wraps) return 0;
        int limit = N;
        // With a MaxLength of 80 and 75 characters on the line, at most 5 more are tried.
        if (S.MaxLength > 0 && Wraps) limit = std::min(N, S.MaxLength - S.CharsOnLine);
        return FitText(S, Pos, limit, S.LineWidth - S.X, Wraps);
    }

    // Cuts the piece of Count of the N characters back to its last wrap
    // point; false when it has none and may move down.
    bool CutAtWrap(int N, bool MayMove, int& Count, bool& SkipAfter) {
        std::u16string_view piece(S.Raw.data() + Pos, std::size_t(N));
        int wrap = WrapPoint(piece, Count);
        // With no wrap point the word moves down whole, unless it already has the line to itself;
        // then it is cut at Count, in the middle of the word.
        if (wrap < 0) return !MayMove;
        bool space = piece[std::size_t(wrap)] == u' ';
        if ((S.Flags & rvflTrim) && space) {
            // In "one two" with 5 characters fitting, the space at 3 is the wrap point: "one" is
            // placed, the space is skipped and "two" starts the next line. Without trimming, the
            // space stays at the end of the first line and Count is 4.
            if (wrap > 0) {
                Count = wrap;
                SkipAfter = true;
            } else {
                // The wrap point is the piece's first character. Cutting before it would give an
                // empty piece, so the space is placed by itself.
                Count = 1;
            }
        } else {
            Count = wrap + 1;
        }
        return true;
    }

    int WrapPoint(std::u16string_view Piece, int Count) const {
        int n = int(Piece.size());
        int wrap = -1;
        if (Item.IsUnicode()) {
            wrap = CanBreakBetween(Piece, Count, Count == n - 1);
        } else {
            // The search also looks at the first character that does not fit, because a space
            // there can hang over the edge. When that is the last character of the part, the
            // trimming test below decides.
            int last = Count + 1 < n ? Count + 1 : Count;
            for (int i = std::min(last, n) - 1; i >= 0 && wrap < 0; --i)
                if (Piece[std::size_t(i)] == u' ') wrap = i;
        }
        bool nextContinues = ItemNo + 1 < D.ItemCount() && D.LiveItem(ItemNo + 1).GetContinuesParagraph();
        // For "one " with 3 characters fitting, the final space is the wrap point if another item
        // continues the paragraph; at the paragraph's end it is not.
        if (wrap < 0 && (S.Flags & rvflTrim) && Piece[std::size_t(Count)] == u' ' &&
            (n - Count > 1 || nextContinues))
            wrap = Count;
        return wrap;
    }

    // A piece of Count characters from At, on the current line or a new one.
    void Place(int At, int Count, bool OnNewLine) {
        const TTextMetric& metric = S.StyleInfo->TextMetric;
        // A positive offset raises the text: the ascent grows by it and the descent shrinks.
        // Ascent 12, descent 3 and offset 4 give 16 above the baseline and -1 below.
        int ascent = metric.tmAscent + S.Lead + S.VerticalOffset;
        auto drawItem = std::make_unique<TRVDrawLineInfo>();
        int top;
        if (OnNewLine) {
            S.BaselineY += S.FinishedLineExtra;
            S.FinishedLineExtra = 0;
            top = S.BaselineY + S.LineDescent;
            S.LineAscent = ascent;
            S.BaselineY += S.LineDescent + S.LineAscent;
            S.LineDescent = metric.tmDescent - S.VerticalOffset;
            S.LineStart = S.DrawItemIndex;
        } else {
            D.RaiseLine(S, ascent);
            top = S.BaselineY - ascent;
            S.LineDescent = std::max(S.LineDescent, metric.tmDescent - S.VerticalOffset);
        }
        int width = Count > 0 ? PieceWidth(S, At, Count) : 0;
        // An empty piece has no glyphs to measure and takes its height from HyphenHeight.
        int height = (Count > 0 ? metric.tmHeight : S.StyleInfo->HyphenHeight) + S.Lead;
        drawItem->SetData(S.X + S.LineLeft, top, ItemNo, OnNewLine);
        drawItem->SetSize(width, height);
        drawItem->Offs = At + 1;
        drawItem->Length = Count;
        S.CharsOnLine += Count;
        // The item points to its first drawing item, so later pieces, and later parts with an
        // Offset above 0, must not overwrite it.
        if (Offset == 0 && FirstPiece) D.SetItemDrawItemNo(ItemNo, S.DrawItemIndex);
        FirstPiece = false;
        int index = S.DrawItemIndex++;
        D.DrawItems.Insert(index, std::move(drawItem));
        if (Hyperlink && Count > 0 && (S.Flags & rvflUseJumps))
            D.AddJump(S, index, Offset > 0 ? S.JumpCount - 1 : S.JumpCount,
                      S.StyleInfo->TextStyle->JumpCursor);
        S.X += width;
    }
};

void TCustomRVFormattedData::FormatTextPart(TRVLineFormatState& State, int ItemNo, int Offset, int Length) {
    TTextBreaking(*this, State, ItemNo, Offset, Length).Run();
}

// ---------------------------------------------------------------- lines

char16_t TCustomRVFormattedData::CharAt(int ItemNo, int Offs) const {
    // Offs counts from 1, as in drawing items. The single character is converted with the code
    // page of the item's style; a null character is returned when nothing comes out.
    const TCustomRVItemInfo& item = LiveItem(ItemNo);
    AnsiString one = ItemTextCopy(GetItemText(ItemNo), Offs, 1, item.ItemOptions);
    WideString wide;
    TRVStyle* style = GetRVStyle();
    unsigned codePage = style ? style->GetStyleCodePage(GetActualStyle(item)) : 0;
    RVItemTextToWide(one, item.ItemOptions, codePage, wide);
    return wide.empty() ? u'\0' : wide[0];
}

int TCustomRVFormattedData::MeasurePiece(TRVLineFormatState& State, const TRVDrawLineInfo& Piece) {
    // A piece of the item being formatted is measured from its stored widths, leaving the font
    // alone. For another item the canvas font changes and StyleInfo becomes null, so the caller
    // has to call SelectTextStyle before it uses them again.
    if (Piece.ItemNo == State.TextItemNo && State.StyleInfo)
        return PieceWidth(State, Piece.Offs - 1, Piece.Length);
    const TCustomRVItemInfo& item = LiveItem(Piece.ItemNo);
    State.FontCache->LastStyleNo = State.CurTextStyle;
    TRVFontInfoCacheItem* info = State.FontCache->GetItem(GetActualStyle(item));
    // The current item's style goes back on the canvas when it is asked for.
    State.CurTextStyle = -1;
    State.StyleInfo = nullptr;
    WideString raw;
    RVItemTextToWide(ItemTextCopy(GetItemText(Piece.ItemNo), Piece.Offs, Piece.Length, item.ItemOptions),
                     item.ItemOptions, info->CodePage, raw);
    bool allCaps = info->TextStyle->StyleEx & rvfsAllCaps;
    return GetTextWidthW(*State.Canvas, AdjustTextForDisplay(raw, allCaps, false,
                                                             GetOptions() & rvoShowSpecialCharacters, false));
}

int TCustomRVFormattedData::HyphenWidthOf(TRVLineFormatState& State, int ItemNo) {
    // Follows the same rule as MeasurePiece: for another item the selected style is given up and
    // must be selected again.
    if (ItemNo == State.TextItemNo && State.StyleInfo) return State.StyleInfo->HyphenWidth;
    State.FontCache->LastStyleNo = State.CurTextStyle;
    int width = State.FontCache->GetItem(GetActualStyle(LiveItem(ItemNo)))->HyphenWidth;
    State.CurTextStyle = -1;
    State.StyleInfo = nullptr;
    return width;
}

void TCustomRVFormattedData::StartNewLine(TRVLineFormatState& State, int ItemNo, bool Wrapped) {
    TRVStyle& style = *State.Style;
    // Closes the line before ItemNo and sets up the next one, without placing anything. When
    // Wrapped, the old line first loses its trailing space and gains a visible hyphen, since both
    // change the widths with which the line is then finished.
    int lastIndex = State.DrawItemIndex - 1;
    bool lineHasItems = State.DrawItemIndex > State.LineStart && lastIndex >= 0;
    if (Wrapped && lineHasItems) {
        TRVDrawLineInfo& last = *DrawItems[lastIndex];
        const TCustomRVItemInfo& lastItem = LiveItem(last.ItemNo);
        if (!State.SkipSpace && lastItem.StyleNo >= 0 && last.Length > 0 && !last.FromNewLine &&
            IsSpaceCharAt(GetItemText(last.ItemNo), last.Offs + last.Length - 1, lastItem.ItemOptions)) {
            // A space that is all there is behind a list marker is kept.
            bool afterMarker = lastIndex - 1 == State.LineStart &&
                               LiveItem(DrawItems[lastIndex - 1]->ItemNo).StyleNo == rvsListMarker;
            if (!afterMarker) {
                // The one-space piece can go because the same item has a piece before it.
                // Otherwise it may be the item's first drawing item, which the item points to, so
                // it is kept with length 0.
                if (last.Length == 1 && lastIndex > State.LineStart &&
                    DrawItems[lastIndex - 1]->ItemNo == last.ItemNo) {
                    DrawItems.Delete(lastIndex);
                    --State.DrawItemIndex;
                    if (State.PendingTab >= State.DrawItemIndex) State.PendingTab = -1;
                } else {
                    --last.Length;
                    last.Width = MeasurePiece(State, last);
                }
                // Tells OpenLine that this wrap has used up its space, so a space at the start of
                // the next line is kept.
                State.SkipSpace = true;
            }
        }
    }
    // Read again, as the last drawing item may have been deleted above.
    lastIndex = State.DrawItemIndex - 1;
    if (Wrapped && State.DrawItemIndex > State.LineStart && lastIndex >= 0) {
        TRVDrawLineInfo& last = *DrawItems[lastIndex];
        const TCustomRVItemInfo& lastItem = LiveItem(last.ItemNo);
        bool shownHyphens =
            (GetOptions() & rvoShowSpecialCharacters) && (ShownSpecialCharacters & sscSoftHyphen);
        // A soft hyphen becomes visible when the line ends at it, so a piece 40 wide with a hyphen
        // of 4 becomes 44. FitText left room for this. If soft hyphens are shown as special signs,
        // nothing is added.
        if (lastItem.StyleNo >= 0 && last.Length > 0 && !shownHyphens &&
            CharAt(last.ItemNo, last.Offs + last.Length - 1) == SoftHyphen)
            last.Width += HyphenWidthOf(State, last.ItemNo);
    }
    FinishPendingTab(State);
    // Added up here and not applied to the baseline at once; the code that places the first item
    // of the new line does that.
    State.FinishedLineExtra += FinishLine(State, State.StartsNewLine, State.DrawItemIndex);
    int paraLeft, right, lineLeft;
    GetLineIndents(State, ItemNo, State.StartsNewLine, paraLeft, right, lineLeft);
    State.ParaLeftIndent = paraLeft;
    State.ParaRightIndent = right;
    const TCustomRVItemInfo& item = LiveItem(ItemNo);
    // Goes into the old line's descent, as the next top is measured from there. A line break
    // inside a paragraph gets no paragraph spacing.
    if (State.StartsNewLine && !item.GetLineBreakBefore()) State.LineDescent += SpacingBefore(State, ItemNo);
    int width = ParaWraps(item.ParaNo) && State.WordWrap ? TextWidth : DocumentWidth;
    // With a text width of 600, a right indent of 20 and a line indent of 30, the line is 550
    // wide; a left margin of 5 puts its start at 35.
    State.LineWidth = SaturatedInt(int64_t(width) - right - lineLeft);
    State.LineLeft = SaturatedInt(int64_t(State.LeftMargin) + lineLeft);
    State.CharsOnLine = 0;
    State.HasLineAlignedItems = false;
    State.LineStart = State.DrawItemIndex;
    (void)style;
}

void TCustomRVFormattedData::GetLineIndents(TRVLineFormatState& State, int ItemNo, bool FirstLine,
                                            int& ParaLeft, int& Right, int& LineLeft) const {
    TRVStyle& style = *State.Style;
    const TCustomRVItemInfo& item = LiveItem(ItemNo);
    const TParaInfo& para = *style.ParaStyles().GetItem(item.ParaNo);
    const TRVScreenDeviceResolution& r = State.Resolution;
    // The search backwards is saved while a paragraph is being formatted. A first item left from
    // an earlier paragraph would pass this test too, so it has to be reset when the paragraph
    // changes.
    if (State.FirstParaItem < 0 || State.FirstParaItem > ItemNo)
        State.FirstParaItem = GetFirstParaItem(ItemNo);
    int first = State.FirstParaItem;
    bool rtl = GetParaBiDiMode(item.ParaNo) == rvbdRightToLeft;
    const TRVListLevel* level = nullptr;
    const auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&LiveItem(first));
    bool continues = first == 0 && (StateBits & rvdsContinuesPrevPara);
    int64_t value = 0;
    if (marker) level = marker->GetLevelInfo(&style);
    // The paragraph began in another document, and so did its marker. Its list level is asked for,
    // and the text takes the level's left indent even on the first line here.
    if (continues) {
        if (!level) {
            int listNo, levelNo;
            if (GetContinuedListLevel(listNo, levelNo) && listNo >= 0 && listNo < style.ListStyles().Count())
                level = style.ListStyles().GetItem(listNo)->GetLevelInfo(levelNo);
        }
        if (level) value = level->LeftIndent;
    } else if (level) {
        // With a marker indent of 24 and a left indent of 48, the line that starts with the marker
        // begins at 24 and the wrapped lines below it at 48.
        value = FirstLine && ItemNo == first ? level->MarkerIndent : level->LeftIndent;
    }
    if (level && marker && marker->StandsAtOwnIndents(this)) {
        // An item a file gave indents of its own stands there, as other
        // readers put it; its level gives its number.
        value = para.LeftIndent;
        if (FirstLine && ItemNo == first && !continues) value += para.FirstIndent;
        ParaLeft = LineLeft = ScaleX(value, r);
        Right = ScaleX(para.RightIndent, r);
    } else if (level) {
        // A file's boxed item stands past its box, as a paragraph does.
        if (marker && marker->OwnIndents) value += para.ListBoxRoom(rtl);
        // In right-to-left text the marker stands at the right, so the level's indent goes to that
        // side and the left one comes from the paragraph.
        if (rtl) {
            Right = ScaleX(value, r);
            ParaLeft = LineLeft = ScaleX(para.LeftIndent, r);
        } else {
            ParaLeft = LineLeft = ScaleX(value, r);
            Right = ScaleX(para.RightIndent, r);
        }
    } else {
        ParaLeft = ScaleX(para.LeftIndent, r);
        Right = ScaleX(para.RightIndent, r);
        // The first-line indent moves the line but not ParaLeft, which tab stops are given. Left
        // 40 with first -20 gives a line at 20 and a paragraph edge at 40.
        int64_t lineLeft = para.LeftIndent;
        if (FirstLine && !continues && !item.GetLineBreakBefore() && !item.GetBoolValue(iqFullLine))
            lineLeft += para.FirstIndent;
        LineLeft = ScaleX(lineLeft, r);
    }
    // Done last, so that it holds for list items and plain paragraphs alike, after indents have
    // been added up and scaled.
    if (KeepsLinesInside()) {
        ParaLeft = std::max(ParaLeft, 0);
        Right = std::max(Right, 0);
        LineLeft = std::max(LineLeft, 0);
    }
}

bool TCustomRVFormattedData::KeepsLinesInside() const {
    // The root document's option decides, so nested documents follow it; printing is exempt.
    return (GetRootData()->GetOptions() & rvoClientTextWidth) && !(GetFlags() & rvflPrinting);
}

void TCustomRVFormattedData::RaiseLine(TRVLineFormatState& State, int NewAscent) {
    // A line's ascent grows and never shrinks. When it goes from 12 to 40, the items already on
    // the line and the baseline all move down by 28, so they keep their places relative to each
    // other. The item being placed is not among them yet and must take its top afterwards.
    if (State.LineAscent >= NewAscent) return;
    int d = NewAscent - State.LineAscent;
    for (int i = State.LineStart; i < State.DrawItemIndex; ++i)
        DrawItems[i]->Top += d;
    State.BaselineY += d;
    State.LineAscent = NewAscent;
}
