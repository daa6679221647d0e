// The tables of one RTF save, shared by the document writer, nested
// documents and items, and the RTF pieces items write: pictures, marker
// fonts and the picture data.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "richtext/engine/document/CRVData.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/style/RVListInfo.h"
#include "richtext/engine/text/RVClasses.h"

class TRVMarkerItemInfo;

struct TRVRTFFontTableItem {
    AnsiString FontName;
    uint8_t Charset = 1;
};

// Fonts by RTF number; a name is compared without case, the charset exactly.
class TRVRTFFontTable {
public:
    int Count() const { return int(FItems.size()); }
    const TRVRTFFontTableItem& Items(int Index) const { return FItems.at(std::size_t(Index)); }
    int Find(const AnsiString& FontName, uint8_t Charset) const;
    int AddUnique(const AnsiString& FontName, uint8_t Charset);
    void Clear() { FItems.clear(); }

private:
    std::vector<TRVRTFFontTableItem> FItems;
};

struct TRVRTFTables {
    // An RTF colour number is a position here; entry 0 is the automatic colour.
    TRVColorList ColorList;
    // Per text style, its font's number.
    TRVIntegerList StyleToFont;
    TRVRTFFontTable FontTable;
    // Per list style: while filling, how many list overrides it gets; after
    // the override table, its first override number.
    TRVIntegerList ListOverrideCounts;
    // The markers that restart their list's numbering, in the order they are
    // written (those of notes among them), and after the override table the
    // override each has of its own.
    std::vector<const TRVMarkerItemInfo*> RestartingMarkers;
    std::map<const TRVMarkerItemInfo*, int> RestartOverrides;
    // Per list style, the override its markers name as they are written:
    // the first, then that of the last marker that restarted it, so that
    // the items after a restart go on from it in other readers too (which
    // number each override on its own). A note's lists number on their
    // own, so a note gives back the ones it found.
    TRVIntegerList ListOverridesInUse;
    // Per list style, the deepest level a marker of it stands at (-1 for
    // none): a style of one level whose markers stand deeper is written with
    // all its levels, the last one repeated, so that they read back.
    std::vector<int> ListDeepestLevels;
    double TwipsPerPixel = 15;
    // Template and list identifiers drawn in this save, never drawn twice.
    std::vector<int32_t> DrawnIds;
    // Bitmaps written as PNG in this save, by the pixels they share: a
    // picture shown many times (a report's chart in each copy) is
    // compressed once. Each entry keeps a copy of its bitmap, so that the
    // pixels it is found by live as long as the save.
    struct TPngOfPixels {
        std::unique_ptr<TRVGraphic> Pixels;
        TRVPngImage Png;
    };
    std::map<const void*, TPngOfPixels> PngOfPixels;
    // Set by an item that closed the current paragraph itself (a table's
    // last row): the next paragraph starts without "\par ".
    bool ParagraphClosed = false;
    // Twips across the page's text when the header gives the page; 0 when
    // it gives none.
    int PageTextWidth = 0;
    // Twips across the text of the page readers take for a file that names
    // none: a letter page with margins of an inch.
    static constexpr int AssumedPageTextWidth = 9360;
    // What tables are laid out across in the save: the page's text, or the
    // one readers assume, never the window's.
    int TablesTextWidth() const { return PageTextWidth > 0 ? PageTextWidth : AssumedPageTextWidth; }
    // What the table being written stretches its screen widths by, when it
    // could not be laid out for the save: the tables in its cells take
    // their per cent of the stretched cells.
    double TableScale = 1;
    // How many pixels wider the cell being written is in the save's layout
    // than on screen: a table in it is laid out for the save that much
    // wider than on screen. None while the table holding the cell could not
    // be laid out.
    std::optional<int> CellWidthGain = 0;

    int Twips(double Pixels) const { return int(Round(Pixels * TwipsPerPixel)); }
    // How many levels of list style ListNo, of LevelCount levels, the list
    // table holds: one for a simple list, else the nine RTF knows.
    int ListLevelsWritten(int ListNo, int LevelCount) const;
    // The level a marker's words name, among those its list table holds.
    static int ListLevelWritten(int Level) { return std::clamp(Level, 0, RtfListLevels - 1); }
    static constexpr int RtfListLevels = 9;
    // The colour's number; -1 when it is not in the table.
    int ColorIndex(TColor Color) const { return ColorList.IndexOf(int32_t(Color)); }
};

// One "{\pict ...}" group: scaling when a shown size is set, the picture's
// words and its data (upper-case hexadecimal, or binary when asked).
void WritePictureRtf(TStream& Stream, const TRVGraphic& Graphic, int ShownWidth, TRVRTFOptions Options,
                     int ShownHeight, TRVRTFTables& Tables);
// Bytes as RTF picture data.
void WriteRtfPictureData(TStream& Stream, const uint8_t* Data, std::size_t Size, bool Binary);
// One picture group of image Index of an image list, always as
// hexadecimal text; nothing for a missing list or an index outside it.
void WriteImageListImageRtf(TStream& Stream, TComponent* ImageList, int Index, TRVRTFOptions Options);
// The font, effects, size, language and colour of a list marker.
void WriteMarkerFontRtf(TStream& Stream, const TRVMarkerFont& Font, const TRVRTFTables& Tables,
                        TRVStyle& RVStyle);
// The level text and level numbers of a list level.
void GetLevelTextRtf(const TRVListLevel& Level, unsigned CodePage, bool DuplicateUnicode,
                     AnsiString& LevelText, AnsiString& LevelNumbers);
