// The document background: its queries, its picture, and its placement on
// the screen and on the printer.
#include "richtext/engine/document/RVBack.h"

#include <algorithm>

#include "platform/rtl/ScopeGuard.h"

namespace {

// This is a range test on ordinals: it holds while bsCentered to bsBottomRight stay adjacent in
// the enum, with no other style among them.
bool IsCornerOrCentre(TBackgroundStyle S) {
    return S >= bsCentered && S <= bsBottomRight;
}

// Integer division rounding down, so tiles left of or above the origin
// count too.
int FloorDiv(int A, int B) {
    // B must be positive. Plain division would round -1 / 10 to 0; here it gives -((1 + 9) / 10) =
    // -1, while -10 gives -1 and -11 gives -2.
    return A >= 0 ? A / B : -((-A + B - 1) / B);
}

} // namespace

TRVBackground::TRVBackground(bool CreateBitmap) {
    if (CreateBitmap) Image = std::make_unique<TRVBitmapImage>();
}

// Both conditions are needed: a picture kept under bsNoBitmap makes the background not empty,
// although HasVisibleImage is false for it too.
bool TRVBackground::IsEmpty() const {
    return Style == bsNoBitmap && (!Image || Image->Empty());
}

bool TRVBackground::HasVisibleImage() const {
    return Style != bsNoBitmap && Image && !Image->Empty();
}

bool TRVBackground::IsFixed() const {
    return Image && !Image->Empty() && Style != bsNoBitmap && Style != bsTiledAndScrolled;
}

// A centred or corner picture may leave part of the area bare, and a transparent one lets what
// lies behind show through.
bool TRVBackground::NeedsColorFill() const {
    return Image && !Image->Empty() && (Image->MayBeTransparent() || IsCornerOrCentre(Style));
}

// The mapping loses detail: the four corner styles come back as rvbsCentered and
// bsTiledAndScrolled as rvbsTiled, so passing the result to SetItemBackgroundStyle does not
// restore them.
TRVItemBackgroundStyle TRVBackground::GetItemBackgroundStyle() const {
    switch (Style) {
    case bsNoBitmap:
        return rvbsColor;
    case bsStretched:
        return rvbsStretched;
    case bsTiled:
    case bsTiledAndScrolled:
        return rvbsTiled;
    default:
        return rvbsCentered;
    }
}

void TRVBackground::SetItemBackgroundStyle(TRVItemBackgroundStyle Value) {
    // The table is indexed by the ordinal of TRVItemBackgroundStyle, so its order must follow that
    // enum: rvbsTiled is 2 and picks bsTiled.
    static constexpr TBackgroundStyle styles[] = {bsNoBitmap, bsStretched, bsTiled, bsCentered};
    Style = styles[Value];
}

void TRVBackground::FreeImages() {
    Image.reset();
    ImageCopy.reset();
}

void TRVBackground::AssignImage(std::unique_ptr<TRVGraphic> Graphic, bool Copy) {
    // The caller's pointer may be the very picture held here. It is then released, not destroyed,
    // because Image already owns it and would be left dangling when the parameter goes out of
    // scope.
    if (Graphic.get() == Image.get()) {
        (void)Graphic.release();
        return;
    }
    FreeImages();
    // When copying, the picture passed in is destroyed on return and just the clone stays. A null
    // picture leaves the background without one.
    Image = Copy && Graphic ? Graphic->Clone() : std::move(Graphic);
    UpdatePaletted();
}

void TRVBackground::AssignImage(const TRVGraphic* Graphic) {
    // This test must come before FreeImages, which would destroy the source before it could be
    // cloned.
    if (Graphic == Image.get()) return;
    FreeImages();
    if (Graphic) Image = Graphic->Clone();
    UpdatePaletted();
}

void TRVBackground::Draw(TCanvas& Canvas, const TRect& R, bool, bool ClipToRect, TColor Color, int DocWidth,
                         int DocHeight, int OriginY, int OriginX, int ScrollY, int ScrollX) const {
    const TRVGraphic* picture = Shown();
    // After this step canvas (0, 0) is R's top-left corner in both modes, so the drawing below
    // needs no second set of coordinates.
    if (ClipToRect) {
        Canvas.SaveState();
        Canvas.IntersectClipRect(R);
        Canvas.MoveOrigin(R.Left, R.Top);
    }
    // The guard undoes the saved state on each way out, including the early return for a missing
    // picture and an exception while drawing.
    TScopeGuard restore([&] {
        if (ClipToRect) Canvas.RestoreState();
    });
    TRect r = R;
    // From here r is the painted part measured from the background area's own corner. With R.Top
    // 100 and OriginY 40, r.Top is 60, so the top of the area lies 60 above canvas zero; hence the
    // -r.Left and -r.Top in the placements below.
    OffsetRect(r, -OriginX, -OriginY);
    bool empty = !picture || picture->Empty();
    // The fill is skipped for an opaque stretched or tiled picture, which paints over the colour
    // anyway. clNone means that no colour is painted at all.
    if (Color != clNone &&
        (empty || picture->MayBeTransparent() || Style == bsNoBitmap || IsCornerOrCentre(Style))) {
        Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush()->SetColor(Color);
        Canvas.FillRect(Rect(0, 0, r.Width(), r.Height()));
    }
    if (empty || Style == bsNoBitmap) return;
    int w = picture->Width(), h = picture->Height();
    auto at = [&](int X, int Y) { picture->Draw(Canvas, X, Y); };
    switch (Style) {
    case bsStretched:
        // The picture is stretched over the whole area, not over the painted part, so that parts
        // painted separately fit together.
        picture->StretchDraw(Canvas, Bounds(-r.Left, -r.Top, DocWidth, DocHeight));
        break;
    case bsTiled:
        // Just the tiles that touch the part are drawn. With r.Top 25, r.Bottom 60 and h 20, rows
        // 1 to 3 are drawn at -5, 15 and 35; the first starts above the part, which keeps the
        // pattern in line with the area's corner.
        for (int j = FloorDiv(r.Top, h); j <= FloorDiv(r.Bottom, h); ++j)
            for (int i = FloorDiv(r.Left, w); i <= FloorDiv(r.Right, w); ++i)
                at(i * w - r.Left, j * h - r.Top);
        break;
    case bsTiledAndScrolled:
        // The scroll offset is added to find the tile numbers and taken off again to place them.
        // With r.Top 0, ScrollY 30 and h 20, the first row is 1, drawn at 20 - 30 = -10.
        for (int j = FloorDiv(r.Top + ScrollY, h); j <= FloorDiv(r.Bottom + ScrollY, h); ++j)
            for (int i = FloorDiv(r.Left + ScrollX, w); i <= FloorDiv(r.Right + ScrollX, w); ++i)
                at(i * w - ScrollX - r.Left, j * h - ScrollY - r.Top);
        break;
    case bsCentered:
        // The centre is that of the whole area: with DocWidth 300 and a picture 100 wide, the left
        // edge is at 100 before r.Left is taken off.
        at((DocWidth - w) / 2 - r.Left, (DocHeight - h) / 2 - r.Top);
        break;
    case bsTopLeft:
        at(-r.Left, -r.Top);
        break;
    case bsTopRight:
        at(DocWidth - w - r.Left, -r.Top);
        break;
    case bsBottomLeft:
        at(-r.Left, DocHeight - h - r.Top);
        break;
    case bsBottomRight:
        at(DocWidth - w - r.Left, DocHeight - h - r.Top);
        break;
    case bsNoBitmap:
        break;
    }
}

void TRVBackground::Print(TCanvas& Canvas, const TRect& R, bool, TColor Color,
                          const TRVScreenDeviceResolution& Resolution, const TRect& DocRect) const {
    Canvas.SaveState();
    TScopeGuard restore([&] { Canvas.RestoreState(); });
    Canvas.MoveOrigin(R.Left, R.Top);
    // doc is the document area measured from R's corner, to match the origin just moved. Its Left
    // and Top turn negative when the area begins before R.
    TRect doc = DocRect;
    OffsetRect(doc, -R.Left, -R.Top);
    int W = R.Width(), H = R.Height();
    const TRVGraphic* picture = Shown();
    bool empty = !picture || picture->Empty();
    if (Color != clNone && (empty || Style == bsNoBitmap || IsCornerOrCentre(Style))) {
        Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush()->SetColor(Color);
        Canvas.FillRect(Rect(0, 0, W, H));
    }
    if (empty || Style == bsNoBitmap) return;
    // Drawn through the picture's own canvas bitmap: converted once, not on
    // every page, and with the picture's own transparency.
    int w = std::max(ScaleXToDevice(picture->Width(), Resolution), 1);
    // A small picture can scale down to nothing; at least one device pixel keeps the divisions by
    // w and h in the tiling loops valid.
    int h = std::max(ScaleYToDevice(picture->Height(), Resolution), 1);
    TRect page = Rect(0, 0, W, H);
    auto tile = [&](int X, int Y, int TW, int TH) {
        TRect dest = Bounds(X, Y, TW, TH), visible;
        // Tiles that miss the page are dropped before the costly stretch. The loops and corner
        // placements below rely on this and do not test the page edges themselves.
        if (!IntersectRect(visible, dest, page)) return;
        picture->StretchDraw(Canvas, dest);
    };
    switch (Style) {
    case bsStretched:
        tile(0, 0, doc.Width(), doc.Height());
        break;
    case bsTiled:
    case bsTiledAndScrolled:
        // Both tiled styles print alike, since no scroll position is passed in, and the pattern
        // starts at R's corner. With H 100 and h 30, rows 0 to 3 start at 0, 30, 60 and 90; with H
        // 90 the last would start at 90, off the page, and tile drops it.
        for (int j = 0; j <= H / h; ++j)
            for (int i = 0; i <= W / w; ++i)
                tile(i * w, j * h, w, h);
        break;
    case bsCentered:
        tile((doc.Width() - w) / 2, (doc.Height() - h) / 2, w, h);
        break;
    case bsTopLeft:
        // Corners are taken from the document area and not from the page, so a corner that lies on
        // another page puts the picture outside this one and nothing is drawn.
        tile(doc.Left, doc.Top, w, h);
        break;
    case bsTopRight:
        tile(doc.Right - w, doc.Top, w, h);
        break;
    case bsBottomLeft:
        tile(doc.Left, doc.Bottom - h, w, h);
        break;
    case bsBottomRight:
        tile(doc.Right - w, doc.Bottom - h, w, h);
        break;
    case bsNoBitmap:
        break;
    }
}
