// Component streams: a component with its children written and read back
// through the class registry, children put back in their order, references
// set after everything is read, and damaged or refused streams leaving
// nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/rtl/ComponentStreams.h"
#include "support/HeldBytes.h"

namespace {

// Writes small trees of components to bytes, reads them back, and alters the bytes to see them
// refused. RegisterPart and RegisterBag enter the test classes in the class registry, which has to
// happen before a stream of them is written or read. The fixture builds one tree, and the count of
// living parts shows whether a refused read freed what it had made. The last tests spell out the
// bytes of the current and the earlier form by hand. This class is the object held inside a part,
// whose values travel as paths such as Sizes.Width.
class TSizes : public TPersistent {
public:
    int Width = 0;
    int Height = 0;
};

enum class TShade { shLight, shMedium, shDark };

// A component with a property of every kind a stream carries. Its parts
// are its children; one read back puts itself first among its parent's
// parts, so that only SetChildOrder gives them their order again.
class TPart : public TComponent {
public:
    explicit TPart(TComponent* AOwner) : TComponent(AOwner) { ++Alive; }
    ~TPart() override {
        --Alive;
        // Parts only links; the owner frees. A root's destructor body runs before its base class
        // frees the owned parts, so both directions are cut here. A child still pointing at the
        // root would otherwise erase itself from a list already destroyed.
        if (FParentPart) std::erase(FParentPart->Parts, this);
        for (TPart* p : Parts)
            p->FParentPart = nullptr;
    }

    // Children are the linked parts, not the owned ones: Inner is written under First although
    // Root owns it.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
        (void)Root;
        for (TPart* p : Parts)
            Proc(p);
    }
    // Order is the index once the child has been taken out, and may not exceed the number left.
    // Reading First and then Second gives Second, First; placing First at 0 leaves Second alone
    // for a moment and then gives First, Second. A component not in the list is ignored.
    void SetChildOrder(TComponent* Child, int Order) override {
        auto it = std::find(Parts.begin(), Parts.end(), Child);
        if (it == Parts.end()) return;
        Parts.erase(it);
        Parts.insert(Parts.begin() + Order, static_cast<TPart*>(Child));
    }
    void ReadState(TReader& Reader) override {
        ReadParent = Reader.Parent();
        // Linked before the properties are read. A parent of another class, such as the plain
        // TComponent one test passes, gives null here and leaves the part unlinked.
        if (auto* parent = dynamic_cast<TPart*>(Reader.Parent())) parent->Add(this, true);
        TComponent::ReadState(Reader);
    }
    void Loaded() override {
        ++LoadedCalls;
        // Snapshots of this moment let a test prove that references were set and the loading flags
        // cleared before the call, not just by the end.
        BuddyWhenLoaded = Buddy;
        StateWhenLoaded = ComponentState();
    }
    void Add(TPart* Part, bool First = false) {
        Parts.insert(First ? Parts.begin() : Parts.end(), Part);
        Part->FParentPart = this;
    }
    void SetCount(int Value) {
        // Thrown before Count changes. When the value comes from a stream, the reader has to turn
        // this into EReadError.
        if (Value < 0) throw Exception("A count is never negative");
        Count = Value;
    }

    static inline int Alive = 0;
    int Count = 7; // declared default
    TShade Shade = TShade::shLight;
    bool Enabled = true;
    double Ratio = 0;
    AnsiString Caption;
    WideString Title;
    TSetValue Shades{};
    TSizes Sizes;
    TPart* Buddy = nullptr;
    std::vector<TPart*> Parts;
    // These four only record what the reader did; they are not published and never reach a stream.
    TComponent* ReadParent = nullptr;
    int LoadedCalls = 0;
    TPart* BuddyWhenLoaded = nullptr;
    unsigned StateWhenLoaded = 0;

private:
    TPart* FParentPart = nullptr;
};

const TClassInfo* SizesInfo() {
    // A static, so the class is registered once however often this is called. Both values default
    // to 0, and an untouched TSizes adds nothing to a stream.
    static const TClassInfo* info = TClassInfoBuilder<TSizes>("TSizes", TPersistentClassInfo(), "uTest")
                                        .Property("Width", TypeInfoInteger(), &TSizes::Width, 0)
                                        .Property("Height", TypeInfoInteger(), &TSizes::Height, 0)
                                        .Register();
    return info;
}

void RegisterPart() {
    // The names have to follow the order of TShade, since a value is its position here and a set
    // uses the same positions as bits.
    static const TTypeInfo* shade = MakeEnumTypeInfo("TShade", {"shLight", "shMedium", "shDark"}, "uTest");
    // A trailing 7 or 1 is the default, and a property holding it is not written. Shade and Shades
    // declare none and are written even as shLight and as an empty set. Sizes has no setter
    // because its object is filled in place. Buddy becomes null when the component found is not a
    // TPart.
    static const TClassInfo* info =
        TClassInfoBuilder<TPart>("TPart", TComponentClassInfo(), "uTest")
            .Property(
                "Count", TypeInfoInteger(), [](TPart& P) -> TPropValue { return int64_t(P.Count); },
                [](TPart& P, const TPropValue& V) { P.SetCount(int(std::get<int64_t>(V))); }, 7)
            .Property("Shade", shade, &TPart::Shade)
            .Property("Enabled", TypeInfoBoolean(), &TPart::Enabled, 1)
            .Property("Ratio", TypeInfoDouble(), &TPart::Ratio)
            .Property("Caption", TypeInfoAnsiString(), &TPart::Caption)
            .Property("Title", TypeInfoWideString(), &TPart::Title)
            .Property("Shades", MakeSetTypeInfo("TShades", shade), &TPart::Shades)
            .Property(
                "Sizes", SizesInfo()->TypeInfo(),
                [](TPart& P) -> TPropValue { return static_cast<TObject*>(&P.Sizes); }, nullptr)
            .Property(
                "Buddy", TComponentClassInfo()->TypeInfo(),
                [](TPart& P) -> TPropValue { return static_cast<TObject*>(P.Buddy); },
                [](TPart& P, const TPropValue& V) { P.Buddy = dynamic_cast<TPart*>(std::get<TObject*>(V)); })
            .Register();
    (void)info;
}

// A part named Root with the parts First (holding Inner) and Second;
// Second is First's buddy and the root's buddy is Inner.
struct ComponentStreamsTest : ::testing::Test {
    ComponentStreamsTest() {
        RegisterPart();
        Root->SetName("Root");
        Root->Count = 3;
        Root->Shade = TShade::shDark;
        Root->Ratio = 0.25;
        Root->Caption = "Шкалы"_cp;
        Root->Title = u"Мотивация";
        // Bits 0 and 2, so shLight and shDark.
        Root->Shades[0] = 0b101;
        Root->Sizes.Width = 630;
        Root->Sizes.Height = 504;
        for (const char* name : {"First", "Second"}) {
            auto* part = new TPart(Root.get());
            part->SetName(name);
            Root->Add(part);
        }
        Inner->SetName("Inner");
        Inner->Enabled = false;
        Root->Parts[0]->Add(Inner);
        // Both references point forward: Second and Inner come later in the stream than the parts
        // that name them, so they cannot be resolved on the spot.
        Root->Parts[0]->Buddy = Root->Parts[1];
        Root->Buddy = Inner;
    }
    ~ComponentStreamsTest() override {
        // Frees the root and with it every part it owns, so that the count can be checked while
        // the fixture still exists.
        Root.reset();
        EXPECT_EQ(TPart::Alive, 0);
    }
    // Reads Bytes, which must be refused, and checks that nothing is left.
    void ExpectRefused(const std::string& Bytes, const char* Why) {
        // The fixture's own tree is alive too, so the count is compared with the one before the
        // read rather than with zero.
        int alive = TPart::Alive;
        EXPECT_THROW(ReadComponent(Bytes), EReadError) << Why;
        EXPECT_EQ(TPart::Alive, alive) << Why << ": nothing read is left";
    }
    std::unique_ptr<TPart> Root = std::make_unique<TPart>(nullptr);
    // Owned by the root from the start, although it is linked under First. Root has to be declared
    // before it.
    TPart* Inner = new TPart(Root.get());
};

// S with the first (or the last) occurrence of From replaced.
std::string Replaced(std::string S, const std::string& From, const std::string& To, bool Last = false) {
    std::size_t at = Last ? S.rfind(From) : S.find(From);
    // Without a match the text comes back unchanged; the test of damaged streams checks for that.
    if (at != std::string::npos) S.replace(at, From.size(), To);
    return S;
}
// Builds strings that may hold zero bytes, at which an ordinary literal would end.
std::string Bytes(std::initializer_list<int> Values) {
    std::string s;
    for (int v : Values)
        s += char(v);
    return s;
}
} // namespace

TEST_F(ComponentStreamsTest, AComponentComesBackWithItsPropertiesChildrenAndReferences) {
    // Handed over only as the reader's parent. The component read belongs to the caller and has no
    // owner.
    TComponent parent(nullptr);
    std::unique_ptr<TComponent> read = ReadComponent(WriteComponent(Root.get()), &parent);
    auto* root = dynamic_cast<TPart*>(read.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "Root");
    EXPECT_EQ(root->Owner(), nullptr);
    EXPECT_EQ(root->ReadParent, &parent);
    EXPECT_EQ(root->Count, 3);
    EXPECT_EQ(root->Shade, TShade::shDark);
    EXPECT_TRUE(root->Enabled);
    EXPECT_EQ(root->Ratio, 0.25);
    EXPECT_EQ(root->Caption, "Шкалы"_cp);
    EXPECT_EQ(root->Title, u"Мотивация");
    EXPECT_EQ(root->Shades, Root->Shades);
    EXPECT_EQ(root->Sizes.Width, 630);
    EXPECT_EQ(root->Sizes.Height, 504);

    // The children in their written order, owned by the root, each read
    // with its written parent as the reader parent.
    ASSERT_EQ(root->Parts.size(), 2u);
    TPart *first = root->Parts[0], *second = root->Parts[1];
    EXPECT_EQ(first->Name(), "First");
    EXPECT_EQ(second->Name(), "Second");
    ASSERT_EQ(first->Parts.size(), 1u);
    TPart* inner = first->Parts[0];
    EXPECT_EQ(inner->Name(), "Inner");
    EXPECT_FALSE(inner->Enabled);
    // Inner was written without its Count, so the 7 is the constructor's.
    EXPECT_EQ(inner->Count, 7);
    for (TPart* p : {first, second, inner})
        EXPECT_EQ(p->Owner(), root);
    EXPECT_EQ(first->ReadParent, root);
    EXPECT_EQ(inner->ReadParent, first);

    // References find the components read, before any of them is loaded.
    EXPECT_EQ(root->Buddy, inner);
    EXPECT_EQ(first->Buddy, second);
    for (TPart* p : {root, first, second, inner}) {
        EXPECT_EQ(p->LoadedCalls, 1) << p->Name();
        EXPECT_EQ(p->StateWhenLoaded & (csLoading | csReading), 0u) << p->Name();
        EXPECT_EQ(p->ComponentState() & (csLoading | csReading), 0u);
    }
    EXPECT_EQ(root->BuddyWhenLoaded, inner);
}

TEST_F(ComponentStreamsTest, OnlyStoredValuesAreWrittenAndReferencesOutOfTheStreamAreLeftOut) {
    TPart outside(nullptr);
    outside.SetName("Outside");
    Inner->Buddy = &outside;
    // Inner is the root of this stream, so a reference to anything beyond it has nothing to point
    // to.
    std::string inner = WriteComponent(Inner);
    for (const char* left : {"Count", "Caption", "Title", "Ratio", "Sizes", "Buddy", "Tag"})
        EXPECT_EQ(inner.find(left), std::string::npos) << left;
    std::unique_ptr<TComponent> read = ReadComponent(inner);
    EXPECT_EQ(static_cast<TPart*>(read.get())->Buddy, nullptr);
    EXPECT_FALSE(static_cast<TPart*>(read.get())->Enabled) << "a value other than the default is";
}

TEST_F(ComponentStreamsTest, AComponentOfAnUnregisteredClassIsNotWritten) {
    TComponent plain(nullptr);
    EXPECT_NO_THROW(WriteComponent(&plain)) << "TComponent itself is registered";
    struct TLocal : TPart {
        using TPart::TPart;
    };
    // The class derives from a registered one, but the writer does not fall back to TPart: the
    // reader would then make an object of the wrong class.
    Root->Add(new TLocal(Root.get()));
    EXPECT_THROW(WriteComponent(Root.get()), EWriteError);
}

// A value no published property takes is refused before it is built, so a
// stream costs a small multiple of its bytes whatever it holds.
TEST_F(ComponentStreamsTest, AValueAPropertyCannotTakeCostsLittleMemory) {
    // A part up to the value of its Count: the format mark, the class name after its length, an
    // empty component name and the property name. Each case adds a value that an integer property
    // cannot take.
    const std::string head = "TPF0" + Bytes({5}) + "TPart" + Bytes({0, 5}) + "Count";
    struct TCase {
        const char* Name;
        std::function<std::string(std::size_t)> Value;
    } cases[] = {
        {"a list of Booleans",
         [](std::size_t N) { return Bytes({1}) + std::string(N, '\x08') + Bytes({0}); }},
        {"an object of lists",
         [](std::size_t N) {
             return Bytes({16, 1, 'A', 1}) + std::string(N, '\x08') + Bytes({0, 0});
         }},
        {"a collection of empty items",
         [](std::size_t N) {
             std::string items;
             // An item takes two bytes, so half as many of them fill N bytes.
             for (std::size_t i = 0; i < N / 2; ++i)
                 items += Bytes({1, 0});
             return Bytes({14}) + items + Bytes({0});
         }},
    };
    for (const TCase& c : cases)
        for (std::size_t size : {std::size_t(1) << 16, std::size_t(1) << 18, std::size_t(1) << 20}) {
            const std::string bytes = head + c.Value(size) + Bytes({0, 0});
            TPeakHeld peak;
            EXPECT_THROW(ReadComponent(bytes), EReadError) << c.Name;
            // Building a value for each byte would pass this limit many times over. For a list of
            // 1048576 bytes it stands near 1.1 million.
            EXPECT_LT(peak.Bytes(), int64_t(bytes.size()) + 65536)
                << c.Name << ", " << bytes.size() << " bytes";
        }
}

TEST_F(ComponentStreamsTest, EveryCutOfAStreamIsRefusedAndLeavesNothing) {
    const std::string bytes = WriteComponent(Root.get());
    // Starts with no bytes at all and stops one short of the whole. Later cuts fall after parts
    // have been made, which then have to be freed.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        ExpectRefused(bytes.substr(0, size), ("cut at " + std::to_string(size)).c_str());
    ExpectRefused(bytes + '\0', "a byte after the end");
}

TEST_F(ComponentStreamsTest, StreamsThatNameOrHoldWhatCannotBeAreRefused) {
    const std::string bytes = WriteComponent(Root.get());
    // Most replacements keep the length, so that the length bytes still hold and only the named
    // fault is met. Replacing the last "TPart" hits a part read after others exist; the last
    // "Second" is the component's name, the first being First's reference to it. 0xFD is -3 in one
    // byte, which SetCount refuses, and the eight bytes after 0x0F make 4294967296, more than an
    // int holds.
    struct {
        std::string Bytes;
        const char* Why;
    } cases[] = {
        {Replaced(bytes, "TPF0", "TPF1"), "another format"},
        {Replaced(bytes, "TPart", "TPert", true), "an unknown class, after others were made"},
        {Replaced(bytes, "Ratio", "Ratia"), "an unknown property"},
        {Replaced(bytes, "Sizes.Width", "Sizez.Width"), "a path through an unknown property"},
        {Replaced(bytes, "Sizes.Width", "Count.Width"), "a path through a property that holds no object"},
        {Replaced(bytes, "Sizes.Width", "Sizes..idth"), "a path with an empty part"},
        {Replaced(bytes, "Shade\a\x06shDark", "Shade\a\x06shDusk"), "an element its enumeration lacks"},
        {Replaced(bytes, "\x07shLight\x06shDark", "\x07shLight\x06shDusk"), "a set element its type lacks"},
        {Replaced(bytes, "Caption\x06", "Caption\x08"), "a value of another type"},
        {Replaced(bytes, "Ratio\x05", "Ratio\x11"), "a value of no type"},
        {Replaced(bytes, "Inner", "Other"), "a reference to no component"},
        {Replaced(bytes, "Count\x02\x03", "Count\x02\xFD"), "a value the property refuses"},
        {Replaced(bytes, "Count\x02\x03", "Count\x0F" + Bytes({0, 0, 0, 0, 1, 0, 0, 0})),
         "an integer wider than its property"},
        {Replaced(bytes, "\x06Second", "\x05Inner", true), "two components of one name"},
        {Replaced(bytes, "Title\r\t" + Bytes({0, 0, 0}), "Title\r" + Bytes({0xFF, 0xFF, 0xFF, 0x7F})),
         "a length far past the end"},
    };
    for (auto& c : cases) {
        // A pattern that no longer occurs would leave a valid stream, and the case would then be
        // testing nothing.
        ASSERT_NE(c.Bytes, bytes) << c.Why;
        ExpectRefused(c.Bytes, c.Why);
    }

    // A chain of children deeper than any window holds.
    TPart* end = Inner;
    // Inner is the third level, so the chain reaches 73. The writer has to refuse such a depth,
    // not only the reader.
    for (int i = 0; i < 70; ++i) {
        auto* p = new TPart(Root.get());
        end->Add(p);
        end = p;
    }
    EXPECT_THROW(WriteComponent(Root.get()), EWriteError);
}

namespace {

// A component whose parts travel inside one property of its own: a count,
// then a list of whole part records; and a property of raw bytes.
class TBag : public TComponent {
public:
    explicit TBag(TComponent* AOwner) : TComponent(AOwner) {}
    // Owned by the bag alone: these parts have no owner or parent component and reach the stream
    // only through the property.
    std::vector<std::unique_ptr<TPart>> Parts;
    std::string Blob;
};

void RegisterBag() {
    RegisterPart();
    static const TClassInfo* info = [] {
        const TClassInfo* bag = TClassInfoBuilder<TBag>("TBag", TComponentClassInfo(), "uTest").Register();
        // One handler serves both directions. The closing argument of each definition says whether
        // there is anything to write, so an empty bag stores neither property.
        RegisterDefineProperties(bag, [](TObject* Instance, TFiler& Filer) {
            auto* b = static_cast<TBag*>(Instance);
            Filer.DefineStreamProperty(
                "Parts",
                [b](TReader& Reader) {
                    int64_t count = Reader.ReadInteger();
                    Reader.ReadListBegin();
                    for (int64_t i = 0; i < count; ++i) {
                        // The part joins the bag before it is read, so a failure halfway leaves it
                        // with an owner. Parts are made one at a time and never reserved by the
                        // count, which comes from the stream.
                        b->Parts.push_back(std::make_unique<TPart>(nullptr));
                        Reader.ReadEmbedded(b->Parts.back().get());
                    }
                    // Refuses a list that holds more than the count announced; one that holds less
                    // already fails in ReadEmbedded.
                    Reader.ReadListEnd();
                },
                [b](TWriter& Writer) {
                    // The count, the list mark, the records and the end have to come in the order
                    // in which the reader above takes them.
                    Writer.WriteInteger(int64_t(b->Parts.size()));
                    Writer.WriteListBegin();
                    for (auto& p : b->Parts)
                        Writer.WriteEmbedded(p.get());
                    Writer.WriteListEnd();
                },
                !b->Parts.empty());
            Filer.DefineBinaryProperty(
                "Blob", [b](std::string_view Bytes) { b->Blob = Bytes; },
                [b](std::string& Bytes) { Bytes = b->Blob; }, !b->Blob.empty());
        });
        return bag;
    }();
    (void)info;
}

// Four bytes, lowest first: 2 becomes 02 00 00 00.
std::string U32(uint32_t V) {
    return Bytes({int(V & 0xFF), int(V >> 8 & 0xFF), int(V >> 16 & 0xFF), int(V >> 24)});
}

} // namespace

// The bytes of the current form, value type by value type: integers in the
// fewest bytes, enumerations and Booleans by name, records of parts inside
// a property, raw bytes after their length.
TEST(ComponentStreams, APropertyOfRecordsAndOneOfBytesAreWrittenAsTheyAreLaidOut) {
    RegisterBag();
    TBag bag(nullptr);
    // The length is given because the first byte is zero.
    bag.Blob = std::string("\0\xFF", 2);
    // One value for each width: 100 fits one byte (0x64), 300 needs two (2C 01) and 70000 four (70
    // 11 01 00), each after its own type byte 2, 3 or 4.
    for (int count : {100, 300, 70000}) {
        bag.Parts.push_back(std::make_unique<TPart>(nullptr));
        bag.Parts.back()->Count = count;
    }
    bag.Parts[0]->Enabled = false;
    // Pieces that all three records share. Shade and Shades appear in each because they have no
    // default; Enabled appears only in the first, where it is false.
    const std::string part = Bytes({5}) + "TPart" + Bytes({0, 5}) + "Count";
    const std::string shade = Bytes({5}) + "Shade" + Bytes({7, 7}) + "shLight";
    const std::string shades = Bytes({6}) + "Shades" + Bytes({11, 0});
    // The bytes 2, 3, 1 are the count of three and the start of the list, and each record closes
    // with two zeros. In 0, 0, 0, 4 the third zero ends the list and the 4 is already the length
    // of "Blob".
    const std::string expected =
        "TPF0" + Bytes({4}) + "TBag" + Bytes({0, 5}) + "Parts" + Bytes({2, 3, 1}) + part + Bytes({2, 0x64}) +
        shade + Bytes({7}) + "Enabled" + Bytes({8}) + shades + Bytes({0, 0}) + part + Bytes({3, 0x2C, 0x01}) +
        shade + shades + Bytes({0, 0}) + part + Bytes({4, 0x70, 0x11, 0x01, 0x00}) + shade + shades +
        Bytes({0, 0, 0, 4}) + "Blob" + Bytes({10}) + U32(2) + std::string("\0\xFF", 2) + Bytes({0, 0});
    const std::string bytes = WriteComponent(&bag);
    EXPECT_EQ(bytes, expected);

    std::unique_ptr<TComponent> read = ReadComponent(bytes);
    auto* copy = dynamic_cast<TBag*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Blob, bag.Blob);
    ASSERT_EQ(copy->Parts.size(), 3u);
    EXPECT_FALSE(copy->Parts[0]->Enabled);
    EXPECT_EQ(copy->Parts[0]->Count, 100);
    EXPECT_EQ(copy->Parts[1]->Count, 300);
    EXPECT_EQ(copy->Parts[2]->Count, 70000);
    // Writing the copy again also covers what the checks above leave out, such as Shade and
    // Shades.
    EXPECT_EQ(WriteComponent(copy), bytes);

    // A record of another class where a part belongs, and a list that ends
    // before its count.
    for (const std::string& damaged :
         {Replaced(bytes, "TPart", "TBag\x01"), Replaced(bytes, Bytes({2, 3, 1}), Bytes({2, 4, 1}))}) {
        EXPECT_THROW(ReadComponent(damaged), EReadError);
    }
}

// Streams that earlier builds wrote, with every count and length as four
// bytes and integers as eight.
TEST(ComponentStreams, StreamsOfTheEarlierFormAreReadStill) {
    RegisterPart();
    auto str = [](const std::string& S) { return U32(uint32_t(S.size())) + S; };
    // Fills only the lowest of the eight bytes, so it serves small values that are not negative.
    auto i64 = [](int V) { return Bytes({V, 0, 0, 0, 0, 0, 0, 0}); };
    // In this form the name is a property like any other. The 1 counts the properties and the
    // closing 0 the children.
    const std::string child = str("TPart") + U32(1) + str("Name") + Bytes({3}) + str("Kid") + U32(0);
    // The literal is split after \xA7 because the C that follows would be read as another hex
    // digit. The root has four properties, with Sizes as a nested object that counts its own, and
    // then one child. Buddy names that child before it has been read.
    const std::string earlier = "\xA7"
                                "CS\x01" +
                                str("TPart") + U32(4) + str("Name") + Bytes({3}) + str("Old") + str("Count") +
                                Bytes({1}) + i64(5) + str("Sizes") + Bytes({7}) + U32(1) + str("Width") +
                                Bytes({1}) + i64(9) + str("Buddy") + Bytes({6}) + str("Kid") + U32(1) + child;
    EXPECT_EQ(ComponentStreamForm(earlier), TComponentStreamForm::Earlier);
    std::unique_ptr<TComponent> read = ReadComponent(earlier);
    auto* root = dynamic_cast<TPart*>(read.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "Old");
    EXPECT_EQ(root->Count, 5);
    EXPECT_EQ(root->Sizes.Width, 9);
    ASSERT_EQ(root->Parts.size(), 1u);
    EXPECT_EQ(root->Parts[0]->Name(), "Kid");
    EXPECT_EQ(root->Buddy, root->Parts[0]);
    // Written again, it takes the current form.
    EXPECT_EQ(ComponentStreamForm(WriteComponent(root)), TComponentStreamForm::Current);
    // The earlier form has its own counts and lengths, so every cut is tried on it as well.
    for (std::size_t size = 0; size < earlier.size(); ++size)
        EXPECT_THROW(ReadComponent(earlier.substr(0, size)), EReadError) << "cut at " << size;
}
