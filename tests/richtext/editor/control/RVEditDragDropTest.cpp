// Dragging and dropping in the editor through the scripted drag: a
// selection moved inside the editor (the source deleted, one undo back),
// copied with Ctrl, dropped onto itself, moved out to another window; text
// dropped from outside, the effects answered, the drops refused, and where
// the drop caret stands and is drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include <QApplication>
#include <QTest>

#include "../edit/RVEditTestData.h"
#include "RVTableFormFixture.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/ControlImage.h"
#include "platform/gui/DropFiles.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/ScriptedDrag.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/import/RVRTFEditInsertion.h"

#include "support/PictureSamples.h"
#include "support/QtWaits.h"

namespace {

// One round of processEvents may leave events that were posted while it ran, so five rounds are
// made before a test looks at the window or sends more input.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// An editor on a form with one paragraph a line of Paras, and a plain
// window beside it.
struct TDragWindow {
    // Declared before Form on purpose of order: members are destroyed in reverse, so the style
    // outlives the form and the editor on it, which was given only a raw pointer to the style.
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    // Editor and Outside are raw pointers to controls created with the form as their owner.
    // Nothing here deletes them, and they must not be used once Form is gone.
    TZoroZudoEdit* Editor;
    TPanel* Outside;

    explicit TDragWindow(const std::vector<std::string>& Paras) {
        RegisterRTFInsertion();
        RegisterClipboardFormats();
        Form.SetBounds(40, 40, 600, 300);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        // The editor covers x 0 to 400 and the panel x 420 to 570, so the two never overlap and a
        // drop point belongs to exactly one of them. LineEnd relies on this width: its x of 380
        // must stay inside the editor.
        Editor->SetBounds(0, 0, 400, 300);
        Editor->SetStyle(Style.get());
        Outside = new TPanel(&Form);
        Outside->SetParent(&Form);
        Outside->SetBounds(420, 0, 150, 300);
        for (const std::string& p : Paras)
            Data().AddTextItem(p, 0, 0);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        // The paragraphs were added straight to the document, so they have to be laid out here
        // before LineEnd and InsideChar can look up draw items. Tests that add items later must
        // call FormatDocument again for the same reason.
        Editor->FormatDocument();
        Pump();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    // Joins the texts of the items, with a line break before each item that starts a paragraph,
    // except the first. Items that continue a paragraph follow with no separator, so a text split
    // into two items reads the same as one. A picture added with an empty name adds nothing.
    std::string Text() const {
        std::string out;
        for (int i = 0; i < Data().ItemCount(); ++i) {
            if (i > 0 && Data().LiveItem(i).StartsParagraph()) out += '\n';
            out += Data().GetItemTextAnsi(i);
        }
        return out;
    }
    // A client point on the line of paragraph ParaItem, right of its text.
    TPoint LineEnd(int ItemNo) const {
        int d;
        EXPECT_TRUE(Data().GetItemFirstDrawItem(ItemNo, d));
        // Draw items are placed in document pixels, so the scroll offset is taken off to get a
        // client point. Two pixels below the top is inside the line, and x 380 is past the end of
        // the short texts used here, so a drop goes to the end of the line.
        return {380, Data().DrawItems[d]->Top + 2 - Data().GetVOffs()};
    }
    // A client point inside character Offs (1-based) of a one-line item.
    TPoint InsideChar(int ItemNo) const {
        // The point is two pixels in from the left and top of the item's first draw item, which
        // puts it in the left part of the first character. A drop there goes before that
        // character, and a press there hits a selection that begins with it.
        int d;
        EXPECT_TRUE(Data().GetItemFirstDrawItem(ItemNo, d));
        const TRVDrawLineInfo& di = *Data().DrawItems[d];
        return {di.Left + 2, di.Top + 2 - Data().GetVOffs()};
    }
};

// A window that takes every drop with the effect it was built with.
class TTakingTarget : public IDropTarget {
public:
    // Answer is a mask. The effects on offer are combined with it at each step, so copy or move (1
    // | 2 = 3) against an answer of move (2) leaves 2. An effect the source does not offer comes
    // out as 0, no drop.
    explicit TTakingTarget(uint32_t Answer) : FAnswer(Answer) {}
    HRESULT DragEnter(const std::shared_ptr<IDataObject>&, unsigned, const TPoint&,
                      uint32_t& Effect) override {
        Effect &= FAnswer;
        return S_OK;
    }
    HRESULT DragOver(unsigned, const TPoint&, uint32_t& Effect) override {
        Effect &= FAnswer;
        return S_OK;
    }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(const std::shared_ptr<IDataObject>& Data, unsigned, const TPoint&,
                 uint32_t& Effect) override {
        // The text is read during the drop and kept, so a test can look at it after the drag has
        // ended. Data without a CF_TEXT block gives an empty text instead of a failure here.
        Dropped = TextFromBlock(GetDataBytes(*Data, CF_TEXT).value_or(TBytes()));
        Effect &= FAnswer;
        return S_OK;
    }
    AnsiString Dropped;

private:
    uint32_t FAnswer;
};

// Text from another program, dropped at a client point of the editor.
uint32_t DropFromOutside(TDragWindow& W, std::shared_ptr<IDataObject> Data, TPoint At, uint32_t Allowed) {
    // The script has to exist before DoDragDrop is called, since that call returns only when the
    // drag is over. Two moves to the same point come before the release, so the target gets an
    // entry and then a move over it.
    TScriptedDrag drag;
    drag.MoveTo(W.Editor, At).MoveTo(W.Editor, At).ReleaseAt(W.Editor, At);
    // Starts as no effect, so a drag that never reaches an accepting target is reported as
    // refused.
    uint32_t effect = DROPEFFECT_NONE;
    DoDragDrop(Data, std::make_shared<TLeftButtonDropSource>(), Allowed, effect);
    return effect;
}

// Wraps one block under one format. Despite its name it serves any block: file lists, bitmaps,
// metafiles and native data go through it too, and a caller may add a second format to the result
// with SetBlock.
std::shared_ptr<TBlockDataObject> TextData(TClipFormat Format, TBytes Block) {
    auto data = std::make_shared<TBlockDataObject>();
    data->SetBlock(Format, std::move(Block));
    return data;
}

// The same selection is dragged to the end of the last line twice, without and with Ctrl. Both
// runs must insert the same text and differ only in whether the source is still there and in the
// effect returned.
TEST(EditorDragDrop, ASelectionDraggedInsideTheEditorMovesAndOneUndoPutsItBack) {
    struct TCase {
        const char* Name;
        unsigned Keys;
        const char* After;
        uint32_t Effect;
    } cases[] = {
        {"a move takes the words away", 0, "world\nSecondHello ", DROPEFFECT_MOVE},
        {"Ctrl copies them", MK_CONTROL, "Hello world\nSecondHello ", DROPEFFECT_COPY},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragWindow w({"Hello world", "Second"});
        // Offsets in a text item are caret places counted from 1, so 1 to 7 spans the six
        // characters of "Hello " with its space. Moving them leaves "world" in the first paragraph
        // and makes the second "SecondHello ".
        w.Editor->SetSelectionBounds(0, 1, 0, 7);
        int changes = 0;
        w.Editor->OnChange = [&](TObject*) { ++changes; };
        TScriptedDrag drag;
        TPoint to = w.LineEnd(1);
        // The moves carry the left button together with the case's keys, the release carries the
        // keys alone: a button no longer held is what turns the drag into a drop.
        drag.MoveTo(w.Editor, to, MK_LBUTTON | c.Keys).ReleaseAt(w.Editor, to, c.Keys);
        EXPECT_EQ(w.Editor->DragSelection(), c.Effect);
        EXPECT_FALSE(w.Editor->IsDragging());
        EXPECT_EQ(w.Text(), c.After);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        // What was dropped is selected.
        AnsiString selected = w.Editor->GetTextRange(0, -1);
        // The two positions count characters from the start of the document, so they can be used
        // as indexes into the text of the whole range, 0 to -1.
        int start, end;
        w.Editor->GetSelectionPositions(start, end);
        EXPECT_EQ(selected.substr(size_t(start), size_t(end - start)), "Hello ");
        EXPECT_GT(changes, 0);
        EXPECT_FALSE(w.Data().GetDragDropCaretInfo());
        // Deleting the source and inserting the copy must share one undo step. With two, the
        // single Undo below would bring back only half of the change.
        ASSERT_EQ(w.Data().UndoList->Count(), 1);
        w.Editor->Undo();
        EXPECT_EQ(w.Text(), "Hello world\nSecond");
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

// Text and a table dragged inside the editor: a move whose copy does not go
// in leaves its source where it was and changes nothing; one whose copy goes
// in moves it once, before or after itself, selected, one undo back and one
// redo forth.
TEST(EditorDragDrop, AMoveWhoseCopyDoesNotGoInKeepsItsSourceAndOneThatGoesInMovesItOnce) {
    RegisterTableItemClass();
    // The expected text is built from the inside out, one pair of brackets per level: after two
    // rounds it is "[1x1:[1x1:deep]]". The loop runs to the nesting limit itself, so the table is
    // as deep as is allowed and not one level deeper.
    std::string nested = "deep";
    for (int d = 0; d < RVMaxNestingDepth; ++d)
        nested = "[1x1:" + nested + "]";
    // Moved and Kept each demand one outcome. MovedOrKept accepts either, but still demands that
    // effect, text and undo list all agree with the one that happened.
    enum TTaken { Moved, Kept, MovedOrKept };
    struct TCase {
        const char* Name;
        std::function<void(TCustomRVData&)> Add;
        std::string Table;
        bool DropBefore;
        TTaken Taken;
        // Runs after the document is filled and laid out and before the drag, so handlers set here
        // hear nothing of the setup. It is null for cases that need none.
        std::function<void(TDragWindow&)> Prepare = nullptr;
    } cases[] = {
        {"a merged table moved after itself", [](TCustomRVData& D) { AddMergedTable(D, 2, "cell"); },
         "[2x2:cell]", false, Moved},
        {"a merged table moved before itself", [](TCustomRVData& D) { AddMergedTable(D, 2, "cell"); },
         "[2x2:cell]", true, Moved},
        // Moved once the native reader takes such a grid.
        {"a table of 250 x 250 merged into one cell",
         [](TCustomRVData& D) { AddMergedTable(D, 250, "cell"); }, "[250x250:cell]", true, MovedOrKept},
        {"tables as deep as a document nests",
         [](TCustomRVData& D) { AddNestedTables(D, RVMaxNestingDepth, "deep"); }, nested, true, Moved},
        {"a drop the application refuses", [](TCustomRVData& D) { AddMergedTable(D, 2, "cell"); },
         "[2x2:cell]", false, Kept,
         [](TDragWindow& W) {
             // The handler takes the drop over by clearing DoDefault and answers no effect, so
             // nothing is inserted. The source must then stay as well, although the drag itself
             // was a move.
             W.Editor->OnOleDrop = [](TCustomZoroZudoEdit*, IDataObject*, TShiftState, int, int,
                                      TRVOleDropEffects, TRVOleDropEffect& Effect, bool& DoDefault) {
                 Effect = rvdeNone;
                 DoDefault = false;
             };
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragWindow w({"before"});
        c.Add(w.Data());
        // The items are now 0 "before", 1 the table, 2 "after" and 3 "Second". The selection and
        // the drop points below use these numbers.
        w.Data().AddTextItem("after", 0, 0);
        w.Data().AddTextItem("Second", 0, 0);
        w.Editor->FormatDocument();
        Pump();
        if (c.Prepare) c.Prepare(w);
        auto text = [&w] { return TextWithTables(w.Data()); };
        const std::string original = "before\n" + c.Table + "\nafter\nSecond";
        ASSERT_EQ(text(), original);
        // The source is "ore", the table and "af"; what stays closes up to "befter". Dropped
        // before the first character it gives "ore", the table, then "af" joined to "befter".
        // Dropped after "Second" it gives "befter", then "Secondore", the table and "af".
        const std::string moved = c.DropBefore ? "ore\n" + c.Table + "\nafbefter\nSecond"
                                               : "befter\nSecondore\n" + c.Table + "\naf";
        // "ore", the table and "af".
        w.Editor->SetSelectionBounds(0, 4, 2, 3);
        int start, end;
        w.Editor->GetSelectionPositions(start, end);
        // Taken before the drag, because the positions change with the move. The text selected
        // after the drop is compared with this one.
        const AnsiString source = w.Editor->GetTextRange(start, end);
        const std::vector<std::string> before = ItemStates(w.Data());
        TScriptedDrag drag;
        // Both points lie outside the source: the first character of "before" is left of the
        // selection, which starts at its fourth letter, and item 3 is below the selection's end in
        // item 2.
        const TPoint to = c.DropBefore ? w.InsideChar(0) : w.LineEnd(3);
        drag.MoveTo(w.Editor, to, MK_LBUTTON).ReleaseAt(w.Editor, to, 0);
        const uint32_t effect = w.Editor->DragSelection();
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        // The outcome is read from the text before anything else is judged. A case that must move
        // takes the first branch even if it did not, so the failure is reported there and not
        // hidden by the checks for a kept source.
        const bool wasMoved = text() == moved;
        if (c.Taken == Moved || (c.Taken == MovedOrKept && wasMoved)) {
            EXPECT_EQ(effect, DROPEFFECT_MOVE);
            EXPECT_EQ(text(), moved);
            // A table that was moved has been built anew from the copy, so its grid is checked for
            // itself besides the document around it.
            for (int i = 0; i < w.Data().ItemCount(); ++i) {
                if (auto* table = dynamic_cast<TRVTableItemInfo*>(w.Data().GetItem(i))) {
                    EXPECT_EQ(CheckTableInvariants(*table), "");
                }
            }
            w.Editor->GetSelectionPositions(start, end);
            EXPECT_EQ(w.Editor->GetTextRange(start, end), source) << "what was dropped is selected";
            ASSERT_EQ(w.Data().UndoList->Count(), 1);
            w.Editor->Undo();
            // Undo is compared by the state of the items, Redo only by the text, since both must
            // lead back to outcomes already established above.
            EXPECT_EQ(ItemStates(w.Data()), before);
            EXPECT_EQ(CheckEditInvariants(w.Data()), "");
            w.Editor->Redo();
            EXPECT_EQ(text(), moved);
        } else {
            EXPECT_EQ(effect, DROPEFFECT_NONE);
            EXPECT_EQ(ItemStates(w.Data()), before);
            EXPECT_EQ(text(), original);
            // A refused move must leave no trace: an empty undo step or a modified mark would show
            // that the source was deleted and put back instead of never being touched.
            EXPECT_FALSE(w.Data().CanUndo());
            EXPECT_FALSE(w.Editor->Modified);
        }
        EXPECT_FALSE(w.Data().GetDragDropCaretInfo());
        // Painting is switched off while a drop is carried out, so each way out of it, refused or
        // not, has to switch it on again. Otherwise the editor would stay frozen on its old
        // picture.
        EXPECT_TRUE(w.Editor->Redraw());
    }
}

// Moves of random selections to random points of a document with tables
// end as the source deleted and its copy inserted where it was dropped
// would leave them, checked by doing just that in a second editor; a drop
// onto the selection or into a cell changes nothing. Each is one undo step.
TEST(EditorDragDrop, RandomMovesEndAsDeletingTheSourceAndInsertingItAtTheDropWould) {
    // Each round builds two equal editors. One takes a real drag, the other gets the same result
    // by plain editing calls, and their texts must agree. The position arithmetic is thus checked
    // against the editor's own deletion and insertion, not against strings written by hand.
    RegisterTableItemClass();
    RegisterClipboardFormats();
    // Both editors must be filled by the same steps, because item numbers and offsets chosen in
    // one are used as they are in the other.
    auto fill = [](TDragWindow& W) {
        AddMergedTable(W.Data(), 2, "cell");
        W.Data().AddTextItem("delta", 0, 0);
        // The paragraph number -1 makes this item continue the paragraph of "delta", which gives a
        // line of two items. The end of the first and the start of the second are then two places
        // at one position.
        W.Data().AddTextItem(" eps", 0, -1);
        AddMergedTable(W.Data(), 1, "x");
        W.Data().AddTextItem("zeta eta", 0, 0);
        W.Editor->FormatDocument();
        Pump();
    };
    // The seed is fixed and the raw numbers are reduced with a remainder, not by a standard
    // distribution, whose results may differ between libraries. The rounds are therefore the same
    // on each run, and the number in the trace is enough to find a failing one.
    std::mt19937 random(98);
    int moved = 0, kept = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        TDragWindow w({"Alpha beta", "gamma"}), reference({"Alpha beta", "gamma"});
        fill(w);
        fill(reference);
        // A selection of the outer document.
        auto place = [&](int& ItemNo, int& Offs) {
            // Picks an item, then one of its caret places with both ends included. "gamma" has the
            // offsets 1 to 6, so the remainder is taken by 6 - 1 + 1 = 6; without the added one
            // its end would never be chosen.
            ItemNo = int(random() % unsigned(w.Data().ItemCount()));
            const int first = w.Data().ItemStartOffset(ItemNo), last = w.Data().ItemEndOffset(ItemNo);
            Offs = first + int(random() % unsigned(last - first + 1));
        };
        int startNo, startOffs, endNo, endOffs, start = 0, end = 0;
        // Two different places can count as the same position, such as the end of one item and the
        // start of the next on the same line. So the loop goes by the character positions the
        // editor reports and draws again until something is really selected.
        while (start == end) {
            place(startNo, startOffs);
            place(endNo, endOffs);
            // Pairs compare by item first and by offset second, which is document order. The
            // bounds are put in that order before they are set, so start is below end in the
            // checks that follow.
            if (std::make_pair(startNo, startOffs) > std::make_pair(endNo, endOffs)) {
                std::swap(startNo, endNo);
                std::swap(startOffs, endOffs);
            }
            w.Editor->SetSelectionBounds(startNo, startOffs, endNo, endOffs);
            w.Editor->GetSelectionPositions(start, end);
        }
        // Only the numbers are handed over. The reference now has the same selection, which is
        // saved from it before it is deleted.
        reference.Editor->SetSelectionBounds(startNo, startOffs, endNo, endOffs);
        // A point on a line in view, and where it drops.
        int d;
        // Draws again until the line's point lies above the bottom of the client area, so the drop
        // goes to a line that can be seen.
        do
            d = int(random() % unsigned(w.Data().DrawItems.Count()));
        while (w.Data().DrawItems[d]->Top - w.Data().GetVOffs() + 2 >= w.Editor->ClientHeight());
        const TRVDrawLineInfo& item = *w.Data().DrawItems[d];
        // The remainder by Width + 1 allows both edges of the draw item, so drops exactly between
        // two items come up as well.
        const TPoint to{item.Left + int(random() % unsigned(item.Width + 1)),
                        item.Top + 2 - w.Data().GetVOffs()};
        // The editor itself is asked where a drop at this point would go, through the same drop
        // caret a drag uses. The answer is copied before EndDragDropCaret, after which the caret
        // information no longer exists.
        w.Data().BeginDragDropCaret();
        w.Data().SetDragDropCaretAtPoint(to.X, to.Y);
        const TRVEditRVData::TRVDragDropCaretInfo drop = *w.Data().GetDragDropCaretInfo();
        w.Data().EndDragDropCaret();

        const std::vector<std::string> before = ItemStates(w.Data());
        const std::string original = TextWithTables(w.Data());
        // The reference: the source deleted first, the copy inserted at the
        // drop's place counted in characters.
        TRVMemoryStream rvf;
        // The copy has to be saved while the source is still selected and in place. The stream is
        // rewound before it is read back, because writing left its position at the end.
        ASSERT_TRUE(reference.Data().SaveRvfSelection(rvf, clNone, nullptr));
        // A drop at a bound of the source, counted in characters, is onto it.
        int target = 0, ignored;
        reference.Editor->SetSelectionBounds(0, reference.Data().ItemStartOffset(0), drop.ItemNo,
                                             drop.ItemOffs);
        // Selecting from the document's start to the drop turns the drop's item and offset into a
        // character position, the end of that selection. For a drop in a cell the numbers belong
        // to the cell, so the result means nothing and is not used.
        reference.Editor->GetSelectionPositions(ignored, target);
        // The drop counts only if it is in the outer document and strictly outside the source. For
        // a source from 3 to 8, the positions 3 and 8 still count as a drop onto itself; 2 and 9
        // do not.
        const bool takes = drop.RVData == &w.Data() && (target < start || target > end);
        if (takes) {
            // Finding the target replaced the reference's selection, so the source is selected
            // again before it is deleted.
            reference.Editor->SetSelectionPositions(start, end);
            // The length before the deletion is needed to move a target that lies behind the
            // source. If six characters go, a target of 20 becomes 14; a target in front of the
            // source keeps its number.
            const std::size_t length = reference.Editor->GetTextRange(0, -1).size();
            reference.Editor->DeleteSelection();
            // A paragraph's break before a table stays: count what went.
            if (target >= end) target -= int(length - reference.Editor->GetTextRange(0, -1).size());
            reference.Editor->SetSelectionPositions(target, target);
            rvf.SetPosition(0);
            ASSERT_TRUE(reference.Editor->InsertRVFFromStream(rvf));
        }

        TScriptedDrag drag;
        drag.MoveTo(w.Editor, to, MK_LBUTTON).ReleaseAt(w.Editor, to, 0);
        const uint32_t effect = w.Editor->DragSelection();
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        // This holds for refused drops too: the reference was then never edited, and the dragged
        // document must equal it as well.
        EXPECT_EQ(TextWithTables(w.Data()), TextWithTables(reference.Data()));
        // A drop refused, or a source of no more than a table's paragraph
        // break, which a copy does not bring along, moves nothing.
        if (effect == DROPEFFECT_NONE) {
            ++kept;
            EXPECT_EQ(TextWithTables(w.Data()), original);
        } else {
            ++moved;
            // Checked in this direction only. A move implies a drop outside the source, but a drop
            // outside the source may still move nothing.
            EXPECT_TRUE(takes);
            EXPECT_EQ(effect, DROPEFFECT_MOVE);
        }
        if (!takes) {
            EXPECT_FALSE(w.Data().CanUndo());
        }
        EXPECT_LE(w.Data().UndoList->Count(), 1);
        // A round that moved something is undone with one step, a round that did not has nothing
        // to undo. Either way the items must be as they were before the drag.
        if (w.Data().CanUndo()) w.Editor->Undo();
        EXPECT_EQ(ItemStates(w.Data()), before);
    }
    // Both kinds came up.
    EXPECT_GT(moved, 20);
    // These bounds keep the test from passing on one kind alone, for instance if every drag were
    // refused and each comparison held because nothing had changed.
    EXPECT_GT(kept, 3);
}

TEST(EditorDragDrop, APressInsideTheSelectionThatMovesDragsItAndADropOntoItselfOnlyPlacesTheCaret) {
    TDragWindow w({"Hello world", "Second"});
    w.Editor->SetSelectionBounds(0, 1, 0, 7);
    TPoint inside = w.InsideChar(0);
    TScriptedDrag drag;
    // The script is ready before the mouse is touched, because the drag is started by the editor
    // from the mouse events and not by a call here. Its target is the pressed point itself, inside
    // the selection.
    drag.MoveTo(w.Editor, inside).ReleaseAt(w.Editor, inside);
    QTest::mousePress(w.Editor->Widget(), Qt::LeftButton, {}, QPoint(inside.X, inside.Y));
    Pump();
    // A press on a selection may still turn out to be a click, so the drag must wait for the mouse
    // to move with the button held.
    EXPECT_EQ(drag.Drags, 0) << "not before the mouse moves";
    QTest::mouseMove(w.Editor->Widget(), QPoint(inside.X + 12, inside.Y));
    Pump();
    QTest::mouseRelease(w.Editor->Widget(), Qt::LeftButton, {}, QPoint(inside.X + 12, inside.Y));
    Pump();
    EXPECT_EQ(drag.Drags, 1);
    EXPECT_EQ(w.Text(), "Hello world\nSecond");
    // The drop onto the source ends like a click: the caret is placed, the selection goes, and
    // neither text nor undo list changes.
    EXPECT_FALSE(w.Editor->SelectionExists());
    EXPECT_FALSE(w.Data().CanUndo());
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

TEST(EditorDragDrop, AMoveIntoAnotherWindowDeletesTheSelectionACopyLeavesIt) {
    // The effect the target returns decides what happens to the source: after a move the editor
    // deletes its selection, after a copy it keeps it. Only the answer differs between the rounds;
    // the script is the same.
    for (uint32_t answer : {DROPEFFECT_MOVE, DROPEFFECT_COPY}) {
        SCOPED_TRACE(answer);
        TDragWindow w({"Hello world"});
        auto target = std::make_shared<TTakingTarget>(answer);
        ASSERT_EQ(RegisterDragDrop(w.Outside, target), S_OK);
        w.Editor->SetSelectionBounds(0, 1, 0, 7);
        TScriptedDrag drag;
        drag.MoveTo(w.Outside, {10, 10}).ReleaseAt(w.Outside, {10, 10});
        EXPECT_EQ(w.Editor->DragSelection(), answer);
        // The target reads the text before the source is deleted, so it gets the whole selection
        // in both rounds.
        EXPECT_EQ(target->Dropped, "Hello ");
        EXPECT_EQ(w.Text(), answer == DROPEFFECT_MOVE ? "world" : "Hello world");
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        if (answer == DROPEFFECT_MOVE) {
            // The deletion is an ordinary undo step of the editor, although the insertion took
            // place in another window.
            w.Editor->Undo();
            EXPECT_EQ(w.Text(), "Hello world");
        }
        // The registration refers to the panel, which is destroyed at the end of the round, so it
        // is withdrawn while the panel still exists.
        RevokeDragDrop(w.Outside);
    }
}

TEST(EditorDragDrop, TextFromOutsideGoesInWhereItIsDroppedSelectedAndUndoable) {
    // The table below names the registered formats.
    RegisterClipboardFormats();
    struct TCase {
        const char* Name;
        TClipFormat Format;
        TBytes Block;
        // Allowed is what the source offers, Effect what the editor answers. Offered copy and
        // move, it answers copy, so the other program keeps its text. Offered only link, it still
        // inserts the text and answers link, because an effect outside the offer would not be
        // valid.
        uint32_t Allowed, Effect;
    } cases[] = {
        {"ANSI text", CF_TEXT, TextBlock("new"), DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {"Unicode text", CF_UNICODETEXT, UnicodeTextBlock(u"new"), DROPEFFECT_COPY, DROPEFFECT_COPY},
        {"RTF", ClipboardFormatRTF, TextBlock("{\\rtf1\\ansi new}"), DROPEFFECT_COPY, DROPEFFECT_COPY},
        {"a source that allows only link", CF_TEXT, TextBlock("new"), DROPEFFECT_LINK, DROPEFFECT_LINK},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragWindow w({"Hello world", "Second"});
        int changes = 0;
        w.Editor->OnChange = [&](TObject*) { ++changes; };
        EXPECT_EQ(DropFromOutside(w, TextData(c.Format, c.Block), w.LineEnd(1), c.Allowed), c.Effect);
        EXPECT_EQ(w.Text(), "Hello world\nSecondnew");
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        int start, end;
        w.Editor->GetSelectionPositions(start, end);
        EXPECT_EQ(w.Editor->GetTextRange(start, end), "new");
        // Only that a change was told is checked, not how often: an insertion may tell more than
        // one.
        EXPECT_GT(changes, 0);
        ASSERT_EQ(w.Data().UndoList->Count(), 1);
        w.Editor->Undo();
        EXPECT_EQ(w.Text(), "Hello world\nSecond");
    }
}

TEST(EditorDragDrop, RefusedDropsChangeNothing) {
    // The table below names the registered formats.
    RegisterClipboardFormats();
    struct TCase {
        const char* Name;
        // Changes the editor before the drag starts. In the first two cases the editor is what
        // refuses; in the others it is left as it is and the data is the reason.
        std::function<void(TDragWindow&)> Prepare;
        TClipFormat Format;
        TBytes Block;
    } cases[] = {
        {"no accepted formats", [](TDragWindow& W) { W.Editor->AcceptDragDropFormats = 0; }, CF_TEXT,
         TextBlock("new")},
        {"a read-only editor", [](TDragWindow& W) { W.Editor->SetReadOnly(true); }, CF_TEXT,
         TextBlock("new")},
        {"a format the editor does not read", [](TDragWindow&) {}, TClipFormat(0xC123), TextBlock("new")},
        {"a native block longer than it holds", [](TDragWindow&) {}, ClipboardFormatRVF,
         TBytes{0xFF, 0xFF, 0, 0, 'x'}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragWindow w({"Hello world"});
        c.Prepare(w);
        EXPECT_EQ(DropFromOutside(w, TextData(c.Format, c.Block), w.LineEnd(0), DROPEFFECT_COPY),
                  DROPEFFECT_NONE);
        EXPECT_EQ(w.Text(), "Hello world");
        EXPECT_FALSE(w.Data().CanUndo());
        // A refused drag must clear away its drop caret just as a finished one does, or the caret
        // would stay drawn in the text.
        EXPECT_FALSE(w.Data().GetDragDropCaretInfo());
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

TEST(EditorDragDrop, DroppedPictureFilesGoInAsOneUndoStepAndStaySelected) {
    std::vector<AnsiString> names;
    for (int i = 0; i < 3; ++i) {
        // The widths are 10, 11 and 12, so the three files hold different pictures.
        TRVBitmapImage bitmap(10 + i, 8);
        TRVMemoryStream stream;
        bitmap.SaveToStream(stream);
        names.push_back(::testing::TempDir() + "drop_picture" + std::to_string(i) + ".bmp");
        // Binary mode keeps the bytes from being changed as line ends on some platforms. The
        // stream is a temporary that closes at the end of the statement, so the file is complete
        // when the drop reads it.
        std::ofstream(names.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.Memory()), std::streamsize(stream.Size()));
    }
    // One that is no picture and has no known extension is skipped.
    names.push_back(::testing::TempDir() + "drop_other.dat");
    std::ofstream(names.back()) << "not a picture";
    TDragWindow w({"Hello world"});
    EXPECT_EQ(DropFromOutside(w, TextData(CF_HDROP, DropBlock(names)), w.LineEnd(0), DROPEFFECT_COPY),
              DROPEFFECT_COPY);
    for (const AnsiString& n : names)
        std::remove(n.c_str());
    // The text and three pictures make four items; a fifth would mean that the file that is no
    // picture had been let in.
    ASSERT_EQ(w.Data().ItemCount(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(w.Data().GetItemStyle(i), rvsPicture);
    // The text has 11 characters, so its end is offset 12. A picture has only two places, 0 before
    // it and 1 after it, so the last bound is item 3, offset 1.
    int s, so, e, eo;
    w.Editor->GetSelectionBounds(s, so, e, eo);
    // From the end of the text before them to the end of the last one.
    EXPECT_EQ(std::vector<int>({s, so, e, eo}), std::vector<int>({0, 12, 3, 1}));
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    // Three files are still one drop, so one Undo has to take out all the pictures together.
    ASSERT_EQ(w.Data().UndoList->Count(), 1);
    w.Editor->Undo();
    EXPECT_EQ(w.Data().ItemCount(), 1);
}

TEST(EditorDragDrop, ABitmapFromOutsideBecomesAPicture) {
    TRVBitmapImage bitmap(12, 7);
    TRVMemoryStream stream;
    bitmap.SaveToStream(stream);
    // The DIB is the file without its 14-byte header.
    TBytes dib(stream.Memory() + 14, stream.Memory() + stream.Size());
    // A bitmap's block is the same bitmap without its file header.
    for (TClipFormat format : {CF_DIB, CF_BITMAP}) {
        SCOPED_TRACE(format);
        TDragWindow w({"Hello world"});
        // The same bytes go in under both formats, and both must give a picture of the original
        // size, 12 by 7.
        EXPECT_EQ(DropFromOutside(w, TextData(format, dib), w.LineEnd(0), DROPEFFECT_COPY), DROPEFFECT_COPY);
        ASSERT_EQ(w.Data().ItemCount(), 2);
        const TCustomRVItemInfo& item = w.Data().LiveItem(1);
        EXPECT_EQ(item.StyleNo, rvsPicture);
        EXPECT_EQ(item.GetImageWidth(nullptr), 12);
        EXPECT_EQ(item.GetImageHeight(nullptr), 7);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

// A metafile dropped from outside comes in as one, whichever kind it is;
// a selected enhanced metafile travels as one, in and out of the editor.
TEST(EditorDragDrop, AMetafileFromOutsideBecomesAMetafilePictureAndTravelsAsOne) {
    // Both kinds of file are offered under the one metafile format, so the name of the format
    // alone does not tell which of the two the bytes are.
    for (const std::string& file : {picture_samples::HalfRedEmf(), picture_samples::HalfRedWmf()}) {
        TDragWindow w({"Hello world"});
        EXPECT_EQ(DropFromOutside(w, TextData(CF_ENHMETAFILE, TBytes(file.begin(), file.end())), w.LineEnd(0),
                                  DROPEFFECT_COPY),
                  DROPEFFECT_COPY);
        ASSERT_EQ(w.Data().ItemCount(), 2);
        // The cast is to a reference, so an item of another class throws and fails the test
        // instead of leaving a null pointer to be used below.
        auto& item = dynamic_cast<TRVGraphicItemInfo&>(w.Data().LiveItem(1));
        EXPECT_EQ(item.Image->GraphicClassName(), "TMetafile");
        EXPECT_EQ(item.GetImageWidth(nullptr), 96);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
    TDragWindow w({"Hello world"});
    const std::string emf = picture_samples::HalfRedEmf();
    // Here the picture is put into the document directly, so what leaves the editor can be
    // compared with the very bytes it was read from.
    auto picture = std::make_unique<TRVGraphicItemInfo>(&w.Data());
    picture->Image = RVReadGraphic(reinterpret_cast<const uint8_t*>(emf.data()), emf.size());
    w.Data().AddItemAsIs("", std::move(picture));
    w.Editor->FormatDocument();
    Pump();
    // Offsets 0 to 1 of an item that is not text select the item as a whole.
    w.Editor->SetSelectionBounds(1, 0, 1, 1);
    struct TMetafileTarget : TTakingTarget {
        using TTakingTarget::TTakingTarget;
        HRESULT Drop(const std::shared_ptr<IDataObject>& Data, unsigned Keys, const TPoint& Pt,
                     uint32_t& Effect) override {
            // The data object is read while the drop is still going on. The base class then reads
            // the text and settles the effect as for any other target.
            Metafile = GetDataBytes(*Data, CF_ENHMETAFILE).value_or(TBytes());
            return TTakingTarget::Drop(Data, Keys, Pt, Effect);
        }
        TBytes Metafile;
    };
    auto target = std::make_shared<TMetafileTarget>(DROPEFFECT_COPY);
    ASSERT_EQ(RegisterDragDrop(w.Outside, target), S_OK);
    TScriptedDrag drag;
    drag.MoveTo(w.Outside, {10, 10}).ReleaseAt(w.Outside, {10, 10});
    EXPECT_EQ(w.Editor->DragSelection(), DROPEFFECT_COPY);
    // Compared byte by byte: the metafile must leave as it was read and not be drawn again into a
    // new one.
    EXPECT_EQ(std::string(target->Metafile.begin(), target->Metafile.end()), emf);
    RevokeDragDrop(w.Outside);
    // With metafiles as the only accepted format, the move inside the editor cannot go through
    // native data or a bitmap. The item that arrives then proves that the metafile path works.
    w.Editor->AcceptDragDropFormats = rvddMetafile;
    w.Editor->SetSelectionBounds(1, 0, 1, 1);
    TScriptedDrag inside;
    // One pixel from the left edge of the client area, at the height of the text, is before its
    // first character, so the picture becomes item 0.
    TPoint start{1, w.InsideChar(0).Y};
    inside.MoveTo(w.Editor, start, MK_LBUTTON).ReleaseAt(w.Editor, start, 0);
    EXPECT_EQ(w.Editor->DragSelection(), DROPEFFECT_MOVE);
    EXPECT_EQ(w.Data().GetItemStyle(0), rvsPicture);
    EXPECT_EQ(dynamic_cast<TRVGraphicItemInfo&>(w.Data().LiveItem(0)).Image->GraphicClassName(), "TMetafile");
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

TEST(EditorDragDrop, HoveringNearTheBottomEdgeScrollsTheDocumentDown) {
    // Time stands still except where Advance is called, so the scrolling depends on the steps of
    // the drag and not on how fast the test runs. It is created before the window so that it is in
    // place for the window's timers.
    TManualTimers timers;
    // Sixty lines do not fit into a client height of 300, so there is something to scroll to.
    TDragWindow w(std::vector<std::string>(60, "A line of the report"));
    // Between moves over the bottom edge the slow auto-scroll timer ticks.
    struct TTicking : IDropSource {
        TManualTimers* Timers;
        HRESULT QueryContinueDrag(bool, unsigned) override {
            // Each time the drag asks whether to go on, 300 ms pass. The answer is to continue
            // each time, so this source never drops or cancels by itself.
            Timers->Advance(300);
            return S_OK;
        }
        HRESULT GiveFeedback(uint32_t) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
    };
    auto source = std::make_shared<TTicking>();
    source->Timers = &timers;
    TScriptedDrag drag;
    // The first point is in the middle of the editor, the next two are 10 pixels from its bottom
    // edge. Staying there gives the timer time to tick while the drag is over the edge.
    drag.MoveTo(w.Editor, {100, 150}).MoveTo(w.Editor, {100, 290}).MoveTo(w.Editor, {100, 290});
    int before = w.Editor->VScrollPosition();
    uint32_t effect;
    // It runs out of moves: cancelled, nothing dropped.
    DoDragDrop(TextData(CF_TEXT, TextBlock("new")), source, DROPEFFECT_COPY, effect);
    EXPECT_GT(w.Editor->VScrollPosition(), before);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_FALSE(w.Data().GetDragDropCaretInfo());
    // A timer that outlived the cancelled drag would go on scrolling the document with no mouse
    // over it.
    EXPECT_FALSE(w.Editor->ScrollTimerActive());
    EXPECT_FALSE(w.Data().CanUndo());
}

// The shortcut descriptor of a dragged link: one name at byte 76.
TBytes ShortcutDescriptor(const std::string& Name) {
    // The block holds a 4-byte count, 72 bytes of fields ahead of the name, and 260 bytes for the
    // name, which puts the name at 4 + 72 = 76. The zeros it is filled with also end the name, so
    // the name has to be shorter than 260 characters.
    TBytes block(4 + 72 + 260, 0);
    // The count is little-endian, so 1 in its lowest byte means one descriptor.
    block[0] = 1;
    std::copy(Name.begin(), Name.end(), block.begin() + 76);
    return block;
}

TEST(EditorDragDrop, TheApplicationHearsTheDragAndMayTakeOrRefuseTheDrop) {
    RegisterClipboardFormats();
    // Registering a name again gives the same number, so the block set under it here is found by
    // whoever registered the same name.
    const TClipFormat descriptor = RegisterClipboardFormat("FileGroupDescriptor");
    struct TEventCase {
        const char* Name;
        std::function<void(TDragWindow&, std::vector<std::string>&)> Prepare;
        // A function, so each case builds its own data object when its turn comes, with the format
        // numbers as they are by then.
        std::function<std::shared_ptr<TBlockDataObject>()> Data;
        uint32_t Effect;
        const char* Text;
        // What the handlers heard.
        const char* Heard;
    } cases[] = {
        {"the drag is heard from its entry to the drop",
         [](TDragWindow& W, std::vector<std::string>& Log) {
             W.Editor->OnOleDragEnter = [&Log, &W](TCustomZoroZudoEdit* Sender, IDataObject*, TShiftState,
                                                   int, int, TRVOleDropEffects Possible,
                                                   TRVOleDropEffect& Effect) {
                 // Possible is a set of effects and Effect a single one, so a source that allows
                 // only copy is logged as 2 and 1. The question mark would show a sender other
                 // than the editor.
                 Log.push_back("enter " + std::to_string(Possible) + " " + std::to_string(Effect) +
                               (Sender == W.Editor ? "" : " ?"));
             };
             W.Editor->OnOleDragOver = [&Log](TCustomZoroZudoEdit*, TShiftState, int, int, TRVOleDropEffects,
                                              TRVOleDropEffect&) { Log.push_back("over"); };
             // No case expects "leave": a drag that ends in a drop is not also told as leaving.
             // The single "over" comes from the second of the two moves, the first being the
             // entry.
             W.Editor->OnOleDragLeave = [&Log](TObject*) { Log.push_back("leave"); };
         },
         [] { return TextData(CF_TEXT, TextBlock("new")); }, DROPEFFECT_COPY, "Hello worldnew",
         "enter 2 1, over"},
        {"an entry answered with no effect refuses the drop",
         [](TDragWindow& W, std::vector<std::string>& Log) {
             W.Editor->OnOleDragEnter = [&Log](TCustomZoroZudoEdit*, IDataObject*, TShiftState, int, int,
                                               TRVOleDropEffects, TRVOleDropEffect& Effect) {
                 // Refusing at the entry is enough: the drop does not go in, though the data is
                 // text the editor would otherwise take.
                 Effect = rvdeNone;
                 Log.push_back("refused");
             };
         },
         [] { return TextData(CF_TEXT, TextBlock("new")); }, DROPEFFECT_NONE, "Hello world", "refused"},
        {"files the application links itself",
         [](TDragWindow& W, std::vector<std::string>& Log) {
             W.Editor->OnDropFiles = [&Log](TCustomZoroZudoEdit*, const std::vector<AnsiString>& Files,
                                            TRVDropFileAction& Action, bool& DoDefault) {
                 Log.push_back("files " + Files.at(0));
                 // Naming an action while clearing DoDefault says that the application has dealt
                 // with the files. The drag then answers copy although the document stays as it
                 // was; with DoDefault cleared and no action named, as in the next case, it
                 // answers no effect.
                 Action = rvdfLink;
                 DoDefault = false;
             };
         },
         [] { return TextData(CF_HDROP, DropBlock({"/tmp/a.txt"})); }, DROPEFFECT_COPY, "Hello world",
         "files /tmp/a.txt"},
        {"files the application refuses",
         [](TDragWindow& W, std::vector<std::string>&) {
             W.Editor->OnDropFiles = [](TCustomZoroZudoEdit*, const std::vector<AnsiString>&,
                                        TRVDropFileAction&, bool& DoDefault) { DoDefault = false; };
         },
         [] { return TextData(CF_HDROP, DropBlock({"/tmp/a.txt"})); }, DROPEFFECT_NONE, "Hello world", ""},
        {"a link goes in as its address",
         [](TDragWindow& W, std::vector<std::string>&) { W.Editor->AcceptDragDropFormats |= rvddURL; },
         [] { return TextData(ClipboardFormatURL, TextBlock("http://example.org/")); }, DROPEFFECT_COPY,
         "Hello worldhttp://example.org/", ""},
        {"a link read by the application takes its shortcut's name",
         [](TDragWindow& W, std::vector<std::string>& Log) {
             // The link format is added to the accepted ones, so text and the other formats still
             // work as before.
             W.Editor->AcceptDragDropFormats |= rvddURL;
             W.Editor->OnReadHyperlink = [&Log](TObject*, const AnsiString& Target, const AnsiString&,
                                                TRVLoadFormat Format, int& StyleNo, TRVTag& Tag,
                                                AnsiString& Name) {
                 // The name arrives already taken from the descriptor and without its extension:
                 // "Example page.url" is heard as "Example page". It is also the text that goes
                 // into the document.
                 Log.push_back("link " + Target + " " + Name + (Format == rvlfURL ? "" : " ?"));
                 StyleNo = 1;
                 Tag = 7;
             };
         },
         [descriptor] {
             auto data = TextData(ClipboardFormatURL, TextBlock("http://example.org/"));
             // The address and the descriptor travel in one data object, so the reader can find
             // the name that belongs to the link.
             data->SetBlock(descriptor, ShortcutDescriptor("Example page.url"));
             return data;
         },
         DROPEFFECT_COPY, "Hello worldExample page", "link http://example.org/ Example page"},
    };
    for (const TEventCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragWindow w({"Hello world"});
        // Adds text style 1, which the link handler chooses. Without it that number would point
        // past the end of the styles.
        w.Style->TextStyles().Add();
        std::vector<std::string> log;
        // The handlers are set after the window is built and filled, so the log holds only what
        // the drag caused.
        c.Prepare(w, log);
        EXPECT_EQ(DropFromOutside(w, c.Data(), w.LineEnd(0), DROPEFFECT_COPY), c.Effect);
        EXPECT_EQ(w.Text(), c.Text);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        std::string heard;
        for (const std::string& s : log)
            heard += (heard.empty() ? "" : ", ") + s;
        EXPECT_EQ(heard, c.Heard);
        // Only the link handler gives style 1, so the tag is looked at in that case and the others
        // pass by.
        if (w.Data().GetItemStyle(w.Data().ItemCount() - 1) == 1) {
            // The application's style and tag.
            int itemNo = w.Data().ItemCount() - 1;
            EXPECT_EQ(w.Data().GetItemStyle(itemNo), 1);
            EXPECT_EQ(std::get<int32_t>(w.Data().GetItemTag(itemNo)), 7);
        }
    }
}

TEST(EditorDragDrop, AMoveDropRepaintsOnceAllIsInPlace) {
    TDragWindow w({"Hello world", "Second"});
    w.Editor->SetSelectionBounds(0, 1, 0, 7);
    std::vector<bool> redrawDuring;
    // The handler notes whether painting is on while the drop is in progress. The list must come
    // out as exactly one false: called once, with painting held back, so that the state between
    // deletion and insertion is never shown.
    w.Editor->OnOleDrop = [&](TCustomZoroZudoEdit* Sender, IDataObject*, TShiftState, int, int,
                              TRVOleDropEffects, TRVOleDropEffect&,
                              bool&) { redrawDuring.push_back(Sender->Redraw()); };
    TScriptedDrag drag;
    TPoint to = w.LineEnd(1);
    drag.MoveTo(w.Editor, to, MK_LBUTTON).ReleaseAt(w.Editor, to, 0);
    EXPECT_EQ(w.Editor->DragSelection(), DROPEFFECT_MOVE);
    EXPECT_EQ(w.Text(), "world\nSecondHello ");
    EXPECT_EQ(redrawDuring, std::vector<bool>{false});
    EXPECT_TRUE(w.Editor->Redraw());
}

TEST(EditorDragDrop, ASelectedPictureTravelsAsABitmap) {
    TDragWindow w({"Hello world"});
    auto picture = std::make_unique<TRVGraphicItemInfo>(&w.Data());
    picture->Image = std::make_unique<TRVBitmapImage>(16, 9);
    w.Data().AddItemAsIs("", std::move(picture));
    w.Editor->FormatDocument();
    Pump();
    w.Editor->SetSelectionBounds(1, 0, 1, 1);
    // Another window sees the bitmap among the formats.
    struct TFormatsTarget : TTakingTarget {
        using TTakingTarget::TTakingTarget;
        HRESULT Drop(const std::shared_ptr<IDataObject>& Data, unsigned Keys, const TPoint& Pt,
                     uint32_t& Effect) override {
            // Taken before the base class handles the drop, which itself reads only text and would
            // not keep the bitmap.
            Bitmap = GetDataBytes(*Data, CF_BITMAP).value_or(TBytes());
            return TTakingTarget::Drop(Data, Keys, Pt, Effect);
        }
        TBytes Bitmap;
    };
    auto target = std::make_shared<TFormatsTarget>(DROPEFFECT_COPY);
    ASSERT_EQ(RegisterDragDrop(w.Outside, target), S_OK);
    TScriptedDrag drag;
    drag.MoveTo(w.Outside, {10, 10}).ReleaseAt(w.Outside, {10, 10});
    EXPECT_EQ(w.Editor->DragSelection(), DROPEFFECT_COPY);
    // The block is read back as a picture instead of being compared as bytes, because the stored
    // form may differ as long as the size is right.
    std::unique_ptr<TRVBitmapImage> read = RVReadDib(target->Bitmap.data(), target->Bitmap.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Width(), 16);
    RevokeDragDrop(w.Outside);
    // Inside an editor that takes only bitmaps it moves as one.
    w.Editor->AcceptDragDropFormats = rvddBitmap;
    w.Editor->SetSelectionBounds(1, 0, 1, 1);
    TScriptedDrag inside;
    // Left of the first character: the picture goes before the text.
    TPoint start{1, w.InsideChar(0).Y};
    inside.MoveTo(w.Editor, start, MK_LBUTTON).ReleaseAt(w.Editor, start, 0);
    EXPECT_EQ(w.Editor->DragSelection(), DROPEFFECT_MOVE);
    // Its own paragraph stays behind, empty.
    EXPECT_EQ(w.Text(), "Hello world\n");
    EXPECT_EQ(w.Data().GetItemStyle(0), rvsPicture);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

// A drag source that looks at the window at each step of the drag.
class TWatchingSource : public TLeftButtonDropSource {
public:
    explicit TWatchingSource(std::function<void(int Step)> Watch) : FWatch(std::move(Watch)) {}
    HRESULT QueryContinueDrag(bool EscapePressed, unsigned KeyState) override {
        // The watcher runs before the base class decides, so it sees the window while the drag is
        // still alive, even at the step that ends it. Steps count from 0; at step 1, where the
        // tests look, the drag is already over its target.
        FWatch(FStep++);
        return TLeftButtonDropSource::QueryContinueDrag(EscapePressed, KeyState);
    }

private:
    std::function<void(int)> FWatch;
    int FStep = 0;
};

// "before", a 2 x 2 table of "c00" .. "c11", "after".
struct TTableDropWindow : TTableForm<TZoroZudoEdit> {
    TTableDropWindow() : TTableForm<TZoroZudoEdit>(MakePlainStyle()) {
        RegisterClipboardFormats();
        // Sound has to be on for a refused drop to beep, and the beeps are counted by the tests
        // that use this window.
        Style->UseSound = true;
        // The order of these calls fixes the item numbers: 0 "before", 1 the table, 2 "after".
        // InCell looks the table up as item 1.
        Data().AddTextItem("before", 0, 0);
        AddTable(80, [](TRVTableCellData& Cell, int Row, int Col) {
            Cell.AddTextItem("c" + std::to_string(Row) + std::to_string(Col), 0, 0);
        });
        Data().AddTextItem("after", 0, 0);
        Show();
    }
    TRVEditRVData& Data() const { return *Control->EditData(); }
    // Inside the text of cell (Row, Col), in the editor's client pixels.
    TPoint InCell(int Row, int Col) const {
        // Adds the table's place in the document and the cell's place in the table, then takes off
        // the scroll offsets. Eight pixels in from the cell's left and at half its height, the
        // point is in the text and clear of the borders.
        int left = 0, top = 0;
        Data().GetItemCoords(1, left, top);
        const TRVTableCellData& cell = *Table->GetCell(Row, Col);
        return {left + cell.CellLeft + 8 - Data().GetHOffs(),
                top + cell.CellTop + cell.CellHeight / 2 - Data().GetVOffs()};
    }
    std::string Cells() const {
        std::string out;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                // While a cell is edited in place, its text is in the editor opened over it, so
                // that cell is read from there and the others from the table. Reading the table
                // alone would miss a drop into the open cell.
                int er, ec;
                bool open = Table->GetEditedCell(er, ec) && er == r && ec == c;
                out +=
                    (out.empty() ? "" : "|") +
                    JoinedItemTexts(open ? static_cast<const TCustomRVData&>(Table->InplaceEditor->Document())
                                         : *Table->GetCell(r, c));
            }
        return out;
    }
};

TEST(EditorDragDrop, TextDroppedOnAClosedCellIsRefusedAndAnOpenCellTakesIt) {
    struct TCase {
        const char* Name;
        bool OpenCell;
        uint32_t Effect;
        const char* Host;
        const char* Cells;
        int Beeps;
        bool Move = false;
    } cases[] = {
        {"a closed cell", false, DROPEFFECT_NONE, "before||after", "c00|c01|c10|c11", 1},
        {"the open cell", true, DROPEFFECT_COPY, "before||after", "c00|c01|c10|DROPc11", 0},
        // Refused before the move takes the word away.
        {"a word of the editor moved onto a closed cell", false, DROPEFFECT_NONE, "before||after",
         "c00|c01|c10|c11", 1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableDropWindow w;
        TControl* over = w.Control;
        TPoint at = w.InCell(1, 1);
        if (c.OpenCell) {
            w.Table->EditCell(1, 1);
            PumpTableForm();
            ASSERT_TRUE(w.Table->InplaceEditor);
            over = dynamic_cast<TControl*>(w.Table->InplaceEditor);
            ASSERT_TRUE(over);
            // The open cell has a window of its own, so the point is carried over through screen
            // coordinates. Its x is then set to 1, before the first letter, which is why the text
            // becomes "DROPc11" and not something in the middle.
            at = over->ScreenToClient(w.Control->ClientToScreen(at));
            at.X = 1;
        }
        bool caretInCell = false;
        auto source = std::make_shared<TWatchingSource>([&](int Step) {
            // Looks only at the step where the drag is over the closed cell. The open cell has its
            // own editor, so the host's drop caret is not examined there.
            if (Step != 1 || c.OpenCell) return;
            // Over the cell the drop caret stands in the cell's text, drawn.
            const auto* info = w.Data().GetDragDropCaretInfo();
            ASSERT_TRUE(info);
            EXPECT_EQ(info->RVData, w.Table->GetCell(1, 1));
            const TRect r = info->CaretRect;
            QImage shown = w.Control->Widget()->grab().toImage();
            // The caret has to be near the text of the cell, cover the height of the point, and be
            // really painted: the pixel at its left edge is black in a picture grabbed from the
            // widget.
            caretInCell = r.Left >= at.X - 8 && r.Right <= at.X + 40 && r.Top <= at.Y && r.Bottom > at.Y &&
                          shown.pixelColor(r.Left, at.Y) == QColor(Qt::black);
        });
        // Beeps are counted as a difference, so any made while the window was set up or the cell
        // opened do not matter.
        int beeps = w.Control->BeepCount;
        TScriptedDrag drag;
        drag.MoveTo(over, at).MoveTo(over, at).ReleaseAt(over, at);
        uint32_t effect = DROPEFFECT_NONE;
        if (c.Move) {
            // Offsets 1 to 7 select the whole word "before". That it is still in the host's text
            // afterwards shows the refusal came before the source was deleted.
            w.Control->SetSelectionBounds(0, 1, 0, 7);
            effect = w.Control->DragSelection();
        } else {
            DoDragDrop(TextData(CF_TEXT, TextBlock("DROP")), source, DROPEFFECT_COPY, effect);
        }
        PumpTableForm();
        EXPECT_EQ(effect, c.Effect);
        EXPECT_EQ(JoinedItemTexts(w.Data()), c.Host);
        EXPECT_EQ(w.Cells(), c.Cells);
        EXPECT_EQ(w.Control->BeepCount - beeps, c.Beeps);
        if (!c.OpenCell) {
            // The move runs through the editor's own drag source, so the watcher is never called
            // and the caret cannot be checked in that case.
            if (!c.Move) {
                EXPECT_TRUE(caretInCell) << "the drop caret in the cell";
            }
            EXPECT_FALSE(w.Data().CanUndo());
            EXPECT_FALSE(w.Data().GetDragDropCaretInfo());
        }
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

TEST(EditorDragDrop, AnOpenCellsCaretStepsAsideWhileADragIsOverItsHost) {
    TTableDropWindow w;
    w.Table->EditCell(0, 0);
    PumpTableForm();
    auto* cell = dynamic_cast<TCustomZoroZudoEdit*>(w.Table->InplaceEditor);
    ASSERT_TRUE(cell);
    cell->SetFocus();
    PumpTableForm();
    cell->EditData()->SetCaretAt(0, 2);
    // The cell's caret must be visible to begin with, or finding it hidden during the drag would
    // prove nothing.
    ASSERT_FALSE(cell->ShownCaret().IsEmpty());
    bool hidden = false;
    auto source = std::make_shared<TWatchingSource>([&](int Step) {
        // Both facts are taken at the same moment: the cell's caret is gone while the host's drop
        // caret stands, so the user sees just one.
        if (Step == 1) hidden = cell->ShownCaret().IsEmpty() && w.Data().GetDragDropCaretInfo();
    });
    // Over the host's last paragraph, then Escape.
    int d;
    ASSERT_TRUE(w.Data().GetItemFirstDrawItem(2, d));
    TPoint after{w.Data().DrawItems[d]->Left + 4, w.Data().DrawItems[d]->Top + 4 - w.Data().GetVOffs()};
    TScriptedDrag drag;
    // Escape ends the drag without a drop, so the cell stays open with its text unchanged and its
    // caret has to come back.
    drag.MoveTo(w.Control, after).MoveTo(w.Control, after).PressEscape();
    uint32_t effect = DROPEFFECT_NONE;
    DoDragDrop(TextData(CF_TEXT, TextBlock("DROP")), source, DROPEFFECT_COPY, effect);
    PumpTableForm();
    EXPECT_TRUE(hidden) << "the drop caret alone";
    EXPECT_FALSE(cell->ShownCaret().IsEmpty()) << "the cell's caret back";
    EXPECT_EQ(w.Cells(), "c00|c01|c10|c11");
}

// "ab" and a red 20 x 10 picture on a left-to-right line and on a
// right-to-left one, in the document and in the first two cells of a table
// below them.
struct TPictureDropWindow : TTableForm<TZoroZudoEdit> {
    TPictureDropWindow() : TTableForm<TZoroZudoEdit>(MakePlainStyle()) {
        RegisterClipboardFormats();
        Style->ParaStyles().Add()->BiDiMode = rvbdRightToLeft;
        // Each line adds a text and a picture, so the document has items 0 and 1 from left to
        // right, 2 and 3 from right to left, 4 the table and 5 "after".
        AddLine(Data(), 0);
        AddLine(Data(), 1);
        AddTable(120, [](TRVTableCellData& Cell, int Row, int Col) {
            // In the first row the column number serves as the paragraph style: column 0 gets the
            // left-to-right line, column 1 the right-to-left one.
            if (Row == 0)
                AddLine(Cell, Col);
            else
                Cell.AddTextItem("x", 0, 0);
        });
        Data().AddTextItem("after", 0, 0);
        Show();
    }
    static void AddLine(TCustomRVData& Doc, int ParaNo) {
        Doc.AddTextItem("ab", 0, ParaNo);
        auto red = std::make_unique<TRVBitmapImage>(20, 10);
        red->Fill(clRed);
        auto picture = std::make_unique<TRVGraphicItemInfo>(&Doc);
        picture->Image = std::move(red);
        // Without spacing the item is exactly as wide as its picture, 20 pixels, so the edges of
        // the item are also the edges of the red that the test looks for.
        picture->Spacing = 0;
        picture->ParaNo = ParaNo;
        // Keeps the picture on the line of "ab" instead of starting a paragraph, so that a
        // position between text and picture exists.
        picture->SetContinuesParagraph(true);
        Doc.AddItemAsIs("", std::move(picture));
    }
    TRVEditRVData& Data() const { return *Control->EditData(); }
    // The document that holds a line, and the number of the line's text
    // item in it.
    TCustomRVFormattedData& Holder(bool InCell, bool RightToLeft) const {
        if (!InCell) return Data();
        return *Table->GetCell(0, RightToLeft ? 1 : 0);
    }
    // Only the right-to-left line of the document has another line before it, whose two items make
    // it start at 2. A cell holds a single line, which starts at 0.
    static int FirstItem(bool InCell, bool RightToLeft) { return !InCell && RightToLeft ? 2 : 0; }
    // A point of Holder's pixels in the editor's client pixels.
    TPoint Client(const TCustomRVFormattedData& Holder, int X, int Y) const {
        // Both origins are in the same coordinates, so their difference is where the holder lies
        // in the outer document. For the document itself it is zero and only the scroll offsets
        // remain.
        int hx, hy, ox, oy;
        Holder.GetOrigin(hx, hy);
        Data().GetOrigin(ox, oy);
        return {hx - ox + X - Data().GetHOffs(), hy - oy + Y - Data().GetVOffs()};
    }
};

// The drop caret stands at the edge of a picture the position lies beyond,
// at its right edge for the position after it on a left-to-right line, and
// between the characters of text, alike in the document and in a closed
// cell; it is drawn there, and a drop in the document goes where it stood.
TEST(EditorDragDrop, TheDropCaretStandsAtTheEdgeOfAPictureAsInACell) {
    enum TEdge { Left, Right, Inside };
    struct TCase {
        const char* Name;
        bool InCell, RightToLeft;
        // The item's number within its line; FirstItem is added to it to get the number in the
        // holder.
        int Item;            // of the line: 0 the text, 1 the picture
        // For a picture 20 pixels wide, 6 eighths is 15 and falls in the right half, 2 eighths is
        // 5 and falls in the left. The values 0 and 8 name the edges and are pulled one pixel
        // inwards.
        int Eighths;         // the point's x in the item, in eighths of its width
        // A picture has offset 0 before it and 1 after it, "ab" has 1 to 3. On a right-to-left
        // line the place after a picture is on its left, so the left half gives 1 there and the
        // right half 0.
        int ItemOffs;        // where the caret is
        TEdge Edge;          // of the item the caret stands on
        // Items are separated by bars, and pictures and the table have no text: in
        // "ab||DROP|ab|||after" the dropped text is an item behind the first picture. Dropped next
        // to "ab" it joins that text instead, as in "abDROP||ab|||after". Null for the cells,
        // since a closed cell refuses drops.
        const char* Dropped; // the document's items after a drop there
    } cases[] = {
        {"the picture's right half", false, false, 1, 6, 1, Right, "ab||DROP|ab|||after"},
        {"the picture's left half", false, false, 1, 2, 0, Left, "abDROP||ab|||after"},
        {"the start of the text", false, false, 0, 0, 1, Left, "DROPab||ab|||after"},
        {"between the letters", false, false, 0, 4, 2, Inside, "aDROPb||ab|||after"},
        {"the end of the text", false, false, 0, 8, 3, Right, "abDROP||ab|||after"},
        {"a right-to-left line: the picture's left half", false, true, 1, 2, 1, Left, "ab||ab||DROP||after"},
        {"a right-to-left line: the picture's right half", false, true, 1, 6, 0, Right, "ab||abDROP|||after"},
        {"a cell: the picture's right half", true, false, 1, 6, 1, Right, nullptr},
        {"a cell: the picture's left half", true, false, 1, 2, 0, Left, nullptr},
        {"a cell: the start of the text", true, false, 0, 0, 1, Left, nullptr},
        {"a cell: between the letters", true, false, 0, 4, 2, Inside, nullptr},
        {"a cell: the end of the text", true, false, 0, 8, 3, Right, nullptr},
        {"a right-to-left cell: the picture's left half", true, true, 1, 2, 1, Left, nullptr},
        {"a right-to-left cell: the picture's right half", true, true, 1, 6, 0, Right, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPictureDropWindow w;
        TCustomRVFormattedData& holder = w.Holder(c.InCell, c.RightToLeft);
        const int itemNo = TPictureDropWindow::FirstItem(c.InCell, c.RightToLeft) + c.Item;
        int d;
        ASSERT_TRUE(holder.GetItemFirstDrawItem(itemNo, d));
        const TRVDrawLineInfo& item = *holder.DrawItems[d];
        // Clear of the edges, which belong to the neighbours.
        const int x =
            std::clamp(item.Left + item.Width * c.Eighths / 8, item.Left + 1, item.Left + item.Width - 1);
        const TPoint at = w.Client(holder, x, item.Top + item.Height / 2);
        const TPoint left = w.Client(holder, item.Left, item.Top);
        const TPoint right = w.Client(holder, item.Left + item.Width, item.Top + item.Height);

        // The window before the drop caret appears. Comparing it with a second picture shows
        // exactly which pixels the caret changed.
        const QImage still = w.Control->Widget()->grab().toImage();
        w.Data().BeginDragDropCaret();
        w.Data().SetDragDropCaretAtPoint(at.X, at.Y);
        const auto* info = w.Data().GetDragDropCaretInfo();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->RVData, &holder);
        EXPECT_EQ(std::vector<int>({info->ItemNo, info->ItemOffs}), std::vector<int>({itemNo, c.ItemOffs}));
        // Copied, because the drawing is compared with it after the drop caret has been ended.
        const TRect r = info->CaretRect;
        EXPECT_EQ(std::vector<int>({r.Top, r.Bottom}), std::vector<int>({left.Y, right.Y}))
            << "as high as the item";
        switch (c.Edge) {
        case Left:
            EXPECT_EQ(r.Left, left.X);
            break;
        case Right:
            EXPECT_EQ(r.Left, right.X);
            break;
        case Inside:
            EXPECT_GT(r.Left, left.X);
            EXPECT_LT(r.Left, right.X);
            break;
        }
        // Drawn there: black over the caret's columns on the item's middle
        // row, nothing changed beside them, and for a picture, where they
        // stand against its red.
        const QImage shown = w.Control->Widget()->grab().toImage();
        // The caret is ended only after the window has been grabbed with it, and before the real
        // drag below sets up its own.
        w.Data().EndDragDropCaret();
        int first = -1, last = -1, redFirst = -1, redLast = -1;
        for (int px = 0; px < shown.width(); ++px) {
            // Compares one row, at the item's middle. If nothing changed at all, first stays -1
            // and the check against the caret's left edge fails, so a caret that was never drawn
            // is noticed.
            if (shown.pixel(px, at.Y) != still.pixel(px, at.Y)) {
                if (first < 0) first = px;
                last = px;
            }
            // Red is looked for only within one picture's width of the point, because the
            // neighbouring cell has a red picture at the same height. It is read from the picture
            // without the caret, which may cover part of the red.
            if (c.Item == 1 && std::abs(px - at.X) < item.Width &&
                still.pixelColor(px, at.Y) == QColor(Qt::red)) {
                if (redFirst < 0) redFirst = px;
                redLast = px;
            }
        }
        for (int px = r.Left; px < r.Right; ++px)
            EXPECT_EQ(shown.pixelColor(px, at.Y), QColor(Qt::black)) << "the drawn caret at " << px;
        EXPECT_TRUE(first >= r.Left && last < r.Right) << "changed " << first << ".." << last;
        if (c.Item == 1) {
            EXPECT_EQ(redLast - redFirst + 1, 20);
            // At the right edge the caret begins in the first column behind the red; at the left
            // edge it begins on the picture's own first column. So it touches the picture with no
            // gap on either side.
            EXPECT_EQ(first, c.Edge == Right ? redLast + 1 : redFirst) << "against the picture";
        }
        if (!c.Dropped) continue;

        // A drop at that point goes where the caret stood.
        TRVEditRVData::TRVDragDropCaretInfo seen;
        auto source = std::make_shared<TWatchingSource>([&](int Step) {
            // The information is copied while the drag is over the point, since it is gone once
            // the drop is done.
            if (Step == 1 && w.Data().GetDragDropCaretInfo()) seen = *w.Data().GetDragDropCaretInfo();
        });
        TScriptedDrag drag;
        drag.MoveTo(w.Control, at).MoveTo(w.Control, at).ReleaseAt(w.Control, at);
        uint32_t effect = DROPEFFECT_NONE;
        DoDragDrop(TextData(CF_TEXT, TextBlock("DROP")), source, DROPEFFECT_COPY, effect);
        PumpTableForm();
        EXPECT_EQ(effect, uint32_t(DROPEFFECT_COPY));
        // The caret of the real drag must stand at the same item, offset and x as the one placed
        // by hand above, which ties the drawing checks to where the text then goes.
        EXPECT_EQ(std::vector<int>({seen.ItemNo, seen.ItemOffs, seen.CaretRect.Left}),
                  std::vector<int>({itemNo, c.ItemOffs, r.Left}));
        EXPECT_EQ(JoinedItemTexts(w.Data()), c.Dropped);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

} // namespace

// A document with a button, dropped from another editor as the native
// format: the button comes with it, made again through the class registry.
// A control of a class no one registered refuses the drop whole.
TEST(EditorDragDrop, AControlInDroppedNativeDataComesWithIt) {
    RegisterClipboardFormats();
    RegisterControlClasses();
    TDragWindow source({"Before"});
    auto item = std::make_unique<TRVControlItemInfo>(&source.Data());
    auto button = std::make_unique<TButton>(nullptr);
    button->SetCaption("Press");
    button->SetBounds(0, 0, 80, 24);
    // The item takes over the button here, so its caption and size had to be set before; the local
    // pointer is empty afterwards.
    item->Control = std::move(button);
    source.Data().AddItem("button", std::move(item));
    // The body of the control has to be saved with it, as the caption checked at the end can only
    // come from the stream.
    source.Data().SetRVFOptions(rvfoSaveControlsBody | rvfoSaveTextStyles);
    TRVMemoryStream rvf;
    ASSERT_TRUE(source.Data().SaveRvf(rvf, false, nullptr, clNone));
    const std::string known(reinterpret_cast<const char*>(rvf.Memory()), std::size_t(rvf.Size()));
    // The name is swapped for another of the same length, 11 characters with its line ends, so the
    // rest of the data keeps its place. Were the line not found, replace would throw, and the test
    // could not pass with unchanged data.
    std::string unknown = known;
    // The class line only: the stream inside is hexadecimal.
    unknown.replace(unknown.find("\r\nTButton\r\n"), 11, "\r\nTBotton\r\n");

    for (bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "a known class" : "an unknown class");
        const std::string& bytes = registered ? known : unknown;
        TDragWindow w({"Hello world"});
        // Native data travels with its size in front, which MakeSizedBlock adds. Both rounds send
        // the same document apart from the class name.
        EXPECT_EQ(DropFromOutside(w, TextData(ClipboardFormatRVF, MakeSizedBlock(bytes.data(), bytes.size())),
                                  w.LineEnd(0), DROPEFFECT_COPY),
                  registered ? DROPEFFECT_COPY : DROPEFFECT_NONE);
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        TRVControlItemInfo* dropped = nullptr;
        for (int i = 0; i < w.Data().ItemCount(); ++i)
            if (auto* control = dynamic_cast<TRVControlItemInfo*>(w.Data().GetItem(i))) dropped = control;
        if (!registered) {
            EXPECT_EQ(dropped, nullptr);
            // The drop is all or nothing: the text "Before" that came with the unknown control
            // must not be inserted either.
            EXPECT_EQ(w.Text(), "Hello world");
            continue;
        }
        ASSERT_NE(dropped, nullptr);
        auto* made = dynamic_cast<TButton*>(dropped->Control.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Caption(), "Press");
        // The button must be a child of the editor that took the drop, or it would not appear in
        // that window.
        EXPECT_EQ(made->Parent(), w.Editor);
        ASSERT_EQ(w.Data().UndoList->Count(), 1);
        w.Editor->Undo();
        EXPECT_EQ(w.Text(), "Hello world");
    }
}

// A button dragged with the text around it inside the editor moves there,
// live in its new place, and Ctrl copies it as a second button.
TEST(EditorDragDrop, AControlDraggedInsideTheEditorMovesOrCopies) {
    RegisterControlClasses();
    for (unsigned keys : {0u, unsigned(MK_CONTROL)}) {
        SCOPED_TRACE(keys ? "copied" : "moved");
        TDragWindow w({"Hello"});
        auto item = std::make_unique<TRVControlItemInfo>(&w.Data());
        auto button = std::make_unique<TButton>(nullptr);
        button->SetCaption("Press");
        button->SetBounds(0, 0, 80, 24);
        item->Control = std::move(button);
        // Puts the button on the line of "Hello", so the items are 0 the text, 1 the button and 2
        // "Second", and one selection can cover text and button without a paragraph break.
        item->ItemOptions = ioContinuesParagraph;
        w.Data().AddItem("button", std::move(item));
        w.Data().AddTextItem("Second", 0, 0);
        w.Editor->FormatDocument();
        Pump();
        // From before the "H" to offset 1 of the button, that is, behind it: the whole first line.
        w.Editor->SetSelectionBounds(0, 1, 1, 1);
        TScriptedDrag drag;
        const TPoint to = w.LineEnd(2);
        drag.MoveTo(w.Editor, to, MK_LBUTTON | keys).ReleaseAt(w.Editor, to, keys);
        w.Editor->DragSelection();
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        // All buttons in the document are gathered, so a move that left its source behind would
        // show as two and a copy that lost it as one.
        std::vector<TButton*> buttons;
        for (int i = 0; i < w.Data().ItemCount(); ++i)
            if (auto* control = dynamic_cast<TRVControlItemInfo*>(w.Data().GetItem(i)))
                if (auto* b = dynamic_cast<TButton*>(control->Control.get())) buttons.push_back(b);
        ASSERT_EQ(buttons.size(), keys ? 2u : 1u);
        for (TButton* b : buttons) {
            EXPECT_EQ(b->Caption(), "Press");
            // A moved button must be a child of the editor just as a copied one is; an item
            // without a living window in the editor would not be enough.
            EXPECT_EQ(b->Parent(), w.Editor);
        }
        // For a control the item's text is the name it was added with, so this shows that the
        // button arrived, name included, as the last item behind the dropped text.
        EXPECT_EQ(w.Data().GetItemTextAnsi(w.Data().ItemCount() - 1), "button");
    }
}
