// The plain-text writer: a document or its selection as ANSI or UTF-16
// text, paragraphs and line breaks as line ends, other items in their own
// plain-text form; and that form for list markers, labels and hosted
// controls.
#include "richtext/engine/formats/text/RVTextWriter.h"

#include "richtext/engine/document/CRVData.h"
#include "richtext/engine/formats/RVSaveFile.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/style/RVStyle.h"

// Writes the items of a document or its selection to a stream as plain text. SaveTextStream picks
// the range and places the line ends, while TTextWriter writes one item at a time and brings it to
// the target encoding. UTF-16 text travels as raw bytes inside an AnsiString, so a piece must not
// be converted twice. The AsText methods at the end supply the text of items that are not text.
// This global flag is read at each item, so it affects whatever save is running.
bool RVTextPageBreaksAsFormFeed = false;

namespace {

// Lives for one save and holds references to the document and the stream, which must outlast it.
class TTextWriter {
public:
    TTextWriter(TCustomRVData& AData, TStream& AStream, const AnsiString& APath, int ALineWidth,
                bool ATextOnly, bool AUnicode)
        : Data(AData), Stream(AStream), Path(APath), LineWidth(ALineWidth), TextOnly(ATextOnly),
          Unicode(AUnicode) {}

    void WriteLineEnd(bool FormFeed) {
        // The UTF-16 forms contain zero bytes, so their lengths are given: 2 bytes for the form
        // feed, 4 for CR LF. A bare literal would end at the first zero.
        if (Unicode)
            WriteText(Stream, FormFeed ? std::string_view("\x0C\0", 2) : std::string_view("\r\0\n\0", 4));
        else
            WriteText(Stream, FormFeed ? "\x0C" : "\r\n");
    }

    void WriteTextItem(int ItemNo, int From, int Count) {
        TCustomRVItemInfo& item = Data.LiveItem(ItemNo);
        AnsiString text = ItemTextCopy(Data.GetItemText(ItemNo), From, Count, item.ItemOptions);
        // On true the text goes out without conversion, so a handler that replaces it has to
        // deliver the encoding that Unicode names.
        if (Data.DoSaveItemToFile(Path, &Data, ItemNo, rvsfText, Unicode, text)) {
            WriteText(Stream, text);
            return;
        }
        // Converts only when storage and target differ: to UTF-16 by the code page of the item's
        // own style, to ANSI by the document's default one.
        if (Unicode && !item.IsUnicode())
            text = AnsiToRawUnicode(unsigned(Data.GetStyleCodePage(Data.GetActualStyle(item))), text);
        else if (!Unicode && item.IsUnicode())
            text = RawUnicodeToAnsi(unsigned(Data.GetDefCodePage()), text);
        WriteText(Stream, text);
    }

    void WriteNonTextItem(int ItemNo) {
        TCustomRVItemInfo& item = Data.LiveItem(ItemNo);
        // Comes before the handler, which is therefore not asked about items that text-only output
        // leaves out.
        if (TextOnly && !item.GetBoolValue(iqInTextOnlyOutput)) return;
        AnsiString text;
        if (Data.DoSaveItemToFile(Path, &Data, ItemNo, rvsfText, Unicode, text)) {
            WriteText(Stream, text);
            return;
        }
        // Such an item delivers UTF-16 itself. Converting it again would turn the bytes 41 00 into
        // 41 00 00 00.
        bool inEncoding = Unicode && item.GetBoolValue(iqTextInOutputEncoding);
        text = item.AsText(LineWidth, &Data, Data.GetItemText(ItemNo), Path, TextOnly, inEncoding);
        if (Unicode && !inEncoding) text = AnsiToRawUnicode(unsigned(Data.GetDefCodePage()), text);
        WriteText(Stream, text);
    }

    void WriteItem(int ItemNo, int From, int To) {
        // Text items take a count, not an end offset. Another item is written whole or not at all:
        // a range of 1 to 1 lies behind it and writes nothing.
        if (Data.LiveItem(ItemNo).StyleNo >= 0)
            WriteTextItem(ItemNo, From, To - From);
        else if (From < To)
            WriteNonTextItem(ItemNo);
    }

private:
    TCustomRVData& Data;
    TStream& Stream;
    AnsiString Path;
    int LineWidth;
    bool TextOnly;
    bool Unicode;
};

} // namespace

bool TCustomRVData::SaveTextStream(const AnsiString& Path, TStream& Stream, int LineWidth, bool SelectionOnly,
                                   bool TextOnly, bool Unicode, bool UnicodeWriteSignature) {
    try {
        int startNo, startOffs, endNo, endOffs;
        bool partial;
        GetSaveRange(SelectionOnly, startNo, startOffs, endNo, endOffs, partial);
        // An empty range counts as success and writes nothing, not even the signature.
        if (startNo < 0 || endNo < startNo || partial) return true;
        if (Unicode && UnicodeWriteSignature) WriteText(Stream, "\xFF\xFE");
        TTextWriter writer(*this, Stream, Path, LineWidth, TextOnly, Unicode);
        if (SelectionOnly) {
            // A selection that starts inside a list item's first line leaves the marker outside
            // its range, so the marker is written first.
            int lineStart = GetFirstLineItem(startNo);
            if (lineStart != startNo && LiveItem(lineStart).StyleNo == rvsListMarker)
                writer.WriteItem(lineStart, 0, 1);
        }
        // Both offsets fall in one item here; the general path below would write it to its end and
        // ignore endOffs.
        if (startNo == endNo) {
            writer.WriteItem(startNo, startOffs, endOffs);
            return true;
        }
        writer.WriteItem(startNo, startOffs, ItemEndOffset(startNo));
        // Line ends go before an item that starts a line, so none follows the last. A form feed
        // replaces the line end instead of joining it.
        for (int i = startNo + 1; i <= endNo; ++i) {
            TCustomRVItemInfo& item = LiveItem(i);
            if (RVTextPageBreaksAsFormFeed && item.GetPageBreakBefore())
                writer.WriteLineEnd(true);
            else if (!item.GetContinuesParagraph())
                writer.WriteLineEnd(false);
            writer.WriteItem(i, ItemStartOffset(i), i == endNo ? endOffs : ItemEndOffset(i));
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool TCustomRVData::SaveTextFile(const AnsiString& FileName, int LineWidth, bool Unicode) {
    try {
        TRVSaveFileStream file(FileName);
        if (!SaveTextStream(ExtractFilePath(FileName), file, LineWidth, false, false, Unicode, Unicode))
            return false;
        // Reached only after a complete save; a false result and an exception both leave without
        // it.
        file.Commit();
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- items as plain text

AnsiString TRVMarkerItemInfo::AsText(int, TCustomRVData* RVData, const AnsiString&, const AnsiString&, bool,
                                     bool Unicode) const {
    TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
    TRVListLevel* level = style ? GetLevelInfo(style) : nullptr;
    if (!level) return AnsiString();
    auto out = [&](const AnsiString& Ansi) { return Unicode ? AnsiToRawUnicode(0, Ansi) : Ansi; };
    // A level that RTF gave nothing after its marker puts no blank before
    // the text: a heading whose numbering is off starts the line.
    const AnsiString after = level->MarkerFollow == rvmfNothing ? "" : " ";
    // Picture and image markers have no text, so a star stands in, with its blank whatever
    // MarkerFollow says.
    switch (level->ListType) {
    case rvlstPicture:
    case rvlstImageList:
    case rvlstImageListCounter:
        return out("* ");
    case rvlstUnicodeBullet: {
        WideString text = level->FormatStringW + (after.empty() ? u"" : u" ");
        if (Unicode) return WideToRawUnicode(text);
        // A character the code page lacks shows as "*", not as "?".
        AnsiString ansi;
        // Converted one by one to tell a real question mark, which stays, from a failed
        // conversion, which becomes a star.
        for (char16_t c : text) {
            AnsiString one = RawUnicodeToAnsi(0, WideToRawUnicode(std::u16string_view(&c, 1)));
            ansi += c != u'?' && one == "?" ? AnsiString("*") : one;
        }
        return ansi;
    }
    default:
        break;
    }
    AnsiString text = DisplayString;
    if (SameText(level->Font().Name(), "Symbol")) {
        // The casts matter: where char is signed, 0xB7 would be negative and fail these
        // comparisons.
        for (char& c : text)
            if ((uint8_t(c) >= 0xA7 && uint8_t(c) <= 0xAA) || uint8_t(c) == 0xB7 || uint8_t(c) == 0xD7 ||
                uint8_t(c) == 0xE0)
                c = '*';
        static const std::pair<char, const char*> arrows[] = {
            {'\xDB', "<=>"}, {'\xDC', "<="}, {'\xDE', "=>"}, {'\xAB', "<->"}, {'\xAC', "<-"}, {'\xAE', "->"}};
        // Replacements are longer than one character, so the string is rebuilt. They are plain
        // ASCII, so a later pass cannot match them.
        for (auto [from, to] : arrows) {
            AnsiString replaced;
            for (char c : text)
                replaced += c == from ? AnsiString(to) : AnsiString(1, c);
            text = replaced;
        }
    }
    return out(text + after);
}

AnsiString TRVLabelItemInfo::AsText(int, TCustomRVData*, const AnsiString&, const AnsiString&, bool,
                                    bool) const {
    return Text;
}

AnsiString TRVControlItemInfo::AsText(int, TCustomRVData* RVData, const AnsiString&, const AnsiString& Path,
                                      bool, bool) const {
    AnsiString text;
    // Text left behind by a handler that returned false is discarded.
    if (RVData && !RVData->DoSaveComponentToFile(Path, Control.get(), rvsfText, text)) text.clear();
    return text;
}
