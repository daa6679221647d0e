// Records a canvas's drawing as Windows metafile records: the pen, brush
// and font written when they change, the clip as a saved state of its own,
// paths as polygons, text in a code page that holds it, and bitmaps as
// device-independent ones.
#include "platform/canvas/WmfCanvas.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/canvas/MetafileRecorder_p.h"
#include "platform/canvas/QtCanvas.h"

namespace {

// Objects keep these slots: each is deleted and made again in its own.
constexpr uint16_t PenSlot = 0, BrushSlot = 1, FontSlot = 2;

// NaN and infinities become 0, and what lies outside 16 bits stops at the edge instead of
// wrapping: 40000.4 gives 32767.
int16_t Short(double V) {
    return int16_t(std::clamp(std::lround(std::isfinite(V) ? V : 0), -32768L, 32767L));
}

// The Windows character set whose code page holds every character of
// Text, with the bytes in it; "?" for what none of the two holds.
int AnsiText(std::u16string_view Text, std::string& Bytes) {
    // A single Cyrillic letter anywhere moves the whole text to code page 1251, as one font record
    // carries one character set. So "é" alone keeps its byte 0xE9, but beside a Cyrillic letter it
    // becomes "?".
    bool cyrillic = false;
    for (char16_t c : Text)
        cyrillic = cyrillic || (c >= 0x0400 && c <= 0x04FF);
    Bytes.clear();
    // Each UTF-16 unit adds exactly one byte, so the byte count equals Text.size() and DoText can
    // pair the bytes with the caller's advances.
    for (char16_t c : Text) {
        if (c < 0x80) {
            Bytes += char(c);
        } else if (cyrillic) {
            const int b = UnicodeToCp1251(c);
            Bytes += b >= 0 ? char(b) : '?';
        } else {
            // Units 0x80 to 0x9F are control characters in Unicode, while the Windows code page
            // has other characters at those bytes.
            Bytes += c <= 0xFF && !(c >= 0x80 && c < 0xA0) ? char(c) : '?';
        }
    }
    return cyrillic ? 204 : 0;
}

} // namespace

struct TWmfCanvas::TImpl : TMfRecording {
    using TMfRecording::TMfRecording;
    // Size in words of the largest record so far; the file's header has to state it.
    uint32_t Largest = 0;

    void Record(uint16_t Function, const std::string& Params) {
        std::string r;
        // Sizes count 16-bit words and include the record's own head: two words of size and one of
        // function. Five bytes of parameters make 3 + 3 = 6 words, the last byte being padding.
        const uint32_t words = uint32_t(3 + (Params.size() + 1) / 2);
        MfPut(r, words, 4);
        MfPut(r, Function, 2);
        r += Params;
        if (Params.size() % 2) r += '\0';
        Records += r;
        Largest = std::max(Largest, words);
    }
    // Writes the low byte first whatever the machine's byte order, and drops what doesn't fit in
    // Bytes: 0x0201 in two bytes is 01 02.
    static void MfPut(std::string& S, uint32_t V, int Bytes) {
        for (int i = 0; i < Bytes; ++i)
            S += char(V >> (8 * i));
    }
    // Values beyond 16 bits are held at the limit, so a far coordinate stays on its own side of
    // the picture instead of wrapping to the other.
    static std::string Words(std::initializer_list<int> Values) {
        std::string s;
        for (int v : Values)
            MfPut(s, uint16_t(int16_t(std::clamp(v, -32768, 32767))), 2);
        return s;
    }
    static std::string Colour(TColor C) {
        std::string s;
        MfPut(s, ColorToRGB(C) & 0xFFFFFF, 4);
        return s;
    }
    // Replaces the object of Slot by one made with Function and Params,
    // unless it is that one already.
    void Use(std::string& Current, bool& Selected, uint16_t Slot, uint16_t Function,
             const std::string& Params) {
        // The key joins the function number and the parameters, so an object is written again only
        // when its description changes.
        const TMfObjectSteps steps = MfSelectObject(Current, Selected, std::to_string(Function) + Params);
        // The record that makes an object names no slot: a metafile reader puts it in the lowest
        // free one. Deleting first frees Slot for the successor. The first objects must therefore
        // be made in the order pen, brush, font, which holds because Prepare makes the first two
        // and DoText calls it before using its font.
        if (steps.Delete) Record(0x01F0, Words({Slot}));
        if (steps.Make) Record(Function, Params);
        if (steps.Select) Record(0x012D, Words({Slot}));
    }
};

TWmfCanvas::TWmfCanvas(int Width, int Height, int PixelsPerInch)
    : TCanvas(PixelsPerInch), FImpl(std::make_unique<TImpl>(Width, Height, PixelsPerInch)) {
    TImpl& d = *FImpl;
    d.Record(0x020B, TImpl::Words({0, 0}));
    // Metafile records list their parameters in the reverse order of the matching GDI call, hence
    // height before width here and Y before X in the drawing records below.
    d.Record(0x020C, TImpl::Words({Height, Width}));
    d.Record(0x0103, TImpl::Words({mmAnisotropic}));
    d.Record(0x0102, TImpl::Words({1}));
    d.Record(0x012E, TImpl::Words({0}));
}

TWmfCanvas::~TWmfCanvas() = default;

std::vector<uint8_t> TWmfCanvas::Finish() {
    TImpl& d = *FImpl;
    // A clip still in force has an open saved state, which is closed here so that saves and
    // restores balance.
    if (d.ClipSaved) d.Record(0x0127, TImpl::Words({-1}));
    d.ClipSaved = false;
    // The closing record goes onto a copy, leaving Records without it.
    std::string body = d.Records;
    // The closing record is three words long with function 0 and no parameters. It bypasses
    // Record, so the header's largest size is raised to at least 3 further down.
    TImpl::MfPut(body, 3, 4);
    TImpl::MfPut(body, 0, 2);
    std::string file;
    TImpl::MfPut(file, 0x9AC6CDD7, 4);
    TImpl::MfPut(file, 0, 2);
    file += TImpl::Words({0, 0, d.Width, d.Height});
    TImpl::MfPut(file, uint32_t(d.Inch), 2);
    TImpl::MfPut(file, 0, 4);
    // The checksum is the exclusive or of the ten words before it: 4 + 2 + 8 + 2 + 4 = 20 bytes.
    // It has to be taken before anything else is appended.
    uint16_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2)
        sum ^= uint16_t(uint8_t(file[i]) | uint8_t(file[i + 1]) << 8);
    TImpl::MfPut(file, sum, 2);
    TImpl::MfPut(file, 1, 2), TImpl::MfPut(file, 9, 2), TImpl::MfPut(file, 0x300, 2);
    // The length is in words and covers this 9-word header and the body, but not the placeable
    // header in front.
    TImpl::MfPut(file, uint32_t(9 + body.size() / 2), 4);
    // One object each for the pen, brush and font slots.
    TImpl::MfPut(file, 3, 2);
    TImpl::MfPut(file, std::max<uint32_t>(d.Largest, 3), 4);
    TImpl::MfPut(file, 0, 2);
    file += body;
    return std::vector<uint8_t>(file.begin(), file.end());
}

namespace {

// The canvas's state in the records before a primitive: the clip, the pen
// and the brush (a clear one when Fill is false).
struct TWmfTools {
    // Drawing methods call this before their own records. Pen and brush are both set every time,
    // so a primitive that wants no outline or no filling gets a style that says so, instead of
    // what the last primitive left selected.
    static void Prepare(TWmfCanvas& Canvas, TWmfCanvas::TImpl& D, const std::optional<TRect>& Clip, TPen& Pen,
                        TBrush& Brush, bool Stroke, bool Fill, double PenScale) {
        // A metafile's clip rectangle can only narrow the clip in force. A new clip therefore goes
        // back to the unclipped state first, then saves that state again before cutting. With no
        // clip wanted, the restore alone is enough.
        if (Clip != D.Clip) {
            if (D.ClipSaved) D.Record(0x0127, TWmfCanvas::TImpl::Words({-1}));
            D.ClipSaved = false;
            // The saved state brings back the objects selected before, and
            // the fill mode set before.
            D.PenSelected = D.BrushSelected = D.FontSelected = false;
            D.FillMode = 0;
            if (Clip) {
                D.Record(0x001E, "");
                D.Record(0x0416,
                         TWmfCanvas::TImpl::Words({Clip->Bottom, Clip->Right, Clip->Top, Clip->Left}));
                D.ClipSaved = true;
            }
            D.Clip = Clip;
        }
        (void)Canvas;
        const int style = MfPenStyle(Pen, Stroke);
        // Width 0 is GDI's thinnest line, one pixel at any scale; wider pens grow with the
        // drawing, so width 3 at scale 2 becomes 6.
        const int width = Pen.Width() <= 1 ? 0 : int(std::lround(Pen.Width() * PenScale));
        D.Use(D.Pen, D.PenSelected, PenSlot, 0x02FA,
              TWmfCanvas::TImpl::Words({style, width, 0}) + TWmfCanvas::TImpl::Colour(Pen.Color()));
        int brushStyle = 0, hatch = 0;
        MfBrushStyle(Brush, Fill, brushStyle, hatch);
        D.Use(D.Brush, D.BrushSelected, BrushSlot, 0x02FC,
              TWmfCanvas::TImpl::Words({brushStyle}) + TWmfCanvas::TImpl::Colour(Brush.Color()) +
                  TWmfCanvas::TImpl::Words({hatch}));
    }
};

} // namespace

void TWmfCanvas::DoLine(TPoint A, TPoint B) {
    TImpl& d = *FImpl;
    TWmfTools::Prepare(*this, d, FClip, *Pen(), *Brush(), true, false,
                       double(FScale.Viewport.cx) / FScale.Window.cx);
    const TPoint a = ToDevice(A.X, A.Y), b = ToDevice(B.X, B.Y);
    // The first record only moves the current point to A; the second draws from there to B.
    d.Record(0x0214, TImpl::Words({a.Y, a.X}));
    d.Record(0x0213, TImpl::Words({b.Y, b.X}));
}

void TWmfCanvas::DoFillRect(const TRect& R) {
    TImpl& d = *FImpl;
    TWmfTools::Prepare(*this, d, FClip, *Pen(), *Brush(), false, true, 1);
    const TPoint a = ToDevice(R.Left, R.Top), b = ToDevice(R.Right, R.Bottom);
    // Without a pen the right and bottom edges are left out: one more.
    d.Record(0x041B, TImpl::Words({b.Y + 1, b.X + 1, a.Y, a.X}));
}

void TWmfCanvas::DoRectangle(const TRect& R) {
    TImpl& d = *FImpl;
    TWmfTools::Prepare(*this, d, FClip, *Pen(), *Brush(), true, true,
                       double(FScale.Viewport.cx) / FScale.Window.cx);
    const TPoint a = ToDevice(R.Left, R.Top), b = ToDevice(R.Right, R.Bottom);
    // The corners go in as they are, without the extra unit DoFillRect adds, because here the
    // outline is drawn with a pen.
    d.Record(0x041B, TImpl::Words({b.Y, b.X, a.Y, a.X}));
}

void TWmfCanvas::DoEllipse(const TRect& R) {
    TImpl& d = *FImpl;
    TWmfTools::Prepare(*this, d, FClip, *Pen(), *Brush(), true, true,
                       double(FScale.Viewport.cx) / FScale.Window.cx);
    const TPoint a = ToDevice(R.Left, R.Top), b = ToDevice(R.Right, R.Bottom);
    d.Record(0x0418, TImpl::Words({b.Y, b.X, a.Y, a.X}));
}

void TWmfCanvas::DoRoundRect(const TRect& R, int EllipseWidth, int EllipseHeight) {
    TImpl& d = *FImpl;
    TWmfTools::Prepare(*this, d, FClip, *Pen(), *Brush(), true, true,
                       double(FScale.Viewport.cx) / FScale.Window.cx);
    const TPoint a = ToDevice(R.Left, R.Top), b = ToDevice(R.Right, R.Bottom);
    // ToDevice maps positions, so a size is the difference from the mapped 0, 0. With a scale of 2
    // and a shift of 10, a width of 8 maps to 26 and 0 to 10, which leaves 16.
    const TPoint e = ToDevice(EllipseWidth, EllipseHeight), o = ToDevice(0, 0);
    d.Record(0x061C, TImpl::Words({e.Y - o.Y, e.X - o.X, b.Y, b.X, a.Y, a.X}));
}

void TWmfCanvas::DoPath(const TCanvasPath& Path, bool Fill, bool Stroke) {
    TImpl& d = *FImpl;
    const double sx = double(FScale.Viewport.cx) / FScale.Window.cx,
                 sy = double(FScale.Viewport.cy) / FScale.Window.cy;
    // The format's polygons have straight sides only, so the path is flattened once and both the
    // filling and the outline use the same points.
    const TMfFigures flat = MfFlattenPath(Path, FOrigin.X, FOrigin.Y, sx, sy);
    const auto& figures = flat.Points;
    const auto& closed = flat.Closed;
    // One width has to serve both directions, so the pen takes the geometric mean of the scales: 2
    // across and 8 down give 4.
    const double penScale = std::sqrt(sx * sy);
    if (Fill) {
        TWmfTools::Prepare(*this, d, FClip, *Pen(), *Brush(), false, true, penScale);
        const int mode = Path.Winding ? 2 : 1;
        // The mode is written only when it changes. This has to follow Prepare, which resets
        // FillMode to 0 when a clip change takes the recorded mode away.
        if (d.FillMode != mode) d.Record(0x0106, TImpl::Words({mode})), d.FillMode = mode;
        std::string counts, points;
        int figuresUsed = 0;
        for (const auto& figure : figures) {
            // Skipped figures are left out of counts, points and figuresUsed alike, as a reader
            // finds the points by those numbers. Figures of 4 and 3 points give 2, then 4, 3, then
            // seven points.
            if (figure.size() < 2) continue;
            counts += TImpl::Words({int(figure.size())});
            for (const TMfPoint& p : figure)
                points += TImpl::Words({Short(p.X), Short(p.Y)});
            ++figuresUsed;
        }
        if (figuresUsed) d.Record(0x0538, TImpl::Words({figuresUsed}) + counts + points);
    }
    // Stroked after the filling, so the outline lies on top of it.
    if (Stroke) {
        TWmfTools::Prepare(*this, d, FClip, *Pen(), *Brush(), true, false, penScale);
        for (std::size_t f = 0; f < figures.size(); ++f) {
            std::vector<TMfPoint> line = figures[f];
            // A polyline does not close itself, so the first point is repeated at the end: a
            // closed triangle is written with four points.
            if (closed[f] && !line.empty()) line.push_back(line.front());
            if (line.size() < 2) continue;
            std::string points = TImpl::Words({int(line.size())});
            for (const TMfPoint& p : line)
                points += TImpl::Words({Short(p.X), Short(p.Y)});
            d.Record(0x0325, points);
        }
    }
}

void TWmfCanvas::DoText(int X, int Y, std::u16string_view Text, const int* Advances, const TRect* Clip) {
    TImpl& d = *FImpl;
    // Text needs neither pen nor brush, but the call brings the clip up to date and fills the
    // first two object slots before the font takes the third.
    TWmfTools::Prepare(*this, d, FClip, *Pen(), *Brush(), false, false, 1);
    std::string bytes;
    const int charset = AnsiText(Text, bytes);
    const TFont& font = *Font();
    const double sy = double(FScale.Viewport.cy) / FScale.Window.cy;
    std::string params =
        TImpl::Words({-int(std::lround(font.PixelSize() * sy)), int(std::lround(font.Width() * sy)),
                      font.Orientation(), font.Orientation(), (font.Style() & fsBold) ? 700 : 400});
    params += char((font.Style() & fsItalic) ? 1 : 0);
    params += char((font.Style() & fsUnderline) ? 1 : 0);
    params += char((font.Style() & fsStrikeOut) ? 1 : 0);
    params += char(charset);
    params += std::string(4, '\0');
    // The face name field has 32 bytes; cutting at 31 leaves room for the closing zero.
    std::string name = font.Name().substr(0, 31);
    name.resize(32, '\0');
    params += name;
    d.Use(d.Font, d.FontSelected, FontSlot, 0x02FB, params);
    d.Record(0x0209, TImpl::Colour(font.Color()));
    // The brush's colour is laid behind upright text only; turned text is drawn without a
    // background.
    const bool opaque = Brush()->Style() != TBrushStyle::bsClear && font.Orientation() == 0;
    if (opaque) d.Record(0x0201, TImpl::Colour(Brush()->Color()));
    d.Record(0x0102, TImpl::Words({opaque ? 2 : 1}));
    const TPoint at = ToDevice(X, Y);
    const double sx = double(FScale.Viewport.cx) / FScale.Window.cx;
    std::string record = TImpl::Words({at.Y, at.X, int(bytes.size()), Clip ? 4 : 0});
    if (Clip) {
        const TPoint a = ToDevice(Clip->Left, Clip->Top), b = ToDevice(Clip->Right, Clip->Bottom);
        record += TImpl::Words({a.X, a.Y, b.X, b.Y});
    }
    record += bytes;
    // The advances that follow are 16-bit words, so an odd number of characters is padded; the
    // count in the record stays without the padding.
    if (bytes.size() % 2) record += '\0';
    // Each character's advance, summed where a character took two units.
    for (int step : MfAdvanceSteps(Advances, Text.size(), sx))
        record += TImpl::Words({step});
    d.Record(0x0a32, record);
}

void TWmfCanvas::DoCharAdvances(std::u16string_view Text, int* Advances) {
    // The measuring side is given this canvas before each question, as the font may have changed
    // since the last one.
    FImpl->Measure.MeasureAs(*this);
    FImpl->Measure.CharAdvances(Text, Advances);
}

TTextMetric TWmfCanvas::DoTextMetrics() {
    FImpl->Measure.MeasureAs(*this);
    return FImpl->Measure.TextMetrics();
}

void TWmfCanvas::DoDrawBitmap(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor) {
    TImpl& d = *FImpl;
    TWmfTools::Prepare(*this, d, FClip, *Pen(), *Brush(), false, false, 1);
    // What is clear shows white: the format has no opacity.
    TMfDib bitmap;
    // A bitmap that yields no device-independent form leaves no record of its own.
    if (!MfDib(*Bitmap, Source, bitmap)) return;
    const int w = bitmap.Width, h = bitmap.Height;
    const std::string dib = bitmap.Header + bitmap.Bits;
    const TPoint a = ToDevice(Dest.Left, Dest.Top), b = ToDevice(Dest.Right, Dest.Bottom);
    std::string params;
    TImpl::MfPut(params, 0x00CC0020, 4);
    // The source offset is 0, 0 because MfDib was already given Source; the target is written as
    // height, width, top, left.
    params += TImpl::Words({0, h, w, 0, 0, b.Y - a.Y, b.X - a.X, a.Y, a.X});
    d.Record(0x0f43, params + dib);
}

void TWmfCanvas::DoFocusRect(const TRect&) {
    // A focus rectangle belongs to a screen, not to a picture.
}
