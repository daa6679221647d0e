// The print action on the recording printer: the header and footer on
// every page with their macros, the print dialog's ranges, the print
// component it finds or makes, and what it leaves behind; on the system's
// printer, a job whose answer the print server lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>

#include "ActionTesting.h"
#include "DialogTesting.h"
#include "platform/gui/Mask.h"
#include "platform/rtl/ScopeGuard.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

// The header and footer of the program as they start, again after a test.
class THFScope {
public:
    // Resetting here as well as in the destructor gives a test the starting values even if code
    // outside this scope changed the shared header and footer before it.
    THFScope() { Reset(); }
    ~THFScope() { Reset(); }
    THFScope(const THFScope&) = delete;
    THFScope& operator=(const THFScope&) = delete;

private:
    static void Reset() {
        // The infos are reached by address because the accessors return references to program-wide
        // objects. What a test writes to them outlives the test unless it is reset here.
        for (THFInfo* info : {&RVAHeaderInfo(), &RVAFooterInfo()}) {
            info->Text.clear();
            // 2 centres the text, which the first print test below measures. The footer test sets
            // 0 to get left alignment.
            info->Alignment = 2;
            info->PrintOnFirstPage = true;
            info->Font->SetName("Arial");
            info->Font->SetSize(10);
        }
        // This must come after the loop, which clears both texts. The footer stays without text,
        // so by default a page gets just its number between dashes.
        RVAHeaderInfo().Text = "- &p -";
        SetRVAFirstPageNumber(1);
    }
};

class PrintAction : public ActionTest {
protected:
    // As a member of the fixture it is built after the ActionTest base and destroyed before it, so
    // the reset brackets the whole test body.
    THFScope HF;
};

// The texts drawn on a printed page, in order.
std::vector<AnsiString> Texts(const std::vector<AnsiString>& Page) {
    std::vector<AnsiString> out;
    // The recording canvas logs a call per line and starts a line with the call's name, so the
    // prefix with its space picks out the text calls.
    for (const AnsiString& line : Page)
        if (line.compare(0, 5, "Text ") == 0) out.push_back(line);
    return out;
}

// The logged call that drew exactly Text, or empty.
AnsiString Drawn(const std::vector<AnsiString>& Page, const AnsiString& Text) {
    // The quotes and spaces around Text make the match exact: "Paragraph 6" is not found in a line
    // that drew "Paragraph 6 of the report".
    for (const AnsiString& line : Texts(Page))
        if (line.find(" '" + Text + "' ") != AnsiString::npos) return line;
    // The tests read an empty result as "not drawn on this page", so the same helper serves to
    // prove presence and absence.
    return {};
}

// Shows the window, formats the editor and selects in it.
void Select(TActionWindow& W, int StartNo, int StartOffs, int EndNo, int EndOffs) {
    ShowWindow(W.Form);
    W.Editor->FormatDocument();
    W.Editor->SetSelectionBounds(StartNo, StartOffs, EndNo, EndOffs);
    // A fatal assertion needs a function that returns void, and when it fails it leaves this
    // helper, not the test that called it.
    ASSERT_TRUE(W.Editor->SelectionExists());
}

TEST(HeaderFooterMacros, ExpandAsWritten) {
    // A fixed moment is passed in, so the date and time case can build its expected text from the
    // same value instead of racing the clock.
    TDateTime now = EncodeDate(2026, 3, 9) + EncodeTime(14, 5, 0, 0);
    struct TCase {
        const char* Text;
        int PageNo, PageCount, First;
        AnsiString Expected;
    };
    // First shifts the page number but not the count: page 2 of 5 starting at 3 gives 2 + 3 - 1 =
    // 4, hence "4 of 5". An unknown macro such as &x and a lone & at the end stay as they are, and
    // && becomes one &.
    const TCase cases[] = {
        {"- &p -", 1, 3, 1, "- 1 -"},
        {"&p of &P", 2, 5, 3, "4 of 5"},
        {"a && b", 1, 1, 1, "a & b"},
        {"&x&p", 1, 1, 1, "&x1"},
        {"&pX", 1, 1, 1, "1X"},
        {"page &p.", 7, 9, 1, "page 7."},
        {"end &", 1, 1, 1, "end &"},
        {"", 1, 1, 1, ""},
        {"&d &t", 1, 1, 1,
         FormatDateTime(FormatSettings.ShortDateFormat, now) + " " +
             FormatDateTime(FormatSettings.ShortTimeFormat, now)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RVAExpandHFText(c.Text, c.PageNo, c.PageCount, c.First, now), c.Expected) << c.Text;
}

TEST_F(PrintAction, EveryPageCarriesItsNumberCentredAboveTheText) {
    TActionWindow w(200);
    auto* print = new TRVPrint(&w.Form);
    std::vector<TRect> areas;
    int earlier = 0;
    // The handler keeps the text area of each page as it is prepared, in page order. The positions
    // of the header are checked against these areas further down.
    print->OnPagePrepaint = [&](TCustomRVPrint*, int, TCanvas&, bool, const TRect&, const TRect& Area) {
        ++earlier;
        areas.push_back(Area);
    };
    w.Panel->SetRVPrint(print);
    auto* action = w.Add<TrvActionPrint>();
    action->Title = "Report";
    // The answer has to be queued before ExecuteTarget, because the dialog is answered from this
    // list while the action runs.
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
    action->ExecuteTarget(w.Editor);

    ASSERT_EQ(Dialogs.DialogLog.size(), 1u);
    EXPECT_EQ(Dialogs.DialogLog[0].Kind, TDialogKind::dkPrint);
    ASSERT_EQ(Printer.Pages.size(), 3u);
    EXPECT_EQ(Printer.Log.front(), "BeginDoc 'Report' copies=1");
    // The window's own handler still runs, first; it is back alone after.
    EXPECT_EQ(earlier, 3);
    ASSERT_EQ(areas.size(), 3u);
    const int ppi = TRecordingPrinter::DefaultPixelsPerInch;
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        AnsiString text = "- " + IntToStr(p) + " -";
        AnsiString line = Drawn(Printer.Pages[p - 1], text);
        ASSERT_FALSE(line.empty());
        std::smatch m;
        std::string s = line;
        // The groups are x, y and the font height of the logged call. The height is negative, the
        // usual Windows sign for a character height without internal leading.
        ASSERT_TRUE(std::regex_search(s, m, std::regex(R"(Text (-?\d+),(-?\d+) .* font=Arial,(-?\d+),)")));
        const TRect& area = areas[std::size_t(p - 1)];
        // Arial 10 at the printer's resolution; 1/20 inch above the area.
        EXPECT_EQ(std::stoi(m[3]), -MulDiv(10, ppi, 72));
        // The header must start higher than 1/20 inch above the area, but by no more than two font
        // heights. At 600 pixels per inch that is between 30 and 30 + 2 * 83 = 196 pixels above
        // the area's top.
        int y = std::stoi(m[2]);
        EXPECT_LT(y, area.Top - ppi / 20);
        EXPECT_GT(y, area.Top - ppi / 20 - 2 * MulDiv(10, ppi, 72));
        // Centred: as far from the area's left as its end from the right.
        TCanvas& canvas = *Printer.Canvas();
        // The width is measured with the font the header was drawn in, since TextWidth depends on
        // the canvas's current font.
        canvas.Font()->SetName("Arial");
        canvas.Font()->SetPixelsPerInch(ppi);
        canvas.Font()->SetSize(10);
        int x = std::stoi(m[1]);
        // One pixel of difference is allowed for an odd remainder: a text 33 wide in an area of
        // 100 leaves 33 on one side and 34 on the other.
        EXPECT_NEAR(x - area.Left, area.Right - (x + canvas.TextWidth(text)), 1);
    }
    earlier = 0;
    // The action leaves the component empty, so it needs its source and a new format before a page
    // can be drawn directly. This draw must reach the window's handler once and add no header.
    print->AssignSource(*w.Editor->RVData());
    print->FormatPages();
    TRecordingCanvas canvas;
    print->DrawPage(1, canvas, true);
    EXPECT_EQ(earlier, 1);
    EXPECT_TRUE(Drawn(canvas.Log, "- 1 -").empty());
}

TEST_F(PrintAction, TheFooterAndTheFirstPageFollowTheirDescriptions) {
    TActionWindow w(200);
    RVAHeaderInfo().PrintOnFirstPage = false;
    RVAHeaderInfo().Text = "&p / &P";
    RVAFooterInfo().Text = "Footer &&";
    RVAFooterInfo().Alignment = 0;
    // With three pages starting at 3 the header would read 3, 4 and 5, while &P stays the count of
    // 3. The first of them is held back by PrintOnFirstPage.
    SetRVAFirstPageNumber(3);
    auto* print = new TRVPrint(&w.Form);
    TRect area;
    print->OnPagePrepaint = [&](TCustomRVPrint*, int, TCanvas&, bool, const TRect&, const TRect& Area) {
        // Each page overwrites this, so the last page's area remains. The footer of the first page
        // is compared with it, which relies on the pages sharing one text area.
        area = Area;
    };
    auto* action = w.Add<TrvActionPrint>();
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
    action->ExecuteTarget(w.Editor);
    ASSERT_EQ(Printer.Pages.size(), 3u);

    EXPECT_TRUE(Drawn(Printer.Pages[0], "3 / 3").empty());
    EXPECT_FALSE(Drawn(Printer.Pages[1], "4 / 3").empty());
    EXPECT_FALSE(Drawn(Printer.Pages[2], "5 / 3").empty());
    AnsiString footer = Drawn(Printer.Pages[0], "Footer &");
    ASSERT_FALSE(footer.empty());
    // Left-aligned, 1/20 inch below the text area.
    const int ppi = TRecordingPrinter::DefaultPixelsPerInch;
    // Cutting the line at the opening quote leaves "Text x,y", so position is compared as a whole
    // without a pattern.
    EXPECT_EQ(footer.substr(0, footer.find(" '")),
              "Text " + IntToStr(area.Left) + "," + IntToStr(area.Bottom + ppi / 20));
}

TEST_F(PrintAction, TheDialogsRangeDecidesWhatIsPrinted) {
    struct TCase {
        const char* Name;
        TScriptedDialogs::TDialogAnswer Answer;
        bool Select;
        std::size_t Pages;
    };
    auto range = [](TPrintRange Range, int From, int To, int Copies, bool Collate) {
        // The inner function copies the arguments, because it runs when the dialog opens, long
        // after the call to range has returned.
        return [=](TCommonDialog* D) {
            auto* dialog = static_cast<TPrintDialog*>(D);
            // These checks see the dialog as the action prepared it, before the answer below
            // changes it: the limits and the proposed range both span the three formatted pages.
            EXPECT_EQ(dialog->MinPage, 1);
            EXPECT_EQ(dialog->MaxPage, 3);
            EXPECT_EQ(dialog->FromPage, 1);
            EXPECT_EQ(dialog->ToPage, 3);
            EXPECT_TRUE(dialog->Options & poPageNums);
            dialog->PrintRange = Range;
            dialog->FromPage = From;
            dialog->ToPage = To;
            dialog->Settings.Copies = Copies;
            dialog->Settings.Collate = Collate;
            return true;
        };
    };
    // Two collated copies add nothing to the recorded pages, while two uncollated ones give 3 * 2
    // = 6. The selection case ignores the 1 to 3 range and prints its single page.
    const TCase cases[] = {
        {"cancelled", TScriptedDialogs::Cancelled(), false, 0},
        {"all pages", range(TPrintRange::prAllPages, 1, 3, 1, false), false, 3},
        {"pages 2 to 3", range(TPrintRange::prPageNums, 2, 3, 1, false), false, 2},
        {"two copies collated", range(TPrintRange::prAllPages, 1, 3, 2, true), false, 3},
        {"two copies not collated", range(TPrintRange::prAllPages, 1, 3, 2, false), false, 6},
        {"the selection", range(TPrintRange::prSelection, 1, 3, 1, false), true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TActionWindow w(200);
        if (c.Select) Select(w, 0, 1, 9, 5);
        auto* action = w.Add<TrvActionPrint>();
        auto* print = new TRVPrint(&w.Form);
        // The recording printer is shared by the cases of this loop, so pages left from the case
        // before would be counted again.
        Printer.Pages.clear();
        Printer.Log.clear();
        Dialogs.DialogAnswers.push_back(c.Answer);
        action->ExecuteTarget(w.Editor);
        EXPECT_EQ(Printer.Pages.size(), c.Pages);
        // The print component is left empty either way.
        EXPECT_FALSE(print->Ready());
    }
}

TEST_F(PrintAction, TheSelectionIsPrintedAloneWithItsOwnText) {
    TActionWindow w(200);
    // Items count from 0 and offsets from 1, so this runs from the start of paragraph 5 to offset
    // 1 + 11 = 12 in the next item, just behind "Paragraph 6".
    Select(w, 4, 1, 5, 1 + int(AnsiString("Paragraph 6").size()));
    auto* action = w.Add<TrvActionPrint>();
    Dialogs.DialogAnswers.push_back([](TCommonDialog* D) {
        auto* dialog = static_cast<TPrintDialog*>(D);
        EXPECT_TRUE(dialog->Options & poSelection);
        dialog->PrintRange = TPrintRange::prSelection;
        return true;
    });
    action->ExecuteTarget(w.Editor);
    ASSERT_EQ(Printer.Pages.size(), 1u);
    EXPECT_FALSE(Drawn(Printer.Pages[0], "Paragraph 5 of the report").empty());
    EXPECT_FALSE(Drawn(Printer.Pages[0], "Paragraph 6").empty());
    EXPECT_TRUE(Drawn(Printer.Pages[0], "Paragraph 7 of the report").empty());
    EXPECT_TRUE(Drawn(Printer.Pages[0], "Paragraph 1 of the report").empty());
}

TEST_F(PrintAction, AnEmptyDocumentIsSaidAndAsksNothing) {
    TActionWindow w(0);
    auto* action = w.Add<TrvActionPrint>();
    action->ExecuteTarget(w.Editor);
    EXPECT_TRUE(Dialogs.DialogLog.empty());
    EXPECT_TRUE(Printer.Log.empty());
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Caption, "Print");
    // rfind with position 0 can match just at the start, so this tests the beginning of the
    // message and leaves its rest free.
    EXPECT_EQ(Boxes.Log[0].Text.rfind("There is nothing to print", 0), 0u) << Boxes.Log[0].Text;
}

TEST_F(PrintAction, ThePrintComponentIsThePanelsThenTheFirstOfTheWindowThenOneMadeForTheRun) {
    TActionWindow w(3);
    auto* action = w.Add<TrvActionPrint>();
    auto* first = new TRVPrint(&w.Form);
    auto* second = new TRVPrint(&w.Form);
    std::vector<TCustomRVPrint*> used;
    auto record = [&](TCustomRVPrint* Sender, int, TCanvas&, bool, const TRect&, const TRect&) {
        used.push_back(Sender);
    };
    first->OnPagePrepaint = record;
    second->OnPagePrepaint = record;

    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
    action->ExecuteTarget(w.Editor);
    // The first run had no component on the panel and took the one created first. Now the panel
    // names the second, which must win over that order.
    w.Panel->SetRVPrint(second);
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
    action->ExecuteTarget(w.Editor);
    EXPECT_EQ(used, (std::vector<TCustomRVPrint*>{first, second}));

    // Without one, a component is made for the run and freed after it.
    delete first;
    // The panel was last given this component, so the next run also covers a panel whose component
    // has been deleted.
    delete second;
    // Counted after both deletions, so a component left behind by the run would raise the number.
    int components = w.Form.ComponentCount();
    Printer.Pages.clear();
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
    action->ExecuteTarget(w.Editor);
    EXPECT_EQ(Printer.Pages.size(), 1u);
    EXPECT_FALSE(Drawn(Printer.Pages[0], "- 1 -").empty());
    EXPECT_EQ(w.Form.ComponentCount(), components);
}

TEST_F(PrintAction, TheEditorShowsWherePagesBegin) {
    TActionWindow w(200);
    auto* action = w.Add<TrvActionPrint>();
    // Cancelling shows that the page breaks come from formatting before the dialog, not from
    // printing.
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Cancelled());
    action->ExecuteTarget(w.Editor);
    const auto& breaks = w.Editor->RVData()->SoftPageBreaks;
    ASSERT_TRUE(breaks);
    // Three pages have two breaks between them. The start of the document is not one, so the first
    // break lies past item 0.
    ASSERT_EQ(breaks->Count(), 2);
    EXPECT_GT(breaks->Get(0)->ItemNo, 0);
    EXPECT_GT(breaks->Get(1)->ItemNo, breaks->Get(0)->ItemNo);

    TActionWindow off(200);
    off.Panel->ShowSoftPageBreaks = false;
    auto* quiet = off.Add<TrvActionPrint>();
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Cancelled());
    quiet->ExecuteTarget(off.Editor);
    EXPECT_FALSE(off.Editor->RVData()->SoftPageBreaks);
}

// A printer that fails is told under "Ошибка" with its own words, the
// print ends there, and the component is as it was.
TEST_F(PrintAction, APrinterThatFailsIsToldAndLeavesTheComponentAsItWas) {
    TActionWindow w(3);
    auto* print = new TRVPrint(&w.Form);
    int calls = 0;
    print->OnPagePrepaint = [&](TCustomRVPrint*, int, TCanvas&, bool, const TRect&, const TRect&) {
        ++calls;
    };
    auto* action = w.Add<TrvActionPrint>();
    Printer.Offline = true;
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
    EXPECT_NO_THROW(action->ExecuteTarget(w.Editor));
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
    EXPECT_EQ(Boxes.Log[0].Text, "Cannot print on Recording printer");
    EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONERROR));
    // The queued answer was used up, so the printer failed after the dialog was confirmed and not
    // before it was shown.
    EXPECT_TRUE(Dialogs.DialogAnswers.empty());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_FALSE(print->Ready());
    // Only the window's own handler is left.
    Printer.Offline = false;
    // Formatting and drawing once more shows which handlers remain: one call to the window's own,
    // and no page number from the action.
    print->AssignSource(*w.Editor->RVData());
    print->FormatPages();
    TRecordingCanvas canvas;
    print->DrawPage(1, canvas, true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Drawn(canvas.Log, "- 1 -").empty());
}

// A job the print system took and holds is said once, as not printed yet;
// the next print, taken at once, says nothing.
TEST_F(PrintAction, AJobThePrintSystemHoldsIsSaidOnce) {
    TActionWindow w(3);
    auto* action = w.Add<TrvActionPrint>();
    Printer.Held = "Held by the queue";
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
    action->ExecuteTarget(w.Editor);
    // The job was ended normally, so being held is reported after a complete hand-over and is not
    // treated as a failed print.
    EXPECT_EQ(Printer.Log.back(), "EndDoc");
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Caption, "Информация"_cp);
    EXPECT_EQ(Boxes.Log[0].Text, "Held by the queue");
    EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONWARNING));

    Printer.Held = "";
    Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
    action->ExecuteTarget(w.Editor);
    // The log is not cleared between the runs, so it holds one EndDoc from the held job and one
    // from this print.
    EXPECT_EQ(std::count(Printer.Log.begin(), Printer.Log.end(), AnsiString("EndDoc")), 2);
    EXPECT_EQ(Boxes.Log.size(), 1u) << "the held job was said again";
}

// On the system's printer, a print whose answer the print server lost
// after the scheduler read the whole job (silent after it, or cut midway
// through the answer): the job may well print, and the box warns so under
// "Предупреждение" with the warning icon, not as an error. The queue
// prints it once.
TEST_F(PrintAction, AJobWhoseAnswerIsLostAfterTheHandOverIsAWarning) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* recording = SetPrinter(nullptr);
    // Declared after the queue, the guard runs first on leaving, also after a skip or a failed
    // assertion further down, and puts the recording printer back.
    TScopeGuard restored([&] { SetPrinter(recording); });
    ASSERT_EQ(::Printer()->PrinterName(), TPrintQueue::Name)
        << "this process asked another print scheduler first";
    const std::pair<TStall, const char*> stalls[] = {
        {TStall::LosesTheJobsAnswer, "ответа нет дольше 5 секунд"},
        {TStall::CutsTheJobsAnswer, "связь с ней прервалась до ответа"},
    };
    int jobs = 0;
    for (const auto& [stall, why] : stalls) {
        SCOPED_TRACE(why);
        Boxes.Log.clear();
        // The file of the earlier round must go first, or WaitForJob below could be satisfied by
        // the old job.
        std::filesystem::remove(queue.JobFile());
        TActionWindow w(3);
        auto* action = w.Add<TrvActionPrint>();
        {
            // The server lives just for this block, so it is gone before the queue is asked for
            // the job below.
            TStallingPrintServer server(queue, 0, std::chrono::seconds(60), stall);
            ASSERT_EQ(server.Problem(), "");
            Dialogs.DialogAnswers.push_back(TScriptedDialogs::Confirmed());
            action->ExecuteTarget(w.Editor);
            EXPECT_EQ(server.JobAnswersLost(), 1);
        }
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_EQ(Boxes.Log[0].Caption, "Предупреждение"_cp);
        EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONWARNING));
        // The box text is in the ANSI code page and the literals here are UTF-8, so it is
        // converted before the comparison.
        EXPECT_EQ(
            AnsiToUtf8(Boxes.Log[0].Text),
            std::string("Документ передан принтеру «LuvoraPdf», но система печати не подтвердила, что "
                        "приняла его: ") +
                why +
                ". Документ может быть уже в очереди печати или напечатан: посмотрите очередь принтера, "
                "прежде чем печатать документ ещё раз.");
        EXPECT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the job sent did not print";
        // The queue is shared by both rounds and its count grows, so 1 is expected after the first
        // and 2 after the second. A job sent again would exceed that.
        EXPECT_EQ(queue.JobCount(), ++jobs) << "the job was not printed once";
    }
}

} // namespace
