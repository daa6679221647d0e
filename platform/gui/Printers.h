// The printer: one document of pages drawn through its canvas at the
// device's resolution, on a real printer or into a PDF file, and the seam
// through which code reaches "the printer" (tests install a recording one).
// The print and page set-up dialogs configure it through IDialogPrinter.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas/Graphics.h"

enum class TPrinterOrientation { poPortrait, poLandscape };
// Printing on both sides of the sheet, bound at its long or short edge;
// pdDevice leaves it as the printer is set up.
enum class TPrinterDuplex { pdDevice, pdNone, pdLongSide, pdShortSide };
// Colour or shades of grey; cmDevice leaves it as the printer is set up.
enum class TPrinterColorMode { cmDevice, cmColor, cmGrayscale };

// An option of the print system for a job (pages per sheet, a time to
// print at, a driver's setting), as the print system names it, in UTF-8.
struct TPrintSystemOption {
    std::string Name;
    std::string Value;
    bool operator==(const TPrintSystemOption&) const = default;
};

// What the print and page set-up dialogs choose for the printer. Paper
// sizes are in hundredths of a millimetre, the paper standing upright.
struct TPrintSettings {
    AnsiString PrinterName;
    int Copies = 1;
    bool Collate = false;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    int PaperWidth = 21000;
    int PaperHeight = 29700;
    // The PDF file the document goes into instead of the printer; empty:
    // the printer.
    AnsiString FileName;
    TPrinterDuplex Duplex = TPrinterDuplex::pdDevice;
    TPrinterColorMode ColorMode = TPrinterColorMode::cmDevice;
    // The last page comes out first.
    bool Reverse = false;
    // The print system's own options chosen for PrinterName's jobs.
    std::vector<TPrintSystemOption> PrintSystemOptions;
};

// The printer as these dialogs see it.
class IDialogPrinter {
public:
    virtual ~IDialogPrinter() = default;
    virtual TPrintSettings PrintSettings() const = 0;
    virtual void ApplyPrintSettings(const TPrintSettings& Settings) = 0;
};

// A paper a printer takes: its name and its size in hundredths of a
// millimetre, standing upright.
struct TPrinterPaper {
    AnsiString Name;
    int Width = 0;
    int Height = 0;
};

// A paper source (a tray) of a printer; Id is the device's number for it
// (-1: the source the device takes by itself, as PaperBin leaves it), and
// Default marks the one the driver takes when none is chosen.
struct TPrinterBin {
    AnsiString Name;
    int Id = 0;
    bool Default = false;
};

enum TPrinterCapability : unsigned { pcCopies = 1, pcOrientation = 2, pcCollation = 4 };
using TPrinterCapabilities = unsigned;

class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// A job the print system was handed whole and then did not confirm: it
// may well print, so the user is warned of it rather than told of a
// failure.
class EPrintUnconfirmed : public EPrinter {
public:
    using EPrinter::EPrinter;
};

// The document state, title, copies and orientation live here; the device
// behind them is the subclass's. Lengths are device pixels of the selected
// printer; the canvas measures at the printer's resolution also outside a
// document, and draws only inside one.
class TPrinter : public IDialogPrinter {
public:
    ~TPrinter() override;

    TCanvas* Canvas() { return DoCanvas(); }
    void BeginDoc();
    void NewPage();
    void EndDoc();
    // Ends the document and throws away what was printed.
    void Abort();
    bool Printing() const { return FPrinting; }
    bool Aborted() const { return FAborted; }
    // What the user is to know of the document ended last that the print
    // system took but does not print now (a stopped queue holds it), said
    // once; empty when there is nothing to say.
    AnsiString TakeHeldNotice() { return std::exchange(FHeldNotice, AnsiString()); }
    // 1-based page of the document being printed, 0 outside one.
    int PageNumber() const { return FPageNumber; }

    // The printable area, and the paper with the unprintable border at its
    // left and top.
    int PageWidth() { return PageRect().Width(); }
    int PageHeight() { return PageRect().Height(); }
    int PhysicalWidth() { return PhysicalSize().cx; }
    int PhysicalHeight() { return PhysicalSize().cy; }
    int PhysicalOffsetX() { return PageRect().Left; }
    int PhysicalOffsetY() { return PageRect().Top; }
    int PixelsPerInchX() { return Resolution().cx; }
    int PixelsPerInchY() { return Resolution().cy; }

    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation Value);
    // The paper in hundredths of a millimetre, standing upright (the
    // orientation turns it): the one chosen, else the device's own.
    int PaperWidth() const { return Paper().cx; }
    int PaperHeight() const { return Paper().cy; }
    void SetPaperSize(int Width, int Height);
    // The same paper without asking the print system, for what must not
    // wait for one that may be silent (a save): a device it has not
    // described yet takes the paper it gave last, else the one taken
    // without a printer.
    TSize PaperAtHand() const { return FPaper.cx > 0 ? FPaper : DefaultPaperAtHand(); }
    // The papers and paper sources the selected printer offers, in its own
    // order; empty when it names none. The system's printer gives a queue
    // that names no papers the common ones and the paper in use, and one
    // that names no sources the source the device takes.
    virtual std::vector<TPrinterPaper> Papers() const { return {}; }
    virtual std::vector<TPrinterBin> Bins() const { return {}; }
    // The source the paper is taken from, a bin's Id; -1 leaves it to the
    // device. Another printer forgets it.
    int PaperBin() const { return FPaperBin; }
    void SetPaperBin(int Id);
    // How the job is printed: on both sides, in colour, in reverse order,
    // and the print system's own options, which belong to the printer they
    // were chosen for (another printer's job goes without them).
    TPrinterDuplex Duplex() const { return FDuplex; }
    void SetDuplex(TPrinterDuplex Value) { FDuplex = Value; }
    TPrinterColorMode ColorMode() const { return FColorMode; }
    void SetColorMode(TPrinterColorMode Value) { FColorMode = Value; }
    bool Reverse() const { return FReverse; }
    void SetReverse(bool Value) { FReverse = Value; }
    std::vector<TPrintSystemOption> PrintSystemOptions() const;
    void SetPrintSystemOptions(const std::vector<TPrintSystemOption>& Options);
    const AnsiString& Title() const { return FTitle; }
    void SetTitle(const AnsiString& Value) { FTitle = Value; }
    int Copies() const { return FCopies; }
    void SetCopies(int Value);
    bool Collate() const { return FCollate; }
    void SetCollate(bool Value) { FCollate = Value; }
    virtual TPrinterCapabilities Capabilities() = 0;

    // The printers known to the system; index -1 is the default printer.
    virtual std::vector<AnsiString> Printers() const = 0;
    int PrinterIndex() const { return FPrinterIndex; }
    void SetPrinterIndex(int Value);
    // Selects a printer of Printers() by name; an empty name selects the
    // default one. A name the list lacks is told as a printer gone from the
    // system, or, where the system gave no list, as its silence or refusal.
    void SetPrinterName(const AnsiString& Name);
    // The selected printer's name; empty when there is no printer at all,
    // or the system's list no longer holds the one selected.
    AnsiString PrinterName() const;
    // When not empty, documents go into this PDF file instead of a printer.
    const AnsiString& FileName() const { return FFileName; }
    void SetFileName(const AnsiString& Value);
    // Whether a document can be printed at all: into one the print dialog
    // asks for, into the PDF file set, or on a printer (asked last: the
    // actions ask this whenever the program idles).
    bool CanPrint() const { return PrintsToChosenFiles() || !FFileName.empty() || !Printers().empty(); }

    // The dialogs' view: the printer, copies, collation, orientation,
    // paper and how the job is printed; applying selects and sets them all.
    TPrintSettings PrintSettings() const override;
    void ApplyPrintSettings(const TPrintSettings& Settings) override;

    // The system's default printer may have changed since the device was
    // made: a printer left to the default takes the new one, so that what is
    // measured next is what the job prints on. Nothing changes during a
    // document.
    void FollowDefaultPrinter();
    // Grows at every change of the device (printer, file, orientation,
    // paper): what was measured at another count is the old device's.
    unsigned DeviceGeneration() const { return FDeviceGeneration; }

protected:
    // Whether the print dialog offers a PDF file of the user's choosing.
    virtual bool PrintsToChosenFiles() const { return false; }
    // Whether the system gave its list of printers when Printers() asked
    // last (it may not answer, or refuse).
    virtual bool PrintersAnswered() const { return true; }
    // The printer a dialog chose last, for telling of a print system that
    // no longer names the printer selected; empty when none did.
    const AnsiString& ChosenPrinterName() const { return FChosenPrinterName; }
    virtual TCanvas* DoCanvas() = 0;
    virtual AnsiString DefaultPrinter() const = 0;
    // The paper the selected device has when none was chosen, as
    // PaperWidth and PaperHeight give it.
    virtual TSize DefaultPaper() const { return {21000, 29700}; }
    // DefaultPaper as far as it is known without asking anyone.
    virtual TSize DefaultPaperAtHand() const { return DefaultPaper(); }
    // The selected device: paper in device pixels, the printable area on it,
    // pixels per inch.
    virtual TSize PhysicalSize() = 0;
    virtual TRect PageRect() = 0;
    virtual TSize Resolution() = 0;
    virtual void DoBeginDoc() = 0;
    virtual void DoNewPage() = 0;
    virtual void DoEndDoc() = 0;
    virtual void DoAbort() = 0;
    void SetHeldNotice(const AnsiString& Value) { FHeldNotice = Value; }
    // The device changed (printer, file, orientation, paper): the next measurement
    // reads it again.
    virtual void DeviceChanged() {}
    // Whether the device was made for another printer than the one now
    // selected (the default moved).
    virtual bool DeviceOutdated() { return false; }

private:
    void CheckPrinting(bool Value) const;
    void ChangeDevice();
    TSize Paper() const { return FPaper.cx > 0 ? FPaper : DefaultPaper(); }
    bool FPrinting = false;
    bool FAborted = false;
    AnsiString FHeldNotice;
    int FPageNumber = 0;
    TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
    TSize FPaper{0, 0}; // none chosen
    int FPaperBin = -1;
    TPrinterDuplex FDuplex = TPrinterDuplex::pdDevice;
    TPrinterColorMode FColorMode = TPrinterColorMode::cmDevice;
    bool FReverse = false;
    std::vector<TPrintSystemOption> FPrintSystemOptions;
    AnsiString FPrintSystemOptionsFor; // the printer they were chosen for
    AnsiString FTitle;
    int FCopies = 1;
    bool FCollate = false;
    int FPrinterIndex = -1;
    AnsiString FChosenPrinterName;
    AnsiString FFileName;
    unsigned FDeviceGeneration = 0;
};

// The printer the program prints on: the installed one, else the system's
// (made on first use).
TPrinter* Printer();
// Installs a printer (nullptr: the system's again) and answers the one
// installed before; the caller keeps ownership of what it installs.
TPrinter* SetPrinter(TPrinter* Value);

// How long a question of the print system may go without a word before the
// user is told that it does not answer (five seconds). A test on a busy
// machine, whose print scheduler is slow but not silent, sets its own;
// zero brings the program's back.
std::chrono::seconds PrintSystemBound();
void SetPrintSystemBound(std::chrono::seconds Bound);

// What the user asked for that asks the print system.
enum class TPrintAct { paPrint, paPageSetup, paPreview };

// One act of the user's that asks the print system (a print, the page
// set-up, the preview's pages), while it lives on its thread: once a
// question of the act went without an answer for the bound, those after it
// in the act are told so at once instead of each waiting the bound again,
// and what the user is told speaks of the act. An act begun inside another
// is part of it. The next act asks the print system again.
class TPrintSystemAct {
public:
    explicit TPrintSystemAct(TPrintAct Act);
    ~TPrintSystemAct();
    TPrintSystemAct(const TPrintSystemAct&) = delete;
    TPrintSystemAct& operator=(const TPrintSystemAct&) = delete;

    // Whether a question of the act went without an answer.
    bool Unanswered() const;

private:
    friend bool PrintSystemActUnanswered();
    friend void PrintSystemWentUnanswered();
    friend TPrintAct PrintSystemActAsked();
    TPrintAct FAct;
    bool FOutermost;
    bool FUnanswered = false;
};

// What the user is told of a print system that did not answer in time, or
// whose server could not be reached or refused the question (of the
// printer Printer, when one was asked): what of the act the user asked for
// did not happen, or went on without the answer, and what to do. With
// ToPdfFile the print goes on into a PDF file, whose dialog comes next.
AnsiString PrintSystemNoAnswerText(const AnsiString& Printer, bool ToPdfFile = false);
