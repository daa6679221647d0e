// What the engine's benchmarks share: a viewer's document without its
// window, and the report's style sheet and items.
#pragma once

#include <memory>
#include <vector>

#include "ReportText.h"
#include "bench/BenchRuns.h"
#include "richtext/engine/layout/CRVFData.h"

// A viewer's document without its window: the viewer's flags and options,
// a client area the benchmark sets, a vertical offset for painting.
class TBenchData : public TCustomRVFormattedData {
public:
    TBenchData(TRVStyle* AStyle, TCanvas* ACanvas, int AWidth = 600, int AHeight = 800)
        : Style(AStyle), Canvas(ACanvas), ClientWidth(AWidth), ClientHeight(AHeight) {}
    ~TBenchData() override { Clear(); }
    TRVStyle* Style;
    TCanvas* Canvas;
    int ClientWidth;
    int ClientHeight;
    int VOffs = 0;
    TRVOptions Options = RVDefaultOptions;

    TRVStyle* GetRVStyle() const override { return Style; }
    uint16_t GetFlags() const override { return 0x0D03; }
    void SetFlags(uint16_t) override {}
    TRVOptions GetOptions() const override { return Options; }
    TCanvas* GetCanvas() const override { return Canvas; }
    int GetAreaWidth() const override { return ClientWidth; }
    int GetAreaHeight() const override { return 0; }
    int GetLeftMargin() const override { return 0; }
    int GetRightMargin() const override { return 0; }
    int GetTopMargin() const override { return 0; }
    int GetBottomMargin() const override { return 0; }
    int GetMinTextWidth() const override { return 0; }
    int GetMaxTextWidth() const override { return 0; }
    int GetWidth() const override { return ClientWidth; }
    int GetHeight() const override { return ClientHeight; }
    int GetVOffs() const override { return VOffs; }
    void SetDocumentAreaSize(int, int, bool) override {}
    void AdjustVScrollUnits() override {}
    void VScrollTo(int, bool) override {}
    void HScrollTo(int) override {}
    int GetVSmallStep() const override { return 10; }
    TRVBackground* GetBackground() const override { return nullptr; }
};

// Arial 10 points (13 pixels) plain, bold, italic and both; headings Arial
// 14 points bold; body and heading spacing and a bullet list as the Qt
// peers lay them out.
std::unique_ptr<TRVStyle> ReportStyle();

// The report's paragraphs as items of the style sheet above.
void BuildReport(TCustomRVData& Data, const std::vector<TReportParagraph>& Report);
