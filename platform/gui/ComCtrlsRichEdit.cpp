// The read-only rich-text box on a Qt text edit: a document the RTF reader
// made, shown paragraph by paragraph with breaks added to long unbreakable
// stretches (and left out of copies), files loaded, and the plain lines.
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/QtSupport_p.h"
#include "platform/gui/StdCtrls_p.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"

namespace {
constexpr int DefaultRichEditWidth = 185;
constexpr int DefaultRichEditHeight = 89;

// Where the toolkit's layout may break a line it looks ahead to the next
// break opportunity, and where none falls within the line it looks again
// breaking anywhere; on a stretch without one (a long run of letters or of
// "?", or runs changing the format between letters) every line looks to the
// stretch's end, and showing grows with the square of the stretch. Inside a
// stretch longer than this, a zero-width space after each character offers
// the breaks that the layout takes there anyway, so each line looks ahead
// one character.
constexpr int MaxUnbrokenStretch = 256;
constexpr QChar AddedBreak(0x200B);

// The box's text edit: it knows where it added breaks, and copies and drags
// the text without them.
class TRichTextBox : public QTextEdit {
public:
    // Document positions of the added breaks, ascending.
    std::vector<int> AddedBreaks;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        const QTextCursor selection = textCursor();
        const int from = selection.selectionStart(), to = selection.selectionEnd();
        const auto first = std::lower_bound(AddedBreaks.begin(), AddedBreaks.end(), from);
        const auto last = std::lower_bound(first, AddedBreaks.end(), to);
        if (first == last) return QTextEdit::createMimeDataFromSelection();
        QTextDocument copy;
        copy.setUndoRedoEnabled(false);
        QTextCursor into(&copy);
        into.insertFragment(selection.selection());
        // From the end, so that the positions before stay where they were.
        QTextCursor added(&copy);
        added.beginEditBlock();
        for (auto it = last; it != first;) {
            --it;
            added.setPosition(*it - from);
            added.setPosition(*it - from + 1, QTextCursor::KeepAnchor);
            added.removeSelectedText();
        }
        added.endEditBlock();
        const QTextDocumentFragment text(&copy);
        auto* data = new QMimeData;
        data->setHtml(text.toHtml());
        data->setText(text.toPlainText());
        return data;
    }
};

TRichTextBox* EditOf(const TCustomRichEdit* Edit) {
    return static_cast<TRichTextBox*>(Edit->Widget());
}

// The offsets in Text before which a break is added: each character
// boundary inside a stretch of more than MaxUnbrokenStretch units where the
// layout finds no break opportunity.
std::vector<int> AddedBreakOffsets(const QString& Text) {
    std::vector<int> offsets;
    if (Text.size() <= MaxUnbrokenStretch) return offsets;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, Text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, Text);
    for (qsizetype from = 0, to = lines.toNextBoundary(); to >= 0; from = to, to = lines.toNextBoundary()) {
        if (to - from <= MaxUnbrokenStretch) continue;
        characters.setPosition(from);
        for (qsizetype at = characters.toNextBoundary(); at > 0 && at < to; at = characters.toNextBoundary())
            offsets.push_back(int(at));
    }
    return offsets;
}

QTextCharFormat QtRunFormat(const TRtfRun& Run) {
    QTextCharFormat format;
    if (!Run.FontName.empty()) format.setFontFamilies({QtString(Run.FontName)});
    if (Run.FontSize > 0) format.setFontPointSize(Run.FontSize / 2.0);
    format.setFontWeight(Run.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(Run.Italic);
    format.setFontUnderline(Run.Underline);
    return format;
}

// Writes paragraphs and runs through a cursor, joining runs of one format,
// and paragraphs of one alignment between them, into one insertion: the
// toolkit makes the blocks of one insertion far faster than one by one.
class TTextWriter {
public:
    explicit TTextWriter(QTextCursor& Cursor) : FCursor(Cursor) {}
    // The position of the next character written.
    int Position() const { return FCursor.position() + int(FText.size()); }
    void Write(const QString& Text, const QTextCharFormat& Format) {
        if (FText.isEmpty() || Format != FFormat) {
            Flush();
            FFormat = Format;
        }
        FText += Text;
    }
    // The first paragraph is the document's first block.
    void NewParagraph(Qt::Alignment Alignment, bool First) {
        if (!First && Alignment == FAlignment && !FText.isEmpty()) {
            // A new block of the same format as the one it ends.
            FText += QChar::ParagraphSeparator;
            return;
        }
        Flush();
        QTextBlockFormat block;
        block.setAlignment(Alignment);
        if (First)
            FCursor.setBlockFormat(block);
        else
            FCursor.insertBlock(block);
        FAlignment = Alignment;
    }
    void Flush() {
        if (!FText.isEmpty()) FCursor.insertText(FText, FFormat);
        FText.clear();
    }

private:
    QTextCursor& FCursor;
    QString FText;
    QTextCharFormat FFormat;
    Qt::Alignment FAlignment;
};

// Writes the runs of a paragraph, with the breaks that long unbreakable
// stretches need; their positions go to AddedBreaks.
void WriteRuns(TTextWriter& Writer, const TRtfParagraph& Paragraph, std::vector<int>& AddedBreaks) {
    std::vector<QString> texts;
    QString whole;
    for (const TRtfRun& run : Paragraph.Runs) {
        QString text = QString::fromStdU16String(run.Text);
        // A line break inside the paragraph.
        text.replace(QChar('\n'), QChar::LineSeparator);
        whole += text;
        texts.push_back(std::move(text));
    }
    const std::vector<int> offsets = AddedBreakOffsets(whole);
    auto next = offsets.begin();
    int runStart = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString& text = texts[i];
        const int runEnd = runStart + int(text.size());
        if (next == offsets.end() || *next > runEnd) {
            Writer.Write(text, QtRunFormat(Paragraph.Runs[i]));
        } else {
            QString withBreaks;
            withBreaks.reserve(text.size() * 2);
            int copied = runStart;
            const int position = Writer.Position();
            for (; next != offsets.end() && *next <= runEnd; ++next) {
                withBreaks += QStringView(text).mid(copied - runStart, *next - copied);
                copied = *next;
                AddedBreaks.push_back(position + int(withBreaks.size()));
                withBreaks += AddedBreak;
            }
            withBreaks += QStringView(text).mid(copied - runStart);
            Writer.Write(withBreaks, QtRunFormat(Paragraph.Runs[i]));
        }
        runStart = runEnd;
    }
}

Qt::Alignment QtAlignment(TRtfAlignment Alignment) {
    switch (Alignment) {
    case TRtfAlignment::raCenter:
        return Qt::AlignHCenter;
    case TRtfAlignment::raRight:
        return Qt::AlignRight;
    case TRtfAlignment::raJustify:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

// A line of plain text as a paragraph, in the box's font.
TRtfParagraph PlainParagraph(std::string_view Line) {
    TRtfParagraph p;
    if (!Line.empty()) {
        TRtfRun run;
        run.Text = AnsiToWide(Line);
        run.FontSize = 0; // the box's own
        p.Runs.push_back(std::move(run));
    }
    return p;
}

// Plain text as a document: one paragraph a line.
TRtfDocument PlainDocument(const TStrings& Lines) {
    TRtfDocument doc;
    for (int i = 0; i < Lines.Count(); ++i)
        doc.Paragraphs.push_back(PlainParagraph(Lines.Strings(i)));
    return doc;
}

// The same from the bytes of a file, lines ended by CR LF, LF or CR, up to
// MaxParts paragraphs and runs.
TRtfDocument PlainDocument(std::string_view Bytes, std::size_t MaxParts) {
    TRtfDocument doc;
    std::size_t parts = 0;
    for (std::size_t start = 0; start < Bytes.size();) {
        std::size_t end = std::min(Bytes.find_first_of("\r\n", start), Bytes.size());
        TRtfParagraph p = PlainParagraph(Bytes.substr(start, end - start));
        parts += 1 + p.Runs.size();
        if (parts > MaxParts) {
            doc.Cut = TRtfCut::rcLength;
            break;
        }
        doc.Paragraphs.push_back(std::move(p));
        if (end + 1 < Bytes.size() && Bytes[end] == '\r' && Bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return doc;
}

} // namespace

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TWinControl(AOwner),
      FLines(std::make_unique<TControlStrings>([this](TControlStrings::TChange, int) { LinesChanged(); })) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, DefaultRichEditWidth, DefaultRichEditHeight);
}

TCustomRichEdit::~TCustomRichEdit() = default;

QWidget* TCustomRichEdit::CreateWidget() {
    auto* edit = new TRichTextBox();
    edit->setAcceptRichText(false);
    return edit;
}

void TCustomRichEdit::WidgetCreated() {
    QTextEdit* edit = EditOf(this);
    edit->setReadOnly(FReadOnly);
    edit->setTabChangesFocus(!WantTabs);
    edit->setLineWrapMode(FWordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    bool h = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
    bool v = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    ApplyControlColors(edit, this, true);
    ShowDocument();
}

void TCustomRichEdit::SetDocument(TRtfDocument Document) {
    FDocument = std::move(Document);
    {
        // Lines and Text follow the document's plain text.
        FSyncing = true;
        TScopeGuard end([this] { FSyncing = false; });
        FLines->Clear();
        AnsiString text;
        for (std::size_t i = 0; i < FDocument.Paragraphs.size(); ++i) {
            AnsiString line = WideToAnsi(FDocument.Paragraphs[i].Text());
            FLines->Add(line);
            if (i) text += "\r\n";
            text += line;
        }
        SetText(text);
    }
    ShowDocument();
}

void TCustomRichEdit::ShowDocument() {
    if (!HandleAllocated()) return;
    TRichTextBox* edit = EditOf(this);
    edit->AddedBreaks.clear();
    // The text goes into a document of its own, which the box then shows
    // from the start: written into the document shown, it was laid out bit
    // by bit as it went in, and the box's cursor moved back over all of it.
    // One edit block makes the blocks at once.
    const QPointer<QTextDocument> old = edit->document();
    auto* doc = new QTextDocument(edit);
    doc->setDefaultTextOption(old->defaultTextOption());
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(QtFont(Font()));
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    TTextWriter writer(cursor);
    bool first = true;
    for (const TRtfParagraph& p : FDocument.Paragraphs) {
        writer.NewParagraph(QtAlignment(p.Alignment), first);
        first = false;
        WriteRuns(writer, p, edit->AddedBreaks);
    }
    writer.Flush();
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(true);
    // Laid out first without a scroll bar, a document longer than the box
    // would be laid out again once the bar shows; a short one is laid out
    // again as the bar goes, which costs little.
    const bool barAsNeeded = edit->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    if (barAsNeeded) edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setDocument(doc);
    if (barAsNeeded) edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The first document is the toolkit's to free; the later ones are ours.
    if (old && old->parent() == edit) delete old.data();
}

void TCustomRichEdit::LoadFromFile(const AnsiString& FileName, const TRichEditLimits& Limits) {
    const std::string bytes = ReadRegularFile(FileName, Limits.MaxSize);
    if (!PlainText) {
        try {
            SetDocument(ReadRtf(bytes, Limits.MaxParts));
            return;
        } catch (const ERtfError&) {
            // Not rich text: shown as the plain text it is.
        }
    }
    SetDocument(PlainDocument(bytes, Limits.MaxParts));
}

void TCustomRichEdit::LinesChanged() {
    if (FSyncing) return;
    TStringList copy;
    copy.Assign(FLines.get());
    SetDocument(PlainDocument(copy));
}

void TCustomRichEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        if (!FSyncing) {
            TStringList lines;
            lines.SetText(Text());
            SetDocument(PlainDocument(lines));
        }
        break;
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        if (WantReturns) Message.Result |= DLGC_WANTALLKEYS;
        if (WantTabs) Message.Result |= DLGC_WANTTAB;
        return;
    case WM_COPY:
        EditOf(this)->copy();
        return;
    default:
        break;
    }
    TWinControl::Dispatch(Message);
    FollowControlColors(this, Message.Msg, true);
    if (Message.Msg == CM_FONTCHANGED) ShowDocument();
}

void TCustomRichEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    if (HandleAllocated()) EditOf(this)->setReadOnly(Value);
}

void TCustomRichEdit::SetScrollBars(TScrollStyle Value) {
    FScrollBars = Value;
    if (HandleAllocated()) WidgetCreated();
}

void TCustomRichEdit::SetWordWrap(bool Value) {
    FWordWrap = Value;
    if (HandleAllocated()) EditOf(this)->setLineWrapMode(Value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}
