// The HTML import benchmark's peer: a fresh text document, setHtml and its
// first layout, timed together.
#include "QtHtmlPeer.h"

#include <QAbstractTextDocumentLayout>
#include <QString>
#include <QTextDocument>

#include <memory>

#include "bench/BenchRuns.h"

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
