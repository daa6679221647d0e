// Reading RTF bytes into a new document, and checking what was built.
#include "richtext/import/rtf/RVRTFImport.h"

#include <cstring>

#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVMarker.h"

namespace {

// The bytes given, read in place.
class TBytesStream : public TStream {
public:
    // The view is stored without copying, so the caller's bytes have to outlive the stream.
    explicit TBytesStream(std::string_view Bytes) : FBytes(Bytes) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        // The upper bound is never below zero because Seek and Read both keep FPosition within the
        // data. A negative Count gives zero, and a request past the end gives what is left: 10
        // bytes asked at position 95 of 100 return 5.
        int64_t n = std::clamp<int64_t>(Count, 0, int64_t(FBytes.size()) - FPosition);
        if (n > 0) std::memcpy(Buffer, FBytes.data() + FPosition, std::size_t(n));
        FPosition += std::max<int64_t>(n, 0);
        return std::max<int64_t>(n, 0);
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, int Origin) override {
        int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : int64_t(FBytes.size());
        // An unknown origin leaves the position as it was, and an offset past either end stops at
        // that end.
        if (Origin >= soBeginning && Origin <= soEnd)
            FPosition = std::clamp<int64_t>(base + Offset, 0, int64_t(FBytes.size()));
        return FPosition;
    }
    void SetSize(int64_t) override {}
    int64_t Size() override { return int64_t(FBytes.size()); }

private:
    std::string_view FBytes;
    int64_t FPosition = 0;
};

void CheckStyles(const TCustomRVData& Data, AnsiString& Faults) {
    TRVStyle* style = Data.GetRVStyle();
    // Without a style sheet there are no counts to hold the numbers against, so nothing is
    // reported.
    if (!style) return;
    int texts = style->TextStyles().Count(), paras = style->ParaStyles().Count(),
        lists = style->ListStyles().Count();
    // The loop ends at the first fault, so a later item cannot overwrite the message.
    for (int i = 0; i < Data.ItemCount() && Faults.empty(); ++i) {
        const TCustomRVItemInfo* item = Data.GetItem(i);
        if (!item) continue;
        if (item->ParaNo < 0 || item->ParaNo >= paras)
            Faults = Format("item %d has paragraph style %d of %d", {i, item->ParaNo, paras});
        else if (item->StyleNo >= texts && item->StyleNo != rvsDefStyle)
            Faults = Format("item %d has text style %d of %d", {i, item->StyleNo, texts});
        else if (int assoc = item->GetAssociatedTextStyleNo(); assoc >= texts && assoc != rvsDefStyle)
            Faults = Format("item %d refers to text style %d of %d", {i, assoc, texts});
        else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(item);
                 marker && marker->ListNo >= lists)
            Faults = Format("marker %d has list style %d of %d", {i, marker->ListNo, lists});
        else if (marker && !marker->StartsParagraph())
            Faults = Format("marker %d does not begin its paragraph", {i});
    }
}

} // namespace

// The collections are emptied and given one style each, so style 0 exists in both. The importer
// falls back on that number when it has nothing better.
TRVRTFDocument::TRVRTFDocument() : Style(std::make_unique<TRVStyle>(nullptr)) {
    Style->TextStyles().Clear();
    Style->TextStyles().Add();
    Style->ParaStyles().Clear();
    Style->ParaStyles().Add();
}

TRVRTFDocument::~TRVRTFDocument() {
    // Runs while Style is still alive, since members are destroyed after the destructor's body.
    Clear();
}

void TRVRTFDocument::DoWriteHyperlink(int, TCustomRVData* RVData, int ItemNo, TRVSaveFormat,
                                      AnsiString& Target, AnsiString&) {
    if (!RVData || ItemNo < 0 || ItemNo >= RVData->ItemCount()) return;
    // Target keeps the value it came with when the tag holds no text.
    if (const auto* target = std::get_if<AnsiString>(&RVData->GetItemTag(ItemNo))) Target = *target;
}

void SetRtfDocumentReadOptions(TRVRTFReaderProperties& Options) {
    Options.UnicodeMode = rvruOnlyUnicode;
    Options.TextStyleMode = rvrsAddIfNeeded;
    Options.ParaStyleMode = rvrsAddIfNeeded;
    Options.ReadDocParameters = true;
    // A link's target is its tag where the document keeps text tags; one of
    // number tags holds tags of that kind only.
    Options.OnReadHyperlink = [](TCustomRVData* Data, const AnsiString& Target, const AnsiString&,
                                 AnsiString&, TRVTag& Tag, int&) {
        if (!Data || Data->TagsArePChars()) Tag = Target;
    };
}

TRVRTFReadResult ReadRtfDocument(std::string_view Bytes) {
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    return ReadRtfDocument(Bytes, options);
}

TRVRTFReadResult ReadRtfDocument(std::string_view Bytes, TRVRTFReaderProperties& Options) {
    TRVRTFReadResult result;
    result.Document = std::make_unique<TRVRTFDocument>();
    TBytesStream stream(Bytes);
    try {
        result.Code = Options.LoadRTFFromStream(stream, result.Document.get());
    } catch (...) {
        // The exception ends here as a result code, and what was built before it stays in the
        // result's document.
        result.Code = rtf_ec_Exception;
    }
    return result;
}

AnsiString CheckRTFDocumentInvariants(const TCustomRVData& Data) {
    // The structure is checked first. Style numbers and nesting depth are looked at only once it
    // holds, and the notes last, so one fault at a time is described.
    AnsiString faults = CheckRVDataInvariants(Data);
    if (faults.empty()) CheckStyles(Data, faults);
    if (faults.empty()) faults = RVCheckNestingDepth(Data);
    for (int i = 0; i < Data.ItemCount() && faults.empty(); ++i)
        if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(Data.GetItem(i));
            note && note->Document) {
            // Each level of notes puts its own item number in front, so a fault two notes deep
            // reads like "note 3: note 0: item 2 has text style 9 of 4".
            AnsiString inner = CheckRTFDocumentInvariants(*note->Document);
            if (!inner.empty()) faults = Format("note %d: %s", {i, inner});
        }
    return faults;
}
