// Clipboard formats by name, the clipboard seam, the clipboard object with
// its batches and stand-in text formats, and withdrawing a destroyed
// owner's content.
#include "platform/gui/Clipbrd.h"

#include <algorithm>
#include <vector>

#include "platform/gui/QtDataTransfer_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
// Registered names get numbers from here on, as the platform numbers them.
constexpr unsigned FirstRegisteredFormat = 0xC000;
// Format numbers run from 0xC000 to 0xFFFF, which leaves room for 0x4000 registered names.
constexpr unsigned LastFormat = 0xFFFF;

// A name's place in this vector is its format number less 0xC000. Names are only ever appended,
// since removing or reordering one would change the meaning of numbers already handed out.
std::vector<AnsiString>& RegisteredNames() {
    static std::vector<AnsiString> names;
    return names;
}

// Null stands for the Qt service, which ClipboardService() then returns.
IClipboardService* gService = nullptr;

// Follows the component whose data object is on the clipboard and withdraws
// the content when the component goes before it. Never freed: a component
// destroyed late in the program's end still finds it.
class TClipboardOwnerWatch : public TComponent {
public:
    TClipboardOwnerWatch() : TComponent(nullptr) {}

    // One owner is followed at a time: the watch leaves the previous owner before it takes the new
    // one. Passing nulls just stops the watching.
    void Follow(TComponent* Owner, const std::shared_ptr<IDataObject>& Data) {
        if (FOwner) FOwner->RemoveFreeNotification(this);
        FOwner = Owner;
        FData = Data;
        if (FOwner) FOwner->FreeNotification(this);
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation != TOperation::opRemove || AComponent != FOwner) return;
        // Forgotten first, so that a later Follow does not call RemoveFreeNotification on a
        // destroyed component.
        FOwner = nullptr;
        // The watch holds the data weakly and so does not keep it alive. When the lock fails the
        // object is already gone and there is nothing to withdraw; when it succeeds, the object
        // stays alive through the comparison by address.
        std::shared_ptr<IDataObject> data = FData.lock();
        FData.reset();
        // Content that something else has put on the clipboard since then is left alone.
        if (data && OleIsCurrentClipboard(data.get()) == S_OK) ClipboardService()->SetContent(nullptr);
    }

private:
    TComponent* FOwner = nullptr;
    std::weak_ptr<IDataObject> FData;
};

TClipboardOwnerWatch& OwnerWatch() {
    static auto* watch = new TClipboardOwnerWatch;
    return *watch;
}

// The format that stands in for Format when Data lacks it: plain and
// Unicode text for each other, a bitmap and a device-independent bitmap
// (both blocks are the same device-independent bitmap here).
TClipFormat StandInFormat(TClipFormat Format) {
    switch (Format) {
    case CF_TEXT:
        return CF_UNICODETEXT;
    case CF_UNICODETEXT:
        return CF_TEXT;
    case CF_BITMAP:
        return CF_DIB;
    case CF_DIB:
        return CF_BITMAP;
    default:
        return 0;
    }
}

// Builds the block of Format from its counterpart; nullopt when the counterpart is missing too or
// Format has none. Text is converted between the two encodings, while bitmap blocks pass
// unchanged.
std::optional<TBytes> StandIn(IDataObject& Data, TClipFormat Format) {
    if (Format == CF_BITMAP || Format == CF_DIB) return GetDataBytes(Data, StandInFormat(Format));
    if (Format == CF_TEXT) {
        if (auto wide = GetDataBytes(Data, CF_UNICODETEXT))
            return TextBlock(WideToAnsi(UnicodeTextFromBlock(*wide)));
    } else if (Format == CF_UNICODETEXT) {
        if (auto text = GetDataBytes(Data, CF_TEXT))
            return UnicodeTextBlock(AnsiToWide(TextFromBlock(*text)));
    }
    return std::nullopt;
}

// Asks whether the format can be had without fetching its data; either a memory block or a stream
// will do.
bool Offers(IDataObject& Data, TClipFormat Format) {
    return Data.QueryGetData(MakeFormatEtc(Format, TYMED_HGLOBAL | TYMED_ISTREAM)) == S_OK;
}

[[noreturn]] void RaiseCannotOpen() {
    throw EClipboardException("Cannot open clipboard");
}
} // namespace

TClipFormat RegisterClipboardFormat(const AnsiString& Name) {
    if (Name.empty()) return 0;
    auto& names = RegisteredNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], Name)) return TClipFormat(FirstRegisteredFormat + i);
    // With 0x3FFF names the sum is 0xFFFF and the last number is still given out; with 0x4000 it
    // is 0x10000, and 0 reports that the range is used up.
    if (FirstRegisteredFormat + names.size() > LastFormat) return 0;
    names.push_back(Name);
    return TClipFormat(FirstRegisteredFormat + names.size() - 1);
}

AnsiString GetClipboardFormatName(TClipFormat Format) {
    const auto& names = RegisteredNames();
    // With two names registered, 0xC001 gives the second, and 0xC002 gives 2 >= 2 and so an empty
    // name.
    if (Format < FirstRegisteredFormat || Format - FirstRegisteredFormat >= names.size()) return {};
    return names[Format - FirstRegisteredFormat];
}

IClipboardService* SetClipboardService(IClipboardService* Service) {
    IClipboardService* old = gService;
    gService = Service;
    return old;
}

IClipboardService* ClipboardService() {
    return gService ? gService : QtClipboardService();
}

// Goes through the clipboard object, so a batch being written is dropped and Owner is watched. A
// clipboard that cannot be opened becomes a result code here instead of an exception.
HRESULT OleSetClipboard(std::shared_ptr<IDataObject> Data, TComponent* Owner) {
    try {
        Clipboard()->SetDataObject(std::move(Data), Owner);
        return S_OK;
    } catch (const EClipboardException&) {
        return CLIPBRD_E_CANT_OPEN;
    }
}

HRESULT OleGetClipboard(std::shared_ptr<IDataObject>& Data) {
    Data = nullptr;
    if (!ClipboardService()->GetContent(Data)) return CLIPBRD_E_CANT_OPEN;
    if (!Data) Data = std::make_shared<TBlockDataObject>();
    return S_OK;
}

HRESULT OleFlushClipboard() {
    std::shared_ptr<IDataObject> content;
    if (!ClipboardService()->GetContent(content)) return CLIPBRD_E_CANT_OPEN;
    // Content made of blocks is in memory already, so there is nothing to render.
    if (!content || dynamic_cast<TBlockDataObject*>(content.get())) return S_OK;
    auto flushed = std::make_shared<TBlockDataObject>();
    // A format that yields no bytes is left out of the flushed content.
    for (const FORMATETC& f : OfferedFormats(*content))
        if (auto bytes = GetDataBytes(*content, f.cfFormat)) flushed->SetBlock(f.cfFormat, std::move(*bytes));
    content.reset();
    // The flushed copy has no owner: the earlier owner's end must no longer empty the clipboard.
    OwnerWatch().Follow(nullptr, nullptr);
    return ClipboardService()->SetContent(std::move(flushed)) ? S_OK : CLIPBRD_E_CANT_OPEN;
}

// Compares identity, not contents. Null Data and a clipboard that cannot be opened both give
// S_FALSE.
HRESULT OleIsCurrentClipboard(const IDataObject* Data) {
    std::shared_ptr<IDataObject> content;
    return Data && ClipboardService()->GetContent(content) && content.get() == Data ? S_OK : S_FALSE;
}

// TClipboard

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}

// Only counts; the service is not touched until the last Close has a batch to publish.
void TClipboard::Open() {
    ++FOpenCount;
}

// Only the Close that brings the count to 0 publishes; one without a matching Open does nothing.
void TClipboard::Close() {
    if (FOpenCount == 0 || --FOpenCount > 0) return;
    // The move empties FBatch before publishing, so even when Publish raises, later reads go to
    // the service again. A batch without blocks is published as nullptr, which empties the
    // clipboard.
    if (std::shared_ptr<TBlockDataObject> batch = std::move(FBatch))
        Publish(batch->Empty() ? nullptr : std::move(batch), nullptr);
}

void TClipboard::Clear() {
    Open();
    TScopeGuard close([this] { Close(); });
    FBatch = std::make_shared<TBlockDataObject>();
}

TBlockDataObject& TClipboard::Batch() {
    if (!FBatch) FBatch = std::make_shared<TBlockDataObject>();
    return *FBatch;
}

// Once a batch has been started, reads see it and not the system clipboard; after an Open without
// writes they still see the latter. Null means an empty clipboard.
std::shared_ptr<IDataObject> TClipboard::Content() {
    if (FBatch) return FBatch;
    std::shared_ptr<IDataObject> content;
    if (!ClipboardService()->GetContent(content)) RaiseCannotOpen();
    return content;
}

// The watch moves to the new owner only after the service took the content; on failure the
// previous owner stays followed.
void TClipboard::Publish(std::shared_ptr<IDataObject> Data, TComponent* Owner) {
    if (!ClipboardService()->SetContent(Data)) RaiseCannotOpen();
    OwnerWatch().Follow(Data ? Owner : nullptr, Data);
}

bool TClipboard::HasFormat(TClipFormat Format) {
    std::shared_ptr<IDataObject> content = Content();
    if (!content) return false;
    if (Offers(*content, Format)) return true;
    TClipFormat standIn = StandInFormat(Format);
    return standIn && Offers(*content, standIn);
}

std::vector<TClipFormat> TClipboard::Formats() {
    std::vector<TClipFormat> formats;
    std::shared_ptr<IDataObject> content = Content();
    if (!content) return formats;
    auto has = [&](TClipFormat f) { return std::find(formats.begin(), formats.end(), f) != formats.end(); };
    for (const FORMATETC& f : OfferedFormats(*content))
        if (!has(f.cfFormat)) formats.push_back(f.cfFormat);
    for (TClipFormat f : {CF_TEXT, CF_UNICODETEXT, CF_BITMAP, CF_DIB})
        if (has(StandInFormat(f)) && !has(f)) formats.push_back(f);
    return formats;
}

HGLOBAL TClipboard::GetAsHandle(TClipFormat Format) {
    std::shared_ptr<IDataObject> content = Content();
    if (!content) return nullptr;
    std::optional<TBytes> bytes = GetDataBytes(*content, Format);
    if (!bytes) bytes = StandIn(*content, Format);
    return bytes ? GlobalBlock(bytes->data(), bytes->size()) : nullptr;
}

void TClipboard::SetAsHandle(TClipFormat Format, const HGLOBAL& Block) {
    SetBlock(Format, Block ? *Block : TBytes{});
}

// Outside a batch the count goes from 0 to 1 and back, so the block is published at once; inside
// one it stays above 0 and the block waits for the outer Close.
void TClipboard::SetBlock(TClipFormat Format, TBytes Block) {
    Open();
    TScopeGuard close([this] { Close(); });
    Batch().SetBlock(Format, std::move(Block));
}

AnsiString TClipboard::AsText() {
    HGLOBAL block = GetAsHandle(CF_TEXT);
    return block ? TextFromBlock(*block) : AnsiString();
}

void TClipboard::SetAsText(const AnsiString& Value) {
    SetBlock(CF_TEXT, TextBlock(Value));
}

// Never null. While a batch is being written this is the batch itself, not a copy.
std::shared_ptr<IDataObject> TClipboard::DataObject() {
    std::shared_ptr<IDataObject> content = Content();
    return content ? content : std::make_shared<TBlockDataObject>();
}

void TClipboard::SetDataObject(std::shared_ptr<IDataObject> Data, TComponent* Owner) {
    // Otherwise the last Close would publish the pending batch over Data.
    FBatch = nullptr;
    Publish(std::move(Data), Owner);
}
