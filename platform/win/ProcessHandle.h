// A handle on one process that stays that process's after it is reaped, so
// that a wait or a signal never reaches another process given its number.
#pragma once

#include <sys/types.h>

#include <chrono>

class TProcessHandle {
public:
    using TClock = std::chrono::steady_clock;

    // Opens a handle on Pid; Valid() is false where the process is gone or
    // the kernel has no process descriptors.
    explicit TProcessHandle(pid_t Pid);
    ~TProcessHandle();
    TProcessHandle(const TProcessHandle&) = delete;
    TProcessHandle& operator=(const TProcessHandle&) = delete;

    bool Valid() const { return FFd >= 0; }
    // The descriptor, readable once the process has ended, for a poll beside
    // other descriptors; -1 when not valid.
    int Fd() const { return FFd; }
    // Waits until the process has ended or Until has passed, without reaping
    // it; true when it ended. Without a handle only a child of this process
    // can be waited for, in short steps.
    bool WaitForEnd(TClock::time_point Until) const;
    // Sends Signal to this very process; false when it could not be sent.
    // Without a handle it goes by number, so the caller must not have reaped
    // the process then.
    bool Signal(int Signal) const;

private:
    pid_t FPid;
    int FFd = -1;
};
