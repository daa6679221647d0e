// Painting a formatted document: paragraph backgrounds and borders, text
// with its selection and hover, items, page-break and checkpoint marks,
// line-end marks and word painters, the document background and the
// invalidation of areas.
#include <algorithm>

#include "platform/canvas/TextPlacement.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/layout/CRVFData.h"
#include "richtext/engine/paint/RVPaintText_p.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// A paragraph with neither a border nor a colour is left out by PaintParaBack, unless
// OnDrawParaBack is set and wants to draw for it.
bool HasBack(const TParaInfo& Para) {
    return Para.Border().Style != rvbNone || Para.Background().Color != clNone;
}

} // namespace

// Gives the drawing item from which painting of Y starts, or -1 for an empty document, which
// TPaintRun tests as First >= 0. The loose start goes further up than the tight one. With lines
// starting at drawing items 0, 3, 5 and 8 and item 8 found for Y, above stops at 5 and the result
// is 4; TakeItemsToWalk then goes back from 4 to the start of its line, 3.
int TCustomRVFormattedData::FirstDrawItemToPaint(int Y, bool Tight) const {
    int count = DrawItems.Count();
    if (count == 0) return -1;
    int line = FindDrawItemByY(Y);
    if (Tight) {
        // The first line with a drawing item at or below Y.
        int i = line;
        // The scan goes by the top of each drawing item, so one that starts above Y and reaches
        // past it does not stop it.
        while (i < count && DrawItems[i]->Top < Y)
            ++i;
        // Nothing starts at or below Y, so the line found for Y itself is painted.
        if (i >= count) return line;
        while (i > 0 && !DrawItems[i]->FromNewLine)
            --i;
        return i;
    }
    // Two lines above: the last drawing item before the line above.
    if (line == 0) return 0;
    int above = line - 1;
    while (above > 0 && !DrawItems[above]->FromNewLine)
        --above;
    return std::max(above - 1, 0);
}

// One painting of a rectangle, its steps in the order they run: the
// selection and the drawing items to walk taken, then paragraph backgrounds
// and borders, text backgrounds, soft page breaks, the items (with their
// line bands, marks and line ends), the word painters, and what is drawn
// after. It lives on the stack: painting allocates nothing for it.
class TCustomRVFormattedData::TPaintRun {
public:
    // The canvas, the style and the rectangle are kept by reference, so the object must not
    // outlive the call that made it.
    TPaintRun(TCustomRVFormattedData& Data, TCanvas& Canvas, TRVStyle& Style, const TRect& R, bool PrintMode,
              bool PaintFlag, bool OnlyWhole)
        : D(Data), Canvas(Canvas), Style(Style), R(R), PrintMode(PrintMode), PaintFlag(PaintFlag),
          OnlyWhole(OnlyWhole) {}

    // TakeSelection comes first because TakeItemsToWalk reads the options it stores. For an empty
    // document First stays -1 and the walks are skipped, yet Finish still runs, so a pending
    // checkpoint and the overlay are drawn there too.
    void Run(bool TightStart) {
        TakeSelection();
        TakeItemsToWalk(TightStart);
        PaintParaBacks();
        if (First >= 0 && Style.OnDrawTextBack) PaintTextBacks();
        if (First >= 0 && (Options & rvoShowPageBreaks))
            if (const TRVSoftPageBreakList* breaks = D.GetSoftPageBreaks()) PaintSoftPageBreaks(*breaks);
        for (int k = FirstItem; First >= 0 && k <= Last; ++k)
            PaintItem(k);
        PaintWordPainters();
        Finish();
    }

private:
    void TakeSelection() {
        // The end offset is passed before the start offset. Both are plain int references, so a
        // swapped pair would compile and paint the wrong characters.
        D.GetSelectionDrawBounds(StartNo, EndNo, /*Normalize=*/true, EndOffs, StartOffs);
        // This holds for an empty selection as well. PaintText finds no characters in it, and
        // PaintNonText rules it out through its tests on offsets 0 and 1.
        HasSelection = StartNo >= 0 && EndNo >= 0;
        Options = D.GetOptions();
        // DX and DY turn document coordinates into canvas coordinates, where the top left corner
        // of R is the origin. With a vertical scroll of 100 and R.Top of 20, DY is -120, and a
        // drawing item at 130 is painted at 10.
        DX = -D.GetHOffs() - R.Left;
        DY = -D.GetVOffs() - R.Top;
        Focused = D.IsControlFocused();
        Special = bool(Options & rvoShowSpecialCharacters);
        Lines = Style.SelectionStyle == rvssLines && HasSelection;
        // Text is drawn without a filled background, so what was painted under it stays visible.
        // PaintNonText puts this brush style back after filling a band.
        Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        // The part of the state that is the same for all items of this painting; PaintNonText
        // copies it and adds the flags of the single item.
        BaseItemState = (Focused ? rvidsControlFocused : 0) |
                        ((D.GetFlags() & rvflCanUseCustomPPI) ? rvidsUseResolutionOverride : 0) |
                        (Special ? rvidsShowSpecialCharacters : 0) | (PaintFlag ? rvidsPainterFlag : 0) |
                        (PrintMode ? rvidsPrintViaBitmap : 0);
    }

    // Paragraph backgrounds start at the paragraph; the items themselves at
    // the line of the first one to paint, so the lines of a long paragraph
    // above the rectangle are not drawn. A whole line keeps its selection
    // band.
    void TakeItemsToWalk(bool TightStart) {
        Top = R.Top + D.GetVOffs();
        Bottom = R.Bottom + D.GetVOffs();
        Count = D.DrawItems.Count();
        First = D.FirstDrawItemToPaint(Top, TightStart);
        Last = Count - 1;
        // Two starts are kept: FirstItem goes back to the start of a line, because PaintItem takes
        // the selection band there, and First goes back to the start of a paragraph, because its
        // box is measured from there.
        FirstItem = First;
        if (First >= 0) {
            while (FirstItem > 0 && !D.DrawItems[FirstItem]->FromNewLine)
                --FirstItem;
            while (First > 0 && !D.IsDrawItemParaStart(First))
                --First;
            // The walk ends at the first line start after something below.
            for (int i = First; i < Count; ++i)
                if (D.DrawItems[i]->Top >= Bottom) {
                    // Last is inclusive. If item 6 is the first one at or below Bottom and lines
                    // start at 5 and 8, j stops at 8 and Last is 8.
                    int j = i + 1;
                    while (j < Count && !D.DrawItems[j]->FromNewLine)
                        ++j;
                    // Without another line start j runs up to Count, one past the last valid
                    // index.
                    Last = std::min(j, Count - 1);
                    break;
                }
        }
        // The right edge for items that fill the line, before scrolling is applied. With an area
        // of 800, a maximum text width of 500 and margins of 10, the smaller of 800 and 520 is
        // taken, and less the right margin this gives 510. A maximum of 0 or less sets no limit.
        AreaRight = (Options & rvoClientTextWidth) ? D.GetWidth() : D.GetAreaWidth();
        if (D.GetMaxTextWidth() > 0)
            AreaRight = std::min(AreaRight, D.GetMaxTextWidth() + D.GetLeftMargin() + D.GetRightMargin());
        AreaRight -= D.GetRightMargin();
    }

    void PaintParaBacks() {
        for (int i = First; First >= 0 && i <= Last;) {
            // ParaEnd returns at least i + 1, so the loop moves on even for a paragraph of one
            // drawing item.
            const int j = ParaEnd(i);
            PaintParaBack(i, j);
            i = j;
        }
    }

    // The end of the paragraph of drawing items that starts at From.
    int ParaEnd(int From) const {
        // The end is exclusive and is searched up to Count, not Last: a paragraph that goes on
        // below the rectangle still has to be measured whole, or its bottom border would be drawn
        // too high.
        int j = From + 1;
        while (j < Count && !D.IsDrawItemParaStart(j))
            ++j;
        return j;
    }

    const TParaInfo& ParaOf(int From) const {
        return *Style.ParaStyles().GetItem(D.GetItemPara(D.DrawItems[From]->ItemNo));
    }

    // The box of the paragraph of drawing items [From, To), in the
    // document's coordinates.
    TRect ParaBox(int From, int To, const TParaInfo& Para) const {
        // A hanging first line widens the box to the left: a left indent of 40 with a first indent
        // of -15 gives 25. A positive first indent leaves the box at the left indent.
        int leftIndent = Para.LeftIndent + std::min(Para.FirstIndent, 0), rightIndent = Para.RightIndent;
        // Where lines are kept inside, a negative indent must not carry the box out over the
        // margin.
        if (D.KeepsLinesInside()) {
            leftIndent = std::max(leftIndent, 0);
            rightIndent = std::max(rightIndent, 0);
        }
        int left = D.GetLeftMargin() + leftIndent;
        int right;
        // The right side comes from the client width, the area width or the maximum text width, in
        // that order of choice; a maximum below 1 counts as not set.
        if (Options & rvoClientTextWidth)
            right = D.GetWidth() - D.GetRightMargin() - rightIndent;
        else if (D.GetMaxTextWidth() < 1)
            right = D.GetAreaWidth() - D.GetRightMargin() - rightIndent;
        else
            right = D.GetLeftMargin() + D.GetMaxTextWidth() - rightIndent;
        int boxTop = D.DrawItems[From]->Top, boxBottom = boxTop;
        for (int k = From; k < To; ++k) {
            const TRVDrawLineInfo& d = *D.DrawItems[k];
            // A drawing item wider than the text area pushes the right side out. The left side
            // stays at the indent, whatever the items do.
            right = std::max(right, d.Left + d.Width);
            boxTop = std::min(boxTop, d.Top);
            // The extra space below a drawing item belongs to the box, so the background covers it
            // too.
            boxBottom = std::max(boxBottom, d.Top + d.Height + d.ExtraSpaceBelow);
        }
        return Rect(left, boxTop, right, boxBottom);
    }

    // Paragraphs one under another bordered alike and as wide are one box,
    // as word processors draw them: no line between them, the sides running
    // on over the space between them.
    bool JoinsBox(const TParaInfo& Upper, const TRect& UpperBox, const TParaInfo& Lower,
                  const TRect& LowerBox) const {
        const TRVBorder& border = Upper.Border();
        // Background colours are not compared, so two paragraphs of different colours can still
        // share one frame. The sides must match exactly: one overwide item in either paragraph
        // keeps them apart.
        return border.Style != rvbNone && border.IsEqual(Lower.Border()) && UpperBox.Left == LowerBox.Left &&
               UpperBox.Right == LowerBox.Right;
    }

    // The paragraph of drawing items [From, To).
    void PaintParaBack(int From, int To) {
        int itemNo = D.DrawItems[From]->ItemNo;
        const TParaInfo& para = ParaOf(From);
        // Break items get no background even when their paragraph has one. A paragraph without
        // border and colour goes on from here just for the sake of OnDrawParaBack.
        if (D.GetItemStyle(itemNo) == rvsBreak || !(HasBack(para) || Style.OnDrawParaBack)) return;
        TRect box = ParaBox(From, To, para);
        TRVBorder border;
        // A copy is needed because sides of the border are switched off below for this one
        // painting, and the paragraph style itself must keep them.
        border.Assign(const_cast<TRVBorder*>(&para.Border()));
        // The border and the background have offsets of their own, so their rectangles are
        // extended separately from here on.
        TRect back = box;
        if (border.Style != rvbNone) {
            // The paragraphs above and below, when they are of one box with it.
            if (From > 0) {
                // The paragraph above may lie before First, outside the walk. It is measured here
                // all the same, so that the top line does not come and go with the rectangle being
                // painted.
                int above = From - 1;
                while (above > 0 && !D.IsDrawItemParaStart(above))
                    --above;
                if (D.GetItemStyle(D.DrawItems[above]->ItemNo) != rvsBreak &&
                    JoinsBox(ParaOf(above), ParaBox(above, From, ParaOf(above)), para, box))
                    border.VisibleBorders().Top = false;
            }
            // The counterpart of the test above: of two joined paragraphs the upper one loses its
            // bottom line and the lower one its top line, so neither draws between them.
            if (To < Count && D.GetItemStyle(D.DrawItems[To]->ItemNo) != rvsBreak) {
                const TRect below = ParaBox(To, ParaEnd(To), ParaOf(To));
                if (JoinsBox(para, box, ParaOf(To), below)) {
                    border.VisibleBorders().Bottom = false;
                    const TRVRect& offsets = border.BorderOffsets();
                    // Stretches the frame over the gap, leaving room for one top and one bottom
                    // offset. With the next paragraph at 200 and offsets of 5 the bottom becomes
                    // 190. The maximum keeps the box from becoming shorter than its own text.
                    box.Bottom = std::max(box.Bottom, below.Top - offsets.Top - offsets.Bottom);
                    back.Bottom = std::max(back.Bottom, below.Top - para.Background().BorderOffsets().Top -
                                                            para.Background().BorderOffsets().Bottom);
                }
            }
        }
        // The shift to the canvas waits until here because the neighbours' boxes above are in
        // document coordinates.
        OffsetRect(box, DX, DY);
        OffsetRect(back, DX, DY);
        para.Background().ExpandRectUnscaled(back);
        // The style takes the item and the document from these fields rather than from arguments,
        // so they are set right before DrawParaBack. The item is the last one of the paragraph.
        Style.ItemNo = D.DrawItems[To - 1]->ItemNo;
        Style.RVData = &D;
        // Background first, then the border, so that the frame is not painted over.
        Style.DrawParaBack(Canvas, D.GetItemPara(itemNo), back, PrintMode, rvcmColor);
        border.DrawUnscaled(box, Canvas);
    }

    // Run calls this just when OnDrawTextBack is set, and before any item is painted, so that the
    // text lands on top of what is drawn here.
    void PaintTextBacks() {
        for (int k = FirstItem; k <= Last; ++k) {
            const TRVDrawLineInfo& d = *D.DrawItems[k];
            int styleNo = D.GetItemStyle(d.ItemNo);
            if (styleNo < 0) continue;
            // Hover needs all three: the document draws hover now, the item belongs to the jump
            // under the mouse, and its text style is a jump style.
            bool hover = (D.StateBits & rvstDrawHover) && D.LiveItem(d.ItemNo).JumpID == D.HoverJumpNo &&
                         Style.TextStyles().GetItem(styleNo)->Jump;
            Style.DrawTextBack(Canvas, d.ItemNo, styleNo, &D, d.Left + DX, d.Top + DY, d.Width, d.Height,
                               hover ? rvtsHover : 0);
        }
    }

    // Soft page breaks of the items shown.
    void PaintSoftPageBreaks(const TRVSoftPageBreakList& Breaks) {
        for (int b = 0; b < Breaks.Count(); ++b) {
            const TRVSoftPageBreakInfo& pb = *Breaks.Get(b);
            int d, o;
            // A page begins at the start of a line, also inside a wrapped item.
            D.ItemToLaterDrawItem(pb.ItemNo, pb.Offs, d, o);
            // A break whose drawing item is outside the walk has nothing painted near it in this
            // run.
            if (d < FirstItem || d > Last) continue;
            int lineTop;
            if (pb.ExtraData >= 0) {
                // A page that begins inside the item (a table's row).
                lineTop = D.DrawItems[d]->Top + D.LiveItem(pb.ItemNo).GetSoftPageBreakOffset(pb.ExtraData);
            } else {
                // The items of a line may have different tops, so the highest one counts: with
                // tops of 104 and 100 the break is drawn at 99, just above the line.
                int lf, ll;
                D.GetLineDrawItemRange(d, lf, ll);
                lineTop = D.DrawItems[lf]->Top;
                for (int k = lf; k <= ll; ++k)
                    lineTop = std::min(lineTop, D.DrawItems[k]->Top);
            }
            Style.DrawPageBreak(Canvas, lineTop - 1 + DY, -DX, rvpbSoftPageBreak, D.GetControl(), &D,
                                pb.ItemNo, D.GetWidth());
            // Drawing the break may leave another font or colour on the canvas; -1 makes PaintText
            // apply its style again.
            LastStyle = -1;
        }
    }

    // The order matters: the band is taken before the content that uses it, and the line-end mark
    // comes after the item because it follows the item's right edge and style.
    void PaintItem(int k) {
        TRVDrawLineInfo& d = *D.DrawItems[k];
        // The bottom edge decides. With Top 100 and Bottom 200 an item from 90 to 110 is painted,
        // while one from 190 to 210 is left out.
        if (OnlyWhole && (d.Top + d.Height > Bottom || d.Top + d.Height < Top)) return;
        TCustomRVItemInfo& item = D.LiveItem(d.ItemNo);
        // A wrapped text item has several drawing items; its page break and checkpoint are drawn
        // with the first of them.
        bool firstOfItem = k == 0 || D.DrawItems[k - 1]->ItemNo != d.ItemNo;
        // The band stays in BandTop and BandBottom for the rest of the line, which is why the walk
        // has to begin at a line start. Without line bands it is worked out just for an item with
        // a page break.
        if (d.FromNewLine && (Lines || (firstOfItem && item.GetPageBreakBefore())))
            TakeLineBand(k, d, item, firstOfItem);
        if (firstOfItem && item.Checkpoint && (Options & rvoShowCheckpoints)) {
            Style.DrawCheckpoint(Canvas, d.Left + DX, d.Top + DY, 0, std::max(D.GetWidth(), D.GetAreaWidth()),
                                 &D, d.ItemNo, -DX, item.Checkpoint->RaiseEvent, D.GetControl());
            LastStyle = -1;
        }
        int styleNo = D.GetItemStyle(d.ItemNo);
        if (styleNo < 0)
            PaintNonText(k, d, item, styleNo);
        else if (!PaintText(k, d, item, styleNo))
            return;
        // The mark belongs after the last drawing item of an item that ends its line in the
        // document. A line that merely wraps gets none.
        if (Special && D.IsDrawItemLastOfItem(k) &&
            (k + 1 == Count || D.IsFromNewLine(D.DrawItems[k + 1]->ItemNo))) {
            // DrawLineEndMark changes the font and its colour, so the remembered style is dropped
            // after it.
            D.DrawLineEndMark(Canvas, k, LastStyle, DX, DY);
            LastStyle = -1;
        }
    }

    // The selection band of the line starting at k, and the page break
    // above it.
    void TakeLineBand(int k, const TRVDrawLineInfo& d, const TCustomRVItemInfo& item, bool firstOfItem) {
        int lf, ll;
        D.GetLineDrawItemRange(k, lf, ll);
        BandTop = d.Top;
        BandBottom = d.Top + d.Height + d.ExtraSpaceBelow;
        for (int m = lf; m <= ll; ++m) {
            const TRVDrawLineInfo& l = *D.DrawItems[m];
            BandTop = std::min(BandTop, l.Top);
            BandBottom = std::max(BandBottom, l.Top + l.Height + l.ExtraSpaceBelow);
        }
        // Drawn before the paragraph spacing is added, so the break lies right above the line and
        // not above the space before the paragraph. BandTop is still in document coordinates here,
        // hence DY.
        if (firstOfItem && item.GetPageBreakBefore() && (Options & rvoShowPageBreaks)) {
            Style.DrawPageBreak(Canvas, BandTop - 1 + DY, -DX, rvpbPageBreak, D.GetControl(), &D, d.ItemNo,
                                D.GetWidth());
            LastStyle = -1;
        }
        const TParaInfo& para = *Style.ParaStyles().GetItem(item.ParaNo);
        // The spacing before and after a paragraph is taken into the band, so that the selection
        // shows no gaps between paragraphs.
        if (D.IsDrawItemParaStart(lf)) BandTop -= para.SpaceBefore;
        if (D.IsDrawItemParaEnd(ll)) BandBottom += para.SpaceAfter;
        BandTop += DY;
        BandBottom += DY;
    }

    void PaintNonText(int k, TRVDrawLineInfo& d, TCustomRVItemInfo& item, int styleNo) {
        // An item with a direction of its own gets no band.
        bool lines = Lines && D.GetItemBiDiMode(d.ItemNo) == rvbdUnspecified;
        int x = d.Left + DX, y = d.Top + DY;
        // An item that is not text has offset 0 before it and 1 after it. A selection from offset
        // 1 of picture 4 to offset 0 of picture 6 therefore takes in picture 5 alone.
        bool selected = (D.StateBits & rvstCompletelySelected) ||
                        (HasSelection && k >= StartNo && k <= EndNo && !(k == EndNo && EndOffs == 0) &&
                         !(k == StartNo && StartOffs == 1));
        TRVItemDrawStates state = BaseItemState;
        if (selected) state |= rvidsSelected;
        if (&item == D.ActiveItem) state |= rvidsCurrent;
        if ((D.StateBits & rvstDrawHover) && item.JumpID == D.HoverJumpNo &&
            item.GetBoolValueEx(iqxHyperlink, &Style))
            state |= rvidsHover;
        if (D.GetParaBiDiMode(item.ParaNo) == rvbdRightToLeft) state |= rvidsRTL;
        // Such an item is painted from its left edge to the right edge of the text area, without a
        // band and without the way through a bitmap.
        if (item.GetBoolValue(iqFullLine)) {
            int right = AreaRight + DX;
            item.PaintFullWidth(x, right, y, Canvas, state, Style, R);
        } else {
            // The band is as high as the line, not the item, and is filled before the item is
            // painted over it. List markers are left without one.
            if (lines && selected && styleNo != rvsListMarker) {
                TColor color = Focused ? Style.SelColor : Style.InactiveSelColor;
                if (color != clNone) {
                    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
                    Canvas.Brush()->SetColor(color);
                    Canvas.FillRect(Rect(x, BandTop, x + d.Width, BandBottom));
                    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
                }
            }
            // The bitmap is at least 1 by 1, also for an item that reports no size. If
            // PrintToBitmap returns false, nothing is drawn for the item.
            if (PrintMode && item.GetBoolValueEx(iqxPrintViaBitmap, &Style)) {
                TBitmap bitmap(std::max(item.GetImageWidth(&Style), 1),
                               std::max(item.GetImageHeight(&Style), 1));
                if (item.PrintToBitmap(bitmap, false, rvcmColor, -1, &d, D.GetControl()))
                    DrawGraphicScaled(Canvas, x + item.GetHorzSpacing(), y + item.GetVertSpacing(), -1, -1,
                                      nullptr, bitmap, true);
            } else {
                item.Paint(x, y, Canvas, state, Style, &d);
            }
        }
        // These items leave their own font on the canvas, so the next text must apply its style
        // again.
        if (item.GetBoolValue(iqPaintChangesFont)) LastStyle = -1;
    }

    // False when the text is passed over.
    bool PaintText(int k, const TRVDrawLineInfo& d, const TCustomRVItemInfo& item, int styleNo) {
        // Text a whole line height clear of the rectangle shows nothing:
        // it is passed over unless an event draws it, marks follow it or
        // selection bands reach out of its line.
        if (!Lines && !Special && !Style.OnDrawStyleText &&
            (d.Top + 2 * d.Height <= Top || d.Top - d.Height >= Bottom))
            return false;
        // As in PaintNonText, text with a direction of its own gets no band.
        bool lines = Lines && D.GetItemBiDiMode(d.ItemNo) == rvbdUnspecified;
        TRVBiDiMode bidi = D.GetParaBiDiMode(item.ParaNo);
        // A paragraph of another direction applies the style again: the
        // direction goes with it.
        if (styleNo != LastStyle || bidi != LastBiDi) {
            Style.ApplyStyle(Canvas, styleNo, bidi, D.GetFlags() & rvflCanUseCustomPPI, nullptr, false);
            LastStyle = styleNo;
            LastBiDi = bidi;
        }
        TFontInfo& textStyle = *Style.TextStyles().GetItem(styleNo);
        bool hover = textStyle.Jump && (D.StateBits & rvstDrawHover) && item.JumpID == D.HoverJumpNo;
        // The text as displayed, which depends on whether special characters are shown.
        const WideString& text = Text.Get(D, k, Special);
        int from = 0, to = 0; // selected characters [from, to), 1-based
        if (D.StateBits & rvstCompletelySelected) {
            from = 1;
            to = d.Length + 1;
        } else if (HasSelection && k >= StartNo && k <= EndNo) {
            // In a drawing item of 10 characters where the selection starts at 4 and goes on past
            // the item, from is 4 and to is 11, that is characters 4 to 10.
            from = k == StartNo ? StartOffs : 1;
            to = k == EndNo ? std::min(EndOffs, d.Length + 1) : d.Length + 1;
        }
        TRVTextPiece piece{D,       Style, Canvas,  k,          styleNo, bidi, Focused,
                           Special, lines, BandTop, BandBottom, DX,      DY};
        int end = int(text.size()) + 1;
        // Covers text outside the selection, where both are still 0, as well as an empty
        // selection.
        if (from >= to) {
            piece.Draw(text, 1, end, false, hover);
        } else if (from <= 1 && to >= d.Length + 1) {
            piece.Draw(text, 1, end, true, hover);
        } else {
            // Whole, then the selected part over it.
            piece.Draw(text, 1, end, false, hover);
            // The bounds are cut to the displayed text, since they were counted from the drawing
            // item's length.
            piece.Draw(text, std::max(from, 1), std::min(to, end), true, hover);
        }
        return true;
    }

    // Word painters (live spelling marks).
    void PaintWordPainters() {
        // A second walk after the items, so that the marks lie over text already drawn.
        for (int k = FirstItem; First >= 0 && k <= Last; ++k) {
            const TRVDrawLineInfo& d = *D.DrawItems[k];
            TCustomRVItemInfo& item = D.LiveItem(d.ItemNo);
            // Word painters are used on text items; most of the work below is skipped for items
            // that have none.
            if (!item.WordPainters || item.StyleNo < 0) continue;
            int styleNo = D.GetItemStyle(d.ItemNo);
            const WideString& text = Text.Get(D, k, false);
            // The widths below are measured with the canvas font, which at this point is that of
            // whatever was drawn last.
            Style.ApplyStyle(Canvas, styleNo, D.GetParaBiDiMode(item.ParaNo),
                             D.GetFlags() & rvflCanUseCustomPPI, nullptr, false);
            LastStyle = styleNo;
            LastBiDi = D.GetParaBiDiMode(item.ParaNo);
            for (int p = 0; p < item.WordPainters->Count(); ++p) {
                TRVWordPainter& painter = *item.WordPainters->Get(p);
                // A word broken over two lines is marked in both. A word at 8 of length 6 in a
                // drawing item with offset 1 and length 10 gives from 8 and to 11, so a is 7 and b
                // is 10; the next piece, at offset 11, gets the other three characters.
                int from = std::max(painter.WordStart, d.Offs);
                int to = std::min(painter.WordStart + painter.WordLength, d.Offs + d.Length);
                if (from >= to) continue;
                int n = int(text.size());
                int a = std::clamp(from - d.Offs, 0, n), b = std::clamp(to - d.Offs, 0, n);
                int left = d.Left + d.SpaceBefore + Canvas.TextWidth(text.substr(0, std::size_t(a)));
                int right = left + Canvas.TextWidth(text.substr(std::size_t(a), std::size_t(b - a)));
                // Characters in display order: the word's cells where they stand.
                if ((D.GetItemBiDiMode(d.ItemNo) != rvbdUnspecified || TextNeedsPlacement(text)) && b > a &&
                    GetBiDiCharRange(Canvas, WideToRawUnicode(text), a + 1, b - a, ioUnicodeText, 0,
                                     d.Width - d.SpaceBefore, left, right)) {
                    // The range found is relative to the start of the text, so the drawing item's
                    // position is added. If no range is found, the widths measured above stand.
                    left += d.Left + d.SpaceBefore;
                    right += d.Left + d.SpaceBefore;
                }
                painter.Paint(Canvas, Rect(left + DX, d.Top + DY, right + DX, d.Top + d.Height + DY), Style,
                              &D);
            }
        }
    }

    void Finish() {
        // The checkpoint after the last item has no item of its own, so it is drawn at the end of
        // the document with item number -1.
        if (D.PendingCheckpoint && (Options & rvoShowCheckpoints))
            Style.DrawCheckpoint(Canvas, -1, D.DocumentHeight - D.GetBottomMargin() + DY, 0,
                                 std::max(D.GetWidth(), D.GetAreaWidth()), &D, -1, -DX,
                                 D.PendingCheckpoint->RaiseEvent, D.GetControl());
        D.DrawAfterPaint(Canvas, DX, Last, First, DY);
        // The overlay receives just the origin of R, without the scroll position, so its
        // coordinates are those of the view.
        if (D.FOverlay) D.FOverlay(Canvas, TPoint{-R.Left, -R.Top}, D.FOverlayAt.X, D.FOverlayAt.Y);
    }

    TCustomRVFormattedData& D;
    TCanvas& Canvas;
    TRVStyle& Style;
    // A reference to the caller's rectangle, in view coordinates.
    const TRect& R;
    bool PrintMode, PaintFlag, OnlyWhole;
    // the selection and the options
    int StartNo = -1, EndNo = -1, StartOffs = 0, EndOffs = 0;
    bool HasSelection = false;
    TRVOptions Options{};
    int DX = 0, DY = 0;
    bool Focused = false;
    bool Special = false;
    bool Lines = false; // the selection is drawn as line bands
    TRVItemDrawStates BaseItemState{};
    // the drawing items walked and the rectangle in document pixels
    int Top = 0, Bottom = 0, Count = 0, First = -1, Last = -1, FirstItem = -1, AreaRight = 0;
    // what the walk carries from item to item
    int LastStyle = -1;
    // Meaningful together with LastStyle; while that is -1 the style is applied whatever the
    // direction.
    TRVBiDiMode LastBiDi = rvbdUnspecified;
    // The band of the current line in canvas coordinates, set by TakeLineBand at the line's start.
    int BandTop = 0, BandBottom = 0;
    TRVDisplayTextCache Text{};
};

void TCustomRVFormattedData::PaintDocument(TCanvas& Canvas, const TRect& R, bool PrintMode, bool PaintFlag,
                                           bool OnlyWhole, bool TightStart) {
    TRVStyle* style = GetRVStyle();
    // Without a style there are no fonts or paragraph formats to paint with, so nothing is drawn
    // at all, not even the overlay.
    if (!style) return;
    TPaintRun(*this, Canvas, *style, R, PrintMode, PaintFlag, OnlyWhole).Run(TightStart);
}

bool TCustomRVFormattedData::IsDrawItemLastOfItem(int DrawItemNo) const {
    return DrawItemNo + 1 >= DrawItems.Count() ||
           DrawItems[DrawItemNo + 1]->ItemNo != DrawItems[DrawItemNo]->ItemNo;
}

// Draws at the lower right of the drawing item, or at the lower left in a right-to-left paragraph.
// It leaves the canvas font changed, and the caller has to allow for that.
void TCustomRVFormattedData::DrawLineEndMark(TCanvas& Canvas, int DrawItemNo, int LastStyle, int DX, int DY) {
    TRVStyle& style = *GetRVStyle();
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    // After a picture or another item that reset the style there is none to follow, so text style
    // 0 is used.
    int styleNo = LastStyle >= 0 ? LastStyle : 0;
    style.ApplyStyle(Canvas, styleNo, rvbdUnspecified, GetFlags() & rvflCanUseCustomPPI, nullptr, false);
    style.ApplyStyleColor(Canvas, styleNo, 0, false, rvcmColor);
    TFont& font = *Canvas.Font();
    // These fonts have symbols in place of ordinary characters, so the pilcrow would come out as
    // something else.
    if (SameText(font.Name(), "Symbol") || SameText(font.Name(), "Wingdings")) font.SetName("Arial");
    bool paraEnd = DrawItemNo + 1 >= DrawItems.Count() || IsParaStart(DrawItems[DrawItemNo + 1]->ItemNo);
    // The pilcrow, or the return arrow at a line break.
    WideString mark = paraEnd ? WideString(1, u'\u00B6') : WideString(1, u'\u21B5');
    // Has to follow the replacement by Arial above, which would otherwise undo it, and precede the
    // measuring below.
    if (!paraEnd) font.SetName("Symbol");
    TSize size = Canvas.TextExtent(mark);
    bool rtl = GetParaBiDiMode(GetItemPara(d.ItemNo)) == rvbdRightToLeft;
    int x = rtl ? d.Left - size.cx : d.Left + d.Width;
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    Canvas.TextOut(x + DX, d.Top + d.Height - size.cy + DY, mark);
}

// ---------------------------------------------------------------- background

void TCustomRVFormattedData::DrawBackground(TCanvas& Canvas, const TRect& R) {
    TRVBackground* background = GetBackground();
    int ox, oy;
    GetOrigin(ox, oy);
    // The background object gets the colour too and does all the drawing. Without one the area is
    // filled plainly, and with clNone the canvas is left as it was.
    if (background) {
        background->Draw(Canvas, R, false, false, GetColor(), GetWidth(), GetHeight(), 0, 0, GetVOffs() + oy,
                         GetHOffs() + ox);
    } else if (GetColor() != clNone) {
        Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush()->SetColor(GetColor());
        // The canvas origin is the corner of R, so just the size of R matters here.
        Canvas.FillRect(Rect(0, 0, R.Width(), R.Height()));
    }
}

void TCustomRVFormattedData::GetItemBackground(int ItemNo, TRect& R, bool& UseBitmap,
                                               std::unique_ptr<TBitmap>& Bitmap, TColor& Color,
                                               bool FromItem) {
    // Set first, so that each early return below means a plain colour. The paragraph's colour wins
    // over the document's, and a bitmap is made just when a visible background image would show
    // behind the item.
    UseBitmap = false;
    TRVStyle* style = GetRVStyle();
    TColor paraColor = style ? style->ParaStyles().GetItem(GetItemPara(ItemNo))->Background().Color : clNone;
    if (paraColor != clNone) {
        Color = paraColor;
        return;
    }
    Color = GetColor();
    TRVBackground* background = GetBackground();
    int drawItemNo;
    if (!background || !background->HasVisibleImage() || !GetItemFirstDrawItem(ItemNo, drawItemNo)) return;
    // With FromItem the rectangle is worked out from the item's image, in document coordinates;
    // otherwise the caller's R is used as it came.
    if (FromItem) {
        const TRVDrawLineInfo& d = *DrawItems[drawItemNo];
        TCustomRVItemInfo& item = LiveItem(ItemNo);
        R = Bounds(d.Left + item.GetHorzSpacing(), d.Top + item.GetVertSpacing(), item.GetImageWidth(style),
                   item.GetImageHeight(style));
    }
    // A bitmap passed in by the caller is used again and resized.
    if (!Bitmap) Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(std::max(R.Width(), 0), std::max(R.Height(), 0));
    TCanvas& canvas = *Bitmap->Canvas();
    canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas.Brush()->SetColor(Color);
    canvas.FillRect(Rect(0, 0, R.Width(), R.Height()));
    TRect shifted = R;
    // DrawBackground adds the scroll position itself, so it is taken off here. An item at 500 with
    // a scroll of 300 is passed as 200.
    OffsetRect(shifted, -GetHOffs(), -GetVOffs());
    DrawBackground(canvas, shifted);
    UseBitmap = true;
}

// ---------------------------------------------------------------- invalidation

void TCustomRVFormattedData::InvalidateDrawItem(int DrawItemNo, int Margin) {
    // Indexes out of range, -1 among them, are ignored, so a caller may pass on the result of a
    // search that found nothing.
    if (DrawItemNo < 0 || DrawItemNo >= DrawItems.Count()) return;
    SubDocumentChanged();
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    TRect r = Bounds(d.Left - GetHOffs(), d.Top - GetVOffs(), d.Width, d.Height);
    // The margin takes in what is drawn outside the drawing item's own box.
    InflateRect(r, Margin, Margin);
    InvalidateRectOnControl(r);
}

void TCustomRVFormattedData::InvalidateJump(int JumpNo) {
    TRVStyle* style = GetRVStyle();
    if (style && style->FullRedraw) {
        InvalidateControl();
    } else {
        // The loop does not stop at the first match: several areas can carry the same jump number,
        // and all of them need repainting.
        for (const auto& jump : Jumps)
            if (jump->JumpNo == JumpNo) {
                TRect r = Bounds(jump->Left - GetHOffs(), jump->Top - GetVOffs(), jump->Width, jump->Height);
                InflateRect(r, 5, 5);
                InvalidateRectOnControl(r);
            }
    }
    UpdateControl();
}

void TCustomRVFormattedData::InvalidateHoveredJump() {
    if (!HoverJumpData) return;
    TCustomRVFormattedData* data = HoverJumpData;
    // The number is copied and the hover state cleared before anything is invalidated.
    // InvalidateJump ends with UpdateControl, and a repaint at that moment must no longer find the
    // jump hovered.
    int jump = data->HoverJumpNo;
    data->StateBits &= ~TRVDataStates(rvstDrawHover);
    data->HoverJumpNo = -1;
    HoverJumpData = nullptr;
    if (jump >= 0) data->InvalidateJump(jump);
}
