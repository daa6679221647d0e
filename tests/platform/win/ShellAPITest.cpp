// The "open" verb: what the opener is given, and its failures reported as
// failures, saying why in Russian.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/win/ShellAPI.h"
#include "support/TestSupport.h"

TEST(ShellAPITest, TheOpenerGetsTheTargetAndItsFailureIsToldInRussian) {
    TTempFolder folder;
    const std::string log = folder.Path() + "opened.txt";
    const char* const noBrowser = "В системе не задана программа для просмотра веб-страниц (браузер).";
    struct TCase {
        const char* Target;
        int ExitCode;
        const char* Reason; // UTF-8; empty when it opened
    } cases[] = {
        {"/some where/Luvoras.chm", 0, ""},
        {"http://www.tarvik.ru", 3, noBrowser},
        {"HTTPS://www.tarvik.ru/luvora", 3, noBrowser},
        {"mailto:luvora@tarvik.ru", 3, "В системе не задана почтовая программа."},
        {"/some where/Luvoras.chm", 3, "В системе не задана программа, которая открывает файлы этого типа."},
        {"/some where/Luvoras.chm", 2, "Файл не найден."},
        {"http://www.tarvik.ru", 4, "Программа, которой система его открывает, завершилась с ошибкой."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Target) + " " + std::to_string(c.ExitCode));
        const std::string opener = folder.Path() + "opener" + std::to_string(c.ExitCode);
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << log
                              << "'\necho \"cannot open $1\" >&2\nexit " << c.ExitCode << "\n";
        ::chmod(opener.c_str(), 0700);
        SetShellOpenCommandOverride(opener);
        AnsiString error;
        EXPECT_EQ(ShellOpen(c.Target, &error), *c.Reason == 0);
        EXPECT_EQ(AnsiToUtf8(error), c.Reason);
        std::stringstream given;
        given << std::ifstream(log).rdbuf();
        EXPECT_EQ(given.str(), c.Target);
    }
    const std::string missing = folder.Path() + "no-such-opener";
    SetShellOpenCommandOverride(missing);
    AnsiString error;
    EXPECT_FALSE(ShellOpen("http://example.org", &error));
    EXPECT_EQ(AnsiToUtf8(error),
              "Не найдена программа " + missing + ", которой система открывает файлы и адреса.");
    SetShellOpenCommandOverride("");
}

// The opener may outlive the program: a file of the program left open in it
// (as the database engine leaves its files, with their locks) would keep the
// next start from the database.
TEST(ShellAPITest, TheOpenerGetsNoneOfTheProgramsFiles) {
    TTempFolder folder;
    const std::string held = folder.Path() + "held-by-the-program";
    const int fd = ::open(held.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 3);
    const std::string log = folder.Path() + "files.txt";
    const std::string opener = folder.Path() + "opener";
    std::ofstream(opener) << "#!/bin/sh\nls -l /proc/$$/fd/ > '" << log << "'\n";
    ::chmod(opener.c_str(), 0700);
    SetShellOpenCommandOverride(opener);
    AnsiString error;
    EXPECT_TRUE(ShellOpen("/some/file", &error)) << error;
    SetShellOpenCommandOverride("");
    ::close(fd);
    std::stringstream files;
    files << std::ifstream(log).rdbuf();
    EXPECT_NE(files.str().find(" -> "), std::string::npos) << "the opener listed its files";
    EXPECT_EQ(files.str().find(held), std::string::npos) << files.str();
}
