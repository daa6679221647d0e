// Process handles: a wait ends with the process or at its bound, and a
// signal reaches the process the handle was opened on and nothing after it
// is reaped.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/win/ProcessHandle.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

using TClock = TProcessHandle::TClock;

pid_t Start(const char* Script) {
    const char* argv[] = {"/bin/sh", "-c", Script, nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    return pid;
}

int Reap(pid_t Pid) {
    int status = 0;
    ::waitpid(Pid, &status, 0);
    return status;
}

TEST(ProcessHandleTest, AWaitEndsWithTheProcessOrAtItsBound) {
    struct TCase {
        const char* Script;
        bool Ends;
    } cases[] = {{"exit 3", true}, {"exec sleep 1000", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        const pid_t pid = Start(c.Script);
        ASSERT_GT(pid, 0);
        const TProcessHandle handle(pid);
        // The kernels this runs on have process descriptors: the wait must
        // not fall back on polling the child.
        EXPECT_TRUE(handle.Valid());
        const auto bound = c.Ends ? PatientBound(std::chrono::seconds(10)) : std::chrono::milliseconds(200);
        const auto start = TClock::now();
        EXPECT_EQ(handle.WaitForEnd(start + bound), c.Ends);
        if (!c.Ends) {
            EXPECT_GE(TClock::now() - start, std::chrono::milliseconds(200));
            EXPECT_TRUE(handle.Signal(SIGKILL));
            EXPECT_TRUE(handle.WaitForEnd(TClock::now() + PatientBound(std::chrono::seconds(10))));
        }
        // Not reaped by the wait: the status is still there to take.
        const int status = Reap(pid);
        if (c.Ends)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Reaped, the process is gone: its number may be another's, and no
        // signal goes through the handle any more.
        EXPECT_FALSE(handle.Signal(SIGTERM));
        EXPECT_TRUE(handle.WaitForEnd(TClock::now()));
    }
}

TEST(ProcessHandleTest, AProcessThatIsGoneGivesNoHandle) {
    const pid_t pid = Start("exit 0");
    ASSERT_GT(pid, 0);
    Reap(pid);
    const TProcessHandle handle(pid);
    EXPECT_FALSE(handle.Valid());
    EXPECT_EQ(handle.Fd(), -1);
    EXPECT_TRUE(handle.WaitForEnd(TClock::now()));
}

} // namespace
