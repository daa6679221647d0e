// The graphic base, 24-bit bitmaps with their BMP writer and canvas
// conversions, JPEG pictures, the factory that makes pictures by class
// name, and the style sheet's picture for pictures that cannot be shown.
#include "richtext/engine/items/RVGraphic.h"

#include "platform/canvas/Metafile.h"
#include "platform/canvas/PngCodec.h"
#include "richtext/engine/style/RVStyle.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/rtl/FileNames.h"

namespace {

// Writes the low 16 bits, low byte first, by shifting rather than copying memory, so the machine's
// byte order does not matter: 24 is stored as 18 00 in hex.
void PutLE16(uint8_t* P, uint32_t V) {
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}

void PutLE32(uint8_t* P, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        P[i] = uint8_t(V >> (8 * i));
}

// What a picture without data answers for its bytes.
const std::vector<uint8_t>& NoPictureBytes() {
    // Callers get a reference, so the empty vector has to outlive the call; one static serves all
    // pictures without data.
    static const std::vector<uint8_t> none;
    return none;
}

std::unique_ptr<TRVGraphic> DefaultCreateGraphic(const AnsiString& ClassName) {
    if (ClassName == "TBitmap") return std::make_unique<TRVBitmapImage>();
    if (ClassName == "TJPEGImage") return std::make_unique<TRVJpegImage>();
    if (ClassName == "TIcon") return std::make_unique<TRVIconImage>();
    if (ClassName == "TPngImage") return std::make_unique<TRVPngImage>();
    if (ClassName == "TMetafile") return std::make_unique<TRVMetafileImage>();
    return nullptr;
}

} // namespace

AnsiString RVPngGraphicClassName = "TPngImage";

std::function<std::unique_ptr<TRVGraphic>(const AnsiString&)> RVCreateGraphicHook = DefaultCreateGraphic;
// Starts as a function that does nothing rather than an empty one, because calling an empty
// std::function throws.
std::function<void(TRVGraphic&)> RVAfterImportGraphicHook = [](TRVGraphic&) {};

std::unique_ptr<TRVGraphic> RVCreateGraphic(const AnsiString& ClassName) {
    // An emptied hook falls back to the default maker. A nil answer from a hook that is set is
    // passed on as it is, and the default is not tried after it.
    return RVCreateGraphicHook ? RVCreateGraphicHook(ClassName) : DefaultCreateGraphic(ClassName);
}

// ---------------------------------------------------------------- base

void TRVGraphic::LoadFromStream(TStream& Stream) {
    int64_t rest = Stream.Size() - Stream.Position();
    // A position past the end would make the rest negative, and the cast would turn that into a
    // huge size; it counts as no bytes instead, and LoadFromBytes decides what empty data means.
    std::vector<uint8_t> data(std::size_t(std::max<int64_t>(rest, 0)));
    Stream.ReadBuffer(data.data(), int64_t(data.size()));
    LoadFromBytes(data.data(), data.size());
}

void TRVGraphic::LoadFromFile(const AnsiString& FileName) {
    std::ifstream in(SystemFileName(FileName), std::ios::binary);
    if (!in) throw EInvalidGraphic("Cannot load the picture " + FileName);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EInvalidGraphic("Cannot load the picture " + FileName);
    LoadFromBytes(data.data(), data.size());
}

// In bytes: 268435456. At four bytes a pixel that is exactly one picture of RVMaxPicturePixels,
// since 4 x 2^26 is 2^28.
int64_t RVDocumentPictureBudget = int64_t(256) << 20;

std::shared_ptr<TBitmap> TRVGraphic::CanvasBitmap() const {
    if (Empty()) return nullptr;
    // Turns a decoding error into nil, which the drawing methods take as nothing to draw. What is
    // not an Exception still passes on to the caller.
    auto make = [this]() -> std::shared_ptr<TBitmap> {
        try {
            return MakeCanvasBitmap();
        } catch (const Exception&) {
            return nullptr;
        }
    };
    // Has to come before a place is made: otherwise a picture refused by its document's budget
    // would keep its pixels after all, counted nowhere.
    if (FUnkept) return make();
    if (!FCanvas) FCanvas = TPictureStore::Own();
    // Copies in other documents may ask at the same time: the place makes
    // it once.
    return FCanvas->Get<TBitmap>(make);
}

std::unique_ptr<TBitmap> TRVGraphic::MakeCanvasBitmap() const {
    // Goes through the 24-bit bitmap, so the opacity of single pixels is lost on this way; a
    // picture that has such opacity needs its own override.
    return ToBitmap()->ToCanvasBitmap();
}

bool TRVGraphic::CanvasKey(TPictureKey&, std::shared_ptr<const void>&, int64_t&) const {
    return false;
}

bool TRVGraphic::TakePlaceIn(const TPictureStore& Store) {
    TPictureKey key;
    std::shared_ptr<const void> owner;
    int64_t cost = 0;
    // True here means that nothing was refused: an empty picture, or one without a key, stays as
    // it is and takes nothing from the store's budget.
    if (Empty() || !CanvasKey(key, owner, cost)) return true;
    // Pixels decoded already are given to the place, and their size is
    // what it costs.
    const std::shared_ptr<TBitmap> decoded = FCanvas ? FCanvas->Made<TBitmap>() : nullptr;
    // The measured size replaces the estimate from CanvasKey, so the budget is charged for what is
    // really held.
    if (decoded) cost = decoded->MemoryBytes();
    if (TPictureStore::THold place = Store.Hold(key, cost, std::move(owner))) {
        if (decoded) place->Give(decoded);
        // The old place is let go only here, after the new one has been given the pixels, so a
        // picture already decoded is not decoded again by moving into a document.
        FCanvas = std::move(place);
        FUnkept = false;
        return true;
    }
    // Both places are dropped, or the decoded pixels would stay in memory through the one left.
    // The flag then makes CanvasBitmap decode on each call.
    FCanvas.reset();
    FRead.reset();
    FUnkept = true;
    return false;
}

// Only decoded pixels go; the picture's own data stays, and the next CanvasBitmap makes a place of
// the picture's own again.
void TRVGraphic::LeavePlace() {
    FCanvas.reset();
    FRead.reset();
    FUnkept = false;
}

std::unique_ptr<TRVBitmapImage> TRVGraphic::ToBitmapOn(TColor) const {
    return ToBitmap();
}

void TRVGraphic::PictureChanged() {
    // The places are let go, not emptied: copies made earlier may share them and still show the
    // old pixels.
    FCanvas.reset();
    FRead.reset();
    FUnkept = false;
}

void TRVGraphic::KeepCanvasBitmap(std::unique_ptr<TBitmap> Bitmap) {
    // A new place, since the current one may be shared with copies that show another picture. A
    // later PictureChanged would drop it again, hence the order asked for.
    FCanvas = TPictureStore::Own();
    FCanvas->Give(std::shared_ptr<TBitmap>(std::move(Bitmap)));
    FUnkept = false;
}

namespace {

// Pictures read and still held, by their bytes: a picture pasted many times
// into a document is decoded once as it is read. What it costs is counted
// by the documents that show them.
const TPictureStore& ReadPictures() {
    static const TPictureStore store;
    return store;
}

} // namespace

TPictureStore::THold TRVGraphic::ReadPlace(const TPictureKey& Key, std::shared_ptr<const void> Owner,
                                           const std::function<std::shared_ptr<TBitmap>()>& Decode) {
    // The cost is 0 because TakePlaceIn charges the bitmap to the document that shows it; charging
    // it here too would count it twice.
    TPictureStore::THold place = ReadPictures().Hold(Key, 0, std::move(Owner));
    // Decoding happens before the place is handed out, so a caller never gets one without a
    // bitmap. A Decode that answers nil instead of throwing ends as the same kind of error.
    if (!place->Get<TBitmap>(Decode)) throw EInvalidGraphic("The picture cannot be decoded");
    return place;
}

void TRVGraphic::KeepReadPlace(TPictureStore::THold Place) {
    // Copied first and moved second; the other way round would leave FRead nil. The two part when
    // TakePlaceIn puts the document's place in FCanvas: FRead goes on holding this one, so an
    // equal picture read later finds it.
    FRead = Place;
    FCanvas = std::move(Place);
    FUnkept = false;
}

void TRVGraphic::ShareCanvasWith(const TRVGraphic& Source) {
    // The source gets a place even before anything is decoded. Both then point to the same one,
    // and whichever is drawn first makes the bitmap for both; without this each would make its
    // own.
    if (!Source.FCanvas && !Source.FUnkept) Source.FCanvas = TPictureStore::Own();
    FCanvas = Source.FCanvas;
    FRead = Source.FRead;
    FUnkept = Source.FUnkept;
}

void TRVGraphic::StretchDraw(TCanvas& Canvas, const TRect& Dest) const {
    // The shared pointer has to live through the drawing: for a picture that keeps nothing it is
    // the bitmap's sole owner.
    const std::shared_ptr<TBitmap> bitmap = CanvasBitmap();
    if (!bitmap) return;
    // The transparency is this picture's own, whoever made the bitmap.
    Canvas.DrawBitmapPart(Dest, bitmap.get(), TRect{0, 0, bitmap->Width(), bitmap->Height()},
                          DrawnTransparentColor());
}

void TRVGraphic::DrawPart(TCanvas& Canvas, const TRect& Dest, const TRect& Source) const {
    if (const std::shared_ptr<TBitmap> bitmap = CanvasBitmap())
        Canvas.DrawBitmapPart(Dest, bitmap.get(), Source);
}

// ---------------------------------------------------------------- bitmap

void TRVBitmapImage::SetSize(int AWidth, int AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    // Nothing is rebuilt for an equal size, so the pixels stay shared with copies and the canvas
    // bitmap stays valid.
    if (AWidth == FWidth && AHeight == FHeight) return;
    int rowBytes = RowBytesFor(AWidth);
    // Filling with 0xFF makes new pixels white in all three colours; the padding is cleared
    // afterwards.
    std::vector<uint8_t> bits(std::size_t(rowBytes) * std::size_t(AHeight), 0xFF);
    int keepRows = std::min(AHeight, FHeight), keepBytes = std::min(AWidth, FWidth) * 3;
    for (int y = 0; y < keepRows; ++y) {
        // Rows are stored bottom up, so keeping the top left in place moves them in memory:
        // growing from 2 to 3 rows, the top row goes from stored row 1 to stored row 2.
        uint8_t* dest = bits.data() + std::size_t(AHeight - 1 - y) * std::size_t(rowBytes);
        // The const ScanLine is chosen on purpose: the other one would copy shared pixels just to
        // read them. It also relies on FWidth and FHeight still being the old ones, so they are
        // set after the loops.
        std::memcpy(dest, std::as_const(*this).ScanLine(y), std::size_t(keepBytes));
        // Padding stays zero, as BMP files have it.
        std::memset(dest + AWidth * 3, 0, std::size_t(rowBytes - AWidth * 3));
    }
    // Rows with no old counterpart need just their padding cleared. A row 5 pixels wide has 15
    // bytes of colour and 1 of padding, 16 in all.
    for (int y = keepRows; y < AHeight; ++y)
        std::memset(bits.data() + std::size_t(AHeight - 1 - y) * std::size_t(rowBytes) + AWidth * 3, 0,
                    std::size_t(rowBytes - AWidth * 3));
    // A new block replaces the old one instead of changing it, so copies that share the old pixels
    // keep them.
    FBits = std::make_shared<std::vector<uint8_t>>(std::move(bits));
    FWidth = AWidth;
    FHeight = AHeight;
    PictureChanged();
}

const std::vector<uint8_t>& TRVBitmapImage::Bits() const {
    return FBits ? *FBits : NoPictureBytes();
}

// Copies the pixels when another picture holds them too, then drops the canvas bitmap. That
// happens even if the caller writes nothing, so reading should go through Bits or the const
// ScanLine.
std::vector<uint8_t>& TRVBitmapImage::OwnBits() {
    if (!FBits)
        FBits = std::make_shared<std::vector<uint8_t>>();
    else if (FBits.use_count() > 1)
        FBits = std::make_shared<std::vector<uint8_t>>(*FBits);
    PictureChanged();
    return *FBits;
}

// Y is not checked and must lie in 0..FHeight - 1. Fetch the pointer again after this bitmap has
// been copied: the copy shares the block, and writing through an old pointer would change both.
uint8_t* TRVBitmapImage::ScanLine(int Y) {
    return OwnBits().data() + std::size_t(FHeight - 1 - Y) * std::size_t(RowBytes());
}

const uint8_t* TRVBitmapImage::ScanLine(int Y) const {
    // With 3 rows of 16 bytes, row 0 starts at (3 - 1 - 0) x 16 = 32, the last stored row.
    return Bits().data() + std::size_t(FHeight - 1 - Y) * std::size_t(RowBytes());
}

TColor TRVBitmapImage::Pixel(int X, int Y) const {
    // Outside the picture the answer is clNone, so callers can ask for a neighbour without
    // checking the edges.
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return clNone;
    const uint8_t* p = ScanLine(Y) + X * 3;
    return RGB(p[2], p[1], p[0]);
}

void TRVBitmapImage::SetPixel(int X, int Y, TColor Color) {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
    TColor rgb = ColorToRGB(Color);
    uint8_t* p = ScanLine(Y) + X * 3;
    p[0] = uint8_t(GetBValue(rgb));
    p[1] = uint8_t(GetGValue(rgb));
    p[2] = uint8_t(GetRValue(rgb));
}

void TRVBitmapImage::Fill(TColor Color) {
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            SetPixel(x, y, Color);
}

void TRVBitmapImage::Assign(TPersistent* Source) {
    // Bitmaps have to be tried before graphics in general: ToBitmap of a bitmap calls Assign
    // itself, so the general branch would call itself without end.
    if (auto* src = dynamic_cast<TRVBitmapImage*>(Source)) {
        if (src == this) return;
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        // Shared until either changes its pixels.
        FBits = src->FBits;
        Transparent = src->Transparent;
        TransparentMode = src->TransparentMode;
        TransparentColorValue = src->TransparentColorValue;
        // The bitmap made for the source serves this one too. Later changes of the transparency
        // alone do not need a new one, as StretchDraw passes the picture's own colour.
        ShareCanvasWith(*src);
        return;
    }
    if (auto* graphic = dynamic_cast<TRVGraphic*>(Source)) {
        std::unique_ptr<TRVBitmapImage> pixels = graphic->ToBitmap();
        // The second call takes the first branch and shares the pixels of the temporary, which
        // then leaves this bitmap as their sole owner.
        Assign(pixels.get());
        return;
    }
    TRVGraphic::Assign(Source);
}

std::array<uint8_t, 40> TRVBitmapImage::DibHeader() const {
    std::array<uint8_t, 40> header{};
    PutLE32(header.data(), 40);
    PutLE32(header.data() + 4, uint32_t(FWidth));
    // A positive height tells readers that the rows run from the bottom up, as Bits holds them.
    // The fields left zero mean no compression and no palette.
    PutLE32(header.data() + 8, uint32_t(FHeight));
    PutLE16(header.data() + 12, 1);
    PutLE16(header.data() + 14, 24);
    PutLE32(header.data() + 20, uint32_t(Bits().size()));
    return header;
}

void TRVBitmapImage::SaveDibToStream(TStream& Stream) const {
    std::array<uint8_t, 40> header = DibHeader();
    Stream.WriteBuffer(header.data(), int64_t(header.size()));
    Stream.WriteBuffer(Bits().data(), int64_t(Bits().size()));
}

void TRVBitmapImage::SaveToStream(TStream& Stream) const {
    uint8_t header[14] = {'B', 'M'};
    // The whole file's size: for 5 x 3 pixels, 14 + 40 + 48 = 102 bytes. The pixels start at 54,
    // right after the two headers, as there is no palette.
    PutLE32(header + 2, uint32_t(14 + 40 + Bits().size()));
    PutLE32(header + 10, 14 + 40);
    Stream.WriteBuffer(header, sizeof header);
    SaveDibToStream(Stream);
}

void TRVBitmapImage::LoadFromBytes(const uint8_t* Data, std::size_t Size) {
    // Reads into a temporary first, so an error thrown here leaves this picture untouched. The
    // transparency settings are not part of the data and stay as they were.
    std::unique_ptr<TRVBitmapImage> read = RVReadBmp(Data, Size);
    FWidth = read->FWidth;
    FHeight = read->FHeight;
    FBits = std::move(read->FBits);
    PictureChanged();
}

std::unique_ptr<TRVGraphic> TRVBitmapImage::Clone() const {
    return ToBitmap();
}

std::unique_ptr<TRVBitmapImage> TRVBitmapImage::ToBitmap() const {
    auto copy = std::make_unique<TRVBitmapImage>();
    // Assign takes a source that is not const, but all it may change in this one is the mutable
    // canvas place, in ShareCanvasWith.
    copy->Assign(const_cast<TRVBitmapImage*>(this));
    return copy;
}

void TRVBitmapImage::AssignFromCanvasBitmap(const TBitmap& Source) {
    // Emptying first saves copying old rows that are about to be overwritten. It also ends any
    // sharing, so ScanLine below finds the block unshared and copies nothing.
    SetSize(0, 0);
    SetSize(Source.Width(), Source.Height());
    // Row by row: a chart of 630 x 504 took 20 ms pixel by pixel. Reading
    // the rows changes nothing; the colour is the pixel's without its alpha,
    // as Pixel gives it.
    auto& source = const_cast<TBitmap&>(Source);
    for (int y = 0; y < FHeight; ++y) {
        const uint32_t* from = source.ScanLine(y);
        uint8_t* to = ScanLine(y);
        for (int x = 0; x < FWidth; ++x, to += 3) {
            // The pixel holds its alpha in the top byte and blue in the lowest: 0xFF102030 is
            // stored as 30 20 10.
            to[0] = uint8_t(from[x]);
            to[1] = uint8_t(from[x] >> 8);
            to[2] = uint8_t(from[x] >> 16);
        }
    }
    Transparent = Source.Transparent;
    TransparentMode = Source.TransparentMode;
    TransparentColorValue = Source.TransparentColorValue;
}

std::unique_ptr<TRVBitmapImage> TRVBitmapImage::ToBitmapOn(TColor Back) const {
    std::unique_ptr<TRVBitmapImage> bitmap = ToBitmap();
    if (!Transparent || Empty()) return bitmap;
    // Pixels of the transparent colour take the colour the picture stands on.
    const TColor key = DrawnTransparentColor();
    const TColor back = ColorToRGB(Back == clNone ? clWhite : Back);
    // Compares this picture's pixels, not the copy's, which change as the loop goes. The first
    // SetPixel gives the copy its own pixels, so this one stays as it was.
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            if (Pixel(x, y) == key) bitmap->SetPixel(x, y, back);
    // Left transparent, the copy could take its bottom left pixel, now of the back colour, as the
    // colour to leave out.
    bitmap->Transparent = false;
    return bitmap;
}

bool TRVBitmapImage::CanvasKey(TPictureKey& Key, std::shared_ptr<const void>& Owner, int64_t& Cost) const {
    if (!FBits) return false;
    // The size belongs to the key because equal bytes can have different shapes: 4 x 2 and 2 x 3
    // both take 24 bytes. Width goes in the upper half and height in the lower, so 5 x 3 gives
    // 0x0000000500000003.
    Key = TPictureKey{0x424D5020, uint64_t(uint32_t(FWidth)) << 32 | uint32_t(FHeight), *FBits, {}};
    // While the owner is held the block counts as shared, so OwnBits copies it before a change and
    // the bytes the place is known by stay the same.
    Owner = FBits;
    // Four bytes for each canvas pixel, widened before multiplying so that large sides do not
    // overflow an int: 100 x 50 costs 20000.
    Cost = 4 * int64_t(FWidth) * FHeight;
    return true;
}

TColor TRVBitmapImage::DrawnTransparentColor() const {
    if (!Transparent || Empty()) return clNone;
    // A fixed mode without a colour falls through to the automatic rule, the bottom left pixel.
    if (TransparentMode == TTransparentMode::tmFixed && TransparentColorValue != clNone)
        return TransparentColorValue;
    return Pixel(0, FHeight - 1);
}

namespace {

// Atomic because pictures may be converted on several threads at once; relaxed order is enough, as
// no other data depends on the count.
std::atomic<uint64_t> CanvasConversionCount{0};

} // namespace

uint64_t TRVBitmapImage::CanvasConversions() {
    return CanvasConversionCount.load(std::memory_order_relaxed);
}

std::unique_ptr<TBitmap> TRVBitmapImage::ToCanvasBitmap() const {
    CanvasConversionCount.fetch_add(1, std::memory_order_relaxed);
    auto bitmap = std::make_unique<TBitmap>(FWidth, FHeight);
    // Row by row: a picture of a page holds millions of pixels.
    for (int y = 0; y < FHeight; ++y) {
        // Blue, green and red bytes 30 20 10 become 0xFF102030. Each pixel is made opaque; the
        // transparent colour travels in the fields set below instead.
        const uint8_t* p = ScanLine(y);
        uint32_t* out = bitmap->ScanLine(y);
        for (int x = 0; x < FWidth; ++x, p += 3)
            out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
    }
    bitmap->Transparent = Transparent;
    bitmap->TransparentMode = TransparentMode;
    bitmap->TransparentColorValue = TransparentColorValue;
    return bitmap;
}

// ---------------------------------------------------------------- JPEG

void TRVJpegImage::Assign(TPersistent* Source) {
    // Takes over another JPEG's file bytes without decoding. Other kinds of picture go to the base
    // and are not converted as TRVBitmapImage does; CompressFrom is the way from pixels.
    if (auto* src = dynamic_cast<TRVJpegImage*>(Source)) {
        if (src == this) return;
        FData = src->FData;
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        ShareCanvasWith(*src);
        return;
    }
    TRVGraphic::Assign(Source);
}

const std::vector<uint8_t>& TRVJpegImage::Data() const {
    return FData ? *FData : NoPictureBytes();
}

void TRVJpegImage::SaveToStream(TStream& Stream) const {
    Stream.WriteBuffer(Data().data(), int64_t(Data().size()));
}

void TRVJpegImage::LoadFromBytes(const uint8_t* Data, std::size_t Size) {
    int width = 0, height = 0;
    // Runs before any field is set, so data that is refused leaves the old picture whole.
    RVReadJpeg(Data, Size, width, height, nullptr);
    // The parameter hides the method Data here. The new vector is complete before the old one is
    // let go, so the bytes passed in may even be this picture's own.
    FData = std::make_shared<const std::vector<uint8_t>>(Data, Data + Size);
    FWidth = width;
    FHeight = height;
    PictureChanged();
}

bool TRVJpegImage::CanvasKey(TPictureKey& Key, std::shared_ptr<const void>& Owner, int64_t& Cost) const {
    if (!FData) return false;
    // No size is needed beside the bytes, since a JPEG file states its own. The first number
    // differs from the bitmap's key.
    Key = TPictureKey{0x4A504547, 0, *FData, {}};
    Owner = FData;
    Cost = 4 * int64_t(FWidth) * FHeight;
    return true;
}

std::unique_ptr<TRVGraphic> TRVJpegImage::Clone() const {
    auto copy = std::make_unique<TRVJpegImage>();
    copy->Assign(const_cast<TRVJpegImage*>(this));
    return copy;
}

std::unique_ptr<TRVBitmapImage> TRVJpegImage::ToBitmap() const {
    auto pixels = std::make_unique<TRVBitmapImage>();
    // An empty picture gives an empty bitmap; the reader would be handed no data otherwise. Any
    // other call decodes the file anew.
    if (Data().empty()) return pixels;
    int width = 0, height = 0;
    RVReadJpeg(Data().data(), Data().size(), width, height, pixels.get());
    return pixels;
}

// ---------------------------------------------------------------- any picture

std::unique_ptr<TRVGraphic> RVReadGraphic(const uint8_t* Data, std::size_t Size) {
    // The size is tested before the bytes in each check, so short or empty data falls through to
    // the error at the end.
    if (Size >= 2 && Data[0] == 'B' && Data[1] == 'M') return RVReadBmp(Data, Size);
    if (Size >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF) {
        auto jpeg = std::make_unique<TRVJpegImage>();
        jpeg->LoadFromBytes(Data, Size);
        return jpeg;
    }
    if (IsPngData(Data, Size)) return RVReadPng(Data, Size);
    if (IsMetafileData(Data, Size)) {
        auto metafile = std::make_unique<TRVMetafileImage>();
        metafile->LoadFromBytes(Data, Size);
        return metafile;
    }
    throw EInvalidGraphic("Unknown picture format");
}

std::unique_ptr<TRVGraphic> RVLoadGraphicFile(const AnsiString& FileName) {
    // Four bytes a pixel and the headers: no picture read here is larger.
    constexpr std::streamoff Largest = 4 * RVMaxPicturePixels + (1 << 20);
    try {
        // Opened at its end, so that the position is the file's size.
        std::ifstream in(SystemFileName(FileName), std::ios::binary | std::ios::ate);
        if (!in) return nullptr;
        std::streamoff size = in.tellg();
        // A failed tellg answers -1 and is refused here too. The upper bound, 269484032 bytes, is
        // checked before anything is allocated.
        if (size < 3 || size > Largest) return nullptr;
        in.seekg(0);
        // Enough to tell every kind apart: an enhanced metafile's signature
        // lies at 40.
        constexpr std::streamoff Start = 48;
        uint8_t start[Start] = {};
        // A file shorter than 48 bytes fills part of the buffer and leaves the rest zero.
        const std::streamoff head = std::min(size, Start);
        if (!in.read(reinterpret_cast<char*>(start), head)) return nullptr;
        // These tests repeat the ones in RVReadGraphic; a format added there has to be added here
        // as well, or its files are refused before they reach it.
        bool bmp = start[0] == 'B' && start[1] == 'M';
        bool jpeg = start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
        if (!bmp && !jpeg && !IsPngData(start, std::size_t(head)) &&
            !IsMetafileData(start, std::size_t(head)))
            return nullptr;
        std::vector<uint8_t> data(static_cast<std::size_t>(size));
        std::memcpy(data.data(), start, std::size_t(head));
        // The stream already stands after the head, so just the remainder is read, behind the
        // bytes copied above.
        if (size > head && !in.read(reinterpret_cast<char*>(data.data()) + head, size - head)) return nullptr;
        return RVReadGraphic(data.data(), data.size());
    } catch (const std::exception&) {
        // Malformed, or more than the memory holds.
        return nullptr;
    }
}

// ---------------------------------------------------------------- the invalid picture

std::unique_ptr<TRVBitmapImage> MakeInvalidPicture(int Size) {
    auto image = std::make_unique<TRVBitmapImage>(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            bool frame = x == 0 || y == 0 || x == Size - 1 || y == Size - 1;
            // Both diagonals: at Size 32, row 5 has red at x = 5 and x = 26. The frame is tested
            // first, so the corners are grey.
            bool cross = x == y || x == Size - 1 - y;
            image->SetPixel(x, y, frame ? RGB(128, 128, 128) : cross ? RGB(220, 0, 0) : clWhite);
        }
    return image;
}

void DrawInvalidPicture(TCanvas& Canvas, const TRect& Box) {
    if (Box.IsEmpty()) return;
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush()->SetColor(clWhite);
    // The order matters: the fill would cover the cross, and the frame comes last so that it lies
    // over the ends of the lines.
    Canvas.FillRect(Box);
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
    Canvas.Pen()->SetWidth(1);
    Canvas.Pen()->SetColor(RGB(220, 0, 0));
    Canvas.MoveTo(Box.Left, Box.Top);
    Canvas.LineTo(Box.Right, Box.Bottom);
    // Both lines aim one step past the box. For a box from 0 to 32 this one runs from (0, 31) to
    // (32, -1), which keeps the slope at 45 degrees.
    Canvas.MoveTo(Box.Left, Box.Bottom - 1);
    Canvas.LineTo(Box.Right, Box.Top - 1);
    // FrameRect draws with the brush, not the pen, so the brush turns grey after the fill is done.
    Canvas.Brush()->SetColor(RGB(128, 128, 128));
    Canvas.FrameRect(Box);
}

namespace {

std::unique_ptr<TRVBitmapImage> MakeBuiltInInvalidPicture() {
    return MakeInvalidPicture(32);
}

} // namespace

TRVGraphic* TRVStyle::GetInvalidPicture() {
    // Made on first request and then kept. The style sheet owns the picture, and the pointer holds
    // until SetInvalidPicture replaces it.
    if (!FInvalidPicture) FInvalidPicture = MakeBuiltInInvalidPicture();
    return FInvalidPicture.get();
}

void TRVStyle::SetInvalidPicture(const TRVGraphic* Value) {
    if (Value)
        FInvalidPicture = Value->Clone();
    else
        FInvalidPicture.reset();
}

std::unique_ptr<TRVGraphic> RVInvalidPictureCopy(TRVStyle* Style) {
    // The caller owns the result and may change it without touching the style sheet's picture.
    return Style ? Style->GetInvalidPicture()->Clone() : MakeBuiltInInvalidPicture();
}
