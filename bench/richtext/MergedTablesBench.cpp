// Tables merged into one cell, of growing side, beside Qt's text document
// doing the same work in one run: the native-format record of a square grid
// covered by one cell is read, written back in the native format and
// written as RTF (laid out first, as a table never shown is); Qt writes the
// same merged table as HTML and reads it back. Per side: each side's
// medians, the time a position, and the growth from the side before as an
// exponent of the side (2 is as fast as the positions grow, 4 as their
// square). Exits 1 when a side's table does not read back as one cell over
// the whole grid on either side, or fails its checker; a record the reader
// refuses is told and its side left out.
//
//   bench_merged_tables [--sides 50,100,200,400] [--runs N] [--processes N]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "QtMergedTablePeer.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

std::string Short(const std::string& S) {
    return std::string(1, char(S.size())) + S;
}

std::string Int32(int64_t V) {
    std::string out(1, '\x04');
    for (int i = 0; i < 4; ++i)
        out += char(V >> (8 * i));
    return out;
}

std::string Text(TRVMemoryStream& Stream) {
    return std::string(reinterpret_cast<const char*>(Stream.Memory()), std::size_t(Stream.Size()));
}

// A document of one table record whose grid of Side x Side positions is
// covered by one empty cell: the record a table merged whole writes, 73
// bytes of stream whatever the side. The record's frame comes from a table
// the engine wrote.
std::string MergedRecord(int Side) {
    TRVStyle style(nullptr);
    TBitmap bitmap(8, 8);
    TBenchData data(&style, bitmap.Canvas());
    data.AddItem("", std::make_unique<TRVTableItemInfo>(1, 1, &data));
    data.SetRVFOptions(TRVFOptions(RVDefaultRVFOptions & ~rvfoSaveBinary));
    TRVMemoryStream stream;
    data.SaveRvf(stream, false, nullptr, clNone);
    const std::string doc = Text(stream);
    const std::size_t at = doc.find("\r\n1\r\n", doc.find("-60 ")) + 5;
    const std::size_t end = doc.find("\r\n", at);
    const std::string grid = "TPF0" + Short("TRVTableSW") + std::string(1, '\0') + Short("C") + Int32(Side) +
                             Int32(Side) + "\x01" + Int32(Side) + Int32(Side) + Short("TD") +
                             std::string(3, '\0') + std::string(3, '\0');
    return doc.substr(0, at) + StringToHex(grid) + doc.substr(end);
}

// The table read is Side x Side, one cell over all of it, and sound.
bool IsMergedWhole(const TCustomRVData& Data, int Side) {
    if (Data.ItemCount() != 1) return false;
    auto* table = dynamic_cast<const TRVTableItemInfo*>(&Data.LiveItem(0));
    if (!table || table->RowCount() != Side || table->ColCount() != Side) return false;
    const TRVTableCellData* cell = table->GetCell(0, 0);
    if (!cell || cell->RowSpan != Side || cell->ColSpan != Side) return false;
    AnsiString faults = CheckTableInvariants(*table);
    if (!faults.empty()) std::fprintf(stderr, "side %d: %s\n", Side, faults.c_str());
    return faults.empty();
}

struct TSideFigures {
    int Side = 0;
    bool Refused = false;
    double Read = 0, WriteRvf = 0, WriteRtf = 0, QtWrite = 0, QtRead = 0;
    std::size_t RecordBytes = 0, RtfBytes = 0, HtmlBytes = 0;
};

double Exponent(double T1, double T2, int S1, int S2) {
    return std::log(T2 / T1) / std::log(double(S2) / S1);
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    std::vector<int> sides = {50, 100, 200, 400};
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sides") && i + 1 < argc) {
            sides.clear();
            for (const char* p = argv[++i]; *p;) {
                sides.push_back(std::max(2, std::atoi(p)));
                while (*p && *p != ',')
                    ++p;
                if (*p) ++p;
            }
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--sides 50,100,200,400] [--runs N] [--processes N]\n", argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    RegisterTableItemClass();

    std::vector<TSideFigures> figures;
    for (int side : sides) {
        TSideFigures f;
        f.Side = side;
        const std::string record = MergedRecord(side);
        f.RecordBytes = record.size();
        std::vector<double> read, writeRvf, writeRtf, qtWrite, qtRead;
        for (int run = 0; run < runs && !f.Refused; ++run) {
            // Interleaved, so that both sides see the same machine.
            TRVStyle style(nullptr);
            TBitmap bitmap(620, 800);
            TBenchData data(&style, bitmap.Canvas());
            int index = 0;
            TColor color = clNone;
            double start = NowMs();
            if (!RVReadRvf(record, data, index, true, nullptr, color)) {
                f.Refused = true;
                break;
            }
            read.push_back(NowMs() - start);
            if (!IsMergedWhole(data, side)) {
                std::fprintf(stderr, "side %d: the record did not read as one cell over the grid\n", side);
                return 1;
            }
            data.SetRVFOptions(TRVFOptions(RVDefaultRVFOptions | rvfoSaveBinary));
            TRVMemoryStream rvf;
            start = NowMs();
            data.SaveRvf(rvf, false, nullptr, clNone);
            writeRvf.push_back(NowMs() - start);
            TRVMemoryStream rtf;
            start = NowMs();
            data.SaveRtf(rtf, "", false, 0, clNone, nullptr, true);
            writeRtf.push_back(NowMs() - start);
            f.RtfBytes = std::size_t(rtf.Size());
            if (run == 0) {
                TRVStyle againStyle(nullptr);
                TBenchData again(&againStyle, bitmap.Canvas());
                index = 0;
                if (!RVReadRvf(Text(rvf), again, index, true, nullptr, color) ||
                    !IsMergedWhole(again, side)) {
                    std::fprintf(stderr, "side %d: the table written did not read back whole\n", side);
                    return 1;
                }
            }
            TQtMergedTableRun qt = QtWriteAndReadMergedTable(side);
            if (qt.Rows != side || qt.Cols != side || qt.RowSpan != side || qt.ColSpan != side) {
                std::fprintf(stderr, "side %d: Qt read back %d x %d, its first cell %d x %d\n", side, qt.Rows,
                             qt.Cols, qt.RowSpan, qt.ColSpan);
                return 1;
            }
            qtWrite.push_back(qt.WriteMs);
            qtRead.push_back(qt.ReadMs);
            f.HtmlBytes = qt.HtmlBytes;
        }
        f.Read = Median(read);
        f.WriteRvf = Median(writeRvf);
        f.WriteRtf = Median(writeRtf);
        f.QtWrite = Median(qtWrite);
        f.QtRead = Median(qtRead);
        figures.push_back(f);
    }

    std::printf("tables merged into one cell, %d runs a side, medians in ms (ns a position)\n", runs);
    std::printf("%6s %8s | %16s %16s %16s | %16s %16s\n", "side", "record", "read RVF", "write RVF",
                "write RTF", "Qt write HTML", "Qt read HTML");
    const TSideFigures* before = nullptr;
    for (const TSideFigures& f : figures) {
        const double positions = double(f.Side) * f.Side;
        auto cell = [&](double Ms) {
            char text[32];
            std::snprintf(text, sizeof text, "%9.2f (%5.0f)", Ms, Ms * 1e6 / positions);
            return std::string(text);
        };
        if (f.Refused) {
            std::printf("%6d %8zu | the reader refuses the record\n", f.Side, f.RecordBytes);
            continue;
        }
        std::printf("%6d %8zu | %16s %16s %16s | %16s %16s\n", f.Side, f.RecordBytes, cell(f.Read).c_str(),
                    cell(f.WriteRvf).c_str(), cell(f.WriteRtf).c_str(), cell(f.QtWrite).c_str(),
                    cell(f.QtRead).c_str());
        const std::string side = "side " + std::to_string(f.Side) + ": ";
        Figure(side + "read RVF ms", f.Read);
        Figure(side + "write RVF ms", f.WriteRvf);
        Figure(side + "write RTF ms", f.WriteRtf);
        Figure(side + "Qt write HTML ms", f.QtWrite);
        Figure(side + "Qt read HTML ms", f.QtRead);
        Figure(side + "write RVF/Qt write", f.WriteRvf / f.QtWrite);
        Figure(side + "write RTF/Qt write", f.WriteRtf / f.QtWrite);
        Figure(side + "read RVF/Qt read", f.Read / f.QtRead);
        if (before) {
            const double read = Exponent(before->Read, f.Read, before->Side, f.Side);
            const double rvf = Exponent(before->WriteRvf, f.WriteRvf, before->Side, f.Side);
            const double rtf = Exponent(before->WriteRtf, f.WriteRtf, before->Side, f.Side);
            const double qtWrite = Exponent(before->QtWrite, f.QtWrite, before->Side, f.Side);
            const double qtRead = Exponent(before->QtRead, f.QtRead, before->Side, f.Side);
            std::printf("%6s %8s | %16.2f %16.2f %16.2f | %16.2f %16.2f   growth exponent from %d\n", "", "",
                        read, rvf, rtf, qtWrite, qtRead, before->Side);
            const std::string step = std::to_string(before->Side) + " -> " + std::to_string(f.Side) + ": ";
            Figure(step + "Qt write growth exponent", qtWrite);
            Figure(step + "Qt read growth exponent", qtRead);
            // As fast as the positions grow, with room for the noise of a
            // shared machine; the square of the positions gives 4.
            Goal(step + "read RVF growth exponent", read, 2.5);
            Goal(step + "write RVF growth exponent", rvf, 2.5);
            Goal(step + "write RTF growth exponent", rtf, 2.5);
        }
        before = &f;
    }
    if (before)
        std::printf("sizes at side %d: RTF %zu bytes, Qt's HTML %zu bytes\n", before->Side, before->RtfBytes,
                    before->HtmlBytes);
    std::printf("%s\n", LoadAverage().c_str());
    return 0;
}
