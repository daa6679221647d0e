// The print dialog on the system's printer before a print server that
// begins to break off every connection as the dialog's window appears, at
// each turn of the dialog's questions and the print's; and before one that
// cannot be asked at all, where the document goes into a PDF file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTimer>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Printers.h"
#include "platform/gui/PrintersCups_p.h"
#include "platform/gui/QtSupport_p.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedMessageBoxes.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

// Prints a page through the print dialog, within one act of the user's as
// the print action does, with Server beginning to stall as the dialog's
// window appears, after Answered more connections, and "Печать" pressed
// once the dialog shows; what the user is told, empty when the page went
// to the printer.
AnsiString PrintBeforeResetsFromTheDialogsWindow(TStallingPrintServer& Server, int Answered) {
    struct TWatch : QObject {
        TStallingPrintServer& Server;
        int Answered;
        bool Stalled = false;
        TWatch(TStallingPrintServer& AServer, int AAnswered) : Server(AServer), Answered(AAnswered) {}
        bool eventFilter(QObject* Object, QEvent* Event) override {
            auto* dialog = qobject_cast<QDialog*>(Object);
            if (Stalled || Event->type() != QEvent::Show || !dialog || !dialog->inherits("QPrintDialog"))
                return false;
            Stalled = true;
            Server.StallNow(Answered);
            QTimer::singleShot(0, dialog, [dialog] {
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                if (QAbstractButton* print = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr)
                    print->click();
                else
                    dialog->reject();
            });
            return false;
        }
    } watch(Server, Answered);
    qApp->installEventFilter(&watch);
    AnsiString told;
    TPrinter* p = Printer();
    try {
        TPrintSystemAct act(TPrintAct::paPrint);
        TPrintDialog dialog(nullptr);
        if (dialog.Execute()) {
            p->BeginDoc();
            p->Canvas()->TextOut(600, 600, "Motivation report");
            p->EndDoc();
        }
    } catch (const EPrinter& e) {
        if (p->Printing()) p->Abort();
        told = e.Message;
    }
    qApp->removeEventFilter(&watch);
    return told;
}

} // namespace

// A print server that resets every connection from the moment the print
// dialog's window appears, after each number of connections it still
// answers: as it takes each connection (racing the program's connect, which
// may then fail although the server is there) on the network and on a
// socket, and as each request comes. Each print either goes to the printer,
// where the resets came too late for it, or names the server, the printer
// chosen and the connection broken off; none says the printer is gone from
// the system, or that there is no printer at all, which the system's list
// never said. With the server gone the printer is the queue again.
TEST(PrintDialogQueueTest, AServerResettingFromTheDialogsWindowOnIsNeverAPrinterGone) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    EnsureQtApplication();
    TPrinter* p = Printer();
    p->SetPrinterIndex(-1);
    p->SetTitle("Motivation report");
    struct TCase {
        const char* Name;
        TStall Stall;
        TStallPlace Place;
        // Rounds over every number of connections answered: the race of
        // the connect is met by chance.
        int Rounds;
    };
    const TCase cases[] = {
        {"as taken, on the network", TStall::ResetsAsTaken, TStallPlace::AsItsStall, 2},
        {"as taken, on a socket", TStall::ResetsAsTaken, TStallPlace::OnSocket, 1},
        {"as the request comes, on the network", TStall::ResetsConnections, TStallPlace::AsItsStall, 1},
    };
    constexpr int kAnswered = 12;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::map<std::string, int> told;
        for (int run = 0; run < c.Rounds * kAnswered; ++run) {
            TStallingPrintServer server(queue, std::numeric_limits<int>::max(), std::chrono::seconds(60),
                                        c.Stall, 0, c.Place);
            ASSERT_EQ(server.Problem(), "");
            const std::string cut =
                "Сервер печати «" + std::string(std::getenv("CUPS_SERVER")) +
                "» не отвечает (принтер «LuvoraPdf»): соединение с ним обрывается. Документ "
                "не напечатан. Проверьте, что служба печати работает, а сервер печати "
                "доступен, и напечатайте документ ещё раз.";
            const std::string said =
                AnsiToUtf8(PrintBeforeResetsFromTheDialogsWindow(server, run % kAnswered));
            ++told[said.empty() ? "printed" : said == cut ? "the server named" : said];
        }
        EXPECT_GE(told["the server named"], c.Rounds * 4) << "the resets met too few prints";
        told.erase("printed");
        told.erase("the server named");
        EXPECT_EQ(told, (std::map<std::string, int>{}));
    }
    EXPECT_EQ(p->PrinterName(), TPrintQueue::Name);
}

// The print dialog where the print system cannot be asked before it shows:
// a server that resets every connection (as it takes it, or as the
// request comes), one that refuses every request (a password asked for,
// down for now), a name no one knows. Where
// the dialog offers a PDF file, as the print action's does, the user is
// told why under "Информация", once however often the dialog comes back,
// and the program's PDF dialog asks for the file, as on a machine without
// printers; the page printed goes into it. Where no PDF file is offered,
// nothing advises one: the dialog fails as before, naming the server.
TEST(PrintDialogQueueTest, APrintSystemThatCannotBeAskedLeavesThePdfFileWhereOneIsOffered) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    EnsureQtApplication();
    TPrinter* p = Printer();
    p->SetPrinterIndex(-1);
    p->SetTitle("Motivation report");
    const std::string check = "Проверьте, что служба печати работает, а сервер печати доступен, и ";
    struct TCase {
        const char* Name;
        // Points the print clients at the server while what it answers lives.
        std::function<std::shared_ptr<void>()> Point;
        // What the user is told of the server, and what to do before "и".
        std::string Heard, Advice;
    };
    auto stalling = [&](TStall Stall, int Status = 0) {
        return [&queue, Stall, Status] {
            return std::static_pointer_cast<void>(
                std::make_shared<TStallingPrintServer>(queue, 0, std::chrono::seconds(60), Stall, Status));
        };
    };
    const std::string admin =
        "Попросите администратора сервера печати разрешить печать с этого компьютера и ";
    const TCase cases[] = {
        {"resetting every connection as it takes it", stalling(TStall::ResetsAsTaken),
         "не отвечает: соединение с ним обрывается. ", check},
        {"resetting every connection as the request comes", stalling(TStall::ResetsConnections),
         "не отвечает: соединение с ним обрывается. ", check},
        {"asking for a password", stalling(TStall::Refuses, 401),
         "отвечает отказом: нужен вход по имени и паролю (HTTP 401). ", admin},
        {"down for now", stalling(TStall::Refuses, 503),
         "отвечает отказом: служба печати временно недоступна (HTTP 503). ", "Подождите немного и "},
        {"a name that does not resolve",
         [] {
             return std::static_pointer_cast<void>(
                 std::make_shared<TPrintServerName>("luvora-print-server.invalid"));
         },
         "не отвечает: его имя не найдено в сети. ",
         "Проверьте, что имя сервера печати задано верно, а сеть работает, и "},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string pdf = folder.Path() + "Отчёт.pdf";
        std::filesystem::remove(pdf);
        const std::shared_ptr<void> pointed = c.Point();
        const std::string heard =
            "Сервер печати «" + std::string(std::getenv("CUPS_SERVER")) + "» " + c.Heard;
        TScriptedDialogs dialogs;
        TScriptedMessageBoxes boxes;
        auto onScreen = [](TCommonDialog* Dialog) { return Dialog->ShowOnScreen(); };
        AnsiString failed;
        bool taken = false, again = true;
        try {
            TPrintSystemAct act(TPrintAct::paPrint);
            TPrintDialog dialog(nullptr);
            dialog.Options = poPageNums | poPrintToFile;
            dialogs.DialogAnswers = {onScreen, TScriptedDialogs::FileChosen(Utf8ToAnsi(pdf))};
            taken = dialog.Execute();
            if (taken) {
                p->BeginDoc();
                p->Canvas()->TextOut(600, 600, "Motivation report");
                p->EndDoc();
            }
            // Back after a file that could not be written: the file's
            // dialog again, cancelled, without a second box.
            dialogs.DialogAnswers = {onScreen, TScriptedDialogs::Cancelled()};
            again = dialog.Execute();
        } catch (const EPrinter& e) {
            if (p->Printing()) p->Abort();
            failed = e.Message;
        }
        EXPECT_EQ(AnsiToUtf8(failed), "");
        EXPECT_TRUE(taken);
        EXPECT_FALSE(again);
        std::vector<std::string> shown;
        for (const TDialogRecord& d : dialogs.DialogLog)
            shown.push_back(std::to_string(int(d.Kind)) + " " + AnsiToUtf8(d.Title));
        const std::string print = std::to_string(int(TDialogKind::dkPrint)) + " ",
                          file = std::to_string(int(TDialogKind::dkSave)) + " Печать в файл PDF";
        EXPECT_EQ(shown, (std::vector<std::string>{file, print, file, print}));
        ASSERT_EQ(boxes.Log.size(), 1u);
        EXPECT_EQ(AnsiToUtf8(boxes.Log[0].Caption), "Информация");
        EXPECT_EQ(boxes.Log[0].Icon(), unsigned(MB_ICONWARNING));
        EXPECT_EQ(AnsiToUtf8(boxes.Log[0].Text),
                  heard + "Документ можно напечатать только в файл PDF: выберите его в следующем окне. " +
                      c.Advice + "напечатайте документ на принтере ещё раз.");
        EXPECT_EQ(ShellOutput("head -c 5 '" + pdf + "'"), "%PDF-") << "no PDF file was written";
        if (!ShellOutput("command -v pdftotext").empty()) {
            EXPECT_NE(ShellOutput("pdftotext '" + pdf + "' -").find("Motivation report"), std::string::npos);
        }
        EXPECT_EQ(queue.JobCount(), 0) << "the PDF file's print reached the queue";
        p->SetFileName("");

        // A dialog that offers no PDF file advises none.
        boxes.Log.clear();
        dialogs.DialogLog.clear();
        dialogs.DialogAnswers = {onScreen};
        failed.clear();
        try {
            TPrintSystemAct act(TPrintAct::paPrint);
            TPrintDialog dialog(nullptr);
            dialog.Options = poPageNums;
            dialog.Execute();
        } catch (const EPrinter& e) {
            failed = e.Message;
        }
        EXPECT_EQ(AnsiToUtf8(failed),
                  heard + "Документ не напечатан. " + c.Advice + "напечатайте документ ещё раз.");
        EXPECT_TRUE(boxes.Log.empty());
        // The print dialog that failed is not logged; a PDF file's would be.
        EXPECT_TRUE(dialogs.DialogLog.empty()) << "a dialog beside the print dialog";
    }
    EXPECT_EQ(p->PrinterName(), TPrintQueue::Name);
}
