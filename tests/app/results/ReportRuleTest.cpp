// The rule under the report's subtitle on the program's own road: the
// results window shows it, and so do the print preview the print command
// opens and the pages its print button prints into a PDF file through the
// layer's printer.
#include <gtest/gtest.h>

#include "ResultsFixture.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/engine/items/RVTextItems.h"
#include "richtext/print/PdfReadBack.h"
#include "support/QtWaits.h"

namespace {

// The rule in a colour nothing else of the report has.
constexpr TColor kRuleColor = RGB(255, 0, 255);

// The limits leave room for smoothed edges: magenta half mixed with white is about (255, 128, 255)
// and still counts. White fails on green, black on red, and no grey can pass, as its channels are
// equal.
bool IsRuleInk(TColor C) {
    return GetRValue(C) >= 200 && GetBValue(C) >= 200 && GetGValue(C) <= 160;
}

int RulePixels(TBitmap& Picture) {
    int count = 0;
    for (int y = 0; y < Picture.Height(); ++y)
        for (int x = 0; x < Picture.Width(); ++x)
            count += IsRuleInk(Picture.Pixel(x, y));
    return count;
}

// The same count over a page of the PDF turned into pixels, so window, preview and paper are
// judged by one colour test.
int RulePixels(const TRenderedPdfPage& Page) {
    int count = 0;
    for (int y = 0; y < Page.Height; ++y)
        for (int x = 0; x < Page.Width; ++x)
            count += IsRuleInk(Page.At(x, y));
    return count;
}

class ReportRuleTest : public ResultsFixture {};

// The preview and the printing run inside the results window's callback, while that window is
// still open. The counts are checked after it has closed, and the PDF is read last.
TEST_F(ReportRuleTest, TheReportsRuleIsInTheWindowThePreviewAndOnThePrintedPage) {
    // The shell's && fails if either tool is absent, and the test is then skipped, not failed.
    if (!PdfToolOutput("command -v pdftoppm && command -v pdfinfo"))
        GTEST_SKIP() << "pdftoppm and pdfinfo (poppler-utils) are not installed";
    const TUser u = Testee();
    StoreTest(u.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
    TPdfPrinter printer;
    // A failed ASSERT in a callback leaves only that callback. The counts then stay 0, and the
    // checks after ShowTestResults still fail.
    int inWindow = 0, inPreview = 0, rules = 0;
    Dialogs.Answers.push_back(Expect<TResult_Form>(
        [&](TResult_Form& w) {
            TCustomZoroZudoEdit& editor = w.Anketa_Report->Editor();
            for (int i = 0; i < editor.GetItemCount(); ++i)
                if (auto* rule = dynamic_cast<TRVBreakItemInfo*>(editor.GetItem(i))) {
                    // Recoloured before the window is shown and the command runs, so the screen,
                    // the preview and the PDF all get the colour the pixel counts look for.
                    rule->Color = kRuleColor;
                    ++rules;
                }
            w.Show();
            ASSERT_TRUE(WaitForExposed(w.Widget()));
            // The window being exposed does not mean it has painted; pending events are handled
            // before its picture is taken.
            QCoreApplication::processEvents();
            std::unique_ptr<TBitmap> shown = GetControlImage(w.Anketa_Report->Control());
            ASSERT_TRUE(shown);
            inWindow = RulePixels(*shown);
            // The answers for the preview and the print dialog are queued before Execute, which
            // brings both up.
            AnswerPreview(mrOk, [&](TfrmRVPreview& p) {
                p.Show();
                ASSERT_TRUE(WaitForExposed(p.Widget()));
                QCoreApplication::processEvents();
                std::unique_ptr<TBitmap> page = GetControlImage(p.rvpp);
                ASSERT_TRUE(page);
                inPreview = RulePixels(*page);
                p.Hide();
            });
            Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
            w.Print_Action->Execute();
            w.Hide();
        },
        mrCancel));
    ShowTestResults(u);
    EXPECT_EQ(rules, 1) << "the report's template has one rule";
    EXPECT_GT(inWindow, 0) << "the window shows the rule";
    EXPECT_GT(inPreview, 0) << "the preview's first page shows the rule";
    const int pages = PdfPageCount(printer.Pdf);
    // With a single page the loop would never check that later pages lack the rule.
    ASSERT_GE(pages, 2);
    for (int p = 1; p <= pages; ++p) {
        // Equal -f and -l render just page p, and with no output name pdftoppm writes the picture
        // to standard output, where it is read back.
        std::optional<std::string> ppm = PdfToolOutput("pdftoppm -f " + std::to_string(p) + " -l " +
                                                       std::to_string(p) + " -r 192 '" + printer.Pdf + "'");
        // Both a failed tool run and an unreadable picture end as nullopt, and the next line stops
        // the test before the page is used.
        std::optional<TRenderedPdfPage> page = ppm ? ReadPpm(*ppm) : std::nullopt;
        ASSERT_TRUE(page) << "page " << p;
        const int ink = RulePixels(*page);
        // The rule stands under the subtitle, on the first page alone.
        if (p == 1)
            EXPECT_GT(ink, 0) << "page 1";
        else
            EXPECT_EQ(ink, 0) << "page " << p;
    }
}

} // namespace
