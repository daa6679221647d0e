// Process handles through the kernel's process descriptors, opened by the
// system call itself: the C library's wrappers are not declared alike on
// every machine.
#include "platform/win/ProcessHandle.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

TProcessHandle::TProcessHandle(pid_t Pid) : FPid(Pid) {
    // The descriptor is closed on exec by the kernel itself.
    if (Pid > 0) FFd = int(::syscall(SYS_pidfd_open, Pid, 0));
}

TProcessHandle::~TProcessHandle() {
    if (FFd >= 0) ::close(FFd);
}

bool TProcessHandle::WaitForEnd(TClock::time_point Until) const {
    if (FPid <= 0) return true;
    for (;;) {
        // Rounded up, so that a wait never ends before its bound.
        const long long left = std::chrono::ceil<std::chrono::milliseconds>(Until - TClock::now()).count();
        if (FFd >= 0) {
            pollfd p{FFd, POLLIN, 0};
            const int n = ::poll(&p, 1, int(std::clamp<long long>(left, 0, 1 << 30)));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
            if (n == 0 && left <= 0) return false;
            continue;
        }
        siginfo_t info{};
        const int rc = ::waitid(P_PID, id_t(FPid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (rc == 0 && info.si_pid == FPid) return true;
        if (rc < 0 && errno == ECHILD) return true; // reaped already
        if (left <= 0) return false;
        ::poll(nullptr, 0, int(std::min<long long>(left, 20)));
    }
}

bool TProcessHandle::Signal(int Signal) const {
    if (FFd >= 0) return ::syscall(SYS_pidfd_send_signal, FFd, Signal, nullptr, 0) == 0;
    return FPid > 0 && ::kill(FPid, Signal) == 0;
}
