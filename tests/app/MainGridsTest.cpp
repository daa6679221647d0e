// The main window's grids bound to their lists: columns, cell texts, sorting
// by value, the row a refresh focuses, the header pop-up filter, and the
// layout kept in the settings store.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "AppFixture.h"
#include "SettingsWrites.h"
#include "platform/win/Registry.h"
#include "platform/win/WinReg.h"

#include <fstream>

namespace {

using MainGridsTest = AppFixture;

// Header columns of the testee grid.
constexpr TColumnIndex kFio = 1, kSex = 2, kAge = 3, kSeniority = 5, kCount = 10, kLastTest = 11;

// Calls the grid's header click handler directly, with no keys held and at position 0, 0. No real
// mouse message is involved, so what follows comes from the handler alone.
void ClickHeader(TVirtualStringTree* Grid, TColumnIndex Column, TMouseButton Button = TMouseButton::mbLeft) {
    Grid->OnHeaderClick(Grid->Header(), Column, Button, 0, 0, 0);
}

} // namespace

TEST_F(MainGridsTest, HeadersFollowTheColumnTables) {
    TMain_Form* f = Open();
    struct TCase {
        TVirtualStringTree* Grid;
        std::vector<const char*> Titles;
        std::vector<bool> Visible;
    };
    // Titles and Visible run in parallel, indexed by column, with the untitled mark column at 0.
    // For the testee grid, columns 4 to 9 start hidden, which leaves the mark, name, sex, age,
    // number of tests and last test in view.
    const TCase cases[] = {
        {f->Users_Grid,
         {"", "Ф.И.О.", "Пол", "Возраст", "Должность", "Общий стаж работы", "Период работы  в организации",
          "Место работы", "Образование", "Специальность по образованию", "Количество тестирований",
          "Последнее тестирование"},
         {true, true, true, true, false, false, false, false, false, false, true, true}},
        {f->Teams_Grid,
         {"", "Место работы", "Отдел", "Количество работников отдела", "Количество респондентов",
          "Дата тестирования"},
         {true, true, true, true, true, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Grid->Name());
        TVirtualTreeColumns* columns = c.Grid->Header()->Columns();
        // This has to stop the test on a mismatch, since the loop below uses the column index to
        // read both vectors.
        ASSERT_EQ(columns->Count(), TColumnIndex(c.Titles.size()));
        for (TColumnIndex i = 0; i < columns->Count(); ++i) {
            // The column holds wide text and the table holds UTF-8 literals, so both are brought
            // to the ANSI code page before they are compared.
            EXPECT_EQ(WideToAnsi(columns->GetItem(i)->Text()), Utf8ToAnsi(c.Titles[std::size_t(i)]));
            EXPECT_EQ(columns->GetItem(i)->Options().Contains(coVisible), c.Visible[std::size_t(i)]) << i;
        }
        TVirtualTreeColumn* mark = columns->GetItem(0);
        EXPECT_EQ(mark->Width(), 12);
        EXPECT_TRUE(mark->Options().Contains(coFixed));
        EXPECT_FALSE(mark->Options().Contains(coAllowClick) || mark->Options().Contains(coDraggable));
        // The last column is the one that takes up the spare width: index 11 for testees and 5 for
        // groups.
        EXPECT_EQ(c.Grid->Header()->AutoSizeIndex(), columns->Count() - 1);
        EXPECT_EQ(c.Grid->Header()->SortColumn(), 1) << "sorted by the first data column at first";
        // An unfocused grid frames its selected rows in the highlight colour.
        EXPECT_EQ(c.Grid->Colors()->UnfocusedSelectionColor(), clGrayText);
        EXPECT_EQ(c.Grid->Colors()->UnfocusedSelectionBorderColor(), clHighlight);
    }
}

TEST_F(MainGridsTest, CellsShowTheRowsValues) {
    const int32_t tested = AddTestee("Иванов", 34, 10.5);
    // Two tests at different times of day give a count of 2, and the last test column shows only
    // the later date, 02.04.2007, without its 17:05.
    AddTest(tested, EncodeDate(2007, 3, 1) + EncodeTime(9, 30, 0, 0));
    AddTest(tested, EncodeDate(2007, 4, 2) + EncodeTime(17, 5, 0, 0));
    AddTestee("Петров");
    AddTeam("Завод");
    TMain_Form* f = Open();
    struct TCase {
        TColumnIndex Column;
        std::vector<AnsiString> Texts;
    };
    // The texts are in row order, Иванов before Петров, as the grid starts sorted by name. For
    // Петров, created with a name only, age, count and last test are blank while seniority reads
    // 0. Seniority is a hidden column, yet its text can still be read.
    for (const TCase& c :
         {TCase{0, {"", ""}}, TCase{kFio, {"Иванов"_cp, "Петров"_cp}}, TCase{kAge, {"34", ""}},
          TCase{kSeniority, {"10.5", "0"}}, TCase{kCount, {"2", ""}}, TCase{kLastTest, {"02.04.2007", ""}}}) {
        SCOPED_TRACE(c.Column);
        EXPECT_EQ(ColumnTexts(f->Users_Grid, c.Column), c.Texts);
    }
    EXPECT_EQ(ColumnTexts(f->Teams_Grid, 5), std::vector<AnsiString>{"14.05.2007"});
    EXPECT_EQ(ColumnTexts(f->Teams_Grid, 3), std::vector<AnsiString>{""}) << "no number of employees";
}

TEST_F(MainGridsTest, HeaderClicksSortNumbersAndDatesByValue) {
    // The values are picked so that sorting as text would give another order. Ages 9, 100 and 10
    // sort by value as 9, 10, 100 but as text as 10, 100, 9; seniority 2, 10.5 and 3 would put
    // 10.5 first as text.
    const int32_t a = AddTestee("Борисов", 9, 2);
    const int32_t b = AddTestee("Андреев", 100, 10.5);
    const int32_t c = AddTestee("Вавилов", 10, 3);
    // A testee with no age, seniority or tests, who is expected first in every ascending order
    // except the one by name.
    AddTestee("Гусев");
    for (int i = 0; i < 10; ++i)
        AddTest(a, EncodeDate(2006, 1, 1 + i));
    // The counts become 10, 2 and 1, which as text would run 1, 10, 2. The latest dates are
    // 10.01.2006, 02.01.2007 and 01.06.2005; compared as text, 02.01.2007 would wrongly come
    // before 10.01.2006.
    AddTest(b, EncodeDate(2007, 1, 1));
    AddTest(b, EncodeDate(2007, 1, 2));
    AddTest(c, EncodeDate(2005, 6, 1) + 0.75);
    TMain_Form* f = Open();
    struct TCase {
        TColumnIndex Column;
        std::vector<AnsiString> Ascending;
    };
    const TCase cases[] = {
        {kFio, {"Андреев"_cp, "Борисов"_cp, "Вавилов"_cp, "Гусев"_cp}},
        {kAge, {"Гусев"_cp, "Борисов"_cp, "Вавилов"_cp, "Андреев"_cp}},
        {kSeniority, {"Гусев"_cp, "Борисов"_cp, "Вавилов"_cp, "Андреев"_cp}},
        {kCount, {"Гусев"_cp, "Вавилов"_cp, "Андреев"_cp, "Борисов"_cp}},
        {kLastTest, {"Гусев"_cp, "Вавилов"_cp, "Борисов"_cp, "Андреев"_cp}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Column);
        // A click on a new column sorts it ascending, and a click on the current one flips the
        // direction. The name column is already sorted when the window opens, so clicking it here
        // would turn it descending before the first check.
        if (f->Users_Grid->Header()->SortColumn() != t.Column) ClickHeader(f->Users_Grid, t.Column);
        EXPECT_EQ(f->Users_Grid->Header()->SortDirection(), sdAscending);
        EXPECT_EQ(ColumnTexts(f->Users_Grid, kFio), t.Ascending);
        ClickHeader(f->Users_Grid, t.Column);
        EXPECT_EQ(f->Users_Grid->Header()->SortDirection(), sdDescending);
        // The plain reverse is a valid expectation because no two testees share a value in any
        // tested column; ties would need a rule of their own.
        EXPECT_EQ(ColumnTexts(f->Users_Grid, kFio),
                  std::vector<AnsiString>(t.Ascending.rbegin(), t.Ascending.rend()));
    }
    // The mark column and other buttons than the left one do not sort.
    ClickHeader(f->Users_Grid, 0);
    // The loop ended on the last test column, so that must still be the sort column after both
    // ignored clicks.
    ClickHeader(f->Users_Grid, kAge, TMouseButton::mbRight);
    EXPECT_EQ(f->Users_Grid->Header()->SortColumn(), kLastTest);
}

TEST_F(MainGridsTest, ARefreshFocusesTheRowOfItsIdOrTheFirstRow) {
    // The names are added in reverse alphabetical order, so the first row in the grid is the last
    // one inserted, and focusing by insertion order would be caught.
    AddTestee("Вавилов");
    const int32_t b = AddTestee("Борисов");
    AddTestee("Андреев");
    TMain_Form* f = Open();
    EXPECT_EQ(WideToAnsi(f->Users_Grid->GetCellText(f->Users_Grid->FocusedNode(), kFio)), "Андреев"_cp)
        << "no row has id 0: the first in sorted order";
    // The existing id goes first and moves the focus to Борисов. The two ids without a row must
    // then bring it back to the top instead of leaving it where it was.
    for (int32_t locate : {b, -1, 99999}) {
        SCOPED_TRACE(locate);
        f->RefreshTestees(locate);
        const AnsiString want = locate == b ? "Борисов"_cp : "Андреев"_cp;
        EXPECT_EQ(WideToAnsi(f->Users_Grid->GetCellText(f->Users_Grid->FocusedNode(), kFio)), want);
        EXPECT_EQ(f->Users_Grid->SelectedCount(), 1);
        EXPECT_TRUE(f->Users_Grid->Selected(f->Users_Grid->FocusedNode()));
    }
    EXPECT_EQ(f->Teams_Grid->FocusedNode(), nullptr) << "an empty grid has no focused row";
}

TEST_F(MainGridsTest, NodesTakeTheirOwnRowsWhenInitialisedOutOfOrder) {
    for (const char* fio : {"Андреев", "Борисов", "Вавилов", "Гусев", "Дмитриев"})
        AddTestee(fio);
    TMain_Form* f = Open();
    // With sorting on, the nodes would be rearranged after the fill, and a node holding the wrong
    // row could go unnoticed.
    f->Users_Grid->Header()->SetSortColumn(NoColumn);
    // Something asks for the last node while the grid fills, before its
    // turn: it still shows the last row.
    bool asked = false;
    // The hook acts once all five nodes exist. GetLast makes the tree initialise the last node
    // early, and the flag is set before that call so that a nested structure change does not ask
    // again.
    f->Users_Grid->OnStructureChange = [&](TBaseVirtualTree* Sender, PVirtualNode, TChangeReason) {
        if (Sender->GetRootNodeCount() == 5 && !asked) {
            asked = true;
            Sender->GetLast();
        }
    };
    f->RefreshTestees(-1);
    // If the hook never fired, the nodes were filled in the usual order and the comparison below
    // would prove nothing.
    EXPECT_TRUE(asked);
    // Unsorted, the grid shows the rows in the list's order.
    std::vector<AnsiString> rows;
    // The expected names come from the very query behind the grid, read from first to last, so the
    // test assumes no particular database order.
    TIBQuery* list = DM->Users_IBQuery;
    for (list->First(); !list->Eof(); list->Next())
        rows.push_back(list->FieldByName("FIO").AsString());
    EXPECT_EQ(ColumnTexts(f->Users_Grid, kFio), rows);
}

TEST_F(MainGridsTest, TheHeaderPopUpOffersOnlyTheColumnsTheUserMayHide) {
    AddTestee("Иванов");
    TMain_Form* f = Open();
    for (TVirtualStringTree* grid : {f->Users_Grid, f->Teams_Grid}) {
        SCOPED_TRACE(grid->Name());
        // One menu serves both grids and takes its columns from the component set here, so this
        // must come before Popup.
        f->VTHeaderPopupMenu1->SetPopupComponent(grid);
        // Both chosen titles belong to column 2 of their grid, which lets the last check of the
        // loop use the same index for either.
        Menus.Answers.push_back(TScriptedMenus::Choose(grid == f->Users_Grid ? "Пол"_cp : "Отдел"_cp));
        f->VTHeaderPopupMenu1->Popup(0, 0);
        const std::vector<AnsiString>& shown = Menus.Log.back().Shown;
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Ф.И.О."_cp), 0);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Место работы"_cp), grid == f->Users_Grid ? 1 : 0)
            << "the testee's place of work may go, the group's may not";
        // The testee grid has 12 columns, less the mark and the name, which makes 10; the group
        // grid has 6, less the mark and the place of work, which makes 4.
        EXPECT_EQ(shown.size(), grid == f->Users_Grid ? 10u : 4u) << "no mark column";
        EXPECT_FALSE(grid->Header()->Columns()->GetItem(2)->Options().Contains(coVisible));
    }
}

TEST_F(MainGridsTest, TheLayoutComesBackFromTheSettingsStore) {
    AddTestee("Андреев", 40);
    AddTestee("Борисов", 30);
    TMain_Form* f = Open();
    TVirtualTreeColumns* columns = f->Users_Grid->Header()->Columns();
    columns->GetItem(kSex)->SetOptions(columns->GetItem(kSex)->Options() - TVTColumnOptions{coVisible});
    columns->GetItem(kFio)->SetWidth(140);
    // Position is the place on screen while the index stays the same: age keeps index 3 but moves
    // next to the mark column, ahead of the name.
    columns->GetItem(kAge)->SetPosition(1);
    // The first click sorts by age ascending and the second turns it descending, so the stored
    // direction differs from the default.
    ClickHeader(f->Users_Grid, kAge);
    ClickHeader(f->Users_Grid, kAge);
    // Closing is what stores the layout. The form and column pointers belong to the closed window,
    // so both are fetched again after the next Open.
    CloseForm();

    f = Open();
    columns = f->Users_Grid->Header()->Columns();
    EXPECT_FALSE(columns->GetItem(kSex)->Options().Contains(coVisible));
    EXPECT_EQ(columns->GetItem(kFio)->Width(), 140);
    EXPECT_EQ(columns->GetItem(kAge)->Position(), 1u);
    EXPECT_EQ(f->Users_Grid->Header()->SortColumn(), kAge);
    EXPECT_EQ(f->Users_Grid->Header()->SortDirection(), sdDescending);
    EXPECT_EQ(ColumnTexts(f->Users_Grid, kFio), (std::vector<AnsiString>{"Андреев"_cp, "Борисов"_cp}))
        << "the first fill is sorted by the stored column";
    CloseForm();

    // Values of another type are taken as absent.
    {
        TRegistry reg;
        // The second argument forbids creating the key, so success also shows that closing the
        // window wrote it. The leading backslash makes each path start at the root, which is why
        // the second OpenKey does not depend on the first.
        ASSERT_TRUE(reg.OpenKey("\\Software\\Tarvik\\Luvora\\Users_Grid", false));
        reg.WriteString("SortColumn", "3");
        ASSERT_TRUE(reg.OpenKey("\\Software\\Tarvik\\Luvora\\Users_Grid\\Col1", false));
        reg.WriteString("Width", "wide");
    }
    f = Open();
    // Each damaged value falls back on its own: the sort column to 1 and the name's width to 50.
    // The text "3" is not converted, although it would name the age column. The sex column, whose
    // stored value was left alone, stays hidden.
    EXPECT_EQ(f->Users_Grid->Header()->SortColumn(), 1);
    EXPECT_EQ(f->Users_Grid->Header()->Columns()->GetItem(kFio)->Width(), 50);
    EXPECT_FALSE(f->Users_Grid->Header()->Columns()->GetItem(kSex)->Options().Contains(coVisible));
}

TEST_F(MainGridsTest, ASettingsStoreThatCannotBeWrittenIsReportedAndTheWindowStillCloses) {
    AddTestee("Андреев");
    // An ordinary file stands where the store's folder should be, so no path beneath it can be
    // opened or created.
    std::ofstream(Folder.Path() + "not-a-folder") << "x";
    // The override has to be in place before the window opens, as opening already reads the
    // layouts.
    SetRegistryStoreFileOverride(Folder.Path() + "not-a-folder/registry.reg");
    TMain_Form* f = Open();
    EXPECT_EQ(f->Users_Grid->Header()->SortColumn(), 1) << "the defaults, nothing read";
    EXPECT_TRUE(Boxes.Log.empty());
    f->Show();
    f->Close();
    EXPECT_FALSE(f->Visible());
    ASSERT_EQ(Boxes.Log.size(), 2u) << "one report for the window's place, one for both grids";
    for (const TMessageBoxRecord& box : Boxes.Log)
        EXPECT_EQ(box.Icon(), unsigned(MB_ICONERROR));
}

// Every write of the settings file rewrites and syncs it whole: closing the
// window writes its place and both grids' layouts at once, not one value or
// one part at a time.
TEST_F(MainGridsTest, ClosingTheWindowWritesTheSettingsFileOnce) {
    AddTestee("Андреев");
    TMain_Form* f = Open();
    f->Show();
    // Counting starts after the window is shown, so only writes made by closing are included.
    TSettingsWrites writes;
    f->Close();
    EXPECT_EQ(writes.Count(), 1) << "the window's place and the two grids' layouts";
    EXPECT_TRUE(Boxes.Log.empty());
}

// Opening the window reads both grids' layouts, making their keys on a
// first start: none of that is worth a write, each of which locks, syncs
// and renames the file; the layouts are written once, on closing.
TEST_F(MainGridsTest, OpeningTheWindowOnAFirstStartWritesNoSettingsFile) {
    // Guards the premise of a first start: with a settings file already there, the keys would not
    // have to be made on opening.
    ASSERT_FALSE(FileExists(RegistryStoreFileName()));
    TSettingsWrites writes;
    TMain_Form* f = Open();
    f->Show();
    EXPECT_EQ(writes.Count(), 0);
    f->Close();
    // The counter has been running since before Open, so this is the total for the window's whole
    // life, not just for closing.
    EXPECT_EQ(writes.Count(), 1);
    // A single write is not enough by itself; the key of a testee grid column must also have
    // reached the store.
    TRegistry reg;
    EXPECT_TRUE(reg.OpenKeyReadOnly("\\" + TApplicationOptions::RegistryKey() + "\\Users_Grid\\Col1"));
}
