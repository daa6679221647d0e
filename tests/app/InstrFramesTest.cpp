// The instruction window with text frames as word processors write them: a
// frame holding a table boxed round the table and its words, a positioned
// list item numbered apart, paragraphs boxed alike drawn as one box, and
// tables whose words are wider than the box scrolled to; in the window, in
// its save read back and in its copy.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/ScrollBars.h"
#include "platform/testing/MemoryClipboard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "support/OfficeConvert.h"
#include "support/OutsideProgram.h"
#include "support/TestSupport.h"

#include "AppFixture.h"

// Named: the tests build as one unit, where other files' helpers share
// these names.
namespace instr_frames {

using InstrFramesTest = AppFixture;

// The box's text as it is copied, paragraphs ended by '\n'.
std::string BoxText(TInstr_Form& Form) {
    TRVMemoryStream stream;
    Form.Instr_RichEdit->SaveTextStreamW("", stream, 80, false, false);
    QString text = QString::fromStdU16String(
        std::u16string(reinterpret_cast<const char16_t*>(stream.Memory()), std::size_t(stream.Size()) / 2));
    text.replace("\r\n", "\n");
    while (text.endsWith('\n'))
        text.chop(1);
    return text.toStdString();
}

// What the window shows of Instr.rtf in Folder, as Look tells it, and so of
// its save and of its copy read back (ReadBack).
void LookShownSavedAndCopied(const std::string& Folder, const std::string& Rtf,
                             const std::function<void(TInstr_Form&, bool ReadBack)>& Look) {
    const std::string file = Folder + "Instr.rtf";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << Rtf;
    std::string saved, copied;
    {
        TInstr_Form form(nullptr);
        form.Show();
        Look(form, false);
        ASSERT_TRUE(form.Instr_RichEdit->SaveRtfFile(Folder + "saved.rtf", false));
        saved = ReadFileBytes(Folder + "saved.rtf");
        form.Instr_RichEdit->SelectAll();
        ASSERT_TRUE(form.Instr_RichEdit->CopySelection());
        const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
        ASSERT_TRUE(block);
        copied.assign(block->begin(), block->end());
    }
    for (const auto& [how, rtf] : {std::pair{"the save", &saved}, std::pair{"the copy", &copied}}) {
        SCOPED_TRACE(how);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << *rtf;
        TInstr_Form again(nullptr);
        again.Show();
        Look(again, true);
    }
}

bool Red(TColor Pixel) {
    return GetRValue(Pixel) > 150 && GetGValue(Pixel) < 90 && GetBValue(Pixel) < 90;
}

bool Dark(TColor Pixel) {
    return GetRValue(Pixel) < 100 && GetGValue(Pixel) < 100 && GetBValue(Pixel) < 100;
}

// The red box the window's box paints: "l", "t", "r", "b" for each of its
// sides drawn whole, "=" for a red line across between them, and the lines
// of dark words inside it and outside it.
struct TRedBox {
    std::string Sides;
    int Inside = 0, Outside = 0;
};

TRedBox RedBox(TZoroZudoEdit& Edit) {
    TBitmap shot(Edit.Width(), Edit.Height());
    Edit.PaintTo(shot.Canvas(), 0, 0);
    auto red = [&](int X, int Y) { return Red(shot.Pixel(X, Y)); };
    int left = shot.Width(), right = -1, top = shot.Height(), bottom = -1;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            if (red(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    TRedBox box;
    if (right < 0) return box;
    auto down = [&](int X) {
        for (int y = top + 1; y < bottom; ++y)
            if (!red(X, y)) return false;
        return true;
    };
    auto across = [&](int Y) {
        int n = 0;
        for (int x = left; x <= right; ++x)
            n += red(x, Y);
        return n >= right - left;
    };
    box.Sides = std::string(down(left) ? "l" : "") + (across(top) ? "t" : "") + (down(right) ? "r" : "") +
                (across(bottom) ? "b" : "");
    for (int y = top + 2; y < bottom - 1; ++y)
        if (across(y)) {
            box.Sides += "=";
            break;
        }
    bool before = false;
    for (int y = 0; y < shot.Height(); ++y) {
        bool words = false;
        for (int x = 0; x < shot.Width() && !words; ++x)
            words = Dark(shot.Pixel(x, y)) && !red(x, y);
        if (words && !before) ++(y > top && y < bottom && words ? box.Inside : box.Outside);
        before = words;
    }
    return box;
}

// A text frame with a red line round Text.
std::string Frame(const std::string& Text) {
    return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3400\\shpbottom1132{\\sp{\\sn shapeType}{\\sv "
           "202}}"
           "{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn lineWidth}{\\sv 635}}{\\shptxt " +
           Text + "}}}";
}

const std::string Head =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs20\n";

// A table in a text frame's words, its row described after its cells or
// before them, the frame in the document or in a table's cell whose marks
// its paragraphs carry: the window shows the table and draws the frame's
// line round it and the words after it, one box with no line across it, as
// LibreOffice draws the frame; so in its save read back and its copy.
TEST_F(InstrFramesTest, AFramesBoxIsDrawnRoundTheTableItHoldsShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    const std::string after = "\\pard\\intbl a\\cell b\\cell\\trowd\\cellx1000\\cellx2000\\row";
    const std::string before = "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row";
    // Padded as LibreOffice pads cells: a box on a cell's edge has no right line.
    const std::string cell =
        "\\trowd\\trgaph108\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\\cellx6000\\pard\\intbl ";
    const struct {
        const char* What;
        std::string Body;
    } cases[] = {
        {"the row described after its cells",
         "\\pard Before.\\par " + Frame(after + "\\pard Words after\\par") + "After.\\par"},
        {"the row described before its cells",
         "\\pard Before.\\par " + Frame(before + "\\pard Words after\\par") + "After.\\par"},
        {"in a table's cell, its paragraphs marked in the table",
         "\\pard Before.\\par " + cell + Frame(after + "\\pard\\intbl Words after\\par") +
             "After.\\cell\\row"},
        {"in a table's cell, the row described before its cells",
         "\\pard Before.\\par " + cell + Frame(before + "\\pard\\intbl Words after\\par") +
             "After.\\cell\\row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        LookShownSavedAndCopied(Folder.Path(), Head + c.Body + "}", [](TInstr_Form& Form, bool) {
            EXPECT_EQ(BoxText(Form).substr(0, 8), "Before.\n");
            int tables = 0;
            TCustomRVData& data = *Form.Instr_RichEdit->RVData();
            std::function<void(TCustomRVData&)> count = [&](TCustomRVData& Data) {
                for (int i = 0; i < Data.ItemCount(); ++i)
                    if (auto* table = dynamic_cast<TRVTableItemInfo*>(Data.GetItem(i))) {
                        ++tables;
                        for (int r = 0; r < table->RowCount(); ++r)
                            for (int k = 0; k < table->ColCount(); ++k)
                                if (TRVTableCellData* cell = table->GetCell(r, k)) count(*cell);
                    }
            };
            count(data);
            EXPECT_GE(tables, 1) << "the frame's table";
            const TRedBox box = RedBox(*Form.Instr_RichEdit);
            EXPECT_EQ(box.Sides, "ltrb");
            EXPECT_EQ(box.Inside, 2) << "the table's row and the words after it";
            EXPECT_EQ(box.Outside, 2) << "the words before and after the frame";
        });
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// A positioned paragraph (\\absw, \\posx, \\pvpara), as word processors
// write a frame, holding a list item between two items: its item is
// numbered apart, and the next item is the second, as LibreOffice numbers
// them; so is a list item in a text frame's words. So in the window's
// save read back and its copy.
TEST_F(InstrFramesTest, APositionedListItemIsNumberedApartShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    const std::string lists =
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveltemplateid1\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    const std::string item = "\\pard\\ls1\\ilvl0\\li720\\fi-360 ";
    const struct {
        const char* What;
        std::string Body;
        const char* Shown;
    } cases[] = {
        {"a positioned item",
         item +
             "A\\par\\pard\\ls1\\ilvl0\\li720\\fi-360\\absw2400\\posx1200\\posy0\\phmrg\\pvpara "
             "FR1 positioned\\par" +
             item + "B\\par",
         "1. A\n1. FR1 positioned\n2. B"},
        {"an item in a text frame",
         item + "A\\par" + item + Frame(item + "FR1 framed\\par") + "B\\par" + item + "C\\par",
         "1. A\n1. FR1 framed\n2. B\n3. C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        LookShownSavedAndCopied(Folder.Path(), Head + lists + c.Body + "}",
                                [&](TInstr_Form& Form, bool) { EXPECT_EQ(BoxText(Form), c.Shown); });
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// The red lines across at least a third of the first page of a PDF file,
// as poppler draws the page at 96 dots an inch (a line of a point may take
// two rows of pixels).
int OfficeRedLines(const std::string& Folder, const std::string& Pdf) {
    RunOutside("pdftoppm -r 96 -f 1 -l 1 -png '" + Folder + Pdf + "' '" + Folder + "page'", 60, "pdftoppm");
    TBitmap page;
    page.LoadFromFile((Folder + "page-1.png").c_str());
    int lines = 0;
    bool before = false;
    for (int y = 0; y < page.Height(); ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < page.Width(); ++x) {
            run = Red(page.Pixel(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        const bool across = longest > page.Width() / 3;
        lines += across && !before;
        before = across;
    }
    return lines;
}

// Two paragraphs one under another boxed alike with \\box are drawn as one
// box, as LibreOffice draws them: no line between them, their spacing
// inside it; bordered side by side alike too, in a table's cell and as
// list items. A paragraph's sides have one
// line: a double bottom under single sides is drawn single, where
// LibreOffice draws it double. So in the window's save and copy.
TEST_F(InstrFramesTest, ParagraphsBoxedAlikeAreOneBoxShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    const std::string line = "\\brdrs\\brdrw20\\brdrcf1\\brsp57";
    const std::string sides = "\\brdrl" + line + "\\brdrt" + line + "\\brdrr" + line + "\\brdrb" + line;
    const struct {
        const char* What;
        std::string Body;
        const char* Sides;
        int Inside;
        int OfficeLines; // LibreOffice's red lines across the page
    } cases[] = {
        {"boxed alike",
         "\\pard\\box" + line + "\\sa120 First boxed\\par\\pard\\box" + line + " Second boxed\\par", "ltrb",
         2, 2},
        {"bordered alike side by side",
         "\\pard" + sides + "\\sb120\\sa120 First boxed\\par\\pard" + sides +
             "\\sb120\\sa120 Second boxed\\par",
         "ltrb", 2, 2},
        {"boxed alike in a table's cell",
         "\\trowd\\trgaph108\\trpaddl108\\trpaddr108\\trpaddt20\\trpaddb20\\trpaddfl3\\trpaddfr3\\trpaddft3"
         "\\trpaddfb3\\cellx6000\\pard\\intbl\\box" +
             line + "\\sa120 First boxed\\par\\pard\\intbl\\box" + line + " Second boxed\\cell\\row",
         "ltrb", 2, 2},
        {"list items boxed alike",
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveltemplateid1\\levelstartat1"
         "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
         "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
         "\\pard\\ls1\\li720\\fi-360\\box" +
             line + " First boxed\\par\\pard\\ls1\\li720\\fi-360\\box" + line + " Second boxed\\par",
         "ltrb", 2, 2},
        {"a double bottom",
         "\\pard\\box" + line + "\\brdrb\\brdrdb\\brdrw20\\brdrcf1\\brsp57 Double bottom\\par", "ltrb", 1, 3},
    };
    const bool office = HasProgram("soffice") && HasProgram("pdftoppm");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string rtf = Head + "\\pard Before\\par " + c.Body + "\\pard After\\par}";
        LookShownSavedAndCopied(Folder.Path(), rtf, [&](TInstr_Form& Form, bool) {
            const TRedBox box = RedBox(*Form.Instr_RichEdit);
            EXPECT_EQ(box.Sides, c.Sides);
            EXPECT_EQ(box.Inside, c.Inside);
            EXPECT_EQ(box.Outside, 2);
        });
        if (!office) continue;
        std::ofstream(Folder.Path() + "boxed.rtf", std::ios::binary | std::ios::trunc) << rtf;
        ASSERT_TRUE(ConvertByOffice(Folder.Path(), "boxed.rtf", "pdf"));
        EXPECT_EQ(OfficeRedLines(Folder.Path(), "boxed.pdf"), c.OfficeLines) << "LibreOffice's lines across";
    }
    EXPECT_TRUE(Boxes.Log.empty());
    if (!office) GTEST_SKIP() << "soffice or poppler-utils are missing: tools/test_packages.sh installs them";
}

// Numbers for random tables from a fixed seed, the same with every library.
class TDraws {
public:
    explicit TDraws(uint64_t Seed) : FState(Seed) {}
    // From 0 to Count - 1.
    int Below(int Count) {
        FState = FState * 6364136223846793005u + 1442695040888963407u;
        return int((FState >> 33) % uint64_t(Count));
    }

private:
    uint64_t FState;
};

// A table of Columns columns, each Widths[i] twips wide, from -108 as
// LibreOffice writes them, with its padding (55 twips) and borders (half
// a point), a word in each cell.
std::string PaddedTable(const std::vector<int>& Widths, const std::vector<std::string>& Words, int Rows = 1) {
    std::string row = "\\trowd\\trgaph55\\trleft-108\\trpaddl55\\trpaddr55\\trpaddfl3\\trpaddfr3";
    int edge = -108;
    for (int width : Widths) {
        edge += width;
        row += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs"
               "\\brdrw10\\cellx" +
               std::to_string(edge);
    }
    std::string rtf;
    for (int r = 0; r < Rows; ++r) {
        rtf += row + "\\pard\\intbl ";
        for (std::size_t c = 0; c < Widths.size(); ++c)
            rtf += Words[(c + std::size_t(r)) % Words.size()] + "\\cell ";
        rtf += "\\row\n";
    }
    return rtf;
}

// The right edge of the widest drawing item of the box, in its document's
// coordinates: a table's stands for its cells'.
int RightmostItem(TZoroZudoEdit& Box) {
    TCustomRVFormattedData& data = *Box.RVData();
    int right = 0;
    for (int i = 0; i < data.DrawItems.Count(); ++i)
        right = std::max(right, data.DrawItems[i]->Left + data.DrawItems[i]->Width);
    return right;
}

// How the window shows a wide table: whether it shows the horizontal bar,
// and whether the table's right edge is within the user's reach: inside
// the box, or brought into it by the bar scrolled to its end.
struct TReach {
    bool Bar = false;
    bool Reached = false;
    int Right = 0; // the table's right edge
};

TReach Reach(TInstr_Form& Form) {
    TZoroZudoEdit& box = *Form.Instr_RichEdit;
    TReach reach;
    reach.Right = RightmostItem(box);
    reach.Bar = ScrollBarVisible(&box, SB_HORZ);
    if (!reach.Bar) {
        reach.Reached = reach.Right <= box.ClientWidth();
        return reach;
    }
    box.HScrollTo(box.HScrollMaximum());
    reach.Reached = box.HScrollPosition() + box.ClientWidth() >= reach.Right;
    box.HScrollTo(0);
    return reach;
}

// A table whose words, padding and borders need more than the window's
// box, of 30 columns as LibreOffice writes one (a number in each cell, its
// padding and its borders of half a point, as LibreOffice writes them; and
// one LibreOffice wrote), shows a horizontal bar in the 556-pixel window,
// and the user scrolls to its right edge with it; in a window wide enough
// the bar goes, and the table takes the width its boundaries give. So does
// a paragraph indented past the box. So in the window's save read back and
// its copy, and so for random tables of 14 to 30 columns with
// LibreOffice's padding, 150 of them, each with the bar exactly when it
// passes the box, whose count is printed.
TEST_F(InstrFramesTest, ATableWiderThanTheBoxIsScrolledToShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    std::vector<std::string> words;
    for (int i = 1; i <= 30; ++i)
        words.push_back((i < 10 ? "0" : "") + std::to_string(i));
    // 30 columns of 600 twips, 1200 pixels in all; their numbers, padding
    // and borders take some 870 (a cell keeps some 20 pixels for its word).
    const std::string thirty = PaddedTable(std::vector<int>(30, 600), words);
    // Wide: the window's width where the table fits the box; Width, the
    // table's width there (0: not looked at). A save and a copy of the
    // narrow window write the columns as they are laid out there.
    auto look = [](int Wide, int Width) {
        return [=](TInstr_Form& Form, bool ReadBack) {
            const TReach reach = Reach(Form);
            EXPECT_TRUE(reach.Bar) << "the table reaches " << reach.Right << " in a box of "
                                   << Form.Instr_RichEdit->ClientWidth();
            EXPECT_TRUE(reach.Reached) << "its right edge at " << reach.Right;
            Form.SetClientWidth(Wide);
            EXPECT_FALSE(ScrollBarVisible(Form.Instr_RichEdit, SB_HORZ)) << "at " << Wide;
            if (Width && !ReadBack) {
                EXPECT_NEAR(RightmostItem(*Form.Instr_RichEdit) - Form.Instr_RichEdit->LeftMargin(), Width,
                            3);
            }
            Form.SetClientWidth(556);
        };
    };
    LookShownSavedAndCopied(Folder.Path(), Head + "\\pard Before\\par\n" + thirty + "\\pard After\\par}",
                            look(1300, 1200));
    {
        SCOPED_TRACE("a paragraph indented past the box");
        LookShownSavedAndCopied(Folder.Path(), Head + "\\pard Before\\par\\pard\\li9000 Indented far\\par}",
                                [](TInstr_Form& Form, bool) {
                                    const TReach reach = Reach(Form);
                                    EXPECT_TRUE(reach.Bar);
                                    EXPECT_TRUE(reach.Reached) << "its words end at " << reach.Right;
                                });
    }
    if (HasProgram("soffice")) {
        SCOPED_TRACE("as LibreOffice wrote it");
        std::string cells;
        for (const std::string& word : words)
            cells += "<table:table-cell table:style-name=\"C\" office:value-type=\"string\"><text:p>" + word +
                     "</text:p></table:table-cell>";
        std::ofstream(Folder.Path() + "wide.fodt")
            << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="C" style:family="table-cell">
<style:table-cell-properties fo:padding="0.097cm" fo:border="0.5pt solid #000000"/></style:style>
</office:automatic-styles><office:body><office:text><text:p>Before</text:p>
<table:table table:name="T"><table:table-column table:number-columns-repeated="30"/>
<table:table-row>)"
            << cells
            << R"(</table:table-row></table:table><text:p>After</text:p></office:text></office:body></office:document>)";
        ASSERT_TRUE(ConvertByOffice(Folder.Path(), "wide.fodt", "rtf"));
        LookShownSavedAndCopied(Folder.Path(), ReadFileBytes(Folder.Path() + "wide.rtf"), look(1000, 0));
    }

    TDraws draws(20261218);
    int barred = 0, reached = 0;
    const int count = 150;
    for (int t = 0; t < count; ++t) {
        std::vector<int> widths(std::size_t(14 + draws.Below(17)));
        for (int& width : widths)
            width = 250 + draws.Below(500);
        std::vector<std::string> cells;
        for (std::size_t c = 0; c < widths.size(); ++c)
            cells.push_back(std::string(std::size_t(2 + draws.Below(9)), char('a' + draws.Below(26))));
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary | std::ios::trunc)
            << Head + PaddedTable(widths, cells, 1 + draws.Below(3)) + "\\pard After\\par}";
        TInstr_Form form(nullptr);
        form.Show();
        const TReach reach = Reach(form);
        barred += reach.Bar;
        reached += reach.Reached;
        // A bar only where the table passes the box and its margin.
        TZoroZudoEdit& box = *form.Instr_RichEdit;
        EXPECT_EQ(reach.Bar, reach.Right + box.RightMargin() > box.ClientWidth())
            << "table " << t << " reaches " << reach.Right << " in a box of " << box.ClientWidth();
    }
    EXPECT_EQ(reached, count) << "every table's right edge within reach";
    std::cout << "random tables of 14-30 columns with LibreOffice's padding: " << barred << " of " << count
              << " scrolled to with the bar, " << reached << " within reach\n";
    EXPECT_TRUE(Boxes.Log.empty());
}

} // namespace instr_frames
