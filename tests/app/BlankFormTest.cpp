// The paper answer sheet: typing and pasting into the two rows of points,
// the moves between cells, the cells that take no input, how pairs that do
// not add up to five are shown and refused, the stored sheet and its
// correction, a failed write, and a data file of another number of pairs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "AppFixture.h"
#include "platform/db/IBQuery.h"
#include "support/QtWaits.h"

namespace {

// Works the answer sheet mostly without showing it: the tests send characters to the grid or set
// its cells, call the form's handlers and read back cells, message boxes and ModalResult. Each
// column is a pair, with its numbers in rows 0 and 3 and its points in rows 1 and 2. Only row 1
// goes into ANSWERS, one digit for a column; when a test is shown again, row 2 is worked out as
// five minus row 1. NewSheet stores a testee first, because a sheet needs a USER_ID to be written
// under, and StoredTest reads the result back from the database.
class BlankFormTest : public AppFixture {
protected:
    // A new sheet for a stored testee.
    std::unique_ptr<TBlank_Form> NewSheet() {
        auto form = std::make_unique<TBlank_Form>(nullptr);
        form->TestData.USER_ID = AddTestee("Иванов");
        form->FillGrid();
        // The form's FocusCell takes the row before the column, while the grid's own FocusCell
        // takes the column first; this is row 1 of column 0.
        form->FocusCell(form->Blank_Grid, 1, 0);
        return form;
    }
    static void Type(TBlank_Form& F, const char* Keys) {
        // The cast keeps a byte above 127 from arriving as a negative character code. Each
        // character goes to the cell that is current at that moment, so a digit that moves on
        // sends the next one elsewhere.
        for (const char* k = Keys; *k; ++k)
            F.Blank_Grid->Perform(WM_CHAR, static_cast<unsigned char>(*k), 0);
    }
    // Text the cell editor takes by itself, as a paste gives it.
    static void Paste(TBlank_Form& F, const AnsiString& Text) {
        // No key message is sent, so the text has to be checked by the editor's own change
        // handling and not by the filter for typed keys.
        F.Blank_Grid->InplaceEditor()->SetText(Text);
    }
    static void FillAll(TBlank_Form& F, char First) {
        for (int c = 0; c < F.Blank_Grid->ColCount(); ++c) {
            F.Blank_Grid->SetCells(c, 1, AnsiString(1, First));
            // The second digit completes the first to five: '2' gives '5' - 2 = '3'. First must
            // lie between '0' and '5' to give a valid pair.
            F.Blank_Grid->SetCells(c, 2, AnsiString(1, char('5' - (First - '0'))));
        }
    }
    TTestData StoredTest(int32_t UserId) {
        TUser user;
        user.USER_ID = UserId;
        TTestData test;
        // Only the USER_ID is needed for the lookup. ASSERT cannot be used in a function that
        // returns a value, so a failed read is reported here and the caller goes on with whatever
        // test holds.
        EXPECT_TRUE(DM->ReadLastTest(user, test));
        return test;
    }
};

} // namespace

// The sheet opens on the first answer with the pair numbers above and below
// it in view.
TEST_F(BlankFormTest, TheSheetOpensWithItsPairNumbersInView) {
    auto form = NewSheet();
    form->Show();
    // Cell rectangles depend on the laid out size of the grid, so the window has to be on screen
    // before they are asked for.
    ASSERT_TRUE(WaitForExposed(form->Widget()));
    QApplication::processEvents();
    TStringGrid* grid = form->Blank_Grid;
    EXPECT_EQ(grid->Row(), 1);
    // The focus is in row 1, yet the grid must not have scrolled row 0 away to show it.
    EXPECT_EQ(grid->TopRow(), 0);
    for (int r = 0; r < 4; ++r)
        EXPECT_FALSE(grid->CellRect(0, r).IsEmpty()) << "row " << r;
    form->Hide();
}

TEST_F(BlankFormTest, TypedDigitsFillTheCellAndMoveOn) {
    struct TCase {
        const char* What;
        bool AutoCalc;
        int Col, Row;
        const char* Before; // row 1 of Col before
        const char* Keys;
        const char* First;  // row 1 of Col afterwards
        const char* Second; // row 2 of Col afterwards
        int ToCol, ToRow;
    };
    // With calculation on, a 3 writes 5 - 3 = 2 below itself and moves to the next pair, since row
    // 2 is closed; with it off, the move goes down to row 2 first and then to row 1 of the next
    // column. Column 27 is the last, so there the cell stays put. A 7 is refused like a letter,
    // because answers run from 0 to 5.
    const TCase cases[] = {
        {"calculated second points", true, 5, 1, "", "3", "3", "2", 6, 1},
        {"typed second points", false, 5, 1, "", "3", "3", "", 5, 2},
        {"the second row, on to the next pair", false, 5, 2, "", "1", "", "1", 6, 1},
        {"the last pair, calculated", true, 27, 1, "", "4", "4", "1", 27, 1},
        {"the last pair's last row", false, 27, 2, "", "4", "", "4", 27, 2},
        {"no answer digits", true, 5, 1, "", ".x7 -", "", "", 5, 1},
        {"a digit replaces the cell", false, 5, 1, "2", "4", "4", "", 5, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto form = NewSheet();
        form->AutoCalc_CheckBox->SetChecked(c.AutoCalc);
        // The cell is filled before it gets the focus. A typed 4 over a 2 must then give 4, not
        // 24.
        form->Blank_Grid->SetCells(c.Col, 1, c.Before);
        form->FocusCell(form->Blank_Grid, c.Row, c.Col);
        Type(*form, c.Keys);
        EXPECT_EQ(form->Blank_Grid->Cells(c.Col, 1), c.First);
        EXPECT_EQ(form->Blank_Grid->Cells(c.Col, 2), c.Second);
        EXPECT_EQ(form->Blank_Grid->Col(), c.ToCol);
        EXPECT_EQ(form->Blank_Grid->Row(), c.ToRow);
    }
}

TEST_F(BlankFormTest, PastedTextIsTakenOnlyAsOneAnswerDigit) {
    struct TCase {
        const char* Pasted;
        const char* First;
        const char* Second;
    };
    // Row 1 of the first pair held "4" over a calculated "1".
    const TCase cases[] = {{"2", "2", "3"},  {"", "", ""},    {"34", "4", "1"}, {".", "4", "1"},
                           {"3.", "4", "1"}, {"7", "4", "1"}, {" 3", "4", "1"}};
    // A single digit from 0 to 5 is taken and an empty text clears both rows. Anything else puts
    // the cell back as it was: "34" is not cut to its first digit, and " 3" is not trimmed.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pasted);
        auto form = NewSheet();
        form->AutoCalc_CheckBox->SetChecked(true);
        Type(*form, "4");
        // Typing the 4 moved on to the next pair, so without this step the paste would land in
        // column 1.
        form->FocusCell(form->Blank_Grid, 1, 0);
        Paste(*form, c.Pasted);
        EXPECT_EQ(form->Blank_Grid->Cells(0, 1), c.First);
        EXPECT_EQ(form->Blank_Grid->Cells(0, 2), c.Second);
        EXPECT_EQ(form->Blank_Grid->InplaceEditor()->Text(), c.First)
            << "the editor shows what the cell took";
    }
}

TEST_F(BlankFormTest, NumbersAndCalculatedPointsTakeNoInput) {
    auto form = NewSheet();
    TStringGrid* grid = form->Blank_Grid;
    EXPECT_EQ(grid->Cells(0, 0), "1");
    EXPECT_EQ(grid->Cells(0, 3), "2");
    // Column c carries the numbers 2c + 1 above and 2c + 2 below, so column 27 has 55 and 56.
    EXPECT_EQ(grid->Cells(27, 0), "55");
    EXPECT_EQ(grid->Cells(27, 3), "56");
    form->FocusCell(grid, 1, 4);
    for (int row : {0, 3})
        EXPECT_FALSE(grid->FocusCell(4, row)) << row;
    // Row 2 is open while the box is unticked. This call also leaves the focus there, which is
    // what the ticking below has to undo.
    EXPECT_TRUE(grid->FocusCell(4, 2));

    // Ticking the box goes back to row 1 of the same pair, and row 2 is
    // then closed.
    form->AutoCalc_CheckBox->SetChecked(true);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 4);
    EXPECT_FALSE(grid->FocusCell(4, 2));
    EXPECT_TRUE(grid->Options() & goEditing) << "the current cell stays editable";
}

TEST_F(BlankFormTest, PairsThatDoNotMakeFiveAreDrawnRedAndRefused) {
    struct TCase {
        const char* First;
        const char* Second;
        bool Wrong;
    };
    // 4 + 3 = 7 and 4 + 0 = 4 are wrong. An empty second row is not a zero and is let through,
    // while a zero in the first row is a proper answer when a 5 stands below it.
    const TCase cases[] = {
        {"4", "3", true}, {"4", "0", true}, {"4", "1", false}, {"4", "", false}, {"0", "5", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.First) + "/" + c.Second);
        auto form = NewSheet();
        // The other columns hold 2 and 3, so column 6 alone can cause a refusal.
        FillAll(*form, '2');
        form->Blank_Grid->SetCells(6, 1, c.First);
        form->Blank_Grid->SetCells(6, 2, c.Second);
        TCanvas* canvas = form->Blank_Grid->Canvas();
        for (int row : {1, 2}) {
            // The canvas keeps its font between calls, so red from row 1 would still be there for
            // row 2 if the colour were not reset.
            canvas->Font()->SetColor(clWindowText);
            form->Blank_GridDrawCell(form->Blank_Grid, 6, row, form->Blank_Grid->CellRect(6, row), 0);
            EXPECT_EQ(canvas->Font()->Color(), c.Wrong ? clRed : clWindowText) << "row " << row;
        }
        Boxes.Log.clear();
        form->OK_ButtonClick(form->OK_Button);
        if (c.Wrong) {
            ASSERT_EQ(Boxes.Log.size(), 1u);
            // The message counts columns from one, so index 6 is told as 7.
            EXPECT_EQ(Boxes.Log[0].Text, "Не верное значение в столбце №7."_cp);
            EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка ввода данных"_cp);
            EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONWARNING));
            EXPECT_EQ(form->ModalResult(), mrNone);
        } else {
            EXPECT_TRUE(Boxes.Log.empty());
            EXPECT_EQ(form->ModalResult(), mrOk);
        }
    }
}

TEST_F(BlankFormTest, NumberRowsAreBoldAndCalculatedPointsGrey) {
    auto form = NewSheet();
    TCanvas* canvas = form->Blank_Grid->Canvas();
    auto draw = [&](int Row) {
        // Brush and style are set back before each drawing; otherwise the grey or bold of a number
        // row would be read as that of row 2.
        canvas->Brush()->SetColor(clWindow);
        canvas->Font()->SetStyle(0);
        form->Blank_GridDrawCell(form->Blank_Grid, 0, Row, form->Blank_Grid->CellRect(0, Row), 0);
    };
    for (int row : {0, 3}) {
        draw(row);
        EXPECT_EQ(canvas->Font()->Style(), TFontStyles(fsBold));
        EXPECT_EQ(canvas->Brush()->Color(), clBtnFace);
    }
    draw(2);
    // Row 2 is plain while it can be typed into and takes the number rows' grey once it is
    // calculated, but not their bold type.
    EXPECT_EQ(canvas->Brush()->Color(), clWindow);
    form->AutoCalc_CheckBox->SetChecked(true);
    draw(2);
    EXPECT_EQ(canvas->Brush()->Color(), clBtnFace);
    EXPECT_EQ(canvas->Font()->Style(), 0u);
}

TEST_F(BlankFormTest, AnUnfilledPairIsRefusedFirst) {
    auto form = NewSheet();
    FillAll(*form, '3');
    form->Blank_Grid->SetCells(3, 1, "");
    // This column is wrong as well, 5 + 2 = 7, yet the one box that appears speaks of the unfilled
    // answer.
    form->Blank_Grid->SetCells(9, 1, "5");
    form->OK_ButtonClick(form->OK_Button);
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text, "Не заполнены все ответы. Необходимо заполнить все поля."_cp);
    EXPECT_EQ(form->ModalResult(), mrNone);
}

TEST_F(BlankFormTest, ANewSheetIsStoredWithThePickedDateAndNoDuration) {
    auto form = NewSheet();
    const int32_t user = form->TestData.USER_ID;
    FillAll(*form, '1');
    form->Blank_Grid->SetCells(0, 1, "4");
    form->Blank_Grid->SetCells(0, 2, "");
    // A TDateTime counts in days, the time being the fraction, so the sum is the morning of that
    // day. The tolerance of 1.0 / 86400 below is one second.
    const TDateTime picked = EncodeDate(2006, 11, 3) + EncodeTime(9, 30, 0, 0);
    form->DateTest_Edit->SetDateTime(picked);
    form->Comment_Edit->SetText("Заполнен на бумаге"_cp);
    form->OK_ButtonClick(form->OK_Button);
    EXPECT_EQ(form->ModalResult(), mrOk);
    const TTestData stored = StoredTest(user);
    EXPECT_EQ(stored.ANSWERS, "4" + AnsiString(27, '1')) << "an empty second row is no error";
    EXPECT_NEAR(stored.DATETEST, picked, 1.0 / 86400);
    EXPECT_EQ(stored.TESTDURATION, 0);
    EXPECT_EQ(stored.COMMENTS, "Заполнен на бумаге"_cp);
}

TEST_F(BlankFormTest, AStoredTestIsShownAndCorrected) {
    const int32_t user = AddTestee("Петров");
    TTestData test;
    test.USER_ID = user;
    test.DATETEST = EncodeDate(2007, 3, 1);
    test.ANSWERS = "2" + AnsiString(27, '5');
    test.TESTDURATION = 600;
    test.COMMENTS = "Первый"_cp;
    // The new id goes back into the record; the sheet opened on it then corrects that test and
    // does not add another.
    test.TEST_ID = DM->ApplyTest(akInsert, test);
    ASSERT_GT(test.TEST_ID, 0);

    Dialogs.Answers.push_back(Expect<TBlank_Form>(
        [&](TBlank_Form& w) {
            EXPECT_EQ(w.Blank_Grid->Cells(0, 1), "2");
            EXPECT_EQ(w.Blank_Grid->Cells(0, 2), "3");
            EXPECT_EQ(w.Blank_Grid->Cells(27, 2), "0");
            EXPECT_EQ(w.DateTest_Edit->Date(), EncodeDate(2007, 3, 1));
            EXPECT_EQ(w.Comment_Edit->Text(), "Первый"_cp);
            w.Blank_Grid->SetCells(0, 1, "0");
            // Both rows are changed, since a 0 over the 3 shown before would not add up to five.
            w.Blank_Grid->SetCells(0, 2, "5");
            // The handler does the writing while the sheet is open; the mrOk given after the
            // script is what EnterFromBlank sees as the window's result.
            w.OK_ButtonClick(w.OK_Button);
        },
        mrOk));
    EXPECT_TRUE(EnterFromBlank(test));
    const TTestData stored = StoredTest(user);
    EXPECT_EQ(stored.TEST_ID, test.TEST_ID) << "corrected, not added";
    EXPECT_EQ(stored.ANSWERS, "0" + AnsiString(27, '5'));
    EXPECT_EQ(stored.TESTDURATION, 600) << "the duration is kept";

    // Cancel writes nothing.
    Dialogs.Answers.push_back(
        Expect<TBlank_Form>([](TBlank_Form& w) { w.Blank_Grid->SetCells(1, 1, "1"); }, mrCancel));
    // The changed cell lives only in the grid, so leaving with Cancel must keep the answers as
    // they were read back above.
    EXPECT_FALSE(EnterFromBlank(stored));
    EXPECT_EQ(StoredTest(user).ANSWERS, stored.ANSWERS);
}

TEST_F(BlankFormTest, StoredAnswersThatAreNoDigitsShowAsCellsToFill) {
    TBlank_Form form(nullptr);
    // The 3 is shown with its calculated 2. The x is no digit, the 9 lies above 5, and column 3 is
    // past the end of the text, so these three columns all come up empty.
    form.TestData.ANSWERS = "3x9";
    form.FillGrid();
    EXPECT_EQ(form.Blank_Grid->Cells(0, 1), "3");
    EXPECT_EQ(form.Blank_Grid->Cells(0, 2), "2");
    for (int c : {1, 2, 3})
        for (int row : {1, 2})
            EXPECT_EQ(form.Blank_Grid->Cells(c, row), "") << c << "/" << row;
}

TEST_F(BlankFormTest, AFailedWriteKeepsTheSheetOpenForAnotherTry) {
    auto form = NewSheet();
    const int32_t user = form->TestData.USER_ID;
    FillAll(*form, '3');
    // With the database closed the write cannot succeed, and the form has to notice that before it
    // sets a result.
    DM->Main_IBDatabase->Close();
    form->OK_ButtonClick(form->OK_Button);
    EXPECT_EQ(form->ModalResult(), mrNone) << "not reported as stored";
    // The first box carries the caption "Error", the second the sheet's own language, so the order
    // of the two matters here.
    ASSERT_EQ(Boxes.Log.size(), 2u);
    EXPECT_EQ(Boxes.Log[0].Caption, "Error");
    EXPECT_EQ(Boxes.Log[1].Caption, "Ошибка"_cp);
    EXPECT_EQ(form->Blank_Grid->Cells(27, 1), "3") << "nothing typed is lost";

    DM->Main_IBDatabase->Open();
    // The same form is used again without refilling, which shows that a failed attempt leaves it
    // ready to store.
    form->OK_ButtonClick(form->OK_Button);
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_EQ(StoredTest(user).ANSWERS, AnsiString(28, '3'));
}

TEST_F(BlankFormTest, ADataFileOfOtherPairsIsToldAtStartAndTheSheetShowsNoMore) {
    CheckStatementPairCount();
    EXPECT_TRUE(Boxes.Log.empty()) << "28 pairs, as the sheet has";

    TIBQuery cut(nullptr);
    cut.SetDatabase(DM->Data_IBDatabase);
    // Cutting the statements above number 26 leaves 26 pairs, two fewer than the sheet is made
    // for.
    cut.SetSQL("delete from STATEMENTS where NUM_STATEMENT > 26");
    cut.ExecQuery();
    DM->Data_IBTransaction->Commit();
    // The old data module is destroyed before the new one is built; a plain assignment would build
    // the second while the first still existed. The new module then meets the shortened data file
    // as at a start of the program.
    DM.reset();
    DM = std::make_unique<TMain_DataModule>(nullptr);
    CheckStatementPairCount();
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_NE(Boxes.Log[0].Text.find("26 пар утверждений, а бланк ответов рассчитан на 28"_cp),
              AnsiString::npos)
        << AnsiToUtf8(Boxes.Log[0].Text);
    EXPECT_NE(Boxes.Log[0].Text.find("покажет только 26 пар"_cp), AnsiString::npos);
    EXPECT_EQ(Boxes.Log[0].Text.find("не смогут быть сохранены"_cp), AnsiString::npos)
        << "a sheet of fewer pairs still stores its tests";
    EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONWARNING));

    TBlank_Form form(nullptr);
    EXPECT_EQ(form.Blank_Grid->ColCount(), 26);
    // A test stored with 28 answers meets a grid of 26 columns: the last two digits have no cell
    // and must not be written past column 25.
    form.TestData.ANSWERS = AnsiString(28, '1');
    form.FillGrid();
    EXPECT_EQ(form.Blank_Grid->Cells(25, 1), "1");

    auto sheet = NewSheet();
    FillAll(*sheet, '2');
    sheet->OK_ButtonClick(sheet->OK_Button);
    EXPECT_EQ(sheet->ModalResult(), mrOk) << "a sheet of fewer pairs stores, as the warning says";
    // One digit is stored for each column the sheet has, so the text is 26 long and not padded to
    // 28.
    EXPECT_EQ(StoredTest(sheet->TestData.USER_ID).ANSWERS, AnsiString(26, '2'));
}
