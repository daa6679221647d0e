// The string tree's class information for component streams, its defined
// properties ("Columns", the legacy "Options", "WideDefaultText", the
// columns' "WideText" and "WideHint") and the form reader's entry point.
#include "controls/vtree/VirtualTreesFormStream.h"

#include "controls/vtree/VirtualTreesCheck.h"
#include "platform/canvas/Graphics.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr uint8_t kSetValue = 5, kStringValue = 3, kWideValue = 4, kCollectionValue = 8;

template <class S> TPropValue SetToValue(S Set) {
    TSetValue v{};
    const uint64_t bits = uint64_t(Set.ToBits());
    for (std::size_t i = 0; i < sizeof(Set.ToBits()); ++i)
        v[i] = uint8_t(bits >> (8 * i));
    return v;
}

template <class S> S SetFromValue(const TPropValue& V) {
    const TSetValue& v = std::get<TSetValue>(V);
    using TBits = decltype(S().ToBits());
    uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(TBits); ++i)
        bits |= uint64_t(v[i]) << (8 * i);
    return S::FromBits(TBits(bits));
}

TPropValue Object(TObject* Value) {
    return Value;
}

const TTypeInfo* SetType(const char* Name, const char* ElementName,
                         std::initializer_list<const char*> Names) {
    return MakeSetTypeInfo(Name, MakeEnumTypeInfo(ElementName, Names, "VirtualTrees"));
}

const TTypeInfo* PaintOptionsType() {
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
    static const TTypeInfo* alignment =
        MakeEnumTypeInfo("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}, "Classes");
    static const TTypeInfo* bidiMode = MakeEnumTypeInfo(
        "TBiDiMode", {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"},
        "Classes");
    static const TTypeInfo* layout =
        MakeEnumTypeInfo("TVTHeaderColumnLayout",
                         {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}, "VirtualTrees");
    static const TTypeInfo* style =
        MakeEnumTypeInfo("TVirtualTreeColumnStyle", {"vsText", "vsOwnerDraw"}, "VirtualTrees");
    static const TTypeInfo* columnOptions =
        SetType("TVTColumnOptions", "TVTColumnOption",
                {"coAllowClick", "coDraggable", "coEnabled", "coParentBidiMode", "coParentColor",
                 "coResizable", "coShowDropMark", "coVisible", "coAutoSpring", "coFixed"});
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

// A text property that older files hold as 8-bit text.
WideString ReadText(const TValueImage& V, const char* Name) {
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
    auto* column = static_cast<TVirtualTreeColumn*>(Instance);
    Filer.DefineProperty(
        "WideText", [column](const TValueImage& V) { column->SetText(ReadText(V, "WideText")); },
        [column](TValueImage& V) { V = WideValue(column->Text()); }, !column->Text().empty());
    Filer.DefineProperty(
        "WideHint", [column](const TValueImage& V) { column->Hint = ReadText(V, "WideHint"); },
        [column](TValueImage& V) { V = WideValue(column->Hint); }, !column->Hint.empty());
}

// Each old option name sets the option of the same name with "to" for "vo",
// in whichever set holds it.
void ReadOldOptions(TBaseVirtualTree* Tree, const TValueImage& V) {
    if (V.Kind != kSetValue) return;
    TCustomVirtualTreeOptions* options = Tree->TreeOptions();
    TSetValue paint{}, animation{}, autoOptions{}, selection{}, misc{};
    const std::pair<const TTypeInfo*, TSetValue*> sets[] = {{PaintOptionsType(), &paint},
                                                            {AnimationOptionsType(), &animation},
                                                            {AutoOptionsType(), &autoOptions},
                                                            {SelectionOptionsType(), &selection},
                                                            {MiscOptionsType(), &misc}};
    const TTypeInfo* old = OldOptionsType()->CompType;
    for (int e = old->MinValue; e <= old->MaxValue; ++e) {
        if (!(V.Set[std::size_t(e / 8)] & (1 << (e % 8)))) continue;
        const AnsiString name = "to" + GetEnumName(old, e).substr(2);
        for (const auto& [type, value] : sets)
            if (int member = GetEnumValue(type->CompType, name); member >= 0)
                (*value)[std::size_t(member / 8)] |= uint8_t(1 << (member % 8));
    }
    options->SetAnimationOptions(SetFromValue<TVTAnimationOptions>(animation));
    options->SetAutoOptions(SetFromValue<TVTAutoOptions>(autoOptions));
    options->SetMiscOptions(SetFromValue<TVTMiscOptions>(misc));
    options->SetPaintOptions(SetFromValue<TVTPaintOptions>(paint));
    options->SetSelectionOptions(SetFromValue<TVTSelectionOptions>(selection));
}

void ReadColumns(TBaseVirtualTree* Tree, TFiler& Filer, const TValueImage& V) {
    if (V.Kind != kCollectionValue) throw EReadError("Invalid value of property Columns");
    TVirtualTreeColumns* columns = Tree->Header()->Columns();
    Tree->Header()->WhileLoading([&] {
        columns->Clear();
        for (const std::vector<TPropImage>& item : V.Items)
            Filer.ReadPropertyImages(columns->Add(), item);
    });
}

void WriteColumns(TBaseVirtualTree* Tree, TFiler& Filer, TValueImage& V) {
    V.Kind = kCollectionValue;
    TVirtualTreeColumns* columns = Tree->Header()->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        V.Items.push_back(Filer.PropertyImages(columns->GetItem(i)));
}

void DefineTreeProperties(TObject* Instance, TFiler& Filer) {
    auto* tree = static_cast<TBaseVirtualTree*>(Instance);
    Filer.DefineProperty(
        "Options", [tree](const TValueImage& V) { ReadOldOptions(tree, V); }, nullptr, false);
    auto* ancestor = dynamic_cast<TBaseVirtualTree*>(Filer.Ancestor());
    const bool columnsDiffer =
        tree->Header()->CanWriteColumns() &&
        (!ancestor || !tree->Header()->Columns()->SameAs(*ancestor->Header()->Columns()));
    Filer.DefineProperty(
        "Columns", [tree, &Filer](const TValueImage& V) { ReadColumns(tree, Filer, V); },
        [tree, &Filer](TValueImage& V) { WriteColumns(tree, Filer, V); }, columnsDiffer);
}

void DefineStringTreeProperties(TObject* Instance, TFiler& Filer) {
    auto* tree = static_cast<TCustomVirtualStringTree*>(Instance);
    Filer.DefineProperty(
        "WideDefaultText",
        [tree](const TValueImage& V) { tree->SetDefaultText(ReadText(V, "WideDefaultText")); },
        [tree](TValueImage& V) { V = WideValue(tree->DefaultText()); }, tree->DefaultText() != u"Node");
}

const TClassInfo* StringTreeClassInfo() {
    using T = TVirtualStringTree;
    static const TClassInfo* info = [] {
        const TTypeInfo* dragMode = MakeEnumTypeInfo("TDragMode", {"dmManual", "dmAutomatic"}, "Controls");
        const TTypeInfo* dragType = MakeEnumTypeInfo("TVTDragType", {"dtOLE", "dtVCL"}, "VirtualTrees");
        const TClassInfo* registered =
            TClassInfoBuilder<T>("TVirtualStringTree", TControl::ClassInfo(), "VirtualTrees")
                .Property("AnimationDuration", TypeInfoCardinal(), &T::AnimationDuration,
                          &T::SetAnimationDuration)
                .Property("DefaultNodeHeight", TypeInfoCardinal(), &T::DefaultNodeHeight,
                          &T::SetDefaultNodeHeight, int32_t(StandardNodeHeight))
                // The drag properties are written only when changed, so that
                // older files write back as they were.
                .Property(
                    "DragCursor", TypeInfoInteger(),
                    [](T& Tree) { return TPropValue(int64_t(Tree.DragCursor())); },
                    [](T& Tree, const TPropValue& V) { Tree.SetDragCursor(TCursor(std::get<int64_t>(V))); },
                    int32_t(crDrag))
                .Property(
                    "DragMode", dragMode, [](T& Tree) { return TPropValue(int64_t(Tree.DragMode())); },
                    [](T& Tree, const TPropValue& V) { Tree.SetDragMode(TDragMode(std::get<int64_t>(V))); },
                    0)
                .Property(
                    "DragType", dragType, [](T& Tree) { return TPropValue(int64_t(Tree.DragType)); },
                    [](T& Tree, const TPropValue& V) { Tree.DragType = TVTDragType(std::get<int64_t>(V)); },
                    0)
                .Property(
                    "Header", HeaderClassInfo()->TypeInfo(), [](T& Tree) { return Object(Tree.Header()); },
                    nullptr)
                .Property("Indent", TypeInfoCardinal(), &T::Indent, &T::SetIndent)
                .Property("Margin", TypeInfoInteger(), &T::Margin, &T::SetMargin)
                .Property("SelectionCurveRadius", TypeInfoCardinal(), &T::SelectionCurveRadius,
                          &T::SetSelectionCurveRadius, 0)
                .Property("TextMargin", TypeInfoInteger(), &T::TextMargin, &T::SetTextMargin)
                .Property(
                    "TreeOptions", StringOptionsClassInfo()->TypeInfo(),
                    [](T& Tree) { return Object(Tree.TreeOptions()); }, nullptr)
                .Register();
        ColumnClassInfo();
        RegisterDefineProperties(registered, DefineTreeProperties);
        RegisterDefineProperties(registered, DefineStringTreeProperties);
        RegisterDefineProperties(ColumnClassInfo(), DefineColumnProperties);
        return registered;
    }();
    return info;
}

} // namespace

void TVTHeader::WhileLoading(const std::function<void()>& Load) {
    const bool outer = FStates.Contains(hsLoading);
    FStates.Include(hsLoading);
    TScopeGuard done([&] {
        if (!outer) FStates.Exclude(hsLoading);
    });
    Load();
}

void RegisterVirtualTreeClasses() {
    StringTreeClassInfo();
}

std::unique_ptr<TVirtualStringTree> ReadTreeForm(std::string_view Bytes, TComponent* Parent) {
    RegisterVirtualTreeClasses();
    std::unique_ptr<TComponent> read = ReadComponent(Bytes, Parent);
    auto* tree = dynamic_cast<TVirtualStringTree*>(read.get());
    if (!tree) throw EReadError("The stream holds no string tree");
    if (AnsiString fault = CheckTreeInvariants(*tree, true); !fault.empty())
        throw EReadError("The stream reads to an unsound tree: " + fault);
    read.release();
    return std::unique_ptr<TVirtualStringTree>(tree);
}

std::string WriteTreeForm(TVirtualStringTree* Tree, TVirtualStringTree* Ancestor) {
    RegisterVirtualTreeClasses();
    return WriteComponent(Tree, Ancestor);
}
