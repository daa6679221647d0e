// The answer sheet's window, its filling from the record, the check and
// write of OK, and the start-up check of the number of pairs.
#include "app/Blank_Frm.h"

#include <algorithm>
#include <memory>

#include "app/DialogParts.h"
#include "platform/win/MessageBox.h"

namespace {
constexpr int kClientWidth = 752;
constexpr int kClientHeight = 341;
constexpr int kMargin = 8;
// Rows 0 and 3 show the statement numbers, rows 1 and 2 the points of the pair's first and second
// statement.
constexpr int kRows = 4;
constexpr int kColWidth = 23;
constexpr int kRowHeight = 18;

AnsiString EntryCaption() {
    return "Ошибка ввода данных"_cp;
}
} // namespace

// With 30 pairs in the data the sheet has 28 columns, with 20 it has 20. An exception from reading
// the keys is not caught here and reaches the caller.
int BlankColumnCount() {
    return std::min<int>(BlankPairCount, int(Main_DataModule->StatementKeys().size()));
}

// Only warns: a matching count returns silently, and in the other cases the program goes on after
// the message. A failed read is reported in the same way instead of being passed on.
void CheckStatementPairCount() {
    // A test stores one answer per pair of the data file: with fewer pairs the
    // sheet shows only those, with more no sheet can hold a whole test.
    const AnsiString unusable =
        "Тесты, введенные с бланка, не смогут быть сохранены, пока файл данных не будет восстановлен."_cp;
    AnsiString problem;
    try {
        const int pairs = int(Main_DataModule->StatementKeys().size());
        if (pairs == BlankPairCount) return;
        problem =
            Format("В файле Luvora_Data.FDB %d пар утверждений, а бланк ответов рассчитан на %d."_cp,
                   {pairs, BlankPairCount}) +
            "\n" +
            (pairs < BlankPairCount ? Format("Бланк ответов покажет только %d пар."_cp, {pairs}) : unusable);
    } catch (const Exception& E) {
        problem = "Не удалось прочитать пары утверждений из файла Luvora_Data.FDB: "_cp + E.Message + "\n" +
                  unusable;
    }
    MessageBox(problem, "Ошибка"_cp, MB_OK | MB_ICONWARNING);
}

// Main_DataModule must exist by now, since the number of columns is read from its statement keys.
TBlank_Form::TBlank_Form(TComponent* AOwner) : TForm(AOwner) {
    SetUpDialog(this, "Blank_Form", "Ввод с бланка"_cp, kClientWidth, kClientHeight, false);
    Font()->SetName("Tahoma");
    Font()->SetSize(8);
    // The first cell is focused on show, because a control can't take the focus while its window
    // is still hidden.
    OnShow = [this](TObject* Sender) { FormShow(Sender); };

    Answers_GroupBox = new TGroupBox(this);
    Answers_GroupBox->SetName("Answers_GroupBox");
    Answers_GroupBox->SetParent(this);
    Answers_GroupBox->SetCaption("Ответы тестируемого"_cp);
    Answers_GroupBox->SetBounds(kMargin, kMargin, kClientWidth - 2 * kMargin, 120);

    Blank_Grid = new TStringGrid(this);
    Blank_Grid->SetName("Blank_Grid");
    Blank_Grid->SetParent(Answers_GroupBox);
    // The grid keeps at least one column even when the data holds no pairs.
    Blank_Grid->SetColCount(std::max(1, BlankColumnCount()));
    Blank_Grid->SetRowCount(kRows);
    // With no fixed rows the number rows are ordinary cells, so it is Blank_GridSelectCell that
    // keeps the user out of them.
    Blank_Grid->SetFixedCols(0);
    Blank_Grid->SetFixedRows(0);
    Blank_Grid->SetDefaultColWidth(kColWidth);
    Blank_Grid->SetDefaultRowHeight(kRowHeight);
    Blank_Grid->SetScrollBars(TScrollStyle::ssNone);
    Blank_Grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing |
                           goAlwaysShowEditor | goTabs);
    // Sized for the full sheet, with one pixel of grid line per cell: 28 * 24 + 2 = 674 wide and 4
    // * 19 + 2 = 78 high. There are no scroll bars, so all cells have to fit; fewer pairs leave
    // the right part blank.
    Blank_Grid->SetBounds(kMargin, 24, BlankPairCount * (kColWidth + 1) + 2, kRows * (kRowHeight + 1) + 2);
    // These handlers read AutoCalc_CheckBox, which is created further down, so nothing in between
    // may select or draw a cell.
    Blank_Grid->OnSelectCell = [this](TObject* Sender, int ACol, int ARow, bool& CanSelect) {
        Blank_GridSelectCell(Sender, ACol, ARow, CanSelect);
    };
    Blank_Grid->OnKeyPress = [this](TObject* Sender, char& Key) { Blank_GridKeyPress(Sender, Key); };
    Blank_Grid->OnSetEditText = [this](TObject* Sender, int ACol, int ARow, const AnsiString& Value) {
        Blank_GridSetEditText(Sender, ACol, ARow, Value);
    };
    Blank_Grid->OnDrawCell = [this](TObject* Sender, int ACol, int ARow, const TRect& Rect,
                                    TGridDrawState State) {
        Blank_GridDrawCell(Sender, ACol, ARow, Rect, State);
    };

    AutoCalc_CheckBox = new TCheckBox(this);
    AutoCalc_CheckBox->SetName("AutoCalc_CheckBox");
    AutoCalc_CheckBox->SetParent(this);
    AutoCalc_CheckBox->SetCaption("Автоматически считать вторые ответы"_cp);
    AutoCalc_CheckBox->SetBounds(kMargin, 136, 300, 17);
    AutoCalc_CheckBox->OnClick = [this](TObject* Sender) { AutoCalc_CheckBoxClick(Sender); };

    DateTest_Label = NewLabel(this, this, "Дата тестирования:"_cp, kMargin, 166, "DateTest_Label");
    DateTest_Edit = new TDateTimePicker(this);
    DateTest_Edit->SetName("DateTest_Edit");
    DateTest_Edit->SetParent(this);
    DateTest_Edit->SetBounds(BesideLabel(DateTest_Label, 130), 162, 120, 21);

    Comment_Label = NewLabel(this, this, "Примечание:"_cp, kMargin, 192, "Comment_Label");
    Comment_Edit = new TMemo(this);
    Comment_Edit->SetName("Comment_Edit");
    Comment_Edit->SetParent(this);
    Comment_Edit->SetScrollBars(TScrollStyle::ssVertical);
    Comment_Edit->SetBounds(kMargin, 208, kClientWidth - 2 * kMargin, 90);

    const TDialogButtons buttons = NewDialogButtons(
        this, kMargin, [this](TObject* Sender) { OK_ButtonClick(Sender); },
        [this](TObject* Sender) { Cancel_ButtonClick(Sender); });
    OK_Button = buttons.OK;
    Cancel_Button = buttons.Cancel;
}

// Column c holds statements 2c + 1 and 2c + 2: the first column shows 1 and 2, the 28th shows 55
// and 56.
void TBlank_Form::FillNumbers() {
    for (int c = 0; c < Blank_Grid->ColCount(); ++c) {
        Blank_Grid->SetCells(c, 0, IntToStr(2 * c + 1));
        Blank_Grid->SetCells(c, 3, IntToStr(2 * c + 2));
    }
}

// Empty ANSWERS mark a sheet with nothing to load: it gets the numbers and the current date, and
// the rest of the record is not shown.
void TBlank_Form::FillGrid() {
    FillNumbers();
    DateTest_Edit->SetDateTime(Now());
    if (TestData.ANSWERS.empty()) return;
    DateTest_Edit->SetDateTime(TestData.DATETEST);
    Comment_Edit->SetText(TestData.COMMENTS);
    // Stored answers may be shorter or longer than the sheet: missing ones leave their cells
    // empty, and surplus ones are not shown.
    const int covered = std::min<int>(Blank_Grid->ColCount(), int(TestData.ANSWERS.size()));
    for (int c = 0; c < covered; ++c) {
        const char digit = TestData.ANSWERS[std::size_t(c)];
        // A character that is no answer shows as a cell still to fill.
        if (digit < '0' || digit > '5') continue;
        Blank_Grid->SetCells(c, 1, AnsiString(1, digit));
        // Only the first statement's points are stored; the second's follow from the sum of five,
        // so a stored "3" shows 3 and 2.
        Blank_Grid->SetCells(c, 2, IntToStr(5 - (digit - '0')));
    }
    // The cells were filled without going through the editor, so the current cell's text is noted
    // here for a refused paste to restore.
    FCellBefore = Blank_Grid->Cells(Blank_Grid->Col(), Blank_Grid->Row());
}

void TBlank_Form::FormShow(TObject*) {
    FocusCell(Blank_Grid, 1, 0);
}

// Checks the columns from left to right and stops at the first problem, so nothing is stored until
// all of them pass.
void TBlank_Form::OK_ButtonClick(TObject*) {
    AnsiString answers;
    for (int c = 0; c < Blank_Grid->ColCount(); ++c) {
        if (Points(c, 1) < 0) {
            MessageBox("Не заполнены все ответы. Необходимо заполнить все поля."_cp, EntryCaption(),
                       MB_OK | MB_ICONWARNING);
            return;
        }
        // Points of 3 and 1 make 4 and are refused, 3 and 2 pass. The message counts columns from
        // 1.
        if (PairSumWrong(c)) {
            MessageBox("Не верное значение в столбце №"_cp + IntToStr(c + 1) + ".", EntryCaption(),
                       MB_OK | MB_ICONWARNING);
            return;
        }
        // One digit per column in pair order, the form in which FillGrid reads the answers back.
        answers += Blank_Grid->Cells(c, 1);
    }
    // A copy of the record keeps its TEST_ID and the fields not edited here, and leaves TestData
    // untouched if storing fails.
    TTestData test = TestData;
    test.ANSWERS = answers;
    test.DATETEST = DateTest_Edit->DateTime();
    test.COMMENTS = Comment_Edit->Text();
    const bool isNew = test.TEST_ID == -1;
    // A new sheet has no measured duration, so it gets 0; a correction keeps the stored one.
    if (isNew) test.TESTDURATION = 0;
    if (Main_DataModule->ApplyTest(isNew ? akInsert : akUpdate, test) == -1) {
        // The data module has said why; what was typed stays for another try.
        MessageBox("Ответы не сохранены. Они остались в окне: нажмите \"OK\", чтобы сохранить их еще раз."_cp,
                   "Ошибка"_cp, MB_OK | MB_ICONERROR);
        return;
    }
    TestData = test;
    SetModalResult(mrOk);
}

void TBlank_Form::Cancel_ButtonClick(TObject*) {
    SetModalResult(mrCancel);
}

// The form works on its own copy, which FillGrid has to find in place before the window is shown.
// Closing it in any way other than a successful OK gives false.
bool EnterFromBlank(const TTestData& TestData) {
    auto form = std::make_unique<TBlank_Form>(nullptr);
    form->TestData = TestData;
    form->FillGrid();
    return form->ShowModal() == mrOk;
}
