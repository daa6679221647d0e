// The pictures documents hold: the graphic base, 24-bit bitmaps read from
// and written as BMP, JPEG pictures kept as their file data, the factory
// and hooks that make pictures by class name, and the readers of outside
// picture data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/canvas/Graphics.h"
#include "platform/canvas/PictureStore.h"
#include "platform/rtl/Streams.h"

class TRVBitmapImage;

// Pictures read from outside are refused beyond these: no side longer than
// a 16-bit coordinate, and no more pixels than a large photograph, so that
// a few malformed bytes cannot ask for gigabytes.
inline constexpr int RVMaxPictureSide = 32767;
inline constexpr int64_t RVMaxPicturePixels = int64_t(1) << 26;
// The memory a document's pictures may take to be drawn, all together:
// their decoded bitmaps (equal pictures' once), the bitmaps and clips their
// metafiles make, and metafiles drawn at the size they are shown. A picture
// past it is drawn as the frame of one that cannot be shown. Taken by each
// document when it first holds a picture.
extern int64_t RVDocumentPictureBudget;

// A picture of some format. Every picture can give its pixels as a bitmap,
// which is how it is drawn and how writers convert it.
class TRVGraphic : public TPersistent {
public:
    // The class name stored with the picture ("TBitmap", "TJPEGImage").
    virtual AnsiString GraphicClassName() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // The picture in its own file format.
    virtual void SaveToStream(TStream& Stream) const = 0;
    // Replaces the picture by the one in Data (its file format); malformed
    // data raises EInvalidGraphic and leaves the picture as it was.
    virtual void LoadFromBytes(const uint8_t* Data, std::size_t Size) = 0;
    // The rest of Stream, from its position.
    void LoadFromStream(TStream& Stream);
    void LoadFromFile(const AnsiString& FileName);
    virtual std::unique_ptr<TRVGraphic> Clone() const = 0;
    // The pixels as a 24-bit bitmap (a copy).
    virtual std::unique_ptr<TRVBitmapImage> ToBitmap() const = 0;
    // Drawing on a canvas; errors of a picture that cannot be decoded draw
    // nothing.
    void Draw(TCanvas& Canvas, int X, int Y) const { StretchDraw(Canvas, Bounds(X, Y, Width(), Height())); }
    virtual void StretchDraw(TCanvas& Canvas, const TRect& Dest) const;
    // Copies the Source rectangle of the picture to Dest, opaque.
    void DrawPart(TCanvas& Canvas, const TRect& Dest, const TRect& Source) const;
    // Whether some pixels may let what lies under the picture show.
    virtual bool MayBeTransparent() const { return false; }
    // The picture drawn on Back (clNone: white): what formats without
    // transparency take.
    virtual std::unique_ptr<TRVBitmapImage> ToBitmapOn(TColor Back) const;
    // The bitmap the picture is drawn through, made on first use and kept
    // in its place: its own, shared by its copies, or its document's, shared
    // by every picture of equal bytes there. Nil when the picture cannot be
    // decoded. A picture its document had no room for keeps none: each call
    // decodes it anew.
    std::shared_ptr<TBitmap> CanvasBitmap() const;
    // Moves the bitmap the picture is drawn through into Store, at the
    // place of the picture's bytes: one that an equal picture took there,
    // or a new one when the store's budget has room for it. False when it
    // has none: the picture then keeps nothing decoded.
    bool TakePlaceIn(const TPictureStore& Store);
    // Lets go of what the picture decoded, for a picture no document shows.
    void LeavePlace();

protected:
    // The colour drawn transparent, clNone for none.
    virtual TColor DrawnTransparentColor() const { return clNone; }
    // The bitmap the picture is drawn through; by default its pixels.
    virtual std::unique_ptr<TBitmap> MakeCanvasBitmap() const;
    // What the bitmap the picture is drawn through is kept by in a store
    // (the picture's own bytes, kept alive by Owner) and what it costs
    // before it is made; false for a picture not drawn through one.
    virtual bool CanvasKey(TPictureKey& Key, std::shared_ptr<const void>& Owner, int64_t& Cost) const;
    // After this picture took Source's data as its own: it is drawn through
    // Source's canvas bitmap, so a picture shown many times is converted
    // once (and a printed file holds it once).
    void ShareCanvasWith(const TRVGraphic& Source);
    void PictureChanged();
    // After PictureChanged: the bitmap to draw through, made from pixels
    // decoded anyway, so that the picture is not decoded again to be drawn.
    void KeepCanvasBitmap(std::unique_ptr<TBitmap> Bitmap);
    // The place of a picture read, its bitmap decoded by Decode, or taken
    // from a picture of equal bytes read before and still held; Decode's
    // errors pass on.
    static TPictureStore::THold ReadPlace(const TPictureKey& Key, std::shared_ptr<const void> Owner,
                                          const std::function<std::shared_ptr<TBitmap>()>& Decode);
    // After PictureChanged: the picture is drawn through Place's bitmap,
    // and holds it for pictures of equal bytes read later.
    void KeepReadPlace(TPictureStore::THold Place);

private:
    // Where the bitmap the picture is drawn through is kept; nil until it
    // is made, or for a picture its document had no room for (Unkept).
    mutable TPictureStore::THold FCanvas;
    mutable bool FUnkept = false;
    // Where it was decoded when read.
    TPictureStore::THold FRead;
};

// A bitmap of 24-bit pixels in the layout of a BMP file: rows from the
// bottom up, blue-green-red, each row padded to four bytes. Saving is a
// header and one block, so pictures are written at memory speed. Copies
// share the pixels until one of them changes its own.
class TRVBitmapImage : public TRVGraphic {
public:
    TRVBitmapImage() = default;
    TRVBitmapImage(int AWidth, int AHeight) { SetSize(AWidth, AHeight); }

    AnsiString GraphicClassName() const override { return "TBitmap"; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // New pixels are white; the old ones keep their place from the top left.
    void SetSize(int AWidth, int AHeight);
    // Bytes of one stored row, padding included.
    int RowBytes() const { return RowBytesFor(FWidth); }
    static int RowBytesFor(int Width) { return (Width * 3 + 3) & ~3; }
    // Row Y counted from the top: Width blue-green-red triples.
    uint8_t* ScanLine(int Y);
    const uint8_t* ScanLine(int Y) const;
    // The stored rows, bottom row first.
    const std::vector<uint8_t>& Bits() const;
    TColor Pixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);
    void Fill(TColor Color);

    // Transparency is kept by the bitmap itself, as the item's extra
    // properties expect.
    bool Transparent = false;
    TTransparentMode TransparentMode = TTransparentMode::tmAuto;
    TColor TransparentColorValue = clNone;
    bool MayBeTransparent() const override { return Transparent; }
    std::unique_ptr<TRVBitmapImage> ToBitmapOn(TColor Back) const override;

    void Assign(TPersistent* Source) override;
    // A BMP file: 14-byte file header, 40-byte information header, rows.
    void SaveToStream(TStream& Stream) const override;
    // The same without the file header: what RTF embeds.
    void SaveDibToStream(TStream& Stream) const;
    // The 40-byte information header of the two above.
    std::array<uint8_t, 40> DibHeader() const;
    void LoadFromBytes(const uint8_t* Data, std::size_t Size) override;
    std::unique_ptr<TRVGraphic> Clone() const override;
    std::unique_ptr<TRVBitmapImage> ToBitmap() const override;

    // Between this bitmap and the canvas layer's.
    void AssignFromCanvasBitmap(const TBitmap& Source);
    std::unique_ptr<TBitmap> ToCanvasBitmap() const;
    // Conversions to canvas bitmaps made in this process, all bitmaps
    // together: how a picture drawn many times is seen converted once.
    static uint64_t CanvasConversions();

protected:
    TColor DrawnTransparentColor() const override;
    bool CanvasKey(TPictureKey& Key, std::shared_ptr<const void>& Owner, int64_t& Cost) const override;

private:
    // The rows to change: this picture's alone from now on.
    std::vector<uint8_t>& OwnBits();
    int FWidth = 0;
    int FHeight = 0;
    std::shared_ptr<std::vector<uint8_t>> FBits;
};

// A JPEG picture, kept as the file it came from (shared by its copies);
// its size is read when it is loaded and its pixels are decoded when they
// are needed.
class TRVJpegImage : public TRVGraphic {
public:
    AnsiString GraphicClassName() const override { return "TJPEGImage"; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    const std::vector<uint8_t>& Data() const;

    void Assign(TPersistent* Source) override;
    void SaveToStream(TStream& Stream) const override;
    // Decodes the whole picture once, so data that would not decode is
    // refused here rather than when it is drawn.
    void LoadFromBytes(const uint8_t* Data, std::size_t Size) override;
    std::unique_ptr<TRVGraphic> Clone() const override;
    std::unique_ptr<TRVBitmapImage> ToBitmap() const override;
    // Replaces the picture by Bitmap compressed at Quality (1..100).
    void CompressFrom(const TRVBitmapImage& Bitmap, int Quality);

protected:
    bool CanvasKey(TPictureKey& Key, std::shared_ptr<const void>& Owner, int64_t& Cost) const override;

private:
    std::shared_ptr<const std::vector<uint8_t>> FData;
    int FWidth = 0;
    int FHeight = 0;
};

// A PNG picture, kept as the file it came from (shared by its copies); its
// pixels are decoded when they are needed, with the opacity of each, which
// drawing keeps.
class TRVPngImage : public TRVGraphic {
public:
    AnsiString GraphicClassName() const override { return "TPngImage"; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    const std::vector<uint8_t>& Data() const;

    void Assign(TPersistent* Source) override;
    void SaveToStream(TStream& Stream) const override;
    // Decodes the whole picture once, so data that would not decode is
    // refused here rather than when it is drawn.
    void LoadFromBytes(const uint8_t* Data, std::size_t Size) override;
    std::unique_ptr<TRVGraphic> Clone() const override;
    // On white, as a picture without transparency shows it.
    std::unique_ptr<TRVBitmapImage> ToBitmap() const override { return ToBitmapOn(clWhite); }
    std::unique_ptr<TRVBitmapImage> ToBitmapOn(TColor Back) const override;
    bool MayBeTransparent() const override { return FTranslucent; }
    // Replaces the picture by Bitmap's pixels, opaque.
    void CompressFrom(const TRVBitmapImage& Bitmap);
    // Bitmaps compressed by CompressFrom in this process: how a picture
    // written many times is seen compressed once.
    static uint64_t Compressions();

protected:
    std::unique_ptr<TBitmap> MakeCanvasBitmap() const override;
    bool CanvasKey(TPictureKey& Key, std::shared_ptr<const void>& Owner, int64_t& Cost) const override;

private:
    std::shared_ptr<const std::vector<uint8_t>> FData;
    int FWidth = 0;
    int FHeight = 0;
    bool FTranslucent = false;
};

class TMetafile;

// A Windows metafile or an enhanced metafile, kept as its file (shared by
// its copies) and drawn by playing its records into the rectangle it is
// drawn in, at whatever resolution the canvas has.
class TRVMetafileImage : public TRVGraphic {
public:
    AnsiString GraphicClassName() const override { return "TMetafile"; }
    // At the screen's resolution, from the size in 0.01 mm.
    int Width() const override;
    int Height() const override;
    bool Enhanced() const;
    int MMWidth() const;
    int MMHeight() const;
    // Nil while empty.
    const TMetafile* Metafile() const { return FMetafile.get(); }

    void Assign(TPersistent* Source) override;
    // An enhanced metafile as it is, a Windows metafile with its placeable
    // header.
    void SaveToStream(TStream& Stream) const override;
    void LoadFromBytes(const uint8_t* Data, std::size_t Size) override;
    // A Windows metafile without its placeable header, its mapping mode
    // and size (0.01 mm) given beside it.
    void LoadWindowsMetafile(const uint8_t* Data, std::size_t Size, int MapMode, int MMWidth, int MMHeight);
    std::unique_ptr<TRVGraphic> Clone() const override;
    std::unique_ptr<TRVBitmapImage> ToBitmap() const override { return ToBitmapOn(clWhite); }
    std::unique_ptr<TRVBitmapImage> ToBitmapOn(TColor Back) const override;
    // What its records leave undrawn shows what lies under it.
    bool MayBeTransparent() const override { return true; }
    // Played into Dest, clipped to it; errors draw what came before them.
    // The bitmaps and clips it makes are kept by the picture (and its
    // copies) within a bound of its own.
    void StretchDraw(TCanvas& Canvas, const TRect& Dest) const override;
    // The same, what it makes kept by Keep instead.
    void Play(TCanvas& Canvas, const TRect& Dest, TPictureKeep* Keep) const;
    // The place in Store of the picture drawn Width x Height on a clear
    // bitmap, shared by equal pictures shown at that size; nil when the
    // store has no room for it.
    TPictureStore::THold ShownPlace(const TPictureStore& Store, int Width, int Height) const;
    // The picture drawn Width x Height on a clear bitmap, what the drawing
    // makes kept by Keep.
    std::unique_ptr<TBitmap> Shown(int Width, int Height, TPictureKeep* Keep) const;
    // A metafile that holds one bitmap and nothing else drawn: that bitmap;
    // nil otherwise.
    std::unique_ptr<TRVBitmapImage> OnlyBitmap() const;
    // The picture as a Windows metafile, for readers that take no other
    // kind: a copy when it is one, else its records played into one; nil
    // when one cannot hold it in about its own bytes (its bitmaps packed,
    // or records past what a read metafile may hold).
    std::unique_ptr<TRVMetafileImage> ToWindowsMetafile() const;
    // Any picture drawn into a Windows metafile of its size in pixels, or
    // into an enhanced one when Enhanced.
    static std::unique_ptr<TRVMetafileImage> Drawing(const TRVGraphic& Picture, bool Enhanced = false);

protected:
    std::unique_ptr<TBitmap> MakeCanvasBitmap() const override;

private:
    // What drawing it without a keep of the caller's makes, made on first
    // need; shared by copies.
    TPictureKeep* OwnKeep() const;
    std::shared_ptr<const TMetafile> FMetafile;
    mutable std::shared_ptr<TPictureKeep> FOwnKeep;
};

// An icon, kept as the file it came from (shared by its copies); the
// picture of its largest image is decoded when it is loaded, images stored
// as PNG among them.
class TRVIconImage : public TRVGraphic {
public:
    AnsiString GraphicClassName() const override { return "TIcon"; }
    int Width() const override { return FPixels ? FPixels->Width() : 0; }
    int Height() const override { return FPixels ? FPixels->Height() : 0; }
    const std::vector<uint8_t>& Data() const;

    void Assign(TPersistent* Source) override;
    void SaveToStream(TStream& Stream) const override;
    void LoadFromBytes(const uint8_t* Data, std::size_t Size) override;
    std::unique_ptr<TRVGraphic> Clone() const override;
    std::unique_ptr<TRVBitmapImage> ToBitmap() const override;

protected:
    bool CanvasKey(TPictureKey& Key, std::shared_ptr<const void>& Owner, int64_t& Cost) const override;

private:
    std::shared_ptr<const std::vector<uint8_t>> FData;
    std::shared_ptr<const TRVBitmapImage> FPixels;
};

// ---- readers of outside picture data; each refuses malformed data with
// EInvalidGraphic and never reads past Size
std::unique_ptr<TRVBitmapImage> RVReadBmp(const uint8_t* Data, std::size_t Size);
// Decodes into a bitmap; Pixels nil only checks the data and its size.
void RVReadJpeg(const uint8_t* Data, std::size_t Size, int& Width, int& Height, TRVBitmapImage* Pixels);
// A PNG picture within the size limits; Data is checked by decoding it.
std::unique_ptr<TRVPngImage> RVReadPng(const uint8_t* Data, std::size_t Size);
// The largest image of an icon file (the deepest of equal sizes), its
// pixels that the mask or their opacity leaves out white.
std::unique_ptr<TRVBitmapImage> RVReadIcon(const uint8_t* Data, std::size_t Size);
// The picture shown for one that cannot be shown: Size x Size, a grey
// frame with a red cross on white.
std::unique_ptr<TRVBitmapImage> MakeInvalidPicture(int Size);
// The same drawn over Box, whatever its size: what a picture its document
// has no room for shows.
void DrawInvalidPicture(TCanvas& Canvas, const TRect& Box);

// The one entry point for outside picture files: BMP, JPEG, PNG, Windows
// metafiles and enhanced metafiles, told apart by their first bytes.
std::unique_ptr<TRVGraphic> RVReadGraphic(const uint8_t* Data, std::size_t Size);
// A device-independent bitmap: a BMP file without its file header, as the
// clipboard and drops carry it.
std::unique_ptr<TRVBitmapImage> RVReadDib(const uint8_t* Data, std::size_t Size);
// The picture in a file, through RVReadGraphic; nil for a file that cannot
// be read, is no picture or is larger than any picture read here, without
// reading the rest of such a file.
std::unique_ptr<TRVGraphic> RVLoadGraphicFile(const AnsiString& FileName);

// ---- making pictures by class name
// A new empty picture of the class, or nil for a class the program does
// not know. Replaceable by the application; the default knows "TBitmap",
// "TIcon", "TJPEGImage", "TMetafile" and "TPngImage".
extern std::function<std::unique_ptr<TRVGraphic>(const AnsiString& ClassName)> RVCreateGraphicHook;
// Called after a picture was imported; the default does nothing.
extern std::function<void(TRVGraphic& Graphic)> RVAfterImportGraphicHook;
std::unique_ptr<TRVGraphic> RVCreateGraphic(const AnsiString& ClassName);
// The class name of the registered PNG picture class, empty when none is:
// the RTF reader makes \pngblip pictures of it and the RTF writer may
// write bitmaps through it.
extern AnsiString RVPngGraphicClassName;

// ---- the picture shown for one that cannot be shown
class TRVStyle;
// A copy of Style's InvalidPicture, or of the built-in one without a style
// sheet.
std::unique_ptr<TRVGraphic> RVInvalidPictureCopy(TRVStyle* Style);
