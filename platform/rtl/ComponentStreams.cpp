// Component streams: the entry points, defined properties, and what the
// readers of both forms share (making components, setting a published
// property from a value, references, the loaded calls).
#include "platform/rtl/ComponentStreams.h"

#include <map>
#include <utility>

#include "platform/rtl/ComponentStreams_p.h"
#include "platform/rtl/ScopeGuard.h"

using namespace ComponentStreamsDetail;

namespace {
// Reads a component from bytes in either stream form and applies values to its published
// properties. An entry point picks the form from the leading bytes, then either parses the earlier
// form whole into an image or hands the reader the bytes after the signature. Both ways meet in
// ReadValue, which checks a value against the property's type, and in FinishLoading, which runs
// last because a reference may name a component read later. The registry kept here holds the
// properties that classes define beyond their published ones; CollectDefined gathers them for one
// object.
std::map<const TClassInfo*, std::vector<TDefinePropertiesProc>>& DefineRegistry() {
    // Constructed at the first call, so a registration made while other statics are still being
    // initialised finds a working map.
    static std::map<const TClassInfo*, std::vector<TDefinePropertiesProc>> registry;
    return registry;
}

// Whether an ordinal value lies within its type.
bool InRange(const TTypeInfo* T, int64_t V) {
    if (T->Kind == tkInt64) return true;
    if (T->OrdType == otULong) return V >= 0 && V <= int64_t(UINT32_MAX);
    return V >= T->MinValue && V <= T->MaxValue;
}

// Whether every element of a set value belongs to its type.
bool IsValidSet(const TTypeInfo* T, const TSetValue& V) {
    // Builds the mask of bits that the element range allows, then looks for a bit outside it.
    // Without an element type the mask stays zero, so only the empty set passes.
    TSetValue valid{};
    if (const TTypeInfo* e = T->CompType)
        for (int64_t i = e->MinValue; i <= e->MaxValue; ++i)
            if (int bit = SetElementBit(T, int(i)); bit >= 0)
                valid[std::size_t(bit / 8)] |= uint8_t(1 << (bit % 8));
    for (std::size_t i = 0; i < V.size(); ++i)
        if (V[i] & ~valid[i]) return false;
    return true;
}

// An ordinal given by name: an enumeration's element or a named constant.
bool OrdinalOfIdent(const TTypeInfo* T, const AnsiString& Name, int64_t& Value) {
    if (T->Kind == tkEnumeration) {
        // Names are looked up in the base type when there is one; ReadValue then checks the number
        // against T's own range.
        const TTypeInfo* base = T->BaseType ? T->BaseType : T;
        int v = GetEnumValue(base, Name);
        if (v < 0) return false;
        Value = v;
        return true;
    }
    if (const std::vector<TIdentMapEntry>* consts = FindIntegerConsts(T))
        for (const TIdentMapEntry& e : *consts)
            if (SameText(e.Name, Name)) {
                // An unsigned type takes the constant's 32 bits as unsigned: -1 becomes
                // 4294967295, which InRange accepts, where a negative number would be refused.
                Value = T->OrdType == otULong ? int64_t(uint32_t(e.Value)) : int64_t(e.Value);
                return true;
            }
    return false;
}
} // namespace

namespace ComponentStreamsDetail {
// The chain is built from O's class upwards, inserting at the front, so the procs of the topmost
// ancestor run first and those of O's own class last. The readers search Filer.Defined in that
// order.
void CollectDefined(TObject* O, TFiler& Filer) {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* info = GetClassInfo(O); info; info = info->Parent)
        chain.insert(chain.begin(), info);
    const auto& registry = DefineRegistry();
    for (const TClassInfo* info : chain)
        if (auto it = registry.find(info); it != registry.end())
            for (const TDefinePropertiesProc& proc : it->second)
                proc(O, Filer);
}

bool IsOrdinal(TTypeKind Kind) {
    return Kind == tkInteger || Kind == tkChar || Kind == tkWChar || Kind == tkEnumeration || Kind == tkInt64;
}

bool IsBooleanType(const TTypeInfo* T) {
    const TTypeInfo* boolean = TypeInfoBoolean();
    return T == boolean || (T->Kind == tkEnumeration && T->BaseType == boolean);
}

// "Font.Style" gives two parts and a name without a dot gives one. An empty part, as in "",
// "Font." or "A..B", makes the whole result empty, so callers must test for that before they use
// back().
std::vector<AnsiString> SplitPath(const AnsiString& Path) {
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = Path.find('.', start);
        AnsiString part = Path.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start);
        if (part.empty()) return {};
        parts.push_back(std::move(part));
        if (dot == AnsiString::npos) return parts;
        start = dot + 1;
    }
}
} // namespace ComponentStreamsDetail

void TFiler::DefineProperty(const AnsiString& Name, TReadProc Read, TWriteProc Write, bool HasData) {
    Defined.push_back({Name, std::move(Read), std::move(Write), HasData});
}

void TFiler::DefineStreamProperty(const AnsiString& Name, TStreamReadProc Read, TStreamWriteProc Write,
                                  bool HasData) {
    // Read and Write stay null: the readers tell the sorts of definition apart by which callback
    // is set.
    TDefined d{Name, nullptr, nullptr, HasData};
    d.StreamRead = std::move(Read);
    d.StreamWrite = std::move(Write);
    Defined.push_back(std::move(d));
}

void TFiler::DefineBinaryProperty(const AnsiString& Name, TBinaryReadProc Read, TBinaryWriteProc Write,
                                  bool HasData) {
    TDefined d{Name, nullptr, nullptr, HasData};
    d.BinaryRead = std::move(Read);
    d.BinaryWrite = std::move(Write);
    Defined.push_back(std::move(d));
}

// Appends, so a class may register several procs, which run in the order of registration. The key
// is the address of Info, which must be the one found by following GetClassInfo and Parent.
void RegisterDefineProperties(const TClassInfo* Info, TDefinePropertiesProc Proc) {
    DefineRegistry()[Info].push_back(std::move(Proc));
}

TComponentStreamForm ComponentStreamForm(std::string_view Bytes) {
    // substr cuts to what is there, so input shorter than a signature compares unequal and ends as
    // None.
    if (Bytes.substr(0, Signature.size()) == Signature) return TComponentStreamForm::Current;
    if (Bytes.substr(0, EarlierSignature.size()) == EarlierSignature) return TComponentStreamForm::Earlier;
    return TComponentStreamForm::None;
}

// ---------------------------------------------------------------- entry points

void TComponent::ReadState(TReader& Reader) {
    Reader.ReadData(this);
}

std::unique_ptr<TComponent> ReadComponent(std::string_view Bytes, TComponent* Parent) {
    TComponentStreamForm form = ComponentStreamForm(Bytes);
    if (form == TComponentStreamForm::None)
        throw EReadError("Damaged component stream: it does not start as a component stream");
    try {
        if (form == TComponentStreamForm::Earlier) {
            // Parsed whole first, so damaged bytes are refused before any component is made. The
            // image must outlive the reading, as the reader keeps a pointer to it.
            TComponentImage image = ParseEarlier(Bytes);
            TReader reader(Parent);
            return reader.ReadImageRoot(image);
        }
        TReader reader(Parent);
        reader.FRest = Bytes.substr(Signature.size());
        return reader.ReadRoot(nullptr);
    } catch (const EReadError&) {
        // Passed on unchanged, while other standard exceptions become an EReadError with the same
        // text, so a caller has one type to catch.
        throw;
    } catch (const std::exception& e) {
        throw EReadError(e.what());
    }
}

void ReadComponentInto(std::string_view Bytes, TComponent* Instance, TComponent* Parent) {
    if (ComponentStreamForm(Bytes) != TComponentStreamForm::Current)
        throw EReadError("Damaged component stream: it does not start as a component stream");
    try {
        TReader reader(Parent);
        reader.FRest = Bytes.substr(Signature.size());
        // ReadRoot returns null for an instance handed to it, so no ownership is taken here.
        reader.ReadRoot(Instance);
    } catch (const EReadError&) {
        throw;
    } catch (const std::exception& e) {
        throw EReadError(e.what());
    }
}

// ---------------------------------------------------------------- shared reading

std::unique_ptr<TComponent> TReader::Make(const AnsiString& ClassName, TComponent* Owner) {
    const TClassInfo* info = FindComponentClass(ClassName);
    if (!info) throw EReadError("Class " + ClassName + " not found");
    return info->Create(Owner);
}

void TReader::ReadValue(TObject* Instance, const TPropInfo* Prop, const TValueImage& Value) {
    const TTypeInfo* t = Prop->PropType;
    auto refuse = [&] { throw EReadError("Invalid value of property " + Prop->Name); };
    if (Value.Kind == vkObject) {
        // The object already held is filled in place and no setter is called, which is why this
        // comes before the read-only check. A null object or a component is refused.
        TObject* target = t->Kind == tkClass ? GetObjectProp(Instance, Prop) : nullptr;
        if (!target || dynamic_cast<TComponent*>(target)) refuse();
        ReadImageProperties(target, Value.Props);
        return;
    }
    if (!Prop->Set) throw EReadError("Property " + Prop->Name + " is read-only");
    if (IsOrdinal(t->Kind)) {
        int64_t v = Value.Integer;
        if (Value.Kind == vkIdent) {
            if (!OrdinalOfIdent(t, Value.String, v)) refuse();
        } else if (Value.Kind != vkInteger) {
            refuse();
        } else if (t->OrdType == otULong && v < 0 && v >= INT32_MIN) {
            // For example, -1 becomes 4294967295. Anything below INT32_MIN is left as it is, for
            // the range check that follows.
            v += int64_t(1) << 32; // an unsigned value written as a signed one
        }
        if (!InRange(t, v)) refuse();
        SetOrdProp(Instance, Prop, v);
        return;
    }
    switch (t->Kind) {
    case tkFloat:
        if (Value.Kind == vkInteger)
            SetFloatProp(Instance, Prop, double(Value.Integer));
        else if (Value.Kind == vkFloat)
            SetFloatProp(Instance, Prop, Value.Float);
        else
            refuse();
        break;
    case tkLString:
    case tkString:
        if (Value.Kind != vkString && Value.Kind != vkBinary) refuse();
        SetStrProp(Instance, Prop, Value.String);
        break;
    case tkWString:
        if (Value.Kind == vkString)
            SetWideStrProp(Instance, Prop, AnsiToWide(Value.String));
        else if (Value.Kind == vkWideString)
            SetWideStrProp(Instance, Prop, Value.Wide);
        else
            refuse();
        break;
    case tkSet: {
        if (Value.Kind != vkSet) refuse();
        // The earlier form fills the bits of Set and the current form fills Names, so starting
        // from the bits and adding the names serves both. Bit 10, for example, is mask 4 in byte
        // 1.
        TSetValue set = Value.Set;
        for (const AnsiString& name : Value.Names) {
            int e = t->CompType
                        ? GetEnumValue(t->CompType->BaseType ? t->CompType->BaseType : t->CompType, name)
                        : -1;
            int bit = e < 0 ? -1 : SetElementBit(t, e);
            if (bit < 0) refuse();
            set[std::size_t(bit / 8)] |= uint8_t(1 << (bit % 8));
        }
        // Catches stray bits of the earlier form, and names that the base type knows but the
        // element range excludes.
        if (!IsValidSet(t, set)) refuse();
        SetSetProp(Instance, Prop, set);
        break;
    }
    case tkClass:
        if ((Value.Kind != vkReference && Value.Kind != vkIdent) || Value.String.empty()) refuse();
        // The component named may come later in the stream, so only its name is kept until
        // ResolveFixups.
        FFixups.push_back({Instance, Prop, Value.String});
        break;
    default:
        refuse();
    }
}

void TReader::ResolveFixups() {
    for (const TFixup& f : FFixups) {
        // The search does not stop at a match: if two loaded components share a name, the one read
        // later is used.
        TComponent* found = nullptr;
        for (TComponent* c : FLoaded)
            if (SameText(c->Name(), f.Name)) found = c;
        const TClassInfo* wanted = f.Prop->PropType->ClassType;
        if (!found || (wanted && wanted->IsInstance && !wanted->IsInstance(found)))
            throw EReadError("Property " + f.Prop->Name + " refers to no component " + f.Name +
                             " of its kind");
        f.Prop->Set(f.Instance, static_cast<TObject*>(found));
    }
}

void TReader::FinishLoading() {
    // The order matters. References are set first, then csLoading is cleared on the whole list,
    // and only then does Loaded run, so a Loaded method that looks at another listed component
    // finds its references set and its loading over.
    ResolveFixups();
    for (TComponent* c : FLoaded)
        c->SetComponentState(csLoading, false);
    for (TComponent* c : FLoaded)
        c->Loaded();
}

void TReader::ReadData(TComponent* Instance) {
    // A set FImage means the earlier form; ReadRecord clears it so that the code below reads from
    // the bytes.
    if (FImage) {
        ReadImageData(Instance, *FImage);
        return;
    }
    ReadProperties(Instance);
    TComponent* outer = std::exchange(FParent, Instance);
    TScopeGuard restore([&] { FParent = outer; });
    if (++FDepth > MaxDepth) Fail("components are nested too deeply");
    int order = 0;
    // The byte looked at is the length of the next child's class name, so a 0 ends the children.
    while (NextType() != vaNull) {
        AnsiString className = Short();
        // Owned by the root from the start, so that a failure frees it.
        TComponent* child = Make(className, FRoot).release();
        ReadRecord(child, true);
        Instance->SetChildOrder(child, order++);
    }
    TakeType();
    --FDepth;
}
