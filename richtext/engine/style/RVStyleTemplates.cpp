// Style templates: names and ids, the parent links and their cycle check,
// applying a template chain to a text or paragraph style, and the
// collection's copying, resetting and linking.
#include "richtext/engine/style/RVStyleTemplates.h"

#include <algorithm>

#include "platform/rtl/Random.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVErrors.h"

namespace {

// The low 27 bits of a combined paragraph property set, which belong to ModifiedProperties1. The
// bits from 27 up belong to ModifiedProperties2, so bit 28 of the set is bit 1 there.
constexpr TRVParaInfoProperties Para1Mask = (TRVParaInfoProperties(1) << 27) - 1;

[[noreturn]] void RaiseInvalidProperty() {
    throw EZoroZudoError(errRVInvalidProperty);
}

} // namespace

// The styles inside a template describe formatting only. The setters for base style, name,
// standard flag and template id refuse every value by raising errRVInvalidProperty, for text,
// paragraph and list styles alike.
void TRVSTFontInfo::SetBaseStyleNo(int32_t) {
    RaiseInvalidProperty();
}
void TRVSTFontInfo::SetStyleName(const AnsiString&) {
    RaiseInvalidProperty();
}
void TRVSTFontInfo::SetStandard(bool) {
    RaiseInvalidProperty();
}
void TRVSTFontInfo::SetStyleTemplateId(TRVStyleTemplateId) {
    RaiseInvalidProperty();
}
void TRVSTParaInfo::SetBaseStyleNo(int32_t) {
    RaiseInvalidProperty();
}
void TRVSTParaInfo::SetStyleName(const AnsiString&) {
    RaiseInvalidProperty();
}
void TRVSTParaInfo::SetStandard(bool) {
    RaiseInvalidProperty();
}
void TRVSTParaInfo::SetStyleTemplateId(TRVStyleTemplateId) {
    RaiseInvalidProperty();
}
void TRVSTListInfo::SetBaseStyleNo(int32_t) {
    RaiseInvalidProperty();
}
void TRVSTListInfo::SetStyleName(const AnsiString&) {
    RaiseInvalidProperty();
}
void TRVSTListInfo::SetStandard(bool) {
    RaiseInvalidProperty();
}
void TRVSTListInfo::SetStyleTemplateId(TRVStyleTemplateId) {
    RaiseInvalidProperty();
}

// ---------------------------------------------------------------- TRVStyleTemplate

TRVStyleTemplate::TRVStyleTemplate(TCollection* Collection)
    : TCollectionItem(Collection), FTextStyle(std::make_unique<TRVSTFontInfo>(this)),
      FParaStyle(std::make_unique<TRVSTParaInfo>(this)), FListStyle(std::make_unique<TRVSTListInfo>(this)) {
    // A new template gets a free name at once, except while the owning TRVStyle is loading.
    if (TRVStyleTemplateCollection* templates = Templates()) {
        auto* style = dynamic_cast<TRVStyle*>(templates->GetOwner());
        if (!style || !(style->ComponentState() & csLoading)) MakeUniqueName();
    }
}

// Takes the template out of the tree from both sides, so that neither its parent nor its children
// keep a pointer to it. The children become roots and do not move up to the grandparent.
TRVStyleTemplate::~TRVStyleTemplate() {
    if (FParent) FParent->RemoveChild(this);
    for (TRVStyleTemplate* child : FChildren) {
        child->FParent = nullptr;
        child->FParentId = -1;
    }
    if (TRVStyleTemplateCollection* templates = Templates())
        if (templates->FNormalStyleTemplate == this) templates->FNormalStyleTemplate = nullptr;
}

TRVStyleTemplateCollection* TRVStyleTemplate::Templates() const {
    return dynamic_cast<TRVStyleTemplateCollection*>(Collection());
}

// Tells whether parent ids can be resolved now. Outside a collection owned by a TRVStyle, or while
// that style loads, SetParentId only stores the id and UpdateParentReferences makes the links.
bool TRVStyleTemplate::Linked() const {
    TRVStyleTemplateCollection* templates = Templates();
    auto* style = templates ? dynamic_cast<TRVStyle*>(templates->GetOwner()) : nullptr;
    return style && !(style->ComponentState() & csLoading);
}

void TRVStyleTemplate::MakeUniqueName() {
    TRVStyleTemplateCollection* templates = Templates();
    if (!templates) return;
    // Numbering starts again when this is the only template or the counter has reached its upper
    // limit.
    if (templates->Count() == 1 || templates->FNameCounter == 2147483647) templates->FNameCounter = 0;
    auto taken = [&](const AnsiString& Candidate) {
        for (int i = 0; i < templates->Count(); ++i)
            if (templates->GetItem(i) != this && templates->GetItem(i)->FName == Candidate) return true;
        return false;
    };
    auto next = [&](const AnsiString& Pattern) {
        // Wraps to 1 before the largest integer is used, so the increment cannot overflow.
        if (++templates->FNameCounter == 2147483647) templates->FNameCounter = 1;
        return Format(Pattern, {templates->FNameCounter});
    };
    // A pattern without a number (or a broken one) would never give a free
    // name: after as many tries as there are templates the default is used.
    AnsiString name;
    try {
        // With the pattern "Head %d" and a counter of 0 this tries "Head 1", then "Head 2" and so
        // on. There are fewer other templates than tries, so a pattern that gives a different name
        // each time finds a free one.
        for (int tries = 0; tries <= templates->Count(); ++tries)
            if (AnsiString candidate = next(templates->DefStyleName); !taken(candidate)) {
                name = candidate;
                break;
            }
    } catch (const Exception&) {
    }
    // An empty name marks that the pattern failed, raised an exception or gave empty text. The
    // numbers in the fallback change with each try, so a free name turns up.
    while (name.empty())
        if (AnsiString candidate = next("Style %d"); !taken(candidate)) name = candidate;
    SetName(name);
}

// Keeps the collection's pointer to its "Normal" template in step with the names. The comparison
// is exact, and the template that was given the name last holds the pointer.
void TRVStyleTemplate::SetName(const AnsiString& Value) {
    if (Value == FName) return;
    TRVStyleTemplateCollection* templates = Templates();
    if (templates && FName == "Normal" && templates->FNormalStyleTemplate == this)
        templates->FNormalStyleTemplate = nullptr;
    FName = Value;
    if (templates && FName == "Normal") templates->FNormalStyleTemplate = this;
}

// An id is drawn on first use and then stays. Asking one template can make others draw theirs,
// since the check for duplicates calls Id on each of them; a candidate already in use is drawn
// again.
TRVStyleTemplateId TRVStyleTemplate::Id() const {
    if (FId > 0) return FId;
    TRVStyleTemplateCollection* templates = Templates();
    // Ids start at 1: a parent id of 0 or less means "none". The candidate
    // is held while the others are asked, so that the ones that draw theirs
    // meanwhile see it and do not ask back.
    for (;;) {
        FId = TRVStyleTemplateId(RandomInRange(1, 0x7FFFFFFE));
        bool used = false;
        for (int i = 0; templates && !used && i < templates->Count(); ++i) {
            const TRVStyleTemplate* other = templates->GetItem(i);
            used = other != this && other->Id() == FId;
        }
        if (!used) return FId;
    }
}

void TRVStyleTemplate::AddChild(TRVStyleTemplate* Child) {
    FChildren.push_back(Child);
}

void TRVStyleTemplate::RemoveChild(TRVStyleTemplate* Child) {
    // Removing a child that is not in the list does nothing.
    std::erase(FChildren, Child);
    // The list is given back when it becomes empty.
    if (FChildren.empty()) FChildren.shrink_to_fit();
}

// Links the template to a new parent and keeps both directions of the tree in step. An id that no
// template has is still stored, without a link, so UpdateParentReferences can resolve it later. A
// value of 0 or less makes the template a root.
void TRVStyleTemplate::SetParentId(TRVStyleTemplateId Value) {
    if (Value == FParentId) return;
    bool linked = Linked();
    if (linked && FParentId > 0 && FParent) FParent->RemoveChild(this);
    FParentId = Value;
    FParent = nullptr;
    if (!linked || Value <= 0) return;
    TRVStyleTemplate* parent = Templates()->FindById(Value);
    if (!parent) return;
    std::vector<const TRVStyleTemplate*> visited;
    // Climbs from the new parent to the root. If B is a child of A and A is to become a child of
    // B, the walk meets B and then A itself, and the call fails. The old link is already gone by
    // then, so A is left as a root.
    for (const TRVStyleTemplate* t = parent; t; t = t->FParent) {
        if (t == this) {
            FParentId = -1;
            throw EZoroZudoError(errRVCircularReference);
        }
        // Ends the climb in a loop that does not contain this template, which would otherwise go
        // on forever.
        if (std::find(visited.begin(), visited.end(), t) != visited.end()) break;
        visited.push_back(t);
    }
    FParent = parent;
    parent->AddChild(this);
}

void TRVStyleTemplate::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TRVStyleTemplate*>(Source);
    if (!source) {
        TCollectionItem::Assign(Source);
        return;
    }
    FTextStyle->Assign(source->FTextStyle.get());
    FParaStyle->Assign(source->FParaStyle.get());
    // An id means something only within its own collection, so the parent is taken over only
    // there. AssignTemplates sets the parents itself when it copies between collections.
    if (Collection() && source->Collection() == Collection()) SetParentId(source->FParentId);
    SetName(source->FName);
    ValidTextProperties = source->ValidTextProperties;
    ValidParaProperties1 = source->ValidParaProperties1;
    ValidParaProperties2 = source->ValidParaProperties2;
}

// Walks from this template up to its root and takes each property from the nearest template that
// defines it. If the child defines 0x3, the parent 0x6 and Props is 0x7, the child supplies 0x3,
// the parent only 0x4, and 0x7 is returned. The walk ends only if the parent links have no cycle.
TRVFontInfoProperties TRVStyleTemplate::ApplyTextChain(TCustomRVFontInfo& TextStyle,
                                                       TRVFontInfoProperties Props) const {
    TRVFontInfoProperties applied = 0;
    for (const TRVStyleTemplate* t = this; t; t = t->FParent) {
        TRVFontInfoProperties p = t->ValidTextProperties & Props & ~applied;
        if (p) {
            TextStyle.CopyProperties(*t->FTextStyle, p);
            applied |= p;
        }
    }
    return applied;
}

TRVParaInfoProperties TRVStyleTemplate::ApplyParaChain(TCustomRVParaInfo& ParaStyle,
                                                       TRVParaInfoProperties Props) const {
    TRVParaInfoProperties applied = 0;
    for (const TRVStyleTemplate* t = this; t; t = t->FParent) {
        // Both halves of the valid set are joined first, so one mask can track what the nearer
        // templates have already supplied.
        TRVParaInfoProperties p =
            RVParaProps(t->ValidParaProperties1, t->ValidParaProperties2) & Props & ~applied;
        if (p) {
            ParaStyle.CopyProperties(*t->FParaStyle, p);
            applied |= p;
        }
    }
    return applied;
}

// Fills the style in order of priority: this template's chain, the chain of the paragraph's
// template, then the Normal template or, without one, the first text style. Each stage gets only
// what the earlier ones left open. A style that is not a TFontInfo has no record of modified
// properties and skips the last stage.
void TRVStyleTemplate::ApplyToTextStyle(TCustomRVFontInfo& TextStyle, const TCustomRVParaInfo* ParaStyle,
                                        bool OverrideModified) {
    auto* font = dynamic_cast<TFontInfo*>(&TextStyle);
    TRVFontInfoProperties props = AllTextStyleProperties;
    if (!OverrideModified && font) props &= ~font->ModifiedProperties;
    TRVFontInfoProperties applied = ApplyTextChain(TextStyle, props);
    TRVStyleTemplateCollection* templates = Templates();
    // Text takes its paragraph template's text properties where its own
    // template defines none.
    if (ParaStyle && ParaStyle->StyleTemplateId > 0 && templates)
        if (TRVStyleTemplate* paraTemplate = templates->FindById(ParaStyle->StyleTemplateId)) {
            TRVFontInfoProperties second = AllTextStyleProperties & ~applied;
            // Directly modified properties are spared here, unless the text's template id is
            // already that of the paragraph template. The test reads the id from before this call,
            // so it must precede the assignment of StyleTemplateId below.
            if (font && font->StyleTemplateId != paraTemplate->Id()) second &= ~font->ModifiedProperties;
            applied |= paraTemplate->ApplyTextChain(TextStyle, second);
        }
    if (!font) return;
    if (OverrideModified) {
        // What a template has just supplied no longer counts as modified; properties that no
        // template defined keep their mark and are left out of the last stage.
        font->ModifiedProperties &= ~applied;
        font->StyleTemplateId = Id();
    }
    TRVFontInfoProperties rest = AllTextStyleProperties & ~applied & ~font->ModifiedProperties;
    if (!rest) return;
    if (templates && templates->FNormalStyleTemplate)
        templates->FNormalStyleTemplate->ApplyTextChain(TextStyle, rest);
    else if (auto* style = templates ? dynamic_cast<TRVStyle*>(templates->GetOwner()) : nullptr)
        TextStyle.CopyProperties(*style->TextStyles().GetItem(0), rest);
}

void TRVStyleTemplate::ApplyToParaStyle(TCustomRVParaInfo& ParaStyle, bool OverrideModified) {
    auto* para = dynamic_cast<TParaInfo*>(&ParaStyle);
    // Evaluated anew at each call, since the flags are cleared between its two uses.
    auto modified = [&] {
        return para ? RVParaProps(para->ModifiedProperties1, para->ModifiedProperties2) : 0;
    };
    TRVParaInfoProperties props = AllParaStyleProperties;
    if (!OverrideModified) props &= ~modified();
    TRVParaInfoProperties applied = ApplyParaChain(ParaStyle, props);
    if (!para) return;
    if (OverrideModified) {
        // Splits the combined set back into its stored halves: bits 0 to 26 clear the first, and
        // the rest, shifted down by 27, the second.
        para->ModifiedProperties1 &= TRVParaInfoProperties1(~(applied & Para1Mask));
        para->ModifiedProperties2 &= TRVParaInfoProperties2(~(applied >> 27));
        para->StyleTemplateId = Id();
    }
    // Neither defined by the chain nor modified by hand. Such properties come from the Normal
    // template or, without one, from the first paragraph style.
    TRVParaInfoProperties rest = AllParaStyleProperties & ~applied & ~modified();
    if (!rest) return;
    TRVStyleTemplateCollection* templates = Templates();
    if (templates && templates->FNormalStyleTemplate)
        templates->FNormalStyleTemplate->ApplyParaChain(ParaStyle, rest);
    else if (auto* style = templates ? dynamic_cast<TRVStyle*>(templates->GetOwner()) : nullptr)
        ParaStyle.CopyProperties(*style->ParaStyles().GetItem(0), rest);
}

// ---------------------------------------------------------------- the collection

TRVStyleTemplateCollection::TRVStyleTemplateCollection(TPersistent* Owner)
    : TOwnedCollection(Owner, [](TCollection* C) -> TCollectionItem* { return new TRVStyleTemplate(C); }) {}

// Must happen here and not in the base destructor: each template casts its collection to this
// class and looks at FNormalStyleTemplate while it is destroyed.
TRVStyleTemplateCollection::~TRVStyleTemplateCollection() {
    // The templates reach back into this collection while they go.
    Clear();
}

TRVStyleTemplate* TRVStyleTemplateCollection::FindById(TRVStyleTemplateId Id) const {
    int index = IndexOfId(Id);
    return index >= 0 ? GetItem(index) : nullptr;
}

// Asks each template through Id, so templates without an id draw one during the search. An id of 0
// or less matches nothing, and -1 reports that.
int TRVStyleTemplateCollection::IndexOfId(TRVStyleTemplateId Id) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id() == Id) return i;
    return -1;
}

void TRVStyleTemplateCollection::Assign(TPersistent* Source) {
    if (auto* templates = dynamic_cast<TRVStyleTemplateCollection*>(Source)) {
        // The copies get ids of their own; only a direct call of AssignTemplates can keep those of
        // the source.
        AssignTemplates(*templates, false);
        return;
    }
    TOwnedCollection::Assign(Source);
}

void TRVStyleTemplateCollection::AssignTemplates(TRVStyleTemplateCollection& Source, bool CopyIds) {
    // Clearing would otherwise empty the source as well.
    if (&Source == this) return;
    Clear();
    for (int i = 0; i < Source.Count(); ++i)
        Add()->Assign(Source.GetItem(i));
    // All ids are in place before the first parent is set, because SetParentId searches by id and
    // a parent may come after its child in the list.
    for (int i = 0; i < Count(); ++i) {
        TRVStyleTemplate* source = Source.GetItem(i);
        if (CopyIds) GetItem(i)->FId = source->Id();
    }
    // With copied ids the parent id is taken over as it is. Otherwise the parent is found by its
    // place: if the source's parent is item 2, the parent here is item 2 of the copy, which works
    // because the items were added in the same order.
    for (int i = 0; i < Count(); ++i) {
        TRVStyleTemplate* source = Source.GetItem(i);
        if (CopyIds)
            GetItem(i)->SetParentId(source->ParentId());
        else if (source->Parent())
            GetItem(i)->SetParentId(GetItem(source->Parent()->Index())->Id());
    }
}

// With a Normal template the style is rebuilt from it, even where it was modified. Without one it
// becomes a copy of the first text style, with no modified marks and no template; ParaStyle plays
// no part then.
void TRVStyleTemplateCollection::ResetTextStyle(TCustomRVFontInfo& TextStyle,
                                                const TCustomRVParaInfo* ParaStyle) {
    if (FNormalStyleTemplate) {
        FNormalStyleTemplate->ApplyToTextStyle(TextStyle, ParaStyle, true);
        return;
    }
    auto* style = dynamic_cast<TRVStyle*>(GetOwner());
    if (!style) return;
    TextStyle.Assign(style->TextStyles().GetItem(0));
    if (auto* font = dynamic_cast<TFontInfo*>(&TextStyle)) {
        font->ModifiedProperties = 0;
        font->StyleTemplateId = -1;
    }
}

// Follows the same two ways as ResetTextStyle, with the first paragraph style as the fallback.
void TRVStyleTemplateCollection::ResetParaStyle(TCustomRVParaInfo& ParaStyle) {
    if (FNormalStyleTemplate) {
        FNormalStyleTemplate->ApplyToParaStyle(ParaStyle, true);
        return;
    }
    auto* style = dynamic_cast<TRVStyle*>(GetOwner());
    if (!style) return;
    ParaStyle.Assign(style->ParaStyles().GetItem(0));
    if (auto* para = dynamic_cast<TParaInfo*>(&ParaStyle)) {
        para->ModifiedProperties1 = 0;
        para->ModifiedProperties2 = 0;
        para->StyleTemplateId = -1;
    }
}

// Rebuilds the pointers and child lists from the stored ids. All old links go in a first pass, so
// that the cycle check in the second one climbs only through links made there.
void TRVStyleTemplateCollection::UpdateParentReferences() {
    for (int i = 0; i < Count(); ++i) {
        TRVStyleTemplate* t = GetItem(i);
        if (t->FParent) t->FParent->RemoveChild(t);
        t->FParent = nullptr;
    }
    // Stored ids may name a cycle, which no chain could walk: the template
    // that would close one becomes a root.
    for (int i = 0; i < Count(); ++i) {
        TRVStyleTemplate* t = GetItem(i);
        if (t->FParentId <= 0) continue;
        TRVStyleTemplate* parent = FindById(t->FParentId);
        if (!parent) continue;
        bool cycle = false;
        // The links made so far contain no cycle, so the climb ends. If A names B and B names A, A
        // is linked to B first; for B the climb from A reaches B, and B becomes a root.
        for (const TRVStyleTemplate* up = parent; up && !cycle; up = up->FParent)
            cycle = up == t;
        if (cycle) {
            t->FParentId = -1;
            continue;
        }
        t->FParent = parent;
        parent->AddChild(t);
    }
}
