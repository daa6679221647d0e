// The report's save past a file-size limit on a real X server, under the
// locale of the run: Ctrl+S in a window with the results' report view, a
// name typed into the file dialog, and the failure told over the dialog,
// which comes back; the message speaks of an old file only where one was
// replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "ScreenDriver.h"
#include "app/results/ReportForms.h"
#include "support/TestSupport.h"

namespace {

std::string gReportFolder;
std::atomic<bool> gReportShown{false};

// A report of some forty kilobytes as RTF, far past the limit the test sets.
AnsiString LongReport() {
    AnsiString html = "<html><body><h1>Отчёт о тестировании</h1>"_cp;
    for (int i = 1; i <= 150; ++i)
        html += "<p>Строка отчёта "_cp + IntToStr(i) +
                ": мотивация к труду по шкалам двухфакторной модели и их стенам.</p>"_cp;
    return html + "</body></html>";
}

// The results' report, its save dialog in the folder and Ctrl+S, as the
// results window has them.
int RunReportWindow() {
    Application->Initialize();
    TForm form(nullptr);
    form.SetCaption("Результаты тестирования"_cp);
    form.SetBounds(60, 60, 700, 500);
    TReportView* view = PlaceReportView(form, form);
    view->ShowHtml(LongReport());
    TSaveDialog* dialog = MakeReportSaveDialog(form);
    dialog->InitialDir = Utf8ToAnsi(gReportFolder);
    auto* actions = new TActionList(&form);
    MakeReportAction(form, *actions, "Save_Action", "Сохранить..."_cp, "Сохранить в RTF-файле"_cp,
                     ShortCut('S', ssCtrl), [&](TObject*) { SaveReportAs(*dialog, *view); });
    Application->SetMainForm(&form);
    form.Show();
    view->Control()->SetFocus();
    gReportShown = true;
    Application->Run();
    gReportShown = false;
    return 0;
}

TEST(ReportSaveOnScreen, ASaveDeniedByTheFileSizeLimitSpeaksOfTheOldFileOnlyWhereOneWasReplaced) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder temp;
    gReportFolder = temp.Path() + "Документы/";
    std::filesystem::create_directories(gReportFolder);
    const std::string old = gReportFolder + "Старый.rtf";
    std::ofstream(old) << "the report of yesterday";
    TScreenDriver driver;
    TScreenDriver::TFailedWrites boxes;
    const int result = driver.Run(RunReportWindow, [&](TScreenDriver& D) {
        // Ctrl+S sent before the window system gives the window the focus
        // would go elsewhere.
        D.WaitFor("the report window", [] { return gReportShown.load(); });
        D.WaitForWindow<TForm>("the report window");
        D.Key("ctrl+s");
        D.WaitForFileDialog("the save dialog");
        boxes = D.WritePastSizeLimit("the save dialog", "save", 20000, QStringLiteral("Большой"),
                                     QStringLiteral("Старый"));
        D.CloseWindow("the report window");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    const std::string told = boxes.Fresh.Text.toStdString();
    EXPECT_NE(told.find("«" + gReportFolder + "Большой.rtf»: файл больше, чем позволено записать"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("Прежний"), std::string::npos) << "no file was there: " << told;
    EXPECT_NE(told.find("Выберите другую папку или диск."), std::string::npos) << told;
    EXPECT_FALSE(std::filesystem::exists(gReportFolder + "Большой.rtf"));
    const std::string overOld = boxes.Replaced.Text.toStdString();
    EXPECT_NE(overOld.find("Прежний файл не изменён; выберите другую папку или диск."), std::string::npos)
        << overOld;
    EXPECT_EQ(ReadFileBytes(old), "the report of yesterday");
    EXPECT_EQ(FileNamesIn(gReportFolder), std::vector<std::string>{"Старый.rtf"})
        << "nothing of the new files is left";
}

} // namespace
