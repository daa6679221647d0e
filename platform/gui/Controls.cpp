// Controls: message dispatch, properties, children and alignment, focus,
// painting, and the Qt widget each windowed control makes on first need.
#include "platform/gui/Controls.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/QtEvents_p.h"
#include "platform/gui/QtSupport_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
// Carries messages through the controls and turns them into virtual calls and events. A message
// enters by Perform or SendMessageRecord, passes FWindowProc if one is set, then WndProc and
// Dispatch, and falls to DefaultHandler if nobody knows it. InsertControl and RemoveControl keep
// FParent, FControls and FTabList in step. A new size goes from SetBounds through WM_SIZE to
// Realign, which places children by alignment and then by anchors. Widgets are made late, from the
// topmost parent down, so setters store their value first and touch FWidget only if it exists.
TShiftState gShiftState = 0;

// A hint's short part, as a tool tip.
QString QtHint(const AnsiString& Hint) {
    // "Open|Opens a file" gives "Open"; a hint without a bar is shown whole.
    std::size_t bar = Hint.find('|');
    return QtString(bar == AnsiString::npos ? Hint : Hint.substr(0, bar));
}
} // namespace

TMouse Mouse;

TShiftState GetShiftState() {
    return gShiftState;
}
void SetShiftState(TShiftState State) {
    gShiftState = State;
}

// Key data tells of Alt only, so Shift and Ctrl come from the state last given to SetShiftState;
// the mask drops any mouse buttons held in it.
TShiftState KeyDataToShiftState(LPARAM KeyData) {
    TShiftState s = gShiftState & (ssShift | ssCtrl);
    if (KeyData & AltMask) s |= ssAlt;
    return s;
}

// The mouse flags have no bit for Alt, so that one alone is taken from the stored state.
TShiftState KeysToShiftState(unsigned Keys) {
    TShiftState s = 0;
    if (Keys & MK_SHIFT) s |= ssShift;
    if (Keys & MK_CONTROL) s |= ssCtrl;
    if (Keys & MK_LBUTTON) s |= ssLeft;
    if (Keys & MK_RBUTTON) s |= ssRight;
    if (Keys & MK_MBUTTON) s |= ssMiddle;
    if (gShiftState & ssAlt) s |= ssAlt;
    return s;
}

// The first & that is not doubled decides: "A && &B" answers to B only. The loop stops one short
// of the end, so a trailing & is never followed past the text and an empty caption gives false.
bool IsAccel(uint16_t Key, const AnsiString& Caption) {
    for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != '&') continue;
        if (Caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return AnsiUpperChar(Caption[i + 1]) == AnsiUpperChar(char(Key));
    }
    return false;
}

TPoint TMouse::CursorPos() const {
    return FCursorPos;
}
void TMouse::SetCursorPos(const TPoint& P) {
    FCursorPos = P;
}

void TMouse::SetControl(TControl* Control) {
    if (Control == FControl) return;
    TControl* old = FControl;
    FControl = Control;
    if (old) old->Perform(CM_MOUSELEAVE, 0, LPARAM(old));
    // The leave handler may have moved the mouse to another control, or freed this one, and then
    // Forget has cleared FControl. The second test keeps the enter message from a control that is
    // no longer the current one.
    if (Control && FControl == Control) Control->Perform(CM_MOUSEENTER, 0, LPARAM(Control));
}

int TMouse::WheelScrollLines() const {
    if (FWheelScrollLines != 0) return FWheelScrollLines;
    // The desktop's setting; three lines, as desktops set it, without one.
    constexpr int DefaultWheelScrollLines = 3;
    return QApplication::instance() ? QApplication::wheelScrollLines() : DefaultWheelScrollLines;
}

int TMouse::DragThreshold() const {
    if (FDragThreshold > 0) return FDragThreshold;
    // Without a running toolkit, the distance desktops set by default.
    constexpr int DefaultDragThreshold = 4;
    return QApplication::instance() ? QApplication::startDragDistance() : DefaultDragThreshold;
}

// Called from the control's destructor, so it sends no leave message: the control can no longer
// answer one.
void TMouse::Forget(TControl* Control) {
    if (FControl == Control) FControl = nullptr;
    ReleaseMouseCapture(Control);
}

void RaiseListIndexError(int Index) {
    throw EListError(Format("List index out of bounds (%d)", {Index}));
}

namespace {
// Tells the controls when Qt says the desktop's palette changed.
class TPaletteWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == qApp && Event->type() == QEvent::ApplicationPaletteChange)
            CallAtEventBoundary(Application, [] { NotifySysColorChange(); });
        // The filter only listens; the event goes on to the application.
        return false;
    }
};
} // namespace

void NotifySysColorChange() {
    // A form may go while it hears it; each windowed control passes it on.
    std::vector<std::unique_ptr<TComponentWatch>> forms;
    // The forms are gathered before any of them hears the message, since a handler that opens or
    // closes one would shift the indexes under this loop.
    for (int i = 0; i < Screen->FormCount(); ++i)
        forms.push_back(std::make_unique<TComponentWatch>(Screen->Forms(i)));
    for (auto& form : forms)
        if (form->Target()) static_cast<TControl*>(form->Target())->Perform(CM_SYSCOLORCHANGE, 0, 0);
}

void WatchSystemColors() {
    static bool watching = false;
    // Without an application nothing is marked as done, so a later call can still install the
    // filter.
    if (watching || !qApp) return;
    watching = true;
    qApp->installEventFilter(new TPaletteWatch(qApp));
}

// Climbs to the topmost control and gives it if it is a form, else null. A form inside another
// parent is passed over, and a topmost form gives itself.
TCustomForm* GetParentForm(TControl* Control) {
    while (Control && Control->Parent())
        Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}

// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    // This is how a change made directly on the control's Font object reaches the control, its
    // widget and its children.
    FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
    Mouse.Forget(this);
    if (DockDragging()) EndDockDrag(false);
    AbandonControlDrag(this);
    if (FHostDockSite) std::erase(FHostDockSite->FDockClients, this);
    FFont->OnChange = nullptr;
    // Only the TControl part is left here, so RemoveControl's casts to TWinControl give null even
    // for a windowed control. That is why ~TWinControl itself sees to the widget, the focus and
    // the form's active control. The parent's notices still go out, with a pointer to a control
    // whose derived parts are gone.
    if (FParent) FParent->RemoveControl(this);
}

LRESULT TControl::Perform(unsigned Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    SendMessageRecord(m);
    return m.Result;
}

void TControl::SendMessageRecord(TMessage& Message) {
    if (!FWindowProc) {
        WndProc(Message);
        return;
    }
    // A copy: the control may be freed while its message runs.
    TWndMethod method = FWindowProc;
    method(Message);
}

// Without a replacement this gives a function that calls WndProc, so a caller can keep it, set its
// own and pass messages on. It holds a plain pointer and must not be called after the control is
// gone.
TWndMethod TControl::WindowProc() const {
    if (FWindowProc) return FWindowProc;
    auto* self = const_cast<TControl*>(this);
    return [self](TMessage& Message) { self->WndProc(Message); };
}

void TControl::WndProc(TMessage& Message) {
    if (ControlDragMessage(Message)) return;
    // An automatic drag starts at the press instead of the control's own
    // handling of it.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) &&
        FDragMode == TDragMode::dmAutomatic && !Dragging()) {
        BeginDrag(false);
        return;
    }
    if (FHostDockSite && (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_VISIBLECHANGED))
        NotifyDockHost(Message);
    Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
    if (DragMessage(Message)) return;
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        DoMouse(Message, TMouseButton::mbLeft, true, false);
        break;
    case WM_LBUTTONDBLCLK:
        DoMouse(Message, TMouseButton::mbLeft, true, true);
        break;
    case WM_LBUTTONUP:
        DoMouse(Message, TMouseButton::mbLeft, false, false);
        break;
    case WM_RBUTTONDOWN:
        DoMouse(Message, TMouseButton::mbRight, true, false);
        break;
    case WM_RBUTTONDBLCLK:
        DoMouse(Message, TMouseButton::mbRight, true, true);
        break;
    case WM_RBUTTONUP:
        DoMouse(Message, TMouseButton::mbRight, false, false);
        break;
    case WM_MBUTTONDOWN:
        DoMouse(Message, TMouseButton::mbMiddle, true, false);
        break;
    case WM_MBUTTONDBLCLK:
        DoMouse(Message, TMouseButton::mbMiddle, true, true);
        break;
    case WM_MBUTTONUP:
        DoMouse(Message, TMouseButton::mbMiddle, false, false);
        break;
    case WM_MOUSEMOVE:
        MouseMove(KeysToShiftState(unsigned(Message.WParam)), LoWordSigned(Message.LParam),
                  HiWordSigned(Message.LParam));
        break;
    case CM_PARENTFONTCHANGED:
        if (FParentFont && FParent) {
            // Assign fires the font's OnChange, and FontChanged would take that for the program's
            // own choice and end the following of the parent. The flag tells the two apart.
            FSettingParentFont = true;
            TScopeGuard done([this] { FSettingParentFont = false; });
            FFont->Assign(FParent->Font());
        }
        break;
    case CM_PARENTCOLORCHANGED:
        if (FParentColor && FParent) {
            SetColor(FParent->Color());
            // SetColor has just cleared the flag, as it does for a colour set by the program, so
            // it is put back.
            FParentColor = true;
        }
        break;
    case CM_CURSORCHANGED:
        CursorChanged(this);
        break;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        break;
    case CM_HITTEST:
        // ControlAtPos accepts a control on any answer but 0; a class that is not hit everywhere
        // in its bounds can answer 0 for the rest.
        Message.Result = HTCLIENT;
        break;
    case CM_DRAG:
        DefaultDragMessage(Message);
        break;
    case WM_MOUSEWHEEL:
        Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
        break;
    case CM_MOUSEWHEEL: {
        TShiftState shift = KeysToShiftState(unsigned(Message.WParam) & LowWordMask);
        int delta = HiWordSigned(LPARAM(Message.WParam));
        TPoint at{LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)};
        // A wheel turn nobody took climbs from parent to parent until one handles it, and that
        // answer is passed back down.
        if (DoMouseWheel(shift, delta, at))
            Message.Result = 1;
        else if (FParent)
            Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
        break;
    }
    case WM_CONTEXTMENU: {
        TPoint at{LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)};
        // Asked from the keyboard: at the control's top-left corner.
        if (at.X == -1 && at.Y == -1) at = ClientToScreen({0, 0});
        Message.Result = PopupContextMenu(this, at) ? 1 : 0;
        break;
    }
    case WM_CANCELMODE:
        // A press cut short ends outside the control: no click.
        if (MouseCapture()) {
            ReleaseCapture();
            if (FControlState & csLButtonDown) Perform(WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
        } else {
            FControlState &= ~csLButtonDown;
        }
        break;
    default:
        DefaultHandler(Message);
    }
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (handled) return true;
    // Fine-grained wheels send parts of a notch: they add up to whole ones.
    FWheelAccumulator += WheelDelta;
    // With a WHEEL_DELTA of 120, three turns of 50 add up to 150: one notch up runs and 30 stay
    // for the next turn. A part of a notch that completes none returns false, so the message goes
    // on to the parent. After several notches the last one's answer counts.
    while (FWheelAccumulator <= -WHEEL_DELTA || FWheelAccumulator >= WHEEL_DELTA) {
        bool down = FWheelAccumulator < 0;
        FWheelAccumulator += down ? WHEEL_DELTA : -WHEEL_DELTA;
        handled = down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::MouseCapture() const {
    return GetCaptureControl() == this;
}

// Giving up the capture does nothing unless this control holds it, so another control's capture is
// left alone.
void TControl::SetMouseCapture(bool Value) {
    if (Value)
        SetCaptureControl(this);
    else if (MouseCapture())
        ReleaseCapture();
}

void TControl::DefaultHandler(TMessage& Message) {
    (void)Message;
}

void TControl::DoMouse(TMessage& Message, TMouseButton Button, bool Down, bool Double) {
    int x = LoWordSigned(Message.LParam), y = HiWordSigned(Message.LParam);
    TShiftState shift = KeysToShiftState(unsigned(Message.WParam));
    if (Double) shift |= ssDouble;
    if (Down) {
        // csClicked remembers that the press began on this control; without it a release dragged
        // in from elsewhere would count as a click.
        if (Button == TMouseButton::mbLeft) FControlState |= csLButtonDown | csClicked;
        if (Double && Button == TMouseButton::mbLeft && (FControlStyle & csDoubleClicks)) DblClick();
        MouseDown(Button, shift, x, y);
        return;
    }
    bool clicked = Button == TMouseButton::mbLeft && (FControlState & csClicked);
    // Cleared after the test above has read it and before Click runs, so that code run by the
    // handler finds no press pending. Click comes before MouseUp.
    if (Button == TMouseButton::mbLeft) FControlState &= ~(csLButtonDown | csClicked);
    if (clicked && (FControlStyle & csClickEvents) && PtInRect(ClientRect(), {x, y})) Click();
    MouseUp(Button, shift, x, y);
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    // Removing clears FParent and sends the old parent its notices, so the new parent takes in a
    // control that stands nowhere.
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The limits come before the comparison below, so a request they turn back into the present
    // size does nothing at all.
    if (FConstraints) FConstraints->Apply(AWidth, AHeight);
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    bool resized = AWidth != FWidth || AHeight != FHeight;
    // A graphic control is painted by its parent, which must repaint the place it leaves and,
    // after the move, the place it takes. Qt does this for a control with a widget.
    if (FParent && !dynamic_cast<TWinControl*>(this)) FParent->InvalidateRect(BoundsRect());
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    UpdateWidgetGeometry();
    if (FParent && !dynamic_cast<TWinControl*>(this)) FParent->InvalidateRect(BoundsRect());
    // A move by the program gives the anchors a new starting point. A move by AnchorTo must not,
    // or the halves lost in its Delta / 2 would add up with each resize.
    if (!FAnchoring) UpdateAnchorRules();
    if (resized) {
        // A windowed control realigns its children on WM_SIZE, so OnResize, which Resize fires
        // next, finds them in their new places.
        Perform(WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
        Resize();
    }
    // The new size changes the room left for the siblings. When the parent's own Realign made this
    // call, its FAligning ends the nested one at once.
    if (FParent && FAlign != TAlign::alNone) FParent->Realign();
}

void TControl::SetAnchors(TAnchors Value) {
    FAnchors = Value;
    UpdateAnchorRules();
}

// Records the pair AnchorTo measures from: the bounds, and the parent's client size at which they
// held.
void TControl::UpdateAnchorRules() {
    FAnchorBounds = BoundsRect();
    FAnchorParentSize = FParent ? TSize{FParent->ClientWidth(), FParent->ClientHeight()} : TSize{};
}

void TControl::AnchorTo(int ParentWidth, int ParentHeight) {
    if (FAlign != TAlign::alNone || FAnchors == (akLeft | akTop) || !FParent) return;
    // Measured from the recorded size, not the last one, so shrinking and growing back ends where
    // it began. If the parent goes from 200 to 260 wide, dx is 60 and a control at 10 to 110 goes
    // to 10 to 170 with both side anchors, 70 to 170 with akRight alone, and 40 to 140 with
    // neither.
    int dx = ParentWidth - FAnchorParentSize.cx, dy = ParentHeight - FAnchorParentSize.cy;
    TRect r = FAnchorBounds;
    auto follow = [](int& Lo, int& Hi, bool LoEdge, bool HiEdge, int Delta) {
        if (LoEdge && HiEdge)
            Hi += Delta; // stretches with the parent
        else if (HiEdge)
            Lo += Delta, Hi += Delta;
        else if (!LoEdge)
            Lo += Delta / 2, Hi += Delta / 2; // keeps its place in the middle
    };
    follow(r.Left, r.Right, FAnchors & akLeft, FAnchors & akRight, dx);
    follow(r.Top, r.Bottom, FAnchors & akTop, FAnchors & akBottom, dy);
    FAnchoring = true;
    TScopeGuard done([this] { FAnchoring = false; });
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

TPoint TControl::ClientOrigin() const {
    if (!FParent) return {FLeft, FTop};
    TPoint p = FParent->ClientOrigin();
    return {p.X + FLeft, p.Y + FTop};
}

TPoint TControl::ClientToScreen(const TPoint& P) const {
    TPoint o = ClientOrigin();
    return {P.X + o.X, P.Y + o.Y};
}

TPoint TControl::ScreenToClient(const TPoint& P) const {
    TPoint o = ClientOrigin();
    return {P.X - o.X, P.Y - o.Y};
}

void TControl::SetAlign(TAlign Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    if (FParent) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    // A windowed control without a parent changes only its flag here; its widget is left as it is.
    if (auto* w = dynamic_cast<TWinControl*>(this); w && FParent) {
        if (w->FWidget) w->FWidget->setVisible(Value);
    } else if (FParent)
        FParent->InvalidateRect(BoundsRect());
    Perform(CM_VISIBLECHANGED, Value, 0);
    // Aligned siblings take over the room of a hidden control and give it back when it shows.
    if (FParent) FParent->Realign();
}

void TControl::Show() {
    if (FParent) FParent->ShowControl(this);
    SetVisible(true);
}

bool TControl::Showing() const {
    return FVisible && FParent && FParent->Showing();
}

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->FWidget) w->FWidget->setEnabled(Value);
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
    // Stands before the comparison, since setting even the present colour is a choice that ends
    // following the parent.
    FParentColor = false;
    if (Value == FColor) return;
    FColor = Value;
    Perform(CM_COLORCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        // A child that follows takes the colour through its own SetColor, which sends the message
        // on, so a new colour travels down until it meets a control with its own.
        TMessage m{CM_PARENTCOLORCHANGED, 0, 0, 0};
        for (TControl* c : w->FControls)
            c->SendMessageRecord(m);
    }
}

// Following starts at once with the parent's colour; ending it keeps the colour the control has.
void TControl::SetParentColor(bool Value) {
    FParentColor = Value;
    if (Value && FParent) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
    FParentFont = Value;
    if (Value && FParent) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::FontChanged() {
    if (!FSettingParentFont) FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        if (w->FWidget) w->FWidget->setFont(QtFont(FFont.get()));
        for (TControl* c : w->FControls)
            c->Perform(CM_PARENTFONTCHANGED, 0, 0);
    }
}

void TControl::SetText(const AnsiString& Value) {
    if (Value == FText) return;
    FText = Value;
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->FWidget && w->FWidget->isWindow())
        w->FWidget->setWindowTitle(QtString(Value));
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
    if (Value == FCursor) return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetHint(const AnsiString& Value) {
    FHint = Value;
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->FWidget) w->FWidget->setToolTip(QtHint(Value));
}

// A control that follows but has no parent falls back on its own value.
bool TControl::ShowHint() const {
    return FParentShowHint && FParent ? FParent->ShowHint() : FShowHint;
}

void TControl::SetShowHint(bool Value) {
    // The value is the control's own whatever it shows; one other than the
    // shown ends following the parent, the shown one leaves a control that
    // follows following, so that a copy of its settings keeps following too.
    const bool shown = ShowHint();
    FShowHint = Value;
    if (Value == shown) return;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        for (TControl* c : w->FControls)
            c->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    }
}

void TControl::SetParentShowHint(bool Value) {
    if (Value == FParentShowHint) return;
    FParentShowHint = Value;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        for (TControl* c : w->FControls)
            c->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    }
}

// Made at the first request. SetBounds looks at the field itself, so a control whose limits were
// never asked for skips them.
TSizeConstraints* TControl::Constraints() const {
    if (!FConstraints) FConstraints = std::make_unique<TSizeConstraints>(const_cast<TControl*>(this));
    return FConstraints.get();
}

void TSizeConstraints::SetMinWidth(int Value) {
    FMinWidth = std::max(0, Value);
    Changed();
}

void TSizeConstraints::SetMinHeight(int Value) {
    FMinHeight = std::max(0, Value);
    Changed();
}

void TSizeConstraints::SetMaxWidth(int Value) {
    FMaxWidth = std::max(0, Value);
    Changed();
}

void TSizeConstraints::SetMaxHeight(int Value) {
    FMaxHeight = std::max(0, Value);
    Changed();
}

// A maximum of 0 means none. The minimum comes last and wins over a smaller maximum: with a
// maximum of 50 and a minimum of 80, a width of 60 becomes 50 and then 80.
void TSizeConstraints::Apply(int& Width, int& Height) const {
    if (FMaxWidth > 0) Width = std::min(Width, FMaxWidth);
    if (FMaxHeight > 0) Height = std::min(Height, FMaxHeight);
    Width = std::max(Width, FMinWidth);
    Height = std::max(Height, FMinHeight);
}

void TSizeConstraints::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TSizeConstraints*>(Source);
    if (!other) return TPersistent::Assign(Source);
    // The fields are copied past the setters, so the control is resized once, with the whole set,
    // and not four times with parts of it.
    FMinWidth = other->FMinWidth;
    FMinHeight = other->FMinHeight;
    FMaxWidth = other->FMaxWidth;
    FMaxHeight = other->FMaxHeight;
    Changed();
}

void TSizeConstraints::Changed() {
    // The control takes the new limits at once.
    FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
}

void TControl::Invalidate() {
    if (FParent) FParent->InvalidateRect(BoundsRect());
}

void TControl::InvalidateRect(const TRect& R) {
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        // Without a widget nothing is on screen: there is nothing to repaint.
        const TPoint off = w->ClientOffset();
        if (w->FWidget) w->FWidget->update(QRect(R.Left + off.X, R.Top + off.Y, R.Width(), R.Height()));
        return;
    }
    if (FParent) {
        // Shifted by the control's corner into the parent's coordinates; the call climbs until it
        // meets a control with a widget to update.
        TRect r = R;
        OffsetRect(r, FLeft, FTop);
        FParent->InvalidateRect(r);
    }
}

void TControl::BringToFront() {
    if (!FParent) return;
    // The end of the list is the front: PaintControls paints it last and ControlAtPos looks there
    // first. The widget is raised to match.
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->FWidget) w->FWidget->raise();
    Invalidate();
}

void TControl::PaintTo(TCanvas* Canvas, int X, int Y) {
    Canvas->SaveState();
    Canvas->MoveOrigin(X, Y);
    Canvas->IntersectClipRect({0, 0, FWidth, FHeight});
    // The canvas travels in WParam, where the Dispatch of the windowed and the graphic classes
    // reads it back.
    Perform(WM_PAINT, WPARAM(Canvas), 0);
    Canvas->RestoreState();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // The clients may outlive this site, and their destructors would reach into its list through
    // FHostDockSite.
    for (TControl* client : FDockClients)
        client->FHostDockSite = nullptr;
    FDockClients.clear();
    // Children first, newest first, as the platform frees them.
    while (!FControls.empty()) {
        TControl* child = FControls.back();
        delete child;
        // The child's destructor normally takes it out of the list through RemoveControl; this
        // makes sure the loop ends if it did not. The pointer is compared, not followed.
        if (!FControls.empty() && FControls.back() == child) FControls.pop_back();
    }
    ForgetFocus(this);
    if (TCustomForm* form = GetParentForm(this); form && form != this && form->ActiveControl() == this)
        form->SetActiveControl(nullptr);
    // The children and their widgets are gone by now. Were they still there, Qt would delete their
    // widgets along with this one and leave their FWidget pointers dangling.
    if (FWidget) {
        StopTranslatingEvents(FWidget);
        delete FWidget;
        FWidget = nullptr;
    }
}

void TWinControl::Dispatch(TMessage& Message) {
    if (DockMessage(Message)) return;
    switch (Message.Msg) {
    case WM_KEYDOWN: {
        uint16_t key = uint16_t(Message.WParam);
        TShiftState shift = KeyDataToShiftState(Message.LParam);
        // A form with KeyPreview sees its controls' keys first and may change them.
        if (TWinControl* form = PreviewForm()) form->KeyDown(key, shift);
        // A key of 0 was taken by the form, so the control's own KeyDown does not run.
        if (key) KeyDown(key, shift);
        // A key taken, or changed into another, is not the widget's.
        if (key != uint16_t(Message.WParam)) Message.WParam = key, Message.Result = 1;
        break;
    }
    case WM_KEYUP: {
        uint16_t key = uint16_t(Message.WParam);
        TShiftState shift = KeyDataToShiftState(Message.LParam);
        if (TWinControl* form = PreviewForm()) form->KeyUp(key, shift);
        if (key) KeyUp(key, shift);
        break;
    }
    case WM_CHAR: {
        char key = char(Message.WParam);
        if (TWinControl* form = PreviewForm()) form->KeyPress(key);
        if (key) KeyPress(key);
        // The sender learns of three cases: a key set to 0 was taken, another character replaces
        // the one typed, and an unchanged one leaves Result alone. The cast to unsigned char keeps
        // a character above 127 from being widened to a negative number.
        if (key == 0)
            Message.Result = CharTakenBack;
        else if (key != char(Message.WParam))
            Message.WParam = static_cast<unsigned char>(key), Message.Result = CharReplaced;
        break;
    }
    case CM_ENTER:
        DoEnter();
        break;
    case CM_EXIT:
        DoExit();
        break;
    case WM_SIZE:
        Realign();
        break;
    case WM_ERASEBKGND:
        if (auto* canvas = reinterpret_cast<TCanvas*>(Message.WParam)) {
            canvas->Brush()->SetColor(Color());
            canvas->FillRect(ClientRect());
        }
        Message.Result = 1;
        break;
    case WM_PAINT:
        if (auto* canvas = reinterpret_cast<TCanvas*>(Message.WParam)) PaintControls(canvas);
        break;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
        Broadcast(Message);
        break;
    case CM_SYSCOLORCHANGE: {
        // The children may go while they hear it.
        std::vector<TControl*> children = FControls;
        for (TControl* child : children)
            if (std::find(FControls.begin(), FControls.end(), child) != FControls.end())
                child->Perform(CM_SYSCOLORCHANGE, 0, 0);
        Invalidate();
        break;
    }
    case WM_SETCURSOR:
        // In the client area: the program's cursor, else that of the
        // graphic control under the mouse or this control's own.
        if (LoWordSigned(Message.LParam) == HTCLIENT) {
            TCursor cursor = Screen->Cursor();
            if (cursor == crDefault) {
                TControl* at = ControlAtPos(ScreenToClient(Mouse.CursorPos()));
                cursor = at && !dynamic_cast<TWinControl*>(at) ? at->Cursor() : Cursor();
            }
            if (cursor != crDefault) {
                ::SetCursor(Screen->Cursors(cursor));
                Message.Result = 1;
                break;
            }
        }
        // Reached outside the client area, or when neither the program nor the control chose a
        // cursor; DefaultHandler then asks the parent.
        DefaultHandler(Message);
        break;
    default:
        TControl::Dispatch(Message);
    }
}

void TWinControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = 0;
        break;
    case WM_NCHITTEST: {
        TPoint p = ScreenToClient({LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)});
        // The bars stand outside the client rectangle. With one of 100 by 50 and the bar on the
        // right, (105, 20) gives HTVSCROLL, (20, 55) gives HTHSCROLL and the corner at (105, 55)
        // gives HTNOWHERE.
        const bool barSide = ScrollBarOnLeft() ? p.X < 0 : p.X >= ClientRect().Right;
        if (ClientRect().Contains(p))
            Message.Result = HTCLIENT;
        else if (barSide && p.Y < ClientRect().Bottom)
            Message.Result = HTVSCROLL;
        else if (p.Y >= ClientRect().Bottom && p.X < ClientRect().Right)
            Message.Result = HTHSCROLL;
        else
            Message.Result = HTNOWHERE;
        break;
    }
    case WM_SETCURSOR:
        // The parent first; then the arrow in the client area.
        if (Parent() && Parent()->Perform(WM_SETCURSOR, Message.WParam, Message.LParam) != 0) {
            Message.Result = 1;
            break;
        }
        if (LoWordSigned(Message.LParam) == HTCLIENT) ::SetCursor(StandardCursor(crArrow));
        Message.Result = 0;
        break;
    default:
        TControl::DefaultHandler(Message);
    }
}

void TWinControl::InsertControl(TControl* AControl) {
    if (!AControl || AControl->FParent == this) return;
    // This notice comes before the child is listed, CM_CONTROLCHANGE after everything is in place.
    // RemoveControl sends the two the other way round, so CM_CONTROLCHANGE finds the child listed
    // in both. LParam is 1 for coming, 0 for going.
    Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 1);
    FControls.push_back(AControl);
    AControl->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        FTabList.push_back(w);
        // A tab order chosen before the control had a parent.
        if (w->FTabOrder >= 0) w->SetTabOrder(std::exchange(w->FTabOrder, -1));
        // A child with a widget needs its parent's; a parent with a widget
        // makes or takes in the child's.
        if (FWidget && w->FWidget)
            w->PlaceWidget();
        else if (FWidget)
            w->CreateWidgetTree();
        else if (w->FWidget)
            CreateWidgetTree();
    } else {
        AControl->Invalidate();
    }
    if (AControl->FParentFont) AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (AControl->FParentColor) AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    // Must come before Realign, which ends in AnchorTo: measured against the size recorded without
    // a parent, which is 0, the child would move by the new parent's whole width.
    AControl->UpdateAnchorRules();
    Realign();
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl) {
    if (std::find(FControls.begin(), FControls.end(), AControl) == FControls.end()) return;
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 0);
    // The notice's handler may have taken the control out already.
    auto it = std::find(FControls.begin(), FControls.end(), AControl);
    if (it == FControls.end()) return;
    // Done while FParent is still set, as the repaint of the place it leaves goes through the
    // parent.
    if (!dynamic_cast<TWinControl*>(AControl)) AControl->Invalidate();
    FControls.erase(it);
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), AControl), FTabList.end());
    // The form must not keep as active a control that leaves it, nor one nested inside the leaving
    // control.
    if (TCustomForm* form = GetParentForm(this)) {
        TWinControl* active = form->ActiveControl();
        if (active && (active == AControl || (dynamic_cast<TWinControl*>(AControl) &&
                                              static_cast<TWinControl*>(AControl)->ContainsControl(active))))
            form->SetActiveControl(nullptr);
    }
    AControl->FParent = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(AControl); w && w->FWidget) {
        // Qt takes a widget without a parent for a window of its own, so it must not stay visible.
        // It is kept with the control, and PlaceWidget puts it under the next parent.
        w->FWidget->hide();
        w->FWidget->setParent(nullptr);
    }
    Realign();
    Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 0);
}

void TWinControl::ShowControl(TControl*) {
    // Each level passes itself up in place of the child, so a parent is asked about one of its
    // direct children.
    if (Parent()) Parent()->ShowControl(this);
}

// A control contains itself; null is contained in nothing.
bool TWinControl::ContainsControl(TControl* Control) const {
    for (TControl* c = Control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& P, bool AllowDisabled) const {
    // Backwards, since the last child lies on top. P is in this control's client coordinates, the
    // hit test gets the child's own, and only direct children are looked at.
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
        if (!c->BoundsRect().Contains(P)) continue;
        if (c->Perform(CM_HITTEST, 0, MAKELPARAM(P.X - c->Left(), P.Y - c->Top())) != 0) return c;
    }
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
    // A copy: a handler may change the list.
    std::vector<TControl*> children = FControls;
    for (TControl* c : children) {
        // A child taken out or freed by an earlier handler is still in the copy, so it is looked
        // up before it is touched. The first answer other than 0 ends the round.
        if (std::find(FControls.begin(), FControls.end(), c) == FControls.end()) continue;
        c->SendMessageRecord(Message);
        if (Message.Result != 0) return;
    }
}

TPoint TWinControl::ClientOrigin() const {
    const TPoint off = ClientOffset();
    // A top window on screen asks Qt where it is, since Left and Top need not match what the
    // desktop made of them. While hidden, or without a widget, those two are all there is.
    if (!Parent()) {
        if (!FWidget || !FWidget->isVisible()) return {Left() + off.X, Top() + off.Y};
        QPoint p = FWidget->mapToGlobal(QPoint(off.X, off.Y));
        return {p.x(), p.y()};
    }
    const TPoint p = TControl::ClientOrigin();
    return {p.X + off.X, p.Y + off.Y};
}

bool TWinControl::Showing() const {
    // Qt calls a widget visible only if those above it are too, so the parents need no check here.
    return FWidget && FWidget->isVisible();
}

void TWinControl::Realign() {
    // Placing an aligned child makes its SetBounds call Realign on this control again; the counter
    // turns those nested calls into nothing.
    if (FAligning) return;
    ++FAligning;
    TScopeGuard done([this] { --FAligning; });
    TRect r = ClientRect();
    AdjustClientRect(r);
    AlignControls(r);
}

void TWinControl::AlignControls(TRect& Rect) {
    // Top and bottom take the full width first, left and right share the height that remains, and
    // the client gets the rest. In 200 by 100, a top bar 29 high leaves a left panel 50 wide the
    // height 71, and the client gets 150 by 71 at (50, 29).
    const TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                            TAlign::alClient};
    for (TAlign a : order) {
        for (TControl* c : std::vector<TControl*>(FControls)) {
            if (c->Align() != a || !c->Visible()) continue;
            switch (a) {
            case TAlign::alTop:
                c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), c->Height());
                // Read again after SetBounds, so that a height changed by the control's limits or
                // its resize handler counts.
                Rect.Top += c->Height();
                break;
            case TAlign::alBottom:
                c->SetBounds(Rect.Left, Rect.Bottom - c->Height(), Rect.Width(), c->Height());
                Rect.Bottom -= c->Height();
                break;
            case TAlign::alLeft:
                c->SetBounds(Rect.Left, Rect.Top, c->Width(), Rect.Height());
                Rect.Left += c->Width();
                break;
            case TAlign::alRight:
                c->SetBounds(Rect.Right - c->Width(), Rect.Top, c->Width(), Rect.Height());
                Rect.Right -= c->Width();
                break;
            default:
                c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
                break;
            }
        }
    }
    // The others keep the distances their anchors ask for.
    int w = ClientWidth(), h = ClientHeight();
    for (TControl* c : std::vector<TControl*>(FControls))
        c->AnchorTo(w, h);
}

TWinControl* TWinControl::PreviewForm() const {
    TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
    // Null for the form itself, or it would see its own keys twice: once as the preview and once
    // as the control.
    return form && form != this && form->KeyPreview ? form : nullptr;
}

void TWinControl::SetTabStop(bool Value) {
    FTabStop = Value;
    FTabStopSet = true;
    if (FWidget) FWidget->setFocusPolicy(Qt::FocusPolicy(FocusPolicy()));
}

int TWinControl::TabOrder() const {
    if (!Parent()) return FTabOrder;
    const auto& list = Parent()->FTabList;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (!Parent()) {
        // Kept until InsertControl puts the control in a parent's tab list; -1 means none was
        // chosen.
        FTabOrder = std::max(-1, Value);
        return;
    }
    auto& list = Parent()->FTabList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Clamped after the control is taken out: in a list of four, three are left, so a value of 10
    // becomes 3 and puts it at the end.
    Value = std::clamp(Value, 0, int(list.size()));
    list.insert(list.begin() + Value, this);
}

std::vector<TWinControl*> TWinControl::TabOrderList() const {
    std::vector<TWinControl*> out;
    GetTabOrderList(out);
    return out;
}

// Depth first: each control is followed by those inside it. Hidden controls and those without a
// tab stop are listed too, so the caller must sort them out.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
    for (TWinControl* w : FTabList) {
        List.push_back(w);
        w->GetTabOrderList(List);
    }
}

bool TWinControl::CanFocus() const {
    TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
    if (!form) return false;
    // The form itself may still be hidden: focus set now is kept for it.
    for (const TControl* c = this; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    TCustomForm* form = GetParentForm(this);
    if (!form) throw EInvalidOperation("Cannot focus a window without a form");
    if (form == this) return;
    form->SetActiveControl(this);
}

bool TWinControl::Focused() const {
    TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
    return form && form->ActiveControl() == this;
}

void TWinControl::Invalidate() {
    if (FWidget) FWidget->update();
}

void TWinControl::Update() {
    // The pending paint of the window, now; nothing is pending off screen.
    if (!FWidget || !FWidget->isVisible()) return;
    // Qt posts the pending repaint to the top window's widget, not to the control's own, so it has
    // to be asked for there.
    QCoreApplication::sendPostedEvents(FWidget->window(), QEvent::UpdateRequest);
}

void TWinControl::PaintTo(TCanvas* Canvas, int X, int Y) {
    Canvas->SaveState();
    Canvas->MoveOrigin(X, Y);
    Canvas->IntersectClipRect({0, 0, Width(), Height()});
    const TPoint off = ClientOffset();
    Canvas->MoveOrigin(off.X, off.Y);
    Perform(WM_ERASEBKGND, WPARAM(Canvas), 0);
    Perform(WM_PAINT, WPARAM(Canvas), 0);
    Canvas->RestoreState();
    TPoint origin{X, Y};
    // WM_PAINT has already painted the graphic children through PaintControls; those with a window
    // of their own are left, and each paints its own children in turn.
    for (TControl* c : FControls) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w || !w->Visible()) continue;
        Canvas->SaveState();
        Canvas->MoveOrigin(origin.X, origin.Y);
        Canvas->IntersectClipRect({0, 0, Width(), Height()});
        w->PaintTo(Canvas, c->Left(), c->Top());
        Canvas->RestoreState();
    }
}

void TWinControl::SetRedraw(bool Value) {
    if (Value == FRedraw) return;
    // Kept for CreateWidgetTree, which turns updates off on a widget made later.
    FRedraw = Value;
    if (FWidget) FWidget->setUpdatesEnabled(Value);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::PaintControls(TCanvas* Canvas) {
    // Windowed children are left out because they paint on their own widgets. The list's order
    // puts the last child on top.
    for (TControl* c : std::vector<TControl*>(FControls))
        if (!dynamic_cast<TWinControl*>(c) && c->Visible()) c->PaintTo(Canvas, c->Left(), c->Top());
}

void TWinControl::UpdateWidgetGeometry() {
    if (!FWidget) return;
    // A child stands in its parent's client area.
    const TPoint off = Parent() ? Parent()->ClientOffset() : TPoint{};
    FWidget->setGeometry(Left() + off.X, Top() + off.Y, Width(), Height());
    UpdateScrollBarWidgets(this);
}

// The widget, made on first need

QWidget* TWinControl::Widget() const {
    // Asking for one widget makes those of the whole tree, from the topmost parent down; code that
    // must not cause this tests FWidget instead.
    if (!FWidget) const_cast<TWinControl*>(this)->CreateWidgetTree();
    return FWidget;
}

QWidget* TWinControl::CreateWidget() {
    return NewLayerWidget(this);
}

int TWinControl::FocusPolicy() const {
    // A control that never chose takes no focus from Qt; one that did takes
    // it by Tab or by click only.
    if (!FTabStopSet) return Qt::NoFocus;
    return FTabStop ? Qt::StrongFocus : Qt::ClickFocus;
}

void TWinControl::CreateWidgetTree() {
    if (FWidget) return;
    // The parents' widgets first: making them makes this one, as a child.
    if (FParent && !FParent->FWidget) {
        // The parent sets its FWidget and then calls this method for its children, so this
        // control's widget exists when the call returns.
        FParent->CreateWidgetTree();
        return;
    }
    EnsureQtApplication();
    QWidget* widget = CreateWidget();
    widget->hide();
    // Set before the steps below, which reach the widget through this field; Widget() called from
    // one of them would otherwise start making a second one.
    FWidget = widget;
    TranslateEvents(this, widget, IsLayerWidget(widget));
    widget->setFocusPolicy(Qt::FocusPolicy(FocusPolicy()));
    widget->setFont(QtFont(Font()));
    widget->setEnabled(Enabled());
    if (!Hint().empty()) widget->setToolTip(QtHint(Hint()));
    if (!FRedraw) widget->setUpdatesEnabled(false);
    if (FParent)
        widget->setParent(FParent->FWidget);
    else
        widget->setWindowTitle(QtString(Text()));
    UpdateWidgetGeometry();
    // By now the widget has its font, parent and place, so a derived class can carry over its own
    // state, as the tool button does with UpdateLook.
    WidgetCreated();
    UpdateScrollBarWidgets(this);
    if (Cursor() != crDefault) CursorChanged(this);
    for (TControl* c : std::vector<TControl*>(FControls)) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w) continue;
        if (w->FWidget)
            w->PlaceWidget();
        else
            w->CreateWidgetTree();
    }
    // Shown last, when the children stand in it. A widget without a parent stays hidden here.
    if (FParent) widget->setVisible(Visible());
}

void TWinControl::PlaceWidget() {
    FWidget->setParent(FParent->FWidget);
    UpdateWidgetGeometry();
    // Qt hides a widget when its parent changes, so its visibility has to be set again.
    FWidget->setVisible(Visible());
}

// TPaintCanvasHolder

void TPaintCanvasHolder::PaintOn(TCanvas* PaintCanvas, const TControl* Control,
                                 const std::function<void()>& Paint) {
    // Takes the earlier canvas before the next line replaces it and puts it back at the end, so a
    // paint run inside another leaves the outer one its canvas.
    TScopeGuard restore([this, earlier = FPaintCanvas] { FPaintCanvas = earlier; });
    FPaintCanvas = PaintCanvas;
    PaintCanvas->Font()->Assign(Control->Font());
    PaintCanvas->Brush()->SetColor(Control->Color());
    Paint();
}

// TCustomControl

void TCustomControl::Dispatch(TMessage& Message) {
    auto* canvas = reinterpret_cast<TCanvas*>(Message.WParam);
    // A paint message without a canvas has nothing to paint on and goes the ordinary way.
    if (Message.Msg != WM_PAINT || !canvas) {
        TWinControl::Dispatch(Message);
        return;
    }
    FCanvas.PaintOn(canvas, this, [&] {
        Paint();
        // After the control's own Paint, so that the graphic children lie on top of it.
        PaintControls(canvas);
    });
}

// TGraphicControl

void TGraphicControl::Dispatch(TMessage& Message) {
    // Only a cast: for other messages WParam is no canvas, so it must not be followed before the
    // test below.
    auto* canvas = reinterpret_cast<TCanvas*>(Message.WParam);
    if (Message.Msg != WM_PAINT || !canvas) {
        TControl::Dispatch(Message);
        return;
    }
    FCanvas.PaintOn(canvas, this, [&] { Paint(); });
}
