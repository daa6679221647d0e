// The report in a read-only QTextEdit: the HTML parsed by QTextDocument,
// laid out and painted.
#include "QtReportPeer.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>

namespace {
class TPeer : public TQtReportPeer {
public:
    TPeer(int Width, int Height) {
        FEdit.setReadOnly(true);
        FEdit.resize(Width, Height);
    }
    // Only a hidden box is shown and waited for, so later calls go straight to painting.
    void Show(const std::string& Html) override {
        FEdit.setHtml(QString::fromStdString(Html));
        if (!FEdit.isVisible()) {
            FEdit.show();
            (void)QTest::qWaitForWindowExposed(&FEdit);
        }
        // repaint() paints before it returns, where update() would only queue the work, so a
        // caller's clock covers the painting.
        FEdit.viewport()->repaint();
    }
    std::string PlainText() const override { return FEdit.toPlainText().toStdString(); }
    // Hiding keeps the document, so PlainText still answers afterwards.
    void Close() override { FEdit.hide(); }

private:
    QTextEdit FEdit;
};
} // namespace

std::unique_ptr<TQtReportPeer> MakeQtReportPeer(int Width, int Height) {
    return std::make_unique<TPeer>(Width, Height);
}
