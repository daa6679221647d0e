// The reader of the current form: components, properties and values read
// as they come, every length checked against what is left.
#include <cstring>
#include <utility>

#include "platform/rtl/ComponentStreams.h"
#include "platform/rtl/ComponentStreams_p.h"
#include "platform/rtl/ScopeGuard.h"

using namespace ComponentStreamsDetail;

// Reads the current form straight from the bytes, making components and setting properties as they
// arrive. Control runs from ReadRoot to ReadRecord, through the component's ReadState to ReadData,
// and from there to its properties and its child records, which enter ReadRecord again. FRest is
// the one position in the stream, shared with the callbacks of stream properties, so a callback
// must consume exactly its own values. The skipping methods follow the same layout and make
// nothing.
void TReader::Fail(const char* What) {
    throw EReadError(AnsiString("Damaged component stream: ") + What);
}

std::string_view TReader::Take(std::size_t Count) {
    // Tested before FRest moves. The other methods consume bytes only through here, so they need
    // no length checks of their own.
    if (Count > FRest.size()) Fail("data runs past the end");
    std::string_view taken = FRest.substr(0, Count);
    FRest.remove_prefix(Count);
    return taken;
}

uint64_t TReader::Unsigned(std::size_t Bytes) {
    std::string_view b = Take(Bytes);
    uint64_t v = 0;
    for (std::size_t i = 0; i < Bytes; ++i)
        v |= uint64_t(uint8_t(b[i])) << (8 * i);
    return v;
}

AnsiString TReader::Short() {
    return AnsiString(Take(uint8_t(Take(1)[0])));
}

uint8_t TReader::NextType() {
    // Only looks, leaving the byte for whoever reads the value or name next. At the end of the
    // input it raises an error, so loops waiting for a 0 cannot run on.
    if (FRest.empty()) Fail("data runs past the end");
    return uint8_t(FRest[0]);
}

uint8_t TReader::TakeType() {
    return uint8_t(Take(1)[0]);
}

std::unique_ptr<TComponent> TReader::ReadRoot(TComponent* Instance) {
    AnsiString className = Short();
    std::unique_ptr<TComponent> made;
    if (Instance) {
        const TClassInfo* info = GetClassInfo(Instance);
        // Compared before Instance is touched, so a stream of another class leaves it as it was.
        if (!info || !SameText(info->Name, className))
            throw EReadError("The stream holds a " + className + ", not a " +
                             (info ? info->Name : AnsiString("component of no class")));
    } else {
        // Whatever fails from here on frees the root, and with it every
        // component read so far, which it owns.
        made = Make(className, nullptr);
        Instance = made.get();
    }
    FRoot = Instance;
    ReadRecord(Instance, true);
    // Comes before FinishLoading, so no Loaded method runs for a stream with bytes left over.
    if (!FRest.empty()) Fail("bytes follow the component");
    FinishLoading();
    // Null when the caller supplied Instance, which stays the caller's.
    return made;
}

void TReader::ReadRecord(TComponent* Instance, bool Loaded) {
    AnsiString name = Short();
    if (!name.empty()) Instance->SetName(name);
    Instance->SetComponentState(csLoading | csReading, true);
    if (Loaded) FLoaded.push_back(Instance);
    // Taken after the name. Even an empty record still has the 0 that ends its properties and the
    // 0 that ends its children, so an unchanged length shows that ReadState consumed nothing and
    // the following bytes would be read out of place.
    std::size_t before = FRest.size();
    // ReadData chooses its source by FImage, so it must be null while a record is read from the
    // bytes.
    const TComponentImage* outer = std::exchange(FImage, nullptr);
    TScopeGuard restore([&] { FImage = outer; });
    Instance->ReadState(*this);
    if (FRest.size() == before) Fail("a component read nothing of its record");
    // A component in FLoaded keeps csLoading until FinishLoading clears it. One read with Loaded
    // false is not in that list, so both flags are cleared here.
    Instance->SetComponentState(Loaded ? unsigned(csReading) : unsigned(csLoading | csReading), false);
}

void TReader::ReadProperties(TComponent* Instance) {
    // The byte looked at is the length of the next name, so a 0 ends the list. For example, 04
    // "Left" 02 0A 00 is the property Left with the 8-bit integer 10, then the end.
    while (NextType() != vaNull)
        ReadProperty(Instance, Short());
    TakeType();
}

void TReader::ReadProperty(TObject* Instance, const AnsiString& Path) {
    std::vector<AnsiString> path = SplitPath(Path);
    if (path.empty()) throw EReadError("Property " + Path + " does not exist");
    TObject* target = Instance;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const TPropInfo* prop = GetPropInfo(target, path[i]);
        TObject* next = prop && prop->PropType->Kind == tkClass ? GetObjectProp(target, prop) : nullptr;
        // Only objects that are not components can be walked through; a null object ends the path
        // with the same error.
        if (!next || dynamic_cast<TComponent*>(next))
            throw EReadError("Property " + Path + " does not exist");
        target = next;
    }
    if (const TPropInfo* prop = GetPropInfo(target, path.back())) {
        ReadPublished(target, prop);
        return;
    }
    TFiler filer;
    filer.FReadInto = [this](TObject* Item, const std::vector<TPropImage>& ItemProps) {
        ReadImageProperties(Item, ItemProps);
    };
    CollectDefined(target, filer);
    for (const TFiler::TDefined& d : filer.Defined) {
        // The first entry of this name with a reader ends the search; entries without one are
        // passed over. An entry of StreamRead reads from this reader directly, so no image is
        // built for it.
        if (!SameText(d.Name, path.back())) continue;
        if (d.StreamRead) {
            d.StreamRead(*this);
            return;
        }
        if (d.BinaryRead) {
            if (TakeType() != vaBinary) throw EReadError("Invalid value of property " + Path);
            // The callback gets a view into the stream's own bytes, so it must copy what it wants
            // to keep.
            d.BinaryRead(Take(std::size_t(Unsigned(4))));
            return;
        }
        if (d.Read) {
            d.Read(ReadValueImage(0));
            return;
        }
    }
    throw EReadError("Property " + Path + " does not exist");
}

void TReader::ReadPublished(TObject* Instance, const TPropInfo* Prop) {
    // Refused before it is built: an image of a list takes hundreds of bytes
    // for each byte of the stream.
    const uint8_t type = NextType();
    // Tested on the type byte while it is still unread, since ReadValueImage takes that byte
    // itself.
    if (type == vaObject || type == vaCollection || type == vaList)
        throw EReadError("Invalid value of property " + Prop->Name);
    TValueImage v = ReadValueImage(0);
    ReadValue(Instance, Prop, v);
}

std::vector<TPropImage> TReader::ReadPropertyImages(int Depth) {
    if (Depth > MaxDepth) Fail("objects are nested too deeply");
    std::vector<TPropImage> props;
    while (NextType() != vaNull) {
        TPropImage p;
        p.Name = Short();
        p.Value = ReadValueImage(Depth);
        props.push_back(std::move(p));
    }
    TakeType();
    return props;
}

TValueImage TReader::ReadValueImage(int Depth) {
    if (Depth > MaxDepth) Fail("values are nested too deeply");
    TValueImage v;
    auto integer = [&](std::size_t Bytes) {
        uint64_t u = Unsigned(Bytes);
        // Moves the value's top bit up to bit 63 and back, which extends the sign: the single byte
        // FF is shifted by 56 and comes out as -1. For 8 bytes the shift is 0 and the value is
        // taken as it is.
        int shift = int(64 - 8 * Bytes);
        v.Kind = vkInteger;
        v.Integer = shift ? int64_t(u << shift) >> shift : int64_t(u);
    };
    uint8_t type = TakeType();
    switch (type) {
    case vaList:
        v.Kind = vkList;
        while (NextType() != vaNull)
            v.List.push_back(ReadValueImage(Depth + 1));
        TakeType();
        break;
    case vaInt8:
        integer(1);
        break;
    case vaInt16:
        integer(2);
        break;
    case vaInt32:
        integer(4);
        break;
    case vaInt64:
        integer(8);
        break;
    case vaFloat: {
        uint64_t bits = Unsigned(8);
        v.Kind = vkFloat;
        // The bits are gathered as an integer first, then copied into the double, which avoids
        // reading one type through a pointer to another.
        std::memcpy(&v.Float, &bits, sizeof bits);
        break;
    }
    case vaString:
        v.Kind = vkString;
        v.String = Short();
        break;
    case vaLString:
        v.Kind = vkString;
        v.String = AnsiString(Take(std::size_t(Unsigned(4))));
        break;
    case vaWString: {
        v.Kind = vkWideString;
        std::string_view units = Take(std::size_t(Unsigned(4)) * 2);
        for (std::size_t i = 0; i < units.size(); i += 2)
            v.Wide += char16_t(uint8_t(units[i]) | uint8_t(units[i + 1]) << 8);
        break;
    }
    case vaIdent:
        v.Kind = vkIdent;
        v.String = Short();
        if (v.String.empty()) Fail("an empty identifier");
        break;
    case vaFalse:
    case vaTrue:
        v.Kind = vkInteger;
        // A Boolean becomes the integer 0 or 1, so ReadValue treats it like other ordinals.
        v.Integer = type == vaTrue;
        break;
    case vaBinary:
        v.Kind = vkBinary;
        v.String = AnsiString(Take(std::size_t(Unsigned(4))));
        break;
    case vaSet:
        v.Kind = vkSet;
        for (AnsiString name = Short(); !name.empty(); name = Short()) {
            // Tested before the name is added, so 256 names pass and the next one fails. Names are
            // only collected here; ReadValue matches them to the set's type.
            if (v.Names.size() >= 256) Fail("a set is too large");
            v.Names.push_back(std::move(name));
        }
        break;
    case vaCollection:
        v.Kind = vkCollection;
        for (uint8_t marker = TakeType(); marker != vaNull; marker = TakeType()) {
            // An item begins with the list byte and a 0 ends the collection, so another byte here
            // means the position is lost.
            if (marker != vaList) Fail("a collection item of no kind");
            v.Items.push_back(ReadPropertyImages(Depth + 1));
        }
        break;
    case vaObject:
        v.Kind = vkObject;
        v.Props = ReadPropertyImages(Depth + 1);
        break;
    default:
        Fail("a value of an unknown type");
    }
    return v;
}

// ---------------------------------------------------------------- stream properties

int64_t TReader::ReadInteger() {
    uint8_t type = NextType();
    // Peeks, because ReadValueImage takes the type byte itself. Integers of the four sizes come
    // back widened to 64 bits.
    if (type != vaInt8 && type != vaInt16 && type != vaInt32 && type != vaInt64)
        throw EReadError("An integer was expected");
    return ReadValueImage(0).Integer;
}

bool TReader::ReadBoolean() {
    uint8_t type = TakeType();
    if (type != vaFalse && type != vaTrue) throw EReadError("A Boolean was expected");
    return type == vaTrue;
}

AnsiString TReader::ReadString() {
    uint8_t type = NextType();
    if (type != vaString && type != vaLString) throw EReadError("A string was expected");
    return ReadValueImage(0).String;
}

AnsiString TReader::ReadIdent() {
    if (NextType() != vaIdent) throw EReadError("An identifier was expected");
    return ReadValueImage(0).String;
}

void TReader::ReadListBegin() {
    if (TakeType() != vaList) throw EReadError("A list was expected");
    // Lists opened by a callback count towards the same limit as nested components, and
    // ReadListEnd gives the level back, so the two calls must be paired.
    if (++FDepth > MaxDepth) Fail("lists are nested too deeply");
}

bool TReader::EndOfList() {
    // Leaves the 0 in place; ReadListEnd must still be called to consume it.
    return NextType() == vaNull;
}

void TReader::ReadListEnd() {
    if (TakeType() != vaNull) throw EReadError("The end of a list was expected");
    --FDepth;
}

void TReader::ReadEmbedded(TComponent* Instance) {
    AnsiString className = Short();
    const TClassInfo* info = GetClassInfo(Instance);
    // Checked before the record is read, so an instance of the wrong class is not changed.
    if (!info || !SameText(info->Name, className))
        throw EReadError("A " + className + " where a " + (info ? info->Name : AnsiString("component")) +
                         " belongs");
    if (++FDepth > MaxDepth) Fail("components are nested too deeply");
    // False keeps Instance out of FLoaded: its Loaded is not called from here and references
    // cannot find it by name. Its children are listed as usual. References it holds wait in
    // FFixups, so it must live until the whole read is finished.
    ReadRecord(Instance, false);
    --FDepth;
}

// ---------------------------------------------------------------- skipping

void TReader::SkipValue(int Depth) {
    // Must stay in step with ReadValueImage: a type that consumes a different number of bytes here
    // would shift everything after it. Malformed values fail here as they do there.
    if (Depth > MaxDepth) Fail("values are nested too deeply");
    uint8_t type = TakeType();
    switch (type) {
    case vaList:
        while (NextType() != vaNull)
            SkipValue(Depth + 1);
        TakeType();
        break;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
        Take(type == vaInt8 ? 1 : type == vaInt16 ? 2 : type == vaInt32 ? 4 : 8);
        break;
    case vaFloat:
        Take(8);
        break;
    case vaString:
        Short();
        break;
    case vaIdent:
        if (Take(uint8_t(Take(1)[0])).empty()) Fail("an empty identifier");
        break;
    case vaLString:
    case vaBinary:
        Take(std::size_t(Unsigned(4)));
        break;
    case vaWString:
        Take(std::size_t(Unsigned(4)) * 2);
        break;
    case vaFalse:
    case vaTrue:
        break;
    case vaSet:
        // The test runs once per name, so 256 names pass and the next one fails, the same limit as
        // in ReadValueImage.
        for (int count = 0; !Take(uint8_t(Take(1)[0])).empty(); ++count)
            if (count >= 256) Fail("a set is too large");
        break;
    case vaCollection:
        for (uint8_t marker = TakeType(); marker != vaNull; marker = TakeType()) {
            if (marker != vaList) Fail("a collection item of no kind");
            SkipProperties(Depth + 1);
        }
        break;
    case vaObject:
        SkipProperties(Depth + 1);
        break;
    default:
        Fail("a value of an unknown type");
    }
}

void TReader::SkipProperties(int Depth) {
    if (Depth > MaxDepth) Fail("objects are nested too deeply");
    while (NextType() != vaNull) {
        Short();
        // Depth is passed on unchanged, as in ReadPropertyImages; only a value inside a value goes
        // one deeper.
        SkipValue(Depth);
    }
    TakeType();
}

void TReader::SkipRecord() {
    if (++FDepth > MaxDepth) Fail("components are nested too deeply");
    // The component's name. The class name before it has been taken by the caller, in the loop
    // below or in SkipEmbedded.
    Short();
    SkipProperties(0);
    while (NextType() != vaNull) {
        Short();
        SkipRecord();
    }
    TakeType();
    --FDepth;
}

void TReader::SkipEmbedded() {
    // Takes the class name without looking it up, so a record of an unknown class can be passed
    // over.
    Short();
    SkipRecord();
}
