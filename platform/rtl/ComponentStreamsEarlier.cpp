// Streams of the form earlier builds wrote: parsed whole into an image of
// the components (every length checked), then made from that image.
#include <cstring>
#include <utility>

#include "platform/rtl/ComponentStreams.h"
#include "platform/rtl/ComponentStreams_p.h"
#include "platform/rtl/ScopeGuard.h"

using namespace ComponentStreamsDetail;

namespace {
// Kinds of a value in the earlier form; a TValueImage keeps them.
enum TEarlierKind : uint8_t {
    ekInteger = 1,
    ekFloat = 2,
    ekString = 3,
    ekWideString = 4,
    ekSet = 5,
    ekReference = 6,
    ekObject = 7,
    ekCollection = 8,
};

// Turns the bytes into a tree of component images in one pass from front to back, making no
// components. Bytes leave FRest only through Take, so its length check covers every read. The
// methods follow the nesting of the data: a component holds properties and child components, and a
// property's value may hold properties again.
class TEarlierParser {
public:
    explicit TEarlierParser(std::string_view Bytes) : FRest(Bytes) {}

    TComponentImage Stream() {
        if (Take(EarlierSignature.size()) != EarlierSignature)
            Fail("it does not start as a component stream");
        TComponentImage root = Component(0);
        // Checked after the root is parsed, so a stream with bytes left over is refused although
        // its component was complete.
        if (!FRest.empty()) Fail("bytes follow the component");
        return root;
    }

private:
    [[noreturn]] static void Fail(const char* What) {
        throw EReadError(AnsiString("Damaged component stream: ") + What);
    }
    std::string_view Take(std::size_t Count) {
        // Compares the count with what is left instead of adding it to a position, so a huge count
        // cannot overflow the test.
        if (Count > FRest.size()) Fail("data runs past the end");
        std::string_view taken = FRest.substr(0, Count);
        FRest.remove_prefix(Count);
        return taken;
    }
    uint8_t U8() { return uint8_t(Take(1)[0]); }
    uint64_t Unsigned(std::size_t Bytes) {
        std::string_view b = Take(Bytes);
        uint64_t v = 0;
        // The lowest byte comes first: 2C 01 00 00 gives 44 + 1 * 256 = 300.
        for (std::size_t i = 0; i < Bytes; ++i)
            v |= uint64_t(uint8_t(b[i])) << (8 * i);
        return v;
    }
    uint32_t U32() { return uint32_t(Unsigned(4)); }
    AnsiString String() { return AnsiString(Take(U32())); }

    TComponentImage Component(int Depth) {
        // Bounds the recursion, so that input nested without end raises an error before the stack
        // runs out.
        if (Depth > MaxDepth) Fail("components are nested too deeply");
        TComponentImage c;
        c.ClassName = String();
        c.Props = Properties(Depth);
        // The count is not checked ahead. A child takes bytes of its own, so a count too large for
        // the input ends in Take's error; reserving room for n here would lose that protection.
        for (uint32_t n = U32(); n > 0; --n)
            c.Children.push_back(Component(Depth + 1));
        return c;
    }

    std::vector<TPropImage> Properties(int Depth) {
        std::vector<TPropImage> props;
        for (uint32_t n = U32(); n > 0; --n) {
            TPropImage p;
            p.Name = String();
            // Objects and collection items go on counting from the component's depth, so both
            // sorts of nesting share one limit.
            p.Value = Value(Depth);
            props.push_back(std::move(p));
        }
        return props;
    }

    TValueImage Value(int Depth) {
        TValueImage v;
        v.Kind = U8();
        switch (v.Kind) {
        case ekInteger:
            v.Integer = int64_t(Unsigned(8));
            break;
        case ekFloat: {
            uint64_t bits = Unsigned(8);
            std::memcpy(&v.Float, &bits, sizeof bits);
            break;
        }
        case ekString:
        case ekReference:
            v.String = String();
            break;
        case ekWideString: {
            // The length counts UTF-16 units, so twice as many bytes are taken; 41 00 gives the
            // unit 0x0041.
            std::string_view units = Take(std::size_t(U32()) * 2);
            for (std::size_t i = 0; i < units.size(); i += 2)
                v.Wide += char16_t(uint8_t(units[i]) | uint8_t(units[i + 1]) << 8);
            break;
        }
        case ekSet: {
            std::size_t size = U8();
            if (size > MaxSetBytes) Fail("a set is too large");
            // Set starts zeroed, so a shorter set leaves the remaining bits clear. The size must
            // be checked first because the copy goes into an array of fixed size.
            std::memcpy(v.Set.data(), Take(size).data(), size);
            break;
        }
        case ekObject:
            if (Depth + 1 > MaxDepth) Fail("objects are nested too deeply");
            v.Props = Properties(Depth + 1);
            break;
        case ekCollection:
            if (Depth + 1 > MaxDepth) Fail("objects are nested too deeply");
            for (uint32_t n = U32(); n > 0; --n)
                v.Items.push_back(Properties(Depth + 1));
            break;
        default:
            Fail("a value of an unknown kind");
        }
        return v;
    }

    std::string_view FRest;
};
} // namespace

namespace ComponentStreamsDetail {
TComponentImage ParseEarlier(std::string_view Bytes) {
    return TEarlierParser(Bytes).Stream();
}
} // namespace ComponentStreamsDetail

std::unique_ptr<TComponent> TReader::ReadImageRoot(const TComponentImage& Image) {
    // Whatever fails from here on frees the root, and with it every
    // component read so far, which it owns.
    std::unique_ptr<TComponent> root = Make(Image.ClassName, nullptr);
    // Set before anything is read, since the children are made with FRoot as their owner.
    FRoot = root.get();
    ReadImageData(root.get(), Image);
    FinishLoading();
    return root;
}

// Normally entered twice for a component. The first call finds FImage pointing elsewhere, marks
// the component and calls ReadState, which comes back through ReadData with FImage equal to
// &Image; that second call reads the properties and children. A child's image has its own address,
// so it starts with the first half again.
void TReader::ReadImageData(TComponent* Instance, const TComponentImage& Image) {
    if (FImage != &Image) {
        // A component made from Image: it reads itself through ReadState.
        Instance->SetComponentState(csLoading | csReading, true);
        // Listed before its children are read, so a parent stands ahead of them and its Loaded
        // runs first.
        FLoaded.push_back(Instance);
        const TComponentImage* outer = std::exchange(FImage, &Image);
        TScopeGuard restore([&] { FImage = outer; });
        Instance->ReadState(*this);
        Instance->SetComponentState(csReading, false);
        return;
    }
    ReadImageProperties(Instance, Image.Props);
    TComponent* outer = std::exchange(FParent, Instance);
    TScopeGuard restore([&] { FParent = outer; });
    int order = 0;
    for (const TComponentImage& childImage : Image.Children) {
        // Owned by the root from the start, so that a failure frees it.
        TComponent* child = Make(childImage.ClassName, FRoot).release();
        ReadImageData(child, childImage);
        Instance->SetChildOrder(child, order++);
    }
}

void TReader::ReadImageProperties(TObject* Instance, const std::vector<TPropImage>& Props) {
    for (const TPropImage& p : Props) {
        std::vector<AnsiString> path = SplitPath(p.Name);
        if (path.empty()) throw EReadError("Property " + p.Name + " does not exist");
        TObject* target = Instance;
        // Walks to the object that holds the last part of the path. A step that is no class
        // property, holds null or holds a component is refused, so a path cannot reach into
        // another component.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const TPropInfo* prop = GetPropInfo(target, path[i]);
            TObject* next = prop && prop->PropType->Kind == tkClass ? GetObjectProp(target, prop) : nullptr;
            if (!next || dynamic_cast<TComponent*>(next))
                throw EReadError("Property " + p.Name + " does not exist");
            target = next;
        }
        if (const TPropInfo* prop = GetPropInfo(target, path.back())) {
            ReadValue(target, prop, p.Value);
            continue;
        }
        TFiler filer;
        // Lets a defined property's reader hand the properties of a collection item back to this
        // method.
        filer.FReadInto = [this](TObject* Item, const std::vector<TPropImage>& ItemProps) {
            ReadImageProperties(Item, ItemProps);
        };
        CollectDefined(target, filer);
        const TFiler::TDefined* defined = nullptr;
        // The last match is kept, and CollectDefined puts ancestors first, so a descendant's
        // definition takes the place of an ancestor's. Entries with only a StreamRead are passed
        // over, as an image offers no stream to read from.
        for (const TFiler::TDefined& d : filer.Defined)
            if (SameText(d.Name, path.back()) && (d.Read || d.BinaryRead)) defined = &d;
        if (!defined) throw EReadError("Property " + p.Name + " does not exist");
        if (defined->Read) {
            defined->Read(p.Value);
        } else {
            // Raw bytes arrive as a string in this form, and as a binary value when the image was
            // read from the current one.
            if (p.Value.Kind != vkString && p.Value.Kind != vkBinary)
                throw EReadError("Invalid value of property " + p.Name);
            defined->BinaryRead(p.Value.String);
        }
    }
}
