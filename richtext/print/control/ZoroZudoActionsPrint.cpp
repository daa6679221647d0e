// The print action and what the print actions share: the print component
// of a run, the header and footer drawn on every page, and the page breaks
// handed back to the editor.
#include "richtext/print/control/ZoroZudoActions.h"

#include "platform/gui/Mask.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/MessageBox.h"
#include "richtext/editor/tables/RVTablePrint.h"
#include "richtext/engine/lines/DLines.h"
#include "richtext/engine/view/ZoroZudo.h"

namespace {

// The busy cursor until the scope ends, also on an exception.
class TBusyCursor {
public:
    TBusyCursor() : FOld(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
    ~TBusyCursor() { Screen->SetCursor(FOld); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TCursor FOld;
};

int& FirstPageNumber() {
    static int number = 1;
    return number;
}

// Draws one description above (Header) or below the print area.
void DrawHF(TCanvas& Canvas, const THFInfo& Info, bool Header, int PageNo, int PageCount,
            const TRect& PrintArea) {
    if (Info.Text.empty() || (PageNo == 1 && !Info.PrintOnFirstPage)) return;
    AnsiString text = RVAExpandHFText(Info.Text, PageNo, PageCount, RVAFirstPageNumber(), Now());
    // The point size is measured at the device's resolution.
    int ppi = Canvas.Font()->PixelsPerInch();
    Canvas.SetFont(Info.Font.get());
    Canvas.Font()->SetPixelsPerInch(ppi);
    Canvas.Font()->SetSize(Info.Font->Size());
    int h = Canvas.TextHeight(text);
    TRect r = Header ? TRect{PrintArea.Left, PrintArea.Top - h - ppi / 20, PrintArea.Right,
                             PrintArea.Top - ppi / 20}
                     : TRect{PrintArea.Left, PrintArea.Bottom + ppi / 20, PrintArea.Right,
                             PrintArea.Bottom + ppi / 20 + h};
    unsigned align = Info.Alignment == 0 ? DT_LEFT : Info.Alignment == 1 ? DT_RIGHT : DT_CENTER;
    Canvas.DrawText(text, r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | align);
}

// The editor shows where the printed pages begin.
void AssignSoftPageBreaks(TCustomZoroZudoEdit& Editor, const TRVPrint& Print) {
    auto breaks = std::make_unique<TRVSoftPageBreakList>();
    for (const TRVPageStartPlace& place : Print.SoftPageBreaks()) {
        auto* info = new TRVSoftPageBreakInfo;
        info->ItemNo = place.ItemNo;
        info->Offs = place.Offset;
        info->ExtraData = place.ExtraData;
        breaks->Add(info);
    }
    Editor.RVData()->SoftPageBreaks = std::move(breaks);
    RVTableClearSoftPageBreaks(*Editor.RVData());
    RecordItemSoftPageBreaks(Print.PrintableRV->RVData(), *Editor.RVData());
    if (Editor.Options() & rvoShowPageBreaks) Editor.Invalidate();
}

} // namespace

// ---------------------------------------------------------------- headers and footers

THFInfo::THFInfo() : Font(std::make_unique<TFont>()) {
    Font->SetName("Arial");
    Font->SetSize(10);
}

THFInfo& RVAHeaderInfo() {
    static THFInfo header;
    static bool made = [] {
        header.Text = "- &p -";
        return true;
    }();
    (void)made;
    return header;
}

THFInfo& RVAFooterInfo() {
    static THFInfo footer;
    return footer;
}

int RVAFirstPageNumber() {
    return FirstPageNumber();
}

void SetRVAFirstPageNumber(int Value) {
    FirstPageNumber() = Value;
}

AnsiString RVAExpandHFText(const AnsiString& Text, int PageNo, int PageCount, int FirstPageNumber,
                           TDateTime Now) {
    AnsiString out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '&' || i + 1 == Text.size()) {
            out += Text[i];
            continue;
        }
        char macro = Text[i + 1];
        switch (macro) {
        case 'p':
            out += IntToStr(PageNo + FirstPageNumber - 1);
            break;
        case 'P':
            out += IntToStr(PageCount);
            break;
        case 'd':
            out += FormatDateTime(FormatSettings.ShortDateFormat, Now);
            break;
        case 't':
            out += FormatDateTime(FormatSettings.ShortTimeFormat, Now);
            break;
        case '&':
            out += '&';
            break;
        default:
            out += Text.substr(i, 2);
        }
        ++i;
    }
    return out;
}

void RVADrawHeaderFooter(TCanvas& Canvas, int PageNo, int PageCount, const TRect& PrintArea) {
    DrawHF(Canvas, RVAHeaderInfo(), true, PageNo, PageCount, PrintArea);
    DrawHF(Canvas, RVAFooterInfo(), false, PageNo, PageCount, PrintArea);
}

// ---------------------------------------------------------------- TrvCustomPrintAction

void TrvCustomPrintAction::UpdateTarget(TObject* Target) {
    TCustomZoroZudoEdit* editor = GetControl(Target);
    SetEnabled(ControlPanel().ActionsEnabled && !Disabled && editor && editor->GetItemCount() > 0 &&
               RVAHasPrinter());
}

TrvCustomPrintAction::TPrintUse::TPrintUse(TrvCustomPrintAction& Action, TCustomZoroZudoEdit& Editor) {
    FPrint = Action.ControlPanel().RVPrint();
    if (!FPrint) FPrint = FindComponentOfClass<TRVPrint>(Editor.Owner());
    if (!FPrint) {
        // Made for this run and freed with it, whoever owns the editor.
        FMade = std::make_unique<TRVPrint>(nullptr);
        FPrint = FMade.get();
    }
    FPrevious = FPrint->OnPagePrepaint;
    TRVPagePrepaintEvent previous = FPrevious;
    FPrint->OnPagePrepaint = [previous](TCustomRVPrint* Sender, int PageNo, TCanvas& Canvas, bool Preview,
                                        const TRect& PageRect, const TRect& PrintArea) {
        if (previous) previous(Sender, PageNo, Canvas, Preview, PageRect, PrintArea);
        RVADrawHeaderFooter(Canvas, PageNo, Sender->GetPagesCount(), PrintArea);
    };
}

TrvCustomPrintAction::TPrintUse::~TPrintUse() {
    FPrint->OnPagePrepaint = FPrevious;
}

int TrvCustomPrintAction::FormatFor(TRVPrint& Print, TCustomZoroZudoEdit& Editor) {
    TBusyCursor busy;
    Print.AssignSource(*Editor.RVData());
    Print.FormatPages();
    if (ControlPanel().ShowSoftPageBreaks) AssignSoftPageBreaks(Editor, Print);
    return Print.GetPagesCount();
}

void TrvCustomPrintAction::SayNothingToPrint() const {
    const TRVALanguageInfo& language = ControlPanel().LanguageInfo();
    const bool russian = language.Charset == RUSSIAN_CHARSET;
    const AnsiString text =
        russian
            ? "Печатать нечего: в документе не вышло ни одной страницы. Документ пуст, или поля страницы "
              "не оставляют места для текста: уменьшите их в параметрах страницы."_cp
            : "There is nothing to print: the document gave no page. It is empty, or the page margins leave "
              "no room for text: make them smaller in the page setup.";
    const AnsiString& hint = language.Text(31);
    MessageBox(text, hint.substr(0, hint.find('|')), MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------- TrvActionPrint

TrvActionPrint::TrvActionPrint(TComponent* AOwner) : TrvCustomPrintAction(AOwner) {
    MessageIndex = 30;
    Localize();
}

void TrvActionPrint::ExecuteTarget(TObject* Target) {
    TCustomZoroZudoEdit* editor = GetControl(Target);
    if (!editor) return;
    TPrintUse use(*this, *editor);
    PrintWith(use.Print(), *editor);
}

bool TrvActionPrint::PrintWith(TRVPrint& Print, TCustomZoroZudoEdit& Editor) {
    // The print asks the print system again, and once within the bound.
    TPrintSystemAct act(TPrintAct::paPrint);
    if (FormatFor(Print, Editor) == 0) {
        SayNothingToPrint();
        return true;
    }
    TPrintDialog dialog(nullptr);
    // A PDF file is offered beside the printers.
    dialog.Options = poPageNums | poPrintToFile;
    if (Editor.SelectionExists()) dialog.Options |= poSelection;
    dialog.MinPage = 1;
    dialog.MaxPage = Print.GetPagesCount();
    dialog.FromPage = 1;
    dialog.ToPage = Print.GetPagesCount();
    TScopeGuard clear([&] { Print.Clear(); });
    // A print system that did not answer leaves the PDF file, which the
    // dialog then asks for after saying why.
    // A PDF file that could not be written is told and its dialog comes
    // back, as a report that could not be saved does; a printer that failed
    // or refused the job is told under the same caption, and the print
    // ends with nothing printed; a job the print system holds is not
    // printed yet, and the user is told so; one it was handed and did not
    // confirm may print, and the user is warned so.
    bool taken = false, chosen = false;
    try {
        taken = ExecuteUntilTaken(dialog, [&](AnsiString& Error) {
            chosen = true;
            try {
                PrintChosen(dialog, Print, Editor);
                return true;
            } catch (const EPrinter& e) {
                if (dialog.Settings.FileName.empty()) throw;
                Error = e.Message;
                return false;
            }
        });
    } catch (const EPrintUnconfirmed& e) {
        MessageBox(e.Message, "Предупреждение"_cp, MB_OK | MB_ICONWARNING);
    } catch (const EPrinter& e) {
        MessageBox(e.Message, "Ошибка"_cp, MB_OK | MB_ICONERROR);
        if (!chosen) return false;
    }
    const AnsiString held = Printer()->TakeHeldNotice();
    if (taken && !held.empty()) MessageBox(held, "Информация"_cp, MB_OK | MB_ICONWARNING);
    return true;
}

void TrvActionPrint::PrintChosen(const TPrintDialog& Dialog, TRVPrint& Print, TCustomZoroZudoEdit& Editor) {
    TBusyCursor busy;
    // The printer may have changed in the dialog; a selection printed
    // before a failed try left the print component without the editor.
    Print.AssignSource(*Editor.RVData());
    Print.FormatPages();
    int copies = Dialog.Settings.Copies;
    bool collate = Dialog.Settings.Collate;
    switch (Dialog.PrintRange) {
    case TPrintRange::prAllPages:
        if (ControlPanel().ShowSoftPageBreaks) AssignSoftPageBreaks(Editor, Print);
        Print.Print(Title, copies, collate);
        break;
    case TPrintRange::prSelection: {
        // The selection alone, paginated anew in a hidden view.
        TZoroZudo view(nullptr);
        view.SetVisible(false);
        view.SetStyle(Editor.Style());
        view.SetOptions(Editor.Options());
        view.Settings().RVFOptions = Editor.RVFOptions();
        view.Settings().RVFTextStylesReadMode = rvf_sIgnore;
        view.Settings().RVFParaStylesReadMode = rvf_sIgnore;
        TRVMemoryStream stream;
        Editor.RVData()->SaveRvf(stream, true, nullptr, Editor.DocColor());
        stream.SetPosition(0);
        TColor color = Editor.DocColor();
        view.RVData()->LoadRvf(stream, color, nullptr);
        TScopeGuard release([&] { Print.Clear(); });
        Print.AssignSource(*view.RVData());
        if (Print.FormatPages() == 0) {
            SayNothingToPrint();
            break;
        }
        Print.Print(Title, copies, collate);
        break;
    }
    case TPrintRange::prPageNums:
        if (ControlPanel().ShowSoftPageBreaks) AssignSoftPageBreaks(Editor, Print);
        Print.PrintPages(Dialog.FromPage, Dialog.ToPage, Title, copies, collate);
        break;
    }
}
