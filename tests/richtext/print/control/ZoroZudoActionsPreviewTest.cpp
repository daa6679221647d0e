// The print-preview action: the preview window over the editor's pages,
// printing from it, its page set-up, an empty document, another window
// class, Ctrl+P in a report window that holds both print actions, and the
// whole road on the system's own printer, also before a print server that
// stalls or refuses.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>

#include "ActionTesting.h"
#include "DialogTesting.h"
#include "platform/gui/Mask.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/print/control/PageSetupRVFrm.h"
#include "richtext/print/control/PreviewRVFrm.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

class PreviewAction : public ActionTest {
protected:
    void TearDown() override {
        RVAHeaderInfo().Text = "- &p -";
        RVAFooterInfo().Text.clear();
    }
};

TEST_F(PreviewAction, ThePreviewShowsTheEditorsPagesWithTheirHeaders) {
    TActionWindow w(200);
    w.Panel->SetLanguage("Russian");
    auto* action = w.Add<TrvActionPrintPreview>();
    auto* print = new TRVPrint(&w.Form);
    std::vector<bool> previewed;
    print->OnPagePrepaint = [&](TCustomRVPrint*, int, TCanvas&, bool Preview, const TRect&, const TRect&) {
        previewed.push_back(Preview);
    };
    Dialogs.Answers.push_back(Play<TfrmRVPreview>(
        [&](TfrmRVPreview& window) {
            EXPECT_EQ(window.Caption(), "Предварительный просмотр"_cp);
            EXPECT_EQ(window.rvpp->RVPrint(), print);
            EXPECT_EQ(window.rvpp->PageNo(), 1);
            EXPECT_EQ(window.txtPageNo->Text(), "1");
            EXPECT_EQ(window.Label2->Caption(), "из 3"_cp);
            // Without a print action there is nothing to print with.
            EXPECT_FALSE(window.actPrint->Enabled());
            // The page set-up button works on the pages shown.
            auto* setup = dynamic_cast<TrvActionPageSetup*>(window.SpeedButton6->Action());
            ASSERT_NE(setup, nullptr);
            EXPECT_EQ(setup->ControlPanel().RVPrint(), print);
            EXPECT_EQ(setup->Caption(), "П&араметры страницы..."_cp);
            window.rvpp->Repaint();
            Pump();
        },
        mrOk));
    action->ExecuteTarget(w.Editor);
    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_EQ(Dialogs.Log[0].FormName, "frmRVPreview");
    EXPECT_TRUE(Printer.Log.empty());
    ASSERT_FALSE(previewed.empty());
    EXPECT_TRUE(previewed.front());
    // The window's handler is alone again.
    previewed.clear();
    print->FormatPages();
    TRecordingCanvas canvas;
    print->DrawPage(1, canvas, false);
    EXPECT_EQ(previewed.size(), 1u);
    for (const AnsiString& line : canvas.Log)
        EXPECT_EQ(line.find("'- 1 -'"), AnsiString::npos);
}

TEST_F(PreviewAction, PrintInThePreviewPrintsThroughThePrintAction) {
    struct TCase {
        const char* Name;
        int Result;
        bool PrintAction;
        std::size_t Pages;
    };
    const TCase cases[] = {
        {"print chosen", mrOk, true, 3},
        {"closed", mrCancel, true, 0},
        {"no print action", mrOk, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TActionWindow w(200);
        auto* action = w.Add<TrvActionPrintPreview>();
        if (c.PrintAction) w.Add<TrvActionPrint>()->Title = "Report";
        Printer.Pages.clear();
        Printer.Log.clear();
        Dialogs.Answers.push_back(Play<TfrmRVPreview>(
            [&](TfrmRVPreview& window) { EXPECT_EQ(window.actPrint->Enabled(), c.PrintAction); }, c.Result));
        Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
        action->ExecuteTarget(w.Editor);
        Dialogs.DialogAnswers.clear();
        ASSERT_EQ(Printer.Pages.size(), c.Pages);
        if (c.Pages) {
            EXPECT_EQ(Printer.Log.front(), "BeginDoc 'Report' copies=1");
            // One header a page, drawn once.
            int headers = 0;
            for (const AnsiString& line : Printer.Pages[1])
                if (line.find("'- 2 -'") != AnsiString::npos) ++headers;
            EXPECT_EQ(headers, 1);
        }
    }
}

TEST_F(PreviewAction, AnEmptyDocumentIsSaidAndShowsNoWindow) {
    TActionWindow w(0);
    w.Panel->SetLanguage("Russian");
    auto* action = w.Add<TrvActionPrintPreview>();
    action->ExecuteTarget(w.Editor);
    EXPECT_TRUE(Dialogs.Log.empty());
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Caption, "Печать"_cp);
    EXPECT_EQ(Boxes.Log[0].Text.rfind("Печатать нечего"_cp, 0), 0u) << Boxes.Log[0].Text;
}

TEST_F(PreviewAction, AnotherPreviewWindowIsMadeByItsFactory) {
    TActionWindow w(3);
    auto* action = w.Add<TrvActionPrintPreview>();
    action->Maximized = true;
    int made = 0;
    action->OnGetPreviewFormClass = [&](TObject*, TRVPreviewFormFactory& Factory) {
        Factory = [&](TComponent* Owner, const TRVADialogSettings& Settings) {
            ++made;
            return new TfrmRVPreview(Owner, Settings);
        };
    };
    Dialogs.Answers.push_back(Play<TfrmRVPreview>(
        [](TfrmRVPreview& window) { EXPECT_EQ(window.WindowState(), TWindowState::wsMaximized); }, mrCancel));
    action->ExecuteTarget(w.Editor);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Dialogs.Log.size(), 1u);

    // A factory that makes nothing is refused before anything is formatted.
    auto* print = new TRVPrint(&w.Form);
    action->OnGetPreviewFormClass = [](TObject*, TRVPreviewFormFactory& Factory) { Factory = nullptr; };
    try {
        action->ExecuteTarget(w.Editor);
        FAIL() << "no exception";
    } catch (const EZoroZudoError& e) {
        EXPECT_EQ(e.Message, "Preview form must be inherited from TfrmRVPreview");
    }
    EXPECT_EQ(print->FormatCounter(), 0);
}

TEST_F(PreviewAction, ThePagesAreSetUpAgainFromThePreview) {
    TActionWindow w(200);
    auto* action = w.Add<TrvActionPrintPreview>();
    auto* print = new TRVPrint(&w.Form);
    int changes = 0;
    Dialogs.Answers.push_back(Play<TfrmRVPreview>(
        [&](TfrmRVPreview& window) {
            int formats = print->FormatCounter();
            Dialogs.Answers.push_back(Play<TfrmRVPageSetup>([](TfrmRVPageSetup& setup) {
                setup.txtHText->SetText("Page &p");
                setup.seTop->SetValue(40);
            }));
            TBasicAction* setup = window.SpeedButton6->Action();
            ASSERT_NE(setup, nullptr);
            EXPECT_TRUE(setup->Execute());
            EXPECT_GT(print->FormatCounter(), formats);
            ++changes;
        },
        mrCancel));
    action->ExecuteTarget(w.Editor);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(Dialogs.Log.size(), 2u);
    // A window is logged when it closes: the page set-up first.
    EXPECT_EQ(Dialogs.Log[0].FormName, "frmRVPageSetup");
    EXPECT_EQ(RVAHeaderInfo().Text, "Page &p");
    EXPECT_EQ(print->TopMarginMM(), 40);

    // A page set-up action of the window's own takes the button.
    auto* own = w.Add<TrvActionPageSetup>();
    action->SetActionPageSetup(own);
    Dialogs.Answers.push_back(Play<TfrmRVPreview>(
        [&](TfrmRVPreview& window) { EXPECT_EQ(window.SpeedButton6->Action(), own); }, mrCancel));
    action->ExecuteTarget(w.Editor);
}

TEST_F(PreviewAction, CtrlPInAReportWindowRunsTheOneEnabledAction) {
    TActionWindow w(3);
    auto* preview = w.Add<TrvActionPrintPreview>();
    preview->SetShortCut(ShortCut('P', ssCtrl));
    // Printing goes through the preview: the print action keeps the key
    // but stays disabled, so the key is the preview's alone.
    auto* print = w.Add<TrvActionPrint>();
    print->SetShortCut(ShortCut('P', ssCtrl));
    print->Disabled = true;
    ShowWindow(w.Form);
    w.Editor->SetFocus();
    Pump();
    Dialogs.Answers.push_back(Play<TfrmRVPreview>([](TfrmRVPreview&) {}, mrCancel));
    Press(w.Editor, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_EQ(Dialogs.Log[0].FormName, "frmRVPreview");
    EXPECT_TRUE(Dialogs.DialogLog.empty());
}

// The system's printer on this machine, as a user meets it: pages in the
// preview whether or not a printer is there, and printing from the preview
// through the system's print dialog, which asks for a PDF file where there
// is no printer.
TEST_F(PreviewAction, OnTheSystemsPrinterThePreviewShowsPagesAndPrintsIntoAChosenPdf) {
    if (ShellOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    TPrinter* recording = SetPrinter(nullptr);
    TPrinter* system = ::Printer();
    const TPrintSettings saved = system->PrintSettings();
    TScopeGuard restored([&] {
        system->ApplyPrintSettings(saved);
        SetPrinter(recording);
    });
    if (!system->Printers().empty())
        GTEST_SKIP() << "this machine has a printer: the print queue test covers it";
    TTempFolder folder;
    const std::string pdf = folder.Path() + "report.pdf";

    TActionWindow w(200);
    w.Panel->SetLanguage("Russian");
    auto* action = w.Add<TrvActionPrintPreview>();
    w.Add<TrvActionPrint>()->Title = "Report";
    action->UpdateTarget(w.Editor);
    EXPECT_TRUE(action->Enabled());
    int previewed = 0;
    Dialogs.Answers.push_back(Play<TfrmRVPreview>(
        [&](TfrmRVPreview& window) {
            previewed = window.rvpp->RVPrint()->GetPagesCount();
            EXPECT_TRUE(window.actPrint->Enabled());
        },
        mrOk));
    // The print dialog as the system shows it; without a printer it asks
    // for the file through a save dialog of its own.
    Dialogs.DialogAnswers.push_back([](TCommonDialog* Dialog) { return Dialog->ShowOnScreen(); });
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(pdf));
    action->ExecuteTarget(w.Editor);

    ASSERT_GE(previewed, 2);
    ASSERT_EQ(Dialogs.DialogLog.size(), 2u);
    EXPECT_EQ(Dialogs.DialogLog[0].Title, "Печать в файл PDF"_cp);
    EXPECT_TRUE(Boxes.Log.empty()) << Boxes.Log.front().Text;
    const std::string text = ShellOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Paragraph 1 of the report"), std::string::npos);
    EXPECT_NE(text.find("Paragraph 200 of the report"), std::string::npos);
    const std::string info = ShellOutput("pdfinfo '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(previewed) + "\n")))
        << previewed << " pages previewed\n"
        << info;
}

// A PDF file the print cannot write is told under "Ошибка" and the file's
// dialog comes back with the name chosen, as a report that could not be
// saved does; another name then takes the print.
TEST_F(PreviewAction, APdfFileThePrintCannotWriteIsToldAndItsDialogComesBack) {
    if (ShellOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    TPrinter* recording = SetPrinter(nullptr);
    TPrinter* system = ::Printer();
    const TPrintSettings saved = system->PrintSettings();
    TScopeGuard restored([&] {
        system->ApplyPrintSettings(saved);
        SetPrinter(recording);
    });
    if (!system->Printers().empty())
        GTEST_SKIP() << "this machine has a printer: its print dialog is the system's";
    TTempFolder folder;
    // A folder where the file would go: no file can be made under its name.
    const std::string taken = folder.Path() + "report.pdf";
    std::filesystem::create_directory(taken);
    const std::string pdf = folder.Path() + "report2.pdf";

    TActionWindow w(20);
    w.Panel->SetLanguage("Russian");
    auto* action = w.Add<TrvActionPrintPreview>();
    w.Add<TrvActionPrint>()->Title = "Report";
    Dialogs.Answers.push_back(Play<TfrmRVPreview>([](TfrmRVPreview&) {}, mrOk));
    auto onScreen = [](TCommonDialog* Dialog) { return Dialog->ShowOnScreen(); };
    Dialogs.DialogAnswers.push_back(onScreen);
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(taken));
    Dialogs.DialogAnswers.push_back(onScreen);
    AnsiString cameBackWith, cameBackIn;
    Dialogs.DialogAnswers.push_back([&](TCommonDialog* Dialog) {
        auto* file = dynamic_cast<TSaveDialog*>(Dialog);
        if (!file) return false;
        cameBackWith = file->FileName;
        cameBackIn = file->StartFolder();
        file->FileName = pdf;
        return true;
    });
    action->ExecuteTarget(w.Editor);

    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
    EXPECT_NE(Boxes.Log[0].Text.find("Не удалось создать файл PDF «"_cp + taken + "»"_cp), AnsiString::npos)
        << AnsiToUtf8(Boxes.Log[0].Text);
    EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONERROR));
    EXPECT_EQ(cameBackWith, taken);
    EXPECT_EQ(cameBackIn, folder.Path());
    EXPECT_TRUE(Dialogs.DialogAnswers.empty());
    EXPECT_NE(ShellOutput("pdftotext -layout '" + pdf + "' -").find("Paragraph 20 of the report"),
              std::string::npos);
}

// With a printer, the preview's print button prints on it: the queue's
// file holds the report's pages.
TEST_F(PreviewAction, OnAPrinterOfThePrintSystemThePreviewPrintsThere) {
    if (ShellOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* recording = SetPrinter(nullptr);
    TScopeGuard restored([&] { SetPrinter(recording); });
    ASSERT_EQ(::Printer()->PrinterName(), TPrintQueue::Name)
        << "this process asked another print scheduler first";

    TActionWindow w(200);
    w.Panel->SetLanguage("Russian");
    auto* action = w.Add<TrvActionPrintPreview>();
    w.Add<TrvActionPrint>()->Title = "Report";
    int previewed = 0;
    Dialogs.Answers.push_back(Play<TfrmRVPreview>(
        [&](TfrmRVPreview& window) { previewed = window.rvpp->RVPrint()->GetPagesCount(); }, mrOk));
    Dialogs.DialogAnswers.push_back([](TCommonDialog* Dialog) {
        EXPECT_EQ(static_cast<TPrintDialog*>(Dialog)->Settings.PrinterName, TPrintQueue::Name);
        return true;
    });
    action->ExecuteTarget(w.Editor);

    ASSERT_GE(previewed, 2);
    EXPECT_TRUE(Boxes.Log.empty()) << Boxes.Log.front().Text;
    ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    const std::string text = ShellOutput("pdftotext -layout '" + queue.JobFile() + "' -");
    EXPECT_NE(text.find("Paragraph 1 of the report"), std::string::npos);
    EXPECT_NE(text.find("Paragraph 200 of the report"), std::string::npos);
    const std::string info = ShellOutput("pdfinfo '" + queue.JobFile() + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(previewed) + "\n"))) << info;
}

// The preview was made while the system had no printer; a queue became the
// default while it showed. Printing from it prints at the queue's scale: the
// text stands where a print made on the queue from the start puts it.
TEST_F(PreviewAction, APreviewPrintedAfterTheDefaultPrinterChangedPrintsAtTheNewPrintersScale) {
    if (ShellOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    TPrinter* recording = SetPrinter(nullptr);
    TPrinter* system = ::Printer();
    TScopeGuard restored([&] { SetPrinter(recording); });
    if (!system->Printers().empty()) GTEST_SKIP() << "this machine has a printer";

    TActionWindow w(20);
    auto* action = w.Add<TrvActionPrintPreview>();
    auto* print = w.Add<TrvActionPrint>();
    print->Title = "Report";
    std::optional<TPrintQueue> queue;
    int formattedAt = 0;
    Dialogs.Answers.push_back(Play<TfrmRVPreview>(
        [&](TfrmRVPreview&) {
            formattedAt = system->PixelsPerInchX();
            queue.emplace();
        },
        mrOk));
    Dialogs.DialogAnswers.push_back([](TCommonDialog*) { return true; });
    action->ExecuteTarget(w.Editor);
    ASSERT_TRUE(queue);
    if (!queue->Problem().empty()) GTEST_SKIP() << queue->Problem();
    EXPECT_TRUE(Boxes.Log.empty()) << Boxes.Log.front().Text;
    // The left edge of the first "Paragraph" of the job the queue wrote last.
    auto textLeft = [&]() -> double {
        if (queue->WaitForJob().rfind("%PDF", 0) != 0) return -1;
        const std::string words = ShellOutput("pdftotext -bbox -f 1 -l 1 '" + queue->JobFile() + "' -");
        std::smatch first;
        if (!std::regex_search(words, first, std::regex("<word xMin=\"([0-9.]+)\"[^>]*>Paragraph</word>")))
            return -1;
        return std::stod(first[1]);
    };
    const double previewed = textLeft();
    ASSERT_GT(previewed, 0) << "the queue wrote no page with the text";
    EXPECT_NE(system->PixelsPerInchX(), formattedAt)
        << "the queue measures as the file did: nothing is shown";

    std::remove(queue->JobFile().c_str());
    Dialogs.DialogAnswers.push_back([](TCommonDialog*) { return true; });
    print->ExecuteTarget(w.Editor);
    const double direct = textLeft();
    ASSERT_GT(direct, 0) << "the queue wrote no page with the text";
    EXPECT_NEAR(previewed, direct, 0.5);
}

using TClock = std::chrono::steady_clock;

// How long Step took.
TClock::duration TimeOf(const std::function<void()>& Step) {
    const TClock::time_point start = TClock::now();
    Step();
    return TClock::now() - start;
}

// The longest a timer of the window waited for its tick while Step ran.
TClock::duration LongestStill(const std::function<void()>& Step) {
    std::vector<TClock::time_point> ticks{TClock::now()};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(TClock::now()); });
    timer.start(20);
    Step();
    timer.stop();
    ticks.push_back(TClock::now());
    TClock::duration still{};
    for (std::size_t i = 1; i < ticks.size(); ++i)
        still = std::max(still, ticks[i] - ticks[i - 1]);
    return still;
}

// How soon a print server that stalls is told: the program's own five
// seconds, which a stall puts to the test, and a margin.
TClock::duration TellingBound() {
    return PatientBound(std::chrono::seconds(5 + 2));
}

const std::pair<const char*, TStall> kStalls[] = {
    {"a print server that takes connections and never answers", TStall::NeverAnswers},
    {"a print server that accepts nothing", TStall::AcceptsNothing},
};

// What the preview opened and the print before a print system that does
// not answer say; the print goes on into a PDF file.
const char kPreviewUnanswered[] =
    "Система печати не отвечает: ответа нет дольше 5 секунд. Просмотр покажет страницы, размеченные без "
    "принтера, на бумаге, которую программа берёт без него, и на принтере они могут выйти иначе. Проверьте, "
    "что служба печати работает, а сервер печати доступен: параметры страницы и печать из просмотра спросят "
    "систему печати ещё раз.";
const std::string kPrintIntoPdf =
    "Информация (warning): Система печати не отвечает: ответа нет дольше 5 секунд. Документ можно "
    "напечатать только в файл PDF: выберите его в следующем окне. Проверьте, что служба печати работает, а "
    "сервер печати доступен, и напечатайте документ на принтере ещё раз.";

// The caption, the icon and the text of each box shown, in order.
std::vector<std::string> BoxesShown(const std::vector<TMessageBoxRecord>& Log) {
    std::vector<std::string> shown;
    for (const TMessageBoxRecord& box : Log) {
        const char* icon = box.Icon() == unsigned(MB_ICONWARNING) ? " (warning): "
                           : box.Icon() == unsigned(MB_ICONERROR) ? " (error): "
                                                                  : ": ";
        shown.push_back(AnsiToUtf8(box.Caption) + icon + AnsiToUtf8(box.Text));
    }
    return shown;
}

// The preview opened while the print server stalls: within the bound, the
// window's events running meanwhile, one box under "Информация" warns that
// the print system does not answer and that the pages are laid out without
// a printer; then the preview shows them, and they can be paged.
TEST_F(PreviewAction, ThePreviewOpenedBeforeAStallingPrintServerSaysSoOnceAndShowsItsPages) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* recording = SetPrinter(nullptr);
    TScopeGuard restored([&] { SetPrinter(recording); });
    ASSERT_EQ(::Printer()->PrinterName(), TPrintQueue::Name)
        << "this process asked another print scheduler first";
    for (const auto& [name, stall] : kStalls) {
        SCOPED_TRACE(name);
        Boxes.Log.clear();
        TActionWindow w(200);
        w.Panel->SetLanguage("Russian");
        auto* action = w.Add<TrvActionPrintPreview>();
        w.Add<TrvActionPrint>();
        TClock::time_point start;
        TClock::duration shownAfter{}, still{};
        std::vector<std::string> toldBefore;
        int pages = 0, paged = 0;
        AnsiString count;
        Dialogs.Answers.push_back(Play<TfrmRVPreview>(
            [&](TfrmRVPreview& window) {
                shownAfter = TClock::now() - start;
                toldBefore = BoxesShown(Boxes.Log);
                pages = window.rvpp->RVPrint()->GetPagesCount();
                count = window.Label2->Caption();
                window.actNext->Execute();
                paged = window.rvpp->PageNo();
            },
            mrCancel));
        {
            TStallingPrintServer server(queue, 0, std::chrono::seconds(60), stall);
            ASSERT_EQ(server.Problem(), "");
            start = TClock::now();
            still = LongestStill([&] { action->ExecuteTarget(w.Editor); });
        }
        EXPECT_LT(shownAfter, TellingBound());
        EXPECT_LT(still, PatientBound(std::chrono::seconds(1))) << "the window did not run its events";
        EXPECT_EQ(toldBefore,
                  std::vector<std::string>{"Информация (warning): " + std::string(kPreviewUnanswered)});
        EXPECT_EQ(Boxes.Log.size(), 1u);
        EXPECT_GE(pages, 2);
        EXPECT_EQ(count, "из "_cp + IntToStr(pages));
        EXPECT_EQ(paged, 2);
    }
}

// The preview on a queue of the print system, whose server then stalls:
// the preview's page set-up button tells within the bound, under "Ошибка"
// and in the page set-up's words, that the print system does not answer,
// and the page set-up does not show; the preview's events run meanwhile.
// Once the server answers, the button asks it again, and the page set-up
// shows the queue's one source.
TEST_F(PreviewAction, ThePreviewsPageSetUpBeforeAStallingPrintServerIsToldAndAsksAgainOnceItAnswers) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* recording = SetPrinter(nullptr);
    TScopeGuard restored([&] { SetPrinter(recording); });
    ASSERT_EQ(::Printer()->PrinterName(), TPrintQueue::Name)
        << "this process asked another print scheduler first";
    for (const auto& [name, stall] : kStalls) {
        SCOPED_TRACE(name);
        Boxes.Log.clear();
        Dialogs.Log.clear();
        TActionWindow w(20);
        w.Panel->SetLanguage("Russian");
        auto* action = w.Add<TrvActionPrintPreview>();
        TClock::duration took{}, still{};
        std::vector<AnsiString> sources;
        Dialogs.Answers.push_back(Play<TfrmRVPreview>(
            [&](TfrmRVPreview& window) {
                TBasicAction* setup = window.SpeedButton6->Action();
                {
                    TStallingPrintServer server(queue, 0, std::chrono::seconds(60), stall);
                    EXPECT_EQ(server.Problem(), "");
                    still = LongestStill([&] { took = TimeOf([&] { setup->Execute(); }); });
                }
                Dialogs.Answers.push_back(Play<TfrmRVPageSetup>(
                    [&](TfrmRVPageSetup& Setup) {
                        for (int i = 0; i < Setup.cmbSource->Items()->Count(); ++i)
                            sources.push_back(Setup.cmbSource->Items()->Strings(i));
                    },
                    mrCancel));
                setup->Execute();
            },
            mrCancel));
        action->ExecuteTarget(w.Editor);
        EXPECT_LT(took, TellingBound());
        EXPECT_LT(still, PatientBound(std::chrono::seconds(1))) << "the window did not run its events";
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
        EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONERROR));
        EXPECT_EQ(AnsiToUtf8(Boxes.Log[0].Text),
                  "Система печати не отвечает: ответа нет дольше 5 секунд. Параметры страницы не открыты. "
                  "Проверьте, что служба печати работает, а сервер печати доступен, и откройте параметры "
                  "страницы ещё раз.");
        const auto setUps = std::count_if(Dialogs.Log.begin(), Dialogs.Log.end(), [](const TModalRecord& r) {
            return r.FormName == "frmRVPageSetup";
        });
        EXPECT_EQ(setUps, 1) << "the page set-up showed before a print server that stalled";
        EXPECT_EQ(sources, std::vector<AnsiString>{"Автоматический выбор"_cp});
    }
}

// The preview made while the print server accepted nothing (its pages
// measured without a printer, which a box said before it showed). Its print
// button closes it, and the print asks the print system again: once the
// server answers again, the report prints whole on the queue. While it
// still accepts nothing, the print says within the bound, under
// "Информация", that the document can go into a PDF file only, and the
// program's PDF dialog asks for the file, into which the report goes whole;
// nothing reaches the queue.
TEST_F(PreviewAction, ThePreviewsPrintAsksThePrintSystemAgainAndGoesIntoAPdfFileWhileItIsSilent) {
    if (ShellOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* recording = SetPrinter(nullptr);
    TScopeGuard restored([&] { SetPrinter(recording); });
    ASSERT_EQ(::Printer()->PrinterName(), TPrintQueue::Name)
        << "this process asked another print scheduler first";
    TTempFolder folder;
    const std::string pdf = folder.Path() + "Report.pdf";
    struct TCase {
        const char* Name;
        bool AnswersAgain;
    };
    const TCase cases[] = {{"the server answers again", true}, {"the server still accepts nothing", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Log.clear();
        Dialogs.DialogLog.clear();
        std::filesystem::remove(queue.JobFile());
        const int jobs = queue.JobCount();
        TActionWindow w(200);
        w.Panel->SetLanguage("Russian");
        auto* action = w.Add<TrvActionPrintPreview>();
        w.Add<TrvActionPrint>()->Title = "Report";
        std::optional<TStallingPrintServer> server;
        server.emplace(queue, 0, std::chrono::seconds(60), TStall::AcceptsNothing);
        ASSERT_EQ(server->Problem(), "");
        int shown = 0, closedFor = mrNone;
        TClock::duration asked{};
        TClock::time_point closed;
        Dialogs.Answers.push_back(Play<TfrmRVPreview>(
            [&](TfrmRVPreview& window) {
                ++shown;
                if (c.AnswersAgain) server->AnswerAgain();
                asked = TimeOf([&] { window.actPrint->Execute(); });
                closedFor = window.ModalResult();
                closed = TClock::now();
            },
            mrOk));
        TClock::duration told{};
        Boxes.OnShow = [&](const TMessageBoxRecord&) { told = TClock::now() - closed; };
        if (c.AnswersAgain)
            Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
        else
            Dialogs.DialogAnswers = {[](TCommonDialog* Dialog) { return Dialog->ShowOnScreen(); },
                                     TScriptedDialogs::FileChosen(Utf8ToAnsi(pdf))};
        action->ExecuteTarget(w.Editor);
        Boxes.OnShow = nullptr;
        Dialogs.Answers.clear();
        Dialogs.DialogAnswers.clear();
        // The queue is asked past the server.
        server.reset();
        EXPECT_LT(asked, TellingBound());
        EXPECT_EQ(closedFor, mrOk);
        EXPECT_EQ(shown, 1);
        const std::string previewTold = "Информация (warning): " + std::string(kPreviewUnanswered);
        std::string text;
        if (c.AnswersAgain) {
            EXPECT_EQ(BoxesShown(Boxes.Log), std::vector<std::string>{previewTold});
            ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
            text = ShellOutput("pdftotext -layout '" + queue.JobFile() + "' -");
        } else {
            EXPECT_LT(told, TellingBound());
            EXPECT_EQ(BoxesShown(Boxes.Log), (std::vector<std::string>{previewTold, kPrintIntoPdf}));
            std::vector<std::string> dialogs;
            for (const TDialogRecord& d : Dialogs.DialogLog)
                dialogs.push_back(AnsiToUtf8(d.Title) + (d.Result ? " taken" : " cancelled"));
            EXPECT_EQ(dialogs, (std::vector<std::string>{"Печать в файл PDF taken", " taken"}));
            EXPECT_EQ(queue.JobCount(), jobs);
            text = ShellOutput("pdftotext -layout '" + pdf + "' -");
            ::Printer()->SetFileName("");
        }
        EXPECT_NE(text.find("Paragraph 1 of the report"), std::string::npos);
        EXPECT_NE(text.find("Paragraph 200 of the report"), std::string::npos);
    }
}

// A print server that answers every request with an HTTP refusal (a
// password asked for, its policy admitting other machines only, no print
// service at the address, down for now): the print, the preview, the
// preview's page set-up and its print each name the server and its refusal
// in their own words. The print and the preview's print say that the
// document can go into a PDF file only and ask for the file (cancelled
// here), the preview shows its pages after its box, and its page set-up
// does not show. Nothing reaches the queue.
TEST_F(PreviewAction, APrintServerThatRefusesIsNamedUnderThePrintThePreviewItsPageSetUpAndItsPrint) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* recording = SetPrinter(nullptr);
    TScopeGuard restored([&] { SetPrinter(recording); });
    ASSERT_EQ(::Printer()->PrinterName(), TPrintQueue::Name)
        << "this process asked another print scheduler first";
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
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Status);
        Boxes.Log.clear();
        Dialogs.Log.clear();
        Dialogs.DialogLog.clear();
        TActionWindow w(200);
        w.Panel->SetLanguage("Russian");
        auto* preview = w.Add<TrvActionPrintPreview>();
        auto* print = w.Add<TrvActionPrint>();
        TStallingPrintServer server(queue, 0, std::chrono::seconds(60), TStall::Refuses, c.Status);
        ASSERT_EQ(server.Problem(), "");
        int pages = 0, closedFor = mrNone;
        Dialogs.Answers.push_back(Play<TfrmRVPreview>(
            [&](TfrmRVPreview& window) {
                pages = window.rvpp->RVPrint()->GetPagesCount();
                window.SpeedButton6->Action()->Execute();
                window.actPrint->Execute();
                closedFor = window.ModalResult();
            },
            mrOk));
        auto onScreen = [](TCommonDialog* Dialog) { return Dialog->ShowOnScreen(); };
        Dialogs.DialogAnswers = {onScreen, TScriptedDialogs::Cancelled(), onScreen,
                                 TScriptedDialogs::Cancelled()};
        print->ExecuteTarget(w.Editor);
        preview->ExecuteTarget(w.Editor);
        const std::string head = "Сервер печати «" + std::string(std::getenv("CUPS_SERVER")) +
                                 "» отвечает отказом: " + c.Why + " (HTTP " + std::to_string(c.Status) +
                                 "). ",
                          printed = "Информация (warning): " + head +
                                    "Документ можно напечатать только в файл PDF: выберите его в следующем "
                                    "окне. " +
                                    c.Advice + c.And + "напечатайте документ на принтере ещё раз.";
        EXPECT_EQ(
            BoxesShown(Boxes.Log),
            (std::vector<std::string>{
                printed,
                "Информация (warning): " + head +
                    "Просмотр покажет страницы, размеченные без принтера, на бумаге, которую программа "
                    "берёт без него, и на принтере они могут выйти иначе. " +
                    c.Advice + ": параметры страницы и печать из просмотра спросят систему печати ещё раз.",
                "Ошибка (error): " + head + "Параметры страницы не открыты. " + c.Advice + c.And +
                    "откройте параметры страницы ещё раз.",
                printed}));
        std::vector<std::string> dialogs;
        for (const TDialogRecord& d : Dialogs.DialogLog)
            dialogs.push_back(AnsiToUtf8(d.Title) + (d.Result ? " taken" : " cancelled"));
        EXPECT_EQ(dialogs, (std::vector<std::string>{"Печать в файл PDF cancelled", " cancelled",
                                                     "Печать в файл PDF cancelled", " cancelled"}));
        const auto setUps = std::count_if(Dialogs.Log.begin(), Dialogs.Log.end(), [](const TModalRecord& r) {
            return r.FormName == "frmRVPageSetup";
        });
        EXPECT_EQ(setUps, 0) << "the page set-up showed before a print server that refused";
        EXPECT_GE(pages, 2);
        EXPECT_EQ(closedFor, mrOk) << "the preview stayed for a print that goes into a PDF file";
        EXPECT_GE(server.Refused(), 4) << "the server was not asked";
    }
    EXPECT_EQ(queue.JobCount(), 0);
}

} // namespace
