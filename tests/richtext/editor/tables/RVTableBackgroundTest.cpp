// Background pictures of tables and cells: kept as copies, changed with undo
// in an editing document, copied with a cell's look, and painted.
#include <gtest/gtest.h>

#include <functional>

#include "TableTestData.h"
#include "richtext/engine/items/RVGraphic.h"

namespace {

// Makes a picture of one colour, owned by the caller. The tests hand the table a raw pointer to
// it, and the table is expected to keep its own copy, so the caller's picture stays the caller's
// to free.
std::unique_ptr<TRVBitmapImage> FilledPicture(int Width, int Height, TColor Color) {
    auto picture = std::make_unique<TRVBitmapImage>(Width, Height);
    picture->Fill(Color);
    return picture;
}

// The table's picture (Row -1) or a cell's, as the host sees it.
TRVGraphic* BackgroundPictureOf(const TRVTableItemInfo& Table, int Row) {
    // A negative Row means the table itself; any other Row means the cell in column 0 of that row.
    // One test body can thus run over both kinds of owner.
    return Row < 0 ? Table.GetBackgroundImage() : Table.GetCell(Row, 0)->GetBackgroundImage();
}

// The cell's picture is set through the table's SetCellBackgroundImage rather than on the cell,
// because that is the call expected to leave an undo record with the host.
void SetBackgroundPicture(TRVTableItemInfo& Table, int Row, const TRVGraphic* Picture) {
    if (Row < 0)
        Table.SetBackgroundImage(Picture);
    else
        Table.SetCellBackgroundImage(Picture, Row, 0);
}

} // namespace

TEST(RVTableBackground, PicturesAreCopiesThatUndoAndRedo) {
    // Pass -1 works on the table's picture and pass 1 on that of cell (1, 0). Row 1 is used so
    // that cell (0, 0) stays untouched and can show that the picture reached no other cell.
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
        // This has to stop the test on failure, since the next line reads element 0. A count of 1
        // also shows that building the table recorded nothing.
        ASSERT_EQ(f.Host.UndoList.size(), 1u);
        EXPECT_STREQ(f.Host.UndoList[0]->ClassName, "TRVUndoModifyBackgroundImage");
        if (row >= 0) {
            EXPECT_EQ(table.GetBackgroundImage(), nullptr) << "the cell's picture is not the table's";
            EXPECT_EQ(table.GetCell(0, 0)->GetBackgroundImage(), nullptr);
        }
        f.Host.UndoLast();
        EXPECT_EQ(BackgroundPictureOf(table, row), nullptr);
        f.Host.RedoLast();
        // The picture is asked for again instead of being read through kept, as that pointer need
        // not be valid once an undo has taken the picture away.
        ASSERT_NE(BackgroundPictureOf(table, row), nullptr);
        EXPECT_EQ(BackgroundPictureOf(table, row)->Height(), 3);
        // An empty picture takes the picture away.
        TRVBitmapImage empty;
        // The removal is a step of its own: the single undo after it must give the picture back,
        // not go on to the state before the picture was first set.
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
    // The look of cell (0, 0) goes to cell (0, 1). This is recorded apart from the setting of the
    // picture, so one undo clears the target and leaves the source as it was.
    table.AssignCellProperties(0, 1, *table.GetCell(0, 0), false, 1, 1);
    ASSERT_NE(table.GetCell(0, 1)->GetBackgroundImage(), nullptr);
    // Each cell must hold its own object, so that replacing or freeing one cell's picture cannot
    // touch the other's.
    EXPECT_NE(table.GetCell(0, 1)->GetBackgroundImage(), table.GetCell(0, 0)->GetBackgroundImage());
    f.Host.UndoLast();
    EXPECT_EQ(table.GetCell(0, 1)->GetBackgroundImage(), nullptr);
    // Outside a document the look is copied directly.
    TRVTableCellData copy(nullptr);
    // The source still has its picture here, because the undo above took back the assignment
    // alone.
    copy.AssignProperties(*table.GetCell(0, 0), false, 1, 1);
    ASSERT_NE(copy.GetBackgroundImage(), nullptr);
    EXPECT_EQ(copy.GetBackgroundImage()->Width(), 2);
}

TEST(RVTableBackground, PicturesArePaintedUnderTheCells) {
    auto style = MakeLayoutStyle();
    TBitmap bitmap(300, 120);
    TCanvas& canvas = *bitmap.Canvas();
    // White matches none of the colours looked for below, so a spot that was never painted cannot
    // pass for a painted one.
    canvas.Brush()->SetColor(clWhite);
    canvas.FillRect(TRect{0, 0, 300, 120});
    TTableHost host(style.get(), &canvas);
    host.Width = 280;
    auto owned = std::make_unique<TRVTableItemInfo>(1, 3, &host);
    // The reference is taken before the pointer is moved into the host. Moving a unique_ptr leaves
    // the table where it is in memory, so the reference stays good.
    TRVTableItemInfo& table = *owned;
    host.AddItem("", std::move(owned));
    table.Color = clWhite;
    for (int c = 0; c < 3; ++c)
        table.GetCell(0, c)->BestHeight = 40;
    // The table tiled in green with a red top-left pixel; the first cell
    // blue over its own colour; the last selected.
    auto green = FilledPicture(8, 8, clLime);
    // One marked pixel per tile shows where the tiling starts and how often it repeats: red at x =
    // 0 and again at x = 8, lime in between.
    green->SetPixel(0, 0, clRed);
    table.BackgroundStyle = rvbsTiled;
    table.SetBackgroundImage(green.get());
    auto blue = FilledPicture(8, 8, clBlue);
    // Stretching makes the 8 x 8 picture reach the middle of a larger cell. The yellow set next
    // would show there if the picture were not painted over the colour.
    table.GetCell(0, 0)->BackgroundStyle = rvbsStretched;
    table.GetCell(0, 0)->Color = clYellow;
    table.SetCellBackgroundImage(blue.get(), 0, 0);
    table.GetCell(0, 2)->Color = clYellow;
    table.SetCellBackgroundImage(blue.get(), 0, 2);
    table.SelectCells(0, 2, 0, 0);
    // The layout has to be made before painting and before CellLeft, CellTop and the sizes are
    // read below.
    host.Format();
    // The table's corner is painted at (10, 10) of the bitmap, which is why the lambda below adds
    // 10 to both coordinates.
    table.PaintFullWidth(10, 290, 10, canvas, 0, *style, TRect{0, 0, 300, 120});
    auto at = [&](int X, int Y) { return ColorToRGB(bitmap.Pixel(10 + X, 10 + Y)); };
    EXPECT_EQ(at(0, 0), ColorToRGB(clRed)) << "the table's tiles start at its corner";
    EXPECT_EQ(at(8, 0), ColorToRGB(clRed));
    EXPECT_EQ(at(4, 1), ColorToRGB(clLime));
    const TRVTableCellData& first = *table.GetCell(0, 0);
    EXPECT_EQ(at(first.CellLeft + first.CellWidth / 2, first.CellTop + first.CellHeight / 2),
              ColorToRGB(clBlue));
    const TRVTableCellData& middle = *table.GetCell(0, 1);
    // Finds the first multiple of 8 at or after CellLeft + 1, where a tile's red pixel falls. With
    // CellLeft 97, 98 % 8 is 2, so 6 is added and mx is 104. With CellLeft 95, 96 is already a
    // multiple, and the outer % 8 turns the 8 into 0.
    int mx = middle.CellLeft + 1 + (8 - (middle.CellLeft + 1) % 8) % 8;
    EXPECT_EQ(at(mx, 8), ColorToRGB(clRed)) << "a cell without a picture shows the table's";
    const TRVTableCellData& last = *table.GetCell(0, 2);
    EXPECT_NE(at(last.CellLeft + last.CellWidth / 2, last.CellTop + last.CellHeight / 2), ColorToRGB(clBlue))
        << "a selected cell shows the selection instead of its picture";
    EXPECT_EQ(CheckTableInvariants(table), "");
}

TEST(RVTableBackground, WhatLiesUnderAnItemOfACell) {
    enum TLook { lkCellColor, lkCellPicture, lkTableColor, lkTablePicture, lkSelected, lkParagraph };
    struct TCase {
        const char* Name;
        TLook Look;
        bool UseBitmap;
        TColor Expected; // the answered colour, or the bitmap's middle
    };
    const TCase cases[] = {
        {"the cell's colour", lkCellColor, false, clYellow},
        {"the cell's picture over its colour", lkCellPicture, true, clBlue},
        {"a see-through cell shows the table's colour", lkTableColor, false, clRed},
        {"a see-through cell shows the table's picture", lkTablePicture, true, clLime},
        {"a selected cell shows the selection", lkSelected, false, clHighlight},
        {"the paragraph's colour comes first", lkParagraph, false, clAqua},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableFixture f;
        TRVTableItemInfo& table = f.AddTable(1, 2);
        SetCellText(table, 0, 1, "x");
        // Cases start with a table without colour, so a colour found in the answer comes from what
        // the case sets up.
        table.Color = clNone;
        TRVTableCellData& cell = *table.GetCell(0, 1);
        auto blue = FilledPicture(4, 4, clBlue);
        auto lime = FilledPicture(4, 4, clLime);
        f.Style->SelColor = clHighlight;
        switch (c.Look) {
        case lkCellColor:
            cell.Color = clYellow;
            break;
        case lkCellPicture:
            cell.Color = clYellow;
            cell.BackgroundStyle = rvbsStretched;
            cell.SetBackgroundImage(blue.get());
            break;
        case lkTableColor:
            table.Color = clRed;
            break;
        case lkTablePicture:
            table.Color = clWhite;
            table.BackgroundStyle = rvbsTiled;
            table.SetBackgroundImage(lime.get());
            break;
        case lkSelected:
            cell.Color = clYellow;
            table.SelectCells(0, 1, 0, 0);
            break;
        case lkParagraph: {
            // The count before Add is the index of the style about to be added: with 2 styles
            // present, the new one is number 2. The lines must keep this order.
            int para = f.Style->ParaStyles().Count();
            f.Style->ParaStyles().Add()->Background().Color = clAqua;
            cell.GetItem(0)->ParaNo = para;
            cell.Color = clYellow;
            break;
        }
        }
        f.Host.Format();
        // Larger than the 4 x 4 pictures on purpose: the bitmap must come back as wide as the
        // rectangle, 6, and not as wide as the picture.
        TRect r{0, 0, 6, 6};
        // Starts as the opposite of the expected answer, so a call that left the flag alone would
        // fail the check below.
        bool useBitmap = !c.UseBitmap;
        std::unique_ptr<TBitmap> bitmap;
        TColor color = clNone;
        // The answer comes in one of two forms, told apart by useBitmap: a plain colour in color,
        // or a drawn piece of background in bitmap.
        cell.GetItemBackground(0, r, useBitmap, bitmap, color, false);
        ASSERT_EQ(useBitmap, c.UseBitmap);
        if (!useBitmap) {
            EXPECT_EQ(color, c.Expected);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->Width(), r.Width());
        EXPECT_EQ(ColorToRGB(bitmap->Pixel(bitmap->Width() / 2, bitmap->Height() / 2)),
                  ColorToRGB(c.Expected));
    }
}

TEST(RVTableBackground, TheTablesPictureUnderACellIsPlacedAsInTheTable) {
    auto style = MakeLayoutStyle();
    TBitmap screen(10, 10);
    TTableHost host(style.get(), screen.Canvas());
    host.Width = 280;
    auto owned = std::make_unique<TRVTableItemInfo>(1, 2, &host);
    TRVTableItemInfo& table = *owned;
    host.AddItem("", std::move(owned));
    // Tiles of 8 with a red corner: a cell starting off the grid of tiles
    // shows the corner where the table's grid puts it.
    auto green = FilledPicture(8, 8, clLime);
    green->SetPixel(0, 0, clRed);
    table.BackgroundStyle = rvbsTiled;
    table.SetBackgroundImage(green.get());
    host.Format();
    const TRVTableCellData& cell = *table.GetCell(0, 1);
    // A cell starting on a multiple of 8 would show the red corner at x = 0 whether tiles were
    // counted from the table or from the cell, and the test would prove nothing.
    ASSERT_NE(cell.CellLeft % 8, 0);
    TBitmap under(16, 16);
    table.DrawTableBackgroundUnderCell(*under.Canvas(), cell, TRect{0, 0, 16, 16});
    // Distance from the cell's corner to the next tile corner of the table's grid. With CellLeft
    // 141, 141 % 8 is 5, so x is 3, and 141 + 3 = 144 is 18 tiles from the table's left. The
    // vertical shift of the cell counts in y as well.
    int x = (8 - cell.CellLeft % 8) % 8, y = (8 - (cell.CellTop + cell.GetVShift()) % 8) % 8;
    EXPECT_EQ(ColorToRGB(under.Pixel(x, y)), ColorToRGB(clRed));
    EXPECT_EQ(ColorToRGB(under.Pixel((x + 1) % 16, y)), ColorToRGB(clLime));
    // Without a picture the table's colour fills the rectangle.
    table.SetBackgroundImage(nullptr);
    table.Color = clYellow;
    // Drawn over the earlier result: the pixel at (x, y) was red, so yellow there shows that the
    // rectangle was really filled again.
    table.DrawTableBackgroundUnderCell(*under.Canvas(), cell, TRect{0, 0, 16, 16});
    EXPECT_EQ(ColorToRGB(under.Pixel(x, y)), ColorToRGB(clYellow));
}

TEST(RVTableBackground, AChangedLookRestartsTheHostsAnimations) {
    auto picture = FilledPicture(2, 2, clRed);
    struct TCase {
        const char* Name;
        std::function<void(TRVTableItemInfo&)> Change;
        // False for the cell's width, the one change here that leaves the background as it is and
        // so must not restart anything.
        bool Resets;
    };
    const TCase cases[] = {
        {"a cell's colour", [](TRVTableItemInfo& T) { T.SetCellColor(clRed, 0, 0); }, true},
        {"a cell's picture style",
         [](TRVTableItemInfo& T) { T.SetCellIntProperty("BackgroundStyle", 0, 0, rvbsTiled); }, true},
        {"a cell's picture", [&](TRVTableItemInfo& T) { T.SetCellBackgroundImage(picture.get(), 0, 0); },
         true},
        {"the table's colour", [](TRVTableItemInfo& T) { T.SetColor(clRed); }, true},
        {"the table's picture", [&](TRVTableItemInfo& T) { T.SetBackgroundImage(picture.get()); }, true},
        {"a cell's width", [](TRVTableItemInfo& T) { T.SetCellBestWidth(40, 0, 0); }, false},
    };
    for (bool undo : {false, true})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (undo ? " (recorded)" : ""));
            TTableFixture f;
            f.Host.Undo = undo;
            TRVTableItemInfo& table = f.AddTable(1, 1);
            // Clears this one flag and keeps the other bits of the state. The unrecorded pass thus
            // runs on a table not marked as inserted, the recorded pass on the table as AddTable
            // left it.
            if (!undo) table.TableState &= uint16_t(~rvtsInserted);
            // Set to zero after the table is built, so that resets caused by the set-up are not
            // counted.
            f.Host.AnimationResets = 0;
            c.Change(table);
            EXPECT_EQ(f.Host.AnimationResets > 0, c.Resets);
        }
}
