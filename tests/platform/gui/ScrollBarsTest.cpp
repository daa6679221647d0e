// Scroll bars: their ranges, pages and positions on the control alone, the
// bars on screen turning the user's actions into scroll messages, and the
// window's pixels moving with its content.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QImage>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

#include "platform/gui/Forms.h"
#include "platform/gui/ScrollBars.h"
#include "support/QtWaits.h"

namespace {
// Scrolls its vertical bar the way the platform's scrolling controls do:
// each code moves the position, which it sets on the bar itself.
class TScrolly : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Holds copies of the messages in order of arrival. The tests clear it right before the step
    // they judge, so that set-up traffic does not count.
    std::vector<TMessage> Seen;
    void WndProc(TMessage& Message) override {
        // Stored before the base class handles it, so a message sent while this one is being
        // handled lands after it, and the order in Seen is that of cause and effect.
        Seen.push_back(Message);
        TCustomControl::WndProc(Message);
    }
    // Keeps only the low word of WParam, which is the scroll code; a thumb message also carries a
    // position in the high word, and that would spoil a comparison with the plain codes.
    std::vector<int> Codes(unsigned Msg = WM_VSCROLL) const {
        std::vector<int> out;
        for (const TMessage& m : Seen)
            if (m.Msg == Msg) out.push_back(int(m.WParam & LowWordMask));
        return out;
    }
    TColor Paper = clRed;
    int PaintedRows = 0;

protected:
    // Works by read, change and write back: the position comes from GetScrollInfo, the code shifts
    // it, and SetScrollPos stores it. None of the cases checks the limits, as SetScrollPos brings
    // the result into range.
    void Dispatch(TMessage& Message) override {
        if (Message.Msg != WM_VSCROLL) {
            TCustomControl::Dispatch(Message);
            return;
        }
        TScrollInfo info;
        GetScrollInfo(this, SB_VERT, info);
        int pos = info.Pos;
        switch (int(Message.WParam & LowWordMask)) {
        case SB_LINEUP:
            --pos;
            break;
        case SB_LINEDOWN:
            ++pos;
            break;
        case SB_PAGEUP:
            pos -= int(info.Page);
            break;
        case SB_PAGEDOWN:
            pos += int(info.Page);
            break;
        case SB_TOP:
            pos = info.Min;
            break;
        case SB_BOTTOM:
            // Max lies beyond the last reachable position when there is a page. With the range 0
            // to 99 and a page of 10, the 99 passed on here is stored as 90.
            pos = info.Max;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The high word of the message has only 16 bits for the position, so the full value is
            // read from TrackPos.
            pos = info.TrackPos;
            break;
        default:
            // SB_ENDSCROLL ends up here: it reports the end of an action and must not move the
            // position or write it again.
            return;
        }
        SetScrollPos(this, SB_VERT, pos, true);
    }
    void Paint() override {
        // The colour is read at the time of painting. A test that changes Paper between two paints
        // can therefore tell fresh pixels from those that were merely moved.
        Canvas()->Brush()->SetColor(Paper);
        Canvas()->FillRect({0, 0, Width(), Height()});
    }
};

void Pump() {
    // Several rounds, because handling one event may post others that a single pass could leave
    // waiting.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Searches all the descendants of the control's widget and gives null when no vertical bar exists,
// so callers assert on the result before using it.
QScrollBar* VerticalBar(TWinControl* Control) {
    for (QScrollBar* bar : Control->Widget()->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical) return bar;
    return nullptr;
}

// Gives the rectangle of an arrow or the thumb in the bar's own coordinates, as the bar's style
// lays it out. The option is filled by hand because QScrollBar keeps its own method for that
// protected. The result holds for the present value only: ask again after the bar has moved.
QRect PartOf(QScrollBar* Bar, QStyle::SubControl Part) {
    QStyleOptionSlider opt;
    opt.initFrom(Bar);
    opt.orientation = Bar->orientation();
    opt.minimum = Bar->minimum();
    opt.maximum = Bar->maximum();
    opt.sliderPosition = Bar->sliderPosition();
    opt.sliderValue = Bar->value();
    opt.singleStep = Bar->singleStep();
    opt.pageStep = Bar->pageStep();
    opt.subControls = QStyle::SC_All;
    return Bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, Part, Bar);
}

// Sets range, page and position together. Extra adds further mask flags, such as
// SIF_DISABLENOSCROLL, which keeps a bar with nothing to scroll on screen but disabled.
TScrollInfo Range(int Min, int Max, unsigned Page, int Pos, unsigned Extra = 0) {
    TScrollInfo info;
    info.Mask = SIF_RANGE | SIF_PAGE | SIF_POS | Extra;
    info.Min = Min;
    info.Max = Max;
    info.Page = Page;
    info.Pos = Pos;
    return info;
}
} // namespace

// With a page the highest position is Max - Page + 1, so 95 in 0 to 100 with a page of 20 becomes
// 100 - 20 + 1 = 81. The range 0 to 100 has 101 values, so a page of 101 covers it whole: the
// position falls to 0 and the bar goes.
TEST(ScrollBarTest, RangesPagesAndPositionsDecideWhatABarShows) {
    struct {
        TScrollInfo Info;
        int Pos;
        bool Visible;
        bool Enabled;
    } cases[] = {
        {Range(0, 100, 20, 50), 50, true, true},
        {Range(0, 100, 20, 95), 81, true, true}, // the last full page
        {Range(0, 100, 20, -5), 0, true, true},
        {Range(10, 20, 0, 15), 15, true, true}, // no page: up to Max
        {Range(0, 100, 101, 30), 0, false, false},
        {Range(0, 100, 500, 30, SIF_DISABLENOSCROLL), 0, true, false},
        {Range(0, 1, 2, 0), 0, false, false},
        {Range(0, 0, 0, 0), 0, false, false},
        {Range(0, 1, 0, 1), 1, true, true},
    };
    for (auto& c : cases) {
        // A new control for each case, so that no range or position is carried over from the one
        // before.
        TCustomControl control(nullptr);
        EXPECT_EQ(SetScrollInfo(&control, SB_VERT, c.Info, true), c.Pos) << c.Info.Max << " " << c.Info.Page;
        EXPECT_EQ(GetScrollPos(&control, SB_VERT), c.Pos);
        EXPECT_EQ(ScrollBarVisible(&control, SB_VERT), c.Visible) << c.Info.Max << " " << c.Info.Page;
        EXPECT_EQ(ScrollBarEnabled(&control, SB_VERT), c.Enabled) << c.Info.Max << " " << c.Info.Page;
        EXPECT_FALSE(ScrollBarVisible(&control, SB_HORZ));
    }
}

TEST(ScrollBarTest, BarsTakeTheirRoomFromTheClientArea) {
    TScrolly control(nullptr);
    control.SetBounds(0, 0, 200, 100);
    // Drops the WM_SIZE that SetBounds may have caused; the sizes gathered below must come from
    // the bars alone.
    control.Seen.clear();
    SetScrollInfo(&control, SB_VERT, Range(0, 300, 100, 0), true);
    // The expected numbers below take a bar to be 17 pixels thick: 200 - 17 = 183 across once the
    // vertical bar shows, then 100 - 17 = 83 down once the horizontal one joins it.
    EXPECT_EQ(control.ClientRect(), (TRect{0, 0, 200 - GetSystemMetrics(SM_CXVSCROLL), 100}));
    SetScrollInfo(&control, SB_HORZ, Range(0, 500, 183, 0), true);
    EXPECT_EQ(control.ClientRect(), (TRect{0, 0, 183, 83}));
    std::vector<std::pair<int, int>> sizes;
    for (const TMessage& m : control.Seen)
        if (m.Msg == WM_SIZE) sizes.push_back({LoWordSigned(m.LParam), HiWordSigned(m.LParam)});
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{183, 100}, {183, 83}}))
        << "the client size each time";
    control.Seen.clear();
    // The position 40 is within reach, the last one being 500 - 183 + 1 = 318, so neither bar
    // appears or goes and the client area stays as it was.
    SetScrollPos(&control, SB_HORZ, 40, true);
    EXPECT_TRUE(control.Seen.empty()) << "a position alone changes no size";
    ShowScrollBar(&control, SB_BOTH, false);
    EXPECT_EQ(control.ClientRect(), (TRect{0, 0, 200, 100}));
}

TEST(ScrollBarTest, PositionsAndPartsOfTheInfoReadBack) {
    TCustomControl control(nullptr);
    SetScrollInfo(&control, SB_HORZ, Range(-50, 50, 10, 0), true);
    // SetScrollPos returns the position it replaced, while SetScrollInfo returns the one now in
    // force. The two must not be mixed up.
    EXPECT_EQ(SetScrollPos(&control, SB_HORZ, 20, true), 0) << "the earlier position";
    TScrollInfo only;
    only.Mask = SIF_POS;
    // The 77 is a marker that the control's range does not use for its ends; it would be
    // overwritten if the call filled in more than the mask asks for.
    only.Min = only.Max = 77;
    ASSERT_TRUE(GetScrollInfo(&control, SB_HORZ, only));
    EXPECT_EQ(only.Pos, 20);
    EXPECT_EQ(only.Min, 77) << "parts not asked for stay";
    TScrollInfo all;
    GetScrollInfo(&control, SB_HORZ, all);
    EXPECT_EQ(all.Min, -50);
    EXPECT_EQ(all.Max, 50);
    EXPECT_EQ(all.Page, 10u);
    // With no drag under way, TrackPos is the same as the position.
    EXPECT_EQ(all.TrackPos, 20);
    TScrollInfo page;
    page.Mask = SIF_PAGE;
    page.Page = 60;
    // Only the page is given, so the range stays -50 to 50 and the last position becomes 50 - 60 +
    // 1 = -9. The stored 20 lies beyond it and is pulled back.
    EXPECT_EQ(SetScrollInfo(&control, SB_HORZ, page, true), -9) << "a larger page pulls the position back";
    EXPECT_FALSE(GetScrollInfo(&control, 7, all));
    // Disabling a bar is not hiding it: it stays visible and keeps its room.
    EnableScrollBar(&control, SB_HORZ, ESB_DISABLE_BOTH);
    EXPECT_TRUE(ScrollBarVisible(&control, SB_HORZ));
    EXPECT_FALSE(ScrollBarEnabled(&control, SB_HORZ));
}

// Shows a control with a vertical bar in a real window. Form is declared before Control because
// members are initialised in that order and Control is built with its address.
struct ScrollBarWindowTest : ::testing::Test {
    TForm Form{nullptr};
    TScrolly* Control = new TScrolly(&Form);
    ScrollBarWindowTest() {
        Form.SetBounds(30, 30, 240, 200);
        Control->SetParent(&Form);
        Control->SetBounds(10, 10, 200, 160);
        // The last position is 99 - 10 + 1 = 90; the tests on this fixture count on that and on
        // starting at 0.
        SetScrollInfo(Control, SB_VERT, Range(0, 99, 10, 0), true);
        Form.Show();
        // EXPECT and not ASSERT, since the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Pump();
        Control->Seen.clear();
    }
    ~ScrollBarWindowTest() override { Form.Hide(); }
};

// Qt's maximum is the highest value the bar can take, so it has to be 90 and not the 99 of the
// range. The cases run in order on one control, each from where the last one ended: 0, 1, 11, 10,
// 90, 80 and 0 again.
TEST_F(ScrollBarWindowTest, TheBarOnScreenShowsTheValuesAndAsksWithScrollCodes) {
    QScrollBar* bar = VerticalBar(Control);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(183, 0, 17, 160));
    EXPECT_EQ(bar->maximum(), 90);
    EXPECT_EQ(bar->pageStep(), 10);
    struct {
        QAbstractSlider::SliderAction Action;
        int Code;
        int Pos;
    } cases[] = {
        {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN, 1},
        {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN, 11},
        {QAbstractSlider::SliderSingleStepSub, SB_LINEUP, 10},
        {QAbstractSlider::SliderToMaximum, SB_BOTTOM, 90},
        {QAbstractSlider::SliderPageStepSub, SB_PAGEUP, 80},
        {QAbstractSlider::SliderToMinimum, SB_TOP, 0},
    };
    for (auto& c : cases) {
        Control->Seen.clear();
        bar->triggerAction(c.Action);
        EXPECT_EQ(Control->Codes(), std::vector<int>{c.Code});
        EXPECT_EQ(GetScrollPos(Control, SB_VERT), c.Pos);
        EXPECT_EQ(bar->value(), c.Pos) << "the bar shows what the control chose";
    }

    SetScrollPos(Control, SB_VERT, 5, true);
    EXPECT_EQ(bar->value(), 5);
    // A page of 200 covers all 51 values, so the bar hides and its 17 pixels return to the client
    // area.
    SetScrollInfo(Control, SB_VERT, Range(0, 50, 200, 0), true);
    EXPECT_FALSE(bar->isVisible()) << "nothing left to scroll";
    EXPECT_EQ(Control->ClientWidth(), 200);
}

TEST_F(ScrollBarWindowTest, ClicksAndDragsOnTheBarArriveAsTheyHappen) {
    QScrollBar* bar = VerticalBar(Control);
    ASSERT_NE(bar, nullptr);
    QPoint arrow = PartOf(bar, QStyle::SC_ScrollBarAddLine).center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, arrow);
    Pump();
    EXPECT_EQ(Control->Codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(Control, SB_VERT), 1);

    Control->Seen.clear();
    // Worked out after the click on the arrow, because the thumb's place depends on the value,
    // which is now 1.
    QRect thumb = PartOf(bar, QStyle::SC_ScrollBarSlider);
    QPoint grab = thumb.center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(bar, grab + QPoint(0, 40));
    // Read between the move and the release, the only time when TrackPos tells of a drag still
    // going on.
    TScrollInfo during;
    GetScrollInfo(Control, SB_VERT, during);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 40));
    Pump();
    std::vector<int> codes = Control->Codes();
    // At least one SB_THUMBTRACK, then the two closing codes. The check must also end the test
    // early, since the comparison below steps back two from the end.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), SB_THUMBTRACK);
    EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()),
              (std::vector<int>{SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_GT(during.TrackPos, 1) << "the thumb's place while it is dragged";
    int pos = GetScrollPos(Control, SB_VERT);
    EXPECT_EQ(pos, during.TrackPos);
    for (const TMessage& m : Control->Seen)
        if (int(m.WParam & LowWordMask) == SB_THUMBPOSITION) {
            EXPECT_EQ(HiWordSigned(LPARAM(m.WParam)), pos);
        }
    EXPECT_EQ(bar->value(), pos);

    // The wheel over the bar is the control's.
    Control->Seen.clear();
    // Only the angle delta is set, at one notch towards the user. The event goes straight to the
    // bar, so it does not matter where the pointer is.
    QWheelEvent wheel(QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -WHEEL_DELTA),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    EXPECT_TRUE(Control->Codes().empty());
    int wheels = 0;
    for (const TMessage& m : Control->Seen)
        if (m.Msg == WM_MOUSEWHEEL && HiWordSigned(LPARAM(m.WParam)) == -WHEEL_DELTA) ++wheels;
    EXPECT_EQ(wheels, 1);
    EXPECT_EQ(bar->value(), pos) << "the bar moves only when the control says so";
}

TEST_F(ScrollBarWindowTest, ScrollingMovesThePixelsAndPaintsOnlyWhatWasUncovered) {
    // What the window shows: the screen's copy, not a fresh paint.
    auto shown = [&] {
        // Reads the window back from the screen and cuts out the control at 10, 10, so the pixel
        // coordinates below are the control's own. Grabbing the widget instead would paint it anew
        // and hide whether pixels had been moved.
        QWidget* w = Form.Widget();
        return w->screen()->grabWindow(w->winId()).toImage().copy(QRect(10, 10, 200, 160));
    };
    QImage before = shown();
    EXPECT_EQ(before.pixelColor(20, 150), QColor(Qt::red));
    EXPECT_NE(before.pixelColor(190, 80), QColor(Qt::red)) << "painting stays out of the bar";

    // New paint is blue: only the uncovered rows can be blue.
    Control->Paper = clBlue;
    // The content goes up 20 rows: old rows 20 to 159 now fill 0 to 139, and rows 140 to 159 are
    // uncovered. Hence the checks on both sides of that edge, at 139 and 140.
    ScrollWindowEx(Control, 0, -20, nullptr);
    Control->Update(); // at once, without the event loop
    QImage after = shown();
    EXPECT_EQ(after.pixelColor(20, 10), QColor(Qt::red));
    EXPECT_EQ(after.pixelColor(20, 139), QColor(Qt::red)) << "moved, not painted again";
    EXPECT_EQ(after.pixelColor(20, 140), QColor(Qt::blue));
    // The last column and row of the client area; the bar starts at column 183.
    EXPECT_EQ(after.pixelColor(182, 159), QColor(Qt::blue));
    EXPECT_NE(after.pixelColor(190, 80), QColor(Qt::blue));

    // A clip keeps the rest where it is.
    Control->Paper = clLime;
    // Only rows 0 to 49 take part. Moving them down 10 uncovers rows 0 to 9, row 30 receives the
    // red of row 20, and row 150 keeps its blue. Qt's green is the same pure green as clLime.
    TRect top{0, 0, 183, 50};
    ScrollWindowEx(Control, 0, 10, &top);
    Pump();
    QImage clipped = shown();
    EXPECT_EQ(clipped.pixelColor(20, 5), QColor(Qt::green));
    EXPECT_EQ(clipped.pixelColor(20, 30), QColor(Qt::red));
    EXPECT_EQ(clipped.pixelColor(20, 150), QColor(Qt::blue));
}

// Counts the style's drawings of scroll bars.
class TCountingStyle : public QProxyStyle {
public:
    int Draws = 0;
    void drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option, QPainter* Painter,
                            const QWidget* Widget) const override {
        // The overridden method is const, so the counter can only be raised through a cast; the
        // counted object itself is not const.
        if (Control == CC_ScrollBar) ++const_cast<TCountingStyle*>(this)->Draws;
        QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
    }
};

// A bar repainted with its look unchanged shows the picture it drew last,
// the style's own picture, and asks the style again when the look changed.
TEST_F(ScrollBarWindowTest, ABarIsDrawnAgainOnlyWhenItsLookChanged) {
    QScrollBar* bar = VerticalBar(Control);
    ASSERT_NE(bar, nullptr);
    TCountingStyle counting;
    // Each case builds on the state the earlier ones left. In the first, the position stays 0 and
    // a page of 10 is tiny against both 100000 and 120000, so the thumb keeps its place and length
    // and the picture can serve again.
    struct {
        const char* Change;
        std::function<void()> Make;
        bool Drawn;
    } cases[] = {
        {"the range, the thumb staying",
         [&] { SetScrollInfo(Control, SB_VERT, Range(0, 120000, 10, 0), true); }, false},
        {"the window moved", [&] { Form.SetBounds(40, 40, 240, 200); }, false},
        {"the position", [&] { SetScrollPos(Control, SB_VERT, 60000, true); }, true},
        {"disabled", [&] { EnableScrollBar(Control, SB_VERT, ESB_DISABLE_BOTH); }, true},
        {"the height", [&] { Control->SetBounds(10, 10, 200, 120); }, true},
        {"the palette", [&] { bar->setPalette(QPalette(Qt::darkGreen)); }, true},
    };
    // The bar as the style draws it, at the top and with its thumb moved.
    for (int pos : {0, 37000}) {
        SetScrollInfo(Control, SB_VERT, Range(0, 100000, 10, pos), true);
        Pump();
        // The yardstick is an ordinary Qt bar under the same form with the same size, range, page
        // and value, so any difference in the image comes from how the control's bar is drawn.
        QScrollBar plain(Qt::Vertical, Form.Widget());
        plain.setGeometry(0, 0, bar->width(), bar->height());
        plain.setRange(bar->minimum(), bar->maximum());
        plain.setPageStep(bar->pageStep());
        plain.setValue(bar->value());
        plain.show();
        Pump();
        EXPECT_EQ(bar->grab().toImage(), plain.grab().toImage()) << "at " << pos;
    }
    // Back to the top, so that the first case really leaves the thumb where it is.
    SetScrollPos(Control, SB_VERT, 0, true);
    bar->setStyle(&counting);
    // Makes the style draw once under the counter. Without a count above 0 the cases expecting no
    // drawing would pass for the wrong reason.
    bar->repaint();
    ASSERT_GT(counting.Draws, 0);
    for (auto& c : cases) {
        SCOPED_TRACE(c.Change);
        const int before = counting.Draws;
        c.Make();
        Pump();
        // Forces a paint even when nothing asked for one, so an unchanged count means that the
        // stored picture was used.
        bar->repaint();
        EXPECT_EQ(counting.Draws > before, c.Drawn);
    }
    // A widget does not own the style set on it. The bar returns to the application's style here,
    // before the local counting style is destroyed.
    bar->setStyle(nullptr);
}
