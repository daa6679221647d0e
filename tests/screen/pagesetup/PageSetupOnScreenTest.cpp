// The page set-up window on a real X server, under the locale of the run:
// margins typed, landscape and a smaller paper chosen with the keyboard and
// the mouse, confirmed with Enter into the print component; then the header
// and footer page, left with Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ScreenDriver.h"
#include "platform/testing/RecordingPrinter.h"
#include "richtext/print/control/PageSetupRVFrm.h"

namespace {

// Points at a local of RunPageSetup, so it is usable only until that function clears it at its
// end; the script reads the print component through it while the second window is still open.
TRVPrint* gPrint = nullptr;
TRVPageSetupValues* gValues = nullptr;
// -1 means the window has not closed yet, which lets the script wait for any value from 0 up.
int gConfirmed = -1;
int gCancelled = -1;

TRVADialogSettings Russian() {
    TRVADialogSettings settings;
    settings.Language = RVALanguages().Get("Russian");
    return settings;
}

int RunPageSetup() {
    TRecordingPrinter printer;
    // Sizes are in hundredths of a millimetre: 14800 x 21000 is A5, 148 x 210 mm. The order
    // matters, as one Down must lead from A4 to A5.
    printer.OfferedPapers = {{"A4", 21000, 29700}, {"A5", 14800, 21000}, {"Letter", 21590, 27940}};
    printer.OfferedBins = {{"Auto", 7}, {"Tray 1", 1}};
    TRVPrint print(nullptr);
    TRVPageSetupValues values;
    gPrint = &print;
    gValues = &values;
    gConfirmed = ExecutePageSetup(print, values, false, Russian());
    {
        TfrmRVPageSetup form(nullptr, Russian());
        form.UseInches();
        form.pc->SetActivePage(form.tsHF);
        // If the settings cannot be loaded, gCancelled stays -1 and the test's last check fails.
        if (form.InitFromSettings(print, values)) gCancelled = form.ShowModal() == mrCancel;
    }
    gPrint = nullptr;
    gValues = nullptr;
    return 0;
}

TEST(PageSetupOnScreen, MarginsAndPaperGoIntoThePrintComponent) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(RunPageSetup, [](TScreenDriver& D) {
        auto* form = D.WaitForWindow<TfrmRVPageSetup>("the page set-up window");
        D.Click(form->seLeft);
        // Selects the old value so that the typed 35 replaces it instead of joining it.
        D.Key("ctrl+a");
        D.Type("35");
        D.Key("Tab");
        D.WaitFor("the right box", [&] { return form->seRight->Focused(); });
        D.Click(form->seTop);
        D.WaitFor("the top box", [&] { return form->seTop->Focused(); });
        D.Key("Up");
        D.Key("Up");
        D.Click(form->rgOrientation->Buttons(1));
        D.WaitFor("landscape", [&] { return form->rgOrientation->ItemIndex() == 1; });
        D.OnGui([&] { form->cmbSize->SetFocus(); });
        D.WaitFor("the paper list", [&] { return form->cmbSize->Focused(); });
        D.Key("Down");
        D.WaitFor("A5", [&] { return form->cmbSize->Text() == "A5"; });
        D.Key("Return");
        D.WaitFor("the window to close", [] { return gConfirmed >= 0; });
        D.OnGui([] {
            EXPECT_EQ(gConfirmed, 1);
            EXPECT_EQ(gPrint->LeftMarginMM(), 35);
            EXPECT_EQ(gPrint->TopMarginMM(), 22);
            EXPECT_EQ(Printer()->Orientation(), TPrinterOrientation::poLandscape);
            // A5's short side, even in landscape: turning the page leaves the reported paper width
            // as it was.
            EXPECT_EQ(Printer()->PaperWidth(), 14800);
        });

        auto* second = D.WaitForWindow<TfrmRVPageSetup>("the header and footer page");
        D.OnGui([&] {
            EXPECT_EQ(second->pc->ActivePage(), second->tsHF);
            // The 35 mm confirmed in the first window, now in inches: 127 / 5 is 25.4 mm to the
            // inch, so 175 / 127 rounds to 1.378. FloatToStrF builds the expected text, so the
            // decimal separator follows the run's locale.
            EXPECT_EQ(second->seLeft->Text(), FloatToStrF(35 * 5 / 127.0, TFloatFormat::ffFixed, 18, 3));
        });
        // The window's picture is taken before it closes, which ends the
        // program.
        D.WaitForPicture(second);
        D.Key("Escape");
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gCancelled, 1);
}

} // namespace
