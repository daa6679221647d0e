// File names at the system's edge: CP1251 names spelled as the system's
// UTF-8 and back, names CP1251 cannot hold refused, the system's error texts
// in CP1251 under both locales, and the run-time's own file calls on a
// folder and a file named in Russian, and what saves killed midway left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "support/TestSupport.h"

TEST(FileNamesTest, NamesCrossToTheSystemAndBackOrAreRefused) {
    struct TCase {
        const char* Name;
        std::string System; // UTF-8
        bool Namable;
    };
    const TCase cases[] = {
        {"latin", "/home/user/report.rtf", true},
        {"russian folder and file", "/home/user/Документы/Отчёты/Иванов.rtf", true},
        {"the rest of the code page", "«Отчёт» — №1 ‰ € ї.rtf", true},
        {"a letter the code page lacks", "/home/user/Ωmega.rtf", false},
        {"a sign beyond the basic plane", "report 😀.rtf", false},
        {"bytes that are no UTF-8", "report\xC8\xE2.rtf", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        AnsiString name;
        ASSERT_EQ(TryProgramFileName(c.System, name), c.Namable);
        if (!c.Namable) {
            // Shown with a question mark where the code page has no letter.
            EXPECT_NE(ShownFileName(c.System).find('?'), AnsiString::npos);
            EXPECT_NE(EFileNameError(c.System).Message.find("Windows-1251"), AnsiString::npos);
            continue;
        }
        EXPECT_EQ(name, Utf8ToAnsi(c.System));
        EXPECT_EQ(SystemFileName(name), c.System);
    }
    // Every byte of the code page has a spelling of its own and comes back.
    AnsiString all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    AnsiString back;
    ASSERT_TRUE(TryProgramFileName(SystemFileName(all), back));
    EXPECT_EQ(back, all);
}

TEST(FileNamesTest, TheSystemsErrorTextComesInTheProgramsCodePage) {
    struct TCase {
        const char* Locale;
        AnsiString Text;
    };
    const TCase cases[] = {
        {"ru_RU.UTF-8", "Нет такого файла или каталога"_cp},
        {"C.UTF-8", "No such file or directory"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Locale);
        TLocaleScope locale(c.Locale);
        if (!locale.Ok()) GTEST_SKIP() << c.Locale << " is not installed";
        EXPECT_EQ(SysErrorMessage(ENOENT), c.Text);
    }
}

// Each call is asked about a file and a folder named in Russian, under both
// locales; the system must see them under their UTF-8 names.
TEST(FileNamesTest, TheRunTimesFileCallsFindRussianNames) {
    for (const char* name : {"ru_RU.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(name);
        TLocaleScope locale(name);
        TTempFolder temp;
        const std::string folder = temp.Path() + "Документы/";
        std::filesystem::create_directory(folder);
        std::ofstream(folder + "Иванов.rtf") << "{\\rtf1}";
        const AnsiString programFolder = Utf8ToAnsi(folder);
        EXPECT_TRUE(DirectoryExists(programFolder));
        EXPECT_TRUE(FileExists(programFolder + "Иванов.rtf"_cp));
        EXPECT_FALSE(FileExists(programFolder + "Петров.rtf"_cp));
        EXPECT_TRUE(DeleteFile(programFolder + "Иванов.rtf"_cp));
        EXPECT_FALSE(std::filesystem::exists(folder + "Иванов.rtf"));

        // An ini file is written beside itself and renamed: both names are
        // the system's.
        {
            TIniFile ini(programFolder + "Настройки.ini"_cp);
            ini.WriteString("Окно"_cp, "Имя"_cp, "Значение"_cp);
            ini.UpdateFile();
        }
        EXPECT_EQ(ReadFileBytes(folder + "Настройки.ini").find("\xCE\xEA\xED\xEE"), 1u) << "[Окно] in CP1251";
        TIniFile again(programFolder + "Настройки.ini"_cp);
        EXPECT_EQ(again.ReadString("Окно"_cp, "Имя"_cp, ""), "Значение"_cp);
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files += entry.path().filename() == "Настройки.ini" ? 1 : 100;
        EXPECT_EQ(files, 1) << "nothing beside it, nothing under another name";
    }
}

namespace {
// Another process that holds Path as a save in progress does: open, under
// its lock, until it is killed.
class TOtherSave {
public:
    explicit TOtherSave(const std::string& Path) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {
            const int fd = ::open(Path.c_str(), O_RDWR | O_CREAT, 0644);
            const char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        FHolding = FPid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
        ::close(ready[0]);
    }
    ~TOtherSave() { Kill(); }
    bool Holding() const { return FHolding; }
    // Ends it as SIGKILL ends a save midway.
    void Kill() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

private:
    pid_t FPid = -1;
    bool FHolding = false;
};
} // namespace

// A save's new file removes what saves of the same target killed midway
// left beside it (files of its pattern that no process holds), and only
// that: not a save of another process in progress, nor other names, links,
// folders or a file another name shares.
TEST(FileNamesTest, ASaveRemovesThePartFilesOfKilledSavesOfItsTargetOnly) {
    TTempFolder temp;
    const std::string folder = temp.Path();
    const std::string elsewhere = folder + "elsewhere/";
    std::filesystem::create_directory(elsewhere);
    std::ofstream(elsewhere + "linked") << "linked";
    std::ofstream(elsewhere + "shared") << "shared";
    struct TCase {
        const char* Pattern; // beside the target
        int SuffixLength;
        const char* Target;
        std::vector<std::string> Dead, Kept;
    };
    const TCase cases[] = {
        {".report.rtf.XXXXXX",
         0,
         "report.rtf",
         {".report.rtf.a1B2c3", ".report.rtf.zzzzzz"},
         {".report.rtf.abcde", ".report.rtf.abc-ef", ".report.rtf.a1B2c3.bak", "report.rtf.a1B2c3",
          ".other.rtf.a1B2c3", ".report.rtf.folder", ".report.rtf.linked", ".report.rtf.shared"}},
        {"settings.ini.XXXXXX.tmp",
         4,
         "settings.ini",
         {"settings.ini.Q9w8E7.tmp"},
         {"settings.ini.Q9w8E7.tmq", "settings.ini.Q9w8E7", "settings.ini.Q9w8E7X.tmp"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pattern);
        for (const std::string& name : c.Dead)
            std::ofstream(folder + name) << "left by a killed save";
        for (const std::string& name : c.Kept) {
            if (name.ends_with("folder"))
                std::filesystem::create_directory(folder + name);
            else if (name.ends_with("linked"))
                std::filesystem::create_symlink(elsewhere + "linked", folder + name);
            else if (name.ends_with("shared"))
                std::filesystem::create_hard_link(elsewhere + "shared", folder + name);
            else
                std::ofstream(folder + name) << "the user's";
        }
        // A save of the same target under way in another process.
        std::string pattern = folder + c.Pattern;
        std::string running = pattern;
        running.replace(running.size() - c.SuffixLength - 6, 6, "Run123");
        TOtherSave other(running);
        ASSERT_TRUE(other.Holding());

        pattern = folder + c.Pattern;
        const int fd = CreateSaveFile(pattern, c.SuffixLength, folder + c.Target);
        ASSERT_GE(fd, 0) << SysErrorMessage(errno);
        for (const std::string& name : c.Dead)
            EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;
        for (const std::string& name : c.Kept)
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(folder + name))) << name;
        EXPECT_TRUE(std::filesystem::exists(running)) << "another save's file in progress";
        EXPECT_TRUE(std::filesystem::exists(pattern));
        EXPECT_EQ(ReadFileBytes(elsewhere + "linked"), "linked");
        EXPECT_EQ(ReadFileBytes(elsewhere + "shared"), "shared");

        // Killed, the other save leaves its file to the next save; a save
        // still writing keeps its own.
        other.Kill();
        std::string next = folder + c.Pattern;
        const int nextFd = CreateSaveFile(next, c.SuffixLength, folder + c.Target);
        ASSERT_GE(nextFd, 0);
        EXPECT_FALSE(std::filesystem::exists(running));
        EXPECT_TRUE(std::filesystem::exists(pattern)) << "the first save, still open";
        for (int open : {fd, nextFd})
            ::close(open);
        std::filesystem::remove(pattern);
        std::filesystem::remove(next);
    }
}
