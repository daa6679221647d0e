// A PDF file drawn by the toolkit's own writer through the Qt canvas, as the
// printer drew before it had a writer of its own: what the PDF canvas's
// pages are compared with.
#pragma once

#include <functional>
#include <string>

#include "platform/canvas/Graphics.h"

// One page of WidthPt x HeightPt points at PixelsPerInch, drawn by Draw.
void DrawQtPdf(const std::string& FileName, double WidthPt, double HeightPt, int PixelsPerInch,
               const std::function<void(TCanvas&)>& Draw);
