// The frame, controls, chart settings, bitmap file and save command that
// the results and the dynamics window share.
#include "app/results/ReportForms.h"

#include <cerrno>

#include "core/Calc_Unit.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/FileNames.h"
#include "platform/win/MessageBox.h"
#include "richtext/engine/items/RVGraphic.h"

// Builds the parts that report windows have in common and carries a chart from its drawing into
// the saved report. The components are created with the form as their owner, so the callers hold
// plain pointers and do not delete them. Print commands take two steps: they are made first, and
// bound to the report view once that exists. TChartFile renders the chart, tries to write its
// bitmap, and hands the picture to the view under the same path; the first failure is kept until
// TellFailure shows it. SaveReportAs lets a window prepare its report only after a file name was
// chosen.
void SetUpReportForm(TForm& Form, const char* Name, const AnsiString& Caption, int ClientWidth,
                     int ClientHeight, int MinWidth, int MinHeight) {
    Form.SetName(Name);
    Form.SetCaption(Caption);
    Form.SetBorderStyle(TFormBorderStyle::bsSizeable);
    Form.SetBorderIcons(biSystemMenu | biMaximize);
    Form.SetPosition(TPosition::poScreenCenter);
    Form.SetClientWidth(ClientWidth);
    Form.SetClientHeight(ClientHeight);
    Form.Constraints()->SetMinWidth(MinWidth);
    Form.Constraints()->SetMinHeight(MinHeight);
}

AnsiString ReportTitle(const AnsiString& Caption, const AnsiString& Subject) {
    const AnsiString subject = Trim(Subject);
    // A subject of blanks only counts as unknown and gives the bare caption, without a dangling
    // dash.
    return subject.empty() ? Caption : Caption + " — "_cp + subject;
}

TAction* MakeReportAction(TForm& Form, TActionList& List, const char* Name, const AnsiString& Caption,
                          const AnsiString& Hint, TShortCut Key, std::function<void(TObject*)> Execute) {
    auto* a = new TAction(&Form);
    a->SetName(Name);
    a->SetActionList(&List);
    a->SetCaption(Caption);
    a->SetHint(Hint);
    a->SetShortCut(Key);
    a->OnExecute = std::move(Execute);
    return a;
}

// The actions enter List in the order of their SetActionList calls: save as, preview, print. A
// window that wants them ahead of its own actions has to call this before MakeReportAction.
TReportPrintActions MakeReportPrintActions(TForm& Form, TActionList& List, TShortCut PrintKey) {
    TReportPrintActions a{};
    a.Panel = new TRVAControlPanel(&Form);
    a.Panel->SetName("RVAControlPanel1");
    a.Panel->SetLanguage("Russian");
    a.Panel->ShowSoftPageBreaks = true;
    a.SaveAs = new TrvActionSaveAs(&Form);
    a.SaveAs->SetName("rvActionSaveAs1");
    a.SaveAs->SetActionList(&List);
    a.SaveAs->SetControlPanel(a.Panel);
    a.Preview = new TrvActionPrintPreview(&Form);
    a.Preview->SetName("rvActionPrintPreview1");
    a.Preview->SetActionList(&List);
    a.Preview->SetControlPanel(a.Panel);
    a.Preview->Maximized = true;
    a.Print = new TrvActionPrint(&Form);
    a.Print->SetName("rvActionPrint1");
    a.Print->SetActionList(&List);
    a.Print->SetControlPanel(a.Panel);
    a.Print->SetShortCut(PrintKey);
    a.Preview->SetActionPrint(a.Print);
    // Captions in the panel's language, which the actions did not know when
    // they were made.
    a.SaveAs->Localize();
    a.Preview->Localize();
    a.Print->Localize();
    return a;
}

// Hands over addresses of parts inside Report, so Report has to live as long as the actions can
// still be run.
void BindReportPrintActions(const TReportPrintActions& Actions, TReportView& Report) {
    Actions.Panel->SetRVPrint(&Report.Printout());
    Actions.Preview->SetControl(&Report.Editor());
    Actions.Print->SetControl(&Report.Editor());
}

TSpeedButton* MakeReportButton(TForm& Form, const char* Name, TAction* Action, int Left, int Top, int Width,
                               int Height) {
    auto* b = new TSpeedButton(&Form);
    b->SetName(Name);
    b->SetParent(&Form);
    b->SetAction(Action);
    b->SetBounds(Left, Top, Width, Height);
    b->SetFlat(true);
    b->SetShowHint(true);
    return b;
}

TButton* MakeCloseButton(TForm& Form, const TRect& Bounds, TAnchors Anchors, TNotifyEvent OnClick) {
    auto* b = new TButton(&Form);
    // The name is fixed, and component names are unique within their owner, so a form can have one
    // such button.
    b->SetName("Close_But");
    b->SetParent(&Form);
    b->SetCaption("Закрыть"_cp);
    b->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    b->SetAnchors(Anchors);
    b->Cancel = true;
    b->OnClick = std::move(OnClick);
    return b;
}

TPageControl* MakeReportPages(TForm& Form, const TRect& Bounds) {
    auto* pages = new TPageControl(&Form);
    pages->SetName("PageControl1");
    pages->SetParent(&Form);
    pages->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    pages->SetAnchors(akLeft | akTop | akRight | akBottom);
    return pages;
}

TTabSheet* MakeHiddenTabPage(TForm& Form, TPageControl& Pages, const char* Name) {
    auto* page = new TTabSheet(&Form);
    page->SetName(Name);
    page->SetPageControl(&Pages);
    // Only the tab disappears; the page itself can still be made the active one from code.
    page->SetTabVisible(false);
    return page;
}

void SetUpStenChart(TChart& Chart, int MaximumOffset) {
    Chart.Title().Visible = false;
    Chart.BackWall().Color = clWhite;
    Chart.BackWall().Transparent = true;
    Chart.Gradient().Visible = true;
    // The bytes of a TColor run blue, green, red, so this is a very pale cyan: full blue and green
    // with slightly less red.
    Chart.Gradient().EndColor = TColor(0xFFFFF0);
    Chart.MarginTop = 1;
    Chart.MarginRight = 1;
    Chart.MarginBottom = 0;
    Chart.MarginLeft = 0;
    TChartAxis& left = Chart.LeftAxis();
    // The range is fixed instead of following the data, so equal stens stand at equal heights in
    // both charts. With the increment of 1 the labels run from 0 to 10.
    left.SetMinMax(0, 10);
    left.Increment = 1;
    left.LabelsFont()->SetStyle(TFontStyles(fsBold));
    left.MinorTickCount = 0;
    left.LabelsWidth = 18;
    left.TickLength = 2;
    left.MaximumOffset = MaximumOffset;
    TChartAxis& bottom = Chart.BottomAxis();
    bottom.LabelsMultiLine = true;
    bottom.LabelsSeparation = 1;
    bottom.LabelsFont()->SetName("Microsoft Sans Serif");
}

TReportView* PlaceReportView(TForm& Form, TWinControl& Page) {
    TReportView* view = CreateReportView(&Form);
    // The view is not itself a window control; the control behind it is what gets the name, the
    // parent and the alignment.
    TWinControl* control = view->Control();
    control->SetName("Anketa_ZoroZudo");
    control->SetParent(&Page);
    control->SetAlign(TAlign::alClient);
    return view;
}

TSaveDialog* MakeReportSaveDialog(TForm& Form) {
    auto* dialog = new TSaveDialog(&Form);
    dialog->SetName("Report_SaveDialog");
    dialog->Filter = "RTF файлы (*.rtf)|*.rtf|Все файлы (*.*)|*.*"_cp;
    // Completes a name typed without an extension: "report" becomes "report.rtf".
    dialog->DefaultExt = "rtf";
    // A folder that is not there is told in the dialog, which stays.
    dialog->Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;
    return dialog;
}

// Storage and FormStorage are results: both are created here and written into the caller's
// pointers.
void KeepReportFormPlacement(TForm& Form, const char* Path, TJvAppRegistryStorage*& Storage,
                             TJvFormStorage*& FormStorage) {
    Storage = new TJvAppRegistryStorage(&Form);
    Storage->SetName("JvAppRegistryStorage1");
    Storage->SetRoot("SOFTWARE\\Tarvik\\Luvora");
    FormStorage = new TJvFormStorage(&Form);
    FormStorage->SetName("JvFormStorage1");
    FormStorage->SetAppStorage(Storage);
    FormStorage->SetAppStoragePath(Path);
    // Normally called when a form is read from its resource. These components are made in code, so
    // it is called by hand, and last, because the storage and the path have to be set by then.
    FormStorage->Loaded();
}

void DeleteChartFile(const AnsiString& Folder, const char* FileName) {
    // The two are joined as they stand, so Folder has to end with its separator.
    const AnsiString file = Folder + FileName;
    if (FileExists(file)) DeleteFile(file);
}

void DeleteTempChartFile(const char* FileName) {
    try {
        DeleteChartFile(GetTempFolder(), FileName);
    } catch (const Exception&) {
        // Without a temporary folder there is no bitmap either.
    }
}

namespace {
// What the user can do about a chart file that could not be written into
// Folder.
AnsiString ChartFileAdvice(int Error, const AnsiString& Folder) {
    // A full disk and a used-up quota share one advice, to free space. EFBIG means the file went
    // over a size limit. Other errors, such as a refused permission, lead to the advice to choose
    // a writable folder.
    switch (Error) {
    case ENOSPC:
    case EDQUOT:
        return "Освободите место на диске временной папки «"_cp + Folder +
               "» или запустите программу с другой временной папкой (переменная окружения TMPDIR)."_cp;
    case EFBIG:
        return "Запустите программу без ограничения на размер файлов."_cp;
    default:
        return "Запустите программу с временной папкой, доступной для записи (переменная окружения TMPDIR)."_cp;
    }
}
// Closes the account of what went wrong in both failure messages, from Folder and from Render,
// since in either case only the file is lost.
AnsiString ChartStillShown() {
    return "График показан в отчёте, печатается и сохраняется вместе с ним."_cp;
}
} // namespace

// Keeps references and the bare name pointer, not copies, so the chart, the report and the name's
// characters have to outlive this object. A string literal suits the name.
TChartFile::TChartFile(TChart& Chart, const char* FileName, TReportView& Report)
    : FChart(Chart), FFileName(FileName), FReport(Report) {}

// An empty result is understood by the other methods: Delete does nothing, and Render draws
// without writing. A window should ask once and pass the same folder on, so that the report's HTML
// and the handed picture agree on the path.
AnsiString TChartFile::Folder() {
    try {
        return GetTempFolder();
    } catch (const Exception& e) {
        // The message says where and why; the picture goes by its bare name.
        if (FFailure.empty()) FFailure = e.Message + "\n" + ChartStillShown();
        return AnsiString();
    }
}

void TChartFile::Delete(const AnsiString& Folder) {
    // Without this check an empty folder would leave the bare file name, and a file of that name
    // in the current directory would be deleted.
    if (!Folder.empty()) DeleteChartFile(Folder, FFileName);
}

// Returns the drawing whether or not the file could be written; a failed write only leaves a
// message in FFailure.
std::unique_ptr<TBitmap> TChartFile::Render(const AnsiString& Folder) {
    std::unique_ptr<TBitmap> bitmap = FChart.CreateBitmap(ReportChartWidth, ReportChartHeight);
    if (Folder.empty()) return bitmap;
    const AnsiString file = Folder + FFileName;
    // Only the picture file error is turned into a message. Other exceptions pass on to the
    // caller.
    try {
        bitmap->SaveToFile(file);
    } catch (const EPictureFileError& e) {
        AnsiString folder = Folder;
        // Trims the path for the message, "/tmp/x/" to "/tmp/x"; the size check keeps the root "/"
        // from becoming empty.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // The first problem wins: a message already kept, perhaps from Folder, is not overwritten.
        if (FFailure.empty())
            FFailure = "Не удалось записать рисунок графика в файл «"_cp + file + "»: "_cp +
                       FileProblem(e.Error) + ".\n"_cp + ChartStillShown() + "\n" +
                       ChartFileAdvice(e.Error, folder);
    }
    return bitmap;
}

void TChartFile::Save(const AnsiString& Folder) {
    std::unique_ptr<TBitmap> bitmap = Render(Folder);
    // The report takes the engine's own picture class, so the bitmap's content is transferred into
    // one. Its ownership then moves to the report, under the path the HTML has to use.
    auto picture = std::make_unique<TRVBitmapImage>();
    picture->AssignFromCanvasBitmap(*bitmap);
    FReport.HandPicture(Folder + FFileName, std::move(picture));
}

void TChartFile::SaveLater(const AnsiString& Folder) {
    // The size is given now, ahead of the drawing. The callback holds its own copy of Folder but
    // only a pointer to this object, which therefore has to live until the report has run or
    // dropped it. A write failure appears only then, so a TellFailure called right after SaveLater
    // can come too early.
    FReport.HandPictureLater(Folder + FFileName, ReportChartWidth, ReportChartHeight,
                             [this, Folder] { return Render(Folder); });
}

void TChartFile::TellFailure() {
    // A program told to end asks nothing new.
    if (FFailure.empty() || FTold || Application->Ending()) return;
    // Set before the box opens, because the box handles messages while it waits and this method
    // could be entered again. When the program is ending, the flag stays unset.
    FTold = true;
    MessageBox(FFailure, Application->Title(), MB_OK | MB_ICONWARNING);
}

void SaveReportAs(TSaveDialog& Dialog, TReportView& Report, const std::function<void()>& Prepare) {
    // The dialog object is reused, so the name from an earlier save is removed first.
    Dialog.FileName.clear();
    bool prepared = false;
    // Each failure's message asks for another name or folder: the dialog
    // comes back with the name chosen, until the report is saved or the
    // user cancels.
    ExecuteUntilTaken(Dialog, [&](AnsiString& Error) {
        // Runs for the first accepted name only. If writing to that name fails and the user picks
        // another, the report already prepared is written again without a second Prepare. If
        // Prepare throws, the flag below is not set.
        if (Prepare && !prepared) Prepare();
        prepared = true;
        return Report.SaveRtf(Dialog.FileName, Error);
    });
}
