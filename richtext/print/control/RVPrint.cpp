// The print component: the layer's printer as the printout's device,
// formatting, margins, and printing page ranges with copies.
#include "richtext/print/control/RVPrint.h"

#include <algorithm>
#include <climits>

#include "platform/rtl/ScopeGuard.h"

namespace {

// The layer's current printer as the printout sees it. Pages never wait
// for a printer: without one the printer measures its chosen paper.
class TLayerPrinterDevice : public TRVPrinterDevice {
public:
    // Only the canvas may be null. The measuring methods below need Printer() to return an object.
    // Each call asks for the printer again instead of keeping a pointer, so a replaced printer is
    // seen at the next measurement.
    TCanvas* Canvas() override {
        TPrinter* p = Printer();
        return p ? p->Canvas() : nullptr;
    }
    int PageWidth() override { return Printer()->PageWidth(); }
    int PageHeight() override { return Printer()->PageHeight(); }
    int PhysicalWidth() override { return Printer()->PhysicalWidth(); }
    int PhysicalHeight() override { return Printer()->PhysicalHeight(); }
    int PhysicalOffsetX() override { return Printer()->PhysicalOffsetX(); }
    int PhysicalOffsetY() override { return Printer()->PhysicalOffsetY(); }
    int PixelsPerInchX() override { return Printer()->PixelsPerInchX(); }
    int PixelsPerInchY() override { return Printer()->PixelsPerInchY(); }
};

} // namespace

bool RVMarginsLeaveRoom(int LeftMM, int RightMM, int TopMM, int BottomMM, int PaperWidth, int PaperHeight) {
    // The sums are widened to 64 bits so that large margins cannot overflow. The comparison is
    // strict, because an area of zero size is no room: on paper 21000 wide, 100 + 109 mm gives
    // 20900 and passes, while 100 + 110 mm gives 21000 and is refused.
    return (int64_t(LeftMM) + RightMM) * 100 < PaperWidth && (int64_t(TopMM) + BottomMM) * 100 < PaperHeight;
}

TCustomRVPrint::TCustomRVPrint(TComponent* AOwner)
    : TComponent(AOwner), FDevice(std::make_unique<TLayerPrinterDevice>()) {}

TCustomRVPrint::~TCustomRVPrint() = default;

// Must run from the constructor of a derived class: CreatePrintableRV is pure virtual here and
// cannot be reached while the base constructor runs. Until then PrintableRV is null, and nearly
// every method dereferences it.
void TCustomRVPrint::Init() {
    PrintableRV = CreatePrintableRV();
    PrintableRV->Device = FDevice.get();
    PrintableRV->PreviewCorrection = true;
    PrintableRV->RVData().ColorMode = rvcmPrinterColor;
    // The virtual call is made when the notes are asked for, so the answer follows the source
    // assigned at that moment.
    PrintableRV->NotesSource = [this] { return GetSourceZoroZudo(); };
    if (auto* printable = dynamic_cast<TPrintableRV*>(PrintableRV.get()))
        printable->PrintComponentHook = [this](TComponent* Control, std::unique_ptr<TBitmap>& Picture) {
            // False tells the caller that no handler took the control. True with an empty Picture
            // is still an answer: the control prints nothing.
            if (!OnPrintComponent) return false;
            OnPrintComponent(this, dynamic_cast<TControl*>(Control), Picture);
            return true;
        };
}

int TCustomRVPrint::FormatPages() {
    // The counter runs from 0 to 9999 and is never negative, so the preview can use -1 for "no
    // print component" when it compares counters.
    if (++FFormatCounter == 10000) FFormatCounter = 0;
    TPrinter* printer = Printer();
    // Comes before the generation is read, so that a device switch made by this call is already
    // part of the stamp that FormatAgainForChangedDevice compares.
    if (printer) printer->FollowDefaultPrinter();
    FFormattedOn = printer;
    FFormattedGeneration = printer ? printer->DeviceGeneration() : 0;
    int pages = PrintableRV->FormatPages();
    FReady = true;
    return pages;
}

bool TCustomRVPrint::FormatAgainForChangedDevice() {
    TPrinter* printer = Printer();
    // Pages that were never formatted, or were cleared, are not formatted here. The page count
    // then stays 0, and Print ends with the empty range 1 to 0.
    if (!FReady || !printer) return false;
    printer->FollowDefaultPrinter();
    if (printer == FFormattedOn && printer->DeviceGeneration() == FFormattedGeneration) return false;
    FormatPages();
    return true;
}

void TCustomRVPrint::Clear() {
    PrintableRV->Clear();
    FReady = false;
}

void TCustomRVPrint::Print(const AnsiString& Title, int Copies, bool Collate) {
    // Needed although PrintPages checks again: the page count below must be the new one.
    // PrintPages only lowers the last page, so a document growing from 5 to 7 pages would
    // otherwise lose its last two.
    FormatAgainForChangedDevice();
    PrintPages(1, GetPagesCount(), Title, Copies, Collate);
}

void TCustomRVPrint::PrintPages(int FirstPageNo, int LastPageNo, const AnsiString& Title, int Copies,
                                bool Collate) {
    // The pages formatted again may be fewer.
    if (FormatAgainForChangedDevice()) LastPageNo = std::min(LastPageNo, GetPagesCount());
    // An empty range leaves before any event is sent and before the printer is touched.
    if (LastPageNo < FirstPageNo) return;
    auto notify = [&](int Page, TRVPrintingStep Step) {
        if (OnSendingToPrinter) OnSendingToPrinter(PrintableRV.get(), Page, Step);
    };
    // Page number 0 marks the events that frame the job. When printing throws, the finishing event
    // is not sent.
    notify(0, rvpsStarting);
    TPrinter& printer = *Printer();
    printer.SetTitle(Title);
    int savedCopies = printer.Copies();
    Copies = std::max(Copies, 1);
    int loops = Copies;
    // The device makes the copies only when it can and they are collated; otherwise the pages are
    // sent repeatedly. For 3 copies of pages 1 and 2, a capable device gets 1 2 once with its
    // count at 3. Without that ability 1 2 1 2 1 2 is sent, and uncollated 1 1 1 2 2 2.
    if ((printer.Capabilities() & pcCopies) && Collate) {
        printer.SetCopies(Copies);
        loops = 1;
    } else {
        printer.SetCopies(1);
    }
    // The printer object is shared by the whole layer, so its copy count is put back on every way
    // out, exceptions included.
    TScopeGuard restore([&] { printer.SetCopies(savedCopies); });
    printer.BeginDoc();
    try {
        // BeginDoc has already opened the first page, so a new one is started only between pages;
        // one after the last would add a blank sheet. The event follows the drawing and comes once
        // per sent page, so with 3 loops page 2 is reported three times.
        auto page = [&](int PageNo, bool Last) {
            DrawPage(PageNo, *printer.Canvas(), false);
            notify(PageNo, rvpsProceeding);
            if (!Last) printer.NewPage();
        };
        if (Collate) {
            for (int c = 0; c < loops; ++c)
                for (int p = FirstPageNo; p <= LastPageNo; ++p)
                    page(p, c == loops - 1 && p == LastPageNo);
        } else {
            for (int p = FirstPageNo; p <= LastPageNo; ++p)
                for (int c = 0; c < loops; ++c)
                    page(p, c == loops - 1 && p == LastPageNo);
        }
    } catch (...) {
        // The job may already have ended by the time the exception arrives, so it is aborted only
        // while still open. The caller gets the original exception.
        if (printer.Printing()) printer.Abort();
        throw;
    }
    printer.EndDoc();
    notify(0, rvpsFinished);
}

void TCustomRVPrint::DrawPage(int PageNo, TCanvas& Canvas, bool Preview) {
    // Pages count from 1. Before formatting the count is 0, so every number is refused.
    if (PageNo < 1 || PageNo > GetPagesCount())
        throw EZoroZudoError("Invalid page number is specified for printing");
    PrintableRV->DrawPage(PageNo, Canvas, Preview, Preview && PreviewCorrection());
}

int TCustomRVPrint::GetPageWidth() const {
    const TCustomMainPtblRVData& d = PrintableRV->RVData();
    return PrintableRV->ClientWidth + d.LeftMarginPx + d.RightMarginPx;
}

int TCustomRVPrint::GetPageHeight() const {
    const TCustomMainPtblRVData& d = PrintableRV->RVData();
    return PrintableRV->ClientHeight + d.TopMarginPx + d.BottomMarginPx;
}

void TCustomRVPrint::DrawMarginsRect(TCanvas& Canvas, const TRect& R, int PageNo) {
    const TCustomMainPtblRVData& d = PrintableRV->RVData();
    int w = GetPageWidth(), h = GetPageHeight();
    if (w <= 0 || h <= 0) return;
    int l = d.GetPageLeft(PageNo), t = d.TopMarginPx;
    int rw = R.Width(), rh = R.Height();
    // Both edges are scaled from the page's origin, then offset by R. With a page 5000 wide, a
    // left edge at 500, a print area of 4000 and R 500 wide, the rectangle runs from R.Left + 50
    // to R.Left + 450. The left edge is asked for by page, as it may differ between pages.
    Canvas.Rectangle(R.Left + MulDiv(l, rw, w), R.Top + MulDiv(t, rh, h),
                     R.Left + MulDiv(l + PrintableRV->ClientWidth, rw, w),
                     R.Top + MulDiv(t + PrintableRV->ClientHeight, rh, h));
}

int TCustomRVPrint::GetPageWidthOnScreen() const {
    return ScaleXToScreen(GetPageWidth(), PrintableRV->RVData().Resolution);
}

int TCustomRVPrint::GetPageHeightOnScreen() const {
    return ScaleYToScreen(GetPageHeight(), PrintableRV->RVData().Resolution);
}

void TCustomRVPrint::DrawPreview(int PageNo, TCanvas& Canvas, const TRect& R) {
    Canvas.Pen()->SetColor(clWhite);
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush()->SetColor(clWhite);
    Canvas.FillRect(R);
    int w = GetPageWidth(), h = GetPageHeight();
    if (w <= 0 || h <= 0 || R.IsEmpty() || PageNo < 1 || PageNo > GetPagesCount()) return;
    // The page keeps its device pixels; the canvas maps them into R.
    const int ppi = Canvas.PixelsPerInch();
    Canvas.SaveState();
    TScopeGuard restore([&] {
        Canvas.RestoreState();
        Canvas.SetPixelsPerInch(ppi);
    });
    Canvas.MoveOrigin(R.Left, R.Top);
    // Maps the page's w by h device pixels onto R: a page 4960 wide in an R 620 wide is drawn at
    // one eighth, so x = 800 lands 100 pixels right of R.Left.
    Canvas.SetScale({w, h}, {R.Width(), R.Height()});
    Canvas.SetPixelsPerInch(PrintableRV->RVData().Resolution.DevicePpiY);
    DrawPage(PageNo, Canvas, true);
}

TRect TCustomRVPrint::GetMinimalMargins(bool InScreenPixels) const {
    const TCustomMainPtblRVData& d = PrintableRV->RVData();
    // The four fields hold border widths, not corners, so Width() and Height() of this rectangle
    // mean nothing.
    TRect r{d.PhysicalOffsetX, d.PhysicalOffsetY, d.UnprintableRight, d.UnprintableBottom};
    if (InScreenPixels) {
        r.Left = ScaleXToScreen(r.Left, d.Resolution);
        r.Right = ScaleXToScreen(r.Right, d.Resolution);
        r.Top = ScaleYToScreen(r.Top, d.Resolution);
        r.Bottom = ScaleYToScreen(r.Bottom, d.Resolution);
    }
    return r;
}

// ---------------------------------------------------------------- TRVPrint

TRVPrint::TRVPrint(TComponent* AOwner) : TCustomRVPrint(AOwner) {
    // Creates PrintableRV, so it must precede the hooks below. Those test their events when
    // called, which lets a handler be assigned or removed at any time.
    Init();
    PrintableRV->OnFormatting = [this](int Page, TRVPrintingStep Step) {
        if (OnFormatting) OnFormatting(PrintableRV.get(), Page, Step);
    };
    PrintableRV->OnPagePrepaint = [this](int PageNo, TCanvas& Canvas, bool Preview, const TRect& PageRect,
                                         const TRect& Area) {
        if (OnPagePrepaint) OnPagePrepaint(this, PageNo, Canvas, Preview, PageRect, Area);
    };
    PrintableRV->OnPagePostpaint = [this](int PageNo, TCanvas& Canvas, bool Preview, const TRect& PageRect,
                                          const TRect& Area) {
        if (OnPagePostpaint) OnPagePostpaint(this, PageNo, Canvas, Preview, PageRect, Area);
    };
}

std::unique_ptr<TCustomPrintableRV> TRVPrint::CreatePrintableRV() {
    return std::make_unique<TPrintableRV>();
}

void TRVPrint::AssignSource(TCustomRVFormattedData& Source) {
    // Comes first because Clear also resets FSourceView; after the assignment it would wipe the
    // new source.
    Clear();
    FSourceView = &Source;
    PrintableRV->AssignSource(Source, nullptr);
}

void TRVPrint::Clear() {
    TCustomRVPrint::Clear();
    FSourceView = nullptr;
}

std::vector<TRVPageStartPlace> TRVPrint::SoftPageBreaks() const {
    return GetSoftPageBreaks(PrintableRV->RVData());
}

namespace {
// The printer's paper in hundredths of a millimetre as it lies; no bounds
// without a printer.
TSize PaperAsItLies() {
    TPrinter* p = Printer();
    if (!p) return {INT_MAX, INT_MAX};
    TSize paper{p->PaperWidth(), p->PaperHeight()};
    // The paper size is given upright, so landscape swaps the sides: 21000 x 29700 becomes 29700 x
    // 21000.
    if (p->Orientation() == TPrinterOrientation::poLandscape) std::swap(paper.cx, paper.cy);
    return paper;
}
} // namespace

// Throws before the caller stores anything, so a refused margin leaves the old values in place.
// Name is used only in the error text.
void TRVPrint::CheckMargins(int Left, int Right, int Top, int Bottom, const char* Name) const {
    if (Left < 0 || Right < 0 || Top < 0 || Bottom < 0)
        throw EZoroZudoError(Format("The %s margin cannot be negative", {AnsiString(Name)}));
    TSize paper = PaperAsItLies();
    if (!RVMarginsLeaveRoom(Left, Right, Top, Bottom, paper.cx, paper.cy))
        throw EZoroZudoError(
            Format("The %s margin leaves no room to print on the paper", {AnsiString(Name)}));
}

void TRVPrint::SetLeftMarginMM(int Value) {
    CheckMargins(Value, RightMarginMM(), TopMarginMM(), BottomMarginMM(), "left");
    Printable().LeftMarginMM = Value;
}

void TRVPrint::SetRightMarginMM(int Value) {
    CheckMargins(LeftMarginMM(), Value, TopMarginMM(), BottomMarginMM(), "right");
    Printable().RightMarginMM = Value;
}

void TRVPrint::SetTopMarginMM(int Value) {
    CheckMargins(LeftMarginMM(), RightMarginMM(), Value, BottomMarginMM(), "top");
    Printable().TopMarginMM = Value;
}

void TRVPrint::SetBottomMarginMM(int Value) {
    CheckMargins(LeftMarginMM(), RightMarginMM(), TopMarginMM(), Value, "bottom");
    Printable().BottomMarginMM = Value;
}

// One check covers all four values. On paper 21000 wide, changing 20 and 180 mm to 180 and 20
// through the single setters fails if the left goes first, as 180 + 180 is too wide; here only the
// final 200 mm is judged.
void TRVPrint::SetMarginsMM(int Left, int Right, int Top, int Bottom) {
    // The error names a negative margin, else the wider one of the pair
    // that leaves no room.
    const char* name = Left < 0     ? "left"
                       : Right < 0  ? "right"
                       : Top < 0    ? "top"
                       : Bottom < 0 ? "bottom"
                                    : nullptr;
    if (!name) {
        TSize paper = PaperAsItLies();
        // Zero vertical margins and an unbounded height leave only the width to judge. Left 50 and
        // right 170 on paper 21000 wide need 22000, so "right" is named. If the width fits, a
        // vertical name is chosen even when nothing is wrong; CheckMargins then does not use it.
        if (!RVMarginsLeaveRoom(Left, Right, 0, 0, paper.cx, INT_MAX))
            name = Left >= Right ? "left" : "right";
        else
            name = Top >= Bottom ? "top" : "bottom";
    }
    CheckMargins(Left, Right, Top, Bottom, name);
    TPrintableRV& p = Printable();
    p.LeftMarginMM = Left;
    p.RightMarginMM = Right;
    p.TopMarginMM = Top;
    p.BottomMarginMM = Bottom;
}
