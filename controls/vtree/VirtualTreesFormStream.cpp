// The string tree's class information for component streams, its defined
// properties ("Columns", the legacy "Options", "WideDefaultText", the
// columns' "WideText" and "WideHint") and the form reader's entry point.
#include "controls/vtree/VirtualTreesFormStream.h"

#include "controls/vtree/VirtualTreesCheck.h"
#include "platform/canvas/Graphics.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Registers run-time class information for the string tree, its header, columns, colours, scroll
// bar settings and options, so that they can be streamed as named properties. Plain values are
// listed with a type, a getter, a setter and often a default; values of a special form, such as
// columns, fonts and references, go through the Define functions as value images. ReadTreeForm and
// WriteTreeForm first call RegisterVirtualTreeClasses, which builds all this on its first call.
// Bad values are refused with EReadError, and a read tree is handed out only after its invariants
// have been checked.
constexpr uint8_t kIntegerValue = 1, kSetValue = 5, kStringValue = 3, kWideValue = 4, kReferenceValue = 6,
                  kObjectValue = 7, kCollectionValue = 8, kIdentValue = 9;

// The most memory the top-level nodes of a form file may ask for (some tens
// of thousands of nodes): a larger RootNodeCount, or data size, is refused
// rather than allocated. A tree of more nodes makes them when it runs.
constexpr uint64_t MaxFormNodeBytes = uint64_t(4) << 20;
// The largest font height a form file may give, in pixels either way.
constexpr int64_t MaxFormFontHeight = 2000;

// Packs the set's bits lowest byte first, so bit n lands in byte n / 8 at place n % 8: bits 0x0104
// give v[0] = 0x04 and v[1] = 0x01. The bytes past the set's own width stay zero.
template <class S> TPropValue SetToValue(S Set) {
    TSetValue v{};
    const uint64_t bits = uint64_t(Set.ToBits());
    for (std::size_t i = 0; i < sizeof(Set.ToBits()); ++i)
        v[i] = uint8_t(bits >> (8 * i));
    return v;
}

// The reverse of SetToValue. Only as many bytes are read as the set's bit type has, so higher
// bytes of the value are dropped. std::get throws when the value holds something other than a set.
template <class S> S SetFromValue(const TPropValue& V) {
    const TSetValue& v = std::get<TSetValue>(V);
    using TBits = decltype(S().ToBits());
    uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(TBits); ++i)
        bits |= uint64_t(v[i]) << (8 * i);
    return S::FromBits(TBits(bits));
}

// The pointer is borrowed: the caller's object keeps its owner. Each property that uses this has a
// null setter, so the object can be worked on in place but not exchanged.
TPropValue Object(TObject* Value) {
    return Value;
}

// Widening to 64 bits keeps a uint32_t positive: 4294967295 stays that and does not turn into -1.
template <class V> TPropValue Ord(V Value) {
    return TPropValue(int64_t(Value));
}
// A plain cast back, with no range of its own; limits belong in the property's type, as with
// MakeRangeTypeInfo below.
template <class V> V OrdOf(const TPropValue& Value) {
    return V(std::get<int64_t>(Value));
}

// A set of the platform's kind held as its bits (bevel edges).
TPropValue BitsToValue(uint64_t Bits) {
    TSetValue v{};
    for (std::size_t i = 0; i < sizeof Bits; ++i)
        v[i] = uint8_t(Bits >> (8 * i));
    return v;
}
// Goes over the full eight bytes, to match BitsToValue; the callers cast the result to the
// platform's set type.
uint64_t BitsOf(const TPropValue& V) {
    const TSetValue& v = std::get<TSetValue>(V);
    uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof bits; ++i)
        bits |= uint64_t(v[i]) << (8 * i);
    return bits;
}

// A set value of a defined property as bits of Type: streams of the earlier
// form hold its bits, current ones its element names. A name Type lacks
// refuses the stream.
TSetValue SetBitsOf(const TValueImage& V, const TTypeInfo* Type, const char* Property) {
    // Starts from the stored bits and adds the names, so one path serves both forms of stream.
    // Only names are checked against Type here; ReadFontStyle checks the bits itself.
    TSetValue bits = V.Set;
    for (const AnsiString& name : V.Names) {
        const int e = GetEnumValue(Type->CompType, name);
        // An unknown name gives a negative e, which becomes bit -1 without asking SetElementBit,
        // and the next line refuses it.
        const int bit = e < 0 ? -1 : SetElementBit(Type, e);
        if (bit < 0) throw EReadError(AnsiString("Invalid value of property ") + Property);
        // Bit 10, for example, sets 1 << 2, that is 0x04, in byte 1.
        bits[std::size_t(bit / 8)] |= uint8_t(1 << (bit % 8));
    }
    return bits;
}

const TTypeInfo* VTEnum(const char* Name, std::initializer_list<const char*> Names) {
    return MakeEnumTypeInfo(Name, Names, "VirtualTrees");
}

const TTypeInfo* BiDiModeType() {
    // A function-local static: the type is made on the first call and each later call returns the
    // same pointer. The tree and its columns share this one.
    static const TTypeInfo* t = MakeEnumTypeInfo(
        "TBiDiMode", {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"},
        "Classes");
    return t;
}

const TTypeInfo* AlignmentType() {
    static const TTypeInfo* t =
        MakeEnumTypeInfo("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}, "Classes");
    return t;
}

const TTypeInfo* SetType(const char* Name, const char* ElementName,
                         std::initializer_list<const char*> Names) {
    // The set type is built on its element type, which SetBitsOf and ReadOldOptions reach again
    // through CompType.
    return MakeSetTypeInfo(Name, MakeEnumTypeInfo(ElementName, Names, "VirtualTrees"));
}

const TTypeInfo* PaintOptionsType() {
    // A name's place in the list is its ordinal, and sets are streamed from their raw bits, so the
    // list has to keep the order of the C++ enumeration: toShowButtons, the sixth name, is ordinal
    // 5. The same holds for the other option lists below.
    static const TTypeInfo* t = SetType(
        "TVTPaintOptions", "TVTPaintOption",
        {"toHideFocusRect", "toHideSelection", "toHotTrack", "toPopupMode", "toShowBackground",
         "toShowButtons", "toShowDropmark", "toShowHorzGridLines", "toShowRoot", "toShowTreeLines",
         "toShowVertGridLines", "toThemeAware", "toUseBlendedImages", "toGhostedIfUnfocused",
         "toFullVertGridLines", "toAlwaysHideSelection", "toUseBlendedSelection", "toStaticBackground"});
    return t;
}
const TTypeInfo* AnimationOptionsType() {
    static const TTypeInfo* t = SetType("TVTAnimationOptions", "TVTAnimationOption", {"toAnimatedToggle"});
    return t;
}
const TTypeInfo* AutoOptionsType() {
    static const TTypeInfo* t =
        SetType("TVTAutoOptions", "TVTAutoOption",
                {"toAutoDropExpand", "toAutoExpand", "toAutoScroll", "toAutoScrollOnExpand", "toAutoSort",
                 "toAutoSpanColumns", "toAutoTristateTracking", "toAutoHideButtons", "toAutoDeleteMovedNodes",
                 "toDisableAutoscrollOnFocus", "toAutoChangeScale", "toAutoFreeOnCollapse",
                 "toDisableAutoscrollOnEdit", "toAutoBidiColumnOrdering"});
    return t;
}
const TTypeInfo* SelectionOptionsType() {
    static const TTypeInfo* t =
        SetType("TVTSelectionOptions", "TVTSelectionOption",
                {"toDisableDrawSelection", "toExtendedFocus", "toFullRowSelect", "toLevelSelectConstraint",
                 "toMiddleClickSelect", "toMultiSelect", "toRightClickSelect", "toSiblingSelectConstraint",
                 "toCenterScrollIntoView", "toSimpleDrawSelection"});
    return t;
}
const TTypeInfo* MiscOptionsType() {
    static const TTypeInfo* t =
        SetType("TVTMiscOptions", "TVTMiscOption",
                {"toAcceptOLEDrop", "toCheckSupport", "toEditable", "toFullRepaintOnResize",
                 "toGridExtensions", "toInitOnSave", "toReportMode", "toToggleOnDblClick", "toWheelPanning",
                 "toReadOnly", "toVariableNodeHeight", "toFullRowDrag"});
    return t;
}
const TTypeInfo* OldOptionsType() {
    // These 32 names number the bits 0 to 31 of a set in old files, so their order must not
    // change, not even to put voPopupMode in its alphabetical place. The list serves reading only,
    // through ReadOldOptions.
    static const TTypeInfo* t = SetType("TOldVTOptions", "TOldVTOption",
                                        {"voAcceptOLEDrop",
                                         "voAnimatedToggle",
                                         "voAutoDropExpand",
                                         "voAutoExpand",
                                         "voAutoScroll",
                                         "voAutoSort",
                                         "voAutoSpanColumns",
                                         "voAutoTristateTracking",
                                         "voCheckSupport",
                                         "voDisableDrawSelection",
                                         "voEditable",
                                         "voExtendedFocus",
                                         "voFullRowSelect",
                                         "voGridExtensions",
                                         "voHideFocusRect",
                                         "voHideSelection",
                                         "voHotTrack",
                                         "voInitOnSave",
                                         "voLevelSelectConstraint",
                                         "voMiddleClickSelect",
                                         "voMultiSelect",
                                         "voRightClickSelect",
                                         "voPopupMode",
                                         "voShowBackground",
                                         "voShowButtons",
                                         "voShowDropmark",
                                         "voShowHorzGridLines",
                                         "voShowRoot",
                                         "voShowTreeLines",
                                         "voShowVertGridLines",
                                         "voSiblingSelectConstraint",
                                         "voToggleOnDblClick"});
    return t;
}

const TClassInfo* OptionsClassInfo() {
    using T = TCustomVirtualTreeOptions;
    // Each setter receives a whole set, so a stored property replaces its group of options rather
    // than adding to it. No defaults are given for these five.
    static const TClassInfo* info =
        TClassInfoBuilder<T>("TCustomVirtualTreeOptions", TPersistentClassInfo(), "VirtualTrees")
            .Property(
                "AnimationOptions", AnimationOptionsType(),
                [](T& O) { return SetToValue(O.AnimationOptions()); },
                [](T& O, const TPropValue& V) {
                    O.SetAnimationOptions(SetFromValue<TVTAnimationOptions>(V));
                })
            .Property(
                "AutoOptions", AutoOptionsType(), [](T& O) { return SetToValue(O.AutoOptions()); },
                [](T& O, const TPropValue& V) { O.SetAutoOptions(SetFromValue<TVTAutoOptions>(V)); })
            .Property(
                "MiscOptions", MiscOptionsType(), [](T& O) { return SetToValue(O.MiscOptions()); },
                [](T& O, const TPropValue& V) { O.SetMiscOptions(SetFromValue<TVTMiscOptions>(V)); })
            .Property(
                "PaintOptions", PaintOptionsType(), [](T& O) { return SetToValue(O.PaintOptions()); },
                [](T& O, const TPropValue& V) { O.SetPaintOptions(SetFromValue<TVTPaintOptions>(V)); })
            .Property(
                "SelectionOptions", SelectionOptionsType(),
                [](T& O) { return SetToValue(O.SelectionOptions()); },
                [](T& O, const TPropValue& V) {
                    O.SetSelectionOptions(SetFromValue<TVTSelectionOptions>(V));
                })
            .Register();
    return info;
}

const TClassInfo* StringOptionsClassInfo() {
    using T = TCustomStringTreeOptions;
    static const TTypeInfo* stringOptions =
        SetType("TVTStringOptions", "TVTStringOption",
                {"toSaveCaptions", "toShowStaticText", "toAutoAcceptEditChange"});
    // Naming OptionsClassInfo() as the parent makes sure that it is registered first, and lets
    // this class inherit its five sets.
    static const TClassInfo* info =
        TClassInfoBuilder<T>("TCustomStringTreeOptions", OptionsClassInfo(), "VirtualTrees")
            .Property(
                "StringOptions", stringOptions, [](T& O) { return SetToValue(O.StringOptions()); },
                [](T& O, const TPropValue& V) { O.SetStringOptions(SetFromValue<TVTStringOptions>(V)); })
            .Register();
    // The string tree's own options class, so that its objects find the
    // information above.
    static const TClassInfo* own =
        TClassInfoBuilder<TStringTreeOptions>("TStringTreeOptions", info, "VirtualTrees").Register();
    // The own class is handed out rather than info; the properties are reached through its
    // ancestors.
    return own;
}

const TClassInfo* HeaderClassInfo() {
    using T = TVTHeader;
    static const TTypeInfo* headerOptions = SetType(
        "TVTHeaderOptions", "TVTHeaderOption",
        {"hoAutoResize", "hoColumnResize", "hoDblClickResize", "hoDrag", "hoHotTrack", "hoOwnerDraw",
         "hoRestrictDrag", "hoShowHint", "hoShowImages", "hoShowSortGlyphs", "hoVisible", "hoAutoSpring"});
    static const TTypeInfo* sortDirection =
        MakeEnumTypeInfo("TSortDirection", {"sdAscending", "sdDescending"}, "VirtualTrees");
    static const TTypeInfo* headerStyle = MakeEnumTypeInfo(
        "TVTHeaderStyle", {"hsThickButtons", "hsFlatButtons", "hsPlates", "hsXPStyle"}, "VirtualTrees");
    // The number at the end of a Property call is its default, and a value equal to it is not
    // written: a header 17 high leaves Height out of the file. Reading such a file does not set
    // the property, so each default has to match what a new header starts with. AutoSizeIndex,
    // MainColumn, Options and SortColumn have no default to leave them out.
    static const TClassInfo* info =
        TClassInfoBuilder<T>("TVTHeader", TPersistentClassInfo(), "VirtualTrees")
            .Property("AutoSizeIndex", TypeInfoInteger(), &T::AutoSizeIndex, &T::SetAutoSizeIndex)
            .Property("Background", TypeInfoColor(), &T::Background, &T::SetBackground, int32_t(clBtnFace))
            .Property("Height", TypeInfoCardinal(), &T::Height, &T::SetHeight, 17)
            .Property("MainColumn", TypeInfoInteger(), &T::MainColumn, &T::SetMainColumn)
            .Property(
                "Options", headerOptions, [](T& H) { return SetToValue(H.Options()); },
                [](T& H, const TPropValue& V) { H.SetOptions(SetFromValue<TVTHeaderOptions>(V)); })
            .Property("ParentFont", TypeInfoBoolean(), &T::ParentFont, &T::SetParentFont, 0)
            .Property("SortColumn", TypeInfoInteger(), &T::SortColumn, &T::SetSortColumn)
            .Property("SortDirection", sortDirection, &T::SortDirection, &T::SetSortDirection, 0)
            .Property("Style", headerStyle, &T::Style, &T::SetStyle, 0)
            .Register();
    return info;
}

const TClassInfo* ColumnClassInfo() {
    using T = TVirtualTreeColumn;
    static const TTypeInfo* alignment = AlignmentType();
    static const TTypeInfo* bidiMode = BiDiModeType();
    static const TTypeInfo* layout =
        MakeEnumTypeInfo("TVTHeaderColumnLayout",
                         {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}, "VirtualTrees");
    static const TTypeInfo* style =
        MakeEnumTypeInfo("TVirtualTreeColumnStyle", {"vsText", "vsOwnerDraw"}, "VirtualTrees");
    static const TTypeInfo* columnOptions =
        SetType("TVTColumnOptions", "TVTColumnOption",
                {"coAllowClick", "coDraggable", "coEnabled", "coParentBidiMode", "coParentColor",
                 "coResizable", "coShowDropMark", "coVisible", "coAutoSpring", "coFixed"});
    // Text and hint are not listed here, as DefineColumnProperties streams them as wide text. The
    // Options default is DefaultColumnOptions, so a change to that constant also changes what
    // files leave out.
    static const TClassInfo* info =
        TClassInfoBuilder<T>("TVirtualTreeColumn", TPersistentClassInfo(), "VirtualTrees")
            .Property("Alignment", alignment, &T::Alignment, &T::SetAlignment, 0)
            .Property("BiDiMode", bidiMode, &T::BiDiMode, &T::SetBiDiMode, 0)
            .Property("Color", TypeInfoColor(), &T::Color, &T::SetColor, int32_t(clWindow))
            .Property("ImageIndex", TypeInfoInteger(), &T::ImageIndex, &T::SetImageIndex, -1)
            .Property("Layout", layout, &T::Layout, &T::SetLayout, 0)
            .Property("Margin", TypeInfoInteger(), &T::Margin, &T::SetMargin, 4)
            .Property("MaxWidth", TypeInfoInteger(), &T::MaxWidth, &T::SetMaxWidth, 10000)
            .Property("MinWidth", TypeInfoInteger(), &T::MinWidth, &T::SetMinWidth, 10)
            .Property(
                "Options", columnOptions, [](T& C) { return SetToValue(C.Options()); },
                [](T& C, const TPropValue& V) { C.SetOptions(SetFromValue<TVTColumnOptions>(V)); },
                int32_t(DefaultColumnOptions.ToBits()))
            // Always written: the columns' order on screen.
            .Property("Position", TypeInfoCardinal(), &T::Position, &T::SetPosition)
            .Property("Spacing", TypeInfoInteger(), &T::Spacing, &T::SetSpacing, 4)
            .Property("Style", style, &T::Style, &T::SetStyle, 0)
            .Property("Tag", TypeInfoInteger(), &T::Tag, 0)
            .Property("Width", TypeInfoInteger(), &T::Width, &T::SetWidth, 50)
            .Register();
    return info;
}

const TClassInfo* ColorsClassInfo() {
    using T = TVTColors;
    // A lambda called on the spot lets the static be filled by a loop and still be built only
    // once.
    static const TClassInfo* info = [] {
        // The row number is the index passed to GetColor and SetColor, so the rows must keep the
        // order of the indexes: row 4 is GridLineColor. The array is TVTColors::Count long, and a
        // missing row would be filled in with a null name, so a new colour index needs its row
        // here.
        struct TEntry {
            const char* Name;
            TColor Default;
        };
        // By index; each written only when it differs from its default.
        static const TEntry entries[TVTColors::Count] = {
            {"DisabledColor", clBtnShadow},
            {"DropMarkColor", clHighlight},
            {"DropTargetColor", clHighlight},
            {"FocusedSelectionColor", clHighlight},
            {"GridLineColor", clBtnFace},
            {"TreeLineColor", clBtnShadow},
            {"UnfocusedSelectionColor", clBtnFace},
            {"BorderColor", clBtnFace},
            {"HotColor", clWindowText},
            {"FocusedSelectionBorderColor", clHighlight},
            {"UnfocusedSelectionBorderColor", clBtnFace},
            {"DropTargetBorderColor", clHighlight},
            {"SelectionRectangleBlendColor", clHighlight},
            {"SelectionRectangleBorderColor", clHighlight},
            {"HeaderHotColor", clBtnShadow},
        };
        TClassInfoBuilder<T> b("TVTColors", TPersistentClassInfo(), "VirtualTrees");
        // The lambdas capture i by value, since the getters and setters are called after the loop
        // has ended.
        for (int i = 0; i < TVTColors::Count; ++i)
            b.Property(
                entries[i].Name, TypeInfoColor(), [i](T& C) { return Ord(C.GetColor(i)); },
                [i](T& C, const TPropValue& V) { C.SetColor(i, OrdOf<TColor>(V)); },
                int32_t(entries[i].Default));
        return b.Register();
    }();
    return info;
}

const TClassInfo* ScrollBarOptionsClassInfo() {
    using T = TScrollBarOptions;
    // The type runs from 1 to 10000, so a step of zero lies outside it. Both increments are plain
    // members, hence the lambdas in place of methods.
    static const TTypeInfo* increment = MakeRangeTypeInfo("TVTScrollIncrement", TypeInfoInteger(), 1, 10000);
    static const TTypeInfo* scrollStyle =
        MakeEnumTypeInfo("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}, "StdCtrls");
    static const TTypeInfo* barStyle = VTEnum("TScrollBarStyle", {"sbmRegular", "sbmFlat", "sbm3D"});
    static const TClassInfo* info =
        TClassInfoBuilder<T>("TScrollBarOptions", TPersistentClassInfo(), "VirtualTrees")
            .Property("AlwaysVisible", TypeInfoBoolean(), &T::AlwaysVisible, &T::SetAlwaysVisible, 0)
            .Property(
                "HorizontalIncrement", increment, [](T& O) { return Ord(O.HorizontalIncrement); },
                [](T& O, const TPropValue& V) { O.HorizontalIncrement = OrdOf<TVTScrollIncrement>(V); }, 20)
            .Property("ScrollBars", scrollStyle, &T::ScrollBars, &T::SetScrollBars, int32_t(ssBoth))
            .Property("ScrollBarStyle", barStyle, &T::ScrollBarStyle, &T::SetScrollBarStyle, 0)
            .Property(
                "VerticalIncrement", increment, [](T& O) { return Ord(O.VerticalIncrement); },
                [](T& O, const TPropValue& V) { O.VerticalIncrement = OrdOf<TVTScrollIncrement>(V); }, 20)
            .Register();
    return info;
}

// The font's style set, so that the current layout writes it by name.
const TTypeInfo* FontStylesType() {
    // Borrowed from the platform font's own Style property, so names and bits agree with TFont.
    static const TTypeInfo* t = GetPropInfo(TFont::ClassInfo(), "Style")->PropType;
    return t;
}

// A font as the platform's nested font properties: colour, height, name and
// style; heights beyond reason are refused.
struct TFormFont {
    TColor Color = clWindowText;
    int Height = -11;
    AnsiString Name;
    uint8_t Style = 0;
};

TValueImage FontValue(const TFormFont& Font) {
    auto property = [](const char* Name, TValueImage V) { return TPropImage{Name, std::move(V)}; };
    // Builds the image by hand as a nested object with four properties, which ReadFontValue takes
    // back by name. Kind tells which member of an image counts: Integer for colour and height,
    // String for the name, Set for the style.
    TValueImage color, height, name, style;
    color.Kind = height.Kind = kIntegerValue;
    color.Integer = int64_t(Font.Color);
    height.Integer = Font.Height;
    name.Kind = kStringValue;
    name.String = Font.Name;
    style.Kind = kSetValue;
    // One byte is enough for the style, as ReadFontStyle admits its four lowest bits only.
    style.Set[0] = Font.Style;
    style.Type = FontStylesType();
    TValueImage v;
    v.Kind = kObjectValue;
    v.Props = {property("Color", color), property("Height", height), property("Name", name),
               property("Style", style)};
    return v;
}

uint8_t ReadFontStyle(const TValueImage& V) {
    const TSetValue bits = SetBitsOf(V, FontStylesType(), "Font");
    // Only the four lowest bits may be set: 0x05 passes, 0x10 fails the mask, and anything in the
    // bytes after the first is refused too.
    if ((bits[0] & ~0x0F) != 0 || std::any_of(bits.begin() + 1, bits.end(), [](uint8_t b) { return b != 0; }))
        throw EReadError("Invalid value of property Font");
    return bits[0];
}

// Font comes in as the current font and is changed by what the image names, so a part missing from
// the file keeps its value. Names match whatever their case. Font is a copy, so a refusal half-way
// leaves the caller's font untouched.
TFormFont ReadFontValue(const TValueImage& V, TFormFont Font) {
    auto refuse = [] { throw EReadError("Invalid value of property Font"); };
    if (V.Kind != kObjectValue) refuse();
    // A known name with a wrong kind or a value out of range also ends in the last branch: Height
    // 2001 fails its test, matches nothing further and is refused.
    for (const TPropImage& p : V.Props) {
        const TValueImage& v = p.Value;
        // Colours may come signed or unsigned: -16777208 and 4278190088 both pass and are the same
        // 32 bits.
        if (SameText(p.Name, "Color") && v.Kind == kIntegerValue && v.Integer >= INT32_MIN &&
            v.Integer <= int64_t(UINT32_MAX))
            Font.Color = TColor(v.Integer);
        else if (SameText(p.Name, "Height") && v.Kind == kIntegerValue && v.Integer >= -MaxFormFontHeight &&
                 v.Integer <= MaxFormFontHeight)
            Font.Height = int(v.Integer);
        else if (SameText(p.Name, "Name") && v.Kind == kStringValue)
            Font.Name = v.String;
        else if (SameText(p.Name, "Style") && v.Kind == kSetValue)
            Font.Style = ReadFontStyle(v);
        else
            refuse();
    }
    return Font;
}

TFormFont FormFontOf(const TFont& Font) {
    // Relies on the order of TFormFont's members: colour, height, name, style.
    return {Font.Color(), Font.Height(), Font.Name(), uint8_t(Font.Style())};
}

// A text property that older files hold as 8-bit text.
WideString ReadText(const TValueImage& V, const char* Name) {
    // Wide text is taken as it is, 8-bit text is converted, and any other kind refuses the stream.
    if (V.Kind == kWideValue) return V.Wide;
    if (V.Kind == kStringValue) return AnsiToWide(V.String);
    throw EReadError(AnsiString("Invalid value of property ") + Name);
}

TValueImage WideValue(const WideString& Text) {
    TValueImage v;
    v.Kind = kWideValue;
    v.Wide = Text;
    return v;
}

void DefineColumnProperties(TObject* Instance, TFiler& Filer) {
    // The cast holds because this function is registered for the column class alone.
    auto* column = static_cast<TVirtualTreeColumn*>(Instance);
    // The last argument says whether there is something to write, so an empty text or hint is left
    // out of the stream.
    Filer.DefineProperty(
        "WideText", [column](const TValueImage& V) { column->SetText(ReadText(V, "WideText")); },
        [column](TValueImage& V) { V = WideValue(column->Text()); }, !column->Text().empty());
    Filer.DefineProperty(
        "WideHint", [column](const TValueImage& V) { column->Hint = ReadText(V, "WideHint"); },
        [column](TValueImage& V) { V = WideValue(column->Hint); }, !column->Hint.empty());
}

// Each old option name sets the option of the same name with "to" for "vo",
// in whichever set holds it. Bits beyond the old names are left out, as
// older builds did; a name they lack is damage, as in any other set.
void ReadOldOptions(TBaseVirtualTree* Tree, const TValueImage& V) {
    // A value that is not a set is passed over without an error, where ReadColumns and
    // ReadFontValue would refuse the stream.
    if (V.Kind != kSetValue) return;
    const TSetValue members = SetBitsOf(V, OldOptionsType(), "Options");
    TCustomVirtualTreeOptions* options = Tree->TreeOptions();
    // All five sets start empty and are assigned whole at the end, so the old property decides
    // every option of these groups: those without an old name, such as toReadOnly, end up off.
    TSetValue paint{}, animation{}, autoOptions{}, selection{}, misc{};
    const std::pair<const TTypeInfo*, TSetValue*> sets[] = {{PaintOptionsType(), &paint},
                                                            {AnimationOptionsType(), &animation},
                                                            {AutoOptionsType(), &autoOptions},
                                                            {SelectionOptionsType(), &selection},
                                                            {MiscOptionsType(), &misc}};
    const TTypeInfo* old = OldOptionsType()->CompType;
    for (int e = old->MinValue; e <= old->MaxValue; ++e) {
        // Ordinal e is bit e % 8 of byte e / 8: voShowRoot, ordinal 27, is tested as 0x08 in byte
        // 3.
        if (!(members[std::size_t(e / 8)] & (1 << (e % 8)))) continue;
        // Drops the first two letters and puts "to" in front: voShowRoot becomes toShowRoot, which
        // is ordinal 8 of the paint options and so sets 0x01 in paint[1].
        const AnsiString name = "to" + GetEnumName(old, e).substr(2);
        // The five lists share no name, so at most one of them takes the option.
        for (const auto& [type, value] : sets)
            if (int member = GetEnumValue(type->CompType, name); member >= 0)
                (*value)[std::size_t(member / 8)] |= uint8_t(1 << (member % 8));
    }
    // Assigned only now, so that each setter runs once with its finished set.
    options->SetAnimationOptions(SetFromValue<TVTAnimationOptions>(animation));
    options->SetAutoOptions(SetFromValue<TVTAutoOptions>(autoOptions));
    options->SetMiscOptions(SetFromValue<TVTMiscOptions>(misc));
    options->SetPaintOptions(SetFromValue<TVTPaintOptions>(paint));
    options->SetSelectionOptions(SetFromValue<TVTSelectionOptions>(selection));
}

void ReadColumns(TBaseVirtualTree* Tree, TFiler& Filer, const TValueImage& V) {
    if (V.Kind != kCollectionValue) throw EReadError("Invalid value of property Columns");
    TVirtualTreeColumns* columns = Tree->Header()->Columns();
    // The header counts as loading while its columns are replaced, and WhileLoading ends that even
    // when an item refuses the stream.
    Tree->Header()->WhileLoading([&] {
        // The columns in the stream replace those the tree has; they are not added to them.
        columns->Clear();
        // An item holds the properties of one column and is applied to a column just added, in
        // stream order.
        for (const std::vector<TPropImage>& item : V.Items)
            Filer.ReadPropertyImages(columns->Add(), item);
    });
}

void WriteColumns(TBaseVirtualTree* Tree, TFiler& Filer, TValueImage& V) {
    V.Kind = kCollectionValue;
    TVirtualTreeColumns* columns = Tree->Header()->Columns();
    // Goes by index, which is also the order ReadColumns adds them in; the order on screen travels
    // in each column's Position.
    for (int i = 0; i < columns->Count(); ++i)
        V.Items.push_back(Filer.PropertyImages(columns->GetItem(i)));
}

// A reference by name to a component the tree refers to, written when the
// component has a name; the current layout reads it back as an identifier.
void DefineReference(TBaseVirtualTree* Tree, TFiler& Filer, const char* Name, TVTReference Slot) {
    // Looked up once, while the properties are being defined. The writer below uses it without a
    // test, because the last argument offers it for writing only when the component exists and has
    // a name.
    TComponent* component = Tree->Referenced(Slot);
    Filer.DefineProperty(
        Name,
        [Tree, Name, Slot](const TValueImage& V) {
            // An empty name is refused rather than taken as no reference: a tree without the
            // component leaves the property out.
            if ((V.Kind != kReferenceValue && V.Kind != kIdentValue) || V.String.empty())
                throw EReadError(AnsiString("Invalid value of property ") + Name);
            // Only the name is passed on; this code does not look the component up itself.
            Tree->ReferToNamed(Slot, V.String);
        },
        [component](TValueImage& V) {
            V.Kind = kReferenceValue;
            V.String = component->Name();
        },
        component && !component->Name().empty());
}

// The clipboard formats' names, one a line.
void DefineClipboardFormats(TBaseVirtualTree* Tree, TFiler& Filer) {
    TClipboardFormats* formats = Tree->ClipboardFormats();
    Filer.DefineProperty(
        "ClipboardFormats",
        [formats](const TValueImage& V) {
            if (V.Kind != kStringValue) throw EReadError("Invalid value of property ClipboardFormats");
            formats->Clear();
            std::size_t from = 0;
            // Cuts the text at line feeds and drops a carriage return before them. For A, CR, LF,
            // B the first piece ends at 2 and loses its CR, the second runs from 3 to 4, and from
            // = 5 ends the loop. The loop also runs when from equals the size; that piece is empty
            // and is skipped, so an empty text or a final line break adds no name.
            while (from <= V.String.size()) {
                std::size_t to = V.String.find('\n', from);
                if (to == AnsiString::npos) to = V.String.size();
                AnsiString name = V.String.substr(from, to - from);
                if (!name.empty() && name.back() == '\r') name.pop_back();
                if (!name.empty()) formats->Add(name);
                from = to + 1;
            }
        },
        [formats](TValueImage& V) {
            V.Kind = kStringValue;
            // The line break goes before each name but the first, so the text has none at its end.
            for (int i = 0; i < formats->Count(); ++i)
                V.String += (i ? "\r\n" : "") + formats->Strings(i);
        },
        formats->Count() > 0);
}

void DefineTreeProperties(TObject* Instance, TFiler& Filer) {
    // Each DefineProperty call below names a reader, a writer and whether there is something to
    // write. The function is registered for TVirtualStringTree, so the cast to its base holds.
    auto* tree = static_cast<TBaseVirtualTree*>(Instance);
    DefineReference(tree, Filer, "Action", vrAction);
    // With a null writer and false the old options are read but not written back; the sets they
    // turn into are streamed under TreeOptions.
    Filer.DefineProperty(
        "Options", [tree](const TValueImage& V) { ReadOldOptions(tree, V); }, nullptr, false);
    // Null both when there is no ancestor and when it is not a tree; in either case the columns
    // count as different.
    auto* ancestor = dynamic_cast<TBaseVirtualTree*>(Filer.Ancestor());
    // Columns are written all or none: one changed column makes the whole list differ from the
    // ancestor's. CanWriteColumns can hold them back altogether.
    const bool columnsDiffer =
        tree->Header()->CanWriteColumns() &&
        (!ancestor || !tree->Header()->Columns()->SameAs(*ancestor->Header()->Columns()));
    Filer.DefineProperty(
        "Columns", [tree, &Filer](const TValueImage& V) { ReadColumns(tree, Filer, V); },
        [tree, &Filer](TValueImage& V) { WriteColumns(tree, Filer, V); }, columnsDiffer);
    DefineClipboardFormats(tree, Filer);
    DefineReference(tree, Filer, "CustomCheckImages", vrCustomCheckImages);
    DefineReference(tree, Filer, "Images", vrImages);
    DefineReference(tree, Filer, "PopupMenu", vrPopupMenu);
    DefineReference(tree, Filer, "StateImages", vrStateImages);
    // The tree's own font, unless it takes its parent's.
    Filer.DefineProperty(
        "Font",
        [tree](const TValueImage& V) {
            // The value is read completely before the first setter runs, so a refused font leaves
            // the tree's font as it was.
            const TFormFont f = ReadFontValue(V, FormFontOf(*tree->Font()));
            TFont* font = tree->Font();
            font->SetColor(f.Color);
            font->SetHeight(f.Height);
            font->SetName(f.Name);
            font->SetStyle(f.Style);
        },
        [tree](TValueImage& V) { V = FontValue(FormFontOf(*tree->Font())); }, !tree->ParentFont());
}

// The picture behind the nodes, as its class name and bytes.
void DefineTreePictures(TObject* Instance, TFiler& Filer) {
    auto* tree = static_cast<TBaseVirtualTree*>(Instance);
    // Fetched when the properties are defined; the writer is offered only if the picture is there
    // and not empty.
    const TBitmap* picture = tree->Background();
    Filer.DefineBinaryProperty(
        "Background",
        [tree](std::string_view Bytes) {
            // The local pointer keeps ownership and frees the picture when the lambda ends, so
            // SetBackground must not hold on to the address it gets.
            std::unique_ptr<TBitmap> read = BitmapFromStreamBytes(Bytes);
            tree->SetBackground(read.get());
        },
        [picture](std::string& Bytes) { Bytes = BitmapToStreamBytes(picture); },
        picture && !picture->Empty());
}

void DefineHeaderProperties(TObject* Instance, TFiler& Filer) {
    auto* header = static_cast<TVTHeader*>(Instance);
    // The header's references are kept by the tree under slots of their own, so that Images and
    // PopupMenu here do not clash with the tree's properties of the same names.
    TBaseVirtualTree* tree = header->Treeview();
    DefineReference(tree, Filer, "Images", vrHeaderImages);
    DefineReference(tree, Filer, "PopupMenu", vrHeaderPopupMenu);
    // The header's font is a plain struct, turned into TFormFont so that the same reading and
    // writing code serves both fonts.
    auto toForm = [](const TVTHeaderFont& F) { return TFormFont{F.Color, F.Height, F.Name, F.Style}; };
    // A header font equal to a default TVTHeaderFont is left out even when ParentFont is off.
    Filer.DefineProperty(
        "Font",
        [header, toForm](const TValueImage& V) {
            const TFormFont f = ReadFontValue(V, toForm(header->Font()));
            // Works on a copy and sets it whole, so SetFont gets the four new values together.
            TVTHeaderFont font = header->Font();
            font.Color = f.Color;
            font.Height = f.Height;
            font.Name = f.Name;
            font.Style = f.Style;
            header->SetFont(font);
        },
        [header, toForm](TValueImage& V) { V = FontValue(toForm(header->Font())); },
        !header->ParentFont() && !(header->Font() == TVTHeaderFont{}));
}

void DefineStringTreeProperties(TObject* Instance, TFiler& Filer) {
    auto* tree = static_cast<TCustomVirtualStringTree*>(Instance);
    // The text Node is the default and is left out, so a new tree must start with that text for a
    // file without the property to read back alike.
    Filer.DefineProperty(
        "WideDefaultText",
        [tree](const TValueImage& V) { tree->SetDefaultText(ReadText(V, "WideDefaultText")); },
        [tree](TValueImage& V) { V = WideValue(tree->DefaultText()); }, tree->DefaultText() != u"Node");
}

using TTree = TVirtualStringTree;
using TTreeInfo = TClassInfoBuilder<TTree>;

// The node count and data size of a form file may ask only so much memory.
void CheckFormNodeBytes(TTree& Tree, uint64_t Count, int DataSize) {
    // Bytes for one node: its record, the tree's internal data and the user data, where a negative
    // size counts as 0.
    const uint64_t slot =
        sizeof(TVirtualNode) + uint64_t(Tree.TotalInternalDataSize()) + uint64_t(std::max(DataSize, 0));
    // Counted in 64 bits, as 32 would wrap. With 100 bytes a node, 41943 nodes need 4194300 and
    // fit the limit of 4194304, 41944 do not, and 4294967295 nodes come to 429496729500 and are
    // refused as well.
    if (Count * slot > MaxFormNodeBytes)
        throw EReadError("RootNodeCount and NodeDataSize ask for more memory than a form may");
}

// What the tree does: delays, drags, hints, search, the node count and data size.
void AddBehaviourProperties(TTreeInfo& B) {
    // The types are plain locals here because this function runs once, inside the static of
    // StringTreeClassInfo.
    const TTypeInfo* dragMode = MakeEnumTypeInfo("TDragMode", {"dmManual", "dmAutomatic"}, "Controls");
    const TTypeInfo* dragType = VTEnum("TVTDragType", {"dtOLE", "dtVCL"});
    const TTypeInfo* attachMode = VTEnum("TVTNodeAttachMode", {"amNoWhere", "amInsertBefore", "amInsertAfter",
                                                               "amAddChildFirst", "amAddChildLast"});
    const TTypeInfo* dragImageKind =
        VTEnum("TVTDragImageKind", {"diComplete", "diMainColumnOnly", "diNoImage"});
    const TTypeInfo* dragOperations =
        SetType("TDragOperations", "TDragOperation", {"doCopy", "doMove", "doLink"});
    const TTypeInfo* hintAnimation = MakeEnumTypeInfo(
        "THintAnimationType", {"hatNone", "hatFade", "hatSlide", "hatSystemDefault"}, "Forms");
    const TTypeInfo* hintMode =
        VTEnum("TVTHintMode", {"hmDefault", "hmHint", "hmHintAndDefault", "hmTooltip"});
    const TTypeInfo* search =
        VTEnum("TVTIncrementalSearch", {"isAll", "isNone", "isInitializedOnly", "isVisibleOnly"});
    const TTypeInfo* direction = VTEnum("TVTSearchDirection", {"sdForward", "sdBackward"});
    const TTypeInfo* start = VTEnum("TVTSearchStart", {"ssAlwaysStartOver", "ssLastHit", "ssFocusedNode"});
    const TTypeInfo* interval = MakeRangeTypeInfo("TAutoScrollInterval", TypeInfoInteger(), 1, 1000);
    // Plain fields go through lambdas that wrap the value with Ord or SetToValue and unwrap it
    // with OrdOf or SetFromValue. The trailing numbers are the defaults that keep a property out
    // of the file: a tree with an EditDelay of 1000 does not write it, one with 500 does.
    B.Property("AccessibleName", TypeInfoAnsiString(), &TTree::AccessibleName, &TTree::SetAccessibleName)
        .Property("AnimationDuration", TypeInfoCardinal(), &TTree::AnimationDuration,
                  &TTree::SetAnimationDuration)
        .Property(
            "AutoExpandDelay", TypeInfoCardinal(), [](TTree& T) { return Ord(T.AutoExpandDelay); },
            [](TTree& T, const TPropValue& V) { T.AutoExpandDelay = OrdOf<uint32_t>(V); }, 1000)
        .Property(
            "AutoScrollDelay", TypeInfoCardinal(), [](TTree& T) { return Ord(T.AutoScrollDelay); },
            [](TTree& T, const TPropValue& V) { T.AutoScrollDelay = OrdOf<uint32_t>(V); }, 1000)
        .Property(
            "AutoScrollInterval", interval, [](TTree& T) { return Ord(T.AutoScrollInterval); },
            [](TTree& T, const TPropValue& V) { T.AutoScrollInterval = OrdOf<uint32_t>(V); }, 1)
        .Property(
            "ChangeDelay", TypeInfoCardinal(), [](TTree& T) { return Ord(T.ChangeDelay); },
            [](TTree& T, const TPropValue& V) { T.ChangeDelay = OrdOf<uint32_t>(V); }, 0)
        .Property(
            "DefaultPasteMode", attachMode, [](TTree& T) { return Ord(T.DefaultPasteMode); },
            [](TTree& T, const TPropValue& V) { T.DefaultPasteMode = OrdOf<TVTNodeAttachMode>(V); },
            int32_t(amAddChildLast))
        // The drag properties are written only when changed, so that older
        // files write back as they were.
        .Property(
            "DragCursor", TypeInfoCursor(), [](TTree& T) { return Ord(T.DragCursor()); },
            [](TTree& T, const TPropValue& V) { T.SetDragCursor(OrdOf<TCursor>(V)); }, int32_t(crDrag))
        .Property(
            "DragHeight", TypeInfoInteger(), [](TTree& T) { return Ord(T.DragHeight); },
            [](TTree& T, const TPropValue& V) { T.DragHeight = OrdOf<int>(V); }, 350)
        .Property(
            "DragImageKind", dragImageKind, [](TTree& T) { return Ord(T.DragImageKind); },
            [](TTree& T, const TPropValue& V) { T.DragImageKind = OrdOf<TVTDragImageKind>(V); }, 0)
        .Property(
            "DragMode", dragMode, [](TTree& T) { return Ord(T.DragMode()); },
            [](TTree& T, const TPropValue& V) { T.SetDragMode(OrdOf<TDragMode>(V)); }, 0)
        .Property(
            "DragOperations", dragOperations, [](TTree& T) { return SetToValue(T.DragOperations); },
            [](TTree& T, const TPropValue& V) { T.DragOperations = SetFromValue<TDragOperations>(V); },
            int32_t(TDragOperations{doCopy, doMove}.ToBits()))
        .Property(
            "DragType", dragType, [](TTree& T) { return Ord(T.DragType); },
            [](TTree& T, const TPropValue& V) { T.DragType = OrdOf<TVTDragType>(V); }, 0)
        .Property(
            "DragWidth", TypeInfoInteger(), [](TTree& T) { return Ord(T.DragWidth); },
            [](TTree& T, const TPropValue& V) { T.DragWidth = OrdOf<int>(V); }, 200)
        .Property(
            "EditDelay", TypeInfoCardinal(), [](TTree& T) { return Ord(T.EditDelay); },
            [](TTree& T, const TPropValue& V) { T.EditDelay = OrdOf<uint32_t>(V); }, 1000)
        .Property(
            "HintAnimation", hintAnimation, [](TTree& T) { return Ord(T.HintAnimation); },
            [](TTree& T, const TPropValue& V) { T.HintAnimation = OrdOf<THintAnimationType>(V); },
            int32_t(hatSystemDefault))
        .Property(
            "HintMode", hintMode, [](TTree& T) { return Ord(T.HintMode); },
            [](TTree& T, const TPropValue& V) { T.HintMode = OrdOf<TVTHintMode>(V); }, 0)
        .Property(
            "HotCursor", TypeInfoCursor(), [](TTree& T) { return Ord(T.HotCursor); },
            [](TTree& T, const TPropValue& V) { T.HotCursor = OrdOf<int>(V); }, 0)
        .Property("IncrementalSearch", search, &TTree::IncrementalSearch, &TTree::SetIncrementalSearch,
                  int32_t(isNone))
        .Property(
            "IncrementalSearchDirection", direction,
            [](TTree& T) { return Ord(T.IncrementalSearchDirection); },
            [](TTree& T, const TPropValue& V) {
                T.IncrementalSearchDirection = OrdOf<TVTSearchDirection>(V);
            },
            0)
        .Property(
            "IncrementalSearchStart", start, [](TTree& T) { return Ord(T.IncrementalSearchStart); },
            [](TTree& T, const TPropValue& V) { T.IncrementalSearchStart = OrdOf<TVTSearchStart>(V); },
            int32_t(ssFocusedNode))
        .Property(
            "IncrementalSearchTimeout", TypeInfoCardinal(),
            [](TTree& T) { return Ord(T.IncrementalSearchTimeout); },
            [](TTree& T, const TPropValue& V) { T.IncrementalSearchTimeout = OrdOf<uint32_t>(V); }, 1000)
        .Property(
            "NodeDataSize", TypeInfoInteger(), [](TTree& T) { return Ord(T.NodeDataSize()); },
            [](TTree& T, const TPropValue& V) {
                // Uses the count the tree has so far, while RootNodeCount below uses the data size
                // so far, so whichever comes second is checked against both. A size of 1000000
                // passes with no nodes yet; RootNodeCount 5 then asks for more than 5000000 bytes
                // and is refused.
                CheckFormNodeBytes(T, T.GetRootNodeCount(), OrdOf<int>(V));
                T.SetNodeDataSize(OrdOf<int>(V));
            },
            UnsettledNodeDataSize)
        .Property(
            "RootNodeCount", TypeInfoCardinal(), [](TTree& T) { return Ord(T.GetRootNodeCount()); },
            [](TTree& T, const TPropValue& V) {
                // Checked before the count is set, since setting it is what asks for the nodes'
                // memory.
                CheckFormNodeBytes(T, OrdOf<uint32_t>(V), T.NodeDataSize());
                T.SetRootNodeCount(OrdOf<uint32_t>(V));
            },
            0)
        .Property(
            "WantTabs", TypeInfoBoolean(), [](TTree& T) { return Ord(T.WantTabs); },
            [](TTree& T, const TPropValue& V) { T.WantTabs = OrdOf<int64_t>(V) != 0; }, 0);
}

// How the tree looks: colours, fonts, frame and bevel, lines, buttons, check
// images, spacing and scroll bars.
void AddLookProperties(TTreeInfo& B) {
    const TTypeInfo* bevelCut =
        MakeEnumTypeInfo("TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}, "Controls");
    const TTypeInfo* bevelKind =
        MakeEnumTypeInfo("TBevelKind", {"bkNone", "bkTile", "bkSoft", "bkFlat"}, "Controls");
    // The names follow the order of the platform's edge bits, which BitsToValue passes on
    // unchanged.
    const TTypeInfo* bevelEdges =
        SetType("TBevelEdges", "TBevelEdge", {"beLeft", "beTop", "beRight", "beBottom"});
    const TTypeInfo* borderStyle = MakeEnumTypeInfo("TBorderStyle", {"bsNone", "bsSingle"}, "Forms");
    const TTypeInfo* fillMode =
        VTEnum("TVTButtonFillMode", {"fmTreeColor", "fmWindowColor", "fmShaded", "fmTransparent"});
    const TTypeInfo* buttonStyle = VTEnum("TVTButtonStyle", {"bsRectangle", "bsTriangle"});
    const TTypeInfo* checkKind =
        VTEnum("TCheckImageKind", {"ckLightCheck", "ckDarkCheck", "ckLightTick", "ckDarkTick", "ckFlat",
                                   "ckXP", "ckCustom", "ckSystem", "ckSystemFlat"});
    const TTypeInfo* selectionMode =
        VTEnum("TVTDrawSelectionMode", {"smDottedRectangle", "smBlendedRectangle"});
    const TTypeInfo* lineMode = VTEnum("TVTLineMode", {"lmNormal", "lmBands"});
    const TTypeInfo* lineStyle = VTEnum("TVTLineStyle", {"lsCustomStyle", "lsDotted", "lsSolid"});
    const TTypeInfo* nodeAlignment =
        VTEnum("TVTNodeAlignment", {"naFromBottom", "naFromTop", "naProportional"});
    // Gives the blend factor the limits 0 to 255, the range of the uint8_t it is cast to.
    const TTypeInfo* byte = MakeRangeTypeInfo("Byte", TypeInfoInteger(), 0, 255);
    // StoredIf belongs to the property just before it: BiDiMode and Ctl3D stay out of the file
    // while the tree takes them from its parent. Colors, Header, ScrollBarOptions and TreeOptions
    // are nested objects without a setter; asking for their type information also registers their
    // classes. Indent, Margin and TextMargin are given no default.
    B.Property("Alignment", AlignmentType(), &TTree::Alignment, &TTree::SetAlignment, 0)
        .Property("BackgroundOffsetX", TypeInfoInteger(), &TTree::BackgroundOffsetX,
                  &TTree::SetBackgroundOffsetX, 0)
        .Property("BackgroundOffsetY", TypeInfoInteger(), &TTree::BackgroundOffsetY,
                  &TTree::SetBackgroundOffsetY, 0)
        .Property(
            "BevelEdges", bevelEdges, [](TTree& T) { return BitsToValue(T.BevelEdges()); },
            [](TTree& T, const TPropValue& V) { T.SetBevelEdges(TBevelEdges(BitsOf(V))); },
            int32_t(beLeft | beTop | beRight | beBottom))
        .Property("BevelInner", bevelCut, &TTree::BevelInner, &TTree::SetBevelInner,
                  int32_t(TBevelCut::bvRaised))
        .Property("BevelKind", bevelKind, &TTree::BevelKind, &TTree::SetBevelKind, 0)
        .Property("BevelOuter", bevelCut, &TTree::BevelOuter, &TTree::SetBevelOuter,
                  int32_t(TBevelCut::bvLowered))
        .Property("BevelWidth", MakeRangeTypeInfo("TBevelWidth", TypeInfoInteger(), 1, 1000),
                  &TTree::BevelWidth, &TTree::SetBevelWidth, 1)
        .Property("BiDiMode", BiDiModeType(), &TTree::BiDiMode, &TTree::SetBiDiMode, 0)
        .StoredIf([](TTree& T) { return !T.ParentBiDiMode(); })
        .Property("BorderStyle", borderStyle, &TTree::BorderStyle, &TTree::SetBorderStyle,
                  int32_t(TBorderStyle::bsSingle))
        .Property("BorderWidth", MakeRangeTypeInfo("TBorderWidth", TypeInfoInteger(), 0, 1000),
                  &TTree::BorderWidth, &TTree::SetBorderWidth, 0)
        .Property("BottomSpace", TypeInfoCardinal(), &TTree::BottomSpace, &TTree::SetBottomSpace, 0)
        .Property("ButtonFillMode", fillMode, &TTree::ButtonFillMode, &TTree::SetButtonFillMode, 0)
        .Property("ButtonStyle", buttonStyle, &TTree::ButtonStyle, &TTree::SetButtonStyle, 0)
        .Property("CheckImageKind", checkKind, &TTree::CheckImageKind, &TTree::SetCheckImageKind, 0)
        .Property("Color", TypeInfoColor(), &TTree::Color, &TTree::SetColor, int32_t(clWindow))
        .Property(
            "Colors", ColorsClassInfo()->TypeInfo(), [](TTree& T) { return Object(T.Colors()); }, nullptr)
        .Property("Ctl3D", TypeInfoBoolean(), &TTree::Ctl3D, &TTree::SetCtl3D, 1)
        .StoredIf([](TTree& T) { return !T.ParentCtl3D(); })
        .Property("DefaultNodeHeight", TypeInfoCardinal(), &TTree::DefaultNodeHeight,
                  &TTree::SetDefaultNodeHeight, int32_t(StandardNodeHeight))
        .Property(
            "DrawSelectionMode", selectionMode, [](TTree& T) { return Ord(T.DrawSelectionMode); },
            [](TTree& T, const TPropValue& V) { T.DrawSelectionMode = OrdOf<TVTDrawSelectionMode>(V); }, 0)
        .Property(
            "Header", HeaderClassInfo()->TypeInfo(), [](TTree& T) { return Object(T.Header()); }, nullptr)
        .Property("Indent", TypeInfoCardinal(), &TTree::Indent, &TTree::SetIndent)
        .Property("LineMode", lineMode, &TTree::LineMode, &TTree::SetLineMode, 0)
        .Property("LineStyle", lineStyle, &TTree::LineStyle, &TTree::SetLineStyle, int32_t(lsDotted))
        .Property("Margin", TypeInfoInteger(), &TTree::Margin, &TTree::SetMargin)
        .Property("NodeAlignment", nodeAlignment, &TTree::NodeAlignment, &TTree::SetNodeAlignment,
                  int32_t(naProportional))
        .Property("ParentColor", TypeInfoBoolean(), &TTree::ParentColor, &TTree::SetParentColor, 0)
        .Property(
            "ParentFont", TypeInfoBoolean(), [](TTree& T) { return Ord(T.ParentFont()); },
            [](TTree& T, const TPropValue& V) { T.SetParentFont(OrdOf<int64_t>(V) != 0); }, 1)
        .Property(
            "ScrollBarOptions", ScrollBarOptionsClassInfo()->TypeInfo(),
            [](TTree& T) { return Object(T.ScrollBarOptions()); }, nullptr)
        .Property(
            "SelectionBlendFactor", byte, [](TTree& T) { return Ord(T.SelectionBlendFactor); },
            [](TTree& T, const TPropValue& V) { T.SelectionBlendFactor = OrdOf<uint8_t>(V); }, 128)
        .Property("SelectionCurveRadius", TypeInfoCardinal(), &TTree::SelectionCurveRadius,
                  &TTree::SetSelectionCurveRadius, 0)
        .Property("TextMargin", TypeInfoInteger(), &TTree::TextMargin, &TTree::SetTextMargin)
        .Property(
            "TreeOptions", StringOptionsClassInfo()->TypeInfo(),
            [](TTree& T) { return Object(T.TreeOptions()); }, nullptr);
}

// The control's values a form stores beside those: its size limits,
// cursor, tab order, and whether it takes its hints, reading direction and
// 3-D look from its parent.
void AddControlValues(TTreeInfo& B) {
    // Constraints is a nested object without a setter. ShowHint has a StoredIf in place of a
    // default, so that once the tree stops following its parent both true and false are written;
    // with a default, one of the two would be lost.
    B.Property(
         "Constraints", TSizeConstraints::ClassInfo()->TypeInfo(),
         [](TTree& T) { return Object(T.Constraints()); }, nullptr)
        .Property(
            "Cursor", TypeInfoCursor(), [](TTree& T) { return Ord(T.Cursor()); },
            [](TTree& T, const TPropValue& V) { T.SetCursor(OrdOf<TCursor>(V)); }, int32_t(crDefault))
        .Property(
            "ParentBiDiMode", TypeInfoBoolean(), [](TTree& T) { return Ord(T.ParentBiDiMode()); },
            [](TTree& T, const TPropValue& V) { T.SetParentBiDiMode(OrdOf<int64_t>(V) != 0); }, 1)
        .Property(
            "ParentCtl3D", TypeInfoBoolean(), [](TTree& T) { return Ord(T.ParentCtl3D()); },
            [](TTree& T, const TPropValue& V) { T.SetParentCtl3D(OrdOf<int64_t>(V) != 0); }, 1)
        .Property(
            "ParentShowHint", TypeInfoBoolean(), [](TTree& T) { return Ord(T.ParentShowHint()); },
            [](TTree& T, const TPropValue& V) { T.SetParentShowHint(OrdOf<int64_t>(V) != 0); }, 1)
        .Property(
            "ShowHint", TypeInfoBoolean(), [](TTree& T) { return Ord(T.ShowHint()); },
            [](TTree& T, const TPropValue& V) { T.SetShowHint(OrdOf<int64_t>(V) != 0); })
        .StoredIf([](TTree& T) { return !T.ParentShowHint(); })
        .Property("TabOrder", TypeInfoInteger(), &TTree::TabOrder, &TTree::SetTabOrder, -1);
}

// What every control has: its place in its parent, whether it shows and
// takes input, its hint and help.
void AddControlProperties(TTreeInfo& B) {
    const TTypeInfo* align = MakeEnumTypeInfo(
        "TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}, "Controls");
    // The order is that of the platform's anchor bits, which BitsToValue passes on unchanged; left
    // and top together are the default.
    const TTypeInfo* anchors = SetType("TAnchors", "TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"});
    const TTypeInfo* dragKind = MakeEnumTypeInfo("TDragKind", {"dkDrag", "dkDock"}, "Controls");
    B.Property("Align", align, &TTree::Align, &TTree::SetAlign, 0)
        .Property(
            "Anchors", anchors, [](TTree& T) { return BitsToValue(T.Anchors()); },
            [](TTree& T, const TPropValue& V) { T.SetAnchors(TAnchors(BitsOf(V))); }, int32_t(akLeft | akTop))
        .Property("DragKind", dragKind, &TTree::DragKind, &TTree::SetDragKind, 0)
        .Property("Enabled", TypeInfoBoolean(), &TTree::Enabled, &TTree::SetEnabled, 1)
        .Property("HelpContext", TypeInfoInteger(), &TTree::HelpContext, &TTree::SetHelpContext, 0)
        .Property("Hint", TypeInfoAnsiString(), &TTree::Hint, &TTree::SetHint)
        .Property("TabStop", TypeInfoBoolean(), &TTree::TabStop, &TTree::SetTabStop, 1)
        .Property("Visible", TypeInfoBoolean(), &TTree::Visible, &TTree::SetVisible, 1);
    AddControlValues(B);
}

const TClassInfo* StringTreeClassInfo() {
    static const TClassInfo* info = [] {
        // One builder collects the properties of the three Add functions, and TControl as the
        // parent class supplies what it registers itself.
        TTreeInfo builder("TVirtualStringTree", TControl::ClassInfo(), "VirtualTrees");
        AddControlProperties(builder);
        AddBehaviourProperties(builder);
        AddLookProperties(builder);
        // Registered before the define functions, as those are attached to the finished class
        // information.
        const TClassInfo* registered = builder.Register();
        // The header's class is reached through the Header property, but columns appear in no
        // typed property, only in the defined Columns, so their class has to be asked for
        // explicitly.
        ColumnClassInfo();
        // A class may have several define functions: the tree's general properties, the default
        // text and the picture come from one each.
        RegisterDefineProperties(registered, DefineTreeProperties);
        RegisterDefineProperties(registered, DefineStringTreeProperties);
        RegisterDefineProperties(registered, DefineTreePictures);
        // HeaderClassInfo() returns the same static as in AddLookProperties, so the header's
        // references and font are attached to the class that the Header property uses.
        RegisterDefineProperties(HeaderClassInfo(), DefineHeaderProperties);
        RegisterDefineProperties(ColumnClassInfo(), DefineColumnProperties);
        return registered;
    }();
    return info;
}

} // namespace

void TVTHeader::WhileLoading(const std::function<void()>& Load) {
    // Remembers whether loading was already on, so that a nested call leaves the flag to the outer
    // one.
    const bool outer = FStates.Contains(hsLoading);
    FStates.Include(hsLoading);
    // The guard runs its function on leaving the scope, also when Load throws, so a refused stream
    // does not leave the header loading.
    TScopeGuard done([&] {
        if (!outer) FStates.Exclude(hsLoading);
    });
    Load();
}

void RegisterVirtualTreeClasses() {
    // Later calls find the statics in place and build nothing more, so both entry points can call
    // this each time.
    StringTreeClassInfo();
}

std::unique_ptr<TVirtualStringTree> ReadTreeForm(std::string_view Bytes, TComponent* Parent) {
    // The classes must be registered before reading, as a component stream names the class of what
    // it holds.
    RegisterVirtualTreeClasses();
    // Held by a unique_ptr from the start, so that what was read is freed when a check below
    // throws.
    std::unique_ptr<TComponent> read = ReadComponent(Bytes, Parent);
    // A stream can hold some other component; the cast then gives null and the stream is refused.
    auto* tree = dynamic_cast<TVirtualStringTree*>(read.get());
    if (!tree) throw EReadError("The stream holds no string tree");
    // Values that pass one by one can still fail to fit together. The check answers with an empty
    // string when it finds no fault, otherwise with the text that goes into the error.
    if (AnsiString fault = CheckTreeInvariants(*tree, true); !fault.empty())
        throw EReadError("The stream reads to an unsound tree: " + fault);
    // Given up only after both checks, and taken over at once by the returned pointer of the
    // tree's own type; both point to the same object.
    read.release();
    return std::unique_ptr<TVirtualStringTree>(tree);
}

std::string WriteTreeForm(TVirtualStringTree* Tree, TVirtualStringTree* Ancestor) {
    RegisterVirtualTreeClasses();
    // Ancestor may be null; DefineTreeProperties then writes the columns whenever the header
    // allows it, and with an ancestor only when they differ from its own.
    return WriteComponent(Tree, Ancestor);
}
