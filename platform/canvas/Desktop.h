// Whether a desktop answers where the program runs, so that the toolkit can
// show its windows there; a program never falls back on drawing unseen.
#pragma once

#include "platform/rtl/SysUtils.h"

// The exit status of a program that found no desktop to show itself on.
constexpr int kNoDesktopExitCode = 1;

// Why no window of the program could be seen, in Russian, with what to do:
// no desktop named (neither DISPLAY nor WAYLAND_DISPLAY), or none
// answering at the names given. Empty when one answers, or when a platform
// was chosen with QT_QPA_PLATFORM (tests and benchmarks choose one).
AnsiString DesktopProblem();

// The same whatever QT_QPA_PLATFORM says, and a text of its own when a
// desktop answers but the toolkit could not start on it anyway.
AnsiString DesktopProblemOfToolkit();
