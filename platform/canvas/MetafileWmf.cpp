// The records of Windows metafiles: their 16-bit words read in the order
// the file keeps them (most of them backwards), turned into the player's
// shapes, text, bitmaps, objects and state.
#include <algorithm>

#include "platform/canvas/Metafile_p.h"

namespace {

// Parameter word I of a record (after its size and function).
int Word(const TMfRecord& R, std::size_t I) {
    // Parameters start at byte 6, after the four-byte size and two-byte function. Most calls store
    // their last argument first, so word 0 of a Rectangle is its bottom and word 3 its left.
    return R.I16(6 + 2 * I);
}

// At is a byte offset, not a word index as in Word. The top byte is masked off, so only the 24
// colour bits reach TColor.
TColor ColorAt(const TMfRecord& R, std::size_t At) {
    return TColor(R.U32(At) & 0xFFFFFF);
}

// The bytes of a device-independent bitmap's header and colours, so that
// its pixels follow them; 0 for one that cannot be read.
std::size_t DibHeaderBytes(const uint8_t* P, std::size_t Size) {
    // The 12-byte header is the smallest one read, and its bit count at byte 10 needs all 12 bytes
    // present.
    if (Size < 12) return 0;
    const uint32_t header = MfLE32(P);
    if (header == 12) {
        const uint32_t bits = MfLE16(P + 10);
        // The older header's colours take three bytes each: at 8 bits the result is 12 + 3 * 256 =
        // 780 bytes. The cap at Size keeps the callers' size - header from wrapping below zero.
        const std::size_t colours = bits <= 8 ? std::size_t(1) << bits : 0;
        return std::min(Size, 12 + 3 * colours);
    }
    // Beyond this test at least 40 bytes are present, so the reads at 14, 16 and 32 stay inside
    // the block.
    if (header < 40 || header > Size) return 0;
    const uint32_t bits = MfLE16(P + 14), compression = MfLE32(P + 16), used = MfLE32(P + 32);
    // A colour count of zero means the full table at 8 bits or fewer: 4 bits give 16 colours, so
    // 40 + 4 * 16 = 104 bytes. Deeper bitmaps have a table only when the header gives a count.
    // Either way 256 is the limit.
    const uint64_t colours = bits <= 8 ? (used ? std::min<uint64_t>(used, 256) : uint64_t(1) << bits)
                                       : std::min<uint64_t>(used, 256);
    // Colour masks follow only a header of exactly 40 bytes; a longer header holds them within its
    // own size.
    const uint64_t masks = (compression == 3 || compression == 6) && header == 40 ? 12 : 0;
    // The sum is made in 64 bits, so a large header size cannot overflow before the cap at Size.
    return std::size_t(std::min<uint64_t>(Size, header + masks + 4 * colours));
}

// The sign is kept: positive for rows stored from the bottom, negative for rows stored from the
// top. The callers flip their source row only when it is positive; 0, for a block too short,
// leaves it as it is.
int DibRows(const uint8_t* P, std::size_t Size) {
    if (Size < 12) return 0;
    return MfLE32(P) == 12 ? MfI16(P + 6) : (Size >= 12 ? MfI32(P + 8) : 0);
}

// Points as x, y word pairs from At.
std::vector<TMfPoint> PointsAt(const TMfRecord& R, std::size_t At, std::size_t Count) {
    std::vector<TMfPoint> points;
    // Without this test an At past the end would make R.Size() - At wrap to a huge number in the
    // next step.
    if (!R.Has(At, 0)) return points;
    // The count comes from the record, so it is cut to the pairs really there before memory is
    // reserved: 28 bytes with At 8 hold (28 - 8) / 4 = 5 points, whatever the record claims.
    Count = std::min(Count, (R.Size() - At) / 4);
    points.reserve(Count);
    for (std::size_t i = 0; i < Count; ++i)
        points.push_back({double(R.I16(At + 4 * i)), double(R.I16(At + 4 * i + 2))});
    return points;
}

// A region object: scans of rectangles in logical units.
TMfRegion ReadRegion(const TMfRecord& R) {
    TMfRegion region;
    const std::size_t scans = R.U16(16);
    // The first scan follows 22 bytes of region header, which themselves start at byte 6.
    std::size_t at = 28;
    for (std::size_t s = 0; s < scans && R.Has(at, 6); ++s) {
        const std::size_t count = R.U16(at);
        const int top = R.I16(at + 2), bottom = R.I16(at + 4);
        // A scan is its count, top and bottom, then count words of edges and one closing word. A
        // scan cut short ends the reading, and the rectangles found before it are kept.
        if (!R.Has(at + 6, count * 2 + 2)) break;
        // Edges come as left and right pairs sharing the scan's top and bottom, so a count of 4
        // gives two rectangles and the scan takes 6 + 8 + 2 = 16 bytes.
        for (std::size_t i = 0; i + 1 < count; i += 2)
            region.Rects.push_back({R.I16(at + 6 + 2 * i), top, R.I16(at + 8 + 2 * i), bottom});
        at += 6 + count * 2 + 2;
        if (region.Rects.size() > 1024) break;
    }
    return region;
}

} // namespace

// Each handler returns false only for a function its switch does not list, and the first true ends
// the search. A handler that knows the function but finds the record too short still returns true,
// so no other one tries it.
void TMetafilePlayer::PlayWmf(uint32_t Function, const TMfRecord& R) {
    // Palettes, escapes, flood fills and anything unknown draw nothing here.
    using P = TMetafilePlayer;
    for (auto kind : {&P::WmfState, &P::WmfClip, &P::WmfShape, &P::WmfText, &P::WmfObject, &P::WmfBitmap})
        if ((this->*kind)(Function, R)) return;
}

// The device context's colours, modes and window, and its saved states.
bool TMetafilePlayer::WmfState(uint32_t Function, const TMfRecord& R) {
    auto w = [&R](std::size_t I) { return double(Word(R, I)); };
    switch (Function) {
    case 0x0201: // SetBkColor
        S.BackColor = ColorAt(R, 6);
        break;
    case 0x0102: // SetBkMode
        S.Opaque = Word(R, 0) == 2;
        break;
    case 0x0103: // SetMapMode
        SetMapMode(Word(R, 0));
        break;
    case 0x0106: // SetPolyFillMode
        S.PolyFill = Word(R, 0);
        break;
    case 0x0209: // SetTextColor
        S.TextColor = ColorAt(R, 6);
        break;
    case 0x012E: // SetTextAlign
        S.TextAlign = int(R.U16(6));
        break;
    case 0x020B: // SetWindowOrg
        S.WindowOrg = {w(1), w(0)};
        break;
    case 0x020C: // SetWindowExt
        // An extent of zero on either axis is ignored and the former window stays.
        if (Word(R, 0) != 0 && Word(R, 1) != 0) S.WindowExt = {w(1), w(0)};
        break;
    case 0x020F: // OffsetWindowOrg
        S.WindowOrg.X += w(1), S.WindowOrg.Y += w(0);
        break;
    case 0x0410: // ScaleWindowExt
        // Words 3 and 2 are the horizontal multiplier and divisor, 1 and 0 the vertical ones. An
        // extent of 1000 scaled by 3 over 2 becomes 1500. Zero in any of them skips the record,
        // which avoids a division by zero and an empty extent.
        if (Word(R, 0) != 0 && Word(R, 2) != 0 && Word(R, 1) != 0 && Word(R, 3) != 0) {
            S.WindowExt.X = S.WindowExt.X * w(3) / w(2);
            S.WindowExt.Y = S.WindowExt.Y * w(1) / w(0);
        }
        break;
    case 0x001E: // SaveDC
        SaveDC();
        break;
    case 0x0127: // RestoreDC
        // The word is read as signed because Windows counts back from the latest save with
        // negative numbers, -1 being the latest.
        RestoreDC(Word(R, 0));
        break;
    default:
        return false;
    }
    return true;
}

// The clip: rectangles taken in or out, moved, or a region selected.
bool TMetafilePlayer::WmfClip(uint32_t Function, const TMfRecord& R) {
    auto w = [&R](std::size_t I) { return double(Word(R, I)); };
    switch (Function) {
    case 0x0415: // ExcludeClipRect
        ExcludeClipLogical(w(3), w(2), w(1), w(0));
        break;
    case 0x0416: // IntersectClipRect
        IntersectClipLogical(w(3), w(2), w(1), w(0));
        break;
    case 0x0220: // OffsetClipRgn
        if (S.Clip) {
            // The offset is a logical distance while the clip is in canvas coordinates.
            // Subtracting two mapped points cancels the origin: if Map doubles and adds 10, an
            // offset of 5 gives 20 - 10 = 10.
            const TMfPoint a = Map(0, 0), b = Map(w(1), w(0));
            for (TRect& r : S.Clip->Rects)
                OffsetRect(r, int(b.X - a.X), int(b.Y - a.Y));
        }
        break;
    case 0x012C: { // SelectClipRegion
        const std::size_t index = R.U16(6);
        // An index that names no region object takes the clip away altogether, rather than leaving
        // the former one.
        if (index < Objects.size() && Objects[index].Kind == TMfObject::TKind::Region)
            SelectObject(Objects[index]);
        else
            S.Clip.reset();
        break;
    }
    default:
        return false;
    }
    return true;
}

// Lines, figures and regions drawn with the pen and brush selected.
bool TMetafilePlayer::WmfShape(uint32_t Function, const TMfRecord& R) {
    auto w = [&R](std::size_t I) { return double(Word(R, I)); };
    switch (Function) {
    case 0x0214: // MoveTo
        MoveTo(w(1), w(0));
        break;
    case 0x0213: // LineTo
        LineTo(w(1), w(0));
        break;
    case 0x0817: // Arc
    case 0x0830: // Chord
    case 0x081A: // Pie
        // Words 7 to 4 are the box's left, top, right and bottom; words 3 to 0 are the start point
        // and the end point, x before y.
        Arc(Function == 0x0817   ? TArcKind::Arc
            : Function == 0x0830 ? TArcKind::Chord
                                 : TArcKind::Pie,
            w(7), w(6), w(5), w(4), w(3), w(2), w(1), w(0));
        break;
    case 0x0418: // Ellipse
        Ellipse(w(3), w(2), w(1), w(0));
        break;
    case 0x041B: // Rectangle
        Rectangle(w(3), w(2), w(1), w(0));
        break;
    case 0x061C: // RoundRect
        RoundRect(w(5), w(4), w(3), w(2), w(1), w(0));
        break;
    case 0x041F: { // SetPixel
        // The colour fills words 0 and 1, which moves y to word 2 and x to word 3. The pixel is a
        // square of one logical unit, so it grows with the mapping.
        const TMfBrush brush{0, 0, ColorAt(R, 6), nullptr};
        FillLogicalRect(w(3), w(2), w(3) + 1, w(2) + 1, brush);
        break;
    }
    case 0x0324:   // Polygon
    case 0x0325: { // Polyline
        // Points are stored forwards, x before y, unlike the parameters of most records. PointsAt
        // may return fewer than the record claims, so the polygon's count below is taken from the
        // list itself.
        const std::vector<TMfPoint> points = PointsAt(R, 8, R.U16(6));
        if (Function == 0x0325)
            Polyline(points, false);
        else
            PolyPolygon(points, {uint32_t(points.size())});
        break;
    }
    case 0x0538: { // PolyPolygon
        const std::size_t figures = R.U16(6);
        // The whole table of counts must be present, because reads past the end would give figures
        // of zero points.
        if (!R.Has(8, 2 * figures)) break;
        std::vector<uint32_t> counts;
        std::size_t total = 0;
        for (std::size_t i = 0; i < figures; ++i) {
            counts.push_back(R.U16(8 + 2 * i));
            total += counts.back();
        }
        // The points of all figures follow the table in one run: two figures of 3 and 4 points
        // start at byte 8 + 4 = 12 and total 7.
        PolyPolygon(PointsAt(R, 8 + 2 * figures, total), counts);
        break;
    }
    case 0x0228: { // FillRegion
        const std::size_t region = R.U16(6), brush = R.U16(8);
        // The region's kind needs no test: objects made here as another kind have no rectangles,
        // so nothing is filled. The brush's kind is tested because its default would paint.
        if (region < Objects.size() && brush < Objects.size() &&
            Objects[brush].Kind == TMfObject::TKind::Brush)
            for (const TRect& r : Objects[region].Region.Rects)
                FillLogicalRect(r.Left, r.Top, r.Right, r.Bottom, Objects[brush].Brush);
        break;
    }
    case 0x012B: { // PaintRegion
        const std::size_t region = R.U16(6);
        if (region < Objects.size())
            for (const TRect& r : Objects[region].Region.Rects)
                FillLogicalRect(r.Left, r.Top, r.Right, r.Bottom, S.Brush);
        break;
    }
    default:
        return false;
    }
    return true;
}

// Text in the font selected.
bool TMetafilePlayer::WmfText(uint32_t Function, const TMfRecord& R) {
    auto w = [&R](std::size_t I) { return double(Word(R, I)); };
    switch (Function) {
    case 0x0521: { // TextOut
        const std::size_t length = R.U16(6);
        if (!R.Has(8, length)) break;
        // The position follows the string, which is padded to whole words: 5 characters take 6
        // bytes, so y is at byte 14 and x at 16.
        const std::size_t after = 8 + ((length + 1) & ~std::size_t(1));
        Text(R.I16(after + 2), R.I16(after), DecodeAnsi(R.Data() + 8, length), {}, 0, nullptr);
        break;
    }
    case 0x0a32: { // ExtTextOut
        const int options = int(R.U16(12));
        const std::size_t length = R.U16(10);
        std::size_t at = 14;
        double rect[4];
        // The rectangle is in the record only when one of these option bits is set, and everything
        // after it moves by 8 bytes, so at advances only when it was read.
        const bool hasRect = (options & 6) != 0 && R.Has(at, 8);
        if (hasRect) {
            for (int i = 0; i < 4; ++i)
                rect[i] = R.I16(at + 2 * std::size_t(i));
            at += 8;
        }
        // Glyph numbers are words, one a glyph.
        const bool glyphIndex = options & EtoGlyphIndex;
        const std::size_t stringBytes = glyphIndex ? 2 * length : length;
        if (!R.Has(at, stringBytes)) break;
        std::vector<uint32_t> glyphs;
        TMfGlyphOutlines outlines;
        std::u16string text;
        if (glyphIndex) {
            for (std::size_t i = 0; i < length; ++i)
                glyphs.push_back(R.U16(at + 2 * i));
            // Blank units stand in until GlyphText supplies the characters; their number lets the
            // advances below match one to a glyph.
            text.resize(length);
        } else {
            text = DecodeAnsi(R.Data() + at, length);
        }
        at += (stringBytes + 1) & ~std::size_t(1);
        std::vector<double> advances;
        // One advance a byte; a character of two bytes takes the sum.
        if (R.Has(at, 2 * length) && text.size() <= length) {
            std::vector<double> bytes;
            for (std::size_t i = 0; i < length; ++i)
                bytes.push_back(R.I16(at + 2 * i));
            if (text.size() == length) advances = std::move(bytes);
        }
        // This must come after the advances are read, since GlyphText cuts them to the characters
        // it finds. When it yields neither characters nor outlines the record draws nothing, not
        // even its rectangle.
        if (glyphIndex) {
            text = GlyphText(glyphs, advances, outlines);
            if (text.empty() && outlines.Glyphs.empty()) break;
        }
        Text(w(1), w(0), text, advances, options, hasRect ? rect : nullptr, &outlines);
        break;
    }
    default:
        return false;
    }
    return true;
}

// Pens, brushes, fonts, regions and palettes made, selected and deleted.
bool TMetafilePlayer::WmfObject(uint32_t Function, const TMfRecord& R) {
    auto w = [&R](std::size_t I) { return double(Word(R, I)); };
    // Later records name objects by slot number and AddObject fills the first free slot. So each
    // create record must add one object even if its content cannot be used; otherwise later
    // objects would land in the wrong slots.
    switch (Function) {
    case 0x012D: { // SelectObject
        const std::size_t index = R.U16(6);
        if (index < Objects.size()) SelectObject(Objects[index]);
        break;
    }
    case 0x01F0: { // DeleteObject
        const std::size_t index = R.U16(6);
        DeleteObject(index);
        break;
    }
    case 0x02FA: { // CreatePenIndirect
        TMfObject pen;
        pen.Kind = TMfObject::TKind::Pen;
        // The width is a point of which only x, word 1, is used; word 2 is passed over and the
        // colour starts at byte 12.
        pen.Pen = TMfPen{int(R.U16(6)), w(1), ColorAt(R, 12)};
        AddObject(std::move(pen));
        break;
    }
    case 0x02FC: { // CreateBrushIndirect
        TMfObject brush;
        brush.Kind = TMfObject::TKind::Brush;
        brush.Brush = TMfBrush{int(R.U16(6)), int(R.U16(12)), ColorAt(R, 8), nullptr};
        AddObject(std::move(brush));
        break;
    }
    case 0x0142: { // DibCreatePatternBrush
        TMfObject brush;
        brush.Kind = TMfObject::TKind::Brush;
        brush.Brush.Color = clBlack;
        // The bitmap starts at byte 10, after two parameter words. If it is absent or its header
        // cannot be read, Pattern stays null and the brush keeps its black colour.
        if (R.Size() > 10) {
            const uint8_t* dib = R.Data() + 10;
            const std::size_t size = R.Size() - 10, header = DibHeaderBytes(dib, size);
            if (header > 0)
                brush.Brush.Pattern = RecordDib(dib, header, dib + header, size - header, false, true);
        }
        AddObject(std::move(brush));
        break;
    }
    case 0x02FB: { // CreateFontIndirect
        TMfObject font;
        font.Kind = TMfObject::TKind::Font;
        TMfFont& f = font.Font;
        // The font's fields are stored forwards. Word 3, the orientation, is passed over.
        f.Height = Word(R, 0), f.Width = Word(R, 1), f.Escapement = Word(R, 2), f.Weight = Word(R, 4);
        f.Italic = R.U8(16) != 0, f.Underline = R.U8(17) != 0, f.StrikeOut = R.U8(18) != 0;
        f.Charset = R.U8(19);
        // A new TMfFont is named Arial, so the name must be emptied before the record's characters
        // are appended.
        f.Name.clear();
        // The name ends at a zero byte, after 32 bytes or at the end of the record, whichever
        // comes first.
        for (std::size_t i = 24; i < R.Size() && i < 24 + 32 && R.U8(i) != 0; ++i)
            f.Name += char(R.U8(i));
        AddObject(std::move(font));
        break;
    }
    case 0x06FF: { // CreateRegion
        TMfObject region;
        region.Kind = TMfObject::TKind::Region;
        region.Region = ReadRegion(R);
        AddObject(std::move(region));
        break;
    }
    case 0x00F7:   // CreatePalette
    case 0x01F9: { // CreatePatternBrush (a device bitmap: its plain colour)
        TMfObject object;
        object.Kind = Function == 0x00F7 ? TMfObject::TKind::Palette : TMfObject::TKind::Brush;
        object.Brush.Color = clGray;
        AddObject(std::move(object));
        break;
    }
    default:
        return false;
    }
    return true;
}

// Bitmaps and the brush's blocks drawn by a raster operation.
bool TMetafilePlayer::WmfBitmap(uint32_t Function, const TMfRecord& R) {
    auto w = [&R](std::size_t I) { return double(Word(R, I)); };
    switch (Function) {
    case 0x061D: // PatBlt
        Bitmap(nullptr, 0, nullptr, 0, Word(R, 5), Word(R, 4), Word(R, 3), Word(R, 2), 0, 0, 0, 0, R.U32(6));
        break;
    case 0x0b41:   // DibStretchBlt
    case 0x0940: { // DibBitBlt
        const bool stretch = Function == 0x0b41;
        const uint32_t rop = R.U32(6);
        // The function's high byte gives the size of the form without a bitmap: for 0x0940 it is
        // (9 + 3) * 2 = 24 bytes, for 0x0b41 it is 28. Only an exact match is taken as that form.
        const std::size_t plain = (std::size_t(Function >> 8) + 3) * 2;
        if (R.Size() == plain) {
            // No bitmap: the brush.
            const std::size_t at = stretch ? 20 : 16;
            // This form has one more word before the destination than the form with a bitmap,
            // hence its own offsets. Height comes first, then width, y and x.
            Bitmap(nullptr, 0, nullptr, 0, R.I16(at + 6), R.I16(at + 4), R.I16(at + 2), R.I16(at), 0, 0, 0, 0,
                   rop);
            break;
        }
        const std::size_t dibAt = stretch ? 26 : 22;
        if (R.Size() <= dibAt) break;
        const uint8_t* dib = R.Data() + dibAt;
        const std::size_t size = R.Size() - dibAt, header = DibHeaderBytes(dib, size);
        if (header == 0) break;
        // The stretching record has its own source size in words 3 and 2. The other has none, so
        // the destination's width and height, words 5 and 4, serve for both.
        if (stretch)
            Bitmap(dib, header, dib + header, size - header, w(9), w(8), w(7), w(6), w(5), w(4), w(3), w(2),
                   rop);
        else
            Bitmap(dib, header, dib + header, size - header, w(7), w(6), w(5), w(4), w(3), w(2), w(5), w(4),
                   rop);
        break;
    }
    case 0x0f43: { // StretchDib
        if (R.Size() <= 28) break;
        const uint8_t* dib = R.Data() + 28;
        const std::size_t size = R.Size() - 28, header = DibHeaderBytes(dib, size);
        if (header == 0) break;
        // The source's rows count from the bottom in a bitmap stored so.
        const int rows = DibRows(dib, size);
        double ySrc = w(5);
        // With 100 rows, a source row of 10 and a height of 30, the part starts 100 - 10 - 30 = 60
        // rows from the top. Rows stored from the top give a negative count and need no change.
        if (rows > 0) ySrc = rows - w(5) - w(3);
        Bitmap(dib, header, dib + header, size - header, w(10), w(9), w(8), w(7), w(6), ySrc, w(4), w(3),
               R.U32(6));
        break;
    }
    case 0x0d33: { // SetDibToDev
        if (R.Size() <= 24) break;
        const uint8_t* dib = R.Data() + 24;
        const std::size_t size = R.Size() - 24, header = DibHeaderBytes(dib, size);
        if (header == 0) break;
        const int rows = DibRows(dib, size);
        double ySrc = w(3);
        // The same flip as for StretchDib, with the height in word 5.
        if (rows > 0) ySrc = rows - w(3) - w(5);
        // The record has neither a second size nor a raster operation, so width and height serve
        // for source and destination alike and the operation is fixed.
        Bitmap(dib, header, dib + header, size - header, w(8), w(7), w(6), w(5), w(4), ySrc, w(6), w(5),
               0x00CC0020);
        break;
    }
    default:
        return false;
    }
    return true;
}
