// The form's frame and place: border style and icons as window flags, its
// size constraints as the window's limits, and the position a window takes when it first shows.
#include <QWidget>
#include <algorithm>

#include "platform/gui/Forms.h"

namespace {
bool Sizeable(TFormBorderStyle Style) {
    return Style == TFormBorderStyle::bsSizeable || Style == TFormBorderStyle::bsSizeToolWin;
}
} // namespace

// TCustomForm

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The constraints come first so that the remembered normal rectangle and the base call below
    // work with the same sizes.
    Constraints()->Apply(AWidth, AHeight);
    // A minimised or maximised form leaves FNormalBounds alone, so the rectangle to restore
    // survives size changes made in those states.
    if (FWindowState == TWindowState::wsNormal) FNormalBounds = Bounds(ALeft, ATop, AWidth, AHeight);
    if (HandleAllocated()) {
        // Loose while the size changes, so Qt takes the new one.
        Widget()->setMinimumSize(0, 0);
        Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // This must follow the base call: a form that is not sizeable is fixed at Width() and
    // Height(), which have to be the new ones by now.
    if (HandleAllocated()) ApplySizeLimits();
}

TMinMaxInfo TCustomForm::MinMaxInfo() {
    TMinMaxInfo info;
    TRect work = Screen->WorkAreaRect();
    info.ptMaxSize = {work.Width(), work.Height()};
    info.ptMaxPosition = {work.Left, work.Top};
    const TSizeConstraints& limits = *Constraints();
    info.ptMinTrackSize = {limits.MinWidth(), limits.MinHeight()};
    // A maximum of 0 means no limit and becomes Qt's largest size; a minimum of 0 already means
    // none.
    info.ptMaxTrackSize = {limits.MaxWidth() ? limits.MaxWidth() : QWIDGETSIZE_MAX,
                           limits.MaxHeight() ? limits.MaxHeight() : QWIDGETSIZE_MAX};
    // Handlers change info in place through the pointer, which is valid only during this call.
    Perform(WM_GETMINMAXINFO, 0, LPARAM(&info));
    return info;
}

void TCustomForm::UpdateSizeLimits() {
    if (HandleAllocated()) ApplySizeLimits();
}

void TCustomForm::ApplySizeLimits() {
    QWidget* w = Widget();
    if (!Sizeable(FBorderStyle)) {
        w->setFixedSize(Width(), Height());
        return;
    }
    TMinMaxInfo info = MinMaxInfo();
    // Handlers may have left anything in the record, so both limits are brought into Qt's range: a
    // minimum of -5 becomes 0.
    w->setMinimumSize(std::max(0, info.ptMinTrackSize.X), std::max(0, info.ptMinTrackSize.Y));
    w->setMaximumSize(std::clamp(info.ptMaxTrackSize.X, 0, QWIDGETSIZE_MAX),
                      std::clamp(info.ptMaxTrackSize.Y, 0, QWIDGETSIZE_MAX));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    FBorderStyle = Value;
    if (HandleAllocated()) ApplyBorder();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    FBorderIcons = Value;
    if (HandleAllocated()) ApplyBorder();
}

void TCustomForm::ApplyBorder() {
    QWidget* w = Widget();
    // A form embedded in another widget has no frame of its own, and window flags would turn it
    // into a separate window.
    if (!w->isWindow()) return;
    bool visible = w->isVisible();
    // What other settings chose stays.
    Qt::WindowFlags keep = w->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    Qt::WindowFlags f = keep;
    bool small =
        FBorderStyle == TFormBorderStyle::bsToolWindow || FBorderStyle == TFormBorderStyle::bsSizeToolWin;
    bool dialog = FBorderStyle == TFormBorderStyle::bsDialog;
    f |= small ? Qt::Tool : dialog ? Qt::Dialog : Qt::Window;
    if (FBorderStyle == TFormBorderStyle::bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        // Without biSystemMenu the minimise and maximise bits count for nothing: biMinimize |
        // biMaximize alone gives a bare title bar.
        if (FBorderIcons & biSystemMenu) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            // Tool windows and dialogs have no minimise or maximise buttons.
            if (!small && !dialog) {
                if (FBorderIcons & biMinimize) f |= Qt::WindowMinimizeButtonHint;
                if (FBorderIcons & biMaximize) f |= Qt::WindowMaximizeButtonHint;
            }
        }
    }
    if (f != w->windowFlags()) {
        w->setWindowFlags(f);
        // Changing the flags hides a window.
        if (visible) w->show();
    }
    // Needed even when the flags stay equal: bsSizeable and bsSingle give the same flags and
    // differ only in these limits.
    ApplySizeLimits();
}

void TCustomForm::ApplyPosition() {
    if (FPositioned) return;
    // Set before Position is looked at, so poDesigned uses up the one chance too and a later
    // SetPosition no longer moves the window.
    FPositioned = true;
    TRect area{0, 0, Screen->Width(), Screen->Height()};
    TCustomForm* over = nullptr;
    switch (FPosition) {
    case TPosition::poMainFormCenter:
        over = Application->MainForm();
        break;
    case TPosition::poOwnerFormCenter:
        over = dynamic_cast<TCustomForm*>(Owner());
        if (!over) over = Application->MainForm();
        break;
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
        break;
    default:
        return;
    }
    // A missing or hidden form, or the form itself, leaves the screen as the area. On a 1920 by
    // 1080 screen a 400 by 300 form lands at 760, 390.
    if (over && over != this && over->Visible()) area = over->BoundsRect();
    SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(),
              Height());
}
