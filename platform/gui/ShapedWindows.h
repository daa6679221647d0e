// A small picture in a window of its own shape over the screen, which
// never takes the activation.
#pragma once

#include <memory>
#include <vector>

#include "platform/canvas/Graphics.h"

class TShapedWindow {
public:
    // The window's class name is Name; its shape is the pixels of Picture
    // that are not Transparent, collected as horizontal runs row by row.
    TShapedWindow(const AnsiString& Name, const TBitmap& Picture, TColor Transparent);
    ~TShapedWindow();
    TShapedWindow(const TShapedWindow&) = delete;
    TShapedWindow& operator=(const TShapedWindow&) = delete;

    // Shows the window with its centre at Centre (screen coordinates).
    void ShowCentredAt(TPoint Centre);
    // The runs of the shape, in the picture's coordinates.
    const std::vector<TRect>& Region() const { return FRegion; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    std::vector<TRect> FRegion;
};
