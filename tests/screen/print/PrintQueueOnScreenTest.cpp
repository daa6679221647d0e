// Printing on a queue of the print system, raw (without a driver
// description) or of a driver description of the test's own, on a real X
// server, under the locale of the run: the print dialog's printer
// properties offer no margins, which the page set-up holds, and the job's
// text stands at the page set-up's margin; what else the print dialog
// offers reaches the job, and what would not is not offered; a paper chosen
// in the printer's properties is changed back in the page set-up, which
// offers a raw queue's papers and its one source; and Ctrl+P in the results
// window on a queue closed to jobs tells the refusal, prints nothing, and
// prints once the queue takes jobs again; on a stopped queue it says the
// report waits there; past a file-size limit it says the document could
// not be written, and with the print scheduler stopped that the print
// system does not answer and the report can go into a PDF file only, the
// window answering meanwhile; and the results' preview before a print
// server that takes no connection warns so before it shows, its page
// set-up and its print say so, the print asking for a PDF file, and it
// prints once the server answers again; a print whose answer
// the print server lost after the scheduler read it whole is warned of as
// sent and not confirmed, and prints once; before a print server that
// resets every connection the print, the preview and its print name the
// server (the prints then asking for a PDF file), and before one that
// refuses every request so do the print, the
// preview, its page set-up and its print, with the refusal; and so does
// the print before one that begins to refuse or reset once the print
// dialog is open, or refuses the job's request alone, with no window of
// the toolkit's asking for a password and no print window left or back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <thread>
#include <utility>
#include <vector>

#include "EditorWindow.h"
#include "ResultsOnScreen.h"
#include "ScreenDriver.h"
#include "app/results/Result_Frm.h"
#include "core/DataMod.h"
#include "core/uDBsClass.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Printers.h"
#include "platform/gui/PrintersCups_p.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/Module.h"
#include "platform/win/WinReg.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/print/control/PageSetupRVFrm.h"
#include "richtext/print/control/PreviewRVFrm.h"
#include "richtext/print/control/ZoroZudoActions.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

// An editor with the print action under Ctrl+P and the page set-up under
// Ctrl+G, in Russian, over one print component of 20 mm margins; a red
// word follows the first paragraph.
int RunQueuePrintWindow() {
    Application->Initialize();
    return RunEditorWindow(u"Отчёт о тестировании", [](TZoroZudoEdit& Editor) {
        TFontInfo* red = Editor.Style()->TextStyles().Add();
        red->Unicode = true;
        red->Size = 14;
        red->Color = clRed;
        Editor.EditData()->AddWideTextTag(u"Красный", red->Index(), 0, 0);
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

// Ctrl+P in the editor, with the dialog's options shown.
void OpenPrintDialog(TScreenDriver& D) {
    WaitForEditor(D);
    ShowPrintDialog(D);
    D.ClickButton(QString::fromUtf8("Параметры >>"));
}

// Ctrl+P and "Печать" in the print dialog.
void PrintThroughTheDialog(TScreenDriver& D) {
    ShowPrintDialog(D);
    D.ClickButton(QString::fromUtf8("Печать"));
}

// Opens the printer's properties from the print dialog; answers them.
QWidget* OpenProperties(TScreenDriver& D) {
    D.ClickButton(QString::fromUtf8("Свойства"));
    QWidget* properties = nullptr;
    D.WaitFor("the printer's properties", [&] {
        properties = QApplication::activeModalWidget();
        return properties && properties->parentWidget() && properties->isVisible();
    });
    D.WaitForFocus("the printer's properties", [&] { return (unsigned long)properties->winId(); });
    return properties;
}

// Takes the printer's properties, prints from the dialog and closes the
// editor.
void PrintFromProperties(TScreenDriver& D, QWidget* Properties) {
    D.ClickButton("OK");
    D.WaitForFocus("the print dialog again", [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        return dialog && dialog != Properties && dialog->isVisible() ? (unsigned long)dialog->winId() : 0ul;
    });
    D.ClickButton(QString::fromUtf8("Печать"));
    D.WaitFor("the editor again", [] { return !QApplication::activeModalWidget(); });
    D.CloseWindow("the editor");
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
        OpenPrintDialog(D);
        QWidget* properties = OpenProperties(D);
        D.Picture("printer-properties");
        D.OnGui([&] {
            margins = MarginBoxesShown();
            if (auto* size = properties->findChild<QComboBox*>("pageSizeCombo")) paper = size->currentText();
        });
        PrintFromProperties(D, properties);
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

// A driver description of the test's own: a colour printer that prints on
// both sides, at two resolutions, from two trays.
const char* const kDuplexPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: Russian
*LanguageEncoding: UTF-8
*PCFileName: "LUVDUPLX.PPD"
*Manufacturer: "Luvora"
*Product: "(Luvora Duplex)"
*ModelName: "Luvora Duplex"
*ShortNickName: "Luvora Duplex"
*NickName: "Luvora Duplex"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Размер: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Область: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*OpenUI *ColorModel/Цвет: PickOne
*OrderDependency: 10 AnySetup *ColorModel
*DefaultColorModel: RGB
*ColorModel RGB/Цветная: ""
*ColorModel Gray/Оттенки серого: ""
*CloseUI: *ColorModel
*OpenUI *Duplex/Двусторонняя печать: PickOne
*OrderDependency: 10 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Отключена: ""
*Duplex DuplexNoTumble/По длинной стороне: ""
*Duplex DuplexTumble/По короткой стороне: ""
*CloseUI: *Duplex
*OpenUI *InputSlot/Источник бумаги: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Upper
*InputSlot Upper/Верхний лоток: ""
*InputSlot Lower/Нижний лоток: ""
*CloseUI: *InputSlot
*OpenUI *Resolution/Разрешение: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 600dpi
*Resolution 300dpi/300 точек на дюйм: ""
*Resolution 600dpi/600 точек на дюйм: ""
*CloseUI: *Resolution
)PPD";

// The window shown over the others and its child of that name.
template <class T = QWidget> T* Shown(const char* Name) {
    QWidget* window = QApplication::activeModalWidget();
    return window ? window->findChild<T*>(Name) : nullptr;
}

// Whether the window shown over the others shows its child of that name
// (on the tab shown).
bool Offered(const char* Name) {
    QWidget* w = Shown(Name);
    return w && w->isVisible();
}

// Whether the window shown over the others shows a label of that text.
bool LabelShown(const char* Text) {
    if (QWidget* window = QApplication::activeModalWidget())
        for (auto* label : window->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QString::fromUtf8(Text)) return true;
    return false;
}

// The list of the shown window that offers Item.
QComboBox* ListOffering(const QString& Item) {
    if (QWidget* window = QApplication::activeModalWidget())
        for (auto* list : window->findChildren<QComboBox*>())
            if (list->isVisible() && list->findText(Item) >= 0) return list;
    return nullptr;
}

// The texts of the tabs the shown window offers.
std::vector<std::string> TabsOffered() {
    std::vector<std::string> tabs;
    if (auto* w = Shown<QTabWidget>("tabs"))
        for (int i = 0; i < w->count(); ++i)
            if (w->isTabVisible(i)) tabs.push_back(w->tabText(i).remove('&').toStdString());
    return tabs;
}

// The pixels of the job's first page (at 30 dots an inch) whose colour is
// not a grey.
int ColouredPixels(const std::string& Pdf, const std::string& Folder) {
    ShellOutput("pdftoppm -r 30 -png -singlefile -f 1 -l 1 '" + Pdf + "' '" + Folder + "page'");
    const QImage page(QString::fromStdString(Folder + "page.png"));
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60)
                ++coloured;
        }
    return page.isNull() ? -1 : coloured;
}

// " name=value " stands among the job's options.
bool HasOption(const std::string& Options, const std::string& NameValue) {
    return (" " + Options + " ").find(" " + NameValue + " ") != std::string::npos;
}

// On a raw queue: the print dialog offers neither a list of pages (the
// program prints a range from one page to another), nor a colour (the
// queue names none, and the job goes in colour), nor banner pages (the
// scheduler has none), nor the empty tab of driver settings; the page
// order, the odd pages, the billing text and the priority reach the job.
TEST(PrintQueueOnScreen, WhatThePrintDialogOffersOnARawQueueReachesTheJob) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TScreenDriver driver;
    bool pageList = true, colour = true, banners = true, billed = false;
    std::vector<std::string> tabs;
    const int result = driver.Run(RunQueuePrintWindow, [&](TScreenDriver& D) {
        OpenPrintDialog(D);
        D.WaitFor("the copies' tab", [] { return Offered("copies"); });
        D.Picture("print-dialog-copies");
        D.OnGui([&] { pageList = Offered("pagesRadioButton") || Offered("pagesLineEdit"); });
        D.ClickButton(QString::fromUtf8("Обратный порядок"));
        D.ChooseListItem(
            "the page set", [] { return Shown<QComboBox>("pageSetCombo"); }, QString::fromUtf8("Нечётные"));
        D.ChooseTab(QString::fromUtf8("Параметры"));
        D.WaitFor("the options' tab", [] { return Offered("duplex"); });
        D.Picture("print-dialog-options");
        D.OnGui([&] { colour = Offered("colorMode"); });
        OpenProperties(D);
        D.ChooseTab(QString::fromUtf8("Параметры задания"));
        D.WaitFor("the job's tab", [] { return Offered("jobBillingLineEdit"); });
        D.ClickWidget("the billing text", [] { return Shown("jobBillingLineEdit"); });
        D.TypeInto(
            "the billing text", [] { return Shown<QLineEdit>("jobBillingLineEdit")->text(); },
            QString::fromUtf8("Отдел кадров"));
        D.ClickWidget("the priority", [] { return Shown("jobPrioritySpinBox"); });
        D.Key("ctrl+a");
        D.Type("70");
        D.WaitFor("the priority 70", [] { return Shown<QSpinBox>("jobPrioritySpinBox")->value() == 70; });
        D.Picture("printer-properties-job");
        D.OnGui([&] {
            banners = Offered("bannerPagesGroupBox");
            tabs = TabsOffered();
            billed = Shown<QLineEdit>("jobBillingLineEdit")->text() == QString::fromUtf8("Отдел кадров");
        });
        PrintFromProperties(D, QApplication::activeModalWidget());
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(pageList) << "a list of pages, which the print would not keep to";
    EXPECT_FALSE(colour) << "a colour the raw queue would not take";
    EXPECT_FALSE(banners) << "banner pages the scheduler has not";
    EXPECT_EQ(tabs, (std::vector<std::string>{"Страница", "Параметры задания"}))
        << "an empty tab of settings";
    EXPECT_TRUE(billed);
    ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    const std::string options = queue.JobOptions();
    EXPECT_TRUE(HasOption(options, "outputorder=reverse")) << options;
    EXPECT_TRUE(HasOption(options, "page-set=odd")) << options;
    std::map<std::string, std::string> job = queue.JobAttributes();
    EXPECT_EQ(job["job-billing"], "Отдел кадров");
    EXPECT_EQ(job["job-priority"], "70");
    TTempFolder folder;
    EXPECT_GT(ColouredPixels(queue.JobFile(), folder.Path()), 0) << "the red word printed grey";
}

// On a queue of a driver that prints on both sides and in colour: both
// sides, pages per sheet and the driver's own settings reach the job, which
// comes out grey; neither the order of the pages on a sheet nor the
// driver's trays (the page set-up holds the tray) are offered.
TEST(PrintQueueOnScreen, WhatThePrintDialogOffersOnADriversQueueReachesTheJob) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue(kDuplexPpd);
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    // The program's printer keeps the device it made for a queue of this
    // name in an earlier test, a raw one that prints on one side only.
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TScreenDriver driver;
    std::vector<std::string> tabs;
    bool order = true, trays = true;
    const int result = driver.Run(RunQueuePrintWindow, [&](TScreenDriver& D) {
        OpenPrintDialog(D);
        D.ChooseTab(QString::fromUtf8("Параметры"));
        D.ClickButton(QString::fromUtf8("Переплёт по длинной стороне"));
        OpenProperties(D);
        D.ChooseListItem(
            "the pages per sheet", [] { return Shown<QComboBox>("pagesPerSheetCombo"); }, "2 (2x1)");
        D.Picture("printer-properties-page");
        D.OnGui([&] { order = Offered("pagesPerSheetLayoutCombo") || LabelShown("Порядок страниц:"); });
        D.ChooseTab(QString::fromUtf8("Расширенные"));
        const QString grey = QString::fromUtf8("Оттенки серого"),
                      low = QString::fromUtf8("300 точек на дюйм");
        D.ChooseListItem(
            "the driver's colour", [&] { return ListOffering(grey); }, grey);
        D.ChooseListItem(
            "the driver's resolution", [&] { return ListOffering(low); }, low);
        D.Picture("printer-properties-driver");
        D.OnGui([&] {
            tabs = TabsOffered();
            trays = ListOffering(QString::fromUtf8("Верхний лоток")) || LabelShown("Источник бумаги");
        });
        PrintFromProperties(D, QApplication::activeModalWidget());
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tabs, (std::vector<std::string>{"Страница", "Параметры задания", "Расширенные"}));
    EXPECT_FALSE(order) << "an order of pages that the toolkit sends mixed up";
    EXPECT_FALSE(trays) << "the driver's trays, where the page set-up's is taken";
    ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    const std::string options = queue.JobOptions();
    for (const char* option : {"sides=two-sided-long-edge", "Duplex=DuplexNoTumble", "number-up=2",
                               "ColorModel=Gray", "Resolution=300dpi"})
        EXPECT_TRUE(HasOption(options, option)) << option << " is not among " << options;
    EXPECT_EQ(options.find("number-up-layout"), std::string::npos) << options;
    TTempFolder folder;
    EXPECT_EQ(ColouredPixels(queue.JobFile(), folder.Path()), 0) << "the red word printed in colour";
}

// With the print system's banner pages the dialog offers them; a banner
// page and a hold reach the job, which waits to be let go.
TEST(PrintQueueOnScreen, ABannerPageAndAHoldReachTheJob) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue(kDuplexPpd, true);
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TScreenDriver driver;
    bool banners = false;
    const int result = driver.Run(RunQueuePrintWindow, [&](TScreenDriver& D) {
        OpenPrintDialog(D);
        OpenProperties(D);
        D.ChooseTab(QString::fromUtf8("Параметры задания"));
        D.ChooseListItem(
            "the hold", [] { return Shown<QComboBox>("jobHoldComboBox"); }, QString::fromUtf8("Отложить"));
        D.ChooseListItem(
            "the first banner", [] { return Shown<QComboBox>("startBannerPageCombo"); },
            QString::fromUtf8("Стандартная"));
        D.Picture("printer-properties-banners");
        D.OnGui([&] { banners = Offered("bannerPagesGroupBox"); });
        PrintFromProperties(D, QApplication::activeModalWidget());
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(banners);
    std::map<std::string, std::string> job = queue.JobAttributes();
    EXPECT_EQ(job["job-state"], "pending-held");
    EXPECT_EQ(job["job-hold-until"], "indefinite");
    EXPECT_EQ(job["job-sheets"], "standard,none");
}

// The page size of the PDF file's first page, as pdfinfo names it.
std::string PageSize(const std::string& Pdf) {
    std::smatch size;
    const std::string info = ShellOutput("pdfinfo '" + Pdf + "'");
    return std::regex_search(info, size, std::regex("Page size: +(.*)\n")) ? std::string(size[1]) : info;
}

// With a raw queue as the default: the printer's properties in the print
// dialog put the job on A5 turned; the page set-up then offers the papers it
// offers without a printer, A5 chosen, and the one source the queue's
// printer takes; A4 upright chosen there puts the next job back on A4
// upright, with no source of its own.
TEST(PrintQueueOnScreen, APaperChosenInThePrintDialogIsChangedBackInThePageSetUp) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TScreenDriver driver;
    std::vector<AnsiString> sizes, sources;
    AnsiString size, source;
    std::string turned, upright;
    const int result = driver.Run(RunQueuePrintWindow, [&](TScreenDriver& D) {
        OpenPrintDialog(D);
        OpenProperties(D);
        D.ChooseListItem(
            "the paper", [] { return Shown<QComboBox>("pageSizeCombo"); }, "A5");
        D.ClickButton(QString::fromUtf8("Альбомная"));
        D.Picture("printer-properties-a5");
        D.ClickButton("OK");
        D.ClickButton(QString::fromUtf8("Печать"));
        D.WaitFor("the editor after the print", [] { return !QApplication::activeModalWidget(); });
        if (queue.WaitForJob().rfind("%PDF", 0) == 0) turned = PageSize(queue.JobFile());
        std::filesystem::remove(queue.JobFile());

        D.Key("ctrl+g");
        auto* setup = D.WaitForWindow<TfrmRVPageSetup>("the page set-up");
        D.OnGui([&] {
            for (int i = 0; i < setup->cmbSize->Items()->Count(); ++i) {
                const AnsiString name = setup->cmbSize->Items()->Strings(i);
                sizes.push_back(name.substr(0, name.find(' ')));
            }
            for (int i = 0; i < setup->cmbSource->Items()->Count(); ++i)
                sources.push_back(setup->cmbSource->Items()->Strings(i));
            size = setup->cmbSize->Text();
            source = setup->cmbSource->Text();
        });
        D.Picture("page-setup-after-a5");
        D.Click(setup->rgOrientation->Buttons(0));
        D.WaitFor("upright", [&] { return setup->rgOrientation->ItemIndex() == 0; });
        D.OnGui([&] { setup->cmbSize->SetFocus(); });
        D.WaitFor("the paper list", [&] { return setup->cmbSize->Focused(); });
        D.Key("Up");
        D.WaitFor("A4", [&] { return setup->cmbSize->Text() == "A4"; });
        D.Click(setup->btnOk);
        D.WaitFor("the editor again", [] { return !QApplication::activeModalWidget(); });
        PrintThroughTheDialog(D);
        D.WaitFor("the editor after the print", [] { return !QApplication::activeModalWidget(); });
        D.CloseWindow("the editor");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::regex_match(turned, std::regex("595(\\.[0-9]+)? x 4(19|20)(\\.[0-9]+)? pts \\(A5\\)")))
        << turned;
    EXPECT_EQ(sizes, (std::vector<AnsiString>{"A3", "A4", "A5", "B5", "Letter", "Legal", "Executive"}));
    EXPECT_EQ(size, "A5");
    EXPECT_EQ(sources, std::vector<AnsiString>{"Автоматический выбор"_cp});
    EXPECT_EQ(source, "Автоматический выбор"_cp);
    ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    upright = PageSize(queue.JobFile());
    EXPECT_TRUE(std::regex_match(upright, std::regex("595(\\.[0-9]+)? x 84[12](\\.[0-9]+)? pts \\(A4\\)")))
        << upright;
    const std::string options = queue.JobOptions();
    EXPECT_TRUE(HasOption(options, "media=A4")) << options;
    EXPECT_EQ(options.find("media-source"), std::string::npos) << options;
    EXPECT_EQ(options.find("InputSlot"), std::string::npos) << options;
}

// Ctrl+P in the results on a queue closed to jobs: the box says under
// "Ошибка" that the printer did not take the report and why, no job is
// there, and the window goes on: once the queue takes jobs again, Ctrl+P
// prints the report on it. On the queue stopped then, the report is said
// to wait, and it prints when the queue goes on.
TEST(PrintQueueOnScreen, TheResultsPrintOnAQueueClosedToJobsIsToldAndPrintsWhenItOpens) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    ASSERT_TRUE(queue.Administer("cupsreject -r 'Замена картриджа'"));
    // A device made for a queue of this name by an earlier test is made anew.
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    TScreenDriver driver;
    TScreenDriver::TBox box, held;
    int refusedJobs = -1;
    bool opened = false, stopped = false;
    std::string printed, title;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        D.WaitForWindow<TResult_Form>("the results");
        PrintThroughTheDialog(D);
        box = D.WaitForMessageBox("the queue's refusal");
        D.Picture("queue-refused");
        D.Key("Return");
        D.WaitForNoMessageBox("the box to close");
        D.WaitForWindow<TResult_Form>("the results after the refusal");
        refusedJobs = queue.JobCount();
        opened = queue.Administer("cupsaccept");
        PrintThroughTheDialog(D);
        D.WaitForWindow<TResult_Form>("the results after printing");
        // The job is written before the queue stops, which would hold it.
        printed = queue.WaitForJob();
        title = queue.JobTitle();
        std::filesystem::remove(queue.JobFile());
        stopped = queue.Administer("cupsdisable -r 'Профилактика'");
        PrintThroughTheDialog(D);
        held = D.WaitForMessageBox("the held report");
        D.Picture("queue-stopped");
        D.Key("Return");
        D.WaitForNoMessageBox("the box to close");
        D.CloseWindow("the results");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(box.Title.toStdString(), "Ошибка");
    EXPECT_EQ(box.Text.toStdString(), "Принтер «LuvoraPdf» не принял документ: очередь печати не принимает "
                                      "задания (Замена картриджа). Документ не напечатан. Разрешите приём "
                                      "заданий в настройках принтера или выберите другой принтер и "
                                      "напечатайте документ ещё раз.");
    EXPECT_EQ(box.Buttons, std::vector<QString>{"OK"});
    EXPECT_EQ(refusedJobs, 0) << "a job of the refused print";
    ASSERT_TRUE(opened);
    EXPECT_EQ(printed.rfind("%PDF", 0), 0u) << "the queue wrote no PDF once it took jobs";
    EXPECT_EQ(title, "Результаты тестирования — Иванов Петр Сергеевич");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(held.Title.toStdString(), "Информация");
    EXPECT_EQ(held.Text.toStdString(), "Принтер «LuvoraPdf» остановлен (Профилактика). Документ ещё не "
                                       "напечатан: он ждёт в очереди печати и "
                                       "будет напечатан, когда работу принтера возобновят.");
    EXPECT_EQ(held.Buttons, std::vector<QString>{"OK"});
    EXPECT_EQ(queue.JobAttributes()["job-state"], "pending");
    EXPECT_FALSE(std::filesystem::exists(queue.JobFile())) << "a stopped queue printed";
    ASSERT_TRUE(queue.Administer("cupsenable"));
    EXPECT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF when it went on";
    EXPECT_EQ(queue.JobCount(), 2);
}

// Ctrl+P in the results past a file-size limit on the program (as
// `prlimit --fsize` sets one): a box under "Ошибка" says that the document
// could not be written for the printer, why and what to do, and no job
// reaches the queue; without the limit the next Ctrl+P prints the report
// whole on the same queue.
TEST(PrintQueueOnScreen, TheResultsPrintPastAFileSizeLimitIsToldAndTheNextPrintsWhole) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    TScreenDriver driver;
    TScreenDriver::TBox box;
    int refusedJobs = -1;
    std::string info;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        D.WaitForWindow<TResult_Form>("the results");
        {
            // Nothing else the test writes meanwhile: the pictures wait.
            TFileSizeLimit limit(20000);
            PrintThroughTheDialog(D);
            box = D.WaitForMessageBox("the print past the limit");
        }
        D.Picture("spool-past-limit");
        D.Key("Return");
        D.WaitForNoMessageBox("the box to close");
        refusedJobs = queue.JobCount();
        PrintThroughTheDialog(D);
        D.WaitForWindow<TResult_Form>("the results after printing");
        if (queue.WaitForJob().rfind("%PDF", 0) == 0) info = ShellOutput("pdfinfo '" + queue.JobFile() + "'");
        D.CloseWindow("the results");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(box.Title.toStdString(), "Ошибка");
    const std::string text = box.Text.toStdString();
    EXPECT_EQ(
        text.rfind("Не удалось записать документ для печати на принтере «LuvoraPdf» во временную папку «", 0),
        0u)
        << text;
    EXPECT_NE(text.find("»: файл больше, чем позволено записать ("), std::string::npos) << text;
    EXPECT_TRUE(
        text.ends_with(". Документ не напечатан. Запустите программу без ограничения на размер файлов и "
                       "напечатайте документ ещё раз."))
        << text;
    EXPECT_EQ(box.Buttons, std::vector<QString>{"OK"});
    EXPECT_EQ(refusedJobs, 0) << "a broken job reached the queue";
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +[1-9]"))) << "the report printed after: " << info;
    EXPECT_EQ(queue.JobCount(), 1);
}

// Ctrl+P in the results with the print scheduler stopped, as a print server
// that takes connections and never answers: the window answers all along
// (each look at it comes back at once, and its picture is taken while the
// program waits), and within ten seconds a box under "Информация" says that
// the print system does not answer and the report can go into a PDF file
// only, whose dialog then comes (cancelled here). Once the scheduler goes
// on, Ctrl+P prints the report.
TEST(PrintQueueOnScreen, TheResultsPrintWithThePrintSystemStoppedIsToldAndPrintsOnceItGoesOn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    TScreenDriver driver;
    TScreenDriver::TBox box;
    bool stopped = false;
    auto told = std::chrono::milliseconds::max(), slowestLook = std::chrono::milliseconds(0);
    std::string printed;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        D.WaitForWindow<TResult_Form>("the results");
        {
            TSchedulerStop stop(queue, std::chrono::seconds(60));
            stopped = stop.Stopped();
            const auto start = std::chrono::steady_clock::now();
            D.Key("ctrl+p");
            bool pictured = false;
            for (;;) {
                const auto look = std::chrono::steady_clock::now();
                const bool shown = D.OnGui<bool>(
                    [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
                slowestLook = std::max(slowestLook, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::steady_clock::now() - look));
                told = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
                if (shown || told > PatientBound(std::chrono::seconds(60))) break;
                if (!std::exchange(pictured, true)) D.Picture("print-system-waited-for");
            }
            box = D.WaitForMessageBox("the print system's silence");
            D.Picture("print-system-silent");
            D.Key("Return");
            D.WaitForFileDialog("the PDF file's dialog");
            D.Key("Escape");
            D.WaitForWindow<TResult_Form>("the results after the PDF file's dialog");
        }
        // Until the program hears the scheduler again.
        const auto until = std::chrono::steady_clock::now() + PatientBound(std::chrono::seconds(30));
        while (CupsQueues().Names.empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PrintThroughTheDialog(D);
        D.WaitForWindow<TResult_Form>("the results after printing");
        printed = queue.WaitForJob();
        D.CloseWindow("the results");
    });
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(stopped);
    EXPECT_LT(told, PatientBound(std::chrono::seconds(10)));
    EXPECT_LT(slowestLook, PatientBound(std::chrono::seconds(1)))
        << "the window did not answer while it waited";
    EXPECT_EQ(box.Title.toStdString(), "Информация");
    EXPECT_EQ(
        box.Text.toStdString(),
        "Система печати не отвечает: ответа нет дольше 5 секунд. Документ можно напечатать только в файл "
        "PDF: выберите его в следующем окне. Проверьте, что служба печати работает, а сервер печати "
        "доступен, и напечатайте документ на принтере ещё раз.");
    EXPECT_EQ(box.Buttons, std::vector<QString>{"OK"});
    EXPECT_EQ(printed.rfind("%PDF", 0), 0u) << "the queue wrote no PDF once the scheduler went on";
    EXPECT_EQ(queue.JobCount(), 1);
}

// Clicks Button and waits for the message box it brings, looking at the
// window all along: answers the box, how long it took and the slowest look.
struct TToldAfterLooks {
    TScreenDriver::TBox Box;
    std::chrono::milliseconds Told{0}, SlowestLook{0};
};
TToldAfterLooks ToldAfterLooks(TScreenDriver& D, const std::function<void()>& Act, const std::string& What) {
    TToldAfterLooks seen;
    const auto start = std::chrono::steady_clock::now();
    Act();
    for (;;) {
        const auto look = std::chrono::steady_clock::now();
        const bool shown = D.OnGui<bool>(
            [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
        const auto now = std::chrono::steady_clock::now();
        seen.SlowestLook =
            std::max(seen.SlowestLook, std::chrono::duration_cast<std::chrono::milliseconds>(now - look));
        seen.Told = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
        if (shown || seen.Told > PatientBound(std::chrono::seconds(60))) break;
    }
    seen.Box = D.WaitForMessageBox(What);
    return seen;
}
TToldAfterLooks ToldAfterLooks(TScreenDriver& D, TControl* Button, const std::string& What) {
    return ToldAfterLooks(
        D, [&] { D.Click(Button); }, What);
}

// "Печать..." in the results before a print server that takes no
// connection: within ten seconds, the window answering all along, a box
// under "Информация" warns that the print system does not answer and that
// the preview's pages are laid out without a printer, and the preview then
// shows. Its page set-up and its print each say so too in words of their
// own: the page set-up under "Ошибка", and does not show, the preview
// staying; the print under "Информация", that the report can go into a PDF
// file only, whose dialog then comes (cancelled here, which closes the
// preview as a print dialog cancelled does). Once the server answers again,
// the preview's print prints the report on the queue.
TEST(PrintQueueOnScreen,
     TheResultsPreviewBeforeAPrintServerThatTakesNoConnectionSaysSoAndPrintsOnceItAnswers) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    TScreenDriver driver;
    std::optional<TStallingPrintServer> server;
    TToldAfterLooks opened, setUp, print;
    std::string printed;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        TResult_Form* results = D.WaitForWindow<TResult_Form>("the results");
        // The print system's library keeps the server of each thread: the
        // GUI thread's is told of the new one.
        D.OnGui([&] { server.emplace(queue, 0, std::chrono::seconds(90), TStall::AcceptsNothing); });
        opened = ToldAfterLooks(D, results->SpeedButton2, "the preview's silence");
        D.Picture("preview-opened-silent");
        D.Key("Return");
        TfrmRVPreview* preview = D.WaitForWindow<TfrmRVPreview>("the preview after its silence was told");
        D.Picture("preview-shown-after-silence");
        setUp = ToldAfterLooks(D, preview->SpeedButton6, "the page set-up's silence");
        D.Picture("preview-page-setup-silent");
        D.Key("Return");
        D.WaitForNoMessageBox("the box to close");
        print = ToldAfterLooks(D, preview->SpeedButton5, "the print's silence");
        D.Picture("preview-print-silent");
        D.Key("Return");
        D.WaitForFileDialog("the PDF file's dialog");
        D.Picture("preview-print-silent-pdf-file");
        D.Key("Escape");
        results = D.WaitForWindow<TResult_Form>("the results after the PDF file's dialog");
        server->AnswerAgain();
        D.Click(results->SpeedButton2);
        preview = D.WaitForWindow<TfrmRVPreview>("the preview once the server answers");
        D.Click(preview->SpeedButton5);
        D.WaitForFocus("the print dialog", [] {
            QWidget* dialog = QApplication::activeModalWidget();
            return dialog && dialog->inherits("QPrintDialog") && dialog->isVisible()
                       ? (unsigned long)dialog->winId()
                       : 0ul;
        });
        D.ClickButton(QString::fromUtf8("Печать"));
        D.WaitForWindow<TResult_Form>("the results after printing");
        printed = queue.WaitForJob();
        D.CloseWindow("the results");
    });
    // On the thread the program ran on, whose library was told of it.
    server.reset();
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    const std::string unanswered = "Система печати не отвечает: ответа нет дольше 5 секунд. ",
                      advice = "Проверьте, что служба печати работает, а сервер печати доступен, и ";
    struct TTold {
        const char* Name;
        const TToldAfterLooks& Seen;
        std::string Title, Text;
    };
    const TTold told[] = {
        {"the preview", opened, "Информация",
         unanswered +
             "Просмотр покажет страницы, размеченные без принтера, на бумаге, которую программа берёт без "
             "него, и на принтере они могут выйти иначе. Проверьте, что служба печати работает, а сервер "
             "печати доступен: параметры страницы и печать из просмотра спросят систему печати ещё раз."},
        {"the page set-up", setUp, "Ошибка",
         unanswered + "Параметры страницы не открыты. " + advice + "откройте параметры страницы ещё раз."},
        {"the print", print, "Информация",
         unanswered + "Документ можно напечатать только в файл PDF: выберите его в следующем окне. " +
             advice + "напечатайте документ на принтере ещё раз."},
    };
    for (const TTold& t : told) {
        SCOPED_TRACE(t.Name);
        EXPECT_LT(t.Seen.Told, PatientBound(std::chrono::seconds(10)));
        EXPECT_LT(t.Seen.SlowestLook, PatientBound(std::chrono::seconds(1)))
            << "the window did not answer while it waited";
        EXPECT_EQ(t.Seen.Box.Title.toStdString(), t.Title);
        EXPECT_EQ(t.Seen.Box.Text.toStdString(), t.Text);
        EXPECT_EQ(t.Seen.Box.Buttons, std::vector<QString>{"OK"});
    }
    EXPECT_EQ(printed.rfind("%PDF", 0), 0u) << "the queue wrote no PDF once the server answered";
    EXPECT_EQ(queue.JobCount(), 1);
}

// Ctrl+P in the results before a print server that passes the report
// whole to the scheduler and loses the scheduler's answer: within ten
// seconds, the window answering all along, a box under "Предупреждение"
// with the warning icon says that the report was sent to the printer and
// the print system did not confirm it, and to look at the printer's queue
// before printing it again; not that it was not printed, which would have
// it printed twice. The queue prints the report once.
TEST(PrintQueueOnScreen, TheResultsPrintWhoseAnswerIsLostAfterTheHandOverIsToldSentAndPrintsOnce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    TScreenDriver driver;
    std::optional<TStallingPrintServer> server;
    TToldAfterLooks told;
    int lost = -1;
    std::string printed;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        D.WaitForWindow<TResult_Form>("the results");
        // The print system's library keeps the server of each thread: the
        // GUI thread's is told of the new one.
        D.OnGui([&] { server.emplace(queue, 0, std::chrono::seconds(90), TStall::LosesTheJobsAnswer); });
        ShowPrintDialog(D);
        // The pointer may rest where an earlier test clicked the same
        // button, and the typing tool then waits long for it to move there:
        // it moves away first, outside the time told.
        D.MouseTo(QPoint(1, 1));
        told = ToldAfterLooks(
            D, [&] { D.ClickButton(QString::fromUtf8("Печать")); }, "the lost answer");
        D.Picture("print-sent-unconfirmed");
        D.Key("Return");
        D.WaitForNoMessageBox("the box to close");
        D.WaitForWindow<TResult_Form>("the results after the print");
        D.OnGui([&] {
            lost = server->JobAnswersLost();
            server.reset();
        });
        printed = queue.WaitForJob();
        D.CloseWindow("the results");
    });
    server.reset();
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lost, 1);
    EXPECT_LT(told.Told, PatientBound(std::chrono::seconds(10)));
    EXPECT_LT(told.SlowestLook, PatientBound(std::chrono::seconds(1)))
        << "the window did not answer while it waited";
    EXPECT_EQ(told.Box.Title.toStdString(), "Предупреждение");
    EXPECT_EQ(told.Box.Icon, QMessageBox::Warning);
    EXPECT_EQ(
        told.Box.Text.toStdString(),
        "Документ передан принтеру «LuvoraPdf», но система печати не подтвердила, что приняла его: ответа "
        "нет дольше 5 секунд. Документ может быть уже в очереди печати или напечатан: посмотрите очередь "
        "принтера, прежде чем печатать документ ещё раз.");
    EXPECT_EQ(told.Box.Buttons, std::vector<QString>{"OK"});
    EXPECT_EQ(printed.rfind("%PDF", 0), 0u) << "the report sent did not print";
    EXPECT_EQ(queue.JobCount(), 1);
}

// Ctrl+P, "Печать..." and the preview's print in the results before a
// print server that resets every connection: each names the server and
// says that it does not answer, in the words of its act, at once and never
// that there is no printer; the print dialog does not show, the preview
// does, and the prints ask for a PDF file (cancelled here). Nothing
// reaches the queue.
TEST(PrintQueueOnScreen, TheResultsPrintAndPreviewBeforeAPrintServerThatResetsEveryConnectionNameIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    TScreenDriver driver;
    std::optional<TStallingPrintServer> server;
    std::string name;
    TToldAfterLooks print, opened, previewPrint;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        TResult_Form* results = D.WaitForWindow<TResult_Form>("the results");
        D.OnGui([&] {
            server.emplace(queue, 0, std::chrono::seconds(90), TStall::ResetsConnections);
            name = std::getenv("CUPS_SERVER");
        });
        print = ToldAfterLooks(
            D, [&] { D.Key("ctrl+p"); }, "the print's unreachable server");
        D.Picture("print-server-resets");
        D.Key("Return");
        D.WaitForFileDialog("the PDF file's dialog");
        D.Key("Escape");
        results = D.WaitForWindow<TResult_Form>("the results after the print");
        opened = ToldAfterLooks(D, results->SpeedButton2, "the preview's unreachable server");
        D.Picture("preview-server-resets");
        D.Key("Return");
        TfrmRVPreview* preview = D.WaitForWindow<TfrmRVPreview>("the preview after its box");
        previewPrint = ToldAfterLooks(D, preview->SpeedButton5, "the preview print's unreachable server");
        D.Picture("preview-print-server-resets");
        D.Key("Return");
        D.WaitForFileDialog("the PDF file's dialog of the preview's print");
        D.Key("Escape");
        D.WaitForWindow<TResult_Form>("the results after the preview");
        D.OnGui([&] { server.reset(); });
        D.CloseWindow("the results");
    });
    server.reset();
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    const std::string heard = "Сервер печати «" + name + "» не отвечает: соединение с ним обрывается. ",
                      advice = "Проверьте, что служба печати работает, а сервер печати доступен";
    struct TTold {
        const char* Name;
        const TToldAfterLooks& Seen;
        std::string Title, Text;
    };
    const std::string intoPdf =
        heard + "Документ можно напечатать только в файл PDF: выберите его в следующем окне. " + advice +
        ", и напечатайте документ на принтере ещё раз.";
    const TTold told[] = {
        {"Ctrl+P", print, "Информация", intoPdf},
        {"the preview", opened, "Информация",
         heard +
             "Просмотр покажет страницы, размеченные без принтера, на бумаге, которую программа берёт без "
             "него, и на принтере они могут выйти иначе. " +
             advice + ": параметры страницы и печать из просмотра спросят систему печати ещё раз."},
        {"the preview's print", previewPrint, "Информация", intoPdf},
    };
    for (const TTold& t : told) {
        SCOPED_TRACE(t.Name);
        EXPECT_LT(t.Seen.Told, PatientBound(std::chrono::seconds(3))) << "told only after a wait";
        EXPECT_EQ(t.Seen.Box.Title.toStdString(), t.Title);
        EXPECT_EQ(t.Seen.Box.Text.toStdString(), t.Text);
        EXPECT_EQ(t.Seen.Box.Buttons, std::vector<QString>{"OK"});
    }
    EXPECT_EQ(queue.JobCount(), 0);
}

// Ctrl+P, "Печать...", the preview's page set-up and its print in the
// results before a print server that answers every request with an HTTP
// refusal (a password asked for, its policy admitting other machines only,
// no print service at the address, down for now): each names the server
// and its refusal in the words of its act, at once; no dialog shows
// beside the box, which says of a print that the report can go into a PDF
// file only, whose dialog comes once the box is answered (cancelled here);
// the preview shows after its box and its page set-up does not show.
// Nothing reaches the queue.
TEST(PrintQueueOnScreen, TheResultsPrintPreviewAndPageSetUpBeforeARefusingPrintServerNameItsRefusal) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    struct TCase {
        int Status;
        // What the refusal means, what to do, and what joins it to the act
        // again.
        std::string Why, Advice, And;
    };
    const std::string admin = "Попросите администратора сервера печати разрешить печать с этого компьютера";
    const TCase cases[] = {
        {401, "нужен вход по имени и паролю", admin, " и "},
        {403, "доступ запрещён", admin, " и "},
        {404, "служба печати по этому адресу не найдена", "Проверьте, что адрес сервера печати задан верно",
         ", и "},
        {503, "служба печати временно недоступна", "Подождите немного", " и "},
    };
    // What each act was told before each server, and the server's name.
    struct TSeen {
        TToldAfterLooks Print, Opened, SetUp, PreviewPrint;
        std::string Name;
        int Refused = 0;
    };
    std::vector<TSeen> seen(std::size(cases));
    TScreenDriver driver;
    std::optional<TStallingPrintServer> server;
    bool dialogShown = false;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        TResult_Form* results = D.WaitForWindow<TResult_Form>("the results");
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const TCase& c = cases[i];
            TSeen& s = seen[i];
            const std::string status = std::to_string(c.Status);
            // The print system's library keeps the server of each thread:
            // the GUI thread's is told of the new one.
            D.OnGui([&] {
                server.emplace(queue, 0, std::chrono::seconds(90), TStall::Refuses, c.Status);
                s.Name = std::getenv("CUPS_SERVER");
            });
            s.Print = ToldAfterLooks(
                D, [&] { D.Key("ctrl+p"); }, "the print's refusal");
            D.OnGui([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && qobject_cast<QDialog*>(w) && !qobject_cast<QMessageBox*>(w))
                        dialogShown = true;
            });
            D.Picture("print-server-refuses-" + status);
            D.Key("Return");
            D.WaitForFileDialog("the PDF file's dialog");
            D.Key("Escape");
            results = D.WaitForWindow<TResult_Form>("the results after the print");
            s.Opened = ToldAfterLooks(D, results->SpeedButton2, "the preview's refusal");
            D.Picture("preview-server-refuses-" + status);
            D.Key("Return");
            TfrmRVPreview* preview = D.WaitForWindow<TfrmRVPreview>("the preview after its box");
            s.SetUp = ToldAfterLooks(D, preview->SpeedButton6, "the page set-up's refusal");
            D.Picture("preview-page-setup-server-refuses-" + status);
            D.Key("Return");
            D.WaitForNoMessageBox("the box to close");
            preview = D.WaitForWindow<TfrmRVPreview>("the preview after its page set-up");
            s.PreviewPrint = ToldAfterLooks(D, preview->SpeedButton5, "the preview print's refusal");
            D.Picture("preview-print-server-refuses-" + status);
            D.Key("Return");
            D.WaitForFileDialog("the PDF file's dialog of the preview's print");
            D.Key("Escape");
            D.WaitForWindow<TResult_Form>("the results after the preview");
            D.OnGui([&] {
                s.Refused = server->Refused();
                server.reset();
            });
        }
        D.CloseWindow("the results");
    });
    server.reset();
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(dialogShown) << "a dialog beside the box";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        const TSeen& s = seen[i];
        SCOPED_TRACE(c.Status);
        const std::string head = "Сервер печати «" + s.Name + "» отвечает отказом: " + c.Why + " (HTTP " +
                                 std::to_string(c.Status) + "). ",
                          printed = head +
                                    "Документ можно напечатать только в файл PDF: выберите его в следующем "
                                    "окне. " +
                                    c.Advice + c.And + "напечатайте документ на принтере ещё раз.";
        struct TTold {
            const char* Name;
            const TToldAfterLooks& Seen;
            std::string Title, Text;
            QMessageBox::Icon Icon;
        };
        const TTold told[] = {
            {"Ctrl+P", s.Print, "Информация", printed, QMessageBox::Warning},
            {"the preview", s.Opened, "Информация",
             head +
                 "Просмотр покажет страницы, размеченные без принтера, на бумаге, которую программа берёт "
                 "без "
                 "него, и на принтере они могут выйти иначе. " +
                 c.Advice + ": параметры страницы и печать из просмотра спросят систему печати ещё раз.",
             QMessageBox::Warning},
            {"the preview's page set-up", s.SetUp, "Ошибка",
             head + "Параметры страницы не открыты. " + c.Advice + c.And +
                 "откройте параметры страницы ещё раз.",
             QMessageBox::Critical},
            {"the preview's print", s.PreviewPrint, "Информация", printed, QMessageBox::Warning},
        };
        for (const TTold& t : told) {
            SCOPED_TRACE(t.Name);
            EXPECT_LT(t.Seen.Told, PatientBound(std::chrono::seconds(3))) << "told only after a wait";
            EXPECT_EQ(t.Seen.Box.Title.toStdString(), t.Title);
            EXPECT_EQ(t.Seen.Box.Text.toStdString(), t.Text);
            EXPECT_EQ(t.Seen.Box.Icon, t.Icon);
            EXPECT_EQ(t.Seen.Box.Buttons, std::vector<QString>{"OK"});
        }
        EXPECT_GE(s.Refused, 4) << "the server was not asked";
    }
    EXPECT_EQ(queue.JobCount(), 0);
}

// The titles of the program's dialogs shown, message boxes left out.
std::vector<std::string> DialogsShown() {
    std::vector<std::string> titles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w) && !qobject_cast<QMessageBox*>(w))
            titles.push_back(w->windowTitle().toStdString());
    return titles;
}

// Runs Act and looks at the windows until a message box shows, as
// ToldAfterLooks does; a window other than the print dialog that shows
// meanwhile (a question of the toolkit's own) is noted in Others and
// closed, so that the road goes on to the box.
TToldAfterLooks ToldPastOtherWindows(TScreenDriver& D, const std::function<void()>& Act,
                                     const std::string& What, std::vector<std::string>& Others) {
    TToldAfterLooks seen;
    const auto start = std::chrono::steady_clock::now();
    Act();
    for (;;) {
        const auto look = std::chrono::steady_clock::now();
        std::string other;
        const bool shown = D.OnGui<bool>([&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (qobject_cast<QMessageBox*>(modal)) return true;
            if (auto* dialog = qobject_cast<QDialog*>(modal);
                dialog && dialog->isVisible() && !dialog->inherits("QPrintDialog")) {
                other = dialog->windowTitle().toStdString();
                dialog->reject();
            }
            return false;
        });
        const auto now = std::chrono::steady_clock::now();
        seen.SlowestLook =
            std::max(seen.SlowestLook, std::chrono::duration_cast<std::chrono::milliseconds>(now - look));
        seen.Told = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
        if (!other.empty()) Others.push_back(other);
        if (shown || seen.Told > PatientBound(std::chrono::seconds(60))) break;
    }
    seen.Box = D.WaitForMessageBox(What);
    return seen;
}

// Ctrl+P in the results while the print server answers, and "Печать" once
// it has begun to refuse every request with an HTTP status (a password
// asked for, its policy admitting other machines only, no print service at
// the address, its own fault, down for now) or to reset every connection,
// on the network and on a socket; or while it refuses the job's request
// alone (one it did not understand, one it takes at no such address). The
// box under "Ошибка" names the server and its refusal, or that it does
// not answer, with the printer, at once: not a printer missing from the
// system, nor a print service down for a refusal. No window of the
// toolkit's own asks for a password, the print dialog is closed under the
// box and does not come back after it, and the results take the keyboard
// again. Nothing reaches the queue; with the server gone Ctrl+P prints the
// report once.
TEST(PrintQueueOnScreen, TheResultsPrintRefusedOnceItsDialogIsOpenNamesTheServerAndItsRefusal) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    Printer()->SetPrinterIndex(Printer()->PrinterIndex());
    TTempFolder folder;
    gResultsFolder = folder.Path();
    const std::string admin =
                          "Попросите администратора сервера печати разрешить печать с этого компьютера и ",
                      address =
                          "Проверьте, что адрес сервера печати задан верно, а служба печати работает, и ",
                      refuses = "отвечает отказом (принтер «LuvoraPdf»): ";
    struct TCase {
        const char* Name;
        TStall Stall;
        int Status;
        TStallPlace Place;
        // What the box says of the server, after its name, and what to do
        // before the print again.
        std::string Heard, Advice;
    };
    const TCase cases[] = {
        {"401 on the network", TStall::Refuses, 401, TStallPlace::AsItsStall,
         refuses + "нужен вход по имени и паролю (HTTP 401)", admin},
        {"401 on a socket", TStall::Refuses, 401, TStallPlace::OnSocket,
         refuses + "нужен вход по имени и паролю (HTTP 401)", admin},
        {"403 on a socket", TStall::Refuses, 403, TStallPlace::OnSocket,
         refuses + "доступ запрещён (HTTP 403)", admin},
        {"404 on the network", TStall::Refuses, 404, TStallPlace::AsItsStall,
         refuses + "служба печати по этому адресу не найдена (HTTP 404)",
         "Проверьте, что адрес сервера печати задан верно, и "},
        {"500 on a socket", TStall::Refuses, 500, TStallPlace::OnSocket,
         refuses + "ошибка на сервере (HTTP 500)", address},
        {"503 on the network", TStall::Refuses, 503, TStallPlace::AsItsStall,
         refuses + "служба печати временно недоступна (HTTP 503)", "Подождите немного и "},
        {"resets on the network", TStall::ResetsConnections, 0, TStallPlace::AsItsStall,
         "не отвечает (принтер «LuvoraPdf»): соединение с ним обрывается",
         "Проверьте, что служба печати работает, а сервер печати доступен, и "},
        {"resets on a socket", TStall::ResetsConnections, 0, TStallPlace::OnSocket,
         "не отвечает (принтер «LuvoraPdf»): соединение с ним обрывается",
         "Проверьте, что служба печати работает, а сервер печати доступен, и "},
        {"the job's request, 400", TStall::RefusesTheJob, 400, TStallPlace::AsItsStall,
         refuses + "сервер не понял запрос (HTTP 400)", address},
        {"the job's request, 405 on a socket", TStall::RefusesTheJob, 405, TStallPlace::OnSocket,
         refuses + "сервер не принимает такой запрос по этому адресу (HTTP 405)", address},
    };
    struct TSeen {
        std::string Name;
        TToldAfterLooks Told;
        // The toolkit's windows met on the way to the box, the dialogs under
        // the box, and those shown once it closed.
        std::vector<std::string> Others, UnderTheBox, Back;
        int Refused = 0;
    };
    std::vector<TSeen> seen(std::size(cases));
    TScreenDriver driver;
    std::optional<TStallingPrintServer> server;
    std::string printed;
    const int result = driver.Run(RunResultsWindow, [&](TScreenDriver& D) {
        D.WaitForWindow<TResult_Form>("the results");
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const TCase& c = cases[i];
            TSeen& s = seen[i];
            // The print system's library keeps the server of each thread:
            // the GUI thread's is told of the new one. It answers until told
            // to stall, but for the job's request.
            D.OnGui([&] {
                const int answered = c.Stall == TStall::RefusesTheJob ? 0 : std::numeric_limits<int>::max();
                server.emplace(queue, answered, std::chrono::seconds(90), c.Stall, c.Status, c.Place);
                s.Name = std::getenv("CUPS_SERVER");
            });
            ShowPrintDialog(D);
            if (c.Stall != TStall::RefusesTheJob) server->StallNow();
            D.MouseTo(QPoint(1, 1));
            s.Told = ToldPastOtherWindows(
                D, [&] { D.ClickButton(QString::fromUtf8("Печать")); }, "the refusal after the dialog",
                s.Others);
            s.UnderTheBox = D.OnGui<std::vector<std::string>>(DialogsShown);
            D.Picture(std::string("refused-after-dialog-") + c.Name);
            D.Key("Return");
            D.WaitForNoMessageBox("the box to close");
            D.WaitFor("the results, or a window over them", [] {
                if (QWidget* modal = QApplication::activeModalWidget()) return modal->isVisible();
                return dynamic_cast<TResult_Form*>(TScreenDriver::ShownForm()) != nullptr;
            });
            s.Back = D.OnGui<std::vector<std::string>>([] {
                std::vector<std::string> back = DialogsShown();
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
                return back;
            });
            D.WaitForWindow<TResult_Form>("the results after the box");
            D.OnGui([&] {
                s.Refused = server->Refused();
                server.reset();
            });
        }
        PrintThroughTheDialog(D);
        D.WaitForWindow<TResult_Form>("the results after printing");
        printed = queue.WaitForJob();
        D.CloseWindow("the results");
    });
    server.reset();
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        const TSeen& s = seen[i];
        SCOPED_TRACE(c.Name);
        EXPECT_LT(s.Told.Told, PatientBound(std::chrono::seconds(3))) << "told only after a wait";
        EXPECT_EQ(s.Told.Box.Title.toStdString(), "Ошибка");
        EXPECT_EQ(s.Told.Box.Text.toStdString(), "Сервер печати «" + s.Name + "» " + c.Heard +
                                                     ". Документ не напечатан. " + c.Advice +
                                                     "напечатайте документ ещё раз.");
        EXPECT_EQ(s.Told.Box.Icon, QMessageBox::Critical);
        EXPECT_EQ(s.Told.Box.Buttons, std::vector<QString>{"OK"});
        EXPECT_EQ(s.Others, std::vector<std::string>{}) << "a window of the toolkit's asked on the way";
        EXPECT_EQ(s.UnderTheBox, std::vector<std::string>{}) << "a print window left under the box";
        EXPECT_EQ(s.Back, std::vector<std::string>{}) << "a window came back after the box";
        if (c.Stall != TStall::ResetsConnections) {
            EXPECT_GE(s.Refused, 1) << "the server refused nothing";
        }
    }
    EXPECT_EQ(printed.rfind("%PDF", 0), 0u) << "the queue wrote no PDF once the server was gone";
    EXPECT_EQ(queue.JobCount(), 1);
}

} // namespace
