// The handles of a selected picture or control that resize it with the
// mouse: their places and cursors, hit testing, and the dragged frame with
// its minimum size, symmetric resizing and kept aspect ratio.
#pragma once

#include "platform/canvas/Graphics.h"

class TRVDrawLineInfo;
class TCustomRVItemInfo;

// The toolkit's sizing cursors, by number (the model knows no toolkit).
inline constexpr TCursor crRVSizeNESW = -6;
inline constexpr TCursor crRVSizeNS = -7;
inline constexpr TCursor crRVSizeNWSE = -8;
inline constexpr TCursor crRVSizeWE = -9;
inline constexpr TCursor crRVCross = -3;

class TRVItemResizer {
public:
    // Handles 0-3 are the corners (top-left clockwise), 4-7 the middles of
    // the top, right, bottom and left edges.
    TRVItemResizer(TRVDrawLineInfo* DrawItem, int DrawItemNo, TCustomRVItemInfo* Item);

    void DrawHandles(TCanvas& Canvas, int HOffs, int VOffs) const;
    bool GetHandleAt(int X, int Y, int HOffs, int VOffs, int& Handle) const;
    static TCursor GetHandleCursor(int Handle);
    bool MouseDown(int X, int Y, int HOffs, int VOffs);
    void MouseMove(TShiftState Shift, int X, int Y, int HOffs, int VOffs);
    void MouseUp();
    void Cancel();
    // The dragged frame in client coordinates.
    TRect FrameRect(int HOffs, int VOffs) const;
    void DrawResizeFrame(TCanvas& Canvas, int HOffs, int VOffs) const;

    TRVDrawLineInfo* DrawItem() const { return FDrawItem; }
    int DrawItemNo() const { return FDrawItemNo; }
    int ItemNo() const { return FItemNo; }
    TCustomRVItemInfo* Item() const { return FItem; }
    bool Dragging() const { return FDragging; }
    bool Cancelled() const { return FCancelled; }

    int Width;
    int Height;
    bool HandlesOutside = false;
    // The frame relative to the item's top-left corner.
    int FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;

private:
    // A handle's point on the item's rectangle, and where it is drawn and
    // hit (moved inside or outside), relative to the item's top-left corner.
    TPoint ExactPoint(int Handle) const;
    TPoint HandlePoint(int Handle) const;

    TRVDrawLineInfo* FDrawItem;
    int FDrawItemNo;
    int FItemNo;
    bool FDragging = false;
    bool FCancelled = false;
    int FHandle = 0;
    int FGripX = 0, FGripY = 0;
    TCustomRVItemInfo* FItem;
};
