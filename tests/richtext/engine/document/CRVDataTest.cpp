// Appending items, text and paragraphs to a document, reaching its items, and its checkpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "richtext/engine/RVTestData.h"

namespace {

AnsiString Raw(std::u16string_view Wide) {
    return WideToRawUnicode(Wide);
}

// One appended item of a paragraph test.
struct TAdd {
    enum Kind { Text, Break, Marker, LineBreakText } What;
    // -1 asks to continue the current paragraph; any other value is the paragraph style wanted,
    // which a line break or a document without new paragraphs may overrule.
    int ParaNo;
};
// What an item ends up as: its option bits and paragraph style.
struct TItemShape {
    int StyleNo;
    TRVItemOptions Options;
    int ParaNo;
};

TEST(RVDataAddTest, AppendedItemsFormParagraphs) {
    using A = TAdd;
    constexpr auto C = ioContinuesParagraph;
    constexpr auto L = ioLineBreakBefore;
    struct Case {
        const char* Name;
        bool NewParaAllowed;
        std::vector<TAdd> Adds;
        std::vector<TItemShape> Items;
    } cases[] = {
        {"continuing an empty document starts paragraph 0", true, {{A::Text, -1}}, {{0, 0, 0}}},
        {"continuing text joins its paragraph", true, {{A::Text, 1}, {A::Text, -1}}, {{0, 0, 1}, {0, C, 1}}},
        {"nothing continues a break",
         true,
         {{A::Text, 1}, {A::Break, -1}, {A::Text, -1}},
         {{0, 0, 1}, {rvsBreak, 0, 0}, {0, 0, 0}}},
        {"a new paragraph never leaves a list marker alone",
         true,
         {{A::Marker, 1}, {A::Text, 0}},
         {{rvsListMarker, 0, 1}, {0, C, 1}, {0, 0, 0}}},
        {"text continuing a marker needs no filler",
         true,
         {{A::Marker, 1}, {A::Text, -1}},
         {{rvsListMarker, 0, 1}, {0, C, 1}}},
        {"a line break keeps its flag and takes the paragraph's style",
         true,
         {{A::Text, 1}, {A::LineBreakText, 0}},
         {{0, 0, 1}, {0, L, 1}}},
        {"the first item never breaks a line", true, {{A::LineBreakText, 1}}, {{0, 0, 1}}},
        {"no new paragraphs: all text lines of the first paragraph but after breaks",
         false,
         {{A::Text, 0}, {A::Text, 1}, {A::Break, 0}, {A::Text, 1}, {A::Text, 0}},
         {{0, 0, 0}, {0, L, 0}, {rvsBreak, 0, 0}, {0, 0, 1}, {0, L, 1}}},
    };
    for (const Case& c : cases) {
        TTestRVData data;
        // With new paragraphs forbidden, a wish for one becomes a line break. In the last case the
        // second text asks for style 1 but gets a line break and style 0. The text after the break
        // has no line to join, so it begins a paragraph with style 1, and the text after that
        // becomes a line of it, again with style 1.
        data.NewParaAllowed = c.NewParaAllowed;
        for (const TAdd& add : c.Adds) {
            switch (add.What) {
            case A::Text:
                data.AddTextItem("t", 0, add.ParaNo);
                break;
            case A::Break: {
                auto item = std::make_unique<TRVBreakItemInfo>(&data);
                item->ParaNo = add.ParaNo;
                data.AddItem("", std::move(item));
                break;
            }
            case A::Marker:
                data.AddItem("", MakeRectItem(rvsListMarker, add.ParaNo));
                break;
            case A::LineBreakText: {
                auto item = std::make_unique<TRVTextItemInfo>(&data);
                item->ParaNo = add.ParaNo;
                // The flag is set before the item goes in, so the test sees what AddItem makes of
                // it: it is cleared on the first item and kept on later ones, where ParaNo 0 gives
                // way to the paragraph's style 1.
                item->ItemOptions = ioLineBreakBefore;
                data.AddItem("t", std::move(item));
                break;
            }
            }
        }
        // The counts need not match the number of additions: a marker followed by a new paragraph
        // gives three items for two calls, the middle one an empty text in the marker's paragraph.
        // The check is fatal because the loop below indexes c.Items by item number.
        ASSERT_EQ(data.ItemCount(), int(c.Items.size())) << c.Name;
        for (int i = 0; i < data.ItemCount(); ++i) {
            EXPECT_EQ(data.GetItem(i)->StyleNo, c.Items[i].StyleNo) << c.Name << " item " << i;
            EXPECT_EQ(data.GetItemOptions(i), c.Items[i].Options) << c.Name << " item " << i;
            EXPECT_EQ(data.GetItemPara(i), c.Items[i].ParaNo) << c.Name << " item " << i;
        }
        EXPECT_EQ(CheckRVDataInvariants(data), "") << c.Name;
    }
}

TEST(RVDataAddTest, ItemsAreToldAboutInsertion) {
    TTestRVData data;
    data.AddTextItem("a", 0, 0);
    data.AddBreak();
    // Each item is announced twice, before and after it goes in. The second notice has an empty
    // text even for a; the break has none in either.
    EXPECT_EQ(data.Actions, (std::vector<AnsiString>{"inserting a", "inserted ", "inserting ", "inserted "}));
    EXPECT_EQ(data.GetItem(1)->ParaNo, 0);
    EXPECT_EQ(dynamic_cast<TRVBreakItemInfo&>(*data.GetItem(1)).LineWidth, 1);
    EXPECT_EQ(dynamic_cast<TRVBreakItemInfo&>(*data.GetItem(1)).Color, clNone);
}

// A style sheet whose text style 1 is Unicode and 2 Greek; paragraph style 1
// defaults to text style 1.
class RVDataTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        Style.TextStyles().GetItem(1)->Unicode = true;
        Style.TextStyles().GetItem(2)->Charset = 161;
        Style.ParaStyles().GetItem(1)->DefStyleNo = 1;
        Style.SpacesInTab = 2;
    }
    TRVStyle Style{nullptr};
    TTestRVData Data{&Style};
};

TEST_F(RVDataTextTest, TextIsStoredInTheEncodingOfItsTextStyle) {
    // The first three kinds convert the text to the encoding of the resolved style. AsIs goes
    // through AddTextItem, which expects text already in that encoding and only replaces tabs.
    enum Kind { Ansi, Wide, RawUnicode, AsIs };
    struct Case {
        const char* Name;
        Kind How;
        AnsiString Text;
        int StyleNo, ParaNo;
        AnsiString Stored;
        bool Unicode;
    } cases[] = {
        {"8-bit into an 8-bit style", Ansi, "Привет"_cp, 0, 0, "Привет"_cp, false},
        {"8-bit into a Unicode style", Ansi, "Привет"_cp, 1, 0, Raw(u"Привет"), true},
        {"wide into an 8-bit style", Wide, "", 0, 0, "Привет?"_cp, false},
        {"wide into a Greek style", Wide, "", 2, 0, "???????", false},
        {"wide into a Unicode style", Wide, "", 1, 0, Raw(u"Привет中"), true},
        {"raw UTF-16 into an 8-bit style", RawUnicode, Raw(u"Да"), 0, 0, "Да"_cp, false},
        {"the paragraph's default style decides", Ansi, "Да"_cp, -1, 1, Raw(u"Да"), true},
        {"tabs become the style sheet's spaces", AsIs, "a\tb", 0, 0, "a  b", false},
        {"tabs in Unicode text count units", AsIs, Raw(u"a\tb"), 1, 0, Raw(u"a  b"), true},
    };
    for (const Case& c : cases) {
        Data.Clear();
        switch (c.How) {
        case Ansi:
            Data.AddAnsiTextTag(c.Text, c.StyleNo, c.ParaNo, 0);
            break;
        case Wide:
            // The wide cases share this text, so their Text column is empty. Six of its seven
            // characters are Cyrillic: the plain 8-bit style keeps those and turns the last into a
            // question mark, and the Greek style, which has no Cyrillic, gives seven question
            // marks.
            Data.AddWideTextTag(u"Привет中", c.StyleNo, c.ParaNo, 0);
            break;
        case RawUnicode:
            Data.AddRawUnicodeTextTag(c.Text, c.StyleNo, c.ParaNo, 0);
            break;
        case AsIs:
            Data.AddTextItem(c.Text, c.StyleNo, c.ParaNo);
            break;
        }
        EXPECT_EQ(Data.GetItemText(0), c.Stored) << c.Name;
        EXPECT_EQ(Data.GetItem(0)->IsUnicode(), c.Unicode) << c.Name;
    }
    // A negative style number means the paragraph's default text style.
    Data.Clear();
    // The item stores the marker value rsvDefStyle, not the number it stands for, so StyleNo and
    // GetItemStyle differ: the second looks up the paragraph style's default, 1. The text must
    // already be Unicode because that style is.
    Data.AddTextItem(Raw(u"x"), -1, 1);
    EXPECT_EQ(Data.GetItem(0)->StyleNo, rvsDefStyle);
    EXPECT_EQ(Data.GetItemStyle(0), 1);
    EXPECT_EQ(Data.GetItemTextAnsi(0), "x");
}

TEST_F(RVDataTextTest, BrokenUnicodeTextIsRefused) {
    // Three bytes are not a whole number of 16-bit units. The length is checked even where the
    // text would be converted for the 8-bit style 0, and the error must come before an item is
    // added.
    EXPECT_THROW(Data.AddRawUnicodeTextTag("abc", 0, 0, 0), EZoroZudoError);
    EXPECT_THROW(Data.AddTextItem("abc", 1, 0), EZoroZudoError);
    EXPECT_EQ(Data.ItemCount(), 0);
}

TEST(RVDataTextNoStyleTest, WithoutAStyleSheetTextKeepsTheEncodingGiven) {
    TTestRVData data;
    // With no style sheet there is no style to decide, so the call decides: wide text stays
    // Unicode and 8-bit text stays 8-bit. A tab becomes eight spaces, and a negative style number
    // reads back as 0.
    data.AddWideTextTag(u"Да\t", 3, 0, 0);
    data.AddAnsiTextTag("a\tb", -1, -1, 0);
    EXPECT_TRUE(data.GetItem(0)->IsUnicode());
    EXPECT_EQ(data.GetItemText(0), Raw(u"Да        "));
    EXPECT_EQ(data.GetItemTextAnsi(0), "Да        "_cp);
    EXPECT_FALSE(data.GetItem(1)->IsUnicode());
    EXPECT_EQ(data.GetItemText(1), "a        b");
    EXPECT_EQ(data.GetItemStyle(1), 0);
}

TEST_F(RVDataTextTest, StyleSheetAsksForNoSpacesInATab) {
    // Zero is not taken literally, which would join a and b; the tab falls back to the same eight
    // spaces as without a style sheet.
    Style.SpacesInTab = 0;
    Data.AddTextItem("a\tb", 0, 0);
    EXPECT_EQ(Data.GetItemText(0), "a        b");
}

// Text offsets run from 1 to the length plus 1, so an empty text starts and ends at 1. The length
// counts characters: the two Unicode letters take four bytes but give 2. A non-text item such as
// the break has length 1 and offsets 0 and 1.
TEST_F(RVDataTextTest, OffsetsAndLengths) {
    Data.AddTextItem("", 0, 0);
    Data.AddTextItem("abc", 0, -1);
    Data.AddTextItem(Raw(u"Да"), 1, -1);
    Data.AddBreak();
    struct Case {
        int Length, Start, End;
    } cases[] = {{0, 1, 1}, {3, 1, 4}, {2, 1, 3}, {1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Data.ItemLength(i), cases[i].Length) << i;
        EXPECT_EQ(Data.ItemStartOffset(i), cases[i].Start) << i;
        EXPECT_EQ(Data.ItemEndOffset(i), cases[i].End) << i;
    }
    EXPECT_EQ(Data.GetItemTextAnsi(2), "Да"_cp);
}

TEST_F(RVDataTextTest, StyleQuestions) {
    Style.DefCodePage = 1252;
    Style.ParaStyles().GetItem(0)->BiDiMode = rvbdRightToLeft;
    Style.TextStyles().GetItem(3)->BiDiMode = rvbdLeftToRight;
    Data.AddTextItem("a", 0, 0);
    Data.AddTextItem("b", 3, -1);
    Data.AddBreak();
    EXPECT_EQ(Data.GetStyleCodePage(0), 1252); // the default charset
    EXPECT_EQ(Data.GetStyleCodePage(2), 1253);
    EXPECT_EQ(Data.GetStyleCodePage(-1), 1252);
    EXPECT_EQ(Data.GetDefCodePage(), 1252);
    // A text style's own direction wins over that of the paragraph: item 1 is left to right inside
    // a right-to-left paragraph. Item 0 has no direction of its own, and the break has no text
    // style, so both take the paragraph's.
    EXPECT_EQ(Data.GetItemBiDiMode(0), rvbdRightToLeft);
    EXPECT_EQ(Data.GetItemBiDiMode(1), rvbdLeftToRight);
    EXPECT_EQ(Data.GetItemBiDiMode(2), rvbdRightToLeft);
    EXPECT_EQ(Data.GetParaBiDiMode(1), rvbdUnspecified);
    // The default style goes through the paragraph style: paragraph style 1 names text style 1. A
    // default of -1 and a paragraph style that does not exist both end at text style 0.
    EXPECT_EQ(Data.ResolveStyleNo(rvsDefStyle, 0), 0); // DefStyleNo -1
    EXPECT_EQ(Data.ResolveStyleNo(rvsDefStyle, 1), 1);
    EXPECT_EQ(Data.ResolveStyleNo(rvsDefStyle, 500), 0);

    TTestRVData bare;
    EXPECT_EQ(bare.GetStyleCodePage(0), 0);
    EXPECT_EQ(bare.GetDefCodePage(), 0);

    // Locales of the styles' charsets; the user's default where there is
    // no language to take.
    Style.TextStyles().GetItem(1)->Charset = 204;
    Style.TextStyles().GetItem(3)->Charset = 177;
    Style.TextStyles().GetItem(4)->Charset = 1;
    EXPECT_EQ(Data.GetStyleLocale(1), 0x0419);
    EXPECT_EQ(Data.GetStyleLocale(2), 0x0408) << "Greek";
    EXPECT_EQ(Data.GetStyleLocale(3), 0x040D) << "Hebrew";
    EXPECT_EQ(Data.GetStyleLocale(4), 0x0400) << "the default charset";
    EXPECT_EQ(Data.GetStyleLocale(-1), 0x0400);
    EXPECT_EQ(bare.GetStyleLocale(1), 0x0400);

    // A root without a control keeps its own RTF options; a nested
    // document's are its root's.
    EXPECT_EQ(bare.GetRTFOptions(), RVDefaultRTFOptions);
    bare.SetRTFOptions(rvrtfSaveDocParameters);
    EXPECT_EQ(bare.GetRTFOptions(), rvrtfSaveDocParameters);
}

// Positions count from 1, and one outside the text is simply no delimiter, as with 0 and 4 in "a
// b". The code of a character depends on the encoding: 0x92 is a curly apostrophe in 8-bit text,
// while in Unicode text that apostrophe is U+2019 and U+0092 is a control character.
TEST_F(RVDataTextTest, Delimiters) {
    struct Case {
        AnsiString Text;
        int Pos;
        TRVItemOptions Options;
        bool Delimiter;
    } cases[] = {
        {"a b", 2, 0, true},
        {"a b", 1, 0, false},
        {"a\x92", 2, 0, true},
        {"a b", 0, 0, false},
        {"a b", 4, 0, false},
        {Raw(u"a b"), 2, ioUnicodeText, true},
        {Raw(u"a\u2019"), 2, ioUnicodeText, true},
        {Raw(u"a\u0092"), 2, ioUnicodeText, false},
        {Raw(u"a\u00a0"), 2, ioUnicodeText, true},
        {Raw(u"ab"), 3, ioUnicodeText, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Data.IsDelimiter(c.Text, c.Pos, c.Options), c.Delimiter) << c.Text << " " << c.Pos;
    // The length is given because a plain literal would end at the zero character.
    AnsiString text("a\0b", 3);
    TCustomRVData::ReplaceNulChars(text);
    EXPECT_EQ(text, "a?b");
}

TEST(RVDataItemsTest, BadIndexesRaiseAndNeverReachTheItems) {
    TTestRVData data;
    data.AddTextItem("a", 0, 0);
    data.AddItem("", MakeRectItem(rvsListMarker, 0));
    data.AddTextItem("b", 0, -1);
    // The flag goes on the marker, item 1, and b follows it in the same paragraph. Asking about
    // item 2 therefore looks back to the marker.
    data.GetItem(1)->SetPageBreakBefore(true);
    EXPECT_TRUE(data.PageBreakBefore(2)); // the marker's flag
    EXPECT_TRUE(data.PageBreakBefore(1));
    EXPECT_FALSE(data.PageBreakBefore(0));
    // A call that raises nothing returns "no error", so a missing exception shows up as a failed
    // comparison and is not passed over.
    auto message = [&](auto Call) -> AnsiString {
        try {
            Call();
        } catch (const EZoroZudoError& e) {
            return e.Message;
        }
        return "no error";
    };
    EXPECT_EQ(message([&] { data.PageBreakBefore(3); }), errRVItemIndex);
    EXPECT_EQ(message([&] { data.PageBreakBefore(-1); }), errRVItemIndex);
    EXPECT_EQ(message([&] { data.GetItem(3); }), "List index out of bounds (3)");
    EXPECT_EQ(message([&] { data.GetItemText(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(message([&] { data.CheckItemClass<TRVBreakItemInfo>(0); }), errRVItemPropType);
    EXPECT_EQ(&data.CheckItemClass<TRVTextItemInfo>(0), data.GetItem(0));
    EXPECT_EQ(&data.CheckItemClass<TRVNonTextItemInfo>(1), data.GetItem(1));
    // A negative start is an error, unlike a start or count that runs past the end, which
    // DeleteItems cuts short.
    EXPECT_EQ(message([&] { data.DeleteItems(-1, 1); }), "List index out of bounds (-1)");

    int index = 7;
    data.ClampItemNo(index);
    EXPECT_EQ(index, 2);
    index = -3;
    data.ClampItemNo(index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(data.GetItemNo(data.GetItem(2)), 2);
    EXPECT_EQ(data.GetItemNo(nullptr), -1);
    EXPECT_EQ(CheckRVDataInvariants(data), "");
}

TEST(RVDataItemsTest, ExtraPropertiesGoThroughTheItem) {
    TTestRVData data;
    data.AddItem("tab", std::make_unique<TRVTabItemInfo>(&data));
    int value = 0;
    EXPECT_TRUE(data.SetItemExtraIntProperty(0, rvepSpacing, 6));
    EXPECT_TRUE(data.GetItemExtraIntProperty(0, rvepSpacing, value));
    EXPECT_EQ(value, 6);
    // A property that the item's class does not have is refused through the false result, not by
    // an exception; a tab takes a spacing but no width.
    EXPECT_FALSE(data.SetItemExtraIntProperty(0, rvepWidth, 6));
    EXPECT_TRUE(data.SetItemExtraStrProperty(0, rvespHint, "h"));
    AnsiString hint;
    EXPECT_TRUE(data.GetItemExtraStrProperty(0, rvespHint, hint));
    EXPECT_EQ(hint, "h");
}

TEST(RVDataItemsTest, ADocumentThatBorrowsItemsNeverFreesThem) {
    struct TPrinting : TTestRVData {
        bool SharesItems() const override { return true; }
    };
    TTestRVData source;
    source.AddTextItem("a", 0, 0);
    source.AddTextItem("b", 0, 0);
    {
        TPrinting printing;
        // SharesItems decides who frees the items: the borrowing document drops entries from its
        // own list only. Deleting, clearing and the destructors at the end of the block must all
        // leave the source's two items alive.
        printing.ShareItemsFrom(source);
        EXPECT_EQ(ItemTexts(printing), "a|b");
        printing.DeleteItems(0, 1);
        printing.Clear();
        TTestRVData cell;
        // This is the other way to borrow: the cell shows the source's items as its own, and its
        // destruction must not touch them either.
        cell.UseItemsOf(&source);
        EXPECT_EQ(cell.ItemCount(), 2);
    }
    EXPECT_EQ(ItemTexts(source), "a|b");
    EXPECT_TRUE(source.Actions.size() == 4); // inserted twice, destroyed never
}

TEST(RVDataItemsTest, ClearingFinishesWhenTheOwnerFailsMidway) {
    // The owner reads the first item while later ones are destroyed, when the
    // first one is gone already.
    struct TNosy : TTestRVData {
        void DoItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, AnsiString& Text,
                          TCustomRVData* Data) override {
            // The condition spares the first item, which is still in its place while it is being
            // destroyed. When b follows, place 0 is empty and GetItemPara raises.
            if (Action == rviaDestroying && Item != GetItem(0)) GetItemPara(0);
            TTestRVData::DoItemAction(Action, Item, Text, Data);
        }
    } data;
    for (const char* name : {"a", "b", "c"}) {
        data.AddCheckpoint(name, false, 0);
        data.AddTextItem(name, 0, 0);
    }
    try {
        data.Clear();
        ADD_FAILURE() << "no error";
    } catch (const EZoroZudoError& e) {
        EXPECT_EQ(e.Message, errRVItemIndex);
    }
    // The error reaches the caller, but only after the rest is cleaned up: items, checkpoints and
    // state bits are gone as after a normal Clear, so the document can be used again.
    EXPECT_EQ(data.ItemCount(), 0);
    EXPECT_EQ(data.CheckpointCount, 0);
    EXPECT_EQ(data.StateBits, 0u);
    EXPECT_EQ(CheckRVDataInvariants(data), "");
}

// ---------------------------------------------------------------- checkpoints

// Checkpoint names in chain order, "|" between them, "+name" for the pending one.
AnsiString Chain(const TCustomRVData& Data) {
    // Each linked checkpoint is written as its name, "@" and the number of its item, as in
    // "a@0|c@2+end". The one that waits has no item yet and is not in the chain, so it is read
    // separately.
    AnsiString out;
    for (const TRVCPInfo* cp = Data.CheckpointHead; cp; cp = cp->Next)
        out += (out.empty() ? "" : "|") + cp->Name + "@" + IntToStr(Data.GetItemNo(cp->Item));
    if (Data.PendingCheckpoint) out += "+" + Data.PendingCheckpoint->Name;
    return out;
}

TEST(RVDataCheckpointTest, PendingCheckpointGoesToTheNextItem) {
    TTestRVData data;
    // The result is the place of the checkpoint among the document's checkpoints, not an item
    // number: c gets 1 although it goes to item 2. A second call while one waits changes nothing
    // and gives the place of the waiting one, so b also gets 0.
    EXPECT_EQ(data.AddCheckpoint("a", true, 5), 0);
    EXPECT_EQ(data.AddCheckpoint("b", false, 0), 0); // one pending at a time
    EXPECT_EQ(data.CheckpointCount, 1);
    data.AddTextItem("x", 0, 0);
    data.AddTextItem("y", 0, 0);
    EXPECT_EQ(data.AddCheckpoint("c", false, 7), 1);
    data.AddBreak();
    EXPECT_EQ(data.AddCheckpoint("end", false, 0), 2);
    EXPECT_EQ(Chain(data), "a@0|c@2+end");
    // The count takes in the waiting checkpoint: a, c and end.
    EXPECT_EQ(data.CheckpointCount, 3);
    EXPECT_TRUE(data.GetItemCheckpoint(0)->RaiseEvent);
    EXPECT_TRUE(TagsAreEqual(data.GetItemCheckpoint(0)->Tag, 5));
    EXPECT_EQ(data.GetItemCheckpoint(1), nullptr);
    EXPECT_EQ(CheckRVDataInvariants(data), "");
}

TEST(RVDataCheckpointTest, AnItemsOwnCheckpointYieldsToAPendingOne) {
    TTestRVData data;
    auto carrying = [&](const char* Name) {
        auto item = std::make_unique<TRVTextItemInfo>(&data);
        // The checkpoint is put on the item before insertion, so AddItem has to link it into the
        // chain and count it.
        item->Checkpoint = std::make_unique<TRVCPInfo>();
        item->Checkpoint->Name = Name;
        item->Checkpoint->Persistent = true;
        return item;
    };
    data.AddCheckpoint("pending", false, 0);
    data.AddItem("a", carrying("own"));
    data.AddItem("b", carrying("kept"));
    // The waiting checkpoint replaces the one that a brought along, and "own" is not counted.
    // Nothing waits any more when b comes, so b keeps its own with its Persistent flag.
    EXPECT_EQ(Chain(data), "pending@0|kept@1");
    EXPECT_TRUE(data.GetItemCheckpoint(1)->Persistent);
    EXPECT_EQ(data.CheckpointCount, 2);
    EXPECT_EQ(CheckRVDataInvariants(data), "");
}

TEST(RVDataCheckpointTest, AnItemThatRefusesInsertionLeavesItsCheckpointWaiting) {
    TTestRVData data;
    data.AddTextItem("a", 0, 0);
    data.AddCheckpoint("cp", false, 0);
    data.RefuseInserting = true;
    EXPECT_THROW(data.AddTextItem("b", 0, 0), Exception);
    data.RefuseInserting = false;
    EXPECT_EQ(data.ItemCount(), 1);
    // The checkpoint must not be lost with the refused item: it waits again and goes to the next
    // item that is accepted, which is c at 1.
    EXPECT_EQ(Chain(data), "+cp");
    EXPECT_EQ(CheckRVDataInvariants(data), "");
    data.AddTextItem("c", 0, 0);
    EXPECT_EQ(Chain(data), "cp@1");
}

TEST(RVDataCheckpointTest, DeletingAndClearingFreeCheckpoints) {
    TTestRVData data;
    for (const char* name : {"a", "b", "c", "d"}) {
        data.AddCheckpoint(name, false, 0);
        data.AddTextItem(name, 0, 0);
    }
    data.AddCheckpoint("end", false, 0);
    data.Actions.clear();
    // The arguments are a first item and a count, so b and c go and d moves from 3 to 1. Their
    // checkpoints leave the chain with them; a, d and the waiting one make 3.
    data.DeleteItems(1, 2);
    EXPECT_EQ(Chain(data), "a@0|d@1+end");
    EXPECT_EQ(data.CheckpointCount, 3);
    EXPECT_EQ(data.Actions, (std::vector<AnsiString>{"destroying b", "destroying c"}));
    EXPECT_EQ(CheckRVDataInvariants(data), "");
    data.DeleteItems(1, 100); // cut to the end
    data.DeleteItems(5, 1);   // beyond the end: nothing
    EXPECT_EQ(ItemTexts(data), "a");
    EXPECT_EQ(Chain(data), "a@0+end");
    // Clear resets what describes the contents, such as the continued paragraph and list, but
    // keeps rvdsReadingBlock, which is about an operation under way.
    data.StateBits = rvdsContinuesPrevPara | rvdsReadingBlock;
    data.ContinuedListNo = 3;
    data.Clear();
    EXPECT_EQ(data.ItemCount(), 0);
    EXPECT_EQ(data.CheckpointCount, 0);
    EXPECT_EQ(Chain(data), "");
    EXPECT_EQ(data.StateBits, TRVDataStates(rvdsReadingBlock));
    EXPECT_EQ(data.ContinuedListNo, -1);

    // A document without items can still have a waiting checkpoint, so Clear has to free it even
    // when there are no items to delete.
    data.AddCheckpoint("lonely", false, 0);
    data.Clear();
    EXPECT_EQ(data.CheckpointCount, 0);
    EXPECT_EQ(data.PendingCheckpoint, nullptr);
}

TEST(RVDataCheckpointTest, ChainInItemOrder) {
    TTestRVData data;
    for (int i = 0; i < 6; ++i) {
        if (i % 2) data.AddCheckpoint(IntToStr(i), false, 0);
        data.AddTextItem("x", 0, 0);
    }
    data.UpdateCheckpointItemNos();
    // Items 1, 3 and 5 carry checkpoints named after them. The search is strict: the checkpoint on
    // item 1 does not count as being before 1, so the result is null, and 5 finds the one on 3.
    EXPECT_EQ(data.FindCheckpointBefore(1), nullptr);
    EXPECT_EQ(data.FindCheckpointBefore(2)->Name, "1");
    EXPECT_EQ(data.FindCheckpointBefore(5)->Name, "3");
    EXPECT_EQ(data.FindCheckpointBefore(6)->Name, "5");

    struct Case {
        int ItemNo;
        const char* Chain;
    } cases[] = {{0, "0|1|3|5"}, {4, "1|3|4|5"}, {5, "1|3|5|5"}, {-1, "1|3|5"}};
    for (const Case& c : cases) {
        // The checkpoint is on the stack and the chain keeps only a pointer to it, so it has to be
        // unlinked before the end of each pass.
        TRVCPInfo cp;
        cp.Name = IntToStr(c.ItemNo);
        // The place in the chain follows the item number: 4 goes between 3 and 5. A number that is
        // already there stands beside its equal, and -1 is not linked at all.
        data.InsertCheckpointInOrder(&cp, c.ItemNo);
        AnsiString names;
        for (const TRVCPInfo* p = data.CheckpointHead; p; p = p->Next)
            names += (names.empty() ? "" : "|") + p->Name;
        EXPECT_EQ(names, c.Chain) << c.ItemNo;
        if (c.ItemNo >= 0) data.UnlinkCheckpoint(&cp, false);
        // This is the second call for a linked checkpoint and the only one for -1, which was never
        // linked. Neither may disturb the chain.
        data.UnlinkCheckpoint(&cp, false); // twice leaves the chain alone
    }
    EXPECT_EQ(CheckRVDataInvariants(data), "");
}

TEST(RVDataCheckpointTest, CheckerFindsABrokenChain) {
    TTestRVData data;
    data.AddCheckpoint("a", false, 0);
    data.AddTextItem("x", 0, 0);
    data.AddCheckpoint("b", false, 0);
    data.AddTextItem("y", 0, 0);
    ASSERT_EQ(CheckRVDataInvariants(data), "");
    // The chain has two checkpoints, so the head is not its end. Two things are broken here on
    // purpose: the report lists both, with "; " between them.
    data.CheckpointTail = data.CheckpointHead;
    data.CheckpointCount = 5;
    EXPECT_EQ(CheckRVDataInvariants(data), "the checkpoint tail is not the last checkpoint; "
                                           "CheckpointCount is 5, not 2");
}

} // namespace

namespace {

TEST(RVDataItemNoTest, AnItemIsFoundWhereItStoodOrNearby) {
    TTestRVData data;
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i)
        data.AddTextItem("x", 0, 0);
    // Three items come in front: every other item stands three further on.
    for (int i = 0; i < 3; ++i)
        data.ItemList->InsertObject(0, "y", std::make_unique<TRVTextItemInfo>(&data));
    // The counter is read as a difference, so the steps of earlier searches do not matter. With
    // 2003 items the limit is about 16,000 steps, while walking from the front for each item would
    // take about two million.
    int64_t before = data.ItemList->SearchSteps();
    for (int i = data.ItemCount() - 1; i >= 0; --i)
        ASSERT_EQ(data.GetItemNo(data.GetItem(i)), i);
    // A few comparisons each, not a walk of the list.
    EXPECT_LT(data.ItemList->SearchSteps() - before, 8 * int64_t(data.ItemCount()));
    EXPECT_EQ(data.GetItemNo(nullptr), -1);
    // This item was made for the same document but not put into it, so it must not be found
    // either.
    TRVTextItemInfo stranger(&data);
    EXPECT_EQ(data.GetItemNo(&stranger), -1);
}

} // namespace

namespace {

// An item that counts how many of its kind are alive.
class TCountedListItem : public TRVTextItemInfo {
public:
    // The item keeps a reference to the counter, so the counter has to outlive every item. That is
    // why the test declares it outside the block that holds the list.
    TCountedListItem(TCustomRVData* Data, int& Live) : TRVTextItemInfo(Data), FLive(Live) { ++FLive; }
    ~TCountedListItem() override { --FLive; }

private:
    int& FLive;
};

// Random edits of all kinds, far apart and near each other, against a plain
// vector of the same entries: every entry keeps its text and item in order,
// and items leave the world exactly when they leave the list.
TEST(RVItemListTest, EditsAnywhereKeepEntriesInOrder) {
    TTestRVData data;
    int live = 0;
    {
        TRVItemList list;
        // The pointers here own nothing; they only record which item belongs to which entry. Null
        // stands for an entry whose item was taken out.
        std::vector<std::pair<AnsiString, TCustomRVItemInfo*>> model;
        // The fixed seed gives the same edits on each run, so a step number in a failure message
        // can be reached again.
        std::mt19937 random(7);
        // The result is from 0 to Below - 1. A Below of 0 is treated as 1, which avoids a division
        // by zero.
        auto pick = [&](int Below) { return int(random() % unsigned(std::max(Below, 1))); };
        int made = 0;
        auto make = [&] { return std::make_unique<TCountedListItem>(&data, live); };
        auto expectSame = [&](int Step) {
            ASSERT_EQ(list.Count(), int(model.size())) << "step " << Step;
            for (int i = 0; i < list.Count(); ++i) {
                ASSERT_EQ(list.Strings(i), model[std::size_t(i)].first) << "step " << Step << ", entry " << i;
                ASSERT_EQ(list.Objects(i), model[std::size_t(i)].second)
                    << "step " << Step << ", entry " << i;
            }
            // Entries without an item do not count. Comparing the rest with the live counter after
            // each step catches both an item that was freed too early and one that was left
            // behind.
            int owned = 0;
            for (const auto& e : model)
                owned += e.second != nullptr;
            ASSERT_EQ(live, owned) << "step " << Step;
        };
        for (int step = 0; step < 3000; ++step) {
            const int count = list.Count();
            switch (pick(10)) {
            case 0: {
                auto item = make();
                // The pointer is noted before the item is moved away, and made is raised only in
                // the second use, so the model and the list get the same name.
                model.emplace_back("a" + std::to_string(made), item.get());
                EXPECT_EQ(list.AddObject("a" + std::to_string(made++), std::move(item)), count);
                break;
            }
            case 1:
            case 2: {
                // Mostly next to the last edit, now and then far from it.
                const int at = pick(count + 1);
                auto item = make();
                model.emplace(model.begin() + at, "i" + std::to_string(made), item.get());
                list.InsertObject(at, "i" + std::to_string(made++), std::move(item));
                break;
            }
            case 3:
                if (count) {
                    // The run always has at least one entry and stays inside the list: with 10
                    // entries and a start of 8, n is 1 or 2.
                    const int at = pick(count), n = 1 + pick(std::min(count - at, 4));
                    model.erase(model.begin() + at, model.begin() + at + n);
                    list.DeleteRange(at, n);
                }
                break;
            case 4:
                if (count) {
                    // A run moved elsewhere, as pasting staged items does.
                    const int at = pick(count), n = 1 + pick(std::min(count - at, 5));
                    // The entries leave the list with their items, which stay alive in run, so the
                    // live count does not change on the way.
                    std::vector<TRVItemList::TMovedEntry> run = list.TakeRange(at, n);
                    ASSERT_EQ(int(run.size()), n);
                    std::vector<std::pair<AnsiString, TCustomRVItemInfo*>> taken(model.begin() + at,
                                                                                 model.begin() + at + n);
                    model.erase(model.begin() + at, model.begin() + at + n);
                    // The target place is chosen after the run has been taken out, so it is a
                    // place in the shorter list, and its end is allowed too.
                    const int to = pick(int(model.size()) + 1);
                    model.insert(model.begin() + to, taken.begin(), taken.end());
                    list.InsertRange(to, run);
                    EXPECT_TRUE(run.empty());
                }
                break;
            case 5:
                if (count) {
                    const int at = pick(count);
                    model[std::size_t(at)].first = "s" + std::to_string(step);
                    list.SetString(at, "s" + std::to_string(step));
                }
                break;
            case 6:
                if (count) {
                    // Taken out and freed by the caller; the entry stays.
                    const int at = pick(count);
                    // The text entry stays in place with a null item, so later edits also meet
                    // entries that own nothing. Freeing the item at once lowers the live count in
                    // the same step.
                    list.ReleaseObject(at).reset();
                    model[std::size_t(at)].second = nullptr;
                }
                break;
            case 7:
                if (count) {
                    const int at = pick(count);
                    model[std::size_t(at)].first += "+" + std::to_string(step);
                    list.AppendString(at, "+" + std::to_string(step));
                }
                break;
            case 8:
                // Room made for a guessed run, large or small, anywhere; now
                // and then given back before the edits use it up.
                list.ReserveAt(pick(count + 1), pick(300));
                if (pick(2)) list.ReleaseUnusedRoom();
                break;
            default:
                if (count) {
                    const int at = pick(count);
                    // Entries whose item was released have nothing to look for and are passed
                    // over.
                    if (TCustomRVItemInfo* item = model[std::size_t(at)].second) {
                        EXPECT_EQ(list.IndexOfObject(item), at);
                    }
                }
                break;
            }
            expectSame(step);
            // A fatal check inside the lambda returns only from the lambda, so the test has to ask
            // for it here or it would run on with a list that no longer matches.
            if (HasFatalFailure()) return;
        }
        EXPECT_THROW(list.Strings(list.Count()), EZoroZudoError);
        // Inserting at Count is allowed, as the edits above do; one beyond it is the first place
        // that is refused.
        EXPECT_THROW(list.InsertObject(list.Count() + 1, "", nullptr), EZoroZudoError);
        EXPECT_THROW(list.ReserveAt(list.Count() + 1, 8), EZoroZudoError);
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(live, 0);
        list.AddObject("again", make());
        EXPECT_EQ(list.Strings(0), "again");
    }
    // The list frees what it still holds.
    EXPECT_EQ(live, 0);
}

} // namespace
