// The smart popup's properties and its button: repaints when the look
// changes, hover colours, the click that tells the application and opens the
// menu of a drop-down below the button.
#include "richtext/engine/view/RVSmartPopup.h"

#include "platform/gui/ImgList.h"
#include "richtext/engine/view/ZoroZudo.h"

// ---------------------------------------------------------------- properties

void TRVSmartPopupProperties::Assign(TPersistent* Source) {
    // A null source and one of another class both fail the cast and are left to the base class.
    auto* other = dynamic_cast<TRVSmartPopupProperties*>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // List, hint and menu go through their setters, which register this object's own viewer for
    // the free notification and update a shown button. The other fields are copied raw and share
    // the repaint at the end. Control and Button keep their values.
    SetImageList(other->FImageList);
    FImageIndex = other->FImageIndex;
    FColor = other->FColor;
    FHoverColor = other->FHoverColor;
    FLineColor = other->FLineColor;
    FHoverLineColor = other->FHoverLineColor;
    ShortCut = other->ShortCut;
    ButtonType = other->ButtonType;
    SetHint(other->FHint);
    SetMenu(other->FMenu);
    Position = other->Position;
    Repaint();
}

void TRVSmartPopupProperties::Repaint() {
    // Button is set only while a button is linked; before that a setter just stores its value.
    if (Button) Button->Invalidate();
}

void TRVSmartPopupProperties::SetImageIndex(int Value) {
    FImageIndex = Value;
    Repaint();
}

// The viewer hears when the image list or the menu goes, and forgets it.
void TRVSmartPopupProperties::SetImageList(TCustomImageList* Value) {
    FImageList = Value;
    // The notification comes back through the viewer's Notification, which calls this setter with
    // null. Control must be set before the list for that to happen.
    if (Value && Control) Value->FreeNotification(Control);
    Repaint();
}

void TRVSmartPopupProperties::SetMenu(TPopupMenu* Value) {
    // No repaint is needed: Paint never reads the menu, and Click looks it up afresh.
    FMenu = Value;
    if (Value && Control) Value->FreeNotification(Control);
}

void TRVSmartPopupProperties::SetColor(TColor Value) {
    FColor = Value;
    Repaint();
}

void TRVSmartPopupProperties::SetHoverColor(TColor Value) {
    FHoverColor = Value;
    Repaint();
}

void TRVSmartPopupProperties::SetLineColor(TColor Value) {
    FLineColor = Value;
    Repaint();
}

void TRVSmartPopupProperties::SetHoverLineColor(TColor Value) {
    FHoverLineColor = Value;
    Repaint();
}

void TRVSmartPopupProperties::SetHint(const AnsiString& Value) {
    FHint = Value;
    // The button took its hint when it was made, so a later change has to be handed on.
    if (Button) Button->SetHint(Value);
}

// ---------------------------------------------------------------- the button

namespace {

// Room around the image, and the width of a drop-down's arrow.
constexpr int SmartPopupPadding = 2;
// The constructor widens the button by this much and Paint places the arrow with it.
constexpr int SmartPopupArrowWidth = 8;
constexpr int SmartPopupDefaultImage = 16;

} // namespace

TRVSmartPopupButton::TRVSmartPopupButton(TCustomZoroZudo& Viewer, TRVSmartPopupProperties& Properties)
    : TCustomControl(&Viewer), FViewer(Viewer), FProperties(&Properties) {
    const TCustomImageList* images = Properties.ImageList();
    // With no image list, a drop-down is 16 + 2 * 2 + 8 = 28 wide and 20 high.
    const int w = (images ? images->Width() : SmartPopupDefaultImage) + 2 * SmartPopupPadding +
                  (Properties.ButtonType == rvsptDropDown ? SmartPopupArrowWidth : 0);
    const int h = (images ? images->Height() : SmartPopupDefaultImage) + 2 * SmartPopupPadding;
    SetBounds(0, 0, w, h);
    SetHint(Properties.Hint());
    SetShowHint(true);
    Properties.Button = this;
}

TRVSmartPopupButton::~TRVSmartPopupButton() {
    // The link is cleared only while it still points here, as a newer button may have taken it
    // over.
    if (FProperties && FProperties->Button == this) FProperties->Button = nullptr;
}

void TRVSmartPopupButton::Release() {
    // Outside a click the object goes at once, so the caller must not touch it afterwards.
    if (!FClicking) {
        delete this;
        return;
    }
    // Click is still running on this object, so it is only unlinked and hidden now. Clearing the
    // link also keeps ClearDocument from releasing it twice.
    if (FProperties && FProperties->Button == this) FProperties->Button = nullptr;
    FProperties = nullptr;
    SetVisible(false);
    FreeAfterEvent(this);
}

void TRVSmartPopupButton::Dispatch(TMessage& Message) {
    if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
        FHovered = Message.Msg == CM_MOUSEENTER;
        Invalidate();
    }
    TCustomControl::Dispatch(Message);
}

void TRVSmartPopupButton::Click() {
    // A second click while a handler or the menu is still running is ignored, and so is one after
    // Release.
    if (FClicking || !FProperties) return;
    FClicking = true;
    TCustomControl::Click();
    if (FViewer.OnSmartPopupClick) FViewer.OnSmartPopupClick(&FViewer, this);
    // Read again because a handler may have released the button. A menu found here also proves
    // that FProperties is set for the next test.
    TPopupMenu* menu = FProperties ? FProperties->Menu() : nullptr;
    if (menu && FProperties->ButtonType == rvsptDropDown) {
        const TPoint at = ClientToScreen(TPoint{0, Height()});
        menu->SetPopupComponent(&FViewer);
        menu->Popup(at.X, at.Y);
    }
    // The object still exists here, since Release puts off the deletion while FClicking is true.
    FClicking = false;
}

void TRVSmartPopupButton::Paint() {
    if (!FProperties) return;
    TCanvas& canvas = *Canvas();
    const TRect r{0, 0, Width(), Height()};
    canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas.Brush()->SetColor(FHovered ? FProperties->HoverColor() : FProperties->Color());
    canvas.FillRect(r);
    // An index outside the list draws no image and leaves the plain background.
    if (const TCustomImageList* images = FProperties->ImageList();
        images && FProperties->ImageIndex() >= 0 && FProperties->ImageIndex() < images->Count())
        images->Draw(&canvas, SmartPopupPadding, SmartPopupPadding, FProperties->ImageIndex(), Enabled());
    const TColor line = FHovered ? FProperties->HoverLineColor() : FProperties->LineColor();
    if (FProperties->ButtonType == rvsptDropDown) {
        // A small arrow pointing down, centred in its strip.
        const int x = r.Right - SmartPopupArrowWidth / 2 - 3, y = r.Bottom / 2 - 1;
        canvas.Pen()->SetColor(line);
        // For a button of 28 by 20, x is 21 and y is 9. LineTo leaves out its end point, so the
        // rows are 5, 3 and 1 pixels wide, centred on 23.
        for (int k = 0; k < 3; ++k) {
            canvas.MoveTo(x + k, y + k);
            canvas.LineTo(x + 5 - k, y + k);
        }
    }
    // FrameRect draws with the brush, not the pen, so the brush takes the line colour. The frame
    // comes last and lies over the rest.
    canvas.Brush()->SetColor(line);
    canvas.FrameRect(r);
}
