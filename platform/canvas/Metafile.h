// Windows metafiles and enhanced metafiles: the one reader that checks a
// file's header and records once, the picture's size, and the player that
// draws it through any canvas, so that the screen, the printer and the PDF
// writer show it alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas/Graphics.h"
#include "platform/canvas/PictureStore.h"

// A file beyond these is refused: a picture in a document is a drawing, and
// a few bytes must not keep the player busy for long.
inline constexpr std::size_t MetafileMaxBytes = std::size_t(64) << 20;
inline constexpr std::size_t MetafileMaxRecords = std::size_t(1) << 20;

// The mapping modes a Windows metafile may be given from outside.
enum TMetafileMapMode : int {
    mmText = 1,
    mmLoMetric = 2,
    mmHiMetric = 3,
    mmLoEnglish = 4,
    mmHiEnglish = 5,
    mmTwips = 6,
    mmIsotropic = 7,
    mmAnisotropic = 8
};

// Where one record lies in the file, and its type (the function of a
// Windows metafile's record, the type of an enhanced one's).
struct TMetafileRecord {
    uint32_t Offset;
    uint32_t Size;
    uint32_t Type;
};

// Work the players did on this thread, counted so that tests and benchmarks
// can hold a file's cost to what it holds.
struct TMetafileWork {
    // Slots of the object table looked at for a free one.
    uint64_t SlotsSearched = 0;
    // Bitmaps of records decoded, and their pixels.
    uint64_t BitmapsDecoded = 0;
    uint64_t PixelsDecoded = 0;
    // Bands of rows clip paths were cut into.
    uint64_t ClipBands = 0;
};
TMetafileWork& MetafileWork();

// Whether Data starts as a metafile of either kind does.
bool IsMetafileData(const uint8_t* Data, std::size_t Size);

// A metafile read and checked: its bytes, where each record lies, and its
// size. Records after a damaged one are left out, so the picture is drawn
// up to the fault.
class TMetafile : public std::enable_shared_from_this<TMetafile> {
public:
    // An enhanced metafile, or a Windows metafile with or without its
    // placeable header; anything else, a damaged header or a file past the
    // limits raises EInvalidGraphic.
    static std::shared_ptr<const TMetafile> Read(const uint8_t* Data, std::size_t Size);
    // A Windows metafile without its placeable header, as documents embed
    // it, with the mapping mode and the size (0.01 mm) given beside it.
    static std::shared_ptr<const TMetafile> ReadWindows(const uint8_t* Data, std::size_t Size, int MapMode,
                                                        int MMWidth, int MMHeight);

    bool Enhanced() const { return FEnhanced; }
    // The size in 0.01 mm, and in pixels of the screen's 96 per inch.
    int MMWidth() const { return FMMWidth; }
    int MMHeight() const { return FMMHeight; }
    int Width() const;
    int Height() const;
    // Logical units per inch of a Windows metafile's placeable header.
    int Inch() const { return FInch; }
    // The file: an enhanced metafile as read, a Windows metafile with its
    // placeable header (made when it came without one).
    const std::vector<uint8_t>& Data() const { return FData; }
    // Where the records lie in Data: an enhanced metafile's from its
    // header on, a Windows metafile's after its 18-byte header.
    const std::vector<TMetafileRecord>& Records() const { return FRecords; }
    // The offset of a Windows metafile's header in Data (after the
    // placeable header), 0 for an enhanced metafile.
    std::size_t BodyOffset() const { return FBody; }

    // Draws the picture stretched into Dest (logical coordinates of the
    // canvas), clipped to it; the canvas's state is as before afterwards.
    // The bitmaps of its records and the clips of its paths are made once
    // for a play, equal ones once for all; with Keep they are kept in its
    // store, within its budget, for the next plays as long as Keep lives.
    void Play(TCanvas& Canvas, const TRect& Dest, TPictureKeep* Keep = nullptr) const;
    // When the picture is one bitmap (records that set up the mapping,
    // colours, state and objects, and exactly one bitmap record), that
    // bitmap as a device-independent bitmap: information header, colours,
    // pixels; empty otherwise.
    std::vector<uint8_t> OnlyBitmap() const;
    // Whether a bitmap its records draw is kept in fewer bytes than rows of
    // 24 bits a pixel of it take: compressed, of fewer bits a pixel, or
    // short of rows. A Windows metafile recorded from it (TWmfCanvas) holds
    // bitmaps as such rows, which grow with the pixels, not with the bytes
    // the picture came in. False for a Windows metafile.
    bool PacksBitmaps() const;

private:
    friend class TMetafileReader;
    std::vector<uint8_t> FData;
    std::vector<TMetafileRecord> FRecords;
    bool FEnhanced = false;
    int FMMWidth = 0;
    int FMMHeight = 0;
    int FInch = 0;
    std::size_t FBody = 0;
    // A Windows metafile's box in its logical units (placeable header).
    TRect FBox;
    // An enhanced metafile's frame in its reference device's pixels.
    double FFrameLeft = 0, FFrameTop = 0, FFrameRight = 0, FFrameBottom = 0;

public:
    // For the player.
    const TRect& Box() const { return FBox; }
    void Frame(double& Left, double& Top, double& Right, double& Bottom) const {
        Left = FFrameLeft, Top = FFrameTop, Right = FFrameRight, Bottom = FFrameBottom;
    }
};

// The faults of a read metafile, empty when sound: every record inside the
// data and the limits, records that follow each other without a gap, a
// size within the limits, and a Windows metafile's placeable header.
AnsiString CheckMetafileInvariants(const TMetafile& Metafile);
