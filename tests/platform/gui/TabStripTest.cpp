// The tab strip's layout: one row that scrolls behind its buttons, rows
// stretched unless ragged, and rows moving to the opposite side.
#include <gtest/gtest.h>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"

namespace {
// Checks where tabs and scroll buttons lie from the rectangles the strip itself reports. Each test
// sets the layout properties, fills the strip through AddTabs, moves it by mouse, keys or
// SetTabIndex, and then asks for the rectangles again, since earlier ones go stale with each
// scroll or turn of the rows. The form is never shown; input reaches the control directly through
// Perform.
struct TabStripTest : ::testing::Test {
    TabStripTest() {
        Form->SetBounds(0, 0, 600, 400);
        Tabs->SetParent(Form.get());
        Tabs->SetBounds(0, 0, 300, 200);
    }
    void AddTabs(int Count) {
        for (int i = 0; i < Count; ++i)
            Tabs->InsertTab(Tabs->TabCount(), "Tab number " + IntToStr(i + 1), nullptr);
    }
    // The part of the row between the margin and the buttons.
    bool FullyShown(int Index) {
        // A tab scrolled out to the left has a Left below the margin of 2. An empty button
        // rectangle means the row may use the strip's whole width; otherwise a tab has to end
        // before the buttons start.
        TRect r = Tabs->TabRect(Index), buttons = Tabs->ScrollButtonsRect();
        return r.Left >= 2 && (buttons.IsEmpty() ? r.Right <= Tabs->Width() : r.Right <= buttons.Left);
    }
    void Click(TPoint P) {
        Tabs->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y));
        Tabs->Perform(WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
    }
    // Form comes before Tabs because the initializer of Tabs uses it. The form owns the strip and
    // frees it, so Tabs stays a plain pointer.
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TCustomTabControl* Tabs = new TCustomTabControl(Form.get());
};

TPoint Middle(const TRect& R) {
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}
} // namespace

TEST_F(TabStripTest, ARowThatFitsHasNoButtons) {
    AddTabs(2);
    EXPECT_TRUE(Tabs->ScrollButtonsRect().IsEmpty());
    EXPECT_FALSE(Tabs->CanScrollTabs(1));
    EXPECT_FALSE(Tabs->CanScrollTabs(-1));
}

TEST_F(TabStripTest, ButtonsScrollARowThatDoesNotFitOneTabAtATime) {
    AddTabs(10);
    Tabs->SetTabIndex(0);
    TRect buttons = Tabs->ScrollButtonsRect();
    ASSERT_FALSE(buttons.IsEmpty());
    // The margin of 2 is kept at this end too: in a strip 300 wide the buttons end at 298.
    EXPECT_EQ(buttons.Right, Tabs->Width() - 2) << "at the row's end";
    EXPECT_EQ(buttons.Top, Tabs->TabRect(0).Top);
    EXPECT_FALSE(Tabs->CanScrollTabs(-1));
    EXPECT_EQ(Tabs->IndexOfTabAt(Middle(buttons).X, Middle(buttons).Y), -1) << "a button is no tab";

    // No single scroll position shows all ten tabs, so the ones fully in view are gathered over
    // every stop of the loop.
    std::vector<bool> seen(10, false);
    int presses = 0;
    for (;;) {
        for (int i = 0; i < 10; ++i)
            if (FullyShown(i)) seen[std::size_t(i)] = true;
        if (!Tabs->CanScrollTabs(1)) break;
        int first = Tabs->FirstVisibleTab();
        // Four pixels in from the right edge lands on the forward button; four in from the left
        // edge, used further down, lands on the one that goes back.
        Click({buttons.Right - 4, Middle(buttons).Y});
        ASSERT_EQ(Tabs->FirstVisibleTab(), first + 1);
        ++presses;
        // Ends the loop should CanScrollTabs(1) stay true: ten tabs allow nine steps at most.
        ASSERT_LT(presses, 10);
    }
    EXPECT_EQ(seen, std::vector<bool>(10, true)) << "every tab came into view";
    EXPECT_TRUE(FullyShown(9)) << "scrolling stops once the last tab shows";
    EXPECT_EQ(Tabs->TabIndex(), 0) << "the buttons leave the selection";
    TRect first = Tabs->TabRect(0);
    EXPECT_LT(first.Right, 2) << "a tab scrolled out lies before the row";
    // The point lies in the margin left of the row, at the height of the tabs, where part of a
    // scrolled tab could otherwise answer.
    EXPECT_EQ(Tabs->IndexOfTabAt(1, Middle(first).Y), -1) << "and is not hit at the edge";

    Click({buttons.Left + 4, Middle(buttons).Y});
    // The row began at tab 0 and each press moved it by one, so one step back is presses - 1.
    EXPECT_EQ(Tabs->FirstVisibleTab(), presses - 1) << "the other button goes back";
}

TEST_F(TabStripTest, TheSelectedTabScrollsIntoView) {
    AddTabs(10);
    Tabs->SetTabIndex(0);
    // Unlike the buttons, the arrow key changes the selection, and the row has to follow it at
    // each step.
    for (int i = 1; i < 10; ++i) {
        uint16_t key = VK_RIGHT;
        Tabs->Perform(WM_KEYDOWN, key, 0);
        ASSERT_EQ(Tabs->TabIndex(), i);
        EXPECT_TRUE(FullyShown(i)) << i;
    }
    Tabs->SetTabIndex(0);
    EXPECT_EQ(Tabs->FirstVisibleTab(), 0);
    Tabs->SetWidth(3000);
    EXPECT_TRUE(Tabs->ScrollButtonsRect().IsEmpty()) << "a row that fits again loses its buttons";
    EXPECT_EQ(Tabs->TabRect(0).Left, 2);
}

TEST_F(TabStripTest, RowsAreStretchedUnlessRagged) {
    Tabs->SetMultiLine(true);
    AddTabs(7);
    // A tab ends its row when it is the last one or when the next has another Top. The result
    // holds the right edge of each row's last tab, in tab order.
    auto rowEnds = [&] {
        std::vector<int> ends;
        for (int i = 0; i < Tabs->TabCount(); ++i)
            if (i + 1 == Tabs->TabCount() || Tabs->TabRect(i + 1).Top != Tabs->TabRect(i).Top)
                ends.push_back(Tabs->TabRect(i).Right);
        return ends;
    };
    std::vector<int> stretched = rowEnds();
    // With a single row the checks below would say nothing about wrapping.
    ASSERT_GT(stretched.size(), 1u);
    for (int end : stretched)
        EXPECT_EQ(end, Tabs->Width() - 2);
    for (int i = 0; i + 1 < Tabs->TabCount(); ++i) {
        if (Tabs->TabRect(i + 1).Top == Tabs->TabRect(i).Top) {
            EXPECT_EQ(Tabs->TabRect(i).Right, Tabs->TabRect(i + 1).Left) << "no gaps";
        }
    }

    Tabs->SetRaggedRight(true);
    std::vector<int> ragged = rowEnds();
    EXPECT_LT(ragged.back(), Tabs->Width() - 2);

    Tabs->SetMultiLine(false);
    Tabs->SetRaggedRight(false);
    Tabs->SetTabIndex(0);
    // The captions differ only in their final digit, so unstretched tabs come out equally wide as
    // long as the font's digits are.
    EXPECT_EQ(Tabs->TabRect(1).Width(), Tabs->TabRect(0).Width()) << "a single row is not stretched";
}

TEST_F(TabStripTest, AFarRowComesToThePagesByTurningOrByMovingTheOthersOpposite) {
    Tabs->SetMultiLine(true);
    AddTabs(7);
    Tabs->SetTabIndex(0);
    const int last = Tabs->TabCount() - 1;
    // Row 0 starts next to the pages, and a smaller Top means higher up, further from them.
    ASSERT_LT(Tabs->TabRect(last).Top, Tabs->TabRect(0).Top) << "later rows lie further out";
    // Taken while tab 0 is selected; both ways of moving the rows have to return to this area.
    const TRect pages = Tabs->DisplayRect();

    struct Case {
        bool Opposite;
        const char* Name;
    };
    for (Case c : {Case{false, "turning"}, Case{true, "opposite"}}) {
        SCOPED_TRACE(c.Name);
        Tabs->SetScrollOpposite(c.Opposite);
        Tabs->SetTabIndex(0);
        EXPECT_EQ(Tabs->DisplayRect(), pages);
        Tabs->SetTabIndex(last);
        TRect shown = Tabs->DisplayRect();
        // Between the nearest row and the page area lie 4 pixels, whichever row is there.
        EXPECT_EQ(Tabs->TabRect(last).Bottom + 4, shown.Top) << "the chosen row lies at the pages";
        if (!c.Opposite) {
            EXPECT_EQ(shown, pages);
            EXPECT_LT(Tabs->TabRect(0).Bottom, shown.Top) << "the rows turn round above the pages";
        } else {
            EXPECT_GT(Tabs->TabRect(0).Top, shown.Bottom) << "row 0 moved below the pages";
            // The page area gives up height at the bottom for the rows that moved there, more than
            // the usual margin of 4.
            EXPECT_LT(shown.Bottom, Tabs->Height() - 4);
            // Tab 3 lay in a row above tab 0 before the move and has to lie above it still.
            EXPECT_GE(Tabs->TabRect(0).Top, Tabs->TabRect(3).Bottom) << "the rows keep their order";
            // Choosing a row on the other side brings the rows back.
            Tabs->SetTabIndex(0);
            EXPECT_EQ(Tabs->DisplayRect(), pages);
            EXPECT_EQ(Tabs->TabRect(0).Bottom + 4, pages.Top);
        }
    }
}

TEST_F(TabStripTest, TabsAtASideWrapAsTheNativeStripDoes) {
    Tabs->SetTabPosition(TTabPosition::tpLeft);
    AddTabs(8);
    EXPECT_TRUE(Tabs->ScrollButtonsRect().IsEmpty());
    int columns = 0;
    // Tabs run downwards here, so a change of Left marks the start of a new column.
    for (int i = 0; i < Tabs->TabCount(); ++i)
        if (i == 0 || Tabs->TabRect(i).Left != Tabs->TabRect(i - 1).Left) ++columns;
    EXPECT_GT(columns, 1);
    for (int i = 0; i < Tabs->TabCount(); ++i)
        EXPECT_LE(Tabs->TabRect(i).Bottom, Tabs->Height()) << i;
}

// Widths and heights a stream may give, far past any screen: the tabs still
// follow each other in their order, each within the strip's bounds.
TEST_F(TabStripTest, TabsOfWidthsPastAnyScreenStillFollowEachOther) {
    struct {
        int Width, Height;
        bool MultiLine;
    } cases[] = {{0x7e000002, 0, false}, {0x7e000002, 0x7e000002, true}, {1, 0x7e000002, true}};
    // Two tabs of width 0x7e000002 end to end already reach 4227858436, past the 2147483647 an int
    // holds, so plain sums of widths would turn negative.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << (c.MultiLine ? " in rows" : ""));
        Tabs->SetMultiLine(c.MultiLine);
        Tabs->SetTabWidth(c.Width);
        Tabs->SetTabHeight(c.Height);
        // The first case adds tabs with the huge width already set; the later ones lay out
        // existing tabs anew.
        if (Tabs->TabCount() == 0) AddTabs(5);
        for (int i = 0; i < 5; ++i) {
            const TRect r = Tabs->TabRect(i);
            EXPECT_GE(r.Width(), 0) << i;
            EXPECT_GE(r.Height(), 0) << i;
            // In rows a tab may start again at the left edge, so its Left is compared with the
            // previous one only in a single row.
            if (i > 0 && !c.MultiLine) {
                EXPECT_GT(r.Left, Tabs->TabRect(i - 1).Left) << i;
            }
        }
    }
}
