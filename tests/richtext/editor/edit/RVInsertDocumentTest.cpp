// Plain text and whole documents inserted at the caret: the items and the
// caret they leave at paragraph starts, middles and ends and in lists, the
// refusals, and one undo back to the exact document.
#include "RVEditOpsFixture.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVUni.h"

namespace {

using RVInsertTextTest = RVEditOpsTest;

// A document that refuses page breaks, as a table cell does.
class TNoPageBreaksData : public TTestEditData {
public:
    using TTestEditData::TTestEditData;
    // With this, a form feed still starts a paragraph, but one without the page break mark: "X\fY"
    // behind "ab" gives "abX" "Y" and not "abX" |"Y".
    bool AllowsPageBreaks() const override { return false; }
};

// CaretBefore says where the caret ends up: at the start of the inserted text when true, behind it
// when false. TextStyle comes last with a default so that rows can omit it, and -1 stands for
// unset because 0 is a real style.
struct TTextCase {
    const char* Name;
    std::vector<std::string> Items;
    int CaretItem, CaretOffs;
    std::string Text;
    bool CaretBefore;
    const char* Doc;
    const char* Caret;
    int TextStyle = -1; // the current text style, when not the caret's
};

TEST_F(RVInsertTextTest, LinesBecomeParagraphsJoinedAtTheSeams) {
    // In "abcd" at offset 3, "X\r\nY" is one line end: X joins "ab", Y joins "cd", and the caret
    // 1:2 is behind Y. "X\r\rY" has two, so an empty paragraph lies between. In the list row the
    // new line gets its own marker as item 2, which makes Y item 3 and the caret 3:2.
    const TTextCase cases[] = {
        {"a word inside a word joins both seams", {"abcd"}, 0, 3, "XY", false, R"("abXYcd")", "0:5"},
        {"caret before keeps to the start", {"abcd"}, 0, 3, "XY", true, R"("abXYcd")", "0:3"},
        {"CR LF counts once", {"abcd"}, 0, 3, "X\r\nY", false, R"("abX" "Ycd")", "1:2"},
        {"LF CR counts once", {"abcd"}, 0, 3, "X\n\rY", false, R"("abX" "Ycd")", "1:2"},
        {"CR CR leaves an empty paragraph", {"ab"}, 0, 3, "X\r\rY", false, R"("abX" "" "Y")", "2:2"},
        {"a final line end leaves an empty paragraph", {"ab"}, 0, 3, "X\n", false, R"("abX" "")", "1:1"},
        {"at a paragraph start", {"ab", "cd"}, 1, 1, "X\nY", false, R"("ab" "X" "Ycd")", "2:2"},
        {"at the end of the document", {"ab", "cd"}, 1, 3, "\nX", false, R"("ab" "cd" "X")", "2:2"},
        {"in another style stays apart", {"ab#1"}, 0, 2, "X", false, R"("a"#1 +"X" +"b"#1)", "1:2", 0},
        {"an empty paragraph takes the text", {"ab", ""}, 1, 1, "XY", false, R"("ab" "XY")", "1:3"},
        {"a list item gets a marker a line",
         {"[*]", "+ab"},
         1,
         3,
         "X\nY",
         false,
         R"([*] +"abX" [*] +"Y")",
         "3:2"},
        {"VT stays in the text", {"ab"}, 0, 2, "X\vY", false, "\"aX\vYb\"", "0:5"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Build(c.Items);
        Data->SetCaretAt(c.CaretItem, c.CaretOffs);
        // With 0 current inside text of style 1, the X matches neither half and stays an item of
        // its own, so no seam joins.
        if (c.TextStyle >= 0) Data->CurrentTextStyle = c.TextStyle;
        Data->BeginUndoGroup(rvutInsert);
        // Whatever is inserted until the mode is switched off has to end up in the one group begun
        // above, however many lines the text has. The count of 1 below depends on it.
        Data->SetUndoGroupMode(true);
        Data->InsertText(c.Text, true, c.CaretBefore);
        Data->SetUndoGroupMode(false);
        EXPECT_EQ(Doc(), c.Doc);
        EXPECT_EQ(Caret(), c.Caret);
        Check();
        // One undo gives back the document.
        EXPECT_EQ(Data->UndoList->Count(), 1);
        RoundTrip();
    }
}

TEST_F(RVInsertTextTest, TabsPageBreaksAndRefusals) {
    struct TCase {
        const char* Name;
        // With 0 a tab becomes an item of its own. With 4 it becomes four spaces, not a jump to
        // the next multiple of four: behind the three characters of "abX" that would be a single
        // space.
        int SpacesInTab;
        bool PageBreaks;
        std::vector<std::string> Items;
        std::string Text;
        const char* Doc;
        bool Beeps;
    } cases[] = {
        {"a tab item between two pieces", 0, true, {"ab"}, "X\tY", R"("abX" +[tab] +"Y")", false},
        {"four spaces a tab", 4, true, {"ab"}, "X\tY", R"("abX    Y")", false},
        {"FF starts a paragraph with a page break", 4, true, {"ab"}, "X\fY", R"("abX" |"Y")", false},
        {"FF where page breaks are not allowed", 4, false, {"ab"}, "X\fY", R"("abX" "Y")", false},
        {"a read-only paragraph refuses", 4, true, {"~ab"}, "X\nY", R"("ab"^3)", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Style->SpacesInTab = c.SpacesInTab;
        if (!c.PageBreaks) {
            // The assignment destroys the data SetUp made, and Editor.Data points at the destroyed
            // object until the next line, so no edit may come between the two. Build has to follow
            // as well, to fill the new object.
            Data = std::make_unique<TNoPageBreaksData>(Style.get(), &Canvas, &Editor);
            Editor.Data = Data.get();
        }
        Build(c.Items);
        Data->SetCaretAt(0, 3);
        int beeps = Editor.Beeps;
        Data->BeginUndoGroup(rvutInsert);
        Data->SetUndoGroupMode(true);
        Data->InsertText(c.Text, true, false);
        Data->SetUndoGroupMode(false);
        EXPECT_EQ(Doc(), c.Doc);
        // InsertText's own result is not looked at; the beep and the unchanged document are what
        // show a refusal.
        EXPECT_EQ(Editor.Beeps > beeps, c.Beeps);
        Check();
    }
}

// Unlike in InsertText, where a vertical tab stays a character of the text, here it starts a new
// line within the paragraph, just as U+2028 does. U+2029 starts a paragraph.
TEST_F(RVInsertTextTest, UnicodeTextHasLineSeparatorsOfItsOwn) {
    struct TCase {
        const char* Name;
        std::u16string Text;
        // Mostly raw strings, to spare the escaped quotes. A row that needs a byte such as \xC6
        // has to use an ordinary literal, since a raw one would keep the backslash as text.
        const char* Doc;
    } cases[] = {
        {"U+2028 breaks the line", u"X\u2028Y", R"("abX" /"Y")"},
        {"VT breaks the line", u"X\vY", R"("abX" /"Y")"},
        {"U+2029 starts a paragraph", u"X\u2029Y", R"("abX" "Y")"},
        {"a byte order mark is skipped", u"\uFEFFX", R"("abX")"},
        {"Cyrillic goes into the code page", u"\u0416", "\"ab\xC6\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Build({"ab"});
        Data->SetCaretAt(0, 3);
        Data->BeginUndoGroup(rvutInsert);
        // InsertTextW takes UTF-16 as the raw bytes of an AnsiString, two for each code unit, so
        // the wide literal is repacked first.
        Data->InsertTextW(WideToRawUnicode(c.Text), true, false);
        EXPECT_EQ(Doc(), c.Doc);
        Check();
        RoundTrip();
    }
    SetUp();
    Build({"ab"});
    Data->SetCaretAt(0, 3);
    // Three bytes are not a whole number of two-byte units. The call has to throw before it
    // touches the document, which the next line checks.
    EXPECT_THROW(Data->InsertTextW(AnsiString("abc"), true, false), EZoroZudoError);
    EXPECT_EQ(Doc(), Start);
}

// The page break belongs to the first item of the new paragraph: "Y" in plain text, the copied
// marker in a list. After VT the form feed only starts another line, so "X\v\fY" gives an empty
// line and then Y without "|". After U+2029 it leaves an empty paragraph and Y begins the page.
TEST_F(RVInsertTextTest, AFormFeedBreaksThePageOnlyWhereAParagraphStarts) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Items;
        int CaretItem, CaretOffs;
        std::u16string Text;
        // Chooses between InsertTextW and InsertText; the rows with a vertical tab or U+2029 need
        // the wide call, where those separate lines and paragraphs.
        bool Wide;
        const char* Doc;
    } cases[] = {
        {"plain text", {"ab"}, 0, 3, u"X\fY", false, R"("abX" |"Y")"},
        {"in a list item the marker's copy takes it",
         {"[*]", "+ab"},
         1,
         3,
         u"X\fY",
         false,
         R"([*] +"abX" |[*] +"Y")"},
        {"after a line break none is left", {"ab"}, 0, 3, u"X\v\fY", true, R"("abX" /"" /"Y")"},
        {"after a paragraph separator", {"ab"}, 0, 3, u"X\u2029\fY", true, R"("abX" "" |"Y")"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Build(c.Items);
        Data->SetCaretAt(c.CaretItem, c.CaretOffs);
        Data->BeginUndoGroup(rvutInsert);
        Data->SetUndoGroupMode(true);
        if (c.Wide) {
            Data->InsertTextW(WideToRawUnicode(c.Text), true, false);
        } else {
            AnsiString text;
            // Cutting each unit down to a char loses nothing here because the rows that are not
            // wide hold only ASCII.
            for (char16_t ch : c.Text)
                text += char(ch);
            Data->InsertText(text, true, false);
        }
        Data->SetUndoGroupMode(false);
        EXPECT_EQ(Doc(), c.Doc);
        Check();
        RoundTrip();
    }
}

TEST_F(RVInsertTextTest, StreamsReplaceZerosAndConvertConsoleText) {
    Build({"ab"});
    Data->SetCaretAt(0, 3);
    TRVMemoryStream stream;
    // The length is given because the text has a zero inside; measured as a C string it would end
    // after X. The zero arrives in the document as "?".
    stream.WriteBuffer("X\0Y", 3);
    // Writing leaves the position at the end and the insertion reads from the current position, so
    // without this nothing would be inserted and the call would still return true.
    stream.SetPosition(0);
    EXPECT_TRUE(Data->InsertTextFromStream(stream, false, true));
    EXPECT_EQ(Doc(), R"("abX?Y")");
    // "Ж" in the console's code page is 0x86; in the program's 0xC6.
    TRVMemoryStream oem;
    oem.WriteBuffer("\x86", 1);
    oem.SetPosition(0);
    // The second argument asks for conversion from the console's code page. The character lands
    // behind "X?Y", where the first insertion left the caret.
    EXPECT_TRUE(Data->InsertTextFromStream(oem, true, true));
    EXPECT_EQ(Doc(), "\"abX?Y\xC6\"");
    // A stream at its end inserts nothing and succeeds.
    EXPECT_TRUE(Data->InsertTextFromStream(oem, true, true));
    // A file that cannot be opened is reported by the result, not by an exception.
    EXPECT_FALSE(Data->InsertTextFromFile("/nonexistent/file.txt", false, true));
    Check();
}

// ---------------------------------------------------------------- RVF

using RVInsertRvfFixture = RVEditOpsTest;

// Pasted is written in the same notation as Items and is turned into a stream by Rvf.
struct TRvfCase {
    const char* Name;
    std::vector<std::string> Items;
    int CaretItem, CaretOffs;
    std::vector<std::string> Pasted;
    const char* Doc;
    const char* Caret;
};

TEST_F(RVInsertRvfFixture, DocumentsGoInAtTheCaretAndJoinTheirNeighbours) {
    // "XY" in the caret's style merges with both halves of "abcd" into one item, caret 0:5. A
    // picture cannot merge, so the word stays cut in two around it. In the break row X joins "ab",
    // but "cd" has to start a paragraph because it comes after the break, and the caret stays
    // behind the break at 1:1.
    const TRvfCase cases[] = {
        {"one item of the caret's style joins both sides", {"abcd"}, 0, 3, {"XY"}, R"("abXYcd")", "0:5"},
        {"two paragraphs into a middle", {"abcd"}, 0, 3, {"X", "Y"}, R"("abX" "Ycd")", "1:2"},
        {"at a paragraph start", {"ab", "cd"}, 1, 1, {"X", "Y"}, R"("ab" "X" "Ycd")", "2:2"},
        {"at the document end", {"ab"}, 0, 3, {"X", "Y"}, R"("abX" "Y")", "1:2"},
        {"a picture splits the word", {"abcd"}, 0, 3, {"[pic]"}, R"("ab" +[pic] +"cd")", "1:1"},
        {"the empty paragraph goes", {"ab", ""}, 1, 1, {"X#1"}, R"("ab" "X"#1)", "1:2"},
        {"after a pasted break the rest starts a paragraph",
         {"abcd"},
         0,
         3,
         {"X", "[br]"},
         R"("abX" [br] "cd")",
         "1:1"},
        {"a list pasted into a paragraph", {"ab"}, 0, 3, {"X", "[*]", "+Y"}, R"("abX" [*] +"Y")", "2:2"},
    };
    for (const TRvfCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        // Made before Build, so that preparing the pasted data cannot disturb the document under
        // test.
        AnsiString rvf = Rvf(c.Pasted);
        Build(c.Items);
        Data->SetCaretAt(c.CaretItem, c.CaretOffs);
        TRVMemoryStream stream;
        // The byte count comes from the string's size, so zeros within the data would not cut it
        // short.
        stream.WriteBuffer(rvf.data(), int64_t(rvf.size()));
        stream.SetPosition(0);
        Data->BeginUndoGroup(rvutInsert);
        Data->SetUndoGroupMode(true);
        EXPECT_TRUE(Data->InsertRvfAtCaret(stream));
        Data->SetUndoGroupMode(false);
        EXPECT_EQ(Doc(), c.Doc);
        EXPECT_EQ(Caret(), c.Caret);
        Check();
        RoundTrip();
    }
}

TEST_F(RVInsertRvfFixture, DamagedOrRefusedDataChangesNothingOrStaysUndoable) {
    Build({"abcd"});
    Data->SetCaretAt(0, 3);
    TRVMemoryStream damaged;
    // Seven bytes, with CR and LF counted. The data cannot be read as a document, so the call
    // returns false and "abcd" stays whole, although an undo group was already open.
    damaged.WriteBuffer("0 1 x\r\n", 7);
    damaged.SetPosition(0);
    Data->BeginUndoGroup(rvutInsert);
    EXPECT_FALSE(Data->InsertRvfAtCaret(damaged));
    EXPECT_EQ(Doc(), Start);
    Check();

    // The second half uses a well-formed stream, so the refusal can only come from the read-only
    // paragraph. Here a beep is required too; for the damaged stream none is checked.
    SetUp();
    AnsiString rvf = Rvf({"X"});
    Build({"~abcd"});
    Data->CurrentParaStyle = 3;
    Data->SetCaretAt(0, 3);
    TRVMemoryStream stream;
    stream.WriteBuffer(rvf.data(), int64_t(rvf.size()));
    stream.SetPosition(0);
    int beeps = Editor.Beeps;
    Data->BeginUndoGroup(rvutInsert);
    EXPECT_FALSE(Data->InsertRvfAtCaret(stream));
    EXPECT_GT(Editor.Beeps, beeps);
    EXPECT_EQ(Doc(), Start);
    Check();
}

TEST_F(RVInsertRvfFixture, NumbersAfterAnInsertedListItemFollow) {
    // Set before Rvf and Build, so that the pasted item and the existing ones are numbered by the
    // same decimal list.
    Style->ListStyles().GetItem(0)->Levels().GetItem(0)->ListType = rvlstDecimal;
    AnsiString rvf = Rvf({"Y", "[*]", "+X"});
    Build({"[*]", "+ab", "[*]", "+cd"});
    // The end of "ab", so Y joins that item and the pasted marker with X comes between the two
    // existing list items.
    Data->SetCaretAt(1, 3);
    TRVMemoryStream stream;
    stream.WriteBuffer(rvf.data(), int64_t(rvf.size()));
    stream.SetPosition(0);
    Data->BeginUndoGroup(rvutInsert);
    Data->SetUndoGroupMode(true);
    EXPECT_TRUE(Data->InsertRvfAtCaret(stream));
    Data->SetUndoGroupMode(false);
    std::vector<int> counters;
    // Gathers the counters in document order; items that are not markers fail the cast and are
    // passed over.
    for (int i = 0; i < Data->ItemCount(); ++i)
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(Data->GetItem(i)))
            counters.push_back(marker->Counter);
    // The existing second item has to move from 2 to 3 once the pasted one takes 2. The
    // parentheses around the vector keep the macro from taking the commas in the braces as
    // separators between its arguments.
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3}));
    Check();
    RoundTrip();
}

} // namespace
