// Sub-documents and notes: what a note's body asks its main document,
// note construction, numbering, copying, undo and styles in use, the
// numbers notes and references show in print, the note finders and the
// registration of the document's own item classes.
#include "richtext/engine/document/RVNote.h"

// ---------------------------------------------------------------- sub-document

TRVSubData::TRVSubData(TCustomRVItemInfo* AOwnerItem, TCustomRVData* AMainRVData)
    : OwnerItem(AOwnerItem), MainRVData(AMainRVData ? AMainRVData->GetOuterRootData() : nullptr) {}

TRVSubData::~TRVSubData() {
    // Items leave the lists kept here before the lists go.
    Clear();
}

// The parent is the outermost document, even when the note sits in a table cell. Asking for the
// root again on each call keeps this true if the document held here has itself come to lie inside
// another.
TCustomRVData* TRVSubData::GetParentData() const {
    return MainRVData ? MainRVData->GetOuterRootData() : nullptr;
}

// Unlike the parent, the root is not null: a body without a main document is its own root.
TCustomRVData* TRVSubData::GetRootData() const {
    return MainRVData ? MainRVData->GetOuterRootData() : const_cast<TRVSubData*>(this);
}

TCustomRVData* TRVSubData::GetOuterParentData() const {
    return GetParentData();
}

TCustomRVData* TRVSubData::GetOuterRootData() const {
    return GetRootData();
}

// The list is made on first demand and stays owned here; without Create the result can be null.
// The link to the previous marker list is set just once, at creation.
TRVMarkerList* TRVSubData::GetMarkerList(bool Create) {
    if (!FOwnMarkerList && Create) {
        FOwnMarkerList = std::make_unique<TRVMarkerList>();
        FOwnMarkerList->PrevMarkerList = GetPrevMarkerList();
    }
    return FOwnMarkerList.get();
}

// A body keeps its own sequences, apart from the main document's, and this list gets no link to an
// earlier one.
TRVSeqList* TRVSubData::GetSeqList(bool Create) {
    if (!FOwnSeqList && Create) FOwnSeqList = std::make_unique<TRVSeqList>();
    return FOwnSeqList.get();
}

// Items are told their index and this document, but they stay in its list; nothing is removed
// here. ItemsMovingFromUndoList makes the opposite calls in the same order.
void TRVSubData::ItemsMovingToUndoList(TRVUndoInfo* ContainerUndoItem) {
    for (int i = 0; i < ItemCount(); ++i)
        LiveItem(i).MovingToUndoList(i, this, ContainerUndoItem);
}

void TRVSubData::ItemsMovingFromUndoList() {
    for (int i = 0; i < ItemCount(); ++i)
        LiveItem(i).MovingFromUndoList(i, this);
}

AnsiString TRVNoteData::GetNoteText() const {
    // The owner may be an item of another class; the text is then empty.
    auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(OwnerItem);
    return note ? note->Text : AnsiString();
}

// ---------------------------------------------------------------- notes

TCustomRVNoteItemInfo::TCustomRVNoteItemInfo(TCustomRVData* RVData) : TRVSeqItemInfo(RVData) {
    // The body is given this item as its owner, which is how GetNoteText finds the number text of
    // the note it belongs to.
    Document = std::make_unique<TRVNoteData>(this, RVData);
}

TCustomRVNoteItemInfo::~TCustomRVNoteItemInfo() = default;

// The concrete classes call this from their constructors. The style number must be the one under
// which RVRegisterDocumentItemClasses registers the class.
void TCustomRVNoteItemInfo::InitNote(const char* ASeqName, int AStyleNo) {
    SeqName = ASeqName;
    StyleNo = AStyleNo;
}

void TCustomRVNoteItemInfo::SetOwnerRVData(TCustomRVData* RVData) {
    TRVSeqItemInfo::SetOwnerRVData(RVData);
    // The body must follow the note into its new document, or it would go on answering the old one
    // as its parent. With no owner the link is cleared and the body becomes its own root.
    if (Document) Document->MainRVData = RVData ? RVData->GetOuterRootData() : nullptr;
}

TRVSeqType TCustomRVNoteItemInfo::GetNumberType() const {
    TRVStyle* style = GetRVStyle();
    // A note without a style to ask is numbered in decimals.
    return style ? StyleNumbering(*style) : rvseqDecimal;
}

// The body is copied item by item, so the copy's body is its own.
void TCustomRVNoteItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    // Copying a note onto itself must be kept out, because clearing the body would destroy the
    // source. A source that is not a note leaves the body as it is.
    if (auto* src = dynamic_cast<const TCustomRVNoteItemInfo*>(&Source); src && src != this) {
        Document->Clear();
        for (int i = 0; i < src->Document->ItemCount(); ++i)
            Document->AddItemAsIs(src->Document->GetItemText(i),
                                  CreateItemCopy(src->Document->LiveItem(i), Document.get(), true));
    }
    TRVSeqItemInfo::AssignProperties(Source);
}

void TCustomRVNoteItemInfo::MovingToUndoList(int ItemNo, TCustomRVData* RVData,
                                             TRVUndoInfo* ContainerUndoItem) {
    TRVSeqItemInfo::MovingToUndoList(ItemNo, RVData, ContainerUndoItem);
    // The body's own items stay with the body; their labels keep it.
    Document->ItemsMovingToUndoList(nullptr);
}

void TCustomRVNoteItemInfo::MovingFromUndoList(int ItemNo, TCustomRVData* RVData) {
    // The note itself is brought back first, then the items of its body, the same order as on the
    // way into the undo list.
    TRVSeqItemInfo::MovingFromUndoList(ItemNo, RVData);
    Document->ItemsMovingFromUndoList();
}

void TCustomRVNoteItemInfo::MarkUsedStyles(TRVStyleUsageInfo& Usage) const {
    TRVSeqItemInfo::MarkUsedStyles(Usage);
    // The main document's walk sees the note as a single item, so styles used just in the body
    // would stay unmarked without this call. It marks items only; following the references is left
    // to the outer MarkUsedStyles, which does it once after all items have been marked.
    Document->MarkItemsUsedStyles(Usage);
}

void TCustomRVNoteItemInfo::RenumberStyles(const TRVStyleUsageInfo& Usage) {
    TRVSeqItemInfo::RenumberStyles(Usage);
    // Renumbering must reach the same items as the marking, or the body would keep old style
    // numbers.
    Document->RenumberItemsStyles(Usage);
}

TRVFootnoteItemInfo::TRVFootnoteItemInfo(TCustomRVData* RVData) : TCustomRVNoteItemInfo(RVData) {
    InitNote("@footnote@", rvsFootnote);
}

TRVFootnoteItemInfo::TRVFootnoteItemInfo(TCustomRVData* RVData, int ATextStyleNo, int AStartFrom, bool AReset)
    : TRVFootnoteItemInfo(RVData) {
    TextStyleNo = ATextStyleNo;
    StartFrom = AStartFrom;
    Reset = AReset;
}

// The name comes from the note's index in the document's sequence list, so it changes when that
// index does. A note without an owner gets -1.
AnsiString TRVFootnoteItemInfo::GetHtmlAnchorName() const {
    return "footnote" + IntToStr(OwnerRVData ? GetIndexInList(OwnerRVData->GetSeqList(false)) : -1);
}

std::unique_ptr<TRVDrawLineInfo>
TRVFootnoteItemInfo::CreatePrintingDrawItem(TCustomRVData* RVData,
                                            const TRVScreenDeviceResolution& Resolution) {
    TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
    // The special draw item is made only when footnotes restart on each page. GetTextForPrinting
    // recognises it by its class and otherwise prints the stored text.
    if (style && style->FootnotePageReset) return std::make_unique<TRVFootnoteDrawItem>();
    return TCustomRVNoteItemInfo::CreatePrintingDrawItem(RVData, Resolution);
}

TRVEndnoteItemInfo::TRVEndnoteItemInfo(TCustomRVData* RVData) : TCustomRVNoteItemInfo(RVData) {
    InitNote("@endnote@", rvsEndnote);
}

TRVEndnoteItemInfo::TRVEndnoteItemInfo(TCustomRVData* RVData, int ATextStyleNo, int AStartFrom, bool AReset)
    : TRVEndnoteItemInfo(RVData) {
    TextStyleNo = ATextStyleNo;
    StartFrom = AStartFrom;
    Reset = AReset;
}

AnsiString TRVEndnoteItemInfo::GetHtmlAnchorName() const {
    return "endnote" + IntToStr(OwnerRVData ? GetIndexInList(OwnerRVData->GetSeqList(false)) : -1);
}

// The text is taken from the document the reference is created in, which for a note's body is the
// number text of its note. AdjustToDocWidth brings it up to date later.
TRVNoteReferenceItemInfo::TRVNoteReferenceItemInfo(TCustomRVData* RVData) : TRVLabelItemInfo(RVData) {
    StyleNo = rvsNoteReference;
    Text = RVData ? RVData->GetNoteText() : AnsiString();
}

TRVNoteReferenceItemInfo::TRVNoteReferenceItemInfo(TCustomRVData* RVData, int ATextStyleNo)
    : TRVNoteReferenceItemInfo(RVData) {
    TextStyleNo = ATextStyleNo;
}

// ---------------------------------------------------------------- note numbers in print

AnsiString TRVFootnoteItemInfo::GetTextForPrintMeasuring(TCustomRVData* RVData) const {
    TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
    // No draw item, and so no number on the page, is available here, so the width is measured with
    // the fixed counter 4. The number printed later may have a different width.
    return style && style->FootnotePageReset ? GetCounterText(4) : Text;
}

AnsiString TRVFootnoteItemInfo::GetTextForPrinting(TCustomRVData*, TRVDrawLineInfo* DrawItem) const {
    auto* printed = dynamic_cast<TRVFootnoteDrawItem*>(DrawItem);
    // The page number is used only once the draw item has been linked to its printed footnote;
    // until then the stored text serves.
    return printed && printed->FootnoteRVData ? GetCounterText(printed->FootnoteRVData->NumberOnPage) : Text;
}

AnsiString TRVNoteReferenceItemInfo::GetTextForPrinting(TCustomRVData* RVData, TRVDrawLineInfo*) const {
    TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
    auto* printed = dynamic_cast<TRVPrintedFootnote*>(RVData);
    // The document passed in must be the printed footnote itself to know its number on the page.
    // It reads the same NumberOnPage as the mark in the main text, so the two agree. In other
    // cases the note's own text is used, or the stored text when there is no document.
    if (style && style->FootnotePageReset && printed && printed->Footnote)
        return printed->Footnote->GetCounterText(printed->NumberOnPage);
    return RVData ? RVData->GetNoteText() : Text;
}

void TRVNoteReferenceItemInfo::AdjustToDocWidth(int DocWidth, TRVDrawLineInfo& DrawItem, bool ItemFlagB,
                                                bool ItemFlagA, TCanvas& Canvas, TCustomRVData* RVData,
                                                const TRVScreenDeviceResolution* Resolution, bool Printing,
                                                int& Descent, int& HShift) {
    // Numbers can change after the reference was created, so its text is refreshed before the base
    // class lays it out. The size is marked invalid only when the text differs, which avoids
    // measuring again for nothing; doing this after the base call would leave the old width in the
    // layout.
    if (RVData) {
        AnsiString noteText = RVData->GetNoteText();
        if (noteText != Text) {
            Text = noteText;
            SizeValid = false;
        }
    }
    TRVLabelItemInfo::AdjustToDocWidth(DocWidth, DrawItem, ItemFlagB, ItemFlagA, Canvas, RVData, Resolution,
                                       Printing, Descent, HShift);
}

// ---------------------------------------------------------------- finders

TCustomRVNoteItemInfo* FindNextNoteOfClass(TCustomRVData* RVData, TCustomRVNoteItemInfo* Note,
                                           const std::type_info& NoteClass) {
    // Asking with false keeps a search from creating a sequence list; a document without one has
    // no notes to find.
    TRVSeqList* list = RVData ? RVData->GetSeqList(false) : nullptr;
    if (!list) return nullptr;
    // The search starts just after Note, or at the first entry when Note is null.
    int from = Note ? Note->GetIndexInList(list) + 1 : 0;
    for (int i = from; i < list->Count(); ++i) {
        auto* item = list->Items(i);
        // The list mixes footnotes, endnotes and other sequence items. In a list of footnote,
        // endnote, footnote, the search after the first skips index 1 and returns index 2. The
        // class must match exactly, so an item of a derived class is passed over.
        if (typeid(*item) == NoteClass) return static_cast<TCustomRVNoteItemInfo*>(item);
    }
    return nullptr;
}

// The cast is valid because the search returns nothing but items of exactly the class asked for.
TRVFootnoteItemInfo* FindFirstFootnoteInData(TCustomRVData* RVData) {
    return static_cast<TRVFootnoteItemInfo*>(
        FindNextNoteOfClass(RVData, nullptr, typeid(TRVFootnoteItemInfo)));
}

// A null Note gives the first footnote, the same as FindFirstFootnoteInData.
TRVFootnoteItemInfo* FindNextFootnote(TCustomRVData* RVData, TRVFootnoteItemInfo* Note) {
    return static_cast<TRVFootnoteItemInfo*>(FindNextNoteOfClass(RVData, Note, typeid(TRVFootnoteItemInfo)));
}

TRVEndnoteItemInfo* FindFirstEndnoteInData(TCustomRVData* RVData) {
    return static_cast<TRVEndnoteItemInfo*>(FindNextNoteOfClass(RVData, nullptr, typeid(TRVEndnoteItemInfo)));
}

// Going on from the last endnote returns null, which ends a loop over the endnotes.
TRVEndnoteItemInfo* FindNextEndnote(TCustomRVData* RVData, TRVEndnoteItemInfo* Note) {
    return static_cast<TRVEndnoteItemInfo*>(FindNextNoteOfClass(RVData, Note, typeid(TRVEndnoteItemInfo)));
}

// ---------------------------------------------------------------- registration

void RVRegisterDocumentItemClasses() {
    // A static local is initialised once, also when threads arrive together, so repeated calls
    // register nothing more.
    static const bool registered = [] {
        RegisterItemTypeClass(rvsSequence, TRVItemClass::Of<TRVSeqItemInfo>());
        RegisterItemTypeClass(rvsLabel, TRVItemClass::Of<TRVLabelItemInfo>());
        RegisterItemTypeClass(rvsEndnote, TRVItemClass::Of<TRVEndnoteItemInfo>());
        RegisterItemTypeClass(rvsFootnote, TRVItemClass::Of<TRVFootnoteItemInfo>());
        RegisterItemTypeClass(rvsNoteReference, TRVItemClass::Of<TRVNoteReferenceItemInfo>());
        return true;
    }();
    (void)registered;
}
