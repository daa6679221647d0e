// The editor in a shown 600 x 400 window beside an editable Qt text edit of
// the same size, in one run on the same paragraphs of Latin and Cyrillic
// text: one character typed, Enter and Backspace in the middle of the
// middle paragraph of 10^3, 10^4 and 10^5 paragraphs, each with the
// re-format and the paint of what each side's edit invalidated. Every
// repetition undoes its edit, so the document keeps its size, and both
// must agree on the paragraph count and the edited paragraphs. Prints the medians and the ratio
// editor / Qt, then the same over several processes (median and range);
// exits with 1 when they disagree.
//
//   bench_richtext_typing [--runs N] [--sizes N,N,...] [--processes N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "QtEditPeer.h"
#include "ReportText.h"
#include "bench/BenchRuns.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/text/RVUni.h"

namespace {

constexpr int Width = 600;
constexpr int Height = 400;
// The typed letter: a Cyrillic "zhe", which reaches the editor as the
// keyboard's code page byte.
constexpr char16_t Typed = u'\u0436';
constexpr unsigned char TypedAnsi = 0xE6;

// The report's paragraphs as plain text, one to three lines in the window.
std::vector<std::u16string> Paragraphs(int Count) {
    std::vector<std::u16string> out;
    out.reserve(size_t(Count));
    for (const TReportParagraph& para : MakeReport(Count, 11)) {
        std::u16string text;
        for (const TReportRun& run : para.Runs)
            text += run.Text;
        out.push_back(std::move(text));
    }
    return out;
}

enum TOperation { opType, opEnter, opBackspace, OperationCount };
const char* const OperationNames[] = {"type a character", "Enter", "Backspace"};

// The editor in its form, with the same paragraphs, one text item each.
class TEditorSide {
public:
    explicit TEditorSide(const std::vector<std::u16string>& Text) : FStyle(nullptr), FForm(nullptr) {
        FStyle.TextStyles().GetItem(0)->Unicode = true;
        FForm.SetBounds(0, 0, Width, Height);
        FEditor = new TZoroZudoEdit(&FForm);
        FEditor->SetParent(&FForm);
        FEditor->SetAlign(TAlign::alClient);
        FEditor->SetStyle(&FStyle);
        for (const std::u16string& p : Text)
            Data().AddWideTextTag(p, 0, 0, 0);
        FForm.Show();
        FEditor->FormatDocument();
        FEditor->SetFocus();
        Settle();
    }
    TRVEditRVData& Data() const { return *FEditor->EditData(); }
    void PlaceCaret(int Paragraph, int Offset) {
        // One item a paragraph: the item's offsets count from 1.
        Data().SetCaretAt(Paragraph, Offset + 1);
        Settle();
    }
    double Run(TOperation Op) {
        const double start = NowMs();
        switch (Op) {
        case opType:
            FEditor->Perform(WM_CHAR, TypedAnsi, 0);
            break;
        case opEnter:
            FEditor->Perform(WM_KEYDOWN, VK_RETURN, 0);
            break;
        default:
            FEditor->Perform(WM_KEYDOWN, VK_BACK, 0);
            break;
        }
        // What the key left to paint, painted; the key invalidates what it
        // changed (Enter has painted its lines already).
        FEditor->Update();
        const double ms = NowMs() - start;
        Settle();
        return ms;
    }
    void Undo() {
        FEditor->Undo();
        Settle();
    }
    int ParagraphCount() const {
        int count = 0;
        for (int i = 0; i < Data().ItemCount(); ++i)
            count += Data().IsParaStart(i);
        return count;
    }
    std::u16string CaretParagraph(int Before) const {
        int first = Data().GetFirstParaItem(Data().GetCaretItemNo());
        for (int i = 0; i < Before; ++i)
            first = Data().GetFirstParaItem(first - 1);
        std::u16string text;
        for (int i = first; i <= Data().GetParaEndItem(first); ++i)
            text += RVItemTextToWide(Data().GetItemText(i), Data().LiveItem(i).ItemOptions,
                                     Data().GetStyleCodePage(Data().GetItemStyle(i)));
        return text;
    }

private:
    void Settle() { Application->ProcessMessages(); }

    TRVStyle FStyle;
    TForm FForm;
    TZoroZudoEdit* FEditor;
};

// Both hold the same paragraphs around the caret; the first difference is
// printed.
bool Agree(const TEditorSide& Editor, const TQtEditPeer& Qt, const char* When) {
    bool same = Editor.ParagraphCount() == Qt.ParagraphCount();
    if (!same)
        std::fprintf(stderr, "%s: %d paragraphs in the editor, %d in Qt\n", When, Editor.ParagraphCount(),
                     Qt.ParagraphCount());
    for (int before = 0; before < 2 && same; ++before) {
        if (Editor.CaretParagraph(before) == Qt.CaretParagraph(before)) continue;
        std::fprintf(stderr, "%s: paragraph -%d differs:\n  editor \"%s\"\n  Qt     \"%s\"\n", When, before,
                     WideToUtf8(Editor.CaretParagraph(before)).c_str(),
                     WideToUtf8(Qt.CaretParagraph(before)).c_str());
        same = false;
    }
    return same;
}

struct TPoint2 {
    std::vector<double> Editor, Qt;
};

bool RunSize(int Size, int Runs, TPoint2 (&Points)[OperationCount]) {
    const std::vector<std::u16string> text = Paragraphs(Size);
    const int paragraph = Size / 2;
    const int offset = int(text[size_t(paragraph)].size() / 2);
    TEditorSide editor(text);
    auto qt = MakeQtEditPeer(Width, Height);
    qt->Open(text);
    editor.PlaceCaret(paragraph, offset);
    qt->PlaceCaret(paragraph, offset);
    if (!Agree(editor, *qt, "opened")) return false;
    for (int op = 0; op < OperationCount; ++op) {
        for (int r = 0; r < Runs; ++r) {
            // Alternate which goes first, so both see the same load.
            auto runEditor = [&] { Points[op].Editor.push_back(editor.Run(TOperation(op))); };
            auto runQt = [&] {
                Points[op].Qt.push_back(op == opType    ? qt->Type(Typed)
                                        : op == opEnter ? qt->Enter()
                                                        : qt->Backspace());
            };
            if (r % 2) {
                runQt();
                runEditor();
            } else {
                runEditor();
                runQt();
            }
            if (r == 0 || r == Runs - 1) {
                if (!Agree(editor, *qt, OperationNames[op])) return false;
            }
            editor.Undo();
            qt->Undo();
            editor.PlaceCaret(paragraph, offset);
            qt->PlaceCaret(paragraph, offset);
            if (r == 0 || r == Runs - 1) {
                if (editor.Data().ItemCount() != Size || !Agree(editor, *qt, "undone")) {
                    std::fprintf(stderr, "the undo did not restore %d paragraphs\n", Size);
                    return false;
                }
            }
        }
    }
    AnsiString broken = CheckEditInvariants(editor.Data());
    if (!broken.empty()) {
        std::fprintf(stderr, "the editing data is not sound: %s\n", broken.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    TBenchProcesses processes(argc, argv);
    int runs = 51;
    std::vector<int> sizes = {1000, 10000, 100000};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            sizes.clear();
            for (const char* p = argv[++i]; *p;) {
                char* end;
                sizes.push_back(int(std::strtol(p, &end, 10)));
                p = *end ? end + 1 : end;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--sizes N,N,...] [--processes N]\n", argv[0]);
            return 2;
        }
    }
    if (!processes.IsChild()) return processes.Run();
    Application->Initialize();
    std::printf("%-10s %-18s %10s %10s %7s %7s\n", "paragraphs", "edit (ms, median)", "editor", "QTextEdit",
                "ratio", "< 2 ms");
    bool agreed = true;
    for (int size : sizes) {
        TPoint2 points[OperationCount];
        if (!RunSize(size, runs, points)) {
            agreed = false;
            continue;
        }
        for (int op = 0; op < OperationCount; ++op) {
            const double e = Median(points[op].Editor), q = Median(points[op].Qt);
            std::printf("%-10d %-18s %10.3f %10.3f %7.2f %7s\n", size, OperationNames[op], e, q, e / q,
                        e < 2.0 ? "yes" : "no");
            const std::string name = std::to_string(size) + " paragraphs, " + OperationNames[op];
            Figure(name + ": editor ms", e);
            Figure(name + ": QTextEdit ms", q);
            Figure(name + ": editor/QTextEdit", e / q);
        }
        std::fflush(stdout);
    }
    return agreed ? 0 : 1;
}
