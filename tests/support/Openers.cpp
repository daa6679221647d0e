// The held opener: a script, a pipe it waits on and one it tells through
// that it holds and that it went on; what /proc shows of processes and
// threads; the openers' outcomes told without an event loop.
#include "support/Openers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/rtl/FileNames.h"
#include "platform/win/ShellAPI.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
using TClock = std::chrono::steady_clock;

std::string Quoted(const std::string& Text) {
    std::string quoted = "'";
    for (char c : Text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Both ends of a pipe with a name, so that neither the script's opening
// nor the test's ever blocks.
int OpenBothEnds(const std::string& Name) {
    ::mkfifo(Name.c_str(), 0600);
    return ::open(Name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// A file under /proc, empty when its process or thread is gone: one that
// ends between the open and the read fails the read (ESRCH), which a file
// stream's iterator would throw as the standard library's own error.
std::string ReadProcFile(const std::string& Name) {
    try {
        return ReadRegularFile(AnsiString(Name), -1);
    } catch (const EReadError&) {
        return {};
    }
}

// The fields of /proc/Pid/stat after the command's name: state, parent...
bool ReadStat(pid_t Pid, char& State, pid_t& Parent) {
    const std::string text = ReadProcFile("/proc/" + std::to_string(Pid) + "/stat");
    const auto close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(text.substr(close + 1));
    long parent = 0;
    rest >> State >> parent;
    Parent = pid_t(parent);
    return bool(rest);
}
} // namespace

THeldOpener::THeldOpener(const std::string& Folder, int ExitCode, const std::string& Then)
    : FFolder(Folder + "held-opener/"), FPath(FFolder + "opener"), FGate(FFolder + "gate") {
    fs::create_directories(FFolder);
    FGateFd = OpenBothEnds(FGate);
    FToldFd = OpenBothEnds(FFolder + "told");
    std::ofstream(FPath) << "#!/bin/sh\n"
                         << "printf '%s' \"$1\" > " << Quoted(FFolder + "target") << "\n"
                         << "echo $$ > " << Quoted(FFolder + "told") << "\n"
                         << "read go < " << Quoted(FGate) << "\n"
                         << "echo on > " << Quoted(FFolder + "told") << "\n"
                         << (Then.empty() ? "exit " + std::to_string(ExitCode)
                                          : "exec " + Quoted(Then) + " \"$@\"")
                         << "\n";
    ::chmod(FPath.c_str(), 0700);
}

THeldOpener::~THeldOpener() {
    // An opener yet to come finds no pipes and goes on; one that waits at
    // the gate reads its end.
    ::unlink(FGate.c_str());
    ::unlink((FFolder + "told").c_str());
    if (FGateFd >= 0) ::close(FGateFd);
    if (FToldFd >= 0) ::close(FToldFd);
}

bool THeldOpener::ReadLines(std::size_t Count, std::chrono::milliseconds Bound) {
    const auto until = TClock::now() + Bound;
    while (std::size_t(std::count(FTold.begin(), FTold.end(), '\n')) < Count) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TClock::now());
        pollfd p{FToldFd, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<long long>(left.count(), 0))) <= 0) return false;
        char buf[32];
        const ssize_t n = ::read(FToldFd, buf, sizeof buf);
        if (n > 0) FTold.append(buf, std::size_t(n));
    }
    return true;
}

pid_t THeldOpener::WaitUntilHeld() {
    return ReadLines(1, PatientBound(std::chrono::seconds(30))) ? pid_t(std::stol(FTold)) : 0;
}

std::string THeldOpener::Target() const {
    return ReadFileBytes(FFolder + "target");
}

void THeldOpener::Release() {
    [[maybe_unused]] ssize_t n = ::write(FGateFd, "go\n", 3);
}

bool THeldOpener::WaitUntilWentOn() {
    return ReadLines(2, PatientBound(std::chrono::seconds(30)));
}

bool ProcessRuns(pid_t Pid) {
    char state = 0;
    pid_t parent = 0;
    return ReadStat(Pid, state, parent) && state != 'Z';
}

bool WaitUntilReaped(pid_t Pid) {
    const auto until = TClock::now() + PatientBound(std::chrono::seconds(30));
    for (;;) {
        char state = 0;
        pid_t parent = 0;
        // A number given to another process since counts as reaped.
        if (!ReadStat(Pid, state, parent) || parent != ::getpid()) return true;
        if (TClock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ThreadsNamed(const std::string& Name) {
    int count = 0;
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ignored)) {
        std::string comm = ReadProcFile(task.path().string() + "/comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        count += comm == Name;
    }
    return count;
}

bool WaitUntilNoThreadNamed(const std::string& Name) {
    const auto until = TClock::now() + PatientBound(std::chrono::seconds(30));
    while (ThreadsNamed(Name) > 0) {
        if (TClock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool DeliverShellOpenOutcomesUntil(const std::function<bool()>& Heard) {
    const auto until = TClock::now() + PatientBound(std::chrono::seconds(30));
    for (;;) {
        DeliverShellOpenOutcomes();
        if (Heard()) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TClock::now());
        if (left.count() <= 0) return false;
        pollfd p{ShellOpenWakeupFd(), POLLIN, 0};
        ::poll(&p, 1, int(left.count()));
    }
}
