// What the printing benchmarks share: the source document of a printout,
// the testee report the testing core builds, its chart drawn anew for each
// round, and the report read by the HTML importer.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"
#include "richtext/engine/layout/CRVFData.h"

// The source document of a printout, as a viewer's would be.
class TSourceData : public TCustomRVFormattedData {
public:
    explicit TSourceData(TRVStyle* AStyle) : Style(AStyle) {}
    ~TSourceData() override { Clear(); }
    TRVStyle* Style;
    TRVStyle* GetRVStyle() const override { return Style; }
    uint16_t GetFlags() const override { return 0x0D03; }
    void SetFlags(uint16_t) override {}
    int GetAreaWidth() const override { return 600; }
    int GetAreaHeight() const override { return 0; }
    int GetLeftMargin() const override { return 5; }
    int GetRightMargin() const override { return 5; }
    int GetTopMargin() const override { return 5; }
    int GetBottomMargin() const override { return 5; }
    int GetMinTextWidth() const override { return 0; }
    int GetMaxTextWidth() const override { return 0; }
    int GetWidth() const override { return 600; }
    int GetHeight() const override { return 800; }
    void SetDocumentAreaSize(int, int, bool) override {}
    void AdjustVScrollUnits() override {}
    void VScrollTo(int, bool) override {}
    void HScrollTo(int) override {}
    int GetVSmallStep() const override { return 10; }
    TRVBackground* GetBackground() const override { return nullptr; }
    // As the results window saves its report.
    TRVRTFOptions RtfOptions = RVDefaultRTFOptions | rvrtfSaveBitmapDefault | rvrtfPNGInsteadOfBitmap;
    TRVRTFOptions GetRTFOptions() const override { return RtfOptions; }
};

// A white picture of W x H pixels in the file Path, as a bitmap.
void WriteBmp(const std::string& Path, int W, int H);

// A chart drawn as the results window draws it: a background shading from
// white to pale cyan, grid lines, and bars shading from light to dark, whose
// heights follow Round: each round's chart differs from every other's, and
// its pixels pack as the real chart's do, not as flat colours.
void WriteChartBmp(const std::string& Path, int W, int H, int Round);

// Html with its chart drawn for Round in a file of that round's own.
AnsiString WithChartOfRound(const AnsiString& Html, const std::string& Folder, int Round);

// The report of one testee with one test, as the results window builds it
// (CP1251), its chart picture in Folder; empty with the reason in Error.
// The data module reads the database files beside the program's name.
AnsiString TesteeReport(const std::string& Folder, std::string& Error);

// Html imported into Source; the importer is gone before Source is used.
void ImportReport(TSourceData& Source, const AnsiString& Html);
