// Printing to a PDF file through the layer's printer: the file holds the
// document's text in order and the page count the component reported; pages
// printed on a queue that became the default after they were formatted; and
// a job the print system refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/print/PdfReadBack.h"
#include "richtext/print/control/RVPrint.h"
#include "support/PictureSamples.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

bool HavePoppler() {
    return PdfToolOutput("command -v pdftotext && command -v pdfinfo").has_value();
}

TEST(RVPrintPdfTest, APdfHoldsTheTextInOrderAndTheReportedPageCount) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    TPdfPrinter printer;
    std::string pdf = printer.Pdf;

    TFixedMetricsCanvas screen;
    std::unique_ptr<TRVStyle> style = MakeLayoutStyle();
    TTestFormattedData source(style.get(), &screen);
    for (int i = 0; i < 150; ++i)
        source.AddTextItem("paragraph" + IntToStr(i) + " of the report", 0, 0);
    TRVPrint print(nullptr);
    print.AssignSource(source);
    int pages = print.FormatPages();
    ASSERT_GT(pages, 1);
    print.Print("Report", 1, false);

    std::optional<std::string> text = PdfToolOutput("pdftotext -layout '" + pdf + "' -");
    ASSERT_TRUE(text);
    std::size_t at = 0;
    for (int i = 0; i < 150; ++i) {
        std::size_t next = text->find("paragraph" + IntToStr(i) + " of the report", at);
        ASSERT_NE(next, std::string::npos) << "paragraph " << i;
        at = next;
    }
    EXPECT_EQ(PdfPageCount(pdf), pages);
}

// A metafile prints as it is, its text as text, at the printer's
// resolution; a PNG keeps its clear pixels on paper, the page showing
// through them.
TEST(RVPrintPdfTest, MetafilesPrintAsDrawingsAndPngPicturesKeepTheirOpacity) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    using namespace picture_samples;
    TPdfPrinter printer;
    TFixedMetricsCanvas screen;
    std::unique_ptr<TRVStyle> style = MakeLayoutStyle();
    TTestFormattedData source(style.get(), &screen);
    source.AddTextItem("pictures", 0, 0);
    for (const std::string& file : {LabelledWmf(), HalfClearPng()}) {
        auto picture = std::make_unique<TRVGraphicItemInfo>(
            &source, RVReadGraphic(reinterpret_cast<const uint8_t*>(file.data()), file.size()), vaBaseline);
        picture->ParaNo = 0;
        // Large enough to look at: the PNG 40 times its size.
        if (picture->Image->Width() == 4) picture->ImageWidth = 160, picture->ImageHeight = 80;
        EXPECT_EQ(picture->GetBoolValueEx(iqxPrintViaBitmap, style.get()), picture->Image->Width() == 4);
        source.AddItem("", std::move(picture));
    }
    TRVPrint print(nullptr);
    print.AssignSource(source);
    ASSERT_EQ(print.FormatPages(), 1);
    print.Print("Pictures", 1, false);

    std::optional<std::string> text = PdfToolOutput("pdftotext '" + printer.Pdf + "' -");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Метафайл"), std::string::npos) << *text;
    // One picture in the file, the PNG at its own size with its opacity
    // as a soft mask: the metafile is drawn, not pasted.
    std::optional<std::string> images = PdfToolOutput("pdfimages -list '" + printer.Pdf + "'");
    ASSERT_TRUE(images);
    EXPECT_TRUE(std::regex_search(*images, std::regex(R"(\n +1 +0 +image +4 +2 .*\n +1 +1 +smask +4 +2 )")))
        << *images;
    EXPECT_EQ(std::count(images->begin(), images->end(), '\n'), 4) << "two lines of header, two of the PNG";
    std::optional<TRenderedPdfPage> page = RenderFirstPdfPage(printer.Pdf, 72);
    ASSERT_TRUE(page);
    // The PNG's clear half shows blue over white; its red half is red.
    int red = 0, paleBlue = 0;
    for (int y = 0; y < page->Height; ++y)
        for (int x = 0; x < page->Width; ++x) {
            const TColor c = page->At(x, y);
            red += c == clRed;
            paleBlue +=
                std::abs(GetRValue(c) - 127) < 8 && std::abs(GetGValue(c) - 127) < 8 && GetBValue(c) > 245;
        }
    EXPECT_GT(red, 500) << "the metafile's rectangle and the PNG's red half";
    EXPECT_GT(paleBlue, 100) << "the PNG's half-clear blue over the paper";
}

TEST(RVPrintPdfTest, FootnoteNumbersInAPdfRestartOnEveryPage) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    TPdfPrinter printer;
    TFixedMetricsCanvas screen;
    std::unique_ptr<TRVStyle> style = MakeLayoutStyle();
    RVRegisterDocumentItemClasses();
    TTestFormattedData source(style.get(), &screen);
    // A reference after each marker word; each body begins with its number.
    auto footnote = [&](const char* Marker, const char* Body) {
        source.AddTextItem(Marker, 0, 0);
        auto note = std::make_unique<TRVFootnoteItemInfo>(&source, 0, 1, false);
        note->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0));
        note->Document->AddTextItem(Body, 0, -1);
        source.AddItem("", std::move(note));
    };
    footnote("markerone", "bodyone");
    footnote("markertwo", "bodytwo");
    for (int i = 0; i < 100; ++i)
        source.AddTextItem("paragraph" + IntToStr(i), 0, 0);
    footnote("markerthree", "bodythree");
    TRVPrint print(nullptr);
    print.AssignSource(source);
    ASSERT_EQ(print.FormatPages(), 2);
    print.Print("Notes", 1, false);

    std::optional<std::string> text = PdfToolOutput("pdftotext -layout '" + printer.Pdf + "' -");
    ASSERT_TRUE(text);
    std::size_t feed = text->find('\f');
    ASSERT_NE(feed, std::string::npos);
    std::string first = text->substr(0, feed), second = text->substr(feed);
    auto has = [](const std::string& Page, const char* Pattern) {
        return std::regex_search(Page, std::regex(Pattern));
    };
    EXPECT_TRUE(has(first, R"(markerone\s*1\b)")) << first;
    EXPECT_TRUE(has(first, R"(markertwo\s*2\b)")) << first;
    EXPECT_TRUE(has(first, R"(\b1\s*bodyone)")) << first;
    EXPECT_TRUE(has(first, R"(\b2\s*bodytwo)")) << first;
    EXPECT_TRUE(has(second, R"(markerthree\s*1\b)")) << second;
    EXPECT_TRUE(has(second, R"(\b1\s*bodythree)")) << second;
}

TEST(RVPrintPdfTest, APdfOfALongTableHoldsEveryCellInOrderOnTheReportedPages) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    TPdfPrinter printer;
    TFixedMetricsCanvas screen;
    std::unique_ptr<TRVStyle> style = MakeLayoutStyle();
    TTestFormattedData source(style.get(), &screen);
    source.Width = 600;
    source.AddTextItem("before the table", 0, 0);
    auto owned = std::make_unique<TRVTableItemInfo>(150, 3, &source);
    TRVTableItemInfo& table = *owned;
    source.AddItem("", std::move(owned));
    table.HeadingRowCount = 1;
    for (int r = 0; r < 150; ++r)
        for (int c = 0; c < 3; ++c) {
            TRVTableCellData& cell = *table.GetCell(r, c);
            cell.Clear();
            cell.AddTextItem(r == 0 ? "heading" + IntToStr(c) : "cell" + IntToStr(r) + "x" + IntToStr(c), 0,
                             0);
        }
    source.AddTextItem("after the table", 0, 0);
    TRVPrint print(nullptr);
    print.AssignSource(source);
    int pages = print.FormatPages();
    ASSERT_GT(pages, 1);
    print.Print("Table", 1, false);

    std::optional<std::string> text = PdfToolOutput("pdftotext -layout '" + printer.Pdf + "' -");
    ASSERT_TRUE(text);
    std::vector<std::string> expected{"before the table"};
    for (int r = 1; r < 150; ++r)
        for (int c = 0; c < 3; ++c)
            expected.push_back("cell" + std::to_string(r) + "x" + std::to_string(c));
    expected.push_back("after the table");
    std::size_t at = 0;
    for (const std::string& piece : expected) {
        std::size_t next = text->find(piece, at);
        ASSERT_NE(next, std::string::npos) << piece;
        at = next + piece.size();
    }
    // The heading row stands on every page of the table.
    auto& printed = dynamic_cast<TRVMultiDrawItemInfo&>(*print.PrintableRV->RVData().DrawItems[1]);
    std::size_t headings = 0;
    for (std::size_t p = text->find("heading1"); p != std::string::npos; p = text->find("heading1", p + 1))
        ++headings;
    EXPECT_EQ(int(headings), printed.PartsList.Count());
    EXPECT_GT(printed.PartsList.Count(), 1);
    EXPECT_EQ(PdfPageCount(printer.Pdf), pages);
}

// The left edge in points of the first word on the first page of a PDF.
std::optional<double> FirstWordLeft(const std::string& Pdf) {
    std::optional<std::string> html = PdfToolOutput("pdftotext -bbox -f 1 -l 1 '" + Pdf + "' -");
    std::smatch word;
    if (!html || !std::regex_search(*html, word, std::regex("<word xMin=\"([0-9.]+)\""))) return std::nullopt;
    return std::stod(word[1]);
}

// Pages formatted while the system had no printer (measured as a PDF file's)
// and printed after a queue of the print system became the default: they are
// formatted again for the queue, and the first word stands at the 20 mm margin
// (56.7 pt), not where the old device's pixels fall at the queue's resolution.
TEST(RVPrintQueueTest, PagesFormattedBeforeTheDefaultPrinterChangedPrintAtTheNewPrintersScale) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    TPrinter* installed = SetPrinter(nullptr);
    TScopeGuard restored([&] { SetPrinter(installed); });
    TPrinter& system = *Printer();
    if (!system.Printers().empty()) GTEST_SKIP() << "this machine has a printer";

    TFixedMetricsCanvas screen;
    std::unique_ptr<TRVStyle> style = MakeLayoutStyle();
    TTestFormattedData source(style.get(), &screen);
    for (int i = 0; i < 20; ++i)
        source.AddTextItem("paragraph" + IntToStr(i) + " of the report", 0, 0);
    TRVPrint print(nullptr);
    print.SetMarginsMM(20, 20, 20, 20);
    print.AssignSource(source);
    ASSERT_EQ(print.FormatPages(), 1);
    const int formattedAt = system.PixelsPerInchX();

    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    ASSERT_EQ(system.PrinterName(), TPrintQueue::Name) << "this process asked another print scheduler first";
    print.Print("Report", 1, false);
    ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    EXPECT_NE(system.PixelsPerInchX(), formattedAt) << "the queue measures as the file did: nothing is shown";
    const std::optional<double> left = FirstWordLeft(queue.JobFile());
    ASSERT_TRUE(left);
    EXPECT_NEAR(*left, 20 / 25.4 * 72, 1.0);
}

// A job the queue refuses, before the document is drawn (closed to jobs) or
// when it is handed over (closed while the pages were drawn, or a banner
// page the scheduler lacks), throws with the printer's name and why; no job
// is there, the component says nothing of a finished print, and the printer
// prints again. A stopped queue takes the job, which waits until the queue
// goes on, and the printer leaves a notice that says so and why.
TEST(RVPrintQueueTest, AJobTheQueueRefusesIsToldAndNothingIsPrinted) {
    TPrinter* installed = SetPrinter(nullptr);
    TScopeGuard restored([&] { SetPrinter(installed); });
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter& system = *Printer();
    ASSERT_EQ(system.PrinterName(), TPrintQueue::Name) << "this process asked another print scheduler first";

    TFixedMetricsCanvas screen;
    std::unique_ptr<TRVStyle> style = MakeLayoutStyle();
    TTestFormattedData source(style.get(), &screen);
    for (int i = 0; i < 80; ++i)
        source.AddTextItem("paragraph" + IntToStr(i) + " of the report", 0, 0);
    TRVPrint print(nullptr);
    print.AssignSource(source);
    ASSERT_GT(print.FormatPages(), 1);

    const std::string advice = "выберите другой принтер и напечатайте документ ещё раз.";
    struct TCase {
        const char* What;
        std::function<void()> Before;
        // Run as the first page has been drawn.
        std::function<void()> WhileDrawn;
        // The message's text up to the print system's words, and the text
        // from them on; empty: the queue takes the job.
        std::string Told, Words, After;
    };
    const TCase cases[] = {
        {"a queue closed to jobs", [&] { ASSERT_TRUE(queue.Administer("cupsreject -r 'Замена картриджа'")); },
         nullptr, "Принтер «LuvoraPdf» не принял документ: очередь печати не принимает задания",
         "Замена картриджа",
         ". Документ не напечатан. Разрешите приём заданий в настройках принтера или " + advice},
        {"a queue closed while the pages were drawn", nullptr,
         [&] { ASSERT_TRUE(queue.Administer("cupsreject -r 'Нет бумаги'")); },
         "Принтер «LuvoraPdf» не принял документ: очередь печати не принимает задания", "Нет бумаги",
         ". Документ не напечатан. Разрешите приём заданий в настройках принтера или " + advice},
        {"a banner page the scheduler lacks",
         [&] {
             system.SetPrintSystemOptions({{"job-sheets", "standard,none"}});
         },
         nullptr, "Принтер «LuvoraPdf» не принял документ: принтер не принимает выбранные параметры печати",
         "",
         ". Документ не напечатан. Измените параметры печати в окне печати и напечатайте документ ещё раз."},
        {"a stopped queue", [&] { ASSERT_TRUE(queue.Administer("cupsdisable -r 'Профилактика'")); }, nullptr,
         "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(queue.Administer("cupsaccept"));
        ASSERT_TRUE(queue.Administer("cupsenable"));
        system.SetPrintSystemOptions({});
        const int jobsBefore = queue.JobCount();
        std::filesystem::remove(queue.JobFile());
        if (c.Before) c.Before();
        bool finished = false, drawn = false;
        print.OnSendingToPrinter = [&](TObject*, int, TRVPrintingStep Step) {
            finished = finished || Step == rvpsFinished;
            if (Step != rvpsProceeding || drawn) return;
            drawn = true;
            if (c.WhileDrawn) c.WhileDrawn();
        };
        AnsiString told;
        try {
            print.Print("Report", 1, false);
        } catch (const EPrinter& e) {
            told = e.Message;
        }
        EXPECT_FALSE(system.Printing());
        const std::string held = AnsiToUtf8(system.TakeHeldNotice());
        if (c.Told.empty()) {
            EXPECT_EQ(told, "") << AnsiToUtf8(told);
            EXPECT_EQ(held,
                      "Принтер «LuvoraPdf» остановлен (Профилактика). Документ ещё не напечатан: он ждёт в "
                      "очереди печати и будет напечатан, когда работу принтера возобновят.");
            EXPECT_TRUE(finished);
            ASSERT_EQ(queue.JobCount(), jobsBefore + 1);
            EXPECT_EQ(queue.JobAttributes()["job-state"], "pending");
            EXPECT_FALSE(std::filesystem::exists(queue.JobFile())) << "a stopped queue printed";
            ASSERT_TRUE(queue.Administer("cupsenable"));
            ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF when it went on";
            continue;
        }
        const std::string text = AnsiToUtf8(told);
        EXPECT_EQ(text.rfind(c.Told + " (" + c.Words, 0), 0u) << text;
        EXPECT_TRUE(text.size() > c.After.size() && text.ends_with(")" + c.After)) << text;
        EXPECT_FALSE(finished) << "the component said the print was finished";
        EXPECT_EQ(held, "");
        EXPECT_EQ(queue.JobCount(), jobsBefore) << "a job is there";
    }
    system.SetPrintSystemOptions({});
}

} // namespace
