// Tables in an editor with a cell open and text typed into it: what the
// writers and the printer see, grid operations that close the cell editor
// first and open it again after a deletion, undoing them in order, and
// open cells closed before their table leaves the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <functional>
#include <random>
#include <set>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/RecordingPrinter.h"
#include "richtext/editor/control/RVTableInplaceEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "richtext/print/control/RVPrint.h"
#include "richtext/print/pages/PrintableRV.h"

namespace {

void PumpEvents() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The document's item texts joined by "|".
std::string JoinedItemTexts(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i)
        out += (i ? "|" : "") + Data.GetItemText(i);
    return out;
}

std::string StreamText(TRVMemoryStream& Stream) {
    return std::string(reinterpret_cast<const char*>(Stream.Memory()), std::size_t(Stream.Size()));
}

// "before", a table (2 x 2 unless asked) of 100 px columns with "a", "b",
// ... row by row, "after", in an editor that keeps undo.
struct TOpenCellFixture {
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Host;
    TRVTableItemInfo* Table;
    std::vector<std::string> EndEdits;

    explicit TOpenCellFixture(int Rows = 2, int Cols = 2) {
        RegisterTableItemClass();
        Form.SetBounds(40, 40, 600, 400);
        Host = new TZoroZudoEdit(&Form);
        Host->SetParent(&Form);
        Host->SetAlign(TAlign::alClient);
        Host->SetStyle(Style.get());
        Data().AddTextItem("before", 0, 0);
        auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, &Data());
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c) {
                TRVTableCellData& cell = *table->GetCell(r, c);
                cell.Clear();
                cell.AddTextItem(AnsiString(1, char('a' + (r * Cols + c) % 26)), 0, 0);
                cell.BestWidth = 100;
            }
        Table = table.get();
        Data().AddItem("", std::move(table));
        Data().AddTextItem("after", 0, 0);
        Table->OnCellEndEdit = [this](TRVTableItemInfo*, int Row, int Col, bool) {
            EndEdits.push_back(std::to_string(Row) + "," + std::to_string(Col));
        };
        Form.Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.Widget()));
        Host->FormatDocument();
        PumpEvents();
    }
    TRVEditRVData& Data() const { return *Host->EditData(); }
    TRVTableInplaceEdit* Editor() const { return dynamic_cast<TRVTableInplaceEdit*>(Table->InplaceEditor); }
    // Opens (Row, Col) and types Text at its start.
    void TypeInto(int Row, int Col, const char* Text) {
        Table->EditCell(Row, Col);
        ASSERT_TRUE(Editor());
        QTest::keyClicks(Editor()->Widget(), Text);
        PumpEvents();
    }
    // "row,col" of the open cell, "closed" without one.
    std::string Edited() const {
        int row, col;
        if (!Table->GetEditedCell(row, col)) return "closed";
        return std::to_string(row) + "," + std::to_string(col);
    }
    // Every main cell's text as its document holds it now (items joined by
    // "|", "." for an empty cell), row by row.
    std::string Grid() const {
        std::string out;
        for (int r = 0; r < Table->RowCount(); ++r)
            for (int c = 0; c < Table->ColCount(); ++c)
                if (const TRVTableCellData* cell = Table->GetCell(r, c)) {
                    const TCustomRVData& data = *cell->GetRVData();
                    std::string text;
                    for (int i = 0; i < data.ItemCount(); ++i)
                        text += (i ? "|" : "") + data.GetItemText(i);
                    out += (out.empty() ? "" : " ") + (text.empty() ? "." : text);
                }
        return out;
    }
    void ExpectSound(const std::string& When) {
        SCOPED_TRACE(When);
        EXPECT_EQ(CheckTableInvariants(*Table), "");
        EXPECT_EQ(CheckEditInvariants(Data()), "");
        // The cell's items are in the cell or in the editor, never in both.
        int row, col;
        if (Table->GetEditedCell(row, col)) {
            EXPECT_EQ(Table->GetCell(row, col)->ItemCount(), 0);
        }
    }
    void UndoAll() {
        for (int i = 0; i < 100 && Host->CanUndo(); ++i) {
            Host->Undo();
            PumpEvents();
            ExpectSound("undoing step " + std::to_string(i));
        }
    }
};

} // namespace

TEST(RVTableOpenCell, WritersAndThePrinterSeeTheTextTypedIntoAnOpenCell) {
    struct TWriter {
        const char* Name;
        std::function<std::string(TOpenCellFixture&)> Save;
    } writers[] = {
        {"plain text",
         [](TOpenCellFixture& F) {
             TRVMemoryStream stream;
             EXPECT_TRUE(F.Data().SaveTextStream("", stream, 80, false, false, false, false));
             return StreamText(stream);
         }},
        {"RTF",
         [](TOpenCellFixture& F) {
             TRVMemoryStream stream;
             EXPECT_TRUE(F.Data().SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
             return StreamText(stream);
         }},
        {"HTML",
         [](TOpenCellFixture& F) {
             TRVMemoryStream stream;
             int images = 0;
             EXPECT_TRUE(F.Data().SaveHtml(stream, "", "t", "img", 0, clWindow, images, 0, 0, 0, 0, nullptr,
                                           nullptr));
             return StreamText(stream);
         }},
        {"RVF read back",
         [](TOpenCellFixture& F) {
             TRVMemoryStream stream;
             EXPECT_TRUE(F.Data().SaveRvf(stream, false, nullptr, clWindow));
             stream.SetPosition(0);
             TZoroZudoEdit other(nullptr);
             other.SetStyle(F.Style.get());
             TColor color = clWindow;
             EXPECT_TRUE(other.EditData()->LoadRvf(stream, color, nullptr));
             auto* table = other.EditData()->ItemCount() > 1
                               ? dynamic_cast<TRVTableItemInfo*>(other.EditData()->GetItem(1))
                               : nullptr;
             return table ? std::string(table->GetCell(1, 0)->GetItemText(0)) : std::string("no table");
         }},
        {"an item copy",
         [](TOpenCellFixture& F) {
             std::unique_ptr<TCustomRVItemInfo> item = CreateItemCopy(*F.Table, &F.Data(), false);
             auto* copy = dynamic_cast<TRVTableItemInfo*>(item.get());
             if (!copy) return std::string("no table");
             EXPECT_EQ(CheckTableInvariants(*copy), "");
             return std::string(copy->GetCell(1, 0)->GetItemText(0));
         }},
        {"printed",
         [](TOpenCellFixture& F) {
             TRecordingPrinter printer;
             TRVPrint print(nullptr);
             print.AssignSource(F.Data());
             print.FormatPages();
             // The printout shows the editor's items: their cells stay the
             // editor's, which the checker must accept of a copy.
             EXPECT_EQ(CheckRVDataInvariants(print.PrintableRV->RVData()), "");
             print.Print("Table", 1, false);
             std::string texts;
             for (const std::vector<AnsiString>& page : printer.Pages)
                 for (const AnsiString& line : page)
                     if (line.rfind("Text ", 0) == 0) texts += line + "\n";
             return texts;
         }},
    };
    for (const TWriter& w : writers) {
        SCOPED_TRACE(w.Name);
        TOpenCellFixture f;
        f.TypeInto(1, 0, "x");
        ASSERT_EQ(f.Edited(), "1,0");
        std::string out = w.Save(f);
        EXPECT_NE(out.find("xc"), std::string::npos) << out;
        // Saving leaves the cell open with its text.
        EXPECT_EQ(f.Edited(), "1,0");
        EXPECT_EQ(f.Grid(), "a b xc d");
        f.ExpectSound("after saving");
    }
}

// Each operation on the grid of a table whose cell (1, 0) is open with
// "x" typed into it: the editor closes first, opens again after a
// deletion where the cell or the block was, and undoing everything gives
// the table back as it was before the typing.
TEST(RVTableOpenCell, GridOperationsCloseTheCellEditorFirst) {
    struct TGridCase {
        const char* Name;
        std::function<void(TRVTableItemInfo&)> Operation;
        const char* Grid;
        const char* Edited;
        const char* Selected; // "row,col" of each selected cell
    } cases[] = {
        {"deleting the edited row", [](TRVTableItemInfo& T) { T.DeleteRows(1, 1, false); }, "a b", "0,0", ""},
        {"deleting the row above it", [](TRVTableItemInfo& T) { T.DeleteRows(0, 1, false); }, "xc d", "0,0",
         ""},
        {"deleting the edited column", [](TRVTableItemInfo& T) { T.DeleteCols(0, 1, false); }, "b d", "1,0",
         ""},
        {"deleting the column after it", [](TRVTableItemInfo& T) { T.DeleteCols(1, 1, false); }, "a xc",
         "1,0", ""},
        {"inserting a row above it", [](TRVTableItemInfo& T) { T.InsertRows(0, 1, -1); }, ". . a b xc d",
         "closed", ""},
        {"inserting a selected column", [](TRVTableItemInfo& T) { T.InsertCols(1, 1, -1, true); },
         "a . b xc . d", "closed", "0,1 1,1"},
        {"merging over it", [](TRVTableItemInfo& T) { T.MergeCells(0, 0, 2, 2); }, "a|b|xc|d", "closed", ""},
    };
    for (const TGridCase& g : cases) {
        SCOPED_TRACE(g.Name);
        TOpenCellFixture f;
        f.TypeInto(1, 0, "x");
        g.Operation(*f.Table);
        PumpEvents();
        std::string selected;
        for (int r = 0; r < f.Table->RowCount(); ++r)
            for (int c = 0; c < f.Table->ColCount(); ++c)
                if (f.Table->GetCell(r, c) && f.Table->IsCellSelected(r, c))
                    selected += (selected.empty() ? "" : " ") + std::to_string(r) + "," + std::to_string(c);
        EXPECT_EQ(selected, g.Selected);
        f.Host->FormatDocument();
        EXPECT_EQ(f.Grid(), g.Grid);
        EXPECT_EQ(f.Edited(), g.Edited);
        ASSERT_FALSE(f.EndEdits.empty());
        EXPECT_EQ(f.EndEdits[0], "1,0");
        f.ExpectSound("after the operation");
        f.UndoAll();
        EXPECT_EQ(f.Grid(), "a b c d");
    }
}

TEST(RVTableOpenCell, TheEditorFollowsItsCellThroughANewLayout) {
    TOpenCellFixture f;
    // A table as wide as the window: its cells narrow with it.
    f.Table->BestWidth = -100;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            f.Table->GetCell(r, c)->BestWidth = 0;
    f.Host->FormatDocument();
    f.TypeInto(0, 1, "x");
    for (int width : {400, 700}) {
        SCOPED_TRACE(width);
        f.Form.SetBounds(40, 40, width, 400);
        PumpEvents();
        f.Host->FormatDocument();
        PumpEvents();
        const TRVTableCellData& cell = *f.Table->GetCell(0, 1);
        ASSERT_TRUE(f.Editor());
        EXPECT_EQ(f.Editor()->Left(), f.Table->ClientLeft + cell.CellLeft);
        EXPECT_EQ(f.Editor()->Width(), cell.CellWidth);
        EXPECT_EQ(f.Editor()->Top(), f.Table->ClientTop + cell.CellTop + cell.GetVShift());
        f.ExpectSound("after the new layout");
    }
}

TEST(RVTableOpenCell, PaddingAndColourReachTheOpenEditor) {
    TOpenCellFixture f;
    f.TypeInto(1, 0, "x");
    f.Table->SetCellPadding(7);
    f.Host->FormatDocument();
    PumpEvents();
    ASSERT_TRUE(f.Editor());
    EXPECT_EQ(f.Editor()->LeftMargin(), 7);
    EXPECT_EQ(f.Editor()->RightMargin(), 7);
    EXPECT_EQ(f.Editor()->TopMargin(), 7);
    EXPECT_EQ(f.Editor()->BottomMargin(), 7);
    // The text is wrapped again inside the new margins.
    EXPECT_EQ(f.Editor()->EditData()->DocumentWidth, f.Table->GetCell(1, 0)->CellWidth - 14);
    f.Table->SetCellVPadding(3);
    EXPECT_EQ(f.Editor()->LeftMargin(), 7);
    EXPECT_EQ(f.Editor()->TopMargin(), 3);
    f.Table->SetColor(clRed);
    EXPECT_EQ(f.Editor()->DocColor(), clRed);
    f.Table->SetCellColor(clBlue, 1, 0);
    EXPECT_EQ(f.Editor()->DocColor(), clBlue);
    // Undone, the padding is the editor's margin again.
    f.Host->Undo(); // the cell's colour
    f.Host->Undo(); // the table's colour
    f.Host->Undo(); // the vertical padding
    PumpEvents();
    ASSERT_TRUE(f.Editor());
    EXPECT_EQ(f.Editor()->TopMargin(), 7);
    EXPECT_EQ(f.Grid(), "a b xc d");
    f.ExpectSound("after undoing");
}

// A see-through cell opened over a picture of coloured squares, the table's or
// the host's, shows the same pixels as when it was closed: the part of
// the picture under its own place, not a plain colour.
TEST(RVTableOpenCell, AnOpenSeeThroughCellShowsWhatLiesUnderIt) {
    // Sixteen squares: a cell lies over several of them.
    TRVBitmapImage squares(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            int square = (y / 10) * 4 + x / 10;
            squares.SetPixel(
                x, y, TColor((square * 15) | (255 - square * 15) << 8 | (square % 2 ? 200 : 40) << 16));
        }
    struct TUnder {
        const char* Name;
        std::function<void(TOpenCellFixture&, const TRVGraphic&)> Set;
    } unders[] = {
        {"the table's picture",
         [](TOpenCellFixture& F, const TRVGraphic& Picture) {
             F.Table->BackgroundStyle = rvbsStretched;
             F.Table->SetBackgroundImage(&Picture);
         }},
        {"the host's picture",
         [](TOpenCellFixture& F, const TRVGraphic& Picture) {
             F.Table->Color = clNone;
             F.Host->SetBackgroundStyle(bsStretched);
             F.Host->SetBackgroundBitmap(&Picture);
         }},
    };
    for (const TUnder& under : unders) {
        SCOPED_TRACE(under.Name);
        TOpenCellFixture f;
        under.Set(f, squares);
        f.Host->FormatDocument();
        PumpEvents();
        QImage closed = f.Host->Widget()->grab().toImage();
        f.Table->EditCell(1, 1);
        ASSERT_TRUE(f.Editor());
        PumpEvents();
        QImage open = f.Host->Widget()->grab().toImage();
        QWidget* editor = f.Editor()->Widget();
        // Corners of the editor clear of the text and the grid lines.
        for (QPoint corner : {QPoint(editor->width() - 5, editor->height() - 5),
                              QPoint(5, editor->height() - 5), QPoint(editor->width() - 5, 5)}) {
            QPoint at = f.Host->Widget()->mapFromGlobal(editor->mapToGlobal(corner));
            EXPECT_EQ(open.pixelColor(at), closed.pixelColor(at)) << at.x() << "," << at.y();
        }
        // A partial repaint: the editor's bottom right 10 x 10 alone.
        TBitmap part;
        part.SetSize(10, 10);
        f.Editor()->InplaceData().DrawBackground(
            *part.Canvas(),
            TRect{editor->width() - 10, editor->height() - 10, editor->width(), editor->height()});
        QColor below = closed.pixelColor(f.Host->Widget()->mapFromGlobal(
            editor->mapToGlobal(QPoint(editor->width() - 5, editor->height() - 5))));
        EXPECT_EQ(part.Pixel(5, 5), TColor(below.red() | below.green() << 8 | below.blue() << 16));
        f.ExpectSound("with the cell open");
    }
}

// An open cell with a picture of its own shows it under its text where the
// closed cell showed it, whether the cell has a colour or lets the host's
// picture show around it; and printing it open prints what it did closed.
TEST(RVTableOpenCell, AnOpenCellShowsItsOwnPicture) {
    // Four coloured quarters, so that a misplaced picture shows.
    TRVBitmapImage quarters(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            quarters.SetPixel(x, y, x < 20 ? (y < 10 ? clRed : clLime) : (y < 10 ? clBlue : clFuchsia));
    TRVBitmapImage stripes(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            stripes.SetPixel(x, y, y < 4 ? TColor(0x00C0C0) : TColor(0x404080));
    struct TLook {
        const char* Name;
        std::function<void(TOpenCellFixture&)> Set;
    } looks[] = {
        {"stretched over the cell's colour",
         [&](TOpenCellFixture& F) {
             F.Table->SetCellColor(clYellow, 1, 1);
             F.Table->GetCell(1, 1)->BackgroundStyle = rvbsStretched;
             F.Table->SetCellBackgroundImage(&quarters, 1, 1);
         }},
        {"centred in a see-through cell over the host's picture",
         [&](TOpenCellFixture& F) {
             F.Table->Color = clNone;
             F.Host->SetBackgroundStyle(bsTiled);
             F.Host->SetBackgroundBitmap(&stripes);
             F.Table->GetCell(1, 1)->BackgroundStyle = rvbsCentered;
             F.Table->SetCellBackgroundImage(&quarters, 1, 1);
         }},
        {"centred in a see-through cell over the table's colour",
         [&](TOpenCellFixture& F) {
             F.Table->Color = clAqua;
             F.Table->GetCell(1, 1)->BackgroundStyle = rvbsCentered;
             F.Table->SetCellBackgroundImage(&quarters, 1, 1);
         }},
    };
    auto printed = [](TOpenCellFixture& F) {
        TRecordingPrinter printer;
        TRVPrint print(nullptr);
        print.AssignSource(F.Data());
        print.FormatPages();
        print.Print("Table", 1, false);
        return printer.Pages;
    };
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Name);
        TOpenCellFixture f;
        look.Set(f);
        f.Host->FormatDocument();
        PumpEvents();
        QImage closed = f.Host->Widget()->grab().toImage();
        std::vector<std::vector<AnsiString>> closedPages = printed(f);
        f.Table->EditCell(1, 1);
        ASSERT_TRUE(f.Editor());
        PumpEvents();
        QImage open = f.Host->Widget()->grab().toImage();
        QWidget* editor = f.Editor()->Widget();
        const int w = editor->width(), h = editor->height();
        // The picture's quarters around the middle, and corners clear of the text.
        for (QPoint at :
             {QPoint(w / 2 - 5, h / 2 - 3), QPoint(w / 2 + 5, h / 2 - 3), QPoint(w / 2 - 5, h / 2 + 3),
              QPoint(w / 2 + 5, h / 2 + 3), QPoint(w - 3, h - 3), QPoint(w - 3, 2), QPoint(3, h - 3)}) {
            QPoint there = f.Host->Widget()->mapFromGlobal(editor->mapToGlobal(at));
            EXPECT_EQ(open.pixelColor(there).name().toStdString(),
                      closed.pixelColor(there).name().toStdString())
                << at.x() << "," << at.y();
        }
        EXPECT_EQ(printed(f), closedPages);
        f.ExpectSound("with the cell open");
    }
}

// Steps typed into a cell before a change of the table's properties are
// undone after it, through the cell's editor as through the host.
TEST(RVTableOpenCell, ATablePropertyChangeComesAfterTheCellsStepsInTheHistory) {
    TOpenCellFixture f;
    f.TypeInto(1, 0, "x");
    f.Table->SetBorderWidth(3);
    ASSERT_TRUE(f.Editor());
    f.Editor()->Undo();
    PumpEvents();
    EXPECT_EQ(f.Table->BorderWidth, 0);
    EXPECT_EQ(f.Grid(), "a b xc d");
    ASSERT_TRUE(f.Editor());
    f.Editor()->Undo();
    PumpEvents();
    EXPECT_EQ(f.Table->BorderWidth, 0);
    EXPECT_EQ(f.Grid(), "a b c d");
    f.ExpectSound("after undoing both");
}

TEST(RVTableOpenCell, OpeningACellOfANestedTableFromCodeOpensItsHostCellFirst) {
    TOpenCellFixture f;
    TRVTableCellData& outerCell = *f.Table->GetCell(0, 1);
    auto nested = std::make_unique<TRVTableItemInfo>(1, 2, &outerCell);
    TRVTableItemInfo* inner = nested.get();
    inner->GetCell(0, 1)->Clear();
    inner->GetCell(0, 1)->AddTextItem("n", 0, 0);
    outerCell.AddItem("", std::move(nested));
    f.Host->FormatDocument();
    inner->EditCell(0, 1);
    PumpEvents();
    EXPECT_EQ(f.Edited(), "0,1");
    int row, col;
    ASSERT_TRUE(inner->GetEditedCell(row, col));
    EXPECT_EQ(std::to_string(row) + "," + std::to_string(col), "0,1");
    EXPECT_EQ(std::string(inner->InplaceEditor->Document().GetItemText(0)), "n");
    f.ExpectSound("with both cells open");
    f.Table->DestroyInplaceEditor(true);
    PumpEvents();
    EXPECT_EQ(inner->InplaceEditor, nullptr);
    EXPECT_EQ(f.Edited(), "closed");
    f.ExpectSound("after closing the outer cell");
}

// Random grid operations, each on a table with a cell open and a letter
// typed into it: the checkers hold after every step, and undoing
// everything gives the table it started with.
TEST(RVTableOpenCell, RandomGridOperationsWithACellOpen) {
    std::mt19937 random(20261213);
    auto pick = [&](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random); };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TOpenCellFixture f(pick(1, 3), pick(1, 3));
        TRVTableItemInfo& t = *f.Table;
        const std::string start = f.Grid();
        for (int step = 0; step < 10 && !t.Rows.IsEmpty(); ++step) {
            int m = t.RowCount(), n = t.ColCount();
            int mr, mc;
            ASSERT_TRUE(t.Rows.GetMainCell(pick(0, m - 1), pick(0, n - 1), mr, mc));
            f.TypeInto(mr, mc, "z");
            int r = pick(0, m - 1), c = pick(0, n - 1);
            ASSERT_TRUE(t.Rows.GetMainCell(r, c, mr, mc));
            TRVTableCellData& main = *t.GetCell(mr, mc);
            std::string what;
            switch (pick(0, 10)) {
            case 0:
                what = "merge";
                t.MergeCells(r, c, pick(1, n - c), pick(1, m - r));
                break;
            case 1:
                what = "insert rows";
                t.InsertRows(pick(0, m), pick(1, 2), pick(-1, m - 1), pick(0, 1));
                break;
            case 2:
                what = "insert cols";
                t.InsertCols(pick(0, n), pick(1, 2), pick(-1, n - 1), pick(0, 1));
                break;
            case 3:
                what = "delete rows";
                if (m > 1) t.DeleteRows(r, pick(1, m - r), false);
                break;
            case 4:
                what = "delete cols";
                if (n > 1) t.DeleteCols(c, pick(1, n - c), false);
                break;
            case 5:
                what = "delete empty rows";
                t.DeleteEmptyRows();
                break;
            case 6:
                what = "cut across";
                if (main.RowSpan > 1)
                    t.SplitCellHorz(mr, mc, pick(mr + 1, mr + main.RowSpan - 1), pick(0, 1));
                break;
            case 7:
                what = "cut down";
                if (main.ColSpan > 1)
                    t.SplitCellVert(mr, mc, pick(mc + 1, mc + main.ColSpan - 1), pick(0, 1));
                break;
            case 8:
                what = "spread over empty cells";
                t.SpreadOverEmptyCells(mr, mc, pick(main.ColSpan, n - mc));
                break;
            case 9:
                what = "empty cell styles";
                t.ChangeEmptyCellStyles(mr, mc, pick(0, f.Style->TextStyles().Count() - 1),
                                        pick(0, f.Style->ParaStyles().Count() - 1));
                break;
            case 10:
                what = "clear a cell";
                t.ClearCells({mr}, {mc});
                break;
            }
            PumpEvents();
            f.Host->FormatDocument();
            f.ExpectSound(what + " at step " + std::to_string(step));
            if (::testing::Test::HasFailure()) return;
        }
        f.UndoAll();
        EXPECT_EQ(f.Grid(), start);
    }
}

TEST(RVTableOpenCell, TheEditorsStateReachesTheTable) {
    TOpenCellFixture f;
    // Grid lines show where editing is possible, not in a read-only editor.
    EXPECT_TRUE(f.Table->IsEditable());
    f.Host->SetReadOnly(true);
    EXPECT_FALSE(f.Table->IsEditable());
    f.Host->SetReadOnly(false);
    // A dragged border tells the editor's handler which item it resized,
    // and which column (1) or row (0).
    std::vector<std::array<int, 3>> resized;
    f.Host->OnItemResize = [&](TCustomZoroZudoEdit*, TCustomRVData* RVData, int ItemNo, int Val1, int Val2) {
        EXPECT_EQ(RVData, &f.Data());
        resized.push_back({ItemNo, Val1, Val2});
    };
    f.Table->ResizeColumn(1, 150, false);
    f.Table->ResizeRow(0, 40);
    EXPECT_EQ(resized, (std::vector<std::array<int, 3>>{{1, 1, 1}, {1, 0, 0}}));
    f.ExpectSound("after the resizing");
}

// A viewer with a link before a table whose cell (0, 1) holds two links:
// a click on a cell's link is the viewer's jump, numbered after the
// viewer's own links and the links of the cells before it.
TEST(RVTableOpenCell, HyperlinksInCellsOfAViewerJump) {
    struct TClick {
        const char* Name;
        int Row, Col, ItemNo; // the link pressed, by its cell and item
        int Drag;             // the release that many pixels to the right
        std::vector<int> Jumps;
    } clicks[] = {
        {"the first link of the cell", 0, 1, 0, 0, {1}}, {"the second link of the cell", 0, 1, 2, 0, {2}},
        {"a link of a cell after it", 1, 0, 0, 0, {3}},  {"plain text in the cell", 0, 1, 1, 0, {}},
        {"a drag from the link", 0, 1, 2, 40, {}},
    };
    for (const TClick& c : clicks) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TRVStyle> style = MakePlainStyle();
        TFontInfo* link = style->TextStyles().Add();
        link->Assign(style->TextStyles().GetItem(0));
        link->Jump = true;
        const int linkStyle = style->TextStyles().Count() - 1;
        TForm form{nullptr};
        form.SetBounds(40, 40, 600, 400);
        auto* viewer = new TZoroZudo(&form);
        viewer->SetParent(&form);
        viewer->SetAlign(TAlign::alClient);
        viewer->SetStyle(style.get());
        TZoroZudoRVData& data = *viewer->RVData();
        data.AddTextItem("home", linkStyle, 0);
        auto owned = std::make_unique<TRVTableItemInfo>(2, 2, &data);
        TRVTableItemInfo& table = *owned;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                table.GetCell(r, c)->Clear();
                table.GetCell(r, c)->AddTextItem("cell", 0, 0);
                table.GetCell(r, c)->BestWidth = 200;
            }
        TRVTableCellData& links = *table.GetCell(0, 1);
        links.Clear();
        links.AddTextItem("one", linkStyle, 0);
        links.AddTextItem(" and ", 0, -1);
        links.AddTextItem("two", linkStyle, -1);
        table.GetCell(1, 0)->Clear();
        table.GetCell(1, 0)->AddTextItem("three", linkStyle, 0);
        data.AddItem("", std::move(owned));
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
        viewer->FormatDocument();
        PumpEvents();
        std::vector<int> jumps, hovered;
        viewer->OnJump = [&](TObject*, int Id) { jumps.push_back(Id); };
        viewer->OnRVMouseMove = [&](TObject*, int Id) { hovered.push_back(Id); };
        const TRVTableCellData& cell = *table.GetCell(c.Row, c.Col);
        int d = 0;
        ASSERT_TRUE(cell.GetItemFirstDrawItem(c.ItemNo, d));
        const TRVDrawLineInfo& at = *cell.DrawItems[d];
        int left = 0, top = 0;
        data.GetItemCoords(1, left, top);
        const int x = left - data.GetHOffs() + cell.CellLeft + table.CellHPadding + at.Left + 3;
        const int y = top - data.GetVOffs() + cell.CellTop + table.CellVPadding + cell.GetVShift() + at.Top +
                      at.Height / 2;
        viewer->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        // The pointer over a link names it, once.
        viewer->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x + 1, y));
        EXPECT_EQ(hovered,
                  c.ItemNo == 1 ? std::vector<int>() : std::vector<int>{c.Jumps.empty() ? 2 : c.Jumps[0]});
        viewer->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        if (c.Drag) viewer->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + c.Drag, y));
        viewer->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x + c.Drag, y));
        EXPECT_EQ(jumps, c.Jumps);
        EXPECT_EQ(CheckTableInvariants(table), "");
    }
}

// Links of the viewer, of a table's cells and of a table nested in a cell,
// clicked with the mouse: each has a number of its own, in document order.
// A cell's links come after the links before its table and those of the
// cells before it, the tables nested in those cells included; the links
// after a table come after its cells' links.
TEST(RVTableOpenCell, LinksOfNestedTablesHaveNumbersOfTheirOwn) {
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    TFontInfo* link = style->TextStyles().Add();
    link->Assign(style->TextStyles().GetItem(0));
    link->Jump = true;
    const int linkStyle = style->TextStyles().Count() - 1;
    TForm form{nullptr};
    form.SetBounds(40, 40, 700, 400);
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(TAlign::alClient);
    viewer->SetStyle(style.get());
    TZoroZudoRVData& data = *viewer->RVData();
    // "h0" [ "c0" [ "n0 n1" ] "c1" | "d0" ] "h1"
    data.AddTextItem("h0", linkStyle, 0);
    auto outerOwned = std::make_unique<TRVTableItemInfo>(1, 2, &data);
    TRVTableItemInfo& outer = *outerOwned;
    TRVTableCellData& holder = *outer.GetCell(0, 0);
    holder.Clear();
    holder.BestWidth = 300;
    holder.AddTextItem("c0", linkStyle, 0);
    auto innerOwned = std::make_unique<TRVTableItemInfo>(1, 1, &holder);
    TRVTableItemInfo& inner = *innerOwned;
    TRVTableCellData& nested = *inner.GetCell(0, 0);
    nested.Clear();
    nested.BestWidth = 200;
    nested.AddTextItem("n0", linkStyle, 0);
    nested.AddTextItem(" and ", 0, -1);
    nested.AddTextItem("n1", linkStyle, -1);
    holder.AddItem("", std::move(innerOwned));
    holder.AddTextItem("c1", linkStyle, 0);
    TRVTableCellData& next = *outer.GetCell(0, 1);
    next.Clear();
    next.BestWidth = 200;
    next.AddTextItem("d0", linkStyle, 0);
    data.AddItem("", std::move(outerOwned));
    data.AddTextItem("h1", linkStyle, 0);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    viewer->FormatDocument();
    PumpEvents();
    std::vector<int> jumps;
    viewer->OnJump = [&](TObject*, int Id) { jumps.push_back(Id); };

    // Where a cell's content starts in the viewer's client area, given
    // where the content of the document holding its table starts.
    auto contentOf = [](TPoint HostOrigin, TCustomRVFormattedData& Host, int TableItemNo,
                        TRVTableItemInfo& Table, const TRVTableCellData& Cell) {
        int left = 0, top = 0;
        Host.GetItemCoords(TableItemNo, left, top);
        return TPoint{HostOrigin.X + left + Cell.CellLeft + Table.CellHPadding,
                      HostOrigin.Y + top + Cell.CellTop + Table.CellVPadding + Cell.GetVShift()};
    };
    const TPoint viewerOrigin{-data.GetHOffs(), -data.GetVOffs()};
    const TPoint holderOrigin = contentOf(viewerOrigin, data, 1, outer, holder);
    const TPoint nestedOrigin = contentOf(holderOrigin, holder, 1, inner, nested);
    const TPoint nextOrigin = contentOf(viewerOrigin, data, 1, outer, next);
    struct TLink {
        const char* Name;
        const TCustomRVFormattedData* Doc;
        TPoint Origin;
        int ItemNo;
        int Jump;
    } links[] = {
        {"the viewer's link before the table", &data, viewerOrigin, 0, 0},
        {"the cell's link before the nested table", &holder, holderOrigin, 0, 1},
        {"the nested cell's first link", &nested, nestedOrigin, 0, 2},
        {"the nested cell's second link", &nested, nestedOrigin, 2, 3},
        {"the cell's link after the nested table", &holder, holderOrigin, 2, 4},
        {"the next cell's link", &next, nextOrigin, 0, 5},
        {"the viewer's link after the table", &data, viewerOrigin, 2, 6},
    };
    for (const TLink& l : links) {
        SCOPED_TRACE(l.Name);
        int d = 0;
        ASSERT_TRUE(l.Doc->GetItemFirstDrawItem(l.ItemNo, d));
        const TRVDrawLineInfo& at = *l.Doc->DrawItems[d];
        const int x = l.Origin.X + at.Left + 3, y = l.Origin.Y + at.Top + at.Height / 2;
        jumps.clear();
        viewer->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        viewer->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        viewer->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        EXPECT_EQ(jumps, std::vector<int>{l.Jump});
    }
    EXPECT_EQ(CheckTableInvariants(outer), "");
    EXPECT_EQ(CheckTableInvariants(inner), "");
}

// With item hints on, the pointer moved over a viewer shows an item's own
// hint, and over a cell's free space the cell's hint; an item of a cell
// without a hint of its own shows none.
TEST(RVTableOpenCell, ItemAndCellHintsFollowThePointer) {
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    TForm form{nullptr};
    form.SetBounds(40, 40, 600, 400);
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(TAlign::alClient);
    viewer->SetStyle(style.get());
    viewer->SetOptions(viewer->Options() | rvoShowItemHints);
    TZoroZudoRVData& data = *viewer->RVData();
    data.AddTextItem("top", 0, 0);
    data.GetItem(0)->Hint = "the top's hint";
    auto owned = std::make_unique<TRVTableItemInfo>(1, 2, &data);
    TRVTableItemInfo& table = *owned;
    for (int c = 0; c < 2; ++c) {
        TRVTableCellData& cell = *table.GetCell(0, c);
        cell.Clear();
        cell.AddTextItem("x", 0, 0);
        cell.BestWidth = 200;
        cell.BestHeight = 60;
    }
    TRVTableCellData& hinted = *table.GetCell(0, 0);
    hinted.Hint = "the cell's hint";
    hinted.AddTextItem("own", 0, 0);
    hinted.GetItem(1)->Hint = "the item's hint";
    data.AddItem("", std::move(owned));
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    viewer->FormatDocument();
    PumpEvents();
    int left = 0, top = 0;
    data.GetItemCoords(1, left, top);
    // A point of a drawing item of Doc, whose content starts at Origin.
    auto over = [](const TCustomRVFormattedData& Doc, TPoint Origin, int ItemNo) {
        int d = 0;
        EXPECT_TRUE(Doc.GetItemFirstDrawItem(ItemNo, d));
        const TRVDrawLineInfo& at = *Doc.DrawItems[d];
        return TPoint{Origin.X + at.Left + 2, Origin.Y + at.Top + at.Height / 2};
    };
    const TPoint cellOrigin{left - data.GetHOffs() + hinted.CellLeft + table.CellHPadding,
                            top - data.GetVOffs() + hinted.CellTop + table.CellVPadding + hinted.GetVShift()};
    const TRVTableCellData& plain = *table.GetCell(0, 1);
    struct TPlace {
        const char* Name;
        TPoint At;
        const char* Hint;
    } places[] = {
        {"an item of the viewer", over(data, TPoint{-data.GetHOffs(), -data.GetVOffs()}, 0),
         "the top's hint"},
        {"an item of the cell with its own hint", over(hinted, cellOrigin, 1), "the item's hint"},
        {"the cell's free space", TPoint{cellOrigin.X + 150, cellOrigin.Y + 45}, "the cell's hint"},
        {"an item of the cell without a hint", over(hinted, cellOrigin, 0), ""},
        {"a cell without a hint", TPoint{left - data.GetHOffs() + plain.CellLeft + 150, cellOrigin.Y + 45},
         ""},
        {"back to the cell's free space", TPoint{cellOrigin.X + 150, cellOrigin.Y + 45}, "the cell's hint"},
        {"below the document", TPoint{10, viewer->ClientHeight() - 5}, ""},
    };
    for (const TPlace& p : places) {
        SCOPED_TRACE(p.Name);
        viewer->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(p.At.X, p.At.Y));
        EXPECT_EQ(std::string(viewer->Hint()), p.Hint);
    }
}

// A link clicked and hovered in an open cell of a read-only editor is told
// to the editor's handlers by the number it has while the cell is closed,
// not by its place among the open cell's own links.
TEST(RVTableOpenCell, LinksOfAnOpenCellKeepTheirNumbers) {
    TOpenCellFixture f;
    TFontInfo* link = f.Style->TextStyles().Add();
    link->Assign(f.Style->TextStyles().GetItem(0));
    link->Jump = true;
    const int linkStyle = f.Style->TextStyles().Count() - 1;
    // "a0" in cell (0, 0); "b0 and b1" in cell (0, 1).
    TRVTableCellData& first = *f.Table->GetCell(0, 0);
    first.Clear();
    first.AddTextItem("a0", linkStyle, 0);
    TRVTableCellData& links = *f.Table->GetCell(0, 1);
    links.Clear();
    links.AddTextItem("b0", linkStyle, 0);
    links.AddTextItem(" and ", 0, -1);
    links.AddTextItem("b1", linkStyle, -1);
    f.Host->FormatDocument();
    f.Host->SetReadOnly(true);
    PumpEvents();
    std::vector<int> jumps, hovered;
    f.Host->OnJump = [&](TObject*, int Id) { jumps.push_back(Id); };
    f.Host->OnRVMouseMove = [&](TObject*, int Id) { hovered.push_back(Id); };
    f.Table->EditCell(0, 1);
    ASSERT_TRUE(f.Editor());
    PumpEvents();
    const TRVEditRVData& data = *f.Editor()->EditData();
    for (int itemNo : {0, 2}) {
        SCOPED_TRACE(itemNo);
        int d = 0;
        ASSERT_TRUE(data.GetItemFirstDrawItem(itemNo, d));
        const TRVDrawLineInfo& at = *data.DrawItems[d];
        const QPoint point(at.Left + 3 - data.GetHOffs(), at.Top + at.Height / 2 - data.GetVOffs());
        jumps.clear();
        hovered.clear();
        // The first move of a window the pointer newly entered only enters it.
        QTest::mouseMove(f.Editor()->Widget(), point - QPoint(1, 0));
        QTest::mouseMove(f.Editor()->Widget(), point);
        QTest::mouseClick(f.Editor()->Widget(), Qt::LeftButton, {}, point);
        PumpEvents();
        const int expected = itemNo == 0 ? 1 : 2;
        EXPECT_EQ(jumps, std::vector<int>{expected});
        ASSERT_FALSE(hovered.empty());
        EXPECT_EQ(hovered.front(), expected);
    }
    f.ExpectSound("after the clicks");
}

// The editor's item events come also from the items of its tables' cells.
TEST(RVTableOpenCell, ItemActionsInCellsReachTheEditor) {
    TOpenCellFixture f;
    std::vector<std::string> actions;
    f.Host->OnItemAction = [&](TObject*, TRVItemAction Action, TCustomRVItemInfo*, AnsiString&,
                               TCustomRVData* RVData) {
        actions.push_back(std::to_string(int(Action)) +
                          (RVData == f.Table->GetCell(0, 1) ? " in the cell" : ""));
    };
    f.Table->GetCell(0, 1)->AddTextItem("new", 0, 0);
    EXPECT_EQ(actions, (std::vector<std::string>{std::to_string(int(rviaInserting)) + " in the cell",
                                                 std::to_string(int(rviaInserted)) + " in the cell"}));
    // The table goes before the editor's handler would see it go.
    f.Host->OnItemAction = nullptr;
}

// A table's left and top edges select rows and columns under cursors of
// their own, not the arrow.
TEST(RVTableOpenCell, RowAndColumnSelectionHaveCursorsOfTheirOwn) {
    TOpenCellFixture f;
    const TCursor rowSelect = 104, colSelect = 105;
    EXPECT_NE(Screen->Cursors(rowSelect), Screen->Cursors(crDefault));
    EXPECT_NE(Screen->Cursors(colSelect), Screen->Cursors(crDefault));
    EXPECT_NE(Screen->Cursors(rowSelect), Screen->Cursors(colSelect));
}

// A viewer opens no editor: a cell opened from code becomes its current
// sub-document.
TEST(RVTableOpenCell, ACellOfAViewerOpenedFromCodeIsItsCurrentSubDocument) {
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    TForm form{nullptr};
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetStyle(style.get());
    TZoroZudoRVData& data = *viewer->RVData();
    auto owned = std::make_unique<TRVTableItemInfo>(2, 2, &data);
    TRVTableItemInfo& table = *owned;
    data.AddItem("", std::move(owned));
    viewer->FormatDocument();
    table.EditCell(1, 0);
    EXPECT_EQ(table.InplaceEditor, nullptr);
    EXPECT_EQ(viewer->ActiveSubDocument(), table.GetCell(1, 0));
    EXPECT_EQ(table.EditRow, 1);
    EXPECT_EQ(table.EditCol, 0);
    // Dropping the viewer's selection ends the cell's turn as well.
    viewer->Deselect();
    EXPECT_EQ(viewer->ActiveSubDocument(), nullptr);
    EXPECT_EQ(table.EditRow, -1);
    table.EditCell(0, 1);
    ASSERT_EQ(viewer->ActiveSubDocument(), table.GetCell(0, 1));
    viewer->ClearDocument();
    EXPECT_EQ(viewer->ActiveSubDocument(), nullptr) << "left naming a freed cell";
}

// A table with a cell open leaves the editor's document: the cell is
// closed, quietly when the whole document goes, before its table is freed.
TEST(RVTableOpenCell, ATableLeavingTheDocumentClosesItsOpenCellFirst) {
    struct TLeaveCase {
        const char* Name;
        std::function<void(TOpenCellFixture&)> Leave;
        const char* Left;
    };
    const TLeaveCase cases[] = {
        {"the document cleared",
         [](TOpenCellFixture& f) {
             f.Host->ClearDocument();
             f.Host->FormatDocument();
         },
         ""},
        {"the table's item deleted",
         [](TOpenCellFixture& f) {
             f.Data().DeleteItems(1, 1);
             f.Host->FormatDocument();
         },
         "before|after"},
    };
    for (const TLeaveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenCellFixture f(1, 2);
        f.TypeInto(0, 0, "x");
        ASSERT_EQ(f.Host->ActiveSubDocument(), f.Table->GetCell(0, 0));
        c.Leave(f);
        PumpEvents();
        EXPECT_EQ(f.Host->ActiveSubDocument(), nullptr);
        EXPECT_EQ(f.Host->ActiveSubDocumentItem(), nullptr);
        EXPECT_EQ(f.EndEdits, (std::vector<std::string>{"0,0"}));
        EXPECT_EQ(JoinedItemTexts(f.Data()), c.Left);
        EXPECT_EQ(CheckEditInvariants(f.Data()), "");
        // The editor goes on as an editor.
        f.Host->SetFocus();
        QTest::keyClicks(f.Host->Widget(), "y");
        PumpEvents();
        EXPECT_NE(JoinedItemTexts(f.Data()).find('y'), std::string::npos);
    }
}

// Cells open at two depths when the document is cleared: the inner one is
// closed before the outer one, each before its table goes.
TEST(RVTableOpenCell, ClearingTheDocumentClosesNestedOpenCellsInnermostFirst) {
    TOpenCellFixture f;
    TRVTableCellData& outerCell = *f.Table->GetCell(0, 1);
    auto nested = std::make_unique<TRVTableItemInfo>(1, 2, &outerCell);
    TRVTableItemInfo* inner = nested.get();
    outerCell.AddItem("", std::move(nested));
    f.Host->FormatDocument();
    inner->OnCellEndEdit = [&](TRVTableItemInfo*, int Row, int Col, bool) {
        f.EndEdits.push_back("inner " + std::to_string(Row) + "," + std::to_string(Col));
    };
    inner->EditCell(0, 1);
    PumpEvents();
    ASSERT_TRUE(inner->InplaceEditor);
    ASSERT_EQ(f.Edited(), "0,1");
    f.Host->ClearDocument();
    PumpEvents();
    EXPECT_EQ(f.EndEdits, (std::vector<std::string>{"inner 0,1", "0,1"}));
    EXPECT_EQ(f.Host->ActiveSubDocument(), nullptr);
    EXPECT_EQ(CheckEditInvariants(f.Data()), "");
}

// The host's undo with cell (1, 0) open and "x" typed into it, for steps
// made after the typing: a step of the table that reaches the open cell
// keeps it open and follows it, any other step closes it first; both
// happen at once, and redo brings the step back.
TEST(RVTableOpenCell, TheHostsUndoKeepsTheCellOpenThroughItsTablesSteps) {
    struct TStepCase {
        const char* Name;
        std::function<void(TOpenCellFixture&)> Step;
        const char* Grid;   // after the step
        const char* Edited; // after the step
        const char* Kept;   // the open cell after the host's undo
    } cases[] = {
        {"the table's border", [](TOpenCellFixture& F) { F.Table->SetBorderWidth(3); }, "a b xc d", "1,0",
         "1,0"},
        {"the open cell's colour", [](TOpenCellFixture& F) { F.Table->SetCellColor(clRed, 1, 0); },
         "a b xc d", "1,0", "1,0"},
        {"another cell's colour", [](TOpenCellFixture& F) { F.Table->SetCellColor(clRed, 0, 1); }, "a b xc d",
         "1,0", "closed"},
        {"the row above deleted", [](TOpenCellFixture& F) { F.Table->DeleteRows(0, 1, false); }, "xc d",
         "0,0", "1,0"},
        {"text typed into the host",
         [](TOpenCellFixture& F) {
             F.Table->DestroyInplaceEditor(true);
             F.Data().SetCaretAt(0, 0);
             F.Host->InsertText("y");
             F.Table->EditCell(1, 0);
         },
         "a b xc d", "1,0", "closed"},
    };
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenCellFixture f;
        f.TypeInto(1, 0, "x");
        c.Step(f);
        PumpEvents();
        ASSERT_EQ(f.Grid(), c.Grid);
        ASSERT_EQ(f.Edited(), c.Edited);
        const std::string look = f.Data().GetItemText(0) + " " + std::to_string(f.Table->BorderWidth) + " " +
                                 std::to_string(f.Table->GetCell(0, 1)->Color);
        // No events in between: the step is undone by the call.
        f.Host->Undo();
        EXPECT_EQ(f.Grid(), "a b xc d");
        EXPECT_EQ(f.Edited(), c.Kept);
        EXPECT_EQ(f.Data().GetItemText(0) + " " + std::to_string(f.Table->BorderWidth) + " " +
                      std::to_string(f.Table->GetCell(0, 1)->Color),
                  "before 0 " + std::to_string(clNone));
        f.ExpectSound("after the undo");
        f.Host->Redo();
        EXPECT_EQ(f.Grid(), c.Grid);
        EXPECT_EQ(f.Data().GetItemText(0) + " " + std::to_string(f.Table->BorderWidth) + " " +
                      std::to_string(f.Table->GetCell(0, 1)->Color),
                  look);
        f.ExpectSound("after the redo");
        f.UndoAll();
        EXPECT_EQ(f.Grid(), "a b c d");
        EXPECT_EQ(f.Data().GetItemText(0), "before");
    }
}

// Typing undone in a cell of a new row, then the row's insertion undone
// from the host while the cell is open: redo gives the row back and then
// the typing, in the order they were made.
TEST(RVTableOpenCell, ACellsUndoneTypingIsRedoneAfterTheHostsStep) {
    TOpenCellFixture f;
    f.Table->InsertRows(2, 1, -1);
    f.TypeInto(2, 0, "y");
    ASSERT_EQ(f.Grid(), "a b c d y .");
    f.Editor()->Undo();
    PumpEvents();
    ASSERT_EQ(f.Grid(), "a b c d . .");
    ASSERT_EQ(f.Edited(), "2,0");
    f.Host->Undo();
    EXPECT_EQ(f.Grid(), "a b c d");
    EXPECT_EQ(f.Edited(), "closed");
    f.ExpectSound("after the undo");
    f.Host->Redo();
    PumpEvents();
    EXPECT_EQ(f.Grid(), "a b c d . .");
    f.Host->Redo();
    PumpEvents();
    EXPECT_EQ(f.Grid(), "a b c d y .");
    f.ExpectSound("after the redo");
}

namespace {

// A point in cell (Row, Col) of the fixture's table, in the host's client
// coordinates: X pixels into the cell, halfway down.
QPoint OpenCellPoint(const TOpenCellFixture& F, int Row, int Col, int X) {
    const TRVTableCellData& cell = *F.Table->GetCell(Row, Col);
    return {F.Table->ClientLeft + cell.CellLeft + X, F.Table->ClientTop + cell.CellTop + cell.CellHeight / 2};
}

} // namespace

// The click that opens a cell goes to the host; a second click, in the
// cell's editor, is a double click only within the desktop's time.
TEST(RVTableOpenCell, TheOpeningClickAndAQuickSecondClickMakeADoubleClick) {
    struct TCase {
        const char* Name;
        int64_t Gap;
        bool Double;
    };
    int64_t limit = 0;
    {
        // Asked once the application exists, as the editor asks.
        TOpenCellFixture app;
        limit = GetDoubleClickTime();
    }
    const TCase cases[] = {
        {"at once", 0, true}, {"at the limit", limit, true}, {"too late", limit + 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TManualTimers timers;
        TOpenCellFixture f;
        f.Table->GetCell(1, 1)->Clear();
        f.Table->GetCell(1, 1)->AddTextItem("word", 0, 0);
        f.Host->FormatDocument();
        std::vector<std::string> words;
        f.Host->OnRVDblClick = [&](TObject*, const AnsiString& Word, int) { words.push_back(Word); };
        const QPoint at = OpenCellPoint(f, 1, 1, 12);
        QTest::mouseClick(f.Host->Widget(), Qt::LeftButton, {}, at);
        PumpEvents();
        ASSERT_EQ(f.Edited(), "1,1");
        // The toolkit, which cannot pair presses in two controls on a
        // desktop, pairs them in a test: it sees a slow click; the layer's
        // clock has the gap.
        timers.Advance(c.Gap);
        QTest::mouseClick(f.Editor()->Widget(), Qt::LeftButton, {},
                          at - QPoint(f.Editor()->Left(), f.Editor()->Top()), int(limit) + 50);
        PumpEvents();
        EXPECT_EQ(words, c.Double ? std::vector<std::string>{"word"} : std::vector<std::string>{});
        // The pair is spent: a third click is a single one.
        words.clear();
        QTest::mouseClick(f.Editor()->Widget(), Qt::LeftButton, {},
                          at - QPoint(f.Editor()->Left(), f.Editor()->Top()));
        PumpEvents();
        EXPECT_TRUE(words.empty());
        f.ExpectSound("after the clicks");
    }
}

// Entering a cell with a click tells the application the cell's styles,
// as the root editor's events, even when the press changed neither.
TEST(RVTableOpenCell, OpeningACellByAClickTellsItsStyles) {
    TManualTimers timers;
    TOpenCellFixture f;
    std::vector<std::string> events;
    f.Host->OnCurTextStyleChanged = [&](TObject* Sender) {
        events.push_back(std::string("text") + (Sender == f.Host ? "" : " from another sender"));
    };
    f.Host->OnCurParaStyleChanged = [&](TObject* Sender) {
        events.push_back(std::string("para") + (Sender == f.Host ? "" : " from another sender"));
    };
    QTest::mouseClick(f.Host->Widget(), Qt::LeftButton, {}, OpenCellPoint(f, 1, 0, 4));
    PumpEvents();
    ASSERT_EQ(f.Edited(), "1,0");
    EXPECT_EQ(events, (std::vector<std::string>{"para", "text"}));
    // A click in the open cell changes nothing and tells nothing.
    events.clear();
    timers.Advance(GetDoubleClickTime() + 1);
    QTest::mouseClick(f.Editor()->Widget(), Qt::LeftButton, {}, QPoint(6, 4));
    PumpEvents();
    EXPECT_TRUE(events.empty());
}

// A selection dragged from an open cell past the host's bottom edge
// scrolls the host on its auto-scroll timer, until the release.
TEST(RVTableOpenCell, SelectingFromAnOpenCellPastTheEdgeScrollsTheHost) {
    for (bool realMouse : {false, true}) {
        SCOPED_TRACE(realMouse ? "real mouse input" : "messages");
        TManualTimers timers;
        TOpenCellFixture f;
        for (int i = 0; i < 60; ++i)
            f.Data().AddTextItem("a line below the table", 0, 0);
        f.Host->FormatDocument();
        f.TypeInto(0, 0, "x");
        TRVTableInplaceEdit& editor = *f.Editor();
        const QPoint from{4, 4};
        const QPoint past{4, f.Host->ClientHeight() + 40 - editor.Top()};
        if (realMouse) {
            QTest::mousePress(editor.Widget(), Qt::LeftButton, {}, from);
            QTest::mouseMove(editor.Widget(), past);
        } else {
            editor.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x(), from.y()));
            editor.Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(past.x(), past.y()));
        }
        ASSERT_TRUE(f.Host->ScrollTimerActive());
        const int top = f.Host->VScrollPosition();
        timers.Advance(300);
        PumpEvents();
        EXPECT_GT(f.Host->VScrollPosition(), top);
        if (realMouse)
            QTest::mouseRelease(editor.Widget(), Qt::LeftButton, {}, past);
        else
            editor.Perform(WM_LBUTTONUP, 0, MAKELPARAM(past.x(), past.y()));
        PumpEvents();
        EXPECT_FALSE(f.Host->ScrollTimerActive());
        const int after = f.Host->VScrollPosition();
        timers.Advance(300);
        EXPECT_EQ(f.Host->VScrollPosition(), after);
        f.ExpectSound("after the selection");
    }
}

// Asked of an open cell, the history messages answer for the host, whose
// history holds the cell's steps and its own.
TEST(RVTableOpenCell, TheHistoryMessagesOfAnOpenCellAnswerForTheHost) {
    TOpenCellFixture f;
    f.Table->SetBestWidth(300);
    f.Host->FormatDocument();
    f.Table->EditCell(0, 0);
    ASSERT_TRUE(f.Editor());
    EXPECT_EQ(f.Editor()->Perform(EM_CANUNDO, 0, 0), 1);
    EXPECT_EQ(f.Editor()->Perform(EM_CANREDO, 0, 0), 0);
    f.Host->Undo();
    PumpEvents();
    ASSERT_EQ(f.Table->BestWidth, 0);
    f.Table->EditCell(0, 0);
    ASSERT_TRUE(f.Editor());
    EXPECT_EQ(f.Editor()->Perform(EM_CANREDO, 0, 0), 1);
    EXPECT_EQ(f.Editor()->Perform(EM_REDO, 0, 0), 1);
    PumpEvents();
    EXPECT_EQ(f.Table->BestWidth, 300);
    f.ExpectSound("after the redo");
}

// Typing in an open cell that the host scrolled away brings it back into
// the host's view: the editor itself does not scroll.
TEST(RVTableOpenCell, TypingInACellScrolledOutOfViewScrollsTheHost) {
    TOpenCellFixture f;
    for (int i = 0; i < 60; ++i)
        f.Data().AddTextItem("a line below the table", 0, 0);
    f.Host->FormatDocument();
    f.TypeInto(1, 1, "x");
    f.Host->ScrollTo(600);
    PumpEvents();
    ASSERT_LT(f.Editor()->Top() + f.Editor()->Height(), 0);
    QTest::keyClicks(f.Editor()->Widget(), "y");
    PumpEvents();
    EXPECT_LT(f.Host->VScrollPosition(), 600);
    EXPECT_GE(f.Editor()->Top(), 0);
    EXPECT_LE(f.Editor()->Top() + f.Editor()->Height(), f.Host->ClientHeight());
    EXPECT_EQ(f.Editor()->VScrollPosition(), 0);
    f.ExpectSound("after typing");
}

// A note typed into an open cell is numbered with the host's notes: it
// joins the host's sequence list, and the document stays sound after the
// cell closes and through undo.
TEST(RVTableOpenCell, ANoteInsertedIntoAnOpenCellJoinsTheHostsNotes) {
    TOpenCellFixture f;
    f.TypeInto(1, 0, "x");
    auto note = std::make_unique<TRVFootnoteItemInfo>(f.Editor()->EditData(), 0, 1, false);
    note->Document->AddTextItem("n", 0, 0);
    // As the control's insertion does.
    TRVEditRVData& cell = *f.Editor()->EditData();
    cell.BeginUndoGroup(rvutInsert);
    AnsiString text, split;
    ASSERT_TRUE(cell.InsertItemAtCaret(std::move(note), text, false, false, false, split));
    cell.Changed();
    f.ExpectSound("with the note in the open cell");
    EXPECT_EQ(f.Data().GetSeqList(false) ? f.Data().GetSeqList(false)->Count() : 0, 1);
    f.Table->DestroyInplaceEditor(true);
    PumpEvents();
    f.ExpectSound("after the cell closed");
    f.UndoAll();
    EXPECT_EQ(f.Grid(), "a b c d");
}

// The areas of a widget's paint events.
class TPaintRecorder : public QObject {
public:
    QRegion Painted;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(Event)->region();
        return QObject::eventFilter(Watched, Event);
    }
};

// A word of a closed cell marked by live spelling is repainted where it
// lies on the host, also after the mouse went over the table.
TEST(RVTableOpenCell, AWordMarkedInAClosedCellIsRepaintedWhereItLies) {
    TManualTimers timers;
    TOpenCellFixture f;
    TRVTableCellData& cell = *f.Table->GetCell(1, 1);
    cell.Clear();
    cell.AddTextItem("badd", 0, 0);
    f.Host->FormatDocument();
    PumpEvents();
    int left = 0, top = 0;
    ASSERT_TRUE(f.Data().GetItemClientCoords(1, left, top));
    int d = 0;
    ASSERT_TRUE(cell.GetItemFirstDrawItem(0, d));
    const TRVDrawLineInfo& at = *cell.DrawItems[d];
    const QRect word(left + cell.CellLeft + f.Table->CellHPadding + at.Left,
                     top + cell.CellTop + f.Table->CellVPadding + cell.GetVShift() + at.Top, at.Width,
                     at.Height);
    f.Host->OnSpellingCheck = [](TObject*, const AnsiString& Word, int, bool& Misspelled) {
        Misspelled = Word == "badd";
    };
    ASSERT_TRUE(f.Host->StartLiveSpelling());
    PumpEvents();
    // The pointer over another cell, after the last paint.
    const QPoint over(left + f.Table->GetCell(0, 0)->CellLeft + 20,
                      top + f.Table->GetCell(0, 0)->CellTop + 5);
    f.Host->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(over.x(), over.y()));
    TPaintRecorder recorder;
    f.Host->Widget()->installEventFilter(&recorder);
    TRVLiveSpelling& spelling = f.Host->RVData()->LiveSpelling();
    for (int i = 0; i < 3; ++i) {
        timers.Advance(RVLiveSpellingInterval);
        spelling.WaitForWorker();
        timers.Advance(RVLiveSpellingInterval);
        PumpEvents();
    }
    f.Host->Widget()->removeEventFilter(&recorder);
    int start = 0, length = 0;
    ASSERT_TRUE(cell.GetItem(0)->FindMisspellingAt(1, start, length));
    EXPECT_TRUE(recorder.Painted.contains(word))
        << "painted " << recorder.Painted.boundingRect().x() << "," << recorder.Painted.boundingRect().y()
        << " " << recorder.Painted.boundingRect().width() << "x" << recorder.Painted.boundingRect().height();
    f.ExpectSound("after the marking");
}

// Live spelling reaches an open cell: a flagged word typed into it is
// marked while the cell is open, keeps its mark when the cell closes, and
// loses it when the typing is undone, in the cell or from the host.
TEST(RVTableOpenCell, AWordTypedIntoAnOpenCellIsSpellChecked) {
    for (bool undoInCell : {true, false}) {
        SCOPED_TRACE(undoInCell ? "undone in the open cell" : "undone from the host after closing");
        TManualTimers timers;
        TOpenCellFixture f;
        f.Host->OnSpellingCheck = [](TObject*, const AnsiString& Word, int, bool& Misspelled) {
            Misspelled = Word == "badd";
        };
        ASSERT_TRUE(f.Host->StartLiveSpelling());
        TRVLiveSpelling& spelling = f.Host->RVData()->LiveSpelling();
        auto settle = [&] {
            for (int i = 0; i < 3; ++i) {
                timers.Advance(RVLiveSpellingInterval);
                spelling.WaitForWorker();
                timers.Advance(RVLiveSpellingInterval);
                PumpEvents();
            }
        };
        settle();
        f.TypeInto(1, 0, "badd ");
        settle();
        auto marked = [&](int Pos) {
            const TCustomRVData& cell = *f.Table->GetCell(1, 0)->GetRVData();
            int start = 0, length = 0;
            return cell.ItemCount() > 0 && cell.GetItem(0)->FindMisspellingAt(Pos, start, length)
                       ? std::to_string(start) + "+" + std::to_string(length)
                       : std::string("none");
        };
        ASSERT_EQ(f.Grid(), "a b badd c d");
        EXPECT_EQ(marked(2), "1+4");
        EXPECT_EQ(marked(6), "none");
        if (undoInCell) {
            for (int i = 0; i < 10 && f.Editor()->CanUndo(); ++i)
                f.Editor()->Undo();
            settle();
            EXPECT_EQ(f.Grid(), "a b c d");
            EXPECT_EQ(marked(1), "none");
            f.Table->DestroyInplaceEditor(true);
            settle();
        } else {
            f.Table->DestroyInplaceEditor(true);
            settle();
            ASSERT_EQ(f.Edited(), "closed");
            EXPECT_EQ(marked(2), "1+4");
            f.UndoAll();
            settle();
        }
        EXPECT_EQ(f.Grid(), "a b c d");
        EXPECT_EQ(marked(1), "none");
        f.ExpectSound("after the undo");
    }
}

// A printout that cuts a cell over four pages leaves three breaks in it:
// the window shows them with the cell closed, open, and open in a view
// scrolled since, where the editor stays over its cell.
TEST(RVTableOpenCell, AnOpenCellShowsThePageBreaksInsideIt) {
    TOpenCellFixture f(1, 1);
    f.Form.SetBounds(40, 40, 600, 700);
    f.Host->SetOptions(f.Host->Options() | rvoShowPageBreaks);
    TRVTableCellData& cell = *f.Table->GetCell(0, 0);
    cell.Clear();
    for (int i = 0; i < 30; ++i)
        cell.AddTextItem("line " + IntToStr(i), 0, 0);
    for (int i = 0; i < 30; ++i)
        f.Data().AddTextItem("after " + IntToStr(i), 0, 0);
    f.Host->FormatDocument();
    PumpEvents();
    TRecordingPrinter printer;
    TRVPrint print(nullptr);
    print.SetMarginsMM(20, 20, 130, 130);
    print.AssignSource(f.Data());
    print.FormatPages();
    auto breaks = std::make_unique<TRVSoftPageBreakList>();
    for (const TRVPageStartPlace& place : print.SoftPageBreaks()) {
        auto* info = new TRVSoftPageBreakInfo;
        info->ItemNo = place.ItemNo;
        info->Offs = place.Offset;
        info->ExtraData = place.ExtraData;
        breaks->Add(info);
    }
    f.Data().SoftPageBreaks = std::move(breaks);
    RecordItemSoftPageBreaks(print.PrintableRV->RVData(), f.Data());
    ASSERT_TRUE(cell.SoftPageBreaks);
    ASSERT_EQ(cell.SoftPageBreaks->Count(), 3);
    std::vector<int> cellBreaks;
    for (int b = 0; b < cell.SoftPageBreaks->Count(); ++b)
        cellBreaks.push_back(cell.SoftPageBreaks->Get(b)->ItemNo);

    // The items of the cell's document that the window marks with a break.
    auto paint = [&] {
        std::vector<int> drawn;
        f.Style->OnDrawPageBreak = [&](TRVStyle* Style, TCanvas&, int, int, TRVPageBreakType Type, TObject*,
                                       bool&) {
            TRVTableInplaceEdit* editor = f.Editor();
            if (Type == rvpbSoftPageBreak &&
                (Style->RVData == &cell || (editor && Style->RVData == editor->EditData())))
                drawn.push_back(Style->ItemNo);
        };
        f.Host->Widget()->grab();
        f.Style->OnDrawPageBreak = nullptr;
        return drawn;
    };
    struct TCase {
        const char* Name;
        bool Open;
        int Scroll;
    };
    const TCase cases[] = {{"closed", false, 0}, {"open", true, 0}, {"open after scrolling", true, 5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Open) {
            f.Table->EditCell(0, 0);
            ASSERT_TRUE(f.Editor());
        }
        f.Host->ScrollTo(c.Scroll);
        PumpEvents();
        ASSERT_EQ(f.Host->VScrollPosition(), c.Scroll);
        EXPECT_EQ(paint(), cellBreaks);
        if (c.Open) {
            int left = 0, top = 0;
            f.Data().GetItemClientCoords(1, left, top);
            EXPECT_EQ(f.Editor()->Top(), top + cell.CellTop + cell.GetVShift());
        }
        f.ExpectSound(c.Name);
        f.Table->DestroyInplaceEditor(true);
    }
}

namespace {

// A pad above the editor that the mouse drags things from.
class TDragSourcePad : public TCustomControl {
public:
    explicit TDragSourcePad(TForm* Form) : TCustomControl(Form) {
        SetParent(Form);
        SetAlign(TAlign::alTop);
        SetHeight(30);
        SetDragMode(TDragMode::dmAutomatic);
        OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; };
    }
};

// What the host's handlers hear, in the host's client coordinates.
struct THostEventLog {
    std::vector<std::string> Lines;
    void Listen(TZoroZudoEdit& Host, TObject* Pad) {
        auto at = [](int X, int Y) { return " " + std::to_string(X) + "," + std::to_string(Y); };
        Host.OnRVMouseDown = [this, &Host, at](TObject* Sender, TMouseButton, TShiftState, int ItemNo, int X,
                                               int Y) {
            Lines.push_back(std::string(Sender == &Host ? "" : "other ") + "down item " +
                            std::to_string(ItemNo) + at(X, Y));
        };
        Host.OnRVMouseUp = [this, &Host, at](TObject* Sender, TMouseButton, TShiftState, int ItemNo, int X,
                                             int Y) {
            Lines.push_back(std::string(Sender == &Host ? "" : "other ") + "up item " +
                            std::to_string(ItemNo) + at(X, Y));
        };
        Host.OnMouseMove = [this, &Host, at](TObject* Sender, TShiftState, int X, int Y) {
            Lines.push_back(std::string(Sender == &Host ? "" : "other ") + "move" + at(X, Y));
        };
        Host.OnDragOver = [this, at, Pad](TObject*, TObject* Source, int X, int Y, TDragState State,
                                          bool& Accept) {
            const char* states[] = {"enter", "leave", "move"};
            Lines.push_back(std::string("over ") + states[int(State)] + (Source == Pad ? " from pad" : "") +
                            at(X, Y));
            Accept = true;
        };
        Host.OnDragDrop = [this, at, Pad](TObject*, TObject* Source, int X, int Y) {
            Lines.push_back(std::string("drop") + (Source == Pad ? " from pad" : "") + at(X, Y));
        };
        Host.OnEndDrag = [this, at, Pad](TObject*, TObject* Target, int X, int Y) {
            Lines.push_back(std::string("end") + (Target == Pad ? " on pad" : "") + at(X, Y));
        };
    }
};

} // namespace

// The mouse in an open cell: the host hears a press and a release over
// its table's item, a move, and a drag over the cell and its drop, each at
// the host's point, once; a press in a cell of a nested table reaches the
// outermost host with the outer table's item.
TEST(RVTableOpenCell, TheHostHearsTheMouseAndDragsInAnOpenCell) {
    struct TCase {
        const char* Name;
        bool Nested;
        // Acts in the open cell's editor at P (its client point); Pad is the
        // other control of a drag.
        std::function<void(TRVTableInplaceEdit& Editor, QPoint P, TDragSourcePad& Pad)> Act;
        // The lines the host hears; "@" stands for P in the host's client
        // coordinates ("@-2" and "@+10" for points beside it, "@pad" for
        // the pad's point of the drag).
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"a click",
         false,
         [](TRVTableInplaceEdit& Editor, QPoint P, TDragSourcePad&) {
             QTest::mousePress(Editor.Widget(), Qt::LeftButton, {}, P);
             QTest::mouseRelease(Editor.Widget(), Qt::LeftButton, {}, P);
         },
         {"down item 1 @", "up item 1 @"}},
        {"a right click",
         false,
         [](TRVTableInplaceEdit& Editor, QPoint P, TDragSourcePad&) {
             QTest::mousePress(Editor.Widget(), Qt::RightButton, {}, P);
             QTest::mouseRelease(Editor.Widget(), Qt::RightButton, {}, P);
         },
         {"down item 1 @", "up item 1 @"}},
        {"a move",
         false,
         [](TRVTableInplaceEdit& Editor, QPoint P, TDragSourcePad&) { QTest::mouseMove(Editor.Widget(), P); },
         {"move @"}},
        {"a drag inside the cell, whose moves the host takes itself",
         false,
         [](TRVTableInplaceEdit& Editor, QPoint P, TDragSourcePad&) {
             QTest::mousePress(Editor.Widget(), Qt::LeftButton, {}, P);
             PumpEvents();
             QTest::mouseMove(Editor.Widget(), P + QPoint(10, 0));
             QTest::mouseRelease(Editor.Widget(), Qt::LeftButton, {}, P + QPoint(10, 0));
         },
         {"down item 1 @", "move @+10", "up item 1 @+10"}},
        {"a drop from another control",
         false,
         [](TRVTableInplaceEdit& Editor, QPoint P, TDragSourcePad& Pad) {
             QTest::mousePress(Pad.Widget(), Qt::LeftButton, {}, QPoint(10, 10));
             QTest::mouseMove(Pad.Widget(), QPoint(20, 20));
             PumpEvents();
             QTest::mouseMove(Editor.Widget(), P - QPoint(2, 0));
             PumpEvents();
             QTest::mouseMove(Editor.Widget(), P);
             PumpEvents();
             QTest::mouseRelease(Editor.Widget(), Qt::LeftButton, {}, P);
         },
         {"over enter from pad @-2", "over move from pad @", "over leave from pad @", "drop from pad @"}},
        {"a drag from the cell dropped on another control",
         false,
         [](TRVTableInplaceEdit& Editor, QPoint P, TDragSourcePad& Pad) {
             QTest::mousePress(Editor.Widget(), Qt::LeftButton, {}, P);
             PumpEvents();
             Editor.BeginDrag(true);
             QTest::mouseMove(Pad.Widget(), QPoint(20, 10));
             PumpEvents();
             QTest::mouseRelease(Pad.Widget(), Qt::LeftButton, {}, QPoint(20, 10));
         },
         {"down item 1 @", "over enter @", "over leave @pad", "end on pad @pad"}},
        {"a click in a nested table's cell",
         true,
         [](TRVTableInplaceEdit& Editor, QPoint P, TDragSourcePad&) {
             QTest::mousePress(Editor.Widget(), Qt::LeftButton, {}, P);
             QTest::mouseRelease(Editor.Widget(), Qt::LeftButton, {}, P);
         },
         {"down item 1 @", "up item 1 @"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenCellFixture f;
        auto* pad = new TDragSourcePad(&f.Form);
        TRVTableInplaceEdit* editor = nullptr;
        if (c.Nested) {
            TRVTableCellData& outerCell = *f.Table->GetCell(0, 1);
            auto nested = std::make_unique<TRVTableItemInfo>(1, 2, &outerCell);
            TRVTableItemInfo* inner = nested.get();
            for (int col = 0; col < 2; ++col) {
                inner->GetCell(0, col)->Clear();
                inner->GetCell(0, col)->AddTextItem("inner", 0, 0);
            }
            outerCell.AddItem("", std::move(nested));
            f.Host->FormatDocument();
            inner->EditCell(0, 1);
            editor = dynamic_cast<TRVTableInplaceEdit*>(inner->InplaceEditor);
        } else {
            f.Host->FormatDocument();
            f.Table->EditCell(1, 1);
            editor = f.Editor();
        }
        ASSERT_TRUE(editor);
        PumpEvents();
        THostEventLog log;
        log.Listen(*f.Host, pad);
        QWidget* widget = editor->Widget();
        const QPoint p(6, widget->height() / 2);
        auto fromPad = [&](QPoint At) {
            const QPoint h = f.Host->Widget()->mapFromGlobal(pad->Widget()->mapToGlobal(At));
            return std::to_string(h.x()) + "," + std::to_string(h.y());
        };
        auto host = [&](QPoint At) {
            const QPoint h = f.Host->Widget()->mapFromGlobal(widget->mapToGlobal(At));
            return std::to_string(h.x()) + "," + std::to_string(h.y());
        };
        c.Act(*editor, p, *pad);
        PumpEvents();
        std::vector<std::string> expected;
        for (std::string line : c.Expected) {
            if (std::size_t at = line.find("@pad"); at != std::string::npos)
                line.replace(at, 4, fromPad(QPoint(20, 10)));
            else if (std::size_t at = line.find("@-2"); at != std::string::npos)
                line.replace(at, 3, host(p - QPoint(2, 0)));
            else if (std::size_t at = line.find("@+10"); at != std::string::npos)
                line.replace(at, 4, host(p + QPoint(10, 0)));
            else if (std::size_t at = line.find('@'); at != std::string::npos)
                line.replace(at, 1, host(p));
            expected.push_back(line);
        }
        EXPECT_EQ(log.Lines, expected);
        f.ExpectSound(c.Name);
    }
}

// The click that opens a cell is told once: the host tells the press, the
// cell's editor, which takes it, the release.
TEST(RVTableOpenCell, TheClickThatOpensACellIsToldOnce) {
    TOpenCellFixture f;
    THostEventLog log;
    log.Listen(*f.Host, nullptr);
    const QPoint at = OpenCellPoint(f, 1, 1, 6);
    QTest::mouseClick(f.Host->Widget(), Qt::LeftButton, {}, at);
    PumpEvents();
    ASSERT_EQ(f.Edited(), "1,1");
    const std::string point = " " + std::to_string(at.x()) + "," + std::to_string(at.y());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"down item 1" + point, "up item 1" + point}));
    f.ExpectSound("after the click");
}

namespace {

// A handler that says whose it is.
struct THandlerMark {
    int Id;
    template <class... TArgs> void operator()(TArgs&&...) const {}
};

struct THandlerCase {
    const char* Name;
    std::function<void(TCustomZoroZudoEdit&, int Id)> Set;
    // The mark's Id, -1 for any other handler or none.
    std::function<int(TCustomZoroZudoEdit&)> Owner;
};

template <class TGet> THandlerCase HandlerCase(const char* Name, TGet Get) {
    return {Name, [Get](TCustomZoroZudoEdit& E, int Id) { Get(E) = THandlerMark{Id}; },
            [Get](TCustomZoroZudoEdit& E) {
                const THandlerMark* mark = Get(E).template target<THandlerMark>();
                return mark ? mark->Id : -1;
            }};
}

#define HANDLER(Member)                                                                                      \
    HandlerCase(                                                                                             \
        #Member, [](TCustomZoroZudoEdit & E) -> auto& { return E.Member; })

} // namespace

// An open cell answers its host's events as the host does: it takes every
// application handler the host has, the viewer's and the editor's, and
// keeps only its change, changing and caret-out events and the item mouse
// events it passes on to the host.
TEST(RVTableOpenCell, AnOpenCellTakesItsHostsHandlers) {
    const THandlerCase taken[] = {
        HANDLER(OnSaveComponentToFile),
        HANDLER(OnSaveItemToFile),
        HANDLER(OnParagraphHtmlCode),
        HANDLER(OnURLNeeded),
        HANDLER(OnSelect),
        HANDLER(OnImportPicture),
        HANDLER(OnRVRightClick),
        HANDLER(OnRVFPictureNeeded),
        HANDLER(OnRVFImageListNeeded),
        HANDLER(OnRVFControlNeeded),
        HANDLER(OnRVDblClick),
        HANDLER(OnJump),
        HANDLER(OnRVMouseMove),
        HANDLER(OnCopy),
        HANDLER(OnControlAction),
        HANDLER(OnItemAction),
        HANDLER(OnClick),
        HANDLER(OnKeyDown),
        HANDLER(OnKeyUp),
        HANDLER(OnKeyPress),
        HANDLER(OnHTMLSaveImage),
        HANDLER(OnSaveImage2),
        HANDLER(OnDblClick),
        HANDLER(OnItemHint),
        HANDLER(OnReadHyperlink),
        HANDLER(OnStyleConversion),
        HANDLER(OnParaStyleConversion),
        HANDLER(OnPaste),
        HANDLER(OnItemTextEdit),
        HANDLER(OnCurParaStyleChanged),
        HANDLER(OnCurTextStyleChanged),
        HANDLER(OnCaretMove),
        HANDLER(OnDropFiles),
        HANDLER(OnOleDrop),
        HANDLER(OnOleDragEnter),
        HANDLER(OnOleDragOver),
        HANDLER(OnOleDragLeave),
        HANDLER(OnDrawCustomCaret),
        HANDLER(OnMeasureCustomCaret),
        HANDLER(OnItemResize),
    };
    const THandlerCase kept[] = {HANDLER(OnChange), HANDLER(OnChanging), HANDLER(OnCaretGetOut),
                                 HANDLER(OnRVMouseDown), HANDLER(OnRVMouseUp)};
    TOpenCellFixture f;
    int id = 0;
    for (const THandlerCase& c : taken)
        c.Set(*f.Host, ++id);
    for (const THandlerCase& c : kept)
        c.Set(*f.Host, ++id);
    f.Table->EditCell(0, 1);
    ASSERT_TRUE(f.Editor());
    id = 0;
    for (const THandlerCase& c : taken)
        EXPECT_EQ(c.Owner(*f.Editor()), ++id) << c.Name << " is not the host's";
    for (const THandlerCase& c : kept)
        EXPECT_NE(c.Owner(*f.Editor()), ++id) << c.Name << " is the host's";
    f.Table->DestroyInplaceEditor(true);
}

// The host's handlers work in an open cell: a picture stored by name in
// RVF inserted there comes from the host's handler and shows in the
// window; keys typed there reach the host's key events.
TEST(RVTableOpenCell, AnOpenCellAsksItsHostForPicturesAndTellsItsKeys) {
    TOpenCellFixture f;
    // The RVF of a red picture stored by its name alone.
    TRVMemoryStream rvf;
    {
        TZoroZudo source(nullptr);
        source.SetStyle(f.Style.get());
        auto picture = std::make_unique<TRVGraphicItemInfo>(source.RVData());
        picture->Image = std::make_unique<TRVBitmapImage>(30, 12);
        source.RVData()->AddItemAsIs("logo", std::move(picture));
        source.Settings().RVFOptions = RVDefaultRVFOptions & ~TRVFOptions(rvfoSavePicturesBody);
        ASSERT_TRUE(source.SaveRvf(rvf, false));
    }
    std::vector<std::string> asked;
    f.Host->OnRVFPictureNeeded = [&](TObject*, const AnsiString& Name, const TRVTag&,
                                     std::unique_ptr<TRVGraphic>& Graphic) {
        asked.push_back(Name);
        auto red = std::make_unique<TRVBitmapImage>(30, 12);
        red->Fill(clRed);
        Graphic = std::move(red);
    };
    std::string keys;
    f.Host->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
        keys += "down " + std::to_string(Key) + " ";
    };
    f.Host->OnKeyPress = [&](TObject*, char& Key) { keys += std::string("press ") + Key + " "; };

    f.Table->EditCell(0, 1);
    ASSERT_TRUE(f.Editor());
    f.Editor()->SetFocus();
    rvf.SetPosition(0);
    f.Editor()->InsertRVFFromStream(rvf);
    PumpEvents();
    EXPECT_EQ(asked, std::vector<std::string>{"logo"});
    const QImage shown = f.Host->Widget()->grab().toImage();
    QWidget* editor = f.Editor()->Widget();
    const QRect cell(f.Host->Widget()->mapFromGlobal(editor->mapToGlobal(QPoint(0, 0))), editor->size());
    int red = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            red += shown.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_EQ(red, 30 * 12) << "the picture in the open cell's window";

    QTest::keyClick(editor, Qt::Key_X);
    PumpEvents();
    EXPECT_EQ(keys, "down 88 press x ");
    f.Table->DestroyInplaceEditor(true);
    EXPECT_EQ(f.Grid(), "a logo|xb c d");
    f.ExpectSound("after the insertion");
}

// What an open cell's editor takes from its host's settings.
TEST(RVTableOpenCell, AnOpenCellTakesItsHostsSettings) {
    struct TCase {
        const char* Name;
        std::function<void(TCustomZoroZudoEdit&)> Set;
        std::function<std::string(const TCustomZoroZudoEdit&)> Get;
    };
    const TCase cases[] = {
        {"direction", [](TCustomZoroZudoEdit& E) { E.SetBiDiMode(rvbdRightToLeft); },
         [](const TCustomZoroZudoEdit& E) { return std::to_string(int(E.BiDiMode())); }},
        {"the side of the bar", [](TCustomZoroZudoEdit& E) { E.SetBiDiMode(rvbdRightToLeft); },
         [](const TCustomZoroZudoEdit& E) { return std::string(E.ScrollBarOnLeft() ? "left" : "right"); }},
        {"cursor", [](TCustomZoroZudoEdit& E) { E.Settings().Cursor = crHandPoint; },
         [](const TCustomZoroZudoEdit& E) { return std::to_string(E.Settings().Cursor); }},
        {"delimiters", [](TCustomZoroZudoEdit& E) { E.Settings().Delimiters = " .;"; },
         [](const TCustomZoroZudoEdit& E) { return std::string(E.Settings().Delimiters); }},
        {"text styles read", [](TCustomZoroZudoEdit& E) { E.Settings().RVFTextStylesReadMode = rvf_sIgnore; },
         [](const TCustomZoroZudoEdit& E) {
             return std::to_string(int(E.Settings().RVFTextStylesReadMode));
         }},
        {"paragraph styles read",
         [](TCustomZoroZudoEdit& E) { E.Settings().RVFParaStylesReadMode = rvf_sInsertMap; },
         [](const TCustomZoroZudoEdit& E) {
             return std::to_string(int(E.Settings().RVFParaStylesReadMode));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenCellFixture f;
        c.Set(*f.Host);
        f.Host->FormatDocument();
        f.Table->EditCell(0, 0);
        ASSERT_TRUE(f.Editor());
        EXPECT_EQ(c.Get(*f.Editor()), c.Get(*f.Host));
        f.Table->DestroyInplaceEditor(true);
    }
}

// A cell of a right-to-left editor reads right to left open as closed: its
// mixed line is drawn where the closed cell drew it.
TEST(RVTableOpenCell, AnOpenCellOfARightToLeftEditorDrawsItsLineWhereTheClosedCellDid) {
    TOpenCellFixture f;
    TFontInfo& text = *f.Style->TextStyles().Add();
    text.FontName = "Arial";
    text.Size = 14;
    text.Unicode = true;
    TRVTableCellData& cell = *f.Table->GetCell(0, 0);
    cell.Clear();
    // abc שלום 12
    cell.AddWideTextTag(u"abc \u05E9\u05DC\u05D5\u05DD 12", 1, 0, 0);
    cell.BestWidth = 200;
    f.Host->SetBiDiMode(rvbdRightToLeft);
    f.Host->FormatDocument();
    PumpEvents();
    const QImage closed = f.Host->Widget()->grab().toImage();
    f.Table->EditCell(0, 0);
    ASSERT_TRUE(f.Editor());
    PumpEvents();
    const QImage open = f.Host->Widget()->grab().toImage();
    QWidget* editor = f.Editor()->Widget();
    // The editor's edges lie over the cell's grid lines, which only the
    // closed cell draws.
    const QRect box =
        QRect(f.Host->Widget()->mapFromGlobal(editor->mapToGlobal(QPoint(0, 0))), editor->size())
            .adjusted(2, 2, -2, -2);
    // Columns that differ, the caret's aside.
    const TRect caret = f.Editor()->ShownCaret();
    std::set<int> changed;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (open.pixel(x, y) != closed.pixel(x, y) &&
                !(x - box.left() + 2 >= caret.Left - 1 && x - box.left() + 2 <= caret.Right))
                changed.insert(x);
    EXPECT_TRUE(changed.empty()) << changed.size() << " columns moved, the first at "
                                 << (changed.empty() ? 0 : *changed.begin() - box.left() + 2);
    f.Table->DestroyInplaceEditor(true);
    f.ExpectSound("after closing");
}

// RVF inserted into an open cell treats the styles it carries as the host
// asks: merged, its red text shows red; ignored, the host's own style of
// that number draws it.
TEST(RVTableOpenCell, RvfInsertedIntoAnOpenCellReadsItsStylesAsTheHostAsks) {
    struct TCase {
        TRVFReaderStyleMode Mode;
        int Styles;
        bool Red;
    } cases[] = {{rvf_sIgnore, 2, false}, {rvf_sInsertMerge, 3, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mode == rvf_sIgnore ? "ignored" : "merged");
        TOpenCellFixture f;
        f.Style->TextStyles().Add()->Assign(f.Style->TextStyles()[0]);
        f.Host->Settings().RVFTextStylesReadMode = c.Mode;
        // "RED" in a bold red style of its own document.
        TRVMemoryStream rvf;
        {
            TRVStyle own(nullptr);
            own.TextStyles().Clear();
            own.TextStyles().Add()->Assign(f.Style->TextStyles()[0]);
            own.TextStyles().Add()->Assign(f.Style->TextStyles()[0]);
            TFontInfo& red = *own.TextStyles()[1];
            red.Color = clRed;
            red.Size = 16;
            red.Style = fsBold;
            TZoroZudo source(nullptr);
            source.SetStyle(&own);
            source.RVData()->AddTextItem("RED", 1, 0);
            source.Settings().RVFOptions = RVDefaultRVFOptions | rvfoSaveTextStyles;
            ASSERT_TRUE(source.SaveRvf(rvf, false));
        }
        f.Table->EditCell(0, 1);
        ASSERT_TRUE(f.Editor());
        rvf.SetPosition(0);
        f.Editor()->InsertRVFFromStream(rvf);
        PumpEvents();
        EXPECT_EQ(f.Style->TextStyles().Count(), c.Styles);
        const QImage shown = f.Host->Widget()->grab().toImage();
        QWidget* editor = f.Editor()->Widget();
        const QRect cell(f.Host->Widget()->mapFromGlobal(editor->mapToGlobal(QPoint(0, 0))), editor->size());
        int red = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                red += shown.pixelColor(x, y) == QColor(Qt::red);
        EXPECT_EQ(red > 20, c.Red) << red << " red pixels in the open cell";
        f.Table->DestroyInplaceEditor(true);
        f.ExpectSound("after the insertion");
    }
}
