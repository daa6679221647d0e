// Painting of the header: the strip, one button per visible column in four
// styles, the column image, the caption, the sort glyph and the drop mark,
// with the owner's drawing; and the text routines the tree shares
// (shortening with an ellipsis, wide text drawing with DrawText flags).
#include <algorithm>

#include "controls/vtree/VirtualTrees.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/canvas/Graphics.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Themes.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

const WideString Ellipsis = u"...";

bool IsLowSurrogate(char16_t C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}

// Marks that join the character before them.
bool IsCombining(char16_t C) {
    return (C >= 0x0300 && C <= 0x036F) || (C >= 0x0483 && C <= 0x0489) || (C >= 0x1AB0 && C <= 0x1AFF) ||
           (C >= 0x1DC0 && C <= 0x1DFF) || (C >= 0x20D0 && C <= 0x20FF) || (C >= 0xFE20 && C <= 0xFE2F) ||
           C == 0x200D || (C >= 0xFE00 && C <= 0xFE0F);
}

// A prefix of Length units that ends between whole characters.
bool IsCharacterBoundary(const WideString& Text, size_t Length) {
    if (Length == 0 || Length >= Text.size()) return true;
    const char16_t next = Text[Length];
    return !IsLowSurrogate(next) && !IsCombining(next);
}

void ApplyHeaderFont(TFont* Font, const TVTHeaderFont& HeaderFont) {
    Font->SetName(HeaderFont.Name);
    Font->SetHeight(HeaderFont.Height);
    Font->SetStyle(HeaderFont.Style);
    Font->SetColor(HeaderFont.Color);
}

} // namespace

// ---- Text routines -----------------------------------------------------------------------

WideString ShortenText(TCanvas* Canvas, const WideString& Text, int Width, int EllipsisWidth) {
    if (Text.empty() || Width <= 0) return WideString();
    if (EllipsisWidth == 0) EllipsisWidth = Canvas->TextWidth(Ellipsis);
    if (EllipsisWidth >= Width) return WideString();
    // Width up to and including every unit, so one measure serves the search.
    int fit = 0;
    std::vector<int> extents;
    Canvas->TextExtentEx(Text, INT32_MAX, fit, &extents);
    auto widthOf = [&](size_t n) { return n == 0 ? 0 : extents[n - 1]; };
    size_t low = 0, high = Text.size() - 1;
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (Width < widthOf(mid) + EllipsisWidth)
            high = mid - 1;
        else
            low = mid;
    }
    // Never cut inside a surrogate pair or before a combining mark.
    while (low > 0 && !IsCharacterBoundary(Text, low))
        --low;
    return Text.substr(0, low) + Ellipsis;
}

namespace {

// The text broken into lines: at line breaks, and with WordBreak at spaces
// so that each line fits into Width.
std::vector<WideString> BreakLines(TCanvas* Canvas, const WideString& Text, bool WordBreak, int Width) {
    std::vector<WideString> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= Text.size(); ++i) {
        const bool end = i == Text.size();
        const char16_t c = end ? 0 : Text[i];
        if (end || c == 0 || c == u'\n' || c == u'\r' || c == 0x2028) {
            pieces.push_back(Text.substr(start, i - start));
            if (end || c == 0) break;
            if ((c == u'\r' || c == 0x2028) && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (!WordBreak) return pieces;
    std::vector<WideString> lines;
    for (const WideString& piece : pieces) {
        WideString line;
        size_t pos = 0;
        if (piece.empty()) lines.push_back(piece);
        while (pos < piece.size()) {
            size_t wordEnd = piece.find(u' ', pos);
            if (wordEnd == WideString::npos) wordEnd = piece.size();
            WideString word = piece.substr(pos, wordEnd - pos);
            WideString candidate = line.empty() ? word : line + u" " + word;
            if (!line.empty() && Canvas->TextWidth(candidate) > Width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            pos = wordEnd + 1;
            if (wordEnd == piece.size()) break;
        }
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

} // namespace

int DrawWideText(TCanvas* Canvas, const WideString& Text, bool AdjustRight, unsigned Format, TRect& R) {
    const int lineHeight = Canvas->TextMetrics().tmHeight;
    const bool calc = Format & DT_CALCRECT;
    const bool single = Format & DT_SINGLELINE;
    std::vector<WideString> lines =
        single ? std::vector<WideString>{Text} : BreakLines(Canvas, Text, Format & DT_WORDBREAK, R.Width());
    if (calc) {
        int widest = 0;
        for (const WideString& line : lines)
            widest = std::max(widest, Canvas->TextWidth(line));
        R.Bottom = R.Top + lineHeight * int(lines.size());
        if (AdjustRight || (Format & DT_WORDBREAK) == 0) R.Right = R.Left + widest;
        return R.Height();
    }
    int y = R.Top;
    if (single && (Format & DT_VCENTER)) y = (R.Top + R.Bottom - lineHeight) / 2;
    for (const WideString& line : lines) {
        if (!single && y >= R.Bottom) break;
        const int width = Canvas->TextWidth(line);
        int x = R.Left;
        if (Format & DT_RIGHT)
            x = R.Right - width;
        else if (Format & DT_CENTER)
            x = (R.Left + R.Right - width) / 2;
        if (Format & DT_NOCLIP)
            Canvas->TextOut(x, y, line);
        else
            Canvas->TextRect(R, x, y, line);
        y += lineHeight;
    }
    return y - R.Top;
}

// ---- Header ------------------------------------------------------------------------------

void TBaseVirtualTree::DrawXPStyleButton(TCanvas* Canvas, const TRect& R, bool DrawSplitter, bool Pressed,
                                         bool Hot) {
    const TColor pressedFill = RGB(222, 223, 216), hotFill = RGB(250, 248, 243),
                 normalFill = RGB(235, 234, 219);
    const TColor fill = Pressed ? pressedFill : Hot ? hotFill : normalFill;
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(fill);
    Canvas->FillRect(R);
    auto line = [&](TColor C, std::vector<TPoint> Points) {
        Canvas->Pen()->SetStyle(TPenStyle::psSolid);
        Canvas->Pen()->SetWidth(1);
        Canvas->Pen()->SetColor(C);
        Canvas->Polyline(Points);
    };
    if (DrawSplitter && !Pressed && !Hot) {
        Canvas->Brush()->SetColor(RGB(199, 197, 178));
        Canvas->FillRect(TRect{R.Right - 2, R.Top + 3, R.Right - 1, R.Bottom - 5});
        Canvas->Brush()->SetColor(RGB(255, 255, 255));
        Canvas->FillRect(TRect{R.Right - 1, R.Top + 3, R.Right, R.Bottom - 5});
    }
    if (Pressed) {
        line(
            RGB(165, 165, 151),
            {{R.Left, R.Top}, {R.Left, R.Bottom - 1}, {R.Right - 1, R.Bottom - 1}, {R.Right - 1, R.Top - 1}});
        line(RGB(193, 194, 184), {{R.Left + 1, R.Bottom - 2}, {R.Left + 1, R.Top}, {R.Right - 1, R.Top}});
        line(RGB(208, 209, 201),
             {{R.Left + 2, R.Bottom - 2}, {R.Left + 2, R.Top + 1}, {R.Right - 1, R.Top + 1}});
    } else if (Hot) {
        TCustomImageList* utility = UtilityImages();
        const int y = R.Bottom - 3;
        if (R.Width() > 32) {
            utility->Draw(Canvas, R.Left, y, VTUtility::HotBarLeft);
            for (int x = R.Left + 16; x + 16 < R.Right; x += 16)
                utility->Draw(Canvas, x, y, VTUtility::HotBarMiddle);
            utility->Draw(Canvas, R.Right - 16, y, VTUtility::HotBarRight);
        } else {
            utility->Draw(Canvas, R.Right - 16, y, VTUtility::HotBarRight);
            Canvas->SaveState();
            Canvas->IntersectClipRect(TRect{R.Left, y, R.Left + R.Width() / 2, R.Bottom});
            utility->Draw(Canvas, R.Left, y, VTUtility::HotBarLeft);
            Canvas->RestoreState();
        }
    } else {
        const TColor bottom = RGB(203, 199, 184);
        auto step = [&](int f, int b) {
            const double d = (f - b) / 3.0;
            return int(d >= 0 ? d + 0.5 : d - 0.5);
        };
        const int sr = step(GetRValue(fill), GetRValue(bottom)),
                  sg = step(GetGValue(fill), GetGValue(bottom)),
                  sb = step(GetBValue(fill), GetBValue(bottom));
        const TColor first = RGB(GetRValue(fill) - sr, GetGValue(fill) - sg, GetBValue(fill) - sb);
        const TColor second =
            RGB(GetRValue(fill) - 2 * sr, GetGValue(fill) - 2 * sg, GetBValue(fill) - 2 * sb);
        Canvas->Brush()->SetColor(first);
        Canvas->FillRect(TRect{R.Left, R.Bottom - 3, R.Right, R.Bottom - 2});
        Canvas->Brush()->SetColor(second);
        Canvas->FillRect(TRect{R.Left, R.Bottom - 2, R.Right, R.Bottom - 1});
        Canvas->Brush()->SetColor(bottom);
        Canvas->FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom});
    }
}

void TBaseVirtualTree::DrawCaptionText(TCanvas* Canvas, const WideString& Caption, const TRect& Bounds,
                                       bool Enabled, bool Hot, unsigned Format) {
    WideString text = Caption;
    if (Canvas->TextWidth(text) > Bounds.Width()) text = ShortenText(Canvas, text, Bounds.Width(), 0);
    TRect r = Bounds;
    // The caption lies on the header's own background, whatever brush
    // painted it.
    Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    if (Enabled) {
        Canvas->Font()->SetColor(Hot ? FColors->HeaderHotColor() : FHeader->Font().Color);
        DrawWideText(Canvas, text, false, Format, r);
    } else {
        OffsetRect(r, 1, 1);
        Canvas->Font()->SetColor(clBtnHighlight);
        DrawWideText(Canvas, text, false, Format, r);
        r = Bounds;
        Canvas->Font()->SetColor(clBtnShadow);
        DrawWideText(Canvas, text, false, Format, r);
    }
}

void TBaseVirtualTree::ComputeCaptionLayout(TVirtualTreeColumn* Column, TCanvas* Canvas, const TRect& Client,
                                            bool UseImage, bool UseSortGlyph, TPoint& ImagePos,
                                            TPoint& SortGlyphPos, TRect& TextBounds) {
    const WideString& caption = Column->Text();
    if (caption.empty() && !UseImage && !UseSortGlyph) return;
    const int W = Client.Width(), H = Client.Height();
    TCustomImageList* images = FHeader->Images();
    const int imageW = UseImage && images ? images->Width() : 0;
    const int imageH = UseImage && images ? images->Height() : 0;
    TCustomImageList* utility = UtilityImages();
    const int sortW = UseSortGlyph ? utility->Width() : 0;
    const int sortH = UseSortGlyph ? utility->Height() : 0;
    const int spacing = Column->Spacing(), margin = Column->Margin();
    SortGlyphPos = {0, (H - sortH) / 2};
    ImagePos = {0, 0};
    int textW = 0, textH = 0, textSpacing = 0;
    if (!caption.empty()) {
        TSize extent = Canvas->TextExtent(caption);
        textW = extent.cx + 2;
        textH = extent.cy;
        textSpacing = spacing;
    }
    TextBounds = TRect{0, 0, textW, textH};
    const bool rtl = Column->BiDiMode() != bdLeftToRight;
    TAlignment alignment = Column->Alignment();
    if (rtl && alignment != taCenter) alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
    const TVTHeaderColumnLayout layout = Column->Layout();
    const bool side = layout == blGlyphLeft || layout == blGlyphRight;
    auto placeText = [&](int X, int Y) { TextBounds = TRect{X, Y, X + textW, Y + textH}; };

    if (UseSortGlyph && !UseImage && caption.empty()) {
        SortGlyphPos = {(W - sortW) / 2, (H - sortH) / 2};
    } else {
        int textY = (H - textH) / 2;
        if (layout == blGlyphTop && imageW > 0) {
            ImagePos.Y = (H - imageH - textH - textSpacing) / 2;
            textY = ImagePos.Y + imageH + textSpacing;
        } else if (layout == blGlyphBottom && imageW > 0) {
            textY = (H - imageH - textH - textSpacing) / 2;
            ImagePos.Y = textY + textH + textSpacing;
        } else {
            ImagePos.Y = (H - imageH) / 2;
        }
        placeText(0, textY);
        switch (alignment) {
        case taLeftJustify: {
            int edge = margin;
            if (rtl && UseSortGlyph) {
                SortGlyphPos.X = edge;
                edge += sortW + spacing;
            }
            if (side) {
                if (layout == blGlyphLeft && imageW > 0) {
                    ImagePos.X = edge;
                    edge += imageW + spacing;
                }
                placeText(edge, textY);
                edge += textW + textSpacing;
                if (layout == blGlyphRight && imageW > 0) {
                    ImagePos.X = edge;
                    edge += imageW + spacing;
                }
            } else {
                placeText(edge, textY);
                ImagePos.X = std::max((W - imageW) / 2, edge);
                edge = std::max(ImagePos.X + imageW + spacing, TextBounds.Right + textSpacing);
            }
            if (!rtl && UseSortGlyph) SortGlyphPos.X = edge;
            break;
        }
        case taCenter: {
            if (side) {
                const int x = (W - imageW - textSpacing - textW) / 2;
                if (layout == blGlyphLeft) {
                    ImagePos.X = x;
                    placeText(x + imageW + textSpacing, textY);
                } else {
                    placeText(x, textY);
                    ImagePos.X = x + textW + textSpacing;
                }
            } else {
                ImagePos.X = (W - imageW) / 2;
                placeText((W - textW) / 2 - (UseSortGlyph ? sortW / 2 : 0), textY);
            }
            if (UseSortGlyph) {
                if (rtl)
                    SortGlyphPos.X =
                        std::min(imageW > 0 ? ImagePos.X : INT32_MAX, TextBounds.Left) - spacing - sortW;
                else
                    SortGlyphPos.X =
                        std::max(imageW > 0 ? ImagePos.X + imageW : INT32_MIN, TextBounds.Right) + spacing;
            }
            break;
        }
        case taRightJustify: {
            int edge = W - margin;
            if (!rtl && UseSortGlyph) {
                SortGlyphPos.X = edge - sortW;
                edge -= sortW + spacing;
            }
            if (side) {
                if (layout == blGlyphRight && imageW > 0) {
                    ImagePos.X = edge - imageW;
                    edge -= imageW + spacing;
                }
                placeText(edge - textW, textY);
                edge -= textW + textSpacing;
                if (layout == blGlyphLeft && imageW > 0) {
                    ImagePos.X = edge - imageW;
                    edge -= imageW + spacing;
                }
            } else {
                placeText(edge - textW, textY);
                ImagePos.X = std::min((W - imageW) / 2, edge - spacing - imageW);
                edge = std::min(TextBounds.Left - textSpacing, ImagePos.X - spacing);
            }
            if (rtl && UseSortGlyph) SortGlyphPos.X = edge - sortW;
            break;
        }
        }
    }
    // Final limits.
    int L = margin, Rt = W - margin;
    if (UseSortGlyph) {
        if (!rtl) {
            if (SortGlyphPos.X + sortW > Rt) SortGlyphPos.X = Rt - sortW;
            Rt = SortGlyphPos.X - spacing;
        }
        SortGlyphPos.X = std::max(SortGlyphPos.X, L);
        if (rtl) L = SortGlyphPos.X + sortW + spacing;
    }
    if (imageW > 0) {
        if (ImagePos.X + imageW > Rt) ImagePos.X = Rt - imageW;
        if (layout == blGlyphRight) Rt = ImagePos.X - spacing;
        ImagePos.X = std::max(ImagePos.X, L);
        if (layout == blGlyphLeft) L = ImagePos.X + imageW + spacing;
    }
    if (TextBounds.Left < L) OffsetRect(TextBounds, L - TextBounds.Left, 0);
    TextBounds.Right = std::min(TextBounds.Right, Rt);
    OffsetRect(TextBounds, Client.Left, Client.Top);
    ImagePos.X += Client.Left;
    ImagePos.Y += Client.Top;
    SortGlyphPos.X += Client.Left;
    SortGlyphPos.Y += Client.Top;
}

// One painting of the header's part R: the strip's background, then each
// visible column's button and content (image, caption, sort glyph, drop
// mark, the owner's drawing), all into a bitmap that goes to the canvas
// at the end.
class TBaseVirtualTree::THeaderPaint {
public:
    THeaderPaint(TBaseVirtualTree& Tree, TCanvas* Target, const TRect& R, int HorizontalOffset)
        : T(Tree), Target(Target), R(R), Offset(HorizontalOffset), Options(Tree.FHeader->Options()),
          Columns(Tree.FHeader->Columns()),
          HeaderRect{0, 0, Tree.FView->ClientWidth() > 0 ? Tree.FView->ClientWidth() : R.Right,
                     int(Tree.FHeader->Height())},
          Advanced(Options.Contains(hoOwnerDraw) && Tree.OnAdvancedHeaderDraw &&
                   Tree.OnHeaderDrawQueryElements),
          Simple(Options.Contains(hoOwnerDraw) && Tree.OnHeaderDraw && !Advanced),
          Themes(Tree.FStates.Contains(tsUseThemes)),
          Bitmap(std::max(R.Width(), HeaderRect.Right), HeaderRect.Bottom), Canvas(Bitmap.Canvas()),
          Utility(UtilityImages()) {}

    void Run() {
        Canvas->SetPixelsPerInch(Target->PixelsPerInch());
        ApplyHeaderFont(Canvas->Font(), T.FHeader->Font());
        if (T.UseRightToLeftAlignment()) Offset += T.ComputeRTLOffset(false);
        PaintBackground();
        PaintColumns();
        Target->DrawBitmapPart(R, &Bitmap, R);
    }

private:
    TBaseVirtualTree& T;
    TCanvas* Target;
    const TRect R;
    int Offset;
    const TVTHeaderOptions Options;
    TVirtualTreeColumns* Columns;
    const TRect HeaderRect;
    const bool Advanced; // the owner draws the elements it asks for
    const bool Simple;   // the owner draws columns of its style whole
    const bool Themes;
    TBitmap Bitmap;
    TCanvas* Canvas;
    TCustomImageList* Utility;
    THeaderPaintInfo Info;
    THeaderPaintElements Own; // what the owner draws of the column being painted

    void PaintBackground() {
        Info.TargetCanvas = Canvas;
        THeaderPaintElements elements;
        if (Advanced) {
            Info.PaintRectangle = R;
            T.DoHeaderDrawQueryElements(Info, elements);
        }
        if (Advanced && elements.Contains(hpeBackground)) {
            T.DoAdvancedHeaderDraw(Info, {hpeBackground});
        } else if (Themes) {
            ThemeServices()->DrawElement(Canvas, TThemedHeader::thHeaderItemRightNormal, R);
        } else if (T.FHeader->Style() == hsXPStyle) {
            T.DrawXPStyleButton(Canvas, HeaderRect, false, false, false);
        } else {
            Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
            Canvas->Brush()->SetColor(T.FHeader->Background());
            Canvas->FillRect(R);
        }
    }

    // Fixed columns stay; the others move by the offset. Each column paints
    // clipped to what it covers of R.
    void PaintColumns() {
        // The tree's bevel stands for the last button's right border.
        const bool treeHasBevel = T.FBevelKind != TBevelKind::bkNone;
        const bool headerRightBorder =
            !(T.FHeader->Style() != hsThickButtons && Options.Contains(hoAutoResize) && treeHasBevel);
        TColumnsArray visible = Columns->GetVisibleColumns();
        TRect run{HeaderRect.Left, R.Top, HeaderRect.Left, R.Bottom};
        TRect clip = run;
        for (size_t i = 0; i < visible.size(); ++i) {
            TVirtualTreeColumn* column = visible[i];
            if (!column->Options().Contains(coFixed)) {
                run.Right += Offset;
                Offset = 0;
            }
            clip = TRect{clip.Right, R.Top, std::max(run.Right + column->Width(), clip.Right), R.Bottom};
            run.Left = run.Right;
            run.Right += column->Width();
            if (run.Right <= R.Left || run.Right <= clip.Left) continue;
            if (R.Right < run.Left) break;
            TRect c;
            IntersectRect(c, clip, R);
            Canvas->SaveState();
            Canvas->IntersectClipRect(c);
            PaintColumn(column, run, headerRightBorder || i + 1 < visible.size());
            Canvas->RestoreState();
        }
    }

    void PaintColumn(TVirtualTreeColumn* Column, const TRect& Run, bool ShowRightBorder) {
        TakeColumnInfo(Column, Run, ShowRightBorder);
        Own = THeaderPaintElements{};
        if (Column->Style() == vsText || !Simple || Advanced) {
            if (Advanced) T.DoHeaderDrawQueryElements(Info, Own);
            PaintButton(Column, Run);
        }
        if (Column->Style() == vsOwnerDraw && Simple)
            T.DoHeaderDraw(Canvas, Column, Run, Info.IsHoverIndex, Info.IsDownIndex, Info.DropMark);
        else
            PaintContent(Column, Run);
    }

    void TakeColumnInfo(TVirtualTreeColumn* Column, const TRect& Run, bool ShowRightBorder) {
        const TColumnIndex index = Column->Index();
        Info = THeaderPaintInfo{};
        Info.TargetCanvas = Canvas;
        Info.Column = Column;
        Info.IsHoverIndex = index == Columns->HoverIndex && Options.Contains(hoHotTrack) &&
                            Column->Options().Contains(coEnabled);
        Info.IsDownIndex = index == Columns->DownIndex;
        if (Column->Options().Contains(coShowDropMark) && index == Columns->DropTarget &&
            index != Columns->DragIndex)
            Info.DropMark = Columns->DropBefore ? dmmLeft : dmmRight;
        Info.IsEnabled = Column->Options().Contains(coEnabled) && T.Enabled();
        Info.ShowHeaderGlyph =
            Options.Contains(hoShowImages) && T.FHeader->Images() && Column->ImageIndex() >= 0;
        Info.ShowSortGlyph = index == T.FHeader->SortColumn() && Options.Contains(hoShowSortGlyphs);
        Info.ShowRightBorder = ShowRightBorder;
        Info.PaintRectangle = Run;
    }

    void PaintButton(TVirtualTreeColumn* Column, TRect Button) {
        if (Advanced && Own.Contains(hpeBackground)) {
            T.DoAdvancedHeaderDraw(Info, {hpeBackground});
        } else if (Themes) {
            ThemeServices()->DrawElement(Canvas,
                                         Info.IsDownIndex    ? TThemedHeader::thHeaderItemPressed
                                         : Info.IsHoverIndex ? TThemedHeader::thHeaderItemHot
                                                             : TThemedHeader::thHeaderItemNormal,
                                         Button);
        } else if (T.FHeader->Style() == hsXPStyle) {
            T.DrawXPStyleButton(Canvas, Button, Info.ShowRightBorder, Info.IsDownIndex, Info.IsHoverIndex);
        } else {
            PaintEdgeButton(Column, Button);
        }
    }

    // The button of the thick, flat and plate styles: the header's colour
    // inside edges that show it pressed, hot or at rest.
    void PaintEdgeButton(TVirtualTreeColumn* Column, TRect& Button) {
        Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas->Brush()->SetColor(T.FHeader->Background());
        Canvas->FillRect(Button);
        unsigned edge = 0, flags = 0;
        const unsigned right = Info.ShowRightBorder ? BF_RIGHT : 0;
        switch (T.FHeader->Style()) {
        case hsThickButtons:
            edge = EDGE_RAISED;
            flags = Info.IsDownIndex ? BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST | BF_FLAT
                                     : BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_SOFT | BF_ADJUST | right;
            break;
        case hsFlatButtons:
            edge = Info.IsDownIndex ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
            flags = Info.IsDownIndex ? BF_RECT | BF_MIDDLE | BF_ADJUST
                                     : BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_ADJUST | right;
            break;
        default: // plates
            if (Info.IsDownIndex) {
                edge = BDR_SUNKENOUTER;
                flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
            } else if (Info.IsHoverIndex && Column->Options().Contains(coAllowClick) && Info.IsEnabled) {
                edge = BDR_RAISEDINNER;
                flags = BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_ADJUST | right;
            } else {
                edge = BDR_RAISEDINNER;
                flags = BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST;
            }
            break;
        }
        Canvas->DrawEdge(Button, edge, flags);
    }

    // A pressed button's content moves down and right by a pixel. The owner
    // draws the elements it asked for last.
    void PaintContent(TVirtualTreeColumn* Column, const TRect& Run) {
        TRect content = Run;
        InflateRect(content, -2, -2);
        T.ComputeCaptionLayout(Column, Canvas, content, Info.ShowHeaderGlyph, Info.ShowSortGlyph,
                               Info.GlyphPos, Info.SortGlyphPos, Info.TextRectangle);
        if (Info.IsDownIndex) {
            OffsetRect(Info.TextRectangle, 1, 1);
            Info.GlyphPos.X += 1, Info.GlyphPos.Y += 1;
            Info.SortGlyphPos.X += 1, Info.SortGlyphPos.Y += 1;
        }
        Info.PaintRectangle = content;
        PaintImage(Column);
        PaintCaption(Column);
        PaintSortGlyph();
        PaintDropMark(content);
        THeaderPaintElements owners = Own - THeaderPaintElements{hpeBackground};
        if (!owners.Empty()) {
            Canvas->SaveState();
            TScopeGuard restore([this] { Canvas->RestoreState(); });
            T.DoAdvancedHeaderDraw(Info, owners);
        }
    }

    // The image stays out of the sort glyph's way, unless the reading goes
    // from right to left.
    void PaintImage(TVirtualTreeColumn* Column) {
        if (Info.ShowHeaderGlyph && !Own.Contains(hpeHeaderGlyph) &&
            (Column->UsesRightToLeftReading() || !Info.ShowSortGlyph ||
             Info.SortGlyphPos.X >= Info.GlyphPos.X + T.FHeader->Images()->Width()))
            T.FHeader->Images()->Draw(Canvas, Info.GlyphPos.X, Info.GlyphPos.Y, Column->ImageIndex(),
                                      Info.IsEnabled);
    }

    void PaintCaption(TVirtualTreeColumn* Column) {
        if (Column->Text().empty() || Own.Contains(hpeText)) return;
        unsigned format = DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP;
        if (Column->UsesRightToLeftReading()) format |= DT_RTLREADING;
        T.DrawCaptionText(Canvas, Column->Text(), Info.TextRectangle, Info.IsEnabled,
                          Info.IsHoverIndex && Options.Contains(hoHotTrack) && !Themes, format);
    }

    void PaintSortGlyph() {
        if (!Info.ShowSortGlyph || Own.Contains(hpeSortGlyph)) return;
        const bool ascending = T.FHeader->SortDirection() == sdAscending;
        const int glyph = Themes
                              ? (ascending ? VTUtility::ThemedSortAscending : VTUtility::ThemedSortDescending)
                              : (ascending ? VTUtility::SortAscending : VTUtility::SortDescending);
        Utility->Draw(Canvas, Info.SortGlyphPos.X, Info.SortGlyphPos.Y, glyph);
    }

    void PaintDropMark(const TRect& Content) {
        if (Info.DropMark == dmmNone || Own.Contains(hpeDropMark)) return;
        const int y = (Content.Top + Content.Bottom - Utility->Height()) / 2;
        if (Info.DropMark == dmmLeft)
            Utility->Draw(Canvas, Content.Left, y, VTUtility::DropMarkLeft);
        else
            Utility->Draw(Canvas, Content.Right - 16, y, VTUtility::DropMarkRight);
    }
};

void TBaseVirtualTree::DrawHeader(TCanvas* Canvas, const TRect& R, int HorizontalOffset) {
    THeaderPaint(*this, Canvas, R, HorizontalOffset).Run();
}
