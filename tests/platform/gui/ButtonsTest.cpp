// The speed button: the glyph a linked action's image list gives it, with
// the list's mask left transparent, its caption beside it or none, the
// action's hint and state, and a click that runs the action.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include "platform/gui/ActnList.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Hints.h"
#include "platform/gui/ImgList.h"
#include "platform/testing/ManualTimers.h"
#include "support/QtWaits.h"

namespace {
// A 16 x 16 image of Color with a clear corner of MaskColor.
void AddSquare(TImageList& List, TColor Color) {
    TBitmap image(16, 16);
    image.Canvas()->Brush()->SetColor(Color);
    // The whole square is filled first and the 4 x 4 corner painted over it. Pixel (1, 1)
    // therefore tests the mask and (10, 10) the colour, which must differ from the mask colour for
    // this to work.
    image.Canvas()->FillRect(TRect(0, 0, 16, 16));
    image.Canvas()->Brush()->SetColor(clFuchsia);
    image.Canvas()->FillRect(TRect(0, 0, 4, 4));
    List.AddMasked(&image, clFuchsia);
}

QToolButton* SpeedWidget(TSpeedButton* Button) {
    // An unchecked cast that depends on a speed button's widget being a QToolButton; another kind
    // of control must not be passed.
    return static_cast<QToolButton*>(Button->Widget());
}
} // namespace

TEST(SpeedButtonTest, TakesItsActionsGlyphCaptionHintAndState) {
    TForm form(nullptr);
    auto* images = new TImageList(&form);
    // The order of adding gives the image indices used in the table: red is 0 and blue is 1. Index
    // 5 lies past the end and -1 selects nothing, so both cases leave the button without a glyph.
    AddSquare(*images, clRed);
    AddSquare(*images, clBlue);
    auto* list = new TActionList(&form);
    list->SetImages(images);
    struct TCase {
        const char* Caption;
        int ImageIndex;
        TColor Shown; // clNone: no glyph
        Qt::ToolButtonStyle Style;
    } cases[] = {
        {"Сохранить...", 1, clBlue, Qt::ToolButtonTextBesideIcon},
        {"", 0, clRed, Qt::ToolButtonIconOnly},
        {"Печать...", 5, clNone, Qt::ToolButtonTextOnly}, // beyond the list
        {"Закрыть", -1, clNone, Qt::ToolButtonTextOnly},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        auto* action = new TAction(&form);
        action->SetActionList(list);
        action->SetCaption(Utf8ToAnsi(c.Caption));
        action->SetHint("Подсказка"_cp);
        action->SetImageIndex(c.ImageIndex);
        int runs = 0;
        action->OnExecute = [&](TObject*) { ++runs; };
        auto* button = new TSpeedButton(&form);
        button->SetParent(&form);
        button->SetAction(action);
        EXPECT_EQ(button->Caption(), Utf8ToAnsi(c.Caption));
        EXPECT_EQ(button->Hint(), "Подсказка"_cp);
        EXPECT_FALSE(button->CanFocus());
        QToolButton* widget = SpeedWidget(button);
        // The style follows from what there is to show: glyph and caption side by side, the glyph
        // alone when the caption is empty, and the text alone when there is no glyph.
        EXPECT_EQ(widget->toolButtonStyle(), c.Style);
        if (c.Shown == clNone) {
            EXPECT_TRUE(button->Glyph()->Empty());
            EXPECT_TRUE(widget->icon().isNull());
        } else {
            ASSERT_FALSE(button->Glyph()->Empty());
            EXPECT_EQ(button->Glyph()->Pixel(10, 10), c.Shown);
            const QImage icon = widget->icon().pixmap(16, 16).toImage();
            EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0) << "the list's mask is transparent";
            // TColor keeps red in the lowest byte and blue in the highest of three. For clBlue,
            // 0xFF0000, the parts are 0, 0 and 0xFF, which makes QColor(0, 0, 255).
            EXPECT_EQ(QColor(icon.pixel(10, 10)),
                      QColor(c.Shown & 0xFF, (c.Shown >> 8) & 0xFF, c.Shown >> 16));
        }
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(3, 3));
        QApplication::processEvents();
        EXPECT_EQ(runs, 1);
        // Only the action is disabled, and the widget must follow through the link. The second
        // click then leaves the count at 1.
        action->SetEnabled(false);
        EXPECT_FALSE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(3, 3));
        QApplication::processEvents();
        EXPECT_EQ(runs, 1);
        // The action lives on with the form while runs ends with this pass of the loop, so the
        // handler that refers to it is removed first.
        action->OnExecute = nullptr;
    }
}

// A glyph of its own stays when an action comes; clearing it leaves the
// caption alone.
TEST(SpeedButtonTest, AGlyphOfItsOwnIsKept) {
    TForm form(nullptr);
    auto* images = new TImageList(&form);
    AddSquare(*images, clRed);
    auto* list = new TActionList(&form);
    list->SetImages(images);
    auto* action = new TAction(&form);
    action->SetActionList(list);
    action->SetCaption("Go");
    action->SetImageIndex(0);
    auto* button = new TSpeedButton(&form);
    button->SetParent(&form);
    // At 8 x 8 in lime it differs from the list's 16 x 16 red image in both size and colour, so
    // the checks can tell which one the button holds.
    TBitmap own(8, 8);
    own.Canvas()->Brush()->SetColor(clLime);
    own.Canvas()->FillRect(TRect(0, 0, 8, 8));
    // The glyph has to be set before the action is linked; the test is about what linking does to
    // a glyph already there.
    button->SetGlyph(&own);
    button->SetAction(action);
    EXPECT_EQ(button->Glyph()->Width(), 8);
    EXPECT_EQ(button->Glyph()->Pixel(4, 4), clLime);
    // Clearing does not bring in the action's image, although its index 0 is valid: the button
    // ends up with its caption only.
    button->SetGlyph(nullptr);
    EXPECT_TRUE(button->Glyph()->Empty());
    EXPECT_EQ(SpeedWidget(button)->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

// The mouse resting on a speed button with its glyph alone shows the
// action's hint, the short part before "|".
TEST(SpeedButtonTest, TheMouseRestingOnItShowsItsActionsHint) {
    // Declared first, so the manual clock is in place before the form and its controls are made,
    // and it is destroyed after them.
    TManualTimers clock;
    Application->SetActive(true);
    TForm form(nullptr);
    form.SetBounds(40, 40, 200, 80);
    auto* images = new TImageList(&form);
    AddSquare(*images, clGreen);
    auto* list = new TActionList(&form);
    list->SetImages(images);
    auto* action = new TAction(&form);
    action->SetActionList(list);
    action->SetHint("Удалить результаты тестирования|Long"_cp);
    action->SetImageIndex(0);
    action->OnExecute = [](TObject*) {};
    auto* button = new TSpeedButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 10, 25, 25);
    button->SetShowHint(true);
    button->SetAction(action);
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    // The mouse first rests on bare form, outside the button's area of 10 to 35, so that the next
    // move really enters the button.
    QTest::mouseMove(form.Widget(), QPoint(150, 60));
    QApplication::processEvents();
    QTest::mouseMove(button->Widget(), QPoint(8, 8));
    QApplication::processEvents();
    // Moving the clock on by exactly the hint pause makes the hint due without any real waiting.
    clock.Advance(Application->HintPause());
    THintWindow* hint = Application->HintWindow();
    ASSERT_TRUE(hint && hint->Showing());
    EXPECT_EQ(hint->Caption(), "Удалить результаты тестирования"_cp);
    // The application object outlives this test, so the hint is taken down while the form and
    // clock still exist.
    Application->CancelHint();
    form.Hide();
}
