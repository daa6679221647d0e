// An open cell of a table in an editable editor on a real X server: the
// editor's handlers hear a click in the cell (the press and the release
// over the table's item, and the move there) and a drag from another
// control let go in the cell, at the editor's own points, once each.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/control/RVTableInplaceEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"

namespace {

TRVTableItemInfo* gTable = nullptr;

// Two rows of two 120 px cells, each holding a letter.
void AddTable(TZoroZudoEdit& Editor) {
    TRVEditRVData& data = *Editor.EditData();
    auto table = std::make_unique<TRVTableItemInfo>(2, 2, &data);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            TRVTableCellData& cell = *table->GetCell(r, c);
            cell.Clear();
            cell.AddWideTextTag(std::u16string(1, char16_t(u'a' + r * 2 + c)), 0, 0, 0);
            cell.BestWidth = 120;
        }
    table->BorderWidth = 1;
    table->CellBorderWidth = 1;
    gTable = table.get();
    data.AddItem("", std::move(table));
    data.AddWideTextTag(u"", 0, 0, 0);
}

// A point of the editor's client area in the middle of a cell.
QPoint InCell(TZoroZudoEdit& Editor, int Row, int Col) {
    TRVEditRVData& data = *Editor.EditData();
    int left = 0, top = 0;
    data.GetItemCoords(data.GetItemNo(gTable), left, top);
    const TRVTableCellData& cell = *gTable->GetCell(Row, Col);
    return QPoint(left + cell.CellLeft + 8 - data.GetHOffs(),
                  top + cell.CellTop + cell.CellHeight / 2 - data.GetVOffs());
}

// The cell editor is open at (Row, Col) and has the keyboard.
bool EditedWithFocus(int Row, int Col) {
    int r, c;
    if (!gTable->GetEditedCell(r, c) || r != Row || c != Col) return false;
    auto* editor = dynamic_cast<TRVTableInplaceEdit*>(gTable->InplaceEditor);
    return editor && editor->HandleAllocated() && editor->Focused();
}

// What the editor's handlers hear, at the editor's client points, and the
// pad above the editor that a drag starts from.
std::vector<std::string> gHeard;
TCustomControl* gPad = nullptr;

std::string At(int X, int Y) {
    return " " + std::to_string(X) + "," + std::to_string(Y);
}

// The table, and the handlers of the editor that holds it.
void AddTableAndListen(TZoroZudoEdit& Editor) {
    AddTable(Editor);
    gHeard.clear();
    gPad = new TCustomControl(Editor.Parent());
    gPad->SetParent(Editor.Parent());
    gPad->SetAlign(TAlign::alTop);
    gPad->SetHeight(40);
    gPad->SetDragMode(TDragMode::dmAutomatic);
    Editor.OnRVMouseDown = [](TObject*, TMouseButton, TShiftState, int ItemNo, int X, int Y) {
        gHeard.push_back("down item " + std::to_string(ItemNo) + At(X, Y));
    };
    Editor.OnRVMouseUp = [](TObject*, TMouseButton, TShiftState, int ItemNo, int X, int Y) {
        gHeard.push_back("up item " + std::to_string(ItemNo) + At(X, Y));
    };
    Editor.OnMouseMove = [](TObject*, TShiftState, int X, int Y) { gHeard.push_back("move" + At(X, Y)); };
    Editor.OnDragOver = [](TObject*, TObject* Source, int X, int Y, TDragState, bool& Accept) {
        gHeard.push_back(std::string("over") + (Source == gPad ? " from pad" : "") + At(X, Y));
        Accept = Source == gPad;
    };
    Editor.OnDragDrop = [](TObject*, TObject* Source, int X, int Y) {
        gHeard.push_back(std::string("drop") + (Source == gPad ? " from pad" : "") + At(X, Y));
    };
}

TEST(TableEventsOnScreen, TheEditorHearsTheMouseAndADropInAnOpenCell) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(
        [] { return RunEditorWindow(u"Таблица", AddTableAndListen); },
        [](TScreenDriver& D) {
            D.WaitForWindow<TForm>("the editor's window");
            D.WaitFor("the editor", [] { return ShownEditor() != nullptr; });
            TZoroZudoEdit* editor = ShownEditor();
            auto count = [&](const std::string& Line) {
                return D.OnGui<int>([&] { return int(std::count(gHeard.begin(), gHeard.end(), Line)); });
            };
            auto heard = [&] {
                return D.OnGui<std::string>([] {
                    std::string all;
                    for (const std::string& line : gHeard)
                        all += line + "; ";
                    return all;
                });
            };

            const QPoint first = D.OnGui<QPoint>([&] { return InCell(*editor, 1, 1); });
            D.Click(editor, first.x(), first.y());
            D.WaitFor("the cell open", [] { return EditedWithFocus(1, 1); });
            auto* cell = D.OnGui<TRVTableInplaceEdit*>(
                [] { return dynamic_cast<TRVTableInplaceEdit*>(gTable->InplaceEditor); });
            // A point of the open cell, and where the editor has it.
            const QPoint inCell = D.OnGui<QPoint>([&] { return QPoint(12, cell->Height() / 2); });
            const QPoint there = D.OnGui<QPoint>([&] {
                const TPoint p = editor->ScreenToClient(cell->ClientToScreen({inCell.x(), inCell.y()}));
                return QPoint(p.X, p.Y);
            });
            const std::string at = At(there.x(), there.y());
            D.OnGui([] { gHeard.clear(); });

            D.Click(cell, inCell.x(), inCell.y());
            D.WaitFor("the press and the release told once", [&] {
                return std::count(gHeard.begin(), gHeard.end(), "down item 1" + at) == 1 &&
                       std::count(gHeard.begin(), gHeard.end(), "up item 1" + at) == 1;
            });
            EXPECT_GE(count("move" + at), 1) << heard();
            EXPECT_TRUE(D.OnGui<bool>([] { return EditedWithFocus(1, 1); }));

            // A drag from the pad let go in the cell.
            D.OnGui([] { gHeard.clear(); });
            const QPoint onPad = D.OnGui<QPoint>([] { return QPoint(20, gPad->Height() / 2); });
            const QPoint toCell = D.OnGui<QPoint>([&] {
                const TPoint p = gPad->ScreenToClient(cell->ClientToScreen({inCell.x(), inCell.y()}));
                return QPoint(p.X, p.Y);
            });
            D.Drag(gPad, onPad, toCell);
            D.WaitFor("the drop told once",
                      [&] { return std::count(gHeard.begin(), gHeard.end(), "drop from pad" + at) == 1; });
            EXPECT_GE(count("over from pad" + at), 1) << heard();
            D.Picture("dropped");
            D.OnGui<int>([&] {
                EXPECT_EQ(CheckTableInvariants(*gTable), "");
                EXPECT_EQ(CheckEditInvariants(*editor->EditData()), "");
                return 0;
            });
            D.CloseWindow("the editor's window");
        });
    EXPECT_EQ(result, 0);
}

} // namespace
