// The tree in a real (offscreen) window: synthetic mouse, wheel and keyboard
// input through the widget, the header's resize, reorder and pop-up menu,
// the one pop-up menu a right click or the menu key shows, check boxes
// pressed and released, new system colours, sliding animations and fading
// tooltips on the clock, what screen readers see and hear, owners' failures
// during input, and a window of a million rows that initialises only what
// it shows.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "controls/vtree/VTAccessibilityFactory.h"
#include "controls/vtree/VTHeaderPopup.h"
#include "controls/vtree/VirtualStringTree.h"
#include "controls/vtree/VirtualTreesHintWindow.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Forms.h"
#include "platform/gui/HintSettings.h"
#include "platform/gui/Mask.h"
#include "platform/gui/ScrollBars.h"
#include "platform/gui/Themes.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/ScriptedDrag.h"
#include "platform/testing/ScriptedMenus.h"
#include "support/QtWaits.h"

namespace {

// Work that one pass posts, such as a repaint after a layout change, is picked up by the next
// pass. Nothing here sleeps, so a timer that is not yet due does not fire.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The sunken edge of the tree's default single border.
constexpr int Border = 2;
// The fixture does not set the header or row height, so both constants must equal what the tree
// uses by itself. The click points and pixel positions below are computed from them.
constexpr int HeaderHeight = 17;
constexpr int RowHeight = 18;

// A point of the header strip, X from its left end.
QPoint HeaderAt(int X, int Y = 8) {
    return QPoint(Border + X, Border + Y);
}

// A form with a string tree of three 100-pixel columns filling it.
struct TWindowFixture {
    // The form is the owner of the tree, so the fixture has no delete of its own for Tree.
    TForm Form{nullptr};
    TVirtualStringTree* Tree;
    int Inits = 0;

    // Three columns of 100 fit a 320-pixel tree without a vertical bar: 320 - 4 of border leaves
    // 316. Once a 17-pixel vertical bar shows, 299 are left and a horizontal bar appears too.
    // Tests with many rows count on this.
    explicit TWindowFixture(uint32_t Rows = 5) {
        Form.SetBounds(40, 40, 320, 220);
        Tree = new TVirtualStringTree(&Form);
        Tree->SetParent(&Form);
        Tree->SetAlign(TAlign::alClient);
        for (int i = 0; i < 3; ++i) {
            TVirtualTreeColumn* column = Tree->Header()->Columns()->Add();
            column->SetWidth(100);
            column->SetText(i == 0 ? u"Name" : i == 1 ? u"Age" : u"City");
        }
        Tree->Header()->SetOptions(Tree->Header()->Options() + TVTHeaderOptions{hoVisible});
        Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
        // The counter is hooked up before the rows exist and before the form shows, so the first
        // paint's initialisations are counted. The handler holds this, so a fixture must not be
        // moved or copied.
        Tree->OnInitNode = [this](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TVirtualNodeInitStates&) {
            ++Inits;
        };
        Tree->SetRootNodeCount(Rows);
        Form.Show();
        // An ASSERT cannot stand in a constructor, since it returns from the function; a window
        // that never shows is reported here and the test runs on.
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Pump();
    }
    QWidget* W() const { return Tree->Widget(); }
    // A point of row Row, X from the client area's left edge.
    static QPoint Row(int Row, int X = 35) {
        // The point is the middle line of the row: Row(1) is 2 + 17 + 18 + 9 = 46 down and 2 + 35
        // = 37 across.
        return QPoint(Border + X, Border + HeaderHeight + Row * RowHeight + RowHeight / 2);
    }
    // Walks without initialising, so looking up a node does not change Inits. The walk follows
    // tree order and enters children: once the first node has children, Node(1) is its first child
    // and no longer the second row.
    PVirtualNode Node(int Index) {
        PVirtualNode n = Tree->GetFirstNoInit();
        while (Index-- > 0)
            n = Tree->GetNextNoInit(n);
        return n;
    }
    // The queue is drained after the click, so that tests can check the state right away.
    void Click(QPoint P, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
        QTest::mouseClick(W(), Qt::LeftButton, Keys, P);
        Pump();
    }
};

// Holds the thumb at Position and lets it go, as a drag with the mouse does.
void DragThumb(QScrollBar* Bar, int Position) {
    // Qt reports a new slider position as a drag only while the slider is down, so the flag has to
    // be set before the position. The mouse release that follows is what ends the drag for the
    // tree.
    Bar->setSliderDown(true);
    Bar->setSliderPosition(Position);
    QTest::mouseRelease(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    Bar->setSliderDown(false); // no press reached Qt's own bar
    Pump();
}

// The tree's own check images and buttons rather than the desktop's.
void ClassicLook(TBaseVirtualTree* Tree) {
    // Tests that count pixels in a system colour need this, as themed parts are drawn in the
    // desktop style's own colours.
    Tree->TreeOptions()->SetPaintOptions(Tree->TreeOptions()->PaintOptions() - TVTPaintOptions{toThemeAware});
}

QScrollBar* VerticalBar(TWinControl* Control) {
    // Hidden bars stay children of the widget, so visibility is checked as well; nullptr means
    // that no vertical bar shows.
    for (QScrollBar* bar : Control->Widget()->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical && bar->isVisible()) return bar;
    return nullptr;
}

} // namespace

// A plain click selects its row alone, Ctrl adds a row and moves the anchor to it, and Shift
// replaces the selection with the range from the anchor. Had the anchor stayed on row 1, the Shift
// click on row 4 would give four rows and not two.
TEST(TreeWindow, ClicksSelectWithControlAndShift) {
    TWindowFixture f;
    f.Click(TWindowFixture::Row(1));
    EXPECT_EQ(f.Tree->FocusedNode(), f.Node(1));
    EXPECT_EQ(f.Tree->SelectedCount(), 1);
    f.Click(TWindowFixture::Row(3), Qt::ControlModifier);
    EXPECT_EQ(f.Tree->SelectedCount(), 2);
    EXPECT_TRUE(f.Tree->Selected(f.Node(1)) && f.Tree->Selected(f.Node(3)));
    f.Click(TWindowFixture::Row(4), Qt::ShiftModifier);
    EXPECT_EQ(f.Tree->SelectedCount(), 2) << "the range runs from the anchor (row 3) to row 4";
    EXPECT_TRUE(f.Tree->Selected(f.Node(3)) && f.Tree->Selected(f.Node(4)));
    f.Click(TWindowFixture::Row(0));
    EXPECT_EQ(f.Tree->SelectedCount(), 1);
    EXPECT_TRUE(f.Tree->Selected(f.Node(0)));

    // Row 3 was selected until the last plain click, so a white pixel there also shows that the
    // old highlight was painted over.
    QImage shot = f.W()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(Border + 5, TWindowFixture::Row(3).y()), QColor(255, 255, 255))
        << "unselected rows are white";
}

// A copy of the client area asked into a bitmap shows it as scrolled, rows
// and columns, without the columns' own colours; a hidden tree asked with
// the visibility check leaves the bitmap alone.
TEST(TreeWindow, APrintedClientAreaIsTheScrolledTreeWithoutColumnColours) {
    // Forty rows leave room to scroll down by ten. The first column grows to 300, which makes 500
    // pixels of columns and leaves room to scroll sideways by 150.
    TWindowFixture f(40);
    TVirtualTreeColumn* first = f.Tree->Header()->Columns()->GetItem(0);
    first->SetWidth(300);
    // A column uses its own colour only without coParentColor. The red must be in force on the
    // tree for its absence from the print to mean something.
    first->SetOptions(first->Options() - TVTColumnOptions{coParentColor});
    first->SetColor(clRed);
    // Each row its own colour; the second column's cells lime. Pixels are
    // read at the top of a row, above its text.
    auto rowColour = [](uint32_t Index) { return TColor(0x00C00000 | (Index << 8) | 0x20); };
    // The row's index goes into the green byte, so neighbouring rows differ: row 10 gives green
    // 0x0A with red 0x20 and blue 0xC0. A print that is off by one row therefore fails the
    // comparison.
    f.Tree->OnBeforeItemErase = [&](TBaseVirtualTree*, TCanvas*, PVirtualNode Node, TRect, TColor& Colour,
                                    TItemEraseAction& Action) {
        Colour = rowColour(Node->Index);
        Action = eaColor;
    };
    f.Tree->OnBeforeCellPaint = [](TBaseVirtualTree*, TCanvas* Canvas, PVirtualNode, TColumnIndex Column,
                                   TRect Cell) {
        if (Column != 1) return;
        Canvas->Brush()->SetColor(clLime);
        Canvas->FillRect(Cell);
    };
    // Offsets are negative when the content has moved up or left: -180 puts row 10 at the top of
    // the client area.
    f.Tree->SetOffsetY(-10 * RowHeight);
    f.Tree->SetOffsetX(-150);
    Pump();
    ASSERT_EQ(f.Tree->EffectiveOffsetX(), 150);
    // The bitmap starts out white, so a pixel that is still white afterwards was not drawn by the
    // tree. The canvas travels in WParam, where the message has its device context.
    auto print = [&](LPARAM Flags) {
        auto bitmap = std::make_unique<TBitmap>(f.Tree->ClientWidth(), f.Tree->ClientHeight());
        bitmap->Canvas()->Brush()->SetColor(clWhite);
        bitmap->Canvas()->FillRect(TRect{0, 0, bitmap->Width(), bitmap->Height()});
        f.Tree->Perform(WM_PRINTCLIENT, WPARAM(bitmap->Canvas()), Flags);
        return bitmap;
    };
    auto shown = print(PRF_CLIENT | PRF_CHECKVISIBLE);
    // The bitmap holds the client area alone, so neither border nor header is added to Y. X 20 is
    // content position 170, inside the first column of 300 pixels.
    for (int row : {0, 1, 5})
        EXPECT_EQ(shown->Pixel(20, row * RowHeight + 2), ColorToRGB(rowColour(10 + row)))
            << "row " << row << " of the client area, in the first column, printed without its red";
    // X 240 is content position 390, inside the second column, which runs from 300 to 399.
    EXPECT_EQ(shown->Pixel(240, 2), ColorToRGB(clLime)) << "the second column, 150 pixels to the left";
    // The same hidden tree is printed twice: with the visibility check the bitmap keeps its white,
    // without it the rows are drawn as before.
    f.Tree->SetVisible(false);
    auto hidden = print(PRF_CLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(hidden->Pixel(20, 2), ColorToRGB(clWhite));
    EXPECT_EQ(hidden->Pixel(240, 2), ColorToRGB(clWhite));
    auto unchecked = print(PRF_CLIENT);
    EXPECT_EQ(unchecked->Pixel(20, 2), ColorToRGB(rowColour(10))) << "asked without the check";
}

// The five rows end at 2 + 17 + 90 = 109, so both points lie in the empty area. A client area too
// short by the header's height would leave the lowest 17 lines unpainted; the first point is just
// above that strip and the second inside it.
TEST(TreeWindow, TheAreaUnderTheHeaderIsPaintedDownToTheBottomEdge) {
    TWindowFixture f;
    const QImage shot = f.W()->grab().toImage();
    for (int y : {shot.height() - Border - HeaderHeight - 1, shot.height() - Border - 2})
        EXPECT_EQ(shot.pixelColor(Border + 35, y), QColor(255, 255, 255)) << y;
}

// System colour constants are resolved to their present RGB value first, so the tests compare with
// whatever the colour is at the time of the call.
QColor QtRgb(TColor C) {
    const TColor rgb = ColorToRGB(C);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// The frame lies around the header, the rows and the bars: a new border
// width or style moves all of them, and clicks land on the rows shown.
TEST(TreeWindow, TheFrameSurroundsHeaderRowsAndBarsAndMovesThemAlong) {
    // Two hundred rows are 3600 pixels high, so the vertical bar shows from the start, and it
    // takes the width that makes the horizontal bar show as well.
    TWindowFixture f(200);
    const int width = f.W()->width(), height = f.W()->height();
    QImage shot = f.W()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QtRgb(clBtnShadow)) << "sunken: dark outside at the top left";
    EXPECT_EQ(shot.pixelColor(1, 1), QtRgb(cl3DDkShadow));
    EXPECT_EQ(shot.pixelColor(width - 1, height - 1), QtRgb(clBtnHighlight));
    QScrollBar* bar = VerticalBar(f.Tree);
    ASSERT_NE(bar, nullptr);
    // The columns need 300 pixels: inside the edge a horizontal bar shows.
    ASSERT_TRUE(ScrollBarVisible(f.Tree, SB_HORZ));
    // The vertical bar starts at the top of the frame, beside the header and not below it, and
    // stops above the horizontal bar. In a tree of 320 by 220 that is x 301, y 2, 17 wide and 220
    // - 4 - 17 = 199 high.
    EXPECT_EQ(bar->geometry(), QRect(width - Border - 17, Border, 17, height - 2 * Border - 17));
    EXPECT_EQ(f.Tree->ClientWidth(), width - 2 * Border - 17);
    // The client height leaves out the frame, the header and the horizontal bar: 220 - 4 - 17 - 17
    // = 182.
    EXPECT_EQ(f.Tree->ClientHeight(), height - 2 * Border - HeaderHeight - 17);

    const int ring = 3;
    f.Tree->Colors()->SetColor(7, clRed);
    f.Tree->SetBorderWidth(ring);
    Pump();
    // The ring lies inside the 2-pixel sunken edge, so it covers pixels 2, 3 and 4, and the
    // content starts at 5. Each side loses 5 pixels, which is why the sizes below subtract twice
    // this value.
    const int frame = Border + ring;
    shot = f.W()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(Border, Border), QtRgb(clRed));
    EXPECT_EQ(shot.pixelColor(frame - 1, height / 2), QtRgb(clRed));
    EXPECT_EQ(shot.pixelColor(width - frame, height / 2), QtRgb(clRed)) << "right of the bar";
    EXPECT_NE(shot.pixelColor(frame, frame), QtRgb(clRed)) << "the header starts inside the ring";
    // The bar kept from before the change is checked again: the same widget has moved, it was not
    // replaced by another.
    EXPECT_EQ(bar->geometry(), QRect(width - frame - 17, frame, 17, height - 2 * frame - 17));
    EXPECT_EQ(f.Tree->ClientWidth(), width - 2 * frame - 17);
    f.Click(QPoint(frame + 35, frame + HeaderHeight + 2 * RowHeight + 1));
    EXPECT_EQ(f.Tree->FocusedNode(), f.Node(2)) << "the first pixel row of the third row";

    // Without border and ring the columns have 320 - 17 = 303 pixels, enough for their 300. The
    // horizontal bar goes away and the vertical one takes the full height.
    f.Tree->SetBorderWidth(0);
    f.Tree->SetBorderStyle(TBorderStyle::bsNone);
    Pump();
    EXPECT_FALSE(ScrollBarVisible(f.Tree, SB_HORZ)) << "the columns fit again";
    EXPECT_EQ(bar->geometry(), QRect(width - 17, 0, 17, height));
    EXPECT_EQ(f.Tree->ClientWidth(), width - 17);
    // With no frame left, row positions start right below the header at y 17, so the first row
    // covers y 17 to 34 and this click hits 34.
    f.Click(QPoint(35, HeaderHeight + RowHeight - 1));
    EXPECT_EQ(f.Tree->FocusedNode(), f.Node(0)) << "the last pixel row of the first row";
    shot = f.W()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, height - 1), QtRgb(clWindow)) << "rows reach the window's edge";
}

// A new window takes the desktop's themes when the tree is theme-aware, and
// a change of the desktop's look reaches the tree through its window.
TEST(TreeWindow, TheWindowTakesTheDesktopsThemesAndHearsWhenTheyChange) {
    TWindowFixture f;
    EXPECT_TRUE(f.Tree->TreeStates().Contains(tsUseThemes));
    // Switching the themes off does not tell the tree by itself; the ThemeChange event sent to its
    // widget does, as it would arrive from the desktop.
    ThemeServices()->SetThemesEnabled(false);
    QEvent change(QEvent::ThemeChange);
    QApplication::sendEvent(f.W(), &change);
    // The state is read first and checked after the themes are on again, since the theme services
    // are shared by the whole program and later tests.
    const bool classic = !f.Tree->TreeStates().Contains(tsUseThemes);
    ThemeServices()->SetThemesEnabled(true);
    EXPECT_TRUE(classic) << "themes switched off on the desktop";
    QApplication::sendEvent(f.W(), &change);
    EXPECT_TRUE(f.Tree->TreeStates().Contains(tsUseThemes));
    // The themes are still enabled on the desktop here, so the state can only go because of the
    // tree's own paint option.
    ClassicLook(f.Tree);
    EXPECT_FALSE(f.Tree->TreeStates().Contains(tsUseThemes)) << "the tree's own switch";
}

// A middle click starts panning: the round panning window shows at the
// mouse, shaped to its picture, and the cursor points the way the content
// moves; the next click ends both.
TEST(TreeWindow, PanningShowsItsWindowAndCursorsUntilTheNextClick) {
    // The rows must be higher than the client area, or there would be nothing to pan.
    TWindowFixture f(200);
    // The panning window is a separate top-level window and not a child of the tree, so it is
    // looked for by its object name. A hidden one counts as none.
    auto panningWindow = []() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "VTPanningWindow" && w->isVisible()) return w;
        return nullptr;
    };
    const QPoint anchor = TWindowFixture::Row(3, 100);
    QTest::mouseClick(f.W(), Qt::MiddleButton, Qt::NoModifier, anchor);
    Pump();
    ASSERT_TRUE(f.Tree->TreeStates().Contains(tsWheelPanning));
    QWidget* window = panningWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(32, 32));
    // For an even size QRect::center() gives the pixel left of and above the middle: a 32-pixel
    // window starting at 0 has its centre at 15. Adding 1 gives 16, the point that must lie on the
    // click.
    EXPECT_EQ(window->geometry().center() + QPoint(1, 1), f.W()->mapToGlobal(anchor))
        << "centred on the click";
    const QRegion shape = window->mask();
    EXPECT_TRUE(shape.contains(QPoint(16, 16)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "the picture's mask colour is left out";

    QTest::mouseMove(f.W(), anchor + QPoint(0, 40));
    Pump();
    // The test does not know the shapes of the arrows. It keeps the cursor for downwards and
    // requires that the one for upwards differs from it and from the plain arrow.
    const HCURSOR down = GetCursor();
    EXPECT_NE(down, StandardCursor(crArrow));
    QTest::mouseMove(f.W(), anchor + QPoint(0, -40));
    Pump();
    EXPECT_NE(GetCursor(), down) << "another arrow upwards";
    EXPECT_NE(GetCursor(), StandardCursor(crArrow));

    f.Click(anchor);
    EXPECT_FALSE(f.Tree->TreeStates().Contains(tsWheelPanning));
    EXPECT_EQ(panningWindow(), nullptr);
    // A small move after the end makes the tree choose its cursor again; the panning arrow must
    // not return.
    QTest::mouseMove(f.W(), anchor + QPoint(0, 5));
    Pump();
    EXPECT_EQ(GetCursor(), StandardCursor(crArrow));
}

TEST(TreeWindow, KeysAndTheWheelMoveThroughTheRows) {
    TWindowFixture f(200);
    f.Click(TWindowFixture::Row(0));
    QTest::keyClick(f.W(), Qt::Key_Down);
    Pump();
    EXPECT_EQ(f.Tree->FocusedNode(), f.Node(1));
    // One notch down, through the widget, scrolls three rows.
    const QPoint at = TWindowFixture::Row(2);
    // A negative angle means turning the wheel towards the user. One notch is WHEEL_DELTA, and
    // three rows of 18 pixels give an offset of -54.
    QWheelEvent wheel(at, f.W()->mapToGlobal(at), QPoint(), QPoint(0, -WHEEL_DELTA), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.W(), &wheel);
    Pump();
    EXPECT_EQ(f.Tree->OffsetY(), -3 * RowHeight);
}

TEST(TreeWindow, TheHeaderResizesAndReordersColumnsUnderTheMouse) {
    TWindowFixture f;
    TVirtualTreeColumns* columns = f.Tree->Header()->Columns();
    // X 99 is the last pixel of the first column, close enough to its edge to grab it. The column
    // then ends where the mouse is let go, so the width is the release position 149 and not 100
    // plus the 50 pixels moved.
    QTest::mousePress(f.W(), Qt::LeftButton, Qt::NoModifier, HeaderAt(99));
    QTest::mouseMove(f.W(), HeaderAt(120));
    QTest::mouseMove(f.W(), HeaderAt(149));
    QTest::mouseRelease(f.W(), Qt::LeftButton, Qt::NoModifier, HeaderAt(149));
    Pump();
    EXPECT_EQ(columns->GetItem(0)->Width(), 149) << "the column's edge follows the mouse";

    // Dragging columns needs hoDrag. After the resize the second column covers 149 to 248, so the
    // drop at 230 lies on it; the check asks only that the first column has left position 0.
    f.Tree->Header()->SetOptions(f.Tree->Header()->Options() + TVTHeaderOptions{hoDrag});
    QTest::mousePress(f.W(), Qt::LeftButton, Qt::NoModifier, HeaderAt(40));
    QTest::mouseMove(f.W(), HeaderAt(60));
    QTest::mouseMove(f.W(), HeaderAt(230));
    QTest::mouseRelease(f.W(), Qt::LeftButton, Qt::NoModifier, HeaderAt(230));
    Pump();
    EXPECT_NE(columns->GetItem(0)->Position(), 0u) << "the first column was dropped further right";
}

TEST(TreeWindow, ADraggedColumnsPictureFollowsTheMouseAlongTheHeader) {
    // Both runs make the same mouse moves. With hoRestrictDrag the picture may follow the mouse
    // sideways only, without it downwards as well.
    for (bool restricted : {false, true}) {
        SCOPED_TRACE(restricted ? "restricted" : "free");
        TWindowFixture f;
        TScriptedDrag seam;
        TVTHeaderOptions options = f.Tree->Header()->Options() + TVTHeaderOptions{hoDrag};
        if (restricted) options.Include(hoRestrictDrag);
        f.Tree->Header()->SetOptions(options);
        // X 140 is inside the second column, 100 to 199. From here to the last move the mouse goes
        // 60 to the right and 38 - 8 = 30 down.
        QTest::mousePress(f.W(), Qt::LeftButton, Qt::NoModifier, HeaderAt(140));
        QTest::mouseMove(f.W(), HeaderAt(160));
        QTest::mouseMove(f.W(), HeaderAt(200, 38));
        Pump();
        EXPECT_TRUE(seam.PictureShown);
        ASSERT_FALSE(seam.PicturePositions.empty());
        // The second column's button, where it lies on the screen.
        const TPoint origin = f.Tree->ClientToScreen(TPoint{Border + 100, Border});
        EXPECT_EQ(origin, seam.PicturePositions.front());
        EXPECT_EQ(100, seam.ShownPicture->Width());
        EXPECT_EQ(HeaderHeight, seam.ShownPicture->Height());
        EXPECT_EQ((TPoint{origin.X + 60, origin.Y + (restricted ? 0 : 30)}), seam.PicturePositions.back());
        QTest::mouseRelease(f.W(), Qt::LeftButton, Qt::NoModifier, HeaderAt(200, 38));
        Pump();
        EXPECT_FALSE(seam.PictureShown);
    }
}

// Pressing a box only puts it into its pressed state; the change and OnChecked come with the
// release. Row 0 is released in place and changes, row 1 is released over row 4 and goes back,
// which leaves the count of changes at 1.
TEST(TreeWindow, ACheckBoxChangesOnlyWhenReleasedOverItsRow) {
    TWindowFixture f;
    f.Tree->TreeOptions()->SetMiscOptions(f.Tree->TreeOptions()->MiscOptions() +
                                          TVTMiscOptions{toCheckSupport});
    for (int i = 0; i < 2; ++i)
        f.Tree->SetCheckType(f.Node(i), ctCheckBox);
    int checked = 0;
    f.Tree->OnChecked = [&](TBaseVirtualTree*, PVirtualNode) { ++checked; };
    // X 30 in the client area lies on the check box, while the default X of Row, 35, is used to
    // click a row itself.
    const QPoint box = TWindowFixture::Row(0, 30);
    QTest::mousePress(f.W(), Qt::LeftButton, Qt::NoModifier, box);
    Pump();
    EXPECT_EQ(f.Tree->CheckState(f.Node(0)), csUncheckedPressed);
    QTest::mouseRelease(f.W(), Qt::LeftButton, Qt::NoModifier, box);
    Pump();
    EXPECT_EQ(f.Tree->CheckState(f.Node(0)), csCheckedNormal);
    EXPECT_EQ(checked, 1);

    QTest::mousePress(f.W(), Qt::LeftButton, Qt::NoModifier, TWindowFixture::Row(1, 30));
    QTest::mouseMove(f.W(), TWindowFixture::Row(4, 30));
    QTest::mouseRelease(f.W(), Qt::LeftButton, Qt::NoModifier, TWindowFixture::Row(4, 30));
    Pump();
    EXPECT_EQ(f.Tree->CheckState(f.Node(1)), csUncheckedNormal) << "released elsewhere: back as it was";
    EXPECT_EQ(checked, 1);
}

TEST(TreeWindow, CheckBoxesAndTreeLinesTakeNewSystemColoursWithoutANewTree) {
    TWindowFixture f;
    // The tree's own images are drawn in system colours, which is what this test changes.
    ClassicLook(f.Tree);
    f.Tree->TreeOptions()->SetMiscOptions(f.Tree->TreeOptions()->MiscOptions() +
                                          TVTMiscOptions{toCheckSupport});
    f.Tree->SetCheckType(f.Node(0), ctCheckBox);
    Pump();
    // The box's frame and the tree lines are drawn in the shadow colour.
    auto framePixels = [&](QColor C) {
        // Counts matching pixels in the first 60 columns of the first row, an area that holds both
        // the box and the tree lines. Each comparison adds 0 or 1.
        QImage shot = f.W()->grab().toImage();
        int n = 0;
        for (int y = Border + HeaderHeight; y < Border + HeaderHeight + RowHeight; ++y)
            for (int x = Border; x < Border + 60; ++x)
                n += shot.pixelColor(x, y) == C;
        return n;
    };
    const TColor shadow = ColorToRGB(clBtnShadow);
    const QColor old(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow));
    // Makes sure that the old colour is there to begin with; otherwise finding none of it later
    // would prove nothing.
    ASSERT_GT(framePixels(old), 10);
    SetSysColors({{int(clBtnShadow & 0xFF), RGB(200, 0, 0)}});
    Pump();
    const int now = framePixels(QColor(200, 0, 0));
    const int left = framePixels(old);
    // Both counts are taken before the old colour is put back, and checked after it. System
    // colours hold for the whole program, so they are restored before the checks.
    SetSysColors({{int(clBtnShadow & 0xFF), shadow}});
    EXPECT_GT(now, 10);
    EXPECT_EQ(left, 0);
}

TEST(TreeWindow, ANewTreeLineColourOutlinesTheExpandButtons) {
    TWindowFixture f;
    ClassicLook(f.Tree);
    // A button is drawn only for a node that has children.
    f.Tree->SetChildCount(f.Node(0), 2);
    Pump();
    // The button of the first row, left of its text.
    auto pixelsOf = [&](QColor C) {
        QImage shot = f.W()->grab().toImage();
        int n = 0;
        // Only the first 24 pixels are scanned, which hold the button and the lines next to it but
        // not the row's text.
        for (int y = Border + HeaderHeight; y < Border + HeaderHeight + RowHeight; ++y)
            for (int x = Border; x < Border + 24; ++x)
                n += shot.pixelColor(x, y) == C;
        return n;
    };
    const TColor shadow = ColorToRGB(clBtnShadow);
    const QColor old(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow));
    ASSERT_GT(pixelsOf(old), 10);
    // The tree's own colour changes here and not a system colour, so the button's picture has to
    // be made again for this tree to lose the old outline.
    f.Tree->Colors()->SetColor(5, RGB(200, 0, 0));
    Pump();
    EXPECT_GT(pixelsOf(QColor(200, 0, 0)), 10);
    EXPECT_EQ(pixelsOf(old), 0) << "no outline keeps the old colour";
}

TEST(TreeWindow, ScrollBarOptionsChangeTheBarsOfAShownTree) {
    TWindowFixture f(200);
    TScrollBarOptions* options = f.Tree->ScrollBarOptions();
    ASSERT_NE(VerticalBar(f.Tree), nullptr);
    // Two hundred rows would need a bar, so this shows that the option wins over the need to
    // scroll. Setting ssBoth must bring the bar back in the window already shown.
    options->SetScrollBars(ssNone);
    Pump();
    EXPECT_EQ(VerticalBar(f.Tree), nullptr);
    options->SetScrollBars(ssBoth);
    Pump();
    EXPECT_NE(VerticalBar(f.Tree), nullptr);

    // Nothing to scroll: no bar, unless it always shows.
    TWindowFixture few;
    EXPECT_EQ(VerticalBar(few.Tree), nullptr);
    // Five rows take 90 pixels and fit. The bar that is then forced to show is disabled, since
    // there is nothing to scroll.
    few.Tree->ScrollBarOptions()->SetAlwaysVisible(true);
    Pump();
    QScrollBar* bar = VerticalBar(few.Tree);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isEnabled());
}

namespace {
QScrollBar* HorizontalBarOf(TWinControl* Control) {
    for (QScrollBar* bar : Control->Widget()->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Horizontal && bar->isVisible()) return bar;
    return nullptr;
}
} // namespace

// The form's reading direction reaches the tree through its window: the
// columns swap sides, the bar shows the start of the rows at its right end,
// and back again.
TEST(TreeWindow, TheWindowsReadingDirectionTurnsColumnsAndTheBar) {
    TWindowFixture f;
    // The columns change sides with the reading direction only with this option; it is set before
    // the direction changes.
    f.Tree->TreeOptions()->SetAutoOptions(f.Tree->TreeOptions()->AutoOptions() +
                                          TVTAutoOptions{toAutoBidiColumnOrdering});
    // Three columns of 200 make 600 pixels, wider than the window, so the horizontal bar shows.
    for (int i = 0; i < 3; ++i)
        f.Tree->Header()->Columns()->GetItem(i)->SetWidth(200);
    Pump();
    QScrollBar* bar = HorizontalBarOf(f.Tree);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 0);

    // The direction is set on the form's widget, and Qt hands it down to children that have none
    // of their own. Column 0 goes from position 0 to 2, and the bar's value from its minimum to
    // its maximum.
    f.Form.Widget()->setLayoutDirection(Qt::RightToLeft);
    Pump();
    EXPECT_EQ(f.Tree->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(f.Tree->Header()->Columns()->GetItem(0)->Position(), 2u) << "the first column on the right";
    EXPECT_EQ(bar->value(), bar->maximum()) << "the rows' start is at the right end";

    f.Form.Widget()->setLayoutDirection(Qt::LeftToRight);
    Pump();
    EXPECT_EQ(f.Tree->BiDiMode(), bdLeftToRight);
    EXPECT_EQ(f.Tree->Header()->Columns()->GetItem(0)->Position(), 0u);
    EXPECT_EQ(bar->value(), 0);
}

// Disabling the form reaches the tree's window, which is drawn again.
TEST(TreeWindow, TheTreeHearsItsWindowDisabledAndDrawsItAgain) {
    TWindowFixture f;
    std::vector<WPARAM> enables;
    // The tree's own procedure is kept and called for each message, so the tree behaves as usual
    // while the test listens in.
    TWndMethod own = f.Tree->WindowProc();
    f.Tree->SetWindowProc([&](TMessage& Msg) {
        if (Msg.Msg == WM_ENABLE) enables.push_back(Msg.WParam);
        own(Msg);
    });
    int paints = 0;
    f.Tree->OnAfterPaint = [&](TBaseVirtualTree*, TCanvas*) { ++paints; };
    f.Form.Widget()->setEnabled(false);
    Pump();
    f.Form.Widget()->setEnabled(true);
    Pump();
    // The procedure refers to enables and own, which are destroyed before the fixture, while the
    // tree may still receive messages as it closes. It therefore has to be taken off here.
    f.Tree->SetWindowProc(nullptr);
    // WM_ENABLE carries 0 when the window is disabled and 1 when it is enabled, and each change
    // must arrive once.
    EXPECT_EQ(enables, (std::vector<WPARAM>{0, 1}));
    EXPECT_GE(paints, 2);
}

namespace {
bool IsColour(const QImage& Shot, int X, int Y, TColor C) {
    const TColor rgb = ColorToRGB(C);
    return Shot.pixelColor(X, Y) == QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
} // namespace

TEST(TreeWindow, ATogglingNodeSlidesTheRowsBelowItOnTheClock) {
    const int slide = 3 * RowHeight;
    for (bool expanding : {true, false}) {
        // The manual clock is in place before the window exists, so the animation moves only when
        // the test advances it.
        TManualTimers clock;
        TWindowFixture f;
        f.Tree->TreeOptions()->SetAnimationOptions({toAnimatedToggle});
        // With full row selection the highlight also covers the third column, where X 250 reads it
        // away from the text.
        f.Tree->TreeOptions()->SetSelectionOptions({toFullRowSelect});
        f.Tree->SetChildCount(f.Node(0), 3);
        if (!expanding) f.Tree->FullExpand(f.Node(0));
        // Taken as the sibling, because Node(1) is now the first child. This is the row that
        // slides: it stands at row 1 while the first node is collapsed and at row 4 when its three
        // children show.
        PVirtualNode second = f.Node(0)->NextSibling;
        f.Tree->SetSelected(second, true);
        f.Tree->SetFocus();
        Pump();
        // The selected row as a band: where its middle shows.
        auto bandAt = [&](int Y) { return IsColour(f.W()->grab().toImage(), 250, Y, clHighlight); };
        // Row 1 has its middle at 46 and row 4 at 100; expanding goes from 46 to 100, collapsing
        // the other way.
        const int from = TWindowFixture::Row(expanding ? 1 : 4).y();
        const int to = TWindowFixture::Row(expanding ? 4 : 1).y();
        ASSERT_TRUE(bandAt(from));

        // On the manual clock an unchanged tick count shows that ToggleNode returned without
        // running the animation to its end.
        const int64_t start = GetTickCount();
        f.Tree->ToggleNode(f.Node(0));
        const char* name = expanding ? "expanding" : "collapsing";
        EXPECT_EQ(f.Node(0)->States.Contains(vsExpanded), expanding) << name << ": the tree changes at once";
        EXPECT_TRUE(f.Tree->TreeStates().Contains(tsInAnimation)) << name;
        EXPECT_EQ(GetTickCount(), start) << name << ": nothing waited";
        EXPECT_TRUE(bandAt(from + (expanding ? 1 : -1)))
            << name << ": the first step moved the picture by a pixel";

        // Half of the 54-pixel slide is 27. Expanding then shows the 18-pixel band at y 64 to 81,
        // which holds the midpoint 73 and neither 46 nor 100, so the three checks together fix
        // where the picture is.
        clock.Advance(f.Tree->AnimationDuration() / 2);
        EXPECT_FALSE(bandAt(from)) << name;
        EXPECT_TRUE(bandAt((from + to) / 2)) << name << ": half the time, half the way";
        EXPECT_FALSE(bandAt(to)) << name;

        // More time passes than the rest of the animation needs, so it ends and the tree paints
        // itself again.
        clock.Advance(f.Tree->AnimationDuration());
        EXPECT_FALSE(f.Tree->TreeStates().Contains(tsInAnimation)) << name;
        EXPECT_TRUE(bandAt(to)) << name << ": the tree's own picture again";
        EXPECT_FALSE(bandAt((from + to) / 2)) << name;
        EXPECT_EQ(std::abs(to - from), slide);
    }
}

TEST(TreeWindow, AFittedColumnSlidesWhatLiesRightOfItOnTheClock) {
    TManualTimers clock;
    TWindowFixture f;
    TVirtualTreeColumn* name = f.Tree->Header()->Columns()->GetItem(0);
    TVirtualTreeColumn* age = f.Tree->Header()->Columns()->GetItem(1);
    age->SetOptions(age->Options() - TVTColumnOptions{coParentColor});
    age->SetColor(clYellow);
    // This makes 100 the width to go back to, 96 pixels away.
    name->SetWidth(196);
    Pump();
    // Where the yellow column starts, in a row below the nodes.
    auto ageStarts = [&] {
        QImage shot = f.W()->grab().toImage();
        for (int x = 0; x < shot.width(); ++x)
            if (IsColour(shot, x, 180, clYellow)) return x;
        return -1;
    };
    ASSERT_EQ(ageStarts(), Border + 196);

    // The column's width is final at once and only the picture lags behind: the 96 pixels are
    // covered in 32 steps of 3, and the first step, from 196 to 193, is drawn before the call
    // returns.
    name->RestorePreviousWidth();
    EXPECT_EQ(name->Width(), 100) << "the width changes at once";
    EXPECT_EQ(ageStarts(), Border + 193) << "the first of 32 steps of 3 pixels";
    // Half way would be 196 - 48 = 148; the bounds allow 28 pixels on either side, so the test
    // does not depend on the exact step.
    clock.Advance(16);
    const int half = ageStarts();
    EXPECT_GT(half, Border + 120);
    EXPECT_LT(half, Border + 176);
    clock.Advance(32);
    EXPECT_FALSE(f.Tree->TreeStates().Contains(tsInAnimation));
    EXPECT_EQ(ageStarts(), Border + 100);
}

namespace {
// A tree in tooltip mode whose first row has a text cut off in the second
// column, and the clock its hints' animations run on.
struct TTooltipFixture {
    // Members are made in this order and destroyed in reverse. The clock must be there before the
    // window and stay until after it, and Tree and First are read from Window.
    TManualTimers Clock;
    std::unique_ptr<TWindowFixture> Window = std::make_unique<TWindowFixture>();
    TVirtualStringTree* Tree = Window->Tree;
    PVirtualNode First = Window->Node(0);

    explicit TTooltipFixture(THintAnimationType Animation) {
        Application->SetActive(true);
        Tree->HintMode = hmTooltip;
        Tree->HintAnimation = Animation;
        Tree->SetShowHint(true);
        // Only the second column of the first row gets a text wider than its 100 pixels. "ok"
        // fits, so no other cell has a reason for a tooltip.
        Tree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex Column, TVSTTextType,
                                 WideString& Text) {
            Text = Node == First && Column == 1 ? u"a text far too wide for its column" : u"ok";
        };
        Tree->Invalidate();
        Pump();
    }
    // The hint window belongs to the application, so it is taken down here, before the clock and
    // the window go.
    ~TTooltipFixture() { Application->CancelHint(); }
    static TVirtualTreeHintWindow* Shown() {
        // Gives nullptr when no hint shows, and also when the hint that shows is of another class
        // than the tree's.
        THintWindow* w = Application->HintWindow();
        return w && w->Showing() ? dynamic_cast<TVirtualTreeHintWindow*>(w) : nullptr;
    }
    TVirtualTreeHintWindow* HoverRow(int Row) {
        // X 150 lies in the second column, the one whose text can be cut off. The caller gets the
        // hint as it stands after the move, without the clock having advanced.
        QTest::mouseMove(Window->W(), TWindowFixture::Row(Row, 150));
        Pump();
        return Shown();
    }
    // Pixels near the hint's right end, away from the text, in its top and
    // bottom row inside the frame.
    static QColor Top(TVirtualTreeHintWindow* W) {
        QImage shot = W->Widget()->grab().toImage();
        return shot.pixelColor(shot.width() - 3, 1);
    }
    static QColor Bottom(TVirtualTreeHintWindow* W) {
        QImage shot = W->Widget()->grab().toImage();
        return shot.pixelColor(shot.width() - 3, shot.height() - 2);
    }
};
const QColor White(255, 255, 255), InfoBk(0xFF, 0xFF, 0xE1);
} // namespace

TEST(TreeWindow, ATooltipShowsAtOnceExactlyOverACutOffTextAndFadesIn) {
    TTooltipFixture f(hatFade);
    // The clock does not move during the hover, so a hint that waited for the usual pause would
    // not be there yet.
    TVirtualTreeHintWindow* hint = f.HoverRow(0);
    ASSERT_NE(hint, nullptr) << "a tooltip needs no pause";
    TRect text = f.Tree->GetDisplayRect(f.First, 1, true, true);
    // The call names TControl's version, which counts from the control's corner. Border and header
    // height are added to the text's place in the client area for that reason.
    const TPoint origin =
        f.Tree->TControl::ClientToScreen({Border + text.Left, Border + HeaderHeight + text.Top});
    EXPECT_EQ(hint->BoundsRect(),
              (TRect{origin.X - 1, origin.Y - 1, origin.X + text.Width() + 1, origin.Y + text.Height() + 1}))
        << "over the text, a pixel larger on every side";
    // White is (255, 255, 255) and the hint colour (255, 255, 225), so blue is the one part that
    // changes during the fade. The checks below look for it strictly between 0xE1 and 0xFF.
    EXPECT_EQ(f.Top(hint), White) << "the fade starts from what lies below";
    // The fade is still under way after one AnimationDuration; two more bring it safely past its
    // end.
    f.Clock.Advance(f.Tree->AnimationDuration());
    const QColor half = f.Top(hint);
    EXPECT_GT(half.blue(), 0xE1);
    EXPECT_LT(half.blue(), 0xFF) << "half way between the cell and the hint colour";
    f.Clock.Advance(2 * f.Tree->AnimationDuration());
    EXPECT_FALSE(f.Tree->TreeStates().Contains(tsInAnimation));
    EXPECT_EQ(f.Top(hint), InfoBk) << "the hint colour at the end";

    QTest::keyClick(f.Window->W(), Qt::Key_Shift);
    Pump();
    // The same window must still be shown, not a new one in its place.
    EXPECT_EQ(f.Shown(), hint) << "typing leaves it";
    EXPECT_EQ(f.HoverRow(1), nullptr) << "a text that fits shows none";
}

TEST(TreeWindow, ASlidingTooltipComesDownFromTheTopAndGoesWithItsTree) {
    TTooltipFixture f(hatSlide);
    TVirtualTreeHintWindow* hint = f.HoverRow(0);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(f.Top(hint), White);
    // Half way through, the hint's lower half fills the top of its window. The top line is already
    // in the hint colour while the bottom line still shows the white cell.
    f.Clock.Advance(f.Tree->AnimationDuration() / 2);
    EXPECT_EQ(f.Top(hint), InfoBk) << "the hint's lower half shows at the top";
    EXPECT_EQ(f.Bottom(hint), White) << "what lies below still shows under it";

    // The tree goes while an animation timer is still pending. From here f.Tree, f.First and the
    // window's own Tree pointer must not be used; the fixture's destructor does not touch them.
    delete f.Tree;
    EXPECT_EQ(f.Shown(), nullptr) << "the hint goes with its tree, in the middle of its animation";
    // Lets leftover timers run: one that still worked on the deleted tree or its hint would show
    // here.
    f.Clock.Advance(1000);
}

TEST(TreeWindow, APlainHintSpeaksInTheScreensHintFontNotTheTrees) {
    TTooltipFixture f(hatNone);
    // In this mode the hint is the control's hint text, whatever cell lies under the mouse, so a
    // row whose text fits will do.
    f.Tree->HintMode = hmHint;
    f.Tree->SetHint("Staff list");
    // A negative height is a character height in pixels. With 40 pixels in the tree's font, a hint
    // that used it by mistake would come out clearly higher than one line of an ordinary hint
    // font.
    f.Tree->Font()->SetHeight(-40);
    f.HoverRow(1);
    f.Clock.Advance(1000); // past the pause, before the hint hides
    TVirtualTreeHintWindow* hint = f.Shown();
    ASSERT_NE(hint, nullptr);
    TFont hintFont;
    GetScreenHintFont(&hintFont);
    EXPECT_LT(hint->Height(), -hintFont.Height() + 16) << "a line of the hint font with its frame";
}

namespace {
// Opens the protected choice of animation for a direct call; the tree needs no owner or window for
// it.
struct TAnimatedHintTree : TVirtualStringTree {
    TAnimatedHintTree() : TVirtualStringTree(nullptr) {}
    using TBaseVirtualTree::DoGetAnimationType;
};
} // namespace

TEST(TreeWindow, TheSystemDefaultHintAnimationIsTheDesktops) {
    struct TCase {
        bool Animate, Fade;
        THintAnimationType Expected;
    };
    TWindowFixture shown; // the desktop's settings need the application
    // These settings hold for the whole application, so they are kept here and put back at the
    // end.
    const bool general = QApplication::isEffectEnabled(Qt::UI_General);
    const bool animate = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
    const bool fade = QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
    TAnimatedHintTree tree;
    // Qt treats the general switch as a condition for the single effects, so it has to be on
    // before they are tried.
    QApplication::setEffectEnabled(Qt::UI_General, true);
    // Animation off wins even with fading on; with animation on, the fade setting chooses between
    // fading and sliding.
    for (TCase c : {TCase{false, true, hatNone}, TCase{true, true, hatFade}, TCase{true, false, hatSlide}}) {
        // Turning fading on turns animation on too.
        QApplication::setEffectEnabled(Qt::UI_FadeTooltip, c.Fade);
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, c.Animate);
        EXPECT_EQ(c.Expected, tree.DoGetAnimationType()) << c.Animate << c.Fade;
        tree.HintAnimation = hatSlide;
        EXPECT_EQ(hatSlide, tree.DoGetAnimationType()) << "a set animation stays";
        // Goes back to the system default, so that the next case asks the desktop again and not
        // the value just set.
        tree.HintAnimation = hatSystemDefault;
    }
    // Fading goes back before animation: turning it on also turns animation on, so the saved
    // animation setting must be written last.
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, fade);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, animate);
    QApplication::setEffectEnabled(Qt::UI_General, general);
}

TEST(TreeWindow, ASearchThatFindsNothingSounds) {
    TWindowFixture f;
    f.Tree->SetIncrementalSearch(isAll);
    f.Tree->OnGetText = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType, WideString& Text) {
        Text = u"apple";
    };
    f.Click(TWindowFixture::Row(0));
    // The count runs for the whole program, so the test compares with its value before typing.
    const int beeps = BeepCount();
    QTest::keyClicks(f.W(), "a");
    Pump();
    EXPECT_EQ(beeps, BeepCount()) << "a search that finds its row is silent";
    // No row matches after this key, whether the search goes on as "az" or starts again with "z",
    // since each cell reads "apple".
    QTest::keyClicks(f.W(), "z");
    Pump();
    EXPECT_EQ(beeps + 1, BeepCount());
}

// F1 opens the program's help on the first topic found: the owner's for the
// focused node, then the tree's, then its form's; without the owner's
// handler F1 does nothing.
TEST(TreeWindow, FOneOpensTheHelpOfTheNodeTheTreeOrItsForm) {
    struct TCase {
        const char* Name;
        bool Handler;
        int Node, Tree, Form;
        std::vector<intptr_t> Opened;
    };
    // A topic of 0 means none and passes the question on: with 0 from the owner, 9 on the tree and
    // 77 on the form, 9 opens. In the last case the tree and the form have topics, but without the
    // owner's handler nothing opens.
    const TCase cases[] = {
        {"the node's", true, 5, 9, 77, {5}},  {"the tree's", true, 0, 9, 77, {9}},
        {"the form's", true, 0, 0, 77, {77}}, {"none", true, 0, 0, 0, {}},
        {"no handler", false, 5, 9, 77, {}},
    };
    for (const TCase& c : cases) {
        TWindowFixture f;
        std::vector<intptr_t> opened;
        // The handler is set on the application and writes to a list that lives for one case only,
        // so it is cleared again before the list goes.
        Application->OnHelp = [&](uint16_t Command, intptr_t Data, bool&) {
            EXPECT_EQ(Command, HELP_CONTEXT);
            opened.push_back(Data);
            return true;
        };
        if (c.Handler)
            f.Tree->OnGetHelpContext = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, int& Context) {
                Context = c.Node;
            };
        f.Tree->SetHelpContext(c.Tree);
        f.Form.SetHelpContext(c.Form);
        // Focuses a row, so that the owner is asked about a node when F1 is pressed.
        f.Click(TWindowFixture::Row(1));
        QTest::keyClick(f.W(), Qt::Key_F1);
        Pump();
        Application->OnHelp = nullptr;
        EXPECT_EQ(opened, c.Opened) << c.Name;
    }
}

TEST(TreeWindow, TheHeaderPopUpListsTheColumnsAndHidesOne) {
    TWindowFixture f;
    TScriptedMenus menus;
    // The menu is owned by the form and needs no delete here.
    auto* popup = new TVTHeaderPopupMenu(&f.Form);
    popup->OnAddHeaderPopupItem = [](TBaseVirtualTree*, TColumnIndex Column, TAddPopupItemType& Cmd) {
        if (Column == 1) Cmd = apDisabled;
    };
    f.Tree->Header()->SetPopupMenu(popup);
    // Moves "City" to the front, so that the order of positions differs from the order of the
    // columns and the test can tell which one the menu follows.
    f.Tree->Header()->Columns()->GetItem(2)->SetPosition(0);
    // The answer is queued before the click, since the menu asks for it as soon as it opens.
    // Choosing the item of a visible column hides that column.
    menus.Answers.push_back(TScriptedMenus::Choose("Name"));
    QTest::mouseClick(f.W(), Qt::RightButton, Qt::NoModifier, HeaderAt(150));
    Pump();
    ASSERT_EQ(menus.Log.size(), 1u);
    EXPECT_EQ(menus.Log[0].Shown, (std::vector<AnsiString>{"City", "Name", "Age"})) << "in position order";
    EXPECT_FALSE(f.Tree->Header()->Columns()->GetItem(0)->Options().Contains(coVisible));
    EXPECT_FALSE(popup->Items()->Items(2)->Enabled()) << "apDisabled greys the item";

    // With one column left visible its item cannot hide it.
    TVirtualTreeColumn* city = f.Tree->Header()->Columns()->GetItem(2);
    // "Name" is already hidden by the menu, so hiding "Age" leaves "City" as the last visible
    // column.
    f.Tree->Header()->Columns()->GetItem(1)->SetOptions(f.Tree->Header()->Columns()->GetItem(1)->Options() -
                                                        TVTColumnOptions{coVisible});
    // nullptr stands for closing the menu without a choice; the menu is opened here just to have
    // its items built again.
    menus.Answers.push_back([](TPopupMenu*) { return nullptr; });
    // The menu is opened by hand and not by a click in the header, so it has to be told which tree
    // it works for.
    popup->SetPopupComponent(f.Tree);
    popup->Popup(0, 0);
    EXPECT_TRUE(city->Options().Contains(coVisible));
    EXPECT_FALSE(popup->Items()->Items(0)->Enabled());
}

// Each component the tree or its header refers to may be freed before the
// tree: the slot empties, custom check images give way to the tree's own,
// and painting, right clicks and check boxes go on without it.
TEST(TreeWindow, AComponentItRefersToThatIsFreedIsLetGo) {
    struct TCase {
        const char* Name;
        std::function<TComponent*(TVirtualStringTree*)> Attach;
        std::function<bool(TVirtualStringTree*)> Empty;
    };
    // The list holds one picture, so index 0, which the handlers and the header column ask for
    // below, exists until the list is freed.
    auto images = [](TVirtualStringTree* Tree) {
        auto* list = new TImageList(Tree->Owner());
        TBitmap picture(16, 16);
        list->Add(&picture);
        return list;
    };
    const TCase cases[] = {
        {"Images",
         [&](TVirtualStringTree* T) {
             auto* l = images(T);
             T->SetImages(l);
             return l;
         },
         [](TVirtualStringTree* T) { return !T->Images(); }},
        {"StateImages",
         [&](TVirtualStringTree* T) {
             auto* l = images(T);
             T->SetStateImages(l);
             return l;
         },
         [](TVirtualStringTree* T) { return !T->StateImages(); }},
        {"CustomCheckImages",
         [&](TVirtualStringTree* T) {
             auto* l = images(T);
             // The custom list counts only with the kind set to ckCustom. After it is freed, the
             // kind must have gone back to ckLightCheck, with the shared images of that kind in
             // use.
             T->SetCustomCheckImages(l);
             T->SetCheckImageKind(ckCustom);
             return l;
         },
         [](TVirtualStringTree* T) {
             return !T->CustomCheckImages() && T->CheckImageKind() == ckLightCheck &&
                    T->CheckImages() == SharedCheckImages(ckLightCheck);
         }},
        {"the header's Images",
         [&](TVirtualStringTree* T) {
             auto* l = images(T);
             T->Header()->SetImages(l);
             return l;
         },
         [](TVirtualStringTree* T) { return !T->Header()->Images(); }},
        {"the header's PopupMenu",
         [](TVirtualStringTree* T) {
             auto* m = new TVTHeaderPopupMenu(T->Owner());
             T->Header()->SetPopupMenu(m);
             return m;
         },
         [](TVirtualStringTree* T) { return !T->Header()->PopupMenu(); }},
        {"PopupMenu",
         [](TVirtualStringTree* T) {
             auto* m = new TPopupMenu(T->Owner());
             T->SetPopupMenu(m);
             return m;
         },
         [](TVirtualStringTree* T) { return !T->PopupMenu(); }},
    };
    for (const TCase& c : cases) {
        TWindowFixture f;
        TScriptedMenus menus;
        f.Tree->TreeOptions()->SetMiscOptions(f.Tree->TreeOptions()->MiscOptions() +
                                              TVTMiscOptions{toCheckSupport});
        f.Tree->SetCheckType(f.Node(0), ctCheckBox);
        f.Tree->Header()->SetOptions(f.Tree->Header()->Options() + TVTHeaderOptions{hoShowImages});
        f.Tree->Header()->Columns()->GetItem(0)->SetImageIndex(0);
        // Makes each cell ask for picture 0, so that painting would reach for the freed list if
        // the tree still held it.
        f.Tree->OnGetImageIndex = [](TBaseVirtualTree*, PVirtualNode, TVTImageKind, TColumnIndex, bool&,
                                     int& Index) { Index = 0; };
        // Attach puts the component into its slot and returns it, so it is deleted while the tree
        // refers to it and its owner, the form, still lives.
        delete c.Attach(f.Tree);
        EXPECT_TRUE(c.Empty(f.Tree)) << c.Name;
        f.Tree->Invalidate();
        EXPECT_FALSE(f.W()->grab().isNull()) << c.Name;
        // One right click goes to the header and one to a row, as each has its own menu slot. No
        // menu may open in any of the cases, because the one that was set has been freed.
        QTest::mouseClick(f.W(), Qt::RightButton, Qt::NoModifier, HeaderAt(50));
        Pump();
        QTest::mouseClick(f.W(), Qt::RightButton, Qt::NoModifier, TWindowFixture::Row(1));
        Pump();
        EXPECT_TRUE(menus.Log.empty()) << c.Name;
        // The check box of a row still toggles, drawn from the images in use.
        f.Click(TWindowFixture::Row(0, 30));
        EXPECT_EQ(f.Tree->CheckState(f.Node(0)), csCheckedNormal) << c.Name;
    }
}

TEST(TreeWindow, OneRightClickOrMenuKeyShowsOneMenuTheRightOne) {
    struct TCase {
        const char* Name;
        bool TreeMenu, OwnersMenu, HeaderMenu, FormMenu;
        bool Key;          // the menu key, else a right click
        int Y;             // of the click, in the widget
        const char* Shown; // the menu that shows, or nothing
    };
    const int row = TWindowFixture::Row(1).y();
    // For a right click the tree's assigned menu comes before the owner's, for the menu key the
    // owner's comes first: the cases "assigned wins" and "menu key, the owner's" set up the same
    // two menus and expect different ones. The form's menu serves when the tree offers none.
    const TCase cases[] = {
        {"assigned", true, false, false, false, false, row, "TreeMenu"},
        {"the owner's", false, true, false, false, false, row, "OwnersMenu"},
        {"assigned wins", true, true, false, false, false, row, "TreeMenu"},
        {"the form's", false, false, false, true, false, row, "FormMenu"},
        {"the owner's before the form's", false, true, false, true, false, row, "OwnersMenu"},
        {"the header's", true, false, true, false, false, HeaderAt(0).y(), "HeaderMenu"},
        {"menu key, assigned", true, false, false, false, true, 0, "TreeMenu"},
        {"menu key, the owner's", true, true, false, false, true, 0, "OwnersMenu"},
        {"none", false, false, false, false, false, row, nullptr},
    };
    for (const TCase& c : cases) {
        TWindowFixture f;
        TScriptedMenus menus;
        // The name is what the log of shown menus is compared with, so each menu needs its own.
        auto menu = [&](const char* Name) {
            auto* m = new TPopupMenu(&f.Form);
            m->SetName(Name);
            return m;
        };
        if (c.TreeMenu) f.Tree->SetPopupMenu(menu("TreeMenu"));
        if (c.HeaderMenu) f.Tree->Header()->SetPopupMenu(menu("HeaderMenu"));
        if (c.FormMenu) f.Form.SetPopupMenu(menu("FormMenu"));
        if (c.OwnersMenu) {
            TPopupMenu* owners = menu("OwnersMenu");
            f.Tree->OnGetPopupMenu = [owners](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TPoint, bool&,
                                              TPopupMenu*& Menu) { Menu = owners; };
        }
        // Gives row 1 the focus, so that the menu key has a node to act on.
        f.Click(TWindowFixture::Row(1));
        if (c.Key)
            QTest::keyClick(f.W(), Qt::Key_Menu);
        else
            QTest::mouseClick(f.W(), Qt::RightButton, Qt::NoModifier, QPoint(Border + 35, c.Y));
        Pump();
        if (!c.Shown) {
            EXPECT_TRUE(menus.Log.empty()) << c.Name;
            continue;
        }
        // Exactly one entry: a second menu, from the form after the tree's for example, would fail
        // here.
        ASSERT_EQ(menus.Log.size(), 1u) << c.Name;
        EXPECT_EQ(menus.Log[0].MenuName, c.Shown) << c.Name;
        // The state set while a menu is open must be gone once it has closed, or the tree would go
        // on as if it were still open.
        EXPECT_FALSE(f.Tree->TreeStates().Contains(tsPopupMenuShown)) << c.Name;
    }
}

TEST(TreeWindow, OnContextPopupMayKeepTheMenuFromShowing) {
    for (bool key : {false, true}) {
        for (bool handled : {false, true}) {
            SCOPED_TRACE(std::string(key ? "menu key" : "right click") + (handled ? ", handled" : ""));
            TWindowFixture f;
            TScriptedMenus menus;
            // The menu is on the form and the tree has none, so a request that the tree's handler
            // lets pass still has a menu to show.
            auto* menu = new TPopupMenu(&f.Form);
            menu->SetName("FormMenu");
            f.Form.SetPopupMenu(menu);
            std::vector<TPoint> asked;
            f.Tree->OnContextPopup = [&](TObject*, TPoint MousePos, bool& Handled) {
                asked.push_back(MousePos);
                Handled = handled;
            };
            f.Click(TWindowFixture::Row(1));
            if (key)
                QTest::keyClick(f.W(), Qt::Key_Menu);
            else
                QTest::mouseClick(f.W(), Qt::RightButton, Qt::NoModifier, TWindowFixture::Row(1));
            Pump();
            ASSERT_EQ(1u, asked.size());
            const QPoint row = TWindowFixture::Row(1);
            // The menu key has no mouse position and reports (-1, -1). For the click the frame and
            // the header are taken off: (37, 46) in the widget becomes (35, 27).
            const TPoint expected =
                key ? TPoint{-1, -1} : TPoint{row.x() - Border, row.y() - Border - HeaderHeight};
            EXPECT_EQ(expected, asked[0]) << "a client point inside the frame, below the header";
            EXPECT_EQ(handled ? 0u : 1u, menus.Log.size());
        }
    }
}

TEST(TreeWindow, AccessibilityEventsReachTheProvidersObject) {
    struct TRecorder : IAccessible {
        std::vector<unsigned> Events;
        void NotifyEvent(unsigned Event) override { Events.push_back(Event); }
    };
    // Hands out the same recorder each time, so the test can read the events from it after the
    // provider is unregistered.
    struct TProvider : IAccessibleProvider {
        std::shared_ptr<TRecorder> Object = std::make_shared<TRecorder>();
        std::shared_ptr<IAccessible> CreateIAccessible(TBaseVirtualTree*) override { return Object; }
    };
    TWindowFixture f;
    EXPECT_EQ(f.Tree->Perform(WM_GETOBJECT, 0, OBJID_CLIENT), 0) << "no provider, no object";
    auto provider = std::make_shared<TProvider>();
    GetAccessibilityFactory()->RegisterAccessibleProvider(provider);
    // The object is asked for before the click, so that it exists when the events are sent.
    EXPECT_NE(f.Tree->Perform(WM_GETOBJECT, 0, OBJID_CLIENT), 0);
    EXPECT_EQ(f.Tree->Perform(WM_GETOBJECT, 0, -1), 0) << "only the client object is answered";
    f.Click(TWindowFixture::Row(2));
    // The factory is shared by the whole program, so the provider is taken out before the checks.
    GetAccessibilityFactory()->UnRegisterAccessibleProvider(provider);
    // One click that moves the focus sends these six events in this order; the comparison also
    // fails on one that comes twice.
    const std::vector<unsigned> focus{VTAccessibleEvent::LocationChange, VTAccessibleEvent::NameChange,
                                      VTAccessibleEvent::ValueChange,    VTAccessibleEvent::StateChange,
                                      VTAccessibleEvent::Selection,      VTAccessibleEvent::Focus};
    EXPECT_EQ(provider->Object->Events, focus);
}

namespace {
// A provider's object of a tree: its rows are its children, named by their
// text in the first column.
struct TRowsObject : IAccessible {
    TVirtualStringTree* Tree;
    explicit TRowsObject(TVirtualStringTree* T) : Tree(T) {}
    // The list is built anew on each call, so it follows rows that expand, collapse or go. The
    // visible rows in tree order are the children.
    std::vector<PVirtualNode> Rows() {
        std::vector<PVirtualNode> rows;
        for (PVirtualNode n = Tree->GetFirstVisible(); n; n = Tree->GetNextVisible(n))
            rows.push_back(n);
        return rows;
    }
    int ChildCount() override { return int(Rows().size()); }
    // Child 0 is the tree itself (CHILDID_SELF) and rows count from 1, so child 3 is Rows()[2].
    // State and Role use the same numbers, and Child may not exceed ChildCount().
    AnsiString Name(int Child) override {
        return Child == CHILDID_SELF ? AnsiString("Testees")
                                     : WideToAnsi(Tree->GetCellText(Rows()[Child - 1], 0));
    }
    unsigned Role(int Child) override {
        return Child == CHILDID_SELF ? ROLE_SYSTEM_OUTLINE : ROLE_SYSTEM_OUTLINEITEM;
    }
    unsigned State(int Child) override {
        if (Child == CHILDID_SELF) return STATE_SYSTEM_FOCUSABLE;
        return Rows()[Child - 1] == Tree->FocusedNode() ? STATE_SYSTEM_FOCUSED : 0;
    }
    // Gives the focused row's place plus 1, or the tree itself when nothing has the focus or the
    // focused node is not among the visible rows.
    int FocusChild() override {
        std::vector<PVirtualNode> rows = Rows();
        auto it = std::find(rows.begin(), rows.end(), Tree->FocusedNode());
        return it == rows.end() ? CHILDID_SELF : int(it - rows.begin()) + 1;
    }
};

} // namespace

TEST(TreeWindow, AScreenReaderNamesTheFocusedRowAndFollowsTheFocus) {
    struct TProvider : IAccessibleProvider {
        std::shared_ptr<IAccessible> CreateIAccessible(TBaseVirtualTree* Tree) override {
            return std::make_shared<TRowsObject>(static_cast<TVirtualStringTree*>(Tree));
        }
    };
    TWindowFixture f;
    f.Tree->OnGetText = [](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex, TVSTTextType,
                           WideString& Text) { Text = u"Row " + AnsiToWide(std::to_string(Node->Index)); };
    auto provider = std::make_shared<TProvider>();
    GetAccessibilityFactory()->RegisterAccessibleProvider(provider);
    std::vector<AnsiString> focusNames;
    // The listener hears the whole program, so it keeps just the focus events of this tree. It
    // refers to local variables and is taken off again below.
    SetAccessibleEventListener([&](const TAccessibleEventRecord& R) {
        if (R.Event == EVENT_OBJECT_FOCUS && R.Control == f.Tree) focusNames.push_back(R.Name);
    });

    f.Click(TWindowFixture::Row(2));
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(f.W());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_EQ(tree->text(QAccessible::Name), "Testees");
    ASSERT_NE(tree->focusChild(), nullptr);
    EXPECT_EQ(tree->focusChild()->text(QAccessible::Name), "Row 2");
    EXPECT_TRUE(tree->focusChild()->state().focused);
    EXPECT_EQ(tree->focusChild()->role(), QAccessible::TreeItem);
    // Qt counts children from 0 and the five rows come last, so row 2 is at childCount - 5 + 2:
    // with two bars in front, 7 - 5 + 2 = 4.
    EXPECT_EQ(tree->indexOfChild(tree->focusChild()), tree->childCount() - 5 + 2)
        << "the rows come after the bars";

    QTest::keyClick(f.W(), Qt::Key_Down);
    Pump();
    // The interface asked for before the key press is used again; it must follow the focus and not
    // keep the row it first reported.
    EXPECT_EQ(tree->focusChild()->text(QAccessible::Name), "Row 3");

    SetAccessibleEventListener(nullptr);
    GetAccessibilityFactory()->UnRegisterAccessibleProvider(provider);
    EXPECT_EQ(focusNames, (std::vector<AnsiString>{"Row 2", "Row 3"}))
        << "each focus change told, naming the row";
}

TEST(TreeWindow, AMillionRowsOpenScrollAndCloseInitialisingOnlyWhatShows) {
    // Kept in a pointer, so that closing the window with its million nodes is part of the test
    // itself.
    auto f = std::make_unique<TWindowFixture>(1000000);
    // 220 / 18 gives 12, and 2 more allow for rows cut off at the top and bottom: 14 rows at most.
    const int shown = 220 / RowHeight + 2;
    EXPECT_GT(f->Inits, 0);
    EXPECT_LE(f->Inits, shown);
    // Jumps straight to the end. The rows passed over must stay uninitialised, so one more
    // windowful is allowed, 28 in total.
    f->Tree->SetOffsetY(-(f->Tree->RangeY() - f->Tree->ClientHeight()));
    f->Tree->Invalidate();
    Pump();
    EXPECT_LE(f->Inits, 2 * shown);
    EXPECT_TRUE(f->Tree->Selected(f->Tree->GetLastNoInit()) == false);
    f.reset();
}

TEST(TreeWindow, AnOwnersFailureWhilePaintingLeavesTheTreeUsable) {
    TWindowFixture f;
    int failures = 0;
    // Only the first call throws; later calls leave the text alone, so the next paint can finish.
    f.Tree->OnGetText = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType, WideString&) {
        if (failures++ == 0) throw Exception("owner");
    };
    // Takes the owner's exception at the top, so that it ends there quietly while the tree
    // recovers.
    Application->OnException = [](TObject*, const Exception&) {};
    f.Tree->Invalidate();
    Pump();
    f.Click(TWindowFixture::Row(1));
    Application->OnException = nullptr;
    // The state that marks a paint in progress must be cleared although the paint was left by an
    // exception.
    EXPECT_FALSE(f.Tree->TreeStates().Contains(tsPainting));
    EXPECT_EQ(f.Tree->FocusedNode(), f.Node(1));
}

TEST(TreeWindow, AnOwnersFailureDuringInputReachesTheTopHandlerAndLeavesTheTreeUsable) {
    struct TCase {
        const char* Name;
        // Arm hooks whatever function it is given into the event of its case: first one that
        // throws, later one that does nothing and so replaces the failing one.
        std::function<void(TWindowFixture&, std::function<void()>)> Arm; // sets the failing handler
        std::function<void(TWindowFixture&)> Input;
    };
    const QPoint box = TWindowFixture::Row(0, 30);
    const TCase cases[] = {
        {"a click's focus change",
         [](TWindowFixture& F, std::function<void()> Fail) {
             F.Tree->OnFocusChanged = [Fail](TBaseVirtualTree*, PVirtualNode, TColumnIndex) { Fail(); };
         },
         [](TWindowFixture& F) { F.Click(TWindowFixture::Row(1)); }},
        {"a check box released",
         [](TWindowFixture& F, std::function<void()> Fail) {
             F.Tree->OnChecked = [Fail](TBaseVirtualTree*, PVirtualNode) { Fail(); };
         },
         [box](TWindowFixture& F) { F.Click(box); }},
        {"a right click's menu",
         [](TWindowFixture& F, std::function<void()> Fail) {
             F.Tree->OnGetPopupMenu = [Fail](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TPoint, bool&,
                                             TPopupMenu*&) { Fail(); };
         },
         [](TWindowFixture& F) {
             QTest::mouseClick(F.W(), Qt::RightButton, Qt::NoModifier, TWindowFixture::Row(2));
             Pump();
         }},
        {"a key's expansion",
         [](TWindowFixture& F, std::function<void()> Fail) {
             F.Tree->OnExpanding = [Fail](TBaseVirtualTree*, PVirtualNode, bool&) { Fail(); };
         },
         [](TWindowFixture& F) {
             // The node has children and is collapsed, so the Right key tries to expand it and the
             // owner is asked first.
             F.Tree->SetFocusedNode(F.Node(0));
             QTest::keyClick(F.W(), Qt::Key_Right);
             Pump();
         }},
        {"a key's action",
         [](TWindowFixture& F, std::function<void()> Fail) {
             F.Tree->OnKeyAction = [Fail](TBaseVirtualTree*, uint16_t&, TShiftState&, bool&) { Fail(); };
         },
         [](TWindowFixture& F) {
             QTest::keyClick(F.W(), Qt::Key_Down);
             Pump();
         }},
    };
    for (const TCase& c : cases) {
        TWindowFixture f;
        f.Tree->TreeOptions()->SetMiscOptions(f.Tree->TreeOptions()->MiscOptions() +
                                              TVTMiscOptions{toCheckSupport});
        f.Tree->SetCheckType(f.Node(0), ctCheckBox);
        f.Tree->SetChildCount(f.Node(0), 2);
        std::vector<AnsiString> reported;
        Application->OnException = [&](TObject*, const Exception& E) { reported.push_back(E.Message); };
        c.Arm(f, [] { throw Exception("owner"); });
        c.Input(f);
        // One input must give one report: an exception that was swallowed on the way, or raised
        // twice, fails here.
        EXPECT_EQ(reported, std::vector<AnsiString>{"owner"}) << c.Name;
        // These states are set at a press and cleared at the release or when the menu closes. The
        // product of the two sets is their intersection, so it must be empty.
        const TVirtualTreeStates pending{tsLeftButtonDown,  tsRightButtonDown, tsMouseCheckPending,
                                         tsKeyCheckPending, tsDrawSelPending,  tsOLEDragPending,
                                         tsPopupMenuShown};
        EXPECT_TRUE((f.Tree->TreeStates() * pending).Empty()) << c.Name << ": nothing left pending";
        EXPECT_EQ(GetCapture(), nullptr) << c.Name;
        EXPECT_NE(f.Tree->CheckState(f.Node(0)), csUncheckedPressed)
            << c.Name << ": the box is not left pressed";

        // The tree goes on as before.
        c.Arm(f, [] {});
        f.Click(TWindowFixture::Row(4));
        // Node(4) would not do, since the first node's children count in that walk. The node
        // stayed collapsed, so row 4 is the last top-level node.
        EXPECT_EQ(f.Tree->FocusedNode(), f.Tree->GetLastChild(nullptr)) << c.Name;
        EXPECT_EQ(f.Tree->SelectedCount(), 1) << c.Name;
        Application->OnException = nullptr;
    }
}

TEST(TreeWindow, TheScrollBarShowsTheTreeAndScrollsIt) {
    TWindowFixture f(200);
    QScrollBar* bar = VerticalBar(f.Tree);
    ASSERT_NE(bar, nullptr);
    // The lowest offset: the content's height less one client area, negative as the content moves
    // up.
    const int64_t end = -(f.Tree->RangeY() - f.Tree->ClientHeight());
    // A page is one client height, so the tree must move by exactly that much, and the bar's value
    // is the offset with its sign turned.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    Pump();
    EXPECT_EQ(f.Tree->OffsetY(), -f.Tree->ClientHeight());
    EXPECT_EQ(bar->value(), f.Tree->ClientHeight()) << "the bar shows where the tree went";
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    Pump();
    EXPECT_EQ(f.Tree->OffsetY(), end);
    DragThumb(bar, 100);
    EXPECT_EQ(f.Tree->OffsetY(), -100) << "the dragged thumb";
    // The state lasts while the thumb is held and must end with the release.
    EXPECT_FALSE(f.Tree->TreeStates().Contains(tsThumbTracking));
    // The other direction: the tree is scrolled by code and the bar has to follow.
    f.Tree->SetOffsetY(-180);
    Pump();
    EXPECT_EQ(bar->value(), 180) << "and the tree's own scrolling moves the thumb";
}

TEST(TreeWindow, ScrolledPixelsMatchAFullRepaint) {
    TWindowFixture f(200);
    f.Tree->OnGetText = [](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex Column, TVSTTextType,
                           WideString& Text) {
        // Each cell gets a text of its own, so a row or cell left in the wrong place changes the
        // picture.
        Text = u"row " + AnsiToWide(IntToStr(int(Node->Index))) + u"." + AnsiToWide(IntToStr(Column));
    };
    f.Tree->Invalidate();
    Pump();
    // Down, back up part of the way, and sideways: the header stays put.
    for (int64_t offset : {-2 * RowHeight, -RowHeight / 2, -7 * RowHeight}) {
        SCOPED_TRACE(offset);
        f.Tree->SetOffsetY(offset);
        Pump();
        const QImage scrolled = f.W()->grab().toImage();
        // The first picture may be put together from moved pixels and newly painted strips; after
        // this the whole window is drawn afresh, and both must be equal in each pixel.
        f.Tree->Invalidate();
        Pump();
        EXPECT_EQ(scrolled, f.W()->grab().toImage());
    }
}

TEST(TreeWindow, ATreeTallerThanTheBarsCountScrollsThroughAllOfIt) {
    TForm form(nullptr);
    form.SetBounds(40, 40, 320, 220);
    auto* tree = new TVirtualStringTree(&form);
    tree->SetParent(&form);
    tree->SetAlign(TAlign::alClient);
    // Set before the rows are made, since nodes take the default height when they are created.
    tree->SetDefaultNodeHeight(3000);
    // A QScrollBar counts in int, up to 2,147,483,647, so one step cannot stand for one pixel here
    // and the tree has to scale.
    tree->SetRootNodeCount(1000000); // 3 * 10^9 pixels
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    Pump();
    QScrollBar* bar = VerticalBar(tree);
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->maximum(), 1000000);
    DragThumb(bar, bar->maximum() / 2);
    const double half = double(tree->RangeY()) / 2;
    // The scaling rounds, so a thousandth of the half way is allowed: about 1.5 million pixels, or
    // 500 rows.
    EXPECT_NEAR(double(-tree->OffsetY()), half, half / 1000);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    Pump();
    // The end must be reached exactly in spite of the scaling, or the last rows could not be
    // scrolled to with the bar.
    EXPECT_EQ(tree->OffsetY(), -(tree->RangeY() - tree->ClientHeight()));
}

TEST(TreeWindow, TheMouseOverAColumnEdgeShowsTheSplitAndResizingHoldsTheCapture) {
    TWindowFixture f;
    // X 100 is where the first column ends and the second begins.
    const QPoint edge = HeaderAt(100, HeaderHeight / 2);
    QTest::mouseMove(f.W(), HeaderAt(50, HeaderHeight / 2));
    Pump();
    EXPECT_EQ(GetCursor(), StandardCursor(crArrow));
    QTest::mouseMove(f.W(), edge);
    Pump();
    EXPECT_EQ(GetCursor(), StandardCursor(crHSplit));
    QTest::mousePress(f.W(), Qt::LeftButton, Qt::NoModifier, edge);
    Pump();
    // The capture keeps the mouse with the tree while the edge is held, even when the pointer
    // leaves the header; the release must give it up.
    EXPECT_EQ(GetCapture(), f.Tree);
    QTest::mouseMove(f.W(), edge + QPoint(30, 0));
    QTest::mouseRelease(f.W(), Qt::LeftButton, Qt::NoModifier, edge + QPoint(30, 0));
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    // The split cursor belongs to the header's edge, so over a row the arrow has to be back.
    QTest::mouseMove(f.W(), TWindowFixture::Row(2));
    Pump();
    EXPECT_EQ(GetCursor(), StandardCursor(crArrow));
}

// The tree's bevel as the window shows it: tiles in light and dark lines,
// soft edges with the brightest or darkest line outside, flat edges in the
// shadow and face colours, and without Ctl3D one-dimensional lines.
TEST(TreeWindow, BevelsOfEachKindAreDrawnInTheirColours) {
    // Distinct colours, so that each line tells which one it was drawn in.
    const std::vector<std::pair<int, TColor>> colours = {
        {5, RGB(250, 250, 250)},  // window
        {6, RGB(10, 10, 10)},     // window frame
        {15, RGB(200, 200, 200)}, // button face
        {16, RGB(120, 120, 120)}, // button shadow
        {20, RGB(240, 240, 240)}, // button highlight
        {21, RGB(40, 40, 40)},    // 3-D dark shadow
        {22, RGB(220, 220, 220)}, // 3-D light
    };
    // The present colours are read as plain RGB before any of them changes; stored as system
    // constants they would later resolve to the test's colours.
    std::vector<std::pair<int, TColor>> saved;
    for (const auto& c : colours)
        saved.emplace_back(c.first, ColorToRGB(TColor(clSystemColor | c.first)));
    auto apply = [](const std::vector<std::pair<int, TColor>>& List) {
        for (const auto& c : List)
            SetSysColors({c});
    };
    struct TCase {
        const char* Name;
        TBevelKind Kind;
        bool Ctl3D;
        // The outer and inner line at the left edge, then at the right edge;
        // the defaults: a lowered outer and a raised inner bevel.
        TColor OuterLeft, InnerLeft, OuterRight, InnerRight;
    };
    const TCase cases[] = {
        {"tiled", TBevelKind::bkTile, true, clBtnShadow, clBtnHighlight, clBtnHighlight, clBtnShadow},
        {"soft", TBevelKind::bkSoft, true, cl3DDkShadow, cl3DLight, clBtnHighlight, clBtnShadow},
        {"flat", TBevelKind::bkFlat, true, clBtnShadow, clBtnFace, clBtnShadow, clBtnFace},
        {"tiled without Ctl3D", TBevelKind::bkTile, false, clWindowFrame, clWindow, clWindowFrame, clWindow},
        {"soft without Ctl3D", TBevelKind::bkSoft, false, clWindowFrame, clWindow, clWindowFrame, clWindow},
    };
    // The colours are set before the trees are made and put back after the last case, as they hold
    // for the whole program.
    apply(colours);
    Pump();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWindowFixture f;
        // Without the border the bevel is the outermost thing drawn, so its lines are at x 0 and 1
        // on the left and at the last two pixels on the right.
        f.Tree->SetBorderStyle(TBorderStyle::bsNone);
        f.Tree->SetBevelKind(c.Kind);
        f.Tree->SetCtl3D(c.Ctl3D);
        f.Tree->Header()->SetOptions(f.Tree->Header()->Options() - TVTHeaderOptions{hoVisible});
        Pump();
        const QImage shot = f.W()->grab().toImage();
        // Half the height keeps clear of the corners, where the lines of two sides meet.
        const int y = shot.height() / 2, right = shot.width() - 1;
        auto at = [&](int X) {
            const QColor q = shot.pixelColor(X, y);
            return RGB(q.red(), q.green(), q.blue());
        };
        EXPECT_EQ(ColorToRGB(c.OuterLeft), at(0));
        EXPECT_EQ(ColorToRGB(c.InnerLeft), at(1));
        // The right side is read from outside inwards, like the left: the outer line is the last
        // pixel and the inner one the pixel before it.
        EXPECT_EQ(ColorToRGB(c.OuterRight), at(right));
        EXPECT_EQ(ColorToRGB(c.InnerRight), at(right - 1));
    }
    apply(saved);
}
