// Controls as components of a stream: their published bounds, the children
// a windowed control writes, the parent a control read back joins, and the
// standard controls a stream makes by name.
#include "platform/gui/ControlImage.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/ComponentStreams.h"

// Built and registered on the first call; later calls return the same pointer. Each property pairs
// a getter with a setter, so a bound read from a stream goes through the same setter as one set in
// code.
const TClassInfo* TControl::ClassInfo() {
    static const TClassInfo* info =
        TClassInfoBuilder<TControl>("TControl", TComponentClassInfo(), "Controls")
            .Property("Left", TypeInfoInteger(), &TControl::Left, &TControl::SetLeft)
            .Property("Top", TypeInfoInteger(), &TControl::Top, &TControl::SetTop)
            .Property("Width", TypeInfoInteger(), &TControl::Width, &TControl::SetWidth)
            .Property("Height", TypeInfoInteger(), &TControl::Height, &TControl::SetHeight)
            .Register();
    return info;
}

const TClassInfo* TSizeConstraints::ClassInfo() {
    using T = TSizeConstraints;
    static const TClassInfo* info =
        TClassInfoBuilder<T>("TSizeConstraints", TPersistentClassInfo(), "Controls")
            .Property("MaxHeight", TypeInfoInteger(), &T::MaxHeight, &T::SetMaxHeight, 0)
            .Property("MaxWidth", TypeInfoInteger(), &T::MaxWidth, &T::SetMaxWidth, 0)
            .Property("MinHeight", TypeInfoInteger(), &T::MinHeight, &T::SetMinHeight, 0)
            .Property("MinWidth", TypeInfoInteger(), &T::MinWidth, &T::SetMinWidth, 0)
            .Register();
    return info;
}

// Joins the parent before the inherited reading runs. A reader's parent that is not a windowed
// control is passed over, and the control keeps the parent it has.
void TControl::ReadState(TReader& Reader) {
    if (auto* parent = dynamic_cast<TWinControl*>(Reader.Parent())) SetParent(parent);
    TComponent::ReadState(Reader);
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    // Walks a copy, so Proc may change the list of children. A child owned by a component other
    // than Root is left out.
    for (TControl* control : std::vector<TControl*>(FControls))
        if (control->Owner() == Root) Proc(control);
}

// The static's initializer runs once, so repeated calls register nothing twice. Both classes name
// TControl's info as their ancestor and add only their own text property.
void RegisterControlClasses() {
    static const bool done = [] {
        TControl::ClassInfo();
        TClassInfoBuilder<TButton>("TButton", TControl::ClassInfo(), "StdCtrls")
            .Property("Caption", TypeInfoAnsiString(), &TButton::Caption, &TButton::SetCaption)
            .Register();
        TClassInfoBuilder<TEdit>("TEdit", TControl::ClassInfo(), "StdCtrls")
            .Property("Text", TypeInfoAnsiString(), &TEdit::Text, &TEdit::SetText)
            .Register();
        return true;
    }();
    (void)done;
}
