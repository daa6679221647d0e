// Picture items: their size, queries, copying, extra properties, their
// place among the document's pictures, drawing, and the cutting of a
// picture over printed pages.
#include "richtext/engine/items/RVPictures.h"

#include <algorithm>

#include "richtext/engine/items/RVItemHost.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVErrors.h"
#include "richtext/engine/text/RVFuncs.h"

// ---------------------------------------------------------------- picture

TRVGraphicItemInfo::TRVGraphicItemInfo(TCustomRVData* RVData) : TRVRectItemInfo(RVData) {
    StyleNo = rvsPicture;
}

// Delegates to the plain constructor, so StyleNo is already set before the picture is taken over;
// the item owns Graphic from here on, and a null Graphic leaves an item that answers false to
// iqValid.
TRVGraphicItemInfo::TRVGraphicItemInfo(TCustomRVData* RVData, std::unique_ptr<TRVGraphic> Graphic,
                                       TRVVAlign AVAlign)
    : TRVGraphicItemInfo(RVData) {
    Image = std::move(Graphic);
    VAlign = AVAlign;
}

// A positive ImageWidth overrides the picture's own width; zero or a negative value means not set.
// A 300 pixel wide picture gives 300 with ImageWidth 0 and 120 with ImageWidth 120. Without a
// picture and without a set width the result is 0, so callers need no check of Image.
int TRVGraphicItemInfo::GetImageWidth(TRVStyle*) const {
    if (ImageWidth > 0) return ImageWidth;
    return Image ? Image->Width() : 0;
}

int TRVGraphicItemInfo::GetImageHeight(TRVStyle*) const {
    if (ImageHeight > 0) return ImageHeight;
    return Image ? Image->Height() : 0;
}

// Spacing lies on both sides of the picture: a width of 100 with a spacing of 5 takes 110.
int TRVGraphicItemInfo::GetWidth(TRVStyle* RVStyle) const {
    return GetImageWidth(RVStyle) + 2 * Spacing;
}

int TRVGraphicItemInfo::GetHeight(TRVStyle* RVStyle) const {
    return GetImageHeight(RVStyle) + 2 * Spacing;
}

// Sizes are kept in screen pixels, so they are converted only when a device resolution is given:
// 48 pixels at 96 ppi become 300 at 600 ppi.
int TRVGraphicItemInfo::GetMinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas*,
                                    TCustomRVData*) const {
    int width = GetWidth(nullptr);
    return Resolution ? MulDiv(width, Resolution->DevicePpiX, Resolution->ScreenPpiX) : width;
}

bool TRVGraphicItemInfo::GetBoolValue(TRVItemBoolQuery Query) const {
    switch (Query) {
    case iqValid:
        return Image != nullptr;
    case iqPaintChangesFont:
        return true;
    case iqResizable:
        return Image != nullptr && Resizable;
    case iqHandlesOutside:
        return Animator != nullptr;
    default:
        return TRVRectItemInfo::GetBoolValue(Query);
    }
}

// A metafile is the one kind of picture that answers false to iqxPrintViaBitmap, which also keeps
// it from being split over pages. An item without a picture answers true, because the cast of a
// null pointer is null.
bool TRVGraphicItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const {
    switch (Query) {
    case iqxCurrentItemFrame:
        return true;
    case iqxPrintViaBitmap:
        return !dynamic_cast<const TRVMetafileImage*>(Image.get());
    default:
        return TRVRectItemInfo::GetBoolValueEx(Query, RVStyle);
    }
}

void TRVGraphicItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    if (auto* src = dynamic_cast<const TRVGraphicItemInfo*>(&Source)) {
        Alt = src->Alt;
        Resizable = src->Resizable;
        ImageFileName = src->ImageFileName;
        ImageWidth = src->ImageWidth;
        ImageHeight = src->ImageHeight;
        NoHtmlSize = src->NoHtmlSize;
        // Both pictures are cloned, since each item owns its own. The clone is not placed in the
        // store here: FPlaced still names the old picture, and DrawPicture takes a place for the
        // new one when it sees the difference.
        Image = src->Image ? src->Image->Clone() : nullptr;
        ImageCopy = src->ImageCopy ? src->ImageCopy->Clone() : nullptr;
    }
    TRVRectItemInfo::AssignProperties(Source);
}

// Values are stored as given, with no range check; a width or height of zero or less simply
// returns the item to the picture's own size.
bool TRVGraphicItemInfo::SetExtraIntProperty(int Code, int Value) {
    auto* bitmap = dynamic_cast<TRVBitmapImage*>(Image.get());
    switch (Code) {
    case rvepWidth:
        ImageWidth = Value;
        return true;
    case rvepHeight:
        ImageHeight = Value;
        return true;
    case rvepMinHeightOnPage:
        MinHeightOnPage = Value;
        return true;
    case rvepResizable:
        Resizable = Value != 0;
        return true;
    case rvepNoHtmlSize:
        NoHtmlSize = Value != 0;
        return true;
    case rvepAnimationInterval:
        AnimationInterval = Value;
        return true;
    case rvepTransparent:
    case rvepTransparentMode:
    case rvepTransparentColor:
        // Transparency is kept in the bitmap and not in the item, so these codes can be set only
        // once Image holds a bitmap. For other pictures, or none, false tells the caller that the
        // value was not taken.
        if (!bitmap) return false;
        if (Code == rvepTransparent) bitmap->Transparent = Value != 0;
        if (Code == rvepTransparentMode)
            bitmap->TransparentMode = Value ? TTransparentMode::tmFixed : TTransparentMode::tmAuto;
        if (Code == rvepTransparentColor) bitmap->TransparentColorValue = TColor(Value);
        return true;
    default:
        return TRVRectItemInfo::SetExtraIntProperty(Code, Value);
    }
}

bool TRVGraphicItemInfo::GetExtraIntProperty(int Code, int& Value) const {
    auto* bitmap = dynamic_cast<const TRVBitmapImage*>(Image.get());
    switch (Code) {
    case rvepWidth:
        Value = ImageWidth;
        return true;
    case rvepHeight:
        Value = ImageHeight;
        return true;
    case rvepMinHeightOnPage:
        Value = MinHeightOnPage;
        return true;
    case rvepResizable:
        Value = Resizable;
        return true;
    case rvepNoHtmlSize:
        Value = NoHtmlSize;
        return true;
    case rvepAnimationInterval:
        Value = AnimationInterval;
        return true;
    case rvepTransparent:
    case rvepTransparentMode:
    case rvepTransparentColor:
        // Value is left untouched when there is no bitmap to ask, so the caller must look at the
        // result before using it.
        if (!bitmap) return false;
        if (Code == rvepTransparent) Value = bitmap->Transparent;
        if (Code == rvepTransparentMode) Value = bitmap->TransparentMode == TTransparentMode::tmFixed;
        if (Code == rvepTransparentColor) Value = int(bitmap->TransparentColorValue);
        return true;
    default:
        return TRVRectItemInfo::GetExtraIntProperty(Code, Value);
    }
}

bool TRVGraphicItemInfo::SetExtraStrProperty(int Code, const AnsiString& Value) {
    switch (Code) {
    case rvespAlt:
        Alt = Value;
        return true;
    case rvespFileName:
        ImageFileName = Value;
        return true;
    default:
        return TRVRectItemInfo::SetExtraStrProperty(Code, Value);
    }
}

bool TRVGraphicItemInfo::GetExtraStrProperty(int Code, AnsiString& Value) const {
    switch (Code) {
    case rvespAlt:
        Value = Alt;
        return true;
    case rvespFileName:
        Value = ImageFileName;
        return true;
    default:
        return TRVRectItemInfo::GetExtraStrProperty(Code, Value);
    }
}

// Image itself stays with the item, so an undo can bring the picture back. Dropping FStore matters
// beyond freeing it: MovingFromUndoList takes a null FStore as the sign that places have to be
// taken again.
void TRVGraphicItemInfo::MovingToUndoList(int ItemNo, TCustomRVData* RVData, TRVUndoInfo* ContainerUndoItem) {
    ImageCopy.reset();
    Animator.reset();
    // Not shown while undone: what its drawing made goes, and it is not
    // counted as a picture left unshown.
    FKeep.reset();
    FShown.reset();
    FRefusal.reset();
    FStore.reset();
    if (Image) Image->LeavePlace();
    TRVRectItemInfo::MovingToUndoList(ItemNo, RVData, ContainerUndoItem);
}

// ---------------------------------------------------------------- place among the document's pictures

void TRVGraphicItemInfo::Inserted(TCustomRVData* RVData, int ItemNo) {
    // Without a host there is no store. FStore then stays null, and drawing goes straight to the
    // picture without any budget.
    if (const TRVItemHost* host = ItemHostOf(RVData)) TakePlaces(host->PictureStore());
    TRVRectItemInfo::Inserted(RVData, ItemNo);
}

void TRVGraphicItemInfo::MovingFromUndoList(int ItemNo, TCustomRVData* RVData) {
    // At the top level Inserted has placed it already.
    if (!FStore)
        if (const TRVItemHost* host = ItemHostOf(RVData)) TakePlaces(host->PictureStore());
    TRVRectItemInfo::MovingFromUndoList(ItemNo, RVData);
}

// Starts the item's bookkeeping in the store afresh: whatever was held for an earlier picture is
// given up first, then Image asks for room. Only a failed request leaves FRefusal set, and that is
// what DrawPicture reads to draw a frame in place of the picture.
void TRVGraphicItemInfo::TakePlaces(const TPictureStore& Store) {
    // This frees the old FStore while Store is still read below. A caller that places again in the
    // current store must therefore pass a copy of it, as DrawPicture does; passing *FStore itself
    // would leave Store dangling.
    FStore = std::make_unique<TPictureStore>(Store);
    FPlaced = Image.get();
    FKeep.reset();
    FShown.reset();
    // With the asked size back at zero, the next screen paint of a metafile checks its size again
    // instead of taking it as already tried.
    FShownWidth = FShownHeight = FAskedWidth = FAskedHeight = 0;
    FRefusal.reset();
    if (!Image) return;
    // A metafile without room for its drawing would be played from its
    // records, its bitmaps decoded and its clips banded, at every paint.
    const auto* metafile = dynamic_cast<const TRVMetafileImage*>(Image.get());
    // An empty metafile needs no room and counts as placed. Any other metafile asks for room for
    // its drawing at the item's size, and the remaining kinds take their place themselves.
    const bool placed =
        metafile ? metafile->Empty() || PlaceShown(*metafile, GetImageWidth(nullptr), GetImageHeight(nullptr))
                 : Image->TakePlaceIn(Store);
    if (!placed) FRefusal = Store.Refusal();
}

// Asks for room for a drawing of Width by Height while the present one is still held. If that
// fails and the present hold has no bitmap made yet, nothing is lost by giving it up, and its room
// may be enough for a second try. A bitmap already made is kept, so that DrawMetafile can stretch
// it. After a false result FShown may thus be either the old hold or empty.
bool TRVGraphicItemInfo::PlaceShown(const TRVMetafileImage& Picture, int Width, int Height) {
    TPictureStore::THold place = Picture.ShownPlace(*FStore, Width, Height);
    if (!place && FShown && !FShown->Made<TBitmap>()) {
        FShown.reset();
        place = Picture.ShownPlace(*FStore, Width, Height);
    }
    if (!place) return false;
    // The hold and its size change together, because DrawMetafile uses FShownWidth and
    // FShownHeight as the source rectangle of the bitmap.
    FShown = std::move(place);
    FShownWidth = Width;
    FShownHeight = Height;
    return true;
}

// ---------------------------------------------------------------- drawing

void TRVGraphicItemInfo::DrawMetafile(const TRVMetafileImage& Picture, TCanvas& Canvas, const TRect& Box,
                                      bool Printed) {
    if (!FStore) {
        Picture.StretchDraw(Canvas, Box);
        return;
    }
    if (!FKeep) FKeep = std::make_unique<TPictureKeep>(*FStore);
    // A scroll paints the picture again: played once at the size shown,
    // it is copied after that.
    const int w = Box.Width(), h = Box.Height();
    // The kept drawing serves only unscaled screen painting. Printing and scaled canvases play the
    // records at the size of Box, so they get no enlarged screen pixels.
    if (!Printed && Canvas.DrawsScreenPixels() && !Canvas.Scaled() && w > 0 && h > 0) {
        // The size is noted before the attempt, so a size without room is tried once and not at
        // every paint. With a 200 by 100 drawing held and a box of 400 by 200 that finds no room,
        // this paint and the following ones stretch the 200 by 100 drawing.
        if (FAskedWidth != w || FAskedHeight != h) {
            FAskedWidth = w;
            FAskedHeight = h;
            // The last test must come after PlaceShown, which may have dropped the old hold. Only
            // when nothing is left to stretch is the picture refused.
            if ((!FShown || FShownWidth != w || FShownHeight != h) && !PlaceShown(Picture, w, h) && !FShown) {
                // No room for it at any size: framed, as any picture past
                // the budget is.
                FRefusal = FStore->Refusal();
                DrawInvalidPicture(Canvas, Box);
                return;
            }
        }
        if (FShown) {
            // Played at a new size with a keep of its own: the bitmaps the
            // old one holds are taken from the store, not decoded again,
            // and the clips of the old size go with it. Without room at a
            // new size beside the drawing it has, that one is stretched.
            const int sw = FShownWidth, sh = FShownHeight;
            std::unique_ptr<TPictureKeep> fresh;
            const std::shared_ptr<TBitmap> image = FShown->Get<TBitmap>([&] {
                fresh = std::make_unique<TPictureKeep>(*FStore);
                return std::shared_ptr<TBitmap>(Picture.Shown(sw, sh, fresh.get()));
            });
            // Swapped only after Get has returned, so the old keep still holds its bitmaps while
            // the new one is being filled. When the drawing was there already, fresh is null and
            // the old keep stays.
            if (fresh) FKeep = std::move(fresh);
            if (image) {
                // The source is the whole drawing at the size it was made, which may differ from
                // Box; the copy then stretches it.
                Canvas.DrawBitmapPart(Box, image.get(), Rect(0, 0, sw, sh));
                return;
            }
        }
    }
    // Reached for printing, for scaled canvases and when no bitmap could be had.
    Picture.Play(Canvas, Box, FKeep.get());
}

// Placing comes first because it can set or clear FRefusal, which is tested next. The refusal
// concerns Image alone, so an ImageCopy is still drawn, and printed output is drawn in spite of a
// refusal.
void TRVGraphicItemInfo::DrawPicture(const TRVGraphic& Picture, TCanvas& Canvas, const TRect& Box,
                                     bool Printed) {
    // A picture put in place of the one placed takes its own place.
    if (FStore && Image.get() != FPlaced) TakePlaces(TPictureStore(*FStore));
    if (FRefusal && &Picture == Image.get() && !Printed)
        DrawInvalidPicture(Canvas, Box);
    else if (auto* metafile = dynamic_cast<const TRVMetafileImage*>(&Picture))
        DrawMetafile(*metafile, Canvas, Box, Printed);
    else
        Picture.StretchDraw(Canvas, Box);
}

void TRVGraphicItemInfo::Paint(int X, int Y, TCanvas& Canvas, TRVItemDrawStates State, TRVStyle& RVStyle,
                               TRVDrawLineInfo*) {
    // X and Y come in as the outer corner of the item and are moved inside the spacing. The frames
    // below go back by the same s, so both steps must stay in line.
    int w = GetImageWidth(&RVStyle), h = GetImageHeight(&RVStyle), s = Spacing;
    X += s;
    Y += s;
    if (Animator) {
        // A running animator takes precedence over ImageCopy, and ImageCopy over Image.
        RVDrawAnimatorFrame(*Animator, X, Y, Canvas);
    } else if (const TRVGraphic* picture = ImageCopy ? ImageCopy.get() : Image.get()) {
        DrawPicture(*picture, Canvas,
                    IsStretched() ? Bounds(X, Y, w, h) : Bounds(X, Y, picture->Width(), picture->Height()));
    }
    // Out widens the frame past the item's box. An item at X 10 with spacing 2 and width 100 is
    // framed from 10 to 114 when selected and from 9 to 115 when current, so one frame does not
    // cover the other.
    auto frame = [&](TColor Color, int Out) {
        if (Color == clNone) return;
        Canvas.Pen()->SetColor(Color);
        Canvas.Pen()->SetStyle(TPenStyle::psSolid);
        Canvas.Pen()->SetWidth(1);
        Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        Canvas.Rectangle(X - s - Out, Y - s - Out, X + w + s + Out, Y + h + s + Out);
    };
    if (State & rvidsSelected)
        frame(State & rvidsControlFocused ? RVStyle.SelColor : RVStyle.InactiveSelColor, 0);
    if (State & rvidsCurrent) frame(RVStyle.CurrentItemColor, 1);
}

bool TRVGraphicItemInfo::PrintToBitmap(TBitmap& Bitmap, bool, TRVColorMode, int PartIndex,
                                       TRVDrawLineInfo* DrawItem, TObject*) {
    const TRVGraphic* picture = ImageCopy ? ImageCopy.get() : Image.get();
    if (!picture) return false;
    int top = 0;
    // The full picture is drawn moved up by the part's ContentTop, and the bitmap's edges cut off
    // the rest: for a part that starts at 290, picture row 290 lands on row 0. An item that is not
    // split, or an index out of range, starts at the top.
    if (auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(DrawItem))
        if (PartIndex >= 0 && PartIndex < info->PartsList.Count()) top = info->Part(PartIndex)->ContentTop;
    DrawPicture(*picture, *Bitmap.Canvas(), Bounds(0, -top, GetImageWidth(nullptr), GetImageHeight(nullptr)),
                true);
    return true;
}

void TRVGraphicItemInfo::Print(TCanvas& Canvas, int X, int Y, TCustomRVData*, TObject*, TRVColorMode, int,
                               TRVDrawLineInfo*, const TRVScreenDeviceResolution& Resolution, bool) {
    const TRVGraphic* picture = ImageCopy ? ImageCopy.get() : Image.get();
    if (!picture) return;
    const int w = ScaleXToDevice(GetImageWidth(nullptr), Resolution);
    const int h = ScaleYToDevice(GetImageHeight(nullptr), Resolution);
    const TRect box =
        Bounds(X + ScaleXToDevice(Spacing, Resolution), Y + ScaleYToDevice(Spacing, Resolution), w, h);
    // The clip keeps the picture's drawing inside its box; the saved state has to be restored, or
    // what is printed next on this canvas would be clipped too.
    Canvas.SaveState();
    Canvas.IntersectClipRect(box);
    DrawPicture(*picture, Canvas, box, true);
    Canvas.RestoreState();
}

// A picture can be cut only if it prints through a bitmap, has a positive MinHeightOnPage and is
// not stretched in height. A 400 pixel high picture with ImageHeight 200 stays whole, while one
// with ImageHeight 0 or 400 may be cut; a changed width does not matter.
bool TRVGraphicItemInfo::CanSplitForPrinting() const {
    if (!GetBoolValueEx(iqxPrintViaBitmap, nullptr) || MinHeightOnPage <= 0) return false;
    return ImageHeight <= 0 || !Image || ImageHeight == Image->Height();
}

// ---------------------------------------------------------------- hot picture

TRVHotGraphicItemInfo::TRVHotGraphicItemInfo(TCustomRVData* RVData) : TRVGraphicItemInfo(RVData) {
    StyleNo = rvsHotPicture;
}

TRVHotGraphicItemInfo::TRVHotGraphicItemInfo(TCustomRVData* RVData, std::unique_ptr<TRVGraphic> Graphic,
                                             TRVVAlign AVAlign)
    : TRVGraphicItemInfo(RVData, std::move(Graphic), AVAlign) {
    // Replaces the style number that the base constructor has set, which would mark the item as a
    // plain picture.
    StyleNo = rvsHotPicture;
}

bool TRVHotGraphicItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const {
    switch (Query) {
    case iqxHyperlink:
    case iqxFocusable:
    case iqxFocusRectangle:
        return true;
    default:
        return TRVGraphicItemInfo::GetBoolValueEx(Query, RVStyle);
    }
}

// ---------------------------------------------------------------- printing drawing item

std::unique_ptr<TRVDrawLineInfo>
TRVGraphicItemInfo::CreatePrintingDrawItem(TCustomRVData* RVData,
                                           const TRVScreenDeviceResolution& Resolution) {
    // Pictures that cannot be cut get the ordinary drawing item, so the splitting methods below
    // run only for the others.
    if (!CanSplitForPrinting()) return TRVRectItemInfo::CreatePrintingDrawItem(RVData, Resolution);
    auto info = std::make_unique<TRVMultiImagePrintInfo>(*this);
    info->Width = ScaleXToDevice(GetWidth(nullptr), Resolution);
    info->Height = ScaleYToDevice(GetHeight(nullptr), Resolution);
    return info;
}

// In screen pixels and without spacing. The splitting below calculates in these units and converts
// only each part's Height to the device.
int TRVMultiImagePrintInfo::ContentHeight() const {
    return Item.GetImageHeight(nullptr);
}

// Begins with a single part that covers the whole picture. SplitAt cuts the last part of the list,
// so this must have run before it.
bool TRVMultiImagePrintInfo::InitSplit(const TRVScreenDeviceResolution& Resolution) {
    if (Item.MinHeightOnPage == 0) return false;
    int content = ContentHeight();
    PartsList.Add(std::make_unique<TRVImagePrintPart>(
        ScaleYToDevice(2 * Item.GetVertSpacing() + content, Resolution), 0, content));
    return true;
}

bool TRVMultiImagePrintInfo::CanSplitFirst(int Room, const TRVScreenDeviceResolution& Resolution, bool, bool,
                                           bool) {
    int h = ScaleYToScreen(Room, Resolution), s = Item.GetVertSpacing(), m = Item.MinHeightOnPage,
        c = ContentHeight();
    // The room must hold the spacing above and below and at least MinHeightOnPage of the picture.
    if (h <= 0 || !Item.GetBoolValueEx(iqxPrintViaBitmap, nullptr) || m <= 0 || h < 2 * s + m) return false;
    // Either enough is left for a next part, or the picture fits whole. With content 500, spacing
    // 5 and a minimum of 100, a room of 300 passes as 200 remain, 450 fails as only 50 remain, and
    // 520 passes because it exceeds 510. A room that passes by the first test is also accepted by
    // SplitAt for the first part.
    if (c - h >= m) return true;
    return h > c + 2 * s;
}

// Cuts the last part in two at Room, or returns false and changes nothing when either piece would
// be lower than MinHeightOnPage. With equal resolutions, content 500, spacing 5, a minimum of 100
// and a room of 300, the first part keeps 290 rows and the second starts at 290 with 210. A second
// call with the same room finds nothing left over and returns false, so that part stays the last.
bool TRVMultiImagePrintInfo::SplitAt(int Room, const TRVScreenDeviceResolution& Resolution, bool,
                                     TRVFootnoteRefList*&, int&, bool) {
    int m = Item.MinHeightOnPage, s = Item.GetVertSpacing();
    if (m <= 0) return false;
    if (PartsList.Count() == 0) throw EZoroZudoError(errRVPrint);
    auto& last = *static_cast<TRVImagePrintPart*>(PartsList.Last());
    if (m >= last.ContentHeight) return false;
    int a = ScaleYToScreen(Room, Resolution) - 2 * s;
    if (last.ContentHeight - a < m || a < m) return false;
    // Taken before ContentHeight is overwritten, as it depends on the old value.
    int rest = last.ContentHeight - a;
    last.ContentHeight = a;
    // Each part carries its own spacing above and below, so the parts together are higher than the
    // uncut item: 300 and 220 in the example, against 510.
    last.Height = ScaleYToDevice(2 * s + a, Resolution);
    PartsList.Add(std::make_unique<TRVImagePrintPart>(ScaleYToDevice(2 * s + rest, Resolution),
                                                      last.ContentTop + a, rest));
    return true;
}
