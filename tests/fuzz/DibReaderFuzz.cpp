// Fuzz target of the reader of bitmaps without a file header, as the
// clipboard and drops carry them: whatever the bytes, a bitmap read lies
// within the size limits, and written back without its file header it
// reads again to the same pixels; anything else is refused as invalid.
#include <cstddef>
#include <cstdint>

#include "PictureFuzzChecks.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/text/RVClasses.h"

namespace {
[[noreturn]] void Broken(const char* Rule) {
    BrokenPicture("dib", Rule);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::unique_ptr<TRVBitmapImage> bitmap;
    try {
        bitmap = RVReadDib(Data, Size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (!bitmap) Broken("nothing read and nothing refused");
    const int w = bitmap->Width(), h = bitmap->Height();
    CheckBitmapRead("dib", *bitmap);
    TRVMemoryStream stream;
    bitmap->SaveDibToStream(stream);
    std::unique_ptr<TRVBitmapImage> again;
    try {
        again = RVReadDib(static_cast<const uint8_t*>(stream.Memory()), std::size_t(stream.Size()));
    } catch (const EInvalidGraphic&) {
        Broken("a bitmap read does not read back once written");
    }
    if (again->Width() != w || again->Height() != h || again->Bits() != bitmap->Bits())
        Broken("a bitmap written reads back to other pixels");
    return 0;
}
