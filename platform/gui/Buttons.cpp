// The speed button on a Qt tool button: its glyph with the transparent
// colour left out, the caption beside it, and the glyph a linked action's
// image list gives.
#include "platform/gui/Buttons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <utility>
#include <vector>

#include "platform/canvas/QtCanvas.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/QtSupport_p.h"
#include "platform/gui/StdCtrls_p.h"

namespace {
constexpr int SpeedButtonWidth = 23;
constexpr int SpeedButtonHeight = 22;
// The glyph's pixels that an image list's mask leaves out; no drawn glyph
// uses it.
constexpr TColor SpeedGlyphKey = clFuchsia;

QPixmap SpeedGlyphPixmap(TBitmap* Glyph) {
    QImage image(Glyph->Width(), Glyph->Height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        TQtCanvas canvas(&painter);
        const TRect all{0, 0, Glyph->Width(), Glyph->Height()};
        canvas.DrawBitmapPart(all, Glyph, all, Glyph->TransparentColor());
    }
    // One pixmap for one picture, whichever button and window shows it: Qt
    // keeps what it derives from a pixmap (the greyed glyph) under the
    // pixmap's key for good, so a new pixmap for every window would add its
    // derived pictures each time a window opens.
    static std::vector<std::pair<QImage, QPixmap>> shown;
    for (const auto& [known, pixmap] : shown)
        if (known == image) return pixmap;
    constexpr std::size_t kGlyphsKept = 256;
    if (shown.size() >= kGlyphsKept) shown.erase(shown.begin());
    shown.emplace_back(image, QPixmap::fromImage(image));
    return shown.back().second;
}
} // namespace

TSpeedButton::TSpeedButton(TComponent* AOwner) : TWinControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    FControlStyle &= ~csClickEvents; // the widget reports clicks
    SetTabStop(false);
    SetBounds(0, 0, SpeedButtonWidth, SpeedButtonHeight);
}

TSpeedButton::~TSpeedButton() = default;

QWidget* TSpeedButton::CreateWidget() {
    auto* button = new QToolButton();
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QToolButton::clicked,
                     [this] { CallAtEventBoundary(this, [this] { Click(); }); });
    return button;
}

void TSpeedButton::WidgetCreated() {
    UpdateLook();
}

void TSpeedButton::UpdateLook() {
    if (!HandleAllocated()) return;
    auto* button = static_cast<QToolButton*>(Widget());
    const bool picture = !FGlyph->Empty();
    button->setText(QtCaption(Caption()));
    button->setShortcut(QKeySequence());
    // Qt greys the icon of a disabled button itself.
    button->setIcon(picture ? QIcon(SpeedGlyphPixmap(FGlyph.get())) : QIcon());
    if (picture) button->setIconSize(QSize(FGlyph->Width(), FGlyph->Height()));
    button->setToolButtonStyle(!picture            ? Qt::ToolButtonTextOnly
                               : Caption().empty() ? Qt::ToolButtonIconOnly
                                                   : Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(FFlat);
    button->setEnabled(Enabled());
    button->update();
}

void TSpeedButton::SetGlyph(TBitmap* Value) {
    if (Value)
        FGlyph->Assign(Value);
    else
        FGlyph = std::make_unique<TBitmap>();
    UpdateLook();
}

void TSpeedButton::SetFlat(bool Value) {
    FFlat = Value;
    UpdateLook();
}

void TSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults) {
    TWinControl::ActionChange(Sender, CheckDefaults);
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action || !FGlyph->Empty()) return;
    TActionList* list = action->ActionList();
    TCustomImageList* images = list ? list->Images() : nullptr;
    const int index = action->ImageIndex();
    if (!images || index < 0 || index >= images->Count()) return;
    TBitmap glyph(images->Width(), images->Height());
    glyph.Canvas()->Brush()->SetColor(SpeedGlyphKey);
    glyph.Canvas()->FillRect(TRect{0, 0, glyph.Width(), glyph.Height()});
    images->Draw(glyph.Canvas(), 0, 0, index);
    glyph.TransparentMode = TTransparentMode::tmFixed;
    glyph.TransparentColorValue = SpeedGlyphKey;
    glyph.Transparent = true;
    SetGlyph(&glyph);
}

void TSpeedButton::Dispatch(TMessage& Message) {
    TWinControl::Dispatch(Message);
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
        UpdateLook();
        break;
    default:
        break;
    }
}
