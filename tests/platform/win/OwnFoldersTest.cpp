// The folders the program makes for itself (the settings store's, the cache
// folder of the single-instance lock, the temporary folder) and the files it
// keeps in them, under a umask that takes their owner's right to write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/rtl/FileNames.h"
#include "platform/win/Mutex.h"
#include "platform/win/Registry.h"
#include "platform/win/WinBase.h"
#include "platform/win/WinReg.h"
#include "support/TestSupport.h"

namespace {

// Runs Act in a child process as user 65534 (where the tests run as root)
// under Umask: 0 when Act answers no problem, else the problem (or what it
// raised) said on the child's standard error; 100 when root here cannot
// become another user.
int AsUserUnderUmask(mode_t Umask, const std::function<std::string()>& Act) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
        ::umask(Umask);
        std::string problem;
        try {
            problem = Act();
        } catch (const Exception& e) {
            problem = "raised: " + AnsiToUtf8(e.Message);
        } catch (...) {
            problem = "raised";
        }
        if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
        ::_exit(problem.empty() ? 0 : 1);
    }
    int status = -1;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

// What is wrong with the folder Path for a folder the program made for
// itself: its owner's alone, to read, write and enter.
std::string OwnFolderProblem(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Path + " is no folder";
    if ((st.st_mode & 0777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", unsigned(st.st_mode & 0777));
        return Path + " has mode " + mode;
    }
    return {};
}

} // namespace

// A user whose umask takes the owner's right to write, or to read, keeps
// settings: the configuration folder the store makes in the home and its
// own inside are the user's to write, a second change takes the store's
// lock again, and a new process reads both changes back, under that umask
// and under a sound one after it; the single-instance lock is taken again
// after its holder let it go, in a cache folder it made, and again by the
// later process; the temporary folder takes files its owner reads back. A
// umask that leaves both rights is the neighbour that always worked.
TEST(OwnFoldersTest, UnderAUmaskTakingTheRightToWriteTheProgramsFoldersAreWritableAndSettingsKept) {
    TTempFolder temp;
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0711), 0);
    for (const mode_t umask : {mode_t(0222), mode_t(0277), mode_t(0400), mode_t(0777), mode_t(022)}) {
        SCOPED_TRACE("umask " + std::to_string(umask >> 6) + std::to_string((umask >> 3) & 7) +
                     std::to_string(umask & 7));
        const std::string user = temp.Path() + "user" + std::to_string(umask) + "/";
        const std::string home = user + "home", tmp = user + "tmp";
        for (const std::string& folder : {user, home, tmp}) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            }
        }
        TEnvironmentValue homeValue("HOME", home);
        TEnvironmentValue tmpdir("TMPDIR", tmp);
        TEnvironmentValue config("XDG_CONFIG_HOME", std::nullopt);
        TEnvironmentValue cache("XDG_CACHE_HOME", std::nullopt);
        TEnvironmentValue runtime("XDG_RUNTIME_DIR", std::nullopt);
        const AnsiString key = "Software\\Tarvik\\Проверка"_cp;

        const int wrote = AsUserUnderUmask(umask, [&]() -> std::string {
            TRegistry reg;
            if (!reg.OpenKey(key, true))
                return "the key was not made: " + AnsiToUtf8(TakeRegistryStoreProblem());
            reg.WriteString("Папка"_cp, "Отчёты"_cp);
            reg.WriteInteger("Размер"_cp, 10);
            if (const AnsiString problem = TakeRegistryStoreProblem(); !problem.empty())
                return "a change was not kept: " + AnsiToUtf8(problem);
            for (int holder = 1; holder <= 2; ++holder) {
                TNamedMutex mutex("TarvikLuvoraMutex2007");
                if (mutex.State() != TMutexState::msCreated)
                    return "holder " + std::to_string(holder) + " did not take the lock: " + mutex.Error();
            }
            if (MutexFolder() != AnsiString(home + "/.cache/tarvik-lock/"))
                return "the lock is in " + AnsiToUtf8(MutexFolder());
            const std::string tempFolder = SystemFileName(GetTempPath());
            if (tempFolder.rfind(tmp + "/tarvik-", 0) != 0) return "the temporary folder is " + tempFolder;
            if (const int error =
                    WriteSaveFile(tempFolder + "chart.bmp", tempFolder + ".chart.bmp.XXXXXX", 0, "BM");
                error != 0)
                return "the temporary folder takes no file: " + AnsiToUtf8(SysErrorMessage(error));
            if (ReadRegularFile(ShownFileName(tempFolder + "chart.bmp"), -1) != "BM")
                return "the temporary file reads back otherwise";
            for (const std::string& folder : {home + "/.config", home + "/.config/tarvik", home + "/.cache",
                                              home + "/.cache/tarvik-lock", tempFolder})
                if (std::string problem = OwnFolderProblem(folder); !problem.empty()) return problem;
            return {};
        });
        if (wrote == 100) GTEST_SKIP() << "root here cannot become another user";
        EXPECT_EQ(wrote, 0) << "said above";

        for (const mode_t later : {umask, mode_t(022)}) {
            SCOPED_TRACE("read under umask " + std::to_string(later >> 6) + std::to_string((later >> 3) & 7) +
                         std::to_string(later & 7));
            const int read = AsUserUnderUmask(later, [&]() -> std::string {
                TRegistry reg;
                if (!reg.OpenKeyReadOnly(key)) return "the key is not there";
                if (reg.ReadString("Папка"_cp) != "Отчёты"_cp || reg.ReadInteger("Размер"_cp) != 10)
                    return "the values read back are others";
                if (const AnsiString problem = TakeRegistryStoreProblem(); !problem.empty())
                    return "told: " + AnsiToUtf8(problem);
                TNamedMutex mutex("TarvikLuvoraMutex2007");
                if (mutex.State() != TMutexState::msCreated)
                    return "the lock was not taken: " + mutex.Error();
                return {};
            });
            EXPECT_EQ(read, 0) << "said above";
        }
    }
}

// An earlier build under such a umask left the store's folder without its
// owner's right to write: the next change gives it back and is kept. A
// folder beside it that the store does not own keeps its mode.
TEST(OwnFoldersTest, TheStoresFolderLeftWithoutTheRightToWriteIsGivenItBack) {
    TTempFolder temp;
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0711), 0);
    const std::string home = temp.Path() + "home";
    const std::string config = home + "/.config", own = config + "/tarvik", other = config + "/other";
    for (const std::string& folder : {home, config, own, other}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
    }
    ASSERT_EQ(::chmod(own.c_str(), 0500), 0);
    ASSERT_EQ(::chmod(other.c_str(), 0500), 0);
    TEnvironmentValue homeValue("HOME", home);
    TEnvironmentValue configValue("XDG_CONFIG_HOME", std::nullopt);
    const int wrote = AsUserUnderUmask(022, [&]() -> std::string {
        TRegistry reg;
        if (!reg.OpenKey("Software\\Tarvik\\Проверка"_cp, true))
            return "the key was not made: " + AnsiToUtf8(TakeRegistryStoreProblem());
        reg.WriteString("Папка"_cp, "Отчёты"_cp);
        if (const AnsiString problem = TakeRegistryStoreProblem(); !problem.empty())
            return "the change was not kept: " + AnsiToUtf8(problem);
        return OwnFolderProblem(own);
    });
    if (wrote == 100) GTEST_SKIP() << "root here cannot become another user";
    EXPECT_EQ(wrote, 0) << "said above";
    struct stat st {};
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0500u);
}
