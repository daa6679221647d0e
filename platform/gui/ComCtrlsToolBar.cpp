// The tool bar and its buttons on Qt tool buttons: images from the bar's
// image list, captions, separators, check buttons, the layout in a row,
// and what a linked action gives a button.
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>
#include <atomic>

#include "platform/canvas/QtCanvas.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/QtSupport_p.h"
#include "platform/gui/StdCtrls_p.h"

namespace {
// Shows a bar's buttons as Qt tool buttons and lays them out from left to right. A button's look
// is derived in UpdateLook from its own fields and the bar's images, caption and flat settings;
// Rearrange then derives the bounds from the same values, so a change of image, caption or style
// runs the first and then the second. The bar's FButtons list is the shared state: a button enters
// and leaves it in SetParent, and its order is the order of the row. Clicks travel the other way,
// from the Qt widget into Click.
constexpr int DefaultToolBarHeight = 29;
constexpr int DefaultToolBarWidth = 150;
constexpr int SeparatorWidth = 8;
// Room around a button's image and caption.
constexpr int ButtonPadding = 4;
constexpr int ImageTextGap = 4;

bool IsSeparator(TToolButtonStyle Style) {
    return Style == TToolButtonStyle::tbsSeparator || Style == TToolButtonStyle::tbsDivider;
}

// A tool button, or a separator that draws the tool bar's line.
class TQtToolButton : public QToolButton {
public:
    // Set by UpdateLook from the button's style, so one widget can turn from button to separator
    // and back without being made again.
    bool Separator = false;

protected:
    void paintEvent(QPaintEvent* Event) override {
        if (!Separator) {
            QToolButton::paintEvent(Event);
            return;
        }
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        // The flag tells the style that the bar runs horizontally, which makes it draw an upright
        // line; initFrom does not set it.
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
    }
};

std::atomic<uint64_t> IconCount{0};

// Image Index of the list, its transparent pixels transparent.
QPixmap ImagePixmap(TCustomImageList* Images, int Index) {
    IconCount.fetch_add(1, std::memory_order_relaxed);
    QImage image(Images->Width(), Images->Height(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels: without the fill, those the image list leaves alone
    // would show as noise.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted below; the canvas goes
        // first, while its painter still lives.
        QPainter painter(&image);
        TQtCanvas canvas(&painter);
        Images->Draw(&canvas, 0, 0, Index);
    }
    return QPixmap::fromImage(image);
}
} // namespace

// TToolButton

TToolButton::TToolButton(TComponent* AOwner) : TWinControl(AOwner) {
    // With the flag set, TControl::DoMouse would call Click at the release too, besides the
    // clicked signal connected in CreateWidget.
    FControlStyle &= ~csClickEvents; // the widget reports clicks
    SetBounds(0, 0, 23, 22);
}

// The bar forgets the button here: the base class's destructor no longer
// reaches this class's SetParent.
TToolButton::~TToolButton() {
    SetParent(nullptr);
}

TToolBar* TToolButton::ToolBar() const {
    return dynamic_cast<TToolBar*>(Parent());
}

// The old bar closes its gap before the button moves; the new one lists it only after the base has
// set the parent, because UpdateLook finds the bar through Parent(). A button joins at the end of
// the row, whatever its Left was.
void TToolButton::SetParent(TWinControl* AParent) {
    if (AParent == Parent()) return;
    if (TToolBar* old = ToolBar()) {
        auto& list = old->FButtons;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        old->Rearrange();
    }
    TWinControl::SetParent(AParent);
    if (TToolBar* bar = ToolBar()) {
        bar->FButtons.push_back(this);
        UpdateLook();
        bar->Rearrange();
    }
}

QWidget* TToolButton::CreateWidget() {
    auto* button = new TQtToolButton();
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QToolButton::clicked, [this, button] {
        CallAtEventBoundary(this, [&] {
            // Qt has toggled a checkable button before it emits clicked, so the state is copied
            // first and a handler run by Click sees the new FDown.
            if (FStyle == TToolButtonStyle::tbsCheck) FDown = button->isChecked();
            Click();
        });
    });
    return button;
}

// Fields set before the widget existed had nothing to act on; they are carried over here.
void TToolButton::WidgetCreated() {
    UpdateLook();
}

void TToolButton::UpdateLook() {
    if (!HandleAllocated()) return;
    auto* button = static_cast<TQtToolButton*>(Widget());
    button->Separator = IsSeparator(FStyle);
    button->setEnabled(Enabled() && !button->Separator);
    button->update();
    TToolBar* bar = ToolBar();
    TCustomImageList* images = bar ? bar->Images() : nullptr;
    // An index outside the list shows no image: -1, or 4 in a list of four.
    bool hasImage = images && FImageIndex >= 0 && FImageIndex < images->Count();
    bool caption = bar && bar->ShowCaptions() && FShowCaption && !Caption().empty();
    button->setText(QtCaption(Caption()));
    // setText makes a shortcut of the letter after an &, so the clearing must come after it;
    // otherwise Qt would act on the accelerator itself.
    button->setShortcut(QKeySequence());
    button->setIcon(hasImage ? QIcon(ImagePixmap(images, FImageIndex)) : QIcon());
    if (hasImage) button->setIconSize(QSize(images->Width(), images->Height()));
    button->setToolButtonStyle(!caption      ? Qt::ToolButtonIconOnly
                               : !hasImage   ? Qt::ToolButtonTextOnly
                               : bar->List() ? Qt::ToolButtonTextBesideIcon
                                             : Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(!bar || bar->Flat());
    button->setCheckable(FStyle == TToolButtonStyle::tbsCheck);
    // setChecked does nothing on a button that is not checkable, so setCheckable goes first. It
    // emits toggled, not clicked, so no Click follows.
    button->setChecked(FDown);
}

void TToolButton::Dispatch(TMessage& Message) {
    TWinControl::Dispatch(Message);
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
        UpdateLook();
        if (TToolBar* bar = ToolBar()) bar->Rearrange();
        break;
    default:
        break;
    }
}

void TToolButton::ActionChange(TObject* Sender, bool CheckDefaults) {
    TWinControl::ActionChange(Sender, CheckDefaults);
    if (auto* action = dynamic_cast<TCustomAction*>(Sender)) SetImageIndex(action->ImageIndex());
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    UpdateLook();
    if (TToolBar* bar = ToolBar()) bar->Rearrange();
}

void TToolButton::SetImageIndex(int Value) {
    // Worth the test, since UpdateLook draws a new icon each time it runs with an image.
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    UpdateLook();
    if (TToolBar* bar = ToolBar()) bar->Rearrange();
}

void TToolButton::SetShowCaption(bool Value) {
    FShowCaption = Value;
    UpdateLook();
    if (TToolBar* bar = ToolBar()) bar->Rearrange();
}

// Being down changes no size, so the row is not laid out again.
void TToolButton::SetDown(bool Value) {
    FDown = Value;
    UpdateLook();
}

// TToolBar

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle |= csAcceptsControls;
    SetColor(clBtnFace);
    SetBounds(0, 0, DefaultToolBarWidth, DefaultToolBarHeight);
    SetAlign(TAlign::alTop);
}

TToolBar::~TToolBar() {
    // The buttons are children: freed after this, they must not come back.
    FButtons.clear();
}

// The free notification moves along with the pointer; through it Notification clears FImages when
// the list is freed before the bar.
void TToolBar::SetImages(TCustomImageList* Value) {
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    RelookButtons();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FImages) {
        FImages = nullptr;
        RelookButtons();
    }
}

void TToolBar::SetShowCaptions(bool Value) {
    FShowCaptions = Value;
    RelookButtons();
}

void TToolBar::SetList(bool Value) {
    FList = Value;
    RelookButtons();
}

void TToolBar::SetFlat(bool Value) {
    FFlat = Value;
    RelookButtons();
}

void TToolBar::SetButtonWidth(int Value) {
    FButtonWidth = std::max(1, Value);
    Rearrange();
}

void TToolBar::SetButtonHeight(int Value) {
    FButtonHeight = std::max(1, Value);
    Rearrange();
}

uint64_t TToolBar::IconsMade() {
    return IconCount.load(std::memory_order_relaxed);
}

// What the bar gives every button's look changed: each shows it again.
void TToolBar::RelookButtons() {
    for (TToolButton* b : FButtons)
        b->UpdateLook();
    Rearrange();
}

// Places the visible buttons from x = 0 without wrapping: a row longer than the bar runs on past
// its right edge, and a hidden button takes no room.
void TToolBar::Rearrange() {
    // Text is measured on a bitmap's canvas, so the layout works before the bar or its buttons
    // have widgets.
    TBitmap scratch(1, 1);
    TCanvas* canvas = scratch.Canvas();
    canvas->Font()->Assign(Font());
    int imageWidth = FImages ? FImages->Width() : 0, imageHeight = FImages ? FImages->Height() : 0;
    int textHeight = canvas->TextHeight("0");
    int x = 0;
    for (TToolButton* b : FButtons) {
        if (!b->Visible()) continue;
        int width = FButtonWidth, height = FButtonHeight;
        if (IsSeparator(b->Style())) {
            width = SeparatorWidth;
        } else if (FShowCaptions && b->ShowCaption() && !b->Caption().empty()) {
            int text = canvas->TextWidth(StripHotkey(b->Caption()));
            bool image = FImages && b->ImageIndex() >= 0;
            if (FList) {
                // With an image 16 wide and a text of 30 this gives 4 + (16 + 4) + 30 + 4 = 58;
                // FButtonWidth plays no part here.
                width = ButtonPadding + (image ? imageWidth + ImageTextGap : 0) + text + ButtonPadding;
            } else {
                // The button sizes are lower bounds here: at FButtonWidth 23, a text of 40 over an
                // image 16 wide gives max(23, 40 + 8) = 48.
                width = std::max(FButtonWidth, std::max(text, imageWidth) + 2 * ButtonPadding);
                height = std::max(FButtonHeight, imageHeight + textHeight + 2 * ButtonPadding);
            }
        }
        b->SetBounds(x, 0, width, height);
        x += width;
    }
}

void TToolBar::Dispatch(TMessage& Message) {
    TWinControl::Dispatch(Message);
    // The captions are measured in the bar's font, so a new one changes the row though no button
    // changed.
    if (Message.Msg == CM_FONTCHANGED) RelookButtons();
}
