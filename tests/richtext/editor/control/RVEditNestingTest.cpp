// Tables nested as deep as a document may nest, in an editor with the
// deepest cell open: a table or note inserted there, tables pasted, dropped
// and inserted from native data and RTF. Whatever goes in keeps the
// document within the depth the readers take and reads back whole through
// both formats; what cannot go in changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "../edit/RVEditTestData.h"
#include "RVTableFormFixture.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/Forms.h"
#include "platform/testing/MemoryClipboard.h"
#include "platform/testing/ScriptedDrag.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFReaderProperties.h"
#include "support/QtWaits.h"

namespace {

// Paragraphs split by "|"; a table as [its cells split by ","], each cell
// as the document it shows (an open cell's editor's).
std::string Shown(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = Data.LiveItem(i);
        if (i > 0 && item.StartsParagraph()) out += '|';
        if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            out += "^(" + Shown(*note->Document) + ")";
            continue;
        }
        auto& live = const_cast<TCustomRVItemInfo&>(item);
        std::unique_ptr<TRVStoreSubRVData> position;
        TCustomRVData* sub = live.GetSubDocument(position, rvsdFirst);
        if (!sub) {
            out += Data.GetItemText(i);
            continue;
        }
        out += "[";
        for (bool first = true; sub; sub = live.GetSubDocument(position, rvsdNext), first = false)
            out += (first ? "" : ",") + Shown(*sub);
        out += "]";
    }
    return out;
}

// The texts of the document's text items in order, by " ".
std::string Texts(const TCustomRVData& Data) {
    std::string out;
    Data.GetRVData()->EnumItems([&out](TCustomRVData& D, int I, bool&) {
        if (D.LiveItem(I).StyleNo >= 0 && !D.GetItemText(I).empty())
            out += (out.empty() ? "" : " ") + D.GetItemText(I);
    });
    return out;
}

// The cell of the innermost table of Data.
TRVTableItemInfo* InnermostTable(TCustomRVData& Data) {
    TRVTableItemInfo* found = nullptr;
    for (TCustomRVData* doc = &Data; doc;) {
        TCustomRVData* next = nullptr;
        for (int i = 0; i < doc->ItemCount() && !next; ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(doc->GetItem(i))) {
                found = table;
                next = table->GetCell(0, 0);
            }
        doc = next;
    }
    return found;
}

// "before", tables Depth deep of one cell each (the innermost holding
// "deep"), "after", in an editor on a form, the innermost cell open.
struct TNestWindow {
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;

    explicit TNestWindow(int Depth, bool Open = true) {
        RegisterTableItemClass();
        RegisterRTFTableItemBuilder();
        RegisterRTFInsertion();
        RegisterClipboardFormats();
        RVRegisterDocumentItemClasses();
        Form.SetBounds(40, 40, 700, 500);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        Data().AddTextItem("before", 0, 0);
        AddNestedTables(Data(), Depth, "deep");
        Data().AddTextItem("after", 0, 0);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        PumpTableForm();
        if (!Open) return;
        InnermostTable(Data())->EditCell(0, 0);
        PumpTableForm();
        // The caret after "deep".
        Cell().SetCaretAt(0, Cell().ItemEndOffset(0));
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    TCustomZoroZudoEdit& Open() const { return *Editor->GetActiveEditor(); }
    TRVEditRVData& Cell() const { return *Open().EditData(); }
    std::string Text() const { return Shown(Data()); }
    // The document is sound, nests no deeper than the readers take, and
    // reads back whole from both formats into an editor of its own.
    void ExpectReadBackWhole() {
        EXPECT_EQ(CheckEditInvariants(Data()), "");
        EXPECT_EQ(CheckEditInvariants(Cell()), "");
        EXPECT_EQ(RVCheckNestingDepth(Data()), "");
        const int depth = RVItemsNestingDepth(Data());
        for (bool rtf : {false, true}) {
            SCOPED_TRACE(rtf ? "RTF" : "RVF");
            TRVMemoryStream saved;
            ASSERT_TRUE(rtf ? Editor->SaveRtf(saved, false) : Editor->SaveRvf(saved, false));
            saved.SetPosition(0);
            TZoroZudoEdit* copy = new TZoroZudoEdit(&Form);
            copy->SetParent(&Form);
            copy->SetBounds(0, 0, 300, 200);
            copy->SetStyle(Style.get());
            if (rtf) {
                TRVRTFReaderProperties reader;
                EXPECT_EQ(reader.LoadRTFFromStream(saved, copy->RVData()), rtf_ec_OK);
            } else {
                EXPECT_TRUE(copy->LoadRvf(saved));
            }
            copy->FormatDocument();
            EXPECT_EQ(CheckEditInvariants(*copy->EditData()), "");
            EXPECT_EQ(RVItemsNestingDepth(*copy->EditData()), depth);
            EXPECT_EQ(Texts(*copy->EditData()), Texts(Data()));
            // RTF gives each table an empty paragraph after it.
            if (!rtf) {
                EXPECT_EQ(Shown(*copy->EditData()), Text());
            }
            delete copy;
        }
    }
};

std::string Nested(int Depth, const std::string& Inner) {
    std::string out = Inner;
    for (int d = 0; d < Depth; ++d)
        out = "[" + out + "]";
    return out;
}

// "x", tables Depth deep holding "inner", "y" copied from an editor of
// their own to a clipboard of the test, whose blocks are given back.
std::shared_ptr<TBlockDataObject> CopyNested(int Depth) {
    TMemoryClipboard clipboard;
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    TForm form(nullptr);
    form.SetBounds(40, 40, 400, 300);
    auto* source = new TZoroZudoEdit(&form);
    source->SetParent(&form);
    source->SetAlign(TAlign::alClient);
    source->SetStyle(style.get());
    source->EditData()->AddTextItem("x", 0, 0);
    AddNestedTables(*source->EditData(), Depth, "inner");
    source->EditData()->AddTextItem("y", 0, 0);
    form.Show();
    source->FormatDocument();
    source->SelectAll();
    EXPECT_TRUE(source->CopySelection());
    auto blocks = std::make_shared<TBlockDataObject>();
    for (TClipFormat format : {ClipboardFormatRVF, ClipboardFormatRTF, TClipFormat(CF_TEXT)})
        if (HGLOBAL block = Clipboard()->GetAsHandle(format)) blocks->SetBlock(format, *block);
    return blocks;
}

// The deepest nesting the editor makes reads back whole from both formats.
TEST(EditorNesting, TheDeepestNestingReadsBackWholeFromBothFormats) {
    TNestWindow w(RVMaxNestingDepth, false);
    ASSERT_EQ(RVItemsNestingDepth(w.Data()), RVMaxNestingDepth);
    w.ExpectReadBackWhole();
}

// A table or a note inserted at the caret of an open cell: where its
// documents would nest too deep it is refused with a beep and nothing
// changes; a level higher it goes in.
TEST(EditorNesting, AnItemThatWouldNestTooDeepIsRefused) {
    struct TCase {
        const char* Name;
        int Depth;
        bool Note;
        bool Taken;
    } cases[] = {
        {"a table into the deepest cell", RVMaxNestingDepth, false, false},
        {"a note into the deepest cell", RVMaxNestingDepth, true, false},
        {"a table a level higher", RVMaxNestingDepth - 1, false, true},
        {"a note a level higher", RVMaxNestingDepth - 1, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNestWindow w(c.Depth);
        ASSERT_EQ(RVNestingDepth(w.Cell()), c.Depth);
        const std::string before = w.Text();
        const std::vector<std::string> states = ItemStates(w.Cell());
        const int beeps = w.Open().BeepCount;
        std::unique_ptr<TCustomRVItemInfo> item;
        if (c.Note) {
            auto note = std::make_unique<TRVFootnoteItemInfo>(&w.Cell(), 0, 1, false);
            note->Document->AddTextItem("note", 0, 0);
            item = std::move(note);
        } else {
            auto table = std::make_unique<TRVTableItemInfo>(1, 1, &w.Cell());
            table->GetCell(0, 0)->Clear();
            table->GetCell(0, 0)->AddTextItem("new", 0, 0);
            item = std::move(table);
        }
        // As the control's insertions do.
        w.Cell().BeginUndoGroup(rvutInsert);
        AnsiString text, split;
        EXPECT_EQ(w.Cell().InsertItemAtCaret(std::move(item), text, false, false, false, split), c.Taken);
        w.Cell().Changed();
        PumpTableForm();
        if (c.Taken) {
            EXPECT_EQ(w.Text(),
                      "before|" + Nested(c.Depth, c.Note ? "deep^(note)" : "deep|[new]") + "|after");
            w.ExpectReadBackWhole();
        } else {
            EXPECT_EQ(w.Open().BeepCount - beeps, 1);
            EXPECT_EQ(w.Text(), before);
            EXPECT_EQ(ItemStates(w.Cell()), states);
        }
    }
}

// Tables two deep pasted, dropped and inserted from native data or RTF
// into an open cell: where they fit they go in as they are; where they
// would nest too deep, the native data is refused and the RTF beside it
// gives them with the levels that do not fit as lines of the deepest
// cell. Nothing is lost, and the document reads back whole.
TEST(EditorNesting, TablesThatWouldNestTooDeepComeInWithTheirDeeperLevelsAsText) {
    enum TWay { Paste, Drop, InsertRtf, InsertRvf };
    struct TCase {
        const char* Name;
        TWay Way;
        int Depth;
        // What the open cell shows after; empty: nothing goes in.
        std::string Cell;
    } cases[] = {
        {"pasted where they fit", Paste, RVMaxNestingDepth - 2, "deepx|[[inner]]|y"},
        {"pasted a level too deep", Paste, RVMaxNestingDepth - 1, "deepx|[inner]|y"},
        {"pasted into the deepest cell", Paste, RVMaxNestingDepth, "deepx|inner|y"},
        // At the start of the cell.
        {"dropped where they fit", Drop, RVMaxNestingDepth - 2, "x|[[inner]]|ydeep"},
        {"dropped a level too deep", Drop, RVMaxNestingDepth - 1, "x|[inner]|ydeep"},
        {"dropped into the deepest cell", Drop, RVMaxNestingDepth, "x|inner|ydeep"},
        {"RTF inserted where they fit", InsertRtf, RVMaxNestingDepth - 2, "deepx|[[inner]]|y"},
        {"RTF inserted into the deepest cell", InsertRtf, RVMaxNestingDepth, "deepx|inner|y"},
        {"native data inserted where they fit", InsertRvf, RVMaxNestingDepth - 2, "deepx|[[inner]]|y"},
        {"native data inserted a level too deep", InsertRvf, RVMaxNestingDepth - 1, ""},
    };
    const std::shared_ptr<TBlockDataObject> copied = CopyNested(2);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Pasted from the system's clipboard, the rest through the test's.
        std::unique_ptr<TMemoryClipboard> memory =
            c.Way == Paste ? nullptr : std::make_unique<TMemoryClipboard>();
        TNestWindow w(c.Depth);
        ASSERT_EQ(RVNestingDepth(w.Cell()), c.Depth);
        const std::string before = w.Text();
        switch (c.Way) {
        case Paste: {
            TClipboard* cb = Clipboard();
            cb->Open();
            cb->Clear();
            for (TClipFormat format : copied->Formats())
                cb->SetBlock(format, *copied->Block(format));
            cb->Close();
            w.Editor->Paste();
            break;
        }
        case Drop: {
            const TPoint at{2, 2};
            TScriptedDrag drag;
            drag.MoveTo(&w.Open(), at).MoveTo(&w.Open(), at).ReleaseAt(&w.Open(), at);
            uint32_t effect = DROPEFFECT_NONE;
            DoDragDrop(copied, std::make_shared<TLeftButtonDropSource>(), DROPEFFECT_COPY, effect);
            EXPECT_EQ(effect, uint32_t(DROPEFFECT_COPY));
            break;
        }
        case InsertRtf:
        case InsertRvf: {
            const TBytes& block =
                *copied->Block(c.Way == InsertRtf ? ClipboardFormatRTF : ClipboardFormatRVF);
            TRVMemoryStream stream;
            // Native data on the clipboard begins with its length.
            const size_t skip = c.Way == InsertRvf ? 4 : 0;
            stream.WriteBuffer(block.data() + skip, int64_t(block.size() - skip));
            stream.SetPosition(0);
            bool inserted = c.Way == InsertRtf ? w.Editor->InsertRTFFromStream(stream)
                                               : w.Editor->InsertRVFFromStream(stream);
            EXPECT_EQ(inserted, !c.Cell.empty());
            break;
        }
        }
        PumpTableForm();
        if (c.Cell.empty()) {
            EXPECT_EQ(w.Text(), before);
            EXPECT_FALSE(w.Cell().CanUndo());
        } else {
            EXPECT_EQ(w.Text(), "before|" + Nested(c.Depth, c.Cell) + "|after");
        }
        w.ExpectReadBackWhole();
    }
    QGuiApplication::clipboard()->clear();
}

} // namespace
