// Qt's text box beside the instruction box, and the layout and text reads
// of the box's own toolkit widget.
#include "bench/gui/QtInstructionPeer.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <stdexcept>

namespace {
// Both text reads below pass through here, so a zero-width space held by only one of the boxes
// doesn't count as a difference: "a", U+200B, "b" compares as "ab".
std::u16string WithoutZeroWidthSpaces(QString Text) {
    Text.remove(QChar(0x200B));
    return Text.toStdU16String();
}
} // namespace

void LayOutTextBox(QWidget* Box) {
    auto* edit = static_cast<QTextEdit*>(Box);
    // Qt lays a long document out lazily; asking for its full size forces the layout to finish, so
    // the caller's clock covers all of it.
    benchmark::DoNotOptimize(edit->document()->documentLayout()->documentSize());
}

std::u16string TextBoxText(QWidget* Box) {
    return WithoutZeroWidthSpaces(static_cast<QTextEdit*>(Box)->toPlainText());
}

// Bold pieces are joined with no separator between fragments or blocks, so two boxes that split
// the same bold text differently still compare equal.
std::u16string TextBoxBoldText(QWidget* Box) {
    QString bold;
    const QTextDocument* doc = static_cast<QTextEdit*>(Box)->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold) bold += it.fragment().text();
    return WithoutZeroWidthSpaces(bold);
}

struct TQtTextBoxPeer::TImpl {
    QTextEdit Edit;
};

TQtTextBoxPeer::TQtTextBoxPeer() : FImpl(std::make_unique<TImpl>()) {
    // The same size as the rich-text box in TBox, so that both wrap lines to a like width.
    FImpl->Edit.resize(540, 460);
    FImpl->Edit.setReadOnly(true);
    FImpl->Edit.show();
}

// Defaulted here because unique_ptr needs the complete TImpl to delete it.
TQtTextBoxPeer::~TQtTextBoxPeer() = default;

void TQtTextBoxPeer::ShowFile(const std::string& FileName, TFormat Format) {
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + FileName);
    const QByteArray bytes = file.readAll();
    if (Format == TFormat::Html) {
        FImpl->Edit.setHtml(QString::fromUtf8(bytes));
    } else {
        QStringDecoder decode("windows-1251");
        FImpl->Edit.setPlainText(decode(bytes));
    }
    LayOutTextBox(&FImpl->Edit);
}

QWidget* TQtTextBoxPeer::Box() const {
    return &FImpl->Edit;
}
