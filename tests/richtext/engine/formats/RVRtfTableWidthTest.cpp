// Tables whose width the window gives (a per cent of it, or automatic width
// spread over it), saved as RTF without a page: the save is the same from a
// narrow window and from a wide one, LibreOffice reads it as wide as the
// table is on the page it takes for a file that names none, and the program
// reads it back as it holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include "platform/rtl/Random.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/engine/formats/rtf/RVRtfTables.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFTestSupport.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

// A document laid out in a window of fixed metrics (8 px a letter).
struct TWidthDoc {
    std::unique_ptr<TRVStyle> Style = MakeLayoutStyle();
    TFixedMetricsCanvas Canvas;
    TTestFormattedData Document{Style.get(), &Canvas};

    explicit TWidthDoc(int Width) {
        Document.Width = Width;
        Document.Flags |= rvflRoot;
    }
    // The RTF save, its list identifiers drawn from one seed.
    std::string Rtf() {
        SetRandomSource(std::make_unique<TSeededRandomSource>(1));
        TScopeGuard seeded([] { SetRandomSource(nullptr); });
        TRVMemoryStream stream;
        EXPECT_TRUE(Document.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
    bool ReadRtf(const std::string& Rtf) {
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        auto stream = StreamOf(Rtf);
        const bool read = options.LoadRTFFromStream(*stream, &Document) == rtf_ec_OK;
        Document.Format();
        return read;
    }
};

TRVTableItemInfo& AddWidthTable(TCustomRVData& Data, int BestWidth, const std::vector<int>& Cells,
                                const std::string& Word) {
    auto owned = std::make_unique<TRVTableItemInfo>(1, int(Cells.size()), &Data);
    TRVTableItemInfo& table = *owned;
    Data.AddItem("", std::move(owned));
    table.BestWidth = BestWidth;
    table.BorderWidth = table.CellBorderWidth = 1;
    table.BorderStyle = table.CellBorderStyle = rvtbColor;
    table.BorderColor = table.CellBorderColor = clBlack;
    for (std::size_t c = 0; c < Cells.size(); ++c) {
        TRVTableCellData& cell = *table.GetCell(0, int(c));
        cell.BestWidth = Cells[c];
        cell.Clear();
        cell.AddTextItem(Word + std::to_string(c + 1), 0, 0);
    }
    return table;
}

struct TWidthCase {
    const char* Name;
    std::function<void(TCustomRVData&, TRVStyle&)> Build;
    // The words of the outer table's cells, less their numbers.
    std::string Outer;
};

const TWidthCase WidthCases[] = {
    {"a table of a per cent, its cells of per cents",
     [](TCustomRVData& D, TRVStyle&) {
         AddWidthTable(D, -100, {-45, -55}, "pct");
     },
     "pct"},
    {"a table of a per cent in a cell of one",
     [](TCustomRVData& D, TRVStyle&) {
         TRVTableItemInfo& outer = AddWidthTable(D, -80, {-50, -50}, "out");
         TRVTableCellData& cell = *outer.GetCell(0, 0);
         AddWidthTable(cell, -90, {-30, -70}, "in");
     },
     "out"},
    {"a table of a per cent in a list item's cell",
     [](TCustomRVData& D, TRVStyle& Style) {
         Style.ListStyles().Add()->Levels().Add()->ListType = rvlstBullet;
         TRVTableItemInfo& outer = AddWidthTable(D, -100, {-60, -40}, "host");
         TRVTableCellData& cell = *outer.GetCell(0, 0);
         cell.ApplyListMarker(-1, 0, 0, 1, false, 0);
         cell.AddTextItem("item", 0, -1);
         AddWidthTable(cell, -75, {-50, -50}, "listed");
     },
     "host"},
    {"a table of fixed width, its cells of per cents",
     [](TCustomRVData& D, TRVStyle&) {
         AddWidthTable(D, 400, {-40, -60}, "fixed");
     },
     "fixed"},
    {"a table of fixed width holding one of a per cent",
     [](TCustomRVData& D, TRVStyle&) {
         TRVTableItemInfo& outer = AddWidthTable(D, 450, {0, 0}, "box");
         AddWidthTable(*outer.GetCell(0, 1), -100, {-50, -50}, "boxed");
     },
     "box"},
    {"a table of automatic width",
     [](TCustomRVData& D, TRVStyle&) {
         AddWidthTable(D, 0, {0, 0}, "auto");
     },
     "auto"},
};

// A document of one case: a word before the table and one after it.
void BuildWidthCase(const TWidthCase& Case, TWidthDoc& Doc) {
    Doc.Document.AddTextItem("before", 0, 0);
    Case.Build(Doc.Document, *Doc.Style);
    Doc.Document.AddTextItem("after", 0, 0);
    Doc.Document.Format();
}

// Each table's width and its cells' own and where the window has them,
// tables in cells after their cell.
std::string TableWidths(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i));
        if (!table) continue;
        out += "table " + std::to_string(table->BestWidth) + ":";
        for (int c = 0; c < table->ColCount(); ++c)
            if (const TRVTableCellData* cell = table->GetCell(0, c))
                out += " " + std::to_string(cell->BestWidth) + "@" + std::to_string(cell->CellLeft) + "+" +
                       std::to_string(cell->CellWidth) + " {" + TableWidths(*cell) + "}";
        out += "\n";
    }
    return out;
}

// Where the window draws each word, its cells' too, in the document's
// pixels.
void WordPlaces(const TCustomRVFormattedData& Data, int X, std::map<std::string, double>& Places) {
    for (int d = 0; d < Data.DrawItems.Count(); ++d) {
        const TRVDrawLineInfo& item = *Data.DrawItems[d];
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(item.ItemNo))) {
            for (int c = 0; c < table->ColCount(); ++c)
                if (const TRVTableCellData* cell = table->GetCell(0, c)) {
                    int cx = 0, cy = 0;
                    cell->GetOrigin(cx, cy);
                    WordPlaces(*cell, cx, Places);
                }
            continue;
        }
        if (Data.GetItem(item.ItemNo)->StyleNo >= 0)
            Places[Data.GetItemTextAnsi(item.ItemNo)] = double(X + item.Left);
    }
}

// Where LibreOffice's PDF has each word, in pixels of 96 dpi.
std::map<std::string, double> OfficeWordPlaces(const std::string& Folder, const std::string& Pdf) {
    std::map<std::string, double> places;
    const std::string command =
        "cd '" + Folder + "' && pdftotext -bbox '" + Pdf + "' '" + Pdf + ".html' 2>&1";
    EXPECT_EQ(RunOutside(command, 120, "pdftotext").Exit, 0);
    const std::string boxes = ReadFileBytes(Folder + Pdf + ".html");
    static const std::regex word(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        places[(*it)[2]] = std::stod((*it)[1]) * 96 / 72;
    return places;
}

// The text width of the page a reader takes for a file naming none, in
// the window's pixels.
constexpr int AssumedPagePixels = TRVRTFTables::AssumedPageTextWidth / 15;

} // namespace

// Laid out in a narrow window and in a wide one, each case saves the same
// file, and the program reads it back with the widths it held, each cell
// where the window had it.
TEST(RVRtfTableWidth, TheSaveDoesNotDependOnTheWindowsWidth) {
    RegisterTableItemClass();
    for (const TWidthCase& c : WidthCases) {
        SCOPED_TRACE(c.Name);
        TWidthDoc narrow(556), wide(1400);
        BuildWidthCase(c, narrow);
        BuildWidthCase(c, wide);
        const std::string saved = narrow.Rtf();
        EXPECT_EQ(wide.Rtf(), saved);
        TWidthDoc read(556);
        ASSERT_TRUE(read.ReadRtf(saved));
        EXPECT_EQ(TableWidths(read.Document), TableWidths(narrow.Document)) << saved;
    }
}

// LibreOffice reads the save from the narrow window with each word of the
// outer table where the program has it on the page LibreOffice assumes,
// within 3 pixels.
TEST(RVRtfTableWidthLibreOffice, LibreOfficeReadsTheSaveAsWideAsThePage) {
    if (!HasProgram("soffice") || !HasProgram("pdftotext"))
        GTEST_SKIP()
            << "soffice or pdftotext is missing: apt-get install libreoffice-writer-nogui poppler-utils";
    RegisterTableItemClass();
    TTempFolder folder;
    std::vector<std::string> files;
    std::vector<std::map<std::string, double>> onPage;
    for (std::size_t i = 0; i < std::size(WidthCases); ++i) {
        TWidthDoc narrow(556), page(AssumedPagePixels);
        BuildWidthCase(WidthCases[i], narrow);
        BuildWidthCase(WidthCases[i], page);
        const std::string name = "case" + std::to_string(i);
        std::ofstream(folder.Path() + name + ".rtf", std::ios::binary) << narrow.Rtf();
        files.push_back(name + ".rtf");
        onPage.emplace_back();
        WordPlaces(page.Document, 0, onPage.back());
    }
    if (!ConvertAllByOffice(folder.Path(), files, "pdf")) return;
    for (std::size_t i = 0; i < std::size(WidthCases); ++i) {
        SCOPED_TRACE(WidthCases[i].Name);
        std::map<std::string, double> office =
            OfficeWordPlaces(folder.Path(), "case" + std::to_string(i) + ".pdf");
        ASSERT_TRUE(office.count("before"));
        for (const auto& [word, x] : onPage[i]) {
            // LibreOffice stretches a table in a cell over the cell,
            // whatever its width: the outer table's words compare.
            if (word.substr(0, word.size() - 1) != WidthCases[i].Outer) continue;
            // From its table's first word: LibreOffice moves a table left
            // by its cells' padding, which is no matter of widths.
            const std::string first = WidthCases[i].Outer + "1";
            ASSERT_TRUE(office.count(word) && office.count(first)) << word;
            EXPECT_NEAR(office[word] - office[first], x - onPage[i][first], 3) << word;
        }
    }
}
