// Whether a desktop answers where the program runs, so that the toolkit can
// show its windows there; a program never falls back on drawing unseen.
#pragma once

#include <chrono>

#include "platform/rtl/SysUtils.h"

// The exit status of a program that found no desktop to show itself on.
constexpr int kNoDesktopExitCode = 1;

// How long an X server that took the connection is waited for: its hello
// takes milliseconds, also over a forwarding and on a loaded machine.
constexpr std::chrono::seconds kDesktopAnswerWait{5};

// Why no window of the program could be seen, in Russian, with what to do:
// no desktop named (neither DISPLAY nor WAYLAND_DISPLAY), or none
// answering at the names given, or an X server that took the connection and
// said nothing within kDesktopAnswerWait (nothing else runs meanwhile).
// Empty when one answers, or when QT_QPA_PLATFORM chose a platform that
// shows nothing on a desktop (tests and benchmarks choose offscreen); a
// platform of the desktop ("xcb", "wayland") is asked for its own.
AnsiString DesktopProblem();

// The same whatever QT_QPA_PLATFORM says, and a text of its own when a
// desktop answers but the toolkit could not start on it anyway.
AnsiString DesktopProblemOfToolkit();
