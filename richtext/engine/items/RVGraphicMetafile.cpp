// Metafile pictures: the picture kept as its file, its size, its drawing
// played into the rectangle it is given, its pixels on a background, and
// the bitmap of a metafile that holds nothing else.
#include "platform/canvas/EmfCanvas.h"
#include "platform/canvas/Metafile.h"
#include "platform/canvas/WmfCanvas.h"
#include "richtext/engine/items/RVGraphic.h"

#include <algorithm>
#include <cmath>

namespace {

const std::vector<uint8_t>& NoMetafileBytes() {
    static const std::vector<uint8_t> none;
    return none;
}

// The screen pixels of a picture, within the limits of every picture.
int PictureSide(int Side) {
    return std::clamp(Side, 1, RVMaxPictureSide);
}

// What a metafile drawn without a keep of its caller's keeps of its own:
// the bitmaps of a scanned page or so.
constexpr int64_t OwnKeepBytes = int64_t(64) << 20;

// The store's key of a metafile drawn at a size.
constexpr uint32_t ShownKind = 0x454D4653;

} // namespace

int TRVMetafileImage::Width() const {
    return FMetafile ? PictureSide(FMetafile->Width()) : 0;
}

int TRVMetafileImage::Height() const {
    return FMetafile ? PictureSide(FMetafile->Height()) : 0;
}

bool TRVMetafileImage::Enhanced() const {
    return FMetafile && FMetafile->Enhanced();
}

int TRVMetafileImage::MMWidth() const {
    return FMetafile ? FMetafile->MMWidth() : 0;
}

int TRVMetafileImage::MMHeight() const {
    return FMetafile ? FMetafile->MMHeight() : 0;
}

void TRVMetafileImage::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TRVMetafileImage*>(Source)) {
        if (src == this) return;
        FMetafile = src->FMetafile;
        src->OwnKeep();
        FOwnKeep = src->FOwnKeep;
        ShareCanvasWith(*src);
        return;
    }
    TRVGraphic::Assign(Source);
}

void TRVMetafileImage::SaveToStream(TStream& Stream) const {
    const std::vector<uint8_t>& data = FMetafile ? FMetafile->Data() : NoMetafileBytes();
    Stream.WriteBuffer(data.data(), int64_t(data.size()));
}

void TRVMetafileImage::LoadFromBytes(const uint8_t* Data, std::size_t Size) {
    FMetafile = TMetafile::Read(Data, Size);
    FOwnKeep.reset();
    PictureChanged();
}

void TRVMetafileImage::LoadWindowsMetafile(const uint8_t* Data, std::size_t Size, int MapMode, int MMWidth,
                                           int MMHeight) {
    FMetafile = TMetafile::ReadWindows(Data, Size, MapMode, MMWidth, MMHeight);
    FOwnKeep.reset();
    PictureChanged();
}

std::unique_ptr<TRVGraphic> TRVMetafileImage::Clone() const {
    auto copy = std::make_unique<TRVMetafileImage>();
    copy->Assign(const_cast<TRVMetafileImage*>(this));
    return copy;
}

std::unique_ptr<TRVBitmapImage> TRVMetafileImage::ToBitmapOn(TColor Back) const {
    auto pixels = std::make_unique<TRVBitmapImage>();
    if (!FMetafile) return pixels;
    TBitmap bitmap(Width(), Height());
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas.Brush()->SetColor(Back == clNone ? clWhite : Back);
    canvas.FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
    StretchDraw(canvas, Rect(0, 0, bitmap.Width(), bitmap.Height()));
    pixels->AssignFromCanvasBitmap(bitmap);
    return pixels;
}

std::unique_ptr<TBitmap> TRVMetafileImage::Shown(int Width, int Height, TPictureKeep* Keep) const {
    // What the records leave undrawn stays see-through.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetAlphaChannel(true);
    bitmap->SetSize(Width, Height);
    for (int y = 0; y < bitmap->Height(); ++y) {
        uint32_t* row = bitmap->ScanLine(y);
        std::fill(row, row + bitmap->Width(), 0u);
    }
    Play(*bitmap->Canvas(), Rect(0, 0, bitmap->Width(), bitmap->Height()), Keep);
    return bitmap;
}

TPictureKeep* TRVMetafileImage::OwnKeep() const {
    if (!FOwnKeep) FOwnKeep = std::make_shared<TPictureKeep>(TPictureStore(OwnKeepBytes));
    return FOwnKeep.get();
}

std::unique_ptr<TBitmap> TRVMetafileImage::MakeCanvasBitmap() const {
    return Shown(Width(), Height(), OwnKeep());
}

TPictureStore::THold TRVMetafileImage::ShownPlace(const TPictureStore& Store, int Width, int Height) const {
    if (!FMetafile || Width <= 0 || Height <= 0) return nullptr;
    const TPictureKey key{
        ShownKind, uint64_t(uint32_t(Width)) << 32 | uint32_t(Height), FMetafile->Data(), {}};
    return Store.Hold(key, 4 * int64_t(Width) * Height, FMetafile);
}

void TRVMetafileImage::Play(TCanvas& Canvas, const TRect& Dest, TPictureKeep* Keep) const {
    if (!FMetafile || Dest.IsEmpty()) return;
    try {
        FMetafile->Play(Canvas, Dest, Keep);
    } catch (const Exception&) {
        // What was drawn before the fault stays.
    }
}

void TRVMetafileImage::StretchDraw(TCanvas& Canvas, const TRect& Dest) const {
    if (FMetafile) Play(Canvas, Dest, OwnKeep());
}

std::unique_ptr<TRVBitmapImage> TRVMetafileImage::OnlyBitmap() const {
    if (!FMetafile) return nullptr;
    const std::vector<uint8_t> dib = FMetafile->OnlyBitmap();
    if (dib.empty()) return nullptr;
    try {
        return RVReadDib(dib.data(), dib.size());
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
}

std::unique_ptr<TRVMetafileImage> TRVMetafileImage::ToWindowsMetafile() const {
    auto out = std::make_unique<TRVMetafileImage>();
    if (!FMetafile || !FMetafile->Enhanced()) {
        out->Assign(const_cast<TRVMetafileImage*>(this));
        return out;
    }
    // A bitmap of a few kilobytes in the records may be hundreds of
    // megabytes of rows.
    if (FMetafile->PacksBitmaps()) return nullptr;
    // In twips: fine enough for any printer, and within the 16-bit
    // coordinates of the format for pictures up to 22 inches.
    constexpr int Twips = 1440;
    const int w = std::clamp(int(std::lround(FMetafile->MMWidth() * double(Twips) / 2540)), 1, 32767);
    const int h = std::clamp(int(std::lround(FMetafile->MMHeight() * double(Twips) / 2540)), 1, 32767);
    TWmfCanvas canvas(w, h, Twips);
    FMetafile->Play(canvas, Rect(0, 0, w, h));
    const std::vector<uint8_t> file = canvas.Finish();
    try {
        out->LoadFromBytes(file.data(), file.size());
    } catch (const EInvalidGraphic&) {
        // Past what a metafile read may hold: records many times their own.
        return nullptr;
    }
    return out;
}

std::unique_ptr<TRVMetafileImage> TRVMetafileImage::Drawing(const TRVGraphic& Picture, bool Enhanced) {
    const int w = std::clamp(Picture.Width(), 1, 32767), h = std::clamp(Picture.Height(), 1, 32767);
    std::vector<uint8_t> file;
    if (Enhanced) {
        TEmfCanvas canvas(w, h, ScreenPixelsPerInch);
        Picture.StretchDraw(canvas, Rect(0, 0, w, h));
        file = canvas.Finish();
    } else {
        TWmfCanvas canvas(w, h, ScreenPixelsPerInch);
        Picture.StretchDraw(canvas, Rect(0, 0, w, h));
        file = canvas.Finish();
    }
    auto out = std::make_unique<TRVMetafileImage>();
    out->LoadFromBytes(file.data(), file.size());
    return out;
}
