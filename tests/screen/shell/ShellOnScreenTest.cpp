// The whole program on a real X server, under the locale of the run, told to
// end from outside (SIGTERM, as the desktop sends it when the user logs out)
// while a dialog of the toolkit is open over its results window: the save
// dialog, the question inside it before a file is replaced, the PDF dialog,
// the print dialog and the printer's properties. The dialog is cancelled and
// the program ends as when its main window is closed, its settings written
// and its databases let go. And the maker's site asked for on a desktop
// without a browser, whose opener takes its time: the window answers
// meanwhile, and the box says why in Russian once the opener ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "ScreenDriver.h"
#include "app/DB_Frm.h"
#include "app/Luvora.h"
#include "app/MainFrm.h"
#include "app/results/Result_Frm.h"
#include "app/uOnlyOne.h"
#include "core/DataMod.h"
#include "core/uDBsClass.h"
#include "platform/gui/Printers.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/Module.h"
#include "platform/win/Mutex.h"
#include "platform/win/ShellAPI.h"
#include "platform/win/WinReg.h"
#include "support/Openers.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

// The program beside fresh database files, with a settings store and a
// mutex folder of its own; its one logical database holds a testee with a
// test, whose results the road opens.
class ShellOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
        SetRegistryStoreFileOverride(Folder.Path() + "registry.reg");
        CreateFreshDatabases(Folder.Path() + "DB/");
        SetModuleFileNameOverride(Folder.Path() + "Luvora");
        SetMutexFolderOverride(Folder.Path());
        TMain_DataModule data(nullptr);
        ASSERT_FALSE(data.StartupFailed());
        TDatabase database;
        database.DB_NAME = "Отдел кадров"_cp;
        database.DB_ID = TListDatabases().AddDatabase(database);
        TUser testee;
        testee.DB_ID = database.DB_ID;
        testee.FIO = "Иванов Петр Сергеевич"_cp;
        testee.USER_ID = data.ApplyUser(akInsert, testee);
        ASSERT_GT(testee.USER_ID, 0);
        TTestData test;
        test.USER_ID = testee.USER_ID;
        test.DATETEST = EncodeDate(2007, 3, 1);
        test.ANSWERS = "3234323432343234323432343234";
        test.TESTDURATION = 600;
        ASSERT_GT(data.ApplyTest(akInsert, test), 0);
    }
    void TearDown() override {
        Application->ForgetEndRequests();
        CloseInstanceHandle();
        SetMutexFolderOverride("");
        SetModuleFileNameOverride("");
        SetRegistryStoreFileOverride("");
    }

    // A dialog opened over the results window, and the picture it leaves.
    struct TCase {
        const char* What;
        std::function<void(TScreenDriver&)> Open;
        const char* Picture;
    };
    // For each case: the program started afresh, the dialog opened, SIGTERM;
    // the program must end by itself as when its main window is closed.
    void EndWithEachOpen(const std::vector<TCase>& Cases) {
        for (const TCase& c : Cases) {
            SCOPED_TRACE(c.What);
            std::filesystem::remove(Folder.Path() + "registry.reg");
            Application->ForgetEndRequests();
            TScreenDriver driver;
            const int result = driver.Run([] { return RunLuvora(); },
                                          [&](TScreenDriver& D) {
                                              OpenResults(D);
                                              c.Open(D);
                                              D.Picture(c.Picture);
                                              ::kill(::getpid(), SIGTERM);
                                              D.WaitForProgramEnd("the program to end on SIGTERM with " +
                                                                  std::string(c.What) + " open");
                                          });
            if (driver.Stopped()) return;
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Main_DataModule, nullptr) << "the databases were let go";
            const std::string settings = ReadFileBytes(Folder.Path() + "registry.reg");
            for (const char* key : {"Users_Grid]", "Main_Form]", "Result_Form]"})
                EXPECT_NE(settings.find(std::string("\\Software\\Tarvik\\Luvora\\") + key), std::string::npos)
                    << key << " was written as the windows closed";
        }
    }

    // The chooser opens the one database; answers the main window.
    static TMain_Form* OpenMainWindow(TScreenDriver& D) {
        D.WaitForWindow<TDB_Form>("the chooser");
        D.Key("Return");
        return D.WaitForWindow<TMain_Form>("the main window");
    }
    static void OpenResults(TScreenDriver& D) {
        OpenMainWindow(D);
        D.Key("ctrl+r");
        D.WaitForWindow<TResult_Form>("the results");
    }

    TTempFolder Folder;
};

// The print dialog shown, on the GUI thread.
QWidget* PrintDialogShown() {
    QWidget* dialog = QApplication::activeModalWidget();
    return dialog && dialog->inherits("QPrintDialog") && dialog->isVisible() ? dialog : nullptr;
}

void OpenPrintDialog(TScreenDriver& D) {
    D.Key("ctrl+p");
    unsigned long window = 0;
    D.WaitForFocus("the print dialog", [&] {
        QWidget* dialog = PrintDialogShown();
        return window = dialog ? (unsigned long)dialog->winId() : 0;
    });
    D.WaitForPicture(window, "the print dialog");
}

TEST_F(ShellOnScreenTest, ASignalCancelsAFileDialogAndTheProgramEndsAsWhenItsWindowCloses) {
    // No print system answers: the print asks for the PDF file to print into.
    TEnvironmentValue noScheduler("CUPS_SERVER", Folder.Path() + "no-scheduler");
    const std::string existing = Folder.Path() + "Отчёт.rtf";
    std::ofstream(existing) << "{\\rtf1 the report of yesterday}";
    EndWithEachOpen({
        {"the save dialog",
         [](TScreenDriver& D) {
             D.Key("ctrl+s");
             D.WaitForFileDialog("the save dialog");
         },
         "save-dialog-at-the-signal"},
        {"the question before replacing a file",
         [&](TScreenDriver& D) {
             D.Key("ctrl+s");
             D.ConfirmFileName(QString::fromStdString(existing));
             const TScreenDriver::TBox box = D.WaitForMessageBox("the question before replacing");
             EXPECT_TRUE(box.Text.contains(QString::fromUtf8("Заменить"))) << box.Text.toStdString();
         },
         "replace-question-at-the-signal"},
        {"the PDF dialog",
         [](TScreenDriver& D) {
             D.Key("ctrl+p");
             D.WaitForFileDialog("the PDF dialog");
             D.OnGui([] {
                 EXPECT_EQ(QApplication::activeModalWidget()->windowTitle(),
                           QString::fromUtf8("Печать в файл PDF"));
             });
         },
         "pdf-dialog-at-the-signal"},
    });
    EXPECT_EQ(ReadFileBytes(existing), "{\\rtf1 the report of yesterday}") << "the file asked about was kept";
}

TEST_F(ShellOnScreenTest, ASignalCancelsThePrintDialogsAndTheProgramEndsAsWhenItsWindowCloses) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    // A device made for a queue of this name by an earlier test is made anew.
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    EndWithEachOpen({
        {"the print dialog", OpenPrintDialog, "print-dialog-at-the-signal"},
        {"the printer's properties",
         [](TScreenDriver& D) {
             OpenPrintDialog(D);
             D.ClickButton(QString::fromUtf8("Свойства"));
             QWidget* properties = nullptr;
             D.WaitFor("the printer's properties", [&] {
                 properties = QApplication::activeModalWidget();
                 return properties && properties->parentWidget() && properties->isVisible();
             });
             D.WaitForFocus("the printer's properties", [&] { return (unsigned long)properties->winId(); });
         },
         "printer-properties-at-the-signal"},
    });
    EXPECT_EQ(queue.JobCount(), 0) << "nothing was printed";
}

// "Помощь" → the maker's site, where the desktop's opener finds no browser
// and takes its time (held by the test): the menu closes and the window
// answers while the opener runs, and once it ends the box says why in
// Russian, without the opener's English.
TEST_F(ShellOnScreenTest, TheSiteOnADesktopWithoutABrowserIsToldInRussianWhenTheOpenerEnds) {
    const std::string noPrograms = OpenerFindingNoPrograms(Folder.Path());
    ASSERT_FALSE(noPrograms.empty()) << "xdg-open is missing: apt-get install xdg-utils";
    THeldOpener opener(Folder.Path(), 0, noPrograms);
    SetShellOpenCommandOverride(opener.Path());
    TScopeGuard restore([] { SetShellOpenCommandOverride(""); });
    TScreenDriver driver;
    TScreenDriver::TBox box;
    const int result = driver.Run(
        [] { return RunLuvora(); },
        [&](TScreenDriver& D) {
            TMain_Form* main = OpenMainWindow(D);
            D.ChooseMenu(main, QString::fromUtf8("Помощь"), QString::fromUtf8("\"Tarvik\" в Интернете"));
            if (!opener.WaitUntilHeld()) {
                ADD_FAILURE() << "the opener never started";
                return;
            }
            D.WaitFor("the menu to close while the opener runs",
                      [] { return QApplication::activePopupWidget() == nullptr; });
            D.WaitForWindow<TMain_Form>("the main window while the opener runs");
            D.Settle();
            D.Picture("main-window-while-the-opener-runs");
            D.OnGui([] {
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box before the opener ended";
            });
            opener.Release();
            box = D.WaitForMessageBox("the site's failure");
            D.Key("Return");
            D.WaitForNoMessageBox("the box read");
            D.WaitForWindow<TMain_Form>("the main window after the box");
            D.CloseWindow("the main window");
        });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(box.Title.toStdString(), "Ошибка");
    EXPECT_EQ(box.Text.toStdString(), "Не удалось открыть сайт http://www.tarvik.ru.\n"
                                      "В системе не задана программа для просмотра веб-страниц (браузер).");
    EXPECT_EQ(box.Buttons, std::vector<QString>{"OK"});
}

} // namespace
