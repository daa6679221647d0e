// Pictures of an instruction painted as its window paints them: an enhanced
// metafile clipped to a star of 8,190 edges (its first paint and the later
// ones, as each scroll paints it again), a PNG file of a few kilobytes
// holding 4096 x 4096 pixels read and drawn (time and peak memory), and a
// metafile that stamps a 4096 x 4096 PNG picture 16 times; beside Qt's
// painter doing the same on a QImage. Both sides' pixels are compared (exit
// 1 when they part). Runs in several processes (median and range of each
// figure).
//
//   build/bench/app/bench_pictures [--processes N]
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <zlib.h>

#include "QtPicturesPeer.h"
#include "bench/BenchRuns.h"
#include "platform/canvas/Graphics.h"
#include "platform/canvas/Metafile.h"
#include "richtext/engine/items/RVGraphic.h"

namespace {

constexpr int Side = 400;
constexpr int LaterPaints = 10;

void Put(std::string& S, uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i)
        S += char(V >> (8 * i));
}

std::string Emf(uint32_t Type, std::initializer_list<uint32_t> Values) {
    std::string r;
    Put(r, Type, 4);
    Put(r, uint32_t(8 + 4 * Values.size()), 4);
    for (uint32_t v : Values)
        Put(r, v, 4);
    return r;
}

// An enhanced metafile of 100 x 100 mm drawn in 1000 x 1000 device units.
std::vector<uint8_t> EmfFile(const std::string& Records) {
    const std::string body = Records + Emf(14, {0, 16, 20});
    uint32_t records = 1;
    for (std::size_t at = 0; at + 8 <= body.size(); ++records) {
        uint32_t size;
        std::memcpy(&size, body.data() + at + 4, 4);
        at += size;
    }
    std::string h;
    Put(h, 1, 4), Put(h, 88, 4);
    for (uint32_t v : {0u, 0u, 999u, 999u, 0u, 0u, 10000u, 10000u})
        Put(h, v, 4);
    Put(h, 0x464D4520, 4), Put(h, 0x10000, 4), Put(h, uint32_t(88 + body.size()), 4), Put(h, records, 4);
    Put(h, 4, 2), Put(h, 0, 2), Put(h, 0, 4), Put(h, 0, 4), Put(h, 0, 4);
    for (uint32_t v : {1000u, 1000u, 100u, 100u})
        Put(h, v, 4);
    const std::string file = h + body;
    return std::vector<uint8_t>(file.begin(), file.end());
}

// The star's corners in device units.
std::vector<std::pair<double, double>> Star(int Points) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < 2 * Points; ++i) {
        const double angle = std::numbers::pi * i / Points, radius = i % 2 ? 250 : 480;
        out.push_back(
            {std::round(500 + radius * std::sin(angle)), std::round(500 - radius * std::cos(angle))});
    }
    return out;
}

// A red fill clipped to the polygon.
std::vector<uint8_t> ClippedEmf(const std::vector<std::pair<double, double>>& Polygon) {
    std::string r = Emf(59, {}) + Emf(27, {uint32_t(Polygon[0].first), uint32_t(Polygon[0].second)});
    for (std::size_t i = 1; i < Polygon.size(); ++i)
        r += Emf(54, {uint32_t(Polygon[i].first), uint32_t(Polygon[i].second)});
    r += Emf(61, {}) + Emf(60, {}) + Emf(67, {5});
    r += Emf(39, {1, 0, 0x0000FF, 0}) + Emf(37, {1}) + Emf(37, {0x80000008}) + Emf(43, {0, 0, 1000, 1000});
    return EmfFile(r);
}

void Be32(std::string& S, uint32_t V) {
    for (int shift = 24; shift >= 0; shift -= 8)
        S += char(V >> shift);
}

// A PNG of Side x Side pixels of BitDepth grey bits, each row from Row.
std::vector<uint8_t> GreyPng(int Side, int BitDepth, const std::function<std::string(int)>& Row) {
    auto chunk = [](const std::string& Type, const std::string& Data) {
        std::string c;
        Be32(c, uint32_t(Data.size()));
        const std::string body = Type + Data;
        c += body;
        Be32(c, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
        return c;
    };
    std::string rows;
    for (int y = 0; y < Side; ++y)
        rows += '\0' + Row(y);
    uLongf size = compressBound(uLong(rows.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
              uLong(rows.size()), 9);
    packed.resize(size);
    std::string header;
    Be32(header, uint32_t(Side)), Be32(header, uint32_t(Side));
    header += char(BitDepth);
    header += std::string("\0\0\0\0", 4);
    const std::string file =
        "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
    return std::vector<uint8_t>(file.begin(), file.end());
}

// A metafile that stamps Png, Width x Height, Times over the picture.
std::vector<uint8_t> StampedEmf(const std::vector<uint8_t>& Png, int Width, int Height, int Times) {
    const std::string bits(Png.begin(), Png.end());
    std::string record = Emf(81, {0, 0, 999, 999, 0, 0, 0, 0, uint32_t(Width), uint32_t(Height), 80, 40, 120,
                                  uint32_t(bits.size()), 0, 0x00CC0020, 1000, 1000});
    for (uint32_t v : {40u, uint32_t(Width), uint32_t(Height)})
        Put(record, v, 4);
    Put(record, 1, 2), Put(record, 0, 2), Put(record, 5, 4);
    for (int i = 0; i < 5; ++i)
        Put(record, 0, 4);
    record += bits + std::string((4 - bits.size() % 4) % 4, '\0');
    std::string size;
    Put(size, uint32_t(record.size()), 4);
    record.replace(4, 4, size);
    std::string records;
    for (int i = 0; i < Times; ++i)
        records += record;
    return EmfFile(records);
}

TPeerPixels PixelsOf(TBitmap& Bitmap) {
    TPeerPixels out;
    for (int y = 0; y < Bitmap.Height(); ++y) {
        const uint32_t* row = Bitmap.ScanLine(y);
        out.insert(out.end(), row, row + Bitmap.Width());
    }
    return out;
}

std::unique_ptr<TBitmap> WhiteSquare() {
    auto bitmap = std::make_unique<TBitmap>(Side, Side);
    bitmap->Canvas()->Brush()->SetColor(clWhite);
    bitmap->Canvas()->FillRect(Rect(0, 0, Side, Side));
    return bitmap;
}

// The share of pixels whose channels differ by more than Tolerance.
double Parted(const TPeerPixels& A, const TPeerPixels& B, int Tolerance) {
    if (A.size() != B.size() || A.empty()) return 1;
    std::size_t parted = 0;
    for (std::size_t i = 0; i < A.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int(A[i] >> shift & 0xFF) - int(B[i] >> shift & 0xFF)) > Tolerance) {
                ++parted;
                break;
            }
    return double(parted) / double(A.size());
}

// Parted, over the pixels whose distance from the middle is within
// [From, To) thousandths of the side.
double PartedWithin(const TPeerPixels& A, const TPeerPixels& B, double From, double To) {
    TPeerPixels a, b;
    for (std::size_t i = 0; i < A.size() && i < B.size(); ++i) {
        const double x = double(i % Side) + 0.5 - Side / 2.0, y = double(i / Side) + 0.5 - Side / 2.0;
        const double r = std::hypot(x, y) * 1000 / Side;
        if (r >= From && r < To) a.push_back(A[i]), b.push_back(B[i]);
    }
    return Parted(a, b, 64);
}

// The process's peak memory is measured from here on; its resident size now.
double ResetPeakMB() {
    std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

double PeakMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

bool Agree(const char* What, double Share, double Limit) {
    std::printf("%-44s pixels parted from Qt's: %.2f %%\n", What, Share * 100);
    Figure(std::string(What) + ": pixels parted from Qt's, %", Share * 100);
    if (Share <= Limit) return true;
    std::printf("  the two sides' pictures part: more than %.1f %%\n", Limit * 100);
    return false;
}

void Row(const char* What, double Ours, double Qt) {
    std::printf("%-44s %10.2f %10.2f %8.2f\n", What, Ours, Qt, Qt > 0 ? Ours / Qt : 0);
    Figure(std::string(What) + ", ms", Ours);
    Figure(std::string("Qt: ") + What + ", ms", Qt);
    Figure(std::string("ratio: ") + What, Qt > 0 ? Ours / Qt : 0);
}

bool Run() {
    bool agree = true;
    std::printf("%s\n%-44s %10s %10s %8s\n", LoadAverage().c_str(), "", "ours ms", "Qt ms", "ratio");

    // A star of 8,190 edges as the clip: the first paint, then the later.
    const auto star = Star(4095);
    const std::vector<uint8_t> clipped = ClippedEmf(star);
    std::shared_ptr<const TMetafile> metafile = TMetafile::Read(clipped.data(), clipped.size());
    double start = NowMs();
    auto first = WhiteSquare();
    metafile->Play(*first->Canvas(), Rect(0, 0, Side, Side));
    const TPeerPixels ours = PixelsOf(*first);
    const double oursFirst = NowMs() - start;
    std::vector<double> oursLater, qtPaints;
    for (int i = 0; i < LaterPaints; ++i) {
        start = NowMs();
        auto again = WhiteSquare();
        metafile->Play(*again->Canvas(), Rect(0, 0, Side, Side));
        again->ScanLine(0);
        oursLater.push_back(NowMs() - start);
    }
    TPeerPixels qt;
    for (int i = 0; i < LaterPaints + 1; ++i) {
        start = NowMs();
        qt = QtPaintClipped(star, Side);
        qtPaints.push_back(NowMs() - start);
    }
    Row("star clip, first paint", oursFirst, qtPaints[0]);
    Row("star clip, later paint (median)", Median(oursLater),
        Median(std::vector<double>(qtPaints.begin() + 1, qtPaints.end())));
    // Between the core and the points' ends the points are finer than the
    // pixels, and a clip region kept to a few hundred pieces draws them
    // coarser than Qt's painter: compared apart.
    agree &= Agree("star clip, its core", PartedWithin(ours, qt, 0, 240), 0.01);
    agree &= Agree("star clip, beyond its points", PartedWithin(ours, qt, 490, 1e9), 0.05);
    std::printf("  between them: %.2f %%\n", PartedWithin(ours, qt, 240, 490) * 100);

    // A PNG of 4096 x 4096 pixels in a few kilobytes: read and drawn.
    constexpr int Large = 4096;
    const std::vector<uint8_t> blank =
        GreyPng(Large, 1, [](int Y) { return std::string(Large / 8, Y < Large / 2 ? '\0' : '\xFF'); });
    double before = ResetPeakMB();
    start = NowMs();
    TPeerPixels oursPng;
    {
        std::unique_ptr<TRVGraphic> read = RVReadGraphic(blank.data(), blank.size());
        auto paper = WhiteSquare();
        read->StretchDraw(*paper->Canvas(), Rect(0, 0, Side, Side));
        oursPng = PixelsOf(*paper);
    }
    const double oursPngMs = NowMs() - start, oursPngMB = PeakMB() - before;
    before = ResetPeakMB();
    start = NowMs();
    const TPeerPixels qtPng = QtPaintPng(blank, Side, 1);
    const double qtPngMs = NowMs() - start, qtPngMB = PeakMB() - before;
    std::printf("(a PNG file of %zu bytes)\n", blank.size());
    Row("4096 x 4096 PNG read and drawn", oursPngMs, qtPngMs);
    std::printf("%-44s %10.1f %10.1f %8.2f\n", "  its peak memory, MB", oursPngMB, qtPngMB,
                oursPngMB / qtPngMB);
    Figure("4096 x 4096 PNG read and drawn: peak MB", oursPngMB);
    Figure("Qt: 4096 x 4096 PNG read and drawn: peak MB", qtPngMB);
    Goal("4096 x 4096 PNG read and drawn, ms", oursPngMs, 1500, true);
    agree &= Agree("4096 x 4096 PNG", Parted(oursPng, qtPng, 16), 0.01);

    // A metafile stamping a 4096 x 4096 PNG picture 16 times.
    const std::vector<uint8_t> grey = GreyPng(Large, 8, [](int Y) {
        std::string row(Large, '\0');
        for (int x = 0; x < Large; ++x)
            row[std::size_t(x)] = char((x / 16 + Y / 16) * 37 & 0xFF);
        return row;
    });
    const std::vector<uint8_t> stamped = StampedEmf(grey, Large, Large, 16);
    std::shared_ptr<const TMetafile> stamps = TMetafile::Read(stamped.data(), stamped.size());
    start = NowMs();
    auto stampedFirst = WhiteSquare();
    stamps->Play(*stampedFirst->Canvas(), Rect(0, 0, Side, Side));
    const TPeerPixels oursStamped = PixelsOf(*stampedFirst);
    const double oursStampedFirst = NowMs() - start;
    start = NowMs();
    auto stampedAgain = WhiteSquare();
    stamps->Play(*stampedAgain->Canvas(), Rect(0, 0, Side, Side));
    stampedAgain->ScanLine(0);
    const double oursStampedLater = NowMs() - start;
    start = NowMs();
    const TPeerPixels qtStamped = QtPaintPng(grey, Side, 16);
    const double qtStampedMs = NowMs() - start;
    std::printf("(a PNG file of %zu bytes, the metafile %zu bytes)\n", grey.size(), stamped.size());
    Row("16 x PNG metafile, first paint", oursStampedFirst, qtStampedMs);
    Row("16 x PNG metafile, later paint", oursStampedLater, qtStampedMs);
    Goal("16 x PNG metafile, first paint, ms", oursStampedFirst, 3000, true);
    agree &= Agree("16 x PNG metafile", Parted(oursStamped, qtStamped, 48), 0.05);
    std::printf("Qt: the peer decodes each picture once and draws it as often; its clip is set from the "
                "path at each paint.\n");
    return agree;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    if (!processes.IsChild()) return processes.Run();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return Run() ? 0 : 1;
}
