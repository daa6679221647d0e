// The report view over the reports the testing core builds from the data
// file's templates: every construct they use comes through the importer
// into the read-only editor (headings, paragraphs, bold, lists, tables,
// rules, breaks, the chart picture) and onto the printed pages, and pages
// made of a report that is then replaced never draw its freed items.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ResultsFixture.h"
#include "app/results/ReportView.h"
#include "core/CalcGroup_Unit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/ControlImage.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/testing/MemoryClipboard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/print/control/RVPrint.h"
#include "support/KeyDriving.h"

namespace {

class ReportViewTest : public ResultsFixture {
protected:
    ReportViewTest() {
        Form.SetBounds(0, 0, 700, 500);
        View = CreateReportView(&Form);
        View->Control()->SetParent(&Form);
        View->Control()->SetAlign(TAlign::alClient);
        TBitmap chart(ReportChartWidth, ReportChartHeight);
        for (const char* name : {ResultChartFileName, DynamicsChartFileName})
            chart.SaveToFile(Folder.Path() + name);
    }

    AnsiString TestReport(const TUser& User) {
        TTestData test;
        test.TEST_ID = StoreTest(User.USER_ID, EncodeDate(2007, 3, 1), MixedAnswers());
        DM->OpenUserTests(User.USER_ID, test.TEST_ID);
        DM->ReadTest(test);
        TTestResult result;
        result.SetAnswers(test.ANSWERS);
        AnsiString html;
        result.BuildReport(User, test, Folder.Path(), html);
        return html;
    }
    AnsiString GroupReport() {
        TTeam t;
        t.DB_ID = Database.DB_ID;
        t.JOB = "Завод"_cp;
        t.NUMBEROFEMPLOYES = 1;
        t.NUMBEROFTESTED = 1;
        t.DATETEST = EncodeDate(2007, 5, 14);
        t.EMPNAMES = "1#";
        t.DATA = "10/12/14/16/18/20/22/24/";
        TGroupTestResult group;
        group.SetTeam(t);
        AnsiString html;
        group.BuildGroupReport(Folder.Path(), html);
        return html;
    }
    AnsiString DynamicsReport(const TUser& User) {
        AnsiString html;
        BuildDynamicsReport(User, Folder.Path(), html);
        return html;
    }

    TCustomZoroZudoEdit& Editor() { return View->Editor(); }
    // The item kinds of the document, cells of tables included.
    static void CollectKinds(const TCustomRVData& Data, std::multiset<int>& Kinds) {
        for (int i = 0; i < Data.ItemCount(); ++i) {
            Kinds.insert(Data.GetItemStyle(i));
            if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)))
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (const TRVTableCellData* cell = table->GetCell(r, c)) CollectKinds(*cell, Kinds);
        }
    }
    // Pages the report and prints it all, as the print action does; the
    // number of pages.
    int PrintReport() {
        TRVPrint& print = View->Printout();
        print.AssignSource(*Editor().RVData());
        const int pages = print.FormatPages();
        if (pages > 0) print.Print("Report", 1, false);
        return pages;
    }
    TForm Form{nullptr};
    TReportView* View;
};

TEST_F(ReportViewTest, EveryConstructOfTheTemplatesComesThroughAndPrints) {
    const TUser u = Testee();
    struct TCase {
        const char* Name;
        AnsiString Html;
        std::vector<const char*> Headings;
        bool Rule;
        // A text that stands only in a table.
        const char* Cell;
    } cases[] = {
        {"concl",
         TestReport(u),
         {"ЗАКЛЮЧЕНИЕ", "1. Сведения об испытуемом", "4. Тип мотивационного профиля"},
         true,
         "Иванов Петр Сергеевич"},
        {"grcon",
         GroupReport(),
         {"ГРУППОВОЙ ПРОФИЛЬ ТРУДОВОЙ МОТИВАЦИИ", "1. Сведения о группе"},
         true,
         "Завод"},
        {"dyn",
         DynamicsReport(u),
         {"ДИНАМИКА ТРУДОВОЙ МОТИВАЦИИ", "Как оценивать изменения"},
         false,
         "гигиенический фактор"},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        View->ShowHtml(c.Html);
        ASSERT_FALSE(View->Empty());
        const AnsiString text = View->Text();
        for (const char* heading : c.Headings)
            EXPECT_TRUE(Contains(text, heading)) << heading;
        std::multiset<int> kinds;
        CollectKinds(*Editor().RVData(), kinds);
        EXPECT_GT(kinds.count(rvsTable), 0u) << "tables";
        EXPECT_GT(kinds.count(rvsListMarker), 0u) << "lists";
        EXPECT_GT(kinds.count(rvsPicture), 0u) << "the chart picture";
        EXPECT_EQ(kinds.count(rvsBreak) > 0, c.Rule) << "rules";
        // Headings are larger and bold, and bold runs stand in the text.
        TRVStyle& style = *Editor().Style();
        const int body = style.TextStyles()[0]->Size;
        bool heading = false, bold = false;
        for (int s = 0; s < style.TextStyles().Count(); ++s) {
            heading |= style.TextStyles()[s]->Size > body && (style.TextStyles()[s]->Style & fsBold);
            bold |= style.TextStyles()[s]->Size == body && (style.TextStyles()[s]->Style & fsBold);
        }
        EXPECT_TRUE(heading);
        EXPECT_TRUE(bold);
        for (int i = 0; i < Editor().GetItemCount(); ++i) {
            if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(Editor().GetItem(i))) {
                EXPECT_EQ(picture->Image->Width(), ReportChartWidth);
            }
        }

        Printer.Pages.clear();
        EXPECT_GT(PrintReport(), 0);
        const std::string printed = PrintedText();
        EXPECT_NE(printed.find("Bitmap "), std::string::npos) << "the chart is printed";
        for (const char* heading : c.Headings)
            EXPECT_NE(printed.find(Utf8ToAnsi(heading)), std::string::npos) << heading;
        EXPECT_NE(printed.find(Utf8ToAnsi(c.Cell)), std::string::npos) << "the tables print: " << c.Cell;
    }
}

// A copy of the report whose RTF cannot be written whole is told, and the
// clipboard keeps what it held: no part of the report is pasted elsewhere
// as if it were all of it.
TEST_F(ReportViewTest, ACopyThatCannotBeWrittenWholeIsTold) {
    View->ShowHtml(TestReport(Testee()));
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    Clipboard()->SetAsText("earlier");
    Editor().OnSaveRTFExtra = [](TObject*, TRVRTFSaveArea, TObject*, int, int, bool, AnsiString&) {
        throw EWriteError("the disk is full");
    };
    Press(&Editor(), Qt::Key_A, Qt::ControlModifier);
    Press(&Editor(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text, "Выделенный фрагмент не скопирован: его не удалось записать целиком. "
                                 "В буфере обмена осталось то, что было в нём раньше."_cp);
    EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
    EXPECT_FALSE(Clipboard()->HasFormat(ClipboardFormatRTF));
    EXPECT_EQ(Clipboard()->AsText(), "earlier");
}

// Another word processor lays the saved report out on the printed page:
// A4 upright with the print component's margins of 20 mm, or the paper and
// orientation the printer was given.
TEST_F(ReportViewTest, TheSavedRtfCarriesThePrintedPage) {
    View->ShowHtml(TestReport(Testee()));
    const AnsiString file = Folder.Path() + "report.rtf";
    struct TCase {
        TPrinterOrientation Orientation;
        int Margin;
        const char* Words;
    } cases[] = {
        {TPrinterOrientation::poPortrait, 20,
         "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134"},
        {TPrinterOrientation::poLandscape, 10,
         "\\paperw16838\\paperh11906\\margl567\\margr567\\margt567\\margb567"},
    };
    for (const TCase& c : cases) {
        ::Printer()->SetOrientation(c.Orientation);
        View->Printout().SetLeftMarginMM(c.Margin);
        View->Printout().SetRightMarginMM(c.Margin);
        View->Printout().SetTopMarginMM(c.Margin);
        View->Printout().SetBottomMarginMM(c.Margin);
        AnsiString error;
        ASSERT_TRUE(View->SaveRtf(file, error)) << AnsiToUtf8(error);
        EXPECT_NE(FileBytes(file).find(c.Words), std::string::npos) << c.Words;
    }
    ::Printer()->SetOrientation(TPrinterOrientation::poPortrait);
}

// The report saved from a narrow results window and from a wide one is the
// same file, though its tables of per cents are laid out at each window's
// width.
TEST_F(ReportViewTest, TheSavedRtfDoesNotDependOnTheWindowsWidth) {
    const AnsiString html = TestReport(Testee());
    std::vector<std::string> saves;
    std::vector<int> tableWidths;
    for (int width : {556, 1400}) {
        Form.SetBounds(0, 0, width, 500);
        View->ShowHtml(html);
        Editor().FormatDocument();
        for (int i = 0; i < Editor().GetItemCount(); ++i)
            if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Editor().GetItem(i))) {
                tableWidths.push_back(table->FormatInfo.TotalWidth);
                break;
            }
        const AnsiString file = Folder.Path() + "report" + IntToStr(width) + ".rtf";
        // The lists' identifiers drawn from one seed for both.
        SetRandomSource(std::make_unique<TSeededRandomSource>(1));
        TScopeGuard seeded([] { SetRandomSource(nullptr); });
        AnsiString error;
        ASSERT_TRUE(View->SaveRtf(file, error)) << AnsiToUtf8(error);
        saves.push_back(FileBytes(file));
    }
    ASSERT_EQ(tableWidths.size(), 2u);
    EXPECT_LT(tableWidths[0], tableWidths[1]) << "the windows lay the table out alike";
    const auto apart = std::mismatch(saves[0].begin(), saves[0].end(), saves[1].begin(), saves[1].end());
    EXPECT_TRUE(apart.first == saves[0].end() && apart.second == saves[1].end())
        << "narrow: " << std::string(apart.first, saves[0].end()).substr(0, 200)
        << "\nwide: " << std::string(apart.second, saves[1].end()).substr(0, 200);
}

TEST_F(ReportViewTest, PagesOfAReplacedReportDrawNothingOfIt) {
    const TUser u = Testee();
    View->ShowHtml(TestReport(u));
    ASSERT_GT(PrintReport(), 0);
    TRVPrint& print = View->Printout();
    ASSERT_GT(print.GetPagesCount(), 0);

    struct TCase {
        const char* What;
        std::function<void()> Replace;
    } cases[] = {
        {"another report", [&] { View->ShowHtml(DynamicsReport(u)); }},
        {"an empty report", [&] { View->Clear(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Paged as a preview would page it, then replaced.
        print.AssignSource(*Editor().RVData());
        ASSERT_GT(print.FormatPages(), 0);
        c.Replace();
        EXPECT_EQ(print.GetPagesCount(), 0);
        TRecordingCanvas canvas;
        EXPECT_THROW(print.DrawPage(1, canvas, true), EZoroZudoError);
        EXPECT_TRUE(canvas.Log.empty());
    }
}

TEST_F(ReportViewTest, TheReportsHtmlGivesThePageItsColourPictureAndMargins) {
    TBitmap picture(4, 3);
    const AnsiString file = Folder.Path() + "page.bmp";
    picture.SaveToFile(file);
    View->ShowHtml("<html><head><style>body { margin: 12px; }</style></head><body bgcolor=\"#FFFF00\" "
                   "background=\"" +
                   file + "\"><p>Text</p></body></html>");
    TCustomZoroZudoEdit& editor = Editor();
    EXPECT_EQ(editor.DocColor(), RGB(255, 255, 0));
    ASSERT_TRUE(editor.BackgroundBitmap());
    EXPECT_EQ(editor.BackgroundBitmap()->Width(), 4);
    EXPECT_EQ(editor.BackgroundStyle(), bsTiled);
    EXPECT_EQ(std::vector<int>(
                  {editor.LeftMargin(), editor.TopMargin(), editor.RightMargin(), editor.BottomMargin()}),
              std::vector<int>({12, 12, 12, 12}));
    // On screen the picture (white tiles) covers the page's colour.
    Form.Show();
    Pump();
    std::unique_ptr<TBitmap> shown = GetControlImage(View->Control());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Pixel(shown->Width() - 20, shown->Height() - 20), clWhite);
    // The next report without a picture shows none.
    View->ShowHtml("<html><body><p>Text</p></body></html>");
    EXPECT_FALSE(editor.BackgroundBitmap() && !editor.BackgroundBitmap()->Empty());
    EXPECT_EQ(editor.BackgroundStyle(), bsNoBitmap);
    Pump();
    shown = GetControlImage(View->Control());
    EXPECT_EQ(shown->Pixel(shown->Width() - 20, shown->Height() - 20), RGB(255, 255, 0))
        << "the colour stays";
}

TEST_F(ReportViewTest, TheViewsPictureHandlerIsAskedForThePicturesOfTheReport) {
    std::vector<AnsiString> asked;
    Editor().OnImportPicture = [&](TObject* Sender, const AnsiString& Location, int, int,
                                   std::unique_ptr<TRVGraphic>& Graphic) {
        EXPECT_EQ(Sender, View->Control());
        asked.push_back(Location);
        auto red = std::make_unique<TRVBitmapImage>(3, 3);
        red->Fill(clRed);
        Graphic = std::move(red);
    };
    const AnsiString missing = Folder.Path() + "nowhere.bmp";
    View->ShowHtml("<html><body><p><img src=\"" + missing + "\"></p></body></html>");
    EXPECT_EQ(asked, std::vector<AnsiString>{missing});
    bool found = false;
    for (int i = 0; i < Editor().GetItemCount(); ++i)
        if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(Editor().GetItem(i)))
            found = item->GetGraphic() && item->GetGraphic()->Width() == 3;
    EXPECT_TRUE(found) << "the handler's picture is in the report";
}

TEST_F(ReportViewTest, AHandedPictureStandsForItsFileInTheNextReportOnly) {
    // The file the HTML names holds a white chart; the one handed is red.
    const AnsiString file = Folder.Path() + ResultChartFileName;
    const AnsiString html = "<html><body><p><img src=\"" + file + "\"></p></body></html>";
    auto pictureIn = [&]() -> const TRVGraphic* {
        for (int i = 0; i < Editor().GetItemCount(); ++i)
            if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(Editor().GetItem(i)))
                return item->GetGraphic();
        return nullptr;
    };
    auto red = std::make_unique<TRVBitmapImage>(ReportChartWidth, ReportChartHeight);
    red->Fill(clRed);
    View->HandPicture(file, std::move(red));
    View->ShowHtml(html);
    const TRVGraphic* shown = pictureIn();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ToBitmap()->Pixel(100, 100), clRed) << "taken from memory";

    View->ShowHtml(html);
    shown = pictureIn();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ToBitmap()->Pixel(100, 100), clWhite) << "read from the file again";
}

// A picture handed for later is laid out at its size at once and drawn
// once: before a paint that shows it, right after one that leaves it out of
// view, or for a save before any paint.
TEST_F(ReportViewTest, APictureHandedForLaterIsDrawnOnceWhenFirstNeeded) {
    const AnsiString file = Folder.Path() + ResultChartFileName;
    const AnsiString picture = "<p><img src=\"" + file + "\"></p>";
    AnsiString lines;
    for (int i = 0; i < 100; ++i)
        lines += "<p>Строка отчёта</p>"_cp;
    int draws = 0;
    auto handRed = [&] {
        View->HandPictureLater(file, 40, 30, [&] {
            ++draws;
            auto red = std::make_unique<TBitmap>(40, 30);
            red->Canvas()->Brush()->SetColor(clRed);
            red->Canvas()->FillRect(Bounds(0, 0, 40, 30));
            return red;
        });
    };
    auto pictureIn = [&]() -> const TRVGraphic* {
        for (int i = 0; i < Editor().GetItemCount(); ++i)
            if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(Editor().GetItem(i)))
                return item->GetGraphic();
        return nullptr;
    };
    Form.Show();
    Pump();
    const struct {
        const char* Name;
        AnsiString Html;
        bool InView;
    } cases[] = {{"at the top", "<html><body>" + picture + lines + "</body></html>", true},
                 {"far below", "<html><body>" + lines + picture + "</body></html>", false}};
    for (const auto& c : cases) {
        draws = 0;
        handRed();
        View->ShowHtml(c.Html);
        ASSERT_NE(pictureIn(), nullptr) << c.Name;
        EXPECT_EQ(pictureIn()->Width(), 40) << c.Name;
        EXPECT_EQ(draws, 0) << c.Name;
        std::unique_ptr<TBitmap> shown = GetControlImage(View->Control());
        EXPECT_EQ(draws, c.InView ? 1 : 0) << c.Name << ": the paint that shows it has it";
        Pump();
        EXPECT_EQ(draws, 1) << c.Name << ": drawn right after the first paint";
        EXPECT_EQ(pictureIn()->ToBitmap()->Pixel(20, 15), clRed) << c.Name;
        GetControlImage(View->Control());
        Pump();
        EXPECT_EQ(draws, 1) << c.Name;
    }
    // Saved before any paint: drawn for the save.
    draws = 0;
    handRed();
    View->ShowHtml(cases[1].Html);
    AnsiString error;
    ASSERT_TRUE(View->SaveRtf(Folder.Path() + "later.rtf", error)) << AnsiToUtf8(error);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(pictureIn()->ToBitmap()->Pixel(20, 15), clRed);
    // A report replaced before its picture was needed never draws it.
    draws = 0;
    handRed();
    View->ShowHtml(cases[1].Html);
    View->ShowHtml("<html><body><p>Text</p></body></html>");
    Pump();
    EXPECT_EQ(draws, 0);
}

// The templates' tables stand out raised: their light sides show against
// the white page, on screen as on paper.
TEST_F(ReportViewTest, TheLightSidesOfATablesBorderShow) {
    View->ShowHtml(TestReport(Testee()));
    Form.Show();
    Pump();
    int tableNo = -1;
    for (int i = 0; i < Editor().GetItemCount() && tableNo < 0; ++i)
        if (dynamic_cast<TRVTableItemInfo*>(Editor().GetItem(i))) tableNo = i;
    ASSERT_GE(tableNo, 0);
    auto& table = static_cast<TRVTableItemInfo&>(*Editor().GetItem(tableNo));
    ASSERT_EQ(table.BorderStyle, rvtbRaisedColor);
    int left = 0, top = 0;
    ASSERT_TRUE(Editor().RVData()->GetItemClientCoords(tableNo, left, top));
    std::unique_ptr<TBitmap> shown = GetControlImage(View->Control());
    ASSERT_TRUE(shown);
    // The table's corner is its top and left sides' first pixel; the page
    // lies above and left of it.
    const TColor page = shown->Pixel(left - 2, top - 2);
    EXPECT_EQ(page, clWhite);
    int topSide = 0, leftSide = 0;
    for (int k = 0; k < 40; ++k) {
        topSide += shown->Pixel(left + k, top) != page;
        leftSide += shown->Pixel(left, top + k) != page;
    }
    EXPECT_EQ(topSide, 40) << "the top side shows";
    EXPECT_EQ(leftSide, 40) << "the left side shows";
    EXPECT_EQ(shown->Pixel(left + 20, top), ColorToRGB(table.BorderLightColor));

    // On paper no side of a table is white.
    Printer.Pages.clear();
    ASSERT_GT(PrintReport(), 0);
    int lines = 0, white = 0;
    for (const auto& pageCalls : Printer.Pages)
        for (const AnsiString& call : pageCalls)
            if (call.rfind("Line ", 0) == 0) {
                ++lines;
                white += call.find(" pen=FFFFFF") != AnsiString::npos;
            }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(white, 0) << "of " << lines << " lines";
}

TEST_F(ReportViewTest, PrintingLeavesTheScreensLayoutAsItWas) {
    const TUser u = Testee();
    Form.Show();
    View->ShowHtml(TestReport(u));
    const int height = Editor().GetDocumentHeight();
    ASSERT_GT(PrintReport(), 0);
    EXPECT_EQ(Editor().GetDocumentHeight(), height);
    for (int i = 0; i < Editor().GetItemCount(); ++i) {
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(Editor().GetItem(i))) {
            EXPECT_LE(table->FormatInfo.TotalWidth, Editor().ClientWidth());
        }
    }
}

} // namespace
