// The maker of the RTF reader objects that editors insert RTF through.
#include "richtext/editor/edit/RVRTFInsertion.h"

namespace {

TRVRTFInsertionMaker& Maker() {
    static TRVRTFInsertionMaker maker;
    return maker;
}

} // namespace

TRVRTFInsertionMaker SetRTFInsertionMaker(TRVRTFInsertionMaker NewMaker) {
    TRVRTFInsertionMaker old = std::move(Maker());
    Maker() = std::move(NewMaker);
    return old;
}

std::unique_ptr<TRVRTFInsertion> MakeRTFInsertion() {
    return Maker() ? Maker()() : nullptr;
}
