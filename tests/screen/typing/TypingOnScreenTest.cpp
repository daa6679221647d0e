// An editable editor on a real X server, under the locale of the run: Latin
// and Russian letters typed through the keyboard, Enter, Backspace, arrows,
// a Shift+arrow selection typed over, undo and redo by their shortcuts; and
// Enter refused by the editor's options, with a beep.
#include <gtest/gtest.h>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"

namespace {

// Sends real keystrokes to an editor window and compares the whole document's text with what they
// must have made of it. Each test hands the driver two functions, one that opens the window and
// one that plays the script and closes it. The script's steps build on one another: every expected
// text takes in the edits before it, so a step can't be moved or dropped alone. Expected states
// are polled for, since keys take effect some time after they are sent.
TEST(EditorOnScreen, TypedKeysEditTheDocumentAndUndoAndRedo) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result =
        driver.Run([] { return RunEditorWindow(u""); },
                   [](TScreenDriver& D) {
                       D.WaitForWindow<TForm>("the editor's window");
                       D.WaitFor("the editor", [] { return ShownEditor() != nullptr; });
                       TZoroZudoEdit* editor = ShownEditor();
                       D.Click(editor, 40, 12);
                       // Compares the full text, so a lost, doubled or misplaced letter fails the
                       // step just as a missing edit does.
                       auto shows = [&](const QString& Expected, const char* What) {
                           D.WaitFor(
                               What, [&] { return DocumentText(*editor) == Expected; }, 10);
                       };
                       D.Type("Hello");
                       shows("Hello", "Latin letters typed");
                       D.Type(QString::fromUtf8(" мир"));
                       shows(QString::fromUtf8("Hello мир"), "Russian letters typed");
                       D.Key("Return");
                       D.Type("abc");
                       D.Key("BackSpace");
                       shows(QString::fromUtf8("Hello мир\nab"), "Enter and Backspace");
                       // The caret stands after "ab": Home takes it before the "a", Shift+Right
                       // selects that letter, and the "X" replaces it, giving "Xb".
                       D.Key("Home shift+Right");
                       D.Type("X");
                       shows(QString::fromUtf8("Hello мир\nXb"), "a selection typed over");
                       // End follows Up because the caret was after the "X", in the middle of the
                       // line above once moved; only then does "!" land after the last letter.
                       D.Key("Up End");
                       D.Type("!");
                       shows(QString::fromUtf8("Hello мир!\nXb"), "typing at the end of the line above");
                       // One undo must take back the "!" alone and leave the "X" typed before it,
                       // so moving the caret has to part the two typings.
                       D.Key("ctrl+z");
                       shows(QString::fromUtf8("Hello мир\nXb"), "the last typing undone");
                       D.Key("ctrl+y");
                       shows(QString::fromUtf8("Hello мир!\nXb"), "and redone");
                       D.Picture("typed");
                       D.OnGui<int>([&] {
                           EXPECT_TRUE(editor->Modified);
                           EXPECT_EQ(CheckEditInvariants(*editor->EditData()), "");
                           return 0;
                       });
                       D.CloseWindow("the editor's window");
                   });
    EXPECT_EQ(result, 0);
}

// Each Enter key the options refuse beeps once and changes nothing.
TEST(EditorOnScreen, RefusedReturnsBeepOnceEach) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(
        [] {
            // A second window of this program: its message loop starts afresh.
            Application->Initialize();
            return RunEditorWindow(
                u"abcd", [](TZoroZudoEdit& Editor) { Editor.EditorOptions |= rvoDoNotWantReturns; });
        },
        [](TScreenDriver& D) {
            TZoroZudoEdit& editor = WaitForEditor(D);
            // The caret goes between "c" and "d", where a Return let through would give "abc" and
            // "d" on two lines.
            D.Key("End Left");
            const int start = D.OnGui<int>([&] { return editor.BeepCount; });
            int beeps = 0;
            for (const char* key : {"Return", "shift+Return", "ctrl+Return"}) {
                D.Key(key);
                ++beeps;
                // Waiting for the exact count after each key ties a missing beep to the key that
                // failed to make it.
                D.WaitFor(
                    std::string(key) + " to beep once", [&] { return editor.BeepCount == start + beeps; },
                    10);
            }
            // Lets late beeps arrive before the final count, which must be the starting one plus
            // 3.
            D.Settle();
            D.WaitFor(
                "the text as it was", [&] { return DocumentText(editor) == "abcd"; }, 10);
            D.OnGui<int>([&] {
                EXPECT_EQ(editor.BeepCount, start + beeps) << "no beep more";
                EXPECT_FALSE(editor.Modified);
                EXPECT_EQ(CheckEditInvariants(*editor.EditData()), "");
                return 0;
            });
            D.CloseWindow("the editor's window");
        });
    EXPECT_EQ(result, 0);
}

} // namespace
