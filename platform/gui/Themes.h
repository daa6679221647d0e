// Theme services: push buttons and edit boxes drawn by the desktop's
// style, and the classic button face for when themes are off.
#pragma once

#include "platform/canvas/Graphics.h"

enum class TThemedButton {
    tbPushButtonNormal,
    tbPushButtonHot,
    tbPushButtonPressed,
    tbPushButtonDefaulted,
    tbPushButtonDisabled
};

// The box of an edit control.
enum class TThemedEdit { teEditTextNormal, teEditTextFocused, teEditTextDisabled };

// A column header's button by state; the right item fills the header past
// its last button.
enum class TThemedHeader {
    thHeaderItemNormal,
    thHeaderItemHot,
    thHeaderItemPressed,
    thHeaderItemRightNormal
};

// The glyph of a tree node with children.
enum class TThemedTreeview { ttGlyphClosed, ttGlyphOpened };

// The parts of a button, with states numbered as themes number them: push
// buttons 1 normal, 2 hot, 3 pressed, 4 disabled, 5 defaulted; radio
// buttons and check boxes 1 to 4 unchecked (normal, hot, pressed,
// disabled), 5 to 8 checked, and check boxes 9 to 12 mixed.
enum class TThemedButtonPart { bpPushButton = 1, bpRadioButton = 2, bpCheckBox = 3 };

class TThemeServices {
public:
    bool ThemesEnabled() const { return FEnabled; }
    // Tests switch themes off to get the classic look.
    void SetThemesEnabled(bool Value) { FEnabled = Value; }
    // Draws the element into R on Canvas (through a bitmap, so that any
    // canvas takes it).
    void DrawElement(TCanvas* Canvas, TThemedButton Element, const TRect& R) const;
    // An edit box: its frame on the window colour (the button face while
    // disabled), as the style draws the box of a line edit.
    void DrawElement(TCanvas* Canvas, TThemedEdit Element, const TRect& R) const;
    // The part of R inside the element's frame.
    TRect ContentRect(TThemedButton Element, const TRect& R) const;
    void DrawElement(TCanvas* Canvas, TThemedHeader Element, const TRect& R) const;
    // Small elements lie on Background, the colour of what they cover.
    void DrawElement(TCanvas* Canvas, TThemedTreeview Element, const TRect& R, TColor Background) const;
    void DrawButtonPart(TCanvas* Canvas, TThemedButtonPart Part, int State, const TRect& R,
                        TColor Background) const;

private:
    bool FEnabled = true;
};
TThemeServices* ThemeServices();

// What a control hears when the desktop's look changes.
constexpr unsigned WM_THEMECHANGED = 0x031A;

enum class TButtonStyle { bsAutoDetect, bsWin31, bsNew };

// The classic raised (or pressed) face; answers the rectangle inside it.
TRect DrawButtonFace(TCanvas* Canvas, const TRect& Client, int BevelWidth, TButtonStyle Style, bool IsRounded,
                     bool IsDown, bool IsFocused);
