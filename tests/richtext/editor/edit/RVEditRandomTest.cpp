// Random sequences of typing, Enter, Backspace, Delete, caret moves,
// selections, style changes, undo and redo: after every step the document,
// layout and caret invariants hold and the partial re-formats equal a whole
// format; undoing everything gives the starting document, redoing it all
// the last one.
#include <random>

#include "RVEditOpsFixture.h"

namespace {

class RVEditRandomTest : public RVEditOpsTest {
protected:
    int Random(int N) { return std::uniform_int_distribution<int>(0, N - 1)(Rng); }

    void RandomCaret() {
        int item = Random(Data->ItemCount());
        int offs =
            Data->ItemStartOffset(item) + Random(Data->ItemEndOffset(item) - Data->ItemStartOffset(item) + 1);
        Data->SetCaretAt(item, offs);
    }

    void RandomSelection() {
        int a = Random(Data->ItemCount()), b = Random(Data->ItemCount());
        auto offs = [&](int Item) {
            return Data->ItemStartOffset(Item) +
                   Random(Data->ItemEndOffset(Item) - Data->ItemStartOffset(Item) + 1);
        };
        int ao = offs(a), bo = offs(b);
        Data->SetSelectionBounds(a, ao, b, bo);
        if (Tracing) fprintf(stderr, "  select %d:%d-%d:%d\n", a, ao, b, bo);
    }

    // One step; its name for the trace. Keys go as the control sends them:
    // a selection is deleted first, or dropped before a caret move.
    std::string Step() {
        int kind = Random(14);
        bool editKey = kind >= 1 && kind <= 5;
        if (editKey && Data->SelectionExists()) {
            Data->DeleteSelection();
            // Undo shows the state between the deletion and the key's own
            // change, so it is checked as well.
            if (kind == 4 || kind == 5 || !std::string(CheckEditInvariants(*Data)).empty())
                return "delete the selection by a key";
        } else if (kind == 0 || kind == 6 || kind == 13) {
            Data->Deselect(false);
        }
        switch (kind) {
        case 0:
            RandomCaret();
            return "caret";
        case 1:
        case 2: {
            Data->CurrentTextStyle = Random(2);
            const char* chars = "abc de";
            char ch = chars[Random(6)];
            Data->TypeText(AnsiString(1, ch), ch);
            return "type";
        }
        case 3:
            if (Data->PressEnter(Random(3) == 0, false)) Data->Changed();
            return "enter";
        case 4:
        case 5: {
            // The key tells a change only when the document changed.
            const std::vector<std::string> before = ItemStates(*Data);
            bool changed = kind == 4 ? Data->PressBackspace(Random(3) == 0, false, false)
                                     : Data->PressDelete(false, false);
            EXPECT_EQ(changed, ItemStates(*Data) != before);
            if (changed) Data->Changed();
            return kind == 4 ? "backspace" : "delete";
        }
        case 6:
            switch (Random(6)) {
            case 0:
                Data->MoveCaretLeft(false, Random(2));
                break;
            case 1:
                Data->MoveCaretRight(false, Random(2));
                break;
            case 2:
                Data->MoveCaretUp(false, false);
                break;
            case 3:
                Data->MoveCaretDown(false, false);
                break;
            case 4:
                Data->MoveCaretHome(Random(2));
                break;
            default:
                Data->MoveCaretEnd(Random(2));
                break;
            }
            return "move";
        case 7:
            RandomSelection();
            Data->DeleteSelection();
            return "delete selection";
        case 8:
            RandomSelection();
            Data->ApplyTextStyleToSelection(Random(3) == 0 ? 8 : Random(2), 1, Random(4) == 0);
            return "text style";
        case 9:
            RandomSelection();
            Data->BeginUndoGroup(rvutPara);
            Data->ApplyParaStyleToSelection(Random(3), 0);
            return "paragraph style";
        case 10:
        case 11:
            if (Data->CanUndo()) Data->Undo();
            return "undo";
        case 12:
            if (Data->CanRedo()) Data->Redo();
            return "redo";
        default: {
            // A picture at the caret, as the control's insertion does.
            auto picture = std::make_unique<TRVGraphicItemInfo>(Data.get());
            picture->ImageWidth = 8 + Random(30);
            picture->ImageHeight = 5 + Random(20);
            picture->Spacing = 0;
            Data->BeginUndoGroup(rvutInsert);
            AnsiString text, split;
            Data->InsertItemAtCaret(std::move(picture), text, false, false, false, split);
            Data->Changed();
            return "picture";
        }
        }
    }

    // Steps of one seeded sequence, the document checked after every
    // CheckEvery-th step; false when a fault was reported.
    bool RunSteps(unsigned Seed, int Steps, int CheckEvery) {
        Rng.seed(Seed);
        std::string trace;
        for (int step = 0; step < Steps; ++step) {
            trace = "seed " + std::to_string(Seed) + " step " + std::to_string(step) + ": ";
            if (Tracing)
                fprintf(stderr, "%s caret %s, styles %d/%d\n", Doc().c_str(), Caret().c_str(),
                        int(Data->CurrentTextStyle), int(Data->CurrentParaStyle));
            try {
                trace += Step();
                if (Tracing) fprintf(stderr, "  %s\n", trace.c_str());
            } catch (const std::exception& e) {
                ADD_FAILURE() << trace << " raised: " << e.what() << "\n" << Doc();
                return false;
            }
            if ((step + 1) % CheckEvery != 0 && step + 1 != Steps) continue;
            SCOPED_TRACE(trace);
            std::string faults = std::string(CheckEditInvariants(*Data));
            if (!faults.empty()) {
                ADD_FAILURE() << trace << " " << faults << "\n" << Doc();
                return false;
            }
            try {
                Check();
            } catch (const std::exception& e) {
                ADD_FAILURE() << trace << " raised in the check: " << e.what() << "\n" << Doc();
                return false;
            }
            if (HasFailure()) {
                ADD_FAILURE() << trace << "\n" << Doc();
                return false;
            }
        }
        return true;
    }

    std::mt19937 Rng;
    // RV_TRACE=1 prints every step of a failing sequence by hand.
    bool Tracing = getenv("RV_TRACE") != nullptr;
};

TEST_F(RVEditRandomTest, EverySequenceKeepsTheDocumentSoundAndUndoesToTheStart) {
    // RV_SEEDS runs more sequences by hand.
    unsigned seeds = getenv("RV_SEEDS") ? unsigned(atoi(getenv("RV_SEEDS"))) : 200;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        SetUp();
        Build({"The first paragraph of some words", "+bold#1", "second", "[*]", "+listed", "^third one",
               "+[pic]", "+tail", "[br]", "[*]", "+more"});
        if (!RunSteps(seed, 80, 1)) return;
        SCOPED_TRACE("seed " + std::to_string(seed));
        Data->Deselect(false);
        // Steps undone last are no part of the end document.
        Data->RedoList->Clear();
        RoundTrip();
        if (HasFailure()) return;
    }
}

// Thousands of lines, edited anywhere: several edits in a row move what
// lies below them before anything reads it all again.
TEST_F(RVEditRandomTest, EditsAllOverALongDocumentEqualAWholeFormat) {
    unsigned seeds = getenv("RV_SEEDS") ? unsigned(atoi(getenv("RV_SEEDS"))) / 20 + 1 : 3;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        SetUp();
        std::vector<std::string> items = {"The first paragraph of some words", "+bold#1", "[*]", "+listed"};
        for (int i = 0; i < 2500; ++i)
            items.push_back(i % 7 == 0 ? "+[pic]"
                                       : (i % 3 ? "para " : "^long para a b c d e f g h i j k ") +
                                             std::to_string(i));
        Build(items);
        if (!RunSteps(seed, 150, 10)) return;
        SCOPED_TRACE("seed " + std::to_string(seed));
        Data->Deselect(false);
        Data->RedoList->Clear();
        RoundTrip();
        if (HasFailure()) return;
    }
}

} // namespace
