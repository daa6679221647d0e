// The list the models' invariant checkers collect their faults in, the
// switch of checking builds and VERIFY, the cheap check between an
// operation's steps that reports through the same list.
#pragma once

#include "platform/rtl/SysUtils.h"

// Whether this build checks its models inside their operations: on in Debug
// and sanitized builds (the CMake option LUVORA_CHECKS).
#ifdef LUVORA_CHECKS
inline constexpr bool CheckingBuild = true;
#else
inline constexpr bool CheckingBuild = false;
#endif

// Faults found by a checker, told as one text separated by "; ". Only the
// first Limit are kept: past them a fault is mostly what an earlier one
// dragged along, and a checker may stop looking once the list is full.
class TFaultList {
public:
    explicit TFaultList(int Limit) : FLimit(Limit) {}

    void Add(const AnsiString& Fault);
    bool Full() const { return FCount >= FLimit; }
    bool Empty() const { return FCount == 0; }
    // Every fault added, also those past the limit.
    int Count() const { return FCount; }
    const AnsiString& Text() const { return FText; }

    // Faults added until Leave(saved) are told after "Where: ", as those of
    // a nested document are; nesting adds up.
    AnsiString Enter(const AnsiString& Where);
    void Leave(AnsiString Saved);

private:
    AnsiString FText;
    AnsiString FWhere;
    int FLimit;
    int FCount = 0;
};

// A precondition that VERIFY found broken in a checking build.
class EInvariantBroken : public Exception {
public:
    using Exception::Exception;
};

// Raises EInvariantBroken naming File, Line and the broken Condition.
[[noreturn]] void VerifyFailed(const char* Condition, const char* File, int Line);

// Checks Condition in a checking build; elsewhere it is not even evaluated.
#ifdef LUVORA_CHECKS
#define VERIFY(Condition) ((Condition) ? void() : VerifyFailed(#Condition, __FILE__, __LINE__))
#else
#define VERIFY(Condition) ((void)sizeof(!(Condition)))
#endif
