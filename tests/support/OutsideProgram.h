// Outside programs run by the tests, each in a process group of its own and
// ended with all of it at a bound, so that no program that hangs hangs a test.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win/ProcessHandle.h"

// What a program run by RunOutside did: its exit status (-1 when it could not
// run, was ended by a signal or ran past its bound) and its standard output.
struct TOutsideResult {
    int Exit = -1;
    std::string Output;
    bool RanPastBound = false;
};

// Runs Command through the shell in a process group of its own, its input
// from /dev/null and its errors where the test's go. At Seconds (on a quiet
// machine; times the tests' patience) the whole group gets SIGTERM, then
// SIGKILL, and the test fails in one line naming Name (the command's first
// word when empty) and the bound. A program the command leaves behind in the
// background keeps running after a timely end.
TOutsideResult RunOutside(const std::string& Command, int Seconds, const std::string& Name = "");

// An outside program that runs beside the test, such as a server, in a
// process group of its own; its group is ended with the object, and when
// the test program quits at once (std::quick_exit, which runs no
// destructors).
class TOutsideProcess {
public:
    // Argv[0] is looked up on the path; Output, when not empty, takes the
    // program's output and errors.
    explicit TOutsideProcess(const std::vector<std::string>& Argv, const std::string& Output = "");
    ~TOutsideProcess();
    TOutsideProcess(const TOutsideProcess&) = delete;
    TOutsideProcess& operator=(const TOutsideProcess&) = delete;

    bool Started() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }
    // Whether the program has ended; it is then reaped.
    bool Ended();
    // Ends the group now: SIGTERM, and SIGKILL to what outlives a short grace.
    void End();

private:
    pid_t FPid = -1;
    std::unique_ptr<TProcessHandle> FHandle;
    bool FReaped = false;
};

// Whether Name is a program on the path.
bool HasProgram(const std::string& Name);
