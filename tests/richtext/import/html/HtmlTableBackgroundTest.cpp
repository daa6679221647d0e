// Background pictures of tables and cells in HTML: read from "background"
// attributes and CSS background-image, and written and read back again.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "HtmlTestSupport.h"
#include "support/TestSupport.h"

namespace {

// "table <w>x<h> <file>" and one "cell <row>,<col> <w>x<h> <file>" per cell
// with a picture, for the table at ItemNo; the files without their folder.
std::string TablePictures(const TCustomRVData& Data, int ItemNo, const std::string& Folder) {
    // The cast is to a reference, so an item that is not a table throws std::bad_cast and fails
    // the test, where a pointer cast would give null to read through.
    auto& table = dynamic_cast<const TRVTableItemInfo&>(*Data.GetItem(ItemNo));
    // Picture is read without a check, so each caller below tests it for null first.
    auto describe = [&](const TRVGraphic* Picture, TRVItemBackgroundStyle Style, const AnsiString& File) {
        std::string file = File;
        // rfind with position 0 matches only at the start: "<folder>t.bmp" becomes "t.bmp", while
        // a name from elsewhere stays whole and so fails the comparison.
        if (file.rfind(Folder, 0) == 0) file = file.substr(Folder.size());
        // A 4 by 3 picture gives "4x3 tiled t.bmp"; a style other than tiled puts " ? " there,
        // which no expected text contains.
        return std::to_string(Picture->Width()) + "x" + std::to_string(Picture->Height()) +
               (Style == rvbsTiled ? " tiled " : " ? ") + file;
    };
    std::string out;
    if (const TRVGraphic* picture = table.GetBackgroundImage())
        out += "table " + describe(picture, table.BackgroundStyle, table.BackgroundFileName) + ";";
    // A position that a merged cell covers has no cell, so the pointer is tested before its
    // picture. In the spanning case only 0,0 is listed, not 0,1.
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c)
            if (const TRVTableCellData* cell = table.GetCell(r, c); cell && cell->GetBackgroundImage())
                out += "cell " + std::to_string(r) + "," + std::to_string(c) + " " +
                       describe(cell->GetBackgroundImage(), cell->BackgroundStyle,
                                cell->BackgroundImageFileName) +
                       ";";
    // Tables in cells, in braces after their cell.
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c)
            if (const TRVTableCellData* cell = table.GetCell(r, c))
                for (int i = 0; i < cell->ItemCount(); ++i)
                    if (dynamic_cast<const TRVTableItemInfo*>(cell->GetItem(i)))
                        out += "in " + std::to_string(r) + "," + std::to_string(c) + " {" +
                               TablePictures(*cell, i, Folder) + "}";
    return out;
}

} // namespace

TEST(HtmlTableBackground, PicturesOfTablesAndCellsAreReadAndWrittenBack) {
    TTempFolder folder;
    // The three sizes differ, so a size alone tells which picture was loaded. The comparison after
    // writing relies on that, as it drops the file names.
    WriteBmp(folder.Path() + "t.bmp", 4, 3);
    WriteBmp(folder.Path() + "c.bmp", 2, 5);
    WriteBmp(folder.Path() + "Css.bmp", 6, 2);
    struct TCase {
        const char* Name;
        std::string Html;
        std::string Read;
    };
    const TCase cases[] = {
        {"the table's", "<table background=\"t.bmp\"><tr><td>a</td></tr></table>", "table 4x3 tiled t.bmp;"},
        {"a cell's", "<table><tr><td>a</td><td background=c.bmp>b</td></tr></table>",
         "cell 0,1 2x5 tiled c.bmp;"},
        {"both, the cell spanning",
         "<table background=t.bmp><tr><td colspan=2 background=c.bmp>a</td></tr><tr><td>b</td><td>c</td></tr>"
         "</table>",
         "table 4x3 tiled t.bmp;cell 0,0 2x5 tiled c.bmp;"},
        {"a nested table's",
         "<table><tr><td><table><tr><td background=c.bmp>in</td></tr></table></td></tr></table>",
         "in 0,0 {cell 0,0 2x5 tiled c.bmp;}"},
        {"the table's in CSS, quoted",
         "<table style=\"border: 1px; background-image: url('Css.bmp')\"><tr><td>a</td></tr></table>",
         "table 6x2 tiled Css.bmp;"},
        {"a cell's in CSS, unquoted, with its position",
         "<table><tr><td style=\"BACKGROUND-IMAGE:url( Css.bmp ); background-position: -4px 0px\">a</td>"
         "</tr></table>",
         "cell 0,0 6x2 tiled Css.bmp;"},
        {"the attribute before CSS",
         "<table><tr><td background=c.bmp style=\"background-image: url(Css.bmp)\">a</td></tr></table>",
         "cell 0,0 2x5 tiled c.bmp;"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRvHtmlImporter importer(nullptr);
        // The names in the HTML are relative, and this folder is what they are resolved against.
        importer.BasePath = folder.Path();
        TImported a = ImportUtf8(c.Html, &importer);
        // The table has to be the one item of the document, as TablePictures is asked for item 0
        // below.
        ASSERT_EQ(a.Items.size(), 1u);
        EXPECT_EQ(TablePictures(*a.Result.Document, 0, folder.Path()), c.Read);
        EXPECT_TRUE(a.Result.Warnings.empty());
        // Written beside another file, the pictures come back from there.
        TTempFolder out;
        TRVMemoryStream stream;
        int saved = 0;
        ASSERT_TRUE(a.Result.Document->SaveHtml(stream, out.Path(), "t", "img", 0, clWhite, saved, 0, 0, 0, 0,
                                                nullptr, nullptr));
        TRvHtmlImporter again(nullptr);
        // The written HTML is read against the folder its pictures were written to, not the first
        // one, so a picture that was not written out would be missed here.
        again.BasePath = out.Path();
        TImported b = ImportUtf8(
            std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size())), &again);
        ASSERT_EQ(b.Items.size(), 1u);
        // Each summary is stripped of its own folder, since the two documents took their files
        // from different ones.
        std::string sizes = TablePictures(*a.Result.Document, 0, folder.Path()),
                    back = TablePictures(*b.Result.Document, 0, out.Path());
        // Writing may rename the files, so only places and sizes are compared: "cell 0,1 2x5 tiled
        // c.bmp;" becomes "cell 0,1 2x5;". The pattern stops at the first semicolon, which keeps
        // the entries after it, and a picture no longer tiled does not match and shows up as a
        // difference.
        auto withoutFiles = [](std::string S) {
            return std::regex_replace(S, std::regex(" tiled [^;]*;"), ";");
        };
        EXPECT_EQ(withoutFiles(back), withoutFiles(sizes));
    }
}

TEST(HtmlTableBackground, APictureThatCannotBeLoadedLeavesAWarning) {
    TTempFolder folder;
    TRvHtmlImporter importer(nullptr);
    importer.BasePath = folder.Path();
    TImported a =
        ImportUtf8("<table background=gone.bmp><tr><td background=\"http://example.invalid/c.bmp\">a</td>"
                   "</tr></table>",
                   &importer);
    // Neither the missing file nor the web address leaves a picture, on the table or on its cell.
    EXPECT_EQ(TablePictures(*a.Result.Document, 0, folder.Path()), "");
    auto& table = dynamic_cast<const TRVTableItemInfo&>(*a.Result.Document->GetItem(0));
    // Without a picture the table must not be left with the tiled style.
    EXPECT_EQ(table.BackgroundStyle, rvbsColor);
    // One warning for the table's picture and one for the cell's.
    EXPECT_EQ(a.Result.Warnings.size(), 2u);
}
