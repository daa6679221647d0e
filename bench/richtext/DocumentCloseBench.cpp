// Closing a large document, item kind by item kind: an editor as the
// instruction window's, holding 10^4 to 3x10^5 paragraphs each with one
// item of a kind (a list item, a note with its body, a numbered sequence,
// a label, a picture, a hotspot, a hyperlink, a checkpoint) or one table of
// that many cells (plain, each a list item, each with a note), laid out,
// then freed. The processor time of the close grows with the items freed,
// not with their square: for each size N whose 4N is measured too, the
// growth from N to 4N is about 4, as the plain paragraphs' is; the goal is a
// growth at most 1.5 times theirs (the plain cells' for what lies in cells,
// twice the paragraphs' for the plain cells). The sizes are closed by turns
// in rounds (--runs of them), the smaller more often, and a growth is the
// median of the rounds'. Each document is checked by the editor's checker
// before it closes. Prints each median, the growths, then the medians and
// ranges over several processes; exits 1 when a document fails its checks.
//
//   bench_document_close [--sizes 10000,40000,75000,160000,300000] [--runs N]
//                        [--kinds items,notes,...] [--processes N]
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
#include "platform/gui/ImgList.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"

namespace {

enum TKind {
    kParagraphs,
    kItems,
    kNotes,
    kSequences,
    kLabels,
    kPictures,
    kHotspots,
    kHyperlinks,
    kCheckpoints,
    kCells,
    kItemsInCells,
    kNotesInCells
};

// In the order of TKind.
const char* const KindNames[] = {"paragraphs",  "items",    "notes",          "sequences",
                                 "labels",      "pictures", "hotspots",       "hyperlinks",
                                 "checkpoints", "cells",    "items-in-cells", "notes-in-cells"};

// An editor as the instruction window's, without its window shown: text
// style 1 a hyperlink, list style 0 numbered, an image list of two images
// for the hotspots.
struct TEditor {
    TRVStyle& Style;
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TZoroZudoEdit* Edit;
    explicit TEditor(TRVStyle& AStyle) : Style(AStyle) {
        Form->SetBounds(0, 0, 556, 400);
        Edit = new TZoroZudoEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetAlign(TAlign::alClient);
        Edit->SetStyle(&Style);
    }
};

std::unique_ptr<TRVStyle> MakeStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    while (style->TextStyles().Count() < 2)
        style->TextStyles().Add();
    style->TextStyles()[1]->Jump = true;
    TRVListLevel& level = *style->ListStyles().Add()->Levels().Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";
    return style;
}

template <class T> std::unique_ptr<T> Continuing(std::unique_ptr<T> Item) {
    Item->ParaNo = -1;
    return Item;
}

void AddNote(TCustomRVData& Data, int I) {
    auto note = std::make_unique<TRVFootnoteItemInfo>(&Data, 0, 1, false);
    note->Document->AddTextItem("note" + std::to_string(I), 0, 0);
    Data.AddItem("", Continuing(std::move(note)));
}

// Count units of a kind at the end of Data.
void Build(TKind Kind, TCustomRVData& Data, int Count, TCustomImageList& Images) {
    if (Kind == kCells || Kind == kItemsInCells || Kind == kNotesInCells) {
        // Five cells a row, as a table of data; one a row for what a cell
        // holds beside its word.
        const int cols = Kind == kCells ? 5 : 1;
        auto owned = std::make_unique<TRVTableItemInfo>((Count + cols - 1) / cols, cols, &Data);
        TRVTableItemInfo& table = *owned;
        Data.AddItem("", std::move(owned));
        for (int i = 0; i < Count; ++i) {
            TRVTableCellData& cell = *table.GetCell(i / cols, i % cols);
            cell.Clear();
            if (Kind == kItemsInCells) cell.ApplyListMarker(-1, 0, 0, 1, false, 0);
            cell.AddTextItem("cell" + std::to_string(i), 0, Kind == kItemsInCells ? -1 : 0);
            if (Kind == kNotesInCells) AddNote(cell, i);
        }
        return;
    }
    for (int i = 0; i < Count; ++i) {
        const std::string word = "word" + std::to_string(i);
        switch (Kind) {
        case kItems:
            Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
            Data.AddTextItem(word, 0, -1);
            break;
        case kCheckpoints:
            Data.AddCheckpoint("cp" + std::to_string(i), false, 0);
            Data.AddTextItem(word, 0, 0);
            break;
        default:
            Data.AddTextItem(word, 0, 0);
            break;
        }
        switch (Kind) {
        case kNotes:
            AddNote(Data, i);
            break;
        case kSequences:
            Data.AddItem(
                "", Continuing(std::make_unique<TRVSeqItemInfo>(&Data, "figure", rvseqDecimal, 0, 0, false)));
            break;
        case kLabels:
            Data.AddItem("", Continuing(std::make_unique<TRVLabelItemInfo>(&Data, 0, "label")));
            break;
        case kPictures:
            Data.AddItem("", Continuing(std::make_unique<TRVGraphicItemInfo>(
                                 &Data, std::make_unique<TRVBitmapImage>(8, 8), vaBaseline)));
            break;
        case kHotspots: {
            auto hotspot = std::make_unique<TRVHotspotItemInfo>(&Data);
            hotspot->ImageList = &Images;
            hotspot->HotImageIndex = 1;
            Data.AddItem("", Continuing(std::move(hotspot)));
            break;
        }
        case kHyperlinks:
            Data.AddTextItem("link", 1, -1);
            break;
        default:
            break;
        }
    }
}

// The items, notes, markers and sequence items a document holds, its
// checkpoints and the jumps its layout made.
struct TTally {
    int Items = 0, Notes = 0, Markers = 0, Sequences = 0, Checkpoints = 0, Jumps = 0;
};

void Tally(const TCustomRVData& Data, TTally& T) {
    T.Items += Data.ItemCount();
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (item.Checkpoint) ++T.Checkpoints;
        if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            ++T.Notes;
            if (note->Document) Tally(*note->Document, T);
        } else if (dynamic_cast<const TRVSeqItemInfo*>(&item)) {
            ++T.Sequences;
        } else if (dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
            ++T.Markers;
        } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) Tally(*cell, T);
        }
    }
}

// What a document of Count units of Kind must hold, as a fault text.
std::string Expected(TKind Kind, int Count, TZoroZudoEdit& Edit) {
    TTally t;
    Tally(*Edit.RVData(), t);
    t.Jumps = Edit.RVData()->JumpCount;
    std::ostringstream out;
    auto expect = [&](const char* What, int Got, int Want) {
        if (Got != Want) out << Got << " " << What << ", not " << Want << "; ";
    };
    const bool notes = Kind == kNotes || Kind == kNotesInCells;
    expect("notes", t.Notes, notes ? Count : 0);
    expect("markers", t.Markers, Kind == kItems || Kind == kItemsInCells ? Count : 0);
    expect("sequence items", t.Sequences, Kind == kSequences ? Count : 0);
    expect("checkpoints", t.Checkpoints, Kind == kCheckpoints ? Count : 0);
    if (Kind == kHyperlinks || Kind == kHotspots) expect("jumps", t.Jumps, Count);
    if (t.Items < Count) out << t.Items << " items, fewer than the " << Count << " units; ";
    return out.str();
}

// One close of a document of Count units of Kind, laid out and checked:
// the processor time the freeing took, in milliseconds (a busy machine
// makes the wall clock wait for a processor, not the freeing).
double CloseOnce(TKind Kind, int Count, TRVStyle& Style, TCustomImageList& Images, std::string& Faults) {
    TEditor editor(Style);
    // Numbered once, as a reader numbers what it places.
    editor.Edit->RVData()->HoldNumbering();
    Build(Kind, *editor.Edit->RVData(), Count, Images);
    editor.Edit->RVData()->ReleaseNumbering();
    editor.Edit->FormatDocument();
    Faults = CheckEditInvariants(*editor.Edit->EditData());
    if (Faults.empty()) Faults = Expected(Kind, Count, *editor.Edit);
    const double start = ThreadCpuMs();
    editor.Form.reset();
    return ThreadCpuMs() - start;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    std::vector<int> sizes{10000, 40000, 75000, 160000, 300000};
    std::vector<TKind> kinds;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            sizes.clear();
            std::istringstream in(argv[++i]);
            for (std::string size; std::getline(in, size, ',');)
                sizes.push_back(std::max(1, std::atoi(size.c_str())));
        } else if (!std::strcmp(argv[i], "--kinds") && i + 1 < argc) {
            std::istringstream in(argv[++i]);
            for (std::string name; std::getline(in, name, ',');) {
                auto k = std::find(std::begin(KindNames), std::end(KindNames), name);
                if (k == std::end(KindNames)) {
                    std::fprintf(stderr, "no kind %s\n", name.c_str());
                    return 2;
                }
                kinds.push_back(TKind(k - std::begin(KindNames)));
            }
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--sizes 10000,40000,75000,160000,300000] [--runs N] [--kinds paragraphs,"
                         "items,notes,sequences,labels,pictures,hotspots,hyperlinks,checkpoints,cells,"
                         "items-in-cells,notes-in-cells] [--processes N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    if (kinds.empty())
        for (int k = 0; k < int(std::size(KindNames)); ++k)
            kinds.push_back(TKind(k));
    // The peers come first, whatever was asked.
    const bool inCells = std::find(kinds.begin(), kinds.end(), kItemsInCells) != kinds.end() ||
                         std::find(kinds.begin(), kinds.end(), kNotesInCells) != kinds.end();
    if (inCells && std::find(kinds.begin(), kinds.end(), kCells) == kinds.end())
        kinds.insert(kinds.begin(), kCells);
    if (std::find(kinds.begin(), kinds.end(), kParagraphs) == kinds.end())
        kinds.insert(kinds.begin(), kParagraphs);
    Application->Initialize();
    std::unique_ptr<TRVStyle> style = MakeStyle();
    TImageList images(nullptr);
    TBitmap strip(32, 16);
    images.Add(&strip);

    // The pairs of sizes N and 4N, both measured.
    std::vector<std::pair<int, int>> pairs;
    for (int size : sizes)
        if (std::find(sizes.begin(), sizes.end(), 4 * size) != sizes.end())
            pairs.emplace_back(size, 4 * size);
    // Fonts and the first layout are made once, outside the clock.
    {
        std::string faults;
        for (TKind kind : kinds)
            CloseOnce(kind, 10, *style, images, faults);
    }
    std::printf("%-16s %7s %11s\n", "kind", "count", "CPU ms");
    // Each kind's growth per pair, the median of rounds that close every
    // size by turns: a machine busy with other work for a while slows the
    // sizes of a round alike.
    std::map<TKind, std::map<int, double>> growths, medians;
    for (TKind kind : kinds) {
        std::map<int, std::vector<double>> ms;
        std::map<int, std::vector<double>> roundGrowths;
        for (int round = 0; round < runs; ++round) {
            std::map<int, std::vector<double>> roundMs;
            for (int size : sizes) {
                // Smaller documents close more often, each size about as
                // long as the largest: a few milliseconds are at the mercy
                // of the machine's other work.
                const int repeats = std::min(std::max(sizes.back() / size, 1), 8);
                for (int run = 0; run < repeats; ++run) {
                    std::string faults;
                    roundMs[size].push_back(CloseOnce(kind, size, *style, images, faults));
                    if (!faults.empty()) {
                        std::fprintf(stderr, "%s %d: %s\n", KindNames[kind], size, faults.c_str());
                        return 1;
                    }
                }
                ms[size].insert(ms[size].end(), roundMs[size].begin(), roundMs[size].end());
            }
            for (auto [small, large] : pairs)
                roundGrowths[small].push_back(Median(roundMs[large]) /
                                              std::max(Median(roundMs[small]), 1e-3));
        }
        for (int size : sizes) {
            medians[kind][size] = Median(ms[size]);
            std::printf("%-16s %7d %11.1f\n", KindNames[kind], size, medians[kind][size]);
            Figure(std::string(KindNames[kind]) + " " + std::to_string(size) + ": processor ms, median",
                   medians[kind][size]);
        }
        for (auto [small, large] : pairs)
            growths[kind][small] = Median(roundGrowths[small]);
        std::fflush(stdout);
    }
    // The growth per 4x beside the plain paragraphs' and, for what lies in
    // cells, the plain cells': in proportion to the count it is 4.
    for (auto [small, large] : pairs) {
        const double paragraphs = growths[kParagraphs][small];
        std::printf("growth from %d to %d (in proportion: 4)\n", small, large);
        for (TKind kind : kinds) {
            const double growth = growths[kind][small];
            const std::string name =
                std::string(KindNames[kind]) + " " + std::to_string(small) + "-" + std::to_string(large);
            const bool inCells = kind == kItemsInCells || kind == kNotesInCells;
            const double cells = growths[kCells][small];
            // The line first: a figure or goal is a line of its own.
            std::printf("  %-16s %9.1f ms %9.1f ms %7.2f, beside the paragraphs' %.2f: %.2f", KindNames[kind],
                        medians[kind][small], medians[kind][large], growth, paragraphs, growth / paragraphs);
            if (inCells) std::printf(", beside the cells' %.2f: %.2f", cells, growth / cells);
            std::printf("\n");
            Figure(name + ": growth", growth);
            if (inCells) {
                Goal(name + ": growth / the cells' growth", growth / cells, 1.5);
            } else if (kind == kCells) {
                // A cell is a document of its own: freeing thousands leaves
                // the processor's caches sooner than paragraphs do (4 times
                // the instructions for 4 times the cells, more than 4 times
                // the time below 10^5), where a close that grows with the
                // square grows 16 times.
                Goal(name + ": growth / the paragraphs' growth", growth / paragraphs, 2);
            } else if (kind != kParagraphs) {
                Goal(name + ": growth / the paragraphs' growth", growth / paragraphs, 1.5);
            }
        }
    }
    std::printf("%d rounds, each one close of the largest size and more of the smaller; medians; %s\n", runs,
                LoadAverage().c_str());
    return 0;
}
