// Cell padding as word processors write it, on every cell (\clpad*, whose
// words for the top and the left they swap) and per cell where cells
// differ, padded rows, cells and tables in per cent and a cell of hidden
// text alone: read, laid out, saved and read back, and beside LibreOffice's
// reading of the file and of the save (its PDF) when it is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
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

const std::string PadHead = R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fnil\fcharset204 Arial;}})"
                            R"({\colortbl;\red0\green0\blue0;}\f0\fs20 )";
const std::string PadBorders =
    R"(\clbrdrl\brdrs\brdrw10\clbrdrt\brdrs\brdrw10\clbrdrr\brdrs\brdrw10\clbrdrb\brdrs\brdrw10)";
// A numbered list of one level, its number 360 twips left of its text.
const std::string PadList =
    R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\leveljc0)"
    R"(\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid1}})"
    R"({\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}})";

// A cell's padding as word processors write it: \clpadl is the top one,
// \clpadt the left one.
std::string ClPad(int Left, int Top, int Right, int Bottom) {
    return "\\clpadt" + std::to_string(Left) + "\\clpadft3\\clpadl" + std::to_string(Top) +
           "\\clpadfl3\\clpadr" + std::to_string(Right) + "\\clpadfr3\\clpadb" + std::to_string(Bottom) +
           "\\clpadfb3";
}
const std::string RowPad55 = "\\trpaddl55\\trpaddt55\\trpaddr55\\trpaddb55\\trpaddfl3\\trpaddft3\\trpaddfr3"
                             "\\trpaddfb3";

struct TPadCell {
    std::string Words; // before the cell's \cellx
    std::string Text;  // "" for the cell's word; anything else stands for it
};

// A table of two rows alike; each cell holds a word of its own.
struct TPadCase {
    std::string Name;
    std::string RowWords;
    std::vector<TPadCell> Cells;
    // The cells' right boundaries; every 3000 twips when empty.
    std::vector<int> Edges = {};
    // The row's left padding moves the table left, as LibreOffice places
    // it (TablePadShift).
    bool TableMovedLeft = false;
    // The paragraph words of the cells' paragraphs; a paragraph of them
    // stands above the table, for the cells' words to compare with.
    std::string ParaWords = "";
    // The words shown in the first row: its cell of hidden text shows none.
    bool Hidden = false;
};

// How far left the row's left padding moves a case's table, in twips.
int TablePadShift(const TPadCase& Case) {
    static const std::regex padding(R"(\\trpaddl(\d+))");
    std::smatch m;
    return Case.TableMovedLeft && std::regex_search(Case.RowWords, m, padding) ? std::stoi(m[1]) : 0;
}

std::string PadWord(std::size_t Case, char Row, std::size_t Col) {
    return "k" + std::to_string(Case) + Row + std::to_string(Col);
}

std::string PadTable(const TPadCase& Case, std::size_t Index);

std::vector<TPadCase> PadCases() {
    const TPadCell plain{PadBorders, ""};
    const TPadCell office{PadBorders + ClPad(55, 55, 55, 55), ""};
    const TPadCell wide{PadBorders + ClPad(283, 283, 283, 283), ""};
    return {
        {"no padding", "", {plain, plain}},
        {"LibreOffice's, on every cell", "\\trpaddl0", {office, office}},
        {"283 twips on every cell", "", {wide, wide}},
        {"the row's", RowPad55, {plain, plain}, {}, true},
        {"the row's, the table's boundaries kept", RowPad55, {plain, plain}, {5000, 9000}, true},
        {"the left of one cell alone", "", {{PadBorders + "\\clpadt400", ""}, plain}},
        {"the top of one cell alone", "", {{PadBorders + "\\clpadl300", ""}, plain}},
        {"different in each cell",
         "",
         {{PadBorders + ClPad(100, 100, 100, 100), ""},
          {PadBorders + ClPad(200, 200, 200, 200), ""},
          {PadBorders + ClPad(100, 100, 100, 100), ""}}},
        {"a cell's over the row's",
         "\\trpaddl60\\trpaddt60\\trpaddr60\\trpaddb60\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3",
         {plain, {PadBorders + "\\clpadt300\\clpadb200", ""}},
         {},
         true},
        {"none on the cells over the row's",
         RowPad55,
         {{PadBorders + ClPad(0, 0, 0, 0), ""}, office},
         {},
         true},
        {"in units other than twips",
         "",
         {{PadBorders + "\\clpadt200\\clpadft0\\clpadl100\\clpadfl1", ""},
          {PadBorders + "\\clpadt200\\clpadft2", ""}}},
        {"in a list item's cell", "\\trpaddl0", {office, office}, {}, false, "\\ls1"},
        {"cells in per cent",
         "",
         {{PadBorders + "\\clftsWidth2\\clwWidth2500", ""}, {PadBorders + "\\clftsWidth2\\clwWidth2500", ""}},
         {2000, 4000}},
        {"the table in per cent", "\\trftsWidth2\\trwWidth5000", {plain, plain}, {2000, 4000}},
        {"a cell of hidden text alone", "", {{PadBorders, "{\\v hidden}"}, plain}, {}, false, "", true},
    };
}

// Random tables of 2 to 5 cells 1200 to 2500 twips wide, after one without
// padding: each side of a cell padded at random (or not, taking the
// row's), a cell now and then in per cent, and now and then the row's
// padding too.
std::vector<TPadCase> PadRandomCases(int Count) {
    TSeries random(20261217);
    const int sizes[] = {0, 55, 100, 283};
    const char* const words[] = {"\\clpadt", "\\clpadl", "\\clpadr", "\\clpadb"};
    std::vector<TPadCase> cases{{"no padding", "", {{PadBorders, ""}, {PadBorders, ""}}}};
    for (int t = 0; t < Count; ++t) {
        TPadCase c{"random " + std::to_string(t), "", {}};
        if (random.Chance(25)) {
            c.RowWords = RowPad55;
            c.TableMovedLeft = true;
        }
        int edge = 0;
        for (int n = 2 + random.Below(4); n > 0; --n) {
            std::string cell = PadBorders;
            for (const char* word : words)
                if (random.Chance(60)) cell += word + std::to_string(sizes[random.Below(4)]);
            if (random.Chance(25))
                cell += "\\clftsWidth2\\clwWidth" + std::to_string(500 + 500 * random.Below(5));
            c.Cells.push_back({cell, ""});
            c.Edges.push_back(edge += 1200 + 100 * random.Below(14));
        }
        c.Name += ": " + std::to_string(c.Cells.size()) + " cells, " + PadTable(c, 0);
        cases.push_back(c);
    }
    return cases;
}

std::string PadTable(const TPadCase& Case, std::size_t Index) {
    std::string rtf;
    for (char row : {'a', 'b'}) {
        rtf += "\\trowd" + Case.RowWords;
        for (std::size_t c = 0; c < Case.Cells.size(); ++c)
            rtf += Case.Cells[c].Words + "\\cellx" +
                   std::to_string(Case.Edges.empty() ? 3000 * int(c + 1) : Case.Edges[c]);
        rtf += "\\pard\\intbl" + Case.ParaWords + " ";
        for (std::size_t c = 0; c < Case.Cells.size(); ++c)
            rtf += (row == 'a' && !Case.Cells[c].Text.empty() ? Case.Cells[c].Text : PadWord(Index, row, c)) +
                   "\\cell ";
        rtf += "\\row\n";
    }
    return rtf + "\\pard x" + std::to_string(Index) + "\\par\n";
}

// A page tall enough for the cases (their rows stay on one page), in twips.
int PadPaperHeight(const std::vector<TPadCase>& Cases) {
    return 2880 + 1600 * int(Cases.size());
}

std::string PadDocument(const std::vector<TPadCase>& Cases) {
    std::string rtf =
        PadHead + "\\paperh" + std::to_string(PadPaperHeight(Cases)) + PadList + "\\pard before\\par\n";
    for (std::size_t i = 0; i < Cases.size(); ++i) {
        if (!Cases[i].ParaWords.empty())
            rtf += "\\pard" + Cases[i].ParaWords + " list" + std::to_string(i) + "\\par\n";
        rtf += PadTable(Cases[i], i);
    }
    return rtf + "}";
}

// RTF read as the program reads a document, laid out in a window of
// fixed metrics Width pixels wide.
struct TPadLaidOut {
    std::unique_ptr<TRVStyle> Style = MakeLayoutStyle();
    TFixedMetricsCanvas Canvas;
    TTestFormattedData Document{Style.get(), &Canvas};

    TPadLaidOut(const std::string& Rtf, int Width) {
        Document.Width = Width;
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        auto stream = StreamOf(Rtf);
        EXPECT_EQ(options.LoadRTFFromStream(*stream, &Document), rtf_ec_OK);
        EXPECT_EQ(CheckRTFDocumentInvariants(Document), "");
        Document.Format();
    }
    std::string Saved() {
        TRVMemoryStream stream;
        EXPECT_TRUE(Document.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
};

struct TPadPlace {
    double X = 0, Y = 0;
};
using TPadPlaces = std::map<std::string, TPadPlace>;

// Where the program draws each word of a document, its tables' cells and
// the tables nested in them too, in the document's pixels.
void PadProgramPlaces(const TCustomRVFormattedData& Data, int X, int Y, TPadPlaces& Places) {
    for (int d = 0; d < Data.DrawItems.Count(); ++d) {
        const TRVDrawLineInfo& item = *Data.DrawItems[d];
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(item.ItemNo))) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) {
                        int cx = 0, cy = 0;
                        cell->GetOrigin(cx, cy);
                        PadProgramPlaces(*cell, cx, cy, Places);
                    }
            continue;
        }
        const std::string text = Data.GetItemTextAnsi(item.ItemNo);
        if (!text.empty() && Data.GetItem(item.ItemNo)->StyleNo >= 0)
            Places[text] = {double(X + item.Left), double(Y + item.Top)};
    }
}

// Where LibreOffice's PDF has each word, in pixels of 96 dpi.
TPadPlaces PadOfficePlaces(const std::string& Folder, const std::string& Pdf) {
    TPadPlaces places;
    const std::string html = Pdf + ".html";
    const std::string command = "cd '" + Folder + "' && pdftotext -bbox '" + Pdf + "' '" + html + "' 2>&1";
    EXPECT_EQ(RunOutside(command, 120, "pdftotext").Exit, 0);
    const std::string boxes = ReadFileBytes(Folder + html);
    static const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        places[(*it)[3]] = {std::stod((*it)[1]) * 96 / 72, std::stod((*it)[2]) * 96 / 72};
    EXPECT_EQ(boxes.find("<page "), boxes.rfind("<page ")) << "one page";
    return places;
}

// Compares where two readers place each case's words: across from the
// text's left ("before"), or from the table's first word where the table
// moved; down from the first row to the second and from the paragraph
// above to the first row, each less what it is in the case without
// padding, as the readers' lines differ in height. Within Tolerance pixels.
void ExpectPlacesAlike(const std::vector<TPadCase>& Cases, TPadPlaces& Program, TPadPlaces& Other,
                       bool TableMovedCompares, double Tolerance, const char* What) {
    auto at = [](TPadPlaces& P, const std::string& W) {
        EXPECT_TRUE(P.count(W)) << W << " is missing";
        return P[W];
    };
    auto pitch = [&](TPadPlaces& P, std::size_t I, std::size_t Col) {
        return at(P, PadWord(I, 'b', Col)).Y - at(P, PadWord(I, 'a', Col)).Y;
    };
    // The paragraph above a case's table.
    auto above = [&](std::size_t I) {
        return !Cases[I].ParaWords.empty() ? "list" + std::to_string(I)
               : I == 0                    ? std::string("before")
                                           : "x" + std::to_string(I - 1);
    };
    auto drop = [&](TPadPlaces& P, std::size_t I) { return at(P, PadWord(I, 'a', 0)).Y - at(P, above(I)).Y; };
    for (std::size_t i = 0; i < Cases.size(); ++i) {
        SCOPED_TRACE(std::string(What) + ": " + Cases[i].Name);
        const bool moved = Cases[i].TableMovedLeft && !TableMovedCompares;
        const std::size_t shown = Cases[i].Hidden ? 1 : 0;
        for (std::size_t c = 0; c < Cases[i].Cells.size(); ++c)
            for (char row : {'a', 'b'}) {
                if (row == 'a' && c < shown) continue;
                const std::string w = PadWord(i, row, c), from = moved ? PadWord(i, 'b', 0)
                                                                 : Cases[i].ParaWords.empty()
                                                                     ? std::string("before")
                                                                     : above(i);
                EXPECT_NEAR(at(Program, w).X - at(Program, from).X, at(Other, w).X - at(Other, from).X,
                            Tolerance)
                    << w << " across";
            }
        const std::size_t col = Cases[i].Cells.size() - 1;
        EXPECT_NEAR(pitch(Program, i, col) - pitch(Program, 0, 0), pitch(Other, i, col) - pitch(Other, 0, 0),
                    Tolerance)
            << "the first row's height";
        if (!Cases[i].Hidden) {
            // The first cell's paragraph: the table's top and its first row's padding.
            EXPECT_NEAR(drop(Program, i) - drop(Program, 0), drop(Other, i) - drop(Other, 0), Tolerance)
                << "down to the first row";
        }
    }
}

const TRVTableItemInfo* PadTableAt(const TCustomRVData& Data, std::size_t Index) {
    std::size_t found = 0;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)))
            if (found++ == Index) return table;
    return nullptr;
}

// A table nested in a padded cell, its own cells padded, as LibreOffice
// writes it: each row described after its cells.
std::string PadNestedDocument() {
    const std::string inner = PadBorders + ClPad(300, 0, 0, 0);
    return PadHead +
           "\\pard before\\par\\pard\\intbl\\itap1 outer\\par\\pard\\intbl\\itap2 inner1\\nestcell inner2"
           "\\nestcell{\\*\\nesttableprops\\trowd" +
           inner + "\\cellx2000" + inner +
           "\\cellx4000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell\\trowd" + PadBorders +
           ClPad(150, 150, 150, 150) + "\\cellx6000\\row\\pard after\\par}";
}

std::vector<int> PadBoundaries(const std::string& Rtf) {
    std::vector<int> edges;
    static const std::regex cellx(R"(\\cellx(-?\d+))");
    for (auto it = std::sregex_iterator(Rtf.begin(), Rtf.end(), cellx); it != std::sregex_iterator(); ++it)
        edges.push_back(std::stoi((*it)[1]));
    return edges;
}

} // namespace

// Each case as the cases' padding puts its words, in the window: across
// by the twips of the cell's left padding (a pixel is 15 twips), down by
// the first row's top and bottom padding; and the table takes the padding
// its cells share, a cell keeping its own where it differs.
TEST(RVRTFCellPaddingTest, CellsTakeThePaddingTheFileGivesThem) {
    const std::vector<TPadCase> cases = PadCases();
    TPadLaidOut read(PadDocument(cases), 600);
    TPadPlaces places;
    PadProgramPlaces(read.Document, 0, 0, places);
    const struct {
        std::size_t Case;
        // Across from the cell's boundary to its word, per cell; down from
        // the case without padding, by the first row's height; in twips.
        std::vector<int> Left;
        int Height;
        // The table's padding, across and down, and the cells' own.
        int H, V;
        std::vector<std::array<int, 4>> Own;
    } expected[] = {
        {1, {55, 55}, 110, 4, 4, {{-1, -1, -1, -1}, {-1, -1, -1, -1}}},
        {2, {283, 283}, 566, 19, 19, {{-1, -1, -1, -1}, {-1, -1, -1, -1}}},
        {3, {55, 55}, 110, 4, 4, {{-1, -1, -1, -1}, {-1, -1, -1, -1}}},
        {5, {400, 0}, 0, 0, 0, {{27, 0, 0, 0}, {-1, -1, -1, -1}}},
        {6, {0, 0}, 300, 0, 0, {{0, 20, 0, 0}, {0, 20, 0, 0}}},
        {7, {100, 200, 100}, 400, 7, 13, {{-1, -1, -1, -1}, {13, 13, 13, 13}, {-1, -1, -1, -1}}},
        {8, {60, 300}, 260, 4, 4, {{4, 4, 4, 13}, {20, 4, 4, 13}}},
        {9, {0, 55}, 110, 0, 4, {{-1, -1, -1, -1}, {4, 4, 4, 4}}},
        {10, {200, 200}, 100, 0, 0, {{13, 7, 0, 0}, {13, 7, 0, 0}}},
    };
    for (const auto& e : expected) {
        const TPadCase& c = cases[e.Case];
        SCOPED_TRACE(c.Name);
        const TRVTableItemInfo* table = PadTableAt(read.Document, e.Case);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(CheckTableInvariants(*table), "");
        EXPECT_EQ(table->CellHPadding, e.H);
        EXPECT_EQ(table->CellVPadding, e.V);
        for (std::size_t col = 0; col < e.Left.size(); ++col) {
            EXPECT_EQ(table->GetCell(0, int(col))->Padding, e.Own[col]) << "cell " << col;
            const std::string w = PadWord(e.Case, 'a', col);
            const int edge = col == 0 ? 0 : (c.Edges.empty() ? 3000 * int(col) : c.Edges[col - 1]);
            EXPECT_NEAR(places[w].X - places["before"].X, (edge + e.Left[col] - TablePadShift(c)) / 15.0, 2)
                << w;
        }
        const auto pitch = [&](std::size_t I) {
            return places[PadWord(I, 'b', 0)].Y - places[PadWord(I, 'a', 0)].Y;
        };
        EXPECT_NEAR(pitch(e.Case) - pitch(0), e.Height / 15.0, 2) << "the first row's height";
    }
}

// The padding goes with the table wherever it is nested, and a table
// nested in a padded cell stands inside that cell's padding.
TEST(RVRTFCellPaddingTest, ANestedTableKeepsItsCellsPadding) {
    TPadLaidOut read(PadNestedDocument(), 600);
    TPadPlaces places;
    PadProgramPlaces(read.Document, 0, 0, places);
    ASSERT_TRUE(places.count("inner1") && places.count("inner2") && places.count("outer"));
    EXPECT_NEAR(places["outer"].X - places["before"].X, 10, 1);
    EXPECT_NEAR(places["inner1"].X - places["outer"].X, 20, 2);
    EXPECT_NEAR(places["inner2"].X - places["inner1"].X, 2000 / 15.0, 2);
    // The program's save keeps both levels' padding.
    TPadLaidOut again(read.Saved(), 600);
    TPadPlaces back;
    PadProgramPlaces(again.Document, 0, 0, back);
    for (const char* w : {"outer", "inner1", "inner2", "after"}) {
        EXPECT_NEAR(back[w].X, places[w].X, 1) << w;
        EXPECT_NEAR(back[w].Y, places[w].Y, 1) << w;
    }
}

// What the program saves reads back as it was read: the padding of each
// cell, where its words stand and the boundaries the file gave (a table of
// padded rows was saved narrower by its paddings).
TEST(RVRTFCellPaddingTest, TheSaveKeepsThePaddingAndTheBoundaries) {
    const std::vector<TPadCase> cases = PadCases();
    TPadLaidOut read(PadDocument(cases), 600);
    const std::string saved = read.Saved();
    TPadLaidOut again(saved, 600);
    TPadPlaces first, second;
    PadProgramPlaces(read.Document, 0, 0, first);
    PadProgramPlaces(again.Document, 0, 0, second);
    for (const auto& [word, place] : first) {
        EXPECT_NEAR(second[word].X, place.X, 1) << word;
        EXPECT_NEAR(second[word].Y, place.Y, 1) << word;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const TRVTableItemInfo *was = PadTableAt(read.Document, i), *is = PadTableAt(again.Document, i);
        ASSERT_TRUE(was && is);
        EXPECT_EQ(is->CellHPadding, was->CellHPadding);
        EXPECT_EQ(is->CellVPadding, was->CellVPadding);
        for (int c = 0; c < was->ColCount(); ++c)
            EXPECT_EQ(is->GetCell(0, c)->Padding, was->GetCell(0, c)->Padding) << "cell " << c;
        EXPECT_NEAR(is->GetWidth(nullptr), was->GetWidth(nullptr), 1);
    }
    // The boundaries, each row's: the file's within a pixel, those of a
    // table its row's padding moves moved with it.
    const std::vector<int> written = PadBoundaries(saved);
    std::vector<int> file;
    for (const TPadCase& c : cases)
        for (int edge : PadBoundaries(PadTable(c, 0)))
            file.push_back(edge - TablePadShift(c));
    ASSERT_EQ(written.size(), file.size());
    for (std::size_t i = 0; i < file.size(); ++i)
        EXPECT_NEAR(written[i], file[i], 15) << "boundary " << i;
}

// Cells and tables in per cent take their boundaries, whatever the window,
// and what is saved does not depend on the window's width.
TEST(RVRTFCellPaddingTest, PerCentCellsTakeTheirBoundariesInEveryWindow) {
    const std::vector<TPadCase> all = PadCases();
    std::vector<TPadCase> cases;
    for (const TPadCase& c : all)
        if (c.Name.find("per cent") != std::string::npos) cases.push_back(c);
    ASSERT_EQ(cases.size(), 2u);
    std::string saves[2];
    int window = 0;
    for (int width : {556, 1400}) {
        SCOPED_TRACE(width);
        TPadLaidOut read(PadDocument(cases), width);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].Name);
            const TRVTableItemInfo* table = PadTableAt(read.Document, i);
            ASSERT_NE(table, nullptr);
            EXPECT_NEAR(table->GetWidth(nullptr), 4000 / 15.0, 2);
            std::printf("%s between 2000 and 4000 twips: %d px in a window of %d px\n", cases[i].Name.c_str(),
                        table->GetWidth(nullptr), width);
        }
        saves[window++] = read.Saved();
    }
    EXPECT_EQ(saves[0], saves[1]);
}

// A cell of hidden text alone is one empty paragraph, in the window and in
// the save: its row is as high as a row of words.
TEST(RVRTFCellPaddingTest, ACellOfHiddenTextAloneIsOneEmptyParagraph) {
    const std::vector<TPadCase> all = PadCases();
    const TPadCase& hidden = all.back();
    ASSERT_TRUE(hidden.Hidden);
    TPadLaidOut read(PadDocument({all[0], hidden}), 600);
    const TRVTableItemInfo* table = PadTableAt(read.Document, 1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetCell(0, 0)->ItemCount(), 1);
    EXPECT_EQ(table->GetCell(0, 0)->GetItemTextAnsi(0), "");
    const TRVTableItemInfo* plain = PadTableAt(read.Document, 0);
    EXPECT_EQ(table->GetHeight(nullptr), plain->GetHeight(nullptr));
    TPadLaidOut again(read.Saved(), 600);
    const TRVTableItemInfo* back = PadTableAt(again.Document, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCell(0, 0)->ItemCount(), 1);
}

// LibreOffice reads the cases where the program shows them, within 3
// pixels, and reads the program's save so too.
TEST(RVRTFCellPaddingLibreOfficeTest, TheFileAndTheSaveReadAsLibreOfficeReadsThem) {
    if (!HasProgram("soffice") || !HasProgram("pdftotext"))
        GTEST_SKIP()
            << "soffice or pdftotext is missing: apt-get install libreoffice-writer-nogui poppler-utils";
    TTempFolder folder;
    // The cases and random tables, each read and saved by the program.
    const std::vector<std::vector<TPadCase>> families{PadCases(), PadRandomCases(40)};
    std::vector<std::unique_ptr<TPadLaidOut>> reads;
    std::vector<std::string> files;
    for (std::size_t f = 0; f < families.size(); ++f) {
        const std::string rtf = PadDocument(families[f]), name = "family" + std::to_string(f);
        reads.push_back(std::make_unique<TPadLaidOut>(rtf, 600));
        // The save names no page: LibreOffice's is as tall as the file's.
        std::string saved = reads.back()->Saved();
        ASSERT_EQ(saved.rfind("{\\rtf1", 0), 0u);
        saved.insert(6, "\\paperh" + std::to_string(PadPaperHeight(families[f])));
        std::ofstream(folder.Path() + name + ".rtf", std::ios::binary) << rtf;
        std::ofstream(folder.Path() + name + "-saved.rtf", std::ios::binary) << saved;
        files.push_back(name + ".rtf");
        files.push_back(name + "-saved.rtf");
    }
    TPadLaidOut nested(PadNestedDocument(), 600);
    std::ofstream(folder.Path() + "nested.rtf", std::ios::binary) << PadNestedDocument();
    std::ofstream(folder.Path() + "nested-saved.rtf", std::ios::binary) << nested.Saved();
    files.push_back("nested.rtf");
    files.push_back("nested-saved.rtf");
    if (!ConvertAllByOffice(folder.Path(), files, "pdf")) return;
    for (std::size_t f = 0; f < families.size(); ++f) {
        const std::string name = "family" + std::to_string(f);
        TPadPlaces program, office = PadOfficePlaces(folder.Path(), name + ".pdf"),
                            officeSaved = PadOfficePlaces(folder.Path(), name + "-saved.pdf");
        PadProgramPlaces(reads[f]->Document, 0, 0, program);
        ExpectPlacesAlike(families[f], program, office, true, 3, "the file");
        ExpectPlacesAlike(families[f], program, officeSaved, true, 3, "the save");
    }
    // The nested table, across from the text's left: its cells' words, and
    // in the save its first one (LibreOffice stretches a nested table of
    // automatic width, as the save writes it, over its cell).
    TPadPlaces nestedProgram;
    PadProgramPlaces(nested.Document, 0, 0, nestedProgram);
    for (const char* pdf : {"nested.pdf", "nested-saved.pdf"}) {
        SCOPED_TRACE(pdf);
        TPadPlaces other = PadOfficePlaces(folder.Path(), pdf);
        const bool saved = std::string(pdf) == "nested-saved.pdf";
        for (const char* w : {"outer", "inner1", "inner2"}) {
            if (saved && std::string(w) == "inner2") continue;
            ASSERT_TRUE(other.count(w) && nestedProgram.count(w)) << w;
            EXPECT_NEAR(nestedProgram[w].X - nestedProgram["before"].X, other[w].X - other["before"].X, 3)
                << w;
        }
    }
}
