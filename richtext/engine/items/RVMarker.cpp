// List markers: levels, counters and texts, queries, copying, styles in
// use, the marker list's numbering and the marker-list state.
#include "richtext/engine/items/RVMarker.h"

#include <algorithm>
#include <limits>

#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVStyleUsage.h"
#include "richtext/engine/style/RVStyle.h"

// ---------------------------------------------------------------- helpers

TRVListLevel* GetListLevelInfo(TRVStyle* RVStyle, int ListNo, int Level) {
    // A list style that is not there shows no marker (the checker names it).
    if (ListNo < 0 || !RVStyle || ListNo >= RVStyle->ListStyles().Count()) return nullptr;
    // Only ListNo is checked here; Level goes to the list style as it is. Callers have to expect a
    // null result.
    return RVStyle->ListStyles().GetItem(ListNo)->GetLevelInfo(Level);
}

// An image list counter gives its number as decimal text. Types without a number, such as bullets
// and pictures, give an empty string.
AnsiString GetMarkerCounterText(int Number, TRVListType ListType) {
    switch (ListType) {
    case rvlstDecimal:
    case rvlstImageListCounter:
        return IntToStr(Number);
    case rvlstLowerAlpha:
        return AnsiLowerCase(IntToLetters(Number));
    case rvlstUpperAlpha:
        return IntToLetters(Number);
    case rvlstLowerRoman:
        return AnsiLowerCase(IntToRoman(Number));
    case rvlstUpperRoman:
        return IntToRoman(Number);
    default:
        return AnsiString();
    }
}

// Walks backwards to the nearest earlier marker of the same list style with a smaller level, which
// need not be exactly one less. With levels 0, 1, 2, 2 the marker at index 3 skips its sibling at
// 2 and finds index 1.
bool FindParentMarker(TRVMarkerList& List, int Index, const TRVMarkerItemInfo& Marker, int& ParentIndex,
                      TRVMarkerList*& ParentList) {
    TRVMarkerList* list = &List;
    int from = Index - 1;
    while (list) {
        // The clamp lets Index lie past the end of the list without reading outside it.
        for (int i = std::min(from, list->Count() - 1); i >= 0; --i) {
            TRVMarkerItemInfo* m = list->Items(i);
            if (m->ListNo == Marker.ListNo && m->Level < Marker.Level) {
                ParentIndex = i;
                ParentList = list;
                return true;
            }
        }
        // Nothing suitable in this list, so the search goes on from the last marker of the list
        // before it, until the chain ends.
        list = list->PrevMarkerList;
        from = list ? list->Count() - 1 : -1;
    }
    ParentIndex = -1;
    ParentList = nullptr;
    return false;
}

// ---------------------------------------------------------------- marker item

TRVMarkerItemInfo::TRVMarkerItemInfo(TCustomRVData* RVData) : TRVRectItemInfo(RVData) {
    StyleNo = rvsListMarker;
    SetContinuesParagraph(false);
}

// Sets only what numbering starts from; Counter and DisplayString are filled in by
// TRVMarkerList::RecalcCounters.
TRVMarkerItemInfo::TRVMarkerItemInfo(TCustomRVData* RVData, int AListNo, int ALevel, int AStartFrom,
                                     bool AReset)
    : TRVMarkerItemInfo(RVData) {
    ListNo = AListNo;
    Level = ALevel;
    StartFrom = AStartFrom;
    Reset = AReset;
}

TRVListLevel* TRVMarkerItemInfo::GetLevelInfo(TRVStyle* RVStyle) const {
    return GetListLevelInfo(RVStyle, ListNo, Level);
}

TRVListLevel* TRVMarkerItemInfo::GetLevelInfoAt(TRVStyle* RVStyle, int ALevel) const {
    return GetListLevelInfo(RVStyle, ListNo, ALevel);
}

// Builds one argument per level from 0 to the marker's own, climbing from parent to parent, and
// puts them into the level's pattern. The counters of this marker and its parents must be final
// before the call.
void TRVMarkerItemInfo::CalcDisplayString(TRVStyle* RVStyle, TRVMarkerList& List, int Index) {
    TRVListLevel* own = GetLevelInfo(RVStyle);
    DisplayString.clear();
    if (!own) return;
    if (own->ListType == rvlstBullet) {
        // A bullet has no numbers, so placeholders in its pattern are given empty strings.
        DisplayString = FormatMarkerPattern(own->FormatString, std::vector<AnsiString>(20));
        return;
    }
    if (!own->HasTextNumbering()) return;
    // Placeholders of levels deeper than the marker's own show nothing.
    std::vector<AnsiString> args(std::size_t(std::clamp(Level, 0, 255)) + 1);
    bool legal = own->Options & rvloLegalStyleNumbering;
    const TRVMarkerItemInfo* current = this;
    TRVListLevel* currentLevel = own;
    TRVMarkerList* list = &List;
    int index = Index, l = int(args.size()) - 1;
    for (;;) {
        TRVListType type = currentLevel ? currentLevel->ListType : rvlstDecimal;
        // Legal style turns letters and Roman numerals of the outer levels into decimals, while
        // the marker's own level keeps its type: an upper Roman parent at 2 above a decimal 3
        // gives "2" and "3", not "II" and "3". The range test relies on the letter and Roman types
        // being adjacent in the enumeration.
        if (l < Level && legal && type >= rvlstLowerAlpha && type <= rvlstUpperRoman) type = rvlstDecimal;
        args[std::size_t(l)] = GetMarkerCounterText(current->Counter, type);
        if (l == 0) break;
        int parentIndex;
        TRVMarkerList* parentList;
        bool found = FindParentMarker(*list, index, *current, parentIndex, parentList);
        // The limit of l - 1 makes l fall on each round, so the loop ends and stays inside args
        // even when Level was cut to 255.
        int k = found ? std::min(parentList->Items(parentIndex)->Level, l - 1) : -1;
        // Levels that no marker stands for show their start value. A level 3 marker under a level
        // 1 parent fills slot 2 this way; with no parent at all, k is -1 and every slot below l is
        // filled.
        for (int between = k + 1; between < l; ++between)
            if (TRVListLevel* level = GetLevelInfoAt(RVStyle, between))
                args[std::size_t(between)] = GetMarkerCounterText(level->StartFrom, level->ListType);
        if (!found || k < 0) break;
        // The next search starts from the parent's own list and place, so it looks only at markers
        // before the parent.
        current = parentList->Items(parentIndex);
        currentLevel = current->GetLevelInfo(RVStyle);
        list = parentList;
        index = parentIndex;
        l = k;
    }
    DisplayString = FormatMarkerPattern(own->FormatString, args);
}

// FIndexInList is a hint that is checked before use, because inserting and deleting do not shift
// the hints of later markers. If a marker remembers 4 and one before it was deleted, slot 4 no
// longer holds it, IndexOf finds 3 and the hint becomes 3.
int TRVMarkerItemInfo::GetIndexInList(const TRVMarkerList* List) const {
    // A marker no list took, or one its list gave back, is in none: a
    // reader placing thousands asks for each.
    if (!List || FIndexInList < 0) return -1;
    if (FIndexInList < List->Count() && List->Items(FIndexInList) == this) return FIndexInList;
    // Its place moved, or it is a copy: a marker in another list keeps the
    // place it has there.
    const int found = List->IndexOf(this);
    if (found >= 0) FIndexInList = found;
    return found;
}

bool TRVMarkerItemInfo::GetBoolValue(TRVItemBoolQuery Query) const {
    if (Query == iqPaintChangesFont || Query == iqTextInOutputEncoding) return true;
    return TRVRectItemInfo::GetBoolValue(Query);
}

bool TRVMarkerItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const {
    switch (Query) {
    case iqxPrintViaBitmap: {
        TRVListLevel* level = RVStyle ? GetLevelInfo(RVStyle) : nullptr;
        if (!level) return false;
        // A picture level counts only once it has a picture; image list levels count by type
        // alone.
        return level->ListType == rvlstImageList || level->ListType == rvlstImageListCounter ||
               (level->ListType == rvlstPicture && level->HasPicture());
    }
    case iqxDeviceSized:
        return true;
    default:
        return TRVRectItemInfo::GetBoolValueEx(Query, RVStyle);
    }
}

namespace {

// A picture level's picture or an image list's image; nothing for a text
// level.
TSize MarkerImageSize(TRVListLevel* Level) {
    // A missing level, or an image list level without the global RVImageLists or a list of its
    // own, gives a zero size, so callers need no test of their own.
    if (!Level) return {0, 0};
    if (Level->ListType == rvlstPicture && Level->HasPicture())
        return {Level->Picture().Width(), Level->Picture().Height()};
    if ((Level->ListType == rvlstImageList || Level->ListType == rvlstImageListCounter) && RVImageLists &&
        Level->ImageList)
        return RVImageLists->ImageSize(Level->ImageList);
    return {0, 0};
}

} // namespace

int TRVMarkerItemInfo::GetImageWidth(TRVStyle* RVStyle) const {
    return MarkerImageSize(RVStyle ? GetLevelInfo(RVStyle) : nullptr).cx;
}

int TRVMarkerItemInfo::GetImageHeight(TRVStyle* RVStyle) const {
    return MarkerImageSize(RVStyle ? GetLevelInfo(RVStyle) : nullptr).cy;
}

// Counter, DisplayString and the place in a list are not taken over here, since they depend on the
// list the marker stands in. A source of another class passes on only the base properties.
void TRVMarkerItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    if (auto* src = dynamic_cast<const TRVMarkerItemInfo*>(&Source)) {
        ListNo = src->ListNo;
        Level = src->Level;
        StartFrom = src->StartFrom;
        Reset = src->Reset;
        NoHtmlSize = src->NoHtmlSize;
        OwnIndents = src->OwnIndents;
    }
    TRVRectItemInfo::AssignProperties(Source);
}

void TRVMarkerItemInfo::MarkUsedStyles(TRVStyleUsageInfo& Usage) const {
    TRVRectItemInfo::MarkUsedStyles(Usage);
    // A negative ListNo refers to no list style, so there is nothing to mark, and RenumberStyles
    // leaves it alone in the same way.
    if (ListNo >= 0) TRVStyleUsageInfo::Mark(Usage.ListStyles, ListNo);
}

void TRVMarkerItemInfo::RenumberStyles(const TRVStyleUsageInfo& Usage) {
    TRVRectItemInfo::RenumberStyles(Usage);
    if (ListNo >= 0) ListNo = TRVStyleUsageInfo::Renumbered(Usage.ListStyles, ListNo);
}

bool TRVMarkerItemInfo::SetExtraIntProperty(int Code, int Value) {
    if (Code != rvepNoHtmlSize) return TRVRectItemInfo::SetExtraIntProperty(Code, Value);
    NoHtmlSize = Value != 0;
    return true;
}

bool TRVMarkerItemInfo::GetExtraIntProperty(int Code, int& Value) const {
    if (Code != rvepNoHtmlSize) return TRVRectItemInfo::GetExtraIntProperty(Code, Value);
    Value = NoHtmlSize;
    return true;
}

// ---------------------------------------------------------------- marker list

int TRVMarkerList::IndexOf(const TRVMarkerItemInfo* Marker) const {
    auto it = std::find(FItems.begin(), FItems.end(), Marker);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

// A null or unknown Previous gives -1 + 1 = 0, the front of the list. Counters are not touched:
// the caller has to run RecalcCounters from the returned index.
int TRVMarkerList::InsertAfter(TRVMarkerItemInfo* Marker, TRVMarkerItemInfo* Previous) {
    int index = Previous ? Previous->GetIndexInList(this) + 1 : 0;
    FItems.insert(FItems.begin() + index, Marker);
    Marker->FIndexInList = index;
    return index;
}

// Takes the marker out of the order without freeing it; one created by LoadState stays in FOwned
// until Clear.
void TRVMarkerList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    // Must come before the erase, while the slot still holds this marker. The -1 lets
    // GetIndexInList answer without a search.
    FItems[std::size_t(Index)]->FIndexInList = -1;
    FItems.erase(FItems.begin() + Index);
}

// Destroys the markers LoadState created; those added by InsertAfter or Append belong to someone
// else and live on.
void TRVMarkerList::Clear() {
    FItems.clear();
    FOwned.clear();
}

void TRVMarkerList::Append(TRVMarkerItemInfo* Marker) {
    FItems.push_back(Marker);
    Marker->FIndexInList = Count() - 1;
}

// Starts one recount at the first marker of each list style, which also covers the later ones.
// With list numbers 2, 5, 2 it recounts from index 0 and 1 and skips index 2.
void TRVMarkerList::RecalcAllCounters(TRVStyle* RVStyle) {
    std::vector<int32_t> done;
    for (int i = 0; i < Count(); ++i) {
        int32_t listNo = Items(i)->ListNo;
        if (listNo == -1 || std::find(done.begin(), done.end(), listNo) != done.end()) continue;
        done.push_back(listNo);
        RecalcCounters(i, RVStyle);
    }
}

// The number after Counter; a list that starts at the largest number a
// counter holds stays there instead of running over.
static int NextCounter(int Counter) {
    return Counter < std::numeric_limits<int>::max() ? Counter + 1 : Counter;
}

// Markers before Index are read but not changed, so their counters must be right already. The pass
// runs forward because each counter builds on earlier ones.
void TRVMarkerList::RecalcCounters(int Index, TRVStyle* RVStyle) {
    if (Index < 0 || Index >= Count() || Items(Index)->ListNo == -1) return;
    int listNo = Items(Index)->ListNo;
    for (int i = Index; i < Count(); ++i) {
        TRVMarkerItemInfo* m = Items(i);
        if (m->ListNo != listNo) continue;
        if (m->Reset) {
            m->Counter = m->StartFrom;
        } else {
            TRVListLevel* level = m->GetLevelInfo(RVStyle);
            // A marker whose level cannot be found is still counted, from 1.
            int start = level ? level->StartFrom : 1;
            bool levelReset = level && (level->Options & rvloLevelReset);
            m->Counter = start;
            // Looks back for the nearest marker of the same level and goes one further. With
            // levels 0, 1, 1, 0, 1 and starts of 1, the last marker gets 3, or 1 when its level
            // has rvloLevelReset, because the level 0 marker then ends the search.
            for (int j = i - 1; j >= 0; --j) {
                TRVMarkerItemInfo* p = Items(j);
                if (p->ListNo != listNo) continue;
                if (p->Level == m->Level) {
                    m->Counter = NextCounter(p->Counter);
                    break;
                }
                if (p->Level < m->Level) {
                    if (!levelReset) continue;
                    // Assigned again because a deeper marker passed on the way may have raised the
                    // counter.
                    m->Counter = start;
                    break;
                }
                // A deeper marker stands for an unseen one of this level.
                m->Counter = NextCounter(start);
            }
        }
        // Comes after the counter is set, and earlier markers were finished in earlier rounds, so
        // the parents' numbers that go into the text are final.
        m->CalcDisplayString(RVStyle, *this, i);
    }
}

namespace {

// Writes the lowest byte first whatever the machine's byte order: 258 becomes 02 01 00 00. The
// unsigned cast keeps the shift well defined for negative values such as ListNo -1.
void PutInt(std::string& Out, int32_t V) {
    for (int i = 0; i < 4; ++i)
        Out += char(uint32_t(V) >> (8 * i));
}

// The inverse of PutInt. Each byte is widened to unsigned first, so that shifting the top one by
// 24 cannot overflow a signed int.
int32_t GetInt(const uint8_t* P) {
    return int32_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24);
}

// Bytes for one marker: list number 4, level 4, reset flag 1, start 4, counter 4. StateBytes and
// LoadState must agree on this layout.
constexpr int MarkerStateRecord = 17;

// Covers the first Count markers, with Count cut to what the list holds. An 8-byte head, a zero
// word and the count, precedes the records, so two markers take 8 + 2 * 17 = 42 bytes.
std::string StateBytes(const TRVMarkerList& List, int Count) {
    Count = std::clamp(Count, 0, List.Count());
    std::string out;
    out.reserve(std::size_t(8 + Count * MarkerStateRecord));
    PutInt(out, 0);
    PutInt(out, Count);
    for (int i = 0; i < Count; ++i) {
        const TRVMarkerItemInfo* m = List.Items(i);
        PutInt(out, m->ListNo);
        PutInt(out, m->Level);
        out += char(m->Reset ? 1 : 0);
        PutInt(out, m->StartFrom);
        PutInt(out, m->Counter);
    }
    return out;
}

} // namespace

void TRVMarkerList::SaveState(TStream& Stream, int ACount, bool WithLength) const {
    std::string bytes = StateBytes(*this, ACount);
    // The length does not include its own four bytes: two markers are announced as 42. The reader
    // must be given the same WithLength.
    if (WithLength) {
        std::string length;
        PutInt(length, int32_t(bytes.size()));
        Stream.WriteBuffer(length.data(), 4);
    }
    Stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TRVMarkerList::SaveStateHex(TStream& Stream, int ACount) const {
    static const char hex[] = "0123456789ABCDEF";
    std::string bytes = StateBytes(*this, ACount), text;
    text.reserve(bytes.size() * 2 + 2);
    for (unsigned char c : bytes) {
        text += hex[c >> 4];
        text += hex[c & 15];
    }
    // LoadStateFromHex takes digits only, so this line end has to be removed before the text is
    // passed to it.
    text += "\r\n";
    Stream.WriteBuffer(text.data(), int64_t(text.size()));
}

void TRVMarkerList::LoadState(TStream& Stream, TCustomRVData* RVData, bool WithLength) {
    // Clearing first means that a rejected state leaves an empty list, not the old markers.
    Clear();
    int64_t available = Stream.Size() - Stream.Position();
    uint8_t word[4];
    int64_t declared = -1;
    if (WithLength) {
        Stream.ReadBuffer(word, 4);
        declared = GetInt(word);
        available -= 4;
    }
    uint8_t head[8];
    Stream.ReadBuffer(head, 8);
    // The first word of the head is read but not used.
    int32_t count = GetInt(head + 4);
    // The count must fit the bytes there are (and the length, when given).
    if (count < 0 || int64_t(count) * MarkerStateRecord > available - 8 ||
        (declared >= 0 && declared != int64_t(count) * MarkerStateRecord + 8))
        throw EReadError("Invalid marker list state");
    std::vector<uint8_t> records(std::size_t(count) * MarkerStateRecord);
    Stream.ReadBuffer(records.data(), int64_t(records.size()));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* r = records.data() + std::size_t(i) * MarkerStateRecord;
        // The flag at offset 8 precedes the start value at 9 in the record, but follows it in the
        // constructor.
        auto marker =
            std::make_unique<TRVMarkerItemInfo>(RVData, GetInt(r), GetInt(r + 4), GetInt(r + 9), r[8] != 0);
        marker->Counter = GetInt(r + 13);
        // The list keeps a plain pointer while FOwned takes ownership; moving the unique_ptr does
        // not move the marker.
        FItems.push_back(marker.get());
        marker->FIndexInList = i;
        FOwned.push_back(std::move(marker));
    }
}

void TRVMarkerList::LoadStateFromBytes(const AnsiString& Bytes, TCustomRVData* RVData) {
    TRVMemoryStream stream;
    stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    // Writing left the position at the end, where LoadState would find nothing to read.
    stream.SetPosition(0);
    LoadState(stream, RVData, false);
}

void TRVMarkerList::LoadStateFromHex(const AnsiString& Hex, TCustomRVData* RVData) {
    auto digit = [](char C) {
        if (C >= '0' && C <= '9') return C - '0';
        if (C >= 'A' && C <= 'F') return C - 'A' + 10;
        if (C >= 'a' && C <= 'f') return C - 'a' + 10;
        return -1;
    };
    // Each byte needs two digits. The list is emptied before throwing, here and for a bad digit,
    // so a failure ends as it does in LoadState.
    if (Hex.size() % 2) {
        Clear();
        throw EReadError("Invalid marker list state");
    }
    AnsiString bytes;
    bytes.reserve(Hex.size() / 2);
    for (std::size_t i = 0; i < Hex.size(); i += 2) {
        int hi = digit(Hex[i]), lo = digit(Hex[i + 1]);
        if (hi < 0 || lo < 0) {
            Clear();
            throw EReadError("Invalid marker list state");
        }
        bytes += char(hi * 16 + lo);
    }
    LoadStateFromBytes(bytes, RVData);
}
