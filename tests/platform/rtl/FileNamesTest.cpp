// File names at the system's edge: CP1251 names spelled as the system's
// UTF-8 and back, names CP1251 cannot hold refused, the system's error texts
// in CP1251 under both locales, and the run-time's own file calls on a
// folder and a file named in Russian, and what saves killed midway left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "support/KilledSaves.h"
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
// A save of Target in another process: its part file made and held as a
// save makes and holds it, until the save is killed midway.
class TOtherSave {
public:
    TOtherSave(const std::string& Pattern, int SuffixLength, const std::string& Target) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {
            std::string name = Pattern;
            if (CreateSaveFile(name, SuffixLength, Target) < 0) name.clear();
            [[maybe_unused]] ssize_t n = ::write(ready[1], name.c_str(), name.size() + 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        while (FPid > 0 && ::read(ready[0], &c, 1) == 1 && c != 0)
            FPath += c;
        ::close(ready[0]);
    }
    ~TOtherSave() { Kill(); }
    // Its part file; empty when it made none.
    const std::string& Path() const { return FPath; }
    // Ends it as SIGKILL ends a save midway.
    void Kill() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

private:
    pid_t FPid = -1;
    std::string FPath;
};

// The part file a save of Target killed midway left.
std::string KilledSave(const std::string& Pattern, int SuffixLength, const std::string& Target) {
    TOtherSave save(Pattern, SuffixLength, Target);
    save.Kill();
    return save.Path();
}

// How a file beside the target came there.
enum class TBeside {
    KilledSave, // a save of the target killed midway (of a name of its own)
    Foreign,    // another program's file, or the user's, never locked
    Copied,     // a killed save's file copied with its attributes
    Renamed,    // a killed save's file under another name, also of the pattern's shape
    Linked,     // a symbolic link to a killed save's file elsewhere
    Shared,     // another name of a killed save's file elsewhere
    OtherUsers, // a killed save's file given to another user
    Folder,
    Pipe,
};
} // namespace

// A save's new file removes what saves of the same target killed midway
// left beside it (files of its pattern that carry the program's mark and
// that no process holds), and only that: not a save of another process in
// progress, nor a file of that name the program did not make, nor a killed
// save's file under another name (of the pattern's shape too), links,
// folders, pipes, another user's file or a file another name shares.
TEST(FileNamesTest, ASaveRemovesThePartFilesOfKilledSavesOfItsTargetOnly) {
    TTempFolder temp;
    const std::string folder = temp.Path();
    if (!TakesUserAttributes(folder)) GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    const std::string elsewhere = folder + "elsewhere/";
    std::filesystem::create_directory(elsewhere);
    struct TFile {
        TBeside How;
        std::string Name; // none for a killed save's
    };
    struct TCase {
        const char* Pattern; // beside the target
        int SuffixLength;
        const char* Target;
        std::vector<TFile> Files; // all but the killed saves' stay
    };
    const TCase cases[] = {
        {".report.rtf.XXXXXX",
         0,
         "report.rtf",
         {{TBeside::KilledSave, ""},
          {TBeside::KilledSave, ""},
          {TBeside::Foreign, ".report.rtf.backup"},
          {TBeside::Foreign, ".report.rtf.a1b2c3"},
          {TBeside::Copied, ".report.rtf.c0pied"},
          {TBeside::Renamed, ".report.rtf.r3N4m3"},
          {TBeside::Renamed, ".report.rtf.abcde"},
          {TBeside::Renamed, ".report.rtf.abc-ef"},
          {TBeside::Renamed, ".report.rtf.a1B2c3.bak"},
          {TBeside::Renamed, "report.rtf.a1B2c3"},
          {TBeside::Renamed, ".other.rtf.a1B2c3"},
          {TBeside::Linked, ".report.rtf.linked"},
          {TBeside::Shared, ".report.rtf.shared"},
          {TBeside::OtherUsers, ".report.rtf.others"},
          {TBeside::Folder, ".report.rtf.folder"},
          {TBeside::Pipe, ".report.rtf.pipe00"}}},
        {"settings.ini.XXXXXX.tmp",
         4,
         "settings.ini",
         {{TBeside::KilledSave, ""},
          {TBeside::Foreign, "settings.ini.Q9w8E7.tmp"},
          {TBeside::Renamed, "settings.ini.Q9w8E7.tmq"},
          {TBeside::Renamed, "settings.ini.Q9w8E7"},
          {TBeside::Renamed, "settings.ini.Q9w8E7X.tmp"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pattern);
        const std::string target = folder + c.Target;
        const auto killedSave = [&](const std::string& Folder) {
            const std::string path = KilledSave(Folder + c.Pattern, c.SuffixLength, target);
            EXPECT_TRUE(CarriesPartFileMark(path)) << path;
            return path;
        };
        // The saves to be killed run meanwhile: each new file removes the
        // dead ones of its pattern.
        std::vector<std::unique_ptr<TOtherSave>> killed;
        std::vector<std::string> dead, kept, away;
        for (const TFile& f : c.Files) {
            const std::string name = folder + f.Name;
            switch (f.How) {
            case TBeside::KilledSave:
                killed.push_back(std::make_unique<TOtherSave>(folder + c.Pattern, c.SuffixLength, target));
                continue;
            case TBeside::Foreign:
                std::ofstream(name) << "the user's";
                break;
            case TBeside::Copied: {
                const std::string copied = killedSave(folder);
                char mark[64];
                const ssize_t size = ::getxattr(copied.c_str(), "user.tarvik.part", mark, sizeof mark);
                ASSERT_GT(size, 0);
                std::filesystem::copy_file(copied, name);
                ASSERT_EQ(::setxattr(name.c_str(), "user.tarvik.part", mark, std::size_t(size), 0), 0);
                std::filesystem::remove(copied);
                break;
            }
            case TBeside::Renamed:
                std::filesystem::rename(killedSave(folder), name);
                break;
            case TBeside::Linked:
            case TBeside::Shared: {
                // In a folder of its own, which no other save cleans.
                const std::string distant = elsewhere + f.Name + "/";
                std::filesystem::create_directory(distant);
                away.push_back(killedSave(distant));
                if (f.How == TBeside::Linked)
                    std::filesystem::create_symlink(away.back(), name);
                else
                    std::filesystem::create_hard_link(away.back(), name);
                break;
            }
            case TBeside::OtherUsers:
                if (::geteuid() != 0) continue; // needs chown
                std::filesystem::rename(killedSave(folder), name);
                ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
                break;
            case TBeside::Folder:
                std::filesystem::create_directory(name);
                break;
            case TBeside::Pipe:
                ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
                break;
            }
            kept.push_back(name);
        }
        for (const std::unique_ptr<TOtherSave>& save : killed) {
            save->Kill();
            ASSERT_TRUE(CarriesPartFileMark(save->Path())) << save->Path();
            dead.push_back(save->Path());
        }
        // A save of the same target under way in another process.
        TOtherSave running(folder + c.Pattern, c.SuffixLength, target);
        ASSERT_FALSE(running.Path().empty());

        std::string pattern = folder + c.Pattern;
        const int fd = CreateSaveFile(pattern, c.SuffixLength, target);
        ASSERT_GE(fd, 0) << SysErrorMessage(errno);
        for (const std::string& name : dead)
            EXPECT_FALSE(std::filesystem::exists(name)) << name;
        for (const std::string& name : kept)
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(name))) << name;
        for (const std::string& name : away)
            EXPECT_TRUE(std::filesystem::exists(name)) << "what a link leads to: " << name;
        EXPECT_TRUE(std::filesystem::exists(running.Path())) << "another save's file in progress";
        EXPECT_TRUE(std::filesystem::exists(pattern));

        // Killed, the other save leaves its file to the next save; a save
        // still writing keeps its own.
        running.Kill();
        std::string next = folder + c.Pattern;
        const int nextFd = CreateSaveFile(next, c.SuffixLength, target);
        ASSERT_GE(nextFd, 0);
        EXPECT_FALSE(std::filesystem::exists(running.Path()));
        EXPECT_TRUE(std::filesystem::exists(pattern)) << "the first save, still open";
        for (int open : {fd, nextFd})
            ::close(open);
        for (const std::string& name : kept)
            std::filesystem::remove(name);
        std::filesystem::remove(pattern);
        std::filesystem::remove(next);
    }
}

// A saved file carries no mark, so that the user's copy of it renamed to a
// part file's shape is not taken for one, and a killed save's file goes
// whatever mode it took: of a read-only file it replaces, or of a umask
// that takes its owner's right to write. Run as a user whose rights the
// system checks, for a changed mark needs the right to write the file.
TEST(FileNamesTest, ASavedFileCarriesNoMarkWhateverItsMode) {
    TTempFolder temp;
    if (!TakesUserAttributes(temp.Path()))
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    struct TCase {
        const char* Name;
        int OldMode; // none: a new file
        mode_t Umask;
        mode_t Mode;
    };
    const TCase cases[] = {
        {"over a file all may read", 0644, 022, 0644},
        {"over a read-only file", 0444, 022, 0444},
        {"a new file under a umask that takes the right to write", -1, 0222, 0444},
    };
    const char* const kCodes = "1: the part file is unmarked, 2: of another mode, 3: the save failed, "
                               "4: the killed save's file stayed, 5: the saved file is wrong, 6: it "
                               "carries the mark, 7: the next save failed, 8: it removed the user's file, "
                               "9: more files are left";
    // A folder of an unprivileged user's where the tests run as root.
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0711), 0);
    const std::string folder = temp.Path() + "user/";
    std::filesystem::create_directory(folder);
    if (root) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = folder + "report.rtf";
        const std::string pattern = folder + ".report.rtf.XXXXXX";
        const std::string backup = folder + ".report.rtf.backup";
        const pid_t child = ::fork();
        if (child == 0) {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
            ::umask(c.Umask);
            if (c.OldMode >= 0) {
                std::ofstream(target) << "old";
                ::chmod(target.c_str(), mode_t(c.OldMode));
            }
            const std::string killed = KilledSave(pattern, 0, target);
            struct stat st {};
            if (killed.empty() || !CarriesPartFileMark(killed)) ::_exit(1);
            if (::stat(killed.c_str(), &st) != 0 || (st.st_mode & 07777) != c.Mode) ::_exit(2);
            if (WriteSaveFile(target, pattern, 0, "saved") != 0) ::_exit(3);
            if (std::filesystem::exists(killed)) ::_exit(4);
            if (ReadFileBytes(target) != "saved" || ::stat(target.c_str(), &st) != 0 ||
                (st.st_mode & 07777) != c.Mode)
                ::_exit(5);
            if (CarriesPartFileMark(target)) ::_exit(6);
            // The user keeps the saved file under a name of a part file's shape.
            std::filesystem::rename(target, backup);
            if (WriteSaveFile(target, pattern, 0, "saved again") != 0) ::_exit(7);
            if (ReadFileBytes(backup) != "saved") ::_exit(8);
            ::_exit(FileNamesIn(folder).size() == 2 ? 0 : 9);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "root here cannot become another user";
        EXPECT_EQ(WEXITSTATUS(status), 0) << kCodes;
        for (const std::string& name : FileNamesIn(folder))
            std::filesystem::remove(folder + name);
    }
}

// A save killed at any system call it makes leaves the file that was there
// or the new one whole, and nothing that the next save keeps: its part file
// carries the mark until it has its final name, so the next save removes
// it, and the saved file is never taken for a part file, also when its save
// was killed before the mark came off and the user keeps it under a name of
// a part file's shape. In every mode, as a user whose rights the system
// checks, for a changed mark needs the right to write the file.
TEST(FileNamesTest, ASaveKilledAtAnySystemCallLeavesNothingTheNextSaveKeeps) {
    TTempFolder temp;
    if (!TakesUserAttributes(temp.Path()))
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    // 248 bytes: its part file's name is cut to the folder's 255, and the
    // user's copy under a part file's shape is of that length too.
    const std::string longName = RussianLetters(122) + ".rtf";
    struct TCase {
        const char* Name;
        int OldMode; // none: a new file
        mode_t Umask;
        std::string File = "Отчёт.rtf";
        std::string Kept = ".Отчёт.rtf.backup";
    };
    const TCase cases[] = {
        {"a new file", -1, 022},
        {"over a file all may read", 0644, 022},
        {"over a read-only file", 0444, 022},
        {"a new file under a umask that takes the right to write", -1, 0222},
        {"a new file of a name as long as the folder takes", -1, 022, longName,
         "." + longName.substr(0, longName.size() - 1) + ".backup"},
    };
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0711), 0);
    const std::string folder = temp.Path() + "user/";
    std::filesystem::create_directory(folder);
    if (root) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = folder + c.File, pattern = folder + "." + c.File + ".XXXXXX";
        const pid_t child = ::fork();
        if (child == 0) {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
            ::umask(c.Umask);
            const TKilledSaves killed = CheckSavesKilledAtEveryCall(
                folder, target, folder + c.Kept,
                [&] {
                    if (c.OldMode < 0) return;
                    std::ofstream(target) << "old";
                    ::chmod(target.c_str(), mode_t(c.OldMode));
                },
                [&](bool Next) { return WriteSaveFile(target, pattern, 0, Next ? "next" : "saved") == 0; },
                "saved", "next");
            if (!killed.Traced) ::_exit(101);
            std::fprintf(stderr, "%s: %d kills, %d after the rename with the mark on: %s\n", c.Name,
                         killed.Kills, killed.Marked,
                         killed.Problem.empty() ? "all held" : killed.Problem.c_str());
            ::_exit(!killed.Problem.empty() ? 1 : killed.Kills < 20 ? 2 : killed.Marked == 0 ? 3 : 0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "root here cannot become another user";
        if (WEXITSTATUS(status) == 101) GTEST_SKIP() << "no process may trace its child here";
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "1: a kill left what it must not (said above), 2: too few system "
               "calls to kill at, 3: no kill fell between the rename and the "
               "mark's removal";
    }
}

// A target of any name the folder takes is saved, through each shape of
// part file the program's saves use: the part file's name is cut to what
// the folder takes, on a character's boundary, keeping its shape, and the
// part file a killed save of that target left is found and removed by the
// next; also in a folder so deep that the target's path is 4 bytes short of
// the most the system takes, where the part file's is past it. A name past
// what the folder takes, or a path past what the system takes, is refused,
// leaving nothing.
TEST(FileNamesTest, ATargetOfAnyNameTheFolderTakesIsSaved) {
    TTempFolder temp, deepBase;
    const bool marks = TakesUserAttributes(temp.Path());
    const long most = ::pathconf(temp.Path().c_str(), _PC_NAME_MAX);
    ASSERT_EQ(most, 255) << "the names below are measured against 255 bytes";
    struct TShape {
        const char* Name;
        std::string Before, After; // around the target's name in the pattern
        int SuffixLength;
    };
    const TShape shapes[] = {
        {"a report", ".", ".XXXXXX", 0},
        {"a PDF file", "", ".XXXXXX.part", 5},
        {"a settings file", "", ".XXXXXX.tmp", 4},
    };
    const std::string sign = "№"; // three bytes, as in the program's code page
    struct TName {
        const char* Name;
        std::string File;
    };
    const TName names[] = {
        {"short", "report.rtf"},
        {"a PDF of 120 letters, 244 bytes", RussianLetters(120) + ".pdf"},
        {"a report of 122 letters, 248 bytes", RussianLetters(122) + ".rtf"},
        {"247 bytes", "a" + RussianLetters(121) + ".rtf"},
        {"255 bytes, the most", "a" + RussianLetters(125) + ".rtf"},
        {"three-byte signs at the cut", "ab" + RussianLetters(1) +
                                            [&] {
                                                std::string s;
                                                for (int i = 0; i < 82; ++i)
                                                    s += sign;
                                                return s;
                                            }() +
                                            "x"},
        {"two-byte letters at the cut", RussianLetters(127)},
    };
    // The longest path the system takes: its limit holds the closing zero.
    const std::size_t longest = PATH_MAX - 1;
    for (const bool deep : {false, true})
        for (const TShape& shape : shapes)
            for (const TName& n : names) {
                SCOPED_TRACE(std::string(shape.Name) + ", " + n.Name + " (" + std::to_string(n.File.size()) +
                             ")" + (deep ? ", 4 bytes short of the longest path" : ""));
                ASSERT_LE(n.File.size(), 255u);
                const std::string folder =
                    deep ? MakeFolderOfLength(deepBase.Path(), longest - 4 - n.File.size()) : temp.Path();
                const std::string target = folder + n.File;
                const std::string pattern = folder + shape.Before + n.File + shape.After;
                const std::string killed = KilledSave(pattern, shape.SuffixLength, target);
                ASSERT_FALSE(killed.empty()) << "no part file";
                const std::string part = killed.substr(folder.size());
                const std::size_t whole = pattern.size() - folder.size();
                // As long as the pattern where that fits, else cut no further than
                // to the start of the character at the limit.
                if (whole <= 255) {
                    EXPECT_EQ(part.size(), whole);
                } else {
                    EXPECT_TRUE(part.size() <= 255 && part.size() >= 253) << part.size();
                }
                AnsiString program;
                EXPECT_TRUE(TryProgramFileName(part, program)) << "cut inside a character: " << part;
                // The start of the target's name, its separator, six letters and the
                // suffix.
                const std::size_t lettersAt = part.size() - shape.After.size() + 1;
                const std::string stem = part.substr(0, lettersAt);
                EXPECT_EQ((shape.Before + n.File).rfind(stem.substr(0, stem.size() - 1), 0), 0u) << part;
                EXPECT_EQ(stem.back(), '.');
                EXPECT_EQ(part.substr(lettersAt + 6), shape.After.substr(7));
                EXPECT_EQ(
                    part.substr(lettersAt, 6)
                        .find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
                    std::string::npos);
                if (marks) {
                    EXPECT_TRUE(CarriesPartFileMark(killed));
                }

                ASSERT_EQ(WriteSaveFile(target, pattern, shape.SuffixLength, "saved"), 0);
                EXPECT_EQ(ReadFileBytes(target), "saved");
                if (marks) {
                    EXPECT_EQ(FileNamesIn(folder), std::vector<std::string>{n.File})
                        << "the killed save's file";
                }
                for (const std::string& name : FileNamesIn(folder))
                    std::filesystem::remove(folder + name);
                for (const std::string& name : FileNamesIn(deepBase.Path()))
                    std::filesystem::remove_all(deepBase.Path() + name);
            }
    // One byte past what the folder takes, and a path one byte past what the
    // system takes: the system's refusal, and nothing left.
    const std::string past = RussianLetters(126) + ".rtf";
    ASSERT_EQ(past.size(), 256u);
    const std::string deep = MakeFolderOfLength(deepBase.Path(), longest - 10);
    for (const TShape& shape : shapes)
        for (const auto& [folder, name] :
             {std::pair(temp.Path(), past), std::pair(deep, std::string("12345678901"))}) {
            SCOPED_TRACE(std::string(shape.Name) + ", a path of " + std::to_string((folder + name).size()));
            EXPECT_EQ(WriteSaveFile(folder + name, folder + shape.Before + name + shape.After,
                                    shape.SuffixLength, "saved"),
                      ENAMETOOLONG);
            EXPECT_EQ(FileNamesIn(folder), std::vector<std::string>{});
        }
}

// On a disk that keeps no extended attributes a save works all the same; a
// killed save's file cannot be told from the user's there, and stays.
TEST(FileNamesTest, OnADiskWithoutAttributesAKilledSavesFileStays) {
    TTempFolder temp;
    const std::string folder = temp.Path();
    const auto body = [&] {
        if (TakesUserAttributes(folder)) return 10;
        const std::string target = folder + "report.rtf";
        const std::string pattern = folder + ".report.rtf.XXXXXX";
        std::ofstream(folder + ".report.rtf.backup") << "the user's";
        const std::string killed = KilledSave(pattern, 0, target);
        if (killed.empty()) return 1;
        if (WriteSaveFile(target, pattern, 0, "saved") != 0 || ReadFileBytes(target) != "saved") return 2;
        if (!std::filesystem::exists(killed)) return 3;
        if (ReadFileBytes(folder + ".report.rtf.backup") != "the user's") return 4;
        return FileNamesIn(folder).size() == 3 ? 0 : 5;
    };
    std::string why;
    const int result = RunOnOwnDisk(
        folder, 0, [] {}, false, body, why, "ramfs");
    if (result < 0) GTEST_SKIP() << why;
    if (result == 10) GTEST_SKIP() << "ramfs keeps extended attributes here";
    EXPECT_EQ(result, 0) << "1: no part file, 2: the save failed, 3: the killed save's file went, 4: the "
                            "user's file changed, 5: other files are left";
}
