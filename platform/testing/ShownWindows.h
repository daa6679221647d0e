// Waiting for a window the program showed to reach the screen, for
// benchmarks that time start-up up to a window the user can see.
#pragma once

#include <chrono>

#include "platform/gui/Controls.h"

// Runs the event loop until Control's window is on the screen (true), or
// until TimeoutMs have passed (false); the pending events are handled then.
bool WaitUntilExposed(TWinControl* Control, int TimeoutMs = 5000);
// Runs the event loop until Control's window has been exposed and painted
// on the screen, and answers when that first paint ended: what the loop
// ran after it in the same pass (work a window leaves for after its first
// paint) is not counted. The time point's default value on timeout.
std::chrono::steady_clock::time_point WaitUntilPainted(TWinControl* Control, int TimeoutMs = 5000);
