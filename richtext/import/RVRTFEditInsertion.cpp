// The RTF reader's import options as an editor's RTF reader properties.
#include "richtext/import/RVRTFEditInsertion.h"

// Joins the editor's insertion interface to the RTF reader. For one read, the caller's Place and
// OnProgress are hooked into Properties, the reader runs, and its item count, reformat flag and
// error code go back to the caller.
int TRVRTFEditInsertion::ReadAtIndex(TStream& Stream, TCustomRVData& Data, int& Index,
                                     const TRVPlaceFirstItem& Place, int& Count, bool& FullReformat) {
    Properties.OnInsertLoadedItem = [&Place](TCustomRVData&, int& At, AnsiString& Text,
                                             std::unique_ptr<TCustomRVItemInfo>& Item, bool, bool& Full,
                                             bool& Left) { return Place(At, Text, Item, Full, Left); };
    Properties.OnProgress = [this](TRVRTFProgressStage Stage, uint8_t Percent) {
        if (OnProgress) OnProgress(int(Stage), Percent);
    };
    TRVRTFErrorCode code = Properties.ReadRTFFromStream(Stream, &Data, Index);
    // The handler holds Place by reference, which is sure to live only for this call, so it must
    // not stay set.
    Properties.OnInsertLoadedItem = nullptr;
    Properties.OnProgress = nullptr;
    Count = Properties.InsertedItemCount;
    FullReformat = Properties.FullReformat;
    return int(code);
}

void RegisterRTFInsertion() {
    SetRTFInsertionMaker([] { return std::make_unique<TRVRTFEditInsertion>(); });
}
