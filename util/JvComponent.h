// The library's form, with its component base: the form adds owner-window handling
// when shown, a mode that never takes the focus, and showing without
// activation.
#pragma once

#include "util/JvComponentBase.h"
#include "util/JvExForms.h"

class TJvForm : public TJvExForm {
public:
    // Forms are built in code: there are no form resources to load, so
    // this is the platform's CreateNew.
    explicit TJvForm(TComponent* AOwner);
    void WndProc(TMessage& Message) override;
    // Enable changes still waiting reach their windows before the modal
    // loop disables the others.
    int ShowModal() override;

    bool IsFocusable() const { return FIsFocusable; }
    void SetIsFocusable(bool Value);
    // Optionally runs the activation handler, then shows the window on top
    // without activating it.
    void ShowWithoutActivation(bool CallActivate);

private:
    void AdoptOwnerWindow();
    bool FIsFocusable = true;
};
