// Applying text and paragraph styles to the selection: items cut around
// the selected characters, converted, joined with alike neighbours, the
// selection kept on the same characters, and undo and redo back to the
// exact documents.
#include "RVEditOpsFixture.h"

#include <string_view>

#include "platform/testing/TestCanvases.h"

namespace {

using RVApplyStyleTest = RVEditOpsTest;

// Writes the selection as "item:offset-item:offset". The call fills both items before both
// offsets, hence s, e, so, eo. With false the ends keep the order they were selected in, so a
// backwards selection reads "1:4-1:1".
std::string Selection(TRVEditRVData& Data) {
    int s, so, e, eo;
    Data.GetSelectionItemBounds(s, e, so, eo, false);
    return std::to_string(s) + ":" + std::to_string(so) + "-" + std::to_string(e) + ":" + std::to_string(eo);
}

// Offsets count the places between characters from 1: in "abcdef" the ends 2 and 5 hold "bcd", and
// 7 stands after the "f". A leading "+" continues the paragraph of the item before, and "#1" is
// the text style.
struct TTextStyleCase {
    const char* Name;
    std::vector<std::string> Items;
    int StartItem, StartOffs, EndItem, EndOffs;
    bool WholeParagraphs;
    const char* Doc;
    const char* Selected;
};

// When a cut leaves a piece in front, the selection moves to the next item and starts at 1: "bcd"
// is then 1:1-1:4. When the piece joins the item before, its offsets grow by that item's length:
// "cd" at 1:1-1:3 goes behind "ab" and becomes 0:3-0:5.
TEST_F(RVApplyStyleTest, TheSelectedCharactersTakeTheStyle) {
    const TTextStyleCase cases[] = {
        {"the middle of an item", {"abcdef"}, 0, 2, 0, 5, false, R"("a" +"bcd"#1 +"ef")", "1:1-1:4"},
        {"the middle, selected backwards", {"abcdef"}, 0, 5, 0, 2, false, R"("a" +"bcd"#1 +"ef")", "1:4-1:1"},
        {"the head of an item", {"abcdef"}, 0, 1, 0, 3, false, R"("ab"#1 +"cdef")", "0:1-0:3"},
        {"the tail of an item", {"abcdef"}, 0, 4, 0, 7, false, R"("abc" +"def"#1)", "1:1-1:4"},
        {"a whole item in place", {"abc"}, 0, 1, 0, 4, false, R"("abc"#1)", "0:1-0:4"},
        {"text converted only whole", {"abcdef#10"}, 0, 2, 0, 4, false, R"("abcdef"#1)", "0:2-0:4"},
        {"a piece joins its alike neighbour",
         {"ab#1", "+cdef"},
         1,
         1,
         1,
         3,
         false,
         R"("abcd"#1 +"ef")",
         "0:3-0:5"},
        {"across paragraphs", {"abc", "def"}, 0, 2, 1, 3, false, R"("a" +"bc"#1 "de"#1 +"f")", "1:1-2:3"},
        {"whole paragraphs", {"abc", "+de#1", "fgh"}, 0, 2, 0, 3, true, R"("abcde"#1 "fgh")", "0:2-0:3"},
    };
    for (const TTextStyleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // GoogleTest runs SetUp once per test, so each case calls it again to be free of the
        // document and undo records of the case before.
        SetUp();
        Build(c.Items);
        Data->SetSelectionBounds(c.StartItem, c.StartOffs, c.EndItem, c.EndOffs);
        Data->ApplyTextStyleToSelection(1, 1, c.WholeParagraphs);
        EXPECT_EQ(Doc(), c.Doc);
        EXPECT_EQ(Selection(*Data), c.Selected);
        EXPECT_EQ(Data->CurrentTextStyle, 1);
        // Cutting, converting and joining must make one undo step. The check is fatal because the
        // type of that record is read next.
        ASSERT_EQ(Data->UndoList->Count(), 1);
        EXPECT_EQ(Data->UndoList->CurrentUndoType(), rvutStyleNo);
        Check();
        RoundTrip();
    }
}

TEST_F(RVApplyStyleTest, TheSameStyleAgainRecordsNothing) {
    Build({"abc#1"});
    Data->SetSelectionBounds(0, 2, 0, 3);
    Data->ApplyTextStyleToSelection(1, 1, false);
    EXPECT_EQ(Doc(), Start);
    EXPECT_FALSE(Data->CanUndo());
    Check();
}

TEST_F(RVApplyStyleTest, TheMiddleLosesItsTagWhenTheEditorSaysSo) {
    Build({"abcdef"});
    Data->LiveItem(0).Tag = 3;
    // The tag was put on after Build, so the state to return to is taken again here.
    StartStates = ItemStates(*Data);
    Editor.Options |= rvoClearTagOnStyleApp;
    Data->SetSelectionBounds(0, 2, 0, 5);
    Data->ApplyTextStyleToSelection(1, 1, false);
    // Fatal, since items 0 to 2 are read next. The outer pieces keep the tag 3 of the item they
    // were cut from; the converted one holds the integer 0.
    ASSERT_EQ(Data->ItemCount(), 3);
    EXPECT_EQ(std::get<int32_t>(Data->LiveItem(0).Tag), 3);
    EXPECT_EQ(std::get<int32_t>(Data->LiveItem(1).Tag), 0);
    EXPECT_EQ(std::get<int32_t>(Data->LiveItem(2).Tag), 3);
    Check();
    RoundTrip();
}

TEST_F(RVApplyStyleTest, WithoutASelectionOnlyTheTypingStyleChanges) {
    Build({"abc", ""});
    Data->SetCaretAt(0, 2);
    Data->ApplyTextStyleToSelection(1, 1, false);
    EXPECT_EQ(Doc(), Start);
    EXPECT_EQ(Data->CurrentTextStyle, 1);
    // An empty item at the caret is converted too.
    Data->SetCaretAt(1, 1);
    // Style 2, because the typing style is already 1 from the call above and would prove nothing.
    Data->ApplyTextStyleToSelection(2, 1, false);
    EXPECT_EQ(Doc(), R"("abc" ""#2)");
    EXPECT_EQ(Data->CurrentTextStyle, 2);
    Check();
    RoundTrip();
}

TEST_F(RVApplyStyleTest, AnsiTextBecomesUtf16InAUnicodeStyleAndBack) {
    Build({"ab"});
    Data->SetSelectionBounds(0, 1, 0, 3);
    Data->ApplyTextStyleToSelection(4, 1, false);
    // The length is given because the text holds zero bytes: each letter is two bytes, the low one
    // first.
    EXPECT_EQ(Data->GetItemText(0), AnsiString("a\0b\0", 4));
    EXPECT_TRUE(Data->LiveItem(0).IsUnicode());
    Check();
    // Offsets still count characters, not bytes, so 3 is the end of the four-byte text.
    Data->SetSelectionBounds(0, 1, 0, 3);
    Data->ApplyTextStyleToSelection(0, 1, false);
    EXPECT_EQ(Data->GetItemText(0), "ab");
    EXPECT_FALSE(Data->LiveItem(0).IsUnicode());
    Check();
    RoundTrip();
}

TEST_F(RVApplyStyleTest, EveryTouchedParagraphTakesTheParagraphStyle) {
    Build({"ab", "+cd", "ef", "gh"});
    // Into the second paragraph by one character.
    Data->SetSelectionBounds(0, 2, 2, 2);
    // The caller opens the undo group for a paragraph style; the text style tests above open none.
    Data->BeginUndoGroup(rvutPara);
    Data->ApplyParaStyleToSelection(1, 0);
    EXPECT_EQ(Doc(), R"("ab"^1 +"cd"^1 "ef"^1 "gh")");
    EXPECT_EQ(Selection(*Data), "0:2-2:2");
    Check();
    RoundTrip();
}

TEST_F(RVApplyStyleTest, AParagraphConversionAsksOncePerItem) {
    Build({"ab", "+cd", "ef"});
    int calls = 0;
    // The new style is the old one plus UserData, 0 + 2 = 2. With only a caret, the two items of
    // its paragraph are asked about and "ef" is not.
    Data->CurStyleConversion = [&](int StyleNo, int, int UserData, bool AppliedToText, int& NewStyleNo,
                                   bool ToWholeParagraphs) {
        ++calls;
        EXPECT_FALSE(AppliedToText);
        EXPECT_TRUE(ToWholeParagraphs);
        NewStyleNo = StyleNo + UserData;
    };
    Data->SetCaretAt(1, 2);
    Data->BeginUndoGroup(rvutPara);
    Data->ApplyParaStyleToSelection(2, 2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Doc(), R"("ab"^2 +"cd"^2 "ef")");
    Check();
    RoundTrip();
}

// Bold characters twice as wide as plain ones, so that a style can widen a
// word.
class TBoldWideCanvas : public TFixedMetricsCanvas {
protected:
    void DoCharAdvances(std::u16string_view Text, int* Advances) override {
        TFixedMetricsCanvas::DoCharAdvances(Text, Advances);
        if (Font()->Style() & fsBold)
            for (std::size_t i = 0; i < Text.size(); ++i)
                Advances[i] *= 2;
    }
};

// Each cutting step reports only its own need of a whole format; a word that
// grows past the document's width across two cut items must still widen it.
TEST_F(RVApplyStyleTest, AWordWidenedPastTheDocumentWidensIt) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Items;
        int StartItem, StartOffs, EndItem, EndOffs;
    };
    // Each selection is one whole word, and bold doubles it. In the first two cases the line of 22
    // characters grows by 16 to the width of 38; in the last, 15 grows by 12 to 27.
    const TCase cases[] = {
        {"the tail of one item and the head of the next", {"xx aaaaaaaa", "+bbbbbbbb yy"}, 0, 4, 1, 9},
        {"the middle of one item", {"xx aaaaaaaabbbbbbbb yy"}, 0, 4, 0, 20},
        {"the head of an item after a line break", {"xx aaaa", "/aaaabbbbbbbb yy"}, 1, 1, 1, 13},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        TBoldWideCanvas wide;
        Data = std::make_unique<TTestEditData>(Style.get(), &wide, &Editor);
        // The assignment above destroyed the object made by SetUp, so the editor has to be given
        // the new one.
        Editor.Data = Data.get();
        // Unwrapped, the widest line sets the document's width.
        Data->Config().WordWrap = false;
        Build(c.Items);
        int before = Data->DocumentWidth;
        Data->SetSelectionBounds(c.StartItem, c.StartOffs, c.EndItem, c.EndOffs);
        Data->ApplyTextStyleToSelection(1, 1, false);
        int after = Data->DocumentWidth;
        EXPECT_GT(after, before);
        // A full format afterwards must change neither the width nor the drawn items, which shows
        // that the edit's own formatting was complete.
        std::vector<std::string> edited = DrawStates(*Data);
        Data->Format();
        EXPECT_EQ(Data->DocumentWidth, after);
        EXPECT_EQ(DrawStates(*Data), edited);
        // The data was built on the address of the canvas, which ends with this pass of the loop,
        // so the data has to go first.
        Data.reset();
    }
}

} // namespace
