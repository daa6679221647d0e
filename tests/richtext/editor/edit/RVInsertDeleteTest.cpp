// Inserting items at the caret and deleting the selection: the documents
// and carets they leave, the refusals that change nothing, and undo and
// redo back to the exact documents.
#include "RVEditOpsFixture.h"

namespace {

using RVInsertTest = RVEditOpsTest;
using RVDeleteSelectionTest = RVEditOpsTest;

// The test builds a marker in its final else, so a kind added here needs a branch of its own
// there.
enum class TNew { Picture, Break, Marker };

// Items and Doc share most of a notation: "+" continues the paragraph, "/" starts a line within
// it, "|" a page, "#n" is a text style and "@" a persistent checkpoint. On input "^" and "~" give
// paragraph styles 1 and 3, which Doc writes as ^1 and ^3. A caret is item:offset; text offsets
// start at 1 before the first character, while pictures and breaks have 0 before and 1 after.
struct TInsertCase {
    const char* Name;
    std::vector<std::string> Items;
    int CaretItem, CaretOffs;
    TNew What;
    int ParaStyle; // the current paragraph style
    bool Result;
    const char* Doc;
    const char* Caret;
};

TEST_F(RVInsertTest, ItemsGoIntoTheDocumentAtTheCaret) {
    // In the first row offset 4 of "abcdef" lies between c and d, so the item is cut into "abc"
    // and "def", the picture becomes item 1 and the caret 1:1 stands behind it. After a break the
    // rest cannot continue the paragraph, hence "cd" without its "+".
    const TInsertCase cases[] = {
        {"picture inside a word splits it",
         {"abcdef"},
         0,
         4,
         TNew::Picture,
         0,
         true,
         R"("abc" +[pic] +"def")",
         "1:1"},
        {"picture into an empty paragraph replaces its item",
         {"abc", ""},
         1,
         1,
         TNew::Picture,
         1,
         true,
         R"("abc" [pic]^1)",
         "1:1"},
        {"break after a picture starts paragraphs",
         {"ab", "+[pic]", "+cd"},
         1,
         1,
         TNew::Break,
         0,
         true,
         R"("ab" +[pic] [br] "cd")",
         "2:1"},
        {"picture before the first character starts the paragraph",
         {"abc"},
         0,
         1,
         TNew::Picture,
         0,
         true,
         R"([pic] +"abc")",
         "0:1"},
        {"a persistent checkpoint stays at the paragraph start",
         {"abc@"},
         0,
         1,
         TNew::Picture,
         0,
         true,
         R"([pic]@ +"abc")",
         "0:1"},
        {"picture at the end of a text item",
         {"ab", "+cd#1"},
         0,
         3,
         TNew::Picture,
         0,
         true,
         R"("ab" +[pic] +"cd"#1)",
         "1:1"},
        {"a marker on text is consumed", {"abc"}, 0, 2, TNew::Marker, 0, true, R"("abc")", "0:2"},
        {"items that stick together refuse",
         {"ab#5", "+cd#5"},
         0,
         3,
         TNew::Picture,
         0,
         false,
         R"("ab"#5 +"cd"#5)",
         "0:3"},
        {"a read-only paragraph refuses", {"~abc"}, 0, 2, TNew::Picture, 3, false, R"("abc"^3)", "0:2"},
    };
    for (const TInsertCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // GoogleTest calls SetUp only once per test, so each row calls it again to start from a
        // new document and an empty undo list.
        SetUp();
        Build(c.Items);
        Data->SetCaretAt(c.CaretItem, c.CaretOffs);
        // Written straight into the data, which bypasses the editor's setter. The second row sets
        // 1 while the paragraph has 0, and the picture that replaces the empty item takes 1.
        Data->CurrentParaStyle = c.ParaStyle;
        std::unique_ptr<TCustomRVItemInfo> item;
        AnsiString text;
        if (c.What == TNew::Picture) {
            auto picture = std::make_unique<TRVGraphicItemInfo>(Data.get());
            // No image is loaded, so the size is given by hand.
            picture->ImageWidth = 20;
            picture->ImageHeight = 10;
            picture->Spacing = 0;
            item = std::move(picture);
        } else if (c.What == TNew::Break) {
            item = std::make_unique<TRVBreakItemInfo>(Data.get());
        } else {
            item = std::make_unique<TRVMarkerItemInfo>(Data.get(), 0, 0, 1, false);
        }
        // Only the growth of the counter matters, not its absolute value.
        int beeps = Editor.Beeps;
        Data->BeginUndoGroup(rvutInsert);
        AnsiString split;
        // The item is moved in, so it cannot be looked at after a refusal. True does not have to
        // mean a changed document: the marker row succeeds and leaves "abc" and its caret as they
        // were.
        EXPECT_EQ(Data->InsertItemAtCaret(std::move(item), text, false, false, false, split), c.Result);
        EXPECT_EQ(Doc(), c.Doc);
        EXPECT_EQ(Caret(), c.Caret);
        // A refusal has to beep and a success has to stay silent.
        EXPECT_EQ(Editor.Beeps > beeps, !c.Result);
        Check();
        RoundTrip();
    }
}

TEST_F(RVInsertTest, ASplitReportsTheTextBeforeItUnlessTheEditIsAnnounced) {
    Build({"abcdef"});
    Data->SetCaretAt(0, 3);
    Data->BeginUndoGroup(rvutInsert);
    AnsiString text, split;
    // The assignment yields the variable itself, so the call gets text, now holding "X", rather
    // than a temporary. The fourth argument is true here and false in the table test, and the
    // caret ends in front of the item instead of behind it.
    EXPECT_TRUE(Data->InsertItemAtCaret(Data->CreateTextItem(0, 0, false, false, 1), text = "X", false, true,
                                        false, split));
    // The whole text of the item as it was before the cut, not just the "ab" in front of the
    // caret.
    EXPECT_EQ(split, "abcdef");
    EXPECT_EQ(Doc(), R"("ab" +"X"#1 +"cdef")");
    // Before the item: the caret stays in front of it.
    EXPECT_EQ(Caret(), "0:3");
    Check();
    RoundTrip();
}

// Start may lie behind End, as in the backwards row. The caret belongs to End, so every refused
// row expects it exactly at EndItem:EndOffs.
struct TDeleteCase {
    const char* Name;
    std::vector<std::string> Items;
    int StartItem, StartOffs, EndItem, EndOffs;
    bool Result;
    const char* Doc;
    const char* Caret;
};

TEST_F(RVDeleteSelectionTest, TheSelectionGoesAndTheParagraphsJoin) {
    // Offsets 2 to 5 of "abcdef" cover "bcd", leaving "aef" with the caret at 0:2. When the whole
    // of "cd"#1 goes from between "ab" and "ef", those two share a style and become one item, and
    // the caret 0:3 is the old seam. Protection depends on how much of an item is covered: #6 may
    // go whole but not shrink, #9 may shrink but not go whole.
    const TDeleteCase cases[] = {
        {"a whole document leaves one empty item", {"abc"}, 0, 1, 0, 4, true, R"("")", "0:1"},
        {"the middle of one item goes in place", {"abcdef"}, 0, 2, 0, 5, true, R"("aef")", "0:2"},
        {"backwards the same", {"abcdef"}, 0, 5, 0, 2, true, R"("aef")", "0:2"},
        {"two half paragraphs become one item in the first one's style",
         {"^abc", "def"},
         0,
         2,
         1,
         3,
         true,
         R"("af"^1)",
         "0:2"},
        {"a following paragraph stays apart", {"abc", "def", "ghi"}, 0, 2, 1, 4, true, R"("a" "ghi")", "0:2"},
        {"a list item emptied up to a break keeps an empty item",
         {"[*]", "+ab", "/cd", "[br]"},
         1,
         1,
         3,
         0,
         true,
         R"([*] +"" [br])",
         "1:1"},
        {"a start after a break leaves the paragraph after it whole",
         {"[br]", "[*]", "+ab", "+[pic]", "+ef"},
         0,
         1,
         3,
         1,
         true,
         R"([br] [*] +"ef")",
         "2:1"},
        {"the current paragraph style is the caret's afterwards",
         {"ab", "/", "^[*]", "+cd"},
         1,
         1,
         3,
         3,
         true,
         R"("ab" /"")",
         "1:1"},
        {"a list item keeps an empty item after its marker",
         {"[*]", "+abc"},
         1,
         1,
         1,
         4,
         true,
         R"([*] +"")",
         "1:1"},
        {"a start at a continuation's start is the end of the item before",
         {"ab", "+cd#1", "+ef"},
         1,
         1,
         1,
         3,
         true,
         R"("abef")",
         "0:3"},
        {"modify-protected text goes whole", {"ab", "+cd#6", "+ef"}, 0, 2, 2, 2, true, R"("af")", "0:2"},
        {"modify-protected text cannot shrink",
         {"ab", "+cd#6", "+ef"},
         1,
         2,
         1,
         3,
         false,
         R"("ab" +"cd"#6 +"ef")",
         "1:3"},
        {"delete-protected text cannot go whole",
         {"ab", "+cd#9", "+ef"},
         0,
         2,
         2,
         2,
         false,
         R"("ab" +"cd"#9 +"ef")",
         "2:2"},
        {"delete-protected text can shrink",
         {"ab", "+cd#9", "+ef"},
         1,
         2,
         1,
         3,
         true,
         R"("ab" +"c"#9 +"ef")",
         "1:2"},
        {"inside a read-only paragraph is refused",
         {"~abc", "def"},
         0,
         2,
         1,
         2,
         false,
         R"("abc"^3 "def")",
         "1:2"},
        {"a read-only paragraph from its start goes", {"~abc", "def"}, 0, 1, 1, 2, true, R"("ef")", "0:1"},
        {"a persistent checkpoint in the second paragraph refuses",
         {"abc", "de", "+f@"},
         0,
         2,
         1,
         2,
         false,
         R"("abc" "de" +"f"@)",
         "1:2"},
        {"a persistent checkpoint of the first paragraph is rescued",
         {"ab", "+cd@", "+ef"},
         0,
         3,
         2,
         2,
         true,
         R"("abf"@)",
         "0:3"},
    };
    for (const TDeleteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Build(c.Items);
        Data->SetSelectionBounds(c.StartItem, c.StartOffs, c.EndItem, c.EndOffs);
        int beeps = Editor.Beeps;
        // Has to be asked before DeleteSelection, which ends the selection on success. The two
        // must agree in every row.
        EXPECT_TRUE(c.Result == Data->CanDeleteSelection());
        EXPECT_EQ(Data->DeleteSelection(), c.Result);
        EXPECT_EQ(Doc(), c.Doc);
        EXPECT_EQ(Caret(), c.Caret);
        EXPECT_EQ(Editor.Beeps > beeps, !c.Result);
        if (c.Result) {
            EXPECT_FALSE(Data->SelectionExists());
            // Joining may leave the caret in a paragraph of another style than the selection's end
            // had, so the current style must be that of the caret's item.
            EXPECT_EQ(Data->CurrentParaStyle, Data->LiveItem(Data->GetCaretItemNo()).ParaNo);
            // Asserted rather than expected, so that the type of the current undo entry is not
            // asked for when the count is wrong. The group is DeleteSelection's own, since the
            // test opens none.
            ASSERT_EQ(Data->UndoList->Count(), 1);
            EXPECT_EQ(Data->UndoList->CurrentUndoType(), rvutDelete);
        } else {
            // A refusal must not leave even an empty group behind.
            EXPECT_EQ(Data->UndoList->Count(), 0);
        }
        Check();
        RoundTrip();
    }
}

TEST_F(RVDeleteSelectionTest, NothingSelectedIsNothingToDo) {
    Build({"abc"});
    Data->SetCaretAt(0, 2);
    // An empty selection counts as success, so a caller can delete before inserting without
    // testing for a selection first. No undo entry may come of it.
    EXPECT_TRUE(Data->DeleteSelection());
    EXPECT_EQ(Doc(), Start);
    EXPECT_EQ(Data->UndoList->Count(), 0);
    Check();
}

TEST_F(RVDeleteSelectionTest, TheKeptEmptyItemTakesTheCaretSideTag) {
    Build({"abc"});
    // Stored as the integer alternative of the tag; reading it back with std::get<int32_t> would
    // throw if deleting had replaced it with a string.
    Data->LiveItem(0).Tag = 7;
    // Covers all of "abc", so the item is emptied and not removed, and its tag has to survive.
    Data->SetSelectionBounds(0, 1, 0, 4);
    EXPECT_TRUE(Data->DeleteSelection());
    EXPECT_EQ(std::get<int32_t>(Data->LiveItem(0).Tag), 7);
    Data->Undo();
    EXPECT_EQ(Data->GetItemText(0), "abc");
    Check();
}

} // namespace
