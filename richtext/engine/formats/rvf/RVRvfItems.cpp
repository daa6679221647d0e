// The RVF records of the items: the common header line, the extra-property
// lines, and each kind's own lines and their reading.
#include "platform/rtl/ComponentStreams.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/items/RVTextItems.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVClasses.h"

namespace {

// Writes and reads the records of the item kinds. SaveRVF puts out a header with the number of
// lines to follow, then the kind's fixed lines, its extra properties and, for pictures, controls
// and notes, the payload as the last line. On reading, ReadRVFHeaderExtra takes the tail of the
// header and ReadRVFLine gets the later lines numbered from 0. SaveType ties both sides together:
// 0 for text or hexadecimal, 1 for a body left out, 2 for a binary payload. The counts must match
// the lines written, because the last line is found by its number.
void WriteIntProperty(TStream& Stream, int Code, int Value) {
    WriteRvfLine(Stream, ExtraItemPropertyKey(Code) + "=" + IntToStr(Value));
}

// The value is not escaped here, so one that holds CR, LF or NUL makes WriteRvfLine throw.
void WriteStrProperty(TStream& Stream, int Code, const AnsiString& Value) {
    WriteRvfLine(Stream, ExtraItemStrPropertyKey(Code) + "=" + Value);
}

// Integers separated by blanks; false for a missing or malformed one.
bool ReadInts(std::string_view Rest, std::initializer_list<int*> Values) {
    // Numbers are stored as they are parsed, so a failure on the third leaves the first two
    // changed; callers therefore read into locals. Text after the last wanted number is ignored,
    // which lets a hotspot's three numbers pass through the bullet's reader of two.
    std::size_t pos = 0;
    for (int* value : Values) {
        if (pos >= Rest.size()) return false;
        std::size_t end = Rest.find(' ', pos);
        if (end == std::string_view::npos) end = Rest.size();
        if (!TryStrToInt(AnsiString(Rest.substr(pos, end - pos)), *value)) return false;
        // Skips one blank. After the last number pos is one past the size, hence the >= test
        // above.
        pos = end + 1;
    }
    return true;
}

// True for an empty text too. The header readers use it to tell a header without its own fields,
// which gets defaults, from a malformed one.
bool IsBlank(std::string_view Rest) {
    return Rest.find_first_not_of(' ') == std::string_view::npos;
}

// The bytes of a payload line: the line itself in the binary form, else
// decoded into Decoded. False for bad hexadecimal. A picture's megabytes are
// not copied once more on their way in.
bool PayloadBytes(const AnsiString& Line, int SaveType, AnsiString& Decoded, std::string_view& Bytes) {
    if (SaveType == 2) {
        // Bytes is only a view, into Line here and into Decoded below, so both must outlive its
        // use.
        Bytes = Line;
        return true;
    }
    if (!HexToString(Line, Decoded)) return false;
    Bytes = Decoded;
    return true;
}

} // namespace

// ---------------------------------------------------------------- base classes

int TCustomRVItemInfo::GetRVFExtraPropertyCount() const {
    // Must count exactly the lines SaveRVFExtraProperties writes; the same holds for each
    // override, and each starts from its base class. A condition changed in one of the pair has to
    // change in the other, or the reader takes the wrong line as the last.
    return Hint.empty() ? 0 : 1;
}

void TCustomRVItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
    if (!Hint.empty()) WriteStrProperty(Stream, rvespHint, Hint);
}

// Writes no record: a kind that is to be saved through this call overrides it.
void TCustomRVItemInfo::SaveRVF(TStream&, TCustomRVData*, int, int, const AnsiString&, bool) {}

bool TCustomRVItemInfo::ReadRVFHeaderExtra(std::string_view, TRVFReader&) {
    return true;
}

bool TCustomRVItemInfo::ReadRVFLine(const AnsiString& Line, TRVFReader&, int, int, int, AnsiString&, bool&) {
    // The result does not decide the return value, so a property line that is not recognised does
    // not fail the item.
    ReadRVFExtraProperty(Line);
    return true;
}

int TRVNonTextItemInfo::GetRVFExtraPropertyCount() const {
    return TCustomRVItemInfo::GetRVFExtraPropertyCount() + (Unremovable ? 1 : 0);
}

void TRVNonTextItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
    // Base properties come first, in the order in which the overrides call each other.
    TCustomRVItemInfo::SaveRVFExtraProperties(Stream);
    if (Unremovable) WriteIntProperty(Stream, rvepUnremovable, 1);
}

void TRVNonTextItemInfo::WriteRVFHeader(TStream& Stream, TCustomRVData* RVData, int AParaNo,
                                        bool ForceContinue, int LineCount, int SaveType) const {
    // The lines of a non-text item are written 8-bit: a Unicode bit would
    // make a reader take them as Unicode lines.
    int options = ItemOptions & 0x0F & ~ioUnicodeText;
    // A forced continuation cannot also start a page or a line, so those bits go and the
    // continuing bit is set. MakeRvfItemParaStr writes -1 as the paragraph for the same case.
    if (ForceContinue) options = (options & ~(ioPageBreakBefore | ioLineBreakBefore)) | ioContinuesParagraph;
    // LineCount is the number of lines after this one. The kind's own fields come last because
    // their number differs from kind to kind; readers get them as one rest of the line.
    WriteRvfLine(Stream,
                 Format("%d %d %s %d %d %s %s",
                        {StyleNo, LineCount, MakeRvfItemParaStr(*RVData, AParaNo, ForceContinue), options,
                         SaveType, MakeRvfTagStr(Tag, RVData->TagsArePChars()), GetRVFHeaderExtra()}));
}

AnsiString TRVRectItemInfo::GetRVFHeaderExtra() const {
    return IntToStr(int(VAlign));
}

bool TRVRectItemInfo::ReadRVFHeaderExtra(std::string_view Rest, TRVFReader&) {
    if (IsBlank(Rest)) {
        VAlign = vaBaseline;
        return true;
    }
    int value = 0;
    if (!ReadInts(Rest, {&value})) return false;
    // Only the low byte is tested, so 256 counts as 0. A byte above vaAbsMiddle becomes 0.
    VAlign = TRVVAlign(uint8_t(value) <= vaAbsMiddle ? uint8_t(value) : 0);
    return true;
}

int TRVRectItemInfo::GetRVFExtraPropertyCount() const {
    // The comparisons add 0 or 1 each. A spacing of 1 is the default and is neither counted nor
    // written.
    return TRVNonTextItemInfo::GetRVFExtraPropertyCount() + (VShift != 0) + VShiftAbs + (Spacing != 1);
}

void TRVRectItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
    TRVNonTextItemInfo::SaveRVFExtraProperties(Stream);
    if (VShift != 0) WriteIntProperty(Stream, rvepVShift, VShift);
    if (VShiftAbs) WriteIntProperty(Stream, rvepVShiftAbs, 1);
    if (Spacing != 1) WriteIntProperty(Stream, rvepSpacing, Spacing);
}

// ---------------------------------------------------------------- text, break, tab

bool TRVTextItemInfo::ReadRVFHeaderExtra(std::string_view Rest, TRVFReader&) {
    // IsBlank is asked first, so Rest[0] exists when it is read. A rest that does not open with a
    // quote leaves Hint as it was and is no error.
    if (IsBlank(Rest) || Rest[0] != '"') return true;
    AnsiString hint;
    for (std::size_t i = 1; i < Rest.size(); ++i) {
        if (Rest[i] == '"') {
            // Undoes RvfQuote: of "a""b" the pair in the middle gives one quote and the text goes
            // on, while a single quote ends it. Without a closing quote the hint runs to the end
            // of the line.
            if (i + 1 < Rest.size() && Rest[i + 1] == '"') {
                hint += '"';
                ++i;
                continue;
            }
            break;
        }
        hint += Rest[i];
    }
    Hint = hint;
    return true;
}

AnsiString TRVBreakItemInfo::GetRVFHeaderExtra() const {
    return Format("%d %d %d", {int(Color), int(BreakStyle), int(LineWidth)});
}

bool TRVBreakItemInfo::ReadRVFHeaderExtra(std::string_view Rest, TRVFReader&) {
    // A header without these fields gives a plain line one unit wide.
    if (IsBlank(Rest)) {
        Color = clNone;
        BreakStyle = brkLine;
        LineWidth = 1;
        return true;
    }
    int color = 0, style = 0, width = 0;
    if (!ReadInts(Rest, {&color, &style, &width})) return false;
    Color = TColor(color);
    // An unknown style falls back to 0, while a missing or malformed number has already refused
    // the header.
    BreakStyle = TRVBreakStyle(style >= 0 && style <= brkDashed ? style : 0);
    LineWidth = uint8_t(width);
    return true;
}

void TRVBreakItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int, int AParaNo, const AnsiString&,
                               bool) {
    // A break has no name line, so its extra properties are the only lines counted. ForceContinue
    // is not used.
    WriteRVFHeader(Stream, RVData, AParaNo, false, GetRVFExtraPropertyCount(), 0);
    SaveRVFExtraProperties(Stream);
}

AnsiString TRVTabItemInfo::GetRVFHeaderExtra() const {
    return IntToStr(TextStyleNo);
}

bool TRVTabItemInfo::ReadRVFHeaderExtra(std::string_view Rest, TRVFReader&) {
    if (IsBlank(Rest)) return true;
    int value = 0;
    if (!ReadInts(Rest, {&value})) return false;
    TextStyleNo = value;
    return true;
}

void TRVTabItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int, int AParaNo, const AnsiString&,
                             bool) {
    // A tab is its header alone: the count is 0 and no property lines may follow.
    WriteRVFHeader(Stream, RVData, AParaNo, false, 0, 0);
}

// ---------------------------------------------------------------- pictures

int TRVGraphicItemInfo::GetRVFExtraPropertyCount() const {
    // The cast gives null for an item without an image as well as for a picture that is no bitmap;
    // neither counts transparency lines.
    auto* bitmap = dynamic_cast<const TRVBitmapImage*>(Image.get());
    bool transparent = bitmap && bitmap->Transparent;
    // Transparency takes two lines, and a third for the colour when the mode is fixed, just as
    // SaveRVFExtraProperties writes them.
    return TRVRectItemInfo::GetRVFExtraPropertyCount() + !Resizable + (ImageWidth > 0) + (ImageHeight > 0) +
           (MinHeightOnPage > 0) + NoHtmlSize + (AnimationInterval > 0) +
           (transparent ? 2 + (bitmap->TransparentMode == TTransparentMode::tmFixed) : 0) +
           !ImageFileName.empty() + !Alt.empty();
}

void TRVGraphicItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
    TRVRectItemInfo::SaveRVFExtraProperties(Stream);
    if (!Resizable) WriteIntProperty(Stream, rvepResizable, 0);
    if (ImageWidth > 0) WriteIntProperty(Stream, rvepWidth, ImageWidth);
    if (ImageHeight > 0) WriteIntProperty(Stream, rvepHeight, ImageHeight);
    if (MinHeightOnPage > 0) WriteIntProperty(Stream, rvepMinHeightOnPage, MinHeightOnPage);
    if (NoHtmlSize) WriteIntProperty(Stream, rvepNoHtmlSize, 1);
    if (AnimationInterval > 0) WriteIntProperty(Stream, rvepAnimationInterval, AnimationInterval);
    if (auto* bitmap = dynamic_cast<const TRVBitmapImage*>(Image.get()); bitmap && bitmap->Transparent) {
        WriteIntProperty(Stream, rvepTransparent, 1);
        bool fixed = bitmap->TransparentMode == TTransparentMode::tmFixed;
        WriteIntProperty(Stream, rvepTransparentMode, fixed ? 1 : 0);
        if (fixed) WriteIntProperty(Stream, rvepTransparentColor, int(bitmap->TransparentColorValue));
    }
    if (!ImageFileName.empty()) WriteStrProperty(Stream, rvespFileName, ImageFileName);
    if (!Alt.empty()) WriteStrProperty(Stream, rvespAlt, Alt);
}

void TRVGraphicItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int, int AParaNo,
                                 const AnsiString& Name, bool ForceContinue) {
    TRVFOptions options = RVData->GetRVFOptions();
    // Without an image there is nothing to put in a body, so the record falls back to the
    // name-only form even with the option set.
    bool body = (options & rvfoSavePicturesBody) && Image;
    bool binary = options & rvfoSaveBinary;
    WriteRVFHeader(Stream, RVData, AParaNo, ForceContinue, GetRVFExtraPropertyCount() + (body ? 3 : 1),
                   body ? (binary ? 2 : 0) : 1);
    WriteRvfLine(Stream, Name);
    if (!body) {
        SaveRVFExtraProperties(Stream);
        return;
    }
    TRVStyle* style = RVData->GetRVStyle();
    // The properties go between class and data, so a reader has made the image before it meets
    // them. They are taken from this item and not from the substitute, which keeps the count in
    // the header right when the substitute is written.
    WriteRvfPicture(
        Stream, *Image, [&] { return RVInvalidPictureCopy(style); }, binary,
        [&] { SaveRVFExtraProperties(Stream); });
}

bool TRVGraphicItemInfo::ReadRVFLine(const AnsiString& Line, TRVFReader& Reader, int SaveType, int LineNo,
                                     int LineCount, AnsiString& Name, bool& NextLineBinary) {
    if (LineNo == 0) {
        Name = Line;
        // No body follows, so the owner is asked for the picture by name; it may be asked again by
        // file name below.
        if (SaveType == 1) Image = Reader.Data().DoRVFPictureNeeded(Name, Tag);
        return true;
    }
    if (SaveType == 1) {
        AnsiString fileName = ImageFileName;
        ReadRVFExtraProperty(Line);
        // Asks only when this very line changed the file name, so later property lines do not
        // repeat a request that gave nothing.
        if (!Image && !ImageFileName.empty() && ImageFileName != fileName)
            Image = Reader.Data().DoRVFPictureNeeded(ImageFileName, Tag);
        return true;
    }
    if (LineNo == 1) {
        Image = RVCreateGraphic(Line);
        if (!Image) {
            Reader.AddWarning(rvfwUnknownPictureClass);
            // With the option set, reading goes on without an image, and control still reaches the
            // test at the end, which announces the binary data line.
            if (!(Reader.Options() & rvfoIgnoreUnknownPicFmt)) return false;
        }
    } else if (LineNo == LineCount - 1) {
        // The data line of an unknown class is passed over; it belongs to the count and has to be
        // taken all the same.
        if (!Image) return true;
        AnsiString decoded;
        std::string_view bytes;
        // Bad hexadecimal fails the item, unlike data that decodes but does not load as a picture.
        if (!PayloadBytes(Line, SaveType, decoded, bytes)) return false;
        try {
            Image->LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        } catch (const Exception&) {
            // A damaged picture shows as the style sheet's invalid one; the
            // rest is read.
            Image = RVInvalidPictureCopy(Reader.Data().GetRVStyle());
            Reader.AddWarning(rvfwDamagedPicture);
        }
        return true;
    } else {
        ReadRVFExtraProperty(Line);
    }
    if (SaveType == 2 && LineNo == LineCount - 2) NextLineBinary = true;
    return true;
}

// ---------------------------------------------------------------- list markers

AnsiString TRVMarkerItemInfo::GetRVFHeaderExtra() const {
    return Format("%d %d %d %d", {ListNo, Level, StartFrom, int(Reset)});
}

bool TRVMarkerItemInfo::ReadRVFHeaderExtra(std::string_view Rest, TRVFReader&) {
    int listNo = 0, level = 0, startFrom = 0, reset = 0;
    // All four numbers are required: unlike the other kinds, a marker has no defaults for an empty
    // rest.
    if (!ReadInts(Rest, {&listNo, &level, &startFrom, &reset})) return false;
    // Any number below -1 counts as -1 and a negative level as 0. Upper limits are not checked
    // here.
    ListNo = listNo < -1 ? -1 : listNo;
    Level = level < 0 ? 0 : level;
    StartFrom = startFrom;
    Reset = reset != 0;
    return true;
}

int TRVMarkerItemInfo::GetRVFExtraPropertyCount() const {
    return TRVRectItemInfo::GetRVFExtraPropertyCount() + NoHtmlSize + OwnIndents;
}

void TRVMarkerItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
    TRVRectItemInfo::SaveRVFExtraProperties(Stream);
    if (NoHtmlSize) WriteIntProperty(Stream, rvepNoHtmlSize, 1);
    // A property of its own name, which readers that do not know it drop:
    // they lay the item out by its level, as before.
    if (OwnIndents) WriteRvfLine(Stream, AnsiString(MarkerOwnIndentsKey) + "=1");
}

bool TRVMarkerItemInfo::SetExtraCustomProperty(const AnsiString& Name, const AnsiString& Value) {
    // Names other than the marker's own go on to the base class, so its custom properties keep
    // working.
    if (Name != MarkerOwnIndentsKey) return TRVRectItemInfo::SetExtraCustomProperty(Name, Value);
    OwnIndents = StrToIntDef(Value, 0) != 0;
    return true;
}

void TRVMarkerItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int, int, const AnsiString&, bool) {
    // Uses the marker's own ParaNo; the paragraph passed by the caller is ignored, as is
    // ForceContinue.
    WriteRVFHeader(Stream, RVData, ParaNo, false, GetRVFExtraPropertyCount(), 0);
    SaveRVFExtraProperties(Stream);
}

// ---------------------------------------------------------------- labels and sequences

void TRVLabelItemInfo::WriteLabelLines(TStream& Stream, const AnsiString& Name) const {
    // The order of these six lines is fixed by cases 0 to 5 of ReadRVFLine, and their number by
    // the 6 in SaveRVF. All three change together.
    WriteRvfLine(Stream, Text);
    WriteRvfLine(Stream, IntToStr(TextStyleNo));
    WriteRvfLine(Stream, IntToStr(MinWidth()));
    WriteRvfLine(Stream, IntToStr(Alignment));
    WriteRvfLine(Stream, ProtectTextStyleNo ? "protect" : "no-protect");
    WriteRvfLine(Stream, Name);
}

void TRVLabelItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int, int AParaNo,
                               const AnsiString& Name, bool ForceContinue) {
    WriteRVFHeader(Stream, RVData, AParaNo, ForceContinue, GetRVFExtraPropertyCount() + 6, 0);
    WriteLabelLines(Stream, Name);
    SaveRVFExtraProperties(Stream);
}

bool TRVLabelItemInfo::ReadRVFLine(const AnsiString& Line, TRVFReader& Reader, int, int LineNo, int,
                                   AnsiString& Name, bool&) {
    switch (LineNo) {
    case 0:
        Text = Line;
        break;
    case 1:
        TextStyleNo = StrToInt(Line);
        break;
    case 2:
        SetMinWidth(StrToInt(Line));
        break;
    case 3:
        SetAlignment(uint8_t(StrToInt(Line)));
        break;
    case 4:
        // Only the exact word turns protection on; any other text turns it off.
        ProtectTextStyleNo = Line == "protect";
        break;
    case 5:
        Name = Line;
        // The owner is set on the last fixed line, when the text, the style and the width have
        // been read.
        SetOwnerRVData(&Reader.Data());
        break;
    default:
        ReadRVFExtraProperty(Line);
    }
    return true;
}

void TRVSeqItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int, int AParaNo, const AnsiString& Name,
                             bool ForceContinue) {
    // Ten fixed lines, cases 0 to 9 of ReadRVFLine. The format string comes after the name, so
    // here the name is not the last of them.
    WriteRVFHeader(Stream, RVData, AParaNo, ForceContinue, GetRVFExtraPropertyCount() + 10, 0);
    WriteRvfLine(Stream, SeqName);
    WriteRvfLine(Stream, IntToStr(int(GetNumberType())));
    WriteRvfLine(Stream, Reset ? "1" : "0");
    WriteRvfLine(Stream, IntToStr(StartFrom));
    WriteRvfLine(Stream, IntToStr(TextStyleNo));
    WriteRvfLine(Stream, IntToStr(MinWidth()));
    WriteRvfLine(Stream, IntToStr(Alignment));
    WriteRvfLine(Stream, ProtectTextStyleNo ? "protect" : "no-protect");
    WriteRvfLine(Stream, Name);
    WriteRvfLine(Stream, FormatString);
    SaveRVFExtraProperties(Stream);
}

bool TRVSeqItemInfo::ReadRVFLine(const AnsiString& Line, TRVFReader& Reader, int, int LineNo, int,
                                 AnsiString& Name, bool&) {
    switch (LineNo) {
    case 0:
        SeqName = Line;
        break;
    case 1: {
        int type = StrToInt(Line);
        // A number outside the known types becomes 0 and does not fail the item.
        SetNumberType(TRVSeqType(type >= 0 && type <= rvseqUpperRoman ? type : 0));
        break;
    }
    case 2:
        // Any text but 0 counts as true, though the writer puts out only 1 or 0.
        Reset = Line != "0";
        break;
    case 3:
        StartFrom = StrToInt(Line);
        break;
    case 4:
        TextStyleNo = StrToInt(Line);
        break;
    case 5:
        SetMinWidth(StrToInt(Line));
        break;
    case 6:
        SetAlignment(uint8_t(StrToInt(Line)));
        break;
    case 7:
        ProtectTextStyleNo = Line == "protect";
        break;
    case 8:
        Name = Line;
        SetOwnerRVData(&Reader.Data());
        break;
    case 9:
        FormatString = Line;
        break;
    default:
        ReadRVFExtraProperty(Line);
    }
    return true;
}

// ---------------------------------------------------------------- notes

void TCustomRVNoteItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int, int AParaNo,
                                    const AnsiString& Name, bool ForceContinue) {
    bool binary = RVData->GetRVFOptions() & rvfoSaveBinary;
    // Seven fixed lines and the body make 8. The properties stand between them, so the body is
    // always the last line.
    WriteRVFHeader(Stream, RVData, AParaNo, ForceContinue, GetRVFExtraPropertyCount() + 8, binary ? 2 : 0);
    WriteRvfLine(Stream, Text);
    WriteRvfLine(Stream, IntToStr(TextStyleNo));
    WriteRvfLine(Stream, IntToStr(MinWidth()));
    WriteRvfLine(Stream, IntToStr(Alignment));
    WriteRvfLine(Stream, Reset ? "1" : "0");
    WriteRvfLine(Stream, IntToStr(StartFrom));
    WriteRvfLine(Stream, Name);
    SaveRVFExtraProperties(Stream);
    if (binary) {
        // The body is written straight into the stream and its length patched afterwards, so it
        // needs no copy in memory.
        int64_t start = BeginRvfBinaryLine(Stream);
        if (!Document->SaveRvfEx(Stream, rvfssDocument, nullptr, clNone)) throw EZoroZudoError(errRVFDocProp);
        EndRvfBinaryLine(Stream, start);
    } else {
        // The body in the binary form, hexed once here: hexed at every
        // level, notes in notes would double a level.
        TRVMemoryStream memory;
        // For 1000 bytes of text three notes deep, hexadecimal at each level would give 8000
        // digits; hexed once they take 2000.
        const TRVFOptions options = Document->GetRVFOptions();
        Document->SetRVFOptions(TRVFOptions(options | rvfoSaveBinary));
        {
            // The guard gives the document its options back when the block ends, also when saving
            // throws.
            TScopeGuard restore([&] { Document->SetRVFOptions(options); });
            if (!Document->SaveRvfEx(memory, rvfssDocument, nullptr, clNone))
                throw EZoroZudoError(errRVFDocProp);
        }
        WriteRvfLine(Stream, StringToHex(std::string_view(reinterpret_cast<const char*>(memory.Memory()),
                                                          std::size_t(memory.Size()))));
    }
}

bool TCustomRVNoteItemInfo::ReadRVFLine(const AnsiString& Line, TRVFReader& Reader, int SaveType, int LineNo,
                                        int LineCount, AnsiString& Name, bool& NextLineBinary) {
    if (LineNo == LineCount - 1 && LineNo >= 7) {
        AnsiString decoded;
        std::string_view bytes;
        if (!PayloadBytes(Line, SaveType, decoded, bytes)) return false;
        // Emptied first, so that what the note held before does not mix with the loaded body.
        Document->Clear();
        // The bytes may point into decoded, which lives until this call returns. A failure inside
        // the body fails the note.
        return Reader.ReadSubDocument(bytes, *Document);
    }
    switch (LineNo) {
    case 0:
        Text = Line;
        break;
    case 1:
        TextStyleNo = StrToInt(Line);
        break;
    case 2:
        SetMinWidth(StrToInt(Line));
        break;
    case 3:
        SetAlignment(uint8_t(StrToInt(Line)));
        break;
    case 4:
        Reset = Line != "0";
        break;
    case 5:
        StartFrom = StrToInt(Line);
        break;
    case 6:
        Name = Line;
        SetOwnerRVData(&Reader.Data());
        break;
    default:
        ReadRVFExtraProperty(Line);
    }
    if (SaveType == 2 && LineNo == LineCount - 2) NextLineBinary = true;
    return true;
}

void TRVNoteReferenceItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int, int AParaNo,
                                       const AnsiString& Name, bool ForceContinue) {
    // Five fixed lines, cases 0 to 4 of ReadRVFLine, then the properties. A reference has no body
    // of its own.
    WriteRVFHeader(Stream, RVData, AParaNo, ForceContinue, GetRVFExtraPropertyCount() + 5, 0);
    WriteRvfLine(Stream, Text);
    WriteRvfLine(Stream, IntToStr(TextStyleNo));
    WriteRvfLine(Stream, IntToStr(MinWidth()));
    WriteRvfLine(Stream, IntToStr(Alignment));
    WriteRvfLine(Stream, Name);
    SaveRVFExtraProperties(Stream);
}

bool TRVNoteReferenceItemInfo::ReadRVFLine(const AnsiString& Line, TRVFReader& Reader, int, int LineNo, int,
                                           AnsiString& Name, bool&) {
    switch (LineNo) {
    case 0:
        Text = Line;
        break;
    case 1:
        TextStyleNo = StrToInt(Line);
        break;
    case 2:
        SetMinWidth(StrToInt(Line));
        break;
    case 3:
        SetAlignment(uint8_t(StrToInt(Line)));
        break;
    case 4:
        Name = Line;
        SetOwnerRVData(&Reader.Data());
        Text = Reader.Data().GetNoteText();
        break;
    default:
        ReadRVFExtraProperty(Line);
    }
    return true;
}

// ---------------------------------------------------------------- image-list items

AnsiString TRVBulletItemInfo::GetRVFHeaderExtra() const {
    // The list is named by its Tag number, with 0 for no list. The reader's owner turns that
    // number back into a list.
    return Format("%d %d", {int(ImageList ? ImageList->Tag : 0), ImageIndex});
}

// Index is changed in place. With a list of 5 images 4 passes, while 5 gives a warning and then
// either becomes 0, if the option allows it, or fails the item.
bool TRVBulletItemInfo::CheckRVFImageIndex(int32_t& Index, TRVFReader& Reader) const {
    // Without the toolkit's lists nothing can be counted.
    if (!ImageList || !RVImageLists || Index < RVImageLists->Count(ImageList)) return true;
    Reader.AddWarning(rvfwInvalidImageIndex);
    if (!(Reader.Options() & rvfoConvLargeImageIdxToZero)) return false;
    Index = 0;
    return true;
}

bool TRVBulletItemInfo::ReadRVFHeaderExtra(std::string_view Rest, TRVFReader& Reader) {
    int tag = 0, index = 0;
    if (!ReadInts(Rest, {&tag, &index})) return false;
    ImageList = Reader.Data().DoRVFImageListNeeded(tag);
    ImageIndex = index;
    // Must come after ImageList is set, since the check counts that list's images. If the owner
    // gave no list, the index stays as read.
    return CheckRVFImageIndex(ImageIndex, Reader);
}

int TRVBulletItemInfo::GetRVFExtraPropertyCount() const {
    return TRVRectItemInfo::GetRVFExtraPropertyCount() + NoHtmlSize + !Alt.empty();
}

void TRVBulletItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
    TRVRectItemInfo::SaveRVFExtraProperties(Stream);
    if (NoHtmlSize) WriteIntProperty(Stream, rvepNoHtmlSize, 1);
    if (!Alt.empty()) WriteStrProperty(Stream, rvespAlt, Alt);
}

void TRVBulletItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int, int AParaNo,
                                const AnsiString& Name, bool ForceContinue) {
    WriteRVFHeader(Stream, RVData, AParaNo, ForceContinue, GetRVFExtraPropertyCount() + 1, 0);
    WriteRvfLine(Stream, Name);
    SaveRVFExtraProperties(Stream);
}

bool TRVBulletItemInfo::ReadRVFLine(const AnsiString& Line, TRVFReader&, int, int LineNo, int,
                                    AnsiString& Name, bool&) {
    if (LineNo == 0)
        Name = Line;
    else
        ReadRVFExtraProperty(Line);
    return true;
}

AnsiString TRVHotspotItemInfo::GetRVFHeaderExtra() const {
    // Adds a third number behind the bullet's two, where the bullet's own reader ignores it.
    return TRVBulletItemInfo::GetRVFHeaderExtra() + " " + IntToStr(HotImageIndex);
}

bool TRVHotspotItemInfo::ReadRVFHeaderExtra(std::string_view Rest, TRVFReader& Reader) {
    if (!TRVBulletItemInfo::ReadRVFHeaderExtra(Rest, Reader)) return false;
    // The hot index follows the two numbers of the bullet; without it the
    // hotspot shows one image.
    std::size_t pos = 0;
    // Finds the start of the third number: in "3 1 2" pos goes to 2 and then to 4, leaving "2".
    // With fewer blanks it ends as npos and the rest counts as empty.
    for (int skip = 0; skip < 2; ++skip) {
        pos = Rest.find(' ', pos);
        if (pos == std::string_view::npos) break;
        ++pos;
    }
    std::string_view hot = pos == std::string_view::npos ? std::string_view() : Rest.substr(pos);
    if (IsBlank(hot)) {
        // ImageIndex has passed the bullet's check by now, so it can be taken over without
        // another.
        HotImageIndex = ImageIndex;
        return true;
    }
    int index = 0;
    if (!ReadInts(hot, {&index})) return false;
    HotImageIndex = index;
    return CheckRVFImageIndex(HotImageIndex, Reader);
}

// ---------------------------------------------------------------- hosted controls

int TRVControlItemInfo::GetRVFExtraPropertyCount() const {
    // Here Resizable is counted when set and Visible when not. Pictures do the opposite with
    // Resizable and write it only when it is off.
    return TRVRectItemInfo::GetRVFExtraPropertyCount() + (MinHeightOnPage > 0) + Resizable + !Visible;
}

void TRVControlItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
    TRVRectItemInfo::SaveRVFExtraProperties(Stream);
    if (MinHeightOnPage > 0) WriteIntProperty(Stream, rvepMinHeightOnPage, MinHeightOnPage);
    if (Resizable) WriteIntProperty(Stream, rvepResizable, 1);
    if (!Visible) WriteIntProperty(Stream, rvepVisible, 0);
}

void TRVControlItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int ItemNo, int AParaNo,
                                 const AnsiString& Name, bool ForceContinue) {
    TRVFOptions options = RVData->GetRVFOptions();
    bool body = (options & rvfoSaveControlsBody) && Control;
    bool binary = options & rvfoSaveBinary;
    // Streamed first: a control the stream cannot make again fails before
    // anything of the record is written. The owner may ready the control.
    std::string bytes;
    if (body) {
        RVData->NotifyControlAction(RVData, rvcaBeforeRVFSave, this, ItemNo);
        // The after-notice comes from a guard, so the owner gets it also when streaming the
        // control throws.
        TScopeGuard after([&] { RVData->NotifyControlAction(RVData, rvcaAfterRVFSave, this, ItemNo); });
        bytes = WriteComponent(Control.get());
    }
    // Counted as for pictures: name, class and data with a body, the name alone without.
    WriteRVFHeader(Stream, RVData, AParaNo, ForceContinue, GetRVFExtraPropertyCount() + (body ? 3 : 1),
                   body ? (binary ? 2 : 0) : 1);
    WriteRvfLine(Stream, Name);
    if (body) WriteRvfLine(Stream, GetClassInfo(Control.get())->Name);
    SaveRVFExtraProperties(Stream);
    if (!body) return;
    if (binary) {
        int64_t start = BeginRvfBinaryLine(Stream);
        Stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        EndRvfBinaryLine(Stream, start);
    } else {
        WriteRvfLine(Stream, StringToHex(bytes));
    }
}

bool TRVControlItemInfo::ReadRVFLine(const AnsiString& Line, TRVFReader& Reader, int SaveType, int LineNo,
                                     int LineCount, AnsiString& Name, bool& NextLineBinary) {
    if (LineNo == 0) {
        Name = Line;
        if (SaveType == 1) {
            // Stored by name only: the owner supplies the control.
            Control = Reader.Data().DoRVFControlNeeded(Name, Tag);
            // Hidden before it gets its parent, so that joining the parent does not bring it into
            // view. Without RVControls neither step is done.
            if (Control && RVControls) {
                RVControls->SetVisible(Control.get(), false);
                RVControls->SetParent(Control.get(), Reader.Data().GetParentControl());
            }
        }
        return true;
    }
    if (SaveType == 1) {
        // With no body there is no class line and no payload: all lines after the name are
        // properties.
        ReadRVFExtraProperty(Line);
        return true;
    }
    if (LineNo == 1) {
        // The class is looked up now; the control itself is made from the body.
        ControlClassKnown = FindComponentClass(Line) != nullptr;
    } else if (LineNo == LineCount - 1) {
        if (ControlClassKnown) {
            AnsiString decoded;
            std::string_view bytes;
            if (!PayloadBytes(Line, SaveType, decoded, bytes)) return false;
            try {
                // The parent becomes the owner only if it is a TComponent; otherwise the cast
                // passes null.
                Control = ReadComponent(bytes, dynamic_cast<TComponent*>(Reader.Data().GetParentControl()));
            } catch (const Exception&) {
                return false;
            }
            if (RVControls) RVControls->SetVisible(Control.get(), false);
        }
        if (!Control) {
            Reader.AddWarning(rvfwUnknownControlClass);
            // The option decides whether reading goes on with an item that has no control.
            return (Reader.Options() & rvfoIgnoreUnknownCtrls) != 0;
        }
        return true;
    } else {
        ReadRVFExtraProperty(Line);
    }
    // Set one line ahead, on the last property or, without properties, on the class line.
    if (SaveType == 2 && LineNo == LineCount - 2) NextLineBinary = true;
    return true;
}
