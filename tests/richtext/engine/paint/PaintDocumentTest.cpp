// Painting on the recording canvas: a short list of calls per case for
// text, selection, underlines, marks of special characters, page breaks,
// checkpoints, paragraph backgrounds and items.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "RVPaintTestData.h"
#include "richtext/engine/items/RVPictures.h"

namespace {

using TLog = std::vector<AnsiString>;

struct TPaintCase {
    const char* Name;
    // Runs before formatting, so changes to the style or to the width made here still count in the
    // layout.
    std::function<void(TPaintTestData&, TRVStyle&)> Build;
    // Set after formatting: the selection and the like.
    std::function<void(TPaintTestData&)> After;
    // The complete log in the order of the calls: an extra call fails the case just as a missing
    // or a changed one does.
    TLog Log;
};

// Each case gets its own style and document, so nothing set in one reaches the next. The document
// is laid out with the measuring canvas, and PaintLog then gives the calls made in painting it.
void RunCases(const std::vector<TPaintCase>& Cases) {
    for (const TPaintCase& c : Cases) {
        auto style = MakeLayoutStyle();
        TFixedMetricsCanvas measure;
        TPaintTestData data(style.get(), &measure);
        data.Height = 60;
        c.Build(data, *style);
        data.Format();
        // This has to follow Format, since the selection is given in drawing items and they exist
        // only once the document is laid out.
        if (c.After) c.After(data);
        TLog log = PaintLog(data);
        EXPECT_EQ(log, c.Log) << c.Name;
    }
}

std::unique_ptr<TRVGraphicItemInfo> Picture(TCustomRVData& D, int W, int H) {
    auto item = std::make_unique<TRVGraphicItemInfo>(&D, std::make_unique<TRVBitmapImage>(W, H), vaBaseline);
    // Paragraph number -1 keeps the picture on in the paragraph of the item before it instead of
    // starting a new one.
    item->ParaNo = -1;
    return item;
}

TEST(RVPaintDocumentTest, TextAndSelection) {
    RunCases({
        {"plain text is drawn once at its drawing item",
         [](TPaintTestData& D, TRVStyle&) { D.AddTextItem("ab cd", 0, 0); },
         nullptr,
         {"Text 0,0 'ab cd' font=Arial,-13, color=FF000008"}},
        {"partly selected text is drawn whole, then the selected part over it",
         [](TPaintTestData& D, TRVStyle&) { D.AddTextItem("abcdef", 0, 0); },
         [](TPaintTestData& D) {
             D.SelStartDrawItem = D.SelEndDrawItem = 0;
             // Selection offsets are places between characters, counted from 1: from 2 to 4 takes
             // in the second and third characters, "bc", which begin at 8.
             D.SelStartDrawOffs = 2;
             D.SelEndDrawOffs = 4;
         },
         {"Text 0,0 'abcdef' font=Arial,-13, color=FF000008",
          "Text 8,0 'bc' font=Arial,-13, color=FF00000E"}},
        {"a selection without the focus takes the inactive colours",
         [](TPaintTestData& D, TRVStyle& S) {
             D.AddTextItem("ab", 0, 0);
             S.InactiveSelColor = clGray;
         },
         [](TPaintTestData& D) {
             D.Focused = false;
             D.SelStartDrawItem = D.SelEndDrawItem = 0;
             // From 1 to 3 is the whole of "ab", so a single call in the selected text's colour is
             // enough and no plain text is drawn beneath it.
             D.SelStartDrawOffs = 1;
             D.SelEndDrawOffs = 3;
         },
         {"Text 0,0 'ab' font=Arial,-13, color=FF00000E"}},
        {"line selection fills the line's band",
         [](TPaintTestData& D, TRVStyle& S) {
             D.AddTextItem("ab", 0, 0);
             D.AddTextItem("c", 0, 0);
             // The band reaches one pixel past the text on either side: "ab" is 16 wide and is
             // filled from -1 to 17, "c" is 8 wide and is filled from -1 to 9.
             S.SelectionStyle = rvssLines;
         },
         [](TPaintTestData& D) {
             D.SelStartDrawItem = 0;
             D.SelEndDrawItem = 1;
             D.SelStartDrawOffs = 1;
             D.SelEndDrawOffs = 2;
         },
         {"Fill -1,0-17,14 brush=FF00000D", "Text 0,0 'ab' font=Arial,-13, color=FF00000E",
          "Fill -1,14-9,28 brush=FF00000D", "Text 0,14 'c' font=Arial,-13, color=FF00000E"}},
        {"a selected picture gets a frame; the scroll offsets move everything",
         [](TPaintTestData& D, TRVStyle&) {
             D.AddTextItem("a", 0, 0);
             D.AddItem("", Picture(D, 10, 8));
         },
         [](TPaintTestData& D) {
             // The offsets are subtracted from every position, so text laid out at 0,0 is drawn at
             // -2,-1. The frame stands one pixel outside the picture on each side: 6,1-18,11
             // around 7,2-17,10.
             D.HOffs = 2;
             D.VOffs = 1;
             D.SelStartDrawItem = 0;
             D.SelEndDrawItem = 1;
             // Offset 2 lies behind the only character of the first item and offset 1 behind the
             // picture, so the picture alone is selected and the text is drawn once, in its plain
             // colour.
             D.SelStartDrawOffs = 2;
             D.SelEndDrawOffs = 1;
         },
         {"Text -2,-1 'a' font=Arial,-13, color=FF000008", "Bitmap 7,2-17,10 from 0,0-10,8 of 10x8",
          "Rectangle 6,1-18,11 pen=FF00000D brush=clear"}},
    });
}

// The font underlines the plain type itself; every other type is drawn by
// hand under the drawing item (colour text's, calls without it).
TEST(RVPaintDocumentTest, UnderlinesOfEveryType) {
    // The text is three characters, 24 pixels wide. Thin patterns fill the row from 14 to 15,
    // thick ones 13 to 15. A dotted line has 2 pixels on and 2 off, so its six dots begin at 0, 4
    // and so on to 20; a dashed one has 8 on and 4 off, which gives two dashes.
    const std::vector<std::pair<TRVUnderlineType, TLog>> cases = {
        {rvutNormal, {}},
        {rvutThick, {"Fill 0,13-24,15"}},
        {rvutDouble, {"Line 0,13-24,13", "Line 0,15-24,15"}},
        {rvutDotted,
         {"Fill 0,14-2,15", "Fill 4,14-6,15", "Fill 8,14-10,15", "Fill 12,14-14,15", "Fill 16,14-18,15",
          "Fill 20,14-22,15"}},
        {rvutThickDotted,
         {"Fill 0,13-2,15", "Fill 4,13-6,15", "Fill 8,13-10,15", "Fill 12,13-14,15", "Fill 16,13-18,15",
          "Fill 20,13-22,15"}},
        {rvutDashed, {"Fill 0,14-8,15", "Fill 12,14-20,15"}},
        {rvutThickDashed, {"Fill 0,13-8,15", "Fill 12,13-20,15"}},
        {rvutLongDashed, {"Fill 0,14-16,15"}},
        {rvutThickLongDashed, {"Fill 0,13-16,15"}},
        {rvutDashDotted, {"Fill 0,14-8,15", "Fill 10,14-12,15", "Fill 14,14-22,15"}},
        {rvutThickDashDotted, {"Fill 0,13-8,15", "Fill 10,13-12,15", "Fill 14,13-22,15"}},
        {rvutDashDotDotted, {"Fill 0,14-6,15", "Fill 8,14-10,15", "Fill 12,14-14,15", "Fill 16,14-22,15"}},
        {rvutThickDashDotDotted,
         {"Fill 0,13-6,15", "Fill 8,13-10,15", "Fill 12,13-14,15", "Fill 16,13-22,15"}},
    };
    for (const auto& [type, expected] : cases) {
        auto style = MakeLayoutStyle();
        TFontInfo& f = *style->TextStyles().GetItem(0);
        // The style bit turns underlining on and the type only picks its look, so both are set.
        f.Style = fsUnderline;
        f.UnderlineType = type;
        TFixedMetricsCanvas measure;
        TPaintTestData data(style.get(), &measure);
        data.AddTextItem("abc", 0, 0);
        data.Format();
        TLog lines;
        for (AnsiString l : PaintLog(data)) {
            // Only the underline's own calls are compared; for the plain type none are left, as
            // the font draws it.
            if (l.compare(0, 4, "Text") == 0) continue;
            // Fills name a brush and lines a pen, so both forms of the text's colour are cut off
            // to keep the table short. An underline in another colour would keep its suffix and
            // fail the comparison.
            for (const char* color : {" brush=FF000008", " pen=FF000008"})
                if (auto at = l.find(color); at != AnsiString::npos) l.erase(at);
            lines.push_back(l);
        }
        EXPECT_EQ(lines, expected) << int(type);
    }
}

TEST(RVPaintDocumentTest, MarksBreaksAndBackgrounds) {
    RunCases({
        {"special characters: dots for spaces, a pilcrow at the paragraph end, an arrow at a line break",
         [](TPaintTestData& D, TRVStyle&) {
             D.Options |= rvoShowSpecialCharacters;
             D.AddTextItem("a b", 0, 0);
             D.AddTextItem("c", 0, 0);
             // AddTextItem made "c" a paragraph of its own; this turns its start into a line break
             // within the first paragraph. So the first line ends in the arrow, at 24 behind its
             // three characters, and the only pilcrow stands after "c".
             D.GetItem(1)->SetLineBreakBefore(true);
         },
         nullptr,
         {"Text 0,0 'a b' font=Arial,-13, color=FF000008", "Text 8,0 '\xB7' font=Arial,-13, color=FF000008",
          "Text 24,0 '?' font=Symbol,-13, color=FF000008", "Text 0,14 'c' font=Arial,-13, color=FF000008",
          "Text 8,14 '\xB6' font=Arial,-13, color=FF000008"}},
        {"page break and checkpoint marks",
         [](TPaintTestData& D, TRVStyle&) {
             D.Options |= rvoShowPageBreaks | rvoShowCheckpoints;
             D.AddTextItem("a", 0, 0);
             D.AddCheckpoint("cp", true, 0);
             D.AddTextItem("b", 0, 0);
             // Item 1 is "b", whose line begins at 14, and the break is drawn just above it at 13.
             // The line stops at 192 to leave room for a corner 8 pixels wide, filled row by row
             // as a triangle and then outlined. The checkpoint's ellipse and line belong to the
             // same item and stand at its top.
             D.GetItem(1)->SetPageBreakBefore(true);
         },
         nullptr,
         {"Text 0,0 'a' font=Arial,-13, color=FF000008", "Line 0,13-192,13 pen=FF000010",
          "Fill 192,14-193,15 brush=FF000005", "Fill 192,15-194,16 brush=FF000005",
          "Fill 192,16-195,17 brush=FF000005", "Fill 192,17-196,18 brush=FF000005",
          "Fill 192,18-197,19 brush=FF000005", "Fill 192,19-198,20 brush=FF000005",
          "Fill 192,20-199,21 brush=FF000005", "Line 192,13-200,21 pen=FF000010",
          "Line 200,21-192,21 pen=FF000010", "Line 192,21-192,13 pen=FF000010", "Ellipse -2,12-2,16",
          "Line 0,14-200,14 pen=00FF00", "Text 0,14 'b' font=Arial,-13, color=FF000008"}},
        {"paragraph background and double border around the paragraph's box",
         [](TPaintTestData& D, TRVStyle& S) {
             // The box runs from the left indent of 4 to the width of 200 and is one line of 14
             // high. The fill ends at 201,15, one pixel further, so that it also covers the right
             // and bottom edges. The outer border line stands 2 pixels outside the inner one, from
             // 2,-2 to 202,16, and the text comes last so that the background does not cover it.
             TParaInfo& p = *S.ParaStyles().Add();
             p.Background().Color = clYellow;
             p.Border().Style = rvbDouble;
             p.Border().Color = clRed;
             p.LeftIndent = 4;
             D.AddTextItem("ab", 0, 1);
             D.AddTextItem("c", 0, 0);
         },
         nullptr,
         {"Fill 4,0-201,15 brush=00FFFF", "Line 4,0-200,0 pen=0000FF", "Line 200,0-4,0 pen=0000FF",
          "Line 200,0-200,14 pen=0000FF", "Line 200,14-200,0 pen=0000FF", "Line 200,14-4,14 pen=0000FF",
          "Line 4,14-200,14 pen=0000FF", "Line 4,14-4,0 pen=0000FF", "Line 4,0-4,14 pen=0000FF",
          "Line 2,-2-202,-2 pen=0000FF", "Line 202,-2-2,-2 pen=0000FF", "Line 202,-2-202,16 pen=0000FF",
          "Line 202,16-202,-2 pen=0000FF", "Line 202,16-2,16 pen=0000FF", "Line 2,16-202,16 pen=0000FF",
          "Line 2,16-2,-2 pen=0000FF", "Line 2,-2-2,16 pen=0000FF",
          "Text 4,0 'ab' font=Arial,-13, color=FF000008", "Text 0,14 'c' font=Arial,-13, color=FF000008"}},
        {"a page that begins where a wrap cut a word: its break above the second line",
         [](TPaintTestData& D, TRVStyle&) {
             D.Options |= rvoShowPageBreaks;
             // Five characters of 8 pixels fit into 44, so the word is cut after "abcde" and
             // "fghij" goes to the second line.
             D.Width = 44;
             D.AddTextItem("abcdefghij", 0, 0);
         },
         [](TPaintTestData& D) {
             D.SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
             auto* page = new TRVSoftPageBreakInfo;
             page->ItemNo = 0;
             // Offset 6, counted from 1, is the "f" that begins the second line, so the break is
             // drawn between the two lines. Its pen differs from that of the explicit page break
             // above: FF00000F instead of FF000010.
             page->Offs = 6;
             D.SoftPageBreaks->Add(page);
         },
         {"Line 0,13-36,13 pen=FF00000F", "Fill 36,14-37,15 brush=FF000005",
          "Fill 36,15-38,16 brush=FF000005", "Fill 36,16-39,17 brush=FF000005",
          "Fill 36,17-40,18 brush=FF000005", "Fill 36,18-41,19 brush=FF000005",
          "Fill 36,19-42,20 brush=FF000005", "Fill 36,20-43,21 brush=FF000005",
          "Line 36,13-44,21 pen=FF00000F", "Line 44,21-36,21 pen=FF00000F", "Line 36,21-36,13 pen=FF00000F",
          "Text 0,0 'abcde' font=Arial,-13, color=FF000008",
          "Text 0,14 'fghij' font=Arial,-13, color=FF000008"}},
        {"a page that begins where a wrap falls between two items of a word: the same",
         [](TPaintTestData& D, TRVStyle&) {
             D.Options |= rvoShowPageBreaks;
             D.Width = 44;
             D.AddTextItem("abcde", 0, 0);
             // The number -1 joins this item to the one before without a space, so the two make
             // one word and the wrap falls exactly where they meet.
             D.AddTextItem("fghij", 0, -1);
         },
         [](TPaintTestData& D) {
             D.SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
             auto* page = new TRVSoftPageBreakInfo;
             page->ItemNo = 1;
             // The same place as in the case above, now named as the first character of item 1
             // instead of the sixth of item 0; the expected log is the same.
             page->Offs = 1;
             D.SoftPageBreaks->Add(page);
         },
         {"Line 0,13-36,13 pen=FF00000F", "Fill 36,14-37,15 brush=FF000005",
          "Fill 36,15-38,16 brush=FF000005", "Fill 36,16-39,17 brush=FF000005",
          "Fill 36,17-40,18 brush=FF000005", "Fill 36,18-41,19 brush=FF000005",
          "Fill 36,19-42,20 brush=FF000005", "Fill 36,20-43,21 brush=FF000005",
          "Line 36,13-44,21 pen=FF00000F", "Line 44,21-36,21 pen=FF00000F", "Line 36,21-36,13 pen=FF00000F",
          "Text 0,0 'abcde' font=Arial,-13, color=FF000008",
          "Text 0,14 'fghij' font=Arial,-13, color=FF000008"}},
        {"a break across the line",
         [](TPaintTestData& D, TRVStyle&) {
             D.AddTextItem("a", 0, 0);
             // The break takes a line of its own and keeps 5 pixels from both sides of the width
             // of 200; its rectangle is 2 pixels high, the width passed here.
             D.AddBreakEx(2, brkRectangle, clBlue, 0);
         },
         nullptr,
         {"Text 0,0 'a' font=Arial,-13, color=FF000008", "Rectangle 5,18-195,20 pen=FF0000 brush=clear"}},
    });
}

// The lines of a paragraph border drawn, each once (a side is stroked both
// ways); text and fills left out.
TLog BorderLines(const TLog& Log) {
    TLog lines;
    for (const AnsiString& call : Log)
        if (call.rfind("Line ", 0) == 0 && std::find(lines.begin(), lines.end(), call) == lines.end()) {
            // The same side stroked the other way round.
            const std::size_t dash = call.find('-', 5), space = call.find(' ', 5);
            const AnsiString back = "Line " + call.substr(dash + 1, space - dash - 1) + "-" +
                                    call.substr(5, dash - 5) + call.substr(space);
            // Of two opposite strokes the one drawn first is kept, so the expected lines stand in
            // drawing order and in the direction of the first stroke.
            if (std::find(lines.begin(), lines.end(), back) == lines.end()) lines.push_back(call);
        }
    return lines;
}

// Paragraphs one under another bordered alike and as wide are drawn as one
// box, as word processors draw them: no line between them, the sides
// running on over the space between them (here 3 pixels below the first
// and 2 above the second); paragraphs bordered otherwise or indented
// otherwise, and a paragraph of no border between, keep their own boxes. A
// rectangle that begins in the second paragraph draws no line above it.
TEST(RVPaintDocumentTest, ParagraphsBorderedAlikeOneUnderAnotherAreOneBox) {
    // Paragraph style 1 boxed, 2 boxed otherwise, 3 as 1 but indented,
    // 4 as 1 with other spacing.
    auto add = [](TRVStyle& S, int Left, TRVBorderStyle Border, int Before, int After) {
        TParaInfo& p = *S.ParaStyles().Add();
        p.Border().Style = Border;
        p.Border().Color = clRed;
        p.LeftIndent = Left;
        p.SpaceBefore = Before;
        p.SpaceAfter = After;
    };
    // Each call appends a style, so the order of these four fixes the numbers 1 to 4 that the
    // cases use.
    auto styles = [&](TRVStyle& S) {
        add(S, 4, rvbSingle, 2, 3);
        add(S, 4, rvbDouble, 2, 3);
        add(S, 6, rvbSingle, 2, 3);
        add(S, 4, rvbSingle, 0, 0);
    };
    struct TCase {
        const char* Name;
        // Paragraph style numbers. A Third of 0 means that there is no third paragraph, so style 0
        // cannot be asked for there.
        int First, Second, Third;
        TLog Lines;
    };
    // In the first case the first paragraph starts at 2, its space before, and its text ends at
    // 16; 3 below and 2 above put the second at 21, and it ends at 35. As one box the sides of the
    // first run on to 21 and no line crosses at 16 or 21. With style 4 the second has no space
    // above, so the join is at 19 and the end at 33.
    const TCase cases[] = {
        {"bordered alike",
         1,
         1,
         0,
         {"Line 4,2-200,2 pen=0000FF", "Line 200,2-200,21 pen=0000FF", "Line 4,21-4,2 pen=0000FF",
          "Line 200,21-200,35 pen=0000FF", "Line 200,35-4,35 pen=0000FF", "Line 4,35-4,21 pen=0000FF"}},
        {"bordered alike, spaced otherwise",
         1,
         4,
         0,
         {"Line 4,2-200,2 pen=0000FF", "Line 200,2-200,19 pen=0000FF", "Line 4,19-4,2 pen=0000FF",
          "Line 200,19-200,33 pen=0000FF", "Line 200,33-4,33 pen=0000FF", "Line 4,33-4,19 pen=0000FF"}},
        {"the second indented otherwise",
         1,
         3,
         0,
         {"Line 4,2-200,2 pen=0000FF", "Line 200,2-200,16 pen=0000FF", "Line 200,16-4,16 pen=0000FF",
          "Line 4,16-4,2 pen=0000FF", "Line 6,21-200,21 pen=0000FF", "Line 200,21-200,35 pen=0000FF",
          "Line 200,35-6,35 pen=0000FF", "Line 6,35-6,21 pen=0000FF"}},
        {"a paragraph without a border between",
         1,
         0,
         1,
         {"Line 4,2-200,2 pen=0000FF", "Line 200,2-200,16 pen=0000FF", "Line 200,16-4,16 pen=0000FF",
          "Line 4,16-4,2 pen=0000FF", "Line 4,35-200,35 pen=0000FF", "Line 200,35-200,49 pen=0000FF",
          "Line 200,49-4,49 pen=0000FF", "Line 4,49-4,35 pen=0000FF"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto style = MakeLayoutStyle();
        styles(*style);
        TFixedMetricsCanvas measure;
        TPaintTestData data(style.get(), &measure);
        data.Height = 80;
        data.AddTextItem("ab", 0, c.First);
        data.AddTextItem("c", 0, c.Second);
        if (c.Third) data.AddTextItem("d", 0, c.Third);
        data.Format();
        EXPECT_EQ(BorderLines(PaintLog(data)), c.Lines);
    }
    // Painted from the second paragraph down.
    auto style = MakeLayoutStyle();
    styles(*style);
    TFixedMetricsCanvas measure;
    TPaintTestData data(style.get(), &measure);
    data.Height = 80;
    data.AddTextItem("ab", 0, 1);
    data.AddTextItem("c", 0, 1);
    data.Format();
    TRecordingCanvas canvas;
    // The rectangle begins at 22, inside the second paragraph, whose box starts at 21. A line
    // above that paragraph would end at 200,-1, counted from the top of the rectangle, and that is
    // the end looked for below.
    data.PaintDocument(canvas, Rect(0, 22, data.Width, data.Height), false, false, false, true);
    // Dropping the opposite strokes matters here: the right side stroked upwards would end at the
    // same point as a line along the top and would be counted too.
    const TLog lines = BorderLines(canvas.Log);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const AnsiString& Line) { return Line.find("-200,-1 ") != AnsiString::npos; }),
              0)
        << "no line above the second paragraph";
}

} // namespace

// A long paragraph scrolled far down: its lines before the two above the
// rectangle are not visited, and text a whole line clear of the rectangle
// is not drawn.
TEST(RVPaintDocumentTest, LongParagraphScrolledFarDown) {
    auto style = MakeLayoutStyle();
    TFixedMetricsCanvas measure;
    TPaintTestData data(style.get(), &measure);
    // Three characters fit into a line, so each of the 15 words gets a line of its own.
    data.Width = 24;
    data.Height = 28;
    data.AddTextItem("aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo", 0, 0);
    data.Format();
    // Ten lines of 14 are scrolled away, so the eleventh word, "kk", stands at the top.
    data.VOffs = 10 * 14;
    TLog log = PaintLog(data);
    // Two lines, "kk" and "ll", fill the height of 28. "jj" ends exactly at the top edge and "mm"
    // begins exactly at the bottom one, and both are still drawn; "ii" at -28 and "nn" at 42 are a
    // whole line clear and left out.
    EXPECT_EQ(log, TLog({"Text 0,-14 'jj' font=Arial,-13, color=FF000008",
                         "Text 0,0 'kk' font=Arial,-13, color=FF000008",
                         "Text 0,14 'll' font=Arial,-13, color=FF000008",
                         "Text 0,28 'mm' font=Arial,-13, color=FF000008"}));
}
