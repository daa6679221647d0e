// The desktop's tooltip font and animation, read from the toolkit.
#include "platform/gui/HintSettings.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QToolTip>

#include "platform/canvas/Graphics.h"
#include "platform/canvas/QtCanvasSupport.h"

// Translates Qt's tooltip settings into the layer's own types and keeps nothing between calls.
// Both functions call EnsureGuiApplication before they query Qt.
void GetScreenHintFont(TFont* Font) {
    EnsureGuiApplication();
    const QFont font = QToolTip::font();
    // QFontInfo describes the font Qt matched, not the one requested, so a size given in points
    // still yields pixels: 12 pixels become height -12.
    Font->SetName(FromQtString(QFontInfo(font).family()));
    // Negative: the character height in pixels, as the canvas measures it.
    Font->SetHeight(-QFontInfo(font).pixelSize());
    TFontStyles style = 0;
    if (font.bold()) style |= fsBold;
    if (font.italic()) style |= fsItalic;
    if (font.underline()) style |= fsUnderline;
    if (font.strikeOut()) style |= fsStrikeOut;
    Font->SetStyle(style);
    Font->SetColor(clInfoText);
}

TDesktopTooltipAnimation DesktopTooltipAnimation() {
    EnsureGuiApplication();
    // This switch outranks the fade one: when it is off, the answer is None even if fading is
    // enabled.
    if (!QApplication::isEffectEnabled(Qt::UI_AnimateTooltip)) return TDesktopTooltipAnimation::None;
    return QApplication::isEffectEnabled(Qt::UI_FadeTooltip) ? TDesktopTooltipAnimation::Fade
                                                             : TDesktopTooltipAnimation::Slide;
}
