// The HTML import benchmarks' peer: a fresh text document, setHtml and its
// first layout, timed together or apart.
#include "QtHtmlPeer.h"

#include <QAbstractTextDocumentLayout>
#include <QString>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <malloc.h>
#include <memory>

#include "bench/BenchRuns.h"

// Every function here builds a fresh document with undo off, so no document state carries over
// between calls, and starts its clock before construction, so that and the decoding count. Setting
// the width is followed by a request for the document size, which makes Qt finish the layout
// inside the timing. Plain text and table size are gathered only after the clock has been read.
double QtSetHtmlAndLayOut(const std::string& Utf8Html, int Width, std::string& PlainText) {
    const double start = NowMs();
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setHtml(QString::fromStdString(Utf8Html));
    document->setTextWidth(Width);
    document->documentLayout()->documentSize();
    const double ms = NowMs() - start;
    PlainText = document->toPlainText().toStdString();
    return ms;
}

double QtSetHtml(const std::string& Utf8Html, std::string& PlainText, int& Rows, int& Cols) {
    const double start = NowMs();
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setHtml(QString::fromStdString(Utf8Html));
    const double ms = NowMs() - start;
    PlainText = document->toPlainText().toStdString();
    // Both stay 0 without a table. Only direct children of the root frame are searched, so a table
    // nested in another frame isn't counted.
    Rows = Cols = 0;
    for (QTextFrame* frame : document->rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            Rows = table->rows();
            Cols = table->columns();
            break;
        }
    return ms;
}

TQtHtmlPhases QtSetHtmlAndLayOutPhases(const std::string& Utf8Html, int Width, bool GiveBack) {
    TQtHtmlPhases phases;
    long faults = PageFaults();
    double cpu = ThreadCpuMs(), start = NowMs();
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setHtml(QString::fromStdString(Utf8Html));
    phases.ReadMs = NowMs() - start;
    phases.ReadCpuMs = ThreadCpuMs() - cpu;
    phases.ReadFaults = PageFaults() - faults;
    if (GiveBack) malloc_trim(0);
    // Fresh baselines after the trim keep its own cost out of both phases, while faults from
    // touching returned pages again fall to the layout.
    faults = PageFaults();
    cpu = ThreadCpuMs();
    start = NowMs();
    document->setTextWidth(Width);
    document->documentLayout()->documentSize();
    phases.LayOutMs = NowMs() - start;
    phases.LayOutCpuMs = ThreadCpuMs() - cpu;
    phases.LayOutFaults = PageFaults() - faults;
    return phases;
}
