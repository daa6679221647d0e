// The RTF reader: a tokenizer and parser that reports what a stream of RTF
// holds through events (text runs with their formatting, breaks, pictures,
// objects, table structure, markers, notes, headers and footers,
// bookmarks and sequence fields) and never raises to its caller.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/rtl/Streams.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/import/rtf/RVRTFRecords.h"
#include "richtext/import/rtf/RVRTFState.h"

class TRVRTFReader;

using TRVRTFNewTextEvent =
    std::function<void(TRVRTFReader* Sender, const AnsiString& Text, TRVRTFPosition Position)>;
using TRVRTFNewUnicodeTextEvent =
    std::function<void(TRVRTFReader* Sender, const WideString& Text, TRVRTFPosition Position)>;
// The handler takes Graphic over (moving it out) when it keeps it; what is
// left is freed by the reader.
using TRVRTFNewPictureEvent =
    std::function<void(TRVRTFReader* Sender, TRVRTFPicture* RTFPicture, std::unique_ptr<TRVGraphic>& Graphic,
                       TRVRTFPosition Position, const AnsiString& FileName, bool& Inserted)>;
using TRVRTFNewObjectEvent = std::function<void(TRVRTFReader* Sender, TRVRTFObject* RTFObject,
                                                TRVRTFPosition Position, bool& Inserted)>;
using TRVRTFNewSeqEvent =
    std::function<void(TRVRTFReader* Sender, TRVRTFPosition Position, const AnsiString& SeqName,
                       TRVRTFSeqType NumberingType, bool Reset, int StartFrom)>;
using TRVRTFTableEvent =
    std::function<void(TRVRTFReader* Sender, TRVRTFTableEventKind WhatHappens, bool& Processed)>;
using TRVRTFHeaderFooterEvent =
    std::function<void(TRVRTFReader* Sender, TRVRTFHeaderFooterType HFType, bool Starting, bool& Supported)>;
using TRVRTFNoteEvent =
    std::function<void(TRVRTFReader* Sender, TRVRTFNoteEventType What, TRVRTFPosition Position)>;
using TRVRTFImportPictureEvent = std::function<void(TRVRTFReader* Sender, const AnsiString& Location,
                                                    std::unique_ptr<TRVGraphic>& Graphic, bool& Invalid)>;
using TRVRTFTranslateKeywordEvent =
    std::function<void(TRVRTFReader* Sender, const AnsiString& Keyword, int Param, bool fParam,
                       AnsiString& Text, bool& DoDefault)>;
using TRVRTFProgressEvent =
    std::function<void(TRVRTFReader* Sender, TRVRTFProgressStage Stage, uint8_t PercentDone)>;
using TRVBookmarkEvent = std::function<void(TRVRTFReader* Sender, const AnsiString& BookmarkName)>;
// A text frame's words are read as paragraphs that take its line as their
// border, without the bottom side, which only the last of them has: the
// box the frame's paragraphs make ends (with the frame's text, before a
// table, a frame or a paragraph with a border of its own), and the last
// paragraph of it placed takes Bottom.
using TRVRTFFrameBoxEndEvent = std::function<void(TRVRTFReader* Sender, const TRVRTFBorderSide& Bottom)>;

class TRVRTFReader : public TComponent {
public:
    explicit TRVRTFReader(TComponent* AOwner);
    ~TRVRTFReader() override;

    // Drawing shapes of the last read of which nothing was shown (no
    // picture placed, no words read), a group's and a frame's counted one
    // by one.
    int UnshownShapes() const { return FUnshownShapes; }

    // ---- published
    // The code page assumed until \ansicpg.
    uint32_t DefCodePage = 0;
    TRVRTFHighlightConvert ConvertHighlight = rtf_hl_FixedColors;
    // Kept for callers; metafiles are never played here, so no bitmap is
    // taken out of one.
    bool ExtractMetafileBitmaps = true;
    // 0: the screen's at the next reset.
    int32_t PixelsPerInch = 0;

    TRVRTFNewTextEvent OnNewText;
    TRVRTFNewUnicodeTextEvent OnNewUnicodeText;
    TRVRTFNewPictureEvent OnNewPicture;
    TRVRTFNewObjectEvent OnNewObject;
    TRVRTFNewSeqEvent OnNewSeq;
    TRVRTFTableEvent OnTable;
    TNotifyEvent OnUpdateMarker;
    TNotifyEvent OnRequiredPageBreak;
    TRVRTFHeaderFooterEvent OnHeaderFooter;
    TRVRTFNoteEvent OnNote;
    TRVRTFImportPictureEvent OnImportPicture;
    TRVRTFTranslateKeywordEvent OnTranslateKeyword;
    TRVRTFProgressEvent OnProgress;
    TNotifyEvent OnEndParsing;
    TRVBookmarkEvent OnBookmarkStart;
    TRVRTFFrameBoxEndEvent OnFrameBoxEnd;

    // ---- public
    // Prefix of relative picture file names of INCLUDEPICTURE fields.
    AnsiString BasePath;
    // INCLUDEPICTURE may load local picture files (never a URL) only when set.
    bool AllowIncludedPictureFiles = false;
    // Every tab character is emitted as a text of its own.
    bool TabsAsItems = false;

    // Reads Stream from its position to the size it has at the start;
    // the result code, 0 on success. Never raises.
    TRVRTFErrorCode ParseRtfStream(TStream& Stream);
    void Clear();

    // ---- what the event handlers read
    const TRVRTFReaderState& State() const { return FState; }
    TRVRTFReaderState& EditState() { return FState; }
    // The paragraph finalised (shading and tabs) before its properties are read.
    const TRVRTFParaProperties& FinalisedPara();
    // The list table's level of a list paragraph; nil for any other.
    const TRVRTFListLevel97* ListLevelOf(const TRVRTFParaProperties& Para) const;
    const TRVRTFFontList& FontList() const { return FFontList; }
    const std::vector<TColor>& ColorList() const { return FColorList; }
    const std::vector<TRVRTFStyleSheetEntry>& StyleSheet() const { return FStyleSheet; }
    const std::vector<TRVRTFList97>& ListTable() const { return FListTable; }
    std::vector<TRVRTFList97>& EditListTable() { return FListTable; }
    const std::vector<TRVRTFListOverride97>& ListOverrideTable() const { return FListOverrideTable; }
    uint32_t CodePage() const { return FCodePage; }
    // The reader's row alignment (\trql 0, \trqr 1, \trqc 2) and whether one
    // was given since the table started.
    uint8_t RowAlignment() const { return FRowAlignment; }
    bool RowAlignmentSet() const { return FRowAlignmentSet; }
    // The header and footer distances of the section (twips); they are not
    // restored at group ends.
    int32_t HeaderY() const { return FHeaderY; }
    int32_t FooterY() const { return FFooterY; }
    // Of the row being described: \trhdr since its \trowd.
    bool RowIsHeading() const { return FRowHeading; }
    int TableLevel() const { return FTableLevel; }
    // At a table's end: the border its paragraph takes, as it stands in a
    // text frame's box (the box's sides, the top only when nothing of the
    // box came before it, TableBoxOfFrame), or as this program wrote it
    // with the table's first row; none for others.
    const std::optional<TRVRTFParaBorder>& TableBox() const { return FTableBox; }
    bool TableBoxOfFrame() const { return FTableBoxOfFrame; }
    // The paragraph being read is a frame's text: a text frame's words, or
    // a positioned paragraph, as word processors write a frame.
    bool InFrameText();
    // The paragraph the next item starts goes on with one that a text
    // frame parted after something of it was placed: it takes no number.
    bool ParagraphGoesOn() const { return FFrameEndedParagraph && FFrameParagraphBegun; }
    // Where the next text goes, and whether a hidden paragraph or line mark
    // put it there (inside a text handler: the text's own position).
    TRVRTFPosition NextPosition() const { return FNextPosition; }
    bool MarkHidden() const { return FMarkHidden; }
    // The font the character state names; nil when the font list does not
    // hold it.
    const TRVRTFFont* CurrentFont() const;

private:
    // ---- reading bytes
    bool ReadByte(uint8_t& Byte) {
        if (!FPushedBack && FBufferIndex < FBufferLength) [[likely]] {
            Byte = FLastChar = FBuffer[std::size_t(FBufferIndex++)];
            return true;
        }
        return ReadByteAfterBuffer(Byte);
    }
    // The byte pushed back, or the first of the next buffer.
    bool ReadByteAfterBuffer(uint8_t& Byte);
    void PushBack() { FPushedBack = true; }

    // ---- the parse
    TRVRTFErrorCode MainLoop();
    TRVRTFErrorCode FinishParse();
    TRVRTFErrorCode ParseKeyword();
    TRVRTFErrorCode TranslateKeyword(const AnsiString& Keyword, int Param, bool fParam, bool& Done);
    TRVRTFErrorCode Dispatch(int RecordIndex, int Param, bool fParam);
    TRVRTFErrorCode PushState();
    TRVRTFErrorCode PopState();
    TRVRTFErrorCode ParseChar(uint8_t Ch);
    // Whether Ch of the document's text may join the pending text as it is:
    // nothing to emit, no table to open or close, not a break or tab item.
    bool JoinsPendingText(uint8_t Ch) const;
    // First, a character of \'hh that joins the pending text, joins it with
    // the \'hh characters right after it in the buffer that join it too.
    void JoinHexRun(uint8_t First);
    TRVRTFErrorCode CollectText(uint8_t Ch, bool SyncTables, bool AllowClosing);
    // Emits at the next-text position; Q becomes the next one (when HasQ).
    TRVRTFErrorCode Emit(TRVRTFPosition Q, bool HasQ);
    TRVRTFErrorCode EmitPending(bool SyncTables, bool AllowClosing);
    TRVRTFErrorCode FireText(TRVRTFPosition Position);
    TRVRTFErrorCode SyncTableLevel(bool AllowClosing);
    // The paragraph lies in a table deeper than RVRTFMaxTableLevel.
    bool BeyondTableLevels() const { return FState.Para().EffectiveTableLevel() > RVRTFMaxTableLevel; }
    bool FireTable(TRVRTFTableEventKind Kind);
    void UpdateMarker();
    TRVRTFErrorCode UnicodeChar(int Param);
    TRVRTFErrorCode UnicodeUnit(char16_t Unit);
    TRVRTFErrorCode SetHidden(bool Value);
    // A frame's text and a note's are documents of their own: the last
    // marker is completed by the paragraph they stand in, which gives them
    // no list, indent, border or style.
    void StartOwnParagraphs();
    // A list item that ends with nothing of it placed, a text frame alone
    // in it or nothing before a cell's end, keeps its number in an empty
    // paragraph.
    TRVRTFErrorCode KeepEmptyItem();

    // ---- properties (RVRTFReaderProps.cpp)
    TRVRTFErrorCode ChangeProperty(int Index, int Param, bool fParam);
    // The document's own groups: one handler a kind of property, each
    // answering nothing for a property not of its kind.
    TRVRTFErrorCode GeneralProperty(int Index, int Param, bool fParam);
    std::optional<TRVRTFErrorCode> CharacterProperty(int Index, int Param);
    std::optional<TRVRTFErrorCode> FontProperty(int Index, int Param);
    std::optional<TRVRTFErrorCode> ParagraphProperty(int Index, int Param);
    std::optional<TRVRTFErrorCode> BorderProperty(int Index, int Param);
    std::optional<TRVRTFErrorCode> DocumentProperty(int Index, int Param);
    std::optional<TRVRTFErrorCode> TextMarkProperty(int Index, int Param);
    TRVRTFErrorCode TableProperty(int Index, int Param);
    std::optional<TRVRTFErrorCode> TableMarkProperty(int Index, int Param);
    bool RowProperty(TRVRTFRowProperties& Row, int Index, int Param);
    void CellProperty(TRVRTFRowProperties& Row, TRVRTFCellProperties& Cell, int Index, int Param);
    TRVRTFErrorCode StyleSheetEntryProperty(int Index, int Param);
    TRVRTFErrorCode PictureProperty(int Index, int Param);
    TRVRTFErrorCode ObjectProperty(int Index, int Param);
    TRVRTFErrorCode NumberingProperty(int Index, int Param);
    TRVRTFErrorCode ListProperty(int Index, int Param);
    TRVRTFErrorCode ListLevelProperty(int Index, int Param);
    TRVRTFErrorCode ListOverrideProperty(int Index, int Param);
    TRVRTFErrorCode ListOverrideLevelProperty(int Index, int Param);
    // The sides border words describe now: one, or a paragraph's four after
    // \box; the rest nil.
    std::array<TRVRTFBorderSide*, 4> CurrentBorderSides();
    TColor ColorOf(int Index, TColor Default) const;
    int FontLookup(int Number) const;
    int DefaultFontIndex();

    // ---- destinations (RVRTFReaderDest.cpp)
    TRVRTFErrorCode ChangeDestination(int Index, int Param);
    // One handler a kind of destination, each answering nothing for a
    // destination not of its kind.
    std::optional<TRVRTFErrorCode> TextDestination(int Index, int Param);
    std::optional<TRVRTFErrorCode> PictureDestination(int Index, int Param);
    // Drawing shapes (RVRTFReaderShapes.cpp): their groups, their
    // instructions' names, values and text, a text frame's words read as
    // text, a picture frame's own picture, and the picture drawn of a shape
    // that brings none.
    struct TOpenShape;
    std::optional<TRVRTFErrorCode> ShapeDestination(int Index, int Param);
    TRVRTFErrorCode ShapeChar(uint8_t Ch);
    void ShapeUnicode(char16_t Unit);
    void ShapeProperty(int Index, int Param);
    void EndShapeValue();
    // Every open shape not in its own text, and every picture frame, has
    // something of it shown.
    void MarkShapesShown();
    TRVRTFErrorCode StartFrameText();
    TRVRTFErrorCode EndShapeText();
    // The text frame whose words are being read, innermost; nil when none.
    TOpenShape* FrameBeingRead();
    // A text frame's line as the border of its paragraphs.
    void FrameParagraphBorder();
    // The box of the frame's paragraphs read so far is closed below.
    void EndFrameBox(TOpenShape& Frame);
    // The border of the paragraph of a table of the innermost frame's text
    // that ends now; none for another table.
    std::optional<TRVRTFParaBorder> FrameTableBox();
    // Tables opened in a frame's text end with it.
    void EndFrameTables(TOpenShape& Frame);
    // A frame's text is being read, outside any table of its own.
    bool InFrameOutsideTables();
    // The in-table marks of a frame's paragraphs are its own tables' only
    // where a cell or a row of its text ends after them: others are the
    // marks of the cell around the frame, or of nothing.
    bool FrameIgnoresTableMarks();
    // The input offset of the last end of a cell or a row in the rest of
    // the innermost frame's text (those of its notes and of frames inside
    // it left out), -1 when none; Depth: the groups open inside the text.
    int64_t LastCellEndAhead(int Depth);
    // The offset of the next byte the parse reads.
    int64_t InputOffset() const {
        return FStreamPos - (FBufferLength - FBufferIndex) - (FPushedBack ? 1 : 0);
    }
    // The innermost open shape's size in twips: its box, or its place in
    // the groups around it; unsized when it has neither, and no number when
    // the groups' coordinates make none.
    enum class TShapeSizing { Unsized, Sized, NoNumber };
    TShapeSizing ShapeSize(int64_t& Width, int64_t& Height) const;
    TRVRTFErrorCode EndShape();
    TRVRTFErrorCode DrawShape(const TOpenShape& Shape, int64_t Width, int64_t Height, bool& Shown);
    TRVRTFErrorCode ShowFramedPicture(std::unique_ptr<TRVRTFPicture> Picture, int64_t Width, int64_t Height,
                                      bool& Shown);
    std::optional<TRVRTFErrorCode> ListDestination(int Index, int Param);
    std::optional<TRVRTFErrorCode> DocumentTableDestination(int Index, int Param);
    TRVRTFErrorCode DestinationChar(uint8_t Ch);
    TRVRTFErrorCode EndDestination(TRVRTFDestination Ending);
    TRVRTFErrorCode ReadHexPictureData(uint8_t First);
    void NewStyleSheetEntry();

    // ---- fields and pictures (RVRTFReaderFields.cpp)
    TRVRTFErrorCode EndFieldInstruction();
    TRVRTFErrorCode EndPicture();
    TRVRTFErrorCode EndField();
    TRVRTFErrorCode IncludePicture(const AnsiString& Instruction);
    TRVRTFErrorCode SymbolField(const AnsiString& Instruction);
    TRVRTFErrorCode SeqField(const AnsiString& Instruction);
    TRVRTFErrorCode OfferPicture(TRVRTFPicture* Picture, std::unique_ptr<TRVGraphic>& Graphic,
                                 const AnsiString& FileName, bool& Inserted);
    std::unique_ptr<TRVGraphic> LoadPicture(TRVRTFPicture& Picture);
    std::unique_ptr<TRVGraphic> LoadPictureFile(const AnsiString& FileName);
    TRVRTFErrorCode FireNewObject();

    // ---- input
    TStream* FStream = nullptr;
    int64_t FStreamSize = 0;
    int64_t FStreamPos = 0;
    std::unique_ptr<uint8_t[]> FBuffer;
    int FBufferLength = 0;
    int FBufferIndex = 0;
    uint8_t FLastChar = 0;
    bool FPushedBack = false;
    bool FProgress = false;

    // ---- parse state
    uint32_t FCodePage = 0;
    int FPendingSkip = 0;
    AnsiString FPendingText;
    WideString FPendingUnicode;
    TRVRTFPosition FNextPosition = rtf_ts_NewPara;
    int FDepth = 0;
    TRVRTFStateStack FStack;
    TRVRTFReaderState FState;
    int FTableLevel = 0;
    bool FForceEmit = false;
    bool FMarkHidden = false;
    int64_t FBinaryCount = 0;
    int FLastParam = 0;
    bool FSkipDestinationIfUnknown = false;
    int FHexDigits = 0;
    int FHexValue = 0;
    // Object data: a high nibble waiting for its low one.
    int FObjectNibble = -1;

    // ---- tables of the header
    std::vector<TRVRTFStyleSheetEntry> FStyleSheet;
    TRVRTFFontList FFontList;
    std::vector<TColor> FColorList;
    std::vector<TRVRTFList97> FListTable;
    std::vector<TRVRTFListOverride97> FListOverrideTable;
    std::unique_ptr<TRVRTFPicture> FPicture;
    std::unique_ptr<TRVRTFObject> FObject;
    std::unique_ptr<TRVRTFMarkerProperties> FOldNumbering;

    // ---- state that acts for the whole document (not restored at "}")
    AnsiString FBookmarkName;
    std::unique_ptr<TRVGraphic> FFieldPicture;
    // The pictures files gave INCLUDEPICTURE in this read, by location (nil
    // where none came): a location named again gives a copy, which shares
    // the decoded picture, and the file is not read again.
    std::map<AnsiString, std::shared_ptr<const TRVGraphic>> FIncludedFiles;
    bool FFieldPictureInserted = false;
    int32_t FDefFontNumber = 0;
    int FDefFontIndex = -1;
    int32_t FHeaderY = 720;
    int32_t FFooterY = 720;
    bool FRowHeading = false;

    bool FPictureInserted = false;
    bool FObjectInserted = false;
    // The open picture is a shape's own, kept for the shape's end.
    bool FPictureOfShape = false;
    // The drawing shapes open, innermost last, and the shapes that ended
    // with nothing of them shown.
    struct TOpenShape {
        // The depth of the shape's group, and of its text's while that is
        // open (-1 otherwise).
        int Depth = 0, TextDepth = -1;
        // A group of shapes, which shows as its shapes.
        bool Group = false;
        // Something of the shape was placed: a picture for it, a picture or
        // a shape of its group, a text frame's words.
        bool Shown = false;
        // Its result is being read, and placed a picture.
        bool InResult = false, ResultShown = false;
        // Its words are read as the document's text; the table level
        // around them.
        bool TextRead = false;
        // A picture frame's text, whose pictures stand for the frame's own.
        bool PictureText = false;
        // A text frame's line, as the border its paragraphs take; none for
        // a frame without one. Its paragraphs stand in boxes one under
        // another: a box is open (a paragraph took the line), and a
        // paragraph of it has ended (the next takes no top side).
        std::optional<TRVRTFParaBorder> Border;
        bool BoxOpen = false, BoxParagraphEnded = false;
        // It stands in a note; the paragraphs of a note inside its text are
        // not its own.
        bool InNote = false;
        int OuterTableLevel = 0;
        // Where the last end of a cell or a row of its text lies
        // (LastCellEndAhead), once looked for; -2 before.
        int64_t LastCellEnd = -2;
        // Something of the paragraph it stands in was placed before it.
        bool ParagraphBegun = false;
        // Its box (twips), when the instructions give one.
        bool HasBox = false;
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
        std::vector<std::pair<AnsiString, WideString>> Properties;
        WideString Text;
        std::unique_ptr<TRVRTFPicture> Picture;
        // The shapes inside it that ended, and those not shown.
        int Children = 0, UnshownChildren = 0;
    };
    std::vector<TOpenShape> FShapes;
    AnsiString FShapeName;
    WideString FShapeValue;
    int FUnshownShapes = 0;
    // A frame's text ended the paragraph the frame stands in: the end of
    // that paragraph, with nothing after the frame, adds no empty one.
    bool FFrameEndedParagraph = false;
    // And something of that paragraph was placed before the frame.
    bool FFrameParagraphBegun = false;
    // Told to the builder at a table's end (TableBox).
    std::optional<TRVRTFParaBorder> FTableBox;
    bool FTableBoxOfFrame = false;
    // The table border of the row being described, and the one each table
    // level open took from its first row.
    std::optional<TRVRTFParaBorder> FRowBox;
    std::vector<std::optional<TRVRTFParaBorder>> FTableBoxes;
    // The pixels of the shapes drawn so far.
    int64_t FShapePixels = 0;
    // The bytes the frames' texts may still be looked through ahead, in
    // all: twice the input's, so that frames nested in frames cost no more.
    int64_t FLookAheadLeft = 0;
    uint8_t FRowAlignment = 0;
    bool FRowAlignmentSet = false;
    int FSectionNumberingLevel = 0;
};
