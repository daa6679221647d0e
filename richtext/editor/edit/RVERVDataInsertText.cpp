// Plain text inserted at the caret: cut into pieces at line ends and tabs,
// one text item a piece and one paragraph a line in the current styles,
// recorded as one insertion and joined at both seams; from strings, raw
// UTF-16, streams and files.
#include <algorithm>
#include <fstream>
#include <memory>

#include "platform/rtl/FaultList.h"
#include "platform/rtl/FileNames.h"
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
    std::ifstream in(SystemFileName(FileName), std::ios::binary);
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

// One insertion of plain text, its steps in the order they run: the text
// as code units, cut at line ends and tabs into items placed one after the
// other, then recorded as one insertion, joined at both seams, formatted,
// and the caret put after it (or before it).
class TRVEditRVData::TTextPieces {
public:
    TTextPieces(TRVEditRVData& Data, bool Wide, bool InheritTag, bool CaretBefore)
        : D(Data), Wide(Wide), InheritTag(InheritTag), CaretBefore(CaretBefore) {}

    void Run(const AnsiString& Text) {
        TakeUnits(Text);
        if (Units.empty()) {
            D.InvalidateControl();
            return;
        }
        TakeStyles();
        if (!CutAndPlace() || F < 0) return;
        VERIFY(F <= L && L < D.ItemCount());
        bool paraChanged = D.RecordInsertedRange(F + 1, L - F);
        FullReformat = FullReformat || paraChanged;
        JoinSeams();
        Reformat();
        PutCaret();
        if (!Whole && D.LiveItem(D.GetFirstParaItem(F)).StyleNo == rvsListMarker)
            D.UpdateNumberingAfter(F, L);
        D.RecheckLiveSpellingFrom(F, Joined + 1, true);
    }

private:
    // Code units of the text: bytes, or UTF-16 units without a byte order
    // mark.
    void TakeUnits(const AnsiString& Text) {
        if (Wide) {
            CheckUnicodeByteLength(Text);
            AnsiString raw = Text;
            auto* buffer = reinterpret_cast<uint8_t*>(raw.data());
            int count = int(raw.size() / 2);
            SkipUnicodeByteOrderMark(buffer, count);
            Units.resize(size_t(std::max(count, 0)));
            for (int i = 0; i < count; ++i)
                Units[size_t(i)] = char16_t(buffer[2 * i] | buffer[2 * i + 1] << 8);
        } else {
            Units.reserve(Text.size());
            for (char c : Text)
                Units.push_back(char16_t(uint8_t(c)));
        }
    }

    // The caret's paragraphs and what the current styles make of the text.
    void TakeStyles() {
        if (D.DrawItems.Count() > 0)
            D.GetParaBoundsOfDrawItems(D.CaretDrawItem, D.CaretDrawItem, LastDraw, FirstDraw);
        TRVStyle* style = D.GetRVStyle();
        CountBefore = D.ItemCount();
        TabsAsItems = style && style->SpacesInTab < 1;
        Spaces = style && style->SpacesInTab > 0 ? style->SpacesInTab : 8;
        PageBreaksAllowed = D.AllowsPageBreaks();
        const int resolved = D.GetResolvedCurTextStyle();
        UnicodeStyle = style && resolved >= 0 && resolved < style->TextStyles().Count() &&
                       style->TextStyles().GetItem(resolved)->Unicode;
        CodePage = unsigned(D.GetStyleCodePage(resolved));
    }

    // Cuts the text at separators; false when the document refused a piece.
    bool CutAndPlace() {
        size_t pieceStart = 0;
        for (size_t i = 0; i < Units.size(); ++i) {
            char16_t ch = Units[i];
            if (PairChar && ch == PairChar) {
                PairChar = 0;
                pieceStart = i + 1;
                continue;
            }
            PairChar = 0;
            bool paraEnd = ch == 10 || ch == 12 || ch == 13 || (Wide && ch == 0x2029);
            bool lineEnd = Wide && (ch == 11 || ch == 0x2028);
            bool tab = ch == 9 && TabsAsItems;
            if (!paraEnd && !lineEnd && !tab) continue;
            if (!InsertPiece(pieceStart, i)) return false;
            pieceStart = i + 1;
            if (ch == 10 || ch == 13) {
                NewLine = true;
                PairChar = ch == 10 ? 13 : 10;
                LastWasLineBreak = false;
            } else if (ch == 12) {
                PageBreak = PageBreaksAllowed;
                if (Wide && LastWasLineBreak)
                    LineBreak = true;
                else
                    NewLine = true;
            } else if (ch == 0x2029) {
                NewLine = true;
                LastWasLineBreak = false;
            } else if (lineEnd) {
                LineBreak = true;
                LastWasLineBreak = true;
            } else {
                if (!InsertTab()) return false;
                NewLine = false;
            }
        }
        return InsertPiece(pieceStart, Units.size());
    }

    bool InsertPiece(size_t From, size_t To) {
        AnsiString text;
        if (Wide) {
            text.reserve((To - From) * 2);
            for (size_t i = From; i < To; ++i) {
                text += char(Units[i] & 0xFF);
                text += char(Units[i] >> 8);
            }
            if (!TabsAsItems) text = ExpandTabsW(text, Spaces);
            if (!UnicodeStyle) text = RawUnicodeToAnsi(CodePage, text);
        } else {
            text.reserve(To - From);
            for (size_t i = From; i < To; ++i)
                text += char(Units[i]);
            if (!TabsAsItems) text = ExpandTabs(text, Spaces);
            if (UnicodeStyle) text = AnsiToRawUnicode(CodePage, text);
        }
        std::unique_ptr<TCustomRVItemInfo> item =
            D.CreateTextItem(0, D.CurrentParaStyle, false, false, D.CurrentTextStyle);
        return Place(std::move(item), text);
    }

    bool InsertTab() {
        auto tab = std::make_unique<TRVTabItemInfo>(&D);
        tab->StyleNo = rvsTab;
        tab->TextStyleNo = D.CurrentTextStyle;
        tab->ParaNo = D.CurrentParaStyle;
        AnsiString text;
        return Place(std::move(tab), text);
    }

    bool Place(std::unique_ptr<TCustomRVItemInfo> Item, AnsiString& ItemText) {
        // Only a paragraph's first item may carry the break: after a line
        // break it is dropped, in a list item the marker's copy takes it.
        const bool breakHere = PageBreak;
        PageBreak = false;
        if (F < 0 ? !PlaceFirst(std::move(Item), ItemText) : !PlaceNext(std::move(Item), ItemText, breakHere))
            return false;
        NewLine = false;
        LineBreak = false;
        return true;
    }

    // The first piece goes in as any item at the caret does.
    bool PlaceFirst(std::unique_ptr<TCustomRVItemInfo> Item, AnsiString& ItemText) {
        int listNo, newCount, itemNo;
        bool full = false;
        if (!D.PlaceItemAtCaret(Item, ItemText, listNo, full, newCount, itemNo, false, InheritTag,
                                SplitText) ||
            itemNo < 0) {
            D.BeepRefusal();
            return false;
        }
        FullReformat = FullReformat || full;
        F = L = itemNo;
        int paraFirst = D.GetFirstParaItem(itemNo);
        Marker = D.LiveItem(paraFirst).StyleNo == rvsListMarker ? paraFirst : -1;
        return true;
    }

    // The others go straight into the list after the last one, recorded
    // together at the end.
    bool PlaceNext(std::unique_ptr<TCustomRVItemInfo> Item, AnsiString& ItemText, bool BreakHere) {
        int at = L + 1;
        Item->SetContinuesParagraph(false);
        Item->SetLineBreakBefore(false);
        if (NewLine && Marker >= 0) {
            bool full = false;
            D.InsertListMarkerCopy(Marker, at, false, full);
            FullReformat = FullReformat || full;
            if (BreakHere) D.GetItem(at)->SetPageBreakBefore(true);
            Marker = at;
            ++at;
            Item->SetContinuesParagraph(true);
            Item->ParaNo = D.LiveItem(at - 1).ParaNo;
        } else if (NewLine) {
            Item->ParaNo = D.CurrentParaStyle;
            Item->SetPageBreakBefore(BreakHere);
        } else {
            if (LineBreak)
                Item->SetLineBreakBefore(true);
            else
                Item->SetContinuesParagraph(true);
            Item->ParaNo = D.LiveItem(at - 1).ParaNo;
        }
        if (InheritTag && HasNoTag(Item->Tag)) Item->Tag = DuplicateTag(D.CaretTag);
        TCustomRVItemInfo* item = Item.get();
        item->Inserting(&D, ItemText, false);
        D.ItemList->InsertObject(at, ItemText, std::move(Item));
        item->Inserted(&D, at);
        L = at;
        return true;
    }

    bool CanMerge(int ItemNo) const {
        return ItemNo >= 0 && ItemNo + 1 < D.ItemCount() &&
               D.CanMergeItems(ItemNo, D.GetItem(ItemNo), false, D.GetItem(ItemNo + 1));
    }

    // The last piece joins the item after it, the first the item before.
    void JoinSeams() {
        CaretOffs = CaretBefore ? 1 : D.ItemLength(L) + 1;
        if (CanMerge(L)) {
            D.UndoableJoinItems(L);
            D.LiveItem(L).ClearWordPaintersFrom(0);
        } else if (!SplitText.empty() && L + 1 < D.ItemCount()) {
            D.DoItemTextEdit(SplitText, L + 1);
        }
        if (F > 0 && CanMerge(F - 1)) {
            if (CaretBefore || F == L) CaretOffs += D.ItemLength(F - 1);
            Joined = D.ItemLength(F - 1);
            D.UndoableJoinItems(F - 1);
            D.DoItemTextEdit(SplitText.empty() ? D.GetItemText(F - 1) : SplitText, F - 1);
            --F;
            --L;
            D.LiveItem(F).ClearWordPaintersFrom(Joined);
        } else if (!SplitText.empty() && F > 0) {
            D.DoItemTextEdit(SplitText, F - 1);
        }
        F = std::clamp(F, 0, D.ItemCount() - 1);
        L = std::clamp(L, F, D.ItemCount() - 1);
    }

    void Reformat() {
        FullReformat = FullReformat || (LastDraw >= 0 && D.CalculateMinRangeWidth(F, L) > D.DocumentWidth);
        Whole = LastDraw < 0 ||
                (FullReformat && D.CalculateMinDocumentWidth(0, nullptr, nullptr) != D.DocumentWidth);
        if (Whole) {
            D.Format();
            D.InvalidateControl();
        } else {
            D.FormatDrawItemRange(FirstDraw, LastDraw, false, false, D.ItemCount() - CountBefore);
        }
    }

    void PutCaret() {
        int caretItem = CaretBefore ? F : L;
        CaretOffs = std::clamp(CaretOffs, D.ItemStartOffset(caretItem), D.ItemEndOffset(caretItem));
        int drawItem, drawOffs;
        D.ItemToDrawItem(caretItem, CaretOffs, drawItem, drawOffs);
        if (drawItem < 0) return;
        D.CaretDrawItem = drawItem;
        D.BuildCaretLine(drawOffs - 2);
        D.UpdateCaret(true, false, true);
    }

    TRVEditRVData& D;
    const bool Wide, InheritTag, CaretBefore;
    std::vector<char16_t> Units;
    // The drawing items of the caret's paragraphs.
    int FirstDraw = 0, LastDraw = -1;
    int CountBefore = 0;
    bool TabsAsItems = false;
    int Spaces = 8;
    bool PageBreaksAllowed = false;
    bool UnicodeStyle = false;
    unsigned CodePage = 0;
    // What the separators since the last piece asked of the next one.
    bool NewLine = false, LineBreak = false, PageBreak = false;
    // Separators of the W form: whether the last one made a line break.
    bool LastWasLineBreak = false;
    // The second character of a CR LF or LF CR pair, skipped.
    char16_t PairChar = 0;
    bool FullReformat = false;
    // The first and last inserted items, and the marker of the last list
    // item they made.
    int F = -1, L = -1, Marker = -1;
    // The caret item's text before the first piece split it.
    AnsiString SplitText;
    int CaretOffs = 0;
    // Characters of the item before that the first piece joined.
    int Joined = 0;
    bool Whole = false;
};

void TRVEditRVData::InsertTextPieces(const AnsiString& Text, bool Wide, bool InheritTag, bool CaretBefore) {
    TTextPieces(*this, Wide, InheritTag, CaretBefore).Run(Text);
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
