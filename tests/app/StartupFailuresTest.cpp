// The failures a user can meet at start-up, each told in Russian: the
// database's under a Russian caption, what happened, to which file, what to
// do, with the engine's own text below; a file another copy holds told at
// once; a desktop that does not answer told on the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "ProgramFixture.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBLockFolder.h"
#include "platform/rtl/FileLocks.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/XSession.h"
#include "support/OutsideProgram.h"

namespace {

const AnsiString kServerSays = "\n\nСообщение сервера базы данных:\n"_cp;

class StartupFailuresTest : public ProgramFixture {
protected:
    // A held file is waited for a second, not the program's ten.
    void SetUp() override {
        ProgramFixture::SetUp();
        SetDatabaseInUseWaitOverride(1000);
    }
    void TearDown() override {
        SetDatabaseInUseWaitOverride(0);
        ProgramFixture::TearDown();
    }
    std::string MainFile() { return Folder.Path() + "DB/Luvora.FDB"; }

    // Runs the program and checks that it ended at once after the one box it
    // showed: Says (Russian, byte for byte) and then the engine's text,
    // which holds Engine.
    void ExpectStartEndsWith(const AnsiString& Says, const char* Engine) {
        EXPECT_EQ(RunLuvora(), 1);
        EXPECT_EQ(Application->MainForm(), nullptr);
        EXPECT_TRUE(Dialogs.Log.empty()) << "no chooser";
        ASSERT_EQ(Boxes.Log.size(), 1u);
        const AnsiString& text = Boxes.Log[0].Text;
        EXPECT_EQ(AnsiToUtf8(text.substr(0, Says.size())), AnsiToUtf8(Says));
        ASSERT_GE(text.size(), Says.size() + kServerSays.size());
        EXPECT_EQ(AnsiToUtf8(text.substr(Says.size(), kServerSays.size())), AnsiToUtf8(kServerSays));
        EXPECT_NE(text.find(Engine, Says.size()), AnsiString::npos) << AnsiToUtf8(text);
        EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
        EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONERROR));
        EXPECT_EQ(Boxes.Log[0].Buttons(), unsigned(MB_OK));
    }
};

// A file the program cannot write to. Root writes to any file whatever its
// mode: for root the file is made immutable instead.
class TReadOnlyFile {
public:
    explicit TReadOnlyFile(const std::string& File) : FFile(File) {
        if (::geteuid() == 0)
            FImmutable = SetImmutable(true);
        else
            ::chmod(File.c_str(), 0444);
        const int fd = ::open(File.c_str(), O_RDWR);
        FReadOnly = fd < 0;
        if (fd >= 0) ::close(fd);
    }
    ~TReadOnlyFile() {
        if (FImmutable) SetImmutable(false);
        ::chmod(FFile.c_str(), 0644);
    }
    bool ReadOnly() const { return FReadOnly; }

private:
    bool SetImmutable(bool On) {
        const int fd = ::open(FFile.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = On ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    std::string FFile;
    bool FImmutable = false;
    bool FReadOnly = false;
};

TEST_F(StartupFailuresTest, AReadOnlyMainFileIsExplained) {
    TReadOnlyFile readOnly(MainFile());
    if (!readOnly.ReadOnly()) GTEST_SKIP() << "this file system lets the test write to any file";
    ExpectStartEndsWith("Программе не разрешено изменять файл базы данных "_cp + MainFile() +
                            ": файл или его папка доступны только для чтения, или файл принадлежит другому "
                            "пользователю.\nРазрешите запись в этот файл и его папку (или попросите об этом "
                            "администратора компьютера) и запустите Luvora снова."_cp,
                        "no permission for read-write access");
}

TEST_F(StartupFailuresTest, EveryFailureOfTheFilesIsExplained) {
    struct TCase {
        const char* What;
        std::function<void(const std::string& File)> Spoil;
        std::function<AnsiString(const std::string& File)> Says;
        const char* Engine;
    } cases[] = {
        {"the main file is damaged",
         [](const std::string& f) {
             std::fstream(f, std::ios::in | std::ios::out | std::ios::binary) << std::string(1024, 'x');
         },
         [](const std::string& f) {
             return "Файл базы данных "_cp + f +
                    " повреждён и не может быть открыт.\nВосстановите файл из резервной копии и запустите "
                    "Luvora снова."_cp;
         },
         "not a valid database"},
        {"the main file was made by another version of the engine",
         [](const std::string& f) {
             // The on-disk structure's version in the header page: 11.0.
             std::fstream file(f, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(18);
             file.write("\x0b\x80", 2);
         },
         [](const std::string& f) {
             return "Файл базы данных "_cp + f +
                    " создан другой версией сервера баз данных Firebird и не может быть открыт этой "
                    "версией.\n"
                    "Восстановите файл из резервной копии, сделанной этой программой, или перенесите его в "
                    "установленную версию Firebird (резервным копированием и восстановлением в программе "
                    "gbak) "
                    "и запустите Luvora снова."_cp;
         },
         "unsupported on-disk structure"},
        {"the main file is a database of another program",
         [](const std::string& f) {
             std::filesystem::copy_file(std::filesystem::path(f).parent_path() / "Luvora_Data.FDB", f,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         [](const std::string& f) {
             return "Не удалось открыть или прочитать файл базы данных "_cp + f +
                    ".\nВозможно, файл повреждён или создан не этой программой. Восстановите его из "
                    "резервной "
                    "копии и запустите Luvora снова."_cp;
         },
         "Table unknown"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        Boxes.Log.clear();
        Dialogs.Log.clear();
        c.Spoil(MainFile());
        ExpectStartEndsWith(c.Says(MainFile()), c.Engine);
    }
}

// The words of the window a start shows while another program holds File:
// the program (Name, Pid), that the start opens the file once it is free,
// and what to do.
AnsiString HeldFileWaitText(const std::string& File, const AnsiString& Name, int Pid) {
    const AnsiString p = IntToStr(int64_t(Pid));
    return "Файл базы данных "_cp + File + " занят другой программой ("_cp + Name + ", процесс "_cp + p +
           "). Luvora откроет его, как только он освободится, и это окно закроется само.\nЗакройте эту "
           "программу. Если у неё нет окна (например, это Luvora, которая не смогла завершиться), завершите "
           "процесс "_cp +
           p + " в системном мониторе или командой «kill -9 "_cp + p +
           "».\n\nНажмите «Отмена», чтобы завершить Luvora."_cp;
}

// The same where the system does not show the holder to the user.
AnsiString UnseenHolderWaitText(const std::string& File) {
    return "Файл базы данных "_cp + File +
           " занят другой программой, которую система не показывает (например, Luvora другого пользователя "
           "этого компьютера). Luvora откроет его, как только он освободится, и это окно закроется само.\n"
           "Закройте программу, которая работает с этим файлом, или попросите об этом её пользователя.\n\n"
           "Нажмите «Отмена», чтобы завершить Luvora."_cp;
}

// A file another process holds is waited for, and the start shows so once
// it has been held a moment, naming the holder: "Отмена" ends the start;
// the window goes by itself once the holder lets go, also past the wait a
// held file had, and the start goes on; a file let go at once is opened
// without a word.
TEST_F(StartupFailuresTest, FilesAnotherProcessHoldsAreWaitedForAndItIsNamed) {
    const auto patience = PatientBound(std::chrono::seconds(30));
    // The holder runs sleep once it has locked the file.
    auto startHolder = [&](const std::string& File) {
        auto holder = std::make_unique<TChildProcess>(
            "flock", std::vector<std::string>{"--no-fork", "--exclusive", File, "sleep", "600"},
            std::map<std::string, std::optional<std::string>>{});
        const auto until = std::chrono::steady_clock::now() + patience;
        for (;;) {
            TFileHolder seen;
            if (FindOtherExclusiveLockHolder(File, seen) && seen.Pid == holder->Pid() && seen.Name == "sleep")
                break;
            if (std::chrono::steady_clock::now() > until || holder->Ended()) {
                ADD_FAILURE() << "the holder never held " << File;
                break;
            }
            std::this_thread::yield();
        }
        return holder;
    };
    auto expectWaitBox = [&](const TMessageBoxRecord& Box, const std::string& File, int Pid) {
        EXPECT_EQ(AnsiToUtf8(Box.Text), AnsiToUtf8(HeldFileWaitText(File, "sleep", Pid)));
        EXPECT_EQ(AnsiToUtf8(Box.Caption), "Ожидание базы данных");
        EXPECT_EQ(Box.Buttons(), unsigned(MB_CANCEL));
        EXPECT_EQ(Box.Icon(), unsigned(MB_ICONWARNING));
    };
    {
        SCOPED_TRACE("the main file held all through, the user ends");
        auto holder = startHolder(MainFile());
        Boxes.Answers = {IDCANCEL};
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(RunLuvora(), 1);
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(HeldNoticeWait))
            << "told before the file was held a moment";
        EXPECT_TRUE(Dialogs.Log.empty()) << "no chooser";
        ASSERT_EQ(Boxes.Log.size(), 1u);
        expectWaitBox(Boxes.Log[0], MainFile(), holder->Pid());
        EXPECT_FALSE(holder->Ended());
        EXPECT_EQ(DatabaseCallsLeftRunning(), 0) << "the attach was left running";
    }
    {
        SCOPED_TRACE("the main file let go after the wait a held file had");
        TearDown();
        SetUp();
        Boxes.Log.clear();
        Dialogs.Log.clear();
        auto holder = startHolder(MainFile());
        const int pid = holder->Pid();
        // The window stays until the file opens; the user closes the holder
        // while reading it.
        Boxes.Answers = {0};
        Boxes.LastingWait = patience;
        Boxes.OnShow = [&](const TMessageBoxRecord&) {
            holder->Signal(SIGKILL);
            holder->WaitUntilEnded(std::chrono::steady_clock::now() + patience);
        };
        Dialogs.Answers.push_back(
            AsUser<TDB_Form>([](TDB_Form& w) { Press(w.Databases_Grid, Qt::Key_Escape); }));
        EXPECT_EQ(RunLuvora(), 0);
        Boxes.OnShow = nullptr;
        ASSERT_EQ(Boxes.Log.size(), 1u);
        expectWaitBox(Boxes.Log[0], MainFile(), pid);
        EXPECT_EQ(Boxes.Log[0].Result, 0) << "the window did not go by itself";
        EXPECT_EQ(Dialogs.Log.size(), 1u) << "the chooser came";
    }
    {
        SCOPED_TRACE("the data file let go during the wait");
        TearDown();
        SetUp();
        SetDatabaseInUseWaitOverride(int(std::chrono::milliseconds(patience).count()));
        Boxes.Log.clear();
        Dialogs.Log.clear();
        const std::string data = Folder.Path() + "DB/Luvora_Data.FDB";
        int held = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        // Each try of the engine opens the file and closes it again when it
        // finds it held: the lock goes after the second try, so the start
        // has met it held and tried again.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, data.c_str(), IN_CLOSE), 0);
        std::thread letGo([&] {
            const auto until = std::chrono::steady_clock::now() + patience;
            for (int closes = 0; closes < 2 && std::chrono::steady_clock::now() < until;) {
                pollfd p{watch, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                alignas(inotify_event) char events[4096];
                const ssize_t n = ::read(watch, events, sizeof events);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    closes += (e->mask & IN_CLOSE) != 0;
                    at += ssize_t(sizeof(inotify_event) + e->len);
                }
            }
            ::close(held);
        });
        // A machine slow enough to keep it held a moment shows the wait,
        // which goes by itself.
        Boxes.Answers = {0};
        Boxes.LastingWait = patience;
        Dialogs.Answers.push_back(
            AsUser<TDB_Form>([](TDB_Form& w) { Press(w.Databases_Grid, Qt::Key_Escape); }));
        EXPECT_EQ(RunLuvora(), 0);
        letGo.join();
        ::close(watch);
        for (const TMessageBoxRecord& box : Boxes.Log) {
            EXPECT_EQ(AnsiToUtf8(box.Caption), "Ожидание базы данных") << AnsiToUtf8(box.Text);
            EXPECT_EQ(box.Result, 0);
        }
        ASSERT_EQ(Dialogs.Log.size(), 1u) << "the chooser came";
    }
}

// A lock folder of the engine's for this process alone, and for the
// copies it starts: a copy that hangs keeps the engine's lock there, which
// would hold up the engine of every other test on a folder they share.
std::string OwnLockFolder(const std::string& Folder) {
    const std::string folder = Folder + "engine-locks";
    ::mkdir(folder.c_str(), 0700);
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    return UsePrivateLockFolder();
}

// Whether Pid, another process, holds a lock on File.
bool Locks(int Pid, const std::string& File) {
    TFileHolder holder;
    return FindOtherLockHolder(File, holder) && holder.Pid == Pid;
}

// A copy of the program that was told to end and never did: its engine's
// detach met errno EINTR at its entry, and it keeps the engine's lock while
// it tries again for ever. Until then it runs on the X server of Session,
// with settings and a single-instance lock of its own, on the files and the
// engine's lock folder of this process.
class THangingCopy {
public:
    // Runtime, a folder in Folder, holds its single-instance lock.
    THangingCopy(TXSession& Session, const std::string& Folder, const std::string& LockFolder,
                 const std::string& Runtime = "hanging-run") {
        const auto until = std::chrono::steady_clock::now() + PatientBound(std::chrono::seconds(60));
        for (const std::string& sub : {std::string("hanging-home"), Runtime})
            std::filesystem::create_directories(Folder + sub);
        ::chmod((Folder + Runtime).c_str(), 0700);
        Process = std::make_unique<TChildProcess>(Folder + "Luvora", std::vector<std::string>{},
                                                  std::map<std::string, std::optional<std::string>>{
                                                      {"DISPLAY", Session.Display()},
                                                      {"QT_QPA_PLATFORM", std::nullopt},
                                                      {"WAYLAND_DISPLAY", std::nullopt},
                                                      {"LD_PRELOAD", DETACH_INTERRUPTED},
                                                      {"ASAN_OPTIONS", SanitizerOptionsBesidePreload()},
                                                      {"HOME", Folder + "hanging-home"},
                                                      {"XDG_CONFIG_HOME", Folder + "hanging-config"},
                                                      {"XDG_RUNTIME_DIR", Folder + Runtime}},
                                                  Folder + "hanging.txt");
        if (!Process->Started()) return;
        // Both files open, then told to end: it hangs as it lets them go.
        auto chooser = Session.WaitForWindow("Выбор базы данных", Process->StartedAt(), until);
        if (!chooser) return;
        Process->Signal(SIGTERM);
        if (!Session.WaitUntilGone(chooser->Window, until)) return;
        while (!Locks(Process->Pid(), LockFolder + "/fb_init")) {
            if (Process->Ended() || std::chrono::steady_clock::now() > until) return;
            std::this_thread::yield();
        }
        Hanging = true;
    }
    std::unique_ptr<TChildProcess> Process;
    bool Hanging = false;
};

// The words of the window a start shows while a copy of the program (Pid)
// holds the engine's shared lock it waits for to open File.
AnsiString EngineLockWaitText(const std::string& File, int Pid) {
    const AnsiString p = IntToStr(int64_t(Pid));
    return "Файл базы данных "_cp + File +
           " ещё не открыт: сервер баз данных ждёт другую программу (Luvora, процесс "_cp + p +
           "), которая держит его общую блокировку. Luvora откроет файл, как только та программа её "
           "отпустит, и это окно закроется само.\nЗакройте эту программу. Если у неё нет окна (например, это "
           "Luvora, которая не смогла завершиться), завершите процесс "_cp +
           p + " в системном мониторе или командой «kill -9 "_cp + p +
           "».\n\nНажмите «Отмена», чтобы завершить Luvora."_cp;
}

// Another copy of the program could not end and holds the database engine's
// shared lock: a start tells so once its attach has waited a moment for that
// copy, long before the wait of its settings: it names the file, the program
// and what it holds, and says what to do. The window goes by itself once
// that program is gone, and the start goes on to the chooser; "Отмена" ends
// the start at once, without waiting for the engine, which opens the files
// again once the copy is gone.
TEST_F(StartupFailuresTest, AStartWhileAnotherCopyHoldsTheEngineSaysWhoAndWaitsOrEnds) {
    TXSession session{
        std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
    if (!session.Available()) GTEST_SKIP() << session.Error();
    const auto patience = PatientBound(std::chrono::seconds(60));
    const std::string lockFolder = OwnLockFolder(Folder.Path());
    std::filesystem::copy_file(LUVORA_PROGRAM, Folder.Path() + "Luvora");
    std::filesystem::create_directories(Folder.Path() + "hanging-config/tarvik");
    // The copy waits a day for its engine before it would leave, and so
    // would the start before it asks, were the holder not seen.
    WriteProgramSetting("DatabaseCloseWait", 86400, Folder.Path() + "hanging-config/tarvik/registry.reg");
    WriteProgramSetting("DatabaseOpenWait", 86400);
    TScopeGuard openWaitBack([] { SetDatabaseOpenWait(0); });
    const AnsiString caption = "Ожидание базы данных"_cp;
    struct TCase {
        const char* What;
        int Answer;
        int ExitCode;
    } cases[] = {{"the copy gone while the window shows", 0, 0}, {"Отмена", IDCANCEL, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Boxes.Log.clear();
        Dialogs.Log.clear();
        THangingCopy copy(session, Folder.Path(), lockFolder);
        ASSERT_TRUE(copy.Hanging) << ReadFileBytes(Folder.Path() + "hanging.txt");
        const int pid = copy.Process->Pid();
        Boxes.Answers = {c.Answer};
        Boxes.LastingWait = patience;
        if (c.Answer == 0)
            Dialogs.Answers.push_back(
                AsUser<TDB_Form>([](TDB_Form& w) { Press(w.Databases_Grid, Qt::Key_Escape); }));
        // The user closes the copy while reading the box.
        std::mutex lock;
        std::condition_variable shown;
        bool told = false;
        Boxes.OnShow = [&](const TMessageBoxRecord&) {
            {
                std::lock_guard guard(lock);
                told = true;
            }
            shown.notify_all();
            if (c.Answer != 0) return;
            copy.Process->Signal(SIGKILL);
            copy.Process->WaitUntilEnded(std::chrono::steady_clock::now() + patience);
        };
        // A start that never tells is let go by the copy's end, so that it
        // fails here rather than hangs.
        std::thread letGo([&] {
            std::unique_lock guard(lock);
            if (!shown.wait_for(guard, patience, [&] { return told; })) copy.Process->Signal(SIGKILL);
        });
        const auto started = std::chrono::steady_clock::now();
        const int code = RunLuvora();
        const bool copyRan = !copy.Process->Ended();
        {
            std::lock_guard guard(lock);
            told = true;
        }
        shown.notify_all();
        letGo.join();
        Boxes.OnShow = nullptr;
        EXPECT_EQ(code, c.ExitCode);
        ASSERT_FALSE(Boxes.Log.empty()) << "the start never told";
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(HeldNoticeWait))
            << "it waited a moment first";
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_EQ(AnsiToUtf8(Boxes.Log[0].Text), AnsiToUtf8(EngineLockWaitText(MainFile(), pid)));
        EXPECT_EQ(AnsiToUtf8(Boxes.Log[0].Caption), AnsiToUtf8(caption));
        EXPECT_EQ(Boxes.Log[0].Buttons(), unsigned(MB_CANCEL));
        EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONWARNING));
        EXPECT_EQ(Boxes.Log[0].Result, c.Answer);
        if (c.Answer == 0) {
            EXPECT_EQ(Dialogs.Log.size(), 1u) << "the chooser came";
            continue;
        }
        EXPECT_TRUE(Dialogs.Log.empty()) << "no chooser";
        EXPECT_TRUE(copyRan) << "the start ended while the copy still held the engine";
        copy.Process->Signal(SIGKILL);
        ASSERT_TRUE(copy.Process->WaitUntilEnded(std::chrono::steady_clock::now() + patience));
        const auto until = std::chrono::steady_clock::now() + patience;
        while (DatabaseCallsLeftRunning() > 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the engine never answered the start";
            std::this_thread::yield();
        }
        TMain_DataModule dm(nullptr);
        EXPECT_FALSE(dm.StartupFailed());
        EXPECT_TRUE(dm.Main_IBDatabase->Connected());
    }
}

// The program started by the user on the X server of Session, with the
// home, the settings (user-config) and the single-instance lock (Runtime)
// of Folder, on the files and the engine's lock folder of this process.
std::unique_ptr<TChildProcess> StartUsersCopy(TXSession& Session, const std::string& Folder,
                                              const std::string& Runtime, const std::string& Output) {
    for (const std::string& sub : {std::string("user-home"), Runtime})
        std::filesystem::create_directories(Folder + sub);
    ::chmod((Folder + Runtime).c_str(), 0700);
    return std::make_unique<TChildProcess>(
        Folder + "Luvora", std::vector<std::string>{},
        std::map<std::string, std::optional<std::string>>{{"DISPLAY", Session.Display()},
                                                          {"QT_QPA_PLATFORM", std::nullopt},
                                                          {"WAYLAND_DISPLAY", std::nullopt},
                                                          {"HOME", Folder + "user-home"},
                                                          {"XDG_CONFIG_HOME", Folder + "user-config"},
                                                          {"XDG_RUNTIME_DIR", Folder + Runtime}},
        Output);
}

// Another copy, which could not end, holds the database engine and shows
// no window: a start whose single-instance lock it holds says so and names
// it. A start of the user's that has its own lock tells on the screen at
// once that the copy holds the engine, though its settings would wait a day
// before asking, and on its terminal, with a line of the program's; a
// second start meanwhile ends without a word, since the first shows its
// window. Once the copy is gone, the window goes by itself and the start
// goes on to the chooser.
TEST_F(StartupFailuresTest, AStartWhileAnotherCopyHoldsTheEngineIsToldAtOnce) {
    constexpr uint32_t kReturn = 0xff0d, kEscape = 0xff1b;
    TXSession session{
        std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
    if (!session.Available()) GTEST_SKIP() << session.Error();
    const auto patience = PatientBound(std::chrono::seconds(60));
    const std::string folder = Folder.Path();
    const std::string lockFolder = OwnLockFolder(Folder.Path());
    std::filesystem::copy_file(LUVORA_PROGRAM, folder + "Luvora");
    for (const char* config : {"hanging-config/tarvik", "user-config/tarvik"})
        std::filesystem::create_directories(folder + config);
    WriteProgramSetting("DatabaseCloseWait", 86400, folder + "hanging-config/tarvik/registry.reg");
    WriteProgramSetting("DatabaseOpenWait", 86400, folder + "user-config/tarvik/registry.reg");
    THangingCopy copy(session, folder, lockFolder);
    ASSERT_TRUE(copy.Hanging) << ReadFileBytes(folder + "hanging.txt");
    const std::string pid = std::to_string(copy.Process->Pid());
    auto seen = [&](const char* Output) {
        return "windows: " + testing::PrintToString(session.MappedTitles()) +
               "; output: " + ReadFileBytes(folder + Output);
    };

    {
        SCOPED_TRACE("a start whose lock the copy without a window holds");
        auto third = StartUsersCopy(session, folder, "hanging-run", folder + "third.txt");
        if (auto told = session.WaitForWindow("Luvora уже запущена", third->StartedAt(),
                                              std::chrono::steady_clock::now() + patience)) {
            EXPECT_EQ(ReadFileBytes(folder + "third.txt"),
                      "Luvora: Luvora уже запущена (процесс " + pid +
                          "), но не показывает ни одного окна: она ещё запускается или уже завершается.\n\n"
                          "Подождите несколько секунд и запустите Luvora снова. Если её окно так и не "
                          "появится, завершите процесс " +
                          pid + " в системном мониторе или командой «kill -9 " + pid + "».\n");
            session.PressKey(told->Window, kReturn);
        } else {
            ADD_FAILURE() << "it was not told; " << seen("third.txt");
        }
        ASSERT_TRUE(third->WaitUntilEnded(std::chrono::steady_clock::now() + patience)) << seen("third.txt");
        EXPECT_EQ(third->ExitCode(), 0);
    }
    auto first = StartUsersCopy(session, folder, "user-run", folder + "first.txt");
    auto wait = session.WaitForWindow("Ожидание базы данных", first->StartedAt(),
                                      std::chrono::steady_clock::now() + patience);
    ASSERT_TRUE(wait) << "the wait was not told; " << seen("first.txt");
    {
        SCOPED_TRACE("a second start while the first shows its window");
        auto second = StartUsersCopy(session, folder, "user-run", folder + "second.txt");
        ASSERT_TRUE(second->WaitUntilEnded(std::chrono::steady_clock::now() + patience))
            << seen("second.txt");
        EXPECT_EQ(second->ExitCode(), 0);
        EXPECT_EQ(ReadFileBytes(folder + "second.txt"), "");
        EXPECT_FALSE(session.WaitForWindow("", second->StartedAt(), std::chrono::steady_clock::now()))
            << seen("second.txt");
    }
    EXPECT_EQ(ReadFileBytes(folder + "first.txt"),
              "Luvora: " + AnsiToUtf8(EngineLockWaitText(folder + "DB/Luvora.FDB", copy.Process->Pid())) +
                  "\n");
    // The start goes on as soon as the copy's locks go, before this process
    // may have seen the copy end.
    const auto killed = std::chrono::steady_clock::now();
    copy.Process->Signal(SIGKILL);
    ASSERT_TRUE(copy.Process->WaitUntilEnded(killed + patience));
    EXPECT_TRUE(session.WaitUntilGone(wait->Window, std::chrono::steady_clock::now() + patience))
        << "the window stayed; " << seen("first.txt");
    auto chooser =
        session.WaitForWindow("Выбор базы данных", killed, std::chrono::steady_clock::now() + patience);
    ASSERT_TRUE(chooser) << "the start did not go on; " << seen("first.txt");
    session.PressKey(chooser->Window, kEscape);
    ASSERT_TRUE(first->WaitUntilEnded(std::chrono::steady_clock::now() + patience)) << seen("first.txt");
    EXPECT_EQ(first->ExitCode(), 0) << seen("first.txt");
}

// A program that may be started again and again: the program's copy in
// Folder (its files in DB/) started by a user on Session with the home, the
// settings and the runtime folder (single-instance lock and the engine's
// lock folder) of User in Folder; Environment adds to or replaces that.
std::unique_ptr<TChildProcess> StartCopyOf(TXSession& Session, const std::string& Folder,
                                           const std::string& User, const std::string& Output,
                                           std::map<std::string, std::optional<std::string>> Environment = {},
                                           std::vector<std::string> Before = {}) {
    const std::string home = Folder + User + "-home";
    const std::string runtime = Folder + User + "-run";
    for (const std::string& made : {home, runtime, home + "/.config"})
        std::filesystem::create_directories(made);
    ::chmod(runtime.c_str(), 0700);
    std::map<std::string, std::optional<std::string>> environment{
        {"DISPLAY", Session.Display()},         {"QT_QPA_PLATFORM", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},      {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"}, {"XDG_RUNTIME_DIR", runtime},
        {"XDG_CACHE_HOME", std::nullopt},       {"FIREBIRD_LOCK", std::nullopt}};
    for (auto& [name, value] : Environment)
        environment[name] = value;
    std::string program = Folder + "Luvora";
    if (!Before.empty()) {
        Before.push_back(program);
        program = Before.front();
        Before.erase(Before.begin());
    }
    return std::make_unique<TChildProcess>(program, Before, environment, Output);
}

// Waits until process Pid, running Program, holds File locked, or Until.
bool WaitUntilHeldBy(const std::string& File, int Pid, const char* Program,
                     std::chrono::steady_clock::time_point Until) {
    for (;;) {
        TFileHolder holder;
        if (FindOtherExclusiveLockHolder(File, holder) && holder.Pid == Pid && holder.Name == Program)
            return true;
        if (std::chrono::steady_clock::now() > Until) return false;
        std::this_thread::yield();
    }
}

// A start whose database another program holds, whatever that program and
// wherever its engine keeps its locks, shows at once that it waits, on the
// screen and on its terminal, naming the holder: another user's copy of the
// program, which has a runtime folder and so an engine lock folder of its
// own, and the user's own isql-fb; where the system does not show the
// holder (another user's isql-fb), it says so. The window answers while the
// start keeps trying: "Отмена" ends the start, and so does a signal to end,
// each without a word more; else the window goes by itself once the holder
// is gone, and the start goes on to the chooser.
TEST_F(StartupFailuresTest, AStartWaitingForItsDatabaseShowsItAtOnceWhateverHoldsIt) {
    constexpr uint32_t kEscape = 0xff1b;
    TXSession session{
        std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
    if (!session.Available()) GTEST_SKIP() << session.Error();
    const auto patience = PatientBound(std::chrono::seconds(60));
    const std::string folder = Folder.Path();
    const std::string mainFile = folder + "DB/Luvora.FDB";
    std::filesystem::copy_file(LUVORA_PROGRAM, folder + "Luvora");
    // The files are the other user's, as that user's creation script makes
    // them; the program's folder is one every user may pass through.
    const bool root = ::geteuid() == 0;
    if (root) {
        for (const char* file : {"DB", "DB/Luvora.FDB", "DB/Luvora_Data.FDB"})
            ASSERT_EQ(::chown((folder + file).c_str(), 65534, 65534), 0) << file;
        ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
    }
    auto seen = [&](const std::string& Output) {
        return "windows: " + testing::PrintToString(session.MappedTitles()) +
               "; output: " + ReadFileBytes(Output);
    };
    // A holder that holds the main file once started, and ends when let go.
    struct THolder {
        std::unique_ptr<TChildProcess> Copy;
        std::unique_ptr<TOutsideProcess> Tool;
        int Input = -1;
        int Pid() const { return Copy ? Copy->Pid() : Tool->Pid(); }
    };
    struct TCase {
        const char* What;
        const char* Program;
        // How the wait ends: the holder closes, "Отмена", or the program is
        // told to end (SIGTERM).
        enum { Closed, Cancelled, Signalled } Ends;
        // The start is another user's, to whom the system does not show
        // the holder.
        bool ByOtherUser;
    } cases[] = {
        {"another user's copy of the program, the copy closed", "Luvora", TCase::Closed, false},
        {"the user's own isql-fb, the wait ended with «Отмена»", "isql-fb", TCase::Cancelled, false},
        {"the user's own isql-fb, the program told to end", "isql-fb", TCase::Signalled, false},
        {"the user's own isql-fb, isql-fb closed", "isql-fb", TCase::Closed, false},
        {"another user's isql-fb, which the system does not show", "isql-fb", TCase::Closed, true},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string run = std::to_string(++n);
        const bool copy = std::string(c.Program) == "Luvora";
        if ((copy || c.ByOtherUser) && !root) {
            std::cout << "skipped: another user's run needs root here\n";
            continue;
        }
        THolder holder;
        std::optional<TXSession::TMapped> holdersChooser;
        if (copy) {
            const std::string user = TActingUser::MakeFolder(folder, "other" + run);
            for (const std::string& made : {user + "home", user + "run"})
                ASSERT_TRUE(::mkdir(made.c_str(), 0700) == 0 && ::chown(made.c_str(), 65534, 65534) == 0);
            holder.Copy = std::make_unique<TChildProcess>(
                "setpriv",
                std::vector<std::string>{"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                         folder + "Luvora"},
                std::map<std::string, std::optional<std::string>>{{"DISPLAY", session.Display()},
                                                                  {"QT_QPA_PLATFORM", std::nullopt},
                                                                  {"WAYLAND_DISPLAY", std::nullopt},
                                                                  {"HOME", user + "home"},
                                                                  {"XDG_CONFIG_HOME", std::nullopt},
                                                                  {"XDG_CACHE_HOME", std::nullopt},
                                                                  {"XDG_RUNTIME_DIR", user + "run"},
                                                                  {"FIREBIRD_LOCK", std::nullopt}},
                folder + "other" + run + ".txt");
            ASSERT_TRUE(holder.Copy->Started());
            holdersChooser = session.WaitForWindow("Выбор базы данных", holder.Copy->StartedAt(),
                                                   std::chrono::steady_clock::now() + patience);
            ASSERT_TRUE(holdersChooser) << seen(folder + "other" + run + ".txt");
        } else {
            // isql-fb on the file, with its engine's locks where it keeps
            // them, reading its commands from a pipe the test holds open.
            const std::string fifo = folder + "isql" + run + ".fifo";
            const std::string locks = folder + "isql-locks";
            std::filesystem::create_directories(locks);
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            holder.Tool = std::make_unique<TOutsideProcess>(
                std::vector<std::string>{"sh", "-c",
                                         "FIREBIRD_LOCK='" + locks +
                                             "' exec isql-fb -q -user SYSDBA -password x '" + mainFile +
                                             "' < '" + fifo + "'"},
                folder + "isql" + run + ".txt");
            ASSERT_TRUE(holder.Tool->Started());
            holder.Input = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(holder.Input, 0);
        }
        // isql-fb ends at the end of its input.
        auto closeInput = [&] {
            if (holder.Input >= 0) ::close(std::exchange(holder.Input, -1));
        };
        TScopeGuard letGo(closeInput);
        ASSERT_TRUE(
            WaitUntilHeldBy(mainFile, holder.Pid(), c.Program, std::chrono::steady_clock::now() + patience))
            << "the holder never held the file; " << ReadFileBytes(folder + "isql" + run + ".txt");
        const std::string output = folder + "user" + run + ".txt";
        std::vector<std::string> asUser;
        if (c.ByOtherUser) {
            TActingUser::MakeFolder(folder, "user" + run + "-home");
            TActingUser::MakeFolder(folder, "user" + run + "-home/.config");
            TActingUser::MakeFolder(folder, "user" + run + "-run");
            asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        }
        auto start = StartCopyOf(session, folder, "user" + run, output, {}, asUser);
        auto wait =
            session.WaitForWindow("", start->StartedAt(), std::chrono::steady_clock::now() + patience);
        ASSERT_TRUE(wait) << "nothing was shown; " << seen(output);
        EXPECT_EQ(wait->Title, "Ожидание базы данных") << seen(output);
        std::cout
            << c.What << ": the wait shown "
            << std::chrono::duration_cast<std::chrono::milliseconds>(wait->At - start->StartedAt()).count()
            << " ms after the start\n";
        EXPECT_EQ(ReadFileBytes(output),
                  "Luvora: " +
                      AnsiToUtf8(c.ByOtherUser ? UnseenHolderWaitText(mainFile)
                                               : HeldFileWaitText(mainFile, c.Program, holder.Pid())) +
                      "\n");
        if (c.Ends != TCase::Closed) {
            if (c.Ends == TCase::Cancelled)
                session.PressKey(wait->Window, kEscape);
            else
                start->Signal(SIGTERM);
            ASSERT_TRUE(start->WaitUntilEnded(std::chrono::steady_clock::now() + patience)) << seen(output);
            // Its own failure status, or the end of a program told to end.
            EXPECT_EQ(start->ExitCode(), c.Ends == TCase::Cancelled ? 1 : 0);
            EXPECT_FALSE(holder.Copy ? holder.Copy->Ended() : holder.Tool->Ended())
                << "the holder is the user's";
            EXPECT_FALSE(session.WaitForWindow("Выбор базы данных", start->StartedAt(),
                                               std::chrono::steady_clock::now()))
                << "a chooser came";
            continue;
        }
        // The holder is closed as its user closes it.
        const auto released = std::chrono::steady_clock::now();
        if (copy)
            session.PressKey(holdersChooser->Window, kEscape);
        else
            closeInput();
        EXPECT_TRUE(session.WaitUntilGone(wait->Window, std::chrono::steady_clock::now() + patience))
            << "the window stayed; " << seen(output);
        auto chooser =
            session.WaitForWindow("Выбор базы данных", released, std::chrono::steady_clock::now() + patience);
        ASSERT_TRUE(chooser) << "the start did not go on; " << seen(output);
        session.PressKey(chooser->Window, kEscape);
        ASSERT_TRUE(start->WaitUntilEnded(std::chrono::steady_clock::now() + patience)) << seen(output);
        EXPECT_EQ(start->ExitCode(), 0);
    }
}

// The name the engine gives the files of its lock folder that belong to
// the database File: the file's device and inode as bytes, in hexadecimal.
std::string EngineLockFileOf(const std::string& File) {
    struct stat st {};
    EXPECT_EQ(::stat(File.c_str(), &st), 0) << File;
    const uint64_t parts[] = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    std::string name = "fb_lock_";
    for (uint64_t part : parts)
        for (int byte = 0; byte < 8; ++byte) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", unsigned((part >> (8 * byte)) & 0xff));
            name += hex;
        }
    return name;
}

// The program's attaches held before they enter the engine, as on a machine
// too busy to run them, until the test lets them go: the preloaded library
// tells on one pipe and waits for the end of another, which the program
// alone inherits.
class THeldAttach {
public:
    using TEnvironment = std::map<std::string, std::optional<std::string>>;
    THeldAttach() { FOk = ::pipe2(FTold, O_CLOEXEC) == 0 && ::pipe2(FHeld, O_CLOEXEC) == 0; }
    ~THeldAttach() {
        Release();
        for (int fd : {FTold[0], FTold[1], FHeld[0]})
            if (fd >= 0) ::close(fd);
    }
    // The program Starting starts with Environment and what holds its
    // attaches.
    std::unique_ptr<TChildProcess>
    Start(const std::function<std::unique_ptr<TChildProcess>(const TEnvironment&)>& Starting,
          TEnvironment Environment) {
        if (!FOk) return nullptr;
        ::fcntl(FTold[1], F_SETFD, 0);
        ::fcntl(FHeld[0], F_SETFD, 0);
        Environment.insert({{"LD_PRELOAD", ATTACH_HELD},
                            {"ASAN_OPTIONS", SanitizerOptionsBesidePreload()},
                            {"ATTACH_TOLD_FD", std::to_string(FTold[1])},
                            {"ATTACH_HELD_FD", std::to_string(FHeld[0])}});
        auto started = Starting(Environment);
        ::close(std::exchange(FTold[1], -1));
        ::close(std::exchange(FHeld[0], -1));
        return started;
    }
    // Whether an attach began within Bound.
    bool Began(std::chrono::milliseconds Bound) {
        pollfd p{FTold[0], POLLIN, 0};
        return ::poll(&p, 1, int(Bound.count())) == 1;
    }
    void Release() {
        if (FHeld[1] >= 0) ::close(std::exchange(FHeld[1], -1));
    }

private:
    bool FOk = false;
    int FTold[2] = {-1, -1};
    int FHeld[2] = {-1, -1};
};

// A start whose attach is slow (its engine does not get to run, as on a busy
// machine), beside copies of other databases that share its engine's lock
// folder, names none of them, and shows no wait for them: not one holding a
// lock of its own database there, nor one passing through its engine's
// start, which holds the folder's shared lock a moment. Once the attach
// runs, the chooser comes.
TEST_F(StartupFailuresTest, ASlowAttachBesideCopiesOfOtherDatabasesNamesNone) {
    constexpr uint32_t kEscape = 0xff1b;
    TXSession session{
        std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
    if (!session.Available()) GTEST_SKIP() << session.Error();
    const auto patience = PatientBound(std::chrono::seconds(60));
    const std::string folder = Folder.Path();
    std::filesystem::copy_file(LUVORA_PROGRAM, folder + "Luvora");
    // The other copy's program and database, and a third database nobody
    // opens; the engine's lock folder all share.
    const std::string other = folder + "other/";
    ASSERT_NO_FATAL_FAILURE(CreateFreshDatabases(other + "DB/"));
    std::filesystem::copy_file(LUVORA_PROGRAM, other + "Luvora");
    const std::string third = folder + "third.FDB";
    std::filesystem::copy_file(folder + "DB/Luvora_Data.FDB", third);
    const std::string locks = folder + "shared-locks";
    ASSERT_EQ(::mkdir(locks.c_str(), 0700), 0);
    const std::map<std::string, std::optional<std::string>> shared{{"FIREBIRD_LOCK", locks}};
    // Its settings would wait a day: a window is only for a hold.
    std::filesystem::create_directories(folder + "slow-home/.config/tarvik");
    WriteProgramSetting("DatabaseOpenWait", 86400, folder + "slow-home/.config/tarvik/registry.reg");
    auto seen = [&](const std::string& Output) {
        return "windows: " + testing::PrintToString(session.MappedTitles()) +
               "; output: " + ReadFileBytes(Output);
    };
    auto otherCopy = StartCopyOf(session, other, "other", folder + "other.txt", shared);
    auto othersChooser = session.WaitForWindow("Выбор базы данных", otherCopy->StartedAt(),
                                               std::chrono::steady_clock::now() + patience);
    ASSERT_TRUE(othersChooser) << seen(folder + "other.txt");
    struct TCase {
        const char* What;
        std::string Held;
        // Let go before the attach runs, as a start passing by.
        bool Passing;
    } cases[] = {
        {"a copy holding its own database's lock there", locks + "/" + EngineLockFileOf(third), false},
        {"a copy passing through its engine's start", locks + "/fb_init", true},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string run = std::to_string(++n);
        std::ofstream(c.Held, std::ios::app).close();
        THeldAttach attach;
        const std::string output = folder + "slow" + run + ".txt";
        auto start = attach.Start(
            [&](const auto& Environment) {
                return StartCopyOf(session, folder, "slow", output, Environment);
            },
            shared);
        ASSERT_TRUE(start && start->Started());
        ASSERT_TRUE(attach.Began(patience)) << "the attach never began; " << seen(output);
        TChildProcess holder("flock", {"--no-fork", "--exclusive", c.Held, "sleep", "600"}, {});
        ASSERT_TRUE(
            WaitUntilHeldBy(c.Held, holder.Pid(), "sleep", std::chrono::steady_clock::now() + patience));
        // A wait for a window that must not come: a few times as long as a
        // hold takes to be told.
        const auto looked = std::chrono::steady_clock::now();
        auto wait = session.WaitForWindow("Ожидание базы данных", start->StartedAt(),
                                          looked + 3 * std::chrono::milliseconds(HeldNoticeWait));
        EXPECT_FALSE(wait) << "a wait was shown; " << seen(output);
        if (c.Passing) {
            holder.Signal(SIGKILL);
            ASSERT_TRUE(holder.WaitUntilEnded(std::chrono::steady_clock::now() + patience));
        }
        const auto released = std::chrono::steady_clock::now();
        attach.Release();
        auto chooser =
            session.WaitForWindow("Выбор базы данных", released, std::chrono::steady_clock::now() + patience);
        ASSERT_TRUE(chooser) << "the start did not go on; " << seen(output);
        session.PressKey(chooser->Window, kEscape);
        ASSERT_TRUE(start->WaitUntilEnded(std::chrono::steady_clock::now() + patience)) << seen(output);
        EXPECT_EQ(start->ExitCode(), 0);
        EXPECT_EQ(ReadFileBytes(output), "") << "it said something";
        EXPECT_FALSE(session.WaitForWindow("Ожидание базы данных", start->StartedAt(),
                                           std::chrono::steady_clock::now()));
    }
    session.PressKey(othersChooser->Window, kEscape);
    ASSERT_TRUE(otherCopy->WaitUntilEnded(std::chrono::steady_clock::now() + patience))
        << seen(folder + "other.txt");
}

// An attach the engine does not answer within the start's wait, nobody seen
// holding anything, is shown as that wait: the window says the engine does
// not answer, and goes by itself once the attach returns, the start going
// on; told to end meanwhile, the program ends at once.
TEST_F(StartupFailuresTest, AnAttachTheEngineDoesNotAnswerIsShownWhileItLasts) {
    constexpr uint32_t kEscape = 0xff1b;
    TXSession session{
        std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(15)))};
    if (!session.Available()) GTEST_SKIP() << session.Error();
    const auto patience = PatientBound(std::chrono::seconds(60));
    const std::string folder = Folder.Path();
    const std::string mainFile = folder + "DB/Luvora.FDB";
    std::filesystem::copy_file(LUVORA_PROGRAM, folder + "Luvora");
    const std::string locks = folder + "own-locks";
    ASSERT_EQ(::mkdir(locks.c_str(), 0700), 0);
    auto seen = [&](const std::string& Output) {
        return "windows: " + testing::PrintToString(session.MappedTitles()) +
               "; output: " + ReadFileBytes(Output);
    };
    struct TCase {
        const char* What;
        bool Signalled;
    } cases[] = {{"the engine answers at last", false}, {"the program told to end", true}};
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string user = "late" + std::to_string(++n);
        std::filesystem::create_directories(folder + user + "-home/.config/tarvik");
        WriteProgramSetting("DatabaseOpenWait", 1, folder + user + "-home/.config/tarvik/registry.reg");
        THeldAttach attach;
        const std::string output = folder + user + ".txt";
        auto start = attach.Start(
            [&](const auto& Environment) { return StartCopyOf(session, folder, user, output, Environment); },
            {{"FIREBIRD_LOCK", locks}});
        ASSERT_TRUE(start && start->Started());
        auto wait =
            session.WaitForWindow("", start->StartedAt(), std::chrono::steady_clock::now() + patience);
        ASSERT_TRUE(wait) << "nothing was shown; " << seen(output);
        EXPECT_EQ(wait->Title, "Ожидание базы данных") << seen(output);
        const std::string said = ReadFileBytes(output);
        const std::string lead = "Luvora: Файл базы данных " + mainFile + " не открылся за ";
        EXPECT_EQ(said.substr(0, lead.size()), lead) << said;
        const std::string tail =
            " с: сервер баз данных не отвечает. Возможно, компьютер сильно загружен. Luvora "
            "ждёт дальше и откроет файл, как только сервер ответит, и это окно закроется "
            "само.\n\nНажмите «Отмена», чтобы завершить Luvora.\n";
        EXPECT_TRUE(said.size() > tail.size() && said.substr(said.size() - tail.size()) == tail) << said;
        if (c.Signalled) {
            const auto signalled = std::chrono::steady_clock::now();
            start->Signal(SIGTERM);
            ASSERT_TRUE(start->WaitUntilEnded(signalled + patience)) << seen(output);
            EXPECT_EQ(start->ExitCode(), 0);
            EXPECT_FALSE(session.WaitForWindow("Выбор базы данных", start->StartedAt(),
                                               std::chrono::steady_clock::now()))
                << "a chooser came";
            continue;
        }
        const auto released = std::chrono::steady_clock::now();
        attach.Release();
        EXPECT_TRUE(session.WaitUntilGone(wait->Window, released + patience))
            << "the window stayed; " << seen(output);
        auto chooser =
            session.WaitForWindow("Выбор базы данных", released, std::chrono::steady_clock::now() + patience);
        ASSERT_TRUE(chooser) << "the start did not go on; " << seen(output);
        session.PressKey(chooser->Window, kEscape);
        ASSERT_TRUE(start->WaitUntilEnded(std::chrono::steady_clock::now() + patience)) << seen(output);
        EXPECT_EQ(start->ExitCode(), 0);
    }
}

// An X server of the test's own, on a display it chose itself: one the
// test stops (kill -STOP), as a frozen or suspended desktop whose server
// takes connections and never answers, or one that refuses a user without
// its authority.
class TOwnXServer {
public:
    TOwnXServer(const std::string& Folder, bool Refusing) {
        std::vector<std::string> argv{"Xvfb", "-nolisten", "tcp", "-noreset"};
        if (Refusing) {
            // A cookie of its own that no client is given.
            const std::string authority = Folder + "server-authority";
            if (RunOutside("xauth -f '" + authority + "' add :0 . 00112233445566778899aabbccddeeff", 30)
                    .Exit != 0) {
                FError = "xauth could not write " + authority;
                return;
            }
            argv.insert(argv.end(), {"-auth", authority});
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            FError = "no pipe";
            return;
        }
        // The server writes its display number into the write end it inherits.
        ::fcntl(fds[1], F_SETFD, 0);
        argv.insert(argv.end(), {"-displayfd", std::to_string(fds[1])});
        FServer = std::make_unique<TOutsideProcess>(argv, Folder + "xvfb.txt");
        ::close(fds[1]);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + PatientBound(std::chrono::seconds(30));
        for (char ch = 0; FServer->Started() && ch != '\n';) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) != 1 || ::read(fds[0], &ch, 1) != 1)
                break;
            if (ch != '\n') number += ch;
        }
        ::close(fds[0]);
        if (number.empty())
            FError = "Xvfb did not come up: " + ReadFileBytes(Folder + "xvfb.txt");
        else
            FDisplay = ":" + number;
    }
    ~TOwnXServer() {
        if (!FServer) return;
        // A stopped server ends as any other.
        ::kill(FServer->Pid(), SIGCONT);
        FServer->End();
    }
    const std::string& Display() const { return FDisplay; }
    const std::string& Error() const { return FError; }
    void Stop() { ::kill(FServer->Pid(), SIGSTOP); }

private:
    std::unique_ptr<TOutsideProcess> FServer;
    std::string FDisplay;
    std::string FError;
};

// Started where no desktop answers (none named, as over ssh, one whose
// server is gone, one whose server refuses the user, or one that takes the
// connection and never answers, as a frozen or suspended desktop), the
// program says so in Russian on its terminal, in lines that begin with its
// name as its windows write it whatever its file's name, and ends with its
// own failure status: it neither runs unseen, nor hangs, nor is ended by the
// toolkit, also where the toolkit's platform was named. The words of a
// server that refused come after the program's.
TEST_F(StartupFailuresTest, AStartWhereNoDesktopAnswersSaysSoAndEnds) {
    // The file's name as the build makes it.
    const std::string program = Folder.Path() + "luvora";
    std::filesystem::copy_file(LUVORA_PROGRAM, program);
    // A display no X server of this machine serves.
    int unused = 100;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unused)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(unused) + "-lock"))
        ++unused;
    const std::string gone = ":" + std::to_string(unused);
    const std::string noWayland = Folder.Path() + "wayland-gone";
    const std::string whatToDo = "\nЗапустите программу в сеансе рабочего стола или укажите в переменной "
                                 "DISPLAY экран, на котором она должна открыться.";
    auto xRefused = [&](const std::string& Display) {
        return "Программе нужен графический рабочий стол, но экран «" + Display +
               "» из переменной DISPLAY не отвечает: X-сервер там не запущен или не принимает подключения "
               "(так "
               "бывает, когда сеанс рабочего стола завершён или перенаправление экрана по ssh не удалось)." +
               whatToDo;
    };
    auto xSilent = [&](const std::string& Display) {
        return "Программе нужен графический рабочий стол, но X-сервер экрана «" + Display +
               "» из переменной DISPLAY принял подключение и не ответил за 5 с (так бывает, когда сеанс "
               "рабочего стола приостановлен или завис, или перенаправление экрана по ssh оборвалось)." +
               whatToDo;
    };
    enum class TServer { none, stopped, refusing };
    using TEnvironment = std::map<std::string, std::optional<std::string>>;
    const struct {
        const char* What;
        TServer Server;
        TEnvironment Environment;
        // The program's words for the display given.
        std::function<std::string(const std::string& Display)> Says;
        // The X server's own words follow.
        bool ServerSays = false;
    } cases[] = {
        {"no display named",
         TServer::none,
         {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
         [&](const std::string&) {
             return "Программе нужен графический рабочий стол, но он не задан: переменные DISPLAY и "
                    "WAYLAND_DISPLAY пусты (так бывает при входе по ssh или в текстовой консоли)." +
                    whatToDo;
         }},
        {"an X display no server answers",
         TServer::none,
         {{"DISPLAY", gone}, {"WAYLAND_DISPLAY", std::nullopt}},
         xRefused},
        {"an X display no server answers, the platform named",
         TServer::none,
         {{"DISPLAY", gone}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}},
         xRefused},
        {"a Wayland display no compositor answers",
         TServer::none,
         {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", noWayland}},
         [&](const std::string&) {
             return "Программе нужен графический рабочий стол, но сервер Wayland «" + noWayland +
                    "» из переменной WAYLAND_DISPLAY не отвечает, а переменная DISPLAY пуста." + whatToDo;
         }},
        {"an X server that refuses the user",
         TServer::refusing,
         {{"WAYLAND_DISPLAY", std::nullopt}},
         xRefused,
         true},
        {"an X server that refuses the user, the platform named",
         TServer::refusing,
         {{"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}},
         xRefused,
         true},
        {"an X server that takes the connection and never answers",
         TServer::stopped,
         {{"WAYLAND_DISPLAY", std::nullopt}},
         xSilent},
        {"an X server that takes the connection and never answers, the platform named",
         TServer::stopped,
         {{"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}},
         xSilent},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string folder = Folder.Path() + "run" + std::to_string(++n) + "/";
        std::filesystem::create_directories(folder);
        std::unique_ptr<TOwnXServer> server;
        TEnvironment environment{{"QT_QPA_PLATFORM", std::nullopt}, {"XAUTHORITY", folder + "no-authority"}};
        if (c.Server != TServer::none) {
            server = std::make_unique<TOwnXServer>(folder, c.Server == TServer::refusing);
            ASSERT_TRUE(server->Error().empty()) << server->Error();
            environment["DISPLAY"] = server->Display();
            if (c.Server == TServer::stopped) server->Stop();
        }
        for (const auto& [name, value] : c.Environment)
            environment[name] = value;
        const std::string display = environment["DISPLAY"].value_or("");
        TChildProcess started(program, {}, environment, folder + "output.txt");
        ASSERT_TRUE(started.Started());
        if (!started.WaitUntilEnded(std::chrono::steady_clock::now() +
                                    PatientBound(std::chrono::seconds(30)))) {
            ADD_FAILURE() << "it went on running: " << ReadFileBytes(folder + "output.txt");
            continue;
        }
        EXPECT_EQ(started.ExitCode(), 1);
        const std::string output = ReadFileBytes(folder + "output.txt");
        const std::string says = "Luvora: " + c.Says(display);
        if (!c.ServerSays) {
            EXPECT_EQ(output, says + "\n");
            continue;
        }
        const std::string serverSays = "\n\nСообщение X-сервера:\n";
        EXPECT_EQ(output.substr(0, says.size() + serverSays.size()), says + serverSays) << output;
        EXPECT_GT(output.size(), says.size() + serverSays.size() + 1) << "the server's words";
        EXPECT_EQ(output.back(), '\n');
    }
}

// The engine reads its lock folder and its configuration once, when it
// first starts in a process: these cases need a process of their own, as
// ctest gives each.
bool EngineStartedHere() {
    return std::getenv("FIREBIRD_LOCK") != nullptr;
}

TEST_F(StartupFailuresTest, ALockFolderTheEngineCannotUseIsExplained) {
    if (EngineStartedHere()) GTEST_SKIP() << "the engine started in this process already";
    const std::string lockFolder = Folder.Path() + "not-a-folder";
    std::ofstream(lockFolder) << "x";
    TEnvironmentValue lock("FIREBIRD_LOCK", lockFolder);
    ExpectStartEndsWith(
        "Сервер баз данных не может работать со своей папкой блокировок "_cp + lockFolder +
            " и не открывает файл "_cp + MainFile() +
            ".\nПроверьте, что эта папка существует и вы можете в неё записывать (или удалите "
            "её, чтобы программа создала её заново), и запустите Luvora снова."_cp,
        "Not a directory");
}

TEST_F(StartupFailuresTest, AMissingEngineIsExplained) {
    if (EngineStartedHere()) GTEST_SKIP() << "the engine started in this process already";
    // As without the engine's package: no engine of its own, and no server
    // answers where the client then looks for one.
    const std::string root = Folder.Path() + "engine/";
    std::filesystem::create_directory(root);
    std::ofstream(root + "firebird.conf") << "Providers = Remote,Loopback\nRemoteServicePort = 1\n";
    TEnvironmentValue engine("FIREBIRD", root);
    ExpectStartEndsWith("Не удалось запустить встроенный сервер баз данных Firebird, чтобы открыть файл "_cp +
                            MainFile() +
                            ": похоже, он не установлен.\nУстановите сервер Firebird 3 (пакет "
                            "firebird3.0-server-core) и запустите Luvora снова."_cp,
                        "Unable to complete network request");
}

} // namespace
