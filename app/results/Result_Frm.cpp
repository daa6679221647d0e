// The results window: its controls and actions, the test list, the chart
// and its bitmap, the report, and the commands on the chosen test.
#include "app/results/Result_Frm.h"

#include <map>
#include <memory>

#include "app/Blank_Frm.h"
#include "app/results/ReportGlyphs.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/MessageBox.h"

// Builds the window modally for one testee or one group entry, and a guard in each entry function
// deletes the temporary chart bitmap and frees the window at the end. A report goes one way in
// both modes: the scoring object fills the bar series, the chart file is announced to the report
// view, and the HTML that names it is shown. The announcement has to come before the HTML, because
// the view uses handed pictures at its next ShowHtml. After an edit or a deletion the list is read
// again and the report rebuilt from the test then chosen.
const char* const ResultChartFileName = "TmpLuvChart.bmp";

namespace {
constexpr int kClientWidth = 799;
constexpr int kClientHeight = 634;
constexpr int kMinWidth = 755;
constexpr int kMinHeight = 625;
constexpr int kMargin = 8;
constexpr int kBarHeight = 25;
constexpr int kButtonWidth = 110;
constexpr int kCommentLength = 12;
constexpr int kListWidth = 330;

// The process-wide reference to the window while it exists.
TResult_Form* Result_Form = nullptr;

// How many of Dates give the same Text.
template <class F> std::map<AnsiString, int> CountTexts(const std::vector<TDateTime>& Dates, F Text) {
    // A text met for the first time starts at 0, so a count of 1 means that no other date gives
    // it.
    std::map<AnsiString, int> counts;
    for (TDateTime d : Dates)
        ++counts[Text(d)];
    return counts;
}

// Left and Width alone vary: the top and the height are the bar's, so all its buttons line up.
TSpeedButton* MakeButton(TResult_Form* Form, const char* Name, TAction* Action, int Left, int Width) {
    return MakeReportButton(*Form, Name, Action, Left, kMargin, Width, kBarHeight);
}
} // namespace

// The order matters here: actions exist before the buttons that take them, pages before what is
// placed on them, and the report view before the print actions and the chart file, which are both
// given a reference to it.
TResult_Form::TResult_Form(TComponent* AOwner) : TForm(AOwner) {
    SetUpReportForm(*this, "Result_Form", "Результаты тестирования"_cp, kClientWidth, kClientHeight,
                    kMinWidth, kMinHeight);
    Font()->SetName("MS Sans Serif");

    ImageList1 = MakeReportGlyphs(this);
    ActionList2 = new TActionList(this);
    ActionList2->SetName("ActionList2");
    ActionList2->SetImages(ImageList1);
    // Ctrl+P prints at once; "Печать..." shows the preview first. One key
    // runs one action, so the window's own command carries none.
    TReportPrintActions print = MakeReportPrintActions(*this, *ActionList2, ShortCut('P', ssCtrl));
    RVAControlPanel1 = print.Panel;
    rvActionPrintPreview1 = print.Preview;
    rvActionSaveAs1 = print.SaveAs;
    rvActionPrint1 = print.Print;
    Save_Action =
        MakeReportAction(*this, *ActionList2, "Save_Action", "Сохранить..."_cp, "Сохранить в RTF-файле"_cp,
                         ShortCut('S', ssCtrl), [this](TObject* S) { SaveAnketa_ButClick(S); });
    Print_Action = MakeReportAction(*this, *ActionList2, "Print_Action", "Печать..."_cp, "Печать..."_cp,
                                    scNone, [this](TObject* S) { PrintAnketa_ButClick(S); });
    // The commands on the test show their glyphs alone.
    EditTest_Action =
        MakeReportAction(*this, *ActionList2, "EditTest_Action", "", "Редактировать ответы..."_cp, scNone,
                         [this](TObject* S) { EditTest_ActionExecute(S); });
    DelTest_Action =
        MakeReportAction(*this, *ActionList2, "DelTest_Action", "", "Удалить результаты тестирования"_cp,
                         scNone, [this](TObject* S) { DelTest_ActionExecute(S); });
    Save_Action->SetImageIndex(rgSave);
    Print_Action->SetImageIndex(rgPrint);
    EditTest_Action->SetImageIndex(rgEditTest);
    DelTest_Action->SetImageIndex(rgDeleteTest);

    // The bar along the top: the list, the commands, and Close at the right.
    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetCaption("Тестирование:"_cp);
    Label1->SetBounds(kMargin, kMargin + 5, 85, 16);
    TestList_ComboBox = new TComboBox(this);
    TestList_ComboBox->SetName("TestList_ComboBox");
    TestList_ComboBox->SetParent(this);
    TestList_ComboBox->SetStyle(TComboBoxStyle::csDropDownList);
    // Wide enough for a test of a day shared down to the millisecond, with
    // its shortened note.
    TestList_ComboBox->SetBounds(kMargin + 90, kMargin, kListWidth, kBarHeight);
    TestList_ComboBox->OnChange = [this](TObject* S) { TestList_ComboBoxChange(S); };
    // Each step adds the width of the button before plus 4, not the button's own: the lefts are
    // 438, 552, 666 and 695, and the last button ends at 720 of the 799 client width.
    int left = kMargin + 90 + kListWidth + 10;
    SpeedButton1 = MakeButton(this, "SpeedButton1", Save_Action, left, kButtonWidth);
    SpeedButton2 = MakeButton(this, "SpeedButton2", Print_Action, left += kButtonWidth + 4, kButtonWidth);
    SpeedButton3 = MakeButton(this, "SpeedButton3", EditTest_Action, left += kButtonWidth + 4, kBarHeight);
    SpeedButton4 = MakeButton(this, "SpeedButton4", DelTest_Action, left += kBarHeight + 4, kBarHeight);
    // The bottom right corner, left 701 and top 601 at the initial size; the anchors keep it there
    // when the window is resized.
    Close_But = MakeCloseButton(
        *this, Bounds(kClientWidth - kMargin - 90, kClientHeight - kMargin - kBarHeight, 90, kBarHeight),
        akRight | akBottom, [this](TObject* S) { PngBitBtn3Click(S); });

    // From 41, below the bar, 552 high: the pages end at 593, one margin above the Close button at
    // 601.
    PageControl1 =
        MakeReportPages(*this, Bounds(kMargin, 2 * kMargin + kBarHeight, kClientWidth - 2 * kMargin,
                                      kClientHeight - 4 * kMargin - 2 * kBarHeight));
    TabSheet3 = MakeHiddenTabPage(*this, *PageControl1, "TabSheet3");
    TabSheet7 = MakeHiddenTabPage(*this, *PageControl1, "TabSheet7");
    TabSheet7->SetCaption("Заключение"_cp);

    Panel3 = new TPanel(this);
    Panel3->SetName("Panel3");
    Panel3->SetParent(TabSheet3);
    Panel3->SetAlign(TAlign::alClient);
    Scale_Chart = new TChart(this);
    Scale_Chart->SetName("Scale_Chart");
    Scale_Chart->SetParent(Panel3);
    // Bounds of its own instead of the panel's alClient: the chart is there to be rendered for the
    // report, not to be looked at on this page.
    Scale_Chart->SetBounds(0, 0, 728, 566);
    Scale_Chart->Legend().Visible = false;
    SetUpStenChart(*Scale_Chart, 28);
    TChartAxis& bottom = Scale_Chart->BottomAxis();
    bottom.LabelsAngle = 90;
    bottom.LabelsSize = 120;
    bottom.GridCentered = true;
    Scale_BarChart = new TBarSeries(this);
    Scale_BarChart->SetName("Scale_BarChart");
    Scale_BarChart->SetParentChart(Scale_Chart);
    Scale_BarChart->SetTitle("Обследуемый"_cp);
    Scale_BarChart->SetShowInLegend(false);
    Scale_BarChart->SetBarStyle(TBarStyle::bsRectGradient);
    Scale_BarChart->SetBarWidthPercent(50);
    Scale_BarChart->Marks().Visible = true;
    Scale_BarChart->Marks().Style = TMarksStyle::smsValue;
    Scale_BarChart->Marks().BackColor = TColor(0xCCFFFF);
    Scale_BarChart->Marks().Transparency = 24;
    Scale_BarChart->Marks().ArrowLength = 6;

    // The two statements below bind to this object, so the view cannot be replaced later without
    // binding them again.
    Anketa_Report = PlaceReportView(*this, *TabSheet7);
    BindReportPrintActions(print, *Anketa_Report);
    FChartFile = std::make_unique<TChartFile>(*Scale_Chart, ResultChartFileName, *Anketa_Report);
    // The view calls this where a box may be shown; the drawing itself can happen during a paint,
    // where a message about a failed file would be out of place.
    Anketa_Report->OnPicturesDrawn = [this] { FChartFile->TellFailure(); };
    // Every command prints, saves or changes the report with its chart drawn.
    ActionList2->OnExecute = [this](TBasicAction*, bool&) { Anketa_Report->FinishPictures(); };
    PageControl1->SetActivePage(TabSheet7);

    Report_SaveDialog = MakeReportSaveDialog(*this);
    // Before the placement takes the show over: set later, the handler
    // would replace it and the placement would never be applied.
    OnShow = [this](TObject* S) { FormShow(S); };
    KeepReportFormPlacement(*this, "Result_Form\\", JvAppRegistryStorage1, JvFormStorage1);
    SetActiveControl(Anketa_Report->Control());
}

// FChartFile is a member and so is destroyed before the TForm base, while the chart and the report
// view it was given still exist.
TResult_Form::~TResult_Form() = default;

// Puts the keyboard on the report at each show, not on the test list, where a stray arrow key
// would choose another test.
void TResult_Form::FormShow(TObject*) {
    TWinControl* report = Anketa_Report->Control();
    if (report->CanFocus()) report->SetFocus();
}

// The list's object slots hold no objects but TEST_ID values cast to pointers by FillTestList;
// they must never be dereferenced or freed. The callers take -1 as "nothing chosen" and touch no
// test then.
int32_t TResult_Form::SelectedTestId() const {
    const int index = TestList_ComboBox->ItemIndex();
    if (index < 0) return -1;
    return int32_t(reinterpret_cast<intptr_t>(TestList_ComboBox->Items()->Objects(index)));
}

// Reads the tests of FUser, which must be set before, and leaves the first one chosen. It does not
// touch the report: each caller runs ShowSelectedTest afterwards, or the old report would stay
// beside the new list.
void TResult_Form::FillTestList() {
    Main_DataModule->OpenUserTests(FUser.USER_ID, -1);
    TestList_ComboBox->Clear();
    TIBQuery* query = Main_DataModule->TestedUsers_IBQuery;
    TStrings* items = TestList_ComboBox->Items();
    // All dates first: two tests of one day show their times.
    std::vector<TTestData> tests;
    std::vector<TDateTime> dates;
    // The rows are kept in memory because the text of one date depends on all the others; tests
    // and dates grow together, so one index serves both.
    for (query->First(); !query->Eof(); query->Next()) {
        TTestData test;
        test.TEST_ID = -1;
        Main_DataModule->ReadTest(test);
        tests.push_back(test);
        dates.push_back(test.DATETEST);
    }
    const std::vector<AnsiString> dateTexts = TestDateTexts(dates);
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const TTestData& test = tests[i];
        AnsiString text = dateTexts[i];
        // A note of 12 characters is shown whole; one of 13 is cut to its first 12 and gets "...".
        // A test without a note gets no brackets.
        if (!test.COMMENTS.empty()) {
            text += " (" + test.COMMENTS.substr(0, kCommentLength);
            if (test.COMMENTS.size() > std::size_t(kCommentLength)) text += "...";
            text += ")";
        }
        // The id travels with the text, so two entries that read the same still lead to their own
        // tests.
        items->AddObject(text, reinterpret_cast<TObject*>(intptr_t(test.TEST_ID)));
    }
    // With no test left the commands go off together with their keys, and SelectedTestId answers
    // -1, so the next ShowSelectedTest clears the report. A later fill that finds tests turns them
    // on again.
    const bool any = items->Count() > 0;
    if (any) TestList_ComboBox->SetItemIndex(0);
    for (TAction* a : {Save_Action, Print_Action, EditTest_Action, DelTest_Action})
        a->SetEnabled(any);
    TestList_ComboBox->SetEnabled(any);
}

// Reads the chosen test afresh by its id, scores its answers, and rebuilds chart and report from
// them.
void TResult_Form::ShowSelectedTest() {
    const int32_t id = SelectedTestId();
    if (id == -1) {
        Anketa_Report->Clear();
        return;
    }
    // The scoring is needed only during this call: the series takes the stens and the HTML the
    // rest.
    auto result = std::make_unique<TTestResult>();
    TTestData test;
    test.TEST_ID = id;
    Main_DataModule->ReadTest(test);
    result->SetAnswers(test.ANSWERS);
    // The series must keep these bars until the postponed picture has been drawn, since SaveLater
    // does not render the chart here.
    DrawProfileChart(*result);
    const AnsiString folder = FChartFile->Folder();
    // The previous test's bitmap goes first, so it cannot stand in for this one if the new picture
    // fails.
    DeleteChartFile(folder);
    FChartFile->SaveLater(folder);
    AnsiString html;
    // The folder is the one SaveLater was given: the view finds a handed picture by the file name
    // in the HTML, and the two must agree.
    result->BuildReport(FUser, test, folder, html);
    ShowReport(html);
}

// Needs FTeam and FGroupResult set by the caller; the pointer is used unchecked. FillTestList does
// not run in this mode, so saving and printing keep the enabled state they were made with.
void TResult_Form::ShowTeamReport() {
    for (TControl* c :
         std::initializer_list<TControl*>{Label1, TestList_ComboBox, SpeedButton3, SpeedButton4})
        c->SetVisible(false);
    // The commands on tests are not there in group mode, keys included; the
    // buttons follow their actions.
    for (TAction* a : {EditTest_Action, DelTest_Action}) {
        a->SetEnabled(false);
        a->SetVisible(false);
    }
    FGroupResult->SetTeam(FTeam);
    // The group's scoring passes as a TTestResult, so both modes share the drawing code.
    DrawProfileChart(*FGroupResult);
    const AnsiString folder = FChartFile->Folder();
    DeleteChartFile(folder);
    FChartFile->SaveLater(folder);
    AnsiString html;
    FGroupResult->BuildGroupReport(folder, html);
    ShowReport(html);
}

void TResult_Form::ShowReport(const AnsiString& Html) {
    Anketa_Report->ShowHtml(Html);
    PageControl1->SetActivePage(TabSheet7);
}

// Used for a testee and for a group alike. The old bars are cleared first, because AddXY only
// appends.
void TResult_Form::DrawProfileChart(const TTestResult& Result) {
    Scale_BarChart->Clear();
    int count = 0;
    for (int i = 0; i < ScaleCount; ++i) {
        // The position is count, not i, so a skipped scale leaves no gap: when scale 1 is invalid,
        // scale 2 stands at position 1 but keeps its own name. Sten 10 takes StenColors[9], while
        // sten 0 or 11 takes NoStenColor.
        if (!Result.IsScaleValid(i)) continue;
        const int sten = Result.GetSten(i);
        // A sten without a norm row stands at its value in a colour of its own.
        const TColor color =
            sten >= 1 && sten <= StenCount ? TColor(StenColors[std::size_t(sten - 1)]) : NoStenColor;
        Scale_BarChart->AddXY(count, sten, ScaleChartNames[std::size_t(i)], color);
        ++count;
    }
}

void TResult_Form::DeleteChartFile(const AnsiString& Folder) {
    FChartFile->Delete(Folder);
}

void TResult_Form::SaveChartBitmap(const AnsiString& Folder) {
    FChartFile->Save(Folder);
}

void TResult_Form::TestList_ComboBoxChange(TObject*) {
    ShowSelectedTest();
}

// Run by Save_Action, so the action list's OnExecute has already had the waiting pictures drawn.
void TResult_Form::SaveAnketa_ButClick(TObject*) {
    SaveReportAs(*Report_SaveDialog, *Anketa_Report);
}

// The preview action is given the report's editor as its target explicitly, so it does not depend
// on which control has the focus.
void TResult_Form::PrintAnketa_ButClick(TObject*) {
    rvActionPrintPreview1->ExecuteTarget(&Anketa_Report->Editor());
}

// A cancelled answer sheet leaves list, report and FDataChanged as they were.
void TResult_Form::EditTest_ActionExecute(TObject*) {
    const int32_t id = SelectedTestId();
    if (id == -1) return;
    TTestData test;
    test.TEST_ID = id;
    Main_DataModule->ReadTest(test);
    if (!EnterFromBlank(test)) return;
    // Taken before the refill, which chooses entry 0. If the list has become too short for it, say
    // index 3 with 3 entries, that first entry stays chosen.
    const int index = TestList_ComboBox->ItemIndex();
    FDataChanged = true;
    FillTestList();
    if (index < TestList_ComboBox->Items()->Count()) TestList_ComboBox->SetItemIndex(index);
    ShowSelectedTest();
}

void TResult_Form::DelTest_ActionExecute(TObject*) {
    const int32_t id = SelectedTestId();
    if (id == -1) return;
    // Only Yes deletes: closing the box is no consent, and "Нет" is the
    // default, so a Return meant for another window deletes nothing.
    if (MessageBox("Вы действительно желаете удалить результаты тестирования?"_cp,
                   "Подтверждение удаления"_cp, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // The deletion is given the two ids and nothing else of the test; the answers are not read for
    // it.
    TTestData test;
    test.TEST_ID = id;
    test.USER_ID = FUser.USER_ID;
    Main_DataModule->ApplyTest(akDelete, test);
    FDataChanged = true;
    // The refill chooses the first test, not a neighbour of the deleted one. After the last test
    // is gone the window stays open with an empty report and its commands disabled.
    FillTestList();
    ShowSelectedTest();
}

void TResult_Form::PngBitBtn3Click(TObject*) {
    Close();
}

// Gives one text per date in the order of Dates, which FillTestList relies on when it indexes the
// result. Each date gets the shortest form that no other date shares. With 1 March 10:15:05, 1
// March 10:15:40 and 2 March, the first two share day and minute and show seconds, while the third
// shows its date alone. Dates equal to the millisecond get equal texts.
std::vector<AnsiString> TestDateTexts(const std::vector<TDateTime>& Dates) {
    auto minute = [](TDateTime d) {
        return DateToStr(d) + " " + FormatDateTime(FormatSettings.ShortTimeFormat, d);
    };
    auto second = [](TDateTime d) { return DateToStr(d) + " " + TimeToStr(d); };
    // A test and a paper sheet stored at once can share the second too.
    auto millisecond = [&](TDateTime d) {
        return second(d) + AnsiString(1, FormatSettings.DecimalSeparator) + FormatDateTime("zzz", d);
    };
    // Counted over the whole list before any text is chosen, by the same functions the loop uses;
    // that is why at() finds an entry for every date.
    const std::map<AnsiString, int> days = CountTexts(Dates, DateToStr);
    const std::map<AnsiString, int> minutes = CountTexts(Dates, minute);
    const std::map<AnsiString, int> seconds = CountTexts(Dates, second);
    std::vector<AnsiString> texts;
    for (TDateTime d : Dates) {
        if (days.at(DateToStr(d)) == 1)
            texts.push_back(DateToStr(d));
        else if (minutes.at(minute(d)) == 1)
            texts.push_back(minute(d));
        else if (seconds.at(second(d)) == 1)
            texts.push_back(second(d));
        else
            texts.push_back(millisecond(d));
    }
    return texts;
}

namespace {
// Deletes the chart bitmap and frees the window, also when an exception
// passes.
void CloseResults(std::unique_ptr<TResult_Form>& Form) {
    // Runs last, after the window is freed, and also when one of the steps below throws, so the
    // global does not keep pointing to a dead window.
    TScopeGuard clear([] { Result_Form = nullptr; });
    DeleteTempChartFile(ResultChartFileName);
    Form.reset();
}
} // namespace

// FUser comes before FillTestList, which queries by its id, and the list before ShowSelectedTest,
// which reads the choice.
bool ShowTestResults(const TUser& User) {
    auto form = std::make_unique<TResult_Form>(nullptr);
    Result_Form = form.get();
    // Declared after form, so it runs before form's own destructor and finds the window still
    // there.
    TScopeGuard close([&] { CloseResults(form); });
    form->FUser = User;
    form->rvActionPrint1->Title = ReportTitle(form->Caption(), User.FIO);
    form->FillTestList();
    form->ShowSelectedTest();
    form->ShowModal();
    // The flag is read before the guard runs, since locals are destroyed only after the return
    // value is made.
    return form->FDataChanged;
}

void ShowTeamResults(const TTeam& Team) {
    auto form = std::make_unique<TResult_Form>(nullptr);
    Result_Form = form.get();
    TScopeGuard close([&] { CloseResults(form); });
    form->FTeam = Team;
    AnsiString subject = Trim(Team.JOB);
    // The comma appears only between two non-blank parts: a job alone or a department alone stands
    // without it, and two blanks give an empty subject.
    if (!Trim(Team.DEPARTMENT).empty()) subject += (subject.empty() ? "" : ", ") + Trim(Team.DEPARTMENT);
    form->rvActionPrint1->Title = ReportTitle(form->Caption(), subject);
    // Locals go in reverse order: FGroupResult is nulled first, then the scoring is freed, then
    // the window. The window outlives the scoring and must not keep a pointer to it.
    auto group = std::make_unique<TGroupTestResult>();
    form->FGroupResult = group.get();
    TScopeGuard release([&] { form->FGroupResult = nullptr; });
    form->ShowTeamReport();
    form->ShowModal();
}
