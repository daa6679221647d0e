// Combo boxes on Qt's combo box and list boxes on Qt's list widget: their
// items, the chosen item, the text, and the user's choices.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <functional>

#include "platform/gui/QtSupport_p.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrls_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
// Mirrors a control's item list, chosen index and text in a Qt combo box or list widget. FItems
// and FItemIndex belong to the control and exist without a widget; a new widget is filled from
// them, and later changes arrive one by one through the ItemsChanged callback. Choices made in the
// widget come back through its signals, update the control's state first and then raise the
// events. FSyncing is set whenever code writes to the widget or the text, so that neither the
// signals nor CM_TEXTCHANGED mistake that for a new choice.
constexpr int DefaultComboWidth = 145;
constexpr int DefaultComboHeight = 21;
constexpr int DefaultListWidth = 121;
constexpr int DefaultListHeight = 97;

// Tells its control when the list drops down and closes up.
class TQtComboBox : public QComboBox {
public:
    std::function<void()> OnDropDown;
    std::function<void()> OnCloseUp;
    void showPopup() override {
        // Called before the list opens, so a handler can still fill or change the items that will
        // be shown.
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (OnCloseUp) OnCloseUp();
    }

protected:
    // As Qt's own, drawn with the palette that combo boxes of the same
    // colours share: the style keeps the drawn box in its cache under the
    // palette's identity, and a box drawn with this combo box's own palette
    // would stay there under a name no later combo box asks for.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.palette = SharedStylePalette(option.palette);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // The placeholder is drawn in place of an item's text when none is chosen. Its brush goes
        // into the option after the box itself is drawn, so just the label takes that colour.
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
            option.currentText = placeholderText();
        }
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// The cast is unchecked and relies on CreateWidget having made a TQtComboBox.
TQtComboBox* ComboOf(const TCustomComboBox* Combo) {
    return static_cast<TQtComboBox*>(Combo->Widget());
}

QListWidget* ListOf(const TCustomListBox* List) {
    return static_cast<QListWidget*>(List->Widget());
}

// The chosen item after a change of the items.
int FollowChange(int ItemIndex, TControlStrings::TChange Change, int Index) {
    switch (Change) {
    case TControlStrings::TChange::Inserted:
        return Index <= ItemIndex ? ItemIndex + 1 : ItemIndex;
    case TControlStrings::TChange::Deleted:
        return Index == ItemIndex ? -1 : Index < ItemIndex ? ItemIndex - 1 : ItemIndex;
    case TControlStrings::TChange::Cleared:
        return -1;
    default:
        return ItemIndex;
    }
}
} // namespace

// TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TControlStrings>(
                               [this](TControlStrings::TChange C, int I) { ItemsChanged(C, I); })) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, DefaultComboWidth, DefaultComboHeight);
}

TCustomComboBox::~TCustomComboBox() = default;

QWidget* TCustomComboBox::CreateWidget() {
    auto* combo = new TQtComboBox();
    combo->OnDropDown = [this] {
        CallAtEventBoundary(this, [this] {
            // The list takes the mouse: the release of the press that
            // dropped it down comes there, and a capture kept here would
            // swallow the next click on another control.
            if (GetCaptureControl() == this) ReleaseCapture();
            if (OnDropDown) OnDropDown(this);
        });
    };
    combo->OnCloseUp = [this] {
        CallAtEventBoundary(this, [this] {
            if (OnCloseUp) OnCloseUp(this);
        });
    };
    QObject::connect(combo, &QComboBox::currentIndexChanged, [this](int Index) {
        // Code that fills the list or sets the index makes Qt send this signal as well; such
        // changes must not raise Click or Select.
        if (FSyncing) return;
        CallAtEventBoundary(this, [&] { UserChose(Index); });
    });
    QObject::connect(combo, &QComboBox::editTextChanged, [this](const QString& Text) {
        // Without an edit there is no typed text to take over.
        if (FSyncing || FStyle == TComboBoxStyle::csDropDownList) return;
        CallAtEventBoundary(this, [&] { UserTyped(FromQtString(Text)); });
    });
    return combo;
}

void TCustomComboBox::WidgetCreated() {
    FillWidget();
}

// Rebuilds the widget from the control's state, both for a new widget and after a change of style.
// It sets FSyncing itself, since clearing and adding items moves Qt's current index several times.
void TCustomComboBox::FillWidget() {
    if (!HandleAllocated()) return;
    FSyncing = true;
    TScopeGuard end([this] { FSyncing = false; });
    TQtComboBox* combo = ComboOf(this);
    bool editable = FStyle != TComboBoxStyle::csDropDownList;
    // Comes first because Qt has a line edit to set up only while the box is editable.
    combo->setEditable(editable);
    if (editable) {
        // Otherwise Enter would add the typed text to Qt's list, which would then no longer match
        // FItems. The completer goes so that Qt does not extend what the user types.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        if (FMaxLength) combo->lineEdit()->setMaxLength(FMaxLength);
    }
    // At least one row is shown, even if DropDownCount is 0 or negative.
    combo->setMaxVisibleItems(std::max(1, DropDownCount));
    combo->clear();
    for (int i = 0; i < FItems->Count(); ++i)
        combo->addItem(QtString(FItems->Strings(i)));
    // Qt chooses the first item by itself when items are added to an empty box without an edit, so
    // the control's index is put back, -1 included.
    combo->setCurrentIndex(FItemIndex);
    // Has to follow setCurrentIndex, which writes the chosen item's text into the edit and would
    // replace a text that names no item.
    if (editable) combo->setEditText(QtString(Text()));
    ApplyControlColors(combo, this, true);
}

void TCustomComboBox::ItemsChanged(TControlStrings::TChange Change, int Index) {
    int newIndex = FollowChange(FItemIndex, Change, Index);
    // The second part catches a chosen item that was renamed: its index stays, but the text shown
    // has to follow.
    bool chosenChanged =
        newIndex != FItemIndex || (Change == TControlStrings::TChange::Changed && Index == FItemIndex);
    FItemIndex = newIndex;
    if (HandleAllocated()) {
        // This guard ends with its block and clears the flag, so the flag is set anew for the text
        // below.
        FSyncing = true;
        TScopeGuard end([this] { FSyncing = false; });
        TQtComboBox* combo = ComboOf(this);
        switch (Change) {
        case TControlStrings::TChange::Inserted:
            combo->insertItem(Index, QtString(FItems->Strings(Index)));
            break;
        case TControlStrings::TChange::Deleted:
            combo->removeItem(Index);
            break;
        case TControlStrings::TChange::Changed:
            combo->setItemText(Index, QtString(FItems->Strings(Index)));
            break;
        case TControlStrings::TChange::Cleared:
            combo->clear();
            break;
        }
        // Qt adjusts its own current index on an insertion or removal and may pick another item;
        // the control's index decides.
        combo->setCurrentIndex(FItemIndex);
    }
    // Emptying the list empties the text; the text of a list without an
    // edit is its chosen item's. That text must not choose again: an empty
    // item would take the place of a choice that went.
    FSyncing = true;
    TScopeGuard end([this] { FSyncing = false; });
    // Clearing empties the text in both kinds of box, whereas the other changes touch it just in a
    // box without an edit.
    if (Change == TControlStrings::TChange::Cleared)
        SetText("");
    else if (FStyle == TComboBoxStyle::csDropDownList && chosenChanged)
        SetText(FItemIndex >= 0 ? FItems->Strings(FItemIndex) : AnsiString());
}

void TCustomComboBox::SetItemIndex(int Value) {
    // An index outside the list means no choice: with three items, 3 and -5 both become -1.
    if (Value < -1 || Value >= FItems->Count()) Value = -1;
    if (Value == FItemIndex) return;
    FItemIndex = Value;
    if (HandleAllocated()) {
        FSyncing = true;
        TScopeGuard end([this] { FSyncing = false; });
        ComboOf(this)->setCurrentIndex(Value);
    }
    // The text is set with the flag on, because CM_TEXTCHANGED would otherwise look the item up by
    // its text and could land on an equal one elsewhere in the list.
    FSyncing = true;
    TScopeGuard end([this] { FSyncing = false; });
    if (Value >= 0)
        SetText(FItems->Strings(Value));
    else if (FStyle == TComboBoxStyle::csDropDownList)
        SetText("");
}

// Index and text are both up to date before the events run. The guard ends with the inner block,
// so a handler that sets the text or another item reaches the widget.
void TCustomComboBox::UserChose(int Index) {
    FItemIndex = Index;
    {
        FSyncing = true;
        TScopeGuard end([this] { FSyncing = false; });
        SetText(Index >= 0 ? FItems->Strings(Index) : AnsiString());
    }
    Click();
    Select();
}

void TCustomComboBox::UserTyped(const AnsiString& Value) {
    {
        FSyncing = true;
        TScopeGuard end([this] { FSyncing = false; });
        SetText(Value);
        // The typed text chooses the item that it names exactly.
        FItemIndex = -1;
        // The comparison is exact, letter case included, and the first of several equal items
        // wins. If none matches, the index stays -1 and the typed text stands alone.
        for (int i = 0; i < FItems->Count(); ++i)
            if (FItems->Strings(i) == Value) {
                FItemIndex = i;
                break;
            }
    }
    Change();
}

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
    // OnSelect takes the place of OnChange for a choice from the list; OnChange is called just
    // when no OnSelect is set.
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        // The text was set by one of the methods here, which also takes care of the index.
        if (FSyncing) break;
        if (FStyle == TComboBoxStyle::csDropDownList) {
            // The text chooses the item of that name, or none.
            int index = FItems->IndexOf(Text());
            if (index != FItemIndex) {
                FSyncing = true;
                TScopeGuard end([this] { FSyncing = false; });
                FItemIndex = index;
                if (HandleAllocated()) ComboOf(this)->setCurrentIndex(index);
            }
            // A text that names no item is not kept: with "red" and "green" in the list, "green"
            // chooses item 1, while "blue" gives -1 and an empty text.
            if (index < 0 && !Text().empty()) {
                FSyncing = true;
                TScopeGuard end([this] { FSyncing = false; });
                SetText("");
            }
        } else if (HandleAllocated()) {
            FSyncing = true;
            TScopeGuard end([this] { FSyncing = false; });
            ComboOf(this)->setEditText(QtString(Text()));
        }
        break;
    case WM_GETDLGCODE:
        // Characters are asked for when there is an edit to type them into; the arrow keys are
        // wanted in both kinds.
        Message.Result = DLGC_WANTARROWS | (FStyle == TComboBoxStyle::csDropDownList ? 0 : DLGC_WANTCHARS);
        return;
    // An editable combo box answers these as its edit does.
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_GETSEL:
    case EM_CANUNDO:
        // A box without an edit leaves the result as it came. The last argument is false because
        // this control has no read-only state to pass on.
        if (FStyle != TComboBoxStyle::csDropDownList)
            if (QLineEdit* edit = ComboOf(this)->lineEdit()) LineEditMessage(edit, Message, false);
        return;
    default:
        break;
    }
    TWinControl::Dispatch(Message);
    FollowControlColors(this, Message.Msg, true);
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    FStyle = Value;
    // Text typed into the former edit is replaced by the chosen item's, or emptied if there is
    // none. This precedes FillWidget, which rebuilds the widget from the settled state.
    if (FStyle == TComboBoxStyle::csDropDownList) {
        FSyncing = true;
        TScopeGuard end([this] { FSyncing = false; });
        SetText(FItemIndex >= 0 ? FItems->Strings(FItemIndex) : AnsiString());
    }
    FillWidget();
}

void TCustomComboBox::SetMaxLength(int Value) {
    FMaxLength = std::max(0, Value);
    // A box without an edit just stores the limit, and FillWidget applies it once the box is
    // editable. A limit of 0 restores 32767, QLineEdit's default.
    if (HandleAllocated() && ComboOf(this)->lineEdit())
        ComboOf(this)->lineEdit()->setMaxLength(FMaxLength ? FMaxLength : 32767);
}

bool TCustomComboBox::DroppedDown() const {
    return HandleAllocated() && ComboOf(this)->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool Value) {
    if (Value)
        ComboOf(this)->showPopup();
    else if (HandleAllocated())
        ComboOf(this)->hidePopup();
}

void TCustomComboBox::Clear() {
    FItems->Clear();
    SetText("");
}

// TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TControlStrings>(
                               [this](TControlStrings::TChange C, int I) { ItemsChanged(C, I); })) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, DefaultListWidth, DefaultListHeight);
}

TCustomListBox::~TCustomListBox() = default;

QWidget* TCustomListBox::CreateWidget() {
    auto* list = new QListWidget();
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(list, &QListWidget::currentRowChanged, [this](int Row) {
        // Changes of the row made by code are skipped, so Click follows just the rows that the
        // user moves to.
        if (FSyncing) return;
        CallAtEventBoundary(this, [&] {
            FItemIndex = Row;
            Click();
        });
    });
    return list;
}

void TCustomListBox::WidgetCreated() {
    FSyncing = true;
    TScopeGuard end([this] { FSyncing = false; });
    QListWidget* list = ListOf(this);
    // Items added before the widget existed are in FItems alone, so they are all copied here.
    for (int i = 0; i < FItems->Count(); ++i)
        list->addItem(QtString(FItems->Strings(i)));
    list->setCurrentRow(FItemIndex);
    ApplyControlColors(list, this, true);
}

void TCustomListBox::ItemsChanged(TControlStrings::TChange Change, int Index) {
    // Updated even without a widget, so that WidgetCreated later finds the right row.
    FItemIndex = FollowChange(FItemIndex, Change, Index);
    if (!HandleAllocated()) return;
    FSyncing = true;
    TScopeGuard end([this] { FSyncing = false; });
    QListWidget* list = ListOf(this);
    switch (Change) {
    case TControlStrings::TChange::Inserted:
        list->insertItem(Index, QtString(FItems->Strings(Index)));
        break;
    case TControlStrings::TChange::Deleted:
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete list->takeItem(Index);
        break;
    case TControlStrings::TChange::Changed:
        list->item(Index)->setText(QtString(FItems->Strings(Index)));
        break;
    case TControlStrings::TChange::Cleared:
        list->clear();
        break;
    }
    // After removing the current row Qt moves to a neighbour. The control chooses nothing in that
    // case, so its own index is set again, with the flag still on so that no Click follows.
    list->setCurrentRow(FItemIndex);
}

void TCustomListBox::SetItemIndex(int Value) {
    // Any index outside the list clears the choice: with three items, 3 becomes -1. Setting the
    // row from code raises no Click, because the flag is on below.
    if (Value < -1 || Value >= FItems->Count()) Value = -1;
    FItemIndex = Value;
    if (!HandleAllocated()) return;
    FSyncing = true;
    TScopeGuard end([this] { FSyncing = false; });
    ListOf(this)->setCurrentRow(Value);
}

void TCustomListBox::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_GETDLGCODE) {
        // Arrow keys move the current row, and characters serve the list widget's keyboard search.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TWinControl::Dispatch(Message);
    FollowControlColors(this, Message.Msg, true);
}
