// The width other word processors give the line of a paragraph's box in
// RTF, by its kind.
#include "richtext/engine/formats/rtf/RVRtfBoxes.h"

#include <algorithm>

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
