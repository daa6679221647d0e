// Printing on a queue of the print system, raw (without a driver
// description), on a real X server, under the locale of the run: the print
// dialog's printer properties offer no margins, which the page set-up
// holds, and the job's text stands at the page set-up's margin; the page
// set-up shows the paper the print takes and the queue's one source.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWidget>
#include <atomic>
#include <regex>
#include <vector>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Printers.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/print/control/PageSetupRVFrm.h"
#include "richtext/print/control/ZoroZudoActions.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

// An editor with the print action under Ctrl+P and the page set-up under
// Ctrl+G, in Russian, over one print component of 20 mm margins.
int RunQueuePrintWindow() {
    Application->Initialize();
    return RunEditorWindow(u"Отчёт о тестировании", [](TZoroZudoEdit& Editor) {
        TComponent* form = Editor.Owner();
        auto* print = new TRVPrint(form);
        print->SetMarginsMM(20, 20, 20, 20);
        auto* panel = new TRVAControlPanel(form);
        panel->SetLanguage("Russian");
        panel->SetRVPrint(print);
        auto* actions = new TActionList(form);
        auto* printAction = new TrvActionPrint(form);
        printAction->SetActionList(actions);
        printAction->SetShortCut(ShortCut('P', ssCtrl));
        printAction->Title = "Отчёт"_cp;
        auto* setup = new TrvActionPageSetup(form);
        setup->SetActionList(actions);
        setup->SetShortCut(ShortCut('G', ssCtrl));
    });
}

// The left end of the document's first word on the job's first page, in
// points (the page number above it is the header's).
double FirstWordLeft(const std::string& Pdf, std::string& Boxes) {
    Boxes = ShellOutput("pdftotext -bbox -f 1 -l 1 '" + Pdf + "' -");
    std::smatch m;
    if (!std::regex_search(Boxes, m, std::regex("<word xMin=\"([0-9.]+)\"[^>]*>Отчёт</word>"))) return -1;
    return std::stod(m[1]);
}

// The margin boxes of the window shown that a user can reach.
int MarginBoxesShown() {
    int shown = 0;
    if (QWidget* w = QApplication::activeModalWidget())
        for (auto* box : w->findChildren<QAbstractSpinBox*>())
            if (box->isVisible() && box->objectName().endsWith("Margin")) ++shown;
    return shown;
}

// The printer's properties come up from the print dialog with the paper and
// the orientation but without margins; the job's text stands at the page
// set-up's margin (and the editor's own 5 pixels).
TEST(PrintQueueOnScreen, ThePrintersPropertiesOfferNoMarginsAndTheJobTakesThePageSetUps) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TScreenDriver driver;
    int margins = -1;
    QString paper;
    const int result = driver.Run(RunQueuePrintWindow, [&](TScreenDriver& D) {
        D.WaitFor("the editor", [] { return ShownEditor() != nullptr; });
        D.Key("ctrl+p");
        D.ClickButton(QString::fromUtf8("Параметры >>"));
        D.ClickButton(QString::fromUtf8("Свойства"));
        QWidget* properties = nullptr;
        D.WaitFor("the printer's properties", [&] {
            properties = QApplication::activeModalWidget();
            return properties && properties->parentWidget() && properties->isVisible();
        });
        D.WaitForFocus("the printer's properties", [&] { return (unsigned long)properties->winId(); });
        D.Picture("printer-properties");
        D.OnGui([&] {
            margins = MarginBoxesShown();
            if (auto* size = properties->findChild<QComboBox*>("pageSizeCombo")) paper = size->currentText();
        });
        D.ClickButton("OK");
        D.WaitFor("the print dialog again", [&] { return QApplication::activeModalWidget() != properties; });
        D.ClickButton(QString::fromUtf8("Печать"));
        D.WaitFor("the editor again", [] { return !QApplication::activeModalWidget(); });
        D.CloseWindow("the editor");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(margins, 0) << "margins that the print would not take";
    EXPECT_EQ(paper.toStdString(), "A4");
    ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    std::string boxes;
    const double left = FirstWordLeft(queue.JobFile(), boxes);
    EXPECT_NEAR(left, 20 * 72 / 25.4 + 5 * 0.75, 1) << boxes;
}

// With a raw queue as the default the page set-up shows the paper the print
// takes and the queue's one source, chosen; the job then comes out on that
// paper with no source of its own.
TEST(PrintQueueOnScreen, ThePageSetUpOfARawQueueShowsItsPaperAndItsOneSource) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TScreenDriver driver;
    std::vector<AnsiString> sizes, sources;
    AnsiString size, source;
    const int result = driver.Run(RunQueuePrintWindow, [&](TScreenDriver& D) {
        D.WaitFor("the editor", [] { return ShownEditor() != nullptr; });
        D.Key("ctrl+g");
        auto* setup = D.WaitForWindow<TfrmRVPageSetup>("the page set-up");
        D.OnGui([&] {
            for (int i = 0; i < setup->cmbSize->Items()->Count(); ++i)
                sizes.push_back(setup->cmbSize->Items()->Strings(i));
            for (int i = 0; i < setup->cmbSource->Items()->Count(); ++i)
                sources.push_back(setup->cmbSource->Items()->Strings(i));
            size = setup->cmbSize->Text();
            source = setup->cmbSource->Text();
        });
        D.Click(setup->btnOk);
        D.WaitFor("the editor again", [] { return !QApplication::activeModalWidget(); });
        D.Key("ctrl+p");
        D.ClickButton(QString::fromUtf8("Печать"));
        D.WaitFor("the editor after the print", [] { return !QApplication::activeModalWidget(); });
        D.CloseWindow("the editor");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sizes, std::vector<AnsiString>{"A4"});
    EXPECT_EQ(size, "A4");
    EXPECT_EQ(sources, std::vector<AnsiString>{"Автоматический выбор"_cp});
    EXPECT_EQ(source, "Автоматический выбор"_cp);
    ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    const std::string info = ShellOutput("pdfinfo '" + queue.JobFile() + "'");
    EXPECT_TRUE(
        std::regex_search(info, std::regex("Page size: +595(\\.[0-9]+)? x 84[12](\\.[0-9]+)? pts \\(A4\\)")))
        << info;
    const std::string options = queue.JobOptions();
    EXPECT_EQ(options.find("media-source"), std::string::npos) << options;
    EXPECT_EQ(options.find("InputSlot"), std::string::npos) << options;
}

} // namespace
