// RTF read by the program and saved again, opened by LibreOffice beside the
// file it came from: the same words and characters, list numbers, cells
// and notes, and boxed paragraphs where the window draws them; the files
// the tests hold, each saved and read by LibreOffice as the program holds
// it. Runs when LibreOffice and poppler's pdftotext are installed; skipped
// otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFTestSupport.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

const char* const SaveHead = R"({\rtf1\ansi\ansicpg1251\deff0\uc1{\fonttbl{\f0\fnil\fcharset204 Arial;}})"
                             R"({\colortbl;\red0\green0\blue0;}\f0\fs20 )";

// A numbered list of one level, "1.", "2." ...
const char* const NumberedList =
    R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\leveljc0\levelstartat1)"
    R"({\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid1}})"
    R"({\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}})";

// Numbered lists of one level, "1.", "2." ..., each with its override
// (\lsN), which restarts it where Starts gives it a start; overrides of
// one list where OneList.
std::string Lists(const std::vector<std::string>& Starts, bool OneList = false) {
    std::string lists = R"({\*\listtable)", overrides = R"({\*\listoverridetable)";
    for (std::size_t i = 0; i < Starts.size(); ++i) {
        const std::string n = std::to_string(i + 1), id = OneList ? "1" : n;
        if (!OneList || i == 0)
            lists += R"({\list\listtemplateid)" + n + R"({\listlevel\levelnfc0\leveljc0\levelstartat1)" +
                     R"({\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid)" + id + "}";
        overrides +=
            R"({\listoverride\listid)" + id +
            (Starts[i].empty() ? R"(\listoverridecount0)"
                               : R"(\listoverridecount1{\lfolevel\listoverridestartat)" + Starts[i] + "}") +
            R"(\ls)" + n + "}";
    }
    return lists + "}" + overrides + "}";
}

// A document the program read from RTF, laid out as a window of fixed
// metrics lays it out (every letter 8 px wide, lines 14 px high).
struct TReadBack {
    std::unique_ptr<TRVStyle> Style = MakeLayoutStyle();
    TFixedMetricsCanvas Canvas;
    TTestFormattedData Document{Style.get(), &Canvas};
    bool Read = false;

    explicit TReadBack(const std::string& Rtf) {
        Document.Width = 700;
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        auto stream = StreamOf(Rtf);
        Read = options.LoadRTFFromStream(*stream, &Document) == rtf_ec_OK;
        Document.Format();
    }
    std::string Saved() {
        TRVMemoryStream stream;
        if (!Document.SaveRtf(stream, "", false, 0, clWindow, nullptr, true)) return "";
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
};

bool HasOffice() {
    return HasProgram("soffice") && HasProgram("pdftotext");
}

void WriteFile(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Name, std::ios::binary) << Bytes;
}

// Each original in Folder as N.rtf and the program's save of it as
// N-saved.rtf; the names of both.
std::vector<std::string> WriteOriginalsAndSaves(const std::string& Folder,
                                                const std::vector<std::string>& Rtf) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < Rtf.size(); ++i) {
        const std::string name = std::to_string(i);
        WriteFile(Folder + name + ".rtf", Rtf[i]);
        TReadBack read(Rtf[i]);
        WriteFile(Folder + name + "-saved.rtf", read.Saved());
        names.push_back(name + ".rtf");
        names.push_back(name + "-saved.rtf");
    }
    return names;
}

void AddWords(const std::string& Text, std::vector<std::string>& Words) {
    std::istringstream in(Text);
    for (std::string word; in >> word;)
        Words.push_back(word);
}

// The text of XML without its tags, each tag a blank where Blank.
std::string XmlText(const std::string& Xml, bool Blank) {
    std::string text;
    bool inTag = false;
    for (char c : Xml) {
        if (c == '<') {
            inTag = true;
            if (Blank) text += ' ';
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            text += c;
        }
    }
    return text;
}

// The elements named Name in Xml, whole; a nested one of the same name
// stays inside the one that holds it.
std::vector<std::string> XmlElements(const std::string& Xml, const std::string& Name) {
    std::vector<std::string> found;
    const std::string open = "<" + Name, close = "</" + Name + ">";
    auto opens = [&](std::size_t At) {
        const char next = At + open.size() < Xml.size() ? Xml[At + open.size()] : '>';
        return Xml.compare(At, open.size(), open) == 0 && (next == ' ' || next == '>' || next == '/');
    };
    for (std::size_t at = 0; (at = Xml.find(open, at)) != std::string::npos;) {
        if (!opens(at)) {
            ++at;
            continue;
        }
        const std::size_t tagEnd = Xml.find('>', at);
        if (tagEnd == std::string::npos) break;
        if (Xml[tagEnd - 1] == '/') {
            found.push_back(Xml.substr(at, tagEnd + 1 - at));
            at = tagEnd + 1;
            continue;
        }
        int depth = 1;
        std::size_t end = tagEnd + 1;
        while (depth > 0) {
            const std::size_t nextOpen = Xml.find(open, end), nextClose = Xml.find(close, end);
            if (nextClose == std::string::npos) return found;
            if (nextOpen != std::string::npos && nextOpen < nextClose && !opens(nextOpen)) {
                end = nextOpen + 1; // another name that starts alike
            } else if (nextOpen != std::string::npos && nextOpen < nextClose) {
                const std::size_t e = Xml.find('>', nextOpen);
                if (Xml[e - 1] != '/') ++depth;
                end = e + 1;
            } else {
                --depth;
                end = nextClose + close.size();
            }
        }
        found.push_back(Xml.substr(at, end - at));
        at = end;
    }
    return found;
}

// The paragraphs of the notes of a flat document LibreOffice wrote, each
// note's paragraphs joined by "|".
std::vector<std::string> OfficeNotes(const std::string& Fodt) {
    std::vector<std::string> notes;
    for (const std::string& body : XmlElements(Fodt, "text:note-body")) {
        std::string note;
        const std::vector<std::string> paragraphs = XmlElements(body, "text:p");
        for (std::size_t i = 0; i < paragraphs.size(); ++i)
            note += (i ? "|" : "") + XmlText(paragraphs[i], false);
        notes.push_back(note);
    }
    return notes;
}

// A document as LibreOffice's text and flat writers give it, and the same
// form of what the program holds: the paragraphs (each line of the text,
// list numbers and note numbers in their places, blanks made one, empty
// ones left out), the tables row by row, each cell's characters without
// blanks ("[ab;c;][d;;]"), and each note's characters. A row whose cells
// all go on from the row above has nothing of its own and is left out.
struct TReading {
    std::vector<std::string> Paragraphs, Tables, Notes;
    bool operator==(const TReading&) const = default;
};

// A control character: no text, so what another reader makes of it is
// its own (LibreOffice drops one, or shows "0" for it at a cell's end).
const char* const Unreadable = "\xEF\xBF\xBD";

// UTF-8 text in one form: a control character is Unreadable and a symbol
// font's character, which LibreOffice gives as U+F0xx, is its byte. The
// typographic spaces (U+2000..U+200A) are characters of their own, not
// blanks: a gap read narrower than written is a difference.
std::string NormalText(const std::string& Text) {
    std::string out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const auto c = uint8_t(Text[i]);
        if (c < 0x20) {
            out += c == '\t' || c == '\n' || c == '\r' ? " " : Unreadable;
        } else if (c == 0xEF && i + 2 < Text.size() && uint8_t(Text[i + 1]) >= 0x80 &&
                   uint8_t(Text[i + 1]) <= 0x83) {
            const int byte = (uint8_t(Text[i + 1]) & 0x3F) << 6 | (uint8_t(Text[i + 2]) & 0x3F);
            out += WideToUtf8(WideString(1, char16_t(byte)));
            i += 2;
        } else {
            out += char(c);
        }
    }
    return out;
}

// A paragraph with its blanks made one. LibreOffice writes a symbol
// font's bullet by the level ("◦" below the first), so any bullet is "•".
std::string NormalParagraph(const std::string& Text) {
    std::vector<std::string> words;
    AddWords(NormalText(Text), words);
    std::string normal;
    for (const std::string& word : words)
        normal += (normal.empty() ? "" : " ") + (normal.empty() && (word == "◦" || word == "▪") ? "•" : word);
    return normal;
}

void AddParagraph(const std::string& Text, std::vector<std::string>& Paragraphs) {
    const std::string normal = NormalParagraph(Text);
    if (!normal.empty()) Paragraphs.push_back(normal);
}

std::string WithoutBlanks(const std::string& Text) {
    std::string out;
    for (char c : NormalText(Text))
        if (c != ' ') out += c;
    return out;
}

// The characters of XML without its tags and its pictures' data, its
// entities decoded.
std::string XmlCharacters(std::string Xml) {
    for (const std::string& data : XmlElements(Xml, "office:binary-data"))
        Xml.erase(Xml.find(data), data.size());
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    std::string text = XmlText(Xml, false);
    for (const auto& [entity, character] : entities)
        for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at)
            text.replace(at, std::strlen(entity), character);
    return text;
}

TReading OfficeReading(const std::string& Text, const std::string& Fodt) {
    TReading reading;
    for (const std::string& paragraph : OfficeTextParagraphs(Text))
        AddParagraph(paragraph, reading.Paragraphs);
    for (const std::string& table : XmlElements(Fodt, "table:table")) {
        std::string rows;
        for (const std::string& row : XmlElements(table, "table:table-row")) {
            const std::vector<std::string> cells = XmlElements(row, "table:table-cell");
            if (cells.empty()) continue;
            rows += "[";
            for (const std::string& cell : cells)
                rows += WithoutBlanks(XmlCharacters(cell)) + ";";
            rows += "]";
        }
        reading.Tables.push_back(rows);
    }
    for (const std::string& body : XmlElements(Fodt, "text:note-body"))
        reading.Notes.push_back(WithoutBlanks(XmlCharacters(body)));
    return reading;
}

std::string LabelUtf8(const TCustomRVData& Data, const TRVLabelItemInfo& Label) {
    return WideToUtf8(RVCodePageToWide(unsigned(Data.GetStyleCodePage(Label.TextStyleNo)), Label.Text));
}

// What a list marker shows: its number, its text, or a symbol font's
// bullet as LibreOffice gives it.
std::string MarkerUtf8(const TCustomRVData& Data, const TRVMarkerItemInfo& Marker) {
    TRVListLevel* level = Marker.GetLevelInfo(Data.GetRVStyle());
    if (!level || level->HasTextNumbering()) return AnsiToUtf8(Marker.DisplayString);
    if (level->ListType == rvlstUnicodeBullet) return WideToUtf8(level->FormatStringW);
    if (level->UsesFont() && level->Font().Charset == 2 && Marker.DisplayString == "\xB7") return "•";
    return AnsiToUtf8(Marker.DisplayString);
}

// The program's paragraphs in the form of LibreOffice's text: a table's
// cells' paragraphs in their places, a note by its number.
void ProgramParagraphs(const TCustomRVData& Data, std::vector<std::string>& Paragraphs) {
    std::string line;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo* item = Data.GetItem(i);
        if (i > 0 && !item->GetContinuesParagraph()) {
            AddParagraph(line, Paragraphs);
            line.clear();
        }
        if (Data.GetItemStyle(i) >= 0) {
            line += ItemUtf8(Data, i);
        } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c))
                        ProgramParagraphs(*cell, Paragraphs);
        } else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(item)) {
            line += MarkerUtf8(Data, *marker) + " ";
        } else if (dynamic_cast<const TRVNoteReferenceItemInfo*>(item)) {
        } else if (auto* label = dynamic_cast<const TRVLabelItemInfo*>(item)) {
            line += LabelUtf8(Data, *label);
        } else if (item->StyleNo == rvsTab) {
            line += " ";
        }
    }
    AddParagraph(line, Paragraphs);
}

// The characters of a cell as LibreOffice's flat document holds them: its
// notes' numbers and words and its nested tables' cells in their places,
// no list numbers.
std::string ProgramCharacters(const TCustomRVData& Data) {
    std::string text;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo* item = Data.GetItem(i);
        if (Data.GetItemStyle(i) >= 0) {
            text += ItemUtf8(Data, i);
        } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) text += ProgramCharacters(*cell);
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(item)) {
            text += LabelUtf8(Data, *note) + ProgramCharacters(*note->Document);
        } else if (dynamic_cast<const TRVNoteReferenceItemInfo*>(item)) {
        } else if (auto* label = dynamic_cast<const TRVLabelItemInfo*>(item)) {
            text += LabelUtf8(Data, *label);
        }
    }
    return WithoutBlanks(text);
}

// The program's tables in the form of LibreOffice's flat document, the
// tables in notes among them. Rows that follow each other with nothing
// between are one table in RTF, so a table right after another goes on
// with its rows.
void ProgramTables(const TCustomRVData& Data, std::vector<std::string>& Tables) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo* item = Data.GetItem(i);
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
            std::string rows;
            for (int r = 0; r < table->RowCount(); ++r) {
                std::string row;
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c))
                        row += ProgramCharacters(*cell) + ";";
                if (!row.empty()) rows += "[" + row + "]";
            }
            if (i > 0 && dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i - 1)))
                Tables.back() += rows;
            else
                Tables.push_back(rows);
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(item)) {
            ProgramTables(*note->Document, Tables);
        }
    }
}

// The characters of the program's notes, in their order in the document.
void ProgramNotes(const TCustomRVData& Data, std::vector<std::string>& Notes) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo* item = Data.GetItem(i);
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) ProgramNotes(*cell, Notes);
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(item)) {
            Notes.push_back(ProgramCharacters(*note->Document));
        }
    }
}

TReading ProgramReading(const TCustomRVData& Data) {
    TReading reading;
    ProgramParagraphs(Data, reading.Paragraphs);
    ProgramTables(Data, reading.Tables);
    ProgramNotes(Data, reading.Notes);
    return reading;
}

// Whether LibreOffice's reading of a save (Saved) is what the program
// holds (Held), place by place: every paragraph, table and note but those
// where the program holds a control character, or reads the file
// (Original) otherwise than LibreOffice. Where the save has not as many of
// them as the program, no place is the program's, and the save reads as
// the program holds the file or as LibreOffice reads it.
bool ReadAsHeld(const TReading& Saved, const TReading& Held, const TReading* Original) {
    auto alike = [](const std::vector<std::string>& S, const std::vector<std::string>& H,
                    const std::vector<std::string>* O) {
        if (S.size() != H.size()) return O && S == *O;
        for (std::size_t k = 0; k < S.size(); ++k)
            if (S[k] != H[k] && H[k].find(Unreadable) == std::string::npos &&
                !(O && O->size() == H.size() && (*O)[k] != H[k]))
                return false;
        return true;
    };
    return alike(Saved.Paragraphs, Held.Paragraphs, Original ? &Original->Paragraphs : nullptr) &&
           alike(Saved.Tables, Held.Tables, Original ? &Original->Tables : nullptr) &&
           alike(Saved.Notes, Held.Notes, Original ? &Original->Notes : nullptr);
}

// Where two readings part first, for the test's log.
std::string FirstDifference(const TReading& A, const TReading& B) {
    auto clip = [](const std::string& Text) { return Text.size() > 60 ? Text.substr(0, 60) + "..." : Text; };
    auto first = [&](const char* What, const std::vector<std::string>& X,
                     const std::vector<std::string>& Y) -> std::string {
        for (std::size_t k = 0; k < std::max(X.size(), Y.size()); ++k) {
            const std::string x = k < X.size() ? X[k] : "(none)", y = k < Y.size() ? Y[k] : "(none)";
            if (x != y)
                return std::string(What) + " " + std::to_string(k + 1) + ": \"" + clip(x) + "\" / \"" +
                       clip(y) + "\"";
        }
        return "";
    };
    for (const std::string& at : {first("paragraph", A.Paragraphs, B.Paragraphs),
                                  first("table", A.Tables, B.Tables), first("note", A.Notes, B.Notes)})
        if (!at.empty()) return at;
    return "";
}

// A word of a PDF page and where it starts, in points.
struct TPdfWord {
    std::string Text;
    double X, Y;
};

std::vector<TPdfWord> PdfWords(const std::string& Pdf) {
    const std::string html = ShellOutput("pdftotext -bbox -f 1 -l 1 '" + Pdf + "' -");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
    std::vector<TPdfWord> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
    return words;
}

} // namespace

// Characters whose code-page rendering is a word of its own (the bullet,
// the dagger's 0x86 beside the no-break space), the en, em and
// four-per-em spaces, numbered items starting with a bookmark in the body
// and in cells: LibreOffice reads the program's save with the words,
// characters and numbers it reads from the original, and the program
// reads its save as it read the original.
TEST(RVRtfSaveLibreOffice, WordsCharactersAndNumbersReadAsTheOriginal) {
    if (!HasOffice()) GTEST_SKIP() << "soffice or pdftotext is missing: tools/test_packages.sh installs them";
    const std::string head = SaveHead;
    const std::string list = NumberedList;
    struct TCase {
        const char* Name;
        std::string Body;
    } cases[] = {
        {"bullets at a paragraph's end and before words",
         R"(\pard A1 bullet: \bullet\par Letter2 next paragraph\par \bullet B1 bullet\par)"
         R"( Lquote: \u8226\'95\par \u8226\'95\u8226\'95 two\par)"},
        {"daggers", R"(\pard D1 dagger\u8224\'86\par Word2 next\par \u8224\'86 E1 \u8225\'87F1\par)"},
        // Read as written where the file names its maker: a run of spaces
        // stays one.
        {"runs of spaces", R"({\*\generator Other;}\pard a  b   c\par two  \u8197 ?  spaces\par)"},
        {"the three spaces",
         R"(\pard alpha\u8197 ?plus\u8197 ?omega\par \u945 \u8194 ?+\u8195 ?\u969 \u8197 ?\u215 ?x2.\par)"
         R"( three\u8196 ?thin\u8201 ?nbsp\u160 ?end\par)"},
        {"bookmarks at numbered items' starts", list + R"(\pard\ls1\ilvl0\li720\fi-360 A1\par)"
                                                       R"({\*\bkmkstart B}{\*\bkmkend B}B1\par)"
                                                       R"({\*\bkmkstart C}{\*\bkmkend C}C1\par)"
                                                       R"(D1\par\pard after\par)"},
        {"bookmarks at numbered items' starts in cells",
         list +
             R"(\pard before\par\trowd\cellx3000\cellx6000)"
             R"(\pard\intbl\ls1\ilvl0\li720\fi-360{\*\bkmkstart X}{\*\bkmkend X}X1\cell)"
             R"(\pard\intbl\ls1\ilvl0\li720\fi-360 Y1\cell\row)"
             R"(\trowd\cellx3000\cellx6000\pard\intbl\ls1\ilvl0\li720\fi-360{\*\bkmkstart Z}{\*\bkmkend Z}Z1\cell)"
             R"(\pard\intbl W1\cell\row\pard after\par)"},
        {"a list restarted at its start", Lists({"\\levelstartat1"}) + R"(\pard\ls1 A1\par B1\par C1\par)"},
        {"a list restarted in its middle",
         Lists({"", "\\levelstartat5"}, true) +
             R"(\pard\ls1 A1\par B1\par\pard\ls2 C1\par D1\par\pard after\par)"},
        {"a restarted list in a note between two others",
         Lists({"", "\\levelstartat3", ""}) +
             R"(\pard\ls1 A1\par B1\par\pard note{\footnote\pard\ls2 X1\par Y1}\par\pard\ls3 C1\par D1\par)"},
        {"a list restarted in a note within it",
         Lists({"", "\\levelstartat1"}, true) +
             R"(\pard\ls1 A1\par B1\par\pard note{\footnote\pard\ls2 X1\par Y1}\par\pard\ls1 C1\par D1\par)"},
        {"a note that ends with a table",
         R"(\pard t{\footnote\pard x\par\trowd\cellx3000\pard\intbl a\cell\row}\par\pard after\par)"},
    };
    TTempFolder folder;
    std::vector<std::string> rtf;
    for (const TCase& c : cases)
        rtf.push_back(head + c.Body + "}");
    const std::vector<std::string> names = WriteOriginalsAndSaves(folder.Path(), rtf);
    if (!ConvertAllByOffice(folder.Path(), names, "txt:Text (encoded):UTF8")) return;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::string n = std::to_string(i);
        const std::string saved = ReadFileBytes(folder.Path() + n + "-saved.rtf");
        EXPECT_EQ(OfficeTextParagraphs(ReadFileBytes(folder.Path() + n + "-saved.txt")),
                  OfficeTextParagraphs(ReadFileBytes(folder.Path() + n + ".txt")))
            << saved;
        TReadBack original(rtf[i]), again(saved);
        EXPECT_EQ(Summary(again.Document), Summary(original.Document));
    }
}

// A note ending with empty paragraphs keeps them in the save and in the
// copy (the selection's save), as LibreOffice reads the original.
TEST(RVRtfSaveLibreOffice, ANoteKeepsItsEmptyLastParagraphs) {
    if (!HasOffice()) GTEST_SKIP() << "soffice or pdftotext is missing: tools/test_packages.sh installs them";
    const std::string head = SaveHead;
    const std::vector<std::string> rtf = {
        head + R"(\pard a{\footnote \pard note words\par\par}b\par after\par})",
        head + R"(\pard a{\footnote \pard note\par\par\par}b\par})",
        head + R"(\pard a{\footnote\ftnalt \pard end words\par\par}b\par})",
    };
    TTempFolder folder;
    std::vector<std::string> names = WriteOriginalsAndSaves(folder.Path(), rtf);
    // The copy of the whole document.
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        TReadBack read(rtf[i]);
        read.Document.SelectAll();
        TRVMemoryStream stream;
        ASSERT_TRUE(read.Document.SaveRtf(stream, "", true, 0, clWindow, nullptr, true));
        WriteFile(folder.Path() + std::to_string(i) + "-copied.rtf",
                  std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size())));
        names.push_back(std::to_string(i) + "-copied.rtf");
    }
    if (!ConvertAllByOffice(folder.Path(), names, "fodt")) return;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        SCOPED_TRACE(rtf[i]);
        const std::string n = std::to_string(i);
        const std::vector<std::string> notes = OfficeNotes(ReadFileBytes(folder.Path() + n + ".fodt"));
        ASSERT_EQ(notes.size(), 1u);
        for (const char* kind : {"-saved", "-copied"})
            EXPECT_EQ(OfficeNotes(ReadFileBytes(folder.Path() + n + kind + ".fodt")), notes)
                << kind << "\n"
                << ReadFileBytes(folder.Path() + n + kind + ".rtf");
        TReadBack original(rtf[i]), again(ReadFileBytes(folder.Path() + n + "-saved.rtf"));
        EXPECT_EQ(Summary(again.Document), Summary(original.Document));
    }
}

// Where a word's line starts in a document as the window lays it out, in
// pixels, looked for in its tables' cells too.
std::optional<std::pair<int, int>> WindowWord(const TCustomRVFormattedData& Data, const std::string& Word) {
    for (int k = 0; k < Data.DrawItems.Count(); ++k) {
        const TRVDrawLineInfo& d = *Data.DrawItems[k];
        if (Data.GetItemStyle(d.ItemNo) >= 0 && ItemUtf8(Data, d.ItemNo) == Word)
            return std::pair(d.Left, d.Top);
    }
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (const auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c))
                        if (auto at = WindowWord(*cell, Word)) return at;
    return std::nullopt;
}

// A note's paragraphs as text with the indents, spaces and box offsets of
// each, pixels.
std::string NoteBoxes(const TCustomRVData& Data, TRVStyle& Style) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(Data.GetItem(i));
        if (!note) continue;
        const TCustomRVData& body = *note->Document;
        for (int k = 0; k < body.ItemCount(); ++k) {
            const TParaInfo& p = *Style.ParaStyles().GetItem(body.GetItemPara(k));
            const TRVRect& o = p.Border().BorderOffsets();
            out += ItemUtf8(body, k) + " " + std::to_string(p.LeftIndent) + "," +
                   std::to_string(p.RightIndent) + "," + std::to_string(p.SpaceBefore) + "," +
                   std::to_string(p.SpaceAfter) + " " + std::to_string(p.Border().Style) + ":" +
                   std::to_string(o.Left) + "," + std::to_string(o.Top) + "," + std::to_string(o.Right) +
                   "," + std::to_string(o.Bottom) + "|";
        }
    }
    return out;
}

// Boxed paragraphs with border spacing, alone, in runs, with their four
// sides named one by one, of a hairline, as list items (among plain ones
// too), in a cell and in a note: the window, the program's reading of its
// save, and LibreOffice's readings of the original and of the save put
// each box's text and the paragraph after it within a point of one
// another, LibreOffice's two readings within a pixel. LibreOffice draws
// one box round the run the window draws as one.
TEST(RVRtfSaveLibreOffice, BoxedParagraphsStandWhereTheWindowDrawsThem) {
    if (!HasOffice()) GTEST_SKIP() << "soffice or pdftotext is missing: tools/test_packages.sh installs them";
    const std::string head = SaveHead;
    const std::string box = R"(\box\brdrs\brdrw20\brdrcf1\brsp200)";
    const std::string sides = R"(\brdrt\brdrs\brdrw20\brdrcf1\brsp200\brdrl\brdrs\brdrw20\brdrcf1\brsp200)"
                              R"(\brdrb\brdrs\brdrw20\brdrcf1\brsp200\brdrr\brdrs\brdrw20\brdrcf1\brsp200)";
    const std::string spaced = R"(\sb113\sa113\box\brdrs\brdrw30\brsp142)";
    const std::string item = R"(\ls1\ilvl0\li720\fi-360)";
    enum TWhere { Body, Cell, Note };
    struct TCase {
        const char* Name;
        std::vector<std::string> Boxes; // each boxed paragraph's properties
        TWhere Where = Body;
        bool List = false;
    } cases[] = {
        {"a box with spacing", {R"(\box\brsp200)"}},
        {"as LibreOffice writes a box", {R"(\box\brdrs\brdrw20\brdrcf1\brsp57)"}},
        {"a box of no colour", {R"(\box\brdrs\brdrw30\brsp100)"}},
        {"as LibreOffice writes a run",
         {R"(\box\brdrs\brdrw20\brdrcf1\brsp57)", R"(\box\brdrs\brdrw20\brdrcf1\brsp57)"}},
        {"a box with an indent of its own", {R"(\li500\ri300)" + box}},
        {"the four sides one by one", {sides}},
        {"a run with spaces of its own", {spaced, spaced}},
        {"a run of three", {box, box, box}},
        {"a run of sides one by one", {sides, sides, sides}},
        {"a run with a differing middle", {box, R"(\box\brdrdb\brdrw20\brsp100)", box}},
        {"a run of list items", {item + box, item + box, item + box}, Body, true},
        {"a run in a cell", {box, box}, Cell},
        {"a run in a note", {spaced, spaced}, Note},
        // A list's boxed items stand past their boxes, its plain ones
        // where their indents say, whichever comes first.
        {"a plain list item, then boxed ones", {item, item + box, item + box}, Body, true},
        {"boxed list items, then a plain one", {item + box, item + box, item}, Body, true},
        {"a list item boxed on its left only",
         {item, item + R"(\brdrl\brdrs\brdrw20\brsp200)", item},
         Body,
         true},
        {"plain and boxed list items in a cell", {item, item + box, item}, Cell, true},
        // A line of less than a pixel and a point's padding.
        {"a hairline box", {R"(\box\brdrs\brdrw4\brsp20)"}},
    };
    TTempFolder folder;
    std::vector<std::string> rtf, window;
    std::vector<std::vector<std::string>> words;
    for (const TCase& c : cases) {
        const std::string n = c.Where == Cell ? "C" : c.Where == Note ? "N" : "";
        const std::string in = c.Where == Cell ? R"(\intbl)" : "";
        std::vector<std::string> w = {n + "Before", n + "Plain"};
        std::string paragraphs = "\\pard" + in + " " + w[0] + "\\par " + w[1] + "\\par";
        for (std::size_t i = 0; i < c.Boxes.size(); ++i) {
            w.push_back("Boxed" + std::to_string(i));
            paragraphs += "\\pard" + in + c.Boxes[i] + " " + w.back() + "\\par";
        }
        w.push_back(n + "After");
        paragraphs += "\\pard" + in + " " + w.back();
        const std::string lists = c.List ? NumberedList : "";
        std::string body = paragraphs + "\\par";
        if (c.Where == Cell) body = R"(\trowd\cellx6000)" + paragraphs + R"(\cell\row\pard after\par)";
        if (c.Where == Note) body = R"(\pard text{\footnote)" + paragraphs + R"(}\par)";
        rtf.push_back(head + lists + body + "}");
        // A note's paragraphs as the window lays out paragraphs.
        window.push_back(head + lists + (c.Where == Note ? paragraphs + "\\par" : body) + "}");
        words.push_back(w);
    }
    const std::vector<std::string> names = WriteOriginalsAndSaves(folder.Path(), rtf);
    if (!ConvertAllByOffice(folder.Path(), names, "pdf")) return;
    // Where each word's text starts, from the second's, and the space above
    // its line beyond the plain line's height (from the first two words), in
    // points.
    using TPlaces = std::vector<std::pair<double, double>>;
    auto places = [](const std::vector<std::pair<double, double>>& At) {
        TPlaces out;
        const double line = At[1].second - At[0].second;
        for (std::size_t k = 2; k < At.size(); ++k)
            out.push_back({At[k].first - At[1].first, At[k].second - At[k - 1].second - line});
        return out;
    };
    auto shown = [&](const TCustomRVFormattedData& Data, const std::vector<std::string>& Words) {
        std::vector<std::pair<double, double>> at;
        for (const std::string& w : Words) {
            const auto word = WindowWord(Data, w);
            if (!word) return TPlaces();
            at.push_back({word->first * 0.75, word->second * 0.75});
        }
        return places(at);
    };
    auto office = [&](const std::string& Pdf, const std::vector<std::string>& Words) {
        const std::vector<TPdfWord> all = PdfWords(Pdf);
        std::vector<std::pair<double, double>> at;
        for (const std::string& w : Words) {
            auto it = std::find_if(all.begin(), all.end(), [&](const TPdfWord& p) {
                // A note's first word follows its number.
                return p.Text.ends_with(w);
            });
            if (it == all.end()) return TPlaces();
            at.push_back({it->X, it->Y});
        }
        return places(at);
    };
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const std::string n = std::to_string(i);
        const std::string savedRtf = ReadFileBytes(folder.Path() + n + "-saved.rtf");
        TReadBack drawn(window[i]), again(savedRtf);
        const TPlaces inWindow = shown(drawn.Document, words[i]);
        const TPlaces saved = office(folder.Path() + n + "-saved.pdf", words[i]);
        const TPlaces original = office(folder.Path() + n + ".pdf", words[i]);
        ASSERT_EQ(inWindow.size(), c.Boxes.size() + 1);
        ASSERT_EQ(saved.size(), inWindow.size()) << savedRtf;
        ASSERT_EQ(original.size(), inWindow.size());
        for (std::size_t k = 0; k < saved.size(); ++k) {
            SCOPED_TRACE(words[i][k + 2]);
            EXPECT_NEAR(saved[k].first, inWindow[k].first, 1.0) << "text edge beside the window's\n"
                                                                << savedRtf;
            EXPECT_NEAR(saved[k].second, inWindow[k].second, 1.0) << "space above beside the window's\n"
                                                                  << savedRtf;
            EXPECT_NEAR(original[k].first, inWindow[k].first, 1.0)
                << "the window's text edge beside the file's";
            EXPECT_NEAR(original[k].second, inWindow[k].second, 1.0)
                << "the window's space above beside the file's";
            EXPECT_NEAR(saved[k].first, original[k].first, 0.75) << "text edge beside the file's\n"
                                                                 << savedRtf;
            EXPECT_NEAR(saved[k].second, original[k].second, 0.75) << "space above beside the file's\n"
                                                                   << savedRtf;
        }
        // The program reads its save as it read the file.
        TReadBack read(rtf[i]);
        if (c.Where == Note) {
            EXPECT_EQ(NoteBoxes(again.Document, *again.Style), NoteBoxes(read.Document, *read.Style));
        } else {
            const TPlaces back = shown(again.Document, words[i]);
            ASSERT_EQ(back.size(), inWindow.size());
            for (std::size_t k = 0; k < back.size(); ++k) {
                EXPECT_DOUBLE_EQ(back[k].first, inWindow[k].first) << "read back by the program";
                EXPECT_DOUBLE_EQ(back[k].second, inWindow[k].second) << "read back by the program";
            }
        }
        EXPECT_EQ(Summary(again.Document), Summary(read.Document));
    }
}

// Each list item of a document, in the body, its cells and its notes: its
// own indents, its level's, and where the window draws its number and its
// first word (not for a note, which the window does not lay out), pixels.
std::string ListItems(const TCustomRVData& Data, TRVStyle& Style) {
    std::string out;
    const auto* laid = dynamic_cast<const TCustomRVFormattedData*>(&Data);
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo* item = Data.GetItem(i);
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) out += ListItems(*cell, Style);
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(item)) {
            out += ListItems(*note->Document, Style);
        } else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(item)) {
            const TParaInfo& own = *Style.ParaStyles().GetItem(item->ParaNo);
            const TRVListLevel* level = marker->GetLevelInfo(&Style);
            out += (i + 1 < Data.ItemCount() ? ItemUtf8(Data, i + 1) : "") + " own " +
                   std::to_string(own.LeftIndent) + "," + std::to_string(own.FirstIndent) + " level " +
                   (level ? std::to_string(level->LeftIndent) + "," + std::to_string(level->MarkerIndent) +
                                "," + std::to_string(level->FirstIndent)
                          : "none");
            for (int k = 0; laid && k < laid->DrawItems.Count(); ++k)
                if (laid->DrawItems[k]->ItemNo == i || laid->DrawItems[k]->ItemNo == i + 1)
                    out += " at " + std::to_string(laid->DrawItems[k]->Left);
            out += "|";
        }
    }
    return out;
}

// Where LibreOffice puts a word and the number before it on its line (a
// note's mark raised above it), in points; nothing when the word is
// missing.
std::optional<std::pair<double, double>> OfficeItem(const std::vector<TPdfWord>& Words,
                                                    const std::string& Word) {
    auto it =
        std::find_if(Words.begin(), Words.end(), [&](const TPdfWord& W) { return W.Text.ends_with(Word); });
    if (it == Words.end()) return std::nullopt;
    double number = -1;
    for (const TPdfWord& w : Words)
        if (std::abs(w.Y - it->Y) < 3 && w.X < it->X && w.X > number) number = w.X;
    return std::pair(number, it->X);
}

// List items whose own indents differ from their level's (larger, smaller,
// none, a first line of its own) in the body, in a cell and in a note:
// LibreOffice places each item's number and words of the save where it
// places the original's, and the program reads its save as it read the
// file, each item's own indents, its level's and where the window draws it.
TEST(RVRtfSaveLibreOffice, ListItemsKeepTheirOwnIndents) {
    if (!HasOffice()) GTEST_SKIP() << "soffice or pdftotext is missing: tools/test_packages.sh installs them";
    const std::vector<std::pair<std::string, std::string>> items = {{"Aaa", R"(\li720\fi-360)"},
                                                                    {"Bbb", R"(\li0\fi0)"},
                                                                    {"Ccc", R"(\li1440\fi-360)"},
                                                                    {"Ddd", R"(\li600\fi-120)"},
                                                                    {"Eee", ""},
                                                                    {"Fff", R"(\li300)"}};
    enum TWhere { Body, Cell, Note };
    const std::pair<const char*, TWhere> places[] = {
        {"in the body", Body}, {"in a cell", Cell}, {"in a note", Note}};
    TTempFolder folder;
    std::vector<std::string> rtf;
    std::vector<std::vector<std::string>> words;
    for (const auto& [name, where] : places) {
        const std::string prefix = where == Cell ? "C" : where == Note ? "N" : "";
        const std::string in = where == Cell ? R"(\intbl)" : "";
        std::string paragraphs;
        std::vector<std::string> w;
        for (std::size_t k = 0; k < items.size(); ++k) {
            // LibreOffice gives a note's item of no indents its level's,
            // and the body's none.
            if (where == Note && items[k].second.empty()) continue;
            w.push_back(prefix + items[k].first);
            paragraphs += (w.size() > 1 ? R"(\par)" : "") + std::string(R"(\pard)") + in + R"(\ls1\ilvl0)" +
                          items[k].second + " " + w.back();
        }
        std::string body = paragraphs + R"(\par\pard after\par)";
        if (where == Cell) body = R"(\trowd\cellx6000)" + paragraphs + R"(\cell\row\pard after\par)";
        if (where == Note) body = R"(\pard text{\footnote )" + paragraphs + R"(}\par)";
        rtf.push_back(SaveHead + std::string(NumberedList) + body + "}");
        words.push_back(w);
    }
    const std::vector<std::string> names = WriteOriginalsAndSaves(folder.Path(), rtf);
    if (!ConvertAllByOffice(folder.Path(), names, "pdf")) return;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        SCOPED_TRACE(places[i].first);
        const std::string n = folder.Path() + std::to_string(i);
        const std::string savedRtf = ReadFileBytes(n + "-saved.rtf");
        const std::vector<TPdfWord> original = PdfWords(n + ".pdf"), saved = PdfWords(n + "-saved.pdf");
        for (const std::string& w : words[i]) {
            SCOPED_TRACE(w);
            const auto was = OfficeItem(original, w), is = OfficeItem(saved, w);
            ASSERT_TRUE(was && is) << savedRtf;
            EXPECT_NEAR(is->first, was->first, 1.0) << "the number\n" << savedRtf;
            EXPECT_NEAR(is->second, was->second, 1.0) << "the words\n" << savedRtf;
        }
        TReadBack read(rtf[i]), again(savedRtf);
        EXPECT_EQ(ListItems(again.Document, *again.Style), ListItems(read.Document, *read.Style));
        EXPECT_EQ(Summary(again.Document), Summary(read.Document));
    }
}

// A bullet list of one level, "•".
const char* const BulletList = R"({\*\listtable{\list\listtemplateid2{\listlevel\levelnfc23\leveljc0)"
                               R"({\leveltext\'01\u8226 ?;}{\levelnumbers;}\fi-360\li720}\listid2}})"
                               R"({\*\listoverridetable{\listoverride\listid2\listoverridecount0\ls1}})";

// Page breaks after a numbered and a bulleted list, in a list's middle,
// before a table after a list and after a list in a cell: LibreOffice
// reads the save with the paragraphs, numbers and pages it reads the
// original with (where a cell's break starts no page in the program, the
// save has none), and the program reads its save as it read the file.
TEST(RVRtfSaveLibreOffice, PageBreaksAfterListItemsMakeNoItemOfTheirOwn) {
    if (!HasOffice()) GTEST_SKIP() << "soffice or pdftotext is missing: tools/test_packages.sh installs them";
    const std::string item = R"(\pard\ls1\ilvl0\li720\fi-360 )", numbered = NumberedList,
                      bullets = BulletList;
    struct TCase {
        const char* Name;
        std::string Body;
        bool SamePages = true;
    } cases[] = {
        {"after a numbered list", numbered + item + R"(A1\par B1\par\pard \page after\par)"},
        {"after a bulleted list", bullets + item + R"(A1\par B1\par\pard \page after\par)"},
        {"in a list's middle", numbered + item + R"(A1\par\pard\pagebb\ls1\ilvl0\li720\fi-360 B1\par)" +
                                   item + R"(C1\par\pard after\par)"},
        {"before a table after a list",
         numbered + item +
             R"(A1\par B1\par\pard \page\trowd\cellx3000\pard\intbl cell\cell\row\pard after\par)"},
        {"after a list in a cell",
         numbered + R"(\pard before\par\trowd\cellx3000\pard\intbl\ls1\ilvl0\li720\fi-360 A1\par B1\par)"
                    R"(\pard\intbl \page after\cell\row\pard end\par)",
         false},
    };
    TTempFolder folder;
    std::vector<std::string> rtf;
    for (const TCase& c : cases)
        rtf.push_back(SaveHead + c.Body + "}");
    const std::vector<std::string> names = WriteOriginalsAndSaves(folder.Path(), rtf);
    if (!ConvertAllByOffice(folder.Path(), names, "txt:Text (encoded):UTF8")) return;
    if (!ConvertAllByOffice(folder.Path(), names, "pdf")) return;
    auto pages = [](const std::string& Pdf) {
        const std::string info = ShellOutput("pdfinfo '" + Pdf + "'");
        const std::size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    };
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::string n = folder.Path() + std::to_string(i);
        const std::string saved = ReadFileBytes(n + "-saved.rtf");
        EXPECT_EQ(OfficeTextParagraphs(ReadFileBytes(n + "-saved.txt")),
                  OfficeTextParagraphs(ReadFileBytes(n + ".txt")))
            << saved;
        if (cases[i].SamePages) {
            EXPECT_EQ(pages(n + "-saved.pdf"), pages(n + ".pdf")) << saved;
        }
        TReadBack original(rtf[i]), again(saved);
        EXPECT_EQ(Summary(again.Document), Summary(original.Document));
    }
}

// Every RTF file the tests hold, read by the program and saved: LibreOffice
// reads each save as the program holds the file (its paragraphs with their
// list and note numbers, table cells and notes), and so as it reads the
// file itself wherever the program reads the file as LibreOffice does; the
// program reads each save as it read the file. The files LibreOffice does
// not open and those the program reads otherwise are named with the place.
TEST(RVRtfSaveLibreOffice, TheTestsFilesSavedReadAsTheProgramHoldsThem) {
    if (!HasOffice()) GTEST_SKIP() << "soffice or pdftotext is missing: tools/test_packages.sh installs them";
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"tests/fuzz/corpus/rv_rtf_reader", "tests/fuzz/corpus/rtf_reader",
                            "tests/fuzz/corpus/rv_edit_insert", "tests/richtext/import/rtf", "app"})
        for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/" + dir))
            if (entry.path().extension() == ".rtf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    TTempFolder folder;
    std::vector<std::string> names;
    std::vector<TReading> held;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string rtf = ReadFileBytes(files[i].string());
        TReadBack read(rtf);
        const std::string saved = read.Saved();
        const std::string n = std::to_string(i);
        WriteFile(folder.Path() + n + ".rtf", rtf);
        WriteFile(folder.Path() + n + "-saved.rtf", saved);
        names.push_back(n + ".rtf");
        names.push_back(n + "-saved.rtf");
        held.push_back(ProgramReading(read.Document));
        SCOPED_TRACE(files[i].filename().string());
        TReadBack again(saved);
        EXPECT_EQ(ProgramReading(again.Document), held.back()) << "read back by the program";
    }
    if (!ConvertEachByOffice(folder.Path(), names, "txt:Text (encoded):UTF8", false)) return;
    if (!ConvertEachByOffice(folder.Path(), names, "fodt", false)) return;
    int saves = 0, asHeld = 0, asFiles = 0, opened = 0, readAlike = 0, asOriginal = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i].lexically_relative(SourceDir()).string();
        SCOPED_TRACE(name);
        const std::string n = folder.Path() + std::to_string(i);
        std::error_code ec;
        auto converted = [&](const std::string& Stem) {
            return std::filesystem::exists(Stem + ".txt", ec) && std::filesystem::exists(Stem + ".fodt", ec);
        };
        // Every save opens, whatever the file it came from.
        ++saves;
        if (!converted(n + "-saved")) {
            ADD_FAILURE() << "LibreOffice does not open the save";
            continue;
        }
        const TReading saved =
            OfficeReading(ReadFileBytes(n + "-saved.txt"), ReadFileBytes(n + "-saved.fodt"));
        std::optional<TReading> original;
        if (converted(n)) {
            ++opened;
            original = OfficeReading(ReadFileBytes(n + ".txt"), ReadFileBytes(n + ".fodt"));
            if (*original == held[i])
                ++readAlike;
            else
                std::printf("the program reads %s otherwise than LibreOffice, at %s\n", name.c_str(),
                            FirstDifference(held[i], *original).c_str());
            asOriginal += saved == *original;
        } else {
            std::printf("LibreOffice does not open %s\n", name.c_str());
        }
        const bool readAsHeld = ReadAsHeld(saved, held[i], original ? &*original : nullptr);
        EXPECT_TRUE(readAsHeld) << "LibreOffice reads the save otherwise than the program holds the file, at "
                                << FirstDifference(saved, held[i]);
        if (saved == held[i]) {
            ++asHeld;
        } else if (readAsHeld) {
            ++asFiles;
            std::printf(
                "LibreOffice reads the save of %s otherwise than the program holds it, where the program "
                "holds no text or reads the file otherwise, at %s\n",
                name.c_str(), FirstDifference(saved, held[i]).c_str());
        }
    }
    std::printf("%d of %d saves read by LibreOffice as the program holds the files, %d more but where the "
                "program holds no text or reads the files otherwise; %d of the %d files LibreOffice opens "
                "read by the program as by LibreOffice, and %d saves as their files\n",
                asHeld, saves, asFiles, readAlike, opened, asOriginal);
}
