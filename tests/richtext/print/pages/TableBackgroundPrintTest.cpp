// Background pictures of tables and cells on paper: drawn under the cells on
// the recording printer and in a PDF, and what the table puts under an item
// of a cell that is printed through a bitmap.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/testing/RecordingPrinter.h"
#include "richtext/editor/tables/RVTablePrint.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/print/PdfReadBack.h"
#include "richtext/print/control/RVPrint.h"
#include "richtext/print/pages/PrintableRV.h"
#include "support/TestSupport.h"

namespace {

// Returns a bitmap filled with one colour. The caller owns it, and the setters below take only a
// raw pointer: the tiles made in GivePictures are destroyed when it returns, before anything is
// formatted or printed.
std::unique_ptr<TRVBitmapImage> BackgroundTile(int Width, int Height, TColor Color) {
    auto picture = std::make_unique<TRVBitmapImage>(Width, Height);
    picture->Fill(Color);
    return picture;
}

// A formatted-text source holding a single 2 x 2 table, shared by the tests. Source is built from
// Style and the address of Screen, so both have to stay declared before it: members are
// constructed in declaration order and destroyed in reverse.
struct TBackgroundDocument {
    TBackgroundDocument() : Style(MakeLayoutStyle()), Source(Style.get(), &Screen) {
        RVRegisterDocumentItemClasses();
        Source.Width = 600;
        auto owned = std::make_unique<TRVTableItemInfo>(2, 2, &Source);
        // Source takes ownership of the table in the move below, so the raw pointer has to be
        // taken first. It stays usable as long as Source keeps the item.
        Table = owned.get();
        Source.AddItem("", std::move(owned));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                TRVTableCellData& cell = *Table->GetCell(r, c);
                cell.Clear();
                // Each text names its own cell, for example r1c0, so a test can find one cell's
                // text in the printer's log.
                cell.AddTextItem("r" + IntToStr(r) + "c" + IntToStr(c), 0, 0);
                cell.BestHeight = 60;
            }
    }
    // The table tiled in lime, cell (0, 0) stretched blue over yellow.
    void GivePictures() {
        // The two pictures differ in size as well as colour: 8 x 8 against 4 x 4 lets the
        // recording test tell them apart by source size, while the PDF tests go by colour.
        auto lime = BackgroundTile(8, 8, clLime);
        Table->BackgroundStyle = rvbsTiled;
        Table->SetBackgroundImage(lime.get());
        auto blue = BackgroundTile(4, 4, clBlue);
        TRVTableCellData& cell = *Table->GetCell(0, 0);
        cell.BackgroundStyle = rvbsStretched;
        // Yellow is used nowhere else in this setup, so a cell that shows its colour instead of
        // its picture can't pass for blue or lime.
        cell.Color = clYellow;
        Table->SetCellBackgroundImage(blue.get(), 0, 0);
    }
    TFixedMetricsCanvas Screen;
    std::unique_ptr<TRVStyle> Style;
    TTestFormattedData Source;
    TRVTableItemInfo* Table = nullptr;
};

struct TDrawnBitmap {
    int Left, Top, Right, Bottom, SourceWidth, SourceHeight;
};

// Picks the bitmap lines out of a recorded page, keeping the order in which they were drawn.
std::vector<TDrawnBitmap> BitmapsOf(const std::vector<AnsiString>& Page) {
    std::vector<TDrawnBitmap> out;
    for (const AnsiString& line : Page) {
        TDrawnBitmap b{};
        int sl, st;
        // Eight is the number of stored fields: a %*d is read but not counted. "Bitmap 10,20-42,52
        // from 0,0-8,8 of 8x8" fills the four edges, sl, st and the source size 8 x 8; a line of
        // another kind stops matching early and is dropped.
        if (std::sscanf(line.c_str(), "Bitmap %d,%d-%d,%d from %d,%d-%*d,%*d of %dx%d", &b.Left, &b.Top,
                        &b.Right, &b.Bottom, &sl, &st, &b.SourceWidth, &b.SourceHeight) == 8)
            out.push_back(b);
    }
    return out;
}

} // namespace

TEST(TableBackgroundPrint, PicturesOfTheTableAndOfACellArePrintedUnderTheCells) {
    TBackgroundDocument doc;
    doc.GivePictures();
    TRecordingPrinter printer;
    TRVPrint print(nullptr);
    print.AssignSource(doc.Source);
    ASSERT_EQ(print.FormatPages(), 1);
    // The table is the only item of the source, hence index 0. The cast to a reference throws if
    // the item is of another type, which fails the test instead of reading a wrong layout.
    auto& printed = dynamic_cast<TRVTablePrintInfo&>(*print.PrintableRV->RVData().DrawItems[0]);
    print.Print("Backgrounds", 1, false);
    ASSERT_EQ(printer.Pages.size(), 1u);
    std::vector<TDrawnBitmap> bitmaps = BitmapsOf(printer.Pages[0]);
    ASSERT_FALSE(bitmaps.empty()) << "no picture reached the paper";
    // The lime tiles, scaled to the printer, cover the table; the blue
    // picture is stretched over the first cell's box alone.
    const TRVTableItemFormattingInfo& L = printed.PrintLayout;
    int tiles = 0, stretched = 0, tile = ScaleXToDevice(8, printed.Resolution);
    for (const TDrawnBitmap& b : bitmaps) {
        if (b.SourceWidth == 8) {
            ++tiles;
            EXPECT_EQ(b.Right - b.Left, tile);
        } else if (b.SourceWidth == 4) {
            ++stretched;
            // The column width leaves out the cell's padding, while the picture fills the whole
            // box, so the padding is added once for the left side and once for the right.
            int width = L.ColWidthList[0] + 2 * ScaleXToDevice(doc.Table->CellHPadding, printed.Resolution);
            EXPECT_EQ(b.Right - b.Left, width);
            EXPECT_LT(b.Right, printed.Left + L.ColLeftList[1] + 1000) << "inside the table";
        }
    }
    // More than four rules out a picture drawn just once, or once for each cell of the 2 x 2
    // table.
    EXPECT_GT(tiles, 4);
    EXPECT_EQ(stretched, 1);
    // The cell's text is printed over its picture.
    int textAt = -1, blueAt = -1;
    // The position in the log is the drawing order, so a smaller index means further beneath.
    for (std::size_t i = 0; i < printer.Pages[0].size(); ++i) {
        const AnsiString& line = printer.Pages[0][i];
        if (line.find("'r0c0'") != AnsiString::npos) textAt = int(i);
        if (line.find(" of 4x4") != AnsiString::npos) blueAt = int(i);
    }
    // A missing text leaves textAt at -1 and fails here; a missing blue picture would pass this
    // line, but the count of stretched pictures above catches it.
    EXPECT_LT(blueAt, textAt);
    EXPECT_EQ(doc.Table->PrintingCell.Cell, nullptr) << "set only while a cell is drawn";
}

// Calls DrawBackgroundForPrinting directly, without a printer, and sets PrintingCell by hand to
// stand for the cell being printed.
TEST(TableBackgroundPrint, WhatTheTableDrawsUnderAnItemOfAPrintedCell) {
    TBackgroundDocument doc;
    doc.Table->Color = clRed;
    TRVTableCellData& cell = *doc.Table->GetCell(0, 1);
    auto blue = BackgroundTile(4, 4, clBlue);
    cell.BackgroundStyle = rvbsCentered;
    doc.Table->SetCellBackgroundImage(blue.get(), 0, 1);
    doc.Source.Format();
    // One call and its expected result: Corner is the pixel at 1, 1, clear of the centred picture,
    // and Centre the one at 10, 10, inside it.
    struct TCase {
        const char* Name;
        int Flag;
        bool Printing;
        TRVColorMode Mode;
        TColor Corner, Centre;
    };
    // A 20 x 20 bitmap; the cell's box is 10..30 of the table at 0, 0, so
    // the centred 4 x 4 picture stands at 8..12 of the bitmap.
    const TCase cases[] = {
        {"mode 0 paints nothing", 0, true, rvcmColor, clWhite, clWhite},
        {"mode 1 paints the table alone", 1, true, rvcmColor, clRed, clRed},
        {"no cell is being printed", -1, false, rvcmColor, clRed, clRed},
        {"the printed cell's picture over the table", -1, true, rvcmColor, clRed, clBlue},
        // Colours follow the colour mode; pictures keep theirs.
        {"grey printing", -1, true, rvcmGrayScale, ApplyColorModeToBackColor(clRed, rvcmGrayScale), clBlue},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap(20, 20);
        // White is the sign of an untouched pixel, which the case that paints nothing depends on.
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(TRect{0, 0, 20, 20});
        // The cell's box is relative to the table, and the table is passed with its corner at -10,
        // -10. So 10..30 lands on 0..20, the whole bitmap, and the picture starts at (20 - 4) / 2
        // = 8.
        if (c.Printing) doc.Table->PrintingCell = {&cell, TRect{10, 10, 30, 30}};
        doc.Table->DrawBackgroundForPrinting(*bitmap.Canvas(), TRect{0, 0, 20, 20}, c.Flag, c.Mode,
                                             TRect{-10, -10, 190, 90});
        // Without this reset the case with no printed cell would inherit the cell of the case
        // before it and find blue in the centre.
        doc.Table->PrintingCell = {};
        EXPECT_EQ(ColorToRGB(bitmap.Pixel(1, 1)), ColorToRGB(c.Corner));
        EXPECT_EQ(ColorToRGB(bitmap.Pixel(10, 10)), ColorToRGB(c.Centre));
    }
}

namespace {

// The PDF's colours come back a step off after rendering.
bool NearColor(TColor A, TColor B) {
    int32_t a = ColorToRGB(A), b = ColorToRGB(B);
    // Compares the three colour channels one at a time; a single one that differs by more than 4
    // is enough to refuse. 255 against 251 still matches, 255 against 250 doesn't.
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 4) return false;
    return true;
}

} // namespace

TEST(TableBackgroundPrint, APdfShowsTheCellsPictureOverTheTablesTiles) {
    // Rendering needs the external tool, so the test is skipped before any PDF is started when the
    // shell can't find it.
    if (!PdfToolOutput("command -v pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TPdfPrinter printer("backgrounds.pdf");
    const std::string& pdf = printer.Pdf;
    TBackgroundDocument doc;
    doc.GivePictures();
    TRVPrint print(nullptr);
    print.AssignSource(doc.Source);
    ASSERT_EQ(print.FormatPages(), 1);
    auto& printed = dynamic_cast<TRVTablePrintInfo&>(*print.PrintableRV->RVData().DrawItems[0]);
    print.Print("Backgrounds", 1, false);

    const int dpi = 72;
    std::optional<TRenderedPdfPage> page = RenderFirstPdfPage(pdf, dpi);
    ASSERT_TRUE(page);
    // Device pixels of the printout to pixels of the rendered page.
    double scale = double(dpi) / printed.Resolution.DevicePpiX;
    // Takes a point relative to the table, adds the table's place on the page and the page's
    // margins, then scales. Adding 0.5 before the cut to int rounds to the nearest pixel. At 600
    // device pixels per inch the scale would be 0.12, and device pixel 1000 would become 120.
    auto pixel = [&](int X, int Y) {
        return page->At(int((print.PrintableRV->RVData().LeftMarginPx + printed.Left + X) * scale + 0.5),
                        int((printed.Top + print.PrintableRV->RVData().GetTopOffset() + Y) * scale + 0.5));
    };
    const TRVTableItemFormattingInfo& L = printed.PrintLayout;
    // The middle of the first cell's lower part (its text stands at the top).
    int cellX = L.ColLeftList[0] + L.ColWidthList[0] / 2, cellY = L.RowTopList[1] - L.RowTopList[1] / 4;
    EXPECT_TRUE(NearColor(pixel(cellX, cellY), clBlue)) << std::hex << pixel(cellX, cellY);
    // The middle of the last cell's width, three quarters down its row: with the second row at 400
    // and a total height of 800, otherY is 400 + 400 * 3 / 4 = 700.
    int otherX = L.ColLeftList[1] + L.ColWidthList[1] / 2,
        otherY = L.RowTopList[1] + (L.TotalHeight - L.RowTopList[1]) * 3 / 4;
    EXPECT_TRUE(NearColor(pixel(otherX, otherY), clLime))
        << "a cell without a picture shows the table's: " << std::hex << pixel(otherX, otherY);
}

TEST(TableBackgroundPrint, ASeeThroughPictureInACellShowsTheCellsPictureOnPaper) {
    if (!PdfToolOutput("command -v pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TPdfPrinter printer("see-through.pdf");
    const std::string& pdf = printer.Pdf;
    TBackgroundDocument doc;
    // A yellow cell under a blue picture holds a white picture with a black
    // middle, its white drawn see-through.
    TRVTableCellData& cell = *doc.Table->GetCell(0, 0);
    cell.Color = clYellow;
    cell.BackgroundStyle = rvbsStretched;
    auto blue = BackgroundTile(4, 4, clBlue);
    doc.Table->SetCellBackgroundImage(blue.get(), 0, 0);
    auto picture = BackgroundTile(40, 40, clWhite);
    for (int y = 15; y < 25; ++y)
        for (int x = 15; x < 25; ++x)
            picture->SetPixel(x, y, clBlack);
    // Fixed mode makes the colour named here, white, the see-through one, so only the black square
    // should cover what lies beneath.
    picture->Transparent = true;
    picture->TransparentMode = TTransparentMode::tmFixed;
    picture->TransparentColorValue = clWhite;
    // Removes the cell's text as well, whose dark pixels could otherwise be taken for the black
    // square in the search below.
    cell.Clear();
    cell.AddItem("", std::make_unique<TRVGraphicItemInfo>(&cell, std::move(picture), vaBaseline));
    TRVPrint print(nullptr);
    print.AssignSource(doc.Source);
    ASSERT_EQ(print.FormatPages(), 1);
    TCustomMainPtblRVData& data = print.PrintableRV->RVData();
    auto& printed = dynamic_cast<TRVTablePrintInfo&>(*data.DrawItems[0]);
    print.Print("See-through", 1, false);

    const int dpi = 72;
    std::optional<TRenderedPdfPage> page = RenderFirstPdfPage(pdf, dpi);
    ASSERT_TRUE(page);
    // The black middle, found on the page; the picture's see-through white
    // beside it shows the cell's blue picture, not the cell's yellow.
    const TRVTableItemFormattingInfo& L = printed.PrintLayout;
    double scale = double(dpi) / printed.Resolution.DevicePpiX;
    // The search ends at the second column and the second row, which keeps the texts of the other
    // three cells out of it.
    int right = int((data.LeftMarginPx + printed.Left + L.ColLeftList[1]) * scale);
    int bottom = int((data.GetTopOffset() + printed.Top + L.RowTopList[1]) * scale);
    // The box starts inside out, so the first black pixel sets all four edges; x1 still at -1
    // afterwards means none was found.
    int x0 = page->Width, x1 = -1, y0 = page->Height, y1 = -1;
    for (int y = 0; y < std::min(bottom, page->Height); ++y)
        for (int x = 0; x < std::min(right, page->Width); ++x)
            if (NearColor(page->At(x, y), clBlack)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "the picture was printed";
    // 12 screen pixels from the middle: inside the picture, off its black.
    int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, off = 12 * dpi / 96;
    // Blue is the only passing result: white would mean the transparency was lost, yellow that the
    // cell's colour was put under the picture without its background picture.
    for (TPoint p : {TPoint{cx - off, cy}, TPoint{cx + off, cy}, TPoint{cx, cy - off}})
        EXPECT_TRUE(NearColor(page->At(p.X, p.Y), clBlue))
            << "not the cell's colour: " << std::hex << page->At(p.X, p.Y);
}
