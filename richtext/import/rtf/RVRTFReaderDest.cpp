// The RTF reader's destinations: how destination words change where a
// group's text goes, what text bytes do in each destination, and what
// happens when a destination's group ends.
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/import/rtf/RVRTFKeywords.h"
#include "richtext/import/rtf/RVRTFReader.h"

namespace {

// Gives -1 for a byte that is no hexadecimal digit, and the callers use that to end a run or
// report bad data. For example 'c' gives 'c' - 'a' + 10 = 12.
int HexValue(uint8_t Ch) {
    if (Ch >= '0' && Ch <= '9') return Ch - '0';
    if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
    if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
    return -1;
}

// A counted text: its first byte says how many follow.
void CutToCount(AnsiString& Text) {
    // The count byte itself is kept, hence the + 1: the bytes 2, 0, '.', ';' are cut to the first
    // three, which drops the closing ';'. A count larger than the text leaves it as it is. The
    // cast to uint8_t keeps counts above 127 from turning negative where char is signed.
    if (!Text.empty()) Text.resize(std::min<std::size_t>(Text.size(), std::size_t(uint8_t(Text[0])) + 1));
}

} // namespace

// Once the table is full no entry is added. A new entry's Next is its own index until something
// else sets it, so the third entry starts with Next = 2.
void TRVRTFReader::NewStyleSheetEntry() {
    if (int(FStyleSheet.size()) >= RVRTFMaxTableEntries) return;
    FStyleSheet.emplace_back();
    FStyleSheet.back().Next = int(FStyleSheet.size()) - 1;
}

TRVRTFErrorCode TRVRTFReader::ChangeDestination(int Index, int Param) {
    // Nothing inside a skipped group can start a destination of its own, so a list or object that
    // was refused takes all its inner groups with it.
    if (FState.Destination == rtfd_Skip) return rtf_ec_OK;
    using R = TRVRTFReader;
    // Each group handler returns nullopt for an index that is not its own, and the next one is
    // then tried. Any value ends the search, rtf_ec_OK and errors alike, so a handler must return
    // a value for every index it has acted on.
    for (auto group : {&R::TextDestination, &R::PictureDestination, &R::ShapeDestination, &R::ListDestination,
                       &R::DocumentTableDestination})
        if (std::optional<TRVRTFErrorCode> result = (this->*group)(Index, Param)) return *result;
    // A destination of no known kind is skipped whole.
    FState.Destination = rtfd_Skip;
    return rtf_ec_OK;
}

// Destinations in the text: bookmarks, fields, headers and footers, notes,
// and the two forms of Unicode text.
std::optional<TRVRTFErrorCode> TRVRTFReader::TextDestination(int Index, int) {
    TRVRTFReaderState& st = FState;
    switch (Index) {
    case idestBookmarkStart:
        // Text read so far is sent out first, so that it stands before the bookmark and not inside
        // it. A nonzero code stops the change of destination.
        if (TRVRTFErrorCode r = EmitPending(true, true); r) return r;
        FBookmarkName.clear();
        st.Destination = rtfd_BookmarkStart;
        break;
    case idestField:
        if (TRVRTFErrorCode r = EmitPending(true, true); r) return r;
        st.Destination = rtfd_Field;
        break;
    case idestFieldInstruction:
        // An instruction outside a field is not text of the document.
        if (st.Destination != rtfd_Field) {
            st.Destination = rtfd_Skip;
            break;
        }
        // What an earlier instruction left behind is cleared here, so a field's result is judged
        // by its own instruction only.
        st.SetFieldInstruction(AnsiString());
        st.FieldResultHandled = false;
        FFieldPictureInserted = false;
        FFieldPicture.reset();
        st.Destination = rtfd_FieldInstruction;
        break;
    case idestFieldResult:
        // The flag is used up by the result it suppresses: that group is skipped, and a later
        // result is read as ordinary text unless the flag is set again.
        if (st.FieldResultHandled) {
            st.FieldResultHandled = false;
            st.Destination = rtfd_Skip;
        } else {
            st.Destination = rtfd_Normal;
        }
        break;
    case idestNestTableProps:
        st.Destination = rtfd_Normal;
        break;
    case idestTableBox:
        // Border words, as a paragraph has them.
        st.Destination = rtfd_TableBox;
        // EndDestination takes FRowBox from the paragraph's Border, so the border is emptied
        // first; otherwise sides the paragraph already had would end up in the row's box.
        st.EditPara().Border.reset();
        st.EditPara().BoxedSides = 0;
        break;
    case idestHeader:
    case idestFooter: {
        st.HFType = Index == idestHeader ? rtf_hf_Header : rtf_hf_Footer;
        // The handler has to set this to true to receive the text. With no handler, or one that
        // leaves it alone, the whole header or footer is skipped.
        bool supported = false;
        if (OnHeaderFooter) OnHeaderFooter(this, FState.HFType, true, supported);
        if (!supported) FState.Destination = rtfd_Skip;
        break;
    }
    case idestFootnote:
        // Notes are read only from the main text and do not nest: one inside another note, a
        // header or a footer is skipped, as are all notes when no handler is set.
        if (!OnNote || st.InFootnote || st.HFType != rtf_hf_MainText) {
            st.Destination = rtfd_Skip;
            break;
        }
        // Text before the note goes before it, not into it.
        if (TRVRTFErrorCode r = EmitPending(true, true); r) return r;
        OnNote(this, rtf_ne_Start, FNextPosition);
        FFrameEndedParagraph = false;
        FState.Destination = rtfd_Normal;
        FState.InFootnote = true;
        // A note begins outside any table even when its mark stands in a cell. For a note in a
        // cell at level 1, the 1 is kept in the state, while FTableLevel and the note's paragraph
        // both start at 0.
        FState.NoteOuterTableLevel = FTableLevel;
        FTableLevel = 0;
        StartOwnParagraphs();
        FState.EditPara().TableLevel = 0;
        break;
    case idestUnicodePair:
        // Only a reader of Unicode text reads \ud; others keep the 8-bit text.
        if (st.Destination == rtfd_Normal && OnNewUnicodeText) st.Destination = rtfd_UnicodePairAnsi;
        break;
    case idestUnicodeText:
        // The Unicode half is read only where the pair was opened for it. DestinationChar does
        // nothing with bytes in rtfd_UnicodePairAnsi, so the 8-bit half is dropped and the text
        // does not appear twice.
        st.Destination = st.Destination == rtfd_UnicodePairAnsi ? rtfd_Normal : rtfd_Skip;
        break;
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// Pictures and objects, and the results shown in their place.
std::optional<TRVRTFErrorCode> TRVRTFReader::PictureDestination(int Index, int) {
    TRVRTFReaderState& st = FState;
    switch (Index) {
    case idestShpPict:
        st.Destination = rtfd_ShpPict;
        break;
    case idestNonShpPict:
        // The second form of a picture is only a fallback, read when the first was not inserted.
        st.Destination = FPictureInserted ? rtfd_Skip : rtfd_Normal;
        break;
    case idestPict:
        // A picture among a shape's instructions is kept for the shape's end
        // when it is a picture frame's own ("pib"), which may have no other;
        // any other is skipped.
        if (st.Destination >= rtfd_ShapeInstance && st.Destination <= rtfd_ShapeText) {
            if (st.Destination != rtfd_ShapeValue || FShapeName != "pib" || FShapes.empty() ||
                FShapes.back().Picture || FPicture || !OnNewPicture) {
                st.Destination = rtfd_Skip;
                break;
            }
            FPicture = std::make_unique<TRVRTFPicture>();
            FPictureOfShape = true;
            st.Destination = rtfd_Picture;
            break;
        }
        // A picture still being held here means that one picture has begun inside another.
        if (FPicture) return rtf_ec_InvalidPicture;
        // Without a handler no picture is made, and DestinationChar then drops the data because
        // FPicture is null.
        if (OnNewPicture) {
            FPicture = std::make_unique<TRVRTFPicture>();
            FPicture->FromShpPict = st.Destination == rtfd_ShpPict;
        }
        st.Destination = rtfd_Picture;
        break;
    case idestObject:
        if (OnNewObject) {
            FObject = std::make_unique<TRVRTFObject>();
            st.Destination = rtfd_Object;
        } else {
            // With no object handler the group is read as ordinary text: its data is skipped,
            // since the destination is not rtfd_Object, and its result can be shown in its place.
            st.Destination = rtfd_Normal;
        }
        break;
    case idestObjectData:
        if (st.Destination == rtfd_Object) {
            // Both are reset for each object: FObjectInserted decides whether the result that
            // follows is skipped, and -1 means that no first hexadecimal digit is waiting.
            FObjectInserted = false;
            FObjectNibble = -1;
            st.Destination = rtfd_ObjectData;
        } else {
            st.Destination = rtfd_Skip;
        }
        break;
    case idestObjectResult:
        st.Destination = FObjectInserted ? rtfd_Skip : rtfd_Normal;
        break;
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// Numbering of the old form, and the list and list override tables.
std::optional<TRVRTFErrorCode> TRVRTFReader::ListDestination(int Index, int Param) {
    TRVRTFReaderState& st = FState;
    switch (Index) {
    case idestNumberingTextAfter:
    case idestNumberingTextBefore:
        if (st.Destination == rtfd_OldNumbering)
            st.Destination =
                Index == idestNumberingTextAfter ? rtfd_NumberingTextAfter : rtfd_NumberingTextBefore;
        else
            st.Destination = rtfd_Skip;
        break;
    case idestOldNumbering:
        FOldNumbering = std::make_unique<TRVRTFMarkerProperties>();
        st.Destination = rtfd_OldNumbering;
        break;
    case idestSectionNumberingLevel:
        FSectionNumberingLevel = Param;
        st.Destination = rtfd_SectionNumberingLevel;
        break;
    case idestListTable:
        FListTable.clear();
        st.Destination = rtfd_ListTable;
        break;
    case idestList:
        // A list past the limit is skipped, and its levels with it, so they cannot be added to the
        // list before it.
        if (st.Destination == rtfd_ListTable && int(FListTable.size()) < RVRTFMaxTableEntries) {
            FListTable.emplace_back();
            st.Destination = rtfd_List;
        } else {
            st.Destination = rtfd_Skip;
        }
        break;
    case idestListName:
        if (st.Destination == rtfd_List) st.Destination = rtfd_ListName;
        break;
    case idestListLevel:
        // A list table begun again inside a list leaves no list to add to.
        if (st.Destination == rtfd_List && !FListTable.empty() && !FListTable.back().LevelsEnded &&
            int(FListTable.back().Levels.size()) < RVRTFMaxListLevels) {
            FListTable.back().Levels.emplace_back();
            st.Destination = rtfd_ListLevel;
        } else {
            st.Destination = rtfd_Skip;
        }
        break;
    case idestLevelText:
    case idestLevelNumbers:
        if (st.Destination == rtfd_ListLevel)
            st.Destination = Index == idestLevelText ? rtfd_LevelText : rtfd_LevelNumbers;
        else
            st.Destination = rtfd_Skip;
        break;
    case idestListOverrideTable:
        FListOverrideTable.clear();
        st.Destination = rtfd_ListOverrideTable;
        break;
    case idestListOverride:
        if (st.Destination == rtfd_ListOverrideTable &&
            int(FListOverrideTable.size()) < RVRTFMaxTableEntries) {
            FListOverrideTable.emplace_back();
            st.Destination = rtfd_ListOverride;
        } else {
            st.Destination = rtfd_Skip;
        }
        break;
    case idestListOverrideLevel:
        if (st.Destination == rtfd_ListOverride && !FListOverrideTable.empty() &&
            int(FListOverrideTable.back().Levels.size()) < RVRTFMaxListLevels) {
            FListOverrideTable.back().Levels.emplace_back();
            st.Destination = rtfd_ListOverrideLevel;
        } else {
            st.Destination = rtfd_Skip;
        }
        break;
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// The document's tables of fonts, styles and colours, each begun afresh.
std::optional<TRVRTFErrorCode> TRVRTFReader::DocumentTableDestination(int Index, int) {
    TRVRTFReaderState& st = FState;
    switch (Index) {
    case idestFontTable:
        FFontList.Clear();
        st.Destination = rtfd_FontTable;
        break;
    case idestStyleSheet:
        FStyleSheet.clear();
        st.Destination = rtfd_StyleSheet;
        break;
    case idestColorTable:
        // The table starts with one open entry and each ';' opens the next, so a table with three
        // semicolons ends with four entries, up to the limit. Index 0 stays automatic unless a
        // colour is given before the first ';'.
        FColorList.assign(1, RVRTFAutoColor);
        st.Destination = rtfd_ColorTable;
        break;
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// Takes one byte at a time, so whatever must last from one byte to the next, such as half of a
// hexadecimal pair, is kept in fields. Destinations without a case drop their text.
TRVRTFErrorCode TRVRTFReader::DestinationChar(uint8_t Ch) {
    switch (FState.Destination) {
    case rtfd_ShapeInstance:
    case rtfd_ShapeName:
    case rtfd_ShapeValue:
    case rtfd_ShapeText:
        return ShapeChar(Ch);
    case rtfd_FontTable:
        // Text before any \f names no font: a bad font table. Blanks there
        // are only indentation.
        if (FFontList.Count() == 0) return Ch == ' ' || Ch == '\t' ? rtf_ec_OK : rtf_ec_Exception;
        if (Ch != ';') AppendLimited(FFontList.Last().Name, char(Ch));
        break;
    case rtfd_ColorTable:
        if (Ch == ';' && int(FColorList.size()) < RVRTFMaxTableEntries) FColorList.push_back(RVRTFAutoColor);
        break;
    case rtfd_StyleSheetEntry:
        if (Ch != ';' && !FStyleSheet.empty()) AppendLimited(FStyleSheet.back().Name, char(Ch));
        break;
    case rtfd_Picture:
        if (!FPicture) break;
        if (FState.InputState == rtfis_Binary) {
            FPicture->WriteByte(Ch);
            break;
        }
        // This call reads the rest of the run itself, so it is made once for a run of digits and
        // not once for each digit.
        return ReadHexPictureData(Ch);
    case rtfd_ObjectData:
        if (!FObject) break;
        if (FState.InputState == rtfis_Binary) {
            if (!FObject->Overflow) FObject->Data.push_back(Ch);
        } else {
            int digit = HexValue(Ch);
            if (digit < 0) return rtf_ec_InvalidPicture;
            // The first digit of a pair waits in FObjectNibble for the next call: '4' and then 'f'
            // give 4 << 4 | 15 = 0x4F.
            if (FObjectNibble < 0) {
                FObjectNibble = digit;
                break;
            }
            if (!FObject->Overflow) FObject->Data.push_back(uint8_t(FObjectNibble << 4 | digit));
            FObjectNibble = -1;
        }
        // Data past the limit is given up whole, not cut short. Overflow then stops further bytes
        // from being stored, and the handler still gets the object, with empty data.
        if (int64_t(FObject->Data.size()) > RVRTFMaxPictureData) {
            FObject->Overflow = true;
            FObject->Data.clear();
            FObject->Data.shrink_to_fit();
        }
        break;
    case rtfd_BookmarkStart:
        AppendLimited(FBookmarkName, char(Ch));
        break;
    case rtfd_FieldInstruction:
        FState.AppendFieldInstruction(char(Ch));
        break;
    case rtfd_NumberingTextAfter:
        if (FOldNumbering) AppendLimited(FOldNumbering->TextAfter, char(Ch));
        break;
    case rtfd_NumberingTextBefore:
        if (FOldNumbering) AppendLimited(FOldNumbering->TextBefore, char(Ch));
        break;
    case rtfd_ListName:
        if (!FListTable.empty()) AppendLimited(FListTable.back().Name, char(Ch));
        break;
    case rtfd_LevelText:
        if (!FListTable.empty() && !FListTable.back().Levels.empty()) {
            TRVRTFListLevel97& level = FListTable.back().Levels.back();
            // Leaving here stops both forms of the text at the same point. The wide form grows
            // only once something else has begun it.
            if (int(level.LevelText.size()) >= RVRTFMaxNameLength) break;
            level.LevelText += char(Ch);
            if (!level.LevelTextW.empty())
                level.LevelTextW +=
                    RVCodePageToWide(FCodePage, std::string_view(reinterpret_cast<char*>(&Ch), 1));
        }
        break;
    case rtfd_LevelNumbers:
        if (!FListTable.empty() && !FListTable.back().Levels.empty())
            AppendLimited(FListTable.back().Levels.back().LevelNumbers, char(Ch));
        break;
    default:
        break;
    }
    return rtf_ec_OK;
}

// A run of hexadecimal picture data from First on, read straight from the
// input in blocks; the byte that ends it is read again by the main loop.
TRVRTFErrorCode TRVRTFReader::ReadHexPictureData(uint8_t First) {
    // Blanks and line breaks between runs are passed over here. It also means that First is a
    // digit, so the result of the first take needs no check.
    if (HexValue(First) < 0) return rtf_ec_OK;
    constexpr std::size_t BlockSize = 65536;
    std::vector<uint8_t> block;
    block.reserve(BlockSize);
    int high = -1;
    // False when Ch ends the run.
    auto take = [&](uint8_t Ch) {
        // Line breaks neither end the run nor disturb a waiting digit, so a pair may be split
        // across two lines.
        if (Ch == 10 || Ch == 13) return true;
        int digit = HexValue(Ch);
        if (digit < 0) return false;
        if (high < 0) {
            high = digit;
            return true;
        }
        block.push_back(uint8_t(high << 4 | digit));
        high = -1;
        if (block.size() == BlockSize) {
            FPicture->WriteData(block.data(), block.size());
            block.clear();
        }
        return true;
    };
    take(First);
    for (bool ended = false; !ended;) {
        // Bytes already in the buffer are taken directly, and ReadByte is called only when the
        // buffer is used up.
        while (FBufferIndex < FBufferLength) {
            uint8_t ch = FBuffer[std::size_t(FBufferIndex++)];
            if (!take(ch)) {
                // The direct loop goes around ReadByte, so the last byte has to be recorded by
                // hand before PushBack.
                FLastChar = ch;
                PushBack();
                ended = true;
                break;
            }
        }
        uint8_t ch;
        if (ended || !ReadByte(ch)) break;
        if (!take(ch)) {
            PushBack();
            break;
        }
    }
    // Writes what is left of the last block. A final digit without a partner is not written.
    FPicture->WriteData(block.data(), block.size());
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::EndDestination(TRVRTFDestination Ending) {
    switch (Ending) {
    case rtfd_ShapeValue:
        EndShapeValue();
        break;
    case rtfd_FontTable:
        // Names arrive byte by byte, so their suffixes can be judged only when the table is
        // complete.
        FFontList.RemoveCharsetSuffixes();
        break;
    case rtfd_Picture:
        return EndPicture();
    case rtfd_Object:
        FObject.reset();
        break;
    case rtfd_ObjectData:
        // The object is handed over when its data ends, not when its own group does, so
        // FObjectInserted is known before the result is reached.
        return FireNewObject();
    case rtfd_BookmarkStart:
        if (OnBookmarkStart) OnBookmarkStart(this, FBookmarkName);
        FBookmarkName.clear();
        break;
    case rtfd_Field:
        return EndField();
    case rtfd_TableBox:
        FRowBox = FState.Para().Border;
        break;
    case rtfd_FieldInstruction:
        return EndFieldInstruction();
    case rtfd_LevelText:
        if (!FListTable.empty() && !FListTable.back().Levels.empty()) {
            TRVRTFListLevel97& level = FListTable.back().Levels.back();
            // The count can be applied only now that the whole text is in. The wide form is cut by
            // its own first character.
            CutToCount(level.LevelText);
            if (!level.LevelTextW.empty())
                level.LevelTextW.resize(
                    std::min<std::size_t>(level.LevelTextW.size(), std::size_t(level.LevelTextW[0]) + 1));
        }
        break;
    case rtfd_LevelNumbers:
        if (!FListTable.empty() && !FListTable.back().Levels.empty())
            CutToCount(FListTable.back().Levels.back().LevelNumbers);
        break;
    default:
        break;
    }
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::FireNewObject() {
    // Pending text goes out before the object even when there is no handler to receive it.
    if (TRVRTFErrorCode r = EmitPending(true, true); r) return r;
    if (!OnNewObject || !FObject) return rtf_ec_OK;
    FinalisedPara();
    bool inserted = false;
    try {
        OnNewObject(this, FObject.get(), FNextPosition, inserted);
    } catch (...) {
        // An exception from the handler becomes an error code here and does not pass through the
        // reader. FObjectInserted and FNextPosition then keep their earlier values.
        return rtf_ec_Aborted;
    }
    FObjectInserted = inserted;
    // What follows the object goes on in the same paragraph, whether or not the handler inserted
    // it.
    FNextPosition = rtf_ts_ContinuePara;
    return rtf_ec_OK;
}
