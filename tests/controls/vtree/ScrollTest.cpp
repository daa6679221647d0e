// The scroll model: offsets clamped to the ranges, scroll requests and the
// wheel, bringing nodes into view in a million-node tree and in one taller
// than 2^31 pixels, the scroll bars, and automatic scrolling on the clock.
#include <gtest/gtest.h>

#include "TreeHarness.h"

namespace {

// 20 rows of 18 (range 360) under three columns of 100 (range 300), in a
// client area of 200 x 100.
struct TScrollFixture {
    // Members are built in this order and destroyed in reverse. Tree is constructed from View and
    // its scroll handler writes to Log, so both must be declared before it and outlive it.
    TTestView View;
    std::vector<std::string> Log;
    TTestTree Tree{View};

    // The columns and rows are added before OnScroll is set, so the log starts with the first
    // scroll a test causes and holds nothing from the set-up.
    TScrollFixture() {
        AddColumns(Tree, 3, 100);
        Tree.SetRootNodeCount(20);
        // DX and DY are the change of the offset, not its new value: going from -260 to -80 logs
        // "0,180". The handler captures this, so a copied or moved fixture would still write to
        // the first one's log.
        Tree.OnScroll = [this](TBaseVirtualTree*, int DX, int64_t DY) {
            Log.push_back(std::to_string(DX) + "," + std::to_string(DY));
        };
    }
};

// X and Y are the offsets after Do has run. Log is the whole sequence of scroll events, so one
// event too many fails a case just as a missing one does.
struct TOffsetCase {
    const char* Name;
    std::function<void(TTestTree&)> Do;
    int X;
    int64_t Y;
    std::vector<std::string> Log;
};

// Offsets run from 0 down to minus the part of the content that doesn't fit. With the fixture's
// sizes that is 100 - 360 = -260 vertically and 200 - 300 = -100 horizontally, which is where the
// requests for -1000 and -500 end.
TEST(VirtualTreeScroll, OffsetsStayWithinTheRanges) {
    const std::vector<TOffsetCase> cases = {
        {"a positive offset is 0", [](TTestTree& T) { T.SetOffsetY(5); }, 0, 0, {}},
        {"beyond the end stops at the end", [](TTestTree& T) { T.SetOffsetY(-1000); }, 0, -260, {"0,-260"}},
        {"within the range", [](TTestTree& T) { T.SetOffsetY(-100); }, 0, -100, {"0,-100"}},
        {"the same value again fires nothing",
         [](TTestTree& T) {
             T.SetOffsetY(-100);
             // This second call asks for the offset already set, so the expected log keeps a
             // single entry.
             T.SetOffsetY(-100);
         },
         0,
         -100,
         {"0,-100"}},
        {"horizontally", [](TTestTree& T) { T.SetOffsetX(-500); }, -100, 0, {"-100,0"}},
        {"horizontally positive", [](TTestTree& T) { T.SetOffsetX(3); }, 0, 0, {}},
        {"a shrinking tree pulls the offset back",
         [](TTestTree& T) {
             T.SetOffsetY(-260);
             // Ten rows are 180 high, so the lowest offset becomes 100 - 180 = -80. The tree moves
             // from -260 to -80 by itself and reports that as a scroll of +180.
             T.SetRootNodeCount(10);
         },
         0,
         -80,
         {"0,-260", "0,180"}},
        {"a narrower column pulls the offset back",
         [](TTestTree& T) {
             T.SetOffsetX(-100);
             // The columns now add up to 100 + 100 + 50 = 250, which leaves 50 to scroll in a
             // width of 200. The offset goes from -100 to -50 and the event carries +50.
             T.Header()->Columns()->GetItem(2)->SetWidth(50);
         },
         -50,
         0,
         {"-100,0", "50,0"}},
    };
    for (const TOffsetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new fixture for each case gives it offsets of 0 and an empty log, so the cases don't
        // depend on their order.
        TScrollFixture f;
        c.Do(f.Tree);
        EXPECT_EQ(c.X, f.Tree.OffsetX());
        EXPECT_EQ(c.Y, f.Tree.OffsetY());
        EXPECT_EQ(c.Log, f.Log);
        EXPECT_EQ("", CheckInvariants(f.Tree));
    }
}

// Track is a thumb position counted from 0 upwards and matters to the thumb codes only, the others
// pass 0. Expected is an offset and so has the opposite sign: a thumb at 150 gives -150.
struct TCodeCase {
    bool Vertical;
    int Code;
    int Track;
    int64_t Expected;
};

// A line is 20 pixels either way, unlike the 18 of a row. A vertical page is the client height of
// 100. The horizontal page ends at -100, which is also the far limit there, so that case shows the
// end position and not the size of a page.
TEST(VirtualTreeScroll, ScrollRequests) {
    const std::vector<TCodeCase> cases = {
        {true, VTScroll::LineDown, 0, -20},  {true, VTScroll::PageDown, 0, -100},
        {true, VTScroll::Bottom, 0, -260},   {true, VTScroll::ThumbTrack, 150, -150},
        {false, VTScroll::LineDown, 0, -20}, {false, VTScroll::PageDown, 0, -100},
        {false, VTScroll::Bottom, 0, -100},  {false, VTScroll::ThumbPosition, 40, -40},
    };
    for (const TCodeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Vertical) + "/" + std::to_string(c.Code));
        TScrollFixture f;
        if (c.Vertical)
            f.Tree.WMVScroll(c.Code, c.Track);
        else
            f.Tree.WMHScroll(c.Code, c.Track);
        EXPECT_EQ(c.Expected, c.Vertical ? f.Tree.OffsetY() : int64_t(f.Tree.OffsetX()));
        // Back up by a line and a page, to the top, and the end of a thumb drag.
        if (c.Vertical) {
            f.Tree.WMVScroll(VTScroll::LineUp, 0);
            f.Tree.WMVScroll(VTScroll::PageUp, 0);
            f.Tree.WMVScroll(VTScroll::EndScroll, 0);
            // A line and a page up add 20 + 100 = 120, stopped at 0. From the bottom, -260 becomes
            // -140; from a thumb at 150, -150 becomes -30; after a page down, -100 would become 20
            // and stays at 0.
            EXPECT_EQ(std::min<int64_t>(0, c.Expected + 120), f.Tree.OffsetY());
            f.Tree.WMVScroll(VTScroll::Top, 0);
            EXPECT_EQ(0, f.Tree.OffsetY());
        } else {
            f.Tree.WMHScroll(VTScroll::LineUp, 0);
            f.Tree.WMHScroll(VTScroll::EndScroll, 0);
            // Only a line goes back here, so the far end shows -100 + 20 = -80 and the thumb case
            // -40 + 20 = -20.
            EXPECT_EQ(std::min<int64_t>(0, c.Expected + 20), f.Tree.OffsetX());
            f.Tree.WMHScroll(VTScroll::Top, 0);
            EXPECT_EQ(0, f.Tree.OffsetX());
        }
        // The requests above included an EndScroll, after which no tracking state may be left,
        // whether or not the case began with a thumb code.
        EXPECT_FALSE(f.Tree.TreeStates().Contains(tsThumbTracking));
        EXPECT_EQ("", CheckInvariants(f.Tree));
    }
}

TEST(VirtualTreeScroll, Wheel) {
    TScrollFixture f;
    // A delta of 120 is one notch of the wheel, and a negative one moves towards the end of the
    // content.
    f.Tree.WMMouseWheel(-120, 0);
    EXPECT_EQ(-54, f.Tree.OffsetY()); // three lines of 18
    f.Tree.WMMouseWheel(120, 0);
    EXPECT_EQ(0, f.Tree.OffsetY());
    // With Ctrl a notch moves by the rows that fit whole: 100 / 18 gives 5 rows, and 5 * 18 = 90.
    // The partly visible sixth row isn't counted.
    f.Tree.WMMouseWheel(-120, ssCtrl);
    EXPECT_EQ(-90, f.Tree.OffsetY()); // a page of whole rows
    // A line count of -1 asks for a page per notch without Ctrl, so the next step is again 90,
    // from -90 to -180.
    f.View.Lines = -1;
    f.Tree.WMMouseWheel(-120, 0);
    EXPECT_EQ(-180, f.Tree.OffsetY());
    // Content that fits vertically turns the wheel sideways, by the indent.
    f.Tree.SetRootNodeCount(2);
    // Two rows are 36 high and fit into 100, which leaves no vertical way to go, while the columns
    // still have 100 pixels to scroll sideways.
    f.Tree.WMMouseWheel(-120, 0);
    EXPECT_EQ(-18, f.Tree.OffsetX());
    f.Tree.WMMouseWheel(-120, ssCtrl);
    // From -18 the page runs into the horizontal limit of 200 - 300 = -100.
    EXPECT_EQ(-100, f.Tree.OffsetX());
    EXPECT_EQ("", CheckInvariants(f.Tree));
}

// Panning with the middle button holds the mouse until it ends; it never
// outlives a click, the wheel, a release after moving, or focus loss.
TEST(VirtualTreeScroll, WheelPanningEndsAndLetsTheNextClickThrough) {
    // End runs while panning is active and is expected to finish it, except in the case named "a
    // click". There End only lets the middle button go, and the left click that comes afterwards
    // is what finishes the panning and is used up by it.
    struct TCase {
        const char* Name;
        std::function<void(TScrollFixture&)> End;
        bool ClickSelects; // the click that follows selects its row
    };
    // Sends a button message straight to the tree, with the position packed into LParam as a
    // window message carries it. The cases below hold this lambda by reference, so it has to stay
    // in scope as long as they do.
    auto press = [](TTestTree& Tree, TMouseButton Button, int X, int Y, bool Down) {
        TMessage m;
        m.LParam = MAKELPARAM(X, Y);
        if (Down)
            Tree.WMButtonDown(m, Button);
        else
            Tree.WMButtonUp(m, Button);
    };
    const std::vector<TCase> cases = {
        // Let go in place: panning goes on with the mouse held, until...
        {"a click", [&](TScrollFixture& f) { press(f.Tree, TMouseButton::mbMiddle, 50, 50, false); }, false},
        {"the wheel",
         [&](TScrollFixture& f) {
             press(f.Tree, TMouseButton::mbMiddle, 50, 50, false);
             f.Tree.WMMouseWheel(-120, 0);
         },
         true},
        {"focus loss",
         [&](TScrollFixture& f) {
             press(f.Tree, TMouseButton::mbMiddle, 50, 50, false);
             f.Tree.WMKillFocus();
         },
         true},
        {"moving with the button held, then letting it go",
         [&](TScrollFixture& f) {
             // The mouse goes 30 pixels down from the press at (50, 50) with the button held. That
             // makes the later release count as the end of a drag, whereas a release in place
             // leaves panning on.
             f.Tree.MouseMove(ssMiddle, 50, 80);
             EXPECT_TRUE(f.Tree.TreeStates().Contains(tsWheelPanning));
             press(f.Tree, TMouseButton::mbMiddle, 50, 80, false);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScrollFixture f;
        f.Tree.TreeOptions()->SetMiscOptions(f.Tree.TreeOptions()->MiscOptions() +
                                             TVTMiscOptions{toWheelPanning});
        // The clicks land at x = 150, away from the first column, so selecting a row there relies
        // on full row selection.
        f.Tree.TreeOptions()->SetSelectionOptions({toFullRowSelect});
        press(f.Tree, TMouseButton::mbMiddle, 50, 50, true);
        EXPECT_TRUE(f.Tree.TreeStates().Contains(tsWheelPanning));
        EXPECT_TRUE(f.Tree.TreeStates().Contains(tsWheelScrolling));
        // Panning takes the mouse and runs on the scroll timer, so both must be given back when it
        // ends. They are checked here first, so that the later checks for their absence mean
        // something.
        EXPECT_TRUE(f.View.Captured);
        EXPECT_TRUE(f.View.TimerRunning(ScrollTimer));
        c.End(f);
        // Checked before the click, so that the click can't be what ended the panning. The case
        // that needs the click is left out, since it is still panning at this point.
        if (c.ClickSelects) {
            EXPECT_FALSE(f.Tree.TreeStates().Contains(tsWheelPanning));
            EXPECT_FALSE(f.Tree.TreeStates().Contains(tsWheelScrolling));
            EXPECT_FALSE(f.View.Captured);
        }
        // The row under y = 27, used only in the failure message. With offset 0 that is row 1, and
        // after the wheel's three lines, at -54, it is 54 / 18 + 1 = 4.
        const int row = int(-f.Tree.OffsetY() / 18) + 1;
        press(f.Tree, TMouseButton::mbLeft, 150, 27, true);
        press(f.Tree, TMouseButton::mbLeft, 150, 27, false);
        // Whatever End did, no panning and no running timer may be left after a full left click.
        EXPECT_FALSE(f.Tree.TreeStates().Contains(tsWheelPanning));
        EXPECT_FALSE(f.View.TimerRunning(ScrollTimer));
        // A click that has to stop the panning selects nothing, and any other selects the one row
        // it hits.
        EXPECT_EQ(c.ClickSelects ? 1 : 0, f.Tree.SelectedCount()) << "row " << row;
        EXPECT_EQ("", CheckInvariants(f.Tree));
    }
}

// The panning window shows which ways the content can move, and the cursor
// which way it moves now, from the anchor at (100, 50).
TEST(VirtualTreeScroll, ThePanningPictureAndCursorFollowTheContentAndTheMouse) {
    struct TMove {
        TPoint At;
        const char* Cursor;
    };
    // The content decides which axes count. Three columns of 50 fit into 200, so in "taller only"
    // the point (60, 30) gives VT_MOVEN although it is also 40 to the left. Close to the anchor
    // the cursor stays neutral: (107, 43) is 7 pixels off both ways and still shows the picture
    // for the whole window.
    struct TCase {
        const char* Content;
        int ColumnWidth; // three columns in a client area 200 wide
        uint32_t Rows;   // of 18 pixels, in one 100 high
        const char* Picture;
        std::vector<TMove> Moves;
    };
    const TCase cases[] = {
        {"wider and taller",
         100,
         20,
         "VT_MOVEALL",
         {{{100, 50}, "VT_MOVEALL"},
          {{107, 43}, "VT_MOVEALL"},
          {{80, 30}, "VT_MOVENW"},
          {{80, 50}, "VT_MOVEW"},
          {{80, 70}, "VT_MOVESW"},
          {{100, 30}, "VT_MOVEN"},
          {{108, 50}, "VT_MOVES"},
          {{120, 30}, "VT_MOVENE"},
          {{120, 58}, "VT_MOVEE"},
          {{120, 59}, "VT_MOVESE"}}},
        {"taller only",
         50,
         20,
         "VT_MOVENS",
         {{{100, 50}, "VT_MOVENS"}, {{60, 30}, "VT_MOVEN"}, {{140, 70}, "VT_MOVES"}}},
        {"wider only",
         100,
         3,
         "VT_MOVEEW",
         {{{100, 50}, "VT_MOVEEW"}, {{80, 90}, "VT_MOVEW"}, {{120, 10}, "VT_MOVEE"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Content);
        TTestView view;
        TTestTree tree(view);
        AddColumns(tree, 3, c.ColumnWidth);
        tree.SetRootNodeCount(c.Rows);
        tree.StartWheelPanning({100, 50});
        EXPECT_EQ(view.PanningPicture, c.Picture);
        for (const TMove& m : c.Moves) {
            tree.AdjustPanningCursor(m.At.X, m.At.Y);
            // An assertion that stops the test, because back() on an empty vector is undefined.
            ASSERT_FALSE(view.PanningCursors.empty());
            EXPECT_EQ(view.PanningCursors.back(), m.Cursor) << m.At.X << "," << m.At.Y;
        }
        // The count is taken after the last move and the same point is sent again, so a second
        // entry could only come from setting an unchanged cursor.
        const size_t set = view.PanningCursors.size();
        tree.AdjustPanningCursor(c.Moves.back().At.X, c.Moves.back().At.Y);
        EXPECT_EQ(view.PanningCursors.size(), set) << "the same cursor is not set again";
        tree.StopWheelPanning();
        EXPECT_EQ(view.PanningPicture, "") << "the window goes";
        EXPECT_EQ(view.PanningCursors.back(), "") << "the control's own cursor again";
    }
}

TEST(VirtualTreeScroll, ScrollIntoViewInAMillionNodes) {
    TTestView view;
    TTestTree tree(view);
    tree.SetRootNodeCount(1000000);
    PVirtualNode last = tree.GetLastNoInit();
    EXPECT_TRUE(tree.ScrollIntoView(last, false));
    // The content is 18,000,000 high, so the end lies at -17,999,900. The last row then fills the
    // bottom 18 pixels, with its top at 100 - 18 = 82.
    EXPECT_EQ(-(1000000LL * 18 - 100), tree.OffsetY());
    EXPECT_EQ(82, tree.GetDisplayRect(last, NoColumn, false).Top);
    PVirtualNode middle = last;
    // Steps back from index 999,999 to 499,999. The links are followed directly, so the walk
    // itself asks nothing of the tree.
    for (int i = 0; i < 500000; ++i)
        middle = middle->PrevSibling;
    EXPECT_TRUE(tree.ScrollIntoView(middle, true));
    // Centring puts the top of the row at half the client height. The row after it then covers 68
    // to 86, inside the 100 visible pixels, which is why asking for it next scrolls nothing.
    EXPECT_EQ(50, tree.GetDisplayRect(middle, NoColumn, false).Top);
    // A row already in view and not centred moves nothing.
    EXPECT_FALSE(tree.ScrollIntoView(middle->NextSibling, false));
    EXPECT_TRUE(tree.ScrollIntoView(tree.GetFirstNoInit(), false));
    EXPECT_EQ(0, tree.OffsetY());
    EXPECT_EQ("", CheckInvariants(tree));
}

// Trees taller than 2^31 and than 2^32 pixels, made of tall rows rather than
// billions of nodes; the last shape has one subtree taller than 2^32 that
// position queries must skip whole.
TEST(VirtualTreeScroll, TreesTallerThanThirtyTwoBitsScroll) {
    // Total is the expected height of all visible rows together. The products are written with LL
    // because they would overflow if they were computed as int.
    struct TCase {
        const char* Name;
        uint32_t RowHeight;
        std::function<void(TTestTree&)> Fill;
        int64_t Total;
    };
    // The totals are 3,000,000,000, above 2^31 but below 2^32, then 6,000,000,000, and last
    // 4,500,120,000, of which the first node's children alone take 4,500,000,000.
    const TCase cases[] = {
        {"a million rows of 3000", 3000, [](TTestTree& t) { t.SetRootNodeCount(1000000); }, 1000000LL * 3000},
        {"100000 rows of 60000", 60000, [](TTestTree& t) { t.SetRootNodeCount(100000); }, 100000LL * 60000},
        {"a parent of 75000 rows of 60000, then a row", 60000,
         [](TTestTree& t) {
             t.SetRootNodeCount(2);
             t.SetChildCount(At(t, {0}), 75000);
             // The parent must be expanded, or its 75,000 children would add nothing to the
             // height. Expanded, the tree shows those children and the two top-level rows, 75,002
             // in all.
             t.ToggleNode(At(t, {0}));
         },
         75002LL * 60000},
    };
    for (const TCase& c : cases)
        for (bool cached : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (cached ? ", cached" : ", walked"));
            TTestView view;
            TTestTree tree(view);
            // Each shape runs with the position cache and without it, and both ways have to give
            // the same offsets and the same nodes.
            tree.CacheEnabled = cached;
            // Set before Fill so that the nodes made there get this height, on which Total is
            // based.
            tree.SetDefaultNodeHeight(c.RowHeight);
            c.Fill(tree);
            EXPECT_EQ(cached, tree.EnsurePositionCache(true));
            const int64_t h = c.RowHeight;
            EXPECT_EQ(c.Total, tree.RangeY());
            PVirtualNode last = tree.GetLastVisibleNoInit();
            tree.WMVScroll(VTScroll::Bottom, 0);
            EXPECT_EQ(-(c.Total - 100), tree.OffsetY());
            THitInfo hit;
            // 99 is the last pixel row of the client area, so at the bottom of the content it must
            // belong to the last node.
            tree.GetHitTestInfoAt(10, 99, true, hit);
            EXPECT_EQ(last, hit.HitNode);
            int top = 0;
            // The last row starts at 100 - h, so one pixel higher lies in the row before it, whose
            // top is 100 - 2h. For rows of 3000 that means asking at -2901 and getting a top of
            // -5900, far above the client area.
            EXPECT_EQ(tree.GetPreviousVisibleNoInit(last), tree.GetNodeAt(0, int(100 - h - 1), true, top));
            EXPECT_EQ(100 - 2 * h, top);
            EXPECT_EQ(c.Total - h, tree.GetNodeTop(last));

            // Back to the top, so that bringing the last row into view has to cross the whole
            // height again.
            tree.WMVScroll(VTScroll::Top, 0);
            EXPECT_TRUE(tree.ScrollIntoView(last, false));
            EXPECT_EQ(-(c.Total - 100), tree.OffsetY());
            // A row taller than the client area is lined up at its bottom edge when it comes from
            // below: for 3000 its top is at -2900.
            EXPECT_EQ(100 - h, tree.GetDisplayRect(last, NoColumn, false).Top);
            PVirtualNode third = tree.GetPreviousVisibleNoInit(tree.GetPreviousVisibleNoInit(last));
            tree.ScrollIntoView(third, false);
            // This row lies above the view, so its top is brought to the top of the client area,
            // which makes the offset minus the row's own position, Total - 3h.
            EXPECT_EQ(-(c.Total - 3 * h), tree.OffsetY());
            // Half of the tallest tree is 3,000,000,000, so the thumb position itself doesn't fit
            // into 32 signed bits.
            tree.WMVScroll(VTScroll::ThumbTrack, c.Total / 2);
            EXPECT_EQ(-c.Total / 2, tree.OffsetY());
            EXPECT_EQ("", CheckInvariants(tree));
        }
}

TEST(VirtualTreeScroll, ScrollIntoViewOpensCollapsedParents) {
    TTestView view;
    TTestTree tree(view);
    // Only top-level nodes, whose parent is passed as null, say that they have children, which
    // keeps the tree two levels deep.
    tree.OnInitNode = [](TBaseVirtualTree*, PVirtualNode P, PVirtualNode, TVirtualNodeInitStates& S) {
        if (!P) S.Include(ivsHasChildren);
    };
    tree.OnInitChildren = [](TBaseVirtualTree*, PVirtualNode, uint32_t& C) { C = 3; };
    tree.SetRootNodeCount(10);
    // Initialises the whole tree first, so that the child lists exist and the path {8, 2} leads to
    // a node.
    tree.ValidateNode(nullptr, true);
    PVirtualNode child = At(tree, {8, 2});
    // Opening the parent already brings its last child into view.
    tree.ScrollIntoView(child, false);
    EXPECT_TRUE(At(tree, {8})->States.Contains(vsExpanded));
    // With node 8 open the child is row 11 and covers 198 to 216. An offset of 100 - 216 = -116
    // puts its top at 82.
    EXPECT_EQ(82, tree.GetDisplayRect(child, NoColumn, false).Top);
    EXPECT_EQ("", CheckInvariants(tree));
}

TEST(VirtualTreeScroll, ScrollBarsShowWhenNeeded) {
    TTestView view;
    TTestTree tree(view);
    std::vector<std::string> shown;
    // Records each report as the bar's number with + or -. The test only asks that something was
    // reported, not how often or in which order.
    tree.OnShowScrollbar = [&](TBaseVirtualTree*, int Bar, bool Show) {
        shown.push_back(std::to_string(Bar) + (Show ? "+" : "-"));
    };
    tree.SetRootNodeCount(3);
    EXPECT_FALSE(view.BarShown[VTScroll::Vertical]);
    tree.SetRootNodeCount(30);
    EXPECT_TRUE(view.BarShown[VTScroll::Vertical]);
    tree.SetRootNodeCount(3);
    EXPECT_FALSE(view.BarShown[VTScroll::Vertical]);
    tree.ScrollBarOptions()->SetAlwaysVisible(true);
    // The option counts as a change that needs the window made again, and the view counts these.
    // The bars are then updated explicitly before they are looked at.
    EXPECT_EQ(1, view.Recreations);
    tree.UpdateScrollBars(true);
    // Three rows are 54 high and would need no bar, so it is the option that shows it.
    EXPECT_TRUE(view.BarShown[VTScroll::Vertical]);
    EXPECT_FALSE(shown.empty());
    tree.ScrollBarOptions()->SetScrollBars(ssNone);
    EXPECT_EQ(2, view.Recreations);
    tree.UpdateScrollBars(true);
    // AlwaysVisible is still set here: having no scroll bars at all takes precedence over it.
    EXPECT_FALSE(view.BarShown[VTScroll::Vertical]);
    EXPECT_FALSE(view.BarShown[VTScroll::Horizontal]);
}

struct TDirectionCase {
    int OffsetX;
    int64_t OffsetY;
    TPoint P;
    TScrollDirections Expected;
};

// A direction is given only where the point is near an edge and there is content left beyond it.
// At offset 0 the point (5, 50) gives nothing, as nothing lies to the left, and at the far end
// (195, 95) gives nothing either, while (195, 5) still gives up.
TEST(VirtualTreeScroll, AutoScrollDirections) {
    const std::vector<TDirectionCase> cases = {
        {0, 0, {100, 50}, {}},        {0, 0, {5, 50}, {}},
        {0, 0, {195, 50}, {sdRight}}, {0, 0, {100, 5}, {}},
        {0, 0, {100, 95}, {sdDown}},  {-50, -100, {5, 5}, {sdLeft, sdUp}},
        {-100, -260, {195, 95}, {}},  {-100, -260, {195, 5}, {sdUp}},
    };
    for (const TDirectionCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.P.X) + "," + std::to_string(c.P.Y));
        TScrollFixture f;
        f.Tree.TreeOptions()->SetAutoOptions(f.Tree.TreeOptions()->AutoOptions() +
                                             TVTAutoOptions{toAutoScroll});
        f.Tree.SetOffsetX(c.OffsetX);
        f.Tree.SetOffsetY(c.OffsetY);
        // Asked before the selection starts: the position alone must not give a direction, even
        // with automatic scrolling switched on.
        EXPECT_TRUE(f.Tree.DetermineScrollDirections(c.P.X, c.P.Y).Empty()); // nothing is selecting yet
        f.Tree.StartDrawSelection(100, 50, 0);
        EXPECT_EQ(c.Expected.ToBits(), f.Tree.DetermineScrollDirections(c.P.X, c.P.Y).ToBits());
    }
}

TEST(VirtualTreeScroll, AutoScrollWaitsThenGoesFasterFartherOut) {
    TScrollFixture f;
    f.Tree.TreeOptions()->SetAutoOptions(f.Tree.TreeOptions()->AutoOptions() + TVTAutoOptions{toAutoScroll});
    f.Tree.StartDrawSelection(100, 50, 0);
    // The timer steps below take the mouse position from the view, so it is set here as well as
    // passed to DoAutoScroll.
    f.View.Cursor = TPoint{100, 101}; // two pixels below the client area
    f.Tree.DoAutoScroll(100, 101);
    EXPECT_TRUE(f.Tree.TreeStates().Contains(tsScrollPending));
    // One millisecond short of the delay nothing has moved. The next one turns the pending state
    // into scrolling and makes the first step.
    f.View.Advance(f.Tree, 999);
    EXPECT_EQ(0, f.Tree.OffsetY());
    f.View.Advance(f.Tree, 1);
    EXPECT_TRUE(f.Tree.TreeStates().Contains(tsScrolling));
    EXPECT_EQ(-40, f.Tree.OffsetY());
    f.View.Advance(f.Tree, 1);
    EXPECT_EQ(-80, f.Tree.OffsetY());
    // From the last pixel row, 99, the mouse is now 6 pixels away and not 2, and the step grows
    // with it from 40 to 120: -80 becomes -200.
    f.View.Cursor = TPoint{100, 105};
    f.View.Advance(f.Tree, 1);
    EXPECT_EQ(-200, f.Tree.OffsetY());
    f.View.Advance(f.Tree, 1);
    // Another step of 120 would reach -320, so the limit of -260 cuts it to 60.
    EXPECT_EQ(-260, f.Tree.OffsetY());
    // At the end the direction is dropped and the timer stops.
    f.View.Advance(f.Tree, 1);
    EXPECT_FALSE(f.View.TimerRunning(ScrollTimer));
    EXPECT_FALSE(f.Tree.TreeStates().Contains(tsScrolling));
    EXPECT_EQ("", CheckInvariants(f.Tree));
}

// A docking tree's docking drag takes the release that would end the
// automatic scroll of a rubber band: the next press ends it, whether it
// still waits or already runs.
TEST(VirtualTreeScroll, APressOnADockingTreeEndsItsAutomaticScroll) {
    auto press = [](TTestTree& Tree, int X, int Y) {
        TMessage m;
        m.LParam = MAKELPARAM(X, Y);
        Tree.WMButtonDown(m, TMouseButton::mbLeft);
    };
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "scrolling" : "waiting to scroll");
        TScrollFixture f;
        f.Tree.SetDragKind(TDragKind::dkDock);
        f.Tree.TreeOptions()->SetAutoOptions(f.Tree.TreeOptions()->AutoOptions() +
                                             TVTAutoOptions{toAutoScroll});
        // Multiple selection is what lets a drag over the rows draw a rubber band, which the
        // assertion after the first move makes sure of.
        f.Tree.TreeOptions()->SetSelectionOptions({toMultiSelect, toFullRowSelect});
        press(f.Tree, 150, 27);
        f.Tree.MouseMove(ssLeft, 150, 60);
        ASSERT_TRUE(f.Tree.TreeStates().Contains(tsDrawSelecting));
        f.View.Cursor = TPoint{150, 99};
        f.Tree.MouseMove(ssLeft, 150, 99);
        // Letting the whole delay pass takes the tree from waiting to scrolling. Without it the
        // second press meets the pending state.
        if (running) f.View.Advance(f.Tree, f.Tree.AutoScrollDelay);
        ASSERT_TRUE(f.Tree.TreeStates().Contains(running ? tsScrolling : tsScrollPending));
        // No release is sent before this press, so the press alone has to clear both states and
        // stop the timer.
        press(f.Tree, 150, 45);
        EXPECT_FALSE(f.Tree.TreeStates().Contains(tsScrollPending));
        EXPECT_FALSE(f.Tree.TreeStates().Contains(tsScrolling));
        EXPECT_FALSE(f.View.TimerRunning(ScrollTimer));
        EXPECT_EQ("", CheckInvariants(f.Tree));
    }
}

} // namespace
