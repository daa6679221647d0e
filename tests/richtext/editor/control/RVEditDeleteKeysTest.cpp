// Backspace and Delete without a selection, pressed in the editor's window:
// a key that changes nothing (a protected place, nothing to delete, a caret
// that only moves) leaves the document as it was and not modified, and
// tells no change; a key that deletes tells its change once. The same for
// selected table cells the application keeps.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/control/RVTableFormFixture.h"
#include "richtext/editor/edit/RVEditTestData.h"
#include "richtext/engine/RVWriterTestData.h"

namespace {

// Text style 1 may not be modified; paragraph style 1 is read-only.
std::unique_ptr<TRVStyle> MakeProtectingStyle() {
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    style->TextStyles().Add()->Protection = rvprModifyProtect;
    style->ParaStyles().Add()->Options = rvpaoReadOnly;
    return style;
}

// Paragraphs split by "|": "text", "#text" in the protected text style,
// "~text" in the read-only paragraph style, "[br]" a break.
void AddParagraphs(TCustomRVData& Data, const std::string& Paragraphs) {
    size_t from = 0;
    while (from <= Paragraphs.size()) {
        size_t to = std::min(Paragraphs.find('|', from), Paragraphs.size());
        std::string p = Paragraphs.substr(from, to - from);
        from = to + 1;
        if (p == "[br]") {
            Data.AddBreak();
            continue;
        }
        int styleNo = 0, paraNo = 0;
        if (p[0] == '#') styleNo = 1, p.erase(0, 1);
        if (p[0] == '~') paraNo = 1, p.erase(0, 1);
        Data.AddTextItem(p, styleNo, paraNo);
    }
}

TEST(EditorDeleteKeys, OnlyAKeyThatDeletesTellsAChange) {
    struct TCase {
        const char* Key; // with "Ctrl+" before it when held
        const char* Where;
        const char* Paragraphs;
        bool InCell; // in the first cell of a table, edited in place
        int CaretItem, CaretOffs;
        const char* Text; // the items' texts afterwards
        int Beeps, Changes;
    } cases[] = {
        {"Backspace", "in protected text", "#abcd", false, 0, 3, "abcd", 1, 0},
        {"Delete", "in protected text", "#abcd", false, 0, 3, "abcd", 1, 0},
        {"Ctrl+Backspace", "in protected text", "#ab cd", false, 0, 6, "ab cd", 1, 0},
        {"Ctrl+Delete", "in protected text", "#abcd", false, 0, 3, "abcd", 1, 0},
        {"Backspace", "in a read-only paragraph", "~abcd", false, 0, 3, "abcd", 1, 0},
        {"Delete", "in a read-only paragraph", "~abcd", false, 0, 3, "abcd", 1, 0},
        {"Backspace", "at the document's start", "abcd", false, 0, 1, "abcd", 0, 0},
        {"Ctrl+Backspace", "at the document's start", "abcd", false, 0, 1, "abcd", 0, 0},
        {"Delete", "at the document's end", "ab|cd", false, 1, 3, "ab|cd", 0, 0},
        {"Ctrl+Delete", "at the document's end", "abcd", false, 0, 5, "abcd", 0, 0},
        {"Backspace", "after a break, which only moves the caret", "ab|[br]|cd", false, 2, 1, "ab||cd", 0, 0},
        {"Backspace", "in a cell's protected text", "#abcd", true, 0, 3, "abcd", 1, 0},
        {"Delete", "in a cell's read-only paragraph", "~abcd", true, 0, 3, "abcd", 1, 0},
        {"Backspace", "at a cell's start", "abcd", true, 0, 1, "abcd", 0, 0},
        {"Delete", "at a cell's end", "abcd", true, 0, 5, "abcd", 0, 0},
        {"Backspace", "in plain text", "abcd", false, 0, 3, "acd", 0, 1},
        {"Delete", "in a cell's plain text", "abcd", true, 0, 3, "abd", 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Where);
        TTableForm<TZoroZudoEdit> f(MakeProtectingStyle());
        if (c.InCell) {
            f.AddTable(120, [&](TRVTableCellData& Cell, int Row, int Col) {
                if (Row == 0 && Col == 0)
                    AddParagraphs(Cell, c.Paragraphs);
                else
                    Cell.AddTextItem("other", 0, 0);
            });
        } else {
            AddParagraphs(*f.Control->EditData(), c.Paragraphs);
        }
        f.Show();
        TCustomZoroZudoEdit* editor = f.Control;
        if (c.InCell) {
            f.Table->EditCell(0, 0);
            PumpTableForm();
            editor = dynamic_cast<TCustomZoroZudoEdit*>(f.Table->InplaceEditor);
            ASSERT_TRUE(editor);
        }
        editor->SetFocus();
        PumpTableForm();
        TRVEditRVData& data = *editor->EditData();
        data.SetCaretAt(c.CaretItem, c.CaretOffs);
        int changes = 0;
        f.Control->OnChange = [&](TObject*) { ++changes; };
        const std::vector<std::string> before = ItemStates(data);
        const bool ctrl = std::string(c.Key).starts_with("Ctrl+");
        const bool back = std::string(c.Key).ends_with("Backspace");
        QTest::keyClick(editor->Widget(), back ? Qt::Key_Backspace : Qt::Key_Delete,
                        ctrl ? Qt::ControlModifier : Qt::NoModifier);
        PumpTableForm();
        EXPECT_EQ(JoinedItemTexts(data), c.Text);
        if (c.Changes == 0) {
            EXPECT_EQ(ItemStates(data), before);
        }
        EXPECT_EQ(f.Control->BeepCount + (editor != f.Control ? editor->BeepCount : 0), c.Beeps);
        EXPECT_EQ(changes, c.Changes);
        EXPECT_EQ(f.Control->Modified, c.Changes > 0);
        EXPECT_EQ(CheckEditInvariants(data), "");
    }
}

// Selected cells lose their contents only where the application lets them
// change: where it keeps them all, the keys change and tell nothing.
TEST(EditorDeleteKeys, SelectedCellsTheApplicationKeepsTellNoChange) {
    struct TCase {
        const char* Name;
        Qt::Key Key;
        bool FirstAllowed; // the application lets cell (0, 0) change, no other
        const char* Cells;
        bool Changed;
    } cases[] = {
        {"Backspace, every cell kept", Qt::Key_Backspace, false, "[2x2:ab|cd|ef|gh]", false},
        {"Delete, every cell kept", Qt::Key_Delete, false, "[2x2:ab|cd|ef|gh]", false},
        {"Delete, one cell let change", Qt::Key_Delete, true, "[2x2:cd|ef|gh]", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableForm<TZoroZudoEdit> f(MakePlainStyle());
        const char* texts[] = {"ab", "cd", "ef", "gh"};
        f.AddTable(120, [&](TRVTableCellData& Cell, int Row, int Col) {
            Cell.AddTextItem(texts[Row * 2 + Col], 0, 0);
        });
        f.Show();
        f.Control->SetFocus();
        PumpTableForm();
        f.Table->OnCellEditing = [&](TRVTableItemInfo*, int Row, int Col, bool, bool& Allow) {
            Allow = c.FirstAllowed && Row == 0 && Col == 0;
        };
        f.Table->SelectCells(0, 0, 1, 1);
        int changes = 0;
        f.Control->OnChange = [&](TObject*) { ++changes; };
        QTest::keyClick(f.Control->Widget(), c.Key);
        PumpTableForm();
        EXPECT_EQ(TextWithTables(*f.Control->EditData()), c.Cells);
        // A clearing is told by the table's grid operation too.
        EXPECT_EQ(changes > 0, c.Changed);
        EXPECT_EQ(f.Control->Modified, c.Changed);
        EXPECT_EQ(CheckEditInvariants(*f.Control->EditData()), "");
    }
}

} // namespace
