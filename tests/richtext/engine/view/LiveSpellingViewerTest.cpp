// Live spelling in a viewer's window: the control's timer takes the
// worker's findings and repaints the marked word; clearing the document
// stops the worker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/gui/Forms.h"
#include "platform/testing/ManualTimers.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "support/QtWaits.h"

namespace {

TEST(ViewerLiveSpelling, TheControlsTimerMarksTheWordsTheWorkerFound) {
    // Declared before the form, the clock is destroyed after it, so the viewer's timers do not
    // outlive the clock they run on.
    TManualTimers clock;
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    TForm form(nullptr);
    form.SetBounds(40, 40, 400, 200);
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(TAlign::alClient);
    viewer->SetStyle(style.get());
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    EXPECT_FALSE(viewer->StartLiveSpelling()) << "no handler";
    viewer->OnSpellingCheck = [viewer](TObject* Sender, const AnsiString& Word, int, bool& Misspelled) {
        EXPECT_EQ(Sender, viewer);
        Misspelled = Word == "badd";
    };
    viewer->RVData()->AddTextItem("good badd", 0, 0);
    viewer->FormatDocument();
    ASSERT_TRUE(viewer->StartLiveSpelling());
    TRVLiveSpelling& spelling = viewer->RVData()->LiveSpelling();
    // The worker has finished before the marks are looked for, so their absence below is due to
    // the timer alone and not to a slow thread.
    spelling.WaitForWorker();
    TCustomRVItemInfo& item = *viewer->GetItem(0);
    EXPECT_FALSE(item.WordPainters) << "marks wait for the timer";
    clock.Advance(RVLiveSpellingInterval);
    int start = 0, length = 0;
    // Offsets count from 1: "good " takes 1 to 5, so "badd" starts at 6 and is 4 long.
    ASSERT_TRUE(item.FindMisspellingAt(6, start, length));
    EXPECT_EQ(start, 6);
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(item.ItemState & rvisSpellChecked);
    // An edit: after the pause the item is checked again.
    viewer->RVData()->ItemList->SetString(0, "badd good");
    // The string was replaced straight in the item list, so the recheck from item 0 is asked for
    // by hand.
    viewer->LiveSpellingRecheckFrom(*viewer->RVData(), 0);
    // The first interval is the pause after the edit, the second hands over what the worker found
    // in between.
    clock.Advance(RVLiveSpellingInterval);
    spelling.WaitForWorker();
    clock.Advance(RVLiveSpellingInterval);
    ASSERT_TRUE(item.FindMisspellingAt(1, start, length));
    EXPECT_EQ(start, 1);
    EXPECT_FALSE(item.IsMisspelledAt(6));
    viewer->ClearDocument();
    // The reference is read after clearing, so the spelling object has to outlast the document's
    // contents.
    EXPECT_FALSE(spelling.Active());
}

} // namespace
