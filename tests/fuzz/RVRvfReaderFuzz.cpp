// Fuzz target of the rich-text engine's native-format reader: whatever the
// bytes, a reading either fails and leaves the document as it was, or gives
// a document that its checker finds sound and that writes itself in both
// forms, each of which reads again into as many items and the same
// background, and whose plain text stays within what the reading took of
// its allowance and a multiple of the bytes. Tables are read too, and
// every table read passes the table checker; nothing read nests deeper
// than the program takes, also read into a cell a level above the deepest;
// bullets and hotspots find image lists of four images by the tags 0 to 3.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVClasses.h"

// In RVRvfFuzzBackground.cpp.
std::shared_ptr<TRVBackground> NewFuzzBackground();
bool FuzzBackgroundIsNew(const TRVBackground& Background);
bool FuzzBackgroundsDiffer(const TRVBackground& Written, const TRVBackground& Read);

namespace {

[[noreturn]] void Broken(const char* Rule, const AnsiString& Detail = AnsiString()) {
    std::fprintf(stderr, "rich-text rvf reader: %s %s\n", Rule, Detail.c_str());
    std::abort();
}

// Image lists of four images for bullets and hotspots: tags 0 to 3 name
// one each, other tags none.
class TFuzzImageList : public TComponent {
public:
    explicit TFuzzImageList(int ATag) : TComponent(nullptr) { Tag = ATag; }
};

class TFuzzImageLists : public TRVImageListAccess {
public:
    int Count(TComponent*) const override { return 4; }
    TSize ImageSize(TComponent*) const override { return {16, 16}; }
    void Draw(TComponent*, TCanvas&, int, int, int, TColor) override {}
};

TComponent* FuzzImageList(int Tag) {
    static TFuzzImageList lists[] = {TFuzzImageList(0), TFuzzImageList(1), TFuzzImageList(2),
                                     TFuzzImageList(3)};
    return Tag >= 0 && Tag < 4 ? &lists[Tag] : nullptr;
}

// A top-level document that saves its styles; with a parent it lies as
// deep as a cell of that parent would (nothing else asks the parent).
class TFuzzData : public TCustomRVData {
public:
    explicit TFuzzData(TRVStyle* AStyle, TCustomRVData* AParent = nullptr) : Style(AStyle), Parent(AParent) {}
    ~TFuzzData() override { Clear(); }
    TRVStyle* Style;
    TCustomRVData* Parent;
    TRVStyle* GetRVStyle() const override { return Style; }
    TCustomRVData* GetOuterParentData() const override { return Parent; }
    uint16_t GetFlags() const override { return 0x100; }
    void SetFlags(uint16_t) override {}
    TComponent* DoRVFImageListNeeded(int ImageListTag) override { return FuzzImageList(ImageListTag); }
};

void CheckTables(const TCustomRVData& Data) {
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&Data.LiveItem(i))) {
            AnsiString faults = CheckTableInvariants(*table);
            if (!faults.empty()) Broken("broken table:", faults);
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) CheckTables(*cell);
        }
}

void CheckSound(const TCustomRVData& Data) {
    AnsiString faults = CheckRVDataInvariants(Data);
    if (!faults.empty()) Broken("broken document:", faults);
    faults = RVCheckNestingDepth(Data);
    if (!faults.empty()) Broken("read too deep:", faults);
    CheckTables(Data);
}

// A record's bytes pay for its own text; what they repeat (a table's
// separators at every position) comes out of the reading's allowance.
void CheckTextWithin(TFuzzData& Data, int64_t Taken, std::size_t Bytes) {
    TRVMemoryStream text;
    if (!Data.SaveTextStream("", text, 80, false, false, true, false)) return;
    if (text.Size() > Taken + 64 * int64_t(Bytes) + (int64_t(1) << 20))
        Broken("text beyond what the reading took:", IntToStr(text.Size()));
}

void CheckWritesAndReadsAgain(TFuzzData& Data, TRVBackground& Background) {
    for (bool binary : {false, true}) {
        Data.SetRVFOptions(TRVFOptions(RVDefaultRVFOptions | rvfoSaveTextStyles | rvfoSaveParaStyles |
                                       rvfoSaveBack | rvfoLoadBack | rvfoConvUnknownStylesToZero) &
                           TRVFOptions(binary ? 0xFFFF : ~rvfoSaveBinary));
        TRVMemoryStream stream;
        // A document read may hold what a save refuses (a text with a
        // line end), which a save reports.
        if (!Data.SaveRvf(stream, false, nullptr, &Background, clNone)) continue;
        TRVStyle style(nullptr);
        TFuzzData copy(&style);
        copy.SetRVFOptions(Data.GetRVFOptions());
        int index = 0;
        TColor color = clNone;
        std::string_view bytes(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        std::shared_ptr<TRVBackground> background = NewFuzzBackground();
        if (!RVReadRvf(bytes, copy, index, true, nullptr, color, background.get()))
            Broken("own RVF not read");
        CheckSound(copy);
        if (copy.ItemCount() != Data.ItemCount()) Broken("own RVF read into another item count");
        // An empty document writes nothing, its background neither.
        if (Data.ItemCount() > 0 && FuzzBackgroundsDiffer(Background, *background))
            Broken("own background read back otherwise");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFuzzImageLists imageLists;
    static const bool registered = (RegisterTableItemClass(), RVImageLists = &imageLists, true);
    (void)registered;
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    {
        // As a document is loaded.
        TRVStyle style(nullptr);
        TFuzzData document(&style);
        document.SetRVFOptions(RVDefaultRVFOptions | rvfoLoadLayout | rvfoLoadBack |
                               rvfoConvUnknownStylesToZero);
        TRVLayoutInfo layout;
        TColor color = clNone;
        int index = 0;
        std::shared_ptr<TRVBackground> background = NewFuzzBackground();
        std::unique_ptr<TRVFReader> reader = RVReadRvfHeld(bytes, document, index, true, background.get());
        const bool read = reader != nullptr;
        int64_t taken = 0;
        if (reader) {
            taken = reader->UnpaidTaken();
            reader->Commit(index, &layout, color);
            reader.reset();
        }
        CheckSound(document);
        if (!read && document.ItemCount() != 0) Broken("a failed load left items");
        if (!read && !FuzzBackgroundIsNew(*background)) Broken("a failed load changed the background");
        if (read) CheckTextWithin(document, taken, Size);
        if (read) CheckWritesAndReadsAgain(document, *background);
    }
    {
        // As an editor pastes it between two paragraphs.
        TRVStyle style(nullptr);
        TFuzzData document(&style);
        document.AddTextItem("before", 0, 0);
        document.AddTextItem("after", 0, 0);
        int index = 1;
        TColor color = clNone;
        bool read = RVReadRvf(bytes, document, index, false, nullptr, color);
        CheckSound(document);
        if (!read && document.ItemCount() != 2) Broken("a failed insertion changed the document");
        if (index < 0 || index > document.ItemCount()) Broken("index out of the document");
    }
    {
        // As an editor pastes it into a cell a level above the deepest: a
        // table or note fits there, one inside it does not.
        static TRVStyle above(nullptr);
        static const std::vector<std::unique_ptr<TFuzzData>> parents = [] {
            std::vector<std::unique_ptr<TFuzzData>> chain;
            for (int depth = 0; depth < RVMaxNestingDepth - 1; ++depth)
                chain.push_back(
                    std::make_unique<TFuzzData>(&above, chain.empty() ? nullptr : chain.back().get()));
            return chain;
        }();
        TRVStyle style(nullptr);
        TFuzzData cell(&style, parents.back().get());
        cell.AddTextItem("cell", 0, 0);
        int index = 1;
        TColor color = clNone;
        bool read = RVReadRvf(bytes, cell, index, false, nullptr, color);
        CheckSound(cell);
        if (!read && cell.ItemCount() != 1) Broken("a failed insertion into a cell changed it");
    }
    return 0;
}
