// Type information wrappers: sets as text both ways and type descriptions.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>
#include <vector>

#include "util/JclRTTI.h"

namespace {

// Exercises the type information layer through small types built at run time: sets are turned into
// text and back, wrappers are asked which interfaces they offer, and declarations and descriptions
// are captured line by line in a recording writer. The helpers at the top keep their types in
// function statics, so each is built once and the same pointer comes back on later calls. The last
// tests cover the shared list of counted type records, where a set or a range takes over one use
// of the type it stands on and gives it back when it goes.
const TTypeInfo* Letters5() {
    static const TTypeInfo* t = MakeEnumTypeInfo("TFive", {"a", "b", "c", "d", "e"}, "uTest");
    return t;
}
const TTypeInfo* Letters5Set() {
    static const TTypeInfo* t = MakeSetTypeInfo("TFiveSet", Letters5());
    return t;
}
const TTypeInfo* SmallSet() {
    static const TTypeInfo* t =
        MakeSetTypeInfo("TSmallSet", MakeRangeTypeInfo("TSmall", TypeInfoInteger(), 3, 10));
    return t;
}
const TTypeInfo* ByteSet() {
    static const TTypeInfo* t =
        MakeSetTypeInfo("TByteSet", MakeRangeTypeInfo("Byte", TypeInfoInteger(), 0, 255));
    return t;
}

// Builds the expected set bytes independently of the text parser. Needs a lower bound of zero or
// more: in C++ -3 % 8 is -3, which would give a negative bit index, so the test over negative
// elements fills its bytes by hand.
TSetValue Members(const TTypeInfo* SetType, std::initializer_list<int> Elements) {
    TSetValue v{};
    const int lo = SetType->CompType->MinValue;
    for (int e : Elements) {
        // Bit 0 is the start of the byte that holds the lower bound, not the lower bound itself.
        // For the range 3..10, element 3 is 0 + 3 = bit 3 and element 9 is 6 + 3 = bit 9, that is
        // bit 1 of the second byte.
        int bit = e - lo + lo % 8;
        v[std::size_t(bit / 8)] |= uint8_t(1 << (bit % 8));
    }
    return v;
}

TEST(JclRTTITest, SetsAsTextBothWays) {
    struct Case {
        const TTypeInfo* Type;
        TSetValue Value;
        bool Ranges;
        AnsiString Text;
    };
    // Each text is both the expected output and the input of the way back, so the forms with and
    // without ranges must parse to the same bytes. In the third case 0, 1, 2 collapse into a .. c,
    // while 4 stands alone and stays a single name.
    const Case cases[] = {
        {Letters5Set(), Members(Letters5Set(), {}), false, "[]"},
        {Letters5Set(), Members(Letters5Set(), {0, 1, 2, 4}), false, "[a, b, c, e]"},
        {Letters5Set(), Members(Letters5Set(), {0, 1, 2, 4}), true, "[a .. c, e]"},
        {Letters5Set(), Members(Letters5Set(), {4}), true, "[e]"},
        {SmallSet(), Members(SmallSet(), {3, 4, 9}), false, "[3, 4, 9]"},
        {SmallSet(), Members(SmallSet(), {3, 4, 5, 10}), true, "[3 .. 5, 10]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetAsText(c.Type, c.Value, true, c.Ranges), c.Text);
        TSetValue back{};
        back[31] = 0xFF; // every byte is rebuilt
        TextAsSet(c.Type, back, c.Text);
        EXPECT_EQ(back, c.Value) << c.Text;
    }
    // The third argument controls the brackets; without them the members are still separated by a
    // comma and a space.
    EXPECT_EQ(SetAsText(Letters5Set(), Members(Letters5Set(), {0, 1}), false, false), "a, b");
    // Bits 3, 4 and 9 of the first two bytes.
    TSetValue small = Members(SmallSet(), {3, 4, 9});
    EXPECT_EQ(small[0], 0x18);
    EXPECT_EQ(small[1], 0x02);
    // The range 3..10 has only eight elements, but they lie at bits 3 to 10 and so touch two
    // bytes.
    EXPECT_EQ(SetByteSize(SmallSet()), 2);
}

TEST(JclRTTITest, SetsOverNegativeElementsKeepEveryMember) {
    static const TTypeInfo* t =
        MakeSetTypeInfo("TNegSet", MakeRangeTypeInfo("TNeg", TypeInfoInteger(), -3, 4));
    // Element -3 is bit 5 (-3 mod 8), so -3 and -2 are bits 5 and 6, 4 is bit 12.
    TSetValue v{};
    v[0] = 0x60;
    v[1] = 0x10;
    // Eight elements starting at bit 5 end at bit 12, which again takes two bytes.
    EXPECT_EQ(SetByteSize(t), 2);
    EXPECT_EQ(SetAsText(t, v, true, false), "[-3, -2, 4]");
    EXPECT_EQ(SetAsText(t, v, true, true), "[-3 .. -2, 4]");
    TSetValue back{};
    TextAsSet(t, back, "[-3 .. -2, 4]");
    EXPECT_EQ(back, v);
    // One below the lower bound is refused, even though bit 4 exists in the first stored byte.
    EXPECT_THROW(TextAsSet(t, back, "[-4]"), EConvertError);
}

TEST(JclRTTITest, TextAsSetIsTolerantOfSpellingButNotOfUnknownMembers) {
    const TSetValue abe = Members(Letters5Set(), {0, 1, 4});
    // The variants cover letter case, stray blanks, either bracket missing, a range in place of
    // two names, and an empty item between commas, which is skipped.
    for (const AnsiString text : {"[A, b ,E]", "a,b,e", "[a, b, e", " a .. b , e ]", "[a,,b, e]"}) {
        TSetValue v{};
        TextAsSet(Letters5Set(), v, text);
        EXPECT_EQ(v, abe) << text;
    }
    TSetValue empty{};
    for (const AnsiString text : {"", "[]", " [ ] "}) {
        // The value starts with members in it, so an empty text has to clear them and not merely
        // add nothing.
        TSetValue v = abe;
        TextAsSet(Letters5Set(), v, text);
        EXPECT_EQ(v, empty) << text;
    }
    TSetValue v = abe;
    // Caught by hand and not with EXPECT_THROW because the message must be compared too. The known
    // member a comes before the unknown x, so a parser that wrote into the value as it went would
    // have changed it before failing.
    try {
        TextAsSet(Letters5Set(), v, "[a, x]");
        FAIL();
    } catch (const EJclRTTIError& e) {
        EXPECT_EQ(e.Message, "Unknown identifier 'x'.");
    }
    EXPECT_EQ(v, abe); // nothing changes on failure
    // Members of an integer range are parsed as numbers, so both a number outside 3..10 and
    // trailing text as in 3x end in a conversion error, not in the unknown identifier one.
    EXPECT_THROW(TextAsSet(SmallSet(), v, "[3, 11]"), EConvertError);
    EXPECT_THROW(TextAsSet(SmallSet(), v, "[2]"), EConvertError);
    EXPECT_THROW(TextAsSet(SmallSet(), v, "[3x]"), EConvertError);
}

// The element 255 is the largest a byte can hold, so a loop counting in a byte would wrap to 0 and
// never end. The count and the last entry show that the walk stops after 256 elements.
TEST(JclRTTITest, AFullByteSetIsWalkedOnce) {
    TSetValue all;
    all.fill(0xFF);
    TStringList list;
    // The list is appended to, not replaced. With this entry at index 0, element n is found at
    // index n + 1, which gives 257 entries and puts 255 at index 256.
    list.Add("kept");
    SetAsTextList(ByteSet(), all, false, false, list);
    ASSERT_EQ(list.Count(), 257);
    EXPECT_EQ(list[256], "255");
    EXPECT_EQ(SetAsText(ByteSet(), all, true, true), "[0 .. 255]");
    TSetValue back{};
    TextAsSet(ByteSet(), back, "[0 .. 255]");
    EXPECT_EQ(back, all);
}

TEST(JclRTTITest, EnumValueNamesAndWrappers) {
    // TTypeKind has 18 names with ordinals 0 to 17, so 7 names a kind and 40 lies past the end. A
    // bad ordinal gives a text and no exception.
    uint8_t seven = 7, forty = 40;
    EXPECT_EQ(EnumValueName(TypeInfoTypeKind(), &seven), "tkClass");
    EXPECT_EQ(EnumValueName(TypeInfoTypeKind(), &forty), "Value out of range (ordinal=40).");
    // Wider and signed storage sizes are read whole and sign-extended.
    const TTypeInfo* word = MakeRangeTypeInfo("TSignedWord", TypeInfoInteger(), -200, 200);
    // The range -200..200 does not fit one byte, so the value is read through a 16-bit variable;
    // reading only its first byte would lose both the sign and the size of -150.
    int16_t below = -150, above = 300;
    int32_t negative = -5;
    EXPECT_EQ(EnumValueName(word, &below), "-150");
    EXPECT_EQ(EnumValueName(word, &above), "Value out of range (ordinal=300).");
    EXPECT_EQ(EnumValueName(TypeInfoInteger(), &negative), "-5");
    std::shared_ptr<IJclTypeInfo> s = TypeInfoWrapper(TypeInfoAnsiString());
    // The exact type is compared because a cast would also succeed for a derived wrapper. A long
    // string has no wrapper of its own and gets the plain one.
    EXPECT_EQ(typeid(*s), typeid(TJclTypeInfo));
    EXPECT_EQ(s->TypeKind(), tkLString);
    auto e = std::dynamic_pointer_cast<IJclEnumerationTypeInfo>(TypeInfoWrapper(TypeInfoTypeKind()));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->IndexOfName("TKCLASS"), 7);
    EXPECT_EQ(e->IndexOfName("nothing"), -1);
    // An enumeration that is its own base returns the very same wrapper, which the pointer
    // comparison checks.
    EXPECT_EQ(e->BaseType(), e);
    auto sub = std::dynamic_pointer_cast<IJclEnumerationTypeInfo>(
        TypeInfoWrapper(MakeRangeTypeInfo("TMiddle", Letters5(), 1, 3)));
    EXPECT_EQ(sub->BaseType()->Name(), "TFive");
    // The name exists in the base type with ordinal 0, but this range covers ordinals 1 to 3 only.
    EXPECT_EQ(sub->IndexOfName("a"), -1); // outside the range
    auto card = std::dynamic_pointer_cast<IJclOrdinalRangeTypeInfo>(TypeInfoWrapper(TypeInfoCardinal()));
    // The upper bound is 2^32 - 1, which does not fit a signed 32-bit integer, so the wrapper has
    // to report it in a wider type.
    EXPECT_EQ(card->MaxValue(), 4294967295LL);
}

// Collects what a wrapper writes as finished lines. Text given to Write waits in Line until a
// Writeln completes it, so a caller must flush a last unfinished line itself or it will be missing
// from Lines.
class TRecordingWriter : public ITypeTextWriter {
public:
    void Write(const AnsiString& S) override { Line += S; }
    void Writeln(const AnsiString& S) override {
        // The indentation is put in front when the line is finished, two blanks for each level, so
        // the depth at the Writeln counts and not the depth at the first Write.
        Lines.push_back(std::string(std::size_t(Depth * 2), ' ') + Line + S);
        Line.clear();
    }
    void Indent() override { ++Depth; }
    void Outdent() override { --Depth; }
    std::vector<std::string> Lines;
    AnsiString Line;
    int Depth = 0;
};

// A class with two published properties, one registered with a default value and one without, so
// both forms can be described.
class TDescribed : public TPersistent {
public:
    int Count = 0;
    AnsiString Caption;
};
// Registers the class on the first call only. The default 3 given for Count belongs to the
// registration and is separate from the initial value 0 of the field.
const TClassInfo* DescribedInfo() {
    static const TClassInfo* info = TClassInfoBuilder<TDescribed>("TDescribed", TObjectClassInfo(), "uTest")
                                        .Property("Count", TypeInfoInteger(), &TDescribed::Count, 3)
                                        .Property("Caption", TypeInfoAnsiString(), &TDescribed::Caption)
                                        .Register();
    return info;
}

TEST(JclRTTITest, EachWrapperOffersItsInterfaceAndItsParentsOnly) {
    // These records carry nothing but a kind and a name, which is enough to choose a wrapper.
    TTypeInfo* method = NewTypeInfo(tkMethod, "TProbeEvent");
    TTypeInfo* intf = NewTypeInfo(tkInterface, "IProbe");
    TTypeInfo* array = NewTypeInfo(tkDynArray, "TProbeArray");
    // The interfaces a wrapper offers, as a row of flags: ordinal, range,
    // enumeration, set, float, string, class, event, interface, 64-bit, array.
    using Offers = std::array<bool, 11>;
    // A cast to an interface the wrapper does not implement gives a null pointer, hence false.
    // Comparing the whole row also catches an interface offered by mistake, which a test for the
    // expected one alone would miss.
    auto offers = [](const TTypeInfo* T) {
        std::shared_ptr<IJclTypeInfo> w = TypeInfoWrapper(T);
        return Offers{bool(std::dynamic_pointer_cast<IJclOrdinalTypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclOrdinalRangeTypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclEnumerationTypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclSetTypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclFloatTypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclStringTypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclClassTypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclEventTypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclInterfaceTypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclInt64TypeInfo>(w)),
                      bool(std::dynamic_pointer_cast<IJclDynArrayTypeInfo>(w))};
    };
    // Short names keep the table below readable as a grid. An enumeration offers ordinal, range
    // and enumeration together, while a set offers ordinal but no range.
    const bool o = true, _ = false;
    struct {
        const TTypeInfo* Type;
        Offers Expected;
    } cases[] = {
        {TypeInfoInteger(), {o, o, _, _, _, _, _, _, _, _, _}},
        {TypeInfoChar(), {o, o, _, _, _, _, _, _, _, _, _}},
        {TypeInfoTypeKind(), {o, o, o, _, _, _, _, _, _, _, _}},
        {Letters5Set(), {o, _, _, o, _, _, _, _, _, _, _}},
        {TypeInfoDouble(), {_, _, _, _, o, _, _, _, _, _, _}},
        {MakeShortStringTypeInfo("TProbeName", 8), {_, _, _, _, _, o, _, _, _, _, _}},
        {DescribedInfo()->TypeInfo(), {_, _, _, _, _, _, o, _, _, _, _}},
        {method, {_, _, _, _, _, _, _, o, _, _, _}},
        {intf, {_, _, _, _, _, _, _, _, o, _, _}},
        {TypeInfoInt64(), {_, _, _, _, _, _, _, _, _, o, _}},
        {array, {_, _, _, _, _, _, _, _, _, _, o}},
        {TypeInfoAnsiString(), {_, _, _, _, _, _, _, _, _, _, _}},
    };
    for (auto& c : cases)
        EXPECT_EQ(offers(c.Type), c.Expected) << c.Type->Name;
    auto set = std::dynamic_pointer_cast<IJclSetTypeInfo>(TypeInfoWrapper(Letters5Set()));
    EXPECT_EQ(set->BaseType()->Name(), "TFive");
    EXPECT_TRUE(std::dynamic_pointer_cast<IJclEnumerationTypeInfo>(set->BaseType())) << "the element wrapper";
}

TEST(JclRTTITest, Declarations) {
    // Returns the declaration as lines. Some declarations leave their text in Line without ending
    // it, so the rest is flushed before the lines are returned.
    auto declare = [](const TTypeInfo* T) {
        TRecordingWriter w;
        TypeInfoWrapper(T)->DeclarationTo(w);
        if (!w.Line.empty()) w.Writeln("");
        return w.Lines;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(declare(MakeRangeTypeInfo("TLetters", TypeInfoChar(), 'a', 'z')),
              Lines{"TLetters = 'a'..'z'; // otUByte"});
    // A character without a printable form is written by its number, so the two bounds of one
    // range can differ in style.
    EXPECT_EQ(declare(MakeRangeTypeInfo("TCtl", TypeInfoChar(), 0, 'A')),
              Lines{"TCtl = #0..'A'; // otUByte"});
    EXPECT_EQ(
        declare(TypeInfoTypeKind()),
        Lines{"TTypeKind = (tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, "
              "tkMethod, tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, "
              "tkDynArray); // otUByte"});
    // A range of an enumeration is declared by the names of its bounds in the base type: ordinal 1
    // is b and 3 is d.
    EXPECT_EQ(declare(MakeRangeTypeInfo("TMiddle", Letters5(), 1, 3)), Lines{"TMiddle = b .. d; // otUByte"});
    // An element type whose name begins with a dot is anonymous. It can't be referred to by name,
    // so its members are written out in place.
    EXPECT_EQ(declare(MakeSetTypeInfo("TAnon", MakeEnumTypeInfo(".1", {"x", "y"}, "uTest"))),
              Lines{"TAnon = set of (x, y); // otUByte"});
    EXPECT_EQ(declare(TypeInfoDouble()), Lines{"Double = type Double;"});
    EXPECT_EQ(declare(MakeShortStringTypeInfo("TName", 20)), Lines{"TName = string[20];"});
    EXPECT_EQ(declare(TypeInfoInt64()), Lines{"Int64 = -9223372036854775808 .. 9223372036854775807;"});
    EXPECT_EQ(declare(TypeInfoAnsiString()), Lines{"// Declaration for 'AnsiString' not supported."});
    Lines cls = declare(DescribedInfo()->TypeInfo());
    // Header, published line, two properties and the closing end. This is an ASSERT because the
    // lines below index into the vector.
    ASSERT_EQ(cls.size(), 5u);
    EXPECT_EQ(cls[0], "TDescribed = class // unit uTest");
    EXPECT_EQ(cls[1], "published");
    // The first 31 characters stop right after the word read. What follows tells how the property
    // is accessed and is left open here; the next check looks for the tail anywhere in the line.
    EXPECT_EQ(cls[2].substr(0, 31), "  property Count: Integer read ");
    EXPECT_NE(cls[2].find("stored = True default 3;"), std::string::npos);
    EXPECT_EQ(cls[4], "end;");
}

TEST(JclRTTITest, Descriptions) {
    TRecordingWriter w;
    TypeInfoWrapper(Letters5Set())->WriteTo(w);
    ASSERT_GE(w.Lines.size(), 10u);
    EXPECT_EQ(w.Lines[0], "Name: TFiveSet");
    EXPECT_EQ(w.Lines[1], "Type kind: tkSet");
    EXPECT_EQ(w.Lines[3], "Ordinal type: otUByte");
    // A set describes its element type in place: the label ends its own line, and the whole
    // description of the enumeration follows one level deeper.
    EXPECT_EQ(w.Lines[4], "Based on: ");
    EXPECT_EQ(w.Lines[5], "  Name: TFive");
    EXPECT_EQ(w.Lines.back(), "  Names: (a, b, c, d, e)");
    TRecordingWriter c;
    TypeInfoWrapper(DescribedInfo()->TypeInfo())->WriteTo(c);
    EXPECT_EQ(c.Lines[3], "Class name: TDescribed");
    EXPECT_EQ(c.Lines[4], "Parent: TObject");
    EXPECT_EQ(c.Lines[6], "Property count: 2 (2)");
    EXPECT_EQ(c.Lines[7], "  Count: Integer");
    EXPECT_EQ(c.Lines[8], "    [default 3]");
    // Properties are reached by index or by name. The name lookup ignores case, and an index equal
    // to the count gives null and no exception.
    auto cls = std::dynamic_pointer_cast<IJclClassTypeInfo>(TypeInfoWrapper(DescribedInfo()->TypeInfo()));
    EXPECT_EQ(cls->Properties(1)->Name(), "Caption");
    EXPECT_EQ(cls->PropByName("caption")->Name(), "Caption");
    EXPECT_EQ(cls->Properties(2), nullptr);
    EXPECT_EQ(cls->Parent()->Name(), "TObject");
}

TEST(JclRTTITest, MethodInterfaceAndArrayTypes) {
    TTypeInfo* notify = NewTypeInfo(tkMethod, "TNotifyEvent");
    notify->Params.push_back({0, "Sender", "TObject"});
    TTypeInfo* getter = NewTypeInfo(tkMethod, "TGetText");
    getter->MethodKind = mkFunction;
    // The first member of a parameter is a set of flags held as bits, so a single flag is 1
    // shifted by its ordinal.
    getter->Params.push_back({1 << pfVar, "Text", "string"});
    // Two flags at once. An array parameter of type TVarRec is declared as array of const, not
    // under its type name.
    getter->Params.push_back({(1 << pfConst) | (1 << pfArray), "Args", "TVarRec"});
    getter->ResultType = "Boolean";
    TTypeInfo* bare = NewTypeInfo(tkMethod, "TBare");
    TTypeInfo* unknown = NewTypeInfo(tkInterface, "IUnknown");
    TTypeInfo* intf = NewTypeInfo(tkInterface, "IStorageSelfPersist");
    intf->IntfParent = unknown;
    // The flag decides whether the GUID counts. The derived interface below doesn't set it, so its
    // declaration has no GUID line.
    intf->IntfFlags = 1 << ifHasGuid;
    // The fourth group of the printed form is the first two bytes of the last array, A2 and 28;
    // the other six bytes form the fifth group.
    intf->Guid = {0xE3754817, 0x49A3, 0x4612, {0xA2, 0x28, 0x5D, 0x44, 0xA0, 0x88, 0x68, 0x1D}};
    intf->UnitName = "JvAppStorage";
    TTypeInfo* derived = NewTypeInfo(tkInterface, "IDerived");
    derived->IntfParent = intf;
    derived->UnitName = "uTest";
    TTypeInfo* array = NewTypeInfo(tkDynArray, "TIntArray");
    array->ElSize = 4;
    array->ElType2 = TypeInfoInteger();
    array->UnitName = "uTest";
    // Neither a usable name nor an element type is given, so the declaration drops the name and
    // prints question marks for the element.
    TTypeInfo* anonymous = NewTypeInfo(tkDynArray, ".2");
    anonymous->ElSize = 4;

    // Runs either the declaration or the description and flushes an unfinished last line in both
    // cases.
    auto lines = [](const TTypeInfo* T, bool Declare) {
        TRecordingWriter w;
        if (Declare)
            TypeInfoWrapper(T)->DeclarationTo(w);
        else
            TypeInfoWrapper(T)->WriteTo(w);
        if (!w.Line.empty()) w.Writeln("");
        return w.Lines;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(lines(notify, true), Lines{"TNotifyEvent = procedure(Sender: TObject) of object;"});
    EXPECT_EQ(lines(getter, true),
              Lines{"TGetText = function(var Text: string; const Args: array of const): Boolean of object;"});
    // Without parameters the parentheses are left out as well.
    EXPECT_EQ(lines(bare, true), Lines{"TBare = procedure of object;"});
    Lines described = lines(getter, false);
    // Five lines come first, then three for each parameter with a separator between them, then the
    // return type: 5 + 3 + 1 + 3 + 1 = 13.
    ASSERT_EQ(described.size(), 13u);
    EXPECT_EQ(described[3], "Method kind: mkFunction");
    EXPECT_EQ(described[4], "Parameter count: 2");
    EXPECT_EQ(described[7], "  Flags: [pfVar]");
    // The separator is an empty line written at depth 1, so it holds the two blanks of the
    // indentation.
    EXPECT_EQ(described[8], "  ");
    EXPECT_EQ(described[11], "  Flags: [pfConst, pfArray]");
    EXPECT_EQ(described[12], "Return type: Boolean");
    Lines bareLines = lines(bare, false);
    // A procedure has no return type line, so the parameter count comes last.
    EXPECT_EQ(bareLines.back(), "Parameter count: 0");
    auto event = std::dynamic_pointer_cast<IJclEventTypeInfo>(TypeInfoWrapper(getter));
    // The size fits one byte of flags plus two strings with a length byte each: 1 + (1 + 4) for
    // Text + (1 + 6) for string = 13.
    EXPECT_EQ(event->Parameters(0)->RecSize(), 13);
    EXPECT_EQ(event->Parameters(2), nullptr);

    EXPECT_EQ(lines(intf, true), (Lines{"IStorageSelfPersist = interface // unit JvAppStorage",
                                        "  ['{E3754817-49A3-4612-A228-5D44A088681D}']", "end;"}));
    EXPECT_EQ(lines(derived, true),
              (Lines{"IDerived = interface(IStorageSelfPersist) // unit uTest", "end;"}));
    Lines intfLines = lines(intf, false);
    EXPECT_EQ(intfLines[3], "GUID: {E3754817-49A3-4612-A228-5D44A088681D}");
    EXPECT_EQ(intfLines[4], "Flags: [ifHasGuid]");
    EXPECT_EQ(intfLines[6], "Parent: IUnknown");
    auto d = std::dynamic_pointer_cast<IJclInterfaceTypeInfo>(TypeInfoWrapper(derived));
    // An interface without a GUID reports zero and doesn't fall back on the one of its parent.
    EXPECT_EQ(d->GUID().D1, 0u);

    EXPECT_EQ(lines(array, true), Lines{"TIntArray = array of Integer; // Unit uTest"});
    EXPECT_EQ(lines(anonymous, true), Lines{"array of ???"});
    Lines arrayLines = lines(array, false);
    EXPECT_EQ(arrayLines[4], "Element type: Integer");
    // Setting ElType2 names the element type but doesn't mark the elements as needing clean up.
    EXPECT_EQ(arrayLines[5], "Elements need clean up: False");
}

} // namespace

namespace {
// A run-time enumeration of its own, or a range of Base.
std::unique_ptr<TTypeInfo> RuntimeEnum(const TTypeInfo* Base = nullptr) {
    auto t = std::make_unique<TTypeInfo>();
    t->Kind = tkEnumeration;
    t->OrdType = otUByte;
    t->MaxValue = 1;
    // An enumeration of its own is its own base. The pointer stays valid when the unique_ptr is
    // moved, since the record itself stays where it is.
    t->BaseType = Base ? Base : t.get();
    // A range carries no names; they belong to the base it points to.
    if (!Base) t->Names = {"x", "y"};
    return t;
}
// The set holds a plain pointer to its element type and doesn't own it, so the element record must
// outlive the set. The counted list takes care of that.
std::unique_ptr<TTypeInfo> RuntimeSet(const TTypeInfo* Element) {
    auto t = std::make_unique<TTypeInfo>();
    t->Kind = tkSet;
    t->CompType = Element;
    return t;
}
} // namespace

// Records made at run time go when their last user removes them, and a set
// or an enumeration range counts down the type it stands on as it goes.
TEST(JclRTTITest, TypeRecordsGoWithTheirLastUser) {
    struct TRecords {
        const TTypeInfo* Element = nullptr; // an enumeration
        const TTypeInfo* Other = nullptr;   // a set or a range over it, or a second use
    };
    struct TCase {
        const char* Name;
        std::function<TRecords()> Make;
        std::function<void(const TRecords&)> Remove;
        // The counts expected after Remove has run: uses of each record and the number of records
        // still listed.
        int ElementUses, OtherUses, Listed;
    };
    const TCase cases[] = {
        {"one use, one remove",
         [] {
             return TRecords{AddTypeRecord(RuntimeEnum()), nullptr};
         },
         [](const TRecords& R) { RemoveTypeRecord(R.Element); }, 0, 0, 0},
        {"two uses outlast one remove",
         [] {
             const TTypeInfo* e = AddTypeRecord(RuntimeEnum());
             // Adding a listed record again returns no new record but counts one more use, so one
             // remove brings it from 2 to 1.
             AddTypeRecord(e);
             return TRecords{e, nullptr};
         },
         [](const TRecords& R) { RemoveTypeRecord(R.Element); }, 1, 0, 1},
        {"a set takes its element type's use along",
         [] {
             const TTypeInfo* e = AddTypeRecord(RuntimeEnum());
             // The set takes over the use the element already has and adds none. The next line
             // adds a second use for the caller, so removing the set brings the element from 2 to
             // 1, and the record stays listed.
             const TTypeInfo* s = AddTypeRecord(RuntimeSet(e));
             AddTypeRecord(e);
             return TRecords{e, s};
         },
         [](const TRecords& R) { RemoveTypeRecord(R.Other); }, 1, 0, 1},
        {"a range takes its base type's use along",
         [] {
             const TTypeInfo* e = AddTypeRecord(RuntimeEnum());
             const TTypeInfo* r = AddTypeRecord(RuntimeEnum(e));
             AddTypeRecord(e);
             return TRecords{e, r};
         },
         [](const TRecords& R) { RemoveTypeRecord(R.Other); }, 1, 0, 1},
        {"the set and its element both removed",
         [] {
             const TTypeInfo* e = AddTypeRecord(RuntimeEnum());
             const TTypeInfo* s = AddTypeRecord(RuntimeSet(e));
             AddTypeRecord(e);
             return TRecords{e, s};
         },
         [](const TRecords& R) {
             RemoveTypeRecord(R.Other);
             RemoveTypeRecord(R.Element);
         },
         0, 0, 0},
        {"a set over a type of the program leaves that type alone",
         [] {
             // The element type was never added to the list, so there is no count to lower when
             // the set goes.
             return TRecords{nullptr, AddTypeRecord(RuntimeSet(Letters5()))};
         },
         [](const TRecords& R) { RemoveTypeRecord(R.Other); }, 0, 0, 0},
        {"a record not listed is left alone",
         [] {
             return TRecords{AddTypeRecord(RuntimeEnum()), nullptr};
         },
         [](const TRecords&) {
             // Neither an unlisted record nor null changes the list, so the one record made above
             // keeps its single use.
             RemoveTypeRecord(Letters5());
             RemoveTypeRecord(nullptr);
         },
         1, 0, 1},
        {"clearing removes every use",
         [] {
             const TTypeInfo* e = AddTypeRecord(RuntimeEnum());
             const TTypeInfo* s = AddTypeRecord(RuntimeSet(e));
             AddTypeRecord(e);
             AddTypeRecord(s);
             return TRecords{e, s};
         },
         [](const TRecords&) { ClearTypeRecords(); }, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list is global, so each case has to start from an empty one for its count to mean
        // anything.
        ClearTypeRecords();
        const TRecords records = c.Make();
        c.Remove(records);
        // The record may be gone by now. TypeRecordUses may only look the address up in the list
        // and must not read through it; an unlisted address or null gives 0.
        EXPECT_EQ(c.ElementUses, TypeRecordUses(records.Element));
        EXPECT_EQ(c.OtherUses, TypeRecordUses(records.Other));
        EXPECT_EQ(c.Listed, TypeRecordCount());
    }
    EXPECT_EQ(nullptr, AddTypeRecord(Letters5())) << "only a listed record is counted again";
    ClearTypeRecords();
}

// The list is shared by every thread of the process.
TEST(JclRTTITest, TypeRecordsAreAddedAndRemovedFromManyThreads) {
    ClearTypeRecords();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Each round ends with nothing left over: the element goes 1, 2, 1, 0. The extra use
            // must be taken before the set is removed, or the element would go with the set and
            // the last call would be handed a dead pointer.
            for (int i = 0; i < 500; ++i) {
                const TTypeInfo* e = AddTypeRecord(RuntimeEnum());
                const TTypeInfo* s = AddTypeRecord(RuntimeSet(e));
                AddTypeRecord(e);
                RemoveTypeRecord(s);
                RemoveTypeRecord(e);
            }
        });
    // The count is only final once every thread has finished its 500 rounds.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, TypeRecordCount());
}
