// Killing a traced child at a chosen system call, and the check of what
// saves killed at each of their calls left.
#include "support/KilledSaves.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "support/TestSupport.h"

// Runs Work in a forked child and lets it go from one system call stop to the next, counted from
// 0, until stop number Stop, where it is killed. Each call normally stops twice, as it begins and
// as it returns. What Work changes in memory stays in the child; the caller sees only its files
// and its exit code.
TKillPoint KillAtSystemCall(const std::function<int()>& Work, int Stop) {
    TKillPoint point;
    const pid_t child = ::fork();
    if (child < 0) return point;
    if (child == 0) {
        // 126 marks a child that could not be traced; the parent then leaves Way as it was made.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
        ::raise(SIGSTOP);
        ::_exit(Work());
    }
    const auto wait = [&](int& Status) {
        while (::waitpid(child, &Status, 0) < 0)
            if (errno != EINTR) return false;
        return true;
    };
    int status = 0;
    if (!wait(status) || !WIFSTOPPED(status)) {
        if (WIFEXITED(status) && WEXITSTATUS(status) != 126) {
            point.Way = TKillPoint::Ended;
            point.ExitCode = WEXITSTATUS(status);
        }
        return point;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    // The signal is handed over when the child resumes, and 0 hands over none, so the child's own
    // SIGSTOP is dropped.
    int stops = 0, signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(long(signal)));
        signal = 0;
        if (!wait(status)) return point;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            point.Way = TKillPoint::Ended;
            // A death by signal becomes a code above 128, as in a shell: SIGSEGV, 11, gives 139.
            point.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return point;
        }
        // TRACESYSGOOD sets the 0x80 bit on system call stops only. Other stops skip the count, so
        // a signal does not shift the numbering.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // A signal of the work's own goes on to it.
            signal = WSTOPSIG(status);
            continue;
        }
        // A call's number comes with its start.
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) > 0) {
            point.Entry = info.op == PTRACE_SYSCALL_INFO_ENTRY;
            if (point.Entry) point.Call = long(info.entry.nr);
        }
        // With Stop 3, stops 0, 1 and 2 pass and the fourth kills.
        if (stops++ < Stop) continue;
        ::kill(child, SIGKILL);
        // Reaps the child, so that it is gone before the caller looks at its files.
        while (wait(status) && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
        point.Way = TKillPoint::Killed;
        return point;
    }
}

TKilledSaves CheckSavesKilledAtEveryCall(const std::string& Folder, const std::string& Target,
                                         const std::string& Kept, const std::function<void()>& Prepare,
                                         const std::function<bool(bool Next)>& Save, const std::string& Saved,
                                         const std::string& Next) {
    namespace fs = std::filesystem;
    TKilledSaves out;
    const auto fail = [&](const std::string& Problem) {
        out.Problem = Problem;
        return out;
    };
    const std::string name = fs::path(Target).filename().string(), kept = fs::path(Kept).filename().string();
    // Folder must end in a separator, as names are simply appended, and must hold nothing worth
    // keeping.
    const auto clear = [&] {
        for (const std::string& file : FileNamesIn(Folder))
            fs::remove(Folder + file);
    };
    // There is no upper limit: a child that makes 40 stops is killed in rounds 0 to 39, and in
    // round 40 it ends by itself, which returns.
    for (int stop = 0;; ++stop) {
        clear();
        Prepare();
        // Kept apart from the bytes, so that a missing file is not taken for an empty one.
        const bool old = fs::exists(Target);
        const std::string oldBytes = old ? ReadFileBytes(Target) : std::string();
        const TKillPoint point = KillAtSystemCall([&] { return Save(false) ? 0 : 1; }, stop);
        const std::string at = "killed at stop " + std::to_string(stop) + " (system call " +
                               std::to_string(point.Call) +
                               (point.Entry ? " as it began" : " as it returned") + "): ";
        switch (point.Way) {
        case TKillPoint::Untraceable:
            out.Traced = false;
            return out;
        case TKillPoint::Ended:
            if (point.ExitCode != 0)
                return fail("the save failed unkilled (" + std::to_string(point.ExitCode) + ")");
            if (ReadFileBytes(Target) != Saved) return fail("the save unkilled wrote something else");
            if (CarriesPartFileMark(Target)) return fail("the save unkilled left its mark on the file");
            if (FileNamesIn(Folder) != std::vector<std::string>{name})
                return fail("the save unkilled left files");
            clear();
            return out;
        case TKillPoint::Killed:
            break;
        }
        ++out.Kills;
        for (const std::string& file : FileNamesIn(Folder))
            if (file != name && !CarriesPartFileMark(Folder + file))
                return fail(at + "the part file " + file + " is unmarked");
        const bool there = fs::exists(Target);
        const std::string bytes = there ? ReadFileBytes(Target) : std::string();
        // A missing Target passes only if it was missing before; a partly written one fails.
        if (!(there == old && bytes == oldBytes) && !(there && bytes == Saved))
            return fail(at + "the file holds neither what it held nor what was saved");
        if (there && bytes == Saved && CarriesPartFileMark(Target)) ++out.Marked;
        // Moved aside, a Target that may still carry the mark must survive the next save, which
        // starts without one.
        if (there) fs::rename(Target, Kept);
        // This save runs in the test's own process, unkilled.
        if (!Save(true)) return fail(at + "the next save failed");
        std::vector<std::string> expected{name};
        if (there) expected.push_back(kept);
        // The lists are compared in order, so the expected names are sorted; Kept is among them
        // only if there was a Target to move.
        std::sort(expected.begin(), expected.end());
        const std::vector<std::string> left = FileNamesIn(Folder);
        if (left != expected) {
            std::string listed;
            for (const std::string& file : left)
                listed += " " + file;
            return fail(at + "after the next save the folder holds" + listed);
        }
        if (there && ReadFileBytes(Kept) != bytes) return fail(at + "the kept file changed");
        if (ReadFileBytes(Target) != Next) return fail(at + "the next save wrote something else");
        if (CarriesPartFileMark(Target)) return fail(at + "the next save left its mark on the file");
    }
}
