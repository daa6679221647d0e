// What the metafile sources share: reading little-endian numbers, and the
// player with its device context, object table, mapping and clip, whose
// records of either kind are spread over a source each.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas/Metafile.h"

inline uint32_t MfLE16(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8;
}
inline uint32_t MfLE32(const uint8_t* P) {
    return MfLE16(P) | MfLE16(P + 2) << 16;
}
inline int MfI16(const uint8_t* P) {
    return int16_t(MfLE16(P));
}
inline int32_t MfI32(const uint8_t* P) {
    return int32_t(MfLE32(P));
}
inline void MfPutLE16(uint8_t* P, uint16_t V) {
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}
inline void MfPutLE32(uint8_t* P, uint32_t V) {
    MfPutLE16(P, uint16_t(V));
    MfPutLE16(P + 2, uint16_t(V >> 16));
}

// Text options: the text is a face's glyph numbers.
inline constexpr int EtoGlyphIndex = 0x10;

// What the player reads of a bitmap's information header.
struct TMfDibHeader {
    int64_t Width = 0;
    int64_t Height = 0; // negative for rows stored from the top
    uint32_t BitCount = 0;
    uint32_t Compression = 0;
    int64_t Rows() const { return Height < 0 ? -Height : Height; }
    // Rows as they are stored, not compressed.
    bool Plain() const { return Compression == 0 || Compression == 3 || Compression == 6; }
};
// The header of the information block Bmi; false when it cannot be read or
// its sides pass those the player draws.
bool MfReadDibHeader(const uint8_t* Bmi, std::size_t BmiSize, TMfDibHeader& Header);
// Whether BitsSize bytes hold enough of the bitmap for the player to draw
// it: far fewer than the header says is damage, not a picture.
bool MfDibBitsSuffice(const TMfDibHeader& Header, std::size_t BitsSize);

// One record's bytes, read only inside them: a read past the end gives 0.
class TMfRecord {
public:
    TMfRecord(const uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
    std::size_t Size() const { return FSize; }
    const uint8_t* Data() const { return FData; }
    bool Has(std::size_t Offset, std::size_t Bytes) const {
        return Offset <= FSize && Bytes <= FSize - Offset;
    }
    uint32_t U16(std::size_t At) const { return Has(At, 2) ? MfLE16(FData + At) : 0; }
    int I16(std::size_t At) const { return Has(At, 2) ? MfI16(FData + At) : 0; }
    uint32_t U32(std::size_t At) const { return Has(At, 4) ? MfLE32(FData + At) : 0; }
    int32_t I32(std::size_t At) const { return Has(At, 4) ? MfI32(FData + At) : 0; }
    float F32(std::size_t At) const;
    uint8_t U8(std::size_t At) const { return At < FSize ? FData[At] : 0; }

private:
    const uint8_t* FData;
    std::size_t FSize;
};

// A device coordinate pair of the player.
struct TMfPoint {
    double X = 0, Y = 0;
};

// An affine map: x' = x M11 + y M21 + Dx, y' = x M12 + y M22 + Dy.
struct TMfTransform {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    TMfPoint Apply(double X, double Y) const { return {X * M11 + Y * M21 + Dx, X * M12 + Y * M22 + Dy}; }
    // This map, then Next.
    TMfTransform Then(const TMfTransform& Next) const;
    bool Identity() const { return M11 == 1 && M12 == 0 && M21 == 0 && M22 == 1 && Dx == 0 && Dy == 0; }
};

// A clip region as GDI keeps one: rectangles that do not overlap, in the
// canvas's coordinates; none means no clip.
struct TMfRegion {
    std::vector<TRect> Rects;
    static TMfRegion Intersect(const TMfRegion& A, const TMfRegion& B);
    static TMfRegion Subtract(const TMfRegion& A, const TMfRegion& B);
    static TMfRegion Unite(const TMfRegion& A, const TMfRegion& B);
    // The area Path fills, in bands of rows as few as the pieces allow.
    static TMfRegion FromPath(const TCanvasPath& Path, bool Winding);
    // When the pieces grow too many, their bounds instead.
    void Limit();
};

// Glyphs of a glyph-number text that no character draws, drawn as their
// outlines: where each starts after the text's start (logical units), and
// the room of those before the first character.
struct TMfGlyphOutlines {
    double Lead = 0;
    std::vector<std::pair<double, uint32_t>> Glyphs;
};

// The objects a metafile creates and selects.
struct TMfPen {
    int Style = 0;    // PS_ value with the geometric bits
    double Width = 0; // logical units
    TColor Color = clBlack;
};
struct TMfBrush {
    int Style = 0; // BS_ value
    int Hatch = 0;
    TColor Color = clWhite;
    std::shared_ptr<TBitmap> Pattern;
};
struct TMfFont {
    int Height = -12, Width = 0, Escapement = 0, Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    int Charset = 1;
    AnsiString Name = "Arial";
    std::u16string WideName;
};
struct TMfObject {
    enum class TKind { None, Pen, Brush, Font, Palette, Region } Kind = TKind::None;
    TMfPen Pen;
    TMfBrush Brush;
    TMfFont Font;
    TMfRegion Region; // logical rectangles of a Windows metafile's region
};

// Everything SaveDC keeps.
struct TMfState {
    TMfPen Pen;
    TMfBrush Brush;
    TMfFont Font;
    TColor TextColor = clBlack, BackColor = clWhite;
    bool Opaque = true;
    int TextAlign = 0;
    int PolyFill = 1;
    int MapMode = mmText;
    TMfPoint WindowOrg, WindowExt{1, 1}, ViewportOrg, ViewportExt{1, 1};
    TMfTransform World;
    std::optional<TMfRegion> Clip;
    TMfPoint Position;
    bool Clockwise = false;
};

class TMetafilePlayer {
public:
    TMetafilePlayer(const TMetafile& Metafile, TCanvas& Canvas, const TRect& Dest, TPictureKeep* Keep);
    // Plays every record; a record that cannot be played is passed over.
    void Run();

    // ---- Windows metafile records (MetafileWmf.cpp)
    void PlayWmf(uint32_t Function, const TMfRecord& R);
    // ---- enhanced metafile records (MetafileEmf.cpp)
    void PlayEmf(uint32_t Type, const TMfRecord& R);

    // ---- shared by both (MetafilePlayer.cpp)
    // A logical point in the canvas's coordinates.
    TMfPoint Map(double X, double Y) const;
    // Logical lengths along each axis in the canvas's units.
    double ScaleX() const;
    double ScaleY() const;
    // The device-to-canvas part alone (enhanced metafiles' regions are in
    // device units).
    TMfPoint MapDevice(double X, double Y) const;
    void SetMapMode(int Mode);

    // Shapes in logical coordinates, drawn or added to the open path.
    void MoveTo(double X, double Y);
    void LineTo(double X, double Y);
    void Polyline(const std::vector<TMfPoint>& Points, bool FromPosition);
    void PolyBezier(const std::vector<TMfPoint>& Points, bool FromPosition);
    // Figures of Points, Counts points each, closed and filled.
    void PolyPolygon(const std::vector<TMfPoint>& Points, const std::vector<uint32_t>& Counts);
    void PolyPolyline(const std::vector<TMfPoint>& Points, const std::vector<uint32_t>& Counts);
    void Rectangle(double L, double T, double R, double B);
    void RoundRect(double L, double T, double R, double B, double W, double H);
    void Ellipse(double L, double T, double R, double B);
    enum class TArcKind { Arc, Chord, Pie, ArcTo };
    void Arc(TArcKind Kind, double L, double T, double R, double B, double XS, double YS, double XE,
             double YE);
    void AngleArc(double X, double Y, double Radius, double Start, double Sweep);
    // A rectangle filled with a brush, without the pen.
    void FillLogicalRect(double L, double T, double R, double B, const TMfBrush& Brush);
    // Text at a logical point: its units, their advances (logical, may be
    // empty), options and the option rectangle (logical).
    void Text(double X, double Y, const std::u16string& Text, const std::vector<double>& Advances,
              int Options, const double* OptionRect, const TMfGlyphOutlines* Outlines = nullptr);
    // A bitmap's part drawn into a logical rectangle; Rop is the raster
    // operation.
    void Bitmap(const uint8_t* Bmi, std::size_t BmiSize, const uint8_t* Bits, std::size_t BitsSize, double XD,
                double YD, double WD, double HD, double XS, double YS, double WS, double HS, uint32_t Rop,
                bool Alpha = false);
    // The characters the glyphs of the selected face draw (MetafileGlyphs.cpp),
    // Advances cut to them, and the glyphs no character draws into
    // Outlines; nothing when the face is not installed.
    std::u16string GlyphText(const std::vector<uint32_t>& Glyphs, std::vector<double>& Advances,
                             TMfGlyphOutlines& Outlines);
    // The outline of Glyph of the selected face, Em canvas units high, its
    // baseline's start at X, Y and turned by Angle (radians, counter-
    // clockwise); empty when the face is not installed.
    TCanvasPath GlyphOutline(uint32_t Glyph, double Em, double X, double Y, double Angle) const;
    // The colours of ANSI text in the font's character set.
    std::u16string DecodeAnsi(const uint8_t* Text, std::size_t Size) const;

    // Paths of enhanced metafiles.
    void BeginPath();
    void EndPath() { FPathOpen = false; }
    void CloseFigure();
    void DrawOpenPath(bool Fill, bool Stroke);
    void ClipToPath(int Mode);
    // The region Path fills, banded once for what keeps it.
    TMfRegion PathRegion(const TCanvasPath& Path, bool Winding);
    // Clip operations; Rect in the canvas's coordinates.
    void CombineClip(const TMfRegion& Region, int Mode);
    void IntersectClipLogical(double L, double T, double R, double B);
    void ExcludeClipLogical(double L, double T, double R, double B);

    void SaveDC();
    void RestoreDC(int Which);

    // The object table: Windows metafiles fill the first free slot.
    std::vector<TMfObject> Objects;
    int AddObject(TMfObject Object);
    void DeleteObject(std::size_t Index);
    void SelectObject(const TMfObject& Object);
    void SelectStock(uint32_t Index);

    TMfState S;
    const TMetafile& M;
    // A device-independent bitmap as a canvas bitmap, of one bit or eight
    // a pixel as read unless Wide; nil when it cannot be read.
    static std::shared_ptr<TBitmap> ReadDib(const uint8_t* Bmi, std::size_t BmiSize, const uint8_t* Bits,
                                            std::size_t BitsSize, bool Alpha, bool Wide);
    // ReadDib of a record's bitmap, decoded once for what keeps it; a
    // brush's Pattern of 32 bits.
    std::shared_ptr<TBitmap> RecordDib(const uint8_t* Bmi, std::size_t BmiSize, const uint8_t* Bits,
                                       std::size_t BitsSize, bool Alpha, bool Pattern = false);
    // The most bytes ReadDib's bitmap takes; 0 for a header that cannot be
    // read.
    static int64_t DibCost(const uint8_t* Bmi, std::size_t BmiSize, const uint8_t* Bits, std::size_t BitsSize,
                           bool Wide);

private:
    // Records of one kind each, false for a record of another kind.
    // ---- Windows metafile records (MetafileWmf.cpp)
    bool WmfState(uint32_t Function, const TMfRecord& R);
    bool WmfClip(uint32_t Function, const TMfRecord& R);
    bool WmfShape(uint32_t Function, const TMfRecord& R);
    bool WmfText(uint32_t Function, const TMfRecord& R);
    bool WmfObject(uint32_t Function, const TMfRecord& R);
    bool WmfBitmap(uint32_t Function, const TMfRecord& R);
    // ---- enhanced metafile records (MetafileEmf.cpp)
    bool EmfState(uint32_t Type, const TMfRecord& R);
    bool EmfClip(uint32_t Type, const TMfRecord& R);
    bool EmfPath(uint32_t Type, const TMfRecord& R);
    bool EmfPoly(uint32_t Type, const TMfRecord& R);
    bool EmfShape(uint32_t Type, const TMfRecord& R);
    bool EmfObject(uint32_t Type, const TMfRecord& R);
    bool EmfBitmap(uint32_t Type, const TMfRecord& R);
    bool EmfText(uint32_t Type, const TMfRecord& R);

    // ---- shared by both (MetafilePlayer.cpp)
    // Emits a shape in the canvas's coordinates, under the clip region.
    void Draw(const TCanvasPath& Path, bool Fill, bool Stroke);
    void Emit(const std::function<void()>& Paint);
    void ApplyPen(TCanvasPath& Path);
    void ApplyBrush();
    TMfPoint Current() const;
    void AddToPath(const TCanvasPath& Piece);

    // The place of Key, kept by the caller's keep within its store's
    // budget, else by this play's own; nil when neither has room. InRecords:
    // the key's bytes are the metafile's own.
    TPictureStore::THold Place(const TPictureKey& Key, int64_t Cost, bool InRecords);

    TCanvas& FCanvas;
    TRect FDest;
    TPictureKeep* FKeep;
    // What this play made and no keep of the caller's took.
    TPictureKeep FPlayKeep;
    // An open path collects shapes in the canvas's coordinates.
    bool FPathOpen = false;
    TCanvasPath FPath;
    std::vector<TMfState> FSaved;
    // No slot of Objects before this one is free.
    std::size_t FFreeFrom = 0;
    // Each face's characters by glyph, looked up once a play.
    std::map<std::u16string, std::vector<char16_t>> FGlyphCharacters;
    // Where logical device units of the file land: x * Kx + Ox.
    double FKx = 1, FKy = 1, FOx = 0, FOy = 0;
};
