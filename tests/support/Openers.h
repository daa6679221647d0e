// Openers for SetShellOpenCommandOverride that a test holds for as long as
// it likes, and what a test sees of an opener: its process, the thread that
// waited for it and its outcome.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// Writes a script into Folder that notes its target and its process, then
// waits until the test releases it (a pipe it reads a line from, so no
// clock is involved) and ends with ExitCode, or, given Then, goes on as
// that program with the same arguments. Freeing it releases an opener
// still held, so none outlives its test.
class THeldOpener {
public:
    THeldOpener(const std::string& Folder, int ExitCode, const std::string& Then = {});
    ~THeldOpener();
    THeldOpener(const THeldOpener&) = delete;
    THeldOpener& operator=(const THeldOpener&) = delete;

    const std::string& Path() const { return FPath; }
    // Waits, with the suite's patience, until the opener runs and holds;
    // answers its process, 0 when it never came.
    pid_t WaitUntilHeld();
    // The target it was given; empty before it started.
    std::string Target() const;
    // Lets one held opener go on.
    void Release();
    // Waits, with the suite's patience, until the opener went on past the
    // hold: it was released, not ended from outside. False when it never
    // did.
    bool WaitUntilWentOn();

private:
    // Waits up to Bound until the opener told Count lines.
    bool ReadLines(std::size_t Count, std::chrono::milliseconds Bound);
    std::string FFolder, FPath, FGate;
    int FGateFd = -1, FToldFd = -1;
    std::string FTold; // what the opener told: its process, then "on"
};

// Whether process Pid still exists as a process, not a zombie.
bool ProcessRuns(pid_t Pid);
// Waits, with the suite's patience, until Pid is no child of this process
// any more, neither running nor a zombie: it ended and was reaped.
bool WaitUntilReaped(pid_t Pid);
// The threads of this process named Name.
int ThreadsNamed(const std::string& Name);
// Waits, with the suite's patience, until no thread of this process is
// named Name.
bool WaitUntilNoThreadNamed(const std::string& Name);

// Tells the openers' outcomes as the GUI layer's loop does, for a test
// without one: waits on ShellOpenWakeupFd, with the suite's patience, until
// Heard holds; false when it never did.
bool DeliverShellOpenOutcomesUntil(const std::function<bool()>& Heard);
