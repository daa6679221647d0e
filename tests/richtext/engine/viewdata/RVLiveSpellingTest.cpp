// Live spelling without a window: the word rules, the marks a checker's
// answers leave, edits while the worker runs (no finding of an older text
// is ever applied), typing that rechecks only the changed word, stopping,
// and the wavy line the marks paint.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/testing/TestCanvases.h"
#include "richtext/engine/RVTestData.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/lines/RVWordPaint.h"
#include "richtext/engine/viewdata/ZoroZudoRVData.h"

namespace {

TEST(RVLiveSpellingWords, SplitAtTheDelimitersKeepingInnerApostrophes) {
    const AnsiString delimiters(RVDefaultDelimiters);
    // Each expected range is {start, length} with the start counted from 1: in "good badd" the
    // second word begins at character 6 and has 4 characters. Text made only of delimiters, like
    // empty text, gives no ranges.
    struct TCase {
        AnsiString Text;
        std::vector<TRVWordRange> Words;
    } cases[] = {
        {"", {}},
        {" .,;", {}},
        {"good badd", {{1, 4}, {6, 4}}},
        {"  two,  spaces. ", {{3, 3}, {9, 6}}},
        {"Ошибкка тут"_cp, {{1, 7}, {9, 3}}},
        {"северо-запад"_cp, {{1, 6}, {8, 5}}},
        {"don't stop", {{1, 5}, {7, 4}}},
        // The typographic apostrophe is one of the delimiters, yet stays
        // inside a word.
        {"don\x92t", {{1, 5}}},
        {"dogs' bark", {{1, 4}, {7, 4}}},
        {"dogs\x92", {{1, 4}}},
        {"'tis end'", {{2, 3}, {6, 3}}},
        {"rock'n'roll", {{1, 11}}},
        {"a''b", {{1, 4}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RVEnumWords(c.Text, delimiters), c.Words) << c.Text;
    // With a space as the only delimiter the hyphen is an ordinary character, so "a-b" stays one
    // word of 3. The default delimiters above split at the hyphen: "северо-запад" gives {1,6} and
    // {8,5}.
    EXPECT_EQ(RVEnumWords("a-b c", " "), (std::vector<TRVWordRange>{{1, 3}, {5, 1}})) << "own delimiters";
}

// The control side of a document without a window: the timers running and
// the repaints asked for are logged.
class TSpellHost : public IRVControlHost {
public:
    // Settings() and Events() hand out references to these objects, so a test that changes Config
    // or Handlers later changes what the engine reads at its next call.
    TRVControlSettings Config;
    TRVControlEvents Handlers;
    TObject Control;
    TFixedMetricsCanvas DrawCanvas;
    // Maps a timer's id to its interval, and holds an entry only between SetTimer and KillTimer.
    // Nothing here ever fires a timer: the tests play the clock by calling Timer() on the spelling
    // object.
    std::map<unsigned, unsigned> Timers;
    std::vector<TRect> Invalidated;
    int WholeRepaints = 0;

    // Without margins the text starts at x 0, which the pixel positions in the painting test count
    // on.
    TSpellHost() { Config.LeftMargin = Config.RightMargin = Config.TopMargin = Config.BottomMargin = 0; }
    TRVControlSettings& Settings() override { return Config; }
    TRVControlEvents& Events() override { return Handlers; }
    TObject* Sender() override { return &Control; }
    // Answers true although no window exists; the timers and repaints asked for end up in the
    // members of this class.
    bool HasWindow() const override { return true; }
    bool Destroying() const override { return false; }
    int ClientWidth() const override { return 300; }
    int ClientHeight() const override { return 200; }
    int HScrollPosition() const override { return 0; }
    int VScrollPosition() const override { return 0; }
    int VSmallStep() const override { return 10; }
    int DocumentAreaWidth() const override { return 300; }
    int DocumentAreaHeight() const override { return 200; }
    bool VScrollVisible() const override { return false; }
    void UpdateScrollBars(int, int, bool, bool) override {}
    void VScrollTo(int, bool) override {}
    void HScrollTo(int) override {}
    void SetVSmallStep(int) override {}
    TCanvas* Canvas() override { return &DrawCanvas; }
    void Invalidate() override { ++WholeRepaints; }
    void InvalidateRect(const TRect& R) override { Invalidated.push_back(R); }
    void Update() override {}
    void SetFocus() override {}
    bool FocusNextControl(bool) override { return false; }
    void SetCursor(TCursor) override {}
    void ShowHint(const AnsiString&) override {}
    // Setting a timer that already runs replaces its interval, so there is at most one entry for
    // an id.
    void SetTimer(unsigned Id, unsigned Milliseconds) override { Timers[Id] = Milliseconds; }
    void KillTimer(unsigned Id) override { Timers.erase(Id); }
};

// A viewer's document with a checker that rejects the words in Wrong and
// logs every word it is asked about. Words starting with "wait" hold the
// worker until Release.
struct TSpellFixture {
    // Members are destroyed in reverse order, so the style sheet and the host must stay declared
    // before Data, which refers to both.
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TSpellHost Host;
    TZoroZudoRVData Data{Host};
    // The checker reads this on the worker's thread, while tests assign it without taking Lock.
    // Change it only while no worker runs: before Start, or after Settle.
    std::set<AnsiString> Wrong;
    // Guards Asked, which the worker appends to and the test thread takes.
    std::mutex Lock;
    std::vector<AnsiString> Asked;
    // The checker sets Reached once it is about to wait, and the test sets Released to let it go
    // on. A promise can be set only once, so a fixture can hold its worker a single time.
    std::promise<void> Reached, Released;
    // Shared, because the checker waits on it while the destructor and a test poll it. Its
    // initializer uses Released, so it has to be declared after it.
    std::shared_future<void> Release = Released.get_future().share();
    // Read by the worker.
    std::atomic<bool> Holding = false;

    TSpellFixture() {
        Host.Config.Style = Style.get();
        Host.Handlers.OnSpellingCheck = [this](TObject* Sender, const AnsiString& Word, int StyleNo,
                                               bool& Misspelled) {
            EXPECT_EQ(Sender, &Host.Control);
            if (Word.starts_with("wait") && Holding) {
                // Cleared before the signal, so a later "wait" word neither blocks nor sets
                // Reached a second time, which would throw.
                Holding = false;
                Reached.set_value();
                Release.wait();
            }
            // Taken only after the wait, so a held worker never keeps Lock from the test thread.
            std::lock_guard lock(Lock);
            // Style 0 is logged as the bare word and other styles with their number, as in
            // "wrng@1". The lookup in Wrong uses the bare word in both cases.
            Asked.push_back(StyleNo ? Word + "@" + IntToStr(StyleNo) : Word);
            Misspelled = Wrong.count(Word) > 0;
        };
    }
    // The worker goes before the promises it may wait on.
    ~TSpellFixture() {
        // A test that ends early, say on a failed ASSERT, may leave the worker held, and Stop
        // would then wait for it forever. The poll with a zero timeout avoids setting the promise
        // twice, which throws.
        if (Release.wait_for(std::chrono::seconds(0)) != std::future_status::ready) Released.set_value();
        Spelling().Stop();
    }
    TRVLiveSpelling& Spelling() { return Data.LiveSpelling(); }
    // The worker finishes and the timer marks what it found.
    void Settle() {
        // Waiting first makes the outcome repeatable: the tick that follows takes the findings of
        // a finished worker and not whatever part happens to be ready.
        Spelling().WaitForWorker();
        Spelling().Timer();
    }
    // After an edit: the pause ends, a pass runs and its findings are marked.
    void AfterPause() {
        Spelling().Timer();
        Settle();
    }
    std::vector<AnsiString> TakeAsked() {
        std::lock_guard lock(Lock);
        // Leaves the log empty, so each call returns only the words asked about since the previous
        // one.
        return std::exchange(Asked, {});
    }
};

// Every text item of Data as "text[start+length...]", with "?" for one
// not checked yet, joined by "|".
AnsiString Marks(TCustomRVData& Data) {
    AnsiString out;
    // The enumeration also enters the cells of boxes, so D may be a nested document. ItemNo counts
    // within D, and the text has to be read from D, not from Data.
    Data.EnumItems([&](TCustomRVData& D, int ItemNo, bool&) {
        TCustomRVItemInfo& item = *D.GetItem(ItemNo);
        // Negative style numbers belong to items that are not text, such as the box itself; the
        // texts in its cells are still visited.
        if (item.StyleNo < 0) return;
        if (!out.empty()) out += "|";
        out += D.GetItemText(ItemNo);
        if (item.WordPainters)
            for (int i = 0; i < item.WordPainters->Count(); ++i) {
                // Marks are written in the order the list holds them, not by position in the text,
                // so expected strings depend on the order in which they were added.
                const TRVWordPainter& p = *item.WordPainters->Get(i);
                out += "[" + IntToStr(p.WordStart) + "+" + IntToStr(p.WordLength) + "]";
            }
        if (!(item.ItemState & rvisSpellChecked)) out += "?";
    });
    return out;
}

TEST(RVLiveSpelling, MarksTheWordsTheCheckerRejectsInEveryDocument) {
    TSpellFixture f;
    f.Style->TextStyles().Add();
    f.Wrong = {"badd", "Ошибкка"_cp, "wrng"};
    f.Data.AddTextItem("good badd", 0, 0);
    TTestBoxItem& box = AddBox(f.Data, 2);
    box.Cells[0]->AddTextItem("Ошибкка тут"_cp, 0, 0);
    box.Cells[1]->AddTextItem("fine", 0, 0);
    f.Data.AddTextItem("wrng", 1, 0);
    ASSERT_TRUE(f.Spelling().Start());
    EXPECT_EQ(f.Host.Timers[RVLiveSpellingTimer], RVLiveSpellingInterval);
    f.Settle();
    EXPECT_EQ(Marks(f.Data), "good badd[6+4]|"_cp + "Ошибкка тут"_cp + "[1+7]|fine|wrng[1+4]");
    // The words come in document order, with those of the box's cells between the items around it.
    // Only "wrng" carries a suffix, as its item uses style 1.
    EXPECT_EQ(f.TakeAsked(),
              (std::vector<AnsiString>{"good", "badd", "Ошибкка"_cp, "тут"_cp, "fine", "wrng@1"}));
    EXPECT_FALSE(f.Host.Timers.count(RVLiveSpellingTimer)) << "nothing left to take";
    // Starting again clears the marks and asks about every word anew.
    f.Wrong = {"good"};
    ASSERT_TRUE(f.Spelling().Start());
    f.Settle();
    EXPECT_EQ(Marks(f.Data), "good badd[1+4]|"_cp + "Ошибкка тут"_cp + "|fine|wrng");
    EXPECT_EQ(f.TakeAsked().size(), 6u);
}

TEST(RVLiveSpelling, LeavesAddressesAndSymbolsUnasked) {
    TSpellFixture f;
    TFontInfo& link = *f.Style->TextStyles().Add();
    link.Jump = true;
    f.Style->TextStyles().Add()->Charset = 2;
    f.Wrong = {"click", "abc"};
    f.Data.AddTextItem("http://example.com/badd", 1, 0);
    // A mark planted by hand on the address: Start has to clear it even though the item's words
    // are never asked about.
    f.Data.GetItem(0)->AddMisspelling(1, 4);
    f.Data.AddTextItem("click", 1, 0);
    f.Data.AddTextItem("abc", 2, 0);
    ASSERT_TRUE(f.Spelling().Start());
    f.Settle();
    // Being a link does not exempt a text: "click" has the same style as the address and is
    // marked. The items left unasked still count as checked, hence no "?".
    EXPECT_EQ(Marks(f.Data), "http://example.com/badd|click[1+5]|abc");
    EXPECT_EQ(f.TakeAsked(), std::vector<AnsiString>{"click@1"});
}

TEST(RVLiveSpelling, StartsOnlyOnATopLevelDocumentWithAHandlerAndAStyleSheet) {
    struct TCase {
        const char* Name;
        std::function<void(TSpellHost&)> Change;
    } cases[] = {
        {"not top-level", [](TSpellHost& h) { h.Config.Flags &= ~rvflRoot; }},
        {"no handler", [](TSpellHost& h) { h.Handlers.OnSpellingCheck = nullptr; }},
        {"no style sheet", [](TSpellHost& h) { h.Config.Style = nullptr; }},
    };
    for (const TCase& c : cases) {
        TSpellFixture f;
        f.Data.AddTextItem("badd", 0, 0);
        // Planted by hand, so that a refused Start that cleared the marks anyway would show up
        // below.
        f.Data.GetItem(0)->AddMisspelling(1, 4);
        c.Change(f.Host);
        EXPECT_FALSE(f.Spelling().Start()) << c.Name;
        EXPECT_FALSE(f.Spelling().Active()) << c.Name;
        EXPECT_TRUE(f.Host.Timers.empty()) << c.Name;
        EXPECT_EQ(Marks(f.Data), "badd[1+4]?") << c.Name << ": the marks stay";
        // The edits of a document without live spelling change nothing.
        f.Spelling().TextInserted(f.Data, 0, 1, 'x');
        EXPECT_TRUE(f.Host.Timers.empty()) << c.Name;
    }
    // A style sheet taken away while it runs leaves nothing to check.
    TSpellFixture f;
    f.Wrong = {"badd"};
    f.Data.AddTextItem("badd", 0, 0);
    ASSERT_TRUE(f.Spelling().Start());
    f.Settle();
    f.Spelling().RecheckFrom(f.Data, 0);
    f.Host.Config.Style = nullptr;
    f.AfterPause();
    // The old mark is gone, and as the pass had no style sheet to work with, the item stays
    // unchecked.
    EXPECT_EQ(Marks(f.Data), "badd?");
    EXPECT_TRUE(f.Host.Timers.empty());
}

TEST(RVLiveSpelling, NeverMarksATextThatChangedWhileTheWorkerChecked) {
    struct TCase {
        const char* Name;
        std::function<void(TSpellFixture&)> Edit;
        AnsiString Released;   // when the worker's findings are taken
        AnsiString AfterPause; // and after the pass that follows the pause
    } cases[] = {
        {"typed into the first item",
         [](TSpellFixture& f) {
             f.Data.ItemList->SetString(0, "waits badd");
             f.Spelling().TextInserted(f.Data, 0, 5, 's');
         },
         "waits badd?|badd?|badd?", "waits badd[7+4]|badd[1+4]|badd[1+4]"},
        {"changed without telling", [](TSpellFixture& f) { f.Data.ItemList->SetString(0, "wait bad"); },
         "wait bad?|badd[1+4]|badd[1+4]", "wait bad?|badd[1+4]|badd[1+4]"},
        {"the box removed",
         [](TSpellFixture& f) {
             f.Data.DeleteItems(1, 1);
             f.Spelling().DataRemoved(f.Data);
         },
         "wait badd?|badd?", "wait badd[6+4]|badd[1+4]"},
        // The first item is as it was; the others are not where they were.
        {"the box removed without telling", [](TSpellFixture& f) { f.Data.DeleteItems(1, 1); },
         "wait badd[6+4]|badd?", "wait badd[6+4]|badd?"},
    };
    for (const TCase& c : cases) {
        TSpellFixture f;
        f.Wrong = {"badd"};
        f.Data.AddTextItem("wait badd", 0, 0);
        AddBox(f.Data, 1).Cells[0]->AddTextItem("badd", 0, 0);
        f.Data.AddTextItem("badd", 0, 0);
        // Must be set before Start, since the worker may reach "wait", the first word of the
        // document, at once.
        f.Holding = true;
        ASSERT_TRUE(f.Spelling().Start());
        // From here on the worker is inside the checker, so the edit surely falls between the
        // start of the pass and its findings.
        f.Reached.get_future().wait();
        c.Edit(f);
        f.Released.set_value();
        // Taken before the pause ends, the worker's findings of the older
        // texts are all there is.
        f.Spelling().WaitForWorker();
        f.Spelling().ApplyResults();
        // A reported edit discards the findings of the whole pass, so every item shows "?". An
        // unreported one costs only the items whose text or place no longer matches: with "wait
        // bad" in the first item, the other two are still marked.
        EXPECT_EQ(Marks(f.Data), c.Released) << c.Name;
        f.AfterPause();
        // Reported edits are made good by the next pass. Unreported ones ask for no pass, so their
        // items stay at "?".
        EXPECT_EQ(Marks(f.Data), c.AfterPause) << c.Name;
    }
}

TEST(RVLiveSpelling, TypingRechecksOnlyTheChangedWord) {
    TSpellFixture f;
    f.Wrong = {"badd", "wrng", "goodx"};
    f.Data.AddTextItem("badd good wrng", 0, 0);
    ASSERT_TRUE(f.Spelling().Start());
    f.Settle();
    ASSERT_EQ(Marks(f.Data), "badd good wrng[1+4][11+4]");
    // Drops the words of the first full pass, so each step sees only its own.
    f.TakeAsked();
    // The steps build on each other: each one edits the text and marks the previous one left, so
    // their order matters.
    struct TStep {
        const char* Name;
        std::function<void(TSpellFixture&)> Edit;
        // Marks behind an edit move with the text: the "x" inserted at 10 shifts "wrng" from 11 to
        // 12. A new finding is added at the end of the list, which is why [6+5] follows [12+4].
        AnsiString Marks;
        std::vector<AnsiString> Asked;
        // True while an edited word that bore no mark waits for CheckModifiedWord. Editing a
        // marked word leaves it false, as that word is rechecked after the pause without waiting
        // for the caret.
        bool WordModified;
    } steps[] = {
        {"a letter typed into a correct word waits for the caret to leave it",
         [](TSpellFixture& f) {
             f.Data.ItemList->SetString(0, "badd goodx wrng");
             f.Spelling().TextInserted(f.Data, 0, 10, 'x');
         },
         "badd goodx wrng[1+4][12+4]",
         {},
         true},
        {"the caret leaves it: only that word is asked about",
         [](TSpellFixture& f) { f.Spelling().CheckModifiedWord(f.Data, 0); },
         "badd goodx wrng[1+4][12+4][6+5]",
         {"goodx"},
         false},
        {"a letter typed into a marked word removes its mark and rechecks it",
         [](TSpellFixture& f) {
             f.Data.ItemList->SetString(0, "baadd goodx wrng");
             f.Spelling().TextInserted(f.Data, 0, 2, 'a');
         },
         "baadd goodx wrng[13+4][7+5]",
         {"baadd"},
         false},
        {"a letter deleted from a word that holds no mark",
         [](TSpellFixture& f) {
             f.Data.ItemList->SetString(0, "badd goodx wrng");
             f.Spelling().TextDeleted(f.Data, 0, 2, 1);
         },
         "badd goodx wrng[12+4][6+5]",
         {},
         true},
        {"and rechecked when the caret leaves it",
         [](TSpellFixture& f) { f.Spelling().CheckModifiedWord(f.Data, 0); },
         "badd goodx wrng[12+4][6+5][1+4]",
         {"badd"},
         false},
        {"a space typed into a marked word splits it, both halves are asked about",
         [](TSpellFixture& f) {
             f.Data.ItemList->SetString(0, "badd go odx wrng");
             f.Spelling().TextInserted(f.Data, 0, 8, ' ');
         },
         "badd go odx wrng[13+4][1+4]",
         {"go", "odx"},
         false},
        {"the item checked again from scratch",
         [](TSpellFixture& f) { f.Spelling().RecheckFrom(f.Data, 0); },
         "badd go odx wrng[1+4][13+4]",
         {"badd", "go", "odx", "wrng"},
         false},
    };
    for (const TStep& s : steps) {
        s.Edit(f);
        // Read straight after the edit, before the pause has had a chance to change it.
        EXPECT_EQ(f.Spelling().WordModified(), s.WordModified) << s.Name;
        f.AfterPause();
        EXPECT_EQ(Marks(f.Data), s.Marks) << s.Name;
        // An empty list is a real expectation: the pause alone must not cause a word still being
        // typed to be asked about.
        EXPECT_EQ(f.TakeAsked(), s.Asked) << s.Name;
    }
}

TEST(RVLiveSpelling, EditsWhileTheWorkerRunsNeverLeaveAStaleMark) {
    TSpellFixture f;
    f.Wrong = {"badd"};
    // The mark belongs at 1, at 6 or nowhere, so one left over from an earlier text of the same
    // item cannot pass for the right one.
    const AnsiString texts[] = {"badd good", "good badd", "good"};
    const int count = 60;
    for (int i = 0; i < count; ++i)
        f.Data.AddTextItem(texts[i % 3], 0, 0);
    ASSERT_TRUE(f.Spelling().Start());
    // Passes begin, findings are taken and edits come while the worker runs.
    for (int step = 0; step < 400; ++step) {
        // Four steps make a round: a tick, taking the findings, another tick, then an edit.
        // Nothing waits for the worker, so edits can meet a pass at any stage.
        if (step % 4 == 1) {
            f.Spelling().ApplyResults();
        } else if (step % 4 != 3) {
            f.Spelling().Timer();
        } else {
            // Spreads the edits over the document: step 3 changes item 21, step 7 item 49, step 11
            // item 17 (77 modulo 60).
            const int item = step * 7 % count;
            f.Data.ItemList->SetString(item, texts[(item + step) % 3]);
            f.Spelling().RecheckFrom(f.Data, item);
        }
    }
    f.AfterPause();
    for (int i = 0; i < count; ++i) {
        const AnsiString text = f.Data.GetItemText(i);
        const AnsiString expected = text == "badd good" ? "[1+4]" : text == "good badd" ? "[6+4]" : "";
        AnsiString got;
        if (const auto& painters = f.Data.GetItem(i)->WordPainters)
            for (int p = 0; p < painters->Count(); ++p)
                got += "[" + IntToStr(painters->Get(p)->WordStart) + "+" +
                       IntToStr(painters->Get(p)->WordLength) + "]";
        EXPECT_EQ(got, expected) << i << " " << text;
        // No item may be left unchecked either, so an edit that lost its recheck would fail here
        // even where no mark is expected.
        EXPECT_TRUE(f.Data.GetItem(i)->ItemState & rvisSpellChecked) << i;
    }
}

TEST(RVLiveSpelling, StopWaitsForTheWorkerAndClearsEveryMark) {
    TSpellFixture f;
    f.Wrong = {"badd"};
    f.Data.AddTextItem("wait badd", 0, 0);
    AddBox(f.Data, 1).Cells[0]->AddTextItem("badd", 0, 0);
    ASSERT_TRUE(f.Spelling().Start());
    f.Settle();
    ASSERT_EQ(Marks(f.Data), "wait badd[6+4]|badd[1+4]");
    // Turned on only now: the first pass had to get past "wait" unhindered for Settle to return.
    f.Holding = true;
    f.Spelling().RecheckFrom(f.Data, 0);
    // This tick ends the pause and starts the second pass, the one that gets held.
    f.Spelling().Timer();
    f.Reached.get_future().wait();
    // The worker is inside the checker; Stop returns once it is out.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        f.Released.set_value();
    });
    const int repaints = f.Host.WholeRepaints;
    f.Spelling().Stop();
    // A Stop that did not wait would return during the releaser's 20 ms sleep, with the promise
    // still unset.
    EXPECT_EQ(f.Release.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    releaser.join();
    EXPECT_FALSE(f.Spelling().Active());
    EXPECT_EQ(Marks(f.Data), "wait badd?|badd?");
    EXPECT_TRUE(f.Host.Timers.empty());
    // Clearing the marks of both documents asks for a single repaint of the whole control, not one
    // for each mark.
    EXPECT_EQ(f.Host.WholeRepaints, repaints + 1);
    // Clearing the document stops it too.
    ASSERT_TRUE(f.Spelling().Start());
    f.Data.Clear();
    EXPECT_FALSE(f.Spelling().Active());
}

TEST(RVLiveSpelling, PaintsAFoundWordWithAWavyLine) {
    TSpellFixture f;
    f.Wrong = {"badd"};
    f.Data.AddTextItem("good badd", 0, 0);
    // Lays the items out; the repaint rectangle and the wave below are both derived from these
    // positions.
    f.Data.Format();
    ASSERT_TRUE(f.Spelling().Start());
    // Forgets the repaints asked for so far, leaving only those caused by marking the word.
    f.Host.Invalidated.clear();
    f.Settle();
    // The line of the word's item is repainted, grown by 3 pixels.
    ASSERT_EQ(f.Host.Invalidated.size(), 1u);
    EXPECT_EQ(f.Host.Invalidated[0].Left, -3);
    // The item "good badd" has 9 characters of 8 pixels, so it ends at 72. The rectangle covers
    // the whole item, not just the marked word, which starts at 40.
    EXPECT_EQ(f.Host.Invalidated[0].Right, 72 + 3);
    TRecordingCanvas canvas;
    f.Data.PaintDocument(canvas, Rect(0, 0, 300, 200), /*PrintMode=*/false, /*PaintFlag=*/false,
                         /*OnlyWhole=*/false, /*TightStart=*/false);
    const std::vector<AnsiString> wave = canvas.Calls("Line");
    // "badd" spans x 40..72 at 8 pixels a character, the line's bottom is 14.
    ASSERT_EQ(wave.size(), 15u);
    // Five characters, "good" and the space, precede the word: 5 * 8 = 40, where the first stroke
    // starts. The last one ends at 9 * 8 = 72.
    EXPECT_EQ(wave.front(), "Line 40,12-42,14 pen=0000FF");
    EXPECT_EQ(wave.back(), "Line 68,12-72,14 pen=0000FF");
}

} // namespace
