// The paper sources of a print-system queue, which the toolkit's printer
// does not name here: read from the queue's driver description, else from
// what the queue itself says it supports; and the values a queue takes for
// a job's option.
#pragma once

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
