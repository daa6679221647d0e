// A report formatted on the Qt canvas with the program's fonts: every piece
// is as wide as the canvas measures its text, and lines keep to the width.
#include <gtest/gtest.h>

#include "richtext/engine/RVLayoutTestData.h"

namespace {

// The default styles are cleared first, so the numbers that BuildReport passes are positions in
// these lists: text styles 0 to 3 in the order of the table, paragraph style 0 justified,
// paragraph style 1 centred and indented.
std::unique_ptr<TRVStyle> ReportStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    TFontInfos& texts = style->TextStyles();
    texts.Clear();
    struct TFace {
        const char* Name;
        int Size;
        TFontStyles Style;
        bool Unicode;
    } faces[] = {{"Arial", 10, 0, false},
                 {"Times New Roman", 12, fsBold, false},
                 {"Courier New", 10, fsItalic, false},
                 {"Arial", 11, 0, true}};
    for (const TFace& f : faces) {
        TFontInfo& t = *texts.Add();
        t.FontName = f.Name;
        t.Size = f.Size;
        t.Style = f.Style;
        t.Unicode = f.Unicode;
    }
    texts.GetItem(0)->CharSpacing = 1;
    TParaInfos& paras = style->ParaStyles();
    paras.Clear();
    paras.Add()->Alignment = rvaJustify;
    TParaInfo& indented = *paras.Add();
    indented.LeftIndent = 20;
    indented.FirstIndent = 15;
    indented.Alignment = rvaCenter;
    return style;
}

// Each of the 12 passes makes one paragraph of three items, 36 items in all. Passes 2, 5, 8 and 11
// take the centred paragraph style, the others the justified one.
void BuildReport(TCustomRVData& Data) {
    const char* sentences[] = {
        "The testee ranks achievement and recognition above working conditions, ",
        "while pay and supervision matter less than the work itself. ",
        "Scales of growth and responsibility are in the leading band; ",
        "relations with colleagues and company policy stay in the middle. ",
    };
    for (int p = 0; p < 12; ++p) {
        Data.AddTextItem(sentences[p % 4], 0, p % 3 == 2 ? 1 : 0);
        // Paragraph number -1 continues the current paragraph, so the pieces of a line can differ
        // in font. The text style alternates between 1 and 2.
        Data.AddTextItem(sentences[(p + 1) % 4], 1 + p % 2, -1);
        Data.AddWideTextTag(u"\u0423\u0440\u043e\u0432\u0435\u043d\u044c "
                            u"\u043c\u043e\u0442\u0438\u0432\u0430\u0446\u0438\u0438 "
                            u"\u0432\u044b\u0441\u043e\u043a\u0438\u0439.",
                            3, -1, 0);
    }
}

TEST(RVQtLayoutTest, PiecesAreAsWideAsTheCanvasMeasuresThem) {
    auto style = ReportStyle();
    // The document formats on one canvas and the checks measure on the other, so the styles
    // applied below do not disturb the canvas the document holds.
    TBitmap bitmap(1, 1), measuring(1, 1);
    for (int width : {260, 430}) {
        TTestFormattedData data(style.get(), bitmap.Canvas());
        data.Width = width;
        BuildReport(data);
        data.Format();
        ASSERT_EQ(CheckFormattedInvariants(data), "") << width;
        // BuildReport adds 36 items; more drawing items than that means at least one item was cut
        // by a wrap.
        ASSERT_GT(data.DrawItems.Count(), 36);
        // Starting at -1 lets the first line, even at top 0, pass the check that each new line
        // stands lower than the one before.
        int lineTop = -1;
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& d = *data.DrawItems[i];
            const TCustomRVItemInfo& item = data.LiveItem(d.ItemNo);
            int styleNo = data.GetActualStyle(item);
            TCanvas& canvas = *measuring.Canvas();
            style->ApplyStyle(canvas, styleNo, rvbdUnspecified, false, nullptr, false);
            // A piece's text comes back in the form its item stores, 8-bit or raw Unicode, so it
            // is converted by the item's options and the style's code page before one wide
            // function measures both kinds.
            WideString text = RVItemTextToWide(data.DrawItems.GetDrawItemText(i, *data.ItemList),
                                               item.ItemOptions, style->GetStyleCodePage(styleNo));
            // Width takes in the SpaceBefore of a piece, which is no part of its text and is taken
            // off before comparing.
            EXPECT_EQ(d.Width - d.SpaceBefore, GetTextWidthW(canvas, text)) << width << " piece " << i;
            EXPECT_EQ(d.Height, canvas.TextMetrics().tmHeight) << width << " piece " << i;
            // A line keeps to the width, unless one piece alone is wider.
            int first, last;
            data.GetLineDrawItemRange(i, first, last);
            if (last > first) {
                EXPECT_LE(d.Left + d.Width, data.TextWidth) << width << " piece " << i;
            }
            if (d.FromNewLine) {
                EXPECT_GT(d.Top, lineTop) << width << " piece " << i;
                lineTop = d.Top;
            }
        }
    }
}

// A space after a list marker is one of the marker's font: after "1." in
// 24-point Times New Roman the text stands a space of that font further on.
TEST(RVQtLayoutTest, ASpaceAfterAMarkerIsOneOfTheMarkersFont) {
    auto style = ReportStyle();
    TRVListLevel& level = *style->ListStyles().Add()->Levels().Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";
    level.FirstIndent = 0;
    level.MarkerFollow = rvmfSpace;
    level.Font().SetName("Times New Roman");
    level.Font().SetSize(24);
    TBitmap bitmap(1, 1), measuring(1, 1);
    TTestFormattedData data(style.get(), bitmap.Canvas());
    data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    // The marker is the first drawing item, and -1 keeps the text in its paragraph, so the text is
    // DrawItems[1] below.
    data.AddTextItem("abcd", 0, -1);
    data.Format();
    ASSERT_EQ(CheckFormattedInvariants(data), "");
    TCanvas& canvas = *measuring.Canvas();
    canvas.Font()->Assign(&level.Font());
    const int number = GetTextWidthW(canvas, u"1."), space = GetTextWidthW(canvas, u" ");
    EXPECT_EQ(data.DrawItems[1]->Left, number + space);
    // If both fonts had equally wide spaces, the check above would pass with either, so this one
    // proves that it can tell them apart.
    style->ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
    EXPECT_GT(space, GetTextWidthW(canvas, u" ")) << "a space of the text's font is narrower";
}

} // namespace
