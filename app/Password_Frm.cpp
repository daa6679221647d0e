// The password prompt: its window, the check on OK and its entry function.
#include "app/Password_Frm.h"

#include <memory>

#include "app/DialogParts.h"
#include "platform/win/MessageBox.h"

// The caption comes from the caller, while the expected password is filled in afterwards by
// InputPassword.
TInputPassword_Form::TInputPassword_Form(TComponent* AOwner, const AnsiString& ACaption) : TForm(AOwner) {
    SetUpDialog(this, "InputPassword_Form", ACaption, 312, 137, false);
    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(this);
    GroupBox1->SetBounds(8, 8, 296, 81);
    GroupBox1->SetCaption("Введите пароль"_cp);
    Label1 = NewLabel(this, GroupBox1, "Пароль:"_cp, 16, 34);
    // The length limit applies to typing, so a stored password longer than this could not be
    // matched here.
    Password_Edit = NewPasswordEdit(this, GroupBox1, "Password_Edit", 72, 30, 208, kPasswordMaxLength);
    Label1->SetFocusControl(Password_Edit);
    Ok_But = NewButton(this, this, "Ok_But", "OK", 144, 102, true, false);
    Ok_But->OnClick = [this](TObject* Sender) { Ok_ButClick(Sender); };
    Cancel_But = NewButton(this, this, "Cancel_But", "Отмена"_cp, 229, 102, false, true);
    Cancel_But->OnClick = [this](TObject* Sender) { Cancel_ButClick(Sender); };
    SetActiveControl(Password_Edit);
}

void TInputPassword_Form::Ok_ButClick(TObject*) {
    // The comparison is exact, case included: "Abc" does not match "abc". Confirm changes the
    // wording of the refusal, not the test.
    if (Password_Edit->Text() != Password) {
        MessageBox(Confirm ? "Пароли не совпадают! Повторите ввод."_cp
                           : "Неверный пароль! Повторите ввод."_cp,
                   "Ошибка ввода пароля"_cp, MB_OK | MB_ICONINFORMATION);
        // The next try replaces the refused password instead of adding to it.
        SetActiveControl(Password_Edit);
        Password_Edit->SelectAll();
        // No modal result is set, so the window stays open for another try, with no limit on their
        // number.
        return;
    }
    Password = Password_Edit->Text();
    SetModalResult(mrOk);
}

void TInputPassword_Form::Cancel_ButClick(TObject*) {
    SetModalResult(mrCancel);
}

// Password carries a value both ways: the expected text goes in, and the typed text comes out on
// OK.
bool InputPassword(const AnsiString& Caption, AnsiString& Password, bool Confirm) {
    auto prompt = std::make_unique<TInputPassword_Form>(nullptr, Caption);
    // Set before ShowModal, because Ok_ButClick compares against it.
    prompt->Password = Password;
    prompt->Confirm = Confirm;
    // On any other way of closing, the caller's Password keeps its value.
    if (prompt->ShowModal() != mrOk) return false;
    Password = prompt->Password;
    return true;
}
