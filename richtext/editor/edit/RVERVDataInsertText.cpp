// Plain text inserted at the caret: cut into pieces at line ends and tabs,
// one text item a piece and one paragraph a line in the current styles,
// recorded as one insertion and joined at both seams; from strings, raw
// UTF-16, streams and files.
#include <algorithm>
#include <fstream>
#include <memory>

#include "platform/rtl/Streams.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/engine/items/RVTextItems.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVFuncs.h"
#include "richtext/engine/text/RVUni.h"

namespace {

bool HasNoTag(const TRVTag& Tag) {
    if (const auto* n = std::get_if<int32_t>(&Tag)) return *n == 0;
    return std::get<AnsiString>(Tag).empty();
}

// The code page of text files written on the console.
constexpr unsigned OemCodePage = 866;
constexpr unsigned ProgramCodePage = 1251;

} // namespace

bool ReadFileToStream(const AnsiString& FileName, TStream& Stream) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return false;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0) Stream.WriteBuffer(buffer, in.gcount());
    }
    if (in.bad()) return false;
    Stream.SetPosition(0);
    return true;
}

void TRVEditRVData::InsertText(const AnsiString& Text, bool InheritTag, bool CaretBefore) {
    InsertTextPieces(Text, false, InheritTag, CaretBefore);
}

void TRVEditRVData::InsertTextW(const AnsiString& Text, bool InheritTag, bool CaretBefore) {
    InsertTextPieces(Text, true, InheritTag, CaretBefore);
}

void TRVEditRVData::InsertTextPieces(const AnsiString& Text, bool Wide, bool InheritTag, bool CaretBefore) {
    // Code units of the text: bytes, or UTF-16 units without a byte order mark.
    std::vector<char16_t> units;
    if (Wide) {
        CheckUnicodeByteLength(Text);
        AnsiString raw = Text;
        auto* buffer = reinterpret_cast<uint8_t*>(raw.data());
        int count = int(raw.size() / 2);
        SkipUnicodeByteOrderMark(buffer, count);
        units.resize(size_t(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            units[size_t(i)] = char16_t(buffer[2 * i] | buffer[2 * i + 1] << 8);
    } else {
        units.reserve(Text.size());
        for (char c : Text)
            units.push_back(char16_t(uint8_t(c)));
    }
    if (units.empty()) {
        InvalidateControl();
        return;
    }
    int firstDraw = 0, lastDraw = -1;
    if (DrawItems.Count() > 0) GetParaBoundsOfDrawItems(CaretDrawItem, CaretDrawItem, lastDraw, firstDraw);
    TRVStyle* style = GetRVStyle();
    const int countBefore = ItemCount();
    const bool tabsAsItems = style && style->SpacesInTab < 1;
    const int spaces = style && style->SpacesInTab > 0 ? style->SpacesInTab : 8;
    const bool pageBreaksAllowed = AllowsPageBreaks();
    const int resolved = GetResolvedCurTextStyle();
    const bool unicodeStyle = style && resolved >= 0 && resolved < style->TextStyles().Count() &&
                              style->TextStyles().GetItem(resolved)->Unicode;
    const unsigned codePage = unsigned(GetStyleCodePage(resolved));

    bool first = true, newLine = false, lineBreak = false, pageBreak = false, fullReformat = false;
    // Separators of the W form: whether the last one made a line break.
    bool lastWasLineBreak = false;
    int f = -1, l = -1, marker = -1;
    char16_t pairChar = 0;
    AnsiString splitText;

    auto place = [&](std::unique_ptr<TCustomRVItemInfo> Item, AnsiString& ItemText) {
        // Only a paragraph's first item may carry the break: after a line
        // break it is dropped, in a list item the marker's copy takes it.
        const bool breakHere = pageBreak;
        pageBreak = false;
        if (first) {
            int listNo, newCount, itemNo;
            bool full = false;
            std::unique_ptr<TCustomRVItemInfo> item = std::move(Item);
            if (!PlaceItemAtCaret(item, ItemText, listNo, full, newCount, itemNo, false, InheritTag,
                                  splitText) ||
                itemNo < 0) {
                BeepRefusal();
                return false;
            }
            fullReformat = fullReformat || full;
            f = l = itemNo;
            int paraFirst = GetFirstParaItem(itemNo);
            marker = LiveItem(paraFirst).StyleNo == rvsListMarker ? paraFirst : -1;
            first = false;
        } else {
            int at = l + 1;
            Item->SetContinuesParagraph(false);
            Item->SetLineBreakBefore(false);
            if (newLine && marker >= 0) {
                bool full = false;
                InsertListMarkerCopy(marker, at, false, full);
                fullReformat = fullReformat || full;
                if (breakHere) GetItem(at)->SetPageBreakBefore(true);
                marker = at;
                ++at;
                Item->SetContinuesParagraph(true);
                Item->ParaNo = LiveItem(at - 1).ParaNo;
            } else if (newLine) {
                Item->ParaNo = CurrentParaStyle;
                Item->SetPageBreakBefore(breakHere);
            } else {
                if (lineBreak)
                    Item->SetLineBreakBefore(true);
                else
                    Item->SetContinuesParagraph(true);
                Item->ParaNo = LiveItem(at - 1).ParaNo;
            }
            if (InheritTag && HasNoTag(Item->Tag)) Item->Tag = DuplicateTag(CaretTag);
            TCustomRVItemInfo* item = Item.get();
            item->Inserting(this, ItemText, false);
            ItemList->InsertObject(at, ItemText, std::move(Item));
            item->Inserted(this, at);
            l = at;
        }
        newLine = false;
        lineBreak = false;
        return true;
    };
    auto insertPiece = [&](size_t From, size_t To) {
        AnsiString text;
        if (Wide) {
            text.reserve((To - From) * 2);
            for (size_t i = From; i < To; ++i) {
                text += char(units[i] & 0xFF);
                text += char(units[i] >> 8);
            }
            if (!tabsAsItems) text = ExpandTabsW(text, spaces);
            if (!unicodeStyle) text = RawUnicodeToAnsi(codePage, text);
        } else {
            text.reserve(To - From);
            for (size_t i = From; i < To; ++i)
                text += char(units[i]);
            if (!tabsAsItems) text = ExpandTabs(text, spaces);
            if (unicodeStyle) text = AnsiToRawUnicode(codePage, text);
        }
        std::unique_ptr<TCustomRVItemInfo> item =
            CreateTextItem(0, CurrentParaStyle, false, false, CurrentTextStyle);
        return place(std::move(item), text);
    };
    auto insertTab = [&] {
        auto tab = std::make_unique<TRVTabItemInfo>(this);
        tab->StyleNo = rvsTab;
        tab->TextStyleNo = CurrentTextStyle;
        tab->ParaNo = CurrentParaStyle;
        AnsiString text;
        return place(std::move(tab), text);
    };

    size_t pieceStart = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t ch = units[i];
        if (pairChar && ch == pairChar) {
            pairChar = 0;
            pieceStart = i + 1;
            continue;
        }
        pairChar = 0;
        bool paraEnd = ch == 10 || ch == 12 || ch == 13 || (Wide && ch == 0x2029);
        bool lineEnd = Wide && (ch == 11 || ch == 0x2028);
        bool tab = ch == 9 && tabsAsItems;
        if (!paraEnd && !lineEnd && !tab) continue;
        if (!insertPiece(pieceStart, i)) return;
        pieceStart = i + 1;
        if (ch == 10 || ch == 13) {
            newLine = true;
            pairChar = ch == 10 ? 13 : 10;
            lastWasLineBreak = false;
        } else if (ch == 12) {
            pageBreak = pageBreaksAllowed;
            if (Wide && lastWasLineBreak)
                lineBreak = true;
            else
                newLine = true;
        } else if (ch == 0x2029) {
            newLine = true;
            lastWasLineBreak = false;
        } else if (lineEnd) {
            lineBreak = true;
            lastWasLineBreak = true;
        } else {
            if (!insertTab()) return;
            newLine = false;
        }
    }
    if (!insertPiece(pieceStart, units.size()) || f < 0) return;

    // ---- finishing: one recorded insertion, the seams joined
    bool paraChanged = RecordInsertedRange(f + 1, l - f);
    fullReformat = fullReformat || paraChanged;
    int caretOffs = CaretBefore ? 1 : ItemLength(l) + 1;
    auto canMerge = [this](int ItemNo) {
        return ItemNo >= 0 && ItemNo + 1 < ItemCount() &&
               CanMergeItems(ItemNo, GetItem(ItemNo), false, GetItem(ItemNo + 1));
    };
    int joined = 0;
    if (canMerge(l)) {
        UndoableJoinItems(l);
        LiveItem(l).ClearWordPaintersFrom(0);
    } else if (!splitText.empty() && l + 1 < ItemCount()) {
        DoItemTextEdit(splitText, l + 1);
    }
    if (f > 0 && canMerge(f - 1)) {
        if (CaretBefore || f == l) caretOffs += ItemLength(f - 1);
        joined = ItemLength(f - 1);
        UndoableJoinItems(f - 1);
        DoItemTextEdit(splitText.empty() ? GetItemText(f - 1) : splitText, f - 1);
        --f;
        --l;
        LiveItem(f).ClearWordPaintersFrom(joined);
    } else if (!splitText.empty() && f > 0) {
        DoItemTextEdit(splitText, f - 1);
    }
    f = std::clamp(f, 0, ItemCount() - 1);
    l = std::clamp(l, f, ItemCount() - 1);
    fullReformat = fullReformat || (lastDraw >= 0 && CalculateMinRangeWidth(f, l) > DocumentWidth);
    bool whole =
        lastDraw < 0 || (fullReformat && CalculateMinDocumentWidth(0, nullptr, nullptr) != DocumentWidth);
    if (whole) {
        FormatDocument(false, true, false, 0, GetCanvas(), false, true, false);
        InvalidateControl();
    } else {
        FormatDrawItemRange(firstDraw, lastDraw, false, false, ItemCount() - countBefore);
    }
    int caretItem = CaretBefore ? f : l;
    caretOffs = std::clamp(caretOffs, ItemStartOffset(caretItem), ItemEndOffset(caretItem));
    int drawItem, drawOffs;
    ItemToDrawItem(caretItem, caretOffs, drawItem, drawOffs);
    if (drawItem >= 0) {
        CaretDrawItem = drawItem;
        BuildCaretLine(drawOffs - 2);
        UpdateCaret(true, false, true);
    }
    if (!whole && LiveItem(GetFirstParaItem(f)).StyleNo == rvsListMarker) UpdateNumberingAfter(f, l);
    RecheckLiveSpellingFrom(f, joined + 1, true);
}

bool TRVEditRVData::InsertTextFromStream(TStream& Stream, bool Oem, bool InheritTag) {
    try {
        int64_t rest = Stream.Size() - Stream.Position();
        if (rest <= 0) return true;
        AnsiString text;
        text.resize(size_t(rest));
        Stream.ReadBuffer(text.data(), rest);
        ReplaceNulChars(text);
        if (Oem) text = RawUnicodeToAnsi(ProgramCodePage, AnsiToRawUnicode(OemCodePage, text));
        InsertText(text, InheritTag, false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRVEditRVData::InsertTextFromFile(const AnsiString& FileName, bool Oem, bool InheritTag) {
    TRVMemoryStream stream;
    if (!ReadFileToStream(FileName, stream)) return false;
    return InsertTextFromStream(stream, Oem, InheritTag);
}
