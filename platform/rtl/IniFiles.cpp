// The ini text's reader and writer, the store's lookups and the file-backed
// store's safe writing.
#include "platform/rtl/IniFiles.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Turns ini text into a list of sections and back, and keeps that list as the store callers query.
// ParseIniText fills FSections when a file is read, lookups and edits work on FSections alone, and
// WriteIniText produces the text again. WriteString refuses names and values that ParseIniText
// would read back differently, so the checks and the parser must change together.
bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

std::string_view Trimmed(std::string_view S) {
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

bool HasLineBreak(const AnsiString& S) {
    // These are the three characters ParseIniText ends a line at. The explicit length 3 keeps the
    // NUL in the set; without it the view would stop before it.
    return S.find_first_of(std::string_view("\r\n\0", 3)) != AnsiString::npos;
}

bool EdgeBlank(const AnsiString& S) {
    return !S.empty() && (IsBlank(S.front()) || IsBlank(S.back()));
}

void CheckSection(const AnsiString& Section) {
    // Each refused name would read back differently: "a]b" would come back as "a", and edge blanks
    // would be trimmed off.
    if (Section.empty() || HasLineBreak(Section) || Section.find(']') != AnsiString::npos ||
        EdgeBlank(Section))
        throw EWriteError("Invalid ini section name: " + Section);
}

void CheckIdent(const AnsiString& Ident) {
    // With a name such as "a=b" and the value "c", the parser would split at the first "=" and
    // return "b=c" under "a". The emptiness test comes first because Ident[0] is read later.
    if (Ident.empty() || HasLineBreak(Ident) || Ident.find('=') != AnsiString::npos || EdgeBlank(Ident) ||
        Ident[0] == '[' || Ident[0] == ';' || Ident[0] == '#')
        throw EWriteError("Invalid ini value name: " + Ident);
}

} // namespace

TIniSections ParseIniText(std::string_view Text) {
    TIniSections sections;
    TIniSection* current = nullptr;
    // A UTF-8 byte order mark some editors put first.
    if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
    std::size_t pos = 0;
    while (pos < Text.size()) {
        std::size_t end = Text.find_first_of(std::string_view("\r\n\0", 3), pos);
        if (end == std::string_view::npos) end = Text.size();
        std::string_view raw = Text.substr(pos, end - pos);
        pos = end + 1;
        std::string_view line = Trimmed(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            std::size_t close = line.find(']');
            // Text after the "]" is ignored: "[ Main ] x" opens the section "Main". A missing "]"
            // gives an empty name.
            std::string_view name =
                close == std::string_view::npos ? std::string_view() : Trimmed(line.substr(1, close - 1));
            if (name.empty()) {
                // A broken header: its lines belong to no section.
                current = nullptr;
                continue;
            }
            current = nullptr;
            // A header seen before reopens its section, so later values join the earlier ones and
            // section names stay unique in the list.
            for (TIniSection& s : sections)
                if (SameText(s.Name, AnsiString(name))) current = &s;
            if (!current) {
                sections.push_back({AnsiString(name), {}});
                current = &sections.back();
            }
            continue;
        }
        // The split works on raw, not line, so that blanks around the value survive: " a = b "
        // gives the name "a" and the value " b ".
        std::size_t eq = raw.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::string_view name = Trimmed(raw.substr(0, eq));
        if (name.empty()) continue;
        bool known = false;
        for (const auto& [n, v] : current->Values)
            if (SameText(n, AnsiString(name))) known = true;
        if (!known) current->Values.emplace_back(AnsiString(name), AnsiString(raw.substr(eq + 1)));
    }
    return sections;
}

std::string WriteIniText(const TIniSections& Sections) {
    std::string text;
    for (const TIniSection& s : Sections) {
        // The blank line goes between sections only and is skipped on reading. A section without
        // values still gets its header, so it survives the round trip.
        if (!text.empty()) text += '\n';
        text += "[" + s.Name + "]\n";
        for (const auto& [name, value] : s.Values)
            text += name + "=" + value + "\n";
    }
    return text;
}

// ---------------------------------------------------------------- TCustomIniFile

const AnsiString* TCustomIniFile::Find(const AnsiString& Section, const AnsiString& Ident) const {
    for (const TIniSection& s : FSections)
        if (SameText(s.Name, Section))
            for (const auto& [name, value] : s.Values)
                if (SameText(name, Ident)) return &value;
    return nullptr;
}

AnsiString TCustomIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                      const AnsiString& Default) const {
    const AnsiString* value = Find(Section, Ident);
    return value ? *value : Default;
}

void TCustomIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident,
                                 const AnsiString& Value) {
    // All checks run before the list is touched, so a refused call does not leave a new empty
    // section behind.
    CheckSection(Section);
    CheckIdent(Ident);
    if (HasLineBreak(Value)) throw EWriteError("An ini value cannot hold a line break: " + Ident);
    TIniSection* section = nullptr;
    for (TIniSection& s : FSections)
        if (SameText(s.Name, Section)) section = &s;
    if (!section) {
        FSections.push_back({Section, {}});
        section = &FSections.back();
    }
    for (auto& [name, value] : section->Values)
        if (SameText(name, Ident)) {
            value = Value;
            return;
        }
    section->Values.emplace_back(Ident, Value);
}

int TCustomIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) const {
    const AnsiString* value = Find(Section, Ident);
    if (!value) return Default;
    int result = 0;
    return TryStrToInt(*value, result) ? result : Default;
}

void TCustomIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident) const {
    return Find(Section, Ident) != nullptr;
}

bool TCustomIniFile::SectionExists(const AnsiString& Section) const {
    for (const TIniSection& s : FSections)
        if (SameText(s.Name, Section)) return true;
    return false;
}

void TCustomIniFile::EraseSection(const AnsiString& Section) {
    std::erase_if(FSections, [&](const TIniSection& S) { return SameText(S.Name, Section); });
}

void TCustomIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
    // A section that loses its last value stays in the list, so SectionExists still finds it.
    for (TIniSection& s : FSections)
        if (SameText(s.Name, Section))
            std::erase_if(s.Values, [&](const auto& V) { return SameText(V.first, Ident); });
}

// ---------------------------------------------------------------- TIniFile

TIniFile::TIniFile(const AnsiString& FileName) : FFileName(FileName) {
    const std::string path = SystemFileName(FileName);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A missing file gives an empty store, but one that exists and cannot be opened must
        // raise: an empty store would otherwise replace its contents at the next UpdateFile.
        if (::access(path.c_str(), F_OK) == 0) throw EReadError("Cannot read the ini file " + FileName);
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw EReadError("Cannot read the ini file " + FileName);
    FSections = ParseIniText(text.str());
}

void TIniFile::UpdateFile() {
    // A replaced file keeps its permissions; a new one gets those the
    // user's umask allows.
    const std::string file = SystemFileName(FFileName);
    // The text comes from FSections alone, so comments and lines the parser skipped are not in the
    // new file.
    if (WriteSaveFile(file, file + ".XXXXXX.tmp", 4, WriteIniText(FSections)) != 0)
        throw EWriteError("Cannot write the ini file " + FFileName);
}
