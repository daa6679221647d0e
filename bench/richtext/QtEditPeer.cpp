// An editable Qt text edit timed like the editor: each edit goes through
// its text cursor, and the whole edit is painted before the clock stops.
#include "QtEditPeer.h"

#include "BenchDocument.h"

#include <QApplication>
#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

class TPeer : public TQtEditPeer {
public:
    TPeer(int Width, int Height) : FWidth(Width), FHeight(Height) {}

    void Open(const std::vector<std::u16string>& Paragraphs) override {
        std::u16string all;
        for (const std::u16string& p : Paragraphs) {
            if (!all.empty()) all += u'\n';
            all += p;
        }
        FEdit = std::make_unique<QTextEdit>();
        FEdit->setFont(QFont("Arial", 10));
        FEdit->resize(FWidth, FHeight);
        FEdit->setPlainText(QString::fromUtf16(all.data(), qsizetype(all.size())));
        FEdit->show();
        FEdit->activateWindow();
        FEdit->setFocus();
        Settle();
    }
    void PlaceCaret(int Paragraph, int Offset) override {
        QTextCursor c(FEdit->document()->findBlockByNumber(Paragraph));
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, Offset);
        FEdit->setTextCursor(c);
        FEdit->ensureCursorVisible();
        Settle();
    }
    double Type(char16_t Ch) override {
        return Timed([&](QTextCursor& c) { c.insertText(QString(QChar(Ch))); });
    }
    double Enter() override {
        return Timed([](QTextCursor& c) { c.insertBlock(); });
    }
    double Backspace() override {
        return Timed([](QTextCursor& c) { c.deletePreviousChar(); });
    }
    void Undo() override {
        FEdit->undo();
        Settle();
    }
    int ParagraphCount() const override { return FEdit->document()->blockCount(); }
    std::u16string CaretParagraph(int Before) const override {
        QTextBlock b = FEdit->textCursor().block();
        for (int i = 0; i < Before; ++i)
            b = b.previous();
        QString text = b.text();
        return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    }

private:
    // The edit through the widget's cursor, then the paints it left pending
    // done at once, as the layer's Update does them for the editor: each
    // side paints what its edit invalidated.
    template <class F> double Timed(F Edit) {
        const double start = NowMs();
        QTextCursor c = FEdit->textCursor();
        Edit(c);
        FEdit->setTextCursor(c);
        QCoreApplication::sendPostedEvents(FEdit->window(), QEvent::UpdateRequest);
        const double ms = NowMs() - start;
        Settle();
        return ms;
    }
    // Whatever the edit left for later runs outside the clock.
    void Settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    int FWidth, FHeight;
    std::unique_ptr<QTextEdit> FEdit;
};

} // namespace

std::unique_ptr<TQtEditPeer> MakeQtEditPeer(int Width, int Height) {
    return std::make_unique<TPeer>(Width, Height);
}
