// What the RTF reader's property words do: to the character, paragraph,
// section, document, row and cell state in the document's own groups, and
// to the records of the special destinations (colour table, style sheet,
// pictures, objects, numbering and lists).
#include <algorithm>
#include <cmath>
#include <optional>

#include "richtext/import/rtf/RVRTFKeywords.h"
#include "richtext/import/rtf/RVRTFReader.h"

namespace {

// Half-points to points, ties to even; the size stays within what a font
// can have.
int HalfPointsToPoints(int HalfPoints) {
    // The clamp comes before the division, so a negative size becomes 0 and the remainder below is
    // never negative. The largest input, 32767, gives 16383 and is rounded up to 16384.
    HalfPoints = std::clamp(HalfPoints, 0, 32767);
    int q = HalfPoints / 2;
    // Only an odd number of half-points has a half to round, and it goes to the even neighbour: 21
    // gives 10 and stays 10, while 23 gives 11 and becomes 12.
    if (HalfPoints % 2 && q % 2) ++q;
    return q;
}

// The colours \highlight N stands for.
TColor HighlightColor(int N) {
    // The values hold red in the low byte and blue in the high one, so entry 2, 0xFF0000, is blue
    // and entry 6, 0x0000FF, is red.
    static const TColor colors[] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF,
                                    0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000, 0x800080,
                                    0x000080, 0x008080, 0x808080, 0xC0C0C0};
    // The numbers count from 1 and the array from 0. Zero and any number past 16 mean no
    // highlight, so they take an earlier one away.
    return N >= 1 && N <= 16 ? colors[N - 1] : clNone;
}

// The absolute value for sizes taken straight from the file. INT32_MIN has no positive counterpart
// in an int, and std::abs of it is undefined, so the largest int stands in for it.
int SafeAbs(int Value) {
    return Value == INT32_MIN ? INT32_MAX : std::abs(Value);
}

// Switches one style bit and leaves the others alone, so that bold, italic and the rest can be
// turned on and off independently and in any order.
void SetStyleBit(TFontStyles& Style, TFontStyles Bit, bool On) {
    Style = On ? Style | Bit : Style & ~Bit;
}

} // namespace

TColor TRVRTFReader::ColorOf(int Index, TColor Default) const {
    // The entry is returned as stored, so it may be RVRTFAutoColor; a caller that needs "no
    // colour" instead has to convert it to clNone itself. Default is returned only for an index
    // outside the table.
    return Index >= 0 && Index < int(FColorList.size()) ? FColorList[std::size_t(Index)] : Default;
}

// Turns a font number of the file into a position in the font list: first the number itself, then
// the document's default font, then position 0. The result is never negative, so callers store it
// unchecked, but 0 also comes back for an empty list and does not prove that there is an entry.
int TRVRTFReader::FontLookup(int Number) const {
    int index = FFontList.IndexOfNumber(Number);
    if (index < 0) index = FFontList.IndexOfNumber(FDefFontNumber);
    return index < 0 ? 0 : index;
}

// The position is looked up on first use and then kept, because the default font's number may be
// read before the font table that holds it. A negative FDefFontIndex means "not looked up yet";
// ipropDefFont puts it back to -1 whenever the number changes.
int TRVRTFReader::DefaultFontIndex() {
    if (FDefFontIndex < 0) FDefFontIndex = FontLookup(FDefFontNumber);
    return FDefFontIndex;
}

// Gives the border sides that the next kind, width or colour word applies to, as BorderTarget
// says: 1 for the paragraph, 2 for the row, 3 for the row's last cell. For any other target all
// four pointers are null, so the word has no effect. Unused places are null too, and callers must
// test each one. The pointers lead into the current state and are meant for immediate use, not for
// keeping.
std::array<TRVRTFBorderSide*, 4> TRVRTFReader::CurrentBorderSides() {
    std::array<TRVRTFBorderSide*, 4> sides{};
    switch (FState.BorderTarget) {
    case 1: {
        TRVRTFParaProperties& para = FState.EditPara();
        TRVRTFParaBorder& border = para.EditBorder();
        // After \box the paragraph's four sides are described together, so one width or colour
        // word reaches all of them; otherwise only the side named last is returned, in the first
        // place.
        if (para.CurrentBorderSide == RVRTFAllSides)
            for (std::size_t side = 0; side < 4; ++side)
                sides[side] = &border.Sides[side];
        else
            sides[0] = &border.Sides[para.CurrentBorderSide & 3];
        break;
    }
    case 2: {
        TRVRTFRowProperties& row = FState.EditRow();
        sides[0] = &row.Border.Sides[row.CurrentBorderSide & 3];
        break;
    }
    case 3: {
        TRVRTFRowProperties& row = FState.EditRow();
        // A cell's properties come before the word for its right boundary, so the first cell of a
        // row may not exist yet when its border is described.
        if (row.Cells.empty()) row.Cells.emplace_back();
        TRVRTFCellProperties& cell = row.LastCell();
        sides[0] = &cell.Border.Sides[cell.CurrentBorderSide & 3];
        break;
    }
    default:
        break;
    }
    return sides;
}

// Routes a property word by the destination that the current group writes to, since one word means
// different things in different places: ipropBold changes the text's style in normal text but the
// number's style in a list level. The handlers for special destinations work on the record being
// read and do not touch the text's state.
TRVRTFErrorCode TRVRTFReader::ChangeProperty(int Index, int Param, bool fParam) {
    switch (FState.Destination) {
    case rtfd_Skip:
        return rtf_ec_OK;
    case rtfd_ColorTable:
        // The shift below relies on red, green and blue having consecutive indexes: they give 0, 8
        // and 16 bits.
        if (Index == ipropRed || Index == ipropGreen || Index == ipropBlue) {
            if (FColorList.empty()) return rtf_ec_OK;
            TColor& color = FColorList.back();
            // An entry stays automatic until a component is given. The first one turns it into
            // black, so components that are never given count as 0 instead of keeping bits of the
            // automatic marker.
            if (color == RVRTFAutoColor) color = 0;
            // Clamped, so that no colour becomes "no colour" or a system colour.
            int shift = (Index - ipropRed) * 8;
            // Only the byte of this component is replaced. With the colour at 0x000010 and a green
            // of 300, the value is limited to 255, the shift is 8 and the colour becomes 0x00FF10.
            color = (color & ~(TColor(0xFF) << shift)) | TColor(std::clamp(Param, 0, 255)) << shift;
        }
        return rtf_ec_OK;
    case rtfd_StyleSheetEntry:
        return StyleSheetEntryProperty(Index, Param);
    case rtfd_Picture:
        return PictureProperty(Index, Param);
    case rtfd_Object:
        return ObjectProperty(Index, Param);
    case rtfd_OldNumbering:
    case rtfd_SectionNumberingLevel:
        return NumberingProperty(Index, Param);
    case rtfd_List:
        return ListProperty(Index, Param);
    case rtfd_ListLevel:
        return ListLevelProperty(Index, Param);
    case rtfd_ListOverride:
        return ListOverrideProperty(Index, Param);
    case rtfd_ListOverrideLevel:
        return ListOverrideLevelProperty(Index, Param);
    // Within this destination only border words count and all others are dropped. Ignoring the
    // result loses nothing, because BorderProperty reports either success or "not my word", never
    // an error.
    case rtfd_TableBox:
        BorderProperty(Index, Param);
        return rtf_ec_OK;
    // Besides normal text, the font table and the style sheet as a whole come here too;
    // FontProperty looks at the destination again to tell them apart.
    default:
        return GeneralProperty(Index, Param, fParam);
    }
}

// Finds the group of properties that a word belongs to. Shape and table words are recognised by
// their index; the rest is offered to each group in turn until one accepts it. A word that no
// group knows is ignored and counts as success.
TRVRTFErrorCode TRVRTFReader::GeneralProperty(int Index, int Param, bool) {
    // This test and the next depend on the order of the property indexes: a new index put inside
    // one of these ranges is sent to the shape or table code without further notice.
    if (Index >= ipropShapeLeft && Index <= ipropShapeBottom) {
        ShapeProperty(Index, Param);
        return rtf_ec_OK;
    }
    // The three exceptions lie inside the table range but belong elsewhere: the two border sides
    // to BorderProperty and ipropNoTableClosing to ParagraphProperty. TableProperty has no case
    // for them and would silently drop them.
    if ((Index >= ipropRowEnd && Index <= ipropEngineRowWidth && Index != ipropRowBorderSide &&
         Index != ipropCellBorderSide && Index != ipropNoTableClosing) ||
        (Index >= ipropCellPaddingLeft && Index <= ipropEngineRowVPadding))
        return TableProperty(Index, Param);
    using R = TRVRTFReader;
    // An empty result means "not my word" and passes it on. Any other result ends the search,
    // error codes included, so a failure while text is being emitted reaches the caller.
    for (auto group : {&R::CharacterProperty, &R::ParagraphProperty, &R::FontProperty, &R::BorderProperty,
                       &R::DocumentProperty, &R::TextMarkProperty})
        if (std::optional<TRVRTFErrorCode> result = (this->*group)(Index, Param)) return *result;
    return rtf_ec_OK;
}

// The character properties: style bits, sizes, colours, language, hidden text.
std::optional<TRVRTFErrorCode> TRVRTFReader::CharacterProperty(int Index, int Param) {
    switch (Index) {
    case ipropBold:
        SetStyleBit(FState.EditChar().Style, fsBold, Param != 0);
        break;
    case ipropItalic:
        SetStyleBit(FState.EditChar().Style, fsItalic, Param != 0);
        break;
    case ipropStrike:
        SetStyleBit(FState.EditChar().Style, fsStrikeOut, Param != 0);
        break;
    case ipropUnderline: {
        TRVRTFCharProperties& ch = FState.EditChar();
        SetStyleBit(ch.Style, fsUnderline, Param != 0);
        // The plain underline word also sets the kind back to normal, so that a double or dotted
        // line from an earlier word does not show up under later text.
        ch.UnderlineType = rvutNormal;
        break;
    }
    case ipropUnderlineType: {
        TRVRTFCharProperties& ch = FState.EditChar();
        SetStyleBit(ch.Style, fsUnderline, Param != 0);
        // A kind that is not known still underlines, with the kind set before. Zero removes the
        // underline and leaves the kind as it was.
        if (Param > 0 && Param <= rvutThickDashDotDotted) ch.UnderlineType = TRVUnderlineType(Param);
        break;
    }
    case ipropUnderlineColor:
        // A colour number outside the table leaves the earlier colour in force. As the index is
        // checked here, the 0 passed as the default is never the result; the other colour words
        // follow the same pattern.
        if (Param >= 0 && Param < int(FColorList.size()))
            FState.EditChar().UnderlineColor = ColorOf(Param, 0);
        break;
    case ipropCharScaleX:
        // The lower limit is 1, so that a zero or negative scale cannot shrink the characters to
        // nothing.
        FState.EditChar().CharScale = std::clamp(Param, 1, 600);
        break;
    case ipropCharSpacing:
        FState.EditChar().CharSpacing = std::clamp(Param, -32767, 32767);
        break;
    case ipropSubSuper:
        // The limits keep the cast within the three values of the enumeration.
        FState.EditChar().SubSuperScript = TRVSubSuperScriptType(std::clamp(Param, 0, 2));
        break;
    case ipropUp:
        FState.EditChar().VShift = std::clamp(Param, -32767, 32767);
        break;
    case ipropDown:
        // The limit is applied before the sign is turned, as negating INT32_MIN would overflow.
        // Raising and lowering share VShift, so the later of the two words wins.
        FState.EditChar().VShift = -std::clamp(Param, -32767, 32767);
        break;
    case ipropAllCaps: {
        TRVRTFCharProperties& ch = FState.EditChar();
        ch.StyleEx =
            Param ? TRVFontStyles(ch.StyleEx | rvfsAllCaps) : TRVFontStyles(ch.StyleEx & ~rvfsAllCaps);
        break;
    }
    case ipropFontSize:
        FState.EditChar().Size = HalfPointsToPoints(Param);
        break;
    case ipropTextColor:
        // Unlike the background, the text colour may stay automatic, so the entry is stored
        // without conversion.
        if (Param >= 0 && Param < int(FColorList.size())) FState.EditChar().Color = ColorOf(Param, 0);
        break;
    case ipropBackColor:
        if (Param >= 0 && Param < int(FColorList.size())) {
            TColor c = ColorOf(Param, 0);
            // An automatic background means no background at all, so the marker must not be stored
            // as if it were a colour.
            FState.EditChar().BackColor = c == RVRTFAutoColor ? clNone : c;
        }
        break;
    case ipropHighlight:
        // The same number is read in two ways. With fixed colours, 2 is the blue of the built-in
        // list; with the colour table, 2 is the third entry of the file's own table. A number out
        // of range clears the highlight in the first case and changes nothing in the second. With
        // any other setting the word is ignored.
        if (ConvertHighlight == rtf_hl_FixedColors) {
            FState.EditChar().BackColor = HighlightColor(Param);
        } else if (ConvertHighlight == rtf_hl_ColorTable && Param >= 0 && Param < int(FColorList.size())) {
            TColor c = ColorOf(Param, 0);
            FState.EditChar().BackColor = c == RVRTFAutoColor ? clNone : c;
        }
        break;
    case ipropLanguage:
        FState.EditChar().Language = Param;
        break;
    case ipropPlain:
        // Plain text goes back to the document's default language and font, which are therefore
        // passed in as they stand at this moment.
        FState.EditChar().Reset(FState.DefLanguage, DefaultFontIndex());
        break;
    case ipropHidden:
        // The result is handed on because a change of the hidden state can fail, and the failure
        // has to stop the reading.
        return SetHidden(Param != 0);
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// The font of the text, and the font table's records.
std::optional<TRVRTFErrorCode> TRVRTFReader::FontProperty(int Index, int Param) {
    // One font word serves three destinations: it selects the font in text, starts a record in the
    // font table and sets the font of the latest style in the style sheet.
    const TRVRTFDestination dest = FState.Destination;
    switch (Index) {
    case ipropFont:
        if (dest == rtfd_Normal) {
            int index = FontLookup(Param);
            // The state is opened for editing only when the font really changes; files often
            // repeat the font that is already in force.
            if (FState.Char().FontIndex != index) FState.EditChar().FontIndex = index;
        } else if (dest == rtfd_FontTable) {
            // The number starts a new record. The charset and family words that follow describe
            // the last record, so they have to come after it.
            FFontList.Add(Param);
        } else if (dest == rtfd_StyleSheet && !FStyleSheet.empty()) {
            // The number is turned into a position at once, so a font that is not in the list by
            // now is replaced by the default one.
            FStyleSheet.back().CharProps.FontIndex = FontLookup(Param);
        }
        break;
    case ipropFontCharset:
        // A charset that does not fit into a byte is stored as 77 rather than cut to its low eight
        // bits: 256 would otherwise turn into 0, a different valid charset. The count is checked
        // because the word may come before any font.
        if (dest == rtfd_FontTable && FFontList.Count() > 0)
            FFontList.Last().Charset = Param > 255 || Param < 0 ? 77 : uint8_t(Param);
        break;
    case ipropFontFamily:
        if (dest == rtfd_FontTable && FFontList.Count() > 0) FFontList.Last().Family = uint8_t(Param & 7);
        break;
    case ipropDefFont:
        if (dest == rtfd_Normal) {
            FDefFontNumber = Param;
            // Drops the remembered position, so that DefaultFontIndex looks the new number up when
            // it is next needed.
            FDefFontIndex = -1;
        }
        break;
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// The paragraph properties: spacing, indents, alignment, shading, tabs and lists.
std::optional<TRVRTFErrorCode> TRVRTFReader::ParagraphProperty(int Index, int Param) {
    switch (Index) {
    case ipropLineSpacing:
        // The sign is kept, since in RTF a negative line spacing stands for an exact height and a
        // positive one for a minimum.
        FState.EditPara().LineSpacing = std::clamp(Param, -32767, 32767);
        break;
    case ipropLineSpacingMulti:
        FState.EditPara().LineSpacingMulti = Param != 0;
        break;
    case ipropLeftIndent:
    case ipropRightIndent:
    case ipropStartIndent:
    case ipropEndIndent: {
        // The word that gave the indent is passed on instead of being turned into left or right
        // here: which side "start" means depends on the paragraph's direction, and the word for
        // that may still follow.
        const int word = Index == ipropLeftIndent    ? rtf_indent_Left
                         : Index == ipropRightIndent ? rtf_indent_Right
                         : Index == ipropStartIndent ? rtf_indent_Start
                                                     : rtf_indent_End;
        FState.EditPara().SetIndent(word, std::clamp(Param, -32767, 32767));
        break;
    }
    case ipropParaRightToLeft:
        FState.EditPara().SetRightToLeft(Param != 0);
        break;
    case ipropFirstIndent:
        FState.EditPara().FirstIndent = std::clamp(Param, -32767, 32767);
        break;
    case ipropAlignment:
        // The mask keeps the cast within four values: 4, for example, becomes 0 instead of a value
        // that the enumeration does not have.
        FState.EditPara().Alignment = TRVAlignment(Param & 3);
        break;
    case ipropParaReset:
        FState.EditPara().Reset();
        break;
    case ipropSpaceBefore:
        FState.EditPara().SpaceBefore = std::clamp(Param, -32767, 32767);
        break;
    case ipropSpaceAfter:
        FState.EditPara().SpaceAfter = std::clamp(Param, -32767, 32767);
        break;
    case ipropParaBackColor:
        if (Param >= 0 && Param < int(FColorList.size())) {
            // An automatic background is no background rather than the text colour.
            TColor c = ColorOf(Param, 0);
            FState.EditPara().Background = c == RVRTFAutoColor ? clNone : c;
        }
        break;
    case ipropParaPatternColor:
        if (Param >= 0 && Param < int(FColorList.size())) FState.EditPara().PatternColor = ColorOf(Param, 0);
        break;
    case ipropParaShading:
        // Shading is counted in hundredths of a percent, so 10000 is a fully covered background.
        FState.EditPara().Shading = std::clamp(Param, 0, 10000);
        break;
    case ipropKeepTogether:
        FState.EditPara().KeepTogether = Param != 0;
        break;
    case ipropKeepWithNext:
        FState.EditPara().KeepWithNext = Param != 0;
        break;
    case ipropPositioned:
        // The flag is only switched on here: a zero leaves it as it was, so it cannot undo an
        // earlier word.
        if (Param != 0) FState.EditPara().Positioned = true;
        break;
    case ipropTabPosition:
        // In RTF the position comes last in the description of a tab: the alignment, leader and
        // list words before it fill the tab being built, and this word completes it.
        FState.EditPara().CompleteTab(std::clamp(Param, -32767, 32767));
        break;
    case ipropTabAlign:
        FState.EditPara().TabBeingBuilt().Align = uint8_t(Param);
        break;
    case ipropTabLeader:
        FState.EditPara().TabBeingBuilt().Leader = uint8_t(Param);
        break;
    case ipropListTab:
        FState.EditPara().TabBeingBuilt().ListTab = true;
        break;
    case ipropListOverride: {
        // The text refers to an override by its number, while the state keeps its position in the
        // table. The first match counts, and -1 is stored when there is none, so the number of an
        // unknown list does not leave the previous list in force.
        int index = -1;
        for (std::size_t i = 0; i < FListOverrideTable.size(); ++i)
            if (FListOverrideTable[i].Number == Param) {
                index = int(i);
                break;
            }
        FState.EditPara().ListOverrideIndex = index;
        break;
    }
    case ipropListLevel:
        FState.EditPara().ListLevel = Param;
        break;
    case ipropNoTableClosing:
        FState.EditPara().NoTableClosing = true;
        break;
    case ipropBorderBetween:
        FState.EditPara().BorderBetween = true;
        break;
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// Borders of characters, paragraphs, rows and cells: which side is described,
// then its kind, width, colour and space.
std::optional<TRVRTFErrorCode> TRVRTFReader::BorderProperty(int Index, int Param) {
    switch (Index) {
    case ipropCharBorder:
        // No side is described for characters. Target 0 makes the kind, width and colour words
        // that follow go nowhere; without it they would change the paragraph, row or cell border
        // that was described last.
        FState.BorderTarget = 0;
        break;
    case ipropBorderType:
        // The first kind given for a side wins: once Type is not 0, further kinds are ignored
        // until the side is cleared.
        for (TRVRTFBorderSide* side : CurrentBorderSides())
            if (side && side->Type == 0) {
                side->Type = uint8_t(Param);
                // A visible kind without a width gets 10, so that the line does not vanish. A
                // width given earlier is kept, and one given later replaces the 10.
                if (Param != 0 && side->Width == 0) side->Width = 10;
            }
        break;
    case ipropParaBorderSide: {
        FState.BorderTarget = 1;
        TRVRTFParaProperties& para = FState.EditPara();
        TRVRTFParaBorder& border = para.EditBorder();
        if (Param == RVRTFAllSides) {
            // \box describes the four sides afresh, whatever was said of them.
            border.Reset();
            // One bit for each side records that the side was described by \box only. The first
            // word of a single side clears its bit below.
            para.BoxedSides = 0xF;
            para.CurrentBorderSide = RVRTFAllSides;
            break;
        }
        // A side's own word after \box describes that side afresh, as
        // LibreOffice reads it: \box\brdrs\brdrb\brdrdb has a double bottom.
        const uint8_t side = uint8_t(Param & 3), bit = uint8_t(1 << side);
        // For side 2 the bit is 4, so after \box the mask goes from 0xF to 0xB and the side is
        // emptied. Emptying it is what lets a new kind in, as a kind is accepted only while Type
        // is 0. If the same side is named again, its bit is already clear and the new words add to
        // what is there.
        if (para.BoxedSides & bit) {
            border.Sides[side] = TRVRTFBorderSide();
            para.BoxedSides &= uint8_t(~bit);
        }
        para.CurrentBorderSide = side;
        break;
    }
    case ipropBorderWidth:
        for (TRVRTFBorderSide* side : CurrentBorderSides())
            if (side) side->Width = std::clamp(Param, 0, 32767);
        break;
    case ipropBorderColor:
        // As with the other colours, a number outside the table leaves the sides as they are. An
        // automatic entry is stored unconverted.
        if (Param >= 0 && Param < int(FColorList.size()))
            for (TRVRTFBorderSide* side : CurrentBorderSides())
                if (side) side->Color = ColorOf(Param, 0);
        break;
    case ipropBorderSpace: {
        // Always the paragraph's: a row or a cell keeps no space.
        TRVRTFParaProperties& para = FState.EditPara();
        TRVRTFParaBorder& border = para.EditBorder();
        // After \box all four sides get the distance, otherwise only the side named last.
        for (std::size_t side = 0; side < 4; ++side)
            if (para.CurrentBorderSide == RVRTFAllSides || side == (para.CurrentBorderSide & 3u))
                border.Sides[side].Space = std::clamp(Param, 0, 32767);
        break;
    }
    case ipropRowBorderSide:
        FState.BorderTarget = 2;
        // Naming a side of a row only selects it. What was said of that side before stays until
        // the row is reset, unlike a paragraph's side after \box.
        FState.EditRow().CurrentBorderSide = uint8_t(Param & 3);
        break;
    case ipropCellBorderSide: {
        FState.BorderTarget = 3;
        TRVRTFRowProperties& row = FState.EditRow();
        // The side is noted in the cell itself, so the cell must exist even when this is the first
        // word about it.
        if (row.Cells.empty()) row.Cells.emplace_back();
        row.LastCell().CurrentBorderSide = uint8_t(Param & 3);
        break;
    }
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// The section's and the document's properties: paper, margins, pages, views and
// the code page.
std::optional<TRVRTFErrorCode> TRVRTFReader::DocumentProperty(int Index, int Param) {
    // The measures here are stored as the file gives them, with no limits applied, so code that
    // computes with them cannot count on a sensible range.
    switch (Index) {
    case ipropDefLanguage:
        FState.DefLanguage = Param;
        break;
    case ipropColumns:
        FState.EditSection().Columns = Param;
        break;
    case ipropPageNumberX:
        FState.EditSection().PageNumberX = Param;
        break;
    case ipropPageNumberY:
        FState.EditSection().PageNumberY = Param;
        break;
    case ipropHeaderY:
        // The distances of the header and the footer are kept in the reader, not in the section's
        // record, which is why the section reset below has to restore them separately.
        FHeaderY = Param;
        break;
    case ipropFooterY:
        FFooterY = Param;
        break;
    case ipropPaperWidth:
        FState.EditDoc().PaperWidth = Param;
        break;
    case ipropPaperHeight:
        FState.EditDoc().PaperHeight = Param;
        break;
    case ipropLeftMargin:
        FState.EditDoc().LeftMargin = Param;
        break;
    case ipropRightMargin:
        FState.EditDoc().RightMargin = Param;
        break;
    case ipropTopMargin:
        FState.EditDoc().TopMargin = Param;
        break;
    case ipropBottomMargin:
        FState.EditDoc().BottomMargin = Param;
        break;
    case ipropPageNumberStart:
        FState.EditDoc().PageNumberStart = Param;
        break;
    case ipropSectionBreak:
        FState.EditSection().BreakType = uint8_t(Param);
        break;
    case ipropPageNumberFormat:
        FState.EditSection().PageNumberFormat = uint8_t(Param);
        break;
    case ipropFacingPages:
        FState.EditDoc().FacingPages = Param != 0;
        break;
    case ipropMirrorMargins:
        FState.EditDoc().MirrorMargins = Param != 0;
        break;
    case ipropLandscape:
        FState.EditDoc().Landscape = Param != 0;
        break;
    case ipropViewScale:
        FState.EditDoc().ViewScale = Param;
        break;
    case ipropViewZoomKind:
        FState.EditDoc().ViewZoomKind = uint8_t(Param);
        break;
    case ipropSectionReset:
        FState.EditSection().Reset();
        // 720 twips are half an inch, the distance RTF assumes when a section does not give one.
        FHeaderY = FFooterY = 720;
        break;
    case ipropAnsiCodePage:
        // Zero and negative numbers name no code page here, so the current one stays in use.
        if (Param > 0) FCodePage = uint32_t(Param);
        break;
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// Marks in the text: Unicode characters, page breaks, the numbering level and
// notes.
std::optional<TRVRTFErrorCode> TRVRTFReader::TextMarkProperty(int Index, int Param) {
    const TRVRTFDestination dest = FState.Destination;
    switch (Index) {
    case ipropUnicode:
        return UnicodeChar(Param);
    case ipropUnicodeSkip:
        // A negative count is taken as 0, meaning that no replacement characters follow a Unicode
        // character.
        FState.UnicodeSkip = std::max(Param, 0);
        break;
    case ipropPageBreakBefore:
        // A paragraph that starts a page: its words start after the break,
        // as after \page where the paragraph starts.
        if (Param == 0) break;
        [[fallthrough]];
    case ipropPage:
        // The text collected so far is emitted first, otherwise it would land after the break.
        // Without a handler the word does nothing, and the pending text is not split for its sake.
        if (OnRequiredPageBreak) {
            if (TRVRTFErrorCode r = EmitPending(true, true); r) return r;
            OnRequiredPageBreak(this);
        }
        break;
    case ipropPnSectionLevel:
        // The parameter is the level whose record is filled next; NumberingProperty checks that it
        // lies between 1 and 11 before using it.
        return ChangeDestination(idestSectionNumberingLevel, Param);
    case ipropEndNote:
        // The word counts only inside a note, where it tells the builder that the note is an
        // endnote.
        if (FState.InFootnote && OnNote) OnNote(this, rtf_ne_EndNote, FNextPosition);
        break;
    case ipropNoteCharacter:
        if (OnNote) {
            // Text before the mark goes before its note.
            if (dest == rtfd_Normal)
                if (TRVRTFErrorCode r = EmitPending(true, true); r) return r;
            // The paragraph's properties have to be settled before the event, since the note's
            // mark may be the first thing in the paragraph.
            FinalisedPara();
            OnNote(this, rtf_ne_Character, FNextPosition);
            // The mark stands within a line, so the text after it goes on in the same paragraph.
            FNextPosition = rtf_ts_ContinuePara;
        }
        break;
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

// Handles a table word in three steps: marks of position first, then the row, then its last cell.
// The marks go first because they must not add a cell to the row's description; the other words
// need one to be there. An index that none of them knows ends in CellProperty and is ignored.
TRVRTFErrorCode TRVRTFReader::TableProperty(int Index, int Param) {
    if (std::optional<TRVRTFErrorCode> result = TableMarkProperty(Index, Param)) return *result;
    TRVRTFRowProperties& row = FState.EditRow();
    if (row.Cells.empty()) row.Cells.emplace_back();
    if (!RowProperty(row, Index, Param)) CellProperty(row, row.LastCell(), Index, Param);
    return rtf_ec_OK;
}

// Where the text is in tables: the ends of cells and rows, the nesting
// level, and the row's alignment and heading flag.
std::optional<TRVRTFErrorCode> TRVRTFReader::TableMarkProperty(int Index, int Param) {
    switch (Index) {
    case ipropRowEnd: {
        // A row deeper than the tables kept ends nothing.
        if (BeyondTableLevels()) return rtf_ec_OK;
        TRVRTFRowProperties& row = FState.EditRow();
        // Each right boundary opens the record of the next cell, so a finished row has one too
        // many: two boundaries leave three records, of which the last is dropped here. Clearing
        // the flag matters when another row ends with the same description: without that, a real
        // cell would be removed.
        if (row.TrailingCell) {
            if (!row.Cells.empty()) row.Cells.pop_back();
            row.TrailingCell = false;
        }
        // Colour, pattern and percentage may come in any order, so they are mixed only when the
        // row is complete. The result overwrites the cell's colour, and the flag prevents a second
        // mixing when the same description serves another row.
        if (row.ShadingPending) {
            for (TRVRTFCellProperties& cell : row.Cells)
                if (cell.Shading > 0) cell.Color = BlendShading(cell.Color, cell.PatternColor, cell.Shading);
            row.ShadingPending = false;
        }
        if (TRVRTFErrorCode r = SyncTableLevel(true); r) return r;
        // The cell a frame stands in ends with the frame's text, not in it.
        if (InFrameOutsideTables()) return rtf_ec_OK;
        // The first row tells its table's border.
        if (FRowBox && FTableLevel > 0) {
            // The boxes are indexed by the table level itself, so level 2 needs three places. A
            // box already there is kept, which is how the first row decides.
            if (FTableBoxes.size() <= std::size_t(FTableLevel))
                FTableBoxes.resize(std::size_t(FTableLevel) + 1);
            if (!FTableBoxes[std::size_t(FTableLevel)])
                FTableBoxes[std::size_t(FTableLevel)] = std::move(FRowBox);
        }
        // The box is dropped even when it was not used, so that it cannot pass to a table that
        // follows.
        FRowBox.reset();
        FireTable(rvf_tbl_RowEnd);
        return rtf_ec_OK;
    }
    case ipropCellEnd:
        // The order matters: the table level is brought up to date before the remaining text is
        // emitted, and the text is emitted before the end of the cell is reported. Otherwise the
        // cell's last words would fall into the wrong table or into the next cell.
        if (TRVRTFErrorCode r = SyncTableLevel(true); r) return r;
        if (TRVRTFErrorCode r = KeepEmptyItem(); r) return r;
        if (TRVRTFErrorCode r = EmitPending(false, false); r) return r;
        // Set even when no cell end is reported below, so that the text of the next cell does not
        // run on in this paragraph.
        FNextPosition = rtf_ts_NewPara;
        // A cell deeper than the tables kept ends a paragraph of the deepest.
        if (!BeyondTableLevels() && !InFrameOutsideTables()) FireTable(rvf_tbl_CellEnd);
        return rtf_ec_OK;
    case ipropInTable:
        if (FrameIgnoresTableMarks()) return rtf_ec_OK;
        if (!FState.Para().InTable) FState.EditPara().InTable = true;
        return rtf_ec_OK;
    case ipropTableLevel: {
        if (FrameIgnoresTableMarks()) return rtf_ec_OK;
        TRVRTFParaProperties& para = FState.EditPara();
        // Levels are limited to one more than the deepest kept. The extra value still shows that
        // the text lies deeper than the tables kept, while the number stays bounded. Level 0 takes
        // the paragraph out of tables, as the next line shows.
        para.TableLevel = std::clamp(Param, 0, RVRTFMaxTableLevel + 1);
        para.InTable = Param > 0;
        return rtf_ec_OK;
    }
    case ipropRowAlign:
        FRowAlignment = uint8_t(Param);
        FRowAlignmentSet = true;
        return rtf_ec_OK;
    case ipropRowHeading:
        FRowHeading = true;
        return rtf_ec_OK;
    default:
        return std::nullopt;
    }
}

// The row's own properties; false for a cell's.
bool TRVRTFReader::RowProperty(TRVRTFRowProperties& Row, int Index, int Param) {
    switch (Index) {
    case ipropLastRow:
        Row.LastRow = true;
        break;
    case ipropRowReset:
        Row.Reset();
        // The heading flag and the row's box live in the reader rather than in the row's record,
        // so the record's own reset does not reach them.
        FRowHeading = false;
        FRowBox.reset();
        break;
    case ipropRowGap:
        Row.Gap = std::clamp(Param, -32767, 32767);
        break;
    case ipropRowLeft:
        // Horizontal positions may go well beyond 16 bits in wide tables, so the limit is 524272
        // on either side.
        Row.Left = std::clamp(Param, -32767 * 16, 32767 * 16);
        break;
    case ipropRowHeight:
        // Only the amount is kept: RTF marks an exact height by a negative number, and here -300
        // and 300 both give 300.
        Row.Height = std::min(SafeAbs(Param), 32767 * 16);
        break;
    case ipropRowPaddingLeft:
    case ipropRowPaddingRight:
    case ipropRowPaddingTop:
    case ipropRowPaddingBottom: {
        // The table turns the order of the property indexes (left, right, top, bottom) into sides.
        // The four indexes must stay consecutive and in this order; the cell's padding words come
        // in a different one.
        static const TRVRTFSide sides[] = {rtf_side_Left, rtf_side_Right, rtf_side_Top, rtf_side_Bottom};
        Row.Padding[sides[Index - ipropRowPaddingLeft]] = std::clamp(Param, -32767, 32767);
        break;
    }
    case ipropRowPaddingUnitLeft:
    case ipropRowPaddingUnitRight:
    case ipropRowPaddingUnitTop:
    case ipropRowPaddingUnitBottom: {
        static const TRVRTFSide sides[] = {rtf_side_Left, rtf_side_Right, rtf_side_Top, rtf_side_Bottom};
        // Unit 3 means twips in RTF. With any other unit the number is still stored, and the flag
        // tells that it is not in twips.
        Row.PaddingInTwips[sides[Index - ipropRowPaddingUnitLeft]] = Param == 3;
        break;
    }
    case ipropRowSpacingLeft:
    case ipropRowSpacingRight:
    case ipropRowSpacingTop:
    case ipropRowSpacingBottom: {
        static const TRVRTFSide sides[] = {rtf_side_Left, rtf_side_Right, rtf_side_Top, rtf_side_Bottom};
        Row.Spacing[sides[Index - ipropRowSpacingLeft]] = std::clamp(Param, -32767, 32767);
        break;
    }
    case ipropRowSpacingUnitLeft:
    case ipropRowSpacingUnitRight:
    case ipropRowSpacingUnitTop:
    case ipropRowSpacingUnitBottom: {
        static const TRVRTFSide sides[] = {rtf_side_Left, rtf_side_Right, rtf_side_Top, rtf_side_Bottom};
        Row.SpacingInTwips[sides[Index - ipropRowSpacingUnitLeft]] = Param == 3;
        break;
    }
    case ipropRowWidth:
        Param = std::clamp(Param, -32767 * 16, 32767 * 16);
        // A width in percent is kept as a negative number, so the sign carries the unit. This line
        // serves the file that gives the unit first, and the next case the one that gives it last:
        // 2500 with unit 2 ends as -2500 either way.
        Row.BestWidth = Row.WidthInPercent ? -Param : Param;
        break;
    case ipropRowWidthUnit:
        // Unit 2 is percent and turns the sign of a width already read. Unit 3, twips, leaves the
        // width alone. Any other unit gives the number no meaning as a width, so it is dropped.
        if (Param == 2) {
            Row.WidthInPercent = true;
            Row.BestWidth = -Row.BestWidth;
        } else if (Param != 3) {
            Row.BestWidth = 0;
        }
        break;
    case ipropEngineRowWidth:
        Row.BestWidth = std::clamp(Param, -100, 32767);
        // The flag belongs to the whole row and is set by the similar words for cells as well, so
        // one such word is enough to mark every measure of the row.
        Row.EngineUnits = true;
        break;
    case ipropEngineRowHPadding:
    case ipropEngineRowVPadding:
        // The horizontal padding goes to place 0 and the vertical one to place 1, which relies on
        // the two indexes being neighbours.
        Row.EnginePadding[std::size_t(Index - ipropEngineRowHPadding)] = std::clamp(Param, 0, 32767);
        Row.EngineUnits = true;
        break;
    default:
        return false;
    }
    return true;
}

// The properties of the row's last cell; a cell's right boundary begins the
// next one.
void TRVRTFReader::CellProperty(TRVRTFRowProperties& Row, TRVRTFCellProperties& Cell, int Index, int Param) {
    // Turns the word's number into a fill colour: Keep for a number outside the table, and no
    // colour for an automatic entry.
    auto colorOr = [&](TColor Keep) {
        TColor c = ColorOf(Param, Keep);
        return c == RVRTFAutoColor ? clNone : c;
    };
    switch (Index) {
    case ipropCellVMerge:
        // A value of 1 is final: 1 followed by 2 stays 1, while 2 followed by 1 becomes 1. The
        // horizontal merge follows the same rule.
        if (Cell.VMerge != 1) Cell.VMerge = uint8_t(Param);
        break;
    case ipropCellHMerge:
        if (Cell.HMerge != 1) Cell.HMerge = uint8_t(Param);
        break;
    case ipropCellWidth:
        Param = std::clamp(Param, -32767 * 16, 32767 * 16);
        // The same convention as for the row's width: negative means percent, whichever of the
        // width and its unit comes first.
        Cell.BestWidth = Cell.WidthInPercent ? -Param : Param;
        break;
    case ipropCellWidthUnit:
        if (Param == 2) {
            Cell.WidthInPercent = true;
            Cell.BestWidth = -Cell.BestWidth;
        } else if (Param != 3) {
            Cell.BestWidth = 0;
        }
        break;
    case ipropCellBackColor:
        if (Param >= 0 && Param < int(FColorList.size())) Cell.Color = colorOr(Cell.Color);
        break;
    case ipropCellPatternColor:
        // The pattern colour is kept as it stands in the table, an automatic one included, and
        // goes in that form into the mixing at the row's end.
        if (Param >= 0 && Param < int(FColorList.size())) Cell.PatternColor = ColorOf(Param, 0);
        break;
    case ipropCellShading:
        // Only noted here; the cell's colour is not changed before the row ends.
        Cell.Shading = std::clamp(Param, 0, 10000);
        break;
    case ipropCellVAlign:
        Cell.VAlign = uint8_t(Param);
        break;
    case ipropCellPaddingLeft:
    case ipropCellPaddingTop:
    case ipropCellPaddingRight:
    case ipropCellPaddingBottom: {
        // The cell's padding indexes run left, top, right, bottom, unlike the row's, so this table
        // must not be shared with the one used for rows.
        static const TRVRTFSide sides[] = {rtf_side_Left, rtf_side_Top, rtf_side_Right, rtf_side_Bottom};
        Cell.Padding[sides[Index - ipropCellPaddingLeft]] = std::clamp(Param, 0, 32767);
        break;
    }
    case ipropCellRight:
        // The boundary completes the current cell, so it is stored before the next record is
        // opened. Cell must not be used after that: adding a record may move the others and leave
        // the reference invalid.
        Cell.RightBoundary = std::clamp(Param, -32767 * 16, 32767 * 16);
        // Beyond the limit the last Cell is described again in place.
        if (int(Row.Cells.size()) <= RVRTFMaxCellsPerRow)
            Row.Cells.emplace_back();
        else
            Row.Cells.back() = TRVRTFCellProperties();
        // Tells the end of the row that the last record was opened in advance and describes no
        // cell.
        Row.TrailingCell = true;
        break;
    case ipropEngineCellWidth:
        Cell.BestWidth = std::clamp(Param, -100, 32767);
        Row.EngineUnits = true;
        break;
    case ipropEngineCellHeight:
        Cell.Height = std::clamp(Param, 0, 32767);
        Row.EngineUnits = true;
        break;
    default:
        break;
    }
}

TRVRTFErrorCode TRVRTFReader::StyleSheetEntryProperty(int Index, int Param) {
    if (FStyleSheet.empty()) return rtf_ec_OK;
    TRVRTFStyleSheetEntry& entry = FStyleSheet.back();
    // Finds the position of a style by its number among the entries read so far, the current one
    // included, so a style that names itself as the next one is found once its number is known. A
    // style that comes later in the sheet is not found and gives -1.
    auto find = [&](int Number) {
        for (std::size_t i = 0; i < FStyleSheet.size(); ++i)
            if (FStyleSheet[i].Number == Number) return int(i);
        return -1;
    };
    switch (Index) {
    case ipropStyleNumber:
    case ipropCharStyleNumber:
    case ipropSectionStyleNumber:
        entry.Number = Param;
        // The kind follows from the word that gave the number: 1 for a paragraph style, 0 for a
        // character style and 2 for a section style.
        entry.Kind = Index == ipropStyleNumber ? 1 : Index == ipropCharStyleNumber ? 0 : 2;
        break;
    case ipropStyleBasedOn:
        entry.BasedOn = find(Param);
        break;
    case ipropStyleNext:
        entry.Next = find(Param);
        break;
    case ipropStyleAdditive:
        entry.Additive = true;
        break;
    case ipropStyleHidden:
        entry.Hidden = true;
        break;
    default:
        break;
    }
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::PictureProperty(int Index, int Param) {
    if (!FPicture) return rtf_ec_OK;
    TRVRTFPicture& pic = *FPicture;
    switch (Index) {
    case ipropPicWidth:
        // The numbers are stored as given, because their unit depends on the type, which may come
        // later: LoadPicture reads them as pixels for a bitmap and as hundredths of a millimetre
        // for a Windows metafile.
        pic.Width = Param;
        break;
    case ipropPicHeight:
        pic.Height = Param;
        break;
    case ipropPicScaleX:
        pic.ScaleX = Param;
        break;
    case ipropPicScaleY:
        pic.ScaleY = Param;
        break;
    case ipropPicGoalWidth:
        // The wanted size is in twips. LoadPicture prefers it to the picture's own size, but only
        // when both the width and the height are given and not zero.
        pic.GoalWidth = Param;
        break;
    case ipropPicGoalHeight:
        pic.GoalHeight = Param;
        break;
    case ipropPicWidthBytes:
        pic.WidthBytes = Param;
        break;
    case ipropPicBitsPixel:
        pic.BitsPixel = Param;
        break;
    case ipropPicPlanes:
        pic.Planes = Param;
        break;
    case ipropPicType:
        pic.Type = uint8_t(Param);
        // Room for the bitmap file header that the data lacks.
        if (Param == 6 && pic.DataPosition < 14) {
            if (pic.Data.size() < 14) pic.Data.resize(14);
            // The picture's bytes are to be stored behind these 14, which LoadDib fills in once
            // the whole bitmap is there. The position is moved only when it is still below 14, so
            // repeating the word adds no second gap.
            pic.DataPosition = 14;
        }
        break;
    case ipropPicWmf:
        pic.Type = 5;
        // Windows numbers its mapping modes from 1 to 8. Anything else falls back to 1, so the
        // metafile loader never gets a mode that does not exist.
        pic.MetafileMapMode = Param >= 2 && Param <= 8 ? Param : 1;
        break;
    case ipropPicBmp:
        pic.MetafileWithBitmap = true;
        break;
    default:
        break;
    }
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::ObjectProperty(int Index, int Param) {
    if (!FObject) return rtf_ec_OK;
    if (Index == ipropObjectType) FObject->Type = uint8_t(Param);
    if (Index == ipropObjectWidth) FObject->Width = Param;
    if (Index == ipropObjectHeight) FObject->Height = Param;
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::NumberingProperty(int Index, int Param) {
    // The same words fill two kinds of record: the paragraph's numbering being read, or a level of
    // the section's numbering. With neither at hand the word is ignored.
    TRVRTFMarkerProperties* record = FOldNumbering.get();
    if (FState.Destination == rtfd_SectionNumberingLevel) {
        // A level the section does not have is a bad file.
        if (FSectionNumberingLevel < 1 || FSectionNumberingLevel > 11) return rtf_ec_Exception;
        record = &FState.EditSection().EditDefaultNumbering(FSectionNumberingLevel);
    }
    if (!record) return rtf_ec_OK;
    TRVRTFMarkerProperties& m = *record;
    switch (Index) {
    case ipropPnLevel:
        // A level starts from the section's settings for it, if the section has any: level 1 is at
        // position 0 and level 11 at position 10. The copy goes over the record's values, so the
        // words that are to differ from the section's have to follow this one.
        if (!FState.Section().DefaultNumbering.empty()) {
            if (Param < 1 || Param > 11) return rtf_ec_Exception;
            // The record in the section may be the one being filled.
            TRVRTFMarkerProperties source = FState.Section().DefaultNumbering[std::size_t(Param - 1)];
            if (FState.Destination == rtfd_SectionNumberingLevel)
                record = &FState.EditSection().EditDefaultNumbering(FSectionNumberingLevel);
            record->CopyFrom(source, true);
        }
        // Written through the pointer, not through m: the record may just have been fetched anew,
        // and m still refers to the one found at the start.
        record->Level = Param;
        break;
    case ipropPnHanging:
        m.Hanging = Param != 0;
        break;
    case ipropPnType:
        m.NumberType = uint8_t(Param);
        break;
    case ipropPnBold:
        SetStyleBit(m.FontStyle, fsBold, Param != 0);
        break;
    case ipropPnItalic:
        SetStyleBit(m.FontStyle, fsItalic, Param != 0);
        break;
    case ipropPnUnderline:
        SetStyleBit(m.FontStyle, fsUnderline, Param != 0);
        break;
    case ipropPnStrike:
        SetStyleBit(m.FontStyle, fsStrikeOut, Param != 0);
        break;
    case ipropPnColor:
        if (Param >= 0 && Param < int(FColorList.size())) {
            m.Color = ColorOf(Param, 0);
            // The bit marks the colour as given by the file itself; it stays unset when the number
            // is outside the table. The font and the size are marked in the same way.
            m.Fixed |= rtf_fixed_Color;
        }
        break;
    case ipropPnFont:
        m.FontIndex = FontLookup(Param);
        m.Fixed |= rtf_fixed_Font;
        break;
    case ipropPnFontSize:
        m.FontSize = HalfPointsToPoints(Param);
        m.Fixed |= rtf_fixed_Size;
        break;
    case ipropPnIndent:
        m.Indent = std::clamp(Param, -32767, 32767);
        break;
    case ipropPnSpace:
        m.Space = std::clamp(Param, -32767, 32767);
        break;
    case ipropPnAlign:
        m.Alignment = uint8_t(Param);
        break;
    case ipropPnStart:
        m.Start = Param;
        break;
    default:
        break;
    }
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::ListProperty(int Index, int Param) {
    if (FListTable.empty()) return rtf_ec_OK;
    // The words describe the list opened last. Its Id is what ListOverrideProperty later searches
    // for.
    if (Index == ipropListId) FListTable.back().Id = Param;
    if (Index == ipropListSimple) FListTable.back().Simple = Param != 0;
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::ListLevelProperty(int Index, int Param) {
    if (FListTable.empty() || FListTable.back().Levels.empty()) return rtf_ec_OK;
    // The level opened last is the one being described. Words that say nothing about a level are
    // ignored below, although they may mean something in normal text.
    TRVRTFListLevel97& level = FListTable.back().Levels.back();
    switch (Index) {
    case ipropBold:
        SetStyleBit(level.FontStyle, fsBold, Param != 0);
        break;
    case ipropItalic:
        SetStyleBit(level.FontStyle, fsItalic, Param != 0);
        break;
    case ipropStrike:
        SetStyleBit(level.FontStyle, fsStrikeOut, Param != 0);
        break;
    case ipropUnderline:
        SetStyleBit(level.FontStyle, fsUnderline, Param != 0);
        break;
    case ipropFontSize:
        level.FontSize = HalfPointsToPoints(Param);
        // Records that the level has a size of its own, so that the stored number need not be
        // compared with some default.
        level.SizeGiven = true;
        break;
    case ipropTextColor:
        if (Param >= 0 && Param < int(FColorList.size())) level.Color = ColorOf(Param, 0);
        break;
    // The start indent is treated as the left one whatever the direction of the text; of the two,
    // the later word wins.
    case ipropLeftIndent:
    case ipropStartIndent:
        level.LeftIndent = std::clamp(Param, -32767, 32767);
        break;
    case ipropFirstIndent:
        level.FirstIndent = std::clamp(Param, -32767, 32767);
        break;
    case ipropFont:
        level.FontIndex = FontLookup(Param);
        break;
    case ipropAssociatedFont:
        // The associated font only fills a gap. A negative index means that no font was given, and
        // FontLookup never returns one, so the level's main font wins in either order: given first
        // it stays, given later it replaces this one.
        if (level.FontIndex < 0) level.FontIndex = FontLookup(Param);
        break;
    case ipropTabPosition:
        level.TabPosition = std::clamp(Param, -32767, 32767);
        break;
    case ipropLevelStartAt:
        level.Start = Param;
        break;
    case ipropLevelNfc:
        // Translates the number formats of RTF into the reader's own: capital Roman (1) becomes 5,
        // small Roman (2) 4, capital letters (3) 3, small letters (4) 2, a bullet (23) 6 and no
        // number (255) 7. All other formats, plain decimal among them, are shown as type 1.
        switch (Param) {
        case 1:
            level.NumberType = 5;
            break;
        case 2:
            level.NumberType = 4;
            break;
        case 3:
            level.NumberType = 3;
            break;
        case 4:
            level.NumberType = 2;
            break;
        case 23:
            level.NumberType = 6;
            break;
        case 255:
            level.NumberType = 7;
            break;
        default:
            level.NumberType = 1;
            break;
        }
        break;
    case ipropLevelJc:
        // RTF counts left, centred, right as 0, 1, 2, while the level keeps centred as 2 and right
        // as 1, so the two are exchanged. Unknown values become left.
        level.Alignment = Param == 1 ? 2 : Param == 2 ? 1 : 0;
        break;
    case ipropLevelOld:
        level.Old = Param != 0;
        break;
    case ipropLevelLegal:
        level.Legal = Param != 0;
        break;
    case ipropLevelNoRestart:
        level.NoRestart = Param != 0;
        break;
    case ipropLevelIndent:
        level.Indent = std::clamp(Param, -32767, 32767);
        break;
    case ipropLevelSpace:
        level.Space = std::clamp(Param, -32767, 32767);
        break;
    case ipropLevelFollow:
        level.Follow = uint8_t(Param);
        break;
    default:
        break;
    }
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::ListOverrideProperty(int Index, int Param) {
    if (FListOverrideTable.empty()) return rtf_ec_OK;
    TRVRTFListOverride97& o = FListOverrideTable.back();
    switch (Index) {
    case ipropListId:
        // The reference to a list is kept as a position in the list table, so only lists read
        // before the override are found. The -1 set first remains when there is no such list.
        o.ListIndex = -1;
        for (std::size_t i = 0; i < FListTable.size(); ++i)
            if (FListTable[i].Id == Param) {
                o.ListIndex = int(i);
                break;
            }
        break;
    case ipropListOverrideCount:
        o.Count = Param;
        break;
    case ipropListOverride:
        // Here the word defines the override's number; in a paragraph the same word is a
        // reference, and ParagraphProperty looks for this number.
        o.Number = Param;
        break;
    default:
        break;
    }
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::ListOverrideLevelProperty(int Index, int Param) {
    if (FListOverrideTable.empty() || FListOverrideTable.back().Levels.empty()) return rtf_ec_OK;
    TRVRTFListOverrideLevel97& level = FListOverrideTable.back().Levels.back();
    // The start value and the sign that it applies come from separate words, in either order, so
    // each is stored on its own. The second word counts by its presence; its parameter is not
    // looked at.
    if (Index == ipropLevelStartAt) level.Start = Param;
    if (Index == ipropListOverrideStartAt) level.StartOverride = true;
    return rtf_ec_OK;
}
