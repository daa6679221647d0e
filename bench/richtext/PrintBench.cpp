// Pagination and printing to a PDF file beside Qt's text document printing
// the same documents on the same page (A4, margins of 20 mm, the same fonts
// and spacing), in one run at 1, 10 and 100 copies of two documents: the
// testee report the testing core builds from the shipped templates, read by
// the HTML importer as the results window reads it (Qt gets the same HTML
// through setHtml), and report units (a heading, body text, a bulleted
// list, a table of five rows and a picture each). Building the documents is
// not timed. Every round of the testee report, the uncounted first one too,
// has a chart drawn anew in a file of its own, so that no round prints a
// picture an earlier print already wrote. Prints per case the pages of both
// PDF files, the medians per document and per page with their ratios
// engine / Qt, and the width of both files' text columns (by pdftotext
// -bbox). The first print of one report in a fresh process is timed too
// (--first engine|qt FILE), five pairs per benchmark process, each with a
// chart of its own; Qt's clock there includes the making of its printer,
// which its first print needs, and the time without it is printed beside.
//
// Exits 1 when the two sides are not alike: text columns more than 5 %
// apart, or words that differ (pdftotext, white space normalised); 3 when
// they are, but the testee report misses the target (at most 0.5 of Qt per
// document and per page). PRINT_BENCH_KEEP keeps the files in the temporary
// folder. Runs in several processes and prints each ratio's median and
// range over them; the exit code is the first process's that was not 0.
//
// --only engine|qt prints only that side of the testee report, Runs times,
// without the checks: a process to profile. The peak memory of the testee
// report's whole road (import or setHtml, pagination, PDF) at the largest
// number of copies is taken on each side in a fresh process of its own
// (--peak engine|qt FILE, the report's HTML in FILE), as the growth of the
// resident set from just before the road; the target is at most 1.5 times
// Qt's. The same report is saved as RTF in a process of its own
// (--save-rtf png|dib FILE), its pictures as PNG and, for reference, as the
// bitmaps saved before: the file's size and the growth of the resident set
// while saving, which must stay within the file; the file must read back
// with every picture; and the save as PNG must take at most the bitmaps'
// time, in every process.
//
//   bench_richtext_print [--copies 1,10,100] [--runs N] [--processes N] [--only engine|qt]
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "BenchDocument.h"
#include "QtPrintPeer.h"
#include "ReportPrinting.h"
#include "bench/BenchDatabases.h"
#include "core/Calc_Unit.h"
#include "core/DataMod.h"
#include "platform/gui/Printers.h"
#include "platform/win/Module.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/html/rvhtmlimport.h"
#include "richtext/import/rtf/RVRTFImport.h"
#include "richtext/print/control/RVPrint.h"

namespace {

// The results window's printed page: margins of 20 mm on each side.
constexpr int kMarginMm = 20;
// Text columns further apart than this compare unlike layouts.
constexpr double kColumnTolerance = 0.05;
constexpr double kTarget = 0.5;
constexpr double kPeakTarget = 1.5;
// First prints in fresh processes, per side and benchmark process.
constexpr int kFirstPrintPairs = 5;

void BuildUnits(TSourceData& Data, const std::vector<TPrintUnit>& Units) {
    for (const TPrintUnit& unit : Units) {
        BuildReport(Data, unit.Paragraphs);
        if (!unit.Table.empty()) {
            int cols = int(unit.Table.front().size());
            auto table = std::make_unique<TRVTableItemInfo>(int(unit.Table.size()), cols, &Data);
            table->BorderWidth = 1;
            table->CellBorderWidth = 1;
            table->HeadingRowCount = 1;
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < cols; ++c) {
                    TRVTableCellData& cell = *table->GetCell(r, c);
                    cell.Clear();
                    cell.AddTextItem(WideToAnsi(unit.Table[std::size_t(r)][std::size_t(c)]), r == 0 ? 1 : 0,
                                     0);
                }
            Data.AddItem("", std::move(table));
        }
        auto picture = std::make_unique<TRVBitmapImage>(unit.PictureWidth, unit.PictureHeight);
        Data.AddItem("", std::make_unique<TRVGraphicItemInfo>(&Data, std::move(picture), vaBaseline));
    }
}

// The output of Command, or nothing when it fails (a tool not installed).
std::optional<std::string> Run(const std::string& Command) {
    FILE* pipe = popen((Command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

int PdfPages(const std::string& Pdf) {
    std::optional<std::string> info = Run("pdfinfo '" + Pdf + "'");
    std::smatch m;
    return info && std::regex_search(*info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

struct TPdfWord {
    std::string Text;
    double Left, Right;
};

// The words of the file in the order they are drawn, with their left and
// right edges in points; nothing without pdftotext. A line that lies across
// a page's bottom margin is drawn, clipped, on both pages by Qt: only words
// whose middle lies inside the margins count, as only they can be seen.
std::optional<std::vector<TPdfWord>> VisibleWords(const std::string& Pdf) {
    std::optional<std::string> boxes = Run("pdftotext -raw -bbox -enc UTF-8 '" + Pdf + "' -");
    if (!boxes) return std::nullopt;
    static const std::regex item(
        R"re(<page width="[0-9.]+" height="([0-9.]+)"|<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    const double margin = kMarginMm * 72 / 25.4;
    double height = 0;
    std::vector<TPdfWord> words;
    for (auto it = std::sregex_iterator(boxes->begin(), boxes->end(), item); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        if (m[1].matched) {
            height = std::stod(m[1]);
            continue;
        }
        double middle = (std::stod(m[3]) + std::stod(m[5])) / 2;
        if (middle < margin || middle > height - margin) continue;
        std::string text = m[6];
        for (auto [from, to] :
             {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
            text = std::regex_replace(text, std::regex(from), to);
        words.push_back({text, std::stod(m[2]), std::stod(m[4])});
    }
    return words;
}

// The rightmost word end minus the leftmost word start over all pages, in
// centimetres; -1 without words.
double ColumnCm(const std::vector<TPdfWord>& Words) {
    double left = 1e9, right = -1e9;
    for (const TPdfWord& w : Words) {
        left = std::min(left, w.Left);
        right = std::max(right, w.Right);
    }
    return right > left ? (right - left) * 2.54 / 72 : -1;
}

// The words' texts; a word broken after its hyphen at a line's end (one
// side may break there, the other not) is joined again.
std::vector<std::string> Texts(const std::vector<TPdfWord>& Words) {
    std::vector<std::string> out;
    bool join = false;
    for (const TPdfWord& w : Words) {
        if (join)
            out.back() += w.Text;
        else
            out.push_back(w.Text);
        join = out.back().size() > 1 && out.back().back() == '-' &&
               !std::ispunct(static_cast<unsigned char>(out.back()[out.back().size() - 2]));
    }
    return out;
}

// Words without every occurrence of the run Seq.
std::vector<std::string> Without(const std::vector<std::string>& Words, const std::vector<std::string>& Seq) {
    if (Seq.empty()) return Words;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < Words.size();) {
        if (i + Seq.size() <= Words.size() && std::equal(Seq.begin(), Seq.end(), Words.begin() + long(i))) {
            i += Seq.size();
            continue;
        }
        out.push_back(Words[i++]);
    }
    return out;
}

std::vector<std::string> Split(const std::string& Text) {
    std::vector<std::string> words;
    std::istringstream in(Text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// "same", or where the words part. The engine prints its bullets as text
// (Markers), Qt draws them as shapes, so they are left out of the engine's
// words; a table's heading rows (Repeated) are printed again on every page
// the table reaches, which differ between two paginations, so they are left
// out of both.
std::string SameWords(std::vector<std::string> Engine, std::vector<std::string> Qt,
                      const std::set<std::string>& Markers, const std::vector<std::string>& Repeated,
                      bool& Alike) {
    std::erase_if(Engine, [&](const std::string& w) { return Markers.count(w) != 0; });
    for (const std::string& row : Repeated) {
        Engine = Without(Engine, Split(row));
        Qt = Without(Qt, Split(row));
    }
    auto [e, q] = std::mismatch(Engine.begin(), Engine.end(), Qt.begin(), Qt.end());
    if (e == Engine.end() && q == Qt.end()) return "same";
    Alike = false;
    return "DIFFERENT at word " + std::to_string(e - Engine.begin()) + ": \"" +
           (e == Engine.end() ? "" : *e) + "\" / \"" + (q == Qt.end() ? "" : *q) + "\"";
}

struct TResult {
    std::string Name;
    double Engine = 0, Qt = 0;
    int EnginePages = 0, QtPages = 0;
    double EngineColumn = -1, QtColumn = -1;
    std::string Text;
    bool Alike = true;
    double PerDocument() const { return Engine / Qt; }
    double PerPage() const { return (Engine / EnginePages) / (Qt / QtPages); }
};

// One side's document: made into Source (with its style sheet in Style),
// or printed by Qt into the file, answering the milliseconds and pages.
struct TCase {
    std::string Name;
    std::function<void(std::unique_ptr<TRVStyle>& Style, std::unique_ptr<TSourceData>& Source)> Build;
    std::function<double(const std::string& Pdf, int& Pages)> Qt;
    std::vector<std::string> Repeated;
    // Before each round: the document's pictures made anew (a chart drawn
    // again), so that no round prints what an earlier one already wrote.
    std::function<void(int Round)> NewPictures;
};

// The engine's side: the milliseconds of pagination and printing; of
// building the document (the import) in BuildMs when given.
double EnginePrint(const TCase& Case, const std::string& Pdf, int& Pages, std::set<std::string>& Markers,
                   double* BuildMs = nullptr) {
    std::unique_ptr<TRVStyle> style;
    std::unique_ptr<TSourceData> source;
    const double built = NowMs();
    Case.Build(style, source);
    if (BuildMs) *BuildMs = NowMs() - built;
    // The bullets the engine prints as text: each bullet level's marker.
    for (int l = 0; l < style->ListStyles().Count(); ++l)
        for (int v = 0; v < style->ListStyles().GetItem(l)->Levels().Count(); ++v) {
            const TRVListLevel& level = *style->ListStyles().GetItem(l)->Levels().GetItem(v);
            if (level.ListType == rvlstBullet) Markers.insert(AnsiToUtf8(level.FormatString));
        }
    TPrinter& printer = *Printer();
    printer.SetFileName(Pdf);
    double ms = 0;
    {
        // The results window's print component.
        TRVPrint print(nullptr);
        print.SetPreviewCorrection(true);
        print.SetClipMargins(true);
        print.SetMarginsMM(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
        print.AssignSource(*source);
        double t0 = NowMs();
        Pages = print.FormatPages();
        print.Print("Report", 1, false);
        ms = NowMs() - t0;
    }
    printer.SetFileName("");
    return ms;
}

TResult Measure(const TCase& Case, int Runs, const std::string& Folder) {
    TResult r;
    r.Name = Case.Name;
    std::string enginePdf = Folder + "/engine.pdf", qtPdf = Folder + "/qt.pdf";
    std::vector<double> engine, qt;
    std::set<std::string> markers;
    // A first run of each side warms both and is not counted; then they
    // alternate, so that neither side always runs on a warm cache.
    for (int run = -1; run < Runs; ++run) {
        if (Case.NewPictures) Case.NewPictures(run);
        double e = EnginePrint(Case, enginePdf, r.EnginePages, markers);
        double q = Case.Qt(qtPdf, r.QtPages);
        if (run < 0) continue;
        engine.push_back(e);
        qt.push_back(q);
    }
    r.Engine = Median(engine);
    r.Qt = Median(qt);
    // The files' own counts, where pdfinfo is there.
    if (int pages = PdfPages(enginePdf); pages > 0) r.EnginePages = pages;
    if (int pages = PdfPages(qtPdf); pages > 0) r.QtPages = pages;
    std::optional<std::vector<TPdfWord>> engineWords = VisibleWords(enginePdf), qtWords = VisibleWords(qtPdf);
    if (engineWords && qtWords) {
        r.EngineColumn = ColumnCm(*engineWords);
        r.QtColumn = ColumnCm(*qtWords);
        if (std::abs(r.EngineColumn - r.QtColumn) > kColumnTolerance * std::max(r.EngineColumn, r.QtColumn))
            r.Alike = false;
        r.Text = SameWords(Texts(*engineWords), Texts(*qtWords), markers, Case.Repeated, r.Alike);
    } else {
        // Unchecked is not alike: the figures could compare different pages.
        r.Alike = false;
        r.Text = "NOT CHECKED (no pdftotext)";
    }
    if (std::getenv("PRINT_BENCH_KEEP")) {
        std::string stem = Folder + "/" + std::regex_replace(Case.Name, std::regex("[^A-Za-z0-9]+"), "_");
        std::filesystem::rename(enginePdf, stem + "_engine.pdf");
        std::filesystem::rename(qtPdf, stem + "_qt.pdf");
    }
    return r;
}

std::vector<int> ParseSizes(const char* Text) {
    std::vector<int> out;
    std::stringstream in(Text);
    std::string part;
    while (std::getline(in, part, ','))
        out.push_back(std::max(1, std::atoi(part.c_str())));
    return out;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM"); -1 without it.
double StatusMb(const char* Key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(Key) && line.size() > std::strlen(Key) && line[std::strlen(Key)] == ':')
            return std::atof(line.c_str() + std::strlen(Key) + 1) / 1024;
    return -1;
}

// The start of a fresh process that works on the report in HtmlFile: Qt
// started, off screen unless told otherwise, and the report read.
AnsiString StartReportProcess(const std::string& HtmlFile, int& Argc, char** Argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StartQtPeer(Argc, Argv);
    std::ifstream in(HtmlFile, std::ios::binary);
    return AnsiString((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Source printed into the file Pdf with the report's margins; its pages.
// Ms, where given, is the time from taking the printer to the file written.
int PrintToPdf(TSourceData& Source, const std::string& Pdf, double* Ms = nullptr) {
    const double t0 = NowMs();
    TPrinter& printer = *Printer();
    printer.SetFileName(Pdf);
    TRVPrint print(nullptr);
    print.SetPreviewCorrection(true);
    print.SetClipMargins(true);
    print.SetMarginsMM(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    print.AssignSource(Source);
    const int pages = print.FormatPages();
    print.Print("Report", 1, false);
    if (Ms) *Ms = NowMs() - t0;
    printer.SetFileName("");
    return pages;
}

// In a fresh process: one side's road for the report in HtmlFile, printing
// "peak <MB>", the resident set's growth at its highest.
int PeakOfRoad(const std::string& Side, const std::string& HtmlFile, int& Argc, char** Argv) {
    const AnsiString html = StartReportProcess(HtmlFile, Argc, Argv);
    const std::string utf8 = AnsiToUtf8(html);
    const THtmlFonts fonts{AnsiToUtf8(TRvHtmlImporter(nullptr).DefaultFontName),
                           TRvHtmlImporter(nullptr).DefaultFontSize};
    const std::string pdf = HtmlFile + "." + Side + ".pdf";
    // The highest resident set starts again from the present one.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = StatusMb("VmRSS");
    int pages = 0;
    if (Side == "engine") {
        TRVStyle style(nullptr);
        TSourceData source(&style);
        ImportReport(source, html);
        pages = PrintToPdf(source, pdf);
    } else {
        QtPrintHtmlToPdf(utf8, fonts, pdf, pages);
    }
    std::printf("peak %.1f pages %d\n", StatusMb("VmHWM") - before, pages);
    std::error_code ec;
    std::filesystem::remove(pdf, ec);
    return 0;
}

int CountPictures(const TCustomRVData& Data) {
    int n = 0;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (Data.GetItemStyle(i) == rvsPicture) ++n;
    return n;
}

// The report of HtmlFile saved as RTF, its pictures as PNG or, as before,
// as bitmaps in hexadecimal: the growth of the resident set while saving
// against the file written, in a process of its own.
int SaveRtfOfReport(const std::string& Form, const std::string& HtmlFile, int& Argc, char** Argv) {
    const AnsiString html = StartReportProcess(HtmlFile, Argc, Argv);
    TRVStyle style(nullptr);
    TSourceData source(&style);
    if (Form == "dib") source.RtfOptions &= ~rvrtfPNGInsteadOfBitmap;
    ImportReport(source, html);
    const std::string rtf = HtmlFile + "." + Form + ".rtf";
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = StatusMb("VmRSS");
    const double t0 = NowMs();
    const bool saved = source.SaveRtfFile(rtf, false, clWindow);
    const double ms = NowMs() - t0;
    const double peak = StatusMb("VmHWM") - before;
    std::error_code ec;
    const double fileMb = double(std::filesystem::file_size(rtf, ec)) / (1 << 20);
    // A small file proves nothing unless it reads back with every picture.
    std::ifstream back(rtf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    const TRVRTFReadResult read = ReadRtfDocument(bytes);
    const int pictures = CountPictures(source),
              readPictures = read.Document ? CountPictures(*read.Document) : -1;
    const bool alike = read.Code == rtf_ec_OK && pictures == readPictures;
    std::printf("saved %d peak %.1f file %.1f ms %.0f pictures %d read back %d\n", saved && alike ? 1 : 0,
                peak, fileMb, ms, pictures, readPictures);
    std::filesystem::remove(rtf, ec);
    return saved && alike ? 0 : 1;
}

// In a fresh process: one side's first print of the report in HtmlFile
// (its chart drawn anew for this process), printing "first <ms> printer
// <ms> pages <n>": the engine's clock runs from taking the printer to the
// file written; Qt's from its document's pagination to the file written,
// the making of its printer printed apart.
int FirstPrint(const std::string& Side, const std::string& HtmlFile, int& Argc, char** Argv) {
    const AnsiString html = StartReportProcess(HtmlFile, Argc, Argv);
    const std::string pdf = HtmlFile + "." + Side + ".first.pdf";
    int pages = 0;
    double ms = 0, printerMs = 0;
    if (Side == "engine") {
        TRVStyle style(nullptr);
        TSourceData source(&style);
        ImportReport(source, html);
        pages = PrintToPdf(source, pdf, &ms);
    } else {
        const THtmlFonts fonts{AnsiToUtf8(TRvHtmlImporter(nullptr).DefaultFontName),
                               TRvHtmlImporter(nullptr).DefaultFontSize};
        ms = QtPrintHtmlToPdf(AnsiToUtf8(html), fonts, pdf, pages, &printerMs);
    }
    std::error_code ec;
    const bool written = std::filesystem::file_size(pdf, ec) > 0 && !ec;
    std::filesystem::remove(pdf, ec);
    std::printf("first %.2f printer %.2f pages %d\n", ms, printerMs, pages);
    return written && pages > 0 ? 0 : 1;
}

// The peak of one side's road in a process of its own; -1 when it failed.
double PeakInProcess(const std::string& Side, const std::string& HtmlFile) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::optional<std::string> out = Run("'" + self + "' --peak " + Side + " '" + HtmlFile + "'");
    std::smatch m;
    if (!out || !std::regex_search(*out, m, std::regex(R"(peak ([0-9.]+))"))) return -1;
    return std::stod(m[1]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "--peak")) return PeakOfRoad(argv[2], argv[3], argc, argv);
    if (argc == 4 && !std::strcmp(argv[1], "--save-rtf"))
        return SaveRtfOfReport(argv[2], argv[3], argc, argv);
    if (argc == 4 && !std::strcmp(argv[1], "--first")) return FirstPrint(argv[2], argv[3], argc, argv);
    TBenchProcesses processes(argc, argv);
    std::vector<int> sizes{1, 10, 100};
    int runs = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--copies") && i + 1 < argc) {
            sizes = ParseSizes(argv[++i]);
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc &&
                   (!std::strcmp(argv[i + 1], "engine") || !std::strcmp(argv[i + 1], "qt"))) {
            only = argv[++i];
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--copies 1,10,100] [--runs N] [--processes N] [--only engine|qt]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StartQtPeer(argc, argv);
    std::string error;
    std::filesystem::path folder = CopyBuildDatabases("bench_richtext_print", LUVORA_DB_DIR, error);
    if (folder.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
    SetModuleFileNameOverride((folder / "luvora").string());
    const AnsiString report = TesteeReport(folder.string() + "/", error);
    if (report.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const THtmlFonts fonts{AnsiToUtf8(TRvHtmlImporter(nullptr).DefaultFontName),
                           TRvHtmlImporter(nullptr).DefaultFontSize};

    std::vector<TCase> cases;
    for (int n : sizes) {
        // The report is a fragment without html or body: copies follow each other.
        auto html = std::make_shared<AnsiString>();
        for (int c = 0; c < n; ++c)
            *html += report;
        auto utf8 = std::make_shared<std::string>(AnsiToUtf8(*html));
        const AnsiString copies = *html;
        cases.push_back({"report x" + std::to_string(n),
                         [html](std::unique_ptr<TRVStyle>& Style, std::unique_ptr<TSourceData>& Source) {
                             Style = std::make_unique<TRVStyle>(nullptr);
                             Source = std::make_unique<TSourceData>(Style.get());
                             ImportReport(*Source, *html);
                         },
                         [utf8, fonts](const std::string& Pdf, int& Pages) {
                             return QtPrintHtmlToPdf(*utf8, fonts, Pdf, Pages);
                         },
                         {},
                         [html, utf8, copies, chartFolder = folder.string() + "/"](int) {
                             // A chart no earlier round of any case has drawn.
                             static int charts = 0;
                             *html = WithChartOfRound(copies, chartFolder, charts++);
                             *utf8 = AnsiToUtf8(*html);
                         }});
    }
    for (int n : sizes) {
        auto units = std::make_shared<std::vector<TPrintUnit>>(MakePrintUnits(n));
        std::vector<std::string> headings;
        for (const TPrintUnit& unit : *units) {
            std::string row;
            for (const std::u16string& cell : unit.Table.front())
                row += WideToUtf8(cell) + " ";
            headings.push_back(row);
        }
        std::sort(headings.begin(), headings.end());
        headings.erase(std::unique(headings.begin(), headings.end()), headings.end());
        cases.push_back(
            {"units x" + std::to_string(n),
             [units](std::unique_ptr<TRVStyle>& Style, std::unique_ptr<TSourceData>& Source) {
                 Style = ReportStyle();
                 Source = std::make_unique<TSourceData>(Style.get());
                 BuildUnits(*Source, *units);
             },
             [units](const std::string& Pdf, int& Pages) { return QtPrintToPdf(*units, Pdf, Pages); },
             headings,
             {}});
    }

    if (!only.empty()) {
        for (const TCase& c : cases) {
            if (!c.Name.starts_with("report")) continue;
            std::vector<double> ms, builds, faults;
            std::set<std::string> markers;
            int pages = 0;
            const std::string pdf = folder.string() + "/" + only + ".pdf";
            for (int run = 0; run < runs; ++run) {
                // Pages the kernel had to give the process again: memory
                // given back between rounds and taken anew.
                rusage before{}, after{};
                getrusage(RUSAGE_SELF, &before);
                double build = 0;
                ms.push_back(only == "engine" ? EnginePrint(c, pdf, pages, markers, &build)
                                              : c.Qt(pdf, pages));
                getrusage(RUSAGE_SELF, &after);
                builds.push_back(build);
                faults.push_back(double(after.ru_minflt - before.ru_minflt));
            }
            // How far the rounds of this process swing: the range over the median.
            auto spread = [](const std::vector<double>& V) {
                const TSpread s = SpreadOf(V);
                char text[96];
                std::snprintf(text, sizeof text, "median %.1f (%.1f-%.1f, swing %.0f %%)", s.Median, s.Min,
                              s.Max, s.Median > 0 ? (s.Max - s.Min) / s.Median * 100 : 0);
                return std::string(text);
            };
            std::printf("%-12s %s: %d pages, print ms %s", c.Name.c_str(), only.c_str(), pages,
                        spread(ms).c_str());
            if (only == "engine") std::printf(", import ms %s", spread(builds).c_str());
            std::printf(", page faults per round %.0f; %s\n", Median(faults), LoadAverage().c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        return 0;
    }
    std::printf("%-12s %6s %6s | %10s %10s %7s | %9s %9s %7s | %7s %7s | %s\n", "document", "pages", "Qt",
                "ms/doc", "Qt ms/doc", "ratio", "ms/page", "Qt ms/pg", "ratio", "col cm", "Qt cm", "text");
    bool alike = true, met = true;
    for (const TCase& c : cases) {
        TResult r = Measure(c, runs, folder.string());
        std::printf("%-12s %6d %6d | %10.1f %10.1f %7.3f | %9.3f %9.3f %7.3f | %7.2f %7.2f | %s\n",
                    r.Name.c_str(), r.EnginePages, r.QtPages, r.Engine, r.Qt, r.PerDocument(),
                    r.Engine / r.EnginePages, r.Qt / r.QtPages, r.PerPage(), r.EngineColumn, r.QtColumn,
                    r.Text.c_str());
        std::fflush(stdout);
        Figure(r.Name + ": engine ms per document", r.Engine);
        Figure(r.Name + ": Qt ms per document", r.Qt);
        Figure(r.Name + ": engine/Qt per document", r.PerDocument());
        Figure(r.Name + ": engine/Qt per page", r.PerPage());
        alike = alike && r.Alike;
        if (c.Name.starts_with("report")) {
            met = met && r.PerDocument() <= kTarget && r.PerPage() <= kTarget;
            Goal(r.Name + ": engine/Qt per document", r.PerDocument(), kTarget);
            Goal(r.Name + ": engine/Qt per page", r.PerPage(), kTarget);
        }
    }
    // The first print of one report in fresh processes, each with a chart
    // of its own, the two sides in turn.
    {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::vector<double> ratios, engineMs, qtMs, qtWithPrinter;
        for (int pair = 0; pair < kFirstPrintPairs; ++pair) {
            std::map<std::string, double> first, printer;
            for (const char* side : {"engine", "qt"}) {
                const std::string file = folder.string() + "/first-" + side + ".html";
                const AnsiString html = WithChartOfRound(report, folder.string() + "/", 100000 + pair);
                std::ofstream(file, std::ios::binary).write(html.data(), std::streamsize(html.size()));
                std::optional<std::string> out = Run("'" + self + "' --first " + side + " '" + file + "'");
                std::smatch m;
                if (out && std::regex_search(*out, m, std::regex(R"(first ([0-9.]+) printer ([0-9.]+))"))) {
                    first[side] = std::stod(m[1]);
                    printer[side] = std::stod(m[2]);
                }
            }
            if (first.size() < 2 || first["qt"] <= 0) {
                std::printf("first print of the report: FAILED\n");
                met = false;
                break;
            }
            engineMs.push_back(first["engine"]);
            qtMs.push_back(first["qt"]);
            qtWithPrinter.push_back(first["qt"] + printer["qt"]);
            ratios.push_back(first["engine"] / (first["qt"] + printer["qt"]));
        }
        if (!ratios.empty()) {
            const TSpread r = SpreadOf(ratios), e = SpreadOf(engineMs), q = SpreadOf(qtMs),
                          qp = SpreadOf(qtWithPrinter);
            std::printf(
                "first print of the report x1 in a fresh process, %zu pairs: engine %.1f (%.1f-%.1f) ms, "
                "Qt %.1f (%.1f-%.1f) ms with its printer made, %.1f (%.1f-%.1f) without; "
                "engine/Qt pair by pair %.2f (%.2f-%.2f), goal at most %.1f in every pair: %s\n",
                ratios.size(), e.Median, e.Min, e.Max, qp.Median, qp.Min, qp.Max, q.Median, q.Min, q.Max,
                r.Median, r.Min, r.Max, kTarget, r.Max <= kTarget ? "met" : "NOT met");
            Figure("report x1 first print: engine ms", e.Median);
            Figure("report x1 first print: Qt ms with its printer", qp.Median);
            Figure("report x1 first print: Qt ms without its printer", q.Median);
            Figure("report x1 first print: engine/Qt median pair", r.Median);
            Figure("report x1 first print: engine/Qt over Qt without its printer", e.Median / q.Median);
            met = met && r.Max <= kTarget;
            Goal("report x1 first print: engine/Qt worst pair", r.Max, kTarget);
        }
    }
    // The peaks at the largest number of copies.
    const int most = *std::max_element(sizes.begin(), sizes.end());
    AnsiString largest;
    for (int c = 0; c < most; ++c)
        largest += report;
    const std::string htmlFile = folder.string() + "/report.html";
    std::ofstream(htmlFile, std::ios::binary).write(largest.data(), std::streamsize(largest.size()));
    const double enginePeak = PeakInProcess("engine", htmlFile), qtPeak = PeakInProcess("qt", htmlFile);
    if (enginePeak < 0 || qtPeak <= 0) {
        std::printf("peak memory of the report x%d: NOT MEASURED\n", most);
        met = false;
    } else {
        std::printf("peak memory of the report x%d (import or setHtml, pagination, PDF): engine %.1f MB, Qt "
                    "%.1f MB, ratio %.2f (target at most %.1f)\n",
                    most, enginePeak, qtPeak, enginePeak / qtPeak, kPeakTarget);
        Figure("report x" + std::to_string(most) + ": engine peak MB", enginePeak);
        Figure("report x" + std::to_string(most) + ": Qt peak MB", qtPeak);
        Figure("report x" + std::to_string(most) + ": engine/Qt peak", enginePeak / qtPeak);
        met = met && enginePeak / qtPeak <= kPeakTarget;
        Goal("report x" + std::to_string(most) + ": engine/Qt peak", enginePeak / qtPeak, kPeakTarget);
    }
    // The same report saved as RTF: its pictures as PNG, and as the bitmaps
    // it was saved with before, which the PNG save must not be slower than.
    std::map<std::string, double> saveMs;
    for (const char* form : {"png", "dib"}) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::optional<std::string> out = Run("'" + self + "' --save-rtf " + form + " '" + htmlFile + "'");
        std::smatch m;
        if (!out ||
            !std::regex_search(
                *out, m,
                std::regex(R"(saved 1 peak ([0-9.]+) file ([0-9.]+) ms ([0-9]+) pictures ([0-9]+))"))) {
            std::printf("the report x%d saved as RTF (%s): FAILED\n", most, form);
            met = false;
            continue;
        }
        const double peak = std::stod(m[1]), file = std::stod(m[2]);
        saveMs[form] = std::stod(m[3]);
        std::printf("the report x%d saved as RTF, pictures as %s: file %.1f MB, %s ms, memory while saving "
                    "%.1f MB, all %s pictures read back%s\n",
                    most, form, file, m[3].str().c_str(), peak, m[4].str().c_str(),
                    std::string(form) == "png" ? (peak <= file ? " (goal: at most the file, met)"
                                                               : " (goal: at most the file, NOT met)")
                                               : " (the form saved before, for reference)");
        Figure("report x" + std::to_string(most) + ": RTF " + form + " file MB", file);
        Figure("report x" + std::to_string(most) + ": RTF " + form + " save peak MB", peak);
        if (std::string(form) == "png") {
            met = met && peak <= file;
            Goal("report x" + std::to_string(most) + ": RTF png save peak / file", peak / file, 1);
        }
    }
    if (saveMs.count("png") && saveMs.count("dib") && saveMs["dib"] > 0) {
        const double ratio = saveMs["png"] / saveMs["dib"];
        std::printf("the report x%d saved as RTF: pictures as PNG %.0f ms, as bitmaps %.0f ms, ratio %.2f "
                    "(goal: at most 1, %s)\n",
                    most, saveMs["png"], saveMs["dib"], ratio, ratio <= 1 ? "met" : "NOT met");
        Figure("report x" + std::to_string(most) + ": RTF png save ms", saveMs["png"]);
        Figure("report x" + std::to_string(most) + ": RTF dib save ms", saveMs["dib"]);
        met = met && ratio <= 1;
        Goal("report x" + std::to_string(most) + ": RTF png save / dib save", ratio, 1);
    }
    std::printf("both sides alike (text columns within %.0f %%, same words): %s\n", kColumnTolerance * 100,
                alike ? "yes" : "NO");
    std::printf("target (testee report at most %.1f of Qt per document and per page, peak memory at most "
                "%.1f of Qt's): %s; %s\n",
                kTarget, kPeakTarget, met ? "met" : "NOT met", LoadAverage().c_str());
    std::error_code ec;
    if (!std::getenv("PRINT_BENCH_KEEP"))
        std::filesystem::remove_all(folder, ec);
    else
        std::printf("files kept in %s\n", folder.c_str());
    return !alike ? 1 : met ? 0 : 3;
}
