// Printouts on the recording printer (600 dpi, A4, every character 50
// device pixels wide, lines 88 high): page geometry, page starts of long
// text, kept lines and paragraphs, forced breaks, split pictures,
// footnotes and endnotes, page drawing and a source that changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "platform/testing/RecordingPrinter.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/print/control/RVPrint.h"

namespace {

// The values double as paragraph style numbers: the fixture's constructor adds its three styles in
// this order after the plain style 0. Adding or moving a style there means changing this list with
// it.
enum TPara { pPlain, pKeepLines, pKeepNext, pSpaced };

class PrintoutTest : public ::testing::Test {
public:
    // Source keeps plain pointers to the style and the screen canvas, so both are declared before
    // it and outlive it. Print is declared last and therefore goes first, while the document it
    // reads still stands.
    PrintoutTest() : Style(MakeLayoutStyle()), Source(Style.get(), &ScreenCanvas), Print(nullptr) {
        RVRegisterDocumentItemClasses();
        Style->ParaStyles().Add()->Options = rvpaoKeepLinesTogether;
        Style->ParaStyles().Add()->Options = rvpaoKeepWithNext;
        TParaInfo* spaced = Style->ParaStyles().Add();
        // Spaces are given in screen pixels at 96 dpi and scaled for the printer: 10 become 63 and
        // 20 become 125 device pixels at 600 dpi.
        spaced->SpaceBefore = 10;
        spaced->SpaceAfter = 20;
        Source.Width = 600;
    }

    // Paragraphs of one line each.
    void Lines(int Count, TPara Para = pPlain) {
        for (int i = 0; i < Count; ++i)
            Source.AddTextItem("line " + IntToStr(Source.ItemCount()), 0, Para);
    }
    // One paragraph of Count lines of 80 characters.
    void LongParagraph(int Count, TPara Para) {
        // Eight words of ten characters make 80 characters, or 4000 device pixels. The text area
        // is 4961 - 2 x 472 = 4017 wide, so a line holds exactly these 80 and Count is also the
        // number of printed lines. This holds only for the default left and right margins.
        AnsiString text;
        for (int i = 0; i < Count * 8; ++i)
            text += "abcdefghi ";
        Source.AddTextItem(text, 0, Para);
    }
    // Reference: the body begins with its note's number.
    TRVFootnoteItemInfo& Footnote(int BodyLines, bool Reference = false) {
        // The document takes ownership when the note is added, so the reference is taken before
        // the move. It stays valid until the source is cleared.
        auto note = std::make_unique<TRVFootnoteItemInfo>(&Source, 0, 1, false);
        TRVFootnoteItemInfo& ref = *note;
        if (Reference)
            note->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0));
        for (int i = 0; i < BodyLines; ++i)
            note->Document->AddTextItem("note line", 0, 0);
        Source.AddItem("", std::move(note));
        return ref;
    }
    // Counterpart of Footnote for notes that are gathered after the text. It returns nothing,
    // since its callers look only at the pages.
    void Endnote(int BodyLines) {
        auto note = std::make_unique<TRVEndnoteItemInfo>(&Source, 0, 1, false);
        for (int i = 0; i < BodyLines; ++i)
            note->Document->AddTextItem("endnote line", 0, 0);
        Source.AddItem("", std::move(note));
    }

    // Assigns the source anew before every format and returns the number of pages. Tests that
    // prepare the printout between the two steps call them separately instead.
    int Format() {
        Print.AssignSource(Source);
        return Print.FormatPages();
    }
    // The printout's own data, with its pages and drawing items. A drawing item is a line or a
    // part of a source item, so its number equals an item number only while each item before it
    // takes one line.
    TCustomMainPtblRVData& Data() { return Print.PrintableRV->RVData(); }
    TPrintableRVData& Printable() { return static_cast<TPrintableRV&>(*Print.PrintableRV).PrintableData(); }
    // The first drawing item of every page.
    std::vector<int> Starts() {
        // Pages are numbered from 1, drawing items from 0.
        std::vector<int> out;
        for (int p = 1; p <= Data().PageCount(); ++p)
            out.push_back(Data().Pages->Page(p).FirstDrawItem);
        return out;
    }

    TRecordingPrinter Printer;
    TFixedMetricsCanvas ScreenCanvas;
    std::unique_ptr<TRVStyle> Style;
    TTestFormattedData Source;
    TRVPrint Print;
};

// ---------------------------------------------------------------- geometry

TEST_F(PrintoutTest, MarginsBecomeDevicePixelsWithinThePrintableArea) {
    // Margins are counted from the edge of the paper but stored from the edge of the printable
    // area. 20 mm are 472 pixels, less the border of 100 gives 372.
    struct TCase {
        int LeftMM;
        TRVFixMarginsMode Mode;
        int Left, Right, MirroredLeft;
    } cases[] = {
        {20, rvfmmAutoCorrect, 372, 372, 372},
        // 47 px less the 100 px border: the area keeps its width at the edge.
        {2, rvfmmAutoCorrect, 0, 372 - 53, 372},
        {2, rvfmmIgnore, -53, 372, 372},
    };
    // The border must be set before formatting. With it a margin of 2 mm lies in the strip the
    // printer cannot reach, which is what the two modes treat differently.
    Printer.Border = TRect(100, 100, 100, 100);
    Lines(1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.LeftMM);
        Print.SetLeftMarginMM(c.LeftMM);
        Print.SetFixMarginsMode(c.Mode);
        ASSERT_EQ(Format(), 1);
        EXPECT_EQ(Printable().LeftMarginPx, c.Left);
        EXPECT_EQ(Printable().RightMarginPx, c.Right);
        EXPECT_EQ(Printable().MirroredLeftMarginPx, c.MirroredLeft);
        // The text keeps the same width in both modes of the 2 mm margin: 0 + 319 and -53 + 372
        // both take 319 from the page. Correcting thus moves the text sideways without wrapping it
        // anew.
        EXPECT_EQ(Print.PrintableRV->ClientWidth, Printer.PageWidth() - c.Left - c.Right);
    }
}

// Left is 30 mm and right stays at 20, so the sides can be told apart. Odd pages begin at 30 mm
// and even ones at 20; the left side of page 3 can be asked for although only two pages exist.
TEST_F(PrintoutTest, MirroredMarginsSwapOnEvenPages) {
    Print.SetLeftMarginMM(30);
    Print.SetMirrorMargins(true);
    Lines(100);
    ASSERT_EQ(Format(), 2);
    EXPECT_EQ(Printable().GetPageLeft(1), MillimetresToPixels(30, 600));
    EXPECT_EQ(Printable().GetPageLeft(2), MillimetresToPixels(20, 600));
    EXPECT_EQ(Printable().GetPageLeft(3), MillimetresToPixels(30, 600));
}

// A4 is 210 x 297 mm and every margin starts at 20. A left margin of 190 leaves 210 - 190 - 20 = 0
// mm, and a top margin of 280 goes past the sheet's height together with the bottom one. Negative
// values are refused too.
TEST_F(PrintoutTest, MarginsThatLeaveNoRoomAreRefusedNamingTheMargin) {
    struct TCase {
        void (TRVPrint::*Set)(int);
        int Value;
        const char* Name;
    } cases[] = {
        {&TRVPrint::SetLeftMarginMM, 190, "left"}, {&TRVPrint::SetRightMarginMM, 200, "right"},
        {&TRVPrint::SetTopMarginMM, 280, "top"},   {&TRVPrint::SetBottomMarginMM, 300, "bottom"},
        {&TRVPrint::SetLeftMarginMM, -1, "left"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            (Print.*c.Set)(c.Value);
            FAIL() << "accepted";
        } catch (const EZoroZudoError& e) {
            EXPECT_NE(e.Message.find(c.Name), std::string::npos) << e.Message;
        }
    }
    // A refused value leaves the old one in place, so the rows of the table do not influence each
    // other.
    EXPECT_EQ(Print.LeftMarginMM(), 20);
    EXPECT_EQ(Print.BottomMarginMM(), 20);
    Print.SetLeftMarginMM(160); // 160 + 20 of 210 mm leaves room
    EXPECT_EQ(Print.LeftMarginMM(), 160);
}

// An empty list of printers must not stop formatting: the page count is the same as with a
// printer, and a canvas to measure on is still there.
TEST_F(PrintoutTest, WithoutAPrinterThePagesAreMadeForThePaper) {
    Lines(150);
    const int pages = Format();
    Printer.Names.clear();
    EXPECT_EQ(Format(), pages);
    EXPECT_TRUE(Print.HasPrinterCanvas());
}

// ---------------------------------------------------------------- page starts

TEST_F(PrintoutTest, LongTextFillsPagesOfWholeLines) {
    Lines(150);
    ASSERT_EQ(Format(), 3);
    // (7016 - 2 x 472) / 88: 69 lines a page.
    EXPECT_EQ(Starts(), (std::vector<int>{0, 69, 138}));
    EXPECT_EQ(Data().Pages->Page(2).TopY, 69 * 88);
    EXPECT_EQ(Data().Pages->Page(1).ContentHeight, 69 * 88);
    EXPECT_EQ(Print.TextEndY(), 12 * 88);
    EXPECT_EQ(Print.GetPagesCount(), 3);
    std::vector<TRVPageStartPlace> breaks = Print.SoftPageBreaks();
    // Only the two places between the three pages are breaks; the start of the first page is not
    // one. Each is given as an item of the source and an offset in it, here the beginning of item
    // 69.
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0].ItemNo, 69);
    EXPECT_EQ(breaks[0].Offset, 1);
    EXPECT_EQ(breaks[0].ExtraData, -1);
}

// The expected numbers are drawing items, one for each line. With 60 lines before a paragraph of
// 20, a plain one leaves 9 lines on page 1 and is cut at 69, while a kept one moves whole and page
// 2 begins at 60.
TEST_F(PrintoutTest, ParagraphOptionsDecideWherePagesBegin) {
    struct TCase {
        const char* Name;
        std::function<void(PrintoutTest&)> Build;
        std::vector<int> Starts;
    } cases[] = {
        {"a long paragraph is cut at the last line that fits",
         [](PrintoutTest& T) {
             T.Lines(60);
             T.LongParagraph(20, pPlain);
         },
         {0, 69}},
        {"kept lines move whole",
         [](PrintoutTest& T) {
             T.Lines(60);
             T.LongParagraph(20, pKeepLines);
         },
         {0, 60}},
        {"kept lines that begin a page are cut",
         [](PrintoutTest& T) { T.LongParagraph(100, pKeepLines); },
         {0, 69}},
        {"a heading kept with the next paragraph moves with it",
         [](PrintoutTest& T) {
             T.Lines(68);
             T.Lines(1, pKeepNext);
             T.LongParagraph(3, pKeepLines);
         },
         {0, 68}},
        {"a chain of kept headings moves whole",
         [](PrintoutTest& T) {
             // 66 lines, three headings and one line make 70, one more than a page holds. The last
             // line pulls all three headings along, back to 66.
             T.Lines(66);
             T.Lines(3, pKeepNext);
             T.Lines(1);
         },
         {0, 66}},
        {"a chain that would empty the page breaks where it did not fit",
         [](PrintoutTest& T) { T.Lines(80, pKeepNext); },
         {0, 69}},
        {"space before and after are kept below every line",
         // 88 + 63 + 125 per paragraph: 21 of them, not 22 (22 x 276 - 63 > 6072).
         [](PrintoutTest& T) { T.Lines(30, pSpaced); },
         {0, 22}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share the fixture's document, so it is emptied first; item and drawing numbers
        // then start from 0 again.
        Source.Clear();
        c.Build(*this);
        Format();
        // For the spaced paragraphs, 22 x 276 is 6072, just the height of the page, so item 22 is
        // the first of page 2.
        EXPECT_EQ(Starts(), c.Starts);
    }
}

TEST_F(PrintoutTest, APageBreakBeforeAnItemBeginsANewPageUnlessThePageBeginsThere) {
    Lines(10);
    // A break before the very first item must not produce an empty page in front of it. Only the
    // one before item 4 starts a page, so two pages come out rather than three.
    Source.LiveItem(0).SetPageBreakBefore(true);
    Source.LiveItem(4).SetPageBreakBefore(true);
    ASSERT_EQ(Format(), 2);
    EXPECT_EQ(Starts(), (std::vector<int>{0, 4}));
}

TEST_F(PrintoutTest, ATallPictureIsCutOverPagesWhenItMayBe) {
    // Adds a picture 2000 pixels high to the source. MinHeightOnPage decides whether it may be
    // cut: 10 allows it here, 0 forbids it.
    auto picture = [&](int MinHeightOnPage) {
        auto item = std::make_unique<TRVGraphicItemInfo>(&Source, std::make_unique<TRVBitmapImage>(100, 2000),
                                                         vaBaseline);
        item->MinHeightOnPage = MinHeightOnPage;
        Source.AddItem("", std::move(item));
    };
    // 2000 screen pixels are 12500 device pixels: three pages of 6072.
    Lines(2);
    // Two lines take 176, leaving 5896 of 6072 on page 1. Page 2 is filled by the picture, and
    // about 532 of its 12500 device pixels remain for page 3, with room for the last line.
    picture(10);
    Lines(1);
    ASSERT_EQ(Format(), 3);
    // Pages 2 and 3 both begin with drawing item 2, the picture. What tells them apart is
    // FirstPart, which counts from 1.
    EXPECT_EQ(Starts(), (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(Data().Pages->Page(2).FirstPart, 2);
    EXPECT_EQ(Data().Pages->Page(3).FirstPart, 3);
    auto& info = dynamic_cast<TRVMultiImagePrintInfo&>(*Data().DrawItems[2]);
    ASSERT_EQ(info.PartsList.Count(), 3);
    // The parts must join without a gap or an overlap in the picture's own pixels, and the last
    // one must end at the full height of 2000; otherwise rows of the picture would be lost or
    // printed twice.
    EXPECT_EQ(info.Part(0)->ContentTop + info.Part(0)->ContentHeight, info.Part(1)->ContentTop);
    EXPECT_EQ(info.Part(2)->ContentTop + info.Part(2)->ContentHeight, 2000);

    // Every page shows its part of the picture.
    Print.Print("Picture", 1, false);
    ASSERT_EQ(Printer.Pages.size(), 3u);
    for (const std::vector<AnsiString>& page : Printer.Pages) {
        int bitmaps = 0;
        for (const AnsiString& line : page)
            bitmaps += line.rfind("Bitmap ", 0) == 0;
        EXPECT_EQ(bitmaps, 1);
    }

    // A picture that may not be cut stands on a page of its own and overflows it.
    Source.Clear();
    Lines(2);
    // The picture now takes page 2 alone: the lines before it stay on page 1, and the line after
    // it begins page 3 as drawing item 3.
    picture(0);
    Lines(1);
    ASSERT_EQ(Format(), 3);
    EXPECT_EQ(Starts(), (std::vector<int>{0, 2, 3}));
}

// ---------------------------------------------------------------- notes

TEST_F(PrintoutTest, FootnotesStandAboveTheBottomMarginOfTheirReferencesPage) {
    Lines(5);
    TRVFootnoteItemInfo& first = Footnote(2);
    Lines(5);
    TRVFootnoteItemInfo& second = Footnote(3);
    Lines(5);
    ASSERT_EQ(Format(), 1);
    // The list belongs to the page and stays empty, a null pointer, for a page without footnotes,
    // so it is checked before use.
    const TRVFootnoteRefList* list = Data().Pages->Page(1).FootnoteList.get();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ((*list)[0]->Footnote, &first);
    EXPECT_EQ((*list)[1]->Footnote, &second);
    // Notes are stacked upwards from the bottom margin at 7016 - 472 = 6544. The second, of three
    // lines, begins at 6280 and the first, of two, ends there and begins at 6104.
    EXPECT_EQ((*list)[1]->Top + 3 * 88, 7016 - 472);
    EXPECT_EQ((*list)[0]->Top + 2 * 88, (*list)[1]->Top);
    EXPECT_EQ((*list)[0]->NumberOnPage, 1);
    EXPECT_EQ((*list)[1]->NumberOnPage, 2);
}

TEST_F(PrintoutTest, AReferenceWhoseFootnoteDoesNotFitMovesToTheNextPageWithIt) {
    // The separator (88) and five note lines take 528: the reference on
    // line 66 no longer fits.
    Lines(65);
    TRVFootnoteItemInfo& note = Footnote(5);
    Lines(5);
    ASSERT_EQ(Format(), 2);
    EXPECT_EQ(Starts(), (std::vector<int>{0, 65}));
    // Nothing of the note may stay behind: page 1 has no list at all, and the whole note stands on
    // page 2 with its reference, drawing item 65.
    EXPECT_FALSE(Data().Pages->Page(1).FootnoteList);
    const TRVFootnoteRefList* list = Data().Pages->Page(2).FootnoteList.get();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ((*list)[0]->Footnote, &note);
    EXPECT_EQ((*list)[0]->RefDrawItemNo, 65);
}

TEST_F(PrintoutTest, EndnotesFollowTheTextOrBeginAnExtraPage) {
    struct TCase {
        int TextLines;
        int Pages;
        // Pairs of the endnote and the page of that note with which the endnote part of each page
        // begins. -1, -1 marks a page that holds no endnote.
        std::vector<std::pair<int, int>> EndnotePages;
    } cases[] = {
        {10, 1, {{0, 1}}},
        // No room below 68 lines for the separator and the note's first line.
        {68, 2, {{-1, -1}, {0, 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TextLines);
        Source.Clear();
        Lines(c.TextLines);
        Endnote(3);
        ASSERT_EQ(Format(), c.Pages);
        EXPECT_EQ(Print.GetPagesCount(), c.Pages);
        // The endnotes are laid out by formatting, so they are looked up after it and again in
        // every round.
        ASSERT_TRUE(Print.PrintableRV->Endnotes);
        std::vector<std::pair<int, int>> pages;
        for (const TRVEndnotePage& e : Print.PrintableRV->Endnotes->Pages)
            pages.push_back({e.EndnoteIndex, e.PageNo});
        EXPECT_EQ(pages, c.EndnotePages);
    }
    // Follows the case of 68 lines, where the endnote alone caused the second page. Left out, it
    // leaves one page of text.
    Print.PrintableRV->SkipEndnotes = true;
    EXPECT_EQ(Print.FormatPages(), 1);
}

// ---------------------------------------------------------------- drawing and printing

// The texts of one word printed on each page (the footnote numbers of
// these tests), in the order they were drawn.
std::vector<std::vector<AnsiString>> PrintedNumbersOf(const TRecordingPrinter& Printer) {
    std::vector<std::vector<AnsiString>> out;
    for (const auto& page : Printer.Pages) {
        out.emplace_back();
        for (const AnsiString& line : page) {
            std::size_t open = line.find(" '");
            // Lines of other drawing calls and texts without a quoted part are passed over before
            // the positions are used.
            if (line.rfind("Text ", 0) != 0 || open == std::string::npos) continue;
            std::size_t close = line.find('\'', open + 2);
            AnsiString text = line.substr(open + 2, close - open - 2);
            if (!text.empty() && text.find(' ') == std::string::npos) out.back().push_back(text);
        }
    }
    return out;
}

TEST_F(PrintoutTest, FootnoteNumbersRestartOnEveryPageWhenTheStyleSaysSo) {
    struct TCase {
        bool PageReset;
        // Per page: the references in the text, then the numbers that begin
        // the footnotes.
        std::vector<std::vector<AnsiString>> Numbers;
    } cases[] = {
        {true, {{"i", "ii", "i", "ii"}, {"i", "i"}}},
        {false, {{"i", "ii", "i", "ii"}, {"iii", "iii"}}},
    };
    Style->FootnoteNumbering = rvseqLowerRoman;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.PageReset);
        Source.Clear();
        // Set before formatting, because the numbers are measured and placed then.
        Style->FootnotePageReset = c.PageReset;
        Lines(2);
        Footnote(1, true);
        Lines(2);
        Footnote(1, true);
        // These lines push the third footnote to page 2. The first two notes and their separator
        // take three lines' height from page 1, so it holds fewer than 69 lines.
        Lines(70);
        Footnote(1, true);
        ASSERT_EQ(Format(), 2);
        // Both rounds print to the same printer, so the pages of the first would otherwise be read
        // again in the second.
        Printer.Pages.clear();
        Print.Print("Report", 1, false);
        EXPECT_EQ(PrintedNumbersOf(Printer), c.Numbers);
        // A reference is as wide as the number it prints (50 a character).
        TRVFootnoteRefList* page2 = Data().Pages->Page(2).FootnoteList.get();
        ASSERT_TRUE(page2);
        // The number is known only when the page is, so the reference's width has to follow it: 50
        // for "i" with a restart on every page, 150 for "iii" without.
        EXPECT_EQ(Data().DrawItems[(*page2)[0]->RefDrawItemNo]->Width, 50 * int(c.Numbers[1][0].size()));
    }
}

TEST_F(PrintoutTest, PagesAreDrawnInsideTheMarginsWithTheirFootnotes) {
    Lines(70);
    Footnote(1);
    ASSERT_EQ(Format(), 2);
    Print.Print("Report", 1, false);
    ASSERT_EQ(Printer.Pages.size(), 2u);
    auto texts = [&](int Page) {
        std::vector<AnsiString> out;
        // Keeps the texts of one page in drawing order; the page index here starts at 0, unlike
        // the page numbers of the printout.
        for (const AnsiString& line : Printer.Pages[std::size_t(Page)])
            if (line.rfind("Text ", 0) == 0) out.push_back(line);
        return out;
    };
    std::vector<AnsiString> first = texts(0), second = texts(1);
    ASSERT_EQ(first.size(), 69u);
    // Margins of 20 mm put the first line of each page at 472, 472. Page 2 begins at the same
    // place, so the height of the pages before it is taken off.
    EXPECT_EQ(first[0].rfind("Text 472,472 'line 0'", 0), 0u) << first[0];
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0].rfind("Text 472,472 'line 69'", 0), 0u) << second[0];
    // The footnote is drawn after the text of the page, so its line is the last text in the log.
    EXPECT_NE(second.back().find("'note line'"), std::string::npos) << second.back();
    bool separator = false;
    // The separator is the grey line above the notes. Any line with that colour on page 2 will do,
    // since nothing else in this document draws grey.
    for (const AnsiString& line : Printer.Pages[1])
        separator |= line.rfind("Line ", 0) == 0 && line.find("808080") != std::string::npos;
    EXPECT_TRUE(separator);
}

// Paragraphs one under another bordered alike print as one box on each
// page, as on the screen: its top line above the first of them on the
// page and its bottom line below the last, none between them.
TEST_F(PrintoutTest, ParagraphsBorderedAlikePrintAsOneBoxOnEachPage) {
    // Held as a reference to the style in the list, so the settings below act on the document's
    // style itself.
    TParaInfo& boxed = *Style->ParaStyles().Add();
    boxed.Border().Style = rvbSingle;
    boxed.Border().Color = clRed;
    boxed.SpaceAfter = 5;
    const int boxedNo = Style->ParaStyles().Count() - 1;
    // Two boxes: one of three paragraphs that stays on page 1, and one of six that begins after 65
    // lines and so runs over the page break.
    Lines(2);
    for (int i = 0; i < 3; ++i)
        Source.AddTextItem("boxed " + IntToStr(i), 0, boxedNo);
    Lines(60);
    for (int i = 0; i < 6; ++i)
        Source.AddTextItem("boxed " + IntToStr(i), 0, boxedNo);
    ASSERT_EQ(Format(), 2);
    Print.Print("Report", 1, false);
    ASSERT_EQ(Printer.Pages.size(), 2u);
    // The heights of the red lines across a page, and of their ends.
    auto across = [&](int Page) {
        std::set<int> rows;
        for (const AnsiString& line : Printer.Pages[std::size_t(Page)]) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            // Red is written as 0000FF, with blue first. Only horizontal lines count, and the set
            // merges pieces drawn at the same height, so its size is the number of horizontal
            // edges on the page.
            if (line.find("pen=0000FF") != std::string::npos &&
                std::sscanf(line.c_str(), "Line %d,%d-%d,%d", &x1, &y1, &x2, &y2) == 4 && y1 == y2)
                rows.insert(y1);
        }
        return rows;
    };
    // On page 1 the box of three has its top and bottom, and the first part of the six has the
    // same again at the page break. Page 2 has two for the rest. Lines drawn between the
    // paragraphs would raise these numbers.
    EXPECT_EQ(across(0).size(), 4u) << "a box of three, and the top of the six";
    EXPECT_EQ(across(1).size(), 2u) << "the rest of the six";
}

TEST_F(PrintoutTest, TheBackgroundPictureLiesUnderThePageAndUnderItsItems) {
    Lines(3);
    Footnote(1);
    // An odd margin is chosen on purpose: it puts the footnote's left edge on a blue column, while
    // a footnote read from its own corner, column 0, would give red.
    Source.LeftMargin = 5;
    Print.AssignSource(Source);
    // Tiles of two columns: red at even, blue at odd screen pixels.
    TRVBitmapImage tile(2, 1);
    tile.SetPixel(0, 0, clRed);
    tile.SetPixel(1, 0, clBlue);
    // Taken after the source is assigned and followed by FormatPages alone; Format() would assign
    // the source a second time in between.
    TRVBackground& background = *Print.PrintableRV->Background;
    background.AssignImage(&tile);
    background.Style = bsTiledAndScrolled;
    ASSERT_EQ(Print.FormatPages(), 1);
    ASSERT_EQ(Data().GetPrintBackground(), &background);

    struct TSeen {
        std::vector<TColor> Page, Footnote;
    } seen;
    // The look has to be taken from inside the event, because the page's background exists only
    // while that page is drawn. An assertion that fails in here leaves just the event handler, and
    // the comparisons below then find too few colours.
    Print.OnPagePrepaint = [&](TCustomRVPrint*, int, TCanvas&, bool, const TRect&, const TRect&) {
        ASSERT_TRUE(Data().PageBackground);
        TBitmap bitmap(1, 1);
        for (int x : {0, 1, 2}) {
            // Draws the background into a bitmap of one pixel, so its only pixel is the colour
            // under the given column. Columns 0, 1 and 2 must repeat the tile: red, blue, red.
            Data().DrawItemToBitmap(x, 0, bitmap, Data().Resolution, 0, false);
            seen.Page.push_back(bitmap.Canvas()->Pixel(0, 0));
        }
        // A footnote reads the page under it: its left margin (5 screen
        // pixels) is an odd column.
        TRVFootnotePtblRVData& note = *Print.PrintableRV->Footnotes->Items[0];
        // The footnote has to know the page it is drawn on before it can read that page's
        // background.
        note.CurrentPage = 1;
        note.DrawItemToBitmap(0, 0, bitmap, Data().Resolution, 0, false);
        seen.Footnote.push_back(bitmap.Canvas()->Pixel(0, 0));
    };
    Printer.Pages.clear();
    Print.Print("Background", 1, false);
    EXPECT_EQ(seen.Page, (std::vector<TColor>{clRed, clBlue, clRed}));
    EXPECT_EQ(seen.Footnote, (std::vector<TColor>{clBlue}));
    EXPECT_FALSE(Data().PageBackground) << "the picture lives while its page is drawn";
    // Paper does not scroll.
    EXPECT_EQ(background.Style, bsTiled);
    // The picture is stretched over the print area before any text.
    ASSERT_EQ(Printer.Pages.size(), 1u);
    const std::vector<AnsiString>& log = Printer.Pages[0];
    auto picture =
        std::find_if(log.begin(), log.end(), [](const AnsiString& L) { return L.rfind("Bitmap ", 0) == 0; });
    auto text =
        std::find_if(log.begin(), log.end(), [](const AnsiString& L) { return L.rfind("Text ", 0) == 0; });
    ASSERT_NE(picture, log.end());
    EXPECT_LT(picture, text);
    // The corners are the margins of 472 taken from the sheet: 4961 - 472 = 4489 and 7016 - 472 =
    // 6544.
    EXPECT_EQ(picture->rfind("Bitmap 472,472-4489,6544 ", 0), 0u) << *picture;
}

TEST_F(PrintoutTest, PrintingANoteLeavesTheNumberInItsBodyAsItWas) {
    Lines(2);
    auto note = std::make_unique<TRVEndnoteItemInfo>(&Source, 0, 1, false);
    // Built by hand rather than with Endnote(), since the test keeps a reference to the number
    // inside the note's body to look at it after formatting.
    auto owned = std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0);
    TRVNoteReferenceItemInfo& reference = *owned;
    note->Document->AddItem("", std::move(owned));
    note->Document->AddTextItem("endnote text", 0, -1);
    TRVEndnoteItemInfo& endnote = *note;
    Source.AddItem("", std::move(note));
    // A copy, made before formatting, to compare with the shared item afterwards. The assertion
    // rules out a pass with two empty texts.
    const AnsiString number = endnote.Text;
    ASSERT_FALSE(number.empty());
    ASSERT_EQ(Format(), 1);
    EXPECT_EQ(reference.Text, number) << "the body shares its items with the printout";
    Print.Print("Notes", 1, false);
    // The number is printed twice, once in the text and once at the head of the note.
    EXPECT_EQ(PrintedNumbersOf(Printer).at(0), (std::vector<AnsiString>{number, number}));
}

TEST_F(PrintoutTest, CheckpointsArePrintedWhereTheirItemsStandWhenTheOptionsShowThem) {
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        Source.Clear();
        Lines(75);
        Source.AddCheckpoint("here", false, 0);
        Lines(5);
        // Sets or clears just this option and keeps the others of the document.
        Source.Options = show ? Source.Options | rvoShowCheckpoints : Source.Options & ~rvoShowCheckpoints;
        ASSERT_EQ(Format(), 2);
        std::vector<std::vector<int>> marks;
        // The handler writes to a list that lives only for this round, so it is taken off again
        // right after printing.
        Style->OnDrawCheckpoint = [&](TRVStyle*, TCanvas&, int X, int Y, int ItemNo, int, bool, TObject*,
                                      bool&) {
            marks.push_back({X, Y, ItemNo});
        };
        Print.Print("Checkpoints", 1, false);
        Style->OnDrawCheckpoint = nullptr;
        // Item 75 is the seventh line of page 2 (69 lines a page).
        std::vector<std::vector<int>> expected;
        // Page 2 begins with item 69, so six lines stand above item 75 and its mark is at 472 +
        // 528 = 1000. With the option off no mark is drawn at all.
        if (show) expected.push_back({472, 472 + 6 * 88, 75});
        EXPECT_EQ(marks, expected);
    }
}

TEST_F(PrintoutTest, APartThatContinuesAListParagraphIsIndentedAsTheList) {
    TRVListLevel& level = *Style->ListStyles().Add()->Levels().Add();
    level.ListType = rvlstDecimal;
    // 48 screen pixels are 300 device pixels at 600 dpi, the shift expected for the continued
    // paragraph.
    level.LeftIndent = 48;
    Lines(2);
    struct TCase {
        bool Continues;
        bool Answer;
        int ListNo;
        int Left;
    } cases[] = {
        {true, true, 0, 472 + 300},
        {false, false, -1, 472},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Continues);
        Print.AssignSource(Source);
        TRVLayoutInfo layout;
        // Both rounds name the same list and level, so this flag alone decides whether they count.
        layout.StartsInsidePara = c.Continues;
        layout.ContinuedListNo = 0;
        layout.ContinuedListLevel = 0;
        Print.PrintableRV->ApplyLayout(layout);
        // Starts from a value that neither case expects, so an answer that left the number
        // untouched would be seen. For a layout that does not continue a paragraph the list number
        // comes back as -1.
        int listNo = 7, levelNo = 7;
        EXPECT_EQ(Data().GetContinuedListLevel(listNo, levelNo), c.Answer);
        EXPECT_EQ(listNo, c.ListNo);
        ASSERT_EQ(Print.FormatPages(), 1);
        // Left is measured from the margin, so the margin is added to get the place on the
        // printable area.
        EXPECT_EQ(Data().DrawItems[0]->Left + Data().LeftMarginPx, c.Left);
        EXPECT_EQ(Data().DrawItems[1]->Left + Data().LeftMarginPx, 472) << "only the first paragraph";
    }
}

// The texts of a document read back from one saved page.
std::vector<AnsiString> SavedPageTexts(TCustomMainPtblRVData& Data, int PageNo, TRVStyle* Style,
                                       TCanvas* Canvas) {
    // Saves the page, rewinds and loads it into a separate document, so the texts come from the
    // stream and not from the printout. The checks are EXPECT, since ASSERT cannot be used in a
    // function that returns a value.
    TRVMemoryStream stream;
    EXPECT_TRUE(Data.SavePageRVF(stream, PageNo, nullptr, clNone));
    stream.SetPosition(0);
    TTestFormattedData read(Style, Canvas);
    TColor color = clNone;
    EXPECT_TRUE(read.LoadRvf(stream, color, nullptr));
    std::vector<AnsiString> out;
    for (int i = 0; i < read.ItemCount(); ++i)
        out.push_back(read.GetItemText(i));
    return out;
}

TEST_F(PrintoutTest, OnePrintedPageIsSavedWithItsOwnTextOnly) {
    // 69 lines a page: the paragraph's first two lines end page 1.
    Lines(67);
    // Item 67, whose four lines are drawing items 67 to 70. Page 1 ends after 68, so the paragraph
    // is cut in its middle, between its second and third line.
    LongParagraph(4, pPlain);
    Lines(1);
    ASSERT_EQ(Format(), 2);
    std::vector<AnsiString> first = SavedPageTexts(Data(), 1, Style.get(), &ScreenCanvas);
    std::vector<AnsiString> second = SavedPageTexts(Data(), 2, Style.get(), &ScreenCanvas);
    ASSERT_EQ(first.size(), 68u);
    EXPECT_EQ(first.front(), "line 0");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1], "line 68");
    // Each page holds its part of the paragraph.
    const AnsiString& whole = Source.GetItemText(67);
    EXPECT_FALSE(first.back().empty());
    EXPECT_FALSE(second[0].empty());
    // Joined, the two parts must give the source text to the last character, so nothing is dropped
    // or doubled at the cut, spaces included.
    EXPECT_EQ(first.back() + second[0], whole);
    // The whole document again once the page is written.
    TRVMemoryStream all;
    // Saving one page must not leave the data limited to it; a later full save still has as many
    // items as the source.
    ASSERT_TRUE(Data().SaveRvf(all, false, nullptr, clNone));
    all.SetPosition(0);
    TTestFormattedData read(Style.get(), &ScreenCanvas);
    TColor color = clNone;
    ASSERT_TRUE(read.LoadRvf(all, color, nullptr));
    EXPECT_EQ(read.ItemCount(), Source.ItemCount());
    // Only two pages exist, and a page beyond them is answered with false instead of an exception.
    EXPECT_FALSE(Data().SavePageRVF(all, 3, nullptr, clNone));
}

TEST_F(PrintoutTest, ListMarkersArePrintedBeforeTheirItems) {
    TRVListLevel& level = *Style->ListStyles().Add()->Levels().Add();
    level.ListType = rvlstDecimal;
    // The level's number goes where %0:s stands, so the markers are "1." and "2.".
    level.FormatString = "%0:s.";
    for (const char* text : {"first point", "second point"}) {
        // The marker is an item of its own in front of the text, which is why two points give four
        // printed texts.
        Source.ApplyListMarker(-1, 0, 0, 1, false, 0);
        Source.AddTextItem(text, 0, -1);
    }
    ASSERT_EQ(Format(), 1);
    Print.Print("Report", 1, false);
    ASSERT_EQ(Printer.Pages.size(), 1u);
    std::vector<AnsiString> texts;
    for (const AnsiString& line : Printer.Pages[0])
        if (line.rfind("Text ", 0) == 0) {
            std::size_t from = line.find('\'');
            // Cuts out the text with both quotes, since the expected values are written with them.
            texts.push_back(line.substr(from, line.find('\'', from + 1) - from + 1));
        }
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "'1.'");
    EXPECT_EQ(texts[1], "'first point'");
    EXPECT_EQ(texts[2], "'2.'");
    EXPECT_EQ(texts[3], "'second point'");

    // The text after a marker stands at the level's indent, in device pixels.
    level.LeftIndent = 48;
    ASSERT_EQ(Format(), 1);
    Printer.Pages.clear();
    Print.Print("Report", 1, false);
    std::vector<int> lefts;
    for (const AnsiString& line : Printer.Pages[0])
        if (line.rfind("Text ", 0) == 0) lefts.push_back(std::stoi(line.substr(5)));
    ASSERT_EQ(lefts.size(), 4u);
    // 48 + 10 screen pixels at 96 dpi are 363 at 600 dpi.
    EXPECT_EQ(lefts[1] - lefts[0], 363);
}

TEST_F(PrintoutTest, PageEventsFrameEveryPageAlsoWhenDrawingFails) {
    Lines(3);
    ASSERT_EQ(Format(), 1);
    std::vector<AnsiString> events;
    // Makes a handler for either event. What is copied, as it is a parameter that ends with this
    // call, while the list of events is shared by both handlers.
    auto log = [&](const char* What) {
        return [&events, What](TCustomRVPrint*, int PageNo, TCanvas&, bool, const TRect& PageRect,
                               const TRect& Area) {
            events.push_back(AnsiString(What) + " " + IntToStr(PageNo) + " " + IntToStr(PageRect.Right) +
                             "x" + IntToStr(PageRect.Bottom) + " " + IntToStr(Area.Left) + "," +
                             IntToStr(Area.Top));
        };
    };
    Print.OnPagePrepaint = log("pre");
    Print.OnPagePostpaint = log("post");
    Print.SetClipMargins(true);
    TRecordingCanvas canvas;
    Print.DrawPage(1, canvas, false);
    // The handlers get the full sheet of 4961 x 7016 and the print area that begins at the
    // margins, and the one before painting runs first.
    EXPECT_EQ(events, (std::vector<AnsiString>{"pre 1 4961x7016 472,472", "post 1 4961x7016 472,472"}));
    EXPECT_FALSE(canvas.ClipRect()); // the clip of the print area is gone again

    events.clear();
    // Makes the drawing of the page's text fail between the two events. The closing event must
    // still come, and the clip must be taken off, or the caller's canvas would stay cut to this
    // page.
    Style->OnDrawTextBack = [](TRVStyle*, TCanvas&, int, int, int, int, int, TRVTextDrawStates, bool&) {
        throw EZoroZudoError("failed");
    };
    EXPECT_THROW(Print.DrawPage(1, canvas, false), EZoroZudoError);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(canvas.ClipRect());
}

TEST_F(PrintoutTest, CopiesAndCollationDecideTheOrderOfPrintedPages) {
    Lines(150);
    ASSERT_EQ(Format(), 3);
    std::vector<int> sent;
    Print.OnSendingToPrinter = [&](TObject*, int Page, TRVPrintingStep Step) {
        // Only the step of a page being printed is counted, so the steps before and after do not
        // show up as pages.
        if (Step == rvpsProceeding) sent.push_back(Page);
    };
    struct TCase {
        int First, Last, Copies;
        bool Collate;
        TPrinterCapabilities Caps;
        AnsiString Begin;
        std::vector<int> Sent;
    } cases[] = {
        {1, 3, 2, true, pcCopies, "BeginDoc 'T' copies=2", {1, 2, 3}},
        {1, 3, 2, true, 0, "BeginDoc 'T' copies=1", {1, 2, 3, 1, 2, 3}},
        {1, 2, 2, false, pcCopies, "BeginDoc 'T' copies=1", {1, 1, 2, 2}},
        {3, 2, 1, false, pcCopies, "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Begin);
        Printer.Log.clear();
        Printer.Caps = c.Caps;
        sent.clear();
        Print.PrintPages(c.First, c.Last, "T", c.Copies, c.Collate);
        EXPECT_EQ(sent, c.Sent);
        // A range whose last page lies before its first prints nothing and must not even begin a
        // document.
        if (c.Sent.empty()) {
            EXPECT_TRUE(Printer.Log.empty());
            continue;
        }
        // n pages sent need n - 1 changes of page between them; with the beginning and the end of
        // the document that makes n + 1 entries.
        ASSERT_EQ(Printer.Log.size(), c.Sent.size() + 1);
        EXPECT_EQ(Printer.Log.front(), c.Begin);
        EXPECT_EQ(Printer.Log.back(), "EndDoc");
        // The printer's number of copies is put back after the job, or the next document would
        // come out twice.
        EXPECT_EQ(Printer.Copies(), 1);
    }
}

// The paper or the printer changed after the pages were formatted (as when
// another printer became the default): the pages are formatted again for it
// before they print, not printed at the old device's size.
TEST_F(PrintoutTest, PagesFormattedOnAnotherDeviceAreFormattedAgainBeforeTheyPrint) {
    struct TCase {
        const char* Name;
        std::function<void(TRecordingPrinter&)> Change;
        int Pages;
        AnsiString SecondPageBegins;
        bool FormattedAgain;
    } cases[] = {
        {"nothing changed", [](TRecordingPrinter&) {}, 3, "'line 69'", false},
        // (4961 - 2 x 472) / 88: 45 lines a page.
        {"landscape", [](TRecordingPrinter& P) { P.SetOrientation(TPrinterOrientation::poLandscape); }, 4,
         "'line 45'", true},
        {"A5 paper", [](TRecordingPrinter& P) { P.SetPaperSize(14800, 21000); }, 4, "'line 45'", true},
        {"another printer", [](TRecordingPrinter& P) { P.SetPrinterIndex(1); }, 3, "'line 69'", true},
    };
    Printer.Names.push_back("Second printer");
    TPrintSettings first;
    first.PrinterName = "Recording printer";
    Lines(150);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The changes of a case stay on the printer, so each round goes back to the first one. The
        // three pages asserted next confirm that the paper is A4 upright again.
        Printer.ApplyPrintSettings(first);
        ASSERT_EQ(Format(), 3);
        // Taken after formatting and before the device changes; any difference later comes from
        // printing.
        const int counter = Print.FormatCounter();
        c.Change(Printer);
        Printer.Pages.clear();
        Print.Print("Report", 1, false);
        EXPECT_EQ(Print.FormatCounter() != counter, c.FormattedAgain);
        EXPECT_EQ(Print.GetPagesCount(), c.Pages);
        ASSERT_EQ(int(Printer.Pages.size()), c.Pages);
        auto text = std::find_if(Printer.Pages[1].begin(), Printer.Pages[1].end(),
                                 [](const AnsiString& Line) { return Line.rfind("Text ", 0) == 0; });
        ASSERT_NE(text, Printer.Pages[1].end());
        EXPECT_NE(text->find(c.SecondPageBegins), std::string::npos) << *text;
    }
}

TEST_F(PrintoutTest, PageNumbersOutsideThePrintoutAreRefused) {
    Lines(3);
    ASSERT_EQ(Format(), 1);
    TRecordingCanvas canvas;
    // Pages count from 1, so with one page both 0 and 2 lie outside. The last call shows that the
    // refusals did not spoil the printout.
    EXPECT_THROW(Print.DrawPage(0, canvas, true), EZoroZudoError);
    EXPECT_THROW(Print.DrawPage(2, canvas, true), EZoroZudoError);
    Print.DrawPage(1, canvas, true);
}

TEST_F(PrintoutTest, AChangedSourceDropsThePagesInsteadOfDrawingFreedItems) {
    Lines(80);
    ASSERT_EQ(Format(), 2);
    // The drawing items point into the source, whose items are freed here although the pages were
    // made from them.
    Source.Clear();
    Lines(3);
    TRecordingCanvas canvas;
    // The change is noticed by the printout itself: drawing is refused and the page count falls to
    // 0, with no new call to Clear or AssignSource.
    EXPECT_THROW(Print.DrawPage(1, canvas, true), EZoroZudoError);
    EXPECT_EQ(Print.GetPagesCount(), 0);
    // Formatting again takes the source as it is now.
    Print.AssignSource(Source);
    EXPECT_EQ(Print.FormatPages(), 1);
}

TEST_F(PrintoutTest, AFreedSourceIsLetGo) {
    // A source of its own instead of the fixture's, so it can be destroyed while Print is still in
    // use.
    auto source = std::make_unique<TTestFormattedData>(Style.get(), &ScreenCanvas);
    source->Width = 600;
    source->AddTextItem("gone", 0, 0);
    Print.AssignSource(*source);
    ASSERT_EQ(Print.FormatPages(), 1);
    source.reset();
    TRecordingCanvas canvas;
    EXPECT_THROW(Print.DrawPage(1, canvas, false), EZoroZudoError);
    // With the source gone there is nothing to format. The call returns 0 pages and does not
    // throw, unlike drawing a page.
    EXPECT_EQ(Print.FormatPages(), 0);
}

TEST_F(PrintoutTest, TheFormatCounterRunsToNineThousandNineHundredNinetyNineAndWraps) {
    // The counter moves on with every call, even though no source was ever assigned. It starts at
    // 0, so 9999 calls reach the top and the next one returns it to 0; code that compares counters
    // should test for a difference, not for a larger value.
    for (int i = 0; i < 9999; ++i)
        Print.FormatPages();
    EXPECT_EQ(Print.FormatCounter(), 9999);
    Print.FormatPages();
    EXPECT_EQ(Print.FormatCounter(), 0);
    // Clearing forgets the source as well as the pages.
    Print.Clear();
    EXPECT_EQ(Print.GetPagesCount(), 0);
    EXPECT_EQ(Print.SourceView(), nullptr);
}

} // namespace
