// The picture radio buttons and their group: the layout in columns, the
// arrow keys, the choice and its clicks, the items, the drawing, and the
// group's caption read from its window.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "DialogTesting.h"
#include "platform/gui/Themes.h"
#include "richtext/print/control/RVOfficeRadioBtn.h"

namespace {
// Builds radio groups and single picture buttons on a form and checks them from outside: where the
// buttons stand, which one is chosen, how often the click handler runs and which pixels are drawn.
// The items are what a test changes; the group makes one button for each and carries captions,
// help contexts and enabled states over to them. Layout and choice are tested without showing the
// form, while mouse, keys and focus need a shown window. The drawing tests paint a button into a
// bitmap and look at or count its pixels.
TRVOfficeRadioGroup* NewGroup(TForm& Form, int Items, int Columns = 1) {
    auto* group = new TRVOfficeRadioGroup(&Form);
    group->SetParent(&Form);
    group->SetColumns(Columns);
    for (int i = 0; i < Items; ++i)
        group->Items()->Add()->SetCaption("Item " + IntToStr(i));
    return group;
}

// Only the metrics of the font are wanted, so a bitmap of one pixel is enough to supply a canvas.
int FontHeight(TFont* Font) {
    TBitmap measure(1, 1);
    measure.Canvas()->SetFont(Font);
    return measure.Canvas()->TextMetrics().tmHeight;
}

// The button as its window paints it.
std::unique_ptr<TBitmap> Paint(TRVOfficeRadioButton* Button) {
    // The bitmap has the size of the button and is painted from its corner, so a pixel's position
    // in it is the position in the button.
    auto bitmap = std::make_unique<TBitmap>(Button->Width(), Button->Height());
    Button->PaintTo(bitmap->Canvas(), 0, 0);
    return bitmap;
}

// Right and Bottom are not counted, as usual for a TRect. Color goes through ColorToRGB because
// callers pass system colours such as clBtnText, which are no plain RGB values and would match no
// pixel.
int CountColor(TBitmap* Bitmap, const TRect& R, TColor Color) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
            n += Bitmap->Pixel(x, y) == ColorToRGB(Color);
    return n;
}

// Pixels lighter than Color: the highlight of an embossed text, whose
// smoothed edges blend into the background.
int CountLighter(TBitmap* Bitmap, const TRect& R, TColor Color) {
    int n = 0;
    // The red part alone is compared, which is enough to rank greys such as the button face and
    // its highlight.
    const int level = GetRValue(ColorToRGB(Color));
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
            n += GetRValue(Bitmap->Pixel(x, y)) > level;
    return n;
}

// The classic look, whatever the desktop's style.
class TClassicLook {
public:
    // The old state is stored in the initializer, before the body switches the themes off. The
    // destructor puts it back even when a failed assertion leaves the test early.
    TClassicLook() : FOld(ThemeServices()->ThemesEnabled()) { ThemeServices()->SetThemesEnabled(false); }
    ~TClassicLook() { ThemeServices()->SetThemesEnabled(FOld); }

private:
    bool FOld;
};
} // namespace

TEST(RVOfficeRadioBtnTest, TheGroupLaysItsButtonsOutInColumns) {
    TForm form(nullptr);
    TRVOfficeRadioGroup* group = NewGroup(form, 2);
    group->SetBounds(4, 126, 92, 196);
    ASSERT_EQ(group->ButtonCount(), 2);
    // Below the caption's height, a margin all round, rows sharing the rest.
    const int h = FontHeight(group->Font()), rowH = (196 - (h + 1) - 20) / 2;
    for (int i = 0; i < 2; ++i) {
        TOfficeGroupButton* b = group->Buttons(i);
        // Across, the margins leave 92 - 20 = 72 for the only column, and the button stands 5
        // inside it on either side: left 10 + 5 = 15, width 62.
        EXPECT_EQ(b->BoundsRect(), Bounds(15, h + 1 + 10 + i * rowH, 62, rowH)) << i;
        EXPECT_TRUE(b->Visible());
        EXPECT_EQ(b->Caption(), "Item " + IntToStr(i));
    }
    // Five items in two columns: three in the first, two in the second.
    TRVOfficeRadioGroup* five = NewGroup(form, 5, 2);
    five->SetBounds(0, 0, 220, 200);
    EXPECT_EQ(five->Buttons(2)->Left(), five->Buttons(0)->Left());
    EXPECT_EQ(five->Buttons(3)->Top(), five->Buttons(0)->Top());
    EXPECT_GT(five->Buttons(3)->Left(), five->Buttons(2)->Left());
    // The number of columns is kept between 1 and 16.
    for (auto [set, kept] : {std::pair{0, 1}, {20, 16}, {3, 3}}) {
        five->SetColumns(set);
        EXPECT_EQ(five->Columns(), kept) << set;
    }
}

// F1 on a button asks for its item's help context, also after the item
// changes.
TEST(RVOfficeRadioBtnTest, EachButtonTakesItsItemsHelpContext) {
    TForm form(nullptr);
    TRVOfficeRadioGroup* group = NewGroup(form, 2);
    group->Items()->Items(1)->SetHelpContext(42);
    ASSERT_EQ(group->ButtonCount(), 2);
    EXPECT_EQ(group->Buttons(0)->HelpContext(), 0);
    EXPECT_EQ(group->Buttons(1)->HelpContext(), 42);
    group->Items()->Items(0)->SetHelpContext(7);
    EXPECT_EQ(group->Buttons(0)->HelpContext(), 7);
    // Adding an item makes the buttons anew, so a pointer taken from Buttons() earlier must not be
    // used after it; the checks ask for the button again each time.
    group->Items()->Add();
    EXPECT_EQ(group->Buttons(1)->HelpContext(), 42) << "kept when the buttons are made again";
}

// Right-to-left alignment mirrors the columns, and keeps them mirrored when
// the group is resized or its font changes; right-to-left reading alone
// leaves them where they are.
TEST(RVOfficeRadioBtnTest, RightToLeftColumnsStayMirroredAfterAResizeOrAFontChange) {
    TForm form(nullptr);
    TRVOfficeRadioGroup* group = NewGroup(form, 4, 2);
    group->SetBounds(0, 0, 200, 200);
    auto lefts = [&] {
        std::vector<int> out;
        for (int i = 0; i < group->ButtonCount(); ++i)
            out.push_back(group->Buttons(i)->Left());
        return out;
    };
    using TMode = TORBBiDiMode;
    struct TCase {
        const char* What;
        TMode Mode;
        int Width;
        // A column is (width - 20) / 2 wide and its button starts 5 inside it. At 200 that is 90,
        // so 10 + 5 = 15 and 15 + 90 = 105; at 300 it is 140, so 15 and 155. Mirroring swaps the
        // two.
        std::vector<int> Lefts;
    } cases[] = {
        {"left to right", TMode::bdLeftToRight, 200, {15, 15, 105, 105}},
        {"right to left", TMode::bdRightToLeft, 200, {105, 105, 15, 15}},
        {"right to left, wider", TMode::bdRightToLeft, 300, {155, 155, 15, 15}},
        {"reading only", TMode::bdRightToLeftReadingOnly, 300, {15, 15, 155, 155}},
        {"no alignment", TMode::bdRightToLeftNoAlign, 300, {15, 15, 155, 155}},
        {"right to left again", TMode::bdRightToLeft, 200, {105, 105, 15, 15}},
    };
    // The cases run in order on one group, each starting from the state the one before left. The
    // third therefore resizes a group that is already mirrored, and the last mirrors it again
    // after two modes that do not.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        group->SetBiDiMode(c.Mode);
        group->SetWidth(c.Width);
        EXPECT_EQ(lefts(), c.Lefts);
        EXPECT_EQ(group->Buttons(3)->BiDiMode(), c.Mode);
    }
    // The last case left the group mirrored and 200 wide. A larger font changes the height of the
    // caption and so the rows, and this new layout must not lose the mirroring.
    group->Font()->SetSize(group->Font()->Size() * 2);
    EXPECT_EQ(lefts(), (std::vector<int>{105, 105, 15, 15})) << "after a font change";
    // Buttons 1 and 3 are each the second in their column, so they share a row.
    EXPECT_EQ(group->Buttons(1)->Top(), group->Buttons(3)->Top());
}

// The group's caption stands at the right end of its frame under
// right-to-left alignment only; read from the painted caption line.
TEST(RVOfficeRadioBtnTest, TheCaptionStandsOnTheRightUnderRightToLeftAlignment) {
    using TMode = TORBBiDiMode;
    struct TCase {
        TMode Mode;
        bool Right;
    } cases[] = {{TMode::bdLeftToRight, false},
                 {TMode::bdRightToLeft, true},
                 {TMode::bdRightToLeftReadingOnly, false},
                 {TMode::bdLeftToRight, false}};
    TForm form(nullptr);
    TRVOfficeRadioGroup* group = NewGroup(form, 2);
    group->SetCaption("Orientation");
    group->SetBounds(0, 0, 300, 200);
    form.Show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        group->SetBiDiMode(c.Mode);
        const QImage picture = group->Widget()->grab().toImage();
        // These starting values mean that nothing was found: with no dark pixel, last stays at -1
        // and the assertion below stops the test.
        int first = picture.width(), last = -1;
        // Only the rows of the caption's own line are searched; the buttons start further down and
        // their texts cannot be taken for it.
        for (int y = 0; y < FontHeight(group->Font()); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qRed(picture.pixel(x, y)) < 90) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_GE(last, 0) << "a caption is drawn";
        // The whole caption has to lie in one half, so the end nearest the middle is tested: its
        // first pixel when it stands right, its last when it stands left.
        if (c.Right)
            EXPECT_GT(first, picture.width() / 2);
        else
            EXPECT_LT(last, picture.width() / 2);
    }
}

TEST(RVOfficeRadioBtnTest, ArrowsGoFromButtonToButtonOverEmptyPlaces) {
    TForm form(nullptr);
    TRVOfficeRadioGroup* group = NewGroup(form, 5, 2);
    struct TCase {
        int From;
        uint16_t Key;
        int To;
    };
    // The first column holds 0, 1 and 2, the second 3 and 4 with an empty place below. Right goes
    // along the row and then to the next one, 0, 3, 1, 4, 2, the empty place, and back to 0; Left
    // goes the other way, so from 0 it passes the empty place and reaches 2. Down and Up follow
    // the indices and wrap round at the ends.
    const TCase cases[] = {
        {2, VK_RIGHT, 0}, // past the empty sixth place
        {0, VK_RIGHT, 3}, {3, VK_RIGHT, 1}, {0, VK_LEFT, 2}, {3, VK_LEFT, 0},
        {2, VK_DOWN, 3},  {0, VK_UP, 4},    {4, VK_DOWN, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(group->FindNextButton(c.From, c.Key), c.To) << c.From << " key " << c.Key;
    group->Buttons(3)->SetEnabled(false);
    EXPECT_EQ(group->FindNextButton(2, VK_DOWN), 4) << "a disabled button is passed";
    // With the whole group disabled there is no button to go to, and every button is disabled with
    // it, not just number 3.
    group->SetEnabled(false);
    EXPECT_EQ(group->FindNextButton(0, VK_DOWN), -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(group->Buttons(i)->Enabled()) << i;
}

TEST(RVOfficeRadioBtnTest, TheChoiceClicksOnceAndTheGroupsOwnUpdatesDoNot) {
    TForm form(nullptr);
    TRVOfficeRadioGroup* group = NewGroup(form, 3);
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    group->SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(group->Buttons(1)->Checked());
    // An index too high is brought down to the last item, 2. That moves the choice away from 1, so
    // it counts as a second click.
    group->SetItemIndex(7);
    EXPECT_EQ(group->ItemIndex(), 2) << "kept within the items";
    EXPECT_FALSE(group->Buttons(1)->Checked());
    EXPECT_EQ(clicks, 2);
    group->SetItemIndex(-1);
    EXPECT_EQ(clicks, 2) << "no choice is no click";
    EXPECT_FALSE(group->Buttons(2)->Checked());

    group->SetItemIndex(0);
    // Starts the count again, so that it covers only the changes to the items that follow.
    clicks = 0;
    group->Items()->Add()->SetCaption("Fourth");
    group->Items()->Items(0)->SetCaption("First");
    EXPECT_EQ(clicks, 0) << "rebuilding checks the chosen button without a click";
    EXPECT_TRUE(group->Buttons(0)->Checked());
    EXPECT_EQ(group->Buttons(0)->Caption(), "First");
    EXPECT_EQ(group->Buttons(3)->Caption(), "Fourth");
    // The items are now First, Item 1, Item 2 and Fourth; without the first, "Item 1" moves up to
    // button 0.
    group->Items()->Delete(0);
    EXPECT_EQ(group->ButtonCount(), 3);
    EXPECT_EQ(group->Buttons(0)->Caption(), "Item 1");
    group->Items()->Items(1)->SetEnabled(false);
    EXPECT_FALSE(group->Buttons(1)->Enabled());
    // With no items left there is nothing to choose, so the index falls back to -1.
    group->Items()->Clear();
    EXPECT_EQ(group->ButtonCount(), 0);
    EXPECT_EQ(group->ItemIndex(), -1);
}

TEST(RVOfficeRadioBtnTest, TheUserChoosesWithTheMouseTheArrowsAndTab) {
    TForm form(nullptr);
    form.SetBounds(30, 30, 400, 300);
    // Created before the group, so that Tab leads from this button into the group.
    auto* before = new TButton(&form);
    before->SetParent(&form);
    // Three items in three columns stand in one row, so Left from button 2 reaches button 1.
    TRVOfficeRadioGroup* group = NewGroup(form, 3, 3);
    group->SetBounds(10, 40, 360, 200);
    int clicks = 0, doubles = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    group->OnDblClickItem = [&](TObject*) { ++doubles; };
    // The mouse and key events below go to real widgets, so the window has to be on the screen
    // first.
    ShowWindow(form);

    QTest::mouseClick(group->Buttons(2)->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    Pump();
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    QTest::mouseDClick(group->Buttons(2)->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    Pump();
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(clicks, 1) << "the chosen button clicked again changes nothing";

    Press(group->Buttons(2), Qt::Key_Left);
    EXPECT_TRUE(group->Buttons(1)->Focused());
    EXPECT_EQ(group->ItemIndex(), 1) << "the button the focus reaches is chosen";
    EXPECT_EQ(clicks, 2);
    // Tab from the button before goes to the chosen one, the only tab stop.
    Press(before, Qt::Key_Tab);
    EXPECT_TRUE(group->Buttons(1)->Focused());
    EXPECT_EQ(group->ItemIndex(), 1);
}

TEST(RVOfficeRadioBtnTest, AGroupThatCannotBeChangedKeepsItsChoice) {
    class TFixedGroup : public TRVOfficeRadioGroup {
    public:
        using TRVOfficeRadioGroup::TRVOfficeRadioGroup;
        // Refuses changes by the user. Setting the index from code still works, as the choice of
        // item 0 below shows.
        bool CanModify() const override { return false; }
    };
    TForm form(nullptr);
    form.SetBounds(30, 30, 300, 250);
    auto* group = new TFixedGroup(&form);
    group->SetParent(&form);
    group->SetBounds(10, 10, 260, 200);
    group->SetColumns(2);
    group->Items()->Add();
    group->Items()->Add();
    group->SetItemIndex(0);
    ShowWindow(form);
    // The arrow still moves the focus, to the button in the second column, but the choice does not
    // follow it as it does in an ordinary group.
    Press(group->Buttons(0), Qt::Key_Right);
    EXPECT_TRUE(group->Buttons(1)->Focused());
    EXPECT_EQ(group->ItemIndex(), 0);
    // Space and a click on the focused button are the other two ways for a user to choose, and
    // both must leave item 0 chosen.
    Press(group->Buttons(1), Qt::Key_Space);
    QTest::mouseClick(group->Buttons(1)->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    Pump();
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_TRUE(group->Buttons(0)->Checked());
}

TEST(RVOfficeRadioBtnTest, TheButtonDrawsItsPictureFrameAndCaption) {
    TClassicLook classic;
    TForm form(nullptr);
    TImageList images(nullptr);
    images.SetSize(10, 10);
    TBitmap red(10, 10);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect({0, 0, 10, 10});
    images.Add(&red);
    auto* button = new TRVOfficeRadioButton(&form);
    button->SetParent(&form);
    button->SetBounds(0, 0, 65, 68);
    button->SetCaption("&Left");
    button->SetImages(&images);
    button->SetImageIndex(0);
    button->SetSelColor(clBlue);
    button->SetSquare(true);
    // The caption takes 30 of the 68 rows, which leaves 38 for the box. The square's side is the
    // smaller of 65 and 38, and it is centred: (65 - 38) / 2 gives 13, rounded down.
    EXPECT_EQ(button->PictureBox(button->ClientRect()), Bounds(13, 0, 38, 38))
        << "the square in a 65 x 38 box";

    auto unchecked = Paint(button);
    EXPECT_EQ(unchecked->Pixel(32, 19), ColorToRGB(clRed)) << "the picture in the middle of the box";
    // The rectangle is the picture box, from 13 to 51 and 0 to 38. Without a check there is no
    // frame in the selection colour anywhere in it.
    EXPECT_EQ(CountColor(unchecked.get(), {13, 0, 51, 38}, clBlue), 0);
    button->SetChecked(true);
    auto checked = Paint(button);
    // Two pixels of frame, four inside the box's edge.
    EXPECT_EQ(checked->Pixel(17, 19), ColorToRGB(clBlue));
    EXPECT_EQ(checked->Pixel(18, 19), ColorToRGB(clBlue));
    EXPECT_NE(checked->Pixel(19, 19), ColorToRGB(clBlue));
    EXPECT_GT(CountColor(checked.get(), {0, 40, 65, 68}, clBtnText), 0) << "the caption below";

    TRect given;
    // The handler gets the room inside the frame and decides through DoDefault whether the button
    // still draws its own picture.
    button->OnCustomDraw = [&](TRVOfficeRadioButton*, TCanvas*, const TRect& R, bool& DoDefault) {
        given = R;
        DoDefault = false;
    };
    auto custom = Paint(button);
    // Six pixels are taken from each side of the box, four up to the frame and two for the frame
    // itself: 19, 6, 45, 32.
    EXPECT_EQ(given, Rect(13 + 6, 6, 51 - 6, 38 - 6));
    EXPECT_EQ(CountColor(custom.get(), {13, 0, 51, 38}, clRed), 0) << "no picture when the handler says so";
    // The default drawing is needed again for the disabled states.
    button->OnCustomDraw = nullptr;

    // Disabled: an embossed caption, or a grey one.
    button->SetEnabled(false);
    auto embossed = Paint(button);
    // The rectangle holds the caption only, below the box. The highlight of embossed text is
    // lighter than the button face; the flat grey text further down has no such pixel and is drawn
    // in the shadow colour.
    EXPECT_GT(CountLighter(embossed.get(), {0, 40, 65, 68}, clBtnFace), 0);
    button->SetDisabled3D(false);
    auto grey = Paint(button);
    EXPECT_EQ(CountLighter(grey.get(), {0, 40, 65, 68}, clBtnFace), 0);
    EXPECT_GT(CountColor(grey.get(), {0, 40, 65, 68}, clBtnShadow), 0);
}

TEST(RVOfficeRadioBtnTest, ThemedTheBoxIsTheStylesAndTheParentShowsAround) {
    ThemeServices()->SetThemesEnabled(true);
    TForm form(nullptr);
    auto* button = new TRVOfficeRadioButton(&form);
    button->SetParent(&form);
    button->SetBounds(0, 0, 60, 80);
    button->SetSquare(true);
    EXPECT_TRUE(button->ControlStyle() & csParentBackground);
    // What lies beneath: the parent's painting.
    TBitmap bitmap(60, 80);
    // Lime is a colour the button does not use itself, so a pixel that is still lime was left
    // unpainted.
    bitmap.Canvas()->Brush()->SetColor(clLime);
    bitmap.Canvas()->FillRect({0, 0, 60, 80});
    button->PaintTo(bitmap.Canvas(), 0, 0);
    const TRect box = button->PictureBox(button->ClientRect());
    // Of the 80 rows 30 go to the caption again, so the box is 60 x 50 and the square 50 wide,
    // starting at (60 - 50) / 2 = 5.
    EXPECT_EQ(box, Bounds(5, 0, 50, 50));
    // Column 2 lies left of the box, column 30 in its middle, and column 5 is its left edge, where
    // the style's frame runs.
    EXPECT_EQ(bitmap.Pixel(2, 25), clLime) << "beside the box";
    EXPECT_EQ(bitmap.Pixel(30, 25), ColorToRGB(clWindow)) << "inside it";
    EXPECT_NE(bitmap.Pixel(5, 25), clLime) << "its frame, drawn by the style";
    EXPECT_NE(bitmap.Pixel(5, 25), ColorToRGB(clWindow));
    // The second painting goes over the same bitmap, so the lime beside the box has to be covered
    // this time.
    button->SetUseXPThemes(false);
    button->PaintTo(bitmap.Canvas(), 0, 0);
    EXPECT_EQ(bitmap.Pixel(2, 25), ColorToRGB(button->Color())) << "unthemed, it paints its own background";
}
