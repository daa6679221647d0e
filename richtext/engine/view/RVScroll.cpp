// The scroller: scroll state and bars, scroll messages, keys, the wheel,
// embedded controls moved with the content, the border and the active
// sub-document.
#include "richtext/engine/view/RVScroll.h"

#include <algorithm>

#include "platform/gui/ScrollBars.h"
#include "platform/gui/Themes.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/engine/layout/CRVFData.h"
#include "richtext/engine/view/RVToolkitItems.h"

// Turns scroll messages, keys and wheel turns into a horizontal position in pixels and a vertical
// one in steps of FVSmallStep pixels. Keys are sent as scroll messages through Dispatch to
// WMVScroll or WMHScroll, which work out a target and leave its limits to VScrollTo or HScrollTo;
// the wheel goes to ScrollTo directly. Those two settle the position, move pixels and child
// controls, then fire the event. UpdateScrollBars supplies the maximum and page they rely on, so
// it has to run whenever the document or client size changes.
TRVScroller::TRVScroller(TComponent* AOwner) : TCustomControl(AOwner) {
    RVInstallToolkitItems();
    SetTabStop(true);
    FControlStyle |= csReplicatable;
}

TRVScroller::~TRVScroller() = default;

// ---------------------------------------------------------------- properties

void TRVScroller::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    Invalidate();
}

void TRVScroller::SetVSmallStep(int Value) {
    FVSmallStep = Value;
}

void TRVScroller::SetVScrollVisible(bool Value) {
    if (Value == FVScrollVisible) return;
    FVScrollVisible = Value;
    // Without a window there is no bar to set; WidgetCreated sizes both bars once it exists.
    if (!HandleAllocated()) return;
    UpdateScrollBars(FDocumentAreaWidth, FDocumentAreaHeight, true, true);
}

void TRVScroller::SetHScrollVisible(bool Value) {
    if (Value == FHScrollVisible) return;
    FHScrollVisible = Value;
    if (HandleAllocated()) UpdateScrollBars(FDocumentAreaWidth, FDocumentAreaHeight, true, true);
}

void TRVScroller::SetUseXPThemes(bool Value) {
    if (Value == FUseXPThemes) return;
    FUseXPThemes = Value;
    Invalidate();
}

// ---------------------------------------------------------------- the window

void TRVScroller::CreateParams() {
    AlwaysVScroll = false;
}

void TRVScroller::WidgetCreated() {
    TCustomControl::WidgetCreated();
    CreateParams();
    // The step has to be known before the bars are sized, because the client height is divided by
    // it: 400 pixels at the default step of 10 make 40 steps.
    FVSmallStep = GetDefaultScrollStep();
    ResetScrollPositions();
    UpdateScrollBarsForClient();
}

void TRVScroller::ResetScrollPositions() {
    FHScrollPosition = FVScrollPosition = 0;
}

void TRVScroller::UpdateScrollBarsForClient() {
    // Takes the client area itself as the document, so the bars start with nothing to scroll. The
    // lower bound of 1 guards the division against a step of zero.
    UpdateScrollBars(ClientWidth(), ClientHeight() / std::max(FVSmallStep, 1), true, true);
}

namespace {

// A bar with nothing to scroll: the layer hides it.
void HideBar(TWinControl* Control, int Bar) {
    TScrollInfo info;
    info.Mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (GetScrollInfo(Control, Bar, info) && info.Min == 0 && info.Max == 1 && info.Page == 0 &&
        info.Pos == 0)
        return;
    // The range 0..1 holds two positions, so a page of 2 covers it whole and leaves nothing to
    // scroll.
    info.Min = 0;
    info.Max = 1;
    info.Page = 2;
    info.Pos = 0;
    SetScrollInfo(Control, Bar, info, true);
}

} // namespace

void TRVScroller::UpdateScrollBars(int Width, int Height, bool UpdateH, bool DisableNoScroll) {
    // A call that arrives while the bars are being set is dropped, which stops recursion when
    // setting a bar leads back here.
    if (!HandleAllocated() || FUpdatingScrollBars) return;
    FUpdatingScrollBars = true;
    TScopeGuard done([this] { FUpdatingScrollBars = false; });
    // With UpdateH false the Width argument is ignored and the horizontal state stays as it was.
    if (UpdateH) {
        FDocumentAreaWidth = Width;
        FHScrollPage = ClientWidth();
        FHScrollMaximum = Width - 1;
        if (FHScrollVisible) {
            // The maximum is the last pixel, not the width: a width of 1000 in a client of 300
            // gives 999, and the furthest position is 999 - 299 = 700. A document narrower than
            // the client gives a negative limit, raised to 0.
            FHScrollPosition = std::max(std::min(FHScrollPosition, FHScrollMaximum - (ClientWidth() - 1)), 0);
            TScrollInfo info;
            info.Mask = SIF_ALL;
            info.Min = 0;
            info.Max = FHScrollMaximum;
            info.Page = unsigned(std::max(ClientWidth(), 0));
            info.Pos = info.TrackPos = FHScrollPosition;
            SetScrollInfo(this, SB_HORZ, info, true);
        } else {
            HideBar(this, SB_HORZ);
        }
    }
    FDocumentAreaHeight = Height;
    // Only whole steps count as the page; a partly visible step at the bottom is left out, so the
    // end of the document can still be scrolled fully into view.
    FVScrollPage = ClientHeight() / std::max(FVSmallStep, 1);
    FVScrollMaximum = Height - 1;
    FVScrollPosition = std::max(std::min(FVScrollPosition, FVScrollMaximum - (FVScrollPage - 1)), 0);
    if (FVScrollVisible) {
        TScrollInfo info;
        // Both conditions must hold for the bar to stay, so a caller can waive AlwaysVScroll for
        // one update but cannot force the bar.
        info.Mask = SIF_ALL | (DisableNoScroll && AlwaysVScroll ? SIF_DISABLENOSCROLL : 0u);
        info.Min = 0;
        info.Max = FVScrollMaximum;
        info.Page = unsigned(std::max(FVScrollPage, 0));
        info.Pos = info.TrackPos = FVScrollPosition;
        SetScrollInfo(this, SB_VERT, info, true);
    } else {
        HideBar(this, SB_VERT);
    }
    // The guard is still in force here, so a handler that calls UpdateScrollBars has no effect.
    if (OnResize) OnResize(this);
}

// ---------------------------------------------------------------- scrolling

void TRVScroller::VScrollTo(int Position, bool Redraw) {
    if (!HandleAllocated()) return;
    const int old = FVScrollPosition;
    // The place shown already: setting the bar again would repaint the whole
    // control, and the caret asks for its place on every keystroke.
    if (FVScrollVisible && Position == old && GetScrollPos(this, SB_VERT) == old) return;
    FVScrollPosition = Position;
    // With a visible bar its own answer is read back as the position. With a hidden one the limit
    // is applied here: maximum 99 and page 40 turn a request for 500 into 60.
    if (FVScrollVisible) {
        SetScrollPos(this, SB_VERT, Position, true);
        FVScrollPosition = GetScrollPos(this, SB_VERT);
    } else {
        FVScrollPosition = std::max(std::min(Position, FVScrollMaximum - FVScrollPage + 1), 0);
    }
    // A request that ends at the old place fires neither BeforeScroll nor the event.
    if (FVScrollPosition == old) return;
    BeforeScroll();
    // Steps become pixels, with the sign of the content's movement: going from 10 to 13 at step 10
    // gives -30, so the content moves up.
    const int dy = (old - FVScrollPosition) * FVSmallStep;
    // Without Redraw the child controls and the event still follow the new position, but painting
    // the client area is left to the caller.
    if (!Redraw) {
        ScrollChildren(0, dy);
        DoVScrolled();
        return;
    }
    if (RedrawOnScroll) {
        ScrollChildren(0, dy);
        Invalidate();
        Update();
    } else {
        ScrollWindowEx(this, 0, dy, nullptr);
        ScrollChildren(0, dy);
        Update();
    }
    DoVScrolled();
}

void TRVScroller::HScrollTo(int Position) {
    if (!HandleAllocated()) return;
    const int old = FHScrollPosition;
    if (FHScrollVisible) {
        SetScrollPos(this, SB_HORZ, Position, true);
        FHScrollPosition = GetScrollPos(this, SB_HORZ);
    } else {
        FHScrollPosition = std::max(std::min(Position, FHScrollMaximum - FHScrollPage + 1), 0);
    }
    if (FHScrollPosition == old) return;
    BeforeScroll();
    // Horizontal positions are pixels already, so the difference needs no factor.
    const int dx = old - FHScrollPosition;
    if (RedrawOnScroll) {
        ScrollChildren(dx, 0);
        Invalidate();
        Update();
    } else {
        ScrollWindowEx(this, dx, 0, nullptr);
        ScrollChildren(dx, 0);
        Update();
    }
    DoHScrolled();
}

void TRVScroller::DoVScrolled() {
    if (OnVScrolled) OnVScrolled(this);
}

void TRVScroller::DoHScrolled() {
    if (OnHScrolled) OnHScrolled(this);
}

int TRVScroller::GetControlTopFromTag(const TControl& Control) {
    return int(std::clamp<intptr_t>(Control.Tag, -10000, 10000));
}

void TRVScroller::SetControlTopFromTag(TControl& Control) {
    Control.SetTop(GetControlTopFromTag(Control));
}

void TRVScroller::ScrollChildren(int DX, int DY) {
    if (DX == 0 && DY == 0) return;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl& child = *Controls(i);
        // The movement is added to the unclamped Tag, not to Top, so nothing is lost past the
        // limit: a Tag of 9990 moved by 50 becomes 10040 and shows at 10000, and moving back by 50
        // restores 9990. Left has no such store and is shifted directly.
        child.Tag += DY;
        child.SetBounds(child.Left() + DX, GetControlTopFromTag(child), child.Width(), child.Height());
    }
}

void TRVScroller::WMVScroll(int Code, int Pos) {
    // Targets may fall below zero or past the end here; VScrollTo brings them into range.
    int position = FVScrollPosition;
    switch (Code) {
    case SB_LINEUP:
        position -= LineStepCount;
        break;
    case SB_LINEDOWN:
        position += LineStepCount;
        break;
    case SB_PAGEUP:
        position -= ClientHeight() / std::max(FVSmallStep, 1);
        break;
    case SB_PAGEDOWN:
        position += ClientHeight() / std::max(FVSmallStep, 1);
        break;
    case SB_THUMBPOSITION:
        position = Pos;
        break;
    case SB_THUMBTRACK:
        // With tracking off, dragging the thumb does nothing until SB_THUMBPOSITION reports where
        // it was dropped.
        if (!FTracking) return;
        position = Pos;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        // This lies beyond the furthest position on purpose, and the limit in VScrollTo turns it
        // into the last page.
        position = FDocumentAreaHeight;
        break;
    default:
        return;
    }
    ScrollTo(position);
}

void TRVScroller::WMHScroll(int Code, int Pos) {
    int position = FHScrollPosition;
    switch (Code) {
    case SB_LINELEFT:
        // A line click covers the same distance in pixels as a vertical one: step 10 and
        // LineStepCount 1 give 10 pixels.
        position -= FVSmallStep * LineStepCount;
        break;
    case SB_LINERIGHT:
        position += FVSmallStep * LineStepCount;
        break;
    case SB_PAGELEFT:
        position -= ClientWidth();
        break;
    case SB_PAGERIGHT:
        position += ClientWidth();
        break;
    case SB_THUMBPOSITION:
        position = Pos;
        break;
    case SB_THUMBTRACK:
        if (!FTracking) return;
        position = Pos;
        break;
    case SB_LEFT:
        position = 0;
        break;
    case SB_RIGHT:
        position = FDocumentAreaWidth;
        break;
    default:
        return;
    }
    HScrollTo(position);
}

// ---------------------------------------------------------------- keys and wheel

void TRVScroller::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The base class goes first and gets Key by reference, so a key it sets to 0 scrolls nothing
    // below.
    TCustomControl::KeyDown(Key, Shift);
    if (!KeyboardScroll) return;
    switch (Key) {
    case VK_PRIOR:
        Perform(WM_VSCROLL, SB_PAGEUP, 0);
        break;
    case VK_NEXT:
        Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
        break;
    case VK_END:
        Perform(WM_VSCROLL, SB_BOTTOM, 0);
        break;
    case VK_HOME:
        Perform(WM_VSCROLL, SB_TOP, 0);
        break;
    case VK_UP:
        Perform(WM_VSCROLL, SB_LINEUP, 0);
        break;
    case VK_DOWN:
        Perform(WM_VSCROLL, SB_LINEDOWN, 0);
        break;
    case VK_LEFT:
        Perform(WM_HSCROLL, SB_LINELEFT, 0);
        break;
    case VK_RIGHT:
        Perform(WM_HSCROLL, SB_LINERIGHT, 0);
        break;
    default:
        break;
    }
}

bool TRVScroller::WheelScroll(bool Down) {
    // False reports the wheel as not handled.
    if (WheelStep == 0) return false;
    int lines = Mouse.WheelScrollLines();
    // A negative line count is the system's setting for a page per notch. Otherwise WheelStep is
    // the number of steps at 3 lines: 2 * 3 / 3 = 2, while 5 lines give 10 / 3, rounded to 3.
    int steps;
    if (lines < 0)
        steps = ClientHeight() / std::max(FVSmallStep, 1);
    else
        steps = int(Round(double(WheelStep) * lines / 3));
    ScrollTo(FVScrollPosition + (Down ? steps : -steps));
    return true;
}

bool TRVScroller::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) {
    TCustomControl::DoMouseWheelDown(Shift, MousePos);
    return WheelScroll(true);
}

bool TRVScroller::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) {
    TCustomControl::DoMouseWheelUp(Shift, MousePos);
    return WheelScroll(false);
}

// ---------------------------------------------------------------- border

void TRVScroller::PaintBorder(TCanvas& Canvas) {
    if (FBorderStyle != TBorderStyle::bsSingle) return;
    const TRect r = ClientRect();
    if (FUseXPThemes && ThemeServices()->ThemesEnabled()) {
        // The edit box's frame, drawn around the client area only.
        Canvas.SaveState();
        TScopeGuard restore([&Canvas] { Canvas.RestoreState(); });
        // Rectangle fills with the brush as well as drawing its outline, so a clear brush is
        // needed to keep the painted content.
        Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        Canvas.Pen()->SetColor(clBtnShadow);
        Canvas.Rectangle(r);
        return;
    }
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush()->SetColor(clWindowFrame);
    Canvas.FrameRect(r);
}

// ---------------------------------------------------------------- sub-documents

void TRVScroller::SetActiveSubDocument(TCustomRVData* SubDocument, TCustomRVItemInfo* Item) {
    if (SubDocument == FActiveSubDocument) return;
    ReleaseActiveSubDocument(FActiveSubDocument);
    FActiveSubDocument = SubDocument;
    FActiveSubDocumentItem = Item;
}

void TRVScroller::ReleaseActiveSubDocument(TCustomRVData* SubDocument) {
    // Only the current sub-document can release itself; a late call for an earlier one leaves its
    // successor in place. The pointers are just forgotten, not deleted.
    if (!SubDocument || SubDocument != FActiveSubDocument) return;
    FActiveSubDocument = nullptr;
    FActiveSubDocumentItem = nullptr;
}

// ---------------------------------------------------------------- messages

void TRVScroller::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_VSCROLL:
        // The low word carries the scroll code and the high word the thumb position, read
        // unsigned: 0x00280004 is SB_THUMBPOSITION at 40.
        WMVScroll(LoWordSigned(LPARAM(Message.WParam)), int(uint16_t(uint32_t(Message.WParam) >> 16)));
        return;
    case WM_HSCROLL:
        WMHScroll(LoWordSigned(LPARAM(Message.WParam)), int(uint16_t(uint32_t(Message.WParam) >> 16)));
        return;
    case WM_GETDLGCODE:
        // Asks for the arrow keys, which a dialog would otherwise use to move the focus, so that
        // they reach KeyDown.
        Message.Result = DLGC_WANTARROWS;
        return;
    case WM_SETFOCUS:
        // The base class handles the focus change first; only then can the focus be passed on to
        // the editor.
        TCustomControl::Dispatch(Message);
        // The keyboard belongs to the cell being edited.
        if (!Destroying())
            if (TWinControl* editor = GetInplaceEditor(); editor && editor->CanFocus()) editor->SetFocus();
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}

// ---------------------------------------------------------------- the in-place editor

TWinControl* TRVScroller::GetInplaceEditor() const {
    // The cast gives nil both without an active sub-document and for one that is not formatted
    // data.
    auto* data = dynamic_cast<TCustomRVFormattedData*>(FActiveSubDocument);
    return data ? dynamic_cast<TWinControl*>(data->GetInplaceEditor()) : nullptr;
}

bool TRVScroller::FocusedWithInplaceEditor() const {
    if (Focused()) return true;
    // Each nested scroller is asked the same question, one level deeper a call, until one has the
    // focus or no further editor is found.
    auto* editor = dynamic_cast<TRVScroller*>(GetInplaceEditor());
    return editor && editor->FocusedWithInplaceEditor();
}
