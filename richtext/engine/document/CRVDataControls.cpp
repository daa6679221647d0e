// The document's hooks for hosted controls and image lists: what its owner
// is told when a control item comes, goes or is saved, and what it is
// asked while a document is read or written.
#include "richtext/engine/document/CRVData.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVGraphic.h"

// The root from GetRootData answers for every document below it. A document that is its own root
// has nobody left to ask and answers nullptr; the test against this also keeps the call from
// coming back to itself without end.
TComponent* TCustomRVData::DoRVFImageListNeeded(int ImageListTag) {
    TCustomRVData* root = GetRootData();
    return root != this ? root->DoRVFImageListNeeded(ImageListTag) : nullptr;
}

std::unique_ptr<TComponent> TCustomRVData::DoRVFControlNeeded(const AnsiString& Name, const TRVTag& Tag) {
    TCustomRVData* root = GetRootData();
    return root != this ? root->DoRVFControlNeeded(Name, Tag) : nullptr;
}

std::unique_ptr<TRVGraphic> TCustomRVData::DoRVFPictureNeeded(const AnsiString& Name, const TRVTag& Tag) {
    TCustomRVData* root = GetRootData();
    return root != this ? root->DoRVFPictureNeeded(Name, Tag) : nullptr;
}

std::unique_ptr<TRVGraphic> TCustomRVData::DoImportPicture(const AnsiString& Location, int Width, int Height,
                                                           bool& Flag) {
    TCustomRVData* root = GetRootData();
    return root != this ? root->DoImportPicture(Location, Width, Height, Flag) : nullptr;
}

// Only a TRVControlItemInfo leads to a notice: a null Item or one of another class fails the cast
// and is passed over. The control is lent as a plain pointer and stays with its item.
void TCustomRVData::NotifyControlAction(TCustomRVData* RVData, TRVControlAction Action,
                                        TCustomRVItemInfo* Item, int ItemNo) {
    if (auto* control = dynamic_cast<TRVControlItemInfo*>(Item))
        DoControlAction(RVData, Action, ItemNo, control->Control.get());
}

// RVData and ItemNo go up unchanged, so the outer root still learns which document the item was
// reported for.
void TCustomRVData::DoControlAction(TCustomRVData* RVData, TRVControlAction Action, int ItemNo,
                                    TComponent* Control) {
    TCustomRVData* root = GetOuterRootData();
    if (root != this) root->DoControlAction(RVData, Action, ItemNo, Control);
}

// At the outer root itself the answer is false and OutStr stays as it came.
bool TCustomRVData::DoSaveComponentToFile(const AnsiString& Path, TComponent* SaveMe,
                                          TRVSaveFormat SaveFormat, AnsiString& OutStr) {
    TCustomRVData* root = GetOuterRootData();
    return root != this && root->DoSaveComponentToFile(Path, SaveMe, SaveFormat, OutStr);
}
