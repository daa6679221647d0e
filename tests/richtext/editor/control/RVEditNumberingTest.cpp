// Numbered items the editor reads from RTF at its caret: notes, list items
// and both in table cells, put in among numbered text, counted once they
// are in place, and undo and redo of the insertion counting what stays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableUndo.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVUni.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFImport.h"
#include "support/QtWaits.h"

namespace {

const std::string Lists = "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0\\levelstartat1"
                          "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}}"
                          "{\\list\\listid8{\\listlevel\\levelnfc4\\levelstartat1"
                          "{\\leveltext\\'02\\'00);}{\\levelnumbers\\'01;}\\fi-360\\li720}}}"
                          "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
                          "{\\listoverride\\listid8\\listoverridecount0\\ls2}}";

std::string Rtf(const std::string& Body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + Lists + Body + "}";
}

std::string Note(const char* Text) {
    return std::string("{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} ") + Text + "}";
}

std::string EndNote(const char* Text) {
    return std::string("{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} ") + Text + "}";
}

// The numbers shown in document order: a marker's text, a note's number
// in brackets with its body's numbers, a table's cells in braces.
std::string Numbers(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo* item = Data.GetItem(i);
        if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(item)) {
            out += marker->DisplayString + " ";
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(item)) {
            out += "[" + note->Text;
            if (note->Document) {
                const std::string inner = Numbers(*note->Document);
                if (!inner.empty()) out += ":" + inner;
            }
            out += "] ";
        } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
            out += "{ ";
            // The cell open in place lends its items to its editor.
            int editRow = -1, editCol = -1;
            TRVTableInplaceEditor* editor = table->GetEditedCell(editRow, editCol);
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (editor && r == editRow && c == editCol)
                        out += Numbers(editor->Document());
                    else if (const TRVTableCellData* cell = table->GetCell(r, c))
                        out += Numbers(*cell);
            out += "} ";
        }
    }
    return out;
}

bool Insert(TZoroZudoEdit& Editor, const std::string& Rtf) {
    TRVMemoryStream stream;
    stream.WriteBuffer(Rtf.data(), int64_t(Rtf.size()));
    stream.SetPosition(0);
    return Editor.InsertRTFFromStream(stream);
}

// The item of Data with the text Text, -1 when there is none.
int ItemWithText(const TCustomRVData& Data, const char16_t* Text) {
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (Data.GetItem(i)->StyleNo >= 0 && Data.GetItemText(i) == WideToRawUnicode(Text)) return i;
    return -1;
}

} // namespace

// Notes and list items of two lists read into an editor that holds
// numbered text, at its start and in its middle, also in a table's cells:
// the notes count on over those there (the read's lists are lists of their
// own), undo gives back the numbers the text had and redo the inserted
// ones, the document sound after each step.
TEST(EditorNumbering, NotesAndListItemsReadAtTheCaretCountOnAndUndoGivesTheNumbersBack) {
    RegisterRTFInsertion();
    RegisterRTFTableItemBuilder();
    const std::string lists = Rtf("\\pard\\ls1 one\\par\\pard\\ls2 other\\par\\pard\\ls1 two" + Note("n") +
                                  "\\par\\pard middle\\par\\pard\\ls1 three" + Note("m") + "\\par");
    const std::string listsNumbers = "1. a) 2. [1] 3. [2] ";
    // Footnotes and endnotes by turns: each kind counts apart.
    const std::string notes =
        Rtf("\\pard a" + Note("f1") + "\\par\\pard b" + EndNote("e1") + "\\par\\pard middle\\par\\pard c" +
            Note("f2") + "\\par\\pard d" + EndNote("e2") + "\\par");
    const std::string notesNumbers = "[1] [i] [2] [ii] ";
    struct TCase {
        const char* Name;
        const std::string& Text;
        const std::string& Before;
        std::string Inserted;
        bool AtStart; // else at the start of "middle"
        const char* Numbers;
    } cases[] = {
        {"notes before everything", lists, listsNumbers,
         Rtf("\\pard x" + Note("a") + " y" + Note("b") + "\\par"), true, "1. [1] [2] a) 2. [3] 3. [4] "},
        {"list items of the first list in the middle", lists, listsNumbers,
         Rtf("\\pard\\ls1 in\\par\\pard\\ls1 in too\\par"), false, "1. a) 2. [1] 1. 3. [2] "},
        {"items of another list and a note before everything", lists, listsNumbers,
         Rtf("\\pard\\ls2 b\\par\\pard\\ls1 c" + Note("c") + "\\par"), true, "1. 1. [1] a) 2. [2] 3. [3] "},
        {"a table of notes and list items in the middle", lists, listsNumbers,
         Rtf("\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\ls1 c1" + Note("t1") +
             "\\cell\\pard\\intbl\\ls2 c2\\cell\\row\\trowd\\cellx3000\\cellx6000\\pard\\intbl c3" +
             Note("t2") + "\\cell\\pard\\intbl\\ls1 c4\\cell\\row\\pard after\\par"),
         false, "1. a) 2. [1] { 1. [2] a) [3] 2. } 3. [4] "},
        {"a footnote and an endnote before footnotes and endnotes", notes, notesNumbers,
         Rtf("\\pard x" + Note("x") + " y" + EndNote("y") + "\\par"), true, "[1] [i] [2] [ii] [3] [iii] "},
        {"an endnote and a footnote in the middle", notes, notesNumbers,
         Rtf("\\pard x" + EndNote("x") + " y" + Note("y") + "\\par"), false, "[1] [i] [ii] [2] [3] [iii] "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVStyle style(nullptr);
        TForm form(nullptr);
        form.SetBounds(0, 0, 556, 400);
        auto* editor = new TZoroZudoEdit(&form);
        editor->SetParent(&form);
        editor->SetAlign(TAlign::alClient);
        editor->SetStyle(&style);
        // Lists and styles are taken as the instruction window's read takes them.
        auto* reader = dynamic_cast<TRVRTFEditInsertion*>(editor->RTFReadProperties());
        ASSERT_NE(reader, nullptr);
        SetRtfDocumentReadOptions(reader->Properties);
        reader->Properties.ReadDocParameters = false;
        editor->FormatDocument();
        ASSERT_TRUE(Insert(*editor, c.Text));
        TRVEditRVData& data = *editor->EditData();
        const std::string before = Numbers(data);
        ASSERT_EQ(before, c.Before);
        int at = 0;
        if (!c.AtStart)
            for (int i = 0; i < data.ItemCount(); ++i)
                if (data.GetItem(i)->StyleNo >= 0 && data.GetItemText(i) == WideToRawUnicode(u"middle"))
                    at = i;
        ASSERT_TRUE(c.AtStart || at > 0);
        data.SetCaretAt(at, data.ItemStartOffset(at));
        ASSERT_TRUE(Insert(*editor, c.Inserted));
        EXPECT_EQ(Numbers(data), c.Numbers);
        EXPECT_EQ(CheckEditInvariants(data), "");
        editor->Undo();
        EXPECT_EQ(Numbers(data), before);
        EXPECT_EQ(CheckEditInvariants(data), "");
        editor->Redo();
        EXPECT_EQ(Numbers(data), c.Numbers);
        EXPECT_EQ(CheckEditInvariants(data), "");
    }
}

// List items of two lists, footnotes and endnotes in the document and in
// the cells of a table, as a read makes them; ranges deleted with the
// Delete key in the document and in an open cell, rows of the table deleted
// and inserted: the numbers left are those a recount gives, undo gives back
// the numbers before and redo those after, twice over.
TEST(EditorNumbering, DeletedRangesAndRowsLeaveTheNumbersARecountGivesAndUndoRedoSwapsThem) {
    RegisterRTFInsertion();
    RegisterRTFTableItemBuilder();
    auto cell = [](const std::string& Paragraphs) { return Paragraphs + "\\cell\\row"; };
    const std::string row = "\\trowd\\cellx4000";
    const std::string document =
        Rtf("\\pard\\ls1 one\\par\\pard\\ls2 other\\par\\pard\\ls1 two" + Note("n") +
            "\\par\\pard middle\\par" + row + cell("\\pard\\intbl\\ls1 c1" + Note("t1")) + row +
            cell("\\pard\\intbl\\ls2 c2\\par\\pard\\intbl\\ls1 c2b" + Note("t2") +
                 "\\par\\pard\\intbl\\ls1 c2c") +
            row + cell("\\pard\\intbl\\ls1 c3" + EndNote("t3")) + "\\pard\\ls1 three" + Note("m") +
            "\\par\\pard\\ls2 again" + EndNote("e") + "\\par\\pard\\ls1 four\\par");
    const std::string start = "1. a) 2. [1] { 3. [2] b) 4. [3] 5. 6. [i] } 7. [4] c) [ii] 8. ";

    struct TEditorWindow {
        TRVStyle Style{nullptr};
        TForm Form{nullptr};
        TZoroZudoEdit* Editor;
        TRVTableItemInfo* Table = nullptr;
        TEditorWindow() {
            Form.SetBounds(40, 40, 556, 400);
            Editor = new TZoroZudoEdit(&Form);
            Editor->SetParent(&Form);
            Editor->SetAlign(TAlign::alClient);
            Editor->SetStyle(&Style);
            auto* reader = dynamic_cast<TRVRTFEditInsertion*>(Editor->RTFReadProperties());
            SetRtfDocumentReadOptions(reader->Properties);
            reader->Properties.ReadDocParameters = false;
        }
        TRVEditRVData& Data() const { return *Editor->EditData(); }
        void Pump() {
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
        }
        // Selects from character From of the item with text A to character
        // To of the item with text B in the innermost open document, and
        // presses Delete.
        void DeleteBetween(const char16_t* A, int From, const char16_t* B, int To) {
            TCustomZoroZudoEdit& open = *Editor->GetActiveEditor();
            TRVEditRVData& data = *open.EditData();
            const int first = ItemWithText(data, A), last = B ? ItemWithText(data, B) : data.ItemCount() - 1;
            ASSERT_GE(first, 0);
            ASSERT_GE(last, 0);
            open.SetSelectionBounds(first, From, last, To < 0 ? data.ItemEndOffset(last) : To);
            Pump();
            QTest::keyClick(open.Widget(), Qt::Key_Delete);
            Pump();
        }
    };
    struct TCase {
        const char* Name;
        std::function<void(TEditorWindow&)> Edit;
        const char* Numbers;
    } cases[] = {
        {"a range from one list item into another",
         [](TEditorWindow& W) { W.DeleteBetween(u"one", 2, u"two", 2); },
         "1. [1] { 2. [2] a) 3. [3] 4. 5. [i] } 6. [4] b) [ii] 7. "},
        {"a range over the table into a list item",
         [](TEditorWindow& W) { W.DeleteBetween(u"middle", 1, u"three", 3); }, "1. a) 2. [1] [2] b) [i] 3. "},
        {"the table alone",
         [](TEditorWindow& W) {
             const int table = W.Data().GetItemNo(W.Table);
             W.Editor->SetSelectionBounds(table, 0, table, 1);
             W.Pump();
             QTest::keyClick(W.Editor->Widget(), Qt::Key_Delete);
             W.Pump();
         },
         "1. a) 2. [1] 3. [2] b) [i] 4. "},
        {"a range to the end", [](TEditorWindow& W) { W.DeleteBetween(u"middle", 1, nullptr, -1); },
         "1. a) 2. [1] "},
        {"a range in an open cell",
         [](TEditorWindow& W) {
             W.Table->EditCell(1, 0);
             W.Pump();
             ASSERT_NE(W.Editor->GetActiveEditor(), W.Editor);
             W.DeleteBetween(u"c2", 2, u"c2c", 2);
         },
         "1. a) 2. [1] { 3. [2] b) 4. [i] } 5. [3] c) [ii] 6. "},
        {"the first two rows", [](TEditorWindow& W) { W.Table->DeleteRows(0, 2, false); },
         "1. a) 2. [1] { 3. [i] } 4. [2] b) [ii] 5. "},
        {"the middle row", [](TEditorWindow& W) { W.Table->DeleteRows(1, 1, false); },
         "1. a) 2. [1] { 3. [2] 4. [i] } 5. [3] b) [ii] 6. "},
        {"the last two rows", [](TEditorWindow& W) { W.Table->DeleteRows(1, 2, false); },
         "1. a) 2. [1] { 3. [2] } 4. [3] b) [i] 5. "},
        // Their undo takes empty rows out.
        {"empty rows inserted", [](TEditorWindow& W) { W.Table->InsertRows(1, 3, -1); }, start.c_str()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorWindow w;
        w.Form.Show();
        ASSERT_TRUE(WaitForExposed(w.Form.Widget()));
        w.Editor->FormatDocument();
        ASSERT_TRUE(Insert(*w.Editor, document));
        TRVEditRVData& data = w.Data();
        for (int i = 0; i < data.ItemCount() && !w.Table; ++i)
            w.Table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i));
        ASSERT_NE(w.Table, nullptr);
        ASSERT_EQ(Numbers(data), start);
        w.Pump();
        c.Edit(w);
        w.Editor->FormatDocument();
        EXPECT_EQ(Numbers(data), c.Numbers);
        EXPECT_EQ(CheckEditInvariants(data), "");
        for (int round = 0; round < 2; ++round) {
            w.Editor->Undo();
            w.Pump();
            EXPECT_EQ(Numbers(data), start) << "undone";
            EXPECT_EQ(CheckEditInvariants(data), "") << "undone";
            w.Editor->Redo();
            w.Pump();
            EXPECT_EQ(Numbers(data), c.Numbers) << "redone";
            EXPECT_EQ(CheckEditInvariants(data), "") << "redone";
        }
    }
}
