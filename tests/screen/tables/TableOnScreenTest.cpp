// A 3 x 3 table in an editable editor on a real X server, under the locale
// of the run: a click opens a cell where it fell, Latin and Russian letters
// typed into it, Tab to the next cell, a column border dragged and the drag
// undone with Ctrl+Z, two cells selected with the mouse and cleared with
// Delete.
#include <gtest/gtest.h>

#include <QStringList>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/control/RVTableInplaceEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/engine/text/RVUni.h"

namespace {

TRVTableItemInfo* gTable = nullptr;

// Three rows of 120 px columns; the last row holds "7", "8" and "9".
void AddTable(TZoroZudoEdit& Editor) {
    TRVEditRVData& data = *Editor.EditData();
    auto table = std::make_unique<TRVTableItemInfo>(3, 3, &data);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            TRVTableCellData& cell = *table->GetCell(r, c);
            cell.Clear();
            const std::u16string text = r == 2 ? std::u16string(1, char16_t(u'7' + c)) : u"";
            cell.AddWideTextTag(text, 0, 0, 0);
            cell.BestWidth = 120;
        }
    table->BorderWidth = 1;
    table->CellBorderWidth = 1;
    gTable = table.get();
    data.AddItem("", std::move(table));
    data.AddWideTextTag(u"", 0, 0, 0);
}

QString Text(const TCustomRVData& Data) {
    QString text;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (Data.LiveItem(i).StyleNo < 0) continue;
        WideString wide = RawUnicodeToWide(Data.GetItemText(i));
        text += QString::fromUtf16(wide.data(), qsizetype(wide.size()));
    }
    return text;
}

// The cells' texts in reading order, "|" between; an open cell's text is
// its editor's.
QString Cells() {
    QStringList cells;
    for (int r = 0; r < gTable->RowCount(); ++r)
        for (int c = 0; c < gTable->ColCount(); ++c) {
            int er, ec;
            const bool open = gTable->GetEditedCell(er, ec) && er == r && ec == c;
            cells << Text(open ? static_cast<const TCustomRVData&>(gTable->InplaceEditor->Document())
                               : *gTable->GetCell(r, c));
        }
    return cells.join('|');
}

// A point of the editor's client area at (X, Y) of the table.
QPoint AtTable(TZoroZudoEdit& Editor, int X, int Y) {
    TRVEditRVData& data = *Editor.EditData();
    int left = 0, top = 0;
    data.GetItemCoords(data.GetItemNo(gTable), left, top);
    return QPoint(left + X - data.GetHOffs(), top + Y - data.GetVOffs());
}

QPoint InCell(TZoroZudoEdit& Editor, int Row, int Col) {
    const TRVTableCellData& cell = *gTable->GetCell(Row, Col);
    return AtTable(Editor, cell.CellLeft + 8, cell.CellTop + cell.CellHeight / 2);
}

// The cell editor is open at (Row, Col) and has the keyboard.
bool EditedWithFocus(int Row, int Col) {
    int r, c;
    if (!gTable->GetEditedCell(r, c) || r != Row || c != Col) return false;
    auto* editor = dynamic_cast<TRVTableInplaceEdit*>(gTable->InplaceEditor);
    return editor && editor->HandleAllocated() && editor->Focused();
}

TEST(TableOnScreen, CellsEditedWithTheMouseAndTheKeys) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(
        [] { return RunEditorWindow(u"Таблица", AddTable); },
        [](TScreenDriver& D) {
            D.WaitForWindow<TForm>("the editor's window");
            D.WaitFor("the editor", [] { return ShownEditor() != nullptr; });
            TZoroZudoEdit* editor = ShownEditor();
            auto cells = [&](const QString& Expected, const char* What) {
                QString shown;
                try {
                    D.WaitFor(
                        What, [&] { return (shown = Cells()) == Expected; }, 10);
                } catch (const TScreenDriver::TStop&) {
                    ADD_FAILURE() << "the cells show " << shown.toStdString();
                    throw;
                }
            };
            // The Russian letters have keys of their own on the test's
            // screen, so a word is typed once and must arrive whole.
            auto type = [&](const QString& Word, const std::function<QString(const QString&)>& Shows) {
                D.Type(Word);
                cells(Shows(Word), "a word typed into the cell");
            };
            auto at = [&](const std::function<QPoint()>& Where) { return D.OnGui<QPoint>(Where); };

            const QPoint first = at([&] { return InCell(*editor, 0, 0); });
            D.Click(editor, first.x(), first.y());
            D.WaitFor("the first cell open", [] { return EditedWithFocus(0, 0); });
            type(QString::fromUtf8("Hi мир"), [](const QString& Typed) { return Typed + "||||||7|8|9"; });
            D.Key("Tab");
            D.WaitFor("Tab to the next cell", [] { return EditedWithFocus(0, 1); });
            type(QString::fromUtf8("Два"),
                 [](const QString& Typed) { return QString::fromUtf8("Hi мир|") + Typed + "|||||7|8|9"; });
            D.Picture("typed");

            // The border between the first two columns, 40 px to the right.
            int left1 = 0;
            const QPoint border = at([&] {
                left1 = gTable->FormatInfo.ColLeftList[1];
                const TRVTableCellData& cell = *gTable->GetCell(1, 0);
                return AtTable(*editor, left1 - 1, cell.CellTop + cell.CellHeight / 2);
            });
            D.Drag(editor, border, border + QPoint(40, 0));
            D.WaitFor("the column wider", [&] { return gTable->FormatInfo.ColLeftList[1] == left1 + 40; });
            D.Picture("resized");
            D.Key("ctrl+z");
            D.WaitFor("the drag undone", [&] { return gTable->FormatInfo.ColLeftList[1] == left1; });
            cells(QString::fromUtf8("Hi мир|Два|||||7|8|9"), "the typing kept");

            // "7" and "8" selected with the mouse and cleared.
            const QPoint from = at([&] { return InCell(*editor, 2, 0); });
            const QPoint to = at([&] { return InCell(*editor, 2, 1); });
            D.Drag(editor, from, to);
            D.WaitFor("two cells selected", [] {
                return !gTable->InplaceEditor && gTable->IsCellSelected(2, 0) &&
                       gTable->IsCellSelected(2, 1) && !gTable->IsCellSelected(2, 2);
            });
            cells(QString::fromUtf8("Hi мир|Два|||||7|8|9"), "the selected cells keep their text");
            D.Picture("selected");
            D.Key("Delete");
            cells(QString::fromUtf8("Hi мир|Два|||||||9"), "the selected cells cleared");
            D.Picture("cleared");
            D.OnGui<int>([&] {
                EXPECT_TRUE(editor->Modified);
                EXPECT_EQ(CheckTableInvariants(*gTable), "");
                EXPECT_EQ(CheckEditInvariants(*editor->EditData()), "");
                return 0;
            });
            D.Key("ctrl+z");
            cells(QString::fromUtf8("Hi мир|Два|||||7|8|9"), "the cells back after one undo");
            D.CloseWindow("the editor's window");
        });
    EXPECT_EQ(result, 0);
}

} // namespace
