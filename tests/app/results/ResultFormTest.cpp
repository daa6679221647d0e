// The results window in testee and group mode on fresh database files: the
// test list, the chart against the testing core's stens, the report, saving
// its failures and the question before replacing a file, printing,
// correcting and deleting a test, the chart bitmap's life, also where the
// temporary folder cannot take it, and a report cell clicked open when the
// window closes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "ResultsFixture.h"
#include "app/DialogDriver.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/gui/Mask.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/WinBase.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/print/PdfReadBack.h"
#include "support/OfficeConvert.h"
#include "support/PrintQueue.h"

namespace {

// A little-endian field of a file's header, which need not be aligned.
template <typename T> T HeaderField(const std::string& Bytes, std::size_t At) {
    T value{};
    std::memcpy(&value, Bytes.data() + At, sizeof value);
    return value;
}

class ResultFormTest : public ResultsFixture {
protected:
    // Opens the testee's results; Look sees the window while it is shown.
    bool Show(const TUser& User, std::function<void(TResult_Form&)> Look) {
        Dialogs.Answers.push_back(Expect<TResult_Form>(std::move(Look), mrCancel));
        return ShowTestResults(User);
    }
    static std::vector<AnsiString> ListTexts(TResult_Form& W) {
        std::vector<AnsiString> out;
        for (int i = 0; i < W.TestList_ComboBox->Items()->Count(); ++i)
            out.push_back(W.TestList_ComboBox->Items()->Strings(i));
        return out;
    }
    AnsiString ChartFile() const { return GetTempFolder() + ResultChartFileName; }
};

TEST_F(ResultFormTest, TheListHoldsTheTestsNewestFirstWithTheirCommentsShortened) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers(), "Ровно12симв"_cp + "."); // 12 characters
    StoreTest(u.USER_ID, EncodeDate(2007, 4, 2), MixedAnswers(), "Тринадцать сим"_cp.substr(0, 13));
    const int32_t newest = StoreTest(u.USER_ID, EncodeDate(2007, 5, 3), MixedAnswers());
    Show(u, [&](TResult_Form& w) {
        EXPECT_EQ(ListTexts(w),
                  (std::vector<AnsiString>{"03.05.2007", "02.04.2007 ("_cp + "Тринадцать с"_cp + "...)",
                                           "01.03.2007 ("_cp + "Ровно12симв."_cp + ")"}));
        EXPECT_EQ(w.TestList_ComboBox->ItemIndex(), 0);
        EXPECT_EQ(intptr_t(w.TestList_ComboBox->Items()->Objects(0)), newest);
        for (TAction* a : {w.Save_Action, w.Print_Action, w.EditTest_Action, w.DelTest_Action})
            EXPECT_TRUE(a->Enabled()) << a->Name();
        EXPECT_TRUE(w.TestList_ComboBox->Visible());
        EXPECT_EQ(w.PageControl1->ActivePage(), w.TabSheet7);
    });
}

// Two tests of one day are told apart by their times, down to the second
// when they share the minute, to the millisecond when they share the
// second; a date of its own stays as it is.
// The speed buttons show their actions' glyphs, the commands on the test
// their glyphs alone, and the actions' hints.
TEST_F(ResultFormTest, TheCommandButtonsShowTheActionsGlyphsAndHints) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    Show(u, [&](TResult_Form& w) {
        ExpectGlyphsAndHints({w.SpeedButton1, w.SpeedButton2, w.SpeedButton3, w.SpeedButton4});
        EXPECT_EQ(w.SpeedButton1->Caption(), "Сохранить..."_cp);
        EXPECT_EQ(w.SpeedButton3->Caption(), "");
        EXPECT_EQ(w.SpeedButton3->Hint(), "Редактировать ответы..."_cp);
        EXPECT_EQ(w.SpeedButton4->Hint(), "Удалить результаты тестирования"_cp);
    });
}

// The closed list shows its longest item whole: two tests of one second
// with a note.
TEST_F(ResultFormTest, TheListShowsItsLongestItemWhole) {
    const TUser u = Testee();
    const TDateTime at = EncodeDate(2026, 12, 13) + EncodeTime(11, 34, 5, 0);
    StoreTest(u.USER_ID, at + EncodeTime(0, 0, 0, 123), MixedAnswers(), "Исправлено после беседы"_cp);
    StoreTest(u.USER_ID, at + EncodeTime(0, 0, 0, 456), MixedAnswers(), "Исправлено после беседы"_cp);
    Show(u, [&](TResult_Form& w) {
        auto* box = qobject_cast<QComboBox*>(w.TestList_ComboBox->Widget());
        ASSERT_NE(box, nullptr);
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (const AnsiString& item : ListTexts(w))
            EXPECT_LE(box->fontMetrics().horizontalAdvance(QtString(item)), field.width())
                << FromQtString(QtString(item));
    });
}

TEST_F(ResultFormTest, TestsOfOneDayShowTheirTimesInTheList) {
    const TUser u = Testee();
    const TDateTime day = EncodeDate(2026, 12, 12);
    StoreTest(u.USER_ID, EncodeDate(2026, 12, 11) + EncodeTime(9, 0, 0, 0), MixedAnswers());
    StoreTest(u.USER_ID, day + EncodeTime(10, 5, 0, 0), MixedAnswers(), "утро"_cp);
    StoreTest(u.USER_ID, day + EncodeTime(14, 30, 0, 0), MixedAnswers());
    Show(u, [&](TResult_Form& w) {
        EXPECT_EQ(ListTexts(w),
                  (std::vector<AnsiString>{"12.12.2026 14:30", "12.12.2026 10:05 ("_cp + "утро"_cp + ")",
                                           "11.12.2026"}));
    });

    // The user's own decimal separator.
    const AnsiString point(1, FormatSettings.DecimalSeparator);
    struct TCase {
        const char* What;
        std::vector<TDateTime> Dates;
        std::vector<AnsiString> Texts;
    };
    const TCase cases[] = {
        {"no tests", {}, {}},
        {"dates of their own", {day, day + 1}, {"12.12.2026", "13.12.2026"}},
        {"one day, two minutes, another day",
         {day + EncodeTime(14, 30, 0, 0), day + 1, day + EncodeTime(9, 15, 0, 0)},
         {"12.12.2026 14:30", "13.12.2026", "12.12.2026 09:15"}},
        {"one minute",
         {day + EncodeTime(14, 30, 5, 0), day + EncodeTime(14, 30, 40, 0), day + EncodeTime(8, 0, 0, 0)},
         {"12.12.2026 14:30:05", "12.12.2026 14:30:40", "12.12.2026 08:00"}},
        {"one second",
         {day + EncodeTime(14, 30, 5, 120), day + EncodeTime(14, 30, 5, 870), day + EncodeTime(14, 30, 6, 0)},
         {"12.12.2026 14:30:05" + point + "120", "12.12.2026 14:30:05" + point + "870",
          "12.12.2026 14:30:06"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TestDateTexts(c.Dates), c.Texts) << c.What;
}

// Each results window opens where the user left it: reopened in the same
// run, and after a restart, which reads the settings file anew.
TEST_F(ResultFormTest, BothResultsWindowsReopenWhereTheyWereLeft) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    struct TCase {
        const char* Window;
        std::function<void()> Open;
        TRect Moved;
    };
    const TCase cases[] = {
        {"Result_Form", [&] { ShowTestResults(u); }, Bounds(31, 42, 900, 700)},
        {"Dinamics_Form", [&] { ShowDynamics(u); }, Bounds(53, 64, 820, 640)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Window);
        // Opens the window and closes it as the user does, moved to MoveTo
        // when given; answers where it came up.
        auto openAndClose = [&](const TRect* MoveTo) {
            TRect shown;
            Dialogs.Answers.push_back(AsUser<TForm>([&](TForm& w) {
                EXPECT_EQ(w.Name(), c.Window);
                shown = w.BoundsRect();
                if (MoveTo) w.SetBounds(MoveTo->Left, MoveTo->Top, MoveTo->Width(), MoveTo->Height());
                Pump();
                w.Close();
                w.CloseModal();
            }));
            c.Open();
            return shown;
        };
        EXPECT_NE(openAndClose(&c.Moved), c.Moved) << "the first opening has no place to go back to";
        EXPECT_EQ(openAndClose(nullptr), c.Moved) << "reopened in the same run";

        const AnsiString restarted = Folder.Path() + AnsiString(c.Window) + ".reg";
        std::filesystem::copy_file(RegistryStoreFileName(), restarted);
        SetRegistryStoreFileOverride(restarted);
        EXPECT_EQ(openAndClose(nullptr), c.Moved) << "after a restart";
    }
}

TEST_F(ResultFormTest, ATesteeWithoutTestsGetsAnEmptyDisabledWindow) {
    const TUser u = Testee();
    EXPECT_FALSE(Show(u, [&](TResult_Form& w) {
        EXPECT_EQ(w.TestList_ComboBox->Items()->Count(), 0);
        EXPECT_FALSE(w.TestList_ComboBox->Enabled());
        for (TAction* a : {w.Save_Action, w.Print_Action, w.EditTest_Action, w.DelTest_Action})
            EXPECT_FALSE(a->Enabled()) << a->Name();
        EXPECT_TRUE(w.Anketa_Report->Empty());
        EXPECT_EQ(w.Scale_BarChart->Count(), 0);
    }));
}

TEST_F(ResultFormTest, TheChartHasABarPerValidScaleInItsStenColour) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    TTestResult expected;
    expected.SetAnswers(MixedAnswers());
    Show(u, [&](TResult_Form& w) {
        const TBarSeries& bars = *w.Scale_BarChart;
        int bar = 0;
        for (int scale = 0; scale < ScaleCount; ++scale) {
            if (!expected.IsScaleValid(scale)) continue;
            ASSERT_LT(bar, bars.Count());
            const int sten = expected.GetSten(scale);
            EXPECT_EQ(bars.XValue(bar), bar) << scale;
            EXPECT_EQ(bars.YValue(bar), sten) << scale;
            EXPECT_EQ(bars.Label(bar), ScaleChartNames[std::size_t(scale)]);
            EXPECT_EQ(bars.ValueColor(bar), TColor(StenColors[std::size_t(sten - 1)])) << scale;
            ++bar;
        }
        EXPECT_EQ(bar, bars.Count());
        EXPECT_EQ(bars.Count(), expected.ValidScaleCount());
    });
}

TEST_F(ResultFormTest, InvalidScalesLeaveNoGapAndAStenWithoutNormsIsGrey) {
    TResult_Form form(nullptr);
    TTestResult result;
    // Valid: scales 1, 4 and 6; scale 6 has no norm row.
    result.ValidFlags = {0, 1, 0, 0, 1, 0, 1, 0};
    result.Stens = {5, 2, 9, 9, 7, 9, -1, 9};
    form.DrawProfileChart(result);
    const TBarSeries& bars = *form.Scale_BarChart;
    ASSERT_EQ(bars.Count(), 3);
    struct TCase {
        double X, Y;
        TColor Color;
    } cases[] = {{0, 2, TColor(StenColors[1])}, {1, 7, TColor(StenColors[6])}, {2, -1, NoStenColor}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bars.XValue(i), cases[i].X);
        EXPECT_EQ(bars.YValue(i), cases[i].Y);
        EXPECT_EQ(bars.ValueColor(i), cases[i].Color) << i;
    }
    // The chart still draws.
    EXPECT_EQ(form.Scale_Chart->CreateBitmap(ReportChartWidth, ReportChartHeight)->Width(), ReportChartWidth);
}

TEST_F(ResultFormTest, TheReportShowsTheTestsReportWithTheChartPicture) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    AnsiString shownText;
    Show(u, [&](TResult_Form& w) {
        // The window shows first; its first paint leaves the chart out of
        // view, and the chart is drawn right after it.
        EXPECT_FALSE(FileExists(ChartFile())) << "drawn before the window showed";
        ShownAndPainted<TResult_Form>()(w);
        // The bitmap is there while the window is open: 24 bits, 630 x 504.
        const std::string bmp = FileBytes(ChartFile());
        ASSERT_GT(bmp.size(), 54u);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(HeaderField<int32_t>(bmp, 18), ReportChartWidth);
        EXPECT_EQ(std::abs(HeaderField<int32_t>(bmp, 22)), ReportChartHeight);
        EXPECT_EQ(HeaderField<int16_t>(bmp, 28), 24);
        // The report's picture, handed over in memory, is the chart the file holds.
        std::unique_ptr<TRVBitmapImage> fromFile =
            RVReadBmp(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
        const TRVGraphic* shown = nullptr;
        TCustomZoroZudoEdit& editor = w.Anketa_Report->Editor();
        for (int i = 0; i < editor.GetItemCount() && !shown; ++i)
            if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(editor.GetItem(i))) shown = item->GetGraphic();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(fromFile);
        EXPECT_EQ(shown->ToBitmap()->Bits(), fromFile->Bits());
        shownText = w.Anketa_Report->Text();
    });
    EXPECT_FALSE(FileExists(ChartFile())) << "the bitmap goes with the window";

    for (const char* text : {"ЗАКЛЮЧЕНИЕ", "1. Сведения об испытуемом", "Иванов Петр Сергеевич",
                             "4. Тип мотивационного профиля", "ГРАФИЧЕСКИЙ ПРОФИЛЬ"})
        EXPECT_TRUE(Contains(shownText, text)) << text;
}

TEST_F(ResultFormTest, SaveWritesTheReportAsRtfAndTellsAFailure) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    const AnsiString file = Folder.Path() + "report.rtf";
    Show(u, [&](TResult_Form& w) {
        // Cancelled: nothing written.
        Dialogs.DialogAnswers.push_back(TScriptedDialogs::Cancelled());
        w.Save_Action->Execute();
        EXPECT_FALSE(FileExists(file));

        Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(file));
        w.Save_Action->Execute();
        ASSERT_TRUE(FileExists(file));
        EXPECT_EQ(FileBytes(file).substr(0, 5), "{\\rtf");
        // The chart goes compressed, and the reader finds it whole.
        EXPECT_NE(FileBytes(file).find("\\pngblip"), std::string::npos);
        EXPECT_EQ(FileBytes(file).find("\\dibitmap"), std::string::npos);
        EXPECT_EQ(RtfFilePictureSizes(file),
                  (std::vector<std::pair<int, int>>{{ReportChartWidth, ReportChartHeight}}));
        // Saved before the window painted: the chart is drawn for the save.
        ASSERT_EQ(RtfFilePictureColours(file).size(), 1u);
        EXPECT_GT(RtfFilePictureColours(file)[0], 10u);
        const AnsiString text = RtfFileText(file);
        for (const char* s : {"ЗАКЛЮЧЕНИЕ", "Иванов Петр Сергеевич", "3. Структура трудовой мотивации"})
            EXPECT_TRUE(Contains(text, s)) << s;
        EXPECT_TRUE(Boxes.Log.empty());

        // A folder that is not there: told over the dialog, which comes
        // back for another name; nothing else changes.
        Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(Folder.Path() + "missing/report.rtf"));
        Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(Folder.Path() + "again.rtf"));
        w.Save_Action->Execute();
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_EQ(Boxes.Log[0].Text,
                  "Папка «"_cp + Folder.Path() + "missing» не найдена.\nВыберите существующую папку."_cp);
        EXPECT_EQ(Boxes.Log[0].Caption, "Сохранить как"_cp);
        EXPECT_FALSE(w.Anketa_Report->Empty());
        ASSERT_EQ(Dialogs.DialogLog.size(), 4u);
        EXPECT_EQ(Dialogs.DialogLog[3].Kind, TDialogKind::dkSave);
        EXPECT_EQ(FileBytes(Folder.Path() + "again.rtf").substr(0, 5), "{\\rtf");
    });

    // LibreOffice, where installed, reads the file too.
    if (!HasProgram("soffice")) GTEST_SKIP() << "no LibreOffice";
    const AnsiString out = Folder.Path() + "lo/";
    if (!ConvertByOffice(Folder.Path(), file, "txt:Text", "", out)) return;
    const std::string text = FileBytes(out + "report.txt");
    EXPECT_NE(text.find("ЗАКЛЮЧЕНИЕ"), std::string::npos);
    EXPECT_NE(text.find("Иванов Петр Сергеевич"), std::string::npos);
    // And its picture: a document of its own format keeps it as a file.
    if (!ConvertByOffice(Folder.Path(), file, "odt", "", out)) return;
    EXPECT_NE(FileBytes(out + "report.odt").find("Pictures/"), std::string::npos)
        << "LibreOffice read no picture";
}

// Each place a save can fail in, over an old report that must stay as it
// was with nothing of the new one left beside it, or under a new name that
// must stay free; the message speaks of the old file only where there was
// one, and the dialog then comes back for another name.
TEST_F(ResultFormTest, AFailedSaveSaysWhichFileAndWhyAndKeepsTheOldOne) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    struct TCase {
        const char* Name;
        const char* Subfolder; // of the folder the old file is in
        const char* Reason;
        // Makes the situation in Folder.
        std::function<void(const AnsiString& Folder)> SetUp;
        bool FullDisk = false;
        // The save goes under a name no file has.
        bool NewFile = false;
        // What the message then says to do.
        const char* Advice = "";
        std::string NewName = "new.rtf";
    };
    const TCase cases[] = {
        {"read-only file", "", "защищён от записи",
         [](const AnsiString& Folder) { ::chmod((Folder + "report.rtf").c_str(), 0444); }},
        {"read-only folder", "", "нет прав на запись в папку",
         [](const AnsiString& Folder) { ::chmod(Folder.c_str(), 0555); }},
        {"a file past the size allowed", "", "больше, чем позволено записать", [](const AnsiString&) {}, true,
         false, "\nПрежний файл не изменён; выберите другую папку или диск."},
        {"a new file past the size allowed", "", "больше, чем позволено записать", [](const AnsiString&) {},
         true, true, "\nВыберите другую папку или диск."},
        {"a name one byte past what the folder takes", "", "имя файла слишком длинное",
         [](const AnsiString&) {}, false, true, "\nВыберите более короткое имя.",
         RussianLetters(126) + ".rtf"},
    };
    Show(u, [&](TResult_Form& w) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            const AnsiString folder = Folder.Path() + c.Name + "/";
            ::mkdir(folder.c_str(), 0755);
            std::ofstream(folder + "report.rtf") << "old";
            c.SetUp(folder);
            TScopeGuard writable([&] { ::chmod(folder.c_str(), 0755); });
            if (std::string(c.Name) == "read-only folder" && ::access(folder.c_str(), W_OK) == 0)
                continue; // root
            const AnsiString target =
                folder + c.Subfolder + (c.NewFile ? Utf8ToAnsi(c.NewName) : "report.rtf");
            Boxes.Log.clear();
            Boxes.Answers = {IDYES}; // replace the old file
            Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(target));
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = 1000;
            // The limit is met with an error the layer reports, not a signal
            // that ends the program.
            if (c.FullDisk) ::setrlimit(RLIMIT_FSIZE, &small);
            w.Save_Action->Execute();
            if (c.FullDisk) ::setrlimit(RLIMIT_FSIZE, &old);
            ASSERT_FALSE(Boxes.Log.empty());
            const TMessageBoxRecord& told = Boxes.Log.back();
            EXPECT_NE(told.Text.find("«"_cp + target + "»"_cp), AnsiString::npos) << AnsiToUtf8(told.Text);
            EXPECT_TRUE(Contains(told.Text, c.Reason)) << AnsiToUtf8(told.Text);
            EXPECT_TRUE(Contains(told.Text, c.Advice)) << AnsiToUtf8(told.Text);
            EXPECT_EQ(Contains(told.Text, "Прежний"), !c.NewFile && c.FullDisk) << AnsiToUtf8(told.Text);
            EXPECT_EQ(told.Icon(), MB_ICONERROR);
            ASSERT_GE(Dialogs.DialogLog.size(), 2u);
            EXPECT_FALSE(Dialogs.DialogLog.back().Result) << "the dialog came back and was cancelled";
            EXPECT_TRUE(Dialogs.DialogLog[Dialogs.DialogLog.size() - 2].Result);
            Dialogs.DialogLog.clear();
            EXPECT_EQ(FileBytes(folder + "report.rtf"), "old");
            EXPECT_EQ(FileNamesIn(folder.c_str()), std::vector<std::string>{"report.rtf"})
                << "a part of the new file is left";
        }
    });
}

// A target the system refuses as too long is told by what is too long: a
// path past the system's limit whose name a folder takes, by the path and
// what to do about the folders, without the system's own words, which
// speak of a name; a name longer than a folder takes, by the name, also in
// such a path. The report's save and its print into a PDF file alike; a
// byte short of either limit, the report is saved and printed.
TEST_F(ResultFormTest, ATargetTooLongIsToldByWhatIsTooLong) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    TPrinter* recording = SetPrinter(nullptr);
    TPrinter* system = ::Printer();
    const TPrintSettings saved = system->PrintSettings();
    TScopeGuard back([&] {
        system->ApplyPrintSettings(saved);
        SetPrinter(recording);
    });
    struct TCase {
        const char* Name;
        // The whole path's bytes, its folder made so deep; 0: in a folder of
        // the test's.
        std::size_t Path;
        // The name without its extension (".rtf", ".pdf").
        std::string Stem;
        // What the save says, after the file, and what the print says after
        // "Не удалось создать файл PDF «...»: "; nothing where both go.
        std::string Saved, Printed;
    };
    const std::string pathSaved = ": путь к файлу слишком длинный.\nВыберите папку с более коротким путём.",
                      pathPrinted = "путь к файлу слишком длинный. Выберите папку с более коротким путём.",
                      nameSaved = ": имя файла слишком длинное.\nВыберите более короткое имя.",
                      namePrinted = "имя файла слишком длинное (";
    const TCase cases[] = {
        {"a path of 4,095 bytes, the most", PATH_MAX - 1, "Z", "", ""},
        {"a path of 4,096 bytes, its name of 5", PATH_MAX, "Z", pathSaved, pathPrinted},
        {"a name of 255 bytes, the most", 0, "a" + RussianLetters(125), "", ""},
        {"a name of 256 bytes", 0, RussianLetters(126), nameSaved, namePrinted},
        {"a name of 256 bytes in a path past the limit", PATH_MAX + 200, RussianLetters(126), nameSaved,
         namePrinted},
    };
    Show(u, [&](TResult_Form& w) {
        int made = 0;
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            std::string folder = Folder.Path() + "case" + std::to_string(++made) + "/";
            ::mkdir(folder.c_str(), 0755);
            if (c.Path) folder = MakeFolderOfLength(folder, c.Path - c.Stem.size() - 4);
            const std::string report = folder + c.Stem + ".rtf", pdf = folder + c.Stem + ".pdf";
            ASSERT_EQ(report.size(), c.Path ? c.Path : report.size());
            Boxes.Log.clear();
            Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(Utf8ToAnsi(report)));
            w.Save_Action->Execute();
            std::vector<std::string> told;
            for (const TMessageBoxRecord& box : Boxes.Log)
                told.push_back(AnsiToUtf8(box.Text));
            Boxes.Log.clear();
            system->SetFileName(Utf8ToAnsi(pdf));
            Dialogs.DialogAnswers.push_back([](TCommonDialog*) { return true; });
            w.rvActionPrint1->Execute();
            for (const TMessageBoxRecord& box : Boxes.Log)
                told.push_back(AnsiToUtf8(box.Text));
            if (c.Saved.empty()) {
                EXPECT_EQ(told, std::vector<std::string>{});
                EXPECT_TRUE(Contains(RtfFileText(Utf8ToAnsi(report)), "ЗАКЛЮЧЕНИЕ"));
                EXPECT_EQ(ReadFileBytes(pdf).rfind("%PDF", 0), 0u);
                continue;
            }
            ASSERT_EQ(told.size(), 2u);
            EXPECT_EQ(told[0], "Не удалось сохранить файл «" + report + "»" + c.Saved +
                                   (c.Saved == nameSaved ? "\n\nСообщение системы: " +
                                                               AnsiToUtf8(SysErrorMessage(ENAMETOOLONG))
                                                         : std::string()));
            EXPECT_EQ(told[1].rfind("Не удалось создать файл PDF «" + pdf + "»: " + c.Printed, 0), 0u)
                << told[1];
            if (c.Printed == namePrinted) {
                EXPECT_TRUE(told[1].ends_with("). Выберите более короткое имя.")) << told[1];
            }
        }
    });
}

TEST_F(ResultFormTest, ReplacingAReportAsksInRussianWithNoAsTheDefault) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    const AnsiString file = Folder.Path() + "report.rtf";
    std::ofstream(file) << "old";
    Show(u, [&](TResult_Form& w) {
        // No (the default) goes back to the dialog, which is then cancelled.
        Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(file));
        Dialogs.DialogAnswers.push_back(TScriptedDialogs::Cancelled());
        w.Save_Action->Execute();
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_EQ(Boxes.Log[0].Text, "Файл «report.rtf» уже существует.\nЗаменить его?"_cp);
        EXPECT_EQ(Boxes.Log[0].Caption, "Сохранить как"_cp);
        EXPECT_EQ(Boxes.Log[0].Buttons(), MB_YESNO);
        EXPECT_EQ(Boxes.Log[0].Result, IDNO);
        EXPECT_EQ(FileBytes(file), "old");
        ASSERT_EQ(Dialogs.DialogLog.size(), 2u);
        // Yes replaces it.
        Boxes.Answers = {IDYES};
        Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(file));
        w.Save_Action->Execute();
        EXPECT_EQ(FileBytes(file).substr(0, 5), "{\\rtf");
    });
}

TEST_F(ResultFormTest, PrintShowsThePreviewWhosePrintButtonPrintsThePages) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    Show(u, [&](TResult_Form& w) {
        // Closed without printing: nothing printed.
        AnswerPreview(mrCancel, [&](TfrmRVPreview& p) {
            EXPECT_EQ(p.WindowState(), TWindowState::wsMaximized);
            EXPECT_EQ(p.Caption(), "Предварительный просмотр"_cp);
            EXPECT_EQ(p.rvpp->RVPrint(), &w.Anketa_Report->Printout());
            EXPECT_GE(p.rvpp->RVPrint()->GetPagesCount(), 2);
            EXPECT_TRUE(p.actPrint->Enabled());
            ASSERT_NE(p.SpeedButton6->Action(), nullptr);
            EXPECT_TRUE(static_cast<TAction*>(p.SpeedButton6->Action())->Enabled())
                << "the page set-up works on the report's pages";
        });
        w.Print_Action->Execute();
        EXPECT_TRUE(Printer.Log.empty());
        // Its print button asks first; cancelled there, nothing printed.
        AnswerPreview(mrOk);
        Dialogs.DialogAnswers.push_back(TScriptedDialogs::Cancelled());
        w.Print_Action->Execute();
        EXPECT_TRUE(Printer.Log.empty());

        AnswerPreview(mrOk);
        Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
        w.Print_Action->Execute();
        ASSERT_FALSE(Printer.Log.empty());
        EXPECT_EQ(Printer.Log.back(), "EndDoc");
        // The report fills more than one A4 page, and no page is blank.
        EXPECT_GE(Printer.Pages.size(), 2u);
        EXPECT_LE(Printer.Pages.size(), 8u);
        for (std::size_t p = 0; p < Printer.Pages.size(); ++p) {
            const auto& page = Printer.Pages[p];
            EXPECT_TRUE(std::any_of(
                page.begin(), page.end(),
                [](const AnsiString& c) { return c.rfind("Text ", 0) == 0 || c.rfind("Bitmap ", 0) == 0; }))
                << "page " << p;
        }
        const std::string all = PrintedText();
        EXPECT_NE(all.find("Bitmap "), std::string::npos) << "the chart is printed";
        EXPECT_NE(all.find("'- 2 -'"), std::string::npos) << "pages carry their numbers";
        ASSERT_EQ(Dialogs.DialogLog.size(), 2u);
        EXPECT_EQ(Dialogs.DialogLog[1].Kind, TDialogKind::dkPrint);
        EXPECT_EQ(Dialogs.Log.size(), 3u) << "three previews";
    });
}

TEST_F(ResultFormTest, CtrlPPrintsAtOnceAndCtrlSSaves) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    Show(u, [&](TResult_Form& w) {
        EXPECT_EQ(w.rvActionPrint1->ShortCut(), ShortCut('P', ssCtrl));
        EXPECT_EQ(w.Print_Action->ShortCut(), scNone) << "one key, one action";
        EXPECT_EQ(w.rvActionPrintPreview1->ShortCut(), scNone);
        EXPECT_TRUE(w.IsShortCut('P', ssCtrl));
        EXPECT_TRUE(w.IsShortCut('S', ssCtrl));
        ASSERT_EQ(Dialogs.DialogLog.size(), 2u);
        EXPECT_EQ(Dialogs.DialogLog[0].Kind, TDialogKind::dkPrint);
        EXPECT_EQ(Dialogs.DialogLog[1].Kind, TDialogKind::dkSave);
        EXPECT_TRUE(Dialogs.Log.empty()) << "no preview";
        // The list holds the rich-text actions first, save-as bound to nothing.
        ASSERT_GE(w.ActionList2->ActionCount(), 3);
        EXPECT_EQ(w.ActionList2->Actions(0), w.rvActionSaveAs1);
        EXPECT_EQ(w.ActionList2->Actions(1), w.rvActionPrintPreview1);
        EXPECT_EQ(w.ActionList2->Actions(2), w.rvActionPrint1);
        EXPECT_EQ(w.rvActionSaveAs1->Control(), nullptr);
        EXPECT_EQ(w.Font()->Name(), "MS Sans Serif");
    });
}

// The report is read-only: a letter typed into it is refused without a
// sound, in the results and in the dynamics window alike.
TEST_F(ResultFormTest, ALetterTypedIntoAReportMakesNoSound) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    auto typeInto = [](TForm& Window, TReportView& Report) {
        Window.Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.Widget()));
        TCustomZoroZudoEdit& editor = Report.Editor();
        editor.SetFocus();
        QCoreApplication::processEvents();
        const AnsiString text = Report.Text();
        const int beeps = BeepCount();
        for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Backspace})
            QTest::keyClick(editor.Widget(), key);
        QCoreApplication::processEvents();
        EXPECT_EQ(BeepCount(), beeps);
        EXPECT_EQ(Report.Text(), text) << "the report took the keys";
        Window.Hide();
    };
    {
        SCOPED_TRACE("the results window");
        Show(u, [&](TResult_Form& w) { typeInto(w, *w.Anketa_Report); });
    }
    {
        SCOPED_TRACE("the dynamics window");
        Dialogs.Answers.push_back(Expect<TDinamics_Form>(
            [&](TDinamics_Form& w) {
                w.PageControl1->SetActivePage(w.TabSheet2);
                w.ShowReport();
                typeInto(w, *w.Anketa_Report);
            },
            mrCancel));
        ShowDynamics(u);
    }
}

// A click on a cell of a report's table opens the cell; the window closed
// by its button or by Esc, and the report shown again, each with a cell
// open, close the cell before its table goes.
TEST_F(ResultFormTest, AReportCellClickedOpenClosesBeforeItsTableGoes) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    // Clicks the first cell of the report's first table.
    auto clickACell = [](TResult_Form& w) {
        TCustomZoroZudoEdit& editor = w.Anketa_Report->Editor();
        TZoroZudoRVData& data = *editor.RVData();
        int itemNo = 0;
        while (itemNo < data.ItemCount() && !dynamic_cast<TRVTableItemInfo*>(data.GetItem(itemNo)))
            ++itemNo;
        ASSERT_LT(itemNo, data.ItemCount()) << "the report has a table";
        auto& table = *static_cast<TRVTableItemInfo*>(data.GetItem(itemNo));
        int left = 0, top = 0;
        ASSERT_TRUE(data.GetItemCoords(itemNo, left, top));
        const TRVTableCellData& cell = *table.GetCell(0, 0);
        data.ShowRectangle(left, top, cell.CellWidth, cell.CellHeight);
        Pump();
        const QPoint at(left + cell.CellLeft + cell.CellWidth / 2 - data.GetHOffs(),
                        top + cell.CellTop + cell.CellHeight / 2 - data.GetVOffs());
        QTest::mouseClick(editor.Widget(), Qt::LeftButton, Qt::NoModifier, at);
        Pump();
        ASSERT_EQ(editor.ActiveSubDocumentItem(), &table) << "the click opened the cell";
    };
    struct TCloseCase {
        const char* Name;
        std::function<void(TResult_Form&)> Close;
    };
    const TCloseCase cases[] = {
        {"the close button", [](TResult_Form& w) { w.Close_But->Click(); }},
        {"Esc", [](TResult_Form& w) { PressInWindow(&w, Qt::Key_Escape); }},
        {"the report shown again",
         [](TResult_Form& w) {
             w.ShowSelectedTest();
             Pump();
             EXPECT_EQ(w.Anketa_Report->Editor().ActiveSubDocument(), nullptr);
             EXPECT_TRUE(Contains(w.Anketa_Report->Text(), "ЗАКЛЮЧЕНИЕ"));
             w.Close_But->Click();
         }},
    };
    for (const TCloseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Answers.push_back(AsUser<TResult_Form>([&](TResult_Form& w) {
            clickACell(w);
            c.Close(w);
        }));
        ShowTestResults(u);
    }
}

TEST_F(ResultFormTest, AnEditConfirmedOnTheAnswerSheetRebuildsTheSameTestsReport) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    const int32_t second = StoreTest(u.USER_ID, EncodeDate(2007, 4, 1), MixedAnswers());
    StoreTest(u.USER_ID, EncodeDate(2007, 5, 1), MixedAnswers());
    EXPECT_TRUE(Show(u, [&](TResult_Form& w) {
        w.TestList_ComboBox->SetItemIndex(1);
        w.TestList_ComboBoxChange(w.TestList_ComboBox);
        // Cancelled: nothing changes.
        Dialogs.Answers.push_back(Expect<TBlank_Form>([](TBlank_Form&) {}, mrCancel));
        w.EditTest_Action->Execute();
        EXPECT_FALSE(w.FDataChanged);

        Dialogs.Answers.push_back(Expect<TBlank_Form>(
            [&](TBlank_Form& b) {
                EXPECT_EQ(b.TestData.TEST_ID, second);
                for (int c = 1; c <= 28; ++c)
                    b.Blank_Grid->SetCells(c - 1, 1, "5"), b.Blank_Grid->SetCells(c - 1, 2, "0");
                b.OK_ButtonClick(b.OK_Button);
            },
            mrOk));
        w.EditTest_Action->Execute();
        EXPECT_TRUE(w.FDataChanged);
        EXPECT_EQ(w.TestList_ComboBox->ItemIndex(), 1);
        TTestResult all5;
        all5.SetAnswers(AnsiString(28, '5'));
        EXPECT_EQ(w.Scale_BarChart->Count(), all5.ValidScaleCount());
    }));
    TTestData stored;
    stored.TEST_ID = second;
    DM->OpenUserTests(u.USER_ID, second);
    DM->ReadTest(stored);
    EXPECT_EQ(stored.ANSWERS, AnsiString(28, '5'));
}

TEST_F(ResultFormTest, OnlyYesDeletesATestAndTheLastOneLeavesAnEmptyWindow) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    EXPECT_TRUE(Show(u, [&](TResult_Form& w) {
        for (int answer : {IDNO, IDCANCEL, 0}) {
            Boxes.Answers.push_back(answer);
            w.DelTest_Action->Execute();
            EXPECT_EQ(w.TestList_ComboBox->Items()->Count(), 1) << answer;
            EXPECT_FALSE(w.FDataChanged) << answer;
        }
        // Return takes the default button, which is "Нет".
        w.DelTest_Action->Execute();
        EXPECT_EQ(w.TestList_ComboBox->Items()->Count(), 1) << "the default deletes nothing";
        ASSERT_EQ(Boxes.Log.size(), 4u);
        EXPECT_EQ(Boxes.Log[3].Result, IDNO);
        EXPECT_EQ(Boxes.Log[0].Text, "Вы действительно желаете удалить результаты тестирования?"_cp);
        EXPECT_EQ(Boxes.Log[0].Caption, "Подтверждение удаления"_cp);
        EXPECT_EQ(Boxes.Log[0].Flags & MB_DEFMASK, unsigned(MB_DEFBUTTON2));

        Boxes.Answers.push_back(IDYES);
        w.DelTest_Action->Execute();
        EXPECT_TRUE(w.FDataChanged);
        EXPECT_EQ(w.TestList_ComboBox->Items()->Count(), 0);
        EXPECT_FALSE(w.Save_Action->Enabled());
        EXPECT_TRUE(w.Anketa_Report->Empty());
    }));
    EXPECT_FALSE(DM->OpenUserTests(u.USER_ID, -1));
    EXPECT_EQ(DM->TestedUsers_IBQuery->RecordCount(), 0);
}

TEST_F(ResultFormTest, TheBitmapIsGoneAfterAnErrorToo) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    Dialogs.Answers.push_back([](TCustomForm*) -> int { throw Exception("broken"); });
    EXPECT_THROW(ShowTestResults(u), Exception);
    EXPECT_FALSE(FileExists(ChartFile()));
}

TEST_F(ResultFormTest, GroupModeHidesTheTestCommandsAndShowsTheGroupsReport) {
    TTeam t;
    t.DB_ID = Database.DB_ID;
    t.JOB = "Завод"_cp;
    t.NUMBEROFTESTED = 1;
    t.DATETEST = EncodeDate(2007, 5, 14);
    t.EMPNAMES = "1#";
    t.DATA = "10/12/14/16/18/20/22/24/";
    t.TEAM_ID = DM->ApplyTeam(akInsert, t);
    TGroupTestResult expected;
    expected.SetTeam(t);
    const AnsiString file = Folder.Path() + "group.rtf";
    Dialogs.Answers.push_back(Expect<TResult_Form>(
        [&](TResult_Form& w) {
            for (TControl* c : std::initializer_list<TControl*>{w.Label1, w.TestList_ComboBox, w.SpeedButton3,
                                                                w.SpeedButton4})
                EXPECT_FALSE(c->Visible()) << c->Name();
            EXPECT_TRUE(w.SpeedButton1->Visible());
            ASSERT_EQ(w.Scale_BarChart->Count(), ScaleCount);
            for (int i = 0; i < ScaleCount; ++i)
                EXPECT_EQ(w.Scale_BarChart->YValue(i), expected.GetSten(i)) << i;
            EXPECT_TRUE(Contains(w.Anketa_Report->Text(), "Завод"));
            Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(file));
            w.Save_Action->Execute();
            AnswerPreview(mrOk);
            Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
            w.Print_Action->Execute();
        },
        mrCancel));
    ShowTeamResults(t);
    EXPECT_TRUE(Contains(RtfFileText(file), "Завод"));
    EXPECT_FALSE(Printer.Pages.empty());
    EXPECT_FALSE(FileExists(GetTempFolder() + ResultChartFileName));
}

} // namespace

// A window opened, shown and closed keeps nothing on the heap. Every window
// used to keep about 2 kB for good: a palette of its own for each control
// and the style's pictures named after it, a new pixmap for each glyph, and
// the drop-down list's pictures named after the palette it needs.
TEST_F(ResultFormTest, OpeningAndClosingTheWindowLeavesItsPicturesNoLonger) {
    if (!MainArenaIsMeasurable()) GTEST_SKIP() << "the C library's heap is not the program's here";
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    const THeapGrowth growth = WindowHeapGrowth([&] { Show(u, ShownAndPainted<TResult_Form>()); });
    EXPECT_LT(growth.PerRun(), MostKeptByAWindow)
        << growth.FirstFloor << " bytes, then " << growth.LastFloor << " after " << growth.Runs << " windows";
}

namespace {
// The most distinct colours any picture of a PDF file holds (0 when it
// holds none or cannot be read), through poppler's picture extractor.
std::size_t MostColoursOfAPicture(const std::string& Pdf) {
    TTempFolder out;
    if (!PdfToolOutput("pdfimages '" + Pdf + "' '" + out.Path() + "picture'")) return 0;
    std::size_t most = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path())) {
        const std::optional<TRenderedPdfPage> picture = ReadPpm(ReadFileBytes(entry.path().string()));
        if (!picture) continue;
        std::set<uint32_t> colours;
        for (std::size_t i = 0; i + 2 < std::size_t(picture->Width) * std::size_t(picture->Height) * 3;
             i += 3)
            colours.insert(uint32_t(uint8_t(picture->Rgb[i])) << 16 |
                           uint32_t(uint8_t(picture->Rgb[i + 1])) << 8 | uint8_t(picture->Rgb[i + 2]));
        most = std::max(most, colours.size());
    }
    return most;
}
} // namespace

// The print job carries the report's title: the window's caption and whom
// it is about, as the scheduler names the job.
TEST_F(ResultFormTest, APrintJobCarriesTheReportsTitle) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    // The system's printer, not the recording one.
    TPrinter* recording = SetPrinter(nullptr);
    TScopeGuard back([&] { SetPrinter(recording); });
    Show(u, [&](TResult_Form& w) {
        EXPECT_EQ(w.rvActionPrint1->Title, "Результаты тестирования — Иванов Петр Сергеевич"_cp);
        Dialogs.DialogAnswers.push_back([](TCommonDialog*) { return true; });
        w.rvActionPrint1->Execute();
    });
    ASSERT_FALSE(queue.WaitForJob().empty()) << "no job came out";
    EXPECT_EQ(queue.JobTitle(), "Результаты тестирования — Иванов Петр Сергеевич");
    // Printed before the window ever painted: the chart, drawn after the
    // first paint otherwise, is on the paper all the same, not a white box.
    EXPECT_GE(MostColoursOfAPicture(queue.JobFile()), 3u) << "the chart printed blank";
}

namespace {
// A driver description whose printer takes Letter when no paper is chosen.
const char* const kLetterPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LUVLETTR.PPD"
*Manufacturer: "Luvora"
*Product: "(Luvora Letter)"
*ModelName: "Luvora Letter"
*ShortNickName: "Luvora Letter"
*NickName: "Luvora Letter"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Paper: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Region: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea Letter/Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
)PPD";
} // namespace

// The report's save asks the print system nothing: before a print server
// that takes no connection its first save takes no longer than before one
// that refuses them, and says nothing, on the paper the print system gave
// last (the queue's Letter, once it answered), else on the paper taken
// without a printer. Each save is the first since the printer's device was
// made afresh.
TEST_F(ResultFormTest, TheReportsSaveDoesNotWaitForASilentPrintServer) {
    TPrintQueue queue(kLetterPpd);
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    TPrinter* recording = SetPrinter(nullptr);
    TPrinter* system = ::Printer();
    TScopeGuard back([&] { SetPrinter(recording); });
    using TClock = std::chrono::steady_clock;
    const std::string a4 = "\\paperw11906\\paperh16838", letter = "\\paperw12240\\paperh15840";
    Show(u, [&](TResult_Form& w) {
        int saves = 0;
        auto save = [&](const std::string& Paper) {
            system->SetOrientation(TPrinterOrientation::poLandscape);
            system->SetOrientation(TPrinterOrientation::poPortrait);
            const std::string file = Folder.Path() + "report" + std::to_string(++saves) + ".rtf";
            Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(file));
            const TClock::time_point start = TClock::now();
            w.Save_Action->Execute();
            const TClock::duration took = TClock::now() - start;
            EXPECT_TRUE(Boxes.Log.empty()) << AnsiToUtf8(Boxes.Log.empty() ? "" : Boxes.Log[0].Text);
            Boxes.Log.clear();
            EXPECT_NE(ReadFileBytes(file).find(Paper), std::string::npos)
                << "save " << saves << ": " << Paper;
            return took;
        };
        // Saves before each server in turn, fastest and slowest of each.
        auto compare = [&](const std::string& Paper) {
            TClock::duration refused{TClock::duration::min()}, silent{TClock::duration::max()};
            for (int round = 0; round < 5; ++round) {
                {
                    TRefusingPrintServer server;
                    ASSERT_EQ(server.Problem(), "");
                    refused = std::max(refused, save(Paper));
                }
                TStallingPrintServer server(queue, 0, std::chrono::seconds(60), TStall::AcceptsNothing);
                ASSERT_EQ(server.Problem(), "");
                silent = std::min(silent, save(Paper));
            }
            EXPECT_LE(silent, 2 * refused) << "the save waited for the silent print server";
        };
        {
            SCOPED_TRACE("the print system never answered");
            compare(a4);
        }
        // The queue answers once, as a preview's pages ask it.
        EXPECT_EQ(system->PaperWidth(), 21590);
        SCOPED_TRACE("the print system answered before");
        compare(letter);
    });
}

// The report saved into the desktop's Russian documents folder under a
// Russian name, under both locales: the file is there under its UTF-8 name,
// and a file named so already is asked about and replaced, not doubled.
TEST_F(ResultFormTest, TheReportIsSavedInARussianFolderUnderARussianName) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    const std::string folder = Folder.Path() + "Документы/Отчёты/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Петров.rtf") << "old";
    Show(u, [&](TResult_Form& w) {
        for (const char* locale : {"ru_RU.UTF-8", "C.UTF-8"}) {
            SCOPED_TRACE(locale);
            TLocaleScope scope(locale);
            std::filesystem::remove(folder + "Иванов.rtf");
            Boxes.Log.clear();
            Boxes.Answers = {IDYES};
            Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(Utf8ToAnsi(folder + "Иванов.rtf")));
            w.Save_Action->Execute();
            EXPECT_TRUE(Boxes.Log.empty()) << AnsiToUtf8(Boxes.Log.empty() ? "" : Boxes.Log[0].Text);
            EXPECT_EQ(ReadFileBytes(folder + "Иванов.rtf").substr(0, 5), "{\\rtf") << "under the UTF-8 name";

            Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(Utf8ToAnsi(folder + "Петров.rtf")));
            w.Save_Action->Execute();
            ASSERT_EQ(Boxes.Log.size(), 1u);
            EXPECT_EQ(Boxes.Log[0].Text, "Файл «Петров.rtf» уже существует.\nЗаменить его?"_cp);
            EXPECT_EQ(ReadFileBytes(folder + "Петров.rtf").substr(0, 5), "{\\rtf");
            EXPECT_EQ(FileNamesIn(folder), (std::vector<std::string>{"Иванов.rtf", "Петров.rtf"}));
        }
    });
}

// The report saved and printed into a PDF file under names as long as the
// folder takes, the report's of 122 letters (248 bytes) and the PDF file's
// of 120 (244), in a folder so deep that each path is 4 bytes short of the
// most the system takes, and by a user whose umask takes the owner's right
// to write: each file is there whole under its name, with the mode the
// umask gives, and reads back, and nothing else is left beside them.
TEST_F(ResultFormTest, TheReportIsSavedAndPrintedUnderLongNamesAndAUmaskTakingTheRightToWrite) {
    if (ShellOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    TPrinter* recording = SetPrinter(nullptr);
    TPrinter* system = ::Printer();
    const TPrintSettings saved = system->PrintSettings();
    // The chart's bitmap goes into a temporary folder of that user's, as the
    // program's own would be.
    SetTempPathOverride(TActingUser::MakeFolder(Folder.Path(), "temporary"));
    TScopeGuard back([&] {
        SetTempPathOverride("");
        system->ApplyPrintSettings(saved);
        SetPrinter(recording);
    });
    struct TCase {
        const char* Name;
        mode_t Umask;
        std::string Report, Pdf;
        mode_t Mode;
        bool Deep = false; // each path 4 bytes short of the most the system takes
    };
    const TCase cases[] = {
        {"long names", 022, RussianLetters(122) + ".rtf", RussianLetters(120) + ".pdf", 0644},
        {"umask 222", 0222, "Иванов.rtf", "Иванов.pdf", 0444},
        {"long names under umask 222", 0222, RussianLetters(122) + ".rtf", RussianLetters(120) + ".pdf",
         0444},
        {"paths near the system's limit", 022, "Иванов.rtf", "Иванов.pdf", 0644, true},
    };
    Show(u, [&](TResult_Form& w) {
        int made = 0;
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            std::string folder = TActingUser::MakeFolder(Folder.Path(), "user" + std::to_string(++made));
            if (c.Deep) folder = MakeFolderOfLength(folder, PATH_MAX - 1 - 4 - c.Report.size(), true);
            Boxes.Log.clear();
            {
                TActingUser user;
                if (!user.Ok()) GTEST_SKIP() << "root here cannot act as another user";
                const mode_t was = ::umask(c.Umask);
                TScopeGuard umaskBack([was] { ::umask(was); });
                Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(Utf8ToAnsi(folder + c.Report)));
                w.Save_Action->Execute();
                system->SetFileName(Utf8ToAnsi(folder + c.Pdf));
                Dialogs.DialogAnswers.push_back([](TCommonDialog*) { return true; });
                w.rvActionPrint1->Execute();
            }
            for (const TMessageBoxRecord& told : Boxes.Log)
                ADD_FAILURE() << AnsiToUtf8(told.Text);
            std::vector<std::string> expected{c.Report, c.Pdf};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(FileNamesIn(folder), expected);
            for (const std::string& file : expected) {
                struct stat st {};
                ASSERT_EQ(::stat((folder + file).c_str(), &st), 0) << file;
                EXPECT_EQ(st.st_mode & 0777, c.Mode) << file;
            }
            EXPECT_TRUE(Contains(RtfFileText(Utf8ToAnsi(folder + c.Report)), "ЗАКЛЮЧЕНИЕ"));
            EXPECT_NE(ShellOutput("pdftotext '" + folder + c.Pdf + "' -").find("ЗАКЛЮЧЕНИЕ"),
                      std::string::npos);
        }
    });
}

namespace {
// The most colours of a picture of the report: 1 for a blank one.
std::size_t ReportPictureColours(TReportView& Report) {
    TCustomZoroZudoEdit& editor = Report.Editor();
    for (int i = 0; i < editor.GetItemCount(); ++i)
        if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(editor.GetItem(i))) {
            std::unique_ptr<TRVBitmapImage> picture = item->GetGraphic()->ToBitmap();
            std::set<TColor> colours;
            for (int y = 0; y < picture->Height(); y += 2)
                for (int x = 0; x < picture->Width(); x += 2)
                    colours.insert(picture->Pixel(x, y));
            return colours.size();
        }
    return 0;
}
// Room for a report saved as RTF with its chart as PNG, not for the chart's
// bitmap.
constexpr unsigned long long kRoomForReportsNotForTheBitmap = 512 * 1024;
} // namespace

// A temporary folder that cannot take the chart's bitmap, or cannot be made
// at all: the chart is in the report all the same, in both windows, on the
// screen, on paper and in the saved file, and the window says so once, in
// Russian under the program's title, not again at each print and save.
TEST_F(ResultFormTest, AChartTheTemporaryFolderCannotTakeIsShownPrintedSavedAndToldOnce) {
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    StoreTest(u.USER_ID, EncodeDate(2007, 4, 1), MixedAnswers());
    // Boxes without a caption of their own carry the program's name.
    const AnsiString title = Application->Title();
    Application->SetTitle("Luvora");
    TScopeGuard titleBack([&] { Application->SetTitle(title); });
    struct TCase {
        const char* Name;
        bool NoFolder; // else the file is past a file-size limit
        AnsiString Told;
    };
    const TCase cases[] = {
        {"a file-size limit", false, "Не удалось записать рисунок графика в файл «"_cp},
        {"no temporary folder", true, "Не удалось создать временную папку для графиков отчёта в папке «"_cp},
    };
    // Each window's road: opened, its chart drawn (the results window's
    // once it shows, the dynamics window's for a save), printed and saved.
    struct TWindowCase {
        const char* Name;
        std::function<void(std::function<void(TForm&, TReportView&)>)> Open;
        std::function<void(TForm&)> Draw;
        // Prints and saves into File; the report, once made.
        std::function<TReportView&(TForm&, const AnsiString& File)> PrintAndSave;
    };
    const TWindowCase windows[] = {
        {"the results window",
         [&](auto Look) {
             Dialogs.Answers.push_back(
                 Expect<TResult_Form>([&](TResult_Form& w) { Look(w, *w.Anketa_Report); }, mrCancel));
             ShowTestResults(u);
         },
         [](TForm& Form) { ShownAndPainted<TResult_Form>()(static_cast<TResult_Form&>(Form)); },
         [&](TForm& Form, const AnsiString& File) -> TReportView& {
             auto& w = static_cast<TResult_Form&>(Form);
             AnswerPreview(mrOk);
             Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
             w.Print_Action->Execute();
             Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(File));
             w.Save_Action->Execute();
             // Another test's report: its chart drawn and written anew.
             w.TestList_ComboBox->SetItemIndex(1);
             w.TestList_ComboBoxChange(w.TestList_ComboBox);
             w.Anketa_Report->FinishPictures();
             return *w.Anketa_Report;
         }},
        {"the dynamics window",
         [&](auto Look) {
             Dialogs.Answers.push_back(
                 Expect<TDinamics_Form>([&](TDinamics_Form& w) { Look(w, *w.Anketa_Report); }, mrCancel));
             ShowDynamics(u);
         },
         [&](TForm& Form) {
             Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(Folder.Path() + "first.rtf"));
             static_cast<TDinamics_Form&>(Form).Save_Action->Execute();
         },
         [&](TForm& Form, const AnsiString& File) -> TReportView& {
             auto& w = static_cast<TDinamics_Form&>(Form);
             AnswerPreview(mrOk);
             Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
             w.Print_Action->Execute();
             Dialogs.DialogAnswers.push_back(TScriptedDialogs::FileChosen(File));
             w.Save_Action->Execute();
             return *w.Anketa_Report;
         }},
    };
    for (const TCase& c : cases)
        for (const TWindowCase& window : windows) {
            SCOPED_TRACE(std::string(c.Name) + ", " + window.Name);
            Boxes.Log.clear();
            Printer.Pages.clear();
            const AnsiString file = Folder.Path() + "report.rtf";
            for (const char* saved : {"report.rtf", "first.rtf"})
                std::filesystem::remove(Folder.Path() + saved);
            if (c.NoFolder) SetTempPathOverride(Folder.Path() + "missing/");
            TScopeGuard folderBack([] { SetTempPathOverride(""); });
            window.Open([&](TForm& w, TReportView& report) {
                std::optional<TFileSizeLimit> limit;
                if (!c.NoFolder) limit.emplace(kRoomForReportsNotForTheBitmap);
                window.Draw(w);
                // Told once the chart is drawn, after the paint that drew it.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.Log.empty(); },
                                            int(PatientBound(std::chrono::seconds(10)).count())));
                const TMessageBoxRecord told = Boxes.Log[0];
                EXPECT_EQ(told.Caption, Application->Title());
                EXPECT_EQ(told.Icon(), unsigned(MB_ICONWARNING));
                EXPECT_EQ(told.Text.find(c.Told), 0u) << AnsiToUtf8(told.Text);
                EXPECT_TRUE(
                    Contains(told.Text, "График показан в отчёте, печатается и сохраняется вместе с ним."))
                    << AnsiToUtf8(told.Text);
                EXPECT_GT(ReportPictureColours(report), 10u) << "the chart is blank on the screen";

                TReportView& again = window.PrintAndSave(w, file);
                EXPECT_GT(ReportPictureColours(again), 10u);
                EXPECT_NE(PrintedText().find(" of 630x504"), std::string::npos) << "the chart is printed";
                ASSERT_EQ(RtfFilePictureColours(file).size(), 1u);
                EXPECT_GT(RtfFilePictureColours(file)[0], 10u) << "the chart is blank in the saved report";
                EXPECT_EQ(Boxes.Log.size(), 1u) << AnsiToUtf8(Boxes.Log.back().Text);
            });
            // Nothing of the bitmaps that failed is left.
            if (!c.NoFolder) {
                EXPECT_EQ(FileNamesIn(GetTempFolder()), std::vector<std::string>{});
            }
        }
}

// Printed at once, before the window painted, on the system's printer into
// a PDF file, the chart its temporary folder could not take is on the paper.
TEST_F(ResultFormTest, AChartTheTemporaryFolderCannotTakePrintsIntoAPdf) {
    if (ShellOutput("command -v pdfimages").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    TPrinter* recording = SetPrinter(nullptr);
    TPrinter* system = ::Printer();
    const TPrintSettings saved = system->PrintSettings();
    TScopeGuard back([&] {
        system->ApplyPrintSettings(saved);
        SetPrinter(recording);
    });
    const std::string pdf = Folder.Path() + "report.pdf";
    system->SetFileName(pdf);
    Show(u, [&](TResult_Form& w) {
        TFileSizeLimit limit(kRoomForReportsNotForTheBitmap);
        Dialogs.DialogAnswers.push_back([](TCommonDialog*) { return true; });
        w.rvActionPrint1->Execute();
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_TRUE(Contains(Boxes.Log[0].Text, "файл больше, чем позволено записать"))
            << AnsiToUtf8(Boxes.Log[0].Text);
    });
    EXPECT_GE(MostColoursOfAPicture(pdf), 3u) << "the chart printed blank";
}
