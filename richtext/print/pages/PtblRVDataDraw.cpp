// Drawing a page of printable data: the page's colour, the page events
// and clipping, paragraph backgrounds and borders, text through the style
// sheet, pictures (and list markers of pictures) through a
// screen-resolution bitmap stretched to the device, other items directly,
// then the page's footnotes.
#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/print/pages/PrintableRV.h"
#include "richtext/print/pages/PtblRVData.h"

namespace {

// The result doubles as a test: it is null for a plain item and also for a multi-part item whose
// part list is empty, so a caller that gets a pointer may index PartsList and cast the item
// statically.
TRVMultiDrawItemInfo* SplitItemWithParts(TRVDrawLineInfo* D) {
    auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(D);
    return multi && multi->PartsList.Count() > 0 ? multi : nullptr;
}

} // namespace

// The page is drawn in two passes over the same items, backgrounds and then content, between
// BeforeDrawPage and AfterDrawPage. The members set here (CurrentPage, CurrentDrawItem,
// PageBackground) serve the bitmap helpers below, which rebuild what lies under an item, so those
// helpers give page-correct results while a page is being drawn.
void TCustomPrintableRVData::DrawPage(int PageNo, TCanvas& Canvas, bool Preview, bool Correction) {
    CurrentPage = PageNo;
    FDrawnStyleNo = -1;
    TRVStyle* style = GetRVStyle();
    if (!style) throw EZoroZudoError("Style of printable TZoroZudo component is not assigned");
    TRVScreenDeviceResolution r = MainData()->Resolution;
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    // This runs on every way out from here, exceptions included. CurrentDrawItem points into
    // DrawItems and must not outlive the page; once it is null, MakeRelative and
    // DrawItemOwnBackground do nothing.
    TScopeGuard finish([&] {
        CurrentDrawItem = nullptr;
        PageBackground.reset();
    });
    // The background goes down before BeforeDrawPage, because an override may narrow the clip to
    // the print area there, and the background would then be cut off with it.
    DrawPageBackground(Canvas, PageNo, r);
    BeforeDrawPage(Canvas, PageNo, Preview, Correction);
    // The style number is forgotten a second time because a page event may have changed the
    // canvas's font or colours, and the first text run must then apply its style again.
    FDrawnStyleNo = -1;
    if (!HasPage(PageNo)) {
        // A page without items still needs this call, since it undoes the canvas state that
        // BeforeDrawPage may have saved.
        AfterDrawPage(Canvas, PageNo, Preview);
        return;
    }
    // The clip and the page events are restored also when an item fails.
    try {
        int first, part, last;
        GetPageDrawItems(PageNo, first, part, last);
        int X0 = GetPageLeft(PageNo);

        // Paragraph backgrounds and borders first, under the text.
        int Y0 = GetPageTop(PageNo), p = part;
        // Here p is the part of the item to draw, with -1 for a whole item. With first 4, last 6
        // and part 2, item 4 is taken with part 2 and the page's top, item 5 with -1 and the
        // second top, and item 6 with part 0 if it is split. The second top is needed because
        // items after a continued part are measured from another origin.
        for (int i = first; i <= last; ++i) {
            if (i == last && i != first && SplitItemWithParts(DrawItems[i])) p = 0;
            // The page's first item counts as a start even in the middle of a paragraph, so the
            // rest of a paragraph carried over from the page before gets its background too.
            bool start =
                i == first || (DrawItems[i]->ItemNo != DrawItems[i - 1]->ItemNo && IsDrawItemParaStart(i));
            if (start && GetItemStyle(DrawItems[i]->ItemNo) != rvsBreak)
                DrawParaBack(Canvas, PageNo, i, last, p, Y0, X0, r);
            if (p != -1) {
                if (i == first) Y0 = GetPageTop2(PageNo);
                p = -1;
            }
        }
        // Both variables were changed by the first pass. They must begin again from the same
        // values, or the content would be shifted against its backgrounds.
        Y0 = GetPageTop(PageNo);
        p = part;
        for (int i = first; i <= last; ++i) {
            if (i == last && i != first && SplitItemWithParts(DrawItems[i])) p = 0;
            DrawPageItem(Canvas, i, first, p, Y0, X0, Preview, Correction, r);
            if (p != -1) {
                if (i == first) Y0 = GetPageTop2(PageNo);
                p = -1;
            }
        }
    } catch (...) {
        // The calls to AfterDrawPage on the normal ways out stand outside this try block, so an
        // exception thrown by one of them does not run it a second time.
        AfterDrawPage(Canvas, PageNo, Preview);
        throw;
    }
    AfterDrawPage(Canvas, PageNo, Preview);
}

void TCustomPrintableRVData::DrawPageBackground(TCanvas& Canvas, int PageNo,
                                                const TRVScreenDeviceResolution& r) {
    // A bitmap left from another page must not survive here, because FillItemBitmap takes a
    // non-null PageBackground as the picture of the current page.
    PageBackground.reset();
    TRect area = Bounds(GetPageLeft(PageNo), GetTopOffset(), GetWidth(), GetHeight());
    TRVBackground* background = GetPrintBackground();
    if (background && background->HasVisibleImage()) {
        // Paper does not scroll: tiles that move with the text stand still.
        if (background->Style == bsTiledAndScrolled) background->Style = bsTiled;
        // A very small page may scale down to zero pixels, so each side is held to at least 1
        // before the bitmap is made.
        int w = std::max(ScaleXToScreen(GetWidth(), r), 1), h = std::max(ScaleYToScreen(GetHeight(), r), 1);
        // The picture is composed at screen resolution and kept after the stretch, as
        // FillItemBitmap later copies pieces of it under pictures and markers.
        PageBackground = std::make_unique<TBitmap>(w, h);
        background->Draw(*PageBackground->Canvas(), TRect{0, 0, w, h}, false, false, GetColor(), w, h, 0, 0,
                         0, 0);
        Canvas.StretchDraw(area, PageBackground.get());
        return;
    }
    TColor color = GetColor();
    if (NoBackground || color == clNone) return;
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush()->SetColor(ApplyColorModeToBackColor(color, GetColorMode()));
    Canvas.FillRect(area);
    // The brush goes back to the clear style that DrawPage set, so that text drawn later does not
    // fill a box behind itself.
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
}

// Draws the background and border of one paragraph as far as it lies on this page. The box is
// gathered in document coordinates from the paragraph's items up to Last, moved to the page by Y0,
// joined with equal neighbours and then widened by the background's offsets.
void TCustomPrintableRVData::DrawParaBack(TCanvas& Canvas, int PageNo, int DrawItemNo, int Last, int Part,
                                          int Y0, int X0, const TRVScreenDeviceResolution& r) {
    TRVStyle& style = *GetRVStyle();
    const TParaInfo& para = *style.ParaStyles().GetItem(GetItemPara(DrawItems[DrawItemNo]->ItemNo));
    bool hasBorder = para.Border().IsVisible(), hasBack = para.Background().Color != clNone;
    // An assigned OnDrawParaBack keeps the method going even without colour or border, because the
    // handler may paint something of its own.
    if (!hasBorder && !hasBack && !style.OnDrawParaBack) return;
    auto sides = [&](const TParaInfo& Para, int& Left, int& Right) {
        Left = ScaleXToDevice(GetLeftMargin() + Para.LeftIndent, r) + X0;
        // A negative first indent hangs out to the left, and the box must take it in. With a left
        // margin of 10, a left indent of 30 and a first indent of -20, the edge lies 40 - 20 = 20
        // screen units, scaled to the device, right of X0.
        if (Para.FirstIndent < 0) Left += ScaleXToDevice(Para.FirstIndent, r);
        Right = ScaleXToDevice(GetLeftMargin() - Para.RightIndent, r) + X0 + TextWidth;
    };
    TRect rect;
    sides(para, rect.Left, rect.Right);
    const TRVDrawLineInfo& d = *DrawItems[DrawItemNo];
    auto partHeight = [](TRVDrawLineInfo* D, int Index) {
        return static_cast<TRVMultiDrawItemInfo*>(D)->PartsList[Index]->Height;
    };
    int next = -1;
    if (DrawItemNo == Last && SplitItemWithParts(DrawItems[DrawItemNo]) && Part >= 0) {
        rect.Top = 0;
        rect.Bottom = partHeight(DrawItems[DrawItemNo], Part);
    } else {
        rect.Top = d.Top;
        rect.Bottom = d.Top + d.Height + d.ExtraSpaceBelow;
        for (int i = DrawItemNo + 1; i <= Last; ++i) {
            const TRVDrawLineInfo& e = *DrawItems[i];
            // Both tests are needed: a paragraph may start with an item that was wrapped into
            // several drawing items, and a change of item alone also happens inside a paragraph.
            if (e.ItemNo != DrawItems[i - 1]->ItemNo && IsDrawItemParaStart(i)) {
                next = i;
                break;
            }
            rect.Top = std::min(rect.Top, e.Top);
            // Of a split last item just part 0 stands on this page, so its full height would carry
            // the box past what is drawn here.
            if (i == Last && SplitItemWithParts(DrawItems[i]))
                rect.Bottom = std::max(rect.Bottom, e.Top + partHeight(DrawItems[i], 0));
            else
                rect.Bottom = std::max(rect.Bottom, e.Top + e.Height + e.ExtraSpaceBelow);
        }
    }
    rect.Top -= Y0;
    rect.Bottom -= Y0;
    // Background and border part ways from here, since each has its own offsets and is extended by
    // its own amount.
    TRect back = rect;
    const TRVRect& offsets = para.Background().BorderOffsets();
    // Paragraphs of one page one under another bordered alike and as wide
    // are one box, as on the screen.
    TRVBorder border;
    // Sides are switched off below on this local border, not on the paragraph style, which other
    // paragraphs use as well.
    border.Assign(const_cast<TRVBorder*>(&para.Border()));
    // Left and right are compared after scaling, so two paragraphs with equal borders but
    // different indents stay separate boxes.
    auto joins = [&](int Other) {
        const TParaInfo& other = *style.ParaStyles().GetItem(GetItemPara(DrawItems[Other]->ItemNo));
        int left = 0, right = 0;
        sides(other, left, right);
        return GetItemStyle(DrawItems[Other]->ItemNo) != rvsBreak && border.Style != rvbNone &&
               para.Border().IsEqual(other.Border()) && left == rect.Left && right == rect.Right;
    };
    if (hasBorder) {
        int first = -1, part = -1, last = -1;
        GetPageDrawItems(PageNo, first, part, last);
        int above = DrawItemNo - 1;
        while (above > first &&
               !(DrawItems[above]->ItemNo != DrawItems[above - 1]->ItemNo && IsDrawItemParaStart(above)))
            --above;
        // The shared side is dropped from both neighbours, each in its own call: the lower one
        // loses its top here and the upper one its bottom below.
        if (DrawItemNo > first && above >= first && joins(above)) border.VisibleBorders().Top = false;
        if (next >= 0 && !(next == Last && SplitItemWithParts(DrawItems[next])) && joins(next)) {
            border.VisibleBorders().Bottom = false;
            // The items after a page's first part stand from the page's second top.
            const int nextTop = DrawItems[next]->Top - (Part >= 0 ? GetPageTop2(PageNo) : Y0);
            const TRVRect& own = border.BorderOffsets();
            rect.Bottom = std::max(rect.Bottom, nextTop - ScaleYToDevice(own.Top + own.Bottom, r));
            // The gap between joined paragraphs is closed exactly. If the next one starts at 500
            // and the scaled offsets are 4 above and 6 below, Bottom becomes 490, the lower offset
            // added further down makes it 496, and the next background starts at 500 - 4 = 496.
            // The max keeps the box from shrinking when the paragraphs already overlap.
            back.Bottom = std::max(back.Bottom, nextTop - ScaleYToDevice(offsets.Top + offsets.Bottom, r));
        }
    }
    back.Left -= ScaleXToDevice(offsets.Left, r);
    back.Top -= ScaleYToDevice(offsets.Top, r);
    back.Right += ScaleXToDevice(offsets.Right, r);
    back.Bottom += ScaleYToDevice(offsets.Bottom, r);
    int paraNo = GetItemPara(DrawItems[DrawItemNo]->ItemNo);
    // The background comes before the border, which would otherwise be painted over.
    style.DrawParaBack(Canvas, paraNo, back, true, GetColorMode());
    if (hasBorder) border.Draw(rect, Canvas, r, GetColorMode());
}

// Reports the item's link and checkpoint, then takes one of four ways: text through the style, a
// list marker, a picture through a bitmap, or the item's own Print. CurrentDrawItem and
// CurrentYShift must be set before the bitmap ways, which read them to find the background under
// the item.
void TCustomPrintableRVData::DrawPageItem(TCanvas& Canvas, int i, int First, int Part, int Y0, int X0,
                                          bool Preview, bool Correction, const TRVScreenDeviceResolution& r) {
    TRVStyle& style = *GetRVStyle();
    TRVDrawLineInfo& d = *DrawItems[i];
    TCustomRVItemInfo& item = LiveItem(d.ItemNo);
    TRVBiDiMode biDi = GetParaBiDiMode(item.ParaNo);
    CurrentDrawItem = &d;
    if (item.GetBoolValueEx(iqxHyperlink, &style))
        ReportItemRect(GetSourceData(), d.ItemNo, Bounds(d.Left + X0, d.Top - Y0, d.Width, d.Height));
    bool firstOfItem = i == 0 || DrawItems[i - 1]->ItemNo != d.ItemNo;
    // A text run wrapped over three lines has three drawing items, yet its checkpoint is reported
    // once, at the first. Parts above 0 are continuations on later pages and are passed over.
    if (item.Checkpoint && firstOfItem && Part <= 0) {
        CurrentYShift = Part == 0 && i == First ? -Y0 : d.Top - Y0;
        ReportCheckpoint(GetSourceData(), d.ItemNo, CurrentYShift, d.Left + X0);
        if (GetOptions() & rvoShowCheckpoints) {
            style.DrawCheckpoint(Canvas, d.Left + X0, CurrentYShift, X0, GetWidth(), this, d.ItemNo, 0,
                                 item.Checkpoint->RaiseEvent, RV);
            // Drawing the checkpoint may leave other settings on the canvas, so the next text run
            // must not rely on the remembered style.
            FDrawnStyleNo = -1;
        }
    }
    int styleNo = GetItemStyle(d.ItemNo);
    if (styleNo >= 0) {
        // Runs of one style in a row keep the canvas's font and colours.
        if (styleNo != FDrawnStyleNo || biDi != FDrawnBiDiMode || style.OnApplyStyle ||
            style.OnApplyStyleColor) {
            // With OnApplyStyle or OnApplyStyleColor assigned, this runs for each text item, as a
            // handler may set something different for two runs of one style.
            style.ApplyStyleColor(Canvas, styleNo, 0, true, GetColorMode());
            style.ApplyStyle(Canvas, styleNo, biDi, RV->GetTextStyleFlag(), nullptr, false);
            FDrawnStyleNo = styleNo;
            FDrawnBiDiMode = biDi;
        }
        const TFontInfo& font = *style.TextStyles().GetItem(styleNo);
        if (font.BiDiMode == rvbdUnspecified && biDi == rvbdUnspecified && font.CharSpacing != 0)
            Canvas.SetTextCharacterExtra(ScaleXToDevice(font.CharSpacing, r));
        if (style.OnDrawTextBack) {
            bool doDefault = true;
            style.OnDrawTextBack(&style, Canvas, styleNo, d.Left + X0, d.Top - Y0, d.Width, d.Height, 0,
                                 doDefault);
        }
        style.DrawStyleText(DrawItems.GetDrawItemText(i, *ItemList), item.ItemOptions, Canvas, d.ItemNo,
                            d.Offs, styleNo, this, d.SpaceBefore, d.Left + X0, d.Top - Y0, d.Width, d.Height,
                            0, true, Preview && Correction, GetColorMode(), biDi);
        // The extra spacing would otherwise leak into the next run, which may have the same canvas
        // style and skip ApplyStyle.
        Canvas.SetTextCharacterExtra(0);
        return;
    }
    FDrawnStyleNo = -1;
    // A continued part begins at the page's top, wherever the item began in the document: with
    // d.Top 5000, Y0 -20 and part 2 the shift is 20. An item that starts lower on the page keeps
    // its place: with d.Top 5000 and Y0 4200 it is 800.
    CurrentYShift = (Part > 0 || (Part == 0 && i == First)) ? -Y0 : d.Top - Y0;
    if (item.StyleNo == rvsListMarker) {
        DrawListMarker(Canvas, static_cast<TRVMarkerItemInfo&>(item), d.Left + d.SpaceBefore, X0, r);
        return;
    }
    if (item.GetBoolValueEx(iqxPrintViaBitmap, &style)) {
        int h = Part >= 0 && SplitItemWithParts(&d)
                    ? static_cast<TRVMultiDrawItemInfo&>(d).PartsList[Part]->GetPartImageHeight()
                    : item.GetImageHeight(&style);
        // A full-line item reaches from its left edge to the right margin: a page width of 5000, a
        // scaled margin of 400 and d.Left 600 leave 4000 device units, which are then scaled to
        // screen pixels.
        int w = item.GetBoolValue(iqFullLine)
                    ? ScaleXToScreen(GetWidth() - ScaleXToDevice(GetRightMargin(), r) - d.Left, r)
                    : item.GetImageWidth(&style);
        if (w <= 0 || h <= 0) return;
        // A whole opaque picture covers its background, and a PNG blends
        // into it by its own opacity: either goes to the device as it is,
        // without a bitmap of its own.
        auto* graphic = dynamic_cast<TRVGraphicItemInfo*>(&item);
        const TRVGraphic* picture = graphic ? graphic->GetGraphic() : nullptr;
        const bool blends = dynamic_cast<const TRVPngImage*>(picture) != nullptr;
        // A split picture cannot go this way, because h is then the height of one part and the
        // whole picture would be squeezed into it.
        if (picture && !graphic->ImageCopy && (!picture->MayBeTransparent() || blends) &&
            !SplitItemWithParts(&d)) {
            int x = ScaleXToDevice(item.GetHorzSpacing(), r) + d.Left + X0;
            int y = ScaleYToDevice(item.GetVertSpacing(), r) + CurrentYShift;
            picture->StretchDraw(Canvas, Bounds(x, y, ScaleXToDevice(w, r), ScaleYToDevice(h, r)));
            return;
        }
        TBitmap bitmap(w, h);
        // The position is counted in screen pixels from the corner of the page background, so X0
        // and the top offset are left out. It is complete already, hence Relative is false.
        DrawItemToBitmap(ScaleXToScreen(d.Left, r) + item.GetHorzSpacing(),
                         ScaleYToScreen(CurrentYShift - GetTopOffset(), r) + item.GetVertSpacing(), bitmap, r,
                         -1, false);
        // When the item reports false, the prepared bitmap is dropped and nothing reaches the
        // page.
        if (item.PrintToBitmap(bitmap, Preview, GetColorMode(), Part, &d, RV)) {
            int x = ScaleXToDevice(item.GetHorzSpacing(), r) + d.Left + X0;
            int y = ScaleYToDevice(item.GetVertSpacing(), r) + CurrentYShift;
            Canvas.StretchDraw(Bounds(x, y, ScaleXToDevice(w, r), ScaleYToDevice(h, r)), &bitmap);
        }
        return;
    }
    item.Print(Canvas, d.Left + X0, CurrentYShift, this, RV, GetColorMode(), Part, &d, r, Preview);
}

// Left comes without X0, because the background lookup counts from the page's left edge while the
// canvas needs X0 added. CurrentYShift must already be set for this marker, as DrawPageItem does.
void TCustomPrintableRVData::DrawListMarker(TCanvas& Canvas, TRVMarkerItemInfo& Marker, int Left, int X0,
                                            const TRVScreenDeviceResolution& r) {
    TRVStyle& style = *GetRVStyle();
    if (!Marker.GetBoolValueEx(iqxPrintViaBitmap, &style)) {
        // A text marker prints as it paints, in its font at the printer's
        // resolution.
        Marker.DrawMarker(Canvas, Left + X0, CurrentYShift, style, GetColorMode());
        return;
    }
    // A picture or an image of a list is drawn as the screen shows it, over
    // what lies under it, and stretched to the device.
    const int w = Marker.GetImageWidth(&style), h = Marker.GetImageHeight(&style);
    if (w <= 0 || h <= 0) return;
    TBitmap bitmap(w, h);
    DrawItemToBitmap(ScaleXToScreen(Left, r), ScaleYToScreen(CurrentYShift - GetTopOffset(), r), bitmap, r,
                     -1, false);
    Marker.DrawMarker(*bitmap.Canvas(), 0, 0, style, GetColorMode());
    Canvas.StretchDraw(Bounds(Left + X0, CurrentYShift, ScaleXToDevice(w, r), ScaleYToDevice(h, r)), &bitmap);
}

// Turns a position inside the current item into one on the page background, in screen pixels.
// Without a current item the values are taken as page positions and stay as they are.
void TCustomPrintableRVData::MakeRelative(int& X, int& Y, const TRVScreenDeviceResolution& r) const {
    if (!CurrentDrawItem) return;
    X += ScaleXToScreen(CurrentDrawItem->Left, r);
    Y += ScaleYToScreen(CurrentYShift - GetTopOffset(), r);
}

// Gives the bitmap an opaque ground, tried in this order: the paragraph's colour, the matching
// piece of the page picture, the page's colour, white. X and Y are the bitmap's place on the page
// in screen pixels.
void TCustomPrintableRVData::FillItemBitmap(int X, int Y, TBitmap& Bitmap) {
    TColor c = clNone;
    if (CurrentDrawItem)
        c = GetRVStyle()->ParaStyles().GetItem(GetItemPara(CurrentDrawItem->ItemNo))->Background().Color;
    TRect whole{0, 0, Bitmap.Width(), Bitmap.Height()};
    if (c == clNone && PageBackground) {
        // A bitmap of 32 by 32 at X 100 and Y 40 receives the pixels from (100, 40) to (132, 72),
        // so the tiles run on without a seam under the item.
        Bitmap.Canvas()->DrawBitmapPart(whole, PageBackground.get(),
                                        Bounds(X, Y, Bitmap.Width(), Bitmap.Height()));
        return;
    }
    if (c == clNone) c = GetColor();
    if (c == clNone) c = clWhite;
    Bitmap.Canvas()->Brush()->SetStyle(TBrushStyle::bsSolid);
    Bitmap.Canvas()->Brush()->SetColor(ApplyColorModeToBackColor(c, GetColorMode()));
    Bitmap.Canvas()->FillRect(whole);
}

void TCustomPrintableRVData::DrawItemOwnBackground(int X, int Y, TBitmap& Bitmap,
                                                   const TRVScreenDeviceResolution& r, int BackgroundFlag) {
    if (BackgroundFlag == 0 || !CurrentDrawItem) return;
    const TRVDrawLineInfo& d = *CurrentDrawItem;
    // The item's rectangle is expressed in the bitmap's coordinates and may start outside it: an
    // item at 100 under a bitmap placed at 110 gets a left edge of -10.
    TRect item = Bounds(ScaleXToScreen(d.Left, r) - X, ScaleYToScreen(CurrentYShift - GetTopOffset(), r) - Y,
                        ScaleXToScreen(d.Width, r), ScaleYToScreen(d.Height, r));
    LiveItem(d.ItemNo).DrawBackgroundForPrinting(
        *Bitmap.Canvas(), TRect{0, 0, Bitmap.Width(), Bitmap.Height()}, BackgroundFlag, GetColorMode(), item);
}

void TCustomPrintableRVData::DrawItemToBitmap(int X, int Y, TBitmap& Bitmap,
                                              const TRVScreenDeviceResolution& r, int BackgroundFlag,
                                              bool Relative) {
    // The position must be made absolute first, because both steps after it expect page
    // coordinates.
    if (Relative) MakeRelative(X, Y, r);
    FillItemBitmap(X, Y, Bitmap);
    DrawItemOwnBackground(X, Y, Bitmap, r, BackgroundFlag);
}

void TRectPtblRVData::DrawItemToBitmap(int X, int Y, TBitmap& Bitmap, const TRVScreenDeviceResolution& r,
                                       int BackgroundFlag, bool Relative) {
    if (Relative) MakeRelative(X, Y, r);
    TColor c =
        CurrentDrawItem
            ? GetRVStyle()->ParaStyles().GetItem(GetItemPara(CurrentDrawItem->ItemNo))->Background().Color
            : clNone;
    // The paragraph's own colour hides whatever the parent shows, so the parent is asked when
    // there is no such colour.
    if (c != clNone) {
        Bitmap.Canvas()->Brush()->SetStyle(TBrushStyle::bsSolid);
        Bitmap.Canvas()->Brush()->SetColor(ApplyColorModeToBackColor(c, GetColorMode()));
        Bitmap.Canvas()->FillRect(TRect{0, 0, Bitmap.Width(), Bitmap.Height()});
    } else if (Transparent) {
        // The parent measures from its own page corner: the rectangle's
        // place on the page is added.
        int dx =
            ScaleXToScreen(GetPageLeft(CurrentPage) - ParentData->GetPageLeft(ParentData->CurrentPage), r);
        int dy = ScaleYToScreen(GetTopOffset() - ParentData->GetTopOffset(), r);
        // The parent may be a rectangle of this kind itself and pass the request further up.
        // Relative is false because the position already counts from the parent's corner; adding
        // the parent's current item would shift it twice.
        ParentData->DrawItemToBitmap(X + dx, Y + dy, Bitmap, r, -1, false);
    } else {
        FillItemBitmap(X, Y, Bitmap);
    }
    DrawItemOwnBackground(X, Y, Bitmap, r, BackgroundFlag);
}

// ---------------------------------------------------------------- the main text's page

void TCustomMainPtblRVData::DrawPage(int PageNo, TCanvas& Canvas, bool Preview, bool Correction) {
    // Pages are counted from 1, so a number of 0 or below draws nothing, not even the background
    // or the page events.
    if (PageNo > 0) TCustomMultiPagePtblRVData::DrawPage(PageNo, Canvas, Preview, Correction);
}

void TCustomMainPtblRVData::AfterDrawPage(TCanvas& Canvas, int PageNo, bool Preview) {
    // A page number past the last formatted page has no page record to look up.
    if (PageNo > Pages->Count()) return;
    TRVFootnoteRefList* list = Pages->Page(PageNo).FootnoteList.get();
    if (!list || list->Count() == 0) return;
    // Each note is drawn as a one-page document of its own. The correction setting comes from RV
    // because this method is not passed the one given to DrawPage.
    for (TRVFootnotePtblRVData* f : list->Items)
        f->DrawPage(1, Canvas, Preview, RV->PreviewCorrection);
    RV->DrawNoteSeparator(PageNo, (*list)[0]->Top, false, Canvas);
}

void TPrintableRVData::BeforeDrawPage(TCanvas& Canvas, int PageNo, bool Preview, bool) {
    TRect area = PrintAreaRect(PageNo);
    if (RV->OnPagePrepaint) RV->OnPagePrepaint(PageNo, Canvas, Preview, PageRect(), area);
    // The state is saved after the prepaint event, so the handler can paint into the margins.
    // Saving does not depend on ClipMargins, because AfterDrawPage restores without a condition
    // and the two must stay paired.
    Canvas.SaveState();
    if (RV->ClipMargins) Canvas.IntersectClipRect(area);
}

void TPrintableRVData::AfterDrawPage(TCanvas& Canvas, int PageNo, bool Preview) {
    // Restoring first lifts the margin clip, so the footnotes, the separator and the postpaint
    // handler are not cut by it.
    Canvas.RestoreState();
    // The guard fires the event after the footnotes are drawn, and also when drawing them throws.
    TScopeGuard post([&] {
        if (RV->OnPagePostpaint)
            RV->OnPagePostpaint(PageNo, Canvas, Preview, PageRect(), PrintAreaRect(PageNo));
    });
    TCustomMainPtblRVData::AfterDrawPage(Canvas, PageNo, Preview);
}
