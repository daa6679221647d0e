// The keyboard focus among a document's items: finding the next item that
// takes it (inside tables too), giving and taking it, and where an item
// lies in the control's client area.
#include "richtext/engine/layout/CRVFData.h"

void TCustomRVFormattedData::FocusItem(int ItemNo, TCustomRVFormattedData*, int) {
    FocusedItemNo = ItemNo;
}

int TCustomRVFormattedData::FindNextFocusableItem(int From, bool Forward, TCustomRVFormattedData*& Data,
                                                  int& ItemNo) {
    Data = nullptr;
    ItemNo = -1;
    TRVStyle* style = GetRVStyle();
    const int step = Forward ? 1 : -1;
    int i = Forward ? 0 : ItemCount() - 1;
    if (From >= 0 && From < ItemCount()) {
        // An item with focusable parts keeps the focus while it has more.
        TCustomRVItemInfo& item = LiveItem(From);
        if (!item.GetBoolValueEx(iqxFocusable, style) && item.MoveFocus(Forward, Data, ItemNo)) return From;
        i = From + step;
    }
    for (; i >= 0 && i < ItemCount(); i += step) {
        TCustomRVItemInfo& item = LiveItem(i);
        if (item.GetBoolValueEx(iqxFocusable, style)) {
            Data = this;
            ItemNo = i;
            return i;
        }
        if (item.MoveFocus(Forward, Data, ItemNo)) return i;
    }
    Data = nullptr;
    ItemNo = -1;
    return -1;
}

void TCustomRVFormattedData::ClearFocusedItem() {
    // The item is told before it is forgotten, so that a table forgets its
    // focused cell and the next Tab into it starts afresh.
    if (FocusedItemNo >= 0 && FocusedItemNo < ItemCount()) LiveItem(FocusedItemNo).ClearFocus();
    FocusedItemNo = -1;
}

bool TCustomRVFormattedData::GetItemClientCoords(int ItemNo, int& Left, int& Top) const {
    if (!GetItemCoords(ItemNo, Left, Top)) return false;
    Left -= GetHOffs();
    Top -= GetVOffs();
    return true;
}
