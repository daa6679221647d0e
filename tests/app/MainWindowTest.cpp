// The main window shown (offscreen): striped rows that follow the sorted
// order, the focus mark, a click on empty space that keeps a row selected,
// and the stand-in windows' keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "AppFixture.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/gui/Hints.h"
#include "platform/testing/ManualTimers.h"
#include "platform/win/Registry.h"
#include "support/QtWaits.h"

namespace {

using MainWindowTest = AppFixture;

// Handling one event can post others, such as a repaint after a layout change, so a single pass
// may leave work queued. Five passes let such chains settle before a test reads pixels, focus or
// bounds.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// RowY adds this to kGridBorder to find where the first row begins. If the grid's header gets
// another height, the pixel checks and the mouse clicks land off the middle of their rows.
constexpr int kHeaderHeight = 25;
// The sunken edge of a grid's single border.
constexpr int kGridBorder = 2;

// ColorToRGB first turns system colours such as clBtnFace into real ones. A TColor keeps red in
// its lowest byte, so RGB(0xFF, 0xEE, 0xCC) is 0xCCEEFF and comes out as QColor(255, 238, 204).
QColor Rgb(TColor Color) {
    const TColor rgb = ColorToRGB(Color);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The middle of row Row, in the grid's window.
int RowY(TBaseVirtualTree* Grid, int Row) {
    // Holds only while the grid is not scrolled and its rows all have the default height. With a
    // height of 18, row 1 gives 2 + 25 + 18 + 9 = 54. Row may lie past the last node, which is how
    // a test aims at empty space.
    return kGridBorder + kHeaderHeight + Row * int(Grid->DefaultNodeHeight()) +
           int(Grid->DefaultNodeHeight()) / 2;
}

// Shows the window and waits for it.
void ShowWindow(TMain_Form* F) {
    F->Show();
    // A failed ASSERT returns from this helper alone, so the calling test records the failure and
    // still runs on.
    ASSERT_TRUE(WaitForExposed(F->Widget()));
    Pump();
}

} // namespace

// A tool-bar button that shows its image alone says what it does when the
// mouse rests on it; every button carries its action's hint as its tool tip.
TEST_F(MainWindowTest, ToolBarButtonsShowTheirActionsHints) {
    // The hint's delay is counted on this clock, so the test moves time forward by hand instead of
    // waiting.
    TManualTimers clock;
    TMain_Form* f = Open();
    ShowWindow(f);
    Application->SetActive(true);
    TToolButton* imageOnly = nullptr;
    for (TToolBar* bar : {f->Users_ToolBar, f->Teams_ToolBar})
        for (int i = 0; i < bar->ControlCount(); ++i) {
            auto* button = dynamic_cast<TToolButton*>(bar->Controls(i));
            // Separators are passed over before the action is read, since the lines below use the
            // action without a null check.
            if (!button || button->Style() == TToolButtonStyle::tbsSeparator) continue;
            auto* action = static_cast<TCustomAction*>(button->Action());
            EXPECT_EQ(FromQtString(button->Widget()->toolTip()), action->Hint()) << action->Name();
            // Takes the first button without a caption on a visible bar, since the mouse cannot
            // rest on a hidden one. Users_ToolBar is searched first, and the caption expected
            // below belongs to the button found this way.
            if (!button->ShowCaption() && bar->Visible() && !imageOnly) imageOnly = button;
        }
    ASSERT_NE(imageOnly, nullptr);
    QTest::mouseMove(imageOnly->Widget(), QPoint(imageOnly->Width() / 2, imageOnly->Height() / 2));
    Pump();
    clock.Advance(Application->HintPause());
    THintWindow* hint = Application->HintWindow();
    ASSERT_TRUE(hint && hint->Showing()) << "no hint over the image-only button";
    EXPECT_EQ(hint->Caption(), "Создать новую базу данных"_cp);
    Application->CancelHint();
}

// Both directions are tried because the stripe belongs to the position, not to the person:
// reversing the order puts another name on row 0, yet row 0 must keep the first colour. The
// colours are set before the window opens, so it is painted with them from the start.
TEST_F(MainWindowTest, RowsAlternateTheOptionColoursInSortedOrder) {
    Tarvik->Options->FirstGridRowColor = RGB(0xFF, 0xEE, 0xCC);
    Tarvik->Options->SecondGridRowColor = RGB(0xCC, 0xEE, 0xFF);
    for (const char* fio : {"Андреев", "Борисов", "Вавилов", "Гусев"})
        AddTestee(fio);
    TMain_Form* f = Open();
    ShowWindow(f);
    TVirtualStringTree* grid = f->Users_Grid;
    // A point in the empty "Пол" column, away from any text.
    const TVirtualTreeColumn* sex = grid->Header()->Columns()->GetItem(2);
    const int x = kGridBorder + sex->Left() + 3;
    // A selected row would be painted in its highlight, which would hide the stripe being sampled.
    grid->ClearSelection();
    for (TSortDirection direction : {sdAscending, sdDescending}) {
        SCOPED_TRACE(direction);
        grid->SortTree(1, direction, true);
        Pump();
        const QImage shot = grid->Widget()->grab().toImage();
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(
                shot.pixelColor(x, RowY(grid, row)),
                Rgb(row % 2 == 0 ? Tarvik->Options->FirstGridRowColor : Tarvik->Options->SecondGridRowColor))
                << "row " << row;
    }
}

TEST_F(MainWindowTest, TheFocusedRowCarriesTheMark) {
    AddTestee("Андреев");
    AddTestee("Борисов");
    TMain_Form* f = Open();
    ShowWindow(f);
    TVirtualStringTree* grid = f->Users_Grid;
    // Counts nearly black pixels in a box 10 wide and 12 high at the row's left end, x from 3 to
    // 12 around the row's middle. Each call grabs the grid anew, so it sees the current focus. The
    // checks ask for more than 5 such pixels or for none, which leaves the mark's exact shape
    // free.
    auto markPixels = [&](int Row) {
        const QImage shot = grid->Widget()->grab().toImage();
        int dark = 0;
        for (int x = kGridBorder + 1; x < kGridBorder + 11; ++x)
            for (int y = RowY(grid, Row) - 6; y < RowY(grid, Row) + 6; ++y)
                if (shot.pixelColor(x, y).lightness() < 40) ++dark;
        return dark;
    };
    // The test has set no focus yet: opening the window must itself put it on the first row.
    EXPECT_GT(markPixels(0), 5);
    EXPECT_EQ(markPixels(1), 0);
    grid->SetFocusedNode(grid->GetLast());
    Pump();
    EXPECT_EQ(markPixels(0), 0);
    EXPECT_GT(markPixels(1), 5);
}

TEST_F(MainWindowTest, AClickOnEmptySpaceKeepsARowSelected) {
    AddTestee("Андреев");
    AddTestee("Борисов");
    TMain_Form* f = Open();
    ShowWindow(f);
    TVirtualStringTree* grid = f->Users_Grid;
    // The first click moves to the second row, so the final check can tell a kept selection from
    // one that fell back to the first row.
    QTest::mouseClick(grid->Widget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(kGridBorder + 60, RowY(grid, 1)));
    Pump();
    ASSERT_EQ(grid->FocusedNode(), grid->GetLast());
    // The grid has two rows, so the place of row 6 is well below the last of them.
    QTest::mouseClick(grid->Widget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(kGridBorder + 60, RowY(grid, 6)));
    Pump();
    EXPECT_EQ(grid->SelectedCount(), 1);
    EXPECT_TRUE(grid->Selected(grid->GetLast()));
}

TEST_F(MainWindowTest, TheGridsContextMenuOffersTheTesteeActions) {
    // Added first but sorted second, so its ID at row 1 shows that the menu works on the row
    // clicked, not on the first row or on the order of adding.
    const int32_t second = AddTestee("Борисов");
    AddTestee("Андреев");
    TMain_Form* f = Open();
    ShowWindow(f);
    TVirtualStringTree* grid = f->Users_Grid;
    // Both answers are queued before the click, because the menu and the dialog it leads to run
    // while the click is being handled.
    Menus.Answers.push_back(TScriptedMenus::Choose("Изменить..."_cp));
    Dialogs.Answers.push_back(
        Expect<TAddTester_Form>([&](TAddTester_Form& w) { EXPECT_EQ(w.User.USER_ID, second); }, mrCancel));
    QTest::mouseClick(grid->Widget(), Qt::RightButton, Qt::NoModifier,
                      QPoint(kGridBorder + 60, RowY(grid, 1)));
    Pump();
    ASSERT_EQ(Menus.Log.size(), 1u);
    EXPECT_EQ(Menus.Log[0].Shown,
              (std::vector<AnsiString>{"Добавить..."_cp, "Изменить..."_cp, "-", "Удалить..."_cp}));
    EXPECT_EQ(Dialogs.Log.size(), 1u) << "the right click chose the row first";
}

TEST_F(MainWindowTest, TheWindowComesBackWhereItWasLeft) {
    TMain_Form* f = Open();
    ShowWindow(f);
    f->SetBounds(30, 40, 900, 600);
    Pump();
    // The first window has to close before the second opens, since the bounds pass from one to the
    // other through the settings store.
    CloseForm();
    f = Open();
    ShowWindow(f);
    // Bounds takes a width and a height, so the expected rectangle runs from (30, 40) to (930,
    // 640).
    EXPECT_EQ(f->BoundsRect(), Bounds(30, 40, 900, 600));
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists("\\Software\\Tarvik\\Luvora\\Main_Form"));
}

TEST_F(MainWindowTest, PageCaptionsLieOnAGradientStrip) {
    TMain_Form* f = Open();
    ShowWindow(f);
    for (TAdvTabSheet* sheet : {f->Users_TabSheet, f->Groups_TabSheet}) {
        f->Main_PageControl->SetActivePage(sheet);
        Pump();
        SCOPED_TRACE(sheet->Name());
        const QImage shot = sheet->Widget()->grab().toImage();
        // A column near the right edge, away from the caption's text, shows the bare strip. It is
        // sampled at heights 0, 11 and 21, and the lightness must rise at each step.
        const int x = sheet->Width() - 5;
        EXPECT_EQ(shot.pixelColor(x, 0), Rgb(clBtnShadow)) << "dark at the top";
        EXPECT_LT(shot.pixelColor(x, 0).lightness(), shot.pixelColor(x, 11).lightness());
        EXPECT_LT(shot.pixelColor(x, 11).lightness(), shot.pixelColor(x, 21).lightness());
        EXPECT_NEAR(shot.pixelColor(x, 21).lightness(), Rgb(clBtnFace).lightness(), 6)
            << "close to the face colour at the bottom";
    }
}

// Each tab's caption, in the dialog font on an inactive tab and bold on the
// active one, ends inside its tab's border.
TEST_F(MainWindowTest, TabCaptionsEndInsideTheirTabs) {
    TMain_Form* f = Open();
    ShowWindow(f);
    TAdvPageControl* pages = f->Main_PageControl;
    for (TAdvTabSheet* active : {f->Users_TabSheet, f->Groups_TabSheet}) {
        pages->SetActivePage(active);
        Pump();
        // The whole control is grabbed, not one sheet, so the picture shares its coordinates with
        // TabRectOfPage.
        const QImage shot = pages->Widget()->grab().toImage();
        for (int p = 0; p < pages->PageCount(); ++p) {
            SCOPED_TRACE(std::string(active->Name()) + " active, tab " + std::to_string(p));
            const TRect r = pages->TabRectOfPage(p);
            // The rightmost dark text pixel between the tab's image and the
            // next tab, the border's own column left out.
            int right = -1;
            // Three rows at the top and bottom keep the horizontal borders out, and 24 columns on
            // the left skip the image. For a tab from 0 to 100 in a wide enough picture, columns
            // 24 to 98 count. Text cut off by the border reaches 98 and fails, as 97 is the last
            // column allowed.
            for (int y = r.Top + 3; y < r.Bottom - 3; ++y)
                for (int x = r.Left + 24; x < std::min(shot.width(), r.Right + 1); ++x)
                    if (x != r.Right - 1 && x != r.Right && shot.pixelColor(x, y).lightness() < 90)
                        right = std::max(right, x);
            // With no dark pixel found, right is still -1, so a tab without a caption fails here
            // instead of passing the next check.
            ASSERT_GT(right, r.Left);
            EXPECT_LT(right, r.Right - 2) << "tab " << r.Left << ".." << r.Right;
        }
    }
}
