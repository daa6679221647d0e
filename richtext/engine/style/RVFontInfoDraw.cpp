// How a text style goes onto a canvas: its font (size, sub- and
// superscript, character spacing), its colours for a drawing state and
// colour mode, and its text as UTF-16. Custom underlines, overlines and marks
// of special characters are drawn with the text; printed text places its
// characters itself.
#include "richtext/engine/style/RVFontInfo.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVFuncs.h"

int TCustomRVFontInfo::GetSubSuperScriptHeight(TCanvas& Canvas) const {
    if (SubSuperScriptType == rvsssNormal) return 0;
    if (std::optional<TRVOutlineMetrics> m = GetOutlineMetrics(Canvas)) {
        const int size = SubSuperScriptType == rvsssSubscript ? m->SubscriptSize : m->SuperscriptSize;
        if (size > 0) return size;
    }
    // A font that tells no script size: two thirds of its height.
    return int(std::abs(Round(Canvas.Font()->Height() * 2.0 / 3.0)));
}

void TCustomRVFontInfo::ApplyToCanvas(TCanvas& Canvas, TRVBiDiMode DefBiDiMode, bool UseResolutionOverride,
                                      const int* SubSuperHeight, bool IgnoreSubSuperScript) const {
    TFont& font = *Canvas.Font();
    if (font.Style() != Style) font.SetStyle(Style);
    if (int r = ResolutionOverride(UseResolutionOverride)) {
        int height = -MulDiv(Size, r, 72);
        if (font.Height() != height) font.SetHeight(height);
    } else {
        // Compared as the pixel height the size gives: sizes in points round,
        // and a font left by another style must not pass for this one.
        int height = -MulDiv(Size, font.PixelsPerInch(), PointsPerInch);
        if (font.Height() != height) font.SetHeight(height);
    }
    if (!SameText(font.Name(), FontName)) font.SetName(FontName);
    if (!IgnoreSubSuperScript && SubSuperScriptType != rvsssNormal) {
        int height = SubSuperHeight ? *SubSuperHeight : GetSubSuperScriptHeight(Canvas);
        font.SetHeight(-height);
    }
    // The horizontal scale: the face's own average width, scaled. A font
    // left by another style must not keep that style's width.
    if (CharScale == 100) {
        if (font.Width() != 0) font.SetWidth(0);
    } else {
        font.SetWidth(0);
        const int average = Canvas.TextMetrics().tmAveCharWidth;
        font.SetWidth(std::max(average * CharScale / 100, 1));
    }
    ApplyBiDiMode(Canvas, DefBiDiMode);
}

void TCustomRVFontInfo::ApplyBiDiMode(TCanvas& Canvas, TRVBiDiMode DefBiDiMode) const {
    // Text of a set direction takes no extra spacing. Text of no direction
    // reads left to right too, whatever style was applied before it: what
    // is drawn must not depend on the order of painting.
    TRVBiDiMode mode = BiDiMode != rvbdUnspecified ? BiDiMode : DefBiDiMode;
    Canvas.SetTextCharacterExtra(mode == rvbdUnspecified ? CharSpacing : 0);
    Canvas.SetTextAlign(mode == rvbdRightToLeft ? TA_RTLREADING : TA_LEFT);
}

unsigned TCustomRVFontInfo::GetCodePage(unsigned DefCodePage) const {
    return Charset == 1 ? DefCodePage : CharsetToCodePage(Charset);
}

void TCustomRVFontInfo::ApplyColor(TCanvas& Canvas, const TRVStyle& RVStyle, TRVTextDrawStates DrawState,
                                   bool Printing, TRVColorMode ColorMode) const {
    TFont& font = *Canvas.Font();
    TBrush& brush = *Canvas.Brush();
    if ((DrawState & rvtsHover) && (HoverEffects & rvheUnderline)) font.SetStyle(font.Style() | fsUnderline);
    TColor fontColor = Color, brushColor = BackColor;
    if (DrawState & rvtsSelected) {
        bool focused = DrawState & rvtsControlFocused;
        brushColor = focused ? RVStyle.SelColor : RVStyle.InactiveSelColor;
        fontColor = focused ? RVStyle.SelTextColor : RVStyle.InactiveSelTextColor;
        if (fontColor == clNone) fontColor = Color;
    } else if (DrawState & rvtsHover) {
        fontColor = RVStyle.GetHoverColorByColor(HoverColor);
        if (fontColor == clNone) fontColor = Color;
        brushColor = HoverBackColor;
    } else if (Printing) {
        switch (ColorMode) {
        case rvcmColor:
            break;
        case rvcmPrinterColor:
            fontColor = SystemColorToPrintColor(Color);
            brushColor = SystemColorToPrintColor(BackColor);
            break;
        case rvcmGrayScale:
            fontColor = ColorToGray(SystemColorToPrintColor(Color));
            brushColor = ColorToGray(SystemColorToPrintColor(BackColor));
            break;
        case rvcmBlackAndWhite:
            if (BackColor == clNone) {
                fontColor = ColorToRGB(SystemColorToPrintColor(Color)) == clWhite ? clWhite : clBlack;
            } else {
                bool darkText =
                    GrayLevel(SystemColorToPrintColor(Color)) < GrayLevel(SystemColorToPrintColor(BackColor));
                fontColor = darkText ? clBlack : clWhite;
                brushColor = darkText ? clWhite : clBlack;
            }
            break;
        case rvcmBlackOnWhite:
            fontColor = clBlack;
            brushColor = clNone;
            break;
        }
    }
    font.SetColor(fontColor);
    if (brushColor == clNone) {
        brush.SetStyle(TBrushStyle::bsClear);
    } else {
        brush.SetColor(brushColor);
        brush.SetStyle(TBrushStyle::bsSolid);
    }
}

TColor TCustomRVFontInfo::GetUnderlineColor(TCanvas& Canvas, TRVTextDrawStates DrawState) const {
    if (DrawState & rvtsSelected) return Canvas.Font()->Color();
    if ((DrawState & rvtsHover) && HoverUnderlineColor != clNone) return HoverUnderlineColor;
    if (UnderlineColor != clNone) return UnderlineColor;
    return Canvas.Font()->Color();
}

void DrawUnderlineLine(TCanvas& Canvas, TRVUnderlineType UnderlineType, TColor Color, int Left, int Right,
                       int Y, int Thickness) {
    int pattern = 0, unit = 0;
    switch (UnderlineType) {
    case rvutDotted:
    case rvutThickDotted:
        pattern = 2, unit = 4;
        break;
    case rvutDashed:
    case rvutThickDashed:
        pattern = 3, unit = 12;
        break;
    case rvutLongDashed:
    case rvutThickLongDashed:
        pattern = 3, unit = 24;
        break;
    case rvutDashDotted:
    case rvutThickDashDotted:
        pattern = 4, unit = 14;
        break;
    case rvutDashDotDotted:
    case rvutThickDashDotDotted:
        pattern = 5, unit = 16;
        break;
    default:
        break;
    }
    switch (UnderlineType) {
    case rvutThick:
    case rvutThickDotted:
    case rvutThickDashed:
    case rvutThickLongDashed:
    case rvutThickDashDotted:
    case rvutThickDashDotDotted:
        Thickness *= 2;
        break;
    default:
        break;
    }
    if (UnderlineType == rvutDouble) {
        int half = std::max(int(Round(Thickness / 2.0)), 1);
        DrawStyledLine(Canvas, Color, 0, half, Left, Right, Y - Thickness, 0);
        DrawStyledLine(Canvas, Color, 0, half, Left, Right, Y + Thickness, 0);
        return;
    }
    DrawStyledLine(Canvas, Color, pattern, Thickness, Left, Right, Y, unit);
}

namespace {

// Spaces get a middle dot and no-break spaces a degree sign, each centred
// on its character where the text draws it (right-to-left runs in display
// order).
void MarkSpecialCharacters(TCanvas& Canvas, std::u16string_view Text, int X, int Y) {
    TTextPlacement placement;
    Canvas.CharacterPlacement(Text, placement);
    TBrushStyle brush = Canvas.Brush()->Style();
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    for (int p : placement.Order) {
        const char16_t c = Text[std::size_t(p)];
        const int advance = placement.Advances[std::size_t(p)];
        char16_t mark = 0;
        if (c == u' ' && (ShownSpecialCharacters & sscSpace)) mark = u'\u00B7';
        if (c == u'\u00A0' && (ShownSpecialCharacters & sscNonBreakingSpace)) mark = u'\u00B0';
        if (mark) {
            WideString m(1, mark);
            int w = Canvas.TextWidth(m);
            Canvas.TextOut(X + int(Round((advance - w) / 2.0)), Y, m);
        }
        X += advance;
    }
    Canvas.Brush()->SetStyle(brush);
}

} // namespace

namespace {

// Printing: the text spread over the cell the screen laid it out in
// (Stretch) or with the spacing Extra added to every advance. False when
// placing it so would change nothing.
bool DrawPositioned(TCanvas& Canvas, const WideString& Text, int X, int Y, int TargetWidth, bool Stretch,
                    int Extra) {
    if (Text.size() <= 1) return false;
    std::vector<int> advances(Text.size());
    const int width = Canvas.CharAdvances(Text, advances.data());
    if (Stretch) {
        int left = TargetWidth - width;
        if (left == 0) return false;
        for (std::size_t i = 0; i < advances.size() && left != 0; ++i) {
            const int share = left / int(advances.size() - i);
            advances[i] += share;
            left -= share;
        }
    } else {
        for (int& a : advances)
            a += Extra;
    }
    Canvas.TextOut(X, Y, Text, advances.data());
    return true;
}

} // namespace

void TCustomRVFontInfo::Draw(const AnsiString& S, TRVItemOptions ItemOptions, TCanvas& Canvas, int StyleNo,
                             int SpaceBefore, int Left, int Top, int Width, int Height, TRVStyle& RVStyle,
                             TRVTextDrawStates DrawState, bool Printing, bool PreviewCorrection,
                             TRVColorMode ColorMode, TRVBiDiMode DefBiDiMode) const {
    TFont& font = *Canvas.Font();
    TColor underlineColor = GetUnderlineColor(Canvas, DrawState);
    bool customUnderline =
        (font.Style() & fsUnderline) && (UnderlineType != rvutNormal || underlineColor != font.Color());
    TFontStyles savedStyle = font.Style();
    if (customUnderline) font.SetStyle(font.Style() & ~fsUnderline);
    WideString shown = RVItemTextToWide(S, ItemOptions, GetCodePage(RVStyle.DefCodePage));
    std::erase_if(shown, IsZeroWidthChar);
    const int extra = Canvas.TextCharacterExtra();
    bool drawn = false;
    const TRVBiDiMode direction = BiDiMode != rvbdUnspecified ? BiDiMode : DefBiDiMode;
    if (Printing && direction == rvbdUnspecified) {
        // The printer's advances differ from the screen's the line was laid
        // out with: the characters are placed explicitly.
        if (Canvas.Brush()->Style() != TBrushStyle::bsClear) {
            Canvas.Pen()->SetStyle(TPenStyle::psClear);
            Canvas.FillRect(Bounds(Left, Top, Width, Height));
        }
        Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        Canvas.Pen()->SetStyle(TPenStyle::psSolid);
        if (PreviewCorrection || extra != 0) {
            Canvas.SetTextCharacterExtra(0);
            drawn = DrawPositioned(Canvas, shown, Left + SpaceBefore, Top, Width - SpaceBefore,
                                   PreviewCorrection, extra);
        }
    }
    if (!drawn) Canvas.TextOut(Left + SpaceBefore, Top, shown);
    Canvas.SetTextCharacterExtra(extra);
    if ((DrawState & rvtsSpecialCharacters) && !Printing)
        MarkSpecialCharacters(Canvas, shown, Left + SpaceBefore, Top);
    if (SpaceBefore != 0 && !Printing) {
        if ((DrawState & rvtsSelected) && shown.empty())
            RVStyle.ApplyStyleColor(Canvas, StyleNo, DrawState & ~TRVTextDrawStates(rvtsSelected), Printing,
                                    ColorMode);
        if (Canvas.Brush()->Style() != TBrushStyle::bsClear)
            Canvas.FillRect(Bounds(Left, Top, SpaceBefore, Height));
        Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    }
    // The font's own underline where it tells one, else one from its size.
    int thickness = LineThicknessForHeight(std::abs(font.Size()));
    int underlineY = Top + Height - thickness / 2;
    if ((font.Style() & fsUnderline) || customUnderline || (StyleEx & rvfsOverline))
        if (std::optional<TRVOutlineMetrics> m = GetOutlineMetrics(Canvas)) {
            thickness = m->UnderscoreSize;
            underlineY = Top + m->Ascent - m->UnderscorePosition + thickness / 2;
        }
    if (customUnderline) {
        DrawUnderlineLine(Canvas, UnderlineType, underlineColor, Left, Left + Width, underlineY, thickness);
    } else if ((font.Style() & fsUnderline) && SpaceBefore != 0) {
        DrawUnderlineLine(Canvas, rvutNormal, underlineColor, Left, Left + SpaceBefore, underlineY,
                          thickness);
    }
    if (StyleEx & rvfsOverline)
        DrawStyledLine(Canvas, font.Color(), 0, thickness, Left, Left + Width, Top - thickness / 2, 0);
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
    if (customUnderline) font.SetStyle(savedStyle);
}
