// The holder of a file: the process of its lock, the child that kept a lock
// whose taker ended, and none.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/rtl/FileLocks.h"
#include "platform/rtl/ScopeGuard.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

// Starts Args as a process of its own; its id, or -1.
pid_t Start(std::vector<std::string> Args) {
    std::vector<char*> argv;
    for (std::string& a : Args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits, within a bound, until another process locks File.
bool WaitUntilLocked(const std::string& File) {
    const int probe = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    const auto until = std::chrono::steady_clock::now() + PatientBound(std::chrono::seconds(30));
    bool locked = false;
    while (!locked && std::chrono::steady_clock::now() < until) {
        locked = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
        if (!locked) {
            ::flock(probe, LOCK_UN);
            std::this_thread::yield();
        }
    }
    ::close(probe);
    return locked;
}

// Waits, within a bound, until process Pid runs the program Name: a holder
// locks the file before it starts its program.
bool WaitUntilRunning(pid_t Pid, const std::string& Name) {
    const auto until = std::chrono::steady_clock::now() + PatientBound(std::chrono::seconds(30));
    for (;;) {
        std::string comm;
        std::getline(std::ifstream("/proc/" + std::to_string(Pid) + "/comm"), comm);
        if (comm == Name) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::yield();
    }
}

TEST(FileLocksTest, TheHolderIsTheProcessThatKeepsTheFile) {
    TTempFolder folder;
    const std::string file = folder.Path() + "Luvora.FDB";
    std::ofstream(file) << "x";
    const std::string childPid = folder.Path() + "child.pid";
    struct TCase {
        const char* What;
        // Starts the holder; answers the process expected to be named (0 for none).
        std::function<pid_t()> Hold;
        const char* Name;
    };
    const TCase cases[] = {
        {"nobody holds it", [] { return pid_t(0); }, ""},
        {"the process that locked it",
         [&] {
             return Start({"flock", "--no-fork", "--exclusive", file, "sleep", "600"});
         },
         "sleep"},
        {"a child that kept the lock of a process that ended",
         [&]() -> pid_t {
             // The shell locks the file and ends; its child keeps the descriptor.
             const pid_t shell = Start(
                 {"sh", "-c",
                  "exec 9<'" + file + "'; flock -x 9; sleep 600 & echo $! > '" + childPid + "'; exit 0"});
             ::waitpid(shell, nullptr, 0);
             int pid = -1;
             std::ifstream(childPid) >> pid;
             return pid_t(pid > 0 ? pid : -1);
         },
         "sleep"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const pid_t holder = c.Hold();
        ASSERT_GE(holder, 0);
        // Killed whatever the checks find; the last case's is no child of
        // this process, and the wait answers at once.
        TScopeGuard end([holder] {
            if (holder <= 0) return;
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        });
        ASSERT_TRUE(holder == 0 || (WaitUntilLocked(file) && WaitUntilRunning(holder, c.Name)));
        TFileHolder found;
        const bool named = FindFileLockHolder(file, found);
        EXPECT_EQ(named, holder > 0);
        if (holder > 0) {
            EXPECT_EQ(found.Pid, holder);
            EXPECT_EQ(found.Name, c.Name);
        }
    }
}

} // namespace
