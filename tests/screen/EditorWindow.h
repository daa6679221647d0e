// An editable editor alone in a window on the screen, shared by the screen
// tests that type, paste and edit into one.
#pragma once

#include <QString>
#include <functional>
#include <string>

class TScreenDriver;
class TZoroZudoEdit;

// Runs the window's message loop until it closes: one 14-point Unicode text
// style, one paragraph holding FirstText, the caret in the editor. Fill,
// when given, adds to the document before it is formatted.
int RunEditorWindow(const std::u16string& FirstText, const std::function<void(TZoroZudoEdit&)>& Fill = {});

// The editor of the running window; nullptr before it shows and after it
// closes.
TZoroZudoEdit* ShownEditor();

// Waits for the running window with the window system's keyboard focus and
// for its editor focused in the active program, so that a key pressed next
// reaches the editor; answers the editor.
TZoroZudoEdit& WaitForEditor(TScreenDriver& D);

// The document's text, paragraphs on lines of their own.
QString DocumentText(TZoroZudoEdit& Editor);
