// The save dialog on a real X server, under the locale of the run, in a
// folder named in Russian: a name with a letter the program's code page
// lacks is typed and refused with the dialog left open, then a Russian name
// is typed, read back and confirmed, and the program gets it in CP1251
// naming the file the system has under its UTF-8 name; names with initials
// get the extension of the dialog's kind; a folder typed is entered with
// the name field left empty for the name, and no list of names left over
// the dialog to take the next Escape; a name refused for its folder brings
// the dialog back where the user was, with the name typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ScreenDriver.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "support/TestSupport.h"

namespace {

std::string gFolder;
int gResult = -1;
bool gLooked = false;
AnsiString gChosen;

// The program goes on, as one does after its dialogs, until the script has
// looked.
void WaitUntilLooked() {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(20 * TScreenDriver::Patience());
    while (!gLooked && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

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
    WaitUntilLooked();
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

// The report's and the PDF print's save dialogs, as the program sets
// them up.
void SetUpReportDialog(TSaveDialog& Save) {
    Save.Filter = "RTF файлы (*.rtf)|*.rtf|Все файлы (*.*)|*.*"_cp;
    Save.DefaultExt = "rtf";
    Save.Options |= ofOverwritePrompt | ofPathMustExist;
}

void SetUpPdfDialog(TSaveDialog& Save) {
    Save.Title = "Печать в файл PDF"_cp;
    Save.Filter = "Файлы PDF (*.pdf)|*.pdf"_cp;
    Save.DefaultExt = "pdf";
    Save.Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;
}

std::vector<AnsiString> gNames;
std::atomic<int> gDone{0};

// The report's dialog and then the PDF print's, each in the folder; the
// names chosen go to gNames (empty for none), gDone counts the dialogs done.
int RunReportAndPdfDialogs() {
    Application->Initialize();
    for (auto setUp : {SetUpReportDialog, SetUpPdfDialog}) {
        TSaveDialog save(nullptr);
        setUp(save);
        save.InitialDir = Utf8ToAnsi(gFolder);
        gNames.push_back(save.Execute() ? save.FileName : AnsiString());
        ++gDone;
    }
    WaitUntilLooked();
    return 0;
}

// What the shown file dialog shows: its folder and its name field.
std::pair<QString, QString> ShownPlace() {
    QFileDialog* dialog = SaveDialogShown();
    auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!edit) return {};
    return {dialog->directory().absolutePath() + '/', edit->text()};
}

TEST(SaveDialogOnScreen, NamesWithInitialsGetTheExtensionOfTheDialogsKind) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder temp;
    gFolder = temp.Path() + "Документы/Отчёты/";
    std::filesystem::create_directories(gFolder);
    gNames.clear();
    gDone = 0;
    gLooked = false;
    TScreenDriver driver;
    const int result = driver.Run(RunReportAndPdfDialogs, [](TScreenDriver& D) {
        D.ConfirmFileName(QStringLiteral("Петрова А.С"));
        D.WaitFor("the report's dialog to close", [] { return gDone == 1; });
        D.ConfirmFileName(QStringLiteral("Печать А.С"));
        D.WaitFor("the PDF dialog to close", [] { return gDone == 2; });
        D.OnGui([] { gLooked = true; });
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    ASSERT_EQ(gNames.size(), 2u);
    EXPECT_EQ(AnsiToUtf8(gNames[0]), gFolder + "Петрова А.С.rtf");
    EXPECT_EQ(AnsiToUtf8(gNames[1]), gFolder + "Печать А.С.pdf");
}

// A folder typed into the name field is entered and leaves the field
// empty, so that the name typed next is the file's alone, in the report's
// and the PDF dialog.
TEST(SaveDialogOnScreen, AFolderTypedIsEnteredAndTheNameTypedNextIsTheFilesAlone) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder temp;
    gFolder = temp.Path() + "Документы/";
    std::filesystem::create_directories(gFolder + "Отчёты");
    gNames.clear();
    gDone = 0;
    gLooked = false;
    TScreenDriver driver;
    std::vector<QString> entered;
    const int result = driver.Run(RunReportAndPdfDialogs, [&](TScreenDriver& D) {
        for (const char* name : {"Петрова А.С", "Печать А.С"}) {
            const int done = gDone;
            D.EnterTypedFolder(QStringLiteral("Отчёты"));
            entered.push_back(D.OnGui<std::pair<QString, QString>>(ShownPlace).second);
            D.Picture(done == 0 ? "report-dialog-in-the-folder-typed" : "pdf-dialog-in-the-folder-typed");
            D.ConfirmTypedFileName(QString::fromUtf8(name));
            D.WaitFor("the dialog to close", [&] { return gDone == done + 1; });
        }
        D.OnGui([] { gLooked = true; });
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(entered, (std::vector<QString>{"", ""})) << "the name field after the folder was entered";
    ASSERT_EQ(gNames.size(), 2u);
    EXPECT_EQ(AnsiToUtf8(gNames[0]), gFolder + "Отчёты/Петрова А.С.rtf");
    EXPECT_EQ(AnsiToUtf8(gNames[1]), gFolder + "Отчёты/Печать А.С.pdf");
}

// A folder typed while the name field lists it, and Return: once the folder
// is entered no list hangs over the dialog, and one Escape cancels it, in
// the report's and the PDF dialog.
TEST(SaveDialogOnScreen, AfterAFolderTypedOverItsListOneEscapeCancelsTheDialog) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder temp;
    gFolder = temp.Path() + "Документы/";
    std::filesystem::create_directories(gFolder + "Отчёты");
    std::ofstream(gFolder + "Отчёты/Иванов.rtf") << "{\\rtf1}";
    gNames.clear();
    gDone = 0;
    gLooked = false;
    TScreenDriver driver;
    std::vector<bool> lists;
    const int result = driver.Run(RunReportAndPdfDialogs, [&](TScreenDriver& D) {
        for (const char* picture :
             {"report-dialog-after-the-folder-typed", "pdf-dialog-after-the-folder-typed"}) {
            const int done = gDone;
            D.EnterTypedFolderOverItsList(QStringLiteral("Отчёты"));
            D.Settle();
            lists.push_back(D.OnGui<bool>(TScreenDriver::FileNameListShown));
            D.Picture(picture);
            D.Key("Escape");
            D.WaitFor("one Escape to cancel the dialog", [&] { return gDone == done + 1; });
        }
        D.OnGui([] { gLooked = true; });
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lists, (std::vector<bool>{false, false}))
        << "a list over the dialog after the folder was entered";
    EXPECT_EQ(gNames, (std::vector<AnsiString>{"", ""}));
}

// The PDF dialog opens where the last print went; the report was saved in
// another folder since. A folder typed wrong is refused, and the dialog
// comes back in the folder it showed with the name as typed, so the next
// Return writes where the user was.
TEST(SaveDialogOnScreen, ANameRefusedBringsTheDialogBackWhereItWasWithTheNameTyped) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder temp;
    gFolder = temp.Path() + "Документы/Отчёты/";
    static std::string printed;
    printed = temp.Path() + "Документы/Печать/";
    std::filesystem::create_directories(gFolder);
    std::filesystem::create_directories(printed);
    gNames.clear();
    gDone = 0;
    gLooked = false;
    TScreenDriver driver;
    std::pair<QString, QString> first, back;
    const int result = driver.Run(
        [] {
            Application->Initialize();
            TSaveDialog report(nullptr);
            SetUpReportDialog(report);
            report.InitialDir = Utf8ToAnsi(gFolder);
            gNames.push_back(report.Execute() ? report.FileName : AnsiString());
            ++gDone;
            TSaveDialog pdf(nullptr);
            SetUpPdfDialog(pdf);
            pdf.FileName = Utf8ToAnsi(printed + "Печать.pdf");
            gNames.push_back(pdf.Execute() ? pdf.FileName : AnsiString());
            ++gDone;
            WaitUntilLooked();
            return 0;
        },
        [&](TScreenDriver& D) {
            D.ConfirmFileName(QStringLiteral("Иванов"));
            D.WaitFor("the report's dialog to close", [] { return gDone == 1; });
            D.WaitForFileDialog("the PDF dialog");
            first = D.OnGui<std::pair<QString, QString>>(ShownPlace);
            D.ConfirmFileName(QStringLiteral("Нет такой/Файл"));
            const TScreenDriver::TBox box = D.WaitForMessageBox("the missing folder");
            EXPECT_TRUE(box.Text.contains("не найдена")) << box.Text.toStdString();
            D.Key("Return");
            D.WaitForNoMessageBox("the box to close");
            D.WaitForFileDialog("the PDF dialog again");
            back = D.OnGui<std::pair<QString, QString>>(ShownPlace);
            D.ConfirmFileName(QStringLiteral("Файл"));
            D.WaitFor("the PDF dialog to close", [] { return gDone == 2; });
            D.OnGui([] { gLooked = true; });
        });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(first.first.toStdString(), printed);
    EXPECT_EQ(back.first.toStdString(), printed) << "the folder the dialog showed";
    EXPECT_EQ(back.second.toStdString(), "Нет такой/Файл");
    ASSERT_EQ(gNames.size(), 2u);
    EXPECT_EQ(AnsiToUtf8(gNames[0]), gFolder + "Иванов.rtf");
    EXPECT_EQ(AnsiToUtf8(gNames[1]), printed + "Файл.pdf");
}

} // namespace
