// The single-instance guard: a named mutex that marks a running copy of the
// program for as long as that copy lives, and a second one that it holds
// while it shows its windows, so that a copy started later knows whether
// the user can see the first.
#pragma once

#include "platform/rtl/FileLocks.h"
#include "platform/rtl/SysUtils.h"

// The name of the program's mutex.
inline constexpr const char* kInstanceMutexName = "TarvikLuvoraMutex2007";

class EInstanceGuardError : public Exception {
public:
    using Exception::Exception;
};

// Name with every "\" replaced by "_".
AnsiString MakeMutexName(const AnsiString& Name);
// Takes the mutex MakeMutexName(Name) for this process and keeps it until
// CloseInstanceHandle or the end of the program. False when another copy
// holds it; raises EInstanceGuardError when the mutex cannot be made, which
// says nothing about another copy.
bool IsFirstInstance(const AnsiString& Name);
// Lets the mutex go, and the mark of shown windows with it.
void CloseInstanceHandle();

// The copy holding the mutex marks whether it shows its windows: from its
// first window until its end begins. Nothing while it holds no mutex.
void MarkWindowsShown(bool Shown);
// After IsFirstInstance(Name) answered false: the copy that holds the
// mutex, when it shows no window (it starts, or ends and waits for the
// database engine, or was stopped); false when it shows its windows or
// cannot be seen.
bool FindInstanceWithoutWindows(const AnsiString& Name, TFileHolder& Holder);
