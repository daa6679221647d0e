// The words that follow a field's result and a text frame, as LibreOffice
// writes them, read into the paragraphs LibreOffice reads them in: fields
// whose results end paragraphs, and seeded random documents of frames with
// words after them, in list items too, and of notes that end with a
// paragraph's end, read, saved and read back. The comparisons with
// LibreOffice run when it is installed.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>

#include "RVRTFTestSupport.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

// Named: the tests build as one unit, where other files' helpers share
// these names.
namespace frame_words {

std::string Words(const std::string& Text) {
    std::istringstream in(Text);
    std::string out;
    for (std::string word; in >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// A paragraph's words, one blank between them, and whether it has a
// border (a frame's box); of a frame in a table's cell, that frame's number;
// of a list item, its number ("#" where only that it has one is known).
struct TParagraph {
    std::string Words;
    bool Boxed = false;
    int CellFrame = -1;
    std::string Number{};
};

std::string Text(const std::vector<TParagraph>& Paragraphs, bool Boxes) {
    std::string out;
    for (const TParagraph& p : Paragraphs)
        out += (p.Number.empty() ? "" : p.Number + " ") + p.Words + (Boxes && p.Boxed ? " [box]" : "") + "\n";
    return out;
}

// The paragraphs of Data that hold words, those of a table's cells in
// their place, row by row, and a note's before the paragraph that holds it.
void AddParagraphs(const TCustomRVData& Data, TRVStyle& Style, std::vector<TParagraph>& Out) {
    TParagraph open;
    auto flush = [&] {
        open.Words = Words(open.Words);
        if (!open.Words.empty()) Out.push_back(open);
        open = {};
    };
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
            flush();
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) AddParagraphs(*cell, Style, Out);
            continue;
        }
        if (i == 0 || !item.GetContinuesParagraph()) {
            flush();
            open.Boxed = Style.ParaStyles()[Data.GetItemPara(i)]->Border().Style != rvbNone;
        }
        if (item.StyleNo >= 0)
            open.Words += ItemUtf8(Data, i);
        else if (item.StyleNo == rvsTab)
            open.Words += " ";
        else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item))
            open.Number = AnsiToUtf8(marker->DisplayString);
        else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item))
            AddParagraphs(*note->Document, Style, Out);
    }
    flush();
}

std::vector<TParagraph> ProgramParagraphs(const TRVRTFDocument& Document) {
    std::vector<TParagraph> out;
    AddParagraphs(Document, *Document.Style, out);
    return out;
}

// The paragraphs that hold words of a flat document LibreOffice wrote, a
// frame's paragraphs where the frame is anchored, a note's before the
// paragraph that holds it, without its number there. The program reads a
// frame's paragraphs where the frame stands, so that words before it and
// after it in its paragraph make two paragraphs, where LibreOffice floats
// the frame beside one: the paragraph is parted at its frames here, and a
// list item's number goes with its first words.
std::vector<TParagraph> OfficeParagraphs(const std::string& Fodt) {
    std::vector<TParagraph> out;
    std::vector<TParagraph> open;
    bool item = false, citation = false;
    auto flush = [&](TParagraph& Open) {
        if (const std::string words = Words(Open.Words); !words.empty()) {
            out.push_back({words, false, -1, Open.Number});
            Open.Number.clear();
        }
        Open.Words.clear();
    };
    for (std::size_t at = Fodt.find("<office:body"); at < Fodt.size();) {
        const std::size_t start = Fodt.find('<', at);
        if (!open.empty() && !citation)
            open.back().Words += Fodt.substr(at, std::min(start, Fodt.size()) - at);
        if (start == std::string::npos) break;
        const std::size_t end = Fodt.find('>', start);
        if (end == std::string::npos) break;
        const std::string tag = Fodt.substr(start + 1, end - start - 1);
        at = end + 1;
        const bool closing = tag[0] == '/', empty = tag.back() == '/';
        const std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" /", 1) - (closing ? 1 : 0));
        if (name == "text:s" || name == "text:tab" || name == "text:line-break") {
            if (!open.empty()) open.back().Words += ' ';
        } else if (name == "text:p" || name == "text:h") {
            if (closing && !open.empty()) {
                flush(open.back());
                open.pop_back();
            } else if (!closing && !empty) {
                open.push_back({"", false, -1, item ? "#" : ""});
                item = false;
            }
        } else if (name == "text:list-item") {
            item = !closing && !empty;
        } else if (name == "text:note-citation") {
            citation = !closing;
        } else if (name == "draw:frame" && !closing && !open.empty()) {
            flush(open.back());
        }
    }
    return out;
}

std::vector<TParagraph> OfficeReading(const std::string& Folder, const std::string& Name,
                                      const std::string& Rtf) {
    std::ofstream(Folder + Name + ".rtf", std::ios::binary) << Rtf;
    if (!ConvertByOffice(Folder, Name + ".rtf", "fodt")) return {};
    return OfficeParagraphs(ReadFileBytes(Folder + Name + ".fodt"));
}

// The paragraphs with only whether they are numbered, as LibreOffice's
// reading tells it.
std::vector<TParagraph> NumberedOrNot(std::vector<TParagraph> Paragraphs) {
    for (TParagraph& p : Paragraphs)
        if (!p.Number.empty()) p.Number = "#";
    return Paragraphs;
}

std::string SavedRtf(const TRVRTFDocument& Document) {
    TRVMemoryStream stream;
    EXPECT_TRUE(const_cast<TRVRTFDocument&>(Document).SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

TRVRTFReadResult ReadWithTables(const std::string& Rtf) {
    static TRVRTFTableItemBuilder tables;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &tables;
    TRVRTFReadResult read = ReadChecked(Rtf, options);
    EXPECT_EQ(options.UnshownShapes, 0);
    return read;
}

// A list of two levels, numbered "1." and "1)", the second restarting
// after each item of the first.
const std::string Header =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}"
    "{\\colortbl;\\red0\\green0\\blue0;}\n"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveltemplateid1\\levelstartat1"
    "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc0\\leveltemplateid2"
    "\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n";

// A text frame as LibreOffice writes one, with a line under a pixel.
std::string LibreOfficeFrame(const std::string& Text, bool Line = true) {
    return "{\\shp{\\*"
           "\\shpinst\\shpwr2\\shpwrk0\\shpbypara\\shpbyignore\\shptop114\\shpbottom1248\\shpbxcolumn"
           "\\shpbxignore\\shpleft3118\\shpright6520\\shpz0{\\sp{\\sn shapeType}{\\sv 202}}"
           "{\\sp{\\sn dxTextLeft}{\\sv 53975}}{\\sp{\\sn dyTextTop}{\\sv 53975}}"
           "{\\sp{\\sn dxTextRight}{\\sv 53975}}{\\sp{\\sn dyTextBottom}{\\sv 53975}}" +
           std::string(Line ? "{\\sp{\\sn lineColor}{\\sv 0}}{\\sp{\\sn lineWidth}{\\sv 635}}"
                            : "{\\sp{\\sn fLine}{\\sv 0}}") +
           "{\\shptxt" + Text + "}}}";
}

// The same in a SHAPE field, as LibreOffice writes a frame it holds as a
// drawing shape.
std::string InShapeField(const std::string& Shape) {
    return "{\\field{\\*\\fldinst SHAPE }{\\fldrslt" + Shape + "}}";
}

// What follows a field goes where the field's result left off: after its
// last paragraph ended, a paragraph of its own, as LibreOffice reads it;
// after a field of no result at a paragraph's start, in that paragraph.
TEST(RVRTFFrameWordsTest, WordsAfterAFieldGoWhereItsResultLeftOff) {
    struct TCase {
        const char* Name;
        std::string Body;
        const char* Expected;
    };
    const TCase cases[] = {
        {"a hyperlink whose result ends its paragraphs",
         "Before.\\par {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link one\\par link two\\par}}"
         "Beside words\\par After.\\par",
         "Before.|link one|link two|Beside words|After."},
        {"a table of contents, the next paragraph's properties after it",
         "a\\par {\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt one\\par two\\par }}\\pard three\\par",
         "a|one|two|three"},
        {"a field of no result at the start of a paragraph",
         "a\\par {\\field{\\*\\fldinst FOO}{\\fldrslt }}b\\par c\\par", "a|b|c"},
        {"a field of no result, the paragraph's only content",
         "a\\par {\\field{\\*\\fldinst FOO}{\\fldrslt }}\\par c\\par", "a||c"},
        {"words in its result's paragraph go on after it",
         "a {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} b\\par", "a +link+ b"},
        {"a text frame in a SHAPE field",
         "{\\loch\n" + InShapeField(LibreOfficeFrame("\\pard FRAME ONE\\par \\pard FRAME LAST\\par")) +
             "BESIDE words}\n\\par After.\\par",
         "FRAME ONE|FRAME LAST|BESIDE words|After."},
    };
    std::string all;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReadResult read = ReadWithTables(Header + c.Body + "}");
        ASSERT_EQ(read.Code, rtf_ec_OK);
        EXPECT_EQ(Summary(*read.Document), c.Expected);
        TRVRTFReadResult back = ReadWithTables(SavedRtf(*read.Document));
        ASSERT_EQ(back.Code, rtf_ec_OK);
        EXPECT_EQ(Summary(*back.Document), c.Expected) << "read back";
        all += "\\pard " + std::string(c.Body) + "\n";
    }

    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    TRVRTFReadResult read = ReadWithTables(Header + all + "}");
    ASSERT_EQ(read.Code, rtf_ec_OK);
    EXPECT_EQ(Text(ProgramParagraphs(*read.Document), false),
              Text(OfficeReading(folder.Path(), "fields", Header + all + "}"), false));
}

// A document of random paragraphs, each anchoring a text frame as
// LibreOffice writes one (bare, or in a SHAPE field; its paragraphs in
// LibreOffice's form or plainer, the last now and then not ended; with a
// line or without), with words after the frame or none, a few with words
// before it, a few in a table's cell; some of them items of a list of two
// levels, and some of their words holding notes (footnotes and endnotes,
// as LibreOffice writes them or plainer, of one or two paragraphs, the
// last ended as a paragraph mostly) at their start, between two words or
// at their end. Expected gets the paragraphs the program reads, a note's
// before the paragraph that holds it.
class TFrameDocument {
public:
    TFrameDocument(uint64_t Seed, int Paragraphs) : FRandom(Seed) {
        Rtf = Header;
        for (int i = 0; i < Paragraphs; ++i)
            Rtf += Paragraph();
        Rtf += "\\pard\\plain The end.\\par}";
        Expected.push_back({"The end."});
    }

    std::string Rtf;
    std::vector<TParagraph> Expected;

private:
    TSeries FRandom;
    int FWords = 0, FFrames = 0;
    // The last number of each level of the list.
    int FItems[2] = {0, 0};

    // 1 to Most words, some in Cyrillic; their UTF-8 into Read.
    std::string NewWords(int Most, const char* Kind, std::string& Read) {
        std::string rtf;
        const int count = 1 + FRandom.Below(Most);
        for (int i = 0; i < count; ++i) {
            const std::string number = std::to_string(++FWords);
            rtf += i > 0 ? " " : "";
            Read += i > 0 ? " " : "";
            if (FRandom.Chance(25)) {
                rtf += "\\u1089?\\u1083?\\u1086?\\u1074?\\u1086?" + number;
                Read += "слово" + number;
            } else {
                rtf += Kind + number;
                Read += Kind + number;
            }
        }
        return rtf;
    }

    // A note of one or two paragraphs; they go into Notes.
    std::string Note(std::vector<TParagraph>& Notes) {
        const bool libreOffice = FRandom.Chance(50);
        const std::string kind = FRandom.Chance(25) ? "\\ftnalt" : "";
        const int paragraphs = 1 + FRandom.Below(2);
        std::string text;
        for (int p = 0; p < paragraphs; ++p) {
            std::string words;
            const std::string wordsRtf = NewWords(2, "note", words);
            Notes.push_back({words});
            const bool ended = p + 1 < paragraphs || !FRandom.Chance(20);
            text += libreOffice ? "\\pard\\plain {\\loch\n" + wordsRtf + "}\n" : "\\pard " + wordsRtf;
            if (ended) text += "\\par ";
        }
        if (libreOffice)
            return "{{\\super \\chftn{\\*\\footnote" + kind + " \\chftn" + text + "\\pard\\plain \\s26 }}}";
        return "{\\footnote" + kind + " " + text + "}";
    }

    // Words as NewWords gives them, now and then with a note among them.
    std::string WordsAndNotes(int Most, const char* Kind, std::string& Read, std::vector<TParagraph>& Notes) {
        std::string rtf = NewWords(Most, Kind, Read);
        if (!FRandom.Chance(30)) return rtf;
        std::vector<std::size_t> blanks = {0};
        for (std::size_t at = rtf.find(' '); at != std::string::npos; at = rtf.find(' ', at + 1))
            blanks.push_back(at);
        blanks.push_back(rtf.size());
        const std::size_t at = blanks[std::size_t(FRandom.Below(int(blanks.size())))];
        return rtf.substr(0, at) + Note(Notes) + rtf.substr(at);
    }

    std::string Paragraph() {
        const bool cell = FRandom.Chance(15);
        std::string rtf =
            cell ? "\\trowd\\trgaph108\\cellx5000\\pard\\plain\\intbl" : "\\pard\\plain\\s0\\ql";
        std::string number;
        const bool item = FRandom.Chance(30);
        if (item) {
            const int level = FItems[0] > 0 && FRandom.Chance(30) ? 1 : 0;
            if (level == 0) {
                number = std::to_string(++FItems[0]) + ".";
                FItems[1] = 0;
            } else {
                number = std::to_string(++FItems[1]) + ")";
            }
            // As LibreOffice writes an item, its number's text first, or plainer.
            if (FRandom.Chance(50)) rtf += "{\\listtext\\pard\\plain " + number + "\\tab}";
            rtf += "\\ls1\\ilvl" + std::to_string(level) + "\\li" + std::to_string(720 * (level + 1)) +
                   "\\fi-360";
        }
        rtf += " ";
        std::string before, after;
        std::vector<TParagraph> beforeNotes, afterNotes;
        const std::string beforeRtf =
            FRandom.Chance(20) ? WordsAndNotes(2, "before", before, beforeNotes) + " " : "";
        Expected.insert(Expected.end(), beforeNotes.begin(), beforeNotes.end());
        // The item's number goes with its first words, none with the frame's.
        if (!before.empty()) Expected.push_back({before, false, -1, std::exchange(number, "")});
        const bool line = !FRandom.Chance(20);
        const bool libreOffice = FRandom.Chance(50);
        const int paragraphs = 1 + FRandom.Below(3);
        const int frame = FFrames++;
        std::string text;
        for (int p = 0; p < paragraphs; ++p) {
            std::string words;
            const std::string wordsRtf = NewWords(3, "frame", words);
            Expected.push_back({words, line, cell ? frame : -1});
            // LibreOffice reads the words after a frame in a list item whose
            // last paragraph is not ended out of the list; it ends each of
            // a frame's paragraphs it writes.
            const bool ended = p + 1 < paragraphs || item || !FRandom.Chance(20);
            text += libreOffice ? "\\s20\\ql{\\loch\n" + wordsRtf + "}\n" : "\\pard " + wordsRtf;
            if (ended) text += "\\par ";
        }
        if (libreOffice) text += "\\pard";
        std::string shape = LibreOfficeFrame(text, line);
        if (FRandom.Chance(50)) shape = InShapeField(shape);
        const std::string afterRtf = FRandom.Chance(75) ? WordsAndNotes(3, "beside", after, afterNotes) : "";
        Expected.insert(Expected.end(), afterNotes.begin(), afterNotes.end());
        if (!after.empty()) Expected.push_back({after, false, -1, number});
        // Anchored to the paragraph, in the group of the words after it, or
        // as a character, in a group of its own.
        if (FRandom.Chance(50))
            rtf += "{\\loch\n" + beforeRtf + shape + afterRtf + "}\n";
        else
            rtf += "{" + beforeRtf + shape + "}{\\loch\n" + afterRtf + "}\n";
        return rtf + (cell ? "\\cell\\row\n" : "\\par ");
    }
};

// Paragraphs as LibreOffice reads them: it joins the paragraphs of a frame
// in a table's cell into one, with no blank between them, also of the frames
// it writes itself; the program keeps them apart, as they were written.
std::vector<TParagraph> JoinedAsLibreOfficeReadsThem(const std::vector<TParagraph>& Paragraphs) {
    std::vector<TParagraph> out;
    for (const TParagraph& p : Paragraphs)
        if (p.CellFrame >= 0 && !out.empty() && out.back().CellFrame == p.CellFrame)
            out.back().Words += p.Words;
        else
            out.push_back(p);
    return out;
}

// Where paragraphs of Program and Office first part, by their words and
// whether they are numbered, with those around.
std::string FirstDifference(const std::vector<TParagraph>& Program, const std::vector<TParagraph>& Office) {
    auto shown = [](const TParagraph& P) { return (P.Number.empty() ? "" : "# ") + P.Words; };
    std::size_t at = 0;
    while (at < Program.size() && at < Office.size() && shown(Program[at]) == shown(Office[at]))
        ++at;
    if (at == Program.size() && at == Office.size()) return "";
    auto around = [&](const std::vector<TParagraph>& Paragraphs) {
        std::string out;
        for (std::size_t i = at > 2 ? at - 2 : 0; i < std::min(at + 3, Paragraphs.size()); ++i)
            out += (i == at ? "> " : "  ") + shown(Paragraphs[i]) + "\n";
        return out;
    };
    return "paragraph " + std::to_string(at) + ", the program's:\n" + around(Program) + "LibreOffice's:\n" +
           around(Office);
}

// Every word of seeded random documents of text frames lies in the same
// paragraph in the program as in LibreOffice, none joined to the words of
// the frame's last paragraph, and only the frames' paragraphs are boxed; the
// words around a note stay in one paragraph, and a list item's number goes
// with its own words, never a frame's, numbered on where LibreOffice numbers
// them; so in the save, read back by the program and by LibreOffice.
TEST(RVRTFFrameWordsTest, WordsAfterFramesStayInTheirParagraphsAsLibreOfficeReadsThem) {
    const uint64_t seeds[] = {20261217, 120, 7};
    TTempFolder folder;
    const bool office = HasProgram("soffice");
    for (const uint64_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const TFrameDocument document(seed, 150);
        TRVRTFReadResult read = ReadWithTables(document.Rtf);
        ASSERT_EQ(read.Code, rtf_ec_OK);
        const std::vector<TParagraph> program = ProgramParagraphs(*read.Document);
        EXPECT_EQ(Text(program, true), Text(document.Expected, true));
        const std::string saved = SavedRtf(*read.Document);
        TRVRTFReadResult back = ReadWithTables(saved);
        ASSERT_EQ(back.Code, rtf_ec_OK);
        EXPECT_EQ(Text(ProgramParagraphs(*back.Document), true), Text(program, true)) << "read back";
        if (!office) continue;
        // The program reads the document as expected, so what it reads
        // stands in LibreOffice's reading where the expected does.
        const std::string name = "frames" + std::to_string(seed);
        EXPECT_EQ(FirstDifference(NumberedOrNot(JoinedAsLibreOfficeReadsThem(document.Expected)),
                                  OfficeReading(folder.Path(), name, document.Rtf)),
                  "");
        EXPECT_EQ(
            FirstDifference(NumberedOrNot(program), OfficeReading(folder.Path(), name + "saved", saved)), "")
            << "the save";
    }
    if (!office)
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
}

} // namespace frame_words
