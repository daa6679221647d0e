// The main window on fresh database files: its pages with their tool bars,
// menus and enabling rules, the title and status bar, and the actions that
// share shortcuts between the pages.
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace {

using MainFormTest = AppFixture;

// One snapshot of the window, filled by position in StateOf and in the test's table. All fourteen
// members are bool, so two swapped entries still compile: the member order, StateOf's return list
// and every table row have to change together.
struct TPageState {
    bool UsersBar, TeamsBar, UsersMenu, TestingMenu, TeamItemsAfterFirst;
    bool EditUser, DelUser, Blank, StartTest, NewUser, TeamEdit, TeamDel, TeamRes, Find;
};

// Reads the state straight from the controls and actions. The team menu is folded into one flag
// that holds only while each item from index 1 on is visible; a single hidden item makes it false,
// and a menu with no second item leaves it true.
TPageState StateOf(TMain_Form& F) {
    bool teamItems = true;
    for (int i = 1; i < F.Teams_MenuItem->Count(); ++i)
        teamItems = teamItems && F.Teams_MenuItem->Items(i)->Visible();
    return {F.Users_ToolBar->Visible(),
            F.Teams_ToolBar->Visible(),
            F.Users_MenuItem->Visible(),
            F.Testing_MenuItem->Visible(),
            teamItems,
            F.EditUser_SmallAction->Enabled(),
            F.DelUser_SmallAction->Enabled(),
            F.Blank_Action->Enabled(),
            F.StartTest_SmallAction->Enabled(),
            F.NewUser_SmallAction->Enabled(),
            F.TeamEditBl_Action->Enabled(),
            F.TeamDelTest_Action->Enabled(),
            F.TeamRes_Action->Enabled(),
            F.FindUser_SmallAction->Enabled()};
}

// Compares member by member rather than as a whole, so a failure names the flag and the remaining
// flags are still checked. A member added to TPageState goes unchecked until it gets a line here.
void ExpectState(const TPageState& Got, const TPageState& Want) {
    EXPECT_EQ(Got.UsersBar, Want.UsersBar);
    EXPECT_EQ(Got.TeamsBar, Want.TeamsBar);
    EXPECT_EQ(Got.UsersMenu, Want.UsersMenu);
    EXPECT_EQ(Got.TestingMenu, Want.TestingMenu);
    EXPECT_EQ(Got.TeamItemsAfterFirst, Want.TeamItemsAfterFirst);
    EXPECT_EQ(Got.EditUser, Want.EditUser);
    EXPECT_EQ(Got.DelUser, Want.DelUser);
    EXPECT_EQ(Got.Blank, Want.Blank);
    EXPECT_EQ(Got.StartTest, Want.StartTest);
    EXPECT_EQ(Got.NewUser, Want.NewUser);
    EXPECT_EQ(Got.TeamEdit, Want.TeamEdit);
    EXPECT_EQ(Got.TeamDel, Want.TeamDel);
    EXPECT_EQ(Got.TeamRes, Want.TeamRes);
    EXPECT_EQ(Got.Find, Want.Find);
}

} // namespace

TEST_F(MainFormTest, EachPageHasItsToolBarMenusAndActions) {
    struct TCase {
        const char* What;
        bool Testees, Teams, GroupPage;
        TPageState Want;
    };
    // The booleans after the text say whether a testee exists, whether a group exists and whether
    // the group page is shown. In the third row, without testees, the bar and menus stay as in the
    // first, but EditUser, DelUser, Blank, StartTest and Find turn false while NewUser stays true,
    // so the first testee can still be added.
    const TCase cases[] = {
        {"testee page, rows on both",
         true,
         true,
         false,
         {true, false, true, true, false, true, true, true, true, true, false, false, false, true}},
        {"group page, rows on both",
         true,
         true,
         true,
         {false, true, false, false, true, false, false, false, false, true, true, true, true, true}},
        {"testee page, no testees",
         false,
         true,
         false,
         {true, false, true, true, false, false, false, false, false, true, false, false, false, false}},
        {"group page, no groups",
         true,
         false,
         true,
         {false, true, false, false, true, false, false, false, false, true, false, false, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Every case needs its own empty database. The framework has already run SetUp once before
        // the body, so the first TearDown here closes that one, and the framework's final TearDown
        // closes the last SetUp made here.
        TearDown();
        SetUp();
        if (c.Testees) AddTestee("Иванов");
        if (c.Teams) AddTeam("Завод");
        TMain_Form* f = Open();
        if (c.GroupPage) {
            f->Main_PageControl->SetActivePage(f->Groups_TabSheet);
            // In the VCL, setting the active page from code raises no change event, so the handler
            // is called by hand.
            f->Main_PageControlChange(f->Main_PageControl);
        }
        ExpectState(StateOf(*f), c.Want);
        EXPECT_TRUE(f->Teams_MenuItem->Items(0)->Visible()) << "\"Создать...\" is always there";
        // These two are expected to be enabled in all four cases, so they stay out of the table.
        EXPECT_TRUE(f->TeamBlank_Action->Enabled());
        EXPECT_TRUE(f->OpenDB_SmallAction->Enabled());
    }
}

TEST_F(MainFormTest, TitleAndStatusBarNameTheDatabaseAndCountTheRows) {
    AddTestee("Иванов");
    AddTestee("Петров");
    AddTeam("Завод");
    TMain_Form* f = Open();
    EXPECT_EQ(f->Caption(), "Севрола (Методика Ф. Герцберга) - Отдел кадров"_cp);
    EXPECT_EQ(f->Main_StatusBar->Panels()->Items(0)->Text(), "Текущая база данных - Отдел кадров"_cp);
    // The counts differ, two testees against one group, so swapped totals would show.
    EXPECT_EQ(f->Main_StatusBar->Panels()->Items(1)->Text(), "Количество тестируемых - 2"_cp);
    EXPECT_EQ(f->Main_StatusBar->Panels()->Items(2)->Text(), "Количество групп - 1"_cp);
    EXPECT_EQ(f->Main_PageControl->ActivePage(), f->Users_TabSheet);
    EXPECT_EQ(f->Users_TabSheet->Caption(), "Индивидуальное тестирование "_cp);
}

TEST_F(MainFormTest, ResultsAndDynamicsFollowTheFocusedTesteesTests) {
    const int32_t tested = AddTestee("Иванов");
    const int32_t untested = AddTestee("Петров");
    AddTest(tested, EncodeDate(2007, 3, 1));
    TMain_Form* f = Open();
    // The testee without tests comes second, so the actions must be switched off again after
    // having been on.
    for (auto [id, enabled] : {std::pair{tested, true}, std::pair{untested, false}}) {
        // Focus and selection are separate in the grid: the old selection is dropped first so that
        // the focused row ends up as the only selected one.
        f->Users_Grid->ClearSelection();
        f->Users_Grid->SetFocusedNode(NodeOfKey(f->Users_Grid, id));
        f->Users_Grid->SetSelected(f->Users_Grid->FocusedNode(), true);
        EXPECT_EQ(f->ResultTest_SmallAction->Enabled(), enabled);
        EXPECT_EQ(f->Dynamics_Action->Enabled(), enabled);
    }
}

TEST_F(MainFormTest, SharedShortcutsReachThePageInView) {
    const int32_t user = AddTestee("Иванов");
    AddTest(user, EncodeDate(2007, 3, 1));
    AddTeam("Завод");
    TMain_Form* f = Open();
    ASSERT_TRUE(f->ResultTest_SmallAction->Enabled());
    // The answer is queued before the key is sent, because the dialog opens while IsShortCut is
    // still running.
    Dialogs.Answers.push_back(
        Expect<TResult_Form>([&](TResult_Form& r) { EXPECT_EQ(r.FUser.USER_ID, user); }, mrCancel));
    EXPECT_TRUE(f->IsShortCut('R', ssCtrl));

    f->Main_PageControl->SetActivePage(f->Groups_TabSheet);
    f->Main_PageControlChange(f->Main_PageControl);
    Dialogs.Answers.push_back(Expect<TResult_Form>(
        [&](TResult_Form& r) {
            EXPECT_EQ(r.FTeam.JOB, "Завод"_cp) << "the group's results, not the testee's";
        },
        mrCancel));
    EXPECT_TRUE(f->IsShortCut('R', ssCtrl));
    // The checks on the user and the group sit inside the callbacks. Without this count, a dialog
    // that never opened would leave them unrun and unnoticed.
    ASSERT_EQ(Dialogs.Log.size(), 2u);

    // Del asks about the group entry; Ins, which no group action shares,
    // adds a testee on either page.
    Boxes.Answers.push_back(IDNO);
    // The queued answer is No, so the question is asked but the deletion is declined.
    EXPECT_TRUE(f->IsShortCut(VK_DELETE, 0));
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text, "Вы действительно желаете удалить результаты группового тестирования?"_cp);
    Dialogs.Answers.push_back(Expect<TAddTester_Form>([](TAddTester_Form&) {}, mrCancel));
    EXPECT_TRUE(f->IsShortCut(VK_INSERT, 0));
    // The log keeps growing through the test: two result dialogs and now the one for adding a
    // testee.
    EXPECT_EQ(Dialogs.Log.size(), 3u);
}
