// What the printer and the print dialogs share: what the user is told of a
// print system that does not answer.
#pragma once

#include "platform/gui/Printers.h"

// The print system did not answer in time (of the printer Printer, when
// one was asked): nothing was printed.
AnsiString PrintSystemNoAnswerText(const AnsiString& Printer);
