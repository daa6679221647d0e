// The recording printer: its paper at a fixed resolution, and the log of its
// documents and pages.
#include "platform/testing/RecordingPrinter.h"

namespace {
// Plays the part of a printer and keeps what was printed as text. The constructor makes the object
// the current printer and the destructor puts the former one back. While a document runs, drawing
// gathers in the canvas's own log, and each page change, end or abort moves that log into Pages.
constexpr int HundredthsMmPerInch = 2540;
int Scaled(int ScreenPixels, int PixelsPerInch) {
    return MulDiv(ScreenPixels, PixelsPerInch, ScreenPixelsPerInch);
}
} // namespace

TRecordingPrinter::TRecordingPrinter(int PixelsPerInch)
    : FPixelsPerInch(PixelsPerInch),
      FCanvas(Scaled(TFixedMetricsCanvas::DefaultCharWidth, PixelsPerInch),
              Scaled(TFixedMetricsCanvas::DefaultAscent, PixelsPerInch),
              Scaled(TFixedMetricsCanvas::DefaultDescent, PixelsPerInch), PixelsPerInch),
      FPrevious(SetPrinter(this)) {}

TRecordingPrinter::~TRecordingPrinter() {
    SetPrinter(FPrevious);
}

TSize TRecordingPrinter::PhysicalSize() {
    // Hundredths of a millimetre become device pixels: a width of 21000 at 600 per inch gives
    // 4961.
    TSize paper{MulDiv(PaperWidth(), FPixelsPerInch, HundredthsMmPerInch),
                MulDiv(PaperHeight(), FPixelsPerInch, HundredthsMmPerInch)};
    if (Orientation() == TPrinterOrientation::poLandscape) std::swap(paper.cx, paper.cy);
    return paper;
}

TRect TRecordingPrinter::PageRect() {
    TSize paper = PhysicalSize();
    return {Border.Left, Border.Top, paper.cx - Border.Right, paper.cy - Border.Bottom};
}

void TRecordingPrinter::DoBeginDoc() {
    // Thrown before anything is logged or cleared, so the previous document's pages survive a
    // failed start.
    if (Offline) throw EPrinter("Cannot print on " + PrinterName());
    Log.push_back("BeginDoc '" + Title() + "' copies=" + IntToStr(Copies()) + (Collate() ? " collate" : ""));
    Pages.clear();
    FCanvas.Log.clear();
}

void TRecordingPrinter::DoNewPage() {
    Log.push_back("NewPage");
    Pages.push_back(std::move(FCanvas.Log));
    // A moved-from vector has no promised content, so it is emptied explicitly.
    FCanvas.Log.clear();
}

void TRecordingPrinter::DoEndDoc() {
    Log.push_back("EndDoc");
    // No NewPage follows the last page, so it is stored here.
    Pages.push_back(std::move(FCanvas.Log));
    FCanvas.Log.clear();
    SetHeldNotice(Held);
}

void TRecordingPrinter::DoAbort() {
    Log.push_back("Abort");
    Pages.push_back(std::move(FCanvas.Log));
    FCanvas.Log.clear();
}
