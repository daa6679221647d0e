// The RVF reader: the entry point that reads an RVF stream into a
// document, and what the items' record readers ask of the reading.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "richtext/engine/document/CRVData.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/style/RVStyleTemplates.h"

class TStringList;
class TFontInfos;
class TParaInfos;
class TRVListInfos;
class TCustomRVInfos;
class TRVDocParameters;

// What a reading may spend, in all, on what no bytes of its records pay
// for: the memory, the layout and the saved output of the positions and
// rows that merged table cells cover, and the plain text of a table's
// separators, written again at every position. This, enough for the
// largest grid the program makes however its cells are merged, or four
// times the bytes read when that is more. Shared by all the records of a
// document, it bounds what a small file can ask however many records it
// repeats, and what showing and saving what it admitted cost.
inline constexpr int64_t RVFUnpaidAllowance = int64_t(320) << 20;

// The reader's entry point: reads Bytes into Data, the first item going to
// Index (cut to the item count; on return the index of the first item
// read). WholeDocument: Data is cleared and takes the stream's styles,
// layout (into Layout, when given), background colour (into Color),
// document properties and parameters; with rvfoLoadBack the background
// record's colour (into Color) and style and picture (into Background,
// when given). Answers false for a damaged stream and then leaves Data,
// its style sheet and Background as they were; RVFWarnings of Data's root
// tells what was repaired. Sub-documents (cells, note bodies) that would lie
// deeper than RVMaxNestingDepth in Data's tree make the stream damaged.
bool RVReadRvf(std::string_view Bytes, TCustomRVData& Data, int& Index, bool WholeDocument,
               TRVLayoutInfo* Layout, TColor& Color, TRVBackground* Background = nullptr);

class TRVFReader;
// The first half of RVReadRvf, for a caller that changes Data before the
// stream goes in: the stream read whole into a reading that holds its
// items, Data as it was (its root's RVFWarnings aside); null for a damaged
// stream. Commit puts the items in.
std::unique_ptr<TRVFReader> RVReadRvfHeld(std::string_view Bytes, TCustomRVData& Data, int Index,
                                          bool WholeDocument, TRVBackground* Background = nullptr);

// One reading: the stream's records are read into items held here, and
// only a whole stream enters the document.
class TRVFReader {
public:
    TRVFReader(TCustomRVData& AData, bool AWholeDocument, int ADepth, TRVFReader* AParent);
    ~TRVFReader();

    // ---- what item readers ask
    TCustomRVData& Data() const { return FData; }
    TRVFOptions Options() const { return FOptions; }
    void AddWarning(TRVFWarnings Warning);
    // Takes Bytes that a record asks beyond what its bytes pay for out of
    // the reading's one allowance (RVFUnpaidAllowance): false, and nothing
    // taken, when they would overdraw it.
    bool TakeUnpaidCost(int64_t Bytes);
    // What the records of the whole reading took of the allowance so far.
    int64_t UnpaidTaken() const { return Root().FUnpaidTaken; }
    // Reads a complete RVF stream into Doc, an item's own empty document,
    // one level deeper; false when it is damaged or too deep. With Layout
    // and rvfoLoadLayout, a layout block of the stream goes there.
    bool ReadSubDocument(std::string_view Bytes, TCustomRVData& Doc, TRVLayoutInfo* Layout = nullptr);

    // Reads the records; false for a damaged stream (nothing entered Data).
    bool Read(std::string_view Bytes);
    // Puts what was read into Data at Index.
    void Commit(int& Index, TRVLayoutInfo* Layout, TColor& Color);
    // The background a whole document's record goes to.
    TRVBackground* Background = nullptr;
    TRVFWarnings Warnings() const { return FWarnings; }
    // Where the first item will go (for paragraphs that continue the line
    // before it).
    int StartIndex = 0;

private:
    struct THeader;
    bool ReadLine(std::string_view& Line);
    bool SkipLineEnd();
    bool ParseHeader(std::string_view Line);
    bool ReadDataLine(const AnsiString& Line);
    bool ReadDocBlockLine(const AnsiString& Line);
    bool ReadStyleBlock(std::string_view Payload);
    void ReadStyleTemplates(std::string_view Payload);
    bool ReadRecordItem(const AnsiString* Line);
    void ReadBackgroundPicture(std::string_view Bytes);
    bool MapTextStyle(int& StyleNo);
    bool MapParaStyle(int& ParaNo);
    void MapListNo(TCustomRVItemInfo& Item);
    void DropLostDefStyles(TCustomRVInfos& ParaStyles, int TextCount);
    int TextStyleCount() const;
    int ParaStyleCount() const;
    int ListStyleCount() const;
    bool IsUnicodeStyle(int StyleNo) const;
    unsigned StyleCodePage(int StyleNo) const;
    // The maps of the outermost reading, which nested ones share.
    TRVFReader& Root() { return FParent ? FParent->Root() : *this; }
    const TRVFReader& Root() const { return FParent ? FParent->Root() : *this; }

    TCustomRVData& FData;
    bool FWholeDocument;
    // A sub-document whose layout block its item wants.
    bool FReadsLayout = false;
    // How deep FData lies (RVNestingDepth), the outermost reading's target
    // counted too.
    int FDepth;
    TRVFReader* FParent;
    TRVFOptions FOptions;
    TRVFWarnings FWarnings = 0;
    // Of the outermost reading: what records took of the allowance.
    int64_t FUnpaidTaken = 0;

    std::string_view FBytes;
    AnsiString FLine;
    std::size_t FPos = 0;
    int FLineMode = 0;
    int FRecordState = 0;
    std::unique_ptr<THeader> FHeader;
    int FVersion = 1;
    int FSubVersion = 0;

    // Read items, each with the checkpoint it carries.
    struct TReadItem {
        AnsiString Text;
        std::unique_ptr<TCustomRVItemInfo> Item;
    };
    std::vector<TReadItem> FItems;
    TReadItem EmptyTextAfter(const TCustomRVItemInfo& Marker);
    std::unique_ptr<TRVCPInfo> FPendingCheckpoint;

    // Style blocks: the style sheet's collections as they will be, and the
    // maps from the stream's numbers to theirs.
    std::unique_ptr<TFontInfos> FTextStyles;
    std::unique_ptr<TParaInfos> FParaStyles;
    std::unique_ptr<TRVListInfos> FListStyles;
    std::unique_ptr<TRVIntegerList> FTextMap, FParaMap, FListMap;
    // The style templates a whole document brings.
    std::unique_ptr<TRVStyleTemplateCollection> FStyleTemplates;

    std::optional<std::vector<AnsiString>> FDocProperties;
    std::unique_ptr<TRVDocParameters> FDocParameters;
    std::unique_ptr<TRVLayoutInfo> FLayout;
    std::optional<TColor> FColor;
    // The background record: its style, and its picture when it has one.
    std::optional<int> FBackStyle;
    AnsiString FBackClass;
    std::unique_ptr<TRVGraphic> FBackImage;
};
