// The "open" verb: what the opener is given, its failures reported as
// failures, saying why in Russian, whenever the opener ends; and an opener
// that ends late is reaped and told to none but an asker still there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/rtl/FileNames.h"
#include "platform/win/ProcessHandle.h"
#include "platform/win/ShellAPI.h"
#include "support/Openers.h"
#include "support/TestSupport.h"

namespace {

// Opens Target and waits for what became of the opener.
std::optional<AnsiString> OutcomeOfOpening(const AnsiString& Target) {
    std::optional<AnsiString> outcome;
    ShellOpen(Target, nullptr, [&](const AnsiString& Error) { outcome = Error; });
    EXPECT_TRUE(DeliverShellOpenOutcomesUntil([&] { return outcome.has_value(); }))
        << "the opener never ended";
    return outcome;
}

} // namespace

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
        EXPECT_EQ(AnsiToUtf8(OutcomeOfOpening(c.Target).value_or("never told")), c.Reason);
        std::stringstream given;
        given << std::ifstream(log).rdbuf();
        EXPECT_EQ(given.str(), c.Target);
    }
    SetShellOpenCommandOverride("");
}

// An opener that cannot be started is told inside the call, before the
// caller goes on.
TEST(ShellAPITest, AnOpenerThatCannotStartIsToldAtOnce) {
    TTempFolder folder;
    const std::string missing = folder.Path() + "no-such-opener";
    const std::string unrunnable = folder.Path() + "not-runnable";
    std::ofstream(unrunnable) << "#!/bin/sh\n";
    ::chmod(unrunnable.c_str(), 0600);
    const struct {
        std::string Opener, Reason;
    } cases[] = {
        {missing, "Не найдена программа " + missing + ", которой система открывает файлы и адреса."},
        {unrunnable, "Нет прав на запуск программы " + unrunnable + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Opener);
        SetShellOpenCommandOverride(c.Opener);
        std::optional<AnsiString> outcome;
        ShellOpen("http://example.org", nullptr, [&](const AnsiString& Error) { outcome = Error; });
        EXPECT_EQ(AnsiToUtf8(outcome.value_or("not told at once")), c.Reason);
    }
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
    EXPECT_EQ(OutcomeOfOpening("/some/file"), AnsiString());
    SetShellOpenCommandOverride("");
    ::close(fd);
    std::stringstream files;
    files << std::ifstream(log).rdbuf();
    EXPECT_NE(files.str().find(" -> "), std::string::npos) << "the opener listed its files";
    EXPECT_EQ(files.str().find(held), std::string::npos) << files.str();
}

// The program keeps its owner's rights in its own umask where the user's
// takes them; the opener, a program of the user's, starts under the
// user's, and the program's stays.
TEST(ShellAPITest, TheOpenerStartsUnderTheUsersUmask) {
    TTempFolder folder;
    const std::string log = folder.Path() + "umask.txt";
    const std::string opener = folder.Path() + "opener";
    std::ofstream(opener) << "#!/bin/sh\numask > '" << log << "'\n";
    ::chmod(opener.c_str(), 0700);
    SetShellOpenCommandOverride(opener);
    for (const mode_t user : {mode_t(0222), mode_t(0400), mode_t(022)}) {
        char expected[8];
        std::snprintf(expected, sizeof expected, "%04o\n", unsigned(user));
        SCOPED_TRACE(expected);
        const mode_t was = ::umask(user);
        EXPECT_EQ(KeepOwnersRights(), user);
        EXPECT_EQ(OutcomeOfOpening("/some/file"), AnsiString());
        const mode_t own = ::umask(0);
        ::umask(own);
        EXPECT_EQ(own, user & 077) << "the program's own";
        RestoreUserUmask();
        EXPECT_EQ(::umask(was), user) << "the user's back";
        std::stringstream seen;
        seen << std::ifstream(log).rdbuf();
        EXPECT_EQ(seen.str(), expected);
    }
    SetShellOpenCommandOverride("");
}

// The call returns while the opener runs, held by the test as long as it
// likes; once it ends it is reaped and its thread is gone, and its failure
// is told, unless the asker was freed before.
TEST(ShellAPITest, AnOpenerThatEndsLateIsReapedAndToldOnlyToAnAskerStillThere) {
    for (const bool askerFreed : {false, true}) {
        SCOPED_TRACE(askerFreed ? "the asker freed first" : "the asker still there");
        // The watchers of the openers before have ended.
        ASSERT_TRUE(WaitUntilNoThreadNamed("shell-open"));
        TTempFolder folder;
        THeldOpener opener(folder.Path(), 3);
        SetShellOpenCommandOverride(opener.Path());
        auto asker = std::make_unique<TComponent>(nullptr);
        std::optional<AnsiString> outcome;
        ShellOpen("http://www.tarvik.ru", asker.get(), [&](const AnsiString& Error) { outcome = Error; });
        SetShellOpenCommandOverride("");
        const pid_t pid = opener.WaitUntilHeld();
        ASSERT_GT(pid, 0) << "the opener never started";
        DeliverShellOpenOutcomes();
        EXPECT_FALSE(outcome) << "told before the opener ended";
        EXPECT_TRUE(ProcessRuns(pid));
        EXPECT_EQ(ThreadsNamed("shell-open"), 1);
        if (askerFreed) asker.reset();
        opener.Release();
        EXPECT_TRUE(opener.WaitUntilWentOn());
        EXPECT_TRUE(WaitUntilReaped(pid)) << "the opener stays a zombie";
        EXPECT_TRUE(WaitUntilNoThreadNamed("shell-open")) << "the watcher outlived its opener";
        if (askerFreed) {
            DeliverShellOpenOutcomes();
            EXPECT_FALSE(outcome) << "told to an asker that is gone";
        } else {
            EXPECT_TRUE(DeliverShellOpenOutcomesUntil([&] { return outcome.has_value(); }));
            EXPECT_EQ(AnsiToUtf8(outcome.value_or("")),
                      "В системе не задана программа для просмотра веб-страниц (браузер).");
        }
    }
}

// A process that ends, statics and all, while its opener still runs (a
// browser the opener runs in the foreground, say) ends at once, without
// waiting for the opener or stopping it.
TEST(ShellAPITest, AProcessThatEndsWhileItsOpenerRunsNeitherWaitsForItNorStopsIt) {
    TTempFolder folder;
    THeldOpener opener(folder.Path(), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetShellOpenCommandOverride(opener.Path());
        bool told = false;
        ShellOpen("http://www.tarvik.ru", nullptr, [&](const AnsiString&) { told = true; });
        std::exit(told ? 1 : 0);
    }
    const pid_t pid = opener.WaitUntilHeld();
    EXPECT_GT(pid, 0) << "the opener never started";
    // The process ends while the opener is held.
    const bool ended = TProcessHandle(child).WaitForEnd(TProcessHandle::TClock::now() +
                                                        PatientBound(std::chrono::seconds(30)));
    EXPECT_TRUE(ended) << "the process waits for its opener";
    opener.Release();
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    if (pid > 0) {
        EXPECT_TRUE(opener.WaitUntilWentOn()) << "the opener was stopped";
    }
}
