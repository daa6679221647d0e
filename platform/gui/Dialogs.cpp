// The common dialogs' model: running through the dialog seam, filters and
// their extensions, the folder check, the overwrite prompt, coming back where
// a refused choice was made, size and page range limits, and the printer the
// print dialogs configure.
#include "platform/gui/Dialogs.h"

#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "platform/win/MessageBox.h"

namespace {
IDialogPrinter* gPrinter = nullptr;
// Where the next file dialog without a folder of its own starts.
AnsiString gLastFolder;

constexpr int HundredthsMmPerTenInches = 25400; // 10 inches in hundredths of a mm
constexpr int ThousandthsPerTenInches = 10000;

std::vector<AnsiString> Split(const AnsiString& Text, char Separator) {
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = Text.find(Separator, start)) != AnsiString::npos; start = at + 1)
        parts.push_back(Text.substr(start, at - start));
    parts.push_back(Text.substr(start));
    return parts;
}

// The extension a pattern such as "*.rtf" names; empty for "*.*" and others.
AnsiString PatternExtension(const AnsiString& Pattern) {
    if (Pattern.size() < 3 || Pattern.compare(0, 2, "*.") != 0) return {};
    AnsiString ext = Pattern.substr(2);
    return ext.find_first_of("*?") == AnsiString::npos ? ext : AnsiString();
}

// Name with the extension the chosen filter asks for. Dots inside a name
// ("Петрова А.С") are no extension: only one of the filter's own counts.
// A filter of any name adds DefaultExt only to a name without one.
AnsiString WithFilterExtension(AnsiString Name, const std::vector<AnsiString>& Patterns,
                               const AnsiString& DefaultExt) {
    std::vector<AnsiString> extensions;
    for (const AnsiString& pattern : Patterns) {
        AnsiString ext = PatternExtension(pattern);
        if (ext.empty()) {
            extensions.clear();
            break;
        }
        extensions.push_back(ext);
    }
    if (extensions.empty()) return ExtractFileExt(Name).empty() ? Name + "." + DefaultExt : Name;
    for (const AnsiString& ext : extensions)
        if (Name.size() > ext.size() + 1 && Name[Name.size() - ext.size() - 1] == '.' &&
            SameText(Name.substr(Name.size() - ext.size()), ext))
            return Name;
    // "отчёт." is "отчёт.rtf", not "отчёт..rtf".
    while (!Name.empty() && Name.back() == '.')
        Name.pop_back();
    return Name + "." + extensions.front();
}
} // namespace

bool IDialogService::ExecuteDialog(TCommonDialog* Dialog) {
    return Dialog->ShowOnScreen();
}

// TCommonDialog

bool TCommonDialog::Execute() {
    // The program is ending: nothing new is asked, and a choice refused
    // meanwhile (a question answered by the request) does not bring the
    // dialog back.
    if (Application->Ending()) return false;
    if (OnShow) OnShow(this);
    TScopeGuard closed([this] {
        if (OnClose) OnClose(this);
    });
    while (DialogService()->ExecuteDialog(this)) {
        // A request that came as the choice was made, after the dialog's
        // loop had let it go by: the choice's own questions would wait for
        // an answer nobody gives.
        if (Application->Ending()) return false;
        if (AcceptChoice()) return true;
        if (Application->Ending()) return false;
    }
    return false;
}

// TOpenDialog

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

std::vector<AnsiString> TOpenDialog::FilterDescriptions() const {
    std::vector<AnsiString> parts = Split(Filter, '|'), descriptions;
    if (Filter.empty()) return descriptions;
    for (std::size_t i = 0; i < parts.size(); i += 2)
        descriptions.push_back(parts[i]);
    return descriptions;
}

std::vector<AnsiString> TOpenDialog::FilterPatterns(int Index) const {
    std::vector<AnsiString> parts = Split(Filter, '|'), patterns;
    std::size_t at = 2 * std::size_t(std::max(Index, 1) - 1) + 1;
    if (Filter.empty() || Index < 1 || at >= parts.size()) return patterns;
    for (const AnsiString& p : Split(parts[at], ';'))
        if (!Trim(p).empty()) patterns.push_back(Trim(p));
    return patterns;
}

bool TOpenDialog::Execute() {
    FShownFolder.clear();
    FTypedName.clear();
    return TCommonDialog::Execute();
}

void TOpenDialog::SetShownPlace(const AnsiString& Folder, const AnsiString& Typed) {
    FShownFolder = Folder;
    FTypedName = Typed;
}

bool TOpenDialog::AcceptChoice() {
    if (FileName.empty()) return false;
    if (!DefaultExt.empty())
        FileName = WithFilterExtension(FileName, FilterPatterns(FilterIndex), DefaultExt);
    if (!(Options & ofAllowMultiSelect) || FFiles.Count() == 0) {
        FFiles.Clear();
        FFiles.Add(FileName);
    }
    if (Options & ofPathMustExist) {
        // A folder typed wrong brings the dialog back, where it can be put right.
        AnsiString folder = ExtractFilePath(FileName);
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (!folder.empty() && !DirectoryExists(folder)) {
            MessageBox("Папка «"_cp + folder + "» не найдена.\nВыберите существующую папку."_cp, ShownTitle(),
                       MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    if (Kind() == TDialogKind::dkSave && (Options & ofOverwritePrompt) && FileExists(FileName)) {
        // Replacing loses the old file: a hasty Enter keeps it.
        if (MessageBox("Файл «"_cp + ExtractFileName(FileName) + "» уже существует.\nЗаменить его?"_cp,
                       ShownTitle(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    if (AnsiString folder = ExtractFilePath(FileName); !folder.empty()) gLastFolder = folder;
    return true;
}

AnsiString TOpenDialog::ShownTitle() const {
    if (!Title.empty()) return Title;
    return Kind() == TDialogKind::dkSave ? "Сохранить как"_cp : "Открыть"_cp;
}

bool TOpenDialog::ComesBack() const {
    return !FShownFolder.empty() && DirectoryExists(FShownFolder);
}

AnsiString TOpenDialog::StartFolder() const {
    // A refused choice comes back where the user was, not in another folder
    // where the next Return would write.
    if (ComesBack()) return FShownFolder;
    // A folder typed wrong and refused is not one to start in.
    for (const AnsiString& folder : {ExtractFilePath(FileName), InitialDir, gLastFolder})
        if (!folder.empty() && DirectoryExists(folder)) return folder;
    return {};
}

AnsiString TOpenDialog::StartName() const {
    return ComesBack() ? FTypedName : ExtractFileName(FileName);
}

bool ExecuteUntilTaken(TCommonDialog& Dialog, const std::function<bool(AnsiString& Error)>& Take) {
    while (Dialog.Execute()) {
        AnsiString error;
        if (Take(error)) return true;
        MessageBox(error, "Ошибка"_cp, MB_OK | MB_ICONERROR);
    }
    return false;
}

// TFontDialog

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}

bool TFontDialog::AcceptChoice() {
    if ((Options & fdLimitSize) && MaxFontSize > 0 && MinFontSize <= MaxFontSize)
        FFont->SetSize(std::clamp(FFont->Size(), MinFontSize, MaxFontSize));
    return true;
}

// The printer

IDialogPrinter* SetDialogPrinter(IDialogPrinter* Printer) {
    IDialogPrinter* old = gPrinter;
    gPrinter = Printer;
    return old;
}

IDialogPrinter* DialogPrinter() {
    return gPrinter ? gPrinter : Printer();
}

// TPrintDialog

bool TPrintDialog::Execute() {
    Settings = DialogPrinter()->PrintSettings();
    if (!TCommonDialog::Execute()) return false;
    DialogPrinter()->ApplyPrintSettings(Settings);
    return true;
}

bool TPrintDialog::AcceptChoice() {
    Settings.Copies = std::max(1, Settings.Copies);
    if (PrintRange != TPrintRange::prPageNums) return true;
    if (FromPage > ToPage) std::swap(FromPage, ToPage);
    if (MinPage <= MaxPage && MaxPage > 0) {
        FromPage = std::clamp(FromPage, MinPage, MaxPage);
        ToPage = std::clamp(ToPage, MinPage, MaxPage);
    }
    return true;
}

// TPageSetupDialog

bool TPageSetupDialog::Execute() {
    Settings = DialogPrinter()->PrintSettings();
    if (!TCommonDialog::Execute()) return false;
    DialogPrinter()->ApplyPrintSettings(Settings);
    return true;
}

int TPageSetupDialog::PageWidth() const {
    return Units == TPageMeasureUnits::pmMillimeters
               ? Settings.PaperWidth
               : MulDiv(Settings.PaperWidth, ThousandthsPerTenInches, HundredthsMmPerTenInches);
}

int TPageSetupDialog::PageHeight() const {
    return Units == TPageMeasureUnits::pmMillimeters
               ? Settings.PaperHeight
               : MulDiv(Settings.PaperHeight, ThousandthsPerTenInches, HundredthsMmPerTenInches);
}
