// An editable editor and a plain-text program (xclip) sharing the system
// clipboard of a real X server: text the program offers is pasted with
// Ctrl+V, what the editor copies with Ctrl+C is what the program reads, and
// a picture the program offers goes in as a picture. Tables, one of them
// larger than the native reader may take, are copied and pasted through
// the system clipboard and moved with the mouse inside the editor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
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

// Waits until the clipboard offers Target. xclip takes the clipboard in a
// request it sends once it runs in the background, after the command has
// returned: a paste before that would take what the clipboard held before.
void WaitForClipboardTarget(const std::string& Target) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(60 * TScreenDriver::Patience());
    for (;;) {
        const std::string targets =
            RunOutside("xclip -selection clipboard -o -t TARGETS 2>/dev/null", 30).Output;
        if (("\n" + targets + "\n").find("\n" + Target + "\n") != std::string::npos) return;
        ASSERT_LT(std::chrono::steady_clock::now(), until)
            << "the clipboard never offered " << Target << "; it offered:\n"
            << targets;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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
        WaitForClipboardTarget("UTF8_STRING");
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
        WaitForClipboardTarget("image/png");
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
        WaitForClipboardTarget("text/uri-list");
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

// "one", a 2 x 2 table merged into one cell, "two", a 250 x 250 table
// merged into one cell, "three".
int RunTablesWindow() {
    // A second window of this program: its message loop starts afresh.
    Application->Initialize();
    RegisterRTFInsertion();
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    return RunEditorWindow(u"one", [](TZoroZudoEdit& Editor) {
        TRVEditRVData& data = *Editor.EditData();
        auto addTable = [&data](int Side, const char16_t* Text) {
            auto table = std::make_unique<TRVTableItemInfo>(Side, Side, &data);
            table->MergeCells(0, 0, Side, Side);
            TRVTableItemInfo* added = table.get();
            data.AddItem("", std::move(table));
            TRVTableCellData& cell = *added->GetCell(0, 0);
            cell.Clear();
            cell.AddWideTextTag(Text, 0, 0, 0);
        };
        addTable(2, u"small");
        data.AddWideTextTag(u"two", 0, 0, 0);
        addTable(250, u"cell");
        data.AddWideTextTag(u"three", 0, 0, 0);
    });
}

// The tables of the document: rows x columns and the covering cell's text.
std::vector<std::string> Tables(TZoroZudoEdit& Editor) {
    std::vector<std::string> out;
    TRVEditRVData& data = *Editor.EditData();
    for (int i = 0; i < data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
            const TRVTableCellData& cell = *table->GetCell(0, 0);
            WideString text = cell.ItemCount() ? RawUnicodeToWide(cell.GetItemText(0)) : WideString();
            out.push_back(std::to_string(table->RowCount()) + "x" + std::to_string(table->ColCount()) + " " +
                          QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString());
        }
    return out;
}

// A point of the editor's client area inside the last character of item
// ItemNo's first line, or AtStart, left of its first character, or AtEnd,
// right of its end.
enum class TAt { Start, LastChar, End };
QPoint OnItem(TZoroZudoEdit& Editor, int ItemNo, TAt At) {
    TRVEditRVData& data = *Editor.EditData();
    int d = -1;
    data.GetItemFirstDrawItem(ItemNo, d);
    const TRVDrawLineInfo& item = *data.DrawItems[d];
    const int x = At == TAt::Start      ? item.Left + 1
                  : At == TAt::LastChar ? item.Left + item.Width - 3
                                        : item.Left + item.Width + 20;
    return QPoint(x - data.GetHOffs(), item.Top + item.Height / 2 - data.GetVOffs());
}

TEST(EditorOnScreen, TablesGoThroughTheSystemClipboardAndMoveWithTheMouseWithNothingLost) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(RunTablesWindow, [&](TScreenDriver& D) {
        D.WaitForWindow<TForm>("the editor's window");
        D.WaitFor("the editor", [] { return ShownEditor() != nullptr; });
        TZoroZudoEdit* editor = ShownEditor();
        const QString original = QStringLiteral("one\n\ntwo\n\nthree");
        const std::vector<std::string> tables{"2x2 small", "250x250 cell"};
        auto shows = [&](const QString& Text, const char* What) {
            D.WaitFor(
                What, [&] { return DocumentText(*editor) == Text; },
                [&] { return "the document " + DocumentText(*editor).toStdString(); }, 10);
        };
        auto sound = [&] {
            D.OnGui<int>([&] {
                EXPECT_EQ(CheckEditInvariants(*editor->EditData()), "");
                TRVEditRVData& data = *editor->EditData();
                for (int i = 0; i < data.ItemCount(); ++i)
                    if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
                        EXPECT_EQ(CheckTableInvariants(*table), "");
                    }
                return 0;
            });
        };
        ASSERT_EQ(D.OnGui<std::vector<std::string>>([&] { return Tables(*editor); }), tables);

        // Copied whole and pasted at the end: the large table comes back
        // with its cell, from the native data or from RTF.
        D.Click(editor, 20, 12);
        D.Key("ctrl+a ctrl+c ctrl+End ctrl+v");
        shows(original + original, "the document pasted after itself");
        D.OnGui<int>([&] {
            const std::vector<std::string> now = Tables(*editor);
            // Read from RTF, the rows and columns that hold nothing of their
            // own go.
            const std::vector<std::string> native{"2x2 small", "250x250 cell", "2x2 small", "250x250 cell"},
                fromRtf{"2x2 small", "250x250 cell", "1x1 small", "1x1 cell"};
            EXPECT_TRUE(now == native || now == fromRtf) << ::testing::PrintToString(now);
            return 0;
        });
        sound();
        D.Picture("tables pasted");
        D.Key("ctrl+z");
        shows(original, "the paste undone");

        // Dragged with the mouse: "ne", the small table and "tw" to the end
        // of "two".
        std::atomic<int> overs{0};
        D.Key("ctrl+Home");
        D.OnGui([&] {
            editor->OnOleDragOver = [&overs](TCustomZoroZudoEdit*, TShiftState, int, int, TRVOleDropEffects,
                                             TRVOleDropEffect&) { ++overs; };
            editor->SetSelectionBounds(0, 2, 2, 3);
        });
        QPoint from = D.OnGui<QPoint>([&] { return OnItem(*editor, 0, TAt::LastChar); });
        QPoint to = D.OnGui<QPoint>([&] { return OnItem(*editor, 2, TAt::End); });
        D.Drag(editor, from, to);
        shows(QStringLiteral("oone\n\ntw\n\nthree"), "the small table moved once");
        sound();
        D.Picture("small table moved");
        D.Key("ctrl+z");
        shows(original, "the move undone");
        EXPECT_EQ(D.OnGui<std::vector<std::string>>([&] { return Tables(*editor); }), tables);

        // "wo", the large table and "th" to the start of "one": moved once
        // when the native reader takes the table, else left where it was.
        D.Key("ctrl+Home");
        D.OnGui([&] {
            overs = 0;
            editor->SetSelectionBounds(2, 2, 4, 3);
            // The selection's end lies below the table: its start is shown.
            editor->ScrollTo(0);
        });
        from = D.OnGui<QPoint>([&] { return OnItem(*editor, 2, TAt::LastChar); });
        to = D.OnGui<QPoint>([&] { return OnItem(*editor, 0, TAt::Start); });
        D.Picture("large table selected");
        D.Drag(editor, from, to);
        D.WaitFor(
            "the drag over the editor", [&] { return overs > 0; }, 10);
        const QString moved = QStringLiteral("wo\n\nthone\n\ntree");
        const QString now = D.OnGui<QString>([&] { return DocumentText(*editor); });
        EXPECT_TRUE(now == original || now == moved) << now.toStdString();
        sound();
        D.Picture("large table dragged");
        if (now == moved) {
            D.Key("ctrl+z");
            shows(original, "the large move undone");
        }
        EXPECT_EQ(D.OnGui<std::vector<std::string>>([&] { return Tables(*editor); }), tables);
        D.CloseWindow("the editor's window");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
