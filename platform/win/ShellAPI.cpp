// The "open" verb through the desktop's opener program: started on the
// thread that asks, its end waited for on a thread of its own, its outcome
// told on the thread that asked.
#include "platform/win/ShellAPI.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"

extern char** environ;

namespace {

AnsiString gCommand;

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

// An opener that runs, as the thread that started it knows it.
struct TRunningOpener {
    AnsiString Command, Target;
    std::unique_ptr<TComponentWatch> Asker; // none when nobody was named
    TShellOpenOutcome OnEnd;
};

// The openers whose outcome is still to be told, by number; touched only
// by the thread that starts them. Never freed: openers may still run when
// the process ends, and what their askers left with them is not taken
// apart among the statics then.
std::map<std::uint64_t, TRunningOpener>& Running() {
    static auto* running = new std::map<std::uint64_t, TRunningOpener>;
    return *running;
}
std::uint64_t gLastNumber = 0;

// How an opener ended, as its watcher saw it.
struct TEndedOpener {
    std::uint64_t Number;
    int Status;    // waitpid's
    int WaitError; // errno when the wait failed, else 0
};

// What the watchers hand over to the thread that tells. Never freed: a
// watcher may wake while the process ends, its statics already gone.
struct TEndings {
    std::mutex Lock;
    std::vector<TEndedOpener> Ended;
    const int WakeupFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int WakeupError = WakeupFd < 0 ? errno : 0;
};
TEndings& Endings() {
    static auto* endings = new TEndings;
    return *endings;
}

// A thread of its own for each opener, blocked in the wait: the opener is
// reaped as soon as it ends, whatever the thread that asked is doing, and
// the thread ends with it. It touches nothing the process frees at its end.
void WatchOpener(std::uint64_t Number, std::future<pid_t> Started) {
    pid_t pid = -1;
    try {
        pid = Started.get();
    } catch (const std::future_error&) {
        // The start failed before a process was made.
    }
    if (pid <= 0) return;
    TEndedOpener end{Number, 0, 0};
    while (::waitpid(pid, &end.Status, 0) < 0)
        if (errno != EINTR) {
            end.WaitError = errno;
            break;
        }
    TEndings& endings = Endings();
    {
        std::lock_guard hold(endings.Lock);
        endings.Ended.push_back(end);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(endings.WakeupFd, &one, sizeof one);
}

// What became of Opener, as its OnEnd is told it.
AnsiString Outcome(const TRunningOpener& Opener, const TEndedOpener& End) {
    if (End.WaitError)
        return "Программа "_cp + Opener.Command + " не ответила (код ошибки "_cp + IntToStr(End.WaitError) +
               ")."_cp;
    if (WIFEXITED(End.Status))
        return WEXITSTATUS(End.Status) == 0
                   ? AnsiString()
                   : NotOpened(Opener.Command, Opener.Target, WEXITSTATUS(End.Status));
    return "Программа "_cp + Opener.Command + " прервана (сигнал "_cp + IntToStr(WTERMSIG(End.Status)) +
           ")."_cp;
}

} // namespace

void SetShellOpenCommandOverride(const AnsiString& Command) {
    gCommand = Command;
}

int ShellOpenWakeupFd() {
    return Endings().WakeupFd;
}

void ShellOpen(const AnsiString& Target, TComponent* Asker, TShellOpenOutcome OnEnd) {
    const AnsiString command = gCommand.empty() ? AnsiString("xdg-open") : gCommand;
    auto tell = [&](const AnsiString& Error) {
        if (OnEnd) OnEnd(Error);
    };
    // Without the descriptor the end could never be told.
    if (ShellOpenWakeupFd() < 0) return tell(NotStarted(command, Endings().WakeupError));
    // The opener takes a file as the system names it; an address is the same
    // bytes when it is plain ASCII, as addresses are.
    std::string program = SystemFileName(command), target = SystemFileName(Target);
    std::vector<char*> argv{program.data(), target.data(), nullptr};
    // The watcher before the opener: an opener nobody waits for would stay a
    // zombie once it ends.
    const std::uint64_t number = ++gLastNumber;
    std::promise<pid_t> started;
    try {
        std::thread watcher(WatchOpener, number, started.get_future());
        // Named before the opener starts, so whoever looks for it once this
        // returns finds it until the opener has ended.
        ::pthread_setname_np(watcher.native_handle(), "shell-open");
        watcher.detach();
    } catch (const std::system_error& e) {
        return tell(NotStarted(command, e.code().value()));
    }
    pid_t pid = 0;
    // The opener may outlive the program: it gets none of the program's files,
    // or it would keep the database engine's (which lack close-on-exec) and
    // their locks, and the next start would find the database held.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    // The opener is the user's program: it starts under the user's own
    // umask where the program runs under another (KeepOwnersRights).
    const std::optional<mode_t> userUmask = ChangedUserUmask();
    const mode_t ownUmask = userUmask ? ::umask(*userUmask) : 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    if (userUmask) ::umask(ownUmask);
    posix_spawn_file_actions_destroy(&files);
    started.set_value(spawned == 0 ? pid : -1);
    if (spawned != 0) return tell(NotStarted(command, spawned));
    // The watcher reaps it all the same when nobody is to be told.
    if (!OnEnd) return;
    Running().emplace(number, TRunningOpener{command, Target,
                                             Asker ? std::make_unique<TComponentWatch>(Asker) : nullptr,
                                             std::move(OnEnd)});
}

void DeliverShellOpenOutcomes() {
    TEndings& endings = Endings();
    // Emptied first: an opener that ends from here on wakes the loop again.
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(endings.WakeupFd, &count, sizeof count);
    std::vector<TEndedOpener> ended;
    {
        std::lock_guard hold(endings.Lock);
        ended.swap(endings.Ended);
    }
    TFirstError first;
    for (const TEndedOpener& end : ended) {
        // Taken out before it is told: telling may run an event loop that
        // tells the next ones.
        auto node = Running().extract(end.Number);
        if (node.empty()) continue;
        const TRunningOpener& opener = node.mapped();
        if (opener.Asker && !opener.Asker->Target()) continue;
        first.Run([&] { opener.OnEnd(Outcome(opener, end)); });
    }
    first.RaiseIfAny();
}
