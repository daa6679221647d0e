// Push buttons and edit boxes drawn by the desktop's style, and the classic
// button face.
#include "platform/gui/Themes.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <algorithm>

#include "platform/gui/QtSupport_p.h"

// Draws push buttons, edit boxes, header sections, tree glyphs and button marks with the
// application's QStyle, and a plain bevelled face with canvas calls alone. The style paths share
// one route: the element or state number becomes QStyle state flags, the style paints into a
// temporary bitmap already filled with a background colour, and the bitmap is drawn at R's
// top-left corner. The drawing methods do not consult the enabled flag, so choosing between themed
// and classic drawing is the caller's part. One shared instance, built on the first call, holds
// that flag.
TThemeServices* ThemeServices() {
    static TThemeServices services;
    return &services;
}

namespace {
// Starts from an enabled, raised button and changes only what the element needs; the normal button
// falls to the default case unchanged. Drawing and ContentRect both use it, so measuring and
// painting see the same state.
QStyleOptionButton ButtonOption(TThemedButton Element, const QRect& R) {
    QStyleOptionButton option;
    option.rect = R;
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    switch (Element) {
    case TThemedButton::tbPushButtonHot:
        option.state |= QStyle::State_MouseOver;
        break;
    case TThemedButton::tbPushButtonPressed:
        option.state |= QStyle::State_Sunken;
        // Raised and sunken are opposites to a style, so the pressed button drops one as it gains
        // the other.
        option.state &= ~QStyle::State_Raised;
        break;
    case TThemedButton::tbPushButtonDefaulted:
        option.features |= QStyleOptionButton::DefaultButton;
        break;
    case TThemedButton::tbPushButtonDisabled:
        option.state &= ~QStyle::State_Enabled;
        break;
    default:
        break;
    }
    return option;
}
} // namespace

void TThemeServices::DrawElement(TCanvas* Canvas, TThemedButton Element, const TRect& R) const {
    if (R.IsEmpty()) return;
    EnsureQtApplication();
    TBitmap face(R.Width(), R.Height());
    auto* image = static_cast<QImage*>(face.Image());
    // The style may leave pixels unpainted, such as those outside rounded corners; they keep this
    // fill.
    image->fill(QtColor(clBtnFace));
    {
        // The inner block ends the painter, and so finishes the painting, before the bitmap is
        // drawn onto Canvas.
        QPainter p(image);
        QStyleOptionButton option = ButtonOption(Element, QRect(0, 0, R.Width(), R.Height()));
        // The bevel control has no label, so a caption has to be drawn separately over the result.
        QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p);
    }
    Canvas->Draw(R.Left, R.Top, &face);
}

void TThemeServices::DrawElement(TCanvas* Canvas, TThemedEdit Element, const TRect& R) const {
    if (R.IsEmpty()) return;
    EnsureQtApplication();
    bool disabled = Element == TThemedEdit::teEditTextDisabled;
    TBitmap box(R.Width(), R.Height());
    auto* image = static_cast<QImage*>(box.Image());
    image->fill(QtColor(disabled ? clBtnFace : clWindow));
    {
        QPainter p(image);
        QStyleOptionFrame option;
        option.rect = QRect(0, 0, R.Width(), R.Height());
        option.lineWidth = 1;
        option.state = QStyle::State_Sunken;
        if (!disabled) option.state |= QStyle::State_Enabled;
        // Focus is one more flag on an enabled box; the disabled element gets neither flag, only
        // the sunken state.
        if (Element == TThemedEdit::teEditTextFocused) option.state |= QStyle::State_HasFocus;
        QApplication::style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &p);
    }
    Canvas->Draw(R.Left, R.Top, &box);
}

// Works in R's own coordinates, not from zero as the drawing does, so the answer can be used on
// the same canvas directly.
TRect TThemeServices::ContentRect(TThemedButton Element, const TRect& R) const {
    EnsureQtApplication();
    QStyleOptionButton option = ButtonOption(Element, QRect(R.Left, R.Top, R.Width(), R.Height()));
    QRect c = QApplication::style()->subElementRect(QStyle::SE_PushButtonContents, &option);
    // A style can answer an empty rectangle, for instance when R is too small for its frame; R
    // itself is returned then.
    if (!c.isValid()) return R;
    // QRect::right() is the last pixel inside, while TRect's right edge lies one past it. With
    // left 10 and width 75, right() would give 84 where 85 is needed.
    return {c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
}

namespace {
// Paints through the style into a bitmap of R's size on Background, then
// onto Canvas.
template <class TPaint> void DrawStyled(TCanvas* Canvas, const TRect& R, TColor Background, TPaint Paint) {
    if (R.IsEmpty()) return;
    EnsureQtApplication();
    TBitmap face(R.Width(), R.Height());
    auto* image = static_cast<QImage*>(face.Image());
    image->fill(QtColor(Background));
    {
        QPainter p(image);
        // Paint gets a rectangle starting at 0,0 because it draws in the bitmap; R's offset is
        // applied once, in the final Draw.
        Paint(p, QRect(0, 0, R.Width(), R.Height()));
    }
    Canvas->Draw(R.Left, R.Top, &face);
}
} // namespace

void TThemeServices::DrawElement(TCanvas* Canvas, TThemedHeader Element, const TRect& R) const {
    DrawStyled(Canvas, R, clBtnFace, [Element](QPainter& P, const QRect& Rect) {
        QStyleOptionHeader option;
        option.rect = Rect;
        option.orientation = Qt::Horizontal;
        option.state = QStyle::State_Enabled | QStyle::State_Horizontal | QStyle::State_Raised;
        // The position tells the style which edges and separators to draw; the right item is
        // treated as the last section, the others as inner ones.
        option.position = Element == TThemedHeader::thHeaderItemRightNormal ? QStyleOptionHeader::End
                                                                            : QStyleOptionHeader::Middle;
        if (Element == TThemedHeader::thHeaderItemHot) option.state |= QStyle::State_MouseOver;
        if (Element == TThemedHeader::thHeaderItemPressed) {
            option.state |= QStyle::State_Sunken;
            option.state &= ~QStyle::State_Raised;
        }
        QApplication::style()->drawControl(QStyle::CE_HeaderSection, &option, &P);
    });
}

void TThemeServices::DrawElement(TCanvas* Canvas, TThemedTreeview Element, const TRect& R,
                                 TColor Background) const {
    DrawStyled(Canvas, R, Background, [Element](QPainter& P, const QRect& Rect) {
        QStyleOption option;
        option.rect = Rect;
        // State_Children asks for the expand mark. Without the item and sibling flags the style is
        // not asked for connecting lines.
        option.state = QStyle::State_Enabled | QStyle::State_Children;
        if (Element == TThemedTreeview::ttGlyphOpened) option.state |= QStyle::State_Open;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &P);
    });
}

void TThemeServices::DrawButtonPart(TCanvas* Canvas, TThemedButtonPart Part, int State, const TRect& R,
                                    TColor Background) const {
    if (Part == TThemedButtonPart::bpPushButton) {
        // State numbers put disabled (4) before defaulted (5), the reverse of TThemedButton, so a
        // table translates them where a cast would swap the two.
        static const TThemedButton push[] = {
            TThemedButton::tbPushButtonNormal, TThemedButton::tbPushButtonHot,
            TThemedButton::tbPushButtonPressed, TThemedButton::tbPushButtonDisabled,
            TThemedButton::tbPushButtonDefaulted};
        // Numbers outside the range take the nearest end: 0 draws normal and 9 draws defaulted.
        // Background plays no part for push buttons.
        DrawElement(Canvas, push[std::clamp(State, 1, 5) - 1], R);
        return;
    }
    DrawStyled(Canvas, R, Background, [Part, State](QPainter& P, const QRect& Rect) {
        QStyleOptionButton option;
        option.rect = Rect;
        option.state = QStyle::State_Enabled;
        const int state = std::max(State, 1) - 1;
        // States come in groups of four: the quotient picks the mark and the remainder the look.
        // State 7 becomes 6, giving mark 1 (checked) and look 2 (pressed). A check box's 12
        // becomes 11, mixed and disabled. The cap keeps a radio button from reaching the mixed
        // mark.
        const int mark = std::min(state / 4, Part == TThemedButtonPart::bpCheckBox ? 2 : 1);
        option.state |= mark == 0 ? QStyle::State_Off : mark == 1 ? QStyle::State_On : QStyle::State_NoChange;
        switch (state % 4) {
        case 1:
            option.state |= QStyle::State_MouseOver;
            break;
        case 2:
            option.state |= QStyle::State_Sunken;
            break;
        case 3:
            option.state &= ~QStyle::State_Enabled;
            break;
        default:
            break;
        }
        QApplication::style()->drawPrimitive(Part == TThemedButtonPart::bpCheckBox
                                                 ? QStyle::PE_IndicatorCheckBox
                                                 : QStyle::PE_IndicatorRadioButton,
                                             &option, &P);
    });
}

// Works inwards from Client: r shrinks by one pixel on each side per ring, and what is left is
// returned for the caption. A focused, pressed face of 0,0,75,25 with BevelWidth 2 has three rings
// and returns 3,3,72,22.
TRect DrawButtonFace(TCanvas* Canvas, const TRect& Client, int BevelWidth, TButtonStyle Style, bool IsRounded,
                     bool IsDown, bool IsFocused) {
    (void)IsRounded;
    TRect r = Client;
    // The brush belongs to the caller's canvas; its colour is put back before returning.
    TColor savedBrush = Canvas->Brush()->Color();
    Canvas->Brush()->SetColor(clBtnFace);
    Canvas->FillRect(r);
    if (IsFocused || Style == TButtonStyle::bsWin31) {
        // The default button's dark outline.
        Canvas->Brush()->SetColor(clWindowFrame);
        Canvas->FrameRect(r);
        InflateRect(r, -1, -1);
    }
    // At least one ring is drawn, even for a BevelWidth of zero or less.
    for (int i = 0; i < std::max(1, BevelWidth); ++i) {
        if (IsDown) {
            Canvas->Brush()->SetColor(clBtnShadow);
            Canvas->FrameRect(r);
            InflateRect(r, -1, -1);
        } else {
            // The outermost ring uses the outer edge, later ones the inner. BF_ADJUST moves r
            // inside the edge, as InflateRect does for the pressed face.
            Canvas->DrawEdge(r, i == 0 ? BDR_RAISEDOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
    }
    Canvas->Brush()->SetColor(savedBrush);
    return r;
}
