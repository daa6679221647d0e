// The RVF reader: lines by line mode, header lines, data lines of items
// and document blocks, style maps, encoding repair, and the commit that
// puts a whole stream into the document.
#include "richtext/engine/formats/rvf/RVRvfReader.h"

#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StringLists.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/rvf/RVRvfStyles.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// The fields of a header line, separated by single blanks.
class THeaderFields {
public:
    explicit THeaderFields(std::string_view Line) : FLine(Line) {}

    bool AtEnd() const { return FPos >= FLine.size(); }
    bool NextIsQuote() const { return FPos < FLine.size() && FLine[FPos] == '"'; }
    std::string_view Rest() const { return FPos < FLine.size() ? FLine.substr(FPos) : std::string_view(); }

    // Takes the text up to the next blank and steps over that one blank. Two blanks in a row give
    // an empty token, which Int then rejects because it is no number. At the end of the line it
    // fails, so a missing field is told apart from an empty one.
    bool Token(std::string_view& Value) {
        if (AtEnd()) return false;
        std::size_t end = FLine.find(' ', FPos);
        if (end == std::string_view::npos) end = FLine.size();
        Value = FLine.substr(FPos, end - FPos);
        FPos = end < FLine.size() ? end + 1 : end;
        return true;
    }
    bool Int(int& Value) {
        std::string_view token;
        return Token(token) && TryStrToInt(AnsiString(token), Value);
    }
    // A double-quoted string, inner quotes doubled.
    bool Quoted(AnsiString& Value) {
        // FPos moves only when the closing quote is found, so a failed call leaves the position
        // where it was, though Value may hold part of the text. The input "a""b" 3 gives a"b and
        // leaves the position on the 3.
        if (!NextIsQuote()) return false;
        Value.clear();
        std::size_t i = FPos + 1;
        for (;;) {
            if (i >= FLine.size()) return false;
            if (FLine[i] == '"') {
                if (i + 1 < FLine.size() && FLine[i + 1] == '"') {
                    Value += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            Value += FLine[i++];
        }
        FPos = i < FLine.size() && FLine[i] == ' ' ? i + 1 : i;
        return true;
    }

private:
    std::string_view FLine;
    std::size_t FPos = 0;
};

// Assembles the number low byte first, whatever the byte order of the machine: bytes 05 01 00 00
// give 5 + 256 = 261. There is no bounds check here, so the caller must have made sure that four
// bytes are left at Pos.
int32_t ReadInt32(std::string_view Bytes, std::size_t Pos) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(Bytes[Pos + std::size_t(i)])) << (8 * i);
    return int32_t(v);
}

} // namespace

// The state of one record, made anew by ParseHeader for each header line and then used by the data
// line methods. LinesRead counts the data lines already finished, so while a line is being handled
// it is that line's zero-based index.
struct TRVFReader::THeader {
    int StyleNo = 0;
    int DataCount = 0;
    int ParaNo = 0;
    int SaveType = 0;
    int Subtype = 0;
    int LinesRead = 0;
    int BackStyle = 0;
    TColor BackColor = clNone;
    // For a text record this is a pattern that ReadRecordItem copies for each line. For other
    // kinds it is the item itself, moved out when the record is complete, so it is null after
    // that. Background, checkpoint and document block records have none.
    std::unique_ptr<TCustomRVItemInfo> Item;
    // Filled by the item's ReadRVFLine while its data lines are read, and used as the item's text
    // when it enters FItems.
    AnsiString Name;
    bool RaiseEvent = false;
    bool Persistent = false;
    TRVTag Tag;
};

TRVFReader::TRVFReader(TCustomRVData& AData, bool AWholeDocument, int ADepth, TRVFReader* AParent)
    : FData(AData), FWholeDocument(AWholeDocument), FDepth(ADepth), FParent(AParent),
      FOptions(AData.GetRVFOptions()), FHeader(std::make_unique<THeader>()) {}

TRVFReader::~TRVFReader() = default;

// Warnings gather on the root reader, so those raised inside a sub-document end up in the same set
// as those of the main stream.
void TRVFReader::AddWarning(TRVFWarnings Warning) {
    Root().FWarnings |= Warning;
}

// Charges Bytes against one running total kept on the root, shared by all nested readers. The
// limit is four times the root stream or the fixed allowance, whichever is larger: a 1,000,000
// byte stream allows at least 4,000,000.
bool TRVFReader::TakeUnpaidCost(int64_t Bytes) {
    TRVFReader& root = Root();
    const int64_t allowance = std::max<int64_t>(RVFUnpaidAllowance, 4 * int64_t(root.FBytes.size()));
    // Comparing with what remains, instead of adding first, keeps a huge Bytes from overflowing
    // the sum. A refused request charges nothing.
    if (Bytes < 0 || Bytes > allowance - root.FUnpaidTaken) return false;
    root.FUnpaidTaken += Bytes;
    return true;
}

// Reads Bytes with a nested reader and appends the result to Doc at once, whereas the outer reader
// still holds its own items for Commit. The nested reader has this one as parent, so it uses the
// root's staged styles and maps and never writes to the style sheet.
bool TRVFReader::ReadSubDocument(std::string_view Bytes, TCustomRVData& Doc, TRVLayoutInfo* Layout) {
    if (FDepth + 1 > RVMaxNestingDepth) return false;
    TRVFReader nested(Doc, false, FDepth + 1, this);
    nested.StartIndex = Doc.ItemCount();
    nested.FReadsLayout = Layout != nullptr;
    if (!nested.Read(Bytes)) return false;
    if (Layout && nested.FLayout) Layout->CopyFrom(*nested.FLayout);
    // Asking for the end of Doc sends Commit down its append branch. The colour is only there to
    // satisfy the signature, since a nested reader never takes a background.
    int index = Doc.ItemCount();
    TColor color = clNone;
    nested.Commit(index, nullptr, color);
    return true;
}

// ---------------------------------------------------------------- styles

int TRVFReader::TextStyleCount() const {
    const TRVFReader& root = Root();
    if (root.FTextStyles) return root.FTextStyles->Count();
    TRVStyle* style = FData.GetRVStyle();
    return style ? style->TextStyles().Count() : -1;
}

int TRVFReader::ParaStyleCount() const {
    const TRVFReader& root = Root();
    if (root.FParaStyles) return root.FParaStyles->Count();
    TRVStyle* style = FData.GetRVStyle();
    return style ? style->ParaStyles().Count() : -1;
}

int TRVFReader::ListStyleCount() const {
    const TRVFReader& root = Root();
    if (root.FListStyles) return root.FListStyles->Count();
    TRVStyle* style = FData.GetRVStyle();
    return style ? style->ListStyles().Count() : -1;
}

bool TRVFReader::IsUnicodeStyle(int StyleNo) const {
    const TRVFReader& root = Root();
    if (root.FTextStyles)
        return StyleNo >= 0 && StyleNo < root.FTextStyles->Count() &&
               root.FTextStyles->GetItem(StyleNo)->Unicode;
    TRVStyle* style = FData.GetRVStyle();
    return style && StyleNo >= 0 && StyleNo < style->TextStyles().Count() &&
           style->TextStyles().GetItem(StyleNo)->Unicode;
}

// Looks in the staged text styles first, as the numbers already refer to them. A number out of
// range gives the style sheet's default code page, and 1251 stands in wherever the answer would be
// zero.
unsigned TRVFReader::StyleCodePage(int StyleNo) const {
    TRVStyle* style = FData.GetRVStyle();
    unsigned def = style ? style->DefCodePage : 0;
    const TRVFReader& root = Root();
    TFontInfos* infos = root.FTextStyles ? root.FTextStyles.get() : style ? &style->TextStyles() : nullptr;
    if (!infos || StyleNo < 0 || StyleNo >= infos->Count()) return def ? def : 1251;
    unsigned cp = infos->GetItem(StyleNo)->GetCodePage(def);
    return cp ? cp : 1251;
}

// A stream's text style number as the style sheet's; false when it must
// fail the reading.
bool TRVFReader::MapTextStyle(int& StyleNo) {
    // The default style marker is not an index and passes untouched. Other values must not be
    // negative, as they go straight into the map; both callers check this first.
    if (StyleNo == rvsDefStyle) return true;
    bool convert = FOptions & rvfoConvUnknownStylesToZero;
    if (TRVIntegerList* map = Root().FTextMap.get()) {
        if (StyleNo >= map->Count()) {
            AddWarning(rvfwInvalidStyleIndex);
            if (!convert) return false;
            StyleNo = 0;
        } else {
            // The map turns a stream's number into its place in the merged collection: with a map
            // of 0, 1, 5, 7 the stream's style 3 becomes 7. A whole document has no map and keeps
            // its numbers.
            StyleNo = map->GetItem(StyleNo);
        }
    }
    int count = TextStyleCount();
    if (count >= 0 && StyleNo >= count) {
        AddWarning(rvfwInvalidStyleIndex);
        if (!convert) return false;
        StyleNo = 0;
    }
    return true;
}

bool TRVFReader::MapParaStyle(int& ParaNo) {
    // A negative number is not a style: ReadRecordItem still needs -1 to tell that the item
    // continues the paragraph before it.
    if (ParaNo < 0) return true;
    if (TRVIntegerList* map = Root().FParaMap.get()) {
        if (ParaNo >= map->Count()) {
            AddWarning(rvfwInvalidStyleIndex);
            return false;
        }
        ParaNo = map->GetItem(ParaNo);
    }
    int count = ParaStyleCount();
    if (count >= 0 && ParaNo >= count) {
        AddWarning(rvfwInvalidStyleIndex);
        if (!(FOptions & rvfoConvUnknownStylesToZero)) return false;
        ParaNo = 0;
    }
    return true;
}

// Unlike the text and paragraph mappings this never fails the reading. A list number that cannot
// be resolved falls back to list 0, or to -1 when there are no list styles at all. Items that are
// not markers, and markers without a list, are left alone.
void TRVFReader::MapListNo(TCustomRVItemInfo& Item) {
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(&Item);
    if (!marker || marker->ListNo < 0) return;
    if (TRVIntegerList* map = Root().FListMap.get()) {
        if (marker->ListNo >= map->Count()) {
            AddWarning(rvfwInvalidStyleIndex);
            marker->ListNo = 0;
        } else {
            marker->ListNo = map->GetItem(marker->ListNo);
        }
    }
    int count = ListStyleCount();
    if (count >= 0 && marker->ListNo >= count) {
        AddWarning(rvfwInvalidStyleIndex);
        marker->ListNo = count > 0 ? 0 : -1;
    }
}

// A paragraph style's default text style that the text styles lack.
void TRVFReader::DropLostDefStyles(TCustomRVInfos& ParaStyles, int TextCount) {
    // A negative TextCount means the number of text styles is unknown, and then nothing is
    // dropped. With five text styles a default style of 4 stays and one of 5 becomes -1.
    for (int i = 0; TextCount >= 0 && i < ParaStyles.Count(); ++i)
        if (auto* para = dynamic_cast<TParaInfo*>(ParaStyles.Items(i));
            para && para->DefStyleNo >= TextCount) {
            para->DefStyleNo = -1;
            AddWarning(rvfwInvalidStyleIndex);
        }
}

// ---------------------------------------------------------------- lines

bool TRVFReader::ReadLine(std::string_view& Line) {
    // Read calls this only while FPos is inside FBytes, so the subtraction cannot wrap. Each
    // branch leaves FPos at the end of the line's content; the separator, if the mode has one, is
    // left to SkipLineEnd.
    std::size_t left = FBytes.size() - FPos;
    if (FLineMode == 2) {
        if (left < 4) return false;
        int32_t length = ReadInt32(FBytes, FPos);
        // The length comes from the stream, so it is checked against the bytes that are left
        // before it is used or added to FPos. Since left is at least 4 here, left - 4 cannot wrap.
        if (length < 0 || std::size_t(length) > left - 4) return false;
        Line = FBytes.substr(FPos + 4, std::size_t(length));
        FPos += 4 + std::size_t(length);
        return true;
    }
    if (FLineMode == 4) {
        std::size_t end = FPos;
        while (end + 1 < FBytes.size()) {
            // Looks at whole two-byte units for a zero unit or U+2029, stored low byte first as 29
            // 20. Stepping by two matters: in 00 29 20 00 the bytes 29 20 belong to two different
            // characters and must not end the line.
            auto lo = uint8_t(FBytes[end]), hi = uint8_t(FBytes[end + 1]);
            if ((lo == 0 && hi == 0) || (lo == 0x29 && hi == 0x20)) break;
            end += 2;
        }
        Line = FBytes.substr(FPos, end - FPos);
        // An odd byte at the very end belongs to no unit.
        FPos = end + 1 < FBytes.size() ? end : FBytes.size();
        return true;
    }
    // The explicit length of 3 is needed because the set contains a zero byte, which would
    // otherwise end the literal and drop out of the search.
    std::size_t end = FBytes.find_first_of(std::string_view("\r\n\0", 3), FPos);
    if (end == std::string_view::npos) end = FBytes.size();
    Line = FBytes.substr(FPos, end - FPos);
    FPos = end;
    return true;
}

// Consumes the separator and moves the line mode on. Modes 1 and 3 mean that the current line is
// still ordinary but the next is counted bytes (2) or two-byte text (4). Mode 5 marks the last
// two-byte line, after which headers are ordinary lines again.
bool TRVFReader::SkipLineEnd() {
    auto at = [&](char C) { return FPos < FBytes.size() && FBytes[FPos] == C; };
    auto crlf = [&] {
        if (!(FBytes.size() - FPos >= 2 && FBytes[FPos] == '\r' && FBytes[FPos + 1] == '\n')) return false;
        FPos += 2;
        return true;
    };
    auto unitEnd = [&] {
        if (FBytes.size() - FPos >= 2 && ((FBytes[FPos] == 0x29 && FBytes[FPos + 1] == 0x20) ||
                                          (FBytes[FPos] == 0 && FBytes[FPos + 1] == 0)))
            FPos += 2;
    };
    switch (FLineMode) {
    case 0:
        if (at('\r')) {
            ++FPos;
            if (at('\n')) ++FPos;
        } else if (at('\n') || at('\0')) {
            ++FPos;
        }
        return true;
    case 1:
        // The line before counted bytes must end in exactly CR LF. A looser rule could take the
        // first byte of the length that follows for a line end, and everything after it would be
        // misread.
        if (!crlf()) return false;
        FLineMode = 2;
        return true;
    case 3:
        if (!crlf()) return false;
        FLineMode = 4;
        return true;
    case 4:
        unitEnd();
        return true;
    case 5:
        unitEnd();
        FLineMode = 0;
        return true;
    default:
        // After counted bytes there is no separator to skip: the length alone says where they end,
        // and the next header starts right behind them.
        FLineMode = 0;
        return true;
    }
}

// ---------------------------------------------------------------- headers

bool TRVFReader::ParseHeader(std::string_view Line) {
    FHeader = std::make_unique<THeader>();
    THeader& h = *FHeader;
    THeaderFields fields(Line);
    TRVStyle* style = FData.GetRVStyle();
    // 1. The style number, or a text style's name.
    if (fields.NextIsQuote()) {
        AnsiString name;
        if (!fields.Quoted(name)) return false;
        // A name that no style has leaves the number at 0 and raises no warning; the first style
        // with a matching name wins.
        h.StyleNo = 0;
        TFontInfos* infos = Root().FTextStyles ? Root().FTextStyles.get()
                            : style            ? &style->TextStyles()
                                               : nullptr;
        for (int i = 0; infos && i < infos->Count(); ++i)
            if (infos->GetItem(i)->StyleName == name) {
                h.StyleNo = i;
                break;
            }
    } else if (!fields.Int(h.StyleNo)) {
        return false;
    }
    // 2. The version record.
    if (h.StyleNo == rvsVersionInfo) {
        // The version is kept in the reader, not in the header, as it decides how the later header
        // lines are laid out. It must therefore come before the records that depend on it.
        if (!fields.Int(FVersion) || !fields.Int(FSubVersion)) return false;
        h.DataCount = 0;
        return true;
    }
    // 3. Lines that follow and the paragraph.
    if (!fields.Int(h.DataCount) || h.DataCount < 0) return false;
    if (fields.NextIsQuote()) {
        AnsiString name;
        if (!fields.Quoted(name)) return false;
        h.ParaNo = 0;
        TParaInfos* infos = Root().FParaStyles ? Root().FParaStyles.get()
                            : style            ? &style->ParaStyles()
                                               : nullptr;
        for (int i = 0; infos && i < infos->Count(); ++i)
            if (infos->GetItem(i)->StyleName == name) {
                h.ParaNo = i;
                break;
            }
    } else if (!fields.Int(h.ParaNo)) {
        return false;
    }
    // 4. The item the record makes.
    bool record = h.StyleNo == rvsBack || h.StyleNo == rvsCheckpoint || h.StyleNo == rvsDocProperty;
    if (!record) h.Item = CreateItemForStyleNo(h.StyleNo, &FData);
    // 5. Options.
    if (FVersion >= 1 && FSubVersion >= 2) {
        int options = 0;
        if (!fields.Int(options)) return false;
        // Only the low four bits are taken from the stream, so a value of 0x13 sets the item's
        // options to 0x03.
        if (h.Item) h.Item->ItemOptions = TRVItemOptions(options & 0x0F);
    }
    // 6, 7. Encoding and tag.
    if (!fields.Int(h.SaveType)) return false;
    TRVTag tag = int32_t(0);
    if (FData.TagsArePChars()) {
        if ((FVersion > 1 || FSubVersion > 2) && fields.NextIsQuote()) {
            AnsiString text;
            if (!fields.Quoted(text)) return false;
            tag = text;
        } else {
            std::string_view token;
            if (!fields.Token(token)) return false;
            // With text tags an unquoted 0 stands for no tag, so it becomes an empty string and
            // not the text "0".
            tag = token == "0" ? AnsiString() : AnsiString(token);
        }
    } else {
        int value = 0;
        if (!fields.Int(value)) return false;
        tag = int32_t(value);
    }
    // 8, 9. Document blocks and checkpoints.
    if (h.StyleNo == rvsDocProperty) {
        if (!fields.Int(h.Subtype)) return false;
    }
    if (h.StyleNo == rvsCheckpoint)
        h.Tag = std::move(tag);
    else if (h.Item)
        h.Item->Tag = std::move(tag);
    // 10. Text styles.
    if (h.StyleNo >= 0 && !MapTextStyle(h.StyleNo)) return false;
    // The item was made with the stream's number, so it is given the mapped one. ReadRecordItem
    // later copies both this item and the header's number.
    if (h.Item && h.StyleNo >= 0) h.Item->StyleNo = h.StyleNo;
    // 11. Paragraph styles.
    if ((h.Item || h.StyleNo >= 0) && !MapParaStyle(h.ParaNo)) return false;
    // 12. The rest of the line.
    if (h.StyleNo == rvsBack) {
        int color = 0;
        if (!fields.Int(h.BackStyle) || !fields.Int(color)) return false;
        h.BackColor = TColor(color);
        // FBackStyle stays unset when the background is not wanted. ReadDataLine and Commit both
        // test it, so this one condition also decides whether the picture is read and applied.
        if ((FOptions & rvfoLoadBack) && FWholeDocument && !FParent) {
            FColor = h.BackColor;
            // An unknown placement shows the colour alone.
            FBackStyle = h.BackStyle >= bsNoBitmap && h.BackStyle <= bsBottomRight
                             ? TBackgroundStyle(h.BackStyle)
                             : bsNoBitmap;
            // A later background record replaces an earlier one entirely, so a picture already
            // read must not be shown with the new style.
            FBackImage.reset();
        }
    } else if (h.StyleNo == rvsCheckpoint) {
        int value = 0;
        if (!fields.AtEnd()) {
            if (!fields.Int(value)) return false;
            h.RaiseEvent = value != 0;
        }
        if (!fields.AtEnd()) {
            if (!fields.Int(value)) return false;
            h.Persistent = value != 0;
        }
    } else if (h.Item) {
        if (!h.Item->ReadRVFHeaderExtra(fields.Rest(), *this)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- data lines

bool TRVFReader::ReadStyleBlock(std::string_view Payload) {
    TRVStyle* style = FData.GetRVStyle();
    int subtype = FHeader->Subtype;
    TRVFReaderStyleMode mode =
        subtype == 1 ? FData.GetRVFTextStylesReadMode() : FData.GetRVFParaStylesReadMode();
    if (mode == rvf_sIgnore || !style || FParent) return true;
    if (Payload.empty() || uint8_t(Payload[0]) != RVFStyleCollectionMarker) return false;
    TCustomRVInfos* target = subtype == 1   ? static_cast<TCustomRVInfos*>(&style->TextStyles())
                             : subtype == 2 ? static_cast<TCustomRVInfos*>(&style->ParaStyles())
                                            : static_cast<TCustomRVInfos*>(&style->ListStyles());
    std::unique_ptr<TCustomRVInfos> read = NewStyleCollectionLike(*target);
    try {
        LoadRvfStyles(Payload, *read, FData);
    } catch (const Exception&) {
        AddWarning(rvfwStyleReadError);
        return true;
    }
    std::unique_ptr<TRVIntegerList>& map = subtype == 1 ? FTextMap : subtype == 2 ? FParaMap : FListMap;
    // A map exists only after an earlier block of the same kind was merged. Items may already have
    // been numbered through it, so a second block is skipped rather than allowed to change it.
    if (read->Count() == 0 || map) return true;
    if (subtype == 2) DropLostDefStyles(*read, FTextMap ? FTextMap->Count() : TextStyleCount());
    // The collection as the style sheet will hold it.
    std::unique_ptr<TCustomRVInfos> staged;
    // A whole document brings its own style sheet, so its collection is staged as it is and its
    // numbers need no map. An insertion merges into a copy of the present styles and records where
    // each style went.
    if (FWholeDocument) {
        staged = std::move(read);
    } else {
        staged = NewStyleCollectionLike(*target);
        CopyStyles(*staged, *target);
        map = std::make_unique<TRVIntegerList>();
        staged->MergeStyles(*read, mode == rvf_sInsertMap ? rvsmmMap : rvsmmMerge, *map,
                            subtype == 1 ? nullptr : FTextMap.get());
    }
    // The casts rely on NewStyleCollectionLike giving a collection of the same class as target,
    // which was chosen by the same subtype.
    if (subtype == 1)
        FTextStyles.reset(static_cast<TFontInfos*>(staged.release()));
    else if (subtype == 2)
        FParaStyles.reset(static_cast<TParaInfos*>(staged.release()));
    else
        FListStyles.reset(static_cast<TRVListInfos*>(staged.release()));
    return true;
}

void TRVFReader::ReadStyleTemplates(std::string_view Payload) {
    // Templates replace the style sheet's only with the styles that name
    // them, in a whole document.
    if (!FWholeDocument || FParent || !FData.GetRVStyle() || FData.GetRVFParaStylesReadMode() == rvf_sIgnore)
        return;
    auto templates = std::make_unique<TRVStyleTemplateCollection>(nullptr);
    try {
        LoadRvfStyleTemplates(Payload, *templates);
    } catch (const Exception&) {
        AddWarning(rvfwStyleReadError);
        return;
    }
    // Reached only when the whole block has loaded, so a damaged block leaves no half-filled
    // templates for Commit to assign.
    FStyleTemplates = std::move(templates);
}

bool TRVFReader::ReadDocBlockLine(const AnsiString& Line) {
    THeader& h = *FHeader;
    // Encoding 2 means that the payload came as counted bytes; any other value is read as
    // hexadecimal text, and a line that is not valid hexadecimal fails the reading.
    bool binary = h.SaveType == 2;
    auto payload = [&](AnsiString& Bytes) {
        return binary ? (Bytes = Line, true) : HexToString(Line, Bytes);
    };
    switch (h.Subtype) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
        // The content of the first line is not used for these blocks, but its end matters: mode 1
        // makes SkipLineEnd expect CR LF and then counted bytes. The payload is the second line,
        // and lines after it are passed over.
        if (h.LinesRead == 0) {
            if (binary) FLineMode = 1;
            return true;
        }
        if (h.LinesRead != 1) return true;
        if (h.Subtype == 8) {
            AnsiString bytes;
            if (!payload(bytes)) return false;
            ReadStyleTemplates(bytes);
            return true;
        }
        if (h.Subtype == 3) {
            // A sub-document is read with the options of the document read.
            if (!(FWholeDocument || FReadsLayout) || !(Root().FOptions & rvfoLoadLayout)) return true;
            AnsiString bytes;
            if (!payload(bytes)) return false;
            // The binary form carries the total size first.
            std::string_view block = bytes;
            if (binary) {
                if (block.size() < 4) return false;
                block.remove_prefix(4);
            }
            auto layout = std::make_unique<TRVLayoutInfo>();
            layout->LoadFromBytes(block);
            // Styles that cannot be loaded cost only a warning, but an exception from the layout
            // is not caught here. It reaches Read and fails the whole stream.
            FLayout = std::move(layout);
            return true;
        }
        if (h.Subtype == 6) return true;
        {
            AnsiString bytes;
            if (!payload(bytes)) return false;
            return ReadStyleBlock(bytes);
        }
    case 5:
        if (FWholeDocument && (FOptions & rvfoLoadDocProperties)) {
            if (!FDocProperties) FDocProperties.emplace();
            FDocProperties->push_back(UnescapeLineBreaks(Line));
        }
        return true;
    case 7:
        if (FWholeDocument && (FOptions & rvfoLoadDocProperties)) {
            if (!FDocParameters) FDocParameters = std::make_unique<TRVDocParameters>();
            FDocParameters->ReadDocParameterRvf(Line);
        }
        return true;
    default:
        return true;
    }
}

// Sends a data line to the handler for its kind. A text record turns every line into an item of
// its own, so three lines give three items with the same properties, whereas other items gather
// their lines and enter FItems once, after the last.
bool TRVFReader::ReadDataLine(const AnsiString& Line) {
    THeader& h = *FHeader;
    if (h.StyleNo == rvsDocProperty) return ReadDocBlockLine(Line);
    if (h.StyleNo == rvsBack) {
        if (h.LinesRead == 0) {
            FBackClass = Line;
            if (h.SaveType == 2) FLineMode = 1;
        } else if (h.LinesRead == 1) {
            AnsiString decoded;
            if (h.SaveType != 2 && !HexToString(Line, decoded)) return false;
            std::string_view bytes = h.SaveType == 2 ? std::string_view(Line) : std::string_view(decoded);
            if (FBackStyle && Background) ReadBackgroundPicture(bytes);
            // The picture was the last line of use here. State 2 makes Read count off whatever
            // lines the record still has without looking at them.
            FRecordState = 2;
        }
        return true;
    }
    if (h.StyleNo == rvsCheckpoint) {
        // The first checkpoint waits for the next item read; another that arrives before that item
        // is ignored, as are further lines of the same record.
        if (!FPendingCheckpoint) {
            auto cp = std::make_unique<TRVCPInfo>();
            cp->Name = Line;
            cp->Tag = h.Tag;
            cp->RaiseEvent = h.RaiseEvent;
            cp->Persistent = h.Persistent;
            FPendingCheckpoint = std::move(cp);
        }
        return true;
    }
    if (h.StyleNo < 0) {
        bool nextBinary = false;
        if (!h.Item->ReadRVFLine(Line, *this, h.SaveType, h.LinesRead, h.DataCount, h.Name, nextBinary))
            return false;
        if (nextBinary) FLineMode = 1;
        // LinesRead is raised only after this method returns, hence the + 1. ReadRecordItem moves
        // the item out of the header, so this must not happen before the last line.
        if (h.LinesRead + 1 == h.DataCount) return ReadRecordItem(nullptr);
        return true;
    }
    return ReadRecordItem(&Line);
}

// The picture takes the class its record names; a picture of a class
// unknown here or damaged data is dropped, and the rest is read.
void TRVFReader::ReadBackgroundPicture(std::string_view Bytes) {
    std::unique_ptr<TRVGraphic> image = RVCreateGraphic(FBackClass);
    if (!image) {
        AddWarning(rvfwUnknownPictureClass);
        return;
    }
    try {
        image->LoadFromBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    } catch (const Exception&) {
        AddWarning(rvfwDamagedPicture);
        return;
    }
    FBackImage = std::move(image);
}

// Step by step as an item of the record enters the read items.
bool TRVFReader::ReadRecordItem(const AnsiString* Line) {
    THeader& h = *FHeader;
    if (h.StyleNo == rvsBack || h.StyleNo == rvsVersionInfo || h.StyleNo == rvsCheckpoint) return true;
    std::unique_ptr<TCustomRVItemInfo> item;
    if (h.StyleNo >= 0) {
        // The header's item is copied and not moved, because the next line of the same text record
        // needs it again. The tag is duplicated for the same reason.
        if (!h.Item) return false;
        item = CreateItemForStyleNo(h.StyleNo, &FData);
        item->AssignProperties(*h.Item);
        item->StyleNo = h.StyleNo;
        item->Tag = DuplicateTag(h.Item->Tag);
    } else {
        item = std::move(h.Item);
        if (!item) {
            // A document block or an unknown kind: its checkpoint has no item.
            FPendingCheckpoint.reset();
            return true;
        }
        // Documents of its own (a table's cells, also those no record
        // filled) that would lie too deep; what they hold was read at
        // their depth.
        if (FDepth + 1 > RVMaxNestingDepth && RVItemNestingDepth(*item, 0) > 0) return false;
        int textStyle = item->GetAssociatedTextStyleNo();
        if (textStyle < -1) {
            // No text style has such a number.
            AddWarning(rvfwInvalidStyleIndex);
            if (!(FOptions & rvfoConvUnknownStylesToZero)) return true;
            textStyle = 0;
            item->SetAssociatedTextStyleNo(textStyle);
        }
        if (textStyle >= 0) {
            // A style that cannot be resolved here only drops this item, while the same failure in
            // a header line ends the reading.
            if (!MapTextStyle(textStyle)) return true;
            item->SetAssociatedTextStyleNo(textStyle);
        }
        if (!item->GetBoolValue(iqValid)) {
            FPendingCheckpoint.reset();
            return true;
        }
    }
    // The paragraph: -1 continues the previous item when it may.
    const TCustomRVItemInfo* prev = !FItems.empty() ? FItems.back().Item.get()
                                    : StartIndex > 0 && StartIndex <= FData.ItemCount()
                                        ? FData.GetItem(StartIndex - 1)
                                        : nullptr;
    // Both items must allow sharing a line. If one of them takes a full line, the -1 cannot be
    // honoured, and the item starts a paragraph with style 0 instead.
    if (h.ParaNo == -1 && prev && !prev->GetBoolValue(iqFullLine) && !item->GetBoolValue(iqFullLine)) {
        item->SetContinuesParagraph(true);
        item->ParaNo = prev->ParaNo;
    } else {
        item->SetContinuesParagraph(false);
        item->ParaNo = h.ParaNo < 0 ? 0 : h.ParaNo;
        // Nothing breaks a line that a full-line item ends or takes.
        if (!prev || prev->GetBoolValue(iqFullLine) || item->GetBoolValue(iqFullLine))
            item->ItemOptions &= TRVItemOptions(~ioLineBreakBefore);
        // A line break stays in the paragraph it breaks, and takes its style.
        else if (item->ItemOptions & ioLineBreakBefore)
            item->ParaNo = prev->ParaNo;
    }
    // A marker opens its paragraph; a page break falls only before a paragraph.
    if (item->StyleNo == rvsListMarker && (item->ItemOptions & (ioContinuesParagraph | ioLineBreakBefore))) {
        item->ItemOptions &= TRVItemOptions(~(ioContinuesParagraph | ioLineBreakBefore));
        // The line break rule above may have given the marker the previous item's paragraph style.
        // As it now opens a paragraph, it gets back the one from its header.
        item->ParaNo = h.ParaNo < 0 ? 0 : h.ParaNo;
    }
    if ((item->ItemOptions & ioPageBreakBefore) &&
        ((item->ItemOptions & (ioContinuesParagraph | ioLineBreakBefore)) || !FData.AllowsPageBreaks()))
        item->ItemOptions &= TRVItemOptions(~ioPageBreakBefore);
    if (FPendingCheckpoint) item->Checkpoint = std::move(FPendingCheckpoint);
    // Text comes from the data line, the name of other items from what ReadRVFLine collected. A
    // text record without data lines still makes an item, with an empty text.
    AnsiString text = item->StyleNo >= 0 && Line ? *Line : h.StyleNo < 0 ? h.Name : AnsiString();
    if (item->StyleNo >= 0) {
        if (item->IsUnicode() && h.SaveType == 3) {
            AnsiString bytes;
            if (!HexToString(text, bytes)) return false;
            text = std::move(bytes);
        }
        // Two-byte text must consist of whole units. The check comes after the hexadecimal
        // decoding, because only then is the real byte count known.
        if (item->IsUnicode() && text.size() % 2) return false;
        int styleNo = item->GetActualStyleNo(FData.GetRVStyle());
        bool unicodeStyle = IsUnicodeStyle(styleNo);
        // The bytes and the ioUnicodeText flag must change together, or the text would be read in
        // the wrong width. For a style that is not Unicode, 41 00 becomes the single byte 41 and
        // the flag is cleared.
        if (item->IsUnicode() && !unicodeStyle) {
            text = RawUnicodeToAnsi(StyleCodePage(styleNo), text);
            item->ItemOptions &= TRVItemOptions(~ioUnicodeText);
            AddWarning(rvfwTextFromUnicode);
        } else if (!item->IsUnicode() && unicodeStyle) {
            text = AnsiToRawUnicode(StyleCodePage(styleNo), text);
            item->ItemOptions |= ioUnicodeText;
            AddWarning(rvfwTextToUnicode);
        }
    }
    MapListNo(*item);
    FItems.push_back({std::move(text), std::move(item)});
    return true;
}

// ---------------------------------------------------------------- the loop

bool TRVFReader::Read(std::string_view Bytes) {
    FBytes = Bytes;
    FPos = 0;
    try {
        while (FPos < FBytes.size()) {
            std::string_view line;
            if (!ReadLine(line)) return false;
            switch (FRecordState) {
            case 0: {
                if (!ParseHeader(line)) return false;
                THeader& h = *FHeader;
                if (h.StyleNo == rvsVersionInfo) break;
                if (h.DataCount == 0) {
                    if (!ReadRecordItem(nullptr)) return false;
                    break;
                }
                bool record =
                    h.StyleNo == rvsBack || h.StyleNo == rvsCheckpoint || h.StyleNo == rvsDocProperty;
                if (record || (h.Item && h.Item->GetBoolValue(iqHasRVFLines))) {
                    FRecordState = 1;
                    // Two-byte text can hold CR or LF as half of a character, so its lines cannot
                    // be split like ordinary ones. In encoding 3 it is hexadecimal and stays in
                    // the ordinary mode.
                    if (h.Item && h.Item->IsUnicode() && h.SaveType != 3) FLineMode = 3;
                } else {
                    FRecordState = 2;
                    if (h.DataCount == 1 && h.SaveType == 2) FLineMode = 1;
                }
                break;
            }
            case 1: {
                THeader& h = *FHeader;
                int state = FRecordState;
                // One buffer for every data line: a picture's line does not
                // take fresh memory for a copy each time.
                FLine.assign(line);
                if (!ReadDataLine(FLine)) return false;
                if (++h.LinesRead >= h.DataCount) {
                    FRecordState = 0;
                    // Lets SkipLineEnd take the last two-byte separator and then return to
                    // ordinary lines. Left in mode 4, the next header would be read as two-byte
                    // text.
                    if (FLineMode == 4) FLineMode = 5;
                } else if (state != FRecordState && h.DataCount - h.LinesRead == 1 && h.SaveType == 2) {
                    FLineMode = 1;
                }
                break;
            }
            default: {
                THeader& h = *FHeader;
                ++h.LinesRead;
                // Skipped data must still be read in the right mode. With three lines and encoding
                // 2, the first two are ordinary; after the second, one is left, so mode 1
                // announces counted bytes. Split at line ends instead, those bytes would be taken
                // for headers.
                if (h.DataCount - h.LinesRead == 1 && h.SaveType == 2) FLineMode = 1;
                if (h.LinesRead >= h.DataCount) {
                    if (!ReadRecordItem(nullptr)) return false;
                    FRecordState = 0;
                }
                break;
            }
            }
            // Must come after the state handling, which picks modes 1, 3 and 5 for this very line
            // end.
            if (!SkipLineEnd()) return false;
        }
    } catch (const Exception&) {
        return false;
    }
    // The stream ended before a record had all the lines its header promised, so it counts as cut
    // short.
    if (FRecordState != 0) return false;
    // A text style block after the paragraph styles' one.
    if (FParaStyles && !FParaMap) DropLostDefStyles(*FParaStyles, TextStyleCount());
    // A list marker is never alone in its paragraph: an empty text follows
    // one that ends it, here or before the first item read.
    auto isMarker = [](const TCustomRVItemInfo* Item) { return Item && Item->StyleNo == rvsListMarker; };
    const TCustomRVItemInfo* before =
        StartIndex > 0 && StartIndex <= FData.ItemCount() ? FData.GetItem(StartIndex - 1) : nullptr;
    std::vector<TReadItem> items;
    items.reserve(FItems.size());
    const TCustomRVItemInfo* last = before;
    for (TReadItem& read : FItems) {
        // A marker followed by an item that opens a new paragraph would stand alone, so marker,
        // text becomes marker, empty text, text. The pointer in last stays valid because moving a
        // read item moves only its owner, not the item.
        if (isMarker(last) && !read.Item->GetContinuesParagraph()) items.push_back(EmptyTextAfter(*last));
        last = read.Item.get();
        items.push_back(std::move(read));
    }
    // When inserting, the document's item behind the gap may continue the marker's paragraph, and
    // then no empty text is needed. In a whole document nothing follows.
    const TCustomRVItemInfo* after =
        !FWholeDocument && StartIndex < FData.ItemCount() ? FData.GetItem(StartIndex) : nullptr;
    if (!items.empty() && isMarker(last) && (!after || !after->GetContinuesParagraph()))
        items.push_back(EmptyTextAfter(*last));
    FItems = std::move(items);
    return true;
}

// Uses text style 0 and sets the Unicode flag to match it, as ReadRecordItem does for items from
// the stream. The marker's paragraph number is taken over so that both share one paragraph.
TRVFReader::TReadItem TRVFReader::EmptyTextAfter(const TCustomRVItemInfo& Marker) {
    auto empty = CreateItemForStyleNo(0, &FData);
    empty->SetContinuesParagraph(true);
    empty->ParaNo = Marker.ParaNo;
    if (IsUnicodeStyle(0)) empty->ItemOptions |= ioUnicodeText;
    return {AnsiString(), std::move(empty)};
}

// ---------------------------------------------------------------- commit

namespace {

// Recounts the item's note body, if it has one, and then goes down through every sub-document, so
// that notes inside table cells are reached as well. The position object carries the walk from one
// GetSubDocument call to the next.
void RecountNoteBodies(TCustomRVItemInfo& Item) {
    if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(&Item); note && note->Document)
        note->Document->RecountNumbering();
    std::unique_ptr<TRVStoreSubRVData> position;
    for (TCustomRVData* sub = Item.GetSubDocument(position, rvsdFirst); sub;
         sub = Item.GetSubDocument(position, rvsdNext))
        for (int i = 0; i < sub->ItemCount(); ++i)
            RecountNoteBodies(*sub->GetItem(i));
}

} // namespace

// Puts what Read has gathered into the document: old content out, styles in, items in, then the
// properties of a whole document. It moves the items out of the reader, so it works once, and only
// after Read has returned true.
void TRVFReader::Commit(int& Index, TRVLayoutInfo* Layout, TColor& Color) {
    TRVStyle* style = FData.GetRVStyle();
    if (FWholeDocument) FData.Clear();
    // The item numbers already refer to the staged collections, so these must be in the style
    // sheet before any item is added. Nested readers leave the style sheet to the root.
    if (style && !FParent) {
        if (FTextStyles) CopyStyles(style->TextStyles(), *FTextStyles);
        if (FParaStyles) CopyStyles(style->ParaStyles(), *FParaStyles);
        if (FListStyles) AssignListStylesKeepingIds(style->ListStyles(), *FListStyles);
        if (FStyleTemplates) {
            style->StyleTemplates().AssignTemplates(*FStyleTemplates, true);
            style->StyleTemplates().DefStyleName = FStyleTemplates->DefStyleName;
        }
    }
    Index = std::clamp(Index, 0, FData.ItemCount());
    int first = Index;
    if (Index == FData.ItemCount()) {
        FData.BeginItemsLoad();
        // The guard ends the load on leaving the block, also when adding an item throws.
        TScopeGuard endLoad([&] { FData.EndItemsLoad(); });
        for (TReadItem& read : FItems) {
            // The plain pointer is taken first because the next call moves ownership into the
            // document, while the notification still needs the item.
            TCustomRVItemInfo* item = read.Item.get();
            FData.AddItemAsIs(read.Text, std::move(read.Item));
            FData.NotifyControlAction(&FData, rvcaAfterRVFLoad, item, FData.ItemCount() - 1);
        }
        // A checkpoint at the end of the stream has no item to sit on. It becomes the document's
        // pending one if there is none yet; when the stream goes in before existing items it is
        // not used.
        if (FPendingCheckpoint && !FData.PendingCheckpoint) {
            FData.PendingCheckpoint = std::move(FPendingCheckpoint);
            ++FData.CheckpointCount;
        }
    } else {
        FData.UpdateCheckpointItemNos();
        // New checkpoints are linked one behind another, starting from the last one before the
        // insertion point. Moving after along with each link keeps their order the same as that of
        // the items.
        TRVCPInfo* after = FData.FindCheckpointBefore(Index);
        int at = Index;
        for (TReadItem& read : FItems) {
            // Taken off the item before it is inserted, so that LinkCheckpoint can put it into the
            // document's chain at the right place.
            std::unique_ptr<TRVCPInfo> cp = std::move(read.Item->Checkpoint);
            TCustomRVItemInfo* item = read.Item.get();
            item->Inserting(&FData, read.Text, false);
            FData.ItemList->InsertObject(at, read.Text, std::move(read.Item));
            item->Inserted(&FData, at);
            if (cp) {
                FData.LinkCheckpoint(*item, after, cp);
                ++FData.CheckpointCount;
                after = item->Checkpoint.get();
            }
            FData.AddSeqInList(at);
            FData.AddMarkerInList(at);
            FData.NotifyControlAction(&FData, rvcaAfterRVFLoad, item, at);
            ++at;
        }
    }
    // Saved before the list is emptied, since the recount of the note bodies below needs the
    // number of items.
    const int count = int(FItems.size());
    FItems.clear();
    FData.NormalizeParaNos(first);
    Index = first;
    // Note bodies number with lists of their own, counted as they were
    // read, before the stream's list styles were the style sheet's.
    if (style && !FParent && FListStyles)
        for (int i = first; i < first + count && i < FData.ItemCount(); ++i)
            RecountNoteBodies(*FData.GetItem(i));
    if (FWholeDocument && !FParent) {
        // The document's own properties are replaced only if the stream had such a block that was
        // wanted; otherwise this step leaves them alone.
        if (FDocProperties)
            if (TStringList* props = FData.GetDocProperties()) {
                props->Clear();
                for (const AnsiString& line : *FDocProperties)
                    props->Add(line);
            }
        if (FDocParameters) FData.GetDocParameters(true)->Assign(FDocParameters.get());
        if (FLayout && Layout) Layout->CopyFrom(*FLayout);
        if (FColor) Color = *FColor;
        if (FBackStyle && Background) {
            Background->Style = TBackgroundStyle(*FBackStyle);
            Background->ImageCopy.reset();
            // A background record without a usable picture clears the old one, as the stream
            // describes a background without it.
            if (FBackImage)
                Background->Image = std::move(FBackImage);
            else if (Background->Image)
                Background->Image = std::make_unique<TRVBitmapImage>();
        }
    }
}

// ---------------------------------------------------------------- entry point

bool RVReadRvf(std::string_view Bytes, TCustomRVData& Data, int& Index, bool WholeDocument,
               TRVLayoutInfo* Layout, TColor& Color, TRVBackground* Background) {
    Index = std::clamp(Index, 0, Data.ItemCount());
    std::unique_ptr<TRVFReader> reader = RVReadRvfHeld(Bytes, Data, Index, WholeDocument, Background);
    if (!reader) return false;
    reader->Commit(Index, Layout, Color);
    return true;
}

// Does the reading alone and returns the reader with its result, or null on failure. The caller
// commits it, and should do so at the same Index with the document unchanged, since paragraph and
// marker decisions were based on the neighbours there. Data and Background must outlive the
// reader's Commit.
std::unique_ptr<TRVFReader> RVReadRvfHeld(std::string_view Bytes, TCustomRVData& Data, int Index,
                                          bool WholeDocument, TRVBackground* Background) {
    // Counted from where the stream goes: a cell's documents lie below it.
    auto reader = std::make_unique<TRVFReader>(Data, WholeDocument, RVNestingDepth(Data), nullptr);
    reader->Background = Background;
    reader->StartIndex = WholeDocument ? 0 : std::clamp(Index, 0, Data.ItemCount());
    bool ok = reader->Read(Bytes);
    // Set before the result is tested, so the document also has the warnings of a reading that
    // failed.
    Data.SetRVFWarnings(reader->Warnings());
    if (!ok) return nullptr;
    return reader;
}
