// The road of one test on a real X server, driven by keys and clicks sent
// through the window system under the locale the run was started with:
// start-up and a new logical database, a testee with a seniority typed the
// locale's way, the whole questionnaire, the psychologist's password, a
// paper answer sheet of the same day, the testee's results (the report
// copied, a table cell opened and the report paged through; saved as RTF,
// printed, the window moved and reopened, and closed with a cell open) and
// their dynamics, a group entry and its results, a confirmation dismissed,
// and the end.
// At each window it looks at what the Qt widgets show.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeView>
#include <filesystem>

#include "ScreenDriver.h"
#include "app/AddTester_Frm.h"
#include "app/Blank_Frm.h"
#include "app/DBEdit_Frm.h"
#include "app/DB_Frm.h"
#include "app/Instr_Frm.h"
#include "app/Luvora.h"
#include "app/MainFrm.h"
#include "app/Option_Frm.h"
#include "app/Password_Frm.h"
#include "app/TeamBlank_Frm.h"
#include "app/Test_Frm.h"
#include "app/results/Dinamics_Frm.h"
#include "app/results/Result_Frm.h"
#include "app/results/RtfText.h"
#include "app/uOnlyOne.h"
#include "controls/pages/AdvPageControl.h"
#include "core/DataMod.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/db/IBQuery.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Hints.h"
#include "platform/gui/Printers.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/Module.h"
#include "platform/win/Mutex.h"
#include "platform/win/WinReg.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "richtext/print/PdfReadBack.h"
#include "richtext/print/control/PageSetupRVFrm.h"
#include "richtext/print/control/PreviewRVFrm.h"
#include "richtext/print/control/RVPrint.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"
#include "util/JvColorButton.h"
#include "util/JvColorForm.h"

namespace {

// The program beside fresh database files, with a settings store and a
// mutex folder of its own, for a user whose home is a Russian desktop's:
// the documents folder is ~/Документы, and the reports go to its Отчёты.
class RoadOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
        // The toolkit's own settings (the file dialog's columns and size)
        // as on a first run, and apart from other runs beside this one.
        std::filesystem::create_directories(Folder.Path() + "config");
        ToolkitSettings.emplace("XDG_CONFIG_HOME", Folder.Path() + "config");
        std::filesystem::create_directories(Reports());
        std::ofstream(Folder.Path() + "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n";
        HomeFolder.emplace("HOME", Home().substr(0, Home().size() - 1));
        SetRegistryStoreFileOverride(Folder.Path() + "registry.reg");
        CreateFreshDatabases(Folder.Path() + "DB/");
        SetModuleFileNameOverride(Folder.Path() + "Luvora");
        SetMutexFolderOverride(Folder.Path());
        std::filesystem::copy_file(SourceDir() + "/app/Instr.rtf", Folder.Path() + "Instr.rtf");
    }
    void TearDown() override {
        CloseInstanceHandle();
        SetMutexFolderOverride("");
        SetModuleFileNameOverride("");
        SetRegistryStoreFileOverride("");
    }
    // The folders, in UTF-8 as the file system names them, with a
    // trailing '/'.
    std::string Home() const { return Folder.Path() + "home/"; }
    std::string Documents() const { return Home() + "Документы/"; }
    std::string Reports() const { return Documents() + "Отчёты/"; }
    TTempFolder Folder;
    std::optional<TEnvironmentValue> ToolkitSettings, HomeFolder;
};

QString Shown(TWinControl* Control) {
    QWidget* w = Control->Widget();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return "<" + QString(w->metaObject()->className()) + ">";
}

QString WithoutAccel(QString Text) {
    return Text.remove('&');
}

// The tool button of Action on Bar.
TToolButton* ButtonOf(TToolBar* Bar, TBasicAction* Action) {
    for (int i = 0; i < Bar->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Bar->Controls(i)); b && b->Action() == Action) return b;
    return nullptr;
}

// A dialog, a message box or a tool window of a fixed size asks the window
// manager for neither a minimise nor a maximise button or action (the
// window's Motif hints), and the window manager offers no maximise.
void ExpectNoMinMax(TScreenDriver& D, unsigned long Window, const std::string& What) {
    std::vector<std::string> actions;
    // The window manager sets them once it has taken the window in hand.
    D.WaitFor("the actions of " + What, [&] {
        actions = TScreenDriver::AllowedActions(Window);
        return !actions.empty();
    });
    for (const std::string& a : actions)
        EXPECT_EQ(a.find("MAXIMIZE"), std::string::npos) << What << " offers " << a;
    const std::string hints = ShellOutput("xprop -id " + std::to_string(Window) + " _MOTIF_WM_HINTS");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(hints, m, std::regex(R"(= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+))")))
        << What << ": " << hints;
    const unsigned long flags = std::stoul(m[1], nullptr, 16), functions = std::stoul(m[2], nullptr, 16),
                        decorations = std::stoul(m[3], nullptr, 16);
    // Motif's bits: functions 1 all, 8 minimise, 16 maximise; decorations 1
    // all, 32 minimise, 64 maximise.
    EXPECT_TRUE((flags & 1) && !(functions & (1 | 8 | 16))) << What << " asks for " << hints;
    EXPECT_TRUE((flags & 2) && !(decorations & (1 | 32 | 64))) << What << " asks for " << hints;
}

// The steps of the road, one window each. What is typed is Latin: the
// virtual keyboard has no Russian layout, and a keyboard's own letters are
// what the window system sends reliably.

void ChooseNewDatabase(TScreenDriver& D) {
    auto* chooser = D.WaitForWindow<TDB_Form>("the database chooser at start");
    D.OnGui([&] {
        EXPECT_EQ(Shown(chooser->OK_But), "&Открыть");
        EXPECT_EQ(Shown(chooser->Cancel_But), "&Отмена");
    });
    D.Key("Insert");
    auto* card = D.WaitForWindow<TDBEdit_Form>("the new database's card");
    ExpectNoMinMax(D, D.OnGui<unsigned long>([&] { return TScreenDriver::WindowId(card); }),
                   "the new database's card");
    D.OnGui([&] { EXPECT_EQ(D.FocusWidget(), card->DB_Edit->Widget()); });
    D.Type("Otdel kadrov");
    D.WaitFor("the name in the card", [&] { return Shown(card->DB_Edit) == "Otdel kadrov"; });
    D.Key("Return");
    D.WaitForWindow<TDB_Form>("the chooser again");
    D.Key("Return");
}

TMain_Form* MainWindow(TScreenDriver& D, const std::string& When, bool GridFocused = false) {
    auto* main = D.WaitForWindow<TMain_Form>("the main window " + When);
    if (!GridFocused) return main;
    // Its selected row shows as the one the keys act on.
    D.WaitFor("the grid focused " + When, [&] {
        TWinControl* grid = main->Main_PageControl->ActivePageIndex() == 0
                                ? static_cast<TWinControl*>(main->Users_Grid)
                                : main->Teams_Grid;
        return D.FocusWidget() == grid->Widget();
    });
    return main;
}

void AddTestee(TScreenDriver& D, TMain_Form* Main) {
    D.Key("Insert");
    auto* card = D.WaitForWindow<TAddTester_Form>("the testee card");
    D.OnGui([&] { EXPECT_EQ(D.FocusWidget(), card->FIO_Edit->Widget()) << "the card opens on the name"; });
    D.Type("Smirnova Anna");
    D.WaitFor("the name typed", [&] { return Shown(card->FIO_Edit) == "Smirnova Anna"; });
    TRect tab;
    D.OnGui([&] { tab = card->AddTester_PageControl->TabRect(1); });
    D.Click(card->AddTester_PageControl, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    D.WaitFor("the work page",
              [&] { return card->AddTester_PageControl->ActivePage() == card->Work_TabSheet; });
    D.Settle();
    D.Picture("card-work-page");
    // The locale's own way of writing seven and a half years.
    const char decimal = D.OnGui<char>([] { return FormatSettings.DecimalSeparator; });
    const QString typed = decimal == ',' ? "7,5" : "7.5";
    D.Click(card->Seniority_Edit);
    D.Key("ctrl+a");
    D.Type(typed);
    D.Key("Tab");
    D.WaitFor("the seniority left", [&] { return !card->Seniority_Edit->Focused(); });
    D.OnGui([&] { EXPECT_EQ(Shown(card->Seniority_Edit), typed) << "the field shows the seniority typed"; });
    D.Key("Return");
    MainWindow(D, "after the card");
    D.OnGui([&] {
        TUser user;
        ASSERT_TRUE(Main->ReadFocusedTestee(user));
        EXPECT_EQ(user.FIO, "Smirnova Anna");
        EXPECT_DOUBLE_EQ(user.Seniority, 7.5) << "the seniority stored";
    });
}

void TakeTest(TScreenDriver& D, TMain_Form* Main) {
    D.Key("ctrl+t");
    auto* instruction = D.WaitForWindow<TInstr_Form>("the instruction");
    D.OnGui([&] {
        EXPECT_FALSE(Main->Visible());
        EXPECT_EQ(Shown(instruction->BeginTesting_But), "Начать тестирование");
    });
    D.Key("Return");
    auto* test = D.WaitForWindow<TTest_Form>("the questionnaire");
    ExpectNoMinMax(D, D.OnGui<unsigned long>([&] { return TScreenDriver::WindowId(test); }),
                   "the questionnaire");
    const int count = D.OnGui<int>([&] { return test->Questions->Count; });
    ASSERT_EQ(count, 28);
    for (int pair = 1; pair <= count; ++pair) {
        D.WaitFor("pair " + std::to_string(pair), [&] { return test->Questions->Number == pair; });
        if (pair <= 2)
            D.OnGui([&] {
                // Each statement with its one full stop, on its white box.
                EXPECT_EQ(FromQtString(Shown(test->Statement1_Text)), test->Questions->Statement1 + ".");
                EXPECT_EQ(FromQtString(Shown(test->Statement2_Text)), test->Questions->Statement2 + ".");
                EXPECT_FALSE(Shown(test->Statement1_Text).endsWith(".."));
                EXPECT_TRUE(Shown(test->Rule_Text).startsWith("Оцените, пожалуйста"));
            });
        if (pair == 3) {
            // Closed halfway and the question dismissed: the test goes on.
            D.Key("alt+F4");
            TScreenDriver::TBox box = D.WaitForMessageBox("the question before the test is left");
            ExpectNoMinMax(D, D.OnGui<unsigned long>([] {
                return (unsigned long)QApplication::activeModalWidget()->winId();
            }),
                           "the question before the test is left");
            D.Picture("abort-question");
            EXPECT_EQ(box.Title, "Подтверждение окончания тестирования");
            std::vector<QString> buttons;
            for (const QString& b : box.Buttons)
                buttons.push_back(WithoutAccel(b));
            EXPECT_EQ(buttons, (std::vector<QString>{"Да", "Нет"}));
            D.Key("Escape");
            D.WaitForNoMessageBox("the question dismissed");
            D.WaitForWindow<TTest_Form>("the questionnaire after Escape");
            D.OnGui([&] { EXPECT_EQ(test->Questions->Number, 3) << "the test goes on where it was"; });
            // A Return meant for another window answers "Нет".
            D.Key("alt+F4");
            D.WaitForMessageBox("the question asked again");
            D.Key("Return");
            D.WaitForNoMessageBox("the question answered with Return");
            D.WaitForWindow<TTest_Form>("the questionnaire after Return");
            D.OnGui([&] { EXPECT_EQ(test->Questions->Number, 3) << "Return kept the answers"; });
        }
        D.Key(std::to_string((pair * 7 + 3) % 6));
        D.WaitFor("the choice on pair " + std::to_string(pair),
                  [&] { return test->Selection1_RG->ItemIndex() == (pair * 7 + 3) % 6; });
        D.Key("space");
    }
    TScreenDriver::TBox finished = D.WaitForMessageBox("the end of the test");
    EXPECT_EQ(finished.Text, "Тестирование закончено!");
    D.Key("Return");
    auto* password = D.WaitForWindow<TInputPassword_Form>("the psychologist's password");
    D.OnGui([&] {
        EXPECT_EQ(password->Caption(), "Введите пароль психолога"_cp);
        EXPECT_EQ(WithoutAccel(Shown(password->Cancel_But)), "Отмена");
    });
    D.Key("Return");
    MainWindow(D, "after the test", true);
    D.OnGui([&] {
        EXPECT_EQ(WideToAnsi(Main->Users_Grid->GetCellText(Main->Users_Grid->FocusedNode(), 10)), "1");
    });
}

void EnterAnswerSheet(TScreenDriver& D, TMain_Form* Main) {
    TToolButton* button =
        D.OnGui<TToolButton*>([&] { return ButtonOf(Main->Users_ToolBar, Main->Blank_Action); });
    ASSERT_NE(button, nullptr);
    D.Click(button);
    auto* sheet = D.WaitForWindow<TBlank_Form>("the answer sheet");
    D.OnGui([&] {
        TStringGrid* grid = sheet->Blank_Grid;
        EXPECT_EQ(grid->Row(), 1);
        for (int r = 0; r < 4; ++r)
            EXPECT_FALSE(grid->CellRect(0, r).IsEmpty()) << "row " << r << " of the sheet is in view";
        EXPECT_EQ(grid->Cells(0, 0), "1");
    });
    D.Click(sheet->AutoCalc_CheckBox, 8);
    D.WaitFor("automatic second answers", [&] { return sheet->AutoCalc_CheckBox->Checked(); });
    D.Click(sheet->Blank_Grid, 12, 18 + 1 + 9);
    D.Type("3214052314302415432105243102");
    D.WaitFor("the last answer", [&] { return sheet->Blank_Grid->Cells(27, 1) == "2"; });
    D.Click(sheet->Comment_Edit);
    D.Type("Na bumage");
    D.WaitFor("the note typed", [&] { return !sheet->Comment_Edit->Text().empty(); });
    // One click on OK stores the sheet.
    D.Click(sheet->OK_Button);
    MainWindow(D, "after the answer sheet");
    D.OnGui([&] {
        EXPECT_EQ(WideToAnsi(Main->Users_Grid->GetCellText(Main->Users_Grid->FocusedNode(), 10)), "2");
    });
}

// The text of a PDF file (named in UTF-8) as poppler's pdftotext reads it
// (UTF-8); empty when it cannot be read.
std::string PdfText(const std::string& File) {
    return ShellOutput("pdftotext -layout '" + File + "' -");
}

// The page count of a PDF file as poppler's pdfinfo reads it; -1 when it
// cannot be read.
int PdfPages(const std::string& File) {
    const std::string info = ShellOutput("pdfinfo '" + File + "'");
    std::smatch m;
    return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

// The rule under the report's subtitle stands on the first printed page: a
// dark line longer than half the text's width between the subtitle and the
// first heading, on the page drawn a pixel a point.
void ExpectRuleUnderTheSubtitle(const std::string& File) {
    const std::string boxes = ShellOutput("pdftotext -bbox -f 1 -l 1 '" + File + "' -");
    auto word = [&](const char* Word, int Edge) {
        std::smatch m;
        const std::regex box(
            "<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">" +
            std::string(Word) + "</word>");
        return std::regex_search(boxes, m, box) ? std::stod(m[Edge]) : -1.0;
    };
    const double above = word("Двухфакторная", 2), below = word("Сведения", 1);
    ASSERT_GT(above, 0) << boxes;
    ASSERT_GT(below, above) << boxes;
    const std::optional<TRenderedPdfPage> page =
        ReadPpm(ShellOutput("pdftoppm -f 1 -l 1 -r 72 '" + File + "'"));
    ASSERT_TRUE(page);
    int longest = 0;
    for (int y = int(above) + 1; y < int(below) && y < page->Height; ++y)
        for (int x = 0, run = 0; x < page->Width; ++x) {
            const TColor c = page->At(x, y);
            run = std::min({GetRValue(c), GetGValue(c), GetBValue(c)}) < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    EXPECT_GT(longest, page->Width / 2 - 80) << "no rule under the subtitle on the first printed page";
}

// The machine has no printer, so the print dialog asks for the PDF file
// (named in UTF-8): typed into its file dialog as a user types it, and the
// report read back.
void PrintIntoPdf(TScreenDriver& D, const std::string& PdfFile, int Pages) {
    D.WaitForFileDialog("the print dialog");
    // The print button was clicked as soon as the pointer came: its hint,
    // due after the pause, never shows once the preview has closed.
    const int pause = D.OnGui<int>([] { return Application->HintPause(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(pause + 500));
    D.OnGui([] {
        THintWindow* hint = Application->HintWindow();
        EXPECT_FALSE(hint && hint->Showing())
            << "a hint over the print dialog: " << AnsiToUtf8(hint->Caption());
    });
    D.OnGui([] {
        EXPECT_EQ(QApplication::activeModalWidget()->windowTitle(), QString::fromUtf8("Печать в файл PDF"));
    });
    D.ConfirmFileName(QString::fromStdString(PdfFile));
    D.WaitFor(
        "the report printed into the PDF file", [&] { return std::filesystem::exists(PdfFile); }, 60);
    D.WaitForWindow<TResult_Form>("the results after printing");
    const std::string text = PdfText(PdfFile);
    for (const char* expected : {"Smirnova Anna", "ЗАКЛЮЧЕНИЕ", "трудовой мотивации"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in the printed report:\n" << text;
    EXPECT_EQ(PdfPages(PdfFile), Pages) << "the pages the preview showed";
    ExpectRuleUnderTheSubtitle(PdfFile);
}

// "Печать..." in the results: the preview, maximized, paged with a key,
// its page set-up with wider margins and more pages, then its print button; then
// Ctrl+P in the results, which prints without the preview.
void PrintResults(TScreenDriver& D, TResult_Form* Results, const std::string& Folder) {
    D.Click(Results->SpeedButton2);
    auto* preview = D.WaitForWindow<TfrmRVPreview>("the preview");
    TCustomRVPrint* print = D.OnGui<TCustomRVPrint*>([&] { return preview->rvpp->RVPrint(); });
    D.OnGui([&] {
        EXPECT_EQ(preview->WindowState(), TWindowState::wsMaximized);
        EXPECT_GE(print->GetPagesCount(), 2);
        EXPECT_EQ(preview->rvpp->PageNo(), 1);
    });
    D.WaitForPicture(preview);
    D.Click(preview->rvpp, 5, 5);
    D.Key("Next");
    D.WaitFor("Page Down to show page 2", [&] { return preview->rvpp->PageNo() == 2; });

    const int pagesBefore = D.OnGui<int>([&] { return print->GetPagesCount(); });
    D.Click(preview->SpeedButton6);
    auto* setup = D.WaitForWindow<TfrmRVPageSetup>("the page set-up from the preview");
    D.OnGui([&] { EXPECT_EQ(setup->seTop->Value(), 20); });
    D.WaitForPicture(setup);
    // Wide margins above and below, so that the report needs more pages.
    for (TRVSpinEdit* margin : {setup->seTop, setup->seBottom}) {
        D.Click(margin);
        D.Key("ctrl+a");
        D.Type("90");
        D.Key("Tab");
    }
    D.Click(setup->btnOk);
    D.WaitForWindow<TfrmRVPreview>("the preview after the page set-up");
    int pages = 0;
    D.OnGui([&] {
        EXPECT_EQ(static_cast<TRVPrint*>(print)->TopMarginMM(), 90);
        EXPECT_EQ(static_cast<TRVPrint*>(print)->BottomMarginMM(), 90);
        pages = print->GetPagesCount();
        EXPECT_GT(pages, pagesBefore) << "a wider margin makes more pages";
        // The count beside the page number is the new one.
        EXPECT_EQ(Shown(preview->Label2), QString("из %1").arg(pages));
        EXPECT_EQ(Shown(preview->txtPageNo), "2");
    });
    D.Picture("preview-after-page-setup");
    D.Key("ctrl+End");
    D.WaitFor("Ctrl+End to show the last page", [&] { return preview->rvpp->PageNo() == pages; });
    D.OnGui([&] { EXPECT_EQ(Shown(preview->txtPageNo), QString::number(pages)); });
    D.Click(preview->SpeedButton5);
    PrintIntoPdf(D, Folder + "Отчёт Иванова.pdf", pages);

    D.Key("ctrl+p");
    PrintIntoPdf(D, Folder + "Отчёт Иванова 2.pdf", pages);
}

// The file dialog's list shows the size, type and date of each file whole:
// each column is as wide as the list itself says its texts need.
void ExpectWholeColumns(TScreenDriver& D) {
    std::string cut;
    try {
        D.WaitFor("the file list's columns whole", [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* tree = dialog ? dialog->findChild<QTreeView*>("treeView") : nullptr;
            if (!tree || tree->model()->rowCount(tree->rootIndex()) == 0) return false;
            // The sizes, types and dates come after the names, as the
            // folder is read.
            const QAbstractItemModel* model = tree->model();
            for (int r = 0; r < model->rowCount(tree->rootIndex()); ++r)
                for (int c = 2; c < model->columnCount(tree->rootIndex()); ++c)
                    if (model->data(model->index(r, c, tree->rootIndex())).toString().isEmpty()) return false;
            // What the texts need, as the list measures them.
            const QAbstractItemView* view = tree;
            QHeaderView* header = tree->header();
            cut.clear();
            for (int c = 1; c < header->count(); ++c)
                if (header->sectionSize(c) < view->sizeHintForColumn(c))
                    cut += " column " + std::to_string(c) + " " + std::to_string(header->sectionSize(c)) +
                           " < " + std::to_string(view->sizeHintForColumn(c));
            return cut.empty();
        });
    } catch (const TScreenDriver::TStop&) {
        ADD_FAILURE() << "cut:" << cut;
        throw;
    }
}

// Ctrl+S over the report saved before: the question is Russian, its default
// "Нет" keeps the file there, and "Да" replaces it.
void ReplaceSavedReport(TScreenDriver& D, const std::string& RtfFile) {
    std::ofstream(RtfFile) << "the report of yesterday";
    for (bool replace : {false, true}) {
        D.Key("ctrl+s");
        D.WaitForFileDialog("the save dialog");
        if (!replace) ExpectWholeColumns(D);
        D.ConfirmFileName(QString::fromStdString(RtfFile));
        TScreenDriver::TBox box = D.WaitForMessageBox("the question before replacing the report");
        EXPECT_TRUE(box.Text.contains(QString::fromUtf8("«Отчёт Иванова.rtf» уже существует")))
            << box.Text.toStdString();
        EXPECT_EQ(box.Title, QString::fromUtf8("Сохранить как"));
        if (replace) {
            D.Key("shift+Tab");
            D.Key("space");
        } else {
            D.Key("Return");
        }
        D.WaitForNoMessageBox("the question answered");
        if (replace) break;
        D.WaitForFileDialog("the save dialog again");
        D.Key("Escape");
        D.WaitForWindow<TResult_Form>("the results after keeping the report");
        EXPECT_EQ(ReadFileBytes(RtfFile), "the report of yesterday") << "Return kept the file";
    }
    D.WaitFor("the report replaced", [&] { return ReadFileBytes(RtfFile).rfind("{\\rtf1", 0) == 0; });
    D.WaitForWindow<TResult_Form>("the results after replacing the report");
}

// LibreOffice opens File (named in UTF-8) and writes it as Format into
// Work/converted/; answers the file written, empty (the test failed) when
// it wrote none.
std::string ConvertedByLibreOffice(const std::string& Work, const std::string& File,
                                   const std::string& Format) {
    const std::string out = Work + "converted/";
    if (!ConvertByOffice(Work, File, Format, "", out)) return "";
    return out + std::filesystem::path(File).stem().string() + "." + Format;
}

// LibreOffice lays the saved report out on its page with every word
// between the margins: the report's tables no longer run off the paper.
void ExpectInsideTheMargins(const std::string& Work, const std::string& File) {
    const std::string pdf = ConvertedByLibreOffice(Work, File, "pdf");
    if (pdf.empty()) return;
    const std::string command =
        "cd '" + Work + "' && pdftotext -bbox '" + pdf + "' '" + Work + "boxes.html' >>convert.log 2>&1";
    ASSERT_EQ(RunOutside(command, 120, "pdftotext").Exit, 0) << ReadFileBytes(Work + "convert.log");
    const std::string boxes = ReadFileBytes(Work + "boxes.html");
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    // A4 with the report's 20 mm margins.
    const double left = 56.7, right = 595.3 - 56.7, tolerance = 1;
    int words = 0;
    for (std::sregex_iterator i(boxes.begin(), boxes.end(), word), none; i != none; ++i, ++words) {
        EXPECT_GE(std::stod((*i)[1]), left - tolerance) << (*i)[3];
        EXPECT_LE(std::stod((*i)[2]), right + tolerance) << (*i)[3];
    }
    EXPECT_GT(words, 100) << boxes;
}

// LibreOffice reads every border of every table of the saved report as a
// line that shows on white paper: a table drawn with borders has them on
// all four sides of each cell, in a colour other than white.
void ExpectEveryTableBorderShows(const std::string& Work, const std::string& File) {
    const std::string fodt = ConvertedByLibreOffice(Work, File, "fodt");
    if (fodt.empty()) return;
    const std::string document = ReadFileBytes(fodt);
    // The borders of each cell style.
    std::map<std::string, std::map<std::string, std::string>> styles;
    const std::regex style(R"re(<style:style style:name="([^"]+)" style:family="table-cell"[^>]*>\s*)re"
                           R"re(<style:table-cell-properties([^>]*)>)re");
    const std::regex border(R"re(fo:border(-left|-right|-top|-bottom)?="([^"]*)")re");
    for (std::sregex_iterator i(document.begin(), document.end(), style), none; i != none; ++i) {
        const std::string properties = (*i)[2];
        auto& sides = styles[(*i)[1]];
        for (std::sregex_iterator b(properties.begin(), properties.end(), border); b != none; ++b) {
            if ((*b)[1].length() == 0)
                for (const char* side : {"-left", "-right", "-top", "-bottom"})
                    sides[side] = (*b)[2];
            else
                sides[(*b)[1]] = (*b)[2];
        }
    }
    const std::regex table(R"re(<table:table [^>]*>([\s\S]*?)</table:table>)re");
    const std::regex cell(R"re(<table:table-cell table:style-name="([^"]+)")re");
    int tables = 0, bordered = 0;
    for (std::sregex_iterator t(document.begin(), document.end(), table), none; t != none; ++t, ++tables) {
        const std::string body = (*t)[1];
        std::vector<std::string> cells;
        for (std::sregex_iterator c(body.begin(), body.end(), cell); c != none; ++c)
            cells.push_back((*c)[1]);
        const bool anyBorder = std::any_of(cells.begin(), cells.end(), [&](const std::string& C) {
            for (const auto& [side, value] : styles[C])
                if (value != "none") return true;
            return false;
        });
        if (!anyBorder) continue;
        ++bordered;
        for (const std::string& c : cells)
            for (const char* side : {"-left", "-right", "-top", "-bottom"}) {
                const std::string value = styles[c].count(side) ? styles[c][side] : "none";
                EXPECT_TRUE(value != "none" && value.find("#ffffff") == std::string::npos)
                    << "table " << tables + 1 << ", cell style " << c << ": border" << side << " " << value;
            }
    }
    EXPECT_GT(bordered, 0) << "the report has tables with borders";
}

// Where the report's pieces stand: the editor that shows it and its
// document, read on the GUI thread.
struct TReportOnScreen {
    TCustomZoroZudoEdit* Editor;
    TCustomRVFormattedData& Data() const { return *Editor->RVData(); }
    // The piece of text DrawItemNo draws, in the program's code page.
    AnsiString Piece(int DrawItemNo) const {
        const TRVDrawLineInfo& di = *Data().DrawItems[DrawItemNo];
        return Data().GetItemText(di.ItemNo).substr(std::size_t(di.Offs - 1), std::size_t(di.Length));
    }
    // A point of the editor's client area DX pixels into the piece, at
    // half its height.
    QPoint In(int DrawItemNo, int DX) const {
        const TRVDrawLineInfo& di = *Data().DrawItems[DrawItemNo];
        return QPoint(di.Left + DX - Data().GetHOffs(), di.Top + di.Height / 2 - Data().GetVOffs());
    }
    // The first piece shown whole in the view that starts a line and begins
    // with a word of at least three letters, from the drawing item From on.
    int LineInView(int From) const {
        const int top = Data().GetVOffs(), bottom = top + Editor->ClientHeight();
        for (int d = From; d < Data().DrawItems.Count(); ++d) {
            const TRVDrawLineInfo& di = *Data().DrawItems[d];
            const AnsiString piece = di.Length > 0 ? Piece(d) : AnsiString();
            if (Data().GetItemStyle(di.ItemNo) >= 0 && di.FromNewLine && di.Top >= top &&
                di.Top + di.Height <= bottom && piece.size() >= 3 && IsAlpha(piece[0]) && IsAlpha(piece[1]) &&
                IsAlpha(piece[2]))
                return d;
        }
        return -1;
    }
    static bool IsAlpha(char C) {
        const unsigned char c = static_cast<unsigned char>(C);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
    }
    // The text items whose line lies whole in the view.
    void CollectShown(std::set<int>& Shown) const {
        const int top = Data().GetVOffs(), bottom = top + Editor->ClientHeight();
        for (int d = 0; d < Data().DrawItems.Count(); ++d) {
            const TRVDrawLineInfo& di = *Data().DrawItems[d];
            if (Data().GetItemStyle(di.ItemNo) >= 0 && di.Top >= top && di.Top + di.Height <= bottom)
                Shown.insert(di.ItemNo);
        }
    }
    std::string Missing(const std::set<int>& Shown) const {
        std::string out;
        for (int i = 0; i < Data().ItemCount(); ++i)
            if (Data().GetItemStyle(i) >= 0 && !Shown.count(i) && !Data().GetItemText(i).empty())
                out += (out.empty() ? "" : " | ") + Data().GetItemText(i);
        return out;
    }
    // The report's first table, or nil.
    TRVTableItemInfo* FirstTable() const {
        for (int i = 0; i < Data().ItemCount(); ++i)
            if (auto* t = dynamic_cast<TRVTableItemInfo*>(Data().GetItem(i))) return t;
        return nullptr;
    }
    // Scrolls Table into view; its first cell in the editor's client area.
    QRect FirstCellInView(TRVTableItemInfo* Table) const {
        int left = 0, top = 0;
        Data().GetItemCoords(Data().GetItemNo(Table), left, top);
        Editor->ScrollTo(std::max(0, top - 10) / std::max(1, Editor->VSmallStep()));
        Data().GetItemCoords(Data().GetItemNo(Table), left, top);
        const TRVTableCellData& c = *Table->GetCell(0, 0);
        return QRect(left + c.CellLeft - Data().GetHOffs(), top + c.CellTop - Data().GetVOffs(), c.CellWidth,
                     c.CellHeight);
    }
};

// What Ctrl+C in the report then puts on the clipboard, as another program
// reads it, in the program's code page with the line ends dropped.
AnsiString CopiedFromTheReport(TScreenDriver& D, const AnsiString& Before) {
    D.Key("ctrl+c");
    // Read from this thread: the program's event loop must be free to answer.
    // A busy machine may answer late: a minute by the clock, as every wait.
    AnsiString copied;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(60 * TScreenDriver::Patience());
    for (;;) {
        copied = FromQtString(TScreenDriver::ClipboardText());
        std::erase_if(copied, [](char C) { return C == '\r' || C == '\n'; });
        if ((!copied.empty() && copied != Before) || std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return copied;
}

// The report under the hands of a psychologist who copies from it: lines
// selected with the keys go to the clipboard with Ctrl+C. The report allows
// no selection with the mouse: a drag and a double click leave the
// selection as it was, and a right click beside it removes it. A click in a
// table cell opens it without moving its text, and Page Down shows every
// line of the report on the way to its end.
void ReportUnderTheHands(TScreenDriver& D, TResult_Form* Results) {
    TReportOnScreen r{D.OnGui<TCustomZoroZudoEdit*>([&] { return &Results->Anketa_Report->Editor(); })};
    TControl* editor = r.Editor;
    AnsiString report = D.OnGui<AnsiString>([&] { return Results->Anketa_Report->Text(); });
    std::erase_if(report, [](char C) { return C == '\r' || C == '\n'; });
    D.Click(editor, 4, 4);
    D.Key("ctrl+Home shift+Down shift+Down shift+Down");
    D.WaitFor("lines selected with the keys", [&] { return r.Editor->SelectionExists(); });
    const AnsiString lines = CopiedFromTheReport(D, "");
    EXPECT_GE(lines.size(), 10u) << "three lines on the clipboard";
    EXPECT_NE(report.find(lines), AnsiString::npos) << "the clipboard holds the report's lines: " << lines;

    const int line = D.OnGui<int>([&] { return r.LineInView(0); });
    const int next = line < 0 ? -1 : D.OnGui<int>([&] { return r.LineInView(line + 1); });
    ASSERT_GE(next, 0) << "two lines of text in view";
    const QPoint word = D.OnGui<QPoint>([&] { return r.In(next, 3); });
    const QPoint from = D.OnGui<QPoint>([&] { return r.In(line, 1); });
    int bounds[4] = {}, boundsAfter[4] = {};
    D.OnGui([&] { r.Editor->GetSelectionBounds(bounds[0], bounds[1], bounds[2], bounds[3]); });
    D.Drag(editor, from, word);
    D.DoubleClick(editor, word.x(), word.y());
    D.OnGui([&] {
        r.Editor->GetSelectionBounds(boundsAfter[0], boundsAfter[1], boundsAfter[2], boundsAfter[3]);
        EXPECT_TRUE(std::equal(bounds, bounds + 4, boundsAfter))
            << "a drag and a double click select nothing";
    });
    // The last line in view lies below the three selected ones.
    int last = next;
    for (int d = next; d >= 0; d = D.OnGui<int>([&] { return r.LineInView(d + 1); }))
        last = d;
    const QPoint beside = D.OnGui<QPoint>([&] { return r.In(last, 3); });
    D.RightClick(editor, beside.x(), beside.y());
    D.WaitFor("a right click beside the selection removes it", [&] { return !r.Editor->SelectionExists(); });

    // The first table's first cell, scrolled into view.
    TRVTableItemInfo* table = D.OnGui<TRVTableItemInfo*>([&] { return r.FirstTable(); });
    ASSERT_NE(table, nullptr) << "the report holds a table";
    const QRect cell = D.OnGui<QRect>([&] { return r.FirstCellInView(table); });
    // The cell's pixels as the screen shows them.
    // Input is handled and painted when the driver's step returns; the
    // scroll above has no input, so the program is waited for here.
    D.Settle();
    auto shot = [&] {
        return D.OnGui<QImage>([&] {
            const QPoint origin = r.Editor->Widget()->mapToGlobal(cell.topLeft());
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, origin.x(), origin.y(), cell.width(), cell.height())
                .toImage();
        });
    };
    const QImage before = shot();
    D.Click(editor, cell.left() + 3, cell.center().y());
    D.WaitFor("the cell opened", [&] { return table->InplaceEditor != nullptr; });
    const QImage after = shot();
    auto dark = [](const QImage& Image, int X, int Y) { return qGray(Image.pixel(X, Y)) < 128; };
    // The caret's column aside: a dark run new in the picture.
    std::set<int> caret;
    for (int x = 0; x < after.width(); ++x) {
        int run = 0;
        for (int y = 0; y < after.height(); ++y)
            run += dark(after, x, y) && !dark(before, x, y);
        if (run >= 6) caret.insert(x);
    }
    auto ink = [&](const QImage& Image) {
        QRect box;
        for (int y = 2; y < Image.height() - 2; ++y)
            for (int x = 2; x < Image.width() - 2; ++x)
                if (!caret.count(x) && dark(Image, x, y)) box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect inkBefore = ink(before), inkAfter = ink(after);
    ASSERT_FALSE(inkBefore.isEmpty()) << "the cell shows text";
    EXPECT_EQ(inkAfter.top(), inkBefore.top()) << "the opened cell's text stays where it was";
    EXPECT_EQ(inkAfter.bottom(), inkBefore.bottom());
    EXPECT_NEAR(inkAfter.left(), inkBefore.left(), 1);
    D.Picture("cell-opened");

    // Page Down and Page Up in the open cell page the report, as outside it.
    const int atCell = D.OnGui<int>([&] { return r.Data().GetVOffs(); });
    D.Key("Next");
    D.OnGui([&] {
        EXPECT_EQ(table->InplaceEditor, nullptr) << "Page Down left the cell";
        EXPECT_GT(r.Data().GetVOffs(), atCell) << "Page Down in a cell pages the report";
    });
    const int paged = D.OnGui<int>([&] { return r.Data().GetVOffs(); });
    D.Key("Prior");
    D.OnGui([&] { EXPECT_LT(r.Data().GetVOffs(), paged) << "Page Up pages the report back"; });

    // Ctrl+A in an open cell selects the whole report, and Ctrl+C copies
    // it, a row of a table on a line with tabs between its cells.
    D.Key("ctrl+Home");
    D.OnGui([&] {
        int left = 0, top = 0;
        r.Data().GetItemCoords(r.Data().GetItemNo(table), left, top);
        r.Editor->ScrollTo(std::max(0, top - 10) / std::max(1, r.Editor->VSmallStep()));
    });
    D.Settle();
    D.Click(editor, cell.left() + 3, cell.center().y());
    D.WaitFor("the cell opened again", [&] { return table->InplaceEditor != nullptr; });
    D.Key("ctrl+a");
    D.OnGui([&] {
        EXPECT_EQ(table->InplaceEditor, nullptr) << "Ctrl+A closed the cell";
        int from = 0, fromOffs = 0, to = 0, toOffs = 0;
        r.Editor->GetSelectionBounds(from, fromOffs, to, toOffs);
        const int last = r.Data().ItemCount() - 1;
        EXPECT_EQ(std::minmax(from, to), std::minmax(0, last))
            << "Ctrl+A selects from the first item to the last";
        EXPECT_EQ(std::minmax(fromOffs, toOffs),
                  std::minmax(r.Data().ItemStartOffset(0), r.Data().ItemEndOffset(last)));
    });
    AnsiString whole = CopiedFromTheReport(D, lines);
    // The keys that go to the report's end show its last line whole, as
    // Page Down to the end does.
    for (const char* key : {"ctrl+End", "ctrl+a"}) {
        SCOPED_TRACE(key);
        D.Key("ctrl+Home");
        D.WaitFor("the report's start", [&] { return r.Data().GetVOffs() <= 0; });
        D.Key(key);
        D.OnGui([&] {
            TCustomRVFormattedData& data = r.Data();
            int bottom = 0;
            for (int d = data.DrawItems.Count() - 1; d >= 0; --d) {
                const TRVDrawLineInfo& di = *data.DrawItems[d];
                bottom = std::max(bottom, di.Top + di.Height);
                if (di.FromNewLine) break;
            }
            EXPECT_GT(data.GetVOffs(), 0) << "the report scrolled";
            EXPECT_LE(bottom - data.GetVOffs(), r.Editor->ClientHeight())
                << "the last line's bottom in view; the view shows " << r.Editor->ClientHeight() << " px";
        });
    }
    D.Picture("report-end");
    // The text of the report's lines (another program's copy draws them).
    ASSERT_GE(report.size(), 40u);
    EXPECT_EQ(whole.substr(0, 40), report.substr(0, 40)) << "Ctrl+A, Ctrl+C copies the report from its start";
    EXPECT_TRUE(whole.size() >= 40 && whole.substr(whole.size() - 40) == report.substr(report.size() - 40))
        << "to its end: " << whole;
    EXPECT_NE(whole.find(FromQtString(QString::fromUtf8("Возраст, лет\t"))), AnsiString::npos)
        << "a tab between the cells of a row: " << whole;

    // From the top to the end with Page Down, through the window system:
    // each press is handled before the next, so a press that moves nothing
    // has met the end.
    D.Click(editor, 4, 4);
    D.Key("ctrl+Home");
    D.OnGui([&] { EXPECT_EQ(r.Data().GetVOffs(), 0) << "Ctrl+Home shows the top of the report"; });
    std::set<int> shown;
    D.OnGui([&] { r.CollectShown(shown); });
    for (int press = 0; press < 200; ++press) {
        const int before = D.OnGui<int>([&] { return r.Data().GetVOffs(); });
        D.Key("Next");
        D.OnGui([&] { r.CollectShown(shown); });
        if (D.OnGui<int>([&] { return r.Data().GetVOffs(); }) == before) break;
    }
    D.OnGui([&] {
        EXPECT_GT(r.Editor->GetDocumentHeight(), 2 * r.Editor->ClientHeight())
            << "the report runs over pages";
        EXPECT_EQ(r.Missing(shown), "") << "lines never shown while paging down";
    });
}

// The results window moved and sized as a user drags its frame, closed and
// opened again: it comes back where it was left.
void ResultsReopenWhereLeft(TScreenDriver& D, TResult_Form* Results) {
    const QRect wanted(40, 30, 820, 680);
    D.PlaceWindow(Results, wanted);
    // The window manager moves and sizes in steps of its own.
    D.WaitFor("the results window moved and sized", [&] { return Results->Widget()->geometry() == wanted; });
    const TRect placed = D.OnGui<TRect>([&] { return Results->BoundsRect(); });
    D.Key("Escape");
    MainWindow(D, "after moving the results");
    D.Key("ctrl+r");
    auto* again = D.WaitForWindow<TResult_Form>("the results reopened");
    TRect now;
    try {
        D.WaitFor("the results where they were left", [&] {
            now = again->BoundsRect();
            return now.Left == placed.Left && now.Top == placed.Top && now.Right == placed.Right &&
                   now.Bottom == placed.Bottom;
        });
    } catch (const TScreenDriver::TStop&) {
        ADD_FAILURE() << "left at " << placed.Left << "," << placed.Top << " " << placed.Width() << "x"
                      << placed.Height() << ", reopened at " << now.Left << "," << now.Top << " "
                      << now.Width() << "x" << now.Height();
        throw;
    }
}

// A report cell clicked open, then Escape: the results window closes with
// the cell open, and the program goes on.
void CloseResultsWithACellOpen(TScreenDriver& D) {
    auto* results = D.WaitForWindow<TResult_Form>("the results with a cell to open");
    TReportOnScreen r{D.OnGui<TCustomZoroZudoEdit*>([&] { return &results->Anketa_Report->Editor(); })};
    TRVTableItemInfo* table = D.OnGui<TRVTableItemInfo*>([&] { return r.FirstTable(); });
    ASSERT_NE(table, nullptr) << "the report holds a table";
    const QRect cell = D.OnGui<QRect>([&] { return r.FirstCellInView(table); });
    D.Settle();
    D.Click(r.Editor, cell.left() + 3, cell.center().y());
    D.WaitFor("the report cell opened", [&] { return table->InplaceEditor != nullptr; });
    D.Key("Escape");
}

// The testee's results: both tests listed, the chart and the report shown,
// the report saved as RTF through the save dialog on screen into Reports
// (in the documents folder Documents, where the dialog opens), then
// printed.
void OpenResults(TScreenDriver& D, TMain_Form* Main, const std::string& Documents,
                 const std::string& Reports) {
    const std::string RtfFile = Reports + "Отчёт Иванова.rtf";
    D.Key("ctrl+r");
    auto* results = D.WaitForWindow<TResult_Form>("the results");
    D.OnGui([&] {
        EXPECT_EQ(results->TestList_ComboBox->Items()->Count(), 2);
        EXPECT_GT(results->Scale_BarChart->Count(), 0);
        EXPECT_NE(results->Anketa_Report->Text().find("Smirnova Anna"), AnsiString::npos);
        EXPECT_EQ(WithoutAccel(Shown(results->Close_But)), "Закрыть");
        // The test and the paper sheet of one day, told apart by their times.
        const QString first = QtString(results->TestList_ComboBox->Items()->Strings(0));
        const QString second = QtString(results->TestList_ComboBox->Items()->Strings(1));
        EXPECT_NE(first, second);
        EXPECT_TRUE(first.contains(':') && second.contains(':'))
            << first.toStdString() << ", " << second.toStdString();
    });
    D.WaitForPicture(results);
    ReportUnderTheHands(D, results);
    D.Key("ctrl+s");
    D.WaitForFileDialog("the save dialog");
    D.OnGui([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->directory().absolutePath() + '/', QString::fromStdString(Documents))
            << "the save dialog opens in the documents folder";
    });
    // A folder typed wrong is told, and the dialog comes back for the name.
    D.ConfirmFileName(QString::fromUtf8("Отчётт/Отчёт.rtf"));
    TScreenDriver::TBox noFolder = D.WaitForMessageBox("the missing folder told");
    EXPECT_TRUE(noFolder.Text.contains(QString::fromUtf8("Отчётт» не найдена")))
        << noFolder.Text.toStdString();
    D.Key("Return");
    D.WaitForNoMessageBox("the missing folder's message closed");
    D.WaitForFileDialog("the save dialog again after the missing folder");
    EXPECT_FALSE(std::filesystem::exists(Documents + "Отчётт")) << "no folder made";
    // Into the folder beneath, as a user names it from there.
    D.ConfirmFileName(
        QString::fromStdString(std::filesystem::path(RtfFile).lexically_relative(Documents).string()));
    D.WaitFor("the report saved", [&] { return std::filesystem::exists(RtfFile); });
    D.WaitForWindow<TResult_Form>("the results after saving");
    PrintResults(D, results, Reports);
    ReplaceSavedReport(D, RtfFile);
    ResultsReopenWhereLeft(D, results);
    CloseResultsWithACellOpen(D);
    MainWindow(D, "after the results");
    D.ChooseMenu(Main, "Тестирование", "Динамика...");
    auto* dynamics = D.WaitForWindow<TDinamics_Form>("the dynamics");
    D.OnGui([&] {
        for (TLineSeries* s : dynamics->FSeries) {
            EXPECT_EQ(s->Count(), 2) << "a point a test";
            EXPECT_NE(s->Label(0), s->Label(1)) << "two tests of one day told apart";
        }
    });
    D.WaitForPicture(dynamics);
    D.Click(dynamics->SpeedButton2);
    auto* preview = D.WaitForWindow<TfrmRVPreview>("the dynamics' preview");
    D.OnGui([&] { EXPECT_GE(preview->rvpp->RVPrint()->GetPagesCount(), 1); });
    D.Key("Escape");
    D.WaitForWindow<TDinamics_Form>("the dynamics after the preview");
    D.Key("Escape");
    MainWindow(D, "after the dynamics");
}

void OpenGroupResults(TScreenDriver& D, TMain_Form*) {
    D.Key("ctrl+r");
    auto* results = D.WaitForWindow<TResult_Form>("the group's results");
    D.OnGui([&] {
        EXPECT_FALSE(results->TestList_ComboBox->Visible());
        EXPECT_EQ(results->Scale_BarChart->Count(), 8);
        EXPECT_NE(results->Anketa_Report->Text().find("Zavod"), AnsiString::npos);
    });
    D.WaitForPicture(results);
    D.Key("Escape");
    MainWindow(D, "after the group's results");
}

void EnterGroup(TScreenDriver& D, TMain_Form* Main) {
    TRect tab;
    D.OnGui([&] { tab = Main->Main_PageControl->TabRectOfPage(1); });
    D.Click(Main->Main_PageControl, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    D.WaitFor("the group page", [&] { return Main->Main_PageControl->ActivePageIndex() == 1; });
    TToolButton* button =
        D.OnGui<TToolButton*>([&] { return ButtonOf(Main->Teams_ToolBar, Main->TeamBlank_Action); });
    ASSERT_NE(button, nullptr);
    D.Click(button);
    auto* entry = D.WaitForWindow<TTeamBlnk_Form>("the group entry");
    D.OnGui([&] {
        TStringGrid* grid = entry->Blank_StringGrid;
        for (int c = 0; c < grid->ColCount(); ++c)
            EXPECT_FALSE(grid->CellRect(c, 0).IsEmpty()) << "the header of column " << c << " is in view";
        EXPECT_EQ(grid->Cells(2, 0), "A");
        EXPECT_EQ(grid->Cells(9, 0), "I");
        EXPECT_EQ(grid->Row(), 1);
        EXPECT_EQ(grid->Col(), 1);
    });
    D.Click(entry->Job_Edit);
    D.Type("Zavod");
    D.Click(entry->Blank_StringGrid, 35 + 1 + 20, 35 + 1 + 10);
    D.WaitFor("the first label's cell taking the keys", [&] {
        TInplaceEdit* editor = entry->Blank_StringGrid->InplaceEditor();
        return editor && D.FocusWidget() == editor->Widget();
    });
    for (int r = 1; r <= 2; ++r) {
        D.Type("R" + QString::number(r));
        D.Key("Return");
        for (int c = 2; c < 10; ++c) {
            D.Type(QString::number(10 + c + r));
            if (r < 2 || c < 9) D.Key("Return");
        }
    }
    D.WaitFor("the last score", [&] { return entry->Blank_StringGrid->Cells(9, 2) == "21"; });
    // Back one cell to correct a score: the new one replaces the old one.
    D.Key("shift+Tab");
    D.Type("5");
    D.OnGui([&] {
        TStringGrid* grid = entry->Blank_StringGrid;
        EXPECT_EQ(grid->Cells(8, 2), "5") << "the corrected score";
        EXPECT_EQ(grid->Cells(8, 3), "12") << "the mean of 19 and 5";
    });
    D.Click(entry->OK_Button);
    // The grid takes the keys again, its selection shown as the active one.
    MainWindow(D, "after the group entry", true);
    D.OnGui([&] { EXPECT_EQ(Main->Teams_Grid->GetRootNodeCount(), 1u); });
}

void DismissDeletion(TScreenDriver& D, TMain_Form* Main) {
    TRect tab;
    D.OnGui([&] { tab = Main->Main_PageControl->TabRectOfPage(0); });
    D.Click(Main->Main_PageControl, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    MainWindow(D, "back on the testee page");
    // The testee's row, clicked inside the grid's sunken edge.
    D.Click(Main->Users_Grid, 2 + 100, 2 + 25 + 9);
    D.WaitFor("the grid focused", [&] { return D.FocusWidget() == Main->Users_Grid->Widget(); });
    // Once with Escape, once with the close box: the testee stays.
    for (const char* dismiss : {"Escape", "alt+F4"}) {
        D.Key("Delete");
        TScreenDriver::TBox box = D.WaitForMessageBox("the question before a deletion");
        std::vector<QString> buttons;
        for (const QString& b : box.Buttons)
            buttons.push_back(WithoutAccel(b));
        EXPECT_EQ(buttons, (std::vector<QString>{"Да", "Нет"})) << "Qt's buttons speak Russian";
        D.Key(dismiss);
        D.WaitForNoMessageBox(std::string("the question dismissed with ") + dismiss);
        MainWindow(D, "after the dismissed question");
        D.OnGui(
            [&] { EXPECT_EQ(Main->Users_Grid->GetRootNodeCount(), 1u) << "nothing deleted: " << dismiss; });
    }
}

// The mouse rests on a button of the tool bar, then goes straight on to
// the next ones: each shows its own hint. A busy machine may show a hint
// and take it away after its pause before the road looks, so the road
// waits for the hint's paint.
void HintsOfTheToolBar(TScreenDriver& D, TMain_Form* Main) {
    std::vector<TToolButton*> buttons;
    D.OnGui([&] {
        for (int i = 0; i < Main->Users_ToolBar->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TToolButton*>(Main->Users_ToolBar->Controls(i)); b && b->Action())
                buttons.push_back(b);
    });
    ASSERT_GE(buttons.size(), 3u);
    QPoint from;
    for (std::size_t i = 0; i < 3; ++i) {
        const QPoint at = D.OnGui<QPoint>(
            [&] { return buttons[i]->Widget()->mapToGlobal(buttons[i]->Widget()->rect().center()); });
        // As a hand moves: in small steps.
        const int steps = i == 0 ? 1 : 8;
        for (int k = 1; k <= steps; ++k) {
            const QPoint p = from + (at - from) * k / steps;
            ASSERT_EQ(RunOutside("xdotool mousemove --sync " + std::to_string(p.x()) + " " +
                                     std::to_string(p.y()) + " sleep 0.03",
                                 30)
                          .Exit,
                      0);
        }
        from = at;
        const AnsiString wanted = D.OnGui<AnsiString>([&] { return GetShortHint(buttons[i]->Hint()); });
        D.WaitForHint("the hint of tool button " + std::to_string(i + 1), wanted);
    }
}

// One Escape in the colour palette closes the palette only; the next one
// leaves the options.
void EscapeFromPalette(TScreenDriver& D, TMain_Form* Main) {
    D.ChooseMenu(Main, "Сервис", "Настройка...");
    auto* options = D.WaitForWindow<TOptions_Form>("the options");
    D.Click(options->FirstColor_Edit, options->FirstColor_Edit->Width() - 4);
    D.WaitFor("the palette", [&] {
        TJvColorForm* palette = options->FirstColor_Edit->Palette();
        return palette && palette->Visible();
    });
    D.Key("Escape");
    D.WaitFor("the palette closed", [&] {
        return !TScreenDriver::Alive(options) || !options->FirstColor_Edit->Palette()->Visible();
    });
    D.OnGui(
        [&] { ASSERT_TRUE(TScreenDriver::Alive(options)) << "Escape in the palette closed the options"; });
    D.WaitForWindow<TOptions_Form>("the options after Escape in the palette");
    D.Key("Escape");
    MainWindow(D, "after the options");
}

} // namespace

TEST_F(RoadOnScreenTest, OneTestFromStartToTheGroupEntry) {
    TScreenDriver driver;
    const int result = driver.Run(
        [&] {
            // What a print into a file leaves on the printer is not the
            // next test's.
            TScopeGuard reset([] { Printer()->SetFileName(""); });
            return RunLuvora();
        },
        [&](TScreenDriver& D) {
            ChooseNewDatabase(D);
            TMain_Form* main = MainWindow(D, "at start", true);
            HintsOfTheToolBar(D, main);
            EscapeFromPalette(D, main);
            AddTestee(D, main);
            TakeTest(D, main);
            EnterAnswerSheet(D, main);
            OpenResults(D, main, Documents(), Reports());
            EnterGroup(D, main);
            OpenGroupResults(D, main);
            DismissDeletion(D, main);
            D.Key("alt+F4");
        });
    // The step that stopped the road has said what went wrong.
    if (driver.Stopped()) return;
    EXPECT_EQ(result, 0);
    // The files under their names in UTF-8, as every other program reads
    // them, and nothing beside them (a temporary file left, a name in
    // another code page).
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Reports()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"Отчёт Иванова.rtf", "Отчёт Иванова.pdf", "Отчёт Иванова 2.pdf"}));
    // Opened again: the program's own reader reads the report it saved.
    const std::string rtf = Reports() + "Отчёт Иванова.rtf";
    const AnsiString read = RtfFileText(Utf8ToAnsi(rtf));
    for (const char* expected : {"Smirnova Anna", "ЗАКЛЮЧЕНИЕ", "Возраст, лет"})
        EXPECT_NE(read.find(Utf8ToAnsi(expected)), AnsiString::npos)
            << expected << " in the report read again";
    if (!HasProgram("soffice"))
        GTEST_SKIP() << "soffice is missing: apt-get install libreoffice-writer-nogui";
    // And another program opens it from its folder in Russian.
    ExpectInsideTheMargins(Folder.Path(), rtf);
    // An office program that never ended fails the test once.
    if (HasFailure()) return;
    ExpectEveryTableBorderShows(Folder.Path(), rtf);
}

// The data file's check at start-up waits until the chooser has painted,
// and then tells its finding over it; the chooser goes on as before.
TEST_F(RoadOnScreenTest, ADataFileOfOtherPairsIsToldOverTheShownChooser) {
    {
        TMain_DataModule dm(nullptr);
        TIBQuery cut(nullptr);
        cut.SetDatabase(dm.Data_IBDatabase);
        cut.SetSQL("delete from STATEMENTS where NUM_STATEMENT > 27");
        cut.ExecQuery();
        dm.Data_IBTransaction->Commit();
    }
    TScreenDriver driver;
    const int result =
        driver.Run([] { return RunLuvora(); },
                   [&](TScreenDriver& D) {
                       TDB_Form* chooser = nullptr;
                       D.WaitFor("the chooser shown", [&] {
                           for (int i = 0; i < Screen->FormCount(); ++i)
                               if (auto* f = dynamic_cast<TDB_Form*>(Screen->Forms(i));
                                   f && f->HandleAllocated() && f->Widget()->isVisible())
                                   chooser = f;
                           return chooser != nullptr;
                       });
                       const TScreenDriver::TBox box = D.WaitForMessageBox("the pairs' finding");
                       EXPECT_TRUE(box.Text.contains(
                           QString::fromUtf8("27 пар утверждений, а бланк ответов рассчитан на 28")))
                           << box.Text.toStdString();
                       D.OnGui([&] { EXPECT_TRUE(chooser->Widget()->isVisible()); });
                       D.Key("Return");
                       D.WaitForNoMessageBox("the finding read");
                       D.WaitForWindow<TDB_Form>("the chooser after the finding");
                       D.Key("Escape");
                   });
    EXPECT_EQ(result, 0);
}
