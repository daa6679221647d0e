// Fuzz target of the icon reader: whatever the bytes, an icon read lies
// within the size limits, fills its pixel store, and as a picture keeps
// the file as it came; anything else is refused as invalid.
#include <cstddef>
#include <cstdint>

#include "PictureFuzzChecks.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/text/RVClasses.h"

namespace {
[[noreturn]] void Broken(const char* Rule) {
    BrokenPicture("icon", Rule);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::unique_ptr<TRVBitmapImage> bitmap;
    try {
        bitmap = RVReadIcon(Data, Size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (!bitmap) Broken("nothing read and nothing refused");
    const int w = bitmap->Width(), h = bitmap->Height();
    CheckBitmapRead("icon", *bitmap);
    TRVIconImage icon;
    try {
        icon.LoadFromBytes(Data, Size);
    } catch (const EInvalidGraphic&) {
        Broken("an icon read is refused as a picture");
    }
    TRVMemoryStream stream;
    icon.SaveToStream(stream);
    if (std::size_t(stream.Size()) != Size || icon.Width() != w || icon.Height() != h)
        Broken("the picture is not the icon read");
    return 0;
}
