// The library's form: owner window, focusability and showing without
// activation.
#include "util/JvComponent.h"

#include "platform/gui/Controls.h"
#include "platform/gui/WindowBands.h"
#include "util/JclUnitVersioning.h"

// Adapts the platform's form for windows that must not take the activation. WndProc steps in ahead
// of the base class: on showing it picks an owner window, and with FIsFocusable off it answers
// mouse activation itself.
LIBRARY_UNIT_VERSION("util/JvComponent.cpp", "1", "2026-12-10", "JvLib\\run")

TJvForm::TJvForm(TComponent* AOwner) : TJvExForm(AOwner) {}

int TJvForm::ShowModal() {
    DispatchWaitingMessages(WM_ENABLE);
    return TJvExForm::ShowModal();
}

void TJvForm::WndProc(TMessage& Message) {
    if (Message.Msg == CM_SHOWINGCHANGED && Showing() && FormStyle() != TFormStyle::fsMDIChild)
        AdoptOwnerWindow();
    // MA_NOACTIVATE still lets the click through to the control under the mouse, so the form stays
    // usable while another window remains active.
    if (Message.Msg == WM_MOUSEACTIVATE && !FIsFocusable) {
        Message.Result = MA_NOACTIVATE;
        return;
    }
    TJvExForm::WndProc(Message);
}

void TJvForm::AdoptOwnerWindow() {
    // nullptr stands for the application window.
    if (FormStyle() == TFormStyle::fsStayOnTop) {
        if (WindowOwner() != nullptr) SetWindowOwner(nullptr);
        MoveToTopmostBand(this);
        return;
    }
    if (Parent()) return;
    TCustomForm* owner = nullptr;
    TCustomForm* active = Screen->ActiveForm();
    TCustomForm* main = Application->MainForm();
    // An active modal form comes before the main form, so that a window shown from it stays above
    // it. A form is never made its own owner.
    if (active && active->Modal() && active != this)
        owner = active;
    else if (main && main != this)
        owner = main;
    if (WindowOwner() != owner) SetWindowOwner(owner);
}

void TJvForm::SetIsFocusable(bool Value) {
    FIsFocusable = Value;
    SetTakesFocus(Value);
}

void TJvForm::ShowWithoutActivation(bool CallActivate) {
    if (CallActivate) Activate();
    ShowNoActivate();
}
