// The paper sources of a print-system queue, which the toolkit's printer
// does not name here: read from the queue's driver description, else from
// what the queue itself says it supports; the values a queue takes for a
// job's option; and whether the print system takes a job, or holds it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

// One source: the job option that chooses it and its value, its name for
// the user, and whether the driver takes it when none is chosen.
struct TCupsInputSlot {
    std::string Option;
    std::string Value;
    AnsiString Text;
    bool Default = false;
};

// The sources of the queue Printer, in the driver's order; empty when it
// names none or the print system cannot be asked.
std::vector<TCupsInputSlot> CupsInputSlots(const AnsiString& Printer);
// The values the queue Printer takes for the job option Option (such as
// "job-sheets"), as the print system names them; empty when it takes none
// or cannot be asked.
std::vector<std::string> CupsSupportedValues(const AnsiString& Printer, const char* Option);

// Why the print system refuses a job, as the user can act on it.
enum class TCupsRefusalKind {
    None,
    NotAccepting, // the queue is closed to jobs
    NoQueue,      // no such queue any more
    NotAllowed,   // the user may not print there
    Options,      // the job's options are not the queue's
    TooLarge,
    Busy,      // too many jobs, or for now
    NoService, // the scheduler cannot be reached
    Other,
};
// A refusal and the print system's own words for it (for a queue closed to
// jobs, the reason its administrator gave), in the program's code page.
struct TCupsRefusal {
    TCupsRefusalKind Kind = TCupsRefusalKind::None;
    AnsiString Words;
    explicit operator bool() const { return Kind != TCupsRefusalKind::None; }
};
// Whether the queue Printer refuses jobs now; none when it takes them or
// the print system cannot be asked (handing the job over tells then).
TCupsRefusal CupsQueueRefusal(const AnsiString& Printer);
// The reason given when the queue Printer was stopped (empty when none was
// given): it takes jobs and holds them until it goes on. Nothing when it
// prints or the print system cannot be asked.
std::optional<AnsiString> CupsQueueStopped(const AnsiString& Printer);
// The print system's answer to the job handed over last on this thread,
// to the queue Printer: the toolkit hands a document over when it ends and
// keeps no answer, which the client library holds for the thread until
// its next request. None when the job was taken.
TCupsRefusal CupsJobRefusal(const AnsiString& Printer);
