// An editable editor on a real X server, under the locale of the run, with
// a word longer than its line: clicks and keys sent through the window
// system put the caret on either side of the wrap inside the word.
#include <gtest/gtest.h>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"

namespace {

// A word longer than the window's line wraps inside itself: clicks and keys
// reach the end of the first line and the start of the second, which are
// one place in the word, and a step across the wrap moves on by a letter.
TEST(EditorOnScreen, TheCaretStandsOnEitherSideOfAWrapInsideAWord) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    std::u16string word;
    for (int i = 0; i < 6; ++i)
        word += u"abcdefghijklmnopqrstuvwxyz";
    TScreenDriver driver;
    const int result = driver.Run(
        [&] { return RunEditorWindow(word); },
        [](TScreenDriver& D) {
            TZoroZudoEdit& editor = WaitForEditor(D);
            // In the widget's pixels: where the first line ends, the middle of
            // each line, a pixel into the second line's first letter (left of
            // the text lies the margin, where a click selects lines).
            struct TLines {
                int EndX, FirstY, SecondY, Left, Length, Next;
            };
            const TLines lines = D.OnGui<TLines>([&] {
                TRVEditRVData& data = *editor.EditData();
                const TRVDrawLineInfo& first = *data.DrawItems[0];
                const TRVDrawLineInfo& second = *data.DrawItems[1];
                EXPECT_EQ(first.ItemNo, second.ItemNo);
                EXPECT_EQ(second.Offs, first.Offs + first.Length) << "wrapped inside the word";
                const TPoint client = editor.ClientOffset();
                const int dx = client.X - data.GetHOffs(), dy = client.Y - data.GetVOffs();
                return TLines{first.Left + first.Width + dx,
                              first.Top + first.Height / 2 + dy,
                              second.Top + second.Height / 2 + dy,
                              second.Left + 1 + dx,
                              first.Length,
                              second.Offs};
            });
            // The caret as drawing item:offset, and its offset in the word.
            auto caretIs = [&](const std::string& What, const std::string& Expected) {
                std::string seen;
                D.WaitFor(
                    What,
                    [&] {
                        TRVEditRVData& data = *editor.EditData();
                        const TRVCharPos* p = data.CurrentCharPos();
                        seen = p ? std::to_string(p->DrawItem) + ":" + std::to_string(p->DrawItemOffset) +
                                       " " + std::to_string(data.GetCaretItemOffset())
                                 : "none";
                        return seen == Expected;
                    },
                    [&] { return "the caret at " + seen; }, 10);
            };
            const std::string end = std::to_string(lines.Length + 1), next = std::to_string(lines.Next);
            D.Click(&editor, lines.EndX + 2, lines.FirstY);
            caretIs("a click right of the first line: its end", "0:" + end + " " + next);
            D.Key("Right");
            caretIs("Right across the wrap: past the next letter", "1:2 " + std::to_string(lines.Next + 1));
            D.Key("Home");
            caretIs("Home: the start of the second line", "1:1 " + next);
            D.Key("Left");
            caretIs("Left across the wrap: before the last letter of the first line",
                    "0:" + std::to_string(lines.Length) + " " + std::to_string(lines.Next - 1));
            D.Key("End");
            caretIs("End: the end of the first line", "0:" + end + " " + next);
            D.Picture("caret-at-the-first-lines-end");
            D.Key("shift+Right");
            D.WaitFor("Shift+Right across the wrap: the letter after it selected", [&] {
                int s, so, e, eo;
                editor.EditData()->GetSelectionBounds(s, so, e, eo, true);
                return editor.EditData()->SelectionExists() && so == lines.Next && eo == lines.Next + 1;
            });
            D.Click(&editor, lines.Left, lines.SecondY);
            caretIs("a click on the second line's first letter: its start", "1:1 " + next);
            D.Picture("caret-at-the-second-lines-start");
            D.Key("Up");
            caretIs("Up from there: the start of the first line", "0:1 1");
            D.OnGui<int>([&] {
                EXPECT_EQ(CheckEditInvariants(*editor.EditData()), "");
                return 0;
            });
            D.CloseWindow("the editor's window");
        });
    EXPECT_EQ(result, 0);
}

} // namespace
