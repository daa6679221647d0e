// The print component: given a source document, it formats the document
// into pages with margins in millimetres on the layer's printer, draws a
// page onto a canvas, and prints all pages or a range with copies and
// collation through its hidden printable control.
#pragma once

#include <functional>
#include <memory>

#include "platform/gui/Controls.h"
#include "platform/gui/Printers.h"
#include "richtext/print/pages/PrintableRV.h"

class TCustomRVPrint;

// Whether margins in millimetres leave room to print on a paper of Width x
// Height hundredths of a millimetre, as the paper lies.
bool RVMarginsLeaveRoom(int LeftMM, int RightMM, int TopMM, int BottomMM, int PaperWidth, int PaperHeight);
using TRVPrintingEvent = std::function<void(TObject* Sender, int PageCompleted, TRVPrintingStep Step)>;
// The printed picture of a hosted control: the handler makes it (nil
// prints nothing), the printout frees it.
using TRVPrintComponentEvent =
    std::function<void(TCustomRVPrint* Sender, TControl* PrintMe, std::unique_ptr<TBitmap>& ComponentImage)>;
using TRVPagePrepaintEvent =
    std::function<void(TCustomRVPrint* Sender, int PageNo, TCanvas& Canvas, bool Preview,
                       const TRect& PageRect, const TRect& PrintAreaRect)>;

class TCustomRVPrint : public TComponent {
public:
    explicit TCustomRVPrint(TComponent* AOwner);
    ~TCustomRVPrint() override;

    bool PreviewCorrection() const { return PrintableRV->PreviewCorrection; }
    void SetPreviewCorrection(bool Value) { PrintableRV->PreviewCorrection = Value; }
    bool TransparentBackground() const { return PrintableRV->RVData().TransparentBackground; }
    void SetTransparentBackground(bool Value) { PrintableRV->RVData().TransparentBackground = Value; }
    TRVColorMode ColorMode() const { return PrintableRV->RVData().ColorMode; }
    void SetColorMode(TRVColorMode Value) { PrintableRV->RVData().ColorMode = Value; }
    bool Ready() const { return FReady; }
    int TextEndY() const { return PrintableRV->TextEndY; }
    int FormatCounter() const { return FFormatCounter; }

    std::unique_ptr<TCustomPrintableRV> PrintableRV;

    // Formats the assigned document; answers the page count (0 without a
    // printer).
    int FormatPages();
    virtual void Clear();
    // The document whose footnotes and endnotes are printed.
    virtual TCustomRVData* GetSourceZoroZudo() const { return &PrintableRV->RVData(); }
    int GetPagesCount() const { return FReady ? PrintableRV->GetPagesCount() : 0; }
    void Print(const AnsiString& Title, int Copies, bool Collate);
    void PrintPages(int FirstPageNo, int LastPageNo, const AnsiString& Title, int Copies, bool Collate);
    // The print area of the page scaled into R, drawn with the canvas's pen
    // and brush.
    void DrawMarginsRect(TCanvas& Canvas, const TRect& R, int PageNo);
    // Draws page PageNo scaled into R of a screen canvas, on a white sheet;
    // a page that does not exist leaves the sheet blank.
    void DrawPreview(int PageNo, TCanvas& Canvas, const TRect& R);
    // Draws one page at the device's size with its top-left corner at the
    // canvas's origin (a printer's canvas, or a bitmap of the page's size).
    void DrawPage(int PageNo, TCanvas& Canvas, bool Preview);
    bool HasPrinterCanvas() const { return PrintableRV->RVData().HasPrinterCanvas; }
    // The unprintable border at the last formatting; screen pixels when asked.
    TRect GetMinimalMargins(bool InScreenPixels) const;
    // The page (print area and margins) in device pixels, and in screen
    // pixels at 100 %.
    int GetPageWidth() const;
    int GetPageHeight() const;
    int GetPageWidthOnScreen() const;
    int GetPageHeightOnScreen() const;

    TRVPrintingEvent OnSendingToPrinter;
    // When assigned, it pictures each hosted control printed instead of
    // the toolkit.
    TRVPrintComponentEvent OnPrintComponent;

protected:
    virtual std::unique_ptr<TCustomPrintableRV> CreatePrintableRV() = 0;
    void Init();

private:
    // Pages formatted on another device than the printer's now would print
    // at that device's scale: they are formatted again (true).
    bool FormatAgainForChangedDevice();
    bool FReady = false;
    int FFormatCounter = 0;
    std::unique_ptr<TRVPrinterDevice> FDevice;
    // The printer and its device's generation the pages were formatted on.
    const TPrinter* FFormattedOn = nullptr;
    unsigned FFormattedGeneration = 0;
};

class TRVPrint : public TCustomRVPrint {
public:
    explicit TRVPrint(TComponent* AOwner);

    TRVPrintingEvent OnFormatting;
    TRVPagePrepaintEvent OnPagePrepaint;
    TRVPagePrepaintEvent OnPagePostpaint;

    bool ClipMargins() const { return PrintableRV->ClipMargins; }
    void SetClipMargins(bool Value) { PrintableRV->ClipMargins = Value; }
    bool MirrorMargins() const { return Printable().MirrorMargins; }
    void SetMirrorMargins(bool Value) { Printable().MirrorMargins = Value; }
    // Margins in millimetres; a margin that leaves no room on the paper is
    // refused with an error naming it.
    int LeftMarginMM() const { return Printable().LeftMarginMM; }
    int RightMarginMM() const { return Printable().RightMarginMM; }
    int TopMarginMM() const { return Printable().TopMarginMM; }
    int BottomMarginMM() const { return Printable().BottomMarginMM; }
    void SetLeftMarginMM(int Value);
    void SetRightMarginMM(int Value);
    void SetTopMarginMM(int Value);
    void SetBottomMarginMM(int Value);
    // Sets the four margins at once, checked together, so that moving room
    // from one side to the other never fails half-way.
    void SetMarginsMM(int Left, int Right, int Top, int Bottom);
    int HeaderYMM() const { return Printable().PrintableData().HeaderYMM; }
    void SetHeaderYMM(int Value) { Printable().PrintableData().HeaderYMM = Value; }
    int FooterYMM() const { return Printable().PrintableData().FooterYMM; }
    void SetFooterYMM(int Value) { Printable().PrintableData().FooterYMM = Value; }
    TRVFixMarginsMode FixMarginsMode() const { return PrintableRV->FixMarginsMode; }
    void SetFixMarginsMode(TRVFixMarginsMode Value) { PrintableRV->FixMarginsMode = Value; }

    // The source's document: its items are shared, its margins and looks
    // taken; nothing is formatted here.
    void AssignSource(TCustomRVFormattedData& Source);
    TCustomRVFormattedData* SourceView() const { return FSourceView; }
    TCustomRVData* GetSourceZoroZudo() const override {
        // A source freed since it was assigned is let go by the printout.
        return PrintableRV->AssignedSource() ? FSourceView : nullptr;
    }
    void Clear() override;
    // Where pages 2 and on begin in the source.
    std::vector<TRVPageStartPlace> SoftPageBreaks() const;

protected:
    std::unique_ptr<TCustomPrintableRV> CreatePrintableRV() override;

private:
    TPrintableRV& Printable() const { return static_cast<TPrintableRV&>(*PrintableRV); }
    void CheckMargins(int Left, int Right, int Top, int Bottom, const char* Name) const;
    TCustomRVFormattedData* FSourceView = nullptr;
};
