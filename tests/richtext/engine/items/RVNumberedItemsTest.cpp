// List markers and their counters, sequences, labels, notes, and picture
// items.
#include <gtest/gtest.h>

#include <limits>

#include "platform/rtl/StringLists.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVPictures.h"

namespace {

// ---------------------------------------------------------------- list markers

struct TMarkerPlan {
    int Level;
    // With Reset left false the marker goes on counting and StartFrom has no bearing on the
    // expected counters: two plans of {0} count 1, 2, although StartFrom is 0 in both.
    bool Reset = false;
    int StartFrom = 0;
};

class RVMarkerTest : public ::testing::Test {
protected:
    // The style must be declared before Data, which is built with a raw pointer to it. Members are
    // built in the order of declaration and destroyed in reverse, so the style is there first and
    // outlives the document.
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TWriterTestData Data{Style.get()};

    // Levels are added in the order given, so the place of a pair in the argument is the level
    // number a marker uses. The list's own number is its place in ListStyles, so the first list
    // added after a Clear is number 0, the default of AddMarkers.
    TRVListInfo& AddList(std::vector<std::pair<TRVListType, AnsiString>> Levels) {
        TRVListInfo& list = *Style->ListStyles().Add();
        for (auto& [type, pattern] : Levels) {
            TRVListLevel& level = *list.Levels().Add();
            level.ListType = type;
            level.FormatString = pattern;
        }
        return list;
    }
    // Appends two items for a plan: the marker, which opens a paragraph, and a text "x" whose
    // paragraph number of -1 keeps it on the marker's line. The marker of plan i therefore stands
    // at item 2 * i of a document that was empty before, which matters to tests that delete or
    // look up by item index.
    void AddMarkers(const std::vector<TMarkerPlan>& Markers, int ListNo = 0) {
        for (const TMarkerPlan& m : Markers) {
            Data.ApplyListMarker(-1, ListNo, m.Level, m.StartFrom, m.Reset, 0);
            Data.AddTextItem("x", 0, -1);
        }
    }
    // The counters in marker order. GetMarkerList(false) gives null for a document without
    // markers, so the loop tests the list before asking its Count, and the result is then empty.
    std::vector<int> Counters() {
        std::vector<int> out;
        TRVMarkerList* list = Data.GetMarkerList(false);
        for (int i = 0; list && i < list->Count(); ++i)
            out.push_back(list->Items(i)->Counter);
        return out;
    }
    std::vector<AnsiString> Texts() {
        std::vector<AnsiString> out;
        TRVMarkerList* list = Data.GetMarkerList(false);
        for (int i = 0; list && i < list->Count(); ++i)
            out.push_back(list->Items(i)->DisplayString);
        return out;
    }
};

// A marker that comes before its parent level still leaves room for that parent: for {1}, {0} the
// level 1 marker counts 1, and the level 0 marker after it counts 2, as if an item of level 0 had
// gone before. At the largest int the counter stays where it is instead of wrapping to a negative
// number.
TEST_F(RVMarkerTest, CountersFollowLevelsAndResets) {
    struct Case {
        const char* Name;
        bool LevelReset;
        std::vector<TMarkerPlan> Markers;
        std::vector<int> Counters;
    } cases[] = {
        {"levels restart below a higher one", true, {{0}, {0}, {1}, {1}, {0}}, {1, 2, 1, 2, 3}},
        {"without level reset level 1 goes on", false, {{0}, {0}, {1}, {1}, {0}, {1}}, {1, 2, 1, 2, 3, 3}},
        {"a list starting deeper counts an unseen item", true, {{1}, {0}}, {1, 2}},
        {"a list restarting at the largest number stays there",
         true,
         {{0, true, std::numeric_limits<int>::max()}, {0}, {1}, {0}},
         {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 1,
          std::numeric_limits<int>::max()}},
        {"a restarting marker and the one after it", true, {{0}, {0, true, 5}, {0}}, {1, 5, 6}},
    };
    for (const Case& c : cases) {
        // The document is emptied before the list styles, so no marker of the previous case is
        // left naming a list that is gone. Both must be emptied, as the next case counts on a
        // fresh start and on its list being number 0.
        Data.Clear();
        Style->ListStyles().Clear();
        TRVListInfo& list = AddList({{rvlstDecimal, "%0:s."}, {rvlstDecimal, "%0:s.%1:s."}});
        // Assigning replaces the whole option set, which takes away the restart below a higher
        // level. Level 1 then counts 1, 2 and, after the third item of level 0, goes on with 3
        // where it would otherwise begin at 1 again.
        if (!c.LevelReset) list.Levels()[1]->Options = rvloContinuous;
        AddMarkers(c.Markers);
        EXPECT_EQ(Counters(), c.Counters) << c.Name;
    }
    // Data still holds the markers of the last case here, so this line depends on the order of the
    // table: a case added at the end changes the texts expected.
    EXPECT_EQ(Texts(), (std::vector<AnsiString>{"1.", "5.", "6."}));
}

TEST_F(RVMarkerTest, TextsJoinTheNumbersOfHigherLevels) {
    // The index in a pattern picks the level whose number is put there. The third marker has level
    // 0 standing at 2 and level 1 at 1, so "%0:s.%1:s." gives "2.1.".
    AddList({{rvlstDecimal, "%0:s."}, {rvlstDecimal, "%0:s.%1:s."}});
    AddMarkers({{0}, {0}, {1}, {1}, {0}});
    EXPECT_EQ(Texts(), (std::vector<AnsiString>{"1.", "2.", "2.1.", "2.2.", "3."}));
}

TEST_F(RVMarkerTest, NotationsAndLegalNumbering) {
    struct Case {
        const char* Name;
        TRVListType Level0;
        TRVListType Level1;
        bool Legal;
        // The level 0 marker restarts at this number, so one marker is enough to reach the
        // notation's interesting value. Letters run from a to z for 1 to 26, so 27 is written
        // "aa".
        int Level0Start;
        AnsiString Expected;
    } cases[] = {
        {"lower letters", rvlstLowerAlpha, rvlstLowerAlpha, false, 27, "aa.a"},
        {"lower roman", rvlstLowerRoman, rvlstLowerRoman, false, 4, "iv.i"},
        {"upper roman above a legal level is decimal", rvlstUpperRoman, rvlstDecimal, true, 2, "2.1"},
        {"upper roman without legal numbering", rvlstUpperRoman, rvlstDecimal, false, 2, "II.1"},
    };
    for (const Case& c : cases) {
        Data.Clear();
        Style->ListStyles().Clear();
        TRVListInfo& list = AddList({{c.Level0, "%0:s."}, {c.Level1, "%0:s.%1:s"}});
        // The option is set on level 1 but changes how the number of level 0 is written inside
        // level 1's text: a 2 in upper roman reads "2.1" with it and "II.1" without. Adding it
        // with |= keeps the level's other options.
        if (c.Legal) list.Levels()[1]->Options |= rvloLegalStyleNumbering;
        AddMarkers({{0, true, c.Level0Start}, {1}});
        // The last text is that of the level 1 marker, whose pattern joins both levels.
        EXPECT_EQ(Texts().back(), c.Expected) << c.Name;
    }
}

TEST_F(RVMarkerTest, RemovingAMarkerRenumbersItsList) {
    AddList({{rvlstDecimal, "%0:s."}});
    AddMarkers({{0}, {0}, {0}});
    // Items 0 and 1 are the first marker and its "x". The markers left had counted 2 and 3 and
    // must come out as 1 and 2 without a call to renumber them.
    Data.DeleteItems(0, 2);
    EXPECT_EQ(Counters(), (std::vector<int>{1, 2}));
    Data.Clear();
    // Clearing the document drops the marker list too, and asking with false does not make a new
    // one.
    EXPECT_EQ(Data.GetMarkerList(false), nullptr);
}

TEST_F(RVMarkerTest, ApplyingAMarkerPutsItBeforeTheParagraph) {
    AddList({{rvlstBullet, "\xB7"}});
    // "a" opens a paragraph and "b", with -1, continues it, so both items share one line.
    Data.AddTextItem("a", 0, 0);
    Data.AddTextItem("b", 0, -1);
    // Item 1 is in the middle of the paragraph, yet the marker goes to the paragraph's start, and
    // the result is the marker's index, 0. "a" moves to index 1 and no longer opens the paragraph,
    // since the marker now does.
    EXPECT_EQ(Data.ApplyListMarker(1, 0, 0, 1, false, 0), 0);
    ASSERT_EQ(Data.ItemCount(), 3);
    EXPECT_EQ(Data.GetItemStyle(0), rvsListMarker);
    EXPECT_TRUE(Data.GetItem(1)->GetContinuesParagraph());
    // Again: the marker changes instead of a second one coming.
    EXPECT_EQ(Data.ApplyListMarker(2, 0, 1, 1, false, 0), 0);
    EXPECT_EQ(Data.ItemCount(), 3);
    // The cast relies on the check above that item 0 is a list marker. The level going from 0 to 1
    // while the item count stays 3 shows that the marker there was changed in place.
    EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(Data.GetItem(0))->Level, 1);
    Data.AddBreak();
    // A break takes no marker. The call answers -1, and the document must still satisfy its
    // invariants afterwards.
    EXPECT_EQ(Data.ApplyListMarker(3, 0, 0, 1, false, 0), -1);
    EXPECT_EQ(CheckRVDataInvariants(Data), "");
}

TEST_F(RVMarkerTest, TheMarkerListStateRoundTrips) {
    AddList({{rvlstDecimal, "%0:s."}, {rvlstDecimal, "%0:s.%1:s."}});
    // The second marker restarts at 7, so its level, reset flag, start and counter all differ from
    // the defaults and a field lost on the way would show.
    AddMarkers({{0}, {1, true, 7}});
    TRVMarkerList& list = *Data.GetMarkerList(false);
    TRVMemoryStream stream;
    list.SaveState(stream, list.Count(), true);
    // With true the state is preceded by its size in four bytes. The 42 bytes after it are a head
    // of 8, whose second half is the record count, and two records of 17: four integers and one
    // byte each.
    ASSERT_EQ(stream.Size(), 4 + 42);
    EXPECT_EQ(stream.Memory()[0], 42);
    // Loading reads from the stream's current position, which stands at the end after saving.
    stream.SetPosition(0);
    TRVMarkerList loaded;
    loaded.LoadState(stream, nullptr, true);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Items(1)->Level, 1);
    EXPECT_EQ(loaded.Items(1)->StartFrom, 7);
    EXPECT_TRUE(loaded.Items(1)->Reset);
    EXPECT_EQ(loaded.Items(1)->Counter, 7);

    TRVMemoryStream hex;
    // The second argument is how many markers to save, here one of the two. The hex form has no
    // size in front: it begins with the head of 8 bytes, holding a count of 1, and ends with the
    // marker's counter, also 1, low byte first, before the line end.
    list.SaveStateHex(hex, 1);
    std::string text(reinterpret_cast<const char*>(hex.Memory()), std::size_t(hex.Size()));
    EXPECT_EQ(text, std::string("00000000") + "01000000" + "00000000" + "00000000" + "00" + "00000000" +
                        "01000000" + "\r\n");
    // The last two characters are the line end, which is cut off so that the loader gets digits
    // only. Loading replaces what the list held: its count goes from 2 to 1.
    loaded.LoadStateFromHex(text.substr(0, text.size() - 2), nullptr);
    EXPECT_EQ(loaded.Count(), 1);
}

TEST_F(RVMarkerTest, AMalformedMarkerListStateIsRefused) {
    struct Case {
        const char* Name;
        // The byte strings are given with their length of 8, because a string made from the bare
        // literal would end at the first zero byte. The count is in the second four bytes, low
        // byte first: FF FF FF FF is -1 and FF FF FF 7F is 2147483647.
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"a count without records", std::string("\0\0\0\0\x05\0\0\0", 8)},
        {"a negative count", std::string("\0\0\0\0\xFF\xFF\xFF\xFF", 8)},
        {"a huge count", std::string("\0\0\0\0\xFF\xFF\xFF\x7F", 8)},
    };
    for (const Case& c : cases) {
        TRVMarkerList list;
        // Whatever the count claims, the missing records must end in a read error, and the list
        // must be left without half-read markers.
        EXPECT_THROW(list.LoadStateFromBytes(c.Bytes, nullptr), EReadError) << c.Name;
        EXPECT_EQ(list.Count(), 0) << c.Name;
    }
    TRVMarkerList list;
    // "G" is not a hex digit, so the text is refused before it can become bytes.
    EXPECT_THROW(list.LoadStateFromHex("0G", nullptr), EReadError);
}

TEST_F(RVMarkerTest, MarkersAsPlainText) {
    TRVListInfo& list = AddList({{rvlstBullet, "\xB7"}});
    AddMarkers({{0}});
    EXPECT_EQ(SaveTextString(Data, false, false), "\xB7 x");
    // With true the text is saved in two bytes a character, low byte first. The length of 6 is
    // needed because the expected string has zero bytes in it.
    EXPECT_EQ(SaveTextString(Data, true, false), std::string("\xB7\0 \0x\0", 6));
    // In the Symbol font the byte \xB7 does not stand for the character it is in a text font, so
    // as plain text the bullet becomes "*".
    list.Levels()[0]->Font().SetName("Symbol");
    Data.RenumberMarkersFrom(0, false);
    EXPECT_EQ(SaveTextString(Data, false, false), "* x");
}

// ---------------------------------------------------------------- sequences and labels

TEST(RVSeqItemTest, SequencesCountByNameInDocumentOrder) {
    auto style = MakePlainStyle();
    TWriterTestData data(style.get());
    // The document owns the item, and the pointer returned is good only while the item stays in
    // it. After the DeleteItems below, b must not be used again.
    auto add = [&](const char* Name, bool Reset, int StartFrom) {
        data.AddItem("", std::make_unique<TRVSeqItemInfo>(&data, Name, rvseqDecimal, 0, StartFrom, Reset));
        return static_cast<TRVSeqItemInfo*>(data.GetItem(data.ItemCount() - 1));
    };
    TRVSeqItemInfo* a = add("Figure", false, 0);
    TRVSeqItemInfo* other = add("table", false, 0);
    TRVSeqItemInfo* b = add("FIGURE", true, 5);
    TRVSeqItemInfo* c = add("figure", false, 0);
    // Names are compared without regard to case, so "Figure", "FIGURE" and "figure" are one
    // sequence: 1, then 5 by the restart, then 6. "table" counts by itself and gives the last 1.
    EXPECT_EQ(a->Text + b->Text + c->Text + other->Text, "1561");
    // Item 2 is the restarting "FIGURE". With it gone, the last figure follows the first again and
    // its text changes from 6 to 2.
    data.DeleteItems(2, 1);
    EXPECT_EQ(c->Text, "2");
    // The three items left are saved in document order, figure, table, figure, each in a paragraph
    // of its own.
    EXPECT_EQ(SaveTextString(data, false, false), "1\r\n1\r\n2");
    // Restarted at the largest number, the sequence stays there.
    TRVSeqItemInfo* last = add("figure", true, std::numeric_limits<int>::max());
    TRVSeqItemInfo* after = add("figure", false, 0);
    EXPECT_EQ(last->Text + " " + after->Text, "2147483647 2147483647");
}

// Markers of lists 0, 1, 0, 2 and sequences "fig", "tab", "fig", each at
// the index of its list, searched after an index for a set of lists or names.
TEST_F(RVMarkerTest, TheLastMarkerOfListsAndSequenceOfNamesAfterAnIndex) {
    for (int i = 0; i < 3; ++i)
        AddList({{rvlstDecimal, "%0:s."}});
    // The numbers expected below are places among the markers, not among the items: the last
    // marker of list 0 is marker 2 but item 4, since an "x" follows every marker.
    for (int list : {0, 1, 0, 2})
        AddMarkers({{0}}, list);
    for (const char* name : {"fig", "tab", "fig"})
        Data.AddItem("", std::make_unique<TRVSeqItemInfo>(&Data, name, rvseqDecimal, 0, 0, false));
    struct Case {
        // The search begins behind this index and leaves it out: after 2, list 0 gives -1 although
        // marker 2 itself belongs to it. With -1 the whole list is searched, and of several
        // matches the last one counts, so "tab" and "fig" after 0 give 2.
        int After;
        std::vector<int> Lists;
        int Marker;
        std::vector<AnsiString> Names;
        int Seq;
    };
    const Case cases[] = {
        {-1, {0}, 2, {"fig"}, 2},       {-1, {1, 2}, 3, {"tab"}, 1}, {2, {0}, -1, {"fig"}, -1},
        {0, {1}, 1, {"tab", "fig"}, 2}, {-1, {7}, -1, {"none"}, -1}, {-1, {}, -1, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.After);
        TRVIntegerList lists;
        for (int list : c.Lists)
            lists.Add(list);
        TStringList names;
        for (const AnsiString& name : c.Names)
            names.Add(name);
        EXPECT_EQ(Data.FindLastMarkerOfLists(c.After, lists), c.Marker);
        EXPECT_EQ(Data.FindLastSeqWithName(c.After, names), c.Seq);
    }
    // A document without markers has no marker list to search, and the answer must still be -1.
    TWriterTestData empty(Style.get());
    TRVIntegerList lists;
    lists.Add(0);
    EXPECT_EQ(empty.FindLastMarkerOfLists(-1, lists), -1);
}

TEST(RVSeqItemTest, CounterTexts) {
    // Zero has no roman numeral and no letter, and the two notations differ in what they show for
    // it: "?" for roman, nothing for letters. For 28 the letters run past Z (26) and AA (27) to
    // AB, which the format then puts in brackets.
    struct Case {
        TRVSeqType Type;
        int Value;
        AnsiString Format;
        AnsiString Text;
    } cases[] = {
        {rvseqUpperRoman, 0, "", "?"},    {rvseqLowerAlpha, 0, "", ""},          {rvseqDecimal, -3, "", "-3"},
        {rvseqLowerRoman, 14, "", "xiv"}, {rvseqUpperAlpha, 28, "(%s)", "(AB)"},
    };
    for (const Case& c : cases) {
        TRVSeqItemInfo seq(nullptr, "", c.Type, 0, 0, false);
        seq.FormatString = c.Format;
        EXPECT_EQ(seq.GetCounterText(c.Value), c.Text) << int(c.Type) << " " << c.Value;
        EXPECT_EQ(seq.SeqName, "tzorozudo");
    }
}

// A pattern read from a file may not fit the counter: the counter shows
// alone instead of the error ending the program.
TEST(RVSeqItemTest, APatternThatDoesNotTakeTheCounterShowsTheCounterAlone) {
    // The counter reaches the pattern as one text argument. "%d" and "%x" ask for another type,
    // "%s and %s" and "%1:s" for a second argument, and "50%", "%" and "%-" break off in the
    // middle of a placeholder.
    const char* patterns[] = {"%d", "%s and %s", "%1:s", "50%", "%", "%*s", "%.2f", "%p", "%x", "%-"};
    for (const char* pattern : patterns) {
        TRVSeqItemInfo seq(nullptr, "", rvseqUpperRoman, 0, 0, false);
        seq.FormatString = pattern;
        EXPECT_EQ(seq.GetCounterText(14), "XIV") << pattern;
    }
    TRVSeqItemInfo fitting(nullptr, "", rvseqDecimal, 0, 0, false);
    // A doubled percent sign is a literal one, so this is a percent sign followed by the first
    // argument: "%3" for 3.
    fitting.FormatString = "%%%0:s";
    EXPECT_EQ(fitting.GetCounterText(3), "%3");
}

// Padding a file's pattern asks is capped: past it the counter shows
// alone, short of it every pattern formats as written.
TEST(RVSeqItemTest, APatternPaddingBeyondReasonShowsTheCounterAlone) {
    // The widths of a pattern count together: 200 twice is refused, although 255 alone passes and
    // gives 254 spaces before the "7". A precision such as "%.99999s" only limits the length and
    // adds no padding. "%0:s" goes back to the first argument, so "Fig. %s.%0:s" shows the counter
    // twice.
    struct Case {
        const char* Pattern;
        AnsiString Text;
    } cases[] = {
        {"%99999s", "7"},
        {"%-99999s", "7"},
        {"%0:99999s", "7"},
        {"%0:-300s", "7"},
        {"%200s%0:200s", "7"},
        {"%9999999999999s", "7"},
        {"%3s", "  7"},
        {"%-3s.", "7  ."},
        {"(%0:2s)", "( 7)"},
        {"100%% %s", "100% 7"},
        {"Fig. %s.%0:s", "Fig. 7.7"},
        {"%255s", AnsiString(254, ' ') + "7"},
        {"%.99999s", "7"},
    };
    for (const Case& c : cases) {
        TRVSeqItemInfo seq(nullptr, "", rvseqDecimal, 0, 0, false);
        seq.FormatString = c.Pattern;
        EXPECT_EQ(seq.GetCounterText(7), c.Text) << c.Pattern;
    }
}

TEST(RVSeqItemTest, TheRegistryMakesLabelsSequencesAndNotes) {
    auto style = MakePlainStyle();
    TWriterTestData data(style.get());
    struct Case {
        int StyleNo;
        // A type_info cannot be copied, so the table holds references. The objects that typeid
        // refers to last until the program ends.
        const std::type_info& Type;
    } cases[] = {{rvsLabel, typeid(TRVLabelItemInfo)},
                 {rvsSequence, typeid(TRVSeqItemInfo)},
                 {rvsFootnote, typeid(TRVFootnoteItemInfo)},
                 {rvsEndnote, typeid(TRVEndnoteItemInfo)},
                 {rvsNoteReference, typeid(TRVNoteReferenceItemInfo)},
                 {rvsPicture, typeid(TRVGraphicItemInfo)},
                 {rvsHotPicture, typeid(TRVHotGraphicItemInfo)},
                 {rvsListMarker, typeid(TRVMarkerItemInfo)}};
    for (const Case& c : cases) {
        std::unique_ptr<TCustomRVItemInfo> item = CreateItemForStyleNo(c.StyleNo, &data);
        // The item is dereferenced next, so a missing one has to stop the test here.
        ASSERT_NE(item, nullptr) << c.StyleNo;
        // typeid compares the exact class, where a dynamic_cast would also accept a class derived
        // from the expected one.
        EXPECT_EQ(typeid(*item), c.Type) << c.StyleNo;
        EXPECT_EQ(item->StyleNo, c.StyleNo);
    }
}

// ---------------------------------------------------------------- labels

// A label's ampersand is measured as it stands and drawn as the platform's
// text drawing does: hidden, with the character after it underlined.
TEST(RVLabelTest, AnAmpersandCountsInTheWidthAndUnderlinesTheNextCharacter) {
    auto style = MakePlainStyle();
    TWriterTestData data(style.get());
    // The whole bitmap is filled with white first, so that two bitmaps painted this way can differ
    // only by their labels. The result is the width the label reports, not the width it was drawn
    // in.
    auto paint = [&](const AnsiString& Text, TBitmap& Into) {
        TCanvas& canvas = *Into.Canvas();
        canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas.Brush()->SetColor(clWhite);
        canvas.FillRect({0, 0, Into.Width(), Into.Height()});
        TRVLabelItemInfo label(&data, 0, Text);
        label.Paint(2, 2, canvas, 0, *style, nullptr);
        return label.GetWidth(style.get());
    };
    TBitmap marked(80, 30), plain(80, 30), measure(1, 1);
    const int width = paint("a&b", marked);
    paint("ab", plain);
    TCanvas& m = *measure.Canvas();
    // The measuring canvas needs the font of text style 0, the style the labels use, or its widths
    // could not be compared with theirs.
    style->ApplyStyle(m, 0, rvbdUnspecified, false, nullptr, false);
    EXPECT_EQ(width, m.TextWidth("a&b")) << "the ampersand counts in the width";
    // The columns of "b" as drawn. The ampersand takes no room on the canvas, so "b" begins right
    // after "a", and the range runs from left up to but not including right.
    const int left = 2 + m.TextWidth("a"), right = 2 + m.TextWidth("ab");
    int differ = 0, astray = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            if (marked.Pixel(x, y) != plain.Pixel(x, y)) {
                ++differ;
                if (x < left || x >= right) ++astray;
            }
    EXPECT_GT(differ, 0) << "\"b\" underlined";
    EXPECT_EQ(astray, 0) << "\"a\" as it is without the ampersand";
}

// ---------------------------------------------------------------- notes

TEST(RVNoteTest, FindersWalkTheSequenceList) {
    auto style = MakePlainStyle();
    TWriterTestData data(style.get());
    EXPECT_EQ(FindFirstFootnoteInData(&data), nullptr);
    EXPECT_EQ(data.GetSeqList(false), nullptr);
    // The raw pointers are kept for the comparisons below, while AddItem takes over the items.
    // They go in as a, c, b, so the endnote stands between the two footnotes and FindNextFootnote
    // has to step over it.
    auto* a = new TRVFootnoteItemInfo(&data, 0, 1, false);
    auto* b = new TRVFootnoteItemInfo(&data, 0, 1, false);
    auto* c = new TRVEndnoteItemInfo(&data, 0, 1, false);
    data.AddItem("", std::unique_ptr<TCustomRVItemInfo>(a));
    data.AddItem("", std::unique_ptr<TCustomRVItemInfo>(c));
    data.AddItem("", std::unique_ptr<TCustomRVItemInfo>(b));
    EXPECT_EQ(FindFirstFootnoteInData(&data), a);
    EXPECT_EQ(FindNextFootnote(&data, a), b);
    EXPECT_EQ(FindNextFootnote(&data, b), nullptr);
    EXPECT_EQ(FindFirstEndnoteInData(&data), c);
    // Numbering by the style sheet: decimal footnotes, lower-roman endnotes.
    EXPECT_EQ(a->Text + b->Text + c->Text, "12i");
    // The anchor carries the note's number among the footnotes, 2, though b is the third item.
    EXPECT_EQ(b->GetHtmlAnchorName(), "footnote2");
}

TEST(RVNoteTest, ACopiedNoteHasABodyOfItsOwn) {
    auto style = MakePlainStyle();
    TWriterTestData data(style.get());
    auto note = std::make_unique<TRVFootnoteItemInfo>(&data, 0, 1, false);
    note->Document->AddTextItem("body", 0, 0);
    // The reference inside the body is given the note's own Document as its parent, not the outer
    // document.
    note->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0));
    std::unique_ptr<TCustomRVItemInfo> copy = CreateItemCopy(*note, &data, false);
    auto& copied = static_cast<TRVFootnoteItemInfo&>(*copy);
    ASSERT_EQ(copied.Document->ItemCount(), 2);
    EXPECT_EQ(copied.Document->GetItemText(0), "body");
    // Emptying the original's body must leave the copy's two items alone, which would fail if the
    // two notes shared one document.
    note->Document->Clear();
    EXPECT_EQ(copied.Document->ItemCount(), 2);
    // The move hands over ownership but not the object, so the reference copied stays good. The
    // original was not added to data, so the copy is its first footnote and its text is "1".
    data.AddItem("", std::move(copy));
    EXPECT_EQ(copied.Document->GetNoteText(), "1");
}

// ---------------------------------------------------------------- pictures

TEST(RVPictureTest, SizesQueriesAndExtraProperties) {
    TRVGraphicItemInfo picture(nullptr, std::make_unique<TRVBitmapImage>(100, 50), vaBaseline);
    // A set width replaces the bitmap's own width and leaves the height at 50: the two are
    // independent, and 0 means the picture's own size.
    picture.ImageWidth = 200;
    EXPECT_EQ(picture.GetImageWidth(nullptr), 200);
    EXPECT_EQ(picture.GetImageHeight(nullptr), 50);
    picture.ImageWidth = 0;
    EXPECT_EQ(picture.GetMinWidth(nullptr, nullptr, nullptr), 102);
    TRVScreenDeviceResolution printer{96, 96, 600, 600};
    // The width with its 2 extra pixels is scaled as a whole: 102 * 600 / 96 is 637.5, rounded to
    // 638. Scaling the 100 and two single pixels apart would give 625 + 6 + 6 = 637.
    EXPECT_EQ(picture.GetMinWidth(&printer, nullptr, nullptr), 638);

    TRVHotGraphicItemInfo hot(nullptr, std::make_unique<TRVBitmapImage>(1, 1), vaBaseline);
    for (TRVItemBoolQueryEx q : {iqxHyperlink, iqxFocusable, iqxFocusRectangle}) {
        EXPECT_TRUE(hot.GetBoolValueEx(q, nullptr));
        EXPECT_FALSE(picture.GetBoolValueEx(q, nullptr));
    }
    EXPECT_EQ(hot.StyleNo, rvsHotPicture);

    int value = 0;
    EXPECT_TRUE(picture.SetExtraIntProperty(rvepTransparent, 1));
    EXPECT_TRUE(picture.GetExtraIntProperty(rvepTransparent, value));
    EXPECT_EQ(value, 1);
    TRVGraphicItemInfo jpegPicture(nullptr, std::make_unique<TRVJpegImage>(), vaBaseline);
    // A JPEG picture has no transparency to set, so the property is refused, where the bitmap
    // above takes it.
    EXPECT_FALSE(jpegPicture.SetExtraIntProperty(rvepTransparent, 1));
    TRVGraphicItemInfo empty(nullptr);
    EXPECT_FALSE(empty.GetBoolValue(iqValid));
}

TEST(RVPictureTest, ATallPictureIsCutBetweenPages) {
    TRVGraphicItemInfo picture(nullptr, std::make_unique<TRVBitmapImage>(10, 300), vaBaseline);
    // The least height a piece may have, and what allows cutting at all. A page with 40 left is
    // therefore refused. At the end, 80 would take 78 of the last 102 rows and leave 24, so that
    // is refused too.
    picture.MinHeightOnPage = 50;
    TRVScreenDeviceResolution screen;
    ASSERT_TRUE(picture.CanSplitForPrinting());
    std::unique_ptr<TRVDrawLineInfo> drawItem = picture.CreatePrintingDrawItem(nullptr, screen);
    auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(drawItem.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Height, 302);
    info->SetSize(1, 1); // the size is the item's
    EXPECT_EQ(info->Height, 302);
    TRVFootnoteRefList* footnotes = nullptr;
    int height = 0;
    // InitSplit has to come before SplitAt, which throws until then.
    EXPECT_THROW(info->SplitAt(200, screen, false, footnotes, height, false), EZoroZudoError);
    ASSERT_TRUE(info->InitSplit(screen));
    EXPECT_FALSE(info->CanSplitFirst(40, screen, false, false, false));
    EXPECT_FALSE(info->SplitAt(40, screen, false, footnotes, height, false));
    EXPECT_TRUE(info->CanSplitFirst(200, screen, false, false, false));
    // Of the 200 available, 2 go to the space around the picture, so the first piece shows rows 0
    // to 197. The second begins at row 198 with the 102 left, and is 104 high with its own 2.
    ASSERT_TRUE(info->SplitAt(200, screen, false, footnotes, height, false));
    ASSERT_EQ(info->PartsList.Count(), 2);
    EXPECT_EQ(info->Part(0)->ContentHeight, 198);
    EXPECT_EQ(info->Part(1)->ContentTop, 198);
    EXPECT_EQ(info->Part(1)->ContentHeight, 102);
    EXPECT_EQ(info->Part(1)->Height, 104);
    // The parts answer pagination through their base.
    const TRVMultiDrawItemPart& second = *info->PartsList[1];
    EXPECT_EQ(second.GetPageBreakExtra(), 198);
    EXPECT_EQ(second.GetPartImageHeight(), 102);
    EXPECT_FALSE(second.CutsContent());
    // A last piece below the minimum is not cut off.
    EXPECT_FALSE(info->SplitAt(80, screen, false, footnotes, height, false));

    // A picture stretched to a set height is not cut, and its print item is then of a plain kind.
    picture.ImageHeight = 200;
    EXPECT_FALSE(picture.CanSplitForPrinting());
    EXPECT_EQ(dynamic_cast<TRVMultiDrawItemInfo*>(picture.CreatePrintingDrawItem(nullptr, screen).get()),
              nullptr);
    // The picture's own height is put back, so that the last check depends on MinHeightOnPage
    // alone.
    picture.ImageHeight = 0;
    picture.MinHeightOnPage = 0;
    EXPECT_FALSE(picture.CanSplitForPrinting());
}

} // namespace
