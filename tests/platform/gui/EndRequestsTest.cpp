// Requests to end the program reaching its windows on screen: a modal form
// is cancelled as its user would cancel it, then closed without asking; a
// message box answers its cancel answer; a dialog of the toolkit is
// cancelled; the main form closes last, hidden or not; SIGTERM and SIGINT
// reach the loops as requests, and a question asked for one stays.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>
#include <fstream>
#include <functional>

#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/win/EndSignals.h"
#include "platform/win/MessageBox.h"
#include "support/TestSupport.h"

namespace {

class EndRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->ForgetEndRequests();
    }
    void TearDown() override { Application->ForgetEndRequests(); }

    // Calls Step with the tick's number every 20 ms while a loop runs. A
    // window still open after 100 ticks is closed, so that no test hangs.
    void EveryTick(std::function<void(int)> Step) {
        Timer.SetInterval(20);
        Timer.OnTimer = [this, Step](TObject*) {
            Step(++Ticks);
            if (Ticks == 100)
                if (QWidget* w = QApplication::activeModalWidget()) {
                    ADD_FAILURE() << "a window stayed open";
                    w->close();
                }
        };
        Timer.SetEnabled(true);
    }

    TTimer Timer{nullptr};
    int Ticks = 0;
};

TEST_F(EndRequestsTest, AModalFormIsCancelledAsItsUserWouldCancelIt) {
    TForm dialog(nullptr);
    int queries = 0;
    dialog.OnCloseQuery = [&](TObject*, bool&) { ++queries; };
    EveryTick([&](int Tick) {
        if (Tick == 2) Application->RequestEnd();
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(queries, 1) << "the form was asked, as when its user cancels it";
    EXPECT_FALSE(dialog.Visible());
}

TEST_F(EndRequestsTest, AFormThatRefusesStaysUntilTheSecondRequest) {
    TForm dialog(nullptr);
    int queries = 0;
    dialog.OnCloseQuery = [&](TObject*, bool& CanClose) {
        ++queries;
        CanClose = false;
    };
    bool openAfterFirst = false;
    EveryTick([&](int Tick) {
        if (Tick == 2) Application->RequestEnd();
        if (Tick == 6) {
            openAfterFirst = dialog.Widget()->isVisible();
            Application->RequestEnd();
        }
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_TRUE(openAfterFirst);
    EXPECT_EQ(queries, 2) << "asked once a request";
    EXPECT_FALSE(dialog.Visible());
}

TEST_F(EndRequestsTest, AnOpenMessageBoxAnswersItsCancelAnswer) {
    struct TCase {
        unsigned Flags;
        int Answer;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_OKCANCEL, IDCANCEL},
        {MB_OK | MB_ICONERROR, IDOK},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Flags);
        Application->ForgetEndRequests();
        Ticks = 0;
        EveryTick([&](int Tick) {
            if (Tick == 2) Application->RequestEnd();
        });
        EXPECT_EQ(MessageBox("Удалить?"_cp, "Подтверждение удаления"_cp, c.Flags), c.Answer);
        EXPECT_LT(Ticks, 100);
        Timer.SetEnabled(false);
    }
}

// The toolkit's dialogs run loops of their own: each is cancelled as its
// Cancel button cancels it, and a question it asked (the save dialog's
// before replacing a file) does not bring it back; a request that came as
// the name was confirmed, before the question, leaves it unasked.
TEST_F(EndRequestsTest, AToolkitDialogIsCancelledAndDoesNotComeBack) {
    TTempFolder folder;
    const std::string existing = folder.Path() + "Отчёт.rtf";
    std::ofstream(existing) << "{\\rtf1}";
    struct TCase {
        const char* What;
        std::function<bool()> Execute;
        bool Replace;                // the file's name is confirmed first, and the question comes
        bool EndAsConfirmed = false; // the request comes as the name is confirmed
    } cases[] = {
        {"the save dialog", [] { return TSaveDialog(nullptr).Execute(); }, false},
        {"the question before replacing a file",
         [&] {
             TSaveDialog save(nullptr);
             save.Options |= ofOverwritePrompt;
             save.FileName = Utf8ToAnsi(existing);
             return save.Execute();
         },
         true},
        {"the question before replacing a file, the request coming as the name is confirmed",
         [&] {
             TSaveDialog save(nullptr);
             save.Options |= ofOverwritePrompt;
             save.FileName = Utf8ToAnsi(existing);
             return save.Execute();
         },
         true, true},
        {"the open dialog", [] { return TOpenDialog(nullptr).Execute(); }, false},
        {"the colour dialog", [] { return TColorDialog(nullptr).Execute(); }, false},
        {"the font dialog", [] { return TFontDialog(nullptr).Execute(); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Application->ForgetEndRequests();
        Ticks = 0;
        bool asked = false;
        EveryTick([&](int) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || Application->Ending()) return;
            asked = asked || qobject_cast<QMessageBox*>(modal);
            auto* files = qobject_cast<QFileDialog*>(modal);
            if (c.Replace && files) {
                files->selectFile(QString::fromStdString(existing));
                static_cast<QDialog*>(files)->accept();
                if (c.EndAsConfirmed) Application->RequestEnd();
                return;
            }
            Application->RequestEnd();
        });
        EXPECT_FALSE(c.Execute());
        EXPECT_EQ(asked, c.Replace && !c.EndAsConfirmed);
        EXPECT_LT(Ticks, 100);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        Timer.SetEnabled(false);
    }
    // Told to end, the program asks nothing more.
    Ticks = 0;
    EveryTick([](int) {});
    EXPECT_FALSE(TSaveDialog(nullptr).Execute());
    EXPECT_EQ(Ticks, 0) << "answered without a dialog";
}

TEST_F(EndRequestsTest, OnceEndingNoModalFormIsShownAndAfterTwoRequestsNoBox) {
    Application->RequestEnd();
    TForm dialog(nullptr);
    bool shown = false;
    dialog.OnShow = [&](TObject*) { shown = true; };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_FALSE(shown);

    Application->RequestEnd();
    EveryTick([](int) {});
    EXPECT_EQ(MessageBox("Сохранить?"_cp, "Подтверждение сохранения"_cp, MB_YESNO), IDNO);
    EXPECT_EQ(Ticks, 0) << "answered without a loop";
}

// Shown, or hidden as during a test on screen. A run ends the application's
// loop for good: each case needs a process of its own.
class EndRequestsMainFormTest : public EndRequestsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EndRequestsMainFormTest, TheMainFormClosesAsItsUserClosesIt) {
    const bool hidden = GetParam();
    TForm main(nullptr);
    int closes = 0;
    main.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    Application->SetMainForm(&main);
    EveryTick([&](int Tick) {
        if (Tick != 2) return;
        if (hidden) main.Hide();
        Application->RequestEnd();
    });
    Application->Run();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(main.Visible());
    EXPECT_TRUE(Application->Terminated());
    Application->SetMainForm(nullptr);
}

INSTANTIATE_TEST_SUITE_P(ShownOrHidden, EndRequestsMainFormTest, ::testing::Bool());

TEST_F(EndRequestsTest, SignalsReachAModalLoop) {
    InstallEndSignalHandlers();
    for (int s : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(s);
        Application->ForgetEndRequests();
        TForm dialog(nullptr);
        Ticks = 0;
        EveryTick([&](int Tick) {
            if (Tick == 2) ::raise(s);
        });
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
        EXPECT_LT(Ticks, 100);
        Timer.SetEnabled(false);
    }
}

// A form that asks its user as a signal closes it: the modal loop may hear
// of the signal before the signal's wake-up comes, which then comes while
// the question is up, and the question stays for its user's answer.
TEST_F(EndRequestsTest, AQuestionAskedForASignalStaysForItsAnswer) {
    InstallEndSignalHandlers();
    // The loops hear of the handlers' wake-ups from now on, as the program's.
    Application->Initialize();
    TForm dialog(nullptr);
    int answer = 0;
    dialog.OnCloseQuery = [&](TObject*, bool& CanClose) {
        answer = MessageBox("Закончить?"_cp, "Подтверждение"_cp, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        CanClose = answer == IDYES;
    };
    int shown = 0;
    EveryTick([&](int Tick) {
        if (Tick == 2) ::raise(SIGTERM);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Up for ten ticks, then answered by its user.
        if (box && ++shown == 10) box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(shown, 10) << "the question went before its user answered";
    EXPECT_EQ(answer, IDYES);
}

} // namespace
