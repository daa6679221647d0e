// The file and page actions: saving again under the recorded name and
// format, saving under a name and format chosen in the save dialog, and
// the page set-up window over the print component and the header and
// footer.
#include "richtext/print/control/ZoroZudoActions.h"

#include <algorithm>

#include "platform/win/MessageBox.h"
#include "richtext/print/control/PageSetupRVFrm.h"

// ---------------------------------------------------------------- filters

AnsiString RVAGetSaveFilter(const TRVALanguageInfo& Language, TrvFileExportFilterSet Flags,
                            std::vector<int>& Formats, const AnsiString& RVFFilter, bool RVFLocalizable,
                            const AnsiString& Converters, const AnsiString& CustomFilter) {
    // Builds the dialog's filter string and, in step with it, Formats: each entry added to the
    // string puts its code at the same position, so RVAFilterIndexToFormat can turn the user's
    // choice back into a format. Adding an entry without its code would shift the meaning of those
    // after it.
    AnsiString filter;
    auto add = [&](const AnsiString& Item) {
        if (!filter.empty()) filter += '|';
        filter += Item;
    };
    auto has = [&](TrvFileExportFilter Format) { return (Flags & FilterBit(Format)) != 0; };
    Formats.clear();
    if (has(ffeRVF)) {
        Formats.push_back(ffeRVF);
        add(RVFLocalizable ? Language.Text(226) : RVFFilter);
    }
    const std::pair<TrvFileExportFilter, TRVAMessageID> fixed[] = {
        {ffeRTF, 227}, {ffeTextANSI, 229}, {ffeTextUnicode, 230}, {ffeHTMLCSS, 233}, {ffeHTML, 234}};
    for (auto [format, text] : fixed)
        if (has(format)) {
            Formats.push_back(format);
            add(Language.Text(text));
        }
    if (has(ffeCustom) && !CustomFilter.empty()) {
        // An entry is a name and a mask, so n entries hold 2n - 1 bars: "A|*.a|B|*.b" has 3, and
        // (3 + 1) / 2 = 2. They are stored as -1 and -2, the minus sign telling them from the
        // built-in formats.
        int n = (int(std::count(CustomFilter.begin(), CustomFilter.end(), '|')) + 1) / 2;
        for (int i = 1; i <= n; ++i)
            Formats.push_back(-i);
        add(CustomFilter);
    }
    // Converters get no code in Formats, so they must stay last: an index past the end of Formats
    // is what marks them.
    if (has(ffeOfficeConverters) && !Converters.empty()) add(Converters);
    return filter;
}

// Index counts from 0. With Formats holding {ffeRVF, -1, -2}, index 2 gives ffeCustom with
// CustomIndex 2, and index 4 gives ffeOfficeConverters with CustomIndex 1. Custom filters are thus
// numbered from 1 and converters from 0; for a built-in format CustomIndex stays 0.
void RVAFilterIndexToFormat(const std::vector<int>& Formats, int Index, TrvFileExportFilter& Format,
                            int& CustomIndex) {
    CustomIndex = 0;
    if (Index < 0) Index = 0;
    if (Index >= int(Formats.size())) {
        Format = ffeOfficeConverters;
        CustomIndex = Index - int(Formats.size());
    } else if (Formats[std::size_t(Index)] < 0) {
        Format = ffeCustom;
        CustomIndex = -Formats[std::size_t(Index)];
    } else {
        Format = TrvFileExportFilter(Formats[std::size_t(Index)]);
    }
}

// ---------------------------------------------------------------- TrvActionSave

TrvActionSave::TrvActionSave(TComponent* AOwner) : TrvAction(AOwner) {
    MessageIndex = 22;
    Localize();
}

TrvActionSave::~TrvActionSave() {
    SetActionSaveAs(nullptr);
    // Editors may outlive the action, so the notifications requested in SetDocInfo are withdrawn.
    for (auto& doc : FDocs)
        if (doc->Editor) doc->Editor->RemoveFreeNotification(this);
}

void TrvActionSave::Notification(TComponent* AComponent, TOperation Operation) {
    TrvAction::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FActionSaveAs) FActionSaveAs = nullptr;
    // A record goes with its editor, so a TrvaDocumentInfo pointer must not be kept across
    // anything that may destroy the editor.
    std::erase_if(FDocs, [&](const auto& Doc) { return Doc->Editor == AComponent; });
}

// The record stays owned by FDocs. Its address survives the adding of other records, since the
// vector holds pointers; null means the editor has not been recorded yet.
TrvaDocumentInfo* TrvActionSave::FindDoc(const TCustomZoroZudoEdit* Editor) const {
    for (const auto& doc : FDocs)
        if (doc->Editor == Editor) return doc.get();
    return nullptr;
}

// An action assigned explicitly wins over one found under the same owner; having neither is an
// error, so callers need no null check.
TrvActionSaveAs& TrvActionSave::SaveAsAction() const {
    TrvActionSaveAs* action = FActionSaveAs ? FActionSaveAs : FindComponentOfClass<TrvActionSaveAs>(Owner());
    if (!action) throw Exception("TrvActionSaveAs object is not assigned!");
    return *action;
}

void TrvActionSave::ExecuteTarget(TObject* Target) {
    TCustomZoroZudoEdit* editor = GetControl(Target);
    if (TrvaDocumentInfo* doc = FindDoc(editor))
        SaveDoc(*doc, false);
    else
        SaveAsAction().ExecuteTarget(Target);
}

bool TrvActionSave::AskLostFormat(const AnsiString& FileName) const {
    const TRVALanguageInfo& language = ControlPanel().LanguageInfo();
    return MessageBox(language.FormatText(220, {ExtractFileName(FileName)}), language.Text(219),
                      MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Returns true only when the document ended up written. A record that is not Defined goes through
// the save dialog, which comes back here by way of SetDocInfo with Defined set, so the recursion
// stops at the second level.
bool TrvActionSave::SaveDoc(TrvaDocumentInfo& Doc, bool AlreadyAsked) {
    TCustomZoroZudoEdit* editor = Doc.Editor;
    if (!Doc.Defined) {
        // Straight at the editor: no window need be active to find it.
        SaveAsAction().ExecuteTarget(editor);
        // The record is looked up again because Doc may have been erased with its editor while the
        // dialog was open. Defined gives the outcome: a cancelled dialog leaves it false, and a
        // failed write clears it.
        TrvaDocumentInfo* doc = FindDoc(editor);
        return doc && doc->Defined;
    }
    // The user is asked once per format, and for custom formats once per filter: consent for
    // custom filter 1 does not cover filter 2. A refusal is not recorded, so the next save asks
    // again.
    if (!AlreadyAsked && (LostFormatWarning & FilterBit(Doc.FileFormat)) &&
        (!Doc.Warned || Doc.WarnedFormat != Doc.FileFormat ||
         (Doc.FileFormat == ffeCustom && Doc.WarnedCustomIndex != Doc.CustomFilterIndex))) {
        if (!AskLostFormat(Doc.FileName)) return false;
        Doc.Warned = true;
        Doc.WarnedFormat = Doc.FileFormat;
        Doc.WarnedCustomIndex = Doc.CustomFilterIndex;
    }
    bool ok = false;
    {
        TCursor old = Screen->Cursor();
        Screen->SetCursor(crHourGlass);
        try {
            switch (Doc.FileFormat) {
            case ffeRVF:
                ok = editor->SaveRvfFile(Doc.FileName, false);
                break;
            case ffeRTF:
                ok = editor->SaveRtfFile(Doc.FileName, false);
                break;
            case ffeTextANSI:
                ok = editor->SaveTextFile(Doc.FileName, 80);
                break;
            case ffeTextUnicode:
                ok = editor->SaveTextFileW(Doc.FileName, 80);
                break;
            case ffeCustom: {
                // The operation is given copies, so the record keeps its format and index whatever
                // happens to them.
                TrvFileSaveFilter format = Doc.FileFormat;
                int index = Doc.CustomFilterIndex;
                ok = ControlPanel().CustomFileOperation(this, editor, Doc.FileName, rvafoSave, format, index);
                break;
            }
            default:
                ok = false;
            }
        } catch (const std::exception&) {
            // An exception from a writer becomes a failed save, so the cursor is still restored
            // and the user gets the message below.
            ok = false;
        }
        Screen->SetCursor(old);
    }
    if (ok) {
        editor->Modified = false;
    } else {
        // The next save will open the dialog instead of trying the same file again; the name stays
        // in the record and is offered there.
        Doc.Defined = false;
        const TRVALanguageInfo& language = ControlPanel().LanguageInfo();
        MessageBox(language.Text(225), language.Text(222), MB_OK | MB_ICONERROR);
    }
    // Raised after a failed write too; the last argument is then true, meaning that the document
    // has no settled file.
    if (OnDocumentFileChange) OnDocumentFileChange(this, editor, Doc.FileName, Doc.FileFormat, !Doc.Defined);
    return ok;
}

// Creates or updates the editor's record, then either saves at once or only announces the new
// name. AlreadyAsked suppresses the lost-format question for this save, while Warned is remembered
// for later ones.
void TrvActionSave::SetDocInfo(TCustomZoroZudoEdit* Editor, const AnsiString& FileName, bool Warned,
                               bool AlreadyAsked, bool SaveNow, bool Defined, int CustomFilterIndex,
                               TrvFileSaveFilter Format) {
    TrvaDocumentInfo* doc = FindDoc(Editor);
    if (!doc) {
        FDocs.push_back(std::make_unique<TrvaDocumentInfo>());
        doc = FDocs.back().get();
        doc->Editor = Editor;
        // Requested once, when the record is made; without it FDocs would keep a pointer to a
        // destroyed editor.
        Editor->FreeNotification(this);
    }
    doc->FileName = FileName;
    doc->FileFormat = Format;
    doc->CustomFilterIndex = CustomFilterIndex;
    doc->Defined = Defined;
    doc->Warned = Warned;
    // When Warned is false the old warned format may stay, as SaveDoc checks Warned before reading
    // it.
    if (Warned) {
        doc->WarnedFormat = Format;
        doc->WarnedCustomIndex = CustomFilterIndex;
    }
    // SaveDoc raises the change event itself after writing, so it is raised here only when nothing
    // is saved.
    if (SaveNow)
        SaveDoc(*doc, AlreadyAsked);
    else if (OnDocumentFileChange)
        OnDocumentFileChange(this, Editor, FileName, Format, !Defined);
}

// ---------------------------------------------------------------- TrvActionSaveAs

TrvActionSaveAs::TrvActionSaveAs(TComponent* AOwner) : TrvActionCustomFileIO(AOwner) {
    MessageIndex = 24;
    Localize();
}

void TrvActionSaveAs::Notification(TComponent* AComponent, TOperation Operation) {
    TrvActionCustomFileIO::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FActionSave) FActionSave = nullptr;
}

TrvActionSave& TrvActionSaveAs::SaveAction() const {
    TrvActionSave* action = FActionSave ? FActionSave : FindComponentOfClass<TrvActionSave>(Owner());
    if (!action) throw Exception("TrvActionSave object is not assigned!");
    return *action;
}

// Without a title of its own the dialog takes the menu caption, less its accelerator mark and
// trailing dots: "Save &As..." becomes "Save As".
AnsiString TrvActionSaveAs::Title() const {
    if (!DialogTitle.empty()) return DialogTitle;
    AnsiString title = ControlPanel().LanguageInfo().Text(24);
    std::erase(title, '&');
    if (title.size() >= 3 && title.compare(title.size() - 3, 3, "...") == 0) title.resize(title.size() - 3);
    return title;
}

// Asks for a name and format and hands them to the save action, which keeps the record and does
// the writing. Cancelling the dialog or refusing the lost-format question leaves the record as it
// was.
void TrvActionSaveAs::ExecuteTarget(TObject* Target) {
    TCustomZoroZudoEdit* editor = GetControl(Target);
    TrvActionSave& save = SaveAction();
    if (!editor) return;
    TrvaDocumentInfo* doc = save.FindDoc(editor);
    TRVAControlPanel& panel = ControlPanel();

    TSaveDialog dialog(nullptr);
    std::vector<int> formats;
    dialog.DefaultExt = panel.DefaultExt;
    // Converters are passed empty, so the dialog offers only entries that have a code in formats.
    dialog.Filter = RVAGetSaveFilter(panel.LanguageInfo(), Filter, formats, panel.RVFFilter,
                                     panel.RVFLocalizable, AnsiString(), CustomFilter);
    dialog.Options =
        ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing;
    dialog.Title = Title();
    if (doc) {
        dialog.FileName = ChangeFileExt(doc->FileName, "");
        // Custom filters are listed as negative codes, so filter 2 is looked up as -2. FilterIndex
        // counts from 1, hence the added one; a format no longer offered leaves the dialog's
        // default.
        int wanted = doc->FileFormat == ffeCustom ? -doc->CustomFilterIndex : int(doc->FileFormat);
        auto at = std::find(formats.begin(), formats.end(), wanted);
        if (at != formats.end()) dialog.FilterIndex = int(at - formats.begin()) + 1;
    }
    // A recorded name keeps its folder when the extension is cut, and the dialog then opens there;
    // InitialDir serves only names without a path.
    if (ExtractFilePath(dialog.FileName).empty()) dialog.InitialDir = InitialDir;
    if (!dialog.Execute()) return;
    if (TCustomForm* active = Screen->ActiveForm()) active->Repaint();
    TrvFileExportFilter format;
    int index;
    RVAFilterIndexToFormat(formats, dialog.FilterIndex - 1, format, index);
    bool warned = false;
    // Asked before the record changes. SetDocInfo is then told that the question was put, so
    // SaveDoc does not repeat it, and warned keeps later saves in this format quiet.
    if (save.LostFormatWarning & FilterBit(format)) {
        const TRVALanguageInfo& language = panel.LanguageInfo();
        if (MessageBox(language.FormatText(220, {ExtractFileName(dialog.FileName)}), language.Text(219),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        warned = true;
    }
    save.SetDocInfo(editor, dialog.FileName, warned, true, true, true, index, format);
}

// ---------------------------------------------------------------- TrvActionPageSetup

TrvActionPageSetup::TrvActionPageSetup(TComponent* AOwner) : TrvCustomAction(AOwner) {
    MessageIndex = 34;
    Localize();
}

void TrvActionPageSetup::UpdateTarget(TObject*) {
    const TRVAControlPanel& panel = ControlPanel();
    SetEnabled(panel.ActionsEnabled && !Disabled && panel.RVPrint() && RVAHasPrinter());
}

void TrvActionPageSetup::ExecuteTarget(TObject*) {
    TRVAControlPanel& panel = ControlPanel();
    // Unlike the print actions, this one makes no print component for the run: the settings belong
    // to the panel's own.
    TRVPrint* print = panel.RVPrint();
    if (!print) return;
    TRVPageSetupValues values;
    RVAGetPageSetupValues(values);
    // The pages made again after it ask within the same act.
    TPrintSystemAct act(TPrintAct::paPageSetup);
    try {
        // The window edits a copy of the header, footer and first page number. Cancelling it, or a
        // printer error, returns before the copy is written back, and OnChange is not raised.
        if (!ExecutePageSetup(*print, values, MarginsUnits == rvpmuInches, panel.DialogSettings())) return;
    } catch (const EPrinter& e) {
        // As the print action tells a print system that does not answer.
        MessageBox(e.Message, "Ошибка"_cp, MB_OK | MB_ICONERROR);
        return;
    }
    RVASetPageSetupValues(values);
    // Comes after the values are stored, so a handler that lays the pages out again, as the
    // preview's may, sees the new ones.
    if (OnChange) OnChange(this);
}

// Reads the header, footer and first page number shared by all printing and previewing in the
// program, not those of one document.
void RVAGetPageSetupValues(TRVPageSetupValues& Values) {
    auto take = [](const THFInfo& Info, TRVHFValues& HF) {
        HF.Text = Info.Text;
        HF.Alignment = Info.Alignment;
        HF.PrintOnFirstPage = Info.PrintOnFirstPage;
        HF.FontFrom(Info.Font.get());
    };
    take(RVAHeaderInfo(), Values.Header);
    take(RVAFooterInfo(), Values.Footer);
    Values.FirstPageNumber = RVAFirstPageNumber();
}

// The reverse of RVAGetPageSetupValues; a field added to one must be added to the other, or the
// window would lose the user's change.
void RVASetPageSetupValues(const TRVPageSetupValues& Values) {
    auto give = [](const TRVHFValues& HF, THFInfo& Info) {
        Info.Text = HF.Text;
        Info.Alignment = HF.Alignment;
        Info.PrintOnFirstPage = HF.PrintOnFirstPage;
        HF.FontTo(Info.Font.get());
    };
    give(Values.Header, RVAHeaderInfo());
    give(Values.Footer, RVAFooterInfo());
    SetRVAFirstPageNumber(Values.FirstPageNumber);
}
