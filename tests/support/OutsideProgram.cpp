// Outside programs run in process groups of their own, ended at their bounds.
#include "support/OutsideProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "support/TestSupport.h"

extern char** environ;

namespace {
using TClock = std::chrono::steady_clock;

// What a group ended at its bound gets between SIGTERM and SIGKILL.
constexpr std::chrono::seconds kGrace(5);

// The groups of the outside programs running beside the test, each in a
// slot of its own: a quick exit may come while another thread holds any
// lock.
std::array<std::atomic<pid_t>, 16> gRunning{};

void EndRunningGroups() {
    for (std::atomic<pid_t>& slot : gRunning)
        if (const pid_t pid = slot.exchange(0); pid > 0) ::kill(-pid, SIGKILL);
}

void NoteRunning(pid_t Pid) {
    static const bool registered = std::at_quick_exit(EndRunningGroups) == 0;
    (void)registered;
    for (std::atomic<pid_t>& slot : gRunning) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, Pid)) return;
    }
}

void NoteEnded(pid_t Pid) {
    for (std::atomic<pid_t>& slot : gRunning) {
        pid_t running = Pid;
        if (slot.compare_exchange_strong(running, 0)) return;
    }
}

// Starts Argv in a process group of its own, its input from /dev/null and
// its output and errors on Out and Err (kept as they are when -1).
pid_t Spawn(const std::vector<std::string>& Argv, int Out, int Err) {
    std::vector<char*> argv;
    for (const std::string& a : Argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    if (Out >= 0) posix_spawn_file_actions_adddup2(&files, Out, 1);
    if (Err >= 0) posix_spawn_file_actions_adddup2(&files, Err, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Ends Pid's whole group: SIGTERM, and after the grace SIGKILL to all that
// is left of it (a launcher that hangs in its own handler, its children).
void EndGroup(pid_t Pid, const TProcessHandle& Handle) {
    ::kill(-Pid, SIGTERM);
    Handle.WaitForEnd(TClock::now() + kGrace);
    ::kill(-Pid, SIGKILL);
}

// The exit status of Pid, reaped; -1 when a signal ended it.
int Reap(pid_t Pid) {
    int status = 0;
    while (::waitpid(Pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FirstWord(const std::string& Command) {
    const std::size_t start = Command.find_first_not_of(' ');
    if (start == std::string::npos) return Command;
    return Command.substr(start, Command.find(' ', start) - start);
}
} // namespace

TOutsideResult RunOutside(const std::string& Command, int Seconds, const std::string& Name) {
    TOutsideResult result;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for " << (Name.empty() ? FirstWord(Command) : Name);
        return result;
    }
    const pid_t pid = Spawn({"/bin/sh", "-c", Command}, pipe[1], -1);
    ::close(pipe[1]);
    if (pid < 0) {
        ::close(pipe[0]);
        ADD_FAILURE() << "the shell did not start for " << (Name.empty() ? FirstWord(Command) : Name);
        return result;
    }
    const TProcessHandle handle(pid);
    const int pidFd = handle.Fd();
    const int bound = Seconds * TestPatience();
    const TClock::time_point until = TClock::now() + std::chrono::seconds(bound);
    int out = pipe[0];
    bool ended = false;
    char buffer[65536];
    while (!ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now()).count();
        if (left <= 0) break;
        if (out < 0) {
            ended = handle.WaitForEnd(until);
            continue;
        }
        // Without a pidfd the end is looked for between short waits.
        pollfd p[2] = {{out, POLLIN, 0}, {pidFd, POLLIN, 0}};
        const int n = ::poll(p, pidFd >= 0 ? 2 : 1, int(pidFd >= 0 ? left : std::min<long long>(left, 20)));
        if (n < 0 && errno != EINTR) break;
        if (n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t got = ::read(out, buffer, sizeof buffer);
            if (got > 0) {
                result.Output.append(buffer, std::size_t(got));
                continue;
            }
            if (got == 0 || errno != EINTR) {
                ::close(out);
                out = -1;
            }
        }
        ended = pidFd >= 0 ? n > 0 && (p[1].revents & POLLIN) : handle.WaitForEnd(TClock::now());
    }
    if (ended && out >= 0) {
        // What it wrote before its end is in the pipe; a program it left in
        // the background may hold the pipe open for ever.
        ::fcntl(out, F_SETFL, O_NONBLOCK);
        for (ssize_t got; (got = ::read(out, buffer, sizeof buffer)) > 0;)
            result.Output.append(buffer, std::size_t(got));
    }
    if (out >= 0) ::close(out);
    if (!ended) {
        EndGroup(pid, handle);
        result.RanPastBound = true;
        // One line, with no heading of its own, is all a reader needs.
        const std::string line = (Name.empty() ? FirstWord(Command) : Name) + " ran past its bound of " +
                                 std::to_string(bound) + " s and was ended with its process group";
        GTEST_NONFATAL_FAILURE_(line.c_str());
    }
    const int exit = Reap(pid);
    result.Exit = ended ? exit : -1;
    return result;
}

TOutsideProcess::TOutsideProcess(const std::vector<std::string>& Argv, const std::string& Output) {
    int out = -1;
    if (!Output.empty()) out = ::open(Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FPid = Spawn(Argv, out, out);
    if (out >= 0) ::close(out);
    FHandle = std::make_unique<TProcessHandle>(FPid);
    if (FPid > 0) NoteRunning(FPid);
}

TOutsideProcess::~TOutsideProcess() {
    End();
}

bool TOutsideProcess::Ended() {
    if (FPid <= 0 || FReaped) return true;
    if (!FHandle->WaitForEnd(TClock::now())) return false;
    NoteEnded(FPid);
    Reap(FPid);
    FReaped = true;
    return true;
}

void TOutsideProcess::End() {
    if (FPid <= 0 || FReaped) return;
    NoteEnded(FPid);
    EndGroup(FPid, *FHandle);
    Reap(FPid);
    FReaped = true;
}

bool HasProgram(const std::string& Name) {
    const auto runnable = [](const std::string& File) {
        struct stat s {};
        return ::stat(File.c_str(), &s) == 0 && S_ISREG(s.st_mode) && ::access(File.c_str(), X_OK) == 0;
    };
    if (Name.find('/') != std::string::npos) return runnable(Name);
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        if (runnable(dir + "/" + Name)) return true;
        start = end + 1;
    }
    return false;
}
