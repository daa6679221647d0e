// An editable editor and a plain-text program (xclip) sharing the system
// clipboard of a real X server: text the program offers is pasted with
// Ctrl+V, and what the editor copies with Ctrl+C is what the program reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/import/RVRTFEditInsertion.h"

namespace {

// What the plain-text program reads from the clipboard, line ends as LF.
QString ReadWithXclip() {
    FILE* pipe = popen("timeout 5 xclip -selection clipboard -o -t UTF8_STRING 2>/dev/null", "r");
    if (!pipe) return {};
    QByteArray bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.append(buffer, qsizetype(n));
    pclose(pipe);
    return QString::fromUtf8(bytes).remove('\r');
}

TEST(EditorOnScreen, PastesFromAndCopiesToAPlainTextProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (std::system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is not installed (tools/setup.sh installs it)";
    const std::string file = ::testing::TempDir() + "paste_on_screen.txt";
    std::ofstream(file, std::ios::binary) << "Привет\nмир";
    TScreenDriver driver;
    const int result = driver.Run(
        [] {
            RegisterRTFInsertion();
            return RunEditorWindow(u"ab");
        },
        [&](TScreenDriver& D) {
            D.WaitForWindow<TForm>("the editor's window");
            D.WaitFor("the editor", [] { return ShownEditor() != nullptr; });
            TZoroZudoEdit* editor = ShownEditor();
            auto shows = [&](const QString& Expected, const char* What) {
                D.WaitFor(
                    What, [&] { return DocumentText(*editor) == Expected; }, 10);
            };
            // The program owns the clipboard until another takes it.
            ASSERT_EQ(std::system(("xclip -selection clipboard -i < '" + file + "' >/dev/null 2>&1").c_str()),
                      0);
            D.Click(editor, 40, 12);
            D.Key("ctrl+End ctrl+v");
            shows(QString::fromUtf8("abПривет\nмир"), "the program's text pasted");
            D.Key("ctrl+Home ctrl+shift+End ctrl+c");
            // Read here, not on the GUI thread: the editor must answer xclip.
            const QString expected = QString::fromUtf8("abПривет\nмир");
            QString read;
            for (int i = 0; i < 50 && read != expected; ++i) {
                if (i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
                read = ReadWithXclip();
            }
            EXPECT_EQ(read.toStdString(), expected.toStdString()) << "the editor's text read by the program";
            D.Key("ctrl+z");
            shows("ab", "the paste undone");
            D.Picture("pasted");
            D.OnGui<int>([&] {
                EXPECT_EQ(CheckEditInvariants(*editor->EditData()), "");
                return 0;
            });
            D.Key("alt+F4");
        });
    std::remove(file.c_str());
    EXPECT_EQ(result, 0);
}

} // namespace
