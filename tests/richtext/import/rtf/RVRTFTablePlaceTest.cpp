// Where tables read from RTF stand and how wide they are saved: a row's
// indent (\trleft with its padding or gap, in a cell too), a table nested
// in a cell at the widths of its boundaries, and padding wider than its
// cell; read, laid out, saved and read back, and beside LibreOffice's
// reading of the file and of the save (its PDF) when it is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>

#include "RVRTFTestSupport.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

const std::string PlaceHead = R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fnil\fcharset204 Arial;}})"
                              R"({\colortbl;\red0\green0\blue0;}\f0\fs20 )";
const std::string PlaceBorders =
    R"(\clbrdrl\brdrs\brdrw10\clbrdrt\brdrs\brdrw10\clbrdrr\brdrs\brdrw10\clbrdrb\brdrs\brdrw10)";

// One table of a document, words of its own in its cells ("w<case>r<row>c<col>",
// inner cells "w<case>i<col>").
struct TPlaceCase {
    std::string Name;
    std::string Rtf;
    // Words and where LibreOffice puts them across, in twips right of
    // where the text starts; a word LibreOffice does not show is missing.
    std::map<std::string, int> Across;
    // Words the program draws elsewhere than LibreOffice, as the README
    // says (rows that start left of the last row).
    std::vector<std::string> Apart = {};
};

std::string PlaceWord(std::size_t Case, const std::string& Where) {
    return "w" + std::to_string(Case) + Where;
}

// A row: its words, then a cell per boundary, each with Cells[i] before
// its boundary.
std::string PlaceRow(std::size_t Case, int Row, const std::string& RowWords, const std::vector<int>& Edges,
                     const std::vector<std::string>& Cells = {}) {
    std::string rtf = "\\trowd" + RowWords;
    for (std::size_t c = 0; c < Edges.size(); ++c)
        rtf += PlaceBorders + (c < Cells.size() ? Cells[c] : "") + "\\cellx" + std::to_string(Edges[c]);
    rtf += "\\pard\\intbl ";
    for (std::size_t c = 0; c < Edges.size(); ++c)
        rtf += PlaceWord(Case, "r" + std::to_string(Row) + "c" + std::to_string(c)) + "\\cell ";
    return rtf + "\\row\n";
}

// A table of one row whose first cell, 6000 twips wide, holds the row of
// a table nested in it (after the outer cell's own word).
std::string PlaceNested(std::size_t Case, const std::string& InnerWords, const std::vector<int>& InnerEdges) {
    std::string rtf = "\\trowd\\trleft0" + PlaceBorders + "\\cellx6000" + PlaceBorders +
                      "\\cellx8000\\pard\\intbl " + PlaceWord(Case, "o") + "\\par\\pard\\intbl\\itap2 ";
    for (std::size_t c = 0; c < InnerEdges.size(); ++c)
        rtf += PlaceWord(Case, "i" + std::to_string(c)) + "\\nestcell ";
    rtf += "{\\*\\nesttableprops\\trowd" + InnerWords;
    for (int edge : InnerEdges)
        rtf += PlaceBorders + "\\cellx" + std::to_string(edge);
    return rtf + "\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 " + PlaceWord(Case, "x") + "\\cell " +
           PlaceWord(Case, "b") + "\\cell\\row\n";
}

const std::string Pad108 = "\\trpaddl108\\trpaddfl3\\trpaddr108\\trpaddfr3";

// A row's indent, as LibreOffice reads it: the row's box at its start less
// its left padding (the gap, where it gives no padding), its text at the
// start; every row at the last one's; in a cell at its start, never left
// of the cell's text, the text its padding right of that. Each edge a step
// either side: no indent, a pixel, a negative one.
std::vector<TPlaceCase> IndentCases() {
    std::vector<TPlaceCase> cases;
    auto add = [&](const std::string& Name, auto Make, std::map<std::string, int> Across,
                   std::vector<std::string> Apart = {}) {
        const std::size_t i = cases.size();
        std::map<std::string, int> named;
        for (const auto& [where, x] : Across)
            named[PlaceWord(i, where)] = x;
        for (std::string& w : Apart)
            w = PlaceWord(i, w);
        cases.push_back({Name, Make(i), named, Apart});
    };
    auto one = [&](const std::string& Name, const std::string& Words, int Text, int Second = 3000,
                   const std::vector<std::string>& Cells = {}) {
        add(Name,
            [&](std::size_t I) {
                return PlaceRow(I, 0, Words, {3000, 6000}, Cells);
            },
            {{"r0c0", Text}, {"r0c1", Second}});
    };
    one("no indent", "\\trleft0", 0);
    one("a pixel's indent", "\\trleft15", 15);
    one("an inch's indent", "\\trleft720", 720);
    one("an inch's indent and a gap", "\\trgaph108\\trleft720", 720);
    one("an inch's indent and the row's padding", "\\trleft720" + Pad108, 720);
    one("an inch's indent and the row's padding without its unit", "\\trleft720\\trpaddl300", 720);
    one("an inch's indent and a wide padding", "\\trleft720\\trpaddl300\\trpaddfl3", 720);
    one("the padding a word processor's row is moved by", "\\trleft-108" + Pad108, -108);
    one("the gap a word processor's row is moved by", "\\trgaph108\\trleft-108", -108);
    one("an inch's indent and the first cell's own padding", "\\trleft720", 920, 3000,
        {"\\clpadt200\\clpadft3"});
    add("rows padded apart, the last one not",
        [](std::size_t I) {
            return PlaceRow(I, 0, "\\trleft720\\trpaddl108\\trpaddfl3", {3000, 6000}) +
                   PlaceRow(I, 1, "\\trleft720\\trpaddl0\\trpaddfl3", {3000, 6000});
        },
        {{"r0c0", 828}, {"r1c0", 720}});
    add("rows padded apart, the last one padded",
        [](std::size_t I) {
            return PlaceRow(I, 0, "\\trleft720\\trpaddl0\\trpaddfl3", {3000, 6000}) +
                   PlaceRow(I, 1, "\\trleft720\\trpaddl108\\trpaddfl3", {3000, 6000});
        },
        {{"r0c0", 612}, {"r1c0", 720}});
    add("rows starting apart, the last one right",
        [](std::size_t I) {
            return PlaceRow(I, 0, "\\trleft720", {3000, 6000}) + PlaceRow(I, 1, "\\trleft1440", {3000, 6000});
        },
        {{"r0c0", 1440}, {"r1c0", 1440}}, {"r0c0"});
    add("rows starting apart, the last one left",
        [](std::size_t I) {
            return PlaceRow(I, 0, "\\trleft1440", {3000, 6000}) + PlaceRow(I, 1, "\\trleft720", {3000, 6000});
        },
        {{"r0c0", 720}, {"r1c0", 720}}, {"r0c0"});
    add("an inch's indent, cells merged across and down",
        [](std::size_t I) {
            return PlaceRow(I, 0, "\\trleft720", {3000, 6000, 9000}, {"\\clvmgf", "\\clmgf", "\\clmrg"}) +
                   PlaceRow(I, 1, "\\trleft720", {3000, 6000, 9000}, {"\\clvmrg"});
        },
        {{"r0c0", 720}, {"r0c1", 3000}, {"r1c1", 3000}, {"r1c2", 6000}});
    // Nested: across from the outer cell's text.
    auto nested = [&](const std::string& Name, const std::string& Words, int Text, int Second) {
        add(Name,
            [&](std::size_t I) {
                return PlaceNested(I, Words, {2000, 4000});
            },
            {{"i0", Text}, {"i1", Second}, {"o", 0}});
    };
    nested("nested, no indent", "\\trleft0\\trpaddl100\\trpaddfl3", 100, 2100);
    nested("nested, an indent", "\\trleft300", 300, 2000);
    nested("nested, an indent and the row's padding", "\\trleft300\\trpaddl100\\trpaddfl3", 400, 2100);
    nested("nested, moved left by its padding", "\\trleft-100\\trpaddl100\\trpaddfl3", 100, 2200);
    nested("nested, moved left by its gap", "\\trgaph108\\trleft-108", 108, 2216);
    return cases;
}

// Tables nested in a wide cell keep the widths their boundaries give them:
// of automatic width, or in twips as word processors write every row.
std::vector<TPlaceCase> NestedWidthCases(std::size_t First) {
    std::vector<TPlaceCase> cases;
    auto add = [&](const std::string& Name, const std::string& Words, const std::vector<int>& Edges) {
        const std::size_t i = First + cases.size();
        std::map<std::string, int> across{{PlaceWord(i, "i0"), 0}};
        for (std::size_t c = 1; c < Edges.size(); ++c)
            across[PlaceWord(i, "i" + std::to_string(c))] = Edges[c - 1];
        cases.push_back({Name, PlaceNested(i, Words, Edges), across});
    };
    add("nested of automatic width", "", {2500, 4000});
    add("nested of automatic width, narrow", "", {1504, 3000});
    add("nested of automatic width, three columns", "", {1000, 2500, 4500});
    add("nested in twips", "\\trftsWidth3\\trwWidth4000", {2500, 4000});
    return cases;
}

std::string PlaceDocument(const std::vector<TPlaceCase>& Cases) {
    std::string rtf =
        PlaceHead + "\\paperh" + std::to_string(2880 + 1400 * int(Cases.size())) + "\\pard before\\par\n";
    for (std::size_t i = 0; i < Cases.size(); ++i)
        rtf += Cases[i].Rtf + "\\pard x" + std::to_string(i) + "\\par\n";
    return rtf + "}";
}

// RTF read as the program reads a document, laid out 600 pixels wide.
struct TPlaceRead {
    std::unique_ptr<TRVStyle> Style = MakeLayoutStyle();
    TFixedMetricsCanvas Canvas;
    TTestFormattedData Document{Style.get(), &Canvas};

    explicit TPlaceRead(const std::string& Rtf) {
        Document.Width = 600;
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        auto stream = StreamOf(Rtf);
        EXPECT_EQ(options.LoadRTFFromStream(*stream, &Document), rtf_ec_OK);
        EXPECT_EQ(CheckRTFDocumentInvariants(Document), "");
        Document.Format();
        for (int i = 0; i < Document.ItemCount(); ++i)
            if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Document.GetItem(i)))
                EXPECT_EQ(CheckTableInvariants(*table), "");
    }
    std::string Saved() {
        TRVMemoryStream stream;
        EXPECT_TRUE(Document.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
};

using TPlacePlaces = std::map<std::string, double>;

// Where the program draws each word across, in pixels, nested tables too.
void ProgramAcross(const TCustomRVFormattedData& Data, int X, TPlacePlaces& Places) {
    for (int d = 0; d < Data.DrawItems.Count(); ++d) {
        const TRVDrawLineInfo& item = *Data.DrawItems[d];
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(item.ItemNo))) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) {
                        int cx = 0, cy = 0;
                        cell->GetOrigin(cx, cy);
                        ProgramAcross(*cell, cx, Places);
                    }
            continue;
        }
        const std::string text = Data.GetItemTextAnsi(item.ItemNo);
        if (!text.empty() && Data.GetItem(item.ItemNo)->StyleNo >= 0) Places[text] = X + item.Left;
    }
}

TPlacePlaces ProgramPlaces(TPlaceRead& Read) {
    TPlacePlaces places;
    ProgramAcross(Read.Document, 0, places);
    return places;
}

// Where LibreOffice's PDF has each word across, in pixels of 96 dpi.
TPlacePlaces OfficeAcross(const std::string& Folder, const std::string& Pdf) {
    TPlacePlaces places;
    const std::string html = Pdf + ".html";
    EXPECT_EQ(RunOutside("cd '" + Folder + "' && pdftotext -bbox '" + Pdf + "' '" + html + "' 2>&1", 120,
                         "pdftotext")
                  .Exit,
              0);
    const std::string boxes = ReadFileBytes(Folder + html);
    static const std::regex word(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        places[(*it)[2]] = std::stod((*it)[1]) * 96 / 72;
    return places;
}

// A word across from the case's reference: the text's left, or for a
// nested table the outer cell's word.
double PlaceAcross(TPlacePlaces& Places, const std::string& Word, const std::string& From) {
    EXPECT_TRUE(Places.count(Word)) << Word << " is missing";
    EXPECT_TRUE(Places.count(From)) << From << " is missing";
    return Places[Word] - Places[From];
}

std::string PlaceFrom(const TPlaceCase& Case, std::size_t Index) {
    const std::string outer = PlaceWord(Index, "o");
    return Case.Across.count(outer) ? outer : "before";
}

// Each row's cells' widths in twips as its boundaries give them, from the
// row's start (\trleft), rows in the order their definitions come.
std::vector<int> PlaceCellWidths(const std::string& Rtf) {
    std::vector<int> widths;
    static const std::regex word(R"(\\(trowd|trleft|cellx)(-?\d*))");
    int previous = 0;
    for (auto it = std::sregex_iterator(Rtf.begin(), Rtf.end(), word); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1], value = (*it)[2];
        if (name == "trowd") previous = 0;
        if (name == "trleft") previous = std::stoi(value);
        if (name != "cellx") continue;
        widths.push_back(std::stoi(value) - previous);
        previous = std::stoi(value);
    }
    return widths;
}

// Padding wider than its cell: of a cell of 1000 twips, on every side, on
// the left or the right alone, as wide as the cell (a step under it: an
// empty cell whose padding leaves two pixels), the row's on every cell, and
// in a nested table; the cell beside keeps its word.
struct TWidePadCase {
    std::string Name;
    std::string Row, Cell;
    bool Nested = false;
    // The padded cell holds no word.
    bool Empty = false;
};

std::vector<TWidePadCase> WidePadCases() {
    const std::string all = "\\clpadt32767\\clpadft3\\clpadl32767\\clpadfl3\\clpadr32767\\clpadfr3"
                            "\\clpadb32767\\clpadfb3";
    return {
        {"on every side", "", all},
        {"on the left", "", "\\clpadt32767\\clpadft3"},
        {"on the right", "", "\\clpadr32767\\clpadfr3"},
        {"left and right as wide as the cell", "", "\\clpadt500\\clpadft3\\clpadr500\\clpadfr3"},
        {"left and right two pixels short of the cell, the cell empty", "",
         "\\clpadt485\\clpadft3\\clpadr485\\clpadfr3", false, true},
        {"the row's", "\\trpaddl32767\\trpaddfl3\\trpaddr32767\\trpaddfr3", ""},
        {"in a nested table", "", "\\clpadt32767\\clpadft3\\clpadr32767\\clpadfr3", true},
    };
}

std::string WidePadTable(const TWidePadCase& Case, std::size_t Index) {
    const std::string a = Case.Empty ? "" : "p" + std::to_string(Index) + "a",
                      b = "p" + std::to_string(Index) + "b";
    std::string row =
        "\\trowd" + Case.Row + PlaceBorders + Case.Cell + "\\cellx1000" + PlaceBorders + "\\cellx2000";
    if (!Case.Nested) return row + "\\pard\\intbl " + a + "\\cell " + b + "\\cell\\row\n";
    return "\\trowd" + PlaceBorders + "\\cellx4000\\pard\\intbl\\itap2 " + a + "\\nestcell " + b +
           "\\nestcell{\\*\\nesttableprops" + row +
           "\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell\\row\n";
}

std::string WidePadDocument(const std::vector<TWidePadCase>& Cases) {
    std::string rtf = PlaceHead + "\\pard before\\par\n";
    for (std::size_t i = 0; i < Cases.size(); ++i)
        rtf += WidePadTable(Cases[i], i) + "\\pard x" + std::to_string(i) + "\\par\n";
    return rtf + "}";
}

const TRVTableItemInfo* PlaceTableAt(const TCustomRVData& Data, std::size_t Index) {
    std::size_t found = 0;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)))
            if (found++ == Index) return table;
    return nullptr;
}

} // namespace

// The program draws each row where LibreOffice reads its indent, saves it
// so, and reads the save back where it drew the file.
TEST(RVRTFTablePlaceTest, RowsStandAtTheirIndent) {
    const std::vector<TPlaceCase> cases = IndentCases();
    TPlaceRead read(PlaceDocument(cases));
    TPlacePlaces places = ProgramPlaces(read);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::string from = PlaceFrom(cases[i], i);
        for (const auto& [word, twips] : cases[i].Across) {
            if (word == from || std::count(cases[i].Apart.begin(), cases[i].Apart.end(), word)) continue;
            // The program's text stands a cell border right of LibreOffice's.
            EXPECT_NEAR(PlaceAcross(places, word, from), twips / 15.0 + 1, 2) << word;
        }
    }
    TPlaceRead again(read.Saved());
    TPlacePlaces back = ProgramPlaces(again);
    for (const auto& [word, x] : places)
        EXPECT_NEAR(back[word], x, 1) << word;
}

// A cell whose padding leaves it no room keeps the width its boundaries
// give it, in the window and in the save, which reads back so.
TEST(RVRTFTablePlaceTest, PaddingWiderThanItsCellKeepsTheBoundaries) {
    const std::vector<TWidePadCase> cases = WidePadCases();
    const std::string file = WidePadDocument(cases);
    TPlaceRead read(file);
    const std::string saved = read.Saved();
    const std::vector<int> given = PlaceCellWidths(file), written = PlaceCellWidths(saved);
    ASSERT_EQ(written.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i)
        EXPECT_NEAR(written[i], given[i], 15) << "cell " << i;
    TPlaceRead again(saved);
    TPlacePlaces first = ProgramPlaces(read), second = ProgramPlaces(again);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const TRVTableItemInfo *was = PlaceTableAt(read.Document, i), *is = PlaceTableAt(again.Document, i);
        ASSERT_TRUE(was && is);
        if (cases[i].Nested) {
            was = dynamic_cast<const TRVTableItemInfo*>(was->GetCell(0, 0)->GetItem(0));
            is = dynamic_cast<const TRVTableItemInfo*>(is->GetCell(0, 0)->GetItem(0));
            ASSERT_TRUE(was && is);
        }
        // Two columns of 1000 twips, their borders within.
        EXPECT_NEAR(was->GetWidth(nullptr), 2000 / 15.0, 3);
        EXPECT_NEAR(is->GetWidth(nullptr), was->GetWidth(nullptr), 1);
        EXPECT_EQ(is->GetCell(0, 0)->Padding, was->GetCell(0, 0)->Padding);
        const std::string b = "p" + std::to_string(i) + "b";
        EXPECT_NEAR(second[b], first[b], 1) << b;
    }
}

// LibreOffice reads the program's save of every case as it reads the file,
// and the program draws the words where LibreOffice reads them.
TEST(RVRTFTablePlaceLibreOfficeTest, TheSaveReadsAsTheFile) {
    if (!HasProgram("soffice") || !HasProgram("pdftotext"))
        GTEST_SKIP()
            << "soffice or pdftotext is missing: apt-get install libreoffice-writer-nogui poppler-utils";
    TTempFolder folder;
    std::vector<TPlaceCase> cases = IndentCases();
    for (TPlaceCase& c : NestedWidthCases(cases.size()))
        cases.push_back(std::move(c));
    const std::vector<TWidePadCase> wide = WidePadCases();
    const std::string file = PlaceDocument(cases), wideFile = WidePadDocument(wide);
    TPlaceRead read(file), wideRead(wideFile);
    std::ofstream(folder.Path() + "tables.rtf", std::ios::binary) << file;
    std::ofstream(folder.Path() + "tables-saved.rtf", std::ios::binary) << read.Saved();
    std::ofstream(folder.Path() + "padding.rtf", std::ios::binary) << wideFile;
    std::ofstream(folder.Path() + "padding-saved.rtf", std::ios::binary) << wideRead.Saved();
    if (!ConvertAllByOffice(folder.Path(),
                            {"tables.rtf", "tables-saved.rtf", "padding.rtf", "padding-saved.rtf"}, "pdf"))
        return;
    TPlacePlaces program = ProgramPlaces(read), office = OfficeAcross(folder.Path(), "tables.pdf"),
                 saved = OfficeAcross(folder.Path(), "tables-saved.pdf");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::string from = PlaceFrom(cases[i], i);
        for (const auto& [word, twips] : cases[i].Across) {
            if (word == from) continue;
            const double theirs = PlaceAcross(office, word, from);
            std::printf("%s: %s at %.1f pt in LibreOffice, %.1f in its reading of the save, %.1f in the "
                        "program\n",
                        cases[i].Name.c_str(), word.c_str(), theirs * 0.75,
                        PlaceAcross(saved, word, from) * 0.75, PlaceAcross(program, word, from) * 0.75);
            EXPECT_NEAR(theirs, twips / 15.0, 2) << word << " where LibreOffice read it before";
            // A row the program keeps apart is saved where it stands.
            if (std::count(cases[i].Apart.begin(), cases[i].Apart.end(), word)) {
                EXPECT_NEAR(PlaceAcross(saved, word, from), PlaceAcross(program, word, from), 2) << word;
                continue;
            }
            EXPECT_NEAR(PlaceAcross(saved, word, from), theirs, 2) << word << " in the save";
            EXPECT_NEAR(PlaceAcross(program, word, from), theirs, 3) << word << " in the program";
        }
    }
    // The padding: the same words shown at the same places, the cell
    // without room showing none.
    TPlacePlaces padFile = OfficeAcross(folder.Path(), "padding.pdf"),
                 padSave = OfficeAcross(folder.Path(), "padding-saved.pdf");
    for (std::size_t i = 0; i < wide.size(); ++i) {
        SCOPED_TRACE(wide[i].Name);
        for (const char* side : {"a", "b"}) {
            const std::string w = "p" + std::to_string(i) + side;
            EXPECT_EQ(padSave.count(w), padFile.count(w)) << w;
            if (padFile.count(w) && padSave.count(w))
                EXPECT_NEAR(padSave[w] - padSave["before"], padFile[w] - padFile["before"], 2) << w;
        }
    }
}
