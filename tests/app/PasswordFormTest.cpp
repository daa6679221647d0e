// The password prompt in both its modes and the password change dialog,
// played through their entry functions as a user types.
#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "app/ChangePassword_Frm.h"
#include "app/DialogParts.h"
#include "app/Password_Frm.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedMessageBoxes.h"

namespace {

// The entry functions under test take the password by reference, so these tests need no database,
// only scripted windows and message boxes. Both members are made anew for each test, but they
// carry over between the cases of a loop inside one test.
class PasswordFormTest : public ::testing::Test {
protected:
    TScriptedDialogs Dialogs;
    TScriptedMessageBoxes Boxes;
};

// Each case gives one entry and, if it is refused, looks at the open prompt before leaving it.
// Confirm changes the wording of the refusal but not the comparison, which is exact in both modes:
// "секрет" does not match "Секрет".
TEST_F(PasswordFormTest, ThePromptTakesOnlyTheExpectedPassword) {
    struct TCase {
        const char* What;
        bool Confirm;
        const char* Expected;
        const char* Typed;
        const char* Says; // nullptr: taken
    };
    const TCase cases[] = {
        {"the right password", false, "Секрет", "Секрет", nullptr},
        {"an empty password matched by an empty entry", false, "", "", nullptr},
        {"another letter case", false, "Секрет", "секрет", "Неверный пароль! Повторите ввод."},
        {"a wrong entry for no password", false, "", "x", "Неверный пароль! Повторите ввод."},
        {"a confirmed new password", true, "новый", "новый", nullptr},
        {"a confirmation that differs", true, "новый", "новый1", "Пароли не совпадают! Повторите ввод."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The log outlives a case, so without this the check for exactly one box would also count
        // earlier refusals.
        Boxes.Log.clear();
        Dialogs.Answers.push_back(AsUser<TInputPassword_Form>([&c](TInputPassword_Form& w) {
            EXPECT_EQ(w.Caption(), "Ввод пароля"_cp);
            EXPECT_EQ(w.ActiveControl(), w.Password_Edit);
            Type(w.Password_Edit, c.Typed);
            Press(w.Password_Edit, Qt::Key_Return);
            // An accepted entry has already ended the prompt, so only a refused one has more to
            // check.
            if (!c.Says) return;
            EXPECT_EQ(w.ModalResult(), mrNone) << "the prompt stays";
            EXPECT_EQ(w.Password_Edit->Text(), Utf8ToAnsi(c.Typed)) << "with what was typed";
            EXPECT_EQ(w.ActiveControl(), w.Password_Edit);
            // A refusal leaves the window open, and the script must close it or InputPassword
            // would not get its answer of false.
            Press(w.Password_Edit, Qt::Key_Escape);
        }));
        AnsiString password = Utf8ToAnsi(c.Expected);
        EXPECT_EQ(InputPassword("Ввод пароля"_cp, password, c.Confirm), c.Says == nullptr);
        // The password is passed by reference, yet it must come back unchanged whether the entry
        // was taken or not.
        EXPECT_EQ(password, Utf8ToAnsi(c.Expected));
        if (c.Says) {
            ASSERT_EQ(Boxes.Log.size(), 1u);
            EXPECT_EQ(Boxes.Log[0].Text, Utf8ToAnsi(c.Says));
            EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка ввода пароля"_cp);
            EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONINFORMATION));
        } else {
            EXPECT_TRUE(Boxes.Log.empty());
        }
    }
}

// Here the reference is an output: it takes the new password on success and keeps the old one
// after a refusal followed by Cancel. Letter case counts, so "пароль" and "Пароль" differ, and two
// equal entries are still refused when both are empty and AllowEmpty is false.
TEST_F(PasswordFormTest, TheChangeDialogWantsTwoEqualEntries) {
    struct TCase {
        const char* What;
        bool AllowEmpty;
        const char* New;
        const char* Confirmation;
        const char* Says; // nullptr: taken
    };
    const TCase cases[] = {
        {"two equal entries", false, "пароль", "пароль", nullptr},
        {"two empty entries where empty is allowed", true, "", "", nullptr},
        {"entries that differ", true, "пароль", "Пароль", "Пароли не совпадают! Повторите ввод пароля!"},
        {"an empty password where none is allowed", false, "", "",
         "Пароль не может быть пустым! Повторите ввод пароля!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Boxes.Log.clear();
        Dialogs.Answers.push_back(AsUser<TChangePassword_Form>([&c](TChangePassword_Form& w) {
            EXPECT_EQ(w.Caption(), "Смена пароля"_cp);
            Type(w.NewPassword_Edit, c.New);
            Press(w.NewPassword_Edit, Qt::Key_Tab);
            EXPECT_EQ(w.ActiveControl(), w.ConfirmPassword_Edit);
            Type(w.ConfirmPassword_Edit, c.Confirmation);
            Press(w.ConfirmPassword_Edit, Qt::Key_Return);
            if (!c.Says) return;
            EXPECT_EQ(w.ModalResult(), mrNone);
            // The focus goes back to the first field, not the confirmation, because both entries
            // have to be given again.
            EXPECT_EQ(w.ActiveControl(), w.NewPassword_Edit);
            w.Cancel_But->Click();
        }));
        // A value that no case types, so a refused change that still wrote to the reference would
        // show.
        AnsiString password = "прежний"_cp;
        EXPECT_EQ(ChangePasswordDialog(password, c.AllowEmpty), c.Says == nullptr);
        EXPECT_EQ(password, c.Says ? "прежний"_cp : Utf8ToAnsi(c.New));
        if (c.Says) {
            ASSERT_EQ(Boxes.Log.size(), 1u);
            EXPECT_EQ(Boxes.Log[0].Text, Utf8ToAnsi(c.Says));
            EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
            EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONERROR));
        }
    }
}

// After a refusal the refused text is selected, so the next try replaces
// it instead of adding to it and failing again.
TEST_F(PasswordFormTest, TheNextTryAfterARefusalReplacesTheRefusedText) {
    struct TCase {
        const char* What;
        bool Confirm;
    };
    for (const TCase c : {TCase{"a wrong password", false}, TCase{"a confirmation that differs", true}}) {
        SCOPED_TRACE(c.What);
        Dialogs.Answers.push_back(AsUser<TInputPassword_Form>([](TInputPassword_Form& w) {
            Type(w.Password_Edit, "секрт");
            Press(w.Password_Edit, Qt::Key_Return);
            ASSERT_EQ(w.ModalResult(), mrNone);
            EXPECT_EQ(w.Password_Edit->SelText(), "секрт"_cp) << "all of it selected";
            // Typing replaces the selection. Were the refused text not selected, the field would
            // hold "секртсекрет" and be refused a second time.
            Type(w.Password_Edit, "секрет");
            Press(w.Password_Edit, Qt::Key_Return);
        }));
        AnsiString password = "секрет"_cp;
        EXPECT_TRUE(InputPassword("Ввод пароля"_cp, password, c.Confirm));
    }

    // The loop above left one refusal from each of its two modes, and the count at the end is
    // meant for the change dialog alone.
    Boxes.Log.clear();
    Dialogs.Answers.push_back(AsUser<TChangePassword_Form>([](TChangePassword_Form& w) {
        Type(w.NewPassword_Edit, "новый");
        Type(w.ConfirmPassword_Edit, "новй");
        Press(w.ConfirmPassword_Edit, Qt::Key_Return);
        ASSERT_EQ(w.ModalResult(), mrNone);
        EXPECT_EQ(w.NewPassword_Edit->SelText(), "новый"_cp) << "all of it selected";
        EXPECT_EQ(w.ConfirmPassword_Edit->Text(), "") << "the confirmation is typed anew";
        Type(w.NewPassword_Edit, "другой");
        Type(w.ConfirmPassword_Edit, "другой");
        Press(w.ConfirmPassword_Edit, Qt::Key_Return);
    }));
    AnsiString password;
    EXPECT_TRUE(ChangePasswordDialog(password, false));
    EXPECT_EQ(password, "другой"_cp);
    EXPECT_EQ(Boxes.Log.size(), 1u);
}

// A password longer than the prompt takes could never be given again.
TEST_F(PasswordFormTest, EveryPasswordFieldTakesTwentyCharactersOfTheCodePage) {
    // 25 letters, five more than a field takes. Each is two bytes in UTF-8 but one in the code
    // page, so a limit counted in UTF-8 bytes would stop after 10 letters.
    const char* tooLong = "абвгдеёжзийклмнопрстуфхцч";
    Dialogs.Answers.push_back(AsUser<TChangePassword_Form>([&](TChangePassword_Form& w) {
        // The code page has no "ü". The field drops it and keeps the "a", and this accounts for
        // the single box expected below.
        Type(w.NewPassword_Edit, "aü");
        EXPECT_EQ(w.NewPassword_Edit->Text(), "a") << "a refused character is not replaced";
        // The "a" left over would otherwise use up one of the 20 places.
        Erase(w.NewPassword_Edit);
        for (TEdit* edit : {w.NewPassword_Edit, w.ConfirmPassword_Edit}) {
            Type(edit, tooLong);
            EXPECT_EQ(edit->Text().size(), 20u);
        }
        w.OK_But->Click();
    }));
    AnsiString password;
    ASSERT_TRUE(ChangePasswordDialog(password, false));
    EXPECT_EQ(password, Utf8ToAnsi("абвгдеёжзийклмнопрст"));
    // Only the refused "ü" raises a box; letters past the twentieth are dropped without a message.
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text, RefusedCharactersText());

    // The same overlong text is typed into the prompt. It matches only because the prompt cuts it
    // at the same twentieth letter as the change dialog did.
    Dialogs.Answers.push_back(AsUser<TInputPassword_Form>([&](TInputPassword_Form& w) {
        Type(w.Password_Edit, tooLong);
        Press(w.Password_Edit, Qt::Key_Return);
    }));
    EXPECT_TRUE(InputPassword("Введите пароль психолога"_cp, password, false)) << "the prompt takes it";
}

} // namespace
