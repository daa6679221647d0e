// The group entry: typing and pasting into labels and scores, the column
// summaries, the checks of OK and the stored texts, an entry filled from
// selected testees, and changes of the respondent count.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "DialogDriver.h"
#include "app/DialogParts.h"
#include "core/Calc_Unit.h"
#include "support/QtWaits.h"

namespace {

// The grid has one header row, then the respondents, then two summary rows. With n respondents the
// mean stands in row n + 1 and the deviation in row n + 2: rows 3 and 4 for a group of two.
constexpr int kMeanOffset = 1; // rows after the last respondent
constexpr int kDeviationOffset = 2;

// Cells are addressed column first: column 0 holds the row number, column 1 the label, and columns
// 2 to 9 the eight scales. The helpers find the summary rows from the grid's present size, so they
// stay right after the respondent count changes.
class TeamBlankFormTest : public AppFixture {
protected:
    // A new, empty entry of two respondents.
    std::unique_ptr<TTeamBlnk_Form> NewEntry() {
        auto form = std::make_unique<TTeamBlnk_Form>(nullptr);
        // FillForm lays out the grid from the window's Team record. A test of a stored entry
        // therefore sets Team before this call, not after it.
        form->FillForm();
        return form;
    }
    // The 3 is the header and the two summary rows: a new entry has 5 rows, so 2 respondents.
    static int Respondents(TTeamBlnk_Form& F) { return F.Blank_StringGrid->RowCount() - 3; }
    static AnsiString Mean(TTeamBlnk_Form& F, int Col) {
        return F.Blank_StringGrid->Cells(Col, Respondents(F) + kMeanOffset);
    }
    static AnsiString Deviation(TTeamBlnk_Form& F, int Col) {
        return F.Blank_StringGrid->Cells(Col, Respondents(F) + kDeviationOffset);
    }
    // Real key presses in the cell editor of the window on screen.
    static void Type(TTeamBlnk_Form& F, int Col, int Row, const char* Keys) {
        F.Show();
        QApplication::processEvents();
        // The window's FocusCell takes the row before the column, the reverse of Cells, SetCells
        // and the grid's own FocusCell.
        F.FocusCell(F.Blank_StringGrid, Row, Col);
        // The keys go one by one to the editor's widget, so each is taken or dropped by itself.
        // The window has to be shown and the cell focused before that, or there is no editor to
        // type into.
        QTest::keyClicks(F.Blank_StringGrid->InplaceEditor()->Widget(), Keys);
        QApplication::processEvents();
        F.Hide();
    }
    // Text the cell editor takes by itself, as a paste gives it.
    static void Paste(TTeamBlnk_Form& F, int Col, int Row, const AnsiString& Text) {
        F.FocusCell(F.Blank_StringGrid, Row, Col);
        // The text is judged as a whole here: "123" pasted into a score is refused, while the same
        // keys typed leave "12".
        F.Blank_StringGrid->InplaceEditor()->SetText(Text);
    }
    // A filled, valid entry of two respondents.
    static void FillValid(TTeamBlnk_Form& F) {
        F.Job_Edit->SetText("Завод"_cp);
        for (int r = 1; r <= 2; ++r) {
            F.Blank_StringGrid->SetCells(1, r, "Р"_cp + IntToStr(r));
            // Row 1 gets the scores 3 to 10 and row 2 gets 4 to 11, all within the range. The test
            // of the stored texts counts on these values.
            for (int c = 2; c < 10; ++c)
                F.Blank_StringGrid->SetCells(c, r, IntToStr(c + r));
        }
    }
};

} // namespace

// The entry opens on the cell of the first label with the header row and
// the number column in view: the user sees which column is which scale.
TEST_F(TeamBlankFormTest, TheHeaderRowAndTheNumberColumnShowWhenTheEntryOpens) {
    auto form = NewEntry();
    form->Show();
    // Cell positions and the top row are asked for only once the window is really on screen and
    // its events are handled.
    ASSERT_TRUE(WaitForExposed(form->Widget()));
    QApplication::processEvents();
    TStringGrid* grid = form->Blank_StringGrid;
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->TopRow(), 0);
    // An empty rectangle stands for a cell scrolled out of view, so this needs every column's
    // header to be visible at the opening size.
    for (int c = 0; c < grid->ColCount(); ++c)
        EXPECT_FALSE(grid->CellRect(c, 0).IsEmpty()) << "header of column " << c;
    EXPECT_FALSE(grid->CellRect(0, 1).IsEmpty());
    form->Hide();
}

TEST_F(TeamBlankFormTest, TypedKeysOnlyPutDigitsInScoresAndNoSeparatorInLabels) {
    struct TCase {
        const char* What;
        int Col;
        const char* Keys;
        const char* Cell;
    };
    // A refused key is dropped without ending the input: "-3.a" loses three of its four keys and
    // keeps the 3. The point and the spaces refused in a score are fine in a label, where "#"
    // alone is dropped because it separates the labels in the stored text.
    const TCase cases[] = {
        {"two digits", 2, "35", "35"},
        {"no third digit", 3, "123", "12"},
        {"no point, sign or letter", 4, "-3.a", "3"},
        {"a label takes any text", 1, "Ivanov I.I. 2", "Ivanov I.I. 2"},
        {"but no label separator", 1, "Shop#1", "Shop1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto form = NewEntry();
        Type(*form, c.Col, 1, c.Keys);
        EXPECT_EQ(form->Blank_StringGrid->Cells(c.Col, 1), Utf8ToAnsi(c.Cell));
    }
}

TEST_F(TeamBlankFormTest, TheGroupsTextsHoldToTheirColumnAndTheCodePage) {
    auto form = NewEntry();
    form->Show();
    // The fixture's own Type hides the free function of that name, so the calls for plain edits
    // are written with a leading "::".
    for (TEdit* edit : {form->Job_Edit, form->Department_Edit}) {
        ::Type(edit, std::string(260, 'x').c_str());
        EXPECT_EQ(edit->Text().size(), 200u) << edit->Name();
        // The field is full at 200 characters, so it must be emptied before the next keys can show
        // what they do.
        Erase(edit);
        ::Type(edit, "Müller");
        // A character outside the code page is left out and the rest of the word stays.
        EXPECT_EQ(edit->Text(), "Mller") << edit->Name();
    }
    form->Hide();
    // One message for each of the two fields, both for the refused letter; cutting the text at 200
    // characters tells nothing.
    ASSERT_EQ(Boxes.Log.size(), 2u);
    EXPECT_EQ(Boxes.Log[0].Text, RefusedCharactersText());
}

TEST_F(TeamBlankFormTest, PastedTextIsTakenOnlyAsAScoreOrACleanLabel) {
    struct TCase {
        int Col;
        const char* Pasted;
        const char* Cell; // the cell held "7" before
    };
    // A paste into a score may hold at most two digits and nothing else, or be empty. The range is
    // not checked here: 36 is taken, and it is OK that refuses it. In a label "#" becomes "№" when
    // pasted, while a typed one is dropped.
    const TCase cases[] = {
        {2, "12", "12"}, {2, "0", "0"},  {2, "", ""},    {2, "36", "36"},   {2, "3.", "7"},  {2, "-1", "7"},
        {2, "123", "7"}, {2, " 4", "7"}, {2, "1e", "7"}, {1, "А#Б", "А№Б"}, {1, "##", "№№"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pasted);
        auto form = NewEntry();
        // The old value tells a refused paste, which leaves 7, from one that was taken.
        form->Blank_StringGrid->SetCells(c.Col, 1, "7");
        Paste(*form, c.Col, 1, Utf8ToAnsi(c.Pasted));
        EXPECT_EQ(form->Blank_StringGrid->Cells(c.Col, 1), Utf8ToAnsi(c.Cell));
        EXPECT_EQ(form->Blank_StringGrid->InplaceEditor()->Text(), Utf8ToAnsi(c.Cell))
            << "the editor shows what the cell took";
    }
}

// As in the group report, a missing score (empty or unreadable) is not a
// zero: the summaries are over the filled scores alone.
TEST_F(TeamBlankFormTest, ColumnSummariesRoundUpAndSkipMissingScores) {
    struct TCase {
        std::vector<const char*> Scores;
        const char* Mean;
        const char* Deviation;
    };
    // 10 and 13 have the mean 11.5, shown as 12. Their deviation divides by one less than the
    // number of scores: the root of 4.5 is about 2.12, shown as 3. For 0 and 14 it is the root of
    // 98, about 9.9, shown as 10. A single score has the deviation 0, and a column without scores
    // shows 0 twice. A number too large to read counts as missing.
    const TCase cases[] = {
        {{"10", "13"}, "12", "3"},    {{"14", ""}, "14", "0"},
        {{"", ""}, "0", "0"},         {{"7", "7"}, "7", "0"},
        {{"3.", "10"}, "10", "0"},    {{"x", "10"}, "10", "0"},
        {{"-4", "10"}, "10", "0"},    {{"99999999999", "10"}, "10", "0"},
        {{"35", "35"}, "35", "0"},    {{"10", "", "13"}, "12", "3"},
        {{"0", "", "14"}, "7", "10"},
    };
    for (const TCase& c : cases) {
        std::string what;
        for (const char* score : c.Scores)
            what += std::string(score) + "/";
        SCOPED_TRACE(what);
        auto form = NewEntry();
        // The count comes first, as it makes the rows the scores go into; the cases of three
        // scores need a row that a new entry lacks.
        form->NumberofTested_Edit->SetValue(int(c.Scores.size()));
        for (std::size_t r = 0; r < c.Scores.size(); ++r)
            form->Blank_StringGrid->SetCells(5, int(r) + 1, c.Scores[r]);
        // The cells were set from code, so the summary is asked for here. The pastes further down
        // bring theirs up to date without this call.
        form->RecalcColumnSummary(5);
        EXPECT_EQ(Mean(*form, 5), c.Mean);
        EXPECT_EQ(Deviation(*form, 5), c.Deviation);
    }

    // A typed score recalculates its column alone.
    auto form = NewEntry();
    Paste(*form, 3, 1, "10");
    Paste(*form, 3, 2, "13");
    EXPECT_EQ(Mean(*form, 3), "12");
    EXPECT_EQ(Deviation(*form, 3), "3");
    EXPECT_EQ(Mean(*form, 4), "0");
}

TEST_F(TeamBlankFormTest, OKRefusesAtTheFirstFailingCheck) {
    struct TCase {
        const char* What;
        std::function<void(TTeamBlnk_Form&)> Spoil;
        const char* Text;
    };
    // Each case spoils a valid entry. The messages name the place as the user sees it: column 2 is
    // scale A, so column 7 is scale F, and row 1 is the first respondent.
    const TCase cases[] = {
        {"no place of work", [](TTeamBlnk_Form& F) { F.Job_Edit->SetText(""); },
         "Не заполнено обязательное для заполнения поле \"Место работы\"! Повторите ввод."},
        {"fewer employees than respondents",
         [](TTeamBlnk_Form& F) {
             // Raising the respondents to 3 raises the employees with them, so the employees are
             // put back to 2 last. The third label is filled to leave the count as the only fault;
             // the row's empty scores are allowed.
             F.NumberofTested_Edit->SetValue(3);
             F.Blank_StringGrid->SetCells(1, 3, "Р3"_cp);
             F.NumberofEmployes_Edit->SetValue(2);
         },
         "Количество респондентов превышает общее количество сотрудников отдела. Повторите ввод."},
        {"a label missing", [](TTeamBlnk_Form& F) { F.Blank_StringGrid->SetCells(1, 2, ""); },
         "Не заполнены обозначения респондентов.Повторите ввод."},
        {"a score above the range", [](TTeamBlnk_Form& F) { F.Blank_StringGrid->SetCells(7, 2, "36"); },
         "Неверное значение сырого балла в  строке №2 в шкале F. Повторите ввод."},
        {"a score that is no whole number",
         [](TTeamBlnk_Form& F) { F.Blank_StringGrid->SetCells(2, 1, "3."); },
         "Неверное значение сырого балла в  строке №1 в шкале A. Повторите ввод."},
        {"the place of work before the scores",
         [](TTeamBlnk_Form& F) {
             // Two faults at once: only the first check may speak, so the score of 40 goes
             // unmentioned.
             F.Job_Edit->SetText("");
             F.Blank_StringGrid->SetCells(2, 1, "40");
         },
         "Не заполнено обязательное для заполнения поле \"Место работы\"! Повторите ввод."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto form = NewEntry();
        FillValid(*form);
        c.Spoil(*form);
        Boxes.Log.clear();
        form->OK_ButtonClick(form->OK_Button);
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_EQ(Boxes.Log[0].Text, Utf8ToAnsi(c.Text));
        EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка ввода данных"_cp);
        EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONINFORMATION));
        // No result is set, so the window stays open for the user to correct the entry.
        EXPECT_EQ(form->ModalResult(), mrNone);
    }
}

TEST_F(TeamBlankFormTest, AScoreAboveTheRangeIsDrawnBoldRed) {
    auto form = NewEntry();
    TCanvas* canvas = form->Blank_StringGrid->Canvas();
    for (const char* text : {"35", "36", "3.", ""}) {
        SCOPED_TRACE(text);
        form->Blank_StringGrid->SetCells(4, 1, text);
        // The handler is called directly on a canvas with a known colour, so a cell it does not
        // mark must leave that colour as it was.
        canvas->Font()->SetColor(clWindowText);
        form->Blank_StringGridDrawCell(form->Blank_StringGrid, 4, 1, form->Blank_StringGrid->CellRect(4, 1),
                                       0);
        // 35 is the highest score of the range and stays plain. Unreadable and empty texts are not
        // marked either; only a number above the range is.
        EXPECT_EQ(canvas->Font()->Color(), std::string(text) == "36" ? clRed : clWindowText);
        EXPECT_EQ(canvas->Font()->Style(), 0u) << "the next cell starts from the plain font";
    }
}

TEST_F(TeamBlankFormTest, TheStoredTextsComeBackIntoTheSameCells) {
    auto form = NewEntry();
    FillValid(*form);
    for (int c = 2; c < 10; ++c)
        form->Blank_StringGrid->SetCells(c, 2, "");
    form->NumberofEmployes_Edit->SetValue(40);
    const TDateTime picked = EncodeDate(2007, 5, 14) + EncodeTime(11, 0, 0, 0);
    form->DateTest_Edit->SetDateTime(picked);
    form->Department_Edit->SetText("Цех №2"_cp);
    form->OK_ButtonClick(form->OK_Button);
    ASSERT_EQ(form->ModalResult(), mrOk);
    TTeam team = form->Team;
    EXPECT_EQ(team.EMPNAMES, "Р1#Р2#"_cp);
    // Every piece is followed by its separator: the nine slashes after 10 are its own and those of
    // the eight empty scores of row 2. Without them the place of a score in the text would no
    // longer tell its row and scale.
    EXPECT_EQ(team.DATA, "3/4/5/6/7/8/9/10/////////") << "an empty row stores eight empty pieces";
    EXPECT_EQ(team.JOB, "Завод"_cp);
    EXPECT_EQ(team.DEPARTMENT, "Цех №2"_cp);
    EXPECT_EQ(team.NUMBEROFEMPLOYES, 40);
    EXPECT_EQ(team.NUMBEROFTESTED, 2);
    // Dates count in days as floating point, so the bound of 1/86400 is one second.
    EXPECT_NEAR(team.DATETEST, picked, 1.0 / 86400);
    EXPECT_EQ(team.TEAM_ID, -1) << "the window only edits the record";

    // A record number other than -1 makes this a stored entry, which locks the respondent count.
    team.TEAM_ID = 7;
    TTeamBlnk_Form again(nullptr);
    again.Team = team;
    again.FillForm();
    EXPECT_FALSE(again.NumberofTested_Edit->Enabled()) << "a stored entry keeps its respondents";
    EXPECT_EQ(again.Job_Edit->Text(), "Завод"_cp);
    EXPECT_EQ(again.NumberofEmployes_Edit->GetValueAsInteger(), 40);
    EXPECT_EQ(again.DateTest_Edit->DateTime(), team.DATETEST);
    EXPECT_EQ(again.Blank_StringGrid->Cells(1, 2), "Р2"_cp);
    EXPECT_EQ(again.Blank_StringGrid->Cells(9, 1), "10");
    EXPECT_EQ(again.Blank_StringGrid->Cells(2, 2), "");
    // The column holds 10 and an empty cell; counted as a zero, the empty one would bring the mean
    // down to 5.
    EXPECT_EQ(Mean(again, 9), "10") << "the empty row is no zero";
    again.OK_ButtonClick(again.OK_Button);
    EXPECT_EQ(again.Team.DATA, team.DATA) << "stored back unchanged";
    EXPECT_EQ(again.Team.EMPNAMES, team.EMPNAMES);
}

TEST_F(TeamBlankFormTest, AStoredEntryOfMoreValuesThanRowsStaysInTheGrid) {
    struct TCase {
        const char* What;
        int Tested;
        const char* Names;
        const char* Data;
        const char* FirstScore;
    };
    // Forty scores are five rows of eight, more than any case has room for. The string is kept in
    // a variable because the cases hold pointers into it.
    const std::string many = [] {
        std::string s;
        for (int k = 0; k < 40; ++k)
            s += std::to_string(k % 30) + "/";
        return s;
    }();
    // A stored count of -1 gives the two rows of a new entry, however many labels the text has.
    const TCase cases[] = {
        {"more labels and scores", 2, "а#б#в#г#", many.c_str(), "0"},
        {"no respondent count stored", -1, "а#б#в#", many.c_str(), "0"},
        {"fewer values", 3, "а#", "1/2/", "1"},
        {"text after the last separator", 2, "а#б#в", "1/2/3", "1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTeamBlnk_Form form(nullptr);
        form.Team.TEAM_ID = 3;
        form.Team.JOB = "Завод"_cp;
        form.Team.NUMBEROFTESTED = c.Tested;
        form.Team.EMPNAMES = Utf8ToAnsi(c.Names);
        form.Team.DATA = c.Data;
        form.FillForm();
        const int n = Respondents(form);
        EXPECT_EQ(n, c.Tested == -1 ? 2 : c.Tested);
        // With two respondents the third label would land in row 3, on the caption of the mean;
        // surplus labels and scores must be left out instead.
        EXPECT_EQ(form.Blank_StringGrid->Cells(1, n + 1), "Среднее"_cp);
        EXPECT_EQ(form.Blank_StringGrid->Cells(1, n + 2), "Отклонение"_cp);
        EXPECT_EQ(form.Blank_StringGrid->Cells(1, 1), "а"_cp);
        EXPECT_EQ(form.Blank_StringGrid->Cells(2, 1), c.FirstScore);
        EXPECT_EQ(form.Blank_StringGrid->Cells(0, n + 1), "") << "the summary rows hold no values";
    }
}

TEST_F(TeamBlankFormTest, SelectedTesteesFillLabelsAndScoresAndCleanedNamesAreTold) {
    const int32_t tested = AddTestee("Андреев");
    const int32_t untested = AddTestee("Бригада #2");
    const AnsiString answers = "0123450123450123450123450123";
    TTestData old;
    old.USER_ID = tested;
    old.DATETEST = EncodeDate(2005, 1, 1);
    old.ANSWERS = AnsiString(28, '5');
    ASSERT_GT(DM->ApplyTest(akInsert, old), 0);
    // The same testee gets a second, later test with other answers; the cells are compared with
    // this one.
    TTestData newest = old;
    newest.DATETEST = EncodeDate(2006, 1, 1);
    newest.ANSWERS = answers;
    ASSERT_GT(DM->ApplyTest(akInsert, newest), 0);

    DM->OpenUsers(-1, Database.DB_ID);
    TStringList list;
    list.Add(IntToStr(tested));
    list.Add(IntToStr(untested));
    // An id that finds no testee still takes a row, with an empty label for the user to fill in.
    list.Add("999999"); // gone since it was selected
    // The answer is queued before the call below, since the window opens and closes inside
    // NewTeamFromTestees.
    Dialogs.Answers.push_back(Expect<TTeamBlnk_Form>(
        [&](TTeamBlnk_Form& w) {
            EXPECT_EQ(w.NumberofTested_Edit->GetValueAsInteger(), 3);
            EXPECT_EQ(w.NumberofEmployes_Edit->GetValueAsInteger(), 3) << "raised with the respondents";
            EXPECT_TRUE(w.NumberofTested_Edit->Enabled());
            EXPECT_EQ(w.Blank_StringGrid->Cells(1, 1), "Андреев"_cp);
            EXPECT_EQ(w.Blank_StringGrid->Cells(1, 2), "Бригада №2"_cp);
            EXPECT_EQ(w.Blank_StringGrid->Cells(1, 3), "");
            TTestResult score;
            score.SetAnswers(answers);
            for (int scale = 0; scale < ScaleCount; ++scale) {
                EXPECT_EQ(w.Blank_StringGrid->Cells(2 + scale, 1), IntToStr(score.GetRawScore(scale)))
                    << scale;
                EXPECT_EQ(w.Blank_StringGrid->Cells(2 + scale, 2), "") << "no test, no scores";
            }
            // The mean of one score is the score itself; zeros for the other two rows would pull
            // it down.
            EXPECT_EQ(Mean(w, 2), IntToStr(score.GetRawScore(0))) << "rows without scores are not zeros";
            // OK refuses an entry without a place of work or with a missing label, so both are
            // filled first.
            w.Job_Edit->SetText("Завод"_cp);
            w.Blank_StringGrid->SetCells(1, 3, "Новый"_cp);
            w.OK_ButtonClick(w.OK_Button);
        },
        mrOk));
    TTeam team;
    // A number set beforehand shows that the call puts -1 in its place.
    team.TEAM_ID = 5;
    ASSERT_TRUE(NewTeamFromTestees(&list, team));
    EXPECT_EQ(team.TEAM_ID, -1) << "always a new entry";
    EXPECT_EQ(team.EMPNAMES, "Андреев#Бригада №2#Новый#"_cp);
    // The missing tests are told first, under the name as it is stored, with its "#"; the changed
    // names come second. The id that found no testee is named in neither place.
    ASSERT_EQ(Boxes.Log.size(), 2u);
    // The testees without a test are named: their rows are empty.
    EXPECT_EQ(Boxes.Log[0].Text, "Нет результатов тестирования у тестируемых: Бригада #2. Их оценки не "
                                 "заполнены; пропущенная оценка не учитывается в среднем."_cp)
        << AnsiToUtf8(Boxes.Log[0].Text);
    EXPECT_NE(Boxes.Log[1].Text.find("\"#\" заменен на \"№\""_cp), AnsiString::npos)
        << AnsiToUtf8(Boxes.Log[1].Text);
    for (const TMessageBoxRecord& box : Boxes.Log)
        EXPECT_EQ(box.Icon(), unsigned(MB_ICONWARNING));
}

TEST_F(TeamBlankFormTest, MoreThanAHundredSelectedTesteesAreRefusedWithAMessage) {
    DM->OpenUsers(-1, Database.DB_ID);
    TStringList list;
    // None of these ids belongs to a testee, yet each counts towards the limit and takes a row.
    for (int k = 1; k <= MaxRespondents; ++k)
        list.Add(IntToStr(100000 + k));
    Dialogs.Answers.push_back(Expect<TTeamBlnk_Form>(
        [](TTeamBlnk_Form& w) {
            EXPECT_EQ(w.NumberofTested_Edit->GetValueAsInteger(), MaxRespondents);
            EXPECT_EQ(w.Blank_StringGrid->RowCount(), MaxRespondents + 3);
        },
        mrCancel));
    TTeam team;
    EXPECT_FALSE(NewTeamFromTestees(&list, team));
    EXPECT_EQ(Dialogs.Log.size(), 1u) << "a hundred fit";
    EXPECT_TRUE(Boxes.Log.empty());

    list.Add("1");
    EXPECT_FALSE(NewTeamFromTestees(&list, team));
    // The list of 101 is turned down before a window is made, so no answer is queued for this
    // call.
    EXPECT_EQ(Dialogs.Log.size(), 1u) << "no window for more";
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_NE(Boxes.Log[0].Text.find("Выбрано тестируемых: 101"_cp), AnsiString::npos);
    EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONWARNING));
}

TEST_F(TeamBlankFormTest, TheRespondentCountReshapesTheGridAndAsksBeforeDroppingARow) {
    auto form = NewEntry();
    TStringGrid* grid = form->Blank_StringGrid;
    grid->SetCells(1, 1, "Р1"_cp);
    grid->SetCells(2, 2, "10");
    // The new respondent takes row 3, where the mean stood until now. The checks below need that
    // row emptied of the summary's texts and the summary moved down to rows 4 and 5.
    form->NumberofTested_Edit->SetValue(3);
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->Cells(0, 3), "3");
    EXPECT_EQ(grid->Cells(1, 3), "");
    EXPECT_EQ(grid->Cells(2, 3), "");
    EXPECT_EQ(grid->Cells(1, 4), "Среднее"_cp);
    EXPECT_EQ(grid->Cells(1, 5), "Отклонение"_cp);
    EXPECT_EQ(grid->Cells(2, 4), "10") << "the new empty row is no zero";
    EXPECT_EQ(grid->Cells(1, 1), "Р1"_cp) << "the rows typed are kept";
    EXPECT_EQ(form->NumberofEmployes_Edit->GetValueAsInteger(), 3) << "raised with the respondents";
    EXPECT_TRUE(Boxes.Log.empty());

    // An empty last row goes without a question.
    form->NumberofTested_Edit->SetValue(2);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_TRUE(Boxes.Log.empty());

    form->NumberofTested_Edit->SetValue(3);
    // A label alone is enough for the row to count as filled.
    grid->SetCells(1, 3, "Р3"_cp);
    // The question is asked inside SetValue, so its answer has to be queued before the count
    // changes.
    Boxes.Answers.push_back(IDNO);
    form->NumberofTested_Edit->SetValue(2);
    // After No the count is set back to 3, which is itself a change of the field; it must not
    // bring up the question again.
    ASSERT_EQ(Boxes.Log.size(), 1u) << "going back asks no second time";
    EXPECT_EQ(Boxes.Log[0].Caption, "Подтверждение изменения количества респондентов"_cp);
    EXPECT_EQ(Boxes.Log[0].Buttons(), unsigned(MB_YESNO));
    EXPECT_EQ(Boxes.Log[0].Flags & MB_DEFMASK, unsigned(MB_DEFBUTTON2)) << "a stray Return keeps the row";
    EXPECT_EQ(form->NumberofTested_Edit->GetValueAsInteger(), 3);
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->Cells(1, 3), "Р3"_cp);

    Boxes.Answers.push_back(IDYES);
    form->NumberofTested_Edit->SetValue(2);
    EXPECT_EQ(Boxes.Log.size(), 2u);
    EXPECT_EQ(grid->RowCount(), 5);
    // The summary moves up into the dropped row, so its label, score and number must all be
    // overwritten or cleared.
    EXPECT_EQ(grid->Cells(1, 3), "Среднее"_cp);
    EXPECT_EQ(grid->Cells(2, 3), "10");
    EXPECT_EQ(grid->Cells(0, 3), "");
}

TEST_F(TeamBlankFormTest, OnlyRespondentCellsTakeInputAndEnterMovesOn) {
    auto form = NewEntry();
    TStringGrid* grid = form->Blank_StringGrid;
    // In order: the number column, the header, the mean and the deviation of a group of two.
    for (auto [col, row] : {std::pair{0, 1}, {2, 0}, {2, 3}, {2, 4}})
        EXPECT_FALSE(grid->FocusCell(col, row)) << col << "/" << row;
    EXPECT_TRUE(grid->FocusCell(9, 1));

    struct TCase {
        int Col, Row, ToCol, ToRow;
        bool Replaced;
    };
    // Enter goes right through the scores, from the last scale to the label of the next
    // respondent, and stays put in the last cell of the last respondent.
    for (const TCase& c : {TCase{3, 1, 4, 1, true}, TCase{9, 1, 1, 2, true}, TCase{9, 2, 9, 2, false}}) {
        SCOPED_TRACE(std::to_string(c.Col) + "/" + std::to_string(c.Row));
        grid->FocusCell(c.Col, c.Row);
        uint16_t key = VK_RETURN;
        form->Blank_StringGridKeyDown(grid, key, 0);
        EXPECT_EQ(grid->Col(), c.ToCol);
        EXPECT_EQ(grid->Row(), c.ToRow);
        // The handler takes the key by reference and changes it only where it moved the cell; in
        // the last cell Enter comes back as it was.
        EXPECT_EQ(key, c.Replaced ? 0xFE : VK_RETURN);
    }
}
