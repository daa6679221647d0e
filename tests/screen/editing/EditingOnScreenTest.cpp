// An editable editor on a real X server, under the locale of the run: Enter
// in a numbered list lays the numbers after it out anew, a selection made
// with Shift and an arrow is heard, and a word dragged with the mouse onto a
// closed table cell is refused and stays where it was; Backspace and Delete
// in text that may not change and in a read-only editor beep and leave the
// document unmodified.
#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/text/RVUni.h"

namespace {

std::atomic<int> gSelects{0};
TRVTableItemInfo* gTable = nullptr;

// Ten items of a decimal list after the first paragraph, then a 2 x 2
// table and an empty paragraph.
void AddListAndTable(TZoroZudoEdit& Editor) {
    TRVEditRVData& data = *Editor.EditData();
    TRVListLevel& level = *Editor.Style()->ListStyles().Add()->Levels().Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";
    level.FirstIndent = 0;
    level.LeftIndent = 0;
    for (int n = 1; n <= 10; ++n) {
        data.ApplyListMarker(-1, 0, 0, 1, false, 0);
        data.AddWideTextTag(u"пункт", 0, -1, 0);
    }
    auto table = std::make_unique<TRVTableItemInfo>(2, 2, &data);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            TRVTableCellData& cell = *table->GetCell(r, c);
            cell.Clear();
            cell.AddWideTextTag(u"ячейка", 0, 0, 0);
            cell.BestWidth = 150;
        }
    table->BorderWidth = 1;
    table->CellBorderWidth = 1;
    gTable = table.get();
    data.AddItem("", std::move(table));
    data.AddWideTextTag(u"", 0, 0, 0);
    Editor.OnSelect = [](TObject*) { ++gSelects; };
}

// Where the drawing items stand, the markers with their numbers.
std::vector<std::string> Layout(TRVEditRVData& Data) {
    std::vector<std::string> out;
    for (int i = 0; i < Data.DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& d = *Data.DrawItems[i];
        std::string s = std::to_string(d.ItemNo) + " " + std::to_string(d.Left) + "," +
                        std::to_string(d.Top) + " " + std::to_string(d.Width);
        if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&Data.LiveItem(d.ItemNo)))
            s += " " + marker->DisplayString;
        out.push_back(s);
    }
    return out;
}

// The middle of item ItemNo's first drawing item, in the editor's client
// pixels; its right end with AtEnd.
QPoint AtItem(TRVEditRVData& Data, int ItemNo, bool AtEnd = false) {
    int d = 0;
    Data.GetItemFirstDrawItem(ItemNo, d);
    const TRVDrawLineInfo& info = *Data.DrawItems[d];
    const int x = AtEnd ? info.Left + info.Width - 1 : info.Left + info.Width / 2;
    return QPoint(x - Data.GetHOffs(), info.Top + info.Height / 2 - Data.GetVOffs());
}

QPoint InCell(TRVEditRVData& Data, int Row, int Col) {
    int left = 0, top = 0;
    Data.GetItemCoords(Data.GetItemNo(gTable), left, top);
    const TRVTableCellData& cell = *gTable->GetCell(Row, Col);
    return QPoint(left + cell.CellLeft + 12 - Data.GetHOffs(),
                  top + cell.CellTop + cell.CellHeight / 2 - Data.GetVOffs());
}

int Markers(TRVEditRVData& Data) {
    int n = 0;
    for (int i = 0; i < Data.ItemCount(); ++i)
        n += Data.LiveItem(i).StyleNo == rvsListMarker;
    return n;
}

TEST(EditingOnScreen, ListsSelectionsAndDropsOnACell) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(
        [] { return RunEditorWindow(u"Список", AddListAndTable); },
        [](TScreenDriver& D) {
            D.WaitForWindow<TForm>("the editor's window");
            D.WaitFor("the editor", [] { return ShownEditor() != nullptr; });
            TZoroZudoEdit* editor = ShownEditor();
            TRVEditRVData& data = *editor->EditData();
            D.WaitFor("the window active in the program",
                      [&] { return editor->Focused() && Application->Active(); });

            // Enter at the end of the eighth item: "10." and "11." follow.
            const QPoint eighth = D.OnGui<QPoint>([&] { return AtItem(data, 16, true); });
            D.Click(editor, eighth.x(), eighth.y());
            D.Key("End");
            D.WaitFor("the caret at the eighth item's end",
                      [&] { return data.GetCaretItemNo() == 16 && data.GetCaretItemOffset() == 6; });
            D.Key("Return");
            D.WaitFor("an eleventh list item", [&] { return Markers(data) == 11; });
            D.Picture("list");
            D.OnGui([&] {
                const std::vector<std::string> shown = Layout(data);
                int item = data.GetCaretItemNo(), offs = data.GetCaretItemOffset();
                data.Format();
                EXPECT_EQ(Layout(data), shown) << "the numbers after the new item laid out anew";
                data.SetCaretAt(item, offs);
                EXPECT_EQ(CheckEditInvariants(data), "");
            });

            // A selection made with the keys is heard.
            gSelects = 0;
            D.Key("shift+Right");
            D.WaitFor("the selection heard", [] { return gSelects == 1; });
            D.Key("Home");

            // The first paragraph's word dragged onto a closed cell, away from
            // the edge where the view would scroll under the mouse.
            const QPoint word = D.OnGui<QPoint>([&] { return AtItem(data, 0); });
            D.DoubleClick(editor, word.x(), word.y());
            D.WaitFor("the word selected", [&] { return data.SelectionExists(); });
            const QPoint from = D.OnGui<QPoint>([&] { return editor->Widget()->mapToGlobal(word); });
            const QPoint cell =
                D.OnGui<QPoint>([&] { return editor->Widget()->mapToGlobal(InCell(data, 0, 1)); });
            const int undoSteps = D.OnGui<int>([&] { return data.UndoList->Count(); });
            D.MouseTo(from);
            D.MouseDown(1);
            D.MouseTo(from + QPoint(12, 0));
            D.WaitFor("the drag begun", [&] { return editor->IsDragging(); });
            D.MouseTo(cell - QPoint(0, 2));
            D.MouseTo(cell);
            D.WaitFor("the drop caret in the cell", [&] {
                const auto* info = data.GetDragDropCaretInfo();
                return info && info->RVData == gTable->GetCell(0, 1);
            });
            D.Picture("over-the-cell");
            D.MouseUp(1);
            D.WaitFor("the drag ended", [&] { return !editor->IsDragging(); });
            D.OnGui([&] {
                EXPECT_EQ(DocumentText(*editor).left(6), QString::fromUtf8("Список"));
                EXPECT_EQ(RawUnicodeToWide(gTable->GetCell(0, 1)->GetItemText(0)), u"ячейка");
                EXPECT_EQ(data.UndoList->Count(), undoSteps) << "nothing done";
                EXPECT_FALSE(data.GetDragDropCaretInfo());
                EXPECT_EQ(CheckEditInvariants(data), "");
            });
            D.CloseWindow("the editor's window");
        });
    EXPECT_EQ(result, 0);
}

std::atomic<int> gChanges{0};

// A second paragraph in a text style that may not change.
void AddProtectedText(TZoroZudoEdit& Editor) {
    TFontInfo* locked = Editor.Style()->TextStyles().Add();
    locked->Assign(Editor.Style()->TextStyles().GetItem(0));
    locked->Protection = rvprModifyProtect;
    Editor.EditData()->AddWideTextTag(u"Защищённый текст", 1, 0, 0);
    Editor.OnChange = [](TObject*) { ++gChanges; };
}

TEST(EditingOnScreen, KeysInProtectedTextChangeNothing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(
        [] {
            // A second window of this program: its message loop starts afresh.
            Application->Initialize();
            return RunEditorWindow(u"Свободный текст", AddProtectedText);
        },
        [](TScreenDriver& D) {
            TZoroZudoEdit& editor = WaitForEditor(D);
            TRVEditRVData& data = *editor.EditData();
            const QString before = D.OnGui<QString>([&] {
                data.SetCaretAt(1, 5);
                return DocumentText(editor);
            });
            // Each key is refused with a beep, which tells that it was handled:
            // in the protected text, then in the free text of the editor made
            // read-only.
            int beeps = D.OnGui<int>([&] { return editor.BeepCount; });
            const std::vector<std::string> keys = {"BackSpace", "Delete", "ctrl+BackSpace", "ctrl+Delete"};
            for (const bool readOnly : {false, true}) {
                D.OnGui([&] {
                    editor.SetReadOnly(readOnly);
                    if (readOnly) data.SetCaretAt(0, 4);
                });
                for (const std::string& key : keys) {
                    D.Key(key);
                    ++beeps;
                    D.WaitFor("the beep of " + key, [&] { return editor.BeepCount == beeps; });
                }
                D.Picture(readOnly ? "read-only" : "protected-text");
                D.OnGui([&] {
                    EXPECT_EQ(DocumentText(editor), before);
                    EXPECT_FALSE(editor.Modified);
                    EXPECT_EQ(gChanges, 0);
                    EXPECT_EQ(CheckEditInvariants(data), "");
                });
            }
            D.OnGui([&] {
                editor.SetReadOnly(false);
                data.SetCaretAt(0, 4);
            });
            // Free text still changes, and the change is told once.
            D.Key("BackSpace");
            D.WaitFor("the change told", [] { return gChanges > 0; });
            D.OnGui([&] {
                EXPECT_EQ(DocumentText(editor), QString::fromUtf8("Свбодный текст\nЗащищённый текст"));
                EXPECT_TRUE(editor.Modified);
                EXPECT_EQ(gChanges, 1);
                EXPECT_EQ(CheckEditInvariants(data), "");
            });
            D.CloseWindow("the editor's window");
        });
    EXPECT_EQ(result, 0);
}

} // namespace
