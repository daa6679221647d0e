// What the RTF reader's tests share: the reader's events logged as lines of
// text, documents read from RTF and summed up as text, RTF written in
// UTF-8 for readability, numbers for random documents, and the widths of
// the tables LibreOffice writes in a flat document.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/import/rtf/RVRTFImport.h"

// Numbers for random documents from a fixed seed, the same with every
// standard library.
class TSeries {
public:
    explicit TSeries(uint64_t Seed) : FState(Seed) {}
    // From 0 to Count - 1.
    int Below(int Count) {
        FState = FState * 6364136223846793005u + 1442695040888963407u;
        return int((FState >> 33) % uint64_t(Count));
    }
    bool Chance(int Percent) { return Below(100) < Percent; }

private:
    uint64_t FState;
};

inline std::unique_ptr<TRVMemoryStream> StreamOf(const std::string& Bytes) {
    auto stream = std::make_unique<TRVMemoryStream>();
    stream->WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    stream->SetPosition(0);
    return stream;
}

inline const char* PositionName(TRVRTFPosition P) {
    return P == rtf_ts_NewPara ? "p" : P == rtf_ts_NewLine ? "l" : "c";
}

// The reader's events, one line each: "p:text" for text at a new
// paragraph ("l" a new line, "c" continuing), "u:" for Unicode text (as
// UTF-8), and names for the rest.
struct TReaderLog {
    TRVRTFErrorCode Result = rtf_ec_OK;
    std::vector<std::string> Events;
};

// Installs handlers that log into Log; Unicode asks for Unicode text.
inline void LogEvents(TRVRTFReader& Reader, TReaderLog& Log, bool Unicode) {
    Reader.OnNewText = [&Log](TRVRTFReader*, const AnsiString& Text, TRVRTFPosition P) {
        Log.Events.push_back(std::string(PositionName(P)) + ":" + AnsiToUtf8(Text));
    };
    if (Unicode)
        Reader.OnNewUnicodeText = [&Log](TRVRTFReader*, const WideString& Text, TRVRTFPosition P) {
            Log.Events.push_back(std::string("u") + PositionName(P) + ":" + WideToUtf8(Text));
        };
    Reader.OnTable = [&Log](TRVRTFReader*, TRVRTFTableEventKind Kind, bool&) {
        static const char* const names[] = {"table start", "table end", "table forced end", "row end",
                                            "cell end"};
        Log.Events.push_back(names[Kind]);
    };
    Reader.OnNote = [&Log](TRVRTFReader*, TRVRTFNoteEventType What, TRVRTFPosition P) {
        static const char* const names[] = {"note mark", "note start", "endnote", "note end"};
        Log.Events.push_back(std::string(names[What]) + " " + PositionName(P));
    };
    Reader.OnNewSeq = [&Log](TRVRTFReader*, TRVRTFPosition P, const AnsiString& Name, TRVRTFSeqType Type,
                             bool Reset, int Start) {
        Log.Events.push_back("seq " + std::string(PositionName(P)) + " " + Name + " " +
                             std::to_string(int(Type)) + (Reset ? " reset " + std::to_string(Start) : ""));
    };
    Reader.OnBookmarkStart = [&Log](TRVRTFReader*, const AnsiString& Name) {
        Log.Events.push_back("bookmark " + Name);
    };
    Reader.OnRequiredPageBreak = [&Log](TObject*) { Log.Events.push_back("page"); };
}

inline TReaderLog ReadEvents(const std::string& Rtf, bool Unicode = false,
                             const std::function<void(TRVRTFReader&)>& Setup = nullptr) {
    TReaderLog log;
    TRVRTFReader reader(nullptr);
    LogEvents(reader, log, Unicode);
    if (Setup) Setup(reader);
    auto stream = StreamOf(Rtf);
    log.Result = reader.ParseRtfStream(*stream);
    return log;
}

// The text of an item as UTF-8.
inline std::string ItemUtf8(const TCustomRVData& Data, int ItemNo) {
    const TCustomRVItemInfo& item = *Data.GetItem(ItemNo);
    if (item.IsUnicode()) return WideToUtf8(RawUnicodeToWide(Data.GetItemText(ItemNo)));
    return WideToUtf8(RVCodePageToWide(unsigned(Data.GetStyleCodePage(Data.GetItemStyle(ItemNo))),
                                       Data.GetItemText(ItemNo)));
}

// A document as text: paragraphs separated by "|", lines by "/", items of
// a line by "+"; items other than text in brackets.
inline std::string Summary(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (i > 0) out += item.GetContinuesParagraph() ? "+" : item.GetLineBreakBefore() ? "/" : "|";
        if (item.GetPageBreakBefore()) out += "[page]";
        if (item.Checkpoint) out += "[#" + item.Checkpoint->Name + "]";
        if (item.StyleNo >= 0) {
            out += ItemUtf8(Data, i);
        } else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
            out += "[marker " + std::to_string(marker->ListNo) + "." + std::to_string(marker->Level) + " " +
                   AnsiToUtf8(marker->DisplayString) + "]";
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            out += std::string(dynamic_cast<const TRVEndnoteItemInfo*>(note) ? "[endnote " : "[footnote ") +
                   Summary(*note->Document) + "]";
        } else if (dynamic_cast<const TRVNoteReferenceItemInfo*>(&item)) {
            out += "[ref]";
        } else if (auto* seq = dynamic_cast<const TRVSeqItemInfo*>(&item)) {
            out += "[seq " + seq->SeqName + " " + seq->Text + "]";
        } else if (auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&item)) {
            out += "[picture " + std::to_string(picture->Image ? picture->Image->Width() : 0) + "x" +
                   std::to_string(picture->Image ? picture->Image->Height() : 0) + "]";
        } else if (item.StyleNo == rvsTab) {
            out += "[tab]";
        } else {
            out += "[item " + std::to_string(item.StyleNo) + "]";
        }
    }
    return out;
}

// Reads RTF (UTF-8 text outside control words becomes CP1251) with the
// entry point's options, checks the document and gives it back.
inline TRVRTFReadResult ReadChecked(const std::string& Rtf) {
    TRVRTFReadResult result = ReadRtfDocument(Rtf);
    EXPECT_EQ(CheckRTFDocumentInvariants(*result.Document), "") << Rtf;
    return result;
}

inline TRVRTFReadResult ReadChecked(const std::string& Rtf, TRVRTFReaderProperties& Options) {
    TRVRTFReadResult result = ReadRtfDocument(Rtf, Options);
    EXPECT_EQ(CheckRTFDocumentInvariants(*result.Document), "") << Rtf;
    return result;
}

// The text style of item ItemNo of Data.
inline const TFontInfo& TextStyleOf(const TRVRTFDocument& Data, int ItemNo) {
    return *Data.Style->TextStyles()[Data.GetItemStyle(ItemNo)];
}
inline const TParaInfo& ParaStyleOf(const TRVRTFDocument& Data, int ItemNo) {
    return *Data.Style->ParaStyles()[Data.GetItemPara(ItemNo)];
}

// A document's paragraphs and lines as LibreOffice writes them as text: a
// marker's text and a blank before the words; the paragraphs of a table's
// cells, row by row, and each cell of a table read into paragraphs (a tab
// between cells) on a line of its own.
inline std::vector<std::string> ShownLines(const TCustomRVData& Data) {
    std::vector<std::string> lines;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) {
                        const std::vector<std::string> inner = ShownLines(*cell);
                        lines.insert(lines.end(), inner.begin(), inner.end());
                    }
            continue;
        }
        if (lines.empty() || !item.GetContinuesParagraph() || item.StyleNo == rvsTab) lines.emplace_back();
        if (item.StyleNo >= 0)
            lines.back() += ItemUtf8(Data, i);
        else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item);
                 marker && !marker->DisplayString.empty())
            lines.back() += AnsiToUtf8(marker->DisplayString) + " ";
    }
    return lines;
}

// The lines of a text file LibreOffice wrote ("txt:Text (encoded):UTF8"),
// empty ones kept, without its byte-order mark and the blanks it indents
// list paragraphs by.
inline std::vector<std::string> OfficeLines(std::string Text) {
    if (Text.rfind("\xEF\xBB\xBF", 0) == 0) Text.erase(0, 3);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < Text.size()) {
        std::size_t end = Text.find('\n', at);
        if (end == std::string::npos) end = Text.size();
        std::string line = Text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The widths of the tables of a flat document LibreOffice wrote, in
// pixels at 96 dpi, in order; tables nested in a cell left out.
inline std::vector<double> OfficeTableWidths(const std::string& Fodt) {
    static const std::regex styleWidth(
        R"re(<style:style style:name="([^"]+)" style:family="table">\s*<style:table-properties style:width="([0-9.]+)(in|cm|mm|pt)")re");
    static const std::regex tableTag(
        R"re(<(/?)table:table(?: table:name="[^"]*")?(?: table:style-name="([^"]*)")?[ >/])re");
    std::map<std::string, double> styles;
    for (auto it = std::sregex_iterator(Fodt.begin(), Fodt.end(), styleWidth); it != std::sregex_iterator();
         ++it) {
        const std::string unit = (*it)[3];
        const double perUnit = unit == "in"   ? 96
                               : unit == "cm" ? 96 / 2.54
                               : unit == "mm" ? 96 / 25.4
                                              : 96 / 72.0;
        styles[(*it)[1]] = std::stod((*it)[2]) * perUnit;
    }
    std::vector<double> widths;
    int depth = 0;
    for (auto it = std::sregex_iterator(Fodt.begin(), Fodt.end(), tableTag); it != std::sregex_iterator();
         ++it) {
        if ((*it)[1].matched && (*it)[1].length() > 0) {
            --depth;
        } else if (depth++ == 0) {
            const auto style = styles.find((*it)[2]);
            widths.push_back(style == styles.end() ? -1 : style->second);
        }
    }
    return widths;
}
