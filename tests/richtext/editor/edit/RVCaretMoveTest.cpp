// Caret movement keys: by characters, words, lines, pages and paragraphs,
// the answers at the document's edges, and list markers stepped over.
#include "RVEditOpsFixture.h"

namespace {

using RVCaretMoveTest = RVEditOpsTest;

enum class TMove { Left, Right, CtrlLeft, CtrlRight, Up, Down, ShiftUp, Home, End, CtrlHome, CtrlEnd };

struct TMoveCase {
    const char* Name;
    std::vector<std::string> Items;
    int CaretItem, CaretOffs;
    TMove Move;
    bool Edge;
    const char* Caret;
};

TEST_F(RVCaretMoveTest, TheCaretMovesAndAnswersAtTheEdges) {
    const TMoveCase cases[] = {
        {"left at the start", {"abc"}, 0, 1, TMove::Left, true, "0:1"},
        {"right at the end", {"abc"}, 0, 4, TMove::Right, true, "0:4"},
        {"left by a character", {"abc"}, 0, 3, TMove::Left, false, "0:2"},
        {"left from a line start to the line above", {"abc", "def"}, 1, 1, TMove::Left, false, "0:4"},
        {"right from a line end to the line below", {"abc", "def"}, 0, 4, TMove::Right, false, "1:1"},
        {"ctrl+left in a word to its start", {"abc defg"}, 0, 7, TMove::CtrlLeft, false, "0:5"},
        {"ctrl+left over spaces to the word before", {"abc def  "}, 0, 10, TMove::CtrlLeft, false, "0:5"},
        {"ctrl+left stays in its item", {"ab", "+cd#1"}, 1, 2, TMove::CtrlLeft, false, "0:3"},
        {"ctrl+right to the next word", {"abc def"}, 0, 1, TMove::CtrlRight, false, "0:5"},
        {"ctrl+right at the end", {"abc"}, 0, 4, TMove::CtrlRight, true, "0:4"},
        {"down keeps x, or the line's end", {"abcdefgh", "xy", "abcdefgh"}, 0, 5, TMove::Down, false, "1:3"},
        {"up keeps x", {"abcdefgh", "abcdefgh"}, 1, 4, TMove::Up, false, "0:4"},
        {"up on the first line", {"abc", "def"}, 0, 3, TMove::Up, true, "0:3"},
        {"shift+up on the first line goes to its start", {"abc", "def"}, 0, 3, TMove::ShiftUp, true, "0:1"},
        {"down on the last line", {"abc", "def"}, 1, 2, TMove::Down, true, "1:2"},
        {"down onto a list item lands after its marker",
         {"abcd", "[*]", "+xy"},
         0,
         1,
         TMove::Down,
         false,
         "2:1"},
        {"home", {"abc"}, 0, 3, TMove::Home, false, "0:1"},
        {"end", {"abc"}, 0, 2, TMove::End, false, "0:4"},
        {"ctrl+home", {"abc", "def"}, 1, 3, TMove::CtrlHome, true, "0:1"},
        {"ctrl+end", {"abc", "def"}, 0, 2, TMove::CtrlEnd, true, "1:4"},
    };
    for (const TMoveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Build(c.Items);
        Data->SetCaretAt(c.CaretItem, c.CaretOffs);
        bool edge = false;
        switch (c.Move) {
        case TMove::Left:
            edge = Data->MoveCaretLeft(false, false);
            break;
        case TMove::Right:
            edge = Data->MoveCaretRight(false, false);
            break;
        case TMove::CtrlLeft:
            edge = Data->MoveCaretLeft(false, true);
            break;
        case TMove::CtrlRight:
            edge = Data->MoveCaretRight(false, true);
            break;
        case TMove::Up:
            edge = Data->MoveCaretUp(false, false);
            break;
        case TMove::Down:
            edge = Data->MoveCaretDown(false, false);
            break;
        case TMove::ShiftUp:
            edge = Data->MoveCaretUp(true, false);
            break;
        case TMove::Home:
            edge = Data->MoveCaretHome(false);
            break;
        case TMove::End:
            edge = Data->MoveCaretEnd(false);
            break;
        case TMove::CtrlHome:
            edge = Data->MoveCaretHome(true);
            break;
        case TMove::CtrlEnd:
            edge = Data->MoveCaretEnd(true);
            break;
        }
        EXPECT_EQ(edge, c.Edge);
        EXPECT_EQ(Caret(), c.Caret);
        EXPECT_EQ(Doc(), Start);
        Check();
    }
}

TEST_F(RVCaretMoveTest, PagesMoveByThreeQuartersOfTheView) {
    std::vector<std::string> items;
    for (int i = 0; i < 20; ++i)
        items.push_back("line" + std::to_string(i));
    Build(items);
    Data->SetCaretAt(0, 1);
    // 100 pixels high: the line 75 pixels down, of 14 pixels each.
    EXPECT_FALSE(Data->MoveCaretPageDown());
    EXPECT_EQ(Caret(), "5:1");
    EXPECT_FALSE(Data->MoveCaretPageUp());
    EXPECT_EQ(Caret(), "0:1");
    Check();
}

TEST_F(RVCaretMoveTest, AParagraphSelectionGrowsByParagraphs) {
    Style->SelectionMode = rvsmParagraph;
    Build({"ab", "cd", "ef"});
    Data->SetSelectionBounds(0, 2, 1, 2);
    EXPECT_FALSE(Data->MoveCaretDown(true, false));
    EXPECT_EQ(Caret(), "2:3");
    EXPECT_FALSE(Data->MoveCaretLeft(true, false));
    EXPECT_EQ(Caret(), "1:1");
    Check();
}

// At 44 pixels a word wraps inside itself, "abcdefghijklmno" into "abcde",
// "fghij" and "klmno": the end of one line and the start of the next are
// one offset of the item. The caret stands at the end of the first for it,
// End and Home reach both, and a step across the wrap moves on in the text
// (a selection grows by a character); a space skipped at a wrap is one step.
// So where the wrap falls between two text items of one word (a bold
// "abcde" and "fghijklmno"): the end of the one and the start of the other
// are one place. A picture, a tab, a space or a line break there is no part
// of a word: the step to the other line is one press.
TEST_F(RVCaretMoveTest, AtAWrapInsideAWordTheCaretReachesBothLines) {
    struct TKeyCase {
        const char* Name;
        std::vector<std::string> Items;
        int CaretItem, CaretOffs;
        // l r left and right, L R with Shift, b w with Ctrl, h e home and
        // end, u d up and down.
        const char* Keys;
        // The caret as drawing item:offset, first where it was put.
        std::vector<std::string> Carets;
        // The selection as item:offset-item:offset, or empty for none.
        const char* Selected;
    } cases[] = {
        {"the offset at the wrap ends the first line", {"abcdefghijklmno"}, 0, 6, "", {"0:6"}, ""},
        {"End on the first line, then Right on past the first character of the next",
         {"abcdefghijklmno"},
         0,
         3,
         "err",
         {"0:3", "0:6", "1:2", "1:3"},
         ""},
        {"Home on the second line, then Left back past the last character of the first",
         {"abcdefghijklmno"},
         0,
         8,
         "hll",
         {"1:3", "1:1", "0:5", "0:4"},
         ""},
        {"Up and Down keep the caret's x on either side of the wrap",
         {"abcdefghijklmno"},
         0,
         6,
         "duhdu",
         {"0:6", "1:6", "0:6", "0:1", "1:1", "0:1"},
         ""},
        {"Shift+Right across the wrap selects the character after it",
         {"abcdefghijklmno"},
         0,
         5,
         "RRR",
         {"0:5", "0:6", "1:2", "1:3"},
         "0:5-0:8"},
        {"Shift+Left back across it selects the character before it",
         {"abcdefghijklmno"},
         0,
         8,
         "LLL",
         {"1:3", "1:2", "1:1", "0:5"},
         "0:5-0:8"},
        {"a space skipped at the wrap is one step",
         {"abcde fghij"},
         0,
         5,
         "rrl",
         {"0:5", "0:6", "1:1", "0:6"},
         ""},
        {"Ctrl+Right from a line's end to the next word, Ctrl+Left back to the start of a line",
         {"abcd.fghij klmno"},
         0,
         6,
         "wb",
         {"0:6", "2:1", "1:1"},
         ""},
        {"two items: End, then Right on past the first character of the second",
         {"abcde#1", "+fghijklmno"},
         0,
         3,
         "err",
         {"0:3", "0:6", "1:2", "1:3"},
         ""},
        {"two items: Home on the second line, then Left back past the last character of the first",
         {"abcde#1", "+fghijklmno"},
         1,
         3,
         "hll",
         {"1:3", "1:1", "0:5", "0:4"},
         ""},
        {"two items: Shift+Right at the end of the first line selects one character",
         {"abcde#1", "+fghijklmno"},
         0,
         6,
         "R",
         {"0:6", "1:2"},
         "0:6-1:2"},
        {"two items: Shift+Left at the start of the second line selects one character",
         {"abcde#1", "+fghijklmno"},
         1,
         1,
         "L",
         {"1:1", "0:5"},
         "0:5-1:1"},
        {"two items: Up and Down keep the caret's x on either side of the wrap",
         {"abcde#1", "+fghijklmno"},
         0,
         6,
         "duhdu",
         {"0:6", "1:6", "0:6", "0:1", "1:1", "0:1"},
         ""},
        {"two items: Ctrl+Right from the end of the first line to the next word",
         {"abcde#1", "+fghij klmno"},
         0,
         6,
         "w",
         {"0:6", "2:1"},
         ""},
        {"two items: Ctrl+Left from the second line's start to the word's start on the first",
         {"ab cde#1", "+fghijklmno"},
         1,
         1,
         "b",
         {"2:1", "1:1"},
         ""},
        {"three items, the wrap after the second",
         {"abc#1", "+de", "+fghijklmno"},
         1,
         2,
         "rrll",
         {"1:2", "1:3", "2:2", "2:1", "1:2"},
         ""},
        {"a picture after the wrap is one step",
         {"abcde#1", "+[pic]"},
         0,
         6,
         "rl",
         {"0:6", "1:0", "0:6"},
         ""},
        {"a tab after the wrap is one step", {"abcde#1", "+[tab]"}, 0, 6, "rl", {"0:6", "1:0", "0:6"}, ""},
        {"a space skipped at the end of the first item is one step",
         {"abcde #1", "+fghij"},
         0,
         6,
         "rl",
         {"0:6", "1:1", "0:6"},
         ""},
        {"a space skipped at the start of the second item is one step",
         {"abcde#1", "+ fghij"},
         0,
         6,
         "rl",
         {"0:6", "1:1", "0:6"},
         ""},
        {"a line break is one step", {"abcde#1", "/fghij"}, 0, 6, "rl", {"0:6", "1:1", "0:6"}, ""},
    };
    auto at = [&] {
        const TRVCharPos& p = Data->CharPositions.GetItem(Data->CaretPosIndex);
        return std::to_string(p.DrawItem) + ":" + std::to_string(p.DrawItemOffset);
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Data->Width = 44;
        Build(c.Items);
        Data->SetCaretAt(c.CaretItem, c.CaretOffs);
        std::vector<std::string> seen{at()};
        for (const char* k = c.Keys; *k; ++k) {
            const bool shift = *k == 'L' || *k == 'R';
            // As the control does: a Shift key anchors the selection and
            // extends it to the caret.
            if (shift) Data->CollapseSelectionToCaret();
            switch (*k) {
            case 'l':
            case 'L':
                Data->MoveCaretLeft(shift, false);
                break;
            case 'r':
            case 'R':
                Data->MoveCaretRight(shift, false);
                break;
            case 'b':
                Data->MoveCaretLeft(false, true);
                break;
            case 'w':
                Data->MoveCaretRight(false, true);
                break;
            case 'h':
                Data->MoveCaretHome(false);
                break;
            case 'e':
                Data->MoveCaretEnd(false);
                break;
            case 'u':
                Data->MoveCaretUp(false, false);
                break;
            case 'd':
                Data->MoveCaretDown(false, false);
                break;
            }
            if (shift) Data->ExtendSelectionToCaret();
            seen.push_back(at());
        }
        EXPECT_EQ(seen, c.Carets);
        std::string selected;
        if (Data->SelectionExists()) {
            int s, so, e, eo;
            Data->GetSelectionBounds(s, so, e, eo, true);
            selected = std::to_string(s) + ":" + std::to_string(so) + "-" + std::to_string(e) + ":" +
                       std::to_string(eo);
        }
        EXPECT_EQ(selected, c.Selected);
        Check();
    }

    // A click right of the first line stands at its end, one on the left
    // half of the second line's first character at its start, and so does
    // the caret of a drop.
    SetUp();
    Data->Width = 44;
    Build({"abcdefghijklmno"});
    struct TClick {
        int X, Y;
        const char* Caret;
        TRect Drop;
    } points[] = {{60, 7, "0:6", TRect{40, 0, 42, 14}}, {1, 21, "1:1", TRect{0, 14, 2, 28}}};
    for (const TClick& p : points) {
        SCOPED_TRACE(p.Caret);
        Data->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
        Data->MouseUp(TMouseButton::mbLeft, TShiftState(), p.X, p.Y);
        EXPECT_EQ(at(), p.Caret);
        EXPECT_EQ(Caret(), "0:6");
        Data->BeginDragDropCaret();
        Data->SetDragDropCaretAtPoint(p.X, p.Y);
        ASSERT_NE(Data->GetDragDropCaretInfo(), nullptr);
        EXPECT_EQ(Data->GetDragDropCaretInfo()->ItemOffs, 6);
        EXPECT_EQ(Data->GetDragDropCaretInfo()->CaretRect, p.Drop);
        Data->EndDragDropCaret();
    }
    Check();
}

// Left and Right step through right-to-left text in logical order while the
// caret stands where the display order draws each boundary; the x is that of
// the drawn caret line.
TEST_F(RVCaretMoveTest, CaretsInRightToLeftTextStandWhereTheTextIsDrawn) {
    struct TRtlCase {
        const char* Name;
        std::vector<std::u16string> Pieces; // one paragraph, in style 4 but a Latin first "ab"
        TRVBiDiMode Para, Text;
        int CaretItem, CaretOffs;
        const char* Keys;                // R right, L left
        std::vector<std::string> Carets; // "item:offset@x" placed, then after each key
    };
    const TRtlCase cases[] = {
        {"Hebrew in a right-to-left paragraph runs from the right",
         {u"\u05D0\u05D1\u05D2"},
         rvbdRightToLeft,
         rvbdUnspecified,
         0,
         1,
         "RRRRL",
         {"0:1@23", "0:2@15", "0:3@7", "0:4@-1", "0:4@-1", "0:3@7"}},
        {"Arabic with digits: the number keeps its order at the left",
         {u"\u0627\u064412"},
         rvbdRightToLeft,
         rvbdUnspecified,
         0,
         1,
         "RRRR",
         {"0:1@31", "0:2@23", "0:3@15", "0:4@8", "0:5@16"}},
        {"a Hebrew word after Latin in a left-to-right paragraph",
         {u"ab\u05D0\u05D1"},
         rvbdLeftToRight,
         rvbdUnspecified,
         0,
         5,
         "LLLL",
         {"0:5@15", "0:4@23", "0:3@16", "0:2@8", "0:1@-1"}},
        {"a right-to-left piece after plain Latin text of the same line",
         {u"ab", u"\u05D0\u05D1"},
         rvbdUnspecified,
         rvbdRightToLeft,
         0,
         1,
         "RRRRL",
         {"0:1@0", "0:2@8", "0:3@16", "1:2@23", "1:3@15", "1:2@23"}},
    };
    for (const TRtlCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Style->ParaStyles().GetItem(0)->BiDiMode = c.Para;
        Style->TextStyles().GetItem(4)->BiDiMode = c.Text;
        for (size_t i = 0; i < c.Pieces.size(); ++i) {
            if (c.Pieces[i] == u"ab")
                Data->AddTextItem("ab", 0, i == 0 ? 0 : -1);
            else
                Data->AddWideTextTag(c.Pieces[i], 4, i == 0 ? 0 : -1, TRVTag());
        }
        Data->Format();
        Data->SetCaretAt(c.CaretItem, c.CaretOffs);
        auto caret = [&] {
            const TRVCharPos& p = Data->CharPositions.GetItem(Data->CaretPosIndex);
            return Caret() + "@" + std::to_string(p.Left + p.CaretShift - 1);
        };
        std::vector<std::string> seen{caret()};
        for (const char* k = c.Keys; *k; ++k) {
            if (*k == 'R')
                Data->MoveCaretRight(false, false);
            else
                Data->MoveCaretLeft(false, false);
            seen.push_back(caret());
        }
        EXPECT_EQ(seen, c.Carets);
        Check();
    }
}

// A click in right-to-left text puts the caret at the boundary drawn nearest
// to it, the one the caret is then drawn at; x as in the case above.
TEST_F(RVCaretMoveTest, ClicksInRightToLeftTextPutTheCaretWhereTheyFall) {
    struct TClickCase {
        const char* Name;
        std::u16string Text; // one item in style 4
        TRVBiDiMode Para;
        std::vector<std::pair<int, const char*>> Clicks; // x, the caret after it
    };
    const TClickCase cases[] = {
        {"Hebrew in a right-to-left paragraph",
         u"\u05D0\u05D1\u05D2",
         rvbdRightToLeft,
         {{22, "0:1"}, {17, "0:2"}, {9, "0:3"}, {1, "0:4"}}},
        {"Arabic with digits",
         u"\u0627\u064412",
         rvbdRightToLeft,
         {{30, "0:1"}, {22, "0:2"}, {15, "0:3"}, {10, "0:4"}, {19, "0:5"}}},
        {"a Hebrew word after Latin",
         u"ab\u05D0\u05D1",
         rvbdLeftToRight,
         {{1, "0:1"}, {10, "0:2"}, {19, "0:3"}, {23, "0:4"}, {15, "0:5"}}},
    };
    for (const TClickCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Style->ParaStyles().GetItem(0)->BiDiMode = c.Para;
        Data->AddWideTextTag(c.Text, 4, 0, TRVTag());
        Data->Format();
        for (const auto& [x, expected] : c.Clicks) {
            Data->MouseDown(TMouseButton::mbLeft, ssLeft, x, 3);
            Data->MouseUp(TMouseButton::mbLeft, TShiftState(), x, 3);
            EXPECT_EQ(Caret(), expected) << "x " << x;
        }
        Check();
    }
}

} // namespace
