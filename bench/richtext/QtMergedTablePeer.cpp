// The merged tables benchmark's peer: the table built through Qt's text
// document API, merged with its own merge, written with toHtml and read
// with setHtml, each timed apart from the building.
#include "QtMergedTablePeer.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "bench/BenchRuns.h"

namespace {

void EnsureApplication() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "bench_merged_tables";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

QTextTable* FirstTable(QTextDocument& Document) {
    for (QTextFrame* frame : Document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
    return nullptr;
}

} // namespace

TQtMergedTableRun QtWriteAndReadMergedTable(int Side) {
    EnsureApplication();
    TQtMergedTableRun run;
    QTextDocument source;
    source.setUndoRedoEnabled(false);
    QTextCursor cursor(&source);
    QTextTable* table = cursor.insertTable(Side, Side);
    table->mergeCells(0, 0, Side, Side);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("all"));
    double start = NowMs();
    const QString html = source.toHtml();
    run.WriteMs = NowMs() - start;
    run.HtmlBytes = std::size_t(html.size());
    QTextDocument copy;
    copy.setUndoRedoEnabled(false);
    start = NowMs();
    copy.setHtml(html);
    run.ReadMs = NowMs() - start;
    if (QTextTable* read = FirstTable(copy)) {
        run.Rows = read->rows();
        run.Cols = read->columns();
        QTextTableCell first = read->cellAt(0, 0);
        run.RowSpan = first.rowSpan();
        run.ColSpan = first.columnSpan();
    }
    return run;
}
