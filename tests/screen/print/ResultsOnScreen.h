// The results window as the print screen tests meet it, and the print
// dialog opened over it.
#pragma once

#include <string>

class TScreenDriver;

// The folder of the window's database files and settings, set before it
// runs.
extern std::string gResultsFolder;

// The results window of a testee with one test, on fresh database files in
// gResultsFolder, as the program shows it: Ctrl+P prints without the
// preview. Runs until it closes.
int RunResultsWindow();

// Ctrl+P, until the print dialog has the keyboard focus: a click before the
// window system shows the dialog there goes to the window under it.
void ShowPrintDialog(TScreenDriver& D);
