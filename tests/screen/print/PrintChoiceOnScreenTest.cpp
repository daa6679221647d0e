// The print dialog over the results on a real X server, with a print
// queue on the desktop: a print server that resets every connection as it
// takes it, from the moment the dialog's window appears, is told so print
// after print, never as a printer gone from the system or none at all; and
// "Печать в файл PDF" beside the queue writes the report into the file the
// user names, read back with poppler's tools, where the box about a queue
// gone sends the user too; and before a print server that cannot be asked
// at all, the print and the preview's print tell why and ask for the PDF
// file, into which the report goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPoint>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ResultsOnScreen.h"
#include "ScreenDriver.h"
#include "app/results/Result_Frm.h"
#include "platform/gui/Printers.h"
#include "richtext/print/control/PreviewRVFrm.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

// Makes the print server begin to stall as the print dialog's window
// appears, after a number of connections it still answers, so that the
// stall meets the dialog's questions and those of the print at each turn.
class TStallAsTheDialogAppears : public QObject {
public:
    explicit TStallAsTheDialogAppears(std::optional<TStallingPrintServer>& Server) : FServer(Server) {}
    // On the GUI thread: the next print dialog that shows.
    void Arm(int Answered) {
        FAnswered = Answered;
        FArmed = true;
    }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override {
        if (FArmed && Event->type() == QEvent::Show && Object->inherits("QPrintDialog")) {
            FArmed = false;
            FServer->StallNow(FAnswered);
        }
        return false;
    }

private:
    std::optional<TStallingPrintServer>& FServer;
    int FAnswered = 0;
    bool FArmed = false;
};

} // namespace

// Ctrl+P in the results and "Печать" while the print server resets every
// connection as it takes it (racing the program's connect, so that a
// connect may fail although the server is there), from the moment the
// print dialog's window appears, after each number of connections it still
// answers, over and over: each print either comes out, where the resets
// came too late for it, or is told under "Ошибка" as a server that breaks
// the connection off, with the printer chosen; none says the printer is
// gone from the system, nor that there is no printer at all.
TEST(PrintChoiceOnScreen, TheResultsPrintBeforeAServerResettingFromTheDialogsWindowOnNamesTheServer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    std::optional<TStallingPrintServer> server;
    TStallAsTheDialogAppears stall(server);
    struct TRun {
        int Answered = 0;
        std::string Server, Told;
        bool Printed = false;
    };
    std::vector<TRun> runs;
    TScreenDriver driver;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        D.WaitForWindow<TResult_Form>("the results");
        D.OnGui([&] { qApp->installEventFilter(&stall); });
        // Twice round: the race is met by chance.
        for (int i = 0; i < 16; ++i) {
            const int answered = i % 8;
            TRun run;
            run.Answered = answered;
            std::filesystem::remove(queue.JobFile());
            D.OnGui([&] {
                server.emplace(queue, std::numeric_limits<int>::max(), std::chrono::seconds(90),
                               TStall::ResetsAsTaken);
                run.Server = std::getenv("CUPS_SERVER");
                stall.Arm(answered);
            });
            ShowPrintDialog(D);
            // The pointer is where the last run's click left it.
            D.MouseTo(QPoint(1, 1));
            D.ClickButton(QString::fromUtf8("Печать"));
            D.WaitFor("a box, or the report printed", [&] {
                return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr ||
                       std::filesystem::exists(queue.JobFile());
            });
            run.Printed = D.OnGui<bool>([] { return !QApplication::activeModalWidget(); });
            if (!run.Printed) {
                run.Told = D.WaitForMessageBox("the resets told").Text.toStdString();
                if (runs.empty() || runs.back().Printed) D.Picture("resets-from-the-dialogs-window");
                D.Key("Return");
                D.WaitForNoMessageBox("the box to close");
            }
            D.WaitForWindow<TResult_Form>("the results again");
            D.OnGui([&] { server.reset(); });
            runs.push_back(run);
        }
        D.OnGui([&] { qApp->removeEventFilter(&stall); });
        D.CloseWindow("the results");
    });
    server.reset();
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    int told = 0;
    for (const TRun& run : runs) {
        SCOPED_TRACE("resets after " + std::to_string(run.Answered) + " connections");
        if (run.Printed) continue;
        ++told;
        EXPECT_EQ(run.Told,
                  "Сервер печати «" + run.Server +
                      "» не отвечает (принтер «LuvoraPdf»): соединение с ним обрывается. Документ не "
                      "напечатан. Проверьте, что служба печати работает, а сервер печати доступен, и "
                      "напечатайте документ ещё раз.");
    }
    EXPECT_GE(told, 8) << "the resets met too few prints";
}

namespace {
// The list of printers of the print dialog shown.
QComboBox* ShownPrinters() {
    QWidget* dialog = QApplication::activeModalWidget();
    return dialog && dialog->inherits("QPrintDialog") ? dialog->findChild<QComboBox*>("printers") : nullptr;
}

// The print dialog's list and whether it shows a field for a file's name
// of its own.
struct TPrintersShown {
    std::vector<std::string> Items;
    std::string Chosen;
    bool NameField = true;
};
TPrintersShown PrintersShown() {
    TPrintersShown shown;
    QComboBox* printers = ShownPrinters();
    if (!printers) return shown;
    for (int i = 0; i < printers->count(); ++i)
        if (!printers->itemText(i).isEmpty()) shown.Items.push_back(printers->itemText(i).toStdString());
    shown.Chosen = printers->currentText().toStdString();
    auto* field = QApplication::activeModalWidget()->findChild<QLineEdit*>("filename");
    shown.NameField = field && field->isVisible();
    return shown;
}

// The text of a PDF file, read back with poppler's tools; empty when there
// is no whole file.
std::string PdfText(const std::string& File) {
    if (!std::filesystem::exists(File)) return {};
    return ShellOutput("pdftotext '" + File + "' -");
}
} // namespace

// Ctrl+P in the results with a print queue on the desktop: the print
// dialog offers "Печать в файл PDF" beside the queue, without a field of
// its own for the file's name. Chosen, "Печать" asks for the file in the
// program's PDF dialog; cancelled, the print dialog comes back with the
// PDF file chosen, and named, the report is written into the file, whole,
// and nothing reaches the queue. The next Ctrl+P offers the file again,
// and the queue chosen there prints on it. A queue gone while the dialog
// is open is told so, with the advice of a PDF file, and that advice is a
// road that is there: Ctrl+P then asks for the PDF file.
TEST(PrintChoiceOnScreen, TheResultsPrintIntoAPdfFileChosenBesideTheQueue) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (ShellOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    const std::string pdf = folder.Path() + "Отчёт Иванова.pdf", advised = folder.Path() + "По совету.pdf";
    const QString entry = QString::fromUtf8("Печать в файл PDF");
    TPrintersShown offered, back, again;
    std::string fileDialog, fileDialogAgain, printedText, advisedText, jobBefore;
    int jobsAfterPdf = -1;
    TScreenDriver::TBox gone;
    TScreenDriver driver;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        D.WaitForWindow<TResult_Form>("the results");
        ShowPrintDialog(D);
        D.Picture("print-dialog-queue");
        D.ChooseListItem("the printers", ShownPrinters, entry);
        offered = D.OnGui<TPrintersShown>(PrintersShown);
        D.Picture("print-dialog-pdf-file");
        D.ClickButton(QString::fromUtf8("Печать"));
        D.WaitForFileDialog("the PDF file's dialog");
        fileDialog = D.OnGui<std::string>(
            [] { return QApplication::activeModalWidget()->windowTitle().toStdString(); });
        D.Key("Escape");
        D.WaitForFocus("the print dialog again", [] {
            QComboBox* printers = ShownPrinters();
            return printers ? (unsigned long)printers->window()->winId() : 0ul;
        });
        back = D.OnGui<TPrintersShown>(PrintersShown);
        D.MouseTo(QPoint(1, 1));
        D.ClickButton(QString::fromUtf8("Печать"));
        D.ConfirmFileName(QString::fromStdString(pdf));
        D.WaitFor("the PDF file", [&] { return std::filesystem::exists(pdf); });
        D.WaitForWindow<TResult_Form>("the results after the PDF file");
        printedText = PdfText(pdf);
        jobsAfterPdf = queue.JobCount();
        // The file offered again; the queue chosen instead prints on it.
        ShowPrintDialog(D);
        again = D.OnGui<TPrintersShown>(PrintersShown);
        D.ChooseListItem("the printers", ShownPrinters, QString::fromUtf8(TPrintQueue::Name));
        D.MouseTo(QPoint(1, 1));
        D.ClickButton(QString::fromUtf8("Печать"));
        jobBefore = queue.WaitForJob();
        D.WaitForWindow<TResult_Form>("the results after the print on the queue");
        // The queue goes while the dialog is open.
        ShowPrintDialog(D);
        queue.Administer("lpadmin -x");
        D.MouseTo(QPoint(1, 1));
        D.ClickButton(QString::fromUtf8("Печать"));
        gone = D.WaitForMessageBox("the queue gone");
        D.Key("Return");
        D.WaitForNoMessageBox("the box to close");
        D.WaitForWindow<TResult_Form>("the results after the box");
        D.Key("ctrl+p");
        D.WaitForFileDialog("the PDF file's dialog, as advised");
        fileDialogAgain = D.OnGui<std::string>(
            [] { return QApplication::activeModalWidget()->windowTitle().toStdString(); });
        D.ConfirmFileName(QString::fromStdString(advised));
        D.WaitFor("the advised PDF file", [&] { return std::filesystem::exists(advised); });
        D.WaitForWindow<TResult_Form>("the results after the advised PDF file");
        advisedText = PdfText(advised);
        D.CloseWindow("the results");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(offered.Items, (std::vector<std::string>{TPrintQueue::Name, "Печать в файл PDF"}));
    EXPECT_EQ(offered.Chosen, "Печать в файл PDF");
    EXPECT_FALSE(offered.NameField) << "a field for the file's name besides the program's dialog";
    EXPECT_EQ(fileDialog, "Печать в файл PDF");
    EXPECT_EQ(back.Chosen, "Печать в файл PDF") << "the print dialog came back otherwise";
    EXPECT_FALSE(back.NameField);
    for (const std::string& text : {printedText, advisedText}) {
        EXPECT_NE(text.find("Иванов Петр Сергеевич"), std::string::npos) << text;
        EXPECT_NE(text.find("ЗАКЛЮЧЕНИЕ"), std::string::npos) << text;
    }
    EXPECT_EQ(jobsAfterPdf, 0) << "the PDF file's print reached the queue";
    EXPECT_EQ(again.Chosen, "Печать в файл PDF") << "the file printed into last is not offered again";
    EXPECT_EQ(jobBefore.rfind("%PDF", 0), 0u) << "the queue chosen after the file printed nothing";
    EXPECT_EQ(gone.Title.toStdString(), "Ошибка");
    EXPECT_EQ(
        gone.Text.toStdString(),
        "Принтер «LuvoraPdf» больше не найден в системе: выберите другой принтер или печать в файл PDF.");
    EXPECT_EQ(fileDialogAgain, "Печать в файл PDF");
}

// Ctrl+P and the preview's print in the results before a print server that
// cannot be asked (it resets every connection, or refuses every request
// asking for a password): each says under "Информация" why the document
// can go into a PDF file only, and the program's PDF dialog then asks for
// the file; the report is written into the file the user names, whole,
// and nothing reaches the queue.
TEST(PrintChoiceOnScreen, TheResultsPrintBeforeAPrintServerThatCannotBeAskedGoesIntoAPdfFile) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (ShellOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    struct TCase {
        const char* Name;
        TStall Stall;
        int Status;
        // What the user is told of the server, and what to do before "и".
        std::string Heard, Advice;
    };
    const TCase cases[] = {
        {"resets", TStall::ResetsConnections, 0, "не отвечает: соединение с ним обрывается. ",
         "Проверьте, что служба печати работает, а сервер печати доступен, и "},
        {"refuses-401", TStall::Refuses, 401, "отвечает отказом: нужен вход по имени и паролю (HTTP 401). ",
         "Попросите администратора сервера печати разрешить печать с этого компьютера и "},
    };
    // What each road was told and the text of the file it wrote.
    struct TRoad {
        TScreenDriver::TBox Told;
        std::string File, Text;
    };
    struct TSeen {
        std::string Server;
        TRoad Print, PreviewPrint;
    };
    std::vector<TSeen> seen(std::size(cases));
    std::optional<TStallingPrintServer> server;
    TScreenDriver driver;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        TResult_Form* results = D.WaitForWindow<TResult_Form>("the results");
        // The box, the PDF file's dialog, the file named, and its text.
        auto intoPdf = [&](TRoad& Road, const std::string& Name, const std::string& Picture) {
            Road.Told = D.WaitForMessageBox("why a PDF file");
            D.Picture(Picture);
            D.Key("Return");
            D.WaitForFileDialog("the PDF file's dialog");
            Road.File = D.OnGui<std::string>(
                [] { return QApplication::activeModalWidget()->windowTitle().toStdString(); });
            const std::string pdf = folder.Path() + Name + ".pdf";
            D.ConfirmFileName(QString::fromStdString(pdf));
            D.WaitFor("the PDF file", [&] { return std::filesystem::exists(pdf); });
            D.WaitForWindow<TResult_Form>("the results after the PDF file");
            Road.Text = PdfText(pdf);
            // The next print would offer the file printed into, and the
            // preview would lay its pages out for it without asking the
            // print system: each road starts on the printer.
            D.OnGui([] { Printer()->SetFileName(""); });
        };
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const TCase& c = cases[i];
            TSeen& s = seen[i];
            // The print system's library keeps the server of each thread:
            // the GUI thread's is told of the new one.
            D.OnGui([&] {
                server.emplace(queue, 0, std::chrono::seconds(90), c.Stall, c.Status);
                s.Server = std::getenv("CUPS_SERVER");
            });
            D.Key("ctrl+p");
            intoPdf(s.Print, std::string("Печать ") + c.Name, std::string("print-to-pdf-server-") + c.Name);
            D.Click(results->SpeedButton2);
            D.WaitForMessageBox("the preview's box");
            D.Key("Return");
            TfrmRVPreview* preview = D.WaitForWindow<TfrmRVPreview>("the preview");
            D.Click(preview->SpeedButton5);
            intoPdf(s.PreviewPrint, std::string("Просмотр ") + c.Name,
                    std::string("preview-print-to-pdf-server-") + c.Name);
            D.OnGui([&] { server.reset(); });
        }
        D.CloseWindow("the results");
    });
    server.reset();
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        const TSeen& s = seen[i];
        SCOPED_TRACE(c.Name);
        for (const TRoad* road : {&s.Print, &s.PreviewPrint}) {
            SCOPED_TRACE(road == &s.Print ? "Ctrl+P" : "the preview's print");
            EXPECT_EQ(road->Told.Title.toStdString(), "Информация");
            EXPECT_EQ(road->Told.Text.toStdString(),
                      "Сервер печати «" + s.Server + "» " + c.Heard +
                          "Документ можно напечатать только в файл PDF: выберите его в следующем окне. " +
                          c.Advice + "напечатайте документ на принтере ещё раз.");
            EXPECT_EQ(road->Told.Buttons, std::vector<QString>{"OK"});
            EXPECT_EQ(road->File, "Печать в файл PDF");
            EXPECT_NE(road->Text.find("Иванов Петр Сергеевич"), std::string::npos) << road->Text;
            EXPECT_NE(road->Text.find("ЗАКЛЮЧЕНИЕ"), std::string::npos) << road->Text;
        }
    }
    EXPECT_EQ(queue.JobCount(), 0) << "a PDF file's print reached the queue";
}
