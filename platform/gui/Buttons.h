// The speed button: a flat button that shows a glyph with its caption
// beside it, takes no focus, and takes its glyph from a linked action's
// image list when it has none of its own.
#pragma once

#include <memory>

#include "platform/gui/Controls.h"

class TSpeedButton : public TWinControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    void Dispatch(TMessage& Message) override;
    // The focus stays where it was when the button is clicked.
    bool CanFocus() const override { return false; }
    // Besides caption, hint and state, a linked action gives its image as
    // the glyph, when the button has none and the action's list has it.
    void ActionChange(TObject* Sender, bool CheckDefaults) override;

    // The picture left of the caption; pixels of its transparent colour
    // (the bottom-left pixel unless it fixes one) are not drawn. Empty: no
    // picture.
    TBitmap* Glyph() const { return FGlyph.get(); }
    // Copies Value; nullptr clears the glyph.
    void SetGlyph(TBitmap* Value);
    // Flat: no frame until the mouse is over it.
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);

protected:
    QWidget* CreateWidget() override;
    void WidgetCreated() override;

private:
    // The widget shows the glyph, caption and state again.
    void UpdateLook();
    std::unique_ptr<TBitmap> FGlyph;
    bool FFlat = false;
};
