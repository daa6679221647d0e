// Laying out tables nested in cells of fixed width, as RTF nests them: a
// table of 200 rows whose second column holds a table nested 1 to 5 deep in
// each row (and one level in 1,000 rows), every level of two columns of
// fixed width, beside a flat table of the same rows with the same cells'
// texts side by side. Each nested table is either narrower than its cell's
// room or wider by its own widths, so that the layout fits it into the
// room. Prints the instructions of one layout of each (counted by
// valgrind's callgrind in a process of its own, the same on a busy machine)
// and the ratio of the nested table to the flat one, with the median time
// of a layout beside; with --vs, the same benchmark built on another tree
// lays out the same tables, and the ratio of the two builds' instructions
// is printed, the layouts' widths compared. Exits 1 when a table fails its
// checker or the two builds lay a table out at other widths (unless told
// that they may, as a build from before nested tables were fitted to their
// cells does). With --save, the same documents, laid out, are saved as RTF
// instead: the instructions of one save, their growth with the depth beside
// the flat table's, and the file's bytes.
//
//   bench_nested_tables_layout [--save] [--runs N] [--vs OTHER_BENCHMARK [--other-widths]]
//   bench_nested_tables_layout --layout SHAPE DEPTH ROWS   (one layout, for the counting)
//   bench_nested_tables_layout --saving SHAPE DEPTH ROWS   (one save, for the counting)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVUni.h"

namespace {

constexpr int DocumentWidth = 600;
// The outer table's two columns; every nested table has a first column as
// narrow and a second one as wide as the room its cell leaves, less or
// more by this much.
constexpr int FirstColumn = 80;
constexpr int SecondColumn = 480;
constexpr int NestedFirstColumn = 60;
constexpr int Narrower = 40;
constexpr int Wider = 10;

enum TShape { shFits, shWider, shFlat };

const char* ShapeName(TShape Shape) {
    static const char* const names[] = {"fits", "wider", "flat"};
    return names[Shape];
}

bool ShapeOf(const std::string& Name, TShape& Shape) {
    for (TShape s : {shFits, shWider, shFlat})
        if (Name == ShapeName(s)) {
            Shape = s;
            return true;
        }
    return false;
}

std::u16string Word(const std::string& Text) {
    std::u16string w;
    for (char c : Text)
        w += char16_t(c);
    return w;
}

void PutText(TRVTableCellData& Cell, const std::string& Text) {
    Cell.Clear();
    Cell.AddWideTextTag(Word(Text), 0, 0, 0);
}

// The cell (Row, Col) of Table at Width pixels, holding Text.
void FixedCell(TRVTableItemInfo& Table, int Row, int Col, int Width, const std::string& Text) {
    TRVTableCellData& cell = *Table.GetCell(Row, Col);
    cell.BestWidth = Width;
    PutText(cell, Text);
}

// Level Level of row Row's nesting in Cell, whose room is Room pixels: two
// columns, the text of the level, then the next level or the last text.
void AddLevel(TRVTableCellData& Cell, TShape Shape, int Row, int Level, int Depth, int Room) {
    Cell.Clear();
    auto owned = std::make_unique<TRVTableItemInfo>(1, 2, &Cell);
    TRVTableItemInfo& table = *owned;
    const int second = Room - NestedFirstColumn + (Shape == shWider ? Wider : -Narrower);
    FixedCell(table, 0, 0, NestedFirstColumn, "r" + std::to_string(Row) + "l" + std::to_string(Level));
    TRVTableCellData& last = *table.GetCell(0, 1);
    last.BestWidth = second;
    Cell.AddItem("", std::move(owned));
    if (Level < Depth)
        AddLevel(last, Shape, Row, Level + 1, Depth, second);
    else
        PutText(last, "end" + std::to_string(Row));
}

// The table of Rows rows nested Depth deep, or the flat table of the same
// texts.
std::unique_ptr<TRVTableItemInfo> MakeTable(TCustomRVData& Data, TShape Shape, int Depth, int Rows) {
    if (Shape == shFlat) {
        const int cols = Depth + 2;
        auto table = std::make_unique<TRVTableItemInfo>(Rows, cols, &Data);
        for (int r = 0; r < Rows; ++r) {
            FixedCell(*table, r, 0, FirstColumn, "r" + std::to_string(r) + "l0");
            for (int l = 1; l <= Depth; ++l)
                FixedCell(*table, r, l, NestedFirstColumn, "r" + std::to_string(r) + "l" + std::to_string(l));
            FixedCell(*table, r, cols - 1, SecondColumn - Depth * NestedFirstColumn,
                      "end" + std::to_string(r));
        }
        return table;
    }
    auto table = std::make_unique<TRVTableItemInfo>(Rows, 2, &Data);
    for (int r = 0; r < Rows; ++r) {
        FixedCell(*table, r, 0, FirstColumn, "r" + std::to_string(r) + "l0");
        TRVTableCellData& cell = *table->GetCell(r, 1);
        cell.BestWidth = SecondColumn;
        AddLevel(cell, Shape, r, 1, Depth, SecondColumn);
    }
    return table;
}

// What one built document holds.
struct TDocument {
    std::unique_ptr<TRVStyle> Style = std::make_unique<TRVStyle>(nullptr);
    std::unique_ptr<TBitmap> Bitmap = std::make_unique<TBitmap>(DocumentWidth + 20, 800);
    std::unique_ptr<TBenchData> Data;
    TRVTableItemInfo* Table = nullptr;

    TDocument(TShape Shape, int Depth, int Rows) {
        Style->TextStyles().Clear();
        Style->TextStyles().Add()->Unicode = true;
        Style->ParaStyles().Clear();
        Style->ParaStyles().Add();
        Data = std::make_unique<TBenchData>(Style.get(), Bitmap->Canvas(), DocumentWidth);
        auto table = MakeTable(*Data, Shape, Depth, Rows);
        Table = table.get();
        Data->AddItem("", std::move(table));
    }
};

} // namespace

// One whole layout of the document, the part callgrind counts.
extern "C" __attribute__((noinline)) void LayOutNestedTables(TBenchData* Data) {
    Data->FormatDocument(/*Preserve=*/false, /*Force=*/true, /*NoScroll=*/false, /*Depth=*/0, nullptr,
                         /*OnlyTail=*/false, /*ItemFlagB=*/false, /*ItemFlagA=*/false);
}

// One save of the laid-out document as RTF, the part callgrind counts;
// answers the file's bytes.
extern "C" __attribute__((noinline)) int64_t SaveNestedTables(TBenchData* Data) {
    TRVMemoryStream stream;
    if (!Data->SaveRtf(stream, "", false, 0, clWindow, nullptr, true)) return -1;
    return stream.Size();
}

namespace {

// The widths the layout gave: the table's, its columns', and each nested
// level's in the first row; empty and a message when a table is unsound.
std::string Widths(const TRVTableItemInfo& Table, std::string& Faults) {
    std::ostringstream out;
    const TRVTableItemInfo* table = &Table;
    while (table) {
        if (const AnsiString faults = CheckTableInvariants(*table); !faults.empty() && Faults.empty())
            Faults = faults;
        out << table->FormatInfo.TotalWidth << "(";
        for (int w : table->FormatInfo.ColWidthList)
            out << w << " ";
        out << ") ";
        const TRVTableCellData* cell = table->ColCount() > 1 ? table->GetCell(0, 1) : nullptr;
        table =
            cell && cell->ItemCount() > 0 ? dynamic_cast<const TRVTableItemInfo*>(cell->GetItem(0)) : nullptr;
    }
    return out.str();
}

// The counting side: one layout of the document, its widths printed.
int LayOutOnce(TShape Shape, int Depth, int Rows) {
    // Fonts and the canvas are made outside the count.
    TDocument(Shape, 1, 1).Data->Format();
    TDocument doc(Shape, Depth, Rows);
    LayOutNestedTables(doc.Data.get());
    std::string faults;
    const std::string widths = Widths(*doc.Table, faults);
    if (!faults.empty()) {
        std::fprintf(stderr, "%s %d x %d: %s\n", ShapeName(Shape), Depth, Rows, faults.c_str());
        return 1;
    }
    std::printf("widths %s\n", widths.c_str());
    return 0;
}

// The counting side of a save: the document laid out, then saved once; its
// bytes printed.
int SaveOnce(TShape Shape, int Depth, int Rows) {
    {
        TDocument warm(Shape, 1, 1);
        warm.Data->Format();
        SaveNestedTables(warm.Data.get());
    }
    TDocument doc(Shape, Depth, Rows);
    doc.Data->Format();
    const int64_t bytes = SaveNestedTables(doc.Data.get());
    std::string faults;
    Widths(*doc.Table, faults);
    if (bytes < 0 || !faults.empty()) {
        std::fprintf(stderr, "%s %d x %d: %s\n", ShapeName(Shape), Depth, Rows,
                     bytes < 0 ? "the save failed" : faults.c_str());
        return 1;
    }
    std::printf("widths %lld bytes\n", static_cast<long long>(bytes));
    return 0;
}

// Runs Command, answering its standard output; Code its exit code.
std::string Output(const std::string& Command, int& Code) {
    std::string out;
    FILE* pipe = popen(Command.c_str(), "r");
    if (!pipe) {
        Code = -1;
        return out;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pclose(pipe);
    Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

bool HaveValgrind() {
    int code = 0;
    Output("valgrind --version 2>/dev/null", code);
    return code == 0;
}

struct TCount {
    double Instructions = 0; // 0 without valgrind
    std::string Widths;
    bool Ok = false;
};

// One layout by Program in a process of its own, under callgrind when
// there is valgrind.
TCount Count(const std::string& Program, TShape Shape, int Depth, int Rows, bool Valgrind,
             bool Save = false) {
    TCount count;
    char file[] = "/tmp/nested-tables-callgrind-XXXXXX";
    const int fd = mkstemp(file);
    if (fd >= 0) close(fd);
    const std::string args = std::string(Save ? " --saving " : " --layout ") + std::string(ShapeName(Shape)) +
                             " " + std::to_string(Depth) + " " + std::to_string(Rows);
    const std::string command = Valgrind ? "valgrind --tool=callgrind --toggle-collect=" +
                                               std::string(Save ? "SaveNestedTables" : "LayOutNestedTables") +
                                               " "
                                               "--callgrind-out-file=" +
                                               std::string(file) + " " + Program + args + " 2>/dev/null"
                                         : Program + args;
    int code = 0;
    const std::string out = Output(command, code);
    if (code == 0 && out.rfind("widths ", 0) == 0) {
        count.Ok = true;
        count.Widths = out.substr(7, out.find('\n') - 7);
    }
    if (Valgrind) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
                count.Instructions = std::atof(line.substr(line.find(':') + 1).c_str());
    }
    std::remove(file);
    return count;
}

// The median milliseconds of Runs layouts in this process.
double TimeLayouts(TShape Shape, int Depth, int Rows, int Runs) {
    TDocument doc(Shape, Depth, Rows);
    std::vector<double> ms;
    for (int run = 0; run < Runs; ++run) {
        doc.Table->Changed();
        const double start = NowMs();
        LayOutNestedTables(doc.Data.get());
        ms.push_back(NowMs() - start);
    }
    return Median(ms);
}

// The median milliseconds of Runs saves in this process.
double TimeSaves(TShape Shape, int Depth, int Rows, int Runs) {
    TDocument doc(Shape, Depth, Rows);
    doc.Data->Format();
    std::vector<double> ms;
    for (int run = 0; run < Runs; ++run) {
        const double start = NowMs();
        SaveNestedTables(doc.Data.get());
        ms.push_back(NowMs() - start);
    }
    return Median(ms);
}

// The saves: for each shape and depth the instructions of one save and the
// flat table's, their ratio, and the growth from depth 1 beside the flat
// table's; with another build, its instructions and ratios beside.
int CompareSaves(const std::string& Self, const std::string& Other, bool Valgrind, int Runs) {
    std::printf("%-6s %5s %5s %12s %12s %7s %8s %8s %9s %9s", "shape", "depth", "rows", "save instr", "flat",
                "/flat", "growth", "flat gr", "bytes", "ms");
    if (!Other.empty())
        std::printf(" %12s %12s %7s %8s %7s", "other", "other flat", "/flat", "growth", "/other");
    std::printf("\n");
    constexpr int rows = 200;
    for (TShape shape : {shFits, shWider}) {
        double first = 0, firstFlat = 0, otherFirst = 0;
        for (int depth = 1; depth <= 5; ++depth) {
            const TCount nested = Count(Self, shape, depth, rows, Valgrind, true);
            const TCount flat = Count(Self, shFlat, depth, rows, Valgrind, true);
            if (!nested.Ok || !flat.Ok) {
                std::fprintf(stderr, "%s %d x %d: a save failed\n", ShapeName(shape), depth, rows);
                return 1;
            }
            if (depth == 1) {
                first = nested.Instructions;
                firstFlat = flat.Instructions;
            }
            auto ratio = [](double A, double B) { return B > 0 ? A / B : 0; };
            std::printf("%-6s %5d %5d %12.0f %12.0f %7.3f %8.3f %8.3f %9s %9.2f", ShapeName(shape), depth,
                        rows, nested.Instructions, flat.Instructions,
                        ratio(nested.Instructions, flat.Instructions), ratio(nested.Instructions, first),
                        ratio(flat.Instructions, firstFlat),
                        nested.Widths.substr(0, nested.Widths.find(' ')).c_str(),
                        TimeSaves(shape, depth, rows, Runs));
            if (!Other.empty()) {
                const TCount theirs = Count(Other, shape, depth, rows, Valgrind, true);
                const TCount theirFlat = Count(Other, shFlat, depth, rows, Valgrind, true);
                if (depth == 1) otherFirst = theirs.Instructions;
                std::printf(" %12.0f %12.0f %7.3f %8.3f %7.3f", theirs.Instructions, theirFlat.Instructions,
                            ratio(theirs.Instructions, theirFlat.Instructions),
                            ratio(theirs.Instructions, otherFirst),
                            ratio(nested.Instructions, theirs.Instructions));
            }
            std::printf("\n");
        }
    }
    std::printf(
        "growth: a save's instructions at each depth over depth 1's; %d runs a save for the times, medians; "
        "%s\n",
        Runs, LoadAverage().c_str());
    return 0;
}

std::string Self() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string other;
    bool otherWidths = false, save = false;
    for (int i = 1; i < argc; ++i) {
        TShape shape;
        if (!std::strcmp(argv[i], "--layout") && i + 3 < argc && ShapeOf(argv[i + 1], shape))
            return LayOutOnce(shape, std::max(1, std::atoi(argv[i + 2])),
                              std::max(1, std::atoi(argv[i + 3])));
        if (!std::strcmp(argv[i], "--saving") && i + 3 < argc && ShapeOf(argv[i + 1], shape))
            return SaveOnce(shape, std::max(1, std::atoi(argv[i + 2])), std::max(1, std::atoi(argv[i + 3])));
        if (!std::strcmp(argv[i], "--save")) {
            save = true;
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--vs") && i + 1 < argc) {
            other = argv[++i];
        } else if (!std::strcmp(argv[i], "--other-widths")) {
            otherWidths = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--save] [--runs N] [--vs OTHER_BENCHMARK [--other-widths]]\n"
                         "       %s --layout|--saving fits|wider|flat DEPTH ROWS\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    const bool valgrind = HaveValgrind();
    if (!valgrind) std::printf("no valgrind: times only (apt-get install valgrind counts instructions)\n");
    const std::string self = Self();
    if (save) return CompareSaves(self, other, valgrind, runs);
    struct TCase {
        int Depth, Rows;
    };
    const TCase cases[] = {{1, 200}, {2, 200}, {3, 200}, {4, 200}, {5, 200}, {1, 1000}};
    std::printf("%-6s %5s %5s %14s %14s %8s %10s %10s", "shape", "depth", "rows", "instructions", "flat",
                "/flat", "ms", "flat ms");
    if (!other.empty()) std::printf(" %14s %8s", "other build", "/other");
    std::printf("\n");
    bool sound = true;
    for (TShape shape : {shFits, shWider})
        for (const TCase& c : cases) {
            const TCount nested = Count(self, shape, c.Depth, c.Rows, valgrind);
            const TCount flat = Count(self, shFlat, c.Depth, c.Rows, valgrind);
            if (!nested.Ok || !flat.Ok) {
                std::fprintf(stderr, "%s %d x %d: a layout failed\n", ShapeName(shape), c.Depth, c.Rows);
                return 1;
            }
            const double ms = TimeLayouts(shape, c.Depth, c.Rows, runs);
            const double flatMs = TimeLayouts(shFlat, c.Depth, c.Rows, runs);
            std::printf("%-6s %5d %5d %14.0f %14.0f %8.3f %10.2f %10.2f", ShapeName(shape), c.Depth, c.Rows,
                        nested.Instructions, flat.Instructions,
                        flat.Instructions > 0 ? nested.Instructions / flat.Instructions : 0, ms, flatMs);
            if (!other.empty()) {
                const TCount theirs = Count(other, shape, c.Depth, c.Rows, valgrind);
                std::printf(" %14.0f %8.3f", theirs.Instructions,
                            theirs.Instructions > 0 ? nested.Instructions / theirs.Instructions : 0);
                if (!theirs.Ok || theirs.Widths != nested.Widths) {
                    std::printf("\n  widths part: ours %s, the other build's %s", nested.Widths.c_str(),
                                theirs.Ok ? theirs.Widths.c_str() : "(failed)");
                    sound = sound && otherWidths && theirs.Ok;
                }
            }
            std::printf("\n");
        }
    std::printf("%d runs a layout for the times, medians; %s\n", runs, LoadAverage().c_str());
    return sound ? 0 : 1;
}
