// The enumerations, result codes and limits that the RTF reader and the
// document builder share.
#pragma once

#include <cstdint>

#include "platform/canvas/Graphics.h"
#include "richtext/engine/document/RVNesting.h"

// Where an emitted text goes.
enum TRVRTFPosition : uint8_t { rtf_ts_ContinuePara, rtf_ts_NewLine, rtf_ts_NewPara };
enum TRVRTFTableEventKind : uint8_t {
    rvf_tbl_TableStart,
    rvf_tbl_TableEnd,
    rvf_tbl_TableForcedEnd,
    rvf_tbl_RowEnd,
    rvf_tbl_CellEnd
};
enum TRVRTFHeaderFooterType : uint8_t { rtf_hf_MainText, rtf_hf_Header, rtf_hf_Footer };
enum TRVRTFNoteEventType : uint8_t { rtf_ne_Character, rtf_ne_Start, rtf_ne_EndNote, rtf_ne_End };
enum TRVRTFProgressStage : uint8_t { rvprtfprStarting, rvprtfprRunning, rvprtfprEnding };
enum TRVRTFSeqType : uint8_t {
    rtf_seqDecimal,
    rtf_seqLowerAlpha,
    rtf_seqUpperAlpha,
    rtf_seqLowerRoman,
    rtf_seqUpperRoman
};
enum TRVRTFHighlightConvert : uint8_t { rtf_hl_Ignore, rtf_hl_FixedColors, rtf_hl_ColorTable };

// How the bytes of a group are read.
enum TRVRTFInputState : uint8_t { rtfis_Normal, rtfis_Binary, rtfis_Hex };

// Where the text and the properties of a group go.
enum TRVRTFDestination : uint8_t {
    rtfd_Normal,
    rtfd_Skip,
    rtfd_FontTable,
    rtfd_StyleSheet,
    rtfd_ColorTable,
    rtfd_StyleSheetEntry,
    rtfd_Picture,
    rtfd_ShpPict,
    rtfd_Object,
    rtfd_ObjectData,
    rtfd_BookmarkStart,
    rtfd_Field,
    rtfd_FieldInstruction,
    rtfd_OldNumbering,
    rtfd_NumberingTextAfter,
    rtfd_NumberingTextBefore,
    rtfd_SectionNumberingLevel,
    rtfd_ListTable,
    rtfd_List,
    rtfd_ListLevel,
    rtfd_ListName,
    rtfd_LevelText,
    rtfd_LevelNumbers,
    rtfd_ListOverrideTable,
    rtfd_ListOverride,
    rtfd_ListOverrideLevel,
    // The 8-bit text of \upr, which its \ud replaces.
    rtfd_UnicodePairAnsi,
    // A drawing shape's instructions, and the name, value and text of them.
    rtfd_ShapeInstance,
    rtfd_ShapeName,
    rtfd_ShapeValue,
    rtfd_ShapeText,
    // The border of a table's paragraph, as this program writes it.
    rtfd_TableBox,
};

// The result of a parse: 0 is success, anything else ended it at once.
enum TRVRTFErrorCode : uint8_t {
    rtf_ec_OK = 0,
    rtf_ec_StackUnderflow = 1,  // a "}" without an open group
    rtf_ec_StackOverflow = 2,   // no room for another group
    rtf_ec_UnmatchedBrace = 3,  // end of input with groups open
    rtf_ec_InvalidHex = 4,      // a byte that is no hexadecimal digit after \'
    rtf_ec_BadTable = 5,        // a control-word record of no known kind
    rtf_ec_Assertion = 6,       // an input state of no known kind
    rtf_ec_EndOfFile = 7,       // a backslash as the last byte
    rtf_ec_Exception = 9,       // anything raised while parsing
    rtf_ec_InvalidPicture = 10, // picture or object data that cannot be used
    rtf_ec_Aborted = 11,        // raised by a handler of text, pictures, objects or sequences
};

// A colour-table entry without components ("auto"); shown as window text.
inline constexpr TColor RVRTFAutoColor = 0xFF000008;

// ---- limits on what one document may make the reader hold
// Nesting deeper than this is refused as a bad file (rtf_ec_StackOverflow).
inline constexpr int RVRTFMaxGroupDepth = 1 << 18;
// Tables nested in tables, as deep as a document nests: the text of deeper
// levels is read into the deepest table's cell, their cell ends as
// paragraph ends and their row ends as nothing.
inline constexpr int RVRTFMaxTableLevel = RVMaxNestingDepth;
// Bytes of one picture or embedded object; more make it unusable.
inline constexpr int64_t RVRTFMaxPictureData = int64_t(64) << 20;
// Font, style, list and bookmark names, numbering and level texts.
inline constexpr int RVRTFMaxNameLength = 1024;
// Field instructions (hyperlink targets are inside them).
inline constexpr int RVRTFMaxFieldInstruction = 32768;
// Entries of the font, colour and style tables, lists and their overrides.
inline constexpr int RVRTFMaxTableEntries = 32768;
// Levels of one list.
inline constexpr int RVRTFMaxListLevels = 9;
// Tab stops of one paragraph.
inline constexpr int RVRTFMaxTabs = 64;
// Cells of one RTF row.
inline constexpr int RVRTFMaxCellsPerRow = 256;
// Columns and positions of one table's grid. Rows sized one by one can
// part their boundaries into far more columns than any row has cells; a
// table past either becomes its rows' paragraphs, known before any
// position is made, so that memory follows the cells read.
inline constexpr int RVRTFMaxGridColumns = 1000;
inline constexpr int64_t RVRTFMaxGridPositions = 1000000;
// Rows of one table; a longer table goes on as a new table.
inline constexpr int RVRTFMaxRowsPerTable = 32768;
// Files that INCLUDEPICTURE may load.
inline constexpr int64_t RVRTFMaxIncludedPictureFile = int64_t(64) << 20;
