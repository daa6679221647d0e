// The page control's pages, activation, tabs and the questions it asks.
#include "PageFixture.h"

#include "platform/rtl/ComponentStreams.h"

using PageControlTest = PageFixture;

// The fixture starts with three sheets and no active page. Changing the page in code updates the
// page, the tab index and the sheets' visibility together, but leaves the event log empty; later
// tests rely on that when they set up a page before they look at Events.
TEST_F(PageControlTest, ActivationInCodeShowsOnePageAndTellsNobody) {
    EXPECT_EQ(Pages->ActivePage(), nullptr);
    Pages->SetActivePageIndex(1);
    EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
    EXPECT_EQ(Pages->TabIndex(), 1);
    EXPECT_TRUE(Sheets[1]->Visible());
    EXPECT_FALSE(Sheets[0]->Visible());
    Pages->SetActivePage(Sheets[2]);
    EXPECT_EQ(Pages->ActivePageIndex(), 2);
    EXPECT_FALSE(Sheets[1]->Visible());
    EXPECT_TRUE(Events.empty()) << "no OnChange for changes made in code";
}

TEST_F(PageControlTest, AForeignPageOrAnIndexOutOfRange) {
    Pages->SetActivePageIndex(0);
    TAdvPageControl other(Form.get());
    auto* foreign = new TAdvTabSheet(Form.get());
    foreign->SetPageControl(&other);
    // A page of another control is ignored and the active page stays, while an index out of range
    // below clears it.
    Pages->SetActivePage(foreign);
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]);
    // With three pages the valid indexes are 0 to 2, so -1 and 3 are the nearest ones outside.
    // Page 0 is set again before each, so that the null page comes from the bad index and not from
    // the round before.
    for (int index : {-1, 3}) {
        Pages->SetActivePageIndex(0);
        Pages->SetActivePageIndex(index);
        EXPECT_EQ(Pages->ActivePage(), nullptr) << index;
        EXPECT_EQ(Pages->TabIndex(), -1);
        for (auto* s : Sheets)
            EXPECT_FALSE(s->Visible());
    }
    EXPECT_TRUE(Events.empty());
    // The sheet goes while the control it sits on is still alive, since that one is destroyed at
    // the end of the scope.
    delete foreign;
}

TEST_F(PageControlTest, AClickOnATabAsksThenChangesOnce) {
    Pages->SetActivePageIndex(0);
    ClickTab(2);
    // The question names both pages, from and to, and comes before the page changes. Each of the
    // three events comes once for a click.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"canchange 0>2", "changing", "change 2"}));
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]);
    Events.clear();
    ClickTab(2); // the shown page: nothing happens
    EXPECT_TRUE(Events.empty());
}

TEST_F(PageControlTest, ARefusedOrDisabledTargetLeavesThePage) {
    Pages->SetMultiLine(true);
    Pages->SetActivePageIndex(0);
    AllowChange = false;
    ClickTab(1);
    EXPECT_EQ(Events, (std::vector<AnsiString>{"canchange 0>1"}));
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]);
    EXPECT_EQ(Pages->TabIndex(), 0);
    // The refusal has to give back any redraw lock taken for the change. A lock left behind would
    // keep the control from drawing from then on.
    EXPECT_EQ(Pages->RedrawLockCount(), 0);
    EXPECT_TRUE(Pages->Redraw());

    AllowChange = true;
    Events.clear();
    Sheets[1]->SetTabEnable(false);
    ClickTab(1);
    EXPECT_TRUE(Events.empty()) << "a disabled tab is refused before anyone is asked";
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]);
    // Code cannot get past a disabled tab either: the page stays and the tab index goes on
    // pointing to it.
    Pages->SetActivePage(Sheets[1]);
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]) << "not even in code";
    EXPECT_EQ(Pages->TabIndex(), 0);
}

TEST_F(PageControlTest, AControlHiddenByItsChangeHandlerDrawsAgainWhenShown) {
    Pages->SetMultiLine(true);
    Pages->SetActivePageIndex(0);
    // The control disappears in the middle of its own change, so the lock has to be released
    // although it is hidden by then. Otherwise showing it again would leave it undrawn.
    Pages->OnChange = [this](TObject*) { Pages->SetVisible(false); };
    ClickTab(1);
    EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
    Pages->SetVisible(true);
    EXPECT_EQ(Pages->RedrawLockCount(), 0);
    EXPECT_TRUE(Pages->Redraw());
}

TEST_F(PageControlTest, KeysOnTheStripAskForTheRealTarget) {
    Pages->SetActivePageIndex(0);
    Pages->SetFocus();
    Pages->Perform(WM_KEYDOWN, VK_RIGHT, 0);
    // The question already names page 1, the page the key leads to, and not the page still shown.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"canchange 0>1", "changing", "change 1"}));
    Events.clear();
    Pages->Perform(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(Events.front(), "canchange 1>0");
}

TEST_F(PageControlTest, CtrlTabWalksVisibleTabsWithWrap) {
    Pages->SetActivePageIndex(2);
    Pages->SetFocus();
    SetShiftState(ssCtrl);
    // The key goes to the form, as a dialog key does, and reaches the control because the focus is
    // inside it.
    Form->Perform(CM_DIALOGKEY, VK_TAB, 0);
    EXPECT_EQ(Pages->ActivePageIndex(), 0) << "from the last to the first";
    SetShiftState(ssCtrl | ssShift);
    Form->Perform(CM_DIALOGKEY, VK_TAB, 0);
    EXPECT_EQ(Pages->ActivePageIndex(), 2) << "and back";
    Sheets[0]->SetTabVisible(false);
    SetShiftState(ssCtrl);
    // From page 2 the walk wraps to page 0, passes over it because its tab is hidden, and ends on
    // page 1.
    Form->Perform(CM_DIALOGKEY, VK_TAB, 0);
    EXPECT_EQ(Pages->ActivePageIndex(), 1) << "hidden tabs are skipped";
    Sheets[2]->SetTabEnable(false);
    Events.clear();
    // From page 1 the walk meets page 2, which is disabled, and page 0, which is hidden. No other
    // page is left, so nothing changes and nobody is asked.
    Form->Perform(CM_DIALOGKEY, VK_TAB, 0);
    EXPECT_EQ(Pages->ActivePageIndex(), 1) << "a disabled page is refused";
    EXPECT_EQ(Pages->TabIndex(), Sheets[1]->TabIndex());
    EXPECT_TRUE(Events.empty());
    // The keys set here stay down from one message to the next, as the steps above use, so they
    // are released at the end.
    SetShiftState(0);
}

TEST_F(PageControlTest, CtrlTabPassesDisabledPages) {
    Pages->SetActivePageIndex(0);
    Pages->SetFocus();
    Sheets[1]->SetTabEnable(false);
    SetShiftState(ssCtrl);
    Form->Perform(CM_DIALOGKEY, VK_TAB, 0);
    EXPECT_EQ(Pages->ActivePageIndex(), 2) << "the page after the disabled one";
    // The question names page 2 at once; the disabled page 1 is never offered.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"canchange 0>2", "changing", "change 2"}));
    SetShiftState(ssCtrl | ssShift);
    Form->Perform(CM_DIALOGKEY, VK_TAB, 0);
    EXPECT_EQ(Pages->ActivePageIndex(), 0) << "and back past it";
    EXPECT_EQ(Pages->TabIndex(), 0);
    SetShiftState(0);
}

TEST_F(PageControlTest, CtrlTabNeedsTheFocusInsideTheControl) {
    Pages->SetActivePageIndex(0);
    SetShiftState(ssCtrl);
    // The control has no focus here, so it returns 0 for a key it did not take, even when the key
    // is sent straight to it.
    EXPECT_EQ(Pages->Perform(CM_DIALOGKEY, VK_TAB, 0), 0);
    EXPECT_EQ(Pages->ActivePageIndex(), 0);
    SetShiftState(0);
}

TEST_F(PageControlTest, AcceleratorsSwitchToTheirPage) {
    Pages->SetActivePageIndex(0);
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'T', 0), 1);
    EXPECT_EQ(Pages->ActivePageIndex(), 2);
    // An accelerator asks and tells like a click, but without the changing event in between.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"canchange 0>2", "change 2"}));
    Sheets[1]->SetTabVisible(false);
    Events.clear();
    // The key counts as handled although the page is refused, unlike the letter below that belongs
    // to no caption and gives 0.
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'S', 0), 1);
    EXPECT_EQ(Pages->ActivePageIndex(), 2) << "a hidden tab's page is refused";
    EXPECT_EQ(Pages->TabIndex(), Sheets[2]->TabIndex());
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'Q', 0), 0);
}

TEST_F(PageControlTest, TabTextsSizeTheNativeTabs) {
    struct {
        const char* Caption;
        bool ShowClose;
        const char* Native;
    } cases[] = {{"Abc", false, "A"}, {"Abc", true, "Abc "}, {"Ab", false, ""}, {"Groups", false, "Grou"}};
    for (auto& c : cases) {
        Sheets[1]->SetShowClose(c.ShowClose);
        Sheets[1]->SetCaption(c.Caption);
        EXPECT_EQ(Pages->TabText(1), c.Native) << c.Caption;
        // The shortening is for the strip alone and never gets back into the page's caption.
        EXPECT_EQ(Sheets[1]->Caption(), c.Caption);
    }
}

TEST_F(PageControlTest, ABoldActiveFontPadsTheActiveTabText) {
    Sheets[0]->SetCaption("Individual testing ");
    TFont bold;
    bold.Assign(Pages->ActiveFont());
    bold.SetStyle(fsBold);
    Pages->SetActiveFont(&bold);
    Pages->SetActivePageIndex(0);
    AnsiString native = Pages->TabText(0);
    AnsiString base = Sheets[0]->TabText();
    ASSERT_GT(native.size(), base.size());
    EXPECT_EQ(native.substr(0, base.size()), base);
    // All that follows the base text is spaces.
    EXPECT_EQ(native.find_first_not_of(' ', base.size()), AnsiString::npos);
    TBitmap scratch(1, 1);
    TCanvas* c = scratch.Canvas();
    c->Font()->Assign(&bold);
    // The room needed is the width of the text in bold less its width in the control's own font.
    // If these were 100 and 92 pixels and a space were 3 wide, 8 pixels would be needed and three
    // spaces would be right: 9 covers it and 6 does not.
    int need = c->TextWidth(base);
    c->Font()->Assign(Pages->Font());
    need -= c->TextWidth(base);
    std::size_t spaces = native.size() - base.size();
    EXPECT_GE(c->TextWidth(AnsiString(spaces, ' ')), need) << "the spaces cover the bold text";
    // At least one space is there, by the size check above, so the subtraction cannot wrap round.
    EXPECT_LT(c->TextWidth(AnsiString(spaces - 1, ' ')), need) << "no more spaces than needed";
    Pages->SetActivePageIndex(1);
    EXPECT_EQ(Pages->TabText(0), base) << "back to plain when inactive";
}

TEST_F(PageControlTest, HiddenTabsShiftTheIndexMapping) {
    Sheets[0]->SetTabVisible(false);
    EXPECT_EQ(Pages->TabCount(), 2);
    EXPECT_EQ(Sheets[0]->TabIndex(), -1);
    // Tab indexes count visible tabs only. With page 0 hidden, page 1 has tab 0 and page 2 has tab
    // 1.
    EXPECT_EQ(Sheets[2]->TabIndex(), 1);
    TRect r = Pages->TabRectOfPage(2);
    // Both calls speak in page indexes: the answer is page 2, not tab 1.
    EXPECT_EQ(Pages->TabAtPos(r.Left + 2, r.Top + 2), 2);
    EXPECT_EQ(Pages->TabAtPos(-5, -5), -1);
}

TEST_F(PageControlTest, HidingTheActiveTabMovesToTheTabAtItsPlace) {
    Pages->SetActivePageIndex(1);
    Sheets[1]->SetTabVisible(false);
    // Hiding page 1 leaves the tabs of pages 0 and 2, and page 2 has moved to position 1. Hiding
    // that as well leaves no tab at the position, so the last remaining one is taken.
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]);
    Sheets[2]->SetTabVisible(false);
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]) << "the last tab when it was the last one";
}

TEST_F(PageControlTest, HidingTheActiveTabPassesDisabledPages) {
    // Page shown, disabled pages, page expected after the shown page's tab is hidden.
    struct {
        int Active;
        std::vector<int> Disabled;
        int Expected;
    } cases[] = {
        {1, {2}, 0},     // nothing enabled after it: the last enabled one before it
        {0, {1}, 2},     // the disabled page at its place is passed over
        {0, {1, 2}, -1}, // nothing left to show
    };
    for (auto& c : cases) {
        // The sheets carry their state from one case to the next, so each case starts with all
        // tabs visible and enabled.
        for (auto* s : Sheets) {
            s->SetTabVisible(true);
            s->SetTabEnable(true);
        }
        // The page is activated before any other is disabled, because disabling the active page
        // throws. The second case ends on page 2, which the third one disables.
        Pages->SetActivePageIndex(c.Active);
        for (int d : c.Disabled)
            Sheets[d]->SetTabEnable(false);
        Sheets[c.Active]->SetTabVisible(false);
        EXPECT_EQ(Pages->ActivePageIndex(), c.Expected) << "from " << c.Active;
        TAdvTabSheet* shown = Pages->ActivePage();
        // The tab index must agree with the page, and is -1 when no page is left to show.
        EXPECT_EQ(Pages->TabIndex(), shown ? shown->TabIndex() : -1) << "from " << c.Active;
        for (auto* s : Sheets)
            EXPECT_EQ(s->Visible(), s == shown) << "from " << c.Active;
    }
}

TEST_F(PageControlTest, ShowingATabKeepsThePageThatIsShown) {
    Sheets[2]->SetTabVisible(false);
    // Code may show a page whose tab is hidden. The strip then has no selected tab, so the tab
    // index is -1 while the page is there.
    Pages->SetActivePage(Sheets[2]);
    ASSERT_EQ(Pages->ActivePage(), Sheets[2]);
    EXPECT_EQ(Pages->TabIndex(), -1) << "its tab is hidden";
    // Hiding and showing another tab rebuilds the indexes of the strip, which must not be taken
    // for a new choice of page.
    Sheets[0]->SetTabVisible(false);
    Sheets[0]->SetTabVisible(true);
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]) << "another tab came back";
    EXPECT_EQ(Pages->TabIndex(), -1);
    Sheets[2]->SetTabVisible(true);
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]) << "its own tab came back";
    EXPECT_EQ(Pages->TabIndex(), 2);
    EXPECT_TRUE(Sheets[2]->Visible());
    EXPECT_TRUE(Events.empty());
}

TEST_F(PageControlTest, ErrorsLeaveTheValuesAlone) {
    Pages->SetActivePageIndex(0);
    try {
        // The exception comes before the value is stored, so the page is still enabled afterwards.
        Sheets[0]->SetTabEnable(false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Can not disable active tab.");
    }
    EXPECT_TRUE(Sheets[0]->TabEnable());
    // The style has to be set first, since the split line is refused only in combination with it.
    Pages->SetTabStyle(TTabStyle::tsDotNet);
    try {
        Pages->SetTabSplitLine(true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "TabSplitLine must be false when TabStyle is tsDotNet/tsDelphi");
    }
    EXPECT_FALSE(Pages->TabSplitLine());
    // Page indexes run from 0 to 2 with three pages; these are the values on either side.
    for (int bad : {3, -1}) {
        try {
            Sheets[1]->SetPageIndex(bad);
            FAIL() << bad;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message,
                      IntToStr(bad) + " is an invalid PageIndex value.  PageIndex must be between 0 and 2");
        }
    }
    EXPECT_EQ(Sheets[1]->PageIndex(), 1);
    EXPECT_THROW(Pages->Pages(3), EListError);
    EXPECT_THROW(Pages->Pages(-1), EListError);
    // A sheet without a page control cannot be an active tab, so the rule above does not apply and
    // it may be disabled freely.
    TAdvTabSheet detached(nullptr);
    detached.SetTabEnable(false);
    EXPECT_FALSE(detached.TabEnable());
}

TEST_F(PageControlTest, MovingAPageMovesItsTab) {
    Pages->SetActivePageIndex(0);
    // The order is now second, third, first. The active page is the same object, and the tab index
    // has to go from 0 to 2 with it.
    Sheets[0]->SetPageIndex(2);
    EXPECT_EQ(Pages->Pages(2), Sheets[0]);
    EXPECT_EQ(Pages->TabObject(2), Sheets[0]);
    EXPECT_EQ(Pages->TabIndex(), 2) << "the selection follows the active page";
    EXPECT_EQ(Pages->TabObject(0), Sheets[1]);
}

namespace {
// Makes GetImageIndex and the constructors callable from the test without adding any behaviour.
struct TImageProbe : TAdvPageControl {
    using TAdvPageControl::GetImageIndex;
    using TAdvPageControl::TAdvPageControl;
};
} // namespace

TEST(PageImageIndexTest, MapsVisibleTabsToPagesAndChecksTheIndex) {
    TForm form(nullptr);
    auto* pages = new TImageProbe(&form);
    pages->SetParent(&form);
    // The first image belongs to the page whose tab is hidden, so 5 must not appear for any tab
    // below.
    int images[] = {5, -3, 7};
    for (int i = 0; i < 3; ++i) {
        auto* s = new TAdvTabSheet(&form);
        s->SetImageIndex(images[i]);
        s->SetPageControl(pages);
        if (i == 0) s->SetTabVisible(false);
    }
    // Any image index below zero, -3 here, is kept as -1.
    EXPECT_EQ(pages->Pages(1)->ImageIndex(), -1);
    // Tab 0 is page 1, since page 0 is hidden, and tab 1 is page 2 with image 7.
    EXPECT_EQ(pages->GetImageIndex(0), 0) << "a negative index gives the strip 0";
    EXPECT_EQ(pages->GetImageIndex(1), 7);
    // Index 2 would be a valid page but not a valid tab: only two tabs are visible.
    EXPECT_THROW(pages->GetImageIndex(2), EListError);
    EXPECT_THROW(pages->GetImageIndex(-1), EListError);
}

TEST_F(PageControlTest, DefaultsReachSheetsThatKeptTheOldDefault) {
    EXPECT_EQ(Sheets[0]->TabColor(), clBtnFace);
    Sheets[1]->SetTabColor(clRed);
    Pages->SetDefaultTabColor(clYellow);
    // A sheet still on the old default takes the new one. A sheet with a colour of its own keeps
    // it.
    EXPECT_EQ(Sheets[0]->TabColor(), clYellow);
    EXPECT_EQ(Sheets[1]->TabColor(), clRed);
    EXPECT_EQ(Pages->Version(), "1.5.0.8");
    // The setter accepts the text and changes nothing.
    Pages->SetVersion("9");
    EXPECT_EQ(Pages->Version(), "1.5.0.8");
}

TEST_F(PageControlTest, FreeingPagesKeepsTheShownPageWhenPossible) {
    Pages->SetActivePageIndex(0);
    // A sheet deleted directly takes itself out of the control, which has to keep its page list,
    // active page and tab index right without being told by the test.
    delete Sheets[2];
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]) << "losing another page changes nothing";
    EXPECT_EQ(Pages->PageCount(), 2);
    // Page 0 was active, so the remaining sheet takes over and its tab moves to index 0.
    delete Sheets[0];
    EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
    EXPECT_EQ(Pages->TabIndex(), 0);
    EXPECT_TRUE(Sheets[1]->Visible());
    delete Sheets[1];
    EXPECT_EQ(Pages->ActivePage(), nullptr);
    EXPECT_EQ(Pages->TabIndex(), -1);
}

TEST_F(PageControlTest, TheCloseGlyphClosesTheActivePage) {
    Pages->SetActivePageIndex(1);
    Sheets[1]->SetShowClose(true);
    std::vector<AnsiString> closing;
    // The handler reads this variable at each question, so the test can refuse the first attempt
    // and allow the second one.
    bool canClose = false;
    Sheets[1]->OnCanClose = [&](TObject*, bool& CanClose) {
        closing.push_back("canclose");
        CanClose = canClose;
    };
    Sheets[1]->OnClose = [&](TObject*) { closing.push_back("close"); };
    TRect box = Pages->CloseGlyphRect();
    ASSERT_FALSE(box.IsEmpty());
    // Three pixels in from the corner lies inside the glyph. The same point is used again after
    // the page is gone.
    LPARAM at = MAKELPARAM(box.Left + 3, box.Top + 3);
    Pages->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
    Pages->Perform(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(Pages->ActivePage(), Sheets[1]) << "refused";
    canClose = true;
    Pages->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
    Pages->Perform(WM_LBUTTONUP, 0, at);
    // The refused attempt leaves only the question in the list; the allowed one adds the question
    // and then the close.
    EXPECT_EQ(closing, (std::vector<AnsiString>{"canclose", "canclose", "close"}));
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]);
    // Closing a page does not ask whether the page may be changed; only the change itself is told.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"change 2"}));
    EXPECT_EQ(Sheets[1]->PageControl(), nullptr) << "detached, not freed";
    EXPECT_EQ(Pages->PageCount(), 2);
    // The page now shown has no close glyph, so a release at the old place must close nothing.
    Pages->Perform(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(Pages->PageCount(), 2) << "a page without a close glyph stays";
}

TEST_F(PageControlTest, LosingTheActivePageSkipsADisabledNextPage) {
    // A set of pages of its own for each way of losing the page.
    struct TFreshPages : PageFixture {
        // The test body is pure virtual in the test framework's base class. This empty one makes
        // the fixture a type that can be created inside a test, so each way starts with sheets of
        // its own.
        void TestBody() override {}
    };
    for (bool close : {true, false}) {
        TFreshPages fresh;
        fresh.Pages->SetActivePageIndex(0);
        fresh.Sheets[1]->SetTabEnable(false);
        fresh.Sheets[0]->SetShowClose(true);
        if (close) {
            TRect box = fresh.Pages->CloseGlyphRect();
            // The release alone is enough to close a page when the control is no dock site.
            fresh.Pages->Perform(WM_LBUTTONUP, 0, MAKELPARAM(box.Left + 3, box.Top + 3));
            EXPECT_EQ(fresh.Events, (std::vector<AnsiString>{"change 2"}));
        } else {
            delete fresh.Sheets[0];
        }
        // Page 1 comes next but is disabled, so both ways pass it and show the third sheet.
        EXPECT_EQ(fresh.Pages->ActivePage(), fresh.Sheets[2]) << (close ? "closed" : "freed");
        EXPECT_EQ(fresh.Pages->TabIndex(), fresh.Sheets[2]->TabIndex());
        EXPECT_TRUE(fresh.Sheets[2]->Visible());
        EXPECT_FALSE(fresh.Sheets[1]->Visible());
    }
}

TEST_F(PageControlTest, FreeOnCloseFreesTheSheetAfterTheHandler) {
    Pages->SetFreeOnClose(true);
    Pages->SetActivePageIndex(0);
    Sheets[0]->SetShowClose(true);
    // The watch's target becomes null once the sheet is freed, so it can be asked without touching
    // freed memory.
    TComponentWatch watch(Sheets[0]);
    TRect box = Pages->CloseGlyphRect();
    Pages->Perform(WM_LBUTTONUP, 0, MAKELPARAM(box.Left + 3, box.Top + 3));
    // The sheet has already left the page list, but the freeing is put off: the mouse message that
    // closed it has to be finished first. Running the message loop below carries it out.
    EXPECT_NE(watch.Target(), nullptr) << "still alive while the mouse message runs";
    EXPECT_EQ(Pages->PageCount(), 2);
    Application->ProcessMessages();
    EXPECT_EQ(watch.Target(), nullptr);
}

TEST_F(PageControlTest, ASheetFreedByItsOwnCloseHandlerIsNotTouchedAgain) {
    Pages->SetActivePageIndex(0);
    Sheets[0]->SetShowClose(true);
    // The handler deletes the sheet that called it. The control must therefore take nothing from
    // that sheet once the handler is back, and still find the next page.
    Sheets[0]->OnClose = [&](TObject* Sender) { delete static_cast<TAdvTabSheet*>(Sender); };
    TRect box = Pages->CloseGlyphRect();
    Pages->Perform(WM_LBUTTONUP, 0, MAKELPARAM(box.Left + 3, box.Top + 3));
    EXPECT_EQ(Pages->PageCount(), 2);
    EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
}

TEST_F(PageControlTest, AClosingHandlerThatFreesTheNextPageLeavesAPageThatIsThere) {
    Pages->SetActivePageIndex(1);
    Sheets[1]->SetShowClose(true);
    // Page 2 would be the next page after page 1, but it is gone when the handler returns. A
    // successor chosen before the handler and not checked again would be a dangling pointer; the
    // only sheet left is the first.
    Sheets[1]->OnClose = [&](TObject*) { delete Sheets[2]; };
    TRect box = Pages->CloseGlyphRect();
    Pages->Perform(WM_LBUTTONUP, 0, MAKELPARAM(box.Left + 3, box.Top + 3));
    ASSERT_EQ(Pages->PageCount(), 1);
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]);
    EXPECT_EQ(Pages->TabIndex(), 0);
    EXPECT_TRUE(Sheets[0]->Visible());
}

TEST_F(PageControlTest, HoverFollowsTheMouseOnlyWithAHoverColour) {
    TRect r = Pages->TabRectOfPage(2);
    LPARAM at = MAKELPARAM(r.Left + 3, r.Top + 3);
    Pages->Perform(WM_MOUSEMOVE, 0, at);
    // Without a hover colour the move is not followed at all, so the index stays at -1, which also
    // stands for no tab.
    EXPECT_EQ(Pages->HoverTab(), -1);
    Pages->SetTabHoverColor(clYellow);
    Pages->Perform(WM_MOUSEMOVE, 0, at);
    EXPECT_EQ(Pages->HoverTab(), 2);
    Pages->Perform(CM_MOUSELEAVE, 0, LPARAM(Pages));
    EXPECT_EQ(Pages->HoverTab(), -1);
}

TEST_F(PageControlTest, MarginsReserveRoomInEveryTab) {
    int before = Pages->TabRect(0).Width();
    Pages->TabMargin()->SetLeftMargin(10);
    int left = Pages->TabRect(0).Width();
    // For the left margin only some growth is required, while the right one must add exactly its 5
    // pixels.
    EXPECT_GT(left, before);
    Pages->TabMargin()->SetRightMargin(5);
    EXPECT_EQ(Pages->TabRect(0).Width(), left + 5);
    TTabMargin other;
    // A newly made margin replaces both values and brings the tab back to its first width.
    Pages->SetTabMargin(&other);
    EXPECT_EQ(Pages->TabRect(0).Width(), before);
}

TEST_F(PageControlTest, ShowingAControlOnAPageBringsThePageForward) {
    Pages->SetActivePageIndex(0);
    auto* inner = new TCustomControl(Form.get());
    inner->SetParent(Sheets[2]);
    // The control is hidden first, so that Show is a real change and can bring its page forward.
    // Like activation in code, this tells nobody.
    inner->SetVisible(false);
    inner->Show();
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]);
    EXPECT_TRUE(Events.empty());
}

TEST_F(PageControlTest, ImagesWidenEveryTabAlongTheStrip) {
    Pages->SetTabPosition(TTabPosition::tpLeft);
    // The sizes without images are taken on both sides first. Tabs at the side run downwards, so
    // their height is measured there and not their width.
    int side = Pages->TabRect(0).Height();
    Pages->SetTabPosition(TTabPosition::tpTop);
    int top = Pages->TabRect(0).Width();
    TImageList images(Form.get());
    // Width and height differ, so the test can tell which of them is counted: 16 - 1 = 15 more at
    // the top and 12 - 1 = 11 more at the side.
    images.SetSize(16, 12);
    Pages->SetImages(&images);
    EXPECT_EQ(Pages->TabRect(0).Width(), top + 15) << "the spacer grows from 1 to 16 pixels";
    Pages->SetTabPosition(TTabPosition::tpLeft);
    EXPECT_EQ(Pages->Images(), &images) << "kept across a change of side";
    EXPECT_EQ(Pages->TabRect(0).Height(), side + 11) << "at the side the spacer's height counts: 12 pixels";
}

TEST_F(PageControlTest, TabBorder3DLeavesTheTabsToTheStrip) {
    Pages->SetActiveColor(clRed);
    Pages->SetActivePageIndex(0);
    Pages->SetTabBorder3D(true);
    // The strip draws the tabs itself in this mode, so it needs the caption in full. Drawn by the
    // control, the same tab has the text without its last two characters, as checked at the end.
    EXPECT_EQ(Pages->TabText(1), "&Second") << "the full caption";
    TBitmap shot(Pages->Width(), Pages->Height());
    Pages->PaintTo(shot.Canvas(), 0, 0);
    TRect r = Pages->TabRectOfPage(0);
    // A point at the middle of the active tab near its top edge, which would be red if the control
    // still filled the tab with its active colour.
    EXPECT_NE(shot.Pixel((r.Left + r.Right) / 2, r.Top + 3), clRed) << "no owner drawing";
    Pages->SetTabBorder3D(false);
    EXPECT_EQ(Pages->TabText(1), "&Seco");
}

TEST_F(PageControlTest, HighlightedMarksTheStripsTab) {
    Sheets[2]->SetHighlighted(true);
    EXPECT_TRUE(Pages->TabHighlighted(2));
    // Page 2 moves from tab 2 to tab 1, and the mark has to be found at the new index.
    Sheets[0]->SetTabVisible(false);
    EXPECT_TRUE(Pages->TabHighlighted(1)) << "the mark moves with the tab";
    Sheets[2]->SetTabVisible(false);
    // The sheet keeps the mark while its tab is hidden, so the tab has it again when it returns.
    Sheets[2]->SetTabVisible(true);
    EXPECT_TRUE(Pages->TabHighlighted(1)) << "and comes back with it";
    Sheets[2]->SetHighlighted(false);
    EXPECT_FALSE(Pages->TabHighlighted(1));
}

TEST_F(PageControlTest, FocusFollowsThePageThatIsShown) {
    auto* edit = new TCustomControl(Form.get());
    edit->SetParent(Sheets[0]);
    edit->SetTabStop(true);
    auto* other = new TCustomControl(Form.get());
    other->SetParent(Sheets[1]);
    other->SetTabStop(true);
    Pages->SetActivePageIndex(0);
    edit->SetFocus();
    // The focused control lies on the page that is being hidden, so the focus has to move; with no
    // page at all it falls back to the page control.
    Pages->SetActivePageIndex(1);
    EXPECT_EQ(Form->ActiveControl(), other) << "the new page's first control";
    Pages->SetActivePageIndex(-1);
    EXPECT_EQ(Form->ActiveControl(), Pages) << "no page: the control itself";
}

TEST_F(PageControlTest, ReorderedPagesWrittenAndReadBackKeepTheirOrderCaptionsAndActivePage) {
    Pages->SetName("Pages");
    const char* names[] = {"FirstSheet", "SecondSheet", "ThirdSheet"};
    for (int i = 0; i < 3; ++i)
        Sheets[i]->SetName(names[i]);
    // The order becomes third, first, second. It now differs from the order in which the sheets
    // were made, so a reader that went by creation order would fail below.
    Sheets[2]->SetPageIndex(0);
    Sheets[1]->SetTabColor(clYellow);
    Sheets[1]->SetHighlighted(true);
    // The first sheet is at index 1 after the move, which is the index the copy must come back
    // with.
    Pages->SetActivePage(Sheets[0]);
    Pages->ActiveFont()->SetStyle(fsBold);
    Pages->TabMargin()->SetLeftMargin(4);
    Pages->SetTabPosition(TTabPosition::tpBottom);

    // The component is written to bytes and built again from them as a second control on the same
    // form. The smart pointer holds the copy, so it is gone before the form is.
    std::unique_ptr<TComponent> read = ReadComponent(WriteComponent(Pages), Form.get());
    auto* copy = dynamic_cast<TAdvPageControl*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), Form.get());
    ASSERT_EQ(copy->PageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        TAdvTabSheet* page = copy->Pages(i);
        EXPECT_EQ(page->Caption(), Pages->Pages(i)->Caption()) << i;
        EXPECT_EQ(page->Name(), Pages->Pages(i)->Name());
        EXPECT_EQ(page->Owner(), copy);
        EXPECT_EQ(page->Parent(), copy);
        // Only one sheet has a colour and a mark of its own, so a value given to the wrong page
        // would show.
        EXPECT_EQ(page->TabColor(), Pages->Pages(i)->TabColor());
        EXPECT_EQ(copy->TabText(i), Pages->TabText(i)) << "the tabs follow the pages, the bold one padded";
        EXPECT_EQ(copy->TabHighlighted(i), Pages->TabHighlighted(i)) << "told once loaded";
        EXPECT_EQ(page->Visible(), Pages->Pages(i)->Visible());
    }
    EXPECT_EQ(copy->ActivePage(), copy->Pages(1));
    EXPECT_EQ(copy->ActivePage()->Caption(), "&First");
    EXPECT_EQ(copy->TabIndex(), 1);
    EXPECT_EQ(copy->ActiveFont()->Style(), TFontStyles(fsBold));
    EXPECT_EQ(copy->TabMargin()->LeftMargin(), 4);
    EXPECT_EQ(copy->TabPosition(), TTabPosition::tpBottom);
    EXPECT_EQ(copy->TabRectOfPage(0), Pages->TabRectOfPage(0)) << "the spacer counts the margin";

    // The sheet belongs to the original control, so the copy must refuse to order it. A missing
    // check would move it from index 1 to 0.
    copy->SetChildOrder(Sheets[0], 0);
    EXPECT_EQ(Sheets[0]->PageIndex(), 1) << "another control's page is left alone";
}

namespace {

// A picture of W x H in one colour, with a marked corner.
std::unique_ptr<TBitmap> Picture(int W, int H, TColor Color) {
    auto b = std::make_unique<TBitmap>(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            b->SetPixel(x, y, Color);
    // The corner differs from the rest, so reading it back shows that the pixels came through in
    // place and not only a colour.
    b->SetPixel(0, 0, clBlack);
    return b;
}

// Bytes with every From of Bytes made To, which keeps their length.
std::string Replaced(std::string Bytes, const std::string& From, const std::string& To) {
    // The search goes on behind the inserted text, so a To that contained From could not make it
    // loop for ever.
    for (std::size_t at = Bytes.find(From); at != std::string::npos; at = Bytes.find(From, at + To.size()))
        Bytes.replace(at, From.size(), To);
    return Bytes;
}

} // namespace

TEST_F(PageControlTest, TabPicturesGoThroughAStreamAndBack) {
    Pages->SetName("Pages");
    // The picture made here is destroyed at the end of the statement, so the control has to hold a
    // copy of its own for the later steps.
    Pages->SetTabBackGround(Picture(6, 4, clRed).get());
    Pages->SetTabBackGroundActive(Picture(5, 3, clLime).get());
    std::unique_ptr<TBitmap> glyph = Picture(7, 7, clBlue);
    // Only this picture has an alpha channel, which shows that the flag is stored for each picture
    // separately.
    glyph->SetAlphaChannel(true);
    Pages->SetCloseGlyph(glyph.get());
    const std::string bytes = WriteComponent(Pages);

    std::unique_ptr<TComponent> read = ReadComponent(bytes, Form.get());
    auto* copy = dynamic_cast<TAdvPageControl*>(read.get());
    ASSERT_NE(copy, nullptr);
    struct TPicture {
        TBitmap *Read, *Written;
    } pictures[] = {{copy->TabBackGround(), Pages->TabBackGround()},
                    {copy->TabBackGroundActive(), Pages->TabBackGroundActive()},
                    {copy->CloseGlyph(), Pages->CloseGlyph()}};
    for (const TPicture& p : pictures) {
        // The three pictures differ in size, 6 x 4, 5 x 3 and 7 x 7, so two exchanged pictures
        // would be noticed.
        ASSERT_EQ(p.Read->Width(), p.Written->Width());
        ASSERT_EQ(p.Read->Height(), p.Written->Height());
        EXPECT_EQ(p.Read->Pixel(0, 0), clBlack);
        // Column 2 of row 2 lies inside all three pictures, even the one only 3 pixels high, and
        // away from the marked corner.
        EXPECT_EQ(p.Read->Pixel(2, 2), p.Written->Pixel(2, 2));
        EXPECT_EQ(p.Read->AlphaChannel(), p.Written->AlphaChannel());
    }

    // A picture of a class this program does not know, or bytes that are
    // no picture, leave the control without it; a damaged frame refuses the
    // stream.
    std::unique_ptr<TComponent> unknown = ReadComponent(Replaced(bytes, "TBitmap", "TMetaPi"), Form.get());
    EXPECT_TRUE(static_cast<TAdvPageControl*>(unknown.get())->CloseGlyph()->Empty());
    // One changed letter in the PNG signature makes the data unreadable as a picture, while the
    // stream around it stays whole.
    std::unique_ptr<TComponent> noPicture = ReadComponent(Replaced(bytes, "\x89PNG", "\x89PNX"), Form.get());
    EXPECT_TRUE(static_cast<TAdvPageControl*>(noPicture.get())->TabBackGround()->Empty());
    // The four bytes before the name hold its length, 7, lowest byte first. Made 0x70 they claim
    // 112 letters, so the reader loses its place and must throw. The size 11, four bytes and seven
    // letters, is given because the zeros would otherwise end the string early.
    EXPECT_THROW(ReadComponent(Replaced(bytes, std::string("\x07\0\0\0TBitmap", 11),
                                        std::string("\x70\0\0\0TBitmap", 11)),
                               Form.get()),
                 EReadError);
}
