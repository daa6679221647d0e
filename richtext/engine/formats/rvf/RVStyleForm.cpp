// The style sheet's class information for component streams, its defined
// properties (the four collections and the invalid picture, through the
// same visit of every style property as RVF's style blocks) and the form
// reader's entry point with its checks.
#include "richtext/engine/formats/rvf/RVStyleForm.h"

#include <algorithm>
#include <climits>
#include <set>

#include "platform/canvas/Graphics.h"
#include "richtext/engine/formats/rvf/RVRvfStyleProps_p.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/text/RVClasses.h"

using namespace rvstyleprops;

namespace {

// Moves a style sheet between its live objects and the property images that a component stream
// holds. Shared visitor functions name the properties: run with TFormPropWriter they build images,
// run with TFormPropReader they take values out of them. Writing compares the images with ones
// taken from new objects and keeps the differences, so reading has to start from new objects as
// well. StyleClassInfo registers the class once, and both entry points reach it before they touch
// a stream. ReadStyleForm then checks the numbers by which styles refer to each other before it
// hands the sheet out.
constexpr uint8_t kFormInteger = 1, kFormString = 3, kFormWide = 4, kFormObject = 7, kFormCollection = 8;

// Does not return, which callers rely on: the picture reader, for one, uses its pointer right
// after the null test that leads here.
[[noreturn]] void RefuseFormValue(const char* Name) {
    throw EReadError(AnsiString("Invalid value of property ") + Name);
}

// The reference points into the vector and dies with the next addition, so fill the value before
// adding another image to the same list.
TPropImage& AddFormImage(std::vector<TPropImage>& Props, const char* Name, uint8_t Kind) {
    TPropImage& p = Props.emplace_back();
    p.Name = Name;
    p.Value.Kind = Kind;
    return p;
}

// Builds the images of the properties a visit names.
class TFormPropWriter {
public:
    // A visitor template can branch on this at compile time. It needs to where the two classes
    // differ: List exists here, ReadList in the reader.
    static constexpr bool Reading = false;
    std::vector<TPropImage> Props;

    template <class T> void Int(const char* N, T& Value) {
        // Goes through int32_t first, so an unsigned 0xFFFFFFFF is stored as -1 and stays inside
        // the 32-bit range that the reader accepts.
        AddFormImage(Props, N, kFormInteger).Value.Integer = int64_t(int32_t(Value));
    }
    // The limits here and the mask in Bits matter to the reader alone; writing treats both as a
    // plain Int.
    template <class T> void Ranged(const char* N, T& Value, int32_t, int32_t) { Int(N, Value); }
    template <class T> void Bits(const char* N, T& Value, uint32_t) { Int(N, Value); }
    void Str(const char* N, AnsiString& Value) { AddFormImage(Props, N, kFormString).Value.String = Value; }
    void WStr(const char* N, WideString& Value) { AddFormImage(Props, N, kFormWide).Value.Wide = Value; }
    template <class F> void Object(const char* N, F&& Visit) {
        TFormPropWriter sub;
        Visit(sub);
        // The object gets an image even when its visit named nothing; FormDifferences later drops
        // an object without differences.
        AddFormImage(Props, N, kFormObject).Value.Props = std::move(sub.Props);
    }
    template <class F> void List(const char* N, int Items, F&& Visit) {
        // This reference stays valid through the loop because each visit adds to its own
        // sub-writer, not to Props.
        TValueImage& v = AddFormImage(Props, N, kFormCollection).Value;
        for (int i = 0; i < Items; ++i) {
            TFormPropWriter sub;
            Visit(sub, i);
            v.Items.push_back(std::move(sub.Props));
        }
    }
};

// Reads the images a visit names, refusing a value of another kind or out
// of its range, and (Finish) a property no visit names.
class TFormPropReader {
public:
    static constexpr bool Reading = true;
    // Keeps a reference to the images, so they must outlive the reader. FUsed runs parallel to
    // them, one flag for each.
    explicit TFormPropReader(const std::vector<TPropImage>& AProps) : FProps(AProps), FUsed(AProps.size()) {}

    template <class T> void Int(const char* N, T& Value) {
        const TValueImage* v = Find(N, kFormInteger);
        // A missing property is no error: the writer leaves out what equals a new object's value,
        // so the field keeps what it has.
        if (!v) return;
        // Tested on the 64-bit value, before narrowing; otherwise 4294967296 would be cut to 0 and
        // pass.
        if (v->Integer < INT32_MIN || v->Integer > INT32_MAX) RefuseFormValue(N);
        // In an unsigned one-byte field 300 becomes 44; converted back, 44 is not 300 and the
        // value is refused before the field is touched.
        const T taken = T(int32_t(v->Integer));
        // A value the field cannot hold is damage.
        if (int32_t(taken) != int32_t(v->Integer)) RefuseFormValue(N);
        Value = taken;
    }
    template <class T> void Ranged(const char* N, T& Value, int32_t Low, int32_t High) {
        const TValueImage* v = Find(N, kFormInteger);
        if (!v) return;
        // Both limits are allowed values. There is no round trip as in Int, so the limits a
        // visitor passes must fit the field's type.
        if (v->Integer < Low || v->Integer > High) RefuseFormValue(N);
        Value = T(v->Integer);
    }
    template <class T> void Bits(const char* N, T& Value, uint32_t Mask) {
        const TValueImage* v = Find(N, kFormInteger);
        if (!v) return;
        // With a mask of 0x0F the value 0x13 leaves 0x10 outside it and is refused. Negative
        // numbers pass when the mask has the high bits they set, since the writer stores bit 31 as
        // a sign.
        if (v->Integer < INT32_MIN || v->Integer > INT32_MAX || (uint32_t(v->Integer) & ~Mask))
            RefuseFormValue(N);
        Value = T(uint32_t(v->Integer));
    }
    void Str(const char* N, AnsiString& Value) {
        if (const TValueImage* v = Find(N, kFormString)) Value = v->String;
    }
    void WStr(const char* N, WideString& Value) {
        if (const TValueImage* v = Find(N, kFormWide)) Value = v->Wide;
    }
    template <class F> void Object(const char* N, F&& Visit) {
        const TValueImage* v = Find(N, kFormObject);
        if (!v) return;
        // The nested reader has its own flags, so its Finish reports unknown names inside the
        // object; the outer Finish sees just the object's own name.
        TFormPropReader sub(v->Props);
        Visit(sub);
        sub.Finish();
    }
    template <class G, class F> void ReadList(const char* N, G&& Grow, F&& Visit) {
        const TValueImage* v = Find(N, kFormCollection);
        if (!v) return;
        // Grow hears the count before the first visit, for a caller that makes its items
        // beforehand. One that adds an item in each visit passes an empty Grow, as the style
        // templates do.
        Grow(int(v->Items.size()));
        for (std::size_t i = 0; i < v->Items.size(); ++i) {
            TFormPropReader sub(v->Items[i]);
            Visit(sub, int(i));
            sub.Finish();
        }
    }
    // Call it after the visit, when Find has marked what was asked for. A name that occurs twice
    // also ends here, because Find takes the first and leaves the second unmarked.
    void Finish() const {
        for (std::size_t i = 0; i < FProps.size(); ++i)
            if (!FUsed[i]) throw EReadError("Property " + FProps[i].Name + " does not exist");
    }

private:
    // Returns null for an absent name but throws for a present one of another kind, so damage is
    // not mistaken for a default.
    const TValueImage* Find(const char* N, uint8_t Kind) {
        for (std::size_t i = 0; i < FProps.size(); ++i)
            if (FProps[i].Name == N) {
                if (FProps[i].Value.Kind != Kind) RefuseFormValue(N);
                FUsed[i] = true;
                return &FProps[i].Value;
            }
        return nullptr;
    }
    const std::vector<TPropImage>& FProps;
    std::vector<bool> FUsed;
};

// Declared ahead because the two comparisons call each other: a value can hold lists of
// properties, which hold values.
bool SameFormImage(const TValueImage& A, const TValueImage& B);

// Compares by position, so the same properties in another order count as different. Images built
// by one visitor come in one order.
bool SameFormImages(const std::vector<TPropImage>& A, const std::vector<TPropImage>& B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (A[i].Name != B[i].Name || !SameFormImage(A[i].Value, B[i].Value)) return false;
    return true;
}

bool SameFormImage(const TValueImage& A, const TValueImage& B) {
    // All the fields are compared whatever the kind, which spares a switch; the writer fills the
    // one that belongs to the kind.
    if (A.Kind != B.Kind || A.Integer != B.Integer || A.String != B.String || A.Wide != B.Wide ||
        !SameFormImages(A.Props, B.Props) || A.Items.size() != B.Items.size())
        return false;
    for (std::size_t i = 0; i < A.Items.size(); ++i)
        if (!SameFormImages(A.Items[i], B.Items[i])) return false;
    return true;
}

// The properties of Actual that differ from those of a new object
// (Default); objects keep only their differing properties. Keep names the
// properties written whatever they hold.
std::vector<TPropImage> FormDifferences(const std::vector<TPropImage>& Actual,
                                        const std::vector<TPropImage>& Default,
                                        std::initializer_list<const char*> Keep = {}) {
    // With Actual {A=1, B=2} and Default {A=1, B=3} the result is {B=2}. The order of Actual is
    // kept.
    std::vector<TPropImage> out;
    for (const TPropImage& p : Actual) {
        // Looked up by name, not position. A property that Default lacks counts as different and
        // is written in full.
        auto d = std::find_if(Default.begin(), Default.end(),
                              [&](const TPropImage& q) { return q.Name == p.Name; });
        const bool kept = std::any_of(Keep.begin(), Keep.end(), [&](const char* k) { return p.Name == k; });
        if (!kept && d != Default.end() && SameFormImage(p.Value, d->Value)) continue;
        if (p.Value.Kind == kFormObject && d != Default.end() && d->Value.Kind == kFormObject) {
            // Keep is not passed down, so a nested property that shares a kept name is compared
            // like the others.
            TPropImage changed = p;
            changed.Value.Props = FormDifferences(p.Value.Props, d->Value.Props);
            if (!changed.Value.Props.empty()) out.push_back(std::move(changed));
            continue;
        }
        // Simple values and collections go out whole: one changed item in a collection brings all
        // its items along.
        out.push_back(p);
    }
    return out;
}

// Item is not const because the same visitors also assign to it when they run with a reader.
template <class S, class F> std::vector<TPropImage> FormImagesOf(S& Item, F&& Visit) {
    TFormPropWriter w;
    Visit(w, Item);
    // Props is a member of a local, which a plain return would copy; the move avoids that.
    return std::move(w.Props);
}

// A new style sheet: what is not written is as in it.
TRVStyle& FreshStyleSheet() {
    // Built on first use and never deleted, so nothing is torn down at program exit. Every later
    // comparison uses this one object, so it must not be changed.
    static TRVStyle* fresh = new TRVStyle(nullptr);
    return *fresh;
}

// ---------------------------------------------------------------- the collections

// One collection as a defined property: written when its styles differ
// from a new sheet's, each style as it differs from a new style (Blank).
template <class C, class F>
void DefineFormStyles(TFiler& Filer, const char* Name, C& Styles, C& FreshStyles,
                      std::vector<TPropImage> Blank, F&& Visit) {
    auto images = [&](C& Collection) {
        std::vector<std::vector<TPropImage>> items;
        for (int i = 0; i < Collection.Count(); ++i)
            items.push_back(FormImagesOf(*Collection.GetItem(i), Visit));
        return items;
    };
    // The images are taken now, when the property is defined, and the writing closure below owns
    // them; a style changed after this point would not show in them.
    std::vector<std::vector<TPropImage>> own = images(Styles);
    const std::vector<std::vector<TPropImage>> fresh = images(FreshStyles);
    // A different count settles it; otherwise the styles are compared pairwise in order, so
    // swapping two unlike styles also makes the collection count as changed.
    bool same = own.size() == fresh.size();
    for (std::size_t i = 0; same && i < own.size(); ++i)
        same = SameFormImages(own[i], fresh[i]);
    Filer.DefineProperty(
        Name,
        [&Styles, Name, Visit](const TValueImage& V) {
            if (V.Kind != kFormCollection) RefuseFormValue(Name);
            // The stream's list replaces what the sheet holds; without this the styles read would
            // be added after the existing ones.
            Styles.Clear();
            for (const std::vector<TPropImage>& item : V.Items) {
                TFormPropReader r(item);
                // Add gives a new style, the starting point that Blank stands for when writing;
                // properties the stream leaves out keep its values.
                Visit(r, *Styles.Add());
                r.Finish();
            }
        },
        [own = std::move(own), Blank = std::move(Blank)](TValueImage& V) {
            V.Kind = kFormCollection;
            // The new sheet decides whether the collection is written at all, Blank what is
            // written of each style. If one of five styles changed, all five go out, and a style
            // equal to Blank still goes out as an empty item, which keeps the numbering.
            for (const std::vector<TPropImage>& item : own)
                V.Items.push_back(FormDifferences(item, Blank));
        },
        !same);
}

AnsiString FormPictureBytes(const TRVGraphic& Picture) {
    TRVMemoryStream stream;
    Picture.SaveToStream(stream);
    // The length is passed explicitly because picture data may contain zero bytes, at which a
    // plain C string would end.
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

void DefineInvalidPicture(TRVStyle& Style, TFiler& Filer) {
    TRVGraphic& picture = *Style.GetInvalidPicture();
    const std::unique_ptr<TRVGraphic> builtIn = RVInvalidPictureCopy(nullptr);
    // The class names are compared first, so the pictures are turned into bytes only when those
    // agree.
    const bool own = picture.GraphicClassName() != builtIn->GraphicClassName() ||
                     FormPictureBytes(picture) != FormPictureBytes(*builtIn);
    Filer.DefineProperty(
        "InvalidPicture",
        [&Style](const TValueImage& V) {
            AnsiString className, data;
            // Separate flags tell a missing property from one that is present but empty. The two
            // may come in either order.
            bool hasClass = false, hasData = false;
            if (V.Kind != kFormObject) RefuseFormValue("InvalidPicture");
            for (const TPropImage& p : V.Props) {
                if (p.Value.Kind != kFormString) RefuseFormValue("InvalidPicture");
                if (p.Name == "ClassName")
                    className = p.Value.String, hasClass = true;
                else if (p.Name == "Data")
                    data = p.Value.String, hasData = true;
                else
                    throw EReadError("Property InvalidPicture." + p.Name + " does not exist");
            }
            // Stays null unless both parts were present, so an incomplete picture ends in the same
            // refusal as one that could not be made.
            std::unique_ptr<TRVGraphic> read = hasClass && hasData ? RVCreateGraphic(className) : nullptr;
            if (!read) RefuseFormValue("InvalidPicture");
            try {
                // A loading failure is turned into the same read error as other bad values, so
                // callers have one exception type to expect.
                read->LoadFromBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
            } catch (const Exception&) {
                RefuseFormValue("InvalidPicture");
            }
            // The pointer is lent for the call: read still owns the picture and destroys it when
            // this function ends.
            Style.SetInvalidPicture(read.get());
        },
        [&picture](TValueImage& V) {
            V.Kind = kFormObject;
            AddFormImage(V.Props, "ClassName", kFormString).Value.String = picture.GraphicClassName();
            AddFormImage(V.Props, "Data", kFormString).Value.String = FormPictureBytes(picture);
        },
        own);
}

// Name and ids are passed as separate locals because the reading side needs them apart, to hand
// them to setters after the visit.
void WriteFormTemplate(TFormPropWriter& w, TRVStyleTemplate& T) {
    AnsiString name = T.Name();
    int32_t id = T.Id(), parentId = T.ParentId();
    VisitTemplate(w, T, name, id, parentId);
}

void DefineStyleTemplates(TRVStyle& Style, TFiler& Filer) {
    TRVStyleTemplateCollection& templates = Style.StyleTemplates();
    Filer.DefineProperty(
        "StyleTemplates",
        [&templates](const TValueImage& V) {
            if (V.Kind != kFormObject) RefuseFormValue("StyleTemplates");
            TFormPropReader r(V.Props);
            // Clears the templates first; DefStyleName is then replaced only if the stream has it.
            templates.Clear();
            r.Str("DefStyleName", templates.DefStyleName);
            r.ReadList(
                "Templates", [](int) {},
                [&](TFormPropReader& t, int) {
                    TRVStyleTemplate& templ = *templates.Add();
                    AnsiString name;
                    // These stand when the stream omits the value. The writer always keeps name
                    // and id, but drops a parent id equal to a new template's.
                    int32_t id = 0, parentId = -1;
                    VisitTemplate(t, templ, name, id, parentId);
                    templ.SetName(name);
                    templ.SetIdProp(id);
                    // Only stored while the sheet loads; Loaded links it.
                    templ.SetParentId(parentId);
                });
            r.Finish();
        },
        [&templates](TValueImage& V) {
            V.Kind = kFormObject;
            TFormPropWriter w;
            // The same literal decides below whether the property is stored at all, so the two
            // tests have to change together.
            if (templates.DefStyleName != "Style %d") w.Str("DefStyleName", templates.DefStyleName);
            // A template's text and paragraph parts as they differ from a
            // new template's; its name and id always.
            std::unique_ptr<TRVStyle> scratch = std::make_unique<TRVStyle>(nullptr);
            TFormPropWriter blankImage;
            WriteFormTemplate(blankImage, *scratch->StyleTemplates().Add());
            w.List("Templates", templates.Count(), [&](TFormPropWriter& t, int i) {
                WriteFormTemplate(t, *templates.GetItem(i));
                // The id must be written even if it equals a new template's: two templates without
                // one would both read as 0 and be refused as duplicates.
                t.Props = FormDifferences(t.Props, blankImage.Props, {"Name", "IDProp"});
            });
            V.Props = std::move(w.Props);
        },
        templates.Count() > 0 || templates.DefStyleName != "Style %d");
}

// Runs for reading and for writing alike, since each DefineProperty call takes both directions.
// The cast relies on being registered for TRVStyle alone.
void DefineStyleProperties(TObject* Instance, TFiler& Filer) {
    TRVStyle& style = *static_cast<TRVStyle*>(Instance);
    TRVStyle& fresh = FreshStyleSheet();
    // New styles, as a reader adds them, of a sheet of the same kind.
    TRVStyle blank(nullptr);
    // Generic lambdas, so that one visitor accepts the writer and the reader.
    auto font = [](auto& v, TFontInfo& F) { VisitFont(v, F); };
    auto para = [](auto& v, TParaInfo& P) { VisitPara(v, P); };
    auto list = [](auto& v, TRVListInfo& L) { VisitList(v, L); };
    // The blank style's images are built on the spot and handed over by value, because blank is
    // gone when this function returns.
    DefineFormStyles(Filer, "TextStyles", style.TextStyles(), fresh.TextStyles(),
                     FormImagesOf(*blank.TextStyles().Add(), font), font);
    DefineFormStyles(Filer, "ParaStyles", style.ParaStyles(), fresh.ParaStyles(),
                     FormImagesOf(*blank.ParaStyles().Add(), para), para);
    DefineFormStyles(Filer, "ListStyles", style.ListStyles(), fresh.ListStyles(),
                     FormImagesOf(*blank.ListStyles().Add(), list), list);
    DefineStyleTemplates(style, Filer);
    DefineInvalidPicture(style, Filer);
}

// ---------------------------------------------------------------- the class

const TClassInfo* StyleClassInfo() {
    using T = TRVStyle;
    // The static initializer runs this lambda on the first call only, so repeated calls register
    // nothing twice.
    static const TClassInfo* info = [] {
        const TTypeInfo* selectionMode =
            MakeEnumTypeInfo("TRVSelectionMode", {"rvsmChar", "rvsmWord", "rvsmParagraph"}, "RVStyle");
        const TTypeInfo* selectionStyle =
            MakeEnumTypeInfo("TRVSelectionStyle", {"rvssItems", "rvssLines"}, "RVStyle");
        const TTypeInfo* highlight =
            MakeEnumTypeInfo("TRVFieldHighlightType", {"rvfhNever", "rvfhCurrent", "rvfhAlways"}, "RVStyle");
        const TTypeInfo* seq = MakeEnumTypeInfo(
            "TRVSeqType",
            {"rvseqDecimal", "rvseqLowerAlpha", "rvseqUpperAlpha", "rvseqLowerRoman", "rvseqUpperRoman"},
            "RVStyle");
        // The last argument of each Property is its default, which is left out when writing. It
        // must match what a new TRVStyle holds: a DefTabWidth of 48 is not written, and reading
        // relies on the constructor for it.
        const TClassInfo* registered =
            TClassInfoBuilder<T>("TRVStyle", TComponentClassInfo(), "RVStyle")
                .Property("SpacesInTab", TypeInfoInteger(), &T::SpacesInTab, 0)
                .Property("DefTabWidth", TypeInfoInteger(), &T::DefTabWidth, 48)
                .Property("JumpCursor", TypeInfoInteger(), &T::JumpCursor, crJump)
                .Property("LineSelectCursor", TypeInfoInteger(), &T::LineSelectCursor, crRVFlipArrow)
                .Property("FullRedraw", TypeInfoBoolean(), &T::FullRedraw, 0)
                .Property("UseSound", TypeInfoBoolean(), &T::UseSound, 1)
                .Property("Color", TypeInfoColor(), &T::Color, int32_t(clWindow))
                .Property("HoverColor", TypeInfoColor(), &T::HoverColor, int32_t(clNone))
                .Property("CurrentItemColor", TypeInfoColor(), &T::CurrentItemColor, int32_t(clNone))
                .Property("SelColor", TypeInfoColor(), &T::SelColor, int32_t(clHighlight))
                .Property("SelTextColor", TypeInfoColor(), &T::SelTextColor, int32_t(clHighlightText))
                .Property("InactiveSelColor", TypeInfoColor(), &T::InactiveSelColor, int32_t(clHighlight))
                .Property("InactiveSelTextColor", TypeInfoColor(), &T::InactiveSelTextColor,
                          int32_t(clHighlightText))
                .Property("CheckpointColor", TypeInfoColor(), &T::CheckpointColor, int32_t(clGreen))
                .Property("CheckpointEvColor", TypeInfoColor(), &T::CheckpointEvColor, int32_t(clLime))
                .Property("PageBreakColor", TypeInfoColor(), &T::PageBreakColor, int32_t(clBtnShadow))
                .Property("SoftPageBreakColor", TypeInfoColor(), &T::SoftPageBreakColor, int32_t(clBtnFace))
                .Property("LiveSpellingColor", TypeInfoColor(), &T::LiveSpellingColor, int32_t(clRed))
                .Property("SelectionMode", selectionMode, &T::SelectionMode, rvsmWord)
                .Property("SelectionStyle", selectionStyle, &T::SelectionStyle, rvssItems)
                .Property("FieldHighlightColor", TypeInfoColor(), &T::FieldHighlightColor, int32_t(clBtnFace))
                .Property("FieldHighlightType", highlight, &T::FieldHighlightType, rvfhCurrent)
                .Property("FootnoteNumbering", seq, &T::FootnoteNumbering, rvseqDecimal)
                .Property("EndnoteNumbering", seq, &T::EndnoteNumbering, rvseqLowerRoman)
                .Property("FootnotePageReset", TypeInfoBoolean(), &T::FootnotePageReset, 1)
                .Property("DefUnicodeStyle", TypeInfoInteger(), &T::DefUnicodeStyle, -1)
                .Property("DefCodePage", TypeInfoCardinal(), &T::DefCodePage, 0)
                .Register();
        // Adds what the field table above cannot express: the collections and the picture.
        RegisterDefineProperties(registered, DefineStyleProperties);
        return registered;
    }();
    return info;
}

// ---------------------------------------------------------------- soundness

// What makes a style sheet read from a stream unsound, or empty.
AnsiString StyleSheetFault(TRVStyle& Style) {
    // -1 passes as "no style". With three styles -1 to 2 pass; with none, only -1 does.
    auto own = [](int32_t No, int Count) { return No >= -1 && No < Count; };
    const int texts = Style.TextStyles().Count(), paras = Style.ParaStyles().Count();
    for (int i = 0; i < texts; ++i) {
        const TFontInfo& t = *Style.TextStyles().GetItem(i);
        if (!own(t.BaseStyleNo, texts) || !own(t.NextStyleNo, texts))
            return "text style " + IntToStr(i) + " names a text style the sheet lacks";
    }
    for (int i = 0; i < paras; ++i) {
        const TParaInfo& p = *Style.ParaStyles().GetItem(i);
        // DefStyleNo is a text style's number and is measured against the text styles, the other
        // two against the paragraph styles.
        if (!own(p.BaseStyleNo, paras) || !own(p.NextParaNo, paras) || !own(p.DefStyleNo, texts))
            return "paragraph style " + IntToStr(i) + " names a style the sheet lacks";
    }
    for (int i = 0; i < Style.ListStyles().Count(); ++i)
        if (!own(Style.ListStyles().GetItem(i)->BaseStyleNo, Style.ListStyles().Count()))
            return "list style " + IntToStr(i) + " names a list style the sheet lacks";
    TRVStyleTemplateCollection& templates = Style.StyleTemplates();
    std::set<TRVStyleTemplateId> ids;
    // insert reports false for an id already in the set. Ids need not be in order or without gaps.
    for (int i = 0; i < templates.Count(); ++i)
        if (!ids.insert(templates.GetItem(i)->Id()).second)
            return "two style templates have the id " + IntToStr(templates.GetItem(i)->Id());
    return {};
}

} // namespace

void RegisterRVStyleClasses() {
    StyleClassInfo();
}

std::unique_ptr<TRVStyle> ReadStyleForm(std::string_view Bytes, TComponent* Parent) {
    RegisterRVStyleClasses();
    std::unique_ptr<TComponent> read = ReadComponent(Bytes, Parent);
    // The cast gives null for a component of another class and for a null pointer, so both end in
    // the error below.
    auto* style = dynamic_cast<TRVStyle*>(read.get());
    if (!style) throw EReadError("The stream holds no style sheet");
    // read still owns the component here, so throwing destroys the refused sheet.
    if (AnsiString fault = StyleSheetFault(*style); !fault.empty())
        throw EReadError("The stream reads to an unsound style sheet: " + fault);
    // Ownership passes to the returned pointer; without the release two owners would delete the
    // same object.
    read.release();
    return std::unique_ptr<TRVStyle>(style);
}

std::string WriteStyleForm(TRVStyle* Style) {
    // Needed here too, as a sheet may be written before one is ever read.
    RegisterRVStyleClasses();
    return WriteComponent(Style);
}
