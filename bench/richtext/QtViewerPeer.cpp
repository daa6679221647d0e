// A read-only Qt text edit timed like the viewer: shown with the text,
// scrolled to the end, resized, each step painted before the clock stops.
#include "QtViewerPeer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include "BenchDocument.h"

namespace {

class TPeer : public TQtViewerPeer {
public:
    TPeer(int Width, int Height) : FWidth(Width), FHeight(Height) {}
    double OpenAndPaint(const std::u16string& Text) override {
        const double start = NowMs();
        FEdit = std::make_unique<QTextEdit>();
        FEdit->setReadOnly(true);
        FEdit->setFont(QFont("Arial", 10));
        FEdit->resize(FWidth, FHeight);
        FEdit->setPlainText(QString::fromUtf16(Text.data(), qsizetype(Text.size())));
        FEdit->show();
        FEdit->viewport()->repaint();
        QApplication::processEvents();
        return NowMs() - start;
    }
    double ScrollToEndAndPaint() override {
        const double start = NowMs();
        // Qt lays a long text out in the background: the scroll bar's
        // maximum is the end of what is laid out so far. Moving the cursor
        // to the end lays the text out to there, as the End key does.
        FEdit->moveCursor(QTextCursor::End);
        QScrollBar* bar = FEdit->verticalScrollBar();
        bar->setValue(bar->maximum());
        FEdit->viewport()->repaint();
        QApplication::processEvents();
        return NowMs() - start;
    }
    void FinishLayout() override {
        // Moving the cursor to the end lays the text out to there.
        FEdit->moveCursor(QTextCursor::End);
        FEdit->moveCursor(QTextCursor::Start);
        FEdit->verticalScrollBar()->setValue(0);
        FEdit->viewport()->repaint();
        QApplication::processEvents();
    }
    double ResizeAndPaint(int Width, int Height) override {
        const double start = NowMs();
        FEdit->resize(Width, Height);
        QApplication::processEvents();
        FEdit->viewport()->repaint();
        QApplication::processEvents();
        return NowMs() - start;
    }
    bool ShowsLastLine() const override {
        const QTextDocument* document = FEdit->document();
        const QTextBlock last = document->lastBlock();
        const QTextLayout* layout = last.layout();
        if (!layout || layout->lineCount() == 0) return false;
        const qreal top = document->documentLayout()->blockBoundingRect(last).top();
        const qreal bottom = top + layout->lineAt(layout->lineCount() - 1).rect().bottom();
        const int offset = FEdit->verticalScrollBar()->value();
        return bottom > offset && bottom <= offset + FEdit->viewport()->height();
    }
    void Close() override { FEdit.reset(); }

private:
    int FWidth, FHeight;
    std::unique_ptr<QTextEdit> FEdit;
};

} // namespace

std::unique_ptr<TQtViewerPeer> MakeQtViewerPeer(int Width, int Height) {
    return std::make_unique<TPeer>(Width, Height);
}
