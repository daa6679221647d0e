// Scaling of controls: a control's size, place and font by a ratio, and a
// windowed control's children with it.
#include "platform/gui/Controls.h"

#include "platform/canvas/Graphics.h"

void TControl::ScaleBy(int M, int D) {
    if (M <= 0 || D <= 0 || M == D) return;
    ChangeScale(M, D);
}

void TControl::ChangeScale(int M, int D) {
    // A window of its own keeps its place on the screen.
    const int left = FParent ? MulDiv(FLeft, M, D) : FLeft;
    const int top = FParent ? MulDiv(FTop, M, D) : FTop;
    SetBounds(left, top, MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
    if (!FParentFont) FFont->SetSize(MulDiv(FFont->Size(), M, D));
}

void TWinControl::ChangeScale(int M, int D) {
    // Copied first: a control may leave or join while it is scaled.
    for (TControl* control : std::vector<TControl*>(FControls))
        control->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
}
