// The engine's benchmarks' shared style sheet and report.
#include "BenchDocument.h"

#include "platform/rtl/SysUtils.h"

std::unique_ptr<TRVStyle> ReportStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    TFontInfos& texts = style->TextStyles();
    texts.Clear();
    // The order is a contract with BuildReport, which computes the index as 1 for bold plus 2 for
    // italic, so a bold italic run takes style 3.
    for (TFontStyles s :
         {TFontStyles(0), TFontStyles(fsBold), TFontStyles(fsItalic), TFontStyles(fsBold | fsItalic)})
        texts.Add()->Style = s;
    // Must stay the fifth text style, as BuildReport names it by the number 4.
    TFontInfo& heading = *texts.Add();
    heading.Size = 14;
    heading.Style = fsBold;
    TParaInfos& paras = style->ParaStyles();
    paras.Clear();
    paras.Add()->SpaceAfter = 6;
    TParaInfo& headingPara = *paras.Add();
    headingPara.SpaceBefore = 12;
    headingPara.SpaceAfter = 6;
    TRVListLevel& bullet = *style->ListStyles().Add()->Levels().Add();
    bullet.MarkerIndent = 8;
    bullet.LeftIndent = 24;
    return style;
}

void BuildReport(TCustomRVData& Data, const std::vector<TReportParagraph>& Report) {
    for (const TReportParagraph& para : Report) {
        bool heading = para.Kind == TReportKind::Heading;
        int paraNo = heading ? 1 : 0;
        if (para.Kind == TReportKind::Bullet) {
            // The marker opens the paragraph, so the first run must already continue it with -1 or
            // it would start another.
            Data.ApplyListMarker(-1, 0, 0, 1, false, paraNo);
            paraNo = -1;
        }
        for (const TReportRun& run : para.Runs) {
            int styleNo = heading ? 4 : (run.Bold ? 1 : 0) + (run.Italic ? 2 : 0);
            Data.AddTextItem(WideToAnsi(run.Text), styleNo, paraNo);
            // Later runs join the first one's paragraph; a non-bullet paragraph without runs adds
            // nothing.
            paraNo = -1;
        }
    }
}
