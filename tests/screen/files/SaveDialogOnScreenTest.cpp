// The save dialog on a real X server, under the locale of the run, in a
// folder named in Russian: a name with a letter the program's code page
// lacks is typed and refused with the dialog left open, then a Russian name
// is typed, read back and confirmed, and the program gets it in CP1251
// naming the file the system has under its UTF-8 name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <chrono>
#include <filesystem>

#include "ScreenDriver.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "support/TestSupport.h"

namespace {

std::string gFolder;
int gResult = -1;
bool gLooked = false;
AnsiString gChosen;

int RunSaveDialog() {
    // As the program starts: its message boxes are Qt's.
    Application->Initialize();
    TSaveDialog save(nullptr);
    save.Filter = "RTF файлы (*.rtf)|*.rtf|Все файлы (*.*)|*.*"_cp;
    save.DefaultExt = "rtf";
    save.Options |= ofOverwritePrompt;
    save.InitialDir = Utf8ToAnsi(gFolder);
    const int result = save.Execute();
    gChosen = save.FileName;
    gResult = result;
    // The program goes on, as one does after its dialog, until the script
    // has looked.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(20 * TScreenDriver::Patience());
    while (!gLooked && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return 0;
}

// The file dialog shown, on the GUI thread.
QFileDialog* SaveDialogShown() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

TEST(SaveDialogOnScreen, ARussianFolderAndNameAreTakenAndANameTheProgramCannotWriteIsRefused) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder temp;
    gFolder = temp.Path() + "Документы/Отчёты/";
    std::filesystem::create_directories(gFolder);
    TScreenDriver driver;
    const int result = driver.Run(RunSaveDialog, [](TScreenDriver& D) {
        D.WaitForFileDialog("the save dialog");
        D.OnGui([&] {
            EXPECT_EQ(SaveDialogShown()->directory().absolutePath() + '/', QString::fromStdString(gFolder));
        });
        // The name is read back before Return, and Return counts once the
        // refusal shows over the dialog.
        D.ConfirmFileName(QStringLiteral("Ωmega.rtf"));
        const TScreenDriver::TBox box = D.WaitForMessageBox("the refusal");
        EXPECT_TRUE(box.Text.contains("Windows-1251")) << box.Text.toStdString();
        D.Key("Return");
        D.WaitForNoMessageBox("the refusal to close");
        D.ConfirmFileName(QStringLiteral("Иванов.rtf"));
        D.WaitFor("the dialog to close", [] { return gResult >= 0; });
        D.OnGui([] { gLooked = true; });
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gResult, 1);
    EXPECT_EQ(gChosen, Utf8ToAnsi(gFolder + "Иванов.rtf"));
}

} // namespace
