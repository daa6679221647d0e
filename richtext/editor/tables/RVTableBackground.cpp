// Background pictures of a table and of its cells: kept as copies, and
// changed through the table with undo in an editing document.
#include <memory>

#include "richtext/editor/tables/RVTable_p.h"

namespace {

// The picture held by Background, made for a picture that is not empty and
// dropped again with the last one.
std::unique_ptr<TRVGraphic> ExchangeImage(std::unique_ptr<TRVBackground>& Background,
                                          std::unique_ptr<TRVGraphic> Image) {
    if (Image && Image->Empty()) Image.reset();
    std::unique_ptr<TRVGraphic> old = Background ? std::move(Background->Image) : nullptr;
    if (Background) Background->UpdatePaletted();
    if (Image) {
        if (!Background) Background = std::make_unique<TRVBackground>(false);
        Background->Image = std::move(Image);
    } else {
        Background.reset();
    }
    return old;
}

// Swaps the table's (Row -1) or a cell's background picture with the one held.
class TBackgroundImageStep : public TRVTableUndoStep {
public:
    TBackgroundImageStep(int ARow, int ACol, std::unique_ptr<TRVGraphic> AImage)
        : Row(ARow), Col(ACol), Image(std::move(AImage)) {}
    void Toggle(TRVTableItemInfo& T) override {
        if (Row < 0)
            Image = T.ExchangeBackgroundImage(std::move(Image));
        else if (TRVTableCellData* cell = InGrid(T, Row, Col) ? T.GetCell(Row, Col) : nullptr)
            Image = cell->ExchangeBackgroundImage(std::move(Image));
        else
            throw EZoroZudoError(errRVTableIndex);
    }
    bool OnlyOtherCells(int ARow, int ACol) const override {
        return Row >= 0 && (Row != ARow || Col != ACol);
    }
    int Row, Col;
    std::unique_ptr<TRVGraphic> Image;
};

std::unique_ptr<TRVGraphic> CopyOf(const TRVGraphic* Image) {
    return Image && !Image->Empty() ? Image->Clone() : nullptr;
}

} // namespace

TRVGraphic* TRVTableCellData::GetBackgroundImage() const {
    return FBackground ? FBackground->GetImage() : nullptr;
}

void TRVTableCellData::SetBackgroundImage(const TRVGraphic* Value) {
    if (Value == GetBackgroundImage()) return;
    ExchangeBackgroundImage(CopyOf(Value));
}

std::unique_ptr<TRVGraphic> TRVTableCellData::ExchangeBackgroundImage(std::unique_ptr<TRVGraphic> Image) {
    return ExchangeImage(FBackground, std::move(Image));
}

TRVBackground* TRVTableCellData::GetCellBackground() const {
    if (FBackground) FBackground->SetItemBackgroundStyle(BackgroundStyle);
    return FBackground.get();
}

TRVGraphic* TRVTableItemInfo::GetBackgroundImage() const {
    return FBackground ? FBackground->GetImage() : nullptr;
}

TRVBackground* TRVTableItemInfo::GetTableBackground() const {
    if (FBackground) FBackground->SetItemBackgroundStyle(BackgroundStyle);
    return FBackground.get();
}

std::unique_ptr<TRVGraphic> TRVTableItemInfo::ExchangeBackgroundImage(std::unique_ptr<TRVGraphic> Image) {
    Changed();
    return ExchangeImage(FBackground, std::move(Image));
}

void TRVTableItemInfo::SetBackgroundImage(const TRVGraphic* Value) {
    if (Value == GetBackgroundImage()) return;
    if (!(TableState & rvtsInserted)) {
        ExchangeBackgroundImage(CopyOf(Value));
        return;
    }
    FoldInplaceUndo();
    RecordOperation("TRVUndoModifyBackgroundImage",
                    [&] { DoStep(std::make_unique<TBackgroundImageStep>(-1, -1, CopyOf(Value))); });
}

void TRVTableItemInfo::SetCellBackgroundImage(const TRVGraphic* Value, int Row, int Col) {
    if (!InGrid(*this, Row, Col) || !GetCell(Row, Col)) throw EZoroZudoError(errRVTableIndex);
    TRVTableCellData& cell = *GetCell(Row, Col);
    if (Value == cell.GetBackgroundImage()) return;
    if (!(TableState & rvtsInserted)) {
        cell.ExchangeBackgroundImage(CopyOf(Value));
        Changed();
        return;
    }
    FoldInplaceUndo();
    RecordOperation("TRVUndoModifyBackgroundImage",
                    [&] { DoStep(std::make_unique<TBackgroundImageStep>(Row, Col, CopyOf(Value))); });
}
