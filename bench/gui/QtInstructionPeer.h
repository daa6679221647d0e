// Qt's own text box, the peer the instruction window's rich-text box is
// measured against, and the reads of the box's laid-out text that need the
// toolkit; the benchmark itself stays free of Qt.
#pragma once

#include <memory>
#include <string>

class QWidget;

// Lays out the whole document of a shown toolkit text box (the rich-text
// box's widget); a box never shown lays out nothing.
void LayOutTextBox(QWidget* Box);
// The plain text a toolkit text box shows, and the part of it shown bold;
// zero-width spaces are left out, as the rich-text box adds them to long
// unbreakable stretches.
std::u16string TextBoxText(QWidget* Box);
std::u16string TextBoxBoldText(QWidget* Box);

// A shown, read-only Qt text box of the instruction box's size.
class TQtTextBoxPeer {
public:
    enum class TFormat { Plain1251, Html };
    TQtTextBoxPeer();
    ~TQtTextBoxPeer();
    // Reads the file, converts it (plain text from code page 1251, or HTML
    // in UTF-8) and shows it laid out.
    void ShowFile(const std::string& FileName, TFormat Format);
    QWidget* Box() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
