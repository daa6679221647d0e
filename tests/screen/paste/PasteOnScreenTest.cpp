// An editable editor and a plain-text program (xclip) sharing the system
// clipboard of a real X server: text the program offers is pasted with
// Ctrl+V, what the editor copies with Ctrl+C is what the program reads, and
// a picture the program offers goes in as a picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <QImage>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "support/OutsideProgram.h"
#include "support/TestSupport.h"

namespace {

int RunPasteWindow() {
    RegisterRTFInsertion();
    return RunEditorWindow(u"ab");
}

// The size of the document's picture; empty when it holds none.
QSize PictureSize(TZoroZudoEdit& Editor) {
    TRVEditRVData& data = *Editor.EditData();
    for (int i = 0; i < data.ItemCount(); ++i)
        if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(data.GetItem(i)))
            return QSize(item->GetGraphic()->Width(), item->GetGraphic()->Height());
    return {};
}

// The file name the document's picture keeps.
std::string PictureFileName(TZoroZudoEdit& Editor) {
    TRVEditRVData& data = *Editor.EditData();
    for (int i = 0; i < data.ItemCount(); ++i)
        if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(data.GetItem(i))) return item->ImageFileName;
    return {};
}

// What the plain-text program reads from the clipboard, line ends as LF.
QString ReadWithXclip() {
    const std::string bytes =
        RunOutside("xclip -selection clipboard -o -t UTF8_STRING 2>/dev/null", 30).Output;
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).remove('\r');
}

TEST(EditorOnScreen, PastesFromAndCopiesToAPlainTextProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!HasProgram("xclip")) GTEST_SKIP() << "xclip is not installed (tools/setup.sh installs it)";
    // Files of this run's own: the other locale's run may go beside it.
    TTempFolder folder;
    const std::string file = folder.Path() + "paste_on_screen.txt";
    std::ofstream(file, std::ios::binary) << "Привет\nмир";
    const std::string picture = folder.Path() + "paste_on_screen.png";
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    ASSERT_TRUE(image.save(QString::fromStdString(picture), "PNG"));
    const std::string bitmap = folder.Path() + "paste_on_screen.bmp";
    ASSERT_TRUE(image.save(QString::fromStdString(bitmap), "BMP"));
    TScreenDriver driver;
    const int result = driver.Run(RunPasteWindow, [&](TScreenDriver& D) {
        D.WaitForWindow<TForm>("the editor's window");
        D.WaitFor("the editor", [] { return ShownEditor() != nullptr; });
        TZoroZudoEdit* editor = ShownEditor();
        auto shows = [&](const QString& Expected, const char* What) {
            D.WaitFor(
                What, [&] { return DocumentText(*editor) == Expected; }, 10);
        };
        // The program owns the clipboard until another takes it.
        ASSERT_EQ(RunOutside("xclip -selection clipboard -i < '" + file + "' >/dev/null 2>&1", 30).Exit, 0);
        D.Click(editor, 40, 12);
        D.Key("ctrl+End ctrl+v");
        shows(QString::fromUtf8("abПривет\nмир"), "the program's text pasted");
        D.Key("ctrl+Home ctrl+shift+End ctrl+c");
        // Read here, not on the GUI thread: the editor must answer xclip.
        const QString expected = QString::fromUtf8("abПривет\nмир");
        // A busy machine may answer late: a minute by the clock.
        QString read = ReadWithXclip();
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(60 * TScreenDriver::Patience());
        while (read != expected && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            read = ReadWithXclip();
        }
        EXPECT_EQ(read.toStdString(), expected.toStdString()) << "the editor's text read by the program";
        D.Key("ctrl+z");
        shows("ab", "the paste undone");
        D.Picture("pasted");

        ASSERT_EQ(
            RunOutside("xclip -selection clipboard -t image/png -i < '" + picture + "' >/dev/null 2>&1", 30)
                .Exit,
            0);
        D.Key("ctrl+End ctrl+v");
        D.WaitFor(
            "the program's picture pasted", [&] { return PictureSize(*editor) == QSize(48, 32); }, 10);
        D.Picture("pasted picture");
        D.Key("ctrl+z");
        D.WaitFor(
            "the picture's paste undone", [&] { return PictureSize(*editor).isEmpty(); }, 10);

        // A file copied in a file manager: its address, and no text.
        const std::string list =
            "printf 'file://" + bitmap + "\\r\\n' | xclip -selection clipboard -t text/uri-list -i";
        ASSERT_EQ(RunOutside(list + " >/dev/null 2>&1", 30, "xclip").Exit, 0);
        D.Key("ctrl+v");
        D.WaitFor(
            "the program's picture file pasted", [&] { return PictureSize(*editor) == QSize(48, 32); }, 10);
        D.OnGui<int>([&] {
            EXPECT_EQ(DocumentText(*editor).toStdString(), "ab") << "the file's address is no text";
            EXPECT_EQ(PictureFileName(*editor), bitmap);
            return 0;
        });
        D.Picture("pasted file");
        D.Key("ctrl+z");
        D.WaitFor(
            "the file's paste undone", [&] { return PictureSize(*editor).isEmpty(); }, 10);
        D.OnGui<int>([&] {
            EXPECT_EQ(CheckEditInvariants(*editor->EditData()), "");
            return 0;
        });
        D.CloseWindow("the editor's window");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
