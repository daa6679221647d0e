// What the results and the dynamics window share: their frame, commands
// and buttons, the chart settings of both charts, the report view in its
// page, the save dialog and the form placement, the chart bitmap's file,
// and the save command.
#pragma once

#include <functional>

#include "app/results/ReportView.h"
#include "platform/chart/Chart.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "richtext/print/control/ZoroZudoActions.h"
#include "util/JvAppRegistryStorage.h"
#include "util/JvFormPlacement.h"

// The size the charts are rendered at for the reports.
constexpr int ReportChartWidth = 630;
constexpr int ReportChartHeight = 504;

// A sizeable window centred on the screen with its client and least sizes.
void SetUpReportForm(TForm& Form, const char* Name, const AnsiString& Caption, int ClientWidth,
                     int ClientHeight, int MinWidth, int MinHeight);
// The title of a window's printed report, which its print jobs carry: the
// window's caption, and whom the report is about when that is known.
AnsiString ReportTitle(const AnsiString& Caption, const AnsiString& Subject);
TAction* MakeReportAction(TForm& Form, TActionList& List, const char* Name, const AnsiString& Caption,
                          const AnsiString& Hint, TShortCut Key, std::function<void(TObject*)> Execute);
// A flat button of the bar along the top, bound to Action: its glyph, its
// caption when it has one, and its hint when the mouse rests on it.
TSpeedButton* MakeReportButton(TForm& Form, const char* Name, TAction* Action, int Left, int Top, int Width,
                               int Height);
// "Закрыть", which Escape presses too.
TButton* MakeCloseButton(TForm& Form, const TRect& Bounds, TAnchors Anchors, TNotifyEvent OnClick);
// The page control filling Bounds (anchored on all sides) and a page of it
// with its tab hidden.
TPageControl* MakeReportPages(TForm& Form, const TRect& Bounds);
TTabSheet* MakeHiddenTabPage(TForm& Form, TPageControl& Pages, const char* Name);
// The rich-text family's print commands over the report, first in List:
// the panel (Russian, soft page breaks shown), the preview, maximized, whose print button runs the print
// action, and the print action, which PrintKey runs (scNone: no key).
struct TReportPrintActions {
    TRVAControlPanel* Panel;
    // In the list for what the panel's settings offer; bound to nothing.
    TrvActionSaveAs* SaveAs;
    TrvActionPrintPreview* Preview;
    TrvActionPrint* Print;
};
TReportPrintActions MakeReportPrintActions(TForm& Form, TActionList& List, TShortCut PrintKey);
// Once the report is made: the actions work on its editor, wherever the
// focus is, and the panel on its print component.
void BindReportPrintActions(const TReportPrintActions& Actions, TReportView& Report);
// What both charts share: no title, a white back wall, the panel's
// gradient, the margins, and the left axis of stens from 0 to 10 (texts 18
// pixels wide, ticks 2 long) with MaximumOffset pixels above it; the
// bottom axis's font.
void SetUpStenChart(TChart& Chart, int MaximumOffset);
// The report view named "Anketa_ZoroZudo", filling Page.
TReportView* PlaceReportView(TForm& Form, TWinControl& Page);
TSaveDialog* MakeReportSaveDialog(TForm& Form);
// Keeps the window's placement under the program's fixed root at Path.
void KeepReportFormPlacement(TForm& Form, const char* Path, TJvAppRegistryStorage*& Storage,
                             TJvFormStorage*& FormStorage);

// Deletes Folder + FileName when it exists; a failed deletion is ignored.
void DeleteChartFile(const AnsiString& Folder, const char* FileName);
// The same in the temporary folder, when there is one: for a window that
// closes, also after an error.
void DeleteTempChartFile(const char* FileName);

// A window's chart and its bitmap file in the temporary folder. The report
// takes the picture from the drawing, not from the file, so a file that
// cannot be written, or a temporary folder that cannot be made, leaves the
// chart in the window, its prints and its saves all the same; the window
// says so once, in Russian under the program's title, with what to do.
class TChartFile {
public:
    TChartFile(TChart& Chart, const char* FileName, TReportView& Report);
    // The folder the report names the picture in: the temporary folder, or
    // none (the picture's bare name, never written) when it cannot be made.
    AnsiString Folder();
    // Deletes the file in Folder when it exists; a failed deletion is ignored.
    void Delete(const AnsiString& Folder);
    // Renders the chart at the reports' size to Folder + the file's name,
    // replacing it, and hands the picture to the report's next ShowHtml.
    void Save(const AnsiString& Folder);
    // The same once the report needs the picture: the window shows first, and
    // the chart is rendered and its file written right after (the chart keeps
    // what it shows now until then).
    void SaveLater(const AnsiString& Folder);
    // Says what a write met, the first time only; the window calls it where
    // it may show a box.
    void TellFailure();

private:
    std::unique_ptr<TBitmap> Render(const AnsiString& Folder);
    TChart& FChart;
    const char* FFileName;
    TReportView& FReport;
    // What went wrong and is not told yet; told once for the window.
    AnsiString FFailure;
    bool FTold = false;
};

// The save command: the dialog with an empty name, Prepare when a file was
// chosen, the report written as RTF, and a message saying which file and
// why when that failed, after which the dialog comes back.
void SaveReportAs(TSaveDialog& Dialog, TReportView& Report, const std::function<void()>& Prepare = {});
