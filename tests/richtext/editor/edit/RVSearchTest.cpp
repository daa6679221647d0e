// Text search in the editing data: forward and backward from the caret or
// the edge, with and without letter case, whole words across items of one
// paragraph, a match in a wrapped item, and nothing changed when nothing
// is found.
#include "RVEditOpsFixture.h"

namespace {

using RVSearchTest = RVEditOpsTest;

struct TSearchCase {
    const char* Name;
    int CaretItem, CaretOffs;
    const char* Text;
    TRVTextSearchOptions Options;
    // "start-end" of the selection as "item:offset", then "caret" the caret;
    // empty when nothing is found.
    const char* Selection;
    const char* Caret;
};

TEST_F(RVSearchTest, SearchesSelectTheMatchWithTheCaretOnItsFarSide) {
    TRVTextSearchOptions forward, matchCase, wholeWord, fromEnd, backward;
    matchCase.MatchCase = true;
    wholeWord.WholeWord = true;
    fromEnd.Forward = false;
    fromEnd.FromEdge = true;
    backward.Forward = false;
    // "One cat" and "Cat" (another style) make one paragraph.
    const std::vector<std::string> doc{"One cat", "+Cat#1", "category cat"};
    const TSearchCase cases[] = {
        {"forward from the start", 0, 1, "CAT", forward, "0:5-0:8", "0:8"},
        {"on from inside the first match, to the next item", 0, 6, "cat", forward, "1:1-1:4", "1:4"},
        {"letter case kept", 0, 6, "cat", matchCase, "2:1-2:4", "2:4"},
        {"whole words: a word that runs on into the next item is none", 0, 1, "cat", wholeWord, "2:10-2:13",
         "2:13"},
        {"backward from the end: the caret before the match", 0, 1, "cat", fromEnd, "2:13-2:10", "2:10"},
        {"backward from the caret", 2, 10, "cat", backward, "2:4-2:1", "2:1"},
        {"backward into the item before: the caret at the end of the one before it", 2, 1, "cat", backward,
         "1:4-1:1", "0:8"},
        {"nothing found", 0, 3, "dog", forward, "", "0:3"},
        {"past the last match", 2, 11, "cat", forward, "", "2:11"},
    };
    // Counted outside the cases: the handler outlives each one.
    int selects = 0;
    for (const TSearchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Build(doc);
        Data->SetCaretAt(c.CaretItem, c.CaretOffs);
        selects = 0;
        static_cast<TTestHost&>(Data->Host()).Handlers.OnSelect = [&](TObject*) { ++selects; };
        const bool found = Data->SearchText(RVItemTextToWide(c.Text, 0, 1251), c.Options);
        EXPECT_EQ(found, *c.Selection != 0);
        std::string selection;
        if (Data->SelectionExists()) {
            int s = 0, so = 0, e = 0, eo = 0;
            Data->GetSelectionBounds(s, so, e, eo, false);
            selection = std::to_string(s) + ":" + std::to_string(so) + "-" + std::to_string(e) + ":" +
                        std::to_string(eo);
        }
        EXPECT_EQ(selection, c.Selection);
        EXPECT_EQ(Caret(), c.Caret);
        EXPECT_EQ(selects, found ? 1 : 0);
        EXPECT_EQ(Doc(), Start);
        EXPECT_EQ(CheckEditInvariants(*Data), "");
        static_cast<TTestHost&>(Data->Host()).Handlers.OnSelect = nullptr;
    }
}

// A match that a line wrap splits ends on the next line, inside the drawing
// item that holds its end.
TEST_F(RVSearchTest, AMatchOverALineWrapIsSelectedWhole) {
    Build({"aaaa bbbb cccc dddd eeee ffff gggg"});
    ASSERT_GT(Data->DrawItems.Count(), 1);
    ASSERT_TRUE(Data->SearchText(u"eeee ffff", TRVTextSearchOptions()));
    int s = 0, so = 0, e = 0, eo = 0;
    Data->GetSelectionBounds(s, so, e, eo, false);
    EXPECT_EQ(std::vector<int>({s, so, e, eo}), std::vector<int>({0, 21, 0, 30}));
    EXPECT_EQ(Data->SelEndDrawItem, 1);
    EXPECT_LE(Data->SelEndDrawOffs, Data->DrawItemEndOffset(1));
    EXPECT_EQ(Data->GetSelText(false), "eeee ffff");
    EXPECT_EQ(CheckEditInvariants(*Data), "");
}

// A match that begins where a wrap cut its word, inside an item or between
// two items of the word, begins on the next line: its start, where a
// backward search leaves the caret, stands there, not at the end of the line
// above.
TEST_F(RVSearchTest, AMatchBeginningAtAWrapInsideAWordBeginsOnTheNextLine) {
    TRVTextSearchOptions forward, backward;
    backward.Forward = false;
    backward.FromEdge = true;
    const std::vector<std::vector<std::string>> words = {{"abcdefghijklmno"}, {"abcde#1", "+fghijklmno"}};
    for (const std::vector<std::string>& word : words) {
        for (const TRVTextSearchOptions& options : {forward, backward}) {
            SCOPED_TRACE(options.Forward ? "forward" : "backward");
            SCOPED_TRACE(word.size() == 1 ? "one item" : "two items");
            SetUp();
            Data->Width = 44;
            Build(word);
            ASSERT_TRUE(Data->SearchText(u"fgh", options));
            int start = Data->SelStartDrawItem, startOffs = Data->SelStartDrawOffs;
            int end = Data->SelEndDrawItem, endOffs = Data->SelEndDrawOffs;
            if (!options.Forward) std::swap(start, end), std::swap(startOffs, endOffs);
            EXPECT_EQ(std::vector<int>({start, startOffs, end, endOffs}), std::vector<int>({1, 1, 1, 4}));
            EXPECT_EQ(Data->CurrentCharPos()->DrawItem, 1);
            EXPECT_EQ(CheckEditInvariants(*Data), "");
        }
    }
}

} // namespace
