// The table's painting: background, rules, the table's and cells' borders
// (3-D and colour styles, grid lines where borders are hidden), cell
// backgrounds and the cells' text.
#include <algorithm>

#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// Paints a formatted table on a canvas, on screen or as a whole printout. PaintTable drives the
// work in a fixed order: table background, rules, the table's border, then the cells that reach
// into the clip, so later layers lie over earlier ones. PaintCell fills a cell's ground, draws its
// content clipped to the cell box and frames it last. Both go through DrawBackground and
// DrawBorder, which the table and its cells share. The row and column positions come from
// FormatInfo, so the table must be laid out before it is painted, and the canvas pen is shared
// state that the steps set and put back.
bool Meets(const TRect& A, const TRect& B) {
    // The comparisons are strict, so rectangles that merely touch do not meet: one that ends at 10
    // and one that starts at 10 share no pixel.
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// A line that includes its end point.
void Line(TCanvas& Canvas, int X1, int Y1, int X2, int Y2) {
    // LineTo leaves out its end pixel, so the end is pushed one further along the axis that grows:
    // from (3,5) to (7,5) it runs to 8 and covers 3 to 7. Callers pass the left or upper point
    // first, because a line drawn backwards gets no such extension.
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2 + (X2 > X1 ? 1 : 0), Y2 + (Y2 > Y1 ? 1 : 0));
    // With equal ends the call above draws nothing, so a single pixel is drawn here. One-pixel
    // boxes depend on it.
    if (X1 == X2 && Y1 == Y2) Canvas.LineTo(X1 + 1, Y1);
}

} // namespace

// Draws the rules as bundles of one-pixel lines in the gaps between cells. Column positions come
// from L and are relative to the table, while RowTops must already be canvas positions in
// ascending order. That lets a printed page pass rows at places that differ from the layout.
// TopRule tells whether the outermost rule at the top is wanted.
void RVDrawTableRules(TCanvas& Canvas, const TRVTableItemInfo& T, const TRect& Table, const TRect& Clip,
                      int FirstCol, const TRVTableItemFormattingInfo& L, const std::vector<int>& RowTops,
                      bool TopRule, TRVColorMode ColorMode) {
    bool vRules = T.VRuleWidth != 0 && T.VRuleColor != clNone;
    bool hRules = T.HRuleWidth != 0 && T.HRuleColor != clNone;
    int x = Table.Left, y = Table.Top;
    if (vRules) {
        int w = T.ScaleX(T.VRuleWidth);
        int top = Table.Top, bottom = Table.Bottom;
        if (hRules && T.HOutermostRule) {
            int cut = T.ScaleX(T.BorderWidth + T.BorderVSpacing / 2);
            top += cut;
            bottom -= cut;
        }
        Canvas.Pen()->SetColor(ApplyColorModeToTextColor(T.VRuleColor, ColorMode));
        // Centres w lines on Pos: a width of 3 at 10 gives 9, 10 and 11, a width of 2 gives 9 and
        // 10. The ends are held to one pixel beyond the clip, so a very tall table does not
        // produce very long lines.
        auto rule = [&](int Pos) {
            for (int i = 0; i < w; ++i) {
                int lx = Pos - w / 2 + i;
                Canvas.MoveTo(lx, std::max(top, Clip.Top - 1));
                Canvas.LineTo(lx, std::min(bottom, Clip.Bottom + 1));
            }
        };
        if (T.VOutermostRule && FirstCol == 0) rule(x + T.ScaleX(T.BorderWidth + T.BorderHSpacing / 2));
        for (int c = FirstCol + 1; c < T.ColCount(); ++c) {
            // Half the gap is taken back from the cell's left edge. With a spacing of 4 and
            // borders of 1, unscaled, the gap is 6 and (6 + 1) / 2 is 3, so a column at 100 has
            // its rule at 97.
            int pos = L.ColLeftList[std::size_t(c)] + x -
                      (T.ScaleX(T.CellHSpacing + 2 * T.CellBorderWidth) + 1) / 2;
            // Column positions ascend, so nothing further right can show either. The extra w keeps
            // a thick rule whose centre is outside the clip but whose lines still reach into it.
            if (pos > Clip.Right + w) break;
            rule(pos);
        }
        // The term w % 2 mirrors the left rule. For a width of 1 and an offset of 5, the left rule
        // leaves pixels 0 to 4 free, and the right one at right - 6 leaves five pixels free as
        // well.
        if (T.VOutermostRule)
            rule(x + (Table.Right - Table.Left) - T.ScaleX(T.BorderWidth + T.BorderHSpacing / 2) - (w % 2));
    }
    if (hRules) {
        int w = T.ScaleY(T.HRuleWidth);
        int left = Table.Left, right = Table.Right;
        if (vRules && T.VOutermostRule) {
            int cut = T.ScaleY(T.BorderWidth + T.BorderHSpacing / 2);
            left += cut;
            right -= cut;
        }
        Canvas.Pen()->SetColor(ApplyColorModeToTextColor(T.HRuleColor, ColorMode));
        auto rule = [&](int Pos) {
            for (int i = 0; i < w; ++i) {
                int ly = Pos - w / 2 + i;
                Canvas.MoveTo(std::max(left, Clip.Left - 1), ly);
                Canvas.LineTo(std::min(right, Clip.Right + 1), ly);
            }
        };
        if (T.HOutermostRule && TopRule) rule(y + T.ScaleY(T.BorderWidth + T.BorderVSpacing / 2));
        // The row tops already include the table's place on the canvas, so y is not added here as
        // x is for the columns.
        for (int top : RowTops) {
            int pos = top - (T.ScaleY(T.CellVSpacing + 2 * T.CellBorderWidth) + 1) / 2;
            if (pos > Clip.Bottom + w) break;
            rule(pos);
        }
        if (T.HOutermostRule)
            rule(y + (Table.Bottom - Table.Top) - T.ScaleY(T.BorderWidth + T.BorderVSpacing / 2) - (w % 2));
    }
}

// All three conditions must hold: edit mode, a table inside an editor and a host that is not
// read-only. PaintTable hands the result down to DrawBorder, where it picks between the two grid
// line styles.
bool TRVTableItemInfo::IsEditable() const {
    return (TableState & rvtsEditMode) && IsInEditor() && !UndoHost()->TableReadOnly();
}

void TRVTableItemInfo::PaintFullWidth(int Left, int, int Top, TCanvas& Canvas, TRVItemDrawStates State,
                                      TRVStyle& Style, const TRect& ClipRect) {
    TRVTablePaintParams params;
    params.X = Left;
    params.Y = Top;
    params.Clip = ClipRect;
    params.Selected = State & rvidsSelected;
    params.Focused = State & rvidsControlFocused;
    PaintTable(Canvas, params, Style);
}

// Prints the table in one piece from its on-screen layout. The clip is the full formatted size, so
// no row or column is left out. Without a document or its style there is nothing to take text
// formats from, and nothing is printed.
void TRVTableItemInfo::PrintWhole(TCanvas& Canvas, int X, int Y, TCustomRVData* RVData,
                                  TRVColorMode ColorMode) {
    TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
    if (!style) return;
    TRVTablePaintParams params;
    params.X = X;
    params.Y = Y;
    params.Clip = TRect{X, Y, X + FormatInfo.TotalWidth, Y + FormatInfo.TotalHeight};
    params.ColorMode = ColorMode;
    params.Printing = true;
    PaintTable(Canvas, params, *style);
}

void TRVTableItemInfo::PaintTable(TCanvas& Canvas, const TRVTablePaintParams& P, TRVStyle& Style) {
    // The position lists are indexed by row and column below, so a table whose rows or columns
    // changed since its last layout is not painted at all. Going on would read past the ends of
    // the lists.
    if (Rows.IsEmpty() || FormatInfo.RowTopList.size() != std::size_t(RowCount()) ||
        FormatInfo.ColLeftList.size() != std::size_t(ColCount()))
        return;
    const TRVTableItemFormattingInfo& L = FormatInfo;
    int x = P.X, y = P.Y;
    // These must be set before any cell is painted, as the cells' documents work out their own
    // offsets on the canvas from them.
    ClientLeft = x;
    ClientTop = y;
    const TRect& clip = P.Clip;
    // The row tops are relative to the table, so the clip's top is moved into table coordinates
    // before the search. Painting starts at the row found.
    int firstRow = FindInSortedList(clip.Top - y - ScaleY(BorderWidth), L.RowTopList);
    TRect table{x, y, x + L.TotalWidth, y + L.TotalHeight};
    bool editable = IsEditable();

    // Background: the picture over the colour, or the colour.
    TRVBackground* picture = GetTableBackground();
    if (Color != clNone || (picture && picture->HasVisibleImage())) {
        // A missing colour is tested first, so that white printing does not give a ground to a
        // table that has none and shows a picture alone.
        TColor color = Color == clNone ? clNone
                       : P.Printing && (PrintOptions & rvtoWhiteBackground)
                           ? clWhite
                           : ApplyColorModeToBackColor(Color, P.ColorMode);
        // Only the part inside the clip is filled, but the whole table rectangle goes along as the
        // area, so that a picture keeps its place and size however little is repainted.
        TRect r{std::max(table.Left, clip.Left), std::max(table.Top, clip.Top),
                std::min(table.Right, clip.Right), std::min(table.Bottom, clip.Bottom)};
        if (r.Left < r.Right && r.Top < r.Bottom)
            DrawBackground(Canvas, picture, r, table, color, P.Printing);
    }
    Canvas.Pen()->SetWidth(1);
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);

    // Rules above the rows after the first painted one, down to the clip.
    std::vector<int> ruleTops;
    int ruleReach = ScaleY(HRuleWidth);
    for (int r = firstRow + 1; r < RowCount(); ++r) {
        int top = L.RowTopList[std::size_t(r)] + y;
        // This is the position RVDrawTableRules works out for the rule above the row, compared
        // with the clip plus the width of a rule. The two formulas have to change together, or
        // visible rules near the lower edge get lost.
        if (top - (ScaleY(CellVSpacing + 2 * CellBorderWidth) + 1) / 2 > clip.Bottom + ruleReach) break;
        ruleTops.push_back(top);
    }
    int firstCol =
        FindInSortedList(clip.Left - x - ScaleX(BorderWidth + CellHSpacing + BorderHSpacing), L.ColLeftList);
    // The outermost rule at the top is left out once painting begins at the third row or lower,
    // but a printout asks for it in any case.
    RVDrawTableRules(Canvas, *this, table, clip, firstCol, L, ruleTops, firstRow < 2 || P.Printing,
                     P.ColorMode);

    TColor hostColor = Rows.HostData ? Rows.HostData->GetColor() : clNone;
    // The two -1 values mark the table's own border, as opposed to a cell's. DrawBorder relies on
    // a negative row to skip the lookup of neighbouring cells.
    DrawBorder(Canvas, table.Left, table.Top, table.Right, table.Bottom, BorderWidth, BorderColor,
               BorderLightColor, hostColor, BorderStyle, -1, -1, VisibleBorders, clip, P.ColorMode,
               P.Printing, editable, !(Options & rvtoHideGridLines));

    TColor selColor = P.Focused ? Style.SelColor : Style.InactiveSelColor;
    // Cells that start above the first painted row and reach into it.
    if (firstRow > 0)
        for (int c = ColCount() - 1; c >= 0;) {
            int mr, mc;
            Rows.GetMainCell(firstRow, c, mr, mc);
            if (mr < firstRow)
                PaintCell(Canvas, mr, mc, L.ColLeftList[std::size_t(mc)] + x,
                          L.RowTopList[std::size_t(mr)] + y, P, Style, editable, selColor);
            // Jumping to the column left of the main cell steps over its whole span, so a merged
            // cell is painted once. If a cell covers columns 2 and 3, c goes from 3 to 1. Going
            // from right to left makes this possible without knowing the span.
            c = mc - 1;
        }
    // Borders lie outside the cell box, so a cell that starts just beyond the clip can still show
    // its border there. The loops stop only after that reach.
    int reach = ScaleY(CellBorderWidth);
    for (int r = firstRow; r < RowCount(); ++r) {
        int top = L.RowTopList[std::size_t(r)] + y;
        if (top > clip.Bottom + reach) break;
        for (int c = 0; c < ColCount(); ++c) {
            int left = L.ColLeftList[std::size_t(c)] + x;
            if (left > clip.Right + reach) break;
            // A position covered by a merged cell has no cell of its own and is passed over; its
            // main cell paints the area.
            if (GetCell(r, c)) PaintCell(Canvas, r, c, left, top, P, Style, editable, selColor);
        }
    }
    // Rows that begin a printed page show the mark of an explicit break.
    auto* host = dynamic_cast<TCustomRVFormattedData*>(Rows.HostData);
    // The marks belong to the screen view. The loop starts at row 1 at the earliest, so a break
    // set on the first row gets no mark here.
    if (!P.Printing && host && (host->GetOptions() & rvoShowPageBreaks))
        for (int r = std::max(firstRow, 1); r < RowCount(); ++r) {
            int top = L.RowTopList[std::size_t(r)] + y;
            if (top > clip.Bottom) break;
            if (Rows[r]->PageBreakBefore)
                Style.DrawPageBreak(Canvas, top, -x, rvpbPageBreak, host->GetControl(), host, GetItemNo(),
                                    L.TotalWidth);
        }
    Canvas.Pen()->SetWidth(1);
}

// Paints one cell in three layers: ground, content, border. X and Y are the corner of the box
// inside the border, and the border is drawn around the box at the end, over a ground that may
// reach beneath it.
void TRVTableItemInfo::PaintCell(TCanvas& Canvas, int Row, int Col, int X, int Y,
                                 const TRVTablePaintParams& P, TRVStyle& Style, bool Editable,
                                 TColor SelColor) {
    TRVTableCellData& cell = *GetCell(Row, Col);
    TRect box{X, Y, X + cell.CellWidth, Y + cell.CellHeight};
    bool selected = P.Selected || (!P.Printing && IsCellSelected(Row, Col));
    // A selection colour of clNone means that selected cells keep their own colour, though their
    // picture is still dropped below.
    TColor color = selected && SelColor != clNone ? SelColor : cell.Color;
    // An editor whose text is taller than its cell scrolls: the cell says so.
    bool scrolling =
        !P.Printing && InplaceEditor && EditRow == Row && EditCol == Col && InplaceEditor->NeedsVScroll();
    // Without a colour and a picture the block below would be skipped, and the hatch of a
    // scrolling cell with it, so the window colour stands in.
    if (scrolling && color == clNone) color = clWindow;
    // A selected cell shows the selection colour instead of its picture.
    TRVBackground* picture = selected ? nullptr : cell.GetCellBackground();
    if (color != clNone || (picture && picture->HasVisibleImage())) {
        TRect back = box;
        // The ground grows by the border width on all sides: a box from 100 to 150 with a border
        // of 2 is filled from 98 to 152. The picture is still laid out by the box, which is passed
        // as the area.
        if (Options & rvtoCellBelowBorders) {
            int bx = ScaleX(CellBorderWidth), by = ScaleY(CellBorderWidth);
            back = TRect{back.Left - bx, back.Top - by, back.Right + bx, back.Bottom + by};
        }
        TColor fill = color == clNone ? clNone
                      : P.Printing && (PrintOptions & rvtoWhiteBackground)
                          ? clWhite
                          : ApplyColorModeToBackColor(color, P.ColorMode);
        DrawBackground(Canvas, picture, back, box, fill, P.Printing);
        if (scrolling) {
            Canvas.SaveState();
            TScopeGuard restore([&] { Canvas.RestoreState(); });
            // The hatch starts at the box's corner wherever the cell lies.
            Canvas.MoveOrigin(box.Left, box.Top);
            Canvas.Brush()->SetStyle(TBrushStyle::bsBDiagonal);
            Canvas.Brush()->SetColor(CellBorderColor);
            Canvas.FillRect(TRect{0, 0, box.Width(), box.Height()});
            Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        }
    }
    if (Meets(box, P.Clip)) {
        Canvas.SaveState();
        TScopeGuard restore([&] { Canvas.RestoreState(); });
        // Keeps content that is wider or taller than the cell from running into its neighbours.
        // The guard lifts the clip again before the border is drawn, since the border lies outside
        // the box.
        Canvas.IntersectClipRect(box);
        int contentX = X + cell.ScaledPaddingOf(rvcsLeft),
            contentY = Y + cell.ScaledPaddingOf(rvcsTop) + cell.GetVShift();
        if (P.Printing)
            PaintCellContent(Canvas, cell, contentX, contentY, Style, P.ColorMode);
        else if (cell.GetRVData() == &cell && cell.ItemCount() > 0 && cell.DrawItems.Count() > 0 &&
                 cell.DrawItems[cell.DrawItems.Count() - 1]->ItemNo < cell.ItemCount()) {
            // On screen the cell's document paints every item itself (and
            // where a printout cut it over pages), where its offsets (the
            // table's place, ClientLeft and ClientTop, set above) put it on
            // this canvas. An edited cell is its editor's.
            Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
            cell.PaintDocument(Canvas, TRect{0, 0, P.Clip.Right, P.Clip.Bottom}, false, false, false, false);
        }
    }
    int b = ScaleY(CellBorderWidth);
    // A cell colour of clNone falls back to the table's setting, separately for the dark and the
    // light side. The background passed is the table's colour, not the cell's, as the border
    // stands on the table.
    DrawBorder(Canvas, box.Left - b, box.Top - b, box.Right + b, box.Bottom + b, CellBorderWidth,
               cell.BorderColor != clNone ? cell.BorderColor : CellBorderColor,
               cell.BorderLightColor != clNone ? cell.BorderLightColor : CellBorderLightColor, Color,
               CellBorderStyle, Row, Col, cell.VisibleBorders, P.Clip, P.ColorMode, P.Printing, Editable,
               !(Options & rvtoHideGridLines));
}

// Rect is what gets painted and Area is what a picture is laid out against. Without a visible
// picture this is a plain fill, and clNone leaves the canvas untouched. With one, the colour is
// handed to the picture's own drawing.
void TRVTableItemInfo::DrawBackground(TCanvas& Canvas, const TRVBackground* Picture, const TRect& Rect,
                                      const TRect& Area, TColor Color, bool Printing) const {
    if (!Picture || !Picture->HasVisibleImage()) {
        if (Color == clNone) return;
        Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush()->SetColor(Color);
        Canvas.FillRect(Rect);
        return;
    }
    // The picture's print routine needs a device resolution. A table printed whole without one
    // takes the screen routine, even though Printing is set.
    if (Printing && DeviceScale)
        Picture->Print(Canvas, Rect, false, Color, *DeviceScale, Area);
    else
        Picture->Draw(Canvas, Rect, false, true, Color, Area.Width(), Area.Height(), Area.Top, Area.Left, 0,
                      0);
}

// Draws a cell's text straight from its draw items, for printing without a print layout. Each draw
// item is a piece of one text item, cut out by offset and length and placed relative to X and Y.
// Items with a negative style number are not text and are skipped.
void TRVTableItemInfo::PaintCellContent(TCanvas& Canvas, TRVTableCellData& Cell, int X, int Y,
                                        TRVStyle& Style, TRVColorMode ColorMode) {
    for (int d = 0; d < Cell.DrawItems.Count(); ++d) {
        const TRVDrawLineInfo& draw = *Cell.DrawItems[d];
        if (draw.ItemNo < 0 || draw.ItemNo >= Cell.ItemCount()) continue;
        const TCustomRVItemInfo& item = Cell.LiveItem(draw.ItemNo);
        if (item.StyleNo < 0) continue;
        int styleNo = Cell.GetActualStyle(item);
        AnsiString text =
            ItemTextCopy(Cell.GetItemText(draw.ItemNo), draw.Offs, draw.Length, item.ItemOptions);
        if (text.empty()) continue;
        // The style has to be on the canvas before the text is drawn, and its colours are applied
        // separately so that the colour mode of the printout takes effect.
        Style.ApplyStyle(Canvas, styleNo, rvbdUnspecified, false, nullptr, false);
        Style.ApplyStyleColor(Canvas, styleNo, {}, false, ColorMode);
        Style.DrawStyleText(text, item.ItemOptions, Canvas, draw.ItemNo, draw.Offs, styleNo, &Cell,
                            draw.SpaceBefore, X + draw.Left, Y + draw.Top, draw.Width, draw.Height, {}, false,
                            false, ColorMode, rvbdUnspecified);
    }
}

void TRVTableItemInfo::DrawBorder(TCanvas& Canvas, int Left, int Top, int Right, int Bottom, int Width,
                                  TColor Color, TColor LightColor, TColor BackgroundColor,
                                  TRVTableBorderStyle Style, int Row, int Col, const TRVBooleanRect& Visible,
                                  const TRect& Clip, TRVColorMode ColorMode, bool Printing, bool Editable,
                                  bool DrawGrid) {
    // The test comes before the event, so a handler is not called for borders outside the clip.
    if (!Meets(TRect{Left, Top, Right, Bottom}, Clip)) return;
    if (OnDrawBorder) {
        // A handler that clears doDefault replaces all drawing below, grid lines included.
        bool doDefault = true;
        OnDrawBorder(this, Canvas, Left, Top, Right, Bottom, Width, LightColor, Color, BackgroundColor, Style,
                     Printing, Visible, Row, Col, doDefault);
        if (!doDefault) return;
    }
    TPenStyle gridStyle = Editable ? RVTableGridStyle : RVTableGridStyle2;
    bool grid = DrawGrid && !Printing && gridStyle != TPenStyle::psClear;
    TPen& pen = *Canvas.Pen();
    auto gridPen = [&] {
        pen.SetWidth(1);
        pen.SetColor(RVTableGridColor);
        pen.SetStyle(gridStyle);
    };
    // A border of no width has no sides to show or hide, so the grid goes around the whole box
    // whatever Visible says. The brush is cleared for the rectangle because a solid one would fill
    // over the content already painted.
    if (Width == 0) {
        if (grid) {
            gridPen();
            Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
            Canvas.Rectangle(Left, Top, Right, Bottom);
            Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        }
        pen.SetStyle(TPenStyle::psSolid);
        return;
    }
    if (grid && !Visible.IsAll(true)) {
        // A hidden side shows a grid line unless a neighbour's visible border lies over it.
        auto neighbourShows = [&](int R, int C, bool TRVBooleanRect::*Side) {
            if (Row < 0 || R < 0 || C < 0 || R >= RowCount() || C >= ColCount()) return false;
            int mr, mc;
            TRVTableCellData* cell = Rows.GetMainCell(R, C, mr, mc);
            return cell && cell->VisibleBorders.*Side;
        };
        gridPen();
        if (!Visible.Top && !(CellVSpacing < 0 && neighbourShows(Row - 1, Col, &TRVBooleanRect::Bottom)))
            Line(Canvas, Left, Top, Right - 1, Top);
        // The neighbour below starts after the cell's span: a cell in row 2 spanning 3 rows is
        // followed by row 5. Row must be tested before GetCell, as the table's own border comes
        // with -1.
        if (!Visible.Bottom && !(CellVSpacing < 0 && Row >= 0 &&
                                 neighbourShows(Row + GetCell(Row, Col)->RowSpan, Col, &TRVBooleanRect::Top)))
            Line(Canvas, Left, Bottom - 1, Right - 1, Bottom - 1);
        if (!Visible.Left && !(CellHSpacing < 0 && neighbourShows(Row, Col - 1, &TRVBooleanRect::Right)))
            Line(Canvas, Left, std::max(Top, Clip.Top - 1), Left, std::min(Bottom - 1, Clip.Bottom + 1));
        if (!Visible.Right && !(CellHSpacing < 0 && Row >= 0 &&
                                neighbourShows(Row, Col + GetCell(Row, Col)->ColSpan, &TRVBooleanRect::Left)))
            Line(Canvas, Right - 1, std::max(Top, Clip.Top - 1), Right - 1,
                 std::min(Bottom - 1, Clip.Bottom + 1));
    }
    pen.SetWidth(1);
    pen.SetStyle(TPenStyle::psSolid);
    int n = ScaleY(Width);
    if (Style == rvtbColor) {
        if (Color != clNone) {
            pen.SetColor(ApplyColorModeToTextColor(Color, ColorMode));
            // Right and Bottom were exclusive and become the last pixel of the box, which is what
            // Line expects.
            --Right;
            --Bottom;
            // Overlapping corners run the lines along the full side, so a lone top border is a
            // plain bar. Otherwise line k is shortened by k at both ends: with a width of 3 the
            // innermost runs from Left + 2 to Right - 2.
            bool corners = Options & rvtoOverlappingCorners;
            for (int k = 0; k < n; ++k) {
                int l = Left + k, t = Top + k, r = Right - k, b = Bottom - k;
                if (corners) {
                    if (Visible.Left) Line(Canvas, l, Top, l, Bottom);
                    if (Visible.Right) Line(Canvas, r, Top, r, Bottom);
                    if (Visible.Top) Line(Canvas, Left, t, Right, t);
                    if (Visible.Bottom) Line(Canvas, Left, b, Right, b);
                } else {
                    if (Visible.Left) Line(Canvas, l, t, l, b);
                    if (Visible.Right) Line(Canvas, r, t, r, b);
                    if (Visible.Top) Line(Canvas, l, t, r, t);
                    if (Visible.Bottom) Line(Canvas, l, b, r, b);
                }
            }
        }
        pen.SetStyle(TPenStyle::psSolid);
        return;
    }
    TColor topLeft, bottomRight;
    switch (Style) {
    case rvtbRaised:
        // A highlight on a ground of the same colour would vanish, so the button face colour takes
        // its place. The lowered style does the same for its lower right sides.
        topLeft = BackgroundColor == clBtnHighlight ? clBtnFace : clBtnHighlight;
        bottomRight = clBtnShadow;
        break;
    case rvtbLowered:
        topLeft = clBtnShadow;
        bottomRight = BackgroundColor == clBtnHighlight ? clBtnFace : clBtnHighlight;
        break;
    case rvtbRaisedColor:
        topLeft = LightColor;
        bottomRight = Color;
        break;
    // Every style not named above gets the dark colour at the top left and the light one at the
    // bottom right, the reverse of the raised colour style.
    default:
        topLeft = Color;
        bottomRight = LightColor;
        break;
    }
    --Right;
    --Bottom;
    if (Printing && (PrintOptions & rvtoHalftoneBorders)) {
        // On paper: n / 2 lines of a wide pen, a finer device's one pixel
        // wider and reaching one pixel further out, inside the halved box.
        if (DeviceScale && DeviceScale->DevicePpiY > DeviceScale->ScreenPpiY) {
            pen.SetWidth(n + 1);
            --Left;
            --Top;
        }
        // A one-pixel border keeps its one line.
        int lines = std::max(n / 2, 1), in = n / 2;
        Left += in;
        Top += in;
        Right -= in;
        Bottom -= in;
        auto side = [&](int X1, int Y1, int X2, int Y2) {
            Canvas.MoveTo(X1, Y1);
            Canvas.LineTo(X2, Y2);
        };
        pen.SetColor(ApplyColorModeToTextColor(topLeft, ColorMode));
        for (int k = 0; k < lines; ++k) {
            if (Visible.Top) side(Left + k, Top + k, Right - k, Top + k);
            if (Visible.Left) side(Left + k, Top + k, Left + k, Bottom - k);
        }
        pen.SetColor(ApplyColorModeToTextColor(bottomRight, ColorMode));
        for (int k = 0; k < lines; ++k) {
            if (Visible.Bottom) side(Left + k, Bottom - k, Right - k, Bottom - k);
            if (Visible.Right) side(Right - k, Top + k, Right - k, Bottom - k);
        }
        // The wide pen must not stay on the canvas, since the other drawing here counts on
        // one-pixel lines.
        pen.SetWidth(1);
        pen.SetStyle(TPenStyle::psSolid);
        return;
    }
    pen.SetColor(ApplyColorModeToTextColor(topLeft, ColorMode));
    for (int k = 0; k < n; ++k) {
        if (Visible.Top) Line(Canvas, Left + k, Top + k, Right - k, Top + k);
        if (Visible.Left)
            Line(Canvas, Left + k, std::max(Top + k, Clip.Top - 1), Left + k,
                 std::min(Bottom - k, Clip.Bottom + 1));
    }
    // The lower right sides come second, so where they share a corner pixel with the top or left
    // side, their colour stays on top.
    pen.SetColor(ApplyColorModeToTextColor(bottomRight, ColorMode));
    for (int k = 0; k < n; ++k) {
        if (Visible.Bottom) Line(Canvas, Left + k, Bottom - k, Right - k, Bottom - k);
        if (Visible.Right)
            Line(Canvas, Right - k, std::max(Top + k, Clip.Top - 1), Right - k,
                 std::min(Bottom - k, Clip.Bottom + 1));
    }
    pen.SetStyle(TPenStyle::psSolid);
}
