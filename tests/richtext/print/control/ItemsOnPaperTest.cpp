// Every item kind on screen and on paper: a document of one item (or a few
// of one kind) shown by a viewer and pictured as its window shows it, then
// printed by the print component through the layer's printer into a PDF
// file, or onto a queue of the print system, read back as a picture at the
// page's scale: whatever has ink on the screen has ink on the paper in the
// same place, and nothing else has.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/gui/ControlImage.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/items/RVTextItems.h"
#include "richtext/engine/view/RVToolkitItems.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "richtext/print/PdfReadBack.h"
#include "richtext/print/control/RVPrint.h"
#include "support/PrintQueue.h"
#include "support/QtWaits.h"

namespace {

// The page's margins; the paper is read back at twice the screen's scale.
constexpr int kMarginMM = 20, kPaperDpi = 192, kScreenDpi = 96;
constexpr int kViewHeight = 220;
constexpr int kPaperScale = kPaperDpi / kScreenDpi;

// As wide as the text of the printer's paper, so that lines break alike.
int ViewWidth() {
    return int(std::lround((Printer()->PaperWidth() / 100.0 - 2 * kMarginMM) / 25.4 * kScreenDpi));
}

// Text styles: 0 plain, 1 underlined, 2 a label's, 3 red. Paragraph
// styles: 0 plain, 1-4 a tab stop at 150 px with the leaders ".", "-", "_",
// "=", 5 one without a leader.
const char* const kLeaders[] = {".", "-", "_", "="};
constexpr int kRedStyle = 3;
constexpr int kTabAt = 150;

std::unique_ptr<TRVStyle> ItemsStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    style->TextStyles().Clear();
    for (int i = 0; i < 4; ++i) {
        TFontInfo& text = *style->TextStyles().Add();
        text.FontName = "Arial";
        text.Size = 12;
        text.Color = i == 2 ? clNavy : i == 3 ? clRed : clBlack;
        if (i == 1) text.Style = fsUnderline;
    }
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    for (const char* leader : kLeaders) {
        TRVTabInfo& tab = *style->ParaStyles().Add()->Tabs().Add();
        tab.SetPosition(kTabAt);
        tab.Leader = leader;
    }
    style->ParaStyles().Add()->Tabs().Add()->SetPosition(kTabAt);
    return style;
}

// Lists by number: one level of each marker kind.
void AddItemLists(TRVStyle& Style, TCustomImageList& Images) {
    const std::pair<TRVListType, const char*> kinds[] = {
        {rvlstBullet, "\xB7"},       {rvlstDecimal, "%0:s."},    {rvlstLowerAlpha, "%0:s)"},
        {rvlstUpperAlpha, "%0:s."},  {rvlstLowerRoman, "%0:s."}, {rvlstUpperRoman, "%0:s."},
        {rvlstUnicodeBullet, ""},    {rvlstPicture, ""},         {rvlstImageList, ""},
        {rvlstImageListCounter, ""},
    };
    for (const auto& [type, pattern] : kinds) {
        TRVListLevel& level = *Style.ListStyles().Add()->Levels().Add();
        level.ListType = type;
        level.FormatString = pattern;
        level.FormatStringW = u"\u25A0";
        level.LeftIndent = 30;
        level.Font().SetName("Arial");
        level.Font().SetSize(12);
        if (type == rvlstPicture) {
            // White at the corner, which gives the picture's clear colour.
            TBitmap square(14, 14);
            square.Canvas()->Brush()->SetColor(clWhite);
            square.Canvas()->FillRect(Rect(0, 0, 14, 14));
            square.Canvas()->Brush()->SetColor(clMaroon);
            square.Canvas()->FillRect(Rect(1, 1, 13, 13));
            level.SetPicture(&square);
        }
        if (type == rvlstImageList || type == rvlstImageListCounter) level.ImageList = &Images;
    }
}

// A dark picture of Width x Height.
std::unique_ptr<TRVBitmapImage> DarkPicture(int Width, int Height) {
    auto picture = std::make_unique<TRVBitmapImage>(Width, Height);
    picture->Fill(clTeal);
    return picture;
}

// A document shown in a window of its own with the test's style sheet.
struct TShownDocument {
    std::unique_ptr<TRVStyle> Style = ItemsStyle();
    TForm Form{nullptr};
    TCustomImageList Images{nullptr};
    TZoroZudo* Viewer;

    TShownDocument() {
        Images.SetSize(14, 14);
        for (TColor c : {clNavy, clGreen, clPurple}) {
            TBitmap image(14, 14);
            image.Canvas()->Brush()->SetColor(c);
            image.Canvas()->FillRect(Rect(0, 0, 14, 14));
            Images.Add(&image);
        }
        AddItemLists(*Style, Images);
        Form.SetBounds(0, 0, ViewWidth(), kViewHeight);
        Viewer = new TZoroZudo(&Form);
        Viewer->SetParent(&Form);
        Viewer->SetAlign(TAlign::alClient);
        Viewer->SetBorderStyle(TBorderStyle::bsNone);
        Viewer->SetVScrollVisible(false);
        Viewer->SetHScrollVisible(false);
        Viewer->SetLeftMargin(10);
        Viewer->SetRightMargin(10);
        Viewer->SetTopMargin(10);
        Viewer->SetBottomMargin(10);
        Viewer->SetOptions(Viewer->Options() | rvoShowCheckpoints);
        Viewer->SetStyle(Style.get());
    }
    TCustomRVData& Data() { return *Viewer->RVData(); }
};

using TBuild = std::function<void(TShownDocument&, TCustomRVData&)>;

// A table of 1 x 2 whose cells each get what Fill adds to them.
TBuild InACell(TBuild Fill) {
    return [Fill](TShownDocument& Doc, TCustomRVData& Data) {
        auto table = std::make_unique<TRVTableItemInfo>(1, 2, &Data);
        table->BorderWidth = 1;
        table->CellBorderWidth = 1;
        table->BorderStyle = rvtbColor;
        table->CellBorderStyle = rvtbColor;
        table->BorderColor = clBlack;
        table->CellBorderColor = clBlack;
        table->BestWidth = 560;
        for (int c = 0; c < 2; ++c) {
            TRVTableCellData& cell = *table->GetCell(0, c);
            cell.Clear();
            if (c == 0)
                Fill(Doc, cell);
            else
                cell.AddTextItem("cell", 0, 0);
        }
        Data.AddItem("", std::move(table));
    };
}

TBuild Break(int Width, TRVBreakStyle Style) {
    return [=](TShownDocument&, TCustomRVData& Data) {
        Data.AddTextItem("above", 0, 0);
        Data.AddBreakEx(uint8_t(Width), Style, clNone, 0);
        Data.AddTextItem("below", 0, 0);
    };
}

// Text, a tab to the stop of paragraph ParaNo drawn in text style
// TabStyle, and text.
TBuild Tab(int ParaNo, int TabStyle) {
    return [=](TShownDocument&, TCustomRVData& Data) {
        Data.AddTextItem("Name", 0, ParaNo);
        auto tab = std::make_unique<TRVTabItemInfo>(&Data);
        tab->TextStyleNo = TabStyle;
        tab->ParaNo = -1;
        Data.AddItem("", std::move(tab));
        Data.AddTextItem("Value", 0, -1);
    };
}

TBuild Marker(int ListNo) {
    return [=](TShownDocument&, TCustomRVData& Data) {
        Data.ApplyListMarker(-1, ListNo, 0, 1, false, 0);
        Data.AddTextItem("item", 0, -1);
    };
}

struct TItemCase {
    std::string Name;
    TBuild Build;
};

std::vector<TItemCase> ItemCases() {
    std::vector<TItemCase> cases;
    const char* const styles[] = {"solid", "rectangle", "3D", "dotted", "dashed"};
    for (int s = 0; s < 5; ++s)
        for (int w = 1; w <= 5; ++w)
            cases.push_back(
                {std::string("break ") + styles[s] + " " + std::to_string(w), Break(w, TRVBreakStyle(s))});
    cases.push_back({"break 3D 3 in a cell", InACell(Break(3, brk3D))});
    cases.push_back({"break dashed 2 in a cell", InACell(Break(2, brkDashed))});
    for (int p = 1; p <= 4; ++p)
        cases.push_back({std::string("tab with the leader ") + kLeaders[p - 1], Tab(p, 0)});
    cases.push_back({"underlined tab", Tab(5, 1)});
    cases.push_back({"tab with the leader . in a cell", InACell(Tab(1, 0))});
    cases.push_back({"underlined tab in a cell", InACell(Tab(5, 1))});
    const char* const lists[] = {"bullet",      "decimal",           "lower alpha",    "upper alpha",
                                 "lower roman", "upper roman",       "Unicode bullet", "picture",
                                 "image list",  "image list counter"};
    for (int l = 0; l < 10; ++l)
        cases.push_back({std::string("markers of a ") + lists[l] + " list", Marker(l)});
    cases.push_back({"markers in a cell", InACell(Marker(1))});
    cases.push_back({"label", [](TShownDocument&, TCustomRVData& Data) {
                         Data.AddTextItem("before", 0, 0);
                         auto label = std::make_unique<TRVLabelItemInfo>(&Data, 2, "Label text");
                         label->ParaNo = -1;
                         Data.AddItem("", std::move(label));
                     }});
    cases.push_back({"numbered sequence", [](TShownDocument&, TCustomRVData& Data) {
                         Data.AddTextItem("Figure", 0, 0);
                         for (int i = 0; i < 2; ++i) {
                             auto number =
                                 std::make_unique<TRVSeqItemInfo>(&Data, "figure", rvseqDecimal, 2, 0, false);
                             number->ParaNo = -1;
                             Data.AddItem("", std::move(number));
                         }
                     }});
    auto picture = [](bool Hot) {
        return [Hot](TShownDocument&, TCustomRVData& Data) {
            Data.AddTextItem("picture", 0, 0);
            std::unique_ptr<TRVGraphicItemInfo> item;
            if (Hot)
                item = std::make_unique<TRVHotGraphicItemInfo>(&Data, DarkPicture(60, 40), vaBaseline);
            else
                item = std::make_unique<TRVGraphicItemInfo>(&Data, DarkPicture(60, 40), vaBaseline);
            item->ParaNo = -1;
            Data.AddItem("", std::move(item));
        };
    };
    cases.push_back({"picture", picture(false)});
    cases.push_back({"hot picture", picture(true)});
    cases.push_back({"picture in a cell", InACell(picture(false))});
    cases.push_back({"bullet and hotspot", [](TShownDocument& Doc, TCustomRVData& Data) {
                         Data.AddTextItem("images", 0, 0);
                         auto bullet = std::make_unique<TRVBulletItemInfo>(&Data);
                         bullet->ImageList = &Doc.Images;
                         bullet->ImageIndex = 1;
                         bullet->ParaNo = -1;
                         Data.AddItem("", std::move(bullet));
                         auto hotspot = std::make_unique<TRVHotspotItemInfo>(&Data);
                         hotspot->ImageList = &Doc.Images;
                         hotspot->ImageIndex = 2;
                         hotspot->HotImageIndex = 0;
                         hotspot->ParaNo = -1;
                         Data.AddItem("", std::move(hotspot));
                     }});
    cases.push_back({"table with borders",
                     InACell([](TShownDocument&, TCustomRVData& Cell) { Cell.AddTextItem("first", 0, 0); })});
    cases.push_back({"checkpoints shown", [](TShownDocument&, TCustomRVData& Data) {
                         Data.AddCheckpoint("first", false, 0);
                         Data.AddTextItem("checked", 0, 0);
                     }});
    cases.push_back({"button", [](TShownDocument&, TCustomRVData& Data) {
                         Data.AddTextItem("control", 0, 0);
                         auto item = std::make_unique<TRVControlItemInfo>(&Data);
                         auto button = std::make_unique<TButton>(nullptr);
                         button->SetCaption("Press");
                         button->SetBounds(0, 0, 90, 28);
                         item->Control = std::move(button);
                         item->ParaNo = -1;
                         Data.AddItem("button", std::move(item));
                     }});
    return cases;
}

// Ink: a pixel clearly darker than the paper.
bool IsInk(TColor C) {
    return std::min({GetRValue(C), GetGValue(C), GetBValue(C)}) < 176;
}

// Ink a pixel or two apart is the same stroke: fonts and lines are laid
// out at the printer's resolution. Along a line a pattern's unit is rounded
// to the printer's pixels, and its dots drift: the last one of a 5-px
// pattern may stand one gap further on.
constexpr int kReachX = 5, kReachY = 2;

// Which pixels of the window's area have ink.
struct TInk {
    explicit TInk(int AWidth) : Width(AWidth), At(std::size_t(AWidth) * kViewHeight) {}
    int Width;
    std::vector<bool> At;
    bool Get(int X, int Y) const {
        return X >= 0 && Y >= 0 && X < Width && Y < kViewHeight &&
               At[std::size_t(Y) * Width + std::size_t(X)];
    }
    void Set(int X, int Y) {
        if (X >= 0 && Y >= 0 && X < Width && Y < kViewHeight)
            At[std::size_t(Y) * Width + std::size_t(X)] = true;
    }
    int Count() const { return int(std::count(At.begin(), At.end(), true)); }
    bool Near(int X, int Y) const {
        for (int dy = -kReachY; dy <= kReachY; ++dy)
            for (int dx = -kReachX; dx <= kReachX; ++dx)
                if (Get(X + dx, Y + dy)) return true;
        return false;
    }
    // The pixels of this with no ink of Other near.
    int Apart(const TInk& Other) const {
        int apart = 0;
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < Width; ++x)
                apart += Get(x, y) && !Other.Near(x, y);
        return apart;
    }
};

TInk ScreenInk(TBitmap& Picture) {
    TInk ink(Picture.Width());
    for (int y = 0; y < std::min(Picture.Height(), kViewHeight); ++y)
        for (int x = 0; x < Picture.Width(); ++x)
            if (IsInk(Picture.Pixel(x, y))) ink.Set(x, y);
    return ink;
}

// The window's area on the first page of the PDF, at the screen's scale:
// a screen pixel has ink when any of the paper's pixels it covers has.
std::optional<TInk> PaperInk(const std::string& Pdf, int Width) {
    const int margin = int(std::lround(kMarginMM / 25.4 * kPaperDpi));
    std::optional<std::string> ppm =
        PdfToolOutput("pdftoppm -f 1 -l 1 -r " + std::to_string(kPaperDpi) + " -x " + std::to_string(margin) +
                      " -y " + std::to_string(margin) + " -W " + std::to_string(Width * kPaperScale) +
                      " -H " + std::to_string(kViewHeight * kPaperScale) + " '" + Pdf + "'");
    std::optional<TRenderedPdfPage> page = ppm ? ReadPpm(*ppm) : std::nullopt;
    if (!page) return std::nullopt;
    TInk ink(Width);
    for (int y = 0; y < page->Height; ++y)
        for (int x = 0; x < page->Width; ++x)
            if (IsInk(page->At(x, y))) ink.Set(x / kPaperScale, y / kPaperScale);
    return ink;
}

// Each case shown and pictured, printed by Print (the PDF file it made,
// or nothing when the printer made none), and the two compared.
void ExpectInkAlike(const std::vector<TItemCase>& Cases,
                    const std::function<std::optional<std::string>(TRVPrint&, const std::string&)>& Print) {
    RVInstallToolkitItems();
    for (const TItemCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TShownDocument doc;
        c.Build(doc, doc.Data());
        doc.Viewer->FormatDocument();
        doc.Form.Show();
        ASSERT_TRUE(WaitForExposed(doc.Form.Widget()));
        QApplication::processEvents();
        std::unique_ptr<TBitmap> shown = GetControlImage(doc.Viewer);
        ASSERT_TRUE(shown);
        const TInk screen = ScreenInk(*shown);

        TRVPrint print(nullptr);
        print.SetMarginsMM(kMarginMM, kMarginMM, kMarginMM, kMarginMM);
        print.AssignSource(*doc.Viewer->RVData());
        ASSERT_EQ(print.FormatPages(), 1);
        const std::optional<std::string> pdf = Print(print, c.Name);
        ASSERT_TRUE(pdf);
        std::optional<TInk> paper = PaperInk(*pdf, screen.Width);
        ASSERT_TRUE(paper);
        if (const char* dump = std::getenv("LUVORA_ITEMS_SHOTS")) {
            shown->SaveToFile(std::string(dump) + "/" + c.Name + ".bmp");
            ShellOutput("cp '" + *pdf + "' '" + std::string(dump) + "/" + c.Name + ".pdf'");
        }
        const int onScreen = screen.Count(), onPaper = paper->Count();
        const int missing = screen.Apart(*paper), extra = paper->Apart(screen);
        EXPECT_GT(onScreen, 0);
        EXPECT_EQ(missing, 0) << "of " << onScreen << " pixels of ink on the screen (" << onPaper
                              << " on paper)";
        EXPECT_EQ(extra, 0) << "of " << onPaper << " pixels of ink on paper (" << onScreen
                            << " on the screen)";
        doc.Form.Hide();
    }
}

TEST(ItemsOnPaperTest, WhatHasInkOnTheScreenHasInkOnPaperInTheSamePlace) {
    if (!PdfToolOutput("command -v pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TPdfPrinter printer;
    ExpectInkAlike(ItemCases(), [&](TRVPrint& Print, const std::string& Name) {
        Print.Print(Name, 1, false);
        return std::optional<std::string>(printer.Pdf);
    });
}

// Breaks and tabs printed on a queue of the print system, whose printer
// draws at its own resolution: the patterned rules of every width, and
// leaders.
TEST(ItemsOnPaperTest, BreaksAndTabsPrintedOnAQueueStandWhereTheWindowShowsThem) {
    if (!PdfToolOutput("command -v pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TPrinter* installed = SetPrinter(nullptr);
    TScopeGuard restored([&] { SetPrinter(installed); });
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    ASSERT_EQ(Printer()->PrinterName(), TPrintQueue::Name)
        << "this process asked another print scheduler first";
    std::vector<TItemCase> cases;
    for (const TItemCase& c : ItemCases())
        if (c.Name == "break 3D 5" || c.Name.rfind("break dotted", 0) == 0 || c.Name == "break dashed 3" ||
            c.Name.rfind("tab with the leader", 0) == 0 || c.Name == "underlined tab in a cell")
            cases.push_back(c);
    ASSERT_EQ(cases.size(), 13u);
    ExpectInkAlike(cases, [&](TRVPrint& Print, const std::string& Name) -> std::optional<std::string> {
        std::filesystem::remove(queue.JobFile());
        Print.Print(Name, 1, false);
        if (queue.WaitForJob().rfind("%PDF", 0) != 0) return std::nullopt;
        return queue.JobFile();
    });
}

// Pixels of colour on the first page, at Dpi: gray, black and white have
// none, nor do their blends with the paper.
int ColouredPixels(const std::string& Pdf, int Dpi) {
    std::optional<TRenderedPdfPage> page = RenderFirstPdfPage(Pdf, Dpi);
    if (!page) return -1;
    int coloured = 0;
    for (int y = 0; y < page->Height; ++y)
        for (int x = 0; x < page->Width; ++x) {
            const TColor c = page->At(x, y);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 48;
        }
    return coloured;
}

// Text of a red style beside labels, numbers and markers of it, each alone
// on a page (or in a table's cell), printed in every colour mode: where the mode turns the text
// gray or black, it turns them too.
TEST(ItemsOnPaperTest, LabelsNumbersAndMarkersTakeTheColourModeAsTextOfTheirStyleDoes) {
    if (!PdfToolOutput("command -v pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const TBuild text = [](TShownDocument&, TCustomRVData& Data) {
        Data.AddTextItem("Red text", kRedStyle, 0);
    };
    const TBuild label = [](TShownDocument&, TCustomRVData& Data) {
        Data.AddTextItem("before", 0, 0);
        auto label = std::make_unique<TRVLabelItemInfo>(&Data, kRedStyle, "Label text");
        label->ParaNo = -1;
        Data.AddItem("", std::move(label));
    };
    const TItemCase items[] = {
        {"text", text},
        {"label", label},
        // A table's cells print their items by a road of their own.
        {"text in a cell", InACell(text)},
        {"label in a cell", InACell(label)},
        {"numbered sequence",
         [](TShownDocument&, TCustomRVData& Data) {
             Data.AddTextItem("Figure", 0, 0);
             auto number =
                 std::make_unique<TRVSeqItemInfo>(&Data, "figure", rvseqDecimal, kRedStyle, 80, false);
             number->ParaNo = -1;
             Data.AddItem("", std::move(number));
         }},
        // The number in the text and again before the note at the page's foot.
        {"footnote",
         [](TShownDocument&, TCustomRVData& Data) {
             Data.AddTextItem("noted", 0, 0);
             auto note = std::make_unique<TRVFootnoteItemInfo>(&Data, kRedStyle, 80, false);
             note->ParaNo = -1;
             note->Document->AddItem(
                 "", std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), kRedStyle));
             note->Document->AddTextItem(" the note", 0, -1);
             Data.AddItem("", std::move(note));
         }},
        {"list marker",
         [](TShownDocument& Doc, TCustomRVData& Data) {
             Doc.Style->ListStyles().GetItem(1)->Levels().GetItem(0)->Font().SetColor(clRed);
             Data.ApplyListMarker(-1, 1, 0, 80, true, 0);
             Data.AddTextItem("item", 0, -1);
         }},
    };
    const struct {
        TRVColorMode Mode;
        const char* Name;
        bool Coloured;
    } modes[] = {
        {rvcmColor, "colour", true},
        {rvcmPrinterColor, "printer colour", true},
        {rvcmGrayScale, "gray", false},
        {rvcmBlackAndWhite, "black and white", false},
        {rvcmBlackOnWhite, "black on white", false},
    };
    RVInstallToolkitItems();
    TPdfPrinter printer;
    for (const auto& mode : modes)
        for (const TItemCase& item : items) {
            SCOPED_TRACE(std::string(item.Name) + " in " + mode.Name);
            TShownDocument doc;
            item.Build(doc, doc.Data());
            doc.Viewer->FormatDocument();
            TRVPrint print(nullptr);
            print.SetMarginsMM(kMarginMM, kMarginMM, kMarginMM, kMarginMM);
            print.SetColorMode(mode.Mode);
            print.AssignSource(*doc.Viewer->RVData());
            ASSERT_EQ(print.FormatPages(), 1);
            print.Print(item.Name, 1, false);
            const int coloured = ColouredPixels(printer.Pdf, 96);
            ASSERT_GE(coloured, 0) << "the page could not be read back";
            if (mode.Coloured)
                EXPECT_GT(coloured, 0);
            else
                EXPECT_EQ(coloured, 0);
        }
}

} // namespace
