// Pasting a report-like RTF of about 1 MB into the middle of an editor of
// 10^4 paragraphs in a shown 600 x 400 window, through the editor's paste
// from the clipboard: the reading, the placing with its undo record, the
// format and the paint. Every repetition is undone, and the undo must give
// back the paragraphs. Prints the median and whether it is under 0.5 s;
// exits with 1 when the pasted words or the undo are wrong.
//
//   bench_richtext_paste [--runs N] [--paragraphs N] [--bytes N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "ReportText.h"
#include "RtfBenchFiles.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/testing/MemoryClipboard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/text/RVUni.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/import/RVRTFEditInsertion.h"

namespace {

// The document's words, in order, as UTF-8.
std::vector<std::string> Words(TRVEditRVData& Data, int First, int Last) {
    std::string text;
    for (int i = First; i <= Last; ++i) {
        if (Data.LiveItem(i).StyleNo < 0) {
            text += ' ';
            continue;
        }
        text += WideToUtf8(RVItemTextToWide(Data.GetItemText(i), Data.LiveItem(i).ItemOptions,
                                            Data.GetStyleCodePage(Data.GetItemStyle(i))));
        text += ' ';
    }
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(" \t", at);
        if (end == std::string::npos) end = text.size();
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 11, paragraphs = 10000;
    size_t bytes = 1 << 20;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--paragraphs") && i + 1 < argc)
            paragraphs = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--bytes") && i + 1 < argc)
            bytes = size_t(std::max(1, std::atoi(argv[++i])));
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--paragraphs N] [--bytes N]\n", argv[0]);
            return 2;
        }
    }
    Application->Initialize();
    RegisterRTFInsertion();
    RegisterClipboardFormats();
    TMemoryClipboard clipboard;

    TRVStyle style(nullptr);
    style.TextStyles().GetItem(0)->Unicode = true;
    TForm form(nullptr);
    form.SetBounds(0, 0, 600, 400);
    auto* editor = new TZoroZudoEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(TAlign::alClient);
    editor->SetStyle(&style);
    // Read in Unicode, as text of every script may come.
    editor->RTFReadProperties();
    TRVEditRVData& data = *editor->EditData();
    for (const TReportParagraph& para : MakeReport(paragraphs, 11)) {
        std::u16string text;
        for (const TReportRun& run : para.Runs)
            text += run.Text;
        data.AddWideTextTag(text, 0, 0, 0);
    }
    form.Show();
    editor->FormatDocument();
    editor->SetFocus();
    Application->ProcessMessages();

    const TRtfBenchFile file = MakeRtfBenchText(bytes);
    TClipboard* cb = Clipboard();
    cb->Open();
    cb->SetBlock(ClipboardFormatRTF, TBytes(file.Rtf.begin(), file.Rtf.end()));
    cb->Close();

    const int middle = paragraphs / 2;
    std::vector<double> times;
    bool sound = true;
    for (int r = 0; r < runs && sound; ++r) {
        // At the start of the middle paragraph, so the pasted words stand apart.
        data.SetCaretAt(middle, 1);
        const int before = data.ItemCount();
        const double start = NowMs();
        editor->Paste();
        Application->ProcessMessages();
        times.push_back(NowMs() - start);
        if (r == 0) {
            const int pasted = data.ItemCount() - before;
            std::vector<std::string> words = Words(data, middle, middle + pasted);
            // The middle paragraph's own first item joined the last pasted one.
            words.resize(std::min(words.size(), file.Words.size()));
            if (words != file.Words) {
                std::fprintf(stderr, "the pasted words differ from the file's (%zu of %zu read)\n",
                             words.size(), file.Words.size());
                sound = false;
            }
            AnsiString broken = CheckEditInvariants(data);
            if (!broken.empty()) {
                std::fprintf(stderr, "the editing data is not sound: %s\n", broken.c_str());
                sound = false;
            }
        }
        editor->Undo();
        Application->ProcessMessages();
        if (data.ItemCount() != before) {
            std::fprintf(stderr, "the undo left %d items of %d\n", data.ItemCount(), before);
            sound = false;
        }
    }
    if (!sound) return 1;
    const double median = Median(times);
    std::printf("paste of %zu bytes of RTF into %d paragraphs: %.1f ms (median of %d), under 500 ms: %s\n",
                file.Rtf.size(), paragraphs, median, runs, median < 500 ? "yes" : "no");
    return 0;
}
