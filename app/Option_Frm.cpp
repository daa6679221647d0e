// The options window: its pages, the colours, the password change and its
// entry function.
#include "app/Option_Frm.h"

#include <memory>

#include "app/ChangePassword_Frm.h"
#include "app/DialogParts.h"
#include "platform/gui/Dialogs.h"
#include "platform/win/MessageBox.h"

namespace {
// A colour button with the settings the window stores for it; its own
// custom colour comes first in its dialog.
TJvColorButton* NewColorButton(TForm* Form, TWinControl* Parent, const char* Name, int Top, unsigned Options,
                               const char* CustomColor, TColor Color) {
    // The form is the owner and frees the button; Parent merely decides where it is shown.
    auto* button = new TJvColorButton(Form);
    button->SetName(Name);
    button->SetParent(Parent);
    button->SetBounds(160, Top, 73, 25);
    button->SetOtherCaption("&Другой..."_cp);
    button->SetOptions(Options);
    // Custom colours are given as text, either a hexadecimal value or a colour name.
    button->GetCustomColors()->Add(CustomColor);
    button->SetColor(Color);
    // The button is left out of the Tab order.
    button->SetTabStop(false);
    return button;
}
} // namespace

// Builds the controls and wires their events, but the colours set here are defaults. ShowOptions
// puts the current ones in before the window is shown.
TOptions_Form::TOptions_Form(TComponent* AOwner, TTarvikApplication* ATarvikApplication)
    : TForm(AOwner), TarvikApplication(ATarvikApplication) {
    SetUpDialog(this, "Options_Form", "Настройка"_cp, 362, 361, false);
    Options_PageControl = new TPageControl(this);
    Options_PageControl->SetName("Options_PageControl");
    Options_PageControl->SetParent(this);
    Options_PageControl->SetBounds(8, 8, 346, 312);

    Interface_Tab = new TTabSheet(this);
    Interface_Tab->SetName("Interface_Tab");
    Interface_Tab->SetPageControl(Options_PageControl);
    Interface_Tab->SetCaption("Интерфейс"_cp);
    Colors_GroupBox = new TGroupBox(this);
    Colors_GroupBox->SetName("Colors_GroupBox");
    Colors_GroupBox->SetParent(Interface_Tab);
    Colors_GroupBox->SetBounds(8, 8, 322, 96);
    Colors_GroupBox->SetCaption("Цвет строк таблицы "_cp);
    NewLabel(this, Colors_GroupBox, "Нечетные строки:"_cp, 16, 30);
    FirstColor_Edit =
        NewColorButton(this, Colors_GroupBox, "FirstColor_Edit", 24, 0, "$00C4FFFF", RGB(255, 255, 196));
    NewLabel(this, Colors_GroupBox, "Четные строки:"_cp, 16, 62);
    SecondColor_Edit =
        NewColorButton(this, Colors_GroupBox, "SecondColor_Edit", 56,
                       cdFullOpen | cdPreventFullOpen | cdSolidColor | cdAnyColor, "clWhite", clWhite);
    // Both buttons share one handler, since it records just that some colour changed and not
    // which.
    FirstColor_Edit->OnChange = [this](TObject* Sender) { FirstColor_EditChange(Sender); };
    SecondColor_Edit->OnChange = [this](TObject* Sender) { FirstColor_EditChange(Sender); };

    TabSheet1 = new TTabSheet(this);
    TabSheet1->SetName("TabSheet1");
    TabSheet1->SetPageControl(Options_PageControl);
    TabSheet1->SetCaption("Безопасность"_cp);
    NewLabel(this, TabSheet1, "Пароль психолога:"_cp, 16, 22);
    ChangePsyPassword_But = NewButton(this, TabSheet1, "ChangePsyPassword_But", "Изменить..."_cp, 160, 16);
    ChangePsyPassword_But->OnClick = [this](TObject* Sender) { ChangePsyPassword_ButClick(Sender); };

    OK_But = NewButton(this, this, "OK_But", "OK", 194, 328, true, false);
    OK_But->OnClick = [this](TObject* Sender) { OK_ButClick(Sender); };
    Cancel_But = NewButton(this, this, "Cancel_But", "Отмена"_cp, 279, 328, false, true);
    Cancel_But->OnClick = [this](TObject* Sender) { Cancel_ButClick(Sender); };
}

// Raises the flag AskNewPassword looks at. Nothing reaches the options until ApplyColors runs.
void TOptions_Form::FirstColor_EditChange(TObject*) {
    SettingsChanged = true;
}

// The colours enter the shared options before the save, so the grids paint with them from the next
// repaint even when the save fails. The message says as much: they then last until the program
// closes.
void TOptions_Form::ApplyColors() {
    // A borrowed pointer: TarvikApplication goes on owning the options.
    TApplicationOptions* options = TarvikApplication->Options.get();
    options->FirstGridRowColor = FirstColor_Edit->Color();
    options->SecondGridRowColor = SecondColor_Edit->Color();
    if (!options->Save())
        MessageBox("Не удалось сохранить настройки программы: они действуют до ее закрытия."_cp, "Ошибка"_cp,
                   MB_OK | MB_ICONERROR);
}

// Pending colours are dealt with before the password dialog opens, so that the two kinds of change
// do not mix. With unchanged colours the question is skipped.
bool TOptions_Form::AskNewPassword(AnsiString& NewPassword) {
    if (SettingsChanged) {
        if (MessageBox("Настройки программы были изменены. Сохранить изменения?"_cp,
                       "Подтверждение сохранения"_cp, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        ApplyColors();
        // Lowered once the colours are applied, so a second press on the password button does not
        // ask about the same change again.
        SettingsChanged = false;
    }
    return ChangePasswordDialog(NewPassword, true);
}

// The new password is first set in the security object and then stored by SavePassword, which
// works on what was set; the order matters. Success is reported only after the store succeeded.
void TOptions_Form::ChangePsyPassword_ButClick(TObject*) {
    AnsiString password;
    if (!AskNewPassword(password)) return;
    TAdminsSecurity* security = TarvikApplication->Security.get();
    security->SetPassword(password);
    // A password that could not be stored is not in force: the stored one is.
    if (!security->SavePassword()) {
        MessageBox("Пароль не изменен: его не удалось сохранить. Действует прежний пароль."_cp, "Ошибка"_cp,
                   MB_OK | MB_ICONERROR);
        return;
    }
    MessageBox("Пароль успешно изменен!"_cp, "Пароль изменен"_cp, MB_OK | MB_ICONINFORMATION);
}

// Applies the colours whether or not SettingsChanged is set, then ends ShowModal through the modal
// result. A failed save shows its message first and the window still closes.
void TOptions_Form::OK_ButClick(TObject*) {
    ApplyColors();
    SetModalResult(mrOk);
}

void TOptions_Form::Cancel_ButClick(TObject*) {
    SetModalResult(mrCancel);
}

// The form has no owner, so the unique_ptr destroys it, and with it the controls it owns, on
// return.
bool ShowOptions(TTarvikApplication* TarvikApplication) {
    auto form = std::make_unique<TOptions_Form>(nullptr, TarvikApplication);
    // Replaces the constructor's default colour by the one in force.
    form->FirstColor_Edit->SetColor(TColor(TarvikApplication->Options->FirstGridRowColor));
    // Added after the constructor's entry, so that one stays first in the list. This one is
    // written as a decimal number: clWhite below becomes 16777215.
    form->FirstColor_Edit->GetCustomColors()->Add(IntToStr(int32_t(clInfoBk)));
    form->SecondColor_Edit->SetColor(TColor(TarvikApplication->Options->SecondGridRowColor));
    form->SecondColor_Edit->GetCustomColors()->Add(IntToStr(int32_t(clWhite)));
    form->Options_PageControl->SetActivePage(form->Interface_Tab);
    // Has to come after the colours are set: a change event raised while filling the window must
    // not count as the user's edit.
    form->SettingsChanged = false;
    return form->ShowModal() == mrOk;
}
