// Printing into a PDF file on a real X server, on a machine without a
// printer: a file the print cannot write is told under "Ошибка", and the
// PDF dialog comes back in the folder it showed, where another name takes
// the print; a print past the file-size limit says what is left and what
// to do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <vector>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Printers.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/print/control/ZoroZudoActions.h"
#include "support/TestSupport.h"

namespace {

std::string gFolder;

// An editor with the print action under Ctrl+P, in Russian; the last
// print went into the folder.
int RunPrintWindow() {
    // As the program starts: its message boxes are Qt's.
    Application->Initialize();
    Printer()->SetFileName(Utf8ToAnsi(gFolder + "Печать.pdf"));
    return RunEditorWindow(u"Отчёт о тестировании", [](TZoroZudoEdit& Editor) {
        TComponent* form = Editor.Owner();
        auto* panel = new TRVAControlPanel(form);
        panel->SetLanguage("Russian");
        auto* actions = new TActionList(form);
        auto* print = new TrvActionPrint(form);
        print->SetActionList(actions);
        print->SetShortCut(ShortCut('P', ssCtrl));
        print->Title = "Отчёт"_cp;
    });
}

// The shown file dialog's folder and name field.
std::pair<QString, QString> ShownPlace() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!edit) return {};
    return {dialog->directory().absolutePath() + '/', edit->text()};
}

std::string FileStart(const std::string& Path) {
    std::string start(4, '\0');
    std::ifstream(Path, std::ios::binary).read(start.data(), 4);
    return start;
}

TEST(PdfPrintOnScreen, AFileThatCannotBeWrittenIsToldAndTheDialogComesBackWhereItWas) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!Printer()->Printers().empty()) GTEST_SKIP() << "this machine has a printer: no PDF dialog";
    TTempFolder temp;
    gFolder = temp.Path() + "Документы/";
    // A folder under the name the print goes to: no file can be made there.
    std::filesystem::create_directories(gFolder + "Отчёт.pdf");
    TScreenDriver driver;
    TScreenDriver::TBox box;
    std::pair<QString, QString> first, back;
    const int result = driver.Run(RunPrintWindow, [&](TScreenDriver& D) {
        WaitForEditor(D);
        D.Key("ctrl+p");
        D.WaitForFileDialog("the PDF dialog");
        first = D.OnGui<std::pair<QString, QString>>(ShownPlace);
        D.ConfirmFileName(QStringLiteral("Отчёт"));
        box = D.WaitForMessageBox("the failed print");
        D.Key("Return");
        D.WaitForNoMessageBox("the box to close");
        D.WaitForFileDialog("the PDF dialog again");
        back = D.OnGui<std::pair<QString, QString>>(ShownPlace);
        D.ConfirmFileName(QStringLiteral("Отчёт о тестировании"));
        const std::string printed = gFolder + "Отчёт о тестировании.pdf";
        D.WaitFor("the PDF file", [&] { return FileStart(printed) == "%PDF"; });
        D.CloseWindow("the editor");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(box.Title.toStdString(), "Ошибка");
    EXPECT_TRUE(box.Text.contains("Не удалось создать файл PDF")) << box.Text.toStdString();
    EXPECT_EQ(first.first.toStdString(), gFolder);
    EXPECT_EQ(back.first.toStdString(), gFolder);
    EXPECT_EQ(back.second.toStdString(), "Отчёт.pdf");
}

// A print past the file-size limit, into a new file and over an old one:
// each box says what is left, the old file only where there was one, and
// advice that fits a size limit; the dialog comes back each time.
TEST(PdfPrintOnScreen, APrintPastTheFileSizeLimitSaysWhatIsLeftAndWhatToDo) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!Printer()->Printers().empty()) GTEST_SKIP() << "this machine has a printer: no PDF dialog";
    TTempFolder temp;
    gFolder = temp.Path() + "Документы/";
    std::filesystem::create_directories(gFolder);
    const std::string old = gFolder + "Старый.pdf";
    std::ofstream(old) << "the report printed yesterday";
    TScreenDriver driver;
    TScreenDriver::TFailedWrites boxes;
    const int result = driver.Run(RunPrintWindow, [&](TScreenDriver& D) {
        WaitForEditor(D);
        D.Key("ctrl+p");
        D.WaitForFileDialog("the PDF dialog");
        // Past the file's first bytes, short of its fonts.
        boxes = D.WritePastSizeLimit("the PDF dialog", "print", 4096, QStringLiteral("Большой"),
                                     QStringLiteral("Старый"));
        D.CloseWindow("the editor");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    const std::string advice = "Выберите другую папку или диск и напечатайте документ ещё раз.";
    const std::string told = boxes.Fresh.Text.toStdString();
    EXPECT_EQ(boxes.Fresh.Title.toStdString(), "Ошибка");
    EXPECT_NE(told.find("«" + gFolder + "Большой.pdf»: файл больше, чем позволено записать"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find(". Файл не создан. " + advice), std::string::npos) << told;
    EXPECT_EQ(told.find("Прежнее"), std::string::npos) << told;
    const std::string overOld = boxes.Replaced.Text.toStdString();
    EXPECT_NE(overOld.find(". Прежнее содержимое файла не изменено. " + advice), std::string::npos)
        << overOld;
    EXPECT_EQ(ReadFileBytes(old), "the report printed yesterday");
    EXPECT_EQ(FileNamesIn(gFolder), std::vector<std::string>{"Старый.pdf"})
        << "nothing of the new files is left";
}

} // namespace
