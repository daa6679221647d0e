// The program run as a process on a private X server and told to end from
// outside, as the desktop does when the user logs out and the terminal does
// on Ctrl+C: it ends as when its main window is closed, settings written
// and the databases let go, also while a modal window, a dialog of the
// toolkit or the question before replacing a file is open, at any depth of
// the dialogs of printing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "ProgramFixture.h"
#include "core/DataMod.h"
#include "core/uDBsClass.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBLockFolder.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/XSession.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr uint32_t kReturn = 0xff0d;
constexpr uint32_t kInsert = 0xff63;
constexpr uint32_t kA = 0x61, kP = 0x70, kR = 0x72, kS = 0x73, kT = 0x74, kEscape = 0xff1b;
constexpr uint32_t kSpace = 0x20, kDigitZero = 0x30, kF1 = 0xffbe, kTab = 0xff09;
constexpr uint16_t kControl = 4;
// A loaded machine is slow; a step that takes longer has failed.
const auto kPatience = PatientBound(std::chrono::seconds(60));

class EndSignalsProcessTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (!X.Available()) GTEST_SKIP() << X.Error();
        // The engine of this process and the program's share a lock folder
        // of their own: a program whose detach hangs keeps the engine's lock
        // there, which would hold up the engine of every other test.
        const std::string locks = Folder.Path() + "engine-locks";
        ASSERT_EQ(::mkdir(locks.c_str(), 0700), 0);
        ::setenv("FIREBIRD_LOCK", locks.c_str(), 1);
        ASSERT_EQ(UsePrivateLockFolder(), locks);
        // The program looks for its database files beside itself.
        fs::copy_file(LUVORA_PROGRAM, Folder.Path() + "Luvora");
        fs::create_directory(Folder.Path() + "config");
        // The save dialog starts in the home folder, where a report is already.
        fs::create_directory(Folder.Path() + "home");
        std::ofstream(Folder.Path() + "home/a.rtf") << "old";
        fs::create_directory(Folder.Path() + "run");
        ::chmod((Folder.Path() + "run").c_str(), 0700);
        TMain_DataModule dm(nullptr);
        TDatabase database;
        database.DB_NAME = "Основная база данных"_cp;
        database.DB_ID = TListDatabases().AddDatabase(database);
        ASSERT_GT(database.DB_ID, 0);
        // A testee with a test, whose results are saved.
        TUser testee;
        testee.DB_ID = database.DB_ID;
        testee.FIO = "Иванов Петр Сергеевич"_cp;
        testee.USER_ID = dm.ApplyUser(akInsert, testee);
        ASSERT_GT(testee.USER_ID, 0);
        TesteeId = testee.USER_ID;
        TTestData test;
        test.USER_ID = testee.USER_ID;
        test.DATETEST = EncodeDate(2007, 3, 1);
        test.ANSWERS = "3234323432343234323432343234";
        ASSERT_GT(dm.ApplyTest(akInsert, test), 0);
    }

    // Starts the program and opens the database its chooser shows; the main
    // window, or nullopt.
    std::optional<TXSession::TMapped> StartToMainWindow(std::unique_ptr<TChildProcess>& Program) {
        return StartToMainWindow(Program, X);
    }
    // The same on the X server of Session.
    std::optional<TXSession::TMapped> StartToMainWindow(std::unique_ptr<TChildProcess>& Program,
                                                        TXSession& Session) {
        auto chooser = StartToChooser(Program, Session);
        if (!chooser) return std::nullopt;
        const auto pressed = TClock::now();
        Session.PressKey(chooser->Window, kReturn);
        return Session.WaitForWindow("Севрола", pressed, TClock::now() + kPatience);
    }
    // Starts the program on the X server of Session; its database chooser,
    // or nullopt.
    std::optional<TXSession::TMapped> StartToChooser(std::unique_ptr<TChildProcess>& Program,
                                                     TXSession& Session) {
        std::map<std::string, std::optional<std::string>> environment{
            {"DISPLAY", Session.Display()},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"HOME", Folder.Path() + "home"},
            {"XDG_CONFIG_HOME", Folder.Path() + "config"},
            {"XDG_RUNTIME_DIR", Folder.Path() + "run"}};
        if (!Preload.empty()) {
            environment["LD_PRELOAD"] = Preload;
            environment["ASAN_OPTIONS"] = SanitizerOptionsBesidePreload();
        }
        Program = std::make_unique<TChildProcess>(Folder.Path() + "Luvora", std::vector<std::string>{},
                                                  environment, Folder.Path() + "output.txt");
        if (!Program->Started()) return std::nullopt;
        return Session.WaitForWindow("Выбор базы данных", Program->StartedAt(), TClock::now() + kPatience);
    }

    // From the main window, the instruction and the questionnaire on the X
    // server of Session, its first Pairs pairs answered with Points (pair)
    // each (appended to Answers); the questionnaire's window, or nullopt.
    // Pressed becomes the time of the first answer.
    std::optional<TXSession::TMapped> AnswerPairs(TXSession& Session, const TXSession::TMapped& Main,
                                                  int Pairs, const std::function<int(int)>& Points,
                                                  std::string& Answers, TClock::time_point& Pressed) {
        Pressed = TClock::now();
        Session.PressKey(Main.Window, kT, kControl);
        auto instruction = Session.WaitForWindow("Инструкция", Pressed, TClock::now() + kPatience);
        if (!instruction) return std::nullopt;
        Pressed = TClock::now();
        Session.PressKey(instruction->Window, kReturn);
        auto test = Session.WaitForWindow("Тестирование", Pressed, TClock::now() + kPatience);
        if (!test) return std::nullopt;
        Pressed = TClock::now();
        for (int pair = 1; pair <= Pairs; ++pair) {
            const int points = Points(pair);
            Answers += char('0' + points);
            Session.PressKey(test->Window, kDigitZero + uint32_t(points));
            Session.PressKey(test->Window, kSpace);
        }
        return test;
    }

    // What the program wrote into its settings file.
    std::string Settings() { return ReadFileBytes(Folder.Path() + "config/tarvik/registry.reg"); }

    // The testee's tests as the database holds them now, oldest first.
    std::vector<TTestData> StoredTests() {
        TMain_DataModule dm(nullptr);
        EXPECT_FALSE(dm.StartupFailed());
        std::vector<TTestData> tests;
        dm.OpenUserTests(TesteeId, -1);
        for (TIBQuery* q = dm.TestedUsers_IBQuery; !q->Eof(); q->Next()) {
            TTestData test;
            test.TEST_ID = -1;
            dm.ReadTest(test);
            tests.push_back(test);
        }
        std::sort(tests.begin(), tests.end(),
                  [](const TTestData& a, const TTestData& b) { return a.TEST_ID < b.TEST_ID; });
        return tests;
    }

    int32_t TesteeId = -1;
    // A library the program starts with, loaded before its own.
    std::string Preload;

    TXSession X{std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
};

TEST_F(EndSignalsProcessTest, TheProgramEndsAsWhenItsMainWindowIsClosed) {
    // A key pressed in the window opened last, and the title of the window
    // it opens (none: it opens nothing).
    struct TKey {
        uint32_t Sym;
        uint16_t Modifiers;
        const char* Opens;
    };
    const TKey card{kInsert, 0, "Добавление нового тестируемого"};
    struct TCase {
        const char* What;
        int Signal;
        int Count; // signals sent one after the other
        std::vector<TKey> Keys;
    } cases[] = {
        {"SIGTERM", SIGTERM, 1, {}},
        {"SIGINT", SIGINT, 1, {}},
        {"SIGTERM with the testee card open", SIGTERM, 1, {card}},
        {"two SIGTERM with the testee card open", SIGTERM, 2, {card}},
        // The toolkit's own dialog, over a modal form.
        {"SIGTERM with the save dialog open over the results",
         SIGTERM,
         1,
         {{kR, kControl, "Результаты тестирования"}, {kS, kControl, "Сохранить как"}}},
        // Our own question before replacing a file, asked once the dialog took
        // the name.
        {"SIGTERM with the question before replacing a report open",
         SIGTERM,
         1,
         {{kR, kControl, "Результаты тестирования"},
          {kS, kControl, "Сохранить как"},
          {kA, 0, nullptr},
          {kReturn, 0, "Сохранить как"}}},
        // The same signal as the name is confirmed, before the question shows.
        {"SIGTERM as the name of a report is confirmed",
         SIGTERM,
         1,
         {{kR, kControl, "Результаты тестирования"},
          {kS, kControl, "Сохранить как"},
          {kA, 0, nullptr},
          {kReturn, 0, nullptr}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::error_code ec;
        fs::remove(Folder.Path() + "config/tarvik/registry.reg", ec);
        std::unique_ptr<TChildProcess> program;
        auto main = StartToMainWindow(program);
        ASSERT_TRUE(main) << ReadFileBytes(Folder.Path() + "output.txt");
        std::vector<TXSession::TMapped> opened{*main};
        for (const TKey& key : c.Keys) {
            const auto pressed = TClock::now();
            X.PressKey(opened.back().Window, key.Sym, key.Modifiers);
            if (!key.Opens) continue;
            auto window = X.WaitForWindow(key.Opens, pressed, TClock::now() + kPatience);
            ASSERT_TRUE(window) << key.Opens;
            opened.push_back(*window);
        }
        for (int i = 0; i < c.Count; ++i)
            program->Signal(c.Signal);
        ASSERT_TRUE(program->WaitUntilEnded(TClock::now() + kPatience)) << "it went on running";
        EXPECT_EQ(program->ExitCode(), 0) << ReadFileBytes(Folder.Path() + "output.txt");
        for (const TXSession::TMapped& window : opened)
            EXPECT_TRUE(X.WaitUntilGone(window.Window, TClock::now())) << window.Title;
        const std::string settings = Settings();
        EXPECT_NE(settings.find("\\Software\\Tarvik\\Luvora\\Users_Grid]"), std::string::npos)
            << "the grids' layouts were written";
        EXPECT_NE(settings.find("\\Software\\Tarvik\\Luvora\\Main_Form]"), std::string::npos)
            << "and the window's place";
    }
    EXPECT_EQ(ReadFileBytes(Folder.Path() + "home/a.rtf"), "old") << "the report asked about was kept";
    // The databases were let go cleanly: they open at once, no repair needed.
    TMain_DataModule dm(nullptr);
    EXPECT_FALSE(dm.StartupFailed());
}

// With a print queue present, a signal to end under any dialog of the
// print road, however deep among the dialogs opened from dialogs: the print
// dialog, its PDF file chosen (End, Return) and the file's dialog, the
// question before replacing the file, the printer's properties on either
// tab, the preview, its print and that print's PDF file, its page set-up
// and the set-up's font dialog. The program ends by itself on the one
// signal, as when its main window closes: no window shows after the signal,
// nothing is printed or written into a file, its settings are written, and
// with a detach left running it says so in its own words.
TEST_F(EndSignalsProcessTest, ASignalEndsTheProgramUnderEveryDialogOfThePrintRoad) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    constexpr int kCloseWaitSeconds = 2;
    constexpr uint32_t kEnd = 0xff57;
    // The PDF file offered in the home folder, which the question is about.
    std::ofstream(Folder.Path() + "home/a.pdf") << "old";
    // A key pressed in the window opened last, or a click there (at X, Y
    // of the window), and the title of the window it opens (none: it opens
    // nothing).
    struct TStep {
        uint32_t Sym;
        uint16_t Modifiers;
        const char* Opens;
        int X = -1, Y = -1;
    };
    auto click = [](int X, int Y, const char* Opens) { return TStep{0, 0, Opens, X, Y}; };
    const TStep results{kR, kControl, "Результаты тестирования"};
    const TStep print{kP, kControl, "Печать"};
    const TStep properties[] = {{kTab, 0, nullptr}, {kSpace, 0, "Свойства принтера"}};
    const TStep pdf[] = {{kEnd, 0, nullptr}, {kReturn, 0, "Печать в файл PDF"}};
    const TStep replace[] = {{kA, 0, nullptr}, {kReturn, 0, "Печать в файл PDF"}};
    // The results' "Печать..." button, and the preview's page set-up button.
    const TStep preview = click(607, 20, "Предварительный просмотр");
    const TStep pageSetUp = click(43, 19, "Параметры страницы");
    const TStep fonts[] = {click(127, 13, nullptr), click(71, 117, "Выбор шрифта")};
    auto road = [](std::initializer_list<std::vector<TStep>> Parts) {
        std::vector<TStep> steps;
        for (const auto& part : Parts)
            steps.insert(steps.end(), part.begin(), part.end());
        return steps;
    };
    auto part = [](const auto& Steps) { return std::vector<TStep>(std::begin(Steps), std::end(Steps)); };
    struct TCase {
        const char* What;
        std::vector<TStep> Steps;
        bool Detach = false; // the engine's detach never returns
    } cases[] = {
        {"the print dialog", road({{results, print}})},
        {"the printer's properties", road({{results, print}, part(properties)})},
        {"the properties' job options",
         road({{results, print}, part(properties), {{kTab, kControl, nullptr}}})},
        {"the PDF file's dialog from the print dialog", road({{results, print}, part(pdf)})},
        {"the PDF file's dialog, a detach left running", road({{results, print}, part(pdf)}), true},
        {"the question before replacing the PDF file", road({{results, print}, part(pdf), part(replace)})},
        {"the question before replacing the PDF file, a detach left running",
         road({{results, print}, part(pdf), part(replace)}), true},
        {"the preview", road({{results, preview}})},
        {"the preview's print dialog", road({{results, preview, print}})},
        {"the PDF file's dialog from the preview's print", road({{results, preview, print}, part(pdf)})},
        {"the preview's page set-up", road({{results, preview, pageSetUp}})},
        {"the page set-up's font dialog", road({{results, preview, pageSetUp}, part(fonts)})},
    };
    const std::vector<TTestData> before = StoredTests();
    const std::string output = Folder.Path() + "output.txt";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::error_code ec;
        fs::remove(Folder.Path() + "config/tarvik/registry.reg", ec);
        Preload = c.Detach ? DETACH_INTERRUPTED : "";
        if (c.Detach)
            WriteProgramSetting("DatabaseCloseWait", kCloseWaitSeconds,
                                Folder.Path() + "config/tarvik/registry.reg");
        std::unique_ptr<TChildProcess> program;
        auto main = StartToMainWindow(program);
        ASSERT_TRUE(main) << ReadFileBytes(output);
        std::vector<TXSession::TMapped> opened{*main};
        for (const TStep& step : c.Steps) {
            const auto pressed = TClock::now();
            if (step.X >= 0)
                X.Click(opened.back().Window, step.X, step.Y);
            else
                X.PressKey(opened.back().Window, step.Sym, step.Modifiers);
            if (!step.Opens) continue;
            auto window = X.WaitForWindow(step.Opens, pressed, TClock::now() + kPatience);
            ASSERT_TRUE(window) << step.Opens << "; windows: " << testing::PrintToString(X.MappedTitles())
                                << "; the program said: " << ReadFileBytes(output);
            opened.push_back(*window);
        }
        const auto signalled = TClock::now();
        program->Signal(SIGTERM);
        // A road that does not end is told and killed, and the next goes on.
        if (!program->WaitUntilEnded(TClock::now() + kPatience)) {
            ADD_FAILURE() << "it went on running; windows: " << testing::PrintToString(X.MappedTitles());
            continue;
        }
        const std::string said = ReadFileBytes(output);
        EXPECT_EQ(program->ExitCode(), 0) << said;
        for (const TXSession::TMapped& window : opened)
            EXPECT_TRUE(X.WaitUntilGone(window.Window, TClock::now() + kPatience)) << window.Title;
        if (auto shown = X.WaitForWindow("", signalled, TClock::now()))
            ADD_FAILURE() << "«" << shown->Title << "» showed after the signal";
        if (c.Detach) {
            EXPECT_NE(said.find("Luvora: сервер баз данных не ответил вовремя; программа завершается, не "
                                "дожидаясь его. Всё сохранённое осталось в файлах базы данных.\n"),
                      std::string::npos)
                << said;
        } else {
            EXPECT_EQ(said.find("сервер баз данных"), std::string::npos) << said;
        }
        EXPECT_EQ(said.find("terminate called"), std::string::npos) << said;
        EXPECT_NE(Settings().find("\\Software\\Tarvik\\Luvora\\Main_Form]"), std::string::npos)
            << "the window's place was written";
        EXPECT_EQ(ReadFileBytes(Folder.Path() + "home/a.pdf"), "old") << "the PDF file asked about was kept";
        for (const auto& file : fs::directory_iterator(Folder.Path() + "home"))
            EXPECT_TRUE(file.path().filename() == "a.pdf" || file.path().filename() == "a.rtf")
                << file.path() << " was written";
        EXPECT_EQ(queue.JobCount(), 0) << "a job reached the queue";
    }
    Preload.clear();
    const std::vector<TTestData> after = StoredTests();
    ASSERT_EQ(after.size(), before.size()) << "the stored tests are kept";
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].ANSWERS, before[i].ANSWERS);
}

// The X server ends under the program, as at a logout, by itself or just
// after a signal to end, with the database chooser (a modal window) or the
// main window open: the program ends however the toolkit takes it, and the
// databases open again at once.
TEST_F(EndSignalsProcessTest, TheProgramEndsWhenItsDisplayGoes) {
    for (const bool chooser : {true, false})
        for (const bool signalled : {true, false})
            for (int run = 0; run < 3; ++run) {
                SCOPED_TRACE(std::string(chooser ? "the chooser" : "the main window") +
                             (signalled ? ", a SIGTERM, then the display gone" : ", the display gone") +
                             ", run " + std::to_string(run + 1));
                TXSession session{
                    std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
                ASSERT_TRUE(session.Available()) << session.Error();
                std::unique_ptr<TChildProcess> program;
                ASSERT_TRUE(chooser ? StartToChooser(program, session) : StartToMainWindow(program, session))
                    << ReadFileBytes(Folder.Path() + "output.txt");
                if (signalled) program->Signal(SIGTERM);
                ASSERT_TRUE(session.EndServer()) << "the X server did not end";
                ASSERT_TRUE(program->WaitUntilEnded(TClock::now() + kPatience))
                    << "it went on running: " << ReadFileBytes(Folder.Path() + "output.txt");
                TMain_DataModule dm(nullptr);
                EXPECT_FALSE(dm.StartupFailed());
            }
}

// The questionnaire answered to its end on screen, and with its closing box
// up the program is ended every way it can be: the box answered, the
// display gone as at a logout, a signal to end, both at once, a kill. The
// finished test is stored once whichever comes first; a test left before
// its last pair is never stored.
TEST_F(EndSignalsProcessTest, AFinishedTestIsStoredOnceHoweverTheProgramEndsUnderItsClosingBox) {
    // The pairs of the data file the build makes.
    constexpr int kPairs = 28;
    enum class TEnd { BoxAnswered, DisplayGone, Signal, SignalAndDisplayGone, Killed };
    struct TCase {
        const char* What;
        TEnd End;
        int Pairs; // answered
        int Runs;
    } cases[] = {
        {"the box answered, then a SIGTERM at the password", TEnd::BoxAnswered, kPairs, 1},
        {"the display gone", TEnd::DisplayGone, kPairs, 2},
        {"a SIGTERM", TEnd::Signal, kPairs, 1},
        {"a SIGTERM, then the display gone at once", TEnd::SignalAndDisplayGone, kPairs, 3},
        {"the process killed", TEnd::Killed, kPairs, 1},
        {"the display gone over the instruction, the last pair unanswered", TEnd::DisplayGone, kPairs - 1, 1},
    };
    for (const TCase& c : cases)
        for (int run = 0; run < c.Runs; ++run) {
            SCOPED_TRACE(std::string(c.What) + ", run " + std::to_string(run + 1));
            const std::size_t before = StoredTests().size();
            TXSession session{
                std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
            ASSERT_TRUE(session.Available()) << session.Error();
            std::unique_ptr<TChildProcess> program;
            auto main = StartToMainWindow(program, session);
            ASSERT_TRUE(main) << ReadFileBytes(Folder.Path() + "output.txt");
            std::string answers;
            TClock::time_point pressed;
            auto test = AnswerPairs(
                session, *main, c.Pairs, [](int Pair) { return (Pair * 7 + 3) % 6; }, answers, pressed);
            ASSERT_TRUE(test);
            if (c.Pairs < kPairs) {
                // The instruction shows once every key before it was taken.
                session.PressKey(test->Window, kF1);
                ASSERT_TRUE(session.WaitForWindow("Инструкция", pressed, TClock::now() + kPatience));
            } else {
                auto box = session.WaitForWindow("Информация", pressed, TClock::now() + kPatience);
                ASSERT_TRUE(box) << "the closing box never showed";
                if (c.End == TEnd::BoxAnswered) {
                    pressed = TClock::now();
                    session.PressKey(box->Window, kReturn);
                    ASSERT_TRUE(session.WaitForWindow("Введите пароль психолога", pressed,
                                                      TClock::now() + kPatience));
                }
            }
            if (c.End == TEnd::Killed)
                program->Signal(SIGKILL);
            else if (c.End != TEnd::DisplayGone)
                program->Signal(SIGTERM);
            if (c.End == TEnd::DisplayGone || c.End == TEnd::SignalAndDisplayGone) {
                ASSERT_TRUE(session.EndServer()) << "the X server did not end";
            }
            ASSERT_TRUE(program->WaitUntilEnded(TClock::now() + kPatience))
                << "it went on running: " << ReadFileBytes(Folder.Path() + "output.txt");
            const std::vector<TTestData> tests = StoredTests();
            if (c.Pairs < kPairs) {
                EXPECT_EQ(tests.size(), before) << "an unfinished test is not stored";
                continue;
            }
            EXPECT_EQ(tests.size(), before + 1) << "the finished test is stored once";
            if (tests.size() > before) {
                EXPECT_EQ(tests.back().ANSWERS, answers);
            }
        }
}

// The write of the last pair fails (the database refuses the test's first
// write, as a disk made read-only does), and the program is told to end
// under any of the boxes that tell so, or after them with the window on its
// last pair: it asks of answers given and not stored, not of a test still
// being answered. "Да" ends the program with nothing stored; "Нет" keeps
// the window, whose "Далее" stores the answers, and then the program ends
// as it was told. Told nothing, "Далее" stores them and the test ends as
// any other: the psychologist's password comes, or a signal under its
// closing box ends the program with the test kept.
TEST_F(EndSignalsProcessTest, ASignalAfterTheLastPairsWriteFailedAsksOfTheAnswersNotStored) {
    constexpr int kPairs = 28;
    {
        TMain_DataModule dm(nullptr);
        for (const char* ddl :
             {"create sequence REFUSED_TESTS", "create exception E_TEST_REFUSED 'the test is refused'",
              "create trigger REFUSE_FIRST_TEST for TESTEDUSERS before insert as begin "
              "if (gen_id(REFUSED_TESTS, 1) = 1) then exception E_TEST_REFUSED; end"}) {
            dm.Update_IBTransaction->StartTransaction();
            dm.Update_IBQuery->SetSQL(ddl);
            dm.Update_IBQuery->ExecQuery();
            dm.Update_IBTransaction->Commit();
        }
    }
    // The boxes of the end and of the failed write, in the order they show.
    const char* const told[] = {"Информация", "Error", "Ошибка"};
    // After the signal's question, or without a signal once the boxes are
    // answered.
    enum class TThen { Yes, NoThenNext, NextThenPassword, NextThenSignal };
    struct TCase {
        const char* What;
        int Answered; // boxes of told answered before the signal, or before "Далее"
        TThen Then;
    } cases[] = {
        {"the signal under «Тестирование закончено!», Нет, then Далее", 0, TThen::NoThenNext},
        {"the signal under «Тестирование закончено!», Да", 0, TThen::Yes},
        {"the signal under the write's error, Нет, then Далее", 1, TThen::NoThenNext},
        {"the signal under what to do, Нет, then Далее", 2, TThen::NoThenNext},
        {"the signal on the last pair, Нет, then Далее", 3, TThen::NoThenNext},
        {"the signal on the last pair, Да", 3, TThen::Yes},
        {"no signal, Далее, its box answered", 3, TThen::NextThenPassword},
        {"no signal, Далее, a signal under its box", 3, TThen::NextThenSignal},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        {
            TMain_DataModule dm(nullptr);
            dm.Update_IBTransaction->StartTransaction();
            dm.Update_IBQuery->SetSQL("alter sequence REFUSED_TESTS restart with 0");
            dm.Update_IBQuery->ExecQuery();
            dm.Update_IBTransaction->Commit();
        }
        const std::size_t before = StoredTests().size();
        std::unique_ptr<TChildProcess> program;
        auto main = StartToMainWindow(program);
        ASSERT_TRUE(main) << ReadFileBytes(Folder.Path() + "output.txt");
        std::string answers;
        TClock::time_point pressed;
        auto test = AnswerPairs(
            X, *main, kPairs, [](int Pair) { return (Pair * 5 + 1) % 6; }, answers, pressed);
        ASSERT_TRUE(test);
        std::optional<TXSession::TMapped> shown;
        for (int i = 0; i < c.Answered; ++i) {
            shown = X.WaitForWindow(told[i], pressed, TClock::now() + kPatience);
            ASSERT_TRUE(shown) << told[i] << " never showed";
            pressed = TClock::now();
            X.PressKey(shown->Window, kReturn);
        }
        if (c.Answered < 3) {
            shown = X.WaitForWindow(told[c.Answered], pressed, TClock::now() + kPatience);
            ASSERT_TRUE(shown) << told[c.Answered] << " never showed";
        } else {
            ASSERT_TRUE(X.WaitUntilGone(shown->Window, TClock::now() + kPatience));
        }
        const bool signalled = c.Then == TThen::Yes || c.Then == TThen::NoThenNext;
        if (signalled) {
            pressed = TClock::now();
            program->Signal(SIGTERM);
            // The question comes first: no box of those the signal came
            // under, or after, waits for an answer before it.
            auto asked =
                X.WaitForWindow("Результаты тестирования не сохранены", pressed, TClock::now() + kPatience);
            ASSERT_TRUE(asked) << "the question never showed; windows: "
                               << testing::PrintToString(X.MappedTitles());
            for (const char* box : told)
                EXPECT_FALSE(X.WaitForWindow(box, pressed, TClock::now()))
                    << box << " showed after the signal";
            EXPECT_FALSE(X.WaitForWindow("Подтверждение окончания тестирования", pressed, TClock::now()))
                << "asked of a test still being answered";
            if (c.Then == TThen::Yes) {
                // "Нет" is the default: the other button.
                X.PressKey(asked->Window, kTab);
                X.PressKey(asked->Window, kSpace);
            } else {
                X.PressKey(asked->Window, kReturn);
                ASSERT_TRUE(X.WaitUntilGone(asked->Window, TClock::now() + kPatience));
                EXPECT_FALSE(program->Ended()) << "the window was kept";
            }
        }
        if (c.Then != TThen::Yes) {
            pressed = TClock::now();
            X.PressKey(test->Window, kSpace);
            auto finished = X.WaitForWindow("Информация", pressed, TClock::now() + kPatience);
            ASSERT_TRUE(finished) << "Далее did not finish the test";
            if (c.Then != TThen::NextThenSignal) {
                pressed = TClock::now();
                X.PressKey(finished->Window, kReturn);
            }
            if (c.Then == TThen::NextThenPassword) {
                ASSERT_TRUE(X.WaitForWindow("Введите пароль психолога", pressed, TClock::now() + kPatience))
                    << "the password after a stored test never showed; windows: "
                    << testing::PrintToString(X.MappedTitles());
                EXPECT_FALSE(program->Ended());
            }
            if (!signalled) program->Signal(SIGTERM);
        }
        ASSERT_TRUE(program->WaitUntilEnded(TClock::now() + kPatience))
            << "it went on running: " << ReadFileBytes(Folder.Path() + "output.txt");
        EXPECT_EQ(program->ExitCode(), 0) << ReadFileBytes(Folder.Path() + "output.txt");
        const std::vector<TTestData> tests = StoredTests();
        if (c.Then == TThen::Yes) {
            EXPECT_EQ(tests.size(), before) << "nothing stored";
        } else {
            ASSERT_EQ(tests.size(), before + 1) << "the answers stored once";
            EXPECT_EQ(tests.back().ANSWERS, answers);
        }
    }
}

// The engine's detach never returns: it meets errno EINTR at its entry,
// which it takes for an interrupted call to try again, for ever. Told to
// end under the box that closes a finished questionnaire, the program
// leaves once the close wait of its settings has passed, saying so, with
// the test it stored kept, its settings written, and the files open at
// once to the next start.
TEST_F(EndSignalsProcessTest, TheEndLeavesADetachThatNeverReturnsWithWhatWasCommitted) {
    constexpr int kPairs = 28;
    constexpr int kCloseWaitSeconds = 2;
    WriteProgramSetting("DatabaseCloseWait", kCloseWaitSeconds, Folder.Path() + "config/tarvik/registry.reg");
    Preload = DETACH_INTERRUPTED;
    const std::size_t before = StoredTests().size();
    std::unique_ptr<TChildProcess> program;
    auto main = StartToMainWindow(program);
    ASSERT_TRUE(main) << ReadFileBytes(Folder.Path() + "output.txt");
    std::string answers;
    TClock::time_point pressed;
    ASSERT_TRUE(AnswerPairs(
        X, *main, kPairs, [](int Pair) { return (Pair * 3 + 2) % 6; }, answers, pressed));
    ASSERT_TRUE(X.WaitForWindow("Информация", pressed, TClock::now() + kPatience))
        << "the closing box never showed";
    const auto signalled = TClock::now();
    program->Signal(SIGTERM);
    ASSERT_TRUE(program->WaitUntilEnded(TClock::now() + kPatience))
        << "it went on running: " << ReadFileBytes(Folder.Path() + "output.txt");
    const std::string output = ReadFileBytes(Folder.Path() + "output.txt");
    EXPECT_EQ(program->ExitCode(), 0) << output;
    EXPECT_GE(program->EndedAt() - signalled, std::chrono::seconds(kCloseWaitSeconds)) << "it waited first";
    EXPECT_NE(output.find("сервер баз данных не ответил вовремя"), std::string::npos) << output;
    EXPECT_NE(Settings().find("\\Software\\Tarvik\\Luvora\\Main_Form]"), std::string::npos)
        << "the window's place was written";
    const std::vector<TTestData> tests = StoredTests();
    ASSERT_EQ(tests.size(), before + 1) << "the finished test is kept";
    EXPECT_EQ(tests.back().ANSWERS, answers);
}

// The program run by another user (uid 65534, started from root) whose
// engine never returns a detach, told to end on each road of a user,
// among them the results window open, under its save or print dialog and
// closed again, each of which leaves a transaction of the data file
// active: it leaves once the close wait has passed, with its Russian line,
// its own exit status and what was committed kept; with its settings'
// close wait and with the default one.
class EndOfAnotherUsersProgramTest : public EndSignalsProcessTest {
protected:
    void SetUp() override {
        EndSignalsProcessTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (::geteuid() != 0) GTEST_SKIP() << "another user's run needs root here";
        if (!Queue.Problem().empty()) GTEST_SKIP() << Queue.Problem();
        ASSERT_EQ(::chmod(Folder.Path().c_str(), 0711), 0);
        GiveToTheUser(Folder.Path());
    }

    // The program's folder Program (its database files in DB/) made the
    // user's, as the creation script run by the user makes them.
    static void GiveToTheUser(const std::string& Program) {
        for (const char* file : {"DB", "DB/Luvora.FDB", "DB/Luvora_Data.FDB"})
            ASSERT_EQ(::chown((Program + file).c_str(), 65534, 65534), 0) << file;
    }

    // A home and a temporary folder of the user's, new for each run, with
    // DatabaseCloseWait in its settings unless CloseWait is 0.
    struct TUserFolders {
        std::string Home, Temp;
    };
    TUserFolders NewUser(const std::string& Name, int CloseWait) {
        const std::string folder = TActingUser::MakeFolder(Folder.Path(), Name);
        TUserFolders user{folder + "home", folder + "tmp"};
        for (const std::string& made :
             {user.Home, user.Temp, user.Home + "/.config", user.Home + "/.config/tarvik"})
            if (::mkdir(made.c_str(), 0700) != 0 || ::chown(made.c_str(), 65534, 65534) != 0)
                ADD_FAILURE() << "cannot make " << made;
        if (CloseWait > 0) {
            WriteProgramSetting("DatabaseCloseWait", CloseWait, user.Home + "/.config/tarvik/registry.reg");
            // The store and its lock.
            for (const auto& file : fs::directory_iterator(user.Home + "/.config/tarvik"))
                if (::chown(file.path().c_str(), 65534, 65534) != 0) ADD_FAILURE() << "cannot give " << file;
        }
        return user;
    }

    // The program of folder Program started by the user on Session, with
    // the detach that never returns; its output goes to Output.
    std::unique_ptr<TChildProcess> Start(const std::string& Program, const TUserFolders& User,
                                         TXSession& Session, const std::string& Output) {
        return std::make_unique<TChildProcess>("setpriv",
                                               std::vector<std::string>{"--reuid=65534", "--regid=65534",
                                                                        "--clear-groups", "--",
                                                                        Program + "Luvora"},
                                               std::map<std::string, std::optional<std::string>>{
                                                   {"DISPLAY", Session.Display()},
                                                   {"QT_QPA_PLATFORM", std::nullopt},
                                                   {"WAYLAND_DISPLAY", std::nullopt},
                                                   {"HOME", User.Home},
                                                   {"TMPDIR", User.Temp},
                                                   {"XDG_CONFIG_HOME", std::nullopt},
                                                   {"XDG_CACHE_HOME", std::nullopt},
                                                   {"XDG_RUNTIME_DIR", std::nullopt},
                                                   {"FIREBIRD_LOCK", std::nullopt},
                                                   {"LD_PRELOAD", DETACH_INTERRUPTED},
                                                   {"ASAN_OPTIONS", SanitizerOptionsBesidePreload()}},
                                               Output);
    }

    // The testee's tests of the files in folder Program, oldest first.
    std::vector<TTestData> StoredTestsOf(const std::string& Program) {
        SetModuleFileNameOverride(Program + "Luvora");
        std::vector<TTestData> tests = StoredTests();
        SetModuleFileNameOverride(Folder.Path() + "Luvora");
        return tests;
    }

    // The end after the signal, as the user sees it: the program's own exit
    // status and its Russian line, no abort; the close wait passed first.
    void ExpectEnd(TChildProcess& Program, const std::string& Output, TClock::time_point Signalled,
                   std::chrono::seconds CloseWait) {
        const std::string output = ReadFileBytes(Output);
        EXPECT_EQ(Program.ExitCode(), 0) << output;
        EXPECT_NE(output.find("Luvora: сервер баз данных не ответил вовремя; программа завершается, не "
                              "дожидаясь его. Всё сохранённое осталось в файлах базы данных.\n"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("terminate called"), std::string::npos) << output;
        EXPECT_GE(Program.EndedAt() - Signalled, CloseWait) << "it waited for the engine first";
    }

    TPrintQueue Queue;
};

TEST_F(EndOfAnotherUsersProgramTest, TheEndAfterADetachLeftRunningIsTheSameOnEveryRoad) {
    constexpr int kCloseWaitSeconds = 2;
    const std::vector<TTestData> before = StoredTests();
    // The default close wait, on a copy of the program and its files of its
    // own and a screen of its own, runs beside the roads below.
    const std::string other = Folder.Path() + "default/";
    fs::create_directory(other);
    fs::copy_file(LUVORA_PROGRAM, other + "Luvora");
    fs::copy(Folder.Path() + "DB", other + "DB");
    ASSERT_EQ(::chmod(other.c_str(), 0711), 0);
    GiveToTheUser(other);
    TXSession otherScreen{
        std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
    ASSERT_TRUE(otherScreen.Available()) << otherScreen.Error();
    const std::string otherOutput = Folder.Path() + "default-output.txt";
    std::unique_ptr<TChildProcess> byDefault =
        Start(other, NewUser("default-user", 0), otherScreen, otherOutput);
    TClock::time_point defaultSignalled;
    {
        SCOPED_TRACE("the default close wait, the results window open");
        auto chooser =
            otherScreen.WaitForWindow("Выбор базы данных", byDefault->StartedAt(), TClock::now() + kPatience);
        ASSERT_TRUE(chooser) << ReadFileBytes(otherOutput);
        auto pressed = TClock::now();
        otherScreen.PressKey(chooser->Window, kReturn);
        auto main = otherScreen.WaitForWindow("Севрола", pressed, TClock::now() + kPatience);
        ASSERT_TRUE(main) << ReadFileBytes(otherOutput);
        pressed = TClock::now();
        otherScreen.PressKey(main->Window, kR, kControl);
        ASSERT_TRUE(otherScreen.WaitForWindow("Результаты тестирования", pressed, TClock::now() + kPatience))
            << ReadFileBytes(otherOutput);
        defaultSignalled = TClock::now();
        byDefault->Signal(SIGTERM);
    }

    // A key pressed in the window opened last, and the title of the window
    // it opens; Closes: it closes that window instead.
    struct TKey {
        uint32_t Sym;
        uint16_t Modifiers;
        const char* Opens;
        bool Closes = false;
    };
    const TKey results{kR, kControl, "Результаты тестирования"};
    struct TRoad {
        const char* What;
        bool Chooser; // the signal comes at the chooser
        std::vector<TKey> Keys;
        int Pairs = 0;              // answered in the questionnaire opened last
        const char* Asks = nullptr; // a question after the signal, answered "Да"
    } roads[] = {
        {"at the chooser", true, {}},
        {"at the main window", false, {}},
        {"mid-test",
         false,
         {{kT, kControl, "Инструкция"}, {kReturn, 0, "Тестирование"}},
         3,
         "Подтверждение окончания тестирования"},
        {"the results window open", false, {results}},
        {"under the results' save dialog", false, {results, {kS, kControl, "Сохранить как"}}},
        {"under the results' print dialog", false, {results, {kP, kControl, "Печать"}}},
        {"the results window closed again", false, {results, {kEscape, 0, nullptr, true}}},
    };
    int run = 0;
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.What);
        const TUserFolders user = NewUser("road" + std::to_string(++run), kCloseWaitSeconds);
        const std::string output = Folder.Path() + "output.txt";
        std::unique_ptr<TChildProcess> program = Start(Folder.Path(), user, X, output);
        ASSERT_TRUE(program->Started());
        auto chooser = X.WaitForWindow("Выбор базы данных", program->StartedAt(), TClock::now() + kPatience);
        ASSERT_TRUE(chooser) << ReadFileBytes(output);
        std::vector<TXSession::TMapped> opened{*chooser};
        if (!road.Chooser) {
            const auto pressed = TClock::now();
            X.PressKey(chooser->Window, kReturn);
            auto main = X.WaitForWindow("Севрола", pressed, TClock::now() + kPatience);
            ASSERT_TRUE(main) << ReadFileBytes(output);
            opened = {*main};
        }
        for (const TKey& key : road.Keys) {
            const auto pressed = TClock::now();
            X.PressKey(opened.back().Window, key.Sym, key.Modifiers);
            if (key.Closes) {
                ASSERT_TRUE(X.WaitUntilGone(opened.back().Window, TClock::now() + kPatience));
                opened.pop_back();
                continue;
            }
            auto window = X.WaitForWindow(key.Opens, pressed, TClock::now() + kPatience);
            ASSERT_TRUE(window) << key.Opens << "; " << ReadFileBytes(output);
            opened.push_back(*window);
        }
        for (int pair = 1; pair <= road.Pairs; ++pair) {
            X.PressKey(opened.back().Window, kDigitZero + uint32_t(pair % 6));
            X.PressKey(opened.back().Window, kSpace);
        }
        const auto signalled = TClock::now();
        program->Signal(SIGTERM);
        if (road.Asks) {
            auto asked = X.WaitForWindow(road.Asks, signalled, TClock::now() + kPatience);
            ASSERT_TRUE(asked) << ReadFileBytes(output);
            // "Нет" is the default: the other button.
            X.PressKey(asked->Window, kTab);
            X.PressKey(asked->Window, kSpace);
        }
        ASSERT_TRUE(program->WaitUntilEnded(TClock::now() + kPatience))
            << "it went on running: " << ReadFileBytes(output);
        ExpectEnd(*program, output, signalled, std::chrono::seconds(kCloseWaitSeconds));
        const std::vector<TTestData> after = StoredTests();
        ASSERT_EQ(after.size(), before.size()) << "the stored tests are kept, none added";
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].ANSWERS, before[i].ANSWERS);
    }

    SCOPED_TRACE("the default close wait, the results window open");
    ASSERT_TRUE(
        byDefault->WaitUntilEnded(TClock::now() + std::chrono::milliseconds(DefaultCloseWait) + kPatience))
        << "it went on running: " << ReadFileBytes(otherOutput);
    ExpectEnd(*byDefault, otherOutput, defaultSignalled,
              std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(DefaultCloseWait)));
    EXPECT_EQ(StoredTestsOf(other).size(), before.size());
}

} // namespace
