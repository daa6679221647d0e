// Expansion of the %NAME% macros into facts of the running application.
#include "util/JvTranslateString.h"

#include "platform/gui/Forms.h"
#include "platform/gui/ScrollBars.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Module.h"
#include "util/JclFileUtils.h"
#include "util/JclUnitVersioning.h"

// Expands delimited macros in a text. ExpandMacros scans from left to right and hands the text
// between two delimiters to ResolveMacro, which compares it with the built-in names and then lets
// OnProcessCommand alter the outcome. Version texts come through VersionValue, which reads each
// one once per component, while the other facts are fetched anew at each use. Inserted values are
// not scanned again.
TJvTranslateString::TJvTranslateString(TComponent* AOwner) : TJvComponent(AOwner) {}

AnsiString TJvTranslateString::ExpandMacros(const AnsiString& Text, bool& Changed) {
    Changed = false;
    AnsiString result;
    std::size_t pos = 0;
    while (pos < Text.size()) {
        // An empty delimiter counts as not found. An empty left one would otherwise match at pos
        // itself, and the scan would never move on.
        std::size_t left = LeftDelimiter.empty() ? AnsiString::npos : Text.find(LeftDelimiter, pos);
        if (left == AnsiString::npos) {
            result.append(Text, pos, AnsiString::npos);
            break;
        }
        result.append(Text, pos, left - pos);
        std::size_t start = left + LeftDelimiter.size();
        std::size_t right = RightDelimiter.empty() ? AnsiString::npos : Text.find(RightDelimiter, start);
        AnsiString value;
        if (right != AnsiString::npos && ResolveMacro(Text.substr(start, right - start), value)) {
            result += value;
            Changed = true;
            pos = right + RightDelimiter.size();
            continue;
        }
        // Not a macro: keep the left delimiter and go on right after it, so
        // a closing delimiter may still open the next macro.
        result += LeftDelimiter;
        // With "A%B%DATE%", "B" is refused, so "%" is kept and the scan resumes at "B"; the second
        // "%" then opens DATE, giving "A%B" and the date.
        pos = start;
    }
    return result;
}

namespace {
AnsiString NormalizeCommand(const AnsiString& Command) {
    AnsiString s = Command;
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return Trim(s);
}

AnsiString ExeBaseName() {
    return ChangeFileExt(ExtractFileName(GetModuleFileName()), "");
}

TCustomForm* OwningForm(TComponent* C) {
    // The search starts at the owner, so the nearest enclosing form wins and the component itself
    // is not considered.
    for (TComponent* o = C ? C->Owner() : nullptr; o; o = o->Owner())
        if (auto* form = dynamic_cast<TCustomForm*>(o)) return form;
    return nullptr;
}
} // namespace

AnsiString TJvTranslateString::VersionValue(TCached& Cache, const char* Macro, int KeyIndex,
                                            const char* Default) {
    // Loaded is kept apart from Value because an empty text is a valid result. The default is
    // cached too, so the message is not repeated at every expansion after a failed read.
    if (Cache.Loaded) return Cache.Value;
    try {
        TJclFileVersionInfo info(GetModuleFileName());
        Cache.Value = info.VersionKeyValue(KeyIndex);
    } catch (const EJclFileVersionInfoError&) {
        MessageBox(Format("The Default Root Value \"%0:s\" has been replaced with \"%1:s\".\r\n"
                          "Please change the value in the FileVersionInfo Project Properties.",
                          {Macro, Default}),
                   "", MB_OK | MB_ICONINFORMATION);
        Cache.Value = Default;
    }
    Cache.Loaded = true;
    return Cache.Value;
}

bool TJvTranslateString::ResolveMacro(const AnsiString& Command, AnsiString& Value) {
    const AnsiString cmd = NormalizeCommand(Command);
    bool changed = true;
    Value.clear();
    if (cmd == "APPL_NAME") {
        Value = VersionValue(FAppName, "APPL_NAME", 9, "MyJvLibApplication");
        // Reached when the version record was read but holds no name; a failed read has already
        // given the non-empty default.
        if (Value.empty()) Value = ExeBaseName();
    } else if (cmd == "COMPANY_NAME") {
        Value = VersionValue(FCompanyName, "COMPANY_NAME", 2, "MyCompany");
    } else if (cmd == "FILEVERSION") {
        Value = VersionValue(FFileVersion, "FILEVERSION", 4, "0.0.0.0");
    } else if (cmd == "PRODUCTVERSION") {
        Value = VersionValue(FProductVersion, "PRODUCTVERSION", 10, "0.0.0.0");
    } else if (cmd == "DATE") {
        Value = FormatDateTime(DateFormat, Clock());
    } else if (cmd == "TIME") {
        Value = FormatDateTime(TimeFormat, Clock());
    } else if (cmd == "DATETIME") {
        Value = FormatDateTime(DateTimeFormat, Clock());
    } else if (cmd == "EXENAME") {
        Value = GetModuleFileName();
    } else if (cmd == "FILENAME") {
        Value = ExeBaseName();
    } else if (cmd == "FULLDIREXE") {
        Value = ExtractFilePath(GetModuleFileName());
        // The size test keeps a bare "/" whole, while "/opt/app/" becomes "/opt/app".
        if (Value.size() > 1 && Value.back() == '/') Value.pop_back();
    } else if (cmd == "FORMNAME") {
        // Without an owning form the value stays empty but still counts as changed, so the macro
        // vanishes from the text.
        if (TCustomForm* f = OwningForm(this)) Value = f->Name();
    } else if (cmd == "FORMCAPTION") {
        if (TCustomForm* f = OwningForm(this)) Value = f->Caption();
    } else if (cmd == "SCREENSIZE") {
        Value = Format("%dx%d", {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    } else if (cmd == "DESKTOPSIZE") {
        Value = Format("%dx%d", {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)});
    } else {
        changed = false;
    }
    // The handler runs for known and unknown names alike and sees the trimmed, upper-case form. If
    // it clears changed, ExpandMacros drops Value and keeps the original text.
    if (OnProcessCommand) OnProcessCommand(this, cmd, Value, changed);
    return changed;
}

LIBRARY_UNIT_VERSION("util/JvTranslateString.cpp", "1", "2026-12-10", "JvLib\\run")
