// Animated pictures in a viewer on the manual clock: the frames each tick
// shows, the timer re-armed to the animator due next, what the window
// shows, the animation modes, and the animators' ends with their pictures
// and documents.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "platform/gui/Forms.h"
#include "platform/testing/ManualTimers.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "richtext/engine/viewdata/RVAnimate.h"
#include "support/QtWaits.h"

namespace {

// Frame i of a strip is filled with AnimColors[i].
const TColor AnimColors[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua};

// Columns x Rows cells of Cell pixels, numbered left to right, top to bottom.
std::unique_ptr<TRVBitmapImage> MakeStrip(int Columns, int Rows, int Cell) {
    auto strip = std::make_unique<TRVBitmapImage>(Columns * Cell, Rows * Cell);
    // The cell number is the row times Columns plus the column, so in a strip of 3 x 2 cells of 16
    // pixels the point (20, 20) is in cell 1 * 3 + 1 = 4 and gets clFuchsia. Past six cells the
    // colours start over, and a colour no longer tells the frame.
    for (int y = 0; y < Rows * Cell; ++y)
        for (int x = 0; x < Columns * Cell; ++x)
            strip->SetPixel(x, y, AnimColors[(y / Cell * Columns + x / Cell) % 6]);
    return strip;
}

// Style is declared before Form and so is destroyed after it: the viewer, which holds only a bare
// pointer to the style, never outlives it. Viewer is a plain pointer because Form is its owner.
struct TAnimFixture {
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudo* Viewer;

    // The mode is set before any picture is added, since it decides whether adding one makes an
    // animator. The default leaves the start to the test, which calls StartAnimation when its
    // pictures are in place.
    explicit TAnimFixture(TRVAnimationMode Mode = rvaniManualStart) {
        Form.SetBounds(40, 40, 400, 300);
        Viewer = new TZoroZudo(&Form);
        Viewer->SetParent(&Form);
        Viewer->SetAlign(TAlign::alClient);
        Viewer->SetStyle(Style.get());
        Viewer->SetAnimationMode(Mode);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        AnimPump();
    }
    // Several rounds are run because handling one event, such as a resize, can queue others, such
    // as a repaint.
    static void AnimPump() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    TZoroZudoRVData& Data() const { return *Viewer->RVData(); }
    // A picture of Columns x 1 cells of 16 pixels shown 16 x 16, each in
    // a paragraph of its own.
    TRVGraphicItemInfo* AddStrip(int Columns, int Interval, int Rows = 1) {
        // The size and the interval are set before AddItem, because the animator is made when the
        // item joins the document and counts its frames from them. The document then owns the
        // item, so the returned pointer is good only until the item is deleted.
        auto item = std::make_unique<TRVGraphicItemInfo>(&Data(), MakeStrip(Columns, Rows, 16), vaBaseline);
        item->ImageWidth = item->ImageHeight = 16;
        item->AnimationInterval = Interval;
        TRVGraphicItemInfo* picture = item.get();
        Data().AddItem("", std::move(item));
        return picture;
    }
    // Gives -1 for a picture without an animator, which keeps it apart from one that stands at
    // frame 0.
    static int Frame(const TRVGraphicItemInfo* Picture) {
        return Picture->Animator ? Picture->Animator->FrameIndex : -1;
    }
    // The colour the window shows (the screen's copy, not a fresh paint)
    // at the middle of Picture's frame.
    TColor Shown(const TRVGraphicItemInfo* Picture) {
        // A tick only asks for a repaint; the events must run before the window holds the new
        // frame.
        AnimPump();
        // DrawItemNo refers to the layout, so the document has to be formatted before this is
        // called.
        const TRVDrawLineInfo& d = *Data().DrawItems[Picture->DrawItemNo];
        QWidget* w = Form.Widget();
        // Nine pixels in from the corner is well inside a 16 pixel frame. The scroll position
        // counts steps, so it is multiplied by the step to get the pixels to take off the
        // document's coordinate.
        const TPoint at = Viewer->ClientToScreen(
            {d.Left + 9, d.Top + 9 - Viewer->VScrollPosition() * Viewer->VSmallStep()});
        // The grabbed picture starts at the form's own corner, while the point is in screen
        // coordinates, so the corner is subtracted.
        const QPoint origin = w->mapToGlobal(QPoint(0, 0));
        const QColor c =
            w->screen()->grabWindow(w->winId()).toImage().pixelColor(at.X - origin.x(), at.Y - origin.y());
        // TColor keeps red in the lowest byte: a pure red pixel gives 0x0000FF, which is clRed.
        return TColor(c.red() | c.green() << 8 | c.blue() << 16);
    }
};

// The frames two pictures show as the clock runs, and the interval the
// timer runs at after each tick: the timer waits for the animator due next.
TEST(Animation, TicksAtThePaceOfTheAnimatorDueNext) {
    // Advance is the time since the step before, not since the start; Armed is the interval
    // expected once that time has passed.
    struct TStep {
        int Advance;
        std::vector<int> Frames;
        int Armed;
    };
    struct TCase {
        const char* Name;
        std::vector<int> Intervals; // hundredths of a second, 4 frames each
        std::vector<TStep> Steps;
    };
    // With 100 and 250 ms the second picture is due 50 ms after the tick at 200, so the timer is
    // armed to 50. At 250 it changes, and the first is due at 300, 50 again. At 300 the first
    // moves to frame 3 and nothing is due before 400, so the interval is 100. At 400 the first
    // wraps from frame 3 to 0. The steps of 99 and 2999 ms stop one short of the change.
    const TCase cases[] = {
        {"one picture cycles",
         {10},
         {{99, {0}, 100}, {1, {1}, 100}, {100, {2}, 100}, {100, {3}, 100}, {100, {0}, 100}}},
        {"100 and 250 ms",
         {10, 25},
         {{100, {1, 0}, 100}, {100, {2, 0}, 50}, {50, {2, 1}, 50}, {50, {3, 1}, 100}, {100, {0, 1}, 100}}},
        {"equal intervals change together", {5, 5}, {{50, {1, 1}, 50}, {50, {2, 2}, 50}}},
        {"a long interval alone", {300}, {{2999, {0}, 3000}, {1, {1}, 3000}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared before the fixture, so the clock is still there when the viewer and its timer
        // are destroyed.
        TManualTimers clock;
        TAnimFixture f;
        std::vector<TRVGraphicItemInfo*> pictures;
        for (int interval : c.Intervals)
            pictures.push_back(f.AddStrip(4, interval));
        f.Viewer->FormatDocument();
        // One call starts all the pictures together, so their intervals count from the same
        // moment, t = 0.
        f.Viewer->StartAnimation();
        int t = 0;
        for (const TStep& s : c.Steps) {
            clock.Advance(s.Advance);
            t += s.Advance;
            std::vector<int> frames;
            for (const TRVGraphicItemInfo* p : pictures)
                frames.push_back(TAnimFixture::Frame(p));
            EXPECT_EQ(frames, s.Frames) << "at " << t << " ms";
            EXPECT_EQ(f.Data().AnimatorList()->ArmedInterval, s.Armed) << "at " << t << " ms";
        }
    }
}

TEST(Animation, MakesAnAnimatorOnlyForABitmapOfSeveralFrames) {
    struct TCase {
        const char* Name;
        int StripWidth, StripHeight, ImageWidth, ImageHeight, Interval;
        bool Jpeg;
        int Frames; // -1: no animator
    };
    // A frame is ImageWidth x ImageHeight. A bitmap of 32 x 32 holds 2 x 2 frames of 16, and one
    // of 40 x 16 holds 40 / 16 = 2, the last 8 pixels being left over. With ImageWidth 0 the whole
    // strip is shown at once, so there is nothing to step through.
    const TCase cases[] = {
        {"a strip of four", 64, 16, 16, 16, 10, false, 4},
        {"a grid of two rows", 32, 32, 16, 16, 10, false, 4},
        {"a partial cell is no frame", 40, 16, 16, 16, 10, false, 2},
        {"shown at its own width", 64, 16, 0, 16, 10, false, -1},
        {"no interval", 64, 16, 16, 16, 0, false, -1},
        {"a negative interval", 64, 16, 16, 16, -5, false, -1},
        {"one frame", 16, 16, 16, 16, 10, false, -1},
        {"not a bitmap", 64, 16, 16, 16, 10, true, -1},
    };
    // One document serves all the cases and keeps their pictures, which the count at the end of
    // the test relies on.
    TAnimFixture f;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TRVGraphic> image;
        // The JPEG is made from a strip that would animate as a bitmap, so only the kind of
        // picture can be what denies it an animator.
        if (c.Jpeg) {
            auto jpeg = std::make_unique<TRVJpegImage>();
            jpeg->CompressFrom(*MakeStrip(4, 1, 16), 90);
            image = std::move(jpeg);
        } else {
            // The bitmap is left unpainted, since only its size matters to the number of frames.
            auto strip = std::make_unique<TRVBitmapImage>(c.StripWidth, c.StripHeight);
            image = std::move(strip);
        }
        auto item = std::make_unique<TRVGraphicItemInfo>(&f.Data(), std::move(image), vaBaseline);
        item->ImageWidth = c.ImageWidth;
        item->ImageHeight = c.ImageHeight;
        item->AnimationInterval = c.Interval;
        TRVGraphicItemInfo* picture = item.get();
        f.Data().AddItem("", std::move(item));
        // An assertion that ends the test, because the checks below go through the animator's
        // pointer.
        ASSERT_EQ(picture->Animator != nullptr, c.Frames > 0);
        EXPECT_EQ(picture->GetBoolValue(iqHandlesOutside), c.Frames > 0);
        if (c.Frames > 0) {
            EXPECT_EQ(picture->Animator->GetFrameCount(), c.Frames);
            // The item's interval is in hundredths of a second and the animator's in milliseconds:
            // 10 becomes 100.
            EXPECT_EQ(picture->Animator->Interval, c.Interval * 10);
        }
    }
    // A picture that changes its pace gets its animator again; one that
    // stops animating loses it.
    TRVGraphicItemInfo* picture = f.AddStrip(4, 10);
    const int itemNo = f.Data().ItemCount() - 1;
    ASSERT_TRUE(f.Data().SetItemExtraIntProperty(itemNo, rvepAnimationInterval, 20));
    EXPECT_EQ(picture->Animator->Interval, 200);
    // At 64 pixels the shown width equals the strip's, which leaves a single frame.
    ASSERT_TRUE(f.Data().SetItemExtraIntProperty(itemNo, rvepWidth, 64));
    EXPECT_EQ(picture->Animator, nullptr);
    // Three cases of the table have frames and keep their animators; the picture added after them
    // has just lost its own.
    EXPECT_EQ(f.Data().AnimatorList()->Count(), 3);
}

// What the window shows follows the frames; a picture out of view keeps
// counting its frames.
TEST(Animation, TheWindowShowsEachFrameAndAPictureOutOfViewKeepsCounting) {
    TManualTimers clock;
    TAnimFixture f;
    TRVGraphicItemInfo* top = f.AddStrip(4, 10);
    // Sixty lines make the document much taller than the window of 300 pixels, so its end can be
    // shown without the first picture.
    for (int i = 0; i < 60; ++i)
        f.Data().AddTextItem("line", 0, 0);
    f.AddStrip(4, 10);
    f.Viewer->FormatDocument();
    f.Viewer->StartAnimation();
    EXPECT_EQ(f.Shown(top), clRed);
    // The fourth tick brings the strip of four back to its first colour.
    for (TColor expected : {clLime, clBlue, clYellow, clRed}) {
        clock.Advance(100);
        EXPECT_EQ(f.Shown(top), expected);
    }
    f.Viewer->ScrollTo(f.Viewer->VScrollMaximum());
    f.Viewer->Update();
    const int before = TAnimFixture::Frame(top);
    // Two intervals pass with the picture scrolled away. Its frame was 0 after the four ticks
    // above, so it must now be 2.
    clock.Advance(200);
    EXPECT_EQ(TAnimFixture::Frame(top), (before + 2) % 4);
}

TEST(Animation, ModesDecideWhenAnimatorsExistAndTheTimerRuns) {
    struct TCase {
        TRVAnimationMode Mode;
        bool Animators, RunsAfterFormat;
    };
    for (const TCase& c :
         {TCase{rvaniDisabled, false, false}, {rvaniManualStart, true, false}, {rvaniOnFormat, true, true}}) {
        SCOPED_TRACE(int(c.Mode));
        TManualTimers clock;
        TAnimFixture f(c.Mode);
        TRVGraphicItemInfo* picture = f.AddStrip(4, 10);
        EXPECT_EQ(picture->Animator != nullptr, c.Animators);
        f.Viewer->FormatDocument();
        clock.Advance(100);
        // After one interval a running picture is at frame 1, one that waits for StartAnimation is
        // still at 0, and one without an animator gives -1.
        EXPECT_EQ(TAnimFixture::Frame(picture), c.RunsAfterFormat ? 1 : c.Animators ? 0 : -1);
        if (c.Mode == rvaniOnFormat) {
            // Reformatting keeps it running; clearing stops it.
            f.Viewer->ReformatKeepingPosition();
            // Frame 2 shows that the count went on from 1; a restart by the formatting would give
            // 1 again.
            clock.Advance(100);
            EXPECT_EQ(TAnimFixture::Frame(picture), 2);
            f.Viewer->ClearDocument();
            EXPECT_FALSE(f.Data().AnimationsRunning());
        }
    }
}

TEST(Animation, DisablingStopsTheTimerAndFreesEveryAnimator) {
    TManualTimers clock;
    // In this mode FormatDocument starts the timer, so StartAnimation is not called.
    TAnimFixture f(rvaniOnFormat);
    TRVGraphicItemInfo* a = f.AddStrip(4, 10);
    TRVGraphicItemInfo* b = f.AddStrip(3, 20);
    f.Viewer->FormatDocument();
    clock.Advance(100);
    ASSERT_EQ(TAnimFixture::Frame(a), 1);
    f.Viewer->SetAnimationMode(rvaniDisabled);
    EXPECT_EQ(a->Animator, nullptr) << "the pictures forget the freed animators";
    EXPECT_EQ(b->Animator, nullptr);
    EXPECT_EQ(f.Data().AnimatorList(), nullptr);
    EXPECT_FALSE(f.Data().AnimationsRunning());
    // Ten of the old intervals pass, enough for a timer left running to reach the freed animators.
    clock.Advance(1000);
    // Pictures still paint and go without their animators.
    TBitmap shot(f.Viewer->Width(), f.Viewer->Height());
    f.Viewer->PaintTo(shot.Canvas(), 0, 0);
    f.Viewer->ClearDocument();
}

// Animators leave the list with their pictures; the timer stops with the
// last one.
TEST(Animation, AnimatorsGoWithTheirPicturesAndDocuments) {
    // Declared outside the inner block, so time can go on after the fixture is destroyed.
    TManualTimers clock;
    {
        TAnimFixture f;
        TRVGraphicItemInfo* a = f.AddStrip(4, 10);
        f.AddStrip(4, 10);
        f.Viewer->FormatDocument();
        f.Viewer->StartAnimation();
        // The pointer is used to the end of the block: the list stays even when the last picture
        // leaves it.
        TRVAnimatorList* list = f.Data().AnimatorList();
        ASSERT_EQ(list->Count(), 2);
        ASSERT_TRUE(list->Active);

        // A picture that replaces another takes its animator along.
        TRVGraphicItemInfo replacement(&f.Data(), MakeStrip(4, 1, 16), vaBaseline);
        replacement.ImageWidth = replacement.ImageHeight = 16;
        replacement.AnimationInterval = 10;
        TRVAnimator* animator = a->Animator.get();
        // The animator itself moves and is not made anew, so the list still counts two. Its Item
        // must be turned to the new picture, or it would go on pointing at the old one.
        replacement.TakeAnimatorFrom(*a);
        EXPECT_EQ(a->Animator, nullptr);
        EXPECT_EQ(replacement.Animator.get(), animator);
        EXPECT_EQ(animator->Item, &replacement);
        EXPECT_EQ(list->Count(), 2);
        // Destroying an animator takes it off the list, with no call to the list needed.
        replacement.Animator.reset();
        EXPECT_EQ(list->Count(), 1);

        // The first picture gave its animator away, so only the second one's is left to go, and
        // the list becomes empty.
        f.Data().DeleteItems(0, f.Data().ItemCount());
        EXPECT_EQ(list->Count(), 0);
        EXPECT_FALSE(list->Active);
        clock.Advance(500);
        // The empty list stopped its timer, but the document still counts as animating: no second
        // StartAnimation is needed.
        f.AddStrip(4, 10);
        f.Viewer->FormatDocument();
        EXPECT_EQ(list->Count(), 1);
        EXPECT_TRUE(list->Active) << "an animator added while running starts the timer";
    }
    // The viewer went with a running animation.
    clock.Advance(500);
}

TEST(Animation, TheListHoldsAtMostItsLimit) {
    // Declared before the list, because the animators the list holds refer to the picture.
    TRVGraphicItemInfo picture(nullptr, MakeStrip(4, 1, 16), vaBaseline);
    picture.ImageWidth = picture.ImageHeight = 16;
    picture.AnimationInterval = 10;
    TRVAnimatorList list;
    for (int i = 0; i < RVMaxAnimators; ++i) {
        TRVAnimatorPtr animator(new TRVBitmapAnimator(nullptr, &picture));
        // Add takes the pointer by reference. When there is room it leaves the animator in it, so
        // the caller must release it or it would be freed twice; when the list is full it frees
        // the animator and leaves the pointer null.
        list.Add(animator);
        // The list frees them below.
        (void)animator.release();
    }
    TRVAnimatorPtr last(new TRVBitmapAnimator(nullptr, &picture));
    list.Add(last);
    EXPECT_EQ(last, nullptr) << "the picture stays still";
    EXPECT_EQ(list.Count(), RVMaxAnimators);
    EXPECT_EQ(list.MinInterval, 100);
    list.FreeAll();
    EXPECT_EQ(list.Count(), 0);
}

// RTF has no animation: a strip that animates is written as its first
// frame; one that does not, as the whole strip scaled to its shown size.
TEST(Animation, RtfGetsTheFirstFrameOfAnAnimatedStrip) {
    struct TCase {
        TRVAnimationMode Mode;
        const char* Present;
        const char* Absent;
    };
    // With an animator the picture is written at the frame's size, 16 x 16, and needs no scaling.
    // Without one the strip of 64 pixels is shown 16 wide, which is 16 / 64 = 25 percent.
    for (const TCase& c : {TCase{rvaniManualStart, "\\picw16\\pich16", "\\picscalex"},
                           TCase{rvaniDisabled, "\\picscalex25", "\\picw16"}}) {
        SCOPED_TRACE(int(c.Mode));
        TAnimFixture f(c.Mode);
        TManualTimers clock;
        f.AddStrip(4, 10);
        f.Viewer->FormatDocument();
        f.Viewer->StartAnimation();
        // Two intervals move the running strip to frame 2, so it is saved while it stands at
        // another frame than the first.
        clock.Advance(200);
        TRVMemoryStream stream;
        ASSERT_TRUE(f.Viewer->SaveRtf(stream, false));
        const std::string rtf(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
        EXPECT_NE(rtf.find(c.Present), std::string::npos) << rtf.substr(0, 400);
        EXPECT_EQ(rtf.find(c.Absent), std::string::npos);
    }
}

TEST(Animation, DrawsTheFirstFrameKeepingTheCurrentOne) {
    TRVGraphicItemInfo picture(nullptr, MakeStrip(3, 2, 16), vaBaseline);
    picture.ImageWidth = picture.ImageHeight = 16;
    picture.AnimationInterval = 10;
    TRVBitmapAnimator animator(nullptr, &picture);
    animator.Reset();
    // Four steps from frame 0 reach frame 4. With three columns that is 4 / 3 = 1 row down and 4 %
    // 3 = 1 column across.
    for (int i = 0; i < 4; ++i)
        animator.ChangeFrame();
    TBitmap frame(16, 16);
    animator.Draw(0, 0, *frame.Canvas(), false);
    EXPECT_EQ(frame.Pixel(8, 8), AnimColors[4]) << "row 2, column 2";
    animator.DrawFirstFrame(*frame.Canvas());
    EXPECT_EQ(frame.Pixel(8, 8), AnimColors[0]);
    EXPECT_EQ(animator.FrameIndex, 4);
    // From frame 4 the steps go to 5 and then round to 0, so both rows of three count.
    animator.ChangeFrame();
    animator.ChangeFrame();
    EXPECT_EQ(animator.FrameIndex, 0) << "six frames";
}

} // namespace
