// The tests' own runner of outside programs: a program that outlives its
// bound is ended with its whole group, so is one beside the test when the
// test program quits at once, and the office conversions fail in one line
// instead of hanging.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <linux/close_range.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/ProcessHandle.h"
#include "support/OfficeConvert.h"
#include "support/OutsideProgram.h"
#include "support/TestSupport.h"

namespace {

using TClock = std::chrono::steady_clock;

// What the runner gives a group between SIGTERM and SIGKILL, and a margin
// (times the patience) for a busy machine to reap it.
constexpr std::chrono::seconds kGrace(5);
constexpr std::chrono::seconds kMargin(10);

// Whether the process Pid (any, not only a child) has ended within the
// bound.
bool EndsSoon(pid_t Pid) {
    const TProcessHandle handle(Pid);
    if (!handle.Valid()) return true; // gone and reaped already
    return handle.WaitForEnd(TClock::now() + PatientBound(std::chrono::seconds(10)));
}

// The process ids a script wrote into File, one a line.
std::vector<pid_t> Pids(const std::string& File) {
    std::vector<pid_t> pids;
    std::ifstream in(File);
    for (long pid; in >> pid;)
        pids.push_back(pid_t(pid));
    return pids;
}

// The failures Body records, caught here so that the test can judge them,
// without the traces of the scopes.
std::vector<std::string> FailuresOf(const std::function<void()>& Body) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        Body();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        if (results.GetTestPartResult(i).failed()) {
            const std::string message = results.GetTestPartResult(i).message();
            messages.push_back(message.substr(0, message.find("\nGoogle Test trace:")));
        }
    return messages;
}

std::string PastBound(const std::string& Name, int Seconds) {
    return Name + " ran past its bound of " + std::to_string(Seconds * TestPatience()) +
           " s and was ended with its process group";
}

} // namespace

TEST(OutsideProgramTest, RunsAProgramAndEndsAGroupThatOutlivesItsBound) {
    TTempFolder folder;
    {
        SCOPED_TRACE("a program that ends in time");
        TOutsideResult run;
        EXPECT_TRUE(FailuresOf([&] { run = RunOutside("printf 'one\\ntwo'; exit 3", 30); }).empty());
        EXPECT_EQ(run.Exit, 3);
        EXPECT_EQ(run.Output, "one\ntwo");
        EXPECT_FALSE(run.RanPastBound);
    }
    {
        SCOPED_TRACE("a launcher that ignores SIGTERM, with a child that does too");
        const std::string pids = folder.Path() + "pids";
        const std::string script = "trap '' TERM; sleep 1000 & echo $! >'" + pids + "'; echo $$ >>'" + pids +
                                   "'; echo started; while :; do sleep 1; done";
        const auto start = TClock::now();
        TOutsideResult run;
        const std::vector<std::string> failures =
            FailuresOf([&] { run = RunOutside(script, 1, "launcher"); });
        EXPECT_LT(TClock::now() - start, PatientBound(std::chrono::seconds(1) + kMargin) + kGrace);
        EXPECT_EQ(failures, std::vector<std::string>{PastBound("launcher", 1)});
        EXPECT_TRUE(run.RanPastBound);
        EXPECT_EQ(run.Exit, -1);
        EXPECT_EQ(run.Output, "started\n");
        const std::vector<pid_t> group = Pids(pids);
        ASSERT_EQ(group.size(), 2u);
        for (pid_t pid : group)
            EXPECT_TRUE(EndsSoon(pid)) << "process " << pid << " of the group outlived it";
    }
}

TEST(OfficeConvertTest, AnOfficeProgramThatNeverEndsFailsEachConversionInOneLineWithinItsBound) {
    TTempFolder folder;
    const std::string bin = folder.Path() + "bin/";
    std::filesystem::create_directories(bin);
    const std::string pids = folder.Path() + "pids";
    std::ofstream(bin + "soffice") << "#!/bin/sh\ntrap '' TERM\necho $$ >>'" << pids
                                   << "'\nwhile :; do sleep 1; done\n";
    std::filesystem::permissions(bin + "soffice", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    TEnvironmentValue onPath("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    TEnvironmentValue bound("TEST_OFFICE_BOUND", "2");
    // A profile of its own: the test program's shared one is held for as
    // long as a real conversion beside this test takes, which is no part of
    // the bound.
    TEnvironmentValue ownProfile("LUVORA_BINARY_DIR", std::nullopt);
    std::ofstream(folder.Path() + "report.rtf") << "{\\rtf1 report}";
    for (const char* format : {"pdf", "txt:Text"}) {
        SCOPED_TRACE(format);
        const auto start = TClock::now();
        bool made = true;
        const std::vector<std::string> failures =
            FailuresOf([&] { made = ConvertByOffice(folder.Path(), "report.rtf", format); });
        EXPECT_LT(TClock::now() - start, PatientBound(std::chrono::seconds(2) + kMargin) + kGrace);
        EXPECT_FALSE(made);
        EXPECT_EQ(failures, std::vector<std::string>{PastBound("soffice", 2)});
    }
    const std::vector<pid_t> started = Pids(pids);
    EXPECT_EQ(started.size(), 2u) << "one start a conversion, no second try after a bound";
    for (pid_t pid : started)
        EXPECT_TRUE(EndsSoon(pid)) << "the office program " << pid << " outlived its bound";
}

// The office program leaves out the files past its 247th on one command
// line without a word: every file of many is converted all the same.
TEST(OfficeConvertTest, ConvertsMoreFilesThanOneRunOfTheOfficeProgramTakes) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    std::vector<std::string> names;
    for (int i = 0; i < 250; ++i) {
        std::ofstream(folder.Path() + std::to_string(i) + ".rtf") << "{\\rtf1 file" << i << "}";
        names.push_back(std::to_string(i) + ".rtf");
    }
    ASSERT_TRUE(ConvertAllByOffice(folder.Path(), names, "txt:Text (encoded):UTF8"));
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(OfficeTextParagraphs(ReadFileBytes(folder.Path() + std::to_string(i) + ".txt")),
                  std::vector<std::string>{"file" + std::to_string(i)});
}

// A test program that quits at once (as the screen driver quits one whose
// program will not end) runs no destructors: a server it started beside it
// is ended all the same, with its group.
TEST(OutsideProgramDeathTest, AProgramBesideTheTestEndsWhenTheTestProgramQuitsAtOnce) {
    // The child is forked here, with the folder the test reads.
    GTEST_FLAG_SET(death_test_style, "fast");
    TTempFolder folder;
    const std::string pids = folder.Path() + "pids";
    const std::string script = "sleep 1000 & echo $! >>'" + pids + "'; echo $$ >>'" + pids + "'; wait";
    EXPECT_EXIT(
        {
            // The server keeps none of the test's pipes, nor its output (a
            // file takes it), which would hold the test's wait for this
            // child's end.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            auto* server = new TOutsideProcess({"sh", "-c", script}, folder.Path() + "server.log");
            while (Pids(pids).size() < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            (void)server;
            std::quick_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<pid_t> group = Pids(pids);
    ASSERT_EQ(group.size(), 2u);
    for (pid_t pid : group)
        if (!EndsSoon(pid)) {
            ADD_FAILURE() << "process " << pid << " outlived the test program";
            ::kill(pid, SIGKILL);
        }
}
