// The viewer's smart popup: its properties made on first use, the root
// document's button shown, placed at a corner of its item and freed, and the
// shortcut that clicks it.
#include <algorithm>

#include "richtext/engine/view/ZoroZudo.h"

// Keeps one popup button for a whole viewer, nested cell editors included: the lookups go through
// RootControl(), so an editor's call acts on the root's button and properties. ShowSmartPopup
// makes the button hidden, has it placed and then shows it; ControlsPlaced places it again after
// its document's controls have been laid out. The button hangs on the properties object, so a root
// without properties has no button. Placing releases a button whose item has no drawing item, so a
// button pointer must not be kept across it.
TRVSmartPopupProperties* TCustomZoroZudo::SmartPopupProperties() {
    if (!FSmartPopupProperties) {
        FSmartPopupProperties = std::make_unique<TRVSmartPopupProperties>();
        FSmartPopupProperties->Control = this;
    }
    return FSmartPopupProperties.get();
}

void TCustomZoroZudo::SetSmartPopupProperties(TRVSmartPopupProperties* Value) {
    // Also ends the call when both are null, so clearing properties that were never made does
    // nothing.
    if (Value == FSmartPopupProperties.get()) return;
    if (!Value) {
        // The button draws with these properties: it goes first.
        if (FSmartPopupProperties && FSmartPopupProperties->Button) FSmartPopupProperties->Button->Release();
        FSmartPopupProperties.reset();
        return;
    }
    SmartPopupProperties()->Assign(Value);
}

// Reads the root's field, not SmartPopupProperties(), so that merely asking for the button does
// not create the properties.
TRVSmartPopupButton* TCustomZoroZudo::SmartPopupButton() {
    TCustomZoroZudo* root = RootControl();
    return root->FSmartPopupProperties ? root->FSmartPopupProperties->Button : nullptr;
}

void TCustomZoroZudo::ShowSmartPopup() {
    TCustomZoroZudo* root = RootControl();
    if (!root->SmartPopupButton()) {
        // Owned by the root control; freed by HideSmartPopup or with it.
        auto* button = new TRVSmartPopupButton(*root, *root->SmartPopupProperties());
        button->SetVisible(false);
        button->SetParent(root);
    }
    PlaceSmartPopup();
    // The button is looked up again because placing can release it; the pointer from before may no
    // longer be good.
    if (TRVSmartPopupButton* button = root->SmartPopupButton()) button->SetVisible(true);
}

void TCustomZoroZudo::HideSmartPopup() {
    if (TRVSmartPopupButton* button = SmartPopupButton()) button->Release();
}

void TCustomZoroZudo::SmartPopupShortcut(uint16_t Key, TShiftState Shift) {
    TRVSmartPopupButton* button = SmartPopupButton();
    if (!button) return;
    uint16_t key = 0;
    TShiftState shift = 0;
    ShortCutToKey(RootControl()->SmartPopupProperties()->ShortCut, key, shift);
    // Only these three modifiers are compared; other bits in either state do not stop a match.
    const TShiftState keys = ssShift | ssAlt | ssCtrl;
    if (key == Key && (shift & keys) == (Shift & keys)) button->Click();
}

void TCustomZoroZudo::PlaceSmartPopupButton() {
    TCustomZoroZudo* root = RootControl();
    TRVSmartPopupButton* button = root->SmartPopupButton();
    if (!button) return;
    auto* data = dynamic_cast<TCustomRVFormattedData*>(button->RVData);
    // An item can span several drawing items; the last one gives the corner. A wrong document type
    // or an item number out of range gives -1, which releases the button below.
    const int d = data && button->ItemNo >= 0 && button->ItemNo < data->ItemCount()
                      ? data->GetItemLastDrawItem(button->ItemNo)
                      : -1;
    if (d < 0) {
        button->Release();
        return;
    }
    const TRVDrawLineInfo& item = *data->DrawItems[d];
    int x0 = 0, y0 = 0;
    data->GetOrigin(x0, y0);
    int left = item.Left + x0, top = item.Top + y0;
    const int w = button->Width(), h = button->Height();
    // The button sits diagonally outside the chosen corner. With an item at left 100, 50 wide, and
    // a button 16 wide, the left variants give 84 and the right ones 150.
    switch (button->Properties().Position) {
    case rvsppTopLeft:
        left -= w;
        top -= h;
        break;
    case rvsppTopRight:
        left += item.Width;
        top -= h;
        break;
    case rvsppBottomRight:
        left += item.Width;
        top += item.Height;
        break;
    case rvsppBottomLeft:
        left -= w;
        top += item.Height;
        break;
    }
    // A cell editor's document lies in a window of its own: the button, the
    // root's child, is kept inside the root document instead.
    if (auto* owner = dynamic_cast<TCustomZoroZudo*>(data->GetParentControl()); owner && owner != root) {
        // Scroll offsets come off to get the editor's client point, which passes through the
        // screen to the root's client area. Adding the root's offsets makes it a root document
        // position, and data is switched so that the limits below are the root's too.
        const TPoint at = root->ScreenToClient(
            owner->ClientToScreen(TPoint{left - data->GetHOffs(), top - data->GetVOffs()}));
        data = root->RVData();
        left = at.X + data->GetHOffs();
        top = at.Y + data->GetVOffs();
    }
    // Limits are in document coordinates, so scrolling is taken off only afterwards. With maxX 100
    // and w 20, a left of 95 becomes 80.
    const int maxX = std::max(data->GetAreaWidth(), data->GetWidth());
    if (left + w > maxX) left = maxX - w;
    const int maxY = std::max(data->GetAreaHeight() * data->GetVSmallStep(), data->GetHeight());
    if (top + h > maxY) top = maxY - h;
    left -= data->GetHOffs();
    top -= data->GetVOffs();
    // Tag must be set before SetBounds, as GetControlTopFromTag works out the control's top from
    // it.
    button->Tag = top;
    button->SetBounds(left, GetControlTopFromTag(*button), w, h);
}

void TCustomZoroZudo::ControlsPlaced(TCustomRVData& Data) {
    TRVSmartPopupButton* button = SmartPopupButton();
    if (!button || button->RVData != &Data) return;
    // Edits can shift item numbers, so the item pointer decides and the number is found anew when
    // they disagree. The range is tested first, to keep GetItem within the list.
    if (button->ItemNo < 0 || button->ItemNo >= Data.ItemCount() ||
        Data.GetItem(button->ItemNo) != button->Item)
        button->ItemNo = Data.GetItemNo(button->Item);
    PlaceSmartPopupButton();
}
