// The backgrounds of the native-format reader's fuzz target, kept out of
// the target's own source, whose table headers name the item background
// style again.
#include <memory>

#include "richtext/engine/document/RVBack.h"

std::shared_ptr<TRVBackground> NewFuzzBackground() {
    return std::make_shared<TRVBackground>(true);
}

bool FuzzBackgroundIsNew(const TRVBackground& Background) {
    return Background.Style == bsNoBitmap && Background.GetImage() && Background.GetImage()->Empty();
}

// A shown picture comes back in its place and size.
bool FuzzBackgroundsDiffer(const TRVBackground& Written, const TRVBackground& Read) {
    if (!Written.HasVisibleImage()) return false;
    return Read.Style != Written.Style || !Read.GetImage() ||
           Read.GetImage()->Width() != Written.GetImage()->Width() ||
           Read.GetImage()->Height() != Written.GetImage()->Height();
}
