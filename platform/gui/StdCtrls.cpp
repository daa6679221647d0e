// The standard controls' shared pieces, the control item lists, labels,
// static texts and group boxes.
#include "platform/gui/StdCtrls.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/QtSupport_p.h"
#include "platform/gui/StdCtrls_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
constexpr int DefaultLabelWidth = 65;
constexpr int DefaultLabelHeight = 13;
constexpr int DefaultGroupBoxWidth = 185;
constexpr int DefaultGroupBoxHeight = 105;
// The frame's inset and the caption's line inside a group box.
constexpr int GroupBoxFrame = 2;

Qt::Alignment QtAlignment(TAlignment Alignment) {
    switch (Alignment) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

Qt::Alignment QtLayout(TTextLayout Layout) {
    switch (Layout) {
    case TTextLayout::tlCenter:
        return Qt::AlignVCenter;
    case TTextLayout::tlBottom:
        return Qt::AlignBottom;
    default:
        return Qt::AlignTop;
    }
}
} // namespace

// Starts from the palette the widget already has and changes only the roles a control's colours
// affect, so the other roles keep their colours. Fill also decides whether Qt paints the
// background before the widget draws itself.
void ApplyControlColors(QWidget* Widget, const TControl* Control, bool Fill) {
    QPalette palette = Widget->palette();
    QColor text = QtColor(Control->Font()->Color());
    // The Disabled group is left alone, so a disabled control keeps its greyed text whatever its
    // font colour is.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Active, role, text), palette.setColor(QPalette::Inactive, role, text);
    if (Fill) {
        QColor back = QtColor(Control->Color());
        palette.setColor(QPalette::Window, back);
        palette.setColor(QPalette::Base, back);
        // Check boxes fill with their background role; a drop-down list is
        // drawn on the button colour.
        palette.setColor(Widget->backgroundRole(), back);
        if (qobject_cast<QComboBox*>(Widget)) palette.setColor(QPalette::Button, back);
    }
    // Each palette given to a widget is a new key of the style's pictures in
    // Qt's cache, kept after the widget goes: a widget already in these
    // colours keeps the palette it has.
    if (palette != Widget->palette()) Widget->setPalette(palette);
    Widget->setAutoFillBackground(Fill);
}

// Returns a copy of a stored palette equal to the one given. Qt copies share their data and with
// it their cache key, so equal palettes built separately end up with one key instead of one each.
QPalette SharedStylePalette(const QPalette& Palette) {
    // Few colour sets are in use at once; the bound only stops a program
    // that keeps making new colours from growing the list.
    constexpr std::size_t kPalettesKept = 32;
    static std::vector<QPalette> shared;
    auto known = std::find(shared.begin(), shared.end(), Palette);
    if (known == shared.end()) {
        // The entry added earliest goes first, and a lookup doesn't renew an entry's place. With
        // 32 kept, a 33rd new palette drops the first. The erase invalidates iterators, which is
        // why known is taken again from the insert.
        if (shared.size() >= kPalettesKept) shared.erase(shared.begin());
        known = shared.insert(shared.end(), Palette);
    }
    QPalette palette = *known;
    // Palettes compare equal even when their current colour group differs, so the group has to be
    // carried over from the argument.
    palette.setCurrentColorGroup(Palette.currentColorGroup());
    return palette;
}

// Does nothing before the widget exists, and ignores messages other than the three colour and font
// changes, so a Dispatch can hand it each message it gets.
void FollowControlColors(TWinControl* Control, unsigned Msg, bool Fill) {
    if (!Control->HandleAllocated()) return;
    if (Msg == CM_FONTCHANGED || Msg == CM_COLORCHANGED || Msg == CM_PARENTCOLORCHANGED)
        ApplyControlColors(Control->Widget(), Control, Fill);
}

QString QtCaption(const AnsiString& Caption) {
    return QtString(Caption);
}

// With ShowAccelChar, "&Name" is shown as "Name"; without it the ampersand is ordinary text and
// stays visible.
QString QtPlainCaption(const AnsiString& Caption, bool ShowAccelChar) {
    return QtString(ShowAccelChar ? StripHotkey(Caption) : Caption);
}

// True when the typed character is the caption's accelerator and the control can react to it. The
// CanFocus test applies only to windowed controls; for others the cast gives null and being
// visible and enabled is enough.
bool IsAccelMessage(const TMessage& Message, const TControl* Control) {
    auto* w = dynamic_cast<const TWinControl*>(Control);
    return Message.Msg == CM_DIALOGCHAR && IsAccel(uint16_t(Message.WParam), Control->Caption()) &&
           Control->Visible() && Control->Enabled() && (!w || w->CanFocus());
}

// TControlStrings

int TControlStrings::AddObject(const AnsiString& S, TObject* Object) {
    // In these overrides the base list changes first and the control is told afterwards, so the
    // handler already sees the new contents.
    int index = TStrings::AddObject(S, Object);
    if (FOnChange) FOnChange(TChange::Inserted, index);
    return index;
}

void TControlStrings::Insert(int Index, const AnsiString& S, TObject* Object) {
    TStrings::Insert(Index, S, Object);
    if (FOnChange) FOnChange(TChange::Inserted, Index);
}

void TControlStrings::SetString(int Index, const AnsiString& S) {
    TStrings::SetString(Index, S);
    if (FOnChange) FOnChange(TChange::Changed, Index);
}

void TControlStrings::Delete(int Index) {
    TStrings::Delete(Index);
    // The index is the place the item had; by now the list is shorter, and the same index may name
    // the next item or none.
    if (FOnChange) FOnChange(TChange::Deleted, Index);
}

void TControlStrings::Clear() {
    TStrings::Clear();
    // No single item is meant here, so the index is -1.
    if (FOnChange) FOnChange(TChange::Cleared, -1);
}

// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, DefaultLabelWidth, DefaultLabelHeight);
}

QWidget* TCustomLabel::CreateWidget() {
    auto* label = new QLabel();
    label->setTextFormat(Qt::PlainText);
    // Moves reach the control only with tracking on.
    label->setMouseTracking(true);
    return label;
}

void TCustomLabel::WidgetCreated() {
    // Brings over the caption, alignment and colours that were set while there was no widget.
    UpdateLook();
}

void TCustomLabel::UpdateLook() {
    // The setters call this at any time; before the widget exists the fields alone hold the state,
    // and WidgetCreated applies it later.
    if (!HandleAllocated()) return;
    auto* label = static_cast<QLabel*>(Widget());
    label->setText(QtPlainCaption(Caption(), FShowAccelChar));
    label->setAlignment(QtAlignment(FAlignment) | QtLayout(FLayout));
    label->setWordWrap(FWordWrap);
    // The label fills its background only when it is opaque and has a colour of its own; otherwise
    // what lies behind shows through.
    ApplyControlColors(label, this, !FTransparent && !ParentColor());
}

void TCustomLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // AdjustBounds comes back here with the measured size, and FAdjusting stops the two from
    // calling each other without end. A label with no caption keeps the size it is given.
    if (!FAdjusting && !Caption().empty()) AdjustBounds();
}

// Measures the caption and resizes the label to it. With word wrap the width is kept and only the
// height follows the text; without it both do.
void TCustomLabel::AdjustBounds() {
    if (!FAutoSize || FAdjusting) return;
    FAdjusting = true;
    // The flag is cleared by the guard rather than by a last statement, so an exception during
    // measuring can't leave automatic sizing switched off.
    TScopeGuard done([this] { FAdjusting = false; });
    // Measured as the canvas draws, so the size is the same on every desktop.
    TBitmap scratch(1, 1);
    TCanvas* canvas = scratch.Canvas();
    canvas->Font()->Assign(Font());
    AnsiString text = FShowAccelChar ? StripHotkey(Caption()) : Caption();
    // An empty caption is measured as one space, so the label keeps the height of a line instead
    // of collapsing to nothing.
    if (text.empty()) text.push_back(' ');
    TRect r{0, 0, FWordWrap ? Width() : 0, 0};
    canvas->DrawText(text, r, DT_CALCRECT | DT_NOPREFIX | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE));
    int width = FWordWrap ? Width() : r.Width();
    // The widget lays the text out in whole pixels of its own: never less.
    if (!FWordWrap) width = std::max(width, QFontMetrics(QtFont(Font())).horizontalAdvance(QtString(text)));
    int left = Left();
    // A label that is not left-aligned keeps its other edge in place.
    if (!FWordWrap && FAlignment == TAlignment::taRightJustify) left += Width() - width;
    // Half of the width change goes to each side. With Left 10, Width 65 and a text 45 wide, left
    // becomes 20 and the centre stays at 42.5. Right-justified, the same label would move to 30
    // and keep its right edge at 75.
    if (!FWordWrap && FAlignment == TAlignment::taCenter) left += (Width() - width) / 2;
    SetBounds(left, Top(), width, r.Height());
}

void TCustomLabel::Dispatch(TMessage& Message) {
    if (IsAccelMessage(Message, this)) {
        if (FFocusControl && FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
        }
        // A matching accelerator ends here even if nothing could take the focus, but Result is set
        // only when the focus was really moved.
        return;
    }
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // Text and font both affect the measured size, so the bounds are renewed before the
        // widget's look.
        AdjustBounds();
        UpdateLook();
        break;
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
        // The base class handles the colour change first, so UpdateLook reads the control's
        // colours after it; returning here keeps the message from reaching the base twice.
        TWinControl::Dispatch(Message);
        UpdateLook();
        return;
    case CM_MOUSEENTER:
        if (OnMouseEnter) OnMouseEnter(this);
        break;
    case CM_MOUSELEAVE:
        if (OnMouseLeave) OnMouseLeave(this);
        break;
    default:
        break;
    }
    TWinControl::Dispatch(Message);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    // Alignment doesn't enter into the measured size, so only the look is refreshed.
    FAlignment = Value;
    UpdateLook();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    FLayout = Value;
    UpdateLook();
}

void TCustomLabel::SetWordWrap(bool Value) {
    FWordWrap = Value;
    AdjustBounds();
    UpdateLook();
}

void TCustomLabel::SetAutoSize(bool Value) {
    FAutoSize = Value;
    // Switching AutoSize on fits the label at once; switching it off leaves the present size,
    // since AdjustBounds then returns immediately.
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool Value) {
    FTransparent = Value;
    UpdateLook();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    FShowAccelChar = Value;
    AdjustBounds();
    UpdateLook();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    // The old registration is removed before the new one is made, so setting the same control
    // again still ends with one in place. Notification relies on it to hear that the control is
    // going away.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (FFocusControl) FFocusControl->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // Clears the pointer when the focus control is removed, so a later accelerator can't reach a
    // destroyed object.
    if (Operation == TOperation::opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// TCustomStaticText

TCustomStaticText::TCustomStaticText(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, DefaultLabelWidth, DefaultLabelHeight + 4);
}

QWidget* TCustomStaticText::CreateWidget() {
    auto* label = new QLabel();
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMouseTracking(true);
    return label;
}

void TCustomStaticText::WidgetCreated() {
    UpdateLook();
}

// Unlike the label, a static text always fills its background, always sits at the top and never
// resizes itself to its caption.
void TCustomStaticText::UpdateLook() {
    if (!HandleAllocated()) return;
    auto* label = static_cast<QLabel*>(Widget());
    label->setText(QtPlainCaption(Caption(), FShowAccelChar));
    label->setAlignment(QtAlignment(FAlignment) | Qt::AlignTop);
    switch (FBorderStyle) {
    case TStaticBorderStyle::sbsSingle:
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        break;
    case TStaticBorderStyle::sbsSunken:
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    default:
        label->setFrameStyle(QFrame::NoFrame);
        break;
    }
    label->setLineWidth(1);
    ApplyControlColors(label, this, true);
}

void TCustomStaticText::Dispatch(TMessage& Message) {
    if (IsAccelMessage(Message, this)) {
        if (FFocusControl && FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
        }
        return;
    }
    // The base class sees the message before the look is rebuilt, so UpdateLook reads the caption,
    // font and colours as they stand after the change.
    TWinControl::Dispatch(Message);
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
        UpdateLook();
        break;
    default:
        break;
    }
}

void TCustomStaticText::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    UpdateLook();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle Value) {
    FBorderStyle = Value;
    UpdateLook();
}

void TCustomStaticText::SetShowAccelChar(bool Value) {
    FShowAccelChar = Value;
    UpdateLook();
}

void TCustomStaticText::SetFocusControl(TWinControl* Value) {
    // Same order as in the label: unregister, replace, register, with Notification clearing the
    // pointer on removal.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (FFocusControl) FFocusControl->FreeNotification(this);
}

void TCustomStaticText::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle |= csAcceptsControls;
    SetBounds(0, 0, DefaultGroupBoxWidth, DefaultGroupBoxHeight);
}

QWidget* TCustomGroupBox::CreateWidget() {
    // The caption goes in with its ampersand, which QGroupBox itself reads as a shortcut mark, so
    // nothing is stripped here as it is for labels.
    auto* box = new QGroupBox(QtCaption(Caption()));
    // A colour of its own fills it; otherwise its parent shows through.
    ApplyControlColors(box, this, !ParentColor());
    return box;
}

void TCustomGroupBox::Dispatch(TMessage& Message) {
    if (IsAccelMessage(Message, this)) {
        // The accelerator takes the focus into the box.
        if (TCustomForm* form = GetParentForm(this)) {
            // Takes the first control in tab order that is a tab stop and can have the focus. If
            // there is none the focus stays put, yet the message still counts as handled.
            for (TWinControl* c : TabOrderList())
                if (c->TabStop() && c->CanFocus()) {
                    form->SetActiveControl(c);
                    break;
                }
        }
        Message.Result = 1;
        return;
    }
    TWinControl::Dispatch(Message);
    FollowControlColors(this, Message.Msg, !ParentColor());
    if (Message.Msg == CM_TEXTCHANGED && HandleAllocated())
        static_cast<QGroupBox*>(Widget())->setTitle(QtCaption(Caption()));
    // The height reserved for the caption in AdjustClientRect depends on the font, so the controls
    // inside must be laid out again.
    if (Message.Msg == CM_FONTCHANGED) Realign();
}

bool TCustomGroupBox::CaptionOnRight() const {
    // The caption's side is stored only in the Qt widget; the control has no field for it.
    return static_cast<QGroupBox*>(Widget())->alignment() & Qt::AlignRight;
}

void TCustomGroupBox::SetCaptionOnRight(bool Value) {
    auto* box = static_cast<QGroupBox*>(Widget());
    const Qt::Alignment alignment = Value ? Qt::AlignRight : Qt::AlignLeft;
    if (box->alignment() != alignment) box->setAlignment(alignment);
}

void TCustomGroupBox::AdjustClientRect(TRect& R) {
    TWinControl::AdjustClientRect(R);
    // The caption's line, in the box's own font.
    TBitmap scratch(1, 1);
    scratch.Canvas()->Font()->Assign(Font());
    // Measuring a fixed digit instead of the caption keeps the line reserved even when the caption
    // is empty.
    int captionHeight = scratch.Canvas()->TextHeight("0");
    R.Left += GroupBoxFrame;
    R.Right -= GroupBoxFrame;
    R.Top += captionHeight;
    R.Bottom -= GroupBoxFrame;
    // A box too small for its frame gets an empty area, not a negative one: at 3 wide, Left is 2
    // and Right would be 1, so Right is raised to 2.
    if (R.Right < R.Left) R.Right = R.Left;
    if (R.Bottom < R.Top) R.Bottom = R.Top;
}
