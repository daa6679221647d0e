// The records of enhanced metafiles: their 32-bit fields turned into the
// player's shapes, paths, world transforms, clip regions, Unicode and ANSI
// text, bitmaps, objects and state.
#include <algorithm>
#include <cmath>

#include "platform/canvas/Metafile_p.h"

namespace {

// The mask drops the field's top byte, so a stored 0x01000005 comes out as colour 0x000005.
TColor EmfColor(const TMfRecord& R, std::size_t At) {
    return TColor(R.U32(At) & 0xFFFFFF);
}

// Count comes from the file, so it is cut to the points that fit before anything is reserved: a
// 60-byte record with 16-bit points at 28 gives at most (60 - 28) / 4 = 8, whatever it claims.
// Callers must therefore use the size of the result, not the number in the record.
std::vector<TMfPoint> EmfPoints(const TMfRecord& R, std::size_t At, std::size_t Count, bool Short) {
    std::vector<TMfPoint> points;
    const std::size_t size = Short ? 4 : 8;
    // This must come before the subtraction below, which is unsigned and would wrap to a huge
    // count if At lay past the end.
    if (!R.Has(At, 0)) return points;
    Count = std::min(Count, (R.Size() - At) / size);
    points.reserve(Count);
    for (std::size_t i = 0; i < Count; ++i) {
        const std::size_t p = At + i * size;
        points.push_back(Short ? TMfPoint{double(R.I16(p)), double(R.I16(p + 2))}
                               : TMfPoint{double(R.I32(p)), double(R.I32(p + 4))});
    }
    return points;
}

// Takes six consecutive floats, 24 bytes in all: the 2x2 part row by row, then the shift in x and
// y.
TMfTransform EmfTransform(const TMfRecord& R, std::size_t At) {
    return {R.F32(At), R.F32(At + 4), R.F32(At + 8), R.F32(At + 12), R.F32(At + 16), R.F32(At + 20)};
}

// A bitmap's header and pixels inside the record, by their offsets.
bool BitmapParts(const TMfRecord& R, std::size_t At, const uint8_t*& Bmi, std::size_t& BmiSize,
                 const uint8_t*& Bits, std::size_t& BitsSize) {
    // Both offsets count from the start of the record, not from At. The parts handed back point
    // into the record's own bytes, so they must not outlive it.
    const std::size_t offBmi = R.U32(At), cbBmi = R.U32(At + 4), offBits = R.U32(At + 8),
                      cbBits = R.U32(At + 12);
    // A header of no bytes is how a record says it has no bitmap. The outputs are written only on
    // success, so callers preset them and test the result.
    if (cbBmi == 0 || !R.Has(offBmi, cbBmi) || !R.Has(offBits, cbBits)) return false;
    Bmi = R.Data() + offBmi, BmiSize = cbBmi, Bits = R.Data() + offBits, BitsSize = cbBits;
    return true;
}

// Rows of a bitmap's header: negative for one stored from the top.
int EmfDibRows(const uint8_t* Bmi, std::size_t Size) {
    // Twelve bytes cover the height field of either header form, bytes 6 to 7 or 8 to 11. The 0
    // returned for less is taken by the caller as not stored from the bottom.
    if (Size < 12) return 0;
    // A header whose size field says 12 is the old core header with a 16-bit height; the later
    // ones hold a signed 32-bit height at 8.
    return MfLE32(Bmi) == 12 ? MfI16(Bmi + 6) : MfI32(Bmi + 8);
}

// The rectangles of region data at At, in the units the record uses.
std::vector<TRect> RegionRects(const TMfRecord& R, std::size_t At) {
    std::vector<TRect> rects;
    const std::size_t count = R.U32(At + 8), header = R.U32(At);
    // The rectangles follow a header that gives its own length, never taken as less than its 32
    // fixed bytes. For data at 32 with a header of 32, the first rectangle is read at 64.
    const std::size_t first = At + (header >= 32 ? header : 32);
    // The count is only an upper bound: reading stops at the first rectangle that does not fit in
    // the record, and at 4096 in any case.
    for (std::size_t i = 0; i < count && R.Has(first + 16 * i, 16) && rects.size() < 4096; ++i) {
        const std::size_t p = first + 16 * i;
        rects.push_back({R.I32(p), R.I32(p + 4), R.I32(p + 8), R.I32(p + 12)});
    }
    return rects;
}

} // namespace

void TMetafilePlayer::PlayEmf(uint32_t Type, const TMfRecord& R) {
    // The header, comments, palettes, colour adjustments and records
    // unknown here draw nothing.
    using P = TMetafilePlayer;
    // Each handler returns false only for types outside its switch, and the first true ends the
    // search. A handled type whose contents are unusable still returns true and simply draws
    // nothing. A type number must stay in one handler only, or the later one never sees it.
    for (auto kind : {&P::EmfState, &P::EmfClip, &P::EmfPath, &P::EmfPoly, &P::EmfShape, &P::EmfObject,
                      &P::EmfBitmap, &P::EmfText})
        if ((this->*kind)(Type, R)) return;
}

// The device context's colours, modes, window, viewport and world
// transform, and its saved states.
bool TMetafilePlayer::EmfState(uint32_t Type, const TMfRecord& R) {
    auto i32 = [&R](std::size_t At) { return double(R.I32(At)); };
    switch (Type) {
    case 9: // SetWindowExtEx
        // An extent with a zero on either axis is ignored and the earlier pair stays, so these
        // records never store a zero extent. The viewport and the scaling records below keep the
        // same rule.
        if (R.I32(8) != 0 && R.I32(12) != 0) S.WindowExt = {i32(8), i32(12)};
        break;
    case 10: // SetWindowOrgEx
        S.WindowOrg = {i32(8), i32(12)};
        break;
    case 11: // SetViewportExtEx
        if (R.I32(8) != 0 && R.I32(12) != 0) S.ViewportExt = {i32(8), i32(12)};
        break;
    case 12: // SetViewportOrgEx
        S.ViewportOrg = {i32(8), i32(12)};
        break;
    case 31:   // ScaleViewportExtEx
    case 32: { // ScaleWindowExtEx
        // The fields are x numerator, x denominator, y numerator, y denominator, at 8, 12, 16 and
        // 20. A zero denominator leaves the extent alone, and so does a zero numerator, through
        // the test of the result.
        if (R.I32(12) == 0 || R.I32(20) == 0) break;
        TMfPoint& ext = Type == 31 ? S.ViewportExt : S.WindowExt;
        // The arithmetic stays in double, so repeated scaling does not lose fractions: 100 scaled
        // by 1/3 is kept as 33.33 and not cut to 33.
        const double x = ext.X * i32(8) / i32(12), y = ext.Y * i32(16) / i32(20);
        if (x != 0 && y != 0) ext = {x, y};
        break;
    }
    case 17: // SetMapMode
        SetMapMode(R.I32(8));
        break;
    case 18: // SetBkMode
        S.Opaque = R.U32(8) == 2;
        break;
    case 19: // SetPolyFillMode
        S.PolyFill = R.I32(8);
        break;
    case 22: // SetTextAlign
        S.TextAlign = int(R.U32(8));
        break;
    case 24: // SetTextColor
        S.TextColor = EmfColor(R, 8);
        break;
    case 25: // SetBkColor
        S.BackColor = EmfColor(R, 8);
        break;
    case 33: // SaveDC
        SaveDC();
        break;
    case 34: // RestoreDC
        RestoreDC(R.I32(8));
        break;
    case 35: // SetWorldTransform
        S.World = EmfTransform(R, 8);
        break;
    case 36: { // ModifyWorldTransform
        const TMfTransform x = EmfTransform(R, 8);
        // The mode lies behind the six floats, at 8 + 24 = 32. Mode 1 resets to the identity and
        // ignores the floats; an unknown mode changes nothing.
        switch (R.U32(32)) {
        case 1:
            S.World = {};
            break;
        case 2:
            // Order matters here. With a world that shifts by 10 and a record that doubles, mode 2
            // doubles first and takes 3 to 16, while mode 3 shifts first and takes 3 to 26.
            S.World = x.Then(S.World);
            break;
        case 3:
            S.World = S.World.Then(x);
            break;
        case 4:
            S.World = x;
            break;
        default:
            break;
        }
        break;
    }
    case 57: // SetArcDirection
        S.Clockwise = R.U32(8) == 2;
        break;
    default:
        return false;
    }
    return true;
}

// The clip: rectangles taken in or out, moved, or a region of device units.
bool TMetafilePlayer::EmfClip(uint32_t Type, const TMfRecord& R) {
    auto i32 = [&R](std::size_t At) { return double(R.I32(At)); };
    switch (Type) {
    case 26: // OffsetClipRgn
        // Without a clip there is nothing to move: the drawing is unbounded and stays so.
        if (S.Clip) {
            // The shift is the difference of two mapped points, so the origins cancel out. If the
            // mapping doubles and adds 50, a move by 10 maps 0 to 50 and 10 to 70, which gives 20.
            const TMfPoint a = Map(0, 0), b = Map(i32(8), i32(12));
            for (TRect& r : S.Clip->Rects)
                OffsetRect(r, int(b.X - a.X), int(b.Y - a.Y));
        }
        break;
    case 29: // ExcludeClipRect
        ExcludeClipLogical(i32(8), i32(12), i32(16), i32(20));
        break;
    case 30: // IntersectClipRect
        IntersectClipLogical(i32(8), i32(12), i32(16), i32(20));
        break;
    case 75: { // ExtSelectClipRgn: device units
        const int mode = int(R.U32(12));
        // An empty region with mode 5 (copy) takes the clip away altogether; with another mode the
        // clip stays as it is.
        if (R.U32(8) == 0) {
            if (mode == 5) S.Clip.reset();
            break;
        }
        TMfRegion region;
        for (const TRect& r : RegionRects(R, 16)) {
            // The mapping may mirror an axis, so the corners are sorted again below to keep left
            // before right and top before bottom.
            const TMfPoint a = MapDevice(r.Left, r.Top), b = MapDevice(r.Right, r.Bottom);
            region.Rects.push_back(
                {int(std::lround(std::min(a.X, b.X))), int(std::lround(std::min(a.Y, b.Y))),
                 int(std::lround(std::max(a.X, b.X))), int(std::lround(std::max(a.Y, b.Y)))});
        }
        region.Limit();
        CombineClip(region, mode);
        break;
    }
    default:
        return false;
    }
    return true;
}

// The path: begun, closed, ended, drawn, made the clip or given up.
bool TMetafilePlayer::EmfPath(uint32_t Type, const TMfRecord& R) {
    switch (Type) {
    case 59: // BeginPath
        BeginPath();
        break;
    case 60: // EndPath
        EndPath();
        break;
    case 61: // CloseFigure
        CloseFigure();
        break;
    case 62: // FillPath
    case 63: // StrokeAndFillPath
    case 64: // StrokePath
        // The flags are fill and stroke: 62 gives true and false, 63 both, 64 false and true.
        DrawOpenPath(Type != 64, Type != 62);
        break;
    case 67: // SelectClipPath
        ClipToPath(int(R.U32(8)));
        break;
    // Giving up is done by starting a path and ending it at once, with nothing drawn in between.
    case 68: // AbortPath
        BeginPath();
        EndPath();
        break;
    default:
        return false;
    }
    return true;
}

// Lines, curves and polygons through points of 32 or 16 bits.
bool TMetafilePlayer::EmfPoly(uint32_t Type, const TMfRecord& R) {
    switch (Type) {
    case 2: // PolyBezier
    case 3: // Polygon
    case 4: // Polyline
    case 5: // PolyBezierTo
    case 6: // PolylineTo
    case 85:
    case 86:
    case 87:
    case 88:
    case 89: {
        const bool small = Type >= 85;
        // Types 85 to 89 are the 16-bit twins of 2 to 6 in the same order, so 86 becomes 3, a
        // polygon, and 89 becomes 6, a polyline from the current position.
        const uint32_t kind = small ? Type - 83 : Type;
        const std::vector<TMfPoint> points = EmfPoints(R, 28, R.U32(24), small);
        if (kind == 3)
            PolyPolygon(points, {uint32_t(points.size())});
        else if (kind == 4 || kind == 6)
            Polyline(points, kind == 6);
        else
            PolyBezier(points, kind == 5);
        break;
    }
    case 7: // PolyPolyline
    case 8: // PolyPolygon
    case 90:
    case 91: {
        const bool small = Type >= 90;
        // Each figure needs a 4-byte count, so no more than a quarter of the record's size can be
        // real. The cap keeps 4 * figures small before the check below, which drops the whole
        // record if the counts do not fit.
        const std::size_t figures = std::min<std::size_t>(R.U32(24), R.Size() / 4);
        if (!R.Has(32, 4 * figures)) break;
        std::vector<uint32_t> counts;
        for (std::size_t i = 0; i < figures; ++i)
            counts.push_back(R.U32(32 + 4 * i));
        // The points start right behind the counts: with 3 figures, at 32 + 12 = 44. They may be
        // fewer than the counts add up to, as EmfPoints cuts them to the record.
        const std::vector<TMfPoint> points = EmfPoints(R, 32 + 4 * figures, R.U32(28), small);
        if (Type == 8 || Type == 91)
            PolyPolygon(points, counts);
        else
            PolyPolyline(points, counts);
        break;
    }
    default:
        return false;
    }
    return true;
}

// Other lines, figures and regions drawn with the pen and brush selected.
bool TMetafilePlayer::EmfShape(uint32_t Type, const TMfRecord& R) {
    auto i32 = [&R](std::size_t At) { return double(R.I32(At)); };
    switch (Type) {
    case 15: { // SetPixelV
        // A pixel is drawn as a solid square of one logical unit, so it grows and shrinks with the
        // picture.
        const TMfBrush brush{0, 0, EmfColor(R, 16), nullptr};
        FillLogicalRect(i32(8), i32(12), i32(8) + 1, i32(12) + 1, brush);
        break;
    }
    case 27: // MoveToEx
        MoveTo(i32(8), i32(12));
        break;
    case 54: // LineTo
        LineTo(i32(8), i32(12));
        break;
    case 42: // Ellipse
        Ellipse(i32(8), i32(12), i32(16), i32(20));
        break;
    case 43: // Rectangle
        Rectangle(i32(8), i32(12), i32(16), i32(20));
        break;
    case 44: // RoundRect
        RoundRect(i32(8), i32(12), i32(16), i32(20), i32(24), i32(28));
        break;
    case 45: // Arc
    case 46: // Chord
    case 47: // Pie
    case 55: // ArcTo
        // The four types share one layout, the bounding box followed by the start and end points,
        // and differ only in how the arc is finished.
        Arc(Type == 45   ? TArcKind::Arc
            : Type == 46 ? TArcKind::Chord
            : Type == 47 ? TArcKind::Pie
                         : TArcKind::ArcTo,
            i32(8), i32(12), i32(16), i32(20), i32(24), i32(28), i32(32), i32(36));
        break;
    case 41: // AngleArc
        AngleArc(i32(8), i32(12), R.U32(16), R.F32(20), R.F32(24));
        break;
    case 71: { // FillRgn
        // The index is the file's own, so both its range and the kind of object in the slot are
        // checked before the brush is used. The region is in logical units and goes through the
        // mapping, unlike the one of a clip record.
        const uint32_t brush = R.U32(28);
        if (brush < Objects.size() && Objects[brush].Kind == TMfObject::TKind::Brush)
            for (const TRect& r : RegionRects(R, 32))
                FillLogicalRect(r.Left, r.Top, r.Right, r.Bottom, Objects[brush].Brush);
        break;
    }
    case 74: // PaintRgn
        for (const TRect& r : RegionRects(R, 28))
            FillLogicalRect(r.Left, r.Top, r.Right, r.Bottom, S.Brush);
        break;
    default:
        return false;
    }
    return true;
}

// Pens, brushes, fonts and palettes made at the index the record gives,
// selected and deleted.
bool TMetafilePlayer::EmfObject(uint32_t Type, const TMfRecord& R) {
    auto i32 = [&R](std::size_t At) { return double(R.I32(At)); };
    auto objectAt = [this](uint32_t Index) -> TMfObject* {
        // The file picks the index, so this bounds how far one record can make the table grow.
        // Slots skipped by the growth hold empty objects. The pointer is good only until the next
        // call, as resizing may move the table.
        if (Index >= 65536) return nullptr;
        if (Index >= Objects.size()) Objects.resize(Index + 1);
        return &Objects[Index];
    };
    switch (Type) {
    case 37: { // SelectObject
        const uint32_t index = R.U32(8);
        // The top bit marks a stock object, which has no slot in the table: 0x80000005 selects
        // stock object 5.
        if (index & 0x80000000u)
            SelectStock(index & 0x7FFFFFFFu);
        else if (index < Objects.size())
            SelectObject(Objects[index]);
        break;
    }
    case 40: { // DeleteObject
        const uint32_t index = R.U32(8);
        // The slot is emptied, not erased, because later records name the other objects by index.
        if (index < Objects.size()) Objects[index] = TMfObject{};
        break;
    }
    case 38: // CreatePen
        // Every creating record resets its slot first, so nothing of an object made there earlier
        // shows through in the new one.
        if (TMfObject* o = objectAt(R.U32(8))) {
            *o = TMfObject{};
            o->Kind = TMfObject::TKind::Pen;
            o->Pen = TMfPen{int(R.U32(12)), i32(16), EmfColor(R, 24)};
        }
        break;
    case 95: // ExtCreatePen
        if (TMfObject* o = objectAt(R.U32(8))) {
            *o = TMfObject{};
            o->Kind = TMfObject::TKind::Pen;
            const uint32_t style = R.U32(28);
            // A cosmetic pen is a device pixel whatever its width says.
            const bool geometric = style & 0x10000;
            o->Pen = TMfPen{int(style), geometric ? i32(32) : 0, EmfColor(R, 40)};
            // A pen whose brush style is 1 (null) draws nothing, so the dash bits are replaced by
            // 5, the null pen: style 0x10000 becomes 0x10005 and stays geometric.
            if (R.U32(36) == 1) o->Pen.Style = (o->Pen.Style & ~0x0F) | 5;
        }
        break;
    case 39: // CreateBrushIndirect
        if (TMfObject* o = objectAt(R.U32(8))) {
            *o = TMfObject{};
            o->Kind = TMfObject::TKind::Brush;
            o->Brush = TMfBrush{int(R.U32(12)), int(R.U32(20)), EmfColor(R, 16), nullptr};
        }
        break;
    case 93: // CreateMonoBrush
    case 94: // CreateDibPatternBrushPt
        if (TMfObject* o = objectAt(R.U32(8))) {
            *o = TMfObject{};
            o->Kind = TMfObject::TKind::Brush;
            // Set before the bitmap is tried, so a record without a usable one still leaves a
            // black brush in the slot.
            o->Brush.Color = clBlack;
            const uint8_t *bmi = nullptr, *bits = nullptr;
            std::size_t bmiSize = 0, bitsSize = 0;
            if (BitmapParts(R, 16, bmi, bmiSize, bits, bitsSize))
                o->Brush.Pattern = RecordDib(bmi, bmiSize, bits, bitsSize, false, true);
        }
        break;
    case 82: // ExtCreateFontIndirectW
        if (TMfObject* o = objectAt(R.U32(8))) {
            *o = TMfObject{};
            o->Kind = TMfObject::TKind::Font;
            TMfFont& f = o->Font;
            // The font description starts at 12. The orientation at 24 is passed over; the
            // escapement at 20 is what gives the slant of the line.
            f.Height = R.I32(12), f.Width = R.I32(16), f.Escapement = R.I32(20), f.Weight = R.I32(28);
            f.Italic = R.U8(32) != 0, f.Underline = R.U8(33) != 0, f.StrikeOut = R.U8(34) != 0;
            f.Charset = R.U8(35);
            f.Name.clear();
            // The face name has room for 32 UTF-16 units and need not end in a zero, so the length
            // and the record's end stop the loop too.
            for (std::size_t i = 0; i < 32 && R.Has(40 + 2 * i, 2) && R.U16(40 + 2 * i) != 0; ++i)
                f.WideName += char16_t(R.U16(40 + 2 * i));
        }
        break;
    case 49: // CreatePalette
        if (TMfObject* o = objectAt(R.U32(8))) {
            *o = TMfObject{};
            o->Kind = TMfObject::TKind::Palette;
        }
        break;
    default:
        return false;
    }
    return true;
}

// Bitmaps and the brush's blocks drawn by a raster operation.
bool TMetafilePlayer::EmfBitmap(uint32_t Type, const TMfRecord& R) {
    auto i32 = [&R](std::size_t At) { return double(R.I32(At)); };
    switch (Type) {
    case 76:    // BitBlt
    case 77:    // StretchBlt
    case 114:   // AlphaBlend
    case 116: { // TransparentBlt
        const uint8_t *bmi = nullptr, *bits = nullptr;
        std::size_t bmiSize = 0, bitsSize = 0;
        const bool source = BitmapParts(R, 84, bmi, bmiSize, bits, bitsSize);
        const double w = i32(32), h = i32(36);
        // A BitBlt record has no source size, as it copies one to one, so the fields at 100 and
        // 104 are read only for the other types.
        const double ws = Type == 76 ? w : i32(100), hs = Type == 76 ? h : i32(104);
        uint32_t rop = R.U32(40);
        // In these two records the field at 40 is not a raster operation but the blend function or
        // the transparent colour, so a plain source copy is put in its place.
        if (Type == 114 || Type == 116) rop = 0x00CC0020;
        // Without a bitmap this is a block made by the raster operation alone, such as a fill with
        // the brush.
        if (!source) {
            Bitmap(nullptr, 0, nullptr, 0, i32(24), i32(28), w, h, 0, 0, 0, 0, rop);
            break;
        }
        // Alpha blending with the source's own opacity.
        const bool alpha = Type == 114 && (R.U8(43) & 1);
        Bitmap(bmi, bmiSize, bits, bitsSize, i32(24), i32(28), w, h, i32(44), i32(48), ws, hs, rop, alpha);
        break;
    }
    case 80:   // SetDIBitsToDevice
    case 81: { // StretchDIBits
        const uint8_t *bmi = nullptr, *bits = nullptr;
        std::size_t bmiSize = 0, bitsSize = 0;
        if (!BitmapParts(R, 48, bmi, bmiSize, bits, bitsSize)) break;
        const double ws = i32(40), hs = i32(44);
        // Only StretchDIBits has a target size and a raster operation; SetDIBitsToDevice holds
        // scan line numbers in those places, so it draws at the source's size with a plain copy.
        const double wd = Type == 81 ? i32(72) : ws, hd = Type == 81 ? i32(76) : hs;
        // The source's rows count from the bottom in a bitmap stored so.
        const int rows = EmfDibRows(bmi, bmiSize);
        double ys = i32(36);
        // Turns the start row into one counted from the top: of 100 rows, 30 rows from row 10 up
        // begin at 100 - 10 - 30 = 60. Bitmaps stored from the top, with negative rows, need no
        // change.
        if (rows > 0) ys = rows - ys - hs;
        Bitmap(bmi, bmiSize, bits, bitsSize, i32(24), i32(28), wd, hd, i32(32), ys, ws, hs,
               Type == 81 ? R.U32(68) : 0x00CC0020);
        break;
    }
    default:
        return false;
    }
    return true;
}

// Text in the font selected, of ANSI or wide characters.
bool TMetafilePlayer::EmfText(uint32_t Type, const TMfRecord& R) {
    auto i32 = [&R](std::size_t At) { return double(R.I32(At)); };
    switch (Type) {
    case 83:   // ExtTextOutA
    case 84: { // ExtTextOutW
        const std::size_t count = std::min<std::size_t>(R.U32(44), R.Size());
        const std::size_t offString = R.U32(48), offDx = R.U32(72);
        const int options = int(R.U32(52));
        // Glyph indices take 16 bits each even in the ANSI record, so they are measured and read
        // like wide characters.
        const bool wide = Type == 84 || (options & EtoGlyphIndex);
        if (!R.Has(offString, count * (wide ? 2 : 1))) break;
        std::u16string text;
        std::vector<uint32_t> glyphs;
        TMfGlyphOutlines outlines;
        if (options & EtoGlyphIndex) {
            for (std::size_t i = 0; i < count; ++i)
                glyphs.push_back(R.U16(offString + 2 * i));
            // Fills the text with one placeholder per glyph, so that the length test for the
            // advances holds; GlyphText supplies the real text afterwards.
            text.resize(count);
        } else if (wide) {
            for (std::size_t i = 0; i < count; ++i)
                text += char16_t(R.U16(offString + 2 * i));
        } else {
            text = DecodeAnsi(R.Data() + offString, count);
        }
        std::vector<double> advances;
        // With option 0x2000 each advance is a pair of x and y, 8 bytes long, of which only the x
        // is read.
        const std::size_t step = (options & 0x2000) ? 8 : 4;
        // The advances belong to the stored units one by one. If decoding ANSI bytes gives another
        // number of characters, as double-byte text can, they no longer match and are left out.
        if (offDx != 0 && R.Has(offDx, count * step) && text.size() == count)
            for (std::size_t i = 0; i < count; ++i)
                advances.push_back(R.I32(offDx + step * i));
        if (options & EtoGlyphIndex) {
            text = GlyphText(glyphs, advances, outlines);
            // Nothing is drawn when the glyphs gave neither characters nor outlines.
            if (text.empty() && outlines.Glyphs.empty()) break;
        }
        const double rect[4] = {i32(56), i32(60), i32(64), i32(68)};
        // The rectangle counts only when option 2 (opaque) or 4 (clipped) asks for it; otherwise
        // its fields are ignored.
        Text(i32(36), i32(40), text, advances, options, (options & 6) ? rect : nullptr, &outlines);
        break;
    }
    default:
        return false;
    }
    return true;
}
