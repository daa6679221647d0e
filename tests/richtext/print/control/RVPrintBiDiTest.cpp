// Right-to-left and mixed lines on paper: printed through the layer's
// printer into a PDF file, and drawn by the PDF writer itself, the words
// stand where the carets of the printed text say, as poppler reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "platform/canvas/PdfCanvas.h"
#include "platform/canvas/PdfDocument.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/print/PdfReadBack.h"
#include "richtext/print/control/RVPrint.h"
#include "support/TestSupport.h"

namespace {

bool HavePdfText() {
    return PdfToolOutput("command -v pdftotext").has_value();
}

struct TPdfWord {
    double XMin, YMin, XMax, YMax;
    std::string Text;
};

// The words pdftotext finds on the first page, with their boxes in points.
std::vector<TPdfWord> PdfWords(const std::string& Pdf) {
    std::vector<TPdfWord> words;
    std::optional<std::string> html = PdfToolOutput("pdftotext -f 1 -l 1 -bbox '" + Pdf + "' -");
    if (!html) return words;
    const std::regex word(
        R"re(<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)" xMax="(-?[0-9.]+)" yMax="(-?[0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html->begin(), html->end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

// Text style 0: Arial 20 points, Unicode; paragraph 1 right to left.
std::unique_ptr<TRVStyle> PaperBiDiStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    style->TextStyles().Clear();
    TFontInfo& text = *style->TextStyles().Add();
    text.FontName = "Arial";
    text.Size = 20;
    text.Unicode = true;
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    style->ParaStyles().Add()->BiDiMode = rvbdRightToLeft;
    return style;
}

struct TPaperLine {
    const char* Name;
    std::u16string Text;
    bool RightToLeft;
    // The words from the left, as poppler gives their text: each word's
    // glyphs from the left too, so right-to-left words read backwards.
    std::vector<std::string> Words;
};

const std::vector<TPaperLine>& PaperLines() {
    static const std::vector<TPaperLine> lines = {
        {"Hebrew",
         u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
         true,
         {"\u05DD\u05DC\u05D5\u05E2", "\u05DD\u05D5\u05DC\u05E9"}},
        {"Arabic with digits",
         u"\u0628\u064A\u062A 12 \u0633\u0644\u0645",
         true,
         {"\u0645\u0644\u0633", "12", "\u062A\u064A\u0628"}},
        {"a mixed line",
         u"abc \u05E9\u05DC\u05D5\u05DD def",
         true,
         {"def", "\u05DD\u05D5\u05DC\u05E9", "abc"}},
        {"Hebrew in a left-to-right line",
         u"ab \u05D0\u05DC\u05D2 cd",
         false,
         {"ab", "\u05D2\u05DC\u05D0", "cd"}},
    };
    return lines;
}

// The words of each line, left to right, a line being the words of one top.
std::vector<std::vector<TPdfWord>> WordLines(std::vector<TPdfWord> Words) {
    std::sort(Words.begin(), Words.end(), [](const TPdfWord& A, const TPdfWord& B) {
        return std::abs(A.YMin - B.YMin) > 2 ? A.YMin < B.YMin : A.XMin < B.XMin;
    });
    std::vector<std::vector<TPdfWord>> lines;
    for (const TPdfWord& w : Words) {
        if (lines.empty() || std::abs(lines.back().front().YMin - w.YMin) > 2) lines.emplace_back();
        lines.back().push_back(w);
    }
    return lines;
}

TEST(RVPrintBiDiTest, PrintedWordsStandInDisplayOrder) {
    if (!HavePdfText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TPdfPrinter printer;
    std::unique_ptr<TRVStyle> style = PaperBiDiStyle();
    TBitmap screen(1, 1);
    TTestFormattedData source(style.get(), screen.Canvas());
    source.Width = 600;
    for (const TPaperLine& line : PaperLines())
        source.AddWideTextTag(line.Text, 0, line.RightToLeft ? 1 : 0, 0);
    TRVPrint print(nullptr);
    print.AssignSource(source);
    ASSERT_EQ(print.FormatPages(), 1);
    print.Print("Lines", 1, false);

    std::vector<std::vector<TPdfWord>> lines = WordLines(PdfWords(printer.Pdf));
    ASSERT_EQ(lines.size(), PaperLines().size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(PaperLines()[i].Name);
        std::vector<std::string> texts;
        for (const TPdfWord& w : lines[i])
            texts.push_back(w.Text);
        EXPECT_EQ(texts, PaperLines()[i].Words);
    }
}

// Drawn by the PDF writer at one device pixel a point: every word's box is
// the span of the cells its characters take in the placement the carets
// are measured by.
TEST(RVPrintBiDiTest, TheWriterPutsEachWordInItsCharactersCells) {
    if (!HavePdfText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    constexpr int PointsPpi = 72;
    TTempFolder folder;
    const std::string pdf = folder.Path() + "lines.pdf";
    std::unique_ptr<TRVStyle> style = PaperBiDiStyle();
    TPdfDocument document(6);
    document.Open(pdf);
    TPdfCanvas canvas(PointsPpi);
    canvas.BeginDocument(&document, 500, 300);
    TTestFormattedData data(style.get(), &canvas);
    data.Width = 500;
    data.Height = 300;
    for (const TPaperLine& line : PaperLines())
        data.AddWideTextTag(line.Text, 0, line.RightToLeft ? 1 : 0, 0);
    data.Format();
    ASSERT_EQ(data.DrawItems.Count(), int(PaperLines().size()));
    // The cells of every word, left to right, before the page is drawn.
    std::vector<std::vector<std::pair<int, int>>> spans;
    for (int d = 0; d < data.DrawItems.Count(); ++d) {
        const TRVDrawLineInfo& item = *data.DrawItems[d];
        style->ApplyStyle(canvas, 0, data.GetParaBiDiMode(data.GetItemPara(item.ItemNo)), false, nullptr,
                          false);
        const std::u16string& text = PaperLines()[std::size_t(d)].Text;
        TTextPlacement placement;
        canvas.CharacterPlacement(text, placement);
        ASSERT_EQ(placement.Width, item.Width - item.SpaceBefore);
        std::vector<int> cellLeft(text.size());
        int x = item.Left + item.SpaceBefore;
        for (int p : placement.Order) {
            cellLeft[std::size_t(p)] = x;
            x += placement.Advances[std::size_t(p)];
        }
        std::vector<std::pair<int, int>> words;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = std::min(text.find(u' ', start), text.size());
            int left = INT32_MAX, right = INT32_MIN;
            for (std::size_t k = start; k < end; ++k) {
                left = std::min(left, cellLeft[k]);
                right = std::max(right, cellLeft[k] + placement.Advances[k]);
            }
            words.push_back({left, right});
            start = end + 1;
        }
        std::sort(words.begin(), words.end());
        spans.push_back(words);
    }
    data.PaintDocument(canvas, Rect(0, 0, 500, 300), true, false, false, false);
    canvas.EndDocument();
    document.Finish(u"Lines");

    std::vector<std::vector<TPdfWord>> lines = WordLines(PdfWords(pdf));
    ASSERT_EQ(lines.size(), PaperLines().size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(PaperLines()[i].Name);
        ASSERT_EQ(lines[i].size(), spans[i].size());
        for (std::size_t w = 0; w < spans[i].size(); ++w) {
            SCOPED_TRACE(lines[i][w].Text);
            EXPECT_EQ(lines[i][w].Text, PaperLines()[i].Words[w]);
            EXPECT_NEAR(lines[i][w].XMin, spans[i][w].first, 1.5);
            EXPECT_NEAR(lines[i][w].XMax, spans[i][w].second, 1.5);
        }
    }
}

} // namespace
