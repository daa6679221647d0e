// The print preview control: zoom arithmetic and modes, the click switch,
// page stepping, buffered painting, and the page source of a print
// component with its cached page picture.
#include "richtext/print/control/RVPrintPreview.h"

#include <algorithm>

#include "platform/gui/Cursors.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ScrollBars.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/print/control/RVPrint.h"

namespace {

constexpr int CursorSize = 32;

// A magnifying glass with a plus (zoom in) or a minus (zoom out), its hot
// spot in the lens.
HCURSOR MakeZoomCursor(bool In) {
    TBitmap image(CursorSize, CursorSize);
    image.Transparent = true;
    image.TransparentMode = TTransparentMode::tmFixed;
    image.TransparentColorValue = clWhite;
    TCanvas* c = image.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect({0, 0, CursorSize, CursorSize});
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(2);
    // The lens is silver because white is the transparent colour and would leave a hole in the
    // cursor.
    c->Brush()->SetColor(clSilver);
    c->Ellipse(1, 1, 20, 20);
    c->Pen()->SetWidth(4);
    c->MoveTo(17, 17);
    c->LineTo(28, 28);
    c->Pen()->SetWidth(2);
    c->MoveTo(6, 10);
    c->LineTo(15, 10);
    if (In) {
        c->MoveTo(10, 6);
        c->LineTo(10, 15);
    }
    return CreateCursorFromBitmap(&image, 10, 10);
}

void RegisterZoomCursors() {
    static bool done = false;
    // The flag is set only once a Screen exists, so a control created earlier leaves the
    // registration to a later one.
    if (done || !Screen) return;
    done = true;
    Screen->SetCursors(crRVZoomIn, MakeZoomCursor(true));
    Screen->SetCursors(crRVZoomOut, MakeZoomCursor(false));
}

} // namespace

// ---------------------------------------------------------------- TCustomRVPrintPreview

TCustomRVPrintPreview::TCustomRVPrintPreview(TComponent* AOwner)
    : TRVScroller(AOwner), FMarginsPen(std::make_unique<TRVMarginsPen>()),
      FPrintableAreaPen(std::make_unique<TRVPAPen>()) {
    RegisterZoomCursors();
    SetColor(clBtnShadow);
    SetBorderStyle(TBorderStyle::bsSingle);
    SetBounds(Left(), Top(), 100, 100);
    LineStepCount = 10;
    RedrawOnScroll = false;
    DoSetPageNo(1);
}

TCustomRVPrintPreview::~TCustomRVPrintPreview() = default;

void TCustomRVPrintPreview::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SIZE:
        // Setting the scroll bars can show or hide one, which resizes the client area and brings
        // this message in the middle of SetScrollRange. The resize is only noted then, and
        // SetScrollRange deals with it after its bars are set.
        if (FSettingRange)
            FResizedMeanwhile = true;
        else
            UpdateZoom();
        return;
    case WM_ERASEBKGND:
        // The buffered paint covers the whole client area.
        Message.Result = 1;
        return;
    default:
        TRVScroller::Dispatch(Message);
    }
}

void TCustomRVPrintPreview::WidgetCreated() {
    TRVScroller::WidgetCreated();
    UpdateZoom();
}

void TCustomRVPrintPreview::SetZoomPercent(int Value) {
    // A percentage set by hand leaves the fitting modes, otherwise the next resize would replace
    // it with a fitted one.
    FZoomMode = rvzmCustom;
    SetZoom(Value);
}

void TCustomRVPrintPreview::SetZoomMode(TRVZoomMode Value) {
    FZoomMode = Value;
    UpdateZoom();
}

void TCustomRVPrintPreview::SetZoom(int Percent) {
    Percent = std::clamp(Percent, RVMinZoomPercent, RVMaxZoomPercent);
    const bool changed = Percent != FZoomPercent;
    // Remembers the zoom left behind on reaching 100 %, for the click switch. Going from 75 to 100
    // stores 75; setting 100 again keeps it.
    if (Percent == 100 && FZoomPercent != 100) FPrevZoom = FZoomPercent;
    FZoomPercent = Percent;
    // The percentage is kept even with no page to show, and UpdateZoom applies it in custom mode
    // once there is one. No event is sent in this case.
    if (!CanDrawPage()) return;
    const TRect m = GetPhysMargins();
    const int w = std::max(GetPreviewWidth(), 0), h = std::max(GetPreviewHeight(), 0);
    const int z = FZoomPercent;
    // Everything is scaled from the sizes at 100 %, so rounding does not build up over repeated
    // zooming. With w = 700, side borders of 20 and z = 50, the page is 350 wide, the sheet 370
    // and each border 10.
    FPageWidth = MulDiv(w, z, 100);
    FPageHeight = MulDiv(h, z, 100);
    FFullWidth = MulDiv(w + m.Left + m.Right, z, 100);
    FFullHeight = MulDiv(h + m.Top + m.Bottom, z, 100);
    FPhysMargins = TRect{MulDiv(m.Left, z, 100), MulDiv(m.Top, z, 100), MulDiv(m.Right, z, 100),
                         MulDiv(m.Bottom, z, 100)};
    Invalidate();
    // Reads the sheet sizes computed above, so it must follow them.
    SetScrollRange();
    UpdateCursor();
    if (changed && OnZoomChanged) OnZoomChanged(this);
}

void TCustomRVPrintPreview::SetScrollRange() {
    // Stops a nested call while the bars are being set. The guard below clears the flag even if
    // setting them throws.
    if (FSettingRange) return;
    FSettingRange = true;
    FResizedMeanwhile = false;
    {
        TScopeGuard done([this] { FSettingRange = false; });
        switch (FZoomMode) {
        case rvzmFullPage:
            // A token size of 10 keeps the range smaller than any usual client area, so a fitted
            // direction gets no scroll bar. Page width mode does this for the horizontal direction
            // only.
            UpdateScrollBars(10, 10, true, false);
            break;
        case rvzmPageWidth:
            UpdateScrollBars(10, 2 * BackgroundMargin + FFullHeight, true, false);
            break;
        case rvzmCustom:
            UpdateScrollBars(2 * BackgroundMargin + FFullWidth, 2 * BackgroundMargin + FFullHeight, true,
                             false);
            break;
        }
    }
    // A bar came or went: fit the page width to the new client area once
    // (with the bar it needs, the page still needs it).
    if (FResizedMeanwhile && FZoomMode == rvzmPageWidth) {
        FResizedMeanwhile = false;
        const int w = GetPreviewWidth();
        if (w > 0) {
            // If a new bar cuts the usable width from 800 to 783 for a page 800 wide, the zoom
            // goes from 100 to 98. The result is clamped as in SetZoom, so that the comparison
            // below can see that nothing changes even at a zoom limit.
            const int z = std::clamp(MulDiv(ClientWidth() - 2 * BackgroundMargin, 100, w), RVMinZoomPercent,
                                     RVMaxZoomPercent);
            if (z != FZoomPercent) SetZoom(z);
        }
    }
}

void TCustomRVPrintPreview::UpdateZoom() {
    if (!CanDrawPage()) return;
    // A page of no size has no zoom to fit it.
    const int w = GetPreviewWidth(), h = GetPreviewHeight();
    switch (FZoomMode) {
    case rvzmFullPage: {
        if (w <= 0 || h <= 0) return;
        // Uses the outer size less the room for both bars, so the result does not depend on which
        // bars are showing. For a page of 800 x 1100 in a room of 600 x 800 the fits are 75 and
        // 73, and the smaller one shows the whole page.
        int zx = MulDiv(Width() - GetSystemMetrics(SM_CXVSCROLL) - 2 * BackgroundMargin, 100, w);
        int zy = MulDiv(Height() - GetSystemMetrics(SM_CYHSCROLL) - 2 * BackgroundMargin, 100, h);
        SetZoom(std::min(zx, zy));
        break;
    }
    case rvzmPageWidth:
        if (w <= 0) return;
        // The client width depends on whether the vertical bar is showing, which is why
        // SetScrollRange may have to fit once more.
        SetZoom(MulDiv(ClientWidth() - 2 * BackgroundMargin, 100, w));
        break;
    case rvzmCustom:
        // The percentage stays the same, but the page sizes, scroll range and cursor are computed
        // again for a new page or window size.
        SetZoom(FZoomPercent);
        break;
    }
}

void TCustomRVPrintPreview::UpdateCursor() {
    if (FClickMode == rvcmNone) {
        SetCursor(crDefault);
        return;
    }
    // The zoom that a click would switch to, as in Click. At 75 the target is 100 and the cursor
    // shows zooming in; at 100 with 75 remembered it shows zooming out.
    int target = FZoomPercent == 100 ? FPrevZoom : 100;
    SetCursor(target > FZoomPercent ? FZoomInCursor : FZoomOutCursor);
}

void TCustomRVPrintPreview::SetZoomInCursor(TCursor Value) {
    FZoomInCursor = Value;
    UpdateCursor();
}

void TCustomRVPrintPreview::SetZoomOutCursor(TCursor Value) {
    FZoomOutCursor = Value;
    UpdateCursor();
}

void TCustomRVPrintPreview::SetClickMode(TRVClickMode Value) {
    FClickMode = Value;
    UpdateCursor();
}

void TCustomRVPrintPreview::Click() {
    TRVScroller::Click();
    if (FClickMode != rvcmSwitchZoom) return;
    // Leaves a fitting mode first, so that the scroll range set by the next call is that of custom
    // mode. The percentage is unchanged by this, so the test below still sees the zoom that was on
    // screen.
    SetZoomMode(rvzmCustom);
    SetZoom(FZoomPercent == 100 ? FPrevZoom : 100);
}

void TCustomRVPrintPreview::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TRVScroller::MouseDown(Button, Shift, X, Y);
    if (CanFocus()) SetFocus();
}

// ---------------------------------------------------------------- pages

void TCustomRVPrintPreview::DoSetPageNo(int Value) {
    FPageNo = Value;
    Invalidate();
}

void TCustomRVPrintPreview::First() {
    SetPageNo(1);
}

void TCustomRVPrintPreview::Last() {
    // A print component that is not formatted has 0 pages, and 0 is not a page to go to.
    if (CanDrawPage()) SetPageNo(GetPagesCount());
}

void TCustomRVPrintPreview::Next() {
    if (CanDrawPage() && FPageNo < GetPagesCount()) SetPageNo(FPageNo + 1);
}

void TCustomRVPrintPreview::Prev() {
    if (FPageNo > 1) SetPageNo(FPageNo - 1);
}

// ---------------------------------------------------------------- painting

TRect TCustomRVPrintPreview::SheetRect() const {
    // The sheet is centred in the larger of the window and the scrolled document, then moved by
    // the scroll position. A sheet 600 wide in a window 1000 wide starts at 200; one 1400 wide in
    // a document 1440 wide starts at 20, or at -80 when scrolled by 100.
    const int w = std::max(ClientWidth(), DocumentAreaWidth());
    const int h = std::max(ClientHeight(), DocumentAreaHeight() * std::max(VSmallStep(), 1));
    const int left = (w - FFullWidth) / 2 - HScrollPosition();
    // Vertical positions count steps of VSmallStep, horizontal ones count pixels.
    const int top = (h - FFullHeight) / 2 - VScrollPosition() * VSmallStep();
    return TRect{left, top, left + FFullWidth, top + FFullHeight};
}

TRect TCustomRVPrintPreview::PageAreaRect() const {
    const TRect sheet = SheetRect();
    const int left = sheet.Left + FPhysMargins.Left, top = sheet.Top + FPhysMargins.Top;
    return TRect{left, top, left + FPageWidth, top + FPageHeight};
}

// Only prepares the pen and an empty brush, which keeps a rectangle drawn next from covering the
// page. A derived class calls this first and then draws the lines.
void TCustomRVPrintPreview::DrawMargins(TCanvas& Canvas, const TRect&, int) {
    Canvas.Pen()->Assign(FMarginsPen.get());
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
}

void TCustomRVPrintPreview::DrawPrintableArea(TCanvas& Canvas, const TRect& R, int) {
    Canvas.Pen()->Assign(FPrintableAreaPen.get());
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    Canvas.Rectangle(R);
}

void TCustomRVPrintPreview::PaintPreview(TCanvas& Canvas) {
    const TRect client = ClientRect();
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(client);
    if (!CanDrawPage()) return;
    const TRect sheet = SheetRect(), area = PageAreaRect();
    if (ShadowWidth > 0) {
        TRect shadow = sheet;
        OffsetRect(shadow, ShadowWidth, ShadowWidth);
        Canvas.Brush()->SetColor(ShadowColor);
        Canvas.FillRect(shadow);
    }
    Canvas.Brush()->SetColor(clWhite);
    Canvas.FillRect(sheet);
    Canvas.SaveState();
    // Keeps the page's drawing off the sheet's unprintable border. The clip must be gone before
    // the page border is drawn, since that runs around the whole sheet.
    Canvas.IntersectClipRect(area);
    try {
        DrawPreviewPage(Canvas, area);
    } catch (...) {
        Canvas.RestoreState();
        throw;
    }
    Canvas.RestoreState();
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
    if (PageBorderColor != clNone) {
        Canvas.Pen()->SetWidth(PageBorderWidth);
        Canvas.Pen()->SetColor(PageBorderColor);
        Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        Canvas.Rectangle(sheet);
    }
    // The guide lines come after the page so that they stay visible on top of it. A pen of clear
    // style switches its lines off.
    if (FPrintableAreaPen->Style() != TPenStyle::psClear) DrawPrintableArea(Canvas, area, FPageNo);
    if (FMarginsPen->Style() != TPenStyle::psClear) DrawMargins(Canvas, area, FPageNo);
}

void TCustomRVPrintPreview::Paint() {
    const TRect client = ClientRect();
    if (client.IsEmpty()) return;
    // Drawn off the screen first, so that paging and scrolling do not flicker.
    TBitmap buffer(client.Width(), client.Height());
    TCanvas* canvas = buffer.Canvas();
    canvas->Font()->Assign(Font());
    PaintPreview(*canvas);
    Canvas()->Draw(0, 0, &buffer);
    PaintBorder(*Canvas());
}

// ---------------------------------------------------------------- TRVPrintPreview

TRVPrintPreview::TRVPrintPreview(TComponent* AOwner) : TCustomRVPrintPreview(AOwner) {}

TRVPrintPreview::~TRVPrintPreview() {
    // Without this the print component would later notify a preview that no longer exists.
    if (FRVPrint) FRVPrint->RemoveFreeNotification(this);
}

void TRVPrintPreview::SetRVPrint(TCustomRVPrint* Value) {
    if (FRVPrint) FRVPrint->RemoveFreeNotification(this);
    FRVPrint = Value;
    // The format counter alone cannot tell two print components apart, as both may stand at the
    // same number, so the old picture is dropped here.
    FCache.reset();
    if (FRVPrint) FRVPrint->FreeNotification(this);
    UpdateZoom();
    Invalidate();
}

void TRVPrintPreview::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomRVPrintPreview::Notification(AComponent, Operation);
    // The print component is being destroyed: the pointer and the picture are let go, and the
    // repaint shows just the background.
    if (Operation == TOperation::opRemove && AComponent == FRVPrint) {
        FRVPrint = nullptr;
        FCache.reset();
        Invalidate();
    }
}

bool TRVPrintPreview::CanDrawPage() const {
    return FRVPrint && FRVPrint->Ready() && FRVPrint->HasPrinterCanvas();
}

int TRVPrintPreview::GetPreviewWidth() const {
    // Without a component, -1 makes the fitting modes give up, and SetZoom raises it to 0.
    return FRVPrint ? FRVPrint->GetPageWidthOnScreen() : -1;
}

int TRVPrintPreview::GetPreviewHeight() const {
    return FRVPrint ? FRVPrint->GetPageHeightOnScreen() : -1;
}

TRect TRVPrintPreview::GetPhysMargins() const {
    return FRVPrint ? FRVPrint->GetMinimalMargins(true) : TRect();
}

int TRVPrintPreview::GetPagesCount() const {
    return FRVPrint ? FRVPrint->GetPagesCount() : 1;
}

void TRVPrintPreview::DrawMargins(TCanvas& Canvas, const TRect& R, int APageNo) {
    // Sets the pen and brush that DrawMarginsRect then draws with.
    TCustomRVPrintPreview::DrawMargins(Canvas, R, APageNo);
    if (FRVPrint) FRVPrint->DrawMarginsRect(Canvas, R, APageNo);
}

void TRVPrintPreview::DrawPreviewPage(TCanvas& Canvas, const TRect& R) {
    if (!CachePageImage) {
        FCache.reset();
        if (!FRVPrint) return;
        // Counts real renderings; a paint served from the cached picture does not raise it.
        ++FPageRenderCount;
        FRVPrint->DrawPreview(PageNo(), Canvas, R);
        return;
    }
    const TSize size{R.Width(), R.Height()};
    const int counter = FRVPrint ? FRVPrint->FormatCounter() : -1;
    // Scrolling moves R but keeps its size, so the picture is reused. Zooming changes the size,
    // and formatting raises the counter, so either one draws the page again.
    if (!FCache || FCachePageNo != PageNo() || FCacheSize != size || FCacheFormatCounter != counter) {
        FCache.reset();
        if (!FRVPrint || size.cx <= 0 || size.cy <= 0) return;
        auto picture = std::make_unique<TBitmap>(size.cx, size.cy);
        ++FPageRenderCount;
        FRVPrint->DrawPreview(PageNo(), *picture->Canvas(), TRect{0, 0, size.cx, size.cy});
        // Stored only after the drawing succeeded. If it throws, the cache stays empty and the
        // next paint tries again.
        FCache = std::move(picture);
        FCachePageNo = PageNo();
        FCacheSize = size;
        FCacheFormatCounter = counter;
    }
    Canvas.Draw(R.Left, R.Top, FCache.get());
}
