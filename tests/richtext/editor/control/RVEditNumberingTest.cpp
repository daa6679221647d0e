// Numbered items the editor reads from RTF at its caret: notes, list items
// and both in table cells, put in among numbered text, counted once they
// are in place, and undo and redo of the insertion counting what stays.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVUni.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFImport.h"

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
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) out += Numbers(*cell);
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
