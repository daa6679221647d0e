// The printer's document state, its settings as the dialogs see them, the
// seam that gives "the printer", and the system's printer: a Qt printer, or
// a PDF file of our own writer, written beside its target and renamed over
// it when the document ends; without any printer, pages are measured as a
// PDF file's.
#include "platform/gui/Printers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/canvas/PdfCanvas.h"
#include "platform/canvas/PdfDocument.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/gui/PrintersCups_p.h"
#include "platform/gui/Printers_p.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"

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
    if (found == names.end())
        throw EPrinter("Принтер «"_cp + Name +
                       "» больше не найден в системе: выберите другой принтер или печать в файл PDF."_cp);
    SetPrinterIndex(int(found - names.begin()));
}

AnsiString TPrinter::PrinterName() const {
    if (FPrinterIndex < 0) return DefaultPrinter();
    return Printers().at(std::size_t(FPrinterIndex));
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
constexpr double HundredthsPerMm = 100;
// Streams compress at zlib's fastest level: on the 100-copy report level 3
// saves a tenth of the file for a tenth more time, level 6 a quarter for
// three times the time.
constexpr int PdfCompression = 1;

// What went wrong with a file, as the user can act on it, with the
// system's own words after it.
AnsiString FileProblem(int Error) {
    AnsiString what;
    switch (Error) {
    case ENOSPC:
    case EDQUOT:
        what = "на диске не хватает места"_cp;
        break;
    case EFBIG:
        what = "файл больше, чем позволено записать"_cp;
        break;
    case EACCES:
    case EPERM:
        what = "нет прав на запись"_cp;
        break;
    case EROFS:
        what = "диск доступен только для чтения"_cp;
        break;
    case ENOENT:
    case ENOTDIR:
        what = "папка не найдена"_cp;
        break;
    case EISDIR:
        what = "под этим именем уже есть папка"_cp;
        break;
    default:
        what = "ошибка записи"_cp;
    }
    return what + " (" + SysErrorMessage(Error) + ")";
}

// What the user can do about it.
AnsiString FileAdvice(int Error) {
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
    default:
        return "выберите другую папку"_cp;
    }
}

// Why a finished PDF file cannot be trusted, or empty when it is whole and
// on the disk: a writer that ran out of room stops short of the trailer
// without saying so.
AnsiString IncompletePdf(const std::string& FileName) {
    int fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return FileProblem(errno);
    TScopeGuard closed([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0) return FileProblem(errno);
    char tail[32] = {};
    const off_t at = std::max<off_t>(0, st.st_size - off_t(sizeof tail - 1));
    const ssize_t n = ::pread(fd, tail, sizeof tail - 1, at);
    if (n <= 0 || !std::strstr(tail, "%%EOF")) {
        struct statvfs fs {};
        const std::size_t slash = FileName.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string(".") : FileName.substr(0, slash + 1);
        if (::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0) return FileProblem(ENOSPC);
        return "файл записан не полностью: возможно, на диске не хватает места"_cp;
    }
    if (::fsync(fd) != 0) return FileProblem(errno);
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

class TQtPrinter : public TPrinter {
public:
    TQtPrinter() : FCanvas(static_cast<QPainter*>(nullptr)), FPdfCanvas(PdfPixelsPerInch) {}
    ~TQtPrinter() override {
        if (Printing()) try {
                Abort();
            } catch (...) {
            }
    }
    TPrinterCapabilities Capabilities() override {
        TPrinterCapabilities caps = pcOrientation;
        if (!OnPaper() && Device().supportsMultipleCopies()) caps |= pcCopies | pcCollation;
        return caps;
    }
    std::vector<AnsiString> Printers() const override {
        EnsureGuiApplication();
        std::vector<AnsiString> names;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            names.push_back(FromQtString(name));
        return names;
    }
    // A queue's paper sources come from the print system, which Qt does not
    // ask here; a PDF file has none. A queue that names none (one without a
    // driver description) has the one the printer takes by itself, which
    // leaves the job without a source of its own.
    std::vector<TPrinterBin> Bins() const override {
        std::vector<TPrinterBin> bins;
        if (ToPdf() || PrinterName().empty()) return bins;
        const std::vector<TCupsInputSlot> inputSlots = CupsInputSlots(PrinterName());
        for (std::size_t i = 0; i < inputSlots.size(); ++i)
            bins.push_back({inputSlots[i].Text, int(i), inputSlots[i].Default});
        if (bins.empty()) bins.push_back({"Автоматический выбор"_cp, -1, true});
        return bins;
    }
    // A printer's own papers; a PDF file takes the common ones.
    std::vector<TPrinterPaper> Papers() const override {
        EnsureGuiApplication();
        QList<QPageSize> sizes;
        if (ToPdf() || PrinterName().empty()) {
            for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5,
                                             QPageSize::Letter, QPageSize::Legal, QPageSize::Executive})
                sizes.append(QPageSize(id));
        } else {
            sizes = QPrinterInfo::printerInfo(QtString(PrinterName())).supportedPageSizes();
            // A queue that names none prints on the paper the job is laid
            // out for.
            if (sizes.isEmpty()) sizes.append(PaperSize());
        }
        std::vector<TPrinterPaper> papers;
        for (const QPageSize& size : sizes) {
            QSizeF mm = size.size(QPageSize::Millimeter);
            papers.push_back({FromQtString(size.name()), int(mm.width() * HundredthsPerMm + 0.5),
                              int(mm.height() * HundredthsPerMm + 0.5)});
        }
        return papers;
    }

protected:
    // The system's print dialog always offers a PDF file.
    bool PrintsToChosenFiles() const override { return true; }
    AnsiString DefaultPrinter() const override {
        EnsureGuiApplication();
        return FromQtString(QPrinterInfo::defaultPrinterName());
    }
    // A PDF file is drawn by our own writer; a printer by Qt's.
    TCanvas* DoCanvas() override {
        if (ToPdf()) {
            FPdfCanvas.SetPixelsPerInch(PdfPixelsPerInch);
            return &FPdfCanvas;
        }
        Device();
        return &FCanvas;
    }
    TSize DefaultPaper() const override {
        if (!ToPdf()) {
            EnsureGuiApplication();
            QPageSize own = QPrinterInfo::printerInfo(QtString(PrinterName())).defaultPageSize();
            if (own.isValid()) {
                QSizeF mm = own.size(QPageSize::Millimeter);
                return {int(mm.width() * HundredthsPerMm + 0.5), int(mm.height() * HundredthsPerMm + 0.5)};
            }
        }
        return TPrinter::DefaultPaper();
    }
    TSize PhysicalSize() override {
        if (ToPdf()) {
            const QRect paper = PdfLayout().fullRectPixels(PdfPixelsPerInch);
            return {paper.width(), paper.height()};
        }
        QRect paper = Device().paperRect(QPrinter::DevicePixel).toAlignedRect();
        return {paper.width(), paper.height()};
    }
    TRect PageRect() override {
        if (ToPdf()) {
            const QRect paper = PdfLayout().fullRectPixels(PdfPixelsPerInch);
            return Bounds(0, 0, paper.width(), paper.height());
        }
        QRect page = Device().pageRect(QPrinter::DevicePixel).toAlignedRect();
        return Bounds(page.left(), page.top(), page.width(), page.height());
    }
    TSize Resolution() override {
        if (ToPdf()) return {PdfPixelsPerInch, PdfPixelsPerInch};
        int dpi = Device().resolution();
        return {dpi, dpi};
    }
    void DeviceChanged() override { FDevice.reset(); }
    // A queue added or made the default while the program runs takes the
    // job; a PDF file has no printer to follow.
    bool DeviceOutdated() override { return FDevice && !ToPdf() && PrinterName() != FDeviceFor; }

    void DoBeginDoc() override {
        if (ToPdf()) return BeginPdf();
        QPrinter& device = Device();
        if (FOnPaper)
            throw EPrinter((PrinterName().empty()
                                ? "В системе нет ни одного принтера."_cp
                                : "Принтер «"_cp + PrinterName() + "» не найден в системе."_cp) +
                           " Чтобы напечатать документ, выберите в окне печати файл PDF."_cp);
        // A queue closed to jobs is told before the document is drawn.
        if (const TCupsRefusal refusal = CupsQueueRefusal(PrinterName())) Refused(refusal);
        device.setDocName(QtString(Title()));
        device.setCopyCount(Copies());
        device.setCollateCopies(Collate());
        ChooseJobOptions(device);
        FPainter = std::make_unique<QPainter>();
        if (!FPainter->begin(&device)) {
            FPainter.reset();
            throw EPrinter("Не удалось начать печать на принтере «"_cp + PrinterName() +
                           "». Проверьте, что принтер включён и доступен, или напечатайте документ в файл "
                           "PDF."_cp);
        }
        // The document's painter is the canvas's alone.
        FCanvas.SetPainter(FPainter.get(), true);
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
        if (!Device().newPage())
            throw EPrinter("Не удалось начать новую страницу на принтере «"_cp + PrinterName() + "»."_cp);
    }
    void DoEndDoc() override {
        if (ToPdf()) return EndPdf();
        const AnsiString printer = PrinterName();
        FCanvas.SetPainter(nullptr);
        const bool written = FPainter->end();
        // The toolkit hands the document over to the print system as the
        // painter ends and keeps no answer; the client library holds it for
        // this thread until its next request (asking for the default
        // printer is one), so it is read at once. A job the print system
        // took and aborts later is the printer's own business.
        const TCupsRefusal refusal = written ? CupsJobRefusal(printer) : TCupsRefusal{};
        FPainter.reset();
        if (!written)
            throw EPrinter("Принтер «"_cp + printer +
                           "» не принял документ. Проверьте принтер и напечатайте документ ещё раз."_cp);
        if (refusal) Refused(refusal);
        // A stopped queue takes the job and keeps it: not printed yet.
        if (const std::optional<AnsiString> stopped = CupsQueueStopped(printer))
            SetHeldNotice("Принтер «"_cp + printer + "» остановлен"_cp +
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
        Device().abort();
        if (FPainter) FPainter->end();
        FPainter.reset();
    }

private:
    bool ToPdf() const { return !FileName().empty(); }
    // Pages measured as a PDF file's: into a file, or with no printer there.
    bool OnPaper() {
        if (ToPdf()) return true;
        Device();
        return FOnPaper;
    }
    // A PDF file's page: the paper without margins. Our own writer draws
    // it, so no Qt printer (and no print system) is needed for it.
    QPageLayout PdfLayout() const {
        EnsureGuiApplication();
        return QPageLayout(PaperSize(),
                           Orientation() == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    // A size that matches a named paper becomes that paper.
    QPageSize PaperSize() const {
        return QPageSize(
            QSizeF(double(PaperWidth()) / HundredthsPerMm, double(PaperHeight()) / HundredthsPerMm),
            QPageSize::Millimeter);
    }

    // How the job is printed goes with it: both sides and colour through
    // the toolkit's printer (which leaves out a duplex the printer cannot
    // do), the rest as the print system's options, which Qt's engine for
    // the print system takes under a key of its own, as its print dialog
    // gives them. The engine sends no page order of its own; the paper
    // source chosen in the page set-up goes last, over any other.
    void ChooseJobOptions(QPrinter& Device) const {
        SetDeviceSidesAndColour(Device, Duplex(), ColorMode());
        std::vector<TPrintSystemOption> options = PrintSystemOptions();
        auto set = [&options](const std::string& Name, const std::string& Value) {
            std::erase_if(options, [&](const TPrintSystemOption& o) { return o.Name == Name; });
            options.push_back({Name, Value});
        };
        if (Reverse()) set("outputorder", "reverse");
        if (PaperBin() >= 0) {
            const std::vector<TCupsInputSlot> inputSlots = CupsInputSlots(PrinterName());
            if (std::size_t(PaperBin()) < inputSlots.size())
                set(inputSlots[std::size_t(PaperBin())].Option, inputSlots[std::size_t(PaperBin())].Value);
        }
        QStringList list;
        for (const TPrintSystemOption& o : options)
            list << QString::fromStdString(o.Name) << QString::fromStdString(o.Value);
        constexpr auto PrintSystemOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);
        Device.printEngine()->setProperty(PrintSystemOptionsKey, list);
    }

    [[noreturn]] void Refused(const TCupsRefusal& Refusal) const {
        throw EPrinter(
            "Принтер «"_cp + PrinterName() + "» не принял документ: "_cp + RefusalReason(Refusal.Kind) +
            (Refusal.Words.empty() ? "" : " (" + Refusal.Words + ")") + ". Документ не напечатан. "_cp +
            FirstUpper(RefusalAdvice(Refusal.Kind)) + " и напечатайте документ ещё раз."_cp);
    }

    // A file the user may not write is not replaced, a disk that takes no
    // writes is said to be one, and the folder must take the new file: said
    // before anything is drawn.
    void CheckPdfTarget() const {
        const std::string target = SystemFileName(FileName());
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0) return;
        if (S_ISDIR(st.st_mode)) FailToCreate(EISDIR);
        if (::access(target.c_str(), W_OK) != 0 && errno == EROFS) FailToCreate(EROFS);
        // For root access() allows everything: the owner's write bit decides as well.
        if (!(st.st_mode & S_IWUSR) || ::access(target.c_str(), W_OK) != 0)
            throw EPrinter("Файл «"_cp + FileName() +
                           "» защищён от записи, и печать в него невозможна. Снимите защиту с файла или "
                           "выберите другое имя."_cp);
    }
    [[noreturn]] void FailToCreate(int Error) const {
        throw EPrinter("Не удалось создать файл PDF «"_cp + FileName() + "»: "_cp + FileProblem(Error) +
                       ". "_cp + FirstUpper(FileAdvice(Error)) + "."_cp);
    }
    static AnsiString FirstUpper(AnsiString Text) {
        if (!Text.empty()) Text[0] = AnsiUpperChar(Text[0]);
        return Text;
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
        ::close(fd);
        FPartFile = part;
        const QRectF paper = PdfLayout().fullRectPoints();
        FPdf = std::make_unique<TPdfDocument>(PdfCompression);
        try {
            FPdf->Open(FPartFile);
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
        AnsiString problem = IncompletePdf(FPartFile);
        if (problem.empty() && ::rename(FPartFile.c_str(), SystemFileName(FileName()).c_str()) != 0)
            return FailPdf(errno, "");
        if (!problem.empty()) {
            DropPdf();
            throw EPrinter(NotWrittenText(problem, FileAdvice(ENOSPC)));
        }
        FPartFile.clear();
    }
    // The document and its part file go; the target stays as it was.
    void DropPdf() {
        if (FPdf) {
            FPdfCanvas.AbandonDocument();
            FPdf.reset();
        }
        if (!FPartFile.empty()) ::unlink(FPartFile.c_str());
        FPartFile.clear();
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

    // The selected device, made on first need.
    QPrinter& Device() {
        if (FDevice) return *FDevice;
        EnsureGuiApplication();
        QPrinterInfo info;
        FDeviceFor = ToPdf() ? AnsiString() : PrinterName();
        if (!FDeviceFor.empty()) info = QPrinterInfo::printerInfo(QtString(FDeviceFor));
        FOnPaper = !ToPdf() && info.isNull();
        if (ToPdf() || FOnPaper) {
            FDevice = std::make_unique<QPrinter>(QPrinter::HighResolution);
            FDevice->setOutputFormat(QPrinter::PdfFormat);
            FDevice->setResolution(PdfPixelsPerInch);
        } else {
            FDevice = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        }
        FDevice->setPageSize(PaperSize());
        FDevice->setPageOrientation(Orientation() == TPrinterOrientation::poLandscape
                                        ? QPageLayout::Landscape
                                        : QPageLayout::Portrait);
        if (ToPdf() || FOnPaper) FDevice->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        FCanvas.SetPixelsPerInch(FDevice->resolution());
        FPdfCanvas.SetPixelsPerInch(FDevice->resolution());
        return *FDevice;
    }

    std::unique_ptr<QPrinter> FDevice;
    // The printer the device was made for; empty for a PDF file.
    AnsiString FDeviceFor;
    // No printer is there: the device measures as a PDF file and prints
    // nowhere.
    bool FOnPaper = false;
    std::unique_ptr<QPainter> FPainter;
    TQtCanvas FCanvas;
    // A PDF file's document, open while one is printed into it, and the
    // part file it goes into (the system's name).
    std::unique_ptr<TPdfDocument> FPdf;
    std::string FPartFile;
    bool FReplacing = false; // the print goes over a file that was there
    TPdfCanvas FPdfCanvas;
};

std::unique_ptr<TPrinter> gSystemPrinter;
TPrinter* gInstalled = nullptr;
} // namespace

void SetDeviceSidesAndColour(QPrinter& Device, TPrinterDuplex Duplex, TPrinterColorMode Colour) {
    switch (Duplex) {
    case TPrinterDuplex::pdDevice:
        break;
    case TPrinterDuplex::pdNone:
        Device.setDuplex(QPrinter::DuplexNone);
        break;
    case TPrinterDuplex::pdLongSide:
        Device.setDuplex(QPrinter::DuplexLongSide);
        break;
    case TPrinterDuplex::pdShortSide:
        Device.setDuplex(QPrinter::DuplexShortSide);
        break;
    }
    if (Colour != TPrinterColorMode::cmDevice)
        Device.setColorMode(Colour == TPrinterColorMode::cmGrayscale ? QPrinter::GrayScale : QPrinter::Color);
}

TPrinter* Printer() {
    if (gInstalled) return gInstalled;
    if (!gSystemPrinter) gSystemPrinter = std::make_unique<TQtPrinter>();
    return gSystemPrinter.get();
}

TPrinter* SetPrinter(TPrinter* Value) {
    return std::exchange(gInstalled, Value);
}
