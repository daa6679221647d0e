// The room a paragraph's box takes beside its text in RTF, as other word
// processors lay it out: each side's padding (\brsp) in whole points and
// its line as wide as they draw it, between the indent or space (\li, \sb
// ...) and the text; and the words its sides are written in.
#pragma once

#include <cstdint>

#include "platform/rtl/SysUtils.h"

class TRVBorder;
struct TRVRTFTables;

// Border kinds by the number of their \brdr word, as the RTF reader counts
// them; those the writer writes.
inline constexpr uint8_t RtfBorderSingle = 1, RtfBorderDouble = 4, RtfBorderTriple = 11,
                         RtfBorderThinThickMedium = 15, RtfBorderThickThinMedium = 16;

// The width in twips that a side's line of Kind (0 for none) and \brdrw
// Width takes; 0 for the kinds other word processors draw without a line
// (triple, thick, shadowed, wavy and the three-line kinds).
int RtfBorderLineTwips(int Kind, int Width);

// The padding a side of \brsp Space keeps: the space in whole points.
inline int RtfBorderPaddingTwips(int Space) {
    return Space > 0 ? Space - Space % 20 : 0;
}

// The room of one side in twips: its padding, and its line where it has one.
inline int RtfBorderRoomTwips(int Kind, int Width, int Space) {
    return RtfBorderPaddingTwips(Space) + RtfBorderLineTwips(Kind, Width);
}

// A border's \brdrw in twips: a thick kind's two lines are written as one
// of twice the width, and a line of no width, which the window draws
// thinnest, a twip wide (other readers draw \brdrw0 as a line of their
// own width).
int RtfBorderWidth(const TRVBorder& Border, const TRVRTFTables& Tables);

// The \brsp of a side offset Pixels from the text: whole points where
// those read back as the same pixels, so that other readers, which keep
// whole points of a padding, keep all of it; else the pixels' twips.
int RtfBorderPaddingTwips(int Pixels, const TRVRTFTables& Tables);

// A box's four sides as RTF words (\brdrl ... \brdrb), each with its
// padding (Paddings: left, top, right, bottom in twips; else the offsets'
// twips); a side without a line keeps its padding too, so that the sides
// that have one reach that far. No colour is the automatic one.
AnsiString RtfBorderSides(const TRVBorder& Border, const TRVRTFTables& Tables, const int* Paddings = nullptr);
