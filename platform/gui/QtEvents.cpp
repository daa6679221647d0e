// Qt events become message records here: the translator on every windowed
// control's widget, the widget the layer's own controls paint on, and the
// event boundary that keeps exceptions out of Qt's event loop.
#include "platform/gui/QtEvents_p.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/canvas/QtCanvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/QtSupport_p.h"
#include "platform/gui/Themes.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
// How deep controls paint on the GUI thread now.
int gPaintDepth = 0;
class TPaintScope {
public:
    TPaintScope() { ++gPaintDepth; }
    ~TPaintScope() { --gPaintDepth; }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;
};
} // namespace

bool ControlPainting() {
    return gPaintDepth > 0;
}

void CallAtEventBoundary(TObject* Sender, const std::function<void()>& Action) {
    try {
        Action();
    } catch (...) {
        try {
            Application->HandleException(Sender);
        } catch (...) {
            // The handler itself failed: nothing may reach the event loop.
        }
    }
}

namespace {

// A posted message until it is delivered, by the event loop or earlier by
// DispatchWaitingMessages; each is delivered once.
// Watch is empty for a message posted from another thread: a watch
// registers with its target, which only the GUI thread may touch, so the
// poster keeps the target alive until delivery or DropWaitingMessages.
struct TPostedMessage {
    std::shared_ptr<TComponentWatch> Watch;
    TControl* Target;
    unsigned Msg;
    WPARAM WParam;
    LPARAM LParam;
};
using TPostedList = std::list<std::shared_ptr<TPostedMessage>>;

// Threads post beside the GUI thread, so the list has a lock; handlers run
// outside it.
std::mutex& WaitingLock() {
    static std::mutex lock;
    return lock;
}

TPostedList& WaitingMessages() {
    static TPostedList list;
    return list;
}

// Static initialisation runs on the thread that runs main.
const std::thread::id gGuiThread = std::this_thread::get_id();

void DeliverPosted(const TPostedMessage& Posted) {
    auto* target = Posted.Watch ? static_cast<TControl*>(Posted.Watch->Target()) : Posted.Target;
    if (target)
        CallAtEventBoundary(target, [&] { target->Perform(Posted.Msg, Posted.WParam, Posted.LParam); });
}

bool TakeWaiting(const std::shared_ptr<TPostedMessage>& Posted) {
    std::lock_guard<std::mutex> hold(WaitingLock());
    TPostedList& waiting = WaitingMessages();
    auto it = std::find(waiting.begin(), waiting.end(), Posted);
    if (it == waiting.end()) return false; // delivered early
    waiting.erase(it);
    return true;
}

} // namespace

void PostMessage(TControl* Control, unsigned Msg, WPARAM WParam, LPARAM LParam) {
    if (!Control) return;
    const bool onGuiThread = std::this_thread::get_id() == gGuiThread;
    // Another thread neither creates the application nor touches the target.
    if (onGuiThread) EnsureQtApplication();
    auto posted = std::make_shared<TPostedMessage>(TPostedMessage{
        onGuiThread ? std::make_shared<TComponentWatch>(Control) : nullptr, Control, Msg, WParam, LParam});
    {
        std::lock_guard<std::mutex> hold(WaitingLock());
        WaitingMessages().push_back(posted);
    }
    // Without an application only DispatchWaitingMessages delivers it.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [posted] {
                if (TakeWaiting(posted)) DeliverPosted(*posted);
            },
            Qt::QueuedConnection);
}

void DispatchWaitingMessages(unsigned Msg) {
    // Taken out first: a handler may post again.
    std::vector<std::shared_ptr<TPostedMessage>> due;
    {
        std::lock_guard<std::mutex> hold(WaitingLock());
        TPostedList& waiting = WaitingMessages();
        for (auto it = waiting.begin(); it != waiting.end();)
            if ((*it)->Msg == Msg) {
                due.push_back(*it);
                it = waiting.erase(it);
            } else {
                ++it;
            }
    }
    for (const auto& posted : due)
        DeliverPosted(*posted);
}

void DropWaitingMessages(TControl* Control) {
    std::lock_guard<std::mutex> hold(WaitingLock());
    WaitingMessages().remove_if([Control](const auto& posted) { return posted->Target == Control; });
}

void FreeAfterEvent(TComponent* Component) {
    if (!Component) return;
    EnsureQtApplication();
    auto watch = std::make_shared<TComponentWatch>(Component);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [watch] { delete watch->Target(); }, Qt::QueuedConnection);
}

namespace {
// The control that holds the mouse capture, and whether a press took it
// for the time the buttons are down.
TControl* gCaptureControl = nullptr;
bool gImplicitCapture = false;
void TakeCapture(TControl* Control, bool Grab);

// Only platforms with a window system grab the mouse; without one the
// layer's own routing is all there is.
bool PlatformGrabsMouse() {
    QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

QWidget* CaptureWidget(TControl* Control) {
    auto* w = dynamic_cast<TWinControl*>(Control);
    if (!w) w = Control->Parent();
    return w && w->HandleAllocated() ? w->Widget() : nullptr;
}

// The Qt key of a moving key, which a control may turn another key into;
// 0 for the others.
int QtMovingKey(uint16_t Key) {
    switch (Key) {
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_UP:
        return Qt::Key_Up;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_END:
        return Qt::Key_End;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    default:
        return 0;
    }
}

// Characters below it, and DEL, are control characters: no accelerator.
constexpr char32_t FirstPrintable = 0x20;
constexpr char32_t DeleteChar = 0x7F;

// The keys of the Russian layout's letters, by the main keyboard's key each
// lies on: what a layout-independent key code needs.
constexpr char16_t FirstCyrillicCapital = 0x0410; // А
constexpr uint16_t CyrillicKeys[32] = {
    // А Б В Г Д Е Ж З И Й К Л М Н О П
    'F', VK_OEM_COMMA, 'D', 'U', 'L', 'T', VK_OEM_1, 'P', 'B', 'Q', 'R', 'K', 'V', 'Y', 'J', 'G',
    // Р С Т У Ф Х Ц Ч Ш Щ Ъ Ы Ь Э Ю Я
    'H', 'C', 'N', 'E', 'A', VK_OEM_4, 'W', 'X', 'I', 'O', VK_OEM_6, 'S', 'M', VK_OEM_7, VK_OEM_PERIOD, 'Z'};
constexpr char16_t CyrillicCapitalYo = 0x0401; // Ё

// The numeric pad's own codes: its digits and operators. Enter and, without
// Num Lock, the moving keys have the main keyboard's; 0 for those.
uint16_t KeypadKey(int Key) {
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return uint16_t(VK_NUMPAD0 + (Key - Qt::Key_0));
    static const std::unordered_map<int, uint16_t> keys = {
        {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},       {Qt::Key_Minus, VK_SUBTRACT},
        {Qt::Key_Slash, VK_DIVIDE},      {Qt::Key_Period, VK_DECIMAL}, {Qt::Key_Comma, VK_DECIMAL},
    };
    auto it = keys.find(Key);
    return it == keys.end() ? 0 : it->second;
}

// The keys that are neither letters, digits nor function keys, one line a
// key; the punctuation keys, shifted or not, by the key they lie on.
uint16_t NamedKey(int Key) {
    static const std::unordered_map<int, uint16_t> keys = {
        {Qt::Key_Backspace, VK_BACK},
        {Qt::Key_Tab, VK_TAB},
        {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_RETURN},
        {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL},
        {Qt::Key_Alt, VK_MENU},
        {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Space, VK_SPACE},
        {Qt::Key_PageUp, VK_PRIOR},
        {Qt::Key_PageDown, VK_NEXT},
        {Qt::Key_End, VK_END},
        {Qt::Key_Home, VK_HOME},
        {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},
        {Qt::Key_Down, VK_DOWN},
        {Qt::Key_Insert, VK_INSERT},
        {Qt::Key_Delete, VK_DELETE},
        {Qt::Key_Clear, VK_CLEAR},
        {Qt::Key_Pause, VK_PAUSE},
        {Qt::Key_CapsLock, VK_CAPITAL},
        {Qt::Key_NumLock, VK_NUMLOCK},
        {Qt::Key_ScrollLock, VK_SCROLL},
        {Qt::Key_Print, VK_SNAPSHOT},
        {Qt::Key_Meta, VK_LWIN},
        {Qt::Key_Super_L, VK_LWIN},
        {Qt::Key_Menu, VK_APPS},
        {Qt::Key_Semicolon, VK_OEM_1},
        {Qt::Key_Colon, VK_OEM_1},
        {Qt::Key_Equal, VK_OEM_PLUS},
        {Qt::Key_Plus, VK_OEM_PLUS},
        {Qt::Key_Comma, VK_OEM_COMMA},
        {Qt::Key_Less, VK_OEM_COMMA},
        {Qt::Key_Minus, VK_OEM_MINUS},
        {Qt::Key_Underscore, VK_OEM_MINUS},
        {Qt::Key_Period, VK_OEM_PERIOD},
        {Qt::Key_Greater, VK_OEM_PERIOD},
        {Qt::Key_Slash, VK_OEM_2},
        {Qt::Key_Question, VK_OEM_2},
        {Qt::Key_QuoteLeft, VK_OEM_3},
        {Qt::Key_AsciiTilde, VK_OEM_3},
        {Qt::Key_BracketLeft, VK_OEM_4},
        {Qt::Key_BraceLeft, VK_OEM_4},
        {Qt::Key_Backslash, VK_OEM_5},
        {Qt::Key_Bar, VK_OEM_5},
        {Qt::Key_BracketRight, VK_OEM_6},
        {Qt::Key_BraceRight, VK_OEM_6},
        {Qt::Key_Apostrophe, VK_OEM_7},
        {Qt::Key_QuoteDbl, VK_OEM_7},
        {Qt::Key_Exclam, '1'},
        {Qt::Key_At, '2'},
        {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'},
        {Qt::Key_Percent, '5'},
        {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'},
        {Qt::Key_Asterisk, '8'},
        {Qt::Key_ParenLeft, '9'},
        {Qt::Key_ParenRight, '0'},
    };
    auto it = keys.find(Key);
    return it == keys.end() ? 0 : it->second;
}

// The key code of a key as the platform numbers it, or 0 for a key it does
// not know. The numeric pad has codes of its own.
uint16_t VirtualKey(const QKeyEvent* E) {
    int k = E->key();
    if (E->modifiers() & Qt::KeypadModifier)
        if (uint16_t pad = KeypadKey(k)) return pad;
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return uint16_t('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return uint16_t('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return uint16_t(VK_F1 + (k - Qt::Key_F1));
    if (k >= FirstCyrillicCapital && k < FirstCyrillicCapital + 32)
        return CyrillicKeys[k - FirstCyrillicCapital];
    if (k == CyrillicCapitalYo) return VK_OEM_3;
    return NamedKey(k);
}

// The characters a key types, as the platform's character messages carry
// them: Backspace, Tab, Enter and Escape type their control characters,
// Ctrl with a letter types 1 to 26, and Delete types nothing.
std::u32string TypedCharacters(const QKeyEvent* E, uint16_t Vk) {
    bool ctrl = E->modifiers() & Qt::ControlModifier, alt = E->modifiers() & Qt::AltModifier;
    if (Vk == VK_DELETE || (Vk == VK_TAB && ctrl)) return {};
    if (ctrl && !alt && Vk >= 'A' && Vk <= 'Z') return std::u32string(1, char32_t(Vk - 'A' + 1));
    QString text = E->text();
    if (text.isEmpty()) {
        switch (Vk) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
            return std::u32string(1, char32_t(Vk));
        default:
            return {};
        }
    }
    return text.toStdU32String();
}

TShiftState ShiftFromModifiers(Qt::KeyboardModifiers M) {
    TShiftState s = 0;
    if (M & Qt::ShiftModifier) s |= ssShift;
    if (M & Qt::ControlModifier) s |= ssCtrl;
    if (M & Qt::AltModifier) s |= ssAlt;
    return s;
}

unsigned MouseKeys(Qt::MouseButtons Buttons, Qt::KeyboardModifiers M) {
    unsigned k = 0;
    if (Buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (Buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (Buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (M & Qt::ShiftModifier) k |= MK_SHIFT;
    if (M & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

// The widget of the layer's own windowed controls: painted through paint
// messages. One whose control has csParentBackground lies on its parent's
// painting, which Qt paints first.
class TLayerWidget : public QWidget {
public:
    explicit TLayerWidget(TWinControl* Control) : FControl(Control) {
        if (!(Control->ControlStyle() & csParentBackground)) setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
        setMouseTracking(true);
        // Input methods compose for the layer's controls too.
        setAttribute(Qt::WA_InputMethodEnabled);
    }

protected:
    void paintEvent(QPaintEvent* Event) override {
        if (!FControl->Redraw()) return;
        TPaintScope painting;
        QPainter painter(this);
        // Scroll bars leave a smaller client area, and both a corner: on
        // the left of it when the vertical bar stands on the left.
        TRect client = FControl->ClientRect();
        const TPoint off = FControl->ClientOffset();
        if (client.Width() < width() && client.Bottom < height()) {
            const int cornerLeft = off.X > 0 ? 0 : client.Right;
            painter.fillRect(cornerLeft, client.Bottom, width() - client.Width(), height() - client.Bottom,
                             QtColor(clBtnFace));
        }
        TQtCanvas canvas(&painter);
        // Painting is in client coordinates.
        canvas.MoveOrigin(off.X, off.Y);
        // The control learns what needs painting (a caret's column, a line
        // an edit changed) and may paint only that.
        const QRect dirty = Event->rect().translated(-off.X, -off.Y);
        TRect area{dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1};
        IntersectRect(area, area, client);
        if (area != TRect{0, 0, width(), height()}) canvas.IntersectClipRect(area);
        CallAtEventBoundary(FControl, [&] {
            FControl->Perform(WM_ERASEBKGND, WPARAM(static_cast<TCanvas*>(&canvas)), 0);
            FControl->Perform(WM_PAINT, WPARAM(static_cast<TCanvas*>(&canvas)), 0);
        });
    }

public:
    TWinControl* Control() const { return FControl; }

private:
    TWinControl* FControl;
};
} // namespace

// Turns the events of one control's widget into message records.
class TLayerEvents : public QObject {
public:
    TLayerEvents(TWinControl* Control, bool OwnWidget, QObject* Parent)
        : QObject(Parent), FControl(Control), FOwnWidget(OwnWidget) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void SetCompositionForm(QPoint Caret, int LineHeight, const QFont& Font);

private:
    // One handler an event kind; each answers whether Qt hears no more of
    // the event.
    bool Mouse(QEvent* Event);
    bool Enter(QEvent* Event);
    bool Leave(QEvent* Event);
    bool Wheel(QEvent* Event);
    bool Key(QEvent* Event);
    bool InputMethod(QEvent* Event);
    bool InputMethodQuery(QEvent* Event);
    bool Activation(QEvent* Event);
    bool FocusIn(QEvent* Event);
    bool Geometry(QEvent* Event);
    bool WindowState(QEvent* Event);
    bool Showing(QEvent* Event);
    bool Close(QEvent* Event);
    bool Paint(QEvent* Event);
    bool ToolTip(QEvent* Event);
    bool LayoutDirection(QEvent* Event);
    bool EnabledChange(QEvent* Event);
    bool StyleChange(QEvent* Event);
    bool ContextMenu(QEvent* Event);
    // Sends one typed character; true when the control took it.
    bool Char(QKeyEvent* E, char32_t Typed, LPARAM KeyData);
    // Types what the input method committed into a control that did not
    // take it whole: as WM_UNICHAR where the control takes it, else WM_CHAR.
    void TypeCommitted(const std::u16string& Text);
    void ShowComposition(const std::u16string& Text);
    void Send(TControl* Target, unsigned Msg, WPARAM W, LPARAM L) {
        CallAtEventBoundary(Target, [&] { Target->Perform(Msg, W, L); });
    }

    TWinControl* FControl;
    bool FOwnWidget;
    bool FLastShowing = false;
    bool FInjecting = false;
    bool FPainting = false;
    bool FComposing = false;
    // The composition window: a label over the widget at the caret.
    QLabel* FComposition = nullptr;
    QPoint FCaret{0, 0};
    int FLineHeight = 0;
    std::optional<QFont> FCompositionFont;
};

bool TLayerEvents::Mouse(QEvent* Event) {
    auto* E = static_cast<QMouseEvent*>(Event);
    const QEvent::Type type = Event->type();
    // Client coordinates: right of a scroll bar on the left.
    QPoint local = E->position().toPoint() - QPoint(FControl->ClientOffset().X, FControl->ClientOffset().Y);
    QPoint global = E->globalPosition().toPoint();
    ::Mouse.SetCursorPos({global.x(), global.y()});
    SetShiftState(ShiftFromModifiers(E->modifiers()));
    // The control under the mouse: this one or a graphic child.
    TControl* under = FControl;
    if (TControl* child = FControl->ControlAtPos({local.x(), local.y()});
        child && !dynamic_cast<TWinControl*>(child))
        under = child;
    CallAtEventBoundary(under, [&] { ::Mouse.SetControl(under); });
    unsigned msg = WM_MOUSEMOVE;
    bool down = false;
    if (type != QEvent::MouseMove) {
        down = type != QEvent::MouseButtonRelease;
        bool dbl = type == QEvent::MouseButtonDblClick;
        switch (E->button()) {
        case Qt::LeftButton:
            msg = dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case Qt::RightButton:
            msg = dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case Qt::MiddleButton:
            msg = dbl ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            return false;
        }
    }
    if (down)
        if (TCustomForm* form = GetParentForm(FControl))
            CallAtEventBoundary(form, [&] { form->ClickActivate(); });
    if (type == QEvent::MouseMove && !gCaptureControl) AskCursor(FControl);
    CallAtEventBoundary(under, [&] {
        if (type == QEvent::MouseMove)
            HintMouseMove(under);
        else
            HintInputMessage(msg);
    });
    if (down && !gCaptureControl && (under->ControlStyle() & csCaptureMouse) && under->Enabled()) {
        CallAtEventBoundary(under, [&] { TakeCapture(under, false); });
    }
    // The holder of the capture gets every message, wherever the mouse is.
    TControl* target = gCaptureControl ? gCaptureControl : under;
    TPoint at{local.x(), local.y()};
    if (target->Parent() == FControl)
        at = {at.X - target->Left(), at.Y - target->Top()};
    else if (target != FControl)
        at = target->ScreenToClient({global.x(), global.y()});
    // A right-button release asks for the context menu, when the control is
    // still there once it has handled the release.
    std::optional<TComponentWatch> watch;
    if (msg == WM_RBUTTONUP) watch.emplace(target);
    if (target->Enabled()) Send(target, msg, MouseKeys(E->buttons(), E->modifiers()), MAKELPARAM(at.X, at.Y));
    if (type == QEvent::MouseButtonRelease && E->buttons() == Qt::NoButton && gImplicitCapture &&
        gCaptureControl)
        CallAtEventBoundary(gCaptureControl, [] { ReleaseCapture(); });
    if (watch && watch->Target() && target->Enabled())
        Send(target, WM_CONTEXTMENU, WPARAM(target), MAKELPARAM(global.x(), global.y()));
    // A message that went to the holder of the capture is not this widget's.
    return FOwnWidget || target != under;
}

bool TLayerEvents::Wheel(QEvent* Event) {
    auto* E = static_cast<QWheelEvent*>(Event);
    // The wheel goes to the window under the mouse; a standard control
    // scrolls itself, and passes on what it leaves to its parent's widget.
    // A line edit has no use for it: its control (a spin edit) is asked,
    // and passes on what it leaves to its parent control.
    if (!FOwnWidget && !qobject_cast<QLineEdit*>(FControl->FWidget)) return false;
    int delta = std::clamp(E->angleDelta().y(), int(INT16_MIN), int(INT16_MAX));
    if (delta == 0) return true;
    QPoint global = E->globalPosition().toPoint();
    ::Mouse.SetCursorPos({global.x(), global.y()});
    SetShiftState(ShiftFromModifiers(E->modifiers()));
    CallAtEventBoundary(FControl, [] { HintInputMessage(WM_MOUSEWHEEL); });
    Send(FControl, WM_MOUSEWHEEL, MAKEWPARAM(int(MouseKeys(E->buttons(), E->modifiers())), delta),
         MAKELPARAM(global.x(), global.y()));
    return true;
}

bool TLayerEvents::Key(QEvent* Event) {
    auto* E = static_cast<QKeyEvent*>(Event);
    const bool pressed = Event->type() == QEvent::KeyPress;
    if (FInjecting) return false;
    SetShiftState(ShiftFromModifiers(E->modifiers()));
    uint16_t vk = VirtualKey(E);
    LPARAM keyData = (E->modifiers() & Qt::AltModifier) ? AltMask : 0;
    TControl* target = FControl;
    if (!pressed) {
        // A held key repeats its key-down alone, as on the platform: its one
        // key-up comes when it is let go.
        if (E->isAutoRepeat()) return FOwnWidget;
        if (vk) Send(target, WM_KEYUP, vk, keyData);
        // The menu key, and Shift+F10, ask for the context menu once released.
        if (vk == VK_APPS || (vk == VK_F10 && (E->modifiers() & Qt::ShiftModifier)))
            Send(target, WM_CONTEXTMENU, WPARAM(target), MAKELPARAM(-1, -1));
        return FOwnWidget;
    }
    bool handled = false;
    CallAtEventBoundary(target, [&] {
        HintInputMessage(WM_KEYDOWN);
        // Keys the control does not want go to its form as dialog keys first.
        if (vk) {
            unsigned mask = 0;
            if (vk == VK_TAB)
                mask = DLGC_WANTTAB;
            else if (vk >= VK_LEFT && vk <= VK_DOWN)
                mask = DLGC_WANTARROWS;
            else if (vk == VK_RETURN || vk == VK_ESCAPE)
                mask = DLGC_WANTALLKEYS;
            if (mask && !(unsigned(target->Perform(WM_GETDLGCODE, 0, 0)) & mask)) {
                if (TCustomForm* form = GetParentForm(target);
                    form && form->Perform(CM_DIALOGKEY, vk, keyData) != 0) {
                    handled = true;
                    return;
                }
            }
            TMessage down{WM_KEYDOWN, vk, keyData, 0};
            target->SendMessageRecord(down);
            if (down.Result != 0) {
                handled = true;
                // A key the control changed into a moving key moves in the widget.
                const int replaced = QtMovingKey(uint16_t(down.WParam));
                if (replaced && down.WParam != vk && !FOwnWidget) {
                    QKeyEvent other(QEvent::KeyPress, replaced, E->modifiers());
                    FInjecting = true;
                    TScopeGuard done([this] { FInjecting = false; });
                    QCoreApplication::sendEvent(FControl->FWidget, &other);
                }
                return;
            }
        }
        for (char32_t typed : TypedCharacters(E, vk))
            handled = Char(E, typed, keyData) || handled;
    });
    // The layer's own widget takes every key, as the focused window does:
    // none reaches the parent's widget, and Qt's own focus moves stay out.
    return handled || FOwnWidget;
}

bool TLayerEvents::Char(QKeyEvent* E, char32_t Typed, LPARAM KeyData) {
    TControl* target = FControl;
    bool control = Typed < FirstPrintable || Typed == DeleteChar;
    AnsiString ansi = FromQtString(QString::fromUcs4(&Typed, 1));
    unsigned char c = ansi.size() == 1 ? static_cast<unsigned char>(ansi[0]) : '?';
    // A character outside the code page goes whole to a control that takes
    // Unicode; the others get its "?".
    if (c == '?' && Typed != U'?' && target->Perform(WM_UNICHAR, UNICODE_NOCHAR, 0) != 0) {
        target->Perform(WM_UNICHAR, WPARAM(Typed), KeyData);
        return false;
    }
    if (!control) {
        bool wantsChars = (unsigned(target->Perform(WM_GETDLGCODE, 0, 0)) & DLGC_WANTCHARS) != 0;
        if ((KeyData & AltMask) || !wantsChars) {
            TCustomForm* form = GetParentForm(target);
            uint16_t vk = VirtualKey(E);
            uint16_t accel = (KeyData & AltMask) && vk ? vk : c;
            if (form && form->Perform(CM_DIALOGCHAR, accel, KeyData) != 0) return true;
        }
    }
    TMessage chr{WM_CHAR, c, KeyData, 0};
    target->SendMessageRecord(chr);
    if (chr.Result == CharTakenBack) return true;
    if (chr.Result == CharReplaced && !FOwnWidget) {
        // The control typed another character: the widget gets that one.
        QString replaced = QtString(AnsiString(1, char(chr.WParam)));
        QKeyEvent other(QEvent::KeyPress, 0, E->modifiers(), replaced);
        FInjecting = true;
        TScopeGuard done([this] { FInjecting = false; });
        QCoreApplication::sendEvent(FControl->FWidget, &other);
        return true;
    }
    return false;
}

void TLayerEvents::SetCompositionForm(QPoint Caret, int LineHeight, const QFont& Font) {
    FCaret = Caret + QPoint(FControl->ClientOffset().X, FControl->ClientOffset().Y);
    FLineHeight = std::max(LineHeight, 0);
    FCompositionFont = Font;
    if (FComposition && FComposition->isVisible()) ShowComposition(FComposition->text().toStdU16String());
}

void TLayerEvents::ShowComposition(const std::u16string& Text) {
    if (Text.empty()) {
        if (FComposition) FComposition->hide();
        return;
    }
    QWidget* widget = FControl->FWidget;
    if (!FComposition) {
        FComposition = new QLabel(widget);
        FComposition->setObjectName(QStringLiteral("composition"));
        FComposition->setAutoFillBackground(true);
        FComposition->setFrameShape(QFrame::Box);
    }
    FComposition->setFont(FCompositionFont ? *FCompositionFont : QtFont(FControl->Font()));
    FComposition->setText(QString::fromStdU16String(Text));
    FComposition->adjustSize();
    // At the caret, pulled back into the window where the line is long.
    int x = std::max(0, std::min(FCaret.x(), widget->width() - FComposition->width()));
    FComposition->move(x, std::max(0, FCaret.y()));
    FComposition->raise();
    FComposition->show();
}

void TLayerEvents::TypeCommitted(const std::u16string& Text) {
    const std::u32string chars = QString::fromStdU16String(Text).toStdU32String();
    TComponentWatch watch(FControl);
    for (char32_t typed : chars) {
        if (!watch.Target()) return;
        CallAtEventBoundary(FControl, [&] {
            AnsiString ansi = FromQtString(QString::fromUcs4(&typed, 1));
            unsigned char c = ansi.size() == 1 ? static_cast<unsigned char>(ansi[0]) : '?';
            if (c == '?' && typed != U'?' && FControl->Perform(WM_UNICHAR, UNICODE_NOCHAR, 0) != 0)
                FControl->Perform(WM_UNICHAR, WPARAM(typed), 0);
            else
                FControl->Perform(WM_CHAR, c, 0);
        });
    }
}

bool TLayerEvents::InputMethod(QEvent* Event) {
    auto* E = static_cast<QInputMethodEvent*>(Event);
    // A standard control composes in its own widget.
    if (!FOwnWidget) return false;
    TImeComposition composition{E->preeditString().toStdU16String(), E->commitString().toStdU16String()};
    TComponentWatch watch(FControl);
    if (!FComposing && !composition.Composition.empty()) {
        FComposing = true;
        Send(FControl, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    LRESULT taken = 0;
    if (watch.Target())
        CallAtEventBoundary(FControl,
                            [&] { taken = FControl->Perform(WM_IME_COMPOSITION, 0, LPARAM(&composition)); });
    if (watch.Target() && !composition.Result.empty() && taken != CompositionTaken)
        TypeCommitted(composition.Result);
    E->accept();
    if (!watch.Target()) return true;
    // The committed text is in; what is still composed shows at the caret.
    ShowComposition(composition.Composition);
    if (FComposing && composition.Composition.empty()) {
        FComposing = false;
        Send(FControl, WM_IME_ENDCOMPOSITION, 0, 0);
    }
    return true;
}

bool TLayerEvents::InputMethodQuery(QEvent* Event) {
    auto* E = static_cast<QInputMethodQueryEvent*>(Event);
    if (!FOwnWidget) return false;
    const Qt::InputMethodQueries queries = E->queries();
    if (queries & Qt::ImEnabled) E->setValue(Qt::ImEnabled, FControl->Enabled());
    if (queries & Qt::ImCursorRectangle)
        E->setValue(Qt::ImCursorRectangle, QRect(FCaret, QSize(1, std::max(FLineHeight, 1))));
    if (queries & Qt::ImFont)
        E->setValue(Qt::ImFont, FCompositionFont ? *FCompositionFont : QtFont(FControl->Font()));
    E->accept();
    return true;
}

bool TLayerEvents::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != FControl->FWidget) return false;
    using L = TLayerEvents;
    static const std::unordered_map<QEvent::Type, bool (L::*)(QEvent*)> handlers = {
        {QEvent::MouseButtonPress, &L::Mouse},
        {QEvent::MouseButtonRelease, &L::Mouse},
        {QEvent::MouseButtonDblClick, &L::Mouse},
        {QEvent::MouseMove, &L::Mouse},
        {QEvent::Enter, &L::Enter},
        {QEvent::Leave, &L::Leave},
        {QEvent::Wheel, &L::Wheel},
        {QEvent::KeyPress, &L::Key},
        {QEvent::KeyRelease, &L::Key},
        {QEvent::InputMethod, &L::InputMethod},
        {QEvent::InputMethodQuery, &L::InputMethodQuery},
        {QEvent::WindowActivate, &L::Activation},
        {QEvent::WindowDeactivate, &L::Activation},
        {QEvent::FocusIn, &L::FocusIn},
        {QEvent::Resize, &L::Geometry},
        {QEvent::Move, &L::Geometry},
        {QEvent::WindowStateChange, &L::WindowState},
        {QEvent::Show, &L::Showing},
        {QEvent::Hide, &L::Showing},
        {QEvent::Close, &L::Close},
        {QEvent::Paint, &L::Paint},
        {QEvent::ToolTip, &L::ToolTip},
        {QEvent::LayoutDirectionChange, &L::LayoutDirection},
        {QEvent::EnabledChange, &L::EnabledChange},
        {QEvent::StyleChange, &L::StyleChange},
        {QEvent::ThemeChange, &L::StyleChange},
        {QEvent::ContextMenu, &L::ContextMenu},
    };
    auto it = handlers.find(Event->type());
    return it != handlers.end() && (this->*it->second)(Event);
}

bool TLayerEvents::Enter(QEvent*) {
    CallAtEventBoundary(FControl, [&] {
        ::Mouse.SetControl(FControl);
        // A standard control may not report moves: its hint starts here.
        if (!FOwnWidget) HintMouseMove(FControl);
    });
    return false;
}

bool TLayerEvents::Leave(QEvent*) {
    CallAtEventBoundary(FControl, [&] {
        TControl* current = ::Mouse.Control();
        if (current == FControl || (current && current->Parent() == FControl)) ::Mouse.SetControl(nullptr);
        // Out of the window: no hint of it stays.
        if (FControl->FWidget->isWindow()) Application->CancelHint();
    });
    return false;
}

bool TLayerEvents::Activation(QEvent* Event) {
    if (auto* form = dynamic_cast<TCustomForm*>(FControl); form && FControl->FWidget->isWindow())
        CallAtEventBoundary(form, [&] {
            if (Event->type() == QEvent::WindowActivate)
                FormWindowActivated(form);
            else
                FormWindowDeactivated(form);
        });
    return false;
}

bool TLayerEvents::FocusIn(QEvent*) {
    CallAtEventBoundary(FControl, [&] {
        if (TCustomForm* form = GetParentForm(FControl); form && form != FControl)
            form->SetActiveControl(FControl);
    });
    return false;
}

// A window moved or sized by the desktop tells its control.
bool TLayerEvents::Geometry(QEvent*) {
    if (FControl->FWidget->isWindow()) {
        QRect g = FControl->FWidget->geometry();
        if (g.x() != FControl->Left() || g.y() != FControl->Top() || g.width() != FControl->Width() ||
            g.height() != FControl->Height())
            CallAtEventBoundary(FControl, [&] { FControl->SetBounds(g.x(), g.y(), g.width(), g.height()); });
    }
    return false;
}

bool TLayerEvents::WindowState(QEvent*) {
    if (auto* form = dynamic_cast<TCustomForm*>(FControl); form && FControl->FWidget->isWindow()) {
        Qt::WindowStates states = FControl->FWidget->windowState();
        TWindowState shown = states & Qt::WindowMinimized   ? TWindowState::wsMinimized
                             : states & Qt::WindowMaximized ? TWindowState::wsMaximized
                                                            : TWindowState::wsNormal;
        CallAtEventBoundary(form, [&] { form->WindowStateShown(shown); });
    }
    return false;
}

bool TLayerEvents::Showing(QEvent*) {
    bool showing = FControl->FWidget->isVisible();
    if (showing != FLastShowing) {
        FLastShowing = showing;
        Send(FControl, CM_SHOWINGCHANGED, 0, 0);
    }
    return false;
}

bool TLayerEvents::Close(QEvent* Event) {
    if (!FControl->FWidget->isWindow()) return false;
    Send(FControl, WM_CLOSE, 0, 0);
    Event->ignore();
    return true;
}

// A standard widget paints itself; a control that draws a frame over it
// then does so, as after a frame paint.
bool TLayerEvents::Paint(QEvent* Event) {
    if (FOwnWidget || FPainting) return false;
    if (!FControl->PaintsFrameOverWidget()) return false;
    QWidget* widget = FControl->FWidget;
    TPaintScope painting;
    {
        TScopeGuard done([this] { FPainting = false; });
        FPainting = true;
        QCoreApplication::sendEvent(widget, Event);
    }
    QPainter painter(widget);
    TQtCanvas canvas(&painter);
    CallAtEventBoundary(FControl,
                        [&] { FControl->Perform(WM_NCPAINT, WPARAM(static_cast<TCanvas*>(&canvas)), 0); });
    return true;
}

// Hints are the layer's own, in its hint window.
bool TLayerEvents::ToolTip(QEvent*) {
    return true;
}

bool TLayerEvents::LayoutDirection(QEvent*) {
    Send(FControl, CM_BIDIMODECHANGED, FControl->FWidget->layoutDirection() == Qt::RightToLeft, 0);
    return false;
}

// Also when a parent's change reaches the window: it is drawn again.
bool TLayerEvents::EnabledChange(QEvent*) {
    Send(FControl, WM_ENABLE, FControl->FWidget->isEnabled(), 0);
    return false;
}

// The desktop's look changed: controls that draw through it hear so.
bool TLayerEvents::StyleChange(QEvent*) {
    Send(FControl, WM_THEMECHANGED, 0, 0);
    return false;
}

// The layer asks for the context menu itself; a standard control keeps its
// own menu only where no pop-up menu is set.
bool TLayerEvents::ContextMenu(QEvent*) {
    return FOwnWidget || ContextPopupMenu(FControl) != nullptr;
}

QWidget* NewLayerWidget(TWinControl* Control) {
    InstallAccessibilityBridge();
    return new TLayerWidget(Control);
}

bool IsLayerWidget(const QWidget* Widget) {
    return dynamic_cast<const TLayerWidget*>(Widget) != nullptr;
}

TWinControl* LayerWidgetControl(const QWidget* Widget) {
    auto* w = dynamic_cast<const TLayerWidget*>(Widget);
    return w ? w->Control() : nullptr;
}

namespace {

// The charset of the input language: the 8-bit code page its letters are in.
uint8_t LanguageCharset(QLocale::Language Language) {
    switch (Language) {
    case QLocale::Greek:
        return 161;
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return 162;
    case QLocale::Vietnamese:
        return 163;
    case QLocale::Hebrew:
        return 177;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return 178;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 186;
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Serbian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
        return 204;
    case QLocale::Thai:
        return 222;
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
        return 238;
    case QLocale::Japanese:
        return 128;
    case QLocale::Korean:
        return 129;
    case QLocale::Chinese:
        return 134;
    default:
        return 0;
    }
}

// The input method's language changed: the control with the focus is told.
void WatchInputLanguage() {
    static bool watching = false;
    if (watching || !QGuiApplication::instance()) return;
    watching = true;
    QInputMethod* method = QGuiApplication::inputMethod();
    QObject::connect(method, &QInputMethod::localeChanged, method, [method] {
        if (TWinControl* focused = FocusedControl()) {
            uint8_t charset = LanguageCharset(method->locale().language());
            CallAtEventBoundary(focused, [&] { focused->Perform(WM_INPUTLANGCHANGE, charset, 0); });
        }
    });
}

} // namespace

void TranslateEvents(TWinControl* Control, QWidget* Widget, bool Own) {
    WatchInputLanguage();
    Widget->installEventFilter(new TLayerEvents(Control, Own, Widget));
}

void SetCompositionWindow(TWinControl* Control, TPoint Caret, int LineHeight, const TFont* Font) {
    if (!Control || !Control->HandleAllocated()) return;
    for (QObject* filter : Control->Widget()->children())
        if (auto* f = dynamic_cast<TLayerEvents*>(filter))
            f->SetCompositionForm(QPoint(Caret.X, Caret.Y), LineHeight,
                                  QtFont(Font ? Font : Control->Font()));
}

void StopTranslatingEvents(QWidget* Widget) {
    for (QObject* filter : Widget->children())
        if (auto* f = dynamic_cast<TLayerEvents*>(filter)) Widget->removeEventFilter(f);
}

void ReleaseMouseCapture(TControl* Control) {
    if (gCaptureControl != Control) return;
    gCaptureControl = nullptr;
    gImplicitCapture = false;
}

namespace {
// Grab: the window system sends the mouse to the holder even outside the
// program's windows; a press needs none, Qt keeps the mouse while a button
// is down.
void TakeCapture(TControl* Control, bool Grab) {
    if (Control == gCaptureControl) return;
    TControl* old = gCaptureControl;
    bool grabbed = old && !gImplicitCapture;
    gCaptureControl = Control;
    gImplicitCapture = Control && !Grab;
    if (QApplication::instance() && PlatformGrabsMouse()) {
        if (QWidget* w = grabbed ? CaptureWidget(old) : nullptr) w->releaseMouse();
        if (QWidget* w = Control && Grab ? CaptureWidget(Control) : nullptr) w->grabMouse();
    }
    if (old) old->Perform(WM_CAPTURECHANGED, 0, LPARAM(Control));
}
} // namespace

void SetCaptureControl(TControl* Control) {
    TakeCapture(Control, true);
}

TControl* GetCaptureControl() {
    return gCaptureControl;
}

TWinControl* GetCapture() {
    if (!gCaptureControl) return nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(gCaptureControl)) return w;
    return gCaptureControl->Parent();
}

TWinControl* SetCapture(TWinControl* Control) {
    TWinControl* old = GetCapture();
    SetCaptureControl(Control);
    return old;
}

void ReleaseCapture() {
    SetCaptureControl(nullptr);
}

void SendCancelMode() {
    // The holder of the capture, then the control with the focus.
    TComponentWatch capture(gCaptureControl);
    if (capture.Target()) static_cast<TControl*>(capture.Target())->Perform(WM_CANCELMODE, 0, 0);
    TCustomForm* form = Screen->ActiveForm();
    TWinControl* focus = form && form->ActiveControl() ? form->ActiveControl() : form;
    if (focus && focus != capture.Target()) focus->Perform(WM_CANCELMODE, 0, 0);
    ReleaseCapture();
}
