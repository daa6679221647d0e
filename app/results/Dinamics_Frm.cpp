// The dynamics window: its controls and actions, the lines of the scales,
// the chart bitmap and the report made from them.
#include "app/results/Dinamics_Frm.h"

#include <array>
#include <memory>

#include "app/results/ReportGlyphs.h"
#include "app/results/Result_Frm.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/ScopeGuard.h"

// Shows how one testee's scale values change from test to test, and prints or saves that picture
// as a report. ShowDynamics sets the user, creates one line per scale, fills the lines from the
// stored tests and runs the window modally. Both print and save go through ShowReport, which
// writes the chart to a temporary bitmap, builds HTML around it and loads that into the report
// view. The lines must exist before they are filled, and the user must be set before either
// filling or reporting.
const char* const DynamicsChartFileName = "TmpLuvDynChart.bmp";

namespace {
constexpr int kClientWidth = 734;
constexpr int kClientHeight = 538;
constexpr int kMinWidth = 750;
constexpr int kMinHeight = 570;
constexpr int kMargin = 8;
constexpr int kBarHeight = 25;
constexpr int kButtonWidth = 110;

// Does not own the window: ShowDynamics holds it and resets this pointer before destroying it.
TDinamics_Form* Dinamics_Form = nullptr;
} // namespace

// The order of construction matters: the action list needs the images, the buttons need their
// actions, and the chart and report view need their pages.
TDinamics_Form::TDinamics_Form(TComponent* AOwner) : TForm(AOwner) {
    SetUpReportForm(*this, "Dinamics_Form", "Динамика"_cp, kClientWidth, kClientHeight, kMinWidth,
                    kMinHeight);
    Font()->SetName("Tahoma");

    ImageList1 = MakeReportGlyphs(this);
    ActionList2 = new TActionList(this);
    ActionList2->SetName("ActionList2");
    ActionList2->SetImages(ImageList1);
    // The report is built anew before each print, so Ctrl+P runs the
    // window's own command (the preview) and the print action has no key.
    TReportPrintActions print = MakeReportPrintActions(*this, *ActionList2, scNone);
    // These members point to the same actions that print holds. SpeedButton2Click runs the
    // preview, and ShowDynamics sets the title of the print action.
    RVAControlPanel1 = print.Panel;
    rvActionPrintPreview1 = print.Preview;
    rvActionSaveAs1 = print.SaveAs;
    rvActionPrint1 = print.Print;
    Save_Action =
        MakeReportAction(*this, *ActionList2, "Save_Action", "Сохранить..."_cp, "Сохранить в RTF-файле"_cp,
                         ShortCut('S', ssCtrl), [this](TObject* S) { SpeedButton1Click(S); });
    Print_Action = MakeReportAction(*this, *ActionList2, "Print_Action", "Печать..."_cp, "Печать..."_cp,
                                    ShortCut('P', ssCtrl), [this](TObject* S) { SpeedButton2Click(S); });
    Save_Action->SetImageIndex(rgSave);
    Print_Action->SetImageIndex(rgPrint);
    SpeedButton1 =
        MakeReportButton(*this, "SpeedButton1", Save_Action, kMargin, kMargin, kButtonWidth, kBarHeight);
    SpeedButton2 = MakeReportButton(*this, "SpeedButton2", Print_Action, kMargin + kButtonWidth + 4, kMargin,
                                    kButtonWidth, kBarHeight);
    // The left edge is 734 - 8 - 90 = 636; the right anchor keeps the 8-pixel margin when the
    // window is widened.
    Close_But = MakeCloseButton(*this, Bounds(kClientWidth - kMargin - 90, kMargin, 90, kBarHeight),
                                akTop | akRight, [this](TObject* S) { Close_ButClick(S); });

    // The pages start at 2 * 8 + 25 = 41 and are 538 - 24 - 25 = 489 high, so they end at 530, one
    // margin above the bottom.
    PageControl1 =
        MakeReportPages(*this, Bounds(kMargin, 2 * kMargin + kBarHeight, kClientWidth - 2 * kMargin,
                                      kClientHeight - 3 * kMargin - kBarHeight));
    TabSheet1 = MakeHiddenTabPage(*this, *PageControl1, "TabSheet1");
    TabSheet2 = MakeHiddenTabPage(*this, *PageControl1, "TabSheet2");

    Dynamics_Chart = new TChart(this);
    Dynamics_Chart->SetName("Dynamics_Chart");
    Dynamics_Chart->SetParent(TabSheet1);
    Dynamics_Chart->SetAlign(TAlign::alClient);
    TChartLegend& legend = Dynamics_Chart->Legend();
    legend.BevelLowered = true;
    legend.BevelWidth = 1;
    legend.Shadow = false;
    legend.Visible = true;
    legend.Alignment = TLegendAlignment::laBottom;
    // The boxes let the user hide single scales, which thins out crowded lines.
    legend.CheckBoxes = true;
    legend.FontSeriesColor = true;
    legend.MaxNumRows = 3;
    legend.Color = clWhite;
    legend.Transparency = 99;
    legend.VertSpacing = 2;
    SetUpStenChart(*Dynamics_Chart, 25);
    TChartAxis& bottom = Dynamics_Chart->BottomAxis();
    // Points are added without an x value and so take consecutive positions; a step of 1 gives
    // each test its own label.
    bottom.Increment = 1;
    bottom.LabelsSize = 44;
    bottom.MinimumOffset = 30;
    bottom.MaximumOffset = 30;
    // Minor ticks between the dates, as many as an axis shows by default.
    bottom.MinorTickCount = 3;
    bottom.MinorTickLength = 4;

    Anketa_Report = PlaceReportView(*this, *TabSheet2);
    // Refers to both the chart and the report view, so it can be made only after the two exist.
    FChartFile = std::make_unique<TChartFile>(*Dynamics_Chart, DynamicsChartFileName, *Anketa_Report);
    // A print component of its own, so the preview's page set-up works here
    // as in the results window.
    BindReportPrintActions(print, *Anketa_Report);
    // The window opens on the chart; ShowReport fills the other page without switching to it.
    PageControl1->SetActivePage(TabSheet1);

    Report_SaveDialog = MakeReportSaveDialog(*this);
    KeepReportFormPlacement(*this, "Dynam_Form\\", JvAppRegistryStorage1, JvFormStorage1);
}

TDinamics_Form::~TDinamics_Form() = default;

// Call it once per window: a second call would add another set of lines to the chart, while
// FSeries would keep only the new ones. The form owns the lines; FSeries just finds them by scale
// index.
void TDinamics_Form::CreateSeries() {
    for (int i = 0; i < ScaleCount; ++i) {
        auto* s = new TLineSeries(this);
        s->SetParentChart(Dynamics_Chart);
        s->SetTitle(ScaleLetters[std::size_t(i)]);
        s->LinePen()->SetWidth(2);
        s->Pointer().Visible = true;
        s->Pointer().Style = TPointerStyle::psCircle;
        s->Pointer().HorizSize = 2;
        s->Pointer().VertSize = 2;
        FSeries[std::size_t(i)] = s;
    }
}

void TDinamics_Form::FillSeries() {
    Main_DataModule->OpenUserTests(FUser.USER_ID, -1);
    TIBQuery* query = Main_DataModule->TestedUsers_IBQuery;
    // The query holds the newest first: walked backwards, the oldest comes first.
    std::vector<TDateTime> dates;
    // Runs parallel to dates: stens[k][i] is the value of scale i in test k.
    std::vector<std::array<int32_t, ScaleCount>> stens;
    for (query->Last(); !query->Bof(); query->Prior()) {
        TTestData test;
        test.TEST_ID = -1;
        Main_DataModule->ReadTest(test);
        // A fresh result for each test, so nothing carries over from the one before.
        auto result = std::make_unique<TTestResult>();
        result->SetAnswers(test.ANSWERS);
        dates.push_back(test.DATETEST);
        // This reference holds only until the next emplace_back, which may move the vector's
        // storage; it is not used beyond this pass.
        std::array<int32_t, ScaleCount>& column = stens.emplace_back();
        for (int i = 0; i < ScaleCount; ++i)
            column[std::size_t(i)] = result->GetSten(i);
    }
    // Labels are made once all dates are known: two tests of one day show their times.
    const std::vector<AnsiString> labels = TestDateTexts(dates);
    // Each test adds one point to every line, so point k means the same test on all of them. Three
    // tests give each line three points, labelled labels[0] to labels[2]; without tests nothing is
    // added.
    for (std::size_t k = 0; k < dates.size(); ++k)
        for (int i = 0; i < ScaleCount; ++i)
            FSeries[std::size_t(i)]->Add(stens[k][std::size_t(i)], labels[k]);
}

// The old bitmap is deleted before the new one is saved, so a failed save cannot leave an earlier
// picture for the report to show. The folder is asked for once, so deleting, saving and the HTML
// agree on it. A failure is told last, after the report has been loaded.
void TDinamics_Form::ShowReport() {
    const AnsiString folder = FChartFile->Folder();
    DeleteDynamicsChartFile(folder);
    SaveDynamicsChartBitmap(folder);
    AnsiString html;
    BuildDynamicsReport(FUser, folder, html);
    Anketa_Report->ShowHtml(html);
    FChartFile->TellFailure();
}

void TDinamics_Form::SaveDynamicsChartBitmap(const AnsiString& Folder) {
    FChartFile->Save(Folder);
}

void TDinamics_Form::DeleteDynamicsChartFile(const AnsiString& Folder) {
    FChartFile->Delete(Folder);
}

void TDinamics_Form::SpeedButton1Click(TObject*) {
    // The report is passed as a callback, leaving it to SaveReportAs when to build it.
    SaveReportAs(*Report_SaveDialog, *Anketa_Report, [this] { ShowReport(); });
}

void TDinamics_Form::SpeedButton2Click(TObject*) {
    // Built again before each preview, as the chart may have changed since the last report.
    ShowReport();
    rvActionPrintPreview1->ExecuteTarget(&Anketa_Report->Editor());
}

void TDinamics_Form::Close_ButClick(TObject*) {
    Close();
}

void ShowDynamics(const TUser& User) {
    auto form = std::make_unique<TDinamics_Form>(nullptr);
    Dinamics_Form = form.get();
    // Declared after form, so it runs before form's own destructor on a normal return and on an
    // exception alike.
    TScopeGuard close([&] {
        Dinamics_Form = nullptr;
        // The bitmap goes with its window, also after an error.
        DeleteTempChartFile(DynamicsChartFileName);
        form.reset();
    });
    // FillSeries takes USER_ID from this copy and ShowReport builds the report from it, so it is
    // set before both.
    form->FUser = User;
    form->rvActionPrint1->Title = ReportTitle(form->Caption(), User.FIO);
    form->CreateSeries();
    form->FillSeries();
    // Returns only when the window is closed; the guard then clears up.
    form->ShowModal();
}
