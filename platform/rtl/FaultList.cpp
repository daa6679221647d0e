// The checkers' fault list and the report of a broken VERIFY.
#include "platform/rtl/FaultList.h"

#include <utility>

// Joins faults into one text, each behind the places Enter has set, and keeps counting past the
// limit so that Full and Count stay right. VerifyFailed words its single fault through the same
// list.
void TFaultList::Add(const AnsiString& Fault) {
    if (++FCount > FLimit) return;
    if (!FText.empty()) FText += "; ";
    FText += FWhere + Fault;
}

AnsiString TFaultList::Enter(const AnsiString& Where) {
    // Returns the old prefix for Leave; entering A, then B makes it "A: B: ".
    return std::exchange(FWhere, FWhere + Where + ": ");
}

void TFaultList::Leave(AnsiString Saved) {
    FWhere = std::move(Saved);
}

void VerifyFailed(const char* Condition, const char* File, int Line) {
    TFaultList faults(1);
    faults.Add(AnsiString(File) + ":" + std::to_string(Line) + ": " + Condition);
    throw EInvariantBroken("Precondition broken: " + faults.Text());
}
