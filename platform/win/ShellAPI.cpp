// The "open" verb through the desktop's opener program.
#include "platform/win/ShellAPI.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/rtl/FileNames.h"

extern char** environ;

namespace {

AnsiString gCommand;
// Openers that were still busy when their wait ended, reaped later.
std::vector<pid_t> gBusy;
constexpr auto kWait = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(10);

void ReapBusy() {
    std::erase_if(gBusy, [](pid_t Pid) { return ::waitpid(Pid, nullptr, WNOHANG) != 0; });
}

bool Fail(AnsiString* Error, const AnsiString& Text) {
    if (Error) *Error = Text;
    return false;
}

} // namespace

void SetShellOpenCommandOverride(const AnsiString& Command) {
    gCommand = Command;
}

bool ShellOpen(const AnsiString& Target, AnsiString* Error) {
    ReapBusy();
    const AnsiString command = gCommand.empty() ? AnsiString("xdg-open") : gCommand;
    // The opener takes a file as the system names it; an address is the same
    // bytes when it is plain ASCII, as addresses are.
    std::string program = SystemFileName(command), target = SystemFileName(Target);
    std::vector<char*> argv{program.data(), target.data(), nullptr};
    pid_t pid = 0;
    // The opener may outlive the program: it gets none of the program's files,
    // or it would keep the database engine's (which lack close-on-exec) and
    // their locks, and the next start would find the database held.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return Fail(Error, "Cannot start " + command + ": " + SysErrorMessage(spawned));
    const auto until = std::chrono::steady_clock::now() + kWait;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return Fail(Error, command + ": " + SysErrorMessage(errno));
        if (std::chrono::steady_clock::now() >= until) {
            gBusy.push_back(pid);
            return true;
        }
        std::this_thread::sleep_for(kPoll);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFEXITED(status))
        return Fail(Error, command + " could not open " + Target + " (exit code " +
                               IntToStr(WEXITSTATUS(status)) + ")");
    return Fail(Error, command + " ended by signal " + IntToStr(WTERMSIG(status)));
}
