// RTF read by the program and saved again, opened by LibreOffice beside the
// file it came from: the same words and characters, list numbers, cells
// and notes, and boxed paragraphs where the window draws them; the files
// the tests hold, each saved and compared the same way. Runs when
// LibreOffice and poppler's pdftotext are installed; skipped otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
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
            if (nextOpen != std::string::npos && nextOpen < nextClose && opens(nextOpen)) {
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

// The words of the cells of every table of a flat document LibreOffice
// wrote, row by row: "[a b;c;][d;e;]" a table.
std::vector<std::string> OfficeCells(const std::string& Fodt) {
    std::vector<std::string> tables;
    for (const std::string& table : XmlElements(Fodt, "table:table")) {
        std::string text;
        for (const std::string& row : XmlElements(table, "table:table-row")) {
            text += "[";
            for (const std::string& cell : XmlElements(row, "table:table-cell")) {
                std::vector<std::string> words;
                AddWords(XmlText(cell, true), words);
                for (std::size_t i = 0; i < words.size(); ++i)
                    text += (i ? " " : "") + words[i];
                text += ";";
            }
            text += "]";
        }
        tables.push_back(text);
    }
    return tables;
}

// The words of a document as the program holds them, its tables' cells and
// its notes in their places.
void ProgramWords(const TCustomRVData& Data, std::vector<std::string>& Words) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (Data.GetItemStyle(i) >= 0) {
            AddWords(ItemUtf8(Data, i), Words);
        } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i))) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) ProgramWords(*cell, Words);
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(Data.GetItem(i))) {
            ProgramWords(*note->Document, Words);
        }
    }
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
// and in cells, lists restarted at their start, in their middle and in
// notes, a note ending with a table: LibreOffice reads the program's save
// with the words, characters and numbers it reads from the original, and
// the program reads its save as it read the original.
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

// Boxed paragraphs with border spacing, alone, in runs and with their four
// sides named one by one: LibreOffice puts the saved box's text where the
// window has it, and the paragraphs after it, within a point; where the
// window has them where LibreOffice reads the original (a box without
// spacing of its own), also where LibreOffice reads the original.
TEST(RVRtfSaveLibreOffice, BoxedParagraphsStandWhereTheWindowDrawsThem) {
    if (!HasOffice()) GTEST_SKIP() << "soffice or pdftotext is missing: tools/test_packages.sh installs them";
    const std::string head = SaveHead;
    const std::string sides = R"(\brdrt\brdrs\brdrw20\brdrcf1\brsp200\brdrl\brdrs\brdrw20\brdrcf1\brsp200)"
                              R"(\brdrb\brdrs\brdrw20\brdrcf1\brsp200\brdrr\brdrs\brdrw20\brdrcf1\brsp200)";
    struct TCase {
        const char* Name;
        std::string Box;
        int Boxed;              // paragraphs boxed
        bool AsOriginal = true; // the window has them where LibreOffice reads the original
    } cases[] = {
        {"a box with spacing", R"(\box\brdrs\brdrw20\brdrcf1\brsp200)", 1},
        {"as LibreOffice writes a box", R"(\box\brdrs\brdrw20\brdrcf1\brsp57)", 1},
        {"a box of no colour", R"(\box\brdrs\brdrw30\brsp100)", 1},
        {"the four sides one by one", sides, 1},
        {"a run of three", R"(\box\brdrs\brdrw20\brdrcf1\brsp200)", 3, false},
        {"a run with spaces of its own", R"(\sb113\sa113\box\brdrs\brdrw30\brdrcf1\brsp142)", 2, false},
        {"a run of sides one by one", sides, 2, false},
    };
    TTempFolder folder;
    std::vector<std::string> rtf;
    for (const TCase& c : cases) {
        std::string body = R"(\pard Before\par Plain\par)";
        for (int i = 0; i < c.Boxed; ++i)
            body += "\\pard" + c.Box + " Boxed" + std::to_string(i) + "\\par";
        rtf.push_back(head + body + R"(\pard After\par})");
    }
    const std::vector<std::string> names = WriteOriginalsAndSaves(folder.Path(), rtf);
    if (!ConvertAllByOffice(folder.Path(), names, "pdf")) return;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const std::string n = std::to_string(i);
        // Where each paragraph's text starts, from the first's, and the
        // space each leaves above its line beyond the plain line's height:
        // in the window (pixels of 3/4 pt) and in LibreOffice's readings.
        TReadBack window(rtf[i]);
        const TCustomRVFormattedData& d = window.Document;
        std::vector<std::pair<double, double>> shown;
        for (int k = 1; k < d.DrawItems.Count(); ++k) {
            const TRVDrawLineInfo& line = *d.DrawItems[k];
            const TRVDrawLineInfo& above = *d.DrawItems[k - 1];
            shown.push_back(
                {(line.Left - d.DrawItems[0]->Left) * 0.75, (line.Top - above.Top - above.Height) * 0.75});
        }
        auto office = [&](const std::string& Pdf) {
            const std::vector<TPdfWord> words = PdfWords(Pdf);
            std::vector<std::pair<double, double>> at;
            if (words.size() < 3) return at;
            const double line = words[1].Y - words[0].Y;
            for (std::size_t k = 1; k < words.size(); ++k)
                at.push_back({words[k].X - words[0].X, words[k].Y - words[k - 1].Y - line});
            return at;
        };
        const auto saved = office(folder.Path() + n + "-saved.pdf");
        const auto original = office(folder.Path() + n + ".pdf");
        ASSERT_EQ(saved.size(), std::size_t(c.Boxed + 2)) << ReadFileBytes(folder.Path() + n + "-saved.rtf");
        ASSERT_EQ(shown.size(), saved.size());
        ASSERT_EQ(original.size(), saved.size());
        for (std::size_t k = 1; k < saved.size(); ++k) {
            SCOPED_TRACE("paragraph " + std::to_string(k + 1));
            EXPECT_NEAR(saved[k].first, shown[k].first, 1.0) << "text edge beside the window's";
            EXPECT_NEAR(saved[k].second, shown[k].second, 1.0) << "space above beside the window's";
            if (!c.AsOriginal) continue;
            EXPECT_NEAR(saved[k].first, original[k].first, 1.0) << "text edge beside the original's";
            EXPECT_NEAR(saved[k].second, original[k].second, 1.0) << "space above beside the original's";
        }
        TReadBack again(ReadFileBytes(folder.Path() + n + "-saved.rtf"));
        EXPECT_EQ(DrawItemTexts(again.Document), DrawItemTexts(window.Document))
            << "read back by the program";
    }
}

// Files LibreOffice reads otherwise than the program does before any save:
// damaged files of the readers' corpora, text frames, shapes, hidden text,
// fields, table grids the program lays out otherwise, a note's numbering
// in an open row, characters a code page lacks. Their saves hold what the
// program read; they are counted, not compared.
const std::set<std::string> ReadOtherwise = {"bad_list.rtf",
                                             "braces.rtf",
                                             "endnote_nested_table_lists.rtf",
                                             "fields.rtf",
                                             "frames_and_notes_in_lists.rtf",
                                             "hidden.rtf",
                                             "level_beyond_list_at_end.rtf",
                                             "list_level_beyond_its_list.rtf",
                                             "list_table_emptied_before_marker.rtf",
                                             "lists.rtf",
                                             "mac-charsets.rtf",
                                             "marker_deeper_than_its_list.rtf",
                                             "marker_left_in_freed_cell.rtf",
                                             "marker_of_empty_cell.rtf",
                                             "marker_of_empty_cell_full.rtf",
                                             "nested.rtf",
                                             "note_in_nested_open_table.rtf",
                                             "note_table_lists.rtf",
                                             "notes_counted_in_open_row.rtf",
                                             "notes_counted_in_open_row_full.rtf",
                                             "notes_in_table.rtf",
                                             "override_start.rtf",
                                             "page_in_row_group.rtf",
                                             "rtf_broken_off_after_table.rtf",
                                             "shape_groups.rtf",
                                             "table.rtf",
                                             "table_merged_columns.rtf",
                                             "table_merged_rows.rtf",
                                             "table_nested_in_note_seq_min.rtf",
                                             "table_nested_seq_min.rtf",
                                             "table_past_grid_columns.rtf",
                                             "table_staggered.rtf",
                                             "table_unmade_sequence_counts.rtf",
                                             "text_frame_boxes.rtf",
                                             "text_frames_in_fields.rtf",
                                             "unicode_pair.rtf"};

// Every RTF file the tests hold, read by the program and saved: LibreOffice
// reads each save with the words, list numbers and table cells it reads
// from the file, and the program reads each save with the words it read
// from the file.
TEST(RVRtfSaveLibreOffice, TheTestsFilesSavedReadAsTheirOriginals) {
    if (!HasOffice()) GTEST_SKIP() << "soffice or pdftotext is missing: tools/test_packages.sh installs them";
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"tests/fuzz/corpus/rv_rtf_reader", "tests/fuzz/corpus/rtf_reader",
                            "tests/fuzz/corpus/rv_edit_insert", "tests/richtext/import/rtf", "app"})
        for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/" + dir))
            if (entry.path().extension() == ".rtf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    TTempFolder folder;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string rtf = ReadFileBytes(files[i].string());
        TReadBack read(rtf);
        const std::string saved = read.Saved();
        const std::string n = std::to_string(i);
        WriteFile(folder.Path() + n + ".rtf", rtf);
        WriteFile(folder.Path() + n + "-saved.rtf", saved);
        names.push_back(n + ".rtf");
        names.push_back(n + "-saved.rtf");
        SCOPED_TRACE(files[i].filename().string());
        TReadBack again(saved);
        std::vector<std::string> words, wordsAgain;
        ProgramWords(read.Document, words);
        ProgramWords(again.Document, wordsAgain);
        EXPECT_EQ(wordsAgain, words) << "read back by the program";
    }
    if (!ConvertEachByOffice(folder.Path(), names, "txt:Text (encoded):UTF8", false)) return;
    if (!ConvertEachByOffice(folder.Path(), names, "fodt", false)) return;
    int compared = 0, same = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        const std::string n = folder.Path() + std::to_string(i);
        std::error_code ec;
        // Files LibreOffice does not open (damaged ones) have nothing to
        // compare with.
        bool converted = true;
        for (const char* made : {".txt", ".fodt", "-saved.txt", "-saved.fodt"})
            converted = converted && std::filesystem::exists(n + made, ec);
        if (!converted) {
            std::printf("not converted: %s\n", files[i].filename().c_str());
            continue;
        }
        const bool otherwise = ReadOtherwise.count(files[i].filename().string()) > 0;
        const auto text = OfficeTextParagraphs(ReadFileBytes(n + ".txt"));
        const auto savedText = OfficeTextParagraphs(ReadFileBytes(n + "-saved.txt"));
        const auto cells = OfficeCells(ReadFileBytes(n + ".fodt"));
        const auto savedCells = OfficeCells(ReadFileBytes(n + "-saved.fodt"));
        const bool alike = savedText == text && savedCells == cells;
        ++compared;
        same += alike;
        if (otherwise) continue;
        EXPECT_EQ(savedText, text);
        EXPECT_EQ(savedCells, cells);
    }
    std::printf(
        "%d of %d saves read by LibreOffice as their files (%zu files, %zu read otherwise before a save)\n",
        same, compared, files.size(), ReadOtherwise.size());
}
