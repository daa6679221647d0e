// One read of RTF into a document: the run-time state of the builder and
// its handlers of the reader's events, shared by the sources that build
// text, styles, tables and lists.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/import/rtf/RVRTFFields.h"
#include "richtext/import/rtf/RVRTFReaderProperties.h"
#include "richtext/import/rtf/RVRTFTableAssembler.h"

// Styles chosen before, by the bytes of what was wanted: the last few are
// compared first, the rest found by hash.
class TRVRTFStyleCache {
public:
    // -1 when Key was not chosen before.
    int Find(const std::string& Key) {
        for (const auto& [key, styleNo] : FRecent)
            if (key == Key) return styleNo;
        auto it = FAll.find(Key);
        if (it == FAll.end()) return -1;
        Remember(Key, it->second);
        return it->second;
    }
    void Add(const std::string& Key, int StyleNo) {
        FAll.emplace(Key, StyleNo);
        Remember(Key, StyleNo);
    }

private:
    void Remember(const std::string& Key, int StyleNo) {
        FRecent[FNext] = {Key, StyleNo};
        FNext = (FNext + 1) % FRecent.size();
    }
    std::array<std::pair<std::string, int>, 4> FRecent;
    std::size_t FNext = 0;
    std::unordered_map<std::string, int> FAll;
};

// A document the builder entered (a note, a header, a table) and what to
// go back to.
struct TRVRTFSubDataInfo {
    TCustomRVData* Document = nullptr;
    int Row = -1;
    int Col = -1;
    // Set for a table: the row collector and the grid.
    std::unique_ptr<TRVRTFTableAssembler> Table;
    // No content was placed since the last row end.
    bool RowComplete = true;
    // The last completed row had \lastrow (or the table is full).
    bool LastRow = false;
    // A page break that was pending before the table: the table takes it.
    bool PageBreak = false;
};

// How a boxed paragraph meets the paragraph above it when both are boxed
// alike, as other word processors lay them out.
enum class TRVRTFBoxMeeting : uint8_t {
    Apart,   // a box of its own, its padding and line above it
    Joined,  // one box: no padding nor line between them
    Between, // one box with a line between (both \brdrbtw): its padding only
};

class TRVRTFImportRun : public TRVRTFTablePlacer {
public:
    TRVRTFImportRun(TRVRTFReaderProperties& AProps, TCustomRVData* ARoot, int AIndex, bool AInsertMode);
    ~TRVRTFImportRun() override;
    TRVRTFErrorCode Run(TStream& Stream);
    int FirstItemPlaced = -1;

    // ---- the reader's events (RVRTFImportText.cpp)
    void NewText(const AnsiString& Text, TRVRTFPosition Position);
    void NewUnicodeText(const WideString& Text, TRVRTFPosition Position);
    void NewPicture(TRVRTFPicture* RTFPicture, std::unique_ptr<TRVGraphic>& Graphic, TRVRTFPosition Position,
                    const AnsiString& FileName, bool& Inserted);
    void ImportPicture(const AnsiString& Location, std::unique_ptr<TRVGraphic>& Graphic, bool& Invalid);
    void NewSeq(TRVRTFPosition Position, const AnsiString& SeqName, TRVRTFSeqType NumberingType, bool Reset,
                int StartFrom);
    void Note(TRVRTFNoteEventType What, TRVRTFPosition Position);
    void BookmarkStart(const AnsiString& Name);
    void RequiredPageBreak();
    void HeaderFooter(TRVRTFHeaderFooterType HFType, bool Starting, bool& Supported);
    void EndParsing();
    // (RVRTFImportTables.cpp)
    void Table(TRVRTFTableEventKind WhatHappens, bool& Processed);
    // (RVRTFImportLists.cpp)
    void UpdateMarker();
    // The last paragraph placed in a text frame's box closes it below.
    void FrameBoxEnd(const TRVRTFBorderSide& Bottom);

    // ---- placing items
    // Places Item at Position (text, tab, picture, sequence, note
    // reference, marker or table) as the builder's step of placing says.
    void Place(std::unique_ptr<TCustomRVItemInfo> Item, AnsiString Text, TRVRTFPosition Position);
    // The paragraph style of an item at Position.
    int ParaStyleAt(TRVRTFPosition Position);

    // ---- what table builders get
    TCustomRVData& Document() override { return *FCurrent; }
    TRVStyle* Style() override { return FStyle; }
    void PlaceItem(std::unique_ptr<TCustomRVItemInfo> Item, const AnsiString& Text,
                   TRVRTFPosition Position) override;
    void PlaceTab(int TextStyleNo, int ParaNo, TRVRTFPosition Position) override;

    // ---- styles (RVRTFImportStyles.cpp)
    int TextStyleFor(bool Unicode, bool Hypertext, TRVProtectOptions Protection);
    // Keeps FKey and StyleNo among the recent text styles; gives StyleNo.
    int RememberTextStyle(int StyleNo);
    int ParaStyleFor();
    // Of paragraph properties read before; the option's style for none.
    // A boxed paragraph meets the one above it as Above says, and joins
    // the one below it in one box where JoinedBelow.
    int ParaStyleFor(const TRVRTFParaProperties& Para, TRVRTFBoxMeeting Above = TRVRTFBoxMeeting::Apart,
                     bool JoinedBelow = false);
    // Para as the part of its paragraph after a text frame that parted it.
    static TRVRTFParaProperties GoingOn(const TRVRTFParaProperties& Para);
    int DefaultParaStyle(TRVAlignment Alignment);
    // The paragraph of a table: the default one of its alignment, a left
    // one indented by Indent pixels where styles may be added.
    int TableParaStyle(TRVAlignment Alignment, int Indent);
    int EmptyCellTextStyle() const;

private:
    // Text read (ANSI or raw UTF-16 of the unicode flag) made an item.
    void AddText(const AnsiString& Read, bool Unicode, TRVRTFPosition Position);
    // Hyperlink of the field in effect; false when there is none.
    bool CurrentHyperlink(TRVRTFHyperlink& Link);
    bool Hypertext() const;
    void ApplyHyperlink(TRVRTFHyperlink& Link, AnsiString& Text, TRVTag& Tag, int& StyleNo);
    bool PlaceInRoot(std::unique_ptr<TCustomRVItemInfo>& Item, AnsiString& Text);
    // Loading (not inserting): text that continues a run of the same look
    // joins the item before it.
    bool AppendToPreviousText(const TCustomRVItemInfo& Item, const AnsiString& Text);
    void PlaceInSubDocument(std::unique_ptr<TCustomRVItemInfo> Item, AnsiString Text);
    void TakePendingCheckpoint(TCustomRVItemInfo& Item);
    // Keeps the paragraph that the item at Index of Data starts when it
    // stands in a text frame's box.
    void NoteBoxParagraph(TCustomRVData& Data, int Index);
    // The paragraph that the item at Index of Data starts, when boxed alike
    // with the paragraph just above it, meets it in one box: both take the
    // styles of that.
    void MeetBoxAbove(TCustomRVData& Data, int Index);
    void PlaceNoteReference(TRVRTFPosition Position);
    // Whether the next item is the first of a note's body.
    bool StartsNoteBody() const;
    void DoAbort();

    // ---- tables (RVRTFImportTables.cpp)
    TRVRTFSubDataInfo* TopTable();
    void TableStart();
    bool TableEnd(bool Forced);
    // Whether the table on top of the stack, with what its cells hold, lies
    // within the depth a document may nest.
    bool NestsWithin(TRVRTFTableGrid& Grid) const;
    void CellEnd();
    void RowEnd();
    void FillEmptyCell(TRVRTFCellData& Cell);
    // Places the items of Cell into the current document, each paragraph
    // of it a paragraph there.
    void MoveOutCell(TRVRTFCellData& Cell);

    // Hidden text skipped leaves the paragraph or line it began to what
    // shows next in its document (RVRTFImportText.cpp).
    bool SkipsHidden(TRVRTFPosition Position);
    TRVRTFPosition AfterHidden(TRVRTFPosition Position);

    // ---- frames' lists (RVRTFImportText.cpp)
    // A marker of a frame's text takes its list's frame list style.
    void NumberInFrame(TRVMarkerItemInfo& Marker);
    // The frame list styles take what their lists became.
    void CompleteFrameLists();

    // ---- lists (RVRTFImportLists.cpp)
    bool PlaceMarker();
    void CompleteMarker();
    void BuildListStyles();
    TRVRTFList97& ParagraphList(int OverrideIndex, int& StyleNo);
    void AddPlainLevels(TRVRTFList97& List, int StyleNo, int Level);
    int OldStyleListStyle(const TRVRTFMarkerProperties& Numbering, const TRVRTFParaProperties& Para);

    // ---- styles
    int ToPixels(double Twips) const;
    bool AllowStyle(int StyleNo, bool TextStyle) const;
    int ClosestTextStyle(const struct TRVRTFTextStyleWish& Wish);
    int AddedTextStyle(const struct TRVRTFTextStyleWish& Wish);
    int ClosestParaStyle(const struct TRVRTFParaStyleWish& Wish);
    int AddedParaStyle(const struct TRVRTFParaStyleWish& Wish);

public:
    TRVRTFReaderProperties& Props;
    TCustomRVData* Root;
    TCustomRVData* FCurrent;
    // How deep Root lies (RVNestingDepth); each entry of the sub-document
    // stack is a level below it.
    int FBaseDepth = 0;
    TRVStyle* FStyle = nullptr;
    std::unique_ptr<TRVRTFReader> Reader;
    int FIndex;
    bool FInsertMode;
    bool FFirstItem = true;
    bool FAborted = false;
    double FTwipsToPixels = 96.0 / 1440;
    // The paragraph or line that skipped hidden text began, and where.
    TRVRTFPosition FHiddenBreak = rtf_ts_ContinuePara;
    TCustomRVData* FHiddenBreakIn = nullptr;
    bool FHasPendingCheckpoint = false;
    AnsiString FPendingCheckpoint;
    TCustomRVData* FPageBreakData = nullptr;
    int FLastNoteRef = -1;
    TCustomRVData* FLastNoteRefData = nullptr;
    int FLastMarker = -1;
    TCustomRVData* FLastMarkerData = nullptr;
    bool FLastMarkerFromList = false;
    // The note whose document is being filled: its document, index and
    // the depth of the sub-document stack it pushed.
    TCustomRVData* FOpenNoteData = nullptr;
    int FOpenNote = -1;
    int FOpenNoteDepth = 0;
    // A note read as text where it stands (its body would nest too deep):
    // the depth of the sub-document stack at its start; -1 when none is.
    int FTextNoteDepth = -1;
    // Items of an unfinished table row or of a table builder are being
    // placed: no list markers are added before them.
    bool FMovingOut = false;
    int FRow = -1;
    int FCol = -1;
    // The last paragraph placed in a text frame's open box: its first
    // item, the style it took and the properties it was read with. Kept
    // until the box ends, or a table does (whose cells may hold it).
    struct TBoxParagraph {
        TCustomRVData* Document = nullptr;
        int Index = -1;
        int ParaNo = -1;
        TRVRTFParaProperties Para;
    };
    std::optional<TBoxParagraph> FBoxParagraph;
    // The last boxed paragraph placed (not a text frame's): its first
    // item, the style it took, the properties it was read with and how it
    // meets the paragraph above it.
    struct TBoxedParagraph {
        TCustomRVData* Document = nullptr;
        int Index = -1;
        int ParaNo = -1;
        TRVRTFParaProperties Para;
        TRVRTFBoxMeeting Above = TRVRTFBoxMeeting::Apart;
    };
    std::optional<TBoxedParagraph> FLastBoxed;
    std::vector<std::unique_ptr<TRVRTFSubDataInfo>> FSubStack;
    int FLeftParaStyle = -1;
    // Lists: the list style chosen per old-style level 1..11 (-1 not yet),
    // empty while no old-style paragraph is going on; one per RTF list.
    std::vector<int> FLevelMap;
    // The list style each old-style level 1..11 numbered with last, kept
    // across paragraphs without numbering: the same numbering after them
    // goes on counting.
    std::vector<int> FLastOldStyleLists = std::vector<int>(11, -1);
    std::vector<int> FListMap;
    bool FListsBuilt = false;
    // The list overrides and levels whose start value was used: a start
    // override restarts the numbering once, at its first paragraph.
    std::set<std::pair<int, int>> FOverridesStarted;
    int FListStylesBefore = 0;
    // The list of plain levels for paragraphs whose list the file lost,
    // and its style (-1 until one needs it).
    TRVRTFList97 FPlainList;
    int FPlainListStyle = -1;

    // The list style that numbers a frame's items, apart from the
    // document's, per list style of the document's.
    std::map<int, int> FFrameLists;
    // Styles chosen before, by what was wanted.
    TRVRTFStyleCache FTextStyleCache;
    TRVRTFStyleCache FParaStyleCache;
    std::string FKey;
    // The last text styles chosen with their keys (-1: none yet).
    std::array<std::pair<std::string, int>, 4> FRecentTextStyles{{{{}, -1}, {{}, -1}, {{}, -1}, {{}, -1}}};
    std::size_t FNextRecentTextStyle = 0;
    TRVRTFParagraphTableBuilder FDefaultTableBuilder;
};

// Aborting a read: the reader reports it through its result code.
class ERVRTFAbort : public Exception {
public:
    ERVRTFAbort() : Exception("Aborted") {}
};
