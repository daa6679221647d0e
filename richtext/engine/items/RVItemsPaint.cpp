// The drawing halves of breaks, tabs, list markers and labels: painting on
// the screen and printing on a device canvas.
#include <algorithm>

#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVTextItems.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// Left and top edges in one colour, right and bottom in the other, one
// pixel inwards per round.
void Frame3D(TCanvas& Canvas, TRect R, TColor TopLeft, TColor BottomRight, int Rounds) {
    TPen& pen = *Canvas.Pen();
    for (int i = 0; i < Rounds; ++i) {
        pen.SetColor(TopLeft);
        Canvas.MoveTo(R.Left, R.Bottom);
        Canvas.LineTo(R.Left, R.Top);
        Canvas.LineTo(R.Right, R.Top);
        // Tested anew in each round against the full number of rounds, while R shrinks by two in
        // height. With 6 rounds and a height of 11, the heights 11, 9 and 7 get both colours, and
        // from 5 on only the left and top strokes are drawn. The lower strokes go on from the pen
        // position that the upper ones left, so the order of the LineTo calls matters.
        if (R.Height() >= Rounds) {
            pen.SetColor(BottomRight);
            Canvas.LineTo(R.Right, R.Bottom);
            Canvas.LineTo(R.Left, R.Bottom);
            InflateRect(R, -1, -1);
        } else {
            R.Top += 1;
            R.Bottom -= 1;
        }
    }
}

TColor BreakColor(TColor Color, TRVStyle& RVStyle) {
    // A break without a colour of its own takes that of text style 0, so the style list must not
    // be empty.
    return Color == clNone ? RVStyle.TextStyles().GetItem(0)->Color : Color;
}

// The pattern of the line painter for a break style.
int BreakPattern(TRVBreakStyle Style) {
    return Style == brkDotted ? 1 : Style == brkDashed ? 2 : 0;
}

} // namespace

// ---------------------------------------------------------------- break

void TRVBreakItemInfo::PaintFullWidth(int Left, int Right, int Top, TCanvas& Canvas, TRVItemDrawStates State,
                                      TRVStyle& RVStyle, const TRect&) {
    // The line keeps 5 pixels from both sides, and y is its middle. Below, y - w / 2 + w is used
    // for the bottom edge so that odd widths keep their full size: w = 3 gives y - 1 to y + 2.
    int x1 = Left + 5, x2 = Right - 5, y = Top + 5, w = LineWidth;
    TColor color = BreakColor(Color, RVStyle);
    TPen& pen = *Canvas.Pen();
    pen.SetColor(color);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    switch (BreakStyle) {
    case brkRectangle:
        pen.SetWidth(1);
        Canvas.Rectangle(x1, y - w / 2, x2, y - w / 2 + w);
        break;
    case brk3D:
        pen.SetWidth(1);
        // The frame's strokes run on the right and bottom coordinates themselves, hence the one
        // less on both. A LineWidth of 1 gives a height of 0, which Frame3D draws with the shadow
        // colour alone.
        Frame3D(Canvas, Rect(x1, y - w / 2, x2 - 1, y - w / 2 + w - 1), clBtnShadow, clBtnFace, 1);
        break;
    default:
        DrawStyledLine(Canvas, color, BreakPattern(BreakStyle), w, x1, x2, y, 0);
        break;
    }
    // The styles above leave different pens behind; the selection frame needs a solid one of one
    // pixel.
    pen.SetStyle(TPenStyle::psSolid);
    pen.SetWidth(1);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    if (State & rvidsSelected) {
        TColor sel = (State & rvidsControlFocused) ? RVStyle.SelColor : RVStyle.InactiveSelColor;
        // A selection colour of clNone means that no frame is drawn. Otherwise the frame stands
        // one pixel above and below the line, so for w = 3 it goes from y - 2 to y + 3.
        if (sel != clNone) {
            pen.SetColor(sel);
            Canvas.Rectangle(x1, y - w / 2 - 1, x2, y - w / 2 + w + 1);
        }
    }
}

void TRVBreakItemInfo::PrintFullWidth(TCanvas& Canvas, int Left, int Right, int Top, TRVStyle& RVStyle,
                                      TRVColorMode ColorMode, const TRVScreenDeviceResolution& Resolution) {
    TColor color = ApplyColorModeToTextColor(BreakColor(Color, RVStyle), ColorMode);
    // The same layout as on the screen, with each screen distance scaled by the resolution of its
    // own axis; the line's thickness follows the vertical one.
    int dx = ScaleXToDevice(5, Resolution), dy = ScaleYToDevice(5, Resolution);
    int g = ScaleYToDevice(LineWidth, Resolution);
    int x1 = Left + dx, x2 = Right - dx, y = Top + dy;
    TPen& pen = *Canvas.Pen();
    pen.SetColor(color);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    switch (BreakStyle) {
    case brkRectangle:
        // At least 1, so that scaling down cannot leave the outline without a width.
        pen.SetWidth(std::max(ScaleYToDevice(1, Resolution), 1));
        Canvas.Rectangle(x1, y - g / 2, x2, y - g / 2 + g);
        break;
    case brk3D: {
        pen.SetWidth(1);
        // One-pixel rounds stand in for a thicker pen: 600 dots per inch on the device against 96
        // on the screen give 6.25, so 6 rounds. The inner maximum prevents a division by zero, the
        // outer one keeps at least one round.
        int rounds =
            std::max(int(Round(double(Resolution.DevicePpiY) / std::max(Resolution.ScreenPpiY, 1))), 1);
        Frame3D(Canvas, Rect(x1, y - g / 2, x2 - 1, y - g / 2 + g - 1),
                ApplyColorModeToTextColor(clBtnShadow, ColorMode),
                ApplyColorModeToTextColor(clBtnHighlight, ColorMode), rounds);
        break;
    }
    default:
        DrawStyledLine(Canvas, color, BreakPattern(BreakStyle), g, x1, x2, y, 0);
        break;
    }
    pen.SetStyle(TPenStyle::psSolid);
    pen.SetWidth(1);
}

// ---------------------------------------------------------------- tab

void TRVTabItemInfo::DrawTab(TCanvas& Canvas, int X, int Y, const TRVDrawLineInfo& DrawItem,
                             TRVStyle& RVStyle, TRVTextDrawStates DrawState, TRVColorMode ColorMode,
                             bool Printing, bool UseResolutionOverride, bool ShowSpecial, bool RightToLeft) {
    int styleNo = GetActualTextStyleNo(&RVStyle);
    TFontInfo& style = *RVStyle.TextStyles().GetItem(styleNo);
    RVStyle.ApplyStyleColor(Canvas, styleNo, DrawState, Printing, ColorMode);
    RVStyle.ApplyStyle(Canvas, styleNo, rvbdUnspecified, UseResolutionOverride, nullptr, false);
    int w = DrawItem.Width, h = DrawItem.Height;
    if (Canvas.Brush()->Style() != TBrushStyle::bsClear && Canvas.Brush()->Color() != clNone)
        Canvas.FillRect(Bounds(X, Y, w, h));
    TFont& font = *Canvas.Font();
    // Fallback values for the underline, placed at the bottom of the tab's box. They hold when
    // GetOutlineMetrics gives nothing; the strike-out has no such fallback and is then left out.
    int t = LineThicknessForHeight(std::abs(font.Size()));
    int underlineY = Y + h - t / 2;
    std::optional<TRVOutlineMetrics> metrics;
    if ((font.Style() & (fsUnderline | fsStrikeOut)) || (style.StyleEx & rvfsOverline))
        metrics = GetOutlineMetrics(Canvas);
    if (metrics) {
        t = metrics->UnderscoreSize;
        // A negative UnderscorePosition puts the line below the baseline: with an ascent of 12, a
        // size of 2 and a position of -2 it comes to Y + 12 + 1 + 2, which is Y + 15.
        underlineY = Y + metrics->Ascent + t / 2 - metrics->UnderscorePosition;
    }
    if (font.Style() & fsUnderline) {
        TColor color = style.GetUnderlineColor(Canvas, DrawState);
        // The underline reaches one pixel beyond the tab on both sides, unlike the overline, which
        // keeps to its exact width.
        DrawUnderlineLine(Canvas, style.UnderlineType, color, X - 1, X + w + 1, underlineY, t);
    }
    if (style.StyleEx & rvfsOverline)
        DrawUnderlineLine(Canvas, rvutNormal, font.Color(), X, X + w, Y - t / 2, t);
    // A tab draws no text, so the font's strike-out is drawn by hand.
    if ((font.Style() & fsStrikeOut) && metrics)
        DrawStyledLine(Canvas, font.Color(), 0, metrics->StrikeoutSize, X - 1, X + w + 1,
                       Y + metrics->Ascent + metrics->StrikeoutSize / 2 - metrics->StrikeoutPosition, 0);
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
    if (ShowSpecial) {
        // A short arrow in the middle of the tab, pointing the way the text
        // runs: a shaft and a head of three strokes.
        const int a = std::clamp(w, 5, 10);
        // cx is the right end of the shaft, chosen so that the arrow is centred. With X = 100 and
        // w = 20, a is 10 and cx is 115, and the shaft is drawn towards 104. A tab narrower than 5
        // still gets an arrow of 5, which then sticks out of it.
        const int cx = (X + X + w + a) / 2, cy = Y + h / 2;
        TPen& pen = *Canvas.Pen();
        pen.SetColor(font.Color());
        pen.SetWidth(1);
        pen.SetStyle(TPenStyle::psSolid);
        Canvas.MoveTo(cx, cy);
        Canvas.LineTo(cx - a - 1, cy);
        // In the same example the tip is at 114 with the taller strokes at 113 and 112, or for
        // right-to-left text at 106 with the strokes at 107 and 108.
        const int tip = RightToLeft ? cx - a + 1 : cx - 1;
        const int back = RightToLeft ? 1 : -1;
        Canvas.MoveTo(tip, cy - 1);
        Canvas.LineTo(tip, cy + 2);
        for (int k = 1; k <= 2; ++k) {
            Canvas.MoveTo(tip + back * k, cy - 2);
            Canvas.LineTo(tip + back * k, cy + 3);
        }
    }
    if (!Leader.empty()) {
        RVStyle.ApplyStyle(Canvas, styleNo, rvbdUnspecified, UseResolutionOverride, nullptr, false);
        // Without a clear brush the leader text could paint a background over what was drawn
        // before.
        Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        // Copies from one leader width in to one before the end, drawn as
        // one text: every character stands at the sum of the advances
        // before it, where a copy of its own would.
        int lw = Canvas.TextWidth(Leader);
        // With w = 50 and a leader 6 wide this is 8 - 2 = 6 copies, from X + 6 to X + 42. A tab
        // narrower than three leaders gets zero or a negative number, which must be sorted out
        // before the cast to size_t in reserve. A leader of no width would divide by zero.
        int copies = lw > 0 ? w / lw - 2 : 0;
        if (copies > 0) {
            AnsiString leaders;
            leaders.reserve(Leader.size() * std::size_t(copies));
            for (int i = 0; i < copies; ++i)
                leaders += Leader;
            Canvas.TextOut(X + lw, Y, leaders);
        }
    }
}

void TRVTabItemInfo::Paint(int X, int Y, TCanvas& Canvas, TRVItemDrawStates State, TRVStyle& RVStyle,
                           TRVDrawLineInfo* DrawItem) {
    // The tab's width and height come only from DrawItem, so without one there is nothing to draw.
    if (!DrawItem) return;
    TRVTextDrawStates textState = ((State & rvidsSelected) ? rvtsSelected : 0) |
                                  ((State & rvidsHover) ? rvtsHover : 0) |
                                  ((State & rvidsControlFocused) ? rvtsControlFocused : 0);
    DrawTab(Canvas, X, Y, *DrawItem, RVStyle, textState, rvcmColor, false, State & rvidsUseResolutionOverride,
            State & rvidsShowSpecialCharacters, State & rvidsRTL);
}

// ---------------------------------------------------------------- list marker

void TRVMarkerItemInfo::Paint(int X, int Y, TCanvas& Canvas, TRVItemDrawStates, TRVStyle& RVStyle,
                              TRVDrawLineInfo* DrawItem) {
    // The item's state is ignored, so a marker looks the same when it is selected.
    DrawMarker(Canvas, X + (DrawItem ? DrawItem->SpaceBefore : 0), Y, RVStyle, rvcmColor);
}

void TRVMarkerItemInfo::DrawMarker(TCanvas& Canvas, int X, int Y, TRVStyle& RVStyle, TRVColorMode ColorMode) {
    if (ListNo < 0 || Level < 0) return;
    TRVListLevel* level = GetLevelInfo(&RVStyle);
    if (!level) return;
    switch (level->ListType) {
    case rvlstPicture:
        if (level->HasOwnPicture() && !level->Picture().Empty()) Canvas.Draw(X, Y, &level->Picture());
        return;
    case rvlstImageList:
    case rvlstImageListCounter: {
        // Counters start at 1, so the first one shows ImageIndex itself: ImageIndex 4 with Counter
        // 3 gives image 6. An index outside the list draws nothing.
        int index = level->ImageIndex + (level->ListType == rvlstImageListCounter ? Counter - 1 : 0);
        if (RVImageLists && level->ImageList && index >= 0 && index < RVImageLists->Count(level->ImageList))
            RVImageLists->Draw(level->ImageList, Canvas, X, Y, index, clNone);
        return;
    }
    default:
        break;
    }
    TFont& font = *Canvas.Font();
    // Assign comes first because it replaces the whole font; the colour and height set afterwards
    // would otherwise be lost.
    font.Assign(&level->Font());
    font.SetColor(ApplyColorModeToTextColor(level->Font().Color(), ColorMode));
    int r = RVStyle.TextStyles().ResolutionOverride;
    // Converts points to pixels at the override resolution: 12 points at 144 give 24. The minus
    // sign asks for a character height, as in Windows fonts. Without an override the assigned size
    // stays.
    if (r && level->Font().Size() > 0) font.SetHeight(-MulDiv(level->Font().Size(), r, 72));
    Canvas.SetTextCharacterExtra(0);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    // This kind of bullet takes its text from the list level; the others show DisplayString, which
    // has to be up to date by now.
    if (level->ListType == rvlstUnicodeBullet)
        Canvas.TextOut(X, Y, level->FormatStringW);
    else
        Canvas.TextOut(X, Y, DisplayString);
}

// ---------------------------------------------------------------- label

void TRVLabelItemInfo::DrawLabelText(const TRect& R, TCanvas& Canvas, TRVItemDrawStates State,
                                     TRVStyle& RVStyle, TRVColorMode ColorMode, const AnsiString& AText) {
    TRVTextDrawStates textState = ((State & rvidsSelected) ? rvtsSelected : 0) |
                                  ((State & rvidsControlFocused) ? rvtsControlFocused : 0) |
                                  ((State & rvidsHover) ? rvtsHover : 0);
    RVStyle.ApplyStyle(Canvas, TextStyleNo, rvbdUnspecified, State & rvidsUseResolutionOverride, nullptr,
                       false);
    // Only printing asks for a mode other than colour, and the mode turns
    // the label's colours as it does its style's text beside it.
    RVStyle.ApplyStyleColor(Canvas, TextStyleNo, textState, ColorMode != rvcmColor, ColorMode);
    bool highlight =
        RVStyle.FieldHighlightType == rvfhAlways || (RVStyle.FieldHighlightType == rvfhCurrent &&
                                                     (State & rvidsCurrent) && (State & rvidsControlFocused));
    // Has to follow ApplyStyleColor, since it replaces the brush for the field highlight. A
    // selected label keeps its selection colours.
    if (!(State & rvidsSelected) && highlight) {
        Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush()->SetColor(RVStyle.FieldHighlightColor);
    }
    if (Canvas.Brush()->Style() != TBrushStyle::bsClear) Canvas.FillRect(R);
    // Any Alignment other than 1 or 2 means left. With DT_NOCLIP, text wider than R runs on beyond
    // it.
    unsigned format = DT_SINGLELINE | DT_NOCLIP |
                      (Alignment == 1   ? DT_RIGHT
                       : Alignment == 2 ? DT_CENTER
                                        : 0);
    TRect r = R;
    Canvas.DrawText(AText, r, format);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
}

void TRVLabelItemInfo::Paint(int X, int Y, TCanvas& Canvas, TRVItemDrawStates State, TRVStyle& RVStyle,
                             TRVDrawLineInfo*) {
    // Comes first because the rectangle below is built from Width and Height.
    UpdateSize();
    DrawLabelText(Bounds(X, Y, Width, Height), Canvas, State, RVStyle, rvcmColor, Text);
}
