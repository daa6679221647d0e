// Qt's text box beside the instruction box, and the layout and text reads
// of the box's own toolkit widget.
#include "bench/gui/QtInstructionPeer.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextEdit>

void LayOutTextBox(QWidget* Box) {
    auto* edit = static_cast<QTextEdit*>(Box);
    benchmark::DoNotOptimize(edit->document()->documentLayout()->documentSize());
}

std::u16string TextBoxText(QWidget* Box) {
    return static_cast<QTextEdit*>(Box)->toPlainText().toStdU16String();
}

struct TQtTextBoxPeer::TImpl {
    QTextEdit Edit;
    QString Prepared;
};

TQtTextBoxPeer::TQtTextBoxPeer() : FImpl(std::make_unique<TImpl>()) {
    FImpl->Edit.resize(540, 460);
    FImpl->Edit.setReadOnly(true);
}

TQtTextBoxPeer::~TQtTextBoxPeer() = default;

void TQtTextBoxPeer::Prepare(const std::u16string& Text) {
    FImpl->Prepared = QString::fromStdU16String(Text);
}

void TQtTextBoxPeer::Show() {
    FImpl->Edit.setPlainText(FImpl->Prepared);
    LayOutTextBox(&FImpl->Edit);
}

std::u16string TQtTextBoxPeer::Text() const {
    return FImpl->Edit.toPlainText().toStdU16String();
}
