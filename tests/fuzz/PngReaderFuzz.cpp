// Fuzz target of the PNG reader, through the engine's one entry point for
// outside pictures: whatever the bytes, a picture read is a PNG within the
// size limits that keeps the bytes it came from and decodes again to pixels
// of its size, as drawing it will; anything else is refused as invalid.
#include <cstddef>
#include <cstdint>

#include "PictureFuzzChecks.h"
#include "platform/canvas/PngCodec.h"
#include "richtext/engine/items/RVGraphic.h"

namespace {
[[noreturn]] void Broken(const char* Rule) {
    BrokenPicture("png", Rule);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::unique_ptr<TRVGraphic> read;
    try {
        read = RVReadGraphic(Data, Size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    auto* png = dynamic_cast<TRVPngImage*>(read.get());
    if (!png) {
        if (IsPngData(Data, Size)) Broken("a PNG read as another picture");
        return 0; // another kind: its own target's
    }
    const int w = png->Width(), h = png->Height();
    CheckPictureSize("png", w, h);
    if (png->Data() != std::vector<uint8_t>(Data, Data + Size))
        Broken("the picture's bytes are not the input");
    std::unique_ptr<TRVBitmapImage> pixels;
    try {
        pixels = png->ToBitmap();
    } catch (const EInvalidGraphic&) {
        Broken("a picture read does not decode");
    }
    if (pixels->Width() != w || pixels->Height() != h) Broken("the pixels are not the picture's size");
    CheckBitmapRead("png", *pixels);
    const std::shared_ptr<TBitmap> canvas = png->CanvasBitmap();
    if (!canvas || canvas->Width() != w || canvas->Height() != h)
        Broken("the drawn bitmap is not the picture's size");
    if (canvas->AlphaChannel() != png->MayBeTransparent())
        Broken("opacity kept for an opaque picture, or lost");
    // What a document's budget counts for the picture before decoding it.
    if (canvas->MemoryBytes() > PngKeptBytes(Data, Size))
        Broken("the drawn bitmap is larger than its header said");
    return 0;
}
