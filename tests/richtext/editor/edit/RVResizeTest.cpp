// Resizing a picture with the mouse on the fixed-metrics canvas: each
// handle with and without Ctrl and Shift, the smallest frame, Escape, the
// click that selects a picture, the editors that show no handles, and one
// undo giving the old size back.
#include "RVEditOpsFixture.h"
#include "richtext/engine/items/RVGraphic.h"

namespace {

class RVResizeTest : public RVEditOpsTest {
protected:
    // "ab", a 100 x 50 picture in a paragraph of its own, "cd".
    void BuildPicture(int Spacing) {
        Build({"ab", "[pic]", "cd"});
        auto& picture = static_cast<TRVGraphicItemInfo&>(Data->LiveItem(1));
        picture.Image = std::make_unique<TRVBitmapImage>(100, 50);
        picture.ImageWidth = picture.ImageHeight = 0;
        picture.Spacing = Spacing;
        Data->Format();
        Start = Doc();
        StartStates = ItemStates(*Data);
        StartDraw = DrawStates(*Data);
    }
    const TRVDrawLineInfo& PictureDrawItem() {
        int d;
        EXPECT_TRUE(Data->GetItemFirstDrawItem(1, d));
        return *Data->DrawItems[d];
    }
    // The client point of a handle of a picture 12 pixels or more a side.
    TPoint HandleAt(int Handle) {
        const TRVDrawLineInfo& d = PictureDrawItem();
        static constexpr int xs[8] = {3, -3, -3, 3, 0, -3, 0, 3};
        static constexpr int ys[8] = {3, 3, -3, -3, 3, 0, -3, 0};
        static constexpr int fx[8] = {0, 2, 2, 0, 1, 2, 1, 0};
        static constexpr int fy[8] = {0, 0, 2, 2, 0, 1, 2, 1};
        int x = fx[Handle] == 2 ? d.Width : fx[Handle] * (d.Width / 2);
        int y = fy[Handle] == 2 ? d.Height : fy[Handle] * (d.Height / 2);
        return {d.Left + x + xs[Handle], d.Top + y + ys[Handle]};
    }
    void Drag(int Handle, int DX, int DY, TShiftState Keys) {
        TPoint p = HandleAt(Handle);
        Data->MouseDown(TMouseButton::mbLeft, ssLeft | Keys, p.X, p.Y);
        Data->MouseMove(ssLeft | Keys, p.X + DX / 2, p.Y + DY / 2);
        Data->MouseMove(ssLeft | Keys, p.X + DX, p.Y + DY);
        Data->MouseUp(TMouseButton::mbLeft, Keys, p.X + DX, p.Y + DY);
    }
    std::vector<std::string> StartDraw;
};

TEST_F(RVResizeTest, EachHandleWithAndWithoutCtrlAndShiftResizesAndOneUndoRestores) {
    struct TCase {
        const char* Name;
        int Spacing, Handle, DX, DY;
        TShiftState Keys;
        int Width, Height; // the frame: the drawing item's new size
    } cases[] = {
        {"corner keeps the ratio", 0, 2, 100, 0, 0, 200, 100},
        {"right middle with Shift keeps the ratio", 0, 5, 100, 0, ssShift, 200, 100},
        {"right middle alone changes the width", 0, 5, 100, 0, 0, 200, 50},
        {"right middle with Ctrl moves the left edge too", 0, 5, 10, 0, ssCtrl, 120, 50},
        {"bottom middle", 0, 6, 0, 25, 0, 100, 75},
        {"top-left corner grows up and left", 0, 0, -50, 0, 0, 150, 75},
        {"top-right corner with Shift by height", 0, 1, 0, -25, ssShift, 150, 75},
        {"bottom-left corner shrinks", 0, 3, 50, -25, 0, 50, 25},
        {"a corner follows the larger of its two ratios", 0, 3, 50, 0, 0, 100, 50},
        {"corner with Ctrl is symmetric and keeps the ratio", 0, 2, 20, 0, ssCtrl, 140, 70},
        {"top middle with Ctrl", 0, 4, 0, -10, ssCtrl, 100, 70},
        {"left middle past the right edge stops at 2 pixels", 0, 7, 150, 0, 0, 2, 50},
        {"top middle past the bottom edge stops at 2 pixels", 0, 4, 0, 80, 0, 100, 2},
        {"the frame includes the spacing", 1, 6, 0, 48, 0, 102, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Editor.Changes = 0;
        BuildPicture(c.Spacing);
        Data->SetSelectionBounds(1, 0, 1, 1);
        ASSERT_TRUE(Data->Resizer);
        Drag(c.Handle, c.DX, c.DY, c.Keys);
        const TRVDrawLineInfo& d = PictureDrawItem();
        EXPECT_EQ(d.Width, c.Width);
        EXPECT_EQ(d.Height, c.Height);
        auto& picture = static_cast<TRVGraphicItemInfo&>(Data->LiveItem(1));
        EXPECT_EQ(picture.ImageWidth, c.Width - 2 * c.Spacing);
        EXPECT_EQ(picture.ImageHeight, c.Height - 2 * c.Spacing);
        EXPECT_EQ(Editor.Changes, 1);
        // Still selected, with its handles on the new size.
        EXPECT_EQ(Data->GetSingleSelectedItem(), 1);
        ASSERT_TRUE(Data->Resizer);
        EXPECT_EQ(Data->Resizer->Width, c.Width);
        Check();
        ASSERT_EQ(Data->UndoList->Count(), 1);
        Data->Undo();
        EXPECT_EQ(CheckEditInvariants(*Data), "");
        EXPECT_EQ(ItemStates(*Data), StartStates);
        EXPECT_EQ(DrawStates(*Data), StartDraw);
        EXPECT_FALSE(Data->CanUndo());
    }
}

TEST_F(RVResizeTest, EscapeKeepsTheSizeAndSwallowsTheRelease) {
    BuildPicture(0);
    Data->SetSelectionBounds(1, 0, 1, 1);
    ASSERT_TRUE(Data->Resizer);
    EXPECT_FALSE(Data->CancelResize());
    TPoint p = HandleAt(2);
    Data->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
    Data->MouseMove(ssLeft, p.X + 40, p.Y + 40);
    EXPECT_TRUE(Data->ResizeFrameShown);
    EXPECT_TRUE(Data->CancelResize());
    EXPECT_FALSE(Data->ResizeFrameShown);
    Data->MouseUp(TMouseButton::mbLeft, 0, p.X + 40, p.Y + 40);
    EXPECT_EQ(DrawStates(*Data), StartDraw);
    EXPECT_FALSE(Data->CanUndo());
    EXPECT_EQ(Editor.Changes, 0);
    // The swallowed release left the selection alone.
    EXPECT_EQ(Data->GetSingleSelectedItem(), 1);
    Check();
}

TEST_F(RVResizeTest, AClickOnThePictureSelectsItAndShowsItsHandles) {
    BuildPicture(0);
    const TRVDrawLineInfo& d = PictureDrawItem();
    int x = d.Left + 40, y = d.Top + 20;
    // Pressed on the picture, released on the text: the drag selects up to
    // the release, never the picture alone.
    Data->MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
    Data->MouseUp(TMouseButton::mbLeft, 0, 4, 4);
    EXPECT_FALSE(Data->Resizer);
    EXPECT_NE(Data->GetSingleSelectedItem(), 1);
    Data->SetCaretAt(0, 1);
    Data->MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
    Data->MouseUp(TMouseButton::mbLeft, 0, x, y);
    EXPECT_EQ(Data->GetSingleSelectedItem(), 1);
    EXPECT_TRUE(Data->Resizer);
    EXPECT_FALSE(Editor.CaretShown);
    // A click elsewhere drops the handles.
    Data->MouseDown(TMouseButton::mbLeft, ssLeft, 4, 4);
    Data->MouseUp(TMouseButton::mbLeft, 0, 4, 4);
    EXPECT_FALSE(Data->Resizer);
    Check();
}

TEST_F(RVResizeTest, NoHandlesWhereResizingIsRefused) {
    BuildPicture(0);
    Editor.ReadOnly = true;
    Data->SetSelectionBounds(1, 0, 1, 1);
    EXPECT_FALSE(Data->Resizer);
    Editor.ReadOnly = false;
    Editor.Options |= rvoNoImageResize;
    Data->SetSelectionBounds(1, 0, 1, 1);
    EXPECT_FALSE(Data->Resizer);
    Editor.Options &= ~TRVEditorOptions(rvoNoImageResize);
    // Text around the picture selected too: not a single item.
    Data->SetSelectionBounds(0, 1, 1, 1);
    EXPECT_FALSE(Data->Resizer);
    Data->SetSelectionBounds(1, 0, 1, 1);
    EXPECT_TRUE(Data->Resizer);
    // A read-only control refuses the change itself: nothing recorded.
    Editor.ReadOnly = true;
    Data->ResizeItem(1, 300, 300);
    EXPECT_FALSE(Data->CanUndo());
    EXPECT_EQ(DrawStates(*Data), StartDraw);
}

TEST_F(RVResizeTest, SmallPicturesShowTheirHandlesOutside) {
    BuildPicture(0);
    auto& picture = static_cast<TRVGraphicItemInfo&>(Data->LiveItem(1));
    picture.ImageHeight = 10;
    Data->Format();
    Data->SetSelectionBounds(1, 0, 1, 1);
    ASSERT_TRUE(Data->Resizer);
    const TRVDrawLineInfo& d = PictureDrawItem();
    int handle = -1;
    EXPECT_TRUE(Data->GetResizeHandleAt(d.Left - 3, d.Top - 3, handle));
    EXPECT_EQ(handle, 0);
    EXPECT_FALSE(Data->GetResizeHandleAt(d.Left + 3 + 4, d.Top + 3 + 4, handle));
}

} // namespace
