// The shell's "open" verb: a file or an address handed to the program the
// user's desktop opens it with, which runs on by itself while the program
// goes on; what became of it is told when it ends.
#pragma once

#include <functional>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

// What became of an opener: empty when it opened its target, else why not,
// a sentence in Russian as the user is told it (no browser set up, no such
// file).
using TShellOpenOutcome = std::function<void(const AnsiString& Error)>;

// Opens Target (a path or an address) with the desktop's opener and returns
// without waiting for it. OnEnd hears the outcome: at once, inside this
// call, when the opener cannot be started; else once the opener has ended,
// however late, through DeliverShellOpenOutcomes on the thread that called
// this one. Once Asker (when given) is freed, nothing more is told. The
// opener is never stopped: it may run the user's browser in the foreground.
void ShellOpen(const AnsiString& Target, TComponent* Asker = nullptr, TShellOpenOutcome OnEnd = {});

// A descriptor that turns readable when an opener has ended, for the event
// loop of the thread that starts them to watch (the GUI layer's does); -1
// when the system gives none, and then no opener is started.
int ShellOpenWakeupFd();
// Tells the outcomes of the openers that ended since, each once, on the
// thread that started them; an error of one OnEnd is raised after the
// others were told.
void DeliverShellOpenOutcomes();

// The opener (default "xdg-open", found on the PATH); tests name their own.
// An empty text brings back the default.
void SetShellOpenCommandOverride(const AnsiString& Command);
