// The main window's actions: the windows they open with the right records,
// what they store, their questions, the password after a test, databases,
// and help.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "AppFixture.h"
#include "DialogDriver.h"
#include "app/DB_Frm.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/ShellAPI.h"
#include "support/Openers.h"

namespace {

using MainActionsTest = AppFixture;

// Focus and selection are kept apart in the tree, so both are set. Clearing the selection first
// leaves Node as the one selected row, whatever was selected when the window opened.
void Focus(TBaseVirtualTree* Grid, PVirtualNode Node) {
    Grid->ClearSelection();
    Grid->SetFocusedNode(Node);
    Grid->SetSelected(Node, true);
}

// Changes the page as a click on its tab would: the page is set first, then the change handler is
// called by hand, so the form's actions follow the list now shown.
void ShowGroupPage(TMain_Form* F) {
    F->Main_PageControl->SetActivePage(F->Groups_TabSheet);
    F->Main_PageControlChange(F->Main_PageControl);
}

// Waits, with the suite's patience, until Boxes has shown Count boxes,
// the event loop running meanwhile.
bool WaitForBoxes(const TScriptedMessageBoxes& Boxes, std::size_t Count) {
    // Count is the total in the log since it was last cleared, not the number of new boxes. The
    // wait also ends when more than Count have come, so a test that needs an exact number checks
    // it afterwards.
    return QTest::qWaitFor([&] { return Boxes.Log.size() >= Count; },
                           int(PatientBound(std::chrono::seconds(30)).count()));
}

} // namespace

// Petrov is given a test and a second testee none, so a window opened for the wrong row would show
// in the key, the name, the age or HasTests.
TEST_F(MainActionsTest, WindowsOpenWithTheFocusedRowsRecord) {
    const int32_t user = AddTestee("Петров", 41);
    AddTestee("Иванов");
    AddTest(user, EncodeDate(2007, 3, 1));
    const int32_t team = AddTeam("Завод");
    TMain_Form* f = Open();
    Focus(f->Users_Grid, NodeOfKey(f->Users_Grid, user));
    // The answer is queued before the action runs, because Execute does not come back until the
    // modal window has been answered. Every answer here ends in mrCancel, so the windows are
    // looked at and nothing is stored.
    auto testee = [&](TAction* Action, std::function<int(TCustomForm*)> Answer) {
        Dialogs.Answers.push_back(std::move(Answer));
        EXPECT_TRUE(Action->Execute()) << Action->Name();
    };
    testee(f->EditUser_SmallAction, Expect<TAddTester_Form>(
                                        [&](TAddTester_Form& w) {
                                            EXPECT_EQ(w.User.USER_ID, user);
                                            EXPECT_EQ(w.User.FIO, "Петров"_cp);
                                            EXPECT_EQ(w.User.AGE, 41);
                                            EXPECT_TRUE(w.User.HasTests);
                                            EXPECT_EQ(w.Caption(), "Корректировка данных тестируемого"_cp);
                                        },
                                        mrCancel));
    // The testee is the focused one, while TEST_ID is -1: the blank starts a new test rather than
    // opening the one Petrov already has.
    testee(f->Blank_Action, Expect<TBlank_Form>(
                                [&](TBlank_Form& w) {
                                    EXPECT_EQ(w.TestData.USER_ID, user);
                                    EXPECT_EQ(w.TestData.TEST_ID, -1);
                                },
                                mrCancel));
    testee(f->ResultTest_SmallAction,
           Expect<TResult_Form>([&](TResult_Form& w) { EXPECT_EQ(w.FUser.USER_ID, user); }, mrCancel));
    testee(f->Dynamics_Action,
           Expect<TDinamics_Form>([&](TDinamics_Form& w) { EXPECT_EQ(w.FUser.FIO, "Петров"_cp); }, mrCancel));
    // One search action serves both lists. Here it must be handed the testees' grid, and after
    // ShowGroupPage the same action must be handed the groups' grid.
    testee(f->FindUser_SmallAction,
           Expect<TSearch_Form>([&](TSearch_Form& w) { EXPECT_EQ(w.Tree, f->Users_Grid); }, mrCancel));

    ShowGroupPage(f);
    testee(f->TeamEditBl_Action, Expect<TTeamBlnk_Form>(
                                     [&](TTeamBlnk_Form& w) {
                                         EXPECT_EQ(w.Team.TEAM_ID, team);
                                         EXPECT_EQ(w.Team.JOB, "Завод"_cp);
                                         // Editing a stored entry passes no testees; the list is
                                         // filled when an entry is made from selected testees.
                                         EXPECT_EQ(w.Testees.Count(), 0);
                                     },
                                     mrCancel));
    testee(f->TeamRes_Action,
           Expect<TResult_Form>([&](TResult_Form& w) { EXPECT_EQ(w.FTeam.TEAM_ID, team); }, mrCancel));
    testee(f->FindUser_SmallAction,
           Expect<TSearch_Form>([&](TSearch_Form& w) { EXPECT_EQ(w.Tree, f->Teams_Grid); }, mrCancel));
    // Five windows from the testees' page and three from the groups' page make eight. The empty
    // queue shows that no action went without its window.
    EXPECT_EQ(Dialogs.Log.size(), 8u);
    EXPECT_TRUE(Dialogs.Answers.empty());
}

TEST_F(MainActionsTest, AGroupEntryWithoutRawScoresOpensNoResults) {
    AddTeam("Завод", "");
    TMain_Form* f = Open();
    ShowGroupPage(f);
    // Execute returning true tells just that the action was handled. That no results window opened
    // is shown by the empty dialog log.
    EXPECT_TRUE(f->TeamRes_Action->Execute());
    EXPECT_TRUE(Dialogs.Log.empty());
}

TEST_F(MainActionsTest, TesteesAreAddedEditedAndDeleted) {
    AddTestee("Андреев");
    TMain_Form* f = Open();
    // An AsUser answer works the card's own controls and lets the button clicked decide the modal
    // result, whereas an Expect answer is given its result by the test. A USER_ID of -1 marks a
    // testee not stored yet.
    Dialogs.Answers.push_back(AsUser<TAddTester_Form>([](TAddTester_Form& w) {
        EXPECT_EQ(w.User.USER_ID, -1);
        EXPECT_EQ(w.Caption(), "Добавление нового тестируемого"_cp);
        Type(w.FIO_Edit, "Яковлев");
        w.OK_But->Click();
    }));
    f->NewUser_SmallAction->Execute();
    EXPECT_EQ(WideToAnsi(f->Users_Grid->GetCellText(f->Users_Grid->FocusedNode(), 1)), "Яковлев"_cp)
        << "the new row is focused";
    // The key is kept to show that the edit below changes this same row and leaves it focused,
    // rather than adding another.
    const int32_t added = FocusedKey(f->Users_Grid);

    Dialogs.Answers.push_back(AsUser<TAddTester_Form>([](TAddTester_Form& w) {
        // The field is emptied first, so that it holds just the typed digits whatever age the card
        // opened with.
        Erase(w.Age_Edit);
        Type(w.Age_Edit, "52");
        w.OK_But->Click();
    }));
    f->EditUser_SmallAction->Execute();
    EXPECT_EQ(FocusedKey(f->Users_Grid), added);
    EXPECT_EQ(WideToAnsi(f->Users_Grid->GetCellText(f->Users_Grid->FocusedNode(), 3)), "52");

    // A cancelled card stores nothing.
    Dialogs.Answers.push_back(AsUser<TAddTester_Form>([](TAddTester_Form& w) {
        Erase(w.Age_Edit);
        Type(w.Age_Edit, "60");
        w.Cancel_But->Click();
    }));
    f->EditUser_SmallAction->Execute();
    EXPECT_EQ(WideToAnsi(f->Users_Grid->GetCellText(f->Users_Grid->FocusedNode(), 3)), "52");

    AddTestee("Борисов");
    // AddTestee writes to the database without the window knowing, so the grid must be reread
    // before the new row can be selected. The three rows are then the first testee, the one added
    // through the card and this one.
    f->RefreshTestees(-1);
    f->Users_Grid->SelectAll(false);
    ASSERT_EQ(f->Users_Grid->SelectedCount(), 3);
    // A Return takes the default button, "Нет".
    f->DelUser_SmallAction->Execute();
    EXPECT_EQ(f->Users_Grid->GetRootNodeCount(), 3u) << "the default deletes nothing";
    Boxes.Log.clear();
    // The answers are taken in order: No for the first question, Yes for the second. With the log
    // cleared, entries 0 and 1 are exactly these two questions.
    Boxes.Answers = {IDNO, IDYES};
    f->DelUser_SmallAction->Execute();
    EXPECT_EQ(f->Users_Grid->GetRootNodeCount(), 3u) << "No deletes nothing";
    f->DelUser_SmallAction->Execute();
    ASSERT_EQ(Boxes.Log.size(), 2u);
    // The question is in the plural because several rows are selected; with one row left to
    // delete, the end of this test expects the singular.
    EXPECT_EQ(Boxes.Log[1].Text, "Вы действительно желаете удалить тестируемых?"_cp);
    EXPECT_EQ(Boxes.Log[1].Caption, "Подтверждение удаления"_cp);
    EXPECT_EQ(Boxes.Log[1].Buttons(), unsigned(MB_YESNO));
    EXPECT_EQ(Boxes.Log[1].Icon(), unsigned(MB_ICONQUESTION));
    // The second button of a Yes/No box is No, so a Return pressed without reading deletes
    // nothing.
    EXPECT_EQ(Boxes.Log[1].Flags & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
    EXPECT_EQ(f->Users_Grid->GetRootNodeCount(), 0u);
    // With no row left there is nothing to edit, and the action has to be disabled along with the
    // emptied list.
    EXPECT_FALSE(f->EditUser_SmallAction->Enabled());

    AddTestee("Гусев");
    f->RefreshTestees(-1);
    Boxes.Answers = {IDYES};
    f->DelUser_SmallAction->Execute();
    EXPECT_EQ(Boxes.Log.back().Text, "Вы действительно желаете удалить тестируемого?"_cp);
}

TEST_F(MainActionsTest, AFailingWriteIsShownAndNothingIsLost) {
    AddTestee("Андреев");
    const int32_t kept = AddTestee("Борисов");
    TMain_Form* f = Open();
    Focus(f->Users_Grid, NodeOfKey(f->Users_Grid, kept));
    // From here on the database refuses the name "fail" in USERS, for a new record and for a
    // changed one alike, so both actions can be made to fail through the same card.
    RefuseValue("USERS", "FIO", "fail");
    for (TAction* action : {f->NewUser_SmallAction, f->EditUser_SmallAction}) {
        Dialogs.Answers.push_back(AsUser<TAddTester_Form>([](TAddTester_Form& w) {
            Erase(w.FIO_Edit);
            Type(w.FIO_Edit, "fail");
            w.OK_But->Click();
            // These checks must run inside the answer, while the card is still open after the
            // refused OK. Cancel then ends the modal window, which would otherwise have no result.
            EXPECT_EQ(w.ModalResult(), mrNone) << "the card stays open";
            EXPECT_EQ(w.FIO_Edit->Text(), "fail") << "with what was typed";
            w.Cancel_But->Click();
        }));
        action->Execute();
    }
    // One box for the failed insert and one for the failed edit.
    ASSERT_EQ(Boxes.Log.size(), 2u);
    for (const TMessageBoxRecord& box : Boxes.Log)
        EXPECT_EQ(box.Caption, "Error");
    EXPECT_EQ(ColumnTexts(f->Users_Grid, 1), (std::vector<AnsiString>{"Андреев"_cp, "Борисов"_cp}));
    EXPECT_EQ(FocusedKey(f->Users_Grid), kept);
    // The grid could look right while the record was damaged, so the testee is also read back from
    // the database by its key.
    TUser stored;
    stored.USER_ID = kept;
    DM->OpenUsers(kept, Database.DB_ID);
    ASSERT_TRUE(DM->ReadUser(stored));
    EXPECT_EQ(stored.FIO, "Борисов"_cp);
    const AnsiString tooLong(201, 'x');

    // A failed group edit still shows the list as it is stored.
    const int32_t team = AddTeam("Завод");
    f->RefreshTeams(team);
    ShowGroupPage(f);
    // The answer puts the 201-character name straight into the record and closes with mrOk, so the
    // failure comes when the action stores the entry, after the window has closed. It is unlike
    // the testee's card above, which meets the error while still open.
    Dialogs.Answers.push_back(Expect<TTeamBlnk_Form>([&](TTeamBlnk_Form& w) { w.Team.JOB = tooLong; }, mrOk));
    f->TeamEditBl_Action->Execute();
    // The log was not cleared since the two testee failures, so the group's failure is the third
    // box.
    EXPECT_EQ(Boxes.Log.size(), 3u);
    EXPECT_EQ(ColumnTexts(f->Teams_Grid, 1), std::vector<AnsiString>{"Завод"_cp});
    EXPECT_EQ(FocusedKey(f->Teams_Grid), team);
}

TEST_F(MainActionsTest, AfterATestThePsychologistsPasswordIsAskedUntilItIsRight) {
    Tarvik->Security->SetPassword("Секрет"_cp);
    const int32_t user = AddTestee("Иванов");
    TMain_Form* f = Open();
    f->Show();
    // The main window is visible before and after the action, so its hiding can be seen only from
    // within a window opened in between. The instruction's answer records it here for the check
    // after Execute.
    bool hidden = false;
    Dialogs.Answers.push_back(Expect<TInstr_Form>(
        [&](TInstr_Form& w) {
            hidden = !f->Visible();
            EXPECT_EQ(w.BeginTesting_But->Caption(), "Начать тестирование"_cp);
        },
        mrOk));
    Dialogs.Answers.push_back(Expect<TTest_Form>(
        [&](TTest_Form& w) {
            EXPECT_EQ(w.TestData.USER_ID, user);
            EXPECT_EQ(w.TestData.TEST_ID, -1);
            // The test is stored as the questionnaire does it.
            AddTest(user, EncodeDate(2007, 6, 1));
        },
        mrOk));
    // Cancel, Escape and a wrong password all bring the prompt back.
    auto prompt = [&](std::function<void(TInputPassword_Form&)> Acts) {
        // Acts is captured by value because the answer runs later, during Execute, when prompt's
        // own parameter is gone. The main window must stay hidden through each prompt, and Confirm
        // is false since an existing password is asked for, not a new one repeated.
        Dialogs.Answers.push_back(AsUser<TInputPassword_Form>([&f, Acts](TInputPassword_Form& w) {
            EXPECT_TRUE(!f->Visible());
            EXPECT_EQ(w.Caption(), "Введите пароль психолога"_cp);
            EXPECT_FALSE(w.Confirm);
            Acts(w);
        }));
    };
    prompt([](TInputPassword_Form& w) { w.Cancel_But->Click(); });
    prompt([](TInputPassword_Form& w) { Press(w.Password_Edit, Qt::Key_Escape); });
    // This password differs from the right one only in the case of its first letter, so the
    // comparison must heed case. The refusal leaves the prompt open with no result; Cancel then
    // closes it and the next prompt follows.
    prompt([](TInputPassword_Form& w) {
        Type(w.Password_Edit, "секрет");
        Press(w.Password_Edit, Qt::Key_Return);
        EXPECT_EQ(w.ModalResult(), mrNone);
        w.Cancel_But->Click();
    });
    prompt([](TInputPassword_Form& w) {
        Type(w.Password_Edit, "Секрет");
        Press(w.Password_Edit, Qt::Key_Return);
    });
    f->StartTest_SmallAction->Execute();
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(f->Visible());
    // The instruction, the questionnaire and four prompts: cancelled, escaped, wrong then
    // cancelled, and right.
    EXPECT_EQ(Dialogs.Log.size(), 6u);
    EXPECT_EQ(Boxes.Log.size(), 1u) << "the wrong password was told";
    // The test was stored from within the questionnaire's answer, so column 10 can read "1" only
    // if the list was reread after the testing ended.
    EXPECT_EQ(ColumnTexts(f->Users_Grid, 10), std::vector<AnsiString>{"1"}) << "the grid shows the new test";
    EXPECT_TRUE(f->ResultTest_SmallAction->Enabled());
}

TEST_F(MainActionsTest, AnErrorDuringATestStillAsksThePasswordThenReachesTheTopLevelHandler) {
    AddTestee("Иванов");
    TMain_Form* f = Open();
    f->Show();
    Dialogs.Answers.push_back(Expect<TInstr_Form>(nullptr, mrOk));
    // The answer throws in place of the questionnaire, so the error passes out through the action
    // while the main window is hidden and the password is still to be asked.
    Dialogs.Answers.push_back([](TCustomForm*) -> int { throw Exception("сбой"_cp); });
    Dialogs.Answers.push_back(Expect<TInputPassword_Form>(nullptr, mrOk));
    // As a click on the tool button runs it.
    CallAtEventBoundary(f, [&] { f->StartTest_SmallAction->Execute(); });
    // Three answers were queued and the password's was the last, so an empty queue means the error
    // did not skip the prompt. The window is visible again and the message reaches the user
    // unchanged.
    EXPECT_EQ(Dialogs.Answers.size(), 0u) << "the password was asked";
    EXPECT_TRUE(f->Visible());
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text, "сбой"_cp);
}

TEST_F(MainActionsTest, NoTestRunsForATesteeThatCannotBeRead) {
    const int32_t user = AddTestee("Иванов");
    TMain_Form* f = Open();
    TUser gone;
    gone.USER_ID = user;
    // The testee is deleted through the data module, not through the window, so the grid still
    // shows a focused row whose key no longer has a record behind it.
    ASSERT_EQ(DM->ApplyUser(akDelete, gone), user);
    DM->OpenUsers(-1, Database.DB_ID);
    Dialogs.Answers.push_back(Expect<TInstr_Form>(nullptr, mrOk));
    Dialogs.Answers.push_back(Expect<TInputPassword_Form>(nullptr, mrOk));
    f->StartTest_SmallAction->Execute();
    // A questionnaire would have come between these two, so the password prompt being the second
    // window shows that the test was not started, yet the way back to the main window still asks
    // for the password.
    ASSERT_EQ(Dialogs.Log.size(), 2u) << "the instruction, then the password: no questionnaire";
    EXPECT_EQ(Dialogs.Log[1].FormName, "InputPassword_Form");

    // The other actions of the row stop too.
    for (TAction* action :
         {f->EditUser_SmallAction, f->Blank_Action, f->ResultTest_SmallAction, f->Dynamics_Action}) {
        // Enabled by hand, so that a disabled action cannot be the reason why no window opens:
        // each handler must itself stop when the record cannot be read.
        action->SetEnabled(true);
        action->Execute();
    }
    EXPECT_EQ(Dialogs.Log.size(), 2u);
}

TEST_F(MainActionsTest, AGroupEntryIsMadeFromTheNewestTestsOfSelectedTestees) {
    const int32_t a = AddTestee("Андреев");
    const int32_t b = AddTestee("Борисов");
    TMain_Form* f = Open();
    f->TeamBlank_Action->Execute();
    EXPECT_TRUE(Dialogs.Log.empty()) << "one selected testee makes no group";

    f->Users_Grid->SelectAll(false);
    Dialogs.Answers.push_back(Expect<TTeamBlnk_Form>(
        [&](TTeamBlnk_Form& w) {
            // An ASSERT leaves just this lambda, not the test. It guards the two Strings calls
            // below, which need both entries to be there.
            ASSERT_EQ(w.Testees.Count(), 2);
            // The testees are passed as their keys written as text, in the order of the grid's
            // rows.
            EXPECT_EQ(w.Testees.Strings(0), IntToStr(a));
            EXPECT_EQ(w.Testees.Strings(1), IntToStr(b));
            // The entry is new, so it has no key yet. The answer fills in the record itself, and
            // with mrOk the action stores it.
            EXPECT_EQ(w.Team.TEAM_ID, -1);
            w.Team.JOB = "Цех"_cp;
            w.Team.NUMBEROFTESTED = 2;
        },
        mrOk));
    f->TeamBlank_Action->Execute();
    // The action was run from the testees' page, so it has to turn to the groups' page and its
    // tool bar for the new entry to be seen.
    EXPECT_EQ(f->Main_PageControl->ActivePage(), f->Groups_TabSheet);
    EXPECT_TRUE(f->Teams_ToolBar->Visible());
    EXPECT_EQ(ColumnTexts(f->Teams_Grid, 1), std::vector<AnsiString>{"Цех"_cp});

    // On the group page the entry starts empty.
    Dialogs.Answers.push_back(Expect<TTeamBlnk_Form>(
        [](TTeamBlnk_Form& w) {
            // The same action takes no testees when it is run from the groups' page, though two
            // were selected on the other page before.
            EXPECT_EQ(w.Testees.Count(), 0);
            w.Team.JOB = "Склад"_cp;
        },
        mrOk));
    f->TeamBlank_Action->Execute();
    EXPECT_EQ(WideToAnsi(f->Teams_Grid->GetCellText(f->Teams_Grid->FocusedNode(), 1)), "Склад"_cp);

    // A single Yes is queued for both entries: the question is asked once for the whole selection,
    // not once a row.
    Boxes.Answers = {IDYES};
    f->Teams_Grid->SelectAll(false);
    f->TeamDelTest_Action->Execute();
    EXPECT_EQ(f->Teams_Grid->GetRootNodeCount(), 0u);
}

TEST_F(MainActionsTest, DatabasesAreCreatedAndOpened) {
    AddTestee("Иванов");
    TMain_Form* f = Open();
    // A database that cannot be stored leaves the current one in force.
    RefuseValue("DATABASES", "DB_NAME", "fail");
    Dialogs.Answers.push_back(AsUser<TDBEdit_Form>([](TDBEdit_Form& w) {
        Type(w.DB_Edit, "fail");
        w.Ok_But->Click();
        EXPECT_EQ(w.ModalResult(), mrNone);
        EXPECT_EQ(w.DB_Edit->Text(), "fail");
        w.Cancel_But->Click();
    }));
    f->NewDB_SmallAction->Execute();
    EXPECT_EQ(Boxes.Log.size(), 1u);
    // The current database may change only once the new one is stored. After the refusal the
    // window keeps the old key and still lists its one testee.
    EXPECT_EQ(f->CurrentDatabase.DB_ID, Database.DB_ID);
    EXPECT_EQ(f->Users_Grid->GetRootNodeCount(), 1u);

    Dialogs.Answers.push_back(AsUser<TDBEdit_Form>([](TDBEdit_Form& w) {
        EXPECT_EQ(w.Caption(), "Создание базы данных"_cp);
        Type(w.DB_Edit, "Филиал");
        Type(w.Password_Edit, "пароль");
        w.Ok_But->Click();
    }));
    // Creating a database with a password brings a second window that asks for it again, so this
    // answer is queued behind the first. Confirm is true here, unlike in the prompt after a test.
    Dialogs.Answers.push_back(AsUser<TInputPassword_Form>([](TInputPassword_Form& w) {
        EXPECT_EQ(w.Caption(), "Подтверждение пароля"_cp);
        EXPECT_TRUE(w.Confirm);
        Type(w.Password_Edit, "пароль");
        w.Ok_But->Click();
    }));
    f->NewDB_SmallAction->Execute();
    // The new database becomes the current one at once: its password is already known to the
    // window, its name stands in the caption, and its list is empty.
    EXPECT_NE(f->CurrentDatabase.DB_ID, Database.DB_ID);
    EXPECT_EQ(f->CurrentDatabase.DB_PASSWORD, "пароль"_cp) << "no password is asked for a new database";
    EXPECT_EQ(f->Caption(), "Севрола (Методика Ф. Герцберга) - Филиал"_cp);
    EXPECT_EQ(f->Users_Grid->GetRootNodeCount(), 0u);

    // The chooser opens on the current database; the first one is opened.
    Dialogs.Answers.push_back(AsUser<TDB_Form>([&](TDB_Form& w) {
        TDatabase selected;
        // Read before any key is pressed, so it tells which row the chooser opened on. Home then
        // moves to the first row, the database the fixture made, whose key is checked after the
        // action.
        ASSERT_TRUE(w.ReadSelectedDatabase(selected));
        EXPECT_EQ(selected.DB_NAME, "Филиал"_cp);
        Press(w.Databases_Grid, Qt::Key_Home);
        w.OK_But->Click();
    }));
    f->OpenDB_SmallAction->Execute();
    EXPECT_EQ(f->CurrentDatabase.DB_ID, Database.DB_ID);
    EXPECT_EQ(f->Users_Grid->GetRootNodeCount(), 1u);
    EXPECT_TRUE(Dialogs.Answers.empty());
}

TEST_F(MainActionsTest, TheHelpFileAndTheSiteOpenOrSayWhyNot) {
    const std::string log = Folder.Path() + "opened.txt";
    // Writes a small shell script that stands in for the system's opener: it records its first
    // argument in the log and ends with ExitCode. The code is part of the script's name, so the
    // succeeding and the failing opener are separate files.
    auto useOpener = [&](int ExitCode) {
        const std::string opener = Folder.Path() + "opener" + std::to_string(ExitCode);
        // printf '%s' adds no line end, so the log can be compared with the whole path as it is.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << log << "'\nexit " << ExitCode << "\n";
        ::chmod(opener.c_str(), 0700);
        SetShellOpenCommandOverride(opener);
    };
    // The override outlives the test, so the guard takes it back even when an ASSERT returns
    // early.
    TScopeGuard restore([] { SetShellOpenCommandOverride(""); });
    TMain_Form* f = Open();
    useOpener(0);
    f->Help_SmallAction->Execute();
    // The opener would succeed here; the box comes because there is no help file in the folder
    // yet, and it names the file.
    ASSERT_EQ(Boxes.Log.size(), 1u) << "no help file";
    EXPECT_NE(Boxes.Log[0].Text.find("Luvoras.chm"), AnsiString::npos);

    std::ofstream(Folder.Path() + "Luvoras.chm") << "help";
    f->Help_SmallAction->Execute();
    // That no box came proves something only after the opener's thread has ended and Pump has run
    // the events it may have left. Checked sooner, the count could be right merely because the
    // news was still on its way.
    ASSERT_TRUE(WaitUntilNoThreadNamed("shell-open")) << "the opener never ended";
    Pump();
    EXPECT_EQ(Boxes.Log.size(), 1u) << "an opener that opened is told nothing";
    EXPECT_EQ(ReadFileBytes(log), Folder.Path() + "Luvoras.chm");

    useOpener(3);
    f->Help_SmallAction->Execute();
    f->Internet_SmallAction->Execute();
    // The box about the absent help file is still in the log; the failed help and the failed site
    // make it three.
    ASSERT_TRUE(WaitForBoxes(Boxes, 3)) << "an opener that fails is told";
    EXPECT_EQ(Boxes.Log[2].Caption, "Ошибка"_cp);
}

// An opener that ends with a failure long after it was asked for, held by
// the test: the action returns at once and the window answers (a timer
// ticks) while the opener runs; the failure is told whenever it comes, to
// the window that asked, and to nobody once that window is gone.
TEST_F(MainActionsTest, AFailureThatComesLateIsToldWhileTheWindowThatAskedIsThere) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "the window closed first" : "the window still there");
        // Each pass counts its boxes from none, or the failure told in the other pass could be
        // taken for this one's.
        Boxes.Log.clear();
        THeldOpener opener(Folder.Path(), 3);
        SetShellOpenCommandOverride(opener.Path());
        // Declared after the opener and so destroyed before it: the override stops naming the held
        // script before the script's owner goes.
        TScopeGuard restore([] { SetShellOpenCommandOverride(""); });
        TMain_Form* f = Open();
        f->Internet_SmallAction->Execute();
        // Waiting for the held process makes sure that the opener really runs before the window is
        // closed or the timer started.
        const pid_t pid = opener.WaitUntilHeld();
        ASSERT_GT(pid, 0) << "the opener never started";
        EXPECT_EQ(opener.Target(), "http://www.tarvik.ru");
        // Closed while the opener is still held, so its failure is bound to come after the window
        // has gone. The code below no longer uses f.
        if (closed) CloseForm();
        // The opener goes on from an event of the window's loop, while it
        // still runs.
        TTimer timer(nullptr);
        timer.SetInterval(1);
        bool answered = false;
        // The timer stops itself, so this runs once. The order matters: the process is seen
        // running and the log empty before Release, for afterwards the opener may end and its box
        // appear at any moment.
        timer.OnTimer = [&](TObject*) {
            timer.SetEnabled(false);
            answered = ProcessRuns(pid) && Boxes.Log.empty();
            opener.Release();
        };
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return answered; }, int(PatientBound(std::chrono::seconds(30)).count())))
            << "no event came while the opener ran";
        if (closed) {
            // Silence can be checked only when nothing more can come: the process is reaped, then
            // its thread is gone, then the events left behind are run.
            EXPECT_TRUE(WaitUntilReaped(pid));
            EXPECT_TRUE(WaitUntilNoThreadNamed("shell-open"));
            Pump();
            EXPECT_TRUE(Boxes.Log.empty()) << "told after the window was gone";
            continue;
        }
        ASSERT_TRUE(WaitForBoxes(Boxes, 1));
        EXPECT_EQ(AnsiToUtf8(Boxes.Log[0].Text),
                  "Не удалось открыть сайт http://www.tarvik.ru.\n"
                  "В системе не задана программа для просмотра веб-страниц (браузер).");
        EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
        // The process is reaped before the form is closed, so nothing of this pass runs on into
        // whatever follows.
        EXPECT_TRUE(WaitUntilReaped(pid));
        CloseForm();
    }
}

// On a desktop where the system's opener finds no program (no browser, no
// viewer of the help file), the boxes say why in Russian, without the
// opener's own English.
TEST_F(MainActionsTest, WithoutProgramsToOpenThemTheSiteAndTheHelpSayWhyInRussian) {
    const std::string opener = OpenerFindingNoPrograms(Folder.Path());
    ASSERT_FALSE(opener.empty()) << "xdg-open is missing: apt-get install xdg-utils";
    SetShellOpenCommandOverride(opener);
    // The help file has to exist, or the action would tell of its absence and the opener's failure
    // would not be reached.
    std::ofstream(Folder.Path() + "Luvoras.chm") << "help";
    TMain_Form* f = Open();
    // However slowly the opener finds nothing on a busy machine: each box
    // is waited for, the site's before the help is asked for.
    f->Internet_SmallAction->Execute();
    ASSERT_TRUE(WaitForBoxes(Boxes, 1));
    // Asked for only after the site's box has come, so the order in the log is fixed: entry 0 is
    // the site's, entry 1 the help file's.
    f->Help_SmallAction->Execute();
    ASSERT_TRUE(WaitForBoxes(Boxes, 2));
    SetShellOpenCommandOverride("");
    // WaitForBoxes is content with two or more, so the exact number is checked here: one box a
    // failure, with no extra one carrying the opener's own words.
    ASSERT_EQ(Boxes.Log.size(), 2u);
    EXPECT_EQ(AnsiToUtf8(Boxes.Log[0].Text),
              "Не удалось открыть сайт http://www.tarvik.ru.\n"
              "В системе не задана программа для просмотра веб-страниц (браузер).");
    EXPECT_EQ(AnsiToUtf8(Boxes.Log[1].Text), "Не удалось открыть файл справки " + Folder.Path() +
                                                 "Luvoras.chm.\nВ системе не задана программа, которая "
                                                 "открывает файлы этого типа.");
    for (const auto& box : Boxes.Log) {
        EXPECT_EQ(box.Caption, "Ошибка"_cp);
        EXPECT_EQ(box.Icon(), unsigned(MB_ICONERROR));
    }
}
