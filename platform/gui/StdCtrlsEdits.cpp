// The one-line edit on a Qt line edit and the memo on a Qt plain-text edit:
// text, limits, password characters, letter case, selection, clipboard
// and undo, and a memo's lines.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QValidator>
#include <algorithm>

#include "platform/gui/QtSupport_p.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrls_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
// Keeps a control's text and a Qt text widget in step, in both directions. User edits enter
// through the widget's textChanged into WidgetTextChanged, which stores the text in the control
// and calls Change; text set in code arrives as CM_TEXTCHANGED in Dispatch and is written to the
// widget. FSyncing marks that one side is writing, so that the echo from the other is dropped. The
// control holds its settings before a widget exists, and WidgetCreated copies them over. A memo
// adds a second pair, its text and FLines, guarded the same way by FLinesSyncing, and its
// positions are converted because Qt counts a line break as one character.
constexpr int DefaultEditWidth = 121;
constexpr int DefaultEditHeight = 21;
constexpr int DefaultMemoWidth = 185;
constexpr int DefaultMemoHeight = 89;
// The longest text a line edit holds when the control sets no limit.
constexpr int UnlimitedLength = 32767;

// Shows every character of a password edit as the control's own.
class TPasswordStyle : public QProxyStyle {
public:
    explicit TPasswordStyle(QChar Char) : FChar(Char) {}
    // Answers the single hint that QLineEdit asks for its mask character and passes the others to
    // the proxied style, so the edit otherwise looks as before.
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override {
        if (Hint == SH_LineEdit_PasswordCharacter) return FChar.unicode();
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }

private:
    QChar FChar;
};

// Refuses a text with characters outside the program's code page when the
// edit asks for it, and tells the edit once the widget's change is undone.
class TCodePageValidator : public QValidator {
public:
    TCodePageValidator(TCustomEdit* Edit, QObject* Parent) : QValidator(Parent), FEdit(Edit) {}
    State validate(QString& Input, int&) const override {
        // A text passes if it survives the trip into the program's code page and back unchanged.
        // Without a handler nothing is refused, whatever the characters.
        if (!FEdit->OnRefusedCharacters || QtString(FromQtString(Input)) == Input) return Acceptable;
        // Several refusals before the event loop runs again lead to one call of the handler, since
        // the timer is already pending.
        if (!FPending) {
            FPending = true;
            // Not inside the widget's own change: a message box may follow.
            QTimer::singleShot(0, this, [this] {
                // Cleared before the handler runs, so a refusal that happens while the handler is
                // busy can set a new timer.
                FPending = false;
                CallAtEventBoundary(FEdit, [this] {
                    // The handler is looked up again because it may have been removed between the
                    // refusal and the timer.
                    if (FEdit->OnRefusedCharacters) FEdit->OnRefusedCharacters(FEdit);
                });
            });
        }
        return Invalid;
    }

private:
    TCustomEdit* FEdit;
    // Mutable because validate() is const in QValidator but has to remember the waiting call.
    mutable bool FPending = false;
};

// Null when the widget is a memo's plain-text edit. The methods below branch on that rather than
// on the control's class, because a memo with FOneLine set has a line edit too.
QLineEdit* LineEditOf(const TCustomEdit* Edit) {
    return qobject_cast<QLineEdit*>(Edit->Widget());
}

QPlainTextEdit* MemoOf(const TCustomEdit* Edit) {
    return qobject_cast<QPlainTextEdit*>(Edit->Widget());
}

// The line edit's limit: the control's, or more for a longer text set in
// code. Setting a limit resets Qt's undo history, so only a new one is set.
void SetLimit(QLineEdit* Edit, int MaxLength, std::size_t TextLength) {
    // A MaxLength of 0 means no limit of the control's own. With MaxLength 10 and a text of 15
    // characters the limit becomes 15, so Qt does not cut the text; with MaxLength 0 and the same
    // text it is 32767.
    int limit = std::max<int>(MaxLength ? MaxLength : UnlimitedLength, int(TextLength));
    if (Edit->maxLength() != limit) Edit->setMaxLength(limit);
}

// A memo's text with CR LF line breaks, as the platform gives it, and back.
AnsiString WithCrLf(const QString& Text) {
    // Expects Qt's plain text, where a break is a lone LF: "a\nb" becomes "a\r\nb". A CR already
    // in front of an LF would be doubled.
    AnsiString lf = FromQtString(Text);
    AnsiString out;
    out.reserve(lf.size());
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

QString WithLf(const AnsiString& Text) {
    AnsiString out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // The CR of a CR LF pair is dropped and its LF copied on the next round, while a lone CR
        // turns into LF. So "a\r\nb\rc" becomes "a\nb\nc".
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') continue;
        out += Text[i] == '\r' ? '\n' : Text[i];
    }
    return QtString(out);
}

// Positions in a memo count a line break as two characters (CR LF), Qt's as
// one.
int MemoToControlPos(QPlainTextEdit* Memo, int Pos) {
    // Adds one for each break before the position, which is the number of its block. In the lines
    // "ab" and "cd" Qt's position 3, before the "c", lies in block 1 and gives 4.
    return Pos + Memo->document()->findBlock(Pos).blockNumber();
}

// The reverse of MemoToControlPos: walks the lines, adding two for each break, until it reaches
// the line that holds Pos. With the lines "ab" and "cd", position 4 is not below the first line's
// next start of 4, so the second line answers with Qt's position 3.
int ControlToMemoPos(QPlainTextEdit* Memo, int Pos) {
    int lineStart = 0;
    for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next()) {
        int length = b.length() - 1; // without the break
        int next = lineStart + length + 2;
        // The clamp puts a position between CR and LF at the end of its line, a negative one at
        // the start of the text and one past the end after the last character. The last line takes
        // whatever is left.
        if (Pos < next || !b.next().isValid()) return b.position() + std::clamp(Pos - lineStart, 0, length);
        lineStart = next;
    }
    return 0;
}

// The selection as EM_GETSEL answers it.
LRESULT SelectionResult(int Start, int End) {
    // The end goes into the upper half and the start into the lower: a selection from 2 to 5 gives
    // 5 * 65536 + 2 = 327682.
    return LRESULT((uint32_t(End) << 16) | (uint32_t(Start) & LowWordMask));
}

void MemoMessage(QPlainTextEdit* Memo, TMessage& Message, bool ReadOnly) {
    switch (Message.Msg) {
    case WM_CUT:
        if (!ReadOnly) Memo->cut();
        break;
    case WM_COPY:
        Memo->copy();
        break;
    case WM_PASTE:
        if (!ReadOnly) Memo->paste();
        break;
    case WM_CLEAR:
        // textCursor() returns a copy, but removing text through it still edits the memo's
        // document.
        if (!ReadOnly) Memo->textCursor().removeSelectedText();
        break;
    case WM_UNDO:
    case EM_UNDO:
        if (!ReadOnly) Memo->undo();
        Message.Result = 1;
        break;
    case EM_GETSEL: {
        const QTextCursor cursor = Memo->textCursor();
        Message.Result = SelectionResult(MemoToControlPos(Memo, cursor.selectionStart()),
                                         MemoToControlPos(Memo, cursor.selectionEnd()));
        break;
    }
    case EM_CANUNDO:
        Message.Result = Memo->document()->isUndoAvailable() ? 1 : 0;
        break;
    default:
        break;
    }
}
} // namespace

// Returns true when the message was one of those it answers, with Message.Result set where the
// message has a result. It stands outside the unnamed namespace because combo boxes pass their
// edit's messages here too.
bool LineEditMessage(QLineEdit* Edit, TMessage& Message, bool ReadOnly) {
    switch (Message.Msg) {
    case WM_CUT:
        if (!ReadOnly) Edit->cut();
        return true;
    case WM_COPY:
        Edit->copy();
        return true;
    case WM_PASTE:
        if (!ReadOnly) Edit->paste();
        return true;
    case WM_CLEAR:
        if (!ReadOnly) Edit->del();
        return true;
    case WM_UNDO:
    case EM_UNDO:
        if (!ReadOnly) Edit->undo();
        Message.Result = 1;
        return true;
    case EM_GETSEL:
        // QLineEdit reports a selection start of -1 when nothing is selected, so the caret then
        // stands for both ends.
        if (Edit->hasSelectedText())
            Message.Result = SelectionResult(Edit->selectionStart(), Edit->selectionEnd());
        else
            Message.Result = SelectionResult(Edit->cursorPosition(), Edit->cursorPosition());
        return true;
    case EM_CANUNDO:
        Message.Result = Edit->isUndoAvailable() ? 1 : 0;
        return true;
    default:
        return false;
    }
}

// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, DefaultEditWidth, DefaultEditHeight);
}

QWidget* TCustomEdit::CreateWidget() {
    auto* edit = new QLineEdit();
    QObject::connect(edit, &QLineEdit::textChanged, [this](const QString& Text) {
        CallAtEventBoundary(this, [&] { WidgetTextChanged(FromQtString(Text)); });
    });
    // The edit is the validator's parent and deletes it, which also cancels a timer the validator
    // still has waiting.
    edit->setValidator(new TCodePageValidator(this, edit));
    return edit;
}

// Copies the control's state into a new widget. FSyncing is set meanwhile, so the text written
// here is not taken for the user's: FModified stays as it was and OnChange is not called.
void TCustomEdit::WidgetCreated() {
    ApplyControlColors(Widget(), this, true);
    FSyncing = true;
    TScopeGuard end([this] { FSyncing = false; });
    if (QLineEdit* edit = LineEditOf(this)) {
        // The limit has to come before the text, or Qt would cut a text longer than its current
        // limit.
        SetLimit(edit, FMaxLength, Text().size());
        edit->setText(QtString(Text()));
        edit->setReadOnly(FReadOnly);
        SetPasswordChar(FPasswordChar);
        ApplyAlignmentAndMargins();
    } else if (QPlainTextEdit* memo = MemoOf(this)) {
        memo->setPlainText(WithLf(Text()));
        memo->setReadOnly(FReadOnly);
    }
    ApplyBorderStyle();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    if (HandleAllocated()) ApplyBorderStyle();
    // Sent without a widget as well, so whoever handles the message learns of the new border in
    // either case.
    Perform(CM_BORDERCHANGED, 0, 0);
}

void TCustomEdit::ApplyBorderStyle() {
    const bool framed = FBorderStyle == TBorderStyle::bsSingle;
    if (QLineEdit* edit = LineEditOf(this))
        edit->setFrame(framed);
    else if (QPlainTextEdit* memo = MemoOf(this))
        memo->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
}

AnsiString TCustomEdit::CasedText(const AnsiString& Value) const {
    switch (FCharCase) {
    case TEditCharCase::ecUpperCase:
        return AnsiUpperCase(Value);
    case TEditCharCase::ecLowerCase:
        return AnsiLowerCase(Value);
    default:
        return Value;
    }
}

// Takes over a change made in the widget. FSyncing makes the nested textChanged from setText
// return at once, and keeps the CM_TEXTCHANGED caused by SetText from writing the text back to the
// widget.
void TCustomEdit::WidgetTextChanged(const AnsiString& Value) {
    if (FSyncing) return;
    FSyncing = true;
    TScopeGuard end([this] { FSyncing = false; });
    AnsiString text = Value;
    if (QLineEdit* edit = LineEditOf(this)) {
        AnsiString cased = CasedText(text);
        if (cased != text) {
            // setText moves the caret to the end; without putting it back, typing in the middle of
            // a text would continue at its end after a letter was changed.
            int caret = edit->cursorPosition();
            edit->setText(QtString(cased));
            edit->setCursorPosition(caret);
            text = cased;
        }
        // A text set longer than the limit can only be shortened.
        SetLimit(edit, FMaxLength, text.size());
    } else if (MemoOf(this)) {
        // Value has Qt's LF breaks, so the memo's text is read again and given the CR LF breaks
        // the control keeps.
        text = WithCrLf(MemoOf(this)->toPlainText());
    }
    FModified = true;
    SetText(text);
    Change();
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

void TCustomEdit::DoEnter() {
    // When the control is entered by a mouse press the selection is left alone, so the press can
    // place the caret.
    if (AutoSelect && HandleAllocated() && LineEditOf(this) && !(ControlState() & csLButtonDown))
        LineEditOf(this)->selectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        // While FSyncing is set the text comes from the widget, or is being written to it, and
        // must not be written again. The message still goes on to the base class.
        if (!FSyncing) {
            // Text set in code takes the case too, as the platform's edit
            // does; the cased text comes back here.
            if (AnsiString cased = CasedText(Text()); cased != Text()) {
                // The nested message for the cased text does the work below, so this outer one
                // must not write the text or call Change a second time.
                SetText(cased);
                break;
            }
            // Text set in code counts as unmodified, whereas WidgetTextChanged sets the flag for a
            // change in the widget.
            FModified = false;
            // A new widget takes the text when it is made.
            if (HandleAllocated()) {
                // The guard ends with this block, before Change, so a handler that sets the text
                // again reaches the widget.
                FSyncing = true;
                TScopeGuard end([this] { FSyncing = false; });
                if (QLineEdit* edit = LineEditOf(this)) {
                    SetLimit(edit, FMaxLength, Text().size());
                    edit->setText(QtString(Text()));
                } else if (QPlainTextEdit* memo = MemoOf(this)) {
                    memo->setPlainText(WithLf(Text()));
                }
            }
            Change();
        }
        break;
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        return;
    // The clipboard and the undo history live in the widget.
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_GETSEL:
    case EM_CANUNDO:
        if (QLineEdit* edit = LineEditOf(this))
            LineEditMessage(edit, Message, FReadOnly);
        else
            MemoMessage(MemoOf(this), Message, FReadOnly);
        return;
    default:
        break;
    }
    TWinControl::Dispatch(Message);
    FollowControlColors(this, Message.Msg, true);
}

void TCustomEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    if (!HandleAllocated()) return;
    if (QLineEdit* edit = LineEditOf(this))
        edit->setReadOnly(Value);
    else if (QPlainTextEdit* memo = MemoOf(this))
        memo->setReadOnly(Value);
}

void TCustomEdit::SetMaxLength(int Value) {
    // A negative limit becomes 0, which means none. A limit below the present text's length does
    // not shorten the text, because SetLimit takes the larger of the two.
    FMaxLength = std::max(0, Value);
    if (!HandleAllocated()) return;
    if (QLineEdit* edit = LineEditOf(this)) SetLimit(edit, FMaxLength, Text().size());
}

void TCustomEdit::SetPasswordChar(char Value) {
    FPasswordChar = Value;
    if (!HandleAllocated()) return;
    QLineEdit* edit = LineEditOf(this);
    if (!edit) return;
    // Character 0 turns masking off. The style is reset when it is this file's own, and a null
    // style gives the edit the application's style again.
    if (!Value) {
        edit->setEchoMode(QLineEdit::Normal);
        if (dynamic_cast<TPasswordStyle*>(edit->style())) edit->setStyle(nullptr);
        return;
    }
    // The character goes through the code page conversion, so one outside ASCII shows as the
    // character it stands for there. setStyle does not take ownership, hence the parent below.
    auto* style = new TPasswordStyle(QtString(AnsiString(1, Value)).at(0));
    style->setParent(edit); // freed with the edit
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    FCharCase = Value;
    AnsiString cased = CasedText(Text());
    // Going back to the normal case changes nothing here, since CasedText then returns the text as
    // it is; the letters already converted stay converted.
    if (cased != Text()) SetText(cased);
}

void TCustomEdit::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    if (HandleAllocated()) ApplyAlignmentAndMargins();
}

void TCustomEdit::SetTextMargins(int Left, int Right) {
    FLeftMargin = std::max(0, Left);
    FRightMargin = std::max(0, Right);
    if (HandleAllocated()) ApplyAlignmentAndMargins();
}

void TCustomEdit::ApplyAlignmentAndMargins() {
    QLineEdit* edit = LineEditOf(this);
    if (!edit) return;
    Qt::Alignment h = FAlignment == taRightJustify ? Qt::AlignRight
                      : FAlignment == taCenter     ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
    edit->setAlignment(h | Qt::AlignVCenter);
    edit->setTextMargins(FLeftMargin, 0, FRightMargin, 0);
}

int TCustomEdit::SelStart() const {
    // Without a selection QLineEdit's selectionStart is -1, so the caret position is given
    // instead.
    if (QLineEdit* edit = LineEditOf(this))
        return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    QPlainTextEdit* memo = MemoOf(this);
    return MemoToControlPos(memo, memo->textCursor().selectionStart());
}

int TCustomEdit::SelLength() const {
    if (QLineEdit* edit = LineEditOf(this)) return int(edit->selectedText().size());
    QPlainTextEdit* memo = MemoOf(this);
    QTextCursor c = memo->textCursor();
    // Both ends are converted before subtracting, so breaks inside the selection count twice: the
    // lines "ab" and "cd" fully selected are 5 positions in Qt and 6 here.
    return MemoToControlPos(memo, c.selectionEnd()) - MemoToControlPos(memo, c.selectionStart());
}

AnsiString TCustomEdit::SelText() const {
    if (QLineEdit* edit = LineEditOf(this)) return FromQtString(edit->selectedText());
    QString s = MemoOf(this)->textCursor().selectedText();
    // QTextCursor separates lines in its selected text with U+2029 rather than LF, which WithCrLf
    // would not recognise.
    s.replace(QChar::ParagraphSeparator, QChar('\n'));
    return WithCrLf(s);
}

void TCustomEdit::SetSelStart(int Value) {
    if (QLineEdit* edit = LineEditOf(this)) {
        // Moving the caret drops the selection, so a caller sets the start first and the length
        // after it.
        edit->setCursorPosition(Value);
        return;
    }
    QPlainTextEdit* memo = MemoOf(this);
    QTextCursor c = memo->textCursor();
    c.setPosition(ControlToMemoPos(memo, Value));
    memo->setTextCursor(c);
}

void TCustomEdit::SetSelLength(int Value) {
    int start = SelStart();
    if (QLineEdit* edit = LineEditOf(this)) {
        edit->setSelection(start, Value);
        return;
    }
    QPlainTextEdit* memo = MemoOf(this);
    QTextCursor c = memo->textCursor();
    c.setPosition(ControlToMemoPos(memo, start));
    // KeepAnchor leaves the first position as the other end of the selection. In "ab" and "cd",
    // start 1 and length 4 give Qt's positions 1 and 4, which select the "b", the break and the
    // "c".
    c.setPosition(ControlToMemoPos(memo, start + Value), QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
}

void TCustomEdit::SetSelText(const AnsiString& Value) {
    if (QLineEdit* edit = LineEditOf(this)) {
        // Replaces the selection, or inserts at the caret if there is none. FSyncing is not set,
        // so the change comes back through WidgetTextChanged and counts as one made by the user.
        edit->insert(QtString(Value));
        return;
    }
    MemoOf(this)->insertPlainText(WithLf(Value));
}

void TCustomEdit::SelectAll() {
    if (QLineEdit* edit = LineEditOf(this))
        edit->selectAll();
    else
        MemoOf(this)->selectAll();
}

// TCustomMemo

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner),
      FLines(std::make_unique<TControlStrings>([this](TControlStrings::TChange, int) { LinesChanged(); })) {
    AutoSelect = false;
    SetBounds(0, 0, DefaultMemoWidth, DefaultMemoHeight);
}

TCustomMemo::~TCustomMemo() = default;

QWidget* TCustomMemo::CreateWidget() {
    // A one-line memo gets the base class's line edit, so MemoOf gives null for it and the memo
    // settings are skipped.
    if (FOneLine) return TCustomEdit::CreateWidget();
    auto* memo = new QPlainTextEdit();
    QObject::connect(memo, &QPlainTextEdit::textChanged, [this, memo] {
        CallAtEventBoundary(this, [&] { WidgetTextChanged(FromQtString(memo->toPlainText())); });
    });
    return memo;
}

void TCustomMemo::WidgetCreated() {
    TCustomEdit::WidgetCreated();
    auto* memo = MemoOf(this);
    if (!memo) return;
    memo->setLineWrapMode(FWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->setTabChangesFocus(!WantTabs);
    bool h = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
    bool v = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    memo->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_GETDLGCODE) {
        Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        if (WantReturns) Message.Result |= DLGC_WANTALLKEYS;
        if (WantTabs) Message.Result |= DLGC_WANTTAB;
        return;
    }
    // The lines are refreshed before the base class calls Change, so an OnChange handler finds
    // them matching the text. FSyncing does not matter here, so typed text reaches the lines too.
    if (Message.Msg == CM_TEXTCHANGED) TextToLines();
    TCustomEdit::Dispatch(Message);
}

void TCustomMemo::TextToLines() {
    // Set when the new text was built from the lines by LinesChanged; splitting it again would
    // change the list in the middle of its own change.
    if (FLinesSyncing) return;
    FLinesSyncing = true;
    TScopeGuard end([this] { FLinesSyncing = false; });
    FLines->SetText(Text());
}

void TCustomMemo::LinesChanged() {
    if (FLinesSyncing) return;
    FLinesSyncing = true;
    TScopeGuard end([this] { FLinesSyncing = false; });
    AnsiString text;
    for (int i = 0; i < FLines->Count(); ++i) {
        // Breaks go between lines and not after the last: "a" and "b" give "a\r\nb", and an empty
        // list gives an empty text.
        if (i) text += "\r\n";
        text += FLines->Strings(i);
    }
    SetText(text);
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
    FScrollBars = Value;
    // Runs the whole setup again, which also sets the text anew; FSyncing keeps that from being
    // reported as a change.
    if (HandleAllocated()) WidgetCreated();
}

void TCustomMemo::SetWordWrap(bool Value) {
    FWordWrap = Value;
    if (HandleAllocated() && MemoOf(this))
        MemoOf(this)->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
