// The instruction window on a real X server with an instruction a word
// processor wrote: a document of its own format with a PNG picture, a JPEG
// picture and a drawing of shapes (a green rectangle with text and a line),
// saved by the word processor as the program's Instr.rtf, which holds the
// shapes with no picture of them; and pictures the word processor floats,
// which it writes as picture frames, and text frames, one holding a
// picture. The pictures, the drawing and the frames' words are looked for
// in the box's pixels on the screen; copies are read from the system's
// clipboard by another program, and the word processor reads them back
// with their words and their pictures' sizes. A table wider than the box is
// scrolled to with the box's horizontal bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <vector>

#include "ScreenDriver.h"
#include "app/Instr_Frm.h"
#include "platform/canvas/Metafile.h"
#include "platform/canvas/PngCodec.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/Module.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVFuncs.h"
#include "richtext/engine/text/RVUni.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFImport.h"
#include "support/OfficeConvert.h"
#include "support/OutsideProgram.h"
#include "support/PictureSamples.h"
#include "support/TestSupport.h"

namespace {

struct TColourCase {
    const char* Name;
    const char* Format; // as Qt writes it
    const char* Mime;
    QColor Colour;
};

const QColor kRectangle(0, 160, 0);

const TColourCase kPictures[] = {
    {"PNG", "PNG", "image/png", QColor(220, 0, 0)},
    {"JPEG", "JPEG", "image/jpeg", QColor(0, 40, 220)},
};

QByteArray PictureBytes(const TColourCase& Case) {
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Case.Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, Case.Format, 100);
    return bytes;
}

// A flat document of the word processor's own format.
std::string OfficeDocument() {
    std::string pictures;
    for (const TColourCase& c : kPictures)
        pictures += std::string("<text:p>") + c.Name +
                    ":<draw:frame text:anchor-type=\"as-char\" svg:width=\"3cm\" svg:height=\"1.5cm\">"
                    "<draw:image draw:mime-type=\"" +
                    c.Mime + "\"><office:binary-data>" + PictureBytes(c).toBase64().toStdString() +
                    "</office:binary-data></draw:image></draw:frame></text:p>\n";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#00a000" draw:stroke="solid" svg:stroke-color="#000000"/></style:style>
<style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:stroke="solid" svg:stroke-color="#000000"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p>Первый абзац инструкции.</text:p>
)" + pictures +
           R"(<text:p><draw:rect draw:style-name="gr1" text:anchor-type="as-char" svg:width="4cm" svg:height="1.5cm"><text:p>Текст в рамке</text:p></draw:rect></text:p>
<text:p><draw:line draw:style-name="gr2" text:anchor-type="as-char" svg:x1="0cm" svg:y1="0cm" svg:x2="5cm" svg:y2="0cm"/></text:p>
<text:p>Последний абзац.</text:p>
</office:text></office:body></office:document>
)";
}

// The word processor's Instr.rtf in Folder; false, the test failed, when
// it made none.
bool MakeInstruction(const std::string& Folder) {
    std::ofstream(Folder + "Instr.fodt") << OfficeDocument();
    return ConvertByOffice(Folder, "Instr.fodt", "rtf");
}

std::string BoxText(TInstr_Form* Form) {
    TRVMemoryStream stream;
    Form->Instr_RichEdit->SaveTextStreamW("", stream, 80, false, false);
    const std::u16string text(reinterpret_cast<const char16_t*>(stream.Memory()),
                              std::size_t(stream.Size()) / 2);
    return QString::fromStdU16String(text).toStdString();
}

// The pixels of Image near Colour.
int PixelsNear(const QImage& Image, QColor Colour) {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QColor c = Image.pixelColor(x, y);
            if (std::abs(c.red() - Colour.red()) < 40 && std::abs(c.green() - Colour.green()) < 40 &&
                std::abs(c.blue() - Colour.blue()) < 40)
                ++n;
        }
    return n;
}

// The rows of Image with a run of at least Length dark pixels.
std::vector<int> LongDarkRowsAt(const QImage& Image, int Length) {
    std::vector<int> rows;
    for (int y = 0; y < Image.height(); ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < Image.width(); ++x) {
            run = qGray(Image.pixel(x, y)) < 100 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= Length) rows.push_back(y);
    }
    return rows;
}

int LongDarkRows(const QImage& Image, int Length) {
    return int(LongDarkRowsAt(Image, Length).size());
}

// Whether a column of Image is dark all the way from row Top to Bottom.
bool DarkColumnBetween(const QImage& Image, int Top, int Bottom) {
    for (int x = 0; x < Image.width(); ++x) {
        int y = Top;
        while (y <= Bottom && qGray(Image.pixel(x, y)) < 100)
            ++y;
        if (y > Bottom) return true;
    }
    return false;
}

int gResult = -1;
bool gLooked = false;

TEST(InstructionOnScreen, AWordProcessorsPicturesShowAndItsShapesAreTold) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder folder;
    if (!HasProgram("soffice")) GTEST_SKIP() << "no word processor to write the instruction";
    if (!MakeInstruction(folder.Path())) return;
    SetModuleFileNameOverride(folder.Path() + "Luvora");
    TScreenDriver driver;
    const int result = driver.Run(
        [] {
            Application->Initialize();
            gResult = ShowInstruction("Начать тестирование"_cp);
            // The program goes on, as it does after the window, until the
            // script has looked.
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::duration<double>(20 * TScreenDriver::Patience());
            while (!gLooked && std::chrono::steady_clock::now() < until)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return 0;
        },
        [&](TScreenDriver& D) {
            auto* form = D.WaitForWindow<TInstr_Form>("the instruction");
            D.Settle();
            const std::string text = D.OnGui<std::string>([&] { return BoxText(form); });
            for (const char* words : {"Первый абзац инструкции.", "Последний абзац."})
                EXPECT_NE(text.find(words), std::string::npos) << words << " in:\n" << text;
            // Everything was shown: no notice.
            EXPECT_EQ(text.find("Инструкция"), std::string::npos) << text;
            const int pictures = D.OnGui<int>([&] {
                TCustomRVData& data = *form->Instr_RichEdit->RVData();
                int n = 0;
                for (int i = 0; i < data.ItemCount(); ++i)
                    n += dynamic_cast<TRVGraphicItemInfo*>(&data.LiveItem(i)) != nullptr;
                return n;
            });
            EXPECT_EQ(pictures, 4) << "two pictures, the rectangle and the line";
            QImage box;
            D.OnGui([&] {
                QWidget* w = form->Instr_RichEdit->Widget();
                const QPoint at = w->mapToGlobal(QPoint(0, 0));
                box = QApplication::primaryScreen()
                          ->grabWindow(0, at.x(), at.y(), w->width(), w->height())
                          .toImage();
            });
            D.Picture("instruction");
            for (const TColourCase& c : kPictures) {
                SCOPED_TRACE(c.Name);
                // 3 x 1.5 cm at the screen's resolution, less an edge.
                EXPECT_GT(PixelsNear(box, c.Colour), 2500) << "the picture on the screen";
            }
            // The rectangle's fill, 4 x 1.5 cm less its text, and the rows
            // drawn across most of its width: its top and bottom edges and
            // the line of 5 cm.
            EXPECT_GT(PixelsNear(box, kRectangle), 3000) << "the rectangle on the screen";
            EXPECT_GE(LongDarkRows(box, 140), 3) << "the rectangle's edges and the line";
            D.Key("Return");
            D.WaitFor("the instruction closed", [] { return gResult >= 0; });
            D.OnGui([] { gLooked = true; });
        });
    SetModuleFileNameOverride("");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gResult, mrOk);
}

// Runs the instruction window of Folder's Instr.rtf until Script has
// looked and pressed Return; answers the program's result.
int RunInstruction(const std::string& Folder,
                   const std::function<void(TScreenDriver&, TInstr_Form*)>& Script) {
    SetModuleFileNameOverride(Folder + "Luvora");
    // Tables are read as tables, as the program does.
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    gResult = -1;
    gLooked = false;
    TScreenDriver driver;
    const int result = driver.Run(
        [] {
            Application->Initialize();
            gResult = ShowInstruction("Начать тестирование"_cp);
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::duration<double>(20 * TScreenDriver::Patience());
            while (!gLooked && std::chrono::steady_clock::now() < until)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return 0;
        },
        [&](TScreenDriver& D) {
            auto* form = D.WaitForWindow<TInstr_Form>("the instruction");
            D.Settle();
            Script(D, form);
            D.Key("Return");
            D.WaitFor("the instruction closed", [] { return gResult >= 0; });
            D.OnGui([] { gLooked = true; });
        });
    SetModuleFileNameOverride("");
    return result;
}

// The box's pixels on the screen, as the user sees them.
QImage BoxOnScreen(TScreenDriver& D, TInstr_Form* Form) {
    QImage box;
    D.OnGui([&] {
        QWidget* w = Form->Instr_RichEdit->Widget();
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        box = QApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
    });
    return box;
}

std::string HexOf(const QByteArray& Bytes) {
    return Bytes.toHex().toStdString();
}

const QColor kWideRed(220, 0, 0), kWideEnd(0, 40, 220), kCellGreen(0, 160, 0);

// A picture of 700 x 60 pixels, red with a blue end, the width of a page.
QByteArray WidePicture() {
    QImage image(700, 60, QImage::Format_RGB32);
    image.fill(kWideRed);
    for (int y = 0; y < 60; ++y)
        for (int x = 676; x < 700; ++x)
            image.setPixelColor(x, y, kWideEnd);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::string Words(int Count) {
    std::string words;
    for (int i = 0; i < Count; ++i)
        words += i % 7 == 6 ? "instruction " : "word ";
    return words;
}

// Paragraphs around a page-wide picture and a table of the page's width
// (17 cm) whose right cell is green, as word processors write them, and
// enough text after them for the box's scroll bar.
std::string WideInstruction() {
    std::string tail;
    for (int i = 0; i < 8; ++i)
        tail += Words(50) + "\\par ";
    return "{\\rtf1\\ansi{\\colortbl;\\red0\\green160\\blue0;}" + Words(50) +
           "\\par{\\pict\\pngblip\\picw700\\pich60 " + HexOf(WidePicture()) +
           "}\\par\\trowd\\trgaph108\\cellx4819\\clcbpat1\\cellx9638\\pard\\intbl " + Words(12) +
           "\\cell\\pard\\intbl " + Words(12) + "\\cell\\row\\pard " + tail + "}";
}

// Pixels of Image near Colour in the columns From..To.
int PixelsNearIn(const QImage& Image, QColor Colour, int From, int To) {
    return PixelsNear(Image.copy(From, 0, To - From, Image.height()), Colour);
}

// Dark pixels (text, lines) in the columns From..To.
int DarkPixelsIn(const QImage& Image, int From, int To) {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = From; x < To; ++x)
            n += qGray(Image.pixel(x, y)) < 100;
    return n;
}

TEST(InstructionOnScreen, APageWideTableAndPictureFitTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder folder;
    std::ofstream(folder.Path() + "Instr.rtf", std::ios::binary) << WideInstruction();
    const int result = RunInstruction(folder.Path(), [](TScreenDriver& D, TInstr_Form* Form) {
        const QImage box = BoxOnScreen(D, Form);
        D.Picture("wide-instruction");
        // The text ends where the box's right margin begins; nothing is
        // drawn in the margin, and the picture's end and the table's right
        // cell show inside the box.
        const int right = D.OnGui<int>(
            [&] { return Form->Instr_RichEdit->ClientWidth() - Form->Instr_RichEdit->RightMargin(); });
        ASSERT_GT(right, 400);
        EXPECT_EQ(DarkPixelsIn(box, right + 1, right + Form->Instr_RichEdit->RightMargin()), 0)
            << "lines cut at the box's edge";
        EXPECT_EQ(PixelsNearIn(box, kWideRed, right + 1, box.width()), 0) << "the picture cut";
        EXPECT_EQ(PixelsNearIn(box, kCellGreen, right + 1, box.width()), 0) << "the table cut";
        EXPECT_GT(PixelsNear(box, kWideEnd), 600) << "the picture's end";
        EXPECT_GT(PixelsNear(box, kCellGreen), 3000) << "the table's right cell";
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gResult, mrOk);
}

const QColor kNestedMagenta(200, 0, 200);

// What word processors put inside tables and beside the page's margins: a
// page-wide picture in the left cell of a table whose right cell holds
// green words, a table of the page's width nested in a cell whose far cell
// holds magenta words, and paragraphs whose negative indents reach into
// the margins.
std::string InsideTablesInstruction() {
    const std::string twoCells = "\\trowd\\trgaph108\\cellx4819\\cellx9638";
    return "{\\rtf1\\ansi{\\colortbl;\\red0\\green160\\blue0;\\red200\\green0\\blue200;}" + twoCells +
           "\\pard\\intbl{\\pict\\pngblip\\picw700\\pich60 " + HexOf(WidePicture()) +
           "}\\cell\\pard\\intbl\\cf1 " + Words(12) + "\\cf0\\cell\\row" + twoCells + "\\pard\\intbl " +
           Words(5) + "\\par\\itap2 " + Words(8) + "\\nestcell\\cf2 " + Words(8) +
           "\\cf0\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\cellx4500\\cellx9000\\nestrow}"
           "\\itap1\\cell"
           "\\pard\\intbl " +
           Words(8) + "\\cell\\row\\pard\\ri-540 " + Words(40) + "\\par\\pard\\li-540 " + Words(40) +
           "\\par}";
}

// Sized as a user drags its frame, the window keeps every word inside its
// box, fitted to it with no horizontal bar: beside a page-wide picture in a cell,
// in a table of fixed widths in a cell, and in paragraphs whose negative
// indents reach into the margins.
TEST(InstructionOnScreen, WordsBesideWideItemsInCellsStayInsideTheBoxAtEveryWidth) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder folder;
    std::ofstream(folder.Path() + "Instr.rtf", std::ios::binary) << InsideTablesInstruction();
    const int result = RunInstruction(folder.Path(), [](TScreenDriver& D, TInstr_Form* Form) {
        const QPoint at = D.OnGui<QPoint>([&] { return Form->Widget()->geometry().topLeft(); });
        for (const int width : {556, 840, 640}) {
            SCOPED_TRACE(width);
            D.PlaceWindow(Form, QRect(at.x(), at.y(), width, 560));
            D.WaitFor("the window " + std::to_string(width) + " pixels wide",
                      [&] { return Form->ClientWidth() == width; });
            D.Settle();
            const QImage box = BoxOnScreen(D, Form);
            D.Picture("inside-tables-" + std::to_string(width));
            TZoroZudoEdit& edit = *Form->Instr_RichEdit;
            const int left = D.OnGui<int>([&] { return edit.LeftMargin(); });
            const int right = D.OnGui<int>([&] { return edit.ClientWidth() - edit.RightMargin(); });
            ASSERT_GT(right, 400);
            EXPECT_EQ(DarkPixelsIn(box, 0, left) + DarkPixelsIn(box, right + 1, right + edit.RightMargin()),
                      0)
                << "lines cut at the box's edges";
            EXPECT_GT(PixelsNear(box, kWideEnd), 100) << "the picture's end";
            EXPECT_GT(PixelsNear(box, kCellGreen), 100) << "the words beside the picture";
            EXPECT_GT(PixelsNear(box, kNestedMagenta), 100) << "the nested table's far cell";
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gResult, mrOk);
}

// The leftmost column of Image holding a pixel near Colour; -1 for none.
int LeftmostNear(const QImage& Image, QColor Colour) {
    for (int x = 0; x < Image.width(); ++x)
        if (PixelsNearIn(Image, Colour, x, x + 1) > 0) return x;
    return -1;
}

// A row a word processor indents an inch (\trleft720) shows its first
// cell's green words an inch right of the blue paragraph above, where
// LibreOffice reads them, and a row it moves left by its padding
// (\trleft-108\trpaddl108) shows its magenta words at the box's text
// edge, as a paragraph's negative indent, nothing of it cut. The words are
// bold, whole pixels at their left.
TEST(InstructionOnScreen, ARowsIndentShowsWhereLibreOfficeReadsIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder folder;
    std::ofstream(folder.Path() + "Instr.rtf", std::ios::binary)
        << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green160\\blue0;\\red0\\green40"
           "\\blue220;\\red200\\green0\\blue200;}\\f0\\fs20\\pard\\cf2\\b Before\\b0\\cf0\\par"
           "\\trowd\\trleft720\\cellx3000\\cellx6000\\pard\\intbl\\cf1\\b Indented\\b0\\cf0\\cell "
           "next\\cell\\row\\pard between\\par"
           "\\trowd\\trleft-108\\trpaddl108\\trpaddfl3\\cellx3000\\pard\\intbl\\cf3\\b "
           "Moved\\b0\\cf0\\cell\\row"
           "\\pard After\\par}";
    const int result = RunInstruction(folder.Path(), [](TScreenDriver& D, TInstr_Form* Form) {
        D.Picture("a-rows-indent");
        const QImage box = BoxOnScreen(D, Form);
        const int text = LeftmostNear(box, kWideEnd), indented = LeftmostNear(box, kCellGreen),
                  moved = LeftmostNear(box, kNestedMagenta);
        ASSERT_GE(text, 0);
        EXPECT_NEAR(indented - text, 48, 3) << "the indented row's words";
        EXPECT_NEAR(moved - text, 7, 3) << "the moved row's words";
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gResult, mrOk);
}

// The horizontal bar of Form's box, in the box's coordinates; empty when
// it does not show.
QRect HorizontalBar(TScreenDriver& D, TInstr_Form* Form) {
    return D.OnGui<QRect>([&] {
        QWidget* box = Form->Instr_RichEdit->Widget();
        for (QScrollBar* bar : box->findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Horizontal && bar->isVisible())
                return QRect(bar->mapTo(box, QPoint(0, 0)), bar->size());
        return QRect();
    });
}

// A table of 30 columns with LibreOffice's padding and borders, a number in
// each cell, its last cell's in bold blue, needs more than the 556-pixel
// window's box: the box shows a horizontal bar, and the user drags its
// thumb to the bar's end, where the last column shows, its blue number
// whole inside the box; dragged back, the first column shows again.
TEST(InstructionOnScreen, TheUserScrollsToTheRightEdgeOfATableWiderThanTheBox) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder folder;
    std::string row = "\\trowd\\trgaph55\\trleft-108\\trpaddl55\\trpaddr55\\trpaddfl3\\trpaddfr3", cells;
    for (int i = 1; i <= 30; ++i) {
        row += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\"
               "brdrw10"
               "\\cellx" +
               std::to_string(-108 + 321 * i);
        cells += (i == 30 ? "{\\cf1\\b " + std::to_string(10 + i) + "}" : std::to_string(10 + i)) + "\\cell ";
    }
    std::ofstream(folder.Path() + "Instr.rtf", std::ios::binary)
        << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green40\\blue220;}\\f0\\fs20 "
           "\\pard Before the table.\\par "
        << row << "\\pard\\intbl " << cells << "\\row\\pard After the table.\\par}";
    const int result = RunInstruction(folder.Path(), [](TScreenDriver& D, TInstr_Form* Form) {
        TZoroZudoEdit& edit = *Form->Instr_RichEdit;
        const QRect bar = HorizontalBar(D, Form);
        ASSERT_FALSE(bar.isEmpty()) << "no horizontal bar";
        D.Picture("wide-table");
        EXPECT_EQ(PixelsNear(BoxOnScreen(D, Form), kWideEnd), 0) << "the last column before scrolling";
        // The thumb stands at the bar's left, after its arrow.
        const int y = bar.center().y();
        D.Drag(&edit, QPoint(bar.left() + bar.height() + 4, y), QPoint(bar.right() + 40, y));
        D.WaitFor("the box scrolled to its right", [&] { return edit.HScrollPosition() > 0; });
        D.Settle();
        D.Picture("wide-table-scrolled");
        const QImage scrolled = BoxOnScreen(D, Form);
        EXPECT_GT(PixelsNear(scrolled, kWideEnd), 20) << "the last column's number";
        const int right = D.OnGui<int>([&] {
            TCustomRVFormattedData& data = *edit.RVData();
            int reach = 0;
            for (int i = 0; i < data.DrawItems.Count(); ++i)
                reach = std::max(reach, data.DrawItems[i]->Left + data.DrawItems[i]->Width);
            return reach - edit.HScrollPosition();
        });
        EXPECT_LE(right, D.OnGui<int>([&] { return edit.ClientWidth(); })) << "the table's right edge";
        D.Drag(&edit, QPoint(bar.right() - bar.height() - 4, y), QPoint(bar.left() - 40, y));
        D.WaitFor("the box scrolled back", [&] { return edit.HScrollPosition() == 0; });
        D.Settle();
        EXPECT_EQ(PixelsNear(BoxOnScreen(D, Form), kWideEnd), 0) << "the last column after scrolling back";
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gResult, mrOk);
}

// Four rectangles nearly as large as the page, each some 800 x 800 pixels
// as the reader draws them, in a file of a few hundred bytes; a copy of the
// whole instruction carries them compressed.
TEST(InstructionOnScreen, DrawnShapesCopyAsTheirCompressedPictures) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!HasProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    TTempFolder folder;
    {
        std::ofstream file(folder.Path() + "Instr.rtf", std::ios::binary);
        file << "{\\rtf1\\ansi Shapes:\\par";
        for (int i = 0; i < 4; ++i)
            file << "{\\shp{\\*\\shpinst\\shpright12000\\shpbottom12000{\\sp{\\sn shapeType}{\\sv 1}}}}\\par";
        file << "}";
    }
    std::string rtf;
    const int result = RunInstruction(folder.Path(), [&](TScreenDriver& D, TInstr_Form* Form) {
        D.Click(Form->Instr_RichEdit);
        D.Key("ctrl+a");
        D.Key("ctrl+c");
        // Read from outside, as another program does; the program's loop
        // answers while this waits, and xclip is stopped at its bound.
        rtf = RunOutside("xclip -o -selection clipboard -t text/rtf 2>/dev/null", 120).Output;
    });
    EXPECT_EQ(result, 0);
    std::cout << "RTF on the clipboard: " << rtf.size() << " bytes\n";
    ASSERT_FALSE(rtf.empty()) << "no RTF on the clipboard";
    std::size_t pictures = 0;
    for (std::size_t at = 0; (at = rtf.find("\\pngblip", at)) != std::string::npos; ++at)
        ++pictures;
    EXPECT_EQ(pictures, 4u);
    EXPECT_EQ(rtf.find("\\dibitmap"), std::string::npos);
    EXPECT_LT(rtf.size(), 1000000u);
}

// An enhanced metafile of one record that stretches a PNG of 5792 x 5792
// pixels of one bit, in a file of 66 KB, between two words: Ctrl+A, Ctrl+C
// put the whole instruction on the system's clipboard at about that size,
// picture and all. A copy whose writer fails is told in a box, and another
// program still reads the copy before it.
TEST(InstructionOnScreen, AMetafileOfAPackedBitmapCopiesWholeAndAFailedCopyIsTold) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!HasProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    using namespace picture_samples;
    constexpr uint32_t Side = 5792;
    const std::string emf = EmfOf(PngBitmapRecord(OneBitPng(Side, Side, Side * Side / 1024), Side, Side), 1);
    TTempFolder folder;
    const std::string instruction = "{\\rtf1 Before {\\pict\\emfblip\\picw2540\\pich1270 " +
                                    picture_samples::HexOf(emf) + "} after.\\par}";
    std::ofstream(folder.Path() + "Instr.rtf", std::ios::binary) << instruction;
    std::string rtf, again;
    TScreenDriver::TBox box;
    const int result = RunInstruction(folder.Path(), [&](TScreenDriver& D, TInstr_Form* Form) {
        D.Click(Form->Instr_RichEdit);
        D.Key("ctrl+a");
        D.Key("ctrl+c");
        rtf = RunOutside("xclip -o -selection clipboard -t text/rtf 2>/dev/null", 120).Output;
        D.OnGui([&] {
            Form->Instr_RichEdit->OnSaveRTFExtra = [](TObject*, TRVRTFSaveArea, TObject*, int, int, bool,
                                                      AnsiString&) { throw EWriteError("the disk is full"); };
        });
        D.Key("ctrl+c");
        box = D.WaitForMessageBox("the copy's failure");
        D.Picture("copy-failed");
        D.Key("Return");
        D.WaitForNoMessageBox("the box closed");
        again = RunOutside("xclip -o -selection clipboard -t text/rtf 2>/dev/null", 120).Output;
    });
    EXPECT_EQ(result, 0);
    std::cout << "RTF on the clipboard: " << rtf.size() << " bytes of a file of " << instruction.size()
              << "\n";
    ASSERT_FALSE(rtf.empty()) << "no RTF on the clipboard";
    EXPECT_LT(rtf.size(), instruction.size() + 4096);
    EXPECT_NE(rtf.find("\\emfblip"), std::string::npos);
    EXPECT_NE(rtf.find("after."), std::string::npos);
    EXPECT_EQ(box.Title.toStdString(), "Ошибка");
    EXPECT_EQ(box.Text.toStdString(), "Выделенный фрагмент не скопирован: его не удалось записать целиком. "
                                      "В буфере обмена осталось то, что было в нём раньше.");
    EXPECT_EQ(again, rtf) << "the clipboard as it was";
}

// Pictures a word processor floats, one a way of placing it: anchored to
// a character and to a paragraph, at the top level and in a table's cells.
const struct TFloatedCase {
    const char* Anchor;
    bool InCell;
    TColourCase Picture;
} kFloated[] = {
    {"char", false, {"PNG", "PNG", "image/png", QColor(220, 0, 0)}},
    {"paragraph", false, {"JPEG", "JPEG", "image/jpeg", QColor(0, 40, 220)}},
    {"char", true, {"JPEG", "JPEG", "image/jpeg", QColor(0, 160, 0)}},
    {"paragraph", true, {"PNG", "PNG", "image/png", QColor(200, 0, 200)}},
};

// The word processor's document of the floated pictures, 3 x 1.5 cm each.
std::string FloatedDocument() {
    auto frame = [](const TFloatedCase& c) {
        return std::string("<draw:frame text:anchor-type=\"") + c.Anchor +
               "\" svg:width=\"3cm\" svg:height=\"1.5cm\"><draw:image draw:mime-type=\"" + c.Picture.Mime +
               "\"><office:binary-data>" + PictureBytes(c.Picture).toBase64().toStdString() +
               "</office:binary-data></draw:image></draw:frame>";
    };
    std::string top, cells;
    for (const TFloatedCase& c : kFloated)
        (c.InCell ? cells : top) += std::string("<") + (c.InCell ? "table:table-cell><" : "") +
                                    "text:p>Рисунок " + frame(c) + " в тексте.</text:p>" +
                                    (c.InCell ? "</table:table-cell>" : "") + "\n";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>Первый абзац инструкции.</text:p>
)" + top +
           R"(<table:table><table:table-column table:number-columns-repeated="2"/><table:table-row>
)" + cells +
           R"(</table:table-row></table:table>
<text:p>Последний абзац.</text:p>
</office:text></office:body></office:document>
)";
}

// The pictures of Data and of its tables' cells: the size each is shown at.
std::vector<QSize> ShownPictures(TCustomRVData& Data) {
    std::vector<QSize> sizes;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo* item = Data.GetItem(i);
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(item))
            sizes.emplace_back(picture->GetImageWidth(nullptr), picture->GetImageHeight(nullptr));
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        for (const QSize& size : ShownPictures(*cell))
                            sizes.push_back(size);
    }
    return sizes;
}

// A picture placed in the text flow of another word processor comes as a
// picture frame with no other picture of it: each is shown at its frame's
// size, with no notice, and a copy of the whole instruction carries them.
TEST(InstructionOnScreen, PicturesAWordProcessorFloatsAreShownAndCopied) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!HasProgram("soffice")) GTEST_SKIP() << "no word processor to write the instruction";
    if (!HasProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    TTempFolder folder;
    std::ofstream(folder.Path() + "Instr.fodt") << FloatedDocument();
    if (!ConvertByOffice(folder.Path(), "Instr.fodt", "rtf")) return;
    {
        // The word processor wrote them as frames and nothing else.
        std::ifstream file(folder.Path() + "Instr.rtf", std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::size_t frames = 0;
        for (std::size_t at = 0; (at = written.find("{\\sv 75}", at)) != std::string::npos; ++at)
            ++frames;
        ASSERT_EQ(frames, std::size(kFloated)) << "pictures not written as frames";
        ASSERT_EQ(written.find("\\shprslt"), std::string::npos);
    }
    std::string rtf;
    QSize frame;
    const int result = RunInstruction(folder.Path(), [&](TScreenDriver& D, TInstr_Form* Form) {
        const std::string text = D.OnGui<std::string>([&] { return BoxText(Form); });
        EXPECT_EQ(text.find("Инструкция"), std::string::npos) << "a notice:\n" << text;
        EXPECT_NE(text.find("Последний абзац."), std::string::npos) << text;
        // 3 x 1.5 cm, 1701 x 850 twips, at the screen's resolution.
        const int dpi = D.OnGui<int>([] { return GetScreenPixelsPerInchY(); });
        frame = QSize(int(std::lround(1701.0 * dpi / 1440)), int(std::lround(850.0 * dpi / 1440)));
        const std::vector<QSize> shown =
            D.OnGui<std::vector<QSize>>([&] { return ShownPictures(*Form->Instr_RichEdit->RVData()); });
        EXPECT_EQ(shown, std::vector<QSize>(std::size(kFloated), frame));
        const QImage box = BoxOnScreen(D, Form);
        D.Picture("floated-pictures");
        for (const TFloatedCase& c : kFloated) {
            SCOPED_TRACE(std::string(c.Anchor) + (c.InCell ? " in a cell" : ""));
            EXPECT_GT(PixelsNear(box, c.Picture.Colour), 2500) << "the picture on the screen";
        }
        D.Click(Form->Instr_RichEdit);
        D.Key("ctrl+a");
        D.Key("ctrl+c");
        rtf = RunOutside("xclip -o -selection clipboard -t text/rtf 2>/dev/null", 120).Output;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gResult, mrOk);
    ASSERT_FALSE(rtf.empty()) << "no RTF on the clipboard";
    TRVRTFReadResult back = ReadRtfDocument(rtf);
    ASSERT_EQ(back.Code, rtf_ec_OK);
    EXPECT_EQ(ShownPictures(*back.Document), std::vector<QSize>(std::size(kFloated), frame))
        << "the copy's pictures";
}

// Two pictures of 16 MB each fill the document's budget and a metafile of
// distinct bitmaps and clips comes after them: on the screen it is the
// frame of a picture that cannot be shown, the notice counts it, and the
// wheel scrolling the box through real X input decodes and bands nothing.
TEST(InstructionOnScreen, AMetafilePastTheBudgetIsFramedAndScrollingPlaysNothing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    using namespace picture_samples;
    const TScopeGuard restore([budget = RVDocumentPictureBudget] { RVDocumentPictureBudget = budget; });
    RVDocumentPictureBudget = (int64_t(32) << 20) + (int64_t(256) << 10);
    TTempFolder folder;
    {
        std::string rtf = "{\\rtf1\\ansi ";
        for (uint32_t colour : {0xFF00A000u, 0xFF0028DCu}) {
            TPngPixels pixels;
            pixels.Width = pixels.Height = 2048;
            pixels.Pixels.assign(std::size_t(2048) * 2048, colour);
            const std::vector<uint8_t> png = WritePng(pixels);
            rtf += "{\\pict\\pngblip\\picw2048\\pich2048\\picwgoal1500\\pichgoal1500 " +
                   picture_samples::HexOf(std::string(png.begin(), png.end())) + "}";
        }
        std::string records;
        for (uint32_t k = 0; k < 2; ++k)
            records += PngBitmapRecord(
                GreyPng(
                    2048, 2048, 1,
                    [&](uint32_t Y) { return std::string(256, Y < 512 + 512 * k ? '\0' : '\xFF'); },
                    2048 * 2048 / 1024),
                2048, 2048);
        records += EmfRecord(59, {}) + EmfRecord(27, {20, 20}) + EmfRecord(54, {230, 30}) +
                   EmfRecord(54, {120, 110}) + EmfRecord(61, {}) + EmfRecord(60, {}) + EmfRecord(67, {5}) +
                   EmfRecord(39, {1, 0, 0x00A0A0, 0}) + EmfRecord(37, {1}) + EmfRecord(37, {0x80000008}) +
                   EmfRecord(43, {0, 0, 253, 126});
        rtf += "\\par{\\pict\\emfblip\\picw2540\\pich1270\\picwgoal7200\\pichgoal3600 " +
               picture_samples::HexOf(EmfOf(records, 12)) + "}\\par ";
        for (int i = 0; i < 8; ++i)
            rtf += Words(50) + "\\par ";
        std::ofstream(folder.Path() + "Instr.rtf", std::ios::binary) << rtf << "}";
    }
    const int result = RunInstruction(folder.Path(), [](TScreenDriver& D, TInstr_Form* Form) {
        const std::string text = D.OnGui<std::string>([&] { return BoxText(Form); });
        EXPECT_EQ(text.substr(0, text.find('\r')),
                  "Инструкция показана не полностью: окно не может показать в ней 1 рисунок: ему не "
                  "хватило памяти, которую окно отводит рисункам, и вместо него показана рамка. "
                  "Уменьшите его в документе.");
        EXPECT_EQ(D.OnGui<int>([&] { return Form->Instr_RichEdit->RVData()->PictureStore().Unshown(); }), 1);
        const QImage box = BoxOnScreen(D, Form);
        D.Picture("metafile-past-the-budget");
        EXPECT_GT(PixelsNear(box, kRectangle), 5000) << "the first picture";
        EXPECT_GT(PixelsNear(box, kWideEnd), 5000) << "the second picture";
        EXPECT_GT(PixelsNear(box, kWideRed), 100) << "the frame's cross";
        // The players' counts are the GUI thread's.
        const auto work = [&] {
            return D.OnGui<std::pair<uint64_t, uint64_t>>(
                [] { return std::pair(MetafileWork().BitmapsDecoded, MetafileWork().ClipBands); });
        };
        const std::pair<uint64_t, uint64_t> before = work();
        for (const bool down : {true, true, false, false, true}) {
            // Away first: the pointer already over the box is not moved to
            // it again, and the notch waits for the move.
            D.MouseTo(QPoint(1, 1));
            D.Wheel(Form->Instr_RichEdit, down);
        }
        EXPECT_GT(D.OnGui<int>([&] { return Form->Instr_RichEdit->VScrollPosition(); }), 0) << "scrolled";
        EXPECT_EQ(work(), before) << "decoded and banded by the scrolls";
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gResult, mrOk);
}

// Lists as another word processor writes them (a heading of no number with
// nothing after its marker, a level of no number with text, a bullet whose
// text holds a number), copied whole by Ctrl+A and Ctrl+C: the window shows
// the copy's RTF as it shows the original, and the copy's plain text puts
// no blank before a heading.
TEST(InstructionOnScreen, ListsCopyAsTheyWereRead) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!HasProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    TTempFolder folder;
    const std::string file = folder.Path() + "Instr.rtf";
    std::filesystem::copy_file(SourceDir() + "/tests/richtext/import/rtf/list_levels.rtf", file);
    const QString shown =
        "Введение\nТекст.\nStep : first item\nStep : second item\n. bullet item\nРезультаты";
    auto lines = [](QString Text) {
        Text.replace("\r\n", "\n");
        while (Text.endsWith('\n'))
            Text.chop(1);
        return Text;
    };
    std::string rtf;
    QString original, plain;
    int result = RunInstruction(folder.Path(), [&](TScreenDriver& D, TInstr_Form* Form) {
        original = QString::fromStdString(D.OnGui<std::string>([&] { return BoxText(Form); }));
        D.Click(Form->Instr_RichEdit);
        D.Key("ctrl+a");
        D.Key("ctrl+c");
        rtf = RunOutside("xclip -o -selection clipboard -t text/rtf 2>/dev/null", 120).Output;
        plain = D.ClipboardText();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lines(original).toStdString(), shown.toStdString());
    EXPECT_EQ(lines(plain).toStdString(), shown.toStdString());
    ASSERT_FALSE(rtf.empty()) << "no RTF on the clipboard";

    std::ofstream(file, std::ios::binary | std::ios::trunc) << rtf;
    QString copy;
    result = RunInstruction(folder.Path(), [&](TScreenDriver& D, TInstr_Form* Form) {
        copy = QString::fromStdString(D.OnGui<std::string>([&] { return BoxText(Form); }));
        D.Picture("copied-lists");
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lines(copy).toStdString(), shown.toStdString());
}

const QColor kFrameGreen(0, 160, 0), kFrameBlue(0, 40, 220), kFrameRed(220, 0, 0);

// Two text frames as the word processor writes them: the first with its
// words in large green letters over a red picture of 40 x 30 pixels, the
// second with its words in blue.
std::string TwoFramesDocument() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(kFrameRed);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:margin-top="0.2cm" fo:margin-bottom="0.4cm"/><style:text-properties fo:color="#00a000" fo:font-size="20pt" fo:font-weight="bold"/></style:style>
<style:style style:name="P2" style:family="paragraph"><style:text-properties fo:color="#0028dc" fo:font-size="20pt" fo:font-weight="bold"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p>Первый абзац инструкции.</text:p>
<text:p>A<draw:frame text:anchor-type="paragraph" svg:width="8cm" svg:height="3cm"><draw:text-box><text:p text:style-name="P1">FRAME WORDS</text:p><text:p><draw:frame text:anchor-type="as-char" svg:width="1.058cm" svg:height="0.794cm"><draw:image draw:mime-type="image/png"><office:binary-data>)" +
           png.toBase64().toStdString() +
           R"(</office:binary-data></draw:image></draw:frame></text:p></draw:text-box></draw:frame></text:p>
<text:p>B<draw:frame text:anchor-type="char" svg:width="10cm" svg:height="2cm"><draw:text-box><text:p text:style-name="P2">SECOND FRAME WORDS</text:p></draw:text-box></draw:frame></text:p>
<text:p>Последний абзац.</text:p>
</office:text></office:body></office:document>
)";
}

// A text frame holding a picture shows its words and its picture in one
// box, with no notice; a copy of the whole instruction carries the words of
// both frames to another word processor.
TEST(InstructionOnScreen, ATextFramesWordsShowBesideItsPictureAndAreCopied) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!HasProgram("soffice")) GTEST_SKIP() << "no word processor to write the instruction";
    if (!HasProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    TTempFolder folder;
    std::ofstream(folder.Path() + "Instr.fodt") << TwoFramesDocument();
    if (!ConvertByOffice(folder.Path(), "Instr.fodt", "rtf")) return;
    std::string rtf;
    const int result = RunInstruction(folder.Path(), [&](TScreenDriver& D, TInstr_Form* Form) {
        const std::string text = D.OnGui<std::string>([&] { return BoxText(Form); });
        for (const char* words : {"FRAME WORDS", "SECOND FRAME WORDS", "Последний абзац."})
            EXPECT_NE(text.find(words), std::string::npos) << words << " in:\n" << text;
        EXPECT_EQ(text.find("Инструкция"), std::string::npos) << "a notice:\n" << text;
        const QImage box = BoxOnScreen(D, Form);
        D.Picture("text-frames");
        EXPECT_GT(PixelsNear(box, kFrameRed), 900) << "the first frame's picture";
        EXPECT_GT(PixelsNear(box, kFrameGreen), 200) << "the first frame's words";
        EXPECT_GT(PixelsNear(box, kFrameBlue), 200) << "the second frame's words";
        // Each frame's line is one box round its words: its top and its
        // bottom cross the box, nothing between the first one's words and
        // its picture, and its sides run down over the space after the words.
        const std::vector<int> across = LongDarkRowsAt(box, box.width() / 2);
        ASSERT_EQ(across.size(), 4u) << "the lines across the two frames' boxes";
        EXPECT_TRUE(DarkColumnBetween(box, across[0], across[1])) << "the first box's sides";
        D.Click(Form->Instr_RichEdit);
        D.Key("ctrl+a");
        D.Key("ctrl+c");
        rtf = RunOutside("xclip -o -selection clipboard -t text/rtf 2>/dev/null", 120).Output;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gResult, mrOk);
    ASSERT_FALSE(rtf.empty()) << "no RTF on the clipboard";
    std::ofstream(folder.Path() + "copy.rtf", std::ios::binary) << rtf;
    if (!ConvertByOffice(folder.Path(), "copy.rtf", "txt:Text (encoded):UTF8")) return;
    std::ifstream file(folder.Path() + "copy.txt", std::ios::binary);
    const std::vector<std::string> copied = OfficeTextParagraphs(
        std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    for (const char* words : {"FRAME WORDS", "SECOND FRAME WORDS"})
        EXPECT_NE(std::find(copied.begin(), copied.end(), words), copied.end()) << words << " in the copy";
}

// A PNG of Width x Height pixels of one colour.
QByteArray FlatPng(int Width, int Height, QColor Colour) {
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pictures wider than the box: a page-wide one of 700 x 60 pixels, one of
// 16 x 2 cm, and one of 12 x 2 cm in the left cell of a table of the
// page's width.
std::string WidePicturesInstruction() {
    return "{\\rtf1\\ansi " + Words(20) + "\\par{\\pict\\pngblip\\picw700\\pich60 " + HexOf(WidePicture()) +
           "}\\par{\\pict\\pngblip\\picw400\\pich50\\picwgoal9071\\pichgoal1134 " +
           HexOf(FlatPng(400, 50, kCellGreen)) +
           "}\\par\\trowd\\trgaph108\\cellx4819\\cellx9638\\pard\\intbl{\\pict\\pngblip\\picw300\\pich50"
           "\\picwgoal6803\\pichgoal1134 " +
           HexOf(FlatPng(300, 50, kNestedMagenta)) + "}\\cell\\pard\\intbl " + Words(12) +
           "\\cell\\row\\pard " + Words(20) + "\\par}";
}

// The sizes, in centimetres, of the pictures of the word processor's flat
// document Name, in document order.
std::vector<std::pair<double, double>> OfficePictureSizes(const std::string& Name) {
    std::ifstream file(Name, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto centimetres = [](const std::string& Tag, const std::string& Attribute) {
        const std::size_t at = Tag.find(Attribute + "=\"");
        if (at == std::string::npos) return -1.0;
        std::size_t used = 0;
        const std::string value = Tag.substr(at + Attribute.size() + 2);
        const double number = std::stod(value, &used);
        const std::string unit = value.substr(used, value.find('"') - used);
        return unit == "cm"   ? number
               : unit == "mm" ? number / 10
               : unit == "in" ? number * 2.54
               : unit == "pt" ? number * 2.54 / 72
                              : -1.0;
    };
    std::vector<std::pair<double, double>> sizes;
    for (std::size_t at = 0; (at = xml.find("<draw:frame ", at)) != std::string::npos; ++at) {
        const std::string tag = xml.substr(at, xml.find('>', at) - at);
        sizes.emplace_back(centimetres(tag, "svg:width"), centimetres(tag, "svg:height"));
    }
    return sizes;
}

// The box fits wide pictures to itself, in cells too; a copy of the whole
// instruction gives another word processor the pictures at the sizes the
// document gives them, as a save of the document does.
TEST(InstructionOnScreen, ACopyCarriesTheDocumentsPictureSizes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!HasProgram("soffice")) GTEST_SKIP() << "no word processor to read the copy";
    if (!HasProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    TTempFolder folder;
    const std::string instruction = WidePicturesInstruction();
    std::ofstream(folder.Path() + "Instr.rtf", std::ios::binary) << instruction;
    std::string rtf;
    const int result = RunInstruction(folder.Path(), [&](TScreenDriver& D, TInstr_Form* Form) {
        auto shown = [&] {
            return D.OnGui<std::vector<QSize>>(
                [&] { return ShownPictures(*Form->Instr_RichEdit->RVData()); });
        };
        // At its narrowest, where the window opens first.
        const QPoint at = D.OnGui<QPoint>([&] { return Form->Widget()->geometry().topLeft(); });
        D.PlaceWindow(Form, QRect(at.x(), at.y(), 556, 560));
        D.WaitFor("the window at its narrowest", [&] { return Form->ClientWidth() == 556; });
        D.Settle();
        const std::vector<QSize> fitted = shown();
        ASSERT_EQ(fitted.size(), 3u);
        // 700 pixels, 16 and 12 cm at the screen's resolution.
        const int dpi = D.OnGui<int>([] { return GetScreenPixelsPerInchY(); });
        const int own[] = {700, int(std::lround(9071.0 * dpi / 1440)), int(std::lround(6803.0 * dpi / 1440))};
        for (std::size_t i = 0; i < fitted.size(); ++i)
            EXPECT_LT(fitted[i].width(), own[i]) << i << ": fitted to the box";
        D.Click(Form->Instr_RichEdit);
        D.Key("ctrl+a");
        D.Key("ctrl+c");
        rtf = RunOutside("xclip -o -selection clipboard -t text/rtf 2>/dev/null", 120).Output;
        D.Picture("wide-pictures-copied");
        EXPECT_EQ(shown(), fitted) << "the box after the copy";
    });
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(rtf.empty()) << "no RTF on the clipboard";
    // The document saved, read as the window reads it, tables and all.
    TRVRTFReadResult read = ReadRtfDocument(instruction);
    ASSERT_EQ(read.Code, rtf_ec_OK);
    TRVMemoryStream saved;
    ASSERT_TRUE(read.Document->SaveRtf(saved, "", false, 0, clWindow, nullptr, true));
    std::ofstream(folder.Path() + "saved.rtf", std::ios::binary)
        .write(reinterpret_cast<const char*>(saved.Memory()), saved.Size());
    std::ofstream(folder.Path() + "copy.rtf", std::ios::binary) << rtf;
    if (!ConvertByOffice(folder.Path(), "saved.rtf", "fodt") ||
        !ConvertByOffice(folder.Path(), "copy.rtf", "fodt"))
        return;
    const auto save = OfficePictureSizes(folder.Path() + "saved.fodt");
    const auto copy = OfficePictureSizes(folder.Path() + "copy.fodt");
    ASSERT_EQ(save.size(), 3u);
    ASSERT_EQ(copy.size(), save.size());
    for (std::size_t i = 0; i < save.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(copy[i].first, save[i].first, 0.02);
        EXPECT_NEAR(copy[i].second, save[i].second, 0.02);
    }
}

// Headings numbered by a word processor, the second level's number
// followed by a space: the window shows "1.1 Список", the space as wide as
// one of the number's font, where the heading's text stood glued to it.
TEST(InstructionOnScreen, AHeadingsNumberIsFollowedByItsSpace) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    if (!HasProgram("soffice")) GTEST_SKIP() << "no word processor to write the instruction";
    TTempFolder folder;
    std::ofstream(folder.Path() + "Instr.fodt") << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>
<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"
 style:default-outline-level="1"/>
<style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph"
 style:default-outline-level="2"/>
<text:outline-style style:name="Outline">
<text:outline-level-style text:level="1" style:num-format="1" style:num-suffix=".">
<style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
<style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="0.762cm"
 fo:text-indent="-0.762cm" fo:margin-left="0.762cm"/>
</style:list-level-properties>
</text:outline-level-style>
<text:outline-level-style text:level="2" style:num-format="1" text:display-levels="2">
<style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
<style:list-level-label-alignment text:label-followed-by="space" fo:text-indent="0cm" fo:margin-left="0cm"/>
</style:list-level-properties>
</text:outline-level-style>
</text:outline-style>
</office:styles>
<office:body><office:text>
<text:h text:style-name="Heading_20_1" text:outline-level="1">Введение</text:h>
<text:h text:style-name="Heading_20_2" text:outline-level="2">Список</text:h>
<text:p>Текст раздела.</text:p>
<text:h text:style-name="Heading_20_2" text:outline-level="2">Таблица с рисунками</text:h>
<text:p>Последний абзац.</text:p>
</office:text></office:body></office:document>
)";
    if (!ConvertByOffice(folder.Path(), "Instr.fodt", "rtf")) return;
    {
        std::ifstream file(folder.Path() + "Instr.rtf", std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_NE(written.find("\\levelfollow1"), std::string::npos) << "no level followed by a space";
    }
    const int result = RunInstruction(folder.Path(), [&](TScreenDriver& D, TInstr_Form* Form) {
        const std::string text = D.OnGui<std::string>([&] { return BoxText(Form); });
        for (const char* heading : {"1.1 Список", "1.2 Таблица с рисунками"})
            EXPECT_NE(text.find(heading), std::string::npos) << heading << " in:\n" << text;
        // Each second-level number: the text a space of its font after it.
        struct TGap {
            std::string Number;
            int Gap, Space;
        };
        const std::vector<TGap> gaps = D.OnGui<std::vector<TGap>>([&] {
            std::vector<TGap> out;
            TCustomRVFormattedData& data = *Form->Instr_RichEdit->RVData();
            TCanvas& canvas = *data.GetCanvas();
            for (int d = 0; d + 1 < data.DrawItems.Count(); ++d) {
                auto* marker = dynamic_cast<TRVMarkerItemInfo*>(&data.LiveItem(data.DrawItems[d]->ItemNo));
                if (!marker || marker->Level != 1) continue;
                canvas.Font()->Assign(&marker->GetLevelInfo(data.GetRVStyle())->Font());
                const int number = GetTextWidthW(canvas, RVItemTextToWide(marker->DisplayString, 0, 1251));
                out.push_back({marker->DisplayString,
                               data.DrawItems[d + 1]->Left - data.DrawItems[d]->Left - number,
                               GetTextWidthW(canvas, u" ")});
            }
            return out;
        });
        ASSERT_EQ(gaps.size(), 2u);
        for (const TGap& g : gaps) {
            EXPECT_GT(g.Space, 0) << g.Number;
            EXPECT_EQ(g.Gap, g.Space) << g.Number;
        }
        D.Picture("numbered-headings");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
