// Edits that change a numbered list: the markers after the change are
// renumbered and laid out again as a whole format lays them out, also
// where a number gains or loses a digit, and undo and redo do the same.
#include "RVEditOpsFixture.h"
#include "richtext/engine/items/RVLabelItem.h"

namespace {

// Each list item takes two document items, a marker and the text that continues its paragraph. The
// item arithmetic of the helpers and the edits depends on that pairing.
class RVListNumberingTest : public RVEditOpsTest {
protected:
    // Ten items of a decimal list ("1." .. "10.", 8 pixels a character, no
    // indent), each with the text "ab", item Empty (1-based) empty.
    void BuildList(int Empty = 0) {
        TRVListLevel& level = *Style->ListStyles().GetItem(0)->Levels().GetItem(0);
        level.ListType = rvlstDecimal;
        level.FormatString = "%0:s.";
        level.FirstIndent = 0;
        level.LeftIndent = 0;
        std::vector<std::string> items;
        for (int n = 1; n <= 10; ++n) {
            items.push_back("[*]");
            // The "+" makes the text continue the marker's paragraph. A bare "+" gives an empty
            // text item, so an empty list item still has two document items.
            items.push_back(n == Empty ? "+" : "+ab");
        }
        Build(items);
    }

    // The text item of list item N.
    static int TextOf(int N) { return 2 * N - 1; }

    // Joins the shown numbers of the markers in document order, skipping every other kind of item.
    // A marker lost, added or left with its old number changes the string.
    std::string Numbers() const {
        std::string out;
        for (int i = 0; i < Data->ItemCount(); ++i)
            if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&Data->LiveItem(i)))
                out += (out.empty() ? "" : " ") + marker->DisplayString;
        return out;
    }

    // Filled by the case loop before the list is built. The paste edit captures the fixture, not
    // the bytes, so it reads them only when it runs.
    AnsiString Pasted;

    void SelectItems(int From, int FromOffs, int To, int ToOffs) {
        Data->SetSelectionBounds(From, FromOffs, To, ToOffs);
    }

    // The group is opened first and group mode set after it, so the deletion and the insertion
    // join that one undo step. The stream goes back to 0 because writing leaves it at its end,
    // where nothing is left to read.
    void PasteRvf(const AnsiString& Rvf) {
        TRVMemoryStream stream;
        stream.WriteBuffer(Rvf.data(), int64_t(Rvf.size()));
        stream.SetPosition(0);
        Data->BeginUndoGroup(rvutInsert);
        Data->SetUndoGroupMode(true);
        Data->DeleteSelection();
        EXPECT_TRUE(Data->InsertRvfAtCaret(stream));
        Data->SetUndoGroupMode(false);
    }

    // As in PasteRvf, group mode keeps the inserted lines with their new markers in a single undo
    // step.
    void InsertText(const AnsiString& Text) {
        Data->BeginUndoGroup(rvutInsert);
        Data->SetUndoGroupMode(true);
        Data->InsertText(Text, true, false);
        Data->SetUndoGroupMode(false);
    }
};

struct TListEditCase {
    const char* Name;
    int Empty; // the list item left empty, 0 none
    std::function<void()> Edit;
    const char* Numbers;
    std::vector<std::string> Pasted = {}; // a document for the edit to paste
};

constexpr const char* Eleven = "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11.";
constexpr const char* Nine = "1. 2. 3. 4. 5. 6. 7. 8. 9.";

// The edits sit at items 7 and 8, so the number that changes its length stands further down, out
// of the edit's own paragraph: one marker fewer turns "10." into "9.", one more turns "9." into
// "10.".
TEST_F(RVListNumberingTest, TheMarkersAfterAnEditAreLaidOutAsAWholeFormatLaysThemOut) {
    auto enter = [this](int Item, int Offs) {
        // Item and Offs are captured by value because the returned edit runs long after this call
        // has ended. In the text "ab" offset 1 is before the "a", 2 between the letters and 3
        // after the "b".
        return [=, this] {
            Data->SetCaretAt(Item, Offs);
            EXPECT_TRUE(Data->PressEnter(false, false));
        };
    };
    const TListEditCase cases[] = {
        {"Enter at the end of an item", 0, enter(TextOf(8), 3), Eleven},
        {"Enter at the start of an item's text", 0, enter(TextOf(8), 1), Eleven},
        {"Enter in the middle of an item", 0, enter(TextOf(8), 2), Eleven},
        {"Enter in an empty item leaves the list", 8, enter(TextOf(8), 1), Nine},
        {"Backspace at an item's start removes its marker", 0,
         [this] {
             // Offset 1 is the start of the text, right after the marker. Without that marker the
             // old items 9 and 10 become 8 and 9.
             Data->SetCaretAt(TextOf(8), 1);
             Data->PressBackspace(false, false, false);
         },
         Nine},
        {"Delete at an item's end joins the next item", 0,
         [this] {
             Data->SetCaretAt(TextOf(7), 3);
             Data->PressDelete(false, false);
         },
         Nine},
        {"Delete on an empty item removes it with its marker", 7,
         [this] {
             // In an empty text offset 1 is both start and end, so this Delete meets an item with
             // nothing in it to delete.
             Data->SetCaretAt(TextOf(7), 1);
             Data->PressDelete(false, false);
         },
         Nine},
        {"a selection across two items deleted", 0,
         [this] {
             // From between the letters of item 7 to between those of item 8: the marker of item 8
             // lies inside the selection and goes with it.
             SelectItems(TextOf(7), 2, TextOf(8), 2);
             EXPECT_TRUE(Data->DeleteSelection());
         },
         Nine},
        {"lines of text pasted into an item", 0,
         [this] {
             Data->SetCaretAt(TextOf(8), 3);
             // Three lines add two markers, since one of them needs no new item: 10 + 2 gives 12.
             InsertText("x\ny\nz");
         },
         "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11. 12."},
        {"list items pasted into an item",
         0,
         [this] {
             Data->SetCaretAt(TextOf(8), 3);
             // Two list items are pasted but only one marker is added, as the caret stands in an
             // item that already has its own.
             PasteRvf(Pasted);
         },
         Eleven,
         {"[*]", "+X", "[*]", "+Y"}},
    };
    for (const TListEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases run in one test, so each needs a fresh document and an empty undo list of its
        // own.
        SetUp();
        if (!c.Pasted.empty()) Pasted = Rvf(c.Pasted);
        BuildList(c.Empty);
        c.Edit();
        EXPECT_EQ(Numbers(), c.Numbers);
        Check();
        RoundTrip();
    }
}

TEST_F(RVListNumberingTest, ListItemsPastedIntoAnEmptyParagraphGoOnWithTheListBefore) {
    BuildList();
    // A second list style like the first but for its identity, as a pasted
    // document brings one.
    TRVListInfo* pastedList = Style->ListStyles().Add();
    // The ID is set after Assign, so nothing that Assign copies can replace it.
    pastedList->Assign(Style->ListStyles().GetItem(0));
    pastedList->SetListID(Style->ListStyles().GetItem(0)->ListID() + 1);
    auto source = std::make_unique<TTestEditData>(Style.get(), &Canvas, &Editor);
    for (const char* text : {"X", "Y"}) {
        // The markers use list 1, the style just added, so that the saved document names a list
        // other than that of the ten items.
        source->ApplyListMarker(-1, 1, 0, 1, false, 0);
        source->AddTextItem(text, 0, -1);
    }
    source->Format();
    TRVMemoryStream rvf;
    ASSERT_TRUE(source->SaveRvf(rvf, false, nullptr, clNone));
    // Both data objects were given the same Editor, so it is pointed at Data before the edits
    // begin.
    Editor.Data = Data.get();
    // An empty paragraph after the list takes the pasted items.
    Data->SetCaretAt(TextOf(10), 3);
    Data->BeginUndoGroup(rvutMiscTyping);
    Data->InsertEmptyTextItem(TextOf(10) + 1, 0, false, false, 0, 0);
    Data->Format();
    Start = Doc();
    StartStates = ItemStates(*Data);
    Data->SetCaretAt(TextOf(10) + 1, 1);
    PasteRvf(AnsiString(reinterpret_cast<const char*>(rvf.Memory()), size_t(rvf.Size())));
    // Items kept on the second list would start again at 1. The numbers 11 and 12 need them to be
    // taken into list 0, which the loop below confirms marker by marker.
    EXPECT_EQ(Numbers(), "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11. 12.");
    for (int i = 0; i < Data->ItemCount(); ++i)
        if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&Data->LiveItem(i))) {
            EXPECT_EQ(marker->ListNo, 0) << "item " << i;
        }
    Check();
}

// Numbered items of two lists (or two sequences) one after the other: an
// item taken out renumbers those of its own list after it, though an item
// of the other list comes first; undo and redo count alike.
TEST_F(RVListNumberingTest, AnItemTakenOutRenumbersItsListWhenAnotherListComesNext) {
    auto secondList = [this] {
        TRVListInfo* list = Style->ListStyles().Add();
        list->Assign(Style->ListStyles().GetItem(0));
        list->SetListID(Style->ListStyles().GetItem(0)->ListID() + 1);
    };
    auto seqNames = [this] {
        std::string out;
        for (int i = 0; i < Data->ItemCount(); ++i)
            if (auto* seq = dynamic_cast<const TRVSeqItemInfo*>(&Data->LiveItem(i)))
                out += (out.empty() ? "" : " ") + seq->SeqName + seq->Text;
        return out;
    };
    // Numbers is a function because one case reads markers and the other reads sequence items.
    struct TCase {
        const char* Name;
        std::function<void()> BuildIt;
        std::function<void()> Edit;
        std::function<std::string()> Numbers;
        const char* Expected;
    } cases[] = {
        {"a marker removed by Backspace",
         [&, this] {
             BuildList();
             secondList();
             // Items 2 and 4 go to the second list.
             for (int n : {2, 4})
                 static_cast<TRVMarkerItemInfo&>(Data->LiveItem(TextOf(n) - 1)).ListNo = 1;
             Data->RebuildNumberingLists();
             Data->Format();
             Start = Doc();
             StartStates = ItemStates(*Data);
         },
         [this] {
             // The numbers before are 1. 1. 2. 2. 3. 4. 5. 6. 7. 8., the second and fourth from
             // list 1. Without the first marker, item 3 becomes 1. and item 5 becomes 2., while
             // items 2 and 4 keep 1. and 2.
             Data->SetCaretAt(TextOf(1), 1);
             Data->PressBackspace(false, false, false);
         },
         [this] { return Numbers(); }, "1. 1. 2. 2. 3. 4. 5. 6. 7."},
        {"a sequence item deleted",
         [this] {
             Build({"x", "y", "z", "w"});
             for (int i = 0; i < 4; ++i) {
                 AnsiString text;
                 auto seq = std::make_unique<TRVSeqItemInfo>(Data.get(), i == 1 ? "b" : "a", rvseqDecimal, 0,
                                                             1, false);
                 seq->Inserting(Data.get(), text, false);
                 seq->SetContinuesParagraph(true);
                 // Each earlier insertion has moved the later texts on by one, so the item after
                 // text i goes to 2 * i + 1: for "z", i = 2, that is index 5.
                 Data->ItemList->InsertObject(2 * i + 1, text, std::move(seq));
                 Data->LiveItem(2 * i + 1).Inserted(Data.get(), 2 * i + 1);
             }
             Data->RebuildNumberingLists();
             Data->Format();
             Start = Doc();
             StartStates = ItemStates(*Data);
         },
         [this] {
             // The selection covers item 1, the first "a". The sequence reads a1 b1 a2 a3 before;
             // the next item is the "b", which keeps its 1, and the two "a" items after it count
             // down to 1 and 2.
             SelectItems(0, 1, 2, 0);
             EXPECT_TRUE(Data->DeleteSelection());
         },
         [&] { return seqNames(); }, "b1 a1 a2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        c.BuildIt();
        c.Edit();
        EXPECT_EQ(c.Numbers(), c.Expected);
        Check();
        RoundTrip();
    }
}

} // namespace
