// Records a canvas's drawing as enhanced metafile records: the pen, brush
// and font written when they change, the clip as a saved state of its own,
// paths as polygons of 32-bit points, text as UTF-16 with its advances, and
// bitmaps as device-independent ones.
#include "platform/canvas/EmfCanvas.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/canvas/MetafileRecorder_p.h"
#include "platform/canvas/QtCanvas.h"

namespace {

// Object handles: 0 is the metafile's own.
constexpr uint32_t PenHandle = 1, BrushHandle = 2, FontHandle = 3, Handles = 4;
// An inch is 25.4 mm, or 2540 units of 0.01 mm. Finish needs it to state the picture's physical
// size.
constexpr int EmfFrameOneHundredthsPerInch = 2540;

// These numbers go into the file as the first four bytes of a record, so the metafile format fixes
// them; their order here has no meaning.
enum : uint32_t {
    EmrHeader = 1,
    EmrPolyPolygon = 8,
    EmrEof = 14,
    EmrSetBkMode = 18,
    EmrSetPolyFillMode = 19,
    EmrSetTextColor = 24,
    EmrSetBkColor = 25,
    EmrMoveToEx = 27,
    EmrIntersectClipRect = 30,
    EmrSaveDc = 33,
    EmrRestoreDc = 34,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrushIndirect = 39,
    EmrDeleteObject = 40,
    EmrEllipse = 42,
    EmrRectangle = 43,
    EmrRoundRect = 44,
    EmrLineTo = 54,
    EmrPolyPolyline = 7,
    EmrStretchDiBits = 81,
    EmrExtCreateFontIndirectW = 82,
    EmrExtTextOutW = 84,
};

// Rounds to the nearest whole unit, halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and
// infinities become 0, and the rest is held within 1e8 either way, which fits 32 bits, so the cast
// cannot overflow.
int32_t Long(double V) {
    constexpr double Far = 1e8;
    return int32_t(std::lround(std::isfinite(V) ? std::clamp(V, -Far, Far) : 0));
}

// Appends the low Bytes bytes of V, lowest first: 0x1234 with Bytes 2 adds 34 and then 12.
void Put(std::string& S, uint32_t V, int Bytes = 4) {
    for (int i = 0; i < Bytes; ++i)
        S += char(V >> (8 * i));
}

// Negative values go out in two's complement, so -1 becomes four FF bytes.
std::string Longs(std::initializer_list<int32_t> Values) {
    std::string s;
    for (int32_t v : Values)
        Put(s, uint32_t(v));
    return s;
}

// Resolved when recorded: a system colour changed later leaves the records already written as they
// are. TColor has red in its low byte, as the records do, so no bytes are swapped.
uint32_t Colour(TColor C) {
    return ColorToRGB(C) & 0xFFFFFF;
}

} // namespace

// Holds the records so far together with the state they leave in force (objects, clip, fill mode),
// so that a primitive can write just what differs from it.
struct TEmfCanvas::TImpl : TMfRecording {
    using TMfRecording::TMfRecording;
    // Counts what went through Record; Finish adds the header and the end record, which do not.
    uint32_t Count = 0;

    // A record is its type, its size and its parameters. The size includes the 8 bytes of the
    // first two and must be a multiple of 4, so 5 bytes of parameters are padded to 8 and the size
    // says 16.
    void Record(uint32_t Type, const std::string& Params) {
        std::string body = Params;
        body.resize((body.size() + 3) & ~std::size_t(3), '\0');
        Put(Records, Type);
        Put(Records, uint32_t(8 + body.size()));
        Records += body;
        ++Count;
    }
    // Replaces the object of Handle by one made with Type and Params,
    // unless it is that one already.
    void Use(std::string& Current, bool& Selected, uint32_t Handle, uint32_t Type,
             const std::string& Params) {
        // The type is part of the key, so equal parameters of two record types do not pass for one
        // object. The handle number is used again, hence the order: delete the old object, make
        // the new one, then select it.
        const TMfObjectSteps steps = MfSelectObject(Current, Selected, std::to_string(Type) + Params);
        if (steps.Delete) Record(EmrDeleteObject, Longs({int32_t(Handle)}));
        if (steps.Make) Record(Type, Longs({int32_t(Handle)}) + Params);
        if (steps.Select) Record(EmrSelectObject, Longs({int32_t(Handle)}));
    }
    static std::string Bounds(const std::vector<TMfPoint>& Points) {
        // The box starts inside out, so the first point sets all four sides. Without points the
        // result is 0, 0, -1, -1, a box whose right lies before its left.
        double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
        for (const TMfPoint& p : Points)
            l = std::min(l, p.X), t = std::min(t, p.Y), r = std::max(r, p.X), b = std::max(b, p.Y);
        return Points.empty() ? Longs({0, 0, -1, -1}) : Longs({Long(l), Long(t), Long(r), Long(b)});
    }
};

TEmfCanvas::TEmfCanvas(int Width, int Height, int PixelsPerInch)
    : TCanvas(PixelsPerInch), FImpl(std::make_unique<TImpl>(Width, Height, PixelsPerInch)) {
    // Background mode 1 leaves what is behind text untouched; DoText sets the mode again for each
    // text.
    FImpl->Record(EmrSetBkMode, Longs({1}));
}

TEmfCanvas::~TEmfCanvas() = default;

std::vector<uint8_t> TEmfCanvas::Finish() {
    TImpl& d = *FImpl;
    // A clip still in force lives in a saved state; this pairs that save with its restore. -1
    // names the state saved last.
    if (d.ClipSaved) d.Record(EmrRestoreDc, Longs({-1}));
    d.ClipSaved = false;
    std::string body = d.Records;
    // Five values of 4 bytes make 20, the size given second and repeated at the end. This goes to
    // the copy of the records and past Count.
    Put(body, EmrEof), Put(body, 20), Put(body, 0), Put(body, 16), Put(body, 20);
    // The reference device: Inch units an inch exactly, so that the frame
    // in 0.01 mm and the records' units agree.
    constexpr int32_t HeaderSize = 108;
    // The header is made last because it states the file's size and number of records. Its fields
    // must add up to HeaderSize, so a field added or removed changes that constant too.
    std::string h;
    Put(h, EmrHeader), Put(h, HeaderSize);
    // These bounds include their last column and row, hence the 1 taken off.
    h += Longs({0, 0, d.Width - 1, d.Height - 1});
    // A width of 600 at 300 units an inch gives 5080, or 50.8 mm. Multiplying as double keeps a
    // large picture from overflowing int.
    h += Longs({0, 0, int32_t(std::lround(double(d.Width) * EmfFrameOneHundredthsPerInch / d.Inch)),
                int32_t(std::lround(double(d.Height) * EmfFrameOneHundredthsPerInch / d.Inch))});
    Put(h, 0x464D4520), Put(h, 0x10000), Put(h, uint32_t(HeaderSize + body.size())), Put(h, d.Count + 2);
    Put(h, Handles, 2), Put(h, 0, 2), Put(h, 0), Put(h, 0), Put(h, 0);
    // Ten inches are 254 mm, so a device of Inch * 10 pixels over 254 mm has exactly Inch pixels
    // an inch, with no rounding. The same size follows below in micrometres, 254000.
    h += Longs({d.Inch * 10, d.Inch * 10, 254, 254});
    Put(h, 0), Put(h, 0), Put(h, 0);
    h += Longs({254000, 254000});
    h += body;
    return std::vector<uint8_t>(h.begin(), h.end());
}

// The canvas's state in the records before a primitive: the clip, the pen
// (a null one unless Stroke) and the brush (a null one unless Fill).
void TEmfCanvas::Prepare(bool Stroke, bool Fill) {
    TImpl& d = *FImpl;
    // A clip record can only narrow the clip in force, so a new clip first restores the state from
    // before the old one, then saves again and intersects.
    if (FClip != d.Clip) {
        if (d.ClipSaved) d.Record(EmrRestoreDc, Longs({-1}));
        d.ClipSaved = false;
        // A restore also brings back the objects and fill mode selected before the save, so they
        // count as unselected here. Fill mode 0 equals neither mode DoPath uses and makes it write
        // the next one.
        d.PenSelected = d.BrushSelected = d.FontSelected = false;
        d.FillMode = 0;
        if (FClip) {
            d.Record(EmrSaveDc, "");
            // FClip is in device pixels already and must not pass through ToDevice.
            d.Record(EmrIntersectClipRect, Longs({FClip->Left, FClip->Top, FClip->Right, FClip->Bottom}));
            d.ClipSaved = true;
        }
        d.Clip = FClip;
    }
    const TPen& pen = *Pen();
    const int style = MfPenStyle(pen, Stroke);
    // A pen has one width but the scale has two directions, so their geometric mean is taken:
    // twice as wide and half as high gives 1.
    const double scale =
        std::sqrt(double(FScale.Viewport.cx) / FScale.Window.cx * FScale.Viewport.cy / FScale.Window.cy);
    // Width 0 is the thinnest line of the device at whatever scale; a pen 3 wide at scale 2
    // becomes 6.
    const int width = pen.Width() <= 1 ? 0 : int(std::lround(pen.Width() * scale));
    d.Use(d.Pen, d.PenSelected, PenHandle, EmrCreatePen,
          Longs({style, width, 0, int32_t(Colour(pen.Color()))}));
    const TBrush& brush = *Brush();
    int brushStyle = 0, hatch = 0;
    MfBrushStyle(brush, Fill, brushStyle, hatch);
    d.Use(d.Brush, d.BrushSelected, BrushHandle, EmrCreateBrushIndirect,
          Longs({brushStyle, int32_t(Colour(brush.Color())), hatch}));
}

// The move sets the current position from which the line record starts. That record leaves out its
// end point, as TCanvas::LineTo promises.
void TEmfCanvas::DoLine(TPoint A, TPoint B) {
    Prepare(true, false);
    const TPoint a = ToDevice(A.X, A.Y), b = ToDevice(B.X, B.Y);
    FImpl->Record(EmrMoveToEx, Longs({a.X, a.Y}));
    FImpl->Record(EmrLineTo, Longs({b.X, b.Y}));
}

// A rectangle from 0 to 10 is written as 0 to 11 and fills columns 0 to 9.
void TEmfCanvas::DoFillRect(const TRect& R) {
    Prepare(false, true);
    const TPoint a = ToDevice(R.Left, R.Top), b = ToDevice(R.Right, R.Bottom);
    // Without a pen the right and bottom edges are left out: one more.
    FImpl->Record(EmrRectangle, Longs({a.X, a.Y, b.X + 1, b.Y + 1}));
}

// With a pen the record's right and bottom edges lie outside, as in TRect, so nothing is added: 0
// to 10 draws its outline in columns 0 and 9.
void TEmfCanvas::DoRectangle(const TRect& R) {
    Prepare(true, true);
    const TPoint a = ToDevice(R.Left, R.Top), b = ToDevice(R.Right, R.Bottom);
    FImpl->Record(EmrRectangle, Longs({a.X, a.Y, b.X, b.Y}));
}

void TEmfCanvas::DoEllipse(const TRect& R) {
    Prepare(true, true);
    const TPoint a = ToDevice(R.Left, R.Top), b = ToDevice(R.Right, R.Bottom);
    FImpl->Record(EmrEllipse, Longs({a.X, a.Y, b.X, b.Y}));
}

void TEmfCanvas::DoRoundRect(const TRect& R, int EllipseWidth, int EllipseHeight) {
    Prepare(true, true);
    const TPoint a = ToDevice(R.Left, R.Top), b = ToDevice(R.Right, R.Bottom);
    // ToDevice adds the origin, but the ellipse's size is a length. Taking off the device position
    // of 0, 0 leaves the scale alone: 8 at scale 2 with origin 30 is 46 - 30 = 16.
    const TPoint e = ToDevice(EllipseWidth, EllipseHeight), o = ToDevice(0, 0);
    FImpl->Record(EmrRoundRect, Longs({a.X, a.Y, b.X, b.Y, e.X - o.X, e.Y - o.Y}));
}

// Curves become straight pieces once, for the fill and the outline alike; the fill is recorded
// first so that the outline lies over it.
void TEmfCanvas::DoPath(const TCanvasPath& Path, bool Fill, bool Stroke) {
    TImpl& d = *FImpl;
    const double sx = double(FScale.Viewport.cx) / FScale.Window.cx,
                 sy = double(FScale.Viewport.cy) / FScale.Window.cy;
    // Origin and scale go in here, so the points come out in device units and are recorded without
    // ToDevice.
    const TMfFigures flat = MfFlattenPath(Path, FOrigin.X, FOrigin.Y, sx, sy);
    const auto& figures = flat.Points;
    const auto& closed = flat.Closed;
    // Figures of points, each as many as their count says.
    auto record = [&](uint32_t Type, const std::vector<std::vector<TMfPoint>>& Figures) {
        // The record wants all the counts before the first point, so both are gathered apart in
        // one pass and joined at the end.
        std::vector<TMfPoint> all;
        std::string counts, points;
        for (const auto& figure : Figures) {
            Put(counts, uint32_t(figure.size()));
            for (const TMfPoint& p : figure)
                points += Longs({Long(p.X), Long(p.Y)}), all.push_back(p);
        }
        if (!Figures.empty())
            d.Record(Type, TImpl::Bounds(all) + Longs({int32_t(Figures.size()), int32_t(all.size())}) +
                               counts + points);
    };
    if (Fill) {
        // Prepare comes before the test of the fill mode, because a changed clip resets the mode
        // remembered.
        Prepare(false, true);
        const int mode = Path.Winding ? 2 : 1;
        if (d.FillMode != mode) d.Record(EmrSetPolyFillMode, Longs({mode})), d.FillMode = mode;
        std::vector<std::vector<TMfPoint>> shapes;
        // A polygon record closes its figures itself, so the closed flags do not matter for
        // filling.
        for (const auto& figure : figures)
            if (figure.size() >= 2) shapes.push_back(figure);
        record(EmrPolyPolygon, shapes);
    }
    if (Stroke) {
        Prepare(true, false);
        std::vector<std::vector<TMfPoint>> lines;
        for (std::size_t f = 0; f < figures.size(); ++f) {
            std::vector<TMfPoint> line = figures[f];
            // A polyline does not close itself: a closed triangle of three points is written with
            // four. A closed figure of one point becomes two equal points and is kept, while an
            // open one is dropped.
            if (closed[f] && !line.empty()) line.push_back(line.front());
            if (line.size() >= 2) lines.push_back(std::move(line));
        }
        record(EmrPolyPolyline, lines);
    }
}

void TEmfCanvas::DoText(int X, int Y, std::u16string_view Text, const int* Advances, const TRect* Clip) {
    TImpl& d = *FImpl;
    Prepare(false, false);
    const TFont& font = *Font();
    const double sx = double(FScale.Viewport.cx) / FScale.Window.cx,
                 sy = double(FScale.Viewport.cy) / FScale.Window.cy;
    // A negative height means the character height without the internal leading, which is what
    // PixelSize gives. The angle stands twice, for the line of text and for its characters.
    std::string logFont =
        Longs({-int32_t(std::lround(font.PixelSize() * sy)), int32_t(std::lround(font.Width() * sy)),
               font.Orientation(), font.Orientation(), (font.Style() & fsBold) ? 700 : 400});
    logFont += char((font.Style() & fsItalic) ? 1 : 0);
    logFont += char((font.Style() & fsUnderline) ? 1 : 0);
    logFont += char((font.Style() & fsStrikeOut) ? 1 : 0);
    logFont += char(1); // the default character set: the text is UTF-16
    logFont += std::string(4, '\0');
    const std::u16string name = AnsiToWide(font.Name());
    // The name field has a fixed 32 units. At most 31 come from the name, so the last is always
    // the terminating zero and a longer name is cut.
    for (std::size_t i = 0; i < 32; ++i)
        Put(logFont, i < name.size() && i < 31 ? name[i] : 0, 2);
    d.Use(d.Font, d.FontSelected, FontHandle, EmrExtCreateFontIndirectW, logFont);
    d.Record(EmrSetTextColor, Longs({int32_t(Colour(font.Color()))}));
    // Text fills its background with the brush colour unless the brush is clear or the text is
    // turned.
    const bool opaque = Brush()->Style() != TBrushStyle::bsClear && font.Orientation() == 0;
    if (opaque) d.Record(EmrSetBkColor, Longs({int32_t(Colour(Brush()->Color()))}));
    d.Record(EmrSetBkMode, Longs({opaque ? 2 : 1}));
    const TPoint at = ToDevice(X, Y);
    TRect box{0, 0, -1, -1};
    if (Clip) {
        const TPoint a = ToDevice(Clip->Left, Clip->Top), b = ToDevice(Clip->Right, Clip->Bottom);
        box = TRect{a.X, a.Y, b.X, b.Y};
    }
    std::string units;
    for (char16_t c : Text)
        Put(units, c, 2);
    // The advances must begin on a multiple of 4: three characters take 6 bytes, are padded to 8,
    // and the advances start at 76 + 8 = 84.
    units.resize((units.size() + 3) & ~std::size_t(3), '\0');
    // Offsets count from the record's start: 8 bytes of type and size and the 17 values below make
    // 76. A value added there moves it.
    constexpr int32_t StringAt = 76;
    std::string record =
        Longs({0, 0, -1, -1, 1, 0, 0, at.X, at.Y, int32_t(Text.size()), StringAt, Clip ? 4 : 0, box.Left,
               box.Top, box.Right, box.Bottom, int32_t(StringAt + units.size())});
    record += units;
    // Each character's advance, rounded where its sum falls.
    for (int step : MfAdvanceSteps(Advances, Text.size(), sx))
        Put(record, uint32_t(step));
    d.Record(EmrExtTextOutW, record);
}

// MeasureAs runs before each measurement, as nothing here notes whether the canvas has changed
// since the last one.
void TEmfCanvas::DoCharAdvances(std::u16string_view Text, int* Advances) {
    FImpl->Measure.MeasureAs(*this);
    FImpl->Measure.CharAdvances(Text, Advances);
}

TTextMetric TEmfCanvas::DoTextMetrics() {
    FImpl->Measure.MeasureAs(*this);
    return FImpl->Measure.TextMetrics();
}

// The transparent colour is not used. When MfDib gives no bitmap, no picture record is written,
// though Prepare may already have recorded a new clip.
void TEmfCanvas::DoDrawBitmap(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor) {
    Prepare(false, false);
    // What is clear shows white, as in the Windows metafiles we write.
    TMfDib dib;
    if (!MfDib(*Bitmap, Source, dib)) return;
    const int w = dib.Width, h = dib.Height;
    const std::string& bmi = dib.Header;
    const std::string& bits = dib.Bits;
    const TPoint a = ToDevice(Dest.Left, Dest.Top), b = ToDevice(Dest.Right, Dest.Bottom);
    // 8 bytes of type and size and the 18 values below make 80; the bitmap's header starts there
    // and its bits follow directly.
    constexpr int32_t BmiAt = 80;
    // The bounds include their last pixel, hence b.X - 1 and b.Y - 1, while the destination size
    // at the end is the plain difference.
    const std::string record = Longs({a.X, a.Y, b.X - 1, b.Y - 1, a.X, a.Y, 0, 0, w, h, BmiAt,
                                      int32_t(bmi.size()), int32_t(BmiAt + bmi.size()), int32_t(bits.size()),
                                      0, int32_t(0x00CC0020), b.X - a.X, b.Y - a.Y}) +
                               bmi + bits;
    FImpl->Record(EmrStretchDiBits, record);
}

void TEmfCanvas::DoFocusRect(const TRect&) {
    // A focus rectangle belongs to a screen, not to a picture.
}
