// The editing data's life cycle, caret line, caret display and the caret and
// selection queries, on the fixed-metrics canvas (8 pixels a character,
// lines 14 high).
#include <gtest/gtest.h>

#include "RVEditTestData.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVStyleUsage.h"

namespace {

// Each test starts with its own style sheet, canvas, fake editor and empty, unformatted document.
// A test adds its items first and then calls Format, because the caret and selection queries rely
// on a laid-out document.
class RVERVDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        Style = MakeEditStyle();
        Data = std::make_unique<TTestEditData>(Style.get(), &Canvas, &Editor);
        // The link goes both ways: the data was given the editor's address, and the editor needs
        // the data's before the first event.
        Editor.Data = Data.get();
    }

    // CheckEditInvariants returns its complaints as text, so an empty string means every rule it
    // tests holds, and a failure prints the broken rule.
    void Check() { EXPECT_EQ(CheckEditInvariants(*Data), ""); }

    // Caret positions of the caret's line as "drawitem:offset@x".
    std::vector<std::string> Positions() const {
        // x is Left plus the caret shift less one, so a shift of 1 leaves x equal to Left, and a
        // shift of 2 gives one pixel more.
        std::vector<std::string> out;
        for (int i = 0; i < Data->CharPositions.Count(); ++i) {
            const TRVCharPos& p = Data->CharPositions.GetItem(i);
            out.push_back(std::to_string(p.DrawItem) + ":" + std::to_string(p.DrawItemOffset) + "@" +
                          std::to_string(p.Left + p.CaretShift - 1));
        }
        return out;
    }

    std::unique_ptr<TRVStyle> Style;
    TFixedMetricsCanvas Canvas;
    TFakeEditor Editor;
    // Declared last so that it is destroyed first: it was built with plain pointers to the style
    // sheet, the canvas and the editor, which must outlive it.
    std::unique_ptr<TTestEditData> Data;
};

TEST_F(RVERVDataTest, ANewFormattedDocumentHoldsOneEmptyItemWithTheCaret) {
    Data->Format();
    ASSERT_EQ(Data->ItemCount(), 1);
    EXPECT_EQ(Data->GetItemText(0), "");
    EXPECT_EQ(Data->GetItemStyle(0), 0);
    EXPECT_EQ(Data->GetItemPara(0), 0);
    EXPECT_EQ(Data->GetCaretItemNo(), 0);
    // Text offsets count from 1, so 1 is the place before the first character, and in an empty
    // item the only place.
    EXPECT_EQ(Data->GetCaretItemOffset(), 1);
    // One position, and a caret two pixels taller than the line.
    EXPECT_EQ(Positions(), (std::vector<std::string>{"0:1@0"}));
    EXPECT_EQ(Data->CaretHeight, 14 + 2);
    EXPECT_TRUE(Editor.CaretShown);
    Check();
}

TEST_F(RVERVDataTest, AskingTheCaretOfAnEmptyDocumentCreatesItsItem) {
    Data->Format();
    // The qualified call runs just the base class's Clear. It leaves a formatted document without
    // items, and the caret query below has to add one itself.
    Data->TCustomRVFormattedData::Clear();
    EXPECT_EQ(Data->GetCaretItemNo(), 0);
    EXPECT_EQ(Data->GetCaretItemOffset(), 1);
    EXPECT_EQ(Data->ItemCount(), 1);
}

TEST_F(RVERVDataTest, ClearEmptiesUndoAndTakesTheStylesFromTheNextFormat) {
    // Text and paragraph style 1 differ from the defaults, so the return to 0 after Clear is
    // visible.
    Data->AddTextItem("abc", 1, 1);
    Data->Format();
    Data->SetCaretAt(0, 2);
    EXPECT_EQ(Data->CurrentTextStyle, 1);
    EXPECT_EQ(Data->CurrentParaStyle, 1);
    // The group is opened before the undoable change, and the insertion then makes up the single
    // undo entry counted below.
    Data->BeginUndoGroup(rvutInsert);
    Data->UndoableInsertSubstring(0, 1, "x");
    Data->Changed();
    EXPECT_TRUE(Editor.Modified);
    ASSERT_EQ(Data->UndoList->Count(), 1);

    // Counted before Clear, to show that the fall from style 1 to style 0 is also announced to the
    // editor.
    int textEvents = Editor.TextStyleEvents;
    Data->Clear();
    EXPECT_FALSE(Editor.Modified);
    EXPECT_EQ(Data->UndoList->Count(), 0);
    EXPECT_EQ(Data->RedoList->Count(), 0);
    EXPECT_EQ(Data->CurrentTextStyle, 0);
    EXPECT_EQ(Data->CurrentParaStyle, 0);
    EXPECT_GT(Editor.TextStyleEvents, textEvents);
    Data->Format();
    EXPECT_EQ(Data->ItemCount(), 1);
    EXPECT_EQ(Data->GetCaretItemOffset(), 1);
    Check();
}

TEST_F(RVERVDataTest, FormattingKeepsTheCaretOnItsItemOrPutsItAtTheStart) {
    Data->AddTextItem("aaaa bbbb cccc dddd", 0, 0);
    Data->AddTextItem("eeee", 0, 0);
    // 200 pixels hold 25 characters, so the 19 of the first item fit on one line. At 48 pixels
    // only 6 fit, and every four-letter word gets a line of its own.
    Data->Width = 200;
    Data->Format();
    Data->SetCaretAt(0, 13);
    // Narrower: the line breaks move, the caret stays before the 13th character.
    Data->Width = 48;
    Data->FormatDocument(/*Preserve=*/true, /*Force=*/true, /*NoScroll=*/false, /*Depth=*/0, nullptr,
                         /*OnlyTail=*/false, /*ItemFlagB=*/true, /*ItemFlagA=*/false);
    EXPECT_EQ(Data->GetCaretItemNo(), 0);
    EXPECT_EQ(Data->GetCaretItemOffset(), 13);
    Check();
    // A nested call leaves the caret alone.
    int drawItem = Data->CaretDrawItem, index = Data->CaretPosIndex;
    Data->FormatDocument(/*Preserve=*/true, /*Force=*/true, /*NoScroll=*/false, /*Depth=*/1, nullptr,
                         /*OnlyTail=*/false, /*ItemFlagB=*/true, /*ItemFlagA=*/false);
    EXPECT_EQ(Data->CaretDrawItem, drawItem);
    EXPECT_EQ(Data->CaretPosIndex, index);
    // A plain Format does not preserve the caret: it goes from offset 13 back to offset 1 of item
    // 0.
    Data->Format();
    EXPECT_EQ(Data->GetCaretItemNo(), 0);
    EXPECT_EQ(Data->GetCaretItemOffset(), 1);
    Check();
}

TEST_F(RVERVDataTest, TheCaretLineListsEachBoundaryOnce) {
    // "ab" and "cd" on one line, then a picture.
    Data->AddTextItem("ab", 0, 0);
    // Paragraph number -1 continues the previous item's paragraph, which puts "cd" on the same
    // line as "ab".
    Data->AddTextItem("cd", 1, -1);
    auto picture = std::make_unique<TRVGraphicItemInfo>(Data.get());
    picture->ImageWidth = 20;
    picture->ImageHeight = 10;
    // Without spacing the picture covers exactly 20 pixels, from 32 to 52, so the caret after it
    // is expected at 53.
    picture->Spacing = 0;
    picture->SetContinuesParagraph(true);
    Data->AddItemAsIs("", std::move(picture));
    Data->Format();
    Data->SetCaretAt(1, 1);
    // Start of "ab", inside it, its end (= start of "cd"), inside "cd", its
    // end (= before the picture), after the picture one pixel right.
    EXPECT_EQ(Positions(),
              (std::vector<std::string>{"0:1@0", "0:2@8", "0:3@16", "1:2@24", "1:3@32", "2:1@53"}));
    // The start of "cd" is the same boundary as the end of "ab" and is listed under "ab". A caret
    // set at 1:1 is therefore found at index 2 and reads back as 0:3.
    EXPECT_EQ(Data->CaretPosIndex, 2);
    EXPECT_EQ(Data->GetCaretItemNo(), 0);
    EXPECT_EQ(Data->GetCaretItemOffset(), 3);
    // A picture has just the offsets 0, before it, and 1, after it. Offset 1 is the last of the
    // six positions, index 5.
    Data->SetCaretAt(2, 1);
    EXPECT_EQ(Data->CaretPosIndex, 5);
    EXPECT_TRUE(Data->IsCaretAtLineEnd());
    EXPECT_TRUE(Data->IsCaretAtParaEnd(false));
    Data->SetCaretAt(0, 1);
    EXPECT_TRUE(Data->IsCaretAtLineStart());
    EXPECT_TRUE(Data->IsCaretAtParaStart(false));
    Check();
}

TEST_F(RVERVDataTest, TheCaretNeverRestsOnAListMarker) {
    Style->ListStyles().Add()->Levels().Add();
    Data->ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data->AddTextItem("xy", 0, -1);
    Data->Format();
    ASSERT_EQ(Data->LiveItem(0).StyleNo, rvsListMarker);
    // Writes the marker's draw item straight into the caret field, a state BuildCaretLine must
    // correct by moving on to the text in draw item 1.
    Data->CaretDrawItem = 0;
    Data->BuildCaretLine(-2);
    EXPECT_EQ(Data->CaretDrawItem, 1);
    Data->UpdateCaret(false, false, false);
    EXPECT_EQ(Data->GetCaretItemNo(), 1);
    EXPECT_EQ(Data->GetCaretItemOffset(), 1);
    // The text is the second item of its paragraph, yet its start counts as the paragraph's start,
    // since only the marker precedes it.
    EXPECT_TRUE(Data->IsCaretAtParaStart(true));
    // The marker has no position of its own.
    for (int i = 0; i < Data->CharPositions.Count(); ++i)
        EXPECT_NE(Data->CharPositions.GetItem(i).DrawItem, 0);
    int item = 0, offset = 0;
    // Both arguments are passed by reference and rewritten: the bound 0:0 on the marker becomes
    // 1:1, the start of the text.
    Data->SkipMarkerAtBound(item, offset, false);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(offset, 1);
    Check();
}

TEST_F(RVERVDataTest, ALineBreakStartIsNoParagraphStartWithParaOnly) {
    Data->AddTextItem("ab", 0, 0);
    // The item starts a new line but stays in the paragraph of "ab", which separates the line
    // queries from the paragraph queries.
    auto item = Data->CreateTextItem(0, 0, true, false, 0);
    Data->AddItemAsIs("cd", std::move(item));
    Data->Format();
    Data->SetCaretAt(1, 1);
    EXPECT_TRUE(Data->IsCaretAtLineStart());
    EXPECT_FALSE(Data->IsCaretAtParaStart(true));
    // The end of "ab" lies before the line break. With false the break counts as a paragraph end;
    // with true only the real end does, and that is after "cd".
    Data->SetCaretAt(0, 3);
    EXPECT_TRUE(Data->IsCaretAtParaEnd(false));
    EXPECT_FALSE(Data->IsCaretAtParaEnd(true));
    EXPECT_FALSE(Data->IsCaretOnLastLine());
}

TEST_F(RVERVDataTest, AnInvalidCaretIsResetBeforeTheErrorIsRaised) {
    Data->AddTextItem("abc", 0, 0);
    Data->Format();
    // The index is far beyond the positions of a three-letter line. UpdateCaret must put the caret
    // back to the start before it throws, or the second call would fail on the same index.
    Data->CaretPosIndex = 100000;
    EXPECT_THROW(Data->UpdateCaret(false, false, false), EZoroZudoError);
    // The next update finds a sound caret.
    EXPECT_NO_THROW(Data->UpdateCaret(false, false, false));
    EXPECT_EQ(Data->GetCaretItemOffset(), 1);
    Check();
}

TEST_F(RVERVDataTest, TheCurrentTextStyleFollowsTheCaretUnlessItMayNotSwitch) {
    Data->AddTextItem("aa", 1, 0);
    Data->AddTextItem("bb", 3, -1);
    Data->AddTextItem("cc", 0, -1);
    Data->Format();
    Data->SetCaretAt(0, 2);
    EXPECT_EQ(Data->CurrentTextStyle, 1);
    // Style 3 is kept from automatic switching: the last style stays.
    Data->SetCaretAt(1, 2);
    EXPECT_EQ(Data->CurrentTextStyle, 1);
    Data->SetCaretAt(2, 2);
    EXPECT_EQ(Data->CurrentTextStyle, 0);
    EXPECT_EQ(Data->LastSwitchableTextStyle, 0);
}

TEST_F(RVERVDataTest, ACaretInAHyperlinkHighlightsItUnlessTheEditorSaysNo) {
    Data->AddTextItem("link", 2, 0);
    Data->AddTextItem(" text", 0, -1);
    struct TCase {
        TRVEditorOptions Options;
        bool Highlighted;
    };
    for (const TCase& c : {TCase{RVDefaultEditorOptions, true}, TCase{rvoNoCaretHighlightJumps, false}}) {
        Editor.Options = c.Options;
        // Both cases use the same document. The first one ends with the caret outside the link and
        // the highlight off, so the second does not inherit it.
        Data->Format();
        Data->SetCaretAt(0, 2);
        EXPECT_EQ(bool(Data->EditStates & rvesHyperlinkHighlighted), c.Highlighted);
        EXPECT_EQ(Data->HoverJumpNo, c.Highlighted ? Data->LiveItem(0).JumpID : -1);
        // Offset 3 is well inside " text". Its offset 1 would be the same boundary as the end of
        // the link.
        Data->SetCaretAt(1, 3);
        EXPECT_FALSE(Data->EditStates & rvesHyperlinkHighlighted);
    }
}

TEST_F(RVERVDataTest, AReadOnlyEditorHasLiveHyperlinksAndCanHideItsCaret) {
    Data->AddTextItem("see ", 0, 0);
    Data->AddTextItem("link", 2, -1);
    Editor.ReadOnly = true;
    Editor.Options = RVDefaultEditorOptions | rvoHideReadOnlyCaret;
    Data->Format();
    // Only the forced call of the read-only switch builds the areas.
    EXPECT_EQ(Data->ActivateJumps(false), 0);
    EXPECT_TRUE(Data->Jumps.empty());
    EXPECT_EQ(Data->ActivateJumps(true), 1);
    ASSERT_EQ(Data->Jumps.size(), 1u);
    // "see " is four characters of 8 pixels, so the link's area starts at 32.
    EXPECT_EQ(Data->Jumps[0]->Left, 32);
    EXPECT_TRUE(Data->GetFlags() & rvflUseJumps);
    // The caret is hidden; styles and caret moves still follow it.
    Editor.CaretShown = false;
    int moves = Editor.CaretMoves;
    Data->SetCaretAt(1, 2);
    EXPECT_FALSE(Editor.CaretShown);
    EXPECT_GT(Editor.CaretMoves, moves);
    EXPECT_EQ(Data->CurrentTextStyle, 2);
    // A read-only editor keeps its hyperlinks.
    Data->DeactivateJumps();
    EXPECT_TRUE(Data->GetFlags() & rvflUseJumps);
    // DeactivateJumps had no effect while the editor was read-only. Once it is editable, the same
    // call drops both the flag and the areas.
    Editor.ReadOnly = false;
    Data->DeactivateJumps();
    EXPECT_FALSE(Data->GetFlags() & rvflUseJumps);
    EXPECT_TRUE(Data->Jumps.empty());
}

TEST_F(RVERVDataTest, WithoutASelectionEveryBoundIsTheCaret) {
    Data->AddTextItem("abcdef", 0, 0);
    Data->Format();
    Data->SetCaretAt(0, 4);
    int startNo, startOffs, endNo, endOffs;
    Data->GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    EXPECT_EQ(std::vector<int>({startNo, startOffs, endNo, endOffs}), std::vector<int>({0, 4, 0, 4}));
    int sd, so, ed, eo;
    // Draw bounds count draw items instead of items. The text is not wrapped, so draw item 0 is
    // the whole of item 0 and the numbers agree.
    Data->GetSelectionDrawBounds(sd, so, ed, eo, /*Normalize=*/true);
    EXPECT_EQ(std::vector<int>({sd, so, ed, eo}), std::vector<int>({0, 4, 0, 4}));
    Data->GetSelectionStartDrawItem(sd, so);
    EXPECT_EQ(std::vector<int>({sd, so}), std::vector<int>({0, 4}));
    // A selection moves the caret to its end.
    Data->SetSelectionBounds(0, 2, 0, 5);
    EXPECT_EQ(Data->GetCaretItemOffset(), 5);
    Data->GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    EXPECT_EQ(std::vector<int>({startNo, startOffs, endNo, endOffs}), std::vector<int>({0, 2, 0, 5}));
    int itemNo, offset;
    // Dropping the selection leaves the caret at offset 5, where the first search start is
    // expected.
    Data->Deselect(false);
    Data->GetSearchStart(true, false, itemNo, offset);
    EXPECT_EQ(std::vector<int>({itemNo, offset}), std::vector<int>({0, 5}));
    // Six characters end at offset 7, so the expected 8 is one past the end of the text.
    Data->GetSearchStart(false, true, itemNo, offset);
    EXPECT_EQ(std::vector<int>({itemNo, offset}), std::vector<int>({0, 8}));
}

TEST_F(RVERVDataTest, ExtendingInParagraphModeCoversWholeParagraphs) {
    Style->SelectionMode = rvsmParagraph;
    Data->AddTextItem("one two", 0, 0);
    Data->AddTextItem("three", 0, 0);
    Data->Format();
    Data->SetCaretAt(0, 3);
    // The order matters: collapsing fixes the anchor at 0:3, the caret then moves to 1:2, and
    // extending joins the two.
    Data->CollapseSelectionToCaret();
    Data->SetCaretAt(1, 2);
    Data->ExtendSelectionToCaret();
    int startNo, startOffs, endNo, endOffs;
    Data->GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    // The stretch from 0:3 to 1:2 grows to whole paragraphs: back to offset 1 of "one two" and on
    // to offset 6, the end of "three".
    EXPECT_EQ(std::vector<int>({startNo, startOffs, endNo, endOffs}), std::vector<int>({0, 1, 1, 6}));
}

TEST_F(RVERVDataTest, ASingleSelectedPictureIsFoundFromItsNeighboursEnds) {
    Data->AddTextItem("ab", 0, 0);
    auto picture = std::make_unique<TRVGraphicItemInfo>(Data.get());
    picture->SetContinuesParagraph(true);
    Data->AddItemAsIs("", std::move(picture));
    Data->AddTextItem("cd", 0, -1);
    Data->Format();
    struct TCase {
        int StartNo, StartOffs, EndNo, EndOffs, Expected;
    };
    // The picture is found when selected directly, 1:0 to 1:1, and when the bounds are the end of
    // "ab" and the start of "cd". Starting at 0:2 takes in the "b" as well, which gives -1. The
    // last case selects all of "ab" and finds item 0.
    for (const TCase& c :
         {TCase{1, 0, 1, 1, 1}, TCase{0, 3, 2, 1, 1}, TCase{0, 2, 2, 1, -1}, TCase{0, 1, 0, 3, 0}}) {
        Data->StoreSelectionBounds(c.StartNo, c.StartOffs, c.EndNo, c.EndOffs);
        EXPECT_EQ(Data->GetSingleSelectedItem(), c.Expected) << c.StartNo << ":" << c.StartOffs;
    }
}

TEST_F(RVERVDataTest, TRVCharPosAssignKeepsItsOwnShift) {
    TRVCharPos source, target;
    source.Left = 7;
    source.DrawItem = 3;
    source.DrawItemOffset = 2;
    source.CaretShift = 2;
    target.CaretShift = 1;
    target.Assign(&source);
    EXPECT_EQ(std::vector<int>({target.Left, target.DrawItem, target.DrawItemOffset, target.CaretShift}),
              std::vector<int>({7, 3, 2, 1}));
    // An object of another class is no source: Assign neither throws nor changes the target.
    TObject other;
    target.Assign(&other);
    EXPECT_EQ(target.Left, 7);
}

TEST_F(RVERVDataTest, CurrentStylesSurviveTheDeletionOfUnusedStylesAndAreAnnouncedAgain) {
    Data->AddTextItem("aa", 3, 0);
    Data->Format();
    Data->SetCaretAt(0, 2);
    // No item uses style 4, so only its being the current style can mark it as used; style 3 is
    // marked through the item.
    Data->CurrentTextStyle = 4;
    Data->BeginUndoGroup(rvutInsert);
    Data->UndoableInsertSubstring(0, 1, "x");
    TRVStyleUsageInfo usage;
    // Prepare fits the usage lists to this style sheet and has to come before anything is marked
    // in them.
    usage.Prepare(*Style);
    Data->MarkUsedStyles(usage);
    EXPECT_EQ(usage.TextStyles.GetItem(4), 1);
    EXPECT_EQ(usage.TextStyles.GetItem(3), 1);
    int text = Editor.TextStyleEvents, para = Editor.ParaStyleEvents;
    Data->AfterStylesDeleted(usage);
    // The insertion above gave the undo list something to lose; the cleanup after a style deletion
    // must leave it empty.
    EXPECT_EQ(Data->UndoList->Count(), 0);
    EXPECT_EQ(Editor.TextStyleEvents, text + 1);
    EXPECT_EQ(Editor.ParaStyleEvents, para + 1);
}

TEST_F(RVERVDataTest, PersistentCheckpointsMoveWithinTheirParagraphOnly) {
    Data->AddTextItem("a", 0, 0);
    Data->AddTextItem("b", 1, -1);
    Data->AddTextItem("c", 0, 0);
    Data->Format();
    // Items 0 and 1 form one paragraph and item 2 another, so the checkpoint on item 1 has a
    // neighbour to go to and the one on item 2 has none.
    for (int itemNo : {1, 2}) {
        auto cp = std::make_unique<TRVCPInfo>();
        cp->Name = "keep";
        cp->Persistent = true;
        Data->UndoableAddCheckpoint(itemNo, std::move(cp));
    }
    EXPECT_TRUE(Data->ParaHasPersistentCheckpoint(0));
    // Item 2 is alone in its paragraph: nowhere to go.
    EXPECT_FALSE(Data->MovePersistentCheckpoint(2, false));
    EXPECT_TRUE(Data->MovePersistentCheckpoint(1, false));
    EXPECT_TRUE(Data->HasPersistentCheckpoint(0));
    EXPECT_FALSE(Data->HasPersistentCheckpoint(1));
    // Item 1 has already given its checkpoint away. Having nothing to move counts as success,
    // unlike having nowhere to move it.
    EXPECT_TRUE(Data->MovePersistentCheckpoint(1, false));
    Check();
}

} // namespace
