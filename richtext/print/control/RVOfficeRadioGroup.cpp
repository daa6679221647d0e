// The picture radio group: its items, the buttons it makes of them, their
// columns, the choice, and the arrow keys that move between them.
#include <algorithm>

#include "platform/gui/Forms.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/print/control/RVOfficeRadioBtn.h"

namespace {
// Keeps a row of buttons in step with a collection of items and one index as the choice. A changed
// item refreshes the button at its position, while a changed list goes through UpdateButtons,
// which matches the number of buttons, hands out the look and the texts, restores the check and
// arranges them. FButtons and the items share their positions, and the rest of the code relies on
// that. A user's choice runs from a button's command through its check and OnClick to ButtonClick,
// which moves FItemIndex and reports the group's click.
constexpr int DefaultGroupSize = 200;
constexpr int MaxColumns = 16;

// Looks at the button's own flags only, not at those of its parents.
bool CanTakeFocus(const TWinControl* Button) {
    return Button->Visible() && Button->Enabled();
}
} // namespace

// TOfficeGroupItem

TOfficeGroupItem::TOfficeGroupItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

// An item that is in no such collection just keeps its new value.
void TOfficeGroupItem::Changed() {
    if (auto* items = dynamic_cast<TOfficeGroupItems*>(Collection())) items->Update(this);
}

void TOfficeGroupItem::SetFillColor(TColor Value) {
    if (Value == FFillColor) return;
    FFillColor = Value;
    Changed();
}

void TOfficeGroupItem::SetImageIndex(int Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    Changed();
}

void TOfficeGroupItem::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Changed();
}

void TOfficeGroupItem::SetHint(const AnsiString& Value) {
    if (Value == FHint) return;
    FHint = Value;
    Changed();
}

void TOfficeGroupItem::SetHelpContext(int Value) {
    if (Value == FHelpContext) return;
    FHelpContext = Value;
    Changed();
}

void TOfficeGroupItem::SetHelpKeyword(const AnsiString& Value) {
    if (Value == FHelpKeyword) return;
    FHelpKeyword = Value;
    Changed();
}

void TOfficeGroupItem::SetHelpType(THelpType Value) {
    if (Value == FHelpType) return;
    FHelpType = Value;
    Changed();
}

void TOfficeGroupItem::SetCaption(const AnsiString& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    Changed();
}

// Copies the fields directly and reports once at the end, so the button is refreshed one time
// instead of once for each property.
void TOfficeGroupItem::Assign(TPersistent* Source) {
    auto* item = dynamic_cast<TOfficeGroupItem*>(Source);
    if (!item) {
        TCollectionItem::Assign(Source);
        return;
    }
    FFillColor = item->FFillColor;
    FImageIndex = item->FImageIndex;
    FEnabled = item->FEnabled;
    FHint = item->FHint;
    FHelpContext = item->FHelpContext;
    FHelpKeyword = item->FHelpKeyword;
    FHelpType = item->FHelpType;
    FCaption = item->FCaption;
    Changed();
}

void TOfficeGroupItem::AssignTo(TPersistent* Dest) {
    auto* button = dynamic_cast<TRVOfficeRadioButton*>(Dest);
    if (!button) {
        TCollectionItem::AssignTo(Dest);
        return;
    }
    // Written past the setters, so these two ask for no repaint; ItemChanged and UpdateButtons
    // invalidate afterwards.
    button->FFillColor = FFillColor;
    button->FImageIndex = FImageIndex;
    button->SetEnabled(FEnabled);
    button->SetHint(FHint);
    // F1 on the button asks for this context; the layer has no help
    // keywords, so the item keeps its keyword and help type.
    button->SetHelpContext(FHelpContext);
    button->SetCaption(FCaption);
}

// TOfficeGroupItems

TOfficeGroupItems::TOfficeGroupItems(TRVOfficeRadioGroup* AGroup)
    : TCollection([](TCollection* Items) { return new TOfficeGroupItem(Items); }), FGroup(AGroup) {}

TOfficeGroupItems::~TOfficeGroupItems() {
    // With FGroup cleared, Update does nothing, so emptying the list cannot rebuild the buttons of
    // a group that is being destroyed.
    FGroup = nullptr;
    TCollection::Clear();
}

TPersistent* TOfficeGroupItems::GetOwner() const {
    return FGroup;
}

TOfficeGroupItem* TOfficeGroupItems::Add() {
    auto* item = static_cast<TOfficeGroupItem*>(TCollection::Add());
    // Runs after the list has grown, so the item already has its button when the caller gets it,
    // and each property set later reaches that button.
    Update(nullptr);
    return item;
}

void TOfficeGroupItems::Delete(int Index) {
    TCollection::Delete(Index);
    Update(nullptr);
}

void TOfficeGroupItems::Clear() {
    TCollection::Clear();
    Update(nullptr);
}

void TOfficeGroupItems::Update(TOfficeGroupItem* Item) {
    if (!FGroup) return;
    if (Item)
        FGroup->ItemChanged(Item);
    else
        FGroup->UpdateButtons();
}

// TOfficeGroupButton

TOfficeGroupButton::TOfficeGroupButton(TRVOfficeRadioGroup* AGroup)
    : TRVOfficeRadioButton(AGroup), FGroup(AGroup) {
    // The button enters the group's list at the end, at the position of the item it will show. It
    // stays hidden until ArrangeButtons has given it a place.
    FGroup->FButtons.push_back(this);
    SetVisible(false);
    SetEnabled(FGroup->Enabled());
    OnClick = [this](TObject*) { FGroup->ButtonClick(this); };
    SetParent(FGroup);
}

TOfficeGroupButton::~TOfficeGroupButton() {
    // Taking itself out of the list is what ends the group's loops that delete the last button
    // until enough are gone.
    auto& buttons = FGroup->FButtons;
    buttons.erase(std::remove(buttons.begin(), buttons.end(), this), buttons.end());
}

// The flag stops a command that starts while another of the same button is running, such as a
// focus change during a click. An exception goes to the application's handler and ends there;
// without an application object it goes on to the caller. The guard resets the flag in both cases.
void TOfficeGroupButton::Command(const std::function<void()>& Run) {
    if (!FGroup->CanModify() || FInClick) return;
    FInClick = true;
    TScopeGuard done([this] { FInClick = false; });
    try {
        Run();
    } catch (...) {
        if (!Application) throw;
        Application->HandleException(this);
    }
}

void TOfficeGroupButton::CommandClicked() {
    Command([this] { TRVOfficeRadioButton::CommandClicked(); });
}

void TOfficeGroupButton::CommandDoubleClicked() {
    Command([this] { TRVOfficeRadioButton::CommandDoubleClicked(); });
}

void TOfficeGroupButton::CommandSetFocus() {
    Command([this] { TRVOfficeRadioButton::CommandSetFocus(); });
}

void TOfficeGroupButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        TRVOfficeRadioButton::Dispatch(Message);
        // Added to the base's answer, so that a dialog leaves the arrow keys to KeyDown instead of
        // using them itself.
        Message.Result |= DLGC_WANTARROWS;
        return;
    case WM_LBUTTONDBLCLK:
        TRVOfficeRadioButton::Dispatch(Message);
        if (FGroup->OnDblClickItem) FGroup->OnDblClickItem(FGroup);
        return;
    default:
        break;
    }
    TRVOfficeRadioButton::Dispatch(Message);
}

void TOfficeGroupButton::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The four arrow codes follow one another: left, up, right, down. The key is zeroed even when
    // the focus stays put, so the group's OnKeyDown does not get arrows. While the group cannot be
    // modified the focus still moves, but CommandSetFocus leaves the choice alone.
    if (Key >= VK_LEFT && Key <= VK_DOWN) {
        auto& buttons = FGroup->FButtons;
        int here = int(std::find(buttons.begin(), buttons.end(), this) - buttons.begin());
        // The focus moves; the button that takes it is chosen.
        if (int next = FGroup->FindNextButton(here, Key); next >= 0 && next != here)
            buttons[next]->SetFocus();
        Key = 0;
        return;
    }
    TRVOfficeRadioButton::KeyDown(Key, Shift);
    if (Key && FGroup->OnKeyDown) FGroup->OnKeyDown(FGroup, Key, Shift);
}

void TOfficeGroupButton::KeyPress(char& Key) {
    // Swallowed before the base and the group's OnKeyPress can see them, while other characters
    // pass even when the choice is locked.
    if ((Key == '\b' || Key == ' ') && !FGroup->CanModify()) {
        Key = 0;
        return;
    }
    TRVOfficeRadioButton::KeyPress(Key);
    if (Key && FGroup->OnKeyPress) FGroup->OnKeyPress(FGroup, Key);
}

// TRVOfficeRadioGroup

TRVOfficeRadioGroup::TRVOfficeRadioGroup(TComponent* AOwner) : TCustomGroupBox(AOwner) {
    FItems = new TOfficeGroupItems(this);
    SetControlStyle(csSetCaption | csDoubleClicks);
    SetTabStop(true);
    SetBounds(0, 0, DefaultGroupSize, DefaultGroupSize);
}

TRVOfficeRadioGroup::~TRVOfficeRadioGroup() {
    // The buttons go before the list they are in.
    while (!FButtons.empty())
        delete FButtons.back();
    delete FItems;
}

// Rounds up: 5 buttons in 2 columns give 3 places per column, the last one empty. Without buttons
// the result is 0, so callers must deal with that case before dividing by it.
int TRVOfficeRadioGroup::PerColumn() const {
    return (ButtonCount() + FColumns - 1) / FColumns;
}

void TRVOfficeRadioGroup::UpdateButtons() {
    // Done before surplus buttons go, so the index cannot point past the list. The choice belongs
    // to a position: deleting an earlier item leaves the index as it is, unless it was the last,
    // in which case it moves back by one.
    FItemIndex = std::clamp(FItemIndex, -1, FItems->Count() - 1);
    while (ButtonCount() < FItems->Count())
        new TOfficeGroupButton(this);
    while (ButtonCount() > FItems->Count())
        delete FButtons.back();
    UpdateButtonsProps();
    for (int i = 0; i < ButtonCount(); ++i)
        FButtons[std::size_t(i)]->Assign(FItems->Items(i));
    {
        // The group checks the chosen button itself: no click is reported.
        FUpdating = true;
        // Cleared by the guard even if a check throws; otherwise ButtonClick would ignore the
        // clicks that follow.
        TScopeGuard done([this] { FUpdating = false; });
        for (int i = 0; i < ButtonCount(); ++i)
            FButtons[std::size_t(i)]->SetChecked(i == FItemIndex);
    }
    ArrangeButtons();
    Invalidate();
}

void TRVOfficeRadioGroup::UpdateButtonsProps() {
    for (std::size_t i = 0; i < FButtons.size(); ++i) {
        TOfficeGroupButton* b = FButtons[i];
        b->SetImages(FImages);
        b->SetSelColor(FSelColor);
        b->SetSelWidth(FSelWidth);
        b->SetTextAreaHeight(FTextAreaHeight);
        b->SetDisabled3D(FDisabled3D);
        b->SetTextPosition(FTextPosition);
        b->SetSquare(FSquare);
        b->SetUseXPThemes(FUseXPThemes);
        // The position is looked up at each drawing and not captured, so the handler gets the
        // button's current index. Buttons without a group handler get none, and so draw their
        // picture by default.
        if (FOnCustomDraw)
            b->OnCustomDraw = [this, b](TRVOfficeRadioButton*, TCanvas* Canvas, const TRect& R,
                                        bool& DoDefault) {
                auto found = std::find(FButtons.begin(), FButtons.end(), b);
                FOnCustomDraw(this, int(found - FButtons.begin()), Canvas, R, DoDefault);
            };
        else
            b->OnCustomDraw = nullptr;
    }
}

void TRVOfficeRadioGroup::LookChanged() {
    UpdateButtonsProps();
    for (TOfficeGroupButton* b : FButtons)
        b->Invalidate();
}

// Fills column by column, below the caption line. In a group 200 by 200 with margin 10, text
// height 13 and 5 buttons in 2 columns, w is 90, top0 is 14 and rowH is 166 / 3 = 55. Button 4
// stands in the second column and second row: left 90 + 10 + 5 = 105, top 55 + 14 + 10 = 79, width
// 80.
void TRVOfficeRadioGroup::ArrangeButtons() {
    if (FButtons.empty()) return;
    TBitmap measure(1, 1);
    measure.Canvas()->SetFont(Font());
    const int h = measure.Canvas()->TextMetrics().tmHeight;
    const int perColumn = PerColumn();
    const int w = (Width() - 2 * FMargin) / FColumns;
    const int top0 = h + 1;
    const int rowH = (Height() - top0 - 2 * FMargin) / perColumn;
    for (int i = 0; i < ButtonCount(); ++i) {
        TOfficeGroupButton* b = FButtons[std::size_t(i)];
        // Must come before the test below, which reads the mode from the button.
        b->SetBiDiMode(FBiDiMode);
        int left = (i / perColumn) * w + FMargin + FMargin / 2;
        // Mirrors the button by its real width, w less the margin: with a client width of 200, the
        // one at 105 moves to 200 - 105 - 90 + 10 = 15.
        if (b->UseRightToLeftAlignment()) left = ClientWidth() - left - w + FMargin;
        int top = (i % perColumn) * rowH + top0 + FMargin;
        b->SetBounds(left, top, w - FMargin, rowH);
        b->SetVisible(true);
    }
}

int TRVOfficeRadioGroup::FindNextButton(int Index, uint16_t Key) const {
    // The loop below ends only at a button that can take the focus, so it must not start without
    // one. This also covers an empty group, where cells would be 0.
    if (std::none_of(FButtons.begin(), FButtons.end(), [](TOfficeGroupButton* b) { return CanTakeFocus(b); }))
        return -1;
    const int perColumn = PerColumn(), cells = FColumns * perColumn;
    int index = Index;
    // Walks the full grid, empty places included, and wraps at its ends. Left and right change
    // rows when they wrap: with 5 buttons in 2 columns, right goes from 1 to 4, then 4 + 3 + 1 = 8
    // becomes 2, then 5, which is empty, and on to 0. Each key thus visits every place, and the
    // start itself is returned if no other button can take the focus.
    do {
        switch (Key) {
        case VK_UP:
            --index;
            break;
        case VK_DOWN:
            ++index;
            break;
        case VK_LEFT:
            if (index == 0)
                index = cells - 1;
            else
                index -= perColumn + (index < perColumn ? 1 : 0);
            break;
        case VK_RIGHT:
            if (index == cells - 1)
                index = 0;
            else
                index += perColumn + (index >= cells - perColumn ? 1 : 0);
            break;
        default:
            return Index;
        }
        if (index < 0) index += cells;
        index %= cells;
    } while (index >= ButtonCount() || !CanTakeFocus(FButtons[std::size_t(index)]));
    return index;
}

void TRVOfficeRadioGroup::ButtonClick(TOfficeGroupButton* Button) {
    // Checks made by UpdateButtons only restore the state and must not count as a choice.
    if (FUpdating) return;
    auto found = std::find(FButtons.begin(), FButtons.end(), Button);
    if (found == FButtons.end()) return;
    SetItemIndex(int(found - FButtons.begin()));
    Click();
}

void TRVOfficeRadioGroup::ItemChanged(TOfficeGroupItem* Item) {
    int i = Item->Index();
    // An item may change before it has a button; UpdateButtons will give it its values later.
    if (i < 0 || i >= ButtonCount()) return;
    FButtons[std::size_t(i)]->Assign(Item);
    FButtons[std::size_t(i)]->Invalidate();
}

void TRVOfficeRadioGroup::SetItemIndex(int Value) {
    // Limited by the buttons, so an index set before there are items becomes -1.
    Value = std::clamp(Value, -1, ButtonCount() - 1);
    if (Value == FItemIndex) return;
    if (FItemIndex >= 0) FButtons[std::size_t(FItemIndex)]->SetChecked(false);
    // Stored before the button is checked: the click that follows comes back through ButtonClick
    // with the same index, returns at the test above and goes on to report the click.
    FItemIndex = Value;
    // Checking the button clicks it, and the group hears of it.
    if (FItemIndex >= 0) FButtons[std::size_t(FItemIndex)]->SetChecked(true);
}

void TRVOfficeRadioGroup::SetColumns(int Value) {
    // At least 1, as PerColumn and ArrangeButtons divide by it.
    Value = std::clamp(Value, 1, MaxColumns);
    if (Value == FColumns) return;
    FColumns = Value;
    ArrangeButtons();
    Invalidate();
}

void TRVOfficeRadioGroup::SetMargin(int Value) {
    if (Value == FMargin) return;
    FMargin = Value;
    ArrangeButtons();
    Invalidate();
}

void TRVOfficeRadioGroup::SetImages(TCustomImageList* Value) {
    if (Value == FImages) return;
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    LookChanged();
}

void TRVOfficeRadioGroup::SetSelColor(TColor Value) {
    FSelColor = Value;
    LookChanged();
}

void TRVOfficeRadioGroup::SetSelWidth(int Value) {
    FSelWidth = Value;
    LookChanged();
}

void TRVOfficeRadioGroup::SetTextAreaHeight(int Value) {
    FTextAreaHeight = Value;
    LookChanged();
}

void TRVOfficeRadioGroup::SetDisabled3D(bool Value) {
    FDisabled3D = Value;
    LookChanged();
}

void TRVOfficeRadioGroup::SetTextPosition(TORBTextPosition Value) {
    FTextPosition = Value;
    LookChanged();
}

void TRVOfficeRadioGroup::SetSquare(bool Value) {
    FSquare = Value;
    LookChanged();
}

void TRVOfficeRadioGroup::SetUseXPThemes(bool Value) {
    FUseXPThemes = Value;
    LookChanged();
}

void TRVOfficeRadioGroup::SetBiDiMode(TORBBiDiMode Value) {
    if (Value == FBiDiMode) return;
    // Worked out while FBiDiMode still holds the old mode. Only entering or leaving bdRightToLeft
    // moves the caption; going from bdLeftToRight to bdRightToLeftReadingOnly leaves it in place.
    // The buttons receive the mode from ArrangeButtons.
    const bool captionMoves =
        (Value == TORBBiDiMode::bdRightToLeft) != (FBiDiMode == TORBBiDiMode::bdRightToLeft);
    FBiDiMode = Value;
    if (captionMoves) SetCaptionOnRight(Value == TORBBiDiMode::bdRightToLeft);
    ArrangeButtons();
    Invalidate();
}

void TRVOfficeRadioGroup::SetOnCustomDraw(TORGCustomDrawEvent Value) {
    // Stored first, because LookChanged installs or removes the buttons' handlers according to
    // whether this one is set.
    FOnCustomDraw = std::move(Value);
    LookChanged();
}

void TRVOfficeRadioGroup::SetEnabled(bool Value) {
    TCustomGroupBox::SetEnabled(Value);
    for (TOfficeGroupButton* b : FButtons)
        b->SetEnabled(Value);
}

void TRVOfficeRadioGroup::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomGroupBox::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FImages) {
        FImages = nullptr;
        LookChanged();
    }
}

void TRVOfficeRadioGroup::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SIZE:
    // The font matters to the layout as well as the size, since the first row starts below a line
    // of text.
    case CM_FONTCHANGED:
        TCustomGroupBox::Dispatch(Message);
        ArrangeButtons();
        return;
    case WM_SETFOCUS:
        TCustomGroupBox::Dispatch(Message);
        // The focus goes on to the chosen button.
        if (FItemIndex >= 0 && FButtons[std::size_t(FItemIndex)]->CanFocus())
            FButtons[std::size_t(FItemIndex)]->SetFocus();
        return;
    default:
        break;
    }
    TCustomGroupBox::Dispatch(Message);
}
