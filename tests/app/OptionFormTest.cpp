// The options window played through its entry function: the row colours it
// saves or leaves, and the psychologist password it changes.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "DialogDriver.h"
#include "app/ChangePassword_Frm.h"
#include "app/Option_Frm.h"
#include "platform/gui/Dialogs.h"

namespace {

using OptionFormTest = AppFixture;

// Loads a fresh options object, so the answer is what was written to the store and not what
// Tarvik->Options holds in memory.
uint32_t StoredFirstColor() {
    TApplicationOptions stored;
    stored.Load();
    return stored.FirstGridRowColor;
}

TEST_F(OptionFormTest, ColoursAreSavedOnOKAndLeftOnCancel) {
    const TColor chosen = RGB(0x12, 0x34, 0x56);
    // Cancel has to come first: it leaves the default colour in place, which the second pass
    // expects to find when its window opens. After an OK the first button would already show the
    // chosen colour.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // The answer is queued before ShowOptions, which does not return until the window is
        // closed. The lambda therefore plays the user while that call is still running.
        Dialogs.Answers.push_back(AsUser<TOptions_Form>([&](TOptions_Form& w) {
            EXPECT_EQ(w.Caption(), "Настройка"_cp);
            EXPECT_EQ(w.Options_PageControl->ActivePage(), w.Interface_Tab);
            EXPECT_EQ(w.FirstColor_Edit->Color(), TColor(TApplicationOptions::DefaultFirstGridRowColor));
            EXPECT_FALSE(w.SettingsChanged) << "filling the buttons is no change";
            w.FirstColor_Edit->SetColor(chosen);
            EXPECT_TRUE(w.SettingsChanged);
            Press(w.Options_PageControl, ok ? Qt::Key_Return : Qt::Key_Escape);
        }));
        EXPECT_EQ(ShowOptions(Tarvik.get()), ok);
        const uint32_t expected = ok ? uint32_t(chosen) : TApplicationOptions::DefaultFirstGridRowColor;
        // The colour in memory and the stored one are checked apart, since a cancelled change
        // could leak into either alone.
        EXPECT_EQ(Tarvik->Options->FirstGridRowColor, expected);
        EXPECT_EQ(StoredFirstColor(), expected);
    }
}

// Each colour button as the window stores it: its width, dialog options,
// its own custom colour followed by the one the window adds, and no tab stop.
TEST_F(OptionFormTest, TheColourButtonsCarryTheirStoredSettings) {
    Dialogs.Answers.push_back(AsUser<TOptions_Form>([&](TOptions_Form& w) {
        // Custom colours are compared as text and in order. "-16777192" is 0xFF000018 read as a
        // signed 32-bit number, the form of a system colour, and "16777215" is 0xFFFFFF, plain
        // white.
        struct TCase {
            TJvColorButton* Button;
            unsigned Options;
            std::vector<AnsiString> CustomColors;
        } cases[] = {
            {w.FirstColor_Edit, 0, {"$00C4FFFF", "-16777192"}},
            {w.SecondColor_Edit,
             cdFullOpen | cdPreventFullOpen | cdSolidColor | cdAnyColor,
             {"clWhite", "16777215"}},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Button->Name());
            EXPECT_EQ(c.Button->Width(), 73);
            EXPECT_EQ(c.Button->Options(), c.Options);
            std::vector<AnsiString> custom;
            for (int i = 0; i < c.Button->GetCustomColors()->Count(); ++i)
                custom.push_back(c.Button->GetCustomColors()->Strings(i));
            EXPECT_EQ(custom, c.CustomColors);
            EXPECT_FALSE(c.Button->TabStop());
            EXPECT_EQ(c.Button->OtherCaption(), "&Другой..."_cp);
        }
        Press(w.Options_PageControl, Qt::Key_Escape);
    }));
    EXPECT_FALSE(ShowOptions(Tarvik.get()));
}

TEST_F(OptionFormTest, ThePasswordChangeAsksToSaveChangedColoursFirst) {
    const TColor chosen = RGB(0x12, 0x34, 0x56);
    // One answer for each click on the password button. The success message is the third box, so
    // it is found at Log[2].
    Boxes.Answers = {IDNO, IDYES};
    Dialogs.Answers.push_back(AsUser<TOptions_Form>([&](TOptions_Form& w) {
        w.FirstColor_Edit->SetColor(chosen);
        w.Options_PageControl->SetActivePage(w.TabSheet1);
        w.ChangePsyPassword_But->Click(); // No: nothing changes
        EXPECT_EQ(StoredFirstColor(), TApplicationOptions::DefaultFirstGridRowColor);
        w.ChangePsyPassword_But->Click(); // Yes: the colours are saved first
        EXPECT_EQ(StoredFirstColor(), uint32_t(chosen));
        // Cancel makes ShowOptions answer false, but the colours saved on the way to the password
        // dialog are not taken back.
        w.Cancel_But->Click();
    }));
    // Queued second because it opens inside the second click, while the options window's own
    // script is still running. The later check for an empty queue shows that it did open.
    Dialogs.Answers.push_back(AsUser<TChangePassword_Form>([](TChangePassword_Form& w) {
        Type(w.NewPassword_Edit, "новый");
        Type(w.ConfirmPassword_Edit, "новый");
        Press(w.ConfirmPassword_Edit, Qt::Key_Return);
    }));
    EXPECT_FALSE(ShowOptions(Tarvik.get()));
    EXPECT_TRUE(Dialogs.Answers.empty());
    ASSERT_EQ(Boxes.Log.size(), 3u);
    EXPECT_EQ(Boxes.Log[0].Text, "Настройки программы были изменены. Сохранить изменения?"_cp);
    EXPECT_EQ(Boxes.Log[0].Caption, "Подтверждение сохранения"_cp);
    EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONQUESTION));
    EXPECT_EQ(Boxes.Log[2].Text, "Пароль успешно изменен!"_cp);
    EXPECT_EQ(Boxes.Log[2].Caption, "Пароль изменен"_cp);
    EXPECT_EQ(Tarvik->Security->GetPassword(), "новый"_cp);
    // A separate object has to read the password back, which proves that it reached the database
    // and not just Tarvik->Security.
    TAdminsSecurity stored;
    ASSERT_TRUE(stored.LoadPassword());
    EXPECT_EQ(stored.GetPassword(), "новый"_cp);
}

// A password the database would not take is not in force, and no success
// is told.
TEST_F(OptionFormTest, APasswordThatCannotBeSavedLeavesTheOldOne) {
    // The old password is saved before the refusal is set up, so there is a stored value to fall
    // back on.
    Tarvik->Security->SetPassword("прежний"_cp);
    ASSERT_TRUE(Tarvik->Security->SavePassword());
    // Encodes the same password the dialog will be given, to learn the text that would be written.
    // The refusal takes effect only if encoding "fail" again yields that same text.
    TAdminsSecurity refused;
    refused.SetPassword("fail");
    std::string value;
    // Quotes are doubled as in an SQL string literal, so an encoded a'b is passed on as a''b.
    for (char c : refused.EncodedPassword)
        value += c == '\'' ? std::string("''") : std::string(1, c);
    RefuseValue("ADMINSPASSWORD", "PSY_PASSWORD", value.c_str());

    Dialogs.Answers.push_back(AsUser<TOptions_Form>([](TOptions_Form& w) {
        w.ChangePsyPassword_But->Click();
        // The options window itself is still accepted, so ShowOptions answers true although the
        // password change failed.
        w.OK_But->Click();
    }));
    Dialogs.Answers.push_back(AsUser<TChangePassword_Form>([](TChangePassword_Form& w) {
        Type(w.NewPassword_Edit, "fail");
        Type(w.ConfirmPassword_Edit, "fail");
        w.OK_But->Click();
    }));
    EXPECT_TRUE(ShowOptions(Tarvik.get()));
    // The order matters: the failed write is told first, and the dialog's own message that the old
    // password stays in force follows.
    ASSERT_EQ(Boxes.Log.size(), 2u);
    EXPECT_EQ(Boxes.Log[0].Caption, "Error") << "the data module tells the failed write";
    EXPECT_EQ(Boxes.Log[1].Caption, "Ошибка"_cp);
    EXPECT_NE(Boxes.Log[1].Text.find("Действует прежний пароль"_cp), AnsiString::npos);
    EXPECT_EQ(Tarvik->Security->GetPassword(), "прежний"_cp);
}

} // namespace
