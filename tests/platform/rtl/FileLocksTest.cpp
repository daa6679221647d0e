// The holder of a file: the process of its lock, the child that kept a lock
// whose taker ended, and none; the holder of a lock this process waits for.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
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

// Whether this process waits for a lock now, as /proc/locks shows a request
// it keeps waiting ("1: -> FLOCK  ADVISORY  WRITE <pid> ...").
bool ThisProcessWaits() {
    std::ifstream locks("/proc/locks");
    const std::string self = std::to_string(::getpid());
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::string number, arrow, kind, mode, access, pid;
        if (in >> number >> arrow >> kind >> mode >> access >> pid && arrow == "->" && pid == self)
            return true;
    }
    return false;
}

// A lock this process waits for is named with its holder where it lies in
// the folder asked about and another process holds it: not one held there
// that nobody here waits for, nor one this process itself holds.
TEST(FileLocksTest, TheHolderOfALockThisProcessWaitsForIsNamed) {
    TTempFolder folder;
    const std::string locks = folder.Path() + "locks/";
    const std::string elsewhere = folder.Path() + "elsewhere/";
    for (const std::string& f : {locks, elsewhere})
        ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
    for (const std::string& file : {locks + "fb_init", locks + "fb_lock_other", elsewhere + "fb_init"})
        std::ofstream(file) << "";
    struct TCase {
        const char* What;
        // Held by a process of its own, or by this one (another descriptor).
        std::string Held;
        bool ByThisProcess;
        // What this process waits for.
        std::string Awaited;
        const char* Named; // the file's name in the folder; null for none
    };
    const TCase cases[] = {
        {"a lock of the folder held by another process", locks + "fb_init", false, locks + "fb_init",
         "fb_init"},
        {"a lock of the folder nobody here waits for, this process waiting elsewhere",
         locks + "fb_lock_other", false, elsewhere + "fb_init", nullptr},
        {"a lock of the folder this process holds itself", locks + "fb_init", true, locks + "fb_init",
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        pid_t holder = 0;
        int held = -1;
        // Held elsewhere too, so that this process waits in every case.
        pid_t other = 0;
        if (c.ByThisProcess) {
            held = ::open(c.Held.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        } else {
            holder = Start({"flock", "--no-fork", "--exclusive", c.Held, "sleep", "600"});
            ASSERT_GT(holder, 0);
            ASSERT_TRUE(WaitUntilLocked(c.Held) && WaitUntilRunning(holder, "sleep"));
            if (c.Held != c.Awaited) {
                other = Start({"flock", "--no-fork", "--exclusive", c.Awaited, "sleep", "600"});
                ASSERT_GT(other, 0);
                ASSERT_TRUE(WaitUntilLocked(c.Awaited));
            }
        }
        auto end = [](pid_t& Pid) {
            if (Pid <= 0) return;
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
            Pid = 0;
        };
        const int waiting = ::open(c.Awaited.c_str(), O_RDONLY | O_CLOEXEC);
        std::thread waiter([waiting] { ::flock(waiting, LOCK_EX); });
        // Let go however the checks end, so that the waiter returns.
        TScopeGuard letGo([&] {
            end(holder);
            end(other);
            if (held >= 0) ::close(held);
            waiter.join();
            ::close(waiting);
        });
        const auto until = std::chrono::steady_clock::now() + PatientBound(std::chrono::seconds(30));
        while (!ThisProcessWaits()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the waiter never waited";
            std::this_thread::yield();
        }
        TFileHolder found;
        AnsiString name;
        const bool named = FindLockHolderAwaited(locks, found, name);
        EXPECT_EQ(named, c.Named != nullptr);
        if (named && c.Named) {
            EXPECT_EQ(found.Pid, holder);
            EXPECT_EQ(found.Name, "sleep");
            EXPECT_EQ(name, c.Named);
        }
        // The exclusive holder of the file asked about, this process too.
        TFileHolder exclusive;
        ASSERT_TRUE(FindExclusiveLockHolder(c.Held, exclusive));
        EXPECT_EQ(exclusive.Pid, c.ByThisProcess ? ::getpid() : holder);
        EXPECT_EQ(FindOtherExclusiveLockHolder(c.Held, exclusive), !c.ByThisProcess);
    }
}

} // namespace
