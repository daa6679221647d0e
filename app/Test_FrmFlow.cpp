// The questionnaire's course: the pair shown, the two coupled choices, the
// steps forward and back, the keys, closing and the stored test.
#include <algorithm>
#include <cmath>

#include "app/Instr_Frm.h"
#include "app/Test_Frm.h"
#include "platform/win/MessageBox.h"

namespace {
// The key a handled Space becomes, so that no control acts on it.
constexpr uint16_t kTakenKey = 0xFE;
constexpr int32_t kPoints = 5;
constexpr double kMillisecondsPerDay = 86400000.0;
} // namespace

int64_t TestDurationSeconds(TDateTime Start, TDateTime End) {
    return std::llround(std::fabs(End - Start) * kMillisecondsPerDay) / 1000;
}

void TTest_Form::StartTest() {
    Questions = std::make_unique<TQuestions>();
    Answers.assign(std::size_t(Questions->Count), -1);
    Completed = false;
    StartTime = Now();
    EndTime = 0;
    ShowStatement();
}

void TTest_Form::ShowStatement() {
    const int32_t answer = Answers[std::size_t(Questions->Number - 1)];
    Selection1_RG->SetItemIndex(answer);
    Selection2_RG->SetItemIndex(answer < 0 ? -1 : kPoints - answer);
    NextQuestion_Action->SetEnabled(answer >= 0);
    Statement->SetCaption(Format("Утверждение №%d из %d"_cp, {Questions->NumStatement, Questions->Count}));
    Statement1_Text->SetCaption(Questions->Statement1 + ".");
    Statement2_Text->SetCaption(Questions->Statement2 + ".");
}

void TTest_Form::Selection1_RGClick(TObject*) {
    if (Selection1_RG->ItemIndex() < 0) {
        Selection2_RG->SetItemIndex(-1);
        return;
    }
    Selection2_RG->SetItemIndex(kPoints - Selection1_RG->ItemIndex());
    NextQuestion_Action->SetEnabled(true);
}

void TTest_Form::Selection2_RGClick(TObject*) {
    if (Selection2_RG->ItemIndex() >= 0) Selection1_RG->SetItemIndex(kPoints - Selection2_RG->ItemIndex());
    if (Selection1_RG->ItemIndex() >= 0) NextQuestion_Action->SetEnabled(true);
}

void TTest_Form::NextQuestion_ActionExecute(TObject*) {
    if (Selection1_RG->ItemIndex() < 0) return;
    int32_t& answer = Answers[std::size_t(Questions->Number - 1)];
    // An answer changed takes the test up again: it ends anew when its last
    // pair is answered. Only going through the pairs keeps the end it had.
    if (answer != Selection1_RG->ItemIndex()) EndTime = 0;
    answer = Selection1_RG->ItemIndex();
    if (!Questions->IsLast) {
        Questions->Next();
        ShowStatement();
        PrevQuestion_Action->SetEnabled(true);
        return;
    }
    NextQuestion_Action->SetEnabled(false);
    const int endRequests = Application->EndRequests();
    // The test ends as its last pair is answered, not when a later "Далее"
    // stores it after a failed write.
    if (EndTime == 0) EndTime = Now();
    // Stored before the box, which only informs: a program ended under it,
    // its display gone or the process killed, keeps the test.
    Completed = SaveResult();
    MessageBox("Тестирование закончено!"_cp, "Информация"_cp, MB_OK | MB_ICONINFORMATION);
    // The box took the release of the key that got here.
    FSpaceDown = false;
    if (Completed) {
        SetModalResult(mrOk);
        return;
    }
    // The write failed: the window stays with the answers, and "Далее" on
    // the last pair tries again. A request to end that came under these
    // boxes closes it once this returns, and its question tells the same,
    // so the boxes it came under are the last: a desktop logging out meets
    // the question at once.
    NextQuestion_Action->SetEnabled(true);
    if (Application->EndRequests() != endRequests) {
        FSaveFailure = {};
        return;
    }
    FSaveFailure.Tell();
    if (Application->EndRequests() != endRequests) return;
    MessageBox("Результаты тестирования не сохранены. Ответы не потеряны: нажмите \"Далее\", чтобы "
               "сохранить их еще раз."_cp,
               "Ошибка"_cp, MB_OK | MB_ICONERROR);
}

void TTest_Form::Back_ButClick(TObject*) {
    Questions->Prior();
    ShowStatement();
    if (Questions->IsFirst) PrevQuestion_Action->SetEnabled(false);
}

void TTest_Form::OpenInstruct_ActionExecute(TObject*) {
    ShowInstruction("Продолжить тестирование"_cp);
    FSpaceDown = false;
}

void TTest_Form::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
    if (Key != VK_SPACE) return;
    // A held Space repeats its key-down: only the first one acts.
    if (!FSpaceDown && NextQuestion_Action->Enabled()) {
        FSpaceDown = true;
        NextQuestion_ActionExecute(this);
    }
    Key = kTakenKey;
}

void TTest_Form::FormKeyUp(TObject*, uint16_t& Key, TShiftState) {
    if (Key == VK_SPACE) FSpaceDown = false;
}

void TTest_Form::FormClose(TObject*, TCloseAction& Action) {
    // The test is stored: the window closes, whatever asked it to.
    if (Completed) return;
    // Every pair answered and their write failed: what closing loses is
    // answers given, not a test left half done.
    if (!Answers.empty() &&
        std::all_of(Answers.begin(), Answers.end(), [](int32_t Answer) { return Answer >= 0; })) {
        if (MessageBox(
                "Ответы на все утверждения даны, но результаты тестирования не сохранены: записать "
                "их в базу данных не удалось.\nЗакончить тестирование, не сохранив результаты? Ответы "
                "будут потеряны.\n\nЧтобы сохранить их еще раз, нажмите \"Нет\", а затем \"Далее\"."_cp,
                "Результаты тестирования не сохранены"_cp,
                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            Action = TCloseAction::caNone;
        return;
    }
    if (MessageBox("Тестирование еще не завершено. Прервать тестирование и не сохранять результаты "
                   "тестирования?"_cp,
                   "Подтверждение окончания тестирования"_cp,
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        Action = TCloseAction::caNone;
}

bool TTest_Form::SaveResult() {
    const TDateTime end = EndTime != 0 ? EndTime : Now();
    TestData.TESTDURATION = TestDurationSeconds(StartTime, end);
    TestData.ANSWERS.clear();
    for (int32_t answer : Answers)
        TestData.ANSWERS += char('0' + answer);
    TestData.DATETEST = end;
    TestData.COMMENTS.clear();
    TestData.ANKETA.clear();
    return Main_DataModule->ApplyTest(akInsert, TestData, FSaveFailure) != -1;
}
