// Deleting numbered items by the thousand in an editor as the program's
// editors keep it (undo on, laid out): the first half of a document of N
// units selected and deleted (plain paragraphs, list items, paragraphs
// with a numbered sequence item, paragraphs with a note), and the first
// half of the rows of a table of N one-cell rows (plain text, list items)
// deleted; each deletion then undone and redone. N grows by 4 (4,000 to
// 64,000 by default; 1,000 to 16,000 counted). A deletion that numbers the
// rest once, takes the markers out of their lists in one pass and the rows
// out of their table in one pass grows about 4 times from N to 4N, as the
// plain units' does; one that numbers the rest again for each item deleted
// grows about 16 times. Prints the processor time of each step and its
// growth per 4x (the median of rounds that run the sizes by turns), and,
// where valgrind is there, the instructions of one deletion counted by
// callgrind in a process of its own (the same on a busy machine) with
// their growth, judged in the first process (at most 6 per 4x). After each
// step the numbered items left count 1, 2, 3... in document order and the
// editor's checker finds nothing; exit 1 when they do not.
//
//   bench_numbered_delete [--sizes 4000,16000,64000] [--count-sizes 1000,4000,16000]
//                         [--runs N] [--kinds paragraphs,items,...] [--processes N]
//   bench_numbered_delete --delete KIND SIZE   (one deletion, for the counting)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchRuns.h"
#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableUndo.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"

namespace {

enum TKind { kParagraphs, kItems, kSequences, kNotes, kRows, kItemRows };

// In the order of TKind.
const char* const KindNames[] = {"paragraphs", "items", "sequences", "notes", "rows", "item-rows"};

bool InTable(TKind Kind) {
    return Kind == kRows || Kind == kItemRows;
}

// The plain kind each numbered kind is set beside.
TKind PeerOf(TKind Kind) {
    return InTable(Kind) ? kRows : kParagraphs;
}

bool KindOf(const std::string& Name, TKind& Kind) {
    auto k = std::find(std::begin(KindNames), std::end(KindNames), Name);
    if (k == std::end(KindNames)) return false;
    Kind = TKind(k - std::begin(KindNames));
    return true;
}

std::unique_ptr<TRVStyle> MakeStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    TRVListLevel& level = *style->ListStyles().Add()->Levels().Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";
    return style;
}

template <class T> std::unique_ptr<T> Continuing(std::unique_ptr<T> Item) {
    Item->ParaNo = -1;
    return Item;
}

// An editor as the program's, without its window shown, holding Count
// units of Kind, laid out.
struct TDocument {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TZoroZudoEdit* Edit;
    TRVTableItemInfo* Table = nullptr;
    TKind Kind;
    int Count;

    TDocument(TRVStyle& Style, TKind AKind, int ACount) : Kind(AKind), Count(ACount) {
        Form->SetBounds(0, 0, 556, 400);
        Edit = new TZoroZudoEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetAlign(TAlign::alClient);
        Edit->SetStyle(&Style);
        TCustomRVData& data = *Edit->RVData();
        // Numbered once, as a reader numbers what it places.
        data.HoldNumbering();
        if (InTable(Kind)) {
            data.AddTextItem("before", 0, 0);
            auto owned = std::make_unique<TRVTableItemInfo>(Count, 1, &data);
            Table = owned.get();
            data.AddItem("", std::move(owned));
            for (int i = 0; i < Count; ++i) {
                TRVTableCellData& cell = *Table->GetCell(i, 0);
                cell.Clear();
                if (Kind == kItemRows) cell.ApplyListMarker(-1, 0, 0, 1, false, 0);
                cell.AddTextItem("cell" + std::to_string(i), 0, Kind == kItemRows ? -1 : 0);
            }
            data.AddTextItem("after", 0, 0);
        } else {
            for (int i = 0; i < Count; ++i) {
                const std::string word = "word" + std::to_string(i);
                if (Kind == kItems) data.ApplyListMarker(-1, 0, 0, 1, false, 0);
                data.AddTextItem(word, 0, Kind == kItems ? -1 : 0);
                if (Kind == kSequences) {
                    data.AddItem("", Continuing(std::make_unique<TRVSeqItemInfo>(&data, "figure",
                                                                                 rvseqDecimal, 0, 0, false)));
                } else if (Kind == kNotes) {
                    auto note = std::make_unique<TRVFootnoteItemInfo>(&data, 0, 1, false);
                    note->Document->AddTextItem("note" + std::to_string(i), 0, 0);
                    data.AddItem("", Continuing(std::move(note)));
                }
            }
        }
        data.ReleaseNumbering();
        Edit->FormatDocument();
    }
};

// The first half of the units deleted as the editor deletes them: a
// selection from the first unit's text to the start of the text of the
// unit after the half, or the rows of the first half.
extern "C" __attribute__((noinline)) void DeleteNumberedHalf(TDocument* Doc) {
    const int half = Doc->Count / 2;
    switch (Doc->Kind) {
    case kRows:
    case kItemRows:
        Doc->Table->DeleteRows(0, half, false);
        return;
    case kItems:
        // Marker, text: the marker of the first unit stays with the text
        // of the unit after the half.
        Doc->Edit->SetSelectionBounds(1, 1, 2 * half + 1, 1);
        break;
    case kParagraphs:
        Doc->Edit->SetSelectionBounds(0, 1, half, 1);
        break;
    case kSequences:
    case kNotes:
        // Text, numbered item.
        Doc->Edit->SetSelectionBounds(0, 1, 2 * half, 1);
        break;
    }
    Doc->Edit->DeleteSelection();
}

// The numbered items of Data and its cells in document order, as
// "counter/text" (a note's and a sequence's text is its number).
void Numbers(const TCustomRVData& Data, std::vector<std::pair<int, std::string>>& Out) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
            Out.emplace_back(marker->Counter, marker->DisplayString);
        } else if (auto* seq = dynamic_cast<const TRVSeqItemInfo*>(&item)) {
            Out.emplace_back(seq->Counter, seq->Text);
        } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
            // The cell open in place lends its items to its editor.
            int editRow = -1, editCol = -1;
            TRVTableInplaceEditor* editor = table->GetEditedCell(editRow, editCol);
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (editor && r == editRow && c == editCol)
                        Numbers(editor->Document(), Out);
                    else if (const TRVTableCellData* cell = table->GetCell(r, c))
                        Numbers(*cell, Out);
        }
    }
}

// What is wrong with Doc when it should hold Units units, as a fault text.
std::string Faults(TDocument& Doc, int Units) {
    Doc.Edit->FormatDocument();
    std::string faults = CheckEditInvariants(*Doc.Edit->EditData());
    if (!faults.empty()) return faults;
    std::vector<std::pair<int, std::string>> numbers;
    Numbers(*Doc.Edit->RVData(), numbers);
    const bool numbered = Doc.Kind != kParagraphs && Doc.Kind != kRows;
    if (int(numbers.size()) != (numbered ? Units : 0))
        return std::to_string(numbers.size()) + " numbered items, not " +
               std::to_string(numbered ? Units : 0);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::string want =
            std::to_string(i + 1) + (Doc.Kind == kItems || Doc.Kind == kItemRows ? "." : "");
        if (numbers[i].first != int(i + 1) || numbers[i].second != want)
            return "numbered item " + std::to_string(i) + " counts " + std::to_string(numbers[i].first) +
                   " and shows \"" + numbers[i].second + "\", not " + want;
    }
    if (InTable(Doc.Kind) && Doc.Table->RowCount() != Units)
        return std::to_string(Doc.Table->RowCount()) + " rows, not " + std::to_string(Units);
    return "";
}

enum TStep { stDelete, stUndo, stRedo };
const char* const StepNames[] = {"delete", "undo", "redo"};

// One deletion of the first half of Count units of Kind, undone and redone,
// each checked outside the clock: the processor time of each step, in
// milliseconds (a busy machine makes the wall clock wait for a processor).
std::vector<double> RunOnce(TKind Kind, int Count, TRVStyle& Style, std::string& Fault) {
    TDocument doc(Style, Kind, Count);
    const int left = Count - Count / 2;
    std::vector<double> ms;
    auto step = [&](TStep Step, auto Run, int Units) {
        if (!Fault.empty()) return;
        const double start = ThreadCpuMs();
        Run();
        ms.push_back(ThreadCpuMs() - start);
        Fault = Faults(doc, Units);
        if (!Fault.empty()) Fault = std::string(StepNames[Step]) + ": " + Fault;
    };
    step(
        stDelete, [&] { DeleteNumberedHalf(&doc); }, left);
    step(
        stUndo, [&] { doc.Edit->Undo(); }, Count);
    step(
        stRedo, [&] { doc.Edit->Redo(); }, left);
    return ms;
}

// The counting side: one deletion, then its check.
int DeleteOnce(TKind Kind, int Count) {
    std::unique_ptr<TRVStyle> style = MakeStyle();
    // Fonts and the first layout are made outside the count.
    TDocument(*style, Kind, 10);
    TDocument doc(*style, Kind, Count);
    DeleteNumberedHalf(&doc);
    const std::string fault = Faults(doc, Count - Count / 2);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s %d: %s\n", KindNames[Kind], Count, fault.c_str());
        return 1;
    }
    std::printf("deleted\n");
    return 0;
}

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

std::string Self() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

// The instructions of one deletion in a process of its own under
// callgrind; negative when the deletion failed.
double CountDeletion(TKind Kind, int Count) {
    char file[] = "/tmp/numbered-delete-callgrind-XXXXXX";
    const int fd = mkstemp(file);
    if (fd >= 0) close(fd);
    const std::string command = "valgrind --tool=callgrind --toggle-collect=DeleteNumberedHalf "
                                "--callgrind-out-file=" +
                                std::string(file) + " " + Self() + " --delete " + KindNames[Kind] + " " +
                                std::to_string(Count) + " 2>/dev/null";
    int code = 0;
    const std::string out = Output(command, code);
    double instructions = -1;
    if (code == 0 && out.rfind("deleted", 0) == 0) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
                instructions = std::atof(line.substr(line.find(':') + 1).c_str());
    }
    std::remove(file);
    return instructions;
}

std::vector<int> SizesOf(const char* Text) {
    std::vector<int> sizes;
    std::istringstream in(Text);
    for (std::string size; std::getline(in, size, ',');)
        sizes.push_back(std::max(2, std::atoi(size.c_str())));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// The pairs of sizes N and 4N, both in Sizes.
std::vector<std::pair<int, int>> PairsOf(const std::vector<int>& Sizes) {
    std::vector<std::pair<int, int>> pairs;
    for (int size : Sizes)
        if (std::find(Sizes.begin(), Sizes.end(), 4 * size) != Sizes.end())
            pairs.emplace_back(size, 4 * size);
    return pairs;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 2 < argc; ++i) {
        TKind kind;
        if (!std::strcmp(argv[i], "--delete") && KindOf(argv[i + 1], kind)) {
            Application->Initialize();
            return DeleteOnce(kind, std::max(2, std::atoi(argv[i + 2])));
        }
    }
    TBenchProcesses processes(argc, argv);
    std::vector<int> sizes{4000, 16000, 64000};
    std::vector<int> countSizes{1000, 4000, 16000};
    std::vector<TKind> kinds;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            sizes = SizesOf(argv[++i]);
        } else if (!std::strcmp(argv[i], "--count-sizes") && i + 1 < argc) {
            countSizes = SizesOf(argv[++i]);
        } else if (!std::strcmp(argv[i], "--kinds") && i + 1 < argc) {
            std::istringstream in(argv[++i]);
            for (std::string name; std::getline(in, name, ',');) {
                TKind kind;
                if (!KindOf(name, kind)) {
                    std::fprintf(stderr, "no kind %s\n", name.c_str());
                    return 2;
                }
                kinds.push_back(kind);
            }
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--sizes 4000,16000,64000] [--count-sizes 1000,4000,16000] [--runs N]\n"
                "          [--kinds paragraphs,items,sequences,notes,rows,item-rows] [--processes N]\n"
                "       %s --delete KIND SIZE\n",
                argv[0], argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    if (kinds.empty())
        for (int k = 0; k < int(std::size(KindNames)); ++k)
            kinds.push_back(TKind(k));
    // The peers come first, whatever was asked.
    for (TKind peer : {kRows, kParagraphs})
        if (std::find(kinds.begin(), kinds.end(), peer) == kinds.end() &&
            std::any_of(kinds.begin(), kinds.end(), [&](TKind K) { return PeerOf(K) == peer; }))
            kinds.insert(kinds.begin(), peer);
    std::stable_sort(kinds.begin(), kinds.end(), [](TKind A, TKind B) { return InTable(A) < InTable(B); });
    Application->Initialize();
    std::unique_ptr<TRVStyle> style = MakeStyle();
    const std::vector<std::pair<int, int>> pairs = PairsOf(sizes);
    // Fonts and the first layout are made once, outside the clock.
    for (TKind kind : kinds) {
        std::string fault;
        RunOnce(kind, 10, *style, fault);
        if (!fault.empty()) {
            std::fprintf(stderr, "%s 10: %s\n", KindNames[kind], fault.c_str());
            return 1;
        }
    }
    std::printf("%-11s %7s %11s %11s %11s\n", "kind", "count", "delete ms", "undo ms", "redo ms");
    // [kind][step][size]: the medians, and each pair's growth, the median of
    // the rounds' (a machine busy with other work for a while slows the
    // sizes of a round alike).
    std::map<TKind, std::map<int, std::map<int, double>>> medians, growths;
    for (TKind kind : kinds) {
        std::map<int, std::map<int, std::vector<double>>> ms, roundGrowths;
        for (int round = 0; round < runs; ++round) {
            std::map<int, std::map<int, std::vector<double>>> roundMs;
            for (int size : sizes) {
                // Smaller documents run more often: a few milliseconds are at
                // the mercy of the machine's other work.
                const int repeats = std::min(std::max(sizes.back() / size, 1), 8);
                for (int run = 0; run < repeats; ++run) {
                    std::string fault;
                    const std::vector<double> steps = RunOnce(kind, size, *style, fault);
                    if (!fault.empty()) {
                        std::fprintf(stderr, "%s %d: %s\n", KindNames[kind], size, fault.c_str());
                        return 1;
                    }
                    for (int s = stDelete; s <= stRedo; ++s)
                        roundMs[s][size].push_back(steps[std::size_t(s)]);
                }
                for (int s = stDelete; s <= stRedo; ++s)
                    ms[s][size].insert(ms[s][size].end(), roundMs[s][size].begin(), roundMs[s][size].end());
            }
            for (int s = stDelete; s <= stRedo; ++s)
                for (auto [small, large] : pairs)
                    roundGrowths[s][small].push_back(Median(roundMs[s][large]) /
                                                     std::max(Median(roundMs[s][small]), 1e-3));
        }
        for (int size : sizes) {
            std::printf("%-11s %7d", KindNames[kind], size);
            for (int s = stDelete; s <= stRedo; ++s) {
                medians[kind][s][size] = Median(ms[s][size]);
                std::printf(" %11.2f", medians[kind][s][size]);
            }
            std::printf("\n");
            for (int s = stDelete; s <= stRedo; ++s)
                Figure(std::string(KindNames[kind]) + " " + std::to_string(size) + ": " + StepNames[s] +
                           " processor ms, median",
                       medians[kind][s][size]);
        }
        for (int s = stDelete; s <= stRedo; ++s)
            for (auto [small, large] : pairs)
                growths[kind][s][small] = Median(roundGrowths[s][small]);
        std::fflush(stdout);
    }
    // The growth per 4x beside the plain kind's: in proportion to the count
    // it is 4, with the square 16.
    for (auto [small, large] : pairs) {
        std::printf("processor time, growth from %d to %d (in proportion: 4)\n", small, large);
        for (TKind kind : kinds) {
            const TKind peer = PeerOf(kind);
            std::printf("  %-11s", KindNames[kind]);
            for (int s = stDelete; s <= stRedo; ++s) {
                const double growth = growths[kind][s][small];
                std::printf("  %s %6.2f", StepNames[s], growth);
                if (kind != peer)
                    std::printf(" (%.2f of the %s')", growth / growths[peer][s][small], KindNames[peer]);
            }
            // The line first: a figure or goal is a line of its own.
            std::printf("\n");
            for (int s = stDelete; s <= stRedo; ++s) {
                const double growth = growths[kind][s][small];
                const std::string name = std::string(KindNames[kind]) + " " + StepNames[s] + " " +
                                         std::to_string(small) + "-" + std::to_string(large);
                Figure(name + ": growth", growth);
                if (kind == peer)
                    Goal(name + ": growth", growth, 6);
                else
                    Goal(name + ": growth / the " + KindNames[peer] + "' growth",
                         growth / growths[peer][s][small], 1.5);
            }
        }
    }
    std::printf("%d rounds, each one run of the largest size and more of the smaller; medians; %s\n", runs,
                LoadAverage().c_str());
    std::fflush(stdout);
    // Instructions are the same in every process: the first counts them.
    if (processes.ChildIndex() != 0 || countSizes.empty()) return 0;
    if (!HaveValgrind()) {
        std::printf("no valgrind: times only (apt-get install valgrind counts instructions)\n");
        return 0;
    }
    std::printf("instructions of one deletion (callgrind)\n%-11s", "kind");
    for (int size : countSizes)
        std::printf(" %14d", size);
    std::printf("   growth per 4x\n");
    for (TKind kind : kinds) {
        std::map<int, double> counted;
        std::printf("%-11s", KindNames[kind]);
        for (int size : countSizes) {
            counted[size] = CountDeletion(kind, size);
            if (counted[size] < 0) {
                std::fprintf(stderr, "\n%s %d: the counted deletion failed\n", KindNames[kind], size);
                return 1;
            }
            std::printf(" %14.0f", counted[size]);
            std::fflush(stdout);
        }
        std::vector<double> growths;
        for (auto [small, large] : PairsOf(countSizes)) {
            growths.push_back(counted[large] / std::max(counted[small], 1.0));
            std::printf("   %d-%d %.2f", small, large, growths.back());
        }
        // The same in every process, so judged here: in proportion to the
        // count 4, with the square 16.
        const bool met = std::all_of(growths.begin(), growths.end(), [](double G) { return G <= 6; });
        std::printf("   at most 6: %s\n", met ? "met" : "NOT met");
        for (int size : countSizes)
            Figure(std::string(KindNames[kind]) + " " + std::to_string(size) +
                       ": instructions of the deletion",
                   counted[size]);
    }
    return 0;
}
