// The viewer benchmark's peer: a read-only Qt text edit showing the same
// text in a window of the same size, behind an interface without Qt types.
#pragma once

#include <memory>
#include <string>

class TQtViewerPeer {
public:
    virtual ~TQtViewerPeer() = default;
    // Each step answers milliseconds, the window painted when it returns.
    virtual double OpenAndPaint(const std::u16string& Text) = 0;
    virtual double ScrollToEndAndPaint() = 0;
    // Lays the whole text out at the window's width and shows its top,
    // outside any clock: what a step then does is its own work alone.
    virtual void FinishLayout() = 0;
    virtual double ResizeAndPaint(int Width, int Height) = 0;
    // True when the window shows the bottom of the text's last line.
    virtual bool ShowsLastLine() const = 0;
    virtual void Close() = 0;
};

std::unique_ptr<TQtViewerPeer> MakeQtViewerPeer(int Width, int Height);
