// The print dialog on the system's printer before a print server that
// begins to break off every connection as the dialog's window appears, at
// each turn of the dialog's questions and the print's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTimer>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Printers.h"
#include "platform/gui/PrintersCups_p.h"
#include "platform/gui/QtSupport_p.h"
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
