// Background pictures of a table and of its cells: kept as copies, changed
// through the table with undo in an editing document, and what the table
// and a cell put under an item drawn through a bitmap.
#include <algorithm>
#include <memory>

#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// The picture held by Background, made for a picture that is not empty and
// dropped again with the last one.
std::unique_ptr<TRVGraphic> ExchangeImage(std::unique_ptr<TRVBackground>& Background,
                                          std::unique_ptr<TRVGraphic> Image) {
    // From here on an empty graphic counts as none, so passing null and passing an empty picture
    // both remove the background.
    if (Image && Image->Empty()) Image.reset();
    std::unique_ptr<TRVGraphic> old = Background ? std::move(Background->Image) : nullptr;
    if (Background) Background->UpdatePaletted();
    if (Image) {
        if (!Background) Background = std::make_unique<TRVBackground>(false);
        Background->Image = std::move(Image);
    } else {
        Background.reset();
    }
    // The displaced picture goes back to the caller: an undo step keeps it for the next swap, and
    // a caller that ignores the result frees it.
    return old;
}

// Swaps the table's (Row -1) or a cell's background picture with the one held.
class TBackgroundImageStep : public TRVTableUndoStep {
public:
    TBackgroundImageStep(int ARow, int ACol, std::unique_ptr<TRVGraphic> AImage)
        : Row(ARow), Col(ACol), Image(std::move(AImage)) {}
    // Doing, undoing and redoing are the same swap. If the table shows A and the step holds B, one
    // call leaves B in the table and A in the step, and the next call puts A back. The cell is
    // looked up by position at each call, so the step holds no pointer to it.
    void Toggle(TRVTableItemInfo& T) override {
        if (Row < 0)
            Image = T.ExchangeBackgroundImage(std::move(Image));
        else if (TRVTableCellData* cell = InGrid(T, Row, Col) ? T.GetCell(Row, Col) : nullptr)
            Image = cell->ExchangeBackgroundImage(std::move(Image));
        else
            throw EZoroZudoError(errRVTableIndex);
    }
    // A step on the table itself, with Row -1, answers false for whatever cell is asked about. A
    // step on cell (1, 2) answers false for (1, 2) and true for (1, 3).
    bool OnlyOtherCells(int ARow, int ACol) const override {
        return Row >= 0 && (Row != ARow || Col != ACol);
    }
    int Row, Col;
    std::unique_ptr<TRVGraphic> Image;
};

// The caller keeps its own picture, since only a clone is stored. Null comes out for null or empty
// input, which ExchangeImage takes as removal.
std::unique_ptr<TRVGraphic> CopyOf(const TRVGraphic* Image) {
    return Image && !Image->Empty() ? Image->Clone() : nullptr;
}

} // namespace

TRVGraphic* TRVTableCellData::GetBackgroundImage() const {
    return FBackground ? FBackground->GetImage() : nullptr;
}

void TRVTableCellData::SetBackgroundImage(const TRVGraphic* Value) {
    // The comparison is by pointer: giving the cell its own picture, or null when it has none,
    // changes nothing, while an equal picture in another object is still cloned and swapped in.
    if (Value == GetBackgroundImage()) return;
    ExchangeBackgroundImage(CopyOf(Value));
}

// Only swaps the picture. It records no undo and does not call the table's Changed(), so
// SetCellBackgroundImage makes that call itself on its direct path.
std::unique_ptr<TRVGraphic> TRVTableCellData::ExchangeBackgroundImage(std::unique_ptr<TRVGraphic> Image) {
    return ExchangeImage(FBackground, std::move(Image));
}

TRVBackground* TRVTableCellData::GetCellBackground() const {
    // The style lives in the cell's BackgroundStyle and is copied into the background object at
    // each request, so painting code should get the object here and not from FBackground.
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
    // A table that is not inserted in a document takes the picture directly, with no undo. An
    // inserted one goes through a recorded step instead. Both paths end by resetting the host's
    // animations.
    if (!(TableState & rvtsInserted)) {
        ExchangeBackgroundImage(CopyOf(Value));
        RVTableResetHostAnimations(*this);
        return;
    }
    FoldInplaceUndo();
    RecordOperation("TRVUndoModifyBackgroundImage",
                    [&] { DoStep(std::make_unique<TBackgroundImageStep>(-1, -1, CopyOf(Value))); });
    RVTableResetHostAnimations(*this);
}

void TRVTableItemInfo::SetCellBackgroundImage(const TRVGraphic* Value, int Row, int Col) {
    // A position inside the grid can still hold no cell: under a cell at (0, 0) that spans two
    // columns, (0, 1) is empty and raises the same index error as a position outside.
    if (!InGrid(*this, Row, Col) || !GetCell(Row, Col)) throw EZoroZudoError(errRVTableIndex);
    TRVTableCellData& cell = *GetCell(Row, Col);
    if (Value == cell.GetBackgroundImage()) return;
    if (!(TableState & rvtsInserted)) {
        cell.ExchangeBackgroundImage(CopyOf(Value));
        Changed();
        RVTableResetHostAnimations(*this);
        return;
    }
    FoldInplaceUndo();
    RecordOperation("TRVUndoModifyBackgroundImage",
                    [&] { DoStep(std::make_unique<TBackgroundImageStep>(Row, Col, CopyOf(Value))); });
    RVTableResetHostAnimations(*this);
}

// ---------------------------------------------------------------- what lies under

namespace {

// Picture over Color into the canvas's rectangle Rect, placed as in Area.
void PaintBackgroundInto(TCanvas& Canvas, const TRVBackground* Picture, const TRect& Rect, const TRect& Area,
                         TColor Color) {
    // Without a visible picture only the colour counts, and clNone leaves the canvas exactly as it
    // was, which callers use to layer one background over another.
    if (!Picture || !Picture->HasVisibleImage()) {
        if (Color == clNone) return;
        Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush()->SetColor(Color);
        Canvas.FillRect(Rect);
        return;
    }
    // Rect is the part to paint, while Area gives the size and origin the picture is laid out by,
    // so a small Rect shows the matching piece of a larger background.
    Picture->Draw(Canvas, Rect, false, true, Color, Area.Width(), Area.Height(), Area.Top, Area.Left, 0, 0);
}

// The same on paper-like bitmaps: the picture's own printing routine at
// the bitmap's scale.
void PrintBackgroundInto(TCanvas& Canvas, const TRVBackground* Picture, const TRect& Rect, const TRect& Area,
                         TColor Color) {
    if (!Picture || !Picture->HasVisibleImage()) {
        PaintBackgroundInto(Canvas, nullptr, Rect, Area, Color);
        return;
    }
    Picture->Print(Canvas, Rect, false, Color, TRVScreenDeviceResolution{}, Area);
}

// How a background shows: nothing, a colour, a picture over its colour, or
// a picture that lets what lies below show through.
enum TUnderKind { ukNone, ukColor, ukPicture, ukSeeThroughPicture };

// A picture that needs a fill behind it is see-through only when Color is clNone; with any colour
// the fill hides what lies below, and the kind is ukPicture. No visible picture gives ukColor, or
// ukNone for clNone.
TUnderKind KindOf(const TRVBackground* Picture, TColor Color) {
    if (Picture && Picture->HasVisibleImage())
        return Color == clNone && Picture->NeedsColorFill() ? ukSeeThroughPicture : ukPicture;
    return Color != clNone ? ukColor : ukNone;
}

std::unique_ptr<TBitmap>& FilledBitmap(std::unique_ptr<TBitmap>& Bitmap, const TRect& R, TColor Color) {
    if (!Bitmap) Bitmap = std::make_unique<TBitmap>();
    // Each side is at least one pixel, so an R of 0 by 5 gives a bitmap of 1 by 5. A bitmap passed
    // in is reused and resized.
    Bitmap->SetSize(std::max(R.Width(), 1), std::max(R.Height(), 1));
    TCanvas& canvas = *Bitmap->Canvas();
    canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas.Brush()->SetColor(Color == clNone ? clWhite : Color);
    canvas.FillRect(TRect{0, 0, Bitmap->Width(), Bitmap->Height()});
    return Bitmap;
}

} // namespace

TColor TRVTableItemInfo::PrintedColor(TColor Color, TRVColorMode ColorMode) const {
    // This test comes first so that a transparent background stays transparent even with
    // rvtoWhiteBackground, instead of turning into a white fill.
    if (Color == clNone) return clNone;
    return (PrintOptions & rvtoWhiteBackground) ? clWhite : ApplyColorModeToBackColor(Color, ColorMode);
}

void TRVTableItemInfo::DrawBackgroundForPrinting(TCanvas& Canvas, const TRect& Rect, int Flag,
                                                 TRVColorMode ColorMode, const TRect& ItemRect) {
    // Flag 0 paints nothing, 1 paints the table's background alone, and other values add the
    // background of the cell being printed, if there is one.
    if (Flag == 0) return;
    TRect table{ItemRect.Left, ItemRect.Top, ItemRect.Left + FormatInfo.TotalWidth,
                ItemRect.Top + FormatInfo.TotalHeight};
    // An ItemRect with a real size replaces the rectangle built from the formatted size; otherwise
    // only its corner is used.
    if (ItemRect.Width() > 0 && ItemRect.Height() > 0) table = ItemRect;
    PrintBackgroundInto(Canvas, GetTableBackground(), Rect, table, PrintedColor(Color, ColorMode));
    if (Flag == 1 || !PrintingCell.Cell) return;
    const TRVTableCellData& cell = *PrintingCell.Cell;
    TRect box = PrintingCell.Box;
    OffsetRect(box, ItemRect.Left - Rect.Left, ItemRect.Top - Rect.Top);
    PrintBackgroundInto(Canvas, cell.GetCellBackground(), Rect, box, PrintedColor(cell.Color, ColorMode));
}

void TRVTableItemInfo::DrawTableBackgroundUnderCell(TCanvas& Canvas, const TRVTableCellData& Cell,
                                                    const TRect& Rect) const {
    TRect moved{0, 0, Rect.Width(), Rect.Height()};
    TColor color = GetEffectiveTableColor(false);
    TRVBackground* picture = GetTableBackground();
    // Rect is in the editor's window, which starts the cell's shift below its box.
    int left = Cell.CellLeft + Rect.Left;
    int top = Cell.CellTop + Cell.GetVShift() + Rect.Top;
    // The table's rectangle as seen from the canvas, whose origin is Rect's corner. With CellLeft
    // 50, Rect.Left 10 and a total width of 200, left is 60 and the table runs from -60 to 140.
    TRect table{-left, -top, FormatInfo.TotalWidth - left, FormatInfo.TotalHeight - top};
    PaintBackgroundInto(Canvas, picture, moved, table, color);
}

// Looks downwards for the first thing that hides all below it: paragraph colour, selection colour,
// the cell, the table, then the host document. When UseBitmap comes back false, Color alone is the
// answer; when true, Bitmap holds the pixels that lie under R.
void TRVTableCellData::GetItemBackground(int ItemNo, TRect& R, bool& UseBitmap,
                                         std::unique_ptr<TBitmap>& Bitmap, TColor& Color, bool FromItem) {
    TRVTableItemInfo* table = GetTable();
    TRVStyle* style = GetRVStyle();
    if (!table || !style || ItemNo < 0 || ItemNo >= ItemCount()) {
        TRVItemFormattedData::GetItemBackground(ItemNo, R, UseBitmap, Bitmap, Color, FromItem);
        return;
    }
    UseBitmap = false;
    TColor para = style->ParaStyles().GetItem(GetItemPara(ItemNo))->Background().Color;
    if (para != clNone) {
        Color = para;
        return;
    }
    int row = -1, col = -1;
    table->FindCell(this, row, col);
    if (row >= 0 && table->IsCellSelected(row, col) && style->SelColor != clNone) {
        Color = style->SelColor;
        return;
    }
    // The parameter hides the member of the same name, hence this->. From here Color holds the
    // cell's own colour, which may be clNone.
    Color = this->Color;
    int drawItemNo;
    // With FromItem the rectangle is worked out from the item's first drawn line; without it R is
    // taken as the caller gave it, as in the call to the host further down.
    if (FromItem && GetItemFirstDrawItem(ItemNo, drawItemNo)) {
        const TRVDrawLineInfo& d = *DrawItems[drawItemNo];
        TCustomRVItemInfo& item = LiveItem(ItemNo);
        R = Bounds(d.Left + item.GetHorzSpacing(), d.Top + item.GetVertSpacing(), item.GetImageWidth(style),
                   item.GetImageHeight(style));
        if (!table->EditedDocument(*this))
            OffsetRect(R, ScaledPaddingOf(rvcsLeft), ScaledPaddingOf(rvcsTop) + GetVShift());
    }
    // The cell's box and the table's, in the bitmap's coordinates.
    TRect cellArea{-R.Left, -R.Top, CellWidth - R.Left, CellHeight - R.Top};
    TRect tableArea = cellArea;
    // Moves from the cell's corner back to the table's. With R.Left 8 and CellLeft 50, cellArea
    // starts at -8 and tableArea at -58; its right and bottom are then set from the table's total
    // size.
    OffsetRect(tableArea, -CellLeft, -CellTop);
    tableArea.Right = tableArea.Left + table->FormatInfo.TotalWidth;
    tableArea.Bottom = tableArea.Top + table->FormatInfo.TotalHeight;
    TRect whole{0, 0, std::max(R.Width(), 1), std::max(R.Height(), 1)};
    TRVBackground* cellPicture = GetCellBackground();
    TUnderKind cellKind = KindOf(cellPicture, Color);
    if (cellKind == ukColor) return;
    if (cellKind == ukPicture) {
        PaintBackgroundInto(*FilledBitmap(Bitmap, R, Color)->Canvas(), cellPicture, whole, cellArea, Color);
        UseBitmap = true;
        return;
    }
    // Through the cell to the table.
    TColor tableColor = table->GetEffectiveTableColor(false);
    TRVBackground* tablePicture = table->GetTableBackground();
    TUnderKind tableKind = KindOf(tablePicture, tableColor);
    // Color alone is enough only if the cell has nothing of its own to draw; a see-through cell
    // picture over this colour needs the bitmap below.
    if (tableKind == ukColor && cellKind == ukNone) {
        Color = tableColor;
        return;
    }
    if (tableKind == ukColor || tableKind == ukPicture) {
        TCanvas& canvas = *FilledBitmap(Bitmap, R, tableColor)->Canvas();
        if (tableKind == ukPicture) PaintBackgroundInto(canvas, tablePicture, whole, tableArea, tableColor);
        // Painted with clNone so that the table stays visible through the cell's picture. For a
        // cell of kind ukNone this call does nothing.
        PaintBackgroundInto(canvas, cellPicture, whole, cellArea, clNone);
        Color = tableColor;
        UseBitmap = true;
        return;
    }
    // Through the table to the host, under the same rectangle.
    auto* host = dynamic_cast<TCustomRVFormattedData*>(table->Rows.HostData);
    int tableItemNo = table->GetItemNo(), hostDrawItemNo;
    bool hostBitmap = false;
    TColor hostColor = clNone;
    if (host && tableItemNo >= 0 && host->GetItemFirstDrawItem(tableItemNo, hostDrawItemNo)) {
        const TRVDrawLineInfo& d = *host->DrawItems[hostDrawItemNo];
        TRect inHost = R;
        // Turns cell coordinates into the host's. With the table drawn at 100, CellLeft 50 and
        // R.Left 8, the rectangle starts at 158. It works on a copy because R must keep the cell's
        // coordinates.
        OffsetRect(inHost, d.Left + CellLeft, d.Top + CellTop);
        host->GetItemBackground(tableItemNo, inHost, hostBitmap, Bitmap, hostColor, false);
    }
    // Covers a host that answered with a colour only and a table with no host position. It also
    // makes sure Bitmap exists before it is used; a hostColor of clNone gives white.
    if (!hostBitmap) FilledBitmap(Bitmap, R, hostColor);
    TCanvas& canvas = *Bitmap->Canvas();
    // The order is bottom to top: the host's pixels are already there, then the table's picture,
    // then the cell's. Both use clNone, as a fill would wipe out the layers beneath.
    if (tableKind == ukSeeThroughPicture) PaintBackgroundInto(canvas, tablePicture, whole, tableArea, clNone);
    if (cellKind == ukSeeThroughPicture) PaintBackgroundInto(canvas, cellPicture, whole, cellArea, clNone);
    Color = hostColor;
    UseBitmap = true;
}
