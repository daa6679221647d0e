// Reading metafiles: the header of either kind, the walk over the records
// that stops at the first damaged one, the size, the placeable header made
// for a Windows metafile that came without one, the bitmap of a metafile
// that holds nothing else, and whether its bitmaps are packed.
#include "platform/canvas/Metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/canvas/Metafile_p.h"

namespace {

// Turns the bytes of either metafile kind into a TMetafile: its own copy of the data, a list of
// record positions, and a size in hundredths of a millimetre. Read picks the kind by signature,
// and ReadWindows takes a bare Windows metafile with its size given separately. Windows metafiles
// go through MakeWmf, so their data starts with a placeable header written here; enhanced ones go
// through ReadEmf. Both fill the data first and walk the records last. OnlyBitmap and PacksBitmaps
// then rely on each listed record lying inside the data.
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr std::size_t PlaceableSize = 22;
constexpr std::size_t WmfHeaderSize = 18;
constexpr uint32_t EmfSignature = 0x464D4520;
constexpr std::size_t EmfHeaderMin = 88;

// Throws EInvalidGraphic and does not return, so the code after a failed check can take the
// condition as met.
[[noreturn]] void Refuse(const char* Why) {
    throw EInvalidGraphic(AnsiString("Invalid metafile: ") + Why);
}

// The size is tested first, which keeps the reads inside the data. The 9 is the header's length in
// 16-bit words, the 18 bytes of WmfHeaderSize.
bool IsWmfHeader(const uint8_t* P, std::size_t Size) {
    return Size >= WmfHeaderSize && (MfLE16(P) == 1 || MfLE16(P) == 2) && MfLE16(P + 2) == 9;
}

// The signature's last byte is byte 43, hence 44. A file of 44 to 87 bytes still counts as
// enhanced here, and ReadEmf then refuses it as damaged.
bool IsEmfHeader(const uint8_t* P, std::size_t Size) {
    return Size >= 44 && MfLE32(P) == 1 && MfLE32(P + 40) == EmfSignature;
}

// Units of a fixed mapping mode in one inch.
int UnitsPerInch(int MapMode) {
    // Zero means that the mode has no fixed unit; ReadWindows then works out the units per inch
    // from the box and the given size.
    switch (MapMode) {
    case mmLoMetric:
        return 254;
    case mmHiMetric:
        return 2540;
    case mmLoEnglish:
        return 100;
    case mmHiEnglish:
        return 1000;
    case mmTwips:
        return 1440;
    default:
        return 0;
    }
}

// The placeable header has 16 bits for each edge, while a box made from an origin plus an extent
// can go beyond that. FBox keeps the full values.
int16_t Clamp16(int V) {
    return int16_t(std::clamp(V, -32768, 32767));
}

} // namespace

class TMetafileReader {
public:
    static void WalkWmf(TMetafile& M) {
        const std::size_t end = M.FData.size();
        std::size_t at = M.FBody + WmfHeaderSize;
        while (at + 6 <= end && M.FRecords.size() < MetafileMaxRecords) {
            // The size is in 16-bit words and is doubled in 64 bits. In 32 bits, 0x80000003 words
            // would wrap to 6 bytes and pass as a tiny record.
            const uint64_t bytes = uint64_t(MfLE32(&M.FData[at])) * 2;
            const uint32_t function = MfLE16(&M.FData[at + 4]);
            // A size below the 6-byte record head, zero above all, would keep the walk from moving
            // on properly. The loop condition holds at within end, so the subtraction cannot wrap.
            // Records found before a damaged one stay in the list.
            if (bytes < 6 || bytes > end - at) break;
            M.FRecords.push_back({uint32_t(at), uint32_t(bytes), function});
            // The end record is stored before the walk stops, so it is part of the list.
            if (function == 0) break;
            at += std::size_t(bytes);
        }
    }

    static void WalkEmf(TMetafile& M) {
        const std::size_t end = M.FData.size();
        // The header of an enhanced metafile is itself a record, so the walk starts at 0. Here the
        // type comes before the size, and the size is in bytes.
        std::size_t at = 0;
        while (at + 8 <= end && M.FRecords.size() < MetafileMaxRecords) {
            const uint32_t type = MfLE32(&M.FData[at]);
            const uint64_t bytes = MfLE32(&M.FData[at + 4]);
            if (bytes < 8 || bytes > end - at) break;
            M.FRecords.push_back({uint32_t(at), uint32_t(bytes), type});
            // Type 14 is the end-of-file record; bytes after it are not looked at.
            if (type == 14) break;
            at += std::size_t(bytes);
        }
    }

    static std::shared_ptr<TMetafile> ReadEmf(const uint8_t* Data, std::size_t Size) {
        auto m = std::make_shared<TMetafile>();
        const uint32_t headerSize = MfLE32(Data + 4);
        // The fields read below reach up to byte 87, so both the data and the header's stated size
        // must cover 88 bytes.
        if (Size < EmfHeaderMin || headerSize < EmfHeaderMin || headerSize > Size) Refuse("damaged header");
        m->FEnhanced = true;
        m->FData.assign(Data, Data + Size);
        const uint8_t* h = m->FData.data();
        const int32_t bounds[4] = {MfI32(h + 8), MfI32(h + 12), MfI32(h + 16), MfI32(h + 20)};
        const int32_t frame[4] = {MfI32(h + 24), MfI32(h + 28), MfI32(h + 32), MfI32(h + 36)};
        const double devX = MfI32(h + 72), devY = MfI32(h + 76), mmX = MfI32(h + 80), mmY = MfI32(h + 84);
        const double frameW = double(frame[2]) - frame[0], frameH = double(frame[3]) - frame[1];
        // One missing or reversed measure makes the whole frame unusable, and the size then comes
        // from the bounds.
        if (frameW > 0 && frameH > 0 && devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
            // The frame is in 0.01 mm; the records draw in the reference
            // device's pixels.
            const double kx = devX / (mmX * 100), ky = devY / (mmY * 100);
            // On a device 1920 pixels and 508 mm wide, kx is 1920 / 50800, so a right edge of 2540
            // lands on pixel 96.
            m->FFrameLeft = frame[0] * kx, m->FFrameTop = frame[1] * ky;
            m->FFrameRight = frame[2] * kx, m->FFrameBottom = frame[3] * ky;
            // The limit is applied while the value is still a double, because converting one too
            // large for an int is undefined.
            m->FMMWidth = int(std::min(frameW, 1e9));
            m->FMMHeight = int(std::min(frameH, 1e9));
        } else {
            // The bounds include their last pixel, hence the 1: from 0 to 95 is 96 pixels, which
            // gives a width of 2540. Doubles keep extreme bounds from overflowing.
            const double w = double(bounds[2]) - bounds[0] + 1, h2 = double(bounds[3]) - bounds[1] + 1;
            if (w <= 0 || h2 <= 0) Refuse("no size");
            m->FFrameLeft = bounds[0], m->FFrameTop = bounds[1];
            m->FFrameRight = bounds[0] + w, m->FFrameBottom = bounds[1] + h2;
            // Pixels of an ordinary screen.
            m->FMMWidth = int(std::min(w * 2540 / 96, 1e9));
            m->FMMHeight = int(std::min(h2 * 2540 / 96, 1e9));
        }
        if (m->FMMWidth <= 0 || m->FMMHeight <= 0) Refuse("no size");
        WalkEmf(*m);
        return m;
    }

    // A Windows metafile at Data (its 18-byte header first) behind the
    // placeable header Box and Inch give.
    static std::shared_ptr<TMetafile> MakeWmf(const uint8_t* Data, std::size_t Size, const TRect& Box,
                                              int Inch) {
        auto m = std::make_shared<TMetafile>();
        m->FBox = Box;
        // A header that gives no units per inch is read as twips, 1440 to the inch.
        m->FInch = Inch > 0 ? Inch : 1440;
        // The new bytes are zero, so the header fields not written below are zero when the
        // checksum reads them.
        m->FData.resize(PlaceableSize + Size);
        uint8_t* p = m->FData.data();
        MfPutLE32(p, PlaceableKey);
        const int16_t box[4] = {Clamp16(Box.Left), Clamp16(Box.Top), Clamp16(Box.Right), Clamp16(Box.Bottom)};
        for (int i = 0; i < 4; ++i)
            MfPutLE16(p + 6 + 2 * i, uint16_t(box[i]));
        MfPutLE16(p + 14, uint16_t(std::min(m->FInch, 65535)));
        // The checksum is the exclusive or of the ten words before it, so it can be made only
        // after the box and the units are in place.
        uint16_t sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= uint16_t(MfLE16(p + 2 * i));
        MfPutLE16(p + 20, sum);
        std::memcpy(p + PlaceableSize, Data, Size);
        // WalkWmf starts at FBody plus the header size, so this must be set before it runs.
        m->FBody = PlaceableSize;
        // A box of a few units at many units an inch is still a picture.
        m->FMMWidth = int(std::clamp(std::abs(double(Box.Right) - Box.Left) * 2540 / m->FInch, 1.0, 1e9));
        // The box may run either way, so the distance is taken without its sign: 720 units at 1440
        // an inch give 1270.
        m->FMMHeight = int(std::clamp(std::abs(double(Box.Bottom) - Box.Top) * 2540 / m->FInch, 1.0, 1e9));
        WalkWmf(*m);
        return m;
    }

    // The first window origin and extent the records set, as a box; none
    // when they set no extent.
    static bool WindowOfRecords(const uint8_t* Data, std::size_t Size, TRect& Box) {
        int orgX = 0, orgY = 0;
        std::size_t at = WmfHeaderSize;
        for (std::size_t n = 0; at + 6 <= Size && n < MetafileMaxRecords; ++n) {
            const uint64_t bytes = uint64_t(MfLE32(Data + at)) * 2;
            const uint32_t function = MfLE16(Data + at + 4);
            if (bytes < 6 || bytes > Size - at || function == 0) break;
            // Ten bytes are the 6-byte head and two 16-bit values. A shorter record is stepped
            // over, not treated as damage.
            if ((function == 0x020B || function == 0x020C) && bytes >= 10) {
                // These records store y before x.
                const int y = MfI16(Data + at + 6), x = MfI16(Data + at + 8);
                if (function == 0x020B) {
                    // A later origin replaces this one until an extent ends the search; an origin
                    // set after that extent has no effect.
                    orgX = x, orgY = y;
                } else if (x != 0 && y != 0) {
                    // Extents are signed, so the box can be reversed: origin 10, 20 with extent
                    // 100, -50 gives 10, 20, 110, -30.
                    Box = {orgX, orgY, orgX + x, orgY + y};
                    return true;
                }
            }
            at += std::size_t(bytes);
        }
        return false;
    }
};

// Looks only at the signatures. True does not promise that Read accepts the data, since a
// placeable key alone is enough here.
bool IsMetafileData(const uint8_t* Data, std::size_t Size) {
    if (!Data) return false;
    if (Size >= 4 && MfLE32(Data) == PlaceableKey) return true;
    return IsWmfHeader(Data, Size) || IsEmfHeader(Data, Size);
}

std::shared_ptr<const TMetafile> TMetafile::Read(const uint8_t* Data, std::size_t Size) {
    if (!Data || Size < WmfHeaderSize) Refuse("too short");
    if (Size > MetafileMaxBytes) Refuse("too large");
    if (IsEmfHeader(Data, Size)) return TMetafileReader::ReadEmf(Data, Size);
    if (MfLE32(Data) == PlaceableKey) {
        if (Size < PlaceableSize + WmfHeaderSize || !IsWmfHeader(Data + PlaceableSize, Size - PlaceableSize))
            Refuse("damaged header");
        const TRect box{MfI16(Data + 6), MfI16(Data + 8), MfI16(Data + 10), MfI16(Data + 12)};
        // Only a side of zero length is refused; reversed edges are allowed, and MakeWmf takes
        // their distance.
        if (box.Left == box.Right || box.Top == box.Bottom) Refuse("no size");
        // The placeable header of the source is left out and MakeWmf writes a new one, so the
        // checksum in the source has no say in whether it is accepted.
        return TMetafileReader::MakeWmf(Data + PlaceableSize, Size - PlaceableSize, box, MfLE16(Data + 14));
    }
    if (!IsWmfHeader(Data, Size)) Refuse("no header");
    // A bare Windows metafile: its window gives the box, at the screen's
    // resolution.
    TRect box;
    if (!TMetafileReader::WindowOfRecords(Data, Size, box)) Refuse("no size");
    return TMetafileReader::MakeWmf(Data, Size, box, ScreenPixelsPerInch);
}

std::shared_ptr<const TMetafile> TMetafile::ReadWindows(const uint8_t* Data, std::size_t Size, int MapMode,
                                                        int MMWidth, int MMHeight) {
    if (!Data || Size < WmfHeaderSize) Refuse("too short");
    if (Size > MetafileMaxBytes) Refuse("too large");
    if (!IsWmfHeader(Data, Size)) Refuse("no header");
    TRect box;
    // The result is kept because the window serves twice: as the origin in fixed units, and as the
    // whole box when the units are not fixed.
    const bool window = TMetafileReader::WindowOfRecords(Data, Size, box);
    int inch = UnitsPerInch(MapMode);
    if (inch > 0 && MMWidth > 0 && MMHeight > 0) {
        // Fixed units: the size gives the box, upwards from the origin.
        const int w = int(std::lround(std::min(double(MMWidth) * inch / 2540, 32767.0)));
        // A height of 1270 in twips is 1270 * 1440 / 2540 = 720 units. The limit keeps the extent
        // within a signed 16-bit value.
        const int h = int(std::lround(std::min(double(MMHeight) * inch / 2540, 32767.0)));
        const int x = window ? box.Left : 0, y = window ? box.Top : 0;
        // In the fixed modes y grows upwards, so the bottom is below the top in value: 2540 by
        // 1270 in twips from 0, 0 gives 0, 0, 1440, -720. At least one unit each way keeps the box
        // from being empty.
        box = {x, y, x + std::max(w, 1), y - std::max(h, 1)};
    } else if (!window) {
        if (MMWidth <= 0 || MMHeight <= 0) Refuse("no size");
        // Nothing says what a unit is: a pixel of the screen.
        box = {0, 0, std::max(1, int(std::lround(std::min(MMWidth * 96.0 / 2540, 32767.0)))),
               std::max(1, int(std::lround(std::min(MMHeight * 96.0 / 2540, 32767.0))))};
    }
    // Chosen so that the box comes out as wide as MMWidth: 1000 units over 2540 give 1000 to the
    // inch. The upper limit is the most the 16-bit header field holds.
    if (inch <= 0) {
        const double width = std::abs(double(box.Right) - box.Left);
        inch = MMWidth > 0 ? int(std::lround(std::clamp(width * 2540 / MMWidth, 1.0, 65535.0)))
                           : ScreenPixelsPerInch;
    }
    auto m = TMetafileReader::MakeWmf(Data, Size, box, inch);
    // The size given beside the file is the picture's, whatever its units.
    if (MMWidth > 0 && MMHeight > 0) m->FMMWidth = MMWidth, m->FMMHeight = MMHeight;
    return m;
}

// FMMWidth is in hundredths of a millimetre, so 2540 gives ScreenPixelsPerInch pixels. A tiny
// picture still measures one pixel.
int TMetafile::Width() const {
    return std::max(1, int(std::lround(std::min(double(FMMWidth) * ScreenPixelsPerInch / 2540, 1e6))));
}

int TMetafile::Height() const {
    return std::max(1, int(std::lround(std::min(double(FMMHeight) * ScreenPixelsPerInch / 2540, 1e6))));
}

// Each thread gets one work object, made on its first call and kept until the thread ends. Calls
// on the same thread share it, so its contents carry over from one to the next.
TMetafileWork& MetafileWork() {
    thread_local TMetafileWork work;
    return work;
}

std::vector<uint8_t> TMetafile::OnlyBitmap() const {
    // Records that draw nothing: the header and end, mapping, colours,
    // state, object selection, palettes, comments and clipping.
    static constexpr uint32_t WmfQuiet[] = {0x0000, 0x020B, 0x020C, 0x020D, 0x020E, 0x0103, 0x0107, 0x0209,
                                            0x0201, 0x001E, 0x0127, 0x012D, 0x0234, 0x0626, 0x012C};
    static constexpr uint32_t EmfQuiet[] = {1, 14, 9, 10, 11, 12, 17, 21, 24, 25, 33, 34, 37, 48, 70, 75};
    const uint32_t wmfBitmaps[] = {0x0f43, 0x0d33}, emfBitmaps[] = {81, 80};
    const TMetafileRecord* bitmap = nullptr;
    for (const TMetafileRecord& r : FRecords) {
        // The two kinds number their records differently, so each has its own list of quiet types.
        const uint32_t* quiet = FEnhanced ? EmfQuiet : WmfQuiet;
        const std::size_t quietCount = FEnhanced ? std::size(EmfQuiet) : std::size(WmfQuiet);
        if (std::find(quiet, quiet + quietCount, r.Type) != quiet + quietCount) continue;
        const uint32_t* kinds = FEnhanced ? emfBitmaps : wmfBitmaps;
        // Another type outside the quiet list may draw something, so the bitmap would not be the
        // whole picture. The empty result means that the metafile has to be played.
        if (r.Type != kinds[0] && r.Type != kinds[1]) return {};
        if (bitmap) return {};
        bitmap = &r;
    }
    if (!bitmap) return {};
    const uint8_t* p = FData.data() + bitmap->Offset;
    const std::size_t size = bitmap->Size;
    if (!FEnhanced) {
        // The bitmap follows the record's words: 22 bytes of them for a
        // stretched bitmap, 24 for one set to the device.
        const std::size_t start = bitmap->Type == 0x0f43 ? 28 : 24;
        if (size <= start) return {};
        return std::vector<uint8_t>(p + start, p + size);
    }
    // Offsets of the information header and the pixels, and their sizes.
    const std::size_t at = bitmap->Type == 81 ? 48 : 48;
    if (size < at + 16) return {};
    const uint64_t offBmi = MfLE32(p + at), cbBmi = MfLE32(p + at + 4), offBits = MfLE32(p + at + 8),
                   cbBits = MfLE32(p + at + 12);
    // Each offset is tested before it is subtracted, so the difference cannot wrap. In a record of
    // 100 bytes, offset 90 with 20 bytes fails because only 10 are left.
    if (cbBmi == 0 || offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits)
        return {};
    // The record may keep the header and the pixels apart; joining them gives a packed bitmap
    // whose pixels directly follow its header.
    std::vector<uint8_t> dib(p + offBmi, p + offBmi + cbBmi);
    dib.insert(dib.end(), p + offBits, p + offBits + cbBits);
    return dib;
}

bool TMetafile::PacksBitmaps() const {
    if (!FEnhanced) return false;
    for (const TMetafileRecord& r : FRecords) {
        // Where the records the player draws bitmaps of keep their offsets
        // and sizes.
        std::size_t at = 0;
        switch (r.Type) {
        case 76:  // BitBlt
        case 77:  // StretchBlt
        case 114: // AlphaBlend
        case 116: // TransparentBlt
            at = 84;
            break;
        case 80: // SetDIBitsToDevice
        case 81: // StretchDIBits
            at = 48;
            break;
        default:
            continue;
        }
        const TMfRecord record(FData.data() + r.Offset, r.Size);
        const std::size_t offBmi = record.U32(at), cbBmi = record.U32(at + 4), offBits = record.U32(at + 8),
                          cbBits = record.U32(at + 12);
        // A record without a bitmap draws none.
        if (cbBmi < 12 || !record.Has(offBmi, cbBmi) || !record.Has(offBits, cbBits)) continue;
        // Nor does one the player takes for damage.
        TMfDibHeader header;
        // This fills the header that the row sums below use, so it has to come before them.
        if (!MfReadDibHeader(record.Data() + offBmi, cbBmi, header) || !MfDibBitsSuffice(header, cbBits))
            continue;
        // The length of a row at 24 bits a pixel, rounded up to 4 bytes: 10 pixels are 240 bits,
        // which take 32 bytes.
        const uint64_t rowBytes = (uint64_t(header.Width) * 24 + 31) / 32 * 4;
        // Compares that with the stored bytes per row. An 8-bit bitmap 10 pixels wide stores 12
        // bytes a row, so 32 > 12 counts as packed even without compression; at 24 bits the two
        // are equal and it does not.
        if (rowBytes > cbBits / uint64_t(header.Rows())) return true;
    }
    return false;
}

void TMetafile::Play(TCanvas& Canvas, const TRect& Dest, TPictureKeep* Keep) const {
    // A rectangle that counts as empty but has two non-zero sides, such as a reversed one, is
    // still played; only a side of zero leaves nothing to draw.
    if (Dest.IsEmpty() && (Dest.Width() == 0 || Dest.Height() == 0)) return;
    TMetafilePlayer player(*this, Canvas, Dest, Keep);
    player.Run();
}

// Returns an empty text when the rules hold, otherwise the broken ones joined by "; ".
AnsiString CheckMetafileInvariants(const TMetafile& M) {
    AnsiString faults;
    auto fault = [&](const AnsiString& Text) {
        if (!faults.empty()) faults += "; ";
        faults += Text;
    };
    // MakeWmf puts its own header before data that may already be at the limit, hence the extra 22
    // bytes.
    if (M.Data().size() > MetafileMaxBytes + PlaceableSize) fault("more bytes than the limit");
    if (M.Records().size() > MetafileMaxRecords) fault("more records than the limit");
    if (M.MMWidth() <= 0 || M.MMHeight() <= 0) fault("no size");
    // Records must follow one another without gaps, from 0 in an enhanced metafile and from 22 +
    // 18 = 40 in a Windows one.
    std::size_t expected = M.Enhanced() ? 0 : M.BodyOffset() + WmfHeaderSize;
    for (const TMetafileRecord& r : M.Records()) {
        if (r.Offset != expected) {
            fault("a record not where the one before ends");
            // Once one record is out of place, the expected offsets after it mean nothing, so only
            // the first such fault is reported.
            break;
        }
        // The sum is made in 64 bits, so a large offset and size cannot wrap round to a value
        // inside the data.
        if (r.Size < (M.Enhanced() ? 8u : 6u) || r.Offset + uint64_t(r.Size) > M.Data().size()) {
            fault("a record outside the data");
            break;
        }
        expected = r.Offset + r.Size;
    }
    if (M.Enhanced() && (M.Records().empty() || M.Records()[0].Type != 1)) fault("no header record");
    if (!M.Enhanced()) {
        // The size is tested first, so the key is read only when the bytes are there.
        if (M.Data().size() < PlaceableSize + WmfHeaderSize || MfLE32(M.Data().data()) != PlaceableKey)
            fault("no placeable header");
        if (M.Inch() <= 0) fault("no units per inch");
    }
    return faults;
}
