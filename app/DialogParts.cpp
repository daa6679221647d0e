// The dialogs' common pieces: the window, labels, limited edits and buttons.
#include "app/DialogParts.h"

#include <algorithm>

#include "platform/win/MessageBox.h"

namespace {
constexpr int kEditHeight = 21;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
} // namespace

// The size given is that of the client area, so the coordinates passed to the New functions count
// from its corner and the frame comes on top.
void SetUpDialog(TForm* Form, const char* Name, const AnsiString& Caption, int ClientWidth, int ClientHeight,
                 bool SystemMenuOnly) {
    Form->SetName(Name);
    Form->SetCaption(Caption);
    Form->SetBorderStyle(TFormBorderStyle::bsToolWindow);
    // With false the form keeps the border icons it already has.
    if (SystemMenuOnly) Form->SetBorderIcons(biSystemMenu);
    Form->SetPosition(TPosition::poScreenCenter);
    Form->SetClientWidth(ClientWidth);
    Form->SetClientHeight(ClientHeight);
}

// Form owns the label and Parent shows it; the two may differ, as for a label in a group box. A
// null Name leaves it unnamed.
TLabel* NewLabel(TForm* Form, TWinControl* Parent, const AnsiString& Caption, int Left, int Top,
                 const char* Name) {
    auto* label = new TLabel(Form);
    if (Name) label->SetName(Name);
    label->SetParent(Parent);
    label->SetLeft(Left);
    label->SetTop(Top);
    label->SetCaption(Caption);
    return label;
}

// The label needs its final caption first, as its width counts. With a label at 16, Left 72 and
// Gap 8, a width of 40 gives 64, so 72 stands; a width of 50 gives 74.
int BesideLabel(const TLabel* Label, int Left, int Gap) {
    return std::max(Left, Label->Left() + Label->Width() + Gap);
}

AnsiString RefusedCharactersText() {
    return "Этот символ не может быть сохранен в базе данных и не принят."_cp;
}

void TellCopyNotMade(TObject*) {
    MessageBox("Выделенный фрагмент не скопирован: его не удалось записать целиком. "
               "В буфере обмена осталось то, что было в нём раньше."_cp,
               "Ошибка"_cp, MB_OK | MB_ICONERROR);
}

// Replaces any OnRefusedCharacters handler the edit had.
void KeepToCodePage(TCustomEdit* Edit) {
    Edit->OnRefusedCharacters = [](TObject*) {
        MessageBox(RefusedCharactersText(), "Ошибка ввода данных"_cp, MB_OK | MB_ICONWARNING);
    };
}

TEdit* NewEdit(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
               int MaxLength) {
    auto* edit = new TEdit(Form);
    edit->SetName(Name);
    edit->SetParent(Parent);
    edit->SetBounds(Left, Top, Width, kEditHeight);
    edit->SetMaxLength(MaxLength);
    // The edit starts out empty whatever its name; TDBEdit_Form::FillFields counts on that for a
    // new record.
    edit->SetText("");
    KeepToCodePage(edit);
    return edit;
}

TEdit* NewPasswordEdit(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                       int MaxLength) {
    TEdit* edit = NewEdit(Form, Parent, Name, Left, Top, Width, MaxLength);
    edit->SetPasswordChar('*');
    return edit;
}

// The button gets no anchors or click handler here; the caller adds them where needed.
TButton* NewButton(TForm* Form, TWinControl* Parent, const char* Name, const AnsiString& Caption, int Left,
                   int Top, bool Default, bool Cancel) {
    auto* button = new TButton(Form);
    button->SetName(Name);
    button->SetParent(Parent);
    button->SetBounds(Left, Top, kButtonWidth, kButtonHeight);
    button->SetCaption(Caption);
    button->SetDefault(Default);
    button->Cancel = Cancel;
    return button;
}

// Reads the client size, so call it after SetUpDialog. At 313 x 168 with Margin 16, top is 127, OK
// starts at 131 and Cancel at 222, which leaves 16 between them.
TDialogButtons NewDialogButtons(TForm* Form, int Margin, TNotifyEvent OnOK, TNotifyEvent OnCancel) {
    const int top = Form->ClientHeight() - Margin - kButtonHeight;
    const int right = Form->ClientWidth() - Margin;
    TDialogButtons buttons;
    buttons.OK = NewButton(Form, Form, "OK_Button", "&OK", right - 2 * kButtonWidth - Margin, top, true);
    buttons.Cancel =
        NewButton(Form, Form, "Cancel_Button", "&Отмена"_cp, right - kButtonWidth, top, false, true);
    // The anchors are set once the buttons stand in place, as they hold the distances to the right
    // and bottom edges.
    for (TButton* button : {buttons.OK, buttons.Cancel})
        button->SetAnchors(akRight | akBottom);
    buttons.OK->OnClick = std::move(OnOK);
    buttons.Cancel->OnClick = std::move(OnCancel);
    return buttons;
}
