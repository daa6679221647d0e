// The type-information wrappers and the conversions between set values and
// texts.
#include "util/JclRTTI.h"

#include <cstring>
#include <vector>

#include "platform/rtl/Threads.h"
#include "util/JclLogic.h"
#include "util/JclStrings.h"
#include "util/JclSysUtils.h"
#include "util/JclUnitVersioning.h"

namespace {

// Turns the kind into its identifier through the type information of TTypeKind itself, so the
// description texts need no name table of their own. The two helpers below do the same for their
// enumerations.
AnsiString KindName(TTypeKind K) {
    return GetEnumName(TypeInfoTypeKind(), K);
}
AnsiString OrdName(TOrdType T) {
    return GetEnumName(TypeInfoOrdType(), T);
}
AnsiString FloatName(TFloatType T) {
    return GetEnumName(TypeInfoFloatType(), T);
}
// A leading dot marks a type that has no declared name. The declaration writers leave out "Name =
// " and the closing part for such a type, so that its text can stand inside another declaration.
// An empty name counts as named.
bool IsAnonymous(const TTypeInfo* T) {
    return !T->Name.empty() && T->Name[0] == '.';
}

// "A, B, C": the names from the lowest to the highest value.
AnsiString NameList(const TJclEnumerationTypeInfo& E) {
    AnsiString names;
    // The counter has 64 bits because an unsigned 32-bit type can have a MaxValue of 4294967295,
    // which an int could not count up to or step past.
    for (int64_t v = E.MinValue(); v <= E.MaxValue(); ++v)
        names += (v > E.MinValue() ? ", " : "") + E.Names(int(v));
    return names;
}

} // namespace

// ------------------------------------------------------------- wrappers

int64_t TJclOrdinalRangeTypeInfo::MinValue() const {
    // The bounds of an unsigned 32-bit type go through uint32_t before they are widened, or the
    // upper half of the range would come out negative: a stored -1 reads as 4294967295. Other
    // storage types keep their sign.
    return FTypeInfo->OrdType == otULong ? int64_t(uint32_t(FTypeInfo->MinValue))
                                         : int64_t(FTypeInfo->MinValue);
}

int64_t TJclOrdinalRangeTypeInfo::MaxValue() const {
    return FTypeInfo->OrdType == otULong ? int64_t(uint32_t(FTypeInfo->MaxValue))
                                         : int64_t(FTypeInfo->MaxValue);
}

// A missing base type means the same as a type that is its own base. In that case the result
// shares ownership of this wrapper through shared_from_this, so the wrapper must already be held
// by a shared_ptr; one made on the stack can't answer this call.
std::shared_ptr<IJclEnumerationTypeInfo> TJclEnumerationTypeInfo::BaseType() const {
    const TTypeInfo* base = FTypeInfo->BaseType ? FTypeInfo->BaseType : FTypeInfo;
    if (base != FTypeInfo) return std::make_shared<TJclEnumerationTypeInfo>(base);
    // Wrappers hold no state of their own, so handing out this one is safe.
    return std::static_pointer_cast<TJclEnumerationTypeInfo>(
        std::const_pointer_cast<TJclTypeInfo>(shared_from_this()));
}

AnsiString TJclEnumerationTypeInfo::Names(int Index) const {
    return GetEnumName(FTypeInfo, Index);
}

AnsiString TJclEnumerationTypeInfo::UnitName() const {
    return FTypeInfo->UnitName;
}

int TJclEnumerationTypeInfo::IndexOfName(const AnsiString& Name) const {
    // Runs from the highest value down, so if two names differ only in case the higher value wins.
    // The signed 64-bit counter can step below a MinValue of 0, which ends the loop.
    for (int64_t v = MaxValue(); v >= MinValue(); --v)
        if (SameText(Names(int(v)), Name)) return int(v);
    return -1;
}

// The cast gives an empty pointer if the element type's wrapper is not an ordinal one. CompType
// itself must be set, since TypeInfoWrapper reads its kind at once.
std::shared_ptr<IJclOrdinalTypeInfo> TJclSetTypeInfo::BaseType() const {
    return std::dynamic_pointer_cast<IJclOrdinalTypeInfo>(TypeInfoWrapper(FTypeInfo->CompType));
}

namespace {
// Only enumeration elements have names. Elements of other kinds, characters included, are written
// as numbers, so 'A' appears as 65.
AnsiString ElementText(const TTypeInfo* Elem, int64_t V) {
    return Elem->Kind == tkEnumeration ? GetEnumName(Elem, int(V)) : IntToStr(V);
}
} // namespace

// Walks the element range once and gathers neighbouring members into runs. With the numbers 1, 2,
// 3 and 5 in the set, WantRanges gives the entries "1 .. 3" and "5"; without it there are four
// entries.
void TJclSetTypeInfo::GetAsList(const TSetValue& Value, bool WantRanges, TStrings& Strings) const {
    const TTypeInfo* elem = FTypeInfo->CompType;
    // Eight words of 32 bits cover 256 set bits. The copy gives the bit helpers the word array
    // they work on, whatever the alignment of TSetValue.
    uint32_t words[8];
    std::memcpy(words, Value.data(), sizeof words);
    TUpdateBracket bracket(Strings);
    int64_t runStart = -1;
    bool inRun = false;
    // Writes the open run, which ends at RunEnd, and closes it. Without an open run it does
    // nothing, so it may be called at every gap. A run of one element is written as a single entry
    // even when ranges are wanted.
    auto flush = [&](int64_t RunEnd) {
        if (!inRun) return;
        if (WantRanges && runStart != RunEnd)
            Strings.Add(ElementText(elem, runStart) + " .. " + ElementText(elem, RunEnd));
        else
            for (int64_t e = runStart; e <= RunEnd; ++e)
                Strings.Add(ElementText(elem, e));
        inRun = false;
    };
    int64_t e = elem->MinValue;
    // Stops at the end of the element type's range or at the first element that has no bit in this
    // set, whichever comes first. The bit is assigned inside the condition, so it is known to be
    // valid in the body.
    for (int bit; e <= elem->MaxValue && (bit = SetElementBit(FTypeInfo, int(e))) >= 0; ++e) {
        if (TestBitInArray(words, bit)) {
            if (!inRun) runStart = e;
            inRun = true;
        } else {
            flush(e - 1);
        }
    }
    // A run that reaches the last element meets no gap, so it is closed here. With a range of 0 to
    // 7 and members 6 and 7, the loop leaves e at 8 and this call writes the run 6 to 7.
    flush(e - 1);
}

// Each entry is one element or a range "first .. last". The bits are gathered in a local array and
// Value is assigned only at the end, so an exception from a bad entry leaves the caller's set as
// it was.
void TJclSetTypeInfo::SetAsList(TSetValue& Value, const TStrings& Strings) const {
    const TTypeInfo* elem = FTypeInfo->CompType;
    TSetValue result{};
    uint32_t words[8] = {};
    auto toValue = [&](const AnsiString& Part) -> int {
        int v;
        if (elem->Kind == tkEnumeration) {
            v = TJclEnumerationTypeInfo(elem).IndexOfName(Part);
            if (v < 0) throw EJclRTTIError(Format("Unknown identifier '%s'.", {Part}));
        } else {
            // Elements that are not enumerations are read as numbers, which matches what
            // ElementText writes for them.
            v = StrToInt(Part);
        }
        // A value outside the element range would land outside the set.
        if (SetElementBit(FTypeInfo, v) < 0)
            throw EConvertError(Format("'%s' is not within the range of the set", {Part}));
        return v;
    };
    for (int i = 0; i < Strings.Count(); ++i) {
        AnsiString entry = Trim(Strings[i]);
        // Blank entries add nothing, so a list with no other entries yields the empty set.
        if (entry.empty()) continue;
        // An entry without dots is treated as a range whose two ends are the same, so one loop
        // serves both forms. "2 .. 4" is split into "2" and "4" and sets the bits of 2, 3 and 4.
        std::size_t dots = entry.find("..");
        AnsiString first = Trim(dots == AnsiString::npos ? entry : entry.substr(0, dots));
        AnsiString last = Trim(dots == AnsiString::npos ? entry : entry.substr(dots + 2));
        // Both ends are checked before any bit of the entry is set, and with both inside the set
        // every value between them is too. If the first is above the last, the loop adds nothing.
        int a = toValue(first), b = toValue(last);
        for (int e = a; e <= b; ++e)
            SetBitInArray(words, SetElementBit(FTypeInfo, e));
    }
    std::memcpy(result.data(), words, sizeof words);
    Value = result;
}

std::shared_ptr<IJclTypeInfo> TJclPropInfo::PropType() const {
    return TypeInfoWrapper(FProp->PropType);
}

// Goes from the class record to its parent's type information and wraps that anew on each call.
// The root class and a type without a class record both give an empty pointer, which is what ends
// the recursion in Properties.
std::shared_ptr<IJclClassTypeInfo> TJclClassTypeInfo::Parent() const {
    const TClassInfo* c = ClassRef();
    if (!c || !c->Parent) return nullptr;
    return std::make_shared<TJclClassTypeInfo>(c->Parent->TypeInfo());
}

int TJclClassTypeInfo::TotalPropertyCount() const {
    // The scope operator is needed: without it the name would find the member PropertyCount, which
    // counts only the class's own properties.
    return ::PropertyCount(ClassRef());
}

int TJclClassTypeInfo::PropertyCount() const {
    return ClassRef() ? int(ClassRef()->Props.size()) : 0;
}

// An index past the own properties is passed to the parent after the own count is taken off. With
// two own properties, index 3 becomes index 1 of the parent. An index past the last ancestor ends
// with an empty pointer.
std::shared_ptr<IJclPropInfo> TJclClassTypeInfo::Properties(int Index) const {
    if (Index < 0) return nullptr;
    // The new wrapper only points into the class's property list, so that list must stay in place
    // while the wrapper is in use.
    if (Index < PropertyCount())
        return std::make_shared<TJclPropInfo>(&ClassRef()->Props[std::size_t(Index)]);
    auto parent = Parent();
    return parent ? parent->Properties(Index - PropertyCount()) : nullptr;
}

std::shared_ptr<IJclPropInfo> TJclClassTypeInfo::PropByName(const AnsiString& Name) const {
    const TPropInfo* p = GetPropInfo(ClassRef(), Name);
    return p ? std::make_shared<TJclPropInfo>(p) : nullptr;
}

// Chooses the wrapper class by kind; a kind without a class of its own gets the basic wrapper,
// whose declaration text says that it is not supported. T must not be null. The wrapper keeps just
// the pointer, so the type record has to outlive it.
std::shared_ptr<IJclTypeInfo> TypeInfoWrapper(const TTypeInfo* T) {
    switch (T->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
        return std::make_shared<TJclOrdinalRangeTypeInfo>(T);
    case tkEnumeration:
        return std::make_shared<TJclEnumerationTypeInfo>(T);
    case tkFloat:
        return std::make_shared<TJclFloatTypeInfo>(T);
    case tkString:
        return std::make_shared<TJclStringTypeInfo>(T);
    case tkSet:
        return std::make_shared<TJclSetTypeInfo>(T);
    case tkClass:
        return std::make_shared<TJclClassTypeInfo>(T);
    case tkInt64:
        return std::make_shared<TJclInt64TypeInfo>(T);
    case tkMethod:
        return std::make_shared<TJclEventTypeInfo>(T);
    case tkInterface:
        return std::make_shared<TJclInterfaceTypeInfo>(T);
    case tkDynArray:
        return std::make_shared<TJclDynArrayTypeInfo>(T);
    default:
        return std::make_shared<TJclTypeInfo>(T);
    }
}

// ------------------------------------------------------------- conversions

AnsiString EnumValueName(const TTypeInfo* T, const void* Value) {
    // Little-endian: the low bytes hold the ordinal.
    int64_t raw = 0;
    // Copies only as many bytes as the type occupies, so nothing beyond the variable is read. The
    // other bytes of raw stay zero: a one-byte FF is 255 at this point even for a signed type,
    // which is why the value passes through NarrowOrdinal before it is compared.
    std::memcpy(&raw, Value, std::size_t(OrdSize(T->OrdType)));
    const int64_t v = NarrowOrdinal(T->OrdType, raw);
    TJclOrdinalRangeTypeInfo range(T);
    // The bounds come from the range wrapper, so the unsigned 32-bit case is compared correctly. A
    // value outside them is reported in the returned text and raises nothing.
    if (v >= range.MinValue() && v <= range.MaxValue()) {
        if (T->Kind == tkEnumeration) return GetEnumName(T, int(v));
        return IntToStr(v);
    }
    return Format("Value out of range (%s).", {"ordinal=" + IntToStr(v)});
}

AnsiString SetAsTextList(const TTypeInfo* T, const TSetValue& Value, bool WantBrackets, bool WantRanges,
                         TStrings& Strings) {
    // Strings may already hold entries, because GetAsList appends. The count taken beforehand
    // keeps those out of the text: with two entries present, joining starts at index 2.
    const int first = Strings.Count();
    TJclSetTypeInfo(T).GetAsList(Value, WantRanges, Strings);
    AnsiString text;
    for (int i = first; i < Strings.Count(); ++i)
        text += (i > first ? ", " : "") + Strings[i];
    return WantBrackets ? "[" + text + "]" : text;
}

AnsiString SetAsText(const TTypeInfo* T, const TSetValue& Value, bool WantBrackets, bool WantRanges) {
    TStringList list;
    return SetAsTextList(T, Value, WantBrackets, WantRanges, list);
}

// The reverse of SetAsText. Trimming comes first so that the brackets, if present, are the
// outermost characters. The text is then split at the commas, and SetAsList reads the parts and
// also takes ranges, as in "[1, 3 .. 5]". If a part is invalid, the exception leaves Value
// unchanged.
void TextAsSet(const TTypeInfo* T, TSetValue& Value, const AnsiString& Text) {
    AnsiString text = Trim(Text);
    if (!text.empty() && text.front() == '[') text.erase(0, 1);
    if (!text.empty() && text.back() == ']') text.pop_back();
    TStringList list;
    SplitToList(text, ",", list, true);
    TJclSetTypeInfo(T).SetAsList(Value, list);
}

// ------------------------------------------------------------- descriptions

void TJclTypeInfo::Describe(ITypeTextWriter& D) {
    D.Writeln("Name: " + Name());
    D.Writeln("Type kind: " + KindName(TypeKind()));
    D.Writeln(Format("Type info: %p", {static_cast<const void*>(FTypeInfo)}));
}

void TJclTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    // The fallback for each wrapper that does not override this method. It ends without a line
    // break, unlike the named declarations below.
    D.Write(Format("// Declaration for '%s' not supported.", {Name()}));
}

void TJclOrdinalTypeInfo::Describe(ITypeTextWriter& D) {
    // Each Describe calls the one of its base class first, so a description runs from the general
    // lines to the special ones.
    TJclTypeInfo::Describe(D);
    D.Writeln("Ordinal type: " + OrdName(OrdinalType()));
}

void TJclOrdinalRangeTypeInfo::Describe(ITypeTextWriter& D) {
    TJclOrdinalTypeInfo::Describe(D);
    D.Writeln("Min value: " + IntToStr(MinValue()));
    D.Writeln("Max value: " + IntToStr(MaxValue()));
}

// Character types show their bounds as character literals, other types as numbers. A character
// type from 0 to 90 is written "#0..'Z'".
void TJclOrdinalRangeTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    AnsiString range;
    if (TypeKind() == tkChar || TypeKind() == tkWChar) {
        auto bound = [](int64_t V) {
            // Only printable ASCII is put in quotes. Other codes are written as a number sign and
            // the decimal value, so 10 becomes #10.
            return V >= 32 && V <= 126 ? "'" + AnsiString(1, char(V)) + "'" : "#" + IntToStr(V);
        };
        range = bound(MinValue()) + ".." + bound(MaxValue());
    } else {
        range = IntToStr(MinValue()) + ".." + IntToStr(MaxValue());
    }
    D.Writeln(Name() + " = " + range + "; // " + OrdName(OrdinalType()));
}

void TJclEnumerationTypeInfo::Describe(ITypeTextWriter& D) {
    TJclOrdinalRangeTypeInfo::Describe(D);
    D.Writeln("Unit name: " + UnitName());
    D.Writeln("Names: (" + NameList(*this) + ")");
}

// A type that is its own base lists its names in parentheses. A subrange of another enumeration is
// written by its two ends, "first .. last", with names looked up through its own record.
void TJclEnumerationTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    const bool named = !IsAnonymous(FTypeInfo);
    if (named) D.Write(Name() + " = ");
    const TTypeInfo* base = FTypeInfo->BaseType ? FTypeInfo->BaseType : FTypeInfo;
    if (base == FTypeInfo)
        D.Write("(" + NameList(*this) + ")");
    else
        D.Write(Names(int(MinValue())) + " .. " + Names(int(MaxValue())));
    // The ending and the line break belong to named types only; an anonymous one is written in the
    // middle of another type's line, for example after "set of".
    if (named) D.Writeln("; // " + OrdName(OrdinalType()));
}

void TJclSetTypeInfo::Describe(ITypeTextWriter& D) {
    TJclOrdinalTypeInfo::Describe(D);
    D.Writeln("Based on: ");
    D.Indent();
    // The full description of the element type is nested one level deeper. It is reached through
    // the interface, so the wrapper that fits the element's kind decides what is written.
    TypeInfoWrapper(FTypeInfo->CompType)->WriteTo(D);
    D.Outdent();
}

void TJclSetTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    const bool named = !IsAnonymous(FTypeInfo);
    if (named) D.Write(Name() + " = set of ");
    const TTypeInfo* elem = FTypeInfo->CompType;
    if (!IsAnonymous(elem))
        D.Write(elem->Name);
    else if (elem->Kind == tkEnumeration)
        TypeInfoWrapper(elem)->DeclarationTo(D);
    else
        D.Write("???");
    if (named) D.Writeln("; // " + OrdName(OrdinalType()));
}

void TJclFloatTypeInfo::Describe(ITypeTextWriter& D) {
    TJclTypeInfo::Describe(D);
    D.Writeln("Float type: " + FloatName(FloatType()));
}

void TJclFloatTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    // The first two characters of the enumeration name are its prefix and are cut off, so that
    // ftDouble gives Double.
    D.Writeln(Name() + " = type " + FloatName(FloatType()).substr(2) + ";");
}

void TJclStringTypeInfo::Describe(ITypeTextWriter& D) {
    TJclTypeInfo::Describe(D);
    D.Writeln("Max length: " + IntToStr(MaxLength()));
}

void TJclStringTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    const bool named = !IsAnonymous(FTypeInfo);
    if (named) D.Write(Name() + " = ");
    D.Write("string[" + IntToStr(MaxLength()) + "]");
    if (named) D.Writeln(";");
}

namespace {
// Only the three kinds that stand for an accessor have a text. The callers deal with pskNone and
// pskConstant before they ask.
AnsiString SpecKindName(TJclPropSpecKind K) {
    switch (K) {
    case pskStaticMethod:
        return "static method";
    case pskVirtualMethod:
        return "virtual method";
    case pskField:
        return "field";
    default:
        return AnsiString();
    }
}
} // namespace

void TJclClassTypeInfo::Describe(ITypeTextWriter& D) {
    TJclTypeInfo::Describe(D);
    const TClassInfo* c = ClassRef();
    D.Writeln("Class name: " + Name());
    D.Writeln("Parent: " + AnsiString(c && c->Parent ? c->Parent->Name : AnsiString()));
    D.Writeln("Unit name: " + UnitName());
    // The class's own count comes first and the total from TotalPropertyCount follows in
    // parentheses.
    D.Writeln("Property count: " + IntToStr(PropertyCount()) + " (" + IntToStr(TotalPropertyCount()) + ")");
    D.Indent();
    // The loop ends at the own count, so Properties never goes on to the parent and never returns
    // an empty pointer here.
    for (int i = 0; i < PropertyCount(); ++i) {
        auto p = Properties(i);
        D.Writeln(p->Name() + ": " + p->PropType()->Name());
        D.Indent();
        if (p->HasIndex()) D.Writeln(Format("[%s %d]", {"index", p->Index()}));
        if (p->HasDefault()) D.Writeln(Format("[%s %d]", {"default", p->Default()}));
        // The address field of the accessor lines receives a null pointer; only the accessor's
        // kind carries information.
        if (p->ReaderType() != pskNone)
            D.Writeln(Format("[%s %s $%p]",
                             {"read", SpecKindName(p->ReaderType()), static_cast<const void*>(nullptr)}));
        if (p->WriterType() != pskNone)
            D.Writeln(Format("[%s %s $%p]",
                             {"write", SpecKindName(p->WriterType()), static_cast<const void*>(nullptr)}));
        // A property without a stored function reports pskConstant and is shown as stored=True.
        // The other case names the kind of accessor that decides it.
        if (p->StoredType() == pskConstant)
            D.Writeln(Format("[%s=%s]", {"stored", "True"}));
        else
            D.Writeln(Format("[%s=%s $%p]",
                             {"stored", SpecKindName(p->StoredType()), static_cast<const void*>(nullptr)}));
        D.Outdent();
    }
    D.Outdent();
}

void TJclClassTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    const TClassInfo* c = ClassRef();
    // A parent is named only if it is something other than TObject, as a class without a stated
    // parent descends from TObject anyway.
    if (c && c->Parent && !SameText(c->Parent->Name, "TObject"))
        D.Writeln(Name() + " = class(" + c->Parent->Name + ") // unit " + UnitName());
    else
        D.Writeln(Name() + " = class // unit " + UnitName());
    if (PropertyCount() > 0) {
        D.Writeln("published");
        D.Indent();
        for (int i = 0; i < PropertyCount(); ++i) {
            auto p = Properties(i);
            // The parts are added in a fixed order: index, read, write, stored, default. Those
            // that the property lacks are left out, except stored, which is written in either
            // case.
            AnsiString line = "property " + p->Name() + ": " + p->PropType()->Name();
            if (p->HasIndex()) line += Format(" index %d", {p->Index()});
            if (p->ReaderType() != pskNone)
                line += Format(" read [%s $%p]",
                               {SpecKindName(p->ReaderType()), static_cast<const void*>(nullptr)});
            if (p->WriterType() != pskNone)
                line += Format(" write [%s $%p]",
                               {SpecKindName(p->WriterType()), static_cast<const void*>(nullptr)});
            if (p->StoredType() == pskConstant)
                line += " stored = True";
            else
                line += Format(" stored = [%s $%p]",
                               {SpecKindName(p->StoredType()), static_cast<const void*>(nullptr)});
            if (p->HasDefault()) line += " default " + IntToStr(p->Default());
            D.Writeln(line + ";");
        }
        D.Outdent();
    }
    D.Writeln("end;");
}

void TJclInt64TypeInfo::Describe(ITypeTextWriter& D) {
    TJclTypeInfo::Describe(D);
    D.Writeln("Min value: " + IntToStr(MinValue()));
    D.Writeln("Max value: " + IntToStr(MaxValue()));
}

void TJclInt64TypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    D.Writeln(Name() + " = " + IntToStr(MinValue()) + " .. " + IntToStr(MaxValue()) + ";");
}

// ------------------------------------------------------------- methods, interfaces, arrays

namespace {
// Puts a byte of flags into the first byte of a set value, so that flag bit n becomes set bit n
// and SetAsText can name the flags. Flags of 5 set the bits 0 and 2.
TSetValue FlagsValue(uint8_t Flags) {
    TSetValue v{};
    v[0] = Flags;
    return v;
}
} // namespace

// The result points into the type's parameter list and does not own the record. A negative index
// gives an empty pointer, just as one past the end does.
std::shared_ptr<IJclEventParamInfo> TJclEventTypeInfo::Parameters(int Index) const {
    if (Index < 0 || Index >= ParameterCount()) return nullptr;
    return std::make_shared<TJclEventParamInfo>(&FTypeInfo->Params[std::size_t(Index)]);
}

void TJclEventTypeInfo::Describe(ITypeTextWriter& D) {
    TJclTypeInfo::Describe(D);
    D.Writeln("Method kind: " + GetEnumName(TypeInfoMethodKind(), MethodKind()));
    D.Writeln("Parameter count: " + IntToStr(ParameterCount()));
    D.Indent();
    for (int i = 0; i < ParameterCount(); ++i) {
        // An empty line separates the parameters, with none before the first.
        if (i) D.Writeln();
        auto p = Parameters(i);
        D.Writeln("Name: " + p->Name());
        D.Writeln("Type: " + p->TypeName());
        D.Writeln("Flags: " + SetAsText(TypeInfoParamFlags(), FlagsValue(p->Flags()), true, false));
    }
    D.Outdent();
    if (MethodKind() == mkFunction) D.Writeln("Return type: " + ResultTypeName());
}

// Builds the whole line before writing it, as in "TKeyEvent = procedure(Sender: TObject; var Key:
// Char) of object;". The first parameter opens the parenthesis and later ones add a semicolon, so
// a method without parameters gets no parentheses at all.
void TJclEventTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    AnsiString line = Name() + " = " + (MethodKind() == mkFunction ? "function" : "procedure");
    for (int i = 0; i < ParameterCount(); ++i) {
        auto p = Parameters(i);
        line += i ? "; " : "(";
        const uint8_t f = p->Flags();
        // The pf constants are bit numbers, hence the shifts. At most one modifier is written; var
        // goes before const, and const before out.
        if (f & (1 << pfVar))
            line += "var ";
        else if (f & (1 << pfConst))
            line += "const ";
        else if (f & (1 << pfOut))
            line += "out ";
        line += p->Name();
        // An untyped parameter, such as "var Buffer", has an empty type name and is written
        // without a colon.
        if (!p->TypeName().empty()) {
            line += ": ";
            if (f & (1 << pfArray)) line += "array of ";
            // An open array of TVarRec is how the language stores "array of const", so that
            // spelling is restored. A TVarRec parameter that is no array keeps its type name.
            line += (f & (1 << pfArray)) && SameText(p->TypeName(), "TVarRec") ? AnsiString("const")
                                                                               : p->TypeName();
        }
    }
    if (ParameterCount()) line += ")";
    if (MethodKind() == mkFunction) line += ": " + ResultTypeName();
    D.Writeln(line + " of object;");
}

std::shared_ptr<IJclInterfaceTypeInfo> TJclInterfaceTypeInfo::Parent() const {
    return FTypeInfo->IntfParent ? std::make_shared<TJclInterfaceTypeInfo>(FTypeInfo->IntfParent) : nullptr;
}

TGUID TJclInterfaceTypeInfo::GUID() const {
    // The record's GUID field counts only when the flag is set, so callers should test the flag
    // and not the value.
    return Flags() & (1 << ifHasGuid) ? FTypeInfo->Guid : TGUID{};
}

void TJclInterfaceTypeInfo::Describe(ITypeTextWriter& D) {
    TJclTypeInfo::Describe(D);
    if (Flags() & (1 << ifHasGuid)) D.Writeln("GUID: " + GuidToText(GUID()));
    D.Writeln("Flags: " + SetAsText(TypeInfoIntfFlags(), FlagsValue(Flags()), true, false));
    D.Writeln("Unit name: " + UnitName());
    if (auto parent = Parent()) D.Writeln("Parent: " + parent->Name());
    D.Writeln("Property count: " + IntToStr(PropertyCount()));
}

void TJclInterfaceTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    AnsiString line = Name() + " = " + (Flags() & (1 << ifDispInterface) ? "dispinterface" : "interface");
    auto parent = Parent();
    // The parent is left out if it is IUnknown, which is implied, or if the ifDispatch flag is
    // set.
    if (!(Flags() & (1 << ifDispatch)) && parent && !SameText(parent->Name(), "IUnknown"))
        line += "(" + parent->Name() + ")";
    D.Writeln(line + " // unit " + UnitName());
    D.Indent();
    if (Flags() & (1 << ifHasGuid)) D.Writeln("['" + GuidToText(GUID()) + "']");
    D.Outdent();
    D.Writeln("end;");
}

std::shared_ptr<IJclTypeInfo> TJclDynArrayTypeInfo::ElementType() const {
    // ElType takes precedence, and it is also the field that ElementsNeedCleanup tests. ElType2
    // supplies the element type for arrays whose elements need no clean-up.
    const TTypeInfo* e = FTypeInfo->ElType ? FTypeInfo->ElType : FTypeInfo->ElType2;
    return e ? TypeInfoWrapper(e) : nullptr;
}

void TJclDynArrayTypeInfo::Describe(ITypeTextWriter& D) {
    TJclTypeInfo::Describe(D);
    D.Writeln("Element size: " + IntToStr(ElementSize()));
    std::shared_ptr<IJclTypeInfo> e = ElementType();
    if (!e) {
        D.Writeln("Element type: ???");
    } else if (IsAnonymous(e->TypeInfo())) {
        // The name of an anonymous element type would say little, so its whole description is
        // written here one level deeper.
        D.Writeln("Element type: ");
        D.Indent();
        e->WriteTo(D);
        D.Outdent();
    } else {
        D.Writeln("Element type: " + e->Name());
    }
    D.Writeln(AnsiString("Elements need clean up: ") + (ElementsNeedCleanup() ? "True" : "False"));
    D.Writeln("Variant type: " + IntToStr(VarType()));
    D.Writeln("Unit name: " + UnitName());
}

// An anonymous element type writes its own declaration in place, which makes nested arrays work:
// an array whose element is an anonymous array of Integer becomes "Name = array of array of
// Integer". Only the outer named type adds the ending.
void TJclDynArrayTypeInfo::WriteDeclaration(ITypeTextWriter& D) {
    const bool named = !IsAnonymous(FTypeInfo);
    D.Write(named ? Name() + " = array of " : AnsiString("array of "));
    std::shared_ptr<IJclTypeInfo> e = ElementType();
    if (!e)
        D.Write("???");
    else if (IsAnonymous(e->TypeInfo()))
        e->DeclarationTo(D);
    else
        D.Write(e->Name());
    if (named) D.Writeln("; // Unit " + UnitName());
}

// ---- Type records made at run time ----

namespace {

// The record lives on the heap and the entry owns it. Its address therefore stays the same when
// the vector grows or shifts its entries, and callers can use that address as the handle.
struct TTypeRecordEntry {
    std::unique_ptr<TTypeInfo> Record;
    int Uses = 0;
};

class TTypeRecordList {
public:
    // At shut-down, after the unit's version record has gone.
    ~TTypeRecordList() { ClearTypeRecords(); }
    // Guards Entries; Find takes no lock itself, so its callers must hold this one.
    // RemoveTypeRecord enters it again on the same thread, which a critical section allows.
    TCriticalSection Lock;
    std::vector<TTypeRecordEntry> Entries;

    // The last entry of the record; -1 when none.
    int Find(const TTypeInfo* Record) const {
        for (int i = int(Entries.size()) - 1; i >= 0; --i)
            if (Entries[std::size_t(i)].Record.get() == Record) return i;
        return -1;
    }
};

// Made when the library starts, before the unit's version record, so that it
// goes after that record at shut-down.
TTypeRecordList gTypeRecords;

TTypeRecordList& TypeRecords() {
    return gTypeRecords;
}

} // namespace

// Ownership passes to the list. The returned pointer stays valid until the uses counted for it
// have all been taken back by RemoveTypeRecord.
const TTypeInfo* AddTypeRecord(std::unique_ptr<TTypeInfo> Record) {
    if (!Record) return nullptr;
    TTypeRecordList& list = TypeRecords();
    TCriticalSectionLock hold(list.Lock);
    list.Entries.push_back({std::move(Record), 1});
    return list.Entries.back().Record.get();
}

// Compares addresses only and never reads through Listed, so a null or already freed pointer that
// matches no entry just gives null. Each success needs its own RemoveTypeRecord later.
const TTypeInfo* AddTypeRecord(const TTypeInfo* Listed) {
    TTypeRecordList& list = TypeRecords();
    TCriticalSectionLock hold(list.Lock);
    const int i = list.Find(Listed);
    if (i < 0) return nullptr;
    ++list.Entries[std::size_t(i)].Uses;
    return Listed;
}

void RemoveTypeRecord(const TTypeInfo* ATypeInfo) {
    if (!ATypeInfo) return;
    TTypeRecordList& list = TypeRecords();
    TCriticalSectionLock hold(list.Lock);
    int i = list.Find(ATypeInfo);
    // An unlisted record ends here before any count is touched. While other uses remain, counting
    // down is all that happens, and the types it stands on keep their counts.
    if (i < 0 || --list.Entries[std::size_t(i)].Uses > 0) return;
    // The types it stands on first; they may be listed records as well.
    if (ATypeInfo->Kind == tkSet) RemoveTypeRecord(ATypeInfo->CompType);
    // The test for a type that is its own base is essential. Its entry is still listed with no
    // uses left, so the call would come back to this line again and again without end.
    if (ATypeInfo->Kind == tkEnumeration && ATypeInfo->BaseType && ATypeInfo->BaseType != ATypeInfo)
        RemoveTypeRecord(ATypeInfo->BaseType);
    // The calls above may have erased other entries and moved this one, so the old index can't be
    // used. If the record was at index 3 and its base at index 1 was freed, it is now at index 2.
    // It stays listed until now because its fields were still being read.
    i = list.Find(ATypeInfo);
    if (i >= 0) list.Entries.erase(list.Entries.begin() + i);
}

// Each pass takes one use off the last record, so a record with three uses needs three passes.
// Every pass lowers a count or erases an entry, which is why the loop ends. The lock is held
// throughout, so no other thread can add a record in between.
void ClearTypeRecords() {
    TTypeRecordList& list = TypeRecords();
    TCriticalSectionLock hold(list.Lock);
    while (!list.Entries.empty())
        RemoveTypeRecord(list.Entries.back().Record.get());
}

int TypeRecordCount() {
    TTypeRecordList& list = TypeRecords();
    TCriticalSectionLock hold(list.Lock);
    return int(list.Entries.size());
}

// The count is a snapshot: once the lock is released, another thread may change it.
int TypeRecordUses(const TTypeInfo* ATypeInfo) {
    TTypeRecordList& list = TypeRecords();
    TCriticalSectionLock hold(list.Lock);
    const int i = list.Find(ATypeInfo);
    return i < 0 ? 0 : list.Entries[std::size_t(i)].Uses;
}

LIBRARY_UNIT_VERSION("util/JclRTTI.cpp", "1", "2026-12-10", "JclLib\\source\\common")
