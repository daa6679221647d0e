// The editor's public operations: each clipboard format pasted at
// paragraph starts, middles and ends and into a list, one undo back to the
// same items; copying between two editors; the blocks that are refused;
// style templates and item properties; and the shortcuts that reach them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "../edit/RVEditTestData.h"
#include "RVTableFormFixture.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/DropFiles.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Mask.h"
#include "platform/gui/StdCtrls.h"
#include "platform/testing/MemoryClipboard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/style/RVStyleTemplates.h"
#include "richtext/engine/text/RVUni.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "support/PictureSamples.h"
#include "support/QtWaits.h"

namespace {

// Drives a real editor in a shown form through pasting, copying, shortcuts, input-method text and
// style changes, and compares the document with a short expected text. TEditorWindow builds the
// document and Text or ItemStates reads it back; most tests also undo and compare the states with
// those taken at the start. The clipboard is shared state: while a TMemoryClipboard exists,
// Clipboard() works on it instead of the system's, so tests create it before the window that uses
// it. Positions in a text item count from 1, so offset 3 in "abcd" stands after "ab". Pump runs
// several rounds of events because handling one event may post others.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Text styles: 0 plain, 1 bold, 2 Unicode; one paragraph style; list 0
// numbered.
std::unique_ptr<TRVStyle> MakePasteStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    // The collections are cleared first so that the numbers the tests use are fixed: the next
    // three Add calls make text styles 0, 1 and 2. "+text" items rely on 1 being bold, and
    // DefUnicodeStyle and the current style are set to 2 where Unicode text is wanted.
    style->TextStyles().Clear();
    style->TextStyles().Add();
    style->TextStyles().Add()->Style = TFontStyles(fsBold);
    style->TextStyles().Add()->Unicode = true;
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    style->ListStyles().Add()->Levels().Add()->ListType = rvlstDecimal;
    // The Ctrl+Tab shortcut test depends on this value: it expects exactly four spaces in the
    // text.
    style->SpacesInTab = 4;
    return style;
}

// An editor filling a form, with the document of a short description:
// "text" a paragraph, "+text" a continuation, "*text" a list item.
struct TEditorWindow {
    // Members are destroyed in reverse order, so the style, declared before the form, is still
    // alive while the form goes. The editor was given only a bare pointer to it.
    std::unique_ptr<TRVStyle> Style = MakePasteStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;

    explicit TEditorWindow(const std::vector<std::string>& Items) {
        // This runs again for each window, also when a test makes several, so the registration has
        // to bear being repeated.
        RegisterRTFInsertion();
        Form.SetBounds(40, 40, 500, 300);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        for (std::string d : Items) {
            // An empty description is allowed: d[0] of an empty string is the null character, so
            // "" falls to the last branch and gives an empty paragraph. The copy in the loop's
            // variable leaves the caller's list as it is.
            if (d[0] == '*') {
                // A list item takes two steps. The marker is applied to a new last item, which
                // leaves an empty text behind the marker; the real text is then added as a
                // continuation (paragraph -1) and merged with that empty one, so "*ab" ends as two
                // items, marker and "ab".
                Data().ApplyListMarker(-1, 0, 0, 1, false, 0);
                Data().AddTextItem(d.substr(1), 0, -1);
                // The marker's placeholder and the text: one item.
                Data().MergeAdjacentItems(Data().ItemCount() - 2, Data().ItemCount() - 1);
            } else if (d[0] == '+') {
                // Style 1 makes the continuation bold. With the same style as the text before it,
                // the two would be neighbours of equal look that an edit may join.
                Data().AddTextItem(d.substr(1), 1, -1);
            } else {
                Data().AddTextItem(d, 0, 0);
            }
        }
        // The form is shown and exposed before formatting, so that the editor has its final size
        // when lines are laid out. A failure is reported with EXPECT because the ASSERT macros
        // return from the function and cannot be used in a constructor.
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        Editor->SetFocus();
        Pump();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    // Paragraphs on lines, markers as "*", text items as their text.
    std::string Text() const {
        // The line break is written before an item that starts a paragraph, except the first, so
        // the result has no break at either end. For example {"ab", "+cd", "*ef"} reads "abcd", a
        // line break and "*ef". Items that are neither text nor marker, such as pictures and
        // tables, show as "[]".
        std::string out;
        for (int i = 0; i < Data().ItemCount(); ++i) {
            const TCustomRVItemInfo& item = Data().LiveItem(i);
            if (i > 0 && item.StartsParagraph()) out += '\n';
            if (item.StyleNo >= 0)
                out += Data().GetItemTextAnsi(i);
            else
                out += item.StyleNo == rvsListMarker ? "*" : "[]";
        }
        return out;
    }
};

// The clipboard holding one format block.
void PutOnClipboard(TClipFormat Format, TBytes Block) {
    TClipboard* clipboard = Clipboard();
    clipboard->Open();
    // Clearing first leaves the given block as the only format, so a paste cannot fall back to
    // something an earlier step put there. Tests that want several formats at once open the
    // clipboard and set the blocks themselves.
    clipboard->Clear();
    clipboard->SetBlock(Format, std::move(Block));
    clipboard->Close();
}

TBytes Bytes(const std::string& S) {
    return TBytes(S.begin(), S.end());
}

// The native format of two paragraphs, copied from another editor.
TBytes CopiedRvf() {
    // The clipboard lives only inside this function, so what is copied here does not stay for the
    // test. It is declared before the editor and therefore outlives it.
    TMemoryClipboard own;
    TEditorWindow source({"X", "Y"});
    source.Editor->SelectAll();
    source.Editor->CopySelection();
    // The handle points to the clipboard's own bytes, so they are copied into the result before
    // the clipboard goes. Without a native block the result is empty, which the callers check
    // before they cut or change it.
    HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRVF);
    return block ? *block : TBytes();
}

TEST(EditorPaste, EachFormatGoesInAtTheCaretAndOneUndoTakesItBack) {
    // Registration comes before CopiedRvf and before the table of formats, because both use
    // ClipboardFormatRVF, and the table ClipboardFormatRTF as well.
    RegisterClipboardFormats();
    const TBytes rvf = CopiedRvf();
    ASSERT_FALSE(rvf.empty());
    struct TFormat {
        const char* Name;
        TClipFormat Format;
        TBytes Block;
    } formats[] = {
        {"native", ClipboardFormatRVF, rvf},
        {"RTF", ClipboardFormatRTF, Bytes("{\\rtf1\\ansi X\\par Y}")},
        {"text", CF_TEXT, TextBlock("X\r\nY")},
        {"Unicode text", CF_UNICODETEXT, UnicodeTextBlock(u"X\r\nY")},
    };
    // ItemNo counts markers as items: in {"*ab", "*cd"} item 0 is a marker and item 1 is "ab", so
    // (1, 3) is the end of the first list item. The first pasted paragraph joins the text before
    // the caret, the last one the text after it: at (0, 3) in "abcd" the paragraphs X and Y give
    // "abX" and "Ycd".
    struct TPlace {
        const char* Name;
        std::vector<std::string> Items;
        int ItemNo, Offset;
        const char* Text;
        // A document keeps its own paragraphs; each line of text continues
        // the list.
        const char* DocumentText;
    } places[] = {
        {"a paragraph start", {"ab", "cd"}, 1, 1, "ab\nX\nYcd", "ab\nX\nYcd"},
        {"a paragraph middle", {"abcd"}, 0, 3, "abX\nYcd", "abX\nYcd"},
        {"a paragraph end", {"ab", "cd"}, 1, 3, "ab\ncdX\nY", "ab\ncdX\nY"},
        {"a list item", {"*ab", "*cd"}, 1, 3, "*abX\n*Y\n*cd", "*abX\nY\n*cd"},
    };
    for (const TFormat& f : formats)
        for (const TPlace& p : places) {
            SCOPED_TRACE(std::string(f.Name) + " into " + p.Name);
            TMemoryClipboard clipboard;
            TEditorWindow w(p.Items);
            // The states are taken before the caret moves and before the paste, and hold more than
            // Text shows, so the comparison after the undo also covers what the short form hides.
            std::vector<std::string> before = ItemStates(w.Data());
            w.Data().SetCaretAt(p.ItemNo, p.Offset);
            PutOnClipboard(f.Format, f.Block);
            ASSERT_TRUE(w.Editor->CanPaste());
            w.Editor->Paste();
            Pump();
            // Native data and RTF are documents with paragraphs of their own, so Y stays outside
            // the list. The two plain text formats bring only lines, and there Y gets a marker.
            bool document = f.Format == ClipboardFormatRVF || f.Format == ClipboardFormatRTF;
            EXPECT_EQ(w.Text(), document ? p.DocumentText : p.Text);
            EXPECT_EQ(CheckEditInvariants(w.Data()), "");
            EXPECT_TRUE(w.Editor->Modified);
            // One call must be enough, although the paste split a paragraph and inserted two
            // pieces of text: everything a paste does belongs to a single undo step.
            w.Editor->Undo();
            EXPECT_EQ(ItemStates(w.Data()), before);
            EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        }
}

TEST(EditorPaste, CopyingIntoAnotherEditorGivesTheSameItems) {
    TMemoryClipboard clipboard;
    TEditorWindow source({"Report ", "+of the test", "*first", "*second", "Last"});
    // The target holds one empty paragraph. For the item states to be equal after the paste, that
    // paragraph must not remain before or after the pasted items.
    TEditorWindow target({""});
    source.Editor->SelectAll();
    source.Editor->CopySelection();
    target.Editor->Paste();
    Pump();
    EXPECT_EQ(ItemStates(target.Data()), ItemStates(source.Data()));
    EXPECT_EQ(CheckEditInvariants(target.Data()), "");
    // The counters are read from the target's own markers: "first" must be numbered 1 and "second"
    // 2, so the pasted items form one running list.
    std::vector<int> counters;
    for (int i = 0; i < target.Data().ItemCount(); ++i)
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(target.Data().GetItem(i)))
            counters.push_back(marker->Counter);
    EXPECT_EQ(counters, (std::vector<int>{1, 2}));
}

TEST(EditorPaste, BlocksThatClaimMoreThanTheyHoldAreRefused) {
    RegisterClipboardFormats();
    TBytes rvf = CopiedRvf();
    // A native block begins with a four-byte size. The check makes sure there is content behind
    // it, so that cutting three bytes below takes them from the content and leaves the size
    // untouched.
    ASSERT_GT(rvf.size(), 8u);
    TMemoryClipboard clipboard;
    TEditorWindow w({"abcd"});
    w.Data().SetCaretAt(0, 3);
    std::vector<std::string> before = ItemStates(w.Data());
    // Cut short: the prefix claims bytes that are not there.
    TBytes shortBlock(rvf.begin(), rvf.end() - 3);
    // This block is the only format on the clipboard, so there is nothing to fall back to: the
    // paste must beep and leave the items alone.
    PutOnClipboard(ClipboardFormatRVF, shortBlock);
    int beeps = w.Editor->BeepCount;
    w.Editor->Paste();
    EXPECT_EQ(ItemStates(w.Data()), before);
    EXPECT_GT(w.Editor->BeepCount, beeps);
    // A prefix shorter than the block: the bytes after it are not read.
    TBytes longBlock = rvf;
    for (char c : std::string("garbage"))
        longBlock.push_back(uint8_t(c));
    PutOnClipboard(ClipboardFormatRVF, longBlock);
    // The caret is not set again. The text landing after "ab" also shows that the refused paste
    // before it did not move the caret.
    w.Editor->Paste();
    EXPECT_EQ(w.Text(), "abX\nYcd");
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

// Native data the reader refuses changes nothing, not even the selection:
// the next format on the clipboard, which holds the same content, goes in
// its place, once, and one undo gives back the document.
TEST(EditorPaste, NativeDataTheReaderRefusesGivesWayToTheNextFormat) {
    RegisterClipboardFormats();
    const TBytes rvf = CopiedRvf();
    ASSERT_GT(rvf.size(), 8u);
    // The first four bytes are the size prefix, which is left out here so that the content can be
    // cut and given a new prefix.
    const std::string body(rvf.begin() + 4, rvf.end());
    // Cut after the last record's header: its line of text never comes.
    const std::string cut = body.substr(0, body.rfind('Y'));
    // The new prefix agrees with the shortened content, so the size check has nothing to object to
    // and the fault shows only when the records are read. That is a different refusal from the one
    // for claimsMore.
    const TBytes damaged = MakeSizedBlock(cut.data(), cut.size());
    TBytes claimsMore = rvf;
    // The prefix still gives the old length, so this block claims two bytes more than it holds and
    // can be refused by its size alone.
    claimsMore.resize(claimsMore.size() - 2);
    // Each format carries letters of its own: X and Y in the sound native data, R and S here, T
    // and U in the plain texts. The document therefore tells which format was taken, and a mix of
    // two would show.
    const TBytes rtf = Bytes("{\\rtf1\\ansi R\\par S}");
    struct TCase {
        const char* Name;
        std::vector<std::pair<TClipFormat, TBytes>> Blocks;
        const char* Text;
    } cases[] = {
        {"damaged native data beside RTF and text",
         {{ClipboardFormatRVF, damaged}, {ClipboardFormatRTF, rtf}, {CF_TEXT, TextBlock("T")}},
         "aR\nSd"},
        {"a native block that claims more than it holds beside RTF",
         {{ClipboardFormatRVF, claimsMore}, {ClipboardFormatRTF, rtf}},
         "aR\nSd"},
        {"damaged native data beside text",
         {{ClipboardFormatRVF, damaged}, {CF_TEXT, TextBlock("T")}},
         "aTd"},
        {"damaged native data beside Unicode text",
         {{ClipboardFormatRVF, damaged}, {CF_UNICODETEXT, UnicodeTextBlock(u"U")}},
         "aUd"},
        // Taken by the reader, the native data goes before the rest.
        {"sound native data beside RTF", {{ClipboardFormatRVF, rvf}, {ClipboardFormatRTF, rtf}}, "aX\nYd"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryClipboard clipboard;
        TEditorWindow w({"abcd"});
        // The selection covers "bc", so a successful paste leaves "a" before the new text and "d"
        // after it. If the refused attempt had already deleted the selection or lost it, the
        // fallback would give another text or another number of undo steps.
        w.Data().SetSelectionBounds(0, 2, 0, 4);
        const std::vector<std::string> before = ItemStates(w.Data());
        TClipboard* cb = Clipboard();
        cb->Open();
        cb->Clear();
        for (const auto& [format, block] : c.Blocks)
            cb->SetBlock(format, block);
        cb->Close();
        // No beep is expected here, unlike for a damaged block that stands alone, because another
        // format on the clipboard goes in and the paste as a whole succeeds.
        const int beeps = w.Editor->BeepCount;
        w.Editor->Paste();
        EXPECT_EQ(w.Text(), c.Text);
        EXPECT_EQ(w.Editor->BeepCount, beeps);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        // Exactly one step: neither the refused attempt nor the deletion of the selection may
        // leave a record of its own.
        ASSERT_EQ(w.Data().UndoList->Count(), 1);
        w.Editor->Undo();
        EXPECT_EQ(ItemStates(w.Data()), before);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

// Tables the program makes whose native form its reader may refuse, copied
// with the text around them and pasted in the same editor, through the
// clipboard of the test and through the system's: the text and every cell
// arrive whole, from whichever format the readers take, and one undo gives
// back the document.
TEST(EditorPaste, TablesTheNativeReaderMayRefuseArriveWholeFromTheNextFormat) {
    RegisterClipboardFormats();
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    // The expected text of the nested tables is built from the inside out: each of the 32 rounds
    // wraps what is there in one more "[1x1:...]", in the form TextWithTables is compared with.
    std::string nested = "deep";
    for (int d = 0; d < 32; ++d)
        nested = "[1x1:" + nested + "]";
    struct TCase {
        const char* Name;
        std::function<void(TCustomRVData&)> Add;
        std::string Table;
        // Read from RTF, the rows and columns that hold nothing of their
        // own go.
        std::string FromRtf;
    } cases[] = {
        {"250 x 250 merged into one cell", [](TCustomRVData& D) { AddMergedTable(D, 250, "cell"); },
         "[250x250:cell]", "[1x1:cell]"},
        {"tables 32 deep", [](TCustomRVData& D) { AddNestedTables(D, 32, "deep"); }, nested, nested},
    };
    for (const TCase& c : cases)
        for (bool system : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) +
                         (system ? ", the system's clipboard" : ", the test's clipboard"));
            // A null pointer leaves the system's clipboard in use. Declared inside the loop, the
            // test's clipboard is gone before the next round starts.
            std::unique_ptr<TMemoryClipboard> memory =
                system ? nullptr : std::make_unique<TMemoryClipboard>();
            TEditorWindow w({"before"});
            c.Add(w.Data());
            w.Data().AddTextItem("after", 0, 0);
            // The table and "after" were added straight to the data after the constructor had
            // formatted the document, so it is formatted again before anything is selected or
            // copied.
            w.Editor->FormatDocument();
            const std::string original = TextWithTables(w.Data());
            ASSERT_EQ(original, "before\n" + c.Table + "\nafter");
            // "ore", the table and "af".
            w.Data().SetSelectionBounds(0, 4, 2, 3);
            w.Editor->CopySelection();
            // Equal bounds give a caret without a selection. Item 2 is "after", five characters
            // long, so offset 6 is its end: the pasted "ore" joins it as "afterore", and the table
            // and "af" follow as paragraphs.
            w.Data().SetSelectionBounds(2, 6, 2, 6);
            const std::vector<std::string> before = ItemStates(w.Data());
            w.Editor->Paste();
            Pump();
            const std::string text = TextWithTables(w.Data());
            // Two results are right, depending on which format was taken: the table as it was, or
            // its form after RTF. The 250 x 250 table with one merged cell comes back from RTF as
            // "[1x1:cell]", while the nested tables read the same both ways.
            EXPECT_TRUE(text == original + "ore\n" + c.Table + "\naf" ||
                        text == original + "ore\n" + c.FromRtf + "\naf")
                << text;
            EXPECT_EQ(CheckEditInvariants(w.Data()), "");
            // The loop checks the original table as well as the pasted one, since the paste works
            // in the same document and must not disturb what is already there.
            for (int i = 0; i < w.Data().ItemCount(); ++i) {
                if (auto* table = dynamic_cast<TRVTableItemInfo*>(w.Data().GetItem(i))) {
                    EXPECT_EQ(CheckTableInvariants(*table), "");
                }
            }
            ASSERT_EQ(w.Data().UndoList->Count(), 1);
            w.Editor->Undo();
            EXPECT_EQ(ItemStates(w.Data()), before);
            EXPECT_EQ(TextWithTables(w.Data()), original);
        }
    // What the rounds with the system's clipboard left there is removed, so that it does not reach
    // later tests.
    QGuiApplication::clipboard()->clear();
}

// A table whose cells have paddings of their own, a side or all four,
// copied and pasted, on the test's clipboard and on the system's: its
// cells keep them, through the native format and through RTF alone.
TEST(EditorPaste, ACopiedTableKeepsItsCellsPadding) {
    RegisterClipboardFormats();
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    using TPads = std::vector<std::array<int32_t, 4>>;
    // Only row 0 is read, which is the whole table here: it has one row and three columns.
    auto pads = [](const TRVTableItemInfo& T) {
        TPads out;
        for (int c = 0; c < T.ColCount(); ++c)
            out.push_back(T.GetCell(0, c)->Padding);
        return out;
    };
    for (bool system : {false, true})
        for (bool rtfAlone : {false, true}) {
            SCOPED_TRACE(std::string(system ? "the system's clipboard" : "the test's clipboard") +
                         (rtfAlone ? ", RTF alone" : ", every format"));
            std::unique_ptr<TMemoryClipboard> memory =
                system ? nullptr : std::make_unique<TMemoryClipboard>();
            TEditorWindow w({"before"});
            auto owned = std::make_unique<TRVTableItemInfo>(1, 3, &w.Data());
            // The reference is taken before the ownership moves to the document. The object itself
            // stays where it is, so the reference can still be used for reading the original
            // paddings later.
            TRVTableItemInfo& table = *owned;
            table.CellHPadding = table.CellVPadding = 4;
            // Three cases in one row: the first cell differs from the table's padding of 4 on one
            // side only, the last on all four, and the middle cell is not set at all, so a wrong
            // padding spread from a neighbour would show there.
            table.GetCell(0, 0)->Padding = {27, 4, 4, 4};
            table.GetCell(0, 2)->Padding = {13, 13, 13, 13};
            w.Data().AddItem("", std::move(owned));
            w.Data().AddTextItem("after", 0, 0);
            w.Editor->FormatDocument();
            const TPads original = pads(table);
            w.Data().SetSelectionBounds(1, 0, 1, 1);
            w.Editor->CopySelection();
            if (rtfAlone) {
                HGLOBAL rtf = Clipboard()->GetAsHandle(ClipboardFormatRTF);
                ASSERT_TRUE(rtf);
                // The block is passed by value, so its bytes are copied before PutOnClipboard
                // clears the clipboard that the handle points into. Passing a reference through
                // would read from cleared data.
                PutOnClipboard(ClipboardFormatRTF, *rtf);
            }
            // Offset 5 in "after" lies between "afte" and "r", so the table goes into the middle
            // of a paragraph, which has to be split around it.
            w.Data().SetSelectionBounds(2, 5, 2, 5);
            w.Editor->Paste();
            Pump();
            EXPECT_EQ(CheckEditInvariants(w.Data()), "");
            std::vector<const TRVTableItemInfo*> tables;
            for (int i = 0; i < w.Data().ItemCount(); ++i)
                if (auto* t = dynamic_cast<const TRVTableItemInfo*>(w.Data().GetItem(i))) tables.push_back(t);
            // This has to stop the test when it fails, since tables[1] is used below. The paste
            // goes in after the original, so index 0 is the original and index 1 the copy.
            ASSERT_EQ(tables.size(), 2u);
            EXPECT_EQ(tables[1]->CellHPadding, 4);
            EXPECT_EQ(tables[1]->CellVPadding, 4);
            EXPECT_EQ(pads(*tables[1]), original);
            EXPECT_EQ(CheckTableInvariants(*tables[1]), "");
        }
    QGuiApplication::clipboard()->clear();
}

TEST(EditorPaste, TextTakesTheFormOfTheCurrentStyle) {
    TMemoryClipboard clipboard;
    // Both text formats are on the clipboard with different words, so the result names the one
    // that was taken: style 0 holds 8-bit text and gives "ansi", style 2 is the Unicode style and
    // gives "uni".
    struct TCase {
        const char* Name;
        int TextStyle;
        const char* Text;
    } cases[] = {
        {"an 8-bit style pastes the 8-bit text", 0, "abansicd"},
        {"a Unicode style pastes the Unicode text", 2, "abunicd"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorWindow w({"abcd"});
        w.Data().SetCaretAt(0, 3);
        w.Editor->SetCurTextStyleNo(c.TextStyle);
        TClipboard* cb = Clipboard();
        cb->Open();
        cb->Clear();
        cb->SetBlock(CF_TEXT, TextBlock("ansi"));
        // The order in which the blocks are set is the same in both cases, so only the current
        // style can make the difference.
        cb->SetBlock(CF_UNICODETEXT, UnicodeTextBlock(u"uni"));
        cb->Close();
        w.Editor->Paste();
        EXPECT_EQ(w.Text(), c.Text);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

// A picture's pixels as the clipboard carries them: without a file header.
TBytes Dib(int Width, int Height) {
    TRVBitmapImage bitmap(Width, Height);
    bitmap.Fill(clRed);
    TRVMemoryStream stream;
    bitmap.SaveDibToStream(stream);
    auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    // The bytes are copied out, because the memory belongs to the stream, which ends with this
    // function.
    return TBytes(bytes, bytes + stream.Size());
}

// A picture file of Width x Height in the test's folder.
std::string PictureFile(const char* Name, int Width, int Height) {
    std::string name = ::testing::TempDir() + Name;
    TRVBitmapImage bitmap(Width, Height);
    TRVMemoryStream stream;
    // SaveToStream writes a whole file, in contrast to SaveDibToStream in Dib, which leaves the
    // file header out.
    bitmap.SaveToStream(stream);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file. It is therefore complete on disk when the name is returned.
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Memory()), std::streamsize(stream.Size()));
    return name;
}

// The pictures of the document: width x height and file name each.
std::vector<std::string> Pictures(TRVEditRVData& Data) {
    // The file name follows a space even when it is empty, so a picture that came without a file
    // reads "5x7 " with the space at the end. The expected lists below are written the same way.
    std::vector<std::string> out;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(Data.GetItem(i)))
            out.push_back(std::to_string(item->GetGraphic()->Width()) + "x" +
                          std::to_string(item->GetGraphic()->Height()) + " " + item->ImageFileName);
    return out;
}

TEST(EditorPaste, PicturesAndPictureFilesGoInAtTheCaretAsOneUndoStep) {
    Application->Initialize();
    RegisterClipboardFormats();
    const std::string big = PictureFile("paste_big.bmp", 6, 4), small = PictureFile("paste_small.bmp", 2, 3);
    const std::string notPicture = ::testing::TempDir() + "paste_not_a_picture.bmp";
    // The file starts with the two letters of a bitmap file, so neither its extension nor its
    // first bytes give it away. It has to be read to find out that it holds no picture.
    std::ofstream(notPicture, std::ios::binary) << "BM but nothing after";
    QImage image(5, 7, QImage::Format_RGB32);
    image.fill(Qt::green);
    auto files = [](std::vector<std::string> Names) {
        QList<QUrl> urls;
        for (const std::string& name : Names)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(name)));
        return urls;
    };
    // A case fills either Mime or Blocks. Mime is a function because the system clipboard takes
    // ownership of the data object it is given, so a new one is made when the case runs. An empty
    // function chooses the test's clipboard and the blocks.
    struct TCase {
        const char* Name;
        // Another program's data on the system clipboard, or blocks put on
        // it through the layer.
        std::function<QMimeData*()> Mime;
        std::vector<std::pair<TClipFormat, TBytes>> Blocks;
        const char* Text;
        std::vector<std::string> Pictures;
    };
    const TCase cases[] = {
        {"another program's picture",
         [&] {
             auto* m = new QMimeData;
             m->setImageData(image);
             return m;
         },
         {},
         "ab[]cd",
         {"5x7 "}},
        {"another program's files, the pictures among them",
         [&] {
             auto* m = new QMimeData;
             // Two of the four names cannot be used, one being no picture and one not existing.
             // They are skipped without stopping the rest, and the two good ones go in with their
             // order kept: 6x4, then 2x3.
             m->setUrls(files({big, notPicture, "/nonexistent/x.bmp", small}));
             return m;
         },
         {},
         "ab[][]cd",
         {"6x4 " + big, "2x3 " + small}},
        {"files and a picture: the files first",
         [&] {
             auto* m = new QMimeData;
             // Only "2x3 " with the file's name is expected. The 5x7 image offered beside it must
             // not go in as a second picture.
             m->setUrls(files({small}));
             m->setImageData(image);
             return m;
         },
         {},
         "ab[]cd",
         {"2x3 " + small}},
        {"files that hold no picture: the picture",
         [&] {
             auto* m = new QMimeData;
             m->setUrls(files({notPicture}));
             m->setImageData(image);
             return m;
         },
         {},
         "ab[]cd",
         {"5x7 "}},
        {"text and a picture: the text",
         [&] {
             auto* m = new QMimeData;
             m->setText("X");
             m->setImageData(image);
             return m;
         },
         {},
         "abXcd",
         {}},
        {"another program's Windows metafile",
         [&] {
             auto* m = new QMimeData;
             const std::string wmf = picture_samples::HalfRedWmf();
             // The length is given explicitly because a metafile is binary and may contain zero
             // bytes, at which a plain C string would end.
             m->setData("image/x-wmf", QByteArray(wmf.data(), qsizetype(wmf.size())));
             return m;
         },
         {},
         "ab[]cd",
         {"96x48 "}},
        {"the office program's drawing in both kinds of metafile: the Windows one",
         [&] {
             auto* m = new QMimeData;
             const std::string wmf = picture_samples::HalfRedWmf(), emf = picture_samples::HalfRedEmf();
             m->setData("application/x-openoffice-emf;windows_formatname=\"Image EMF\"",
                        QByteArray(emf.data(), qsizetype(emf.size())));
             m->setData("application/x-openoffice-wmf;windows_formatname=\"Image WMF\"",
                        QByteArray(wmf.data(), qsizetype(wmf.size())));
             return m;
         },
         {},
         "ab[]cd",
         {"96x48 "}},
        {"a metafile block",
         nullptr,
         {{CF_METAFILEPICT,
           [] {
               const std::string wmf = picture_samples::HalfRedWmf();
               return TBytes(wmf.begin(), wmf.end());
           }()}},
         "ab[]cd",
         {"96x48 "}},
        {"a bitmap block", nullptr, {{CF_BITMAP, Dib(3, 2)}}, "ab[]cd", {"3x2 "}},
        {"a bitmap block without header", nullptr, {{CF_DIB, Dib(1, 1)}}, "ab[]cd", {"1x1 "}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Left null in the cases with Mime, since a test clipboard would stand in front of the
        // system's and hide the data just set there.
        std::unique_ptr<TMemoryClipboard> memory;
        if (c.Mime)
            QGuiApplication::clipboard()->setMimeData(c.Mime());
        else
            memory = std::make_unique<TMemoryClipboard>();
        TEditorWindow w({"abcd"});
        w.Data().SetCaretAt(0, 3);
        std::vector<std::string> before = ItemStates(w.Data());
        if (!c.Blocks.empty()) {
            TClipboard* clipboard = Clipboard();
            // No Clear is needed before the blocks are set: the clipboard was made for this case
            // and is still empty.
            clipboard->Open();
            for (const auto& [format, block] : c.Blocks)
                clipboard->SetBlock(format, block);
            clipboard->Close();
        }
        // CanPaste must already say yes for data it has only been offered, and the test stops here
        // if it does not, as Paste would then have nothing to show.
        ASSERT_TRUE(w.Editor->CanPaste());
        w.Editor->Paste();
        EXPECT_EQ(w.Text(), c.Text);
        EXPECT_EQ(Pictures(w.Data()), c.Pictures);
        for (int i = 0; i < w.Data().ItemCount(); ++i)
            if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(w.Data().GetItem(i));
                item && dynamic_cast<TRVMetafileImage*>(item->GetGraphic())) {
                EXPECT_EQ(item->ImageWidth, 96) << "a pasted metafile keeps the size it came with";
            }
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        // Also in the case with two files there is one step, so the single undo below takes both
        // pictures out and joins "ab" and "cd" again.
        EXPECT_EQ(w.Data().UndoList->Count(), 1);
        w.Editor->Undo();
        EXPECT_EQ(ItemStates(w.Data()), before);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
    QGuiApplication::clipboard()->clear();
    // The files serve all the cases, so they are deleted only after the last one.
    for (const std::string& name : {big, small, notPicture})
        std::remove(name.c_str());
}

TEST(EditorPaste, WhatCannotGoInLeavesTheDocumentAndItsUndoAlone) {
    const std::string notPicture = ::testing::TempDir() + "paste_only_text.txt";
    std::ofstream(notPicture, std::ios::binary) << "text";
    TBytes cut = Dib(4, 4);
    // The header still describes a 4 x 4 picture, but the last five bytes of the data are missing.
    cut.resize(cut.size() - 5);
    struct TCase {
        const char* Name;
        TClipFormat Format;
        TBytes Block;
        bool DoDefault;
        bool Beeps;
    } cases[] = {
        {"a bitmap cut short", CF_BITMAP, cut, true, true},
        {"files of no picture", CF_HDROP, DropBlock({notPicture}), true, false},
        {"a paste the application handles itself", CF_BITMAP, Dib(2, 2), false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryClipboard clipboard;
        TEditorWindow w({"abcd"});
        w.Data().SetCaretAt(0, 3);
        int pastes = 0;
        // The handler is called before anything is inserted and answers through the reference.
        // With DoDefault false the editor must do nothing more, although the 2 x 2 bitmap in that
        // case is a good one.
        w.Editor->OnPaste = [&](TObject* Sender, bool& DoDefault) {
            EXPECT_EQ(Sender, w.Editor);
            ++pastes;
            DoDefault = c.DoDefault;
        };
        PutOnClipboard(c.Format, c.Block);
        const int beeps = w.Editor->BeepCount;
        w.Editor->Paste();
        // The event comes once for each paste, also when the data then turns out to be of no use.
        EXPECT_EQ(pastes, 1);
        EXPECT_EQ(w.Text(), "abcd");
        // Only the damaged bitmap beeps. Files without a picture and a paste taken over by the
        // handler pass silently, and none of the three leaves anything to undo.
        EXPECT_EQ(w.Editor->BeepCount > beeps, c.Beeps);
        EXPECT_FALSE(w.Editor->CanUndo());
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
    std::remove(notPicture.c_str());
}

// RTF that breaks off after a table keeps what it read, the text after the
// caret on a paragraph of its own after the table, as after a whole read;
// one undo gives back the document.
TEST(EditorPaste, RtfThatBreaksOffAfterATableLeavesTheTextAfterItOnItsOwnParagraph) {
    RegisterClipboardFormats();
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    TMemoryClipboard clipboard;
    TEditorWindow w({"abcd"});
    // After "a".
    w.Data().SetCaretAt(0, 2);
    const std::vector<std::string> before = ItemStates(w.Data());
    // The text ends inside two open groups, the outer one and the one begun after \row. Everything
    // up to the finished row has been read by then: x joins "a" as "ax", the table follows, and
    // "bcd" gets its own paragraph.
    PutOnClipboard(ClipboardFormatRTF,
                   Bytes("{\\rtf1 x\\par\\trowd\\cellx1000\\pard\\intbl y\\cell\\row{\\b"));
    w.Editor->Paste();
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    EXPECT_EQ(w.Text(), "ax\n[]\nbcd");
    ASSERT_EQ(w.Data().UndoList->Count(), 1);
    w.Editor->Undo();
    EXPECT_EQ(ItemStates(w.Data()), before);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

// A bookmark read with a table whose cell's runs join (an unknown font
// changes nothing) stays on its item, the only one in the chain, also on
// the last, which the text after the caret joins; one undo gives back the
// document.
TEST(EditorPaste, BookmarksReadWithATableWhoseCellRunsJoinStayOnTheirItems) {
    RegisterClipboardFormats();
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    // The RTF declares no fonts, so \f1 names nothing and "b" ends up looking like "a". The two
    // runs in the cell are then joined into one item, which removes an item while the bookmark is
    // already set elsewhere.
    const std::string table = "\\trowd\\cellx1000\\pard\\intbl a{\\f1 b}\\cell\\row";
    const std::string mark = "{\\*\\bkmkstart m}";
    // Marked is the whole text of the item that holds the bookmark after the paste. In the second
    // case "z" is the last thing read and the rest of the document, "bcd", joins it, so the
    // bookmark is found on "zbcd". In the third it sits on the table, shown as "[]".
    const struct {
        const char* Name;
        std::string Rtf;
        const char* Marked;
    } cases[] = {
        {"on text before the table", "{\\rtf1 x\\par " + mark + "y\\par " + table + "}", "y"},
        {"on text after the table", "{\\rtf1 x\\par y\\par " + table + "\\pard " + mark + "z}", "zbcd"},
        {"after the table's last row", "{\\rtf1 x\\par y\\par " + table + mark + "}", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryClipboard clipboard;
        TEditorWindow w({"abcd"});
        w.Data().SetCaretAt(0, 2);
        const std::vector<std::string> before = ItemStates(w.Data());
        PutOnClipboard(ClipboardFormatRTF, Bytes(c.Rtf));
        w.Editor->Paste();
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        // All items are visited and each bookmark found is added as name and text, separated by
        // commas. A second one, or the same one on two items, would make the string differ from
        // the expected single entry.
        std::string marked;
        for (int i = 0; i < w.Data().ItemCount(); ++i)
            if (const TCustomRVItemInfo& item = w.Data().LiveItem(i); item.Checkpoint)
                marked += (marked.empty() ? "" : ",") + item.Checkpoint->Name + ":" +
                          (item.StyleNo >= 0 ? w.Data().GetItemTextAnsi(i) : "[]");
        EXPECT_EQ(marked, std::string("m:") + c.Marked);
        // The document's own count must agree with what the loop found, so that a bookmark moved
        // between items is not counted twice.
        EXPECT_EQ(w.Data().CheckpointCount, 1);
        ASSERT_EQ(w.Data().UndoList->Count(), 1);
        w.Editor->Undo();
        EXPECT_EQ(ItemStates(w.Data()), before);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

TEST(EditorPaste, AFileShowsProgressAndIsUndoneInOneStep) {
    TEditorWindow w({"abcd"});
    w.Data().SetCaretAt(0, 3);
    std::vector<std::string> before = ItemStates(w.Data());
    // Large enough for the reader to tell its progress.
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 20000; ++i)
        rtf += "Line " + std::to_string(i) + " of the pasted report\\par ";
    rtf += "}";
    std::string name = ::testing::TempDir() + "paste_progress.rtf";
    std::ofstream(name, std::ios::binary) << rtf;
    std::vector<int> stages;
    // The stages are recorded in the order they arrive. At least three are expected, so there is
    // at least one report between the start and the end.
    w.Editor->OnProgress = [&](TObject*, TRVLongOperation, TRVProgressStage Stage, uint8_t) {
        stages.push_back(Stage);
    };
    EXPECT_TRUE(w.Editor->InsertRTFFromFile(name));
    // The file is removed right after it has been read. The same name then serves below as a file
    // that does not exist.
    std::remove(name.c_str());
    // Each of the 20000 lines ends with \par and so makes at least one item of its own. Even this
    // many go back with one undo.
    EXPECT_GE(w.Data().ItemCount(), 20000);
    ASSERT_GE(stages.size(), 3u);
    EXPECT_EQ(stages.front(), rvpstgStarting);
    EXPECT_EQ(stages.back(), rvpstgEnding);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    EXPECT_EQ(w.Data().UndoList->Count(), 1);
    w.Editor->Undo();
    EXPECT_EQ(ItemStates(w.Data()), before);
    // A file that does not exist inserts nothing.
    EXPECT_FALSE(w.Editor->InsertRTFFromFile(name));
    EXPECT_FALSE(w.Editor->InsertRVFFromFile(name));
}

TEST(EditorKeys, ShortcutsCutPasteUndoAndRedo) {
    TMemoryClipboard clipboard;
    TEditorWindow w({"abcd"});
    QWidget* widget = w.Editor->Widget();
    // From offset 1, two steps to the right with Shift select "ab", which Ctrl+X cuts.
    w.Data().SetCaretAt(0, 1);
    QTest::keyClick(widget, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(widget, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(widget, Qt::Key_X, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(w.Text(), "cd");
    // The caret goes to the end of "cd" before the paste. Pasted where it was cut, the text would
    // read "abcd" again and could not be told from a cut that was undone.
    QTest::keyClick(widget, Qt::Key_End);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(w.Text(), "cdab");
    // Alt+Backspace undoes, Shift+Ctrl+Z redoes.
    QTest::keyClick(widget, Qt::Key_Backspace, Qt::AltModifier);
    Pump();
    EXPECT_EQ(w.Text(), "cd");
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Pump();
    EXPECT_EQ(w.Text(), "cdab");
    // Ctrl+Tab inserts a tab: four spaces in this style sheet.
    QTest::keyClick(widget, Qt::Key_Tab, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(w.Text(), "cdab    ");
    // With nothing left to undo, undo beeps.
    while (w.Editor->CanUndo())
        w.Editor->Undo();
    int beeps = w.Editor->BeepCount;
    w.Editor->Undo();
    EXPECT_GT(w.Editor->BeepCount, beeps);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

// Enter refused by the options changes nothing; a refused Return beeps
// once, unless the form's default button takes it.
TEST(EditorKeys, ReturnsTheOptionsRefuse) {
    // Beeps is the exact number expected. rvoDoNotWantReturns refuses Return with any of the
    // modifiers tried and beeps; rvoDoNotWantShiftReturns drops only Shift+Return, without a
    // sound, and a plain Return still splits "abcd" into "ab" and "cd".
    struct TCase {
        const char* Name;
        TRVEditorOptions Options;
        Qt::KeyboardModifiers Modifiers;
        bool DefaultButton;
        const char* Text;
        int Beeps;
    } cases[] = {
        {"Return refused", rvoDoNotWantReturns, Qt::NoModifier, false, "abcd", 1},
        {"Shift+Return refused", rvoDoNotWantReturns, Qt::ShiftModifier, false, "abcd", 1},
        {"Ctrl+Return refused", rvoDoNotWantReturns, Qt::ControlModifier, false, "abcd", 1},
        {"Return for the default button", rvoDoNotWantReturns, Qt::NoModifier, true, "abcd", 0},
        {"Shift+Return ignored", rvoDoNotWantShiftReturns, Qt::ShiftModifier, false, "abcd", 0},
        {"Return taken beside Shift+Return ignored", rvoDoNotWantShiftReturns, Qt::NoModifier, false,
         "ab\ncd", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorWindow w({"abcd"});
        int clicks = 0;
        if (c.DefaultButton) {
            auto* button = new TButton(&w.Form);
            button->SetParent(&w.Form);
            button->SetAlign(TAlign::alBottom);
            button->SetDefault(true);
            button->OnClick = [&](TObject*) { ++clicks; };
            // The focus is set again after the button has been added, so that the key press starts
            // in the editor and reaches the button only by way of the form.
            w.Editor->SetFocus();
            Pump();
        }
        w.Data().SetCaretAt(0, 3);
        w.Editor->EditorOptions |= c.Options;
        // The editor's answer tells the form whether it wants every key. It must withdraw that
        // wish exactly when Return is refused, which lets the default button have the key;
        // refusing only Shift+Return does not change the answer.
        EXPECT_EQ((w.Editor->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS) != 0,
                  !(c.Options & rvoDoNotWantReturns));
        // Both counters run on from earlier cases, so differences are compared. The editor's own
        // count and the program-wide one must rise together: a beep counted in one only would
        // show.
        const int beeps = w.Editor->BeepCount, systemBeeps = BeepCount();
        QTest::keyClick(w.Editor->Widget(), Qt::Key_Return, c.Modifiers);
        Pump();
        EXPECT_EQ(w.Text(), c.Text);
        EXPECT_EQ(w.Editor->BeepCount - beeps, c.Beeps);
        EXPECT_EQ(BeepCount() - systemBeeps, c.Beeps);
        EXPECT_EQ(clicks, c.DefaultButton ? 1 : 0);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

TEST(EditorKeys, CharactersBeyondTheCodePage) {
    TEditorWindow w({"abcd"});
    w.Data().SetCaretAt(0, 3);
    // A character outside the first plane goes in whole, as a pair of units.
    w.Style->DefUnicodeStyle = 2;
    // With UNICODE_NOCHAR the message only asks whether the window takes Unicode characters. The
    // answer is 1 and nothing is inserted.
    EXPECT_EQ(w.Editor->Perform(WM_UNICHAR, UNICODE_NOCHAR, 0), 1);
    // 0x1F600 does not fit in 16 bits and is stored as the pair D83D DE00. Inserting the halves as
    // separate characters could leave them in different items or undo steps.
    w.Editor->Perform(WM_UNICHAR, 0x1F600, 0);
    int itemNo = w.Data().GetCaretItemNo();
    EXPECT_EQ(RawUnicodeToWide(w.Data().GetItemText(itemNo)), std::u16string(u"\U0001F600"));
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

// What the input method sends: a composition still going on, or a commit.
void Compose(QWidget* Widget, const QString& Preedit, const QString& Commit = QString()) {
    // An empty commit is not set at all. With both strings empty the event is what an input method
    // sends to cancel a composition. The event can live on the stack, because sendEvent delivers
    // it before returning.
    QInputMethodEvent event(Preedit, {});
    if (!Commit.isEmpty()) event.setCommitString(Commit);
    QCoreApplication::sendEvent(Widget, &event);
    Pump();
}

QLabel* CompositionWindow(QWidget* Widget) {
    // The label is found by its object name, so the editor has to keep that name. The result is
    // null when no such child exists, which callers must rule out before using it.
    return Widget->findChild<QLabel*>(QStringLiteral("composition"));
}

TEST(EditorInputMethod, ComposedTextShowsAtTheCaretAndCommitsInOneUndoStep) {
    TEditorWindow w({"abcd"});
    QWidget* widget = w.Editor->Widget();
    w.Data().SetCaretAt(0, 3);
    // Counted before the first composition, so that the total at the end shows that two commits
    // made two steps and the composing in between made none.
    const int undoBefore = w.Data().UndoList->Count();
    Compose(widget, QStringLiteral("xy"));
    EXPECT_EQ(w.Text(), "abcd");
    QLabel* window = CompositionWindow(widget);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->text(), QStringLiteral("xy"));
    // At the caret, which stands after "ab".
    const TPoint caret = w.Data().GetImeCaretPos();
    // The label's top is held at 0 when the caret lies above the view, so it is not cut off. The
    // rectangle reported to the input method further down is compared with the caret's position
    // without that limit.
    EXPECT_EQ(window->pos(), QPoint(caret.X, std::max(0, caret.Y)));
    EXPECT_GT(caret.X, 0);
    QInputMethodQueryEvent query(Qt::ImCursorRectangle | Qt::ImEnabled);
    QCoreApplication::sendEvent(widget, &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRect().topLeft(), QPoint(caret.X, caret.Y));

    // A commit with more still composing: the text goes in, the window
    // follows the caret with what is left.
    Compose(widget, QStringLiteral("z"), QStringLiteral("xyz"));
    // "xyz" went in after "ab" while "z" was still being composed, so the document holds only the
    // committed text and the label only the rest. The caret has moved behind the inserted text,
    // and the label with it to the right.
    EXPECT_EQ(w.Text(), "abxyzcd");
    EXPECT_EQ(window->text(), QStringLiteral("z"));
    EXPECT_GT(window->pos().x(), caret.X);
    Compose(widget, QString(), QStringLiteral("q"));
    EXPECT_EQ(w.Text(), "abxyzqcd");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(w.Data().UndoList->Count(), undoBefore + 2);
    w.Editor->Undo();
    EXPECT_EQ(w.Text(), "abxyzcd");
    w.Editor->Undo();
    EXPECT_EQ(w.Text(), "abcd");
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

TEST(EditorInputMethod, AnEmptyCommitCancelsAndAReadOnlyEditorTakesNothing) {
    TEditorWindow w({"abcd"});
    QWidget* widget = w.Editor->Widget();
    w.Data().SetCaretAt(0, 1);
    Compose(widget, QStringLiteral("xy"));
    // Neither text nor commit: the composition is dropped, the label hidden, and no undo record
    // remains for something that never reached the document.
    Compose(widget, QString());
    EXPECT_EQ(w.Text(), "abcd");
    EXPECT_FALSE(CompositionWindow(widget)->isVisible());
    EXPECT_FALSE(w.Editor->CanUndo());
    w.Editor->SetReadOnly(true);
    // The commit arrives as it would in an editable editor, but a read-only one must ignore it, so
    // "abcd" stays as it was.
    Compose(widget, QString(), QStringLiteral("xy"));
    EXPECT_EQ(w.Text(), "abcd");
}

TEST(EditorInputMethod, CommittedTextTakesTheCodePageOrTheUnicodeStyleAsTyping) {
    struct TCase {
        const char* Name;
        uint8_t Charset;
        int DefUnicodeStyle;
        int ExpectedStyle;
        AnsiString ExpectedText;
    };
    // With DefUnicodeStyle -1 there is no Unicode style to go to: the three letters become single
    // bytes of the code page that charset 204 stands for and stay in the item of style 0. With 2
    // they go into an item of their own. The first literal is split because "c" and "d" are
    // hexadecimal digits and would otherwise be read as part of the last escape.
    const TCase cases[] = {
        {"Cyrillic style", 204, -1, 0,
         AnsiString("ab\xC4\xEE\xEC"
                    "cd")},
        {"switch to Unicode", 204, 2, 2, WideToRawUnicode(u"\u0414\u043E\u043C")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorWindow w({"abcd"});
        // The charset is changed before the commit, since the conversion of the text goes by the
        // charset of the style at the caret.
        w.Style->TextStyles().GetItem(0)->Charset = c.Charset;
        w.Style->DefUnicodeStyle = c.DefUnicodeStyle;
        w.Data().SetCaretAt(0, 3);
        Compose(w.Editor->Widget(), QString(), QStringLiteral(u"\u0414\u043E\u043C"));
        int itemNo = w.Data().GetCaretItemNo();
        EXPECT_EQ(w.Data().LiveItem(itemNo).StyleNo, c.ExpectedStyle);
        EXPECT_EQ(w.Data().GetItemText(itemNo), c.ExpectedText);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

TEST(EditorInputMethod, AChangedInputLanguageSwitchesTheStyleCharsetOnce) {
    constexpr uint8_t greek = 161;
    TEditorWindow w({"abcd"});
    w.Data().SetCaretAt(0, 1);
    const int count = w.Style->TextStyles().Count();
    // Without the option the language is left to the document's styles.
    EXPECT_EQ(w.Editor->Perform(WM_INPUTLANGCHANGE, greek, 0), 0);
    EXPECT_EQ(w.Style->TextStyles().Count(), count);
    w.Editor->EditorOptions |= rvoAutoSwitchLang;
    EXPECT_EQ(w.Editor->Perform(WM_INPUTLANGCHANGE, greek, 0), 1);
    // The sheet started with three text styles, so the new one gets number 3, which equals count.
    // It copies the font of style 0, differs in the charset, and is not marked as a standard
    // style.
    ASSERT_EQ(w.Style->TextStyles().Count(), count + 1);
    TFontInfo* added = w.Style->TextStyles().GetItem(count);
    EXPECT_EQ(added->Charset, greek);
    EXPECT_EQ(added->FontName, w.Style->TextStyles().GetItem(0)->FontName);
    EXPECT_FALSE(added->Standard);
    EXPECT_EQ(w.Editor->CurTextStyleNo(), count);
    // Back to the first style and to Greek again: the added one is found.
    w.Editor->SetCurTextStyleNo(0);
    w.Editor->Perform(WM_INPUTLANGCHANGE, greek, 0);
    EXPECT_EQ(w.Style->TextStyles().Count(), count + 1);
    EXPECT_EQ(w.Editor->CurTextStyleNo(), count);
    // A Unicode style needs no charset.
    w.Editor->SetCurTextStyleNo(2);
    // Charset 204 has no style in the sheet, so for an 8-bit style this would add one. The current
    // style is Unicode, and both its number and the number of styles stay as they are.
    w.Editor->Perform(WM_INPUTLANGCHANGE, 204, 0);
    EXPECT_EQ(w.Editor->CurTextStyleNo(), 2);
    EXPECT_EQ(w.Style->TextStyles().Count(), count + 1);
}

TEST(EditorStyles, TemplatesMakeTheirStylesOnceAndUndoTakesThemBack) {
    TEditorWindow w({"abcd", "ef"});
    TRVStyleTemplate* bold = w.Style->StyleTemplates().Add();
    bold->SetName("Strong");
    bold->TextStyle().Style = fsBold;
    // Only the bold attribute of the template counts. Without this mask its other text properties
    // would have to be applied too, or none.
    bold->ValidTextProperties = RVFontProp(rvfiBold);
    std::vector<std::string> before = ItemStates(w.Data());
    // Offsets 2 to 4 select "bc" in "abcd". Applying the template splits the item into "a", "bc"
    // and "d", which together with "ef" makes the four items expected below.
    w.Data().SetSelectionBounds(0, 2, 0, 4);
    int styles = w.Style->TextStyles().Count();
    w.Editor->ApplyTextStyleTemplate(0, false);
    // The middle characters in a style of their own, bold, made once.
    ASSERT_EQ(w.Data().ItemCount(), 4);
    int made = w.Data().LiveItem(1).StyleNo;
    EXPECT_EQ(w.Data().GetItemText(1), "bc");
    EXPECT_TRUE(w.Style->TextStyles().GetItem(made)->Style & fsBold);
    EXPECT_EQ(w.Style->TextStyles().Count(), styles + 1);
    // After the split "ef" is item 3, and the offsets 1 to 3 cover it whole, so no further split
    // happens. The style made for "bc" is found again and the number of styles does not grow.
    w.Data().SetSelectionBounds(3, 1, 3, 3);
    w.Editor->ApplyTextStyleTemplate(0, false);
    EXPECT_EQ(w.Data().LiveItem(3).StyleNo, made);
    EXPECT_EQ(w.Style->TextStyles().Count(), styles + 1);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    // The loop undoes everything, however many steps the two applications made, and the pieces
    // "a", "bc" and "d" must be one item again.
    while (w.Editor->CanUndo())
        w.Editor->Undo();
    EXPECT_EQ(ItemStates(w.Data()), before);
}

TEST(EditorStyles, ConversionsAndPropertiesGoThroughTheirEvents) {
    TEditorWindow w({"abcd"});
    int asked = 0;
    w.Editor->OnChanging = [&](TObject*, bool&) { ++asked; };
    // The editor asks this handler which style a piece of text should get. It answers with the
    // number passed to ApplyStyleConversion, so ApplyStyleConversion(1) means bold.
    w.Editor->OnStyleConversion = [](TObject*, int, int UserData, bool, int& NewStyleNo) {
        NewStyleNo = UserData;
    };
    // Without a selection only the style for typing changes: nothing asked.
    w.Data().SetCaretAt(0, 3);
    w.Editor->ApplyStyleConversion(1);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(w.Editor->CurTextStyleNo(), 1);
    // With "ab" selected the document itself changes, so OnChanging is asked once. Item 0 becomes
    // the bold "ab" and item 1 is "cd".
    w.Data().SetSelectionBounds(0, 1, 0, 3);
    w.Editor->ApplyStyleConversion(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.Data().LiveItem(0).StyleNo, 1);
    // A picture's spacing changed with undo, the item re-formatted.
    auto picture = std::make_unique<TRVBitmapImage>(20, 10);
    // Item 1 is the "cd" left by the split, and offset 3 is its end, so the picture goes in after
    // all the text and becomes the current item.
    w.Data().SetCaretAt(1, 3);
    ASSERT_TRUE(w.Editor->InsertPicture("pic", std::move(picture), vaBaseline));
    int itemNo = w.Editor->GetCurItemNo();
    ASSERT_EQ(w.Data().LiveItem(itemNo).StyleNo, rvsPicture);
    // The result says whether something was changed: true for the first call, and false for the
    // second call below with the same value.
    EXPECT_TRUE(w.Editor->SetItemExtraIntPropertyEd(itemNo, rvepSpacing, 7, true));
    int spacing = 0;
    w.Data().GetItemExtraIntProperty(itemNo, rvepSpacing, spacing);
    EXPECT_EQ(spacing, 7);
    EXPECT_FALSE(w.Editor->SetItemExtraIntPropertyEd(itemNo, rvepSpacing, 7, true));
    // A single undo must bring back the old spacing, which also shows that the second call, which
    // changed nothing, added no step of its own.
    w.Editor->Undo();
    w.Data().GetItemExtraIntProperty(itemNo, rvepSpacing, spacing);
    EXPECT_NE(spacing, 7);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

} // namespace
