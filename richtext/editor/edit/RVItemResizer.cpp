// The resize handles of a picture or control: placing, hit testing and
// drawing them, and the frame a handle drag makes.
#include "richtext/editor/edit/RVItemResizer.h"

#include <cstdlib>

#include "platform/rtl/SysUtils.h"
#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/lines/DLines.h"

namespace {

// Serves both as the distance a handle is shifted from the item's edge and as the hit tolerance on
// each side of its centre.
constexpr int HandleReach = 3;

// A corner passes one horizontal and one vertical test of these four, an edge handle just one, so
// callers need no separate case for corners.
bool MovesLeft(int Handle) {
    return Handle == 0 || Handle == 3 || Handle == 7;
}
bool MovesRight(int Handle) {
    return Handle == 1 || Handle == 2 || Handle == 5;
}
bool MovesTop(int Handle) {
    return Handle == 0 || Handle == 1 || Handle == 4;
}
bool MovesBottom(int Handle) {
    return Handle == 2 || Handle == 3 || Handle == 6;
}

} // namespace

// Width and Height start as the item's current size and change only when a drag is committed. The
// draw item is kept by pointer and read again on each call, so it must outlive the resizer.
TRVItemResizer::TRVItemResizer(TRVDrawLineInfo* DrawItem, int DrawItemNo, TCustomRVItemInfo* Item)
    : Width(DrawItem->Width), Height(DrawItem->Height), FDrawItem(DrawItem), FDrawItemNo(DrawItemNo),
      FItemNo(DrawItem->ItemNo), FItem(Item) {}

TPoint TRVItemResizer::ExactPoint(int Handle) const {
    int w = FDrawItem->Width, h = FDrawItem->Height;
    static constexpr int xs[8] = {0, 2, 2, 0, 1, 2, 1, 0};
    static constexpr int ys[8] = {0, 0, 2, 2, 0, 1, 2, 1};
    // The far edge uses w itself because 2 * (w / 2) would lose a pixel on odd sizes: with w = 101
    // the middle is 50 and the far edge 101.
    return {xs[Handle] == 2 ? w : xs[Handle] * (w / 2), ys[Handle] == 2 ? h : ys[Handle] * (h / 2)};
}

TPoint TRVItemResizer::HandlePoint(int Handle) const {
    int w = FDrawItem->Width, h = FDrawItem->Height;
    TPoint p = ExactPoint(Handle);
    // Small items keep their handles outside, so that they stay apart.
    int d = (w < 12 || h < 12 || HandlesOutside) ? -HandleReach : HandleReach;
    // A corner is shifted on both axes, an edge handle on one. A negative d turns the inward shift
    // into an outward one.
    if (MovesLeft(Handle)) p.X += d;
    if (MovesRight(Handle)) p.X -= d;
    if (MovesTop(Handle)) p.Y += d;
    if (MovesBottom(Handle)) p.Y -= d;
    return p;
}

void TRVItemResizer::DrawHandles(TCanvas& Canvas, int HOffs, int VOffs) const {
    Canvas.Pen()->SetColor(clBlack);
    Canvas.Pen()->SetWidth(1);
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    for (int i = 0; i < 8; ++i) {
        TPoint p = HandlePoint(i);
        int x = FDrawItem->Left + p.X - HOffs, y = FDrawItem->Top + p.Y - VOffs;
        // Black, white and black rings show on any picture.
        Canvas.Pen()->SetColor(clBlack);
        Canvas.Rectangle(x - 3, y - 3, x + 3, y + 3);
        Canvas.Pen()->SetColor(clWhite);
        Canvas.Rectangle(x - 2, y - 2, x + 2, y + 2);
        Canvas.Pen()->SetColor(clBlack);
        Canvas.Rectangle(x - 1, y - 1, x + 1, y + 1);
    }
}

// Takes client coordinates. Corners are tested before edges, so they win where hit squares
// overlap. Handle is left unwritten when nothing is hit.
bool TRVItemResizer::GetHandleAt(int X, int Y, int HOffs, int VOffs, int& Handle) const {
    for (int i = 0; i < 8; ++i) {
        TPoint p = HandlePoint(i);
        int x = FDrawItem->Left + p.X - HOffs, y = FDrawItem->Top + p.Y - VOffs;
        if (std::abs(X - x) <= HandleReach && std::abs(Y - y) <= HandleReach) {
            Handle = i;
            return true;
        }
    }
    return false;
}

TCursor TRVItemResizer::GetHandleCursor(int Handle) {
    static constexpr TCursor cursors[8] = {crRVSizeNWSE, crRVSizeNESW, crRVSizeNWSE, crRVSizeNESW,
                                           crRVSizeNS,   crRVSizeWE,   crRVSizeNS,   crRVSizeWE};
    return Handle >= 0 && Handle < 8 ? cursors[Handle] : crRVCross;
}

bool TRVItemResizer::MouseDown(int X, int Y, int HOffs, int VOffs) {
    int handle;
    if (!GetHandleAt(X, Y, HOffs, VOffs, handle)) return false;
    FDragging = true;
    FCancelled = false;
    FHandle = handle;
    TPoint p = ExactPoint(handle);
    // The grip is the distance from the exact edge point to the mouse, which keeps the frame from
    // jumping at the first move. With Left = 50, width 100 and a press at document x 147 on the
    // right handle it is -3, and MouseMove then gets 147 + 3 - 50 = 100, the unchanged width.
    FGripX = X + HOffs - FDrawItem->Left - p.X;
    FGripY = Y + VOffs - FDrawItem->Top - p.Y;
    FrameLeft = FrameTop = 0;
    FrameRight = FDrawItem->Width;
    FrameBottom = FDrawItem->Height;
    return true;
}

// The frame is rebuilt from the item's size on each move, so rounding doesn't build up and a
// changed Shift or Ctrl takes effect at the next move. The references write straight to the frame
// fields, so an early return leaves a usable result.
void TRVItemResizer::MouseMove(TShiftState Shift, int X, int Y, int HOffs, int VOffs) {
    int w = FDrawItem->Width, h = FDrawItem->Height;
    int& l = FrameLeft;
    int& t = FrameTop;
    int& r = FrameRight;
    int& b = FrameBottom;
    l = t = 0;
    r = w;
    b = h;
    int px = X + HOffs - FGripX - FDrawItem->Left, py = Y + VOffs - FGripY - FDrawItem->Top;
    bool left = MovesLeft(FHandle), right = MovesRight(FHandle);
    bool top = MovesTop(FHandle), bottom = MovesBottom(FHandle);
    if (left) l = px;
    if (right) r = px;
    if (top) t = py;
    if (bottom) b = py;
    // The dragged side stops two pixels short of the opposite one, which stays in place.
    if (l >= r - 1) {
        if (left) l = r - 2;
        if (right) r = l + 2;
    }
    if (t >= b - 1) {
        if (top) t = b - 2;
        if (bottom) b = t + 2;
    }
    bool ctrl = Shift & ssCtrl;
    // Ctrl mirrors the movement about the item's centre: with w = 100, dragging the left side to
    // -10 puts the right side at 110.
    if (ctrl) {
        if (left) r = w - l;
        if (top) b = h - t;
        if (right) l = w - r;
        if (bottom) t = h - b;
    }
    // Corners keep the aspect ratio without any key, edge handles only with Shift.
    if (!(Shift & ssShift) && FHandle >= 4) return;
    int spacing = dynamic_cast<TRVRectItemInfo*>(FItem) ? FItem->GetHorzSpacing() : 0;
    int vspacing = dynamic_cast<TRVRectItemInfo*>(FItem) ? FItem->GetVertSpacing() : 0;
    int c = w - 2 * spacing, rows = h - 2 * vspacing;
    // With no room left inside the spacing there is no ratio to keep, and the divisions below
    // would fail on zero.
    if (c < 1 || rows < 1) return;
    double kw = double(r - l) / c, kh = double(b - t) / rows;
    // The larger scale wins and the other dimension grows to match. A 100 by 50 item without
    // spacing, dragged to 120 by 55, has scales 1.2 and 1.1, so the height becomes 60.
    if (kw > kh) {
        int n = int(Round(kw * rows));
        int d = n + t - b;
        if (ctrl) {
            // The growth is split between both sides to hold the centre; integer division drops
            // the odd pixel.
            d /= 2;
            t -= d;
            b += d;
        } else if (top) {
            t -= d;
        } else {
            b = t + n;
        }
    } else {
        int n = int(Round(c * kh));
        int d = n + l - r;
        if (ctrl) {
            d /= 2;
            l -= d;
            r += d;
        } else if (left) {
            l -= d;
        } else {
            r = l + n;
        }
    }
}

void TRVItemResizer::MouseUp() {
    // After Cancel the release leaves Width and Height as they were, and the flag is cleared for
    // the next drag.
    if (!FCancelled) {
        Width = FrameRight - FrameLeft;
        Height = FrameBottom - FrameTop;
    }
    FDragging = false;
    FCancelled = false;
}

void TRVItemResizer::Cancel() {
    FDragging = false;
    FCancelled = true;
}

TRect TRVItemResizer::FrameRect(int HOffs, int VOffs) const {
    int x = FDrawItem->Left - HOffs, y = FDrawItem->Top - VOffs;
    return TRect{x + FrameLeft, y + FrameTop, x + FrameRight, y + FrameBottom};
}

void TRVItemResizer::DrawResizeFrame(TCanvas& Canvas, int HOffs, int VOffs) const {
    Canvas.Pen()->SetColor(clBlack);
    Canvas.Pen()->SetWidth(1);
    Canvas.Pen()->SetStyle(TPenStyle::psDot);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    Canvas.Rectangle(FrameRect(HOffs, VOffs));
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
}
