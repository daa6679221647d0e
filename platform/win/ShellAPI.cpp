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

// Why the opener could not be started, as the user is told it.
AnsiString NotStarted(const AnsiString& Command, int Code) {
    switch (Code) {
    case ENOENT:
    case ENOTDIR:
        return "Не найдена программа "_cp + Command + ", которой система открывает файлы и адреса."_cp;
    case EACCES:
    case EPERM:
        return "Нет прав на запуск программы "_cp + Command + "."_cp;
    default:
        return "Не удалось запустить программу "_cp + Command + " (код ошибки "_cp + IntToStr(Code) + ")."_cp;
    }
}

// The opener's exit codes that say why (a shared convention of the
// desktop's tools), told in Russian: the opener's own words are English.
AnsiString NotOpened(const AnsiString& Command, const AnsiString& Target, int ExitCode) {
    constexpr int kSyntax = 1, kFileMissing = 2, kNoProgram = 3, kFailed = 4, kNotReadable = 5;
    switch (ExitCode) {
    case kFileMissing:
        return "Файл не найден."_cp;
    case kNotReadable:
        return "Нет прав на чтение файла."_cp;
    case kNoProgram: {
        auto addressOf = [&](const AnsiString& Scheme) {
            return SameText(Target.substr(0, Scheme.size()), Scheme);
        };
        if (addressOf("http:") || addressOf("https:"))
            return "В системе не задана программа для просмотра веб-страниц (браузер)."_cp;
        if (addressOf("mailto:")) return "В системе не задана почтовая программа."_cp;
        return "В системе не задана программа, которая открывает файлы этого типа."_cp;
    }
    case kFailed:
        return "Программа, которой система его открывает, завершилась с ошибкой."_cp;
    case kSyntax:
    default:
        return "Программа "_cp + Command + " завершилась с ошибкой (код "_cp + IntToStr(ExitCode) + ")."_cp;
    }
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
    if (spawned != 0) return Fail(Error, NotStarted(command, spawned));
    const auto until = std::chrono::steady_clock::now() + kWait;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR)
            return Fail(Error, "Программа "_cp + command + " не ответила (код ошибки "_cp + IntToStr(errno) +
                                   ")."_cp);
        if (std::chrono::steady_clock::now() >= until) {
            gBusy.push_back(pid);
            return true;
        }
        std::this_thread::sleep_for(kPoll);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFEXITED(status)) return Fail(Error, NotOpened(command, Target, WEXITSTATUS(status)));
    return Fail(Error,
                "Программа "_cp + command + " прервана (сигнал "_cp + IntToStr(WTERMSIG(status)) + ")."_cp);
}
