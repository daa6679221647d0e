// Background pictures of tables and cells: kept as copies, changed with undo
// in an editing document, copied with a cell's look, and painted.
#include <gtest/gtest.h>

#include "TableTestData.h"
#include "richtext/engine/items/RVGraphic.h"

namespace {

std::unique_ptr<TRVBitmapImage> FilledPicture(int Width, int Height, TColor Color) {
    auto picture = std::make_unique<TRVBitmapImage>(Width, Height);
    picture->Fill(Color);
    return picture;
}

// The table's picture (Row -1) or a cell's, as the host sees it.
TRVGraphic* BackgroundPictureOf(const TRVTableItemInfo& Table, int Row) {
    return Row < 0 ? Table.GetBackgroundImage() : Table.GetCell(Row, 0)->GetBackgroundImage();
}

void SetBackgroundPicture(TRVTableItemInfo& Table, int Row, const TRVGraphic* Picture) {
    if (Row < 0)
        Table.SetBackgroundImage(Picture);
    else
        Table.SetCellBackgroundImage(Picture, Row, 0);
}

} // namespace

TEST(RVTableBackground, PicturesAreCopiesThatUndoAndRedo) {
    for (int row : {-1, 1}) {
        SCOPED_TRACE(row < 0 ? "table" : "cell");
        TTableFixture f;
        f.Host.Undo = true;
        TRVTableItemInfo& table = f.AddTable(2, 1);
        auto picture = FilledPicture(4, 3, clRed);
        SetBackgroundPicture(table, row, picture.get());
        TRVGraphic* kept = BackgroundPictureOf(table, row);
        ASSERT_NE(kept, nullptr);
        EXPECT_NE(kept, picture.get()) << "a copy is kept";
        EXPECT_EQ(kept->Width(), 4);
        ASSERT_EQ(f.Host.UndoList.size(), 1u);
        EXPECT_STREQ(f.Host.UndoList[0]->ClassName, "TRVUndoModifyBackgroundImage");
        if (row >= 0) {
            EXPECT_EQ(table.GetBackgroundImage(), nullptr) << "the cell's picture is not the table's";
            EXPECT_EQ(table.GetCell(0, 0)->GetBackgroundImage(), nullptr);
        }
        f.Host.UndoLast();
        EXPECT_EQ(BackgroundPictureOf(table, row), nullptr);
        f.Host.RedoLast();
        ASSERT_NE(BackgroundPictureOf(table, row), nullptr);
        EXPECT_EQ(BackgroundPictureOf(table, row)->Height(), 3);
        // An empty picture takes the picture away.
        TRVBitmapImage empty;
        SetBackgroundPicture(table, row, &empty);
        EXPECT_EQ(BackgroundPictureOf(table, row), nullptr);
        f.Host.UndoLast();
        EXPECT_NE(BackgroundPictureOf(table, row), nullptr);
        EXPECT_EQ(CheckTableInvariants(table), "");
    }
}

TEST(RVTableBackground, ACellsLookCarriesItsPicture) {
    TTableFixture f;
    f.Host.Undo = true;
    TRVTableItemInfo& table = f.AddTable(1, 2);
    auto picture = FilledPicture(2, 2, clBlue);
    table.SetCellBackgroundImage(picture.get(), 0, 0);
    table.AssignCellProperties(0, 1, *table.GetCell(0, 0), false, 1, 1);
    ASSERT_NE(table.GetCell(0, 1)->GetBackgroundImage(), nullptr);
    EXPECT_NE(table.GetCell(0, 1)->GetBackgroundImage(), table.GetCell(0, 0)->GetBackgroundImage());
    f.Host.UndoLast();
    EXPECT_EQ(table.GetCell(0, 1)->GetBackgroundImage(), nullptr);
    // Outside a document the look is copied directly.
    TRVTableCellData copy(nullptr);
    copy.AssignProperties(*table.GetCell(0, 0), false, 1, 1);
    ASSERT_NE(copy.GetBackgroundImage(), nullptr);
    EXPECT_EQ(copy.GetBackgroundImage()->Width(), 2);
}

TEST(RVTableBackground, PicturesArePaintedUnderTheCells) {
    auto style = MakeLayoutStyle();
    TBitmap bitmap(300, 120);
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Brush()->SetColor(clWhite);
    canvas.FillRect(TRect{0, 0, 300, 120});
    TTableHost host(style.get(), &canvas);
    host.Width = 280;
    auto owned = std::make_unique<TRVTableItemInfo>(1, 3, &host);
    TRVTableItemInfo& table = *owned;
    host.AddItem("", std::move(owned));
    table.Color = clWhite;
    for (int c = 0; c < 3; ++c)
        table.GetCell(0, c)->BestHeight = 40;
    // The table tiled in green with a red top-left pixel; the first cell
    // blue over its own colour; the last selected.
    auto green = FilledPicture(8, 8, clLime);
    green->SetPixel(0, 0, clRed);
    table.BackgroundStyle = rvbsTiled;
    table.SetBackgroundImage(green.get());
    auto blue = FilledPicture(8, 8, clBlue);
    table.GetCell(0, 0)->BackgroundStyle = rvbsStretched;
    table.GetCell(0, 0)->Color = clYellow;
    table.SetCellBackgroundImage(blue.get(), 0, 0);
    table.GetCell(0, 2)->Color = clYellow;
    table.SetCellBackgroundImage(blue.get(), 0, 2);
    table.SelectCells(0, 2, 0, 0);
    host.Format();
    table.PaintFullWidth(10, 290, 10, canvas, 0, *style, TRect{0, 0, 300, 120});
    auto at = [&](int X, int Y) { return ColorToRGB(bitmap.Pixel(10 + X, 10 + Y)); };
    EXPECT_EQ(at(0, 0), ColorToRGB(clRed)) << "the table's tiles start at its corner";
    EXPECT_EQ(at(8, 0), ColorToRGB(clRed));
    EXPECT_EQ(at(4, 1), ColorToRGB(clLime));
    const TRVTableCellData& first = *table.GetCell(0, 0);
    EXPECT_EQ(at(first.CellLeft + first.CellWidth / 2, first.CellTop + first.CellHeight / 2),
              ColorToRGB(clBlue));
    const TRVTableCellData& middle = *table.GetCell(0, 1);
    int mx = middle.CellLeft + 1 + (8 - (middle.CellLeft + 1) % 8) % 8;
    EXPECT_EQ(at(mx, 8), ColorToRGB(clRed)) << "a cell without a picture shows the table's";
    const TRVTableCellData& last = *table.GetCell(0, 2);
    EXPECT_NE(at(last.CellLeft + last.CellWidth / 2, last.CellTop + last.CellHeight / 2), ColorToRGB(clBlue))
        << "a selected cell shows the selection instead of its picture";
    EXPECT_EQ(CheckTableInvariants(table), "");
}
