// A picture resized in the editor's window with real mouse events: the
// handles follow a click, a handle drag resizes the picture and fires
// OnItemResize, Escape during a drag keeps the size, undo goes back, and
// Deselect takes the handles away and gives the caret back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVPictures.h"
#include "support/QtWaits.h"

namespace {

// One round of event handling can post further events, such as repaints, so several rounds run.
// The fixed count keeps the wait short, and later timer ticks need a wait of their own.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Item 0 is the text and item 1 the picture, numbers the tests use directly. Style is declared
// before Form, so it is destroyed after the form and the editor the form owns.
struct TPictureWindow {
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;

    TPictureWindow() {
        Form.SetBounds(40, 40, 500, 300);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        Data().AddTextItem("Before", 0, 0);
        auto picture = std::make_unique<TRVGraphicItemInfo>(&Data());
        auto image = std::make_unique<TRVBitmapImage>(100, 50);
        // clLime is the same colour as Qt::green, which MarksAroundPicture takes for bare picture.
        image->Fill(clLime);
        picture->Image = std::move(image);
        // Without spacing the drawing item's box is exactly the image, 100 x 50, and the sizes the
        // tests expect rest on that.
        picture->Spacing = 0;
        Data().AddItemAsIs("", std::move(picture));
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        // Drawing items come from formatting, so Picture() can be asked from here on.
        Editor->FormatDocument();
        Editor->SetFocus();
        Pump();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    // Returns a reference into the current drawing items. The tests call it again after a resize
    // or an undo instead of reading an earlier reference.
    const TRVDrawLineInfo& Picture() const {
        int d = -1;
        EXPECT_TRUE(Data().GetItemFirstDrawItem(1, d));
        return *Data().DrawItems[d];
    }
    // Turns document coordinates into window ones by taking off the scroll offsets, as mouse
    // events and grabbed pixels need.
    QPoint Client(int DocX, int DocY) const {
        return QPoint(DocX - Data().GetHOffs(), DocY - Data().GetVOffs());
    }
    // Pixels of the window over the picture's box, where its handles stand,
    // that are not the picture's green or the page; the caret's own
    // rectangle aside.
    int MarksAroundPicture(const TRect& Caret = TRect()) const {
        const QImage shown = Editor->Widget()->grab().toImage();
        const TRVDrawLineInfo& p = Picture();
        const QPoint from = Client(p.Left, p.Top), to = Client(p.Left + p.Width, p.Top + p.Height);
        int marks = 0;
        for (int y = from.y(); y < to.y(); ++y)
            for (int x = from.x(); x < to.x(); ++x) {
                // The caret's rectangle is widened by a pixel at the left and top and taken with
                // its right and bottom edges. With an all-zero rectangle this leaves out no more
                // than the window's pixel 0,0.
                if (x >= Caret.Left - 1 && x <= Caret.Right && y >= Caret.Top - 1 && y <= Caret.Bottom)
                    continue;
                const QColor c = shown.pixelColor(x, y);
                // The comparison is exact, so a blended pixel at a handle's edge counts as a mark
                // too.
                if (c != QColor(Qt::green) && c != QColor(Qt::white)) ++marks;
            }
        return marks;
    }
};

TEST(EditorResize, AClickSelectsThePictureAndAHandleDragResizesItOnceUndoably) {
    TPictureWindow w;
    std::vector<int> resized;
    // Recording the item numbers lets one comparison with {1} below check both the item and that
    // the event came once for the whole drag.
    w.Editor->OnItemResize = [&](TCustomZoroZudoEdit* Sender, TCustomRVData*, int ItemNo, int Val1,
                                 int Val2) {
        EXPECT_EQ(Sender, w.Editor);
        EXPECT_EQ(Val1, -1);
        EXPECT_EQ(Val2, -1);
        resized.push_back(ItemNo);
    };
    const TRVDrawLineInfo& p = w.Picture();
    // The centre of the 100 x 50 picture, well away from the handles at its edges.
    QTest::mouseClick(w.Editor->Widget(), Qt::LeftButton, {}, w.Client(p.Left + 50, p.Top + 25));
    Pump();
    // Stops here when the click gave no handles, since the drag below would then prove nothing.
    ASSERT_TRUE(w.Data().Resizer);
    // The bottom-right handle sits 3 pixels inside the corner.
    QPoint handle = w.Client(p.Left + p.Width - 3, p.Top + p.Height - 3);
    QTest::mousePress(w.Editor->Widget(), Qt::LeftButton, {}, handle);
    // The pointer moves sideways only, yet the corner handle keeps the proportions: the width goes
    // from 100 to 150, and the height follows as 50 * 150 / 100 = 75.
    QTest::mouseMove(w.Editor->Widget(), handle + QPoint(50, 0));
    QTest::mouseRelease(w.Editor->Widget(), Qt::LeftButton, {}, handle + QPoint(50, 0));
    Pump();
    EXPECT_EQ(w.Picture().Width, 150);
    EXPECT_EQ(w.Picture().Height, 75);
    EXPECT_EQ(resized, std::vector<int>{1});
    EXPECT_TRUE(w.Editor->Modified);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    // One undo must bring back width and height together.
    w.Editor->Undo();
    EXPECT_EQ(w.Picture().Width, 100);
    EXPECT_EQ(w.Picture().Height, 50);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
}

TEST(EditorResize, EscapeDuringADragKeepsTheSize) {
    TPictureWindow w;
    // Offsets 0 to 1 span the whole picture, so selecting it this way brings the handles without a
    // click.
    w.Editor->SetSelectionBounds(1, 0, 1, 1);
    ASSERT_TRUE(w.Data().Resizer);
    const TRVDrawLineInfo& p = w.Picture();
    // The handle in the middle of the right edge, again 3 pixels inside, at height 25.
    QPoint handle = w.Client(p.Left + p.Width - 3, p.Top + p.Height / 2);
    QTest::mousePress(w.Editor->Widget(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(w.Editor->Widget(), handle + QPoint(40, 0));
    // Escape comes while the button is still down, so the release after it must not apply the 40
    // pixels.
    QTest::keyClick(w.Editor->Widget(), Qt::Key_Escape);
    QTest::mouseRelease(w.Editor->Widget(), Qt::LeftButton, {}, handle + QPoint(40, 0));
    Pump();
    EXPECT_EQ(w.Picture().Width, 100);
    // A cancelled drag leaves no undo record and no modified mark, not just the old width.
    EXPECT_FALSE(w.Data().CanUndo());
    EXPECT_FALSE(w.Editor->Modified);
}

TEST(EditorResize, AResizableControlTakesTheSizeOfTheDraggedFrameUndoably) {
    TPictureWindow w;
    auto item = std::make_unique<TRVControlItemInfo>(&w.Data());
    auto button = std::make_unique<TButton>(nullptr);
    button->SetBounds(0, 0, 80, 30);
    // The item takes ownership of the button. This plain pointer stays for reading its size
    // through the resize, undo and redo.
    TButton* control = button.get();
    item->Control = std::move(button);
    item->Resizable = true;
    // One pixel on both sides makes the frame 2 larger than the button: 80 x 30 gives a frame 82
    // wide.
    item->Spacing = 1;
    w.Data().AddItemAsIs("", std::move(item));
    // The control was added after the fixture had formatted, so it has no drawing item until this
    // call.
    w.Editor->FormatDocument();
    Pump();
    int resized = 0;
    w.Editor->OnItemResize = [&](TCustomZoroZudoEdit*, TCustomRVData*, int ItemNo, int, int) {
        EXPECT_EQ(ItemNo, 2);
        ++resized;
    };
    w.Editor->SetSelectionBounds(2, 0, 2, 1);
    ASSERT_TRUE(w.Data().Resizer);
    int d = -1;
    // The index is kept rather than a reference, and the checks look the drawing item up again
    // after the sizes change.
    ASSERT_TRUE(w.Data().GetItemFirstDrawItem(2, d));
    // The handles' frame as the drag leaves it (the button itself takes
    // presses over the handles inside it).
    w.Data().ResizeItem(2, 122, 47);
    // The frame held the spacing on both sides.
    EXPECT_EQ(control->Width(), 120);
    // The frame's 47 less 2 of spacing.
    EXPECT_EQ(control->Height(), 45);
    EXPECT_EQ(w.Data().DrawItems[d]->Width, 122);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(w.Data().ResizingControl, nullptr);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    w.Editor->Undo();
    EXPECT_EQ(control->Width(), 80);
    EXPECT_EQ(control->Height(), 30);
    // The frame is back at 80 + 2.
    EXPECT_EQ(w.Data().DrawItems[d]->Width, 82);
    w.Editor->Redo();
    EXPECT_EQ(control->Width(), 120);
    EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    // Any other item is refused.
    EXPECT_THROW(w.Data().SetControlSize(1, 10, true, 10), EZoroZudoError);
}

TEST(EditorResize, DeselectTakesTheHandlesAwayAndShowsTheCaret) {
    for (bool custom : {false, true}) {
        SCOPED_TRACE(custom ? "the application's caret" : "the system caret");
        TPictureWindow w;
        if (custom) {
            w.Editor->CustomCaretInterval = 20;
            // Fills the rectangle it is given with red, the colour the wait at the end looks for.
            w.Editor->OnDrawCustomCaret = [&](TObject*, TCanvas* Canvas, const TRect& R) {
                Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
                Canvas->Brush()->SetColor(clRed);
                Canvas->FillRect(R);
            };
            w.Editor->FormatDocument();
            w.Editor->SetFocus();
            Pump();
        }
        w.Editor->SetSelectionBounds(1, 0, 1, 1);
        Pump();
        ASSERT_TRUE(w.Data().Resizer);
        // Also shows that the count does see handles, which gives the zero after Deselect its
        // meaning.
        EXPECT_GT(w.MarksAroundPicture(), 0) << "the handles while selected";
        EXPECT_TRUE(w.Editor->ShownCaret().IsEmpty());

        w.Editor->Deselect();
        Pump();
        EXPECT_FALSE(w.Editor->SelectionExists());
        EXPECT_EQ(w.Data().Resizer, nullptr);
        // The caret stands after the picture.
        const TRect caret = custom ? w.Data().CaretRect : w.Editor->ShownCaret();
        ASSERT_FALSE(caret.IsEmpty());
        // The caret stands against the picture's edge, so its rectangle is left out of the count.
        EXPECT_EQ(w.MarksAroundPicture(caret), 0) << "handles left in the window";
        // The custom caret shows at its timer's next tick.
        const QColor colour = custom ? QColor(Qt::red) : QColor(Qt::black);
        // A blinking caret may be off at the moment of one grab, so the window is grabbed again
        // until the colour shows or the time runs out.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return w.Editor->Widget()->grab().toImage().pixelColor(
                           caret.Left, (caret.Top + caret.Bottom) / 2) == colour;
            },
            PatientMs(std::chrono::seconds(10))))
            << "the caret after the picture";
        EXPECT_EQ(CheckEditInvariants(w.Data()), "");
    }
}

} // namespace
