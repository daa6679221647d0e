// The results window of a stored test: opened (scoring, report HTML read
// into the document, layout, the window shown and painted; the chart,
// which lies out of view, is drawn into the report right after that first
// paint, and the time until then is printed too) and switched between two
// tests (the chart drawn inside each switch); beside it, as a reference only,
// the same report HTML shown by Qt's own text document in a read-only text
// box (no window, chart or bitmap on that side). A window with a line of
// text is shown before either clock, as the main window has been before the
// user opens the results. The first open
// in the process (the window's first) is printed apart from the warm
// average of the later ones, for both sides; both reports' plain texts
// must agree. Runs in several processes (median and range of each figure)
// and exits 1 when the texts differ.
//
//   build/bench/app/bench_results [--processes N] [--benchmark_...]
//
// runs them headless (QT_QPA_PLATFORM=offscreen is set when missing).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "QtReportPeer.h"
#include "app/results/Result_Frm.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchRuns.h"
#include "core/uDBsClass.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/testing/ScriptedMessageBoxes.h"
#include "platform/testing/ShownWindows.h"
#include "platform/win/Module.h"
#include "platform/win/WinReg.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// Database files with one testee and two stored tests, and the data module.
class TStoredTests {
public:
    TStoredTests() {
        std::string error;
        FFolder = CopyBuildDatabases("luvora-resultsbench", LUVORA_DB_DIR, error);
        if (FFolder.empty()) {
            Error = error;
            return;
        }
        SetModuleFileNameOverride((FFolder / "Luvora").string());
        SetRegistryStoreFileOverride((FFolder / "registry.reg").string());
        DM = std::make_unique<TMain_DataModule>(nullptr);
        if (DM->StartupFailed()) {
            Error = "the data module did not start";
            return;
        }
        TDatabase db;
        db.DB_NAME = "Основная база данных"_cp;
        db.DB_ID = TListDatabases().AddDatabase(db);
        User.DB_ID = db.DB_ID;
        User.FIO = "Иванов Пётр Сергеевич"_cp;
        User.AGE = 34;
        User.USER_ID = DM->ApplyUser(0, User);
        for (const char* answers : {"5041352031425304152340512345", "3214052314302415432105243102"}) {
            TTestData t;
            t.USER_ID = User.USER_ID;
            t.DATETEST = 39000.5;
            t.ANSWERS = answers;
            t.TESTDURATION = 600;
            DM->ApplyTest(0, t);
        }
        ShowAWindowWithText();
    }
    ~TStoredTests() {
        DM.reset();
        std::error_code ec;
        if (!FFolder.empty()) fs::remove_all(FFolder, ec);
    }
    std::string Error;
    std::unique_ptr<TMain_DataModule> DM;
    TUser User;

private:
    // The results window opens from the main window, whose text has set up
    // the toolkit and its fonts by then: a window with a line of text shown
    // first does that here, outside both sides' clocks.
    static void ShowAWindowWithText() {
        TForm window(nullptr);
        auto* label = new TLabel(&window);
        label->SetParent(&window);
        label->SetCaption("Иванов Пётр Сергеевич 0123456789"_cp);
        window.Show();
        WaitUntilPainted(&window);
    }
    fs::path FFolder;
};

TStoredTests& Stored() {
    static TScriptedMessageBoxes boxes;
    static TStoredTests stored;
    return stored;
}

// Each side's first showing in the process and the later ones, and the
// plain text it showed first.
struct TShowings {
    std::vector<double> Ms;
    // Until the chart drawn after the first paint was in the report too.
    std::vector<double> WithChartMs;
    std::string Text;
    void Add(double Value) { Ms.push_back(Value); }
    double First() const { return Ms.empty() ? 0 : Ms[0]; }
    double WarmMean() const {
        double sum = 0;
        for (std::size_t i = 1; i < Ms.size(); ++i)
            sum += Ms[i];
        return Ms.size() > 1 ? sum / double(Ms.size() - 1) : 0;
    }
};
TShowings OursShown, QtShown;

bool Ready(benchmark::State& State) {
    if (!Stored().Error.empty()) State.SkipWithError(Stored().Error.c_str());
    return Stored().Error.empty();
}

// What ShowTestResults does before the modal loop, then the window shown
// and painted.
void BM_OpenResults(benchmark::State& State) {
    if (!Ready(State)) return;
    for (auto _ : State) {
        const auto start = TClock::now();
        auto form = std::make_unique<TResult_Form>(nullptr);
        form->FUser = Stored().User;
        form->FillTestList();
        form->ShowSelectedTest();
        form->Show();
        const TClock::time_point painted = WaitUntilPainted(form.get());
        if (painted == TClock::time_point{}) State.SkipWithError("the window did not show");
        const double seconds = std::chrono::duration<double>(painted - start).count();
        // What the event loop does right after the paint, if it has not yet.
        form->Anketa_Report->FinishPictures();
        OursShown.WithChartMs.push_back(std::chrono::duration<double>(TClock::now() - start).count() * 1000);
        State.SetIterationTime(seconds);
        OursShown.Add(seconds * 1000);
        if (OursShown.Text.empty()) OursShown.Text = AnsiToUtf8(form->Anketa_Report->Text());
        form.reset();
    }
}

// The other test chosen in the list: scored, chart, bitmap, report, paint.
void BM_SwitchTests(benchmark::State& State) {
    if (!Ready(State)) return;
    auto form = std::make_unique<TResult_Form>(nullptr);
    form->FUser = Stored().User;
    form->FillTestList();
    form->ShowSelectedTest();
    form->Show();
    if (!WaitUntilExposed(form.get())) State.SkipWithError("the window did not show");
    int index = 0;
    for (auto _ : State) {
        index = 1 - index;
        form->TestList_ComboBox->SetItemIndex(index);
        form->TestList_ComboBoxChange(form->TestList_ComboBox);
        form->Anketa_Report->Control()->Update();
        form->Anketa_Report->FinishPictures();
    }
}

// The report HTML of the first test (UTF-8, the chart in the temporary
// folder) set into a QTextEdit and painted.
void BM_QtTextEditShowsReport(benchmark::State& State) {
    if (!Ready(State)) return;
    TStoredTests& s = Stored();
    s.DM->OpenUserTests(s.User.USER_ID, -1);
    TTestData test;
    test.TEST_ID = -1;
    s.DM->ReadTest(test);
    TTestResult result;
    result.SetAnswers(test.ANSWERS);
    const AnsiString folder = GetTempFolder();
    TResult_Form chart(nullptr);
    chart.DrawProfileChart(result);
    chart.SaveChartBitmap(folder);
    AnsiString html;
    result.BuildReport(s.User, test, folder, html);
    const std::string utf8 = AnsiToUtf8(html);
    auto peer = MakeQtReportPeer(783, 560);
    for (auto _ : State) {
        const double start = NowMs();
        peer->Show(utf8);
        QtShown.Add(NowMs() - start);
        if (QtShown.Text.empty()) QtShown.Text = peer->PlainText();
    }
    chart.DeleteChartFile(folder);
}

BENCHMARK(BM_OpenResults)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SwitchTests)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_QtTextEditShowsReport)->Unit(benchmark::kMillisecond)->MinTime(2);

// Prints each side's first showing apart from its warm mean; answers
// whether both showed the same words. The known differences: the engine's
// text writes bullets and horizontal rules, Qt's neither; Qt stands the
// chart for U+FFFC.
bool PrintFirstAndWarm() {
    auto line = [](const char* Side, const TShowings& S) {
        if (S.Ms.empty()) return;
        std::printf("%-34s %10.2f %10.2f %8zu\n", Side, S.First(), S.WarmMean(), S.Ms.size() - 1);
        Figure(std::string(Side) + ": first in the process, ms", S.First());
        Figure(std::string(Side) + ": warm mean, ms", S.WarmMean());
    };
    std::printf("\n%-34s %10s %10s %8s\n", "showing the report", "first ms", "warm ms", "warm n");
    line("results window (open)", OursShown);
    line("QTextEdit (setHtml, paint)", QtShown);
    if (!OursShown.WithChartMs.empty()) {
        std::printf("%-34s %10.2f\n", "results window, chart drawn too", OursShown.WithChartMs[0]);
        Figure("results window (open): first, chart drawn too, ms", OursShown.WithChartMs[0]);
    }
    // What the user waits for is the report with its chart, in every process.
    if (!OursShown.WithChartMs.empty()) {
        const double first = OursShown.WithChartMs[0];
        Goal("results window's first open, chart drawn too, ms", first, 100, true);
        std::printf("goal: the window's first open with its chart drawn under 100 ms: %.1f ms, %s\n", first,
                    first < 100 ? "met" : "NOT met");
    }
    if (OursShown.Ms.empty() || QtShown.Ms.empty()) return true;
    // Qt's side only shows the HTML: no window, scoring, chart or bitmap.
    // Its figures are a reference, not a goal.
    Figure("reference: results window/QTextEdit (HTML only), first", OursShown.First() / QtShown.First());
    Figure("reference: results window/QTextEdit (HTML only), warm",
           OursShown.WarmMean() / QtShown.WarmMean());
    std::printf("first: the window's first open in this process (the results window's benchmark runs "
                "first); QTextEdit's first setHtml and show come after it, a reference that shows the "
                "HTML alone; %s\n",
                LoadAverage().c_str());
    const std::u16string known = u"\u2022\u00b7\ufffc";
    const std::vector<std::string> ours = WithoutMarkersAndRules(WordsOf(OursShown.Text, known)),
                                   qt = WithoutMarkersAndRules(WordsOf(QtShown.Text, known));
    if (ours == qt) return true;
    PrintFirstDifference("the reports' plain texts differ (results window, then QTextEdit)", ours, qt);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    if (!processes.IsChild()) return processes.Run();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return PrintFirstAndWarm() ? 0 : 1;
}
