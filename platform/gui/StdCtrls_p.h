// What the standard controls' sources share: the control's colours on its
// widget, and the caption as a Qt widget shows it.
#pragma once

#include "platform/gui/Controls.h"

class QLineEdit;
class QPalette;
class QWidget;
class QString;

// Gives Widget the control's font colour for its text and, when Fill, its
// Color as the background, which the widget then paints itself.
void ApplyControlColors(QWidget* Widget, const TControl* Control, bool Fill);
// The palette a widget of Palette's colours draws its style pictures with:
// one for every widget of these colours, in Palette's colour group. Qt names
// its cached pictures by the palette's identity, which each widget's own
// palette has anew, so pictures drawn with the widget's own palette would
// stay in the cache under names no later widget asks for.
QPalette SharedStylePalette(const QPalette& Palette);
// Keeps Widget's colours with the control's: call from Dispatch with every
// message; it acts on the font and colour messages.
void FollowControlColors(TWinControl* Control, unsigned Msg, bool Fill);
// A caption with its accelerator ("&Name") for a Qt button, whose own
// mnemonics are the same; the layer, not Qt, presses a button for its
// accelerator.
QString QtCaption(const AnsiString& Caption);
// A caption shown without accelerator marks.
QString QtPlainCaption(const AnsiString& Caption, bool ShowAccelChar);
// A control answers its accelerator: CM_DIALOGCHAR with a key that the
// caption marks, while the control can take the focus.
bool IsAccelMessage(const TMessage& Message, const TControl* Control);
// The clipboard, undo and selection messages of a one-line edit (WM_CUT,
// WM_COPY, WM_PASTE, WM_CLEAR, WM_UNDO, EM_UNDO, EM_GETSEL, EM_CANUNDO);
// ReadOnly refuses those that change the text. False for other messages.
bool LineEditMessage(QLineEdit* Edit, TMessage& Message, bool ReadOnly);
