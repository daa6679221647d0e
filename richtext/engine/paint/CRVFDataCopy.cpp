// Copying the selection to the clipboard in every format the options ask
// for, and the protection tests editing asks before it changes text.
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/layout/CRVFData.h"
#include "richtext/engine/style/RVStyle.h"

// ---------------------------------------------------------------- clipboard

namespace {

// The formatted document at the root of Data's tree, nil when the root is
// Data itself or not formatted.
TCustomRVFormattedData* FormattedRootOf(const TCustomRVFormattedData& Data) {
    TCustomRVData* root = Data.GetRootData();
    return root != &Data ? dynamic_cast<TCustomRVFormattedData*>(root) : nullptr;
}

} // namespace

// A sub-document has no clipboard of its own and asks its root. At the root FormattedRootOf
// returns nil, which ends the climb: the result is nil instead of a call to itself without end.
IRVClipboardTarget* TCustomRVFormattedData::GetClipboard() const {
    TCustomRVFormattedData* root = FormattedRootOf(*this);
    return root ? root->GetClipboard() : nullptr;
}

void TCustomRVFormattedData::DoCopy() {
    if (TCustomRVFormattedData* root = FormattedRootOf(*this)) root->DoCopy();
}

bool TCustomRVFormattedData::HasCopyHandler() const {
    TCustomRVFormattedData* root = FormattedRootOf(*this);
    return root && root->HasCopyHandler();
}

// For callers that need no reason: a false result here can mean either that no format is asked for
// or that the RTF could not be written.
bool TCustomRVFormattedData::CopyToClipboard(TColor Color, TRVBackground* Background) {
    bool failed = false;
    return CopyToClipboard(Color, Background, failed);
}

bool TCustomRVFormattedData::CopyToClipboard(TColor Color, TRVBackground* Background, bool& Failed) {
    Failed = false;
    // While a sub-document is active the selection is inside it, so it does the whole copy,
    // without this document's colour and background.
    if (auto* sub = dynamic_cast<TCustomRVFormattedData*>(GetActiveSubDocument()))
        return sub->CopyToClipboard(clNone, nullptr, Failed);
    TRVOptions options = GetOptions();
    // This says whether copying is set up at all, by an option or by a handler. It is also the
    // result when there is no clipboard or no selection, so true does not prove that something was
    // copied.
    bool any = (options & (rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyRTF |
                           rvoAutoCopyImage)) ||
               HasCopyHandler();
    IRVClipboardTarget* clipboard = GetClipboard();
    if (!any || !clipboard || !SelectionExists(true, true)) return any;
    // What the writers make is made before the clipboard is touched: a copy
    // that cannot be written whole leaves the clipboard as it was.
    AnsiString rvf, rtf;
    // A failed native block merely drops that format, while a failed RTF block ends the copy with
    // Failed set. Both are built into strings here, ahead of Clear.
    const bool withRvf = (options & rvoAutoCopyRVF) && RvfBlock(Color, Background, rvf);
    if ((options & rvoAutoCopyRTF) && !RtfBlock(Color, rtf)) {
        Failed = true;
        return false;
    }
    // The handler runs between Clear and the built-in formats: run earlier, what it put on the
    // clipboard would be wiped.
    clipboard->Clear();
    DoCopy();
    if (withRvf) clipboard->SetFormat("ZoroZudo Format", rvf);
    // Unicode text carries everything the 8-bit text would.
    if ((options & rvoAutoCopyText) && !(options & rvoAutoCopyUnicodeText)) CopyTextToClipboard();
    if (options & rvoAutoCopyImage) CopyImageToClipboard();
    if (options & rvoAutoCopyUnicodeText) CopyUnicodeTextToClipboard();
    if (options & rvoAutoCopyRTF) clipboard->SetFormat("Rich Text Format", rtf);
    return true;
}

// Does nothing without a selection, so an empty string never replaces the text already there.
void TCustomRVFormattedData::CopyTextToClipboard() {
    if (IRVClipboardTarget* clipboard = GetClipboard(); clipboard && SelectionExists(false, false))
        clipboard->SetText(GetSelText(false));
}

void TCustomRVFormattedData::CopyUnicodeTextToClipboard() {
    if (IRVClipboardTarget* clipboard = GetClipboard(); clipboard && SelectionExists(false, false))
        clipboard->SetUnicodeText(RawUnicodeToWide(GetSelText(true)));
}

void TCustomRVFormattedData::CopyImageToClipboard() {
    IRVClipboardTarget* clipboard = GetClipboard();
    if (!clipboard) return;
    // A picture that cannot be copied leaves the other formats.
    try {
        if (const TRVGraphic* picture = GetSelectedImage()) clipboard->SetPicture(*picture);
    } catch (const std::exception&) {
    }
}

// Block is assigned after the writer has succeeded; on failure it keeps its old content and the
// caller must go by the result.
bool TCustomRVFormattedData::RtfBlock(TColor Color, AnsiString& Block) {
    TRVMemoryStream stream;
    if (!SaveRtf(stream, "", true, 0, Color, nullptr, true)) return false;
    Block.assign(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    return true;
}

bool TCustomRVFormattedData::RvfBlock(TColor Color, TRVBackground* Background, AnsiString& Block) {
    // A 32-bit length, then the document in the native format.
    TRVMemoryStream stream;
    // The length is not known until the document is written, so four zero bytes hold its place and
    // are overwritten afterwards.
    uint32_t length = 0;
    stream.Write(&length, 4);
    if (!SaveRvfSelection(stream, Color, Background)) return false;
    // The length leaves out its own four bytes and is stored lowest byte first whatever the
    // machine's order: a document of 300 bytes gives 2C 01 00 00 in a block of 304.
    length = uint32_t(stream.Size() - 4);
    uint8_t* p = stream.Memory();
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(length >> (8 * i));
    Block.assign(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    return true;
}

// Unlike CopyToClipboard this neither clears the clipboard nor calls the handler; it adds one
// format, and adds nothing when the block cannot be made.
bool TCustomRVFormattedData::CopyRtfToClipboard(TColor Color) {
    IRVClipboardTarget* clipboard = GetClipboard();
    AnsiString rtf;
    if (!clipboard || !RtfBlock(Color, rtf)) return false;
    clipboard->SetFormat("Rich Text Format", rtf);
    return true;
}

bool TCustomRVFormattedData::CopyRvfToClipboard(TColor Color, TRVBackground* Background) {
    IRVClipboardTarget* clipboard = GetClipboard();
    AnsiString rvf;
    if (!clipboard || !RvfBlock(Color, Background, rvf)) return false;
    clipboard->SetFormat("ZoroZudo Format", rvf);
    return true;
}

// ---------------------------------------------------------------- protection

bool TCustomRVFormattedData::IsParaOptionSet(int ParaNo, int Option) const {
    // Option is a single bit of the paragraph style's Options; values outside 1..0x80 count as not
    // set.
    if (Option <= 0 || Option > 0x80) return false;
    return GetRVStyle()->ParaStyles().GetItem(ParaNo)->Options & Option;
}

bool TCustomRVFormattedData::IsItemParaReadOnly(int ItemNo) const {
    return IsParaOptionSet(GetItemPara(ItemNo), rvpaoReadOnly);
}

// Text items are judged by their own text style, non-text items by the text style associated with
// them. An item with no such style is unprotected, apart from the Unremovable flag.
bool TCustomRVFormattedData::IsItemProtected(int ItemNo, int Option) const {
    if (Option <= 0 || Option > 0x8000) return false;
    const TCustomRVItemInfo& item = LiveItem(ItemNo);
    int styleNo = GetItemStyle(ItemNo);
    if (styleNo < 0) {
        // Unremovable belongs to the item, not to a style, so it is tested before the style lookup
        // can return false.
        if (Option == rvprDeleteProtect) {
            auto* nonText = dynamic_cast<const TRVNonTextItemInfo*>(&item);
            if (nonText && nonText->Unremovable) return true;
        }
        styleNo = item.GetAssociatedTextStyleNo();
        if (styleNo < 0) return false;
        // rvsDefStyle is a marker and no index into the text styles; it must be resolved before
        // GetItem below.
        if (styleNo == rvsDefStyle) styleNo = item.GetActualStyleNo(GetRVStyle());
    }
    return GetRVStyle()->TextStyles().GetItem(styleNo)->Protection & Option;
}

// Tells whether the gap after ItemNo is closed to insertion. ItemNo -1 means the gap before the
// first item, and the last item the gap at the document's end; an empty document has no closed
// gap.
bool TCustomRVFormattedData::AreItemsStuck(int ItemNo) const {
    if (ItemCount() == 0) return false;
    if (ItemNo < 0) return IsItemProtected(0, rvprStickToTop);
    if (ItemNo >= ItemCount() - 1) return IsItemProtected(ItemCount() - 1, rvprStickToBottom);
    // Both neighbours must carry the same sticking bit: rvprSticking on one and rvprSticking2 on
    // the other leave the gap open.
    for (int option : {rvprSticking, rvprSticking2, rvprSticking3})
        if (IsItemProtected(ItemNo, option) && IsItemProtected(ItemNo + 1, option)) return true;
    return false;
}

// At an item's edge the gap to its neighbour decides, inside it the item's own modify protection.
// At the start of item 0 this asks AreItemsStuck(-1), the top of the document.
bool TCustomRVFormattedData::CanInsertAt(int ItemNo, int Offs) const {
    if (IsItemParaReadOnly(ItemNo)) return false;
    if (Offs <= ItemStartOffset(ItemNo)) return !AreItemsStuck(ItemNo - 1);
    if (Offs >= ItemEndOffset(ItemNo)) return !AreItemsStuck(ItemNo);
    return !IsItemProtected(ItemNo, rvprModifyProtect);
}
