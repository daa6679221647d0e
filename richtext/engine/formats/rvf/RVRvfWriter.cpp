// The RVF writer of a document: the version record, style, layout,
// property and parameter blocks, text items joined into records of one
// style, checkpoints and the items' own records; the document's RVF
// settings and its file, stream and sub-document entry points.
#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StringLists.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/formats/RVSaveFile.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/formats/rvf/RVRvfStyles.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/style/RVStyleTemplates.h"

// ---------------------------------------------------------------- settings

TRVFOptions TCustomRVData::GetRVFOptions() const {
    // Settings live in the root data only: a nested document passes the call on, and the data that
    // is its own root answers from its field.
    TCustomRVData* root = GetRootData();
    return root != this ? root->GetRVFOptions() : FRVFOptions;
}

void TCustomRVData::SetRVFOptions(TRVFOptions Value) {
    // Writes where GetRVFOptions reads. Storing into the nested document's own field would have no
    // effect on what the getter returns.
    TCustomRVData* root = GetRootData();
    if (root != this)
        root->SetRVFOptions(Value);
    else
        FRVFOptions = Value;
}

TRVFReaderStyleMode TCustomRVData::GetRVFTextStylesReadMode() const {
    // Passed on to the root like the options, but the root answers with a fixed mode instead of a
    // stored one.
    TCustomRVData* root = GetRootData();
    return root != this ? root->GetRVFTextStylesReadMode() : rvf_sInsertMerge;
}

TRVFReaderStyleMode TCustomRVData::GetRVFParaStylesReadMode() const {
    TCustomRVData* root = GetRootData();
    return root != this ? root->GetRVFParaStylesReadMode() : rvf_sInsertMerge;
}

TRVFWarnings TCustomRVData::GetRVFWarnings() const {
    TCustomRVData* root = GetRootData();
    return root != this ? root->GetRVFWarnings() : FRVFWarnings;
}

void TCustomRVData::SetRVFWarnings(TRVFWarnings Value) {
    // Follows the same path as the getter, so warnings set while working on a nested document are
    // seen from the root.
    TCustomRVData* root = GetRootData();
    if (root != this)
        root->SetRVFWarnings(Value);
    else
        FRVFWarnings = Value;
}

namespace {

// Written as the last field of an rvsDocProperty record, telling which kind of block the lines
// after it hold.
constexpr int DocBlockTextStyles = 1, DocBlockParaStyles = 2, DocBlockLayout = 3, DocBlockListStyles = 4,
              DocBlockProperties = 5, DocBlockParameters = 7, DocBlockStyleTemplates = 8;

// A text run of one style and paragraph, written as one record.
struct TTextGroup {
    // The group covers items First to First + Count - 1 without gaps. WriteGroup relies on that
    // when it walks them by index.
    int First = -1;
    int Count = 0;
    // Is -1 when the first item continues a paragraph, so that the record does not start a new
    // one.
    int ParaNo = 0;
    // One value for the whole group, since the record's header states the save type once for all
    // its lines.
    bool Hex = false;
    bool Open() const { return Count > 0; }
};

class TRvfDocWriter {
public:
    // Options and tag form are read once, so one save uses the same settings from its first record
    // to its last.
    TRvfDocWriter(TCustomRVData& AData, TStream& AStream)
        : Data(AData), Stream(AStream), Options(AData.GetRVFOptions()), StringTags(AData.TagsArePChars()) {}

    // Must run before WriteItems: it writes the version record that opens the output and the
    // styles that the item records refer to.
    void WriteBlocks(TRVFSaveScope Scope, TRVLayoutInfo* Layout, TRVBackground* Background, TColor Color);
    void WriteItems(TRVFSaveScope Scope);

private:
    bool Binary() const { return Options & rvfoSaveBinary; }
    void WriteStyleBlock(int Subtype, TCustomRVInfos& Styles, TRVStyle& Style);
    void WriteStyleBlockPayload(int Subtype, const AnsiString& Payload, TRVStyle& Style);
    void WriteBackground(const TRVBackground& Background, TColor Color);
    void WriteCheckpoint(const TRVCPInfo* CP);
    bool NeedsHex(int ItemNo) const;
    bool CanJoin(const TTextGroup& Group, int ItemNo) const;
    void WriteGroup(TTextGroup& Group);
    void WritePartial(int ItemNo, int FromOffs, int ToOffs, bool ForceParaNo);
    // Brings its own leading space, so that an item without a hint leaves nothing behind at the
    // end of its header.
    AnsiString HintPart(const TCustomRVItemInfo& Item) const {
        return Item.Hint.empty() ? AnsiString() : " " + RvfQuote(Item.Hint);
    }

    TCustomRVData& Data;
    TStream& Stream;
    TRVFOptions Options;
    bool StringTags;
    // Set after a list marker written ahead of a selection: the next item
    // continues its line.
    bool ContinueMarker = false;
};

void TRvfDocWriter::WriteCheckpoint(const TRVCPInfo* CP) {
    // Callers pass an item's checkpoint pointer as it is; null writes nothing.
    if (!CP) return;
    // The second field is the number of lines after the header, here the one with the checkpoint's
    // name.
    WriteRvfLine(Stream, Format("%d %d %d %d %d %s %d %d",
                                {rvsCheckpoint, 1, 0, 0, 0, MakeRvfTagStr(CP->Tag, StringTags),
                                 int(CP->RaiseEvent), int(CP->Persistent)}));
    WriteRvfLine(Stream, CP->Name);
}

void TRvfDocWriter::WriteStyleBlock(int Subtype, TCustomRVInfos& Styles, TRVStyle& Style) {
    WriteStyleBlockPayload(Subtype, SaveRvfStyles(Styles), Style);
}

// Two lines follow the header, the style's name and the payload, hence the 2. The fifth field
// tells the payload's form: 2 for raw bytes, 0 for hexadecimal, where each byte takes two digits.
void TRvfDocWriter::WriteStyleBlockPayload(int Subtype, const AnsiString& Payload, TRVStyle& Style) {
    WriteRvfLine(Stream,
                 Format("%d %d %d %d %d %d %d", {rvsDocProperty, 2, 0, 0, Binary() ? 2 : 0, 0, Subtype}));
    WriteRvfLine(Stream, Style.Name());
    if (Binary())
        WriteRvfBinaryLine(Stream, Payload);
    else
        WriteRvfLine(Stream, StringToHex(Payload));
}

// A background without a picture is its style and colour alone.
void TRvfDocWriter::WriteBackground(const TRVBackground& Background, TColor Color) {
    const TRVGraphic* image = Background.GetImage();
    // Any of the three is enough: no image, an empty one, or a style that shows none. The record
    // then announces 0 lines, as no picture follows.
    if (!image || image->Empty() || Background.Style == bsNoBitmap) {
        WriteRvfLine(Stream, Format("%d %d %d %d %d %d %d %d",
                                    {rvsBack, 0, -1, 0, 0, 0, int(Background.Style), int(Color)}));
        return;
    }
    WriteRvfLine(Stream, Format("%d %d %d %d %d %d %d %d",
                                {rvsBack, 2, 0, 0, Binary() ? 2 : 0, 0, int(Background.Style), int(Color)}));
    TRVStyle* style = Data.GetRVStyle();
    WriteRvfPicture(
        Stream, *image, [&] { return RVInvalidPictureCopy(style); }, Binary(), nullptr);
}

void TRvfDocWriter::WriteBlocks(TRVFSaveScope Scope, TRVLayoutInfo* Layout, TRVBackground* Background,
                                TColor Color) {
    WriteRvfLine(Stream, Format("%d %d %d", {rvsVersionInfo, 1, 3}));
    if (Scope != rvfssSelection && (Options & rvfoSaveBack) && Background)
        WriteBackground(*Background, Color);
    TRVStyle* style = Data.GetRVStyle();
    // A selection gets its style blocks whatever the flag says, still subject to the options
    // below.
    if ((Data.GetFlags() & 0x100) || Scope == rvfssSelection) {
        if ((Options & rvfoSaveTextStyles) && style)
            WriteStyleBlock(DocBlockTextStyles, style->TextStyles(), *style);
        // Paragraph styles, list styles and templates are written only by the root document, while
        // text styles are also written by a nested one.
        if ((Options & rvfoSaveParaStyles) && style && Data.GetRootData() == &Data) {
            WriteStyleBlock(DocBlockParaStyles, style->ParaStyles(), *style);
            WriteStyleBlock(DocBlockListStyles, style->ListStyles(), *style);
            // Styles name their templates by id: the templates go with them.
            if (style->StyleTemplates().Count() > 0)
                WriteStyleBlockPayload(DocBlockStyleTemplates, SaveRvfStyleTemplates(style->StyleTemplates()),
                                       *style);
        }
        if ((Options & rvfoSaveDocProperties) && Scope != rvfssPage) {
            // Properties are taken from the outermost root, not from the document being written,
            // and an empty list writes no record.
            TStringList* props = Data.GetOuterRootData()->GetDocProperties();
            if (props && props->Count() > 0) {
                WriteRvfLine(Stream, Format("%d %d %d %d %d %d %d", {rvsDocProperty, props->Count(), 0, 0, 0,
                                                                     0, DocBlockProperties}));
                for (int i = 0; i < props->Count(); ++i)
                    WriteRvfLine(Stream, EscapeLineBreaks(props->Strings(i)));
            }
            TRVDocParameters* params = Data.GetDocParameters(false);
            // Unlike the properties, this record is written even without parameters, then with a
            // line count of 0.
            WriteRvfLine(Stream, Format("%d %d %d %d %d %d %d",
                                        {rvsDocProperty, params ? params->GetRVFLineCount() : 0, 0, 0, 0, 0,
                                         DocBlockParameters}));
            if (params) params->WriteDocParametersRvf(Stream);
        }
    }
    if (Scope != rvfssSelection && (Options & rvfoSaveLayout) && Layout) {
        // True for any data that is not its own root: a nested document saves its layout without
        // margins.
        bool noMargins = Data.GetRootData() != &Data;
        WriteRvfLine(Stream, Format("%d %d %d %d %d %d %d",
                                    {rvsDocProperty, 2, 0, 0, Binary() ? 2 : 0, 0, DocBlockLayout}));
        // Fills the line that holds the style's name in the style blocks, so this block also has
        // two lines with the payload second.
        WriteRvfLine(Stream, "");
        if (Binary()) {
            // The layout goes straight into the stream and its size is known only afterwards, so
            // the start is kept for EndRvfBinaryLine to complete the line.
            int64_t start = BeginRvfBinaryLine(Stream);
            Layout->SaveToStream(Stream, true, noMargins);
            EndRvfBinaryLine(Stream, start);
        } else {
            WriteRvfLine(Stream, StringToHex(Layout->SaveToBytes(noMargins)));
        }
    }
}

// A Unicode run in the binary form that holds a unit ending its line goes
// as hexadecimal instead.
bool TRvfDocWriter::NeedsHex(int ItemNo) const {
    const TCustomRVItemInfo& item = Data.LiveItem(ItemNo);
    // Text that is not Unicode goes as it is in both forms.
    if (!item.IsUnicode()) return false;
    return !Binary() || RawUnicodeEndsRvfLine(Data.GetItemText(ItemNo));
}

// Every line of a joined record starts a paragraph of its own, so an item continuing a paragraph
// cannot join. Three whole paragraphs of equal style, tag, hint and flags become one record with
// count 3. An item with a checkpoint must open a new record, because the checkpoint is written
// ahead of the header. Only the low four option bits are compared, as only they are written.
bool TRvfDocWriter::CanJoin(const TTextGroup& Group, int ItemNo) const {
    const TCustomRVItemInfo& first = Data.LiveItem(Group.First);
    const TCustomRVItemInfo& item = Data.LiveItem(ItemNo);
    return !item.GetContinuesParagraph() && item.StyleNo >= 0 && item.StyleNo == first.StyleNo &&
           item.ParaNo == Group.ParaNo && (item.ItemOptions & 0x0F) == (first.ItemOptions & 0x0F) &&
           TagsAreEqual(item.Tag, first.Tag) && item.Hint == first.Hint && !item.Checkpoint &&
           NeedsHex(ItemNo) == Group.Hex;
}

void TRvfDocWriter::WriteGroup(TTextGroup& Group) {
    // Lets callers flush before any other record without asking whether a group is open.
    if (!Group.Open()) return;
    const TCustomRVItemInfo& first = Data.LiveItem(Group.First);
    int saveType = Group.Hex ? 3 : 0;
    WriteCheckpoint(first.Checkpoint.get());
    int start = Group.First;
    int count = Group.Count;
    AnsiString tag = MakeRvfTagStr(first.Tag, StringTags);
    // The first item after a marker gets a record of its own: its paragraph is -1, it is flagged
    // as continuing, and its break flags are removed because the marker already began the line.
    // The other items, if any, follow in a normal record with the count reduced by one.
    if (ContinueMarker) {
        ContinueMarker = false;
        int options =
            (first.ItemOptions & 0x0F & ~(ioPageBreakBefore | ioLineBreakBefore)) | ioContinuesParagraph;
        WriteRvfLine(Stream, Format("%s %d %s %d %d %s", {MakeRvfTextStyleStr(Data, first.StyleNo), 1, "-1",
                                                          options, saveType, tag}));
        WriteRvfTextLine(Stream, Data.GetItemText(start), first.IsUnicode(), Group.Hex);
        ++start;
        --count;
    }
    if (count > 0) {
        WriteRvfLine(Stream, Format("%s %d %s %d %d %s%s",
                                    {MakeRvfTextStyleStr(Data, first.StyleNo), count,
                                     MakeRvfParaStyleStr(Data, Group.ParaNo), int(first.ItemOptions & 0x0F),
                                     saveType, tag, HintPart(first)}));
        for (int i = start; i < start + count; ++i)
            WriteRvfTextLine(Stream, Data.GetItemText(i), Data.LiveItem(i).IsUnicode(), Group.Hex);
    }
    // Closes the group, so that a later flush does not write the same items twice.
    Group = TTextGroup();
}

// Writes one item cut at either end as a record of its own. The flush of an open group is left to
// the caller, so that the order of items is kept.
void TRvfDocWriter::WritePartial(int ItemNo, int FromOffs, int ToOffs, bool ForceParaNo) {
    const TCustomRVItemInfo& item = Data.LiveItem(ItemNo);
    bool atStart = FromOffs <= Data.ItemStartOffset(ItemNo);
    int styleNo = item.StyleNo >= 0 ? item.StyleNo : item.GetAssociatedTextStyleNo();
    TRVStyle* style = Data.GetRVStyle();
    // The default style is resolved only to learn whether the text is Unicode; the header still
    // names styleNo as it is. The range check below covers a number that has no text style.
    int actual = styleNo == rvsDefStyle && style ? item.GetActualStyleNo(style) : styleNo;
    bool unicode = style && actual >= 0 && actual < style->TextStyles().Count() &&
                   style->TextStyles().GetItem(actual)->Unicode;
    AnsiString text;
    if (item.StyleNo >= 0)
        text = ItemTextCopy(Data.GetItemText(ItemNo), FromOffs, ToOffs - FromOffs, item.ItemOptions);
    // Looks at the cut text only, so a part can go raw even where the whole item would need
    // hexadecimal.
    bool hex = unicode && (!Binary() || RawUnicodeEndsRvfLine(text));
    // -1 marks text that continues a line. An item of paragraph 2 cut from its middle is written
    // with -1, but with 2 when ForceParaNo is set, as for the first item of a page.
    int paraNo = (atStart && !item.GetContinuesParagraph()) || ForceParaNo ? item.ParaNo : -1;
    // A checkpoint stands before its item, so a part that begins later leaves it out.
    if (atStart) WriteCheckpoint(item.Checkpoint.get());
    // The Unicode flag follows the text style, not the item's own flag, to agree with the form
    // chosen for the text.
    int options = (item.ItemOptions & 0x0F) | (unicode ? ioUnicodeText : 0);
    if (!unicode) options &= ~ioUnicodeText;
    WriteRvfLine(Stream, Format("%s %d %s %d %d %s%s",
                                {MakeRvfTextStyleStr(Data, styleNo), 1, MakeRvfParaStyleStr(Data, paraNo),
                                 options, hex ? 3 : 0, MakeRvfTagStr(item.Tag, StringTags), HintPart(item)}));
    WriteRvfTextLine(Stream, text, unicode, hex);
}

void TRvfDocWriter::WriteItems(TRVFSaveScope Scope) {
    int startNo, startOffs, endNo, endOffs;
    bool partial = false;
    Data.GetSaveRange(Scope == rvfssSelection, startNo, startOffs, endNo, endOffs, partial);
    // An empty range writes no items and is not an error.
    if (startNo < 0 || startNo > endNo) return;
    // The selection lies within a single item that writes the selected part itself, so no other
    // item is involved.
    if (partial) {
        TCustomRVItemInfo& item = Data.LiveItem(startNo);
        WriteCheckpoint(item.Checkpoint.get());
        item.SaveRVFSelection(Stream, &Data, startNo, item.ParaNo, Data.GetItemText(startNo));
        return;
    }
    // One text item cut at either end, or at both, needs a single partial record. A fully covered
    // item falls through to the loop.
    if (startNo == endNo && Data.LiveItem(startNo).StyleNo >= 0 &&
        (startOffs > Data.ItemStartOffset(startNo) || endOffs < Data.ItemEndOffset(endNo))) {
        WritePartial(startNo, startOffs, endOffs, Scope == rvfssPage);
        return;
    }
    // A selection inside a list paragraph carries the paragraph's marker.
    if (Scope == rvfssSelection) {
        // Holds only when the range starts after the paragraph's first item. If the marker itself
        // is in the range, the loop writes it like any other item.
        int firstNo = Data.GetFirstParaItem(startNo);
        if (firstNo != startNo && Data.LiveItem(firstNo).StyleNo == rvsListMarker) {
            TCustomRVItemInfo& marker = Data.LiveItem(firstNo);
            WriteCheckpoint(marker.Checkpoint.get());
            marker.SaveRVF(Stream, &Data, firstNo, marker.ParaNo, Data.GetItemText(firstNo), false);
            ContinueMarker = true;
        }
    }
    // Collects neighbouring text items; everything else written in the loop must flush it first,
    // or records would come out of order.
    TTextGroup group;
    for (int i = startNo; i <= endNo; ++i) {
        TCustomRVItemInfo& item = Data.LiveItem(i);
        // A page's first text item always comes here, even when uncut, so that it names its
        // paragraph instead of continuing one from the page before.
        if (i == startNo && item.StyleNo >= 0 &&
            (startOffs > Data.ItemStartOffset(i) || Scope == rvfssPage)) {
            WritePartial(i, startOffs, Data.ItemEndOffset(i), Scope == rvfssPage);
            ContinueMarker = false;
            continue;
        }
        // An item that is not text cannot be cut: if the range starts past its beginning, it is
        // left out whole.
        if (i == startNo && item.StyleNo < 0 && startOffs > Data.ItemStartOffset(i)) continue;
        if (i == endNo && item.StyleNo >= 0 && endOffs < Data.ItemEndOffset(i)) {
            // The group holds earlier items, so it has to be written before the partial last one.
            WriteGroup(group);
            WritePartial(i, Data.ItemStartOffset(i), endOffs, false);
            ContinueMarker = false;
            continue;
        }
        if (group.Open() && CanJoin(group, i)) {
            ++group.Count;
            continue;
        }
        // The item could not join, so the text collected so far goes out before a new group or the
        // item's own record.
        WriteGroup(group);
        // An item continuing a paragraph gets -1, except the first of a page, which has nothing
        // before it to continue.
        int paraNo = item.GetContinuesParagraph() && !(i == startNo && Scope == rvfssPage) ? -1 : item.ParaNo;
        if (item.StyleNo >= 0) {
            group.First = i;
            group.Count = 1;
            group.ParaNo = paraNo;
            group.Hex = NeedsHex(i);
            continue;
        }
        // The range ends in front of this item, so it does not belong to it. The group was flushed
        // just above, so leaving the loop loses no text.
        if (i == endNo && endOffs <= 0) break;
        WriteCheckpoint(item.Checkpoint.get());
        // After a marker the item takes paragraph -1 to stay on the marker's line, and the flag is
        // passed so that the item knows it.
        item.SaveRVF(Stream, &Data, i, ContinueMarker ? -1 : paraNo, Data.GetItemText(i), ContinueMarker);
        ContinueMarker = false;
    }
    // Text at the end of the range is still in the group when the loop ends.
    WriteGroup(group);
    // The pending checkpoint stands after the last item, so it is written only when the range
    // reaches the very end of the document.
    if (endNo == Data.ItemCount() - 1 && endOffs >= Data.ItemEndOffset(endNo))
        WriteCheckpoint(Data.PendingCheckpoint.get());
}

} // namespace

// ---------------------------------------------------------------- entry points

bool TCustomRVData::SaveRvfEx(TStream& Stream, TRVFSaveScope Scope, TRVLayoutInfo* Layout,
                              TRVBackground* Background, TColor Color) {
    // An empty document counts as saved and writes nothing, not even the version record.
    if (ItemCount() == 0) return true;
    try {
        // A selection inside a nested document is saved by that document, through the same method
        // and without layout or background.
        if (Scope == rvfssSelection)
            if (TCustomRVData* sub = GetActiveSubDocument())
                return sub->SaveRvfEx(Stream, rvfssSelection, nullptr, nullptr, clNone);
        TRvfDocWriter writer(*this, Stream);
        writer.WriteBlocks(Scope, Layout, Background, Color);
        writer.WriteItems(Scope);
        return true;
    } catch (const Exception&) {
        // Records written before the failure stay in Stream, so a caller getting false must not
        // use its contents.
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TCustomRVData::SaveRvf(TStream& Stream, bool SelectionOnly, TRVLayoutInfo* Layout,
                            TRVBackground* Background, TColor Color) {
    return SaveRvfEx(Stream, SelectionOnly ? rvfssSelection : rvfssDocument, Layout, Background, Color);
}

bool TCustomRVData::SaveRvfFile(const AnsiString& FileName, bool SelectionOnly, TRVLayoutInfo* Layout,
                                TRVBackground* Background, TColor Color) {
    try {
        // Made in memory: binary lines get their lengths once written.
        TRVMemoryStream rvf;
        // The file is opened only after the RVF is complete in memory, so a document that fails to
        // save never touches it. Commit comes last, when all bytes are written.
        if (!SaveRvf(rvf, SelectionOnly, Layout, Background, Color)) return false;
        TRVSaveFileStream file(FileName);
        file.WriteBuffer(rvf.Memory(), rvf.Size());
        file.Commit();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Turns a false result into an exception, so that EndRvfBinaryLine does not complete a block whose
// document failed.
void TCustomRVData::SaveRvfBlock(TStream& Stream) {
    int64_t start = BeginRvfBinaryLine(Stream);
    if (!SaveRvfEx(Stream, rvfssDocument, nullptr, clNone)) throw EZoroZudoError(errRVFDocProp);
    EndRvfBinaryLine(Stream, start);
}

namespace {

AnsiString ReadRest(TStream& Stream) {
    int64_t size = Stream.Size() - Stream.Position();
    // Clamped at 0, because a position past the end would give a negative size and, once
    // converted, an enormous string.
    AnsiString bytes(std::size_t(std::max<int64_t>(size, 0)), '\0');
    if (size > 0) Stream.ReadBuffer(bytes.data(), size);
    return bytes;
}

} // namespace

bool TCustomRVData::LoadRvf(TStream& Stream, TColor& Color, TRVLayoutInfo* Layout,
                            TRVBackground* Background) {
    // Loads at index 0 as a whole document; the index that comes back is not needed here.
    int index = 0;
    return InsertRvfAt(Stream, index, true, Layout, Background, Color);
}

bool TCustomRVData::InsertRvfAt(TStream& Stream, int& Index, bool WholeDocument, TRVLayoutInfo* Layout,
                                TRVBackground* Background, TColor& Color) {
    AnsiString bytes;
    try {
        // The rest of the stream is read before the document is touched, so a read error returns
        // false with nothing inserted.
        bytes = ReadRest(Stream);
    } catch (const Exception&) {
        return false;
    }
    return RVReadRvf(bytes, *this, Index, WholeDocument, Layout, Color, Background);
}

void TCustomRVData::LoadRvfSubDocument(TStream& Stream) {
    uint8_t size[4];
    Stream.ReadBuffer(size, 4);
    // Built unsigned and widened to 64 bits, so a length with the top bit set stays large and
    // positive and fails the next check instead of passing it as a negative number.
    int64_t length = int64_t(uint32_t(size[0]) | uint32_t(size[1]) << 8 | uint32_t(size[2]) << 16 |
                             uint32_t(size[3]) << 24);
    // Checked against what the stream still holds before the string of that length is allocated.
    if (length > Stream.Size() - Stream.Position()) throw EReadError("Invalid RVF format");
    AnsiString bytes(std::size_t(length), '\0');
    if (length > 0) Stream.ReadBuffer(bytes.data(), length);
    StateBits |= rvdsReadingBlock;
    // Clears the bit on every way out, including the exceptions thrown below; it stays set while
    // the layout is applied.
    TScopeGuard clear([&] { StateBits &= ~TRVDataStates(rvdsReadingBlock); });
    TRVLayoutInfo layout;
    TColor color = clNone;
    int index = 0;
    if (!RVReadRvf(bytes, *this, index, true, &layout, color)) throw EZoroZudoError(errRVFDocProp);
    // Without a layout in the block, the continuation state the data already has is kept.
    if (layout.WasRead) ApplyLayoutContinuation(layout);
}

// Sets or clears each bit explicitly, so nothing of an earlier layout remains. The two ends are
// independent: a part from the middle of a paragraph has both bits set.
void TCustomRVData::ApplyLayoutContinuation(const TRVLayoutInfo& Layout) {
    if (Layout.StartsInsidePara) {
        StateBits |= rvdsContinuesPrevPara;
        ContinuedListNo = Layout.ContinuedListNo;
        ContinuedListLevel = Layout.ContinuedListLevel;
    } else {
        StateBits &= ~TRVDataStates(rvdsContinuesPrevPara);
        // No list continues into this data, so both numbers go back to -1 instead of keeping old
        // ones.
        ContinuedListNo = ContinuedListLevel = -1;
    }
    if (Layout.EndsInsidePara)
        StateBits |= rvdsParaContinuesNext;
    else
        StateBits &= ~TRVDataStates(rvdsParaContinuesNext);
}
