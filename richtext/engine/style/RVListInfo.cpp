// List styles and their levels: marker fonts and pictures, comparing and
// likeness, list identifiers, the marker pattern formatter and the HTML
// list tags and indents.
#include "richtext/engine/style/RVListInfo.h"

#include "platform/rtl/Random.h"
#include "richtext/engine/text/RVFuncs.h"

namespace {

// From the random seam, so that tests draw the same identifiers every run.
int32_t DrawListId() {
    // The lower bound of 1 keeps 0 out, because ListID reads 0 as "not drawn yet".
    return int32_t(RandomInRange(1, 0x7FFFFFFE));
}

} // namespace

void RVSeedListIds(uint32_t Seed) {
    SetRandomSource(Seed ? std::make_unique<TSeededRandomSource>(Seed) : nullptr);
}

// Expands "%s", "%N:s" and "%%". A plain "%s" takes the argument after the last one used, so
// "%1:s.%s" with 1, 2, 3 gives "2.3". An index past the end of Args adds nothing to the text. Any
// other use of "%" drops what was built and returns Pattern as it came.
AnsiString FormatMarkerPattern(const AnsiString& Pattern, const std::vector<AnsiString>& Args) {
    AnsiString out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        char c = Pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < Pattern.size() && Pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t arg = next;
        std::size_t j = i + 1;
        // The index is a single digit from 0 to 8. In "%9:s" or "%10:s" the digit is not consumed,
        // the test for "s" fails on it, and the whole pattern comes back unexpanded.
        if (j + 1 < Pattern.size() && Pattern[j] >= '0' && Pattern[j] <= '8' && Pattern[j + 1] == ':') {
            arg = std::size_t(Pattern[j] - '0');
            j += 2;
        }
        if (j >= Pattern.size() || (Pattern[j] != 's' && Pattern[j] != 'S')) return Pattern;
        if (arg < Args.size()) out += Args[arg];
        next = arg + 1;
        i = j;
    }
    return out;
}

// ---------------------------------------------------------------- TRVMarkerFont

TRVMarkerFont::TRVMarkerFont() {
    // Name and size must agree with IsDefault, since SameFonts treats a default font like no font
    // at all.
    SetName("Arial");
    SetSize(8);
}

void TRVMarkerFont::Assign(TPersistent* Source) {
    TFont::Assign(Source);
    // A plain TFont as source leaves Charset as it was.
    if (auto* marker = dynamic_cast<TRVMarkerFont*>(Source)) Charset = marker->Charset;
}

bool TRVMarkerFont::IsDefault() const {
    return Size() == 8 && Color() == clWindowText && Charset == 1 && Style() == 0 &&
           SameText(Name(), "Arial");
}

bool TRVMarkerFont::SameAs(const TRVMarkerFont& V) const {
    return Height() == V.Height() && Style() == V.Style() && Color() == V.Color() && Charset == V.Charset &&
           SameText(Name(), V.Name());
}

// ---------------------------------------------------------------- TRVListLevel

TRVListLevel::TRVListLevel(TCollection* Collection) : TCollectionItem(Collection) {}

// Creates an empty bitmap on first use, so code that only asks whether there is a picture must not
// go through here. The level owns the bitmap, and SetPicture with null or an empty bitmap destroys
// it, ending any reference returned earlier.
TBitmap& TRVListLevel::Picture() {
    if (!FPicture) FPicture = std::make_unique<TBitmap>();
    return *FPicture;
}

void TRVListLevel::SetPicture(const TBitmap* Value) {
    if (!Value || Value->Empty()) {
        FPicture.reset();
        return;
    }
    Picture().Assign(const_cast<TBitmap*>(Value));
    // Set after the copy, so that the picture ends up transparent whatever the copy brought along.
    FPicture->Transparent = true;
}

TRVMarkerFont& TRVListLevel::Font() {
    if (!FFont) FFont = std::make_unique<TRVMarkerFont>();
    return *FFont;
}

void TRVListLevel::SetFont(const TFont* Value) {
    if (!Value) {
        FFont.reset();
        return;
    }
    Font().Assign(const_cast<TFont*>(Value));
}

bool TRVListLevel::UsesFont() const {
    return ListType == rvlstBullet || HasTextNumbering() || ListType == rvlstUnicodeBullet;
}

// A bullet with empty text counts as unnumbered even when NoNumber is off. Each bullet kind looks
// at its own string, and for other list types NoNumber has no effect here.
bool TRVListLevel::IsNoNumberLevel() const {
    if (ListType == rvlstBullet) return NoNumber || FormatString.empty();
    if (ListType == rvlstUnicodeBullet) return NoNumber || FormatStringW.empty();
    return false;
}

void TRVListLevel::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TRVListLevel*>(Source)) {
        ListType = src->ListType;
        StartFrom = src->StartFrom;
        ImageList = src->ImageList;
        ImageIndex = src->ImageIndex;
        FormatString = src->FormatString;
        FormatStringW = src->FormatStringW;
        LeftIndent = src->LeftIndent;
        FirstIndent = src->FirstIndent;
        MarkerIndent = src->MarkerIndent;
        MarkerAlignment = src->MarkerAlignment;
        // The source's pointers are read directly: its Picture() and Font() would create objects
        // in it. A null pointer clears the picture or font of this level.
        SetPicture(src->FPicture.get());
        SetFont(src->FFont.get());
        Options = src->Options;
        MarkerFollow = src->MarkerFollow;
        NoNumber = src->NoNumber;
        return;
    }
    TCollectionItem::Assign(Source);
}

AnsiString TRVListLevel::DisplayName() const {
    // Indexed by ListType, so the order must follow that enumeration and a new list type needs a
    // name at its place.
    static const char* const names[] = {
        "bullet",   "pic",      "image-list",         "1,2,3",         "a,b,c", "A,B,C",
        "i,ii,iii", "I,II,III", "image-list counter", "unicode bullet"};
    return Format("%s %d/%d/%d", {names[ListType], LeftIndent, MarkerIndent, FirstIndent});
}

// A missing font equals a default one, so calling Font() without changing the result need not make
// two levels differ. If just one side is default, the last line gives false.
bool TRVListLevel::SameFonts(const TRVListLevel& V) const {
    bool mineDefault = !FFont || FFont->IsDefault();
    bool theirsDefault = !V.FFont || V.FFont->IsDefault();
    if (mineDefault && theirsDefault) return true;
    return FFont && V.FFont && FFont->SameAs(*V.FFont);
}

bool TRVListLevel::SamePictures(const TRVListLevel& V) const {
    if (!HasPicture() || !V.HasPicture()) return HasPicture() == V.HasPicture();
    // Equal sizes are required before the loops, which use this picture's bounds to read both.
    if (FPicture->Width() != V.FPicture->Width() || FPicture->Height() != V.FPicture->Height()) return false;
    for (int y = 0; y < FPicture->Height(); ++y)
        for (int x = 0; x < FPicture->Width(); ++x)
            if (FPicture->Pixel(x, y) != V.FPicture->Pixel(x, y)) return false;
    return true;
}

bool TRVListLevel::SameAs(const TRVListLevel& V) const {
    // StartFrom counts only for numbered levels, as it means nothing on a bullet. Pictures come
    // last because they are compared pixel by pixel.
    return ListType == V.ListType && (!HasNumbering() || StartFrom == V.StartFrom) &&
           ImageList == V.ImageList && ImageIndex == V.ImageIndex && FormatString == V.FormatString &&
           FormatStringW == V.FormatStringW && LeftIndent == V.LeftIndent && FirstIndent == V.FirstIndent &&
           MarkerIndent == V.MarkerIndent && MarkerAlignment == V.MarkerAlignment && SameFonts(V) &&
           Options == V.Options && MarkerFollow == V.MarkerFollow && NoNumber == V.NoNumber &&
           SamePictures(V);
}

int TRVListLevel::Likeness(const TRVListLevel& V) const {
    // The list type outweighs everything else together: the other properties add up to at most
    // 1300, so a level of the same type always beats one of another type.
    int score = ListType == V.ListType ? 5000 : 0;
    for (bool equal :
         {StartFrom == V.StartFrom, ImageList == V.ImageList, ImageIndex == V.ImageIndex,
          FormatString == V.FormatString, FormatStringW == V.FormatStringW, LeftIndent == V.LeftIndent,
          MarkerIndent == V.MarkerIndent, MarkerAlignment == V.MarkerAlignment, Options == V.Options})
        if (equal) score += 100;
    if (FirstIndent == V.FirstIndent) score += 200;
    if (SameFonts(V)) score += 100;
    if (SamePictures(V)) score += 100;
    return score;
}

void TRVListLevel::HTMLOpenTag(TStream& Stream, bool UseCss) const {
    AnsiString style;
    if (UseCss) {
        int previous = 0;
        // Nested HTML lists add up their margins, so each level writes only its distance from the
        // level above. Left indents of 24 and 48 give margins of 24 and 24.
        if (auto* levels = dynamic_cast<TRVListLevelCollection*>(Collection()); levels && Index() > 0)
            previous = levels->GetItem(Index() - 1)->LeftIndent;
        // A marker left of the text hangs outside it. Otherwise it sits inside the first line:
        // marker 36 and left 24 give a text-indent of 12.
        AnsiString css = MarkerIndent < LeftIndent
                             ? Format("text-indent: %dpx; margin-left: %dpx; list-style-position: outside;",
                                      {FirstIndent, LeftIndent - previous})
                             : Format("text-indent: %dpx; margin-left: %dpx; list-style-position: inside;",
                                      {MarkerIndent - LeftIndent, LeftIndent - previous});
        style = " style=\"" + css + "\"";
    }
    if (HasNumbering()) {
        AnsiString type;
        switch (ListType) {
        case rvlstLowerAlpha:
            type = " type=\"a\"";
            break;
        case rvlstUpperAlpha:
            type = " type=\"A\"";
            break;
        case rvlstLowerRoman:
            type = " type=\"i\"";
            break;
        case rvlstUpperRoman:
            type = " type=\"I\"";
            break;
        // Other numbered types get no type attribute, and browsers then count in decimals.
        default:
            break;
        }
        WriteText(Stream, "<ol" + type + style + ">");
    } else {
        WriteText(Stream, "<ul" + style + ">");
    }
}

void TRVListLevel::HTMLCloseTag(TStream& Stream) const {
    // Must use the same test as HTMLOpenTag, or the tags would not pair.
    WriteText(Stream, HasNumbering() ? "</ol>" : "</ul>");
}

AnsiString TRVListLevel::GetIndentCSS() const {
    int m = MarkerIndent, l = LeftIndent;
    // These offsets are absolute, unlike those of HTMLOpenTag. Marker 24 and left 48 give
    // text-indent -24, padding 24 and margin 24: the first line starts at 24, the following ones
    // at 48.
    if (m < l) return Format("text-indent: %dpx; padding-left: %dpx; margin-left: %dpx;", {m - l, l - m, m});
    return Format("text-indent: %dpx; margin-left: %dpx;", {m - l, l});
}

AnsiString TRVListLevel::FormatMarker(const std::vector<AnsiString>& Counters) const {
    // Without text numbering the counters are withheld, so a "%s" yields nothing while "%%" still
    // becomes "%".
    if (!HasTextNumbering()) return FormatMarkerPattern(FormatString, {});
    return FormatMarkerPattern(FormatString, Counters);
}

// ---------------------------------------------------------------- collections

TRVListLevelCollection::TRVListLevelCollection(TPersistent* Owner)
    : TOwnedCollection(Owner, [](TCollection* C) -> TCollectionItem* { return new TRVListLevel(C); }) {}

void TRVListLevelCollection::Assign(TPersistent* Source) {
    if (auto* levels = dynamic_cast<TRVListLevelCollection*>(Source)) {
        // Clear() would otherwise destroy the levels about to be copied.
        if (levels == this) return;
        Clear();
        for (int i = 0; i < levels->Count(); ++i)
            Add()->Assign(levels->GetItem(i));
        return;
    }
    TOwnedCollection::Assign(Source);
}

bool TRVListLevelCollection::SameAs(const TRVListLevelCollection& V) const {
    if (Count() != V.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (!GetItem(i)->SameAs(*V.GetItem(i))) return false;
    return true;
}

TRVListInfo::TRVListInfo(TCollection* Collection) : TCustomRVInfo(Collection), FLevels(this) {
    StyleName = "List Style";
}

int32_t TRVListInfo::ListID() const {
    // Drawn on first reading and kept from then on, so even comparing two lists with SameAs can
    // fix their identifiers.
    while (FListID == 0)
        FListID = DrawListId();
    return FListID;
}

TRVListLevel* TRVListInfo::GetLevelInfo(int Level) const {
    // Must come before the clamp, whose upper bound would be -1 for a list without levels. With 3
    // levels, -1 gives level 0 and 9 gives level 2.
    if (FLevels.Count() == 0) return nullptr;
    return FLevels.GetItem(std::clamp(Level, 0, FLevels.Count() - 1));
}

bool TRVListInfo::HasCounter() const {
    for (int i = 0; i < FLevels.Count(); ++i)
        if (FLevels.GetItem(i)->HasNumbering()) return true;
    return false;
}

bool TRVListInfo::HasTextCounter() const {
    for (int i = 0; i < FLevels.Count(); ++i)
        if (FLevels.GetItem(i)->HasTextNumbering()) return true;
    return false;
}

void TRVListInfo::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TRVListInfo*>(Source)) {
        FLevels.Assign(&src->FLevels);
        OneLevelPreview = src->OneLevelPreview;
        // The receiving collection decides. With CopyIds off the copy keeps an identifier of its
        // own and so counts as a different list in SameAs.
        if (auto* infos = dynamic_cast<TRVListInfos*>(Collection()); infos && infos->CopyIds)
            FListID = src->ListID();
    }
    TCustomRVInfo::Assign(Source);
}

bool TRVListInfo::SameAs(const TCustomRVInfo& Value, bool SkipReferences, bool SkipIds) const {
    auto* v = dynamic_cast<const TRVListInfo*>(&Value);
    if (!v) return false;
    return OneLevelPreview == v->OneLevelPreview && FLevels.Count() == v->FLevels.Count() &&
           (SkipIds || ListID() == v->ListID()) && FLevels.SameAs(v->FLevels) &&
           TCustomRVInfo::SameAs(Value, SkipReferences, SkipIds);
}

// Identifiers count here, so a merge joins only lists that agree in identifier as well as in
// content. Mapping is not needed for that.
bool TRVListInfo::SameAsMapped(TCustomRVInfo& Value, const TRVIntegerList&) const {
    return SameAs(Value, true, false);
}

int TRVListInfo::Likeness(const TCustomRVInfo& Value) const {
    auto* v = dynamic_cast<const TRVListInfo*>(&Value);
    if (!v) return 0;
    // All other parts of the score are multiples of 100, so the 50 for an equal identifier only
    // decides between lists that otherwise score the same.
    int score = (ListID() == v->ListID() ? 50 : 0) + (OneLevelPreview == v->OneLevelPreview ? 100 : 0);
    int n = std::min(FLevels.Count(), v->FLevels.Count());
    for (int i = 0; i < n; ++i)
        score += FLevels.GetItem(i)->Likeness(*v->FLevels.GetItem(i));
    // Each level that only one list has costs 100, which can make the result negative: 3 levels
    // against none, with different OneLevelPreview and identifiers, give -300.
    score -= 100 * (std::max(FLevels.Count(), v->FLevels.Count()) - n);
    return score;
}

// A factory passed in must create TRVListInfo or a class derived from it, because merging casts
// the items without a check. An empty factory is replaced by one making plain TRVListInfo items.
TRVListInfos::TRVListInfos(TPersistent* Owner, TItemFactory ItemFactory)
    : TCustomRVInfos(
          Owner, ItemFactory ? std::move(ItemFactory) : [](TCollection* C) -> TCollectionItem* {
              return new TRVListInfo(C);
          }) {}

// Levels refer to an image list without owning it. Clearing every match keeps them from pointing
// to it after it is gone.
void TRVListInfos::RemoveImageList(TComponent* ImageList) {
    for (int i = 0; i < Count(); ++i) {
        TRVListLevelCollection& levels = GetItem(i)->Levels();
        for (int j = 0; j < levels.Count(); ++j)
            if (levels.GetItem(j)->ImageList == ImageList) levels.GetItem(j)->ImageList = nullptr;
    }
}
