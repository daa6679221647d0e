// A window's placement: its normal, minimised or maximised state, the
// placement record, the program minimised as one, and the screens there are.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/gui/Forms.h"
#include "platform/gui/QtSupport_p.h"

void TCustomForm::SetWindowState(TWindowState Value) {
    if (Value == FWindowState) return;
    // Saved before the state changes, while BoundsRect() is still the normal rectangle; from then
    // on NormalBounds() answers FNormalBounds.
    if (FWindowState == TWindowState::wsNormal) FNormalBounds = BoundsRect();
    FWindowState = Value;
    if (HandleAllocated() && Visible()) ApplyWindowState();
}

void TCustomForm::ApplyWindowState() {
    QWidget* w = Widget();
    // Just these two bits are replaced; other window states, such as full screen, are carried
    // over.
    Qt::WindowStates states = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    switch (FWindowState) {
    case TWindowState::wsNormal: {
        // Qt's own idea of the normal rectangle may differ from ours.
        TRect normal = FNormalBounds;
        w->setWindowState(states);
        // SetBounds writes FNormalBounds again in this state, hence the copy taken before Qt is
        // told. An empty rectangle means none was remembered, and the size is left to Qt.
        if (!normal.IsEmpty()) SetBounds(normal.Left, normal.Top, normal.Width(), normal.Height());
        break;
    }
    case TWindowState::wsMinimized:
        w->setWindowState(states | Qt::WindowMinimized);
        break;
    case TWindowState::wsMaximized:
        w->setWindowState(states | Qt::WindowMaximized);
        break;
    }
}

// The window has already changed, so this only records the state and the normal rectangle; calling
// ApplyWindowState here would send the change back to the window.
void TCustomForm::WindowStateShown(TWindowState Value) {
    if (Value == FWindowState) return;
    if (FWindowState == TWindowState::wsNormal) FNormalBounds = BoundsRect();
    FWindowState = Value;
}

bool GetWindowPlacement(TCustomForm* Form, TWindowPlacement& Placement) {
    if (!Form) return false;
    Placement.length = sizeof(TWindowPlacement);
    Placement.flags = Form->FPlacementFlags;
    switch (Form->FWindowState) {
    case TWindowState::wsMinimized:
        Placement.showCmd = SW_SHOWMINIMIZED;
        break;
    case TWindowState::wsMaximized:
        Placement.showCmd = SW_SHOWMAXIMIZED;
        break;
    default:
        Placement.showCmd = SW_SHOWNORMAL;
        break;
    }
    Placement.ptMinPosition = Form->FMinPosition;
    Placement.ptMaxPosition = Form->FMaxPosition;
    Placement.rcNormalPosition = Form->NormalBounds();
    return true;
}

bool SetWindowPlacement(TCustomForm* Form, const TWindowPlacement& Placement) {
    if (!Form) return false;
    Form->FPlacementFlags = Placement.flags;
    Form->FMinPosition = Placement.ptMinPosition;
    Form->FMaxPosition = Placement.ptMaxPosition;
    const TRect& r = Placement.rcNormalPosition;
    // The rectangle goes in before the state. A normal form moves at once, and SetWindowState then
    // saves the new bounds; any other form keeps the rectangle until it is restored.
    if (Form->FWindowState == TWindowState::wsNormal)
        Form->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    else
        Form->FNormalBounds = r;
    switch (Placement.showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        Form->SetWindowState(TWindowState::wsMinimized);
        break;
    case SW_SHOWMAXIMIZED:
        Form->SetWindowState(TWindowState::wsMaximized);
        break;
    // Hiding is not a window state here, so the form keeps the one it has. Commands not listed,
    // SW_RESTORE and SW_SHOW among them, give the normal state.
    case SW_HIDE:
        break;
    default:
        Form->SetWindowState(TWindowState::wsNormal);
        break;
    }
    return true;
}

void TApplication::Minimize() {
    if (FMainForm) FMainForm->SetWindowState(TWindowState::wsMinimized);
}

bool TApplication::Minimized() const {
    return FMainForm && FMainForm->WindowState() == TWindowState::wsMinimized;
}

namespace {
QRect ScreenRect(int Index, bool WorkArea) {
    EnsureQtApplication();
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        // Moves the primary screen to index 0 and keeps the order of the rest: A, B, C with B
        // primary becomes B, A, C.
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    // An index out of range gives a null rectangle, which ToRect turns into an empty one.
    if (Index < 0 || Index >= screens.size()) return {};
    return WorkArea ? screens[Index]->availableGeometry() : screens[Index]->geometry();
}

TRect ToRect(const QRect& R) {
    // Built from width and height because QRect's right() and bottom() are the last pixels inside,
    // while TRect's Right and Bottom lie one past them.
    return Bounds(R.x(), R.y(), R.width(), R.height());
}
} // namespace

int TScreen::MonitorCount() const {
    EnsureQtApplication();
    return int(QGuiApplication::screens().size());
}

TRect TScreen::MonitorBounds(int Index) const {
    // With no screen at all, index 0 still answers a rectangle of the screen's Width() and
    // Height(), so callers asking for the first monitor have an area to work with.
    if (MonitorCount() == 0 && Index == 0) return {0, 0, Width(), Height()};
    return ToRect(ScreenRect(Index, false));
}

TRect TScreen::MonitorWorkArea(int Index) const {
    if (MonitorCount() == 0 && Index == 0) return {0, 0, Width(), Height()};
    return ToRect(ScreenRect(Index, true));
}

TRect TScreen::DesktopRect() const {
    EnsureQtApplication();
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? ToRect(primary->virtualGeometry()) : TRect{0, 0, Width(), Height()};
}
