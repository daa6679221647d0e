// Reading numbered items from RTF as the instruction window reads a file
// (into its editor's document, tables as table items) and as the editor
// inserts RTF at its caret: footnotes (also as LibreOffice writes them,
// inside their mark's group), footnotes in table cells, list items, and
// list items in cells each holding a text frame with a footnote, at 1,000
// and 8,000 of them, beside the same number of plain paragraphs (and of
// plain one-cell rows). The processor time of a read grows with the items
// read, not with their square: 8,000 read in about eight times the time of
// 1,000, as the paragraphs (or the cells) are; the goal is a growth at most
// 1.5 times theirs. The sizes are read by turns in rounds (--runs of them),
// the smaller more often, and a growth is the median of the rounds'. Each
// read is checked: every note and marker there, the last of each numbered
// as many as were read, the words, the document sound by its checker.
// Prints each median, the growths, then the medians and ranges over
// several processes; exits 1 when a read fails its checks.
//
//   bench_numbered_read [--sizes 1000,8000] [--runs N] [--shapes notes,cells,...] [--insert 0|1]
//                       [--processes N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchRuns.h"
#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFImport.h"

namespace {

enum TShape { shParagraphs, shCells, shNotes, shOfficeNotes, shNotesInCells, shItems, shFramedItemsInCells };

struct TShapeInfo {
    TShape Shape;
    const char* Name;
    int Notes;   // notes a unit holds
    int Markers; // list markers a unit holds
};

// In the order of TShape.
const TShapeInfo Shapes[] = {{shParagraphs, "paragraphs", 0, 0},
                             {shCells, "cells", 0, 0},
                             {shNotes, "notes", 1, 0},
                             {shOfficeNotes, "office-notes", 1, 0},
                             {shNotesInCells, "notes-in-cells", 1, 0},
                             {shItems, "items", 0, 1},
                             {shFramedItemsInCells, "framed-items-in-cells", 1, 1}};

const TShapeInfo& InfoOf(TShape Shape) {
    return Shapes[Shape];
}

std::string Note(int I) {
    return "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} note" + std::to_string(I) + "}";
}

// Count units of a shape, as a word processor writes them.
std::string MakeRtf(TShape Shape, int Count) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
                      "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0\\levelstartat1"
                      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
                      "\\f0\\fs20\n";
    for (int i = 1; i <= Count; ++i) {
        const std::string n = std::to_string(i);
        switch (Shape) {
        case shParagraphs:
            rtf += "\\pard word" + n + "\\par\n";
            break;
        case shCells:
            rtf += "\\trowd\\cellx3000\\pard\\intbl cell" + n + "\\cell\\row\n";
            break;
        case shNotes:
            rtf += "\\pard word" + n + Note(i) + "\\par\n";
            break;
        case shOfficeNotes:
            // As LibreOffice writes a footnote: inside the group of its mark.
            rtf += "\\pard word" + n + "{\\super \\chftn{\\*\\footnote \\chftn note" + n +
                   "\\pard\\plain \\s26 }}\\par\n";
            break;
        case shNotesInCells:
            rtf += "\\trowd\\cellx3000\\pard\\intbl cell" + n + Note(i) + "\\cell\\row\n";
            break;
        case shItems:
            rtf += "\\pard\\ls1\\fi-360\\li720 item" + n + "\\par\n";
            break;
        case shFramedItemsInCells:
            rtf += "\\trowd\\cellx5000\\pard\\intbl\\ls1\\fi-360\\li720 item" + n +
                   " {\\shp{\\*\\shpinst\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 202}}"
                   "{\\shptxt \\pard frame" +
                   n + Note(i) + "\\par}}}\\cell\\row\n";
            break;
        }
    }
    return rtf + "\\pard end\\par}";
}

// What a read holds: its notes and markers, the last counter texts, the
// words of the main text and of the notes.
struct TTally {
    int Notes = 0, Markers = 0;
    AnsiString LastNote, LastMarker;
    int Words = 0;
};

void Tally(const TCustomRVData& Data, TTally& T) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            ++T.Notes;
            T.LastNote = note->Text;
            if (note->Document) Tally(*note->Document, T);
        } else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
            ++T.Markers;
            T.LastMarker = marker->DisplayString;
        } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) Tally(*cell, T);
        } else if (item.StyleNo >= 0 && !Data.GetItemText(i).empty()) {
            ++T.Words;
        }
    }
}

// An editor as the instruction window's, without its window shown.
struct TEditor {
    TRVStyle Style{nullptr};
    TForm Form{nullptr};
    TZoroZudoEdit* Edit;
    TEditor() {
        Form.SetBounds(0, 0, 556, 400);
        Edit = new TZoroZudoEdit(&Form);
        Edit->SetParent(&Form);
        Edit->SetAlign(TAlign::alClient);
        Edit->SetStyle(&Style);
    }
};

// One read of Rtf into a fresh editor, as the window reads its file or as
// the editor inserts at its caret; the processor time it took, the reading
// and the layout, in milliseconds (a busy machine makes the wall clock
// wait for a processor, not the read).
double ReadOnce(const std::string& Rtf, bool Insert, TTally& T, std::string& Faults) {
    TEditor editor;
    TRVMemoryStream stream;
    stream.Write(Rtf.data(), int64_t(Rtf.size()));
    stream.Seek(0, soBeginning);
    const double start = ThreadCpuMs();
    if (Insert) {
        // Lists and styles are added as the window's read adds them.
        if (auto* reader = dynamic_cast<TRVRTFEditInsertion*>(editor.Edit->RTFReadProperties())) {
            SetRtfDocumentReadOptions(reader->Properties);
            reader->Properties.ReadDocParameters = false;
        }
        editor.Edit->FormatDocument();
        if (!editor.Edit->InsertRTFFromStream(stream)) Faults = "the insertion failed";
    } else {
        TRVRTFReaderProperties reader;
        SetRtfDocumentReadOptions(reader);
        reader.ReadDocParameters = false;
        if (reader.LoadRTFFromStream(stream, editor.Edit->RVData()) != rtf_ec_OK) Faults = "the read failed";
        editor.Edit->FormatDocument();
    }
    const double ms = ThreadCpuMs() - start;
    T = TTally();
    Tally(*editor.Edit->RVData(), T);
    if (Faults.empty()) Faults = CheckEditInvariants(*editor.Edit->EditData());
    return ms;
}

std::string Expected(const TShapeInfo& S, int Count, const TTally& T) {
    const int notes = S.Notes * Count, markers = S.Markers * Count;
    std::ostringstream out;
    if (T.Notes != notes) out << T.Notes << " notes, not " << notes << "; ";
    if (T.Markers != markers) out << T.Markers << " markers, not " << markers << "; ";
    if (notes > 0 && T.LastNote != std::to_string(notes)) out << "the last note is " << T.LastNote << "; ";
    if (markers > 0 && T.LastMarker != std::to_string(markers) + ".")
        out << "the last marker is " << T.LastMarker << "; ";
    // A word a unit, one a note, and the last paragraph's.
    const int words = Count * (S.Shape == shFramedItemsInCells ? 2 : 1) + notes + 1;
    if (T.Words < words) out << T.Words << " words, not " << words << "; ";
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    std::vector<int> sizes{1000, 8000};
    std::vector<TShape> shapes;
    int runs = 3;
    bool insert = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            sizes.clear();
            std::istringstream in(argv[++i]);
            for (std::string size; std::getline(in, size, ',');)
                sizes.push_back(std::max(1, std::atoi(size.c_str())));
        } else if (!std::strcmp(argv[i], "--shapes") && i + 1 < argc) {
            std::istringstream in(argv[++i]);
            for (std::string name; std::getline(in, name, ',');) {
                auto s = std::find_if(std::begin(Shapes), std::end(Shapes),
                                      [&](const TShapeInfo& S) { return name == S.Name; });
                if (s == std::end(Shapes)) {
                    std::fprintf(stderr, "no shape %s\n", name.c_str());
                    return 2;
                }
                shapes.push_back(s->Shape);
            }
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--insert") && i + 1 < argc) {
            insert = std::atoi(argv[++i]) != 0;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--sizes 1000,8000] [--runs N] [--shapes paragraphs,cells,notes,"
                         "notes-in-cells,items,framed-items-in-cells] [--insert 0|1] [--processes N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    std::sort(sizes.begin(), sizes.end());
    if (shapes.empty())
        for (const TShapeInfo& s : Shapes)
            shapes.push_back(s.Shape);
    // The peers come first, whatever was asked.
    for (TShape peer : {shCells, shParagraphs})
        if (std::find(shapes.begin(), shapes.end(), peer) == shapes.end())
            shapes.insert(shapes.begin(), peer);
    Application->Initialize();
    RegisterRTFTableItemBuilder();
    RegisterRTFInsertion();

    // The median milliseconds of each path, shape and size.
    std::map<std::string, double> times;
    auto key = [](bool Insert, TShape Shape, int Size) {
        return std::string(Insert ? "inserted " : "read ") + InfoOf(Shape).Name + " " + std::to_string(Size);
    };
    // Fonts and the first layout are made once, outside the clock.
    {
        TTally tally;
        std::string faults;
        ReadOnce(MakeRtf(shFramedItemsInCells, 10), false, tally, faults);
    }
    std::printf("%-10s %-22s %7s %9s %11s\n", "path", "shape", "count", "RTF KB", "CPU ms");
    // Each shape's growth from the smallest size to the largest, the
    // median of rounds that read every size by turns: a machine busy with
    // other work for a while slows both sizes of a round alike.
    std::map<std::string, double> growths;
    auto growthKey = [](bool Insert, TShape Shape) {
        return std::string(Insert ? "inserted " : "read ") + InfoOf(Shape).Name;
    };
    for (bool ins : {false, true}) {
        if (ins && !insert) continue;
        for (TShape shape : shapes) {
            std::map<int, std::string> rtf;
            std::map<int, std::vector<double>> ms;
            std::vector<double> roundGrowths;
            for (int size : sizes)
                rtf[size] = MakeRtf(shape, size);
            for (int round = 0; round < runs; ++round) {
                std::map<int, std::vector<double>> roundMs;
                for (int size : sizes) {
                    // Smaller reads run more often, each size about as long
                    // as the largest: a few milliseconds are at the mercy
                    // of the machine's other work.
                    const int repeats = std::min(std::max(sizes.back() / size, 1), 16);
                    for (int run = 0; run < repeats; ++run) {
                        TTally tally;
                        std::string faults;
                        roundMs[size].push_back(ReadOnce(rtf[size], ins, tally, faults));
                        if (faults.empty()) faults = Expected(InfoOf(shape), size, tally);
                        if (!faults.empty()) {
                            std::fprintf(stderr, "%s: %s\n", key(ins, shape, size).c_str(), faults.c_str());
                            return 1;
                        }
                    }
                    ms[size].insert(ms[size].end(), roundMs[size].begin(), roundMs[size].end());
                }
                roundGrowths.push_back(Median(roundMs[sizes.back()]) /
                                       std::max(Median(roundMs[sizes.front()]), 1e-3));
            }
            growths[growthKey(ins, shape)] = Median(roundGrowths);
            for (int size : sizes) {
                const double median = Median(ms[size]);
                times[key(ins, shape, size)] = median;
                std::printf("%-10s %-22s %7d %9.0f %11.1f\n", ins ? "inserted" : "read", InfoOf(shape).Name,
                            size, double(rtf[size].size()) / 1024, median);
                Figure(key(ins, shape, size) + ": processor ms, median of the runs", median);
            }
        }
    }
    // The growth from the smallest size to the largest, beside the plain
    // paragraphs' and, for what lies in cells, the plain cells' (a table's
    // rows cost more the more there are, numbered or not); in proportion
    // to the count a growth is the sizes' ratio.
    if (sizes.size() >= 2) {
        const int small = sizes.front(), large = sizes.back();
        auto growthOf = [&](bool Ins, TShape Shape) { return growths[growthKey(Ins, Shape)]; };
        std::printf("growth from %d to %d (in proportion: %.1f)\n", small, large, double(large) / small);
        for (bool ins : {false, true}) {
            if (ins && !insert) continue;
            const double paragraphs = growthOf(ins, shParagraphs), cells = growthOf(ins, shCells);
            for (TShape shape : shapes) {
                const double growth = growthOf(ins, shape);
                const std::string name = std::string(ins ? "inserted " : "read ") + InfoOf(shape).Name;
                const bool inCells = shape == shNotesInCells || shape == shFramedItemsInCells;
                std::printf("  %-34s %7.2f, beside the paragraphs' %.2f: %.2f", name.c_str(), growth,
                            paragraphs, growth / paragraphs);
                if (inCells) std::printf(", beside the cells' %.2f: %.2f", cells, growth / cells);
                std::printf("\n");
                Figure(name + ": growth", growth);
                if (shape == shParagraphs) continue;
                const bool numbered = InfoOf(shape).Notes + InfoOf(shape).Markers > 0;
                if (numbered && !inCells)
                    Goal(name + ": growth / the paragraphs' growth", growth / paragraphs, 1.5);
                else
                    Figure(name + ": growth / the paragraphs' growth", growth / paragraphs);
                if (inCells) Goal(name + ": growth / the cells' growth", growth / cells, 1.5);
            }
        }
    }
    std::printf("%d rounds, each one read of the largest size and more of the smaller; medians; %s\n", runs,
                LoadAverage().c_str());
    return 0;
}
