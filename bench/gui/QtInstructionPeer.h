// Qt's own text box, the peer the instruction window's rich-text box is
// measured against, and the reads of the box's laid-out text that need the
// toolkit; the benchmark itself stays free of Qt.
#pragma once

#include <memory>
#include <string>

class QWidget;

// Lays out the document of a toolkit text box (the rich-text box's widget).
void LayOutTextBox(QWidget* Box);
// The plain text a toolkit text box shows.
std::u16string TextBoxText(QWidget* Box);

// A read-only Qt text box of the instruction box's size.
class TQtTextBoxPeer {
public:
    TQtTextBoxPeer();
    ~TQtTextBoxPeer();
    // Takes the text in the toolkit's string, outside the timed part.
    void Prepare(const std::u16string& Text);
    // Shows the prepared text, laid out.
    void Show();
    std::u16string Text() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
