// The common dialogs through the dialog seam: each answered by the scripted
// service and cancelled, file names completed and checked, the file dialog
// on screen in Russian with its standard title and start folder, and the
// print dialogs configuring the printer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/time.h>

#include "platform/gui/Dialogs.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedMessageBoxes.h"
#include "support/TestSupport.h"

namespace {
const AnsiString ReportFilter = "RTF файлы (*.rtf)|*.rtf|Все файлы (*.*)|*.*"_cp;

class TFakePrinter : public IDialogPrinter {
public:
    TFakePrinter() : FPrevious(SetDialogPrinter(this)) {}
    ~TFakePrinter() override { SetDialogPrinter(FPrevious); }
    TPrintSettings PrintSettings() const override { return Settings; }
    void ApplyPrintSettings(const TPrintSettings& Value) override {
        Settings = Value;
        ++Applied;
    }
    TPrintSettings Settings;
    int Applied = 0;

private:
    IDialogPrinter* FPrevious;
};
} // namespace

TEST(FileDialogTest, AChosenNameGetsTheChosenFiltersExtensionAndAnExistingFileIsAskedFor) {
    TScriptedDialogs dialogs;
    TScriptedMessageBoxes boxes;
    TTempFolder folder;
    TSaveDialog save(nullptr);
    save.Filter =
        "ZoroZudo Files (*.rvf)|*.rvf|RTF Files (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|All (*.*)|*.*|"
        "HTML (*.htm;*.html)|*.htm;*.html";
    save.DefaultExt = "rvf";
    save.Options |= ofOverwritePrompt;
    save.Title = "Сохранить как"_cp;
    struct {
        AnsiString Typed;
        int FilterIndex;
        AnsiString Saved;
    } cases[] = {
        {"report", 3, "report.txt"},     // the filter names an extension
        {"report", 4, "report.rvf"},     // "*.*" names none: the default one
        {"report.txt", 3, "report.txt"}, // the filter's extension typed stays
        {"Отчёт.RTF"_cp, 2, "Отчёт.RTF"_cp},
        {"страница.html"_cp, 5, "страница.html"_cp}, // any of the filter's extensions
        // Initials are no extension.
        {"Петрова А.С"_cp, 2, "Петрова А.С.rtf"_cp},
        {"Петрова А.С"_cp, 5, "Петрова А.С.htm"_cp},
        {"отчёт."_cp, 2, "отчёт.rtf"_cp},
        // Another filter's extension is part of the name under this one.
        {"report.rtf", 3, "report.rtf.txt"},
        // Under "*.*" a name with a dot is taken as typed.
        {"Петрова А.С"_cp, 4, "Петрова А.С"_cp},
    };
    for (const auto& c : cases) {
        dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(folder.Path() + c.Typed, c.FilterIndex));
        ASSERT_TRUE(save.Execute()) << AnsiToUtf8(c.Typed);
        EXPECT_EQ(AnsiToUtf8(save.FileName), AnsiToUtf8(folder.Path() + c.Saved));
        EXPECT_EQ(save.FilterIndex, c.FilterIndex);
        ASSERT_EQ(save.Files()->Count(), 1);
        EXPECT_EQ(save.Files()->Strings(0), save.FileName);
    }
    EXPECT_TRUE(boxes.Log.empty()) << "no file existed";

    // An existing file: No sends the user back to the dialog, Yes keeps it.
    std::ofstream(folder.Path() + "report.rtf") << "{\\rtf1}";
    int shown = 0, closed = 0;
    save.OnShow = [&](TObject*) { ++shown; };
    save.OnClose = [&](TObject*) { ++closed; };
    boxes.Answers = {IDNO, IDYES};
    for (int i = 0; i < 2; ++i)
        dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(folder.Path() + "report.rtf", 2));
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(dialogs.DialogAnswers.size(), 0u) << "asked twice";
    ASSERT_EQ(boxes.Log.size(), 2u);
    EXPECT_EQ(boxes.Log[0].Text, "Файл «report.rtf» уже существует.\nЗаменить его?"_cp);
    EXPECT_EQ(boxes.Log[0].Caption, "Сохранить как"_cp);
    EXPECT_EQ(boxes.Log[0].Buttons(), MB_YESNO);
    EXPECT_EQ(DefaultMessageBoxAnswer(boxes.Log[0].Flags), IDNO) << "a hasty Enter keeps the file";
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);

    // Cancelled: the name stays as it was.
    dialogs.DialogAnswers.push_back(TScriptedDialogs::Cancelled());
    EXPECT_FALSE(save.Execute());
    EXPECT_FALSE(save.Execute()) << "no answer left: cancelled";
    EXPECT_EQ(save.FileName, folder.Path() + "report.rtf");
    ASSERT_FALSE(dialogs.DialogLog.empty());
    EXPECT_EQ(dialogs.DialogLog.back().Kind, TDialogKind::dkSave);
    EXPECT_EQ(dialogs.DialogLog.back().Title, "Сохранить как"_cp);
    EXPECT_FALSE(dialogs.DialogLog.back().Result);
}

TEST(FileDialogTest, OpenDialogsTakeTheNameAndReadTheirFilter) {
    TScriptedDialogs dialogs;
    TOpenDialog open(nullptr);
    open.Filter = ReportFilter;
    EXPECT_EQ(open.FilterDescriptions(),
              (std::vector<AnsiString>{"RTF файлы (*.rtf)"_cp, "Все файлы (*.*)"_cp}));
    EXPECT_EQ(open.FilterPatterns(1), std::vector<AnsiString>{"*.rtf"});
    EXPECT_TRUE(open.FilterPatterns(3).empty());
    open.Filter = "HTML (*.htm;*.html)|*.htm; *.html";
    EXPECT_EQ(open.FilterPatterns(1), (std::vector<AnsiString>{"*.htm", "*.html"}));

    dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen("/data/Instr.rtf"));
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, "/data/Instr.rtf");
    dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(""));
    EXPECT_FALSE(open.Execute()) << "no name chosen is no choice";
    dialogs.DialogAnswers.push_back(TScriptedDialogs::ColorChosen(clRed));
    EXPECT_THROW(open.Execute(), Exception) << "a colour answer for a file dialog is a broken script";
}

TEST(FileDialogTest, WithoutATitleTheStandardOneAndTheStartFolderFollowsTheLastChoice) {
    TScriptedDialogs dialogs;
    TTempFolder first, second;
    TSaveDialog save(nullptr);
    TOpenDialog open(nullptr);
    EXPECT_EQ(save.ShownTitle(), "Сохранить как"_cp);
    EXPECT_EQ(open.ShownTitle(), "Открыть"_cp);
    open.Title = "Открыть бланк"_cp;
    EXPECT_EQ(open.ShownTitle(), "Открыть бланк"_cp);

    // The folder a choice was confirmed in is where the next dialog starts,
    // whichever dialog it is; one cancelled changes nothing.
    dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(first.Path() + "a.rtf"));
    ASSERT_TRUE(save.Execute());
    save.FileName.clear();
    EXPECT_EQ(save.StartFolder(), first.Path());
    EXPECT_EQ(open.StartFolder(), first.Path());
    dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(second.Path() + "b.rtf"));
    ASSERT_TRUE(open.Execute());
    dialogs.DialogAnswers.push_back(TScriptedDialogs::Cancelled());
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(save.StartFolder(), second.Path());
    // A folder of its own comes first: the name's, then InitialDir.
    save.InitialDir = first.Path();
    EXPECT_EQ(save.StartFolder(), first.Path());
    save.FileName = second.Path() + "c.rtf";
    EXPECT_EQ(save.StartFolder(), second.Path());
    // A name whose folder is not there starts where it would without one.
    save.FileName = second.Path() + "missing/c.rtf";
    EXPECT_EQ(save.StartFolder(), first.Path());
}

TEST(FileDialogTest, AFolderThatIsNotThereIsToldAndTheDialogComesBack) {
    TScriptedDialogs dialogs;
    TScriptedMessageBoxes boxes;
    TTempFolder folder;
    TSaveDialog save(nullptr);
    save.Options |= ofPathMustExist;
    dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(folder.Path() + "missing/a.rtf"));
    dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(folder.Path() + "a.rtf"));
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, folder.Path() + "a.rtf");
    ASSERT_EQ(boxes.Log.size(), 1u);
    EXPECT_EQ(boxes.Log[0].Text,
              "Папка «"_cp + folder.Path() + "missing» не найдена.\nВыберите существующую папку."_cp);
    EXPECT_EQ(boxes.Log[0].Caption, "Сохранить как"_cp);
    EXPECT_EQ(dialogs.DialogLog.size(), 2u);
    EXPECT_EQ(save.StartFolder(), folder.Path()) << "the refused folder is not the next start";

    // Without the option the name is the caller's to try.
    save.Options &= ~ofPathMustExist;
    dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(folder.Path() + "missing/b.rtf"));
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(boxes.Log.size(), 1u);
}

namespace {
// The texts of a shown Qt file dialog a user reads: labels, buttons and
// their tips, column headers, and the rows' sizes, types and dates.
std::vector<QString> ReadableTexts(QFileDialog& Dialog) {
    std::vector<QString> texts;
    for (auto* label : Dialog.findChildren<QLabel*>())
        if (label->isVisible()) texts.push_back(label->text());
    for (auto* button : Dialog.findChildren<QAbstractButton*>())
        if (button->isVisible()) {
            texts.push_back(button->text());
            texts.push_back(button->toolTip());
        }
    for (auto* view : Dialog.findChildren<QTreeView*>()) {
        if (!view->isVisible() || !view->model()) continue;
        QAbstractItemModel* model = view->model();
        for (int c = 0; c < model->columnCount(); ++c)
            texts.push_back(model->headerData(c, Qt::Horizontal).toString());
        const QModelIndex root = view->rootIndex();
        // Size, type and date; the name is the user's.
        for (int r = 0; r < model->rowCount(root); ++r)
            for (int c = 1; c < model->columnCount(root); ++c)
                texts.push_back(model->index(r, c, root).data().toString());
    }
    return texts;
}

// The rows the dialog's list shows of the folder it is in.
int FolderRows(QFileDialog& Dialog) {
    int rows = 0;
    for (auto* view : Dialog.findChildren<QTreeView*>())
        if (view->isVisible() && view->model())
            rows = std::max(rows, view->model()->rowCount(view->rootIndex()));
    return rows;
}

// Opens Dialog on screen; Look sees Qt's dialog once it shows with Rows rows
// of its folder, which come from a thread, and the dialog is then cancelled.
void LookAtScreenDialog(TOpenDialog& Dialog, int Rows, const std::function<void(QFileDialog&)>& Look) {
    Application->Initialize();
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!shown) return;
        EXPECT_TRUE(QTest::qWaitFor([&] { return FolderRows(*shown) >= Rows; },
                                    int(PatientBound(std::chrono::seconds(10)).count())))
            << "the folder's rows: " << FolderRows(*shown) << " of " << Rows;
        Look(*shown);
        shown->reject();
    });
    EXPECT_FALSE(Dialog.ShowOnScreen());
}
} // namespace

TEST(FileDialogTest, QtsDialogHasTheStandardTitleSpeaksRussianAndStartsInTheLastFolder) {
    TScriptedDialogs dialogs;
    TTempFolder folder;
    ::mkdir((folder.Path() + "Отчёты").c_str(), 0755);
    std::ofstream(folder.Path() + "report.rtf") << "{\\rtf1}";
    dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(folder.Path() + "a.rtf"));
    TSaveDialog save(nullptr);
    save.Filter = ReportFilter;
    ASSERT_TRUE(save.Execute());
    save.FileName.clear();
    bool shown = false;
    LookAtScreenDialog(save, 2, [&](QFileDialog& Dialog) {
        shown = true;
        EXPECT_EQ(Dialog.windowTitle(), "Сохранить как");
        EXPECT_EQ(Dialog.directory().absolutePath() + '/', QString::fromStdString(folder.Path()));
        static const QRegularExpression english("\\b[A-Za-z]{3,}\\b");
        for (const QString& text : ReadableTexts(Dialog)) {
            // The filter's own words are the program's.
            QString rest = QString(text).remove("RTF").remove("rtf");
            EXPECT_FALSE(english.match(rest).hasMatch()) << text.toStdString();
        }
    });
    EXPECT_TRUE(shown) << "no Qt file dialog";
    TOpenDialog open(nullptr);
    LookAtScreenDialog(open, 0, [&](QFileDialog& Dialog) { EXPECT_EQ(Dialog.windowTitle(), "Открыть"); });
}

// A file's date in the dialog reads as the program writes dates in the
// windows beside it, whatever language Qt would write it in.
TEST(FileDialogTest, QtsDialogWritesDatesAsTheProgramDoes) {
    TTempFolder folder;
    const std::string file = folder.Path() + "report.rtf";
    std::ofstream(file) << "{\\rtf1}";
    struct tm when {};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 14;
    when.tm_hour = 10;
    when.tm_min = 15;
    when.tm_isdst = -1;
    const struct timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
    const TFormatSettings saved = FormatSettings;
    TScopeGuard restore([&] { FormatSettings = saved; });
    struct TCase {
        const char* Format;
        char Separator;
        const char* Shown;
    } cases[] = {{"dd.mm.yyyy", '.', "14.12.2026 10:15"}, {"mm/dd/yy", '/', "12/14/26 10:15"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format);
        FormatSettings.ShortDateFormat = c.Format;
        FormatSettings.DateSeparator = c.Separator;
        TOpenDialog open(nullptr);
        open.InitialDir = folder.Path();
        QString shown;
        LookAtScreenDialog(open, 1, [&](QFileDialog& Dialog) {
            auto* tree = Dialog.findChild<QTreeView*>("treeView");
            ASSERT_NE(tree, nullptr);
            QAbstractItemModel* model = tree->model();
            for (int r = 0; r < model->rowCount(tree->rootIndex()); ++r)
                if (model->index(r, 0, tree->rootIndex()).data().toString() == "report.rtf")
                    shown = model->index(r, 3, tree->rootIndex()).data().toString();
        });
        EXPECT_EQ(shown.toStdString(), c.Shown);
    }
}

// Qt's dialog in a Russian folder, under both locales: a Russian name comes
// over in CP1251 naming the file the system has, so an existing file is
// asked about; a name CP1251 cannot hold is refused with the dialog still
// open, never handed over as another name.
TEST(FileDialogTest, QtsDialogHandsOverRussianNamesAndRefusesOnesTheProgramCannotWrite) {
    TScriptedMessageBoxes boxes;
    TTempFolder folder;
    const std::string documents = folder.Path() + "Документы/Отчёты/";
    std::filesystem::create_directories(documents);
    std::ofstream(documents + "Петров.rtf") << "{\\rtf1}";
    Application->Initialize();
    for (const char* locale : {"ru_RU.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        TLocaleScope scope(locale);
        boxes.Log.clear();
        boxes.Answers = {IDOK, IDYES}; // the refusal, then replace the file
        TSaveDialog save(nullptr);
        save.Filter = ReportFilter;
        save.DefaultExt = "rtf";
        save.Options |= ofOverwritePrompt;
        save.InitialDir = Utf8ToAnsi(documents);
        // Each name is put into the dialog's name box and confirmed with
        // Return; the box is read back before.
        std::vector<QString> names = {QStringLiteral("Ωmega.rtf"), QStringLiteral("Петров.rtf")};
        bool stayedOpen = false;
        QTimer poll;
        std::size_t next = 0;
        // Each look finds the dialog shown (a new one after a refusal) and
        // confirms the next name.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* edit = shown ? shown->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!edit || !shown->isVisible()) return;
            // Shown again with no name left: a failure, not a wait.
            if (next >= names.size()) return shown->reject();
            if (next == 1) stayedOpen = boxes.Log.size() == 1;
            edit->setText(names[next]);
            EXPECT_EQ(edit->text(), names[next]);
            ++next;
            // The name completer's list would take the Return.
            if (QCompleter* completer = edit->completer()) completer->popup()->hide();
            QTest::keyClick(edit, Qt::Key_Return);
        });
        poll.start(100);
        ASSERT_TRUE(save.Execute());
        EXPECT_TRUE(stayedOpen) << "the dialog closed over a name it could not hand over";
        EXPECT_EQ(save.FileName, Utf8ToAnsi(documents + "Петров.rtf"));
        ASSERT_EQ(boxes.Log.size(), 2u);
        EXPECT_NE(boxes.Log[0].Text.find("Windows-1251"), AnsiString::npos) << AnsiToUtf8(boxes.Log[0].Text);
        EXPECT_NE(boxes.Log[0].Text.find("?mega.rtf"), AnsiString::npos) << AnsiToUtf8(boxes.Log[0].Text);
        EXPECT_EQ(boxes.Log[1].Text, "Файл «Петров.rtf» уже существует.\nЗаменить его?"_cp);
    }
}

// A name refused for its folder brings the dialog back in the folder the
// user was looking at, with the name as typed, never in the folder some
// other dialog was last confirmed in, where the next Return would write.
TEST(FileDialogTest, TheScreensDialogComesBackWhereTheUserWasWithTheNameTyped) {
    TScriptedDialogs dialogs;
    TScriptedMessageBoxes boxes;
    TTempFolder elsewhere, folder;
    const std::string printed = folder.Path() + "Печать/";
    const std::string chosen = printed + "Отчёты/";
    std::filesystem::create_directories(chosen);
    // Another dialog was last confirmed elsewhere.
    dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(elsewhere.Path() + "a.rtf"));
    TSaveDialog other(nullptr);
    ASSERT_TRUE(other.Execute());
    dialogs.DialogAnswers.push_back([](TCommonDialog* Dialog) { return Dialog->ShowOnScreen(); });
    dialogs.DialogAnswers.push_back([](TCommonDialog* Dialog) { return Dialog->ShowOnScreen(); });
    Application->Initialize();

    TSaveDialog save(nullptr);
    save.Filter = "Файлы PDF (*.pdf)|*.pdf"_cp;
    save.DefaultExt = "pdf";
    save.Options |= ofPathMustExist | ofOverwritePrompt;
    save.FileName = Utf8ToAnsi(printed + "Печать.pdf");
    struct TSeen {
        QString Folder, Name;
    };
    std::vector<TSeen> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* edit = shown ? shown->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!edit || !shown->isVisible()) return;
        seen.push_back({shown->directory().absolutePath() + '/', edit->text()});
        if (seen.size() > 2) return shown->reject();
        // First the user goes into a folder of the one shown and types a
        // folder that is not there; then, back, a plain name.
        if (seen.size() == 1) shown->setDirectory(QString::fromStdString(chosen));
        edit->setText(seen.size() == 1 ? QStringLiteral("Нет такой/Файл") : QStringLiteral("Файл"));
        if (QCompleter* completer = edit->completer()) completer->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    poll.start(100);
    ASSERT_TRUE(save.Execute());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Folder.toStdString(), printed);
    EXPECT_EQ(seen[0].Name, "Печать.pdf");
    EXPECT_EQ(seen[1].Folder.toStdString(), chosen) << "the folder the user was in";
    EXPECT_EQ(seen[1].Name, "Нет такой/Файл");
    ASSERT_EQ(boxes.Log.size(), 1u);
    EXPECT_NE(boxes.Log[0].Text.find("не найдена"_cp), AnsiString::npos) << AnsiToUtf8(boxes.Log[0].Text);
    EXPECT_EQ(AnsiToUtf8(save.FileName), chosen + "Файл.pdf");

    // The next run of the dialog starts from its name again.
    save.FileName = Utf8ToAnsi(printed + "Печать.pdf");
    dialogs.DialogAnswers.push_back([&](TCommonDialog*) {
        EXPECT_EQ(AnsiToUtf8(save.StartFolder()), printed);
        EXPECT_EQ(AnsiToUtf8(save.StartName()), "Печать.pdf");
        return false;
    });
    EXPECT_FALSE(save.Execute());
}

TEST(FileDialogDeathTest, QtsDialogStartsInTheDocumentsFolderTheFirstTime) {
    // A new process: no dialog has been confirmed in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TTempFolder home;
    ::mkdir((home.Path() + "Documents").c_str(), 0755);
    TEnvironmentValue homeValue("HOME", home.Path());
    TEnvironmentValue config("XDG_CONFIG_HOME", home.Path() + ".config");
    EXPECT_EXIT(
        {
            TSaveDialog save(nullptr);
            QString seen;
            LookAtScreenDialog(save, 0,
                               [&](QFileDialog& Dialog) { seen = Dialog.directory().absolutePath(); });
            std::fprintf(stderr, "started in %s\n", seen.toUtf8().constData());
            std::exit(seen == QString::fromStdString(home.Path() + "Documents") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "started in");
}

TEST(ColorAndFontDialogTest, TheChoiceIsTakenAndACancelKeepsTheOldOne) {
    TScriptedDialogs dialogs;
    TColorDialog color(nullptr);
    color.Color = clBlue;
    color.CustomColors()->Add("ColorA=FFFFFF");
    dialogs.DialogAnswers = {TScriptedDialogs::ColorChosen(clRed), TScriptedDialogs::Cancelled()};
    EXPECT_TRUE(color.Execute());
    EXPECT_EQ(color.Color, clRed);
    EXPECT_FALSE(color.Execute());
    EXPECT_EQ(color.Color, clRed);
    EXPECT_EQ(color.CustomColors()->Strings(0), "ColorA=FFFFFF");

    TFontDialog font(nullptr);
    font.Font()->SetName("Arial");
    font.Font()->SetSize(10);
    dialogs.DialogAnswers = {TScriptedDialogs::FontChosen("Times New Roman", 14, fsBold),
                             TScriptedDialogs::FontChosen("Arial", 72), TScriptedDialogs::Cancelled()};
    EXPECT_TRUE(font.Execute());
    EXPECT_EQ(font.Font()->Name(), "Times New Roman");
    EXPECT_EQ(font.Font()->Size(), 14);
    EXPECT_EQ(font.Font()->Style(), fsBold);
    font.Options |= fdLimitSize;
    font.MinFontSize = 8;
    font.MaxFontSize = 36;
    EXPECT_TRUE(font.Execute());
    EXPECT_EQ(font.Font()->Size(), 36) << "kept within the limits";
    EXPECT_FALSE(font.Execute());
    EXPECT_EQ(font.Font()->Name(), "Arial");
    ASSERT_EQ(dialogs.DialogLog.size(), 5u);
    EXPECT_EQ(dialogs.DialogLog[0].Kind, TDialogKind::dkColor);
    EXPECT_EQ(dialogs.DialogLog[2].Kind, TDialogKind::dkFont);
}

TEST(PrintDialogTest, ThePrintersSettingsComeInAndAConfirmedChoiceGoesBack) {
    TScriptedDialogs dialogs;
    TFakePrinter printer;
    printer.Settings.PrinterName = "PDF";
    TPrintDialog print(nullptr);
    print.Options = poPageNums | poSelection;
    print.MinPage = 1;
    print.MaxPage = 5;
    print.FromPage = 1;
    print.ToPage = 5;
    dialogs.DialogAnswers.push_back([](TCommonDialog* D) {
        auto& p = dynamic_cast<TPrintDialog&>(*D);
        EXPECT_EQ(p.Settings.PrinterName, "PDF") << "the printer's settings are shown";
        p.Settings.Copies = 2;
        p.Settings.Collate = true;
        p.PrintRange = TPrintRange::prPageNums;
        p.FromPage = 9;
        p.ToPage = 2;
        return true;
    });
    ASSERT_TRUE(print.Execute());
    EXPECT_EQ(printer.Applied, 1);
    EXPECT_EQ(printer.Settings.Copies, 2);
    EXPECT_TRUE(printer.Settings.Collate);
    EXPECT_EQ(print.FromPage, 2) << "a range in order, within the pages";
    EXPECT_EQ(print.ToPage, 5);

    dialogs.DialogAnswers.push_back([](TCommonDialog* D) {
        dynamic_cast<TPrintDialog&>(*D).Settings.Copies = 7;
        return false;
    });
    EXPECT_FALSE(print.Execute());
    EXPECT_EQ(printer.Applied, 1) << "a cancelled dialog changes no printer";
    EXPECT_EQ(printer.Settings.Copies, 2);

    TPageSetupDialog setup(nullptr);
    setup.Units = TPageMeasureUnits::pmInches;
    dialogs.DialogAnswers.push_back([](TCommonDialog* D) {
        auto& s = dynamic_cast<TPageSetupDialog&>(*D);
        s.Settings.Orientation = TPrinterOrientation::poLandscape;
        s.Settings.PaperWidth = 21590; // Letter
        s.Settings.PaperHeight = 27940;
        return true;
    });
    ASSERT_TRUE(setup.Execute());
    EXPECT_EQ(printer.Settings.Orientation, TPrinterOrientation::poLandscape);
    EXPECT_EQ(printer.Settings.Copies, 2) << "what the page set-up does not choose stays";
    EXPECT_EQ(setup.PageWidth(), 8500) << "thousandths of an inch";
    EXPECT_EQ(setup.PageHeight(), 11000);
}
