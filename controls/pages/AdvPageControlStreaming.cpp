// The page control and its sheets in component streams: their published
// properties, the pages written in page order and put back in it, and a
// sheet read back joining its page control.
#include "controls/pages/AdvPageControl_p.h"
#include "platform/rtl/ComponentStreams.h"

namespace {
// Describes the page control, its sheets and its tab margins to the streaming system. Each
// ClassInfo builds its property table on the first call and returns the same pointer afterwards;
// initialising gRegistered makes those calls for the control and the sheet, and attaches the
// picture handler to the control's class info. Page order is not stored as a value: GetChildren
// hands the sheets out in FPages order, and SetChildOrder turns a position back into a page index.
// A sheet being read joins its control at the end of its ReadState.
const TTypeInfo* TypeInfoGradientDirection() {
    static const TTypeInfo* t =
        MakeEnumTypeInfo("TGradientDirection", {"gdVertical", "gdHorizontal"}, "AdvPageControl");
    return t;
}

// Upcasts to TObject*, the type the ActivePage and Images setters take back out with std::get. A
// null pointer stays null.
template <class T> TPropValue Object(T* Value) {
    return static_cast<TObject*>(Value);
}

// The tab pictures, each as its class name and bytes.
void DefinePageControlPictures(TObject* Instance, TFiler& Filer) {
    // The cast is unchecked. It holds because this handler is registered only on TAdvPageControl's
    // class info, so Instance must be that class or a descendant.
    auto* control = static_cast<TAdvPageControl*>(Instance);
    // One helper serves all three pictures through member pointers. It captures by reference but
    // runs only inside this call, while the handlers it gives the Filer capture by value and
    // depend on the control staying alive.
    auto picture = [&](const char* Name, TBitmap* (TAdvPageControl::*Get)() const,
                       void (TAdvPageControl::*Set)(TBitmap*)) {
        // Fetched once, up front: this same pointer decides whether there is data to write and is
        // what the write handler saves. The read handler goes through the control instead, so a
        // missing picture does not hinder loading.
        const TBitmap* bitmap = (control->*Get)();
        // The last argument tells the Filer whether there is anything to write; a null or empty
        // bitmap gives false, which also keeps the write handler from being needed with a null
        // pointer.
        Filer.DefineBinaryProperty(
            Name,
            [control, Set](std::string_view Bytes) {
                // The decoded bitmap is freed when this handler returns, so the setter must not
                // keep the pointer it is given.
                std::unique_ptr<TBitmap> read = BitmapFromStreamBytes(Bytes);
                (control->*Set)(read.get());
            },
            [bitmap](std::string& Bytes) { Bytes = BitmapToStreamBytes(bitmap); },
            bitmap && !bitmap->Empty());
    };
    picture("TabBackGround", &TAdvPageControl::TabBackGround, &TAdvPageControl::SetTabBackGround);
    picture("TabBackGroundActive", &TAdvPageControl::TabBackGroundActive,
            &TAdvPageControl::SetTabBackGroundActive);
    picture("CloseGlyph", &TAdvPageControl::CloseGlyph, &TAdvPageControl::SetCloseGlyph);
}

// Streams name the page classes, so the registry knows them from the start.
[[maybe_unused]] const bool gRegistered =
    (TAdvPageControl::ClassInfo(), TAdvTabSheet::ClassInfo(),
     RegisterDefineProperties(TAdvPageControl::ClassInfo(), DefinePageControlPictures), true);
} // namespace

// LeftMargin and TopMargin are registered with a default of 0, RightMargin without one.
const TClassInfo* TTabMargin::ClassInfo() {
    static const TClassInfo* info =
        TClassInfoBuilder<TTabMargin>("TTabMargin", TPersistentClassInfo(), "AdvPageControl")
            .Property("LeftMargin", TypeInfoInteger(), &TTabMargin::LeftMargin, &TTabMargin::SetLeftMargin, 0)
            .Property("TopMargin", TypeInfoInteger(), &TTabMargin::TopMargin, &TTabMargin::SetTopMargin, 0)
            .Property("RightMargin", TypeInfoInteger(), &TTabMargin::RightMargin, &TTabMargin::SetRightMargin)
            .Register();
    return info;
}

// Defaults are given as ordinals, so 1 on TabVisible and TabEnable means true and 0 on
// TabGradientDirection means gdVertical. PageIndex is published, but its StoredIf answers false
// for every sheet, because the order in which the sheets are written already carries it.
const TClassInfo* TAdvTabSheet::ClassInfo() {
    using T = TAdvTabSheet;
    static const TClassInfo* info =
        TClassInfoBuilder<T>("TAdvTabSheet", TControl::ClassInfo(), "AdvPageControl")
            .Property("Caption", TypeInfoAnsiString(), &T::Caption, &T::SetCaption)
            .Property("Color", TypeInfoColor(), &T::Color, &T::SetColor)
            .Property("ColorTo", TypeInfoColor(), &T::ColorTo, &T::SetColorTo, int32_t(clNone))
            .Property("TabColor", TypeInfoColor(), &T::TabColor, &T::SetTabColor)
            .Property("TabColorTo", TypeInfoColor(), &T::TabColorTo, &T::SetTabColorTo)
            .Property("TextColor", TypeInfoColor(), &T::TextColor, &T::SetTextColor, 0)
            .Property("TabGradientDirection", TypeInfoGradientDirection(), &T::TabGradientDirection,
                      &T::SetTabGradientDirection, 0)
            .Property("HoverGradientDirection", TypeInfoGradientDirection(), &T::HoverGradientDirection,
                      &T::SetHoverGradientDirection, 0)
            .Property("ImageIndex", TypeInfoInteger(), &T::ImageIndex, &T::SetImageIndex, 0)
            .Property("ShowClose", TypeInfoBoolean(), &T::ShowClose, &T::SetShowClose, 0)
            .Property("TabVisible", TypeInfoBoolean(), &T::TabVisible, &T::SetTabVisible, 1)
            .Property("TabEnable", TypeInfoBoolean(), &T::TabEnable, &T::SetTabEnable, 1)
            .Property("Highlighted", TypeInfoBoolean(), &T::Highlighted, &T::SetHighlighted, 0)
            .Property("PageIndex", TypeInfoInteger(), &T::PageIndex, &T::SetPageIndex)
            .StoredIf([](T&) { return false; })
            .Register();
    return info;
}

// ActiveFont and TabMargin have no setter: the control keeps its own objects, and only the values
// inside them can change through these properties. Asking for TAdvTabSheet::ClassInfo() here also
// gets the sheet class described before the control's table is complete.
const TClassInfo* TAdvPageControl::ClassInfo() {
    using T = TAdvPageControl;
    // Names map to ordinals by position, tsClassic being 0 and tsDelphi 2, so this list must
    // follow the order of the TTabStyle enum.
    static const TTypeInfo* tabStyle =
        MakeEnumTypeInfo("TTabStyle", {"tsClassic", "tsDotNet", "tsDelphi"}, "AdvPageControl");
    static const TTypeInfo* overlap = MakeRangeTypeInfo("TTabOverlapSize", TypeInfoInteger(), 0, 15);
    // The order matters beyond streaming: tab painting indexes its offset tables by
    // int(TabPosition()), with top 0, bottom 1, left 2 and right 3.
    static const TTypeInfo* tabPosition =
        MakeEnumTypeInfo("TTabPosition", {"tpTop", "tpBottom", "tpLeft", "tpRight"}, "ComCtrls");
    static const TClassInfo* info =
        TClassInfoBuilder<T>("TAdvPageControl", TControl::ClassInfo(), "AdvPageControl")
            .Property(
                "ActivePage", TAdvTabSheet::ClassInfo()->TypeInfo(),
                [](T& C) { return Object(C.ActivePage()); },
                [](T& C, const TPropValue& V) {
                    // An object that is not a TAdvTabSheet becomes null here, so the setter has to
                    // cope with null as well as with a real sheet.
                    C.SetActivePage(dynamic_cast<TAdvTabSheet*>(std::get<TObject*>(V)));
                })
            .Property(
                "ActiveFont", TFont::ClassInfo()->TypeInfo(), [](T& C) { return Object(C.ActiveFont()); },
                nullptr)
            .Property("ActiveColor", TypeInfoColor(), &T::ActiveColor, &T::SetActiveColor)
            .Property("ActiveColorTo", TypeInfoColor(), &T::ActiveColorTo, &T::SetActiveColorTo)
            .Property("DefaultTextColor", TypeInfoColor(), &T::DefaultTextColor, &T::SetDefaultTextColor)
            .Property("DefaultTabColor", TypeInfoColor(), &T::DefaultTabColor, &T::SetDefaultTabColor)
            .Property("DefaultTabColorTo", TypeInfoColor(), &T::DefaultTabColorTo, &T::SetDefaultTabColorTo)
            .Property("TabBorder3D", TypeInfoBoolean(), &T::TabBorder3D, &T::SetTabBorder3D)
            .Property("TabBorderColor", TypeInfoColor(), &T::TabBorderColor, &T::SetTabBorderColor)
            .Property("TabSheet3D", TypeInfoBoolean(), &T::TabSheet3D, &T::SetTabSheet3D)
            .Property("TabSheetBorderColor", TypeInfoColor(), &T::TabSheetBorderColor,
                      &T::SetTabSheetBorderColor)
            .Property("TabHoverColor", TypeInfoColor(), &T::TabHoverColor, &T::SetTabHoverColor)
            .Property("TabHoverColorTo", TypeInfoColor(), &T::TabHoverColorTo, &T::SetTabHoverColorTo)
            .Property("TabHoverBorder", TypeInfoColor(), &T::TabHoverBorder, &T::SetTabHoverBorder)
            .Property("TabBackGroundColor", TypeInfoColor(), &T::TabBackGroundColor,
                      &T::SetTabBackGroundColor)
            .Property(
                "TabMargin", TTabMargin::ClassInfo()->TypeInfo(), [](T& C) { return Object(C.TabMargin()); },
                nullptr)
            .Property("TabOverlap", overlap, &T::TabOverlap, &T::SetTabOverlap)
            .Property("TabSplitLine", TypeInfoBoolean(), &T::TabSplitLine, &T::SetTabSplitLine)
            .Property("RoundEdges", TypeInfoBoolean(), &T::RoundEdges, &T::SetRoundEdges)
            .Property("TabStyle", tabStyle, &T::TabStyle, &T::SetTabStyle)
            .Property("LowerActive", TypeInfoInteger(), &T::LowerActive, &T::SetLowerActive)
            .Property("ShowFocus", TypeInfoBoolean(), &T::ShowFocus, &T::SetShowFocus)
            .Property("FreeOnClose", TypeInfoBoolean(), &T::FreeOnClose, &T::SetFreeOnClose)
            .Property(
                "Images", TComponentClassInfo()->TypeInfo(), [](T& C) { return Object(C.Images()); },
                [](T& C, const TPropValue& V) {
                    // The property is typed as a plain component, so the narrowing happens here: a
                    // component that is not a TCustomImageList reaches SetImages as null.
                    C.SetImages(dynamic_cast<TCustomImageList*>(std::get<TObject*>(V)));
                })
            .Property("TabPosition", tabPosition, &T::TabPosition, &T::SetTabPosition)
            .Property("Version", TypeInfoAnsiString(), &T::Version, &T::SetVersion)
            .Property("HotTrack", TypeInfoBoolean(), &T::HotTrack, &T::SetHotTrack)
            .Property("MultiLine", TypeInfoBoolean(), &T::MultiLine, &T::SetMultiLine)
            .Property("RaggedRight", TypeInfoBoolean(), &T::RaggedRight, &T::SetRaggedRight)
            .Property("ScrollOpposite", TypeInfoBoolean(), &T::ScrollOpposite, &T::SetScrollOpposite)
            .Property("TabHeight", TypeInfoInteger(), &T::TabHeight, &T::SetTabHeight)
            .Property("TabWidth", TypeInfoInteger(), &T::TabWidth, &T::SetTabWidth)
            .Property("TabOrder", TypeInfoInteger(), &T::TabOrder, &T::SetTabOrder)
            .Property("TabStop", TypeInfoBoolean(), &T::TabStop, &T::SetTabStop)
            .Property("DockSite", TypeInfoBoolean(), &T::DockSite, &T::SetDockSite)
            .Register();
    return info;
}

// A sheet whose parent in the reader is not a TAdvPageControl keeps the values it read and joins
// nothing here.
void TAdvTabSheet::ReadState(TReader& Reader) {
    TCustomControl::ReadState(Reader);
    // Joined once its own values are read, so that the control's defaults
    // reach only the colours the sheet left unset.
    if (auto* control = dynamic_cast<TAdvPageControl*>(Reader.Parent())) SetPageControl(control);
}

void TAdvPageControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    (void)Root;
    // Walks a copy of the page list, so a Proc that adds, removes or moves pages cannot invalidate
    // the loop. The copy holds plain pointers, so Proc must not free a page still to be visited.
    for (TAdvTabSheet* page : std::vector<TAdvTabSheet*>(FPages))
        Proc(page);
}

// Order is used directly as the page index, so 0 makes the sheet the first page. Children that are
// not sheets, and sheets that belong to another control or have not joined yet, are left alone.
void TAdvPageControl::SetChildOrder(TComponent* Child, int Order) {
    if (auto* page = dynamic_cast<TAdvTabSheet*>(Child); page && page->FPageControl == this)
        page->SetPageIndex(Order);
}
