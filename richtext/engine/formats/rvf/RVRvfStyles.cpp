// The style collections as RVF style blocks: one list of named properties
// per style, written and read by the same visit of every property.
#include "richtext/engine/formats/rvf/RVRvfStyles.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "richtext/engine/formats/rvf/RVRvfStyleProps_p.h"
#include "richtext/engine/style/RVStyleTemplates.h"

namespace {

// The kind byte after a property's name fixes how many bytes follow. ParseProps needs it to step
// over names that no visit asks for, so the writer and the parser must agree on these values.
enum : uint8_t { kInt = 1, kString = 2, kObject = 3, kList = 4 };

// Lowest byte first, whatever the machine: 300 goes out as 2C 01 00 00, and TBytes::U32 puts it
// together in the same order.
void PutU32(AnsiString& Out, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        Out += char((V >> (8 * i)) & 0xFF);
}

// ---------------------------------------------------------------- writing

class TPropWriter {
public:
    // Lets a visit shared by both classes branch at compile time, for example where the writer's
    // List and the reader's ReadList take different arguments.
    static constexpr bool Reading = false;
    AnsiString Out;
    // Counts the properties of this level only. An Object or List adds one here, while its inner
    // properties are counted by its own sub-writer.
    uint32_t Count = 0;

    // Every property starts here, which keeps Count equal to the properties in Out. The length
    // takes one byte, so a name can have at most 255 characters.
    void Name(const char* N, uint8_t Kind) {
        ++Count;
        Out += char(std::strlen(N));
        Out += N;
        Out += char(Kind);
    }
    // Enumerations, flags and numbers all go through int32_t, so -1 becomes FF FF FF FF and the
    // reader's cast back to int32_t gives -1 again.
    template <class T> void Int(const char* N, T& Value) {
        Name(N, kInt);
        PutU32(Out, uint32_t(int32_t(Value)));
    }
    template <class T> void Ranged(const char* N, T& Value, int32_t, int32_t) { Int(N, Value); }
    template <class T> void Bits(const char* N, T& Value, uint32_t) { Int(N, Value); }
    void Str(const char* N, AnsiString& Value) {
        Name(N, kString);
        PutU32(Out, uint32_t(Value.size()));
        Out += Value;
    }
    // Units are stored as their bytes in memory under kString, so the stored length is in bytes:
    // three units give a length of 6, which the reader halves.
    void WStr(const char* N, WideString& Value) {
        AnsiString bytes(reinterpret_cast<const char*>(Value.data()), Value.size() * 2);
        Str(N, bytes);
    }
    // The property count stands ahead of the properties but is known only after the visit, so the
    // object is built in a writer of its own and appended afterwards.
    template <class F> void Object(const char* N, F&& Visit) {
        TPropWriter sub;
        Visit(sub);
        Name(N, kObject);
        PutU32(Out, sub.Count);
        Out += sub.Out;
    }
    // Count items, each visited by Visit(writer, index).
    template <class F> void List(const char* N, int Items, F&& Visit) {
        Name(N, kList);
        PutU32(Out, uint32_t(Items));
        for (int i = 0; i < Items; ++i) {
            TPropWriter sub;
            // Items carry neither name nor kind, just a count and their properties, which is the
            // form ParseObject reads.
            Visit(sub, i);
            PutU32(Out, sub.Count);
            Out += sub.Out;
        }
    }
};

// ---------------------------------------------------------------- reading

class TBytes {
public:
    explicit TBytes(std::string_view Data) : FData(Data) {}
    uint8_t U8() {
        Need(1);
        return uint8_t(FData[FPos++]);
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(FData[FPos + std::size_t(i)])) << (8 * i);
        FPos += 4;
        return v;
    }
    // The result is a view into the payload, not a copy, so it must be copied if it is to outlive
    // the payload.
    std::string_view Take(std::size_t N) {
        Need(N);
        std::string_view s = FData.substr(FPos, N);
        FPos += N;
        return s;
    }
    std::size_t Left() const { return FData.size() - FPos; }

private:
    // FPos moves only after this check and so never passes the end. That keeps the subtraction
    // from wrapping, and comparing it with N avoids the overflow that FPos + N could have with a
    // huge length.
    void Need(std::size_t N) const {
        if (FData.size() - FPos < N) throw EReadError("Invalid RVF format");
    }
    std::string_view FData;
    std::size_t FPos = 0;
};

// The outermost object is depth 0 and depth 8 still passes, so nine levels can be read. The limit
// keeps damaged data from driving the recursion until the stack runs out.
constexpr int MaxNesting = 8;

// The properties of one object, parsed before they are applied.
struct TPropValues {
    std::map<AnsiString, int32_t> Ints;
    std::map<AnsiString, AnsiString> Strings;
    std::map<AnsiString, TPropValues> Objects;
    std::map<AnsiString, std::vector<TPropValues>> Lists;
};

void ParseProps(TBytes& In, uint32_t Count, TPropValues& Values, int Depth);

// Reads the count and then the properties, calling ParseProps, which calls back here one level
// deeper for objects and list items. With 30 bytes left, a count of 11 is refused before anything
// is parsed.
void ParseObject(TBytes& In, TPropValues& Values, int Depth) {
    if (Depth > MaxNesting) throw EReadError("Invalid RVF format");
    uint32_t count = In.U32();
    // Every property takes at least three bytes.
    if (count > In.Left() / 3) throw EReadError("Invalid RVF format");
    ParseProps(In, count, Values, Depth);
}

// Sorts properties by kind into separate maps without knowing which names are in use. A name
// stored under an unexpected kind is therefore simply not found later, and the default stays. If a
// name repeats, the last integer or string wins, while a repeated object adds to the earlier one.
void ParseProps(TBytes& In, uint32_t Count, TPropValues& Values, int Depth) {
    for (uint32_t i = 0; i < Count; ++i) {
        AnsiString name(In.Take(In.U8()));
        switch (In.U8()) {
        case kInt:
            Values.Ints[name] = int32_t(In.U32());
            break;
        case kString: {
            uint32_t length = In.U32();
            Values.Strings[name] = AnsiString(In.Take(length));
            break;
        }
        case kObject:
            ParseObject(In, Values.Objects[name], Depth + 1);
            break;
        case kList: {
            uint32_t items = In.U32();
            // Each item needs at least the four bytes of its property count. Checking this before
            // the resize keeps a damaged count from asking for a huge allocation.
            if (items > In.Left() / 4) throw EReadError("Invalid RVF format");
            auto& list = Values.Lists[name];
            list.resize(items);
            for (uint32_t k = 0; k < items; ++k)
                ParseObject(In, list[k], Depth + 1);
            break;
        }
        default:
            throw EReadError("Invalid RVF format");
        }
    }
}

class TPropReader {
public:
    static constexpr bool Reading = true;
    explicit TPropReader(const TPropValues& AValues) : Values(AValues) {}
    // Held by reference, so the parsed values must outlive the reader and the sub-readers made
    // from it.
    const TPropValues& Values;

    // A missing name leaves Value untouched. This is how a freshly added style keeps its defaults
    // for whatever the payload does not mention.
    template <class T> void Int(const char* N, T& Value) {
        if (auto it = Values.Ints.find(N); it != Values.Ints.end()) Value = T(it->second);
    }
    // Enumerations index tables when drawn and written: a value outside
    // Low..High is damage, and the style keeps its default.
    template <class T> void Ranged(const char* N, T& Value, int32_t Low, int32_t High) {
        if (auto it = Values.Ints.find(N); it != Values.Ints.end() && it->second >= Low && it->second <= High)
            Value = T(it->second);
    }
    // Sets of flags keep the flags there are.
    template <class T> void Bits(const char* N, T& Value, uint32_t Mask) {
        if (auto it = Values.Ints.find(N); it != Values.Ints.end()) Value = T(uint32_t(it->second) & Mask);
    }
    void Str(const char* N, AnsiString& Value) {
        if (auto it = Values.Strings.find(N); it != Values.Strings.end()) Value = it->second;
    }
    // An odd last byte cannot form a unit and is dropped by the division: 7 bytes give 3 units.
    void WStr(const char* N, WideString& Value) {
        if (auto it = Values.Strings.find(N); it != Values.Strings.end())
            Value.assign(reinterpret_cast<const char16_t*>(it->second.data()), it->second.size() / 2);
    }
    // Without the object in the payload Visit is not called at all, so all its fields keep their
    // defaults.
    template <class F> void Object(const char* N, F&& Visit) {
        if (auto it = Values.Objects.find(N); it != Values.Objects.end()) {
            TPropReader sub(it->second);
            Visit(sub);
        }
    }
    // Grow(count) makes the items; Visit(reader, index) fills each.
    template <class G, class F> void ReadList(const char* N, G&& Grow, F&& Visit) {
        auto it = Values.Lists.find(N);
        if (it == Values.Lists.end()) return;
        // Grow runs once, before the first Visit, so that every index handed to Visit already has
        // its item.
        Grow(int(it->second.size()));
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            TPropReader sub(it->second[i]);
            Visit(sub, int(i));
        }
    }
};

} // namespace

using namespace rvstyleprops;

AnsiString SaveRvfStyleTemplates(TRVStyleTemplateCollection& Templates) {
    TPropWriter w;
    w.Str("DefStyleName", Templates.DefStyleName);
    w.List("Templates", Templates.Count(), [&](TPropWriter& t, int i) {
        TRVStyleTemplate& templ = *Templates.GetItem(i);
        // The visit takes its values by reference, since the reader assigns through them, so the
        // name and ids are passed as local copies.
        AnsiString name = templ.Name();
        int32_t id = templ.Id(), parentId = templ.ParentId();
        VisitTemplate(t, templ, name, id, parentId);
    });
    AnsiString out(1, char(RVFStyleCollectionMarker));
    // Marker, count and properties together form one object, which LoadRvfStyleTemplates reads
    // with a single ParseObject.
    PutU32(out, w.Count);
    return out + w.Out;
}

void LoadRvfStyleTemplates(std::string_view Payload, TRVStyleTemplateCollection& Templates) {
    TBytes in(Payload);
    if (in.U8() != RVFStyleCollectionMarker) throw EReadError("Invalid RVF format");
    TPropValues values;
    // The whole payload is parsed before Clear, so damaged bytes throw while the collection still
    // holds its old templates.
    ParseObject(in, values, 0);
    TPropReader r(values);
    Templates.Clear();
    r.Str("DefStyleName", Templates.DefStyleName);
    // Both run parallel to the templates by index. Ids and parents are collected first and set
    // later, because duplicates and loops show only once all are known.
    std::vector<TRVStyleTemplateId> ids, parents;
    r.ReadList(
        "Templates",
        [&](int Count) {
            for (int i = 0; i < Count; ++i)
                Templates.Add();
        },
        [&](TPropReader& t, int i) {
            TRVStyleTemplate& templ = *Templates.GetItem(i);
            AnsiString name = templ.Name();
            int32_t id = 0, parentId = -1;
            VisitTemplate(t, templ, name, id, parentId);
            templ.SetName(name);
            ids.push_back(id);
            parents.push_back(parentId);
        });
    // An id taken twice is drawn anew for the later template.
    const int n = Templates.Count();
    for (int i = 0; i < n; ++i) {
        const bool taken =
            ids[size_t(i)] > 0 && std::find(ids.begin(), ids.begin() + i, ids[size_t(i)]) != ids.begin() + i;
        // With ids 5, 7, 5 the third becomes 0, so a parent id of 5 still means the first
        // template. The zeros never match a parent, as only parent ids above 0 are looked up.
        if (taken) ids[size_t(i)] = 0;
        Templates.GetItem(i)->SetIdProp(ids[size_t(i)]);
    }
    // A parent that would close a loop is dropped, so that the style sheet
    // taking the templates links them as they stand.
    std::vector<int> up(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const TRVStyleTemplateId parentId = parents[size_t(i)];
        auto at = parentId > 0 ? std::find(ids.begin(), ids.end(), parentId) : ids.end();
        // A parent id that no template here has is left in parents and passed on unchanged.
        if (at == ids.end()) continue;
        const int parent = int(at - ids.begin());
        // The links taken so far form no loop, so the walk ends.
        bool loops = false;
        // Climbs from the proposed parent towards the root. If template 0 names 1 and 1 names 0,
        // the first link is taken; for template 1 the walk goes 0, then 1, meets itself, and the
        // link is dropped. A template naming itself is caught at the first step.
        for (int k = parent; k >= 0; k = up[size_t(k)])
            if (k == i) {
                loops = true;
                break;
            }
        if (loops)
            parents[size_t(i)] = -1;
        else
            up[size_t(i)] = parent;
    }
    // Set in a pass of its own, when every template has received its id.
    for (int i = 0; i < n; ++i)
        Templates.GetItem(i)->SetParentId(parents[size_t(i)]);
}

AnsiString SaveRvfStyles(TCustomRVInfos& Styles) {
    AnsiString out(1, char(RVFStyleCollectionMarker));
    PutU32(out, uint32_t(Styles.Count()));
    for (int i = 0; i < Styles.Count(); ++i) {
        TPropWriter w;
        TCollectionItem* item = Styles.Items(i);
        if (auto* font = dynamic_cast<TFontInfo*>(item))
            VisitFont(w, *font);
        else if (auto* para = dynamic_cast<TParaInfo*>(item))
            VisitPara(w, *para);
        else if (auto* list = dynamic_cast<TRVListInfo*>(item))
            VisitList(w, *list);
        PutU32(out, w.Count);
        out += w.Out;
    }
    return out;
}

void LoadRvfStyles(std::string_view Payload, TCustomRVInfos& Styles, TCustomRVData&) {
    TBytes in(Payload);
    if (in.U8() != RVFStyleCollectionMarker) throw EReadError("Invalid RVF format");
    uint32_t count = in.U32();
    // A style takes at least the four bytes of its property count, which bounds the vector
    // allocated next.
    if (count > in.Left() / 4) throw EReadError("Invalid RVF format");
    std::vector<TPropValues> styles(count);
    for (TPropValues& values : styles)
        ParseObject(in, values, 0);
    // Reached only when every style has parsed, so damaged bytes leave the old styles in place.
    Styles.Clear();
    for (const TPropValues& values : styles) {
        TPropReader r(values);
        TCollectionItem* item = Styles.Add();
        if (auto* font = dynamic_cast<TFontInfo*>(item))
            VisitFont(r, *font);
        else if (auto* para = dynamic_cast<TParaInfo*>(item))
            VisitPara(r, *para);
        else if (auto* list = dynamic_cast<TRVListInfo*>(item))
            VisitList(r, *list);
    }
    // References to styles of the same collection that it lacks go.
    auto own = [&](int32_t& No) {
        if (No < -1 || No >= Styles.Count()) No = -1;
    };
    // Runs after all styles are added because a reference may point forward. In a collection of
    // three styles, 2 stays while 3 and -2 become -1.
    for (int i = 0; i < Styles.Count(); ++i) {
        auto* info = static_cast<TCustomRVInfo*>(Styles.Items(i));
        own(info->BaseStyleNo);
        if (auto* font = dynamic_cast<TFontInfo*>(info)) own(font->NextStyleNo);
        if (auto* para = dynamic_cast<TParaInfo*>(info)) {
            own(para->NextParaNo);
            // DefStyleNo is not treated as a number of this collection, so only its lower end is
            // held, at -1.
            if (para->DefStyleNo < -1) para->DefStyleNo = -1;
        }
    }
}

// The owner, if it is a TRVStyle, supplies the item class through a factory; without one the
// collection gets no factory. The factory keeps a plain pointer, so the style must live as long as
// items are added.
std::unique_ptr<TCustomRVInfos> NewStyleCollectionLike(TCustomRVInfos& Styles) {
    TRVStyle* style = dynamic_cast<TRVStyle*>(Styles.GetOwner());
    if (dynamic_cast<TFontInfos*>(&Styles))
        return std::make_unique<TFontInfos>(style, style ? TCollection::TItemFactory([style](TCollection* C) {
                                                return static_cast<TCollectionItem*>(
                                                    style->NewTextStyleClass(C));
                                            })
                                                         : nullptr);
    if (dynamic_cast<TParaInfos*>(&Styles))
        return std::make_unique<TParaInfos>(style, style ? TCollection::TItemFactory([style](TCollection* C) {
                                                return static_cast<TCollectionItem*>(
                                                    style->NewParaStyleClass(C));
                                            })
                                                         : nullptr);
    return std::make_unique<TRVListInfos>(style, style ? TCollection::TItemFactory([style](TCollection* C) {
                                              return static_cast<TCollectionItem*>(
                                                  style->NewListStyleClass(C));
                                          })
                                                       : nullptr);
}

void CopyStyles(TCustomRVInfos& Target, TCustomRVInfos& Source) {
    // Without this check Clear would empty the source before anything was copied.
    if (&Target == &Source) return;
    Target.Clear();
    for (int i = 0; i < Source.Count(); ++i)
        Target.Add()->Assign(Source.Items(i));
}

void AssignListStylesKeepingIds(TRVListInfos& Target, TRVListInfos& Source) {
    bool old = Target.CopyIds;
    Target.CopyIds = true;
    // Puts the flag back even when copying throws, so Target does not go on copying ids in later
    // assignments.
    TScopeGuard restore([&] { Target.CopyIds = old; });
    CopyStyles(Target, Source);
}
