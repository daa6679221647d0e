// Tables whose rows a word processor sized one by one, read from RTF into
// an editable editor on a real X server: rows a few twips apart stand in
// line and a cell merged down a few twips off is one cell, on the screen
// and in what Ctrl+A, Ctrl+C put on the system's clipboard, as another
// program reads it.
#include <gtest/gtest.h>

#include "EditorWindow.h"
#include "ScreenDriver.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFImport.h"
#include "support/OutsideProgram.h"

namespace {

// Three rows of three bordered cells 2000 twips wide, the middle row's
// boundaries 5 twips right; then a cell merged down whose continuation
// ends 5 twips right of it.
const char* const SizedRows =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
    "\\trowd\\trgaph108\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx2000"
    "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx4000"
    "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx6000"
    "\\pard\\intbl Name\\cell Size\\cell Date\\cell\\row"
    "\\trowd\\trgaph108\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx2005"
    "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx4005"
    "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx6005"
    "\\pard\\intbl a\\cell 1\\cell x\\cell\\row"
    "\\trowd\\trgaph108\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx2000"
    "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx4000"
    "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx6000"
    "\\pard\\intbl b\\cell 2\\cell y\\cell\\row"
    "\\pard\\par"
    "\\trowd\\trgaph108\\clvmgf\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\cellx3000"
    "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx6000"
    "\\pard\\intbl merged\\cell top\\cell\\row"
    "\\trowd\\trgaph108\\clvmrg\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx3005"
    "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx6000"
    "\\pard\\intbl \\cell bottom\\cell\\row"
    "\\pard\\par}";

void ReadInto(TCustomRVData& Data, const std::string& Rtf) {
    TRVRTFTableItemBuilder builder;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &builder;
    TRVMemoryStream stream;
    stream.WriteBuffer(Rtf.data(), int64_t(Rtf.size()));
    stream.SetPosition(0);
    int index = Data.ItemCount();
    ASSERT_EQ(options.ReadRTFFromStream(stream, &Data, index), rtf_ec_OK);
}

std::vector<TRVTableItemInfo*> Tables(const TCustomRVData& Data) {
    std::vector<TRVTableItemInfo*> out;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(const_cast<TCustomRVData&>(Data).GetItem(i)))
            out.push_back(table);
    return out;
}

// Rows in brackets, cells by commas: the cells' spans above 1.
std::string Shape(const TRVTableItemInfo& Table) {
    std::string out;
    for (int r = 0; r < Table.RowCount(); ++r) {
        out += "[";
        for (int c = 0; c < Table.ColCount(); ++c)
            if (const TRVTableCellData* cell = Table.GetCell(r, c)) {
                out += out.back() == '[' ? "" : ",";
                out += "c" + std::to_string(cell->ColSpan) + "r" + std::to_string(cell->RowSpan);
            }
        out += "]";
    }
    return out;
}

const char* const ExpectedShapes[] = {"[c1r1,c1r1,c1r1][c1r1,c1r1,c1r1][c1r1,c1r1,c1r1]",
                                      "[c1r2,c1r1][c1r1]"};

TEST(SizedRowsOnScreen, RowsAFewTwipsApartStandInLineAndCopyAsShown) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!HasProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    RegisterTableItemClass();
    std::string rtf;
    TScreenDriver driver;
    const int result = driver.Run(
        [] {
            return RunEditorWindow(u"",
                                   [](TZoroZudoEdit& Editor) { ReadInto(*Editor.EditData(), SizedRows); });
        },
        [&](TScreenDriver& D) {
            TZoroZudoEdit& editor = WaitForEditor(D);
            D.Settle();
            D.OnGui<int>([&] {
                const std::vector<TRVTableItemInfo*> tables = Tables(*editor.EditData());
                EXPECT_EQ(tables.size(), 2u);
                for (std::size_t i = 0; i < tables.size() && i < 2; ++i)
                    EXPECT_EQ(Shape(*tables[i]), ExpectedShapes[i]) << i;
                if (tables.empty()) return 0;
                const TRVTableItemInfo& table = *tables[0];
                for (int r = 1; r < table.RowCount(); ++r)
                    for (int c = 0; c < table.ColCount(); ++c)
                        if (const TRVTableCellData* cell = table.GetCell(r, c),
                            *above = table.GetCell(r - 1, c);
                            cell && above) {
                            EXPECT_NEAR(cell->CellLeft, above->CellLeft, 1) << r << ", " << c;
                            EXPECT_NEAR(cell->CellWidth, above->CellWidth, 1) << r << ", " << c;
                        }
                return 0;
            });
            D.Picture("sized-rows");
            D.Key("ctrl+a");
            D.Key("ctrl+c");
            // Read from outside, as another program does; xclip is stopped
            // at its bound.
            rtf = RunOutside("xclip -o -selection clipboard -t text/rtf 2>/dev/null", 120).Output;
            D.CloseWindow("the editor's window");
        });
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(rtf.empty()) << "no RTF on the clipboard";
    TRVRTFDocument copy;
    ReadInto(copy, rtf);
    const std::vector<TRVTableItemInfo*> tables = Tables(copy);
    ASSERT_EQ(tables.size(), 2u);
    for (std::size_t i = 0; i < tables.size(); ++i)
        EXPECT_EQ(Shape(*tables[i]), ExpectedShapes[i]) << i;
}

} // namespace
