// Saves killed at each system call they make in turn, as SIGKILL ends a
// process wherever it is, and what each left checked against the next save.
#pragma once

#include <functional>
#include <string>

// Where a traced piece of work ended.
struct TKillPoint {
    enum TWay {
        Untraceable, // the system lets no process trace its child here
        Killed,      // at the stop asked for
        Ended,       // before it: Work returned ExitCode
    } Way = Untraceable;
    long Call = -1;     // the system call's number at the kill
    bool Entry = false; // killed as the call began, before it ran
    int ExitCode = -1;
};

// Runs Work in a child process traced by this one and kills the child with
// SIGKILL at its Stop-th stop at a system call (from 0; a call's start and
// its return are a stop each).
TKillPoint KillAtSystemCall(const std::function<int()>& Work, int Stop);

// What saves killed at each of their system calls in turn left, checked.
struct TKilledSaves {
    bool Traced = true;  // false: the system lets no process trace its child here
    std::string Problem; // what went wrong at which kill; empty when all held
    int Kills = 0;
    int Marked = 0; // kills after which the target held the new bytes and still its mark
};

// A save of Target (a file in Folder, system names) killed at each of its
// system calls in turn. Prepare puts back what Folder held before the save
// (Target with its old bytes, or nothing); Save(Next) saves Target as the
// program does and answers whether it did: the save killed writes Saved, the
// next save Next. After each kill every part file of Target's left carries
// the program's mark, and Target holds what it held or Saved whole; the user
// keeps it as Kept (another name in Folder, of a part file's shape), and the
// next save leaves nothing beside Target and Kept, Kept as it was and Target
// holding Next with no mark.
TKilledSaves CheckSavesKilledAtEveryCall(const std::string& Folder, const std::string& Target,
                                         const std::string& Kept, const std::function<void()>& Prepare,
                                         const std::function<bool(bool Next)>& Save, const std::string& Saved,
                                         const std::string& Next);
