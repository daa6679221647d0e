// The program run as a process by another user under a umask that takes
// from the owner the right to write, or to read, what it makes, and then
// started again under a sound one: each time it starts, stores a test in its
// database, prints onto a print queue and saves a report, and no file it
// keeps for itself is left where its owner cannot use it; nor does a file
// an earlier start left so refuse a later one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "ProgramFixture.h"
#include "core/DataMod.h"
#include "core/uDBsClass.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/XSession.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {
// Names of their own: the files of this folder are compiled in batches.
namespace underumask {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr uint32_t kReturn = 0xff0d, kEscape = 0xff1b, kSpace = 0x20, kDigitZero = 0x30;
constexpr uint32_t kA = 0x61, kP = 0x70, kR = 0x72, kS = 0x73, kT = 0x74;
constexpr uint16_t kControl = 4;
// The pairs of the data file the build makes.
constexpr int kPairs = 28;
// A loaded machine is slow; a step that takes longer has failed.
const auto kPatience = PatientBound(std::chrono::seconds(60));

std::string Octal(mode_t Mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(Mode));
    return text;
}

// The files and folders under Root whose owner may not use them (a file it
// may not read or write, a folder it may not read, write or enter), but
// for Except, each with its mode.
std::string UnusableByTheirOwner(const std::string& Root, const std::string& Except) {
    std::string found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (it->path() == Except || ::lstat(it->path().c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
        const mode_t needed = S_ISDIR(st.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR;
        if ((st.st_mode & needed) != needed)
            found += " " + it->path().string() + " (" + Octal(st.st_mode & 07777) + ")";
    }
    return found;
}

class UmaskProcessTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "another user's run needs root here";
        if (!X.Available()) GTEST_SKIP() << X.Error();
        if (!Queue.Problem().empty()) GTEST_SKIP() << Queue.Problem();
        // The program looks for its database files beside itself.
        fs::copy_file(LUVORA_PROGRAM, Folder.Path() + "Luvora");
        {
            TMain_DataModule dm(nullptr);
            TDatabase database;
            database.DB_NAME = "Основная база данных"_cp;
            database.DB_ID = TListDatabases().AddDatabase(database);
            ASSERT_GT(database.DB_ID, 0);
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
        // The database is the user's, as the creation script run by the user
        // makes it; the program's folder is one the user may pass through.
        for (const char* file : {"DB", "DB/Luvora.FDB", "DB/Luvora_Data.FDB"})
            ASSERT_EQ(::chown((Folder.Path() + file).c_str(), 65534, 65534), 0) << file;
        ASSERT_EQ(::chmod(Folder.Path().c_str(), 0711), 0);
    }

    // A home and a temporary folder of the user's, new for each run of the
    // road.
    struct TUserFolders {
        std::string Home, Temp;
    };
    TUserFolders NewUser(const std::string& Name) {
        const std::string folder = TActingUser::MakeFolder(Folder.Path(), Name);
        TUserFolders user{folder + "home", folder + "tmp"};
        for (const std::string& made : {user.Home, user.Temp})
            if (::mkdir(made.c_str(), 0700) != 0 || ::chown(made.c_str(), 65534, 65534) != 0)
                ADD_FAILURE() << "cannot make " << made;
        return user;
    }

    // The program started by the user under Umask, on a desktop without a
    // runtime folder, its engine choosing its own lock folder, printing
    // through the test's scheduler.
    std::unique_ptr<TChildProcess> Start(const TUserFolders& User, mode_t Umask) {
        const mode_t was = ::umask(Umask);
        auto program = std::make_unique<TChildProcess>(
            "setpriv",
            std::vector<std::string>{"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                     Folder.Path() + "Luvora"},
            std::map<std::string, std::optional<std::string>>{{"DISPLAY", X.Display()},
                                                              {"QT_QPA_PLATFORM", std::nullopt},
                                                              {"WAYLAND_DISPLAY", std::nullopt},
                                                              {"HOME", User.Home},
                                                              {"TMPDIR", User.Temp},
                                                              {"XDG_CONFIG_HOME", std::nullopt},
                                                              {"XDG_CACHE_HOME", std::nullopt},
                                                              {"XDG_RUNTIME_DIR", std::nullopt},
                                                              {"FIREBIRD_LOCK", std::nullopt}},
            Folder.Path() + "output.txt");
        ::umask(was);
        return program;
    }

    // What the program said on its terminal, and the windows up now.
    std::string Seen() {
        std::string titles;
        for (const std::string& title : X.MappedTitles())
            titles += " «" + title + "»";
        return "windows:" + titles + "; output: " + ReadFileBytes(Folder.Path() + "output.txt");
    }

    // The first window of a start, which must be Title.
    std::optional<TXSession::TMapped> FirstWindow(const TChildProcess& Program, const std::string& Title) {
        auto first = X.WaitForWindow("", Program.StartedAt(), TClock::now() + kPatience);
        if (!first) {
            ADD_FAILURE() << "no window came; " << Seen();
            return std::nullopt;
        }
        if (first->Title != Title) {
            ADD_FAILURE() << "the first window is «" << first->Title << "», not «" << Title << "»; "
                          << Seen();
            return std::nullopt;
        }
        return first;
    }

    // Presses Key in Window and waits for a window titled Opens.
    std::optional<TXSession::TMapped> Press(const TXSession::TMapped& Window, uint32_t Key,
                                            uint16_t Modifiers, const std::string& Opens) {
        const auto pressed = TClock::now();
        X.PressKey(Window.Window, Key, Modifiers);
        auto opened = X.WaitForWindow(Opens, pressed, TClock::now() + kPatience);
        if (!opened) ADD_FAILURE() << "«" << Opens << "» never came; " << Seen();
        return opened;
    }

    int StoredTestCount() {
        TMain_DataModule dm(nullptr);
        EXPECT_FALSE(dm.StartupFailed());
        dm.OpenUserTests(TesteeId, -1);
        int count = 0;
        for (TIBQuery* q = dm.TestedUsers_IBQuery; !q->Eof(); q->Next())
            ++count;
        return count;
    }

    // The road of a user under Umask: the start (the warning first where the
    // umask takes the owner's right to read), the database chosen, a test
    // answered to its end and stored, its results printed onto the queue and
    // saved as a.rtf in the home, and the end.
    void Road(const TUserFolders& User, mode_t Umask) {
        const int storedBefore = StoredTestCount();
        std::unique_ptr<TChildProcess> program = Start(User, Umask);
        ASSERT_TRUE(program->Started());
        std::optional<TXSession::TMapped> chooser;
        if (Umask & S_IRUSR) {
            auto warning = FirstWindow(*program, "Предупреждение");
            ASSERT_TRUE(warning);
            chooser = Press(*warning, kReturn, 0, "Выбор базы данных");
        } else {
            chooser = FirstWindow(*program, "Выбор базы данных");
        }
        ASSERT_TRUE(chooser);
        auto main = Press(*chooser, kReturn, 0, "Севрола");
        ASSERT_TRUE(main);
        auto instruction = Press(*main, kT, kControl, "Инструкция");
        ASSERT_TRUE(instruction);
        auto test = Press(*instruction, kReturn, 0, "Тестирование");
        ASSERT_TRUE(test);
        const auto answered = TClock::now();
        for (int pair = 1; pair <= kPairs; ++pair) {
            X.PressKey(test->Window, kDigitZero + uint32_t(pair % 6));
            X.PressKey(test->Window, kSpace);
        }
        auto done = X.WaitForWindow("Информация", answered, TClock::now() + kPatience);
        ASSERT_TRUE(done) << "the test was not stored; " << Seen();
        auto password = Press(*done, kReturn, 0, "Введите пароль психолога");
        ASSERT_TRUE(password);
        main = Press(*password, kReturn, 0, "Севрола");
        ASSERT_TRUE(main);
        auto results = Press(*main, kR, kControl, "Результаты тестирования");
        ASSERT_TRUE(results);

        fs::remove(Queue.JobFile());
        auto print = Press(*results, kP, kControl, "Печать");
        ASSERT_TRUE(print);
        X.PressKey(print->Window, kReturn);
        EXPECT_EQ(Queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF; " << Seen();

        auto save = Press(*results, kS, kControl, "Сохранить как");
        ASSERT_TRUE(save);
        X.PressKey(save->Window, kA);
        X.PressKey(save->Window, kReturn);
        ASSERT_TRUE(X.WaitUntilGone(save->Window, TClock::now() + kPatience)) << Seen();
        X.PressKey(results->Window, kEscape);
        ASSERT_TRUE(X.WaitUntilGone(results->Window, TClock::now() + kPatience)) << Seen();
        X.RequestClose(main->Window);
        ASSERT_TRUE(program->WaitUntilEnded(TClock::now() + kPatience)) << "it went on running; " << Seen();
        EXPECT_EQ(program->ExitCode(), 0) << Seen();

        EXPECT_EQ(StoredTestCount(), storedBefore + 1) << "the answered test is stored";
        // The user's report keeps the mode the umask gives.
        const std::string report = User.Home + "/a.rtf";
        struct stat st {};
        ASSERT_EQ(::stat(report.c_str(), &st), 0) << "the report was not saved; " << Seen();
        EXPECT_EQ(Octal(st.st_mode & 0777), Octal(0666 & ~Umask));
        EXPECT_EQ(ReadFileBytes(report).rfind("{\\rtf", 0), 0u);
        RoadsEnd = true;
    }

    // A start of the same user under umask 022 after that: straight to the
    // chooser, cancelled.
    void StartAgain(const TUserFolders& User) {
        std::unique_ptr<TChildProcess> program = Start(User, 022);
        ASSERT_TRUE(program->Started());
        auto chooser = FirstWindow(*program, "Выбор базы данных");
        ASSERT_TRUE(chooser);
        X.PressKey(chooser->Window, kEscape);
        ASSERT_TRUE(program->WaitUntilEnded(TClock::now() + kPatience)) << "it went on running; " << Seen();
        EXPECT_EQ(program->ExitCode(), 0) << Seen();
        RoadsEnd = true;
    }

    // Set where a road (or a start) came to its end.
    bool RoadsEnd = false;
    int32_t TesteeId = -1;
    TPrintQueue Queue;
    TXSession X{std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
};

TEST_F(UmaskProcessTest,
       TheProgramStartsStoresPrintsAndSavesUnderUmasksTakingTheOwnersRightsAndStartsAgainAfter) {
    for (const mode_t umask : {mode_t(0222), mode_t(0277), mode_t(0077), mode_t(0400), mode_t(0777)}) {
        SCOPED_TRACE("umask " + Octal(umask));
        const TUserFolders user = NewUser("user" + Octal(umask));
        RoadsEnd = false;
        Road(user, umask);
        if (!RoadsEnd) continue;
        EXPECT_EQ(UnusableByTheirOwner(user.Home, user.Home + "/a.rtf") + UnusableByTheirOwner(user.Temp, ""),
                  "")
            << "files the program keeps for itself";
        SCOPED_TRACE("then umask 0022");
        RoadsEnd = false;
        StartAgain(user);
        if (!RoadsEnd) continue;
        EXPECT_EQ(UnusableByTheirOwner(user.Home, user.Home + "/a.rtf") + UnusableByTheirOwner(user.Temp, ""),
                  "");
    }
}

// An earlier start under a umask that took the owner's rights left the
// program's own files so (the single-instance lock, the settings and their
// lock, files of the engine's in its lock folder): a start under a sound
// umask is not refused for them, gives them back their owner's rights and
// reads the settings, not taking them for damaged.
TEST_F(UmaskProcessTest, FilesAnEarlierStartLeftWithoutTheOwnersRightsRefuseNoLaterStart) {
    const TUserFolders user = NewUser("earlier");
    const std::string settings = user.Home + "/.config/tarvik/registry.reg";
    const std::string engine = user.Temp + "/luvora-firebird-65534/";
    for (const std::string& folder : {user.Home + "/.cache", user.Home + "/.cache/tarvik-lock",
                                      user.Home + "/.config", user.Home + "/.config/tarvik", engine})
        ASSERT_TRUE(::mkdir(folder.c_str(), 0700) == 0 && ::chown(folder.c_str(), 65534, 65534) == 0)
            << folder;
    const struct {
        std::string File, Text;
        mode_t Mode;
    } left[] = {
        {user.Home + "/.cache/tarvik-lock/TarvikLuvoraMutex2007.lock", "", 0200},
        {settings,
         "Windows Registry Editor Version 5.00\n\n"
         "[HKEY_CURRENT_USER\\Software\\Tarvik\\Planted]\n\"Kept\"=\"yes\"\n",
         0200},
        {settings + ".lock", "", 0200},
        {engine + "fb_init", "", 0440},
        {engine + "fb_trace_AbCdEf", "", 0400},
    };
    for (const auto& f : left) {
        std::ofstream(f.File) << f.Text;
        ASSERT_TRUE(::chmod(f.File.c_str(), f.Mode) == 0 && ::chown(f.File.c_str(), 65534, 65534) == 0)
            << f.File;
    }
    RoadsEnd = false;
    StartAgain(user);
    if (!RoadsEnd) return;
    EXPECT_EQ(UnusableByTheirOwner(user.Home, "") + UnusableByTheirOwner(user.Temp, ""), "");
    EXPECT_NE(ReadFileBytes(settings).find("\"Kept\"=\"yes\""), std::string::npos) << ReadFileBytes(settings);
    EXPECT_EQ(FileNamesIn(user.Home + "/.config/tarvik/"),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}))
        << "nothing put aside as damaged";
}

} // namespace underumask
} // namespace
