// Ini files: named sections of "name=value" lines, read and written as
// strings and integers; a file-backed store and an in-memory one for tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Streams.h"

struct TIniSection {
    AnsiString Name;
    std::vector<std::pair<AnsiString, AnsiString>> Values;
};
using TIniSections = std::vector<TIniSection>;

// The reader's entry point: the sections of an ini text. It never fails:
// lines that are neither a "[section]" header, a comment (";" or "#") nor
// "name=value" are skipped, values before the first header are dropped,
// and a name repeated in a section keeps its first value. Names are
// trimmed, values are kept as they stand.
TIniSections ParseIniText(std::string_view Text);
// The text of Sections, one "\n"-ended line each, which ParseIniText reads
// back to the same sections.
std::string WriteIniText(const TIniSections& Sections);

// The store every caller reads and writes; section and value names compare
// without case. A name or value that the text could not carry back (a line
// break or NUL anywhere, a name with "=" or starting with "[", ";" or "#",
// a section name with "]", or blanks around a name) raises EWriteError and
// changes nothing.
class TCustomIniFile : public TObject {
public:
    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Default) const;
    void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);
    // Default when the value is absent or is no decimal (or "0x"/"$"
    // hexadecimal) 32-bit integer.
    int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) const;
    void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);
    bool ValueExists(const AnsiString& Section, const AnsiString& Ident) const;
    bool SectionExists(const AnsiString& Section) const;
    void EraseSection(const AnsiString& Section);
    void DeleteKey(const AnsiString& Section, const AnsiString& Ident);
    const TIniSections& Sections() const { return FSections; }
    // Makes what was written lasting; nothing for a store in memory.
    virtual void UpdateFile() {}

protected:
    TIniSections FSections;

private:
    const AnsiString* Find(const AnsiString& Section, const AnsiString& Ident) const;
};

class TMemIniFile : public TCustomIniFile {
public:
    TMemIniFile() = default;
    explicit TMemIniFile(std::string_view Text) { FSections = ParseIniText(Text); }
    std::string Text() const { return WriteIniText(FSections); }
};

// Reads FileName when it exists; writes reach it only at UpdateFile, which
// writes a temporary file beside it and renames it over the old one, so a
// failed write leaves the old file whole.
class TIniFile : public TCustomIniFile {
public:
    // Raises EReadError when the file exists but cannot be read.
    explicit TIniFile(const AnsiString& FileName);
    const AnsiString& FileName() const { return FFileName; }
    // Raises EWriteError when the file cannot be written.
    void UpdateFile() override;

private:
    AnsiString FFileName;
};
