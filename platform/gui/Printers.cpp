// The printer's document state, its settings as the dialogs see them, the
// seam that gives "the printer", and the system's printer: a print queue,
// whose job Qt's printer draws into a spool file of the program's own that
// goes to the print system once it is whole, or a PDF file of our own
// writer, written beside its target and renamed over it when the document
// ends; without any printer, pages are measured as a PDF file's.
#include "platform/gui/Printers.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/canvas/PdfCanvas.h"
#include "platform/canvas/PdfDocument.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/gui/PrintersCups_p.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/WinBase.h"

// TPrinter

TPrinter::~TPrinter() = default;

void TPrinter::CheckPrinting(bool Value) const {
    if (FPrinting == Value) return;
    throw EPrinter(Value ? "No document is being printed" : "A document is already being printed");
}

void TPrinter::BeginDoc() {
    CheckPrinting(false);
    FollowDefaultPrinter();
    FAborted = false;
    FHeldNotice.clear();
    DoBeginDoc();
    FPrinting = true;
    FPageNumber = 1;
}

void TPrinter::NewPage() {
    CheckPrinting(true);
    DoNewPage();
    ++FPageNumber;
}

void TPrinter::EndDoc() {
    CheckPrinting(true);
    TScopeGuard ended([this] {
        FPrinting = false;
        FPageNumber = 0;
    });
    DoEndDoc();
}

void TPrinter::Abort() {
    CheckPrinting(true);
    TScopeGuard ended([this] {
        FPrinting = false;
        FAborted = true;
        FPageNumber = 0;
    });
    DoAbort();
}

void TPrinter::ChangeDevice() {
    ++FDeviceGeneration;
    DeviceChanged();
}

void TPrinter::FollowDefaultPrinter() {
    if (!FPrinting && DeviceOutdated()) ChangeDevice();
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
    if (Value == FOrientation) return;
    // The page size would change in the middle of a document.
    CheckPrinting(false);
    FOrientation = Value;
    ChangeDevice();
}

void TPrinter::SetPaperSize(int Width, int Height) {
    if (Width <= 0 || Height <= 0)
        throw EPrinter("Бумаги размером "_cp + IntToStr(Width / 100) + " x "_cp + IntToStr(Height / 100) +
                       " мм не бывает: выберите другой размер бумаги."_cp);
    if (TSize{Width, Height} == Paper()) return;
    CheckPrinting(false);
    FPaper = {Width, Height};
    ChangeDevice();
}

void TPrinter::SetPaperBin(int Id) {
    if (Id == FPaperBin) return;
    CheckPrinting(false);
    FPaperBin = Id;
    ChangeDevice();
}

void TPrinter::SetCopies(int Value) {
    FCopies = std::max(1, Value);
}

void TPrinter::SetPrinterIndex(int Value) {
    CheckPrinting(false);
    if (Value < -1 || Value >= int(Printers().size()))
        throw EPrinter("Принтера с номером "_cp + IntToStr(Value) + " нет в системе."_cp);
    if (Value != FPrinterIndex) FPaperBin = -1; // a tray of another printer
    FPrinterIndex = Value;
    ChangeDevice();
}

void TPrinter::SetPrinterName(const AnsiString& Name) {
    if (Name.empty()) return SetPrinterIndex(-1);
    std::vector<AnsiString> names = Printers();
    auto found = std::find(names.begin(), names.end(), Name);
    if (found == names.end()) {
        // A list the print system did not give is no list without the
        // printer: its silence or its refusal is told instead.
        if (!PrintersAnswered()) throw EPrinter(PrintSystemNoAnswerText(Name));
        throw EPrinter("Принтер «"_cp + Name +
                       "» больше не найден в системе: выберите другой принтер или печать в файл PDF."_cp);
    }
    SetPrinterIndex(int(found - names.begin()));
}

AnsiString TPrinter::PrinterName() const {
    if (FPrinterIndex < 0) return DefaultPrinter();
    // A list that lost the printer (the print system does not answer, the
    // queue was removed) names none.
    const std::vector<AnsiString> names = Printers();
    return std::size_t(FPrinterIndex) < names.size() ? names[std::size_t(FPrinterIndex)] : AnsiString();
}

void TPrinter::SetFileName(const AnsiString& Value) {
    if (Value == FFileName) return;
    CheckPrinting(false);
    FFileName = Value;
    ChangeDevice();
}

std::vector<TPrintSystemOption> TPrinter::PrintSystemOptions() const {
    if (FPrintSystemOptions.empty() || PrinterName() != FPrintSystemOptionsFor) return {};
    return FPrintSystemOptions;
}

void TPrinter::SetPrintSystemOptions(const std::vector<TPrintSystemOption>& Options) {
    FPrintSystemOptions = Options;
    FPrintSystemOptionsFor = PrinterName();
}

TPrintSettings TPrinter::PrintSettings() const {
    TPrintSettings s;
    s.PrinterName = PrinterName();
    s.Copies = FCopies;
    s.Collate = FCollate;
    s.Orientation = FOrientation;
    s.PaperWidth = PaperWidth();
    s.PaperHeight = PaperHeight();
    s.FileName = FFileName;
    s.Duplex = FDuplex;
    s.ColorMode = FColorMode;
    s.Reverse = FReverse;
    s.PrintSystemOptions = PrintSystemOptions();
    return s;
}

void TPrinter::ApplyPrintSettings(const TPrintSettings& Settings) {
    // The printer first: the paper and the rest are then set on it.
    if (Settings.PrinterName != PrinterName()) SetPrinterName(Settings.PrinterName);
    FChosenPrinterName = Settings.PrinterName;
    SetFileName(Settings.FileName);
    SetOrientation(Settings.Orientation);
    SetPaperSize(Settings.PaperWidth, Settings.PaperHeight);
    SetCopies(Settings.Copies);
    SetCollate(Settings.Collate);
    SetDuplex(Settings.Duplex);
    SetColorMode(Settings.ColorMode);
    SetReverse(Settings.Reverse);
    SetPrintSystemOptions(Settings.PrintSystemOptions);
}

// The system's printer

namespace {
// PDF files have no device of their own; this is the resolution they get,
// and the pages of a machine without printers are measured as theirs.
constexpr int PdfPixelsPerInch = 600;
// A print queue's pages are laid out as the toolkit's printer did.
constexpr int QueuePixelsPerInch = 1200;
// The border a printer that names none is taken to leave unprinted, in
// points.
constexpr double UnnamedBorder = 10;
constexpr double HundredthsPerMm = 100;
constexpr double PointsPerMm = 72 / 25.4;
// Streams compress at zlib's fastest level: on the 100-copy report level 3
// saves a tenth of the file for a tenth more time, level 6 a quarter for
// three times the time.
constexpr int PdfCompression = 1;

// What the user can do about it (of the file Target, where a path too
// long is told apart from a name).
AnsiString FileAdvice(int Error, const std::string& Target = "") {
    if (PathTooLong(Error, Target)) return "выберите папку с более коротким путём"_cp;
    switch (Error) {
    case ENOSPC:
    case EDQUOT:
        return "освободите место на диске или выберите другую папку"_cp;
    case EROFS:
        return "выберите папку на другом диске"_cp;
    case EFBIG:
        return "выберите другую папку или диск"_cp;
    case EISDIR:
        return "выберите другое имя"_cp;
    case ENAMETOOLONG:
        return "выберите более короткое имя"_cp;
    default:
        return "выберите другую папку"_cp;
    }
}

// Why a finished PDF file cannot be trusted, and the error behind it when
// one is known; nothing when it is whole (and, with Sync, on the disk).
struct TUnwritten {
    int Error = 0;
    AnsiString Problem;
    explicit operator bool() const { return !Problem.empty(); }
};

// Whether the file ends as a whole PDF file does: its cross-reference
// table where the trailer says, and the end mark after it. A writer that
// ran out of room stops short of its end, or lost bytes on the way, without
// saying so.
bool EndsWhole(int Fd, off_t Size) {
    char tail[64] = {};
    const off_t from = std::max<off_t>(0, Size - off_t(sizeof tail - 1));
    const ssize_t n = ::pread(Fd, tail, sizeof tail - 1, from);
    if (n <= 0) return false;
    const char* start = std::strstr(tail, "startxref");
    if (!start || !std::strstr(start, "%%EOF")) return false;
    char* end = nullptr;
    const long long xref = std::strtoll(start + 9, &end, 10);
    if (end == start + 9 || xref < 0 || xref >= Size) return false;
    char mark[4] = {};
    return ::pread(Fd, mark, sizeof mark, off_t(xref)) == ssize_t(sizeof mark) &&
           std::memcmp(mark, "xref", sizeof mark) == 0;
}

// Why the writes to a file of Size bytes stopped short, as far as the
// system tells afterwards: a full disk or the file-size limit.
TUnwritten StoppedShort(const std::string& FileName, off_t Size) {
    struct statvfs fs {};
    const std::size_t slash = FileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : FileName.substr(0, slash + 1);
    if (::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0) return {ENOSPC, FileProblem(ENOSPC)};
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(Size) >= limit.rlim_cur)
        return {EFBIG, FileProblem(EFBIG)};
    return {ENOSPC, "файл записан не полностью: возможно, на диске не хватает места"_cp};
}

// Whether the PDF file FileName, open as Fd, is whole (and, with Sync, on
// the disk).
TUnwritten UnwrittenPdf(int Fd, const std::string& FileName, bool Sync) {
    struct stat st {};
    if (::fstat(Fd, &st) != 0) return {errno, FileProblem(errno)};
    if (!EndsWhole(Fd, st.st_size)) return StoppedShort(FileName, st.st_size);
    if (Sync && ::fsync(Fd) != 0) return {errno, FileProblem(errno)};
    return {};
}

// What a refusal of the print system means to the user, and what to do.
AnsiString RefusalReason(TCupsRefusalKind Kind) {
    switch (Kind) {
    case TCupsRefusalKind::NotAccepting:
        return "очередь печати не принимает задания"_cp;
    case TCupsRefusalKind::NoQueue:
        return "принтера больше нет в системе печати"_cp;
    case TCupsRefusalKind::NotAllowed:
        return "нет прав на печать на этом принтере"_cp;
    case TCupsRefusalKind::Options:
        return "принтер не принимает выбранные параметры печати"_cp;
    case TCupsRefusalKind::TooLarge:
        return "документ слишком велик для принтера"_cp;
    case TCupsRefusalKind::Busy:
        return "очередь принтера переполнена"_cp;
    case TCupsRefusalKind::NoService:
        return "служба печати недоступна"_cp;
    default:
        return "система печати отказалась принять задание"_cp;
    }
}
AnsiString RefusalAdvice(TCupsRefusalKind Kind) {
    switch (Kind) {
    case TCupsRefusalKind::NotAccepting:
        return "разрешите приём заданий в настройках принтера или выберите другой принтер"_cp;
    case TCupsRefusalKind::Options:
        return "измените параметры печати в окне печати"_cp;
    case TCupsRefusalKind::Busy:
        return "подождите немного"_cp;
    case TCupsRefusalKind::NoService:
        return "проверьте, что служба печати запущена, или выберите печать в файл PDF"_cp;
    default:
        return "выберите другой принтер или печать в файл PDF"_cp;
    }
}

// A job's spool file that could not be written whole: what to do.
AnsiString SpoolAdvice(int Error) {
    switch (Error) {
    case ENOSPC:
    case EDQUOT:
        return "Освободите место на диске"_cp;
    case EFBIG:
        return "Запустите программу без ограничения на размер файлов"_cp;
    default:
        return "Проверьте, что во временную папку можно записывать файлы,"_cp;
    }
}

AnsiString FirstUpper(AnsiString Text) {
    if (!Text.empty()) Text[0] = AnsiUpperChar(Text[0]);
    return Text;
}

// A size in points as the paper it is, in hundredths of a millimetre:
// a standard paper's own size, whatever the rounding of its points.
TSize PaperOfPoints(double Width, double Height) {
    const QSizeF mm = QPageSize(QSizeF(Width, Height), QPageSize::Point, QString(), QPageSize::FuzzyMatch)
                          .size(QPageSize::Millimeter);
    return {int(mm.width() * HundredthsPerMm + 0.5), int(mm.height() * HundredthsPerMm + 0.5)};
}

TPrinterPaper PaperOf(const QPageSize& Size) {
    const QSizeF mm = Size.size(QPageSize::Millimeter);
    return {FromQtString(Size.name()), int(mm.width() * HundredthsPerMm + 0.5),
            int(mm.height() * HundredthsPerMm + 0.5)};
}

class TQtPrinter : public TPrinter {
public:
    TQtPrinter() : FCanvas(static_cast<QPainter*>(nullptr)), FPdfCanvas(PdfPixelsPerInch) {}
    ~TQtPrinter() override {
        if (Printing()) try {
                Abort();
            } catch (...) {
            }
    }
    // The print system makes a queue's copies.
    TPrinterCapabilities Capabilities() override {
        TPrinterCapabilities caps = pcOrientation;
        if (!OnPaper()) caps |= pcCopies | pcCollation;
        return caps;
    }
    std::vector<AnsiString> Printers() const override { return Queues().Names; }
    // A queue's paper sources come from the print system; a PDF file has
    // none. A queue that names none (one without a driver description) has
    // the one the printer takes by itself, which leaves the job without a
    // source of its own.
    std::vector<TPrinterBin> Bins() const override {
        std::vector<TPrinterBin> bins;
        const AnsiString printer = ToPdf() ? AnsiString() : PrinterName();
        if (printer.empty()) return bins;
        const std::vector<TCupsInputSlot>& inputSlots = Queue(printer).InputSlots;
        for (std::size_t i = 0; i < inputSlots.size(); ++i)
            bins.push_back({inputSlots[i].Text, int(i), inputSlots[i].Default});
        if (bins.empty()) bins.push_back({"Автоматический выбор"_cp, -1, true});
        return bins;
    }
    // A queue's own papers. A PDF file, and a queue that names none, take
    // the common ones and the one the job is laid out for, so that any of
    // them can be chosen again.
    std::vector<TPrinterPaper> Papers() const override {
        EnsureGuiApplication();
        std::vector<TPrinterPaper> papers;
        for (const TCupsPaper& paper : Queue(ToPdf() ? AnsiString() : PrinterName()).Papers) {
            const TSize size = PaperOfPoints(paper.Width, paper.Height);
            papers.push_back({paper.Text, size.cx, size.cy});
        }
        if (!papers.empty()) return papers;
        for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5,
                                         QPageSize::Letter, QPageSize::Legal, QPageSize::Executive})
            papers.push_back(PaperOf(QPageSize(id)));
        const TSize inUse{PaperWidth(), PaperHeight()};
        const bool listed = std::any_of(papers.begin(), papers.end(), [&inUse](const TPrinterPaper& p) {
            return p.Width == inUse.cx && p.Height == inUse.cy;
        });
        if (!listed) papers.push_back(PaperOf(PaperSize()));
        return papers;
    }

protected:
    // The system's print dialog always offers a PDF file.
    bool PrintsToChosenFiles() const override { return true; }
    bool PrintersAnswered() const override { return FAnswered; }
    AnsiString DefaultPrinter() const override { return Queues().Default; }
    // A PDF file is drawn by our own writer; a printer by Qt's.
    TCanvas* DoCanvas() override {
        if (ToPdf()) {
            FPdfCanvas.SetPixelsPerInch(PdfPixelsPerInch);
            return &FPdfCanvas;
        }
        Geometry();
        return &FCanvas;
    }
    TSize DefaultPaper() const override {
        const AnsiString printer = DeviceFor();
        const TCupsQueueInfo& queue = Queue(printer);
        TSize paper = TPrinter::DefaultPaper();
        for (const TCupsPaper& p : queue.Papers)
            if (p.Key == queue.DefaultPaper) {
                paper = PaperOfPoints(p.Width, p.Height);
                break;
            }
        // Kept for what may not wait for the print system; a PDF file's
        // paper is none of its telling.
        if (!ToPdf() && (printer.empty() ? FAnswered : queue.Answered)) FLastPaper = paper;
        return paper;
    }
    TSize DefaultPaperAtHand() const override {
        return FLastPaper && !ToPdf() ? *FLastPaper : TPrinter::DefaultPaper();
    }
    TSize PhysicalSize() override {
        const QRect paper = Geometry().Layout.fullRectPixels(Geometry().PixelsPerInch);
        return {paper.width(), paper.height()};
    }
    TRect PageRect() override {
        const QRect page = Geometry().Layout.paintRectPixels(Geometry().PixelsPerInch);
        return Bounds(page.left(), page.top(), page.width(), page.height());
    }
    TSize Resolution() override { return {Geometry().PixelsPerInch, Geometry().PixelsPerInch}; }
    void DeviceChanged() override {
        FGeometry.reset();
        FDeviceFor.reset();
        FQueue.reset();
    }
    // A queue added or made the default while the program runs takes the
    // job; a PDF file has no printer to follow. A queue the print system
    // did not describe in time is asked again.
    bool DeviceOutdated() override {
        if (!FDeviceFor || ToPdf()) return false;
        return PrinterName() != *FDeviceFor || (FQueue && !FQueue->Answered);
    }

    void DoBeginDoc() override {
        if (ToPdf()) return BeginPdf();
        const AnsiString printer = PrinterName();
        // The printer chosen for the job, which the print system named then.
        if (!FAnswered) throw EPrinter(PrintSystemNoAnswerText(ChosenPrinterName()));
        if (OnPaper())
            throw EPrinter("В системе нет ни одного принтера."_cp +
                           " Чтобы напечатать документ, выберите в окне печати файл PDF."_cp);
        // A queue closed to jobs is told before the document is drawn.
        if (const TCupsRefusal refusal = CupsQueueRefusal(printer)) Refused(printer, refusal);
        BeginSpool(printer);
    }
    void DoNewPage() override {
        if (ToPdf()) {
            // Each page reaches the disk as it ends: a full disk is told at
            // the page that met it.
            try {
                FPdfCanvas.EndPage();
                FPdf->Push();
            } catch (const EPdfWrite& e) {
                FailPdf(e.Error, e.Message);
            }
            return;
        }
        FCanvas.EndRun(); // what the canvas holds back belongs to this page
        // Qt's printer starts no page once a write of its file failed.
        if (!FSpoolDevice->newPage()) {
            struct stat st {};
            FailSpool(::fstat(FSpoolFd, &st) == 0 ? StoppedShort(FSpoolFile, st.st_size)
                                                  : TUnwritten{errno, FileProblem(errno)});
        }
    }
    // The job goes to the print system only once its file is whole, and
    // the file goes in any case.
    void DoEndDoc() override {
        if (ToPdf()) return EndPdf();
        TScopeGuard dropped([this] { DropSpool(); });
        FCanvas.SetPainter(nullptr);
        const bool written = FPainter->end();
        FPainter.reset();
        TUnwritten unwritten = UnwrittenPdf(FSpoolFd, FSpoolFile, false);
        if (!written && !unwritten) unwritten = {EIO, FileProblem(EIO)};
        if (unwritten) FailSpool(unwritten);
        if (const TCupsRefusal refusal = CupsPrintFile(FJobPrinter, FSpoolFile, Title(), JobOptions()))
            Refused(FJobPrinter, refusal);
        // A stopped queue takes the job and keeps it: not printed yet.
        if (const std::optional<AnsiString> stopped = CupsQueueStopped(FJobPrinter))
            SetHeldNotice("Принтер «"_cp + FJobPrinter + "» остановлен"_cp +
                          (stopped->empty() ? AnsiString() : " (" + *stopped + ")") +
                          ". Документ ещё не напечатан: он ждёт в очереди печати и будет напечатан, когда "
                          "работу принтера возобновят."_cp);
    }
    // A document that failed midway has already dropped its file: nothing
    // is left to end but the part file, if any.
    void DoAbort() override {
        if (ToPdf()) {
            DropPdf();
            return;
        }
        FCanvas.SetPainter(nullptr);
        if (FPainter) FPainter->end();
        FPainter.reset();
        // One that failed to write may have left Qt's printer so.
        FSpoolDevice.reset();
        DropSpool();
    }

private:
    bool ToPdf() const { return !FileName().empty(); }
    // Pages measured as a PDF file's: into a file, or with no printer there.
    bool OnPaper() { return ToPdf() || Geometry().OnPaper; }
    // A size that matches a named paper becomes that paper.
    QPageSize PaperSize() const {
        return QPageSize(
            QSizeF(double(PaperWidth()) / HundredthsPerMm, double(PaperHeight()) / HundredthsPerMm),
            QPageSize::Millimeter);
    }

    // The print system's queues, and whether it answered when asked last.
    TCupsQueues Queues() const {
        TCupsQueues queues = CupsQueues();
        FAnswered = queues.Answered;
        return queues;
    }
    // What the queue Printer takes, asked once for the device; nothing for
    // none.
    const TCupsQueueInfo& Queue(const AnsiString& Printer) const {
        if (!FQueue || FQueueFor != Printer) {
            FQueue = CupsQueueInfo(Printer);
            FQueueFor = Printer;
        }
        return *FQueue;
    }
    // The paper of the queue Printer the job is laid out on; nullptr when
    // it names none of that size.
    const TCupsPaper* QueuePaper(const AnsiString& Printer) const {
        const TSize inUse{PaperWidth(), PaperHeight()};
        for (const TCupsPaper& paper : Queue(Printer).Papers) {
            const TSize size = PaperOfPoints(paper.Width, paper.Height);
            if (std::abs(size.cx - inUse.cx) <= HundredthsPerMm &&
                std::abs(size.cy - inUse.cy) <= HundredthsPerMm)
                return &paper;
        }
        return nullptr;
    }
    // The border the printer of the queue Printer leaves unprinted on the
    // paper, in points: the driver's for the paper (else its default
    // paper's), and where it names none, the one most printers leave.
    QMarginsF QueueBorder(const AnsiString& Printer) const {
        const TCupsQueueInfo& queue = Queue(Printer);
        const TCupsPaper* paper = QueuePaper(Printer);
        for (const TCupsPaper& p : queue.Papers)
            if (!paper && p.Key == queue.DefaultPaper) paper = &p;
        if (paper && (paper->Left > 0 || paper->Top > 0 || paper->Right > 0 || paper->Bottom > 0))
            return {paper->Left, paper->Top, paper->Right, paper->Bottom};
        return {UnnamedBorder, UnnamedBorder, UnnamedBorder, UnnamedBorder};
    }

    // The selected device as the pages are measured: a PDF file's paper
    // without margins, or a queue's with its printer's border.
    struct TGeometry {
        int PixelsPerInch = PdfPixelsPerInch;
        QPageLayout Layout;
        bool OnPaper = false; // no printer is there
    };
    const TGeometry& Geometry() {
        if (FGeometry) return *FGeometry;
        EnsureGuiApplication();
        TGeometry g;
        const AnsiString printer = DeviceFor();
        g.OnPaper = !ToPdf() && printer.empty();
        const bool queue = !ToPdf() && !g.OnPaper;
        if (queue) g.PixelsPerInch = QueuePixelsPerInch;
        g.Layout = QPageLayout(PaperSize(),
                               Orientation() == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait,
                               queue ? QueueBorder(printer) : QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        FCanvas.SetPixelsPerInch(g.PixelsPerInch);
        FPdfCanvas.SetPixelsPerInch(g.PixelsPerInch);
        FGeometry = g;
        return *FGeometry;
    }

    // How the job is printed goes with it as the print system's options:
    // those chosen in the print dialog, the paper by the queue's name for
    // it, pages already turned (which the print system must not turn
    // again), both sides where the queue prints them, copies, the reverse
    // order and the paper source chosen in the page set-up, over any other.
    std::vector<TPrintSystemOption> JobOptions() const {
        std::vector<TPrintSystemOption> options = PrintSystemOptions();
        auto set = [&options](const std::string& Name, const std::string& Value) {
            std::erase_if(options, [&](const TPrintSystemOption& o) { return o.Name == Name; });
            options.push_back({Name, Value});
        };
        const TCupsQueueInfo& queue = Queue(FJobPrinter);
        const TCupsPaper* paper = QueuePaper(FJobPrinter);
        set("media", paper ? paper->Key : CupsMediaName(PaperWidth(), PaperHeight()));
        if (Orientation() == TPrinterOrientation::poLandscape) set("landscape", "false");
        if (Duplex() != TPrinterDuplex::pdDevice) {
            const char* sides = Duplex() == TPrinterDuplex::pdLongSide    ? "two-sided-long-edge"
                                : Duplex() == TPrinterDuplex::pdShortSide ? "two-sided-short-edge"
                                                                          : "one-sided";
            const bool taken = std::find(queue.Sides.begin(), queue.Sides.end(), sides) != queue.Sides.end();
            set("sides", taken ? sides : "one-sided");
        }
        if (Copies() > 1) {
            set("copies", std::to_string(Copies()));
            if (Collate()) set("Collate", "true");
        }
        if (Reverse()) set("outputorder", "reverse");
        if (PaperBin() >= 0 && std::size_t(PaperBin()) < queue.InputSlots.size())
            set(queue.InputSlots[std::size_t(PaperBin())].Option,
                queue.InputSlots[std::size_t(PaperBin())].Value);
        return options;
    }

    [[noreturn]] void Refused(const AnsiString& Printer, const TCupsRefusal& Refusal) const {
        if (Refusal.Kind == TCupsRefusalKind::NoAnswer) throw EPrinter(PrintSystemNoAnswerText(Printer));
        // The print system read the whole job: it may print it, and a
        // second print would print it twice.
        if (Refusal.Kind == TCupsRefusalKind::SentUnanswered || Refusal.Kind == TCupsRefusalKind::SentCut)
            throw EPrintUnconfirmed(
                "Документ передан принтеру «"_cp + Printer +
                "», но система печати не подтвердила, что приняла его: "_cp +
                (Refusal.Kind == TCupsRefusalKind::SentCut
                     ? "связь с ней прервалась до ответа"_cp
                     : "ответа нет дольше "_cp + IntToStr(int(CupsQuestionBound().count())) + " секунд"_cp) +
                ". Документ может быть уже в очереди печати или напечатан: посмотрите очередь "
                "принтера, прежде чем печатать документ ещё раз."_cp);
        throw EPrinter("Принтер «"_cp + Printer + "» не принял документ: "_cp + RefusalReason(Refusal.Kind) +
                       (Refusal.Words.empty() ? "" : " (" + Refusal.Words + ")") +
                       ". Документ не напечатан. "_cp + FirstUpper(RefusalAdvice(Refusal.Kind)) +
                       " и напечатайте документ ещё раз."_cp);
    }

    // The job's document goes into a file of the program's own in its
    // temporary folder, drawn by Qt's printer as a PDF file of the queue's
    // page, grey where the job is to print so. The file is its owner's to
    // read and write whatever the umask: Qt's printer opens it by its name
    // to write it, and the print system to read it; the program reads it
    // through the descriptor that made it.
    void BeginSpool(const AnsiString& Printer) {
        IgnoreFileSizeSignal();
        FJobPrinter = Printer;
        const AnsiString folder = GetTempPath();
        if (folder.empty()) {
            // The private folder could not be made: in the folder it was
            // to be made in.
            const int error = errno ? errno : EIO;
            FSpoolFolder = TempFolderBase();
            FailSpool(error);
        }
        FSpoolFolder = folder;
        std::string spool = SystemFileName(folder) + "print-XXXXXX.pdf";
        const int fd = ::mkstemps(spool.data(), 4);
        if (fd < 0) FailSpool(errno);
        FSpoolFd = fd;
        FSpoolFile = spool;
        if (GiveOwnerFileRights(fd) != 0) FailSpool(errno);
        QPrinter& device = SpoolDevice();
        device.setOutputFileName(QFile::decodeName(FSpoolFile.c_str()));
        device.setResolution(Geometry().PixelsPerInch);
        device.setFullPage(false);
        device.setPageLayout(Geometry().Layout);
        const bool grey = ColorMode() == TPrinterColorMode::cmGrayscale ||
                          (ColorMode() == TPrinterColorMode::cmDevice && !Queue(Printer).Color);
        device.setColorMode(grey ? QPrinter::GrayScale : QPrinter::Color);
        device.setDocName(QtString(Title()));
        FPainter = std::make_unique<QPainter>();
        if (!FPainter->begin(&device)) {
            FPainter.reset();
            DropSpool();
            throw EPrinter("Не удалось начать печать на принтере «"_cp + Printer +
                           "». Проверьте, что принтер включён и доступен, или напечатайте документ в файл "
                           "PDF."_cp);
        }
        // The document's painter is the canvas's alone.
        FCanvas.SetPainter(FPainter.get(), true);
    }
    // Qt's printer for the spool file, made again after a document that
    // failed. It writes a PDF file: made where no print server is to be
    // found, it asks none for a default printer it would not use.
    QPrinter& SpoolDevice() {
        if (FSpoolDevice) return *FSpoolDevice;
        EnsureGuiApplication();
        WithoutPrintServer([this] {
            FSpoolDevice = std::make_unique<QPrinter>(QPrinter::HighResolution);
            FSpoolDevice->setOutputFormat(QPrinter::PdfFormat);
        });
        return *FSpoolDevice;
    }
    void DropSpool() {
        if (!FSpoolFile.empty()) ::unlink(FSpoolFile.c_str());
        FSpoolFile.clear();
        if (FSpoolFd >= 0) ::close(FSpoolFd);
        FSpoolFd = -1;
    }
    // The folder the spool file goes into, as the user reads it.
    AnsiString SpoolFolder() const {
        AnsiString folder = FSpoolFolder;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    [[noreturn]] void FailSpool(int Error) { FailSpool({Error, FileProblem(Error)}); }
    // Qt's printer writes nothing more once a write of its file failed: the
    // next document has a new one.
    [[noreturn]] void FailSpool(const TUnwritten& Unwritten) {
        FCanvas.SetPainter(nullptr);
        if (FPainter) FPainter->end();
        FPainter.reset();
        FSpoolDevice.reset();
        DropSpool();
        throw EPrinter("Не удалось записать документ для печати на принтере «"_cp + FJobPrinter +
                       "» во временную папку «"_cp + SpoolFolder() + "»: "_cp + Unwritten.Problem +
                       ". Документ не напечатан. "_cp + SpoolAdvice(Unwritten.Error) +
                       " и напечатайте документ ещё раз."_cp);
    }

    // A file the user may not write is not replaced, a disk that takes no
    // writes is said to be one, and the folder must take the new file and
    // its name: said before anything is drawn.
    void CheckPdfTarget() const {
        const std::string target = SystemFileName(FileName());
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0) {
            // No folder takes such a name.
            if (errno == ENAMETOOLONG) FailToCreate(ENAMETOOLONG);
            return;
        }
        if (S_ISDIR(st.st_mode)) FailToCreate(EISDIR);
        if (::access(target.c_str(), W_OK) != 0 && errno == EROFS) FailToCreate(EROFS);
        // For root access() allows everything: the owner's write bit decides as well.
        if (!(st.st_mode & S_IWUSR) || ::access(target.c_str(), W_OK) != 0)
            throw EPrinter("Файл «"_cp + FileName() +
                           "» защищён от записи, и печать в него невозможна. Снимите защиту с файла или "
                           "выберите другое имя."_cp);
    }
    [[noreturn]] void FailToCreate(int Error) const {
        const std::string target = SystemFileName(FileName());
        throw EPrinter("Не удалось создать файл PDF «"_cp + FileName() + "»: "_cp +
                       FileProblem(Error, target) + ". "_cp + FirstUpper(FileAdvice(Error, target)) + "."_cp);
    }

    // Our own writer on a part file of a name of its own beside the target
    // (never one a link could have been put under), pages of the device's
    // paper.
    void BeginPdf() {
        IgnoreFileSizeSignal();
        CheckPdfTarget();
        const std::string target = SystemFileName(FileName());
        struct stat old {};
        FReplacing = ::stat(target.c_str(), &old) == 0;
        // A replaced file keeps its permissions and a new one gets those the
        // user's umask allows, as saved documents do.
        std::string part = target + ".XXXXXX.part";
        const int fd = CreateSaveFile(part, 5, target);
        if (fd < 0) FailToCreate(errno);
        // Held open, and so locked, until renamed or dropped: a print into
        // the same file meanwhile keeps it.
        FPartFd = fd;
        FPartFile = part;
        const QRectF paper = Geometry().Layout.fullRectPoints();
        FPdf = std::make_unique<TPdfDocument>(PdfCompression);
        try {
            // Through the part file's descriptor: the umask may have made
            // the file read-only.
            FPdf->Open(FPartFd, FPartFile);
            FPdf->Push();
        } catch (const EPdfWrite& e) {
            DropPdf();
            FailToCreate(e.Error ? e.Error : EIO);
        }
        FPdfCanvas.SetPixelsPerInch(PdfPixelsPerInch);
        FPdfCanvas.BeginDocument(FPdf.get(), paper.width(), paper.height());
    }
    // The last page, the file's end, and the part file renamed over the
    // target only when whole and on the disk: a failed document leaves the
    // file that was there.
    void EndPdf() {
        try {
            FPdfCanvas.EndDocument();
            FPdf->Finish(std::u16string_view(AnsiToWide(Title())));
            if (CheckingBuild) VerifyPdfDocument(*FPdf);
        } catch (const EPdfWrite& e) {
            FailPdf(e.Error, e.Message);
        }
        FPdf.reset();
        const TUnwritten unwritten = UnwrittenPdf(FPartFd, FPartFile, true);
        if (!unwritten)
            if (const int error = RenameSaveFile(FPartFd, FPartFile, SystemFileName(FileName())))
                return FailPdf(error, "");
        if (unwritten) {
            DropPdf();
            throw EPrinter(NotWrittenText(unwritten.Problem, FileAdvice(unwritten.Error)));
        }
        FPartFile.clear();
        ReleasePartFile();
    }
    // The document and its part file go; the target stays as it was.
    void DropPdf() {
        if (FPdf) {
            FPdfCanvas.AbandonDocument();
            FPdf.reset();
        }
        if (!FPartFile.empty()) RemoveSaveFile(FPartFile);
        FPartFile.clear();
        ReleasePartFile();
    }
    void ReleasePartFile() {
        if (FPartFd >= 0) ::close(FPartFd);
        FPartFd = -1;
    }
    // What went wrong, what is left (the old file where there was one,
    // nothing where there was none), and what to do.
    AnsiString NotWrittenText(const AnsiString& Problem, const AnsiString& Advice) const {
        return "Не удалось записать файл PDF «"_cp + FileName() + "»: "_cp + Problem + ". "_cp +
               (FReplacing ? "Прежнее содержимое файла не изменено. "_cp : "Файл не создан. "_cp) +
               FirstUpper(Advice) + " и напечатайте документ ещё раз."_cp;
    }
    // A write that failed midway: the part file goes, the target stays.
    [[noreturn]] void FailPdf(int Error, const AnsiString& Message) {
        DropPdf();
        throw EPrinter(NotWrittenText(Error ? FileProblem(Error) : Message, FileAdvice(Error)));
    }

    // The printer the device is for (empty for a PDF file, or none there),
    // asked once a device: its paper and its measures are that printer's,
    // and the print system is not asked again for each of them.
    const AnsiString& DeviceFor() const {
        if (!FDeviceFor) FDeviceFor = ToPdf() ? AnsiString() : PrinterName();
        return *FDeviceFor;
    }

    std::optional<TGeometry> FGeometry;
    mutable std::optional<AnsiString> FDeviceFor;
    // What the print system said last: whether it answered, and what the
    // queue of FQueueFor takes.
    mutable bool FAnswered = true;
    mutable std::optional<TCupsQueueInfo> FQueue;
    mutable AnsiString FQueueFor;
    // The paper a queue's device takes when none is chosen, as the print
    // system told it last, whatever device came since.
    mutable std::optional<TSize> FLastPaper;
    // A job on a queue: its printer, Qt's printer that draws it, and the
    // spool file it goes into (the system's name).
    AnsiString FJobPrinter;
    std::unique_ptr<QPrinter> FSpoolDevice;
    AnsiString FSpoolFolder;
    std::string FSpoolFile;
    int FSpoolFd = -1;
    std::unique_ptr<QPainter> FPainter;
    TQtCanvas FCanvas;
    // A PDF file's document, open while one is printed into it, and the
    // part file it goes into (the system's name).
    std::unique_ptr<TPdfDocument> FPdf;
    std::string FPartFile;
    int FPartFd = -1;
    bool FReplacing = false; // the print goes over a file that was there
    TPdfCanvas FPdfCanvas;
};

std::unique_ptr<TPrinter> gSystemPrinter;
TPrinter* gInstalled = nullptr;

// What an HTTP refusal of a print server means, and what the user can do
// about it; Clause when the advice ends in a clause of its own, which a
// comma closes before what comes after.
struct TServerRefusal {
    AnsiString Meaning, Advice;
    bool Clause = false;
};
TServerRefusal ServerRefusal(int Status) {
    const AnsiString admin = "Попросите администратора сервера печати разрешить печать с этого компьютера"_cp,
                     address = "Проверьте, что адрес сервера печати задан верно"_cp;
    switch (Status) {
    case 400:
        return {"сервер не понял запрос"_cp, address + ", а служба печати работает"_cp, true};
    case 401:
        return {"нужен вход по имени и паролю"_cp, admin};
    case 403:
        return {"доступ запрещён"_cp, admin};
    case 404:
        return {"служба печати по этому адресу не найдена"_cp, address, true};
    case 405:
        return {"сервер не принимает такой запрос по этому адресу"_cp,
                address + ", а служба печати работает"_cp, true};
    case 503:
        return {"служба печати временно недоступна"_cp, "Подождите немного"_cp};
    default:
        return {Status >= 500 ? "ошибка на сервере"_cp : "запрос отклонён"_cp,
                address + ", а служба печати работает"_cp, true};
    }
}
} // namespace

AnsiString PrintSystemNoAnswerText(const AnsiString& Printer, bool ToPdfFile) {
    AnsiString what, again;
    const TPrintAct act = PrintSystemActAsked();
    switch (act) {
    case TPrintAct::paPrint:
        if (ToPdfFile) {
            what = "Документ можно напечатать только в файл PDF: выберите его в следующем окне. "_cp;
            again = "напечатайте документ на принтере ещё раз."_cp;
            break;
        }
        what = "Документ не напечатан. "_cp;
        again = "напечатайте документ ещё раз."_cp;
        break;
    case TPrintAct::paPageSetup:
        what = "Параметры страницы не открыты. "_cp;
        again = "откройте параметры страницы ещё раз."_cp;
        break;
    case TPrintAct::paPreview:
        // The preview shows all the same, on the paper taken without a
        // printer; its page set-up and its print ask again.
        what = "Просмотр покажет страницы, размеченные без принтера, на бумаге, которую программа берёт без "
               "него, и на принтере они могут выйти иначе. "_cp;
        break;
    }
    // What to do, and then the act again.
    auto advise = [&](const AnsiString& Advice, bool Clause) {
        if (act == TPrintAct::paPreview)
            return Advice + ": параметры страницы и печать из просмотра спросят систему печати ещё раз."_cp;
        return Advice + (Clause ? ", и "_cp : " и "_cp) + again;
    };
    // A server that cannot be reached, or refuses, is named: the printers
    // are there, their server does not answer or refuses this machine.
    const TPrintSystemSilence silence = PrintSystemSilenceHeard();
    const AnsiString printer = Printer.empty() ? AnsiString() : " (принтер «"_cp + Printer + "»)"_cp;
    AnsiString heard = "Сервер печати «"_cp + silence.Server + "» не отвечает"_cp + printer + ": "_cp;
    switch (silence.Fault) {
    case TPrintServerFault::NameNotFound:
        return heard + "его имя не найдено в сети. "_cp + what +
               advise("Проверьте, что имя сервера печати задано верно, а сеть работает"_cp, true);
    case TPrintServerFault::NoConnection:
        heard += "соединиться с ним не удаётся. "_cp;
        break;
    case TPrintServerFault::ConnectionCut:
        heard += "соединение с ним обрывается. "_cp;
        break;
    case TPrintServerFault::Refused: {
        const TServerRefusal refusal = ServerRefusal(silence.Status);
        return "Сервер печати «"_cp + silence.Server + "» отвечает отказом"_cp + printer + ": "_cp +
               refusal.Meaning + " (HTTP "_cp + IntToStr(silence.Status) + "). "_cp + what +
               advise(refusal.Advice, refusal.Clause);
    }
    case TPrintServerFault::Silent:
        heard = "Система печати не отвечает"_cp + printer + ": ответа нет дольше "_cp +
                IntToStr(int(CupsQuestionBound().count())) + " секунд. "_cp;
        break;
    }
    return heard + what + advise("Проверьте, что служба печати работает, а сервер печати доступен"_cp, true);
}

TPrinter* Printer() {
    if (gInstalled) return gInstalled;
    if (!gSystemPrinter) gSystemPrinter = std::make_unique<TQtPrinter>();
    return gSystemPrinter.get();
}

TPrinter* SetPrinter(TPrinter* Value) {
    return std::exchange(gInstalled, Value);
}
