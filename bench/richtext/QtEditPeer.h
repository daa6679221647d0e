// The typing benchmark's peer: an editable Qt text edit holding the same
// paragraphs in a window of the same size, edited through its text cursor,
// behind an interface without Qt types.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TQtEditPeer {
public:
    virtual ~TQtEditPeer() = default;
    // Shown with one paragraph each, laid out and painted.
    virtual void Open(const std::vector<std::u16string>& Paragraphs) = 0;
    // The caret at Offset characters into Paragraph, scrolled into view.
    virtual void PlaceCaret(int Paragraph, int Offset) = 0;
    // Each edit answers milliseconds, the window painted when it returns.
    virtual double Type(char16_t Ch) = 0;
    virtual double Enter() = 0;
    virtual double Backspace() = 0;
    virtual void Undo() = 0;
    virtual int ParagraphCount() const = 0;
    // The caret's paragraph (Before = 0) or one before it.
    virtual std::u16string CaretParagraph(int Before) const = 0;
};

std::unique_ptr<TQtEditPeer> MakeQtEditPeer(int Width, int Height);
