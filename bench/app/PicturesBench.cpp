// Pictures of an instruction painted as its window paints them, beside Qt's
// image reader and painter doing the same work:
// - instruction files of many equal pictures of large area (a PNG of
//   4096 x 4096 pixels of one bit in 2 KB, 10 and 40 times, and a metafile
//   stamping it, 40 times) read into the instruction window and painted
//   page by page: the time to make the window and to paint it, the peak
//   memory, what was decoded and the pictures framed for the budget;
// - metafiles whose costly parts pass what a picture used to keep (16
//   equal bitmaps of 4097 x 4096 pixels, four of 5792 x 5792, 4,000 clips of
//   100 edges each a little different) played alone, first and later, and
//   shown in the window, scrolled and resized;
// - a document whose pictures fill its budget (four distinct PNGs of
//   4096 x 4096 pixels with their opacity) and a metafile after them (16
//   distinct bitmaps of 4096 x 4096, 16 clips of 24,576 edges, 4,000 clips
//   of 100 edges) shown in the window, scrolled and resized: what a paint
//   after the first decodes and bands, and the pictures framed;
// - an enhanced metafile clipped to a star of 8,190 edges, a PNG file of a
//   few kilobytes holding 4096 x 4096 pixels read and drawn, and a metafile
//   stamping a 4096 x 4096 PNG picture 16 times.
// Both sides' pixels are compared (exit 1 when they part). Runs in several
// processes (median and range of each figure).
//
//   build/bench/app/bench_pictures [--processes N]
#include <malloc.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "QtPicturesPeer.h"
#include "app/Instr_Frm.h"
#include "bench/BenchRuns.h"
#include "platform/canvas/Graphics.h"
#include "platform/canvas/Metafile.h"
#include "platform/canvas/PngCodec.h"
#include "platform/win/Module.h"
#include "platform/win/WinReg.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/engine/items/RVGraphic.h"
#include "tests/support/PictureSamples.h"

namespace {

constexpr int Side = 400;
constexpr int LaterPaints = 10;

using picture_samples::EmfRecord;
using picture_samples::Put;

std::vector<uint8_t> BytesOf(const std::string& S) {
    return std::vector<uint8_t>(S.begin(), S.end());
}

// An enhanced metafile of 100 x 100 mm drawn in 1000 x 1000 device units.
std::vector<uint8_t> EmfFile(const std::string& Records) {
    const std::string body = Records + EmfRecord(14, {0, 16, 20});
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

// A fill of Colour (0x00BBGGRR) clipped to the polygon, its points of 16
// bits in one record.
std::string ClipRecords(const std::vector<std::pair<double, double>>& Polygon, uint32_t Colour) {
    std::string r =
        EmfRecord(59, {}) + EmfRecord(27, {uint32_t(Polygon[0].first), uint32_t(Polygon[0].second)});
    std::string lines = EmfRecord(89, {0, 0, 0, 0, uint32_t(Polygon.size() - 1)});
    for (std::size_t i = 1; i < Polygon.size(); ++i)
        Put(lines, uint32_t(Polygon[i].first), 2), Put(lines, uint32_t(Polygon[i].second), 2);
    std::string size;
    Put(size, uint32_t(lines.size()), 4);
    r += lines.replace(4, 4, size) + EmfRecord(61, {}) + EmfRecord(60, {}) + EmfRecord(67, {5});
    return r + EmfRecord(39, {1, 0, Colour, 0}) + EmfRecord(37, {1}) + EmfRecord(37, {0x80000008}) +
           EmfRecord(43, {0, 0, 1000, 1000}) + EmfRecord(40, {1});
}

// Width x Height pixels of one bit, the upper half black; its file at
// least Bytes long.
std::vector<uint8_t> HalfBlackPng(int Width, int Height, std::size_t Bytes = 0) {
    return BytesOf(picture_samples::OneBitPng(uint32_t(Width), uint32_t(Height), Bytes));
}

// A metafile that stamps Png, Width x Height, Times over the picture.
std::vector<uint8_t> StampedEmf(const std::vector<uint8_t>& Png, int Width, int Height, int Times) {
    std::string records;
    // Over the whole picture.
    const std::string record = picture_samples::PngBitmapRecord(
        std::string(Png.begin(), Png.end()), uint32_t(Width), uint32_t(Height), 1000, 1000);
    for (int i = 0; i < Times; ++i)
        records += record;
    return EmfFile(records);
}

// Clips of 100 edges round a middle, each a little off the one before,
// each filled in a colour of its own: a clip that crosses a row of pixels
// twice is kept in bands of two or three rows, as finely as the player
// keeps any.
std::vector<std::vector<std::pair<double, double>>> ManyClips(int Count) {
    std::vector<std::vector<std::pair<double, double>>> out;
    for (int k = 0; k < Count; ++k) {
        std::vector<std::pair<double, double>> polygon;
        const double cx = 500 + (k % 97) * 3 - 144, cy = 500 + (k % 89) * 3 - 132, radius = 150 + k % 113 * 2;
        for (int i = 0; i < 100; ++i) {
            const double angle = 2 * std::numbers::pi * i / 100;
            polygon.push_back(
                {std::round(cx + radius * std::cos(angle)), std::round(cy - radius * std::sin(angle))});
        }
        out.push_back(std::move(polygon));
    }
    return out;
}

uint32_t ClipColour(int K) {
    return uint32_t(K) * 2654435761u & 0xFFFFFF;
}

std::string HexOf(const std::vector<uint8_t>& Bytes) {
    return picture_samples::HexOf(std::string(Bytes.begin(), Bytes.end()));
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

// The process's peak memory is measured from here on, what the C heap kept
// free given back first; its resident size now.
double ResetPeakMB() {
    malloc_trim(0);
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
    std::printf("%-52s pixels parted from Qt's: %.2f %%\n", What, Share * 100);
    Figure(std::string(What) + ": pixels parted from Qt's, %", Share * 100);
    if (Share <= Limit) return true;
    std::printf("  the two sides' pictures part: more than %.1f %%\n", Limit * 100);
    return false;
}

void Row(const std::string& What, double Ours, double Qt, const char* Unit = "ms") {
    std::printf("%-52s %10.1f %10.1f %8.2f  %s\n", What.c_str(), Ours, Qt, Qt > 0 ? Ours / Qt : 0, Unit);
    Figure(What + ", " + Unit, Ours);
    Figure("Qt: " + What + ", " + Unit, Qt);
    Figure("ratio: " + What, Qt > 0 ? Ours / Qt : 0);
}

void Count(const std::string& What, double Value) {
    std::printf("%-52s %10.0f\n", What.c_str(), Value);
    Figure(What, Value);
}

// ---------------------------------------------------------------- the instruction window

// A folder of its own beside which the window finds its instruction file.
class TProgramFolder {
public:
    TProgramFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "luvora-picturesbench-XXXXXX").string();
        FPath = mkdtemp(pattern.data()) ? pattern : std::string();
        SetModuleFileNameOverride(FPath + "/Luvora");
        SetRegistryStoreFileOverride(FPath + "/registry.reg");
    }
    ~TProgramFolder() {
        SetModuleFileNameOverride("");
        SetRegistryStoreFileOverride("");
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    void Instruction(const std::string& Rtf) const {
        std::ofstream(FPath + "/Instr.rtf", std::ios::binary) << Rtf;
    }

private:
    std::string FPath;
};

struct TWindowFigures {
    double MadeMs = 0, FirstPaintMs = 0, PagesMs = 0, PagesAgainMs = 0, ScrollMs = 0, ResizeMs = 0,
           PeakMB = 0;
    // Decoded and banded from the window's making to its first paint's end,
    // and by every paint after it.
    uint64_t Decoded = 0, Banded = 0, DecodedAfter = 0, BandedAfter = 0;
    int Pages = 0, BlackPages = 0, Unshown = 0;
    // Decoded and banded by the scrolls and by the resizes, all together.
    uint64_t DecodedScrolls = 0, BandedScrolls = 0, DecodedResizes = 0, BandedResizes = 0;
};

// The box's pages painted one after the other into Shot.
void PaintPages(TZoroZudoEdit& Box, TBitmap& Shot, const std::function<void()>& Page) {
    const int step = std::max(1, Box.VScrollPage());
    for (int at = 0;; at += step) {
        Box.ScrollTo(std::min(at, Box.VScrollMaximum()));
        Box.PaintTo(Shot.Canvas(), 0, 0);
        Page();
        if (at >= Box.VScrollMaximum()) break;
    }
    Box.ScrollTo(0);
}

int BlackPixels(TBitmap& Shot) {
    int count = 0;
    for (int y = 0; y < Shot.Height(); ++y) {
        const uint32_t* row = Shot.ScanLine(y);
        for (int x = 0; x < Shot.Width(); ++x)
            count += (row[x] & 0xFFFFFF) == 0;
    }
    return count;
}

// The window made with Rtf as its instruction, shown, painted, every page
// painted twice, scrolled Scrolls times and widened and narrowed Resizes
// times, each painted.
TWindowFigures ShowInstruction(const TProgramFolder& Folder, const std::string& Rtf, int Scrolls,
                               int Resizes) {
    Folder.Instruction(Rtf);
    TWindowFigures f;
    const double before = ResetPeakMB();
    const TPngWork png = PngWork();
    const TMetafileWork work = MetafileWork();
    {
        double start = NowMs();
        TInstr_Form form(nullptr);
        f.MadeMs = NowMs() - start;
        form.Show();
        TZoroZudoEdit& box = *form.Instr_RichEdit;
        f.Unshown = box.RVData()->PictureStore().Unshown();
        TBitmap shot(box.Width(), box.Height());
        start = NowMs();
        box.PaintTo(shot.Canvas(), 0, 0);
        f.FirstPaintMs = NowMs() - start;
        f.Decoded = PngWork().PicturesDecoded - png.PicturesDecoded + MetafileWork().BitmapsDecoded -
                    work.BitmapsDecoded;
        f.Banded = MetafileWork().ClipBands - work.ClipBands;
        const TPngWork pngPainted = PngWork();
        const TMetafileWork painted = MetafileWork();
        start = NowMs();
        PaintPages(box, shot, [&] {
            ++f.Pages;
            f.BlackPages += BlackPixels(shot) > 0;
        });
        f.PagesMs = NowMs() - start;
        start = NowMs();
        PaintPages(box, shot, [] {});
        f.PagesAgainMs = NowMs() - start;
        // Scrolled down a step and back, its first screen stays in view.
        std::vector<double> scrolls, resizes;
        auto decoded = [] { return PngWork().PicturesDecoded + MetafileWork().BitmapsDecoded; };
        uint64_t decodedBefore = decoded(), bandedBefore = MetafileWork().ClipBands;
        for (int i = 1; i <= Scrolls; ++i) {
            start = NowMs();
            box.ScrollTo(std::min(i % 2, box.VScrollMaximum()));
            box.PaintTo(shot.Canvas(), 0, 0);
            scrolls.push_back(NowMs() - start);
        }
        box.ScrollTo(0);
        f.DecodedScrolls = decoded() - decodedBefore;
        f.BandedScrolls = MetafileWork().ClipBands - bandedBefore;
        decodedBefore = decoded(), bandedBefore = MetafileWork().ClipBands;
        const int width = form.ClientWidth();
        for (int i = 1; i <= Resizes; ++i) {
            start = NowMs();
            form.SetClientWidth(i % 2 ? width + 80 : width);
            box.PaintTo(shot.Canvas(), 0, 0);
            resizes.push_back(NowMs() - start);
        }
        f.DecodedResizes = decoded() - decodedBefore;
        f.BandedResizes = MetafileWork().ClipBands - bandedBefore;
        f.ScrollMs = Median(scrolls);
        f.ResizeMs = Median(resizes);
        f.DecodedAfter = PngWork().PicturesDecoded - pngPainted.PicturesDecoded +
                         MetafileWork().BitmapsDecoded - painted.BitmapsDecoded;
        f.BandedAfter = MetafileWork().ClipBands - painted.ClipBands;
    }
    f.PeakMB = PeakMB() - before;
    return f;
}

// Qt's side reads the pictures and paints every page: ours is the window
// made and every page painted.
void PrintWindow(const std::string& What, const TWindowFigures& Ours, double QtMs, double QtMB) {
    Row(What + ": made", Ours.MadeMs, 0);
    Row(What + ": shown (made and painted)", Ours.MadeMs + Ours.FirstPaintMs, 0);
    Row(What + ": made and every page painted", Ours.MadeMs + Ours.PagesMs, QtMs);
    Row(What + ": every page painted again", Ours.PagesAgainMs, 0);
    Row(What + ": peak memory", Ours.PeakMB, QtMB, "MB");
    Count(What + ": pictures decoded", double(Ours.Decoded));
    Count(What + ": pictures decoded after the first paint", double(Ours.DecodedAfter));
    Count(What + ": pictures framed for the budget", Ours.Unshown);
    std::printf("  %d of %d pages show the pictures' black halves\n", Ours.BlackPages, Ours.Pages);
}

// An instruction of Count pictures, each in a group of its own.
std::string PicturesRtf(const std::string& Picture, int Count) {
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < Count; ++i)
        rtf += Picture + "\\par ";
    return rtf + "}";
}

bool RunInstructionFiles(const TProgramFolder& Folder) {
    bool agree = true;
    constexpr int Large = 4096;
    // Shown 200 x 200 pixels, as a word processor writes a scaled picture.
    const std::vector<uint8_t> png = HalfBlackPng(Large, Large);
    const std::string pngPicture =
        "{\\pict\\pngblip\\picw4096\\pich4096\\picwgoal3000\\pichgoal3000 " + HexOf(png) + "}";
    // The metafile's bitmap as honest as the player asks: a byte for every
    // 1024 pixels.
    const std::vector<uint8_t> padded = HalfBlackPng(Large, Large, std::size_t(Large) * Large / 1024);
    const std::vector<uint8_t> emf = StampedEmf(padded, Large, Large, 1);
    const std::string emfPicture =
        "{\\pict\\emfblip\\picw10000\\pich10000\\picwgoal3000\\pichgoal3000 " + HexOf(emf) + "}";
    std::printf("(the PNG file %zu bytes, the metafile %zu bytes, its PNG %zu)\n", png.size(), emf.size(),
                padded.size());
    const struct {
        const char* What;
        std::string Picture;
        const std::vector<uint8_t>& Png;
        int Count;
    } cases[] = {
        {"instruction: 10 x PNG 4096 x 4096, one bit", pngPicture, png, 10},
        {"instruction: 40 x PNG 4096 x 4096, one bit", pngPicture, png, 40},
        {"instruction: 40 x metafile stamping it", emfPicture, padded, 40},
    };
    for (const auto& c : cases) {
        const std::string rtf = PicturesRtf(c.Picture, c.Count);
        std::printf("%s: Instr.rtf of %zu bytes\n", c.What, rtf.size());
        Figure(std::string(c.What) + ": file bytes", double(rtf.size()));
        const TWindowFigures ours = ShowInstruction(Folder, rtf, 3, 2);
        // Qt reads each picture and paints them all at the size shown.
        double before = ResetPeakMB();
        const double start = NowMs();
        QtShowPictures(c.Png, c.Count, 200);
        const double qtMs = NowMs() - start, qtMB = PeakMB() - before;
        PrintWindow(c.What, ours, qtMs, qtMB);
        if (ours.BlackPages != ours.Pages || ours.Unshown != 0) {
            std::printf("  not every picture is shown\n");
            agree = false;
        }
    }
    return agree;
}

// ---------------------------------------------------------------- costly metafiles

struct TPlayerFigures {
    double FirstMs = 0, LaterMs = 0, PeakMB = 0;
    uint64_t Decoded = 0, DecodedLater = 0, Banded = 0, BandedLater = 0;
    TPeerPixels Pixels;
};

// Played on a white square with what it makes kept as a document keeps it,
// first and LaterPaints times more.
TPlayerFigures PlayAlone(const std::vector<uint8_t>& File) {
    TPlayerFigures f;
    const double before = ResetPeakMB();
    {
        std::shared_ptr<const TMetafile> metafile = TMetafile::Read(File.data(), File.size());
        TPictureKeep keep{TPictureStore(RVDocumentPictureBudget)};
        const TMetafileWork work = MetafileWork();
        double start = NowMs();
        auto first = WhiteSquare();
        metafile->Play(*first->Canvas(), Rect(0, 0, Side, Side), &keep);
        f.Pixels = PixelsOf(*first);
        f.FirstMs = NowMs() - start;
        const TMetafileWork played = MetafileWork();
        f.Decoded = played.BitmapsDecoded - work.BitmapsDecoded;
        f.Banded = played.ClipBands - work.ClipBands;
        std::vector<double> later;
        for (int i = 0; i < 3; ++i) {
            start = NowMs();
            auto again = WhiteSquare();
            metafile->Play(*again->Canvas(), Rect(0, 0, Side, Side), &keep);
            again->ScanLine(0);
            later.push_back(NowMs() - start);
        }
        f.LaterMs = Median(later);
        f.DecodedLater = (MetafileWork().BitmapsDecoded - played.BitmapsDecoded) / 3;
        f.BandedLater = (MetafileWork().ClipBands - played.ClipBands) / 3;
    }
    f.PeakMB = PeakMB() - before;
    return f;
}

bool RunCostlyMetafiles(const TProgramFolder& Folder) {
    bool agree = true;
    const std::vector<uint8_t> wide = HalfBlackPng(4097, 4096, std::size_t(4097) * 4096 / 1024);
    const std::vector<uint8_t> huge = HalfBlackPng(5792, 5792, std::size_t(5792) * 5792 / 1024);
    const auto clips = ManyClips(4000);
    std::string clipRecords;
    for (std::size_t k = 0; k < clips.size(); ++k)
        clipRecords += ClipRecords(clips[k], ClipColour(int(k)));
    // Each clip's edge is kept to the middle of a band of two or three rows,
    // Qt's to the pixel: the last clip over a pixel may differ there.
    const struct {
        const char* What;
        std::vector<uint8_t> Emf;
        std::function<TPeerPixels()> Qt;
        double Parted;
    } cases[] = {
        {"16 equal bitmaps of 4097 x 4096", StampedEmf(wide, 4097, 4096, 16),
         [&] { return QtPaintPng(wide, Side, 16); }, 0.01},
        {"4 equal bitmaps of 5792 x 5792", StampedEmf(huge, 5792, 5792, 4),
         [&] { return QtPaintPng(huge, Side, 4); }, 0.01},
        {"4,000 clips of 100 edges", EmfFile(clipRecords),
         [&] {
             std::vector<uint32_t> colours;
             for (std::size_t k = 0; k < clips.size(); ++k)
                 colours.push_back(ClipColour(int(k)));
             return QtPaintClips(clips, colours, Side);
         },
         0.10},
    };
    for (const auto& c : cases) {
        std::printf("%s: a metafile of %zu bytes\n", c.What, c.Emf.size());
        const TPlayerFigures ours = PlayAlone(c.Emf);
        std::vector<double> qt;
        TPeerPixels qtPixels;
        double before = ResetPeakMB();
        for (int i = 0; i < 3; ++i) {
            const double start = NowMs();
            qtPixels = c.Qt();
            qt.push_back(NowMs() - start);
        }
        const double qtMB = PeakMB() - before;
        const std::string what = std::string(c.What) + ", played";
        Row(what + ": first paint", ours.FirstMs, qt[0]);
        Row(what + ": later paint", ours.LaterMs, Median(qt));
        Row(what + ": peak memory", ours.PeakMB, qtMB, "MB");
        Count(what + ": decoded, first paint", double(ours.Decoded));
        Count(what + ": decoded, each later paint", double(ours.DecodedLater));
        Count(what + ": bands, first paint", double(ours.Banded));
        Count(what + ": bands, each later paint", double(ours.BandedLater));
        agree &= Agree(c.What, Parted(ours.Pixels, qtPixels, 48), c.Parted);

        // In the instruction window, at 480 x 240 pixels under a heading and
        // above a page of text.
        std::string rtf =
            "{\\rtf1 Pictures\\par{\\pict\\emfblip\\picw10000\\pich10000\\picwgoal7200\\pichgoal3600 " +
            HexOf(c.Emf) + "}\\par ";
        for (int i = 0; i < 60; ++i)
            rtf += "A line of text under the picture.\\par ";
        rtf += "}";
        const TWindowFigures shown = ShowInstruction(Folder, rtf, 5, 3);
        const std::string window = std::string(c.What) + ", in the window";
        Row(window + ": shown", shown.MadeMs + shown.FirstPaintMs, 0);
        Row(window + ": each scroll", shown.ScrollMs, 0);
        Row(window + ": each resize", shown.ResizeMs, 0);
        Row(window + ": peak memory", shown.PeakMB, 0, "MB");
        Count(window + ": decoded and banded by the first paint", double(shown.Decoded + shown.Banded));
        Count(window + ": decoded and banded by the paints after the first",
              double(shown.DecodedAfter + shown.BandedAfter));
    }
    return agree;
}

// ---------------------------------------------------------------- a full budget

// Four distinct PNG pictures of 4096 x 4096 pixels with their opacity,
// 64 MB each as drawn: together the budget of a document.
std::vector<std::vector<uint8_t>> BudgetFillingPngs() {
    std::vector<std::vector<uint8_t>> out;
    for (uint32_t k = 0; k < 4; ++k) {
        TPngPixels pixels;
        pixels.Width = pixels.Height = 4096;
        pixels.Translucent = true;
        pixels.Pixels.assign(std::size_t(4096) * 4096, 0xC0000000u | (0x40u << (8 * k)));
        out.push_back(WritePng(pixels));
    }
    return out;
}

// Count distinct bitmaps of 4096 x 4096 pixels of one bit (each black to
// a row of its own), each over the whole picture, a byte for every 1024
// pixels in each.
std::vector<uint8_t> DistinctBitmapsEmf(int Count) {
    constexpr uint32_t Large = 4096;
    std::string records;
    for (int k = 0; k < Count; ++k) {
        const uint32_t black = Large / 4 + uint32_t(k) * 97;
        const std::string png = picture_samples::GreyPng(
            Large, Large, 1, [&](uint32_t Y) { return std::string(Large / 8, Y < black ? '\0' : '\xFF'); },
            std::size_t(Large) * Large / 1024);
        records += picture_samples::PngBitmapRecord(png, Large, Large, 1000, 1000);
    }
    return EmfFile(records);
}

// Count stars of Points points each, each a little turned from the one
// before, each filled in a colour of its own.
std::vector<uint8_t> CostlyClipsEmf(int Count, int Points) {
    std::string records;
    for (int k = 0; k < Count; ++k) {
        std::vector<std::pair<double, double>> star;
        for (int i = 0; i < 2 * Points; ++i) {
            const double angle = std::numbers::pi * (i + k / double(Count)) / Points,
                         radius = i % 2 ? 250 + k : 480 - k;
            star.push_back(
                {std::round(500 + radius * std::sin(angle)), std::round(500 - radius * std::cos(angle))});
        }
        records += ClipRecords(star, ClipColour(k));
    }
    return EmfFile(records);
}

bool RunFullBudget(const TProgramFolder& Folder) {
    const std::vector<std::vector<uint8_t>> pngs = BudgetFillingPngs();
    std::string filling;
    for (const std::vector<uint8_t>& png : pngs)
        filling += "{\\pict\\pngblip\\picw4096\\pich4096\\picwgoal1500\\pichgoal1500 " + HexOf(png) + "}";
    std::vector<uint8_t> manyClips;
    {
        const auto clips = ManyClips(4000);
        std::string records;
        for (std::size_t k = 0; k < clips.size(); ++k)
            records += ClipRecords(clips[k], ClipColour(int(k)));
        manyClips = EmfFile(records);
    }
    const struct {
        const char* What;
        std::vector<uint8_t> Emf;
    } cases[] = {
        {"16 distinct bitmaps of 4096 x 4096", DistinctBitmapsEmf(16)},
        {"16 clips of 24,576 edges", CostlyClipsEmf(16, 12288)},
        {"4,000 clips of 100 edges", std::move(manyClips)},
    };
    constexpr int Scrolls = 5, Resizes = 3;
    bool framed = true;
    for (const auto& c : cases) {
        // The four pictures on a line, the metafile at 480 x 240 pixels
        // under them, a page of text under it.
        std::string rtf = "{\\rtf1 " + filling +
                          "\\par{\\pict\\emfblip\\picw10000\\pich10000\\picwgoal7200\\pichgoal3600 " +
                          HexOf(c.Emf) + "}\\par ";
        for (int i = 0; i < 60; ++i)
            rtf += "A line of text under the picture.\\par ";
        rtf += "}";
        std::printf("%s after a full budget: a metafile of %zu bytes\n", c.What, c.Emf.size());
        const TWindowFigures shown = ShowInstruction(Folder, rtf, Scrolls, Resizes);
        const std::string what = std::string(c.What) + " after a full budget";
        Row(what + ": shown", shown.MadeMs + shown.FirstPaintMs, 0);
        Row(what + ": each scroll", shown.ScrollMs, 0);
        Row(what + ": each resize", shown.ResizeMs, 0);
        Count(what + ": decoded by the first paint", double(shown.Decoded));
        Count(what + ": bands by the first paint", double(shown.Banded));
        Count(what + ": decoded a scroll", double(shown.DecodedScrolls) / Scrolls);
        Count(what + ": bands a scroll", double(shown.BandedScrolls) / Scrolls);
        Count(what + ": decoded a resize", double(shown.DecodedResizes) / Resizes);
        Count(what + ": bands a resize", double(shown.BandedResizes) / Resizes);
        Count(what + ": decoded and banded by every paint after the first",
              double(shown.DecodedAfter + shown.BandedAfter));
        Count(what + ": pictures framed for the budget", shown.Unshown);
        // The four fill the budget: what comes after them is framed.
        framed &= shown.Unshown > 0;
    }
    if (!framed) std::printf("  a picture past the budget is not framed\n");
    return true;
}

// ---------------------------------------------------------------- the earlier rounds' pictures

bool RunEarlierPictures() {
    bool agree = true;
    // A star of 8,190 edges as the clip: the first paint, then the later.
    const auto star = Star(4095);
    const std::vector<uint8_t> clipped = EmfFile(ClipRecords(star, 0x0000FF));
    std::shared_ptr<const TMetafile> metafile = TMetafile::Read(clipped.data(), clipped.size());
    TPictureKeep keep{TPictureStore(RVDocumentPictureBudget)};
    double start = NowMs();
    auto first = WhiteSquare();
    metafile->Play(*first->Canvas(), Rect(0, 0, Side, Side), &keep);
    const TPeerPixels ours = PixelsOf(*first);
    const double oursFirst = NowMs() - start;
    std::vector<double> oursLater, qtPaints;
    for (int i = 0; i < LaterPaints; ++i) {
        start = NowMs();
        auto again = WhiteSquare();
        metafile->Play(*again->Canvas(), Rect(0, 0, Side, Side), &keep);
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
    const std::vector<uint8_t> blank = HalfBlackPng(Large, Large);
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
    Row("4096 x 4096 PNG read and drawn: peak memory", oursPngMB, qtPngMB, "MB");
    Goal("4096 x 4096 PNG read and drawn, ms", oursPngMs, 1500, true);
    agree &= Agree("4096 x 4096 PNG", Parted(oursPng, qtPng, 16), 0.01);

    // A metafile stamping a 4096 x 4096 PNG picture 16 times.
    const std::vector<uint8_t> grey = BytesOf(picture_samples::GreyPng(Large, Large, 8, [](uint32_t Y) {
        std::string row(Large, '\0');
        for (uint32_t x = 0; x < Large; ++x)
            row[x] = char((x / 16 + Y / 16) * 37 & 0xFF);
        return row;
    }));
    const std::vector<uint8_t> stamped = StampedEmf(grey, Large, Large, 16);
    std::shared_ptr<const TMetafile> stamps = TMetafile::Read(stamped.data(), stamped.size());
    TPictureKeep stampsKeep{TPictureStore(RVDocumentPictureBudget)};
    start = NowMs();
    auto stampedFirst = WhiteSquare();
    stamps->Play(*stampedFirst->Canvas(), Rect(0, 0, Side, Side), &stampsKeep);
    const TPeerPixels oursStamped = PixelsOf(*stampedFirst);
    const double oursStampedFirst = NowMs() - start;
    start = NowMs();
    auto stampedAgain = WhiteSquare();
    stamps->Play(*stampedAgain->Canvas(), Rect(0, 0, Side, Side), &stampsKeep);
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

bool Run() {
    std::printf("%s\n%-52s %10s %10s %8s\n", LoadAverage().c_str(), "", "ours", "Qt", "ratio");
    const TProgramFolder folder;
    bool agree = RunInstructionFiles(folder);
    agree &= RunCostlyMetafiles(folder);
    agree &= RunFullBudget(folder);
    agree &= RunEarlierPictures();
    std::printf("%s\n", LoadAverage().c_str());
    return agree;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    if (!processes.IsChild()) return processes.Run();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return Run() ? 0 : 1;
}
