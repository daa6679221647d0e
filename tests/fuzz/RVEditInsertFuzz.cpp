// Fuzz target of the editor's insertions of outside data at the caret:
// whatever the bytes, as a clipboard block of the native format (with a
// length that fits, one that claims too much and one that claims less), as
// RTF and as plain and UTF-16 text, an insertion either refuses and leaves
// the document as it was, or leaves a sound document that undo gives back
// item by item; nothing is read past a block. Native data also replaces a
// selection as a paste does: read whole first, refused with the selection
// untouched, or put in after the selection was deleted. Tables are read
// as the program reads them, and native data and RTF go in once more where
// the caret lies a level above the deepest a document nests: nothing that
// goes in nests deeper. Backspace and Delete pressed then beside what went
// in leave a sound document and answer truly whether they changed it, and
// so do rows, columns and cells of a table that went in, bookmarked,
// deleted, merged, cut, inserted and cleared, undone and redone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/gui/DataObject.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "tests/richtext/editor/edit/RVEditTestData.h"

namespace {

[[noreturn]] void Broken(const char* Rule, const std::string& Detail = std::string()) {
    std::fprintf(stderr, "editor insertion: %s %s\n", Rule, Detail.c_str());
    std::abort();
}

class TRtfEditor : public TFakeEditor {
public:
    TRVRTFInsertion* GetRTFReadProperties() override { return &Reader; }
    TRVRTFEditInsertion Reader;
};

// A document of nothing that lies Depth deep, as the parents of a cell do.
class TPlaceAbove : public TCustomRVData {
public:
    explicit TPlaceAbove(int Depth)
        : FParent(Depth > 0 ? std::make_unique<TPlaceAbove>(Depth - 1) : nullptr) {}
    uint16_t GetFlags() const override { return 0; }
    void SetFlags(uint16_t) override {}
    TCustomRVData* GetOuterParentData() const override { return FParent.get(); }

private:
    std::unique_ptr<TPlaceAbove> FParent;
};

// Editing data that lies as deep as a cell below Parent would (nothing but
// the depth asks the parent).
class TPlacedEditData : public TTestEditData {
public:
    TPlacedEditData(TRVStyle* AStyle, TCanvas* ACanvas, TRVEditorLink* AEditor, TCustomRVData* AParent)
        : TTestEditData(AStyle, ACanvas, AEditor), Parent(AParent) {}
    TCustomRVData* GetOuterParentData() const override { return Parent; }
    TCustomRVData* Parent;
};

enum class TKind { Rvf, Rtf, Text, TextW, RvfOverSelection };

void ExpectSound(TTestEditData& Data, const char* When) {
    AnsiString faults = CheckEditInvariants(Data);
    if (!faults.empty()) Broken(When, faults);
}

// The cells of the first table that went in get bookmarks, on an item of
// their own and after their last item by turns; then its first cell is
// cleared, its first cells merged, cut apart and unmerged, its last row and
// first column deleted and a row and a column inserted as copies, each
// through the editor's undo list; all of it is undone and redone, the
// document sound after each step (its lists of markers and sequences and the
// bookmarks' chains included). The undo after the caller's keys takes it
// back with the rest, the table that went in with it.
void EditFirstTable(TTestEditData& Data) {
    TRVTableItemInfo* table = nullptr;
    for (int i = 0; i < Data.ItemCount() && !table; ++i)
        table = dynamic_cast<TRVTableItemInfo*>(Data.GetItem(i));
    if (!table) return;
    TRVTableItemInfo& t = *table;
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) {
            TRVTableCellData* cell = t.GetCell(r, c);
            if (!cell || cell->PendingCheckpoint) continue;
            cell->AddCheckpoint("mark", false, 0);
            if ((r + c) % 2 == 0) cell->AddTextItem("m", 0, -1);
        }
    ExpectSound(Data, "broken document after bookmarks went into the cells:");
    const int groups = Data.UndoList->Count();
    const std::function<void()> steps[] = {
        [&] {
            if (t.RowCount() > 0 && t.ColCount() > 0 && t.GetCell(0, 0)) t.ClearCells({0}, {0});
        },
        [&] {
            if (t.RowCount() > 1 && t.ColCount() > 1) t.MergeCells(0, 0, 2, 2);
        },
        [&] {
            const TRVTableCellData* cell = t.RowCount() > 0 && t.ColCount() > 0 ? t.GetCell(0, 0) : nullptr;
            if (cell && cell->ColSpan > 1) t.SplitCellVert(0, 0, 1, false);
        },
        [&] {
            if (t.RowCount() > 0 && t.ColCount() > 0 && t.GetCell(0, 0)) t.UnmergeCell(0, 0);
        },
        [&] {
            if (t.RowCount() > 1) t.DeleteRows(t.RowCount() - 1, 1, false);
        },
        [&] {
            if (t.ColCount() > 1) t.DeleteCols(0, 1, false);
        },
        // Only where the table may grow: a table at its largest refuses.
        [&] {
            if (t.RowCount() > 0 && int64_t(t.RowCount() + 1) * t.ColCount() <= RVTableMaxCells)
                t.InsertRows(0, 1, 0, false);
        },
        [&] {
            if (t.ColCount() > 0 && t.ColCount() < RVTableMaxCols &&
                int64_t(t.ColCount() + 1) * t.RowCount() <= RVTableMaxCells)
                t.InsertCols(t.ColCount(), 1, t.ColCount() - 1, false);
        },
    };
    for (const auto& step : steps) {
        step();
        Data.Format();
        ExpectSound(Data, "broken document after a grid operation:");
    }
    const int done = Data.UndoList->Count() - groups;
    for (int i = 0; i < done; ++i) {
        Data.Undo();
        ExpectSound(Data, "broken document after a grid operation's undo:");
    }
    for (int i = 0; i < done; ++i) {
        Data.Redo();
        ExpectSound(Data, "broken document after a grid operation's redo:");
    }
}

void Insert(const AnsiString& Bytes, TKind Kind, bool Deep = false) {
    static TPlaceAbove above(RVMaxNestingDepth - 2);
    std::unique_ptr<TRVStyle> style = MakeEditStyle();
    // Text that may not change and a read-only paragraph, for what goes in
    // to stand in, so that the keys after it meet their refusals.
    style->TextStyles().Add()->Protection = rvprModifyProtect;
    style->ParaStyles().Add()->Options = rvpaoReadOnly;
    TFixedMetricsCanvas canvas;
    TRtfEditor editor;
    TPlacedEditData data(style.get(), &canvas, &editor, Deep ? &above : nullptr);
    editor.Data = &data;
    data.AddTextItem("abcd", 0, 0);
    data.AddTextItem("ef", 1, -1);
    data.AddTextItem("gh", 0, 0);
    data.Format();
    data.SetCaretAt(0, 3);
    // "cd", "ef" and "g".
    if (Kind == TKind::RvfOverSelection) data.SetSelectionBounds(0, 3, 2, 2);
    const std::vector<std::string> before = ItemStates(data);
    data.BeginUndoGroup(rvutInsert);
    data.SetUndoGroupMode(true);
    TRVMemoryStream stream;
    if (!Bytes.empty()) stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    stream.SetPosition(0);
    try {
        switch (Kind) {
        case TKind::Rvf:
            data.InsertRvfAtCaret(stream);
            break;
        case TKind::Rtf:
            data.InsertRtfAtCaret(stream);
            break;
        case TKind::Text:
            data.InsertText(Bytes, true, false);
            break;
        case TKind::TextW:
            data.InsertTextW(Bytes.substr(0, Bytes.size() & ~size_t(1)), true, false);
            break;
        case TKind::RvfOverSelection: {
            std::unique_ptr<TRVFReader> read = data.ReadRvfForInsertion(stream);
            if (!read) {
                if (ItemStates(data) != before) Broken("a refused reading changed the document");
                return;
            }
            data.DeleteSelection();
            data.InsertReadRvf(*read);
            break;
        }
        }
    } catch (const EZoroZudoError&) {
        // Refused whole: nothing may have changed.
        if (ItemStates(data) != before) Broken("a refusal changed the document");
        return;
    }
    data.SetUndoGroupMode(false);
    AnsiString faults = CheckEditInvariants(data);
    if (!faults.empty()) Broken("broken document:", faults);
    // The editor calls the keys without a selection; undo below takes back
    // what they did too.
    if (!data.SelectionExists())
        for (bool back : {true, false}) {
            const std::vector<std::string> states = ItemStates(data);
            const bool changed =
                back ? data.PressBackspace(false, false, false) : data.PressDelete(false, false);
            if (changed != (ItemStates(data) != states))
                Broken(back ? "Backspace" : "Delete",
                       changed ? "told a change it did not make" : "changed untold");
            faults = CheckEditInvariants(data);
            if (!faults.empty())
                Broken(back ? "broken document after Backspace:" : "broken document after Delete:", faults);
        }
    EditFirstTable(data);
    while (data.CanUndo())
        data.Undo();
    const std::vector<std::string> after = ItemStates(data);
    if (after != before) {
        std::string detail = "kind " + std::to_string(int(Kind)) + ":";
        for (size_t i = 0; i < std::max(after.size(), before.size()); ++i)
            if (i >= after.size() || i >= before.size() || after[i] != before[i]) {
                detail += " item " + std::to_string(i) + " is '" + (i < after.size() ? after[i] : "") +
                          "', was '" + (i < before.size() ? before[i] : "") + "'";
                break;
            }
        Broken("undo did not give the document back:", detail);
    }
    faults = CheckEditInvariants(data);
    if (!faults.empty()) Broken("broken document after undo:", faults);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool registered = (RegisterTableItemClass(), RegisterRTFTableItemBuilder(), true);
    (void)registered;
    const TBytes payload(Data, Data + Size);
    // A block as it lies on the clipboard: the length it claims, then bytes.
    for (int claim : {0, 1, -1}) {
        // An empty block cannot claim less than it holds.
        if (claim < 0 && Size == 0) continue;
        TBytes block = MakeSizedBlock(payload.data(), payload.size());
        uint32_t claimed = uint32_t(int64_t(Size) + claim);
        for (int i = 0; i < 4; ++i)
            block[size_t(i)] = uint8_t(claimed >> (8 * i));
        std::optional<TBytes> read = ReadSizedBlock(block);
        if (claim > 0) {
            if (read) Broken("a block that claims more than it holds was read");
            continue;
        }
        if (!read || read->size() != claimed) Broken("a sound block was not read whole");
        Insert(AnsiString(read->begin(), read->end()), TKind::Rvf);
        if (claim == 0) Insert(AnsiString(read->begin(), read->end()), TKind::RvfOverSelection);
    }
    const AnsiString bytes(reinterpret_cast<const char*>(Data), Size);
    Insert(bytes, TKind::Rvf, true);
    Insert(bytes, TKind::Rtf, true);
    Insert(bytes, TKind::Rtf);
    Insert(bytes, TKind::Text);
    Insert(bytes, TKind::TextW);
    return 0;
}
