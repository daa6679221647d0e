// Paragraph styles: construction, copying, comparing, likeness, and the
// paragraph style collection with its fallback and matching.
#include "richtext/engine/style/RVParaInfo.h"

#include "richtext/engine/style/RVStyle.h"

namespace {

// Copies, compares and scores paragraph formatting, and looks styles up by it. TCustomRVParaInfo
// covers the formatting itself; TParaInfo adds links to other styles and the modified-property
// sets, and its overrides build on the base versions. Partial copies and comparisons are steered
// by a property set, with one table tying option flags to properties. TParaInfos searches through
// SameExcept and gives a substitute style for an index out of range. A new formatting field has to
// join the copying, both comparisons and the likeness score, or styles that differ in it pass as
// equal.
bool Has(TRVParaInfoProperties Set, TRVParaInfoProperty P) {
    return Set & RVParaProp(P);
}

// The option that each option property stands for.
const std::pair<TRVParaInfoProperty, TRVParaOption> kOptionProps[] = {
    {rvpiNoWrap, rvpaoNoWrap},
    {rvpiReadOnly, rvpaoReadOnly},
    {rvpiStyleProtect, rvpaoStyleProtect},
    {rvpiDoNotWantReturns, rvpaoDoNotWantReturns},
    {rvpiKeepLinesTogether, rvpaoKeepLinesTogether},
    {rvpiKeepWithNext, rvpaoKeepWithNext},
};

} // namespace

TCustomRVParaInfo::TCustomRVParaInfo(TCollection* Collection) : TCustomRVInfo(Collection), FTabs(this) {
    StyleName = "Paragraph Style";
}

// A source of another class skips the whole block and reaches only the inherited Assign, which
// runs in either case.
void TCustomRVParaInfo::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TCustomRVParaInfo*>(Source)) {
        FirstIndent = src->FirstIndent;
        LeftIndent = src->LeftIndent;
        RightIndent = src->RightIndent;
        Alignment = src->Alignment;
        SpaceBefore = src->SpaceBefore;
        SpaceAfter = src->SpaceAfter;
        LineSpacing = src->LineSpacing;
        LineSpacingType = src->LineSpacingType;
        FBackground.Assign(&src->FBackground);
        FBorder.Assign(&src->FBorder);
        FTabs.Assign(&src->FTabs);
        Options = src->Options;
        BiDiMode = src->BiDiMode;
    }
    TCustomRVInfo::Assign(Source);
}

// Both 100 percent and a space between of 0 count as single spacing. A line spacing type other
// than these two gives false whatever its number is.
bool TCustomRVParaInfo::HasLineSpacing() const {
    return (LineSpacingType == rvlsPercent && LineSpacing != 100) ||
           (LineSpacingType == rvlsSpaceBetween && LineSpacing > 0);
}

// One drawn side is enough to make a box, and then the other side still takes its offset. With
// offsets of 5, a total width of 2 and only the left line drawn, the left gives 7 and the right
// gives 5.
int TCustomRVParaInfo::ListBoxRoom(bool Right) const {
    const TRVBooleanRect& lined = FBorder.VisibleBorders();
    if (FBorder.Style == rvbNone || !(lined.Left || lined.Top || lined.Right || lined.Bottom)) return 0;
    const bool drawn = Right ? lined.Right : lined.Left;
    return (Right ? FBorder.BorderOffsets().Right : FBorder.BorderOffsets().Left) +
           (drawn ? FBorder.GetTotalWidth() : 0);
}

// Properties outside Props keep their present values. The background and border get the whole set
// and pick out their own properties from it.
void TCustomRVParaInfo::CopyProperties(const TCustomRVParaInfo& Source, TRVParaInfoProperties Props) {
    auto has = [&](TRVParaInfoProperty P) { return Has(Props, P); };
    if (has(rvpiFirstIndent)) FirstIndent = Source.FirstIndent;
    if (has(rvpiLeftIndent)) LeftIndent = Source.LeftIndent;
    if (has(rvpiRightIndent)) RightIndent = Source.RightIndent;
    if (has(rvpiSpaceBefore)) SpaceBefore = Source.SpaceBefore;
    if (has(rvpiSpaceAfter)) SpaceAfter = Source.SpaceAfter;
    if (has(rvpiAlignment)) Alignment = Source.Alignment;
    if (has(rvpiLineSpacing)) LineSpacing = Source.LineSpacing;
    if (has(rvpiLineSpacingType)) LineSpacingType = Source.LineSpacingType;
    FBackground.CopyProperties(Source.FBackground, Props);
    FBorder.CopyProperties(Source.FBorder, Props);
    // Each option is merged by its own bit: the target's bit is cleared and the source's put in
    // its place, so an option that is off in the source is switched off here too, and the other
    // bits stay as they were.
    for (auto [prop, option] : kOptionProps)
        if (has(prop)) Options = TRVParaOptions((Options & ~option) | (Source.Options & option));
    // The cast only satisfies Assign, which takes a pointer that is not const.
    if (has(rvpiTabs)) FTabs.Assign(const_cast<TRVTabInfos*>(&Source.FTabs));
    if (has(rvpiBiDiMode)) BiDiMode = Source.BiDiMode;
}

bool TCustomRVParaInfo::SameAs(const TCustomRVInfo& AValue, bool SkipReferences, bool SkipIds) const {
    auto* v = dynamic_cast<const TCustomRVParaInfo*>(&AValue);
    if (!v) return false;
    return Alignment == v->Alignment && FirstIndent == v->FirstIndent && LeftIndent == v->LeftIndent &&
           RightIndent == v->RightIndent && SpaceBefore == v->SpaceBefore && SpaceAfter == v->SpaceAfter &&
           LineSpacing == v->LineSpacing && LineSpacingType == v->LineSpacingType && Options == v->Options &&
           BiDiMode == v->BiDiMode && FBackground.IsEqual(v->FBackground) && FTabs.IsEqual(v->FTabs) &&
           FBorder.IsEqual(v->FBorder) && TCustomRVInfo::SameAs(AValue, SkipReferences, SkipIds);
}

// A property in Ignored counts as equal whatever its values are. Style names matter only while
// CompareStyleNames is set.
bool TCustomRVParaInfo::SameExcept(const TCustomRVParaInfo& v, TRVParaInfoProperties Ignored) const {
    auto cmp = [&](TRVParaInfoProperty P, bool Equal) { return Has(Ignored, P) || Equal; };
    bool same = cmp(rvpiAlignment, Alignment == v.Alignment) &&
                cmp(rvpiFirstIndent, FirstIndent == v.FirstIndent) &&
                cmp(rvpiLeftIndent, LeftIndent == v.LeftIndent) &&
                cmp(rvpiRightIndent, RightIndent == v.RightIndent) &&
                cmp(rvpiSpaceBefore, SpaceBefore == v.SpaceBefore) &&
                cmp(rvpiSpaceAfter, SpaceAfter == v.SpaceAfter) &&
                cmp(rvpiLineSpacing, LineSpacing == v.LineSpacing) &&
                cmp(rvpiLineSpacingType, LineSpacingType == v.LineSpacingType) &&
                cmp(rvpiBiDiMode, BiDiMode == v.BiDiMode) && cmp(rvpiTabs, FTabs.IsEqual(v.FTabs)) &&
                FBackground.IsEqualEx(v.FBackground, Ignored) && FBorder.IsEqualEx(v.FBorder, Ignored) &&
                (!CompareStyleNames || StyleName == v.StyleName);
    // Options are compared bit by bit, so that ignoring one, such as rvpiNoWrap, still lets a
    // difference in another, such as rvpiKeepWithNext, fail the match.
    for (auto [prop, option] : kOptionProps)
        same = same && cmp(prop, (Options & option) == (v.Options & option));
    return same;
}

// A higher score means a closer style, and a value of another class scores 0. The score can also
// drop through the line spacing penalty, so it is a measure for ranking candidates and not a
// percentage.
int TCustomRVParaInfo::Likeness(const TCustomRVInfo& AValue) const {
    auto* value = dynamic_cast<const TCustomRVParaInfo*>(&AValue);
    if (!value) return 0;
    const TCustomRVParaInfo& v = *value;
    int score = NumberSimilarity(FirstIndent, v.FirstIndent, 1000) +
                NumberSimilarity(LeftIndent, v.LeftIndent, 1000) +
                NumberSimilarity(RightIndent, v.RightIndent, 1000) +
                NumberSimilarity(SpaceBefore, v.SpaceBefore, 1000) +
                NumberSimilarity(SpaceAfter, v.SpaceAfter, 1000);
    score += FBackground.Likeness(v.FBackground) + FTabs.Likeness(v.FTabs) + FBorder.Likeness(v.FBorder);
    if (Alignment == v.Alignment) score += 50000;
    if (BiDiMode == v.BiDiMode) score += 10000;
    // The read-only weight of 100000 is more than alignment, BiDi mode and the other five options
    // give together (50000 + 10000 + 13000), so a style that agrees on protection from editing is
    // strongly preferred.
    const std::pair<TRVParaOption, int> weights[] = {
        {rvpaoNoWrap, 1000},           {rvpaoReadOnly, 100000},
        {rvpaoStyleProtect, 1000},     {rvpaoDoNotWantReturns, 10000},
        {rvpaoKeepLinesTogether, 500}, {rvpaoKeepWithNext, 500}};
    for (auto [option, weight] : weights)
        if ((Options & option) == (v.Options & option)) score += weight;
    // The numbers are compared only under the same type, because 150 as a percentage and 150 as a
    // distance have nothing in common. With different types, 150 percent against a space between
    // of 0 costs 20000, while 100 percent against 0 costs nothing, as both are single spacing.
    if (LineSpacingType == v.LineSpacingType)
        score += NumberSimilarity(LineSpacing, v.LineSpacing, 5000);
    else if (HasLineSpacing() != v.HasLineSpacing())
        score -= 20000;
    return score;
}

// ---------------------------------------------------------------- TParaInfo

TParaInfo::TParaInfo(TCollection* Collection) : TCustomRVParaInfo(Collection) {}

void TParaInfo::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TParaInfo*>(Source)) {
        NextParaNo = src->NextParaNo;
        DefStyleNo = src->DefStyleNo;
        ModifiedProperties1 = src->ModifiedProperties1;
        ModifiedProperties2 = src->ModifiedProperties2;
    }
    TCustomRVParaInfo::Assign(Source);
}

// A value that is not a TParaInfo can still be equal, on the strength of the base comparison
// alone. SkipReferences leaves out NextParaNo and DefStyleNo, which are indexes and mean something
// only within their own style sheet.
bool TParaInfo::SameAs(const TCustomRVInfo& Value, bool SkipReferences, bool SkipIds) const {
    if (!TCustomRVParaInfo::SameAs(Value, SkipReferences, SkipIds)) return false;
    if (auto* v = dynamic_cast<const TParaInfo*>(&Value))
        return ModifiedProperties1 == v->ModifiedProperties1 &&
               ModifiedProperties2 == v->ModifiedProperties2 && StyleTemplateId == v->StyleTemplateId &&
               (SkipReferences || (NextParaNo == v->NextParaNo && DefStyleNo == v->DefStyleNo));
    return true;
}

// Compares with a style from another collection, whose NextParaNo has to be translated through
// Mapping first. If Value has 2 there and Mapping holds 5 at index 2, the styles match only when
// this style's NextParaNo is 5. A negative NextParaNo in Value is accepted without comparing.
bool TParaInfo::SameAsMapped(TCustomRVInfo& Value, const TRVIntegerList& Mapping) const {
    if (!SameAs(Value, true, false)) return false;
    auto* v = dynamic_cast<TParaInfo*>(&Value);
    if (!v || v->NextParaNo < 0) return true;
    if (v->NextParaNo < Mapping.Count()) return Mapping.GetItem(v->NextParaNo) == NextParaNo;
    // An index past the end of Mapping has no counterpart, so the link is cut in Value itself.
    // This is a side effect of comparing, and the reason why Value is not const.
    v->NextParaNo = -1;
    return true;
}

// StyleTemplateId and the modified-property sets are compared whatever Ignored holds, so a style
// of another template does not match even if it looks the same.
bool TParaInfo::SameExcept(const TCustomRVParaInfo& Value, TRVParaInfoProperties Ignored) const {
    if (!TCustomRVParaInfo::SameExcept(Value, Ignored)) return false;
    if (auto* v = dynamic_cast<const TParaInfo*>(&Value))
        return (Has(Ignored, rvpiNextParaNo) || NextParaNo == v->NextParaNo) &&
               (Has(Ignored, rvpiDefStyleNo) || DefStyleNo == v->DefStyleNo) &&
               StyleTemplateId == v->StyleTemplateId && ModifiedProperties1 == v->ModifiedProperties1 &&
               ModifiedProperties2 == v->ModifiedProperties2;
    return true;
}

// ---------------------------------------------------------------- TParaInfos

TParaInfos::TParaInfos(TPersistent* Owner, TItemFactory ItemFactory)
    : TCustomRVInfos(
          Owner, ItemFactory ? std::move(ItemFactory) : [](TCollection* C) -> TCollectionItem* {
              // Serves only when no factory is given; TRVStyle passes its own, which goes through
              // NewParaStyleClass.
              return new TParaInfo(C);
          }) {}

TParaInfos::~TParaInfos() = default;

TParaInfo* TParaInfos::GetItem(int Index) {
    if (Index >= 0 && Index < Count()) return static_cast<TParaInfo*>(Items(Index));
    // The substitute is made once, on first need, and belongs to this collection. Later calls
    // return the same object, so changes made to style 0 afterwards do not reach it, while changes
    // made through the returned pointer stay.
    if (!FFallbackItem) {
        auto* rvStyle = dynamic_cast<TRVStyle*>(GetOwner());
        // The class of the substitute comes from the style sheet, so a collection with another
        // owner can be read only with indexes in range.
        if (!rvStyle) throw EConvertError("Invalid class typecast");
        // Made without a collection, so it does not become one of the items and Count() stays as
        // it is.
        FFallbackItem.reset(rvStyle->NewParaStyleClass(nullptr));
        if (Count() > 0) FFallbackItem->Assign(Items(0));
        FFallbackItem->SpaceBefore = FFallbackItem->SpaceAfter = 1;
        FFallbackItem->LeftIndent = FFallbackItem->RightIndent = 1;
        TRVBorder& border = FFallbackItem->Border();
        border.Color = clRed;
        border.Style = rvbSingle;
        border.Width = 2;
        border.BorderOffsets().SetAll(1);
    }
    return FFallbackItem.get();
}

void TParaInfos::SetItem(int Index, TParaInfo* Value) {
    Items(Index)->Assign(Value);
}

// Only the properties in Mask have to agree, as the rest are turned into the ignored set.
// BaseStyle is tried first, so that it is kept when several styles match; after it the lowest
// index wins, and -1 means that none fits.
int TParaInfos::FindMatchingStyle(int BaseStyle, const TParaInfo& Style, TRVParaInfoProperties Mask) {
    TRVParaInfoProperties ignored = AllParaStyleProperties & ~Mask;
    // The range is checked before GetItem, which would otherwise offer the substitute style for
    // comparison.
    if (BaseStyle >= 0 && BaseStyle < Count() && Style.SameExcept(*GetItem(BaseStyle), ignored))
        return BaseStyle;
    for (int i = 0; i < Count(); ++i)
        if (i != BaseStyle && Style.SameExcept(*GetItem(i), ignored)) return i;
    return -1;
}

// Looks for a style that equals the base in all that SameExcept compares but has the wanted
// alignment. For a bad BaseStyle the base is the substitute style, and the range check keeps that
// index from being returned.
int TParaInfos::FindStyleWithAlignment(int BaseStyle, TRVAlignment Alignment) {
    TParaInfo* base = GetItem(BaseStyle);
    if (BaseStyle >= 0 && BaseStyle < Count() && base->Alignment == Alignment) return BaseStyle;
    for (int i = 0; i < Count(); ++i) {
        TParaInfo* item = GetItem(i);
        if (i != BaseStyle && item->Alignment == Alignment &&
            base->SameExcept(*item, RVParaProp(rvpiAlignment)))
            return i;
    }
    return -1;
}
