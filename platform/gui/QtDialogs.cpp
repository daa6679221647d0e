// The common dialogs on screen: Qt's file, colour, font, print and page
// set-up dialogs, filled from the dialog objects and read back into them.
#include <algorithm>
#include <utility>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeView>

#include "platform/gui/Dialogs.h"
#include "platform/gui/PrintersCups_p.h"
#include "platform/gui/QtSupport_p.h"
#include "platform/rtl/FileNames.h"
#include "platform/win/MessageBox.h"

namespace {
constexpr int HundredthsPerMm = 100;
// What the print dialog calls printing into a PDF file, and the title of
// the dialog that asks for the file: the words the program's boxes advise.
const char* const PdfFileEntry = "Печать в файл PDF";
constexpr double MmPerInch = 25.4;
constexpr int ThousandthsPerInch = 1000;
constexpr int CustomColorCount = 16;

QString Title(const AnsiString& Text) {
    return QtString(Text);
}

// "RTF files (*.rtf)" for Qt: the description, then its patterns in
// brackets, once.
QStringList NameFilters(const TOpenDialog& Dialog) {
    QStringList filters;
    std::vector<AnsiString> descriptions = Dialog.FilterDescriptions();
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        QStringList patterns;
        for (const AnsiString& p : Dialog.FilterPatterns(int(i) + 1))
            patterns << QtString(p);
        QString joined = patterns.join(' ');
        QString text = QtString(descriptions[i]).trimmed();
        if (!text.endsWith('(' + joined + ')') && !text.endsWith('(' + patterns.join(';') + ')'))
            text += " (" + joined + ')';
        else
            text = text.left(text.lastIndexOf('(')).trimmed() + " (" + joined + ')';
        filters << text;
    }
    return filters;
}

// Sizes and types in Russian whatever the locale, and dates as the program
// writes them: Qt writes them in the system locale's language, English
// under C.UTF-8, and names a file's type from a catalogue of the same
// language.
class TRussianColumns : public QIdentityProxyModel {
public:
    QVariant data(const QModelIndex& Index, int Role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        const int column = Index.column();
        if (Role != Qt::DisplayRole || !files || column < SizeColumn || column > DateColumn)
            return QIdentityProxyModel::data(Index, Role);
        const QFileInfo info = files->fileInfo(mapToSource(Index));
        // A folder's type is Qt's own word, which the translators give.
        if (info.isDir() && column != DateColumn)
            return column == SizeColumn ? QVariant(QString()) : QIdentityProxyModel::data(Index, Role);
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        if (column == SizeColumn)
            return info.size() < 1024
                       ? QString::number(info.size()) + QStringLiteral(" байт")
                       : russian.formattedDataSize(info.size(), 1, QLocale::DataSizeTraditionalFormat);
        if (column == DateColumn) {
            // In the program's own date and time format, as its windows
            // beside the dialog write them.
            const QDateTime m = info.lastModified();
            const TDateTime when = EncodeDate(m.date().year(), m.date().month(), m.date().day()) +
                                   EncodeTime(m.time().hour(), m.time().minute(), 0, 0);
            return QtString(DateToStr(when) + " " + FormatDateTime(FormatSettings.ShortTimeFormat, when));
        }
        const QString suffix = info.suffix().toUpper();
        return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix;
    }

private:
    static constexpr int SizeColumn = 1;
    static constexpr int DateColumn = 3;
};

// Says that Name (Qt's) cannot be a file name of the program, when it
// holds a character CP1251 lacks; false then.
bool NamableOrSaid(const QString& Name, const AnsiString& Caption) {
    AnsiString name;
    if (FromQtFileName(Name, name)) return true;
    MessageBox(UnnamableFileText(FromQtString(Name)), Caption, MB_OK | MB_ICONWARNING);
    return false;
}

// Qt's file dialog that keeps itself open over a name the program could not
// write or read under, rather than hand over another name, and empties its
// name field when a folder typed there is entered.
class TFileDialog : public QFileDialog {
public:
    explicit TFileDialog(const AnsiString& Caption) : FCaption(Caption) {}

    // Qt enters a folder typed as the name but leaves its name in the
    // field, where the file's name would be typed after it. The list of
    // names shown while the folder was typed would stay open over the
    // dialog, listing the new folder, and take the next Escape for itself.
    void accept() override {
        const QString before = directory().absolutePath();
        QFileDialog::accept();
        if (!isVisible() || directory().absolutePath() == before) return;
        auto* name = findChild<QLineEdit*>("fileNameEdit");
        if (!name) return;
        name->clear();
        if (QCompleter* names = name->completer(); names && names->popup()) names->popup()->hide();
    }

protected:
    void done(int Result) override {
        if (Result == QDialog::Accepted)
            for (const QString& file : selectedFiles())
                if (!NamableOrSaid(file, FCaption)) return;
        QFileDialog::done(Result);
    }

private:
    AnsiString FCaption;
};

// The user's documents folder, else the home folder.
QString DocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

// The list of files shows its size, type and date whole ("13.12.2026
// 11:34", not "13.12.2…6"): those columns take what their texts need, the
// name the rest of a dialog wide enough for them.
void ShowWholeColumns(QFileDialog& Dialog) {
    constexpr int kWidth = 820, kHeight = 480;
    Dialog.resize(std::max(Dialog.width(), kWidth), std::max(Dialog.height(), kHeight));
    auto* details = Dialog.findChild<QTreeView*>("treeView");
    if (!details) return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

bool RunFileDialog(TOpenDialog& Dialog, bool Save) {
    EnsureQtApplication();
    TFileDialog dialog(Dialog.ShownTitle());
    // The dialog takes it as its child.
    dialog.setProxyModel(new TRussianColumns);
    dialog.setWindowTitle(Title(Dialog.ShownTitle()));
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (Save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (Dialog.Options & ofAllowMultiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode((Dialog.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                              : QFileDialog::AnyFile);
    // The layer asks before replacing a file, once, through the message
    // boxes.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Never the program's own folder, where Qt would start.
    AnsiString folder = Dialog.StartFolder();
    dialog.setDirectory(folder.empty() ? DocumentsFolder() : QtFileName(folder));
    if (AnsiString name = Dialog.StartName(); !name.empty()) dialog.selectFile(QtFileName(name));
    QStringList filters = NameFilters(Dialog);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (Dialog.FilterIndex >= 1 && Dialog.FilterIndex <= filters.size())
            dialog.selectNameFilter(filters[Dialog.FilterIndex - 1]);
    }
    ShowWholeColumns(dialog);
    // Told to end while the dialog was being made: it is not shown.
    if (Application->Ending()) return false;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    QStringList chosen = dialog.selectedFiles();
    std::vector<AnsiString> names;
    for (const QString& f : chosen) {
        AnsiString name;
        // The dialog stayed open over any other name.
        if (!FromQtFileName(f, name)) return false;
        names.push_back(name);
    }
    Dialog.FileName = names.front();
    // Where the user was and what they typed, for the dialog to come back to
    // when the choice is refused ("Нет такой/Файл" keeps its folder part).
    QString shown = dialog.directory().absolutePath();
    QString typed = chosen.front();
    if (const QString prefix = shown.endsWith('/') ? shown : shown + '/'; typed.startsWith(prefix))
        typed = typed.mid(prefix.size());
    AnsiString shownFolder, typedName;
    if (FromQtFileName(shown, shownFolder) && FromQtFileName(typed, typedName))
        Dialog.SetShownPlace(IncludeTrailingPathDelimiter(shownFolder), typedName);
    Dialog.Files()->Clear();
    for (const AnsiString& name : names)
        Dialog.Files()->Add(name);
    if (int index = int(filters.indexOf(dialog.selectedNameFilter())); index >= 0)
        Dialog.FilterIndex = index + 1;
    return true;
}

QPageLayout::Orientation QtOrientation(TPrinterOrientation Orientation) {
    return Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Both sides and colour as chosen; a choice left to the device changes
// nothing.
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

// The print system's options of a job, which Qt's dialogs put on their
// printer's engine under this key of its own.
constexpr auto PrintSystemOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// A Qt printer set up as the dialog's settings say. The print system's
// options are not: the dialog shows its own defaults for them, and gives
// back all it shows.
void SetUp(QPrinter& Printer, const TPrintSettings& Settings) {
    if (!Settings.PrinterName.empty()) Printer.setPrinterName(QtString(Settings.PrinterName));
    if (!Settings.FileName.empty()) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(QtFileName(Settings.FileName));
    }
    Printer.setCopyCount(Settings.Copies);
    Printer.setCollateCopies(Settings.Collate);
    Printer.setPageOrientation(QtOrientation(Settings.Orientation));
    QSizeF paper(double(Settings.PaperWidth) / HundredthsPerMm,
                 double(Settings.PaperHeight) / HundredthsPerMm);
    Printer.setPageSize(QPageSize(paper, QPageSize::Millimeter));
    SetDeviceSidesAndColour(Printer, Settings.Duplex, Settings.ColorMode);
    Printer.setPageOrder(Settings.Reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
}

void ReadBack(QPrinter& Printer, TPrintSettings& Settings) {
    Settings.PrinterName = FromQtString(Printer.printerName());
    if (!FromQtFileName(Printer.outputFileName(), Settings.FileName)) Settings.FileName.clear();
    Settings.Copies = Printer.copyCount();
    Settings.Collate = Printer.collateCopies();
    QPageLayout layout = Printer.pageLayout();
    Settings.Orientation = layout.orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                          : TPrinterOrientation::poPortrait;
    QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    Settings.PaperWidth = int(paper.width() * HundredthsPerMm + 0.5);
    Settings.PaperHeight = int(paper.height() * HundredthsPerMm + 0.5);
    switch (Printer.duplex()) {
    case QPrinter::DuplexNone:
        Settings.Duplex = TPrinterDuplex::pdNone;
        break;
    case QPrinter::DuplexLongSide:
        Settings.Duplex = TPrinterDuplex::pdLongSide;
        break;
    case QPrinter::DuplexShortSide:
        Settings.Duplex = TPrinterDuplex::pdShortSide;
        break;
    default:
        Settings.Duplex = TPrinterDuplex::pdDevice;
        break;
    }
    Settings.ColorMode = Printer.colorMode() == QPrinter::GrayScale ? TPrinterColorMode::cmGrayscale
                                                                    : TPrinterColorMode::cmColor;
    Settings.Reverse = Printer.pageOrder() == QPrinter::LastPageFirst;
    Settings.PrintSystemOptions.clear();
    const QStringList options = Printer.printEngine()->property(PrintSystemOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        Settings.PrintSystemOptions.push_back({options[i].toStdString(), options[i + 1].toStdString()});
}

// Margins in the page set-up dialog's units and millimetres.
double ToMm(int Value, TPageMeasureUnits Units) {
    return Units == TPageMeasureUnits::pmMillimeters ? double(Value) / HundredthsPerMm
                                                     : double(Value) * MmPerInch / ThousandthsPerInch;
}

int FromMm(double Mm, TPageMeasureUnits Units) {
    double value = Units == TPageMeasureUnits::pmMillimeters ? Mm * HundredthsPerMm
                                                             : Mm * ThousandthsPerInch / MmPerInch;
    return int(value + 0.5);
}
} // namespace

bool TOpenDialog::ShowOnScreen() {
    return RunFileDialog(*this, false);
}

bool TSaveDialog::ShowOnScreen() {
    return RunFileDialog(*this, true);
}

bool TColorDialog::ShowOnScreen() {
    EnsureQtApplication();
    // "ColorA=BBGGRR" (hexadecimal, the platform's colour layout).
    for (int i = 0; i < FCustomColors.Count(); ++i) {
        AnsiString name = FCustomColors.Names(i);
        bool ok = false;
        uint value = QtString(FCustomColors.ValueFromIndex(i)).toUInt(&ok, 16);
        if (ok && name.size() == 6 && SameText(name.substr(0, 5), "Color")) {
            int index = AnsiUpperChar(name[5]) - 'A';
            if (index >= 0 && index < CustomColorCount)
                QColorDialog::setCustomColor(index, QtColor(TColor(value)));
        }
    }
    QColorDialog dialog(QtColor(Color));
    if (dialog.exec() != QDialog::Accepted) return false;
    Color = FromQtColor(dialog.selectedColor());
    return true;
}

bool TFontDialog::ShowOnScreen() {
    EnsureQtApplication();
    QFontDialog dialog(QtFont(FFont.get()));
    if (Options & fdFixedPitchOnly) dialog.setOption(QFontDialog::MonospacedFonts);
    if (dialog.exec() != QDialog::Accepted) return false;
    QFont chosen = dialog.selectedFont();
    FFont->SetName(FromQtString(chosen.family()));
    if (chosen.pointSize() > 0) FFont->SetSize(chosen.pointSize());
    TFontStyles style = 0;
    if (chosen.bold()) style |= fsBold;
    if (chosen.italic()) style |= fsItalic;
    if (chosen.underline()) style |= fsUnderline;
    if (chosen.strikeOut()) style |= fsStrikeOut;
    FFont->SetStyle(style);
    return true;
}

namespace {
// The print system's queues, asked on its own thread before Qt's printer
// and dialogs ask it here; one that does not answer is told instead.
std::vector<AnsiString> PrintSystemQueues() {
    TCupsQueues queues = CupsQueues();
    if (!queues.Answered) throw EPrinter(PrintSystemNoAnswerText(""));
    return queues.Names;
}

// Once the print system was given up, Qt's print or page set-up dialog and
// the windows it opens over itself close as soon as the event loop runs
// again (a question given up is still being asked then): those shown, and
// those Qt goes on to show.
class TClosedWhenGivenUp : public QObject {
public:
    TClosedWhenGivenUp(QDialog& Dialog, TToolkitQuestionsBound& Bound) : FDialog(Dialog), FBound(Bound) {
        FBound.OnGiveUp([this] {
            for (QWidget* w = QApplication::activeModalWidget(); w && Within(w); w = w->parentWidget())
                if (auto* window = qobject_cast<QDialog*>(w)) CloseSoon(*window);
        });
        qApp->installEventFilter(this);
    }
    ~TClosedWhenGivenUp() override {
        qApp->removeEventFilter(this);
        FBound.OnGiveUp(nullptr);
    }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override {
        if (Event->type() == QEvent::Show && FBound.GaveUp())
            if (auto* window = qobject_cast<QDialog*>(Object); window && Within(window)) CloseSoon(*window);
        return false;
    }

private:
    static void CloseSoon(QDialog& Window) {
        QMetaObject::invokeMethod(&Window, &QDialog::reject, Qt::QueuedConnection);
    }
    // The dialog, or a window it opened over itself.
    bool Within(const QWidget* Window) const {
        for (const QWidget* w = Window; w; w = w->parentWidget())
            if (w == &FDialog) return true;
        return false;
    }
    QDialog& FDialog;
    TToolkitQuestionsBound& FBound;
};

// Runs Qt's print or page set-up dialog, whose questions Bound bounds: a
// dialog made of questions left without an answer is not shown, and one
// shown closes as soon as a question is given up; the user is then told
// that the print system does not answer. Whether the user took the dialog.
bool RunPrintSystemDialog(QDialog& Dialog, TToolkitQuestionsBound& Bound) {
    auto told = [&Bound] {
        if (Bound.GaveUp()) throw EPrinter(PrintSystemNoAnswerText(""));
    };
    told();
    // Making the dialog asks the print system, which may take seconds; a
    // request to end that came meanwhile shows nothing more.
    if (Application->Ending()) return false;
    int taken = QDialog::Rejected;
    {
        TClosedWhenGivenUp closed(Dialog, Bound);
        taken = Dialog.exec();
    }
    told();
    return taken == QDialog::Accepted;
}

// Qt's print dialog offers controls whose choice would not reach the job as
// chosen: they are left out whenever a window of the dialog shows.
// - The margins and the paper source of the printer's properties: the page
//   set-up holds the program's margins and source, and the dialog would
//   show the driver's own.
// - The list of pages ("1,3-5"): the program prints the range between two
//   pages itself, and a list would print every page between its ends.
// - The order of the pages on a sheet: Qt sends two of its orders as each
//   other, and only its own list would tell which was chosen; the queue's
//   order stands.
// - The tab of the driver's settings when nothing is left on it, as for a
//   queue without a driver description.
// - Banner pages on a queue that lacks one of those the dialog names: the
//   print system refuses such a job, and Qt's printer drops the refusal.
// - Qt's own field for a PDF file's name, whose checks and words are not
//   the program's: the entry of a PDF file, named as the program's boxes
//   name it, asks for the file in the program's own dialog once "Печать"
//   is pressed, as on a machine without printers.
// A window shown after the print system was given up is about to close:
// nothing more is asked for it.
class TPrintDialogTrim : public QObject {
public:
    // With PdfOffered the dialog offers a PDF file, chosen with PdfChosen.
    TPrintDialogTrim(QWidget& Dialog, const TToolkitQuestionsBound& Bound, bool PdfOffered, bool PdfChosen)
        : FDialog(Dialog), FBound(Bound), FPdfOffered(PdfOffered), FPdfChosen(PdfChosen) {
        qApp->installEventFilter(this);
    }
    ~TPrintDialogTrim() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override {
        if (Event->type() != QEvent::Show || !Object->isWidgetType() || FBound.GaveUp()) return false;
        auto* window = static_cast<QWidget*>(Object);
        if (window == &FDialog) {
            Hide(window->findChild<QAbstractButton*>("pagesRadioButton"));
            Hide(window->findChild<QLineEdit*>("pagesLineEdit"));
            if (FPdfOffered) NamePdfEntry();
        } else if (window->isWindow() && Within(window)) {
            TrimProperties(*window);
        }
        return false;
    }

private:
    static void Hide(QWidget* Widget) {
        if (Widget) Widget->hide();
    }
    // Field and its label, which stands in its row.
    static void HideRow(QWidget* Field) {
        if (!Field) return;
        Field->hide();
        QLayout* layout = Field->parentWidget()->layout();
        if (auto* form = qobject_cast<QFormLayout*>(layout)) return Hide(form->labelForField(Field));
        auto* grid = qobject_cast<QGridLayout*>(layout);
        const int index = grid ? grid->indexOf(Field) : -1;
        if (index < 0) return;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        for (int c = 0; c < grid->columnCount(); ++c)
            if (QLayoutItem* item = grid->itemAtPosition(row, c)) Hide(item->widget());
    }
    void TrimProperties(QWidget& Properties) const {
        if (auto* left = Properties.findChild<QDoubleSpinBox*>("leftMargin"))
            Hide(qobject_cast<QGroupBox*>(left->parentWidget()));
        HideRow(Properties.findChild<QComboBox*>("pagesPerSheetLayoutCombo"));
        if (QWidget* driver = Properties.findChild<QWidget*>("cupsPropertiesPage"))
            TrimDriverSettings(*driver);
        if (auto* banners = Properties.findChild<QGroupBox*>("bannerPagesGroupBox"))
            if (!TakesEveryBanner()) banners->hide();
    }
    // The driver's settings without its paper sources (the list that names
    // the queue's sources), and without the groups and the tab left empty.
    void TrimDriverSettings(QWidget& Page) const {
        const std::vector<TCupsInputSlot> sources = CupsInputSlots(PrinterShown());
        for (QComboBox* list : Page.findChildren<QComboBox*>()) {
            bool named = !sources.empty() && std::size_t(list->count()) == sources.size();
            for (int i = 0; named && i < list->count(); ++i)
                named = list->itemText(i) == QtString(sources[std::size_t(i)].Text);
            if (named) HideRow(list->parentWidget());
        }
        auto left = [&Page](QWidget& Within) {
            const QList<QComboBox*> lists = Within.findChildren<QComboBox*>();
            return std::any_of(lists.begin(), lists.end(),
                               [&](QComboBox* l) { return l->isVisibleTo(&Page); });
        };
        for (QGroupBox* group : Page.findChildren<QGroupBox*>())
            if (!left(*group)) group->hide();
        auto* tabs =
            qobject_cast<QTabWidget*>(Page.parentWidget() ? Page.parentWidget()->parentWidget() : nullptr);
        if (tabs && !left(Page)) tabs->setTabVisible(tabs->indexOf(&Page), false);
    }
    // The printer chosen in the dialog.
    AnsiString PrinterShown() const {
        auto* printers = FDialog.findChild<QComboBox*>("printers");
        return printers ? FromQtString(printers->currentText()) : AnsiString();
    }
    // The banners the dialog names are the print system's own six.
    bool TakesEveryBanner() const {
        const std::vector<std::string> taken = CupsSupportedValues(PrinterShown(), "job-sheets");
        for (const char* banner :
             {"standard", "unclassified", "confidential", "classified", "secret", "topsecret"})
            if (std::find(taken.begin(), taken.end(), banner) == taken.end()) return false;
        return true;
    }
    // A window the print dialog opened over itself.
    bool Within(const QWidget* Window) const {
        for (const QWidget* w = Window->parentWidget(); w; w = w->parentWidget())
            if (w == &FDialog) return true;
        return false;
    }
    // Qt puts its PDF file last among the printers, after a line, and
    // chooses a printer whatever its printer was set to. The file's field
    // for its name goes, and stays disabled, as Qt leaves a field it does
    // not check, whatever entry is chosen.
    void NamePdfEntry() {
        auto* printers = FDialog.findChild<QComboBox*>("printers");
        if (!printers || printers->count() < 2) return;
        const int pdf = printers->count() - 1;
        printers->setItemText(pdf, QString::fromUtf8(PdfFileEntry));
        for (const char* name : {"lOutput", "filename", "fileBrowser"})
            Hide(FDialog.findChild<QWidget*>(name));
        auto* field = FDialog.findChild<QLineEdit*>("filename");
        if (!field) return;
        field->setEnabled(false);
        if (FNaming) return;
        FNaming = QObject::connect(printers, &QComboBox::currentIndexChanged, field,
                                   [field] { field->setEnabled(false); });
        if (FPdfChosen) printers->setCurrentIndex(pdf);
    }
    QWidget& FDialog;
    const TToolkitQuestionsBound& FBound;
    bool FPdfOffered, FPdfChosen;
    QMetaObject::Connection FNaming;
};
} // namespace

bool TPrintDialog::ShowOnScreen() {
    EnsureQtApplication();
    TPrintSystemAct act(TPrintAct::paPrint);
    const bool pdfOffered = (Options & poPrintToFile) && !(Options & poDisablePrintToFile);
    // A print system that cannot be asked (silent, unreachable, refusing)
    // leaves no printer to choose, and Qt's dialog would not show: where a
    // PDF file is offered the document goes into one, as on a machine
    // without printers, once the user knows why.
    const TCupsQueues queues = CupsQueues();
    if (!queues.Answered) {
        if (!pdfOffered) throw EPrinter(PrintSystemNoAnswerText(""));
        if (!std::exchange(FToPdfTold, true))
            MessageBox(PrintSystemNoAnswerText("", true), "Информация"_cp, MB_OK | MB_ICONWARNING);
        return ChoosePdfFile();
    }
    // Without a printer the system's dialog offers none to choose, and
    // accepting it would print nowhere: the document goes into a PDF file.
    if (queues.Names.empty()) return ChoosePdfFile();
    // The PDF file printed into last, which the file's dialog offers again.
    const AnsiString lastPdf = Settings.FileName;
    // Qt's printer and dialog ask the print system on this thread, from
    // their constructors and while the dialog runs.
    TToolkitQuestionsBound bound;
    QPrinter printer;
    SetUp(printer, Settings);
    // The PDF file is chosen again where the document went into one last,
    // and the print dialog comes back with it chosen when the file's name
    // is not given.
    bool pdfChosen = !lastPdf.empty();
    for (;;) {
        // The print dialog comes back after a file dialog given up; not
        // when the program was told to end under it or its questions.
        if (Application->Ending()) return false;
        QPrintDialog dialog(&printer);
        QAbstractPrintDialog::PrintDialogOptions options =
            QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;
        if (Options & poPageNums) options |= QAbstractPrintDialog::PrintPageRange;
        if (Options & poSelection) options |= QAbstractPrintDialog::PrintSelection;
        if (pdfOffered) options |= QAbstractPrintDialog::PrintToFile;
        dialog.setOptions(options);
        if (MaxPage > 0) dialog.setMinMax(MinPage, MaxPage);
        if (FromPage > 0 && ToPage >= FromPage) dialog.setFromTo(FromPage, ToPage);
        switch (PrintRange) {
        case TPrintRange::prSelection:
            dialog.setPrintRange(QAbstractPrintDialog::Selection);
            break;
        case TPrintRange::prPageNums:
            dialog.setPrintRange(QAbstractPrintDialog::PageRange);
            break;
        default:
            dialog.setPrintRange(QAbstractPrintDialog::AllPages);
            break;
        }
        {
            TPrintDialogTrim trim(dialog, bound, pdfOffered, pdfChosen);
            if (!RunPrintSystemDialog(dialog, bound)) return false;
        }
        // Qt's printer falls back on a PDF file where no printer was chosen:
        // that is no place to print.
        const bool toPdf = printer.outputFormat() == QPrinter::PdfFormat;
        if (toPdf && !pdfOffered) return false;
        ReadBack(printer, Settings);
        // The program prints the range itself: the print system must not
        // take pages out of it again. The order of pages on a sheet is not
        // offered.
        std::erase_if(Settings.PrintSystemOptions, [&](const TPrintSystemOption& o) {
            return o.Name == "number-up-layout" ||
                   (o.Name == "page-ranges" && dialog.printRange() == QAbstractPrintDialog::PageRange);
        });
        switch (dialog.printRange()) {
        case QAbstractPrintDialog::Selection:
            PrintRange = TPrintRange::prSelection;
            break;
        case QAbstractPrintDialog::PageRange:
            PrintRange = TPrintRange::prPageNums;
            FromPage = printer.fromPage();
            ToPage = printer.toPage();
            break;
        default:
            PrintRange = TPrintRange::prAllPages;
            break;
        }
        PrintToFile = toPdf;
        if (!toPdf) {
            Settings.FileName.clear();
            return true;
        }
        Settings.FileName = lastPdf;
        if (AskPdfFileName()) return true;
        pdfChosen = true;
    }
}

bool TPrintDialog::ChoosePdfFile() {
    if (!AskPdfFileName()) return false;
    PrintRange = TPrintRange::prAllPages;
    return true;
}

bool TPrintDialog::AskPdfFileName() {
    TSaveDialog file(nullptr);
    file.Title = Utf8ToAnsi(PdfFileEntry);
    file.Filter = "Файлы PDF (*.pdf)|*.pdf"_cp;
    file.DefaultExt = "pdf";
    file.FileName = Settings.FileName;
    file.Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;
    if (!file.Execute()) return false;
    Settings.FileName = file.FileName;
    PrintToFile = true;
    return true;
}

bool TPageSetupDialog::ShowOnScreen() {
    EnsureQtApplication();
    TPrintSystemAct act(TPrintAct::paPageSetup);
    PrintSystemQueues();
    TToolkitQuestionsBound bound;
    QPrinter printer;
    SetUp(printer, Settings);
    printer.setPageMargins(QMarginsF(ToMm(MarginLeft, Units), ToMm(MarginTop, Units),
                                     ToMm(MarginRight, Units), ToMm(MarginBottom, Units)),
                           QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer);
    if (!RunPrintSystemDialog(dialog, bound)) return false;
    ReadBack(printer, Settings);
    QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    MarginLeft = FromMm(margins.left(), Units);
    MarginTop = FromMm(margins.top(), Units);
    MarginRight = FromMm(margins.right(), Units);
    MarginBottom = FromMm(margins.bottom(), Units);
    return true;
}
