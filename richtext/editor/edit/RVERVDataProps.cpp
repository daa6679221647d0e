// The editing data's primitives that set published properties of an item
// or of one of its sub-documents by name, recording the old values.
#include <typeinfo>

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/TypInfo.h"
#include "richtext/editor/edit/RVERVData.h"

namespace {

// Changes published properties of an item, or of one of its sub-documents, by dotted name and
// leaves the previous values in an undo record. A setter first resolves the live item, the owning
// object and the property, then compares the current value with the wanted one and stops if
// nothing differs. Otherwise it hands a record to the undo list, if one is active, and only then
// writes the value between the item's BeforeUndoChangeProperty and AfterUndoChangeProperty calls.
// The returned record pointer is borrowed, since ownership moves into Record.
struct TPropTarget {
    TObject* Object;
    const TPropInfo* Prop;
};

// The property a name stands for, through object properties on the way.
TPropTarget FindProperty(TObject& Root, const AnsiString& Path) {
    TObject* object = &Root;
    std::size_t start = 0;
    // Each pass resolves one part of the path. With "VisibleBorders.Left" the dot is at 14, so the
    // first pass finds VisibleBorders and steps into its object; start becomes 15, and the second
    // pass finds Left, meets no further dot and returns.
    for (;;) {
        std::size_t dot = Path.find('.', start);
        AnsiString part = Path.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start);
        const TPropInfo* prop = GetPropInfo(object, part);
        if (!prop || !prop->PropType) throw EZoroZudoError(errRVInvalidProperty);
        if (dot == AnsiString::npos) return {object, prop};
        // A part followed by a dot must be an object property, because the next part is looked up
        // in the object it holds.
        if (prop->PropType->Kind != tkClass) throw EZoroZudoError(errRVInvalidProperty);
        object = GetObjectProp(object, prop);
        // An object property may hold null, which leaves nothing to look up the next part in.
        if (!object) throw EZoroZudoError(errRVInvalidProperty);
        start = dot + 1;
    }
}

// The item, or its sub-document at Location; a location the item no longer
// has means the record belongs to another document.
TObject& PropertyOwner(TCustomRVItemInfo& Item, const TRVStoreSubRVData* Location) {
    if (!Location) return Item;
    std::unique_ptr<TRVStoreSubRVData> position;
    for (TCustomRVData* sub = Item.GetSubDocument(position, rvsdFirst); sub;
         sub = Item.GetSubDocument(position, rvsdNext)) {
        if (!position) continue;
        const TRVStoreSubRVData& here = *position;
        // The class is compared first, so Compare only meets a location of its own kind.
        if (typeid(here) == typeid(*Location) && here.Compare(*Location) == 0) return *sub;
    }
    throw ERVUndoMismatch(errRVInternal);
}

// RecordClass is a factory chosen by the caller, and what it makes must be a T. Holder owns the
// object from the start, so a wrong kind is freed when the exception unwinds.
template <class T>
T& MakeRecord(TRVUndoPropsClass RecordClass, std::unique_ptr<TRVUndoModifyItemProps>& Holder) {
    Holder = RecordClass();
    auto* record = dynamic_cast<T*>(Holder.get());
    if (!record) throw EZoroZudoError(errRVInternal);
    return *record;
}

// The location is duplicated because the record outlives the call, while SubDocument stays the
// caller's. A null location stays null, which PropertyOwner reads as the item itself.
void Fill(TRVUndoModifyItemProps& Record, int ItemNo, const TRVStoreSubRVData* SubDocument, bool AffectsSize,
          bool AffectsWidth) {
    Record.ItemNo = ItemNo;
    Record.SubDocument = SubDocument ? SubDocument->Duplicate() : nullptr;
    Record.AffectsSize = AffectsSize;
    Record.AffectsWidth = AffectsWidth;
}

} // namespace

// A null result has two meanings: the value was already there, or it was written with no undo list
// active. Callers can't use it to tell whether the property changed.
TRVUndoModifyItemProps* TRVEditRVData::UndoableSetOrdProperty(int ItemNo,
                                                              const TRVStoreSubRVData* SubDocument,
                                                              TRVUndoPropsClass RecordClass, bool AffectsSize,
                                                              bool AffectsWidth, int64_t Value,
                                                              const AnsiString& PropName) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    TPropTarget target = FindProperty(PropertyOwner(item, SubDocument), PropName);
    int64_t old = GetOrdProp(target.Object, target.Prop);
    if (old == Value) return nullptr;
    TRVUndoModifyItemProps* made = nullptr;
    if (GetActiveUndoList()) {
        std::unique_ptr<TRVUndoModifyItemProps> holder;
        auto& record = MakeRecord<TRVUndoModifyItemIntProperty>(RecordClass, holder);
        Fill(record, ItemNo, SubDocument, AffectsSize, AffectsWidth);
        record.PropName = PropName;
        record.Value = old;
        // Taken before the move: moving the holder hands over ownership but leaves the record at
        // the same address.
        made = &record;
        Record(std::move(holder));
    }
    item.BeforeUndoChangeProperty();
    // The guard makes the closing call on every way out, even if the property's setter throws.
    TScopeGuard after([&] { item.AfterUndoChangeProperty(); });
    SetOrdProp(target.Object, target.Prop, Value);
    return made;
}

// Follows the same steps as UndoableSetOrdProperty and shares its record class, so RecordClass
// must make a TRVUndoModifyItemIntProperty here too.
TRVUndoModifyItemProps* TRVEditRVData::UndoableSetStrProperty(int ItemNo,
                                                              const TRVStoreSubRVData* SubDocument,
                                                              TRVUndoPropsClass RecordClass, bool AffectsSize,
                                                              bool AffectsWidth, const AnsiString& Value,
                                                              const AnsiString& PropName) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    TPropTarget target = FindProperty(PropertyOwner(item, SubDocument), PropName);
    AnsiString old = GetStrProp(target.Object, target.Prop);
    if (old == Value) return nullptr;
    TRVUndoModifyItemProps* made = nullptr;
    if (GetActiveUndoList()) {
        std::unique_ptr<TRVUndoModifyItemProps> holder;
        auto& record = MakeRecord<TRVUndoModifyItemIntProperty>(RecordClass, holder);
        Fill(record, ItemNo, SubDocument, AffectsSize, AffectsWidth);
        record.PropName = PropName;
        // Tells whoever reads the record that the old value is in StrValue and not in Value.
        record.IsString = true;
        record.StrValue = old;
        made = &record;
        Record(std::move(holder));
    }
    item.BeforeUndoChangeProperty();
    TScopeGuard after([&] { item.AfterUndoChangeProperty(); });
    SetStrProp(target.Object, target.Prop, Value);
    return made;
}

// Sets several ordinal properties as one undo step. Only the values that differ are recorded, but
// when at least one differs all pairs are written.
TRVUndoModifyItemProps*
TRVEditRVData::UndoableSetOrdProperties(int ItemNo, const TRVStoreSubRVData* SubDocument,
                                        TRVUndoPropsClass RecordClass, bool AffectsSize, bool AffectsWidth,
                                        const std::vector<std::pair<AnsiString, int64_t>>& Values) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    TObject& owner = PropertyOwner(item, SubDocument);
    // Every name is found before anything changes.
    std::vector<TPropTarget> targets;
    for (const auto& [name, value] : Values)
        targets.push_back(FindProperty(owner, name));
    std::vector<std::pair<AnsiString, int64_t>> old;
    // Runs from the last pair to the first; the test comes before the decrement, so an empty list
    // makes no pass. With wanted A=1, B=2, C=3 and current 5, 2, 7, old becomes C=7, A=5.
    for (std::size_t i = Values.size(); i-- > 0;)
        if (int64_t now = GetOrdProp(targets[i].Object, targets[i].Prop); now != Values[i].second)
            old.emplace_back(Values[i].first, now);
    if (old.empty()) return nullptr;
    TRVUndoModifyItemProps* made = nullptr;
    if (GetActiveUndoList()) {
        std::unique_ptr<TRVUndoModifyItemProps> holder;
        auto& record = MakeRecord<TRVUndoModifyItemIntProperties>(RecordClass, holder);
        Fill(record, ItemNo, SubDocument, AffectsSize, AffectsWidth);
        record.Values = old;
        made = &record;
        Record(std::move(holder));
    }
    item.BeforeUndoChangeProperty();
    TScopeGuard after([&] { item.AfterUndoChangeProperty(); });
    // Written last to first as well, so if a name occurs twice, the earlier pair in Values is
    // written last and stays.
    for (std::size_t i = Values.size(); i-- > 0;)
        SetOrdProp(targets[i].Object, targets[i].Prop, Values[i].second);
    return made;
}

// Treats the four sides as one value: if a single side differs, the record takes all four old
// flags and all four are written. The record class is fixed here and not passed in by the caller.
TRVUndoModifyItemProps* TRVEditRVData::UndoableSetVisibleBorders(int ItemNo,
                                                                 const TRVStoreSubRVData* SubDocument,
                                                                 bool Left, bool Top, bool Right,
                                                                 bool Bottom) {
    TCustomRVItemInfo& item = LiveItem(ItemNo);
    TObject& owner = PropertyOwner(item, SubDocument);
    const char* names[] = {"VisibleBorders.Left", "VisibleBorders.Top", "VisibleBorders.Right",
                           "VisibleBorders.Bottom"};
    const bool wanted[] = {Left, Top, Right, Bottom};
    TPropTarget targets[4] = {FindProperty(owner, names[0]), FindProperty(owner, names[1]),
                              FindProperty(owner, names[2]), FindProperty(owner, names[3])};
    bool now[4];
    bool same = true;
    for (int i = 0; i < 4; ++i) {
        // Any nonzero ordinal counts as a visible side, so the comparison below is between plain
        // flags.
        now[i] = GetOrdProp(targets[i].Object, targets[i].Prop) != 0;
        same &= now[i] == wanted[i];
    }
    if (same) return nullptr;
    TRVUndoModifyItemProps* made = nullptr;
    if (GetActiveUndoList()) {
        std::unique_ptr<TRVUndoModifyItemProps> holder;
        auto& record =
            MakeRecord<TRVUndoModifyVisibleBorders>(&RVUndoPropsClass<TRVUndoModifyVisibleBorders>, holder);
        Fill(record, ItemNo, SubDocument, false, false);
        record.Left = now[0];
        record.Top = now[1];
        record.Right = now[2];
        record.Bottom = now[3];
        made = &record;
        Record(std::move(holder));
    }
    item.BeforeUndoChangeProperty();
    TScopeGuard after([&] { item.AfterUndoChangeProperty(); });
    for (int i = 0; i < 4; ++i)
        SetOrdProp(targets[i].Object, targets[i].Prop, wanted[i]);
    return made;
}
