// The table benchmark's peer: the table built through Qt's text document
// API and laid out by its own layout, timed apart from the building.
#include "QtTablePeer.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "bench/BenchRuns.h"

namespace {

// Builds the whole table in a QTextDocument once, in the constructor, so the clock in LayOut
// covers layout work alone. LayOut can then be called repeatedly with different widths on the same
// document, and Height reads the size of the layout that results. The table's width is 100
// percent, so its columns follow the width given to LayOut.
class TQtPeer : public TQtTablePeer {
public:
    explicit TQtPeer(const std::vector<std::vector<std::u16string>>& Texts) {
        FDocument.setUndoRedoEnabled(false);
        FDocument.setDocumentMargin(0);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(13);
        font.setKerning(false);
        FDocument.setDefaultFont(font);
        FDocument.setPageSize(QSizeF(0, 0));
        QTextCursor cursor(&FDocument);
        QTextTableFormat format;
        format.setCellPadding(1);
        format.setCellSpacing(2);
        format.setBorder(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        // The first row sets the column count, so each row needs at least that many cells; no rows
        // gives 0 by 0.
        int rows = int(Texts.size()), cols = rows ? int(Texts[0].size()) : 0;
        QTextTable* table = cursor.insertTable(rows, cols, format);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                const std::u16string& text = Texts[std::size_t(r)][std::size_t(c)];
                cell.insertText(QString::fromUtf16(text.data(), qsizetype(text.size())));
            }
        FCells = int64_t(rows) * cols;
    }

    double LayOut(int Width) override {
        double start = NowMs();
        FDocument.setTextWidth(Width);
        // Marking all the text dirty asks for a full layout even when Width repeats.
        FDocument.markContentsDirty(0, FDocument.characterCount());
        // The size is discarded: asking for it makes Qt finish the layout before the clock stops.
        FDocument.documentLayout()->documentSize();
        return NowMs() - start;
    }
    // The cast drops the fraction: 812.6 gives 812.
    int64_t Height() override { return int64_t(FDocument.documentLayout()->documentSize().height()); }
    int64_t Cells() override { return FCells; }

private:
    QTextDocument FDocument;
    int64_t FCells = 0;
};

} // namespace

std::unique_ptr<TQtTablePeer> MakeQtTablePeer(const std::vector<std::vector<std::u16string>>& Texts) {
    if (!QGuiApplication::instance()) {
        // QGuiApplication keeps references to argc and argv, so they must outlive this call.
        static int argc = 1;
        static char name[] = "bench_table";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    return std::make_unique<TQtPeer>(Texts);
}
