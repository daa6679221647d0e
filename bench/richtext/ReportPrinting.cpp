// The printing benchmarks' shared report: the testing core's testee
// report, its chart drawn for a round, and the report imported.
#include "ReportPrinting.h"

#include <cstring>
#include <fstream>
#include <memory>

#include "core/Calc_Unit.h"
#include "core/DataMod.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/html/rvhtmlimport.h"

namespace {
// The report's chart file name, which each round replaces by a new one.
const char* const kChartName = "TmpLuvChart.bmp";
} // namespace

// The bitmap is built up in memory and written in one call. The ofstream is a temporary, so the
// file is closed when that statement ends and can be read once the function returns.
void WriteBmp(const std::string& Path, int W, int H) {
    TRVBitmapImage image(W, H);
    image.Fill(clWhite);
    TRVMemoryStream stream;
    image.SaveToStream(stream);
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
}

// H must be above 160, or the modulus for the bar heights is zero or wraps to a huge number. W
// must be at least 570 for the fifth bar, whose right edge is x = 569, to fit.
void WriteChartBmp(const std::string& Path, int W, int H, int Round) {
    TRVBitmapImage image(W, H);
    for (int y = 0; y < H; ++y) {
        const TColor shade = RGB(255 - 16 * y / H, 255, 255);
        for (int x = 0; x < W; ++x)
            image.SetPixel(x, y, y % 35 == 0 || x % 120 == 20 ? RGB(220, 220, 220) : shade);
    }
    const int tops[][3] = {{180, 250, 180}, {250, 250, 170}, {255, 185, 185}};
    const int bottoms[][3] = {{130, 190, 140}, {190, 180, 120}, {190, 125, 125}};
    for (int bar = 0; bar < 5; ++bar) {
        // Unsigned arithmetic wraps, so the same bar and round give the same height. At H = 504,
        // bar 0 of round 0 leaves remainder 165, so the height is 205 and the bar fills rows 179
        // to 383. The remainder is at most H - 161, which keeps the tallest bar's top at row 1.
        const int height =
            40 + int((unsigned(bar + 7) * 2654435761u + unsigned(Round + 2) * 40503u) % unsigned(H - 160));
        const int* top = tops[(bar + Round) % 3];
        const int* bottom = bottoms[(bar + Round) % 3];
        const int from = H - 120 - height, to = H - 120;
        for (int y = from; y < to; ++y) {
            auto mix = [&](int K) { return top[K] + (bottom[K] - top[K]) * (y - from) / (to - from); };
            for (int x = 30 + bar * 120; x < 90 + bar * 120; ++x)
                image.SetPixel(x, y,
                               x == 30 + bar * 120 || x == 89 + bar * 120 ? RGB(150, 150, 150)
                                                                          : RGB(mix(0), mix(1), mix(2)));
        }
    }
    TRVMemoryStream stream;
    image.SaveToStream(stream);
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
}

// Folder is joined to the name as it stands, so it must end with a separator. Round 0 puts
// TmpLuvChart1.bmp in the text, which the search no longer matches: pass the original report each
// round, not the previous result.
AnsiString WithChartOfRound(const AnsiString& Html, const std::string& Folder, int Round) {
    const std::string name = "TmpLuvChart" + std::to_string(Round + 1) + ".bmp";
    WriteChartBmp(Folder + name, 630, 504, Round);
    AnsiString out;
    std::size_t from = 0;
    for (std::size_t at; (at = Html.find(kChartName, from)) != AnsiString::npos;
         from = at + std::strlen(kChartName))
        out += Html.substr(from, at - from) + AnsiString(name.c_str());
    return out + Html.substr(from);
}

AnsiString TesteeReport(const std::string& Folder, std::string& Error) {
    WriteBmp(Folder + "TmpLuvChart.bmp", 630, 504);
    // Not used after the check, but kept alive until the return, so the report is built while the
    // module exists.
    auto dm = std::make_unique<TMain_DataModule>(nullptr);
    if (dm->StartupFailed()) {
        Error = "the data module did not start";
        return {};
    }
    TUser u;
    u.FIO = Utf8ToAnsi("Иванов Иван Иванович");
    u.AGE = 41;
    u.Job = Utf8ToAnsi("Завод");
    TTestData t;
    t.DATETEST = 45000;
    t.TESTDURATION = 1500;
    TTestResult result;
    result.SetAnswers("3333131444333331113444311134");
    AnsiString html;
    result.BuildReport(u, t, Folder, html);
    if (html.empty()) Error = "the testing core built no report";
    return html;
}

void ImportReport(TSourceData& Source, const AnsiString& Html) {
    TRvHtmlImporter importer(nullptr);
    importer.Document = &Source;
    importer.ImportHtml(Html);
}
