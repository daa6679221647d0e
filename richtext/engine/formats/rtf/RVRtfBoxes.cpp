// The width other word processors give the line of a paragraph's box in
// RTF, by its kind, and the words a box's sides are written in.
#include "richtext/engine/formats/rtf/RVRtfBoxes.h"

#include <algorithm>
#include <cmath>

#include "richtext/engine/formats/rtf/RVRtfTables.h"
#include "richtext/engine/style/RVBorders.h"

int RtfBorderLineTwips(int Kind, int Width) {
    const int w = std::max(Width, 0);
    switch (Kind) {
    case 0:
        return 0;
    case RtfBorderDouble:
        return 3 * w;
    case 8: // \brdrdashsm: a point at least
        return std::max(w, 20);
    case 12: // \brdrtnthsg, \brdrthtnsg: the thin line and a small gap
    case 13:
        return w + 30;
    case RtfBorderThinThickMedium: // and \brdrthtnmg, \brdremboss, \brdrengrave, \brdrinset, \brdroutset
    case RtfBorderThickThinMedium:
    case 24:
    case 26:
    case 27:
        return 2 * w;
    case 18: // \brdrtnthlg, \brdrthtnlg: the thin line and a large gap
    case 19:
        return w + 45;
    case 2: // \brdrth
    case 3: // \brdrsh
    case RtfBorderTriple:
    case 14: // \brdrtnthtnsg, \brdrtnthtnmg, \brdrtnthtnlg
    case 17:
    case 20:
    case 21: // \brdrwavy, \brdrwavydb, \brdrdashdotstr
    case 22:
    case 23:
        return 0;
    default:
        return w;
    }
}

int RtfBorderWidth(const TRVBorder& Border, const TRVRTFTables& Tables) {
    const bool thick = Border.Style == rvbThickInside || Border.Style == rvbThickOutside;
    return std::max(Tables.Twips(thick ? 2 * Border.Width : Border.Width), 1);
}

int RtfBorderPaddingTwips(int Pixels, const TRVRTFTables& Tables) {
    const int twips = Tables.Twips(Pixels);
    if (Pixels <= 0) return twips;
    const int whole = (twips + 19) / 20 * 20;
    return int(std::floor(whole / Tables.TwipsPerPixel + 1e-6)) == Pixels ? whole : twips;
}

AnsiString RtfBorderSides(const TRVBorder& Border, const TRVRTFTables& Tables, const int* Paddings) {
    static const char* const kinds[] = {"", "s", "db", "triple", "thtnmg", "tnthmg"};
    const AnsiString tail =
        (Border.Color == clNone ? AnsiString() : "\\brdrcf" + IntToStr(Tables.ColorIndex(Border.Color))) +
        "\\brdrw" + IntToStr(RtfBorderWidth(Border, Tables));
    const AnsiString near = AnsiString("\\brdr") + kinds[Border.Style] + tail;
    // Thick lines seen from the right and bottom have their sides swapped.
    AnsiString far = near;
    if (Border.Style == rvbThickInside) far = "\\brdrtnthmg" + tail;
    if (Border.Style == rvbThickOutside) far = "\\brdrthtnmg" + tail;
    const TRVBooleanRect& visible = Border.VisibleBorders();
    const TRVRect& offsets = Border.BorderOffsets();
    AnsiString rtf;
    auto side = [&](const char* Name, bool Visible, int Offset, int No, const AnsiString& Line) {
        if (Visible || Offset != 0)
            rtf += AnsiString("\\brdr") + Name + "\\brsp" +
                   IntToStr(Paddings ? Paddings[No] : Tables.Twips(Offset)) +
                   (Visible ? Line : AnsiString("\\brdrnone"));
    };
    side("l", visible.Left, offsets.Left, 0, near);
    side("t", visible.Top, offsets.Top, 1, near);
    side("r", visible.Right, offsets.Right, 2, far);
    side("b", visible.Bottom, offsets.Bottom, 3, far);
    return rtf;
}
