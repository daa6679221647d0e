// The bridge from Qt's accessibility to the controls that paint themselves:
// the accessible interface of the layer's widget asks its control's client
// object (WM_GETOBJECT) for name, role, state and children, and the
// control's events reach screen readers as Qt's accessibility events.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <map>

#include "platform/gui/Accessibility.h"
#include "platform/gui/QtEvents_p.h"
#include "platform/gui/QtSupport_p.h"

namespace {

// A role outside these four reaches Qt as Client, so a control with a role of its own is still
// announced as a general area.
QAccessible::Role QtRole(unsigned Role) {
    switch (Role) {
    case ROLE_SYSTEM_LIST:
        return QAccessible::List;
    case ROLE_SYSTEM_LISTITEM:
        return QAccessible::ListItem;
    case ROLE_SYSTEM_OUTLINE:
        return QAccessible::Tree;
    case ROLE_SYSTEM_OUTLINEITEM:
        return QAccessible::TreeItem;
    default:
        return QAccessible::Client;
    }
}

// Bits are only set, never cleared, so what Qt already found for a widget stays. Checkable follows
// from the checked bit and expandable from either the expanded or the collapsed one: a tree item
// with neither counts as a leaf, and an unchecked item is not told as checkable.
void AddStates(QAccessible::State& S, unsigned States) {
    if (States & STATE_SYSTEM_UNAVAILABLE) S.disabled = true;
    if (States & STATE_SYSTEM_SELECTED) S.selected = true;
    if (States & STATE_SYSTEM_FOCUSED) S.focused = true;
    if (States & STATE_SYSTEM_CHECKED) S.checked = S.checkable = true;
    if (States & STATE_SYSTEM_EXPANDED) S.expanded = S.expandable = true;
    if (States & STATE_SYSTEM_COLLAPSED) S.collapsed = S.expandable = true;
    if (States & STATE_SYSTEM_INVISIBLE) S.invisible = true;
    if (States & STATE_SYSTEM_FOCUSABLE) S.focusable = true;
    if (States & STATE_SYSTEM_SELECTABLE) S.selectable = true;
}

// QRect is built from a position and a size here, not from the right and bottom edges.
QRect QtRect(const TRect& R) {
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}

class TLayerAccessible;

// A simple child of a control's client object.
class TLayerAccessibleItem : public QAccessibleInterface {
public:
    // Child counts from 1, as the client object numbers its children; 0 would mean the control
    // itself.
    TLayerAccessibleItem(TLayerAccessible* Parent, int Child) : FParent(Parent), FChild(Child) {}
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text T) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    // Not owned. The parent deletes its items in its destructor, so the pointer holds as long as
    // the item does.
    TLayerAccessible* FParent;
    int FChild;
};

// The layer's widget of a control; without a client object it is a plain
// widget to Qt.
class TLayerAccessible : public QAccessibleWidget {
public:
    TLayerAccessible(QWidget* Widget, TWinControl* Control) : QAccessibleWidget(Widget), FControl(Control) {}
    // Qt's cache holds the items by id and would keep them beyond this object, each with a
    // dangling FParent, were they not deleted here.
    ~TLayerAccessible() override {
        for (const auto& item : FItems)
            QAccessible::deleteAccessibleInterface(item.second);
    }

    // Asked of the control on each call and never kept, so a client object that comes, goes or is
    // replaced is seen at once. The validity test comes first: once the widget is gone, FControl
    // must not be touched.
    TAccessibleObject* Object() const {
        if (!isValid()) return nullptr;
        return reinterpret_cast<TAccessibleObject*>(FControl->Perform(WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT)));
    }
    // The interface of child Child (from 1), made once.
    QAccessibleInterface* Item(int Child) const {
        // An item stands for a number, not for a content: after a list changes, the same interface
        // answers for whatever now has that number.
        auto it = FItems.find(Child);
        if (it != FItems.end()) return QAccessible::accessibleInterface(it->second);
        auto* item = new TLayerAccessibleItem(const_cast<TLayerAccessible*>(this), Child);
        // Registering hands the item to Qt's cache; only its id is kept here, for later lookups
        // and for the destructor.
        FItems[Child] = QAccessible::registerAccessibleInterface(item);
        return item;
    }
    // The widget's real child widgets come first: with two of them, item 1 has index 2. This must
    // stay the reverse of the sum in child().
    int ItemIndex(int Child) const { return QAccessibleWidget::childCount() + Child - 1; }

    QString text(QAccessible::Text T) const override {
        if (TAccessibleObject* o = Object()) {
            if (T == QAccessible::Name) return QtString(o->Name(CHILDID_SELF));
            if (T == QAccessible::Value) return QtString(o->Value(CHILDID_SELF));
        }
        return QAccessibleWidget::text(T);
    }
    QAccessible::Role role() const override {
        TAccessibleObject* o = Object();
        return o ? QtRole(o->Role(CHILDID_SELF)) : QAccessibleWidget::role();
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (TAccessibleObject* o = Object()) AddStates(s, o->State(CHILDID_SELF));
        return s;
    }
    int childCount() const override {
        TAccessibleObject* o = Object();
        return QAccessibleWidget::childCount() + (o ? o->ChildCount() : 0);
    }
    // With two child widgets and three items, indexes 0 and 1 are Qt's, 2 to 4 become items 1 to
    // 3, and 5 gives item 4, which is past the count and so nullptr.
    QAccessibleInterface* child(int Index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (Index < widgets) return QAccessibleWidget::child(Index);
        TAccessibleObject* o = Object();
        const int child = Index - widgets + 1;
        return o && child <= o->ChildCount() ? Item(child) : nullptr;
    }
    // Only items already made are searched, which is enough: an interface a caller holds for an
    // item came from Item().
    int indexOfChild(const QAccessibleInterface* Child) const override {
        for (const auto& item : FItems)
            if (QAccessible::accessibleInterface(item.second) == Child) return ItemIndex(item.first);
        return QAccessibleWidget::indexOfChild(Child);
    }
    QAccessibleInterface* focusChild() const override {
        if (TAccessibleObject* o = Object()) {
            const int focus = o->FocusChild();
            // A focus of 0 or beyond the count names no item, and Qt's own search among the child
            // widgets decides.
            if (focus > 0 && focus <= o->ChildCount()) return Item(focus);
        }
        return QAccessibleWidget::focusChild();
    }

private:
    TWinControl* FControl;
    // Mutable because Qt's const questions make the items on demand.
    mutable std::map<int, QAccessible::Id> FItems;
};

// Item 5 turns invalid when the control shrinks to four children and valid again when it grows
// back; the interface itself stays.
bool TLayerAccessibleItem::isValid() const {
    TAccessibleObject* o = FParent->Object();
    return o && FChild <= o->ChildCount();
}

QWindow* TLayerAccessibleItem::window() const {
    return FParent->window();
}

QAccessibleInterface* TLayerAccessibleItem::parent() const {
    return FParent;
}

QString TLayerAccessibleItem::text(QAccessible::Text T) const {
    TAccessibleObject* o = FParent->Object();
    if (!o) return {};
    if (T == QAccessible::Name) return QtString(o->Name(FChild));
    if (T == QAccessible::Value) return QtString(o->Value(FChild));
    return {};
}

// Qt expects screen coordinates and nothing is converted here, so Location has to answer in them.
QRect TLayerAccessibleItem::rect() const {
    TAccessibleObject* o = FParent->Object();
    return o ? QtRect(o->Location(FChild)) : QRect();
}

QAccessible::Role TLayerAccessibleItem::role() const {
    TAccessibleObject* o = FParent->Object();
    return o ? QtRole(o->Role(FChild)) : QAccessible::NoRole;
}

QAccessible::State TLayerAccessibleItem::state() const {
    QAccessible::State s;
    if (TAccessibleObject* o = FParent->Object()) AddStates(s, o->State(FChild));
    return s;
}

// Returning nullptr leaves the object to Qt's other factories, so widgets that belong to no
// control keep their usual interface.
QAccessibleInterface* LayerAccessibleFactory(const QString& ClassName, QObject* Object) {
    (void)ClassName;
    auto* widget = qobject_cast<QWidget*>(Object);
    TWinControl* control = widget ? LayerWidgetControl(widget) : nullptr;
    return control ? new TLayerAccessible(widget, control) : nullptr;
}

TAccessibleEventListener& Listener() {
    static TAccessibleEventListener listener;
    return listener;
}

} // namespace

// Without a handle nothing happens and the name is not kept for later. Where the control has a
// client object, TLayerAccessible::text answers with that object's name instead.
void SetAccessibleName(TWinControl* Control, const AnsiString& Name) {
    if (Control && Control->HandleAllocated()) Control->Widget()->setAccessibleName(QtString(Name));
}

// Replaces the one listener of the program; an empty one turns the reports off. The parameter
// hides the function of the same name, hence the qualified call.
void SetAccessibleEventListener(TAccessibleEventListener Listener) {
    ::Listener() = std::move(Listener);
}

// Has to run before Qt is first asked about a control's widget: Qt caches the interface it makes,
// and NotifyWinEvent drops events of a widget whose interface is not a TLayerAccessible.
void InstallAccessibilityBridge() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&LayerAccessibleFactory);
}

void NotifyWinEvent(unsigned Event, TWinControl* Control, long ObjectId, int Child) {
    if (!Control || ObjectId != OBJID_CLIENT || !Control->HandleAllocated()) return;
    auto* iface = dynamic_cast<TLayerAccessible*>(QAccessible::queryAccessibleInterface(Control->Widget()));
    if (!iface) return;
    TAccessibleObject* object = iface->Object();
    // Focus on the control as a whole is passed on to its focused child: a list whose FocusChild
    // is 3 reports item 3.
    if (Child == CHILDID_SELF && Event == EVENT_OBJECT_FOCUS && object) Child = object->FocusChild();
    QAccessibleInterface* target = iface;
    // A child number out of range, or one without a client object, falls back to the control, and
    // Child is reset so that the listener and Qt hear of the same target.
    if (Child > 0 && object && Child <= object->ChildCount())
        target = iface->Item(Child);
    else
        Child = CHILDID_SELF;
    // Called before the event is translated, so the listener also hears events that have no
    // counterpart below.
    if (Listener()) Listener()({Event, Control, Child, FromQtString(target->text(QAccessible::Name))});
    if (Event == EVENT_OBJECT_STATECHANGE) {
        QAccessible::State changed;
        // These flags say which states may have changed, not their values. The event does not tell
        // which one did, so all five are marked and a reader asks state() for the present ones.
        changed.focused = changed.selected = changed.expanded = changed.collapsed = changed.checked = true;
        QAccessibleStateChangeEvent e(target, changed);
        QAccessible::updateAccessibility(&e);
        return;
    }
    // Value changes, like state changes above, need Qt's own event class; the plain
    // QAccessibleEvent at the end does not take these types.
    if (Event == EVENT_OBJECT_VALUECHANGE) {
        QAccessibleValueChangeEvent e(target, target->text(QAccessible::Value));
        QAccessible::updateAccessibility(&e);
        return;
    }
    QAccessible::Event type;
    switch (Event) {
    case EVENT_OBJECT_FOCUS:
        type = QAccessible::Focus;
        break;
    case EVENT_OBJECT_SELECTION:
        type = QAccessible::Selection;
        break;
    case EVENT_OBJECT_LOCATIONCHANGE:
        type = QAccessible::LocationChanged;
        break;
    case EVENT_OBJECT_NAMECHANGE:
        type = QAccessible::NameChanged;
        break;
    default:
        return;
    }
    QAccessibleEvent e(target, type);
    QAccessible::updateAccessibility(&e);
}
