// The viewer on a real X server, driven through the window system under
// the locale of the run: a report page in a window, scrolled by keys, the
// wheel and a click in its scroll bar, a selection dragged with the mouse
// and copied with Ctrl+C to the system clipboard; and a viewer between two
// boxes whose links Ctrl+Tab walks, which Tab and Shift+Tab leave.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <atomic>

#include "ScreenDriver.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/engine/view/ZoroZudo.h"

namespace {

// Runs a viewer in a window of its own and checks its scroll position, painted scroll bar,
// selection, clipboard text and keyboard focus after real input. For each test a window function
// builds the style, the form and the controls, formats the document, publishes pointers to the
// controls and then stays in the message loop. The script waits for those pointers, sends input
// and polls the controls until they reach the expected state. The form and the style are locals of
// the window function, so the script must be done with the controls before it closes the window.
TZoroZudo* gViewer = nullptr;

// A heading and paragraphs of a report, in Russian and English.
void FillReport(TZoroZudo& Viewer) {
    TZoroZudoRVData& data = *Viewer.RVData();
    // Text style 1 is the heading style, which RunViewerWindow has to add before it calls this;
    // the paragraphs use style 0.
    data.AddWideTextTag(u"Результаты теста", 1, 0, 0);
    const std::u16string ru = u"Испытуемый ставит достижения и признание выше условий труда; оплата и "
                              u"руководство значат для него меньше, чем сама работа. ";
    const std::u16string en = u"The testee ranks achievement and recognition above working conditions. ";
    // Even paragraphs are Russian and odd ones English, each sentence twice, ending in the last
    // digit of the index: paragraph 13 is English and ends in "(3)". Sixty of them make the
    // document tall enough for the test, which waits for a height above 1000.
    for (int i = 0; i < 60; ++i) {
        std::u16string text = (i % 2 ? en : ru) + (i % 2 ? en : ru);
        text += u"(" + std::u16string(1, char16_t(u'0' + i % 10)) + u")";
        data.AddWideTextTag(text, 0, 0, 0);
    }
}

QScrollBar* VerticalBar(TZoroZudo& Viewer) {
    // Takes the first vertical bar that is visible, and gives null when the viewer shows none.
    for (QScrollBar* bar : Viewer.Widget()->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical && bar->isVisible()) return bar;
    return nullptr;
}

// The rows of the bar's middle column where the screen differs from the
// style's own drawing of the bar's values, not hovered; on the GUI thread.
int RowsUnlikeTheStyle(QScrollBar* Bar) {
    QStyleOptionSlider option;
    option.initFrom(Bar);
    // The state copied from the bar may include the hover, which would change the expected drawing
    // with the place of the pointer.
    option.state &= ~QStyle::State_MouseOver;
    option.orientation = Bar->orientation();
    option.minimum = Bar->minimum();
    option.maximum = Bar->maximum();
    option.sliderPosition = Bar->sliderPosition();
    option.sliderValue = Bar->value();
    option.singleStep = Bar->singleStep();
    option.pageStep = Bar->pageStep();
    option.subControls = QStyle::SC_All;
    QImage drawn(Bar->size(), QImage::Format_ARGB32_Premultiplied);
    // A new image has undefined pixels and a style may leave parts of the bar unpainted, so the
    // background is laid first.
    drawn.fill(Bar->palette().color(QPalette::Window));
    QPainter painter(&drawn);
    Bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, Bar);
    painter.end();
    const QPoint at = Bar->mapToGlobal(QPoint(0, 0));
    // Grabs the screen itself rather than rendering the widget again, so a bar that has the right
    // values but was not repainted is found out. Anything covering the bar would be grabbed too.
    const QImage shown = Bar->screen()->grabWindow(0, at.x(), at.y(), Bar->width(), Bar->height()).toImage();
    // The middle column crosses the thumb and the track, so a misplaced thumb changes rows at both
    // its ends: one painted 3 pixels too low gives about 6 unlike rows. Zero means an exact match.
    const int x = Bar->width() / 2;
    int unlike = 0;
    for (int y = 0; y < Bar->height(); ++y)
        if (shown.pixel(x, y) != drawn.pixel(x, y)) ++unlike;
    return unlike;
}

int RunViewerWindow() {
    // Declared before the form so that it is destroyed after it, as the viewer is given the
    // style's address.
    TRVStyle style(nullptr);
    style.TextStyles().GetItem(0)->Unicode = true;
    // The second style gets index 1, the number FillReport uses. It is copied from style 0 after
    // Unicode is set there, and only then made larger and bold.
    TFontInfo* heading = style.TextStyles().Add();
    heading->Assign(style.TextStyles().GetItem(0));
    heading->Size = 14;
    heading->Style = fsBold;
    TForm form(nullptr);
    form.SetCaption("Viewer");
    form.SetBounds(60, 60, 600, 400);
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(TAlign::alClient);
    viewer->SetStyle(&style);
    FillReport(*viewer);
    viewer->FormatDocument();
    gViewer = viewer;
    Application->SetMainForm(&form);
    form.Show();
    Application->Run();
    // The form is about to be destroyed, so the pointer must not outlive the loop.
    gViewer = nullptr;
    return 0;
}

TEST(ViewerOnScreen, ScrollsSelectsAndCopies) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(RunViewerWindow, [](TScreenDriver& D) {
        D.WaitForWindow<TForm>("the viewer's window");
        D.WaitFor("the viewer", [] { return gViewer && gViewer->GetDocumentHeight() > 1000; });
        TZoroZudo* viewer = gViewer;
        auto position = [&] { return D.OnGui<int>([&] { return viewer->VScrollPosition(); }); };
        D.Click(viewer, 300, 200);
        D.Key("Next");
        // Scroll positions count small steps, not pixels, and the division drops the remainder: a
        // client height of 395 with a step of 10 would make a page of 39.
        const int page = D.OnGui<int>([&] { return viewer->ClientHeight() / viewer->VSmallStep(); });
        D.WaitFor("Page Down to scroll a page", [&] { return viewer->VScrollPosition() == page; });
        D.Key("Home");
        D.WaitFor("Home to go back", [&] { return viewer->VScrollPosition() == 0; });
        D.Wheel(viewer, true);
        D.WaitFor("the wheel to scroll two steps", [&] { return viewer->VScrollPosition() == 2; });
        D.Key("Home");
        D.WaitFor("Home again", [&] { return viewer->VScrollPosition() == 0; });
        EXPECT_EQ(position(), 0);
        // The bar shows its thumb where the text is: after keys, with the
        // pointer over the text, and after a click in its track below the
        // thumb once the pointer has left the bar; as the style draws it.
        QScrollBar* bar = D.OnGui<QScrollBar*>([&] { return VerticalBar(*viewer); });
        ASSERT_NE(bar, nullptr);
        D.Key("Next");
        D.Key("Next");
        D.WaitFor("two pages down", [&] { return viewer->VScrollPosition() == 2 * page; });
        D.WaitFor("the bar to show the thumb two pages down", [&] { return RowsUnlikeTheStyle(bar) == 0; });
        const QRect track = D.OnGui<QRect>([&] { return bar->geometry(); });
        D.Click(viewer, track.center().x(), track.bottom() - 40);
        // How far a click in the track scrolls is left open; what counts is that the viewer moved
        // past two pages and that the bar holds the same position.
        D.WaitFor("a click in the bar to scroll down", [&] {
            return viewer->VScrollPosition() > 2 * page && bar->value() == viewer->VScrollPosition();
        });
        D.Click(viewer, 300, 200);
        D.WaitFor("the bar to show the thumb where the click put it",
                  [&] { return RowsUnlikeTheStyle(bar) == 0; });
        // The drag below uses document coordinates as client coordinates, which agree only while
        // the viewer is scrolled to the top.
        D.Key("Home");
        D.WaitFor("Home after the bar", [&] { return viewer->VScrollPosition() == 0; });
        D.WaitFor("the bar to show the thumb at the top", [&] { return RowsUnlikeTheStyle(bar) == 0; });
        // From the start of the heading to the end of the first paragraph's
        // first line.
        const QPoint from = D.OnGui<QPoint>([&] {
            const TRVDrawLineInfo& d = *viewer->RVData()->DrawItems[0];
            return QPoint(d.Left + 1, d.Top + d.Height / 2);
        });
        const QPoint to = D.OnGui<QPoint>([&] {
            // Draw item 1 is the first line of the wrapped paragraph, not all of it. The point
            // lies one pixel inside its right edge: Left 5 and Width 500 give 504.
            const TRVDrawLineInfo& d = *viewer->RVData()->DrawItems[1];
            return QPoint(d.Left + d.Width - 1, d.Top + d.Height / 2);
        });
        D.Drag(viewer, from, to);
        D.WaitFor("a selection", [&] { return viewer->SelectionExists(); });
        D.Key("ctrl+c");
        D.WaitFor("the heading on the clipboard", [] {
            return QApplication::clipboard()->text().startsWith(QString::fromUtf8("Результаты теста"));
        });
        D.CloseWindow("the viewer's window");
    });
    EXPECT_EQ(result, 0);
}

// Set on the GUI thread, read by the script's thread.
std::atomic<TZoroZudo*> gLinks{nullptr};
std::atomic<TEdit*> gBefore{nullptr}, gAfter{nullptr};

int RunLinksWindow() {
    // A second window of this program: its message loop starts afresh.
    Application->Initialize();
    TRVStyle style(nullptr);
    style.TextStyles().GetItem(0)->Unicode = true;
    style.TextStyles().GetItem(0)->Size = 12;
    TFontInfo* link = style.TextStyles().Add();
    link->Assign(style.TextStyles().GetItem(0));
    link->Jump = true;
    link->Color = clBlue;
    link->Style = fsUnderline;
    TForm form(nullptr);
    form.SetCaption("Links");
    form.SetBounds(60, 60, 420, 260);
    // The three controls are created in the order in which Tab is expected to visit them.
    auto* before = new TEdit(&form);
    before->SetParent(&form);
    before->SetBounds(10, 10, 180, 24);
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetBounds(10, 44, 400, 150);
    viewer->SetStyle(&style);
    viewer->SetTabNavigation(rvtnCtrlTab);
    auto* after = new TEdit(&form);
    after->SetParent(&form);
    after->SetBounds(10, 204, 180, 24);
    TZoroZudoRVData& data = *viewer->RVData();
    data.AddWideTextTag(u"Профиль мотивации: ", 0, 0, 0);
    // The link style was added last, so its index is the count less one.
    const int linkNo = style.TextStyles().Count() - 1;
    // The -1 continues the paragraph begun by the text before. The four texts become items 0 to 3
    // on one paragraph, with the links at 1 and 3, the numbers the test's steps expect.
    data.AddWideTextTag(u"подробнее", linkNo, -1, 0);
    data.AddWideTextTag(u", нормы: ", 0, -1, 0);
    data.AddWideTextTag(u"стены", linkNo, -1, 0);
    viewer->FormatDocument();
    // All three are set before the first box gets the focus, so a script that has seen that box
    // focused can read the other two.
    gLinks = viewer, gBefore = before, gAfter = after;
    Application->SetMainForm(&form);
    form.Show();
    // Focus is given once the form is shown, and the test's first Tab starts from this box.
    before->SetFocus();
    Application->Run();
    gLinks = nullptr, gBefore = nullptr, gAfter = nullptr;
    return 0;
}

TEST(ViewerOnScreen, CtrlTabWalksTheLinksAndTabLeavesForTheNextBox) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(RunLinksWindow, [](TScreenDriver& D) {
        D.WaitForWindow<TForm>("the window with the links");
        D.WaitFor("the first box focused in the active program",
                  [] { return gBefore && gBefore.load()->Focused() && Application->Active(); });
        TZoroZudo* viewer = gLinks;
        TEdit *before = gBefore, *after = gAfter;
        // The focused control, and the focused item while the viewer has it.
        auto at = [&](TWinControl* Control, int Item) {
            // Captures by value, because the returned check runs after the parameters are gone.
            // For a box the item number is not looked at, so the -1 in the steps is only a filler.
            return [=] {
                return Control->Focused() && (Control != viewer || viewer->RVData()->FocusedItemNo == Item);
            };
        };
        struct TStep {
            const char* Keys;
            const char* What;
            TWinControl* Focused;
            int Item;
        };
        // Each step starts where the one before ended: the box before, link 1, link 3, link 1, the
        // box after, link 3, the box before. Tab enters the viewer at its first link and Shift+Tab
        // at its last.
        const TStep steps[] = {
            {"Tab", "Tab into the viewer's first link", viewer, 1},
            {"ctrl+Tab", "Ctrl+Tab to the second link", viewer, 3},
            {"ctrl+shift+Tab", "Ctrl+Shift+Tab back to the first link", viewer, 1},
            {"Tab", "Tab from a focused link to the next box", after, -1},
            {"shift+Tab", "Shift+Tab back into the last link", viewer, 3},
            {"shift+Tab", "Shift+Tab from a focused link to the box before", before, -1},
        };
        auto seen = [=] {
            const char* focused = viewer->Focused()   ? "the viewer"
                                  : before->Focused() ? "the box before"
                                  : after->Focused()  ? "the box after"
                                                      : "nothing";
            return std::string(focused) + " focused, the item " +
                   std::to_string(viewer->RVData()->FocusedItemNo);
        };
        // The next key is sent only when the focus has arrived, or it would go to the wrong
        // control.
        for (const TStep& step : steps) {
            D.Key(step.Keys);
            D.WaitFor(step.What, at(step.Focused, step.Item), seen, 10);
        }
        D.Key("Tab");
        D.WaitFor("the first link focused again", at(viewer, 1), seen, 10);
        D.Picture("links");
        D.CloseWindow("the window with the links");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
