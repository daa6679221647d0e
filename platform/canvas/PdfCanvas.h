// The canvas over a PDF document of our own: shapes and clips as paths,
// text in embedded subsets of the faces the canvas's fonts draw with, and
// pictures written once per document however many pages draw them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/canvas/Graphics.h"

class TPdfDocument;

// Measures as the Qt canvas does, so a page laid out for either prints the
// same. Draws only between BeginDocument and EndDocument; lengths are
// device pixels at the canvas's resolution, with the top-left at 0, 0.
class TPdfCanvas : public TCanvas {
public:
    explicit TPdfCanvas(int PixelsPerInch);
    ~TPdfCanvas() override;

    // Draws into Document, opened by the caller, on pages of WidthPt x
    // HeightPt points.
    void BeginDocument(TPdfDocument* Document, double WidthPt, double HeightPt);
    // Writes the page drawn since the last one.
    void EndPage();
    // Writes the last page, the fonts and the resources: the document can
    // then be finished.
    void EndDocument();
    // Forgets the document without writing any more of it.
    void AbandonDocument();
    bool DashesOutlines() const override { return true; }

protected:
    void DoLine(TPoint A, TPoint B) override;
    void DoFillRect(const TRect& R) override;
    void DoRectangle(const TRect& R) override;
    void DoEllipse(const TRect& R) override;
    void DoRoundRect(const TRect& R, int EllipseWidth, int EllipseHeight) override;
    void DoPath(const TCanvasPath& Path, bool Fill, bool Stroke) override;
    void DoText(int X, int Y, std::u16string_view Text, const int* Advances, const TRect* Clip) override;
    void DoCharAdvances(std::u16string_view Text, int* Advances) override;
    TTextMetric DoTextMetrics() override;
    void DoDrawBitmap(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Transparent) override;
    void DoFocusRect(const TRect& R) override;

public:
    struct TImpl;

private:
    // The page's content to draw on, with the canvas's clip (joined with
    // Extra, device pixels) in force; nullptr outside a document.
    std::string* Content(const std::optional<TRect>& Extra = std::nullopt);
    // Logical to device pixels: X * Sx + Ox.
    void DeviceMap(double& Ox, double& Oy, double& Sx, double& Sy) const;
    // Sets the pen's colour, width and dashes for a stroke; false for a
    // clear pen.
    bool UsePen(std::string& Out);
    // Fills the device path Path (without its painting operator) with the
    // brush: solid, hatched or nothing.
    void FillWithBrush(std::string& Out, const std::string& Path, const TRect& DeviceBox,
                       bool EvenOdd = false);
    // The font of the canvas's font, made on first use.
    struct TPdfFont& CurrentFont();
    void WriteFonts();
    std::unique_ptr<TImpl> FImpl;
};
