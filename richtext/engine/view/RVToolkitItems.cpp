// The toolkit's image lists and controls as the engine's items reach them.
#include "richtext/engine/view/RVToolkitItems.h"

#include "platform/gui/ControlImage.h"
#include "platform/gui/ImgList.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/view/RVScroll.h"

namespace {

// Lets items that hold their list as a plain TComponent reach a TCustomImageList. Each call casts
// afresh, and null or a component of another class counts as an empty list: no images, size 0 by
// 0, nothing drawn.
class TToolkitImageLists : public TRVImageListAccess {
public:
    int Count(TComponent* List) const override {
        auto* list = dynamic_cast<TCustomImageList*>(List);
        return list ? list->Count() : 0;
    }
    TSize ImageSize(TComponent* List) const override {
        auto* list = dynamic_cast<TCustomImageList*>(List);
        return list ? TSize{list->Width(), list->Height()} : TSize{0, 0};
    }
    void Draw(TComponent* List, TCanvas& Canvas, int X, int Y, int Index, TColor Blend) override {
        if (auto* list = dynamic_cast<TCustomImageList*>(List))
            list->DrawBlended(&Canvas, X, Y, Index, Blend);
    }
};

// The same bridge for hosted controls. A component that is not a TControl has an empty rectangle,
// is not visible and has no parent, and requests to move, show or re-parent it are ignored.
class TToolkitControls : public TRVControlAccess {
public:
    TRect Bounds(TComponent* Control) const override {
        TControl* c = AsControl(Control);
        return c ? Rect(c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()) : TRect{};
    }
    void SetBounds(TComponent* Control, int Left, int Top, int Width, int Height) override {
        if (TControl* c = AsControl(Control)) c->SetBounds(Left, Top, Width, Height);
    }
    bool Visible(TComponent* Control) const override {
        TControl* c = AsControl(Control);
        return c && c->Visible();
    }
    void SetVisible(TComponent* Control, bool Value) override {
        if (TControl* c = AsControl(Control)) c->SetVisible(Value);
    }
    bool HasParent(TComponent* Control) const override {
        TControl* c = AsControl(Control);
        return c && c->Parent();
    }
    void SetParent(TComponent* Control, TObject* Parent) override {
        // A Parent that is null or not a TWinControl is passed on as null, which takes the control
        // out of its window.
        if (TControl* c = AsControl(Control)) c->SetParent(dynamic_cast<TWinControl*>(Parent));
    }
    bool HasChildren(TObject* Parent) const override {
        auto* p = dynamic_cast<TWinControl*>(Parent);
        return p && p->ControlCount() > 0;
    }
    void MoveToTag(TComponent* Control) override {
        TControl* c = AsControl(Control);
        if (c) TRVScroller::SetControlTopFromTag(*c);
    }
    bool Focusable(TComponent* Control) const override {
        auto* w = dynamic_cast<TWinControl*>(Control);
        // Only a windowed control can take the focus, and here it must be a tab stop as well.
        return w && w->TabStop() && w->CanFocus();
    }
    void SetFocus(TComponent* Control) override {
        if (auto* w = dynamic_cast<TWinControl*>(Control)) w->SetFocus();
    }
    std::unique_ptr<TBitmap> Picture(TComponent* Control) override {
        return GetControlImage(AsControl(Control));
    }

private:
    static TControl* AsControl(TComponent* Control) { return dynamic_cast<TControl*>(Control); }
};

} // namespace

void RVInstallToolkitItems() {
    RegisterControlClasses();
    // Function statics live until the program ends, so the global pointers below stay valid after
    // this call. A second call stores the same two addresses again.
    static TToolkitImageLists lists;
    static TToolkitControls controls;
    RVImageLists = &lists;
    RVControls = &controls;
}
